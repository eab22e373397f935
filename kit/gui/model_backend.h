// model_backend: the in-memory back end. No window is drawn; the user's actions
// come from a script of steps, taken in order whenever the program waits, and
// the program's own modal questions (boxes, choosers) are answered by steps of
// the same script. When the program needs a step the script does not have, the
// run stops with script_failure (a report of the last messages), never a hang.
//
// Tests use it through kit::model::script (kit/gui/script.h).
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kit/gui/backend.h"
#include "kit/os/os.h"

namespace kit::model {

// Thrown out of the program's wait when the script cannot go on.
struct script_failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct box_record {
  gui::box_request request;
  int answer = 0;
};
struct chooser_record {
  enum kind_t { files, folder, colour, font } kind = files;
  gui::file_request request;     // files
  std::string title, initial;    // folder, colour and font
  gui::font_choice initial_font; // font
  bool confirmed = false;
};
struct start_record {
  std::vector<std::string> argv;
  std::string dir;
  bool wait = false, hidden = false, started = false, empty_input = false;
  std::string output;  // the file its standard output and error go to ("" none)
};
using fake_program = std::function<int(const std::vector<std::string>& argv, const std::string& dir)>;

struct step {
  enum kind_t { action, idle, box, files, folder, colour, font, popup } kind = action;
  std::string label;                       // for reports
  std::function<void()> act;               // action: applies the user's action
  int count = 1;                           // idle: polls that find nothing
  int answer = 1;                          // box; popup: the item (0 dismissed)
  std::string expect;                      // box: part of its title or text
  std::optional<std::vector<std::string>> paths;  // files / folder (first); nullopt = cancel
  std::optional<int> rgb;                  // colour; nullopt = cancel
  std::optional<gui::font_choice> chosen_font;  // font; nullopt = cancel
  bool during_work = false;                // action, idle: taken by a pump of long work (one a pump)
};

class model_backend : public gui::backend {
 public:
  std::deque<step> steps;
  std::vector<box_record> boxes;
  std::vector<chooser_record> choosers;
  std::vector<start_record> starts;
  std::vector<std::string> helps;
  std::vector<std::vector<std::string>> popups;  // the items of each pop-up menu shown
  std::map<std::string, fake_program> programs;  // by lower-case base name
  gui::size screen_px{1600, 1200};
  long long clock_ms = 0;                        // the virtual clock of timers
  int paints = 0;                                // repaints asked for (a pump, a wait for a program)

  // Stops the run with a report: why, the last messages, the steps left.
  [[noreturn]] void fail(const std::string& why) const;
  // Moves the virtual clock, firing due timers in time order.
  void advance(int ms);
  // The runner that stands in for real programs.
  os::start_result run_program(const std::vector<std::string>& argv, const os::start_options& o);

  gui::size screen() override { return screen_px; }
  void stopping() override { due_.clear(); }
  void wait_events(bool block) override;
  void timer_changed(int id) override;
  int message_box(const gui::box_request& request) override;
  std::optional<std::vector<std::string>> choose_files(const gui::file_request& request) override;
  std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) override;
  std::optional<int> choose_colour(int rgb, const std::string& title) override;
  std::optional<gui::font_choice> choose_font(const gui::font_choice& initial, const std::string& title) override;
  void show_help(const std::string& path) override { helps.push_back(path); }
  // A repaint; the user's actions marked during_work come now, one a pump.
  void pump_paint() override;
  std::optional<gui::lock_keys_state> locks;  // what the keyboard's lock lights say (none: unknown)
  std::optional<gui::lock_keys_state> lock_keys() override { return locks; }
  int popup_menu(int win, const std::vector<std::string>& items, int px, int py) override;

 private:
  std::map<int, long long> due_;  // timer id -> virtual time of its next tick
  const step& expect_step(step::kind_t kind, const std::string& what);
};

}  // namespace kit::model
