// quorbar_parameters: settings file, launch rule, program commands, working
// file and file kinds.
#include "toolbar/quorbar_parameters.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <map>
#include <sstream>

#include "base/paths.h"
#include "base/utf8.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace quorbar_parameters {

namespace gui = kit::gui;
namespace os = kit::os;

namespace {

// Strips blanks, tabs and line ends from both sides; a text of nothing else gives an empty string,
// returned early because there is no first position to cut from.
std::string trim(std::string_view s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string_view::npos) return {};
  const auto e = s.find_last_not_of(" \t\r\n");
  return std::string(s.substr(b, e - b + 1));
}
// Strips leading blanks and tabs only: trailing blanks and a carriage return stay, so
// settings_line removes line ends itself.
std::string left(std::string_view s) {
  const auto b = s.find_first_not_of(" \t");
  return b == std::string_view::npos ? std::string() : std::string(s.substr(b));
}
// Works byte by byte. The cast to unsigned char is needed because tolower is undefined for
// negative values, which the bytes of non-ASCII names can be.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// An empty text stays empty: an unset folder must not turn into the root folder "/".
std::string with_separator(std::string s, char sep) {
  if (!s.empty() && s.back() != sep) s += sep;
  return s;
}
// Splits name at its first "." into code and up to three characters after it.
void split_code(quorbar_parameters& p, const std::string& name) {
  // The first dot counts here, while kind_states looks at the last one. "run.a.pcr" gives code
  // "run" and extension "a.p"; "run." gives "run" and an empty extension.
  const auto dot = name.find('.');
  if (dot == std::string::npos) {
    p.current_code = name;
    p.current_ext.clear();
  } else {
    p.current_code = name.substr(0, dot);
    p.current_ext = name.substr(dot + 1, 3);
  }
}
// Does nothing before the window system runs or once window 0 is gone, so the working file can be
// changed without a main window.
void show_status(const quorbar_parameters& p) {
  if (!gui::started() || !gui::window_exists(0)) return;
  gui::status_text(0, 2, p.working_directory);
  gui::status_text(0, 4, p.current_code);
  gui::status_text(0, 6, p.current_ext);
}

}  // namespace

system_info current_system() {
  system_info s;
  s.kind = os::kind();
  s.dir_separator = os::dir_separator();
  s.quorvel = os::env("QUORVEL");
  if (const char* h = std::getenv("HOME")) s.home = std::string(h);
  return s;
}

// The one shared set of parameters, built at the first call; the reference stays valid until the
// program ends.
quorbar_parameters& state() {
  static quorbar_parameters p;
  return p;
}

// ------------------------------------------------------------ SETTINGS FILE

namespace {
system_info last_system;  // the system load_settings was given (save_settings builds the same place)

// The settings file's text: UTF-16 of either byte order (as an editor of
// Windows saves it, with its byte-order mark) in UTF-8; a UTF-8 mark dropped;
// anything else as it stands.
std::string text_of_settings(const std::string& b) {
  // The marks are told apart by their first bytes. Text without a mark is returned unchanged, so
  // UTF-16 saved without one is not converted.
  if (b.size() >= 3 && b.compare(0, 3, "\xef\xbb\xbf") == 0) return b.substr(3);
  const bool le = b.size() >= 2 && b[0] == '\xff' && b[1] == '\xfe';
  const bool be = b.size() >= 2 && b[0] == '\xfe' && b[1] == '\xff';
  if (!le && !be) return b;
  std::string out;
  // Joins the two bytes at i into one 16-bit unit, the low byte first for little-endian: bytes 41
  // 00 give 0x0041. The caller must make sure that i + 1 is inside the text.
  const auto unit = [&](std::size_t i) {
    const auto lo = static_cast<unsigned char>(b[le ? i : i + 1]), hi = static_cast<unsigned char>(b[le ? i + 1 : i]);
    return static_cast<unsigned>(lo | (hi << 8));
  };
  // Starts behind the two bytes of the mark; the condition i + 1 < size drops an odd last byte
  // instead of reading past the end.
  for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
    unsigned c = unit(i);
    // A high half followed by a low half makes one character: d83d de00 gives 0x10000 + (0x3d <<
    // 10) + 0x200 = 0x1f600. The extra step of 2 then passes over the low half.
    if (c >= 0xd800 && c < 0xdc00 && i + 3 < b.size() && unit(i + 2) >= 0xdc00 && unit(i + 2) < 0xe000) {
      c = 0x10000 + ((c - 0xd800) << 10) + (unit(i + 2) - 0xdc00);
      i += 2;
    } else if (c >= 0xd800 && c < 0xe000) {
      c = 0xfffd;  // half a pair
    }
    append_utf8(out, c);
  }
  return out;
}
}

// On Windows the file lies in the suite folder, whose name must already end in its separator;
// elsewhere it is a hidden file in the home folder. An empty result means there is no place for a
// settings file, and both the reading and the saving test for it.
std::string settings_place(const system_info& sys, const std::string& suite_dir) {
  if (sys.kind == os::os_kind::windows) return trim(suite_dir) + "quorbar.set";
  if (!sys.home) return {};
  return trim(*sys.home) + sys.dir_separator + ".quorbar_set";
}

