/*
 * Turns are composed with q_mult_q, applied to vectors by q_rot_vect and handed to OpenGL by
 * quat2mat. The last two assume a unit quaternion, which q_normalise restores after repeated
 * products.
 */
#include "viewer/glimor_quaternion.h"

#include <algorithm>
#include <cmath>

#include "numerics/math_gen.h"  // sind_sp, cosd_sp
#include "viewer/glimor_geometry.h"

namespace glimor_quaternion {

using namespace glimor_geometry;

quaternion q_mult_q(const quaternion& p, const quaternion& q) {
  const float a = p[0], b = q[0];
  const vec3f u{{p[1], p[2], p[3]}}, w{{q[1], q[2], q[3]}};
  const vec3f c = vect3d_vect_vect3d(u, w);
  return {a * b - vect3d_scal_vect3d(u, w), a * w[0] + b * u[0] + c[0], a * w[1] + b * u[1] + c[1],
          a * w[2] + b * u[2] + c[2]};
}

quaternion q_from_rot(float angle, const vec3f& axis) {
  const float n = vect_norm_3d(axis);
  if (n < 1e-8f) return {1, 0, 0, 0};
  const float h = angle / 2, s = sind_sp(h);
  return {cosd_sp(h), s * axis[0] / n, s * axis[1] / n, s * axis[2] / n};
}

void rot_from_q(const quaternion& q, float& angle, vec3f& axis) {
  // Rounding can leave q[0] just above 1, where acos would give NaN. The angle runs from 0 to 360
  // degrees: q[0] = 0.5 gives 120.
  angle = 2.0f * std::acos(std::clamp(q[0], -1.0f, 1.0f)) * 57.29578f;
  const float s = sind_sp(angle / 2);
  if (std::fabs(s) <= 1e-10f)
    axis = {{q[1], q[2], q[3]}};
  else
    axis = {{q[1] / s, q[2] / s, q[3] / s}};
}

vec3f q_rot_vect(const quaternion& q, const vec3f& v) {
  // q v q*: the conjugate is the inverse only for a unit q; otherwise the result is also scaled by
  // |q| squared.
  const quaternion r = q_mult_q(q_mult_q(q, {0, v[0], v[1], v[2]}), {q[0], -q[1], -q[2], -q[3]});
  return {{r[1], r[2], r[3]}};
}

void quat2mat(const quaternion& q, std::array<float, 16>& m) {
  const float w = q[0], x = q[1], y = q[2], z = q[3];
  // Each row of four below is one column: a 90 degree turn about z makes the first 0, 1, 0, 0, so
  // x goes to y.
  m = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y, 0,
       2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x, 0,
       2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y, 0,
       0, 0, 0, 1};
}

quaternion q_normalise(const quaternion& q) {
  const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
  // Written as a negation so that a NaN length also gives the identity.
  if (!(n > 0.0f)) return {1, 0, 0, 0};
  return {q[0] / n, q[1] / n, q[2] / n, q[3] / n};
}

}  // namespace glimor_quaternion
