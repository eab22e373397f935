// The job file commands: the job code from the command line and the file
// dialogs, Read, Write, New, Open, Save, Save As, Reload, Print and Close.
#include <cstdio>
#include <filesystem>
#include <string>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"
#include "base/paths.h"
#include "base/units.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

constexpr std::string_view pcr_filter = "Quorvel Input File|*.pcr|";
constexpr std::string_view pcr_title = "Quorvel Files (PCR)";

std::size_t last_separator(std::string_view path) { return path.find_last_of("/\\"); }

void clear_data_file_code() {
  for (int p = 1; p <= max_patterns; ++p) data_file(p) = "";
}

void store_file_info() {
  const kit::os::file_stamp s = kit::os::stamp(std::string(job_code.trimmed()) + ".pcr");
  win.pcr_file_info = {static_cast<int>(s.size), s.year, s.month, s.day, s.hour, s.minute, s.second};
}

// The Open and Save dialogs; nullopt when cancelled.
std::optional<std::string> choose_pcr(bool save) {
  gui::file_request r;
  r.save = save;
  r.filters = gui::parse_filters(pcr_filter);
  r.title = pcr_title;
  if (save)
    r.initial = win.LastDirectory.empty() ? std::string() : win.LastDirectory + win.dir_sep;
  else
    r.initial = win.LastDirectory + win.dir_sep + "*.pcr";
  return gui::choose_file(r);
}

// The longest line a control file may hold: its records take 132 columns,
// comments a little more; a line far beyond is no control file.
constexpr std::size_t longest_line = 4096;

// Why the file is no text a control file could be ("" when it may be): the
// first NUL byte, or the first line far beyond any record's length. The file
// is read up to that point only, so a huge binary file is refused at once.
std::string not_a_control_text(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return {};  // the opening says why
  std::string why;
  std::size_t line = 1, length = 0;
  bool after_cr = false;  // the byte before was a CR: an LF after it ends no other line
  char buffer[1 << 16];
  for (std::size_t n; why.empty() && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) {
    for (std::size_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\0') {
        why = "Error in the file " + path + ", line " + std::to_string(line) + ": a NUL byte (not a text file)";
        break;
      }
      // Lines end in LF, CR LF or a lone CR, as the reader takes them.
      if (c == '\n' || c == '\r') {
        if (!(c == '\n' && after_cr)) ++line;
        after_cr = c == '\r';
        length = 0;
        continue;
      }
      after_cr = false;
      if (++length > longest_line) {
        why = "Line " + std::to_string(line) + " of the file " + path + " is longer than " +
              std::to_string(longest_line) + " characters, the most a control file holds";
        break;
      }
    }
  }
  std::fclose(f);
  return why;
}

// Reads <job code>.pcr; the shared part of Read and Reload. A failed read
// counts as a missing file: the job code is blanked, so the partial job can
// never be written over the file. The box names the file.
bool read_job_file() {
  init_val();
  const std::string path = std::string(job_code.trimmed()) + ".pcr";
  std::string failure = not_a_control_text(path);
  if (failure.empty()) {
    openfile(1, 1, 1);
    if (error_flag == 0) read_pcr();
    unit_close(channel_pcr);
    failure = library_error_text();
    if (!failure.empty() && failure.find(path) == std::string::npos)
      failure = "Error in the file " + path + ":\r" + failure;
  }
  if (!failure.empty()) {
    error_message(failure);
    job_code = "";
    set_baseline();
    return false;
  }
  after_read();
  return true;
}

}  // namespace

