// glimor_display: the OpenGL state of the viewer and one complete frame:
// the square viewport (panned), the orthographic volume from the zoom and the
// scene's size, the lamp, the view rotation about the barycentre of the box,
// then the cell, the axes, the atoms, the magnetic moments, the bonds and the
// polyhedra, the buffer swap, and the change flags cleared (one change costs
// one rebuild).
#pragma once
#include <array>

#include "kit/gl/gl.h"

namespace glimor_display {

inline float current_zoomfactor = 1.0f;      // half-width of the volume in scene sizes
inline std::array<int, 2> current_centroffset{0, 0};  // pan in pixels, x right, y up
inline int current_screen_width = 0, current_screen_height = 0;
inline std::array<float, 4> background_color{0.9f, 0.9f, 0.9f, 1.0f};
inline std::array<float, 4> lamp_position{0.0f, 0.0f, 50.0f, 0.0f};  // directional, from +z
inline std::array<float, 4> lamp_color{0.9f, 0.9f, 0.9f, 1.0f};
inline std::array<float, 4> specular_color{1.0f, 1.0f, 1.0f, 1.0f};
inline int shininess = 80;
inline constexpr std::array<float, 4> ambient_light{0.05f, 0.05f, 0.05f, 1.0f};
// The surface the frame is swapped on (none: no swap).
inline kit::gl::surface current_surface;

struct viewport_box {
  int x = 0, y = 0, side = 0;
};
// The square of side max(width, height) centred on the field and moved by the pan.
viewport_box square_viewport();

void display_init();
void display();
// Adds a drag from (x0, y0) to (x1, y1) (window pixels, y down) to the pan.
void calculate_offset(int x0, int y0, int x1, int y1);

}  // namespace glimor_display
