// plinnar_run: Plinnar from the console, for scripts and tests:
// `plinnar_run input.inp` runs every problem of the file, writes the listings
// beside it (<prefix>.out, <prefix>.cnd) and shows the main window's lines on
// standard output; message boxes go to standard output as "<title>: <text>".
// At the end the exports that need no answer are written as the settings file
// plinnar.ini asks (the CRY file and the cell summary; the profile-matching
// control file when the settings answer its question and name a resolution
// file); the settings file is not written.
#include <cstdio>
#include <string>

#include "base/fixed_text.h"
#include "base/units.h"
#include "indexing/trial/plinnar_window.h"
#include "text/command_line.h"

namespace {

void print_box(std::string_view text, std::string_view title) {
  std::printf("%.*s: %.*s\n", static_cast<int>(title.size()), title.data(), static_cast<int>(text.size()),
              text.data());
}

}  // namespace

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  if (command_argument_count() != 1) {
    std::fputs("usage: plinnar_run input.inp\n", stderr);
    return 2;
  }
  text<1024> arg;
  int length = 0, status = 0;
  get_command_argument(1, arg, &length, &status);
  // The result files are written into temporaries of this run while it
  // works and replace those of an earlier run only when it ends normally with
  // every file written: the set is replaced all or none, and however the run
  // is stopped it stays as it was.
  const plinnar::run_names names = plinnar::result_names(std::string(arg.trimmed()));
  for (const std::string& path : {names.cry_path, names.prefix + "_plinnar_cell.sum", names.pcr_path, names.expo_path})
    if (!unit_keep_earlier(path)) {
      std::printf("Plinnar: the result file %s cannot be replaced: %s\n", unit_failure().path.c_str(),
                  unit_failure().reason.c_str());
      unit_restore_earlier();
      return 1;
    }
  plinnar::plinnar_front_end fe;
  plinnar::get_setting_file_name(fe.settings);
  fe.exports.interactive = false;
  fe.exports.box = print_box;
  fe.services.on_message = [](void*, std::string_view text) { print_box(text, "PLINNAR"); };
  plinnar::plinnar_front front;
  front.window = [](int kind, std::string_view line) {
    if (kind == 1) std::printf("%.*s\n", static_cast<int>(line.size()), line.data());
  };
  front.box = print_box;
  front.export_solution = [&fe](plinnar::plinnar_run& run) { plinnar::export_solution(fe, run); };
  // The end box of the window says a normal end; here the end says how the run ended.
  bool end_shown = false;
  front.end_dialog = [&end_shown] { end_shown = true; };
  const auto end = plinnar::plinnar_program(front, std::string(arg.trimmed()));
  // A result file that could not be written (its box said which) is an error too.
  bool normal = end == plinnar::plinnar_end::normal && fe.services.write_failures == 0;
  if (normal && !unit_drop_earlier()) {
    std::printf("Plinnar: the result file %s cannot be written: %s; the files of earlier runs are kept\n",
                unit_failure().path.c_str(), unit_failure().reason.c_str());
    normal = false;
  } else if (!normal) {
    unit_restore_earlier();
  }
  unit_run_ended(normal ? 0 : 1);  // settled: the closing lines cannot change it
  if (end_shown) std::puts(normal ? "Normal end of Plinnar" : "Plinnar stopped on an error");
  std::fflush(stdout);
  return normal ? 0 : 1;
}
