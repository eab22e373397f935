// The result window of a constant-wavelength fit and the appended result files.
#include "plotter_classic/fit_cw/cwl_osz_output_window.h"

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_output_files.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/treatment/math.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;
constexpr float pi = 3.14159265f;
constexpr float rad = 0.0174532924f;
const std::string stars = "    ******";

// Where this run's last block of each result file began.
std::map<std::string, std::size_t>& block_starts() {
  // One map shared by write_result_block and forget_result_blocks, with the file path as key and a
  // byte offset as value. It lives as long as the program runs.
  static std::map<std::string, std::size_t> starts;
  return starts;
}

std::string file_text(const std::string& path, bool& exists) {
  // Read as binary so that line ends are not converted; the block offsets count the bytes as they
  // stand in the file.
  std::ifstream in(path, std::ios::binary);
  exists = static_cast<bool>(in);
  if (!exists) return {};
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Cuts at the last '/', so "run/a.dat" gives "a.dat"; a path without one comes back unchanged.
std::string base_name(std::string_view path) {
  const auto slash = path.find_last_of('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

// Splits a profile of total width h and mixing eta into its Gaussian and Lorentzian widths by two
// root searches. The searched functions take just the trial value, so the known quantities reach
// them through the work fields of the job, which must be set before each search. Callers pass an h
// of at least 1e-6 and an eta from 0 to 1. On false, hg and hl must not be used.
bool decompose(float h, float eta, float& hg, float& hl) {
  auto& j = cw::job();
  auto& p = vexmira_params;
  j.fwhm_work = h;
  j.eta_work = eta;
  // The mixing polynomial at q = 1 rounds to just below 1 in single
  // precision, so eta = 1 brackets no root there: it is q = 1 itself.
  float q = 1;
  if (treatment::feta(1.0f) < 0) {
    q = treatment::zbrent(treatment::feta, 0.0f, 1.0f, 1.0e-6f);
    // A failed search shows in read_ok, so it is tested after each one, before the root is used.
    if (p.read_ok == 0) return false;
  }
  j.q_work = q;
  // q is the Lorentzian share of the total width, and the search for the Gaussian width needs the
  // resulting hl.
  hl = q * h;
  j.hl_work = hl;
  hg = treatment::zbrent(treatment::fgau, 0.0f, h, 1.0e-6f);
  if (p.read_ok == 0) return false;
  j.hg_work = hg;
  return true;
}

namespace {
// Integral breadth, the area divided by the height, of a Lorentzian: a width of 0.2 gives 0.314.
float beta_l_of(float hl) { return 0.5f * pi * hl; }
// The same for a Gaussian, where a width of 0.2 gives about 0.213.
float beta_g_of(float hg) { return 0.5f * hg * std::sqrt(pi / std::log(2.0f)); }

// The header of the intrinsic-profile block; `window` adds the IRESO line.
std::vector<std::string> ipc_header(bool window) {
  const auto& p = vexmira_params;
  std::vector<std::string> h;
  h.push_back("! ");
  h.push_back("! => Data file name: " + p.current_data_file.str());
  h.push_back("!");
  h.push_back("!" + std::string(94, '-'));
  h.push_back("!  Instrumental resolution function is defined :");
  h.push_back("!  intrinsic profile components can be determined.");
  if (!p.irf_file.str().empty()) h.push_back("!  IRF file: " + p.irf_file.str());
  if (window) h.push_back(macros::line_of(ffmt("(a,i1)", "!  IRESO = ", p.ireso)));
  h.push_back("!");
  if (p.ireso == 1) {
    h.push_back("!  IRF: HGi**2 = U.tan**2(theta) + V.tan(theta) + W");
    h.push_back("!       HLi    = X.tan(theta) + Y/cos(theta) + Z");
    h.push_back(macros::line_of(
        ffmt("(3(a,f7.4))", "!  with: U = ", p.u_inst, ";  V = ", p.v_inst, ";  W = ", p.w_inst)));
    h.push_back(macros::line_of(
        ffmt("(3(a,f7.4))", "!        X = ", p.x_inst, ";  Y = ", p.y_inst, ";  Z = ", p.z_inst)));
  }
  h.push_back("!");
  h.push_back("! The following items are output:");
  h.push_back("!  d* : reciprocal distance,   HGo, HGi: observed and instrumental Gaussian FWHM");
  h.push_back("!                              HLo, HLi: observed and instrumental Lorentzian FWHM");
  h.push_back("!                    betaG*, betaL*, beta*: Gaussian, Lorentzian and total Sample Integral Breadth");
  h.push_back("!  \"beta*\" is calculated using the De Keijser formula (J.Appl.Cryst. 1982, 15, 308-31)");
  h.push_back("!  Integral breadths (Beta*) are given in reciprocal lattice units (1/angstroms) x 1000");
  h.push_back("!  Apparent sizes are given in the same units as lambda (angstroms) (Scherrer Formula)");
  h.push_back("!  Apparent size     = 1/beta*");
  h.push_back("!  Max_strain (%%)   = 1/2 beta*_strain * d(hkl)");
  h.push_back("!");
  h.push_back(
      "! Position    d*       HGo     HGi     HG      HLo     HLi     HL     BetaGo*  BetaGi* BetaG*  BetaLo* "
      "BetaLi* BetaL*    Beta*  beta*/(d*)**2  (beta*/d*)**2     app_size   max_strain");
  h.push_back("!");
  // Trailing blanks are removed from each line, so the window and the file get the same text apart
  // from the IRESO line.
  for (auto& l : h) l = std::string(trim_right(l));
  return h;
}

// Instrumental HG, HL at 2theta for the plotter's resolution type; false
// when the resolution gives no width there.
bool instrumental(float two_theta, float& hg, float& hl) {
  auto& p = vexmira_params;
  hg = hl = 0;
  if (p.ireso == -2 || p.ireso == -1 || p.ireso == 1) {
    // Type -1 reads eta from the job: the resolution's own eta at this angle.
    auto& j = cw::job();
    // eta_work also serves decompose, so the value it left there is put back after the call.
    const float eta_keep = j.eta_work;
    // The mixing is a quadratic in 2theta: with coefficients 0.1, 0.01 and 0, an angle of 30 gives
    // 0.4.
    if (p.ireso == -1) j.eta_work = p.x_inst + p.y_inst * two_theta + p.z_inst * two_theta * two_theta;
    treatment::calcul_hg_hl(two_theta, hg, hl);
    j.eta_work = eta_keep;
    return hg >= 0;
  }
  if (p.ireso == 4 || p.ireso == 8) {
    const int n = p.irf_table_points;
    // Interpolation needs at least two points, and the table must really hold the number of points
    // announced.
    if (n < 2 || p.irf_table_2theta.size() < n) return false;
    math::interpolation_cubic_spline(&p.irf_table_2theta(1), &p.irf_table_hg(1), n, two_theta, hg);
    math::interpolation_cubic_spline(&p.irf_table_2theta(1), &p.irf_table_hl(1), n, two_theta, hl);
    return true;
  }
  return true;  // other types: no instrumental part is known
}
}  // namespace

// Sums in double over n points and returns the factors in percent. With a total of 1000 observed
// counts and absolute differences adding up to 50, Rp is 5. A zero total returns the factors as
// they are initialised, since each formula divides by it.
agreement agreement_factors(int n, const float* yobs, const float* ycalc, const float* w, int refined) {
  double sum_abs = 0, sum_w = 0, sum_obs = 0;
  for (int i = 0; i < n; ++i) {
    const double d = static_cast<double>(yobs[i]) - ycalc[i];
    sum_abs += std::fabs(d);
    sum_w += w[i] * d * d;
    sum_obs += yobs[i];
  }
  agreement a;
  if (sum_obs == 0) return a;
  a.rp = 100.0 * sum_abs / sum_obs;
  // The divisor is the plain sum of the observed values, which equals the usual weighted sum of
  // their squares when each weight is 1/yobs.
  a.rwp = 100.0 * std::sqrt(sum_w / sum_obs);
  // 100 points with 10 refined parameters and a total of 1000 give 30. When the points do not
  // outnumber the parameters, -1 marks the value as undefined, and the result window prints
  // asterisks for it.
  a.rexp = n > refined ? 100.0 * std::sqrt((n - refined) / sum_obs) : -1.0;
  return a;
}

bool write_result_block(const std::string& path, const std::string& header_when_new, const std::string& block,
                        bool repeat) {
  // The file is read whole, changed in memory and written back whole. A new file begins with the
  // header, an existing one keeps what it has, and a repeated fit replaces its own last block
  // instead of adding a second.
  bool exists = false;
  std::string text = file_text(path, exists);
  if (!exists) text = header_when_new;
  auto& starts = block_starts();
  const auto at = starts.find(path);
  // A repeat takes back its own previous block (only one this run wrote).
  if (repeat && exists && at != starts.end() && at->second <= text.size()) text.resize(at->second);
  // Must be noted before the block is added. If the file held 500 bytes, the block starts at 500,
  // and a repeat cuts the text back to 500 before adding the new one. In a new file the start lies
  // after the header, so a repeat keeps the header.
  starts[path] = text.size();
  text += block;
  if (kit::os::replace_file(path, text)) return true;
  vexmira_params.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Profile fitting");
  return false;
}

// Afterwards the next write to any file appends, even for a repeat, because no earlier start is
// known.
void forget_result_blocks() { block_starts().clear(); }

int fit_text_window(const std::string& title, double left, double top, double width, double height) {
  kit::rw::window_spec s;
  s.title = title;
  s.left = left, s.top = top, s.width = width, s.height = height;
  s.icon = vexmira_icon;
  s.mouse = drawing::drag_proc;
  s.mouse_mask = kit::rw::mouse_text_mark;
  return kit::rw::create_window(s);
}

int result_window(const std::string& title) {
  auto& p = vexmira_params;
  // The stored handle can outlive its window, so its existence is checked too. A window still open
  // is reused and keeps its old title.
  if (p.fit_output_window == 0 || !kit::rw::window_exists(p.fit_output_window))
    p.fit_output_window = fit_text_window(title, 0.5, 0.05, 0.45, 0.35);
  return p.fit_output_window;
}

// Writes the fit to the window and to the appended files in one pass: the general parameters, one
// line per peak, the agreement factors and, if asked for, the intrinsic profile. It returns false
// when a width decomposition or a file write fails.
bool cwl_osz_output_window(float chi2, int n, const float* yobs, const float* ycalc, const float* w) {
  auto& p = vexmira_params;
  auto& j = cw::job();
  const auto& v = j.cw_state;
  const std::string data = p.fit_data_file.str();
  // Set before any output, because the reference code taken from it next begins the name of each
  // appended file.
  j.job_code = job_code_of(data);
  const std::string& code = j.job_code;
  // A nonzero fit_done makes this a repeat: the window gets a separator, and the blocks in the
  // files are replaced.
  const bool repeat = p.fit_done != 0;
  const float lambda = p.lambda1;

  const int win = result_window("Constant wavelength data profile refinement:");
  auto say = [&](const std::string& t) { kit::rw::write_scroll_line(win, macros::line_of(t)); };
  auto val = [&](int k) { return v.param_values[static_cast<std::size_t>(k - 1)]; };
  auto sig = [&](int k) { return v.param_sigmas[static_cast<std::size_t>(k - 1)]; };

  if (repeat) {
    say("");
    say(std::string(120, '-'));
    say("");
  }
  say("");
  say(" Data file            : " + data);
  std::string title;
  if (p.fit_from_file != 0) {
    say(" Input parameters file: " + p.fit_input_file.str());
    title = base_name(data);
    say(" ");
    say(" => TITLE: " + title);
  } else {
    title = p.current_file_name.str();
    say(" ");
    say(" => TITLE: " + title);
  }
  say("! 2Theta(in)    2Theta(fin)    No. of Peaks ");
  say(ffmt("(2f12.4,i9)", j.xmin, j.xmax, j.n_peaks));
  say(ffmt("(a,2f14.6)", " => Wave (A)                :", p.lambda1, p.lambda2));
  static const char* const labels[9] = {
      " => Kalph2/Kalph1 ratio     :", " => Asymmetry parameter(S_L):", " => Asymmetry parameter(D_L):",
      " => Parameter  U            :", " => Parameter  V            :", " => Parameter  W            :",
      " => Parameter  Z            :", " => Parameter Eta0          :", " => Parameter  X            :"};
  for (int k = 1; k <= 9; ++k) say(ffmt("(a,2f14.6)", labels[k - 1], val(k), sig(k)));
  say("   Scatt. Variable       Background           Sigma");
  // The background values follow the nine shared parameters, so points 1 and 2 are parameters 10
  // and 11.
  for (int k = 1; k <= j.n_bkg; ++k) say(ffmt("(3f18.4)", j.bkg_pos(k), val(9 + k), sig(9 + k)));
  say("");
  say("!   Position      Sigma     Intensity       Sigma     Shf_FWHM       Sigma     Shf_Eta       Sigma"
      "        FWHM       Sigma         eta       Sigma       HG**2          HG          HL      Beta_G"
      "      Beta_L        Beta        Imax");

  // The blocks of the appended files.
  std::string ref_title = " => TITLE: " + (p.fit_from_file != 0 ? title : [&] {
    std::string t = p.current_file_name.str();
    // Gives the title a fixed width of 256: a shorter one is padded, a longer one cut.
    t.resize(256, ' ');
    return t;
  }());
  std::string ref = "\n" + ref_title + "\n\n" + ref_title + "\n";
  ref += "!   Position      Sigma     Intensity       Sigma       FWHM        Sigma       Eta         Sigma"
         "       HG**2          HG        HL       Beta_G       Beta_L       Beta        Imax\n";
  // write_files sees these texts by reference, so it saves whatever the peak loop has added by the
  // time it is called.
  std::string irf, rst, ipc;
  const bool irf_on = p.irf_output != 0;
  const bool rst_on = p.x_space == 1;
  // The intrinsic components need a loaded resolution function and angular data, besides the
  // user's request.
  const bool ipc_on = p.irf_loaded != 0 && p.ipc_output != 0 && p.x_space == 1;
  auto write_files = [&]() {
    bool ok = write_result_block(code + "_PF.REF", "", ref, repeat);
    if (irf_on)
      ok = write_result_block(code + "_PF.IRF",
                              ffmt("(a)", "! My resolution function: 2theta(deg.)  HG(deg.)   HL(deg.)     S_L    D_L") +
                                  ffmt("(5x,i3,a)", j.n_peaks, "      ! <<== include number of points in the following list"),
                              irf, repeat) &&
           ok;
    if (rst_on) {
      std::string h = ffmt("(a)", "! Vexmira profile fitting results:");
      h += ffmt("(a,a)", "!   data file: ", p.data_file_name.str());
      // Without a usable wavelength there are no d values, so the heading leaves out that column.
      if (lambda > 1.0e-6f) {
        h += ffmt("(a,f8.5)", "!    wave (A): ", lambda);
        h += "!\n!   2theta(deg.)     sig_2theta    d(A)        Intensity  sig_int\n";
      } else {
        h += "!\n!   2theta(deg.)     sig_2theta    Intensity  sig_int\n";
      }
      h += "!" + std::string(80, '-') + "\n";
      // The write stands before && ok, so this file is still written when an earlier one failed,
      // and the failure is kept.
      ok = write_result_block(code + "_PF.RST", h, rst, repeat) && ok;
    }
    return ok;
  };

  // Peaks: sigma(H), sigma(eta), Imax, the decomposition.
  // The model at the final values (sum_pv_peaks takes the refined ones
  // packed); its first point refreshes the per-peak widths read below.
  std::vector<float> values;
  for (int k = 0; k < v.param_count; ++k)
    if (v.param_codes[static_cast<std::size_t>(k)] != 0) values.push_back(v.param_values[static_cast<std::size_t>(k)]);
  const vec_view<const float> packed(values.data(), static_cast<int>(values.size()));
  if (j.n_peaks > 0) {
    float y = 0;
    cw::sum_pv_peaks(1, j.xmin, y, packed, nullptr);
  }
  struct peak_out {
    float pos, h, eta;
    bool decomposed;
  };
  std::vector<peak_out> peaks;
  for (int i = 1; i <= j.n_peaks; ++i) {
    const int k = cw::peak_param(i);
    const float h = j.fwhm_ka1(i), eta = j.eta_ka1(i);
    const auto sq = [](float a) { return a * a; };
    // The peak's own width term and the shared parameters are combined as independent errors, each
    // shared sigma multiplied by the derivative of the width. Contributions of 0.003 and 0.004
    // give 0.005.
    const float sh = std::sqrt(sq(sig(k + 2)) + sq(sig(4) * j.dfwhm1_du(i)) + sq(sig(5) * j.dfwhm1_dv(i)) +
                               sq(sig(6) * j.dfwhm1_dw(i)) + sq(sig(7) * j.dfwhm1_dz(i)));
    // The same for the mixing; the shared term of parameter 8 enters with a factor of one.
    const float se = std::sqrt(sq(sig(k + 3)) + sq(sig(8)) + sq(sig(9) * j.deta1_dx(i)));
    float imax = 0;
    cw::sum_pv_peaks(2, val(k), imax, packed, nullptr);
    peak_result r;
    r.position = val(k), r.sigma_position = sig(k), r.intensity = val(k + 1), r.sigma_intensity = sig(k + 1);
    r.fwhm = h, r.sigma_fwhm = sh, r.eta = eta, r.sigma_eta = se, r.imax = imax;
    // Keeps decompose to widths and mixings it can split. Other peaks get asterisks in the window
    // and a remark in the intrinsic part.
    r.decomposed = h >= 1.0e-6f && eta >= 0 && eta <= 1;
    if (r.decomposed) {
      if (!decompose(h, eta, r.hg, r.hl)) {
        // The lines of the peaks already done are saved before the output stops.
        write_files();
        return false;
      }
      r.hg2 = r.hg * r.hg;
      r.beta_l = beta_l_of(r.hl);
      r.beta_g = beta_g_of(r.hg);
      // Integral breadth of the mixed profile. It agrees with the two pure cases: eta = 1 gives
      // beta_l_of(h), and eta = 0 gives beta_g_of(h).
      r.beta = (pi * h / 2) / (eta + (1 - eta) * std::sqrt(pi * std::log(2.0f)));
    }
    const std::string head = ffmt("(2f12.6,1x,2f12.2,1x,8f12.6)", r.position, r.sigma_position, r.intensity,
                                  r.sigma_intensity, val(k + 2), sig(k + 2), val(k + 3), sig(k + 3), h, sh, eta, se);
    // Drops the line end of the first half so that the second half continues on the same line.
    std::string line = head.substr(0, head.size() - 1);
    if (r.decomposed) {
      line += macros::line_of(ffmt("(6f12.6,f12.2)", r.hg2, r.hg, r.hl, r.beta_g, r.beta_l, r.beta, r.imax));
    } else {
      // Without a decomposition the breadth comes straight from its definition, area over height,
      // and is 0 when the height is 0.
      const float beta = imax != 0 ? r.intensity / imax : 0.0f;
      line += macros::line_of(ffmt("(4a,f12.6,1x,f12.2)", stars, stars, stars, stars, beta, imax));
    }
    say(line);
    ref += ref_line(r);
    if (irf_on) irf += irf_line(r, val(2), val(3));
    if (rst_on) rst += rst_line(r, lambda);
    peaks.push_back({r.position, h, eta, r.decomposed});
  }
  // A failed write does not stop the output here; the result is returned at the end.
  const bool files_ok = write_files();

  const int refined = j.cw_conditions.refined_count;
  const agreement a = agreement_factors(n, yobs, ycalc, w, refined);
  say("!     Rp(%)    Rwp(%)     Rexp(%)       Chi2 ");
  if (a.rexp < 0)
    say(ffmt("(2f10.1,2x,a,2x,g14.6)", a.rp, a.rwp, std::string(10, '*'), chi2));
  else
    say(ffmt("(2f10.1,2x,f10.4,2x,g14.6)", a.rp, a.rwp, a.rexp, chi2));

  // Intrinsic profile components.
  if (p.irf_loaded != 0 && p.ipc_output != 0 && p.x_space != 1) {
    p.message_answer = kit::rw::message_box("!! Data are not angular dispersive: IRF corrections can not be performed !!");
  } else if (ipc_on) {
    const std::string path = code + "_PF.IPC";
    // Looked up before the write below, after which the file would exist in either case.
    p.ipc_appended = kit::os::file_exists(path) ? 1 : 0;
    std::string header;
    for (const auto& l : ipc_header(true)) say(l);
    for (const auto& l : ipc_header(false)) header += l + "\n";
    double sum_size = 0, sum_size2 = 0, sum_strain = 0, sum_strain2 = 0;
    int with_result = 0;
    auto put = [&](const std::string& line) {
      const std::string l = macros::line_of(line);
      say(l);
      ipc += std::string(trim_right(l)) + "\n";
    };
    for (const peak_out& pk : peaks) {
      const float tt = pk.pos, th = 0.5f * tt * rad;
      // d* is 2 sin(theta) / lambda: a position of 30 degrees and a wavelength of 1.54 give about
      // 0.336. It stays 0 without a wavelength.
      const float dstar = lambda > 1.0e-6f ? 2 * std::sin(th) / lambda : 0.0f;
      if (!pk.decomposed) {
        put(lambda > 1.0e-6f ? ffmt("(1x,f9.4,1x,f9.4,a)", tt, dstar, "   <<< problem: non Voigtian profile !")
                             : ffmt("(1x,f9.4,a)", tt, "   <<< problem: non Voigtian profile !"));
        continue;
      }
      float hgo = 0, hlo = 0;
      // Computed again because the peak list keeps only the width and the mixing. If it fails, the
      // lines gathered so far are written first.
      if (!decompose(pk.h, pk.eta, hgo, hlo)) {
        write_result_block(path, header, ipc, repeat);
        return false;
      }
      const float blo = beta_l_of(hlo), bgo = beta_g_of(hgo);
      float bo = 0;
      treatment::calcul_beta(bgo, blo, bo);
      float hgi = 0, hli = 0;
      const bool known = instrumental(tt, hgi, hli);
      const float bli = beta_l_of(hli), bgi = beta_g_of(hgi);
      float bi = 0;
      treatment::calcul_beta(bgi, bli, bi);
      // Gaussian parts subtract as squares, so an instrumental part wider than the observed one
      // would put a negative number under the root below. An observed 0.05 against an instrumental
      // 0.06 is reported and skipped, and does not enter the means.
      if (!known || hgo * hgo < hgi * hgi || bgo * bgo - bgi * bgi < 0) {
        put(ffmt("(1x,f9.4,a)", tt, "   <<< problem: HG_sample negative !!"));
        continue;
      }
      // With 0.13 observed and 0.05 instrumental, 0.12 is left for the sample.
      const float hg = std::sqrt(hgo * hgo - hgi * hgi), bgs = std::sqrt(bgo * bgo - bgi * bgi);
      // Lorentzian widths add linearly, so here the plain difference is taken: 0.10 less 0.04
      // leaves 0.06.
      const float hl = hlo - hli, bls = blo - bli;
      float bs = 0;
      treatment::calcul_beta(bgs, bls, bs);
      float b[7] = {bgo, bgi, bgs, blo, bli, bls, bs};
      float size = 0, strain = 0, r1 = 0, r2 = 0;
      if (lambda > 1.0e-6f) {
        // Turns the breadths from degrees into reciprocal units times 1000. A breadth of 0.1
        // degrees at theta = 15 and a wavelength of 1.54 gives about 1.095. The size and strain
        // below read b[6], so they must come after this loop.
        for (float& x : b) x = 1000.0f * x * rad * std::cos(th) / lambda;
        // The 1000 takes out the factor applied to the breadths: 1.095 gives a size of about 913.
        size = 1000.0f / b[6];
        strain = 0.5f * b[6] / dstar;
        r1 = b[6] / (dstar * dstar);
        r2 = (b[6] / dstar) * (b[6] / dstar);
        sum_size += size, sum_size2 += static_cast<double>(size) * size;
        sum_strain += strain, sum_strain2 += static_cast<double>(strain) * strain;
        ++with_result;
      } else {
        // Without a wavelength the breadths print as zeros beside the measured widths, and the
        // peak is left out of the means.
        for (float& x : b) x = 0;
      }
      put(ffmt("(2(1x,f9.4),1x,6(1x,f7.4),6(1x,f7.4),2(2x,f7.4),5x,f7.2,13x,f9.2,4x,f9.4)", tt, dstar, hgo, hgi, hg,
               hlo, hli, hl, b[0], b[1], b[2], b[3], b[4], b[5], b[6], r1, r2, size, strain));
    }
    if (j.n_peaks > 1) {
      // Means over the peaks that gave a size and a strain.
      const double m = with_result > 0 ? 1.0 / with_result : 0.0;
      const double ms = sum_size * m, mst = sum_strain * m;
      // Mean of the squares less the square of the mean: sizes 100 and 200 give 25000 - 22500,
      // hence 50. Rounding can leave a tiny negative number for equal values, so fabs keeps the
      // root defined.
      const double ss = std::sqrt(std::fabs(sum_size2 * m - ms * ms));
      const double sst = std::sqrt(std::fabs(sum_strain2 * m - mst * mst));
      put("");
      put(ffmt("(2(a,f9.2),a)", "   >> Average apparent size and standard deviation (anisotropy): ",
               static_cast<float>(ms), " (", static_cast<float>(ss), ")"));
      put(ffmt("(2(a,f9.4),a)", "   >> Average max strain and standard deviation (anisotropy)   : ",
               static_cast<float>(mst), " (", static_cast<float>(sst), ")"));
      put("");
    }
    if (!write_result_block(path, header, ipc, repeat)) return false;
    const auto dot = data.find_last_of('.');
    p.message_answer =
        kit::rw::message_box((dot == std::string::npos ? data : data.substr(0, dot)) + "_PF.IPC" + " FILE has been created");
  }

  say(" ");
  say(" Output files:");
  // File name without folder and extension: "run/a.dat" gives "a".
  const std::string stem = [&] {
    std::string b = base_name(data);
    const auto dot = b.find_last_of('.');
    return dot == std::string::npos ? b : b.substr(0, dot);
  }();
  say("    . " + stem + "_PF.new:  input file with refined parameters ");
  say("    . " + stem + "_PF.out:  summary of the fitting procedure");
  say("    . " + stem + "_PF.ref:  refined profile parameters (positions, intensities, H ... and sigmas)");
  say("    . " + stem + "_PF.osz:  calculated and observed profiles");
  // One of the two files is listed, the resolution file first if both were asked for.
  if (p.irf_output != 0)
    say("    . " + stem + "_PF.IRF:  instrumental resolution file");
  else if (p.ipc_output != 0)
    say("    . " + stem + "_PF.IPC:  intrinsic profile components");
  // Covers the files written by write_files; a failed intrinsic profile file has already returned
  // false above.
  return files_ok;
}

}  // namespace vexmira::fit_cw
