// irvantex: window, dialog transfer, commands and runs of the front end.
#include "irreps/irvantex.h"

#include <filesystem>
#include <string_view>

#include "base/long_lines.h"
#include "base/units.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

// Runs the dialog that edits one Irvanta job, saves it as an input file, starts the console
// program on it and shows the listing. irvantex_program owns the message loop; fill_dialog copies
// the data into the dialog and read_dialog copies it back, so a command that saves or runs has to
// read the dialog first. The shared marks remember the dialog as last loaded or saved, and New,
// Open and Exit ask about saving when it differs. Reading a file goes by p.path, writing one by
// p.code, which may be relative to the current directory.
const kit::res::embedded& irvantex_resources();

namespace irvanta_procedures {

namespace gui = kit::gui;
namespace fe = kit::front_end;

namespace {

// What the dialog showed at the last read from a file or save.
fe::dialog_marks marks;

std::string trimmed(std::string_view s) { return std::string(trim_both(s)); }

// The position of the extension's "." in a file name (after the last folder
// separator), npos when the name has none.
std::size_t extension_dot(const std::string& name) {
  const std::size_t sep = name.find_last_of("/\\");
  const std::size_t dot = name.rfind('.');
  // A dot inside a folder name is no extension: in "data.v2/job" the dot is at 4 and the separator
  // at 7, so the result is npos.
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return std::string::npos;
  return dot;
}

std::string without_folder(const std::string& path) {
  const std::size_t sep = path.find_last_of(std::string("/\\") + kit::os::dir_separator());
  return sep == std::string::npos ? path : path.substr(sep + 1);
}

gui::file_request smb_request(bool save) {
  gui::file_request r;
  r.save = save;
  // Open takes only a file that exists; Save As may name a new one.
  r.must_exist = !save;
  r.make_current = false;  // the working directory is the dialog's
  r.filters = gui::parse_filters("Irvanta Input File|*.smb|");
  r.title = window_title;
  return r;
}

void label_atom_rows(int n) {
  for (int i = 1; i <= n; ++i) gui::grid_row_label(dlg_main, grid_atoms, i, "Atom # " + std::to_string(i));
}

// Writes <code>.smb from the data; a box on failure.
bool write_input(const irvanta_parameters& p) {
  // A file the user made read-only is read and shown, never written over.
  const std::string file = p.code.str() + ".smb";
  if (const std::string why = kit::os::write_refusal(file); !why.empty()) {
    // The exact wording of the reason picks the message, so a reworded reason would fall through
    // to the general text.
    error_message(why == "the file is read-only"
                      ? "The file " + file + " is read-only: the input is not saved (Save As saves it under another name)"
                      : " => The file " + file + " cannot be written (" + why + ")");
    return false;
  }
  std::string message;
  if (save_smb_file(file, p, message)) return true;
  error_message(message);
  return false;
}

// Save: the dialog read and, when no field is refused, <code>.smb written.
bool save_from_dialog(irvanta_parameters& p) {
  // The data takes the dialog's values even when the save then fails; only the marks wait for a
  // written file, so the edits still count as unsaved.
  read_dialog(p);
  if (p.error_flag != 0 || !write_input(p)) return false;
  marks.mark(dlg_main);
  return true;
}

// Before the data is dropped (New, Open, Exit): true to go on.
bool may_drop_edits(irvanta_parameters& p) {
  if (!marks.changed(dlg_main)) return true;
  std::string code = trimmed(gui::get_text(dlg_main, fld_code));
  if (code.empty()) code = "the input file";
  switch (fe::ask_save_changes(code, window_title)) {
    // A save that is refused or fails returns false here, so the command is given up and the edits
    // stay in the dialog.
    case fe::save_answer::yes: return save_from_dialog(p);
    case fe::save_answer::no: return true;
    case fe::save_answer::cancel: return false;
  }
  return false;
}

void run_and_show(irvanta_parameters& p) {
  read_dialog(p);
  // The program reads its input from disk, so the dialog's values must be in the file before the
  // run starts.
  if (p.error_flag != 0 || !write_input(p)) return;
  marks.mark(dlg_main);
  const std::string listing = p.code.str() + ".ivrs";
  // Taken before the run, so that a listing left by an earlier run can be told from one this run
  // wrote.
  const fe::file_mark before = fe::mark_file(listing);
  const fe::run_result r = run_program(p);
  if (fe::written_by_run(before, r, "irvanta", window_title)) view_editor(p, "ivrs");
}

}  // namespace

// Only the first argument counts, and one without an extension is ignored, leaving the path blank.
// The extension itself is dropped whatever it is: "data/job.smb" gives the path "data/job" and the
// code "job", and load_information adds ".smb" again.
void line_arguments(irvanta_parameters& p, const std::vector<std::string>& args) {
  if (args.empty()) return;
  const std::string arg = trimmed(args[0]);
  const std::size_t dot = extension_dot(arg);
  if (dot == std::string::npos) return;
  p.path = arg.substr(0, dot);
  p.code = without_folder(arg.substr(0, dot));
}

bool main_window(irvanta_parameters& p) {
  if (!gui::start(irvantex_resources())) return false;
  gui::window_spec spec;
  spec.title = window_title;
  spec.menu = 30001;
  spec.toolbars = {30101};
  spec.client_dialog = dlg_main;
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {6000, 3000, -1});
  gui::grid_row_label(dlg_main, grid_k, 1, "K-Vector");
  p.suite_directory = kit::os::env("QUORVEL");
  return true;
}

