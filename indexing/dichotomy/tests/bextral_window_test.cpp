// Bextral's program on the scripted model: the start-up from the command line
// or the chooser, the window and its transcript, the boxes and dialogs with
// their items, the settings file, the end of the run and the export files
// (byte for byte against goldens written from the file layouts).
//
// BEXTRAL_WRITE_GOLDEN=1 rewrites the goldens under tests/golden/.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <algorithm>
#include <atomic>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bextral_subs.h"
#include "indexing/dichotomy/tests/bextral_test_util.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

namespace gui = kit::gui;
namespace rw = kit::rw;
namespace fs = std::filesystem;
using kit::model::script;
using namespace bextral;

namespace {

constexpr int dlg = rw::first_dialog_id;

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); !from.empty() && at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Compares a text with its golden file (or writes it when asked to).
void expect_golden(const std::string& name, const std::string& text) {
  const fs::path p = fs::path(SUITE_TEST_DIR) / "golden" / name;
  if (std::getenv("BEXTRAL_WRITE_GOLDEN")) {
    fs::create_directories(p.parent_path());
    put(p, text);
    return;
  }
  ASSERT_TRUE(fs::exists(p)) << "missing golden " << p;
  EXPECT_EQ(text, read_all(p)) << "golden " << name;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The 2-theta lines of a cubic cell of 4.12 A, and a .BXR that holds them.
std::string cubic_input(bool instrument, const std::string& error_line = "0.03 5") {
  const auto t = bextral_test::two_thetas({4.12, 4.12, 4.12, 90, 90, 90}, 1.540598, 12);
  std::string s;
  if (instrument) s += "BEXTRAL input written by the plotter\n! INSTRM:  0\n";
  s += "Cubic cell 4.12 A\n12 2 1 0 0 0 0 0\n25 25 25 0 1500 90 125\n1.540598 0 0 0\n" + error_line + "\n";
  for (double v : t) s += ffmt("(F10.2)", v);  // read to 0.01 degree
  return s;
}

int fixed_clock() { return 0; }
kit::os::date_time fixed_date() { return {2026, 12, 27, 9, 5, 7, 0}; }

class bextral_window : public ::testing::Test {
 protected:
  script s;
  fs::path dir;
  std::string home;
  void SetUp() override {
    rw::reset();
    home = kit::os::cwd();
    kit::os::set_env("VEXMIRA", "");
    dir = fs::temp_directory_path() / ("bextral_window_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kit::os::change_dir(dir.string());
  }
  void TearDown() override {
    kit::os::change_dir(home);
    kit::os::set_env("VEXMIRA", "");
    rw::reset();
    fs::remove_all(dir);
  }
  std::unique_ptr<bextral_front> front() {
    auto f = new_bextral_front();
    f->st->clock = fixed_clock;
    f->now = fixed_date;
    return f;
  }
  int run(bextral_front& f, std::vector<std::string> args) { return bextral_program(f, args); }
  // The control and cell files of earlier runs (<name>_<n>.pcr, .cry), removed
  // where a test runs again as from a fresh folder.
  void remove_exports() const {
    static const std::regex export_name(".*_[0-9]+\\.(pcr|cry)");
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file() && std::regex_match(e.path().filename().string(), export_name)) found.push_back(e.path());
    for (const fs::path& p : found) fs::remove(p);
  }
  // The end box, checked, then its button.
  script& bye() {
    return s
        .then([] {
          ASSERT_NE(gui::dialog(dlg), nullptr);
          EXPECT_EQ(gui::dialog(dlg)->title, "BEXTRAL program");
          std::vector<std::string> c;
          for (const auto& f : gui::dialog(dlg)->fields) c.push_back(f.text);
          EXPECT_EQ(c, (std::vector<std::string>{"Normal end of BEXTRAL", "", "Kenavo !"}));
        })
        .button(dlg, 1);
  }
  std::string transcript(const std::string& path_part) {
    std::string t;
    for (const auto& l : rw::scroll_lines(0)) t += l + "\n";
    return replace_all(t, path_part, "<dir>");
  }
};

std::vector<std::string> captions(int d) {
  std::vector<std::string> out;
  for (const auto& f : gui::dialog(d)->fields) out.push_back(f.text);
  return out;
}

TEST_F(bextral_window, cubic_run_window_files_and_settings) {
  put(dir / "cub.BXR", cubic_input(false));
  auto f = front();
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_TRUE(s.done());
  // The window: title, place and size from the default settings, Courier 8.
  const gui::window_rec* w = gui::window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, "BEXTRAL");
  rw::window_spec want;
  want.left = 0.15, want.top = 0.05, want.width = 0.70, want.height = 0.45;
  const rw::rect r = rw::placement(want);
  EXPECT_EQ(w->spec.x, r.x);
  EXPECT_EQ(w->spec.y, r.y);
  EXPECT_EQ(w->spec.width, r.width);
  EXPECT_EQ(w->spec.height, r.height);
  EXPECT_EQ(rw::font_data(1).face, "courier");
  EXPECT_EQ(rw::font_data(1).size, 8);
  // The whole transcript, the result files and the exports.
  const std::string d = dir.string();
  expect_golden("cubic_window.txt", transcript(d));
  expect_golden("cubic.ucp", replace_all(read_all(dir / "cub.ucp"), d, "<dir>"));
  expect_golden("cubic.ind", read_all(dir / "cub.ind"));
  expect_golden("cubic_1.cry", read_all(dir / "cub_1.cry"));
  expect_golden("cubic_bextral_cell.sum", read_all(dir / "cub_bextral_cell.sum"));
  EXPECT_FALSE(fs::exists(dir / "cub_1.pcr"));  // no instrument line: no control file, no question
  EXPECT_TRUE(s.boxes().empty());
  // The settings file: created here at the button, with the defaults.
  const std::string ini = read_all(dir / "bextral.ini");
  expect_golden("bextral_default.ini", ini);
  const auto l = lines_of(ini);
  ASSERT_EQ(l.size(), 19u);
  EXPECT_EQ(l[9], "create_PCR_input_file=y");
  EXPECT_EQ(l[3], "x_pos = 0.15");
  EXPECT_EQ(l[18], "!cell_content=C4 H9 O6 N1");
}

