// The settings file (pendrask.set, .pendrask_set on Unix-like systems) and the
// user tools of the "User Defined" menu.
//
// Lines are read whole. An eleventh tool is ignored and the reading goes on;
// a file without a Quorvel line gives the default program name; on Unix
// without HOME there is no settings file at all (nothing read or written).
// Exit writes into the file as it is then (read again, since another window
// may have written it) only the values this window changed; the person's
// notes, unknown keys, layout and line ends stay.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

namespace {

// The values as the settings file gave them at start: a save writes only the
// ones this window has changed since, so that another window's change to the
// file (or the person's own) stays.
struct loaded_values {
  std::string Editor, Quorvel, Browser, LastDirectory;
  std::vector<std::pair<std::string, std::string>> tools;  // command, caption
};
loaded_values loaded;

std::vector<std::pair<std::string, std::string>> current_tools() {
  std::vector<std::pair<std::string, std::string>> t;
  for (int k = 0; k < win.ntools; ++k)
    t.emplace_back(win.tools[static_cast<std::size_t>(k)].tool_command, win.tools[static_cast<std::size_t>(k)].tool_caption);
  return t;
}

// A settings file is a few lines: one larger than this is no settings file,
// and is neither read nor replaced.
constexpr std::uintmax_t largest_settings = std::uintmax_t{1} << 20;

// The file's bytes; nothing when it is absent, too large or cannot be read.
std::optional<std::string> settings_bytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size > largest_settings) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad() || text.str().size() > largest_settings) return std::nullopt;
  return text.str();
}

// The key a line of the file sets ("Edito", "Quorv", "Brows", "LastD",
// "Tools"), as read_line tells them; "" for a note or another line.
std::string line_key(std::string_view raw) {
  std::string line(raw);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  line = left_adjusted(line);
  if (line.empty() || line[0] == '!' || line[0] == '\t') return {};
  const std::string key = line.substr(0, 5);
  if (key == "Tools") return line.find('=') == std::string::npos ? std::string() : key;
  return key == "Edito" || key == "Quorv" || key == "Brows" || key == "LastD" ? key : std::string();
}

}  // namespace

// The settings written into the file's own lines: each setting this window
// changed replaces the value of its last line (the one the reader keeps), or
// comes in a block at the end when the file has none; the person's notes,
// unknown keys, layout and line ends stay as they are.
std::string settings_with_changes(const std::string& text) {
  std::vector<std::string> lines;  // without their LF; a CR stays
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const bool ends_with_lf = !text.empty() && text.back() == '\n';
  const bool crlf = !lines.empty() && !lines.front().empty() && lines.front().back() == '\r' &&
                    text.find('\n') != std::string::npos;
  struct setting {
    const char* key;
    const char* name;
    const char* comment;
    const std::string& now;
    const std::string& then;
  };
  const setting settings[] = {
      {"Edito", "Editor", "! External ASCII Editor for Pendrask", win.Editor, loaded.Editor},
      {"Quorv", "Quorvel", "! Executable Quorvel program", win.Quorvel, loaded.Quorvel},
      {"Brows", "Browser", "! Browser for Linux version", win.Browser, loaded.Browser},
      {"LastD", "LastDirectory", "! Last Directory Worked", win.LastDirectory, loaded.LastDirectory},
  };
  std::vector<std::string> added;
  const auto add = [&](const std::string& l) { added.push_back(l); };
  for (const setting& st : settings) {
    if (st.now == st.then) continue;
    int last = -1;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (line_key(lines[i]) == st.key) last = static_cast<int>(i);
    if (last < 0) {
      add(st.comment);
      add(std::string("  ") + st.name + " = " + st.now);
      add(" ");
      continue;
    }
    std::string& l = lines[static_cast<std::size_t>(last)];
    const bool cr = !l.empty() && l.back() == '\r';
    const std::size_t eq = l.find('=');
    l = (eq == std::string::npos ? std::string("  ") + st.name + " =" : l.substr(0, eq + 1)) + " " + st.now +
        (cr ? "\r" : "");
  }
  const auto tools = current_tools();
  if (tools != loaded.tools) {
    // The programs' lines make way for the window's list, where the first stood.
    std::vector<std::string> kept;
    int first = -1;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (line_key(lines[i]) == "Tools") {
        if (first < 0) first = static_cast<int>(kept.size());
        continue;
      }
      kept.push_back(lines[i]);
    }
    std::vector<std::string> tool_lines;
    for (const auto& [command, caption] : tools)
      tool_lines.push_back("  Tools Defined = " + command + " Text= " + caption + (crlf ? "\r" : ""));
    if (first >= 0) {
      kept.insert(kept.begin() + first, tool_lines.begin(), tool_lines.end());
    } else if (!tool_lines.empty()) {
      add("! External Programs");
      for (const std::string& l : tool_lines) add(l.substr(0, l.size() - (crlf ? 1 : 0)));
      add(" ");
    }
    lines = std::move(kept);
  }
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || ends_with_lf) out += '\n';
  }
  if (!added.empty() && !out.empty() && out.back() != '\n') out += crlf ? "\r\n" : "\n";
  for (const std::string& l : added) out += l + (crlf ? "\r\n" : "\n");
  return out;
}

void settings_loaded() { loaded = {win.Editor, win.Quorvel, win.Browser, win.LastDirectory, current_tools()}; }

namespace {

// The whole file of a first save, in its usual layout.
std::string new_settings() {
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
  return s;
}

}  // namespace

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
  if (!win.settings_file.empty())
    if (const auto text = settings_bytes(win.settings_file)) read_settings(*text);
  if (win.Quorvel.empty()) win.Quorvel = default_quorvel();
  win.help_dir = win.quorvel_dir + win.dir_sep + "pendrask_htman" + win.dir_sep;
  settings_loaded();
}

void save_settings() {
  if (win.settings_file.empty()) return;
  if (win.Quorvel.empty()) win.Quorvel = default_quorvel();
  win.LastDirectory = kit::os::cwd();
  // The file as it is now (another window may have written it since this one
  // read it): only this window's changes go into it.
  std::error_code ec;
  const bool there = std::filesystem::exists(std::filesystem::symlink_status(win.settings_file, ec));
  const std::optional<std::string> now = there ? settings_bytes(win.settings_file) : std::nullopt;
  if (there && !now) {
    error_message("The settings file " + win.settings_file + " cannot be read: it is kept as it is and the settings are not saved");
    return;
  }
  const std::string s = now ? settings_with_changes(*now) : new_settings();
  if (now && s == *now) {
    settings_loaded();
    return;  // nothing changed: the file is left alone
  }
  // A settings file that is a link (to a folder of the person's own
  // settings) stays one: the file it stands for is replaced.
  std::string target = win.settings_file;
  if (std::filesystem::is_symlink(target, ec)) {
    const std::filesystem::path resolved = std::filesystem::canonical(target, ec);
    if (!ec) target = resolved.string();
  }
  const std::string temporary = target + ".tmp";
  bool ok = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) {
      out << s;
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  if (ok) ok = kit::os::rename_file(temporary, target);
  if (!ok) {
    kit::os::remove_file(temporary);
    error_message("The settings could not be written to " + win.settings_file);
    return;
  }
  settings_loaded();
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
