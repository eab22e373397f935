// sxtal_geom: single-crystal diffractometer geometry after Busing & Levy (1967),
// Acta Cryst. 22, 457: the frames of a scattering vector, four-circle and
// normal-beam angles, area-detector pixels, UB matrices and cells, the azimuth
// psi and the flat-cone setting.
//
// Frames: z1 = UB.h (phi axis), z2 = PHI.z1, z3 = CHI.z2, z4 = OM.z3 (laboratory:
// beam along +y, z up). Angles in degrees, single precision. The operations keep
// no state (the detector records below excepted) and report through an integer
// code, 0 meaning success.
#pragma once
#include <array>
#include <optional>
#include <span>

#include "base/small_matrix.h"          // vec3f, mat3f
#include "patterns/brenvik_instrm_data.h"  // Current_Orient, Current_Instrm, sxtal_numor
#include "text/crystal_types.h"          // crystal_cell: genb

// ==== ROTATIONS AND FRAMES ====

void phi_mat(float ph, mat3f& m);   // rows (c, s, 0), (-s, c, 0), (0, 0, 1); also OM(om)
void chi_mat(float ch, mat3f& m);   // rows (c, 0, s), (0, 1, 0), (-s, 0, c)
void psi_mat(float psi, mat3f& m);  // rows (1, 0, 0), (0, c, -s), (0, s, c)

// x - 360 trunc((x + 180 sgn x) / 360) in single precision: -180..180, 180
// itself becoming -180 and -180 becoming 180.
float reduce_one_turn(float x);

void z2frz1(const vec3f& z1, float ph, vec3f& z2);
void z3frz1(const vec3f& z1, float ch, float ph, vec3f& z3);
void z4frz1(const vec3f& z1, float om, float ch, float ph, vec3f& z4);
void z1frz2(const vec3f& z2, float ph, vec3f& z1);
void z1frz3(const vec3f& z3, float ch, float ph, vec3f& z1);
void z1frz4(const vec3f& z4, float om, float ch, float ph, vec3f& z1);
// Scattering vector of a detector direction (gamma, nu): (cos nu sin ga,
// cos nu cos ga - 1, sin nu) / wave.
void z4frgn(float wave, float ga, float nu, vec3f& z4);
// Omega-axis vector of a normal-beam setting.
void z1frnb(float wave, float ga, float om, float nu, vec3f& z1);
// Phi-axis vector of a four-circle with a detector moving in gamma and nu.
void z1frmd(float wave, float ch, float ph, float ga, float om, float nu, vec3f& z1);
// Phi-axis vector of a four-circle setting with the detector at 2theta.
void z1frfc(float wave, float tth, float om, float ch, float ph, vec3f& z1);
// The same vector in closed form.
void get_z1_j2angls(float wave, float tth, float om, float ch, float ph, vec3f& z1);

// ==== ANGLES ====

// chi and phi that bring z1 into the equatorial plane along +x.
void equatorial_chi_phi(const vec3f& z1, float& ch, float& ph);
// ds = 1/|z1|, th the Bragg angle; ierr 1: |z1| <= 1.0E-4 (ds = th = 0),
// 2: sin theta > 1 (th = 0).
void get_dspacing_theta(float wave, const vec3f& z1, float& ds, float& th, int& ierr);
// Bisecting setting; on failure (codes of get_dspacing_theta) all four zero.
void angs_4c(float wave, const vec3f& z1, float& tth, float& om, float& ch, float& ph, int& ierr);
// d-spacing and Bragg angle from the cell (a, b, c, alpha, beta, gamma). Writes
// ierr only on failure: -1 degenerate angles, 1 1/d^2 <= 0, 2 beyond reach.
void dspace(float wave, const vec3f& hkl, const std::array<float, 6>& cell, float& ds, float& th, int& ierr);
// Normal-beam angles of an omega-axis vector; codes of get_dspacing_theta, -1
// vector along the axis, -2 omega has no solution.
void get_angs_nb(float wave, const vec3f& z, float& ga, float& om, float& nu, int& ierr);
void get_gaomnu_frchiphi(float wave, const vec3f& z1, float ch, float ph, float& ga, float& om, float& nu,
                         int& ierr);
// Wavelength and detector angles of a laboratory vector; writes ierr = 1 only
// on failure (ga = nu = 0).
void get_waveganu_frz4(const vec3f& z4, float& wave, float& ga, float& nu, int& ierr);
// Normal-beam angles (gamma, omega, nu, sense x theta) of reflection hkl; sense
// 0 becomes 1. ierr 4 zero vector, 1 beyond reach, 2 on the omega axis, 3 no
// gamma. angles must hold 4 or more values; all are zeroed first.
void normal_beam_angles(float wave, const mat3f& ub, const vec3f& hkl, int& sense, std::span<float> angles,
                        int& ierr, const vec3f* offsets = nullptr);
// Four-circle setting with the detector at the fixed elevation nu; all four
// outputs zero on failure.
void fixdnu(float wave, const vec3f& z1, float nu, float& ch, float& ph, float& ga, float& om, int& ierr);
// Four-circle (tth, om, ch, ph) to normal-beam (ga, om, nu); ierr 1, 2, 3 when
// an intermediate sine or cosine exceeds 1.
void s4cnb(std::span<const float> fourc, std::span<float> nb, int& ierr);
// Normal-beam (ga, om, nu) to four-circle (tth, om, ch, ph).
void snb4c(std::span<const float> nb, std::span<float> fourc);

