/*
 * A drag step lifts both mouse positions to the hemisphere, turns the pair into a small rotation
 * and folds it into the view, from which the shared matrix is refreshed.
 */
#include "viewer/glimor_trackball.h"

#include <cmath>

#include "viewer/glimor_geometry.h"

namespace glimor_trackball {

using namespace glimor_geometry;
using namespace glimor_quaternion;

void init_rot_matrix() { current_rot_matrix = std::array<float, 16>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

void viewport2hemi(int x, int y, int width, int height, vec3f& p) {
  const float w = float(width), h = float(height);
  const float hx = x < 0 ? -1.0f : x > width ? 1.0f : (2.0f * float(x) - w) / w;
  // The sign is turned because pixels count downwards: in a 200 x 100 field, (150, 50) gives hx =
  // 0.5, hy = 0 and a height of 0.866.
  const float hy = y < 0 ? 1.0f : y > height ? -1.0f : (h - 2.0f * float(y)) / h;
  const float r = std::sqrt(hx * hx + hy * hy);
  if (r > 1.0f)
    p = {{hx / r, hy / r, 0.0f}};
  else
    p = {{hx, hy, std::sqrt(1.0f - r * r)}};
}

void calc_rot_param(const vec3f& p0, const vec3f& p1, quaternion& dq) {
  const float d = vect_norm_3d(p0 - p1);
  const float a = 112.5f * d;
  const vec3f c = vect3d_vect_vect3d(p0, p1);
  // Opposite points (and equal ones) leave no axis: no turn.
  if (d <= 1e-8f || vect_norm_3d(c) == 0.0f) {
    dq = {1, 0, 0, 0};
    return;
  }
  const vec3f u = vect_unit_3d(c);
  // Half the angle, in radians: d = 0.1 turns by 11.25 degrees, so h is about 0.098.
  const float h = a * 0.0174533f * 0.5f;
  const float s = std::sin(h);
  dq = {std::cos(h), s * u[0], s * u[1], s * u[2]};
}

void drag_view(quaternion& view, int x0, int y0, int x1, int y1, int width, int height) {
  vec3f p0, p1;
  viewport2hemi(x0, y0, width, height, p0);
  viewport2hemi(x1, y1, width, height, p1);
  quaternion dq;
  calc_rot_param(p0, p1, dq);
  // dq stands on the left so that the new turn acts after the view so far, about the axes of the
  // screen and not those of the turned scene.
  view = q_normalise(q_mult_q(dq, view));
  std::array<float, 16> m;
  quat2mat(view, m);
  current_rot_matrix = m;
}

}  // namespace glimor_trackball
