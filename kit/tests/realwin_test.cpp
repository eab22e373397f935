// The call-back layer and the core facilities it needs (typed lines, spin
// steps, pop-up menus, clipboard, multiple file choices), on the scripted model.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

namespace gui = kit::gui;
namespace rw = kit::rw;
namespace fs = std::filesystem;
using kit::model::script;
using kit::model::script_failure;

// Defined outside this file. The spin test below starts the gui with it, because that test needs
// dialog 110 and its ranged field 1003.
const kit::res::embedded& fields_resources();

namespace {

// Holds the scripted model for one test. The script is a member, so it is built before SetUp runs
// and destroyed after TearDown. Both resets therefore happen while the model is still there, and
// windows, handlers and fonts of one test do not reach the next.
class realwin : public ::testing::Test {
 protected:
  script s;
  void SetUp() override { rw::reset(); }
  void TearDown() override { rw::reset(); }
};

// Sets the title and leaves the rest at its defaults, so the window takes scroll text and has no
// menu, status fields or mouse procedure until a test adds them. The message box test relies on
// this title as the fallback caption.
rw::window_spec main_spec() {
  rw::window_spec w;
  w.title = "Vexmira";
  return w;
}

// Makes an empty directory for one test. The process id in the name keeps test processes running
// side by side apart, and the removal first clears what an earlier process with the same id may
// have left. The caller removes the directory at the end.
fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("kit_rw_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

}  // namespace

TEST_F(realwin, menu_items_reach_their_procedures_and_the_handler) {
  std::vector<std::string> log;
  rw::window_spec w = main_spec();
  // The entries are filled by position: after the label, hint and number, the fourth value greys
  // the item and the sixth makes it a separator. The last one is the procedure, left empty for 115
  // so that the command handler has to take it.
  rw::menu_entry file{"&File", "", 0, false, false, false, {}, {}};
  file.submenu.push_back({"&Open", "Opens a pattern", 101, false, false, false, {}, [&] { log.push_back("open"); }});
  file.submenu.push_back({"", "", 0, false, false, true, {}, {}});
  file.submenu.push_back({"&Infos", "", 115, false, false, false, {}, {}});
  file.submenu.push_back({"E&xit", "", rw::close_main_command, false, false, false, {}, {}});
  w.menu.push_back(file);
  w.close = [&](int win) {
    // The entry is added before the size is tested. At the first request the log holds "open",
    // "handler 115" and "close 0", and 3 > 3 refuses. The second request makes four entries and
    // lets the window go.
    log.push_back("close " + std::to_string(win));
    return log.size() > 3;  // the first request is refused
  };
  // A true return claims the command. Returning false for other numbers is what leaves them to the
  // rest of the layer.
  rw::set_command_handler([&](int cmd) {
    if (cmd != 115) return false;
    log.push_back("handler 115");
    return true;
  });
  // The main window has handle 0, which the later calls take for granted.
  ASSERT_EQ(rw::create_main_window(w), 0);
  const kit::res::menu* m = gui::live_menu(gui::window(0)->spec.menu);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(m->items.size(), 1u);
  // The separator counts as a child, so three commands and one separator give four.
  EXPECT_EQ(m->items[0].children.size(), 4u);
  EXPECT_EQ(m->items[0].children[0].hint, "Opens a pattern");

  // The steps are queued before the loop starts, and the loop takes them in this order. The exit
  // command goes through the same close procedure as the close request, hence the second "close 0"
  // in the log.
  s.command(101).command(115).close(0).command(rw::close_main_command);
  rw::loop();
  EXPECT_EQ(log, (std::vector<std::string>{"open", "handler 115", "close 0", "close 0"}));
  EXPECT_FALSE(rw::window_exists(0));
  // True once no scripted step is left over, so the loop did not end early.
  EXPECT_TRUE(s.done());
}

TEST_F(realwin, menu_states_grey_and_check_items) {
  rw::window_spec w = main_spec();
  w.menu.push_back({"&Zoom", "", 202, true, false, false, {}, {}});
  rw::create_main_window(w);
  EXPECT_FALSE(gui::command(202).enabled);  // greyed from its record
  struct row { int state; bool enabled, checked; };
  // The states are flags that add up, and an update replaces the former state instead of adding to
  // it. The third row shows this: after the greyed row, item_checked alone gives an enabled item
  // again.
  for (const row& r : {row{0, true, false}, row{rw::item_greyed, false, false}, row{rw::item_checked, true, true},
                       row{rw::item_greyed + rw::item_checked, false, true}}) {
    rw::update_menu_item(202, r.state);
    EXPECT_EQ(gui::command(202).enabled, r.enabled) << r.state;
    EXPECT_EQ(gui::command(202).checked, r.checked) << r.state;
  }
  rw::update_menu_item(202, rw::item_greyed);
  s.command(202);
  EXPECT_THROW(rw::loop(), script_failure);  // the user cannot choose a greyed item
}

TEST_F(realwin, tool_buttons_run_their_procedures_and_hide) {
  int zoom = 0;
  rw::window_spec w = main_spec();
  // The third value marks a separator, which has number 0 and an empty procedure.
  w.toolbar = {{2013, 0, false, false, "Previous", [&] { --zoom; }},
               {0, 0, true, false, "", {}},
               {2014, 0, false, false, "Next", [&] { ++zoom; }}};
  rw::create_main_window(w);
  // Reads the button numbers afresh from the toolbar record that window 0 names, because
  // update_toolbar_item changes that record. Separators are left out, so the lists compare real
  // buttons.
  auto shown = [] {
    std::vector<int> ids;
    const auto& bars = gui::resources().toolbars;
    const auto it = bars.find(gui::window(0)->spec.toolbars.at(0));
    for (const auto& b : it->second.buttons)
      if (!b.separator) ids.push_back(b.id);
    return ids;
  };
  EXPECT_EQ(shown(), (std::vector<int>{2013, 2014}));
  // A hidden button leaves the record altogether. Shown again, it returns to its old place before
  // 2014 and not to the end of the bar.
  rw::update_toolbar_item(2013, rw::tool_hidden);
  EXPECT_EQ(shown(), (std::vector<int>{2014}));
  rw::update_toolbar_item(2013, rw::tool_shown);
  EXPECT_EQ(shown(), (std::vector<int>{2013, 2014}));

  s.command(2014).command(2014).command(2013).close(0);
  rw::loop();
  // Next twice and Previous once: 0 + 1 + 1 - 1 = 1.
  EXPECT_EQ(zoom, 1);
}

TEST_F(realwin, a_replaced_menu_forgets_the_old_procedures) {
  int a = 0, b = 0;
  rw::create_main_window(main_spec());
  // The second call puts a new menu in place of this one. If the procedure of 301 outlived its
  // menu, the scripted command 301 would raise a to 1.
  rw::set_menu(0, {{"A", "", 301, false, false, false, {}, [&] { ++a; }}});
  rw::set_menu(0, {{"B", "", 302, false, false, false, {}, [&] { ++b; }}});
  s.command(301).command(302).close(0);
  rw::loop();  // 301 is still a command of the core, but no procedure holds it now
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

TEST_F(realwin, scroll_window_is_written_and_read_line_by_line) {
  rw::window_spec w = main_spec();
  w.title = "Muldex";
  // select_font returns a handle. The window record carries that handle, and font_data turns it
  // back into the description.
  w.font = rw::select_font({"Courier New", 8});
  const int win = rw::create_main_window(w);
  EXPECT_EQ(rw::font_data(w.font).face, "Courier New");
  // Trailing blanks are cut from a written line and leading ones are kept. A line of blanks
  // becomes an empty line but still counts, so three writes give three lines.
  rw::write_scroll_line(win, "   *******************************************   ");
  rw::write_scroll_line(win, "    ");
  rw::write_scroll_line(win, " ==> Results stored in the sample.sup file");
  EXPECT_EQ(rw::scroll_lines(win), (std::vector<std::string>{"   *******************************************", "",
                                                            " ==> Results stored in the sample.sup file"}));
  EXPECT_FALSE(gui::window(win)->view.input_line);  // no input field until the program reads

  // The check is queued as a step, so it runs while the read below is already waiting. That is the
  // moment at which the input field must have appeared.
  s.then([win] { EXPECT_TRUE(gui::window(win)->view.input_line); }).type_line(win, "yes").type_line(win, "");
  EXPECT_EQ(rw::read_scroll_line(win), "yes");
  EXPECT_EQ(rw::read_scroll_line(win), "");       // RETURN alone is a line too
  EXPECT_EQ(rw::scroll_lines(win).size(), 3u);    // the text survived the new field

  // A close request ends the read, and stays for the caller's loop.
  s.close(win);
  // No value means that the read was ended, which keeps it apart from the empty string that RETURN
  // alone gives.
  EXPECT_EQ(rw::read_scroll_line(win), std::nullopt);
  EXPECT_EQ(gui::wait_message().kind, gui::msg_kind::close_request);
}

TEST_F(realwin, read_scroll_line_serves_the_menu_meanwhile) {
  int infos = 0;
  rw::window_spec w = main_spec();
  w.menu.push_back({"&Infos", "", 115, false, false, false, {}, [&] { ++infos; }});
  const int win = rw::create_main_window(w);
  // The menu command comes before the typed line, so the read has to dispatch it while waiting. No
  // loop runs in this test, so nothing else could raise infos to 1.
  s.command(115).type_line(win, "12");
  EXPECT_EQ(rw::read_scroll_line(win), "12");
  EXPECT_EQ(infos, 1);
}

TEST_F(realwin, windows_are_placed_in_screen_fractions) {
  // The screen size must be set first, as the fractions are turned into pixels with it.
  s.screen(1600, 1200);
  rw::window_spec w = main_spec();
  w.left = 0.55, w.top = 0.05, w.width = 0.4, w.height = 0.35;
  // 0.55 * 1600 = 880 and 0.4 * 1600 = 640 across; 0.05 * 1200 = 60 and 0.35 * 1200 = 420 down.
  EXPECT_EQ(rw::placement(w), (rw::rect{880, 60, 640, 420}));
  rw::create_main_window(main_spec());
  const int log = rw::create_window(w);
  // Handle 0 belongs to the main window, so a second window must get a number above it.
  ASSERT_GT(log, 0);
  EXPECT_EQ(gui::window(log)->client, (gui::size{640, 420}));
  rw::destroy_window(0);  // the main window takes every other with it
  EXPECT_FALSE(rw::window_exists(log));
}

TEST_F(realwin, status_fields_hold_texts_and_the_date) {
  rw::window_spec w = main_spec();
  w.status = {{rw::status_entry::plain, 0.5, "Mouse: Left: zoom"}, {rw::status_entry::date, 0.2, ""},
              {rw::status_entry::plain, 0, ""}};
  rw::create_main_window(w);
  ASSERT_EQ(gui::window(0)->status.size(), 3u);
  // Widths are stored in ten-thousandths of the fraction: 0.5 gives 5000. A width of 0 is stored
  // as -1.
  EXPECT_EQ(gui::window(0)->status[0].width, 5000);
  EXPECT_EQ(gui::window(0)->status[2].width, -1);
  // The text calls number the fields from 1, while the status vector above is indexed from 0.
  // Field 1 here is status[0] there.
  EXPECT_EQ(gui::status_text(0, 1), "Mouse: Left: zoom");
  const kit::os::date_time t = kit::os::now();
  // Looking for the year alone leaves the layout of the date open.
  EXPECT_NE(gui::status_text(0, 2).find(std::to_string(t.year)), std::string::npos);
  rw::set_status_text(0, 3, "X = 12.5");
  EXPECT_EQ(gui::status_text(0, 3), "X = 12.5");
}

// Num Lock and Caps Lock fields show "NUM" and "CAPS" while on, nothing while
// off or where the keyboard cannot be read; brought up to date by the loop.
TEST_F(realwin, lock_key_status_fields) {
  rw::window_spec w = main_spec();
  w.status = {{rw::status_entry::num_lock, 0.1, ""}, {rw::status_entry::caps_lock, 0.1, ""}, {rw::status_entry::plain, 0, ""}};
  rw::create_main_window(w);
  // No key state has been given to the model yet, so both fields start empty.
  EXPECT_EQ(gui::status_text(0, 1), "");
  EXPECT_EQ(gui::status_text(0, 2), "");
  // Mind the crossed order: the states are caps then num, the texts num then caps. The first row
  // has Caps Lock on, so field 1 stays empty and field 2 shows "CAPS".
  struct row { bool caps, num; const char* num_text; const char* caps_text; };
  for (const row& r : {row{true, false, "", "CAPS"}, row{false, true, "NUM", ""}, row{true, true, "NUM", "CAPS"}, row{false, false, "", ""}}) {
    s.model().locks = gui::lock_keys_state{r.caps, r.num};
    rw::dispatch(gui::msg{});  // any message brings the fields up to date
    EXPECT_EQ(gui::status_text(0, 1), r.num_text);
    EXPECT_EQ(gui::status_text(0, 2), r.caps_text);
  }
}

TEST_F(realwin, paint_and_mouse_procedures) {
  std::vector<std::string> log;
  rw::window_spec w = main_spec();
  w.scroll_text = false;
  w.paint = [&](int win) { log.push_back("paint " + std::to_string(win)); };
  rw::create_main_window(w);
  // The mask is a sum of event numbers, and the procedure is given the number of the event that
  // occurred. In the log 512 is the left button and 2048 the right.
  rw::capture_mouse_events(
      0, [&](int ev, int px, int py, int) { log.push_back(std::to_string(ev) + " " + std::to_string(px) + "," + std::to_string(py)); },
      rw::mouse_left_click + rw::mouse_right_click);
  // The release is a step of its own between two clicks, so it takes effect while the loop is
  // running. The click at 7,7 after it is the one that must not be logged.
  s.expose(0).mouse(0, gui::msg_kind::mouse_down, 1, 10, 20).mouse(0, gui::msg_kind::mouse_down, 2, 1, 1)
      .mouse(0, gui::msg_kind::mouse_down, 3, 5, 6)
      .then([] { rw::release_mouse_events(0); })
      .mouse(0, gui::msg_kind::mouse_down, 1, 7, 7)
      .close(0);
  rw::loop();
  // The middle button is outside the mask; after the release nothing reaches the procedure.
  EXPECT_EQ(log, (std::vector<std::string>{"paint 0", "512 10,20", "2048 5,6"}));
}

// A window opened with an icon and a mouse procedure carries the icon in its
// record and has the procedure captured from the start, for the mask given
// (by default the text marked in a scrolling window).
TEST_F(realwin, windows_open_with_their_icon_and_mouse_procedure) {
  std::vector<std::string> log;
  rw::create_main_window(main_spec());
  rw::window_spec w = main_spec();
  w.icon = 32001;
  // The procedure gets the window handle as its last argument and uses it to ask for the marked
  // text, so it needs no handle from outside.
  w.mouse = [&](int ev, int, int, int win) { log.push_back(std::to_string(ev) + " " + rw::marked_text(win)); };
  const int win = rw::create_window(w);
  ASSERT_GT(win, 0);
  EXPECT_EQ(gui::window(win)->spec.icon, 32001);
  // No mask was set in the record, so the default applies. A window without a mouse procedure has
  // mask 0, as checked below.
  EXPECT_EQ(rw::captured_mouse(win), rw::mouse_text_mark);
  rw::window_spec plain = main_spec();
  const int other = rw::create_window(plain);
  EXPECT_EQ(gui::window(other)->spec.icon, 0);
  EXPECT_EQ(rw::captured_mouse(other), 0);
  rw::window_spec clicks = main_spec();
  clicks.scroll_text = false;
  clicks.mouse = [&](int ev, int px, int py, int) { log.push_back(std::to_string(ev) + " " + std::to_string(px) + "," + std::to_string(py)); };
  clicks.mouse_mask = rw::mouse_left_click;
  const int drawn = rw::create_window(clicks);
  EXPECT_EQ(rw::captured_mouse(drawn), rw::mouse_left_click);
  rw::write_scroll_line(win, "abcdef");
  // Positions count from 0 and the end is left out: 1 to 4 of "abcdef" is "bcd". Closing window 0
  // ends the loop although three other windows are open.
  s.mark_text(win, 1, 4).mouse(drawn, gui::msg_kind::mouse_down, 1, 3, 4).close(0);
  rw::loop();
  EXPECT_EQ(log, (std::vector<std::string>{"131072 bcd", "512 3,4"}));
}

TEST_F(realwin, pop_up_menu_returns_the_line_chosen) {
  rw::create_main_window(main_spec());
  const std::vector<std::string> lines{"(1 0 0)  d = 5.431", "(1 1 0)  d = 3.840"};
  // Lines are counted from 1, which leaves 0 free to mean that nothing was chosen.
  s.pick_popup(2).cancel();
  EXPECT_EQ(rw::pop_up_menu(0, lines, 110, 40), 2);
  EXPECT_EQ(rw::pop_up_menu(0, lines, 110, 40), 0);
  EXPECT_EQ(rw::pop_up_menu(0, {}, 0, 0), 0);  // nothing to show: no menu, no step taken
  EXPECT_EQ(rw::pop_up_menu(7, lines, 0, 0), 0);  // no such window
  // Four calls but two recorded menus: the empty list and the unknown window returned 0 without
  // opening one or using up a scripted answer.
  ASSERT_EQ(s.popups().size(), 2u);
  EXPECT_EQ(s.popups()[0], lines);
  s.pick_popup(1);
  EXPECT_THROW(gui::wait_message(), script_failure);  // a pop-up answer where the program waits
}

TEST_F(realwin, clipboard_keeps_the_text_copied) {
  // An empty clipboard reads as an empty string, the same as after copying one.
  EXPECT_EQ(rw::clipboard_text(), "");
  // Leading blanks and the CR LF line ends must come back unchanged, since the columns of the
  // copied table depend on them.
  rw::copy_to_clipboard("  2theta   I\r\n 10.5  120\r\n");
  EXPECT_EQ(rw::clipboard_text(), "  2theta   I\r\n 10.5  120\r\n");
  rw::copy_to_clipboard("");
  EXPECT_EQ(rw::clipboard_text(), "");
}

TEST_F(realwin, message_box_styles_and_answers) {
  // The button is the position pressed, the answer is the code returned for it. With yes and no,
  // position 1 gives 6 and position 2 gives 7; the second button of ok and cancel gives 2.
  struct row { int style; int button; int answer; gui::box_buttons buttons; gui::box_icon icon; int deflt; };
  // A style is a sum of button set, icon and default button. 36 is 4 for yes and no plus 32 for
  // the question mark, and 256 in the last row moves the default to the second button.
  const row rows[] = {
      {0, 1, 1, gui::box_buttons::ok, gui::box_icon::none, 1},
      {36, 1, 6, gui::box_buttons::yes_no, gui::box_icon::question, 1},
      {36, 2, 7, gui::box_buttons::yes_no, gui::box_icon::question, 1},
      {48, 1, 1, gui::box_buttons::ok, gui::box_icon::exclamation, 1},
      {16 + 1, 2, 2, gui::box_buttons::ok_cancel, gui::box_icon::stop, 1},
      {4 + 64 + 256, 2, 7, gui::box_buttons::yes_no, gui::box_icon::information, 2},
  };
  rw::create_main_window(main_spec());
  for (const row& r : rows) {
    // The answer has to be queued before the call, because message_box returns only once it has
    // one.
    s.answer(r.button);
    EXPECT_EQ(rw::message_box("Save the points?", "", r.style), r.answer) << r.style;
    EXPECT_EQ(rw::message_answer(), r.answer);
    const auto& b = s.boxes().back().request;
    EXPECT_EQ(b.buttons, r.buttons) << r.style;
    EXPECT_EQ(b.icon, r.icon) << r.style;
    EXPECT_EQ(b.default_button, r.deflt) << r.style;
    EXPECT_EQ(b.title, "Vexmira");  // no caption: the main window's title
  }
}

TEST_F(realwin, spawn_starts_an_argument_vector) {
  std::vector<std::string> seen;
  // Stands in for the program: it keeps the argument vector it was started with and returns 0 as
  // its exit code.
  s.program("wquorvex", [&](const std::vector<std::string>& argv, const std::string&) {
    seen = argv;
    return 0;
  });
  // Blanks split the line, except inside quotes, and the quotes are dropped. The semicolon has no
  // meaning of its own, so "data;rm" arrives as one argument.
  EXPECT_EQ(rw::spawn("\"wquorvex\" \"my job\" data;rm", true), rw::spawn_result::started);
  EXPECT_EQ(seen, (std::vector<std::string>{"wquorvex", "my job", "data;rm"}));
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_EQ(rw::spawn("wquorvex job"), rw::spawn_result::started);
  // Waiting must be asked for; left out, the program is started and not waited for.
  EXPECT_FALSE(s.starts()[1].wait);
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_FALSE(rw::quitting());
}

TEST_F(realwin, spawn_failure_asks_whether_to_go_on) {
  // No program of this name was scripted, so the start fails and the question appears. Button 1 is
  // yes: the result tells the caller to go on and the layer does not quit.
  s.answer(1, "Unable to spawn process: kwrite job.pcr ... Continue?");
  EXPECT_EQ(rw::spawn("kwrite job.pcr", false), rw::spawn_result::failed_go_on);
  EXPECT_EQ(s.boxes().back().request.title, "Error diagnosed by RealWin");
  EXPECT_EQ(s.boxes().back().request.buttons, gui::box_buttons::yes_no);
  EXPECT_FALSE(rw::quitting());

  rw::create_main_window(main_spec());
  // The failed command line is put into the question, so an empty one leaves two blanks in a row.
  // Button 2 is no, which also sets the quitting state.
  s.answer(2, "Unable to spawn process:  ... Continue?");  // an empty line starts nothing
  EXPECT_EQ(rw::spawn("", true), rw::spawn_result::failed_stop);
  EXPECT_TRUE(rw::quitting());
  rw::loop();  // ends at once
}

TEST_F(realwin, item_dialog_runs_button_procedures_and_returns_values) {
  using it = rw::dialog_item;
  std::vector<it> items(8);
  items[0].kind = it::label, items[0].caption = "Wavelength";
  items[1].kind = it::edit, items[1].text = "1.5406", items[1].length = 10;
  items[2].kind = it::check, items[2].caption = "Keep limits";
  // The group starts here and runs on to the next radio item, so choosing "Co" later switches "Cu"
  // off.
  items[3].kind = it::radio, items[3].caption = "Cu", items[3].group_start = true;
  items[4].kind = it::radio, items[4].caption = "Co";
  items[5].kind = it::button, items[5].caption = "Default";
  // Runs while the dialog is open. Changing the item alters the caller's vector, and
  // update_dialog_item then brings the new text into the control. Without that call the field
  // would go on showing "1.5406".
  items[5].proc = [] {
    auto* all = rw::current_dialog_items();
    (*all)[1].text = "1.7890";
    rw::update_dialog_item(1);
  };
  items[6].kind = it::ok, items[6].caption = "OK";
  items[7].kind = it::cancel, items[7].caption = "Cancel";
  // Control numbers are 1001 plus the index, so item 1 is 1002 and the button at index 5 is 1006.
  // The ok and cancel items have the fixed numbers 1 and 2, which are also what dialog_box
  // returns.
  EXPECT_EQ(rw::item_control(items, 1), 1002);
  EXPECT_EQ(rw::item_control(items, 6), 1);
  EXPECT_EQ(rw::item_control(items, 7), 2);

  const int d = rw::first_dialog_id;
  s.then([d] { EXPECT_EQ(gui::get_text(d, 1002), "1.5406"); })
      .button(d, 1006)
      .then([d] { EXPECT_EQ(gui::get_text(d, 1002), "1.7890"); })
      .check(d, 1003, true)
      .radio(d, 1005)
      .button(d, 1);
  EXPECT_EQ(rw::dialog_box(items, "Diffractometer"), 1);
  EXPECT_EQ(items[1].text, "1.7890");
  EXPECT_TRUE(items[2].on);
  EXPECT_FALSE(items[3].on);
  EXPECT_TRUE(items[4].on);
  // The dialog is unloaded when the call returns, so the next call can use the same number again.
  // Its record stays in the resources, which the column checks below read.
  EXPECT_FALSE(gui::dialog_loaded(d));

  // Shown again, the items start from their values; Cancel keeps what was typed
  // (the caller decides by the button).
  s.type(d, 1002, "0.7").button(d, 2);
  EXPECT_EQ(rw::dialog_box(items, "Diffractometer"), 2);
  EXPECT_EQ(items[1].text, "0.7");
  EXPECT_TRUE(items[4].on);
  EXPECT_EQ(gui::resources().dialogs.at(d).column_length, 0);

  // A column length asked for reaches the dialog's record (the back end lays
  // the items out in such columns).
  s.button(d, 1);
  EXPECT_EQ(rw::dialog_box(items, "Diffractometer", 20), 1);
  EXPECT_EQ(gui::resources().dialogs.at(d).column_length, 20);
}

TEST_F(realwin, file_choosers_and_colour) {
  const fs::path dir = scratch("choose");
  // Kept because choosing a file to open changes the current directory. It is restored before the
  // save chooser is tested, so that the check after it can tell whether saving moved it.
  const std::string home = kit::os::cwd();
  // Three answers for the next three choosers, in order: the first open, the cancelled open and
  // the save.
  s.pick_file((dir / "run1.sat").string()).cancel().pick_file((dir / "plot.ps").string());
  const auto chosen = rw::get_open_file_name("Select input Muldex file:", home, {{"Input Muldex files", "*.sat; *.pic"}});
  ASSERT_TRUE(chosen);
  EXPECT_EQ(*chosen, (dir / "run1.sat").string());
  EXPECT_EQ(fs::path(kit::os::cwd()), dir);  // the chosen file's folder is current
  const auto& r = s.choosers()[0].request;
  // The blank after the semicolon was removed from the pattern list.
  EXPECT_EQ(r.filters.at(0).patterns, "*.sat;*.pic");
  EXPECT_TRUE(r.must_exist);
  EXPECT_EQ(rw::get_open_file_name("Select", "", {}), std::nullopt);
  kit::os::change_dir(home);
  const auto saved = rw::get_save_file_name("Select a file name to save as PostScript file:",
                                            {{"PostScript file", "*.PS;*.EPS"}}, dir.string(), "plot.ps");
  EXPECT_EQ(saved, (dir / "plot.ps").string());
  EXPECT_TRUE(s.choosers()[2].request.save);
  EXPECT_EQ(s.choosers()[2].request.initial, (dir / "plot.ps").string());
  EXPECT_EQ(kit::os::cwd(), home);  // saving leaves the current directory alone

  // Where the open chooser starts: the folder, the name in it, or a name that
  // carries its own folder.
  struct start {
    const char* dir;
    const char* name;
    const char* initial;
  };
  // Folder and name are joined with exactly one slash, whether or not the folder already ends in
  // one. An empty folder leaves the name as it is, and a name that starts at the root replaces the
  // folder.
  const start starts[] = {{"/w/run", "", "/w/run"},           {"/w/run", "job.pcr", "/w/run/job.pcr"},
                          {"/w/run/", "job.pcr", "/w/run/job.pcr"}, {"", "job.pcr", "job.pcr"},
                          {"/w/run", "/data/x.dat", "/data/x.dat"}};
  for (const start& t : starts) {
    s.cancel();
    EXPECT_EQ(rw::get_open_file_name("Select", t.dir, {}, true, t.name), std::nullopt);
    EXPECT_EQ(s.choosers().back().request.initial, t.initial) << t.dir << " + " << t.name;
  }

  s.pick_colour(255 + 256 * 128).cancel();
  // The colour comes back as one packed number, here 255 + 32768 = 33023. Cancel gives -1.
  EXPECT_EQ(rw::choose_color("Select color for (hkl) indices:"), 255 + 256 * 128);
  EXPECT_EQ(rw::choose_color("Select color for all curves"), -1);
  // The font chooser opens on the font given and makes a new font of the
  // answer, turned by the angle asked; Cancel gives 0 and makes none.
  rw::font_spec start;
  start.face = "Times New Roman";
  start.size = 11;
  start.italic = true;
  const int initial = rw::select_font(start);
  kit::gui::font_choice pick;
  pick.face = "Arial";
  pick.size = 14;
  pick.bold = true;
  s.pick_font(pick).cancel();
  const int font = rw::choose_font(0, initial, 90, "Select font for Y legend:");
  // Fonts are numbered in the order they are made, so the new one follows directly. The check
  // after the cancelled chooser counts on the same rule.
  ASSERT_EQ(font, initial + 1);
  const rw::font_spec got = rw::font_data(font);
  EXPECT_EQ(got.face, "Arial");
  EXPECT_EQ(got.size, 14);
  EXPECT_TRUE(got.bold);
  EXPECT_FALSE(got.italic);
  // The angle comes from the call and not from the chooser's answer, whereas the italic of the
  // starting font is not carried over.
  EXPECT_EQ(got.angle, 90);
  const auto& fc = s.choosers().back();
  EXPECT_EQ(fc.kind, kit::model::chooser_record::font);
  EXPECT_EQ(fc.title, "Select font for Y legend:");
  EXPECT_EQ(fc.initial_font.face, "Times New Roman");
  EXPECT_EQ(fc.initial_font.size, 11);
  EXPECT_TRUE(fc.initial_font.italic);
  EXPECT_EQ(rw::choose_font(0, 0, 0, "Select font for title:"), 0);
  EXPECT_FALSE(s.choosers().back().confirmed);
  EXPECT_EQ(s.choosers().back().initial_font, kit::gui::font_choice{});  // the default font
  EXPECT_EQ(rw::select_font(rw::font_spec{}), font + 1);                  // the cancel made no font
  rw::start_help("docs/vexmira.htm");
  EXPECT_EQ(s.helps().back(), "docs/vexmira.htm");
  fs::remove_all(dir);
}

// THE CORE FACILITIES UNDER THE LAYER

TEST(kit_gui_core, spin_steps_hold_inside_the_range) {
  // These tests do without the fixture, so the script is created first and the gui is started on
  // it by hand.
  script s;
  ASSERT_TRUE(gui::start(fields_resources()));
  ASSERT_TRUE(gui::load_dialog(110));
  gui::show_dialog(110, gui::show_mode::modeless);
  gui::spin_steps(110, 1003, 2, 5);   // the field's range is 1..10
  struct row { const char* from; int clicks; bool large; const char* to; };
  // Small clicks move by 2 and large ones by 5, then the result is held in 1..10. So 8 + 5 = 13
  // becomes 10, and 3 - 3 * 5 = -12 becomes 1. Text that is no number counts as 1: "x" with two
  // clicks gives 1 + 2 * 2 = 5.
  const row rows[] = {
      {"3", 1, false, "5"}, {"3", -1, false, "1"}, {"3", 1, true, "8"}, {"8", 1, true, "10"},
      {"3", -3, true, "1"}, {"", 1, false, "3"},   // an empty field spins from the range's bottom
      {"x", 2, false, "5"},
  };
  // The loop waits for this message after each spin, so it has to be switched on first.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (const row& r : rows) {
    gui::put_text(110, 1003, r.from);
    s.spin(110, 1003, r.clicks, r.large);
    const gui::msg m = gui::wait_message();
    EXPECT_EQ(gui::get_text(110, 1003), r.to) << r.from << " " << r.clicks;
    EXPECT_EQ(m.kind, gui::msg_kind::field_changed);
    EXPECT_EQ(m.v1, 1003);
    EXPECT_EQ(m.v2, 1003);  // changed in place
  }
  gui::spin_steps(110, 1003, 0, -4);  // steps below 1 become 1
  EXPECT_EQ(gui::dialog(110)->find(1003)->spec.line_step, 1);
  EXPECT_EQ(gui::dialog(110)->find(1003)->spec.page_step, 1);
  s.spin(110, 1002, 1);  // a text field has no spin arrows
  EXPECT_THROW(gui::wait_message(), script_failure);
}

TEST(kit_gui_core, info_window_input_lines_reach_the_program) {
  script s;
  ASSERT_TRUE(gui::start(kit::res::bundle{}));
  write_scroll_text("Give the k vector:", 1);  // opens the Info Window with its input field
  // Copied because the window is asked for again by this handle after it has been closed.
  const int win = info_window_handle;
  ASSERT_GT(win, 0);
  s.type_line(win, "0 0 1/2").type_line(win, "end");
  EXPECT_EQ(gui::wait_message().kind, gui::msg_kind::line);
  // take_line hands over a line that has already arrived and gives no value when there is none.
  // read_line waits for one.
  EXPECT_EQ(gui::take_line(win), "0 0 1/2");
  EXPECT_EQ(gui::read_line(win), "end");       // its message is consumed on the way
  EXPECT_EQ(gui::take_line(win), std::nullopt);
  EXPECT_TRUE(gui::queued().empty());
  close_scroll_window();
  EXPECT_EQ(gui::read_line(win), std::nullopt);  // closed: nothing to wait for
}

TEST(kit_gui_core, a_plain_view_has_no_input_field) {
  script s;
  ASSERT_TRUE(gui::start(kit::res::bundle{}));
  // Without the second argument the window opens for output alone, so the scripted typing has
  // nowhere to go and the wait throws.
  write_scroll_text("listing");
  s.type_line(info_window_handle, "x");
  EXPECT_THROW(gui::wait_message(), script_failure);
  close_scroll_window();
}

TEST(kit_gui_core, multiple_choice_as_folder_and_names) {
  struct row { std::vector<std::string> paths; std::string folder; std::vector<std::string> names; std::string text; };
  // The lengths are given because the texts contain zero characters, at which a plain literal
  // would end: 5 + 1 + 5 + 1 + 5 = 17. A single path stays whole, without zeros. Names outside the
  // first path's folder keep their full path.
  const row rows[] = {
      {{"/data/a.dat"}, "/data", {"a.dat"}, "/data/a.dat"},
      {{"/data/a.dat", "/data/b.uxd"}, "/data", {"a.dat", "b.uxd"}, std::string("/data\0a.dat\0b.uxd", 17)},
      {{"C:\\runs\\x.dat", "C:\\runs\\y.dat"}, "C:/runs", {"x.dat", "y.dat"}, std::string("C:/runs\0x.dat\0y.dat", 19)},
      {{"/data/a.dat", "/other/c.dat"}, "/data", {"a.dat", "/other/c.dat"}, std::string("/data\0a.dat\0/other/c.dat", 24)},
      {{}, "", {}, ""},
  };
  for (const row& r : rows) {
    const gui::file_set f = gui::split_selection(r.paths);
    EXPECT_EQ(f.folder, r.folder);
    EXPECT_EQ(f.names, r.names);
    EXPECT_EQ(gui::selection_text(r.paths), r.text);
  }
}
