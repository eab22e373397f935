// The main window's commands through the message loop: the navigation bar,
// the rows of the command table (their effects and the programs they start),
// the editor child window, the ClipBoard and About.
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;
// Carries the editor window's number from one scripted step to a later one. The steps are separate
// lambdas that share no locals, so the value has to live outside them.
int s_close_editor = 0;

// Base of the tests below. Each test queues steps in a script, prepares the window with ready and
// then hands the script to run, so the lambdas passed to then see the program's state at that
// point of the message loop and not at the point where they are written.
class dispatch : public plotter_test {
 protected:
  // The window as start-up leaves it, with n profiles of 51 points over
  // 10..60 drawn (mode single or multi).
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    // 51 points from 10 in steps of 1 end at 60. The slope is the profile's number, so the curves
    // differ: the last point is 150 for profile 1 and 200 for profile 2. Numbering starts at 1
    // here, while g.bas and g.add are indexed from 0.
    for (int i = 1; i <= n; ++i)
      put_profile(i, 51, 10, 1, [i](int k) { return 100 + i * k; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  static void run(script& s) { run_to_exit(s); }
  static std::vector<std::string> argv_of(const kit::model::start_record& r) { return r.argv; }
};

TEST_F(dispatch, the_navigation_bar_moves_the_window) {
  struct nav_case {
    int command;
    std::array<float, 4> want;
  };
  // All start from x 10..60, y 0..100. The x shifts move both ends by 5, a tenth of the span of
  // 50; the y shifts also move by 5, a twentieth of 100. 40136 and 40137 widen and narrow x by 2.5
  // at each end. 40133 and 40116 keep the width and go to an end of the data: from 0 to 50, or
  // from 80 - 50 = 30 to 80.
  const nav_case cases[] = {
      {40106, {5, 55, 0, 100}},     {40109, {15, 65, 0, 100}},    {40136, {7.5f, 62.5f, 0, 100}},
      {40137, {12.5f, 57.5f, 0, 100}}, {40118, {10, 60, -5, 95}}, {40119, {10, 60, 5, 105}},
      {40133, {0, 50, 0, 100}},     {40116, {30, 80, 0, 100}},
  };
  script s;
  ready(1);
  // Wider than the 10..60 of the profile, so that going to either end of the data gives a window
  // different from the starting one.
  data_xmin = 0, data_xmax = 80;
  for (const nav_case& c : cases) {
    // The window is put back before each command; otherwise the moves would add up and the
    // expected limits would depend on the order of the rows.
    s.then([] { g.view_limits = {10, 60, 0, 100}; })
        .command(c.command)
        .then([c] {
          for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(g.view_limits[k], c.want[k]) << c.command << " " << k;
          // Each redraws with the new window.
          EXPECT_FLOAT_EQ(g.drawn_xmin, c.want[0]) << c.command;
        });
  }
  // Move mode is a pair of commands that exclude each other: 40105 switches it on, greys itself
  // and enables 40113, which does the reverse. The cursor shape follows the mode.
  s.command(40105).then([] {
     EXPECT_EQ(g.move_mode, 1);
     EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::size_all);
     EXPECT_TRUE(gui::command(40113).enabled);
     EXPECT_FALSE(gui::command(40105).enabled);
   })
      .command(40113)
      .then([] {
        EXPECT_EQ(g.move_mode, 0);
        EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
        EXPECT_FALSE(gui::command(40113).enabled);
        EXPECT_TRUE(gui::command(40105).enabled);
      });
  run(s);
}

TEST_F(dispatch, state_commands_of_the_plot_options_and_tools) {
  script s;
  ready(1);
  struct state_case {
    int command;
    std::function<void()> check;
  };
  // The order of the rows matters, since each check sees the state left by the rows before it.
  // 40111 appears twice to show that it toggles, and 40094 follows 40093 to show that choosing
  // delete switches insert off.
  const std::vector<state_case> cases = {
      {40111, [] { EXPECT_EQ(g.view_target_centre, 1); EXPECT_TRUE(gui::command(40111).checked); }},
      {40111, [] { EXPECT_EQ(g.view_target_centre, 0); EXPECT_FALSE(gui::command(40111).checked); }},
      {40110, [] { EXPECT_EQ(g.move_mode, 2); EXPECT_FALSE(gui::command(40110).enabled); }},
      {40096, [] { EXPECT_EQ(g.calculation_kind, 2); EXPECT_EQ(gui::status_text(0, 1), "Peaks allocation: "); }},
      {40093, [] {
         EXPECT_EQ(g.peak_edit_insert, 1);
         EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::cross);
         EXPECT_EQ(gui::status_text(0, 1), "Peaks allocation: Insert peak");
       }},
      {40094, [] { EXPECT_EQ(g.peak_edit_delete, 1); EXPECT_EQ(g.peak_edit_insert, 0); }},
      {40147, [] { EXPECT_EQ(g.peak_list_count, 0); }},
      {40097, [] { EXPECT_EQ(g.plot_mode, "single"); EXPECT_EQ(gui::status_text(0, 1), " "); }},
      {40138, [] { EXPECT_EQ(g.calculation_kind, 3); EXPECT_EQ(gui::status_text(0, 1), "Background allocation: "); }},
      {40144, [] { EXPECT_EQ(g.background_edit_insert, 1); EXPECT_EQ(gui::status_text(0, 1), "Background allocation: Insert point"); }},
      {40145, [] { EXPECT_EQ(g.background_edit_delete, 1); EXPECT_EQ(gui::status_text(0, 1), "Background allocation: Delete point"); }},
      {40139, [] { EXPECT_EQ(g.plot_mode, "single"); EXPECT_EQ(g.calculation_kind, 0); }},
  };
  for (const state_case& c : cases) s.command(c.command).then(c.check);
  // Enabling the background tool keeps its points; profile fitting's
  // "Disabled" goes back to single.
  s.then([] { g.background_list_count = 5; })
      .command(40138)
      .then([] { EXPECT_EQ(g.background_list_count, 5); })
      .then([] { set_mode_calculation(1); })
      .command(40099)
      .then([] {
        EXPECT_EQ(g.plot_mode, "single");
        EXPECT_EQ(g.calculation_kind, 0);
      });
  // A number between the table's rows does nothing.
  s.then([] { g.view_limits = {1, 2, 3, 4}; })
      .command(40003)
      .then([] { EXPECT_EQ(g.view_limits[0], 1.0f); });
  run(s);
  // The single box is the question at exit, so none of the commands above raised one.
  EXPECT_TRUE(s.boxes().size() == 1u);
}

