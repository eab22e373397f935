/*
 * Keeps the windows, dialogs, fields, menus, commands and timers of a program in one shared state
 * and carries messages between the user and the program. Calls from the program look a record up
 * by its integer id, change it and then tell the back end which one changed. The user_ functions
 * work the other way: they change the record and post a message, which wait_message or
 * poll_message later takes from the queue. During long work pump() and the wait hook filter that
 * queue, so that input given meanwhile does not reach the program. start() begins by stopping what
 * ran before, and stop() closes windows and dialogs while the back end can still look their
 * records up, then empties the state.
 */
#include "kit/gui/gui.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "base/fortran_format.h"  // ffmt: reals written into fields with their edit descriptor
#include "base/parallel_runner.h" // the stop request of a running calculation
#include "base/long_lines.h"      // the box of a file whose reading stopped at a line too long
#include "base/paths.h"           // normal_path, path_folder: either separator
#include "kit/gui/backend.h"
#include "kit/gui/model_backend.h"
#include "kit/os/os.h"

namespace kit::gui {
namespace {

// take() drops the oldest entry once more than 20 are held, so history() shows the last 20
// messages taken.
constexpr std::size_t history_size = 20;

// All that stop() resets with one assignment. The installed back end is kept outside, because
// start() calls stop() first and would otherwise lose a back end installed before it.
struct state {
  bool started = false;
  std::string start_error;
  res::bundle res;
  std::map<int, window_rec> windows;
  std::map<int, pointer_units> units;
  std::map<int, dialog_rec> dialogs;
  std::map<int, command_state> commands;
  // Filled on first use by live(): menu_insert changes the copy here and leaves the definition in
  // res.menus as it was loaded.
  std::map<int, res::menu> menus;  // live copies
  // post() appends, take() removes from the front, and read_line puts a close request back at the
  // front.
  std::deque<msg> queue;
  // Backs the reference that queued() returns, since the queue itself is a deque and not a vector.
  std::vector<msg> queued_copy;
  std::vector<msg> history;
  // Holds only the kinds set by enable_messages; for a kind without an entry default_enabled
  // decides.
  std::map<msg_kind, bool> enabled;
  std::map<int, timer_rec> timers;
  // Extension, in lower case and without its leading dot, to the program that shows such files.
  std::map<std::string, std::string> help_viewers;
  int exit_button = 0;
  // The last answer of a box, 1 to 3, or of a chooser, 1 for a choice made and 0 for none.
  int box_answer = 0;
  std::string clipboard;      // the kit's copy, for back ends without a system clipboard
  std::size_t wait_mark = 0;  // queue length when a program wait began
  bool asking_stop = false;   // the stop question is open
  int stop_box = 0;           // a dialog whose buttons stop the work
  bool waiting = false;       // inside wait_message
  std::set<int> self_closing; // windows the kit closes on their close request
};

// The state is constructed on the first call, so it can be used from the initialisation of another
// static object without depending on the order of source files.
state& st() {
  static state s;
  return s;
}

// Null selects the built-in model. The pointer is only stored, never deleted here, so whoever
// installs a back end keeps it alive for as long as it is in use.
backend* g_installed = nullptr;
model::model_backend& default_model() {
  static model::model_backend m;
  return m;
}
// Looked up afresh on each call, so install_backend takes effect from the next call on.
backend& be() { return g_installed ? *g_installed : static_cast<backend&>(default_model()); }

// The kinds listed here are dropped by post() until enable_messages turns them on. With
// field_changed off, user_check still changes the record but queues nothing.
bool default_enabled(msg_kind k) {
  switch (k) {
    case msg_kind::field_changed:
    case msg_kind::tab_changed:
    case msg_kind::mouse_up:
    case msg_kind::mouse_move:
    case msg_kind::key:
      return false;
    default:
      return true;
  }
}

// The kinds that settle_work_queue throws away. Timers, typed lines, exposes, resizes and close
// requests are not among them and stay queued unless another rule there takes them.
bool is_input(msg_kind k) {
  switch (k) {
    case msg_kind::command:
    case msg_kind::button:
    case msg_kind::mouse_down:
    case msg_kind::mouse_up:
    case msg_kind::mouse_move:
    case msg_kind::field_changed:
    case msg_kind::tab_changed:
    case msg_kind::key:
    case msg_kind::marked:
      return true;
    default:
      return false;
  }
}

std::string lower(std::string s) {
  // The cast to unsigned char is needed: std::tolower has undefined behaviour for negative values,
  // which a plain char above 127 may have.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string trimmed(std::string_view s) {
  // The range [a, b) shrinks from both ends; for a text of blanks only, a meets b and the result
  // is empty.
  std::size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\n' || s[a] == '\r' || s[a] == '\t')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\n' || s[b - 1] == '\r' || s[b - 1] == '\t')) --b;
  return std::string(s.substr(a, b - a));
}

// The whole text has to be one decimal integer: " 42 " gives 42, while "42x", "4.2" and a blank
// text give nothing. It is trimmed first because strtol skips blanks before a number but stops at
// those after it.
std::optional<long> parse_integer(std::string_view s) {
  const std::string t = trimmed(s);
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  // strtol sets errno on failure and does not clear it on success, so a value left by an earlier
  // call would reject a good number.
  errno = 0;
  const long v = std::strtol(t.c_str(), &end, 10);
  // errno catches a number that does not fit a long; the end pointer catches characters left over
  // after the digits.
  if (errno != 0 || end != t.c_str() + t.size()) return std::nullopt;
  return v;
}

// Also reads Fortran notation: "1.5D3" becomes "1.5e3" and gives 1500.
std::optional<double> parse_real(std::string_view s) {
  std::string t = trimmed(s);
  if (t.empty()) return std::nullopt;
  for (char& c : t)
    if (c == 'd' || c == 'D') c = 'e';  // Fortran double exponents
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(t.c_str(), &end);
  // The last test rejects "inf" and "nan", which strtod reads as numbers.
  if (errno == ERANGE || end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Without a format the text comes from shortest_real, which is told whether the value was single
// precision. With one, a single value is cast back to float before it is written, and the blanks
// that pad the field are trimmed off.
std::string real_text(double v, bool single, std::string_view fmt) {
  if (fmt.empty()) return shortest_real(v, single);
  // A value too wide for the layout is shown whole (a wider field), never as asterisks.
  return trimmed(single ? ffmt_apart(fmt, static_cast<float>(v)) : ffmt_apart(fmt, v));
}

// Null for an unknown dialog or control. The pointer leads into the dialog's own record and must
// not be kept past unload_dialog.
field_rec* field(int dlg, int ctl) {
  auto it = st().dialogs.find(dlg);
  return it == st().dialogs.end() ? nullptr : it->second.find(ctl);
}
// The list of kinds is what turns a call on the wrong sort of control into a call without effect:
// put_check on a label finds nothing and returns.
field_rec* field_of(int dlg, int ctl, std::initializer_list<res::control_kind> kinds) {
  field_rec* f = field(dlg, ctl);
  if (!f) return nullptr;
  for (auto k : kinds)
    if (f->spec.kind == k) return f;
  return nullptr;
}
// Tells the back end about a change the program made. No message is posted here, so a program that
// sets a field is not answered by its own field_changed message.
void changed(int dlg, int ctl) { be().field_changed(dlg, ctl); }

// The top-level dialog a page belongs to: messages are reported under its id.
int top_dialog(int dlg) {
  // The bound ends the walk even if the parents form a ring. Page 20 with parent 10, itself
  // without a parent, gives 10.
  for (int guard = 0; guard < 16; ++guard) {
    auto it = st().dialogs.find(dlg);
    // An id that is not loaded counts as its own top, so the message is still posted under the id
    // given.
    if (it == st().dialogs.end() || it->second.parent == 0) return dlg;
    dlg = it->second.parent;
  }
  return dlg;
}

// Brings a new record to the state its definition describes; load_dialog then settles which radios
// start checked.
void init_field(field_rec& f) {
  using k = res::control_kind;
  const auto& c = f.spec;
  f.text = c.text;
  // A real field's default shows through its format, as a value put there would.
  if (c.kind == k::real && !c.format.empty())
    if (const auto v = parse_real(c.text)) f.text = real_text(*v, false, c.format);
  // Hidden wins over disabled when the definition asks for both.
  f.state = c.hidden ? field_state::hidden : c.disabled ? field_state::disabled : field_state::enabled;
  switch (c.kind) {
    case k::combo:
      // Positions in a combo or list count from 1, and 0 means nothing is chosen. A combo that has
      // items starts on the first one.
      f.choice = c.items.empty() ? 0 : 1;
      break;
    case k::tabs:
      // For tabs the choice is the id of the page's dialog, not a position.
      f.choice = c.pages.empty() ? 0 : c.pages.front();
      break;
    case k::trackbar:
    case k::progress:
      f.value = c.has_range ? static_cast<int>(c.lo) : 0;
      break;
    case k::picture:
      f.picture_bitmap = c.bitmap;
      break;
    case k::grid:
      f.grid.columns = c.columns;
      for (const auto& col : c.columns) f.grid.column_labels.push_back(col.label);
      // Cells are held row by row with one cell for each column, and a negative row count gives no
      // rows. The other grid functions index on the strength of this shape.
      f.grid.cells.assign(static_cast<std::size_t>(std::max(0, c.rows)),
                          std::vector<grid_cell>(c.columns.size()));
      // Row labels keep the same length as the rows; grid_rows and grid_delete_rows change the two
      // together.
      f.grid.row_labels.assign(f.grid.cells.size(), std::string());
      break;
    default:
      break;
  }
}

grid_rec* grid_of(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {res::control_kind::grid});
  return f ? &f->grid : nullptr;
}
// Turns column and row, both counted from 1, into a cell: column 2 of row 3 is cells[2][1]. Null
// when either is out of range. Resizing the grid may move the cells, so the pointer is for
// immediate use only.
grid_cell* cell_of(int dlg, int ctl, int col, int row) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || row < 1 || row > g->rows() || col < 1 || col > g->columns_count()) return nullptr;
  return &g->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)];
}
// Reads the columns the grid has now, not those of its definition, so it follows grid_columns.
// Where cell_of finds a cell, this finds its column too, which is why callers that hold a cell use
// the result without a test of its own.
const res::grid_column* column_of(int dlg, int ctl, int col) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || col < 1 || col > g->columns_count()) return nullptr;
  return &g->columns[static_cast<std::size_t>(col - 1)];
}

