/*
 * Puts a layer of windows, menus, tool bars, dialogs and boxes with callback procedures on top of
 * the message-based GUI kit. One shared state holds the procedures by window and by command, and
 * the setters fill it while they define the matching kit resources. loop takes messages from the
 * kit and dispatch hands each to the procedure registered for it; dialog_box runs a loop of its
 * own until a button closes it. Window 0 is the main window: once it is gone, or quit has been
 * called, loop ends.
 */
#include "kit/gui/realwin.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>

#include "kit/draw/draw.h"
#include "kit/os/os.h"

namespace kit::rw {
namespace {

// Run-time resources of this layer are numbered apart from any program's own.
constexpr int menu_base = 60000, toolbar_base = 61000;

// What this layer remembers of one window besides the kit's own record. The command lists let a
// menu or tool bar take its procedures out of the shared table when it is replaced or the window
// goes.
struct window_procs {
  std::function<void(int)> paint;
  std::function<bool(int)> close;
  mouse_handler mouse;
  int mouse_mask = 0;
  // A left press being followed: where it went down, whether it became a box
  // drag, and the band on the window now.
  bool pressed = false, dragging = false, band = false;
  int down_x = 0, down_y = 0, band_x = 0, band_y = 0;
  std::vector<tool_entry> toolbar;
  std::vector<status_entry> status;
  std::vector<int> menu_cmds, tool_cmds;  // commands whose procedures this window installed
};

// The items belong to the caller of dialog_box; the pointer holds good while that call runs.
struct open_dialog {
  int id = 0;
  std::vector<dialog_item>* items = nullptr;
};

struct state {
  std::vector<font_spec> fonts;
  std::map<int, window_procs> windows;
  // One table serves all windows, so a command number has one procedure and the one set last wins.
  std::map<int, procedure> procs;  // by command
  std::function<bool(int)> handler;
  std::vector<open_dialog> dialogs;  // innermost last
  bool quit = false;
  int answer = 0;
};
state& st() {
  static state s;
  return s;
}

std::string rtrim(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(0, e));
}

// Command numbers met on the way, those of submenus included, are added to cmds so that they can
// be forgotten later. An entry without a procedure leaves one already registered for its command,
// say by a tool button, in place.
res::menu_item to_res(const menu_entry& e, std::vector<int>& cmds) {
  res::menu_item it;
  if (e.separator) {
    it.kind = res::menu_item::separator;
    return it;
  }
  it.kind = e.submenu.empty() ? res::menu_item::item : res::menu_item::popup;
  it.id = e.cmd;
  it.label = e.label;
  it.hint = e.help;
  it.checked = e.checked;
  it.disabled = e.greyed;
  for (const auto& c : e.submenu) it.children.push_back(to_res(c, cmds));
  if (e.cmd != 0) {
    cmds.push_back(e.cmd);
    if (e.proc) st().procs[e.cmd] = e.proc;
  }
  return it;
}

// The states are set on the command numbers themselves, the same settings that update_menu_item
// changes later.
void apply_menu_states(const std::vector<menu_entry>& entries) {
  for (const auto& e : entries) {
    if (e.cmd != 0 && !e.separator) {
      gui::command_enable(e.cmd, !e.greyed);
      gui::command_check(e.cmd, e.checked);
    }
    apply_menu_states(e.submenu);
  }
}

void forget_procs(const std::vector<int>& cmds) {
  for (int c : cmds) st().procs.erase(c);
}

// Builds the bar from the stored buttons. Hidden ones are left out of the resource but stay in the
// stored list, so that they can come back. The bar of window 3 has the number 61003.
void show_toolbar(int win) {
  auto& w = st().windows[win];
  res::toolbar t;
  t.id = toolbar_base + win;
  t.size = 16;
  for (const auto& b : w.toolbar) {
    if (b.hidden) continue;
    res::tool_button r;
    r.separator = b.separator;
    r.id = b.cmd;
    r.bitmap = b.bitmap;
    r.tip = b.tip;
    t.buttons.push_back(r);
  }
  // A window that shows the bar already is rebuilt by its definition alone.
  const gui::window_rec* r = gui::window(win);
  // Read before the bar is redefined; set_toolbars is then needed just for a window that does not
  // show exactly this bar.
  const bool shows = r && r->spec.toolbars == std::vector<int>{toolbar_base + win};
  gui::define_toolbar(std::move(t));
  if (gui::window_exists(win) && !shows) gui::set_toolbars(win, {toolbar_base + win});
}

std::string two(int v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02d", v);
  return b;
}

// Plain fields are passed over and keep their text. Parts count from 1. When the state of the lock
// keys is unknown, their fields are blank.
void refresh_status(int win) {
  const auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  const os::date_time t = os::now();
  const auto& fields = it->second.status;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const int part = static_cast<int>(i) + 1;
    if (fields[i].kind == status_entry::date)
      gui::status_text(win, part, two(t.day) + "/" + two(t.month) + "/" + std::to_string(t.year));
    else if (fields[i].kind == status_entry::time)
      gui::status_text(win, part, two(t.hour) + ":" + two(t.minute));
    else if (fields[i].kind == status_entry::num_lock || fields[i].kind == status_entry::caps_lock) {
      const auto locks = gui::lock_keys();
      const bool on = locks && (fields[i].kind == status_entry::num_lock ? locks->num : locks->caps);
      gui::status_text(win, part, on ? (fields[i].kind == status_entry::num_lock ? "NUM" : "CAPS") : "");
    }
  }
}

