// crystal_types: unit cell, displacement parameters, settings, crystal family
// and derivatives of the orthogonalisation matrix. All arithmetic is in single
// precision, in the order the formulas are written, so that results round as
// the stored files and listings of the suite expect.
#include "text/crystal_types.h"

#include <cfloat>
#include <cmath>
#include <limits>
#include <string>

#include "base/fortran_format.h"  // ffmt: the cell description
#include "base/units.h"           // unit_write
#include "numerics/math_3d.h"     // matrix_inverse, determ_a_r
#include "numerics/math_gen.h"    // cosd_sp, sind_sp, acosd_sp

namespace {

constexpr float tiny_angle = 1.0e-5f;     // angles below it stand for 90
// For two right angles the term is the squared sine of the third, so the limit is reached at about
// 0.057 degrees. That lies above the rounding noise of a single-precision sum near 1.
constexpr float min_volume_term = 1.0e-6f;  // (V/abc)^2 at or below it: no real cell
constexpr float two_pi2 = 19.739208f;     // 2 pi^2
constexpr float eight_pi2 = 78.956833f;   // 8 pi^2
constexpr float inv_eight_pi2 = 0.012665148f;
constexpr float one_third = 0.33333334f;
// An absolute tolerance, used alike for lengths and for angles in degrees.
constexpr float family_tol = 1.0e-4f;

// An absent frame and any letter other than A both mean z along c.
bool frame_x_along_a(std::optional<char> frame) { return frame && (*frame == 'A' || *frame == 'a'); }

// 1 - cos^2 alpha - cos^2 beta - cos^2 gamma + 2 cos alpha cos beta cos gamma = (V/abc)^2.
float volume_term(float c1, float c2, float c3) { return 1.0f - c1 * c1 - c2 * c2 - c3 * c3 + 2.0f * c1 * c2 * c3; }

// Checks the parameters of a cell before anything is derived from them; raises the
// error state and returns false for values that describe no cell. A zero length
// is left to the singular-matrix test, as callers expect " Bad cell parameters".
bool valid_parameters(const vec3f& lengths, const vec3f& angles) {
  // This loop has to come first: comparisons with a NaN are false, so it would pass the tests for
  // negative values below.
  for (int i = 1; i <= 3; ++i) {
    if (!std::isfinite(lengths(i)) || !std::isfinite(angles(i))) {
      set_error(crys_error, crys_error_message, " Bad cell parameters: a cell length or angle is not a number");
      return false;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    if (lengths(i) < 0.0f) {
      set_error(crys_error, crys_error_message, " Bad cell parameters: negative cell length");
      return false;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    if (angles(i) < 0.0f) {
      set_error(crys_error, crys_error_message, " Bad cell parameters: negative cell angle");
      return false;
    }
  }
  return true;
}

// Expects angles in which 90 has already replaced the near-zero ones. Three angles below 180 can
// still be impossible: 60, 60 and 130 give a term of about -0.23, since 130 exceeds 60 + 60. This
// has to be caught here, because recip takes the absolute value of the term and would return an
// ordinary-looking volume.
bool real_volume(const vec3f& angles) {
  for (int i = 1; i <= 3; ++i) {
    // The cosine can't tell 190 from 170 degrees, so the volume term would not notice such an
    // angle.
    if (angles(i) >= 180.0f) {
      set_error(crys_error, crys_error_message, " Bad cell parameters: a cell angle of 180 degrees or more");
      return false;
    }
  }
  if (volume_term(cosd_sp(angles(1)), cosd_sp(angles(2)), cosd_sp(angles(3))) <= min_volume_term) {
    set_error(crys_error, crys_error_message, " Bad cell parameters: the cell angles give no real cell volume");
    return false;
  }
  return true;
}

bool near(float x, float y) { return std::fabs(x - y) <= family_tol; }

}  // namespace

// Answers by its result alone and leaves the error state untouched. It is stricter than
// set_crystal_cell: an angle of 0 is refused here, where the other reads it as 90. The conditions
// are written as a negated "in range", so that a NaN, which fails any comparison, is refused, and
// the upper bound on the lengths shuts out infinity.
bool cell_has_volume(const std::array<float, 6>& cell) {
  for (int i = 0; i < 3; ++i)
    if (!(cell[i] > 0.0f && cell[i] <= std::numeric_limits<float>::max()) || !(cell[i + 3] > 0.0f && cell[i + 3] < 180.0f))
      return false;
  // The volume over a b c, squared: within rounding of 0 the axes lie in a plane.
  const double d = 0.017453292519943295;
  const double ca = std::cos(cell[3] * d), cb = std::cos(cell[4] * d), cg = std::cos(cell[5] * d);
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1e-6;
}

// Checks the parameters, then derives the reciprocal cell, the two orthogonalisation matrices and
// the metric tensors, in that order, as the later ones need the earlier. It returns at the first
// failure with crys_error set, so callers must look at that flag before they use the cell.
void set_crystal_cell(const vec3f& lengths, const vec3f& angles, crystal_cell& cell, std::optional<char> frame,
                      const vec3f* sigma_lengths, const vec3f* sigma_angles) {
  init_err_crys();
  // The sigmas are taken as a pair; with just one of them given, both are stored as zero.
  if (sigma_lengths != nullptr && sigma_angles != nullptr) {
    cell.sigma_lengths = *sigma_lengths;
    cell.sigma_angles = *sigma_angles;
  } else {
    cell.sigma_lengths = vec3f{};
    cell.sigma_angles = vec3f{};
  }
  // Stored before the checks: after a refusal the cell holds the rejected parameters next to
  // derived values from its former content.
  cell.cell_lengths = lengths;
  cell.cell_angles = angles;
  cell.cart_frame = frame.value_or('C');
  if (!valid_parameters(lengths, angles)) return;
  // Must follow valid_parameters: a negative angle is also below tiny_angle and would silently
  // turn into 90.
  for (int i = 1; i <= 3; ++i)
    if (cell.cell_angles(i) < tiny_angle) cell.cell_angles(i) = 90.0f;
  if (!real_volume(cell.cell_angles)) return;

  // Works from the cell's own angles, not from the arguments, because the replaced values of 90
  // stand only there.
  recip(cell.cell_lengths, cell.cell_angles, cell.recip_lengths, cell.recip_angles, cell.direct_volume,
        cell.recip_volume);
  get_cryst_orthog_matrix(cell.cell_lengths, cell.cell_angles, cell.Cr_Orth_cel, frame);
  int ierr = 0;
  matrix_inverse(cell.Cr_Orth_cel, cell.Orth_Cr_cel, ierr);
  // A zero length ends here, as it gives a column of zeros. By then the reciprocal values and
  // Cr_Orth_cel are already overwritten, while GD and GR are not.
  if (ierr != 0) {
    set_error(crys_error, crys_error_message, " Bad cell parameters");
    return;
  }
  cell.GD = metrics(cell.cell_lengths, cell.cell_angles);
  cell.GR = metrics(cell.recip_lengths, cell.recip_angles);
}

// Reciprocal lengths carry no factor of 2 pi: a cube of edge 10 gives 0.1, a volume of 1000 and a
// reciprocal volume of 0.001. Lengths must not be zero and no angle may have a zero sine, since
// the results are divided by them.
void recip(const vec3f& lengths, const vec3f& angles, vec3f& recip_lengths, vec3f& recip_angles, float& volume,
           float& recip_volume) {
  const float c1 = cosd_sp(angles(1)), c2 = cosd_sp(angles(2)), c3 = cosd_sp(angles(3));
  const float s1 = sind_sp(angles(1)), s2 = sind_sp(angles(2)), s3 = sind_sp(angles(3));
  // The absolute value keeps the root real, so this function can't report impossible angles;
  // set_crystal_cell excludes them with real_volume first.
  const float root = std::sqrt(std::fabs(volume_term(c1, c2, c3)));
  volume = lengths(1) * lengths(2) * lengths(3) * root;
  recip_volume = 1.0f / volume;
  recip_lengths(1) = lengths(2) * lengths(3) * s1 / volume;
  recip_lengths(2) = lengths(1) * lengths(3) * s2 / volume;
  recip_lengths(3) = lengths(1) * lengths(2) * s3 / volume;
  recip_angles(1) = acosd_sp((c2 * c3 - c1) / (s2 * s3));
  recip_angles(2) = acosd_sp((c1 * c3 - c2) / (s1 * s3));
  // With alpha and beta at 90 and gamma at 120 the quotient is (0 + 0.5) / 1, so gamma* is 60.
  recip_angles(3) = acosd_sp((c1 * c2 - c3) / (s1 * s2));
}

// Element (i, j) is the scalar product of axes i and j, and the angle between two axes carries the
// index of the third. With a = b = 10 and gamma = 120, g(1, 2) is -50. The function serves direct
// and reciprocal cells alike.
mat3f metrics(const vec3f& lengths, const vec3f& angles) {
  const float p = lengths(1), q = lengths(2), r = lengths(3);
  mat3f g;
  g(1, 1) = p * p;
  g(2, 2) = q * q;
  g(3, 3) = r * r;
  g(1, 2) = g(2, 1) = p * q * cosd_sp(angles(3));
  g(1, 3) = g(3, 1) = p * r * cosd_sp(angles(2));
  g(2, 3) = g(3, 2) = q * r * cosd_sp(angles(1));
  return g;
}

// Column j holds the Cartesian components of cell axis j, so the matrix times fractional
// coordinates gives Cartesian ones.
void get_cryst_orthog_matrix(const vec3f& lengths, const vec3f& angles, mat3f& m, std::optional<char> frame) {
  const float a = lengths(1), b = lengths(2), c = lengths(3);
  const float ca = cosd_sp(angles(1)), cb = cosd_sp(angles(2)), cg = cosd_sp(angles(3));
  const float sa = sind_sp(angles(1)), sb = sind_sp(angles(2)), sg = sind_sp(angles(3));
  // Both branches set six elements and rely on the other three being zero here.
  m = mat3f{};
  if (frame_x_along_a(frame)) {
    // Cosine of alpha*, by the same formula as in recip. It fixes the direction of c once a lies
    // along x and b in the xy plane.
    const float cos_as = (cb * cg - ca) / (sb * sg);
    // Rounding may push the cosine of a near-flat cell just past 1: no NaN there.
    const float sin_as = std::sqrt(std::fmax(0.0f, 1.0f - cos_as * cos_as));
    m(1, 1) = a;
    m(1, 2) = b * cg;
    m(1, 3) = c * cb;
    m(2, 2) = b * sg;
    m(2, 3) = -c * sb * cos_as;
    m(3, 3) = c * sb * sin_as;
  } else {
    // The same construction around gamma*, with c along z and b in the yz plane. For a = 10 in a
    // hexagonal cell the cosine is 0.5, so the first column becomes about (8.66, -5, 0).
    const float cos_gs = (ca * cb - cg) / (sa * sb);
    const float sin_gs = std::sqrt(std::fmax(0.0f, 1.0f - cos_gs * cos_gs));
    m(1, 1) = a * sb * sin_gs;
    m(2, 1) = -a * sb * cos_gs;
    m(2, 2) = b * sa;
    m(3, 1) = a * cb;
    m(3, 2) = b * ca;
    m(3, 3) = c;
  }
}

// Kind d takes components along the direct axes and r along the reciprocal ones; GR first turns
// the latter into direct components. Any other letter gives the zero vector without raising an
// error.
vec3f cart_vector(char kind, const vec3f& v, const crystal_cell& cell) {
  switch (kind) {
    case 'd':
    case 'D':
      return cell.Cr_Orth_cel * v;
    case 'r':
    case 'R':
      return cell.Cr_Orth_cel * (cell.GR * v);
    default:
      return vec3f{};
  }
}

vec3f cart_u_vector(char kind, const vec3f& v, const crystal_cell& cell) {
  vec3f u = cart_vector(kind, v, cell);
  const float len = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
  // A zero vector stays zero, and so does the result for an unknown kind, which spares a division
  // by zero.
  if (len > 0.0f) u = u * (1.0f / len);
  return u;
}

// With a cell the axis is given in direct-cell components, without one in Cartesian components.
// The matrix itself is Cartesian in both cases.
mat3f rot_matrix(const vec3f& axis, float angle, const crystal_cell* cell) {
  vec3f u = cell != nullptr ? cell->Cr_Orth_cel * axis : axis;
  const float len = std::sqrt(u(1) * u(1) + u(2) * u(2) + u(3) * u(3));
  // An axis without length has no direction, so z is taken instead.
  if (len < FLT_MIN) {
    u = vec3f{{0.0f, 0.0f, 1.0f}};
  } else {
    for (int i = 1; i <= 3; ++i) u(i) = u(i) / len;
  }
  // Rodrigues' formula, with the angle in degrees. A turn of 90 about z gives r(2, 1) = 1 and r(1,
  // 2) = -1, so x goes to y. It needs the unit length made sure of above.
  const float c = cosd_sp(angle), s = sind_sp(angle), t = 1.0f - c;
  mat3f r;
  r(1, 1) = t * u(1) * u(1) + c;
  r(1, 2) = t * u(1) * u(2) - s * u(3);
  r(1, 3) = t * u(1) * u(3) + s * u(2);
  r(2, 1) = t * u(1) * u(2) + s * u(3);
  r(2, 2) = t * u(2) * u(2) + c;
  r(2, 3) = t * u(2) * u(3) - s * u(1);
  r(3, 1) = t * u(1) * u(3) - s * u(2);
  r(3, 2) = t * u(2) * u(3) + s * u(1);
  r(3, 3) = t * u(3) * u(3) + c;
  return r;
}

// Prints the stored values without computing or checking them, so the cell must have been set
// successfully. The whole text is gathered first and goes out in one write, to standard output
// when no unit is given.
void write_crystal_cell(const crystal_cell& cell, std::optional<int> unit) {
  const vec3f& l = cell.cell_lengths;
  const vec3f& g = cell.cell_angles;
  const vec3f& rl = cell.recip_lengths;
  const vec3f& rg = cell.recip_angles;
  std::string s;
  s += ffmt("(/,a,/,a,/)", "        Metric information:", "        -------------------");
  s += ffmt("(a,/)", " => Direct cell parameters:");
  s += ffmt("('         a = ',F12.4,'      b = ',F12.4,'      c = ',F12.4)", l(1), l(2), l(3));
  s += ffmt("('     alpha = ',F12.3,'   beta = ',F12.3,'  gamma = ',F12.3)", g(1), g(2), g(3));
  s += ffmt("('                        Direct Cell Volume = ',F12.4)", cell.direct_volume);
  s += ffmt("(/,a,/)", " => Reciprocal cell parameters:");
  s += ffmt("('         a*= ',F12.6,'      b*= ',F12.6,'      c*= ',F12.6)", rl(1), rl(2), rl(3));
  s += ffmt("('     alpha*= ',F12.3,'   beta*= ',F12.3,'  gamma*= ',F12.3)", rg(1), rg(2), rg(3));
  s += ffmt("('                    Reciprocal Cell Volume = ',F12.8)", cell.recip_volume);
  s += ffmt("(/,a,/)", " => Direct and Reciprocal Metric Tensors:");
  s += ffmt("(a)", "                   GD                                       GR");
  for (int i = 1; i <= 3; ++i)
    s += ffmt("(3F12.4,6x,3F12.6)", cell.GD(i, 1), cell.GD(i, 2), cell.GD(i, 3), cell.GR(i, 1), cell.GR(i, 2),
              cell.GR(i, 3));
  const bool along_a = cell.cart_frame == 'A' || cell.cart_frame == 'a';
  s += ffmt("(/,a,/)", along_a ? " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "
                               : " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  s += ffmt("(a)", "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix");
  s += ffmt("(a)", "              Cr_Orth_cel                               Orth_Cr_cel  ");
  for (int i = 1; i <= 3; ++i)
    s += ffmt("(3F12.4,6x,3F12.6)", cell.Cr_Orth_cel(i, 1), cell.Cr_Orth_cel(i, 2), cell.Cr_Orth_cel(i, 3),
              cell.Orth_Cr_cel(i, 1), cell.Orth_Cr_cel(i, 2), cell.Orth_Cr_cel(i, 3));
  unit_write(unit.value_or(unit_stdout), s);
}

// ---- Displacement parameters ----

adp6 convert_u_b(const adp6& u) {
  adp6 b;
  for (std::size_t i = 0; i < 6; ++i) b[i] = eight_pi2 * u[i];
  return b;
}

// Multiplies by a rounded constant instead of dividing by eight_pi2, so going to B and back may
// change the last digit.
adp6 convert_b_u(const adp6& b) {
  adp6 u;
  for (std::size_t i = 0; i < 6; ++i) u[i] = b[i] * inv_eight_pi2;
  return u;
}

// The six values are ordered 11, 22, 33, 12, 13, 23, as the products of reciprocal lengths show.
// For B11 = 1 and a* = 0.1 the result is 0.25 * 0.01 = 0.0025.
adp6 convert_b_betas(const adp6& b, const crystal_cell& cell) {
  const vec3f& r = cell.recip_lengths;
  adp6 beta;
  for (int i = 1; i <= 3; ++i) beta[i - 1] = 0.25f * b[i - 1] * (r(i) * r(i));
  beta[3] = 0.25f * b[3] * r(1) * r(2);
  beta[4] = 0.25f * b[4] * r(1) * r(3);
  beta[5] = 0.25f * b[5] * r(2) * r(3);
  return beta;
}

// Divides by the reciprocal lengths, so the cell must have been derived successfully beforehand.
adp6 convert_betas_b(const adp6& beta, const crystal_cell& cell) {
  const vec3f& r = cell.recip_lengths;
  adp6 b;
  for (int i = 1; i <= 3; ++i) b[i - 1] = 4.0f * beta[i - 1] / (r(i) * r(i));
  b[3] = 4.0f * beta[3] / (r(1) * r(2));
  b[4] = 4.0f * beta[4] / (r(1) * r(3));
  b[5] = 4.0f * beta[5] / (r(2) * r(3));
  return b;
}

// Agrees with going through B, since a quarter of 8 pi^2 is 2 pi^2. U11 = 0.01 with a* = 0.1 gives
// about 0.00197.
adp6 convert_u_betas(const adp6& u, const crystal_cell& cell) {
  const vec3f& r = cell.recip_lengths;
  adp6 beta;
  for (int i = 1; i <= 3; ++i) beta[i - 1] = two_pi2 * u[i - 1] * (r(i) * r(i));
  beta[3] = two_pi2 * u[3] * r(1) * r(2);
  beta[4] = two_pi2 * u[4] * r(1) * r(3);
  beta[5] = two_pi2 * u[5] * r(2) * r(3);
  return beta;
}

adp6 convert_betas_u(const adp6& beta, const crystal_cell& cell) {
  const vec3f& r = cell.recip_lengths;
  adp6 u;
  for (int i = 1; i <= 3; ++i) u[i - 1] = beta[i - 1] / (two_pi2 * (r(i) * r(i)));
  u[3] = beta[3] / (two_pi2 * r(1) * r(2));
  u[4] = beta[4] / (two_pi2 * r(1) * r(3));
  u[5] = beta[5] / (two_pi2 * r(2) * r(3));
  return u;
}

// One third of the trace of the tensor on orthogonal axes. With right angles each length times its
// reciprocal is 1 and the cross terms vanish, so 0.01, 0.02 and 0.03 give 0.02. The cross terms
// 12, 13 and 23 go with gamma, beta and alpha.
float u_equiv(const crystal_cell& cell, const adp6& u) {
  const vec3f& l = cell.cell_lengths;
  const vec3f& r = cell.recip_lengths;
  const vec3f& g = cell.cell_angles;
  const float sum = u[0] * l(1) * l(1) * r(1) * r(1) + u[1] * l(2) * l(2) * r(2) * r(2) +
                    u[2] * l(3) * l(3) * r(3) * r(3) + 2.0f * u[3] * l(1) * l(2) * r(1) * r(2) * cosd_sp(g(3)) +
                    2.0f * u[4] * l(1) * l(3) * r(1) * r(3) * cosd_sp(g(2)) +
                    2.0f * u[5] * l(2) * l(3) * r(2) * r(3) * cosd_sp(g(1));
  return one_third * sum;
}

// ---- Settings, family, derivatives ----

void change_setting_cell(const crystal_cell& cell, const mat3f& m, crystal_cell& new_cell,
                         std::optional<std::string_view> kind) {
  // A singular matrix makes two new vectors parallel: their angle of 0 would
  // read as 90 and give a plausible but false cell, so it is refused here.
  float big = 0.0f;
  // The determinant grows with the cube of the elements, so the limit is scaled by the largest one
  // cubed. Twice the identity has determinant 8 against a limit of 8e-6.
  for (const float x : m.a) big = std::fmax(big, std::fabs(x));
  // The negated comparison also refuses a zero matrix, where 0 > 0 is false, and a determinant
  // that is NaN. new_cell is left untouched on this path.
  if (!(std::fabs(determ_a_r(m)) > 1.0e-6f * big * big * big)) {
    init_err_crys();
    set_error(crys_error, crys_error_message, " Bad cell parameters: singular transformation matrix");
    return;
  }
  // For "it" or "IT" the columns of m are the new axes, otherwise its rows are; mixed case such as
  // "It" counts as rows.
  const bool columns = kind && kind->size() >= 2 && (kind->substr(0, 2) == "it" || kind->substr(0, 2) == "IT");
  const mat3f g = columns ? m.transposed() * cell.GD * m : m * cell.GD * m.transposed();
  vec3f l, a;
  // The diagonal of the transformed metric holds the squares of the new lengths, and the other
  // elements give the angles after division by two lengths.
  for (int i = 1; i <= 3; ++i) l(i) = std::sqrt(g(i, i));
  a(1) = acosd_sp(g(2, 3) / (l(2) * l(3)));
  a(2) = acosd_sp(g(1, 3) / (l(1) * l(3)));
  a(3) = acosd_sp(g(1, 2) / (l(1) * l(2)));
  // Neither frame nor sigmas are passed on, so the new cell has z along c and zero sigmas,
  // whatever the old one had. Everything needed from the old cell has been read by now.
  set_crystal_cell(l, a, new_cell);
}

// Judges by the metric alone, not by symmetry. The three outputs are blanked first and stay blank
// when no family is found.
void get_cryst_family(const crystal_cell& cell, char* family, std::size_t family_size, char* symbol,
                      std::size_t symbol_size, char* system, std::size_t system_size) {
  init_err_crys();
  assign_field(family, family_size, "");
  assign_field(symbol, symbol_size, "");
  assign_field(system, system_size, "");
  const float a = cell.cell_lengths(1), b = cell.cell_lengths(2), c = cell.cell_lengths(3);
  const float al = cell.cell_angles(1), be = cell.cell_angles(2), ga = cell.cell_angles(3);
  const bool ab = near(a, b), ac = near(a, c), bc = near(b, c);
  const bool r_al = near(al, 90.0f), r_be = near(be, 90.0f), r_ga = near(ga, 90.0f);
  // Counting the right angles lets the monoclinic test below accept any of the three axes as the
  // unique one.
  const int right = int(r_al) + int(r_be) + int(r_ga);

  const char* fam = nullptr;
  const char* sym = nullptr;
  const char* sys = nullptr;
  if (right == 3) {
    if (ab && ac) {
      fam = sys = "Cubic", sym = "c";
    } else if (ab) {
      fam = sys = "Tetragonal", sym = "t";
    } else if (!ac && !bc) {
      fam = sys = "Orthorhombic", sym = "o";
    }  // a = c or b = c alone: a tetragonal cell on a non-conventional axis
  } else if (r_al && r_be && ab && near(ga, 120.0f)) {
    // Has to stand before the test for two right angles, which would call this cell monoclinic.
    fam = sys = "Hexagonal", sym = "h";
  } else if (ab && ac && near(al, be) && near(al, ga)) {
    // Three equal angles of 90 were dealt with above, so equal angles here are oblique.
    fam = "Hexagonal", sym = "h", sys = "Trigonal";  // rhombohedral axes
  } else if ((r_be && r_ga && bc && near(al, 120.0f)) || (r_al && r_ga && ac && near(be, 120.0f))) {
    // a hexagonal cell with its six-fold axis along a or b: non-conventional
  } else if (right == 2) {
    fam = sys = "Monoclinic", sym = "m";
  } else {
    fam = sys = "Triclinic", sym = "a";
  }
  // Still null for the two non-conventional cases above. Lengths 5, 7, 5 with right angles end
  // here, while 5, 5, 7 is tetragonal.
  if (fam == nullptr) {
    set_error(crys_error, crys_error_message, " Error obtaining Crystal Familiy");
    return;
  }
  assign_field(family, family_size, fam);
  assign_field(symbol, symbol_size, sym);
  assign_field(system, system_size, sys);
}

void get_deriv_orth_cell(const crystal_cell& cell, orth_derivatives& d, std::optional<char> frame) {
  // Just the nonzero derivatives are assigned below.
  d.a.fill(0.0f);
  const float a = cell.cell_lengths(1), b = cell.cell_lengths(2), c = cell.cell_lengths(3);
  const float ca = cosd_sp(cell.cell_angles(1)), cb = cosd_sp(cell.cell_angles(2)), cg = cosd_sp(cell.cell_angles(3));
  const float sa = sind_sp(cell.cell_angles(1)), sb = sind_sp(cell.cell_angles(2)), sg = sind_sp(cell.cell_angles(3));
  if (frame_x_along_a(frame)) {
    // Cr_Orth_cel(2,3) = c u, Cr_Orth_cel(3,3) = c w.
    const float u = (ca - cb * cg) / sg;
    // Follows from u^2 + w^2 = sin^2 beta, the part of c that lies outside x. It must be greater
    // than 0, because several terms below divide by it.
    const float w = std::sqrt(sb * sb - u * u);
    d(1, 1, 1) = 1.0f;
    d(1, 2, 2) = cg;
    d(2, 2, 2) = sg;
    d(1, 3, 3) = cb;
    d(2, 3, 3) = u;
    d(3, 3, 3) = w;
    // ua, ub and ug are the derivatives of u by alpha, beta and gamma. Those of w follow from w^2
    // = sin^2 beta - u^2, giving -u * ua / w for alpha; beta brings in an extra sb * cb, because
    // the sine changes too.
    const float ua = -sa / sg;
    d(2, 3, 4) = c * ua;
    d(3, 3, 4) = -c * u * ua / w;
    const float ub = sb * cg / sg;
    d(1, 3, 5) = -c * sb;
    d(2, 3, 5) = c * ub;
    d(3, 3, 5) = c * (sb * cb - u * ub) / w;
    // The quotient rule gives cb * sg^2 - (ca - cb * cg) * cg over sg^2, which shortens to this
    // through sg^2 + cg^2 = 1.
    const float ug = (cb - ca * cg) / (sg * sg);
    d(1, 2, 6) = -b * sg;
    d(2, 2, 6) = b * cg;
    d(2, 3, 6) = c * ug;
    d(3, 3, 6) = -c * u * ug / w;
  } else {
    // Cr_Orth_cel(1,1) = a w, Cr_Orth_cel(2,1) = a u.
    const float u = (cg - ca * cb) / sa;
    // The same relation as in the other frame, with a in place of c and with alpha and gamma
    // exchanged, so here too w must be greater than 0.
    const float w = std::sqrt(sb * sb - u * u);
    d(1, 1, 1) = w;
    d(2, 1, 1) = u;
    d(3, 1, 1) = cb;
    d(2, 2, 2) = sa;
    d(3, 2, 2) = ca;
    d(3, 3, 3) = 1.0f;
    // The counterpart of ug in the other branch: alpha now stands in the denominator of u, so its
    // derivative needs the quotient rule.
    const float ua = (cb - ca * cg) / (sa * sa);
    d(1, 1, 4) = -a * u * ua / w;
    d(2, 1, 4) = a * ua;
    d(2, 2, 4) = b * ca;
    d(3, 2, 4) = -b * sa;
    const float ub = ca * sb / sa;
    d(1, 1, 5) = a * (sb * cb - u * ub) / w;
    d(2, 1, 5) = a * ub;
    d(3, 1, 5) = -a * sb;
    // Gamma enters u through its cosine alone, and no other element of this frame depends on it,
    // so two derivatives are enough.
    const float ug = -sg / sa;
    d(1, 1, 6) = -a * u * ug / w;
    d(2, 1, 6) = a * ug;
  }
}
