// The plotter's launching commands on the model: the refinement run with its
// data look-up and after-run steps, the sequential mode and its two result
// files, the user programs, the editor and the indexing programs, the viewers
// and the browser. Outside programs are fakes that check their argument
// vector and folder and write what the real ones would.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/draw/draw.h"
#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/known_cell_pattern.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace ln = vexmira::launch;
using vexmira::vexmira_params;
using vexmira_test::put;
using vexmira_test::read_all;
using argv_t = std::vector<std::string>;
namespace fs = std::filesystem;

namespace {

template <class... A>
std::string fmt(const char* f, A... a) {
  char b[512];
  std::snprintf(b, sizeof b, f, a...);
  return b;
}

// A small profile file of the refinement program (one phase, three points).
std::string small_prf() {
  std::string h = " 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)";
  h.resize(45, ' ');
  std::string s = "Si job\n" + fmt("%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n", 1, 3, 1.5406f, 1.5444f, 0.0f, 0.0f, 0.0f);
  s += "  1  0  0  0  0\n" + h + "K   \n";
  for (int i = 0; i < 3; ++i)
    s += fmt("%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\n", 28.0f + 0.1f * static_cast<float>(i), 100.0f + 50.0f * i,
             95.0f + 50.0f * i, 5.0f, 10.0f);
  s += fmt("%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n", 28.1f, "", 20.0f, 1, 1, 1, 0, 1);
  return s;
}

constexpr int dlg = kit::rw::first_dialog_id;

// The files of a folder whose names end so.
std::vector<fs::path> files_ending(const fs::path& dir, const std::string& ending) {
  std::vector<fs::path> v;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string n = e.path().filename().string();
    if (n.size() >= ending.size() && n.compare(n.size() - ending.size(), ending.size(), ending) == 0)
      v.push_back(e.path());
  }
  return v;
}

class launch : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  fs::path work, suite;
  std::vector<std::pair<argv_t, std::string>> ran;   // argv and folder of each fake's run

  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    work = dir / "my work";
    suite = dir / "suite";
    fs::create_directories(work);
    fs::create_directories(suite);
    // The suite's folder is known (without a quorvel.dir in it) unless a
    // test says otherwise.
    kit::os::set_env("QUORVEL", suite.string());
    settings("");
  }
  // The settings file with these extra sections; read as at start-up.
  void settings(const std::string& extra, const std::string& refinement = "wquorvex") {
    auto& p = vexmira_params;
    put(dir / "vexmira.set", "[RUN PROGRAMS]\n"
                             "  Quorvel = " + refinement + " ! refinement ! Windows version\n"
                             "  Edit = kwrite ! editor ! Windows version\n"
                             "  Bextral = bextral ! dichotomy ! Windows version\n"
                             "  Plinnar = plinnar ! trial ! Windows version\n"
                             "  Seraphy = seraphy ! zones ! Windows version\n"
                             "  Muldex = muldex ! supercells ! Windows version\n" +
                                 extra);
    p.Max_Refl = 20;
    vexmira_test::small_store(20, 100, 20);
    vexmira_test::main_window_on_model((dir / "vexmira.set").string(), (dir / "vexmira.log").string());
  }
  // A fake that records its run, then does `work_fn` in its folder.
  void fake(const std::string& name, std::function<int(const argv_t&, const std::string&)> work_fn = {}) {
    s.program(name, [this, work_fn](const argv_t& a, const std::string& d) {
      ran.push_back({a, d});
      return work_fn ? work_fn(a, d) : 0;
    });
  }
  void quorvel_env() {
    kit::os::set_env("QUORVEL", suite.string());
    put(suite / "quorvel.dir", "/old/folder/\nold\n");
    vx::init_param();
  }
  std::vector<std::string> box_texts() const {
    std::vector<std::string> v;
    for (const auto& b : s.boxes()) v.push_back(b.request.text);
    return v;
  }
  std::string w(const std::string& name) const { return (work / name).string(); }
  std::string wd() const { return work.string() + "/"; }
};

// ---------------------------------------------------------------------------
// The refinement run.

TEST_F(launch, TheDataArgumentIsTheFirstOfTheEightCandidates) {
  const char* tails[8] = {".dat", ".uxd", ".int", "1.int", ".acq", ".udf", ".csv", ".xrdml"};
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(tails[i]);
    fs::remove_all(work);
    put(work / "job.pcr", "title\n! comment\nW_PAT 1\n   0   0   1\n");
    for (int j = i; j < 8; ++j) put(work / (std::string("job") + tails[j]), "x");
    ran.clear();
    fake("wquorvex");
    s.pick_file(w("job.pcr"));
    vx::rw_control(917);
    ASSERT_EQ(ran.size(), 1u);
    argv_t expected{"wquorvex", "job"};
    if (i != 3) expected.push_back(std::string("job") + tails[i]);
    EXPECT_EQ(ran[0].first, expected);
    EXPECT_EQ(ran[0].second, wd());
    EXPECT_TRUE(s.starts().back().wait);
  }
  EXPECT_TRUE(s.done());
}

TEST_F(launch, JobsWithoutDataAndSeveralPatternsPassNoDataArgument) {
  struct row {
    const char* lines;
    bool looks_up;
  };
  const row rows[] = {{"NPATT 2\n 0\n", false}, {"!c\n-3 0\n", false}, {"3\n", false},
                      {"2,0\n", false},         {"-2\n", true},         {"0\n", true}};
  put(work / "job.dat", "x");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.lines);
    put(work / "job.pcr", std::string("title\n") + r.lines);
    ran.clear();
    fake("wquorvex");
    s.pick_file(w("job.pcr"));
    vx::rw_control(917);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].first.size(), r.looks_up ? 3u : 2u);
  }
  EXPECT_EQ(vexmira_params.multi_pattern_job, 0);   // the last file had no NPATT line
}

TEST_F(launch, ControlFilesRefusedOrUnreadableRunNothing) {
  struct row {
    const char* file;
    const char* content;   // nullptr: no file
    const char* box;       // part of the box, "" none
  };
  const row rows[] = {{"gone.pcr", nullptr, "\"OPEN file\" error"},
                      {"empty.pcr", "", "\"READ line\" error"},
                      {"short.pcr", "title\n! only comments\n", ""},
                      {"bad.pcr", "title\nnot a number\n", "! Problem !"},
                      {"np.pcr", "title\nNPATT x\n0\n", "! Problem !"}};
  fake("wquorvex");
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    if (r.content) put(work / r.file, r.content);
    const std::size_t boxes = s.boxes().size();
    s.pick_file(w(r.file));
    if (*r.box) s.answer(1, r.box);
    vx::rw_control(917);
    EXPECT_EQ(s.boxes().size(), boxes + (*r.box ? 1 : 0));
    if (!r.content) EXPECT_FALSE(fs::exists(work / r.file));   // not created
  }
  EXPECT_TRUE(ran.empty());
}

TEST_F(launch, ANewFileIsCopiedOverTheControlFileItsNameKept) {
  put(work / "Run.b.NEW", "new title\n0\n");
  put(work / "Run.dat", "x");
  fake("wquorvex");
  s.pick_file(w("Run.b.NEW")).answer(1, "Quorvel input file .NEW is copied to .PCR file before launching Quorvel");
  vx::rw_control(917);
  EXPECT_EQ(read_all(work / "Run.pcr"), "new title\n0\n");
  EXPECT_EQ(vexmira_params.pcr_file.trimmed(), "Run.pcr");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"wquorvex", "Run", "Run.dat"}));

  // Another extension: the message, the file itself scanned.
  put(work / "run.xyz", "t\n0\n");
  put(work / "run.dat", "x");
  s.pick_file(w("run.xyz")).answer(1, "Incorrect Quorvel input file: the corresponding run.PCR file will be used");
  vx::rw_control(917);
  EXPECT_EQ(ran.back().first, (argv_t{"wquorvex", "run", "run.dat"}));
}

TEST_F(launch, AFailedCopyOfTheNewFileRunsNothing) {
  put(work / "job.new", "t\n0\n");
  fs::create_directories(work / "job.pcr");   // a folder in the way: the copy fails
  fake("wquorvex");
  s.pick_file(w("job.new")).answer(1, "cannot be copied to job.pcr");
  vx::rw_control(917);
  EXPECT_TRUE(ran.empty());
}

TEST_F(launch, TheDataDialogCancelledRunsNothingAndKeepsQuorvelDir) {
  quorvel_env();
  put(work / "job.pcr", "t\n0\n");
  fake("wquorvex");
  s.pick_file(w("job.pcr")).cancel();
  vx::rw_control(917);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(read_all(suite / "quorvel.dir"), "/old/folder/\nold\n");
  EXPECT_EQ(s.choosers().back().request.title, "Select Quorvel data file");
}

TEST_F(launch, ARunDrawsItsProfileAndEditsItsNewFileWithoutWaiting) {
  settings("[AFTER QUORVEL RUN]\nedit_new draw_zvt\n");
  quorvel_env();
  put(work / "job.pcr", "t\n0\n");
  put(work / "job.dat", "x");
  fake("wquorvex", [&](const argv_t&, const std::string& d) {
    put(fs::path(d) / "job.prf", small_prf());   // written in lower case
    put(fs::path(d) / "job1.zvt", "scene");
    return 0;
  });
  fake("kwrite");
  fake("vistalon");
  s.pick_file(w("job.pcr"));
  vx::rw_control(917);
  auto& p = vexmira_params;
  EXPECT_EQ(read_all(suite / "quorvel.dir"), wd() + "\njob\n");
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.data_file_name.trimmed(), w("job.prf"));   // found in the case the program wrote
  EXPECT_GE(p.nb_patterns, 1);
  EXPECT_EQ(vx::menu_state(703), 1);
  EXPECT_EQ(ran[1].first, (argv_t{"kwrite", w("job.new")}));   // the control file as quorvel.dir names it
  EXPECT_EQ(ran[1].second, wd());
  EXPECT_EQ(ran[2].first, (argv_t{"vistalon", w("job1.zvt")}));
  const auto& st = s.starts();
  EXPECT_TRUE(st[0].wait);
  EXPECT_FALSE(st[1].wait);
  EXPECT_FALSE(st[2].wait);
  EXPECT_EQ(p.new_file.trimmed(), w("job.new"));
  EXPECT_TRUE(s.done());
}

TEST_F(launch, ARunThatWritesNoProfileShowsNoOldOneAndEditsNothing) {
  settings("[AFTER QUORVEL RUN]\nedit_pcr\n");
  quorvel_env();
  put(work / "job.pcr", "t\n0\n");
  put(work / "job.dat", "x");
  put(work / "job.PRF", small_prf());
  fake("wquorvex");
  fake("kwrite");
  s.pick_file(w("job.pcr")).answer(1, "The file job.PRF was not written by this run");
  vx::rw_control(917);
  EXPECT_EQ(ran.size(), 1u);   // no editor after a failed run
  EXPECT_EQ(vexmira_params.nb_patterns, 0);
}

