// Start-up and shutdown of the whole program on the scripted model: the
// command argument, the suite directory from QUORVEL with its vexmira.dir and
// quorvel.dir, the settings file looked for in the working folder and then in
// the suite's, the boxes of a missing or damaged one, and Exit with Yes or No.
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_main.h"
#include "text/command_line.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
auto& g = orbst_param_global;

// Fixture for whole-program runs: it adds an empty suite folder inside the temporary one. QUORVEL
// stays empty until a test sets it, so the folder alone does not make a suite.
class startup : public plotter_test {
 protected:
  std::string suite;
  void SetUp() override {
    // The base set-up goes first, as it makes the temporary folder current and clears QUORVEL.
    plotter_test::SetUp();
    args({});
    suite = dir / "suite";
    fs::create_directories(suite);
  }
  void TearDown() override {
    // The arguments are emptied again so that a file name given by one test does not reach the
    // next.
    args({});
    plotter_test::TearDown();
  }
  // Replaces the program's command line. The strings and the pointer array are static, so the
  // pointers handed over stay valid until the next call.
  static void args(std::vector<std::string> a) {
    static std::vector<std::string> keep;
    keep = a;
    // The program name takes place 0, so a[0] becomes the first argument.
    keep.insert(keep.begin(), "vexmira-2006");
    static std::vector<const char*> p;
    p.clear();
    // Pointers are taken only after the insertion, because inserting moves the strings.
    for (const auto& s : keep) p.push_back(s.c_str());
    init_command_line(static_cast<int>(p.size()), p.data());
  }
  // A settings file of the defaults with one mark of its own; the file names
  // the suite directory as the suite's own file does.
  void settings_file(const std::string& path, const std::string& title_multi) {
    // The text is built from the global state, so the state is reset before and after. The second
    // reset removes the mark, and a title seen later can only have come from the file.
    reset_orbst_param_global();
    init_configure();
    preferences_default();
    g.title_multi = title_multi;
    g.suite_directory = suite;
    write_file(path, pref_file_text());
    reset_orbst_param_global();
  }
};

TEST_F(startup, without_a_suite_or_settings_the_boxes_then_mode_none_and_exit) {
  // All steps and expected boxes are queued first; they are played while MAIN() runs, so the
  // checks inside them see the live window and state.
  kit::model::script s;
  s.answer(1, "Quorvel path not found...")
      .answer(1, "WARNING: No preferences file.")
      .then([&] {
        const gui::window_rec* w = gui::window(0);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->spec.title, "Vexmira-2006 Version: 0.40b");
        EXPECT_EQ(w->spec.menu, menu_main);
        EXPECT_EQ(w->spec.toolbars, std::vector<int>{toolbar_none});
        EXPECT_EQ(w->client, (gui::size{800, 600}));
        EXPECT_EQ(w->status.size(), 5u);
        EXPECT_EQ(w->status[0].width, 4500);
        EXPECT_EQ(w->status[4].width, -1);
        // Panes are numbered from 1 here but from 0 in the status vector, so this is the same pane
        // as status[4].
        EXPECT_EQ(gui::status_text(0, 5), "none");
        EXPECT_EQ(g.plot_mode, "none");
        EXPECT_EQ(g.number_of_profiles, 0);
        EXPECT_TRUE(g.suite_directory.blank());
        EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Vexmira-2006"));
        EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Version: 0.40b  February - 2007"));
        EXPECT_EQ(gui::command(40038).label, "1. <Empty>");
        EXPECT_FALSE(gui::command(40038).enabled);
      })
      .close(0)
      .answer(1, "Are you sure?");
  EXPECT_EQ(MAIN(), 0);
  EXPECT_TRUE(s.done());
  // The boxes are kept in the order shown: no suite, no preferences, then the question on closing.
  const auto& boxes = s.boxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].request.title, "Warning");
  EXPECT_EQ(boxes[0].request.icon, gui::box_icon::exclamation);
  EXPECT_EQ(boxes[1].request.title, "Loading preferences file");
  EXPECT_EQ(boxes[1].request.text,
            "WARNING: No preferences file.\r\nDefault preferences will be used\r\nGo to <Options> menu, click on "
            "<Preferences>\r\nand then on <Save global preferences>");
  EXPECT_EQ(boxes[2].request.title, "Exit");
  EXPECT_EQ(boxes[2].request.buttons, gui::box_buttons::yes_no);
  // The second button, No, is the default, so a stray Enter does not end the program.
  EXPECT_EQ(boxes[2].request.default_button, 2);
  // The recent list is written where the program started; no vexmira.dir.
  EXPECT_EQ(read_lines(dir / "vexmira.mlf"), std::vector<std::string>(5, "-"));
  // The suite folder does exist, but with QUORVEL empty nothing is written into it.
  EXPECT_FALSE(fs::exists(suite + "/vexmira.dir"));
}

