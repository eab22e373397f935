// Sorvanex on the scripted model: start-up, every command, the dialog in its
// formats, the menu states, the refusals, the saved control file, the twin
// grid, the runs of Sorvane (faked, a stub and the real program), the viewer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/tests/bad_file_kinds.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "reduction/data_proc.h"
#include "kit/tests/other_run.h"
#include "kit/tests/temp_folder.h"

namespace di = data_init;
namespace gui = kit::gui;
namespace fs = std::filesystem;
using kit::model::script;

namespace {

// The id of the main dialog, passed first to the field reads and to the type, check, spin and cell
// steps of a script.
constexpr int D = di::dlg_main;

// Reads in binary, so the comparisons in the tests are byte for byte. A file that cannot be opened
// gives an empty string, just as an empty file does; where that difference matters the tests ask
// fs::exists as well.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The examples lie in the source tree, so tests copy them into their own folder with copy_example
// and run there; running in place would leave result files among the sources.
fs::path examples() { return fs::path(SUITE_SOURCE_DIR) / "examples" / "sorvane"; }

// The enabled state of the three menu items that change with the job. The defaulted comparison
// lets a test check all three with one EXPECT_EQ.
struct items_state {
  bool save, print, run;
  bool operator==(const items_state&) const = default;
};
// Asks the window model at the moment of the call, so it belongs in a script step, while the
// program is up. A test that compares after the run copies the answer out first.
items_state items() {
  return {gui::command(di::cmd_save).enabled, gui::command(di::cmd_print).enabled, gui::command(di::cmd_run).enabled};
}
// GoogleTest finds this operator by the argument's type and uses it in failure messages, which
// then name the items rather than dump bytes.
std::ostream& operator<<(std::ostream& o, const items_state& s) {
  return o << "save " << s.save << ", print " << s.print << ", run " << s.run;
}

// A job that uses every twin keyword, with numbers in a short hand-written form (5.0, 0.5). Save
// writes numbers in fixed columns, so a line still in this form afterwards was kept and not
// rewritten. The two TWIN_mat lines make two domains, and there is no SCALE line, which is why a
// saved copy gains one at its end.
const char* const twin_red =
    "TITLE twinned\n"
    "INPFIL run1.hkl\n"
    "OUTFIL run1\n"
    "CELL 5.0 5.0 5.0 90 90 90\n"
    "SPGR P 1\n"
    "HKL_T 1\n"
    "TRANSF 1 2 3 0 1 4 5 6 0\n"
    "POWDER\n"
    "KVEC 0.5 0 0\n"
    "DOMAIN\n"
    "TWIN\n"
    "TWIN_nam merohedral\n"
    "TWIN_typ 2\n"
    "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "TWIN_mat 0 1 0 1 0 0 0 0 -1\n"
    "TWIN_trf 0 0 1 1 0 0 0 1 0\n"
    "TWIN_ubm 0.1 0 0 0 0.1 0 0 0 0.1\n"
    "TWIN_mac D19\n"
    "TWIN_spg P 4\n"
    "TWIN_end\n";

// Gives each test a folder of its own, made current before the program runs. The current folder
// belongs to the whole process and the program itself changes it, so it is set in SetUp, put back
// in TearDown, and set again by the tests that run the program in a loop.
class sorvanex : public ::testing::Test {
 protected:
  // Steps are queued here before run() and played while the program runs; done() tells afterwards
  // whether all were used. The script is not passed to run(): making one is enough to put it in
  // charge, which is why tests with several runs can make a local one for each.
  script s;
  fs::path home, dir;