// The refinement run waits in the running box; its Stop ends the run, the
// job's files are put back as they were (a listing the run began removed),
// and neither the profile nor the editor step follows.
TEST_F(launch, ARunStoppedFromTheRunningBoxPutsTheJobFilesBackAndReadsNothing) {
  settings("[AFTER QUORVEL RUN]\nedit_pcr\n");
  quorvel_env();
  put(work / "job.pcr", "t\n0\n");
  put(work / "job.dat", "x");
  put(work / "job.PRF", small_prf());
  std::string shown;
  fake("wquorvex", [&](const argv_t&, const std::string& d) {
    shown = kit::gui::get_text(kit::front_end::running_box, 1001);
    put(fs::path(d) / "job.PRF", "half a profile");
    put(fs::path(d) / "job.pcr", "half a job");
    put(fs::path(d) / "job.out", "half a listing");
    kit::os::call_wait_hook(kit::os::wait_phase::tick);  // the user acts here
    return 0;
  });
  fake("kwrite");
  s.pick_file(w("job.pcr")).button(kit::front_end::running_box, 2).in_work();
  vx::rw_control(917);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(shown, "Running wquorvex: 0 s");
  EXPECT_EQ(ran.size(), 1u);  // no editor after a stopped run
  EXPECT_EQ(vexmira_params.nb_patterns, 0);
  EXPECT_EQ(read_all(work / "job.PRF"), small_prf());
  EXPECT_EQ(read_all(work / "job.pcr"), "t\n0\n");
  EXPECT_FALSE(fs::exists(work / "job.out"));
  EXPECT_TRUE(box_texts().empty());
}

TEST_F(launch, ARefinementProgramNotInstalledIsNamedAndNothingIsRead) {
  settings("[AFTER QUORVEL RUN]\nedit_pcr\n");
  quorvel_env();
  put(work / "job.pcr", "t\n0\n");
  put(work / "job.dat", "x");
  put(work / "job.PRF", small_prf());
  fake("kwrite");
  s.pick_file(w("job.pcr")).answer(1, "wquorvex is not installed or cannot be started");
  vx::rw_control(917);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(vexmira_params.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, AConsoleRefinementProgramWhoseFileIsNotChosenDoesNotRun) {
  settings("[AFTER QUORVEL RUN]\nedit_pcr\n");
  auto& p = vexmira_params;
  p.version(1) = "DOS version(1)";
  vx::windows_or_dos_version(1);
  quorvel_env();
  put(work / "job.pcr", "t\n3\n");
  put(work / "job.PRF", small_prf());   // an old profile
  fake(ln::terminal_program);
  fake("kwrite");
  s.pick_file(w("job.pcr")).cancel();
  ln::run_quorvel();
  EXPECT_TRUE(ran.empty());   // neither the program nor the editor, and no profile looked at
  // Its file chosen: the program runs in a terminal and is waited for.
  s.pick_file(w("job.pcr")).pick_file(w("job.irf")).answer(1, "was not written by this run");
  ln::run_quorvel();
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{ln::terminal_program, "-e", "wquorvex", "job", "job.irf"}));
  EXPECT_TRUE(s.starts()[0].wait);
}

TEST_F(launch, WithoutQuorvelTheRunGoesOnAndSaysTheProfileCannotBeShown) {
  kit::os::set_env("QUORVEL", "");
  vx::init_param();
  put(work / "job.pcr", "t\n0\n");
  put(work / "job.dat", "x");
  fake("wquorvex");
  s.answer(1, "No QUORVEL environment variable has been defined:")
      .pick_file(w("job.pcr"))
      .answer(1, "No QUORVEL environment variable defined : PRF file cannot be displayed !");
  vx::rw_control(917);
  EXPECT_EQ(ran.size(), 1u);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, TheLastJobsProfileFromQuorvelDir) {
  auto& p = vexmira_params;
  kit::os::set_env("QUORVEL", suite.string());
  vx::init_param();
  struct row {
    const char* dir_file;   // nullptr: none
    int npatt, multi;
    int read_ok;
    const char* profile;
  };
  const std::string f = work.string();
  const row rows[] = {{nullptr, 0, 0, 0, ""},
                      {"", 0, 0, 0, ""},
                      {"/a/b\n", 0, 0, 0, ""},
                      {"/a/b\nrun\n", 0, 0, 1, "/a/b/run.PRF"},
                      {"  /a/b/\n  run \n", 2, 1, 1, "/a/b/run_1.PRF"},
                      {"/a/b/\nrun\n", 2, 0, 1, "/a/b/run.PRF"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.profile);
    fs::remove(suite / "quorvel.dir");
    if (r.dir_file) put(suite / "quorvel.dir", r.dir_file);
    p.npatt = r.npatt;
    p.multi_pattern_job = r.multi;
    ln::get_dernier_fichier_pcr();
    EXPECT_EQ(p.read_ok, r.read_ok);
    if (r.read_ok) EXPECT_EQ(p.data_file_name.trimmed(), r.profile);
  }
  // A first line reaching column 256 is no record.
  put(suite / "quorvel.dir", std::string(256, 'a') + "\nrun\n");
  ln::get_dernier_fichier_pcr();
  EXPECT_EQ(p.read_ok, 0);
}

TEST_F(launch, TheProfileIsLoadedIntoACleanStoreAndItsButtonsShown) {
  auto& p = vexmira_params;
  put(work / "job_1.prf", small_prf());
  p.data_file_name = w("job_1.PRF");
  p.nb_patterns = 3;   // patterns of before: gone after the load
  p.zoom_from_dialog = 1;
  p.npatt = 2;
  p.multi_pattern_job = 1;
  ln::trace_dernier_fichier_prf();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nb_patterns, 4);   // Yobs, Ycalc, difference, Bragg positions
  EXPECT_EQ(p.zoom_from_dialog, 0);
  EXPECT_EQ(p.prf_buttons_shown, 1);   // the previous/next profile buttons
  EXPECT_EQ(p.prf_file_number, 1);
  EXPECT_EQ(p.npatt, 2);
  EXPECT_EQ(vx::menu_state(703), 1);
  // No such file: nothing read.
  p.data_file_name = w("none.PRF");
  ln::trace_dernier_fichier_prf();
  EXPECT_EQ(p.read_ok, 0);
}

TEST_F(launch, VistalonKeepsItsSceneAndAsksInManualMode) {
  auto& p = vexmira_params;
  quorvel_env();
  put(suite / "quorvel.dir", wd() + "\njob\n");
  fake("vistalon");
  ln::launch_vistalon("auto");   // no job1.zvt: nothing
  EXPECT_TRUE(ran.empty());
  p.zvt_file = w("earlier.zvt");
  ln::launch_vistalon("automatic");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"vistalon", w("earlier.zvt")}));
  put(work / "other.zvt", "x");
  s.pick_file(w("other.zvt"));
  vx::rw_control(2020);
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[1].first, (argv_t{"vistalon", w("other.zvt")}));
  EXPECT_EQ(s.choosers().back().request.title, "Select Vistalon file");
  s.cancel();
  vx::rw_control(2020);
  EXPECT_EQ(ran.size(), 2u);
}

// ---------------------------------------------------------------------------
// The sequential mode.

TEST_F(launch, FormaGivesTheDigitsOfASeriesNumber) {
  const std::pair<int, int> rows[] = {{1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {99999999, 8},
                                      {10000000, 8}, {100000000, 9}, {0, 9}, {-4, 9}};
  for (auto [n, d] : rows) {
    std::string f;
    int digits = 0;
    ln::forma(n, f, digits);
    EXPECT_EQ(digits, d) << n;
    EXPECT_EQ(f, "(a,i" + std::to_string(d) + ",a)");
  }
}

class sequential : public launch {
 protected:
  // The sequential dialog answered: code, first, last, HKL saved, plot choice.
  void answer(const std::string& code, int first, int last, bool hkl, bool plot_hkl) {
    s.type(dlg, 1004, code).type(dlg, 1006, std::to_string(first)).type(dlg, 1008, std::to_string(last));
    s.check(dlg, 1010, hkl);
    if (plot_hkl) s.radio(dlg, 1014);
    s.button(dlg, 1);
  }
  static std::string hkl_list(float x, float i1, float i2) {
    std::string t = "  Pattern#  1  reflections\n     2    0 " + fmt("%.3f", x) + "\n";
    t += fmt("%4d%4d%4d%4d%5d%15.4f%15.4f%13.4f\n", 1, 0, 0, 0, 6, i1, i1 / 10, 20.5f);
    t += fmt("%4d%4d%4d%4d%5d%15.4f%15.4f%13.4f\n", 1, 1, 0, 0, 12, i2, i2 / 10, 29.25f);
    return t;
  }
};

TEST_F(sequential, APaddedSeriesRunsOnceAndItsResultsAreGathered) {
  put(work / "job.pcr", "before\n");
  put(work / "job.SEQ", "old summary");
  for (int n = 1; n <= 3; ++n) put(work / fmt("run%03d.dat", n), "x");
  for (int n : {1, 3}) put(work / fmt("run%03d_2.hkl", n), hkl_list(5.0f * n, 100.0f * n, 50.0f * n) + "   \n");
  fake("wquorvex", [&](const argv_t&, const std::string& d) {
    put(fs::path(d) / "job.pcr", "after\n");
    return 0;
  });
  s.pick_file(w("job.pcr"));
  answer("run.dat", 1, 3, true, true);
  s.choose(dlg, 1001, 2).radio(dlg, 1003).button(dlg, 1);
  vx::rw_control(918);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"wquorvex", "cyc", "job", "run.dat", "1", "3"}));
  EXPECT_EQ(ran[0].second, wd());
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_EQ(read_all(work / "job_save.pcr"), "before\n");
  EXPECT_EQ(read_all(work / "job_final.pcr"), "after\n");
  EXPECT_EQ(read_all(work / "job.pcr"), "before\n");
  EXPECT_FALSE(fs::exists(work / "job.SEQ"));   // removed once the run started
  const std::string gathered = read_all(work / "run_zqpcyc.hkl");
  EXPECT_EQ(gathered.substr(0, 54), "# Cyclic Quorvel: \n# Number of data files:     3\n#\n#  ");
  EXPECT_NE(gathered.find("#  DAT file: run003.dat\n#  HKL file: run003_2.hkl\n"), std::string::npos);
  EXPECT_EQ(gathered.find("run002.dat"), std::string::npos);
  EXPECT_EQ(gathered.find("   \n"), std::string::npos);   // lines copied trimmed
  auto& p = vexmira_params;
  EXPECT_EQ(p.seq_hkl_count, 2);
  EXPECT_EQ(p.H_ref(2).label.trimmed(), "(   1   1   0)");
  EXPECT_EQ(p.nombre_de_points(1), 2);   // two blocks for three announced: the points read
  EXPECT_FLOAT_EQ(p.Y(2, 1), 29.25f);
  EXPECT_FLOAT_EQ(p.X(2, 1), 15.0f);
  EXPECT_EQ(p.main_legend.trimmed(), "Bragg position");
  EXPECT_EQ(p.error_bars_on, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(sequential, CancellingTheDialogKeepsTheOldSummary) {
  put(work / "job.pcr", "p\n");
  put(work / "job.SEQ", "old summary");
  fake("wquorvex");
  s.pick_file(w("job.pcr")).button(dlg, 2);
  vx::rw_control(918);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(read_all(work / "job.SEQ"), "old summary");
  EXPECT_TRUE(fs::exists(work / "job_save.pcr"));
}

// The cyclic dialog opens with the plot of the results chosen, not the
// reflections.
TEST_F(sequential, TheDialogPresetsThePlotOfTheResults) {
  put(work / "job.pcr", "p\n");
  fake("wquorvex");
  bool results = false, hkl = true;
  s.pick_file(w("job.pcr"))
      .then([&] {
        const auto* d = kit::gui::dialog(dlg);
        ASSERT_NE(d, nullptr);
        const auto* a = d->find(1013);
        const auto* b = d->find(1014);
        ASSERT_TRUE(a != nullptr && b != nullptr);
        EXPECT_EQ(a->spec.kind, kit::res::control_kind::radio);
        EXPECT_EQ(a->text, "Plot cyclic Quorvel results");
        results = a->checked;
        hkl = b->checked;
      })
      .button(dlg, 2);
  vx::rw_control(918);
  EXPECT_TRUE(results);
  EXPECT_FALSE(hkl);
  EXPECT_TRUE(ran.empty());
  EXPECT_TRUE(s.done());
}

TEST_F(sequential, NamesThatFitNoWidthAndOtherRefusals) {
  put(work / "job.pcr", "p\n");
  put(work / "run001.dat", "x");
  put(work / "run2.dat", "x");
  fake("wquorvex");
  struct row {
    const char* code;
    int first, last;
    std::vector<std::string> boxes;
  };
  const row rows[] = {
      {"run001.dat", 1, 2,
       {"! Illegal format for names of data files! -> run0010.dat", " Initial Datafile -> run0011.dat"}},
      {"run", 0, 2, {"! Illegal format for names of data files! -> run00000000.dat",
                     " Initial Datafile -> run        0.dat"}},
      {"", 1, 2, {" ! Please fill the data file code !"}},
      {"run", 1, 3, {"Some sequential data files are lacking ... continuing!"}}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.code);
    const std::size_t before = s.boxes().size();
    s.pick_file(w("job.pcr"));
    answer(r.code, r.first, r.last, false, false);
    for (const auto& b : r.boxes) s.answer(1, b);
    vx::rw_control(918);
    const std::vector<std::string> all = box_texts();
    const std::vector<std::string> got(all.begin() + static_cast<long>(before), all.end());
    EXPECT_EQ(got, r.boxes);
  }
  ASSERT_EQ(ran.size(), 1u);   // the last one: padded to three digits, run002 and run003 lacking
  EXPECT_EQ(ran[0].first, (argv_t{"wquorvex", "cyc", "job", "run.dat", "1", "3"}));
  put(work / "job.PCR.txt", "x");
  s.pick_file(w("job.PCR.txt")).answer(1, "Incorrect Quorvel input file !");
  vx::rw_control(918);
  EXPECT_TRUE(s.done());
}