// Expects p to be reset already, with path and code set by the caller; before is the job to return
// to. A blank path means nothing to load and counts as success, so a caller that needs a loaded
// file must test the path too.
bool load_information(irvanta_parameters& p, const irvanta_parameters& before) {
  if (p.path.blank()) return true;
  const std::string file = p.path.str() + ".smb";
  // A file that does not read leaves the job shown before in the dialog.
  const auto refuse = [&](const std::string& text) {
    error_message(text);
    // The whole job is put back, because a reading that stops halfway leaves p with the values
    // read up to that line.
    p = before;
    fill_dialog(p);
    marks.mark(dlg_main);
    return false;
  };
  std::error_code ec;
  if (!kit::os::file_exists(file) || std::filesystem::is_directory(file, ec)) return refuse("File not exists: " + file);
  const int unit = unit_find_free(10);
  if (unit < 0 || !unit_open(unit, file, unit_mode::read)) return refuse("File not exists: " + file);
  std::string message;
  long_line_said_here stop;  // a line over any input's: said in the box below
  const bool whole = read_smb_file(unit, p, message);
  // Closed before the result is looked at, so that no refusal below leaves the unit open.
  unit_close(unit);
  // Tested before the reader's own message, so that the box names the overlong line as the cause.
  if (!whole && stop.line() > 0) return refuse(long_line_text(file, stop.line()));
  if (!whole) return refuse("Error in the file " + file + ":\n" + message);
  // A warning does not stop the loading: the file was read and is shown.
  if (!p.warning.empty()) warning_message(p.warning);
  fill_dialog(p);
  marks.mark(dlg_main);
  return true;
}

