// menu_file: File and Edit commands.
#include "map_workbench/menu_file.h"

#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_fourier.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace gui = kit::gui;

namespace {

// The File and Edit commands work on one shared job state: a chosen name is split into folder,
// name and kind, the file is read as a control file or a map, and the menus are set to match what
// was loaded. Steps such as the dialog, the validation and the loaders report through
// job_cancelled and job_error instead of return values, so their callers test these flags before
// enabling anything. A text map is first converted into a binary map, which then goes through the
// same loader as a binary map opened directly.
constexpr int edit_commands[] = {cmd::edit_title,  cmd::edit_datafile, cmd::edit_cell,
                                 cmd::edit_space,  cmd::edit_atoms,    cmd::edit_listinfo,
                                 cmd::edit_fourier, cmd::edit_reflec,  cmd::edit_search};

void status_file(const std::string& name) { gui::status_text(0, 2, "File: " + name); }

// An Edit command: the input dialog on one page; an accepted change enables
// running and saving, and (except the title) greys Plot: the loaded map no
// longer matches the job.
void edit(int page, bool title) {
  // Cleared first because a cancelled Open leaves this flag set, and the test after the dialog
  // would then drop an accepted edit.
  job.job_cancelled = 0;
  gui_fourierdata(page);
  if (job.job_cancelled || !job.job_modified) return;
  gui::command_enable(cmd::calc_dunsil, true);
  gui::command_enable(cmd::file_save, true);
  gui::command_enable(cmd::file_print, true);
  if (!title) gui::command_enable(cmd::plot, false);
}

}  // namespace

void enable_edit_menu(bool on) {
  gui::command_enable(cmd::popup_edit, on);
  for (int c : edit_commands) gui::command_enable(c, on);
}
void enable_calc_menu(bool on) { gui::command_enable(cmd::popup_calc, on); }

void file_validation() {
  job_state& j = job;
  j.job_error = 0;
  std::string name(trim_both(j.code_name));
  const std::size_t s = name_start(name);
  // A bare name gives 0 and leaves work_dir as it was; otherwise the folder part moves to work_dir
  // and code_name keeps only the file name.
  if (s > 0) {
    j.work_dir = folder_of(name);
    name = name.substr(s);
    j.code_name = name;
  }
  if (!has_dot(name)) {
    j.inp_name = name + ".inp";
  } else {
    j.inp_name = name;
    // The code name ends at the first dot: a.b.inp keeps inp_name a.b.inp but gets code_name a.
    j.code_name = name.substr(0, name.find('.'));
  }
  const std::string what = describe_non_regular_file(job_path(j.inp_name));
  // Two refusals share this branch, and what tells them apart: it is filled when the path is
  // something other than a regular file, and empty when nothing was found.
  if (!what.empty() || !kit::os::file_exists(job_path(j.inp_name))) {
    error_message(what.empty() ? "Not Found the Input Control File: " + job_path(j.inp_name)
                               : job_path(j.inp_name) + " is " + what + ", not a file");
    j.inp_name.clear();
    j.code_name.clear();
    j.work_dir = kit::os::cwd();
    j.job_error = 1;
    return;
  }
  const std::string ext = last_extension(j.inp_name);
  // file_kind is 0 for inp, 1 for bin, 2 for asc and 3 for map; menu_f_open uses it to index
  // open_errors and to pick the name to open. For a map the name moves out of inp_name into
  // bin_name or asc_name.
  if (ext == "inp") {
    j.file_kind = 0;
  } else if (ext == "bin") {
    j.file_kind = 1;
    j.bin_name = j.inp_name;
    j.inp_name.clear();
  } else if (ext == "asc" || ext == "map") {
    j.file_kind = ext == "asc" ? 2 : 3;
    j.asc_name = j.inp_name;
    j.inp_name.clear();
  } else {
    error_message("Input file type is unknown");
    j.inp_name.clear();
    j.job_error = 1;
  }
}

void menu_f_new() {
  job_state& j = job;
  j.job_cancelled = 0;
  gui_fourierdata();
  write_header();
  if (j.job_cancelled) return;
  if (!j.work_dir.empty()) kit::os::change_dir(j.work_dir);
  // The extension is forced to inp: both quartz and quartz.old give quartz.inp.
  j.inp_name = has_dot(j.code_name) ? stem_first_dot(j.code_name) + "inp" : j.code_name + ".inp";
  j.file_kind = 0;
  fourier_filesave();
  // The menus open up only after the save went through, since Dunsil is given the name of the
  // control file and reads it from disk.
  if (j.job_error || j.job_cancelled) return;
  status_file(j.inp_name);
  enable_edit_menu(true);
  enable_calc_menu(true);
  gui::command_enable(cmd::calc_dunsil, true);
}

