// The time-of-flight fitting command, its input-file reader and run, the
// mouse entry of the peaks and the final plot.
#include "plotter_classic/fit_tof/tof_profile_fitting.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/fit_tof/fit_tof_services.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_osz_output_window.h"
#include "plotter_classic/fit_tof/tof_output_files.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::fit_tof {

namespace {
namespace td = tof_diffraction;
namespace d = kit::draw;

auto& P() { return vexmira_params; }
// Parameter numbers count from 1 throughout this file, as in the input format: 1 to 6 global, 7 to
// 6 + n_bkg background, then six per peak. pv and code take off the 1 for the vectors and return
// references, so callers can assign through them.
float& pv(int k) { return td::job().tof_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return td::job().tof_state.param_codes[static_cast<std::size_t>(k - 1)]; }
void log_line(const std::string& s) {
  if (P().log_file_on == 1) write_log_file(macros::line_of(s));
}
void box(const std::string& text, const std::string& title = "") {
  P().message_answer = kit::rw::message_box(text, title);
}
void menu_back() { set_item_state(612, 0); }
void redraw_all() {
  init_grad();
  drawing::dessin();
}

// The entry ends: the flags off, the menu entry back, the plot redrawn.
void end_entry() {
  auto& p = P();
  p.fit_add_peaks = p.fit_load_irf = p.fit_entry_active = 0;
  menu_back();
  p.keep_plot_limits = 0;
  redraw_all();
}

// Each peak adds 14 items to a fixed 43, so 3 peaks give 85.
int tof_items(int n) { return 14 * n + 43; }
// The dialog, shown again as long as it leaves read_ok off (a field that
// did not read, the d-to-TOF refusal).
void dialog_step() {
  do {
    tof_dialog_box_ostrel_parameters();
  } while (P().read_ok == 0);
}
bool before_dialog(std::string_view) { return tof_before_dialog(); }
bool add_peaks() {
  box("! This option is not currenly available !", "Vexmira:");
  return false;
}
// The name is worked out from fit_data_file and not from the job's job_code, so it does not depend
// on a run having set that code.
std::string result_file() {
  return tof_profile_file_of(tof_job_code_of(P().fit_data_file.str()));
}
int result_format() { return P().tof_prf_format; }
}  // namespace

const fit_cw::fit_variant& tof_variant() {
  // Built at the first call and kept until the program ends, so the reference handed out stays
  // valid.
  static const fit_cw::fit_variant v = [] {
    fit_cw::fit_variant f;
    f.dialog_items = tof_items;
    f.before_dialog = before_dialog;
    f.dialog = dialog_step;
    f.add_peaks = add_peaks;
    f.run = tof_profile_fitting;
    f.start_from_file = tof_profile_fitting_start;
    f.result_file = result_file;
    f.result_format = result_format;
    f.batch_ends_after_fit = false;
    return f;
  }();
  return v;
}

void tof_ostrel_procedure() { fit_cw::run_fit_command(tof_variant(), ""); }

bool tof_before_dialog() {
  auto& p = P();
  // After a fit the peaks already hold intensities. Going on would multiply them by the peak width
  // a second time.
  if (p.fit_done != 0) return true;
  if (p.irf_file.blank()) {
    const auto chosen =
        kit::rw::get_open_file_name("Select an IRF file (IRESO=5):", p.working_directory.trimmed(), {{"IRF files", "*.IRF"}});
    if (chosen) p.irf_file = *chosen;
  }
  // Reached with a blank name only when the file selection was cancelled. The entry is then closed
  // and the command ends.
  if (p.irf_file.blank()) {
    end_entry();
    return false;
  }
  p.ireso = 5;
  treatment::read_irf_file("yes");
  if (p.read_ok == 0) {
    // The failure ends here, so the flag is set back. dialog_step tests the same flag and must not
    // find a 0 left over from this read.
    p.read_ok = 1;
    end_entry();
    return false;
  }
  // The reader put the file's d-to-TOF coefficient and sigma law (Sig-2,
  // Sig-1, Sig-0) into the job.
  const auto& j = td::job();
  // Heights become intensities: the height times the Gaussian FWHM at the
  // peak's d. Without a coefficient there is no d: the height stays.
  if (j.dtt1 != 0)
    for (int i = 1; i <= p.fit_peak_count; ++i) {
      const int k = td::peak_param(i);
      // The variance follows Sig-2 d^4 + Sig-1 d^2 + Sig-0. With a position of 10000 and a
      // coefficient of 5000, d is 2; Sig-2 = 0, Sig-1 = 10 and Sig-0 = 60 give 100, a width of
      // sqrt(8 ln 2 * 100) = 23.5, so a height of 50 becomes about 1177. The absolute value keeps
      // the root real when the law goes negative.
      const float dd = pv(k) / j.dtt1, d2 = dd * dd;
      const float s2 = pv(3) * d2 * d2 + pv(4) * d2 + pv(5);
      pv(k + 1) *= std::sqrt(8.0f * std::log(2.0f) * std::fabs(s2));
    }
  return true;
}

