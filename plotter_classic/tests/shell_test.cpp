// The main window on the scripted model: menus and tool bars against their
// tables, the status layouts, the start screen, the dispatcher's frame, the
// menu states per data state, the log, the quit sequence, program starts.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/menu_tables.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

// Calls the window's functions directly and reads back what they left in two shared records,
// menu_module and vexmira_params, and in the files and boxes they produced. SetUp prepares both
// records; a test then sets its parameters and usually calls open_window, which builds the bars
// from them. Answers to message boxes are queued on the script before the call that raises the
// box. Tests that enter the event loop queue their events beforehand too, and leave it through a
// quit request or the program_stopped exception.
const kit::res::embedded& vexmira_resources();

namespace vx = vexmira;
using vexmira::menu_module;
using vexmira::vexmira_params;
using vexmira_test::put;
using vexmira_test::lines_of;
using vexmira_test::read_all;

namespace {
class shell : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    // The menu record outlives a single test, so it is emptied before a new window fills it.
    vexmira::menu_module = {};
    auto& p = vexmira_params;
    // The limits come before allocate_arrays because the arrays take their sizes from them.
    p.Max_Patterns = 6;
    p.Max_Points = 100;
    p.Max_Refl = 10;
    vx::allocate_arrays();
    vx::init_param();
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    // The log goes into the test's own folder, where its absence can be checked as well as its
    // text.
    p.log_file = (dir / "vexmira.log").string();
  }
  // The window as rw_main builds it, without entering the loop.
  void open_window() {
    // This flag is what makes rw_main return instead of entering the loop. It is lowered
    // afterwards so that later calls do not see it.
    vexmira_params.command_line_loading = 1;
    vx::rw_main();
    vexmira_params.command_line_loading = 0;
  }
};

// Every record of the menu bar below the eleven titles, in order.
void walk(const std::vector<kit::rw::menu_entry>& items, const std::function<void(const kit::rw::menu_entry&)>& f) {
  for (const auto& e : items) {
    // A parent is visited before its submenu. Openers and separators are passed on as well, so
    // callers have to filter them out themselves.
    f(e);
    walk(e.submenu, f);
  }
}
// Finds a record by menu number and dotted position, both counted from one. For at(9, "12.1") it
// takes menu_bar[8], then its twelfth record, then the first record of that submenu. The window
// must be open, since the menu index is not checked; a position past the end of a list throws and
// so fails the test.
const kit::rw::menu_entry& at(int menu, std::string_view pos) {
  const std::vector<kit::rw::menu_entry>* list = &menu_module.menu_bar[static_cast<std::size_t>(menu - 1)].submenu;
  const kit::rw::menu_entry* e = nullptr;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = pos.find('.', start);
    // Reads the digits up to the next dot, or to the end. "14.7" gives 14 and a descent, then 7
    // and the result.
    const int n = std::stoi(std::string(pos.substr(start, dot == pos.npos ? pos.npos : dot - start)));
    e = &list->at(static_cast<std::size_t>(n - 1));
    if (dot == pos.npos) return *e;
    list = &e->submenu;
    start = dot + 1;
  }
}
}  // namespace

