/*
 * Plain vector arithmetic without shared state; a length of exactly zero is tested before each
 * division by it.
 */
#include "viewer/glimor_geometry.h"

#include <cmath>

namespace glimor_geometry {

float vect_norm_3d(const vec3f& v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

vec3f vect_unit_3d(const vec3f& v) {
  const float n = vect_norm_3d(v);
  if (n == 0.0f) return vec3f{};
  const float s = 1.0f / n;
  return {{v[0] * s, v[1] * s, v[2] * s}};
}

float vect3d_scal_vect3d(const vec3f& u, const vec3f& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

vec3f vect3d_vect_vect3d(const vec3f& u, const vec3f& v) {
  return {{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]}};
}

vec3f cart2spher(const vec3f& v) {
  const float r = vect_norm_3d(v);
  const float phi = (v[0] == 0.0f && v[1] == 0.0f) ? 0.0f : std::atan2(v[1], v[0]);
  const float theta = r == 0.0f ? 0.0f : std::acos(v[2] / r);
  // theta is the angle from +z, so 90 degrees minus it is the elevation: (0, 1, 0) gives about (1,
  // 90, 0) and (0, 0, -2) about (2, 0, -90).
  return {{r, phi * 57.29578f, 90.0f - theta * 57.29578f}};
}

}  // namespace glimor_geometry