bool read_tof_pik_job(const std::vector<std::string>& lines, std::size_t& pos, std::string& message) {
  auto& p = P();
  std::string l;
  std::size_t number = 0;
  std::vector<float> r;
  std::vector<int> n;
  // The job is built in a copy and stored only at the end, so a refused input leaves the held job
  // and the peak count as they were. Fields that the input does not carry keep their held values.
  td::job_record next = td::job();
  if (!fit_cw::pik_next_line(lines, pos, l, number)) {
    message = "! Unknown format !";
    return false;
  }
  next.job_title = l;
  // The header line is read twice. This shorter pattern decides whether it looks like a header at
  // all; the full pattern below then yields the more precise message of pik_numbers.
  if (!fit_cw::pik_next_line(lines, pos, l, number) || !fit_cw::pik_numbers(l, number, "rriiiii", r, n, message)) {
    message = "! Unknown format !";
    return false;
  }
  const std::size_t header_line = number;
  std::vector<float> r2;
  std::vector<int> n2;
  std::string why;
  if (!fit_cw::pik_numbers(l, number, "rriiiiiiiiir", r2, n2, why)) {
    message = why;
    return false;
  }
  const int n_bkg = n2[0], n_peaks = n2[1];
  // Tested ahead of the general limits because this case has a message of its own.
  if (n_bkg > td::max_bkg) {
    message = " ! WARNING: too many background parameters !";
    return false;
  }
  // Two background points are the least, since the run pins the first and the last one to the ends
  // of the range. The total counts too: 10 background points and 2 peaks make 6 + 10 + 12 = 28
  // parameters, which must fit in lsq_max_params.
  if (n_bkg < 2 || n_peaks < 0 || n_peaks > td::max_peaks || 6 + n_bkg + 6 * n_peaks > lsq_max_params) {
    message = "! Line " + std::to_string(header_line) + ": 2 to 60 background points and at most 81 peaks !";
    return false;
  }
  next.xmin = r2[0], next.xmax = r2[1];
  next.n_bkg = n_bkg, next.n_peaks = n_peaks;
  next.data_format = n2[3], next.job_mode = n2[4], next.next_job = n2[5];
  auto& c = next.tof_conditions;
  // Starts from the defaults so that no counter or flag of the previous job carries over into this
  // one.
  c = lsq_conditions{};
  // A negative cycle count is taken as 0.
  c.cycle_count = std::max(n2[2], 0);
  c.weight_mode = n2[6];
  c.corr_limit = n2[7];
  c.apply_limit = n2[8] != 0;
  c.limit_percent = r2[2];
  if (!fit_cw::pik_next_line(lines, pos, l, number) || !fit_cw::pik_numbers(l, number, "r", r, n, message)) {
    // pik_next_line has no access to the message, so an input that ends here leaves it empty and
    // the text is supplied. A message already set by pik_numbers is kept.
    if (message.empty()) message = "! The file ends before the d to T.O.F. coefficient !";
    return false;
  }
  next.dtt1 = r[0];
  auto& s = next.tof_state;
  s.param_count = 6 + n_bkg + 6 * n_peaks;
  auto at = [](int k) { return static_cast<std::size_t>(k - 1); };
  for (int k = 1; k <= 6; ++k) {
    if (!fit_cw::pik_next_line(lines, pos, l, number) || !fit_cw::pik_numbers(l, number, "ri", r, n, message)) {
      if (message.empty()) message = "! The file ends before global parameter " + std::to_string(k) + " !";
      return false;
    }
    s.param_values[at(k)] = r[0];
    s.param_codes[at(k)] = n[0];
  }
  for (int i = 1; i <= n_bkg; ++i) {
    // Each line gives position, value and flag. The position goes to bkg_pos and is not a fit
    // parameter; only the value and its flag enter the parameter list.
    if (!fit_cw::pik_next_line(lines, pos, l, number) || !fit_cw::pik_numbers(l, number, "rri", r, n, message)) {
      message = " ! Wrong PIK file format !";
      p.dialog_ok = 0;
      return false;
    }
    next.bkg_pos(i) = r[0];
    s.param_values[at(6 + i)] = r[1];
    s.param_codes[at(6 + i)] = n[0];
  }
  // The background is defined only between its points, so the range is cut to them: 1000 to 20000
  // with points from 1500 to 18000 becomes 1500 to 18000. The first and last points are taken in
  // file order, which assumes that they ascend.
  next.xmin = std::max(next.xmin, next.bkg_pos(1));
  next.xmax = std::min(next.xmax, next.bkg_pos(n_bkg));
  for (int i = 1; i <= n_peaks; ++i) {
    if (!fit_cw::pik_next_line(lines, pos, l, number) ||
        !fit_cw::pik_numbers(l, number, "rrrrrriiiiii", r, n, message)) {
      if (message.empty()) message = "! The file ends before peak " + std::to_string(i) + " !";
      return false;
    }
    // First parameter number of peak i: with 10 background points, peak 1 starts at 17 and peak 2
    // at 23.
    const int k = 7 + n_bkg + 6 * (i - 1);
    for (int m = 0; m < 6; ++m) {
      s.param_values[at(k + m)] = r[static_cast<std::size_t>(m)];
      s.param_codes[at(k + m)] = n[static_cast<std::size_t>(m)];
    }
  }
  // From here the new job is the held one. set_nampar and fit_peak_count must follow with the same
  // counts, because the run copies fit_peak_count back into n_peaks.
  td::job() = next;
  td::set_nampar(n_bkg, n_peaks);
  p.fit_peak_count = n_peaks;
  return true;
}

