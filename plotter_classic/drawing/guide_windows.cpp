// The guides in the editor, the context help from the plotter's guide, the
// settings viewer, the About box and the warning that nothing is shown.
#include <fstream>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/paths.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::drawing {
namespace {
auto& P() { return vexmira_params; }

// The answer goes to the shared message_answer, so each box replaces the answer of the one before.
void box(const std::string& text, const std::string& caption) {
  P().message_answer = kit::rw::message_box(text, caption);
}

// folder/docs/name, the name found in any letter case; the name alone in the
// current folder when the folder is blank.
std::string guide_path(std::string_view folder, std::string_view name) {
  const std::string dir(trim_both(folder));
  const std::string file(trim_both(name));
  const std::string path = dir.empty() ? file : macros::join_path(macros::join_path(dir, "docs"), file);
  // When nothing is found the composed path is still returned, so that callers can test it and
  // name it in their message.
  if (const auto found = find_file_any_case(path)) return *found;
  return path;
}

// The guide is read in binary mode, where getline can leave a carriage return at the end of the
// line.
std::string without_line_end(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}
// A line of the guide against a heading: leading blanks of the line and
// trailing blanks of both do not count.
bool is_heading(std::string_view line, std::string_view heading) {
  // A blank heading therefore matches the first blank line.
  return trim_right(macros::left_adjusted(line)) == trim_right(macros::left_adjusted(heading));
}

// Kept between calls so that the next vexmira_set() can close the earlier window; 0 means none.
int settings_window = 0;
}  // namespace

int open_text_window(const std::string& title, double left, double top, double width, double height, int font,
                     bool follow, bool on_top) {
  kit::rw::window_spec w;
  w.follow = follow;
  w.on_top = on_top;
  w.title = std::string(trim_right(title));
  w.left = left, w.top = top, w.width = width, w.height = height;
  w.font = font;
  w.scroll_text = true;
  const int win = kit::rw::create_window(w);
  // A negative result becomes 0, the value that close_window() and the callers take as no window.
  if (win < 0) return 0;
  kit::rw::capture_mouse_events(win, drag_proc, kit::rw::mouse_text_mark);
  return win;
}

// The handle can outlive its window, hence the existence test before destroying. It is set to 0 in
// either case, so a second call does nothing.
void close_window(int& handle) {
  if (handle != 0 && kit::rw::window_exists(handle)) kit::rw::destroy_window(handle);
  handle = 0;
}

void warning_no_file() {
  box("! No data on screen!", "WARNING !");
  if (P().log_file_on != 0) log_message("WARNING: ! No data on screen!");
}

void text_about_vexmira() {
  std::string t = std::string(30, ' ') + "Vexmira   [September 2007]\n\n";
  t += "          A plotter of powder and single-crystal diffraction patterns,\n";
  t += "          their profile refinements and microstructure results\n\n";
  t += "     Written for the suite's crystallography laboratory\n";
  t += "          Diffraction and structures group\n";
  t += "          1 Crystal Lane, 00000 Lattice City\n\n";
  t += "     E-mail: vexmira@example.org\n";
  t += "     Web site: https://example.org/vexmira\n";
  // Caps the text at 1024 characters; the present text stays below that.
  if (t.size() > 1024) t.resize(1024);
  box(t, "About Vexmira:");
  if (P().log_file_on != 0) {
    write_log_file(" ");
    write_log_file(trim_right(t));
    write_log_file(" ");
  }
}

