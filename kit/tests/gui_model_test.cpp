// The GUI core through the scripted model: fields, grids, the message loop,
// boxes, choosers, timers, programs and windows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "base/parallel_runner.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

namespace gui = kit::gui;
namespace fs = std::filesystem;
using kit::model::script;
using kit::model::script_failure;

const kit::res::embedded& fields_resources();

namespace {
constexpr int dlg = 110;

class kit_gui : public ::testing::Test {
 protected:
  script s;
  void SetUp() override {
    ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
    ASSERT_TRUE(gui::load_dialog(dlg));
  }
  // Runs a program loop that returns the first message.
  static gui::msg next() { return gui::wait_message(); }
};

gui::window_spec titled(const char* title) {
  gui::window_spec w;
  w.title = title;
  return w;
}

fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("kit_gui_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}
}  // namespace

TEST_F(kit_gui, resource_defaults_on_load) {
  EXPECT_EQ(gui::get_text(dlg, 1002), "start");
  EXPECT_EQ(gui::get_radio(dlg, 1007), 1006);  // first radio of each group is on
  EXPECT_EQ(gui::get_radio(dlg, 1010), 1009);
  EXPECT_EQ(gui::get_choice(dlg, 1011), 1);    // a combo shows its first item
  EXPECT_EQ(gui::get_choice(dlg, 1012), 0);    // a list starts with none
  EXPECT_EQ(gui::get_tab(dlg, 1013), 201);
  EXPECT_EQ(gui::get_bar(dlg, 1015), 1);
  EXPECT_EQ(gui::grid_row_count(dlg, 1017), 3);
  EXPECT_EQ(gui::grid_column_count(dlg, 1017), 5);
  EXPECT_EQ(gui::get_state(dlg, 1021), gui::field_state::disabled);
  EXPECT_TRUE(gui::dialog_loaded(201));  // tab pages come with their dialog
  EXPECT_EQ(gui::dialog(201)->parent, dlg);
  EXPECT_EQ(gui::dialog(dlg)->title, "All Fields");

  gui::put_text(dlg, 1002, "changed");
  ASSERT_TRUE(gui::load_dialog(dlg));  // loading again keeps the fields
  EXPECT_EQ(gui::get_text(dlg, 1002), "changed");
  gui::unload_dialog(dlg);
  EXPECT_FALSE(gui::dialog_loaded(201));
  EXPECT_FALSE(gui::load_dialog(999));
  EXPECT_EQ(gui::show_dialog(999, gui::show_mode::modeless), -1);
}

TEST_F(kit_gui, real_defaults_show_through_their_format) {
  ASSERT_TRUE(gui::load_dialog(120));
  EXPECT_EQ(gui::get_text(120, 1201), "2.500");
  EXPECT_EQ(gui::get_text(120, 1202), "abc");    // not a number: as written
  EXPECT_EQ(gui::get_text(120, 1203), "0.125");  // no format: as written
  EXPECT_EQ(gui::get_text(120, 1204), "-0.100E-02");
  EXPECT_DOUBLE_EQ(*gui::get_real(120, 1201), 2.5);
  gui::unload_dialog(120);
}

TEST_F(kit_gui, number_fields_read_back_or_refuse) {
  struct row { int ctl; const char* typed; bool ok; double value; };
  const row rows[] = {
      {1003, "7", true, 7},     {1003, " 10 ", true, 10}, {1003, "11", false, 0}, {1003, "0", false, 0},
      {1003, "", false, 0},     {1003, "3.5", false, 0},  {1003, "x", false, 0},  {1004, "-5", true, -5},
      {1004, "1.5d0", true, 1.5}, {1004, "2E-1", true, 0.2}, {1004, "5.001", false, 0}, {1004, "  ", false, 0},
      {1004, "1.2.3", false, 0}, {1004, "nan", false, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.typed));
    gui::put_text(dlg, r.ctl, r.typed);
    if (r.ctl == 1003) {
      const auto v = gui::get_integer(dlg, r.ctl);
      EXPECT_EQ(v.has_value(), r.ok);
      if (v && r.ok) {
        EXPECT_EQ(*v, static_cast<long>(r.value));
      }
    } else {
      const auto v = gui::get_real(dlg, r.ctl);
      EXPECT_EQ(v.has_value(), r.ok);
      if (v && r.ok) {
        EXPECT_DOUBLE_EQ(*v, r.value);
      }
    }
  }
  gui::put_real(dlg, 1004, 1.5);  // the field's own format
  EXPECT_EQ(gui::get_text(dlg, 1004), "1.500");
  gui::put_real(dlg, 1004, 2.26, "(f6.1)");
  EXPECT_EQ(gui::get_text(dlg, 1004), "2.3");
  gui::put_real(dlg, 1002, 0.1f);  // no format: the shortest text of the float
  EXPECT_EQ(gui::get_text(dlg, 1002), "0.1");
  gui::range_integer(dlg, 1003, 20, 30);
  gui::put_integer(dlg, 1003, 25);
  EXPECT_EQ(gui::get_integer(dlg, 1003), 25);
  gui::put_text(dlg, 1002, "longer than eight");
  EXPECT_EQ(gui::get_text(dlg, 1002), "longer t");  // the field's length
}