TEST_F(shell, MenusFollowTheirTables) {
  auto& p = vexmira_params;
  // These settings supply labels and help texts, so they must be in place before the bar is built.
  p.quorvel_program = "/opt/quorvel/quorvel";
  p.user_progr_name(1) = "Sort";
  p.user_progr_help(1) = "Sorts peaks";
  p.user_file_extension(2) = "*.int";
  p.user_file_type(2) = "integrated intensities";
  p.web_site_name(5) = "NIST";
  p.web_site_comment(5) = "NIST web site";
  p.help_files_on = 1;
  open_window();
  ASSERT_EQ(menu_module.menu_bar.size(), 11u);
  for (std::size_t i = 0; i < 11; ++i) {
    EXPECT_EQ(menu_module.menu_bar[i].label, vx::tables::menu_titles[i].label);
    EXPECT_EQ(menu_module.menu_bar[i].help, vx::tables::menu_titles[i].help);
  }
  int records = 0, separators = 0;
  for (const auto& m : menu_module.menu_bar)
    walk(m.submenu, [&](const kit::rw::menu_entry& e) {
      ++records;
      separators += e.separator;
    });
  // The total is compared with the table's constant and with a literal, so a change to the table
  // alone shows up here too.
  EXPECT_EQ(records, vx::tables::menu_record_count);
  EXPECT_EQ(records, 278);
  EXPECT_EQ(separators, 29);

  for (const auto& r : vx::tables::menu_rows) {
    SCOPED_TRACE(std::to_string(r.menu) + " " + r.pos);
    const auto& e = at(r.menu, r.pos);
    // The row's kind decides what is compared. A list row only has to be found by at(). A plain
    // item is also held to its help and start state, while the remaining kinds in the default
    // branch are held to label and command.
    switch (r.kind) {
      case vx::tables::mi::separator:
        EXPECT_TRUE(e.separator);
        break;
      case vx::tables::mi::list:
        break;
      case vx::tables::mi::submenu:
        EXPECT_EQ(e.label, r.label);
        EXPECT_FALSE(e.submenu.empty());
        // Openers carry a number of their own, derived from menu and position, so menu_state can
        // read them like items.
        EXPECT_EQ(e.cmd, vx::opener_number(r.menu, r.pos));
        EXPECT_EQ(vx::menu_state(e.cmd), r.state);
        break;
      default:
        EXPECT_EQ(e.label, r.label);
        EXPECT_EQ(e.cmd, r.cmd);
        if (r.kind == vx::tables::mi::item) EXPECT_EQ(e.help, r.help);
        if (r.kind == vx::tables::mi::item) EXPECT_EQ(vx::menu_state(r.cmd), r.state);
    }
  }
  // Items built from the settings' lists: every entry, blank ones included.
  EXPECT_EQ(at(9, "12.1").label, "Sort");
  EXPECT_EQ(at(9, "12.1").help, "Sorts peaks");
  EXPECT_EQ(at(9, "12.1").cmd, 928);
  EXPECT_EQ(at(9, "12.12").label, "");
  // The numbers run on from 928 for the first entry, so the twelfth has 928 + 11 = 939, even with
  // a blank label.
  EXPECT_EQ(at(9, "12.12").cmd, 939);
  EXPECT_EQ(at(9, "3.9").label, "*.int");
  EXPECT_EQ(at(9, "3.9").help, "Edit integrated intensities");
  // No file type was given for this entry, so the help keeps just its fixed beginning, with the
  // trailing blank.
  EXPECT_EQ(at(9, "3.8").help, "Edit ");
  EXPECT_EQ(at(11, "14.7").label, "NIST");
  EXPECT_EQ(at(11, "14.7").cmd, 1136);
  EXPECT_EQ(at(11, "14.7").help, "Link to the NIST web site");
  EXPECT_EQ(at(9, "4").help, "Run /opt/quorvel/quorvel Rietveld program");
  EXPECT_EQ(vx::menu_state(1123), 8);
  // Gaps of the File menu's numbering and the kit's Exit.
  EXPECT_EQ(at(1, "24").cmd, 16385);
  // The whole bar is searched at every depth, so a gap number that turned up in another menu would
  // be noticed.
  for (int gap : {104, 117, 122, 129, 205, 409}) {
    bool found = false;
    for (const auto& m : menu_module.menu_bar)
      walk(m.submenu, [&](const kit::rw::menu_entry& e) { found = found || e.cmd == gap; });
    EXPECT_FALSE(found) << gap;
  }
  // Points Selection's "Save &as ..." is the one opener that starts greyed.
  EXPECT_EQ(vx::menu_state(vx::opener_number(4, "11")), 1);
  EXPECT_EQ(vx::menu_state(vx::opener_number(1, "14")), 0);
}

TEST_F(shell, HelpFilesSwitchOffStartsUnchecked) {
  vexmira_params.help_files_on = 0;
  open_window();
  // This is the counterpart of the 8, a check mark, that MenusFollowTheirTables finds for the same
  // item with the switch on.
  EXPECT_EQ(vx::menu_state(1123), 0);
}

TEST_F(shell, ToolBarsFollowTheirTables) {
  vexmira_params.quorvel_program = "quorvel";
  open_window();
  const auto& pw = menu_module.powder_tools;
  const auto& sc = menu_module.single_crystal_tools;
  // The sizes are asserted, not just expected, because the code below indexes both bars without a
  // bounds check.
  ASSERT_EQ(pw.size(), 48u);
  ASSERT_EQ(sc.size(), 19u);
  for (std::size_t i = 0; i < 48; ++i) {
    const auto& r = vx::tables::powder_rows[i];
    SCOPED_TRACE(i + 1);
    EXPECT_EQ(pw[i].separator, r.separator != 0);
    EXPECT_EQ(pw[i].cmd, r.cmd);
    EXPECT_EQ(pw[i].hidden, r.hidden != 0);
    if (!pw[i].separator) EXPECT_NE(pw[i].bitmap, 0);
  }
  EXPECT_EQ(pw[0].tip, "This button will open a file in a scrolling window");
  EXPECT_EQ(pw[1].tip, "This button will save the Vexmira setings");
  EXPECT_EQ(pw[28].tip, "Run quorvel Rietveld program");
  EXPECT_EQ(pw[47].cmd, 16385);
  EXPECT_EQ(sc[18].cmd, 16385);
  for (const auto& t : sc) EXPECT_FALSE(t.hidden);
  // Hidden at start: the profile-fit button and the three groups.
  for (int cmd : {612, 2001, 2007, 2012, 2013, 2014, 2015, 2016}) EXPECT_EQ(vx::tool_state(cmd), 8) << cmd;
  // Tool states have their own codes: 4 for a button that is shown, 8 for a hidden one. For a menu
  // item 8 means a check mark instead.
  for (int cmd : {101, 127, 213, 214, 917, 2017}) EXPECT_EQ(vx::tool_state(cmd), 4) << cmd;
  // Every picture a button shows is a bitmap of the program's resources.
  kit::res::bundle b;
  std::string error;
  ASSERT_TRUE(kit::res::load(vexmira_resources(), b, error)) << error;
  EXPECT_EQ(b.bitmaps.size(), 41u);  // the tool bars' 40 and the program's icon
  ASSERT_EQ(b.bitmaps.count(b.icon), 1u);
  EXPECT_TRUE(kit::draw::read_image(b.bitmaps.at(b.icon).bytes).has_value());
  for (const auto* bar : {&pw, &sc})
    for (const auto& t : *bar)
      if (!t.separator) {
        // Presence is asserted first because at() throws for an absent number. Decoding the bytes
        // then shows that the picture can be read and is not merely listed.
        ASSERT_EQ(b.bitmaps.count(t.bitmap), 1u) << t.cmd;
        EXPECT_TRUE(kit::draw::read_image(b.bitmaps.at(t.bitmap).bytes).has_value()) << t.cmd;
      }
  const auto* w = kit::gui::window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, vx::main_window_title());
}

