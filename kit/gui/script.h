// script: drives a GUI program through the in-memory model in tests.
//
//   kit::model::script s;                 // installs the model for this scope
//   s.command(40001)                       // File / Open ...
//    .pick_file(dir + "/job.pcr")          // ... the file chooser answers
//    .type(102, 1002, "P 21/c")            // the user types into a field
//    .button(102, 1)                       // and presses OK
//    .answer(1, "Re-load")                 // a box whose title or text holds "Re-load": Yes
//    .close(0);                            // close request of the root window
//   run_program();
//   EXPECT_EQ(kit::gui::status_text(0, 2), "...");
//
// Steps are taken in order: the user's actions whenever the program waits for a
// message, answers whenever it shows a box or a chooser. A step the program does
// not come to, or a box where the script has an action, stops the run with a
// kit::model::script_failure that lists the last messages. The user can only
// reach what is there: a command that is greyed, a field that is disabled or
// hidden, or a dialog that is not shown stops the run too.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "kit/gui/model_backend.h"

namespace kit::model {

class script {
 public:
  // Installs a fresh model back end (and the fake program runner) and clears
  // the kit's state; the destructor stops the kit and restores both.
  script();
  ~script();
  script(const script&) = delete;
  script& operator=(const script&) = delete;

  // THE USER'S ACTIONS
  script& command(int cmd, int win = 0);
  script& button(int dlg, int button);
  script& type(int dlg, int ctl, std::string text);        // edit, integer, real, text fields
  script& check(int dlg, int ctl, bool on);
  script& radio(int dlg, int ctl);
  script& choose(int dlg, int ctl, int position);          // combo or list
  script& choose_many(int dlg, int ctl, std::vector<int> positions);
  script& tab(int dlg, int ctl, int page);
  script& slide(int dlg, int ctl, int value);               // track bar
  script& select_tree(int dlg, int ctl, int id);
  script& cell(int dlg, int ctl, int col, int row, std::string text);
  script& cell_check(int dlg, int ctl, int col, int row, bool on);
  script& enter_cell(int dlg, int ctl, int col, int row);
  script& focus(int dlg, int left, int entered);            // the user moves between fields
  script& mouse(int win, gui::msg_kind kind, int button, int px, int py);
  // A left-button drag from (x1, y1) to (x2, y2): press, `moves` moves, release.
  script& drag(int win, int x1, int y1, int x2, int y2, int moves = 4);
  // The same on a dialog's GL field (pixels from its top left corner), and
  // the field exposed or given a new size.
  script& mouse_field(int dlg, int ctl, gui::msg_kind kind, int button, int px, int py);
  script& drag_field(int dlg, int ctl, int x1, int y1, int x2, int y2, int moves = 4);
  script& expose_field(int dlg, int ctl);
  script& resize_field(int dlg, int ctl, int width, int height);
  // The user marks bytes [from, to) of a window's text with the mouse.
  script& mark_text(int win, std::size_t from, std::size_t to);
  script& key(int win, int code);
  script& type_line(int win, std::string text);            // a line entered in a window's input field
  script& spin(int dlg, int ctl, int clicks, bool large = false);  // spin arrows of an integer field
  script& close(int win);
  script& resize(int win, int width, int height);
  script& expose(int win);
  script& advance(int ms);                                 // virtual time passes: timers fire
  script& idle(int polls = 1);                             // polls that find nothing
  script& then(std::function<void()> fn);                  // runs when the program next waits
  // The step just added comes during long work instead: at the program's next
  // pump (gui::pump), one step a pump (an idle step lets that many pumps pass).
  //   s.command(1).idle(3).in_work().close(0).in_work().answer(1, "Stop");
  script& in_work();

  // ANSWERS TO THE PROGRAM'S QUESTIONS
  // The next box: button 1 (OK, Yes) or 2 (Cancel, No), or 3 (the Cancel of a
  // Yes/No/Cancel box); expect, when given,
  // must be part of the box's title or text.
  script& answer(int button = 1, std::string expect = {});
  script& pick_files(std::vector<std::string> paths);
  script& pick_file(std::string path);
  script& pick_folder(std::string path);
  script& pick_colour(int rgb);
  script& pick_font(gui::font_choice font);
  script& cancel();                                        // the next chooser (or pop-up menu) is cancelled
  script& pick_popup(int item);                            // the next pop-up menu: item (1-based; 0 dismisses)

  // OUTSIDE PROGRAMS: started by name (the argument vector's first item without
  // its folder and ".exe", any letter case); an unknown name fails to start.
  script& program(std::string name, fake_program fn);

  void screen(int width, int height);

  // RECORDS
  const std::vector<box_record>& boxes() const { return m_.boxes; }
  const std::vector<chooser_record>& choosers() const { return m_.choosers; }
  const std::vector<start_record>& starts() const { return m_.starts; }
  const std::vector<std::string>& helps() const { return m_.helps; }
  const std::vector<std::vector<std::string>>& popups() const { return m_.popups; }
  // Repaints the kit asked for (gui::pump, the waits for started programs).
  int paints() const { return m_.paints; }
  std::size_t steps_left() const { return m_.steps.size(); }
  bool done() const { return m_.steps.empty(); }
  model_backend& model() { return m_; }

 private:
  model_backend m_;
  script& add(std::string label, std::function<void()> act);
  void reachable(int dlg, int ctl) const;
};

}  // namespace kit::model