TEST_F(bextral_window, the_input_from_the_command_line_or_the_chooser) {
  const fs::path other = dir / "data";
  fs::create_directories(other / "sub");
  put(other / "x.BXR", cubic_input(false));
  put(other / "sub" / "y.bxr04", cubic_input(false));
  put(dir / "q.BXR", cubic_input(false));
  struct row { std::vector<std::string> args; fs::path input; bool chooser; };
  const row rows[] = {
      {{"q.BXR"}, dir / "q.BXR", false},                                   // a name in the cwd
      {{"\"q.BXR\""}, dir / "q.BXR", false},                               // a quoted name
      {{(other / "x.BXR").string()}, other / "x.BXR", false},              // a path elsewhere: used as given
      {{"data\\sub\\y.bxr04"}, other / "sub" / "y.bxr04", false},          // "\" splits too, relative to the cwd
      {{}, other / "x.BXR", true},                                          // the chooser
  };
  for (const row& r : rows) {
    kit::os::change_dir(dir.string());
    rw::reset();
    remove_exports();  // a new session over no earlier exports
    auto f = front();
    if (r.chooser) s.pick_file(r.input.string());
    bye();
    EXPECT_EQ(run(*f, r.args), 0);
    const fs::path stem = r.input.parent_path() / r.input.stem();
    EXPECT_TRUE(fs::exists(stem.string() + ".ind")) << stem;
    EXPECT_TRUE(fs::exists(stem.string() + ".ucp")) << stem;
    EXPECT_EQ(f->st->win.work_dir, r.input.parent_path().string() + "/");
    const auto lines = rw::scroll_lines(0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), " . input file        : " + r.input.filename().string()), lines.end());
    fs::remove(stem.string() + ".ind");
    fs::remove(stem.string() + ".ucp");
  }
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Select input BXR file:");
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).description, "BXR FILES");
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).patterns, "*.BXR;*.BXR04;*.in");
  EXPECT_TRUE(s.done());
}

TEST_F(bextral_window, a_name_with_two_dots) {
  put(dir / "abc.def.BXR", cubic_input(false));
  auto f = front();
  bye();
  EXPECT_EQ(run(*f, {"abc.def.BXR"}), 0);
  EXPECT_EQ(f->st->win.base_name, "abc");
  EXPECT_EQ(f->st->win.file_ext, "def.BXR");
  EXPECT_TRUE(fs::exists(dir / "abc.ind"));
  EXPECT_TRUE(fs::exists(dir / "abc_1.cry"));
}