int open_window(const window_spec& spec, bool main) {
  initialize();
  gui::window_spec w;
  w.title = spec.title;
  const rect r = placement(spec);
  w.x = r.x;
  w.y = r.y;
  w.width = r.width;
  w.height = r.height;
  w.status_bar = !spec.status.empty();
  w.icon = spec.icon;
  w.on_top = spec.on_top;
  const int win = main ? gui::open_root(w) : gui::open_child(w);
  if (win < 0) return -1;
  // A window number may have been used before, so old procedures and mouse state are cleared
  // first. The menu, tool bar and mouse calls below write into this same record and must come
  // after the reset, or it would wipe what they set.
  auto& p = st().windows[win];
  forget_procs(p.menu_cmds);
  forget_procs(p.tool_cmds);
  p = window_procs{};
  p.paint = spec.paint;
  p.close = spec.close;
  if (!spec.menu.empty()) set_menu(win, spec.menu);
  if (!spec.toolbar.empty()) set_toolbar(win, spec.toolbar);
  if (!spec.status.empty()) set_status_bar(win, spec.status);
  if (spec.scroll_text) {
    gui::text_view v;
    v.read_only = true;
    v.follow = spec.follow;
    gui::open_editor(win, v);
  }
  if (spec.mouse) capture_mouse_events(win, spec.mouse, spec.mouse_mask);
  return win;
}

// Puts the program's values into the controls. A radio item that is off writes nothing; the member
// of the group that is on does the setting. Buttons, labels and groups take their caption.
void write_item(int dlg, const dialog_item& it, int ctl) {
  switch (it.kind) {
    case dialog_item::edit: gui::put_text(dlg, ctl, it.text); break;
    case dialog_item::check: gui::put_check(dlg, ctl, it.on); break;
    case dialog_item::radio:
      if (it.on) gui::put_radio(dlg, ctl);
      break;
    case dialog_item::list:
      gui::put_items(dlg, ctl, it.items);
      gui::put_choice(dlg, ctl, it.choice);
      break;
    default: gui::put_text(dlg, ctl, it.caption); break;
  }
}

bool closing(dialog_item::kind_t k) {
  return k == dialog_item::ok || k == dialog_item::cancel || k == dialog_item::yes || k == dialog_item::no;
}

}  // namespace

// Starts the kit with an empty set of resources unless it is already running, so a program that
// started it with its own keeps them.
void initialize() {
  if (!gui::started()) gui::start(res::bundle{});
}