// ---------------------------------------------------------------------------
// The summary file.

class seq_file : public launch {
 protected:
  // Blocks of a summary: two phases, ten lines a section.
  static std::string block(int run, float t, float chi) {
    std::string b = "NEW_REFINEMENT  run\nPARVAL " + std::to_string(run) + " " + fmt("%.2f", t) + "\n";
    b += "GLOBAL_CHI_2 " + fmt("%.3f", chi) + "\n";
    b += " 1 'Phase one' 5.1 3.2\n 2 Bov: 0.51 0.02\n 3 Scale: 1.5, 0.1\n";
    b += " 1 'Phase two' 6.1 4.2\n 2 Bov: 0.61 0.03\n 3 Scale: 2.5 0.2\n";
    b += " 4 Zero 0.01 0.001\n 5 'U par' 0.2 0.01\n";
    return b;
  }
  void read(const std::string& text) {
    put(work / "job.SEQ", text);
    vexmira_params.seq_file = w("job.SEQ");
    ln::lecture_seq_file();
  }
};

TEST_F(seq_file, TwoPhasesGiveElevenCurvesOverTheExternalParameter) {
  auto& p = vexmira_params;
  p.x_legend = "2 Theta (deg.)";
  const std::string text = "NPHASE 2\n" + block(7, 10, 2.5f) + block(8, 20, 2.0f) + block(9, 30, 1.5f);
  s.check(dlg, 1004, true).button(dlg, 1);
  read(text);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nb_patterns, 11);
  EXPECT_EQ(p.seq_refinement_count, 3);
  const char* titles[11] = {"GLOBAL_CHI_2", "RB_1 (%)", "RF_1 (%)", "Bov_1", "Scale_1", "RB_2 (%)",
                            "RF_2 (%)",     "Bov_2",    "Scale_2",  "Zero",  "U par"};
  for (int c = 1; c <= 11; ++c) EXPECT_EQ(p.data_file_features(c).name.trimmed(), titles[c - 1]) << c;
  EXPECT_FLOAT_EQ(p.Y(2, 1), 2.0f);
  EXPECT_FLOAT_EQ(p.Y(1, 9), 2.5f);
  EXPECT_FLOAT_EQ(p.sigY(1, 9), 0.2f);
  EXPECT_FLOAT_EQ(p.X(3, 9), 30.0f);
  EXPECT_FLOAT_EQ(p.Y(3, 11), 0.2f);
  EXPECT_EQ(p.sigma(2), 0);
  EXPECT_EQ(p.sigma(3), 1);
  EXPECT_EQ(p.x_from_run_numbers, 0);
  EXPECT_EQ(p.nb_patterns_shown, 1);
  EXPECT_EQ(p.trace_pattern(4), 1);
  EXPECT_EQ(p.main_legend.trimmed(), "Bov_1");
  EXPECT_EQ(p.x_legend.trimmed(), "PARVAL");
  EXPECT_EQ(p.error_bars_on, 1);
  EXPECT_EQ(vx::menu_state(212), 8);   // the menus updated after the dialog keep the tick
  EXPECT_TRUE(s.done());

  // Every parameter the same: the run numbers, " File order" preset.
  std::string same = "NPHASE 2\n" + block(7, 10, 2.5f) + block(8, 10, 2.0f);
  s.button(dlg, 1);
  read(same);
  EXPECT_EQ(p.x_from_run_numbers, 1);
  EXPECT_FLOAT_EQ(p.X(2, 5), 8.0f);
}

TEST_F(seq_file, OnePhaseTakesItsNameAndTheCommandAsksForTheFile) {
  auto& p = vexmira_params;
  p.nb_phases = 1;   // the profile shown last had one phase
  for (int j = 1; j <= 3; ++j) p.sigY(j, 1) = 9;
  const std::string one = "NEW_REFINEMENT\nPARVAL 4 1.5\nGLOBAL_CHI_2 3\n 1 'Si phase' 4 2\n 2 Bov: 1 0.1\n 3 Scale 2 0.2\n";
  put(work / "one.SEQ", "NPHASE 1\n" + one + one);
  s.pick_file(w("one.SEQ")).button(dlg, 1);
  vx::rw_control(919);
  EXPECT_EQ(p.seq_file.trimmed(), w("one.SEQ"));
  EXPECT_EQ(p.working_directory.trimmed(), wd());
  EXPECT_EQ(p.nb_patterns, 5);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "Si phase");
  EXPECT_EQ(p.data_file_features(3).name.trimmed(), "RF (%):");
  EXPECT_EQ(p.data_file_features(5).name.trimmed(), "Scale_1");
  EXPECT_FLOAT_EQ(p.sigY(2, 1), 0.0f);   // the chi-square has no sigma
  EXPECT_FLOAT_EQ(p.sigY(2, 4), 0.1f);
  EXPECT_TRUE(s.done());
}

TEST_F(seq_file, RefusedSummaries) {
  struct row {
    std::string text, box;
  };
  const std::string one = "NPHASE 1\nNEW_REFINEMENT\nPARVAL 1 1\nGLOBAL_CHI_2 1\n 1 a 1 1\n 2 b 1 1\n 3 c 1 1\n";
  const row rows[] = {{one, "Unknown number of refined parameters !!"},
                      {"NEW_REFINEMENT\nGLOBAL_CHI_2 1\n 1 a 1 1\nNEW_REFINEMENT\n", "Number of phase not defined !!"},
                      {"NPHASE 1\n" + one.substr(9) + "NEW_REFINEMENT\nPARVAL x 1\n", "Invalid PARVAL line !"},
                      {"NPHASE 1\n" + one.substr(9) + "NEW_REFINEMENT\nGLOBAL_CHI_2 ?\n", "Invalid GLOBAL_CHI_2 line !"},
                      {"NPHASE 1\n" + one.substr(9) + "NEW_REFINEMENT\nGLOBAL_CHI_2 2\n 1 a 1\n",
                       "Unreadable parameter section of refinement 2"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.box);
    s.answer(1, r.box);
    read(r.text);
    EXPECT_EQ(vexmira_params.read_ok, 0);
  }
  EXPECT_TRUE(s.done());
}

TEST_F(seq_file, MoreThanEightyCurvesAreRefusedWithABox) {
  // 27 phases, 81 lines a section: 109 curves.
  std::string section;
  for (int i = 1; i <= 81; ++i) section += " " + std::to_string(i) + " p" + std::to_string(i) + " 1.0 0.1\n";
  std::string text = "NPHASE 27\n";
  for (int b = 1; b <= 2; ++b) text += "NEW_REFINEMENT\nPARVAL " + std::to_string(b) + " 5\nGLOBAL_CHI_2 1\n" + section;
  s.answer(1, "109 curves");
  read(text);
  EXPECT_EQ(vexmira_params.read_ok, 0);
  EXPECT_EQ(vexmira_params.nb_patterns, 0);       // refused before the read: the store as it was
  EXPECT_EQ(vexmira_params.Max_Patterns, 20);
  EXPECT_TRUE(s.done());
}

// ---------------------------------------------------------------------------
// The gathered reflection lists.

TEST_F(sequential, AReflectionWithItsVectorFollowedOverTheSeries) {
  auto& p = vexmira_params;
  std::string t = "# Cyclic Quorvel: \n# Number of data files:     3\n#\n";
  for (int b = 1; b <= 3; ++b) {
    t += "#  PCR file: job.pcr\n#  DAT file: r.dat\n#  HKL file: r_1.hkl\n  Pattern#  1\n";
    t += "     2    0  0.0\n Number of propagation vectors:  2\n  1    0.50000   0.00000   0.00000\n";
    t += "  2    0.00000   0.50000   0.00000\n";
    t += fmt("%4d%4d%4d%4d%5d%15.4f%15.4f%13.4f\n", 1, 0, 0, 1, 6, 10.0f * b, 1.0f * b, 20.5f);
    t += fmt("%4d%4d%4d%4d%5d%15.4f%15.4f%13.4f\n", 0, 0, 1, 0, 2, 20.0f * b, 0.5f, 30.5f);
  }
  put(work / "x_zqpcyc.hkl", t);
  s.pick_file(w("x_zqpcyc.hkl")).button(dlg, 1);
  vx::rw_control(920);
  EXPECT_EQ(p.H_ref(1).label.trimmed(), "(   1   0   0   1)");
  EXPECT_EQ(p.H_ref(2).label.trimmed(), "(   0   0   1)");
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(p.Y(3, 1), 30.0f);
  EXPECT_FLOAT_EQ(p.sigY(3, 1), 3.0f);
  EXPECT_FLOAT_EQ(p.X(3, 1), 3.0f);   // every X 0: file order
  EXPECT_EQ(p.x_legend.trimmed(), "file order");
  EXPECT_EQ(p.y_legend.trimmed(), "(   1   0   0  \\ k#1)");
  EXPECT_EQ(p.main_legend.trimmed(), "Intensity (arb. units)");
  EXPECT_EQ(p.error_bars_on, 1);
  EXPECT_EQ(p.hkl_seq_mode, 1);
  // Previous at the first reflection: kept, nothing drawn again; next: the second.
  vx::rw_control(2013);
  EXPECT_EQ(p.seq_hkl_index, 1);
  vx::rw_control(2014);
  EXPECT_EQ(p.seq_hkl_index, 2);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 40.0f);
  EXPECT_EQ(p.y_legend.trimmed(), "(   0   0   1)");
  EXPECT_EQ(p.error_bars_on, 0);   // every sigma 0.5
  vx::rw_control(2014);
  EXPECT_EQ(p.seq_hkl_index, 2);
  EXPECT_TRUE(s.done());
}