TEST_F(dispatch, copy_profile_appends_a_copy_of_the_first) {
  script s;
  ready(3);
  // With three profiles loaded, the copy lands in index 3 and its points must equal those of index
  // 0.
  s.command(40102).then([] {
    EXPECT_EQ(g.number_of_profiles, 4);
    EXPECT_EQ(g.bas[3].title, "Copy of p1.dat");
    EXPECT_EQ(g.add[3].file_name, "<copy>");
    EXPECT_EQ(g.add[3].profile_type, "COPY");
    EXPECT_EQ(g.bas[3].y, g.bas[0].y);
    EXPECT_EQ(g.plot_mode, "multi");
    // A full store refuses it.
    g.number_of_profiles = MAX_PROFILES;
  });
  // The refusal must leave the count alone. It is then set back to 4 because only four entries
  // hold data, and the rest of the run should not work with a full count.
  s.command(40102).answer(1, "The maximum number of profiles has been attained!").then([] {
    EXPECT_EQ(g.number_of_profiles, MAX_PROFILES);
    g.number_of_profiles = 4;
  });
  run(s);
}

TEST_F(dispatch, programs_start_by_their_argument_vectors) {
  // The folder name contains a blank on purpose: a command line split at blanks would break this
  // path into two arguments.
  const std::string job = dir / "my run/job.pcr";
  write_file(job, "x");
  write_file(dir / "my run/job.inp", "x");
  write_file(dir / "my run/job1.zvt", "x");
  write_file(dir / "peaks.sat", "x");
  write_file(dir / "cell.bxr04", "x");
  script s;
  for (const char* p : {"pendrask", "kelvarox", "dunsolo", "vistalon", "irvantex", "bextral", "x-terminal-emulator",
                        "xdg-open", "kwrite", "xterm"})
    s.program(p, [](const std::vector<std::string>&, const std::string&) { return 0; });
  ready(1);
  g.last_pcr_file = job;
  g.suite_directory = dir.path();
  g.use_internal_editor = 0;
  // The job path without its extension. Companion files are named from it: 40134 adds .inp, and
  // 40108 adds 1.zvt.
  const std::string base = dir / "my run/job";
  struct start_case {
    int command;
    std::vector<std::string> argv;
  };
  // Programs of the suite are expected with the path of g.suite_directory in front, while the
  // desktop's own programs are started by bare name.
  const std::vector<start_case> cases = {
      {40117, {dir / "pendrask", job}},           // a blank in the name: one argument
      {40129, {dir / "kelvarox"}},                // no job.zkf: no argument
      {40134, {dir / "dunsolo", base + ".inp"}},
      {40108, {dir / "vistalon", base + "1.zvt"}},
      {40142, {dir / "irvantex"}},
      {40128, {"x-terminal-emulator"}},        // the terminal of the console prefix
      {40132, {"xdg-open", kit::os::cwd()}},  // the working folder
      {40107, {"kwrite"}},
      {40104, {"kwrite", job}},
      {40082, {"kwrite", dir / "docs/quorvel.ins"}},
      {40084, {"xdg-open", dir / "docs/zqp_frame.htm"}},
      {40130, {"xdg-open", g.home_page_address.str()}},
      {40079, {"xdg-open", g.downloads_address.str()}},
  };
  for (const start_case& c : cases) s.command(c.command);
  s.command(40160).pick_file(dir / "cell.bxr04");
  s.command(40178).pick_file(dir / "peaks.sat");
  // Only the first word of the prefix is expected in the start, since no program follows for -e to
  // run. This step comes last because it changes the prefix for everything after it.
  s.then([] { g.console_prefix = "xterm -e"; }).command(40128);  // a prefix of the settings names the terminal
  run(s);
  // Stops the test if a start is missing, as the checks below index the list. The table's starts
  // come first, then the two with a chosen file, then xterm.
  ASSERT_EQ(s.starts().size(), cases.size() + 3);
  EXPECT_EQ(s.starts()[cases.size() + 2].argv, (std::vector<std::string>{"xterm"}));
  for (std::size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(s.starts()[k].argv, cases[k].argv) << cases[k].command;
    // The plotter must not wait for these programs, so its window stays usable while they run.
    EXPECT_FALSE(s.starts()[k].wait) << cases[k].command;
  }
  EXPECT_EQ(s.starts()[cases.size()].argv, (std::vector<std::string>{dir / "bextral", dir / "cell.bxr04"}));
  // The console prefix is split into its words before the program.
  EXPECT_EQ(s.starts()[cases.size() + 1].argv,
            (std::vector<std::string>{"x-terminal-emulator", "-e", dir / "zandrel", dir / "peaks.sat"}));
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.bxr04");
  EXPECT_EQ(s.choosers()[1].request.title, "Run ZANDREL program");
}

