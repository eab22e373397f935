// sxtal_geom: UB matrices from two reflections, cells from UB, four-circle
// settings by geometry code, the azimuth psi and the flat-cone setting
// (Busing & Levy 1967, Acta Cryst. 22, 457-464, eq. 27-29 and 45-49).
#include <cmath>

#include "base/fortran_format.h"  // ffmt: the report of cell_fr_ub
#include "base/units.h"           // unit_write
#include "numerics/math_3d.h"     // cross_product_sp, invert_sp
#include "numerics/math_gen.h"    // degree trigonometry
#include "patterns/sxtal_geom.h"

// ==== VECTOR HELPERS ====

void normal(vec3f& v, int& ierr) {
  const float d = v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
  if (d <= 0.0f) {
    ierr = -1;
    return;
  }
  ierr = 0;
  const float r = std::sqrt(d);
  v = vec3f{{v(1) / r, v(2) / r, v(3) / r}};
}

// Fills the columns of t with a right-handed orthonormal triad: along va, in the plane of va and
// vb on the side of vb, and normal to both. va (2,0,0) with vb (1,1,0) gives the identity. va and
// vb are overwritten, so callers pass copies.
void triple(vec3f& va, vec3f& vb, mat3f& t, int& ierr) {
  normal(va, ierr);
  vec3f vc = cross_product_sp(va, vb);
  normal(vc, ierr);
  vb = cross_product_sp(vc, va);
  normal(vb, ierr);
  // One test is enough although normal resets ierr on success: a zero va, or a vb exactly parallel
  // to it, makes vc zero and then vb zero, so the last call fails too.
  if (ierr != 0) return;
  for (int i = 1; i <= 3; ++i) {
    t(i, 1) = va(i);
    t(i, 2) = vb(i);
    t(i, 3) = vc(i);
  }
}

void refvec(const vec3f& vhkl, const mat3f& ub, vec3f& r1, vec3f& r4, int& ierr) {
  vec3f v = vhkl;
  normal(v, ierr);
  const vec3f c = cross_product_sp(v, vec3f{{0, 0, 1}});
  // The reference must not lie along the reflection, or triple finds no plane. For (0,0,2) the
  // cross product is zero and (0,1,0) replaces (0,0,1).
  const vec3f r = std::fabs(c(1)) + std::fabs(c(2)) + std::fabs(c(3)) <= 1.0e-4f ? vec3f{{0, 1, 0}} : vec3f{{0, 0, 1}};
  r1 = ub * r;
  r4 = vec3f{{0, 0, 1}};
}

// ==== B, UB, SETTINGS, CELL ====

void genb(const crystal_cell& cell, mat3f& b) {
  const vec3f& rl = cell.recip_lengths;
  const vec3f& ra = cell.recip_angles;
  b = mat3f{};
  // Columns are a*, b* and c* in a Cartesian crystal frame, a* along x and b* in the x-y plane. z
  // is then parallel to the direct c axis, so c* has the z component 1/c.
  b(1, 1) = rl(1);
  b(1, 2) = rl(2) * cosd(ra(3));
  b(1, 3) = rl(3) * cosd(ra(2));
  b(2, 2) = rl(2) * sind(ra(3));
  b(2, 3) = -rl(3) * sind(ra(2)) * cosd(cell.cell_angles(1));
  b(3, 3) = 1.0f / cell.cell_lengths(3);
}

// The rotation takes the triad of b * h1 and b * h2 to that of u1 and u2. h1 is matched in
// direction; h2 only fixes the turn about it, so the angle between u1 and u2 need not agree with
// the cell. Failure returns a zero ub.
void genub(const mat3f& b, const vec3f& h1, const vec3f& h2, const vec3f& u1, const vec3f& u2, mat3f& ub,
           int& ierr) {
  vec3f c1 = b * h1, c2 = b * h2, p1 = u1, p2 = u2;
  mat3f tc, tp;
  triple(c1, c2, tc, ierr);
  if (ierr != 0) {
    ub = mat3f{};
    return;
  }
  triple(p1, p2, tp, ierr);
  if (ierr != 0) {
    ub = mat3f{};
    return;
  }
  ub = (tp * tc.transposed()) * b;
}