// Goes through every field even after a refusal, so one call can show several boxes; error_flag
// stays 1 after the first. A refused code, symmetry, k or zone label keeps its earlier value in p.
// Callers must test error_flag before they write anything.
void read_dialog(irvanta_parameters& p) {
  p.error_flag = 0;
  auto refuse = [&](std::string_view text) {
    error_message(text);
    p.error_flag = 1;
  };
  // A blank code names no file; a field longer than the data's holds cannot be kept.
  const std::string code = trimmed(gui::get_text(dlg_main, fld_code));
  if (code.empty() || code.size() > 150) refuse("Codefil isn't defined");
  else p.code = code;
  const std::string dir = trimmed(gui::get_text(dlg_main, fld_workdir));
  if (!dir.empty()) {
    // This moves the whole process, so a relative code is from then on written, run and viewed in
    // that directory. A blank field leaves the current directory as it is.
    if (dir.size() <= 150 && kit::os::change_dir(dir)) p.working_directory = dir;
    else refuse("The working directory " + dir + " does not exist");
  }
  p.title = trimmed(gui::get_text(dlg_main, fld_title));
  const std::string symmetry = trimmed(gui::get_text(dlg_main, fld_symmetry));
  if (symmetry.empty() || symmetry.size() > 80) refuse("Space Group isn't defined");
  else p.symmetry = symmetry;
  bool k_ok = true;
  // Collected apart from p.k, so that one unreadable cell does not leave a vector mixed from old
  // and new components.
  vec3f k{};
  for (int c = 1; c <= 3; ++c) {
    const auto v = gui::get_cell_real(dlg_main, grid_k, c, 1);
    if (!v) k_ok = false;
    else k(c) = static_cast<float>(*v);
  }
  if (k_ok) p.k = k;
  else refuse("K-Vector isn't defined");
  const std::string zone = trimmed(gui::get_text(dlg_main, fld_zone));
  // A blank label is accepted; only one longer than the two characters of the field is refused.
  if (zone.size() > 2) refuse("Brillouin zone isn't defined");
  else p.zone_label = zone;
  p.polar = gui::get_radio(dlg_main, radio_polar) == radio_polar ? 1 : 0;
  p.cell_option = gui::get_check(dlg_main, chk_cell) ? 1 : 0;
  p.sublattice_mode = gui::get_check(dlg_main, chk_sublattice) ? 1 : 0;
  const auto n = gui::get_integer(dlg_main, fld_n_atoms);
  bool atoms_ok = n.has_value();
  const int count = n ? static_cast<int>(*n) : 0;
  for (int i = 1; i <= count; ++i) {
    front_atom a;
    const std::string name = trimmed(gui::get_cell_text(dlg_main, grid_atoms, 1, i));
    if (name.empty()) atoms_ok = false;
    // A longer name is cut without a message, unlike in the file reader, which refuses it: "Fe1_2"
    // becomes "Fe1_".
    a.name = name.substr(0, std::min<std::size_t>(4, name.size()));
    // Grid columns 2, 3 and 4 go to x, y and z through the index c - 2; column 1 holds the name.
    float* xyz[3] = {&a.x, &a.y, &a.z};
    for (int c = 2; c <= 4; ++c) {
      const auto v = gui::get_cell_real(dlg_main, grid_atoms, c, i);
      if (!v) atoms_ok = false;
      else *xyz[c - 2] = static_cast<float>(*v);
    }
    p.atoms[static_cast<std::size_t>(i - 1)] = a;
  }
  if (atoms_ok) p.n_atoms = count;
  else refuse("Maybe some cells on Atoms informations aren't defined");
}