TEST_F(sequential, ACancelledFirstChoiceDrawsNothing) {
  auto& p = vexmira_params;
  put(work / "x_zqpcyc.hkl", "# Cyclic Quorvel: \n# Number of data files:     1\n#\n#\n#\n#\n  Pattern#\n  1 0 4.0\n" +
                                 fmt("%4d%4d%4d%4d%5d%15.4f%15.4f%13.4f\n", 1, 0, 0, 0, 6, 1.0f, 1.0f, 2.0f));
  s.pick_file(w("x_zqpcyc.hkl")).button(dlg, 2);
  vx::rw_control(920);
  EXPECT_EQ(p.seq_hkl_index, 0);
  EXPECT_EQ(p.hkl_seq_mode, 0);
  EXPECT_EQ(p.nombre_de_points(1), 0);
}

// ---------------------------------------------------------------------------
// User programs and console programs.

TEST_F(launch, ConsoleUserProgramsAskTheirFilesAndRunInTheWorkingFolder) {
  settings("  Conv = /opt/conv ! converter ! DOS version(2)\n"
           "  INEL = /opt/inel ! INEL raw data ! DOS version(2)\n"
           "  Many = /opt/many ! too many ! DOS version(3)\n");
  auto& p = vexmira_params;
  fake(ln::terminal_program);
  fs::create_directories(dir / "x");
  s.pick_file((dir / "x" / "a.dat").string()).pick_file((dir / "x" / "b.cal").string());
  vx::rw_control(928);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{ln::terminal_program, "-e", "/opt/conv", "a.dat", "b.cal"}));
  EXPECT_EQ(ran[0].second, (dir / "x").string() + "/");
  EXPECT_EQ(p.working_directory.trimmed(), (dir / "x").string() + "/");
  EXPECT_EQ(s.choosers()[0].request.title, "Select argument 1 for /opt/conv: ");
  EXPECT_FALSE(s.starts()[0].wait);
  // INEL: the extensions dropped; the converted file loaded in format 9.
  put(dir / "x" / "a.uxd", "_STEPTIME=1\n_START=1\n_STEPSIZE=1\n_COUNTS\n5 6\n");
  p.uxd_cps_asked = 1;   // the counts question answered before
  s.pick_file((dir / "x" / "a.dat").string()).pick_file((dir / "x" / "b.cal").string());
  vx::rw_control(929);
  EXPECT_EQ(ran[1].first, (argv_t{ln::terminal_program, "-e", "/opt/inel", "a", "b"}));
  EXPECT_TRUE(s.starts()[1].wait);   // its output is read after it
  EXPECT_EQ(p.data_file_format, 9);
  EXPECT_EQ(p.data_file_name.trimmed(), (dir / "x" / "a.uxd").string());
  // A cancelled argument: a console program does not start.
  s.cancel();
  vx::rw_control(928);
  EXPECT_EQ(ran.size(), 2u);
  // Over three arguments: refused.
  p.nb_dos_arg(13) = 4;
  s.answer(1, "at most 3 can be given");
  vx::rw_control(930);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_TRUE(s.done());
}

// A user program's command writes its log line with the program's name.
TEST_F(launch, AUserProgramIsLoggedByItsRank) {
  settings("  Tool = /opt/tool ! my tool ! Windows version\n  Other = /opt/other ! other ! Windows version\n");
  auto& p = vexmira_params;
  p.log_file_on = 1;
  fake("tool");
  fake("other");
  vx::rw_control(929);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"/opt/other"}));
  const std::string log = read_all(dir / "vexmira.log");
  EXPECT_NE(log.find("> Run 2nd program defined by the user: OTHER"), std::string::npos) << log;
  p.log_file_on = 0;
  vx::rw_control(928);
  EXPECT_EQ(read_all(dir / "vexmira.log"), log);
}

// Without cyclic reflection lists the previous and next keys leave their
// index alone (they move the profile's reflection marker).
TEST_F(launch, TheReflectionKeysLeaveTheCyclicIndexWithoutItsLists) {
  auto& p = vexmira_params;
  p.hkl_seq_mode = 0;
  p.cyclic_reflections_read = 0;
  p.raw_data_mode = 0;
  p.seq_hkl_index = 0;
  p.seq_hkl_count = 3;
  vx::rw_control(2013);
  EXPECT_EQ(p.seq_hkl_index, 0);
  vx::rw_control(2014);
  EXPECT_EQ(p.seq_hkl_index, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, ThePeakProgramsListIsLoadedInFormatTwo) {
  settings("  Peakoc = /opt/peakoc ! peaks ! DOS version(1)\n");
  auto& p = vexmira_params;
  fake(ln::terminal_program);
  s.pick_file(w("scan.b.dat")).answer(1, "! ERROR OPENING THE " + w("scan.txt") + " FILE !");   // read in format 2
  vx::rw_control(928);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_EQ(p.data_file_name.trimmed(), w("scan.txt"));
  EXPECT_EQ(p.data_file_format, 2);
}

TEST_F(launch, ASummingToolsResultIsLoadedOnlyWhenItWroteOne) {
  settings("  Zelpand = zelpand ! summing tool ! Windows version\n");
  auto& p = vexmira_params;
  kit::os::set_env("VEXMIRA", suite.string());
  p.vexmira_directory = suite.string();
  p.h75_raw_loaded = 1;
  p.data_file_name = "/data/raw.dat";
  put(suite / "sum_dat.tmp", "/stale.dat\n7\n");
  fake("zelpand");
  s.answer(1, "sum_dat.tmp");   // the old one is gone: the open fails
  vx::rw_control(928);
  EXPECT_EQ(read_all(suite / "h75_vrk.tmp"), "/data/raw.dat\n");
  EXPECT_TRUE(s.starts().back().wait);
  fake("zelpand", [&](const argv_t&, const std::string&) {
    put(suite / "sum_dat.tmp", "/data/sum.dat\n 7\n");
    return 0;
  });
  s.answer(1, "! ERROR OPENING THE /data/sum.dat FILE !");   // the file it names is read
  vx::rw_control(928);
  EXPECT_EQ(p.data_file_name.trimmed(), "/data/sum.dat");
  EXPECT_EQ(p.data_file_format, 7);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, ARefinementTypeConsoleProgramLoadsTheProfileOfItsFirstFile) {
  settings("  Myref = /opt/myref ! Quorvel variant ! DOS version(1)\n");
  auto& p = vexmira_params;
  fake(ln::terminal_program, [&](const argv_t&, const std::string& d) {
    put(fs::path(d) / "job.PRF", small_prf());
    return 0;
  });
  s.pick_file(w("job.dat"));
  vx::rw_control(928);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_EQ(p.data_file_name.trimmed(), w("job.PRF"));
  EXPECT_EQ(p.read_ok, 1);
}

TEST_F(launch, McMailleStartsOnlyWithItsSevenFiles) {
  settings("  McMaille = mcmaille ! black box ! DOS version(1)\n");
  fake(ln::terminal_program);
  for (const char* f : {"cub.hkl", "mon.hkl", "ort.hkl", "rho.hkl", "tet.hkl", "tri.hkl"}) put(work / f, "");
  s.pick_file(w("peaks.dat")).answer(1, "! hex.hkl file is missing in the current directory!");
  vx::rw_control(928);
  EXPECT_TRUE(ran.empty());
  EXPECT_EQ(s.boxes().back().request.title, "Vexmira: launching McMaille");
  put(work / "hex.hkl", "");
  s.pick_file(w("peaks.dat"));
  vx::rw_control(928);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{ln::terminal_program, "-e", "mcmaille", "peaks"}));
  vexmira_params.read_ok = 1;
  ln::mcmaille_hkl_exist("no separator", false);
  EXPECT_EQ(vexmira_params.read_ok, 0);
}

TEST_F(launch, ExposConfigurationIsRewrittenWholeAndItStartsInItsFolder) {
  fs::create_directories(dir / "expo");
  const std::string prog = (dir / "expo" / "expo").string();
  settings("  Expo = " + prog + " ! structure solution ! Windows version\n");
  vexmira_params.working_directory = wd();
  std::string cfg;
  for (int i = 1; i <= 10; ++i) cfg += "line " + std::to_string(i) + (i == 7 ? std::string(300, 'x') : "") + "\n";
  put(dir / "expo" / "sirware.cfg", cfg);
  fake("expo");
  vx::rw_control(928);
  const auto lines = vexmira_test::lines_of(read_all(dir / "expo" / "sirware.cfg"));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[0], "line 1");
  EXPECT_EQ(lines[1], wd());
  EXPECT_EQ(lines[2], "expo.in");
  EXPECT_EQ(lines[3], "expo.out");
  EXPECT_EQ(lines[6].size(), 306u);   // a long line kept whole
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].second, (dir / "expo").string() + "/");
}

TEST_F(launch, AChosenProgramStartsAndIsLogged) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  fake("tool");
  s.pick_file((dir / "bin" / "tool").string());
  vx::rw_control(940);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{(dir / "bin" / "tool").string()}));
  EXPECT_EQ(p.short_file_name.trimmed(), "tool");
  EXPECT_FALSE(s.starts()[0].wait);
  EXPECT_NE(read_all(p.log_file.trimmed()).find("> Select EXE file to run:\n           " + (dir / "bin" / "tool").string()),
            std::string::npos);
}

// ---------------------------------------------------------------------------
// Editing and the indexing programs.

TEST_F(launch, EditingAControlFileReadsItsCellFirst) {
  auto& p = vexmira_params;
  put(work / "Job.PCR", "title\n!     a          b         c        alpha      beta       gamma\n"
                        "  5.4310  5.4320  5.4330  90.000  90.000  90.000\n");
  fake("kwrite");
  s.pick_file(w("Job.PCR"));
  vx::rw_control(904);
  EXPECT_EQ(p.pcr_file.trimmed(), w("Job.PCR"));
  EXPECT_EQ(p.short_file_name.trimmed(), "Job.PCR");
  EXPECT_FLOAT_EQ(vx::cryst_tools::hkl_gen_module.hkl_cell_lengths(2), 5.432f);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"kwrite", w("Job.PCR")}));
  EXPECT_EQ(s.choosers()[0].request.title, "Select Quorvel input file to edit");
  // A .new file is edited; the control file stays.
  s.pick_file(w("Job.new"));
  vx::rw_control(904);
  EXPECT_EQ(p.pcr_file.trimmed(), w("Job.PCR"));
  EXPECT_EQ(ran[1].first, (argv_t{"kwrite", w("Job.new")}));
  // The table of kinds: titles and filters.
  const std::pair<int, const char*> kinds[] = {{903, "Select a file to edit"},
                                               {905, "Select Profile Fitting input file to edit"},
                                               {906, "Select Bextral input file to edit"},
                                               {907, "Select Plinnar input file to edit"},
                                               {908, "Select Seraphy input file to edit"},
                                               {909, "Select Muldex input file to edit"}};
  for (auto [c, title] : kinds) {
    s.cancel();
    vx::rw_control(c);
    EXPECT_EQ(s.choosers().back().request.title, title);
  }
  EXPECT_EQ(ran.size(), 2u);
}

