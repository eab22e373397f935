// cwl_output_files: the result files of a constant-wavelength fit beside the
// fitted data file: the refined copy of the peak-list input (_PF.new) and
// the observed and calculated profiles (_PF.OSZ), written whole by a
// temporary and a rename; and the per-peak line layouts of the appended
// files (_PF.REF, _PF.IRF, _PF.RST) that the result window writes.
#pragma once
#include <string>
#include <string_view>

namespace vexmira::fit_cw {

// The job code of a data path: the whole path up to the last "." of its
// file name (a "." in a folder name does not count), or "vmzr" when the
// file name has none.
std::string job_code_of(std::string_view data_path);

// Writes job code + "_PF.new" and the data path's base + "_PF.OSZ" from the
// job of cw_diffraction_pv and the n fitted points. chi2 is the fit's final
// reduced chi-square. A file that cannot be written gives the box
// "! Problem writing <file> !" and false; nothing half-written is left.
bool cwl_output_files(int n, const float* x, const float* yobs, const float* ycalc, int data_format, float chi2);

// The texts of the two files (what cwl_output_files writes).
std::string pf_new_text(float chi2);
std::string pf_osz_text(int n, const float* x, const float* yobs, const float* ycalc);

// Per-peak lines (each with its line end) of the appended result files.
// Decomposed peaks carry HG**2, HG, HL and the breadths; the others stars.
struct peak_result {
  float position = 0, sigma_position = 0, intensity = 0, sigma_intensity = 0;
  float fwhm = 0, sigma_fwhm = 0, eta = 0, sigma_eta = 0;
  bool decomposed = false;
  float hg2 = 0, hg = 0, hl = 0, beta_g = 0, beta_l = 0, beta = 0, imax = 0;
};
std::string ref_line(const peak_result& r);
std::string irf_line(const peak_result& r, float s_l, float d_l);
std::string rst_line(const peak_result& r, float wavelength);

}  // namespace vexmira::fit_cw
