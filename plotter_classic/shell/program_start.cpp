// Starting programs, the editor and a console window; the environment box.
#include <string>

#include "kit/os/os.h"
#include "plotter_classic/launch/launch_services.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
// The terminal that console programs run in (Debian's alternative for the
// desktop's own terminal); a missing one is reported by the kit's start box.
constexpr const char* console = "x-terminal-emulator";

std::string quoted(std::string_view s) { return "\"" + std::string(trim_both(s)) + "\""; }

// Step 2 of execute: by the first character of the slot's run mode, compared
// with its case. Console programs get their further arguments from the
// launcher, then run in a terminal window by argument vector (no batch file,
// no command interpreter).
void start_by_mode(int slot, std::string command_line, text& work) {
  auto& p = vexmira_params;
  char mode = ' ';
  if (slot >= 1 && slot <= p.version.size()) {
    const std::string_view v = trim_both(p.version(slot).trimmed());
    if (!v.empty()) mode = v.front();
  }
  if (mode == 'D') {
    text line = command_line;
    launch::get_dos_arguments(slot, line, work);
    kit::rw::spawn(std::string(console) + " -e " + std::string(line.trimmed()));
    return;
  }
  kit::rw::spawn(command_line);
}
}  // namespace

void execute(int slot, std::string_view program, std::string_view file) {
  static text work;
  std::string line = quoted(program);
  if (!trim_both(file).empty()) line += " " + quoted(file);
  start_by_mode(slot, line, work);
}

void edition_fichier(std::string_view file) {
  static text work;
  const auto& p = vexmira_params;
  start_by_mode(p.program_slot(3), quoted(p.editor_program.trimmed()) + " " + quoted(file), work);
}

void open_dos_window() { kit::rw::spawn(console); }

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
