// twin_mod: the twin law of a data-reduction run (up to 24 domain matrices,
// an optional UB matrix), its block in the control file, its listing, the
// contributions of the domains to an observation, and the normal-beam geometry
// used by the flipping-ratio output.
//
// Matrices are read by rows and act on column vectors of indices.
#pragma once
#include <array>
#include <optional>
#include <string>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "reduction/line_reader.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace twin_mod {

inline constexpr int max_domains = 24;
inline constexpr float angle_tolerance = 0.5f;  // degrees, the overlap test of types 2 and 3

struct twin_law {
  int type = 0;               // 1, 2 or 3
  int num_domains = 0;        // TWIN_mat lines read
  text<80> name;
  text<20> domain_spg;        // space group of the domains (absences)
  text<6> machine;            // diffractometer name, kept only
  std::array<mat3f, max_domains> mat{};   // M_d as read, P_d after write_twinlaw
  std::array<mat3f, max_domains> inv{};   // P_d^-1
  mat3f ub{}, inv_ub{}, trf{};
  float lambda = 0;
  bool trf_given = false, ub_given = false, spg_given = false, complete = false;
  bool matrices_ready = false;  // final matrices computed by write_twinlaw
};

// Reads the lines of a twin block from the line after "TWIN" on, up to
// "TWIN_end" or the end of the file. Errors are written to the console through
// error_message; on an error the reading stops at the faulty line and the block
// is not complete. A 25th "TWIN_mat" line is refused (the law holds 24). A
// singular matrix or UB matrix is refused naming it. Returns law.complete.
bool read_twinlaw(twin_law& law, line_reader& in);

// Writes the twin-law block of the listing to unit and computes the final
// matrices P_d and their inverses (and the inverse UB). Nothing when the block
// is not complete. Returns false (after error_message) for type 3 without a
// cell, or when a final matrix is singular: the law then has no final matrices.
bool write_twinlaw(twin_law& law, int unit, const crystal_cell* cell = nullptr);

// The indices hd of every domain for the observation h and its contribution
// code ic (1 contributes, 0 does not, -1 forbidden in the domains' group).
// angles: the ordering angle (2 theta) and angles 1-3 of the observation.
void get_domain_contrib(const twin_law& law, const vec3f& h, std::array<vec3f, max_domains>& hd,
                        std::array<int, max_domains>& ic, const std::array<float, 4>* angles = nullptr,
                        const space_group* group = nullptr);

struct angles4 {
  float two_theta = 0, omega = 0, chi = 0, phi = 0;
};
// 2 theta, omega, chi, phi (degrees) of h for the UB matrix and wavelength.
// Outside the resolution sphere: " => Reciprocal vector outside resolution
// sphere!" through error_message, and zeros.
angles4 get_angles(const mat3f& ub, const vec3f& h, float lambda);

// Normal-beam geometry: the scattering vector in the laboratory frame.
vec3f z4frgn(float lambda, float gamma, float nu);
// Rows (cos phi, sin phi, 0), (-sin phi, cos phi, 0), (0, 0, 1).
mat3f phi_mat(float phi);
// z4frgn rotated back by omega: phi_mat(omega)^T . z4.
vec3f z1frnb(float lambda, float gamma, float omega, float nu);

}  // namespace twin_mod