// Returns the changeable copy of a menu, made from the resources the first time it is asked for,
// or null for an unknown id. Entries of a std::map stay in place when others are added, so the
// pointer lasts until define_menu or stop() drops the copy.
res::menu* live(int menu) {
  auto it = st().menus.find(menu);
  if (it != st().menus.end()) return &it->second;
  auto r = st().res.menus.find(menu);
  if (r == st().res.menus.end()) return nullptr;
  return &st().menus.emplace(menu, r->second).first->second;
}
// Walks the submenus as well. A command already known keeps its state, so one that stands in two
// menus follows the first seen, and defining a menu again does not undo what command_enable or
// command_check set.
void seed_commands(const std::vector<res::menu_item>& items) {
  for (const auto& it : items) {
    // Items with id 0 stand for no command and get no state.
    if (it.id != 0 && !st().commands.count(it.id)) {
      command_state c;
      c.enabled = !it.disabled;
      c.checked = it.checked;
      st().commands.emplace(it.id, c);
    }
    seed_commands(it.children);
  }
}
// Searches depth first. Popup 0 matches the first popup met, so menu_insert with 0 works on the
// first popup of the menu.
res::menu_item* find_popup(std::vector<res::menu_item>& items, int popup) {
  for (auto& it : items) {
    if (it.kind != res::menu_item::popup) continue;
    if (popup == 0 || it.id == popup) return &it;
    if (auto* p = find_popup(it.children, popup)) return p;
  }
  return nullptr;
}

// What came while the program worked, from queue position `mark` on. Input
// is dropped, so a command chosen meanwhile never runs on results the program
// has not read yet (nor inside the work); resizes and exposes stay for the
// program. In a pump of long work (`ask`), a close request asks whether to
// stop the running calculation; a wait for an outside program keeps it for
// the program.
void settle_work_queue(std::size_t mark, bool ask) {
  auto& s = st();
  // Filters the messages from the mark on and returns whether a close request was among those
  // removed. It is used twice, before and after the question.
  auto drop = [&] {
    bool closing = false;
    // Nothing came in since the mark.
    if (s.queue.size() <= mark) return false;
    auto first = s.queue.begin() + static_cast<std::ptrdiff_t>(mark);
    // remove_if keeps the remaining messages in order, and those before the mark are not looked
    // at.
    s.queue.erase(std::remove_if(first, s.queue.end(),
                                 [&](const msg& m) {
                                   // A button of the stop box is itself the request to stop, so it
                                   // is taken here whether or not this call may ask.
                                   if (m.kind == msg_kind::button && s.stop_box != 0 && m.source == s.stop_box) {
                                     request_run_stop();
                                     return true;
                                   }
                                   // Without leave to ask, a close request falls through to
                                   // is_input, which is false for it, so it stays in the queue.
                                   if (m.kind != msg_kind::close_request || !ask) return is_input(m.kind);
                                   if (s.self_closing.count(m.source)) return false;  // no stop: closed when taken
                                   closing = true;
                                   return true;
                                 }),
                  s.queue.end());
    return closing;
  };
  // drop() stands first so that input is removed in each case. The question is then left out if no
  // close was requested, if it is already open (the box may run events that lead back here), or if
  // a stop is already under way.
  if (!drop() || s.asking_stop || run_stop_requested()) return;
  s.asking_stop = true;
  box_request r;
  r.buttons = box_buttons::yes_no;
  r.icon = box_icon::question;
  // Button 2 is No. message_box falls back on it when the back end returns no usable answer, and
  // the calculation then goes on.
  r.default_button = 2;
  r.text = "Stop the running calculation?";
  if (const window_rec* w = window(0)) r.title = w->spec.title;
  const int answer = s.box_answer;  // the program's last answer stays its own
  if (message_box(r) == 1) request_run_stop();
  s.box_answer = answer;
  s.asking_stop = false;
  // Removes what arrived while the question was open. The result is ignored, so a second close
  // request made meanwhile does not ask again.
  drop();
}

// At the begin phase only the queue length is noted; in the other phases the window is painted and
// what came after that mark is filtered.
void wait_hook(os::wait_phase phase) {
  auto& s = st();
  if (phase == os::wait_phase::begin) {
    s.wait_mark = s.queue.size();
    return;
  }
  be().pump_paint();
  // The queue can be shorter now than at the mark if messages were taken in between, hence the
  // min. Only with a stop box set may a close request lead to the question here.
  settle_work_queue(std::min(s.wait_mark, s.queue.size()), s.stop_box != 0);
}

// The close request of a window the kit closes itself: done here, and no
// message for the program.
bool closed_by_kit(const msg& m) {
  if (m.kind != msg_kind::close_request || !st().self_closing.count(m.source)) return false;
  // close_window takes the window's mark out of self_closing before it decides about posting, so
  // this close does not queue another close request.
  close_window(m.source);
  return true;
}

// The queue must not be empty: front() of an empty deque is undefined, and both callers test
// first. A close request that the kit handles itself is entered in the history too.
msg take() {
  msg m = st().queue.front();
  st().queue.pop_front();
  auto& h = st().history;
  h.push_back(m);
  if (h.size() > history_size) h.erase(h.begin());
  return m;
}

void close_children(int parent) {
  // The handles are gathered first because close_window erases entries from the map this loop
  // walks.
  std::vector<int> kids;
  for (const auto& [h, w] : st().windows)
    if (w.parent == parent && h != parent) kids.push_back(h);
  for (int h : kids) close_window(h);
}

}  // namespace

// If two controls share an id, the first one in the dialog is found; null if none has it.
field_rec* dialog_rec::find(int ctl) {
  for (auto& f : fields)
    if (f.spec.id == ctl) return &f;
  return nullptr;
}
const field_rec* dialog_rec::find(int ctl) const {
  for (const auto& f : fields)
    if (f.spec.id == ctl) return &f;
  return nullptr;
}

// START-UP

bool start(res::bundle resources) {
  // Ends an earlier session and empties the state. The resources were passed by value, so even a
  // copy of the current ones survives this.
  stop();
  auto& s = st();
  s.res = std::move(resources);
  // Menus come before toolbars. emplace leaves an existing entry alone, so a button that shares
  // its command with a menu item keeps that item's enabled and checked state.
  for (const auto& [id, m] : s.res.menus) seed_commands(m.items);
  for (const auto& [id, tb] : s.res.toolbars)
    for (const auto& b : tb.buttons)
      if (!b.separator) s.commands.emplace(b.id, command_state{});
  s.started = true;
  os::set_wait_hook(wait_hook);
  // A file a reader stopped in at a line longer than any input's: said in a
  // box naming it (the reader then has nothing, or no more, of the file).
  set_long_line_notice([](const std::string& text) {
    box_request r;
    r.buttons = box_buttons::ok;
    r.icon = box_icon::exclamation;
    r.default_button = 1;
    r.title = "Error Message";
    r.text = text;
    message_box(r);
  });
  // Told last, when the resources, commands and hooks are in place for whatever it looks up.
  be().started();
  return true;
}

// The resources are read into a local bundle, so the running session is not touched until the
// reading has succeeded or failed.
bool start(const res::embedded& resources) {
  res::bundle b;
  std::string error;
  if (!res::load(resources, b, error)) {
    // Must come before the error is stored, because stop() replaces the whole state and would wipe
    // the text out.
    stop();
    st().start_error = error;
    return false;
  }
  return start(std::move(b));
}

const std::string& start_error() { return st().start_error; }

void stop() {
  auto& s = st();
  // Without a session there is nothing to close and the back end is not called; only the state is
  // reset, including an old start error.
  if (s.started) {
    // Closing the root closes its children with it. The loop after it takes what is left, such as
    // children opened without a root.
    if (window_exists(0)) close_window(0);
    for (int h : windows()) close_window(h);
    // Only dialogs without a parent are gathered, because unload_dialog takes the pages of a
    // dialog along with it.
    std::vector<int> ids;
    for (const auto& [id, d] : s.dialogs)
      if (d.parent == 0) ids.push_back(id);
    for (int id : ids) unload_dialog(id);
    for (auto& [id, t] : s.timers) t.running = false;
    // Called while the state still exists, so the back end can read it one last time before it is
    // emptied.
    be().stopping();
    os::set_wait_hook({});
  }
  s = state{};
}

bool started() { return st().started; }
void install_backend(backend* b) { g_installed = b; }
backend* current_backend() { return &be(); }
const res::bundle& resources() { return st().res; }
size screen_size() { return be().screen(); }

// MESSAGES

std::string describe(const msg& m) {
  std::ostringstream o;
  switch (m.kind) {
    case msg_kind::none: o << "none"; break;
    case msg_kind::command: o << "command " << m.v1; break;
    case msg_kind::button: o << "button " << m.v1; break;
    case msg_kind::mouse_down: o << "mouse down " << m.v1 << " at " << m.px << "," << m.py; break;
    case msg_kind::mouse_up: o << "mouse up " << m.v1 << " at " << m.px << "," << m.py; break;
    case msg_kind::mouse_move: o << "mouse move at " << m.px << "," << m.py; break;
    case msg_kind::expose: o << "expose"; break;
    case msg_kind::resize: o << "resize " << m.v1 << "x" << m.v2; break;
    case msg_kind::close_request: o << "close request"; break;
    case msg_kind::field_changed:
      o << "field changed " << m.v1 << " -> " << m.v2;
      // Rows count from 1, so row 0 means no cell is involved. Cells are written column first:
      // typing in column 1 of row 2 of control 5 gives "field changed 5 -> 5 cell 1,2 -> 1,2".
      if (m.to.row) o << " cell " << m.from.column << "," << m.from.row << " -> " << m.to.column << "," << m.to.row;
      break;
    case msg_kind::tab_changed: o << "tab " << m.v1 << " page " << m.page_left << " -> " << m.v2; break;
    case msg_kind::timer: o << "timer " << m.v1; break;
    case msg_kind::key: o << "key " << m.v1; break;
    case msg_kind::line: o << "line typed"; break;
    case msg_kind::marked: o << "text marked " << m.v1 << ".." << m.v2; break;
  }
  o << " (source " << m.source << ")";
  return o.str();
}

// The one filter for kinds that are turned off. It stands before anything else, so a dropped
// button does not change the exit button either.
void post(const msg& m) {
  if (!messages_enabled(m.kind)) return;
  // The exit button is set when the message is posted, not when it is taken, and only if the
  // source is a loaded dialog.
  if (m.kind == msg_kind::button && st().dialogs.count(m.source)) st().exit_button = m.v1;
  st().queue.push_back(m);
}

