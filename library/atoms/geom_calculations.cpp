// geom_calculations: distances, angles, standard deviations, rotation matrices
// and orientation angles.
#include <algorithm>
#include <cmath>

#include "atoms/geom_calculations.h"
#include "numerics/math_3d.h"   // cross_product_sp
#include "numerics/math_gen.h"  // acosd_sp, cosd_sp, sind_sp

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float deg_to_rad = 0.0174532925199433f;
constexpr float rad_to_deg = 57.2957795130823f;

bool degrees(std::optional<char> code) { return code && (*code == 'D' || *code == 'd'); }

double dot(const vec3f& a, const vec3f& b) {
  return static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] + static_cast<double>(a[2]) * b[2];
}

float length(const vec3f& a) { return static_cast<float>(std::sqrt(dot(a, a))); }

// Sum of u(i) * (g v)(i), or u.v without a metric.
double metric_product(vec_view<const float> u, vec_view<const float> v, const std::optional<mat_view<const float>>& g) {
  // Runs over the shorter of the two vectors; a metric has to cover at least that many rows and
  // columns.
  double s = 0;
  const int n = std::min(u.size(), v.size());
  for (int i = 1; i <= n; ++i) {
    double gv = v(i);
    if (g) {
      gv = 0;
      for (int j = 1; j <= n; ++j) gv += static_cast<double>((*g)(i, j)) * v(j);
    }
    s += u(i) * gv;
  }
  return s;
}

}  // namespace

void init_err_geom() { clear_error(err_geom, err_geom_message); }

// ---------------------------------------------------------------- coordination record

void allocate_coordination_type(int atom_count, int operator_count, float dmax, int& max_coor) {
  const float r = 2.5f * dmax;
  const int by_volume = static_cast<int>(r * r * r);
  // The limit is the larger of atoms times operators and the truncated cube of 2.5 dmax: 50 atoms,
  // 8 operators and dmax = 4 compare 400 with 10^3 = 1000 and give 1000.
  max_coor = std::max(atom_count * operator_count, by_volume);
  const std::size_t n = static_cast<std::size_t>(std::max(atom_count, 0));
  coordination_type& c = coord_info;
  c.natoms = atom_count;
  c.max_coor = max_coor;
  c.Coord_Num.assign(n, 0);
  // Every list emptied, its storage kept for the search that follows.
  const auto empty = [n](auto& lists) {
    lists.resize(n);
    for (auto& l : lists) l.clear();
  };
  empty(c.N_Cooatm);
  empty(c.N_Sym);
  empty(c.Dist);
  empty(c.S_Dist);
  empty(c.Tr_coo);
}

void deallocate_coordination_type() { coord_info = coordination_type{}; }

// ---------------------------------------------------------------- angles

float angle_uvr(vec_view<const float> u, vec_view<const float> v, std::optional<mat_view<const float>> g) {
  const float mu = static_cast<float>(std::sqrt(metric_product(u, u, g)));
  const float mv = static_cast<float>(std::sqrt(metric_product(v, v, g)));
  // A vector of nearly zero length has no direction; returning 0 here avoids the division below.
  if (mu < 1.0e-5f || mv < 1.0e-5f) return 0.0f;
  const float c = static_cast<float>(metric_product(u, v, g) / mu / mv);
  return acosd_sp(c);
}

float angle_uvi(vec_view<const int> u, vec_view<const int> v, std::optional<mat_view<const float>> g) {
  std::vector<float> a(static_cast<std::size_t>(u.size())), b(static_cast<std::size_t>(v.size()));
  for (int i = 1; i <= u.size(); ++i) a[static_cast<std::size_t>(i - 1)] = static_cast<float>(u(i));
  for (int i = 1; i <= v.size(); ++i) b[static_cast<std::size_t>(i - 1)] = static_cast<float>(v(i));
  return angle_uvr(vec_view<const float>(a), vec_view<const float>(b), g);
}

float angle_dihedral_uvw(const vec3f& u, const vec3f& v, const vec3f& w) {
  const vec3f a = cross_product_sp(u, v);
  const vec3f b = cross_product_sp(v, w);
  // s equals |v|^2 times u . (v x w), so its sign tells the handedness of the three vectors. For
  // u, v, w along x, y, z it is 1, the sign is -1 and the angle is -90. A flat trans arrangement
  // with s = 0 gives -180.
  const double s = dot(v, cross_product_sp(a, b));
  const float sign = s >= 0 ? -1.0f : 1.0f;
  const float ma = length(a), mb = length(b);
  if (ma < 1.0e-5f || mb < 1.0e-5f) return 0.0f;
  const float c = static_cast<float>(dot(a, b) / ma / mb);
  return sign * acosd_sp(c) + 0.0f;  // + 0: the cis arrangement is 0, not -0
}

