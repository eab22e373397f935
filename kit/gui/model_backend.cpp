/*
 * Plays a scripted user against a GUI program, with no window drawn. The builder methods of script
 * append steps to one queue, and none of them runs until the program waits, pumps during long work
 * or asks a modal question. wait_events and pump_paint take steps from the front and run their
 * actions; the box, chooser and pop-up methods take the answer waiting there and record what was
 * asked. A step that does not fit ends the run by an exception from fail. Timers follow a virtual
 * clock moved by advance, and external programs are replaced by functions looked up by name.
 */
#include "kit/gui/model_backend.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include "kit/gui/script.h"
#include "kit/draw/draw.h"

namespace kit::model {

namespace {
// Both registration and lookup go through this key, so folder, case and extension do not matter:
// "C:\Tools\Plot.EXE" becomes "plot.exe" and then "plot". A name that is just ".exe" stays as it
// is, because the size must exceed 4.
std::string program_key(std::string name) {
  const std::size_t slash = name.find_last_of("/\\");
  if (slash != std::string::npos) name.erase(0, slash + 1);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.substr(name.size() - 4) == ".exe") name.resize(name.size() - 4);
  return name;
}
const char* kind_name(step::kind_t k) {
  switch (k) {
    case step::action: return "a user action";
    case step::idle: return "idle polls";
    case step::box: return "a message-box answer";
    case step::files: return "a file-chooser answer";
    case step::folder: return "a folder-chooser answer";
    case step::colour: return "a colour-chooser answer";
    case step::font: return "a font-chooser answer";
    case step::popup: return "a pop-up menu choice";
  }
  return "?";
}
}  // namespace

// Callers rely on the throw and go on to use pointers and steps without testing them again. The
// report shows the state as it stands, which is why message_box records its box before checking
// the step.
void model_backend::fail(const std::string& why) const {
  std::ostringstream o;
  o << "GUI script: " << why << "\n  last messages to the program:";
  const auto& h = gui::history();
  if (h.empty()) o << " none";
  for (const auto& m : h) o << "\n    " << gui::describe(m);
  if (!boxes.empty()) {
    const auto& b = boxes.back();
    o << "\n  last box: \"" << b.request.title << "\": " << b.request.text;
  }
  o << "\n  steps left: " << steps.size();
  if (!steps.empty()) o << " (next: " << steps.front().label << ")";
  throw script_failure(o.str());
}

void model_backend::advance(int ms) {
  const long long end = clock_ms + std::max(0, ms);
  for (;;) {
    // The earliest due timer within the interval fires first.
    int id = 0;
    // One past the end means that no timer has been found yet. On a tie the lower id fires first,
    // since the map is walked in id order. With the clock at 100 and a repeating 20 ms timer due
    // at 120, advance(50) fires it at 120 and 140, leaves 160 for later and stops at 150.
    long long when = end + 1;
    for (const auto& [tid, t] : due_)
      if (t <= end && t < when && gui::timer_running(tid)) {
        id = tid;
        when = t;
      }
    if (id == 0) break;
    // The clock stands at the tick while the timer fires, so a timer started from there counts
    // from that moment and can still fall due in this interval.
    clock_ms = when;
    // The next tick is entered before the firing, so that a stop or restart reaching timer_changed
    // meanwhile has the last word. It counts from the due time, which keeps the ticks from
    // drifting.
    const gui::timer_rec* t = gui::timer(id);
    if (t->repeat)
      due_[id] = when + t->ms;
    else
      due_.erase(id);
    gui::timer_fired(id);
  }
  clock_ms = end;
}

// A running timer is given its full period from the present virtual time, so a restart discards
// what had elapsed.
void model_backend::timer_changed(int id) {
  const gui::timer_rec* t = gui::timer(id);
  if (t && t->running)
    due_[id] = clock_ms + t->ms;
  else
    due_.erase(id);
}

