// sxtal_geom: area-detector pixels and laboratory angles (flat, cylindrical and
// time-of-flight detectors).
#include <cmath>

#include "numerics/math_gen.h"  // degree trigonometry
#include "patterns/sxtal_geom.h"

namespace {
// Pi/180 in double, so that j47psd forms the arc in radians at double precision before scaling it
// to pixels.
constexpr double rad_per_deg = 0.0174532925199433;
}  // namespace

// psd is a snapshot: j47amd and j47psd read it, not Current_Instrm, so call this again after the
// current instrument changes. The cathode spacing becomes the horizontal pitch and the anode
// spacing the vertical one.
void set_psd() {
  const diffractometer& d = Current_Instrm;
  psd.x_offset = d.det_offsets(1);
  psd.y_offset = d.det_offsets(2);
  psd.z_offset = d.det_offsets(3);
  psd.distance = d.dist_samp_detr;
  psd.horiz_pitch = d.cathode_gap;
  psd.vert_pitch = d.anode_gap;
  psd.np_horiz = d.np_horiz;
  psd.np_vert = d.np_vert;
  psd.ipsd = d.ipsd;
  psd_set = true;
}

// A mode of 0 or more turns a pixel into ga and nu, a negative mode goes back from angles to
// pixel. ipsd 1 is a cylinder whose axis runs along x, ipsd 2 a flat plate. Pixels count from 0 at
// the edge, so 32 of them have their centre at 15.5.
void j47amd(int mode, float gd, float& ga, float& nu, float& x, float& z, float& px, float& pz, int& ierr) {
  ierr = 0;
  const psd_parameters& p = psd;
  const float cx = 0.5f * static_cast<float>(p.np_horiz - 1);
  const float cz = 0.5f * static_cast<float>(p.np_vert - 1);
  if (mode >= 0) {
    float xx = 0, yy = 0, zz = 0;
    x = (cx - px) * p.horiz_pitch;
    if (p.ipsd == 1) {
      z = (cz - pz) * p.vert_pitch;  // arc length on the cylinder
      xx = p.x_offset + x;
      yy = p.distance * std::cos(z / p.distance) + p.y_offset;
      zz = p.distance * std::sin(z / p.distance) + p.z_offset;
    } else if (p.ipsd == 2) {
      z = (pz - cz) * p.vert_pitch;
      xx = p.x_offset + x;
      yy = p.y_offset + p.distance;
      zz = p.z_offset + z;
    } else {
      return;
    }
    ga = gd + atan2d(xx, yy);
    nu = atan2d(zz, std::sqrt(xx * xx + yy * yy));
    return;
  }
  const float tg = tand(ga - gd), tn = tand(nu);
  if (p.ipsd == 1) {
    const float t = tn * std::sqrt(tg * tg + 1.0f);
    // Solves D sin a + z0 = t (D cos a + y0) for a = z/D, with t the slope of the ray in the y-z
    // plane. Without offsets the arcsine vanishes: D = 100 and t = 1 give z = 78.54.
    z = p.distance * (std::atan(t) + std::asin((t * p.y_offset - p.z_offset) / (p.distance * std::sqrt(t * t + 1.0f))));
    x = (p.distance * std::cos(z / p.distance) + p.y_offset) * tg - p.x_offset;
    pz = cz - z / p.vert_pitch;
    px = cx - x / p.horiz_pitch;
  } else if (p.ipsd == 2) {
    x = tg * (p.y_offset + p.distance) - p.x_offset;
    z = (p.y_offset + p.distance) * tn / cosd(ga - gd) - p.z_offset;
    pz = cz + z / p.vert_pitch;
    px = cx - x / p.horiz_pitch;
  } else {
    return;
  }
  // The edge pixels themselves count as outside: with 32 pixels, 0 and 31 are refused. x, z, px
  // and pz keep the computed values.
  if (pz <= 0.0f || pz >= static_cast<float>(p.np_vert - 1) || px <= 0.0f ||
      px >= static_cast<float>(p.np_horiz - 1))
    ierr = -1;
}

