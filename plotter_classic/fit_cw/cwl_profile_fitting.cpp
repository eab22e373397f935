// The profile-fitting command: its routes for any fit kind, and the
// constant-wavelength run and input-file reader.
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numeric>

#include "base/fortran_format.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_osz_output_window.h"
#include "plotter_classic/fit_cw/cwl_output_files.h"
#include "plotter_classic/fit_cw/fit_cw_services.h"
#include "plotter_classic/fit_cw/prof_finger.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;
using rs = route_step;
using ro = route_outcome;

// Each row reads: from this step, with this outcome, go to that step. next_step takes the first
// match, so a step and outcome pair should stand here once. The only ways back are to the dialog,
// from itself or from add_peaks; every other row leads forward to the end.
constexpr route_transition transitions[] = {
    {rs::start, ro::peak_set, rs::peak_set_run},
    {rs::start, ro::from_file, rs::file_run},
    {rs::start, ro::plot, rs::before_dialog},
    {rs::peak_set_run, ro::go, rs::load_result},
    {rs::peak_set_run, ro::error, rs::failed},
    {rs::peak_set_run, ro::stopped, rs::end},
    {rs::file_run, ro::go, rs::load_result},
    {rs::file_run, ro::error, rs::failed},
    {rs::file_run, ro::stopped, rs::end},
    {rs::failed, ro::go, rs::end},
    {rs::load_result, ro::go, rs::end},
    {rs::before_dialog, ro::go, rs::dialog},
    {rs::before_dialog, ro::stopped, rs::end},
    {rs::dialog, ro::ok_with_peaks, rs::fit},
    {rs::dialog, ro::add, rs::add_peaks},
    {rs::dialog, ro::cancel, rs::cancelled},
    {rs::dialog, ro::again, rs::dialog},
    {rs::dialog, ro::unreadable, rs::end},
    {rs::add_peaks, ro::go, rs::end},
    {rs::add_peaks, ro::ok_with_peaks, rs::fit},
    {rs::add_peaks, ro::again, rs::dialog},
    {rs::fit, ro::go, rs::end},
    {rs::cancelled, ro::go, rs::end},
};

auto& P() { return vexmira_params; }
// Log lines are dropped unless the log file is switched on, so callers need no test of their own.
void log_line(const std::string& s) {
  if (P().log_file_on == 1) write_log_file(macros::line_of(s));
}
void menu_back() { set_item_state(612, 0); }
// Parameter numbers count from 1: 1 is the Kalpha2/Kalpha1 ratio, 2 and 3 the asymmetry, 4 to 7 U,
// V, W and Z, 8 Eta0, 9 X, then the background points from 10, then four values per peak. There is
// no range check, and the reference lets callers assign.
float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }
// The refinement flag of the same parameter number; any value other than 0 counts the parameter as
// refined.
int& code(int k) { return cw::job().cw_state.param_codes[static_cast<std::size_t>(k - 1)]; }

// The user may have closed the window already, so its existence is checked before it is destroyed.
// The caller's handle is set to 0 either way, so that a stale number is not used again.
void destroy_if(int& win) {
  if (win != 0 && kit::rw::window_exists(win)) kit::rw::destroy_window(win);
  win = 0;
}

// The outcome of the dialog step, from the three flags.
route_outcome dialog_outcome() {
  const auto& p = P();
  // A field that did not read ends the command, the entry as it was.
  if (p.io_status != 0) return ro::unreadable;
  // The order of the tests decides when several flags are set: a request to add peaks wins over a
  // peak list that is ready to fit.
  if (p.fit_add_peaks != 0) return ro::add;
  if (p.fit_peak_count != 0 && p.fit_entry_active != 0) return ro::ok_with_peaks;
  // Cancel means that no flag is left set. What falls through is asked again: an active entry
  // without a peak (count 0, active 1), or an instrument file just loaded while the entry is
  // inactive.
  if (p.fit_add_peaks == 0 && p.fit_load_irf == 0 && p.fit_entry_active == 0) return ro::cancel;
  return ro::again;
}

void redraw_all() {
  init_grad();
  drawing::dessin();
}

// ---- The constant-wavelength steps ----
int cwl_items(int n) { return 10 * n + 55; }

// This kind always lets the dialog open; leaving the instrument file selection only means that the
// peak values stay as they are.
bool cwl_before_dialog(std::string_view mode) {
  auto& p = P();
  if (mode == "fit_auto_single_peak") return true;
  // The instrument file is asked for only before a first fit. run_fit_command sets fit_done after
  // a fit and clears it on Cancel, which brings the question back while no file is named.
  if (p.irf_file.blank() && p.fit_done == 0) {
    treatment::select_irf_file("fit");
    if (p.dialog_ok != 0 && p.ireso != 4)
      for (int j = 1; j <= p.fit_peak_count; ++j) pv(cw::peak_param(j) + 2) = 0;
  }
  return true;
}

// Stands in for the dialog: it sets the peak count and the active flag that dialog_outcome looks
// for, so the route can go on to the fit without a person.
void cwl_auto_single_peak() {
  auto& p = P();
  auto& j = cw::job();
  p.fit_entry_active = 1;
  p.fit_peak_count = 1;
  j.cw_conditions.cycle_count = 99;
  // With Eta0 close to 0 the pseudo-Voigt ETA * L + (1 - ETA) * G starts almost purely Gaussian.
  // Its flag is set below, so the mixing is free to move.
  pv(8) = 1.0e-5f;
  p.ipc_output = p.irf_output = p.fit_load_irf = 0;
  // Parameters 10 and 11 are the first two background points.
  code(10) = code(11) = 1;
  const int k = cw::peak_param(1);
  // Position, intensity and width shift are refined. The flag of the mixing shift, k + 3, is left
  // alone, as the mixing is refined through the global Eta0.
  code(k) = code(k + 1) = code(k + 2) = 1;
  code(8) = 1;
}

// Peaks of this kind are added with the mouse, so true sends the route to the status bar hint and
// ends the command; the user's clicks carry on from there.
bool cwl_add_peaks() { return true; }

