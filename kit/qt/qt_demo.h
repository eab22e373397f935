// qt_demo: drives a program on the Qt back end through a list of steps, as a
// user would, and writes pictures of its windows and dialogs. For the demos and
// off-screen runs of the window programs; a program itself never calls it.
//
//   kit::qt::install(argc, argv);
//   kit::qt::demo::drive({
//       [] { return kit::qt::demo::window_shown(0); },
//       [] { return kit::qt::demo::save_window(0, "main.png"); },
//       [] { kit::qt::demo::command(40008); return true; },
//       ...
//   });
//   program();                 // its own loop runs the steps
//   if (!kit::qt::demo::done()) ...
//
// Each step is polled in order, about every 50 ms, inside the program's own
// event processing (also while a box or a chooser waits), until it returns
// true; then the next one. When the steps are not done within the time given,
// the process ends at once with status 1, naming the step it waited at.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kit::qt::demo {

using step = std::function<bool()>;
enum class gui_mouse { mouse_down, mouse_move, mouse_up };
void drive(std::vector<step> steps, int timeout_ms = 60000);
// True when every step has returned true.
bool done();

// A window (handle, 0 the root) is on screen and its pending changes drawn.
bool window_shown(int win);
// A dialog is loaded and its widgets are on screen.
bool dialog_shown(int dlg);
// The newest open window other than the root, or -1.
int newest_child();
// PNG pictures of a window (with its client dialog, menu and status bar) or of
// a dialog; false when it is not on screen or the file cannot be written.
bool save_window(int win, const std::string& png);
bool save_dialog(int dlg, const std::string& png);
// A dialog as the screen shows it: its frame's size, the screen's room, and
// the controls (their numbers) not wholly seen without scrolling: outside
// the dialog, cut by its edge or lying in a part scrolled away.
struct dialog_view {
  int width = 0, height = 0, room_width = 0, room_height = 0;
  std::vector<int> unseen;
};
dialog_view dialog_on_screen(int dlg);

// As the user would: a menu or tool-bar command of a window, a push button of
// a dialog, the close box of a window.
void command(int cmd, int win = 0);
void button(int dlg, int id);
void close(int win);

// The mouse as the window system reports it: a press (kind mouse_down), a
// move or a release (mouse_up) of button 1 (left), 2 (middle) or 3 (right),
// 0 for a move without one, at pixel (px, py) of the window's client area,
// given to the widget there through Qt's event delivery. While a button is
// held (from its press to its release) the moves carry it.
void mouse(int win, gui_mouse kind, int button, int px, int py);
// The window's last change on the screen: the events waiting handled, the
// paints asked for done and flushed, then the window's picture read back from
// the screen (the display server answers once it has drawn every request
// before). False when the window is not shown.
bool on_screen(int win);
// The steady-clock time (ns since its epoch) when the window last finished
// painting and flushing to the display; 0 before its first paint after the
// call that starts the record (record_paints(win)).
void record_paints(int win);
long long painted_at(int win);

// Modal things of the kit on screen. False while none is shown.
// A box whose text holds `text`: its button 1 (OK or Yes), 2 (No, Cancel) or 3.
bool answer_box(const std::string& text, int which);
// The file chooser: the file chosen (a whole path) and accepted; false until
// the chooser has closed with it.
bool answer_file(const std::string& path);
// The text of the box on screen ("" when none).
std::string box_text();
// The pop-up menu on screen: its items' texts (none while no pop-up is shown),
// its picture, and a choice as the user makes it with the keyboard: item
// `which` (from 1) highlighted and Return pressed, or 0 for Escape.
std::vector<std::string> popup_items();
bool save_popup(const std::string& png);
bool answer_popup(int which);

// A window's menu bar as Qt shows it. An item by its command number (or the
// opener of a submenu by the number it was given): whether the bar has it,
// its text, and whether it is enabled (not greyed) and carries a check mark.
struct menu_item_state {
  bool found = false, enabled = false, checked = false;
  std::string text;
};
menu_item_state menu_item(int cmd, int win = 0);
// The titles of the bar's menus, and one of them (from 1) opened as the user
// opens it with the mouse: then it is the pop-up of popup_items, save_popup
// and answer_popup (0 closes it). False when there is no such menu.
std::vector<std::string> menu_titles(int win = 0);
bool open_menu(int index, int win = 0);

}  // namespace kit::qt::demo