TEST_F(launch, TheProfileGuideShowsItsSectionWithTheEditor) {
  auto& p = vexmira_params;
  p.help_files_on = 1;
  vexmira_test::put(work / "inst" / "docs" / "vexmira.ins",
                    "1. Intro\n  2. From a .PIK file\nthe peaks\n3. Handling mode\nmore\n");
  p.vexmira_directory = (work / "inst").string();
  fake("kwrite");
  s.pick_file(w("a.pik"));
  vx::rw_control(905);
  EXPECT_EQ(kit::rw::scroll_lines(p.guide_window), (std::vector<std::string>{"  2. From a .PIK file", "the peaks"}));
}

// Every chooser of the launching commands opens on the name its command
// keeps: the control file, the last data argument, the summary, the
// reflection list, the Vistalon scene, the edited kinds, the indexing
// programs' inputs, the chosen program and the viewer's last file.
TEST_F(launch, TheChoosersOpenOnTheNamesTheyKeep) {
  auto& p = vexmira_params;
  put(work / "job.pcr", "title\n! comment\nW_PAT 1\n   0   0   1\n");
  const std::string gv = (dir / "gv").string();
  put(gv, "");
  struct row {
    const char* what;
    std::function<void(vx::params&)> set;
    std::function<void()> run;
    std::string initial;
    std::size_t chooser = 0;   // which of the command's choosers, from its first
  };
  const row rows[] = {
      {"control file", [&](vx::params& q) { q.pcr_file = "job.pcr"; }, [] { vx::rw_control(917); }, w("job.pcr")},
      {"data argument",
       [&](vx::params& q) {
         q.pcr_file = "job.pcr";
         ln::data_argument() = "old run.dat";
         s.pick_file(w("job.pcr"));
       },
       [] { vx::rw_control(917); }, w("old run.dat"), 1},
      {"cyclic control file", [&](vx::params& q) { q.pcr_file = "job.pcr"; }, [] { ln::run_zqp_cyc(); },
       w("job.pcr")},
      {"summary", [&](vx::params& q) { q.seq_file = w("job.SEQ"); }, [] { vx::rw_control(919); }, w("job.SEQ")},
      {"reflection list", [&](vx::params& q) { q.zqpcyc_hkl_file = w("job_zqpcyc.hkl"); },
       [] { vx::rw_control(920); }, w("job_zqpcyc.hkl")},
      {"scene",
       [&](vx::params& q) {
         q.zvt_file = w("job1.zvt");
         put(work / "job1.zvt", "");
       },
       [] { ln::launch_vistalon("manu"); }, w("job1.zvt")},
      {"any file", [&](vx::params& q) { q.data_file_name = w("a.dat"); }, [] { vx::rw_control(903); }, w("a.dat")},
      {"control file to edit", [&](vx::params& q) { q.pcr_file = "job.pcr"; }, [] { vx::rw_control(904); },
       w("job.pcr")},
      {"peaks", [&](vx::params& q) { q.pik_file = w("a.pik"); }, [] { vx::rw_control(905); }, w("a.pik")},
      {"dichotomy input", [&](vx::params& q) { q.bextral_input_file = w("a.bxr"); }, [] { vx::rw_control(906); },
       w("a.bxr")},
      {"trial input", [&](vx::params& q) { q.plinnar_input_file = w("a.inp"); }, [] { vx::rw_control(907); },
       w("a.inp")},
      {"zones input", [&](vx::params& q) { q.seraphy_input_file = w("a.seraphy"); }, [] { vx::rw_control(908); },
       w("a.seraphy")},
      {"supercell input", [&](vx::params& q) { q.muldex_input_file = w("a.sat"); }, [] { vx::rw_control(909); },
       w("a.sat")},
      {"dichotomy run", [&](vx::params& q) { q.bextral_input_file = w("b.bxr"); }, [] { vx::rw_control(921); },
       w("b.bxr")},
      {"trial run", [&](vx::params& q) { q.plinnar_input_file = w("b.inp"); }, [] { vx::rw_control(922); },
       w("b.inp")},
      {"zones run", [&](vx::params& q) { q.seraphy_input_file = w("b.seraphy"); }, [] { vx::rw_control(923); },
       w("b.seraphy")},
      {"program", [&](vx::params& q) { q.chosen_file_name = w("tool"); }, [] { vx::rw_control(940); }, w("tool")},
      {"viewer's file",
       [&](vx::params& q) {
         q.postscript_viewer = gv;
         q.chosen_file_name = w("last.ps");
       },
       [] { vx::rw_control(943); }, w("last.ps")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    p.working_directory = wd();
    const std::size_t before = s.choosers().size();
    r.set(p);
    s.cancel();
    r.run();
    ASSERT_GT(s.choosers().size(), before + r.chooser);
    EXPECT_EQ(s.choosers()[before + r.chooser].request.initial, r.initial);
    EXPECT_TRUE(s.done());
  }
  EXPECT_TRUE(ran.empty());
}

TEST_F(launch, UserFileKindsAndTheSettingsFile) {
  settings("[EDIT FILES]\n header\n *.xyz ! XYZ files\n\n *.abc ! ABC\n");
  auto& p = vexmira_params;
  fake("kwrite");
  vx::rw_control(911);   // no extension: nothing
  EXPECT_TRUE(s.choosers().empty());
  s.pick_file(w("m.xyz"));
  vx::rw_control(910);
  EXPECT_EQ(ran.back().first, (argv_t{"kwrite", w("m.xyz")}));
  EXPECT_EQ(s.choosers().back().request.filters[0].patterns, "*.xyz");
  // The settings file, then the restart message and the quit question.
  s.answer(1, " Restart Vexmira to take into account changes in the " + p.settings_file.str() + " file")
      .answer(2, "quit");
  vx::rw_control(914);
  EXPECT_EQ(ran.back().first, (argv_t{"kwrite", p.settings_file.str()}));
  EXPECT_TRUE(s.done());
}

TEST_F(launch, TheIndexingProgramsStartOnTheirInputFile) {
  auto& p = vexmira_params;
  fake("bextral");
  fake("plinnar");
  fake("seraphy");
  fake("muldex");
  put(work / "t1.seraphy", "zones input\n");
  s.pick_file(w("a.bxr04"));
  vx::rw_control(921);
  s.pick_file(w("b.inp"));
  vx::rw_control(922);
  s.pick_file(w("t1.seraphy"));
  vx::rw_control(923);
  vx::rw_control(924);
  ASSERT_EQ(ran.size(), 4u);
  EXPECT_EQ(ran[0].first, (argv_t{"bextral", w("a.bxr04")}));
  EXPECT_EQ(ran[1].first, (argv_t{"plinnar", w("b.inp")}));
  EXPECT_EQ(ran[2].first, (argv_t{"seraphy"}));
  EXPECT_EQ(ran[2].second, wd());
  EXPECT_EQ(read_all(work / "seraphy_inp.dat"), "zones input\n");
  EXPECT_EQ(ran[3].first, (argv_t{"muldex"}));
  EXPECT_EQ(p.bextral_input_file.trimmed(), w("a.bxr04"));
  EXPECT_EQ(p.seraphy_input_file.trimmed(), w("t1.seraphy"));
  // A failed copy: a box, nothing runs.
  fs::remove(work / "seraphy_inp.dat");
  fs::create_directories(work / "seraphy_inp.dat");
  s.pick_file(w("t1.seraphy")).answer(1, "Seraphy is not run");
  vx::rw_control(923);
  EXPECT_EQ(ran.size(), 4u);
}

// Each indexing program starts by the run mode of its own row: one marked as
// a console program runs in a terminal window, the others directly.
TEST_F(launch, EachIndexingProgramFollowsItsOwnRow) {
  auto& p = vexmira_params;
  fake(ln::terminal_program);
  fake("bextral");
  fake("plinnar");
  fake("seraphy");
  fake("muldex");
  put(work / "t1.seraphy", "zones input\n");
  struct row {
    int slot, command;
    const char* file;
    argv_t direct;
  };
  const row rows[] = {{4, 921, "a.bxr", {"bextral", w("a.bxr")}},
                      {6, 922, "b.inp", {"plinnar", w("b.inp")}},
                      {7, 923, "t1.seraphy", {"seraphy"}},
                      {5, 924, nullptr, {"muldex"}}};
  for (const row& console : rows) {
    SCOPED_TRACE(console.command);
    for (const row& r : rows) p.version(p.program_slot(r.slot)) = &r == &console ? "D" : "W";
    for (const row& r : rows) {
      if (r.file != nullptr) s.pick_file(w(r.file));
      ran.clear();
      vx::rw_control(r.command);
      ASSERT_EQ(ran.size(), 1u) << r.command;
      argv_t expected = r.direct;
      if (&r == &console) expected.insert(expected.begin(), {ln::terminal_program, "-e"});
      EXPECT_EQ(ran[0].first, expected) << r.command;
    }
  }
  EXPECT_TRUE(s.done());
}

// An edit kind the menus do not name keeps the chooser of the call before.
TEST_F(launch, AnUnknownEditKindKeepsThePreviousChooser) {
  fake("kwrite");
  s.cancel().cancel();
  ln::edit_file("*.bxr");
  ln::edit_file("*.xyz");
  ASSERT_EQ(s.choosers().size(), 2u);
  EXPECT_EQ(s.choosers()[1].request.title, "Select Bextral input file to edit");
  EXPECT_EQ(s.choosers()[1].request.filters.at(0).patterns, "*.BXR;*.BXR04;*.in");
  EXPECT_TRUE(s.done());
}

TEST_F(launch, TheHelpFileOpensOnlyWhenItExists) {
  auto& p = vexmira_params;
  p.vexmira_directory = suite.string();
  s.answer(1, " The help file " + (suite / "vexmira.hlp").string() + " is not there.");  // said, not silent
  vx::rw_control(1124);
  EXPECT_TRUE(s.helps().empty());
  EXPECT_TRUE(s.done());
  put(suite / "vexmira.hlp", "");
  vx::rw_control(1124);
  EXPECT_EQ(s.helps(), (std::vector<std::string>{(suite / "vexmira.hlp").string()}));
}

// ---------------------------------------------------------------------------
// Viewers, manuals, browser and the applications dialog.

TEST_F(launch, ViewerEntriesAreTestedAndStartedOnTheFile) {
  auto& p = vexmira_params;
  const std::string gv = (dir / "Program Files" / "gv").string();
  put(gv, "");
  fake("gv");
  p.postscript_viewer = "\"" + gv + "\"";
  p.ps_file_name = w("plot.ps");
  p.data_file_name = w("plot.ps");
  ln::run_ps_viewer();   // exported just now: no dialog
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{gv, w("plot.ps")}));
  EXPECT_TRUE(s.choosers().empty());
  // A missing viewer, a blank one (the dialog still comes, nothing starts).
  p.bmp_viewer = "/nowhere/viewer";
  p.bmp_file_name = w("a.bmp");
  s.answer(1, "/nowhere/viewer doesn't exist !");
  ln::run_bmp_viewer();
  p.postscript_viewer = "";
  p.ps_file_name = "";
  s.answer(1, " No PostScript viewer defined in the Vexmira.Set file!").pick_file(w("b.ps"));
  ln::run_ps_viewer();
  EXPECT_EQ(ran.size(), 1u);
  // The question after an export: the second button starts nothing.
  p.hgl_viewer = gv;
  p.hgl_file_name = w("c.hgl");
  p.data_file_name = w("c.hgl");
  s.button(dlg, 2);
  ln::launch_appli("HGL");
  EXPECT_EQ(ran.size(), 1u);
  s.button(dlg, 1);
  ln::launch_appli("HGL");
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[1].first, (argv_t{gv, w("c.hgl")}));
  EXPECT_TRUE(s.done());
}