// A blocking wait goes on taking actions until one of them queues a message; a poll takes one
// action at most and may return with the queue still empty. The during_work mark is not looked at,
// so a marked step still in front is taken like the others.
void model_backend::wait_events(bool block) {
  for (;;) {
    if (!gui::queued().empty()) return;
    if (steps.empty()) {
      if (!block) fail("the program polls for messages, but the script has run out");
      fail("the program waits for a message, but the script has run out");
    }
    step& s = steps.front();
    switch (s.kind) {
      case step::action: {
        // The action is moved out and its step removed before it runs, because it may lead the
        // program into a nested wait or a box that takes the next steps from this queue. The
        // reference s is dead after pop_front.
        auto act = std::move(s.act);
        steps.pop_front();
        act();
        if (!block) return;
        break;
      }
      case step::idle:
        if (block) {
          steps.pop_front();  // a blocking wait has no idle turns
          break;
        }
        // An idle step of count 3 answers three polls with nothing and is removed on the third.
        if (--s.count <= 0) steps.pop_front();
        return;
      // An answer step cannot serve a wait, since the program has not asked its question yet. A
      // cancel step found here is reported as a file-chooser answer, the kind it carries.
      default:
        fail(std::string("the program waits for a message, but the script expects ") + kind_name(s.kind) +
             " (" + s.label + ")");
    }
  }
}

void model_backend::pump_paint() {
  // The repaint is counted whether or not a step is taken. Just the front step is looked at, so an
  // unmarked one holds back the marked ones behind it.
  ++paints;
  if (steps.empty() || !steps.front().during_work) return;
  step& s = steps.front();
  if (s.kind == step::idle) {
    if (--s.count <= 0) steps.pop_front();
    return;
  }
  if (s.kind != step::action) return;
  auto act = std::move(s.act);
  steps.pop_front();
  act();
}

// Returns the front step without removing it. Callers copy what they need before their pop_front,
// which ends the life of the reference.
const step& model_backend::expect_step(step::kind_t kind, const std::string& what) {
  if (steps.empty()) fail("the program shows " + what + ", but the script has run out");
  // A cancel step is known by its label and fits the choosers and pop-up menus whatever its kind.
  // A box is left out, because it needs a definite button number.
  const bool cancel_any = steps.front().label == "cancel" && kind != step::box;
  if (steps.front().kind != kind && !cancel_any)
    fail("the program shows " + what + ", but the script's next step is " + steps.front().label);
  return steps.front();
}

int model_backend::message_box(const gui::box_request& request) {
  // Entered with answer 0 before the checks, so that a failure report can name this box; the real
  // answer follows once the step is accepted.
  boxes.push_back(box_record{request, 0});
  const std::string what = "the box \"" + request.title + "\": " + request.text;
  const step& s = expect_step(step::box, what);
  if (!s.expect.empty() && request.title.find(s.expect) == std::string::npos &&
      request.text.find(s.expect) == std::string::npos)
    fail(what + ", where the script expects a box with \"" + s.expect + "\"");
  const int a = s.answer;
  steps.pop_front();
  boxes.back().answer = a;
  return a;
}

// The request stays in choosers even when the script fails on it, with confirmed still false. A
// cancel step has no paths, and the empty optional reaches the program as a dismissed chooser. The
// other choosers work the same way.
std::optional<std::vector<std::string>> model_backend::choose_files(const gui::file_request& request) {
  chooser_record r;
  r.kind = chooser_record::files;
  r.request = request;
  choosers.push_back(r);
  const step& s = expect_step(step::files, "a file chooser \"" + request.title + "\"");
  auto p = s.paths;
  steps.pop_front();
  choosers.back().confirmed = p.has_value();
  return p;
}

std::optional<std::string> model_backend::choose_folder(const std::string& title, const std::string& initial) {
  chooser_record r;
  r.kind = chooser_record::folder;
  r.title = title;
  r.initial = initial;
  choosers.push_back(r);
  const step& s = expect_step(step::folder, "a folder chooser \"" + title + "\"");
  std::optional<std::string> p;
  // An empty list of paths counts as a cancel, just like no list.
  if (s.paths && !s.paths->empty()) p = s.paths->front();
  steps.pop_front();
  choosers.back().confirmed = p.has_value();
  return p;
}

std::optional<int> model_backend::choose_colour(int /*rgb*/, const std::string& title) {
  chooser_record r;
  r.kind = chooser_record::colour;
  r.title = title;
  choosers.push_back(r);
  const step& s = expect_step(step::colour, "a colour chooser \"" + title + "\"");
  auto c = s.rgb;
  steps.pop_front();
  choosers.back().confirmed = c.has_value();
  return c;
}

