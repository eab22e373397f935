// The window build of the messages, on the scripted model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/units.h"
#include "kit/gui/script.h"
#include "text/io_messages.h"

namespace gui = kit::gui;
namespace fs = std::filesystem;
using kit::model::script;

namespace {
// Runs the message functions against a scripted model, which supplies the answers to their boxes
// and records what was shown. The tests queue answers in s, call a message function, then compare
// the recorded box, the text copied to a unit or the contents of the info window. The handle of
// that window outlives a test and one test ends with it open, so the set-up closes it before
// starting the kit again.
class io_window : public ::testing::Test {
 protected:
  script s;
  void SetUp() override {
    close_scroll_window();
    gui::start(kit::res::bundle{});
  }
};

// Closes the unit before reading, so that text still buffered reaches the file; the caller needs a
// new unit for its next message. Binary mode keeps line ends as written.
std::string unit_file(int unit) {
  const std::string p = unit_path(unit);
  unit_close(unit);
  std::ifstream in(p, std::ios::binary);
  std::stringstream t;
  t << in.rdbuf();
  return t.str();
}
int open_scratch_unit(const char* name) {
  const fs::path p = fs::temp_directory_path() / (std::string("io_window_") + name + std::to_string(::getpid()));
  const int u = unit_find_free(20);
  // EXPECT, because ASSERT returns no value and cannot stand in a function that returns one.
  EXPECT_TRUE(unit_open(u, p.string(), unit_mode::write));
  return u;
}
}  // namespace

TEST_F(io_window, boxes_carry_their_titles_icons_and_buttons) {
  struct row {
    // Lambdas without captures convert to this plain pointer.
    void (*show)();
    const char* title;
    gui::box_icon icon;
    gui::box_buttons buttons;
  };
  const row rows[] = {
      {[] { error_message("bad cell"); }, "Error Message", gui::box_icon::exclamation, gui::box_buttons::ok},
      {[] { warning_message("bad cell"); }, "Warning Message", gui::box_icon::exclamation, gui::box_buttons::ok},
      {[] { info_message("bad cell"); }, "Information Message", gui::box_icon::information, gui::box_buttons::ok},
      {[] { question_message("bad cell", "Go on?"); }, "Go on?", gui::box_icon::question, gui::box_buttons::yes_no},
      {[] { stop_message("bad cell", "Stop?"); }, "Stop?", gui::box_icon::stop, gui::box_buttons::yes_no},
      {[] { question_message("bad cell"); }, "", gui::box_icon::question, gui::box_buttons::yes_no},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.title);
    // Queued before the call, which takes its answer while it runs.
    s.answer(1);
    r.show();
    const auto& b = s.boxes().back();
    EXPECT_EQ(b.request.title, r.title);
    EXPECT_EQ(b.request.text, "bad cell");
    EXPECT_EQ(b.request.icon, r.icon);
    EXPECT_EQ(b.request.buttons, r.buttons);
    EXPECT_EQ(b.request.default_button, 1);
  }
  s.answer(2);
  // The title of 100 letters is cut to its first 80.
  question_message("Overwrite?", std::string(100, 't'));
  EXPECT_EQ(s.boxes().back().request.title, std::string(80, 't'));
  EXPECT_EQ(gui::box_answer(), 2);  // the caller reads the answer from the kit
}

TEST_F(io_window, copies_go_to_the_unit_after_the_box) {
  int u = open_scratch_unit("err");
  // One answer for each of the three boxes below.
  s.answer().answer().answer();
  error_message("No phase", u);
  // The error's copy ends with a line of two blanks that the warning's lacks.
  EXPECT_EQ(unit_file(u), " ****\n **** ERROR: No phase\n ****\n  \n");
  u = open_scratch_unit("warn");
  warning_message("Few points ", u);
  EXPECT_EQ(unit_file(u), " ****\n **** WARNING: Few points \n ****\n");
  u = open_scratch_unit("info");
  info_message("Done", u, 1);
  EXPECT_EQ(unit_file(u), "  \n  Done\n  \n");

  std::string out;
  unit_capture_stdout(&out);
  s.answer();
  error_message("No unit: the box only");
  // Ends the capture before out, a local, goes away.
  unit_capture_stdout(nullptr);
  EXPECT_EQ(out, "");
}

TEST_F(io_window, the_info_window_collects_lines) {
  // An odd height shows the rounding: 801 / 2 = 400.5 gives 401.
  s.screen(1000, 801);
  EXPECT_EQ(info_window_handle, -1);
  write_scroll_text(" first line   ", 1);
  ASSERT_GT(info_window_handle, 0);
  // Kept because closing resets the shared handle to -1.
  const int h = info_window_handle;
  const gui::window_rec* w = gui::window(h);
  EXPECT_EQ(w->spec.title, "Info Window");
  EXPECT_EQ(w->spec.height, 401);  // half the screen, rounded
  EXPECT_EQ(w->spec.width, 800);   // the kit's default width
  EXPECT_TRUE(w->view.open);
  EXPECT_TRUE(w->view.read_only);
  EXPECT_TRUE(w->view.input_line);
  write_scroll_text("", 0);  // the kind is read only when the window opens
  EXPECT_TRUE(gui::window(h)->view.input_line);
  // Leading blanks stay, trailing ones go, and an empty text still adds a line.
  EXPECT_EQ(gui::editor_text(h), " first line\r\n\r\n");

  close_scroll_window();
  EXPECT_EQ(info_window_handle, -1);
  EXPECT_FALSE(gui::window_exists(h));
  close_scroll_window();  // nothing open: nothing happens
  EXPECT_TRUE(gui::windows().empty());
  write_scroll_text("again");
  EXPECT_EQ(gui::editor_text(info_window_handle), "again\r\n");  // a new, empty window
  EXPECT_FALSE(gui::window(info_window_handle)->view.input_line);

  // Closed behind the module's back: the next line opens a new window.
  gui::close_window(info_window_handle);
  write_scroll_text("after");
  ASSERT_TRUE(gui::window_exists(info_window_handle));
  EXPECT_EQ(gui::editor_text(info_window_handle), "after\r\n");

  // Without this close the open window would take the line and the new kind would be ignored.
  close_scroll_window();
  write_scroll_text("no editor", 2);  // other kinds open the window without an editor
  EXPECT_FALSE(gui::window(info_window_handle)->view.open);
}
