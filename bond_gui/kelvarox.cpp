// kelvarox: window, dialog transfer, commands and runs of the front end.
#include "bond_gui/kelvarox.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include "base/paths.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

const kit::res::embedded& kelvarox_resources();

namespace kelvaro_procedures {

namespace gui = kit::gui;
namespace fe = kit::front_end;

namespace {

// What the dialog showed at the last fill from a file, New or save.
fe::dialog_marks marks;

std::string trimmed(std::string_view s) { return std::string(trim_both(s)); }

std::size_t last_separator(const std::string& name) {
  return name.find_last_of(std::string("/\\") + kit::os::dir_separator());
}

// The "." of the extension: the last one after the last folder separator.
std::size_t extension_dot(const std::string& name) {
  const std::size_t sep = last_separator(name);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

std::string folder_of(const std::string& path) {
  const std::size_t sep = last_separator(path);
  if (sep == std::string::npos) return {};
  return sep == 0 ? path.substr(0, 1) : path.substr(0, sep);
}

std::string without_folder(const std::string& path) {
  const std::size_t sep = last_separator(path);
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

gui::file_request chooser(const char* filter, bool save) {
  gui::file_request r;
  r.save = save;
  r.must_exist = !save;
  r.make_current = true;  // the chosen file's folder becomes the working directory
  r.filters = gui::parse_filters(filter);
  r.title = window_title;
  return r;
}

void label_rows(int grid, int n, const std::string& label) {
  for (int i = 1; i <= n; ++i) gui::grid_row_label(dlg_main, grid, i, label + std::to_string(i));
}

// A grid shown with lines, or greyed when there are none (its cells emptied, so
// the lines of an earlier job cannot come back with a new count).
template <std::size_t N>
void fill_grid(int grid, int count_field, int n, const std::vector<text<N>>& lines, const std::string& label) {
  gui::put_integer(dlg_main, count_field, n);
  for (int r = 1; r <= gui::grid_row_count(dlg_main, grid); ++r) gui::clear_cell(dlg_main, grid, 1, r);
  if (n <= 0) {
    gui::put_state(dlg_main, grid, gui::field_state::disabled);
    return;
  }
  if (gui::get_state(dlg_main, grid) == gui::field_state::disabled)
    gui::put_state(dlg_main, grid, gui::field_state::enabled);
  gui::grid_rows(dlg_main, grid, n);
  label_rows(grid, n, label);
  const int shown = std::min<int>(n, static_cast<int>(lines.size()));
  for (int i = 1; i <= shown; ++i) gui::put_cell_text(dlg_main, grid, 1, i, lines[static_cast<std::size_t>(i - 1)].str());
}

// Rows 1..n of a grid into lines; false when one is blank (undefined).
template <std::size_t N>
bool read_grid(int grid, int n, std::vector<text<N>>& lines) {
  lines.assign(static_cast<std::size_t>(n), text<N>());
  bool whole = true;
  for (int i = 1; i <= n; ++i) {
    const std::string s = trimmed(gui::get_cell_text(dlg_main, grid, 1, i));
    if (s.empty() || s.size() > N) whole = false;
    lines[static_cast<std::size_t>(i - 1)] = s;
  }
  return whole;
}

void grid_count(int grid, int rows_at_zero, long n, const std::string& label) {
  if (n == 0) {
    gui::grid_rows(dlg_main, grid, rows_at_zero);
    gui::put_state(dlg_main, grid, gui::field_state::disabled);
    return;
  }
  if (gui::get_state(dlg_main, grid) == gui::field_state::disabled)
    gui::put_state(dlg_main, grid, gui::field_state::enabled);
  gui::grid_rows(dlg_main, grid, static_cast<int>(n));
  label_rows(grid, static_cast<int>(n), label);
}

std::string job_file(const kelvaro_job& j) { return j.file_code.str() + ".zkf"; }

bool write_job(const kelvaro_job& j) {
  // A file the user made read-only is read and shown, never written over.
  const std::string file = job_file(j);
  if (const std::string why = kit::os::write_refusal(file); !why.empty()) {
    error_message(why == "the file is read-only"
                      ? "The file " + file + " is read-only: the job is not saved (Save As saves it under another name)"
                      : "The file " + file + " cannot be written (" + why + ")");
    return false;
  }
  std::string message;
  if (save_zkf_file(j, file, message)) return true;
  error_message(message);
  return false;
}

// Save: the dialog read and, when no field is refused, <code>.zkf written.
bool save_from_dialog(kelvaro_job& j) {
  read_dialog(j);
  if (j.input_error || !write_job(j)) return false;
  marks.mark(dlg_main);
  return true;
}

// Before the job is dropped (New, Open, Import, Exit): true to go on.
bool may_drop_edits(kelvaro_job& j) {
  if (!marks.changed(dlg_main)) return true;
  std::string code = trimmed(gui::get_text(dlg_main, fld_code));
  if (code.empty()) code = "the job";
  switch (fe::ask_save_changes(code, window_title)) {
    case fe::save_answer::yes: return save_from_dialog(j);
    case fe::save_answer::no: return true;
    case fe::save_answer::cancel: return false;
  }
  return false;
}

bool ask_replace(const std::string& name) {
  gui::box_request r;
  r.buttons = gui::box_buttons::yes_no;
  r.icon = gui::box_icon::question;
  r.text = "Replace " + name + "?";
  r.title = window_title;
  return gui::message_box(r) == 1;
}

void run_and_show(kelvaro_job& j) {
  if (!save_from_dialog(j)) return;
  // The valences by the name the run's request gives them (a stop's box
  // names that file, and no second box is wanted for it).
  const fe::file_mark before = fe::mark_file(run_request_of(j, "kelvaro").results.front());
  const fe::run_result r = run_program(j, "kelvaro");
  if (fe::written_by_run(before, r, "kelvaro", window_title)) view_editor(j, "bvs");
}

}  // namespace

void set_codes(kelvaro_job& j, const std::string& name) {
  const std::size_t dot = extension_dot(name);
  j.path_code = dot == std::string::npos ? name : name.substr(0, dot);
  j.file_code = without_folder(j.path_code.str());
}

void line_arguments(kelvaro_job& j, const std::vector<std::string>& args) {
  if (args.empty()) return;
  const std::string arg = trimmed(args[0]).substr(0, 250);
  if (extension_dot(arg) == std::string::npos) return;
  set_codes(j, arg);
}

bool main_window(kelvaro_job& j) {
  if (!gui::start(kelvarox_resources())) return false;
  gui::window_spec spec;
  spec.title = window_title;
  spec.x = 15;
  spec.y = 15;
  spec.menu = 30001;
  spec.toolbars = {30101};
  spec.client_dialog = dlg_main;
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {6000, 3000, -1});
  j.suite_dir = kit::os::env("QUORVEL");
  return true;
}

void load_information(kelvaro_job& j) {
  if (j.path_code.blank()) return;
  const std::string path = j.path_code.str();
  if (const std::string what = describe_non_regular_file(path + ".zkf"); !what.empty()) {
    error_message("Operation Cancelled: " + path + ".zkf is " + what + ", not a file");
    return;
  }
  if (!kit::os::file_exists(path + ".zkf")) {
    error_message("Operation Cancelled: File does not exist");
    return;
  }
  // The file tested is the file read: its folder becomes the working directory.
  const std::string folder = folder_of(path);
  if (!folder.empty()) kit::os::change_dir(folder);
  std::string message;
  if (!read_zkf_file(j, job_file(j), message)) {
    // The library's messages do not all name the file.
    if (message.find(job_file(j)) == std::string::npos)
      message = "Error in the file " + job_file(j) + ": " + std::string(trim_both(message));
    error_message(message);
    // Nothing of the file is kept, nor its name: a save cannot write over it.
    init_values(j);
    j.file_code.clear();
    j.path_code.clear();
  } else if (!j.warnings.empty()) {
    std::string text;
    for (const std::string& w : j.warnings) text += (text.empty() ? "" : "\n") + w;
    warning_message(text);
  }
  fill_dialog(j);
  marks.mark(dlg_main);
}

bool select_zkf_file(kelvaro_job& j) {
  const auto chosen = gui::choose_file(chooser("Kelvaro Input File|*.zkf|", false));
  if (!chosen) return false;
  set_codes(j, *chosen);
  return true;
}

bool saveas_zkf_file(kelvaro_job& j) {
  const auto chosen = gui::choose_file(chooser("Kelvaro Input File|*.zkf|", true));
  if (!chosen) return false;  // cancelled: nothing is written
  const std::string name = chosen->substr(0, std::min<std::size_t>(chosen->size(), 150));
  const std::string folder = folder_of(name);
  if (!folder.empty()) kit::os::change_dir(folder);
  set_codes(j, name);
  const bool ok = write_job(j);
  fill_dialog(j);
  return ok;
}

void select_cif_file(kelvaro_job& j) {
  const auto chosen = gui::choose_file(chooser("Kelvaro Input File|*.cif|", false));
  j.file_code.clear();
  if (!chosen) {
    j.path_code.clear();
    return;
  }
  const std::string folder = folder_of(*chosen);
  if (!folder.empty()) kit::os::change_dir(folder);
  kelvaro_job named;
  set_codes(named, *chosen);
  const std::string code = named.file_code.str();
  const std::string target = code + "_zkf.zkf";
  // A keyword file the user made read-only is kept as it is: the import that
  // would replace it says so and writes nothing.
  if (const std::string why = kit::os::write_refusal(target); !why.empty()) {
    error_message(why == "the file is read-only"
                      ? "The file " + target + " is read-only: the CIF file is not imported"
                      : "The file " + target + " cannot be written (" + why + "): the CIF file is not imported");
    j.path_code.clear();
    return;
  }
  if (kit::os::file_exists(target) && !ask_replace(target)) {
    j.path_code.clear();
    return;
  }
  // The chosen file itself is read (its extension in whatever letter case).
  std::string message;
  if (!import_cif(j, without_folder(*chosen), code + ".cif", target, message)) {
    error_message(message);
    j.path_code.clear();
    return;
  }
  // What the CIF reader has to tell of a file it read (a label cut to ten
  // characters, operators that overrule the symbol, an aniso row for no atom).
  if (!io_formats_warnings.empty()) {
    std::string text = "The CIF file was read with these warnings:";
    for (const std::string& w : io_formats_warnings) text += "\n" + w;
    info_message(text);
  }
  j.file_code = code + "_zkf";
  j.path_code = named.path_code.str() + "_zkf";
}

void fill_dialog(kelvaro_job& j) {
  gui::put_text(dlg_main, fld_code, j.file_code.str());
  j.work_dir = kit::os::cwd();
  gui::put_text(dlg_main, fld_workdir, j.work_dir.str());
  gui::put_text(dlg_main, fld_title, j.job_title.str());
  gui::put_text(dlg_main, fld_spg, j.spg_text.str());
  gui::put_text(dlg_main, fld_cell, j.cell_text.str());
  gui::put_text(dlg_main, fld_tol, j.tol_text.str());
  gui::put_text(dlg_main, fld_dmax, j.dmax_text.str());
  gui::put_check(dlg_main, chk_distance, j.distance_flag);
  gui::put_check(dlg_main, chk_restraints, j.restraints_flag);
  fill_grid(grid_atoms, fld_n_atoms, j.n_atoms, j.atom_lines, "Atom #");
  fill_grid(grid_bvpar, fld_n_bvpar, j.n_bvpar, j.bvpar_lines, "BVSpar #");
}

void read_dialog(kelvaro_job& j) {
  j.input_error = false;
  auto refuse = [&](std::string_view text) {
    error_message(text);
    j.input_error = true;
  };
  const std::string code = trimmed(gui::get_text(dlg_main, fld_code));
  if (code.empty() || code.size() > 150) refuse("Codefil is not defined");
  else j.file_code = code;
  const std::string dir = trimmed(gui::get_text(dlg_main, fld_workdir));
  if (!dir.empty()) {
    if (dir.size() <= 150 && kit::os::change_dir(dir)) j.work_dir = dir;
    else refuse("The working directory " + dir + " does not exist");
  }
  j.job_title = trimmed(gui::get_text(dlg_main, fld_title));
  const std::string spg = trimmed(gui::get_text(dlg_main, fld_spg));
  if (spg.empty()) refuse("Space Group is not defined");
  else j.spg_text = spg;
  j.cell_text = trimmed(gui::get_text(dlg_main, fld_cell));
  // Saved as typed, once the keyword file's reader would take them back.
  j.tol_text = gui::get_text(dlg_main, fld_tol);
  if (!tol_shown("TOL " + j.tol_text.str())) refuse("The TOL field does not hold a number: " + trimmed(j.tol_text.str()));
  j.dmax_text = gui::get_text(dlg_main, fld_dmax);
  if (!dmax_shown("DMAX " + j.dmax_text.str()))
    refuse("The DMAX field does not hold two numbers: " + trimmed(j.dmax_text.str()));
  j.distance_flag = gui::get_check(dlg_main, chk_distance);
  j.restraints_flag = gui::get_check(dlg_main, chk_restraints);
  const auto na = gui::get_integer(dlg_main, fld_n_atoms);
  const int n_atoms = na ? static_cast<int>(std::clamp<long>(*na, 0, max_atoms)) : 0;
  j.n_atoms = n_atoms;
  if (!na || (n_atoms > 0 && !read_grid(grid_atoms, n_atoms, j.atom_lines)))
    refuse("Maybe some cells on Atoms information are not defined");
  const auto nb = gui::get_integer(dlg_main, fld_n_bvpar);
  const int n_bvpar = nb ? static_cast<int>(std::clamp<long>(*nb, 0, max_bvpar)) : 0;
  j.n_bvpar = n_bvpar;
  if (!nb || (n_bvpar > 0 && !read_grid(grid_bvpar, n_bvpar, j.bvpar_lines)))
    refuse("Maybe some cells on BVS parameters are not defined");
}

void updating_dialog(kelvaro_job& j, int field) {
  if (field == fld_n_atoms) {
    const auto n = gui::get_integer(dlg_main, fld_n_atoms);
    if (!n || *n < 0 || *n > max_atoms) return;
    j.atom_lines.assign(static_cast<std::size_t>(*n), text<130>());
    grid_count(grid_atoms, 3, *n, "Atom #");
  } else if (field == fld_n_bvpar) {
    const auto n = gui::get_integer(dlg_main, fld_n_bvpar);
    if (!n || *n < 0 || *n > max_bvpar) return;
    j.n_bvpar = static_cast<int>(*n);
    j.bvpar_lines.assign(static_cast<std::size_t>(*n), text<80>());
    grid_count(grid_bvpar, 2, *n, "BVSpar #");
  }
}

void select_workdir(kelvaro_job& j) {
  j.work_dir.clear();
  const auto dir = gui::choose_folder("Select Working Directory", gui::get_text(dlg_main, fld_workdir), true);
  if (!dir) return;
  j.work_dir = *dir;
  gui::put_text(dlg_main, fld_workdir, *dir);
}

// The run of a job: the running box's Stop ends it; the last results stay as
// they were: the valences, their summary and the restraints for the
// refinement, each by its whole name in the working directory. The
// restraints have one name for every job of a folder: the lock of that name
// keeps two jobs of one folder from running at once, and a stop of one puts
// back the restraints as they were before it.
fe::run_request run_request_of(const kelvaro_job& j, const std::string& program) {
  const std::string code = j.file_code.blank() ? j.path_code.str() : j.file_code.str();
  const std::string dir = kit::os::cwd();
  const auto whole = [&](const std::string& name) {
    return std::filesystem::path(name).is_absolute() ? name : dir + kit::os::dir_separator() + name;
  };
  return {{trimmed(program), code},
          dir,
          0,
          window_title,
          {whole(code + ".bvs"), whole(code + "_sum.bvs"), whole(restraints_file)},
          dlg_running};
}

fe::run_result run_program(const kelvaro_job& j, const std::string& program) {
  gui::status_text(0, 1, "Kelvaro Program is running...");
  gui::load_dialog(dlg_running);
  gui::put_colours(dlg_running, txt_running, 255, -1);
  gui::show_dialog(dlg_running, gui::show_mode::modeless);
  const fe::run_result r = fe::run_console_program(run_request_of(j, program));
  gui::unload_dialog(dlg_running);
  gui::status_text(0, 1, "");
  return r;
}

void view_editor(const kelvaro_job& j, const std::string& ext, const std::string& name, const std::string& title) {
  const std::string file = name.empty() ? j.file_code.str() + "." + trimmed(ext) : name;
  if (!fe::view_file(title, file)) info_message("The file " + file + " does not exist!");
}

int kelvarox_program(const std::vector<std::string>& args) {
  kelvaro_job& j = job;
  init_values(j);
  line_arguments(j, args);
  if (!main_window(j)) return 1;
  fill_dialog(j);
  marks.mark(dlg_main);
  load_information(j);
  // The earlier results a run that did not end left in copies are offered
  // back before its listing can be taken for this job's.
  if (!j.file_code.blank()) fe::offer_left_copies(run_request_of(j, "kelvaro"));
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source == 0 && m.kind == gui::msg_kind::close_request) {
      if (may_drop_edits(j)) break;
      continue;
    }
    if (m.source == dlg_main && m.kind == gui::msg_kind::button && m.v1 == btn_browse) {
      select_workdir(j);
      continue;
    }
    if (m.source == dlg_main && m.kind == gui::msg_kind::field_changed) {
      updating_dialog(j, m.v1);
      continue;
    }
    if (m.source != 0 || m.kind != gui::msg_kind::command) continue;
    bool quit = false;
    switch (m.v1) {
      case cmd_new:
        if (!may_drop_edits(j)) break;
        init_values(j);
        fill_dialog(j);
        marks.mark(dlg_main);
        break;
      case cmd_open:
        if (!may_drop_edits(j)) break;
        init_values(j);
        if (select_zkf_file(j)) load_information(j);
        else fill_dialog(j);
        marks.mark(dlg_main);
        break;
      case cmd_import:
        if (!may_drop_edits(j)) break;
        init_values(j);
        select_cif_file(j);
        if (!j.file_code.blank()) load_information(j);
        else fill_dialog(j);
        marks.mark(dlg_main);
        break;
      case cmd_save: save_from_dialog(j); break;
      case cmd_save_as:
        read_dialog(j);
        if (!j.input_error && saveas_zkf_file(j)) marks.mark(dlg_main);
        break;
      case cmd_run: run_and_show(j); break;
      case cmd_bvs:
      case cmd_view_results: view_editor(j, "bvs"); break;
      case cmd_summary: view_editor(j, "", j.file_code.str() + "_sum.bvs"); break;
      case cmd_tpcr: view_editor(j, "", restraints_file); break;
      case cmd_edit_input: view_editor(j, "zkf"); break;
      case cmd_help:
        if (!j.suite_dir.blank()) {
          const char s = kit::os::dir_separator();
          view_editor(j, "", j.suite_dir.str() + s + "docs" + s + "kelvaro.inf", help_title);
        }
        break;
      case cmd_exit:
      case cmd_exit_file: quit = may_drop_edits(j); break;
      default: break;
    }
    if (quit) break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::close_window(0);
  gui::stop();
  return 0;
}

}  // namespace kelvaro_procedures
