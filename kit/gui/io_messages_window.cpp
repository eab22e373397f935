// The window build of io_messages: modal boxes of the GUI kit and the scrolling
// "Info Window". Declarations in library/text/io_messages.h.
#include <cmath>
#include <string>

#include "base/units.h"        // unit_write_line: copies to the caller's unit
#include "kit/gui/gui.h"       // message boxes, child windows, the text view
#include "text/io_messages.h"

int info_window_handle = -1;

namespace {
bool info_window_open = false;

std::string_view without_trailing_blanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

void box(kit::gui::box_buttons buttons, kit::gui::box_icon icon, std::string_view text, std::string_view title) {
  kit::gui::box_request r;
  r.buttons = buttons;
  r.icon = icon;
  r.default_button = 1;
  r.text = text;
  r.title = title;
  kit::gui::message_box(r);
}

// The copy of a message in the caller's listing: label + message between two
// " ****" lines.
void write_framed(int unit, std::string_view label, std::string_view message) {
  unit_write_line(unit, " ****");
  unit_write_line(unit, std::string(label).append(message));
  unit_write_line(unit, " ****");
}

void open_info_window(std::optional<int> editor_kind) {
  kit::gui::window_spec spec;
  spec.title = "Info Window";
  spec.height = static_cast<int>(std::lround(kit::gui::screen_size().height / 2.0));
  info_window_handle = kit::gui::open_child(spec);
  const int kind = editor_kind.value_or(0);
  if (kind == 0 || kind == 1) {
    kit::gui::text_view v;
    v.read_only = true;
    v.wrap = false;
    v.input_line = kind == 1;
    kit::gui::open_editor(info_window_handle, v);
  }
  info_window_open = true;
}
}  // namespace

void error_message(std::string_view message, std::optional<int> unit) {
  box(kit::gui::box_buttons::ok, kit::gui::box_icon::exclamation, message, "Error Message");
  if (!unit) return;
  write_framed(*unit, " **** ERROR: ", message);
  unit_write_line(*unit, "  ");
}

void warning_message(std::string_view message, std::optional<int> unit) {
  box(kit::gui::box_buttons::ok, kit::gui::box_icon::exclamation, message, "Warning Message");
  if (!unit) return;
  write_framed(*unit, " **** WARNING: ", message);
}

void info_message(std::string_view message, std::optional<int> unit, std::optional<int> /*to_console*/) {
  box(kit::gui::box_buttons::ok, kit::gui::box_icon::information, message, "Information Message");
  if (!unit) return;
  unit_write_line(*unit, "  ");
  unit_write_line(*unit, std::string("  ").append(message));
  unit_write_line(*unit, "  ");
}

void question_message(std::string_view message, std::string_view title) {
  box(kit::gui::box_buttons::yes_no, kit::gui::box_icon::question, message, title.substr(0, 80));
}

void stop_message(std::string_view message, std::string_view title) {
  box(kit::gui::box_buttons::yes_no, kit::gui::box_icon::stop, message, title.substr(0, 80));
}

void write_scroll_text(std::string_view text, std::optional<int> editor_kind) {
  // A window closed behind the module's back (by the program through the kit)
  // is opened anew, so that no line goes to a window that is gone.
  if (info_window_open) {
    const kit::gui::window_rec* w = kit::gui::window(info_window_handle);
    if (!w || w->spec.title != "Info Window") info_window_open = false;
  }
  if (!info_window_open) open_info_window(editor_kind);
  std::string line(without_trailing_blanks(text));
  line += "\r\n";
  kit::gui::editor_append(info_window_handle, line);
}

void close_scroll_window() {
  if (info_window_open) kit::gui::close_window(info_window_handle);
  info_window_handle = -1;
  info_window_open = false;
}
