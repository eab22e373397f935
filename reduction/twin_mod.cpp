/*
 * Reads a twin law from a keyword block, turns its matrices into the final ones that act on (hkl),
 * and uses these to decide which domains add to an observation. The law struct carries all state
 * between the steps: read_twinlaw fills it, write_twinlaw replaces its matrices and computes the
 * inverses, and get_domain_contrib then uses the results, so they must run in that order. The
 * angle calculation takes part only when an observation comes with angles and a UB matrix was
 * given. The normal-beam functions at the end use nothing from the law.
 */
#include "reduction/twin_mod.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"
#include "reduction/sorvane_texts.h"
#include "reflections/reflections_utilities.h"
#include "text/io_messages.h"

namespace twin_mod {
namespace {

std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The text from column 9 on.
std::string_view value_of(std::string_view line) { return line.size() > 8 ? line.substr(8) : std::string_view(); }

// Leaves m untouched unless all nine values read and are finite.
bool read_matrix(std::string_view text, mat3f& m) {
  std::array<float, 9> v{};
  if (read_list_reals(text, v) != list_status::ok) return false;
  for (float x : v)
    if (!std::isfinite(x)) return false;
  m = mat3f::from_rows(v);
  return true;
}

// A matrix whose determinant is negligible against its elements cubed.
bool singular(const mat3f& m) {
  float big = 0;
  // A NaN element loses this comparison and leaves big as it was, so the test below also needs the
  // determinant to be finite.
  for (float x : m.a) big = std::max(big, std::fabs(x));
  const double det = determ_a_r(m);
  // Cubing makes the test independent of scale: diag(0.001, 0.001, 0.001) has determinant 1e-9
  // against a limit of 1e-15 and passes, though a fixed limit of 1e-6 would refuse it.
  return big == 0 || !std::isfinite(det) || std::fabs(det) <= 1.0e-6 * double(big) * big * big;
}

void write_rows(int unit, const mat3f& m) {
  for (int i = 1; i <= 3; ++i) unit_write(unit, ffmt("(19X,3F10.5)", m(i, 1), m(i, 2), m(i, 3)));
}

}  // namespace

bool read_twinlaw(twin_law& law, line_reader& in) {
  // Only the count and these two flags are reset. Every other field keeps what the caller passed
  // in until a line of the block sets it.
  law.num_domains = 0;
  law.complete = false;
  law.matrices_ready = false;
  std::string raw;
  while (in.next(raw)) {
    // The cut comes before the left adjustment, so leading blanks count towards the 132
    // characters.
    if (raw.size() > 132) raw.resize(132);
    std::replace(raw.begin(), raw.end(), '\t', ' ');  // a tab is a blank between words
    // A view into raw, valid only until the next line is read.
    const std::string_view line = left_adjusted(raw);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    // Exactly eight characters, compared with case. The value starts right behind them, so
    // "TWIN_type 2" gives the key "TWIN_typ" and the value "e 2". A line with an unknown key is
    // passed over silently.
    const std::string key = padded(line, 8);
    const std::string_view value = value_of(line);
    const std::string where = " (line " + std::to_string(in.line_number()) + " of " + in.name + ")";
    if (key == "TWIN_nam") {
      law.name = trim_right(value);
    } else if (key == "TWIN_typ") {
      std::array<int, 1> t{};
      if (read_list_ints(value, t) != list_status::ok) {
        error_message(" => Error reading the TWIN law file, item: TWIN_typ" + where);
        return false;
      }
      if (t[0] < 1 || t[0] > 3) {
        error_message(" => Illegal TWIN_typ: It should be 1,2 or 3!" + where);
        return false;
      }
      law.type = t[0];
    } else if (key == "TWIN_trf") {
      law.trf_given = true;
      if (!read_matrix(value, law.trf)) {
        error_message(" => Error reading the TWIN law file, item: TWIN_trf" + where);
        return false;
      }
      if (singular(law.trf)) {
        error_message(" => Singular matrix in the TWIN law file, item: TWIN_trf" + where);
        return false;
      }
    } else if (key == "TWIN_mat") {
      // Tested before the matrix is read, since num_domains is also the index of the next free
      // element of law.mat.
      if (law.num_domains >= max_domains) {
        error_message(" => Too many domains in the TWIN law file (at most 24 TWIN_mat lines)" + where);
        return false;
      }
      mat3f m;
      if (!read_matrix(value, m)) {
        error_message(" => Error reading the TWIN law file, item: TWIN_mat" + where);
        return false;
      }
      if (singular(m)) {
        error_message(" => Singular matrix in the TWIN law file, item: TWIN_mat" + where);
        return false;
      }
      law.mat[static_cast<std::size_t>(law.num_domains++)] = m;
    } else if (key == "TWIN_ubm") {
      law.ub_given = true;
      if (!read_matrix(value, law.ub)) {
        error_message(" => Error reading the TWIN law file, item: TWIN_ubm" + where);
        return false;
      }
      if (singular(law.ub)) {
        error_message(" => Singular matrix in the TWIN law file, item: TWIN_ubm" + where);
        return false;
      }
    } else if (key == "TWIN_mac") {
      law.machine = value.substr(0, std::min<std::size_t>(6, value.size()));
    } else if (key == "TWIN_spg") {
      law.spg_given = true;
      law.domain_spg = left_adjusted(value);
    } else if (key == "TWIN_end") {
      law.complete = true;
      return true;
    }
  }
  // The end of the file closes the block just as TWIN_end does.
  law.complete = true;
  return true;
}

bool write_twinlaw(twin_law& law, int unit, const crystal_cell* cell) {
  // An incomplete law also returns true, so matrices_ready, not the return value, tells whether
  // final matrices exist.
  if (!law.complete) return true;
  unit_write(unit, ffmt("(/,A)", "    INFORMATION GIVEN IN THE TWIN-LAW COMMANDS"));
  unit_write(unit, ffmt("(A,/)", "    ------------------------------------------"));
  unit_write(unit, ffmt("(A)", " => Name of the twin-law: " + std::string(law.name.trimmed())));
  if (law.type >= 1 && law.type <= 3)
    for (auto s : sorvane_texts::twin_type_lines[static_cast<std::size_t>(law.type - 1)]) unit_write(unit, ffmt("(A)", s));
  set_eps(0.001f);
  unit_write(unit, ffmt("(A,F6.3)", " => Epsilon for real/integer comparisons set to: ", 0.001f));
  unit_write(unit, ffmt("(A,I3)", " => Number of matrices describing the twin-law: ", law.num_domains));
  for (int d = 0; d < law.num_domains; ++d) {
    unit_write(unit, ffmt("(A,I3)", " => Input matrix for domain Number: ", d + 1));
    write_rows(unit, law.mat[static_cast<std::size_t>(d)]);
  }
  if (law.ub_given) {
    unit_write(unit, ffmt("(/,/,A)", " => Input UB-Matrix:   "));
    write_rows(unit, law.ub);
    if (law.trf_given) {
      unit_write(unit, ffmt("(A)", " => Transformation Matrix:   "));
      write_rows(unit, law.trf);
      // Overwrites the UB matrix that was read. A second call on the same law would apply trf
      // again, so call this once per reading.
      law.ub = law.ub * law.trf;
      unit_write(unit, ffmt("(A)", " => Transformed UB-Matrix:   "));
      write_rows(unit, law.ub);
    }
    law.inv_ub = invert_sp(law.ub);
    unit_write(unit, ffmt("(A)", " => Inverse of UB-Matrix:   "));
    write_rows(unit, law.inv_ub);
  }
  const int n = law.num_domains;
  // Work is done on a copy, so a refusal below leaves law.mat as read. For a type other than 2 or
  // 3 the matrices are final as they stand.
  std::array<mat3f, max_domains> p = law.mat;
  if (law.type == 3) {
    if (cell == nullptr) {
      error_message(" => Error: fow TWIN_typ=3, cell must be given!");
      return false;
    }
    // W_d: row i is the direction of axis i of domain d, scaled to the cell length.
    std::array<mat3f, max_domains> w{};
    for (int d = 0; d < n; ++d) {
      const mat3f& m = law.mat[static_cast<std::size_t>(d)];
      for (int i = 1; i <= 3; ++i) {
        // For the direction (1, 1, 0) and a cell length of 5, len is 1.41421 and the row becomes
        // (3.53553, 3.53553, 0).
        const float len = std::sqrt(m(i, 1) * m(i, 1) + m(i, 2) * m(i, 2) + m(i, 3) * m(i, 3));
        for (int j = 1; j <= 3; ++j) w[static_cast<std::size_t>(d)](i, j) = m(i, j) / len * cell->cell_lengths(i);
      }
      if (singular(w[static_cast<std::size_t>(d)])) {
        error_message(" => Singular axes for the domain number " + std::to_string(d + 1) + " of the TWIN law");
        return false;
      }
    }
    // W_1^T takes components along the axes of domain 1 to Cartesian ones, and the inverse
    // transpose of W_d takes those to the axes of domain d. For the first domain the two cancel,
    // leaving GD * GR.
    const mat3f w1t = w[0].transposed();
    for (int d = 0; d < n; ++d)
      p[static_cast<std::size_t>(d)] =
          cell->GD * invert_sp(w[static_cast<std::size_t>(d)]).transposed() * w1t * cell->GR;
  } else if (law.type == 2 && n > 0) {
    // Refers all domains to the first, whose own final matrix becomes the identity within
    // rounding.
    const mat3f m1inv = invert_sp(law.mat[0]);
    for (int d = n - 1; d >= 0; --d) p[static_cast<std::size_t>(d)] = law.mat[static_cast<std::size_t>(d)] * m1inv;
  }
  // All domains are checked before the next loop stores the first one, so the law never holds a
  // mixture of read and final matrices.
  for (int d = 0; d < n; ++d)
    if (singular(p[static_cast<std::size_t>(d)])) {
      error_message(" => Singular final matrix for the domain number " + std::to_string(d + 1) + " of the TWIN law");
      return false;
    }
  unit_write(unit, ffmt("(A)", " => Final direct and inverse matrices acting on (hkl): "));
  for (int d = 0; d < n; ++d) {
    const auto sd = static_cast<std::size_t>(d);
    law.mat[sd] = p[sd];
    law.inv[sd] = invert_sp(p[sd]);
    unit_write(unit, ffmt("(A,I3)", " => Matrices for domain Number: ", d + 1));
    for (int i = 1; i <= 3; ++i)
      unit_write(unit, ffmt("(9X,3F10.5,5X,3F10.5)", law.mat[sd](i, 1), law.mat[sd](i, 2), law.mat[sd](i, 3),
                            law.inv[sd](i, 1), law.inv[sd](i, 2), law.inv[sd](i, 3)));
  }
  law.matrices_ready = true;
  return true;
}

void get_domain_contrib(const twin_law& law, const vec3f& h, std::array<vec3f, max_domains>& hd,
                        std::array<int, max_domains>& ic, const std::array<float, 4>* angles,
                        const space_group* group) {
  // Clears all 24 codes, while elements of hd beyond num_domains keep their old contents.
  ic.fill(0);
  const int n = law.num_domains;
  // Here the first domain is tested like the others. In the other branch the observation is taken
  // as indexed on domain 1, which contributes without a test.
  if (law.type == 1) {
    for (int d = 0; d < n; ++d) {
      const auto sd = static_cast<std::size_t>(d);
      hd[sd] = law.mat[sd] * h;
      if (zbelongv(hd[sd])) ic[sd] = 1;
    }
  } else if (n > 0) {
    hd[0] = h;
    ic[0] = 1;
    for (int d = n - 1; d >= 1; --d) {
      const auto sd = static_cast<std::size_t>(d);
      hd[sd] = law.mat[sd] * h;
      if (zbelongv(hd[sd])) {
        ic[sd] = 1;
      } else if (angles != nullptr && law.ub_given) {
        vec3f hn;
        for (int i = 0; i < 3; ++i) hn[static_cast<std::size_t>(i)] = std::nearbyint(hd[sd][static_cast<std::size_t>(i)]);
        // Takes the nearest whole indices of domain d back to domain 1, so that the angles of that
        // neighbouring reflection can be compared with the observed ones. All four must agree
        // within angle_tolerance.
        const vec3f h1 = law.inv[sd] * hn;
        // Neither read_twinlaw nor write_twinlaw sets law.lambda, so the caller must set it before
        // passing angles.
        const angles4 a = get_angles(law.ub, h1, law.lambda);
        const auto& o = *angles;
        if (std::fabs(o[0] - a.two_theta) < angle_tolerance && std::fabs(o[1] - a.omega) < angle_tolerance &&
            std::fabs(o[2] - a.chi) < angle_tolerance && std::fabs(o[3] - a.phi) < angle_tolerance)
          ic[sd] = 1;
      }
    }
  }
  // Runs last because an absence overrides either earlier code, including that of the first
  // domain.
  if (group != nullptr)
    for (int d = 0; d < n; ++d)
      if (hkl_absentr(hd[static_cast<std::size_t>(d)], *group)) ic[static_cast<std::size_t>(d)] = -1;
}

angles4 get_angles(const mat3f& ub, const vec3f& h, float lambda) {
  angles4 a;
  const vec3f z = ub * h;
  const float r = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
  // A vector this short has no usable direction, so all angles stay zero.
  if (r < 1.0e-5f) return a;
  // Bragg's law with r = 1/d: s is sin(theta). With r = 0.5 and lambda = 2, s is 0.5, omega 30 and
  // two_theta 60 degrees.
  const float s = r * lambda / 2.0f;
  if (s > 1.0f) {
    error_message(" => Reciprocal vector outside resolution sphere!");
    return a;
  }
  a.omega = asind_sp(s);
  a.two_theta = 2.0f * a.omega;
  rtan_sp(z[1], z[0], a.phi, "d");
  rtan_sp(z[2], std::sqrt(z[0] * z[0] + z[1] * z[1]), a.chi, "d");
  return a;
}

// Diffracted minus incident beam, each of length 1/lambda, with the incident beam along y. For
// lambda 2, gamma 90 and nu 0 the result is (0.5, -0.5, 0). Lambda must not be zero.
vec3f z4frgn(float lambda, float gamma, float nu) {
  const float cn = cosd_sp(nu);
  return vec3f{{sind_sp(gamma) * cn / lambda, (cosd_sp(gamma) * cn - 1.0f) / lambda, sind_sp(nu) / lambda}};
}

mat3f phi_mat(float phi) {
  const float c = cosd_sp(phi), s = sind_sp(phi);
  return mat3f::from_rows({c, s, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 1.0f});
}

vec3f z1frnb(float lambda, float gamma, float omega, float nu) {
  // The transpose of a rotation is its inverse. With omega 90 the vector (0.5, -0.5, 0) becomes
  // (0.5, 0.5, 0).
  return phi_mat(omega).transposed() * z4frgn(lambda, gamma, nu);
}

}  // namespace twin_mod