TEST_F(shell, TheThreeGroupsToggleAndTheClearingHidesThem) {
  auto& p = vexmira_params;
  open_window();
  // Each call flips the group: the first shows 2001 to 2012 and leaves the flag at 1, the second
  // hides them and leaves it at 0.
  vx::modif_powder_toolbar();
  EXPECT_EQ(p.powder_toolbar_state, 1);
  for (int c = 2001; c <= 2012; ++c) EXPECT_EQ(vx::tool_state(c), 4) << c;
  EXPECT_EQ(vx::tool_state(2013), 8);   // the reflection group is not part of it
  vx::modif_powder_toolbar();
  EXPECT_EQ(p.powder_toolbar_state, 0);
  EXPECT_EQ(vx::tool_state(2005), 8);
  vx::modif_toolbar_hkl();
  vx::modif_toolbar_prf();
  EXPECT_EQ(vx::tool_state(2014), 4);
  EXPECT_EQ(vx::tool_state(2016), 4);
  vx::modif_powder_toolbar();
  // All three groups are on show at this point. Clearing must reset their flags along with the
  // buttons, or the next toggle would start from the wrong side.
  vx::effacer_ecran();
  for (int c : {2001, 2012, 2013, 2014, 2015, 2016}) EXPECT_EQ(vx::tool_state(c), 8) << c;
  EXPECT_EQ(p.powder_toolbar_state + p.hkl_buttons_shown + p.prf_buttons_shown, 0);
}

TEST_F(shell, StatusLayouts) {
  open_window();
  struct row {
    void (*layout)();
    int count;
    std::vector<int> kinds;
    // The widths of each layout add up to 1: four times 0.1 plus twice 0.3 in the first, 0.5 plus
    // twice 0.25 in the others.
    std::vector<double> widths;
    std::string first;
  };
  const row rows[] = {
      {vx::general_status_bar, 6, {7, 4, 1, 2, 12, 12}, {0.1, 0.1, 0.1, 0.1, 0.3, 0.3}, ""},
      {vx::new_status, 3, {12, 12, 12}, {0.5, 0.25, 0.25}, "Mouse: Left : select point / Right: Valid & exit"},
      {vx::clear_status, 3, {12, 12, 12}, {0.5, 0.25, 0.25}, " "},
  };
  for (const auto& r : rows) {
    r.layout();
    // status_count tells how many fields are in use; what lies beyond it in status_fields is not
    // compared.
    EXPECT_EQ(menu_module.status_count, r.count);
    for (int i = 0; i < r.count; ++i) {
      EXPECT_EQ(static_cast<int>(menu_module.status_fields[static_cast<std::size_t>(i)].kind), r.kinds[i]);
      EXPECT_DOUBLE_EQ(menu_module.status_fields[static_cast<std::size_t>(i)].width, r.widths[i]);
    }
    if (r.count == 3) EXPECT_EQ(menu_module.status_fields[0].text, r.first);
    vx::show_status_bar();
  }
  // The general layout gives no text to its first four fields: the mouse text stays in the record.
  vx::new_status();
  vx::general_status_bar();
  EXPECT_EQ(menu_module.status_fields[0].text, "Mouse: Left : select point / Right: Valid & exit");
  EXPECT_EQ(menu_module.status_fields[4].text, " ");
}