void tof_profile_fitting_start(int& error) {
  auto& p = P();
  const auto chosen = fit_cw::choose_fit_input_file();
  // A cancelled choice is no failure: error stays untouched and nothing is shown.
  if (!chosen) return;
  bool opened = false;
  const auto lines = fit_cw::pik_file_lines(*chosen, opened);
  auto refuse = [&](const std::string& m) {
    box(m);
    p.dialog_ok = 0;
  };
  if (!opened) return refuse("! Problem opening the " + *chosen + " file !");
  std::size_t pos = 0;
  std::string message;
  // A first pass for the header: the pattern file to ask for.
  if (!read_tof_pik_job(lines, pos, message)) return refuse(message);
  // The header pass has already stored the first job, so its format and job mode can be taken from
  // there.
  const int format = fit_cw::format_of_inst(td::job().data_format);
  const int jobt = td::job().job_mode;
  // Only these two job modes ask for a data file; the others go on with the one already set. A
  // cancelled choice ends the command.
  if (jobt == 1 || jobt == 2) {
    if (!fit_cw::choose_fit_data_file(format)) return;
  }
  // Back to the start: the first job was read only for its header values and is now read again to
  // be fitted.
  pos = 0;
  // Each round picks up where pos stands in the lines. A nonzero next_job promises another job, so
  // an input that ends there is refused with a message; a failed fit stops the whole chain.
  for (;;) {
    if (!read_tof_pik_job(lines, pos, message)) return refuse(message);
    tof_profile_fitting(error);
    if (error != 0 || td::job().next_job == 0) break;
  }
}

