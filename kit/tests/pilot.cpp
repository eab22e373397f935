// The pilot program: File / Check symbol opens dialog 102 with its own loop;
// a valid entry is written to the Info Window and the status bar; Exit and the
// root window's close box ask before quitting.
#include "pilot.h"

#include <string>

#include "kit/gui/gui.h"
#include "text/io_messages.h"

// Two nested loops read the same message stream: the root loop in pilot_run dispatches menu
// commands, and check_symbol takes over the reading until its dialog ends. Accepted entries are
// counted in checks_done, which outlives each dialog and restarts at zero with each run. Once
// gui::start has succeeded, both ways out close the Info Window before gui::stop.
const kit::res::embedded& pilot_resources();

namespace {
namespace gui = kit::gui;

constexpr int menu_main = 30001;
constexpr int cmd_check = 40001, cmd_close_info = 40002, cmd_exit = 40003, cmd_about = 40004;
constexpr int dlg_check = 102, dlg_about = 103;
constexpr int fld_symbol = 1002, fld_number = 1003, fld_to_info = 1004;

int checks_done = 0;

// The dialog's own loop; returns when OK took valid values or Cancel was pressed.
void check_symbol() {
  gui::load_dialog(dlg_check);
  gui::show_dialog(dlg_check, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // wait_message has already taken the message, so it is dropped here: About (40004) chosen now
    // does not open later.
    if (m.source != dlg_check) continue;  // other windows wait until the dialog is done
    if (m.kind == gui::msg_kind::field_changed && m.v1 == fld_to_info) {
      gui::put_text(dlg_check, 1001, gui::get_check(dlg_check, fld_to_info) ? "Space group symbol (logged)"
                                                                               : "Space group symbol");
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // Cancel leaves before any field is read, so count and status bar stay as they were, but the
    // clean-up after the loop still runs.
    if (m.v1 == 2) break;
    if (m.v1 != 1) continue;
    const std::string symbol = gui::get_text(dlg_check, fld_symbol);
    const auto number = gui::get_integer(dlg_check, fld_number);
    // No value comes back for an entry such as 231; the dialog stays open and the check is not
    // counted.
    if (!number) {
      error_message("The number must be an integer from 1 to 230");
      continue;
    }
    ++checks_done;
    if (gui::get_check(dlg_check, fld_to_info))
      write_scroll_text(" Symbol: " + symbol + "   Number: " + std::to_string(*number) + "   ");
    gui::status_text(0, 1, "Checked: " + symbol);
    gui::status_text(0, 2, "Checks: " + std::to_string(checks_done));
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_check);
}

bool confirm_exit() {
  question_message("Quit the pilot?", "Pilot");
  // Reads the answer to the box just shown; anything but 1 keeps the program running.
  return gui::box_answer() == 1;
}
}  // namespace

int pilot_run() {
  if (!gui::start(pilot_resources())) return 1;
  checks_done = 0;
  gui::window_spec spec;
  spec.title = "Pilot";
  spec.width = 800;
  spec.height = 600;
  spec.menu = menu_main;
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {6000, -1});
  for (;;) {
    const gui::msg m = gui::wait_message();
    // Must precede the source test below, which would discard this window's close request.
    if (m.source == info_window_handle && m.kind == gui::msg_kind::close_request) {
      close_scroll_window();
      continue;
    }
    if (m.source != 0) continue;
    if (m.kind == gui::msg_kind::close_request) {
      if (confirm_exit()) break;
      continue;
    }
    if (m.kind != gui::msg_kind::command) continue;
    switch (m.v1) {
      case cmd_check: check_symbol(); break;
      case cmd_close_info: close_scroll_window(); break;
      case cmd_about:
        gui::load_dialog(dlg_about);
        gui::show_dialog(dlg_about, gui::show_mode::modal);
        gui::unload_dialog(dlg_about);
        break;
      case cmd_exit:
        // A break here would leave only the switch, so this path cleans up and returns itself.
        if (confirm_exit()) {
          close_scroll_window();
          gui::stop();
          return 0;
        }
        break;
      default: break;
    }
  }
  close_scroll_window();
  gui::stop();
  return 0;
}