std::string code_from_path(std::string_view path) {
  const std::size_t sep = last_separator(path);
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (sep != std::string_view::npos && dot < sep)) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string folder_of(std::string_view path) {
  const std::size_t sep = last_separator(path);
  return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string print_file_of(std::string_view path) { return std::string(path) + ".ps"; }

void line_arguments(const std::vector<std::string>& args) {
  job_code = "";
  if (args.empty() || args[0].empty()) return;
  const std::string& a = args[0];
  const std::string folder = folder_of(a);
  std::string code = code_from_path(a);
  if (!folder.empty()) {
    // The argument keeps its folder, which becomes the current one.
    std::error_code ec;
    const std::filesystem::path abs = std::filesystem::absolute(folder, ec);
    if (!ec && kit::os::change_dir(abs.string()))
      code = (abs / std::filesystem::path(code.substr(folder.size() + 1))).string();
  }
  job_code = code;
}

void read_pcrfile() {
  win.pcr_saved = 0;
  win.new_job = 0;
  win.pcr_file_info = {};
  const std::string code(job_code.trimmed());
  if (code.empty()) return;
  if (!kit::os::file_exists(code + ".pcr")) {
    // Told without opening it: a FIFO would hold the open up.
    const std::string what = describe_non_regular_file(code + ".pcr");
    error_message(what == "a folder"  ? "The required input file " + code + ".pcr is a folder"
                  : !what.empty()     ? "The required input file " + code + ".pcr is " + what + ", not a file"
                                      : "The required input file wasn't found: " + code + ".pcr");
    job_code = "";
    return;
  }
  store_file_info();
  clear_data_file_code();
  if (!read_job_file()) return;
  set_baseline();
  active_buttonoptions(1);
  active_menuoptions(1);
  detect_quorvfiles();
  writeinfo_statusbar();
  load_maingraph();
}

namespace {
// The job's text into <job code>.pcr through a temporary renamed over it, as
// write_pcr does for Pcr 1.
void write_pcr_file_as_is() {
  findfmt_error = 0;
  findfmt_message = findfmt_message_type{};
  write_pcr_text(std::string(job_code.trimmed()) + ".pcr", pcr_text(0, 0));
}

// Why the save may not write <job code>.pcr ("" when it may): a file the user
// made read-only is shown and read, never written over.
std::string save_refusal() {
  const std::string target = std::string(job_code.trimmed()) + ".pcr";
  const std::string why = kit::os::write_refusal(target);
  if (why.empty()) return {};
  if (why == "the file is read-only")
    return "The file " + target + " is read-only: the job is not saved (Save As saves it under another name)";
  return "The job is not saved: " + target + " cannot be written (" + why + ")";
}
}  // namespace

bool write_job() {
  // A job the reader would refuse is not written: the box names the record
  // and what it lacks, and the job stays as it is for the user to fill.
  if (const std::string missing = missing_in_job(); !missing.empty()) {
    error_message("The job is not saved: " + missing);
    return false;
  }
  if (const std::string refusal = save_refusal(); !refusal.empty()) {
    error_message(refusal);
    return false;
  }
  const job_snapshot before = take_snapshot();
  unit_close(channel_pcr);
  before_write();
  if (findfmt_error == 0) {
    if (job.Pcr == 1) {
      write_pcr(0, 0);
    } else {
      // The job asks the refinement program for a new file (Pcr 2): the
      // editor's Save still writes <job>.pcr, carrying that choice.
      write_pcr_file_as_is();
    }
  }
  if (findfmt_error != 0 || error_flag != 0) {
    const std::string failure = library_error_text();
    restore_snapshot(before);
    error_message(failure);
    return false;
  }
  store_file_info();
  return true;
}

void new_pcrfile() {
  win.pcr_saved = 0;
  win.new_job = 1;
  job_code = "";
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  init_val();
  clear_data_file_code();
  job.title = "COMM";
  job.NPATT = 0;
  job.Nph = 0;
  job.single_pattern_form = 1;
  job.Pcr = 1;
  job.Aut = 1;
  active_buttonoptions(1);
  active_menuoptions(1);
  writeinfo_statusbar();
  gui::put_picture(dlg_main, fld_picture, bitmap_main);
  set_baseline();
}

void select_pcrfile() {
  const auto path = choose_pcr(false);
  if (!path) return;
  win.LastDirectory = folder_of(*path);
  // A file that does not read loads nothing: the job shown before stays, with
  // its name, its state and the question about its edits.
  const job_snapshot job_before = take_snapshot(), baseline_before = baseline_snapshot();
  const text<512> code_before = job_code;
  const par_win win_before = win;
  job_code = code_from_path(*path);
  read_pcrfile();
  if (!job_code.blank()) return;
  restore_snapshot(job_before);
  restore_baseline(baseline_before);
  job_code = code_before;
  const std::string last_directory = win.LastDirectory;
  win = win_before;
  win.LastDirectory = last_directory;
}

void save_pcrfile() {
  const text<512> old_code = job_code;
  if (job_code.blank()) {
    const auto path = choose_pcr(true);
    if (!path) return;
    job_code = code_from_path(*path);
  }
  if (!write_job()) {
    job_code = old_code;  // a name asked for names no file yet
    return;
  }
  win.pcr_saved = 1;
  set_baseline();
}

void saveas_pcrfile() {
  const auto path = choose_pcr(true);
  if (!path) return;  // a cancelled Save As writes nothing
  win.LastDirectory = folder_of(*path);
  const text<512> old_code = job_code;
  job_code = code_from_path(*path);
  if (write_job()) set_baseline();
  else job_code = old_code;  // nothing was written under the new name
  writeinfo_statusbar();
}

void reload_pcrfile() {
  win.pcr_saved = 0;
  if (job_code.blank()) return;
  if (!read_job_file()) return;
  set_baseline();
  active_menuoptions(1);
  detect_quorvfiles();
  writeinfo_statusbar();
}

void print_pcrfile() {
  gui::file_request r;
  r.filters = gui::parse_filters("Quorvel Files|*.pcr;*.out|");
  r.title = "Print Quorvel Files";
  r.make_current = false;
  const auto path = gui::choose_file(r);
  if (!path) return;
  if (!kit::hardcopy::print_text_file(*path, print_file_of(*path)))
    error_message("The file could not be printed: " + *path);
}

void close_pcrfile() {
  if (win.pcr_saved == 0) save_pcrfile();
  win.pcr_saved = 0;
  job_code = "";
  init_val();
  clear_data_file_code();
  job.NPATT = 0;
  job.Nph = 0;
  job.Pcr = 1;
  job.Aut = 1;
  active_buttonoptions(0);
  active_menuoptions(0);
  writeinfo_statusbar();
  gui::put_picture(dlg_main, fld_picture, bitmap_main);
  clear_baseline();
}

bool confirm_drop_job() {
  if (!job_changed()) return true;
  const std::string code(job_code.trimmed());
  // Yes saves first, No drops the edits, Cancel keeps the job (and the program) as it is.
  switch (kit::front_end::ask_save_changes(code.empty() ? std::string("the new job") : code, "")) {
    case kit::front_end::save_answer::no: return true;
    case kit::front_end::save_answer::cancel: return false;
    case kit::front_end::save_answer::yes: break;
  }
  save_pcrfile();
  return !job_changed();  // cancelled or failed: the job is kept
}

}  // namespace pendrask