TEST_F(shell, StartScreen) {
  auto& p = vexmira_params;
  p.screen_background_colour = kit::draw::colour_of(0, 0, 128);
  p.text_background_colour = kit::draw::colour_of(255, 255, 0);
  open_window();
  vx::install_start_screen();
  // No paint event has been sent yet, so these texts show that installing the screen draws it at
  // once.
  const auto& list = kit::draw::recorded(kit::draw::window(0));
  EXPECT_EQ(list.texts(), (std::vector<std::string>{"Vexmira,", "Vexmira,", "a graphic tool for powder diffraction",
                                                    "[Version: September 2007]"}));
  int greys = 0, yellows = 0;
  for (const auto& pr : list.items)
    if (pr.kind == kit::draw::prim_kind::text) {
      greys += pr.colour == kit::draw::colour_of(150, 150, 150);
      yellows += pr.colour == p.text_background_colour;
    }
  // The title is drawn twice. Of the four texts one is grey and the other three have the
  // configured text colour.
  EXPECT_EQ(greys, 1);
  EXPECT_EQ(yellows, 3);
  // After the plot area is cleared, a repaint draws no start screen.
  vx::effacer_ecran();
  // Events are queued before the loop is entered, because loop() keeps control until quit() is
  // called from the queue.
  s.expose(0).then([] { kit::rw::quit(); }).expose(0);
  kit::rw::loop();
  EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).texts().empty());
}

TEST_F(shell, DispatcherFrame) {
  open_window();
  int handled = 0, boxes = 0;
  for (int c = 1; c <= 2100; ++c) {
    if (vx::has_handler(c)) continue;   // the commands built have their own tests
    // The default branch raises a box for each number without a handler, so each call needs its
    // own answer in the queue.
    s.answer(1, "Command not yet implemented");
    const int r = vx::rw_control(c);
    handled += r;
    // The result is 1 even for a command that has no handler: the dispatcher has dealt with it by
    // showing the box.
    EXPECT_EQ(r, 1) << c;
    ++boxes;
  }
  EXPECT_EQ(static_cast<int>(s.boxes().size()), boxes);
  EXPECT_EQ(s.boxes().back().request.title, "default");
  // A result of 0 leaves the number to the kit. The range covers 16384 to 16424, and Exit, 16385,
  // lies in it.
  for (int k = 0; k <= 40; ++k) EXPECT_EQ(vx::rw_control(16384 + k), 0) << k;
  EXPECT_EQ(static_cast<int>(s.boxes().size()), boxes);   // the kit's own: no box
  EXPECT_FALSE(std::filesystem::exists(vexmira_params.log_file.trimmed()));

  // With logging switched on, one more command writes the warning and a line holding one blank.
  // Comparing the whole file also shows that the earlier boxes left nothing in it.
  vexmira_params.log_file_on = 1;
  s.answer(1, "Command not yet implemented");
  EXPECT_EQ(vx::rw_control(2018), 1);
  EXPECT_EQ(read_all(vexmira_params.log_file.trimmed()), " => WARNING: Command not yet implemented !\n \n");
}

TEST_F(shell, LogLines) {
  auto& p = vexmira_params;
  // Pairs a text with what it adds to the file. Trailing blanks are cut and one blank is put in
  // front, so an empty text becomes " \n" and " => ! No data on screen!   " becomes "  => ! No
  // data on screen!\n". A text that begins with ">" also gets a blank line before it.
  struct row {
    const char* text;
    const char* file;
  };
  const row rows[] = {
      {" ", " \n"},
      {"", " \n"},
      {"> Open a data file:", " \n > Open a data file:\n"},
      {" => ! No data on screen!   ", "  => ! No data on screen!\n"},
      {"Enter frame width:  1.50", " Enter frame width:  1.50\n"},
  };
  std::string expected;
  for (const auto& r : rows) {
    vx::write_log_file(r.text);
    expected += r.file;
    // The whole file is read after every call, so each line must be on disk at once and must be
    // appended to the earlier ones.
    EXPECT_EQ(read_all(p.log_file.trimmed()), expected) << r.text;
  }
  const int win = p.log_window;
  ASSERT_TRUE(kit::rw::window_exists(win));
  EXPECT_EQ(kit::gui::window(win)->spec.title, "Log file:");
  const auto lines = kit::rw::scroll_lines(win);
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[3], "> Open a data file:");
  // Closed between two lines: the next line opens it again.
  kit::rw::destroy_window(win);
  vx::write_log_file("> Reset");
  // The number is read again from log_window, because a reopened window need not get the old one.
  EXPECT_TRUE(kit::rw::window_exists(p.log_window));
  EXPECT_EQ(kit::rw::scroll_lines(p.log_window).back(), "> Reset");
}

TEST_F(shell, LogHeaderOnlyWithLoggingOn) {
  open_window();
  EXPECT_FALSE(std::filesystem::exists(vexmira_params.log_file.trimmed()));
  EXPECT_EQ(vexmira_params.log_window, 0);
  // The second opening differs from the first in this switch alone, so the header below is due to
  // it.
  vexmira_params.log_file_on = 1;
  open_window();
  const std::string log = read_all(vexmira_params.log_file.trimmed());
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], " ");
  EXPECT_EQ(lines[1], " ");
  EXPECT_EQ(lines[2], std::string(8, ' ') + std::string(42, '*'));
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(lines[static_cast<std::size_t>(i)].size(), 8u + 42u) << i;
  // The frame's width can be counted here: "*  " is 3, the text 37 and " *" 2, which makes the 42
  // of the star line.
  EXPECT_EQ(lines[4], "        *  a graphic tool for powder diffraction *");
  EXPECT_EQ(lines[8], " ");
  EXPECT_EQ(lines[9].substr(0, 8), "  Date: ");
  // The date and time change from run to run, so only the length is held: 8 for "  Date: " and 29
  // for the rest, 37 in all.
  EXPECT_EQ(lines[9].size(), 2u + 6 + 10 + 4 + 7 + 8);
  EXPECT_EQ(lines[10], " ");
}