// A radio group runs over the headings (labels) between its radios and ends
// at a radio that starts a group or at any other control.
TEST_F(kit_gui, radio_groups_reach_over_headings) {
  using ck = kit::res::control_kind;
  struct ctl { int id; ck kind; bool starts; };
  const ctl controls[] = {{1, ck::label, false}, {2, ck::radio, true},   {3, ck::radio, false},
                          {4, ck::label, false}, {5, ck::radio, false},  {6, ck::radio, false},
                          {7, ck::check, false}, {8, ck::radio, false},  {9, ck::radio, true},
                          {10, ck::label, false}, {11, ck::radio, false}, {12, ck::label, false}};
  kit::res::dialog d;
  d.id = 901;
  for (const ctl& c : controls) {
    kit::res::control r;
    r.id = c.id, r.kind = c.kind, r.group_start = c.starts, r.text = "x";
    d.controls.push_back(r);
  }
  gui::define_dialog(d);
  ASSERT_TRUE(gui::load_dialog(901));
  const std::vector<std::vector<int>> groups = {{2, 3, 5, 6}, {8}, {9, 11}};
  for (const auto& g : groups) EXPECT_EQ(gui::get_radio(901, g.back()), g.front()) << g.front();  // first one on
  for (const auto& g : groups)
    for (int pick : g) {
      gui::put_radio(901, pick);
      for (const auto& other : groups)
        for (int r : other) {
          const bool same = &other == &g;
          const bool first_of_other = r == other.front();
          EXPECT_EQ(gui::get_check(901, r), same ? r == pick : first_of_other) << pick << " " << r;
        }
      EXPECT_EQ(gui::get_radio(901, g.front()), pick);
      gui::put_radio(901, g.front());
    }
  EXPECT_EQ(gui::get_radio(901, 4), 0);  // a heading is no radio
}

