// geom_calculations: distances, angles and their standard deviations,
// rotation and orientation matrices, the coordination record of the distance
// searches, and point lists with their orbits and their images in another cell.
//
// Angles are in degrees, except angle_modn/angle_modv and the rotation builders
// (radians unless the code letter is "D" or "d"). The orientation angles phi,
// theta, chi stand for Rz(phi) Ry(theta) Rz(chi) acting on column vectors.
// Dihedral angles have the sign opposite to the IUPAC convention (a planar
// trans arrangement is -180); the molecular coordinate conversions rely on it.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/error_state.h"   // set_error: the module error state
#include "base/fixed_text.h"    // text<N>: point names, messages
#include "base/small_matrix.h"  // vec3f, mat3f
#include "base/views.h"         // vec_view, mat_view: vectors of any length, metrics
#include "symmetry/crystallographic_symmetry.h"  // space_group, applyso, lattice_trans
#include "text/crystal_types.h"                  // crystal_cell, orth_derivatives

struct atom_list;   // atoms/atom_module.h
struct atoms_cell;  // atoms/atom_module.h

// ==== COORDINATION RECORD AND ERROR STATE ====

// Coordination found by the last distance search. Per-atom tables are indexed
// [atom-1][neighbour-1]; atom i holds Coord_Num[i-1] neighbours in the order
// the search found them, at most max_coor (the capacity). The lists grow as
// the search fills them, so no natoms x max_coor block is ever allocated.
struct coordination_type {
  int natoms = 0;                              // atoms covered
  int max_coor = 0;                            // capacity per atom
  std::vector<int> Coord_Num;                  // neighbours stored per atom
  std::vector<std::vector<int>> N_Cooatm;      // position in the searched list of the neighbour's parent atom
  std::vector<std::vector<int>> N_Sym;         // operator that generated the neighbour
  std::vector<std::vector<float>> Dist;        // distance, A
  std::vector<std::vector<float>> S_Dist;      // its standard deviation, A
  std::vector<std::vector<vec3f>> Tr_coo;      // a 3-vector per neighbour (zero)
};

// The module state: the coordination of the last search, then the error state.
inline coordination_type coord_info;
inline thread_local bool err_geom = false;
inline thread_local text<150> err_geom_message;

// err_geom = false, err_geom_message = 150 blanks.
void init_err_geom();

// Replaces coord_info: natoms = atom_count, max_coor = the larger of
// atom_count * operator_count and trunc((2.5 dmax)^3) (also returned), every
// atom with no neighbour.
void allocate_coordination_type(int atom_count, int operator_count, float dmax, int& max_coor);
// Frees coord_info; natoms = max_coor = 0.
void deallocate_coordination_type();

// ==== DISTANCES AND ANGLES ====

// Angle between u and v in [0, 180]; with the metric g, u.(g v) / |u|_g |v|_g.
// A modulus below 1.0E-5 gives 0.
float angle_uvi(vec_view<const int> u, vec_view<const int> v, std::optional<mat_view<const float>> g = std::nullopt);
float angle_uvr(vec_view<const float> u, vec_view<const float> v,
                std::optional<mat_view<const float>> g = std::nullopt);
inline float angle_uv(vec_view<const int> u, vec_view<const int> v,
                      std::optional<mat_view<const float>> g = std::nullopt) {
  return angle_uvi(u, v, g);
}
inline float angle_uv(vec_view<const float> u, vec_view<const float> v,
                      std::optional<mat_view<const float>> g = std::nullopt) {
  return angle_uvr(u, v, g);
}
inline float angle_uv(const vec3f& u, const vec3f& v) { return angle_uvr(u.view(), v.view()); }
inline float angle_uv(const vec3f& u, const vec3f& v, const mat3f& g) { return angle_uvr(u.view(), v.view(), g.view()); }
inline float angle_uv(const vec3i& u, const vec3i& v) { return angle_uvi(u.view(), v.view()); }

// Torsion angle of the bond vectors u, v, w in [-180, 180]: negative when
// u.(v x w) >= 0; 0 when u x v or v x w is shorter than 1.0E-5.
float angle_dihedral_uvw(const vec3f& u, const vec3f& v, const vec3f& w);
// The same of the four points: u = tj - ti, v = tk - tj, w = tn - tk.
float angle_dihedral_ijkn(const vec3f& ti, const vec3f& tj, const vec3f& tk, const vec3f& tn);
inline float angle_dihedral(const vec3f& u, const vec3f& v, const vec3f& w) { return angle_dihedral_uvw(u, v, w); }
inline float angle_dihedral(const vec3f& ti, const vec3f& tj, const vec3f& tk, const vec3f& tn) {
  return angle_dihedral_ijkn(ti, tj, tk, tn);
}