  void SetUp() override {
    home = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep apart tests that run at the same time in separate
    // processes.
    dir = fs::temp_directory_path() / ("sorvanex_" + std::to_string(::getpid()) + "_" + info->name());
    // An earlier process with the same id may have ended before its TearDown; its files would
    // upset the tests that count or list the folder.
    fs::remove_all(dir);
    fs::create_directories(dir);
    // From here on a plain name such as "p21n.red" on the program's command line means the file in
    // dir.
    fs::current_path(dir);
  }
  void TearDown() override {
    // Leave the folder before it is deleted. Otherwise the process would stand in a folder that no
    // longer exists, and fs::current_path() in the next SetUp would throw.
    fs::current_path(home);
    fs::remove_all(dir);
  }
  // Makes the folders in the name as needed, so "bin/sorvane" works at once, and replaces the
  // content of a file already there. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk when this returns.
  void write(const std::string& name, const std::string& text) {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Copies the control file and the reflection file and no results, so a p21n.out, .int or .rej in
  // the folder comes from the test or from a run. Overwriting is needed because some loops copy
  // into the same folder again.
  void copy_example(const fs::path& to) {
    fs::create_directories(to);
    fs::copy_file(examples() / "p21n.red", to / "p21n.red", fs::copy_options::overwrite_existing);
    fs::copy_file(examples() / "p21n.hkl", to / "p21n.hkl", fs::copy_options::overwrite_existing);
  }
  // Runs the whole program inside the test process and returns its exit status. The arguments do
  // not include the program's name. The call comes back when the program ends, so everything the
  // user does must be queued in the script beforehand.
  int run(std::vector<std::string> args = {}) { return data_proc::sorvanex_program(args); }
};

// Start-up with a file in a subfolder: the argument is split into folder and name, the folder
// becomes current, and both the status bar and the dialog are filled from the file.
TEST_F(sorvanex, a_control_file_with_a_folder_makes_the_folder_current_and_fills_the_dialog) {
  copy_example(dir / "jobs");
  s.then([&] {
     EXPECT_EQ(kit::os::cwd(), (dir / "jobs").string());
     EXPECT_EQ(gui::status_text(0, 1), "Work Directory:");
     // The folder is shown as it was typed, with its slash, not as the full path that cwd() gives.
     EXPECT_EQ(gui::status_text(0, 2), "jobs/");
     EXPECT_EQ(gui::status_text(0, 3), "Code File:");
     EXPECT_EQ(gui::status_text(0, 4), "p21n");
     EXPECT_EQ(gui::status_text(0, 5), "Date:");
     // The date changes from day to day, so its length alone is checked.
     EXPECT_EQ(gui::status_text(0, 6).size(), 10u);
     const gui::window_rec* w = gui::window(0);
     EXPECT_EQ(w->spec.title, "GUI Sorvane Program");
     EXPECT_EQ(w->spec.menu, 30001);
     EXPECT_EQ(w->spec.client_dialog, D);
     std::vector<int> widths;
     for (const auto& part : w->status) widths.push_back(part.width);
     EXPECT_EQ(widths, (std::vector<int>{1000, 5500, 650, 1400, 420, -1}));
     EXPECT_EQ(gui::get_text(D, di::fld_code), "p21n");
     EXPECT_EQ(gui::get_text(D, di::fld_title), "Random P 21/n structure, synthetic data with absences and redundancy");
     // The numbers are laid out again and not copied from the file: edges have six decimals and
     // angles four, so the file's 7.3100 is shown as 7.310000.
     EXPECT_EQ(gui::get_text(D, di::fld_cell), "    7.310000   11.620000    8.940000       90.0000     97.4000     90.0000");
     EXPECT_EQ(gui::get_text(D, di::fld_spg), "P 21/n");
     EXPECT_EQ(gui::get_text(D, di::fld_lambda), "0.71073");
     EXPECT_EQ(gui::get_text(D, di::fld_file), "p21n.hkl");
     EXPECT_EQ(gui::get_choice(D, di::fld_kind), 1);
     EXPECT_EQ(gui::get_text(D, di::fld_trans), "");
     EXPECT_TRUE(gui::get_check(D, di::chk_friedel));
     EXPECT_EQ(gui::get_text(D, di::fld_scale), "1.000");
     EXPECT_EQ(gui::get_text(D, di::fld_kvec), "");
     EXPECT_FALSE(gui::get_check(D, di::chk_twin));
     // Without a twin block in the file the twin box is unchecked, and every field that depends on
     // it must be closed.
     for (int c : di::twin_fields) EXPECT_EQ(gui::get_state(D, c), gui::field_state::disabled) << c;
     EXPECT_EQ(items(), (items_state{true, true, true}));
   })
      .close(0);
  EXPECT_EQ(run({"jobs/p21n.red"}), 0);
  EXPECT_TRUE(s.done());
}

// The code names the result files, so its rule is tested directly, and then through the argument
// reader that fills the job.
TEST_F(sorvanex, the_code_is_the_name_up_to_its_last_dot) {
  EXPECT_EQ(di::code_of("a.b.red"), "a.b");
  EXPECT_EQ(di::code_of("run1"), "run1");
  // Two rules at once: dropping ".red" leaves 50 characters, and the code then keeps the first 40.
  EXPECT_EQ(di::code_of(std::string(50, 'x') + ".red"), std::string(40, 'x'));
  di::sorvanex_state st;
  di::line_arguments(st, {"a.b.red"});
  EXPECT_EQ(st.file_name, "a.b.red");
  EXPECT_EQ(st.job.code.str(), "a.b");
  // An argument without a folder part leaves the work directory at the folder the program was
  // started in.
  EXPECT_EQ(st.work_dir, dir.string());
}

// The two failures end differently. When the file is not there, the box is followed by exit status
// 1. When the folder is not there, the box is followed by an open window with no job, and the
// status is 0 once the window is closed.
TEST_F(sorvanex, a_missing_control_file_at_start_ends_the_program_and_a_missing_folder_is_named) {
  // The text passed to answer() may be a fragment of the box's text, as other tests show with
  // "propagation vector"; the number is the button pressed.
  s.answer(1, "Cannot Found the Input Sorvane File! none.red");
  EXPECT_EQ(run({"none.red"}), 1);
  EXPECT_TRUE(s.done());

  script t;
  t.answer(1, "The working directory /no/such/ does not exist")
      .then([&] {
        EXPECT_EQ(items(), (items_state{false, false, false}));
        EXPECT_EQ(gui::status_text(0, 2), dir.string());  // the folder the program stayed in
      })
      .close(0);
  EXPECT_EQ(run({"/no/such/x.red"}), 0);
  EXPECT_TRUE(t.done());
}

// One row for each event, with the state of Save, Print and Run after it. An edit turns Save on
// and Run off but leaves Print as it was: on with p21n.red loaded, off without a file.
TEST_F(sorvanex, the_menu_states_follow_the_table) {
  copy_example(dir);
  // The second component is no number and there is no third, so the reader refuses this file with
  // its propagation vector box.
  write("bad.red", "KVEC 1 x\n");
  using step = std::function<void(script&)>;
  // The event text is more than a label: the loop below looks for words in it to decide whether
  // closing the window will bring up a question.
  const struct {
    std::string event;
    std::vector<std::string> args;
    step act;
    items_state want;
  } rows[] = {
      {"start without a control file", {}, [](script&) {}, {false, false, false}},
      {"start with a control file", {"p21n.red"}, [](script&) {}, {true, true, true}},
      {"New", {"p21n.red"}, [](script& t) { t.command(di::cmd_new); }, {false, false, false}},
      {"Open, read", {}, [&](script& t) { t.command(di::cmd_open).pick_file((dir / "p21n.red").string()); }, {true, true, true}},
      // A refused file leaves the job shown, and what can be done with it.
      {"Open, failed", {"p21n.red"},
       [&](script& t) { t.command(di::cmd_open).pick_file((dir / "bad.red").string()).answer(1, "propagation vector"); },
       {true, true, true}},
      {"Open, failed, without a file", {},
       [&](script& t) { t.command(di::cmd_open).pick_file((dir / "bad.red").string()).answer(1, "propagation vector"); },
       {false, false, false}},
      {"Open, not confirmed", {"p21n.red"}, [](script& t) { t.command(di::cmd_open).cancel(); }, {true, true, true}},
      {"a field change", {"p21n.red"}, [](script& t) { t.type(D, di::fld_title, "x"); }, {true, true, false}},
      {"a field change without a file", {}, [](script& t) { t.check(D, di::chk_powder, true); }, {true, false, false}},
      {"Browse confirmed", {}, [&](script& t) { t.button(D, di::btn_browse).pick_file((dir / "p21n.hkl").string()); },
       {true, false, false}},
      {"views and About", {"p21n.red"},
       [](script& t) {
         // copy_example brings no .int file, so this view answers with a box and opens no window.
         // None of these commands may alter the three items.
         t.command(di::cmd_view_int).answer(1, "does not exist").command(di::cmd_about).button(di::dlg_about, 1).command(di::cmd_manual);
       },
       {true, true, true}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.event);
    // Opening a file makes its folder current, so every row starts again from dir and its relative
    // argument finds the right file.
    fs::current_path(dir);
    script t;
    r.act(t);
    items_state got{};
    // The state is copied out while the window is up and compared after the run.
    t.then([&] { got = items(); }).close(0);
    // These rows leave unsaved edits, so closing asks about them, and button 2 drops them. A new
    // row that edits a field needs "change" or "Browse" in its event text, in that spelling, or
    // the question meets no queued answer.
    if (r.event.find("change") != std::string::npos || r.event.find("Browse") != std::string::npos)
      t.answer(2, "Save the changes");
    EXPECT_EQ(run(r.args), 0);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(got, r.want);
  }
}

// A job typed in from nothing and saved. It fixes which keywords are written even when blank and
// which are left out.
TEST_F(sorvanex, a_new_state_saves_no_wavelength_and_the_scale_of_one) {
  s.then([] {
     EXPECT_EQ(gui::get_text(D, di::fld_lambda), "");
     EXPECT_EQ(gui::get_text(D, di::fld_scale), "1.000");
   })
      .type(D, di::fld_code, "new1")
      .type(D, di::fld_cell, "5 6 7 90 95 90")
      .command(di::cmd_save)
      .pick_file((dir / "new1.red").string())
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  // TITLE and INPFIL are written though they are empty, while no wavelength or space group line
  // appears for the fields left blank. HKL_T and SCALE carry the dialog's starting values.
  EXPECT_EQ(slurp(dir / "new1.red"),
            "TITLE \n"
            "INPFIL \n"
            "OUTFIL new1\n"
            "CELL 5.000000    6.000000    7.000000     90.0000     95.0000     90.0000\n"
            "HKL_T    0\n"
            "SCALE    1.000\n");
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Save Sorvane Files");
  EXPECT_TRUE(s.choosers()[0].request.save);
  // The name offered is built from the code typed in the dialog: "new1" gives "new1.red".
  EXPECT_EQ(s.choosers()[0].request.initial, "new1.red");
}

// A control file the user made read-only (mode 444) opens and shows; a Save
// onto it says so and writes nothing, bytes and mode kept; a file saved over
// keeps its mode. The file's mode decides, so this holds for root too.
TEST_F(sorvanex, a_read_only_control_file_is_shown_and_never_written_over) {
  copy_example(dir);
  // A second file with the same content but writable, so the two saves differ in the target's mode
  // and not in its bytes.
  write("mine.red", slurp(dir / "p21n.red"));
  const std::string bytes = slurp(dir / "p21n.red");
  ::chmod((dir / "p21n.red").c_str(), 0444);
  ::chmod((dir / "mine.red").c_str(), 0600);
  // Shows that the read-only file was really opened, before anything is edited.
  s.then([] { EXPECT_EQ(gui::get_text(D, di::fld_spg), "P 21/n"); })
      .type(D, di::fld_title, "Edited")
      .command(di::cmd_save)
      .pick_file((dir / "p21n.red").string())
      .answer(1, "The file p21n.red is read-only: the control file is not saved (save it under another name)")
      .command(di::cmd_save)
      .pick_file((dir / "mine.red").string())
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  // One box for two saves: the refused one spoke and the second went through silently. The edit
  // outlived the refusal, since it turns up in mine.red.
  EXPECT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(slurp(dir / "p21n.red"), bytes);
  EXPECT_EQ(fs::status(dir / "p21n.red").permissions(), fs::perms(0444));
  // Twelve characters are exactly "TITLE Edited".
  EXPECT_EQ(slurp(dir / "mine.red").substr(0, 12), "TITLE Edited");
  // Mode 0600 is narrower than a newly created file usually gets, so a save that replaced the file
  // without carrying its mode over would show here.
  EXPECT_EQ(fs::status(dir / "mine.red").permissions(), fs::perms(0600));
}

// A Save onto a full disk (a file-size limit, its signal ignored): the write
// fails, the box names the file and the system's reason, the earlier file
// stays byte for byte with its mode and no temporary is left; the next Save
// writes it.
TEST_F(sorvanex, a_save_that_fails_at_its_write_keeps_the_earlier_file) {
  copy_example(dir);
  // Kept for a byte comparison after the failed save.
  const std::string bytes = slurp(dir / "p21n.red");
  ::chmod((dir / "p21n.red").c_str(), 0640);
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  // By default SIGXFSZ ends the process. With the signal ignored, a write past the limit fails
  // with the error "File too large" instead, and that is the reason the box has to show.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  s.then([] { EXPECT_EQ(gui::get_text(D, di::fld_spg), "P 21/n"); })
      .type(D, di::fld_title, "Edited")
      .then([&] {
        // Only the soft limit is lowered; the hard limit stays as it was, so the process may raise
        // the soft one again without special rights.
        rlimit small = was;
        small.rlim_cur = 16;  // fewer bytes than the control file holds
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
      })
      .command(di::cmd_save)
      .pick_file((dir / "p21n.red").string())
      .answer(1, "Save procedure was impossible for the Input Sorvane File! p21n.red: File too large")
      .then([&] {
        // Raised before anything else in this step, because the limit holds for every file this
        // process writes, the next save included.
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &was), 0);
        EXPECT_EQ(slurp(dir / "p21n.red"), bytes);
        EXPECT_EQ(fs::status(dir / "p21n.red").permissions(), fs::perms(0640));
        // Looked for right after the failure, since the successful save that follows could hide a
        // leftover.
        EXPECT_FALSE(fs::exists(dir / "p21n.red.tmp"));
      })
      .command(di::cmd_save)
      .pick_file((dir / "p21n.red").string())
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  ::setrlimit(RLIMIT_FSIZE, &was);
  // Put back after the limit, so at no moment does a small limit stand together with the default
  // action that ends the process.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(slurp(dir / "p21n.red").substr(0, 12), "TITLE Edited");
  EXPECT_EQ(fs::status(dir / "p21n.red").permissions(), fs::perms(0640));
}

