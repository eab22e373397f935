// crystallographic_symmetry: the symmetry element of an operator (kind,
// sense, screw or glide part, location) as a short text.
#include <cmath>
#include <string>

#include "numerics/math_3d.h"       // resolv_sist_3x3, determ_a_r
#include "numerics/math_gen.h"      // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // get_fraction_2dig

namespace {

// Turns a rotation matrix and a translation into a short symbol for the symmetry element, using
// small float helpers that live in this unnamed namespace. The signed rotation order selects the
// branch. Apart from pure translations and the inversion, each branch splits off any glide or
// screw part, solves (R - I) x = -t for the points left in place, and formats the solution as
// text. The rotation sense and the glide letter come from separate geometric tests. The two entry
// points at the end take operator text, or a rotation alone, and depend on state shared by the
// module.
constexpr float tol = 0.0002f;

// The tolerance is absolute, so a rounded 0.3333 still matches 1/3 (difference about 0.00003).
bool near(float a, float b) { return std::fabs(a - b) <= tol; }
bool near(const vec3f& a, const vec3f& b) { return near(a(1), b(1)) && near(a(2), b(2)) && near(a(3), b(3)); }
bool is_zero(const vec3f& a) { return near(a, vec3f{}); }

vec3f to_real(const mat3i& r, const vec3f& v) {
  vec3f out;
  for (int i = 1; i <= 3; ++i)
    out(i) = static_cast<float>(r(i, 1)) * v(1) + static_cast<float>(r(i, 2)) * v(2) + static_cast<float>(r(i, 3)) * v(3);
  return out;
}

// The fixed points of (R, t) satisfy R x + t = x, that is (R - I) x = -t; this builds the
// left-hand matrix.
mat3i minus_identity(const mat3i& r) {
  mat3i w = r;
  for (int i = 1; i <= 3; ++i) w(i, i) -= 1;
  return w;
}

// General solution of w x = b: coordinate k = p(k) + c(k) u_v(k) + c2(k) u_q,
// q the higher-numbered free coordinate of a plane with two parameters.
struct location {
  vec3f p{}, c{}, c2{};
  vec3i v{};
};

// Rounding residues (1/3 - 1/3 computed two ways) are written as zero, not as
// a constant "0" after the letter.
vec3f snapped(vec3f p) {
  for (int k = 1; k <= 3; ++k)
    if (std::fabs(p(k)) <= 1.0e-6f) p(k) = 0.0f;
  return p;
}

location solve(const mat3i& w, const vec3f& b) {
  location s;
  resolv_sist_3x3(w, b, s.p, s.c, s.v, &s.c2);
  s.p = snapped(s.p);
  // A coordinate tied to no parameter must be a pure constant, so its leftover coefficient is
  // cleared before the text is built.
  for (int k = 1; k <= 3; ++k)
    if (s.v(k) == 0 && s.c2(k) == 0.0f) s.c(k) = 0.0f;
  return s;
}

std::string point_text(const vec3f& p) { return get_string_resolv(snapped(p), vec3f{}, vec3i{}); }

std::string fraction(float value) {
  std::string s = get_fraction_2dig(value);
  std::string r;
  for (char ch : s)
    if (ch != ' ') r += ch;
  return r;
}

// A coefficient times a letter with its sign ("+x", "-2y", "+1/2z").
std::string term(float coef, char letter) {
  if (near(std::fabs(coef), 1.0f)) return std::string(coef < 0.0f ? "-" : "+") + letter;
  return fraction(coef) + letter;
}

// Location text; a plane in two parameters (x+y+z=t) writes its dependent
// coordinate as a sum, the others through get_string_resolv.
std::string location_text(const location& s) {
  bool two = false;
  for (int k = 1; k <= 3; ++k) two = two || s.c2(k) != 0.0f;
  if (!two) return get_string_resolv(s.p, s.c, s.v);
  static constexpr char letters[] = {'x', 'y', 'z'};
  int q = 0;
  // A free coordinate refers to itself, v(k) == k; keeping the last match gives the
  // higher-numbered one, the letter that c2 multiplies.
  for (int k = 1; k <= 3; ++k)
    if (s.v(k) == k) q = k;
  std::string out;
  for (int k = 1; k <= 3; ++k) {
    std::string c;
    // With v(1) = 2, c(1) = c2(1) = -1, q = 3 and p(1) = 1/2, the first coordinate becomes
    // "-y-z+1/2".
    if (s.v(k) >= 1 && s.v(k) <= 3 && !near(s.c(k), 0.0f)) c += term(s.c(k), letters[s.v(k) - 1]);
    if (q >= 1 && !near(s.c2(k), 0.0f)) c += term(s.c2(k), letters[q - 1]);
    if (s.p(k) != 0.0f) c += fraction(s.p(k));
    if (c.empty()) c = "0";
    if (c[0] == '+') c.erase(0, 1);
    if (k > 1) out += ',';
    out += c;
  }
  return out;
}

// "+" or "-" for the sense of rotation about the axis line s: the handedness of
// the axis direction, a point Q off the axis and its image.
char sense(const mat3i& r, const vec3f& t, const location& s, bool rotoinversion) {
  vec3f p0, p1;
  for (int k = 1; k <= 3; ++k) {
    p0(k) = s.p(k);
    // p0 and p1 are the points of the axis at parameter 0 and 1, so p1 - p0 is its direction.
    p1(k) = s.v(k) == 0 ? s.p(k) : s.p(k) + s.c(k);
  }
  vec3f q{};
  if (p1(1) > 0.0f) {
    q(3) = 0.5f * p1(3);
    q(2) = 0.7f * p1(2);
    q(1) = -(q(3) * p1(3) + q(2) * p1(2)) / p1(1);
  } else if (p1(2) > 0.0f) {
    q(1) = 0.5f * p1(1);
    q(3) = 0.7f * p1(3);
    q(2) = -(q(3) * p1(3) + q(1) * p1(1)) / p1(2);
  } else if (p1(3) > 0.0f) {
    q(1) = 0.5f * p1(1);
    q(2) = 0.7f * p1(2);
    q(3) = -(q(2) * p1(2) + q(1) * p1(1)) / p1(3);
  }
  // Moves Q away from p0 in each coordinate they share. For a fourfold along z through the origin,
  // q starts as zero and becomes (0.5, 1, 1.5).
  if (std::fabs(q(1) - p0(1)) <= tol) q(1) = q(1) * q(1) + 0.5f;
  if (std::fabs(q(2) - p0(2)) <= tol) q(2) = q(2) * q(2) + 1.0f;
  if (std::fabs(q(3) - p0(3)) <= tol) q(3) = q(3) * q(3) + 1.5f;
  // The full t can be used: a screw part is parallel to the axis, so it adds a multiple of row 1
  // to row 3 and leaves the determinant unchanged.
  const vec3f qi = to_real(r, q) + t;
  const vec3f a = p1 - p0, b = q - p0, c = qi - p0;
  mat3f m;
  for (int j = 1; j <= 3; ++j) {
    m(1, j) = a(j);
    m(2, j) = b(j);
    m(3, j) = c(j);
  }
  // For the fourfold (-y,x,z), Q = (0.5, 1, 1.5) maps to (-1, 0.5, 1.5) and the determinant is
  // 0.5*0.5 + 1*1 = 1.25, giving "+". The inversion in a rotoinversion flips this sign, hence the
  // comparison in the return.
  const bool positive = determ_a_r(m) > 0.0f;
  return (positive != rotoinversion) ? '+' : '-';
}

// The glide letter of a glide vector.
char glide_letter(const vec3f& g) {
  char letter = 'g';
  const float h = 0.5f;
  if (near(g, vec3f{{h, 0, 0}})) letter = 'a';
  if (near(g, vec3f{{0, h, 0}})) letter = 'b';
  if (near(g, vec3f{{0, 0, h}})) letter = 'c';
  static constexpr float n_vectors[7][3] = {{0.5f, 0.5f, 0},    {0, 0.5f, 0.5f},     {0.5f, 0, 0.5f},
                                            {0.5f, 0.5f, 0.5f}, {-0.5f, 0.5f, 0.5f}, {0.5f, -0.5f, 0.5f},
                                            {0.5f, 0.5f, -0.5f}};
  for (const auto& n : n_vectors)
    if (near(g, vec3f{{n[0], n[1], n[2]}})) letter = 'n';
  // d: components reduced into (-1/2, 1/2]; each pattern fixes some signs, "any"
  // a component whose absolute value must be 1/4.
  vec3f r;
  for (int k = 1; k <= 3; ++k) {
    // Adding 10 keeps the value positive before the fraction is taken: -1/4 gives 9.75, then 0.75,
    // then -1/4 again, so (1/4, -1/4, 0) matches the first pattern.
    float x = (g(k) + 10.0f) - std::trunc(g(k) + 10.0f);
    if (x > 0.5f) x -= 1.0f;
    r(k) = x;
  }
  constexpr float q = 0.25f, any = 9.0f;
  static constexpr float d_patterns[9][3] = {{q, any, 0},  {0, q, any},  {any, 0, q},  {q, q, any},  {any, q, q},
                                             {q, any, q},  {-q, q, any}, {any, -q, q}, {q, any, -q}};
  for (const auto& d : d_patterns) {
    bool ok = true;
    for (int k = 0; k < 3 && ok; ++k) {
      const float v = r(k + 1);
      ok = d[k] == any ? near(std::fabs(v), q) : near(v, d[k]);
    }
    if (ok) letter = 'd';
  }
  return letter;
}

}  // namespace

