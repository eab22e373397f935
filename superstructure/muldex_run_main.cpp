// muldex_run: Muldex from the console, for scripts and tests. `muldex_run
// [code]` shows the window lines on standard output and takes the typed lines
// (the answers of the k search, the final Enter) from standard input; without
// a code it asks for the input file on the console. The end of the input
// answers every further wait.
#include <iostream>
#include <string>

#include "base/fixed_text.h"
#include "base/units.h"
#include "kit/os/os.h"
#include "superstructure/muldex.h"
#include "text/command_line.h"

int main(int argc, char** argv) {
  init_command_line(argc, argv);
  unit_catch_interrupts();
  text<256> arg;
  int length = 0, status = 0;
  if (command_argument_count() >= 1) get_command_argument(1, arg, &length, &status);
  muldex_io io;
  io.show = [](std::string_view l) { std::cout << l << '\n' << std::flush; };
  io.read_line = []() -> std::optional<std::string> {
    std::string line;
    if (!std::getline(std::cin, line)) return std::nullopt;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
  };
  io.choose_file = [&io](std::string_view title, std::string_view, std::string_view, std::string_view)
      -> std::optional<std::string> {
    io.show(title);
    auto line = io.read_line();
    if (!line || line->find_first_not_of(' ') == std::string::npos) return std::nullopt;
    return line;
  };
  io.cpu_seconds = [] { return kit::os::cpu_seconds(); };
  return muldex_program(io, arg.trimmed());
}
