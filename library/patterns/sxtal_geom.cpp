// sxtal_geom: rotation matrices, frame conversions, four-circle and normal-beam
// angles (Busing & Levy 1967, Acta Cryst. 22, 457-464).
#include "patterns/sxtal_geom.h"

#include <cmath>

#include "numerics/math_gen.h"  // degree trigonometry

namespace {
float norm3(const vec3f& v) { return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3)); }
}  // namespace

// ==== ROTATIONS AND FRAMES ====

void phi_mat(float ph, mat3f& m) {
  const float c = cosd(ph), s = sind(ph);
  // Only the five non-zero elements are written below, so the rest rely on mat3f{} being all
  // zeros. A positive ph turns +x towards -y, which takes a vector at azimuth ph onto +x.
  m = mat3f{};
  m(1, 1) = c;
  m(1, 2) = s;
  m(2, 1) = -s;
  m(2, 2) = c;
  m(3, 3) = 1;
}

// A vector (cos ch, 0, sin ch) comes out along +x, which is why equatorial_chi_phi can use a plain
// elevation as chi.
void chi_mat(float ch, mat3f& m) {
  const float c = cosd(ch), s = sind(ch);
  m = mat3f{};
  m(1, 1) = c;
  m(1, 3) = s;
  m(2, 2) = 1;
  m(3, 1) = -s;
  m(3, 3) = c;
}

void psi_mat(float psi, mat3f& m) {
  const float c = cosd(psi), s = sind(psi);
  m = mat3f{};
  m(1, 1) = 1;
  m(2, 2) = c;
  m(2, 3) = -s;
  m(3, 2) = s;
  m(3, 3) = c;
}

float reduce_one_turn(float x) {
  const float k = 1.0f / 360.0f;  // 0.00277777785 in single precision
  const float sgn = x >= 0 ? 1.0f : -1.0f;
  // The half-turn shift carries the sign of x, so truncation rounds to the nearest whole turn on
  // both sides of zero: 270 gives trunc(1.25) = 1 and returns -90.
  const float t = std::trunc((x + 180.0f * sgn) * k);
  return x - 360.0f * t;
}

void z2frz1(const vec3f& z1, float ph, vec3f& z2) {
  mat3f p;
  phi_mat(ph, p);
  z2 = p * z1;
}

void z3frz1(const vec3f& z1, float ch, float ph, vec3f& z3) {
  mat3f p, c;
  phi_mat(ph, p);
  chi_mat(ch, c);
  z3 = c * (p * z1);
}

void z4frz1(const vec3f& z1, float om, float ch, float ph, vec3f& z4) {
  mat3f o;
  phi_mat(om, o);
  vec3f z3;
  z3frz1(z1, ch, ph, z3);
  z4 = o * z3;
}

// The matrices are pure rotations, so the transpose serves as the inverse. The longer inverses
// below apply their transposes in the opposite order to the forward chain.
void z1frz2(const vec3f& z2, float ph, vec3f& z1) {
  mat3f p;
  phi_mat(ph, p);
  z1 = p.transposed() * z2;
}

void z1frz3(const vec3f& z3, float ch, float ph, vec3f& z1) {
  mat3f p, c;
  phi_mat(ph, p);
  chi_mat(ch, c);
  z1 = p.transposed() * (c.transposed() * z3);
}

void z1frz4(const vec3f& z4, float om, float ch, float ph, vec3f& z1) {
  mat3f o;
  phi_mat(om, o);
  z1frz3(o.transposed() * z4, ch, ph, z1);
}

void z4frgn(float wave, float ga, float nu, vec3f& z4) {
  const float cn = cosd(nu);
  z4(1) = cn * sind(ga) / wave;
  z4(2) = (cn * cosd(ga) - 1.0f) / wave;
  z4(3) = sind(nu) / wave;
}

void z1frnb(float wave, float ga, float om, float nu, vec3f& z1) {
  vec3f z4;
  z4frgn(wave, ga, nu, z4);
  mat3f o;
  phi_mat(om, o);
  z1 = o.transposed() * z4;
}

// z1frnb undoes only omega, so with chi and phi circles beneath it the result is z3, which z1frz3
// then takes back to the phi axis.
void z1frmd(float wave, float ch, float ph, float ga, float om, float nu, vec3f& z1) {
  vec3f z3;
  z1frnb(wave, ga, om, nu, z3);
  z1frz3(z3, ch, ph, z1);
}