bool cwl_peak_set_run(int& error) {
  auto& p = P();
  const int cur = p.current_pattern;
  const bool has = cur >= 1 && cur <= p.my_diffracto.size();
  // A pattern without a diffractometer type gets one dialog to supply it. If the type is still 0
  // afterwards, false ends the command without an error. A pattern number outside the table skips
  // the question.
  if (has && p.my_diffracto(cur) == 0) {
    dialogs::dialog_box_diffractometer();
    if (p.my_diffracto(cur) == 0) return false;
  }
  auto& c = cw::job().cw_conditions;
  // No cycle count given means 20 cycles; a count already set is kept.
  if (c.cycle_count == 0) c.cycle_count = 20;
  cwl_profile_fitting(error);
  return true;
}

std::string cwl_result_file() { return osz_result_name(P().fit_data_file.str()); }
int cwl_result_format() { return P().osz_format; }

}  // namespace

std::span<const route_transition> route_table() { return transitions; }

route_step next_step(route_step from, route_outcome outcome) {
  // A pair that is not in the table gives end, so an outcome nobody planned for stops the command
  // instead of looping.
  for (const auto& t : transitions)
    if (t.from == from && t.outcome == outcome) return t.to;
  return rs::end;
}

const fit_variant& cwl_variant() {
  // Built at the first call and shared afterwards. run_fit_command tests only auto_single_peak and
  // peak_set_run before it calls them; a new kind may leave those two empty but must fill in all
  // the other functions.
  static const fit_variant v = [] {
    fit_variant f;
    f.dialog_items = cwl_items;
    f.before_dialog = cwl_before_dialog;
    f.dialog = cwl_dialog_box_ostrel_parameters;
    f.auto_single_peak = cwl_auto_single_peak;
    f.add_peaks = cwl_add_peaks;
    f.run = cwl_profile_fitting;
    f.start_from_file = cwl_profile_fitting_start;
    f.peak_set_run = cwl_peak_set_run;
    f.result_file = cwl_result_file;
    f.result_format = cwl_result_format;
    f.batch_ends_after_fit = true;
    return f;
  }();
  return v;
}

// Runs one command as a small state machine: each pass does the work of one step, sets the outcome
// o, and next_step picks the step that follows. A step that leaves o alone reports go.
void run_fit_command(const fit_variant& v, std::string_view mode) {
  auto& p = P();
  int error = 0;
  // The profile tables are prepared once, before any step can start a fit.
  if (!prof_finger::state().tables_ready) prof_finger::init_prof_val();
  route_step s = rs::start;
  // The dialog step may loop ("Load IRF file", or OK without a peak); a
  // person ends it with Cancel.
  while (s != rs::end) {
    route_outcome o = ro::go;
    switch (s) {
      case rs::start:
        // Nothing selected and no input file leads to the dialog. Selected points with more than
        // two peaks go straight to a run, if the kind has one. Everything else, including selected
        // points with two peaks or fewer, takes the input-file route.
        if (p.points_selected == 0 && p.fit_from_file == 0) o = ro::plot;
        else if (p.fit_peak_count > 2 && p.points_selected != 0 && v.peak_set_run) o = ro::peak_set;
        else o = ro::from_file;
        break;
      case rs::peak_set_run:
        if (!v.peak_set_run(error)) o = ro::stopped;
        else o = error != 0 ? ro::error : ro::go;
        break;
      case rs::file_run:
        v.start_from_file(error);
        // dialog_ok is 0 after a cancelled choice, a refused file or a simulation. None of these
        // leaves a result to load, so the command just stops.
        if (p.dialog_ok == 0) {
          p.points_selected = 0;
          o = ro::stopped;
        } else {
          o = error != 0 ? ro::error : ro::go;
        }
        break;
      case rs::failed:
        destroy_if(p.reading_box_window);
        destroy_if(p.progress_box);
        break;
      case rs::load_result: {
        // The result is shown by reading back the profile file that the run wrote, not from arrays
        // in memory, so name and format must be set before the reader is called. The plot is
        // redrawn only if the read succeeds.
        p.data_file_name = v.result_file();
        p.data_file_format = v.result_format();
        p.nb_patterns = 0;
        readers::lecture_rietveld_file();
        if (p.read_ok != 0) {
          redraw_all();
          menu_back();
        }
        break;
      }
      case rs::before_dialog:
        // The count depends on the peaks known now, so it is set before the dialog step.
        p.dialog_item_count = v.dialog_items(p.fit_peak_count);
        if (!v.before_dialog(mode)) o = ro::stopped;
        break;
      case rs::dialog:
        // Cleared before every pass, because dialog_outcome tests it first: a failure left from an
        // earlier read would end the command even though this dialog read well.
        p.io_status = 0;
        if (mode == "fit_auto_single_peak" && v.auto_single_peak) v.auto_single_peak();
        else v.dialog();
        o = dialog_outcome();
        break;
      case rs::add_peaks:
        if (v.add_peaks()) {
          new_status();
          kit::rw::set_status_text(menu_module.main_window, 1,
                                   "Mouse: Left: select intensity / Right: Valid & cancel");
          menu_back();
          // A redraw is needed only when a fitted profile is on the screen.
          if (p.fit_done != 0) redraw_all();
        } else {
          // The kind has no mouse entry to go back to: its dialog again,
          // with nothing fitted from values the user has not confirmed.
          p.fit_add_peaks = 0;
          o = ro::again;
        }
        break;
      case rs::fit:
        v.run(error);
        // In a command file the step stops here for kinds that ask for it: nothing is redrawn, and
        // fit_done and fit_entry_active stay as they are.
        if (p.command_file_mode != 0 && v.batch_ends_after_fit) break;
        drawing::calcul_extrema();
        p.fit_entry_active = 0;
        // Set only after the run, because the run itself uses fit_done to tell a first fit from a
        // repeat.
        p.fit_done = 1;
        general_status_bar();
        menu_back();
        redraw_all();
        break;
      case rs::cancelled:
        // Cancel forgets both the fit and its peaks, so the next command starts as a first fit.
        p.fit_done = 0;
        p.fit_peak_count = 0;
        kit::rw::set_status_text(menu_module.main_window, 1, "");
        destroy_if(p.irf_info_window);
        menu_back();
        redraw_all();
        break;
      case rs::end:
        break;
    }
    s = next_step(s, o);
  }
}