TEST_F(kit_gui, choices_tabs_trees_bars) {
  gui::put_radio(dlg, 1008);
  EXPECT_EQ(gui::get_radio(dlg, 1006), 1008);
  EXPECT_FALSE(gui::get_check(dlg, 1006));
  EXPECT_EQ(gui::get_radio(dlg, 1009), 1009);  // the other group is untouched
  gui::put_radio(dlg, 1005);                    // not a radio: ignored
  EXPECT_EQ(gui::get_radio(dlg, 1006), 1008);

  gui::put_items(dlg, 1011, {"P 1", "P -1"});
  EXPECT_EQ(gui::get_choice(dlg, 1011), 1);
  gui::put_choice(dlg, 1011, 2);
  EXPECT_EQ(gui::get_text(dlg, 1011), "P -1");
  gui::put_choice(dlg, 1011, 3);  // no such item
  EXPECT_EQ(gui::get_choice(dlg, 1011), 0);
  gui::put_choice(dlg, 1011, 2);
  gui::put_items(dlg, 1011, {"only"});  // a choice past the new items is cleared
  EXPECT_EQ(gui::get_choice(dlg, 1011), 1);

  gui::put_tab(dlg, 1013, 202);
  EXPECT_EQ(gui::get_tab(dlg, 1013), 202);
  gui::put_tab(dlg, 1013, 999);
  EXPECT_EQ(gui::get_tab(dlg, 1013), 202);

  gui::tree_insert(dlg, 1014, 1, 0, "Phase 1");
  gui::tree_insert(dlg, 1014, 1001, 1, "Atom Fe");
  gui::tree_insert(dlg, 1014, 1001, 1, "Atom Fe1");  // same id: new text
  EXPECT_EQ(gui::dialog(dlg)->find(1014)->tree.size(), 2u);
  gui::tree_select(dlg, 1014, 1001);
  EXPECT_EQ(gui::tree_selected(dlg, 1014), 1001);
  EXPECT_EQ(gui::tree_selected_text(dlg, 1014), "Atom Fe1");
  gui::clear_field(dlg, 1014);
  EXPECT_EQ(gui::tree_selected(dlg, 1014), 0);

  // Inserting after an item: past its sub-items, under its parent; an id
  // already there moves; an unknown `after` changes nothing.
  gui::tree_insert(dlg, 1014, 1, 0, "Phase 1");
  gui::tree_insert(dlg, 1014, 11, 1, "Fe");
  gui::tree_insert(dlg, 1014, 111, 11, "Fe x");
  gui::tree_insert(dlg, 1014, 12, 1, "O");
  gui::tree_insert(dlg, 1014, 2, 0, "Phase 2");
  gui::tree_insert_after(dlg, 1014, 13, 11, "Ni");
  gui::tree_insert_after(dlg, 1014, 3, 1, "Phase 1b");
  gui::tree_insert_after(dlg, 1014, 12, 2, "O moved");
  gui::tree_insert_after(dlg, 1014, 99, 77, "lost");
  std::vector<std::pair<int, int>> order;
  for (const auto& t : gui::dialog(dlg)->find(1014)->tree) order.push_back({t.id, t.parent});
  const std::vector<std::pair<int, int>> want = {{1, 0}, {11, 1}, {111, 11}, {13, 1}, {3, 0}, {2, 0}, {12, 0}};
  EXPECT_EQ(order, want);
  gui::clear_field(dlg, 1014);

  gui::put_bar(dlg, 1015, 500);
  EXPECT_EQ(gui::get_bar(dlg, 1015), 100);  // held in the range
  gui::bar_range(dlg, 1016, 0, 10);
  gui::put_bar(dlg, 1016, 7);
  EXPECT_EQ(gui::get_bar(dlg, 1016), 7);
  gui::bar_range(dlg, 1016, 0, 5);
  EXPECT_EQ(gui::get_bar(dlg, 1016), 5);

  EXPECT_FALSE(gui::put_picture_file(dlg, 1018, "/no/such.png"));
  EXPECT_EQ(gui::dialog(dlg)->find(1018)->picture_bitmap, 2001);
  EXPECT_TRUE(gui::put_picture_file(dlg, 1018, SUITE_TEST_DIR "/fields/picture.png"));

  // Unknown fields and fields of another kind: puts ignored, gets empty.
  gui::put_text(dlg, 4242, "x");
  EXPECT_EQ(gui::get_text(dlg, 4242), "");
  EXPECT_EQ(gui::get_integer(dlg, 1011), std::nullopt);
  EXPECT_EQ(gui::get_tab(dlg, 1002), 0);
}

