// Plinnar in its windows on the scripted model: the banner and the "==>"
// lines, the open dialog, the settings file's bounds and keys, Courier 8, the
// info window on first use, the end dialog and the settings it writes, the
// abnormal ends, and the two windows of a cubic run.
#include "indexing/trial/plinnar_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/fixed_text.h"
#include "base/paths.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

using namespace plinnar;
namespace fs = std::filesystem;
namespace gui = kit::gui;
namespace rw = kit::rw;

namespace {

constexpr int dlg = rw::first_dialog_id;

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Cubic lines, a = 6 A, as sin²θ.
std::string cubic_input() {
  const float A = 1.5405981f * 1.5405981f / 144;
  std::string t = "CUBIC TEST CELL\n";
  char b[32];
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) {
    std::snprintf(b, sizeof b, "%12.7f\n", static_cast<double>(A * float(n)));
    t += b;
  }
  return t + "0.0\nCHOICE=0,VOL=800.,END*\n";
}

// The boxes of the export after a run whose input has no plotter header: the
// warning, the CRY file and the cell summary.
kit::model::script& export_boxes(kit::model::script& s) {
  return s.answer(1, "A solution has been found").answer(1, "_plinnar.cry").answer(1, "_plinnar_cell.sum");
}

class plinnar_window : public ::testing::Test {
 protected:
  kit::model::script s;
  fs::path dir;
  std::string home;
  void SetUp() override {
    rw::reset();
    home = kit::os::cwd();
    kit::os::set_env("VEXMIRA", "");
    dir = fs::temp_directory_path() / ("plinnar_window_" + std::to_string(::getpid()) + "_" +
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
  std::string write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  static std::vector<std::string> captions(int d) {
    std::vector<std::string> out;
    for (const auto& f : gui::dialog(d)->fields) out.push_back(f.text);
    return out;
  }
};

}  // namespace

TEST_F(plinnar_window, CubicRunWithItsWindowsAndTheEndDialog) {
  const std::string path = write("cubic.inp", cubic_input());
  std::vector<std::string> end_captions;
  std::string end_title;
  export_boxes(s).then([&] {
     end_captions = captions(dlg);
     end_title = gui::dialog(dlg)->title;
   }).button(dlg, 1);
  plinnar_run run;
  plinnar_front_end fe;
  EXPECT_EQ(plinnar_window_main(path, &run, &fe), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(end_title, "Plinnar program");
  EXPECT_EQ(end_captions, (std::vector<std::string>{"Normal end of Plinnar", "", "Bye !"}));
  EXPECT_TRUE(fe.bye);

  // The main window: title, place and size of the defaults, Courier 8.
  const gui::window_rec* w = gui::window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, "Plinnar");
  EXPECT_EQ(w->spec.x, 240);  // 0.15, 0.05, 0.70 and 0.45 of the model's 1600 x 1200 screen
  EXPECT_EQ(w->spec.y, 60);
  EXPECT_EQ(w->spec.width, 1120);
  EXPECT_EQ(w->spec.height, 540);
  EXPECT_EQ(rw::font_data(fe.font).face, "Courier");
  EXPECT_EQ(rw::font_data(fe.font).size, 8);

  const std::string d = dir.string() + "/";
  const std::vector<std::string> main_golden = {
      "     **********************************************",
      "     **          Program Plinnar:                **",
      "     **   TRIAL AND ERROR PROGRAM FOR INDEXING   **",
      "     **         OF UNKNOWN POWDER PATTERNS       **",
      "     **********************************************",
      "       Trial and error indexing after P.-E. Werner",
      "       Department of Structural Chemistry, Stockholm",
      "",
      "       Window version of the Talvanor suite",
      "",
      "",
      "  ==> INPUT file:             cubic.inp",
      "  ==> OUTPUT FILE:            " + d + "cubic.out",
      "  ==> CONDENSED OUTPUT file:  " + d + "cubic.cnd",
      "",
      "  ==> Working directory:      \"" + d + "\"",
      "",
      " OPTIMIZED CODE - VERSION JANUARY 1990",
      "",
      " LINE NUMBER=  4 SHOULD NOT BE INCLUDED IN THE Plinnar",
      " BASE LINE SETS. SINE SQUARE THETA FOR THIS LINE =  4",
      " TIMES SINE SQUARE THETA FOR LINE NUMBER =  1",
      " LINE NUMBER=  4 WILL BE SKIPPED IN THE TRIAL PHASE.",
      // Numbered in the input's count: 8 = 4 x 2 is input line 7, 9 = 9 x 1 line 8.
      " LINE NUMBER=  7 SHOULD NOT BE INCLUDED IN THE Plinnar",
      " BASE LINE SETS. SINE SQUARE THETA FOR THIS LINE =  4",
      " TIMES SINE SQUARE THETA FOR LINE NUMBER =  2",
      " LINE NUMBER=  7 WILL BE SKIPPED IN THE TRIAL PHASE.",
      " LINE NUMBER=  8 SHOULD NOT BE INCLUDED IN THE Plinnar",
      " BASE LINE SETS. SINE SQUARE THETA FOR THIS LINE =  9",
      " TIMES SINE SQUARE THETA FOR LINE NUMBER =  1",
      " LINE NUMBER=  8 WILL BE SKIPPED IN THE TRIAL PHASE.",
      " ** CUBIC TEST ********************* MAX. VOLUME=  800.",
      "",
      " ***** YOU HAVE GOT AN INTERESTING RESULT !!! *****",
      " ***** PRINT ONLY THE CONDENSED OUTPUT FILE   *****",
      " ***** SAVE PAPER....DO NOT PRINT THE BIG OUTPUT FILE. *****",
      "",
  };
  EXPECT_EQ(rw::scroll_lines(0), main_golden);

  // The info window, opened on first use, mirrors the condensed listing from
  // the acceptance on (the refined block without its leading blank column).
  ASSERT_GE(fe.info_window, 1);
  const gui::window_rec* iw = gui::window(fe.info_window);
  ASSERT_NE(iw, nullptr);
  EXPECT_EQ(iw->spec.title, "Condensed output:");
  EXPECT_EQ(iw->spec.x, 320);
  EXPECT_EQ(iw->spec.y, 660);
  EXPECT_EQ(iw->spec.width, 960);
  EXPECT_EQ(iw->spec.height, 480);
  const auto info = rw::scroll_lines(fe.info_window);
  const auto cnd = split_lines(read(dir / "cubic.cnd"));
  auto from = [](const std::vector<std::string>& v, const std::string& first) {
    auto it = std::find_if(v.begin(), v.end(), [&](const std::string& l) { return l.rfind(first, 0) == 0; });
    return std::vector<std::string>(it, v.end());
  };
  std::vector<std::string> want;
  for (std::string l : from(cnd, " THIS MAY BE THE SOLUTION")) {
    for (const char* refined : {"   NUMBER OF SINGLE", "   TOTAL NUMBER", "   A =", "   B =", "   C =", "   UNIT CELL"})
      if (l.rfind(refined, 0) == 0) l.erase(0, 1);
    want.push_back(std::string(trim_right(l)));
  }
  EXPECT_EQ(from(info, " THIS MAY BE THE SOLUTION"), want);
  EXPECT_EQ(info.back(), "....OR PERHAPS THIS WAS THE BEST SOLUTION...");
  EXPECT_NE(std::find(info.begin(), info.end(), "  A =  6.000000  0.000000 A   ALFA = 90.000000  0.000000 DEG"),
            info.end());

  // "Bye !" wrote the settings file (none existed: the defaults).
  EXPECT_EQ(read(dir / "plinnar.ini"),
            "! Setting file for PLINNAR\n \n[PLINNAR_Window]\nx_pos = 0.15\ny_pos = 0.05\nwidth = 0.70\n"
            "height = 0.45\n \n[QUORVEL]\ncreate_PCR_input_file=y\n \n[CRYSFIRE]\ncreate_CRY_input_file=y\n"
            "[EXPO]\ncreate_expo_input_file=n\n!space_group=P 21 21 21\n!structure=struct\n"
            "!cell_content=C4 H9 O6 N1\n");
  // The listings on disk.
  EXPECT_EQ(read(dir / "cubic.out"), run.io.out);
  EXPECT_EQ(read(dir / "cubic.cnd"), run.io.cnd);
}

TEST_F(plinnar_window, TheOpenDialogAndItsCancel) {
  const std::string path = write("pick.INP", cubic_input());
  export_boxes(s.pick_file(path)).button(dlg, 1);
  plinnar_run run;
  EXPECT_EQ(plinnar_window_main(std::nullopt, &run), 0);
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Select input Plinnar file:");
  ASSERT_EQ(s.choosers()[0].request.filters.size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.filters[0].description, "Plinnar files");
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.INP");
  const auto lines = rw::scroll_lines(0);
  // The folder of a chosen file is shown without quotes.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ==> Working directory:      " + dir.string() + "/"), lines.end());
  EXPECT_TRUE(fs::exists(dir / "pick.cnd"));
}

TEST_F(plinnar_window, ABareFileNameNamesTheCurrentFolder) {
  write("bare.inp", cubic_input());
  export_boxes(s).button(dlg, 1);
  plinnar_run run;
  EXPECT_EQ(plinnar_window_main(std::string("bare.inp"), &run), 0);
  const auto lines = rw::scroll_lines(0);
  const std::string folder = fs::current_path().string() + "/";
  EXPECT_NE(std::find(lines.begin(), lines.end(), "  ==> Working directory:      \"" + folder + "\""), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "  ==> Working directory:      \"\""), lines.end());
}