// Every row spoils one field of a good twin job and then saves. The check comes before the file
// chooser, so a refused value costs the user no file name and touches no file.
TEST_F(sorvanex, refused_values_show_their_box_and_nothing_is_written) {
  const struct {
    std::string what;
    // Queues the edit that makes the job bad. In a cell step the numbers are column and row
    // counted from 1, so (1, 2) is the matrix of Domain 2, the one its box names.
    std::function<void(script&)> spoil;
    std::string box;
  } rows[] = {
      {"cell", [](script& t) { t.type(D, di::fld_cell, ""); }, "Bad Cell Parameters were introduced!"},
      {"cell of five", [](script& t) { t.type(D, di::fld_cell, "5 5 5 90 90"); }, "Bad Cell Parameters were introduced!"},
      {"cell of no volume", [](script& t) { t.type(D, di::fld_cell, "0 0 0 90 90 90"); },
       "Bad Cell Parameters were introduced!"},
      {"cell edge of 2e9", [](script& t) { t.type(D, di::fld_cell, "2e9 5 5 90 90 90"); },
       "Bad Cell Parameters were introduced!"},
      {"space group", [](script& t) { t.type(D, di::fld_spg, "P 99/q z z"); },
       "The space group P 99/q z z cannot be built: The symbol: 9 is not allowed"},
      {"matrix", [](script& t) { t.type(D, di::fld_trans, "1 0 0 0 1 0 0 0"); }, "Incorrect Transformation Matrix!!"},
      {"k", [](script& t) { t.type(D, di::fld_kvec, "0.5 0"); }, "Incorrect Propagation Vector!"},
      {"twin matrix", [](script& t) { t.cell(D, di::grid_domains, 1, 2, "1 0 0"); }, "Bad TWIN Matrix parameters! (Domain 2)"},
      {"blank twin row", [](script& t) { t.cell(D, di::grid_domains, 1, 1, " "); }, "Bad TWIN Matrix parameters! (Domain 1)"},
      {"UB", [](script& t) { t.type(D, di::fld_ub, "0.1 x"); }, "Bad UB Matrix parameters!"},
      {"UB transformation", [](script& t) { t.type(D, di::fld_ub_trf, "1 2 3"); }, "Bad UB-Tranf Vector parameters!"},
  };
  write("run1.red", twin_red);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    fs::current_path(dir);
    script t;
    r.spoil(t);
    // The refused edit is still unsaved after the box, so closing the window asks about it; button
    // 2 drops it.
    t.command(di::cmd_save).answer(1, r.box).close(0).answer(2, "Save the changes");
    EXPECT_EQ(run({"run1.red"}), 0);
    EXPECT_TRUE(t.done());
    // No chooser was opened at all, which places the refusal before the question for a name.
    EXPECT_TRUE(t.choosers().empty());
    EXPECT_EQ(slurp(dir / "run1.red"), twin_red);
    // The folder still holds run1.red and nothing else, so neither a new file nor a temporary one
    // was left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
  }
}

// Reads every twin keyword into its field, changes one matrix and saves under another name. The
// saved text shows both sides of Save: unchanged lines are kept as they were, changed blocks are
// laid out anew.
TEST_F(sorvanex, a_twin_file_fills_the_twin_fields_and_saves_back_the_same_job) {
  write("run1.red", twin_red);
  s.then([] {
     EXPECT_TRUE(gui::get_check(D, di::chk_twin));
     for (int c : di::twin_fields) EXPECT_EQ(gui::get_state(D, c), gui::field_state::enabled) << c;
     EXPECT_EQ(gui::get_text(D, di::fld_twin_name), "merohedral");
     EXPECT_EQ(gui::get_text(D, di::fld_machine), "D19");
     EXPECT_EQ(gui::get_choice(D, di::fld_twin_type), 2);
     EXPECT_EQ(gui::get_text(D, di::fld_domain_spg), "P 4");
     // Nothing in the file states this number; it is the count of TWIN_mat lines, here two.
     EXPECT_EQ(gui::get_integer(D, di::fld_domains), 2);
     // The choices count from 1 and HKL_T from 0, so HKL_T 1 is choice 2. The new job saved in an
     // earlier test shows the low end, with HKL_T 0.
     EXPECT_EQ(gui::get_choice(D, di::fld_kind), 2);
     EXPECT_EQ(gui::get_text(D, di::fld_trans),
               "      1.0000      2.0000      3.0000      0.0000      1.0000      4.0000      5.0000      6.0000      0.0000");
     EXPECT_TRUE(gui::get_check(D, di::chk_powder));
     EXPECT_EQ(gui::get_text(D, di::fld_kvec), "    0.5000    0.0000    0.0000");
     EXPECT_TRUE(gui::get_check(D, di::chk_domain));
     const gui::grid_rec* g = gui::grid(D, di::grid_domains);
     // Two domains still give three rows. The spare row has a blank label and is read-only, so no
     // matrix can be typed for a domain that does not exist.
     ASSERT_EQ(g->rows(), 3);
     EXPECT_EQ(g->row_labels[0], "Domain 1");
     EXPECT_EQ(g->row_labels[1], "Domain 2");
     EXPECT_EQ(g->row_labels[2], "");
     EXPECT_TRUE(g->cells[2][0].read_only);
     // The grid is read as row, then column, both from 0: this is the matrix of Domain 2. The
     // script's cell step takes column, then row, from 1.
     EXPECT_EQ(g->cells[1][0].text,
               "    0.0000    1.0000    0.0000    1.0000    0.0000    0.0000    0.0000    0.0000   -1.0000");
     EXPECT_EQ(gui::get_text(D, di::fld_ub),
               "    0.1000    0.0000    0.0000    0.0000    0.1000    0.0000    0.0000    0.0000    0.1000");
     EXPECT_EQ(gui::get_text(D, di::fld_ub_trf),
               "    0.0000    0.0000    1.0000    1.0000    0.0000    0.0000    0.0000    1.0000    0.0000");
   })
      .cell(D, di::grid_domains, 1, 2, "-1 0 0 0 -1 0 0 0 1")
      .command(di::cmd_save)
      .pick_file((dir / "copy.red").string())
      .close(0);
  EXPECT_EQ(run({"run1.red"}), 0);
  EXPECT_TRUE(s.done());
  // OUTFIL becomes "copy" because the code follows the name the job is saved under. One changed
  // matrix causes the whole twin block to be written again, its TWIN_trf line now ahead of the
  // matrices, while CELL, TRANSF and KVEC keep the file's own digits.
  EXPECT_EQ(slurp(dir / "copy.red"),
            "TITLE twinned\n"
            "INPFIL run1.hkl\n"
            "OUTFIL copy\n"
            // The lines whose values did not change stay as the file had them;
            // the twin block, changed, is written again in its place, and a
            // value the file did not give goes at the end.
            "CELL 5.0 5.0 5.0 90 90 90\n"
            "SPGR P 1\n"
            "HKL_T 1\n"
            "TRANSF 1 2 3 0 1 4 5 6 0\n"
            "POWDER\n"
            "KVEC 0.5 0 0\n"
            "DOMAIN\n"
            "TWIN \n"
            "TWIN_nam merohedral\n"
            "TWIN_typ    2\n"
            "TWIN_trf       0.0000      0.0000      1.0000      1.0000      0.0000      0.0000      0.0000      1.0000      0.0000\n"
            "TWIN_mat       1.0000      0.0000      0.0000      0.0000      1.0000      0.0000      0.0000      0.0000      1.0000\n"
            "TWIN_mat      -1.0000      0.0000      0.0000      0.0000     -1.0000      0.0000      0.0000      0.0000      1.0000\n"
            "TWIN_ubm       0.1000      0.0000      0.0000      0.0000      0.1000      0.0000      0.0000      0.0000      0.1000\n"
            "TWIN_mac D19\n"
            "TWIN_spg P 4\n"
            "TWIN_end \n"
            "SCALE    1.000\n");
}

