// Starting programs: by argument vector, in the working folder; the file
// arguments of console programs; the user programs and any chosen program.
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/front_end.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::launch {
namespace {
std::string working_dir() { return vexmira_params.working_directory.str(); }

// Case-sensitive. substr shortens its count to what is there, so a text shorter than the prefix
// compares unequal instead of failing.
bool begins(std::string_view s, std::string_view with) { return s.substr(0, with.size()) == with; }

// The answer of the last box stays in message_answer; each new box overwrites it.
void box(const std::string& text, const std::string& caption) {
  vexmira_params.message_answer = kit::rw::message_box(text, caption);
}

// Keeps the file name and the format across the re-initialisation, then
// reads and draws the file (step 8 of run_progr).
void load(const std::string& file, int format, bool menus) {
  auto& p = vexmira_params;
  reinitialisation();
  p.data_file_format = format;
  p.data_file_name = file;
  // The reader takes its input from data_file_name and data_file_format, so both must be set
  // between the reset and this call.
  readers::lecture_fichier();
  // The menus are brought up to date before read_ok is tested, so this happens after a failed read
  // as well; only the drawing depends on success.
  if (menus) modification_menus();
  if (p.read_ok == 1) {
    p.zoom_from_dialog = p.focus_from_dialog = 0;
    p.powder_toolbar_state = 1;
    drawing::dessin();
  }
}
}  // namespace

// Returns true when the program started and, if waited for, was not stopped by the user. An empty
// vector or an empty program name returns false without a box; a failed start returns false after
// one. The results list is used only when waiting.
bool start_program(const std::vector<std::string>& argv, const std::string& dir, bool wait,
                   const std::vector<std::string>& results) {
  if (argv.empty() || argv[0].empty()) return false;
  std::string error;
  if (wait) {
    kit::front_end::run_request run;
    run.argv = argv;
    run.dir = dir;
    run.box_title = "Vexmira";
    run.results = results;
    run.own_start_box = true;
    const kit::front_end::run_result r = kit::front_end::run_console_program(run);
    // A run the user stopped gives false without a box, so callers such as run_progr do not go on
    // to read a result that may be incomplete.
    if (r.started) return !r.stopped;
    error = r.error;
  } else {
    // A program that fails at once is named too.
    const kit::front_end::launch_result r = kit::front_end::launch_program(argv, dir);
    // Tested before started, so a result carrying both marks counts as a failure.
    if (r.failed) {
      box(kit::front_end::failed_at_once_text(argv[0], r.exit_code), "Vexmira");
      return false;
    }
    if (r.started) return true;
    error = r.error;
  }
  // Reached from both branches, and only when the program did not start.
  box(kit::front_end::not_installed_text(argv[0], error), "Vexmira");
  return false;
}

// Gives 'W' or 'D' from the first non-blank character of the row's version entry, and a blank for
// everything else: a row outside the table, an empty entry or another letter. "  DOS" gives 'D',
// while "dos" gives a blank because the test is case-sensitive.
char start_kind(int row) {
  const auto& p = vexmira_params;
  if (row < 1 || row > p.version.size()) return ' ';
  const std::string_view v = trim_both(p.version(row).view());
  if (v.empty()) return ' ';
  return v.front() == 'W' || v.front() == 'D' ? v.front() : ' ';
}

// argv is taken by value because a 'D' row adds the chosen files and the terminal to it. False can
// mean a cancelled file choice as well as a failed start.
bool start_row(int row, std::vector<std::string> argv, bool wait, const std::vector<std::string>& results) {
  if (start_kind(row) == 'D') {
    fixed<text, 3> files;
    get_dos_arguments(row, argv, files);
    if (vexmira_params.dialog_ok == 0) return false;
    execute_dos_progr(argv);
  }
  // The working folder is read only here, since choosing file arguments above may have moved it.
  return start_program(argv, working_dir(), wait, results);
}

// Appends the two buttons at the end, so the positions of items already in the list do not change;
// define_system_applications reads its edit fields back by position and relies on this.
void add_ok_cancel(std::vector<kit::rw::dialog_item>& items) {
  using item = kit::rw::dialog_item;
  items.push_back(item{});
  items.back().kind = item::ok;
  items.back().caption = "OK";
  items.push_back(item{});
  items.back().kind = item::cancel;
  items.back().caption = "Cancel";
}

int quorvel_row() { return vexmira_params.program_slot(1); }
int editor_row() { return vexmira_params.program_slot(3); }
// User programs follow the first ten rows: program 3 has row 13. get_dos_arguments undoes this
// with row - 10, so both must change together.
int user_row(int n) { return 10 + n; }

// Finds a file whose name may differ in letter case. An exact match wins; otherwise the folder is
// listed and the first name equal in lower case is returned, or an empty string if there is none.
// Only the file name is compared this way; the folder must be spelled as it is on disk.
std::string find_any_case(const std::string& path) {
  if (path.empty()) return {};
  if (kit::os::file_exists(path)) return path;
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  const std::string low = macros::l_case(name);
  for (const std::string& f : kit::os::list(dir.empty() ? "." : dir, "*"))
    if (macros::l_case(f) == low) return dir + f;
  return {};
}

// ---- console programs ----

void get_dos_arguments(int row, std::vector<std::string>& argv, fixed<text, 3>& files) {
  auto& p = vexmira_params;
  for (int j = 1; j <= 3; ++j) files(j) = "";
  // A row outside the table counts as having no file arguments.
  const int count = row >= 1 && row <= p.nb_dos_arg.size() ? p.nb_dos_arg(row) : 0;
  p.dialog_ok = 1;
  if (count <= 0) return;
  if (count > 3) {
    // Three file arguments at most: a row declaring more does not start.
    p.dialog_ok = 0;
    box("! " + std::to_string(count) + " file arguments declared for " + argv[0] + ": at most 3 can be given !",
        "Vexmira");
    return;
  }
  bool cut = false;
  if (row > 10) {
    const std::string name = p.user_progr_name(row - 10).str();
    // For these two programs the names are passed without their extension.
    cut = begins(name, "INEL") || begins(name, "MCMAILLE");
  }
  std::vector<std::string> added;
  for (int j = 1; j <= count; ++j) {
    std::string shown;
    for (const auto& a : argv) shown += (shown.empty() ? "" : " ") + a;
    // Cleared before each dialog and set again after a choice, so a cancel at any argument leaves
    // 0.
    p.dialog_ok = 0;
    const auto chosen = kit::rw::get_open_file_name(
        "Select argument " + std::to_string(j) + " for " + shown + ": ", working_dir(), {{"", ""}});
    if (!chosen) return;
    std::string name, dir;
    macros::get_name_directory(*chosen, name, dir);
    // Only the bare name goes on the command line, so the program has to run in the folder of the
    // file. The next dialog opens there too.
    p.working_directory = dir;
    p.dialog_ok = 1;
    // Cut at the first dot: "scan.1.dat" becomes "scan".
    if (cut && name.find('.') != std::string::npos) name.resize(name.find('.'));
    files(j) = name;
    added.push_back(name);
  }
  // Added in one step after the last choice, so a cancel never leaves a partly filled command.
  argv.insert(argv.end(), added.begin(), added.end());
}

// Turns {prog, a.dat} into {terminal, -e, prog, a.dat}. It has to come after get_dos_arguments,
// which shows argv in its dialog titles and appends the files at the end.
void execute_dos_progr(std::vector<std::string>& argv) { argv.insert(argv.begin(), {terminal_program, "-e"}); }

// ---- McMaille's reflection files ----

void mcmaille_hkl_exist(std::string_view path, bool exists) {
  auto& p = vexmira_params;
  const std::size_t sep = path.find_last_of("/\\");
  if (sep == std::string_view::npos) {
    p.read_ok = 0;
    return;
  }
  const std::string name(trim_both(path.substr(sep + 1)));
  if (!exists) {
    box("! " + name + " file is missing in the current directory!", "Vexmira: launching McMaille");
    p.read_ok = 0;
    return;
  }
  p.read_ok = 1;
}

void test_mcmaille_files() {
  auto& p = vexmira_params;
  for (const char* f : {"cub.hkl", "hex.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"}) {
    const std::string path = macros::join_path(working_dir(), f);
    mcmaille_hkl_exist(path, kit::os::file_exists(path));
    // Stops at the first missing file, so the user gets one box, and read_ok ends as 1 only when
    // all seven are present.
    if (p.read_ok == 0) return;
  }
}

// ---- user programs ----

namespace {
// EXPO's configuration: the working folder (and for the older file the
// input and output names) put in place of lines 2 to 4, written whole
// through a temporary file; lines of any length are kept.
void rewrite_expo_configuration(const std::string& file, bool expo2004) {
  std::ifstream in(file, std::ios::binary);
  // A missing configuration is left missing; nothing is created and no box appears.
  if (!in) return;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    // Files with CRLF line ends are accepted; they are written back with plain newlines.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(std::string(trim_right(l)));
  }
  in.close();
  const std::string wd(trim_right(working_dir()));
  std::vector<std::string> out;
  // Gives an empty string past the end, so a file of one line still yields the four leading lines.
  auto line = [&](std::size_t i) { return i < lines.size() ? lines[i] : std::string(); };
  if (expo2004) {
    out = {line(0), line(1), line(2), wd};
  } else {
    out = {line(0), wd, "expo.in", "expo.out"};
  }
  for (std::size_t i = 4; i < lines.size(); ++i) out.push_back(lines[i]);
  std::string content;
  for (const auto& l : out) content += l + "\n";
  if (!kit::os::replace_file(file, content))
    box("! The EXPO configuration file " + file + " cannot be written !", "Vexmira");
}
}  // namespace