// A handle is the position in the list counted from 1, which leaves 0 free to mean no font.
// Selecting the same font twice gives two handles.
int select_font(const font_spec& f) {
  st().fonts.push_back(f);
  return static_cast<int>(st().fonts.size());
}
font_spec font_data(int handle) {
  if (handle < 1 || handle > static_cast<int>(st().fonts.size())) return font_spec{};
  return st().fonts[static_cast<std::size_t>(handle - 1)];
}

// MENUS AND TOOL BARS

void set_menu(int win, const std::vector<menu_entry>& menu) {
  initialize();
  auto& p = st().windows[win];
  // The old procedures go before to_res enters the new ones. In the other order, a command found
  // in both menus would lose its new procedure.
  forget_procs(p.menu_cmds);
  p.menu_cmds.clear();
  res::menu m;
  m.id = menu_base + win;
  for (const auto& e : menu) m.items.push_back(to_res(e, p.menu_cmds));
  gui::define_menu(std::move(m));
  apply_menu_states(menu);
  gui::set_menu(win, menu_base + win);
}

// Both settings are written at each call, so a flag that is absent is cleared: item_checked alone
// also enables the command.
void update_menu_item(int cmd, int state) {
  gui::command_enable(cmd, (state & item_greyed) == 0);
  gui::command_check(cmd, (state & item_checked) != 0);
}

void set_toolbar(int win, const std::vector<tool_entry>& buttons) {
  initialize();
  auto& p = st().windows[win];
  forget_procs(p.tool_cmds);
  p.tool_cmds.clear();
  p.toolbar = buttons;
  for (const auto& b : buttons)
    if (!b.separator && b.cmd != 0) {
      p.tool_cmds.push_back(b.cmd);
      if (b.proc) st().procs[b.cmd] = b.proc;
    }
  show_toolbar(win);
}

// Buttons with these commands are changed in all windows, and a bar is rebuilt once, when at least
// one of its buttons really changed. A state other than the two named ones is ignored.
void update_toolbar_items(std::span<const int> cmds, int state) {
  if (state != tool_shown && state != tool_hidden) return;
  for (auto& [win, p] : st().windows) {
    bool changed = false;
    for (auto& b : p.toolbar)
      if (!b.separator && b.hidden != (state == tool_hidden) && std::find(cmds.begin(), cmds.end(), b.cmd) != cmds.end()) {
        b.hidden = state == tool_hidden;
        changed = true;
      }
    if (changed) show_toolbar(win);
  }
}
void update_toolbar_item(int cmd, int state) { update_toolbar_items(std::span<const int>(&cmd, 1), state); }

// Asked by dispatch for commands that have no procedure of their own.
void set_command_handler(std::function<bool(int)> handler) { st().handler = std::move(handler); }

// STATUS BAR

void set_status_bar(int win, const std::vector<status_entry>& fields) {
  st().windows[win].status = fields;
  // A width is a fraction passed on in ten-thousandths, so 0.25 becomes 2500; zero or less becomes
  // -1.
  std::vector<int> widths;
  for (const auto& f : fields)
    widths.push_back(f.width > 0 ? static_cast<int>(std::lround(f.width * 10000)) : -1);
  gui::status_parts(win, widths);
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].kind == status_entry::plain) gui::status_text(win, static_cast<int>(i) + 1, fields[i].text);
  refresh_status(win);
}

// Text put into a date, time or lock field of window 0 lasts until the next dispatch, which writes
// those fields again.
void set_status_text(int win, int field, std::string_view text) { gui::status_text(win, field, text); }

// WINDOWS

rect placement(const window_spec& spec) {
  const gui::size s = gui::screen_size();
  // Fractions of the screen are held between 0 and 1 before scaling: 0.5 of 1200 pixels is 600,
  // and 1.5 gives the full 1200. The size is then kept to at least one pixel.
  auto px = [](double f, int n) { return static_cast<int>(std::lround(std::clamp(f, 0.0, 1.0) * n)); };
  rect r{px(spec.left, s.width), px(spec.top, s.height), px(spec.width, s.width), px(spec.height, s.height)};
  r.width = std::max(r.width, 1);
  r.height = std::max(r.height, 1);
  return r;
}

