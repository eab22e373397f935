// Start-up, the main window, the message loop and its dispatch, greying, the
// status bar, the picture, the About box and the outside-change check.
#include "editor/pendrask_initialize.h"

#include <array>
#include <cstdio>
#include <string>

#include "editor/pendrask_clock.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

// Declared at global scope, so its definition must stay outside namespace pendrask; pendrask_start
// hands the result to gui::start.
const kit::res::embedded& pendrask_resources();

namespace pendrask {

namespace gui = kit::gui;

namespace {
#include "editor/pendrask_shell_tables.inc"

constexpr std::string_view under_construction = "Sorry! This option is under construction!";
constexpr std::string_view notice_text = "Open a control file or start a new job";

// Pads on the left with spaces to width w and never cuts: right(7, 2) gives " 7", right(123, 2)
// gives "123". The length test has to come before the subtraction, which is unsigned and would
// wrap for a longer number.
std::string right(int v, int w) {
  std::string s = std::to_string(v);
  return s.size() >= static_cast<std::size_t>(w) ? s : std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
}
// Two digits, zero first: a clock reads 09:05:03, a date 05/01/2027.
std::string two_digits(int v) { return v >= 0 && v < 10 ? "0" + std::to_string(v) : std::to_string(v); }
// Pads on the right; longer text passes unchanged. "Profiles:  1" has 12 characters, so a width of
// 15 adds three spaces.
std::string padded(std::string s, std::size_t n) {
  if (s.size() < n) s.append(n - s.size(), ' ');
  return s;
}

// The "&Editor" items and the extension each views.
struct view_item {
  int id;
  std::string_view ext;
};
// dispatch_command searches this table before its switch, so an id listed here never reaches a
// case there. The stated size must follow the entries: too small does not compile, too large
// leaves entries with id 0 and an empty extension.
constexpr std::array<view_item, 16> view_items = {{{cmd::view_pcr, "pcr"}, {cmd::view_dat, "dat"},
                                                   {cmd::view_irf, "irf"}, {cmd::view_shp, "shp"},
                                                   {cmd::view_cor, "cor"}, {cmd::view_mic, "mic"},
                                                   {cmd::view_out, "out"}, {cmd::view_sum, "sum"},
                                                   {cmd::view_bac, "bac"}, {cmd::view_sub, "sub"},
                                                   {cmd::view_hkl, "hkl"}, {cmd::view_int, "int"},
                                                   {cmd::view_sym, "sym"}, {cmd::view_atm, "atm"},
                                                   {cmd::view_dis, "dis"}, {cmd::view_inp, "inp"}}};

// An id found in neither the table nor the switch is ignored here; pendrask_turn afterwards passes
// the same id to start_user_tools.
void dispatch_command(int id) {
  for (const auto& v : view_items)
    if (v.id == id) return view_editor(v.ext);
  switch (id) {
    case cmd::new_file:
      if (confirm_drop_job()) new_pcrfile();
      break;
    case cmd::open:
      if (confirm_drop_job()) select_pcrfile();
      break;
    case cmd::close: close_pcrfile(); break;
    case cmd::save: save_pcrfile(); break;
    case cmd::save_as: saveas_pcrfile(); break;
    case cmd::reload: reload_pcrfile(); break;
    case cmd::print: print_pcrfile(); break;
    case cmd::exit_file:
    case cmd::exit_bar: exit_program(); break;
    case cmd::view_unsaved: view_temporal(); break;
    case cmd::tembrio:
    case cmd::gravlin: info_message(under_construction); break;
    case cmd::irvanta: start_program({"irvantex"}, false, ""); break;
    case cmd::dunsolo: start_program({"dunsolo"}, false, ""); break;
    case cmd::run_quorvel:
      run_quorv();
      detect_quorvfiles();
      break;
    // Refusing to drop the job skips everything. Once past that, import_follow_up runs even if the
    // import was cancelled, because it goes by the job's pattern and phase counts and not by the
    // import's result.
    case cmd::cif_to_pcr:
      if (!confirm_drop_job()) break;
      // The template follows an import that read a file (not one cancelled or refused).
      if (convert_cif2pcr()) sc_template("cif");
      import_follow_up();
      break;
    case cmd::ins_to_pcr:
      if (!confirm_drop_job()) break;
      if (convert_ins2pcr()) sc_template("shelx");
      import_follow_up();
      break;
    case cmd::sc_template:
      if (!confirm_drop_job()) break;
      sc_template("");
      import_follow_up();
      break;
    case cmd::irf_template: irf_template(); break;
    case cmd::manual: open_help("index.htm"); break;
    case cmd::about: about(); break;
    default: break;
  }
}

// The patterns and phases cases rewrite the status bar because it shows both counts, which those
// dialogs may have changed.
void dispatch_button(int id) {
  switch (id) {
    case btn_general: info_general(); break;
    case btn_patterns:
      info_patterns();
      writeinfo_statusbar();
      break;
    case btn_phases:
      info_phases();
      writeinfo_statusbar();
      break;
    case btn_refinement: info_refinement(); break;
    case btn_constraints: info_constraints(); break;
    case btn_restraints: info_restraints(); break;
    case btn_output: info_output(); break;
    case button_help: open_help("dialog_main.htm"); break;
    default: break;
  }
}

}  // namespace

// The root window is opened first because the notice, the status parts and the picture are all
// placed in it or in its client dialog.
void main_window() {
  gui::window_spec spec;
  spec.title = "Editor of PCR Files";
  spec.menu = menu_main;
  spec.toolbars = {toolbar_main};
  spec.client_dialog = dlg_main;
  spec.status_bar = true;
  gui::open_root(spec);
  gui::put_text(dlg_main, fld_notice, notice_text);
  gui::status_parts(0, std::vector<int>(status_widths.begin(), status_widths.end()));
  writeinfo_statusbar();
  load_maingraph();
}

// The clock is read once per call, so the date and the time shown belong to the same instant. A
// blank job code is shown as a single space.
void writeinfo_statusbar() {
  const kit::os::date_time t = clock_now();
  const std::string code(job_code.trimmed());
  gui::status_text(0, 1, code.empty() ? std::string(" ") : code);
  gui::status_text(0, 2, padded("Profiles: " + right(job.NPATT, 2), 15));
  gui::status_text(0, 3, padded("Phases: " + right(job.Nph, 2), 15));
  gui::status_text(0, 4, padded(two_digits(t.day) + "/" + two_digits(t.month) + "/" + right(t.year, 4), 15));
  gui::status_text(0, 5, padded(two_digits(t.hour) + ":" + two_digits(t.minute) + ":" + two_digits(t.second), 15));
}

// The .png is tried before the .bmp and the first one found is used. With no job code, or neither
// file, the picture field is left as it is.
void load_maingraph() {
  const std::string code(job_code.trimmed());
  if (code.empty()) return;
  for (const char* ext : {".png", ".bmp"}) {
    const std::string path = code + ext;
    if (kit::os::file_exists(path)) {
      gui::put_picture_file(dlg_main, fld_picture, path);
      return;
    }
  }
}

void active_buttonoptions(int flag) {
  for (int b : job_buttons) gui::put_state(dlg_main, b, flag != 0 ? gui::field_state::enabled : gui::field_state::disabled);
}

// Also records in win.job_loaded whether a job is present. The main dialog's buttons are greyed
// separately, by active_buttonoptions.
void active_menuoptions(int flag) {
  for (int c : job_commands) gui::command_enable(c, flag != 0);
  win.job_loaded = flag != 0;
}

void about() {
  gui::load_dialog(dlg_about);
  gui::put_text(dlg_about, fld_version, version_text);
  gui::put_text(dlg_about, fld_release, release_text);
  gui::show_dialog(dlg_about, gui::show_mode::modal);
  gui::unload_dialog(dlg_about);
}

// The page name is appended directly to win.help_dir, so that value must already end with a
// separator. A folder setting made only of blanks counts as unset.
void open_help(std::string_view page) {
  // Without QUORVEL the manual's folder would be a path from nothing.
  if (win.quorvel_dir.find_first_not_of(' ') == std::string::npos) {
    error_message("The environment variable QUORVEL is not set: it should name the suite's folder, "
                  "which holds the manual in its folder pendrask_htman.");
    return;
  }
  gui::show_help(win.help_dir + std::string(page));
}

// Only ever enables: with no patterns or no phases the greying stays as it was.
void import_follow_up() {
  if (job.NPATT > 0 && job.Nph > 0) {
    active_menuoptions(1);
    active_buttonoptions(1);
    writeinfo_statusbar();
  }
}

void was_modifypcr() {
  const std::string code(job_code.trimmed());
  if (code.empty()) return;
  const kit::os::file_stamp s = kit::os::stamp(code + ".pcr");
  auto& info = win.pcr_file_info;
  // Without a stored size, or with no positive size on disk now, there is nothing to compare and
  // no question is asked.
  if (s.size <= 0 || info[0] <= 0) return;
  const std::array<int, 6> now = {s.year, s.month, s.day, s.hour, s.minute, s.second};
  bool differs = false;
  // info holds the size at 0 and year to second at 1 to 6, hence k + 1. The first unequal field
  // decides: stored 09:05:03 against 09:06:01 is newer by the minute, and the smaller second is
  // never looked at.
  for (int k = 0; k < 6; ++k) {
    if (now[k] == info[k + 1]) continue;
    if (now[k] < info[k + 1]) return;  // older than the stored time
    differs = true;
    break;
  }
  // An equal time with another size still counts as a change, which catches a rewrite within the
  // same second.
  if (!differs && s.size == info[0]) return;
  question_message("The PCR File was modified by external program\r\nRe-load PCR File?");
  const bool yes = gui::box_answer() == 1;
  if (yes) read_pcrfile();
  // The change is not reported again (after a failed re-read too).
  const kit::os::file_stamp again = kit::os::stamp(code + ".pcr");
  info = {static_cast<int>(again.size), again.year, again.month, again.day, again.hour, again.minute, again.second};
}

// Both questions come before any lasting step, so a refusal at either leaves the window open and
// the settings unsaved. Setting win.exiting is what makes pendrask_turn return false and end the
// loop.
bool exit_program() {
  if (!confirm_drop_job()) return false;
  if (!close_editors()) return false;
  save_settings();
  gui::close_window(0);
  win.exiting = true;
  return true;
}

// The state is cleared before the arguments and settings fill it, and the window exists before the
// menus are extended and greyed. Commands start disabled; the job is read last, after any left
// copies have been offered back. A caller may have started the GUI already, in which case it is
// not started again.
bool pendrask_start(const std::vector<std::string>& args) {
  win = par_win{};
  job_code = "";
  clear_baseline();
  line_arguments(args);
  load_settings();
  if (!gui::started() && !gui::start(pendrask_resources())) {
    std::fprintf(stderr, "pendrask: %s\n", gui::start_error().c_str());
    return false;
  }
  main_window();
  adding_menuoptions();
  active_menuoptions(0);
  active_buttonoptions(0);
  if (win.os_kind == "UNIX" && !win.Browser.empty()) {
    gui::help_viewer(".htm", win.Browser);
    gui::help_viewer(".html", win.Browser);
  }
  offer_left_copies();
  read_pcrfile();
  return true;
}

// Editor windows get each message first, and one they handle goes no further. Either way the
// outside-change check follows, unless the program is exiting.
bool pendrask_turn() {
  const gui::msg m = gui::wait_message();
  if (editor_message(m)) {
    if (!win.exiting) was_modifypcr();
    return !win.exiting;
  }
  switch (m.kind) {
    case gui::msg_kind::command:
      dispatch_command(m.v1);
      // Exit may just have closed the window, so no tool is started after it.
      if (!win.exiting) start_user_tools(m.v1);
      break;
    case gui::msg_kind::button: dispatch_button(m.v1); break;
    case gui::msg_kind::expose:
    case gui::msg_kind::resize:
      writeinfo_statusbar();
      load_maingraph();
      break;
    case gui::msg_kind::close_request:
      // Source 0 is the main window, the one exit_program closes; close requests from other
      // sources are ignored here.
      if (m.source == 0) exit_program();
      break;
    default: break;
  }
  if (!win.exiting) was_modifypcr();
  return !win.exiting;
}

int pendrask_program(const std::vector<std::string>& args) {
  if (!pendrask_start(args)) return 1;
  // The body is empty because each turn does its work in the condition.
  while (pendrask_turn()) {
  }
  return 0;
}

}  // namespace pendrask