void vexmira_set() {
  auto& p = P();
  const std::string path(trim_both(p.settings_file.view()));
  // Closed before either branch opens a new one, so settings windows do not pile up and the old
  // handle is not lost.
  close_window(settings_window);
  if (!path.empty() && kit::os::file_exists(path)) {
    settings_window = show_file(path, "Vexmira.set: " + path, 0.50, 0.05, 0.47, 0.50);
    return;
  }
  // Without a settings file the values in use are listed instead, after the message has been
  // shown.
  box("Vexmira setting file (vexmira.set) does not exist. Default parameters values will be used!", "Vexmira:");
  settings_window = open_text_window("Vexmira settings:", 0.50, 0.05, 0.47, 0.50);
  if (settings_window == 0) return;
  const std::vector<std::string> lines{
      "!",
      "! dimensions of arrays",
      macros::line_of(ffmt("(A,I6,A)", " Max_Patterns = ", p.Max_Patterns, "! max. number of patterns")),
      macros::line_of(ffmt("(A,I6,A)", " Max_Points   = ", p.Max_Points, "! max. number of data points")),
      macros::line_of(ffmt("(A,I6,A)", " Max_Refl     = ", p.Max_Refl, "! max. number of Bragg reflexions")),
      "!",
      std::string("! Sigma arrays: ") + (p.sigma_arrays_on != 0 ? "Y" : "N"),
      "!"};
  // Lines are cut at 80 characters.
  for (const std::string& l : lines) kit::rw::write_scroll_line(settings_window, l.substr(0, 80));
}

void vexmira_ins_text(std::string_view first_heading, std::string_view next_heading) {
  auto& p = P();
  const std::string path = guide_path(p.vexmira_directory.view(), "vexmira.ins");
  if (!kit::os::file_exists(path)) {
    close_window(p.guide_window);
    return;
  }
  // The previous guide window goes first, because its handle is about to be overwritten.
  close_window(p.guide_window);
  // In front (of the main window and the dialog it explains), at its
  // section's heading (not at the section's end).
  p.guide_window = open_text_window("Vexmira.ins: " + path, 0.40, 0.05, 0.57, 0.40, 0, false, true);
  std::ifstream f(path, std::ios::binary);
  // The file passed the existence test but may still fail to open; the window just created is then
  // taken down again.
  if (!f) {
    close_window(p.guide_window);
    return;
  }
  if (p.guide_window == 0) return;
  std::string line, last;
  bool found = false;
  while (std::getline(f, line)) {
    // The cut to 120 characters comes before the comparison, so a longer heading cannot match.
    last = without_line_end(line).substr(0, 120);
    if (is_heading(last, first_heading)) {
      found = true;
      break;
    }
  }
  // Writes the heading itself, or the last line of the guide when the heading was not found; in
  // that case nothing follows it.
  kit::rw::write_scroll_line(p.guide_window, trim_right(last));
  if (found) {
    // Copies the section up to the next heading, which is left out, or to the end of the file when
    // that heading does not occur.
    while (std::getline(f, line)) {
      const std::string l = without_line_end(line).substr(0, 120);
      if (is_heading(l, next_heading)) break;
      kit::rw::write_scroll_line(p.guide_window, trim_right(l));
    }
  }
}

void edit_user_guide(std::string_view name) {
  auto& p = P();
  const std::string file(trim_both(name));
  // The comparison with quorvel.ins is exact, in small letters, although guide_path() then finds
  // the file in any letter case. Other names are looked for under the vexmira folder.
  const std::string path =
      guide_path(file == "quorvel.ins" ? p.quorvel_directory.view() : p.vexmira_directory.view(), file);
  if (!kit::os::file_exists(path)) {
    box(path + " does not exist", "Vexmira");
    return;
  }
  // The editor and the guide as two arguments: a path with blanks stays one.
  std::vector<std::string> argv{std::string(trim_both(p.editor_program.view())), path};
  const int row = p.editor_index;
  // The row counts from 1. The range test must precede the access to the table, and the test for
  // an empty entry must precede front(), which is undefined on empty text.
  const bool window_program = row >= 1 && row <= p.version.size() && !p.version(row).trimmed().empty() &&
                              trim_both(p.version(row).view()).front() == 'W';
  if (!window_program) launch::execute_dos_progr(argv);
  // Reached for both kinds of editor; the other kind has its arguments passed through
  // execute_dos_progr() first.
  launch::start_program(argv, "", true);
}

}  // namespace vexmira::drawing