// Uses the cylinder formulas whatever ipsd holds. With mode 0 or more, ga enters as the detector
// angle and leaves as the gamma of the pixel. ierr is written only on failure, so it must be 0 on
// entry.
void j47psd(int mode, float& ga, float& nu, float& px, float& pz, int& ierr) {
  const psd_parameters& p = psd;
  const float cx = 0.5f * static_cast<float>(p.np_horiz - 1);
  const float cz = 0.5f * static_cast<float>(p.np_vert - 1);
  if (mode >= 0) {
    const float xx = (cx - px) * p.horiz_pitch + p.x_offset;
    const float a = (cz - pz) * p.vert_pitch / p.distance;
    const float yy = p.distance * std::cos(a) + p.y_offset;
    const float zz = p.distance * std::sin(a) + p.z_offset;
    ga = ga + atan2d(xx, yy);
    nu = atan2d(zz, std::sqrt(xx * xx + yy * yy));
    return;
  }
  // Puts the ray at xx = 0, that is at the detector angle, so ga is not used.
  px = cx + p.x_offset / p.horiz_pitch;
  if (px <= 0.0f || px >= static_cast<float>(p.np_horiz - 1)) {
    ierr = -1;
    return;
  }
  const double arc = static_cast<double>(nu) * rad_per_deg -
                     std::asin((cosd(nu) * p.z_offset - sind(nu) * p.y_offset) / p.distance);
  pz = static_cast<float>(cz - arc * p.distance / p.vert_pitch);
  if (pz <= 0.0f || pz >= static_cast<float>(p.np_vert - 1)) ierr = -1;
}

// Here xpix and zpix count from the detector centre and may be negative, down to -nx/2 and -nz/2.
// ierr is written only on failure.
void sxdpsd(int mode, float gd, float& wave, float& nu, float& ga, float& x, float& z, float& xpix, float& tof,
            float& zpix, int& ierr) {
  const tof_detector_parameters& t = tof_detector;
  const float hx = static_cast<float>(t.nx / 2), hz = static_cast<float>(t.nz / 2);
  if (mode >= 0) {
    if (std::fabs(xpix) > hx || std::fabs(zpix) > hz) {
      ierr = -1;
      return;
    }
    x = xpix * t.width / static_cast<float>(t.nx);
    z = zpix * t.height / static_cast<float>(t.nz);
    const float xx = x + t.x_offset, yy = t.y_offset + t.distance, zz = t.z_offset + z;
    ga = atan2d(xx, yy) + gd;
    nu = atan2d(zz, std::sqrt(xx * xx + yy * yy));
    wave = (t.time_offset + tof) * t.time_factor / (std::sqrt(xx * xx + yy * yy + zz * zz) + t.flight_path);
    return;
  }
  const float d = ga - gd;
  // At 90 degrees or more from the detector normal the ray does not meet the plane, and the
  // tangent would give a false point.
  if (std::fabs(d) >= 90.0f) {
    ierr = -1;
    return;
  }
  const float yy = t.y_offset + t.distance;
  const float tg = tand(d);
  const float xx = tg * yy;
  x = xx - t.x_offset;
  xpix = x * static_cast<float>(t.nx) / t.width;
  const float zz = tand(nu) * std::sqrt(tg * tg + 1.0f) * yy;
  z = zz - t.z_offset;
  zpix = z * static_cast<float>(t.nz) / t.height;
  if (std::fabs(xpix) > hx || std::fabs(zpix) > hz) {
    ierr = -1;
    return;
  }
  tof = (t.flight_path + std::sqrt(xx * xx + yy * yy + zz * zz)) * wave / t.time_factor - t.time_offset;
}

void get_z1_from_pixel(int iv, int ih, const sxtal_numor& num, vec3f& z1) {
  const float phi = num.angles[0], chi = num.angles[1], omega = num.angles[2], gamma = num.angles[3];
  float ga = 0, nu = 0, x = 0, z = 0;
  float px = static_cast<float>(ih), pz = static_cast<float>(iv);
  int ierr = 0;
  j47amd(1, gamma, ga, nu, x, z, px, pz, ierr);  // a pixel off the detector still gives its direction
  // The wavelength comes from Current_Orient, not from num.
  z1frmd(Current_Orient.wave, chi, phi, ga, omega, nu, z1);
}