TEST_F(kit_gui, grids_with_typed_cells) {
  constexpr int g = 1017;
  gui::put_cell_real(dlg, g, 1, 1, 0.25);
  EXPECT_EQ(gui::get_cell_text(dlg, g, 1, 1), "0.2500");
  EXPECT_EQ(gui::get_cell_real(dlg, g, 1, 1), 0.25);
  gui::put_cell_text(dlg, g, 1, 2, "abc");
  EXPECT_EQ(gui::get_cell_real(dlg, g, 1, 2), std::nullopt);
  EXPECT_EQ(gui::get_cell_real(dlg, g, 1, 3), std::nullopt);  // empty
  EXPECT_FALSE(gui::cell_has_value(dlg, g, 1, 3));
  gui::put_cell_integer(dlg, g, 2, 1, -4);
  EXPECT_EQ(gui::get_cell_integer(dlg, g, 2, 1), -4);
  gui::put_cell_text(dlg, g, 3, 1, "Fe1_long");
  EXPECT_EQ(gui::get_cell_text(dlg, g, 3, 1), "Fe1_");  // column length
  gui::put_cell_check(dlg, g, 4, 2, true);
  EXPECT_TRUE(gui::get_cell_check(dlg, g, 4, 2));
  gui::put_cell_check(dlg, g, 3, 2, true);  // not a check column
  EXPECT_FALSE(gui::get_cell_check(dlg, g, 3, 2));
  gui::put_cell_option(dlg, g, 5, 3, 2);
  EXPECT_EQ(gui::get_cell_option(dlg, g, 5, 3), 2);
  EXPECT_EQ(gui::get_cell_text(dlg, g, 5, 3), "ion");
  gui::grid_options(dlg, g, 5, {"only"});  // an option past the new list is cleared
  EXPECT_EQ(gui::get_cell_option(dlg, g, 5, 3), 0);
  gui::put_cell_text(dlg, g, 9, 9, "outside");  // ignored
  EXPECT_EQ(gui::get_cell_text(dlg, g, 9, 9), "");

  gui::cell_colours(dlg, g, 1, 1, 255, -1);
  gui::cell_read_only(dlg, g, 1, 1, true);
  gui::clear_cell(dlg, g, 1, 1);  // keeps state and colours
  EXPECT_FALSE(gui::cell_has_value(dlg, g, 1, 1));
  EXPECT_TRUE(gui::grid(dlg, g)->cells[0][0].read_only);
  EXPECT_EQ(gui::grid(dlg, g)->cells[0][0].fg, 255);

  gui::grid_rows(dlg, g, 5);
  gui::grid_row_label(dlg, g, 5, "Fe");
  gui::put_cell_integer(dlg, g, 2, 4, 44);
  gui::grid_delete_rows(dlg, g, 2, 2);
  EXPECT_EQ(gui::grid_row_count(dlg, g), 3);
  EXPECT_EQ(gui::get_cell_integer(dlg, g, 2, 2), 44);  // row 4 moved up to 2
  EXPECT_EQ(gui::grid(dlg, g)->row_labels[2], "Fe");
  gui::grid_delete_rows(dlg, g, 3, 10);  // cut at the last row
  EXPECT_EQ(gui::grid_row_count(dlg, g), 2);

  gui::grid_columns(dlg, g, {3, 1});  // re-shaped from the templates
  EXPECT_EQ(gui::grid_column_count(dlg, g), 2);
  EXPECT_EQ(gui::grid(dlg, g)->column_labels, (std::vector<std::string>{"name", "x"}));
  gui::put_cell_real(dlg, g, 2, 1, 1.0);
  EXPECT_EQ(gui::get_cell_text(dlg, g, 2, 1), "1.0000");
  gui::column_read_only(dlg, g, 2, true);
  EXPECT_TRUE(gui::grid(dlg, g)->cells[1][1].read_only);
}

TEST_F(kit_gui, messages_reach_the_program_as_enabled) {
  gui::show_dialog(dlg, gui::show_mode::own_loop);
  s.type(dlg, 1002, "typed")  // field-changed is off: only the value changes
      .button(dlg, 1)
      .then([] { gui::enable_messages(gui::msg_kind::field_changed, true); })
      .check(dlg, 1005, true)
      .cell(dlg, 1017, 2, 3, "12")
      .enter_cell(dlg, 1017, 1, 1)
      .tab(dlg, 1013, 202)
      .then([] { gui::enable_messages(gui::msg_kind::tab_changed, true); })
      .tab(dlg, 1013, 201)
      .check(202, 2003, true);  // a page not shown cannot be reached
  gui::msg m = next();
  EXPECT_EQ(gui::get_text(dlg, 1002), "typed");
  EXPECT_EQ(m.kind, gui::msg_kind::button);
  EXPECT_EQ(m.source, dlg);
  EXPECT_EQ(gui::exit_button(), 1);
  m = next();
  EXPECT_EQ(m.kind, gui::msg_kind::field_changed);
  EXPECT_EQ(m.v1, 1005);
  EXPECT_EQ(m.v2, 1005);  // changed in place
  EXPECT_TRUE(gui::get_check(dlg, 1005));
  m = next();  // entering the cell, from none
  EXPECT_EQ(m.to, (gui::cell{2, 3}));
  m = next();
  EXPECT_EQ(m.from, (gui::cell{2, 3}));
  EXPECT_EQ(m.to, (gui::cell{2, 3}));  // the same cell: its value changed
  EXPECT_EQ(gui::get_cell_integer(dlg, 1017, 2, 3), 12);
  m = next();
  EXPECT_EQ(m.from, (gui::cell{2, 3}));
  EXPECT_EQ(m.to, (gui::cell{1, 1}));
  m = next();  // the first tab change was not enabled yet
  EXPECT_EQ(m.kind, gui::msg_kind::tab_changed);
  EXPECT_EQ(m.v1, 1013);
  EXPECT_EQ(m.page_left, 202);
  EXPECT_EQ(m.v2, 201);
  try {
    next();
    FAIL() << "the unreachable page was reached";
  } catch (const script_failure& e) {
    EXPECT_NE(std::string(e.what()).find("page 202 is not the tab shown"), std::string::npos) << e.what();
  }
}

