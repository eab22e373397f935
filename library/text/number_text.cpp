// number_text: values with deviations and small fractions written as text.
#include <cmath>
#include <string>

#include "base/fortran_format.h"  // ffmt, free_fmt: the numbers themselves
#include "numerics/math_gen.h"    // negligibler, zbelongn: the library tolerance
#include "text/string_utilities.h"

namespace {

// ffmt's line without its line end.
template <class... Args>
std::string fmt_text(std::string_view layout, const Args&... args) {
  std::string s = ffmt(layout, args...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string free_text(float v) {
  std::string s = free_fmt(v);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string with_sign_blank(std::string_view t) {
  const std::string_view s = trim_both(t);
  return !s.empty() && s[0] == '-' ? std::string(s) : " " + std::string(s);
}

// Nearest integer, halves away from zero (Fortran NINT), for values that are
// integers within epsg.
long nint_of(float v) { return std::lround(v); }

// The fraction part shared by both forms: the first i/j (i outer, j inner)
// equal to |value| within epsg, written with its sign; empty when none.
std::string fraction_text(float value, int top) {
  const float a = std::fabs(value);
  auto text = [&](int i, int j) { return (value > 0.0f ? "+" : "-") + std::to_string(i) + "/" + std::to_string(j); };
  // Within a tolerance below 1/(2 top^2) at most one fraction i/j, with its
  // multiples, lies near a, and i is then the nearest integer to a j: the first
  // j that matches gives the smallest i, as the full walk below would.
  if (epsg >= 0.0f && epsg <= 1.0e-4f && top <= 24) {
    for (int j = 2; j <= top; ++j) {
      const float aj = a * static_cast<float>(j);
      if (!(aj < static_cast<float>(top) + 1.0f)) break;
      const int i = static_cast<int>(aj + 0.5f);
      if (i >= 1 && i <= top && negligibler(static_cast<float>(i) / static_cast<float>(j) - a)) return text(i, j);
    }
    return {};
  }
  for (int i = 1; i <= top; ++i)
    for (int j = 2; j <= top; ++j)
      if (negligibler(static_cast<float>(i) / static_cast<float>(j) - a)) return text(i, j);
  return {};
}

}  // namespace

void setnum_std(float value, float deviation, std::string& line) {
  // A negative deviation is taken by its magnitude: the scaling below would
  // never end on it.
  const float dev = std::fabs(deviation);
  if (!(dev >= 1.0e-7f) || !std::isfinite(dev)) {
    line = with_sign_blank(std::fabs(value) <= 999999.0f ? fmt_text("(f14.5)", value) : free_text(value));
    return;
  }
  // Scale in single precision, as the deviation is held.
  int n = 0;
  float s = dev;
  while (s < 2.0f) {
    s *= 10.0f;
    ++n;
  }
  std::string d = std::string(trim_both(fmt_text("(f60.0)", std::round(static_cast<double>(s)))));
  if (!d.empty() && d.back() == '.') d.pop_back();
  // The value with n decimals in as many columns as it needs: a fixed field
  // could be too narrow and print asterisks.
  std::string t = std::string(trim_both(fmt_text("(f60." + std::to_string(n) + ")", value)));
  if (n == 0 && !t.empty() && t.back() == '.') t.pop_back();
  t = pack_string(t + "(" + d);
  line = with_sign_blank(std::string(trim_right(t)) + ")");
}

std::string get_fraction_1dig(float value) {
  if (zbelongn(value)) {
    const long k = nint_of(value);
    if (value > 0.0f) return "+" + fmt_text("(i1)", k);
    return fmt_text("(i2)", k);
  }
  const std::string f = fraction_text(value, 9);
  return f.empty() ? "**/*" : f;
}

std::string get_fraction_2dig(float value) {
  if (zbelongn(value)) {
    const long k = nint_of(value);
    if (value > 0.0f) return "+" + fmt_text(k < 10 ? "(i1)" : "(i2)", k);
    return fmt_text(k > -10 ? "(i2)" : "(i3)", k);
  }
  const std::string f = fraction_text(value, 24);
  return f.empty() ? "***/**" : f;
}

namespace {

// "(a,b,c)": the fractions of the three components, each in a field of width
// characters with its "+" sign blanked.
template <class Fraction>
std::string fraction_triplet(const vec3f& v, std::size_t width, Fraction fraction) {
  const std::string field(width, ' ');
  std::string r = "(" + field + "," + field + "," + field + ")";
  for (std::size_t k = 0; k < 3; ++k) {
    std::string f = padded(fraction(v[k]), width);
    for (char& ch : f)
      if (ch == '+') ch = ' ';
    r.replace(1 + (width + 1) * k, width, f);
  }
  return r;
}

}  // namespace

std::string frac_trans_1dig(const vec3f& v) {
  return fraction_triplet(v, 4, [](float x) { return get_fraction_1dig(x); });
}

std::string frac_trans_2dig(const vec3f& v) {
  const std::string r = fraction_triplet(v, 6, [](float x) { return get_fraction_2dig(x); });
  return std::string(trim_right(pack_string(r)));
}