TEST_F(plinnar_window, CancelledDialogOrMissingFileEndWithoutListings) {
  std::string title;
  s.cancel().then([&] { title = gui::dialog(dlg)->title; }).button(dlg, 1);
  EXPECT_EQ(plinnar_window_main(std::nullopt), 1);
  EXPECT_EQ(title, "Plinnar program");
  rw::reset();
  const std::string missing = (dir / "gone.inp").string();
  s.answer(1, "ERROR OPENING Plinnar INPUT FILE: " + missing).button(dlg, 1);
  EXPECT_EQ(plinnar_window_main(missing), 1);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(fs::exists(dir / "gone.out"));
  EXPECT_FALSE(fs::exists(dir / "gone.cnd"));
  // A reading error: its box, then the end dialog without export.
  rw::reset();
  const std::string cut = write("cut.inp", "CUT\n0.01\n0.02\n0.0\nCHOICE=0,\n");
  s.answer(1, " ! ERROR READING THE " + cut + " FILE AT LINE  5: THE FILE ENDS BEFORE THE END* CARD !").button(dlg, 1);
  EXPECT_EQ(plinnar_window_main(cut), 1);
  EXPECT_TRUE(s.done());
}

TEST_F(plinnar_window, AHandEditedSettingsFileKeepsItsLinesAtBye) {
  const std::string path = write("cubic.inp", cubic_input());
  // The person's notes, an unknown key, CR LF line ends; another window
  // changes a value while this one runs.
  const std::string edited =
      "# my settings\r\n[PLINNAR_Window]\r\nx_pos = 0.20\r\ncolour = blue\r\n[QUORVEL]\r\ncreate_PCR_input_file=y\r\n"
      "[CRYSFIRE]\r\ncreate_CRY_input_file=y\r\n";
  write("plinnar.ini", edited);
  const std::string other = edited + "IRF_file=other.irf\r\n";
  export_boxes(s).then([&] { write("plinnar.ini", other); }).button(dlg, 1);
  plinnar_front_end fe;
  EXPECT_EQ(plinnar_window_main(path, nullptr, &fe), 0);
  EXPECT_TRUE(fe.bye);
  EXPECT_EQ(read(dir / "plinnar.ini"), other);
}

