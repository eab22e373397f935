// orbst_3dmodel: Vexmira-2006's OpenGL 3D model of the intensity matrix: the
// model window (menu 30002 on the main window, its own message loop, the
// observer and light controls, the mouse, the wheel, the animation, scale,
// colours, smoothing, the counts and About), the build of the scene (a lit
// surface over a floor with two axis rods, their labels and titles), the
// observer and light positions with their control pictures, the rendering,
// and printing and export of the model.
//
// The scene is held by the kit's 3D layer (kit::scene3d) and drawn with
// OpenGL into the main window's client area (kit::gl), off-screen on the
// scripted model.
#pragma once
#include <array>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gl/gl.h"

namespace vexmira2006 {

// The model's state, one instance. Angles in degrees, lengths in model units
// (the model is about 3 units wide), colours packed r + 256 g + 65536 b.
struct model3d_rec {
  int render_method = 4;               // 0..5, the render commands' order
  float obs_elevation = 22.5f, obs_rotation = -45, obs_distance = 20;
  std::array<float, 3> obs_pos{};
  std::array<int, 3> obs_track{-45, 22, 20};   // rotation, elevation, distance (truncated)
  float light_elevation = 45, light_rotation = 0, light_distance = 12;
  std::array<float, 3> light_pos{};
  std::array<int, 3> light_track{45, 0, 12};   // elevation, rotation, distance
  float scale_x = 1, scale_y = 1, scale_z = 1;
  kit::draw::rgb material_colour = kit::draw::colour_of(160, 50, 192);
  kit::draw::rgb edge_colour = 0;
  float spin_step = 0;
  int dragging = 0;
  float drag_gx = 0, drag_gy = 0;
  std::vector<float> vert_x, vert_y, vert_z;
  float floor_offset = 0;
  int obs_picture = 0, light_picture = 0;      // draw bitmaps of the control pictures
  int export_format = 1;
  kit::gl::surface surface;                    // the main window's GL surface while open
};
inline model3d_rec orbst_3dmodel;

// The menu, dialogs and timer of the model window.
inline constexpr int menu_model3d = 30002, dialog_observer = 123, dialog_light = 130, dialog_scale = 131,
                     dialog_info = 132, model3d_timer = 1;

// Opens the model window on the intensity matrix (prep_zmatrix built it),
// runs its loop until Exit or the close box, and gives the main window back
// in its plot mode. When no OpenGL surface can be had on the main window, a
// box says so and nothing changes.
void model3d_main();

// Five-point quadratic smoothing of every profile of matrix_z along X, then
// of every X point across the profiles, in place (ends kept).
void model3d_smooth();
// The vertex arrays, floor_offset and the kit's scene anew from the matrix
// and the scale factors and colours. A flat matrix lies at -floor_offset.
void model3d_buildmodel();
// The profile of an axis rod of length l: 20 (radius, position) points.
std::array<std::array<float, 20>, 2> axis_rod_profile(float l);

// OBSERVER, LIGHT AND RENDERING
void model3d_obscalcpos();
void model3d_litcalcpos();
// Texts and picture of dialog 123 and the status bar's fields 3 and 4; texts
// and picture of dialog 130.
void model3d_obscontrolupdate();
void model3d_litcontrolupdate();
// The scene into the main window with the light, the eye and render_method.
void model3d_showmodel();

// PRINTING AND EXPORT: the scene rendered into a PostScript file (UNIX) or
// the printer, or into the graphics file of the format chosen in dialog 122,
// with the program's stamp; the scene is not rebuilt.
void m3d_printmodel();
void m3d_saveasfile();

}  // namespace vexmira2006
