// Spagorn's shell: start-up, the command line, dialog 102 with its loop and
// handlers (Browse, Run, Exit, close, change of format), and the transfer
// between dialog and program state in both directions.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "sg_check/spagorn_files.h"
#include "sg_check/spagorn_param.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "text/command_line.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

const kit::res::embedded& spagorn_resources();

namespace spagorn_param {
namespace {
namespace gui = kit::gui;

// The position of a letter plus 1 is its entry in the system field, M 1 to C 6, the numbering that
// cif_system_entry and group_system_entry use too. Reordering the letters would break
// write_dialog, read_dialog and both Browse paths.
constexpr char system_letters[] = "MOTRHC";
bool kit_started = false;
// Set by open_dialog and turned into exit code 1 by closing; a flag of its own is needed because
// par.error_flag is reset at every Run.
bool control_file_refused = false;

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

bool is_separator(char c) { return c == '/' || c == '\\' || c == par.path_separator; }

// The index runs one ahead of the character looked at, so the unsigned counter can stop at 0
// without wrapping. "data/a.hkl" gives 4; a bare name gives npos.
std::size_t last_separator(std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (is_separator(s[i - 1])) return i - 1;
  return std::string_view::npos;
}

// The single-crystal controls on and the powder ones off, or the reverse.
void show_format_fields(bool powder) {
  const auto on = [](bool b) { return b ? gui::field_state::enabled : gui::field_state::disabled; };
  for (int ctl : {lbl_sigma, fld_sigma}) gui::put_state(dlg_spagorn, ctl, on(!powder));
  for (int ctl : {lbl_angle, fld_angle, lbl_fwhm, fld_fwhm}) gui::put_state(dlg_spagorn, ctl, on(powder));
}

// Powder is entry 4 of the format field but no value of data_format, which keeps the last
// single-crystal layout.
void select_powder() {
  par.powder = true;
  gui::put_choice(dlg_spagorn, fld_format, 4);
  show_format_fields(true);
  gui::put_real(dlg_spagorn, fld_angle, par.max_angle);
  gui::put_real(dlg_spagorn, fld_fwhm, par.n_fwhm);
}

// The field counts from 1 and data_format from 0, so CIF, 2, is entry 3. Callers must pass 0 to 2.
void select_single_crystal(int data_format) {
  par.powder = false;
  par.data_format = data_format;
  gui::put_choice(dlg_spagorn, fld_format, data_format + 1);
  show_format_fields(false);
  gui::put_real(dlg_spagorn, fld_sigma, par.n_sigma);
}

// Header values of a reflection file that is not a CIF.
void browse_hkl_header(const std::vector<std::string>& lines) {
  const spagorn::hkl_header h = spagorn::read_hkl_header(lines);
  if (h.powder) select_powder();
  else select_single_crystal(0);
  gui::put_real(dlg_spagorn, fld_threshold, par.threshold_percent);
  // Wavelength and cell go to the dialog only; they reach par when read_dialog runs at the next
  // Run.
  if (h.lambda) gui::put_real(dlg_spagorn, fld_lambda, *h.lambda, "(f12.4)");
  if (h.cell_text) gui::put_text(dlg_spagorn, fld_cell, *h.cell_text);
  if (h.symbol) {
    space_group g;
    // Clears the error state first, so that symm_error speaks of this symbol alone. A symbol that
    // fails, or a system without an entry, leaves the user's choice as it is.
    init_err_symm();
    set_spacegroup(*h.symbol, g);
    const int entry = symm_error ? 0 : spagorn::group_system_entry(g.crystal_system.view());
    if (entry) gui::put_choice(dlg_spagorn, fld_system, entry);
  }
}

// Cell, crystal system and wavelength of a CIF.
void browse_cif_header(const std::string& name, const std::vector<std::string>& lines) {
  par.powder = false;  // the n-sigma field keeps what it shows
  par.data_format = 2;
  gui::put_choice(dlg_spagorn, fld_format, 3);
  show_format_fields(false);
  const spagorn::cif_header h = spagorn::read_cif_header(name, lines);
  if (h.cell_text) gui::put_text(dlg_spagorn, fld_cell, *h.cell_text);
  // The entry is remembered across files: a CIF that names no system selects again the one an
  // earlier CIF gave, and before any such CIF the field is left alone.
  if (h.system_entry) par.last_system_entry = h.system_entry;
  if (par.last_system_entry) gui::put_choice(dlg_spagorn, fld_system, par.last_system_entry);
  if (h.wavelength) {
    par.wavelength = *h.wavelength;
    gui::put_real(dlg_spagorn, fld_lambda, par.wavelength, "(f12.5)");
  }
}
}  // namespace

void initializing() {
  kit_started = gui::start(spagorn_resources());
  control_file_refused = false;
  if (!kit_started) return;
  // The dialog is the program's window: no empty root window stands behind it.
  par = program_state{};
  // Must follow the reset of par, which puts the separator back to its default '/'.
  par.path_separator = kit::os::dir_separator();
  // Paired with remove_spgr_info in closing.
  set_spgr_info();
}

void line_arguments() {
  par.control_file.clear();
  par.job_code.clear();
  // Without an argument control_file stays empty, so open_dialog skips the reading and shows the
  // start values.
  if (command_argument_count() < 1) return;
  text<256> arg;
  get_command_argument(1, arg);
  std::string name = arg.str();
  if (const std::size_t p = last_separator(name); p != std::string::npos) {
    // Made current so that relative names inside the control file are found from its own folder.
    // The separator is kept in the path, so "/a.zkf" changes to "/" and not to an empty name.
    kit::os::change_dir(name.substr(0, p + 1));
    name = trim(name.substr(p + 1));
  }
  par.control_file = name;
  // The code ends at the first dot: "run.1.zkf" gives code "run" and is read under its full name,
  // while "quartz" gives code "quartz" and file "quartz.zkf".
  if (const std::size_t dot = name.find('.'); dot != std::string::npos) {
    par.job_code = name.substr(0, dot);
  } else {
    par.job_code = trim(name);
    par.control_file = trim(name) + ".zkf";
  }
}

void write_dialog() {
  gui::put_text(dlg_spagorn, fld_code, trim(par.job_code));
  gui::put_text(dlg_spagorn, fld_title, trim(par.job_title));
  const auto& c = par.cell_parameters;
  // One edge above 0.1 is enough to show the cell; the all-zero start value leaves the field
  // untouched.
  if (c[0] > 0.1f || c[1] > 0.1f || c[2] > 0.1f) gui::put_text(dlg_spagorn, fld_cell, trim(spagorn::fline("(3f8.4,3f8.3)", c)));
  if (par.wavelength > 0.05f) gui::put_real(dlg_spagorn, fld_lambda, par.wavelength, "(f12.4)");
  // The search stops after six letters, which keeps the terminating zero out of it. 'T' is found
  // at index 2 and selects entry 3.
  if (const char* p = std::find(system_letters, system_letters + 6, par.crystal_system); p != system_letters + 6)
    gui::put_choice(dlg_spagorn, fld_system, static_cast<int>(p - system_letters) + 1);
  gui::put_check(dlg_spagorn, fld_centred, par.check_centred);
  gui::put_text(dlg_spagorn, fld_file, trim(par.hkl_file));
  // The HKL_ keyword accepts any integer, so a format outside 0 to 2 selects nothing here.
  if (par.powder) select_powder();
  else if (par.data_format >= 0 && par.data_format <= 2) select_single_crystal(par.data_format);
  gui::put_real(dlg_spagorn, fld_threshold, par.threshold_percent);
}

// Copies field by field, so a refusal can leave par partly updated; the caller must test
// error_flag before it uses par.
void read_dialog() {
  par.error_flag = 0;
  bool bad_number = false;
  // An unreadable number leaves the old value in place and only sets the flag, so several bad
  // fields end in one message.
  const auto real_of = [&bad_number](int ctl, float& into) {
    if (const auto v = gui::get_real(dlg_spagorn, ctl)) into = static_cast<float>(*v);
    else bad_number = true;
  };
  par.job_code = trim(gui::get_text(dlg_spagorn, fld_code));
  par.job_title = gui::get_text(dlg_spagorn, fld_title).substr(0, 80);
  const std::string cell_text = gui::get_text(dlg_spagorn, fld_cell).substr(0, 80);
  // One place more than a cell needs, so a seventh number can be counted and the text refused by
  // the test on n.
  std::array<float, 7> reals{};
  std::array<int, 7> ints{};
  int n = 0;
  init_err_string();
  getnum(cell_text, reals, ints, n);
  if (n != 6 || string_error) {
    error_message("Bad Cell Parameters!");
    par.error_flag = 1;
    return;
  }
  std::copy(reals.begin(), reals.begin() + 6, par.cell_parameters.begin());
  real_of(fld_lambda, par.wavelength);
  par.check_centred = gui::get_check(dlg_spagorn, fld_centred);
  const int entry = gui::get_choice(dlg_spagorn, fld_system);
  par.crystal_system = entry >= 1 && entry <= 6 ? system_letters[entry - 1] : ' ';
  par.hkl_file = trim(gui::get_text(dlg_spagorn, fld_file));
  real_of(fld_threshold, par.threshold_percent);
  const int format = gui::get_choice(dlg_spagorn, fld_format);
  // Only the numbers of the chosen layout are read; those of the other one keep their values in
  // par.
  if (format >= 1 && format <= 3) {
    par.data_format = format - 1;
    par.powder = false;
    real_of(fld_sigma, par.n_sigma);
  } else if (format == 4) {
    par.powder = true;
    real_of(fld_angle, par.max_angle);
    real_of(fld_fwhm, par.n_fwhm);
  }
  // A blank code would name the report ".spg": refused like a blank file name.
  if (bad_number || par.hkl_file.empty() || par.job_code.empty()) {
    warning_message("Please, Check your Input Information. Try again!");
    par.error_flag = 1;
  }
}

// Unlike select_powder and select_single_crystal it puts no values back, so numbers already typed
// into the fields survive a change of format.
void format_changed() {
  const int entry = gui::get_choice(dlg_spagorn, fld_format);
  if (entry >= 1 && entry <= 3) {
    par.data_format = entry - 1;
    par.powder = false;
    show_format_fields(false);
  } else if (entry == 4) {
    par.powder = true;
    show_format_fields(true);
  }
}

void browse_reflections() {
  gui::file_request rq;
  rq.filters = gui::parse_filters("Reflections File|*.hkl;*.cif|");
  rq.title = "Load Reflections File";
  rq.must_exist = true;
  const auto chosen = gui::choose_file(rq);
  if (!chosen) return;
  const std::string name = trim(*chosen);
  gui::put_text(dlg_spagorn, fld_file, name);
  const std::size_t dot = name.rfind('.');
  par.cif_selected = dot != std::string::npos && l_case(name.substr(dot)) == ".cif";
  // Taken from the field, because par holds only what the last transfer left there. A code already
  // typed is kept; otherwise "data/Quartz.v2.hkl" gives "quartz".
  par.job_code = trim(gui::get_text(dlg_spagorn, fld_code));
  if (par.job_code.empty()) {
    const std::size_t sep = last_separator(name);
    std::string base = l_case(sep == std::string::npos ? name : name.substr(sep + 1));
    par.job_code = base.substr(0, base.find('.'));
    gui::put_text(dlg_spagorn, fld_code, par.job_code);
  }
  std::vector<std::string> lines;
  // When the file does not load, its name and the code stay in the dialog and the header fields
  // keep what they show.
  if (!spagorn::load_text_lines(name, lines)) return;
  if (par.cif_selected) browse_cif_header(name, lines);
  else browse_hkl_header(lines);
}

bool open_dialog() {
  par.error_flag = 0;
  if (!par.control_file.empty()) {
    read_inputfile();
    if (par.error_flag != 0) {
      control_file_refused = true;
      gui::close_window(0);
      return false;
    }
  }
  gui::load_dialog(dlg_spagorn);
  gui::show_dialog(dlg_spagorn, gui::show_mode::modeless);
  write_dialog();
  // Turned on only after write_dialog has filled the fields, so that the program's own filling is
  // not taken for a change by the user.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  return true;
}

bool dialog_message(const gui::msg& m) {
  if (m.kind == gui::msg_kind::close_request) {
    // The test for a positive source keeps a request with source 0 from matching a handle of 0,
    // when no Info Window is open.
    if (m.source > 0 && m.source == info_window_handle) {
      close_scroll_window();  // the Info Window alone goes; the next run opens it again
      return true;
    }
    return false;  // at once: no closing lines, the dialog left as it is
  }
  if (m.source != dlg_spagorn) return true;
  if (m.kind == gui::msg_kind::field_changed) {
    if (m.v1 == fld_format && m.v2 == fld_format) format_changed();
    return true;
  }
  if (m.kind != gui::msg_kind::button) return true;
  switch (m.v1) {
    case btn_browse:
      browse_reflections();
      return true;
    case btn_run:
      read_dialog();
      // A refused dialog skips the run and the loop goes on, so the user can correct the fields
      // and press Run again.
      if (par.error_flag == 0) spagorn_procedure();
      return true;
    case btn_exit:
      if (info_window_handle > 0 && gui::window_exists(info_window_handle)) {
        write_scroll_text("");
        write_scroll_text(" Program finished OK!");
        write_scroll_text("");
      }
      gui::unload_dialog(dlg_spagorn);
      return false;
    case 2:  // the dialog's close box: a close request
      return false;
    default:
      return true;
  }
}

void main_procedure() {
  if (!open_dialog()) return;
  while (dialog_message(gui::wait_message())) {
  }
}

bool kit_ready() { return kit_started; }

int closing() {
  const int code = control_file_refused ? 1 : 0;
  remove_spgr_info();
  gui::close_window(0);
  gui::stop();
  return code;
}

int spagorn_program() {
  initializing();
  // Returns without closing: initializing stopped before the symmetry table was set up, so there
  // is none to free.
  if (!kit_started) return 1;
  line_arguments();
  main_procedure();
  return closing();
}

}  // namespace spagorn_param