namespace {
// The nine settings in the order of the file the save writes: the key, the
// comment line before it, the field.
struct setting_row {
  // Written in full, but recognised by its first five characters, which must therefore differ from
  // row to row.
  const char* key;
  const char* comment;
  // A pointer to the member, so that one loop can compare and copy the same setting between two
  // parameter objects, as file_with_changes does.
  std::string quorbar_parameters::*field;
};
// The index of a row is the role that settings_line returns, that file_lines stores and that
// read_values is indexed by. A new or moved row also means changing the loops over 9,
// last_directory_role and the key tests in settings_line.
const setting_row setting_rows[9] = {
    {"Editor", "! External ASCII Editor for Pendrask", &quorbar_parameters::editor_program},
    {"Quorvel", "! Executable Quorvel program", &quorbar_parameters::refinement_program},
    {"Vexmira", "! Executable Vexmira program", &quorbar_parameters::plotter_program},
    {"Browser", "! Browser program version", &quorbar_parameters::browser_program},
    {"PDFViewer", "! PDF Viewer program", &quorbar_parameters::pdf_viewer},
    {"PSViewer", "! PS Viewer program version", &quorbar_parameters::ps_viewer},
    {"Behaviour", "! Behaviour of the toolbar (Always on Top - onTop, or Expose)", &quorbar_parameters::behaviour},
    {"Prefix", "! Prefix for launching console programs", &quorbar_parameters::console_prefix},
    {"LastDirectory", "! Last Directory Worked", &quorbar_parameters::last_directory},
};
// Must stay the index of the LastDirectory row: written_value treats that row specially, and
// edited_lines appends it after the external programs.
constexpr int last_directory_role = 8;

// Written in the form settings_line takes apart again: command "gedit -s" with caption "Edit"
// gives "  Tools Defined = gedit -s Text= Edit".
std::string tool_line(const user_tool& t) {
  return "  Tools Defined = " + trim(t.tool_command) + " Text= " + trim(t.tool_label);
}
// The value a setting is written with; the last directory with its separator,
// so that the one read and the current one compare alike.
std::string written_value(const quorbar_parameters& p, int role) {
  const std::string v = trim(p.*(setting_rows[role].field));
  return role == last_directory_role && !v.empty() ? with_separator(v, p.dir_separator) : v;
}
}  // namespace

namespace {
// A LastDirectory line makes its folder current only when the file is read at
// start; the save's reading of the file leaves the current folder alone.
bool follow_last_directory = true;
}  // namespace

// Puts one line of the file into p and returns its role: 0 to 8 for a row of setting_rows,
// tool_role + k for external program k, -1 for a line that sets nothing. The role tells
// edited_lines later which line to rewrite. A LastDirectory line can also change the process's
// current folder.
int settings_line(quorbar_parameters& p, std::string_view raw) {
  std::string line = left(raw);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  if (line.empty() || line[0] == '!') return -1;
  const auto eq = line.find('=');
  // No value in it: the setting keeps its value, the line its text (it was
  // written back as the setting left blank).
  if (eq == std::string::npos) {
    if (trim(line).empty()) return -1;
    p.kept_lines.push_back(line);
    return -1;
  }
  // Key matching is case-sensitive and looks at five characters. The value starts after the first
  // "=", so further ones belong to it: "Prefix = term --title=x" gives "term --title=x".
  const std::string key = line.substr(0, 5);
  const std::string value = trim(line.substr(eq + 1));
  // A blank value clears the editor, the viewers and the two suite programs, whereas browser,
  // behaviour and prefix keep their default when the value is blank.
  if (key == "Edito") p.editor_program = value;
  else if (key == "Quorv") p.refinement_program = value;
  else if (key == "Vexmi") p.plotter_program = value;
  else if (key == "PDFVi") p.pdf_viewer = value;
  else if (key == "PSVie") p.ps_viewer = value;
  else if (key == "Brows") { if (!value.empty()) p.browser_program = value; }
  else if (key == "Behav") { if (!value.empty()) p.behaviour = value; }
  else if (key == "Prefi") { if (!value.empty()) p.console_prefix = value; }
  else if (key == "Tools") {
    // There is room for four programs. A fifth line gets role -1, which leaves its text in
    // file_lines for edited_lines to deal with.
    if (p.n_tools >= 4) return -1;
    const int k = p.n_tools++;
    user_tool& t = p.user_tools[static_cast<std::size_t>(k)];
    const std::string rest = line.substr(eq + 1);
    // Searched behind the "=" only. "Tools Defined = gedit -s Text= Edit" gives command "gedit -s"
    // and caption "Edit"; the 5 below is the length of "Text=".
    const auto text = rest.find("Text=");
    // The caption is kept whole: the menu shows it all, the dialog its first
    // 20 characters (and keeps it whole while they are not edited).
    if (text != std::string::npos) {
      t.tool_command = trim(rest.substr(0, text));
      t.tool_label = trim(rest.substr(text + 5));
    } else {
      // Without a caption the whole value is the command, and it serves as the caption too.
      t.tool_command = trim(rest);
      t.tool_label = t.tool_command;
    }
    return tool_role + k;
  } else if (key == "LastD") {
    p.last_directory = value;
    if (!value.empty()) {
      p.last_directory = with_separator(value, p.dir_separator);
      // The empty branch is the reading done for a save: the value is taken but no folder is
      // changed.
      if (!follow_last_directory) {
      } else if (os::change_dir(p.last_directory)) {
        p.working_directory = p.last_directory;
      } else {
        // The folder named in the file cannot be entered, so the working directory becomes the one
        // the process is really in; last_directory keeps the value of the file.
        p.working_directory = with_separator(os::cwd(), p.dir_separator);
      }
    }
  } else {
    return -1;
  }
  // Turns the key into its row index. A line whose blank value was ignored still gets its role, so
  // a later change of that setting rewrites this line instead of adding a second one.
  for (int r = 0; r < 9; ++r)
    if (key == std::string_view(setting_rows[r].key).substr(0, 5)) return r;
  return -1;
}