namespace {
void put(const std::string& s) { unit_write_line(7, s); }
const char* dashes = "            ------------------------------------ ";

// One body serves both the listing on unit 7 and the log, so the two cannot drift apart in
// content. The log leaves out the blank lines and uses fewer decimals. Peak numbers, flags and
// refined_count are read from the job, so the run must have set them before.
void parameter_blocks(bool log, const std::string& title) {
  auto& p = P();
  auto& j = td::job();
  auto out = [&](const std::string& s) {
    std::string t = s;
    // Both targets take one line at a time, so a newline at the end of a formatted text is
    // dropped.
    if (!t.empty() && t.back() == '\n') t.pop_back();
    if (log) log_line(t);
    else put(t);
  };
  auto blank = [&] {
    if (!log) put("");
  };
  out(" ");
  out(" ");
  out(dashes);
  out(log ? "                   --- PROGRAM: DAV-URO ---" : "                  --- PROGRAM: DAV-URO ---");
  out(log ? "                 (version 0.1 January 2003) " : "                (version 0.1 January 2003) ");
  out(dashes);
  blank();
  out(" => TITLE: " + title);
  blank();
  blank();
  out(" => TOF range, peaks and cycles read ");
  out(ffmt("(a,f14.3)", " => TOF(init)       : ", j.xmin));
  out(ffmt("(a,f14.3)", " => TOF(fin )       : ", j.xmax));
  out(ffmt("(a,i5)", " => Number of peaks : ", p.fit_peak_count));
  out(ffmt("(a,i5)", " => Number of background points : ", j.n_bkg));
  out(ffmt("(a,i5)", " => Number of cycles: ", j.tof_conditions.cycle_count));
  blank();
  out(log ? " => Global parameters        Flag" : " => Global parameters          Flag");
  static const char* const names[6] = {" => Global-Alpha", " => Global-Beta ", " => Sig-2       ",
                                       " => Sig-1       ", " => Sig-0       ", " => Global-Eta  "};
  for (int k = 1; k <= 6; ++k) out(ffmt(log ? "(a,f12.4,i3)" : "(a,f14.6,i3)", names[k - 1], pv(k), code(k)));
  blank();
  out(" => Background parameters");
  out("      Scatt. Variable     Background  Flag");
  for (int i = 1; i <= j.n_bkg; ++i) out(ffmt("(2f18.4,i4)", j.bkg_pos(i), pv(6 + i), code(6 + i)));
  blank();
  out("    Position       Intensity    Shift-Sigma   Shift-alpha    Shift-beta    Shift-Eta       Flags");
  blank();
  for (int i = 1; i <= j.n_peaks; ++i) {
    const int k = td::peak_param(i);
    out(ffmt(log ? "(f14.4,f14.2,4f14.5,5x,6i2)" : "(f14.6,f14.2,4f14.6,5x,6i2)", pv(k), pv(k + 1), pv(k + 2),
             pv(k + 3), pv(k + 4), pv(k + 5), code(k), code(k + 1), code(k + 2), code(k + 3), code(k + 4),
             code(k + 5)));
  }
  blank();
  out(ffmt("(a,i4)", " => Total number of refined parameters: ", j.tof_conditions.refined_count));
  blank();
}

// The pattern to fit: re-read only when none is in memory; not sorted.
bool find_pattern(int& slot) {
  auto& p = P();
  // On the plot route the data file is that of the current pattern. On the input-file route
  // fit_data_file has been chosen already and must not be overwritten.
  if (p.fit_from_file == 0) {
    const int cur = p.current_pattern;
    if (cur >= 1 && cur <= p.data_file_features.size()) {
      p.data_file_format = p.data_file_features(cur).format;
      p.data_file_name = p.data_file_features(cur).path;
    }
    p.fit_data_file = p.data_file_name;
    p.fit_data_format = p.data_file_format;
  }
  std::string name, dir;
  macros::get_name_directory(p.fit_data_file.str(), name, dir);
  if (!dir.empty()) p.working_directory = dir;
  if (p.nb_patterns == 0) readers::lecture_fichier();
  else readers::get_data_file_features();
  // A job from an input file uses slot 1. Otherwise the current pattern is held to the loaded
  // ones: 5 with 3 loaded gives 3. The inner max keeps the upper bound at 1 when nothing is
  // loaded, since std::clamp is undefined with its bounds reversed.
  slot = p.fit_from_file != 0 ? 1 : std::clamp(p.current_pattern, 1, std::max(1, p.nb_patterns));
  if (p.nombre_de_points.size() < slot || p.nb_patterns < 1) {
    box("! No pattern to fit !");
    return false;
  }
  return true;
}
}  // namespace

