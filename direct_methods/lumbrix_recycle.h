// lumbrix_recycle: structure factors of the point atoms of the peak list and
// the Fourier-recycling coefficients of the single-crystal path.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The structure factor of (h, k, l) from the NAT atoms of posi (type IPTYP,
// position XP, YP, ZP, weight OCP) under the NSYM operators of sca, every
// angle rounded to whole degrees and read from the sine table. f[t - 1] is
// the scattering power of atom type t. f2 gets A^2 + B^2 (A doubled, B 0 in a
// centrosymmetric group); phase gets nint(57.29578 atan2(B, A)) when f2 is
// not 0 and is left alone otherwise. centric gets the number (2..NSYM) of the
// first operator after the identity that turns the indices into their
// negatives, 0 when none does.
void gcalc(int h, int k, int l, const float* f, int& phase, float& f2, int& centric);

// The Fourier-weight of one reflection: x = Fc Fo / (T sum_F - sum_P) when
// T sum_F > sum_P (else the weight is 1); acentric reflections (acentric
// true) take 0.5658 X - 0.1304 X^2 + 0.0106 X^3 of X = 2x below 6, the others
// tanh x below 4, and 1 above.
float recycling_weight(float fc, float fo, float t, float sum_f, float sum_p, bool acentric);

// What wfc012 found, for the tests: the reflections read from E.TMP and the
// ones left out because the model gives them no structure factor.
struct wfc012_counts {
  int read = 0;
  int zero = 0;
};
inline wfc012_counts wfc012_last;

// The recycling step: for every record of E.TMP with E sqrt(eps) at least
// etrunc, the model's Fc = |F| exp(-BO s^2) from the peak list, the weighted
// coefficient (2 W Fo - Fc in a non-centrosymmetric group, W Fo in a
// centrosymmetric one, Fo = F / SK) at the model's phase goes to code + ".FAS"
// (written through a temporary and renamed); a reflection the model gives no
// structure factor is left out. rval = 1000 (1 - (sum sqrt(Fc Fo))^2 /
// (sum Fc sum Fo)), 1000 when no reflection passes; nref the coefficients
// written. False (lumbrix_error raised) when E.TMP cannot be read or the
// phase file cannot be written.
bool wfc012(float& rval, float etrunc, int& nref, const std::string& code);

}  // namespace lumbrix