int create_main_window(const window_spec& spec) { return open_window(spec, true); }
int create_window(const window_spec& spec) { return open_window(spec, false); }
bool window_exists(int win) { return gui::window_exists(win); }

// Does not ask the window's close procedure; dispatch does that before it calls here.
void destroy_window(int win) {
  if (!gui::window_exists(win)) return;
  // The handles are gathered before closing, since the kit's list may no longer hold them
  // afterwards. For window 0 that means every open window.
  std::vector<int> gone;
  for (int h : gui::windows())
    if (h == win || win == 0) gone.push_back(h);
  gui::close_window(win);
  for (int h : gone) {
    auto it = st().windows.find(h);
    if (it == st().windows.end()) continue;
    forget_procs(it->second.menu_cmds);
    forget_procs(it->second.tool_cmds);
    st().windows.erase(it);
  }
}

// SCROLLING TEXT

void write_scroll_line(int win, std::string_view text) {
  // A line for a window without an open text view is dropped. The pump lets the line appear while
  // the program is busy.
  const gui::window_rec* w = gui::window(win);
  if (!w || !w->view.open) return;
  gui::editor_append(win, rtrim(text) + "\r\n");
  gui::pump();
}

void keep_alive() {
  using namespace std::chrono;
  static steady_clock::time_point last{};
  static bool pumped = false;
  const steady_clock::time_point now = steady_clock::now();
  // Pumps at most once in 25 ms, so it can be called from a tight loop: of calls at 0, 10 and 30
  // ms, the first and last pump. The flag lets the first call through whatever the clock reads.
  if (pumped && now - last < milliseconds(25)) return;
  pumped = true;
  last = now;
  gui::pump();
}

// Splits at line feeds and drops a carriage return before them. Empty lines inside the text are
// kept, but a final line end adds none: "a\r\n\r\nb\r\n" gives "a", "" and "b".
std::vector<std::string> scroll_lines(int win) {
  const std::string t = gui::editor_text(win);
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < t.size()) {
    std::size_t e = t.find('\n', a);
    if (e == std::string::npos) e = t.size();
    std::string l = t.substr(a, e - a);
    if (!l.empty() && l.back() == '\r') l.pop_back();
    out.push_back(std::move(l));
    a = e + 1;
  }
  return out;
}

std::optional<std::string> read_scroll_line(int win) {
  const gui::window_rec* w = gui::window(win);
  if (!w || !w->view.open) return std::nullopt;
  if (!w->view.input_line) {
    // The input field appears when the program first reads; the text stays.
    gui::text_view v = w->view;
    // The text is copied aside before the editor is opened anew, and put back after it.
    const std::string text = v.text;
    v.input_line = true;
    v.file.clear();
    gui::open_editor(win, v);
    gui::editor_put(win, text);
  }
  // Messages that arrive while the line is being typed go through dispatch, so menus and repaints
  // go on working.
  return gui::read_line(win, [](const gui::msg& m) { dispatch(m); });
}

// MOUSE

void capture_mouse(int win, mouse_handler proc, int mask) {
  auto& p = st().windows[win];
  p.mouse = std::move(proc);
  p.mouse_mask = mask;
  // A new capture begins with no press being followed.
  p.pressed = p.dragging = p.band = false;
  // Moves are needed for box drags as well as for move events, because the band follows them.
  // Releases matter to box drags alone; a plain click is reported on the press.
  if (mask & (mouse_move | mouse_box_drag)) gui::enable_messages(gui::msg_kind::mouse_move, true);
  if (mask & mouse_box_drag) gui::enable_messages(gui::msg_kind::mouse_up, true);
}
void capture_mouse_events(int win, mouse_procedure proc, int mask) {
  // Adapts the four-argument procedure to a handler. An empty procedure gives an empty handler,
  // which turns the capture off.
  capture_mouse(win, proc ? mouse_handler([proc](const mouse_event& e) { proc(e.event, e.x1, e.y1, e.win); }) : mouse_handler(), mask);
}
void release_mouse_events(int win) {
  auto it = st().windows.find(win);
  if (it == st().windows.end()) return;
  window_procs& p = it->second;
  // Drawing the band once more at its last place takes it off the window, the same step
  // mouse_message uses before it draws a new one.
  if (p.band) draw::rubber_band(win, p.down_x, p.down_y, p.band_x, p.band_y);
  p.mouse = {};
  p.mouse_mask = 0;
  p.pressed = p.dragging = p.band = false;
}
int captured_mouse(int win) {
  auto it = st().windows.find(win);
  return it == st().windows.end() || !it->second.mouse ? 0 : it->second.mouse_mask;
}
std::string marked_text(int win) { return gui::editor_marked(win); }
void cancel_drag_mark(int win) { gui::editor_unmark(win); }