// ---------------------------------------------------------------------------
// Menu states per data state.

namespace {
// One row of the table below: data alters the parameters, and the two lists give the states
// expected afterwards; an empty list checks nothing. Menu states are bits: 0 is usable, 1 greyed,
// 8 checked, and 9 is both checked and greyed.
struct state_case {
  const char* name;
  std::function<void(vx::params&)> data;
  std::vector<std::pair<int, int>> items;    // command, state
  std::vector<std::pair<int, int>> buttons;  // command, state
};
}  // namespace

// Every item of the menus and every button of the two tool bars runs a
// command of its own: none reaches the dispatcher's default branch (opening
// records and the kit's own numbers aside).
TEST_F(shell, EveryMenuItemHasItsCommand) {
  open_window();
  int items = 0, buttons = 0;
  std::vector<int> without;
  for (const auto& m : menu_module.menu_bar)
    walk(m.submenu, [&](const kit::rw::menu_entry& e) {
      // Skips records that need no handler here: separators, openers, numbers that are not
      // positive and those that the kit deals with itself.
      if (e.separator || !e.submenu.empty() || e.cmd <= 0 || vx::realwin_knows_command(e.cmd)) return;
      ++items;
      // Missing commands are collected instead of failing one by one, so a single message names
      // them all.
      if (!vx::has_handler(e.cmd)) without.push_back(e.cmd);
    });
  for (const auto* bar : {&menu_module.powder_tools, &menu_module.single_crystal_tools})
    for (const auto& t : *bar) {
      if (t.separator || t.cmd <= 0 || vx::realwin_knows_command(t.cmd)) continue;
      ++buttons;
      if (!vx::has_handler(t.cmd)) without.push_back(t.cmd);
    }
  // The lower bounds keep the test from passing merely because the filters skipped nearly
  // everything.
  EXPECT_GT(items, 200);
  EXPECT_GT(buttons, 20);
  EXPECT_TRUE(without.empty()) << ::testing::PrintToString(without);
}