void z1frfc(float wave, float tth, float om, float ch, float ph, vec3f& z1) {
  const float s = sind(0.5f * tth), c = cosd(0.5f * tth);
  // This is z4frgn with ga = tth and nu = 0, written with half angles: sin 2th = 2sc and cos 2th -
  // 1 = -2s^2.
  const vec3f z4{{2.0f * s * c / wave, -2.0f * s * s / wave, 0.0f}};
  z1frz4(z4, om, ch, ph, z1);
}

void get_z1_j2angls(float wave, float tth, float om, float ch, float ph, vec3f& z1) {
  const float q = 2.0f * sind(0.5f * tth) / wave;
  // Offset from the bisecting position. At o = 0 the vector reduces to q (cos ch cos ph, cos ch
  // sin ph, sin ch).
  const float o = om - 0.5f * tth;
  const float co = cosd(o), so = sind(o), cc = cosd(ch), sc = sind(ch), cp = cosd(ph), sp = sind(ph);
  z1(1) = q * (co * cc * cp - so * sp);
  z1(2) = q * (co * cc * sp + so * cp);
  z1(3) = q * co * sc;
}

// ==== ANGLES ====

void equatorial_chi_phi(const vec3f& z1, float& ch, float& ph) {
  // On the phi axis any phi serves, so 0 is chosen and chi is a quarter turn towards the sign of
  // the third component.
  if (z1(1) == 0.0f && z1(2) == 0.0f) {
    ph = 0;
    ch = z1(3) >= 0 ? 90.0f : -90.0f;
    return;
  }
  ph = atan2d(z1(2), z1(1));
  ch = atan2d(z1(3), std::sqrt(z1(1) * z1(1) + z1(2) * z1(2)));
}

void get_dspacing_theta(float wave, const vec3f& z1, float& ds, float& th, int& ierr) {
  ierr = 0;
  const float r = norm3(z1);
  if (r <= 1.0e-4f) {
    th = 0;
    ds = 0;
    ierr = 1;
    return;
  }
  // ds is set before the reach test, so it remains valid with ierr 2. For |z1| = 0.5 and wave = 1,
  // ds = 2 and sin th = 0.25.
  ds = 1.0f / r;
  const float s = r * wave * 0.5f;
  if (std::fabs(s) > 1.0f) {
    th = 0;
    ierr = 2;
    return;
  }
  th = asind(s);
}

void angs_4c(float wave, const vec3f& z1, float& tth, float& om, float& ch, float& ph, int& ierr) {
  ierr = 0;
  equatorial_chi_phi(z1, ch, ph);
  float ds = 0, th = 0;
  get_dspacing_theta(wave, z1, ds, th, ierr);
  if (ierr != 0) {
    tth = om = ch = ph = 0;
    return;
  }
  // chi and phi have put the vector on +x; turning omega by th then gives it the azimuth -th that
  // diffraction at 2theta needs.
  om = th;
  tth = 2.0f * th;
}

void dspace(float wave, const vec3f& hkl, const std::array<float, 6>& cell, float& ds, float& th, int& ierr) {
  const float ca = cosd(cell[3]), cb = cosd(cell[4]), cg = cosd(cell[5]);
  // Squared cell volume divided by (abc)^2; zero means the three axes are coplanar, and q below
  // divides by it.
  const float d = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  if (d == 0.0f) {
    ierr = -1;
    ds = th = 0;
    return;
  }
  const float h = hkl(1) / cell[0], k = hkl(2) / cell[1], l = hkl(3) / cell[2];
  const float q = (h * h * (1.0f - ca * ca) + k * k * (1.0f - cb * cb) + l * l * (1.0f - cg * cg) +
                   2.0f * h * k * (ca * cb - cg) + 2.0f * k * l * (cb * cg - ca) + 2.0f * h * l * (ca * cg - cb)) /
                  d;
  if (q <= 0.0f) {
    ierr = 1;
    th = 0;
    return;
  }
  ds = 1.0f / std::sqrt(q);
  const float s = wave / (2.0f * ds);
  if (std::fabs(s) > 1.0f) {
    ierr = 2;
    th = 0;
    return;
  }
  th = asind(s);
}