TEST_F(plinnar_window, TheEndDialogClosedByItsFrameWritesNoSettings) {
  const std::string path = write("frame.inp", cubic_input());
  export_boxes(s).then([] { gui::user_button(dlg, 2); });
  plinnar_front_end fe;
  EXPECT_EQ(plinnar_window_main(path, nullptr, &fe), 0);
  EXPECT_FALSE(fe.bye);
  EXPECT_FALSE(fs::exists(dir / "plinnar.ini"));
}

TEST_F(plinnar_window, SettingsBoundsTable) {
  struct row {
    std::string text;
    float x, y, width, height;
  };
  const row rows[] = {
      {"x_pos = 0.6\n", 0.15f, 0.05f, 0.70f, 0.90f},                         // out of range; no width key
      {"x_pos = 0.1\nwidth = -0.5\n", 0.1f, 0.05f, 0.5f, 0.90f},           // made positive
      {"x_pos = 0.4\nwidth = 0.8\n", 0.4f, 0.05f, 0.6f, 0.90f},            // cut to the screen
      {"y_pos = 0.05\nheight = 0.99\n", 0.15f, 0.05f, 0.70f, 0.95f},
      {"X_POS = 0.3\nWidth=0.2\nY_Pos=0.1\nHEIGHT=0.3\n", 0.3f, 0.1f, 0.2f, 0.3f},  // keys in any case
      {"x_pos =\ny_pos = abc\n", 0.15f, 0.05f, 0.70f, 0.90f},              // no value, not a number
  };
  for (const auto& r : rows) {
    plinnar_settings st;
    settings_from_lines(st, split_lines(r.text));
    EXPECT_FLOAT_EQ(st.win_x, r.x) << r.text;
    EXPECT_FLOAT_EQ(st.win_y, r.y) << r.text;
    EXPECT_NEAR(st.win_width, r.width, 1e-6f) << r.text;
    EXPECT_NEAR(st.win_height, r.height, 1e-6f) << r.text;
  }
  // Through the window: x 0.4 with width 0.8 opens 0.6 wide.
  write("plinnar.ini", "x_pos = 0.4\nwidth = 0.8\ny_pos = 0.05\nheight = 0.99\n");
  plinnar_front_end fe;
  rw::initialize();
  creation_fenetre_principale(fe);
  EXPECT_EQ(gui::window(0)->spec.x, 640);
  EXPECT_EQ(gui::window(0)->spec.width, 960);
  EXPECT_EQ(gui::window(0)->spec.height, 1140);
  EXPECT_FALSE(rw::window_exists(1));  // the info window waits for its first line
  window_line(fe, 2, "first");
  EXPECT_TRUE(rw::window_exists(fe.info_window));
  EXPECT_EQ(rw::scroll_lines(fe.info_window), std::vector<std::string>{"first"});
}