namespace {
// Calls the window's procedure when the event is in its mask.
bool report(window_procs& p, const mouse_event& e) {
  if ((p.mouse_mask & e.event) == 0 || !p.mouse) return false;
  const mouse_handler proc = p.mouse;  // the procedure may capture anew
  proc(e);
  return true;
}
// Turns kit messages into the events a window asked for. Nothing touches p after the procedure has
// run, because the procedure may have destroyed the window.
bool mouse_message(const gui::msg& m) {
  using k = gui::msg_kind;
  auto w = st().windows.find(m.source);
  if (w == st().windows.end() || !w->second.mouse) return false;
  window_procs& p = w->second;
  mouse_event e;
  e.win = m.source;
  e.x1 = e.x2 = m.px;
  e.y1 = e.y2 = m.py;
  const bool boxes = p.mouse_mask & mouse_box_drag;
  switch (m.kind) {
    case k::mouse_down:
      if (m.v1 == 1) {
        p.pressed = true, p.dragging = false;
        p.down_x = m.px, p.down_y = m.py;
        if (boxes) return true;  // click or drag: the release decides
        e.event = mouse_left_click;
      } else if (m.v1 == 3) {
        e.event = mouse_right_click;
      } else {
        return false;
      }
      return report(p, e);
    case k::mouse_move: {
      if (p.pressed && boxes) {
        const int d = gui::drag_distance();
        // Movement along either axis is enough, and the state then sticks even if the pointer
        // comes back. With a drag distance of 4, a press at (10,10) is still a click at (12,11)
        // and a drag at (15,10).
        if (!p.dragging && (std::abs(m.px - p.down_x) >= d || std::abs(m.py - p.down_y) >= d)) p.dragging = true;
        if (p.dragging) {
          if (p.band) draw::rubber_band(m.source, p.down_x, p.down_y, p.band_x, p.band_y);
          draw::rubber_band(m.source, p.down_x, p.down_y, m.px, m.py);
          p.band = true, p.band_x = m.px, p.band_y = m.py;
        }
      }
      e.event = mouse_move;
      return report(p, e);
    }
    case k::mouse_up: {
      if (m.v1 != 1 || !p.pressed) return false;
      p.pressed = false;
      // The event runs from the press (x1, y1) to the release (x2, y2).
      e.x1 = p.down_x, e.y1 = p.down_y;
      if (p.band) draw::rubber_band(m.source, p.down_x, p.down_y, p.band_x, p.band_y);
      p.band = false;
      const int d = gui::drag_distance();
      // Tested again on the release, for a drag whose moves did not arrive.
      if (!p.dragging && (std::abs(m.px - p.down_x) >= d || std::abs(m.py - p.down_y) >= d)) p.dragging = true;
      if (boxes && p.dragging) {
        e.event = mouse_box_drag;
        // Sorts the corners, since a box may be drawn in any direction: from (50,40) to (20,70)
        // gives left 20, right 50, top 40 and bottom 70.
        e.left = std::min(p.down_x, m.px), e.right = std::max(p.down_x, m.px);
        e.top = std::min(p.down_y, m.py), e.bottom = std::max(p.down_y, m.py);
      } else if (boxes) {
        e.event = mouse_left_click;
      } else {
        return false;  // the click went out on the press
      }
      p.dragging = false;
      return report(p, e);
    }
    case k::marked:
      e.event = mouse_text_mark;
      return report(p, e);
    default:
      return false;
  }
}
}  // namespace