msg wait_message() {
  for (;;) {
    // Programs started without waiting that have ended: reaped, and one that
    // failed is told (a box) before the next message.
    os::reap_ended();
    // Messages already queued are handed out before the back end is asked to wait. A wait that
    // ends without a message leads to another round.
    if (!st().queue.empty()) {
      const msg m = take();
      if (!closed_by_kit(m)) return m;
      continue;
    }
    // True only during the wait itself, which is how close_window tells a close from outside the
    // program's loop from one the program made.
    st().waiting = true;
    be().wait_events(true);
    st().waiting = false;
  }
}
bool waiting_for_input() { return st().waiting; }

// Looks at new events once, and only when the queue is empty. Close requests that the kit handles
// itself are skipped, so the result can be empty although messages were taken.
std::optional<msg> poll_message() {
  os::reap_ended();
  if (st().queue.empty()) be().wait_events(false);
  while (!st().queue.empty()) {
    const msg m = take();
    if (!closed_by_kit(m)) return m;
  }
  return std::nullopt;
}

// An unknown handle is ignored. close_window removes the mark, so a later window that gets the
// same handle does not inherit it.
void close_on_request(int win) {
  if (window_exists(win)) st().self_closing.insert(win);
}
bool closes_on_request(int win) { return st().self_closing.count(win) != 0; }

// To be called again and again from long work, so that windows are painted and a stop can be asked
// for.
void pump() {
  os::reap_ended(false);
  // Taken before painting: only messages that arrive during this call are filtered, and those
  // queued earlier stay for the program.
  const std::size_t mark = st().queue.size();
  be().pump_paint();
  settle_work_queue(mark, true);
}
bool stop_requested() { return run_stop_requested(); }
void clear_stop() { clear_run_stop(); }
// While a dialog is set here, its buttons turn into a stop request when the queue is filtered and
// do not reach the program; 0 means there is none.
void set_stop_box(int dlg) { st().stop_box = dlg; }
int stop_box() { return st().stop_box; }

void enable_messages(msg_kind kind, bool on) { st().enabled[kind] = on; }
// An explicit setting wins over the default, also when it turns a kind off.
bool messages_enabled(msg_kind kind) {
  auto it = st().enabled.find(kind);
  return it == st().enabled.end() ? default_enabled(kind) : it->second;
}

// Starting a timer that exists replaces its record, so the new interval and repeat setting hold.
// An interval of 0 or less becomes 1 ms.
void timer_start(int id, int ms, bool repeat) {
  st().timers[id] = timer_rec{id, std::max(1, ms), repeat, true};
  be().timer_changed(id);
}
void timer_stop(int id) {
  auto it = st().timers.find(id);
  // A timer that is unknown or already stopped is not reported to the back end again.
  if (it == st().timers.end() || !it->second.running) return;
  it->second.running = false;
  be().timer_changed(id);
}
bool timer_running(int id) {
  auto it = st().timers.find(id);
  return it != st().timers.end() && it->second.running;
}

// WINDOWS

namespace {
int open_window(int handle, int parent, const window_spec& spec) {
  const size scr = screen_size();
  window_rec w;
  w.handle = handle;
  w.parent = parent;
  w.spec = spec;
  // A size of 0 or less asks for a share of the screen: on 1920 by 1080 the window becomes 1536
  // wide and 648 high.
  if (w.spec.width <= 0) w.spec.width = static_cast<int>(std::lround(0.8 * scr.width));
  if (w.spec.height <= 0) w.spec.height = static_cast<int>(std::lround(0.6 * scr.height));
  // Assumed until user_resize reports the real client area, so that user_mouse has a size to scale
  // by from the start.
  w.client = {w.spec.width, w.spec.height};
  if (spec.status_bar) w.status.push_back(status_part{});
  // Stored before the back end is called, because window_opened passes only the handle and the
  // record has to be found under it.
  st().windows[handle] = w;
  st().units[handle] = pointer_units{};
  // A client dialog that cannot be found is passed over and the window opens all the same. One
  // that was loaded earlier keeps its field values.
  if (spec.client_dialog != 0 && load_dialog(spec.client_dialog)) {
    auto& d = st().dialogs[spec.client_dialog];
    // Marked as shown directly and not through show_dialog, so the back end hears of window_opened
    // alone and not of dialog_shown.
    d.shown = true;
    d.mode = show_mode::modeless;
  }
  be().window_opened(handle);
  return handle;
}
}  // namespace

int open_root(const window_spec& spec) {
  // Opening the root again replaces it; its children stay open.
  auto it = st().windows.find(0);
  if (it != st().windows.end()) {
    // Copied out because it lives in the record that is erased two lines further on.
    const int client = it->second.spec.client_dialog;
    be().window_closed(0);
    st().windows.erase(it);
    auto d = st().dialogs.find(client);
    if (client != 0 && d != st().dialogs.end()) d->second.shown = false;
  }
  // Parent -1 marks the window that has no parent; children get parent 0.
  return open_window(0, -1, spec);
}

// Takes the lowest free handle from 1 to 99: with 1 and 3 open the next child is 2. Returns -1
// when all are in use.
int open_child(const window_spec& spec) {
  for (int h = 1; h <= 99; ++h)
    if (!st().windows.count(h)) return open_window(h, 0, spec);
  return -1;
}

void close_window(int win) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  // Closed while the program waits for a message (from outside its loop):
  // its close request follows, so that a loop waiting on the window ends
  // (none waits on a window the kit closes itself).
  if (!st().self_closing.erase(win) && st().waiting) {
    msg m;
    m.kind = msg_kind::close_request;
    m.source = win;
    post(m);
  }
  // Children go first, while their parent still exists. Erasing other entries of a std::map leaves
  // the iterator valid, so it can still be read on the next line.
  close_children(win);
  const int client = it->second.spec.client_dialog;
  be().window_closed(win);
  st().windows.erase(win);
  st().units.erase(win);
  if (client != 0) {
    // The client dialog stays loaded and is only marked as not shown, so its fields can still be
    // read and a window opened on it later shows the same values.
    auto d = st().dialogs.find(client);
    if (d != st().dialogs.end()) d->second.shown = false;
  }
}

bool window_exists(int win) { return st().windows.count(win) != 0; }
const window_rec* window(int win) {
  auto it = st().windows.find(win);
  return it == st().windows.end() ? nullptr : &it->second;
}
// A copy in ascending order, so a caller may close windows while it walks the list.
std::vector<int> windows() {
  std::vector<int> v;
  for (const auto& [h, w] : st().windows) v.push_back(h);
  return v;
}

// This and the setters below follow one pattern: an unknown window is ignored, the record is
// changed, and then the back end is told which aspect to bring up to date.
void set_title(int win, std::string_view title) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  it->second.spec.title = title;
  be().window_changed(win, window_change::title);
}
void set_menu(int win, int menu) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  it->second.spec.menu = menu;
  be().window_changed(win, window_change::menu);
}
void set_toolbars(int win, std::vector<int> toolbars) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  it->second.spec.toolbars = std::move(toolbars);
  be().window_changed(win, window_change::toolbars);
}
void set_cursor(int win, cursor_shape c) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  it->second.cursor = c;
  be().window_changed(win, window_change::cursor);
}
void status_parts(int win, const std::vector<int>& widths) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  auto& parts = it->second.status;
  // Parts that remain keep their text: going from three parts to two drops the third and leaves
  // the first two as they were.
  parts.resize(widths.size());
  for (std::size_t i = 0; i < widths.size(); ++i) parts[i].width = widths[i];
  be().window_changed(win, window_change::status);
}
// Parts count from 1; one outside the present number is ignored, so status_parts has to make room
// first.
void status_text(int win, int part, std::string_view text) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || part < 1 || part > static_cast<int>(it->second.status.size())) return;
  it->second.status[static_cast<std::size_t>(part - 1)].text = text;
  be().window_changed(win, window_change::status);
}
std::string status_text(int win, int part) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || part < 1 || part > static_cast<int>(it->second.status.size())) return {};
  return it->second.status[static_cast<std::size_t>(part - 1)].text;
}

// COMMANDS

void command_enable(int cmd, bool on) {
  // Indexing creates an unknown command. A state can therefore be set before the menu or toolbar
  // that uses the command is defined, and the later definition leaves it alone.
  st().commands[cmd].enabled = on;
  be().command_changed(cmd);
}
void command_check(int cmd, bool on) {
  st().commands[cmd].checked = on;
  be().command_changed(cmd);
}
void command_press(int cmd, bool on) {
  st().commands[cmd].pressed = on;
  be().command_changed(cmd);
}
void command_label(int cmd, std::string_view label) {
  st().commands[cmd].label = label;
  be().command_changed(cmd);
}
// Returns a copy. An unknown command reads as a default state and gets no entry.
command_state command(int cmd) {
  auto it = st().commands.find(cmd);
  return it == st().commands.end() ? command_state{} : it->second;
}

bool menu_insert(int menu, int popup, int after, int cmd, std::string_view label) {
  res::menu* m = live(menu);
  if (!m) return false;
  res::menu_item* p = find_popup(m->items, popup);
  if (!p) return false;
  res::menu_item it;
  it.id = cmd;
  it.label = label;
  auto pos = p->children.end();
  // With after 0, or an id that is not found, the position is the end of the popup. Among items
  // 10, 20 and 30, after 20 puts the new item before 30.
  if (after != 0) {
    pos = std::find_if(p->children.begin(), p->children.end(), [&](const res::menu_item& c) { return c.id == after; });
    if (pos != p->children.end()) ++pos;
  }
  p->children.insert(pos, it);
  // A command that already has a state keeps it.
  st().commands.emplace(cmd, command_state{});
  be().menu_changed(menu);
  return true;
}
const res::menu* live_menu(int menu) { return live(menu); }

// Only the definition is replaced. A dialog that is loaded keeps its present fields until it is
// unloaded and loaded again. The id is read first because the move empties the argument.
void define_dialog(res::dialog d) {
  const int id = d.id;
  st().res.dialogs[id] = std::move(d);
}
void define_menu(res::menu m) {
  const int id = m.id;
  seed_commands(m.items);
  st().res.menus[id] = std::move(m);
  // Drops the live copy, together with items added by menu_insert; otherwise live() would go on
  // returning the old menu.
  st().menus.erase(id);
  be().menu_changed(id);
  // A window holds only the id of its menu, so those that use this one have to be told that its
  // content is new.
  for (const auto& [h, w] : st().windows)
    if (w.spec.menu == id) be().window_changed(h, window_change::menu);
}
void define_toolbar(res::toolbar t) {
  const int id = t.id;
  for (const auto& b : t.buttons)
    if (!b.separator) st().commands.emplace(b.id, command_state{});
  st().res.toolbars[id] = std::move(t);
  for (const auto& [h, w] : st().windows)
    if (std::find(w.spec.toolbars.begin(), w.spec.toolbars.end(), id) != w.spec.toolbars.end())
      be().window_changed(h, window_change::toolbars);
}
// Returns the position of the chosen item counted from 1, or 0 for no choice, for an unknown
// window and for an empty list. An answer outside the list also becomes 0.
int popup_menu(int win, const std::vector<std::string>& items, int px, int py) {
  if (!window_exists(win) || items.empty()) return 0;
  const int n = be().popup_menu(win, items, px, py);
  return n >= 1 && n <= static_cast<int>(items.size()) ? n : 0;
}