void cwl_ostrel_procedure(std::string_view mode) { run_fit_command(cwl_variant(), mode); }

// ---- Shared pieces of a run ----

fit_points take_fit_points(int slot, float xmin, float xmax) {
  const auto& p = P();
  fit_points f;
  // A slot that does not exist gives an empty set of points, which the caller has to test.
  if (slot < 1 || slot > p.nombre_de_points.size()) return f;
  const int n = p.nombre_de_points(slot);
  const bool sig = p.sigY.allocated() && p.sigY.columns() >= 1;
  // With fewer sigma columns than patterns the last column serves: slot 3 with one column reads
  // column 1.
  const int sig_slot = sig ? std::min(slot, p.sigY.columns()) : 0;
  for (int i = 1; i <= n; ++i) {
    const float x = p.X(i, slot);
    // Written as a negated test so that an x that is not a number is dropped too. The limits must
    // come in ascending order, or no point passes.
    if (!(x >= xmin && x <= xmax)) continue;
    const float y = p.Y(i, slot);
    float s = sig ? p.sigY(i, sig_slot) : 1.0f;
    // A count without a usable sigma weighs as one of sigma 1.
    if (!(s > 0) || !std::isfinite(s)) s = 1;
    f.x.push_back(x);
    f.y.push_back(y);
    // The weight is the inverse variance, so sigma 2 gives 0.25. The sigma was forced to be
    // positive and finite above, which keeps this division valid.
    f.w.push_back(1.0f / (s * s));
  }
  // The calculated values get the same length as the observed ones because the fit writes into
  // them through a view.
  f.yc.assign(f.x.size(), 0.0f);
  return f;
}

void open_fit_window(std::string_view title, std::string_view job_title) {
  auto& p = P();
  // A window that the user closed leaves an old handle behind, so both the number and the window
  // are checked. A window still open is used again, and the new title goes into it as a further
  // line.
  if (p.fit_window == 0 || !kit::rw::window_exists(p.fit_window))
    p.fit_window = fit_text_window(std::string(title), 0.05, 0.05, 0.45, 0.35);
  kit::rw::write_scroll_line(p.fit_window, " TITLE: " + std::string(trim_right(job_title)));
  kit::rw::write_scroll_line(p.fit_window, " ");
}

// Unused lines are blank and skipped. The caller clears the whole set before each round, otherwise
// lines of a longer earlier round would show again.
void show_cycle_lines(std::span<const ::text<132>> lines) {
  for (const auto& l : lines)
    if (!l.blank()) kit::rw::write_scroll_line(P().fit_window, l.str());
}

std::string osz_result_name(std::string_view data) {
  const auto slash = data.find_last_of('/');
  const auto dot = data.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return "vmzr_PF.OSZ";
  const std::string stem(data.substr(0, dot));
  // A name that already ends in _PF does not get the mark twice: "run.dat" and "run_PF.new" both
  // give "run_PF.OSZ".
  if (stem.size() >= 3 && stem.compare(stem.size() - 3, 3, "_PF") == 0) return stem + ".OSZ";
  return stem + "_PF.OSZ";
}

// ---- The input-file reader ----