float angle_dihedral_ijkn(const vec3f& ti, const vec3f& tj, const vec3f& tk, const vec3f& tn) {
  return angle_dihedral_uvw(tj - ti, tk - tj, tn - tk);
}

float angle_modn(float angle) {
  // Adding three full turns keeps t positive for angles in radians down to -6 pi, which truncation
  // needs to leave a remainder from 0 to 2 pi; the return folds its upper half to negative values.
  // An angle of 4 gives r = 4 and returns 4 - 6.283 = -2.283.
  const double t = static_cast<double>(angle) + 6.0 * pi;
  const float r = static_cast<float>(t - 2.0 * pi * std::trunc(t / (2.0 * pi)));
  return r > pi ? static_cast<float>(r - 2.0 * pi) : r;
}

std::vector<float> angle_modv(vec_view<const float> angles) {
  std::vector<float> r(static_cast<std::size_t>(angles.size()));
  for (int i = 1; i <= angles.size(); ++i) r[static_cast<std::size_t>(i - 1)] = angle_modn(angles(i));
  return r;
}

float coord_modn(float x) {
  // The shift by 10 keeps t positive for x above -10, the range this relies on, so truncation
  // leaves a fraction from 0 up to 1: -0.25 becomes 9.75 and then 0.75.
  const float t = x + 10.0f;
  return t - std::trunc(t);
}

std::vector<float> coord_modv(vec_view<const float> x) {
  std::vector<float> r(static_cast<std::size_t>(x.size()));
  for (int i = 1; i <= x.size(); ++i) r[static_cast<std::size_t>(i - 1)] = coord_modn(x(i));
  return r;
}

// ---------------------------------------------------------------- distances

float distance_fr(const vec3f& x0, const vec3f& x1, const crystal_cell& cell) {
  return length(cell.Cr_Orth_cel * (x1 - x0));
}

float distance_sc(const vec3f& u, const vec3f& v, std::optional<char> code) {
  if (!code || *code == 'C' || *code == 'c') return length(v - u);
  if (*code == 'S' || *code == 's') {
    auto cart = [](const vec3f& p) {
      // Spherical points are (r, theta, phi) in degrees, with theta measured from the z axis: (2,
      // 90, 0) becomes (2, 0, 0).
      const float r = p[0], st = sind_sp(p[1]), ct = cosd_sp(p[1]), sp = sind_sp(p[2]), cp = cosd_sp(p[2]);
      return vec3f{{r * cp * st, r * sp * st, r * ct}};
    };
    return length(cart(v) - cart(u));
  }
  return 0.0f;
}

void distance_and_sigma(const crystal_cell& cell, const orth_derivatives& deriv, const vec3f& x0, const vec3f& x1,
                        const vec3f& s0, const vec3f& s1, float& dis, float& s_dis) {
  const vec3f d = x1 - x0;
  const mat3f& m = cell.Cr_Orth_cel;
  const vec3f x = m * d;
  dis = length(x);
  if (!(dis > 0.0f)) {  // coincident points: no direction to propagate along
    s_dis = 0.0f;
    return;
  }
  double dk[7] = {};
  for (int k = 1; k <= 6; ++k) {
    vec3f dd;
    for (int i = 1; i <= 3; ++i)
      dd(i) = deriv(i, 1, k) * d(1) + deriv(i, 2, k) * d(2) + deriv(i, 3, k) * d(3);
    // Half the derivative of dis^2 by cell parameter k: 1 to 3 are the lengths, 4 to 6 the angles.
    // The division by dis is left to the last line, after the root.
    dk[k] = dot(x, dd);
  }
  double var = 0;
  for (int j = 1; j <= 3; ++j) {
    // The same for the difference along axis j. It serves both end points, because their opposite
    // signs vanish on squaring. In a cubic cell of 10 A with d = (0.1, 0, 0), e is 1 * 10 = 10,
    // and sigmas of 0.001 on x at both ends alone give s_dis = sqrt(0.0002) = 0.0141.
    const double e = static_cast<double>(x(1)) * m(1, j) + static_cast<double>(x(2)) * m(2, j) +
                     static_cast<double>(x(3)) * m(3, j);
    const double t1 = cell.sigma_lengths(j) * dk[j];
    const double t2 = cell.sigma_angles(j) * dk[j + 3] * 0.0174532925199433;
    const double t3 = s1(j) * e, t4 = s0(j) * e;
    // The variances are added without cross terms, which treats the cell parameters and the two
    // positions as independent.
    var += t1 * t1;
    var += t2 * t2;
    var += t3 * t3;
    var += t4 * t4;
  }
  s_dis = static_cast<float>(std::sqrt(var) / dis);
}

// ---------------------------------------------------------------- rotations