// ==== AREA DETECTORS ====

struct psd_parameters {
  float x_offset = 0;
  float z_offset = 0;
  float distance = 0;
  float y_offset = 0;
  float horiz_pitch = 0;
  float vert_pitch = 0;
  int np_horiz = 0;
  int np_vert = 0;
  int ipsd = 0;  // 1 cylindrical, 2 flat
};

struct tof_detector_parameters {
  float flight_path = 0;
  float distance = 0;
  float width = 0;
  float height = 0;
  float x_offset = 0;
  float y_offset = 0;
  float z_offset = 0;
  float time_offset = 0;
  float time_factor = 0;
  int nx = 0;
  int nz = 0;
};

inline psd_parameters psd;
inline bool psd_set = false;
// Filled by its user before sxdpsd.
inline tof_detector_parameters tof_detector;

// psd from the detector of Current_Instrm.
void set_psd();
// mode >= 0: pixel (px, pz) -> (ga, nu) and detector coordinates (x, z);
// mode < 0: (ga, nu) -> (x, z, px, pz), ierr -1 for a pixel off the detector.
void j47amd(int mode, float gd, float& ga, float& nu, float& x, float& z, float& px, float& pz, int& ierr);
// Cylindrical detector whose horizontal pixel does not follow gamma. mode >= 0:
// pixel -> angles (ga in: arm angle); mode < 0: angles -> pixel. Writes -1 only.
void j47psd(int mode, float& ga, float& nu, float& px, float& pz, int& ierr);
// Time-of-flight detector. mode >= 0: (xpix, zpix, tof) -> (ga, nu, wave, x, z);
// mode < 0: (ga, nu, wave) -> (x, z, xpix, zpix, tof). Writes -1 only.
void sxdpsd(int mode, float gd, float& wave, float& nu, float& ga, float& x, float& z, float& xpix, float& tof,
            float& zpix, int& ierr);
// Phi-axis scattering vector of pixel (horizontal ih, vertical iv) of a run's
// detector position, with the wavelength of Current_Orient.
void get_z1_from_pixel(int iv, int ih, const sxtal_numor& num, vec3f& z1);

// ==== UB MATRIX AND CELL ====

// v = v/|v|, ierr 0; ierr -1 and v unchanged when v.v <= 0.
void normal(vec3f& v, int& ierr);
// Orthonormal triad t = (va, vb in the plane of va and vb, va x vb); va and vb
// become its first two columns. ierr -1 for a zero or parallel pair (t unwritten).
void triple(vec3f& va, vec3f& vb, mat3f& t, int& ierr);
// Azimuth references: r1 = ub.(0,0,1), or ub.(0,1,0) for vhkl along (0,0,1); r4 = (0,0,1).
void refvec(const vec3f& vhkl, const mat3f& ub, vec3f& r1, vec3f& r4, int& ierr);
// B matrix of the cell (upper triangular).
void genb(const crystal_cell& cell, mat3f& b);
// UB from reflections h1, h2 observed along the phi-frame directions u1, u2;
// zero ub and ierr -1 for parallel or zero vectors.
void genub(const mat3f& b, const vec3f& h1, const vec3f& h2, const vec3f& u1, const vec3f& u2, mat3f& ub,
           int& ierr);
// Four-circle setting of hkl for a geometry code; wave, ub and the code are
// taken from Current_Orient and Current_Instrm unless all three are given.
// ierr 1: beyond reach or 2theta outside the motor range.
void calang(const vec3f& hkl, float& tth, float& om, float& ch, float& ph, int& ierr,
            std::optional<float> wave = std::nullopt, const mat3f* ub = nullptr,
            std::optional<int> igeom = std::nullopt);
// Direct and reciprocal cells of a UB matrix, with a report on the unit.
void cell_fr_ub(const mat3f& ub, int lun, std::array<float, 6>* dcel = nullptr,
                std::array<float, 6>* rcel = nullptr);

// ==== AZIMUTH AND FLAT CONE ====

// psi of the setting (om, ch, ph) of reflection z1 with reference vhkl;
// psi unwritten on failure.
void calc_psi(const vec3f& vhkl, const vec3f& z1, float om, float ch, float ph, const mat3f& ub, float& psi,
              int& ierr);
// The setting that realises psi, starting from (om, ch, ph); unchanged on failure.
void calc_om_chi_phi(const vec3f& vhkl, const vec3f& z1, float psi, const mat3f& ub, float& om, float& ch,
                     float& ph, int& ierr);
// Flat-cone setting of z1 with the crystal turned about the direct axis vrot
// (negated when it points away from z1). ierr -1 beyond reach of the cone, -2
// no elevation, or the codes of the operations used; six angles zero on failure.
void flat_cone(float wave, const vec3f& z1, const mat3f& ub, vec3f& vrot, float& psi, float& ch, float& ph,
               float& ga, float& om, float& nu, int& ierr);
