// gl: OpenGL surfaces of the kit.
//
// A surface is a double-buffered OpenGL target with a depth buffer: a
// window's client area, a dialog's GL field, or an off-screen picture. Program
// code selects it, draws with OpenGL 1.1 and GLU itself (<GL/gl.h>,
// <GL/glu.h>: display lists, the matrix stack, materials, one light,
// blending, quadrics), and swaps:
//
//   kit::gl::surface s = kit::gl::in_field(dlg, 1001);
//   kit::gl::make_current(s);
//   const kit::draw::size z = kit::gl::size_px(s);
//   glViewport(0, 0, z.width, z.height);
//   ... glCallList(scene) ...
//   kit::gl::swap(s);
//
// Every context is a compatibility one, so the fixed-function calls work as
// they always did; display lists live in the surface's own context and stay
// valid until it is released. Off-screen surfaces are Mesa contexts made
// directly (EGL, the surfaceless platform, software rendering where there is
// no hardware), so they work without a display. Window and field surfaces come
// from the back end: Qt embeds an OpenGL window (on a platform without
// OpenGL it draws off-screen and shows each frame swapped); the scripted
// model records the calls and draws into an off-screen context of the
// field's size, so tests read the frames back. A swap of a window or field
// surface reads its frame back first (the back buffer is gone after it).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"

namespace kit::gl {

enum class surface_kind { none, window, field, offscreen };
struct surface {
  int id = 0;                    // 0: no surface
  explicit operator bool() const { return id != 0; }
  bool operator==(const surface&) const = default;
};

// The surface of a window's client area (the window must be open) or of a
// dialog's GL field (the dialog must be loaded and the field be a GL field);
// asking again gives the same surface until it is released. An off-screen
// surface of w x h pixels. No surface (id 0, the reason in error()) when it
// cannot be made.
surface in_window(int win);
surface in_field(int dlg, int ctl);
surface offscreen(int width, int height);

// Later OpenGL calls draw on s (false, with error(), when it cannot be made
// current); nothing: no surface is current.
bool make_current(surface s);
surface current();
// Shows what was drawn on s since the last swap.
void swap(surface s);
// Frees the context, its display lists and (off-screen) its pixels; the
// window or field shows its usual face again. The surface id is spent.
void release(surface s);
// Releases every surface (gui::stop does not reach this layer).
void release_all();
surface_kind kind_of(surface s);
// The size in pixels: the client area or the field as now shown (it follows
// expose and resize), or the off-screen picture's.
draw::size size_px(surface s);
// An off-screen surface takes a new size; its context and lists stay.
bool resize(surface s, int width, int height);

// READ-BACK: the picture last drawn on s (the frame being drawn, or the one
// the last swap showed), 4 bytes a pixel, red first, rows from the top. The
// current surface, the read buffer and the pixel-store settings are as they
// were afterwards. Empty when s has nothing.
std::vector<std::uint8_t> read_rgba(surface s);
draw::image read_image(surface s);   // the same as packed rgb
// The picture at its pixel size as a PNG or a Windows bitmap; false (with
// error()) when it cannot be written.
bool save_png(surface s, const std::string& path);
bool save_bmp(surface s, const std::string& path);

// GL TEXT: our own stroke font drawn with GL_LINES in the current colour, in
// any context and any transformation. The text starts at the origin, runs
// along +x and stands on y = 0; `height` is the height of a capital letter, a
// character cell is 0.8 * height wide. Latin-1 bytes; those without a glyph
// are drawn as a small box. A text's width runs to the right edge of its last
// glyph ((n - 1) cells and 2/3 of the height).
void stroke_text(std::string_view latin1, double height);
double stroke_width(std::string_view latin1, double height);
// The font's segments of a text of capital height 1 at the origin, as
// (x1, y1, x2, y2) quadruples (what stroke_text hands to GL).
std::vector<float> stroke_segments(std::string_view latin1);

const std::string& error();

// RECORD: the surface calls in order ("in_window 0 -> 1", "in_field 120
// 1001 -> 2", "offscreen 64x48 -> 3", "make_current 1", "swap 1",
// "release 1"), for tests on the scripted model.
const std::vector<std::string>& calls();
void clear_calls();

}  // namespace kit::gl