namespace {
float in_radians(float angle, std::optional<char> code) { return degrees(code) ? angle * deg_to_rad : angle; }
}  // namespace

mat3f matrix_rx(float angle, std::optional<char> code) {
  const float a = in_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({1, 0, 0, 0, c, -s, 0, s, c});
}

mat3f matrix_ry(float angle, std::optional<char> code) {
  const float a = in_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({c, 0, s, 0, 1, 0, -s, 0, c});
}

mat3f matrix_rz(float angle, std::optional<char> code) {
  const float a = in_radians(angle, code), c = std::cos(a), s = std::sin(a);
  return mat3f::from_rows({c, -s, 0, s, c, 0, 0, 0, 1});
}

// The product Rz(phi) Ry(theta) Rz(chi) written out, so chi acts first on a column vector.
// get_phithechi reads the angles back from these elements, so the two must keep the same
// convention.
mat3f matrix_phithechi(float phi, float theta, float chi, std::optional<char> code) {
  const float p = in_radians(phi, code), t = in_radians(theta, code), x = in_radians(chi, code);
  const float cp = std::cos(p), sp = std::sin(p), ct = std::cos(t), st = std::sin(t), cx = std::cos(x),
              sx = std::sin(x);
  return mat3f::from_rows({cp * ct * cx - sp * sx, -cp * ct * sx - sp * cx, cp * st,
                           sp * ct * cx + cp * sx, -sp * ct * sx + cp * cx, sp * st,
                           -st * cx, st * sx, ct});
}

void get_phithechi(const mat3f& m, float& phi, float& theta, float& chi, std::optional<char> code) {
  const mat3f p = m.transposed() * m;
  double s = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += std::fabs(p(i, j) - (i == j ? 1.0f : 0.0f));
  // Written as a negated comparison so that a matrix with NaN is refused too. On refusal the three
  // angles keep their old values.
  if (!(static_cast<float>(s) <= 5.0e-5f)) {
    set_error(err_geom, err_geom_message, " Error in Get_PhiTheChi ... the input matrix is not orthogonal!");
    return;
  }
  float f, t, x;
  // Near theta = 0 or pi the elements used in the general case vanish, and only a combination of
  // phi and chi is determined. The tolerance of 1e-5 on the cosine takes theta below about 0.26
  // degrees as 0.
  if (std::fabs(m(3, 3) - 1.0f) < 1.0e-5f) {
    // theta = 0: one rotation about z by phi + chi; chi takes it whole, with its sense.
    f = 0;
    t = 0;
    x = std::atan2(m(2, 1), m(1, 1));
  } else if (std::fabs(m(3, 3) + 1.0f) < 1.0e-5f) {
    // theta = pi: Rz(phi) Ry(pi) Rz(chi) = Ry(pi) Rz(chi - phi).
    f = 0;
    t = static_cast<float>(pi);
    x = std::atan2(m(2, 1), -m(1, 1));
  } else {
    t = std::acos(std::clamp(m(3, 3), -1.0f, 1.0f));
    f = std::atan2(m(2, 3), m(1, 3));
    x = std::atan2(m(3, 2), -m(3, 1));
  }
  if (degrees(code)) {
    f *= rad_to_deg;
    t *= rad_to_deg;
    x *= rad_to_deg;
  }
  phi = f;
  theta = t;
  chi = x;
}

void get_euler_from_fract(const vec3f& x1, const vec3f& x3, const vec3f& xo, const mat3f& mt, float& phi,
                          float& theta, float& chi, mat3f* frame, std::optional<char> code) {
  const vec3f a = mt * (x1 - xo), b = mt * (x3 - xo);
  const float la = length(a), lb = length(b);
  vec3f z;
  float lz = 0;
  if (la >= 1.0e-5f && lb >= 1.0e-5f) {
    // Unit vectors make lz the sine of the angle between them, so one threshold detects collinear
    // points whatever their distances.
    z = cross_product_sp((1.0f / la) * a, (1.0f / lb) * b);
    lz = length(z);
  }
  if (!(lz >= 1.0e-5f)) {
    set_error(err_geom, err_geom_message,
              " Error in Get_Euler_From_Fract ... the three points coincide or are collinear!");
    return;
  }
  const vec3f e1 = (1.0f / la) * a;
  z = (1.0f / lz) * z;
  const vec3f y = cross_product_sp(z, e1);
  mat3f e;
  for (int i = 1; i <= 3; ++i) {
    // The direction to x1 becomes the third column, the plane normal the second and their product
    // the first, giving a right-handed frame. With mt the identity, xo at the origin, x1 on z and
    // x3 on x, e is the identity and the angles are 0.
    e(i, 1) = y(i);
    e(i, 2) = z(i);
    e(i, 3) = e1(i);
  }
  if (frame) *frame = e;
  get_phithechi(e, phi, theta, chi, code);
}