TEST_F(startup, the_suite_gives_the_last_folder_the_last_job_and_the_settings) {
  const std::string work = dir / "work";
  fs::create_directories(work);
  // Only the first line, the last folder, is taken up by the checks below; the other two are there
  // to show that the file's remaining lines survive a rewrite.
  write_file(suite + "/vexmira.dir", work + "\nold_data.dat\n   3\n");
  write_file(suite + "/quorvel.dir", work + "/\njob.pcr\n");
  settings_file(suite + "/qelvo040.set", "from the suite");
  kit::os::set_env("QUORVEL", suite + "/");   // the separator is removed
  kit::model::script s;
  s.then([&] {
     EXPECT_EQ(g.suite_directory, suite);
     EXPECT_EQ(kit::os::cwd(), work);
     EXPECT_EQ(g.last_directory, work);
     EXPECT_EQ(g.current_directory, work);
     EXPECT_EQ(g.last_pcr_file, work + "/job.pcr");
     EXPECT_EQ(g.title_multi, "from the suite");
   })
      .close(0)
      .answer(2, "Are you sure?")
      .then([&] {
        // No: the program goes on, but vexmira.dir is already written, its
        // first line replaced and the older plotter's lines kept.
        EXPECT_EQ(read_lines(suite + "/vexmira.dir"), (std::vector<std::string>{work, "old_data.dat", "   3"}));
        EXPECT_FALSE(fs::exists(dir / "vexmira.mlf"));
        // Moving to another folder between the two exits makes the second write of vexmira.dir
        // differ from the first.
        kit::os::change_dir(dir.path());
      })
      .command(40005)
      .answer(1, "Are you sure?");
  EXPECT_EQ(MAIN(), 0);
  EXPECT_TRUE(s.done());
  // Just the two questions on leaving: with a suite and a settings file found, start-up shows no
  // box.
  EXPECT_TRUE(s.boxes().size() == 2u);
  // The first line is now the folder current at the second exit, not the one read at start-up, and
  // the older lines are kept again.
  EXPECT_EQ(read_lines(suite + "/vexmira.dir"), (std::vector<std::string>{dir.path(), "old_data.dat", "   3"}));
  EXPECT_TRUE(fs::exists(dir / "vexmira.mlf"));
}

TEST_F(startup, a_settings_file_in_the_working_folder_wins_over_the_suites) {
  const std::string work = dir / "work";
  // This makes work the working folder, and it has to be applied before the settings are looked
  // for; otherwise the suite's file would be found instead.
  write_file(suite + "/vexmira.dir", work + "\n");
  settings_file(suite + "/qelvo040.set", "suite");
  settings_file(work + "/qelvo040.set", "local");
  kit::os::set_env("QUORVEL", suite);
  kit::model::script s;
  s.then([&] { EXPECT_EQ(g.title_multi, "local"); }).close(0).answer(1);
  EXPECT_EQ(MAIN(), 0);
}

TEST_F(startup, the_last_job_from_quorvel_dir) {
  struct job_case {
    const char* what;
    std::string file;
    std::string want;
  };
  // The folder from line one is joined only to a bare name. A full path on line two stands by
  // itself, and a blank or absent line two gives no job at all, not the bare folder.
  const std::vector<job_case> cases = {
      {"folder and bare name", "/runs/\njob.pcr\n", "/runs/job.pcr"},
      {"second line a full path", "/runs/\n/other/x.pcr\n", "/other/x.pcr"},
      {"blank second line", "/runs/\n   \n", ""},
      {"one line only", "/runs/\n", ""},
  };
  kit::os::set_env("QUORVEL", suite);
  for (const job_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without the reset the job found by one case would remain, and the blank case after
    // "/other/x.pcr" could not be told from a failure to read.
    reset_orbst_param_global();
    init_configure();
    write_file(suite + "/quorvel.dir", c.file);
    kit::model::script s;
    init_quorvelenv();
    EXPECT_EQ(g.last_pcr_file.str(), c.want);
    EXPECT_TRUE(s.boxes().empty());
  }
}

TEST_F(startup, a_damaged_settings_file_is_named_and_the_defaults_used) {
  // The section heading is intact but its line holds letters where values are read, so the box
  // names that section.
  write_file(dir / "qelvo040.set", "<<<<< Preferences setting file >>>>>\nx\n<-- Environment Preferences -->\n  Q  T\n");
  kit::model::script s;
  s.answer(1, "Quorvel path not found...")
      .answer(1, "Error reading enviroment preferences values")
      .then([] { EXPECT_EQ(g.use_internal_editor, 1); })
      .close(0)
      .answer(1);
  EXPECT_EQ(MAIN(), 0);
  EXPECT_EQ(s.boxes()[1].request.text,
            "ERROR: loading preferences file.\r\nError reading enviroment preferences values\r\nDefault preferences will be used");
}

// ".prf" in any letter case.
TEST_F(startup, only_a_first_argument_holding_prf_is_loaded) {
  // A valid settings file keeps the missing-preferences box away, leaving only the boxes the
  // script answers.
  settings_file(dir / "qelvo040.set", "x");
  struct arg_case {
    std::vector<std::string> argv;
    bool loaded;
  };
  // The last row has the profile in second place and is not loaded: only the first argument is
  // looked at.
  const arg_case cases[] = {
      {{}, false},
      {{"pattern.dat"}, false},
      {{"JOB.PRF"}, true},
      {{"job.Prf"}, true},
      {{"job.prf"}, true},
      {{"job.dat", "job.prf"}, false},
  };
  for (const arg_case& c : cases) {
    SCOPED_TRACE(c.argv.empty() ? "none" : c.argv[0]);
    reset_orbst_param_global();
    args(c.argv);
    kit::model::script s;
    s.answer(1, "Quorvel path not found...");
    // The profile reader is reached: job.prf is not there.
    if (c.loaded) s.answer(1, "ERROR 00: File not found");
    // The flag drops to 0 once the argument has been taken up, even though reading the file
    // failed. It stays 1 when there is no argument or an unsuitable one.
    s.then([&] { EXPECT_EQ(g.argument_pending, c.loaded ? 0 : 1); }).close(0).answer(1);
    EXPECT_EQ(MAIN(), 0);
    EXPECT_TRUE(s.done());
  }
}

}  // namespace
