// tof_osz_output_window: the result window of a time-of-flight fit (the
// window the constant-wavelength results share) and this fit's block of
// _PF.REF beside the data: per peak its d-spacing, variance, width, rates,
// mixing and Voigt decomposition with integral breadths; the agreement
// factors; the list of output files.
#pragma once
#include <string>

namespace vexmira::fit_tof {

// chi2 the final chi-square, n points with observed and calculated values
// and the fit's weights. Sets the job code from fit_data_file, appends to
// the window and to _PF.REF (a repeated fit adds a block). A peak with eta
// outside 0 to 1 or a negative variance has no decomposition: its line shows
// stars there and the report goes on. false when _PF.REF could not be
// written (its box was shown) or a root search failed.
bool tof_osz_output_window(float chi2, int n, const float* yobs, const float* ycalc, const float* w);

// The two lines of one peak i (with their ends), as shown and written.
std::string tof_peak_lines(int i);

}  // namespace vexmira::fit_tof
