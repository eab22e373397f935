// glimor_geometry: the small vector functions of the structure viewer, on
// single-precision 3-vectors.
#pragma once
#include "base/small_matrix.h"  // vec3f

namespace glimor_geometry {

// v / |v|; a zero vector gives a zero vector.
vec3f vect_unit_3d(const vec3f& v);
float vect_norm_3d(const vec3f& v);
float vect3d_scal_vect3d(const vec3f& u, const vec3f& v);
// u x v.
vec3f vect3d_vect_vect3d(const vec3f& u, const vec3f& v);
// (r, azimuth, elevation): r = |v|; the azimuth in degrees in the xy plane from
// x (0 when x and y are both 0); the elevation above the xy plane in degrees
// (90 along +z; the zero vector gives (0, 0, 90)).
vec3f cart2spher(const vec3f& v);

}  // namespace glimor_geometry