// Starts from the fullest job, so any field that New forgot would still hold a value.
TEST_F(sorvanex, new_leaves_nothing_of_the_last_job_in_the_dialog) {
  write("run1.red", twin_red);
  s.command(di::cmd_new)
      .then([] {
        EXPECT_EQ(gui::get_text(D, di::fld_code), "");
        EXPECT_EQ(gui::get_text(D, di::fld_cell), "");
        EXPECT_EQ(gui::get_text(D, di::fld_trans), "");
        EXPECT_EQ(gui::get_text(D, di::fld_kvec), "");
        EXPECT_FALSE(gui::get_check(D, di::chk_twin));
        EXPECT_FALSE(gui::get_check(D, di::chk_powder));
        // These fields must be blanked and not merely closed: checking the twin box for the next
        // job would otherwise bring the old values back.
        for (int c : {di::fld_twin_name, di::fld_machine, di::fld_domain_spg, di::fld_ub, di::fld_ub_trf})
          EXPECT_EQ(gui::get_text(D, c), "") << c;
        const gui::grid_rec* g = gui::grid(D, di::grid_domains);
        // Goes through all the rows the grid has, the spare ones as well, so an old matrix cannot
        // remain below the domains in use.
        for (int r = 0; r < g->rows(); ++r) EXPECT_EQ(g->cells[static_cast<std::size_t>(r)][0].text, "") << r;
        EXPECT_EQ(items(), (items_state{false, false, false}));
      })
      .close(0);
  EXPECT_EQ(run({"run1.red"}), 0);
  EXPECT_TRUE(s.done());
}

// The grid follows the spin box in both directions. Going down must also discard what was typed in
// the rows that fall away.
TEST_F(sorvanex, the_domain_spin_stepped_up_to_four_and_back_to_two) {
  // Reads the labels as they stand when it is called. It is used inside script steps, because the
  // grid changes with each spin.
  const auto labels = [] {
    std::vector<std::string> l;
    const gui::grid_rec* g = gui::grid(D, di::grid_domains);
    for (int r = 0; r < g->rows(); ++r) l.push_back(g->row_labels[static_cast<std::size_t>(r)]);
    return l;
  };
  // Filled by the steps and compared after the run.
  std::vector<std::string> at4, at2;
  bool row3_closed = false, row3_blank = false;
  s.check(D, di::chk_twin, true)
      .then([] {
        for (int c : di::twin_fields) EXPECT_EQ(gui::get_state(D, c), gui::field_state::enabled) << c;
      });
  // One step for each turn of the spin box; after these four there are four domains and as many
  // rows.
  for (int i = 0; i < 4; ++i) s.spin(D, di::fld_domains, 1);
  s.then([&] { at4 = labels(); })
      .cell(D, di::grid_domains, 1, 3, "1 0 0 0 1 0 0 0 1")
      .spin(D, di::fld_domains, -1)
      .spin(D, di::fld_domains, -1)
      .then([&] {
        at2 = labels();
        const gui::grid_rec* g = gui::grid(D, di::grid_domains);
        // Row 3 held a full matrix when the count fell from four to two. It must now be blank as
        // well as closed, or raising the count again would bring the old matrix back.
        row3_closed = g->cells[2][0].read_only;
        row3_blank = g->cells[2][0].text.empty();
      })
      .check(D, di::chk_twin, false)
      .then([] {
        for (int c : di::twin_fields) EXPECT_EQ(gui::get_state(D, c), gui::field_state::disabled) << c;
      })
      .close(0)
      .answer(2);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  // At four domains every row is in use and there is no spare one; back at two, a third row
  // remains without a label.
  EXPECT_EQ(at4, (std::vector<std::string>{"Domain 1", "Domain 2", "Domain 3", "Domain 4"}));
  EXPECT_EQ(at2, (std::vector<std::string>{"Domain 1", "Domain 2", ""}));
  EXPECT_TRUE(row3_closed);
  EXPECT_TRUE(row3_blank);
}

// The program takes the check mark off again when the vector is no good. Three vectors are tried
// in turn: blank, one whose third part is not a number, and a valid one. The focus steps leave the
// vector's field after typing, as a user would before reaching the check box.
TEST_F(sorvanex, average_k_domains_stays_checked_only_with_a_valid_vector) {
  s.check(D, di::chk_domain, true)
      .then([] { EXPECT_FALSE(gui::get_check(D, di::chk_domain)); })
      .type(D, di::fld_kvec, "0.5 0 x")
      .focus(D, di::fld_kvec, di::fld_code)
      .check(D, di::chk_domain, true)
      .then([] { EXPECT_FALSE(gui::get_check(D, di::chk_domain)); })
      .type(D, di::fld_kvec, "0.5 0 0.5")
      .focus(D, di::fld_kvec, di::fld_code)
      .check(D, di::chk_domain, true)
      .then([] { EXPECT_TRUE(gui::get_check(D, di::chk_domain)); })
      .close(0)
      .answer(2);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
}

// A fake sorvane: records what it saw and writes the result files of the code.
struct fake_sorvane {
  // What the last start passed in, kept for the test to compare once the program has ended.
  std::vector<std::string> argv;
  std::string dir;
  // busy records the cursor during the run. With writes false the program fails: it leaves no
  // files and returns status 2, the number the box then quotes.
  bool busy = false, writes = true;
  // The first element of the list is the program and the second the code, so at(1) throws if the
  // window ever starts it without a code.
  int operator()(const std::vector<std::string>& a, const std::string& d) {
    argv = a;
    dir = d;
    // The window waits while this call runs, so this is the place where the busy cursor can be
    // observed.
    busy = gui::window(0)->cursor == gui::cursor_shape::busy;
    if (writes)
      for (const char* ext : {".out", ".int", ".rej"}) std::ofstream(fs::path(d) / (a.at(1) + ext)) << "result " << ext << "\n";
    return writes ? 0 : 2;
  }
};

// The plain course of a run: start, wait, then the new listing in a window of its own.
TEST_F(sorvanex, run_starts_sorvane_on_the_saved_file_and_shows_the_new_out_file) {
  copy_example(dir);
  fake_sorvane fake;
  // Passed by reference, so what the call records lands in this object and not in a copy held by
  // the script.
  s.program("sorvane", std::ref(fake));
  // A copy of the window's record, since the window itself is closed by the time it is checked.
  gui::window_rec viewer;
  s.command(di::cmd_run)
      .then([&] { viewer = *gui::window(gui::windows().back()); })
      .command(di::cmd_view_rej)  // the main window works while the listing is open
      .then([&] {
        // The main window, the .out listing opened by the run and the .rej listing opened from the
        // menu. They are closed from the last to the first.
        ASSERT_EQ(gui::windows().size(), 3u);
        EXPECT_EQ(gui::window(gui::windows().back())->view.file, "p21n.rej");
      })
      .close(2)
      .close(1)
      .then([] { EXPECT_EQ(gui::windows().size(), 1u); })
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"sorvane", "p21n"}));
  EXPECT_EQ(s.starts()[0].dir, dir.string());
  EXPECT_TRUE(s.starts()[0].wait);
  // The program gets an empty input, so one that asks for Enter at its end reads end of file and
  // does not hold up the window.
  EXPECT_TRUE(s.starts()[0].empty_input);
  EXPECT_TRUE(fake.busy);
  EXPECT_EQ(viewer.spec.title, "Sorvane Text Editor");
  EXPECT_EQ(viewer.view.file, "p21n.out");
  EXPECT_EQ(viewer.view.text, "result .out\n");
}