namespace {
// The defaults of the system, then the settings file when there is one.
void read_settings_file(quorbar_parameters& p, const system_info& sys) {
  // Everything p held is dropped first; otherwise a second reading would add its programs and
  // lines to those of the first.
  p = quorbar_parameters{};
  const bool win = sys.kind == os::os_kind::windows;
  p.os_kind = win ? "WIND" : "UNIX";
  p.dir_separator = sys.dir_separator;
  // Has to be set before settings_place is called below, which builds the Windows path from it.
  p.suite_dir = sys.quorvel.empty() ? std::string() : with_separator(sys.quorvel, sys.dir_separator);
  p.browser_program = win ? "C:\\Program Files\\Mozilla Firefox\\firefox.exe" : "xdg-open";  // the desktop's opener
  p.console_prefix = win ? "cmd /t:0e /c " : "x-terminal-emulator -e ";
  p.settings_path = settings_place(sys, p.suite_dir);
  std::error_code ec;
  // When there is no file, file_read stays false and settings_unread stays empty. That pair means
  // "no file", as opposed to a file that exists but was refused, which fills settings_unread.
  if (!p.settings_path.empty() && std::filesystem::exists(p.settings_path, ec)) {
    std::ifstream in;
    // Opening a directory as a stream succeeds on some systems, so a directory is left unopened
    // and reported like a file that cannot be opened.
    if (!std::filesystem::is_directory(p.settings_path, ec)) in.open(p.settings_path, std::ios::binary);
    std::ostringstream bytes;
    if (in.is_open()) bytes << in.rdbuf();
    // The input stream is tested, not the string stream: copying an empty file sets the fail bit
    // on the string stream, yet an empty file is a valid one without settings.
    if (!in.is_open() || in.bad()) {
      p.settings_unread = "it cannot be opened";
    } else {
      const std::string text = text_of_settings(bytes.str());
      const std::vector<std::string> lines = split_lines(text);
      const std::size_t lf = text.find('\n');
      // The first line end decides for the whole file; save_settings writes every line with that
      // ending.
      p.crlf = lf != std::string::npos && lf > 0 && text[lf - 1] == '\r';
      const auto long_line = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.size() > 65536; });
      // Both checks run over the whole text before any line is applied, so a refused file leaves
      // the defaults untouched. The line number n counts from 1, with 0 for none.
      if (const std::size_t n = first_binary_line(lines); n > 0)
        p.settings_unread = "not a text file (line " + std::to_string(n) + ")";
      else if (long_line != lines.end())
        p.settings_unread = "a line longer than 65536 characters (line " + std::to_string(long_line - lines.begin() + 1) + ")";
      else {
        // Every line is kept with its role, comments and unknown keys included, so that a save can
        // give them back in place.
        for (const std::string& l : lines) {
          const int role = settings_line(p, l);
          p.file_lines.push_back({l, role});
        }
        p.file_read = true;
      }
    }
  }
  // The values as they stood at the reading (the defaults without a file): a
  // save writes those changed since.
  for (int r = 0; r < 9; ++r) p.read_values[static_cast<std::size_t>(r)] = written_value(p, r);
  // Kept beside the live list so that a save can tell which programs were edited, added or removed
  // since the reading.
  p.read_tools = p.user_tools;
  p.read_n_tools = p.n_tools;
}
}  // namespace

// Must run before save_settings, which finds and rereads the file with the system stored here. The
// PDF viewer is passed on only when the window system is already started.
void load_settings(quorbar_parameters& p, const system_info& sys) {
  last_system = sys;
  read_settings_file(p, sys);
  p.docs_dir = trim(p.suite_dir) + "docs" + p.dir_separator;
  if (p.os_kind == "UNIX" && !p.pdf_viewer.empty() && gui::started()) gui::help_viewer("pdf", p.pdf_viewer);
}