std::optional<gui::font_choice> model_backend::choose_font(const gui::font_choice& initial, const std::string& title) {
  chooser_record r;
  r.kind = chooser_record::font;
  r.title = title;
  r.initial_font = initial;
  choosers.push_back(r);
  const step& s = expect_step(step::font, "a font chooser \"" + title + "\"");
  auto f = s.chosen_font;
  steps.pop_front();
  choosers.back().confirmed = f.has_value();
  return f;
}

int model_backend::popup_menu(int /*win*/, const std::vector<std::string>& items, int /*px*/, int /*py*/) {
  popups.push_back(items);
  const step& s = expect_step(step::popup, "a pop-up menu of " + std::to_string(items.size()) + " items");
  // The answer of a step defaults to 1, so a cancel step has to be turned into 0, or it would pick
  // the first item.
  const int a = s.label == "cancel" ? 0 : s.answer;
  steps.pop_front();
  return a;
}

// The registered function runs to its end inside this call, even when the caller did not ask to
// wait. An empty argument list or an unknown name leaves started false and sets an error text. The
// start is recorded in both cases, and before the function runs, so the function can find its own
// record.
os::start_result model_backend::run_program(const std::vector<std::string>& argv, const os::start_options& o) {
  start_record rec;
  rec.argv = argv;
  rec.dir = o.dir.empty() ? os::cwd() : o.dir;
  rec.wait = o.wait;
  rec.hidden = o.hidden;
  rec.empty_input = o.empty_input;
  rec.output = o.output;
  os::start_result r;
  auto it = argv.empty() ? programs.end() : programs.find(program_key(argv[0]));
  if (it == programs.end()) {
    r.error = "No such file or directory";
    starts.push_back(rec);
    return r;
  }
  rec.started = r.started = true;
  starts.push_back(rec);
  if (o.wait) os::call_wait_hook(os::wait_phase::begin);
  const int code = it->second(argv, rec.dir);
  if (o.wait) {
    // A fake program that pumps (os::call_wait_hook) may have been stopped meanwhile.
    r.stopped = o.stop && o.stop();
    // A stop outranks the code the function returned.
    r.exit_code = r.stopped ? -1 : code;
    os::call_wait_hook(os::wait_phase::end);
  } else if (o.watch_ms > 0) {
    r.ended = true;  // a fake has ended by the time it returns
    r.exit_code = code;
  }
  return r;
}

// SCRIPT

script::script() {
  // What an earlier run left behind is cleared before the new back end goes in. The runner below
  // captures this object's address, so a script must stay where it was built until its destructor
  // runs.
  gui::stop();
  draw::reset();
  gui::install_backend(&m_);
  os::set_process_runner([this](const std::vector<std::string>& a, const os::start_options& o) {
    return m_.run_program(a, o);
  });
}

script::~script() {
  // The GUI is stopped while m_ is still installed. The back end and the runner are then taken
  // out, because both refer to members that die with this object.
  gui::stop();
  draw::reset();
  gui::install_backend(nullptr);
  os::set_process_runner({});
}

// The act runs later, when the program waits or pumps. The methods below therefore capture their
// arguments by value and test windows and dialogs inside the lambda, not while the script is being
// written.
script& script::add(std::string label, std::function<void()> act) {
  step s;
  s.kind = step::action;
  s.label = std::move(label);
  s.act = std::move(act);
  m_.steps.push_back(std::move(s));
  return *this;
}

// Each page on the way up must be the tab chosen in its parent, the outermost dialog must be
// shown, and the control must be enabled. The shown flag is read on the outermost dialog, not on
// the pages.
void script::reachable(int dlg, int ctl) const {
  const gui::dialog_rec* d = gui::dialog(dlg);
  if (!d) m_.fail("dialog " + std::to_string(dlg) + " is not loaded");
  const gui::dialog_rec* top = d;
  while (top->parent != 0) {
    const gui::dialog_rec* p = gui::dialog(top->parent);
    if (!p) break;
    bool current = false;
    for (const auto& f : p->fields)
      if (f.spec.kind == res::control_kind::tabs && f.choice == top->id) current = true;
    if (!current) m_.fail("page " + std::to_string(top->id) + " is not the tab shown");
    top = p;
  }
  if (!top->shown) m_.fail("dialog " + std::to_string(top->id) + " is not shown");
  const gui::field_rec* f = d->find(ctl);
  if (!f) m_.fail("dialog " + std::to_string(dlg) + " has no control " + std::to_string(ctl));
  if (f->state != gui::field_state::enabled)
    m_.fail("control " + std::to_string(ctl) + " of dialog " + std::to_string(dlg) + " is disabled or hidden");
}