void get_angs_nb(float wave, const vec3f& z, float& ga, float& om, float& nu, int& ierr) {
  ga = om = nu = 0;
  float ds = 0, th = 0;
  get_dspacing_theta(wave, z, ds, th, ierr);
  if (ierr != 0) return;
  const float r = std::sqrt(z(1) * z(1) + z(2) * z(2));
  if (r <= 1.0e-10f) {
    ierr = -1;
    return;
  }
  const float st = sind(th);
  // Diffraction needs a laboratory y component of -2 sin^2(th) / wave, and omega can only turn the
  // in-plane length r. Hence s is the sine of the required angle below the x axis, and s > 1
  // leaves no solution.
  const float s = 2.0f * st * st / (r * wave);
  if (s > 1.0f) {
    ierr = -2;
    return;
  }
  // First of two solutions, with the vector at negative x. For z = (1, 0, 0) and wave = 1, s = 0.5
  // and om = -210; the mirror step gives -330, reduced to 30, with ga = 60.
  om = -atan2d(z(2), -z(1)) - asind(s);
  vec3f zr;
  z2frz1(z, om, zr);
  // Mirror the setting so that the detector lies on the positive-gamma side.
  if (zr(1) <= 0.0f) om = om - 2.0f * atan2d(-zr(1), -zr(2));
  om = reduce_one_turn(om);
  nu = asind(z(3) * wave);
  // Uses cos 2th = cos nu cos ga. acosd yields no negative gamma, which is why omega had to be
  // moved to the positive x side first.
  ga = acosd(cosd(2.0f * th) / cosd(nu));
}

void get_gaomnu_frchiphi(float wave, const vec3f& z1, float ch, float ph, float& ga, float& om, float& nu,
                         int& ierr) {
  vec3f z3;
  z3frz1(z1, ch, ph, z3);
  get_angs_nb(wave, z3, ga, om, nu, ierr);
}

void get_waveganu_frz4(const vec3f& z4, float& wave, float& ga, float& nu, int& ierr) {
  const float n = z4(1) * z4(1) + z4(2) * z4(2) + z4(3) * z4(3);
  if (-2.0f * z4(2) <= 0.0f || n <= 0.0f) {
    ga = nu = wave = 0;
    ierr = 1;
    return;
  }
  // The elastic condition |z4 + (0, 1/wave, 0)| = 1/wave solved for wave, which requires a
  // negative y component. For z4 = (1, -1, 0), n = 2, wave = 1 and ga = 90.
  wave = -2.0f * z4(2) / n;
  const float s = z4(3) * wave;
  if (std::fabs(s) > 1.0f) {
    ga = nu = 0;
    ierr = 1;
    return;
  }
  // With the detector straight up or down gamma is undefined, and the divisions by cn below would
  // be by zero.
  if (std::fabs(s) == 1.0f) {
    ga = 0;
    nu = 90;
    return;
  }
  nu = asind(s);
  const float cn = std::sqrt(1.0f - s * s);
  const float sg = z4(1) * wave / cn;
  if (std::fabs(sg) > 1.0f) {
    ga = nu = 0;
    ierr = 1;
    return;
  }
  const float cg = (1.0f + z4(2) * wave) / cn;
  ga = atan2d(sg, cg);
}