namespace {
// The settings file read, written again: see settings_lines.
std::vector<std::string> edited_lines(const quorbar_parameters& p) {
  // Works in two passes: the first finds the last line of each setting and of the programs, the
  // second copies the lines and changes only those whose value differs from the one read. Settings
  // the file lacks follow at the end.
  std::vector<std::string> out;
  std::array<int, 9> last{};
  last.fill(-1);
  int last_tool = -1;
  for (std::size_t i = 0; i < p.file_lines.size(); ++i) {
    const int role = p.file_lines[i].role;
    // When a key is repeated, the later line wins at reading, so a change has to go into the last
    // one; written into an earlier line it would be overridden at the next start.
    if (role >= 0 && role < 9) last[static_cast<std::size_t>(role)] = static_cast<int>(i);
    if (role >= tool_role) last_tool = static_cast<int>(i);
  }
  // Both sides come from written_value, so "/data" and "/data/" do not count as a change of the
  // last directory.
  const auto changed = [&](int r) { return written_value(p, r) != p.read_values[static_cast<std::size_t>(r)]; };
  const auto added_tools = [&] {
    for (int k = p.read_n_tools; k < p.n_tools; ++k) out.push_back(tool_line(p.user_tools[static_cast<std::size_t>(k)]));
  };
  int live_tools = 0;  // the programs the lines written so far define
  for (std::size_t i = 0; i < p.file_lines.size(); ++i) {
    const settings_file_line& l = p.file_lines[i];
    if (l.role >= 0 && l.role < 9) {
      // Unchanged settings and earlier duplicates go out with their own text, which keeps the
      // user's spacing.
      if (static_cast<int>(i) == last[static_cast<std::size_t>(l.role)] && changed(l.role))
        out.push_back(std::string("  ") + setting_rows[l.role].key + " = " + trim(p.*(setting_rows[l.role].field)));
      else
        out.push_back(l.text);
    } else if (l.role >= tool_role) {
      // Line k stands for program k of the present list. With A, B, C read and A, C held now, the
      // first line stays, the second is rewritten as C and the third is left out.
      const int k = l.role - tool_role;
      if (k < p.n_tools) {
        const user_tool& t = p.user_tools[static_cast<std::size_t>(k)];
        out.push_back(t == p.read_tools[static_cast<std::size_t>(k)] ? l.text : tool_line(t));
        ++live_tools;
      }
      // Added programs follow the last program line, even when that line itself was dropped, so
      // their order in the file is that of the list.
      if (static_cast<int>(i) == last_tool) {
        added_tools();
        live_tools = std::max(live_tools, p.n_tools);
      }
    } else {
      // A program line the reader passed over (four came before it) would
      // be read as one once a program above it is removed: it stays a note.
      const std::string text = left(l.text);
      const bool tools = text.compare(0, 5, "Tools") == 0 && text.find('=') != std::string::npos;
      // With four live program lines above it the reader will pass over this one again, so it may
      // stay as it is; with fewer it has to become a comment.
      if (tools && live_tools < 4) {
        out.push_back("! " + l.text);
      } else {
        out.push_back(l.text);
        if (tools) ++live_tools;
      }
    }
  }
  const auto block = [&](int r) {
    out.push_back(setting_rows[r].comment);
    out.push_back(std::string("  ") + setting_rows[r].key + " = " + trim(p.*(setting_rows[r].field)));
    out.push_back(" ");
  };
  // A setting without a line is added even when unchanged, so the file ends up naming all nine.
  for (int r = 0; r < last_directory_role; ++r)
    if (last[static_cast<std::size_t>(r)] < 0) block(r);
  // Without a program line in the file read_n_tools is 0, so added_tools writes the complete list
  // under this heading.
  if (last_tool < 0 && p.n_tools > 0) {
    out.push_back("! External Programs");
    added_tools();
    out.push_back(" ");
  }
  if (last[last_directory_role] < 0) block(last_directory_role);
  return out;
}
}  // namespace