// An angle in radians into (-pi, pi] (for angles >= -6 pi).
float angle_modn(float angle);
std::vector<float> angle_modv(vec_view<const float> angles);
inline float angle_mod(float angle) { return angle_modn(angle); }
inline std::vector<float> angle_mod(vec_view<const float> angles) { return angle_modv(angles); }
// A fractional coordinate into [0, 1) (for values >= -10).
float coord_modn(float x);
std::vector<float> coord_modv(vec_view<const float> x);
inline float coord_mod(float x) { return coord_modn(x); }
inline std::vector<float> coord_mod(vec_view<const float> x) { return coord_modv(x); }

// |Cr_Orth_cel (x1 - x0)|, A.
float distance_fr(const vec3f& x0, const vec3f& x1, const crystal_cell& cell);
// |v - u| of two Cartesian points (code absent, "C" or "c") or two spherical
// points (r, theta, phi in degrees; code "S" or "s"); any other code gives 0.
float distance_sc(const vec3f& u, const vec3f& v, std::optional<char> code = std::nullopt);
inline float distance(const vec3f& x0, const vec3f& x1, const crystal_cell& cell) { return distance_fr(x0, x1, cell); }
inline float distance(const vec3f& u, const vec3f& v, std::optional<char> code = std::nullopt) {
  return distance_sc(u, v, code);
}
// Distance of two fractional points and its standard deviation from those of
// the cell parameters and of the coordinates s0, s1 (all uncorrelated); deriv
// is get_deriv_orth_cell of the cell in its own frame. Coincident points give
// dis = 0 and s_dis = 0.
void distance_and_sigma(const crystal_cell& cell, const orth_derivatives& deriv, const vec3f& x0, const vec3f& x1,
                        const vec3f& s0, const vec3f& s1, float& dis, float& s_dis);

// ==== ROTATIONS AND ORIENTATION ANGLES ====
// code "D" or "d": the angles are in degrees.

mat3f matrix_rx(float angle, std::optional<char> code = std::nullopt);
mat3f matrix_ry(float angle, std::optional<char> code = std::nullopt);
mat3f matrix_rz(float angle, std::optional<char> code = std::nullopt);
// Rz(phi) Ry(theta) Rz(chi).
mat3f matrix_phithechi(float phi, float theta, float chi, std::optional<char> code = std::nullopt);
// The angles for which matrix_phithechi gives m: theta in [0, pi], phi and chi
// in (-pi, pi]; on the poles phi = 0 and chi keeps the sense of the rotation
// about z. A matrix that is not orthogonal (sum of |M^T M - I| above 5.0E-5)
// sets err_geom and leaves the angles alone. Does not clear the error state.
void get_phithechi(const mat3f& m, float& phi, float& theta, float& chi, std::optional<char> code = std::nullopt);
// Orientation of the frame of three fractional points: e1 along xo -> x1,
// z the normal of the plane of x1, x3 and xo, y = z x e1; the frame matrix has
// the columns y, z, e1. Coincident or collinear points set err_geom and leave
// every output alone.
void get_euler_from_fract(const vec3f& x1, const vec3f& x3, const vec3f& xo, const mat3f& mt, float& phi,
                          float& theta, float& chi, mat3f* frame = nullptr, std::optional<char> code = std::nullopt);

// ==== POINT LISTS ====

// Named points in fractional coordinates with one tag each; entries 1..np in use
// (nam(i) is nam[i-1]).
struct point_list {
  int np = 0;
  std::vector<text<12>> nam;
  std::vector<int> p;
  std::vector<vec3f> x;

  int capacity() const { return static_cast<int>(x.size()); }
};

// ier = 0 and n blank entries (np = 0), the arrays created anew at that size;
// n <= 0 gives ier = 1 and leaves pl untouched; memory not to be had gives ier = 2.
void allocate_point_list(int n, point_list& pl, int& ier);
// Frees the arrays; np = 0.
void deallocate_point_list(point_list& pl);
// p(i) = the number of the orbit of point i under spg (1, 2, ... in the order of
// each orbit's first point), images compared modulo the group's lattice.
void set_orbits_inlist(const space_group& spg, point_list& pl);