void calang(const vec3f& hkl, float& tth, float& om, float& ch, float& ph, int& ierr, std::optional<float> wave,
            const mat3f* ub, std::optional<int> igeom) {
  float w = 0, tth_min = 0, tth_max = 0, chi_max = 0;
  mat3f u;
  int code = 0;
  // The three optional arguments count only together; with one absent, all values come from the
  // current instrument and orientation, limits included.
  if (wave && ub != nullptr && igeom) {
    w = *wave;
    u = *ub;
    code = *igeom;
    tth_min = 0;
    tth_max = 180;
    chi_max = code == 2 ? 200.0f : 170.0f;
  } else {
    w = Current_Orient.wave;
    u = Current_Orient.ub;
    code = Current_Instrm.igeom;
    tth_min = Current_Instrm.ang_limits[0][0];
    tth_max = Current_Instrm.ang_limits[0][1];
    chi_max = Current_Instrm.ang_limits[2][1];
  }
  ierr = 0;
  const vec3f z = u * hkl;
  // Bragg's law with |z| = 1/d: a wavelength of 1 and |z| = 1 give s = 0.5, theta 30 and tth 60.
  const float s = 0.5f * w * std::sqrt(z(1) * z(1) + z(2) * z(2) + z(3) * z(3));
  if (std::fabs(s) > 1.0f) {
    ierr = 1;
    return;
  }
  const float theta = asind(s);
  om = theta;
  tth = 2.0f * theta;
  if (tth < tth_min || tth > tth_max) {
    ierr = 1;
    return;
  }
  const float r = std::sqrt(z(1) * z(1) + z(2) * z(2));
  switch (code) {
    case 1:
    case 2: {
      ph = atan2d(z(2), z(1));
      const float c = atan2d(z(3), r);
      if (code == 2) {
        // The same direction reached from the other side of the chi circle: c = 30 becomes chi
        // 150, with phi half a turn on.
        ch = 180.0f - c;
        ph = ph + 180.0f;
      } else {
        ch = c;
      }
      // Folding comes first: c = -20 gives chi 200, folded to -160, and the next step lifts it
      // back to 200 when chi_max is 202.
      for (float* a : {&ph, &ch}) {
        if (*a > 180.0f) *a -= 360.0f;
        if (*a < -180.0f) *a += 360.0f;
      }
      // Honour a chi range that runs beyond 180 (such as 77..202).
      if (chi_max > 180.0f && ch >= -180.0f && ch < chi_max - 360.0f) ch += 360.0f;
      break;
    }
    case 3:
      // chi = -90: the elevation of z adds to omega, which brings z onto the
      // diffraction position (-sin theta, -cos theta, 0)|z| rotated by omega.
      ch = -90;
      ph = -atan2d(z(1), z(2));
      om = 90.0f + theta + atan2d(z(3), r);
      break;
    case 4:
      ch = 90;
      ph = atan2d(z(1), -z(2));
      om = theta + atan2d(-r, z(3));
      break;
    default:
      break;
  }
}