// A file that was read is edited in place; otherwise the complete layout is built from the present
// values, in the order and with the comments of setting_rows.
std::vector<std::string> settings_lines(const quorbar_parameters& p) {
  if (p.file_read) return edited_lines(p);
  std::vector<std::string> out;
  auto setting = [&](const char* comment, const char* key, const std::string& value) {
    out.push_back(comment);
    out.push_back(std::string("  ") + key + " = " + trim(value));
    out.push_back(" ");
  };
  setting("! External ASCII Editor for Pendrask", "Editor", p.editor_program);
  setting("! Executable Quorvel program", "Quorvel", p.refinement_program);
  setting("! Executable Vexmira program", "Vexmira", p.plotter_program);
  setting("! Browser program version", "Browser", p.browser_program);
  setting("! PDF Viewer program", "PDFViewer", p.pdf_viewer);
  setting("! PS Viewer program version", "PSViewer", p.ps_viewer);
  setting("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "Behaviour", p.behaviour);
  setting("! Prefix for launching console programs", "Prefix", p.console_prefix);
  if (p.n_tools > 0) {
    out.push_back("! External Programs");
    for (int k = 0; k < p.n_tools; ++k) out.push_back(tool_line(p.user_tools[static_cast<std::size_t>(k)]));
    out.push_back(" ");
  }
  setting("! Last Directory Worked", "LastDirectory", p.last_directory);
  // Needed in this layout only: edited_lines already gives such lines back from file_lines at
  // their old place.
  if (!p.kept_lines.empty()) {
    out.push_back("! Lines without \"=\", kept as they stand");
    for (const std::string& l : p.kept_lines) out.push_back(l);
    out.push_back(" ");
  }
  return out;
}

namespace {
// The file as it is at the save, read again (another window of the program
// may have saved its own changes since this one read it), with this window's
// changes since its reading put in; with no file now, this window's own
// settings. Nothing when the file does not read now.
std::optional<quorbar_parameters> file_with_changes(const quorbar_parameters& p) {
  // A file still equal to this window's last save needs no merge, and p must be used whole:
  // read_values date from the first reading. With "vim" read, "nano" saved and "vim" set again, a
  // merge would see no change and leave "nano" in the file.
  if (!p.saved_text.empty()) {
    std::ifstream in(p.settings_path, std::ios::binary);
    std::ostringstream now;
    if (in) now << in.rdbuf();
    if (in && now.str() == p.saved_text) return p;  // as this window left it
  }
  quorbar_parameters q;
  // Switched off around the rereading, which would otherwise move the process to the folder named
  // in the file; switched on again for the next real load.
  follow_last_directory = false;
  read_settings_file(q, last_system);
  follow_last_directory = true;
  // Tested before file_read, which is false both for a refused file and for a missing one.
  if (!q.settings_unread.empty()) return std::nullopt;
  if (!q.file_read) return p;  // no file now: this window's settings whole
  // A setting changed here wins and the others keep the value now in the file: a browser changed
  // in this window and an editor changed in another both survive.
  for (int r = 0; r < 9; ++r)
    if (written_value(p, r) != p.read_values[static_cast<std::size_t>(r)])
      q.*(setting_rows[r].field) = p.*(setting_rows[r].field);
  // The programs are merged as one list: any change here replaces the whole list of the file,
  // since positions in two differing lists cannot be matched.
  if (p.n_tools != p.read_n_tools || p.user_tools != p.read_tools) {
    q.user_tools = p.user_tools;
    q.n_tools = p.n_tools;
  }
  q.settings_path = p.settings_path;
  return q;
}
}  // namespace

// Builds the text, writes it to a temporary file beside the settings file and renames that into
// place, so a failed write leaves the old file whole. Returns true only once the new file is in
// place. Mode "dialog_box" adds a message on success and leaves out the question about an
// unreadable file.
bool save_settings(quorbar_parameters& p, std::string_view mode) {
  p.settings_path = settings_place(last_system, p.suite_dir);
  // Set before the merge, so that the present folder counts as this window's change.
  p.last_directory = os::cwd();
  if (p.settings_path.empty()) return false;  // no home folder: no settings file
  // A file read at start (or none there then) is read again and gets this
  // window's changes alone; one that did not read keeps its question below.
  std::optional<quorbar_parameters> merged;
  if (p.settings_unread.empty()) merged = file_with_changes(p);
  if (p.settings_unread.empty() && !merged) {
    error_message("The settings file " + p.settings_path +
                  " cannot be read now; it is kept as it is and the settings are not saved");
    return false;
  }
  // Without a merge, which is the case of a file refused at start, this window's own settings are
  // written whole.
  const quorbar_parameters& written = merged ? *merged : p;
  const std::string temp = p.settings_path + ".new";
  std::string text;
  // The text is UTF-8 without a mark, whatever encoding the file was read in.
  for (const std::string& l : settings_lines(written)) text += l + (written.crlf ? "\r\n" : "\n");
  bool ok = false;
  {
    // Flushing before the test brings out errors such as a full disk. The block closes the stream
    // before the renames, since Windows does not let an open file be renamed in the usual case.
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out) {
      out << text;
      out.flush();
      ok = static_cast<bool>(out);
    }
  }
  // A file that could not be read at start holds what the user wrote, not
  // what the program read: replaced on a Yes only, and kept as ".bak".
  const bool replace_unread = ok && !p.settings_unread.empty();
  if (replace_unread && mode != "dialog_box") {
    gui::box_request b;
    // Button 1 is Yes and 2 is No; with No as the default, the Enter key alone keeps the old file.
    b.buttons = gui::box_buttons::yes_no;
    b.icon = gui::box_icon::question;
    b.default_button = 2;
    b.title = "Quorvel Suite ToolBar";
    b.text = "The settings file " + p.settings_path + " could not be read at start (" + p.settings_unread +
             ").\nReplace it with the settings now shown? The file is kept as " + p.settings_path + ".bak";
    if (gui::message_box(b) != 1) {
      os::remove_file(temp);
      return false;
    }
  }
  std::error_code ec;
  // The old file has to be moved away first; if that fails, ok turns false and the new file is not
  // put over it.
  if (replace_unread && std::filesystem::exists(p.settings_path, ec)) ok = os::rename_file(p.settings_path, p.settings_path + ".bak");
  if (ok) ok = os::rename_file(temp, p.settings_path);
  if (!ok) {
    os::remove_file(temp);
    error_message("The settings file " + p.settings_path + " could not be written; the settings are not saved");
    return false;
  }
  // The file now holds this program's own text, so later saves merge without asking; saved_text is
  // what file_with_changes compares the file with.
  p.settings_unread.clear();
  p.saved_text = text;
  if (mode == "dialog_box")
    info_message(" Preferences have been saved in " + trim(p.settings_path) + " setting file");
  return true;
}