TEST_F(kit_gui, the_script_stops_a_stuck_program_with_its_last_messages) {
  gui::open_root({});
  s.command(40001);
  EXPECT_EQ(next().v1, 40001);
  try {
    next();
    FAIL() << "no failure";
  } catch (const script_failure& e) {
    const std::string w = e.what();
    EXPECT_NE(w.find("waits for a message, but the script has run out"), std::string::npos) << w;
    EXPECT_NE(w.find("command 40001 (source 0)"), std::string::npos) << w;
  }
  EXPECT_THROW(gui::poll_message(), script_failure);

  s.command(40002);  // greyed in the resource
  EXPECT_THROW(next(), script_failure);
  s.answer(1);  // a box answer where the program waits for a message
  EXPECT_THROW(next(), script_failure);
  s.model().steps.clear();

  s.command(40001);  // an action where the program shows a box
  EXPECT_THROW(gui::message_box({gui::box_buttons::ok, gui::box_icon::information, 1, "Hi", "T"}), script_failure);
  s.model().steps.clear();
  s.answer(1, "Quit");  // a box, but not the one expected
  EXPECT_THROW(gui::message_box({gui::box_buttons::ok, gui::box_icon::information, 1, "Hi", "T"}), script_failure);
}

TEST_F(kit_gui, boxes_and_their_answers) {
  s.answer(2, "Save").answer(2).answer(0);
  EXPECT_EQ(gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 1, "Save changes?", "Q"}), 2);
  EXPECT_EQ(gui::box_answer(), 2);
  // An OK box has one answer whatever the user does.
  EXPECT_EQ(gui::message_box({gui::box_buttons::ok, gui::box_icon::stop, 1, "x", "E"}), 1);
  // No button given: the default one.
  EXPECT_EQ(gui::message_box({gui::box_buttons::ok_cancel, gui::box_icon::none, 2, "x", "E"}), 2);
  ASSERT_EQ(s.boxes().size(), 3u);
  EXPECT_EQ(s.boxes()[0].request.title, "Q");
  EXPECT_EQ(s.boxes()[0].answer, 2);
}

TEST_F(kit_gui, a_yes_no_cancel_box_has_three_answers_and_cancel_when_none_is_given) {
  s.answer(1).answer(2).answer(3).answer(0).answer(3);
  const gui::box_request q{gui::box_buttons::yes_no_cancel, gui::box_icon::question, 1, "Save the changes?", "Q"};
  EXPECT_EQ(gui::message_box(q), 1);
  EXPECT_EQ(gui::message_box(q), 2);
  EXPECT_EQ(gui::message_box(q), 3);
  EXPECT_EQ(gui::box_answer(), 3);
  EXPECT_EQ(gui::message_box(q), 3);  // closed without a button: Cancel
  // A two-button box never answers 3.
  EXPECT_EQ(gui::message_box({gui::box_buttons::yes_no, gui::box_icon::question, 1, "x", "Q"}), 1);
}