void normal_beam_angles(float wave, const mat3f& ub, const vec3f& hkl, int& sense, std::span<float> angles,
                        int& ierr, const vec3f* offsets) {
  ierr = 0;
  for (float& a : angles) a = 0;
  // sense is written back, so the caller sees the default. Its sign selects which side gamma, and
  // with it theta, falls on.
  if (sense == 0) sense = 1;
  const vec3f z = ub * hkl;
  const float rh2 = z(1) * z(1) + z(2) * z(2);
  const float d = norm3(z);
  if (d < 1.0e-6f) {
    ierr = 4;
    return;
  }
  const float s = wave * d * 0.5f;
  if (std::fabs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  const float th = asind(s);
  const float sn = z(3) * wave;
  if (std::fabs(sn) > 1.0f || rh2 < 1.0e-5f) {
    ierr = 2;
    return;
  }
  const float cn = std::sqrt(1.0f - sn * sn);
  // Cosine rule in the horizontal plane, in units of 1/wave: the sides are 1 for the beam, cn for
  // the diffracted ray and wave * sqrt(rh2) for the scattering vector.
  const float cg = (cn * cn + 1.0f - wave * wave * rh2) / (2.0f * cn);
  if (std::fabs(cg) > 1.0f) {
    ierr = 3;
    return;
  }
  const float fs = static_cast<float>(sense);
  const float a = fs * cn * std::sqrt(1.0f - cg * cg);
  const float b = 1.0f - cn * cg;
  // (a, -b) is the horizontal laboratory vector times wave. Omega is the azimuth of z minus that
  // of (a, -b), formed from their cross and dot products so that the quadrant is kept.
  const float om = atan2d(b * z(1) + a * z(2), a * z(1) - b * z(2));
  if (angles.size() < 4) return;
  angles[0] = fs * acosd(cg);
  angles[1] = om;
  angles[2] = asind(sn);
  // Theta takes no offset; the optional offsets apply to gamma, omega and nu only.
  angles[3] = fs * th;
  if (offsets != nullptr)
    for (int i = 0; i < 3; ++i) angles[static_cast<std::size_t>(i)] += (*offsets)(i + 1);
}

void fixdnu(float wave, const vec3f& z1, float nu, float& ch, float& ph, float& ga, float& om, int& ierr) {
  ierr = 0;
  float tth4 = 0, th4 = 0, ch4 = 0;
  // Phi is kept from the bisecting setting; only chi, omega and gamma are reworked for the raised
  // detector.
  angs_4c(wave, z1, tth4, th4, ch4, ph, ierr);
  if (ierr == 0) {
    if (std::fabs(cosd(nu)) > 1.0e-4f) {
      const float q = cosd(tth4) / cosd(nu);
      if (std::fabs(q) > 1.0f) {
        ierr = -2;
      } else {
        ga = acosd(q);
        vec3f z4;
        z4frgn(wave, ga, nu, z4);
        // Omega brings z4 into the x-z plane of the z3 frame. Its remaining elevation, asin(wave
        // z4(3) / (2 sin th)), is then taken off the bisecting chi.
        om = atan2d(-z4(2), z4(1));
        ch = reduce_one_turn(ch4 - asind(wave * z4(3) / (2.0f * sind(th4))));
      }
    } else if (th4 > 44.99f && th4 < 45.01f) {
      ga = 90;
      om = 90;
      ch = reduce_one_turn(ch4 - 45.0f * (nu >= 0 ? 1.0f : -1.0f));
    } else {
      ierr = -1;
    }
  }
  if (ierr != 0) ch = ph = ga = om = 0;
}

namespace {
// |magnitude| with the sign of of (Fortran SIGN, of = 0 counting as positive).
float with_sign(float magnitude, float of) { return of >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }
// +1 or -1 (for 0: +1).
float sign_of(float x) { return x >= 0 ? 1.0f : -1.0f; }
}  // namespace

// fourc[1] is not read: the setting is taken as bisecting. On ierr 1 nb[2] holds the offending
// sine, and on ierr 2 nb[0] the offending cosine, instead of an angle.
void s4cnb(std::span<const float> fourc, std::span<float> nb, int& ierr) {
  ierr = 0;
  const float tth = fourc[0], ch = fourc[2], ph = fourc[3];
  const float th = 0.5f * tth;
  const float st = sind(th);
  const float sn = 2.0f * sind(ch) * st;
  if (std::fabs(sn) > 1.0f) {
    nb[2] = sn;
    ierr = 1;
    return;
  }
  const float nu = with_sign(asind(sn), ch);
  nb[2] = nu;
  const float q = cosd(tth) / cosd(nu);
  if (std::fabs(q) > 1.0f) {
    nb[0] = q;
    ierr = 2;
    return;
  }
  nb[0] = with_sign(acosd(q), tth);
  // Same ratio as s in get_angs_nb; the root is the in-plane length times wave. For tth = 60, ch =
  // 0, ph = 10, x = 0.5, d = -30 and om = 40.
  const float x = 2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn);
  if (std::fabs(x) > 1.0f) {
    ierr = 3;
    return;
  }
  const float d = (acosd(x) - 90.0f) * sign_of(tth);
  nb[1] = ph - d;
}

// Inverse of s4cnb for a bisecting setting, so om is returned as th. The example there, ga = 60,
// om = 40, nu = 0, gives d = -30 and ph = 10 again.
void snb4c(std::span<const float> nb, std::span<float> fourc) {
  const float ga = nb[0], om = nb[1], nu = nb[2];
  const float tth = with_sign(acosd(cosd(nu) * cosd(ga)), ga);
  const float th = 0.5f * tth;
  fourc[0] = tth;
  fourc[1] = th;
  const float st = sind(th), sn = sind(nu);
  fourc[2] = with_sign(asind(sn / (2.0f * st)), nu);
  const float d = (acosd(2.0f * st * st / std::sqrt(4.0f * st * st - sn * sn)) - 90.0f) * sign_of(ga);
  fourc[3] = d + om;
}