// DIALOGS

bool load_dialog(int id) {
  // A loaded dialog is left as it is, values included. This also ends the recursion when pages
  // refer to each other.
  if (st().dialogs.count(id)) return true;
  auto r = st().res.dialogs.find(id);
  if (r == st().res.dialogs.end()) return false;
  dialog_rec d;
  d.id = id;
  d.title = r->second.title;
  // Starts the first radio of each group as checked. In the order radio, label, radio, edit, radio
  // the first and the last are checked: the label keeps the group together and the edit field ends
  // it.
  bool first_in_group = true;
  for (const auto& c : r->second.controls) {
    field_rec f;
    f.spec = c;
    init_field(f);
    if (c.kind == res::control_kind::radio) {
      if (c.group_start) first_in_group = true;
      f.checked = first_in_group;
      first_in_group = false;
    } else if (c.kind != res::control_kind::label) {
      first_in_group = true;  // headings between radios keep their group
    }
    d.fields.push_back(std::move(f));
  }
  // Gathered before the record is moved into the map.
  std::vector<int> pages;
  for (const auto& f : d.fields)
    if (f.spec.kind == res::control_kind::tabs) pages.insert(pages.end(), f.spec.pages.begin(), f.spec.pages.end());
  // Stored before its pages are loaded, so that a page which names this dialog among its own pages
  // finds it loaded and stops there.
  st().dialogs.emplace(id, std::move(d));
  // The page's own dialog_loaded call to the back end happens inside load_dialog, before its
  // parent is set on this line.
  for (int p : pages)
    if (p != id && load_dialog(p)) st().dialogs[p].parent = id;
  be().dialog_loaded(id);
  return true;
}

bool dialog_loaded(int id) { return st().dialogs.count(id) != 0; }

void unload_dialog(int id) {
  auto it = st().dialogs.find(id);
  if (it == st().dialogs.end()) return;
  // Hidden first, so the back end hears that a shown dialog is gone from view before it hears of
  // the unloading.
  hide_dialog(id);
  std::vector<int> pages;
  for (const auto& [pid, d] : st().dialogs)
    if (d.parent == id) pages.push_back(pid);
  be().dialog_unloaded(id);
  // Erased before the pages are unloaded. A page that leads back to this dialog then finds
  // nothing, and the recursion ends.
  st().dialogs.erase(id);
  for (int p : pages) unload_dialog(p);
}

// Returns -1 for a dialog that is not loaded, 0 at once for a mode other than modal, and otherwise
// the button that ended it.
int show_dialog(int id, show_mode mode, int /*x*/, int /*y*/) {
  auto it = st().dialogs.find(id);
  if (it == st().dialogs.end()) return -1;
  it->second.shown = true;
  it->second.mode = mode;
  be().dialog_shown(id);
  if (mode != show_mode::modal) return 0;
  // The kit's own loop: the dialog's fields are kept current by the back end;
  // every other message is of no use to a program that waits here.
  for (;;) {
    const msg m = wait_message();
    // A button on a tab page ends the dialog too, because user_button posts it under the top
    // dialog's id.
    if (m.kind == msg_kind::button && m.source == id) {
      st().exit_button = m.v1;
      // Hidden but still loaded, so the caller can read the fields after the return.
      hide_dialog(id);
      return m.v1;
    }
  }
}

void hide_dialog(int id) {
  auto it = st().dialogs.find(id);
  // A dialog that is not shown is skipped, so the back end gets one dialog_hidden for each
  // showing.
  if (it == st().dialogs.end() || !it->second.shown) return;
  it->second.shown = false;
  be().dialog_hidden(id);
}

void dialog_title(int id, std::string_view title) {
  auto it = st().dialogs.find(id);
  if (it == st().dialogs.end()) return;
  it->second.title = title;
  // The title belongs to no control, so the back end is given control 0.
  changed(id, 0);
}
const dialog_rec* dialog(int id) {
  auto it = st().dialogs.find(id);
  return it == st().dialogs.end() ? nullptr : &it->second;
}
int exit_button() { return st().exit_button; }

// FIELDS
using ck = res::control_kind;

void put_text(int dlg, int ctl, std::string_view s) {
  field_rec* f = field_of(dlg, ctl, {ck::label, ck::edit, ck::text, ck::integer, ck::real, ck::button, ck::group,
                                     ck::check, ck::radio});
  if (!f) return;
  f->text = s;
  // An edit field holds at most the length in its definition, or 256 characters if none is given;
  // the rest is cut off. Other kinds take the whole text.
  if (f->spec.kind == ck::edit) f->text = f->text.substr(0, static_cast<std::size_t>(f->spec.length > 0 ? f->spec.length : 256));
  changed(dlg, ctl);
}
// For a combo or list the text is that of the chosen item, with positions counted from 1, and
// empty when nothing is chosen.
std::string get_text(int dlg, int ctl) {
  field_rec* f = field(dlg, ctl);
  if (!f) return {};
  if (f->spec.kind == ck::combo || f->spec.kind == ck::list)
    return f->choice >= 1 && f->choice <= static_cast<int>(f->spec.items.size())
               ? f->spec.items[static_cast<std::size_t>(f->choice - 1)]
               : std::string();
  return f->text;
}
void append_text(int dlg, int ctl, std::string_view s) {
  field_rec* f = field_of(dlg, ctl, {ck::text, ck::edit});
  if (!f) return;
  f->text += s;
  changed(dlg, ctl);
}
// Numbers are held as text and parsed again when read. The range is not applied here: a value
// outside it is shown as given, and get_integer then returns nothing for it.
void put_integer(int dlg, int ctl, long v) {
  field_rec* f = field_of(dlg, ctl, {ck::integer, ck::edit, ck::real, ck::label});
  if (!f) return;
  f->text = std::to_string(v);
  changed(dlg, ctl);
}
// Empty for a missing field, for text that is no integer and for a value out of range. With a
// range of 1 to 10 the text "11" gives nothing, not 10.
std::optional<long> get_integer(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::integer, ck::edit, ck::label});
  if (!f) return std::nullopt;
  const auto v = parse_integer(f->text);
  if (v && f->spec.has_range && (*v < f->spec.lo || *v > f->spec.hi)) return std::nullopt;
  return v;
}
namespace {
void put_real_any(int dlg, int ctl, double v, bool single, std::string_view fmt) {
  field_rec* f = field_of(dlg, ctl, {ck::real, ck::edit, ck::label});
  if (!f) return;
  // The caller's format goes before the field's own; if both are empty the shortest text is
  // written.
  f->text = real_text(v, single, fmt.empty() ? std::string_view(f->spec.format) : fmt);
  changed(dlg, ctl);
}
}  // namespace
void put_real(int dlg, int ctl, double v, std::string_view fmt) { put_real_any(dlg, ctl, v, false, fmt); }
void put_real(int dlg, int ctl, float v, std::string_view fmt) { put_real_any(dlg, ctl, v, true, fmt); }
std::optional<double> get_real(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::real, ck::edit, ck::label, ck::integer});
  if (!f) return std::nullopt;
  const auto v = parse_real(f->text);
  if (v && f->spec.has_range && (*v < f->spec.lo || *v > f->spec.hi)) return std::nullopt;
  return v;
}
void range_integer(int dlg, int ctl, long lo, long hi) { range_real(dlg, ctl, static_cast<double>(lo), static_cast<double>(hi)); }
// Bounds given in the wrong order are swapped: 10 and 1 mean 1 to 10. Text already in the field
// stays, but reading it gives nothing if it lies outside.
void range_real(int dlg, int ctl, double lo, double hi) {
  field_rec* f = field(dlg, ctl);
  if (!f) return;
  f->spec.has_range = true;
  f->spec.lo = std::min(lo, hi);
  f->spec.hi = std::max(lo, hi);
  changed(dlg, ctl);
}
// Steps below 1 are raised to 1, so that a click on the arrows changes the number.
void spin_steps(int dlg, int ctl, long small, long large) {
  field_rec* f = field_of(dlg, ctl, {ck::integer});
  if (!f) return;
  f->spec.line_step = static_cast<int>(std::max(1L, small));
  f->spec.page_step = static_cast<int>(std::max(1L, large));
  changed(dlg, ctl);
}
void put_check(int dlg, int ctl, bool on) {
  field_rec* f = field_of(dlg, ctl, {ck::check});
  if (!f) return;
  f->checked = on;
  changed(dlg, ctl);
}
// Reads a single radio as well as a check box; a control of another kind, or one that is missing,
// reads as off.
bool get_check(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::check, ck::radio});
  return f && f->checked;
}

namespace {
// Positions [first, last) of the radio group holding the radio at index i: the
// radios next to it, over the headings (labels) between them, up to a radio
// that starts a group or another control. The range may hold those labels.
std::pair<std::size_t, std::size_t> radio_group(const dialog_rec& d, std::size_t i) {
  // Walks back from i, and a moves only onto radios. With radio (group start), label, radio, radio
  // (group start), edit and i = 2, the walk passes the label and reaches 0, where the group
  // starts. Going forward, position 3 starts a new group, so the result is [0, 3).
  std::size_t a = i;
  for (std::size_t k = i; k > 0 && !d.fields[k].spec.group_start;) {
    const ck kind = d.fields[--k].spec.kind;
    if (kind == ck::radio) a = k;
    else if (kind != ck::label) break;
  }
  // The end moves only past radios, so labels after the last radio of the group are left out.
  std::size_t b = i + 1;
  for (std::size_t k = i + 1; k < d.fields.size(); ++k) {
    const ck kind = d.fields[k].spec.kind;
    if (kind == ck::radio && d.fields[k].spec.group_start) break;
    if (kind == ck::radio) b = k + 1;
    else if (kind != ck::label) break;
  }
  return {a, b};
}
// Gives the position and not the record, because the group is found from the neighbours of a
// radio.
std::optional<std::size_t> index_of(const dialog_rec& d, int ctl) {
  for (std::size_t i = 0; i < d.fields.size(); ++i)
    if (d.fields[i].spec.id == ctl) return i;
  return std::nullopt;
}
}  // namespace