// -------------------------------------------------------------- LAUNCH RULE

std::vector<std::string> launch_argv(const quorbar_parameters& p, std::string_view program,
                                     const std::vector<std::string>& arguments, bool console) {
  std::vector<std::string> argv;
  // The setting is split into words, so it may carry options. An empty setting returns an empty
  // list even with a console prefix, which keeps a bare terminal from being started.
  const auto words = os::split_command_line(program);
  if (words.empty()) return argv;
  if (console) argv = os::split_command_line(p.console_prefix);
  argv.insert(argv.end(), words.begin(), words.end());
  // A terminal looks for the program on PATH only: a program of the suite
  // installed beside this one is passed by its whole name.
  if (console && argv.size() > words.size()) {
    // The first word of the program, just behind the prefix: with "x-terminal-emulator -e" and one
    // program word this is index 3 - 1 = 2. The index holds only while the arguments are not yet
    // appended.
    std::string& word = argv[argv.size() - words.size()];
    const std::string beside = os::executable_dir();
    if (word.find_first_of("/\\") == std::string::npos && !beside.empty() &&
        os::file_exists(beside + "/" + word))
      word = beside + "/" + word;
  }
  // Empty arguments are dropped, so callers may pass a file name that was not found and the
  // program starts without one.
  for (const std::string& a : arguments)
    if (!a.empty()) argv.push_back(a);
  return argv;
}

void run_program(quorbar_parameters& p, std::string_view program, const std::vector<std::string>& arguments,
                 bool console, std::string_view setting) {
  const auto argv = launch_argv(p, program, arguments, console);
  if (argv.empty()) return;
  // A program that fails at once, or later (told from the window's loop when
  // it is reaped), is named as one that does not start, with its setting.
  const bool by_prefix = console && !os::split_command_line(p.console_prefix).empty();
  std::string where;
  if (by_prefix)
    where = "\nIt is the terminal of the setting \"Prefix\" (" + trim(p.console_prefix) + ")";
  else if (!setting.empty())
    where = "\nIt is named by the setting \"" + std::string(setting) + "\" (" + trim(program) + ")";
  if ((by_prefix || !setting.empty()) && !p.settings_path.empty()) where += " of " + p.settings_path;
  // The callback can run long after this function has returned, so it holds its own copies of the
  // name and of the explanation.
  const auto r = kit::front_end::launch_program(argv, {}, false, [program = argv[0], where](int exit_code) {
    error_message(kit::front_end::failed_late_text(program, exit_code) + where);
  });
  if (r.started && !r.failed) return;
  error_message((r.failed ? kit::front_end::failed_at_once_text(argv[0], r.exit_code)
                          : kit::front_end::not_installed_text(argv[0], r.error)) +
                where);
}

void prog_editor(quorbar_parameters& p, const std::string& file) {
  if (!trim(p.editor_program).empty()) {
    run_program(p, p.editor_program, {trim(file)}, false, "Editor");
    return;
  }
  // There is one built-in editor window at a time: while it is open, a further call leaves it as
  // it is.
  if (p.editor_window > 0 && gui::window_exists(p.editor_window)) return;
  gui::window_spec spec;
  spec.title = "Quorvel Suite Editor";
  const int win = gui::open_child(spec);
  p.editor_window = win;
  gui::text_view v;
  v.open = true;
  v.read_only = false;
  v.file = trim(file);
  // When the file cannot be opened, the window gets an empty text instead.
  if (!gui::open_editor(win, v)) {
    v.file.clear();
    gui::open_editor(win, v);
  }
}

void prog_web(quorbar_parameters& p, const std::string& address) {
  if (trim(p.browser_program).empty()) return;
  run_program(p, p.browser_program, {trim(address)}, false, "Browser");
}

// Returns the name as it stands on disk, "RUN.PCR" for "run.pcr", or an empty string. An exact
// match is preferred; otherwise the current folder is searched, so that must be the working
// directory.
std::string find_any_case(const std::string& name) {
  if (name.empty()) return {};
  if (os::file_exists(name)) return name;
  const std::string want = lower(name);
  for (const std::string& f : os::list(os::cwd(), "*"))
    if (lower(f) == want) return f;
  return {};
}

// --------------------------------------------------------- PROGRAM COMMANDS

const program_command* find_program_command(int id) {
  for (const auto& c : program_commands)
    if (c.id == id) return &c;
  return nullptr;
}

namespace {

// The first of code + ending that exists (in any letter case), "" none.
std::string first_found(const std::string& code, const std::vector<const char*>& endings, const std::string& dir) {
  // The order of the endings is their priority. The search runs in the current folder; dir is
  // merely put before the name found.
  for (const char* e : endings) {
    const std::string found = find_any_case(code + e);
    if (!found.empty()) return dir + found;
  }
  return {};
}

}  // namespace