TEST_F(shell, MenuStatesFollowTheData) {
  const state_case cases[] = {
      {"three patterns plotted",
       [](vx::params& p) { p.nb_patterns = p.nb_patterns_shown = 3; },
       {{601, 0}, {602, 1}, {603, 0}, {112, 0}, {203, 0}, {210, 0}, {401, 1}, {605, 1}, {612, 1}, {511, 1},
        {610, 1}, {616, 1}, {626, 1}, {617, 0}, {620, 1}},
       {{612, 8}}},
      {"two patterns plotted",
       [](vx::params& p) { p.nb_patterns = p.nb_patterns_shown = 2; },
       {{601, 0}, {602, 0}, {603, 0}},
       {}},
      {"one pattern in the measured space",
       [](vx::params& p) { p.nb_patterns = p.nb_patterns_shown = 1; },
       {{601, 0}, {602, 0}, {603, 0}, {612, 0}, {401, 0}, {511, 0}, {112, 1}, {116, 0}, {119, 0}, {800, 0}},
       {{612, 4}}},
      {"one pattern in Q without sigmas",
       [](vx::params& p) {
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.x_space = 2;
       },
       {{612, 1}, {119, 1}, {120, 1}, {216, 1}, {215, 0}, {502, 1}},
       {{612, 8}}},
      {"one pattern in Q with sigmas",
       [](vx::params& p) {
         // This differs from the previous case only in sigma_available, which turns item 612 from
         // 1 to 0 and its button from 8 to 4.
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.x_space = 2;
         p.sigma_available = 1;
       },
       {{612, 0}},
       {{612, 4}}},
      {"a Williamson-Hall plot",
       [](vx::params& p) {
         // One pattern alone would set 401 and 601 to 0, as in the measured space above;
         // non_pattern_plot leaves them greyed.
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.non_pattern_plot = 1;
         p.whp_plot = 1;
       },
       // Points Selection and most of Calculations keep their states.
       {{401, 1}, {601, 1}, {625, 0}, {507, 1}, {508, 0}, {509, 0}, {510, 1}, {801, 0}},
       {}},
      {"a profile file",
       [](vx::params& p) {
         p.nb_patterns = 3;
         p.nb_patterns_shown = 1;
         p.fmt_prf = 1;
       },
       {{701, 0}, {705, 1}, {501, 1}, {210, 1}, {212, 1}, {215, 1}},
       {}},
      {"an average size-strain plot of one pattern",
       [](vx::params& p) {
         // Reverses the Williamson-Hall case: 507 and 510 are usable here, 508 and 509 greyed.
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.non_pattern_plot = 1;
         p.ass_plot = 1;
       },
       {{507, 0}, {508, 1}, {509, 1}, {510, 0}},
       {}},
      {"an average size-strain plot of two patterns",
       [](vx::params& p) {
         // A second pattern greys 510 again, while 507 stays usable.
         p.nb_patterns = p.nb_patterns_shown = 2;
         p.non_pattern_plot = 1;
         p.ass_plot = 1;
       },
       {{507, 0}, {510, 1}},
       {}},
      {"reflections with the data in the measured space",
       [](vx::params& p) {
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.reflections_loaded = 1;
       },
       {{802, 0}, {801, 0}},
       {}},
      {"reflections with the data in d",
       [](vx::params& p) {
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.reflections_loaded = 1;
         // The reflections are loaded as before, so the change of x_space alone greys 802.
         p.x_space = 3;
       },
       {{802, 1}},
       {}},
      {"file names off", [](vx::params& p) { p.write_file_names = 0; }, {{803, 0}, {204, 0}, {201, 1}}, {}},
      {"file names on", [](vx::params& p) { p.write_file_names = 1; }, {{803, 8}}, {}},
      {"error bars shown",
       [](vx::params& p) {
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.error_bars_on = 1;
       },
       {{212, 8}},
       {}},
      {"error bars shown on a profile file",
       [](vx::params& p) {
         // Two effects meet in one item: the shown bars give 8 and the profile file gives 1, so
         // 212 reads 9.
         p.nb_patterns = p.nb_patterns_shown = 1;
         p.error_bars_on = 1;
         p.fmt_prf = 1;
       },
       {{212, 9}},
       {}},
  };
  open_window();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh: init_param drops the data of the previous one and
    // redefinition_menus greys the data items. Without the second call, items that
    // modification_menus leaves alone would still show the previous case's states.
    vx::init_param();
    vx::redefinition_menus();
    c.data(vexmira_params);
    vx::modification_menus();
    for (auto [cmd, state] : c.items) EXPECT_EQ(vx::menu_state(cmd), state) << cmd;
    for (auto [cmd, state] : c.buttons) EXPECT_EQ(vx::tool_state(cmd), state) << cmd;
  }
  vx::redefinition_menus();
  // The mask looks at the grey bit only, since an item here may carry a check mark.
  for (int cmd : {125, 126, 127, 109, 101, 1123}) EXPECT_EQ(vx::menu_state(cmd) & 1, 0) << cmd;
  for (int cmd : {112, 115, 128, 201, 302, 401, 501, 601, 613, 701, 800, 819}) EXPECT_EQ(vx::menu_state(cmd), 1) << cmd;
  EXPECT_EQ(vx::tool_state(612), 8);
  // This opener is 0 when the window has just been built, so the 1 comes from redefinition_menus.
  EXPECT_EQ(vx::menu_state(vx::opener_number(1, "14")), 1);
  EXPECT_EQ(vx::menu_state(vx::opener_number(6, "6")), 1);
}

// ---------------------------------------------------------------------------
// Quitting.

TEST_F(shell, QuitNoKeepsEverything) {
  auto& p = vexmira_params;
  const std::string inst = (dir / "inst").string();
  std::filesystem::create_directories(inst);
  // An installation folder and a pattern are both given, so it is the answer No that keeps
  // vexmira.dir from being written.
  p.vexmira_directory = inst;
  p.working_directory = "/data/";
  p.nb_patterns = 1;
  open_window();
  s.answer(2, "Do you really want to quit Vexmira?");
  // Answer 2 is No and gives false. After a Yes the function does not return but throws
  // program_stopped.
  EXPECT_FALSE(vx::shutdown_check(0));
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_EQ(s.boxes().back().request.title, "Vexmira");
  EXPECT_EQ(s.boxes().back().request.buttons, kit::gui::box_buttons::yes_no);
  EXPECT_FALSE(std::filesystem::exists(inst + "/vexmira.dir"));
  EXPECT_TRUE(kit::rw::window_exists(0));
}

