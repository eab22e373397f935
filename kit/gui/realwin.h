// realwin: the call-back style of the older plotter, the indexing programs and
// the supercell program, as a thin layer on the kit's core. Windows, menus, tool
// bars and dialog buttons carry the procedures that handle them; loop() waits
// for messages and calls them. Everything shows through the core, so both back
// ends (the scripted model and Qt) serve it unchanged.
//
// Windows are placed in fractions of the screen; the main window is handle 0,
// other windows are the core's child handles. Single-threaded.
#pragma once
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/gui.h"

namespace kit::rw {

// Starts the core without resources when it is not started yet (programs of
// this style build their menus, tool bars and dialogs in code).
void initialize();

// FONTS
struct font_spec {
  std::string face = "Courier New";
  int size = 8;                  // points
  bool bold = false, italic = false, underline = false;
  double angle = 0;              // degrees, counter-clockwise
};
// Creates a font; returns its handle (1, 2, ...). The font is only recorded:
// text windows show it as the back end can.
int select_font(const font_spec& f);
// The font behind a handle; the default font for an unknown one.
font_spec font_data(int handle);

// MENUS AND TOOL BARS
using procedure = std::function<void()>;
struct menu_entry {
  std::string label;             // "&" marks the mnemonic
  std::string help;              // shown in the status bar's first field while the item is chosen
  int cmd = 0;
  bool greyed = false, checked = false, separator = false;
  std::vector<menu_entry> submenu;  // non-empty: a pop-up of its own
  procedure proc;                // empty: the command handler receives cmd
};
struct tool_entry {
  int cmd = 0;
  int bitmap = 0;                // a bitmap of the resources (0: none)
  bool separator = false, hidden = false;
  std::string tip;
  procedure proc;                // empty: the command handler receives cmd
};
// Menu states of update_menu_item: enabled 0, greyed bit 1, checked bit 8.
constexpr int item_greyed = 1, item_checked = 8;
// Tool-bar states of update_toolbar_item.
constexpr int tool_shown = 4, tool_hidden = 8;
// The kit's own command that closes the main window through its close procedure.
constexpr int close_main_command = 16385;

// Installs a menu bar on a window (replacing its earlier one, procedures too).
void set_menu(int win, const std::vector<menu_entry>& menu);
void update_menu_item(int cmd, int state);
// Replaces the window's tool bar.
void set_toolbar(int win, const std::vector<tool_entry>& buttons);
// Shows or hides the button of command cmd on every bar that has it.
void update_toolbar_item(int cmd, int state);
// The same for several commands at once, each bar shown again once.
void update_toolbar_items(std::span<const int> cmds, int state);
// The handler of commands that have no procedure of their own: returns true
// when it handled the command (false lets the kit handle its own commands).
void set_command_handler(std::function<bool(int cmd)> handler);

// STATUS BAR
struct status_entry {
  enum kind_t { plain = 12, date = 7, time = 4, num_lock = 1, caps_lock = 2 } kind = plain;
  double width = 0;              // fraction of the window width; 0: the rest
  std::string text;
};
// The date ("dd/mm/yyyy"), time ("hh:mm"), Num Lock ("NUM" while on) and Caps
// Lock ("CAPS") fields are filled by the kit, and brought up to date at every
// message loop() handles; a lock field stays empty where the keyboard's state
// cannot be read.
void set_status_bar(int win, const std::vector<status_entry>& fields);
void set_status_text(int win, int field, std::string_view text);   // 1-based

// MOUSE EVENT CODES
constexpr int mouse_left_click = 512, mouse_right_click = 2048, mouse_move = 4096;
// A left-button drag of a box: the kit draws the rubber band while the button
// is held and reports the box when it is released. A press that moves less than
// the system's drag distance is a left click instead (reported on release).
constexpr int mouse_box_drag = 32768;
// Text marked with the left button in a scrolling text window.
constexpr int mouse_text_mark = 131072;
using mouse_procedure = std::function<void(int event, int px, int py, int win)>;

// WINDOWS
struct window_spec {
  std::string title;
  double left = 0.1, top = 0.1, width = 0.6, height = 0.6;  // fractions of the screen
  int font = 0;                                             // select_font handle
  std::vector<menu_entry> menu;
  std::vector<tool_entry> toolbar;
  std::vector<status_entry> status;
  bool scroll_text = true;       // a scrolling text window (else a drawing surface)
  bool follow = true;            // its view follows the lines written; false: it stays at the first
  std::function<void(int win)> paint;   // expose
  std::function<bool(int win)> close;   // close request: true lets the window close
  int icon = 0;                  // a bitmap of the resources as the window's icon; 0: the program's icon
  bool on_top = false;           // stays in front of the other windows (a guide beside the dialogs it explains)
  // When set, captured at once for the events of mouse_mask (as capture_mouse_events).
  mouse_procedure mouse;
  int mouse_mask = mouse_text_mark;
};
// Opens the main window (handle 0; a second call replaces it).
int create_main_window(const window_spec& spec);
// Opens another window; its handle, or -1 when none is free.
int create_window(const window_spec& spec);
bool window_exists(int win);
// Closes a window (the main window: every window) and forgets its procedures.
void destroy_window(int win);
// The pixel rectangle that a placement's screen fractions give.
struct rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const rect&) const = default;
};
rect placement(const window_spec& spec);

// SCROLLING TEXT
// Appends one line (trailing blanks removed) and lets the window repaint at
// once, so lines written during a long computation show as they come.
void write_scroll_line(int win, std::string_view text);
// Lets the windows serve the user during long work that writes no line: a
// pump of long work (gui::pump: repaints, scrolling, the close box asking to
// stop) at the first call and then whenever 25 ms have passed since the last.
void keep_alive();
// Every line shown in a scrolling text window.
std::vector<std::string> scroll_lines(int win);
// Waits until the user enters a line in the window's input field (shown from
// the first read on); other messages are handled meanwhile as loop() does.
// nullopt when the window is closed or asked to close.
std::optional<std::string> read_scroll_line(int win);

