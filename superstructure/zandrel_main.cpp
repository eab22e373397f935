// Zandrel: finds the propagation vectors that explain satellite peak positions.
#include <chrono>
#include <ctime>
#include <string>

#include "base/fortran_format.h"
#include "base/memory_guard.h"
#include "base/paths.h"
#include "base/units.h"
#include "superstructure/zandrel_files.h"
#include "superstructure/zandrel_var.h"
#include "text/command_line.h"

namespace {

void console(const std::string& s) { unit_write(unit_stdout, s); }

std::string ask(const std::string& prompt) {
  console(prompt);
  unit_flush(unit_stdout);
  std::string line;
  if (!unit_read_line(unit_stdin, line)) return std::string();
  return std::string(trim_both(line));
}

// Ends the run: waits for Enter, or ends at once at the end of input; the
// exit status is 0 for a whole run, 2 for one that passed over lines of its
// input (said), 1 for a run stopped by an error.
int finish(int status) {
  unit_run_ended(status);  // Ctrl-C at the prompt changes nothing of the run
  console(ffmt("(/,A)", " => Press <enter> to finish "));
  unit_flush(unit_stdout);
  std::string line;
  unit_read_line(unit_stdin, line);
  return status;
}

int run() {
  text<250> arg;
  int length = 0, status = 0;
  if (command_argument_count() >= 1) get_command_argument(1, arg, &length, &status);

  console(ffmt("(/,/,A,/,A,/,A,/)", "   *******************************************",
               "   *            PROGRAM ZANDREL             *", "   *******************************************"));

  std::string input_file, listing_file;
  if (length > 0) {
    const auto names = zandrel_file_names(arg.trimmed());
    input_file = names.first;
    listing_file = names.second;
  } else {
    input_file = ask(" => Name of the  input file: ");
    if (input_file.empty()) input_file = "zandrel.zkf";
    listing_file = ask(" => Name of the output file: ");
    if (listing_file.empty()) listing_file = "zandrel.kup";
  }

  const std::clock_t start = std::clock();
  const auto wall_start = std::chrono::steady_clock::now();
  std::string header;
  // The listing is opened only once the input has been read, so that a run
  // with a faulty input leaves the results of an earlier run in place.
  if (!zandrel_var::read_inputfile(input_file, header)) {
    const int line = zandrel_var::input_fault_line();
    console(" => Some error has been found in the file " + input_file +
            (line > 0 ? ", line " + std::to_string(line) : std::string()) + "\n");
    return finish(1);
  }
  const int lun = unit_find_free(10);
  // The listing is the run's result: written beside it and renamed over it at the end.
  if (lun < 0 || !unit_open_staged(lun, normal_path(listing_file))) {
    // The file in the way: the listing, or its temporary when that is what cannot be made.
    console(" => Error opening the output file: " + unit_failure().path + ": " + unit_failure().reason + "\n");
    console(" => Some error has been found \n");
    return finish(1);
  }
  unit_write(lun, header);
  zandrel_var::zandrel(lun);

  // std::clock is the CPU time of the whole process, every thread summed.
  const float seconds = static_cast<float>(std::clock() - start) / static_cast<float>(CLOCKS_PER_SEC);
  const float wall =
      std::chrono::duration<float>(std::chrono::steady_clock::now() - wall_start).count();
  const std::string cpu = zandrel_time_block(seconds, wall);
  console(cpu);
  unit_write(lun, cpu);
  if (!unit_commit(lun)) {
    console(" => Error writing the output file: " + listing_file + ": " + unit_failure().reason + "\n");
    console(" => The listing of an earlier run is kept\n");
    return finish(1);
  }
  if (const int skipped = zandrel_var::input_lines_passed_over(); skipped > 0) {
    console(ffmt("(A,I3,A)", " => ", skipped, " line(s) of the input passed over: see the warnings above"));
    return finish(2);
  }
  return finish(0);
}

}  // namespace

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  try {
    return run();
  } catch (const std::bad_alloc& e) {
    return finish(memory_failure_end(e));
  }
}