void fill_dialog(const irvanta_parameters& p) {
  gui::put_text(dlg_main, fld_code, p.code.str());
  // Shows the directory the process is really in, not p.working_directory, since relative names
  // are resolved there.
  gui::put_text(dlg_main, fld_workdir, kit::os::cwd());
  gui::put_text(dlg_main, fld_title, p.title.str());
  gui::put_text(dlg_main, fld_symmetry, p.symmetry.str());
  for (int c = 1; c <= 3; ++c) gui::put_cell_real(dlg_main, grid_k, c, 1, p.k(c), "(f9.5)");
  gui::put_text(dlg_main, fld_zone, p.zone_label.str());
  gui::put_radio(dlg_main, p.polar == 1 ? radio_polar : radio_axial);
  gui::put_integer(dlg_main, fld_n_atoms, p.n_atoms);
  gui::put_check(dlg_main, chk_cell, p.cell_option == 1);
  gui::put_check(dlg_main, chk_sublattice, p.sublattice_mode == 1);
  // Rows left from an earlier file are emptied, so they cannot come back.
  for (int r = 1; r <= gui::grid_row_count(dlg_main, grid_atoms); ++r)
    for (int c = 1; c <= 4; ++c) gui::clear_cell(dlg_main, grid_atoms, c, r);
  // The cells were emptied above, so without atoms it is enough to disable the grid.
  if (p.n_atoms == 0) {
    gui::put_state(dlg_main, grid_atoms, gui::field_state::disabled);
    return;
  }
  gui::put_state(dlg_main, grid_atoms, gui::field_state::enabled);
  gui::grid_rows(dlg_main, grid_atoms, p.n_atoms);
  label_atom_rows(p.n_atoms);
  for (int i = 1; i <= p.n_atoms; ++i) {
    const front_atom& a = p.atoms[static_cast<std::size_t>(i - 1)];
    gui::put_cell_text(dlg_main, grid_atoms, 1, i, a.name.str());
    gui::put_cell_real(dlg_main, grid_atoms, 2, i, a.x, "(f9.5)");
    gui::put_cell_real(dlg_main, grid_atoms, 3, i, a.y, "(f9.5)");
    gui::put_cell_real(dlg_main, grid_atoms, 4, i, a.z, "(f9.5)");
  }
}

// Fits the atom grid to the number typed in the atom count field; changes of other fields are
// ignored. An unreadable number leaves the grid alone, and p is not touched until read_dialog
// runs.
void updating_dialog(int field_left) {
  if (field_left != fld_n_atoms) return;
  const auto n = gui::get_integer(dlg_main, fld_n_atoms);
  if (!n) return;
  if (*n == 0) {
    // Zero atoms still leaves three rows in view, but disabled.
    gui::grid_rows(dlg_main, grid_atoms, 3);
    gui::put_state(dlg_main, grid_atoms, gui::field_state::disabled);
    return;
  }
  if (gui::get_state(dlg_main, grid_atoms) == gui::field_state::disabled)
    gui::put_state(dlg_main, grid_atoms, gui::field_state::enabled);
  gui::grid_rows(dlg_main, grid_atoms, static_cast<int>(*n));
  // Labelled after the resizing, so that newly added rows get their numbers as well.
  label_atom_rows(static_cast<int>(*n));
}

bool select_smb_file(irvanta_parameters& p) {
  const auto chosen = gui::choose_file(smb_request(false));
  if (!chosen) return false;
  const std::size_t dot = extension_dot(*chosen);
  p.path = dot == std::string::npos ? *chosen : chosen->substr(0, dot);
  // The code loses the folder that the path keeps: "/a/b/job.smb" gives the path "/a/b/job" and
  // the code "job".
  p.code = without_folder(p.path.str());
  return true;
}

// Writes p as it stands, so the dialog must have been read into it before the call. The new path
// and code stay in p even when the writing fails.
bool saveas_smb_file(irvanta_parameters& p) {
  const auto chosen = gui::choose_file(smb_request(true));
  if (!chosen) return false;  // cancelled: nothing is written
  const std::size_t dot = extension_dot(*chosen);
  p.path = dot == std::string::npos ? *chosen : chosen->substr(0, dot);
  p.code = p.path;  // the folder stays in the code: Irvanta takes whole names
  gui::put_text(dlg_main, fld_code, p.code.str());
  return write_input(p);
}

void select_workdir(irvanta_parameters& p) {
  const auto dir = gui::choose_folder("Select Working Directory", gui::get_text(dlg_main, fld_workdir), false);
  if (!dir) return;
  // The process does not move yet: read_dialog changes the directory at the next save or run.
  p.working_directory = *dir;
  gui::put_text(dlg_main, fld_workdir, *dir);
}