// Order matters here: the pattern is found, the parameters counted and listed, the points taken
// and checked, and only then is the fit run and its results written. error is set on failure and
// not cleared on success, so the caller must pass in 0.
void tof_profile_fitting(int& error) {
  auto& p = P();
  auto& j = td::job();
  auto& c = j.tof_conditions;
  // Cleared before anything can fail, so that the result of an earlier run is not taken for this
  // one's.
  c.converged = false;
  // The mouse entry counts its peaks in fit_peak_count alone, so the job takes the number from
  // there.
  j.n_peaks = p.fit_peak_count;
  int slot = 1;
  if (!find_pattern(slot)) {
    error = 1;
    return;
  }
  j.job_code = tof_job_code_of(p.fit_data_file.str());
  const std::string title = p.fit_from_file != 0 ? std::string(j.job_title.trimmed())
                            : p.current_pattern >= 1 && p.current_pattern <= p.data_file_features.size()
                                ? std::string(p.data_file_features(p.current_pattern).name.view())
                                : std::string();
  // A listing that cannot be opened does not stop the fit. Each later use tests this flag, and the
  // fit gets unit 0 in place of 7.
  const bool listing = unit_open(7, j.job_code + "_PF.OUT", unit_mode::write);
  // Two lines more than there are cycles: 10 cycles give 12.
  std::vector<::text<132>> lines(static_cast<std::size_t>(std::max(0, c.cycle_count) + 2));
  fit_cw::open_fit_window("L.S. refinement of T.O.F. data: ", title);

  auto& s = j.tof_state;
  s.param_count = 6 + j.n_bkg + 6 * j.n_peaks;
  // A parameter is refined when its code is not 0. The count is needed by the listing and by the
  // test on the number of points below.
  c.refined_count = 0;
  for (int k = 1; k <= s.param_count; ++k)
    if (code(k) != 0) ++c.refined_count;
  td::set_nampar(j.n_bkg, j.n_peaks);
  if (listing) parameter_blocks(false, title);
  parameter_blocks(true, title);

  // The limits are ordered for the call, as the job may hold them reversed.
  fit_cw::fit_points f = fit_cw::take_fit_points(slot, std::min(j.xmin, j.xmax), std::max(j.xmin, j.xmax));
  const int n = f.n();
  // A least-squares fit needs more points than refined parameters: with 20 refined, 20 points are
  // refused and 21 accepted. The coefficient must be nonzero because d is the position divided by
  // it.
  if (n == 0 || n <= c.refined_count || j.dtt1 == 0) {
    if (n == 0) box("! No data point in the fit range " + ffmt("(f12.4,a,f12.4)", j.xmin, " -", j.xmax) + " !");
    else if (j.dtt1 == 0) box(" d to TOF coefficient must absolutely be entered !", "Warning!");
    else box("! " + std::to_string(n) + " points for " + std::to_string(c.refined_count) +
             " refined parameters: widen the fit range !");
    if (listing) unit_close(7);
    error = 1;
    return;
  }
  // The range shrinks to the points actually taken, and the outer background points move to its
  // ends so that the background covers every fitted point. The swap handles data stored in
  // descending order.
  j.xmin = f.x.front(), j.xmax = f.x.back();
  if (j.xmin > j.xmax) std::swap(j.xmin, j.xmax);
  j.bkg_pos(1) = j.xmin;
  j.bkg_pos(j.n_bkg) = j.xmax;
  std::vector<float> sub;
  if (j.n_peaks <= 15 && j.n_peaks > 0) sub.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(j.n_peaks), 0);

  float chi2 = 0;
  // With a command file running, the questions are skipped and a single round is made.
  const bool ask = p.command_file_mode == 0;
  for (;;) {
    // Emptied for each round, so that a shorter one shows no cycle lines of the round before.
    for (auto& l : lines) l.clear();
    marquardt_fit(td::sum_jorgensen_vondreele_peaks, vec_view<const float>(f.x), vec_view<const float>(f.y),
                  vec_view<float>(f.w), vec_view<float>(f.yc), n, c, s, listing ? 7 : 0, chi2,
                  std::span<::text<132>>(lines));
    fit_cw::show_cycle_lines(lines);
    if (!sub.empty()) td::tof_sub_profile_jorgensen_vondreele(n, f.x.data(), j.n_peaks, sub.data());
    if (c.converged || !ask) break;
    p.message_answer = kit::rw::message_box("Continue ?", "Profile fitting", 4 + 32);
    // Any answer other than 6 stops. Going on starts another round with the same job state, not
    // from the values first entered.
    if (p.message_answer != 6) break;
  }
  if (c.converged) {
    if (ask) box(" Convergence Reached! ", " Profile fitting ");
    log_line(" => Profile fitting:  Convergence Reached !");
    log_line(" ");
    // The fitted range becomes an excluded region after a converged first fit. With 100 regions
    // stored no more are added, and the fit carries on without one.
    if (p.fit_done == 0 && p.nb_excluded_regions < 100) {
      ++p.nb_excluded_regions;
      p.angle_min_zone_exclue(p.nb_excluded_regions) = j.xmin;
      p.angle_max_zone_exclue(p.nb_excluded_regions) = j.xmax;
    }
    p.hide_excluded_regions = 1;
  }
  // The files and the result window come whether or not the fit converged. A failed write has
  // shown its own box and does not hold back the window or the plot.
  tof_output_files(n, f.x.data(), f.y.data(), f.yc.data());
  tof_osz_output_window(chi2, n, f.y.data(), f.yc.data(), f.w.data());
  if (listing) unit_close(7);
  if (j.next_job != 1 && p.fit_from_file == 0 && p.points_selected == 0)
    tof_fit_final_plot(f.x.data(), f.y.data(), f.yc.data(), n, error);
}