TEST_F(kit_gui, modal_dialogs_run_the_kits_own_loop) {
  gui::open_root({});
  s.command(40001).type(dlg, 1002, "abc").button(dlg, 2).command(40001);
  EXPECT_EQ(gui::show_dialog(dlg, gui::show_mode::modal), 2);  // messages before the button are dropped
  EXPECT_FALSE(gui::dialog(dlg)->shown);
  EXPECT_EQ(gui::get_text(dlg, 1002), "abc");
  EXPECT_EQ(gui::exit_button(), 2);
  EXPECT_EQ(next().v1, 40001);
  s.button(dlg, 1);  // hidden again: its buttons cannot be pressed
  EXPECT_THROW(next(), script_failure);
}

TEST_F(kit_gui, choosers) {
  const fs::path d = scratch("choose");
  const std::string was = kit::os::cwd();
  s.pick_file((d / "job.pcr").string()).cancel().pick_folder("/").pick_colour(65535).cancel();
  gui::file_request r;
  r.filters = gui::parse_filters("Control files|*.pcr;*.new|All files|*|");
  r.title = "Open";
  const auto f = gui::choose_file(r);
  ASSERT_TRUE(f);
  EXPECT_EQ(gui::box_answer(), 1);
  EXPECT_EQ(kit::os::cwd(), fs::canonical(d).string());  // the chosen file's folder is current
  EXPECT_FALSE(gui::choose_files(r));
  EXPECT_EQ(gui::box_answer(), 0);
  EXPECT_EQ(gui::choose_folder("Select", "", false), "/");
  EXPECT_EQ(kit::os::cwd(), fs::canonical(d).string());  // not made current
  EXPECT_EQ(gui::choose_colour(0), 65535);
  EXPECT_EQ(gui::choose_colour(0), std::nullopt);
  ASSERT_EQ(s.choosers().size(), 5u);
  ASSERT_EQ(s.choosers()[0].request.filters.size(), 2u);
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.pcr;*.new");
  EXPECT_EQ(s.choosers()[0].request.filters[1].description, "All files");
  kit::os::change_dir(was);
}

