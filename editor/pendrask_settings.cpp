// The settings file (pendrask.set, .pendrask_set on Unix-like systems) and the
// user tools of the "User Defined" menu.
//
// Lines are read whole. An eleventh tool is ignored and the reading goes on;
// a file without a Quorvel line gives the default program name; on Unix
// without HOME there is no settings file at all (nothing read or written).
#include <fstream>
#include <sstream>
#include <string>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

namespace pendrask {

namespace {

std::string left_adjusted(std::string_view s) {
  const std::size_t b = s.find_first_not_of(' ');
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
std::string trimmed(std::string_view s) {
  std::string t = left_adjusted(s);
  const std::size_t e = t.find_last_not_of(" \t\r");
  return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

void read_line(const std::string& raw) {
  std::string line = raw;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = left_adjusted(line);
  if (line.empty() || line[0] == '!' || line[0] == '\t') return;
  const std::string key = line.substr(0, 5);
  const std::size_t eq = line.find('=');
  const std::string value = eq == std::string::npos ? trimmed(line) : trimmed(line.substr(eq + 1));
  if (key == "Edito") win.Editor = value;
  else if (key == "Quorv") win.Quorvel = value;
  else if (key == "Brows") win.Browser = value;
  else if (key == "LastD") win.LastDirectory = value;
  else if (key == "Tools") {
    if (eq == std::string::npos || win.ntools >= max_tools) return;
    user_tool& t = win.tools[static_cast<std::size_t>(win.ntools)];
    const std::size_t text = line.find("Text=");
    if (text != std::string::npos && text > eq) {
      t.tool_command = trimmed(line.substr(eq + 1, text - eq - 1));
      t.tool_caption = trimmed(line.substr(text + 5));
    } else {
      t.tool_command = value;
      t.tool_caption = value;
    }
    ++win.ntools;
  }
}

}  // namespace

void read_settings(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    read_line(std::string(text.substr(at, end - at)));
    at = end + 1;
  }
}

std::string settings_path() {
  if (win.os_kind == "WIND")
    return win.quorvel_dir.empty() ? std::string("pendrask.set") : win.quorvel_dir + win.dir_sep + "pendrask.set";
  const std::string home = kit::os::env("HOME");
  if (home.empty()) return {};
  return home + win.dir_sep + ".pendrask_set";
}

void load_settings() {
  win.quorvel_dir = kit::os::env("QUORVEL");
  win.os_kind = kit::os::kind() == kit::os::os_kind::windows ? "WIND" : "UNIX";
  win.dir_sep = kit::os::dir_separator();
  win.Editor.clear();
  win.Quorvel.clear();
  win.Browser.clear();
  win.LastDirectory.clear();
  win.help_dir.clear();
  win.ntools = 0;
  win.tools = {};
  win.settings_file = settings_path();
  if (!win.settings_file.empty()) {
    std::ifstream in(win.settings_file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    read_settings(text.str());
  }
  if (win.Quorvel.empty()) win.Quorvel = default_quorvel();
  win.help_dir = win.quorvel_dir + win.dir_sep + "pendrask_htman" + win.dir_sep;
}

void save_settings() {
  if (win.settings_file.empty()) return;
  if (win.Quorvel.empty()) win.Quorvel = default_quorvel();
  win.LastDirectory = kit::os::cwd();
  std::string s;
  auto line = [&](const std::string& l) { s += l + "\n"; };
  line("! External ASCII Editor for Pendrask");
  line("  Editor = " + win.Editor);
  line(" ");
  line("! Executable Quorvel program");
  line("  Quorvel = " + win.Quorvel);
  line(" ");
  if (win.os_kind == "UNIX") {
    line("! Browser for Linux version");
    line("  Browser = " + win.Browser);
    line(" ");
  }
  line("! Last Directory Worked");
  line("  LastDirectory = " + win.LastDirectory);
  line(" ");
  line("! External Programs");
  for (int k = 0; k < win.ntools; ++k) {
    const user_tool& t = win.tools[static_cast<std::size_t>(k)];
    line("  Tools Defined = " + t.tool_command + " Text= " + t.tool_caption);
  }
  line(" ");
  const std::string temporary = win.settings_file + ".tmp";
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out << s;
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  if (ok) ok = kit::os::rename_file(temporary, win.settings_file);
  if (!ok) {
    kit::os::remove_file(temporary);
    error_message("The settings could not be written to " + win.settings_file);
  }
}

void adding_menuoptions() {
  if (win.ntools == 0) {
    kit::gui::command_enable(cmd::user_popup, false);
    return;
  }
  int after = cmd::user_tool_1;
  for (int k = 1; k <= win.ntools; ++k) {
    user_tool& t = win.tools[static_cast<std::size_t>(k - 1)];
    t.tool_id = cmd::user_tool(k);
    if (k == 1) {
      kit::gui::command_label(cmd::user_tool_1, t.tool_caption);
    } else {
      kit::gui::menu_insert(menu_main, cmd::user_popup, after, t.tool_id, t.tool_caption);
      after = t.tool_id;
    }
  }
}

void start_user_tools(int command) {
  for (int k = 0; k < win.ntools; ++k) {
    const user_tool& t = win.tools[static_cast<std::size_t>(k)];
    if (t.tool_id == command) start_program(kit::os::split_command_line(t.tool_command), false, "Tools");
  }
}

}  // namespace pendrask
