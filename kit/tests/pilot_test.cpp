// The pilot program driven through the model from start to exit: a menu, a
// dialog with its own loop, a modal box, the messages and the Info Window.
#include <gtest/gtest.h>

#include "kit/gui/script.h"
#include "pilot.h"
#include "text/io_messages.h"

namespace gui = kit::gui;
using kit::model::script;
using kit::model::script_failure;

namespace {
constexpr int dlg_check = 102;
}

TEST(kit_pilot, runs_from_start_to_exit) {
  script s;
  close_scroll_window();
  s.then([] {
     // Start-up: the root window with its menu and a two-part status bar.
     ASSERT_TRUE(gui::window_exists(0));
     EXPECT_EQ(gui::window(0)->spec.title, "Pilot");
     EXPECT_EQ(gui::window(0)->spec.menu, 30001);
     EXPECT_EQ(gui::window(0)->status.size(), 2u);
   })
      .command(40001)                      // File / Check symbol...
      .then([] { EXPECT_EQ(gui::get_text(dlg_check, 1002), "P 1"); })
      .type(dlg_check, 1002, "P 21/c")
      .type(dlg_check, 1003, "231")         // out of range
      .check(dlg_check, 1004, true)
      .then([] { EXPECT_EQ(gui::get_text(dlg_check, 1001), "Space group symbol (logged)"); })
      .button(dlg_check, 1)
      .answer(1, "from 1 to 230")          // the error box; the dialog stays
      .command(40004)                      // the root's menu is not served meanwhile
      .type(dlg_check, 1003, "14")
      .button(dlg_check, 1)
      .then([] {
        EXPECT_FALSE(gui::dialog_loaded(dlg_check));
        EXPECT_EQ(gui::status_text(0, 1), "Checked: P 21/c");
        EXPECT_EQ(gui::status_text(0, 2), "Checks: 1");
        ASSERT_GT(info_window_handle, 0);
        EXPECT_EQ(gui::editor_text(info_window_handle), " Symbol: P 21/c   Number: 14\r\n");
      })
      .command(40004)                      // About: a modal dialog
      .button(103, 1)
      .command(40001)
      .button(dlg_check, 2)                // Cancel: nothing written
      .close(0)                            // the close box asks first
      .answer(2, "Quit the pilot?")
      .command(40003)                      // File / Exit
      .answer(1, "Quit the pilot?");
  EXPECT_EQ(pilot_run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(gui::started());
  ASSERT_EQ(s.boxes().size(), 3u);
  EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
  EXPECT_EQ(s.boxes()[1].request.title, "Pilot");
  EXPECT_EQ(info_window_handle, -1);
}

TEST(kit_pilot, a_script_that_ends_too_soon_fails_with_the_last_messages) {
  script s;
  s.command(40001).type(dlg_check, 1003, "12");
  try {
    pilot_run();
    FAIL() << "the pilot returned without being told to";
  } catch (const script_failure& e) {
    const std::string w = e.what();
    EXPECT_NE(w.find("command 40001 (source 0)"), std::string::npos) << w;
    EXPECT_NE(w.find("script has run out"), std::string::npos) << w;
  }
}