bool marked_job(const std::string& pcr) {
  std::ifstream in(pcr, std::ios::binary);
  std::string line;
  // Looks at five lines at most, and at the first 20 characters of each. A file that cannot be
  // opened yields no line and so gives false.
  for (int n = 0; n < 5 && std::getline(in, line); ++n) {
    const std::string head = line.substr(0, 20);
    if (head.find("NPATT") != std::string::npos) return true;
    if (head.find("!Job") != std::string::npos) {
      std::string next;
      // Takes the line below "!Job", which does not count towards the five.
      if (!std::getline(in, next)) return false;
      char* end = nullptr;
      const std::string t = left(next);
      const double v = std::strtod(t.c_str(), &end);
      // The first number decides, by its size without sign: "-3 7 1" gives true, "0 7 1" does not
      // and the search goes on. The end pointer tells a line without a number from a real 0.
      if (end != t.c_str() && std::abs(v) > 1) return true;
    }
  }
  return false;
}

// The result tells program_command_run whether to look for file kinds again; it is false only when
// the choice of a data file is cancelled, in which case nothing is started.
bool refinement_command(quorbar_parameters& p) {
  const std::string prog = trim(p.refinement_program);
  // A leading "w" marks the variant started directly, without terminal and without the "lprompt"
  // argument. The first character of the whole setting counts, so "/opt/wprog" is not taken for
  // it.
  const bool w = !prog.empty() && (prog[0] == 'w' || prog[0] == 'W');
  const std::string code = trim(p.current_code);
  if (code.empty()) {
    run_program(p, prog, {}, !w, "Quorvel");
    return true;
  }
  const std::string pcr = find_any_case(code + ".pcr");
  if (pcr.empty()) {
    run_program(p, prog, {}, false, "Quorvel");
    return true;
  }
  bool with_data = false;
  for (const char* e : {".dat", ".uxd", ".udf", ".csv", ".xrdml", ".int"})
    if (!find_any_case(code + e).empty()) with_data = true;
  // A data file of the same code, or a marked job, makes the question for a data file unnecessary;
  // the code then stands for both files.
  if (with_data || marked_job(pcr)) {
    if (w) run_program(p, prog, {code}, false, "Quorvel");
    else run_program(p, prog, {code, code, "lprompt"}, true, "Quorvel");
    return true;
  }
  gui::file_request r;
  r.filters = gui::parse_filters("Data files|*.dat; *.uxd; *.int; *.acq; *.udf; *.csv; *.xrdml|");
  r.title = "Select data file";
  r.make_current = true;
  r.must_exist = true;
  const auto chosen = gui::choose_file(r);
  if (!chosen) return false;
  const auto sep = chosen->find_last_of(std::string("/\\") + p.dir_separator);
  p.data_file = sep == std::string::npos ? *chosen : chosen->substr(sep + 1);
  if (w) run_program(p, prog, {code, p.data_file}, false, "Quorvel");
  else run_program(p, prog, {code, p.data_file, "lprompt"}, true, "Quorvel");
  return true;
}

// Returns false only for an unknown command; true means handled, even when no program was started.
bool program_command_run(quorbar_parameters& p, int id) {
  if (id == 40008) id = 40102;  // the Programs menu's Bextral starts what its button starts
  const program_command* c = find_program_command(id);
  if (!c) return false;
  const std::string code = trim(p.current_code);
  const bool console = c->console == prefix::yes;  // the indexing programs start directly here
  bool detect = c->detect;
  switch (c->arg) {
    case argument::working_file:
      prog_editor(p, p.current_file);
      return true;
    case argument::none: {
      if (id == 40104) {
        // This command builds its own arguments, and its result replaces the table's detect flag.
        detect = refinement_command(p);
        break;
      }
      const auto k = std::find(tool_items.begin(), tool_items.end(), id);
      if (k != tool_items.end()) {
        // The position in tool_items is the index in user_tools. An entry beyond the programs
        // defined is handled by doing nothing.
        const auto n = static_cast<int>(k - tool_items.begin());
        if (n < p.n_tools) run_program(p, p.user_tools[n].tool_command, {}, false, "Tools Defined");
        return true;
      }
      if (*c->word) run_program(p, c->word, {}, console);
      break;
    }
    case argument::first_found:
    case argument::full_path: {
      std::string arg;
      if (!code.empty()) {
        const std::string dir = c->arg == argument::full_path ? trim(p.working_directory) : std::string();
        arg = first_found(code, c->endings, dir);
        // The message does not stop the command: the program is still started, without a file.
        if (arg.empty() && (id == 40108 || id == 40111)) error_message("Sorry, good file for Vexmira not found!");
      }
      run_program(p, c->word, {arg}, console);
      break;
    }
    case argument::code_alone: {
      std::string arg;
      // The program gets the code without an ending, and only when its ".cdr" file exists.
      if (!code.empty() && !find_any_case(code + ".cdr").empty()) arg = code;
      run_program(p, c->word, {arg}, console);
      break;
    }
  }
  if (detect) detect_zqpfiles(p);
  return true;
}

// ----------------------------------------------- WORKING FILE AND FILE KINDS

std::string kind_filter(const file_kind& k) {
  // One description and pattern pair as parse_filters reads them: extension "pcr" gives
  // "<description>|*.pcr|".
  return std::string(k.description) + "|*." + k.extension + "|";
}