TEST_F(shell, QuitYesWritesThePathFilesAndRemovesOnlyWhatTheRunWrote) {
  auto& p = vexmira_params;
  const std::string inst = (dir / "inst").string();
  std::filesystem::create_directories(inst);
  p.vexmira_directory = inst;
  p.working_directory = "/elsewhere/";
  p.current_data_file = "/data/run 1/run1.dat";
  p.current_format = 1;
  p.nb_patterns = 2;
  p.nb_background_points = 2;   // pending background points are offered for saving
  p.log_file_on = 1;
  // Both files lie in the same folder, but only bragg.hkl is reported through note_written_file,
  // so only that one may be deleted.
  put(dir / "bragg.hkl", "ours");
  put(dir / "info.hkl", "someone else's");
  vx::note_written_file("bragg.hkl");
  open_window();
  // The Exit item and the close box take the same way.
  s.command(16385).answer(1, "Do you really want to quit Vexmira?").answer(2, "Save background points ?");
  EXPECT_THROW(kit::rw::loop(), vx::program_stopped);
  // The folder comes from the data file's path and not from working_directory: "/data/run
  // 1/run1.dat" is split after its last slash. The format number is right-aligned in four places.
  EXPECT_EQ(read_all(inst + "/vexmira.dir"), "/data/run 1/\nrun1.dat\n   1\n");
  // The plot is saved after vexmira.dir, as last.vzf in the installation.
  EXPECT_EQ(lines_of(read_all(inst + "/last.vzf"))[0], "# .VZF (Vexmira Graphics file) created by Vexmira:");
  EXPECT_FALSE(std::filesystem::exists(dir / "bragg.hkl"));
  EXPECT_TRUE(std::filesystem::exists(dir / "info.hkl"));
  // Saving the points was declined, and they are cleared all the same.
  EXPECT_EQ(p.nb_background_points, 0);
  const std::string log = read_all(p.log_file.trimmed());
  // The quit line follows the rule for texts beginning with ">", hence the blank line before it;
  // the date comes next and a blank line ends the file.
  EXPECT_NE(log.find(" \n > Quit Vexmira\n  Date: "), std::string::npos) << log;
  EXPECT_EQ(log.substr(log.size() - 3), "\n \n");
}

TEST_F(shell, QuitWithoutDataOrInstallationWritesNothing) {
  auto& p = vexmira_params;
  p.working_directory = "/data/";
  open_window();
  s.answer(1, "Do you really want to quit Vexmira?");
  EXPECT_THROW(vx::shutdown_check(0), vx::program_stopped);
  // This test names no installation folder. An empty one put before "/vexmira.dir" would lead to
  // the root, so that is where the check looks.
  EXPECT_FALSE(std::filesystem::exists("/vexmira.dir"));
}

// ---------------------------------------------------------------------------
// Starting programs.

TEST_F(shell, ProgramsStartByArgumentVector) {
  auto& p = vexmira_params;
  std::vector<std::vector<std::string>> seen;
  auto fake = [&](const std::vector<std::string>& argv, const std::string&) {
    seen.push_back(argv);
    return 0;
  };
  // The fakes are registered under bare names, and a start by full path such as /opt/bin/tool
  // still reaches them. They record the argument vector and report success.
  s.program("tool", fake).program("x-terminal-emulator", fake).program("kwrite", fake);
  // The version text of the slot decides how a program starts. Slot 3 goes through the terminal
  // with -e, while the lower-case text in slot 4 and the blank in slot 5 start the program
  // directly.
  p.version(2) = "Windows version";
  p.version(3) = "DOS version(1)";
  p.version(4) = "dos version";
  p.version(5) = "";
  vx::execute(2, "/opt/bin/tool", "/data/a b.dat");
  // The trailing blank is cut and no empty argument is added, so the vector holds the program
  // alone.
  vx::execute(2, "/opt/bin/tool ");
  // Characters that mean something to a shell must arrive unchanged inside one argument, because
  // the vector is passed on without being parsed again.
  vx::execute(4, "/opt/bin/tool", "x;rm -rf ~");
  vx::execute(5, "/opt/bin/tool", "$(date)");
  vx::execute(3, "/opt/bin/tool", "/data/a b.dat");
  p.editor_program = "kwrite";
  p.program_slot(3) = 2;
  vx::edition_fichier("/data/my job.pcr");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"/opt/bin/tool", "/data/a b.dat"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"/opt/bin/tool"}));
  EXPECT_EQ(seen[2], (std::vector<std::string>{"/opt/bin/tool", "x;rm -rf ~"}));
  EXPECT_EQ(seen[3], (std::vector<std::string>{"/opt/bin/tool", "$(date)"}));
  EXPECT_EQ(seen[4], (std::vector<std::string>{"x-terminal-emulator", "-e", "/opt/bin/tool", "/data/a b.dat"}));
  EXPECT_EQ(seen[5], (std::vector<std::string>{"kwrite", "/data/my job.pcr"}));
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(shell, AMissingProgramIsReportedByTheKit) {
  s.answer(1, "tool is not installed or cannot be started");
  // No program of this name is registered with the script, so the start fails. The box names it
  // without its folder.
  vx::execute(1, "/nowhere/tool");
  EXPECT_EQ(s.boxes().back().request.title, "Vexmira");
}

// A program started without waiting that fails at once is named with its exit
// status; one that runs on (or ends well) gets no box.
TEST_F(shell, AProgramThatFailsAtOnceIsReportedByTheKit) {
  for (const int status : {0, 3}) {
    SCOPED_TRACE(status);
    s.program("tool", [status](const std::vector<std::string>&, const std::string&) { return status; });
    // Boxes pile up over both rounds, so the test compares the growth since this point and not the
    // total.
    const std::size_t before = s.boxes().size();
    if (status != 0) s.answer(1, "The program tool ended at once with exit status 3");
    vx::execute(1, "/opt/bin/tool");
    ASSERT_EQ(s.boxes().size(), before + (status != 0 ? 1u : 0u));
    if (status != 0) EXPECT_EQ(s.boxes().back().request.title, "Vexmira");
  }
}