// MOUSE
struct mouse_event {
  int event = 0;
  int x1 = 0, y1 = 0;            // point 1, pixels: the cursor, or where the button went down
  int x2 = 0, y2 = 0;            // point 2: where the button came up (point 1 for moves)
  int win = 0;
  int left = 0, top = 0, right = 0, bottom = 0;  // box drag: the box, pixels
};
using mouse_handler = std::function<void(const mouse_event& e)>;
// One procedure per window receives the events of the mask (sum of the codes
// above); a second capture replaces the first.
void capture_mouse(int win, mouse_handler proc, int mask);
void capture_mouse_events(int win, mouse_procedure proc, int mask);
void release_mouse_events(int win);
// The mask of the window's captured mouse procedure; 0 when none is captured.
int captured_mouse(int win);
// The text marked in a scrolling text window, and removing the mark.
std::string marked_text(int win);
void cancel_drag_mark(int win);

// THE LOOP
// Handles one message: commands to their procedure or the command handler,
// expose to the paint procedure, close requests to the close procedure, mouse
// events to the captured procedure. False for a message nothing handles.
bool dispatch(const gui::msg& m);
// Waits and dispatches until quit() is called or the main window is closed.
void loop();
// Ends loop() after the message being handled.
void quit();
bool quitting();

// DIALOGS BUILT ITEM BY ITEM
struct dialog_item {
  enum kind_t { ok = 1, cancel = 2, yes = 6, no = 7, group = 8, radio = 11, check = 12, edit = 15,
                label = 20, list = 21, button = 22 } kind = label;
  std::string caption;           // labels, buttons, check and radio boxes, groups
  std::string text;              // edit: in and out (at most `length` characters)
  int length = 256;
  bool on = false;               // check and radio, in and out (first radio of a group: group_start)
  bool group_start = false;      // radio: starts a new group
  std::vector<std::string> items;  // list: the lines
  int choice = 0;                // list: 1-based choice, in and out
  procedure proc;                // button: runs while the dialog stays up
  int row = 0;                   // items with one row number (not 0), one after another, share a line
};
// Control numbers: closing buttons keep their kind's number (1 OK, 2 Cancel,
// 6 Yes, 7 No); every other item is 1000 + its 1-based position.
int item_control(const std::vector<dialog_item>& items, std::size_t index);
// The dialog number the next dialog_box uses (tests drive it by this number).
constexpr int first_dialog_id = 9000;
// Shows the items as a modal dialog and returns the closing button's number
// (2 when closed by its close box); the items then hold the values entered.
// A button's procedure may change the items; update_dialog_item shows them.
// column_length > 0: the items fill columns of that many, top to bottom.
int dialog_box(std::vector<dialog_item>& items, std::string_view title, int column_length = 0);
// Within a button procedure: the items of the dialog being shown.
std::vector<dialog_item>* current_dialog_items();
// Within a button procedure: writes item index (0-based) into the dialog.
void update_dialog_item(std::size_t index);

// POP-UP MENUS, BOXES, CHOOSERS, CLIPBOARD, HELP
// Shows lines beside pixel (px, py) of window win; the 1-based line chosen, 0 none.
int pop_up_menu(int win, const std::vector<std::string>& items, int px, int py);
// Message-box styles: buttons 0 OK, 1 OK/Cancel, 4 Yes/No; icons 16 stop,
// 32 question, 48 exclamation, 64 information; 256 makes the second button the default.
// Returns 1 OK, 2 Cancel, 6 Yes, 7 No (also kept for message_answer()).
int message_box(std::string_view text, std::string_view caption = {}, int style = 0);
int message_answer();
struct filter {
  std::string description, pattern;   // "*.sat; *.pic": ";" separates patterns, blanks ignored
};
// The full path chosen, nullopt when cancelled. The chosen file's folder
// becomes the current directory. The chooser opens in initial_dir with
// initial_name shown as the file (a name with its own absolute folder is
// shown as it is).
std::optional<std::string> get_open_file_name(std::string_view title, std::string_view initial_dir,
                                              const std::vector<filter>& filters, bool must_exist = true,
                                              std::string_view initial_name = {});
// The back end asks before an existing file is replaced; the current directory stays.
std::optional<std::string> get_save_file_name(std::string_view title, const std::vector<filter>& filters,
                                              std::string_view start_dir, std::string_view initial_name = {});
// The colour chosen (red + 256 green + 65536 blue), or -1 when cancelled.
int choose_color(std::string_view title, int initial = 0);
// The font chooser, opening on font `initial` (0: the default font): the handle
// of a new font made from the choice and turned by angle degrees, or 0 when
// cancelled. The window only names the chooser's owner.
int choose_font(int win, int initial, double angle, std::string_view title);
void copy_to_clipboard(std::string_view text);
std::string clipboard_text();
void start_help(std::string_view path);
std::string get_current_directory();

// PROGRAMS
enum class spawn_result { started, failed_go_on, failed_stop };
// Starts a command line (split into an argument vector, never through a shell),
// waiting for its end when wait is true. When it cannot be started the kit asks
// "Unable to spawn process: <command line> ... Continue?"; No calls quit().
spawn_result spawn(std::string_view command_line, bool wait = false);

// Forgets every procedure, font and window record of this layer (tests; the
// core's stop() does not reach it).
void reset();

}  // namespace kit::rw