namespace {
// The next line that is not a comment, left-adjusted, cut at 132.
bool next_line(const std::vector<std::string>& lines, std::size_t& pos, std::string& out, std::size_t& number) {
  // pos moves past every line looked at, so the next call continues from there; after the
  // increment it is also the line number counted from 1, as used in messages. Blank lines are not
  // skipped: they are returned and then fail where numbers are wanted.
  while (pos < lines.size()) {
    std::string l = macros::left_adjusted(lines[pos]);
    ++pos;
    if (!l.empty() && l[0] == '!') continue;
    if (l.size() > 132) l.resize(132);
    out = l;
    number = pos;
    return true;
  }
  return false;
}

std::vector<std::string> fields_of(const std::string& l) {
  std::vector<std::string> f;
  std::string cur;
  // Runs of separators count as one, so "1,,2" gives two fields, not three with an empty one.
  for (char c : l) {
    if (c == ' ' || c == ',' || c == '\t' || c == '\r') {
      if (!cur.empty()) f.push_back(cur), cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) f.push_back(cur);
  return f;
}
bool real_of(const std::string& s, float& v) {
  std::string t = s;
  // Fortran's D exponent is turned into e, so "1.5D-3" reads as 0.0015.
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';
  char* end = nullptr;
  const float r = std::strtof(t.c_str(), &end);
  // The whole field must be a finite number; "12x" and a value too large for a float are refused,
  // and v keeps its old value.
  if (end == t.c_str() || *end != '\0' || !std::isfinite(r)) return false;
  v = r;
  return true;
}
bool int_of(const std::string& s, int& v) {
  char* end = nullptr;
  const long r = std::strtol(s.c_str(), &end, 10);
  // "3.0" is refused since the dot is left over. The limits keep the value inside the range of int
  // before the cast, and also catch the extreme values strtol returns on overflow.
  if (end == s.c_str() || *end != '\0' || r < -1000000000L || r > 1000000000L) return false;
  v = static_cast<int>(r);
  return true;
}

std::string line_message(std::size_t number, const std::string& what) {
  return "! Line " + std::to_string(number) + ": " + what + " !";
}

// Reads `want` numbers of a line; kinds 'r' real, 'i' integer.
bool numbers(const std::string& line, std::size_t number, const char* kinds, std::vector<float>& r,
             std::vector<int>& n, std::string& message) {
  const auto f = fields_of(line);
  const std::size_t want = std::char_traits<char>::length(kinds);
  // Too few fields is an error, but extra ones are ignored, which allows the labels that
  // pf_new_text puts after the numbers.
  if (f.size() < want) {
    message = line_message(number, std::to_string(want) + " values wanted, " + std::to_string(f.size()) + " read");
    return false;
  }
  // The results are separated by kind, each in line order: with "rrrriiii" the caller finds the
  // four reals in r[0] to r[3] and the four integers in n[0] to n[3]. Values already read stay in
  // them if a later field fails.
  r.clear(), n.clear();
  for (std::size_t k = 0; k < want; ++k) {
    float x = 0;
    int i = 0;
    const bool ok = kinds[k] == 'r' ? real_of(f[k], x) : int_of(f[k], i);
    if (!ok) {
      message = line_message(number, "value " + std::to_string(k + 1) + " (\"" + f[k] + "\") does not read");
      return false;
    }
    if (kinds[k] == 'r') r.push_back(x);
    else n.push_back(i);
  }
  return true;
}
}  // namespace

// Translates the instrument code of an input file into the plotter's format number; 0 means that
// the code is not supported. The other results are all different, so cwl_profile_fitting can
// search for the code that belongs to a format.
int format_of_inst(int inst) {
  switch (inst) {
    case 0: return 2;
    case 1: return 3;
    case 3: return 4;
    case 4: return 5;
    case 5: return 6;
    case 6: return 7;
    case 8: return 8;
    case 9: return 9;
    case 10: return 1;
    case 11: return 10;
    default: return 0;
  }
}

bool read_pik_title_and_header(const std::vector<std::string>& lines, std::size_t& pos, pik_header& h,
                               std::string& message, int values_wanted) {
  auto& j = cw::job();
  std::string l;
  std::size_t number = 0;
  if (!next_line(lines, pos, l, number)) {
    message = "! read title: unknown format !";
    return false;
  }
  // The title goes into the job at once, while the header values wait in h for the caller.
  j.job_title = l;
  if (!next_line(lines, pos, l, number)) {
    message = "! read ain, afin ...: unknown format !";
    return false;
  }
  static const char kinds14[] = "rriiiiiiiiiiri";
  // The first letters of the pattern fix what must be present: 8 values are two reals and six
  // integers, ending with inst and jobt. All 14 are three reals and eleven integers.
  std::string kinds(kinds14, static_cast<std::size_t>(std::clamp(values_wanted, 1, 14)));
  std::vector<float> r;
  std::vector<int> n;
  std::string why;
  if (!numbers(l, number, kinds.c_str(), r, n, why)) {
    // The short reading gives the general message; the full one names the line and the value at
    // fault.
    message = values_wanted < 14 ? "! read ain, afin ...: unknown format !" : why;
    return false;
  }
  h.xmin = r[0], h.xmax = r[1];
  int* ints[] = {&h.n_bkg, &h.n_peaks, &h.cycles, &h.inte, &h.inst, &h.jobt, &h.cont, &h.weight, &h.corr, &h.constr};
  // The pointers follow the order of the integers on the line. With a short reading the loop stops
  // early, and the later members of h keep what they had.
  for (std::size_t k = 0; k < n.size() && k < 10; ++k) *ints[k] = n[k];
  if (values_wanted >= 14) {
    h.percent = r[2];
    h.irf = n[10];
  }
  return true;
}

bool read_pik_job(const std::vector<std::string>& lines, std::size_t& pos, pik_header& h, std::string& message) {
  auto& p = P();
  auto& j = cw::job();
  if (!read_pik_title_and_header(lines, pos, h, message)) return false;
  // After the header is read, pos equals its line number counted from 1, which the messages below
  // use.
  const std::size_t header_line = pos;
  if (h.n_bkg > cw::max_bkg) {
    message = " ! WARNING: too many background parameters !";
    return false;
  }
  // Two points are the least that can carry the background: cwl_profile_fitting later moves the
  // first and the last to the ends of the fit range.
  if (h.n_bkg < 2) {
    message = line_message(header_line, "at least 2 background points are needed (Nbac = " + std::to_string(h.n_bkg) + ")");
    return false;
  }
  if (h.n_peaks < 0 || h.n_peaks > cw::max_peaks) {
    message = line_message(header_line, "at most 100 peaks (Npeak = " + std::to_string(h.n_peaks) + ")");
    return false;
  }
  // Both single limits can hold while the sum is too large, so the total is tested as well. For
  // example, 100 peaks and 10 background points need 9 + 10 + 400 = 419.
  if (9 + h.n_bkg + 4 * h.n_peaks > lsq_max_params) {
    message = line_message(header_line, "more than 500 parameters");
    return false;
  }
  if (h.cycles < 0) h.cycles = 0;
  std::string l;
  std::size_t number = 0;
  std::vector<float> r;
  std::vector<int> n;
  if (!next_line(lines, pos, l, number) || !numbers(l, number, "rr", r, n, message)) {
    message = " ! Wrong PIK file format !";
    p.dialog_ok = 0;
    return false;
  }
  // The job is taken only once every line has read.
  cw::job_record next = j;
  // Filled in a copy, so a file that breaks off halfway leaves the parameters of the current job
  // unchanged.
  next.xmin = h.xmin, next.xmax = h.xmax;
  next.n_bkg = h.n_bkg, next.n_peaks = h.n_peaks;
  next.pik_flag = h.inte, next.data_format = h.inst, next.job_mode = h.jobt, next.next_job = h.cont;
  next.lambda1 = r[0], next.lambda2 = r[1];
  // A first wavelength of 0 would divide by zero, so the ratio is then taken as 1.
  next.lambda_ratio = next.lambda1 != 0 ? next.lambda2 / next.lambda1 : 1.0f;
  auto& c = next.cw_conditions;
  c.cycle_count = h.cycles;
  c.weight_mode = h.weight;
  c.corr_limit = h.corr;
  // A nonzero Constr switches the limit on; 0 leaves the job's present setting.
  if (h.constr != 0) c.apply_limit = true;
  c.limit_percent = h.percent;
  auto& s = next.cw_state;
  s.param_count = 9 + h.n_bkg + 4 * h.n_peaks;
  auto at = [&](int k) -> std::size_t { return static_cast<std::size_t>(k - 1); };
  for (int k = 1; k <= 9; ++k) {
    if (!next_line(lines, pos, l, number)) {
      message = line_message(lines.size(), "the file ends before global parameter " + std::to_string(k));
      return false;
    }
    if (!numbers(l, number, "ri", r, n, message)) return false;
    s.param_values[at(k)] = r[0];
    s.param_codes[at(k)] = n[0];
  }
  // Indices 1 and 2 are parameters 2 and 3, S_L and D_L. Either one above 1e-6 switches the
  // asymmetric profile on.
  if (s.param_values[1] > 1.0e-6f || s.param_values[2] > 1.0e-6f) next.use_asym = true;
  for (int i = 1; i <= h.n_bkg; ++i) {
    if (!next_line(lines, pos, l, number)) {
      message = line_message(lines.size(), "the file ends before background point " + std::to_string(i));
      return false;
    }
    if (!numbers(l, number, "rri", r, n, message)) return false;
    next.bkg_pos(i) = r[0];
    s.param_values[at(9 + i)] = r[1];
    s.param_codes[at(9 + i)] = n[0];
  }
  // The range is widened to take in the outer background points: a start of 20 with a first point
  // at 18 becomes 18. This relies on the points being listed in ascending order.
  next.xmin = std::min(next.xmin, next.bkg_pos(1));
  next.xmax = std::max(next.xmax, next.bkg_pos(h.n_bkg));
  for (int i = 1; i <= h.n_peaks; ++i) {
    if (!next_line(lines, pos, l, number)) {
      message = line_message(lines.size(), "the file ends before peak " + std::to_string(i));
      return false;
    }
    if (!numbers(l, number, "rrrriiii", r, n, message)) return false;
    // The number of the peak's first parameter, counted from 1: with 2 background points, peak 1
    // starts at 12 and peak 2 at 16.
    const int k = 10 + h.n_bkg + 4 * (i - 1);
    for (int m = 0; m < 4; ++m) {
      s.param_values[at(k + m)] = r[static_cast<std::size_t>(m)];
      s.param_codes[at(k + m)] = n[static_cast<std::size_t>(m)];
    }
  }
  // These two job types have no second wavelength component, so its ratio is set to 0 and not
  // refined.
  if (h.jobt == 2 || h.jobt == 4) s.param_values[0] = 0, s.param_codes[0] = 0;
  // Everything has read, so the job is replaced in one step. The peak count goes to the plotter
  // state too, because cwl_profile_fitting takes it from there.
  j = next;
  p.irf_output = h.irf != 0 ? 1 : 0;
  p.fit_peak_count = h.n_peaks;
  return true;
}

namespace {
std::vector<std::string> file_lines(const std::string& path, bool& ok) {
  std::vector<std::string> v;
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::string l;
  // ok only tells whether the file opened; an empty file gives true and no lines. Reading stops at
  // a million lines, which bounds the memory used for a wrongly chosen file.
  while (ok && std::getline(in, l) && v.size() < 1000000) {
    // Files with CR LF line ends lose the CR here, since the binary mode leaves it in.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}
void box(const std::string& text) { P().message_answer = kit::rw::message_box(text, ""); }
}  // namespace

std::optional<std::string> choose_fit_input_file() {
  auto& p = P();
  const auto chosen = kit::rw::get_open_file_name("Select Profile fitting input file to edit",
                                                  p.working_directory.trimmed(),
                                                  {{"Profile fitting input files", "*.PIK;*.NEW"}});
  // The run's route reads dialog_ok to tell a cancelled choice from a chosen file, so it is set in
  // both cases.
  p.dialog_ok = chosen ? 1 : 0;
  if (!chosen) return chosen;
  std::string name, dir;
  macros::get_name_directory(*chosen, name, dir);
  p.working_directory = dir;
  // Only the name without its folder is kept in the state; the caller opens the file by the full
  // path returned.
  p.fit_input_file = macros::l_case(name);
  return chosen;
}

std::optional<std::string> choose_fit_data_file(int format) {
  auto& p = P();
  std::vector<kit::rw::filter> filters;
  // A format outside the table simply gives a dialog without a filter.
  if (format >= 1 && format <= p.vexmira_data_file.size())
    filters.push_back({std::string(p.vexmira_data_file(format).type.trimmed()),
                       std::string(p.vexmira_data_file(format).filter.trimmed())});
  const auto data = kit::rw::get_open_file_name("Select a data file:", p.working_directory.trimmed(), filters);
  if (!data) {
    p.dialog_ok = 0;
    return data;
  }
  std::string name, dir;
  macros::get_name_directory(*data, name, dir);
  p.working_directory = dir;
  // The path goes both to the general data name, which the file readers use, and to the fit's own
  // name, from which the result file names are built. The two formats are kept equal in the same
  // way.
  p.data_file_name = *data;
  p.fit_data_file = *data;
  p.data_file_format = p.fit_data_format = format;
  return data;
}

void cwl_profile_fitting_start(int& error) {
  auto& p = P();
  auto& j = cw::job();
  const auto chosen = choose_fit_input_file();
  // choose_fit_input_file has already set dialog_ok to 0, which the route takes as stopped.
  if (!chosen) return;
  bool opened = false;
  const auto lines = file_lines(*chosen, opened);
  // Any refusal ends the command: no older result is loaded.
  auto refuse = [&](const std::string& m) {
    box(m);
    p.dialog_ok = 0;
  };
  if (!opened) return refuse("! Problem opening the " + *chosen + " file !");
  std::size_t pos = 0;
  pik_header h;
  std::string message;
  // This first pass reads 8 header values only, enough to learn the instrument code and job type
  // before a data file is asked for.
  if (!read_pik_title_and_header(lines, pos, h, message, 8)) return refuse(message);
  const int format = format_of_inst(h.inst);
  if (format == 0) {
    box("!  Format non compatible with Vexmira !");
    return refuse(p.fit_input_file.str());
  }
  p.data_file_format = format;
  // Job types 1 and 2 fit measured data and so need a data file; 3 and 4 are simulations.
  if (h.jobt == 1 || h.jobt == 2) {
    const auto data = choose_fit_data_file(format);
    if (!data) return;
    j.job_code = job_code_of(*data);
  }
  // Back to the start, because the loop reads the whole job again, header included.
  pos = 0;
  // One input file can hold several jobs. pos stays behind the job just read, so each pass takes
  // the next one until a job has Cont = 0. A job that does not read ends the command, although the
  // jobs before it have been run.
  for (;;) {
    if (!read_pik_job(lines, pos, h, message)) return refuse(message);
    cwl_profile_fitting(error);
    if (h.cont == 0) break;
  }
  // A simulation leaves no fitted profile to show.
  if (h.jobt == 3 || h.jobt == 4) p.dialog_ok = 0;
}

// ---- The run ----

namespace {
void put(const std::string& s) { unit_write(7, s); }
void put_line(const std::string& s) { unit_write_line(7, s); }
const char* dashes = "            ------------------------------------ ";

// The listing's parameter blocks (and the log's, which has no empty lines).
void parameter_blocks(bool log, const std::string& title) {
  auto& p = P();
  auto& j = cw::job();
  // Some texts come with their line end and some without, so one is added to the listing only
  // where it is missing.
  auto out = [&](const std::string& s) {
    if (log) log_line(s);
    else put(s.empty() || s.back() != '\n' ? s + "\n" : s);
  };
  auto blank = [&] {
    if (!log) put("\n");
  };
  out(" ");
  out(" ");
  out(dashes);
  out("                  --- PROGRAM: OSTREL ---");
  out(log ? "                 (version 4.0 December 2003) " : "                 (version 3.0 October 1998) ");
  out(dashes);
  blank();
  out(" => TITLE: " + title);
  blank();
  out(" => 2Theta range, peaks and cycles read ");
  out(ffmt("(a,1x,f12.6)", " => 2Theta(init)    :", j.xmin));
  out(ffmt("(a,1x,f12.6)", " => 2Theta(fin )    :", j.xmax));
  out(ffmt("(a,1x,i5)", " => Number of peaks :", p.fit_peak_count));
  out(ffmt("(a,1x,i5)", " => Number of background points :", j.n_bkg));
  out(ffmt("(a,1x,i5)", " => Number of cycles:", j.cw_conditions.cycle_count));
  out(ffmt("(a,2f14.6)", log ? " => Wave (A)                :" : " => Wave (A)               :", p.lambda1, p.lambda2));
  blank();
  out(log ? " => Global parameters                   Flag" : " => Global parameters                 Flag");
  // The first index is the log flag: row 0 has the labels of the listing, row 1 those of the log.
  const char* g3[2][3] = {{" => Kalph2/Kalph1 ratio    :", " => Asymmetry parameter S_L:", " => Asymmetry parameter D_L:"},
                          {" => Kalph2/Kalph1 ratio     : ", " => Asymmetry parameter(S_L): ",
                           " => Asymmetry parameter(D_L): "}};
  for (int k = 1; k <= 3; ++k) out(ffmt("(a,f14.6,i3)", g3[log][k - 1], pv(k), code(k)));
  blank();
  out("      Profile Parameters for Pseudo-Voigt");
  out("        pV(x) = ETA* L(x) + (1-ETA)* G(x)");
  out("    FWHM = SQRT((U tanT + V) tanT + W) + Z/cosT");
  out("    ETA  = Eta0 + X * 2T ");
  blank();
  const char* g6[2][6] = {{" => Parameter  U           :", " => Parameter  V           :", " => Parameter  W           :",
                           " => Parameter  Z           :", " => Parameter Eta0         :", " => Parameter  X           :"},
                          {" => Parameter  U        :", " => Parameter  V        :", " => Parameter  W        :",
                           " => Parameter  Z        :", " => Parameter Eta0      :", " => Parameter  X        :"}};
  for (int k = 4; k <= 9; ++k) out(ffmt("(a,f14.6,i3)", g6[log][k - 4], pv(k), code(k)));
  blank();
  out(" => Background parameters");
  out("      Scatt. Variable     Background  Flag");
  for (int i = 1; i <= j.n_bkg; ++i) out(ffmt("(2f18.4,i4)", j.bkg_pos(i), pv(9 + i), code(9 + i)));
  blank();
  out("      Position      Intensity      D-Gamma         D-Eta          Flags");
  blank();
  // Each peak line shows its four values and then their four flags, in the order in which
  // read_pik_job takes them.
  for (int i = 1; i <= j.n_peaks; ++i) {
    const int k = cw::peak_param(i);
    out(ffmt("(f14.6,f14.2,2f14.6,5x,4i3)", pv(k), pv(k + 1), pv(k + 2), pv(k + 3), code(k), code(k + 1),
             code(k + 2), code(k + 3)));
  }
  blank();
  out(ffmt("(a,i4)", " => Total number of refined parameters: ", j.cw_conditions.refined_count));
  blank();
}

// Slot 1 sorted by X, Y and sigma moving with X.
void sort_slot(int slot) {
  auto& p = P();
  const int n = p.nombre_de_points(slot);
  // The order is worked out on point numbers first, so that X, Y and sigma can all follow it: x
  // values 3, 1, 2 give the order 2, 3, 1. The stable sort keeps points of equal x in their old
  // order.
  std::vector<int> idx(static_cast<std::size_t>(n));
  std::iota(idx.begin(), idx.end(), 1);
  std::stable_sort(idx.begin(), idx.end(), [&](int a, int b) { return p.X(a, slot) < p.X(b, slot); });
  const bool sig = p.sigY.allocated() && p.sigY.columns() >= slot;
  std::vector<float> x, y, s;
  // The sorted values are collected in copies, as writing straight back would overwrite points not
  // yet moved. The pattern in memory is changed itself, and the run relies on this when it takes
  // the first and last point as its range.
  for (int i : idx) {
    x.push_back(p.X(i, slot));
    y.push_back(p.Y(i, slot));
    if (sig) s.push_back(p.sigY(i, slot));
  }
  for (int i = 1; i <= n; ++i) {
    p.X(i, slot) = x[static_cast<std::size_t>(i - 1)];
    p.Y(i, slot) = y[static_cast<std::size_t>(i - 1)];
    if (sig) p.sigY(i, slot) = s[static_cast<std::size_t>(i - 1)];
  }
}

// The pattern to fit and its points in memory (steps of the run before
// the points are taken). False after a box when there is none.
bool find_pattern(int& slot) {
  auto& p = P();
  if (p.fit_from_file == 0) {
    if (p.profile_file_loaded != 0) {
      bool ok = false;
      // When a result file is on the screen, the fit must go back to the measured data behind it.
      // Their path and format stand in the second and third lines that pf_osz_text wrote. The job
      // code must still be that of the loaded result, so the caller replaces it only after this
      // function.
      const auto l = file_lines(cw::job().job_code + "_PF.OSZ", ok);
      auto after_colon = [](const std::string& s) {
        const auto c = s.find(':');
        return c == std::string::npos ? std::string() : macros::left_adjusted(s.substr(c + 1));
      };
      if (ok && l.size() >= 3) {
        p.data_file_name = std::string(trim_right(after_colon(l[1])));
        int f = 0;
        const auto fl = fields_of(after_colon(l[2]));
        if (!fl.empty() && int_of(fl[0], f)) p.data_file_format = f;
      }
      p.fit_data_file = p.data_file_name;
      p.fit_data_format = p.data_file_format;
    } else {
      const int cur = p.current_pattern;
      if (cur >= 1 && cur <= p.data_file_features.size()) {
        p.data_file_format = p.data_file_features(cur).format;
        p.data_file_name = p.data_file_features(cur).path;
      }
      p.fit_data_file = p.data_file_name;
      if (p.raw_data_mode != 0) {
        p.fit_data_format = 57;
        p.fit_data_file = p.chosen_file;
      } else {
        p.fit_data_format = p.data_file_format;
      }
    }
  }
  std::string name, dir;
  macros::get_name_directory(p.fit_data_file.str(), name, dir);
  if (!dir.empty()) p.working_directory = dir;
  if (p.xy_data == 0) {
    // The data file is read only if nothing is in memory or a new reading was asked for, and that
    // request is cleared so it counts once.
    if (p.nb_patterns == 0 || p.reread_files != 0) {
      p.reread_files = 0;
      readers::lecture_fichier();
    } else if (p.npts == p.nombre_de_points(std::clamp(p.current_pattern, 1, p.nombre_de_points.size()))) {
      // The features of the last read, when its copy is this pattern's
      // (another copy would replace the points shown).
      readers::get_data_file_features();
    }
    // A fit from an input file uses the first pattern; otherwise the one currently shown is used.
    slot = p.fit_from_file != 0 ? 1 : std::clamp(p.current_pattern, 1, std::max(1, p.nb_patterns));
  } else {
    // Data given directly as x and y are fitted in slot 1. Another current pattern is copied over
    // the first one, and the pattern count drops to 1.
    const int cur = std::clamp(p.current_pattern, 1, std::max(1, p.nb_patterns));
    const int n = p.nombre_de_points.size() >= cur ? p.nombre_de_points(cur) : 0;
    if (cur != 1) {
      for (int i = 1; i <= n; ++i) p.X(i, 1) = p.X(i, cur), p.Y(i, 1) = p.Y(i, cur);
      p.nombre_de_points(1) = n;
    }
    if (p.sigY.allocated())
      for (int i = 1; i <= n; ++i) {
        const float y = p.Y(i, 1);
        // The counting error is the square root of the count: 400 gives 20. Zero or negative
        // counts get 1, so that the weight stays finite.
        const float s = y > 0 ? std::sqrt(y) : 0.0f;
        p.sigY(i, 1) = s > 1.0e-5f ? s : 1.0f;
      }
    p.nb_patterns = 1;
    slot = 1;
  }
  // Tested after the reading above, since a failed read can leave no pattern at all.
  if (p.nombre_de_points.size() < slot || p.nb_patterns < 1) {
    box("! No pattern to fit !");
    return false;
  }
  sort_slot(slot);
  return true;
}
}  // namespace

// Runs one fit or simulation from the current job: finds the pattern, counts the refined
// parameters, takes the points, fits until convergence or refusal, then writes the results. error
// is set to 1 when there is no pattern or there are too few points, and is not cleared here.
void cwl_profile_fitting(int& error) {
  auto& p = P();
  auto& j = cw::job();
  auto& c = j.cw_conditions;
  // Cleared first because the loop below ends on this flag; one left from the previous fit would
  // pass for convergence.
  c.converged = false;
  j.n_peaks = p.fit_peak_count;
  const bool simulation = j.job_mode == 3 || j.job_mode == 4;

  // The pattern first, so the listing is written beside the data fitted.
  int slot = 1;
  if (!simulation && !find_pattern(slot)) {
    error = 1;
    return;
  }
  // Set after find_pattern, which may have changed the data file and still needs the old code.
  j.job_code = job_code_of(p.fit_data_file.str());
  // The refined file names the pattern's format by its input-file code, so
  // that it reads back against the same file.
  if (p.fit_from_file == 0)
    for (int inst = 0; inst <= 11; ++inst)
      if (format_of_inst(inst) != 0 && format_of_inst(inst) == p.fit_data_format) j.data_format = inst;
  const std::string title = p.fit_from_file != 0 ? std::string(j.job_title.trimmed())
                            : p.current_pattern >= 1 && p.current_pattern <= p.data_file_features.size()
                                ? std::string(p.data_file_features(p.current_pattern).name.view())
                                : std::string();
  // A listing that cannot be opened does not stop the fit: the blocks are skipped and the fit gets
  // unit 0 instead of 7.
  const bool listing = unit_open(7, j.job_code + "_PF.OUT", unit_mode::write);
  std::vector<::text<132>> lines(static_cast<std::size_t>(std::max(0, c.cycle_count) + 2));
  open_fit_window("L.S. refinement of CWL data: ", title);

  auto& s = j.cw_state;
  s.param_count = j.n_bkg + 9 + 4 * j.n_peaks;
  if (j.job_mode == 2 || j.job_mode == 4) pv(1) = 0, code(1) = 0;
  // Counted before the parameter blocks, which print it, and before the test on the number of
  // points.
  c.refined_count = 0;
  for (int k = 1; k <= s.param_count; ++k)
    if (code(k) != 0) ++c.refined_count;
  cw::set_nampar(j.n_bkg, j.n_peaks);
  if (listing) parameter_blocks(false, title);
  parameter_blocks(true, title);

  if (simulation) {
    treatment::cwl_profile_simulation();
    unit_close(7);
    return;
  }
  // The range may be stored in either order, but take_fit_points needs it ascending.
  fit_points f = take_fit_points(slot, std::min(j.xmin, j.xmax), std::max(j.xmin, j.xmax));
  const int n = f.n();
  if (n == 0) {
    box("! No data point in the fit range " + ffmt("(f10.4,a,f10.4)", j.xmin, " -", j.xmax) + " !");
    log_line(" => No data point in the fit range !");
    unit_close(7);
    error = 1;
    return;
  }
  // The points must outnumber the refined parameters, or no degrees of freedom remain for the
  // reduced chi-square: 12 points for 12 parameters are refused.
  if (n <= c.refined_count) {
    box("! " + std::to_string(n) + " points for " + std::to_string(c.refined_count) +
        " refined parameters: widen the fit range !");
    unit_close(7);
    error = 1;
    return;
  }
  j.xmin = f.x.front(), j.xmax = f.x.back();
  if (j.xmin > j.xmax) std::swap(j.xmin, j.xmax);
  // The range now ends at real data points, and the outer background points move to these ends, so
  // every fitted point lies between two background points.
  j.bkg_pos(1) = j.xmin;
  j.bkg_pos(j.n_bkg) = j.xmax;
  std::vector<float> sub;
  // Separate peak curves are kept for up to 15 peaks, one value per point and peak: 1000 points
  // and 3 peaks take 3000. With more peaks sub stays empty, which the final plot receives as a
  // null pointer.
  if (j.n_peaks <= 15) sub.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(std::max(1, j.n_peaks)), 0);

  float chi2 = 0;
  const bool ask = p.command_file_mode == 0;
  // Each round starts from the parameters the last one left in the job state, so continuing goes
  // on from there and does not start again.
  for (;;) {
    for (auto& l : lines) l.clear();
    marquardt_fit(cw::sum_pv_peaks, vec_view<const float>(f.x), vec_view<const float>(f.y), vec_view<float>(f.w),
                  vec_view<float>(f.yc), n, c, s, listing ? 7 : 0, chi2, std::span<::text<132>>(lines));
    show_cycle_lines(lines);
    if (!sub.empty() && j.n_peaks > 0) cw::cwl_sub_profile(n, f.x.data(), j.n_peaks, sub.data());
    if (c.converged) break;
    // A command file has nobody to answer: it takes the fit as it stands.
    if (!ask) break;
    p.message_answer = kit::rw::message_box("Continue ?", "Profile fitting", 4 + 32);
    // Answer 6 starts another round; any other keeps the fit as it stands, and it is still written
    // below.
    if (p.message_answer != 6) break;
  }
  if (c.converged) {
    if (ask) p.message_answer = kit::rw::message_box(" Convergence Reached! ", " Profile fitting ");
    log_line(" => Profile fitting:  Convergence Reached !");
    log_line(" ");
    // The first converged fit adds its range to the excluded regions, as long as there is room
    // among the 100. A repeated fit has fit_done set and does not add the range a second time.
    if (p.fit_done == 0 && p.nb_excluded_regions < 100) {
      ++p.nb_excluded_regions;
      p.angle_min_zone_exclue(p.nb_excluded_regions) = j.xmin;
      p.angle_max_zone_exclue(p.nb_excluded_regions) = j.xmax;
    }
    p.hide_excluded_regions = 1;
  }
  // A chi-square below 1e-5 is an exact fit, not a failure: it is written
  // and drawn like any other.
  cwl_output_files(n, f.x.data(), f.y.data(), f.yc.data(), j.data_format, chi2);
  // The results of both output calls are not used here: a file that fails has shown its box, and
  // the plot below is still drawn.
  cwl_osz_output_window(chi2, n, f.y.data(), f.yc.data(), f.w.data());
  unit_close(7);
  if (p.irf_output != 0 && ask) box(j.job_code + "_PF.IRF" + " FILE has been created");
  // The direct plot is for a single fit started from the screen. Fits from an input file or a peak
  // selection are shown by the route's load_result step, and a command file draws nothing here.
  if (j.next_job != 1 && p.fit_from_file == 0 && p.points_selected == 0 && p.command_file_mode == 0)
    cwl_fit_final_plot(f.x.data(), f.y.data(), f.yc.data(), sub.empty() ? nullptr : sub.data(), n, error);
}

// ---- The reader's line helpers, for the time-of-flight reader ----
bool pik_next_line(const std::vector<std::string>& lines, std::size_t& pos, std::string& out, std::size_t& number) {
  return next_line(lines, pos, out, number);
}
bool pik_numbers(const std::string& line, std::size_t number, const char* kinds, std::vector<float>& reals,
                 std::vector<int>& integers, std::string& message) {
  return numbers(line, number, kinds, reals, integers, message);
}
std::vector<std::string> pik_file_lines(const std::string& path, bool& ok) { return file_lines(path, ok); }

}  // namespace vexmira::fit_cw