// The distinct images of the input points in the cell a'_i = sum_j T(i,j) a_j
// with origin o: new coordinates reduced into [0, 1), named <name>_<n> (n the
// running number over the whole output, the name cut so that the number fits
// the 12 characters). ifail: 0; 1 singular T (out untouched); 2 the output
// arrays are full (out holds the points stored, np their count).
void get_transf_list(const mat3f& t, const vec3f& o, const point_list& in, point_list& out, int& ifail);

// ==== DISTANCE AND ANGLE SEARCHES ====
// Each search visits, around every centre, the images of every parent atom
// under the operators, lattice translations and centring vectors it uses, in
// the order parent, operator, t1, t2, t3, centring; an image is kept when its
// plane-spacing box and its distance (at least 0.001, at most dmax A) pass and
// it lies farther than 0.001 (sum of fractional differences) from the centre
// and from the images of the same parent kept before. Every lattice
// translation that can bring an image within dmax is visited, positions taken
// as stored. Listings go to lun when it is given and positive.

// Distances (and, for dangl > 0.001, the angles between arms up to dangl)
// around every atom: the operators of the primitive part with every centring
// vector. Replaces coord_info (Coord_Num, N_Cooatm, Dist; N_Sym, S_Dist and
// Tr_coo 0). More than max_coor neighbours: err_geom " => Too many distances
// around atom: <label>", and the search stops there.
void calc_dist_angle(float dmax, float dangl, const crystal_cell& cell, const space_group& spg, const atom_list& atoms,
                     std::optional<int> lun = std::nullopt);
// The same with every operator of the cell, standard deviations of distances
// and angles (coordinates' x_sigma and the cell's deviations) and the operator
// numbers in coord_info. With restraint_unit, the help file
// "Talv_Restraints.tpcr" of the current directory is created or replaced on
// that unit and closed at the end on every path; a file that cannot be opened
// sets err_geom and nothing is searched.
void calc_dist_angle_sigma(float dmax, float dangl, const crystal_cell& cell, const space_group& spg,
                           const atom_list& atoms, std::optional<int> lun = std::nullopt,
                           std::optional<int> restraint_unit = std::nullopt);
// Neighbours of every atom of a cell's content under lattice translations and
// centring vectors only: neighb, neighb_atom, distance, trans, the independent
// distances ddist/ddlab/ndist, and with lun the distances and the connection
// matrix (24 numbers to a line). More than min(3 nint(0.74048 (dmax/1.1)^3), K)
// neighbours around one atom: err_geom "Too many connected atoms! in sub. P1_dist".
void p1_dist(float dmax, const crystal_cell& cell, const space_group& spg, atoms_cell& ac,
             std::optional<int> lun = std::nullopt);
// coord_info (created beforehand for the list's atoms) gets Coord_Num,
// N_Cooatm, N_Sym and Dist from every operator of the cell, no centring loop.
// More than max_coor neighbours: err_geom as calc_dist_angle, and it stops.
void set_tdist_coordination(int max_coor, float dmax, const crystal_cell& cell, const space_group& spg,
                            const atom_list& atoms);
// The listing of the distances of calc_dist_angle, without angles; stores nothing.
void print_distances(int lun, float dmax, const crystal_cell& cell, const space_group& spg, const atom_list& atoms);
// A search over few images visits them all around each centre instead of
// binning them first, where the box is under half a cell wide along every
// axis: the same images in the same order either way, so results do not
// depend on it. The limit on the number of images (atoms times operators times
// centring vectors) is measured by bench/atoms_bench (where visiting them all
// stops beating the bins); 0 always bins.
int neighbour_search_direct_limit();
// images >= 0 fixes the limit; images < 0 returns to the default.
void set_neighbour_search_direct_limit(int images);
// The search's wide kernels run in their AVX2 form where the processor has it,
// else in their SSE form; both give the same results. true keeps to the SSE
// form (the tests run both); neighbour_search_runs_avx2() says whether the
// processor has the AVX2 form at all.
void set_neighbour_search_sse_kernels(bool sse_only);
bool neighbour_search_runs_avx2();
// The bytes of work arrays the searches keep on the calling thread for its
// next search (none before its first).
std::size_t neighbour_search_kept_bytes();
// The most bytes of work arrays a thread keeps after a search (256 MB): a
// search whose arrays grew beyond it gives them back. bytes >= 0 fixes the
// limit, for the tests; bytes < 0 returns to the default.
void set_neighbour_search_kept_limit(long long bytes);
// The limit in force, in bytes.
std::size_t neighbour_search_kept_limit();
