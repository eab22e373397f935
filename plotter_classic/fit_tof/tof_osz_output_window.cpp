// The result window of a time-of-flight fit and its _PF.REF block.
#include "plotter_classic/fit_tof/tof_osz_output_window.h"

#include <cmath>
#include <string_view>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/fit_cw/cwl_osz_output_window.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_output_files.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_tof {

namespace {
namespace td = tof_diffraction;
constexpr float pi = 3.14159265f;
const std::string stars = "        ******";  // an F14.4 field without a value

std::string base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}
// Cuts at the last dot only: run.a.dat becomes run.a, and a name without a dot is returned whole.
std::string without_extension(const std::string& name) {
  const auto dot = name.find_last_of('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// The header of the peak table, shown and written trimmed.
const std::string& peak_header() {
  static const std::string h =
      std::string("!    TOF-Bragg          d(A)     Intensity      Variance          FWHM") +
      "         Alpha          Beta           Eta         HG**2            HG            HL" +
      "        beta*G        beta*L         beta*";
  return h;
}

// The per-peak line; false when a root search failed (box shown).
bool peak_lines(int i, std::string& out) {
  // out is assigned only at the very end, so after a failure the caller's string is unchanged.
  const td::job_record& j = td::job();
  const auto& v = j.tof_state;
  auto val = [&](int k) { return v.param_values[static_cast<std::size_t>(k - 1)]; };
  auto sig = [&](int k) { return v.param_sigmas[static_cast<std::size_t>(k - 1)]; };
  const int k = td::peak_param(i);
  const float t = val(k), inten = val(k + 1);
  const float d = j.dtt1 != 0 ? t / j.dtt1 : 0.0f;
  const float d2 = d * d;
  // The peak's full variance, its own shift included, whereas peak_sigma2 of the model holds the
  // global law alone.
  const float var = val(3) * d2 * d2 + val(4) * d2 + val(5) + val(k + 2);
  const float alpha = val(1) + val(k + 3), beta = val(2) + val(k + 4), eta = val(6) + val(k + 5);
  std::string line = ffmt("(4f14.4)", t, d, inten, var);
  // Takes off the line end that ffmt adds, so the pieces join into one table line.
  line.pop_back();
  // A negative variance has no width; eta outside 0 to 1 no decomposition.
  const bool has_width = var >= 0;
  // A variance of 4 gives a FWHM of 4.71. A variance of exactly 0 prints a width of 0 here but
  // stars in the decomposition columns, because of the h > 0 test below.
  const float h = has_width ? std::sqrt(8.0f * std::log(2.0f) * var) : 0.0f;
  if (has_width) {
    std::string f = ffmt("(f14.4)", h);
    f.pop_back();
    line += f;
  } else {
    line += stars;
  }
  std::string r = ffmt("(3f14.4)", alpha, beta, eta);
  r.pop_back();
  line += r;
  if (has_width && h > 0 && eta >= 0 && eta <= 1) {
    float hg = 0, hl = 0;
    if (!fit_cw::decompose(h, eta, hg, hl)) return false;
    // Integral breadths, that is area over height: pi/2 times the FWHM for the Lorentzian part and
    // about 1.0645 times it for the Gaussian.
    const float beta_l = 0.5f * pi * hl;
    const float beta_g = 0.5f * hg * std::sqrt(pi / std::log(2.0f));
    // Breadth of the pseudo-Voigt itself. It meets the two pure cases: eta 1 leaves pi/2 * h and
    // eta 0 about 1.0645 * h.
    const float beta_v = (0.5f * pi * h) / (eta + (1 - eta) * std::sqrt(pi * std::log(2.0f)));
    std::string f = ffmt("(6f14.4)", hg * hg, hg, hl, beta_g, beta_l, beta_v);
    f.pop_back();
    line += f;
  } else {
    for (int m = 0; m < 6; ++m) line += stars;
  }
  // The second line holds the standard deviations of position and intensity; 14x skips the d
  // column so that each stands under its value.
  out = macros::line_of(line) + "\n" + macros::line_of(ffmt("(f14.4,14x,f14.4)", sig(k), sig(k + 1))) + "\n";
  return true;
}
}  // namespace

std::string tof_peak_lines(int i) {
  std::string s;
  // The result flag is dropped: a peak whose root search failed yields an empty string.
  peak_lines(i, s);
  return s;
}

bool tof_osz_output_window(float chi2, int n, const float* yobs, const float* ycalc, const float* w) {
  auto& p = vexmira_params;
  auto& j = td::job();
  const std::string data = p.fit_data_file.str();
  // Set before anything is written, since the path of the _PF.REF file is built from it.
  j.job_code = tof_job_code_of(data);
  const std::string& code = j.job_code;

  const int win = fit_cw::result_window("Time of flight data profile refinement: ");
  auto say = [&](const std::string& t) { kit::rw::write_scroll_line(win, macros::line_of(t)); };
  auto say_lines = [&](const std::string& block) {
    std::size_t at = 0;
    // A line end at the close of the block adds no empty line, and an empty block shows nothing.
    while (at < block.size()) {
      const auto end = block.find('\n', at);
      say(block.substr(at, end - at));
      at = end == std::string::npos ? block.size() : end + 1;
    }
  };

  const std::string name = base_name(data);
  std::string ref_title = " => TITLE: ";
  if (p.fit_from_file != 0) {
    ref_title += name;
  } else {
    std::string t = p.current_file_name.str();
    // Brings the title to exactly 256 characters, padding a short one and cutting a long one.
    t.resize(256, ' ');
    ref_title += t;
  }
  // The leading line end separates this block from one already in the file.
  std::string ref = "\n" + ref_title + "\n";

  // After an earlier fit two blank lines set this report apart in the shared window.
  if (p.fit_done != 0) {
    say("");
    say("");
  }
  say(" Data file            : " + data);
  if (p.fit_from_file != 0) {
    say(" Input parameters file: " + p.fit_input_file.str());
    say(" ");
    say(" => TITLE: " + name);
  } else {
    say(" ");
    say(" => TITLE: " + p.current_file_name.str());
  }
  say("! TOF(init)    TOF(fin)    No. of Peaks ");
  say(ffmt("(2f12.4,i9)", j.xmin, j.xmax, j.n_peaks));
  say(ffmt("(f14.6,a)", j.dtt1, "  <=  d to T.O.F. coefficient"));
  say_lines(tof_job_lines());
  say("");
  say(peak_header());
  ref += macros::line_of(peak_header()) + "\n";

  bool ok = true;
  for (int i = 1; i <= j.n_peaks; ++i) {
    std::string lines;
    if (!peak_lines(i, lines)) {
      ok = false;  // the block ends after the peaks before it
      break;
    }
    say_lines(lines);
    ref += lines;
  }
  // Written before ok is tested, so the peaks finished ahead of a failed root search still reach
  // the file; only the agreement factors and the file list are then left out.
  if (!fit_cw::write_result_block(code + "_PF.REF", "", ref, false)) return false;
  if (!ok) return false;

  const auto a = fit_cw::agreement_factors(n, yobs, ycalc, w, j.tof_conditions.refined_count);
  say("!");
  // These two are shown at their full 256-character width.
  auto say_wide = [&](std::string t) {
    if (!t.empty() && t.back() == '\n') t.pop_back();
    t.resize(256, ' ');
    kit::rw::write_scroll_line(win, t);
  };
  say_wide("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
  // A negative rexp marks a value that cannot be given; ten stars fill its f10.4 field, so chi2
  // keeps its column.
  if (a.rexp < 0)
    say_wide(ffmt("(2f10.1,2x,a,2x,g14.6)", a.rp, a.rwp, std::string(10, '*'), chi2));
  else
    say_wide(ffmt("(2f10.1,2x,f10.4,2x,g14.6)", a.rp, a.rwp, a.rexp, chi2));
  say(" ");
  say(" Output files:");
  const std::string stem = without_extension(name);
  say("    . " + stem + "_PF.new:  input file with refined parameters ");
  say("    . " + stem + "_PF.out:  summary of the fitting procedure");
  say("    . " + stem + "_PF.ref:  refined profile parameters (positions, intensities, H ... )");
  return true;
}

}  // namespace vexmira::fit_tof