script& script::command(int cmd, int win) {
  return add("command " + std::to_string(cmd), [this, cmd, win] {
    if (!gui::window_exists(win)) m_.fail("command " + std::to_string(cmd) + ": window " + std::to_string(win) + " is not open");
    if (!gui::command(cmd).enabled) m_.fail("command " + std::to_string(cmd) + " is greyed");
    gui::user_command(win, cmd);
  });
}
script& script::button(int dlg, int button) {
  return add("button " + std::to_string(button) + " of dialog " + std::to_string(dlg), [this, dlg, button] {
    reachable(dlg, button);
    gui::user_button(dlg, button);
  });
}
script& script::type(int dlg, int ctl, std::string text) {
  return add("type into " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, text] {
    reachable(dlg, ctl);
    // The control exists here, since reachable would have thrown; a read-only field can still be
    // enabled and needs its own test.
    if (gui::dialog(dlg)->find(ctl)->spec.read_only) m_.fail("control " + std::to_string(ctl) + " is read-only");
    gui::user_text(dlg, ctl, text);
  });
}
script& script::check(int dlg, int ctl, bool on) {
  return add("check " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, on] {
    reachable(dlg, ctl);
    gui::user_check(dlg, ctl, on);
  });
}
script& script::radio(int dlg, int ctl) {
  return add("radio " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl] {
    reachable(dlg, ctl);
    gui::user_radio(dlg, ctl);
  });
}
script& script::choose(int dlg, int ctl, int position) {
  return add("choose in " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, position] {
    reachable(dlg, ctl);
    // Positions count from 1: a list of 5 items takes 1 to 5, an empty one takes none.
    if (position < 1 || position > static_cast<int>(gui::get_items(dlg, ctl).size()))
      m_.fail("control " + std::to_string(ctl) + " has no item " + std::to_string(position));
    gui::user_choice(dlg, ctl, position);
  });
}
script& script::choose_many(int dlg, int ctl, std::vector<int> positions) {
  return add("choose in " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, positions] {
    reachable(dlg, ctl);
    gui::user_chosen(dlg, ctl, positions);
  });
}
script& script::tab(int dlg, int ctl, int page) {
  return add("tab " + std::to_string(page) + " of " + std::to_string(dlg), [this, dlg, ctl, page] {
    reachable(dlg, ctl);
    const gui::field_rec* f = gui::dialog(dlg)->find(ctl);
    // The page is a dialog number listed by the tab control, not a position.
    if (std::find(f->spec.pages.begin(), f->spec.pages.end(), page) == f->spec.pages.end())
      m_.fail("tab control " + std::to_string(ctl) + " has no page " + std::to_string(page));
    if (std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) != f->disabled_pages.end())
      m_.fail("page " + std::to_string(page) + " is disabled");
    gui::user_tab(dlg, ctl, page);
  });
}
script& script::slide(int dlg, int ctl, int value) {
  return add("slide " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, value] {
    reachable(dlg, ctl);
    gui::user_bar(dlg, ctl, value);
  });
}
script& script::select_tree(int dlg, int ctl, int id) {
  return add("select tree item " + std::to_string(id), [this, dlg, ctl, id] {
    reachable(dlg, ctl);
    gui::user_tree_select(dlg, ctl, id);
  });
}
script& script::cell(int dlg, int ctl, int col, int row, std::string text) {
  return add("cell " + std::to_string(col) + "," + std::to_string(row), [this, dlg, ctl, col, row, text] {
    reachable(dlg, ctl);
    const gui::grid_rec* g = gui::grid(dlg, ctl);
    // The pointer is tested first, because the later tests read through it. Columns and rows count
    // from 1, while cells is indexed from 0 and by row first: column 2 of row 3 is cells[2][1].
    if (!g || col < 1 || row < 1 || col > g->columns_count() || row > g->rows()) m_.fail("no such cell");
    if (g->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].read_only)
      m_.fail("cell " + std::to_string(col) + "," + std::to_string(row) + " is read-only");
    gui::user_cell_enter(dlg, ctl, col, row);
    gui::user_cell_text(dlg, ctl, col, row, text);
  });
}
script& script::cell_check(int dlg, int ctl, int col, int row, bool on) {
  return add("cell check " + std::to_string(col) + "," + std::to_string(row), [this, dlg, ctl, col, row, on] {
    reachable(dlg, ctl);
    gui::user_cell_enter(dlg, ctl, col, row);
    gui::user_cell_check(dlg, ctl, col, row, on);
  });
}
script& script::enter_cell(int dlg, int ctl, int col, int row) {
  return add("enter cell " + std::to_string(col) + "," + std::to_string(row), [this, dlg, ctl, col, row] {
    reachable(dlg, ctl);
    gui::user_cell_enter(dlg, ctl, col, row);
  });
}
script& script::focus(int dlg, int left, int entered) {
  return add("focus " + std::to_string(left) + " -> " + std::to_string(entered), [this, dlg, left, entered] {
    reachable(dlg, entered);
    gui::user_focus(dlg, left, entered);
  });
}
script& script::mouse(int win, gui::msg_kind kind, int button, int px, int py) {
  return add("mouse", [this, win, kind, button, px, py] {
    if (!gui::window_exists(win)) m_.fail("mouse: window " + std::to_string(win) + " is not open");
    gui::user_mouse(win, kind, button, px, py);
  });
}
script& script::drag(int win, int x1, int y1, int x2, int y2, int moves) {
  return add("drag", [this, win, x1, y1, x2, y2, moves] {
    if (!gui::window_exists(win)) m_.fail("drag: window " + std::to_string(win) + " is not open");
    gui::user_mouse(win, gui::msg_kind::mouse_down, 1, x1, y1);
    // Multiplying before dividing puts the last move exactly on the end point: x from 10 to 20 in
    // 3 moves gives 13, 16 and 20.
    const int n = std::max(1, moves);
    for (int i = 1; i <= n; ++i)
      gui::user_mouse(win, gui::msg_kind::mouse_move, 0, x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n);
    gui::user_mouse(win, gui::msg_kind::mouse_up, 1, x2, y2);
  });
}
script& script::mouse_field(int dlg, int ctl, gui::msg_kind kind, int button, int px, int py) {
  return add("mouse on field " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, kind, button, px, py] {
    reachable(dlg, ctl);
    gui::user_field_mouse(dlg, ctl, kind, button, px, py);
  });
}
script& script::drag_field(int dlg, int ctl, int x1, int y1, int x2, int y2, int moves) {
  return add("drag on field " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, x1, y1, x2, y2, moves] {
    reachable(dlg, ctl);
    gui::user_field_mouse(dlg, ctl, gui::msg_kind::mouse_down, 1, x1, y1);
    const int n = std::max(1, moves);
    for (int i = 1; i <= n; ++i)
      gui::user_field_mouse(dlg, ctl, gui::msg_kind::mouse_move, 0, x1 + (x2 - x1) * i / n, y1 + (y2 - y1) * i / n);
    gui::user_field_mouse(dlg, ctl, gui::msg_kind::mouse_up, 1, x2, y2);
  });
}
script& script::expose_field(int dlg, int ctl) {
  return add("expose field", [dlg, ctl] { gui::user_field_expose(dlg, ctl); });
}
script& script::resize_field(int dlg, int ctl, int width, int height) {
  return add("resize field", [dlg, ctl, width, height] { gui::user_field_resize(dlg, ctl, width, height); });
}
script& script::mark_text(int win, std::size_t from, std::size_t to) {
  return add("mark text", [this, win, from, to] {
    const gui::window_rec* w = gui::window(win);
    if (!w || !w->view.open) m_.fail("mark text: window " + std::to_string(win) + " shows no text");
    gui::user_mark(win, from, to);
  });
}
script& script::key(int win, int code) {
  return add("key " + std::to_string(code), [win, code] { gui::user_key(win, code); });
}
script& script::type_line(int win, std::string text) {
  return add("type a line into window " + std::to_string(win), [this, win, text] {
    const gui::window_rec* w = gui::window(win);
    if (!w) m_.fail("type a line: window " + std::to_string(win) + " is not open");
    if (!w->view.open || !w->view.input_line) m_.fail("window " + std::to_string(win) + " has no input field");
    gui::user_line(win, text);
  });
}
script& script::spin(int dlg, int ctl, int clicks, bool large) {
  return add("spin " + std::to_string(dlg) + "/" + std::to_string(ctl), [this, dlg, ctl, clicks, large] {
    reachable(dlg, ctl);
    if (gui::dialog(dlg)->find(ctl)->spec.kind != res::control_kind::integer)
      m_.fail("control " + std::to_string(ctl) + " is not an integer field");
    gui::user_spin(dlg, ctl, clicks, large);
  });
}
// Marks the step added last, so it must follow that step directly in the chain. In a wrong place
// it throws while the script is being built. A marked idle uses up one count per pump.
script& script::in_work() {
  if (m_.steps.empty() || (m_.steps.back().kind != step::action && m_.steps.back().kind != step::idle))
    throw std::logic_error("in_work follows a user's action or idle");
  m_.steps.back().during_work = true;
  m_.steps.back().label += " (during the work)";
  return *this;
}