TEST_F(dispatch, a_program_not_installed_gets_a_box_naming_it_and_its_setting) {
  script s;
  ready(1);
  // Unlike the test above, this script registers no programs, so the start of pendrask finds
  // nothing to run.
  s.command(40117).answer(1, "pendrask is not installed");
  run(s);
  ASSERT_GE(s.boxes().size(), 1u);
  EXPECT_NE(s.boxes()[0].request.text.find("(setting pcr_editor_program)"), std::string::npos) << s.boxes()[0].request.text;
}

// A program started without waiting that fails at once is named with its exit
// status and its setting; one that runs on (or ends well) gets no box.
TEST_F(dispatch, a_program_that_fails_at_once_gets_a_box_naming_it_and_its_setting) {
  // Status 0 is the control case: same command and program, but no box about the program.
  for (const int status : {0, 3}) {
    SCOPED_TRACE(status);
    script s;
    s.program("kwrite", [status](const std::vector<std::string>&, const std::string&) { return status; });
    ready(1);
    g.editor_program = "kwrite";
    g.use_internal_editor = 0;
    s.command(40107);
    if (status != 0) s.answer(1, "The program kwrite ended at once with exit status 3");
    run(s);
    ASSERT_EQ(s.starts().size(), 1u);
    ASSERT_EQ(s.boxes().size(), status != 0 ? 2u : 1u);  // and the question at the end
    if (status != 0)
      EXPECT_NE(s.boxes()[0].request.text.find("(setting editor_program)"), std::string::npos) << s.boxes()[0].request.text;
  }
}