void put_radio(int dlg, int ctl) {
  auto it = st().dialogs.find(dlg);
  if (it == st().dialogs.end()) return;
  auto& d = it->second;
  const auto i = index_of(d, ctl);
  if (!i || d.fields[*i].spec.kind != ck::radio) return;
  const auto [a, b] = radio_group(d, *i);
  for (std::size_t k = a; k < b; ++k) {
    // The range can hold headings between the radios; they are stepped over.
    if (d.fields[k].spec.kind != ck::radio) continue;
    const bool on = k == *i;
    // Only radios that really change are reported: moving from one to another tells the back end
    // about two controls, however large the group.
    if (d.fields[k].checked != on) {
      d.fields[k].checked = on;
      changed(dlg, d.fields[k].spec.id);
    }
  }
}
// The control may be any radio of the group; the result is the id of the checked one, or 0.
int get_radio(int dlg, int ctl) {
  auto it = st().dialogs.find(dlg);
  if (it == st().dialogs.end()) return 0;
  const auto& d = it->second;
  const auto i = index_of(d, ctl);
  if (!i || d.fields[*i].spec.kind != ck::radio) return 0;
  const auto [a, b] = radio_group(d, *i);
  for (std::size_t k = a; k < b; ++k)
    if (d.fields[k].spec.kind == ck::radio && d.fields[k].checked) return d.fields[k].spec.id;
  return 0;
}

void put_items(int dlg, int ctl, std::vector<std::string> items) {
  field_rec* f = field_of(dlg, ctl, {ck::combo, ck::list});
  if (!f) return;
  f->spec.items = std::move(items);
  const int n = static_cast<int>(f->spec.items.size());
  // The choice is kept by position, not by text. Position 5 with three new items becomes 0, which
  // a list keeps as no choice and a combo turns into its first item on the next line.
  if (f->choice > n) f->choice = 0;
  if (f->spec.kind == ck::combo && f->choice == 0 && n > 0) f->choice = 1;
  std::erase_if(f->chosen, [n](int p) { return p > n; });
  changed(dlg, ctl);
}
std::vector<std::string> get_items(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::combo, ck::list});
  return f ? f->spec.items : std::vector<std::string>{};
}
void put_choice(int dlg, int ctl, int position) {
  field_rec* f = field_of(dlg, ctl, {ck::combo, ck::list});
  if (!f) return;
  // Position 0 or one outside the items clears the choice.
  if (position < 0 || position > static_cast<int>(f->spec.items.size())) position = 0;
  f->choice = position;
  // Kept in step with the choice, so that get_chosen and get_choice agree on a list with multiple
  // selection.
  f->chosen.clear();
  if (position > 0) f->chosen.push_back(position);
  changed(dlg, ctl);
}
int get_choice(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::combo, ck::list});
  return f ? f->choice : 0;
}
std::vector<int> get_chosen(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::list});
  if (!f) return {};
  // A list for single choice answers from the choice alone; only a multiple one uses the stored
  // set.
  if (!f->spec.multi) return f->choice ? std::vector<int>{f->choice} : std::vector<int>{};
  return f->chosen;
}
void put_state(int dlg, int ctl, field_state s) {
  field_rec* f = field(dlg, ctl);
  if (!f) return;
  f->state = s;
  changed(dlg, ctl);
}
// A control that does not exist reads as disabled.
field_state get_state(int dlg, int ctl) {
  field_rec* f = field(dlg, ctl);
  return f ? f->state : field_state::disabled;
}
void put_colours(int dlg, int ctl, int fg, int bg) {
  field_rec* f = field(dlg, ctl);
  if (!f) return;
  f->fg = fg;
  f->bg = bg;
  changed(dlg, ctl);
}
// What is emptied depends on the kind: a combo or list loses its items as well as its choice, and
// a tree loses its nodes.
void clear_field(int dlg, int ctl) {
  field_rec* f = field(dlg, ctl);
  if (!f) return;
  switch (f->spec.kind) {
    case ck::combo:
    case ck::list:
      f->spec.items.clear();
      f->choice = 0;
      f->chosen.clear();
      break;
    case ck::tree:
      f->tree.clear();
      f->choice = 0;
      break;
    case ck::grid:
      // Rows and columns stay, but each cell goes back to its default, colours and read-only mark
      // included; clear_cell keeps those two.
      for (auto& row : f->grid.cells)
        for (auto& c : row) c = grid_cell{};
      break;
    default:
      f->text.clear();
      break;
  }
  changed(dlg, ctl);
}

int get_tab(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::tabs});
  return f ? f->choice : 0;
}
void put_tab(int dlg, int ctl, int page) {
  field_rec* f = field_of(dlg, ctl, {ck::tabs});
  // Only a page from the control's own list can be chosen; any other leaves the present page.
  if (!f || std::find(f->spec.pages.begin(), f->spec.pages.end(), page) == f->spec.pages.end()) return;
  f->choice = page;
  changed(dlg, ctl);
}
void tab_state(int dlg, int ctl, int page, bool enabled) {
  field_rec* f = field_of(dlg, ctl, {ck::tabs});
  if (!f) return;
  // Removed first in both cases, so disabling a page twice does not enter it twice.
  std::erase(f->disabled_pages, page);
  if (!enabled) f->disabled_pages.push_back(page);
  changed(dlg, ctl);
}

// An id that is already in the tree gets the new text only, and its place and parent stay. A new
// one goes to the end of the list.
void tree_insert(int dlg, int ctl, int id, int parent, std::string_view text) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f) return;
  for (auto& t : f->tree)
    if (t.id == id) {
      t.text = text;
      changed(dlg, ctl);
      return;
    }
  f->tree.push_back(tree_item{id, parent, std::string(text)});
  changed(dlg, ctl);
}
// Places an item as the next sibling of another, below that one's sub-items. An item that already
// exists is moved there with its new text and parent.
void tree_insert_after(int dlg, int ctl, int id, int after, std::string_view text) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f || id == after) return;
  auto& t = f->tree;
  auto find = [&t](int which) {
    return std::find_if(t.begin(), t.end(), [which](const tree_item& x) { return x.id == which; });
  };
  // Tested before the old item is erased, so that an unknown target changes nothing.
  if (find(after) == t.end()) return;
  if (auto old = find(id); old != t.end()) t.erase(old);
  // Looked up again because erasing from a vector shifts the items and invalidates iterators.
  auto at = find(after);
  const int parent = at->parent;
  // Past the sub-items of `after`: items whose chain of parents reaches it.
  auto below = [&t, after](const tree_item& x) {
    // Parent 0 is the top level. The guard ends the climb if the parents form a ring.
    for (int p = x.parent, guard = 0; p != 0 && guard < 100000; ++guard) {
      if (p == after) return true;
      auto up = std::find_if(t.begin(), t.end(), [p](const tree_item& y) { return y.id == p; });
      if (up == t.end()) break;
      p = up->parent;
    }
    return false;
  };
  // Items 1, 2 (under 1), 3 (under 2) and 4 at the top level: inserting 5 after 1 passes 2 and 3,
  // whose parents lead to 1, and stops at 4. The order becomes 1, 2, 3, 5, 4.
  ++at;
  while (at != t.end() && below(*at)) ++at;
  t.insert(at, tree_item{id, parent, std::string(text)});
  changed(dlg, ctl);
}
void tree_text(int dlg, int ctl, int id, std::string_view text) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f) return;
  for (auto& t : f->tree)
    if (t.id == id) t.text = text;
  changed(dlg, ctl);
}
// For a tree the choice is the id of an item, not a position.
int tree_selected(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  return f ? f->choice : 0;
}
std::string tree_selected_text(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f) return {};
  for (const auto& t : f->tree)
    if (t.id == f->choice) return t.text;
  return {};
}
void tree_select(int dlg, int ctl, int id) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f) return;
  // Cleared first, so an id that is not in the tree leaves nothing selected.
  f->choice = 0;
  for (const auto& t : f->tree)
    if (t.id == id) f->choice = id;
  changed(dlg, ctl);
}

void bar_range(int dlg, int ctl, int lo, int hi, int ticks, int line_step, int page_step) {
  field_rec* f = field_of(dlg, ctl, {ck::trackbar, ck::progress});
  if (!f) return;
  f->spec.has_range = true;
  f->spec.lo = std::min(lo, hi);
  f->spec.hi = std::max(lo, hi);
  f->spec.ticks = ticks;
  f->spec.line_step = line_step;
  f->spec.page_step = page_step;
  // A value outside the new range moves to the nearest bound: 50 in a range of 0 to 10 becomes 10.
  f->value = std::clamp(f->value, static_cast<int>(f->spec.lo), static_cast<int>(f->spec.hi));
  changed(dlg, ctl);
}
void put_bar(int dlg, int ctl, int v) {
  field_rec* f = field_of(dlg, ctl, {ck::trackbar, ck::progress});
  if (!f) return;
  // Without a range the value is taken as it is.
  f->value = f->spec.has_range ? std::clamp(v, static_cast<int>(f->spec.lo), static_cast<int>(f->spec.hi)) : v;
  changed(dlg, ctl);
}
int get_bar(int dlg, int ctl) {
  field_rec* f = field_of(dlg, ctl, {ck::trackbar, ck::progress});
  return f ? f->value : 0;
}
void put_picture(int dlg, int ctl, int bitmap) {
  field_rec* f = field_of(dlg, ctl, {ck::picture, ck::button});
  if (!f) return;
  f->picture_bitmap = bitmap;
  // A control shows either a bitmap from the resources or a file, so setting one clears the other.
  f->picture_file.clear();
  changed(dlg, ctl);
}
bool put_picture_file(int dlg, int ctl, std::string_view path) {
  field_rec* f = field_of(dlg, ctl, {ck::picture, ck::button});
  // Tested before anything is changed: if the file is missing the present picture stays and the
  // result is false.
  if (!f || !os::file_exists(path)) return false;
  f->picture_bitmap = 0;
  f->picture_file = path;
  changed(dlg, ctl);
  return true;
}

// GRIDS

