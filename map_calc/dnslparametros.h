// dnslparametros: the job state of Dunsil, one set of variables for the one
// job of a run, shared by every step (dnsloperations, dnslfft, dnslpeaks,
// dnslinfo). init_var (dnsloperations) gives them their initial values.
#pragma once
#include <array>
#include <vector>

#include "atoms/atom_module.h"                   // atom_list
#include "base/fixed_text.h"                     // text<N>
#include "base/small_matrix.h"                   // vec3i
#include "symmetry/crystallographic_symmetry.h"  // space_group
#include "text/crystal_types.h"                  // crystal_cell

// One reflection of the job.
struct map_reflection {
  vec3i h{};        // Miller indices
  float fo = 0;     // observed modulus
  float fc = 0;     // calculated modulus
  float sigma = 0;  // standard deviation of fo
  float s = 0;      // sin(theta)/lambda
  float phase = 0;  // degrees, in [0, 360)
  float a = 0, b = 0;    // real and imaginary parts given by the file
  float aa = 0, bb = 0;  // the Fourier coefficient (dnslfft)
};

namespace dnslparametros {

// Streams of the run's files.
inline constexpr int lun_inp = 21;
inline constexpr int lun_out = 22;
inline constexpr int lun_fou = 23;
inline constexpr int lun_atm = 24;
inline constexpr int lun_pks = 25;
inline constexpr int lun_bin = 26;

inline constexpr int max_atoms = 800;

inline text<5> version_text{"04.04"};
inline text<32> os_text{"(Version:Linux)"};
inline bool err_dnsl = false;

inline text<150> file_inp;
inline text<150> file_out{"dunsil.out"};
inline text<150> file_fou;
inline text<150> file_atm;
inline text<150> file_pks;
inline text<150> file_bin;

inline int got_title = 0, got_cell = 0, got_spgr = 0, got_grid = 0, got_atoms = 0, got_four = 0, got_tran = 0,
           got_refl = 0, got_form = 0;
inline int do_scan = 0;
inline int do_bin = 0;
inline int files_code = 0;  // 0 none, 1 reflections, 2 atoms, 3 both
inline int list_mode = 0;   // 0 none, 1 atoms in the cell, 2 distances, 3 both
// Columns of h, k, l, Fobs, Fcal, sigma, phase, A, B (0 = absent).
inline std::array<int, 9> col_pos{};
inline float cpu_start = 0, cpu_end = 0;
inline double wall_start = 0, wall_end = 0;  // seconds on dnslinfo::wall_clock

inline text<80> title;
inline text<80> title_shown;
inline crystal_cell cell;
inline text<20> spg_symbol;
inline space_group spg;
inline atom_list atoms;

inline int fou_type = 1;
inline float sig_cut = 0;
inline std::array<std::array<float, 3>, 3> u_matrix{};
inline float f000 = 0;
inline float scale = 1;
inline float dmin = 1.0f, dmax = 2.5f;

// Which limits a refl directive set.
inline bool smin_given = false, smax_given = false;

// Reflections (dnsloperations, testing_data). The list grows with the file.
inline int nref = 0;
inline std::vector<map_reflection> reflections;
inline vec3i hkl_min{}, hkl_max{};
inline float smin = 0, smax = 0;
inline std::array<int, 3> ngrid{};
inline std::array<int, 3> grid_req{};  // the grid directive

// The map (dnslfft). rho(i, j, k) is rho[(i-1) + nx*((j-1) + ny*(k-1))].
inline std::vector<float> rho;
inline std::array<float, 2> xlim{0, 1}, ylim{0, 1}, zlim{0, 1};
inline std::array<float, 3> step{};
inline int n_used = 0;
inline float rho_max = 0, rho_min = 0, rho_mean = 0, rho_sigma = 0;

// Peaks (dnslpeaks): pks[p] = x, y, z, occupancy, density.
inline int npeaks_req = 0;
// Reflection lines after the first reflection that did not read; the first
// max_unreadable_listed are listed.
inline int unreadable_refl = 0;
inline constexpr int max_unreadable_listed = 10;
// LIST ATOM asked with an atom file that holds no atom: the list is left out.
inline bool atoms_left_out = false;
// The most peaks a SCAN directive may ask for.
inline constexpr int max_scan_peaks = 10000;
inline int npeaks = 0;
inline std::vector<std::array<float, 5>> pks;

}  // namespace dnslparametros
