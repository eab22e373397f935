// Model structure factors and the recycling coefficients.
#include "direct_methods/lumbrix_recycle.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_normalise.h"

namespace lumbrix {

namespace {

// The scattering power of a peak's type; a type outside 1..7 scatters nothing.
float type_power(const float* f, int type) { return type >= 1 && type <= max_types ? f[type - 1] : 0.0f; }

}  // namespace

void gcalc(int h, int k, int l, const float* f, int& phase, float& f2, int& centric) {
  centric = 0;
  std::array<std::array<int, 3>, max_operators> eq{};
  // The rotated indices depend only on the reflection, so they are worked out once per operator
  // here and reused for every atom below.
  for (int n = 0; n < sca.NSYM; ++n) {
    eq[static_cast<std::size_t>(n)] = apply_rotation(n, h, k, l);
    const auto& q = eq[static_cast<std::size_t>(n)];
    // The identity (n = 0) is passed over, and the test on centric keeps the first match when
    // several operators give the negative indices.
    if (q[0] == -h && q[1] == -k && q[2] == -l && centric == 0 && n > 0) centric = n + 1;
  }
  float a = 0, b = 0;
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  for (int i = 0; i < posi.NAT; ++i) {
    const auto u = static_cast<std::size_t>(i);
    float c = 0, s = 0;
    for (int n = 0; n < sca.NSYM; ++n) {
      const auto& q = eq[static_cast<std::size_t>(n)];
      const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
      // The rotation is applied to the indices, not to the atom: position times rotated indices
      // plus original indices times translation is the phase in whole turns.
      const float sum = posi.XP[u] * static_cast<float>(q[0]) + posi.YP[u] * static_cast<float>(q[1]) +
                        posi.ZP[u] * static_cast<float>(q[2]) + fh * t[0] + fk * t[1] + fl * t[2];
      const float theta = 360.0f * sum;
      // The remainder keeps the sign of the angle: 1.3 turns give 468 and then 108, while -0.25
      // turns stay -90, so the table is asked for -359..359.
      const int d = nint(theta) % 360;
      c += sctab.cos_deg(d);
      s += sctab.sin_deg(d);
    }
    const float w = posi.OCP[u] * type_power(f, posi.IPTYP[u]);
    a += c * w;
    b += s * w;
  }
  // The atom at the inverted position adds the same cosine and the opposite sine, so A doubles and
  // B vanishes.
  if (sca.ICENT == 2) {
    a = 2.0f * a;
    b = 0.0f;
  }
  f2 = a * a + b * b;
  if (f2 != 0.0f) phase = nint(57.29578f * std::atan2(b, a));
}

float recycling_weight(float fc, float fo, float t, float sum_f, float sum_p, bool acentric) {
  // Written as a negation so that a NaN also takes the weight 1; past this line the divisor below
  // is positive.
  if (!(t * sum_f > sum_p)) return 1.0f;
  float x = fc * fo / (t * sum_f - sum_p);
  if (acentric) {
    x = 2.0f * x;
    // For x = 1 the doubled value is 2, and the weight is 1.1316 - 0.5216 + 0.0848 = 0.6948; the
    // other branch would give tanh 1 = 0.7616.
    return x < 6.0f ? 0.5658f * x - 0.1304f * x * x + 0.0106f * x * x * x : 1.0f;
  }
  return x < 4.0f ? std::tanh(x) : 1.0f;
}

namespace {

std::string trim(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

}  // namespace

bool wfc012(float& rval, float etrunc, int& nref, const std::string& code) {
  wfc012_last = {};
  std::vector<e_record> records;
  if (!read_e_file("E.TMP", records)) return false;
  nref = 0;
  long double s1 = 0, s2 = 0, s3 = 0;
  std::array<float, max_types> f{};
  std::string text;
  int phase = 0;
  for (const e_record& r : records) {
    ++wfc012_last.read;
    const float u = r.e * std::sqrt(r.eps);
    if (u < etrunc) continue;
    const float fo = r.f / sca.SK;
    fform(sca.NTYPE, r.s2, enrm.IFFORM, sca.IZAT.data(), f.data());
    float f2 = 0;
    int centric = 0;
    gcalc(r.h, r.k, r.l, f.data(), phase, f2, centric);
    const float t = std::exp(-sca.BO * r.s2);
    const float fc = std::sqrt(f2) * t;
    // The sums for rval are taken before the zero test below, so a reflection without a model
    // structure factor still adds its Fo to s2 and raises rval.
    s1 += static_cast<long double>(std::sqrt(fc * fo));
    s2 += fo;
    s3 += fc;
    float sum_f = 0, sum_p = 0;
    for (int ty = 0; ty < sca.NTYPE; ++ty) {
      const float ft = f[static_cast<std::size_t>(ty)];
      sum_f += static_cast<float>(sca.NZCELL[static_cast<std::size_t>(ty)]) * ft * ft;
    }
    // NZCELL is divided by the number of lattice points because sum_p below is multiplied by NSYM
    // and ICENT only, without the centring.
    sum_f *= 1.0f / static_cast<float>(std::max(xarxa.NLAT, 1));
    for (int i = 0; i < posi.NAT; ++i) {
      const auto v = static_cast<std::size_t>(i);
      const float fp = type_power(f.data(), posi.IPTYP[v]);
      sum_p += posi.OCP[v] * fp * fp;
    }
    sum_p *= static_cast<float>(sca.NSYM * sca.ICENT);
    // No structure factor from the model: no phase either, so no coefficient.
    if (f2 == 0.0f) {
      ++wfc012_last.zero;
      continue;
    }
    // The acentric curve needs both conditions: in a group without a centre, a reflection that
    // some operator turns into its negative still takes the tanh curve.
    const float w = recycling_weight(fc, fo, t, sum_f, sum_p, sca.ICENT == 1 && centric == 0);
    // With Fo = 10, Fc = 8 and w = 0.9 the coefficient is 18 - 8 = 10 without a centre and 9 with
    // one.
    const float coef = sca.ICENT == 1 ? 2.0f * w * fo - fc : w * fo;
    ++nref;
    text += ffmt("(3I4,F10.2,I5)", int(r.h), int(r.k), int(r.l), coef, phase);
  }
  // When Fc is the same multiple of Fo throughout, s1 * s1 equals s2 * s3 and rval is 0; the guard
  // avoids dividing by zero.
  rval = s2 * s3 > 0 ? static_cast<float>(1000.0L * (1.0L - s1 * s1 / (s3 * s2))) : 1000.0f;
  const std::string fas = trim(code) + ".FAS";
  if (!replace_file(fas, text)) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the phase file ", fas, write_reason());
    return false;
  }
  return true;
}

}  // namespace lumbrix
