// pseudo_voigt_mod: pseudo-Voigt peak shapes. The Thompson-Cox-Hastings
// combination of Gaussian and Lorentzian widths into one width and mixing
// parameter with its derivatives, the shape at unit full width at half
// maximum (and with peak value 1) with its derivatives, and de Keijser's split
// of a pseudo-Voigt into the widths of the equivalent Voigt function.
//
// Every width is a full width at half maximum; x2 is the square of the
// distance from the centre in units of the width. All single precision, with
// the published constants as single-precision numbers.
#pragma once

// TCH worker by mode: 0 computes H and q = Hl/H (and eta when given); 1 takes
// H and stores dH/dHg and dH/dHl when both are given; 2 takes q and stores
// deta/dq when given; any other mode does nothing.
void g_tch(int mode, float hg, float hl, float& h, float& q, float* eta = nullptr, float* dh_dhg = nullptr,
           float* dh_dhl = nullptr, float* deta_dq = nullptr);
// TCH width H and mixing parameter eta (at least 1.0E-6) of widths Hg, Hl.
void tch(float hg, float hl, float& h, float& eta);
// The four TCH derivatives at Hg, Hl with the width H of tch.
void dtch(float hg, float hl, float h, float& dh_dhg, float& dh_dhl, float& deta_dhg, float& deta_dhl);
// Pseudo-Voigt of unit full width at half maximum.
float pv_w1(float eta, float x2);
// Minus the derivative of pv_w1 with respect to x2.
float dpv_x(float eta, float x2);
// The derivative of pv_w1 with respect to eta.
float dpv_e(float x2);
// Pseudo-Voigt with peak value 1.
float pv_nn(float eta, float x2);
// The derivative of pv_nn with respect to eta.
float dpv_enn(float x2);
// Gaussian and Lorentzian widths of the Voigt function equivalent to a
// pseudo-Voigt of width H and mixing eta. Beyond the Lorentzian limit (eta
// above 1) the split is all Lorentzian.
void keijser(float h, float eta, float& hg, float& hl);
