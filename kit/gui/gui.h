// gui: windows, menus, dialogs and their fields, message boxes, choosers, text
// views and the message loop of the suite's GUI programs.
//
// The kit holds all GUI state itself (window titles, status texts, every field
// of every loaded dialog, menu states, text views), as plain records; a back end
// (the in-memory model in tests, Qt on screen) only shows that state and turns
// the user's actions into messages. Programs pull messages in the blocking style:
// a nested dialog loop is a nested call of wait_message(). Single-threaded.
//
// Numbers are the programs' own: windows are 0 (root) and child handles 1..99;
// dialogs, controls, menus, tool bars and commands carry their resource numbers
// (dialogs are numbered from 100 up, so a message's source tells them apart).
// List positions (combo choices, grid rows and columns) count from 1; 0 = none.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/resources.h"  // the records dialogs and menus are made from

namespace kit::gui {

class backend;

// START-UP
// Loads the program's resources and starts the back end installed with
// install_backend (the scripted model when none is). Returns false, with the
// reason in start_error(), when the resources do not read.
bool start(const res::embedded& resources);
// The same from a bundle already read (tests).
bool start(res::bundle resources);
const std::string& start_error();
// Closes every window and dialog and forgets all state; the back end stays
// installed.
void stop();
bool started();
// The back end start() uses; the caller keeps it alive. nullptr: the model.
void install_backend(backend* b);
backend* current_backend();
const res::bundle& resources();

// The keyboard's Caps Lock and Num Lock.
struct lock_keys_state {
  bool caps = false, num = false;
};

struct size {
  int width = 0, height = 0;
  bool operator==(const size&) const = default;
};
size screen_size();  // pixels

// MESSAGES
enum class msg_kind {
  none = 0, command = 2, button = 3, mouse_down = 4, mouse_up = 5, mouse_move = 6, expose = 7,
  resize = 8, close_request = 9, field_changed = 10, tab_changed = 11, timer = 12, key = 13,
  line = 14,  // a line typed into a window's input field (take it with take_line)
  marked = 15  // text marked with the mouse in a window's text view (v1, v2: its byte range)
};
struct cell {
  int column = 0, row = 0;
  bool operator==(const cell&) const = default;
};
struct msg {
  msg_kind kind = msg_kind::none;
  int source = 0;    // window handle (0 root), or the dialog's id for its fields and buttons
  int v1 = 0, v2 = 0;
  // command: v1 = command; button: v1 = button; mouse: v1 = button (1 left, 2 middle,
  // 3 right, 4/5 wheel); resize: v1, v2 = new client size; field_changed: v1 = field
  // left, v2 = field entered (equal: changed in place); tab_changed: v1 = tab control,
  // v2 = page entered, page_left = page left; timer: v1 = timer id; key: v1 = code.
  int page_left = 0;
  int px = 0, py = 0;            // pointer in pixels of the client area
  double x = 0, y = 0;           // pointer in the window's drawing units
  cell from, to;                 // grids: the cell left and the cell entered
  // Mouse, expose and resize messages of a dialog's GL field: the field (its
  // dialog is the source, px and py count from the field's top left corner);
  // 0 for a window's.
  int field = 0;
};
std::string describe(const msg& m);  // one line, for reports of tests

// Waits for the next message; windows keep being served meanwhile.
msg wait_message();
// The next message if one is waiting, at once.
std::optional<msg> poll_message();
// Long work calls pump() often (a few times a second): the windows repaint,
// text windows show the lines written so far, and the user can scroll, resize
// and copy text meanwhile; the program's own input (commands, buttons, keys,
// mouse) is dropped, so no command runs inside the work. The close box asks
// "Stop the running calculation?"; Yes sets the stop request, which the
// suite's long loops poll (base/parallel_runner.h: run_stop_requested) to end
// the run as an interrupted run, what was found kept.
void pump();
// The stop request of the running calculation; the program clears it before
// its next run.
bool stop_requested();
void clear_stop();
// A dialog whose buttons stay live during long work and waits for an outside
// program: a press of any of them (its close box too) sets the stop request,
// and while it is up a wait's close box asks "Stop the running calculation?"
// as pump() does. 0: none.
void set_stop_box(int dlg);
int stop_box();
// Switches delivery of a message kind; field-changed, tab-changed, mouse-up,
// mouse-move and key messages are off until switched on. Off kinds are discarded.
void enable_messages(msg_kind kind, bool on);
bool messages_enabled(msg_kind kind);
// True while the program waits for its next message (wait_message): input
// that comes now reaches it; input during work or a wait for an outside
// program is dropped.
bool waiting_for_input();
// A message timer: every ms milliseconds (once when repeat is false) a timer
// message with v1 = id. timer_start on a running id restarts it.
void timer_start(int id, int ms, bool repeat = true);
void timer_stop(int id);
bool timer_running(int id);

// WINDOWS
struct window_spec {
  std::string title;
  int x = -1, y = -1;            // pixels; -1: the back end's placement
  int width = 0, height = 0;     // pixels of the client area; 0: default (80 % of the screen width, 60 % of its height)
  int menu = 0;                  // menu resource; 0 none
  std::vector<int> toolbars;     // tool-bar resources, one row each
  int client_dialog = 0;         // a dialog resource that fills the client area
  bool status_bar = false;
  bool on_top = false;
  int icon = 0;                  // a bitmap of the resources as the window's icon; 0: the program's icon
};
enum class cursor_shape { arrow, busy, cross, size_all };
struct status_part {
  int width = -1;                // 1/10000 of the window's opening width; -1: the rest
  std::string text;
};
struct text_view {               // the kit's text editor in a window
  bool open = false;
  bool read_only = true;
  bool input_line = false;       // a one-line input field above the text
  bool wrap = false;
  bool follow = true;            // the view follows new lines; false: it stays at the top (a guide's heading)
  std::string file;              // the file it shows ("" none)
  std::string text;              // lines end with "\r\n"
  std::size_t mark_from = 0, mark_to = 0;  // bytes of text marked with the mouse (equal: none)
};
struct window_rec {
  int handle = -1;
  int parent = -1;
  window_spec spec;              // as opened, with title, menu and tool bars kept current
  size client;                   // current client size
  std::vector<status_part> status;
  cursor_shape cursor = cursor_shape::arrow;
  text_view view;
  std::vector<std::string> typed;  // lines typed into the input field, not yet taken
};
// Opens the root window (handle 0); a second call replaces it with the new spec
// and keeps the child windows.
int open_root(const window_spec& spec);
// Opens a child window; returns its handle (1..99), or -1 when all are in use.
int open_child(const window_spec& spec);
// Closes a window (closing the root closes every child); unknown handles are
// ignored. A window closed while the program waits for a message (from
// outside its own loop) leaves its close request in the queue, so that a
// loop waiting on that window ends.
void close_window(int win);
// The kit closes the window itself on its close request, which the program
// never sees (a text shown for reading, on which no loop waits).
void close_on_request(int win);
bool closes_on_request(int win);
bool window_exists(int win);
const window_rec* window(int win);   // nullptr when not open
std::vector<int> windows();          // open handles, root first
void set_title(int win, std::string_view title);
void set_menu(int win, int menu);    // 0 removes the menu bar
void set_toolbars(int win, std::vector<int> toolbars);
void set_cursor(int win, cursor_shape c);
// Status-bar parts: widths in 1/10000 of the opening width, -1 = the rest.
void status_parts(int win, const std::vector<int>& widths);
// Text of part (1-based); parts that do not exist are ignored.
void status_text(int win, int part, std::string_view text);
std::string status_text(int win, int part);   // "" when the part does not exist

// POINTER UNITS: how a window's mouse messages give x and y. The drawing
// layer sets them with its area and units: the area as fractions of the client
// area (x1, y1 lower left, y from the bottom), user units over it, y up or down.
struct pointer_units {
  double ax1 = 0, ay1 = 0, ax2 = 1, ay2 = 1;
  double ux1 = 0, uy1 = 0, ux2 = 1200, uy2 = 800;
  bool y_up = true;
};
void set_pointer_units(int win, const pointer_units& u);
pointer_units get_pointer_units(int win);
// The distance in pixels the pointer must move with a button held before a
// press becomes a drag (shorter: a click).
int drag_distance();

// COMMANDS (menu items and tool-bar buttons share the number)
struct command_state {
  bool enabled = true, checked = false, pressed = false;
  std::string label;             // "" keeps the resource's label
};
void command_enable(int cmd, bool on);
void command_check(int cmd, bool on);
void command_press(int cmd, bool on);   // a tool-bar button's pressed state
void command_label(int cmd, std::string_view label);
command_state command(int cmd);
// Inserts an item into the live copy of a menu after item `after` (0: at the end
// of the popup numbered `popup`, or of the first popup when popup is 0).
// False when the menu or the popup is unknown.
bool menu_insert(int menu, int popup, int after, int cmd, std::string_view label);
// The live copy of a menu (resource plus inserted items); nullptr when unknown.
const res::menu* live_menu(int menu);

// Defines (or replaces) a dialog, menu or tool bar at run time, for programs
// that build them in code; they are then used as if read from the resources.
// A replaced menu loses its inserted items; windows showing a replaced menu or
// tool bar show the new one.
void define_dialog(res::dialog d);
void define_menu(res::menu m);
void define_toolbar(res::toolbar t);
// Shows a pop-up menu at pixel (px, py) of window win's client area; returns the
// 1-based item chosen, 0 when dismissed (or when win is not open).
int popup_menu(int win, const std::vector<std::string>& items, int px, int py);

// DIALOGS
enum class show_mode { modal = 1, modeless = 2, own_loop = 3 };
enum class field_state { disabled = 0, enabled = 1, hidden = 2 };
struct tree_item {
  int id = 0, parent = 0;
  std::string text;
};
struct grid_cell {
  std::string text;              // real, integer and text cells
  bool checked = false;          // check cells
  int option = 0;                // option cells (1-based)
  bool has_value = false;
  bool read_only = false;
  int fg = -1, bg = -1;          // colours, -1 default
};
struct grid_rec {
  std::vector<res::grid_column> columns;   // current columns
  std::vector<std::string> row_labels, column_labels;
  std::vector<std::vector<grid_cell>> cells;  // [row-1][column-1]
  cell current;                  // the cell the user is in
  int rows() const { return static_cast<int>(cells.size()); }
  int columns_count() const { return static_cast<int>(columns.size()); }
};
struct field_rec {
  res::control spec;             // from the resource; range and format kept current
  std::string text;              // texts, numbers as shown, labels, button captions
  bool checked = false;          // check and radio
  int choice = 0;                // combo and list (1-based), tabs (page id), tree (selected id)
  std::vector<int> chosen;       // multi lists: every selected position
  int value = 0;                 // trackbar and progress
  field_state state = field_state::enabled;
  int fg = -1, bg = -1;
  std::vector<int> disabled_pages;
  std::vector<tree_item> tree;
  grid_rec grid;
  size pixels;                   // GL fields: the size shown (0 x 0: the back end's default)
  int picture_bitmap = 0;        // picture: resource bitmap, or
  std::string picture_file;      // an image file
};
struct dialog_rec {
  int id = 0;
  int parent = 0;                // tab pages: the dialog holding the tab control
  std::string title;
  bool shown = false;
  show_mode mode = show_mode::modeless;
  std::vector<field_rec> fields;  // in resource order
  field_rec* find(int ctl);
  const field_rec* find(int ctl) const;
};

// Loads a dialog (and the page dialogs of its tab controls) with its resource
// defaults; loading one already loaded keeps its fields. False for an unknown id.
bool load_dialog(int id);
bool dialog_loaded(int id);
// Unloads the dialog and its pages (hides it first).
void unload_dialog(int id);
// Shows a loaded dialog. Modal: returns the push button that closed it (2 when
// closed by its close box); the other modes return 0 at once. x, y: pixels, -1
// centred. Shows nothing and returns -1 when the dialog is not loaded.
int show_dialog(int id, show_mode mode, int x = -1, int y = -1);
void hide_dialog(int id);
void dialog_title(int id, std::string_view title);
const dialog_rec* dialog(int id);
// Push button that produced the last button message of any dialog (0 none).
int exit_button();

// Fields. Every put on a field that does not exist (or of another kind) is
// ignored; every get of one gives the empty value (nullopt, "", 0 or false).
void put_text(int dlg, int ctl, std::string_view s);   // edits, labels, buttons, text
std::string get_text(int dlg, int ctl);
void append_text(int dlg, int ctl, std::string_view s);  // multi-line text fields
void put_integer(int dlg, int ctl, long v);
// nullopt: empty, not an integer, or outside the field's range.
std::optional<long> get_integer(int dlg, int ctl);
// fmt: a Fortran edit descriptor ("(f8.3)"); "" the field's own, else list-directed.
void put_real(int dlg, int ctl, double v, std::string_view fmt = {});
void put_real(int dlg, int ctl, float v, std::string_view fmt = {});  // list-directed in single precision
std::optional<double> get_real(int dlg, int ctl);
void range_integer(int dlg, int ctl, long lo, long hi);
void range_real(int dlg, int ctl, double lo, double hi);
// Steps of an integer field's spin arrows (small: one click, large: page keys);
// steps below 1 become 1.
void spin_steps(int dlg, int ctl, long small, long large);
void put_check(int dlg, int ctl, bool on);
bool get_check(int dlg, int ctl);
// Turns radio button ctl on and the others of its group off.
void put_radio(int dlg, int ctl);
// The radio button that is on in the group holding ctl (0 none).
int get_radio(int dlg, int ctl);
void put_items(int dlg, int ctl, std::vector<std::string> items);   // combo and list
std::vector<std::string> get_items(int dlg, int ctl);
void put_choice(int dlg, int ctl, int position);   // 0 clears
int get_choice(int dlg, int ctl);
std::vector<int> get_chosen(int dlg, int ctl);     // multi lists
void put_state(int dlg, int ctl, field_state s);
field_state get_state(int dlg, int ctl);
void put_colours(int dlg, int ctl, int fg, int bg);   // RGB packed r + 256 g + 65536 b; -1 default
void clear_field(int dlg, int ctl);                   // text, items, tree or grid cells
// Tabs: the page (a dialog id) shown by tab control ctl.
int get_tab(int dlg, int ctl);
void put_tab(int dlg, int ctl, int page);
void tab_state(int dlg, int ctl, int page, bool enabled);
// Trees. parent 0: a top item. An id used twice replaces the item's text.
void tree_insert(int dlg, int ctl, int id, int parent, std::string_view text);
// Inserts item id right after item `after` and its sub-items, under the same
// parent (an id already there is moved); nothing when `after` is not in the tree.
void tree_insert_after(int dlg, int ctl, int id, int after, std::string_view text);
void tree_text(int dlg, int ctl, int id, std::string_view text);
int tree_selected(int dlg, int ctl);               // 0 none
std::string tree_selected_text(int dlg, int ctl);
void tree_select(int dlg, int ctl, int id);
// Track and progress bars.
void bar_range(int dlg, int ctl, int lo, int hi, int ticks = 0, int line_step = 1, int page_step = 0);
void put_bar(int dlg, int ctl, int v);             // held inside the range
int get_bar(int dlg, int ctl);
// Pictures: a resource bitmap, or an image file (false when it is missing).
void put_picture(int dlg, int ctl, int bitmap);
bool put_picture_file(int dlg, int ctl, std::string_view path);

// GRIDS (dlg, ctl name the grid; columns and rows count from 1)
void grid_rows(int dlg, int ctl, int rows);
int grid_row_count(int dlg, int ctl);
int grid_column_count(int dlg, int ctl);
// Re-shapes the columns from the resource's column templates (1-based, in order).
void grid_columns(int dlg, int ctl, const std::vector<int>& templates);
void grid_delete_rows(int dlg, int ctl, int from, int count);
void grid_row_label(int dlg, int ctl, int row, std::string_view label);
void grid_column_label(int dlg, int ctl, int col, std::string_view label);
void put_cell_text(int dlg, int ctl, int col, int row, std::string_view s);
std::string get_cell_text(int dlg, int ctl, int col, int row);
void put_cell_integer(int dlg, int ctl, int col, int row, long v);
std::optional<long> get_cell_integer(int dlg, int ctl, int col, int row);
void put_cell_real(int dlg, int ctl, int col, int row, double v, std::string_view fmt = {});
void put_cell_real(int dlg, int ctl, int col, int row, float v, std::string_view fmt = {});
std::optional<double> get_cell_real(int dlg, int ctl, int col, int row);
void put_cell_check(int dlg, int ctl, int col, int row, bool on);
bool get_cell_check(int dlg, int ctl, int col, int row);
void put_cell_option(int dlg, int ctl, int col, int row, int option);
int get_cell_option(int dlg, int ctl, int col, int row);
void grid_options(int dlg, int ctl, int col, std::vector<std::string> items);
void cell_read_only(int dlg, int ctl, int col, int row, bool on);
void column_read_only(int dlg, int ctl, int col, bool on);
void cell_colours(int dlg, int ctl, int col, int row, int fg, int bg);
void clear_cell(int dlg, int ctl, int col, int row);
bool cell_has_value(int dlg, int ctl, int col, int row);
const grid_rec* grid(int dlg, int ctl);

// MESSAGE BOXES
enum class box_buttons { ok = 0, ok_cancel = 1, yes_no = 3, yes_no_cancel = 4 };
enum class box_icon { none = 0, stop = 1, question = 2, exclamation = 3, information = 4 };
struct box_request {
  box_buttons buttons = box_buttons::ok;
  box_icon icon = box_icon::none;
  int default_button = 1;        // 1 the first button (OK or Yes), 2 the second
  std::string text;              // lines may be broken by "\r\n" or "\n"
  std::string title;
};
// Shows a modal box; returns 1 for OK or Yes, 2 for Cancel or No, and 3 for the
// Cancel of a Yes/No/Cancel box (also kept for box_answer()).
int message_box(const box_request& request);
// 1 when the last box or chooser was confirmed (OK, Yes, or a file chosen).
int box_answer();

// CHOOSERS
struct file_filter {
  std::string description;
  std::string patterns;          // "*.pcr;*.new"
};
// Reads "Desc|pat;pat|Desc2|pat|" into filters.
std::vector<file_filter> parse_filters(std::string_view text);
struct file_request {
  bool save = false;
  bool must_exist = false;
  bool multiple = false;
  bool make_current = true;      // the chosen file's folder becomes the current directory
  std::vector<file_filter> filters;
  std::string title;
  std::string initial;           // a file name or a folder
};
// Full paths of the chosen files; nullopt when cancelled.
std::optional<std::vector<std::string>> choose_files(const file_request& request);
std::optional<std::string> choose_file(const file_request& request);   // the first one
// A multiple choice as the folder and the names in it.
struct file_set {
  std::string folder;            // without a trailing separator
  std::vector<std::string> names;
};
// Splits full paths into their folder (the first path's) and names; a path in
// another folder keeps its full path as its name. Empty for no paths.
file_set split_selection(const std::vector<std::string>& paths);
// The chooser's text form: one path alone, or for several the folder, then each
// name preceded by a NUL character ("dir\0a.dat\0b.dat").
std::string selection_text(const std::vector<std::string>& paths);
std::optional<std::string> choose_folder(std::string_view title, std::string_view initial, bool make_current);
std::optional<int> choose_colour(int rgb, std::string_view title = {});
// A font as the font chooser shows and returns it.
struct font_choice {
  std::string face = "Courier New";
  int size = 8;                  // points
  bool bold = false, italic = false, underline = false;
  bool operator==(const font_choice&) const = default;
};
// The font chosen, nullopt when cancelled; the chooser opens on initial.
std::optional<font_choice> choose_font(const font_choice& initial, std::string_view title = {});

// TEXT VIEWS (the kit's text editor in a window)
// Opens the editor in window win, empty or on a file. False (nothing opened)
// when the file cannot be read.
bool open_editor(int win, const text_view& options);
// Appends text at the end (the caller gives the line ends).
void editor_append(int win, std::string_view s);
void editor_put(int win, std::string_view s);   // replaces the whole text
std::string editor_text(int win);
std::size_t editor_length(int win);
// The text marked with the mouse ("" none), and removing the mark.
std::string editor_marked(int win);
void editor_unmark(int win);
// Writes the text to its file (CR LF line ends kept as given); false on failure.
bool editor_save(int win);

// Lines typed into a window's input field (text_view.input_line): each arrives
// as a line message and waits in the window's record until taken.
// The oldest line not yet taken, removed; nullopt when none waits.
std::optional<std::string> take_line(int win);
// Waits for a line typed into win. Other messages go to `other` (when given)
// or are dropped; nullopt when win is closed or asked to close meanwhile (the
// close request is then queued again for the caller's loop).
std::optional<std::string> read_line(int win, const std::function<void(const msg&)>& other = {});

// CLIPBOARD (text)
void clipboard_put(std::string_view text);
std::string clipboard_get();   // "" when it holds no text

// HELP
// Shows a help page (HTML or PDF): with the viewer program registered for its
// extension, else the back end's own viewer. A viewer that cannot be started,
// or that fails at once, gets a box naming it.
void show_help(std::string_view path);
// Caps Lock and Num Lock as the back end reads them (nullopt: it cannot).
std::optional<lock_keys_state> lock_keys();
void help_viewer(std::string_view extension, std::string_view program);

}  // namespace kit::gui