TEST_F(kit_gui, timers_on_the_virtual_clock) {
  gui::timer_start(1, 30);
  gui::timer_start(2, 50, false);
  s.advance(100).then([] { gui::timer_stop(1); }).advance(100);
  std::vector<int> fired;
  for (int i = 0; i < 4; ++i) fired.push_back(next().v1);
  // 30, 50 (one shot), 60, 90, in time order.
  EXPECT_EQ(fired, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_FALSE(gui::timer_running(2));
  EXPECT_FALSE(gui::poll_message());  // the check stops timer 1
  EXPECT_FALSE(gui::poll_message());  // so the next 100 ms bring nothing
  EXPECT_TRUE(s.done());
  gui::timer_start(3, 10);
  gui::timer_start(3, 40);  // restarted with the new period
  s.advance(45);
  EXPECT_EQ(next().v1, 3);
  EXPECT_TRUE(gui::queued().empty());
}

TEST_F(kit_gui, outside_programs_are_faked_and_input_meanwhile_is_dropped) {
  gui::open_root({});
  s.program("irvanta", [](const std::vector<std::string>& argv, const std::string& dir) {
    std::ofstream(dir + "/" + argv[1] + ".ivrs") << "done\n";
    gui::user_command(0, 40001);  // the user chooses a command while the program runs
    return 0;
  });
  const fs::path d = scratch("prog");
  const auto r = kit::os::start({"/opt/bin/Irvanta.EXE", "job"}, {true, true, d.string()});
  EXPECT_TRUE(r.started);
  EXPECT_TRUE(fs::exists(d / "job.ivrs"));
  EXPECT_TRUE(gui::queued().empty());  // the command was dropped
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_TRUE(s.starts()[0].hidden);
  EXPECT_EQ(s.starts()[0].dir, d.string());
  EXPECT_FALSE(kit::os::start_command("kelvaro job").started);  // not faked: fails to start
  EXPECT_EQ(s.starts().size(), 2u);

  // Without waiting, input is the user's own business.
  kit::os::start({"irvanta", "job"}, {false, false, d.string()});
  EXPECT_EQ(gui::queued().size(), 1u);
}

// Long work pumps after each of its steps. Meanwhile a wheel turn and a
// command are dropped (no command runs inside the work, none after it), a
// resize stays for the program, and the close box asks to stop: No goes on,
// Yes sets the stop request, seen at the next poll; the program's last box
// answer stays its own. A stoppable ordered run that pumps in its merges
// keeps the merges before the stop.
TEST_F(kit_gui, long_work_serves_the_window_and_stops_on_the_close_box) {
  gui::open_root(titled("Bextral"));
  gui::clear_stop();
  gui::box_request q;
  q.buttons = gui::box_buttons::ok_cancel;
  s.answer(2);
  gui::message_box(q);
  s.mouse(0, gui::msg_kind::mouse_down, 4, 10, 10).in_work()
      .then([] { gui::user_command(0, 40001); }).in_work()
      .resize(0, 500, 400).in_work()
      .idle(5).in_work()
      .close(0).in_work()
      .answer(2, "Stop the running calculation?")
      .idle(8).in_work()
      .close(0).in_work()
      .answer(1, "Stop the running calculation?");
  int steps = 0;
  for (; steps < 100 && !gui::stop_requested(); ++steps) gui::pump();
  EXPECT_EQ(steps, 18);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(gui::queued().size(), 1u);
  EXPECT_EQ(gui::queued()[0].kind, gui::msg_kind::resize);
  EXPECT_EQ(gui::window(0)->client, (gui::size{500, 400}));
  ASSERT_EQ(s.boxes().size(), 3u);
  EXPECT_EQ(s.boxes()[1].request.title, "Bextral");
  EXPECT_EQ(s.boxes()[1].request.buttons, gui::box_buttons::yes_no);
  EXPECT_EQ(s.boxes()[1].request.default_button, 2);
  EXPECT_EQ(gui::box_answer(), 2);
  // Once stopping, a further close asks no more.
  s.close(0).in_work();
  gui::pump();
  EXPECT_EQ(s.boxes().size(), 3u);
  gui::clear_stop();
  EXPECT_FALSE(gui::stop_requested());

  std::vector<long long> merged;
  s.idle(6).in_work().close(0).in_work().answer(1, "Stop");
  parallel_ordered(
      2000, 10, 4, [](long long, long long, int, int) {},
      [&](long long first, long long, int) {
        merged.push_back(first);
        gui::pump();
      },
      4, true);
  EXPECT_TRUE(gui::stop_requested());
  ASSERT_GE(merged.size(), 7u);
  EXPECT_LT(merged.size(), 200u);
  for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], static_cast<long long>(10 * i));
  gui::clear_stop();
}