// THE LOOP

bool dispatch(const gui::msg& m) {
  using k = gui::msg_kind;
  // Each message passing through brings the clock and lock fields of the main window up to date.
  refresh_status(0);
  switch (m.kind) {
    case k::command: {
      // The command's own procedure comes first, then the general handler, and last the built-in
      // closing of the main window.
      auto p = st().procs.find(m.v1);
      if (p != st().procs.end() && p->second) {
        const procedure proc = p->second;  // the procedure may replace the menu
        proc();
        return true;
      }
      if (st().handler && st().handler(m.v1)) return true;
      // Closing by command is turned into a close request, so the main window's close procedure
      // can still refuse it.
      if (m.v1 == close_main_command && gui::window_exists(0)) {
        gui::msg c;
        c.kind = k::close_request;
        c.source = 0;
        return dispatch(c);
      }
      return false;
    }
    case k::expose: {
      auto w = st().windows.find(m.source);
      if (w == st().windows.end() || !w->second.paint) return false;
      const auto paint = w->second.paint;
      paint(m.source);
      return true;
    }
    case k::close_request: {
      auto w = st().windows.find(m.source);
      // A window without a close procedure may close. A refusal also returns true, because the
      // request has been dealt with.
      bool allow = true;
      if (w != st().windows.end() && w->second.close) {
        const auto close = w->second.close;
        allow = close(m.source);
      }
      if (allow) {
        destroy_window(m.source);
        if (m.source == 0) st().quit = true;
      }
      return true;
    }
    case k::mouse_down:
    case k::mouse_move:
    case k::mouse_up:
    case k::marked:
      return mouse_message(m);
    default:
      return false;
  }
}

void loop() {
  while (!st().quit && gui::window_exists(0)) dispatch(gui::wait_message());
}
// Sets a flag that loop reads between messages, so the current procedure still finishes. The flag
// stays set until reset.
void quit() { st().quit = true; }
bool quitting() { return st().quit; }

// DIALOGS

int item_control(const std::vector<dialog_item>& items, std::size_t index) {
  // Closing buttons use their kind as control number, which makes it the dialog's result. Other
  // items are numbered by position, the first being 1001.
  const auto k = items[index].kind;
  return closing(k) ? static_cast<int>(k) : 1000 + static_cast<int>(index) + 1;
}