void cell_fr_ub(const mat3f& ub, int lun, std::array<float, 6>* dcel, std::array<float, 6>* rcel) {
  // The rotation cancels in this product and leaves the reciprocal metric tensor. Its inverse is
  // the direct one, so cell_of serves both cells, and the result does not depend on the
  // orientation.
  const mat3f gr = ub.transposed() * ub;
  const auto cell_of = [](const mat3f& g) {
    std::array<float, 6> c{};
    c[0] = std::sqrt(g(1, 1));
    c[1] = std::sqrt(g(2, 2));
    c[2] = std::sqrt(g(3, 3));
    c[3] = acosd(g(2, 3) / (c[1] * c[2]));
    c[4] = acosd(g(3, 1) / (c[0] * c[2]));
    c[5] = acosd(g(1, 2) / (c[0] * c[1]));
    return c;
  };
  const std::array<float, 6> rc = cell_of(gr);
  const std::array<float, 6> dc = cell_of(invert_sp(gr));
  if (dcel != nullptr) *dcel = dc;
  if (rcel != nullptr) *rcel = rc;
  const mat3f ubinv = invert_sp(ub);

  std::string out;
  out += ffmt("(/,a)", " => Parameters deduced from the UB matrix ");
  out += ffmt("(a,3f12.5,4x,3f9.4)", " => Direct     cell dimensions: ", dc[0], dc[1], dc[2], dc[3], dc[4], dc[5]);
  out += ffmt("(a,3f12.8,4x,3f9.4)", " => Reciprocal cell dimensions: ", rc[0], rc[1], rc[2], rc[3], rc[4], rc[5]);
  out += ffmt("(/,a,/)", " =>  Inverse of UB-Matrix ");
  out += ffmt("(a)", "             X(PH=0,CH=0)  Y(PH=90,CH=0)    Z(CHI=90)");
  const char* row_names[3] = {"          H", "          K", "          L"};
  for (int i = 1; i <= 3; ++i) out += ffmt("(a,3f14.8)", row_names[i - 1], ubinv(i, 1), ubinv(i, 2), ubinv(i, 3));

  // Angles between the reciprocal axes and the diffractometer axes; every
  // entry is computed afresh (an x above 1 by rounding gives 0 degrees).
  float angle[3][3] = {};
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const float x = ub(i, j) / rc[static_cast<std::size_t>(j - 1)];
      if (x > 1.0f)
        out += ffmt("(a,3e12.4)", " Error x >1.0! Values of x,ub,acal: ", x, ub(i, j), dc[static_cast<std::size_t>(i - 1)]);
      angle[i - 1][j - 1] = acosd(x);
    }
  out += ffmt("(/,a)", "    With all diffractometer angles set to 0, the angles between the ");
  out += ffmt("(a)", "    reciprocal (A*,B*,C*) and diffractometer (X,Y,Z) axes are ...");
  const char* axis_lines[3] = {"    (A*-X  B*-X  C*-X)  (", "    (A*-Y  B*-Y  C*-Y)  (", "    (A*-Z  B*-Z  C*-Z)  ("};
  for (int i = 0; i < 3; ++i) out += ffmt("(a,3f12.4,a)", axis_lines[i], angle[i][0], angle[i][1], angle[i][2], ")");
  unit_write(lun, out);
}

// ==== AZIMUTH AND FLAT CONE ====

namespace {
// The crystal and laboratory triads of reflection z1 at the setting (om, ch,
// ph); false (ierr set) when a reference or the reflection is degenerate.
bool azimuth_triads(const vec3f& vhkl, const vec3f& z1, float om, float ch, float ph, const mat3f& ub, mat3f& t1,
                    mat3f& t4, int& ierr) {
  vec3f z1c = z1, z4, r1, r4;
  z4frz1(z1, om, ch, ph, z4);
  refvec(vhkl, ub, r1, r4, ierr);
  if (ierr != 0) return false;
  triple(z1c, r1, t1, ierr);
  if (ierr != 0) return false;
  triple(z4, r4, t4, ierr);
  return ierr == 0;
}
}  // namespace

void calc_psi(const vec3f& vhkl, const vec3f& z1, float om, float ch, float ph, const mat3f& ub, float& psi,
              int& ierr) {
  mat3f t1, t4;
  if (!azimuth_triads(vhkl, z1, om, ch, ph, ub, t1, t4, ierr)) return;
  mat3f mo, mc, mp;
  phi_mat(om, mo);
  chi_mat(ch, mc);
  phi_mat(ph, mp);
  // Both triads start with the reflection, so m is a pure turn about the first axis and psi can be
  // read from its second row. psi is 0 where the setting carries one triad onto the other.
  const mat3f m = t4.transposed() * mo * mc * mp * t1;
  psi = atan2d(-m(2, 3), m(2, 2));
}

