// The GL example scene: two atoms and their bond, drawn with OpenGL 1.1 and
// GLU as the structure viewers draw (template display lists called per atom,
// one light, materials, depth), with the cell's axis letters in the kit's
// stroke font. Used by kit_gl_demo and by the picture test under Xvfb.
#pragma once

namespace kit_gl_example {

// World units -3..3 on a centred square viewport; the view looks down -z.
constexpr double half = 3.0;
struct atom {
  double x, y, z, radius;
  float r, g, b;
};
// The red atom is nearer (larger z) and drawn first, so only the depth test
// keeps it in front where the two overlap.
constexpr atom red_atom{-0.6, 0.0, 1.5, 1.2, 0.85f, 0.1f, 0.1f};
constexpr atom blue_atom{0.6, 0.0, -1.5, 1.2, 0.15f, 0.3f, 0.9f};
constexpr float background[3] = {0.85f, 0.88f, 0.92f};

// Draws the scene into the current GL context over a client area of w x h pixels.
void draw_scene(int width, int height);
// The pixel (from the top left) where a world point (x, y) lands.
void to_pixel(int width, int height, double x, double y, int& px, int& py);

}  // namespace kit_gl_example
