// Starting programs, the editor and a console window; the environment box.
#include <string>
#include <vector>

#include "kit/os/os.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
// By the first character of the row's run mode: a console program gets its
// further file arguments, then runs in a terminal window; every start is by
// argument vector in the working folder (no batch file, no command
// interpreter), without waiting.
void execute(int slot, std::string_view program, std::string_view file) {
  std::vector<std::string> argv{std::string(trim_both(program))};
  if (!trim_both(file).empty()) argv.emplace_back(trim_both(file));
  launch::start_row(slot, argv, false);
}

void edition_fichier(std::string_view file) {
  const auto& p = vexmira_params;
  launch::start_row(p.program_slot(3), {p.editor_program.str(), std::string(trim_both(file))}, false);
}

void open_dos_window() { launch::start_program({launch::terminal_program}, vexmira_params.working_directory.str(), false); }

void get_environment_variables() {
  auto& p = vexmira_params;
  auto one = [](const char* name, text& dir, int& defined) {
    const std::string v(trim_both(kit::os::env(name)));
    if (v.empty()) {
      dir = "";
      defined = 0;
      return std::string(" ") + name + ":  not defined";
    }
    defined = 1;
    std::string d = v;
    if (d.back() == '\\' || d.back() == '/') d.pop_back();
    dir = d;
    return std::string(" ") + name + ":   " + d;
  };
  const std::string a = one("VEXMIRA", p.vexmira_directory, p.vexmira_env_defined);
  const std::string b = one("QUORVEL", p.quorvel_directory, p.quorvel_env_defined);
  p.message_answer = kit::rw::message_box("\n     " + std::string(trim_both(a)) + "\n     " + std::string(trim_both(b)),
                                          "Environment variables:");
}

void get_operating_system() {
  // None of the kit's flags (Win32s, Windows 95/98, NT, 4.0, 3.51) is set here.
  vexmira_params.message_answer = kit::rw::message_box("Your operating system is", "OS Information");
}

}  // namespace vexmira