std::string symmetry_symbol_str(const mat3i& rotation, const vec3f& translation) {
  const int order = axes_rotation(rotation);
  const vec3f t = modulo_lat(translation);
  switch (order) {
    case 0:
      return {};
    case 1: {
      // Tests the translation as given, not the reduced t; the limit is three times tol because
      // three components are summed.
      const float sum = std::fabs(translation(1)) + std::fabs(translation(2)) + std::fabs(translation(3));
      if (sum <= 0.0006f) return "1";
      return "t (" + point_text(t) + ")";
    }
    case -1:
      // x -> -x + t leaves t/2 in place.
      return "-1 " + point_text(0.5f * t);
    case -2: {
      // Applying the operator twice gives the pure translation R t + t, which is twice the glide
      // vector.
      const vec3f c = to_real(rotation, t) + t;
      const vec3f g = 0.5f * c;
      const mat3i w = minus_identity(rotation);
      if (is_zero(c)) return "m " + location_text(solve(w, -t));
      // The glide part lies in the plane and has to be removed, or the system has no solution. For
      // (x,y,-z) with t = (1/2, 0, 1/2), g = (1/2, 0, 0) and -2z = -1/2 puts the plane at z = 1/4:
      // "a x,y,1/4".
      const std::string plane = location_text(solve(w, -(t - g)));
      const char letter = glide_letter(g);
      if (letter == 'a' || letter == 'b' || letter == 'c') return std::string(1, letter) + " " + plane;
      return std::string(1, letter) + " (" + point_text(g) + ") " + plane;
    }
    case 2: case 3: case 4: case 6: {
      vec3f s = t;
      mat3i power = rotation;
      // Sums t + R t + ... + R^(n-1) t, the translation of the n-th power, which is n times the
      // screw part.
      for (int k = 1; k < order; ++k) {
        s = s + to_real(power, t);
        power = power * rotation;
      }
      const bool screw = !is_zero(s);
      const vec3f v = (1.0f / static_cast<float>(order)) * s;
      // As with a glide, the axis can be located only once the screw part is gone. For (-x,-y,z)
      // with t = (1/2, 0, 1/2), s = (0, 0, 1), v = (0, 0, 1/2) and the axis is 1/4,0,z.
      const location axis = solve(minus_identity(rotation), screw ? -(t - v) : -t);
      std::string out = std::to_string(order);
      // A half turn is the same in both directions, so a twofold has no sense.
      if (order != 2) out += sense(rotation, t, axis, false);
      if (screw) out += " (" + point_text(v) + ")";
      return out + " " + location_text(axis);
    }
    default: {  // -3, -4, -6
      const location centre = solve(minus_identity(rotation), -t);
      const mat3i square = rotation * rotation;
      // The operator itself does not fix its axis pointwise, but its square (R^2, R t + t) is a
      // proper rotation that does. The square also fixes the centre, so it has no screw part to
      // remove.
      const location axis = solve(minus_identity(square), -(to_real(rotation, t) + t));
      std::string out = std::to_string(order);
      out += sense(rotation, t, axis, true);
      return out + " " + location_text(axis) + "; " + point_text(centre.p);
    }
  }
}

std::string symmetry_symbol_xyz(std::string_view op_text) {
  mat3i r;
  vec3f t;
  read_xsym(op_text, 1, r, t);
  // An empty result can mean a reading error, with symm_error set, or a rotation whose order comes
  // back as 0.
  if (symm_error) return {};
  return symmetry_symbol_str(r, t);
}

std::string get_symel(const mat3i& rotation) {
  int n = 0;
  // The same matrix is looked up in a different range depending on the module's current_hexagonal
  // setting, so that must be right before the call; n left at 0 means no match and gives an empty
  // string.
  if (current_hexagonal)
    searchop(rotation, 25, 36, n);
  else
    searchop(rotation, 1, 24, n);
  if (n == 0) return {};
  return std::string(element_text(current_hexagonal, symbol_index_of(n)));
}