void grid_rows(int dlg, int ctl, int rows) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g) return;
  rows = std::max(0, rows);
  // Rows that remain keep their cells; added ones get an empty cell for each column the grid has
  // now.
  g->cells.resize(static_cast<std::size_t>(rows), std::vector<grid_cell>(g->columns.size()));
  g->row_labels.resize(static_cast<std::size_t>(rows));
  // A current cell in a row that no longer exists is forgotten.
  if (g->current.row > rows) g->current = {};
  changed(dlg, ctl);
}
int grid_row_count(int dlg, int ctl) {
  grid_rec* g = grid_of(dlg, ctl);
  return g ? g->rows() : 0;
}
int grid_column_count(int dlg, int ctl) {
  grid_rec* g = grid_of(dlg, ctl);
  return g ? g->columns_count() : 0;
}
// Chooses the columns from those of the definition, counted from 1, in any order and also
// repeatedly: {3, 1} shows the third and then the first. Numbers out of range are skipped. As the
// definition is not changed, a later call can bring a dropped column back.
void grid_columns(int dlg, int ctl, const std::vector<int>& templates) {
  field_rec* f = field_of(dlg, ctl, {ck::grid});
  if (!f) return;
  std::vector<res::grid_column> cols;
  for (int t : templates)
    if (t >= 1 && t <= static_cast<int>(f->spec.columns.size()))
      cols.push_back(f->spec.columns[static_cast<std::size_t>(t - 1)]);
  f->grid.columns = cols;
  f->grid.column_labels.clear();
  for (const auto& c : cols) f->grid.column_labels.push_back(c.label);
  // The old cells belonged to other columns, so all are emptied; the number of rows and their
  // labels stay.
  for (auto& row : f->grid.cells) row.assign(cols.size(), grid_cell{});
  f->grid.current = {};
  changed(dlg, ctl);
}
void grid_delete_rows(int dlg, int ctl, int from, int count) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || from < 1 || from > g->rows() || count <= 0) return;
  // Limited to the rows that exist: from row 4 of 5 a count of 10 deletes two rows.
  const int n = std::min(count, g->rows() - from + 1);
  g->cells.erase(g->cells.begin() + (from - 1), g->cells.begin() + (from - 1 + n));
  // The same range as for the cells, so that each label stays with its row.
  g->row_labels.erase(g->row_labels.begin() + (from - 1), g->row_labels.begin() + (from - 1 + n));
  g->current = {};
  changed(dlg, ctl);
}
void grid_row_label(int dlg, int ctl, int row, std::string_view label) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || row < 1 || row > g->rows()) return;
  g->row_labels[static_cast<std::size_t>(row - 1)] = label;
  changed(dlg, ctl);
}
void grid_column_label(int dlg, int ctl, int col, std::string_view label) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || col < 1 || col > g->columns_count()) return;
  g->column_labels[static_cast<std::size_t>(col - 1)] = label;
  changed(dlg, ctl);
}
void put_cell_text(int dlg, int ctl, int col, int row, std::string_view s) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  const res::grid_column* k = column_of(dlg, ctl, col);
  // The cell is tested before the column is used, since the column pointer is null only when the
  // cell is null too.
  if (!c || k->kind == res::cell_kind::check || k->kind == res::cell_kind::option) return;
  // Cut to the length of the column, or to 150 characters if it has none.
  c->text = s.substr(0, static_cast<std::size_t>(k->length > 0 ? k->length : 150));
  // Blanks are stored but do not count as a value.
  c->has_value = !trimmed(c->text).empty();
  changed(dlg, ctl);
}
std::string get_cell_text(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c) return {};
  const res::grid_column* k = column_of(dlg, ctl, col);
  // An option cell keeps a position, so its text comes from the column's list and is empty for
  // position 0.
  if (k->kind == res::cell_kind::option)
    return c->option >= 1 && c->option <= static_cast<int>(k->items.size()) ? k->items[static_cast<std::size_t>(c->option - 1)]
                                                                             : std::string();
  return c->text;
}
void put_cell_integer(int dlg, int ctl, int col, int row, long v) {
  put_cell_text(dlg, ctl, col, row, std::to_string(v));
}
std::optional<long> get_cell_integer(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  return c ? parse_integer(c->text) : std::nullopt;
}
void put_cell_real(int dlg, int ctl, int col, int row, double v, std::string_view fmt) {
  const res::grid_column* k = column_of(dlg, ctl, col);
  if (!k) return;
  // The caller's format goes first, then the one of the column, then the shortest text.
  put_cell_text(dlg, ctl, col, row, real_text(v, false, fmt.empty() ? std::string_view(k->format) : fmt));
}
void put_cell_real(int dlg, int ctl, int col, int row, float v, std::string_view fmt) {
  const res::grid_column* k = column_of(dlg, ctl, col);
  if (!k) return;
  put_cell_text(dlg, ctl, col, row, real_text(v, true, fmt.empty() ? std::string_view(k->format) : fmt));
}
std::optional<double> get_cell_real(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  return c ? parse_real(c->text) : std::nullopt;
}
void put_cell_check(int dlg, int ctl, int col, int row, bool on) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c || column_of(dlg, ctl, col)->kind != res::cell_kind::check) return;
  c->checked = on;
  // Switching a check off counts as a value as well; only clearing the cell takes that away.
  c->has_value = true;
  changed(dlg, ctl);
}
bool get_cell_check(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  return c && c->checked;
}
void put_cell_option(int dlg, int ctl, int col, int row, int option) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  const res::grid_column* k = column_of(dlg, ctl, col);
  if (!c || k->kind != res::cell_kind::option) return;
  // An option outside the list becomes 0, which also makes the cell count as empty.
  c->option = option >= 1 && option <= static_cast<int>(k->items.size()) ? option : 0;
  c->has_value = c->option != 0;
  changed(dlg, ctl);
}
int get_cell_option(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  return c ? c->option : 0;
}
void grid_options(int dlg, int ctl, int col, std::vector<std::string> items) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || col < 1 || col > g->columns_count()) return;
  // Changes the grid's own columns and not the definition, so grid_columns brings the defined
  // items back.
  auto& k = g->columns[static_cast<std::size_t>(col - 1)];
  k.items = std::move(items);
  for (auto& row : g->cells) {
    auto& c = row[static_cast<std::size_t>(col - 1)];
    // A position past the end of the new list is reset; the others stay and now mean the new item
    // at that place.
    if (c.option > static_cast<int>(k.items.size())) c.option = 0;
  }
  changed(dlg, ctl);
}
// The mark binds the user_cell functions only; the program can still write into the cell with the
// put_cell functions.
void cell_read_only(int dlg, int ctl, int col, int row, bool on) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c) return;
  c->read_only = on;
  changed(dlg, ctl);
}
void column_read_only(int dlg, int ctl, int col, bool on) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || col < 1 || col > g->columns_count()) return;
  // The mark is held by each cell, so this reaches the rows that exist at the time of the call.
  for (auto& row : g->cells) row[static_cast<std::size_t>(col - 1)].read_only = on;
  changed(dlg, ctl);
}
void cell_colours(int dlg, int ctl, int col, int row, int fg, int bg) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c) return;
  c->fg = fg;
  c->bg = bg;
  changed(dlg, ctl);
}
void clear_cell(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c) return;
  // Saved over the reset: clearing takes away the content but not the colours or the read-only
  // mark.
  const bool ro = c->read_only;
  const int fg = c->fg, bg = c->bg;
  *c = grid_cell{};
  c->read_only = ro;
  c->fg = fg;
  c->bg = bg;
  changed(dlg, ctl);
}
bool cell_has_value(int dlg, int ctl, int col, int row) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  return c && c->has_value;
}
const grid_rec* grid(int dlg, int ctl) { return grid_of(dlg, ctl); }

// MESSAGE BOXES AND CHOOSERS

int message_box(const box_request& request) {
  int a = be().message_box(request);
  const bool three = request.buttons == box_buttons::yes_no_cancel;
  // Only 1 and 2 are accepted, and 3 where there is a cancel button. Otherwise the box counts as
  // cancelled (3), or as its default button: a yes-no box with default 2 that comes back with 0
  // gives 2.
  if (a != 1 && a != 2 && !(three && a == 3))
    a = three ? 3 : request.default_button == 2 && request.buttons != box_buttons::ok ? 2 : 1;
  // A box with a single button has one answer, whatever came back.
  if (request.buttons == box_buttons::ok) a = 1;
  st().box_answer = a;
  return a;
}
int box_answer() { return st().box_answer; }

// Reads pairs of name and pattern separated by bars: "Text|*.txt|All|*.*" gives two filters. A
// name at the end without a pattern is dropped.
std::vector<file_filter> parse_filters(std::string_view text) {
  std::vector<file_filter> out;
  std::size_t i = 0;
  auto next = [&]() -> std::optional<std::string> {
    if (i >= text.size()) return std::nullopt;
    const std::size_t e = text.find('|', i);
    std::string part(text.substr(i, e == text.npos ? text.npos : e - i));
    // After the last part the position is set to the end of the text, which the test at the top
    // takes as finished.
    i = e == text.npos ? text.size() : e + 1;
    return part;
  };
  for (;;) {
    const auto d = next();
    if (!d) break;
    const auto p = next();
    if (!p) break;
    out.push_back(file_filter{*d, *p});
  }
  return out;
}

std::optional<std::vector<std::string>> choose_files(const file_request& request) {
  auto r = be().choose_files(request);
  // An empty list is treated as no choice, so here and in choose_file a result has at least one
  // path and front() can be read.
  if (r && r->empty()) r.reset();
  st().box_answer = r ? 1 : 0;
  if (r && request.make_current) {
    // Moves the whole process to the folder of the first file, so relative paths used afterwards
    // start from there.
    const std::string folder = path_folder(normal_path(r->front()));
    if (!folder.empty()) os::change_dir(folder);
  }
  return r;
}
std::optional<std::string> choose_file(const file_request& request) {
  auto r = choose_files(request);
  if (!r) return std::nullopt;
  return r->front();
}
// Splits a selection into the folder of the first path and the names inside it. "/a/b/x.dat",
// "/a/b/y.dat" and "/c/z.dat" give the folder "/a/b" and the names "x.dat", "y.dat" and
// "/c/z.dat": a file from elsewhere keeps its whole path.
file_set split_selection(const std::vector<std::string>& paths) {
  file_set out;
  if (paths.empty()) return out;
  out.folder = path_folder(normal_path(paths.front()));
  while (out.folder.size() > 1 && out.folder.back() == '/') out.folder.pop_back();
  for (const auto& p : paths) {
    const std::string n = normal_path(p);
    const std::string folder = path_folder(n);
    // Stripped of trailing slashes for the comparison only. The name is cut by the length of the
    // unstripped folder, plus one if a slash follows there.
    std::string f = folder;
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    out.names.push_back(f == out.folder ? n.substr(folder.size() + (n.size() > folder.size() && n[folder.size()] == '/' ? 1 : 0))
                                        : n);
  }
  return out;
}
// One path is returned as it is. Several become the folder followed by the names, with a null
// character before each name.
std::string selection_text(const std::vector<std::string>& paths) {
  if (paths.size() == 1) return paths.front();
  const file_set fs = split_selection(paths);
  std::string t = fs.folder;
  for (const auto& n : fs.names) {
    // Appended as a single character; the literal "\0" would add nothing. The result holds null
    // characters inside, so its size and not c_str() tells where it ends.
    t += '\0';
    t += n;
  }
  return paths.empty() ? std::string() : t;
}
std::optional<std::string> choose_folder(std::string_view title, std::string_view initial, bool make_current) {
  auto r = be().choose_folder(std::string(title), std::string(initial));
  st().box_answer = r ? 1 : 0;
  if (r && make_current) os::change_dir(*r);
  return r;
}
std::optional<int> choose_colour(int rgb, std::string_view title) {
  auto r = be().choose_colour(rgb, std::string(title));
  st().box_answer = r ? 1 : 0;
  return r;
}
std::optional<font_choice> choose_font(const font_choice& initial, std::string_view title) {
  auto r = be().choose_font(initial, std::string(title));
  st().box_answer = r ? 1 : 0;
  return r;
}