// A viewer named without its folder is found in any folder of the PATH; a
// viewer starts without being waited for.
TEST_F(launch, ABareViewerNameIsSoughtAlongThePathAndNotWaitedFor) {
  auto& p = vexmira_params;
  const std::string old_path = kit::os::env("PATH");
  put(dir / "bin" / "myview", "");
  kit::os::set_env("PATH", "/nowhere/one:" + (dir / "bin").string());
  fake("myview");
  p.bmp_viewer = "myview";
  p.bmp_file_name = p.data_file_name = w("a.bmp");
  ln::run_bmp_viewer();
  kit::os::set_env("PATH", old_path);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"myview", w("a.bmp")}));
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_FALSE(s.starts()[0].wait);
  EXPECT_TRUE(s.done());
}

// The question after an export stands over a window of its own, which is gone
// after either answer; the question's texts by kind.
TEST_F(launch, TheViewerQuestionHasItsOwnParentWindow) {
  auto& p = vexmira_params;
  const std::string gv = (dir / "gv").string();
  put(gv, "");
  fake("gv");
  p.bmp_viewer = p.postscript_viewer = gv;
  p.bmp_file_name = p.ps_file_name = p.data_file_name = w("c.bmp");
  auto windows = [] { return kit::gui::windows().size(); };
  const std::size_t before = windows();
  const std::vector<int> old = kit::gui::windows();
  struct row {
    const char* kind;
    int button;
    const char* question;
    std::size_t started;
  };
  const row rows[] = {{"BMP", 2, "Launch the BMP viewer ?", 0},
                      {"PS", 1, "Launch the PostScript viewer ?", 1},
                      {"other", 2, "Launch the PostScript viewer ?", 1}};   // the question of the call before
  for (const row& r : rows) {
    SCOPED_TRACE(r.kind);
    std::size_t during = 0;
    std::string title, parent, question;
    s.then([&] {
       during = windows();
       const auto* d = kit::gui::dialog(dlg);
       ASSERT_NE(d, nullptr);
       title = d->title;
       question = d->find(1001)->text;
       for (int h : kit::gui::windows())
         if (std::find(old.begin(), old.end(), h) == old.end()) parent = kit::gui::window(h)->spec.title;
     }).button(dlg, r.button);
    ln::launch_appli(r.kind);
    EXPECT_EQ(during, before + 1);
    EXPECT_EQ(parent, "Vexmira");
    EXPECT_EQ(title, "Vexmira");
    EXPECT_EQ(question, r.question);
    EXPECT_EQ(windows(), before);
    EXPECT_EQ(ran.size(), r.started);
  }
  EXPECT_TRUE(s.done());
}

TEST_F(launch, TheMenuViewersAndTheJobsCif) {
  auto& p = vexmira_params;
  const std::string viewer = (dir / "cifview").string();
  put(viewer, "");
  fake("cifview");
  p.cif_viewer = viewer;
  p.pcr_file = w("job.pcr");
  put(work / "job.cif", "data_x\n");
  vx::rw_control(946);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{viewer, w("job.cif")}));   // found in any letter case
  p.pcr_file = "nodot";
  s.pick_file(w("other.cif"));
  vx::rw_control(946);
  EXPECT_EQ(ran[1].first, (argv_t{viewer, w("other.cif")}));
  EXPECT_EQ(s.choosers().back().request.title, "Select a CIF file:");
  s.answer(1, " Please define a PDF viewer in the Vexmira.set file!");
  vx::rw_control(942);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, ManualsAreLookedForInDocsThenTutorials) {
  auto& p = vexmira_params;
  const std::string reader = (dir / "okular").string();
  put(reader, "");
  fake("okular");
  kit::os::set_env("QUORVEL", suite.string());
  vx::init_param();
  p.pdf_reader = reader;
  put(suite / "tutorials" / "Manual_Vistalon.pdf", "");
  vx::rw_control(1112);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{reader, (suite / "tutorials" / "Manual_Vistalon.pdf").string()}));
  put(suite / "docs" / "vexmira.pdf", "");
  vx::rw_control(1102);
  EXPECT_EQ(ran[1].first[1], (suite / "docs" / "vexmira.pdf").string());
  s.answer(1, (suite / "tutorials" / "TOF_quorvel.pdf").string() + " doesn't exist !");
  vx::rw_control(1106);
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_TRUE(s.done());
}

TEST_F(launch, TheBrowserGetsTheKeysTarget) {
  settings("[WEB SITES]\n one = https://one.example/ ! first\n two = https://two.example/x?y=1 ! second\n"
           " three = https://three.example/ ! third\n four = https://four.example/ ! fourth\n"
           " five = https://five.example/ ! fifth\n");
  auto& p = vexmira_params;
  kit::os::set_env("QUORVEL", suite.string());
  vx::init_param();
  const std::string browser = (dir / "web").string();
  put(browser, "");
  fake("web");
  p.browser_program = browser;
  const std::pair<int, std::string> rows[] = {{1105, (suite / "docs" / "zqp_frame.htm").string()},
                                              {1120, (suite / "docs" / "Quorvel_news.htm").string()},
                                              {1130, ln::browser_target("ccp14")},
                                              {1133, "https://two.example/x?y=1"},
                                              {1125, "https://www.quorvel-suite.org/vexmira/"},
                                              {1128, "https://www.quorvel-suite.org/download/"},
                                              {1136, "https://five.example/"},
                                              {1132, "https://one.example/"},
                                              {1134, "https://three.example/"},
                                              {1135, "https://four.example/"}};
  for (const auto& [c, target] : rows) {
    vx::rw_control(c);
    EXPECT_EQ(ran.back().first, (argv_t{browser, target})) << c;
  }
  p.browser_program = "/nowhere/web";
  s.answer(1, "/nowhere/web doesn't exist !");
  vx::rw_control(1125);
  p.browser_program = "";
  s.answer(1, " No browser defined in the Vexmira.Set file!");
  vx::rw_control(1125);
  EXPECT_EQ(ran.size(), 10u);
}

TEST_F(launch, ApplicationsChangeOnlyOnOkAndBrowseStripsQuotes) {
  auto& p = vexmira_params;
  p.pdf_reader = "\"/opt/pdf reader\"";
  p.browser_program = "firefox";
  // Browse on the browser row, then the dialog cancelled: nothing changes.
  s.button(dlg, 1006).pick_file("/apps/web").button(dlg, 2);
  vx::rw_control(941);
  EXPECT_EQ(p.browser_program.trimmed(), "firefox");
  EXPECT_EQ(p.dialog_ok, 0);
  EXPECT_TRUE(s.boxes().empty());
  // Browse on the PDF row cancelled: the name it started from, without quotes.
  s.button(dlg, 1012).cancel().button(dlg, 2);
  vx::rw_control(941);
  EXPECT_EQ(ln::browse_dialog_box.browse_file, "/opt/pdf reader");
  // After OK the settings writer asks; No writes nothing.
  s.button(dlg, 1012).pick_file("/apps/reader").type(dlg, 1020, "/apps/cif").button(dlg, 1)
      .answer(2, "Do you want to save settings ?");
  vx::rw_control(941);
  EXPECT_EQ(ln::browse_dialog_box.browse_file, "/apps/reader");
  EXPECT_EQ(p.pdf_reader.trimmed(), "/apps/reader");
  EXPECT_EQ(p.cif_viewer.trimmed(), "/apps/cif");
  EXPECT_EQ(p.dialog_ok, 1);
  EXPECT_TRUE(s.done());   // no other box: nothing was written
}

// ---------------------------------------------------------------------------
// Real programs: the suite's indexing programs from their commands, and a
// refinement program that takes its time before it writes the profile.

class real_programs : public launch {
 protected:
  void SetUp() override {
    launch::SetUp();
    // Every start is the real one, waited for (the plotter itself does not
    // wait for the indexing programs), so the outputs can be looked at.
    kit::os::set_process_runner([this](const argv_t& a, const kit::os::start_options& o) {
      ran.push_back({a, o.dir});
      kit::os::start_result r;
      const pid_t pid = fork();
      if (pid == 0) {
        if (!o.dir.empty() && chdir(o.dir.c_str()) != 0) _exit(127);
        std::vector<char*> v;
        for (const auto& x : a) v.push_back(const_cast<char*>(x.c_str()));
        v.push_back(nullptr);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        execv(v[0], v.data());
        _exit(127);
      }
      int status = 0;
      r.started = pid > 0 && waitpid(pid, &status, 0) == pid;
      r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      return r;
    });
  }
  // The peak list of a known cubic cell (a = 7.4512) written through the
  // plotter's own dialogs as the three programs' inputs, in the work folder.
  void inputs() {
    std::ifstream in(VEXMIRA_PEAK_LISTS);
    ASSERT_TRUE(in) << VEXMIRA_PEAK_LISTS;
    std::vector<std::pair<float, float>> lines;
    bool mine = false;
    for (std::string l; std::getline(in, l);) {
      std::istringstream w(l);
      std::string key;
      w >> key;
      if (key == "LIST") {
        std::string name;
        w >> name;
        mine = name == "cP_2_exact";
      } else if (mine && key == "LINES") {
        int n = 0;
        w >> n;
        for (int i = 0; i < n && std::getline(in, l); ++i) {
          float t = 0, y = 0;
          std::istringstream(l) >> t >> y;
          lines.push_back({t, y});
        }
      }
    }
    ASSERT_FALSE(lines.empty());
    auto& p = vexmira_params;
    const int n = static_cast<int>(lines.size());
    p.current_pattern = p.nb_patterns = p.nb_patterns_shown = 1;
    p.x_space = p.data_2theta = 1;
    p.peaks_searched = p.points_selected = 1;
    for (auto* a : {&p.position_pic, &p.intensite_pic, &p.background_pic, &p.select_point_X, &p.select_point_Y})
      a->allocate(n);
    for (int i = 1; i <= n; ++i) {
      p.position_pic(i) = lines[static_cast<std::size_t>(i - 1)].first;
      p.intensite_pic(i) = lines[static_cast<std::size_t>(i - 1)].second;
    }
    p.nombre_de_points(1) = n;
    p.nb_selected_points = n;
    p.data_file_features(1).name = "cubic.dat";
    p.longueur_d_onde(1) = 1.540598f;
    p.main_legend = "cubic";
    fs::current_path(work);
    vx::cryst_tools::reset_cryst_tools();
    vx::cryst_tools::reset_indexing_inputs();
    s.type(dlg, 1004, std::to_string(std::min(n, 20))).check(dlg, 1011, true).type(dlg, 1031, "1500")
        .button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
    vx::cryst_tools::dialog_box_bextral();
    s.type(dlg, 1013, "25").button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
    vx::cryst_tools::dialog_box_plinnar();
    s.button(dlg, 1).answer(1, "created");
    vx::cryst_tools::dialog_box_seraphy();
    ASSERT_TRUE(s.done());
    vx::cryst_tools::reset_cryst_tools();
  }
  // The files of the work folder that end so.
  std::vector<fs::path> outputs(const std::string& ending) const { return files_ending(work, ending); }
};