// om, ch and ph are inputs too: they fix where z1 points in the laboratory, and the turn by psi
// keeps it there. On failure they stay as they came in.
void calc_om_chi_phi(const vec3f& vhkl, const vec3f& z1, float psi, const mat3f& ub, float& om, float& ch,
                     float& ph, int& ierr) {
  mat3f t1, t4;
  if (!azimuth_triads(vhkl, z1, om, ch, ph, ub, t1, t4, ierr)) return;
  mat3f mpsi;
  psi_mat(psi, mpsi);
  const mat3f r = t4 * mpsi * t1.transposed();
  if (std::fabs(r(3, 3)) < 1.0f) {
    const float o = atan2d(-r(2, 3), r(1, 3));
    ch = atan2d(std::sqrt(r(1, 3) * r(1, 3) + r(2, 3) * r(2, 3)), r(3, 3));
    ph = atan2d(-r(3, 2), -r(3, 1));
    om = o;
    return;
  }
  // chi at 0 or 180: only om + ph (om - ph) is fixed; om follows the
  // laboratory vector at the incoming setting.
  vec3f z4;
  z4frz1(z1, om, ch, ph, z4);
  om = atan2d(-z4(2), z4(1)) + 90.0f;
  ch = r(3, 3) > 0 ? 0.0f : 180.0f;
  const float sgn = r(3, 3) >= 0 ? 1.0f : -1.0f;
  // Entries (1,2) and (2,2) give om + ph at chi 0 and om - ph at chi 180. A difference of 70 with
  // om 90 makes ph (70 - 90) * -1 = 20.
  ph = reduce_one_turn((atan2d(r(1, 2), r(2, 2)) - om) * sgn);
}

void flat_cone(float wave, const vec3f& z1, const mat3f& ub, vec3f& vrot, float& psi, float& ch, float& ph,
               float& ga, float& om, float& nu, int& ierr) {
  const auto fail = [&] { psi = ch = ph = ga = om = nu = 0; };
  vec3f a = invert_sp(ub.transposed()) * vrot;
  normal(a, ierr);
  if (ierr != 0) return fail();
  float d = a(1) * z1(1) + a(2) * z1(2) + a(3) * z1(3);
  // The axis is turned to the side of z1 so that d, the height of the layer along it, is not
  // negative. The caller gets vrot back reversed, even when a later step fails.
  if (d < 0) {
    a = -a;
    vrot = -vrot;
    d = -d;
  }
  float ds = 0, th = 0;
  get_dspacing_theta(wave, z1, ds, th, ierr);
  if (ierr != 0) return fail();
  const float s = d * wave;
  if (s > 1.0f) {
    ierr = -1;
    return fail();
  }
  const float mu = asind(s);
  // The choice gives cos(ga) the sign of cos(2 theta): at theta 50 both are negative, so q is
  // positive and nu stays within 0..90.
  ga = std::fabs(th) > 45.0f ? 180.0f - mu : mu;
  if (s >= 1.0f) {
    nu = 0;
  } else {
    const float q = cosd(2.0f * th) / cosd(ga);
    if (std::fabs(q) > 1.0f) {
      ierr = -2;
      return fail();
    }
    nu = acosd(q);
  }
  equatorial_chi_phi(a, ch, ph);
  om = ga;
  float psi0 = 0;
  calc_psi(vrot, a, om, ch, ph, ub, psi0, ierr);
  if (ierr != 0) return fail();
  vec3f z3, z4, zz;
  z3frz1(z1, ch, ph, z3);
  const float a1 = atan2d(z3(3), z3(2));
  z4frgn(wave, ga, nu, z4);
  z1frz2(z4, om, zz);
  const float a2 = atan2d(zz(3), zz(2));
  // a1 is where chi and phi put z1 around the axis, a2 where the cone setting wants it. Their
  // difference corrects the azimuth, from which om, ch and ph are then computed again.
  psi = reduce_one_turn(psi0 - a1 + a2);
  calc_om_chi_phi(vrot, a, psi, ub, om, ch, ph, ierr);
  if (ierr != 0) return fail();
}