TEST_F(shell, EnvironmentBox) {
  auto& p = vexmira_params;
  // The trailing slash is dropped before the value is shown and stored.
  kit::os::set_env("VEXMIRA", "/opt/suite/");
  s.answer(1);
  vx::get_environment_variables();
  EXPECT_EQ(s.boxes().back().request.text, "\n     VEXMIRA:   /opt/suite\n     QUORVEL:  not defined");
  EXPECT_EQ(s.boxes().back().request.title, "Environment variables:");
  EXPECT_EQ(p.vexmira_directory.trimmed(), "/opt/suite");
  EXPECT_EQ(p.quorvel_env_defined, 0);
}

// Every item's state after the two operations, from a bar where every item
// has the other state: what each one sets and what it leaves alone.
namespace {
// Lists the end items only; openers are covered by their own table. It reads the built bar, so a
// window must be open.
std::vector<int> all_commands() {
  std::vector<int> out;
  for (const auto& m : menu_module.menu_bar)
    walk(m.submenu, [&](const kit::rw::menu_entry& e) {
      if (!e.separator && e.submenu.empty()) out.push_back(e.cmd);
    });
  return out;
}
// Both ends of a range count: {112, 113} gives two numbers, {128, 128} gives one.
std::set<int> numbers(std::initializer_list<std::pair<int, int>> ranges) {
  std::set<int> s;
  for (auto [a, b] : ranges)
    for (int c = a; c <= b; ++c) s.insert(c);
  return s;
}
const std::pair<int, const char*> openers[] = {{1, "4"}, {1, "14"}, {1, "15"}, {1, "22"}, {2, "7"},  {3, "1"},
                                               {3, "8"}, {4, "11"}, {6, "6"},  {6, "19"}, {6, "21"}};
}  // namespace

TEST_F(shell, RedefinitionGreysExactlyTheDataItems) {
  open_window();
  // With everything at 0, an item reads 1 afterwards only if redefinition_menus greyed it. The
  // comparison thus catches an item too many as well as one too few.
  for (int c : all_commands()) vx::set_item_state(c, 0);
  for (auto [m, pos] : openers) vx::set_opener_state(m, pos, 0);
  vx::redefinition_menus();
  // Several ranges break at numbers that no item carries, such as 117, 122, 129, 205 and 409.
  const std::set<int> greyed = numbers({{112, 113}, {115, 116}, {118, 121}, {123, 124}, {128, 128}, {130, 132},
                                        {201, 204}, {206, 210}, {212, 212}, {215, 218}, {302, 311}, {316, 316},
                                        {401, 408}, {410, 417}, {501, 511}, {601, 613}, {620, 621}, {625, 625},
                                        {701, 707}, {800, 820}});
  for (int c : all_commands()) EXPECT_EQ(vx::menu_state(c), greyed.count(c) ? 1 : 0) << c;
  const std::set<std::string> greyed_openers = {"1:14", "1:15", "6:6"};
  for (auto [m, pos] : openers)
    EXPECT_EQ(vx::menu_state(vx::opener_number(m, pos)), greyed_openers.count(std::to_string(m) + ":" + pos) ? 1 : 0)
        << m << ":" << pos;
}

TEST_F(shell, OnePatternInTheMeasuredSpaceEnablesExactlyItsItems) {
  auto& p = vexmira_params;
  open_window();
  for (int c : all_commands()) vx::set_item_state(c, 1);
  for (auto [m, pos] : openers) vx::set_opener_state(m, pos, 1);
  p.nb_patterns = p.nb_patterns_shown = 1;
  p.write_file_names = 1;
  vx::modification_menus();
  // An item outside these ranges must keep the 1 it was given above; 203, between 202 and 204, is
  // one.
  const std::set<int> enabled =
      numbers({{114, 116}, {118, 121}, {123, 128}, {130, 132}, {16385, 16385}, {201, 202}, {204, 204}, {212, 212},
               {215, 218}, {302, 311}, {316, 316}, {401, 408}, {410, 414}, {501, 506}, {511, 511}, {601, 612},
               {616, 616}, {620, 621}, {626, 626}, {800, 800}, {804, 818}, {820, 820}});
  for (int c : all_commands()) {
    // File names are switched on, so 803 gets a check mark, 8, which is neither of the two values
    // compared here.
    if (c == 803) continue;
    EXPECT_EQ(vx::menu_state(c), enabled.count(c) ? 0 : 1) << c;
  }
  EXPECT_EQ(vx::menu_state(803), 8);
  const std::set<std::string> enabled_openers = {"1:14", "1:15", "1:22", "4:11", "6:6"};
  for (auto [m, pos] : openers)
    EXPECT_EQ(vx::menu_state(vx::opener_number(m, pos)), enabled_openers.count(std::to_string(m) + ":" + pos) ? 0 : 1)
        << m << ":" << pos;
  EXPECT_EQ(vx::tool_state(612), 4);
  for (int c = 2001; c <= 2016; ++c) EXPECT_EQ(vx::tool_state(c), 8) << c;   // the groups stay hidden
}