// Serves both the run and the offer of left copies at the start, so that both name the same result
// files. A blank code falls back to the path.
fe::run_request run_request_of(const irvanta_parameters& p) {
  // The input file is passed by its whole name, so an older <code>.opr beside
  // it is never read in its place.
  const std::string argument = (p.code.blank() ? p.path.str() : p.code.str()) + ".smb";
  const std::string code = p.code.blank() ? p.path.str() : p.code.str();
  // A stop puts back every file the run replaces: the listing and the block for Quorvel.
  return {{"irvanta", argument}, kit::os::cwd(), 0, window_title, {code + ".ivrs", code + ".zqp"}};
}

fe::run_result run_program(const irvanta_parameters& p) { return fe::run_console_program(run_request_of(p)); }

void view_editor(const irvanta_parameters& p, const std::string& ext) {
  // With an empty ext the path is taken as a complete file name; the help command relies on this.
  const std::string file = ext.empty() ? p.path.str() : p.code.str() + "." + ext;
  if (!fe::view_file(editor_title, file)) error_message("File not exists: " + file);
}

int irvantex_program(const std::vector<std::string>& args) {
  irvanta_parameters& p = parameters;
  init_values(p);
  line_arguments(p, args);
  if (!main_window(p)) return 1;
  fill_dialog(p);
  // The baseline for a start without a file: load_information sets no marks when the path is
  // blank.
  marks.mark(dlg_main);
  {
    irvanta_parameters empty = p;
    init_values(empty);
    // The earlier results a run that did not end left in copies are
    // offered back before its listing can be taken for this job's.
    if (load_information(p, empty) && !p.path.blank()) fe::offer_left_copies(run_request_of(p));
  }
  // Switched on only after the first filling of the dialog, so that the loop handles changes made
  // from then on.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source == 0 && m.kind == gui::msg_kind::close_request) {
      if (may_drop_edits(p)) break;
      continue;
    }
    if (m.source == dlg_main && m.kind == gui::msg_kind::button && m.v1 == btn_browse) {
      select_workdir(p);
      continue;
    }
    if (m.source == dlg_main && m.kind == gui::msg_kind::field_changed) {
      updating_dialog(m.v1);
      continue;
    }
    if (m.source != 0 || m.kind != gui::msg_kind::command) continue;
    // A break inside the switch leaves only the switch, so this flag carries the wish to exit out
    // to the loop.
    bool quit = false;
    switch (m.v1) {
      case cmd_new:
        if (!may_drop_edits(p)) break;
        init_values(p);
        fill_dialog(p);
        marks.mark(dlg_main);
        break;
      case cmd_open:
        if (!may_drop_edits(p)) break;
        {
          // Copied before the reset, since load_information needs the old job to restore when the
          // chosen file cannot be read.
          const irvanta_parameters before = p;
          init_values(p);
          if (select_smb_file(p)) load_information(p, before);
          else fill_dialog(p);
        }
        marks.mark(dlg_main);
        break;
      case cmd_save: save_from_dialog(p); break;
      case cmd_save_as:
        read_dialog(p);
        // Marked only when the file was written; after a cancel or a failure the edits still count
        // as unsaved.
        if (p.error_flag == 0 && saveas_smb_file(p)) marks.mark(dlg_main);
        break;
      case cmd_run: run_and_show(p); break;
      case cmd_ivrs:
      case cmd_view_results: view_editor(p, "ivrs"); break;
      case cmd_zqp: view_editor(p, "zqp"); break;
      case cmd_edit_input: view_editor(p, "smb"); break;
      case cmd_help:
        if (!p.suite_directory.blank()) {
          // A copy, so that the path of the help text does not replace the path of the job.
          irvanta_parameters help = p;
          help.path = p.suite_directory.str() + kit::os::dir_separator() + "docs" + kit::os::dir_separator() + "irvanta.inf";
          view_editor(help, "");
        }
        break;
      case cmd_exit:
      case cmd_exit_file: quit = may_drop_edits(p); break;
      default: break;
    }
    if (quit) break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::close_window(0);
  gui::stop();
  return 0;
}

}  // namespace irvanta_procedures