TEST_F(plinnar_window, SettingsSwitchesAndValuesKeepTheirCase) {
  write("MyRes.IRF", "x\n");
  plinnar_settings st;
  st.settings_path = write("plinnar.ini",
                           "Create_Pcr_Input_File = y\nIRF_file= MyRes.IRF\ncreate_CRY_input_file=n\n"
                           "create_EXPO_input_file=Yes\n!structure=abc\nstructure= MyCell other\n"
                           "space_group=P 21 21 21\ncell_content=Fe2 O3\n");
  lecture_plinnar_ini(st);
  EXPECT_EQ(st.pcr_key_present, 1);
  EXPECT_EQ(st.create_pcr, 1);
  EXPECT_EQ(st.irf_file, "MyRes.IRF");
  EXPECT_EQ(st.create_cry, 0);
  EXPECT_EQ(st.create_expo, 1);
  EXPECT_EQ(st.expo_structure, "MyCell");
  EXPECT_EQ(st.expo_space_group, "P 21 21 21");
  EXPECT_EQ(st.expo_cell_content, "Fe2 O3");
  const std::string text = settings_text(st);
  EXPECT_NE(text.find("IRF_file=MyRes.IRF\n"), std::string::npos);
  EXPECT_NE(text.find("create_CRY_input_file=n\n[EXPO]\ncreate_expo_input_file=y\nspace_group=P 21 21 21\n"
                      "structure=MyCell\ncell_content=Fe2 O3\n"),
            std::string::npos);
  // A settings file without the switches turns them off; a missing IRF file
  // is dropped; without EXPO the values are not read.
  plinnar_settings off;
  off.settings_path = write("plinnar.ini", "IRF_file=none.irf\nstructure=xyz\n");
  lecture_plinnar_ini(off);
  EXPECT_EQ(off.pcr_key_present, 0);
  EXPECT_EQ(off.create_pcr, 0);
  EXPECT_EQ(off.create_cry, 0);
  EXPECT_EQ(off.irf_file, "");
  EXPECT_EQ(off.expo_structure, "struct");
  // Found in the folder named by VEXMIRA.
  fs::create_directories(dir / "vx");
  write("vx/plinnar.ini", "x_pos = 0.25\n");
  fs::remove(dir / "plinnar.ini");
  kit::os::set_env("VEXMIRA", (dir / "vx").string() + "/");
  plinnar_settings v;
  get_setting_file_name(v);
  EXPECT_FLOAT_EQ(v.win_x, 0.25f);
  EXPECT_EQ(fs::path(v.settings_path), dir / "vx" / "plinnar.ini");
}

// LIST on in the triclinic stage: a window line per counted trial, here some
// forty thousand (a triclinic list of the peak-list set, positive volume, IQ
// 12). Every one reaches the main window, in the order the run wrote it.
TEST_F(plinnar_window, TensOfThousandsOfListLinesAllInOrder) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  ASSERT_TRUE(f) << "indexing/data/peak_lists.txt";
  std::string line, name;
  std::string input = "aP_1_exact\n";
  int n = 0;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") in >> name;
    if (name != "aP_1_exact" || key.empty() || !std::isdigit(static_cast<unsigned char>(key[0]))) continue;
    if (++n <= 25) input += key + "\n";
  }
  ASSERT_EQ(n > 25, true);
  input += "0.0\nCHOICE=3,WAVE=1.540598,\nTRIC=1,MONO=0,VOL=1000.,LIST=1,IQ=12,CEM=25.,END*\n";
  const std::string path = write("many.inp", input);
  export_boxes(s).button(dlg, 1);
  plinnar_run run;
  plinnar_front_end fe;
  EXPECT_EQ(plinnar_window_main(path, &run, &fe), 0);
  EXPECT_TRUE(s.done());
  const auto shown = rw::scroll_lines(0);
  ASSERT_GT(run.io.main_window.size(), 10000u);
  ASSERT_EQ(shown.size(), run.io.main_window.size());
  std::size_t trials = 0;
  for (std::size_t i = 0; i < run.io.main_window.size(); ++i) {
    ASSERT_EQ(shown[i], trim_right(run.io.main_window[i])) << "line " << i;
    // A cell of the dominant-zone test ("K=") or a trial of the search.
    trials += shown[i].rfind("K=", 0) == 0 || shown[i].rfind("TRICL. K=", 0) == 0;
  }
  EXPECT_EQ(static_cast<int>(trials), run.ts.n_sol_triclinic);
  EXPECT_GT(trials, 10000u);
}