int dialog_box(std::vector<dialog_item>& items, std::string_view title, int column_length) {
  initialize();
  // The number grows with the nesting depth, so a dialog opened from an item's procedure does not
  // collide with the one below it.
  const int id = first_dialog_id + static_cast<int>(st().dialogs.size());
  res::dialog d;
  d.id = id;
  d.title = title;
  d.column_length = std::max(0, column_length);
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& it = items[i];
    res::control c;
    c.id = item_control(items, i);
    c.text = it.caption;
    c.row = it.row;
    switch (it.kind) {
      case dialog_item::group: c.kind = res::control_kind::group; break;
      case dialog_item::radio:
        c.kind = res::control_kind::radio;
        c.group_start = it.group_start;
        break;
      case dialog_item::check: c.kind = res::control_kind::check; break;
      case dialog_item::edit:
        c.kind = res::control_kind::edit;
        c.length = it.length;
        c.text = it.text;
        break;
      case dialog_item::label: c.kind = res::control_kind::label; break;
      case dialog_item::list:
        c.kind = res::control_kind::list;
        c.items = it.items;
        break;
      default:
        c.kind = res::control_kind::button;
        c.default_button = it.kind == dialog_item::ok || it.kind == dialog_item::yes;
        break;
    }
    d.controls.push_back(std::move(c));
  }
  gui::define_dialog(std::move(d));
  gui::unload_dialog(id);  // a number used before starts afresh
  gui::load_dialog(id);
  for (std::size_t i = 0; i < items.size(); ++i) write_item(id, items[i], item_control(items, i));
  // Entered before the loop starts, so that item procedures can reach the items through
  // current_dialog_items and update_dialog_item.
  st().dialogs.push_back(open_dialog{id, &items});
  gui::show_dialog(id, gui::show_mode::own_loop);
  int result = 0;
  while (result == 0) {
    const gui::msg m = gui::wait_message();
    if (m.kind == gui::msg_kind::expose) dispatch(m);
    // Other messages are taken and dropped; repaints alone have been passed on, so that the
    // windows behind stay drawn.
    if (m.kind != gui::msg_kind::button || m.source != id) continue;  // the dialog holds the user
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (item_control(items, i) != m.v1) continue;
      // A button with a procedure runs it and leaves the dialog open. Closing kinds end the dialog
      // even if they have one, and a button without a procedure ends it with its own number. The
      // procedure is copied because it may change the items.
      if (items[i].proc && !closing(items[i].kind)) {
        const procedure proc = items[i].proc;
        proc();
      } else {
        result = m.v1;
      }
      break;
    }
    if (result == 0 && m.v1 == 2) result = 2;  // the close box
  }
  // The values entered go back into the items.
  for (std::size_t i = 0; i < items.size(); ++i) {
    // Read back whatever button ended the dialog, cancel included, so the caller has to judge by
    // the result. This must come before the dialog is unloaded.
    auto& it = items[i];
    const int ctl = item_control(items, i);
    switch (it.kind) {
      case dialog_item::edit: it.text = gui::get_text(id, ctl); break;
      case dialog_item::check:
      case dialog_item::radio: it.on = gui::get_check(id, ctl); break;
      case dialog_item::list: it.choice = gui::get_choice(id, ctl); break;
      default: break;
    }
  }
  gui::unload_dialog(id);
  st().dialogs.pop_back();
  return result;
}

std::vector<dialog_item>* current_dialog_items() {
  return st().dialogs.empty() ? nullptr : st().dialogs.back().items;
}

// Copies the item to the screen and overwrites what the user has entered there. During the dialog
// the items hold the program's values, since dialog_box reads the controls at the end. An index
// out of range is ignored.
void update_dialog_item(std::size_t index) {
  if (st().dialogs.empty()) return;
  const auto& d = st().dialogs.back();
  if (index >= d.items->size()) return;
  write_item(d.id, (*d.items)[index], item_control(*d.items, index));
}

// POP-UP MENUS, BOXES, CHOOSERS, CLIPBOARD, HELP

int pop_up_menu(int win, const std::vector<std::string>& items, int px, int py) {
  return gui::popup_menu(win, items, px, py);
}

// The style packs three choices in groups of four bits: buttons, icon and default button. A style
// of 292 is 4 + 32 + 256, a yes/no box with a question icon whose second button is the default. An
// unlisted button value gives a plain OK box.
int message_box(std::string_view text, std::string_view caption, int style) {
  initialize();
  gui::box_request r;
  r.text = text;
  r.title = caption;
  // An empty caption falls back to the main window's title, or to "Message" when there is no main
  // window.
  if (r.title.empty()) r.title = gui::window_exists(0) ? gui::window(0)->spec.title : std::string("Message");
  const int buttons = style & 0xF;
  r.buttons = buttons == 4 ? gui::box_buttons::yes_no : buttons == 1 ? gui::box_buttons::ok_cancel : gui::box_buttons::ok;
  switch (style & 0xF0) {
    case 16: r.icon = gui::box_icon::stop; break;
    case 32: r.icon = gui::box_icon::question; break;
    case 48: r.icon = gui::box_icon::exclamation; break;
    case 64: r.icon = gui::box_icon::information; break;
    default: break;
  }
  r.default_button = (style & 0xF00) == 256 ? 2 : 1;
  const int a = gui::message_box(r);
  // A yes/no box answers 6 for yes and 7 for no, which spawn relies on; other boxes pass the
  // button's number on.
  st().answer = r.buttons == gui::box_buttons::yes_no ? (a == 1 ? 6 : 7) : a;
  return st().answer;
}
int message_answer() { return st().answer; }

