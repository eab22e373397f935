// glimor_trackball: the view matrix and the mouse drag as a rotation. Each
// mouse position is lifted onto a virtual hemisphere over the drawing field;
// the rotation between two successive points is a quaternion the shell
// multiplies onto the view.
#pragma once
#include <array>
#include <optional>

#include "base/small_matrix.h"
#include "viewer/glimor_quaternion.h"

namespace glimor_trackball {

using glimor_quaternion::quaternion;

// 4 x 4, column by column as OpenGL takes it.
inline std::optional<std::array<float, 16>> current_rot_matrix;

void init_rot_matrix();
// Pixel (x, y) of a width x height field, y downwards, on the unit hemisphere
// (outside the unit circle: its rim).
void viewport2hemi(int x, int y, int width, int height, vec3f& p);
// The rotation carrying p0 to p1 by 112.5 degrees per unit of |p0 - p1|; the
// identity for equal points and for opposite points (no axis).
void calc_rot_param(const vec3f& p0, const vec3f& p1, quaternion& dq);
// One drag step from (x0, y0) to (x1, y1): view = dq . view, renormalised, and
// current_rot_matrix from it.
void drag_view(quaternion& view, int x0, int y0, int x1, int y1, int width, int height);

}  // namespace glimor_trackball