// TEXT VIEWS

bool open_editor(int win, const text_view& options) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return false;
  // The view is built aside, so a file that cannot be opened leaves the window's present view
  // untouched.
  text_view v = options;
  v.open = true;
  // Text passed in the options is not used; the content comes from the file, or is empty without
  // one.
  v.text.clear();
  if (!v.file.empty()) {
    // Binary mode keeps the line ends as they are in the file, and editor_save writes them back
    // the same way.
    std::ifstream in(normal_path(v.file), std::ios::binary);
    if (!in) return false;
    v.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  it->second.view = std::move(v);
  be().window_changed(win, window_change::editor);
  return true;
}
void editor_append(int win, std::string_view s) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || !it->second.view.open) return;
  it->second.view.text += s;
  be().window_changed(win, window_change::editor);
}
void editor_put(int win, std::string_view s) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || !it->second.view.open) return;
  it->second.view.text = s;
  // The mark holds positions in the old text. editor_append leaves it alone, since earlier
  // positions do not move.
  it->second.view.mark_from = it->second.view.mark_to = 0;
  be().window_changed(win, window_change::editor);
}
std::string editor_text(int win) {
  auto it = st().windows.find(win);
  return it == st().windows.end() ? std::string() : it->second.view.text;
}
std::size_t editor_length(int win) { return editor_text(win).size(); }
bool editor_save(int win) {
  auto it = st().windows.find(win);
  // A view that was opened without a file has no place to be saved to.
  if (it == st().windows.end() || !it->second.view.open || it->second.view.file.empty()) return false;
  std::ofstream out(normal_path(it->second.view.file), std::ios::binary);
  out << it->second.view.text;
  return static_cast<bool>(out);
}

std::optional<std::string> take_line(int win) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || it->second.typed.empty()) return std::nullopt;
  // Lines come out in the order they were typed.
  std::string l = std::move(it->second.typed.front());
  it->second.typed.erase(it->second.typed.begin());
  return l;
}
// Returns the next line typed in the window, or nothing once the window is gone or asked to close.
// Other messages taken meanwhile go to the given function and are lost if there is none.
std::optional<std::string> read_line(int win, const std::function<void(const msg&)>& other) {
  be().show_pending();  // a line typed ahead is taken at once: the text is shown first
  for (;;) {
    // Tested in each round, because the handler or the kit itself may have closed the window
    // during the last one.
    if (!window_exists(win)) return std::nullopt;
    if (auto l = take_line(win)) return l;
    const msg m = wait_message();
    // The text comes from the window's typed lines and the message is only a wake-up. One left
    // over from a line that was typed ahead and already taken is skipped here.
    if (m.kind == msg_kind::line && m.source == win) continue;
    if (m.kind == msg_kind::close_request && m.source == win) {
      st().queue.push_front(m);  // the caller's loop decides about the close
      return std::nullopt;
    }
    if (other) other(m);
  }
}

void clipboard_put(std::string_view text) {
  // Kept here too, so that clipboard_get has an answer when the back end has none.
  st().clipboard = text;
  be().clipboard_put(st().clipboard);
}
std::string clipboard_get() {
  if (auto t = be().clipboard_get()) return *t;
  return st().clipboard;
}

// HELP

void show_help(std::string_view path) {
  const std::string p(path);
  const std::size_t dot = p.find_last_of('.');
  // The text after the last dot in lower case, so "Guide.PDF" finds the viewer entered for "pdf".
  const std::string ext = dot == std::string::npos ? std::string() : lower(p.substr(dot + 1));
  auto it = st().help_viewers.find(ext);
  // An empty program name counts as no viewer, and the page goes to the back end.
  if (it != st().help_viewers.end() && !it->second.empty()) {
    start_help_viewer(it->second, p);
    return;
  }
  be().show_help(p);
}
namespace {
void help_viewer_failed(const std::string& text) {
  box_request b;
  b.icon = box_icon::exclamation;
  if (const window_rec* w = window(0)) b.title = w->spec.title;
  b.text = text;
  message_box(b);
}
std::string help_viewer_ended_text(const std::string& program, const std::string& page, int exit_code) {
  return "The help viewer " + program + " could not show " + page + ": it ended with exit status " +
         std::to_string(exit_code);
}
}  // namespace

bool start_help_viewer(const std::string& program, const std::string& page) {
  os::start_options o;
  o.watch_ms = 500;
  // One that fails after the watch (a desktop opener looking for a viewer
  // may take seconds) is named when it is reaped, from the event loop.
  o.on_end = [program, page, t0 = os::clock_centis()](int exit_code) {
    // Runs after this function has returned, so program, page and starting time are captured by
    // value. A viewer that ends with an error later than the limit has been in use for a while and
    // is not reported.
    if (exit_code > 0 && os::clock_centis() - t0 <= os::late_failure_centis)
      help_viewer_failed(help_viewer_ended_text(program, page, exit_code));
  };
  const os::start_result r = os::start({program, page}, o);
  // A viewer that is still running after the watch counts as started, and so does one that has
  // already ended with status 0.
  if (r.started && !(r.ended && r.exit_code != 0)) return true;
  help_viewer_failed(!r.started ? "The help viewer " + program + " could not be started: " +
                                      (r.error.empty() ? std::string("it was not found") : r.error)
                                : help_viewer_ended_text(program, page, r.exit_code));
  return false;
}
std::optional<lock_keys_state> lock_keys() { return be().lock_keys(); }
// ".PDF", "PDF" and "pdf" all set the same entry, and a later call replaces the earlier program.
void help_viewer(std::string_view extension, std::string_view program) {
  std::string e = lower(std::string(extension));
  if (!e.empty() && e.front() == '.') e.erase(0, 1);
  st().help_viewers[e] = program;
}

// USER ACTIONS