namespace {
std::vector<gui::file_filter> to_filters(const std::vector<filter>& filters) {
  std::vector<gui::file_filter> out;
  for (const auto& f : filters) {
    std::string p;
    // Blanks are taken out of the pattern: "*.txt; *.dat" becomes "*.txt;*.dat".
    for (char c : f.pattern)
      if (c != ' ') p += c;
    out.push_back(gui::file_filter{f.description, p});
  }
  return out;
}
// Where a chooser opens: the folder, or the name in it (an absolute name
// alone).
std::string initial_path(std::string_view dir, std::string_view name) {
  if (name.empty()) return std::string(dir);
  // The name is not empty here, so front can be read; past this line the folder is not empty
  // either, which back needs. "/data" and "a.txt" give "/data/a.txt", with no second slash after
  // "/data/".
  if (dir.empty() || name.front() == '/') return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  return out.append(name);
}
}  // namespace

std::optional<std::string> get_open_file_name(std::string_view title, std::string_view initial_dir,
                                              const std::vector<filter>& filters, bool must_exist,
                                              std::string_view initial_name) {
  initialize();
  gui::file_request r;
  r.title = title;
  r.initial = initial_path(initial_dir, initial_name);
  r.filters = to_filters(filters);
  r.must_exist = must_exist;
  r.make_current = true;
  return gui::choose_file(r);
}

std::optional<std::string> get_save_file_name(std::string_view title, const std::vector<filter>& filters,
                                              std::string_view start_dir, std::string_view initial_name) {
  initialize();
  gui::file_request r;
  r.save = true;
  r.title = title;
  r.filters = to_filters(filters);
  r.make_current = false;
  r.initial = initial_path(start_dir, initial_name);
  return gui::choose_file(r);
}

int choose_color(std::string_view title, int initial) {
  initialize();
  const auto c = gui::choose_colour(initial, title);
  // Cancelling gives -1, because 0 is a colour itself, black.
  return c ? *c : -1;
}

int choose_font(int /*win*/, int initial, double angle, std::string_view title) {
  initialize();
  // An initial handle that is 0 or unknown starts the chooser from the default font. The angle is
  // not offered to the user and goes straight into the new font. Confirming makes a new handle
  // even when nothing was changed.
  const font_spec from = font_data(initial);
  gui::font_choice start;
  start.face = from.face;
  start.size = from.size;
  start.bold = from.bold;
  start.italic = from.italic;
  start.underline = from.underline;
  const auto c = gui::choose_font(start, title);
  if (!c) return 0;
  font_spec f;
  f.face = c->face;
  f.size = c->size;
  f.bold = c->bold;
  f.italic = c->italic;
  f.underline = c->underline;
  f.angle = angle;
  return select_font(f);
}

void copy_to_clipboard(std::string_view text) { gui::clipboard_put(text); }
std::string clipboard_text() { return gui::clipboard_get(); }
void start_help(std::string_view path) { gui::show_help(path); }
std::string get_current_directory() { return os::cwd(); }

// PROGRAMS

spawn_result spawn(std::string_view command_line, bool wait) {
  const std::vector<std::string> argv = os::split_command_line(command_line);
  os::start_result r;
  // An empty command line starts nothing and takes the same way as a failed start. A program that
  // did start counts as started whatever its exit code.
  if (!argv.empty()) {
    os::start_options o;
    o.wait = wait;
    r = os::start(argv, o);
  }
  if (r.started) return spawn_result::started;
  std::string text = "Unable to spawn process: %s";
  // The command line is put in by replacement and not by formatting, so percent signs in it stay
  // as they are.
  text.replace(text.find("%s"), 2, std::string(command_line));
  text += " ... Continue?";
  if (message_box(text, "Error diagnosed by RealWin", 4 + 48) == 6) return spawn_result::failed_go_on;
  quit();
  return spawn_result::failed_stop;
}

// Drops the procedures, fonts, dialogs, last answer and quit flag of this layer, so earlier font
// handles no longer count. Windows open in the kit are not closed here.
void reset() { st() = state{}; }

}  // namespace kit::rw