// Starts user program n, 1 to 12, and for known tools waits and then draws what they wrote. The
// first matching case decides: EXPO, programs marked in quorvel_progr, the summing tools, INEL,
// PEAKOC; all others start without waiting. A blank entry does nothing.
void run_progr(int n) {
  auto& p = vexmira_params;
  if (n < 1 || n > 12) return;
  const std::string program = p.user_progr(n).str();
  if (trim_both(program).empty()) return;
  const std::string vdir = p.vexmira_directory.str();
  std::string name, folder;
  macros::get_name_directory(program, name, folder);
  const std::string low = macros::l_case(name);

  // The summing tools hand their result back in sum_dat.tmp: an old one is
  // removed first, so that only this run's is read.
  const bool summing = begins(low, "zelpand") || begins(low, "w_qomba");
  const std::string sum_file = vdir.empty() ? std::string() : macros::join_path(vdir, "sum_dat.tmp");
  if (begins(program, "zelpand") && !vdir.empty()) {
    const std::string exchange = macros::join_path(vdir, "h75_vrk.tmp");
    // The file is written either way, empty when no such raw data is loaded, so a name from an
    // earlier run does not remain in it.
    const std::string content = p.h75_raw_loaded == 1 ? p.data_file_name.str() + "\n" : std::string();
    if (!kit::os::replace_file(exchange, content)) {
      p.io_status = 1;
      macros::gestion_des_erreurs(exchange);
      return;
    }
  }

  if (begins(low, "expo")) {
    const bool expo2004 = begins(low, "expo2004");
    rewrite_expo_configuration(macros::join_path(folder, expo2004 ? "expo2004.cfg" : "sirware.cfg"), expo2004);
    // Started from its own folder, as its configuration expects; a bare name
    // (no folder) starts nothing, as before.
    if (!folder.empty()) start_program({program}, folder, false);
    return;
  }

  const int row = user_row(n);
  const char kind = start_kind(row);
  std::vector<std::string> argv{program};
  fixed<text, 3> files;
  if (kind == 'W') {
    get_dos_arguments(row, argv, files);
  } else if (kind == 'D') {
    get_dos_arguments(row, argv, files);
    // A cancelled choice ends the run before any terminal opens.
    if (p.dialog_ok == 0) return;
    if (begins(p.user_progr_name(n).str(), "MCMAILLE")) {
      // Must follow the file choice, which sets the working folder these files are looked for in.
      test_mcmaille_files();
      if (p.read_ok == 0) return;
    }
    execute_dos_progr(argv);
  }
  // Taken after the file choice and kept for the whole run, so the results are looked for in the
  // folder the program was started in.
  const std::string dir = working_dir();

  if (p.quorvel_progr(n) == 1) {
    if (!start_program(argv, dir, true)) return;
    if (kind != 'D') {
      get_dernier_fichier_pcr();
      if (p.read_ok == 1) trace_dernier_fichier_prf();
      return;
    }
    const std::string first = files(1).str();
    if (first == "." || first.empty() || p.dialog_ok == 0) return;
    const std::size_t dot = first.find('.');
    // "lab6.pcr" and "lab6" both give "lab6.PRF" in the run's folder.
    p.data_file_name = macros::join_path(dir, (dot == std::string::npos ? first : first.substr(0, dot)) + ".PRF");
    trace_dernier_fichier_prf();
    return;
  }

  if (summing) {
    // With the old file gone, failing to open it after the run means the program wrote no result.
    if (!sum_file.empty()) kit::os::remove_file(sum_file);
    if (!start_program(argv, dir, true)) return;
    // Without a Vexmira directory there is no place to look for the result, so the run ends with
    // the program.
    if (sum_file.empty()) return;
    std::ifstream in(sum_file);
    if (!in) {
      p.io_status = 1;
      macros::gestion_des_erreurs(sum_file);
      return;
    }
    std::string file, second;
    if (!std::getline(in, file)) {
      // An empty result file is marked by -1 and read_ok 0, without the error routine.
      p.io_status = -1;
      p.read_ok = 0;
      return;
    }
    if (!file.empty() && file.back() == '\r') file.pop_back();
    // The program named exactly w_qomba gives only a file name, read as format 7. The others give
    // the format as a number on the second line; a missing line or one that does not begin with a
    // number is an error.
    int format = 7;
    if (std::string(trim_both(low)) != "w_qomba") {
      format = 0;
      if (!std::getline(in, second) || std::sscanf(second.c_str(), "%d", &format) != 1) {
        p.io_status = 1;
        macros::gestion_des_erreurs(sum_file);
        return;
      }
    }
    load(std::string(trim_both(file)), format, true);
    return;
  }
  if (begins(low, "inel")) {
    if (!start_program(argv, dir, true)) return;
    // get_dos_arguments has already cut the extension for a program listed under an INEL name, so
    // choosing "scan.dat" loads "scan.uxd".
    load(macros::join_path(dir, files(1).str() + ".uxd"), 9, true);
    return;
  }
  if (begins(low, "peakoc")) {
    if (!start_program(argv, dir, true)) return;
    const std::string first = files(1).str();
    const std::size_t dot = first.find('.');
    load(macros::join_path(dir, (dot == std::string::npos ? std::string() : first.substr(0, dot + 1)) + "txt"), 2,
         false);
    return;
  }
  start_program(argv, dir, false);
}

// Starts any program the user picks, in that program's own folder, which also becomes the working
// folder. A cancel changes nothing. The choice is logged whether or not the start succeeded.
void select_exe_file_to_run() {
  auto& p = vexmira_params;
  const auto chosen = kit::rw::get_open_file_name("Select an EXE file to run:", working_dir(),
                                                  {{"executable file", "*.exe"}}, true, p.chosen_file_name.trimmed());
  if (!chosen) return;
  p.chosen_file_name = *chosen;
  std::string name, dir;
  macros::get_name_directory(*chosen, name, dir);
  p.short_file_name = name;
  p.working_directory = dir;
  start_program({*chosen}, dir, false);
  if (p.log_file_on == 1) {
    write_log_file("> Select EXE file to run:");
    write_log_file("          " + *chosen);
  }
}

}  // namespace vexmira::launch
