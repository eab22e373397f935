// math_3d: 3-vector and 3x3 algebra, coordinate systems, and the general
// solution of small linear systems with integer coefficients.
#pragma once
#include <string_view>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<150>: the module message
#include "base/small_matrix.h"  // vec3f, vec3d, vec3i, mat3f, mat3d, mat3i
#include "base/views.h"         // vec_view, mat_view: the small integer systems

// ==== ERROR STATE AND TOLERANCE ====

// Raised by matrix_diageigen, matrix_inverse and the integer-system solvers;
// cleared by each of them on entry and by init_err_math3d.
inline thread_local bool math3d_error = false;
inline thread_local text<150> math3d_error_message;
// Tolerance of the coordinate conversions and the integer-system solvers.
// Process-wide; changed only through set_eps and set_eps_default.
inline float eps = 1.0e-5f;

// Clears math3d_error and blanks math3d_error_message.
void init_err_math3d();
// eps = new_eps, unchecked.
void set_eps(float new_eps);
// eps = 1.0E-5.
void set_eps_default();

// ==== PRODUCTS, DETERMINANTS, INVERSES ====

// u x v.
vec3f cross_product_sp(const vec3f& u, const vec3f& v);
vec3d cross_product_dp(const vec3d& u, const vec3d& v);
// Determinant by the rule of Sarrus (integer arithmetic unguarded against overflow).
int determ_a_i(const mat3i& a);
float determ_a_r(const mat3f& a);
// Triple product a . (b x c).
int determ_v_i(const vec3i& a, const vec3i& b, const vec3i& c);
float determ_v_r(const vec3f& a, const vec3f& b, const vec3f& c);
// Inverse by the adjugate; the zero matrix when the determinant is not above
// the smallest normal number of the precision (or is not a number). Leaves the
// error state alone.
mat3f invert_sp(const mat3f& a);
mat3d invert_dp(const mat3d& a);
// Inverse by the adjugate, ierr = 0. When |det| < 1.0E-20 or det is not a
// number: ierr = 1, math3d_error with "Singular Matrix: inversion impossible",
// and inverse holds the adjugate (not divided).
void matrix_inverse(const mat3f& a, mat3f& inverse, int& ierr);

// ==== ROTATIONS AND LENGTHS ====

// x turned by angle (degrees) about the Cartesian x, y or z axis,
// counter-clockwise seen from the positive end of the axis.
vec3f rotate_ox(const vec3f& x, float angle);
vec3f rotate_oy(const vec3f& x, float angle);
vec3f rotate_oz(const vec3f& x, float angle);
// Length of a . b (a Cartesian matrix times a fractional vector: its length).
float veclength(const mat3f& a, const vec3f& b);

// ==== COORDINATE SYSTEMS ====
// mode: degrees when its first character is "D" or "d", radians otherwise or
// when empty. Cylindrical (rho, phi, zeta): phi in (-pi, pi]; spherical
// (r, theta, phi): theta the polar angle from +z in [0, pi], phi the azimuth
// from +x towards +y. Angles within eps of a pole or of the axis give phi = 0.

void get_cart_from_cylin_sp(float rho, float phi, float zeta, vec3f& xyz, std::string_view mode = {});
void get_cart_from_cylin_dp(double rho, double phi, double zeta, vec3d& xyz, std::string_view mode = {});
void get_cylindr_coord_sp(const vec3f& xyz, float& rho, float& phi, float& zeta, std::string_view mode = {});
void get_cylindr_coord_dp(const vec3d& xyz, double& rho, double& phi, double& zeta, std::string_view mode = {});
void get_cart_from_spher_sp(float r, float theta, float phi, vec3f& xyz, std::string_view mode = {});
void get_cart_from_spher_dp(double r, double theta, double phi, vec3d& xyz, std::string_view mode = {});
void get_spheric_coord_sp(const vec3f& xyz, float& r, float& theta, float& phi, std::string_view mode = {});
void get_spheric_coord_dp(const vec3d& xyz, double& r, double& theta, double& phi, std::string_view mode = {});

// The plane pa*x + pb*y + pc*z + pd = 0 through three points, (pa, pb, pc) =
// (p2 - p1) x (p3 - p1) not normalised; collinear points give four zeros.
void get_plane_from_points(const vec3f& p1, const vec3f& p2, const vec3f& p3, float& pa, float& pb, float& pc,
                           float& pd);

// ==== EIGEN-DECOMPOSITION ====

// Eigenvalues (unsorted: the final diagonal) and unit eigenvectors (columns)
// of the symmetric matrix of the upper triangle of a, by cyclic Jacobi sweeps.
// The zero matrix converges at once. After 50 sweeps without convergence:
// math3d_error with " Convergence not reached in diagonalization", outputs of
// the last sweep.
void matrix_diageigen(const mat3f& a, vec3f& values, mat3f& vectors);

// ==== SMALL LINEAR SYSTEMS WITH INTEGER COEFFICIENTS ====
// The general solution of w . x = t in n = 2 or 3 unknowns: unknown k equals
// sol_const(k) when sol_free(k) = 0, else sol_const(k) + sol_factor(k) * u_p
// with p = sol_free(k) and u_p the freely chosen value of unknown p (a free
// unknown p reads sol_free(p) = p, constant 0, factor 1).
//
// One more term is needed only by a plane whose equation has no zero
// coefficient (x + y + z = t): x and y are free and z depends on both. The
// solvers that can meet such a plane take sol_factor2, the factor of u_q where
// q is the higher-numbered free unknown (0 for every other unknown and every
// other solution); without it (an empty view) such a plane is reported as
// "Inconsistent case ax+by+cz=t (1x3)" (the case the one-parameter form
// cannot write) and the outputs keep their initial values.
//
// Every solver first sets sol_const = 0, sol_factor = 1, sol_free = 0
// (sol_factor2 = 0) and clears the error state. Equations whose coefficients
// repeat or combine those of the equations used are not tested for the
// consistency of their right-hand sides: the solution of W = R - I and -t of a
// screw or glide operator is the location of its axis or plane. On an
// inconsistent all-zero system the outputs keep their initial values and the
// error state holds "Inconsistent solution (1x2)", "... (1 x 3)", "... (2x2)",
// "Inconsistent solution in (2x3)" or "Inconsistent system (3 x 3)". The 1x2,
// 1x3 and 3x3 solvers accept a right-hand side strictly below eps, the 2x2 and
// 2x3 solvers one at or below it.
//
// Views: w is 1 x 2 or 1 x 3 (a vector) or 2 x 2, 2 x 3, 3 x 3 (row i holds
// equation i); the outputs have n elements.

void resolv_sist_1x2(vec_view<const int> w, float t, vec_view<float> sol_const, vec_view<float> sol_factor,
                     vec_view<int> sol_free);
void resolv_sist_1x3(vec_view<const int> w, float t, vec_view<float> sol_const, vec_view<float> sol_factor,
                     vec_view<int> sol_free, vec_view<float> sol_factor2 = {});
void resolv_sist_2x2(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free);
void resolv_sist_2x3(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free, vec_view<float> sol_factor2 = {});
void resolv_sist_3x3(mat_view<const int> w, vec_view<const float> t, vec_view<float> sol_const,
                     vec_view<float> sol_factor, vec_view<int> sol_free, vec_view<float> sol_factor2 = {});
// The same on the fixed types; sol_factor2 may be null.
void resolv_sist_3x3(const mat3i& w, const vec3f& t, vec3f& sol_const, vec3f& sol_factor, vec3i& sol_free,
                     vec3f* sol_factor2 = nullptr);