TEST_F(kit_gui, windows_status_and_menus) {
  gui::window_spec spec;
  spec.title = "Root";
  spec.menu = 30001;
  spec.status_bar = true;
  EXPECT_EQ(gui::open_root(spec), 0);
  EXPECT_EQ(gui::window(0)->client, (gui::size{1280, 720}));  // 80 % x 60 % of the screen
  EXPECT_EQ(gui::open_child(titled("A")), 1);
  EXPECT_EQ(gui::open_child(titled("B")), 2);
  gui::close_window(1);
  EXPECT_EQ(gui::open_child(titled("C")), 1);  // the free handle is used again
  gui::status_parts(0, {3000, 3000, -1});
  gui::status_text(0, 3, "Profiles: 1");
  gui::status_text(0, 4, "no such part");
  EXPECT_EQ(gui::status_text(0, 3), "Profiles: 1");
  EXPECT_EQ(gui::status_text(0, 4), "");
  EXPECT_EQ(gui::status_text(5, 1), "");

  EXPECT_FALSE(gui::command(40002).enabled);  // from the resource
  gui::command_enable(40002, true);
  gui::command_label(40001, "&Open job.pcr");
  EXPECT_EQ(gui::command(40001).label, "&Open job.pcr");
  EXPECT_TRUE(gui::menu_insert(30001, 40100, 40001, 40500, "Tool 1"));
  EXPECT_TRUE(gui::menu_insert(30001, 0, 0, 40501, "Tool 2"));
  EXPECT_FALSE(gui::menu_insert(30001, 777, 0, 40502, "x"));
  EXPECT_FALSE(gui::menu_insert(39999, 0, 0, 40503, "x"));
  const auto& items = gui::live_menu(30001)->items[0].children;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].id, 40500);
  EXPECT_EQ(items[3].id, 40501);
  EXPECT_EQ(gui::resources().menus.at(30001).items[0].children.size(), 2u);  // the resource stays

  spec.title = "Root again";
  gui::open_root(spec);  // replaced: the children stay
  EXPECT_EQ(gui::windows(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(gui::window(0)->spec.title, "Root again");
  gui::close_window(0);  // the children go with the root
  EXPECT_TRUE(gui::windows().empty());
}

TEST_F(kit_gui, editors_and_help) {
  const fs::path d = scratch("edit");
  std::ofstream(d / "job.out") << "line 1\r\n";
  const int w = gui::open_child(titled("Listing"));
  gui::text_view v;
  v.file = (d / "job.out").string();
  ASSERT_TRUE(gui::open_editor(w, v));
  EXPECT_EQ(gui::editor_length(w), 8u);
  gui::editor_append(w, "line 2\r\n");
  EXPECT_TRUE(gui::editor_save(w));
  std::ifstream in(d / "job.out", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "line 1\r\nline 2\r\n");
  v.file = (d / "missing.out").string();
  EXPECT_FALSE(gui::open_editor(w, v));
  EXPECT_EQ(gui::editor_text(w), "line 1\r\nline 2\r\n");  // the old text stays

  gui::show_help("/doc/dialog_general.htm");
  ASSERT_EQ(s.helps().size(), 1u);
  s.program("okular", [](const std::vector<std::string>&, const std::string&) { return 0; });
  gui::help_viewer(".PDF", "okular");
  gui::show_help("/doc/manual.pdf");
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"okular", "/doc/manual.pdf"}));
  EXPECT_EQ(s.helps().size(), 1u);
}

// A help viewer that cannot be started, or that fails at once, is named in
// a box; one that keeps running (or ends well) shows the page without one.
TEST_F(kit_gui, a_help_viewer_that_fails_is_named_in_a_box) {
  const struct {
    const char* name;
    int exit_code;      // of the fake viewer; -1: none installed
    const char* box;    // "" none
  } rows[] = {
      {"shows the page", 0, ""},
      {"fails at once", 4, "The help viewer viewer could not show /doc/manual.pdf: it ended with exit status 4"},
      {"not installed", -1, "The help viewer not-installed-viewer could not be started: No such file or directory"},
  };
  gui::help_viewer("pdf", "viewer");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const std::size_t boxes = s.boxes().size();
    if (r.exit_code >= 0)
      s.program("viewer", [&](const std::vector<std::string>&, const std::string&) { return r.exit_code; });
    else
      s.program("another", [](const std::vector<std::string>&, const std::string&) { return 0; });
    if (*r.box) s.answer(1, r.box);
    if (r.exit_code < 0) gui::help_viewer("pdf", "not-installed-viewer");
    gui::show_help("/doc/manual.pdf");
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), boxes + (*r.box ? 1u : 0u));
    if (*r.box) EXPECT_EQ(s.boxes().back().request.text, r.box);
    EXPECT_TRUE(s.helps().empty());
  }
}

TEST_F(kit_gui, mouse_positions_in_drawing_units) {
  gui::window_spec spec;
  spec.width = 600;
  spec.height = 400;
  gui::open_root(spec);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  s.mouse(0, gui::msg_kind::mouse_down, 1, 150, 100).mouse(0, gui::msg_kind::mouse_up, 1, 0, 0)
      .mouse(0, gui::msg_kind::mouse_move, 0, 600, 400);
  gui::msg m = next();
  EXPECT_EQ(m.v1, 1);
  EXPECT_DOUBLE_EQ(m.x, 300);  // 1200 x 800 units over the client area, y up
  EXPECT_DOUBLE_EQ(m.y, 600);
  m = next();  // mouse-up is off: the move comes next
  EXPECT_EQ(m.kind, gui::msg_kind::mouse_move);
  EXPECT_DOUBLE_EQ(m.x, 1200);
  EXPECT_DOUBLE_EQ(m.y, 0);
}
