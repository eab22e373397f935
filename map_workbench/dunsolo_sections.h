// dunsolo_sections: the sections of the map the plot window draws: the
// fractional and Cartesian frames of the job's cell, the oblique section
// sampled on a Cartesian grid, and the density at the pointer.
//
// Axes by view direction (horizontal, vertical, normal): 1 (x, y, z),
// 2 (y, z, x), 3 (z, x, y).
#pragma once
#include <array>

namespace dunsolo {

using vec3 = std::array<float, 3>;

// Cartesian (angstrom) from fractional by Cr_Orth_cel of job_cell, and back by
// Orth_Cr_cel; a component within 0.0001 of 0 is 0.
void frac2orth(float x, float y, float z, float& X, float& Y, float& Z);
void orth2frac(float X, float Y, float Z, float& x, float& y, float& z);

// Adds the oblique section at layer k of the view to plot.section, on the
// Cartesian grid plot.sec_cart, 2 n_h + 1 by 2 n_v + 1 points (returned in m_h,
// m_v); the caller zeroes the section first and may add several layers. The
// layer is sampled at its own coordinate along the normal, sec_min[2] +
// (k - 1) sec_step[2], trilinearly in rho (folded into the cell), so that
// limits other than 0 to 1 along the normal are honoured; with limits 0 to 1
// that is the grid layer k (k = n + 1 the first).
void carga_seccion_rec(int k, int& m_h, int& m_v);

// The density at (h, v) of the section on show, in its own units: fractional
// for a layer section, angstrom for an oblique section, the plane's box for an
// oriented plane; bilinear in plot.section. A point outside gives 0.
void calc_point_val(float h, float v, float& value);

// Turns about x, y and z by theta degrees: Mx = (1, 0, 0; 0, c, s; 0, -s, c),
// My = (c, 0, -s; 0, 1, 0; s, 0, c), Mz = (c, s, 0; -s, c, 0; 0, 0, 1).
vec3 rota_ox(const vec3& p, float theta);
vec3 rota_oy(const vec3& p, float theta);
vec3 rota_oz(const vec3& p, float theta);
// Crystal Cartesian into the oriented plane's frame (the plane is w =
// plane_shift there): My(polar) Mz(azimuth) P, by plot.plane_angles; and back.
vec3 rotad(const vec3& p);
vec3 rotai(const vec3& q);
// Adds the density on the oriented plane to plot.section (50 x 50 over
// plane_box, at plane_shift; while summing, eleven planes from plane_shift -
// |sum_input[0]| to plane_shift + |sum_input[1]|), trilinear in rho.
void oriented_section();
// The isosurface's depth colour: 95 at t_min to 83 at t_max (at most 95).
int icol(float t, float t_min, float t_max);

}  // namespace dunsolo