void menu_f_open() {
  job_state& j = job;
  gui::file_request req;
  req.filters = gui::parse_filters("Fourier Input File|*.inp;*.bin;*.asc;*.map|");
  req.title = "Load Input File";
  req.initial = j.work_dir.empty() ? std::string() : j.work_dir + j.dir_sep;
  req.must_exist = true;
  const auto chosen = gui::choose_file(req);
  if (!chosen) {
    // The working directory is kept: the next chooser starts there again.
    j.job_cancelled = 1;
    write_header();
    return;
  }
  // The reset waits until a file is chosen, so cancelling keeps the present job. code_name is
  // filled after it, as the input of file_validation.
  init_var_prog();
  init_var_graf();
  maps.map_loaded = false;
  j.code_name = std::string(trim_both(*chosen));
  file_validation();
  if (j.job_error) {
    write_header();
    return;
  }
  if (!j.work_dir.empty()) kit::os::change_dir(j.work_dir);

  static const char* open_errors[4] = {"Error opening the input file", "Error opening the binary file",
                                       "Error opening the ASC file", "Error opening the MAP file"};
  // A reference to the job's own string, not a copy, so the status line at the end shows what that
  // field holds after loading.
  const std::string& name = j.file_kind == 0 ? j.inp_name : j.file_kind == 1 ? j.bin_name : j.asc_name;
  std::ifstream in;
  // Only a file is opened: a FIFO would hold the open up.
  if (describe_non_regular_file(job_path(name)).empty()) in.open(job_path(name), std::ios::binary);
  // A path refused as no regular file was never opened, so this one test catches it along with a
  // failed open.
  if (!in.is_open()) {
    error_message(std::string(open_errors[j.file_kind]) + ": " + job_path(name));
    j.job_error = 1;
  }
  write_header();
  if (j.job_error) return;

  if (j.file_kind == 0) {
    lee_datos(in, name);
    in.close();
    if (j.job_error) return;
    gui::command_enable(cmd::calc_dunsil, true);
    gui::command_enable(cmd::plot, false);
  } else if (j.file_kind == 1) {
    // For a map the stream only proved that the file opens; the loader takes the path and reads it
    // itself.
    in.close();
    load_binary_map(job_path(j.bin_name), true);
    if (j.job_error) return;
    // An opened map comes without a control file, so running stays greyed until an edit is
    // accepted.
    gui::command_enable(cmd::calc_dunsil, false);
    gui::command_enable(cmd::plot, maps.map_loaded);
  } else {
    in.close();
    // Set before the conversion, which writes its result under bin_name: cell.map becomes
    // cell.bin.
    j.bin_name = stem_first_dot(j.asc_name) + "bin";
    convert_text_map(j.file_kind);
    if (j.job_error) return;
    if (!kit::os::file_exists(job_path(j.bin_name))) {
      error_message("Error opening the binary file");
      j.job_error = 1;
      return;
    }
    load_binary_map(job_path(j.bin_name), false);
    if (j.job_error) return;
    gui::command_enable(cmd::calc_dunsil, false);
    gui::command_enable(cmd::plot, maps.map_loaded);
  }
  status_file(name);
  enable_edit_menu(true);
  enable_calc_menu(true);
}

void menu_f_save() { fourier_filesave(); }

void menu_f_printfile() {
  gui::file_request req;
  req.filters = gui::parse_filters("Fourier files|*.inp;*.out;*.fout|");
  req.title = "Print Fourier Files";
  req.must_exist = true;
  req.make_current = false;
  const auto chosen = gui::choose_file(req);
  if (!chosen) return;
  // The suggested output keeps the stem up to the first dot: run.fout is offered as run.ps.
  const auto to = kit::hardcopy::options_dialog(kit::hardcopy::driver::printer, stem_first_dot(*chosen) + "ps");
  if (!to) return;
  if (!kit::hardcopy::print_text_file(*chosen, *to)) error_message("Cannot print the file " + *chosen);
}

void menu_e_title() { edit(0, true); }
void menu_e_datafile() { edit(102, false); }
void menu_e_cell() { edit(103, false); }
void menu_e_space() { edit(104, false); }
void menu_e_atoms() { edit(118, false); }
void menu_e_listinfo() { edit(105, false); }
void menu_e_fourier() { edit(106, false); }
void menu_e_reflec() { edit(115, false); }
void menu_e_search() { edit(109, false); }

}  // namespace dunsolo