TEST_F(real_programs, BextralFindsTheCellFromItsCommand) {
  inputs();
  vexmira_params.bextral_program = VEXMIRA_BEXTRAL_RUN;
  s.pick_file(w("cubic.bxr04"));
  vx::rw_control(921);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{VEXMIRA_BEXTRAL_RUN, w("cubic.bxr04")}));
  const auto ucp = outputs(".ucp");
  ASSERT_EQ(ucp.size(), 1u);
  const auto lines = vexmira_test::lines_of(read_all(ucp[0]));
  float a = 0;
  for (std::size_t i = 6; i < lines.size() && a == 0; ++i)
    if (lines[i].size() == 122) a = std::stof(lines[i].substr(0, 8));
  EXPECT_NEAR(a, 7.4512f, 0.04f);
}

TEST_F(real_programs, PlinnarFindsTheCellFromItsCommand) {
  inputs();
  vexmira_params.plinnar_program = VEXMIRA_PLINNAR_RUN;
  s.pick_file(w("cubic.inp"));
  vx::rw_control(922);
  ASSERT_EQ(ran.size(), 1u);
  const auto cnd = outputs(".cnd");
  ASSERT_EQ(cnd.size(), 1u);
  float a = 0;
  for (const auto& l : vexmira_test::lines_of(read_all(cnd[0])))
    if (a == 0 && l.rfind("   A =", 0) == 0) a = std::stof(l.substr(6, 10));
  EXPECT_NEAR(a, 7.4512f, 0.04f);
}

TEST_F(real_programs, SeraphyReadsItsFixedInputFromItsCommand) {
  inputs();
  vexmira_params.seraphy_program = VEXMIRA_SERAPHY_RUN;
  s.pick_file(w("cubic.seraphy"));
  vx::rw_control(923);
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{VEXMIRA_SERAPHY_RUN}));
  EXPECT_EQ(read_all(work / "seraphy_inp.dat"), read_all(work / "cubic.seraphy"));
  // The zone search read the copy and wrote its summary beside it.
  const auto sum = outputs("SUM.LST");
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_GT(fs::file_size(sum[0]), 0u);
}

TEST_F(launch, TheRefinementRunWaitsForTheProgramsEnd) {
  // The real start (no fake): the program works a second before it writes.
  kit::os::set_process_runner({});
  const std::string program = std::string(VEXMIRA_TEST_DATA) + "/launch/slow_refinement";
  settings("", program);
  quorvel_env();
  put(work / "job.pcr", "t\n3\n");
  put(work / "job.prf.in", small_prf());
  s.pick_file(w("job.pcr"));
  vx::rw_control(917);
  EXPECT_EQ(vexmira_params.read_ok, 1);
  EXPECT_EQ(vexmira_params.data_file_name.trimmed(), w("job.prf"));
  EXPECT_GE(vexmira_params.nb_patterns, 1);
  EXPECT_TRUE(s.done());
}


// A person's route from the plot to the indexing programs: a pattern of a
// known cell opened from File > Open, Points Selection > Automatic peak search
// with its thresholds as they are, then Save points for Bextral (the cell's
// crystal system ticked) and for Plinnar, each program run from the question
// after its file: both find the cell in what the plotter wrote.
class peaks_to_indexing : public real_programs {
 protected:
  void route(const known_cells::cell& cell, int system_box) {
    auto& p = vexmira_params;
    p.bextral_program = VEXMIRA_BEXTRAL_RUN;
    p.plinnar_program = VEXMIRA_PLINNAR_RUN;
    vx::deallocate_arrays();
    vexmira_test::small_store(20, 10000, 20);
    const std::string name = cell.name;
    put(work / (name + ".xy"), known_cells::pattern_text(cell));
    fs::current_path(work);
    s.radio(dlg, 1003).button(dlg, 1).pick_file(w(name + ".xy"));
    ASSERT_EQ(vx::rw_control(101), 1);
    ASSERT_EQ(p.read_ok, 1);
    s.button(dlg, 1).answer(1, "peaks have been found");
    vx::rw_control(401);
    ASSERT_TRUE(s.done());
    // Every line below 60 degrees found (above, some lie closer than the
    // peaks are wide); the dichotomy program reads the first 20.
    const std::size_t found = static_cast<std::size_t>(p.nb_selected_points);
    EXPECT_GE(found, known_cells::lines(cell, 60).size());
    EXPECT_LE(found, known_cells::lines(cell).size());
    const std::size_t used = std::min<std::size_t>(found, 20);
    s.check(dlg, system_box, true).button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(1, "Run");
    vx::rw_control(410);
    ASSERT_TRUE(s.done());
    const auto bxr = known_cells::file_lines(w(name + ".bxr04"));
    ASSERT_EQ(bxr.size(), 9u + found);   // every peak, with ISUP 2: position, intensity, background
    EXPECT_EQ(std::atoi(bxr[5].substr(0, 4).c_str()), static_cast<int>(used));
    EXPECT_EQ(std::atoi(bxr[8].substr(bxr[8].find("!") - 24, 4).c_str()), 2);
    ASSERT_EQ(ran.size(), 1u);
    const auto ucp = outputs(".ucp");
    ASSERT_EQ(ucp.size(), 1u);
    EXPECT_TRUE(known_cells::same_cell(known_cells::dichotomy_cell(ucp[0].string()), cell));
    s.button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(1, "Run");
    vx::rw_control(411);
    ASSERT_TRUE(s.done());
    ASSERT_EQ(ran.size(), 2u);
    const auto inp = known_cells::file_lines(w(name + ".inp"));
    EXPECT_GE(inp.size(), 2u + found);
    const auto cnd = outputs(".cnd");
    ASSERT_EQ(cnd.size(), 1u);
    EXPECT_TRUE(known_cells::same_cell(known_cells::trial_cell(cnd[0].string()), cell));
  }
};

TEST_F(peaks_to_indexing, ACubicCell) { route(known_cells::cubic, 1011); }
TEST_F(peaks_to_indexing, AnOrthorhombicCell) { route(known_cells::orthorhombic, 1014); }

