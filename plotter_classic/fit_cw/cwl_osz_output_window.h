// cwl_osz_output_window: the result window of a constant-wavelength fit.
// Per peak the standard deviations of width and mixing, the maximum, the
// Voigt decomposition and the integral breadths; the agreement factors; and,
// with a resolution function, the intrinsic (sample) profile components.
// The same per-peak results go to the appended result files _PF.REF,
// _PF.IRF, _PF.RST and _PF.IPC beside the data.
#pragma once
#include <string>

namespace vexmira::fit_cw {

// chi2 the final chi-square, n points with observed and calculated values
// and the fit's weights. Appends to the result window (created by the first
// fit) and writes this fit's block of each result file. false when a file
// could not be written (its box was shown) or a root search failed.
bool cwl_osz_output_window(float chi2, int n, const float* yobs, const float* ycalc, const float* w);

// Agreement factors (percent), summed in double precision. rexp is
// negative when n does not exceed the refined parameters (shown as stars).
struct agreement {
  double rp = 0, rwp = 0, rexp = 0;
};
agreement agreement_factors(int n, const float* yobs, const float* ycalc, const float* w, int refined);

// One block of an appended result file. The file is rewritten whole through
// a temporary: its text up to this job's previous block when the fit is a
// repeat (fit_done), else all of it; the header first when the file is new;
// then the block. Earlier fits stay. false (and a box) when it fails.
bool write_result_block(const std::string& path, const std::string& header_when_new, const std::string& block,
                        bool repeat);
// Forgets where the previous blocks began (a new fitting mode).
void forget_result_blocks();

// Voigt decomposition of width h and mixing eta (0 to 1): q, HL, HG by the
// TCH roots on the constant-wavelength job's work values (the time-of-flight
// results use it too). false when a root search bracketed nothing (read_ok
// cleared, box shown).
bool decompose(float h, float eta, float& hg, float& hl);

// A scrolling text window of a fit, placed in fractions of the screen, with
// the plotter's icon; text marked in it goes to the plotter's drag call-back
// (copied to the clipboard). Its handle, -1 when none is free.
int fit_text_window(const std::string& title, double left, double top, double width, double height);
// The result window shared by the constant-wavelength and time-of-flight
// results: created with this title at 0.5, 0.05 (0.45 x 0.35 of the screen)
// when it does not exist, else the one kept in the plotter state.
int result_window(const std::string& title);

}  // namespace vexmira::fit_cw