// A result file is shown when this run wrote it; being there is not enough. The second half starts
// a program that cannot be found.
TEST_F(sorvanex, an_out_file_this_run_did_not_write_is_not_shown_and_a_missing_program_is_named) {
  copy_example(dir);
  // Left from before the run. Showing it would pass an old result off as the new one.
  write("p21n.out", "an old result\n");
  fake_sorvane fake;
  fake.writes = false;
  s.program("sorvane", std::ref(fake));
  s.command(di::cmd_run).answer(1, "The file p21n.out was not written by this run (sorvane ended with exit status 2)").close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(gui::windows().size(), 0u);

  // No program is given to this script, so the start itself fails and the box speaks of the
  // program and not of a listing.
  script t;
  t.command(di::cmd_run).answer(1, "sorvane is not installed or cannot be started").close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(t.done());
}

// A run stopped from the running box (its Stop, or Yes to the close box's
// question) puts back every file Sorvane replaces, byte for byte (the listing,
// the integrated and the rejected reflections); one the stopped run began
// where there was none is removed.
TEST_F(sorvanex, a_stopped_run_puts_every_result_file_back) {
  // The carriage return, the control byte and the byte 0xff are there to reveal a put-back that
  // treats the file as text. There is no .rej here, which makes it the file that has to be
  // removed.
  const std::vector<std::pair<std::string, std::string>> earlier = {{"p21n.out", "last listing\r\n\x01\xff"},
                                                                    {"p21n.int", "   1   0   0  12.5\n"}};
  // Both ways of stopping must end alike. The same script serves both rounds, which works because
  // each round uses up all its steps.
  for (const bool from_close_box : {false, true}) {
    SCOPED_TRACE(from_close_box ? "close box" : "Stop");
    copy_example(dir);
    for (const auto& [name, text] : earlier) write(name, text);
    // Makes sure there is no earlier .rej in either round; removing a file that is not there is no
    // error.
    fs::remove(dir / "p21n.rej");
    s.program("sorvane", [&](const std::vector<std::string>&, const std::string& d) {
      for (const char* ext : {".out", ".int", ".rej"}) std::ofstream(fs::path(d) / (std::string("p21n") + ext)) << "half\n";
      // Gives the window its turn during the faked run. The steps marked in_work() are played
      // here, so the stop arrives when the files are already half written.
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
      // The program reports success all the same, so it is the stop and not the exit status that
      // makes the window reject its output.
      return 0;
    });
    s.command(di::cmd_run);
    // Closing the main window during a run asks first, so this way takes a further answer; the
    // Stop button asks nothing.
    if (from_close_box) s.close(0).in_work().answer(1, "Stop the running calculation?");
    else s.button(kit::front_end::running_box, 2).in_work();
    s.answer(1, "was not written by this run (sorvane was stopped)").close(0);
    EXPECT_EQ(run({"p21n.red"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    for (const auto& [name, text] : earlier) {
      std::ifstream in(dir / name, std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), text) << name;
    }
    EXPECT_FALSE(fs::exists(dir / "p21n.rej"));
  }
}

// A stop whose put-back meets a full disk (a 1 MB file system the stopped run
// filled; without the right to mount one, a file-size limit) or the folder
// remounted read-only during the run: the stopped run's output is never shown
// as the result; every earlier file comes back whole, or a box names those
// that could not, why, and where the earlier copies are kept.
TEST_F(sorvanex, a_stop_on_a_full_or_read_only_disk_never_shows_the_stopped_listing) {
  // Large enough to take up a real share of a 1 MB file system, so putting it back on a full disk
  // is a true test of space.
  const std::string listing(200000, 'L');
  for (const bool read_only : {false, true}) {
    SCOPED_TRACE(read_only ? "remounted read-only" : "filled");
    kit_test::full_disk disk(dir.string());
    // The fallback for machines without the right to mount is a file-size limit, and that cannot
    // turn a folder read-only.
    if (read_only && !disk.mounted()) {
      std::printf("no right to mount a file system here: the read-only case not tried\n");
      continue;
    }
    const fs::path d = disk.folder();
    copy_example(d);
    // The program is to run inside the small file system, so every file of the job, the kept
    // copies included, meets its limits.
    fs::current_path(d);
    kit_test::write_file((d / "p21n.out").string(), listing);
    fs::remove(d / "p21n.rej");
    s.program("sorvane", [&](const std::vector<std::string>&, const std::string& at) {
      kit_test::write_file((fs::path(at) / "p21n.rej").string(), "cut");
      // The running program's own listing takes up all the space that is left, just before the
      // stop.
      disk.fill((fs::path(at) / "p21n.out").string());
      // From here on nothing in the folder can be written, renamed or removed, so neither putting
      // back nor cleaning up can succeed.
      if (read_only) EXPECT_TRUE(disk.freeze());
      kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
      return 0;
    });
    s.command(di::cmd_run).button(kit::front_end::running_box, 2).in_work();
    if (read_only)
      s.answer(1, "sorvane was stopped, but not every file is as it was before the run:");
    else
      s.answer(1, "The file p21n.out was not written by this run (sorvane was stopped)");
    s.then([&] {
       disk.release();
       EXPECT_EQ(gui::windows().size(), 1u);  // no listing shown
     }).close(0);
    EXPECT_EQ(run({"p21n.red"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left();
    if (read_only) {
      // The box has to account for each file separately: the listing that could not be restored,
      // with the place of its copy, and the .rej that could not be removed.
      const std::string& text = s.boxes().back().request.text;
      EXPECT_NE(text.find("p21n.out: the earlier file could not be put back (Read-only file system); it is kept as " +
                          (d / "p21n.out.kept").string()),
                std::string::npos)
          << text;
      EXPECT_NE(text.find("p21n.rej: the file of the stopped run could not be removed (Read-only file system)"),
                std::string::npos)
          << text;
      // Compared with == inside EXPECT_TRUE, so a failure does not print 200000 characters.
      EXPECT_TRUE(kit_test::read_file((d / "p21n.out.kept").string()) == listing);
    } else {
      EXPECT_TRUE(kit_test::read_file((d / "p21n.out").string()) == listing);
      EXPECT_FALSE(fs::exists(d / "p21n.rej"));
      EXPECT_FALSE(fs::exists(d / "p21n.out.kept"));
    }
    // Leaves the small file system before disk goes out of scope at the end of the round; one that
    // holds a process's current folder counts as busy.
    fs::current_path(dir);
  }
}

// A Sorvanex window and its run killed in the middle leave the killed run's
// listing and the copy of the earlier one: the next start names them and Yes
// puts the earlier listing back, with no copy left; while another window
// runs the job in this folder, Run here is refused at once naming it, and
// once that run has finished, a stop here gives back its results.
TEST_F(sorvanex, a_killed_session_is_told_at_the_start_and_a_run_going_elsewhere_is_never_undone) {
  copy_example(dir);
  write("p21n.out", "earlier listing\n");
  // Sets up what a killed session leaves behind: its half-made listing under the real name and the
  // earlier one in p21n.out.kept.
  kit_test::killed_run({{"sorvane", "p21n"}, dir.string(), 0, "", {"p21n.out", "p21n.int", "p21n.rej"}},
                       {{"p21n.out", "the killed run's listing\n"}});
  ASSERT_EQ(kit_test::read_file((dir / "p21n.out").string()), "the killed run's listing\n");
  // The box must give the full path of the kept copy. Button 1 is Yes, which moves it back.
  s.answer(1, ": " + (dir / "p21n.out.kept").string()).close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(kit_test::read_file((dir / "p21n.out").string()), "earlier listing\n");
  EXPECT_FALSE(fs::exists(dir / "p21n.out.kept"));

  // A run of the same job held by another process. It has already written its listing, and it goes
  // on until finish() is called.
  kit_test::other_run other({{"sorvane", "p21n"}, dir.string(), 0, "", {(dir / "p21n.out").string()}},
                            {{(dir / "p21n.out").string(), "the other window's listing\n"}});
  ASSERT_TRUE(other.held);
  // Counts the starts, to show that the refused Run never reached the program.
  int started = 0;
  s.program("sorvane", [&](const std::vector<std::string>&, const std::string& d) {
    ++started;
    std::ofstream(fs::path(d) / "p21n.out") << "half\n";
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user's Stop
    return 0;
  });
  s.command(di::cmd_run)
      .answer(1, "A run of sorvane on p21n is going in this folder (process " + std::to_string(other.pid()) + ")")
      .then([&] {
        EXPECT_EQ(started, 0);
        // Ends the other run between the two Run commands, so the second is allowed to start.
        other.finish();
      })
      .command(di::cmd_run)
      .button(kit::front_end::running_box, 2)
      .in_work()
      .answer(1, "was not written by this run (sorvane was stopped)")
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(started, 1);
  // A stop returns to the state at the start of the stopped run. By then the other window had
  // finished, so its listing comes back and not the "earlier listing" from the first half.
  EXPECT_EQ(kit_test::read_file((dir / "p21n.out").string()), "the other window's listing\n");
}

// The code is handed over as one element of the argument list. If it were split at the blank, the
// program would see the code "run" and write run.out.
TEST_F(sorvanex, a_code_with_a_blank_reaches_sorvane_as_one_argument) {
  write("run 1.red", "TITLE blank in the code\nINPFIL run1.hkl\nOUTFIL run 1\nCELL 5 5 5 90 90 90\nSPGR P 1\n");
  fake_sorvane fake;
  s.program("sorvane", std::ref(fake));
  s.command(di::cmd_run).close(1).close(0);
  EXPECT_EQ(run({"run 1.red"}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"sorvane", "run 1"}));
  EXPECT_TRUE(fs::exists(dir / "run 1.out"));
}

// The blank OUTFIL line decides, not the file's name: the code is empty and not "blank". Run then
// has nothing to pass on and stops at its box.
TEST_F(sorvanex, run_with_a_blank_code_starts_nothing) {
  write("blank.red", "OUTFIL \nCELL 5 5 5 90 90 90\nSPGR P 1\n");
  s.command(di::cmd_run).answer(1, "The input file passed to Sorvane program was empty!").close(0);
  EXPECT_EQ(run({"blank.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.starts().empty());
  EXPECT_EQ(s.boxes()[0].request.title, "Information Message");
}

// The commands that only show or print: a view of a file that exists, a view of one that does not,
// Print to a PostScript file and the About box.
TEST_F(sorvanex, views_print_and_about) {
  copy_example(dir);
  std::string version;
  s.command(di::cmd_view_red)
      .then([] { EXPECT_EQ(gui::window(gui::windows().back())->view.file, "p21n.red"); })
      .close(1)
      .command(di::cmd_view_out)
      .answer(1, "The file p21n.out does not exist!")
      .command(di::cmd_print)
      .command(di::cmd_about)
      .then([&] {
        // Read while the About box is open, since its fields go away with it.
        version = gui::get_text(di::dlg_about, di::fld_version);
        const gui::field_rec* f = gui::dialog(di::dlg_about)->find(di::fld_version);
        // A colour is one number with blue in the highest of its three bytes: 255 * 65536 =
        // 16711680, with no green or red.
        EXPECT_EQ(f->fg, 255 * 65536);  // blue
        EXPECT_EQ(f->bg, -1);
      })
      .button(di::dlg_about, 1)
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(version, "Version: Feb - 2007");
  const std::string ps = slurp(dir / "p21n.ps");
  // rfind with position 0 can match at the very beginning alone, so this tests how the file starts
  // without searching the rest.
  EXPECT_EQ(ps.rfind("%!PS", 0), 0u);
  EXPECT_NE(ps.find("INPFIL p21n.hkl"), std::string::npos);
}

// Open does for a chosen file what the command line does at the start: the job is read and its
// folder becomes current.
TEST_F(sorvanex, open_reads_the_chosen_file_and_its_folder_becomes_current) {
  copy_example(dir / "other");
  s.command(di::cmd_open)
      .pick_file((dir / "other" / "p21n.red").string())
      .then([&] {
        EXPECT_EQ(kit::os::cwd(), (dir / "other").string());
        // The chooser returns a full path, so the whole folder is shown here, unlike the short
        // "jobs/" of a relative argument.
        EXPECT_EQ(gui::status_text(0, 2), (dir / "other").string() + "/");
        EXPECT_EQ(gui::status_text(0, 4), "p21n");
        EXPECT_EQ(gui::get_text(D, di::fld_spg), "P 21/n");
      })
      .close(0);
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.choosers()[0].request.title, "Open Sorvane Files");
  EXPECT_FALSE(s.choosers()[0].request.save);
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.red");
}

// Shows two of the question's three buttons. Button 3 calls the command off and the edit stays;
// button 1 goes on to the save chooser and then lets Exit finish, so no close step follows. Button
// 2, which drops the edits, is used by other tests.
TEST_F(sorvanex, edits_are_not_dropped_without_the_question) {
  copy_example(dir);
  s.type(D, di::fld_title, "edited")
      .command(di::cmd_new)
      .answer(3, "Save the changes to p21n?")
      .then([] { EXPECT_EQ(gui::get_text(D, di::fld_title), "edited"); })
      .command(di::cmd_exit)
      .answer(1)
      .pick_file((dir / "p21n.red").string());
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_NE(slurp(dir / "p21n.red").find("TITLE edited\n"), std::string::npos);
}

// Real processes: a stub on PATH, then the real Sorvane on its example.
class sorvanex_process : public sorvanex {
 protected:
  std::string old_path;
  void SetUp() override {
    sorvanex::SetUp();
    // Takes away the script's faked programs, so a start reaches the operating system. It must
    // follow the making of the script, which is a member of the base class and so already exists
    // here.
    kit::os::set_process_runner({});
    // PATH belongs to the whole process. The tests put a folder in front of it, and TearDown
    // restores this value for the tests that follow.
    old_path = kit::os::env("PATH");
  }
  void TearDown() override {
    kit::os::set_env("PATH", old_path);
    sorvanex::TearDown();
  }
};

// Real time passes here, so the window has to keep painting while it waits, and the program's wait
// for Enter must not block it.
TEST_F(sorvanex_process, a_stub_that_takes_a_second_and_waits_for_enter) {
  // The read meets the end of the empty input at once and fails; "|| true" turns that into exit
  // status 0. With a terminal as its input the stub would wait there for a key.
  write("bin/sorvane", "#!/bin/sh\nsleep 1\necho \"code: $1\" > \"$1.out\"\nread line || true\n");
  fs::permissions(dir / "bin" / "sorvane", fs::perms::owner_all);
  // The stub's folder goes first so that its sorvane is the one found; the old path stays behind
  // it because the script still needs sleep.
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  copy_example(dir);
  std::string text;
  s.command(di::cmd_run).then([&] { text = gui::window(gui::windows().back())->view.text; }).close(1).close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(text, "code: p21n\n");
  EXPECT_GE(s.paints(), 2);  // the window was repainted while the stub slept, and at its end
}

// A stub that appends a line to its listing when it gets SIGTERM, as a
// program with a signal handler or buffered output does: after Stop the
// earlier listing and reflection file are back byte for byte, the one the
// stopped run began is gone, and no copy is left.
TEST_F(sorvanex_process, a_stopped_run_that_writes_as_it_ends_leaves_the_earlier_files_byte_for_byte) {
  copy_example(dir);
  const std::string listing = "earlier listing of 30 bytes..\n", reflections = "earlier reflections\n";
  write("p21n.out", listing);
  write("p21n.int", reflections);
  // The name of a file by which the stub says it is ready. The stop has to wait for it: a signal
  // sent before the trap is set would end the stub without its last line.
  const std::string ready = kit_test::ready_name();
  // The process id is written to a .tmp name and renamed, so the waiting side never reads half of
  // it. The sleep runs in the background because a shell acts on a trap only after a foreground
  // command ends, while wait is interrupted at once. Exit status 143 is 128 plus 15, the number of
  // SIGTERM.
  write("bin/sorvane", "#!/bin/sh\nprintf 'the stopped run listing\\n' > \"$1.out\"\nprintf x > \"$1.int\"\n"
                       "printf r > \"$1.rej\"\n"
                       "trap 'printf \"a line written at the signal\\n\" >> \"$1.out\"; exit 143' TERM\n"
                       "echo $$ > " + ready + ".tmp; mv " + ready + ".tmp " + ready + "\nsleep 600 & wait\n");
  fs::permissions(dir / "bin" / "sorvane", fs::perms::owner_all);
  kit::os::set_env("PATH", (dir / "bin").string() + ":" + old_path);
  s.command(di::cmd_run)
      .then([&] { EXPECT_GT(kit_test::wait_ready(ready), 0); })
      .in_work()
      .button(kit::front_end::running_box, 2)
      .in_work()
      .answer(1, "The file p21n.out was not written by this run (sorvane was stopped)")
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  // The trap adds its line after the stop was sent, so the files can be put back only once the
  // process has really ended; otherwise that line would land in the restored listing.
  EXPECT_TRUE(slurp(dir / "p21n.out") == listing) << slurp(dir / "p21n.out");
  EXPECT_TRUE(slurp(dir / "p21n.int") == reflections) << slurp(dir / "p21n.int");
  EXPECT_FALSE(fs::exists(dir / "p21n.rej"));
  EXPECT_FALSE(fs::exists(dir / "p21n.out.kept"));
  EXPECT_FALSE(fs::exists(dir / "p21n.int.kept"));
}

// The real sorvane started in a terminal while the window's run of the job
// goes: refused before it writes its first result, with status 1 and its
// one line naming the window's run; nothing written.
TEST_F(sorvanex_process, a_console_run_of_the_job_while_the_windows_run_goes_is_refused_at_its_start) {
  copy_example(dir);
  write("p21n.out", "earlier listing\n");
  kit_test::window_run window({{"sorvane", "p21n"}, dir.string(), 0, "", {"p21n.out", "p21n.int", "p21n.rej"}},
                              {{"p21n.out", "the window's run listing\n"}});
  ASSERT_GT(window.run, 0);
  // Beside the job's folder and not in it, so the folder holds the job's own files alone. It is
  // built from dir's unique name.
  const fs::path said = dir.parent_path() / (dir.filename().string() + ".console");
  kit::os::start_options o;
  o.wait = true;
  o.empty_input = true;
  o.dir = dir.string();
  o.output = said.string();
  // Started by its full path and not from the window, as a user at a terminal would.
  const kit::os::start_result r = kit::os::start({std::string(SORVANE_BIN_DIR) + "/sorvane", "p21n"}, o);
  const std::string text = slurp(said);
  // Removed before the assertions, because a failed one leaves the test at once and TearDown
  // clears only dir.
  fs::remove(said);
  ASSERT_TRUE(r.started) << r.error;
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(text.find("A run of sh on p21n is going in this folder (process " + std::to_string(window.run) +
                      "): this run is not started"),
            std::string::npos)
      << text;
  // Its last line: the run ends there, before its first result is opened.
  std::string last = text;
  while (!last.empty() && last.back() == '\n') last.pop_back();
  // With no line break in the text find_last_of gives npos, and npos + 1 wraps to 0, so a single
  // line is taken whole.
  last = last.substr(last.find_last_of('\n') + 1);
  EXPECT_EQ(last.rfind(" => A run of sh on p21n is going", 0), 0u) << text;
  EXPECT_EQ(slurp(dir / "p21n.out"), "the window's run listing\n");
  EXPECT_FALSE(fs::exists(dir / "p21n.int"));
  EXPECT_FALSE(fs::exists(dir / "p21n.rej"));
}

// Runs the installed program from start to end. It asks whether the results exist and a listing is
// shown, not what numbers they hold.
TEST_F(sorvanex_process, the_real_sorvane_reduces_the_example) {
  kit::os::set_env("PATH", std::string(SORVANE_BIN_DIR) + ":" + old_path);
  copy_example(dir);
  std::string text;
  s.command(di::cmd_run).then([&] { text = gui::window(gui::windows().back())->view.text; }).close(1).close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(text.empty());
  EXPECT_TRUE(fs::exists(dir / "p21n.int"));
  EXPECT_TRUE(fs::exists(dir / "p21n.rej"));
}

// A job whose reflection file is one of its own results (INPFIL named as the
// .int, or a result name that is a link to the measured file): Run says so in
// a box naming both, Sorvane is not started, the measured file is as it was
// and no listing is shown.
TEST_F(sorvanex_process, run_on_a_job_whose_reflection_file_is_a_result_says_so_and_writes_nothing) {
  kit::os::set_env("PATH", std::string(SORVANE_BIN_DIR) + ":" + old_path);
  struct row {
    const char* folder;
    const char* inpfil;  // the reflection file the job names
    const char* link;    // a result name made a link to it (nullptr: none)
    const char* result;  // the result the box names
  };
  // The first row gives the reflection file the name of a result. In the second the names differ
  // and a link joins them, so comparing names would not find it; the files themselves must be
  // compared.
  const row rows[] = {
      {"named", "p21n.int", nullptr, "p21n.int"},
      {"linked", "p21n.hkl", "p21n.rej", "p21n.rej"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.folder);
    const fs::path job = dir / r.folder;
    copy_example(job);
    std::string red = slurp(job / "p21n.red");
    // 15 is the length of "INPFIL p21n.hkl", so exactly that text is replaced and the rest of the
    // line stays.
    red.replace(red.find("INPFIL p21n.hkl"), 15, std::string("INPFIL ") + r.inpfil);
    write(std::string(r.folder) + "/p21n.red", red);
    if (std::string(r.inpfil) != "p21n.hkl") fs::rename(job / "p21n.hkl", job / r.inpfil);
    // The link's target is a bare name, which is resolved from the link's own folder.
    if (r.link != nullptr) fs::create_symlink(r.inpfil, job / r.link);
    const std::string measured = slurp(job / r.inpfil);
    const std::string box = std::string("The result ") + r.result + " of the job p21n is the same file as its " +
                            "reflection file " + r.inpfil + " (INPFIL): Sorvane is not run, and " + r.inpfil +
                            " is kept as it is. Give the results another code or the reflection file another name.";
    script t;
    std::size_t windows = 0;
    t.command(di::cmd_run).answer(1, box).then([&] { windows = gui::windows().size(); }).close(0);
    EXPECT_EQ(run({(job / "p21n.red").string()}), 0);
    EXPECT_TRUE(t.done());
    ASSERT_EQ(t.boxes().size(), 1u);
    // Checked whole here, because answer() is content with a fragment.
    EXPECT_EQ(t.boxes()[0].request.text, box);
    EXPECT_EQ(slurp(job / r.inpfil), measured);
    EXPECT_FALSE(fs::exists(job / "p21n.out"));
    EXPECT_EQ(windows, 1u);  // no listing shown
    // The run made the job's folder current; go back before the next round.
    fs::current_path(dir);
  }
}

// Closes the circle: values typed in the dialog are saved, read back, and must turn up in the
// results of the real program.
TEST_F(sorvanex_process, the_real_sorvane_reads_the_file_sorvanex_saved) {
  kit::os::set_env("PATH", std::string(SORVANE_BIN_DIR) + ":" + old_path);
  copy_example(dir);
  const std::string red = (dir / "p21n.red").string();
  // The edge b goes from 11.62 to 11.70 and the wavelength to 1.5406, so finding them in the
  // results proves that the saved file was used and not the example's values.
  s.type(D, di::fld_title, "edited")
      .type(D, di::fld_cell, "7.31 11.70 8.94 90 97.4 90")
      .type(D, di::fld_lambda, "1.5406")
      .command(di::cmd_save)
      .pick_file(red)
      .command(di::cmd_open)
      .pick_file(red)
      .then([] { EXPECT_TRUE(gui::command(di::cmd_run).enabled); })
      .command(di::cmd_run)
      .close(1)
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  std::istringstream in(slurp(dir / "p21n.int"));
  std::string title, layout, head;
  std::getline(in, title);
  std::getline(in, layout);
  std::getline(in, head);
  EXPECT_EQ(title.substr(0, 13), "TITLE edited ");  // the console takes the whole first line
  // The wavelength stands in the first nine columns with five decimals, so 1.5406 reads "
  // 1.54060".
  EXPECT_EQ(head.substr(0, 9), "  1.54060");
  EXPECT_NE(slurp(dir / "p21n.out").find("b =      11.7000"), std::string::npos);
}
}  // namespace

namespace {

// Every kind of bad control file, named on the command line (its box, then
// the program ends with status 1) and chosen with Open (its box, the job
// shown before stays): no file is written.
TEST_F(sorvanex, every_kind_of_bad_control_file_is_refused_with_its_box) {
  namespace bf = bad_files;
  copy_example(dir);
  const std::string good = slurp(dir / "p21n.red");
  const std::string title = "Random P 21/n structure, synthetic data with absences and redundancy";
  std::string nul = good, nan = good;
  // The literal is in two pieces because "\000" in one would be read as a single octal escape. The
  // length 7 is given since a plain C string would end at the NUL; it also keeps the value as long
  // as the one it replaces.
  nul.replace(nul.find("11.6200"), 7, std::string("11.6\0" "00", 7));
  // Twelve characters are "WAVE 0.71073". The text "nan" is one that number readers often accept,
  // so it has to be refused on purpose.
  nan.replace(nan.find("WAVE 0.71073"), 12, "WAVE nan");
  bf::variants v{nul, nan, ""};
  // 1e39 is beyond the largest single-precision number, about 3.4e38, though it fits in double
  // precision.
  v.huge = bf::with(good, "CELL 7.3100", "CELL 1e39");
  v.bad_group = bf::with(good, "SPGR P 21/n", "SPGR P 99/q z z");
  v.no_volume = bf::with(good, "CELL 7.3100 11.6200 8.9400", "CELL 0 0 0");
  v.cut_required = bf::cut_inside(good, "! a b c alpha");  // before the cell and the wavelength
  const struct {
    bf::kind kind;
    std::string box;  // of the file named "bad.red"
  } rows[] = {
      {bf::kind::empty, "No keyword of a Sorvane control file in the file bad.red"},
      {bf::kind::binary, "No keyword of a Sorvane control file in the file bad.red"},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file bad.red cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, "No keyword of a Sorvane control file in the file bad.red"},
      {bf::kind::nul, "Error reading the value of CELL in line 5 of the file bad.red"},
      {bf::kind::missing, "Cannot Found the Input Sorvane File! bad.red"},
      {bf::kind::folder, "Open procedure was impossible for the Input Sorvane File! bad.red is a folder"},
      {bf::kind::cut, "Error reading the value of WARN in line 9 of the file bad.red"},
      {bf::kind::nan, "Error reading the value of WAVE in line 6 of the file bad.red"},
      {bf::kind::huge, "Error reading the value of CELL in line 5 of the file bad.red"},
      {bf::kind::no_volume, "Bad cell parameters in line 5 of the file bad.red"},
      {bf::kind::bad_group, "The space group P 99/q z z in line 7 of the file bad.red cannot be built: The symbol: 9 is not "
                            "allowed"},
      // Cut inside the comment before the cell: the console program's check.
      {bf::kind::cut_required, "UNIT CELL not GIVEN! Modify your input file. (bad.red)"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, dir / "bad.red", good, v));
    // Listed after the bad file is in place, so that file belongs to the expected state and
    // anything further was written by the program.
    const auto before = bf::entries(dir);
    {
      // In a scope of its own, so this script is gone before the next one is made for the Open
      // command.
      script t;
      t.answer(1, r.box);
      EXPECT_EQ(run({"bad.red"}), 1);
      EXPECT_TRUE(t.done());
      ASSERT_EQ(t.boxes().size(), 1u);
      EXPECT_EQ(t.boxes()[0].request.text, r.box);
    }
    // A file that does not exist cannot be picked from a chooser, so that kind is tried on the
    // command line alone.
    if (r.kind != bf::kind::missing) {
      script t;
      std::string shown;
      t.command(di::cmd_open)
          .pick_file((dir / "bad.red").string())
          .answer(1, r.box)
          .then([&] {
            // The dialog is read after the refusal: it must still show the good job, and the code
            // in the status bar must not have turned to "bad".
            shown = gui::get_text(D, di::fld_title);
            EXPECT_EQ(gui::status_text(0, 4), "p21n");
          })
          .close(0);
      EXPECT_EQ(run({"p21n.red"}), 0);
      EXPECT_TRUE(t.done());
      EXPECT_EQ(shown, title) << "the job shown before stays";
    }
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
}

// ---- Hand-written lines, a job without its group, files cut short ----

// Save keeps every line of the file it read that it does not write itself
// (the person's comment, a keyword of no reader) and every line whose values
// did not change, byte for byte: only the title typed is new.
TEST_F(sorvanex, save_keeps_the_lines_it_does_not_write_byte_for_byte) {
  copy_example(dir);
  std::string red = slurp(dir / "p21n.red");
  red += "! the person's last note\nFOO a keyword of no reader\n";
  write("p21n.red", red);
  // The line of no keyword is said when the file is read, and kept.
  s.answer(1, "Line 11 of the file p21n.red: FOO is no keyword of the file (passed over): FOO a keyword of no reader")
      .type(D, di::fld_title, "Edited")
      .command(di::cmd_save)
      .pick_file((dir / "p21n.red").string())
      .close(0);
  EXPECT_EQ(run({"p21n.red"}), 0);
  EXPECT_TRUE(s.done());
  std::string want = red;
  // Replaces the first line up to its line break and not the break itself, so the expected text
  // differs from the file in the title alone.
  want.replace(0, want.find('\n'), "TITLE Edited");
  want += "SCALE    1.000\n";  // the dialog's scale, which the file did not give, goes at the end
  EXPECT_EQ(slurp(dir / "p21n.red"), want);

  // A comment before the TITLE line stays, whatever the title becomes.
  const std::string noted = "! the first note\nTITLE old\nINPFIL p21n.hkl\nCELL 5 5 5 90 90 90\nSPGR P 1\n";
  write("noted.red", noted);
  script t;
  t.type(D, di::fld_title, "new").command(di::cmd_save).pick_file((dir / "noted.red").string()).close(0);
  EXPECT_EQ(run({"noted.red"}), 0);
  EXPECT_TRUE(t.done());
  // 33 characters reach from the note through the new title to the word INPFIL: 17 + 10 + 6.
  EXPECT_EQ(slurp(dir / "noted.red").substr(0, 33), "! the first note\nTITLE new\nINPFIL");
}

// A control file without a space group (no SPGR line, or a blank one) is
// refused as the console program refuses it, with its words; the job shown
// stays and nothing is written.
TEST_F(sorvanex, a_control_file_without_a_space_group_is_refused) {
  copy_example(dir);
  const std::string good = slurp(dir / "p21n.red");
  // Two ways to have no group: the whole line taken out, and the keyword left with nothing after
  // it. Both must give the same box.
  for (const std::string& bad : {bad_files::with(good, "SPGR P 21/n\n", ""), bad_files::with(good, "SPGR P 21/n", "SPGR ")}) {
    SCOPED_TRACE(bad);
    write("nogroup.red", bad);
    const auto before = bad_files::entries(dir);
    script t;
    std::string shown;
    t.command(di::cmd_open)
        .pick_file((dir / "nogroup.red").string())
        .answer(1, "No space group: the file nogroup.red has no SPGR line, or a blank one")
        .then([&] { shown = gui::get_text(D, di::fld_spg); })
        .close(0);
    EXPECT_EQ(run({"p21n.red"}), 0);
    EXPECT_TRUE(t.done());
    EXPECT_EQ(shown, "P 21/n") << "the job shown before stays";
    EXPECT_EQ(bad_files::entries(dir), before) << "no file written";
  }
}

// Every byte cut of the example's control file that falls inside a line is
// refused, or read with the box that says its last line has no line end.
TEST_F(sorvanex, every_cut_of_the_example_control_file_is_refused_or_warned_of) {
  copy_example(dir);
  const std::string whole = slurp(dir / "p21n.red");
  // Calls the reader directly without opening the window, which keeps a run over every cut short.
  // The sweep sorts the cuts by the outcome returned here.
  const auto t = bad_files::sweep_cuts(whole, [&](const std::string& cut, bool) {
    write("cut.red", cut);
    script boxes;
    // One answer is queued in case the cut is refused. A cut that is read leaves it unused, so
    // done() is not asked here.
    boxes.answer(1);  // the box of a refusal
    // A new state for every cut, so the warnings looked at below come from this cut.
    data_param::front_state st;
    if (data_param::read_sorvane_file("cut.red", st) != 0) return bad_files::cut_outcome::refused;
    // The check for an empty list comes first, since back() on an empty vector is undefined. The
    // warning about the line end is expected as the last one.
    return !st.warnings.empty() && st.warnings.back().find("cut.red, has no line end") != std::string::npos
               ? bad_files::cut_outcome::warned
               : bad_files::cut_outcome::opened;
  });
  // Compared with an empty list and not by its size, so a failure prints the cuts that slipped
  // through.
  EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
  // Both outcomes must occur at least once; a sweep that tried nothing would otherwise pass.
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.warned, 0);
}

}  // namespace