// The same route from the settings the suite ships, which name no indexing
// program: each one is found by its own name beside the plotter (the build's
// programs folder lies beside this test program as it lies beside the
// plotter), then on PATH. The window programs wait for a person at their
// end, so the start runs the console run of the same program from the same
// folder on the same arguments.
class shipped_settings : public launch {
 protected:
  std::vector<std::string> found;   // the program each start reached
  void SetUp() override {
    launch::SetUp();
    vexmira_test::main_window_on_model(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira/vexmira.set",
                                       (dir / "vexmira.log").string());
    kit::os::set_process_runner([this](const argv_t& a, const kit::os::start_options& o) {
      ran.push_back({a, o.dir});
      kit::os::start_result r;
      const std::string program = where(a.at(0));
      found.push_back(program);
      if (program.empty()) {
        r.error = "No such file or directory";
        return r;
      }
      argv_t twin = a;
      twin[0] = (fs::canonical(program).parent_path() / (fs::path(program).filename().string() + "_run")).string();
      r.started = true;
      r.exit_code = known_cells::run_real(twin, o.dir);
      return r;
    });
  }
  // A bare name as the start looks for it: beside the running program, then
  // in the folders of PATH; a path as it is.
  static std::string where(const std::string& name) {
    if (name.find('/') != std::string::npos) return fs::exists(name) ? name : std::string();
    const fs::path beside = fs::path(kit::os::executable_dir()) / name;
    if (fs::exists(beside)) return beside.string();
    std::istringstream path(kit::os::env("PATH"));
    for (std::string d; std::getline(path, d, ':');)
      if (!d.empty() && fs::exists(fs::path(d) / name)) return (fs::path(d) / name).string();
    return {};
  }
  void expect_suite_program(std::size_t k, const char* name) {
    ASSERT_GT(found.size(), k);
    ASSERT_FALSE(found[k].empty()) << name;
    EXPECT_TRUE(fs::equivalent(found[k], fs::path(VEXMIRA_SUITE_BIN) / name)) << found[k];
  }
  std::vector<fs::path> outputs(const std::string& ending) const { return files_ending(work, ending); }
  // The pattern of a known cell opened from File > Open and searched with
  // the thresholds as they are.
  void searched(const known_cells::cell& cell, const std::string& file) {
    vx::deallocate_arrays();
    vexmira_test::small_store(20, 10000, 20);
    vexmira_params.trace_pattern.fill(1);   // every slot shown, as at start-up
    put(work / file, known_cells::pattern_text(cell));
    fs::current_path(work);
    s.radio(dlg, 1003).button(dlg, 1).pick_file(w(file));
    ASSERT_EQ(vx::rw_control(101), 1);
    s.button(dlg, 1).answer(1, "peaks have been found");
    vx::rw_control(401);
    ASSERT_TRUE(s.done());
  }
  // A mouse event of the main window at data values (x, y).
  static kit::rw::mouse_event at(int event, float x, float y) {
    float fx = 0, fy = 0;
    vx::drawing::get_coord_pixel("X", x, fx);
    vx::drawing::get_coord_pixel("Y", y, fy);
    const kit::draw::size sz = kit::draw::target_size(kit::draw::window(vx::menu_module.main_window));
    kit::rw::mouse_event e;
    e.event = event, e.win = vx::menu_module.main_window;
    e.x1 = e.x2 = static_cast<int>(std::lround(fx * sz.width));
    e.y1 = e.y2 = static_cast<int>(std::lround(fy * sz.height));
    return e;
  }
  // The peak lines of every list written for another program or kept: Save
  // peaks, the Bextral, Plinnar and Seraphy inputs (their own lines only).
  std::vector<std::vector<std::string>> written_lists(const std::string& stem, const std::string& aps, bool again) {
    auto replace = [&](const std::string& f) {
      if (again) s.answer(1, f + " already exists: replace it ?");
    };
    s.pick_file(w(aps));
    vx::rw_control(402);
    s.button(dlg, 1);
    replace(stem + ".bxr04");
    s.answer(1, "created").answer(2, "Edit").answer(2, "Run");
    vx::rw_control(410);
    s.button(dlg, 1);
    replace(stem + ".inp");
    s.answer(1, "created").answer(2, "Edit").answer(2, "Run");
    vx::rw_control(411);
    s.button(dlg, 1);
    replace(stem + ".seraphy");
    s.answer(1, "created");
    vx::rw_control(412);
    EXPECT_TRUE(s.done());
    auto numbers = [](const std::vector<std::string>& l, std::size_t from, std::size_t to) {
      return std::vector<std::string>(l.begin() + static_cast<std::ptrdiff_t>(from),
                                      l.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const auto a = vexmira_test::lines_of(read_all(work / aps));
    const auto b = vexmira_test::lines_of(read_all(work / (stem + ".bxr04")));
    const auto i = vexmira_test::lines_of(read_all(work / (stem + ".inp")));
    const auto z = vexmira_test::lines_of(read_all(work / (stem + ".seraphy")));
    const auto blank = std::find(i.begin(), i.end(), " ");
    return {numbers(a, 3, a.size()), numbers(b, 9, b.size()), numbers(i, 3, static_cast<std::size_t>(blank - i.begin())),
            numbers(z, 3, z.size() - 2)};
  }
};

// Remove on the first peak, then Add one between two others: every list
// written afterwards lost that first row and gained the new one, the others
// as they were.
TEST_F(shipped_settings, TheListsWrittenAreTheListEditedOnScreen) {
  auto& p = vexmira_params;
  searched(known_cells::cubic, "cubic.xy");
  const int n = p.nb_selected_points;
  ASSERT_GE(n, 20);
  const float first = p.position_pic(1), second = p.position_pic(2);
  const auto before = written_lists("cubic", "before.aps", false);
  vx::rw_control(416);
  vx::drawing::remove_peaks_proc(at(kit::rw::mouse_left_click, first, 500));
  vx::drawing::remove_peaks_proc(at(kit::rw::mouse_right_click, 0, 0));
  EXPECT_EQ(p.nb_selected_points, n - 1);
  EXPECT_EQ(p.position_pic(1), second);
  // The results window lists what is left, from the second peak on.
  const auto shown = kit::rw::scroll_lines(p.peaks_window);
  ASSERT_GE(shown.size(), static_cast<std::size_t>(n));
  const std::vector<std::string> last(shown.end() - (n - 1), shown.end());
  EXPECT_NE(last[0].find(ffmt("(F12.5)", second).substr(0, 12)), std::string::npos) << last[0];
  for (const auto& l : last) EXPECT_EQ(l.find(" 0.00000 "), std::string::npos) << l;
  const float added = 0.5f * (p.position_pic(3) + p.position_pic(4));
  vx::rw_control(415);
  const float height = 0.5f * (vx::drawing::axis_y_origin + p.axis_y_end);
  vx::drawing::add_peaks_proc(at(kit::rw::mouse_left_click, added, height));
  vx::drawing::add_peaks_proc(at(kit::rw::mouse_right_click, 0, 0));
  ASSERT_EQ(p.nb_selected_points, n);
  const auto after = written_lists("cubic", "after.aps", true);
  for (std::size_t k = 0; k < before.size(); ++k) {
    SCOPED_TRACE(k);
    const auto& b = before[k];
    const auto& a = after[k];
    ASSERT_EQ(b.size(), static_cast<std::size_t>(n));
    ASSERT_EQ(a.size(), static_cast<std::size_t>(n));
    // Rows 2 to 4 before are rows 1 to 3 after; then the added one; then
    // the rest as they were.
    for (std::size_t r = 0; r < 3; ++r) EXPECT_EQ(a[r], b[r + 1]) << r;
    EXPECT_NEAR(std::stof(a[3]), added, 0.05f) << a[3];
    for (std::size_t r = 4; r < a.size(); ++r) EXPECT_EQ(a[r], b[r]) << r;
  }
  // The added peak carries its height and a background in the kept list.
  const auto row = vexmira_test::lines_of(read_all(work / "after.aps"))[3 + 3];
  float x = 0, y = 0, bg = 0;
  std::istringstream(row) >> x >> y >> bg;
  EXPECT_NEAR(y, height, 0.01f * height);
  EXPECT_GT(bg, 50);
}

// X space > d: the file for Bextral says "3: d-spacing" and holds d values,
// largest first, for a list searched over 2theta and for one searched in the
// d view alike (one peak a line, none split); Bextral indexes them.
TEST_F(shipped_settings, TheDViewWritesDSpacingsForBextral) {
  auto& p = vexmira_params;
  const known_cells::cell& cell = known_cells::cubic;
  searched(cell, "cubic.xy");
  const int n = p.nb_selected_points;
  std::vector<float> want;   // the d of the peaks found over 2theta
  for (int i = 1; i <= n; ++i)
    want.push_back(static_cast<float>(known_cells::wavelength / (2 * std::sin(p.position_pic(i) * M_PI / 360))));
  // As Enter wavelengths leaves them, the pattern's and the peaks'.
  for (int i = 1; i <= p.nb_patterns; ++i) p.longueur_d_onde(i) = static_cast<float>(known_cells::wavelength);
  vx::rw_control(504);
  ASSERT_EQ(p.x_space, 3);
  auto written = [&](bool again) {
    s.then([] {
       // The d-spacing type is the one on.
       const auto& items = *kit::rw::current_dialog_items();
       for (const auto& it : items)
         if (it.kind == kit::rw::dialog_item::radio && it.caption.rfind("3:", 0) == 0) EXPECT_TRUE(it.on);
     })
        .check(dlg, 1011, true)
        .button(dlg, 1);
    if (again) s.answer(1, "cubic.bxr04 already exists: replace it ?");
    s.answer(1, "created").answer(2, "Edit").answer(1, "Run BEXTRAL ?");
    vx::rw_control(410);
    EXPECT_TRUE(s.done());
    const auto l = vexmira_test::lines_of(read_all(work / "cubic.bxr04"));
    EXPECT_EQ(std::atoi(l.at(5).substr(4, 4).c_str()), 3) << l.at(5);   // ITYPE
    std::vector<float> d;
    for (std::size_t i = 9; i < l.size(); ++i) d.push_back(std::stof(l[i]));
    EXPECT_TRUE(known_cells::same_cell(known_cells::dichotomy_cell(w("cubic.ucp")), cell));
    return d;
  };
  const std::vector<float> from_angles = written(false);
  ASSERT_EQ(from_angles.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(from_angles[i], want[i], 2e-4f) << i;
  // Searched again in the d view: the same peaks, in the same order.
  s.button(dlg, 1).answer(1, "peaks have been found");
  vx::rw_control(401);
  ASSERT_TRUE(s.done());
  const std::vector<float> in_d = written(true);
  ASSERT_EQ(in_d.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(in_d[i], want[i], 2e-3f * want[i]) << i;
}

// Two GSAS files of one folder, each a bank named BANK_1 inside: each gets
// indexing files of its own name, and writing one again asks first.
TEST_F(shipped_settings, TwoGsasFilesOfOneFolderGiveTwoIndexingFiles) {
  auto& p = vexmira_params;
  const known_cells::cell& cell = known_cells::cubic;
  std::string fxye = "cubic pattern\nBANK 1 8001 8001 CONST 1000.0 1.0 0 0 FXYE\n";
  {
    std::istringstream in(known_cells::pattern_text(cell));
    for (double x = 0, y = 0; in >> x >> y;) fxye += fmt("%10.2f %12.3f %10.3f\n", 100 * x, y, std::sqrt(y));
  }
  vx::deallocate_arrays();
  vexmira_test::small_store(20, 10000, 20);
  fs::current_path(work);
  for (const char* stem : {"first", "second"}) {
    SCOPED_TRACE(stem);
    put(work / (std::string(stem) + ".fxye"), fxye);
    if (p.nb_background_points != 0) s.answer(2, "Save background points ?");
    if (p.nb_selected_points != 0) s.answer(2, "Save selected points ?");
    vx::rw_control(125);   // File > Reset between the two
    ASSERT_TRUE(s.done());
    s.radio(dlg, 1013).button(dlg, 1).pick_file(w(std::string(stem) + ".fxye")).button(dlg, 1);
    ASSERT_EQ(vx::rw_control(101), 1);
    ASSERT_EQ(p.data_file_features(1).name.trimmed(), "BANK_1");
    s.button(dlg, 1).answer(1, "peaks have been found");
    vx::rw_control(401);
    s.button(dlg, 1).answer(1, std::string(stem) + ".bxr04 file has been created").answer(2, "Edit").answer(2, "Run");
    vx::rw_control(410);
    s.button(dlg, 1).answer(1, std::string(stem) + ".inp file has been created").answer(2, "Edit").answer(2, "Run");
    vx::rw_control(411);
    ASSERT_TRUE(s.done());
    EXPECT_EQ(vexmira_test::lines_of(read_all(work / (std::string(stem) + ".bxr04"))).at(2),
              "! DATA FILE: " + std::string(stem) + ".fxye");
  }
  EXPECT_TRUE(fs::exists(work / "first.bxr04"));
  EXPECT_TRUE(fs::exists(work / "first.inp"));
  EXPECT_FALSE(fs::exists(work / "BANK_1.bxr04"));
  // Once more for the second file, answered No: the file stays as it was.
  const std::string kept = read_all(work / "second.bxr04");
  s.button(dlg, 1).answer(2, "second.bxr04 already exists: replace it ?");
  vx::rw_control(410);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(read_all(work / "second.bxr04"), kept);
  EXPECT_TRUE(ran.empty());
}

// Vexmira started in one folder on a pattern of another (as from its command
// line: no chooser moved the current folder): the file written in the
// current folder is what the program, started in the pattern's folder, runs
// on.
TEST_F(shipped_settings, TheProgramFindsItsFileWhereverThePatternLies) {
  auto& p = vexmira_params;
  const known_cells::cell& cell = known_cells::cubic;
  vx::deallocate_arrays();
  vexmira_test::small_store(20, 10000, 20);
  p.trace_pattern.fill(1);
  fs::create_directories(work / "data");
  put(work / "data" / "cubic.xy", known_cells::pattern_text(cell));
  fs::current_path(work);
  s.radio(dlg, 1003).button(dlg, 1).pick_file((work / "data" / "cubic.xy").string());
  ASSERT_EQ(vx::rw_control(101), 1);
  fs::current_path(work);
  s.button(dlg, 1).answer(1, "peaks have been found");
  vx::rw_control(401);
  s.check(dlg, 1011, true).button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(1, "Run BEXTRAL ?");
  vx::rw_control(410);
  ASSERT_TRUE(s.done());
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].second, (work / "data").string() + "/");
  EXPECT_TRUE(known_cells::same_cell(known_cells::dichotomy_cell(w("cubic.ucp")), cell));
}

TEST_F(shipped_settings, PeaksToTheThreeIndexingProgramsByTheirOwnNames) {
  auto& p = vexmira_params;
  EXPECT_EQ(p.bextral_program.trimmed(), "bextral");
  EXPECT_EQ(p.plinnar_program.trimmed(), "plinnar");
  EXPECT_EQ(p.seraphy_program.trimmed(), "seraphy");
  const known_cells::cell& cell = known_cells::cubic;
  searched(cell, "cubic.xy");
  ASSERT_GE(p.nb_selected_points, 20);
  // Bextral from the question after its file.
  s.check(dlg, 1011, true).button(dlg, 1).answer(1, "cubic.bxr04 file has been created").answer(2, "Edit")
      .answer(1, "Run BEXTRAL ?");
  vx::rw_control(410);
  ASSERT_TRUE(s.done());
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].first, (argv_t{"bextral", w("cubic.bxr04")}));
  expect_suite_program(0, "bextral");
  EXPECT_TRUE(known_cells::same_cell(known_cells::dichotomy_cell(w("cubic.ucp")), cell));
  // Plinnar from its question.
  s.button(dlg, 1).answer(1, "cubic.inp file has been created").answer(2, "Edit").answer(1, "Run PLINNAR ?");
  vx::rw_control(411);
  ASSERT_TRUE(s.done());
  ASSERT_EQ(ran.size(), 2u);
  EXPECT_EQ(ran[1].first, (argv_t{"plinnar", w("cubic.inp")}));
  expect_suite_program(1, "plinnar");
  const auto cnd = outputs(".cnd");
  ASSERT_EQ(cnd.size(), 1u);
  EXPECT_TRUE(known_cells::same_cell(known_cells::trial_cell(cnd[0].string()), cell));
  // Seraphy: its file, then Run Seraphy on it.
  s.button(dlg, 1).answer(1, "cubic.seraphy file has been created");
  vx::rw_control(412);
  s.pick_file(w("cubic.seraphy"));
  vx::rw_control(923);
  ASSERT_TRUE(s.done());
  ASSERT_EQ(ran.size(), 3u);
  EXPECT_EQ(ran[2].first, (argv_t{"seraphy"}));
  expect_suite_program(2, "seraphy");
  const auto sum = outputs("SUM.LST");
  ASSERT_EQ(sum.size(), 1u);
  EXPECT_NE(read_all(sum[0]).find(fmt("%.3f", cell.a).substr(0, 4)), std::string::npos);
}

}  // namespace