script& script::close(int win) {
  return add("close window " + std::to_string(win), [this, win] {
    if (!gui::window_exists(win)) m_.fail("close: window " + std::to_string(win) + " is not open");
    gui::user_close(win);
  });
}
script& script::resize(int win, int width, int height) {
  return add("resize", [win, width, height] { gui::user_resize(win, width, height); });
}
script& script::expose(int win) {
  return add("expose", [win] { gui::user_expose(win); });
}
script& script::advance(int ms) {
  return add("advance " + std::to_string(ms) + " ms", [this, ms] { m_.advance(ms); });
}
script& script::idle(int polls) {
  step s;
  s.kind = step::idle;
  s.label = "idle";
  s.count = std::max(1, polls);
  m_.steps.push_back(std::move(s));
  return *this;
}
// The function runs in its turn among the actions, so it sees the state the earlier steps have
// produced.
script& script::then(std::function<void()> fn) { return add("check", std::move(fn)); }

script& script::answer(int button, std::string expect) {
  step s;
  s.kind = step::box;
  // The label quotes expect and so has to be built before expect is moved into the step.
  s.label = "answer " + std::to_string(button) + (expect.empty() ? std::string() : " to \"" + expect + "\"");
  s.answer = button;
  s.expect = std::move(expect);
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::pick_files(std::vector<std::string> paths) {
  step s;
  s.kind = step::files;
  s.label = "pick files";
  s.paths = std::move(paths);
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::pick_file(std::string path) { return pick_files({std::move(path)}); }
script& script::pick_folder(std::string path) {
  step s;
  s.kind = step::folder;
  s.label = "pick folder " + path;
  s.paths = std::vector<std::string>{std::move(path)};
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::pick_colour(int rgb) {
  step s;
  s.kind = step::colour;
  s.label = "pick colour";
  s.rgb = rgb;
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::pick_font(gui::font_choice font) {
  step s;
  s.kind = step::font;
  s.label = "pick font " + font.face;
  s.chosen_font = std::move(font);
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::cancel() {
  // Cancels whichever chooser comes next: the step takes the kind the program asks for.
  step s;
  s.kind = step::files;
  // expect_step compares this exact text, so the two must change together. The optionals stay
  // unset, which the choosers pass on as a dismissal.
  s.label = "cancel";
  m_.steps.push_back(std::move(s));
  return *this;
}
script& script::pick_popup(int item) {
  step s;
  s.kind = step::popup;
  s.label = "pop-up item " + std::to_string(item);
  s.answer = item;
  m_.steps.push_back(std::move(s));
  return *this;
}
// A second function under the same key replaces the first.
script& script::program(std::string name, fake_program fn) {
  m_.programs[program_key(std::move(name))] = std::move(fn);
  return *this;
}
void script::screen(int width, int height) { m_.screen_px = {width, height}; }

}  // namespace kit::model