void tof_fit_final_plot(const float* x, const float* yobs, const float* ycalc, int n, int error) {
  auto& j = td::job();
  // Parameter number of the first peak's position: 9 with two background points, then 15, 21 and
  // so on. The -1 below turns it into a vector index.
  j.first_peak_par = j.n_bkg + 7;
  std::vector<float> positions;
  for (int i = 1; i <= P().fit_peak_count; ++i)
    positions.push_back(j.tof_state.param_values[static_cast<std::size_t>(j.first_peak_par + 6 * (i - 1) - 1)]);
  fit_cw::fit_final_plot(x, yobs, ycalc, nullptr, n, error, j.xmin, j.xmax, positions);
}

// ---- The mouse entry ----
namespace {
float slope = 0, intercept = 0;  // the starting background line, kept between clicks

void status(const char* help) { kit::rw::set_status_text(menu_module.main_window, 1, help); }
d::point at(float x, float y) { return fit_cw::pixel_of(x, y); }
}  // namespace

int tof_ostrel_proc(int event, int px, int py) {
  auto& p = P();
  auto& j = td::job();
  // The entry defines the background by two clicks, so its peaks always start at parameter 9 (6
  // global values and 2 background values before them).
  j.n_bkg = 2;
  const int n = p.fit_peak_count;
  const int win = menu_module.main_window;
  if (event == kit::rw::mouse_left_click) {
    fit_cw::entry_click click;
    // A click that is not accepted stores nothing and leaves the count of peaks alone.
    if (!fit_cw::take_entry_click(win, px, py, j.xmin, click)) return 0;
    const float X = click.x, Y = click.y;
    const int c = click.count;
    const bool drawn = click.drawn;
    if (c == 1) {
      j.xmin = X, pv(7) = Y, j.bkg_pos(1) = X;
      status("Mouse: Left : select right background / Right: cancel");
    } else if (c == 2) {
      j.xmax = X, pv(8) = Y, j.bkg_pos(2) = X;
      // Line through the two background clicks: (1000, 50) and (3000, 90) give a slope of 0.02 and
      // an intercept of 30.
      slope = (pv(8) - pv(7)) / (j.xmax - j.xmin);
      intercept = pv(7) - slope * j.xmin;
      status("Mouse: Left: select intensity and position / Right: cancel");
      if (drawn) d::line(at(j.xmin, pv(7)), at(j.xmax, pv(8)));
    } else if (c == n + 3) {
      // Click n + 3 is the next peak: two clicks for the background and n for the peaks so far.
      // With n = 1 the values go to parameters 15 and 16.
      const int k = 9 + 6 * n;
      pv(k) = X;
      // Stores the height above the background line: with slope 0.02 and intercept 30, a click at
      // (2000, 270) gives 270 - 70 = 200. It stays a height until tof_before_dialog turns it into
      // an intensity.
      pv(k + 1) = Y - (slope * X + intercept);
      p.fit_peak_count = n + 1;
      if (p.points_selected == 0) general_status_bar();
      if (drawn) fit_cw::peak_stick(X, Y, slope, intercept);
    }
    if (drawn) d::end_autopaint();
  } else if (event == kit::rw::mouse_right_click) {
    status("");
    // With at least one peak the right button hands over to the command; before that it cancels
    // the entry.
    if (n >= 1) {
      p.fit_add_peaks = 0;
      if (p.fit_entry_active != 0) tof_ostrel_procedure();
    } else {
      fit_cw::leave_fit_entry();
    }
  } else if (event == kit::rw::mouse_move) {
    fit_cw::show_pointer(win, px, py);
  }
  return 0;
}


}  // namespace vexmira::fit_tof
