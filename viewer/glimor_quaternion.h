// glimor_quaternion: unit quaternions (w, x, y, z), scalar first, for the view
// rotation; angles in degrees, single precision.
#pragma once
#include <array>

#include "base/small_matrix.h"

namespace glimor_quaternion {

using quaternion = std::array<float, 4>;

// p.q: applies q first, then p.
quaternion q_mult_q(const quaternion& p, const quaternion& q);
// The rotation by angle about axis (any length); the identity for |axis| < 1e-8.
quaternion q_from_rot(float angle, const vec3f& axis);
void rot_from_q(const quaternion& q, float& angle, vec3f& axis);
vec3f q_rot_vect(const quaternion& q, const vec3f& v);
// The 4 x 4 rotation matrix, column by column as OpenGL takes it.
void quat2mat(const quaternion& q, std::array<float, 16>& m);
// q / |q| (the identity for a zero quaternion): products of many drag steps
// drift off the unit sphere otherwise.
quaternion q_normalise(const quaternion& q);

}  // namespace glimor_quaternion
