// backend: what the kit asks of a back end (the scripted model or Qt), and the
// one write path through which a back end reports what the user did.
//
// The kit owns the state; a back end shows it. The kit tells the back end what
// changed (so it can refresh its widgets) and asks it for events when no message
// is waiting. A back end reports the user's edits through the user_* procedures
// below, which write the kit's records and queue the messages the program sees,
// so every value lives in one place.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "kit/gui/gui.h"

namespace kit::gui {

enum class window_change { title, menu, toolbars, status, cursor, editor, geometry, mark };

class backend {
 public:
  virtual ~backend() = default;
  virtual void started() {}
  virtual void stopping() {}
  virtual size screen() = 0;

  // No message is waiting: deliver events (block: until one was queued, or the
  // timers say so). A back end that can deliver nothing more must not return
  // with an empty queue when blocking; the model fails the test instead.
  virtual void wait_events(bool block) = 0;
  // Repaint only; user input that arrives meanwhile is dropped.
  virtual void pump_paint() {}
  // What the program changed is to be on screen now: the program turns to the
  // user (a back end that gathers changes, such as lines appended to a text
  // view, shows them).
  virtual void show_pending() {}

  virtual void window_opened(int /*win*/) {}
  virtual void window_changed(int /*win*/, window_change /*what*/) {}
  virtual void window_closed(int /*win*/) {}
  virtual void command_changed(int /*cmd*/) {}
  virtual void menu_changed(int /*menu*/) {}

  virtual void dialog_loaded(int /*dlg*/) {}
  virtual void dialog_shown(int /*dlg*/) {}
  virtual void dialog_hidden(int /*dlg*/) {}
  virtual void dialog_unloaded(int /*dlg*/) {}
  // A field's value, items, state or look changed (ctl 0: the title).
  virtual void field_changed(int /*dlg*/, int /*ctl*/) {}

  virtual void timer_changed(int /*id*/) {}

  // Kit-internal modal things.
  virtual int message_box(const box_request& request) = 0;
  virtual std::optional<std::vector<std::string>> choose_files(const file_request& request) = 0;
  virtual std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) = 0;
  virtual std::optional<int> choose_colour(int rgb, const std::string& title) = 0;
  // A back end without a font chooser answers as a cancelled one.
  virtual std::optional<font_choice> choose_font(const font_choice& /*initial*/, const std::string& /*title*/) {
    return std::nullopt;
  }
  virtual void show_help(const std::string& path) = 0;
  // 1-based item chosen, 0 dismissed.
  virtual int popup_menu(int /*win*/, const std::vector<std::string>& /*items*/, int /*px*/, int /*py*/) { return 0; }
  // Caps Lock and Num Lock, when the back end can tell (for the status bar).
  virtual std::optional<lock_keys_state> lock_keys() { return std::nullopt; }
  // The system clipboard; a back end without one leaves the kit's own copy in use.
  virtual void clipboard_put(const std::string& /*text*/) {}
  virtual std::optional<std::string> clipboard_get() { return std::nullopt; }
  // Pixels the pointer moves with a button held before a press is a drag.
  virtual int drag_distance() { return 4; }
};

// Starts a program that shows a help page and watches it for a moment: one
// that cannot be started, or that fails at once, gets a box naming it and the
// answer false.
bool start_help_viewer(const std::string& program, const std::string& page);

// USER ACTIONS (back ends only). Each updates the kit's records and queues the
// message the program would see, if its kind is enabled.
void post(const msg& m);   // queues as it is (kind enabled or not: checked here)
void user_command(int win, int cmd);
void user_button(int dlg, int button);
void user_text(int dlg, int ctl, std::string_view s, bool notify = true);
void user_check(int dlg, int ctl, bool on);
void user_radio(int dlg, int ctl);
void user_choice(int dlg, int ctl, int position);
void user_chosen(int dlg, int ctl, std::vector<int> positions);
void user_tab(int dlg, int ctl, int page);
void user_bar(int dlg, int ctl, int v);
void user_tree_select(int dlg, int ctl, int id);
// A cell edited as text (every kind but check; options by their 1-based number).
void user_cell_text(int dlg, int ctl, int col, int row, std::string_view s);
void user_cell_check(int dlg, int ctl, int col, int row, bool on);
void user_cell_option(int dlg, int ctl, int col, int row, int option);
void user_cell_enter(int dlg, int ctl, int col, int row);
// Focus moved from field `left` to field `entered` of a dialog.
void user_focus(int dlg, int left, int entered);
void user_close(int win);
// notify false: the kit's record only (the first size the window system gives).
void user_resize(int win, int width, int height, bool notify = true);
void user_expose(int win);
void user_mouse(int win, msg_kind kind, int button, int px, int py);
// The same on a dialog's GL field (px, py from the field's top left corner;
// a resize also keeps the field's new size).
void user_field_mouse(int dlg, int ctl, msg_kind kind, int button, int px, int py);
void user_field_expose(int dlg, int ctl);
void user_field_resize(int dlg, int ctl, int width, int height);
// The user marked bytes [from, to) of a window's text view with the mouse.
void user_mark(int win, std::size_t from, std::size_t to);
void user_key(int win, int code);
void user_editor_text(int win, std::string_view s);
// A line entered in a window's input field: kept for take_line, line message.
void user_line(int win, std::string_view s);
// Spin arrows of an integer field: clicks (negative: down) of the small step,
// or of the large one; the value stays inside the field's range.
void user_spin(int dlg, int ctl, int clicks, bool large = false);
// A timer's period has passed: queues its message and stops a one-shot timer.
void timer_fired(int id);

// Timers as the kit holds them, for back ends that run them.
struct timer_rec {
  int id = 0, ms = 0;
  bool repeat = true;
  bool running = false;
};
const timer_rec* timer(int id);
std::vector<int> timers_running();

// The message queue, read-only (tests and back ends).
const std::vector<msg>& queued();
// The last messages handed to the program, newest last (at most 20).
const std::vector<msg>& history();

}  // namespace kit::gui