void user_command(int win, int cmd) {
  if (!command(cmd).enabled) return;  // a greyed item cannot be chosen
  msg m;
  m.kind = msg_kind::command;
  m.source = win;
  m.v1 = cmd;
  post(m);
}
// Posted under the top dialog: a button on page 20 of dialog 10 is reported as coming from 10,
// which is the id a modal show_dialog waits for.
void user_button(int dlg, int button) {
  msg m;
  m.kind = msg_kind::button;
  m.source = top_dialog(dlg);
  m.v1 = button;
  post(m);
}
namespace {
// Left and entered are the same control when its content changed and differ when the focus moved.
// The two cells are filled in for grids only.
void post_field(int dlg, int left, int entered, cell from = {}, cell to = {}) {
  msg m;
  m.kind = msg_kind::field_changed;
  m.source = top_dialog(dlg);
  m.v1 = left;
  m.v2 = entered;
  m.from = from;
  m.to = to;
  post(m);
}
}  // namespace
void user_text(int dlg, int ctl, std::string_view s, bool notify) {
  field_rec* f = field(dlg, ctl);
  if (!f) return;
  f->text = s;
  // Without notify the text is only recorded, so the program can read it but gets no message.
  if (notify) post_field(dlg, ctl, ctl);
}
// Unlike put_check this does not call changed(): the back end is not told, and the program learns
// of it by message.
void user_check(int dlg, int ctl, bool on) {
  field_rec* f = field_of(dlg, ctl, {ck::check});
  if (!f) return;
  f->checked = on;
  post_field(dlg, ctl, ctl);
}
void user_radio(int dlg, int ctl) {
  // Goes through put_radio to switch off the others of the group, so the back end is told about
  // the radios that changed.
  put_radio(dlg, ctl);
  post_field(dlg, ctl, ctl);
}
void user_choice(int dlg, int ctl, int position) {
  field_rec* f = field_of(dlg, ctl, {ck::combo, ck::list});
  if (!f) return;
  f->choice = position >= 1 && position <= static_cast<int>(f->spec.items.size()) ? position : 0;
  f->chosen.clear();
  if (f->choice) f->chosen.push_back(f->choice);
  post_field(dlg, ctl, ctl);
}
void user_chosen(int dlg, int ctl, std::vector<int> positions) {
  field_rec* f = field_of(dlg, ctl, {ck::list});
  if (!f) return;
  // Positions outside the list are removed before sorting, and the lowest one left becomes the
  // choice: {4, 2, 9} in a list of five gives {2, 4} and choice 2.
  std::erase_if(positions, [f](int p) { return p < 1 || p > static_cast<int>(f->spec.items.size()); });
  std::sort(positions.begin(), positions.end());
  f->chosen = positions;
  f->choice = positions.empty() ? 0 : positions.front();
  post_field(dlg, ctl, ctl);
}
void user_tab(int dlg, int ctl, int page) {
  field_rec* f = field_of(dlg, ctl, {ck::tabs});
  // Choosing the page that is already open posts nothing.
  if (!f || f->choice == page) return;
  // Kept for the message, which names both the page left and the page entered.
  const int left = f->choice;
  f->choice = page;
  msg m;
  m.kind = msg_kind::tab_changed;
  m.source = top_dialog(dlg);
  m.v1 = ctl;
  m.v2 = page;
  m.page_left = left;
  post(m);
}
void user_bar(int dlg, int ctl, int v) {
  // A progress bar is not accepted here: only the program can move one.
  field_rec* f = field_of(dlg, ctl, {ck::trackbar});
  if (!f) return;
  f->value = f->spec.has_range ? std::clamp(v, static_cast<int>(f->spec.lo), static_cast<int>(f->spec.hi)) : v;
  post_field(dlg, ctl, ctl);
}
void user_tree_select(int dlg, int ctl, int id) {
  field_rec* f = field_of(dlg, ctl, {ck::tree});
  if (!f) return;
  f->choice = 0;
  for (const auto& t : f->tree)
    if (t.id == id) f->choice = id;
  post_field(dlg, ctl, ctl);
}
void user_cell_text(int dlg, int ctl, int col, int row, std::string_view s) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c || c->read_only) return;
  const res::grid_column* k = column_of(dlg, ctl, col);
  if (k->kind == res::cell_kind::check) return;
  if (k->kind == res::cell_kind::option) {
    // Text for an option cell is read as the number of the option: "2" picks the second, and text
    // that is no number clears the cell.
    user_cell_option(dlg, ctl, col, row, static_cast<int>(parse_integer(s).value_or(0)));
    return;
  }
  c->text = s;
  c->has_value = !trimmed(s).empty();
  grid_rec* g = grid_of(dlg, ctl);
  g->current = {col, row};
  // The same cell twice means that it was edited in place; user_cell_enter sends two different
  // cells for a move.
  post_field(dlg, ctl, ctl, {col, row}, {col, row});
}
void user_cell_check(int dlg, int ctl, int col, int row, bool on) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  if (!c || c->read_only || column_of(dlg, ctl, col)->kind != res::cell_kind::check) return;
  c->checked = on;
  c->has_value = true;
  grid_of(dlg, ctl)->current = {col, row};
  post_field(dlg, ctl, ctl, {col, row}, {col, row});
}
void user_cell_option(int dlg, int ctl, int col, int row, int option) {
  grid_cell* c = cell_of(dlg, ctl, col, row);
  const res::grid_column* k = column_of(dlg, ctl, col);
  if (!c || c->read_only || k->kind != res::cell_kind::option) return;
  c->option = option >= 1 && option <= static_cast<int>(k->items.size()) ? option : 0;
  c->has_value = c->option != 0;
  grid_of(dlg, ctl)->current = {col, row};
  post_field(dlg, ctl, ctl, {col, row}, {col, row});
}
void user_cell_enter(int dlg, int ctl, int col, int row) {
  grid_rec* g = grid_of(dlg, ctl);
  if (!g || !cell_of(dlg, ctl, col, row)) return;
  const cell from = g->current;
  // Entering the cell that is already current posts nothing.
  if (from == cell{col, row}) return;
  g->current = {col, row};
  post_field(dlg, ctl, ctl, from, {col, row});
}
void user_focus(int dlg, int left, int entered) {
  if (left == entered) return;
  post_field(dlg, left, entered);
}
// Only asks. The window stays open until the program closes it, or the kit does when it takes the
// message for a window in self_closing.
void user_close(int win) {
  msg m;
  m.kind = msg_kind::close_request;
  m.source = win;
  post(m);
}
void user_resize(int win, int width, int height, bool notify) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  // Recorded even without notify, because user_mouse scales the pointer by this size.
  it->second.client = {width, height};
  if (!notify) return;
  msg m;
  m.kind = msg_kind::resize;
  m.source = win;
  m.v1 = width;
  m.v2 = height;
  post(m);
}
void user_expose(int win) {
  if (!window_exists(win)) return;
  for (const auto& q : st().queue)
    if (q.kind == msg_kind::expose && q.source == win) return;  // one pending expose is enough
  msg m;
  m.kind = msg_kind::expose;
  m.source = win;
  post(m);
}
namespace {
field_rec* gl_field(int dlg, int ctl) {
  const dialog_rec* d = dialog(dlg);
  if (!d) return nullptr;
  // The record in the state is not const itself, only the view of it that dialog() gives, so the
  // cast may be used to change it.
  field_rec* f = const_cast<dialog_rec*>(d)->find(ctl);
  return f && f->spec.kind == res::control_kind::gl ? f : nullptr;
}
}  // namespace
void user_field_mouse(int dlg, int ctl, msg_kind kind, int button, int px, int py) {
  if (!gl_field(dlg, ctl)) return;
  msg m;
  m.kind = kind;
  m.source = top_dialog(dlg);
  m.field = ctl;
  m.v1 = button;
  m.px = px, m.py = py;
  // Inside a field the units are plain pixels; the pointer units apply to windows only.
  m.x = px, m.y = py;
  post(m);
}
void user_field_expose(int dlg, int ctl) {
  if (!gl_field(dlg, ctl)) return;
  const int src = top_dialog(dlg);
  // One waiting expose for each field is enough, so further ones are not queued.
  for (const auto& q : st().queue)
    if (q.kind == msg_kind::expose && q.source == src && q.field == ctl) return;
  msg m;
  m.kind = msg_kind::expose;
  m.source = src;
  m.field = ctl;
  post(m);
}
void user_field_resize(int dlg, int ctl, int width, int height) {
  field_rec* f = gl_field(dlg, ctl);
  if (!f) return;
  // Set before the message, so the size is known even if resize messages are turned off.
  f->pixels = {width, height};
  msg m;
  m.kind = msg_kind::resize;
  m.source = top_dialog(dlg);
  m.field = ctl;
  m.v1 = width, m.v2 = height;
  post(m);
}
void user_mouse(int win, msg_kind kind, int button, int px, int py) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  const pointer_units& u = st().units[win];
  // At least 1, so that a window shrunk to nothing does not divide by zero. Both are doubles,
  // which keeps the fractions below from being cut to integers.
  const double w = std::max(1, it->second.client.width), h = std::max(1, it->second.client.height);
  msg m;
  m.kind = kind;
  m.source = win;
  m.v1 = button;
  m.px = px;
  m.py = py;
  // The pointer as a share of the client area, measured from the left and from the top. In a
  // window of 200 by 100, the pixel 50, 25 gives 0.25 and 0.25.
  const double fx = px / w, fy_top = py / h;
  const double aw = u.ax2 - u.ax1, ah = u.ay2 - u.ay1;
  // With the area from 0 to 1 and units from 0 to 10, a share of 0.25 gives 2.5. An area without
  // width gives its first unit.
  m.x = aw != 0 ? u.ux1 + (fx - u.ax1) / aw * (u.ux2 - u.ux1) : u.ux1;
  // The area's vertical bounds are measured from the bottom. With bounds 0 to 1, units 0 to 4 and
  // the pointer a quarter down, upward units take 1 - 0.25 and give 3; downward ones start at the
  // area's top edge, 1 - ay2, and give 1.
  if (ah == 0) m.y = u.uy1;
  else if (u.y_up) m.y = u.uy1 + ((1 - fy_top) - u.ay1) / ah * (u.uy2 - u.uy1);
  else m.y = u.uy1 + (fy_top - (1 - u.ay2)) / ah * (u.uy2 - u.uy1);
  post(m);
}
void user_mark(int win, std::size_t from, std::size_t to) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || !it->second.view.open) return;
  text_view& v = it->second.view;
  // Marking backwards is allowed, and both ends are kept inside the text: from 12 to 3 in a text
  // of 10 characters marks 3 to 10.
  if (from > to) std::swap(from, to);
  from = std::min(from, v.text.size());
  to = std::min(to, v.text.size());
  v.mark_from = from;
  v.mark_to = to;
  // An empty mark clears the old one without a message.
  if (from == to) return;
  msg m;
  m.kind = msg_kind::marked;
  m.source = win;
  m.v1 = static_cast<int>(from);
  m.v2 = static_cast<int>(to);
  post(m);
}
void set_pointer_units(int win, const pointer_units& u) {
  if (window_exists(win)) st().units[win] = u;
}
pointer_units get_pointer_units(int win) {
  auto it = st().units.find(win);
  return it == st().units.end() ? pointer_units{} : it->second;
}
// At least 1, whatever the back end reports.
int drag_distance() { return std::max(1, be().drag_distance()); }
std::string editor_marked(int win) {
  const window_rec* w = window(win);
  // The ends are tested against the text again, because user_editor_text can shorten it without
  // moving the mark.
  if (!w || !w->view.open || w->view.mark_to <= w->view.mark_from || w->view.mark_to > w->view.text.size()) return {};
  return w->view.text.substr(w->view.mark_from, w->view.mark_to - w->view.mark_from);
}
void editor_unmark(int win) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  it->second.view.mark_from = it->second.view.mark_to = 0;
  be().window_changed(win, window_change::mark);
}
void user_key(int win, int code) {
  msg m;
  m.kind = msg_kind::key;
  m.source = win;
  m.v1 = code;
  post(m);
}
// Records what was typed into the view; it neither posts a message nor tells the back end.
void user_editor_text(int win, std::string_view s) {
  auto it = st().windows.find(win);
  if (it == st().windows.end() || !it->second.view.open) return;
  it->second.view.text = s;
}
void user_line(int win, std::string_view s) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  // Stored before the message is posted, so the line is there when the message is taken. With line
  // messages turned off, take_line still finds it.
  it->second.typed.emplace_back(s);
  msg m;
  m.kind = msg_kind::line;
  m.source = win;
  post(m);
}
void user_spin(int dlg, int ctl, int clicks, bool large) {
  field_rec* f = field_of(dlg, ctl, {ck::integer});
  if (!f || clicks == 0) return;
  // The step is at least 1 even if the definition leaves it at 0.
  const long step = std::max(1, large ? f->spec.page_step : f->spec.line_step);
  // An empty or unreadable field spins from the bottom of its range (or 0).
  const long from = parse_integer(f->text).value_or(f->spec.has_range ? static_cast<long>(f->spec.lo) : 0L);
  // Clicks may be negative to count down. From 7 with step 5, two clicks give 17, which a range of
  // 1 to 10 cuts to 10.
  long v = from + step * clicks;
  // The bounds are reals, so they are rounded inwards: a range of 0.5 to 9.5 lets the field spin
  // from 1 to 9.
  if (f->spec.has_range) v = std::clamp(v, static_cast<long>(std::ceil(f->spec.lo)), static_cast<long>(std::floor(f->spec.hi)));
  f->text = std::to_string(v);
  post_field(dlg, ctl, ctl);
}
void timer_fired(int id) {
  auto it = st().timers.find(id);
  // A tick that arrives after timer_stop is ignored.
  if (it == st().timers.end() || !it->second.running) return;
  // A one-shot timer is marked as stopped before its message is posted, so a program that handles
  // the message can start it again.
  if (!it->second.repeat) it->second.running = false;
  msg m;
  m.kind = msg_kind::timer;
  m.source = 0;
  m.v1 = id;
  post(m);
}
const timer_rec* timer(int id) {
  auto it = st().timers.find(id);
  return it == st().timers.end() ? nullptr : &it->second;
}
std::vector<int> timers_running() {
  std::vector<int> v;
  for (const auto& [id, t] : st().timers)
    if (t.running) v.push_back(id);
  return v;
}
// A snapshot of the queue. The next call refills the same vector, so a caller that wants to
// compare two states has to copy the first.
const std::vector<msg>& queued() {
  st().queued_copy.assign(st().queue.begin(), st().queue.end());
  return st().queued_copy;
}
const std::vector<msg>& history() { return st().history; }

}  // namespace kit::gui