TEST_F(dispatch, the_editor_window_the_clipboard_and_about) {
  write_file(dir / "job.pcr", "COMM a job\r\n");
  script s;
  ready(1);
  g.last_pcr_file = dir / "job.pcr";
  // The same command starts kwrite in the test above, where use_internal_editor is 0. That setting
  // is not cleared here, and the job opens in a child window.
  s.command(40104).then([] {
     // An ASSERT inside a lambda leaves only that lambda; the later steps of the script still run.
     ASSERT_GT(g.editor_window, 0);
     const gui::window_rec* w = gui::window(g.editor_window);
     ASSERT_NE(w, nullptr);
     EXPECT_EQ(w->spec.title, "Vexmira text editor");
     EXPECT_EQ(w->client, (gui::size{600, 400}));
     EXPECT_NE(gui::editor_text(g.editor_window).find("COMM a job"), std::string::npos);
   })
      .then([] {
        // The close step below is queued before the window exists and so has to name it by the
        // literal 1. This check confirms that the number is right, and the saved copy lets the
        // step after the close ask about the same window.
        s_close_editor = g.editor_window;
        EXPECT_EQ(s_close_editor, 1);
      })
      .close(1)
      .then([] { EXPECT_FALSE(gui::window_exists(s_close_editor)); })
      .then([] {
        // The ClipBoard is loaded directly and not through a command, so its open flag is set by
        // hand. Button 1266 then leaves a single blank in the text, and 1267 unloads the dialog
        // and clears the flag.
        gui::load_dialog(128);
        gui::put_text(128, 1264, "h k l");
        gui::show_dialog(128, gui::show_mode::modeless);
        g.clipboard_open = 1;
      })
      .button(128, 1266)
      .then([] { EXPECT_EQ(gui::get_text(128, 1264), " "); })
      .button(128, 1267)
      .then([] {
        EXPECT_FALSE(gui::dialog_loaded(128));
        EXPECT_EQ(g.clipboard_open, 0);
      })
      .command(40018)
      .then([] {
        EXPECT_EQ(gui::get_text(103, 1001), "Vexmira-2006");
        EXPECT_EQ(gui::get_text(103, 1002), "Version: 0.40bFebruary - 2007");
      })
      .button(103, 1)
      .then([] { EXPECT_FALSE(gui::dialog_loaded(103)); });
  run(s);
}

TEST_F(dispatch, reset_and_the_expose_resize_and_mouse_messages) {
  script s;
  ready(2);
  // The steps go from drawing to reset because 40019 discards the profiles. The resize must give
  // the plot bitmap the new size of 640 by 480, and after the reset the window shows the start
  // text with mouse-move messages off.
  s.expose(0)
      .then([] { EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("p2.dat")); })
      .resize(0, 640, 480)
      .then([] { EXPECT_EQ(kit::draw::target_size(kit::draw::bitmap(g.plot_bitmap)), (kit::draw::size{640, 480})); })
      .mouse(0, gui::msg_kind::mouse_move, 0, 100, 100)
      .command(40019)
      .then([] {
        EXPECT_EQ(g.plot_mode, "none");
        EXPECT_EQ(g.number_of_profiles, 0);
        EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Vexmira-2006"));
        EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_move));
      });
  run(s);
}

}  // namespace