TEST_F(bextral_window, a_cancelled_chooser_creates_nothing) {
  auto f = front();
  s.cancel();
  s.then([] { gui::user_button(dlg, 2); });  // the end box closed from its frame
  EXPECT_EQ(run(*f, {}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(f->ended);
  EXPECT_TRUE(fs::is_empty(dir));  // no listing, no settings file
  // With the button, the settings are written and nothing else.
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto g = front();
  s.cancel();
  bye();
  EXPECT_EQ(run(*g, {}), 0);
  EXPECT_TRUE(fs::exists(dir / "bextral.ini"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(bextral_window, input_errors_show_their_box_then_the_end_box) {
  auto f = front();
  s.answer(1, "ERROR OPENING");
  bye();
  EXPECT_EQ(run(*f, {"none.BXR"}), 1);
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, " ! ERROR OPENING THE " + (dir / "none.BXR").string() + " FILE !");
  EXPECT_EQ(s.boxes()[0].request.title, "BEXTRAL");
  EXPECT_FALSE(fs::exists(dir / "none.ind"));
  // An unreadable value on line 7 (the first observed line).
  put(dir / "bad.BXR", "bad\n6 2 1 0 0 0 0 0\n8 8 8 0 600 90 125\n1.540598 0 0 0\n0.03 5\n10.1\nx.y\n");
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto g = front();
  s.answer(1, "ERROR READING");
  bye();
  EXPECT_EQ(run(*g, {"bad.BXR"}), 1);
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[1].request.text, " ! ERROR READING THE " + (dir / "bad.BXR").string() + " FILE AT LINE  7!");
  EXPECT_TRUE(fs::exists(dir / "bad.ind"));  // as far as it was written
  EXPECT_TRUE(s.done());
}

TEST_F(bextral_window, the_end_box_closed_from_its_frame_ends_without_settings) {
  put(dir / "cub.BXR", cubic_input(false));
  auto f = front();
  s.then([] { gui::user_button(dlg, 2); });
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_TRUE(f->ended);
  EXPECT_FALSE(f->settings_written);
  EXPECT_FALSE(fs::exists(dir / "bextral.ini"));
  EXPECT_TRUE(fs::exists(dir / "cub.ucp"));
  // A settings file there stays as it was.
  put(dir / "bextral.ini", "x_pos = 0.3\n");
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto g = front();
  s.then([] { gui::user_button(dlg, 2); });
  run(*g, {"cub.BXR"});
  EXPECT_EQ(read_all(dir / "bextral.ini"), "x_pos = 0.3\n");
}

TEST_F(bextral_window, a_hand_edited_settings_file_keeps_its_lines_at_the_end_button) {
  put(dir / "cub.BXR", cubic_input(false));
  // The person's notes, an unknown key, CR LF line ends, a value another
  // window writes while this one runs.
  const std::string edited =
      "# my settings\r\n[BEXTRAL WINDOW]\r\nx_pos = 0.20\r\ncolour = blue\r\n[CRYSFIRE]\r\n"
      "create_CRY_input_file=n\r\n";
  put(dir / "bextral.ini", edited);
  auto f = front();
  s.then([&] { put(dir / "bextral.ini", edited + "irf_file=other.irf\r\n"); });
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_TRUE(f->settings_written);
  // Nothing changed in this session: the file as the other window left it.
  EXPECT_EQ(read_all(dir / "bextral.ini"), edited + "irf_file=other.irf\r\n");
}

TEST_F(bextral_window, settings_values_and_their_corrections) {
  struct row { const char* ini; float x, y, w, h; int answered, pcr, cry, expo; };
  const row rows[] = {
      {"X_POS = 0.6\n", 0.15f, 0.05f, 0.70f, 0.90f, 0, 0, 0, 0},
      {"x_pos=0.15\nwidth=-0.5\n", 0.15f, 0.05f, 0.5f, 0.90f, 0, 0, 0, 0},
      {"x_pos=0.15\nwidth=0.95\ny_pos=0.3\nheight=0.8\n", 0.15f, 0.3f, 0.85f, 0.7f, 0, 0, 0, 0},
      {"create_PCR_input_file=\n", 0.15f, 0.05f, 0.70f, 0.90f, 1, 0, 0, 0},
      {"Create_CRY_Input_File = Yes\ncreate_pcr_input_file=y\n", 0.15f, 0.05f, 0.70f, 0.90f, 1, 1, 1, 0},
      {"! create_CRY_input_file=y\n  # create_expo_input_file=y\n", 0.15f, 0.05f, 0.70f, 0.90f, 0, 0, 0, 0},
  };
  for (const row& r : rows) {
    put(dir / "bextral.ini", r.ini);
    auto f = front();
    get_setting_file_name(*f);
    EXPECT_EQ(f->setting_file_name, (dir / "bextral.ini").string());
    EXPECT_FLOAT_EQ(f->win_x, r.x) << r.ini;
    EXPECT_FLOAT_EQ(f->win_y, r.y) << r.ini;
    EXPECT_FLOAT_EQ(f->win_w, r.w) << r.ini;
    EXPECT_FLOAT_EQ(f->win_h, r.h) << r.ini;
    EXPECT_EQ(f->pcr_question_answered, r.answered) << r.ini;
    EXPECT_EQ(f->sv.create_pcr, r.pcr) << r.ini;
    EXPECT_EQ(f->create_cry, r.cry) << r.ini;
    EXPECT_EQ(f->create_expo, r.expo) << r.ini;
  }
  // Values keep their case and their whole text; a resolution file on disk
  // with a blank and capitals in its name is kept.
  fs::create_directories(dir / "My Runs");
  put(dir / "My Runs" / "D2B.IRF", "t\n0 0 0 0 0 0\n");
  put(dir / "bextral.ini", "irf_file=" + (dir / "My Runs" / "D2B.IRF").string() +
                               "\ncreate_expo_input_file=y\nspace_group= P 21/c\nstructure=Quartz Low\ncell_content=Si3 O6\n");
  auto f = front();
  get_setting_file_name(*f);
  EXPECT_EQ(f->sv.irf_file, (dir / "My Runs" / "D2B.IRF").string());
  EXPECT_EQ(f->sv.space_group, " P 21/c");
  EXPECT_EQ(f->sv.structure, "Quartz Low");
  EXPECT_EQ(f->sv.cell_content, "Si3 O6");
  const auto l = lines_of(bextral_ini_text(*f));
  EXPECT_EQ(l[10], "irf_file=" + (dir / "My Runs" / "D2B.IRF").string());
  EXPECT_EQ(l[17], "space_group= P 21/c");
  EXPECT_EQ(l[18], "structure=Quartz Low");
  // The triclinic time limit: read, kept when the file is rewritten; none by
  // default, for a value that is not positive, and in a file without it.
  for (const auto& [text, want] : std::vector<std::pair<std::string, float>>{
           {"[SEARCH]\ntriclinic_time_limit = 600\n", 600.0f},
           {"triclinic_time_limit=-5\n", 0.0f},
           {"x_pos = 0.2\n", 0.0f}}) {
    put(dir / "bextral.ini", text);
    auto t = front();
    get_setting_file_name(*t);
    EXPECT_FLOAT_EQ(t->st->win.tri_time_limit, want) << text;
    const std::string written = bextral_ini_text(*t);
    EXPECT_EQ(written.find("triclinic_time_limit =     600.0") != std::string::npos, want > 0) << written;
  }
  // A resolution file that is not there is forgotten.
  put(dir / "bextral.ini", "irf_file=/nowhere/x.irf\n");
  auto g = front();
  get_setting_file_name(*g);
  EXPECT_TRUE(g->sv.irf_file.empty());
  // A settings file that cannot be read: the defaults, not a 0 x 0 window.
  fs::remove(dir / "bextral.ini");
  fs::create_directories(dir / "bextral.ini");
  auto h = front();
  get_setting_file_name(*h);
  EXPECT_FLOAT_EQ(h->win_w, 0.70f);
  EXPECT_FLOAT_EQ(h->win_h, 0.45f);
  EXPECT_EQ(h->sv.create_pcr, 1);
  EXPECT_EQ(h->create_cry, 1);
}

TEST_F(bextral_window, settings_from_vexmira_and_back_there) {
  const fs::path vex = dir / "vexmira";
  fs::create_directories(vex);
  put(vex / "Bextral.INI", "x_pos = 0.25\ny_pos=0.1\nwidth=0.5\nheight=0.5\ncreate_CRY_input_file=n\n");
  kit::os::set_env("VEXMIRA", vex.string() + "/");
  put(dir / "cub.BXR", cubic_input(false));
  auto f = front();
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_EQ(f->setting_file_name, (vex / "Bextral.INI").string());
  const gui::window_rec* w = gui::window(0);
  rw::window_spec want;
  want.left = 0.25, want.top = 0.1, want.width = 0.5, want.height = 0.5;
  EXPECT_EQ(w->spec.x, rw::placement(want).x);
  EXPECT_EQ(w->spec.width, rw::placement(want).width);
  EXPECT_FALSE(fs::exists(dir / "cub_1.cry"));  // cell files off
  EXPECT_FALSE(fs::exists(dir / "bextral.ini"));
  // Nothing changed in the session: the file stays as the person wrote it.
  EXPECT_EQ(read_all(vex / "Bextral.INI"), "x_pos = 0.25\ny_pos=0.1\nwidth=0.5\nheight=0.5\ncreate_CRY_input_file=n\n");
}

// The control-file road: the question, the instrument, the EXPO values.
TEST_F(bextral_window, control_and_expo_files_through_their_dialogs) {
  put(dir / "cub.BXR", cubic_input(true));
  put(dir / "bextral.ini", "create_expo_input_file=y\ncreate_CRY_input_file=y\n");
  auto f = front();
  s.then([] {
     EXPECT_EQ(captions(dlg), (std::vector<std::string>{" Create PCR input files for Quorvel ?", "Yes", "No"}));
   })
      .button(dlg, 6)
      .then([] { EXPECT_EQ(gui::dialog(dlg)->title, "Select your diffractometer:"); })
      .radio(dlg, 1002)  // the conventional X-ray diffractometer, under its heading 1001
      .button(dlg, 1)
      .then([] {
        EXPECT_EQ(gui::dialog(dlg)->title, "Enter parameters for EXPO input file:");
        EXPECT_EQ(gui::get_text(dlg, 1004), "P M 3 M");  // the Laue symbol proposed
      })
      .type(dlg, 1002, "")
      .button(dlg, 1);
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_TRUE(s.done());
  const std::string pcr = read_all(dir / "cub_1.pcr");
  expect_golden("cubic_1.pcr", pcr);
  EXPECT_NE(pcr.find("Lau\xEB group"), std::string::npos);
  const auto p = lines_of(pcr);
  EXPECT_EQ(p[0], "COMM BEXTRAL solution (Automatic generated PCR file)");
  EXPECT_EQ(p.back(), "    0.00    0.00    0.00    0.00    0.00    0.00");
  expect_golden("cubic_1_expo.in", read_all(dir / "cub_1_expo.in"));
  const auto lines = rw::scroll_lines(0);
  EXPECT_NE(std::find(lines.begin(), lines.end(), " ==> cub_1.pcr file has been created (Quorvel input file)"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " ==> cub_1_expo.in file has been created (EXPO input file)"), lines.end());
  // The answers are kept for the next run, beside the person's own lines
  // (the cell content, the settings' default proposed and kept, needs no line).
  EXPECT_EQ(read_all(dir / "bextral.ini"),
            "create_expo_input_file=y\ncreate_CRY_input_file=y\n[QUORVEL]\ncreate_PCR_input_file=y\n[EXPO]\n"
            "space_group=P M 3 M\nstructure=expo structure\n");
}

TEST_F(bextral_window, answers_that_write_no_control_file) {
  put(dir / "cub.BXR", cubic_input(true));
  auto f = front();
  s.button(dlg, 7);  // No
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_FALSE(fs::exists(dir / "cub_1.pcr"));
  EXPECT_TRUE(fs::exists(dir / "cub_1.cry"));
  EXPECT_EQ(lines_of(read_all(dir / "bextral.ini"))[9], "create_PCR_input_file=n");
  // Next run: the question is not asked again.
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto g = front();
  bye();
  EXPECT_EQ(run(*g, {"cub.BXR"}), 0);
  EXPECT_TRUE(s.done());
  // Yes, then the instrument dialog cancelled: nothing written.
  fs::remove(dir / "bextral.ini");
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto h = front();
  s.button(dlg, 6).button(dlg, 2);
  bye();
  EXPECT_EQ(run(*h, {"cub.BXR"}), 0);
  EXPECT_FALSE(fs::exists(dir / "cub_1.pcr"));
  EXPECT_TRUE(s.done());
}

TEST_F(bextral_window, a_resolution_file_in_the_settings_asks_nothing) {
  put(dir / "d2b.irf", "D2B\nJOBT neutrons\nTHRG 5.0 0.05 160.0\nWAVE 1.594 1.594 0.0\nPROF 7\n 0.113 -0.208 0.223 0 0 0\n");
  put(dir / "bextral.ini", "create_PCR_input_file=y\nirf_file=" + (dir / "d2b.irf").string() + "\n");
  put(dir / "cub.BXR", cubic_input(true));
  // A zero shift known beforehand: the control file's Zero carries it.
  put(dir / "cub.BXR", cubic_input(true, "0.03 5 0 0.05 0"));
  auto f = front();
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_TRUE(s.done());  // no dialog at all
  const auto p = lines_of(read_all(dir / "cub_1.pcr"));
  expect_golden("cubic_irf_1.pcr", read_all(dir / "cub_1.pcr"));
  EXPECT_EQ(p[2].substr(0, 8), "   1   7");  // neutrons, profile 7
  EXPECT_EQ(p[11].size(), 69u);             // the angular range on the NCY line
  const auto zero = std::find(p.begin(), p.end(), "!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
  ASSERT_NE(zero, p.end());
  const std::string ucp = read_all(dir / "cub.ucp");
  const std::string sol = lines_of(ucp).at(6);
  const float shift = std::stof(sol.substr(74, 13));
  EXPECT_NEAR(shift, 0.05f, 1e-4);  // the pass's whole correction
  EXPECT_EQ((zero + 1)->substr(0, 8), fline("(F8.4)", -shift));
}

TEST_F(bextral_window, failures_to_write_are_reported) {
  put(dir / "cub.BXR", cubic_input(false));
  fs::create_directories(dir / "cub_1.cry");  // no file can take that name
  auto f = front();
  s.answer(1, "ERROR WRITING");
  bye();
  EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
  EXPECT_EQ(s.boxes().at(0).request.text,
            " ! ERROR WRITING THE " + (dir / "cub_1.cry").string() + " FILE !\n Is a directory");
  // The listing cannot be created: fatal.
  fs::create_directories(dir / "lst.ind");
  put(dir / "lst.BXR", cubic_input(false));
  rw::reset();
  remove_exports();  // a new session over no earlier exports
  auto g = front();
  s.answer(1, "ERROR OPENING");
  bye();
  EXPECT_EQ(run(*g, {"lst.BXR"}), 1);
  EXPECT_EQ(s.boxes().at(1).request.text, " ! ERROR OPENING THE " + (dir / "lst.ind").string() + " FILE !");
  EXPECT_FALSE(fs::exists(dir / "lst.ucp"));
  EXPECT_TRUE(s.done());
}

// The export files from a .ucp written here.
std::string ucp_with(const std::vector<std::string>& solutions, int instrm = 0) {
  std::string s = " BEXTRAL CONDENSED RESULTS: \n   . input  file: x\n   . output file: x.ind\n";
  s += fline("('   . INSTRM:',I3)", instrm) + "\n";
  s += "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift       M(N)       F(N)"
       "       N     IMP\n";
  s += std::string(125, '-') + "\n";
  for (const auto& l : solutions) s += l + "\n";
  return s;
}
std::string solution(const char* system, float a, float b, float c, float al, float be, float ga, float zero) {
  return fline("(3F8.4,3F8.3,4X,A8,F11.2,5X,F8.4,1X,F10.1,1X,F10.1,2I8)", a, b, c, al, be, ga, system, 123.45f, zero,
               20.0f, 30.0f, 20, 0);
}

TEST_F(bextral_window, cell_files_and_summary) {
  std::vector<std::string> sols = {solution("Hexag.", 3.2498f, 3.2498f, 5.2066f, 90, 90, 120, 0.02f),
                                   solution("Monocl.", 7.1f, 9.3f, 8.2f, 90, 104.5f, 90, -0.01f),
                                   solution("Odd.", 5, 6, 7, 90, 90, 90, 0)};
  put(dir / "h.ucp", ucp_with(sols));
  auto f = front();
  f->create_cry = 1;
  const std::string base = (dir / "h").string();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  const auto hexa = lines_of(read_all(dir / "h_1.cry"));
  ASSERT_EQ(hexa.size(), 4u);
  EXPECT_EQ(hexa[0], "Bextral solution: 1 (Automatic generated CRY file)");
  EXPECT_EQ(hexa[1], "HEXA");
  EXPECT_EQ(hexa[2], "P6/MMM");
  EXPECT_EQ(hexa[3], "    3.2498    3.2498    5.2066   90.0000   90.0000  120.0000");
  // An unknown word: no code line, the Laue symbol of the solution before.
  const auto odd = lines_of(read_all(dir / "h_3.cry"));
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[1], "P2/M");
  const auto sum = lines_of(read_all(dir / "h_bextral_cell.sum"));
  ASSERT_EQ(sum.size(), 3u);
  EXPECT_EQ(sum[0], " 0    0.02    123.450  1.00 P    BEXTRALC 27/12/26 09:05:07          3.2498   3.2498   5.2066"
                    "  90.000  90.000 120.000");
  EXPECT_EQ(sum[1].substr(2, 8), "   -0.01");  // the zero as in the .ucp
  // With the cell files off, the .ucp is not even opened.
  fs::remove(dir / "h.ucp");
  f->create_cry = 0;
  remove_exports();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  EXPECT_TRUE(s.boxes().empty());
  // Solution numbers go on counting past 99.
  std::vector<std::string> many(101, solution("Cubic", 4, 4, 4, 90, 90, 90, 0));
  put(dir / "h.ucp", ucp_with(many));
  f->create_cry = 1;
  remove_exports();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  EXPECT_TRUE(fs::exists(dir / "h_100.cry"));
  EXPECT_EQ(lines_of(read_all(dir / "h_101.cry"))[0], "Bextral solution: 101 (Automatic generated CRY file)");
  EXPECT_EQ(lines_of(read_all(dir / "h_bextral_cell.sum")).size(), 101u);
  // A head whose fifth line holds a number in parentheses gives the first field.
  std::string head = ucp_with({solution("Cubic", 4, 4, 4, 90, 90, 90, 0)});
  head.replace(head.find("    a(A)"), 8, "  (12)  ");
  put(dir / "h.ucp", head);
  remove_exports();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  EXPECT_EQ(read_all(dir / "h_bextral_cell.sum").substr(0, 2), "12");
  // No solution line: an empty summary, no error.
  put(dir / "h.ucp", ucp_with({}));
  remove_exports();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  EXPECT_FALSE(f->st->win.stopped);
  EXPECT_EQ(read_all(dir / "h_bextral_cell.sum"), "");
  // A solution line that is none is reported with its line number.
  put(dir / "h.ucp", ucp_with({solution("Cubic", 4, 4, 4, 90, 90, 90, 0), "  garbage"}));
  remove_exports();
  creation_fichiers_cry(*f, base, static_cast<int>(base.size()));
  EXPECT_TRUE(f->st->win.stopped);
  EXPECT_EQ(f->st->win.boxes.back(), " ! ERROR READING THE " + base + ".ucp FILE AT LINE  8!");
}

TEST_F(bextral_window, control_files_from_the_ucp) {
  put(dir / "h.ucp", ucp_with({solution("Tetrag.", 4.5937f, 4.5937f, 2.9587f, 90, 90, 90, 0.02f),
                               solution("Orthorh.", 4, 5, 6, 90, 90, 90, 0)}, 3));
  auto f = front();
  f->pcr_question_answered = 1;
  f->sv.create_pcr = 1;
  f->st->win.obs_wave = 1.540598f;
  const std::string base = (dir / "h").string();
  s.radio(dlg, 1003).button(dlg, 1);  // synchrotron
  creation_fichiers_pcr(*f, base, static_cast<int>(base.size()));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(f->st->win.instrm, 3);
  const auto p1 = lines_of(read_all(dir / "h_1.pcr"));
  const auto z = std::find(p1.begin(), p1.end(), "!  Zero   Code   Sycos    Code   Sysin    Code  Lambda     Code");
  ASSERT_NE(z, p1.end());
  EXPECT_EQ((z + 1)->substr(0, 8), " -0.0200");
  EXPECT_EQ(p1[5].substr(40, 4), "   3");  // Ins: the instrument code of the .ucp
  std::string laue2;
  for (const auto& l2 : lines_of(read_all(dir / "h_2.pcr")))
    if (l2.find("<--Space group symbol") != std::string::npos) laue2 = l2;
  EXPECT_EQ(laue2, "P M M M" + std::string(25 + 10, ' ') + "<--Space group symbol");
  const auto& l = f->st->win.lines;
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "");
  EXPECT_EQ(l[1], " ==> h_1.pcr file has been created (Quorvel input file)");
  EXPECT_EQ(l[2], "");
  // A line that is no solution: its number in the box, the run is over.
  put(dir / "h.ucp", ucp_with({"x y z"}));
  auto g = front();
  g->pcr_question_answered = 1;
  g->sv.create_pcr = 1;
  s.radio(dlg, 1003).button(dlg, 1);
  creation_fichiers_pcr(*g, base, static_cast<int>(base.size()));
  EXPECT_TRUE(g->st->win.stopped);
  EXPECT_EQ(g->st->win.boxes.back(), " ! ERROR READING THE " + base + ".ucp FILE AT LINE  7!");
}

TEST_F(bextral_window, control_file_layouts_by_instrument_and_background) {
  auto f = front();
  windows_module& w = f->st->win;
  w.obs_wave = 1.540598f;
  w.nread = 3;
  w.obs_pos[1] = 20, w.obs_pos[2] = 30, w.obs_pos[3] = 60;
  w.obs_val[1] = 100, w.obs_val[2] = 110, w.obs_val[3] = 120;
  w.instrm = 0;
  f->cell[1] = f->cell[2] = f->cell[3] = 4.12f;
  f->cell[4] = f->cell[5] = f->cell[6] = 90;
  f->zero = 0.02f;
  laue_class("Cubic", f->sv.laue_symbol);
  const std::string base = (dir / "x").string();
  // Without a points file the observed positions are the background.
  get_background_points(*f, base, static_cast<int>(base.size()));
  EXPECT_EQ(f->has_background, 1);
  auto p = lines_of(fichier_pcr_text(*f, 0, 1));
  EXPECT_EQ(p[2], "   0   5   1   3   2   0   1   1   0   0   1   0   0   0   0   0   0   0   1");
  EXPECT_EQ(p[15], "       20.000      100.000");
  EXPECT_EQ(p[21], "        0.00       16.00");  // 20 - 0.1 * (60 - 20)
  EXPECT_EQ(p[22], "       64.00      180.00");
  EXPECT_EQ(p[27].substr(0, 8), " -0.0200");  // Zero: the shift with its sign changed
  const auto scale = std::find_if(p.begin(), p.end(), [](const std::string& l) { return l.rfind("!  Scale", 0) == 0; });
  ASSERT_NE(scale, p.end());
  EXPECT_EQ((scale + 1)->substr(0, 18), ".10000E-03    0.25");  // X-rays: exponent form
  EXPECT_EQ((scale + 4)->substr(0, 24), "  0.0080 -0.0080  0.0090");
  // Neutrons, H73; a points file of comments only: no points, the coefficients.
  put(dir / "x_background.xy", "! points\n# none\n");
  f->has_background = 0;
  get_background_points(*f, base, static_cast<int>(base.size()));
  EXPECT_EQ(f->has_background, 0);
  p = lines_of(fichier_pcr_text(*f, 1, 2));
  EXPECT_EQ(p[2], "   1   0   1   0   2   0   1   1   0   0    1   0   0   0   0   0   0   0   1");
  EXPECT_NE(std::find(p.begin(), p.end(), "! Background coefficients"), p.end());
  const auto sc = std::find_if(p.begin(), p.end(), [](const std::string& l) { return l.rfind("!  Scale", 0) == 0; });
  EXPECT_EQ((sc + 1)->substr(0, 18), "1.0000        0.00");
  EXPECT_EQ((sc + 4)->substr(0, 24), "  0.8100 -0.2800  0.0800");
  // U, V, W of every choice (the user's own values for the own choices).
  f->sv.user_u = 0.5f, f->sv.user_v = -0.25f, f->sv.user_w = 0.125f;
  struct uvw_row { int radiation, choice; const char* line; };
  const uvw_row uvw_rows[] = {{0, 1, "  0.0080 -0.0080  0.0090"}, {0, 2, "  0.0000  0.0000  0.0020"},
                              {0, 3, "  0.5000 -0.2500  0.1250"}, {1, 1, "  0.1130 -0.2080  0.2230"},
                              {1, 2, "  0.8100 -0.2800  0.0800"}, {1, 3, "  0.3060 -0.4680  0.2360"},
                              {1, 4, "  0.0860 -0.2290  0.2540"}, {1, 5, "  0.5000 -0.2500  0.1250"}};
  for (const uvw_row& r : uvw_rows) {
    const auto q = lines_of(fichier_pcr_text(*f, r.radiation, r.choice));
    const auto u = std::find(q.begin(), q.end(), "!      U       V       W         X         Y     GauSiz   LorSiz Size-Model");
    ASSERT_NE(u, q.end());
    EXPECT_EQ((u + 1)->substr(0, 24), r.line) << r.radiation << " " << r.choice;
  }
  // The first excluded region ends at 0.1 when it would end at 0 or below.
  w.obs_pos[1] = 10, w.obs_pos[2] = 60, w.obs_pos[3] = 110;
  p = lines_of(fichier_pcr_text(*f, 0, 1));
  const auto ex = std::find(p.begin(), p.end(), "! Excluded regions (LowT  HighT)");
  ASSERT_NE(ex, p.end());
  EXPECT_EQ(*(ex + 1), "        0.00        0.10");
  EXPECT_EQ(*(ex + 2), "      120.00      180.00");
  // A points file: its points; a bad line is a reading error.
  put(dir / "x_background.xy", "! 2theta  y\n 10.0 55.5\n\n 170 60\n");
  get_background_points(*f, base, static_cast<int>(base.size()));
  ASSERT_EQ(f->background_x.size(), 2u);
  EXPECT_FLOAT_EQ(f->background_y[1], 60);
  put(dir / "x_background.xy", "10 20\nten 30\n");
  get_background_points(*f, base, static_cast<int>(base.size()));
  EXPECT_TRUE(w.stopped);
  EXPECT_EQ(w.boxes.back(), " ! ERROR READING THE " + base + "_background.xy FILE AT LINE  2!");
}

TEST(bextral_exports, laue_symbols_and_blanks) {
  struct row { const char* word; const char* symbol; };
  const row rows[] = {{"Cubic", "P M 3 M"}, {"Tetrag.", "P 4/M M M"}, {"Hexag.", "P 6/M M M"},
                      {"Orthorh.", "P M M M"}, {"Monocl.", "P 2/M"}, {"Tricl.   ", "P -1"}};
  for (const row& r : rows) {
    std::string s = "before";
    laue_class(r.word, s);
    EXPECT_EQ(s, r.symbol) << r.word;
  }
  std::string s = "kept";
  laue_class("cubic", s);  // case-sensitive
  EXPECT_EQ(s, "kept");
  std::string t = "P 6/M M M   ";
  chaine_sans_blanc(t, static_cast<int>(t.size()));
  EXPECT_EQ(t, std::string("P6/MMM") + std::string(6, ' '));
}

TEST(bextral_exports, expo_file_layout) {
  auto f = new_bextral_front();
  f->sv.structure = "quartz";
  f->sv.space_group = "P 31 2 1";
  f->sv.cell_content = "Si3 O6";
  f->cell[1] = f->cell[2] = 4.9134f, f->cell[3] = 5.4052f;
  f->cell[4] = f->cell[5] = 90, f->cell[6] = 120;
  const auto l = lines_of(expo_text(*f, 1.540598f));
  ASSERT_EQ(l.size(), 10u);
  EXPECT_EQ(l[0], "%struct  quartz");
  EXPECT_EQ(l[1], "%job     quartz");
  EXPECT_EQ(l[4], "   cont  Si3 O6");
  EXPECT_EQ(l[5], "   wave   1.540598");
  EXPECT_EQ(l[6], "   cell     4.913400   4.913400   5.405200  90.000000  90.000000 120.000000");
  EXPECT_EQ(l[7], "   space P 31 2 1");
  EXPECT_EQ(l[9], "%continue");
}

// The window repaints during a long search that shows no line, when the
// keep_alive clock says 25 ms have passed since the last line or repaint. The
// test's clock: the search's time stands still unless the test moves it on.
TEST(bextral_keep_alive, repaints_between_lines) {
  struct probe {
    long long now = 1000;
    int repaints = 0;
  } pr;
  windows_module w;
  w.ctx = &pr;
  w.clock_ms = [](void* c) { return static_cast<probe*>(c)->now; };
  w.on_idle = [](void* c) { ++static_cast<probe*>(c)->repaints; };
  w.on_line = [](void*, std::string_view) {};
  keep_alive(w);
  EXPECT_EQ(pr.repaints, 1);
  keep_alive(w);  // at once again: not yet
  pr.now += 24;
  keep_alive(w);  // nor 24 ms later
  EXPECT_EQ(pr.repaints, 1);
  pr.now += 1;
  keep_alive(w);
  EXPECT_EQ(pr.repaints, 2);
  // A line shown counts as a repaint: the next one is 25 ms after it.
  pr.now += 20;
  mess(w, "a line");
  pr.now += 20;
  keep_alive(w);
  EXPECT_EQ(pr.repaints, 2);
  pr.now += 5;
  keep_alive(w);
  EXPECT_EQ(pr.repaints, 3);
}

// A triclinic search of a cell: the stage shows few lines for a long time, and
// its loops ask for repaints all along, on the program's own thread (worker 0
// of the runner is that thread). With a clock on which 25 ms pass at every
// reading, each keep_alive call repaints, so the calls are counted between
// the lines the stage writes. How many depends on the share of the rows the
// program's thread explores itself (it repaints at every F box of those), so
// on the machine's load; at least one comes with every first-level row,
// explored there or taken over from a worker (the window's count of the rows
// tested is read at every repaint and line), and the two long stretches of
// work without a line hold over 500 rows each.
TEST(bextral_keep_alive, the_triclinic_stage_repaints_all_along_on_the_programs_thread) {
  const bextral_test::cell x{5.5, 6.7, 7.9, 80, 95, 103};
  const auto t = bextral_test::two_thetas(x, 1.540598, 22);
  const std::string path = bextral_test::scratch("keep_alive.bxr");
  bextral_test::write_file(path, bextral_test::bxr_text(t, 20, "0 0 0 0 0 1", "0.02 5"));
  for (const int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    set_runner_threads(threads);
    auto st = new_dichotomy_state();
    struct probe {
      // Read by the workers too (their time limit): one reading, 25 ms.
      std::atomic<long long> now{0};
      std::thread::id program = std::this_thread::get_id();
      int elsewhere = 0, lines = 0, progress = 0;
      std::vector<int> between;     // repaints between line n and line n + 1, at n
      std::vector<long long> rows;  // rows tested between them
      long long rows_seen = 0;      // the window's count when last looked at (a domain starts at 0)
      const windows_module* win = nullptr;
      // The rows tested since the count was last looked at, added to stretch n.
      void count_rows(std::size_t n) {
        const long long now = win->tri_rows;
        if (rows.size() <= n) rows.resize(n + 1);
        rows[n] += now >= rows_seen ? now - rows_seen : now;
        rows_seen = now;
      }
    } pr;
    pr.win = &st->win;
    st->win.ctx = &pr;
    st->win.clock_ms = [](void* c) { return static_cast<probe*>(c)->now.fetch_add(25) + 25; };
    st->win.on_line = [](void* c, std::string_view l) {
      auto& p = *static_cast<probe*>(c);
      // The progress lines of a long domain come with the clock, not counted.
      if (l.find("ROWS OF BOXES TESTED") != std::string_view::npos) {
        ++p.progress;
        return;
      }
      p.count_rows(static_cast<std::size_t>(p.lines));
      ++p.lines;
    };
    st->win.on_idle = [](void* c) {
      auto& p = *static_cast<probe*>(c);
      if (std::this_thread::get_id() != p.program) ++p.elsewhere;
      const auto n = static_cast<std::size_t>(p.lines);
      if (p.between.size() <= n) p.between.resize(n + 1);
      ++p.between[n];
      p.count_rows(n);
    };
    bxr_input in;
    ASSERT_TRUE(read_input(*st, path, in));
    search_driver(*st, in);
    set_runner_threads(0);
    EXPECT_EQ(pr.elsewhere, 0);
    std::vector<long long> sorted = pr.rows;
    std::sort(sorted.rbegin(), sorted.rend());
    std::string seen;
    for (std::size_t i = 0; i < pr.between.size(); ++i)
      if (pr.between[i])
        seen += " " + std::to_string(i) + ":" + std::to_string(pr.between[i]) + "/" + std::to_string(pr.rows[i]);
    // A repaint comes between any two rows, wherever they were explored.
    for (std::size_t i = 0; i < pr.between.size() && i < pr.rows.size(); ++i)
      EXPECT_GE(pr.between[i] + 1, pr.rows[i]) << "after line " << i << ", repaints/rows after line n:" << seen;
    EXPECT_EQ(pr.lines, 18);
    // This clock runs 25 ms a call: the domain's progress lines, one per 10 s.
    EXPECT_GT(pr.progress, 0);
    // The two long stretches (the batches of rows).
    ASSERT_GE(sorted.size(), 2u) << seen;
    EXPECT_GE(sorted[1], 500) << pr.lines << " lines, repaints/rows after line n:" << seen;
  }
  std::remove(path.c_str());
}

}  // namespace

namespace {
// The input as the plotters write it from a peak search: its two head lines,
// the data file, the instrument, each line with its position, intensity and
// background; the error line's last value is ISUP 2 (the older plotter) or
// 0 (Vexmira-2006's "OPTIMIZE").
std::string searched_input(int last_value) {
  const auto t = bextral_test::two_thetas({5.4309, 5.4309, 5.4309, 90, 90, 90}, 1.5406, 21);
  std::string s = "# Input file for BEXTRAL (created by Vexmira)\n# created by Vexmira: 27-12-2026  at 09:05:07\n"
                  "! DATA FILE: cub.xy\n! INSTRM: 10\n  BEXTRAL input parameters:\n";
  s += ffmt("(8(1X,I3),22X,A)", 20, 2, 1, 0, 0, 0, 0, 0, "! N,ITYPE,JC,JT,JH,JO,JM,JTR ");
  s += " 25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n";
  s += "  1.54060    0.000    0.000    0.000                  ! WAVE,POIMOL,DENS,DELDEN\n";
  s += ffmt("(2(1X,F8.3),4(1X,I3),20X,A)", 0.03f, 10.0f, 0, 0, 1, last_value,
            "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP");
  for (std::size_t i = 0; i < t.size(); ++i)
    s += ffmt("(3(2X,F12.5))", static_cast<float>(t[i]), 1000.0f + 10.0f * static_cast<float>(i),
              200.0f - 5.0f * static_cast<float>(i));
  return s;
}
}  // namespace

// The control file of a searched peak list: each peak's background, as the
// input gives it, is a background point of the control file, whichever
// plotter wrote the input.
TEST_F(bextral_window, the_control_file_takes_the_backgrounds_of_the_input) {
  for (int last_value : {2, 0}) {
    SCOPED_TRACE(last_value);
    rw::reset();
    remove_exports();  // a new session over no earlier exports
    fs::remove(dir / "cub_1.pcr");
    fs::remove(dir / "bextral.ini");
    put(dir / "cub.bxr04", searched_input(last_value));
    auto f = front();
    s.button(dlg, 6).radio(dlg, 1002).button(dlg, 1);
    bye();
    EXPECT_EQ(run(*f, {"cub.bxr04"}), 0);
    EXPECT_TRUE(s.done());
    const auto p = lines_of(read_all(dir / "cub_1.pcr"));
    const auto head = std::find(p.begin(), p.end(), "!  2Theta/TOF   Background");
    ASSERT_NE(head, p.end());
    const auto t = bextral_test::two_thetas({5.4309, 5.4309, 5.4309, 90, 90, 90}, 1.5406, 21);
    ASSERT_LE(static_cast<std::size_t>(head - p.begin()) + 1 + t.size(), p.size());
    for (std::size_t i = 0; i < t.size(); ++i)
      EXPECT_EQ(*(head + 1 + static_cast<std::ptrdiff_t>(i)),
                ffmt("(2F13.3)", static_cast<float>(t[i]), 200.0f - 5.0f * static_cast<float>(i)).substr(0, 26))
          << i;
  }
}

// Exports over files the person edited (an earlier run's control and cell
// files, changed by hand): each is replaced only after Yes to the question
// naming it, on every run; the settings file the first run writes remembers
// the answer to "Create PCR input files", never this one.
TEST_F(bextral_window, edited_exports_are_replaced_only_after_a_question_each_run) {
  put(dir / "cub.BXR", cubic_input(true));
  const std::string edited_pcr = "COMM my own control file\n", edited_cry = "my cell\n";
  put(dir / "cub_1.pcr", edited_pcr);
  put(dir / "cub_1.cry", edited_cry);
  struct round {
    const char* name;
    bool ask_create;        // no settings file yet: "Create PCR input files for Quorvel ?"
    int pcr_answer, cry_answer;  // 1 Yes, 2 No
  };
  const round rounds[] = {
      {"first run, both kept", true, 2, 2},
      {"with the settings of the first, the cell file replaced", false, 2, 1},
      {"again, the control file replaced", false, 1, 2},
  };
  for (const round& r : rounds) {
    SCOPED_TRACE(r.name);
    rw::reset();
    const std::size_t boxes = s.boxes().size();
    auto f = front();
    if (r.ask_create) s.button(dlg, 6);
    s.radio(dlg, 1002).button(dlg, 1);  // the conventional X-ray diffractometer
    s.answer(r.pcr_answer, "cub_1.pcr already exists: replace it ?");
    s.answer(r.cry_answer, "cub_1.cry already exists: replace it ?");
    bye();
    EXPECT_EQ(run(*f, {"cub.BXR"}), 0);
    ASSERT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), boxes + 2);
    for (std::size_t k = boxes; k < boxes + 2; ++k) {
      EXPECT_EQ(s.boxes()[k].request.title, "BEXTRAL");
      EXPECT_EQ(s.boxes()[k].request.buttons, gui::box_buttons::yes_no);
    }
    const std::string pcr = read_all(dir / "cub_1.pcr"), cry = read_all(dir / "cub_1.cry");
    if (r.pcr_answer == 2) EXPECT_EQ(pcr, edited_pcr);
    else expect_golden("cubic_1.pcr", pcr);
    if (r.cry_answer == 2) EXPECT_EQ(cry, edited_cry);
    else EXPECT_EQ(lines_of(cry).at(0), "Bextral solution: 1 (Automatic generated CRY file)");
    const auto lines = rw::scroll_lines(0);
    EXPECT_EQ(std::find(lines.begin(), lines.end(), " ==> cub_1.pcr file has been created (Quorvel input file)") !=
                  lines.end(),
              r.pcr_answer == 1);
    EXPECT_EQ(lines_of(read_all(dir / "bextral.ini")).at(9), "create_PCR_input_file=y");
    if (r.pcr_answer == 1) put(dir / "cub_1.pcr", edited_pcr);
    if (r.cry_answer == 1) put(dir / "cub_1.cry", edited_cry);
  }
}