void line_arguments(quorbar_parameters& p, const std::vector<std::string>& args) {
  p.working_directory.clear();
  p.current_file.clear();
  p.current_code.clear();
  p.current_ext.clear();
  p.data_file.clear();
  p.second_argument.clear();
  const std::string seps = std::string("/\\") + p.dir_separator;
  // Any other number of arguments leaves the file names empty; the working directory is then the
  // current folder.
  if (args.size() == 1 || args.size() == 2) {
    p.current_file = args[0];
    // "/data/run.pcr" gives directory "/data/" with its separator kept, file "run.pcr", code "run"
    // and extension "pcr".
    const auto sep = p.current_file.find_last_of(seps);
    if (sep != std::string::npos) {
      p.working_directory = left(p.current_file.substr(0, sep + 1));
      p.current_file = p.current_file.substr(sep + 1);
    }
    if (args.size() == 2) {
      const auto s2 = args[1].find_last_of(seps);
      // The second argument is reduced to its name; its folder is not used.
      p.second_argument = s2 == std::string::npos ? args[1] : args[1].substr(s2 + 1);
    }
  }
  if (!trim(p.working_directory).empty()) {
    if (!os::change_dir(p.working_directory))  // the folder shown is the one the programs run in
      p.working_directory = os::cwd() + p.dir_separator;
  } else {
    p.working_directory = os::cwd() + p.dir_separator;
  }
  if (!trim(p.current_file).empty()) split_code(p, p.current_file);
}

void selecting_file(quorbar_parameters& p, const std::string& filter) {
  gui::file_request r;
  r.filters = gui::parse_filters(filter);
  r.title = "Select Quorvel Suite Files";
  r.make_current = true;
  r.must_exist = true;
  const auto chosen = gui::choose_file(r);
  // A cancelled choice leaves the working file, the folder and the status line as they were.
  if (!chosen) return;
  const auto sep = chosen->find_last_of(std::string("/\\") + p.dir_separator);
  if (sep == std::string::npos) return;
  p.working_directory = chosen->substr(0, sep + 1);
  p.current_file = chosen->substr(sep + 1);
  split_code(p, p.current_file);
  p.current_ext = upper(p.current_ext);
  show_status(p);
  detect_zqpfiles(p);  // the folder may have changed
}

void load_files(quorbar_parameters& p) { selecting_file(p, input_files_filter); }

// With the code empty, the program commands that take a file name start their programs without
// one.
void remove_file(quorbar_parameters& p) {
  p.current_code.clear();
  p.current_ext.clear();
  show_status(p);
}

void select_directory(quorbar_parameters& p) {
  const auto chosen = gui::choose_folder("Select Working Directory", trim(p.working_directory), true);
  if (chosen) p.working_directory = *chosen;
  // Runs after a cancel too, so the directory ends in its separator either way.
  p.working_directory = with_separator(p.working_directory, p.dir_separator);
  if (!chosen) return;
  detect_zqpfiles(p);
  show_status(p);
}

std::array<bool, 33> kind_states(const std::string& dir) {
  // Built at the first call and kept. Names are looked up in lower case, so the extensions of
  // file_kinds must be written that way.
  static const std::map<std::string, int> by_ext = [] {
    std::map<std::string, int> m;
    for (int i = 0; i < 33; ++i) m[file_kinds[i].extension] = i;
    return m;
  }();
  std::array<bool, 33> on{};
  // Kinds not marked as detected are on from the start; the others wait for a file in the folder.
  for (int i = 0; i < 33; ++i) on[i] = !file_kinds[i].detected;
  for (const std::string& f : os::list(dir, "*")) {
    // The last dot counts: "run.a.PCR" is of kind "pcr". Names without a dot are passed over.
    const auto dot = f.rfind('.');
    if (dot == std::string::npos) continue;
    const auto it = by_ext.find(lower(f.substr(dot + 1)));
    if (it != by_ext.end()) on[it->second] = true;
  }
  return on;
}

void detect_zqpfiles(quorbar_parameters&) {
  // Looks at the process's current folder, not at working_directory, so the folder has to be
  // changed before this is called.
  const auto on = kind_states(os::cwd());
  if (!gui::started()) return;
  for (int i = 0; i < 33; ++i) gui::command_enable(file_kinds[i].id, on[i]);
}

// ------------------------------------------------------------ HELP DOCUMENTS

std::string document_path(const quorbar_parameters& p, const help_document& d) {
  if (*d.file) return trim(p.docs_dir) + d.file;
  // The editor's HTML manual lies beside the docs folder, in the suite folder.
  std::string docs = trim(p.docs_dir);
  // The closing separator has to go first, or the search below would find it instead of the one
  // before "docs": "/suite/docs/" gives "/suite/" and then "/suite/pendrask_htman/index.htm".
  if (!docs.empty() && docs.back() == p.dir_separator) docs.pop_back();
  const auto sep = docs.rfind(p.dir_separator);
  const std::string suite = sep == std::string::npos ? std::string() : docs.substr(0, sep + 1);
  return suite + "pendrask_htman" + p.dir_separator + "index.htm";
}

}  // namespace quorbar_parameters
