// The command line: the forms of its arguments, the format numbers by
// extension, its refusals, and a file named on it drawn in the window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include <string>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

class command_line : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  std::vector<std::string> argv_store;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    kit::draw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 10;
    vexmira_test::small_store(4, 50, 1);
    vx::init_param();
    p.settings_file = (dir / "none.set").string();
    vx::read_vexmira_set(0);
    p.main_window_x = p.main_window_y = 0.1f;
    p.main_window_width = p.main_window_height = 0.8f;
    p.log_file = (dir / "vexmira.log").string();
    p.vexmira_directory = (dir / "Install Dir").string();
    p.prf_command_line_format = 101;
    p.dat_command_line_format = 7;
  }
  void TearDown() override {
    const char* none[] = {"vexmira"};
    kit::os::init(1, none);
    folder_fixture::TearDown();
  }
  void args(std::vector<std::string> a) {
    argv_store = {"vexmira"};
    for (auto& w : a) argv_store.push_back(std::move(w));
    std::vector<const char*> v;
    for (const auto& w : argv_store) v.push_back(w.c_str());
    kit::os::init(static_cast<int>(v.size()), v.data());
  }
};

TEST_F(command_line, RefusalsGiveTheStartWithoutArguments) {
  put(dir / "data.abc", "1 2\n");
  put(dir / "data.seq", "1 2\n");
  put(dir / "data.dat", "1 2\n");
  struct row {
    std::vector<std::string> words;
    std::string text, caption;
  } rows[] = {
      {{"data.abc"}, "!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in vexmira.set)",
       "WARNING:"},
      {{"data.seq"}, "! Erroneous format in command line !", ""},
      {{"0", "data.dat"}, "! Erroneous Vexmira format number !", ""},
      {{"data.dat", "58"}, "! Erroneous Vexmira format number !", ""},
      {{"nodot"}, "! No extension in the data file name !", ""},
      {{"a.xy", "b.xy"}, "! Problem in reading the arguments !", ""},
      {{"missing.xy"}, " ==> missing.xy does not exist in the current directory", "WARNING:"},
      {{"LAST"}, " ==> " + (dir / "Install Dir" / "last.vzf").string() + " does not exist in the current directory",
       "WARNING:"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.words[0]);
    args(r.words);
    s.answer(1, r.text);
    vx::ligne_commande();
    EXPECT_EQ(vexmira_params.command_line_loading, 0);
    ASSERT_FALSE(s.boxes().empty());
    EXPECT_EQ(s.boxes().back().request.text, r.text);
    if (!r.caption.empty()) EXPECT_EQ(s.boxes().back().request.title, r.caption);
  }
}

TEST_F(command_line, NothingOrBlanksChangeNothing) {
  args({});
  vx::ligne_commande();
  args({"   "});
  vx::ligne_commande();
  EXPECT_EQ(vexmira_params.command_line_loading, 0);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(command_line, FormatsByExtensionWhateverTheirCase) {
  struct row {
    const char* name;
    int format;
  } rows[] = {{"data.xye", 1}, {"DATA.INT", 1},  {"a.sub", 2},    {"a.dat", 7},   {"a.uxd", 0},  {"a.cpi", 12},
              {"a.XRDML", 13}, {"a.csv", 13},    {"a.txt", 15},   {"a.8r5", 52},  {"a.mpd", 53}, {"a.00123", 54},
              {"a.osz", 100},  {"a.Prf", 101},   {"a.pat", 103},  {"a.gra", 104}, {"a.cif", 105}, {"a.mic", 201},
              {"a.whp", 202},  {"a.ass", 203},   {"a.vzf", -1},   {"a.seq", -2},  {"a.abc", 99}, {"noext", 99},
              {"dir.v2/file", 99}, {"a.gss", 11}, {"A.GSA", 11}, {"a.gsas", 11}, {"a.FXYE", 11}, {"a.fxy", 11}};
  vexmira_params.uxd_command_line_format = 0;
  for (const auto& r : rows) {
    int f = 99;
    vx::get_numero_format(r.name, f);
    EXPECT_EQ(f, r.format) << r.name;
  }
  int ok = 0;
  for (int f : {-1, 1, 15, 51, 57, 100, 105, 201, 203}) {
    vx::test_format(f, ok);
    EXPECT_EQ(ok, 1) << f;
  }
  for (int f : {-2, 0, 16, 50, 58, 99, 106, 204}) {
    vx::test_format(f, ok);
    EXPECT_EQ(ok, 0) << f;
  }
}

TEST_F(command_line, TheFormsOfTwoAndThreeWords) {
  put(dir / "data.xyz", "1 2\n");
  // (The pattern number of the three-word forms is set again by the reader.)
  struct row {
    std::vector<std::string> words;
  } rows[] = {{{"data.xyz", "54"}}, {{"54", "data.xyz"}}, {{"data.xyz", "54", "2"}}, {{"54", "data.xyz", "2"}}};
  for (const auto& r : rows) {
    // data.xyz is no H73/H53 file: its reader is reached and refuses it.
    vexmira_params.current_pattern = 0;
    args(r.words);
    s.answer(1, "ERROR in file data.xyz");
    vx::ligne_commande();
    EXPECT_TRUE(s.done()) << r.words[0];
    EXPECT_EQ(vexmira_params.current_format, 54);
    EXPECT_EQ(std::string(vexmira_params.data_file_name.trimmed()), "data.xyz");
    EXPECT_EQ(vexmira_params.command_line_loading, 0);   // nothing was read
  }
}

TEST_F(command_line, InstrumentAndVendorFilesAreReadAndDrawn) {
  auto& p = vexmira_params;
  // A GSAS bank by its format number (no kind question on the command line).
  put(dir / "bank.gsa", "BANK 1 3 1 CONST 1000 5 0 0 ESD\n       9       3      16       4      25       5\n");
  args({"bank.gsa", "11"});
  s.then([] { kit::rw::quit(); }).expose(0);
  vx::ligne_commande();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_FLOAT_EQ(p.X(3, 1), 10.1f);
  EXPECT_EQ(p.current_format, 11);
  EXPECT_FALSE(kit::draw::recorded(kit::draw::window(vx::menu_module.main_window)).texts().empty());
}

TEST_F(command_line, AnXrdmlFileIsReadByItsExtension) {
  auto& p = vexmira_params;
  put(dir / "scan.XRDML", "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>20</startPosition>\n"
                          "<endPosition>21</endPosition>\n<intensities unit=\"counts\">5 6 7</intensities>\n");
  args({"scan.XRDML"});
  s.then([] { kit::rw::quit(); }).expose(0);
  vx::ligne_commande();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_FLOAT_EQ(p.X(2, 1), 20.5f);
  EXPECT_EQ(p.current_format, 13);
}

TEST_F(command_line, ProfileMicrostructureAndPlotFilesGoToTheirReaders) {
  auto& p = vexmira_params;
  // A profile file of two points in layout 3 (its column header is 46 characters).
  std::string header = " 2Theta Yobs Ycalc";
  header.resize(45, ' ');
  put(dir / "Job.PRF", "title\n  1      2     1.54060     1.54060     0.00000     0.00000     0.00000\n  0  0  0\n" + header +
                           "K\n     10.0000\t     10.\t     11.\t     -1.\t      1.\n"
                           "     10.1000\t     12.\t     11.\t      1.\t      1.\n");
  args({"Job.PRF"});
  s.then([] { kit::rw::quit(); }).expose(0);
  vx::ligne_commande();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nb_patterns, 4);
  // Drawn, with its difference curve near the profile (no graduation up to 1.0E9).
  const auto& drawn = kit::draw::recorded(kit::draw::window(vx::menu_module.main_window));
  EXPECT_TRUE(drawn.has_text("10.05"));
  for (const auto& t : drawn.texts()) EXPECT_EQ(t.find("00000000"), std::string::npos) << t;
  EXPECT_EQ(p.current_format, 101);
  EXPECT_EQ(p.fmt_prf, 1);
  EXPECT_EQ(p.reflections_loaded, 1);
  EXPECT_EQ(std::string(p.data_file_name.trimmed()), "Job.PRF");   // the case kept
  put(dir / "size.ass", "! data file: ws.mic\n  0.50000  0.25000\n  0.60000  0.36000\n");
  p.nb_patterns = p.nb_patterns_shown = 0;   // a new start of the program: an empty store
  args({"size.ass"});
  vx::ligne_commande();
  EXPECT_EQ(p.nombre_de_points(p.nb_patterns), 2);   // read as a size-strain plot
  EXPECT_FLOAT_EQ(p.Y(2, p.nb_patterns), 0.36f);
  EXPECT_EQ(p.ass_plot, 1);
  EXPECT_EQ(p.whp_plot, 0);
  // A .MIC file is read by its own reader (its fixed records, not as the two
  // columns of a WHP file), as a Williamson-Hall plot.
  std::string mic;
  for (const float dstar : {0.3f, 0.5f, 0.0f}) {
    mic += vexmira_test::fmt("%10.4f", dstar);
    for (int f = 1; f <= 8; ++f) mic += vexmira_test::fmt("%10.4f", f == 7 ? 0.01f * dstar : 0.5f * f);
    mic += vexmira_test::fmt("%10.2f%10.4f%6d%6d%6d\n", 12.5, 0.25, 1, 1, 1);
  }
  put(dir / "ws.mic", mic);
  p.nb_patterns = p.nb_patterns_shown = 0;
  args({"ws.mic"});
  vx::ligne_commande();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.data_file_format, 201);
  EXPECT_EQ(p.nombre_de_points(p.nb_patterns), 2);
  EXPECT_FLOAT_EQ(p.Y(2, p.nb_patterns), 0.005f);
  EXPECT_EQ(p.whp_plot, 1);
  EXPECT_EQ(p.mic_hkl, 1);
  // last (any case) is the plot file saved at the last quit, in the
  // installation folder.
  put(dir / "Install Dir" / "last.vzf", "x\n");
  args({"Last"});
  vx::ligne_commande();
  EXPECT_EQ(std::string(p.plot_file_name.trimmed()), (dir / "Install Dir" / "last.vzf").string());
  EXPECT_EQ(std::string(p.vzf_file.trimmed()), (dir / "Install Dir" / "last.vzf").string());
}

TEST_F(command_line, ACommandFileRunsAndStopsTheProgramButNotAsAPatternFile) {
  put(dir / "run.CMD", "x\nFILE a.dat 1\nSAVE_AS_XY\n");
  put(dir / "a.dat", "10 1\n11 2\n");
  args({"run.CMD"});
  EXPECT_THROW(vx::ligne_commande(), vx::program_stopped);
  EXPECT_TRUE(std::filesystem::exists(dir / "a_dat.XY"));   // the command file ran
  EXPECT_EQ(vexmira_params.command_file_mode, 1);
  std::filesystem::remove(dir / "a_dat.XY");
  args({"run.CMD", "1"});
  s.answer(1);   // the free-format reader's error box on the text "x"
  vx::ligne_commande();
  EXPECT_FALSE(std::filesystem::exists(dir / "a_dat.XY"));
}

TEST_F(command_line, AFileWithBlanksInItsPathIsReadAndDrawn) {
  auto& p = vexmira_params;
  const auto file = dir / "My Data" / "Quartz Scan.XY";
  put(file, "10 100\n10.5 300\n11 200\n");
  args({file.string()});
  s.then([] { kit::rw::quit(); }).expose(0);
  vx::ligne_commande();
  EXPECT_EQ(p.command_line_loading, 1);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_EQ(std::string(p.data_file_features(1).path.trimmed()), file.string());
  EXPECT_EQ(std::string(p.current_data_file.trimmed()), file.string());
  const auto& list = kit::draw::recorded(kit::draw::window(vx::menu_module.main_window));
  EXPECT_GT(list.count(kit::draw::prim_kind::polyline), 0u);
  EXPECT_TRUE(list.has_text("Quartz Scan.XY"));
}

TEST_F(command_line, AListOfFilesWithItsFormat) {
  auto& p = vexmira_params;
  put(dir / "lists" / "a.xy", "1 10\n2 20\n");
  put(dir / "lists" / "b.xy", "1 5\n2 6\n3 7\n");
  put(dir / "lists" / "set.buf", "a.xy\nb.xy\n");
  args({(dir / "lists" / "set.buf").string(), "1"});
  s.then([] { kit::rw::quit(); }).expose(0);
  vx::ligne_commande();
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), 3);
  EXPECT_EQ(p.list_file_mode, 0);
  // Without its format the list is read, then the format is undetermined.
  args({(dir / "lists" / "set.buf").string()});
  vx::deallocate_arrays();
  vexmira_test::small_store(4, 50, 1);
  p.nb_patterns = 0;
  s.answer(1, "Undetermined format");
  vx::ligne_commande();
  EXPECT_EQ(p.command_line_loading, 0);
}

// The menu commands that open files: the format dialog, the file chooser, the
// read, the scale in force, the drawing; the list command; zoom and scales.
class menu_commands : public command_line {
 protected:
  static constexpr int dlg = kit::rw::first_dialog_id;
  void SetUp() override {
    command_line::SetUp();
    vexmira_params.command_line_loading = 1;
    vx::rw_main();
    vexmira_params.command_line_loading = 0;
  }
  // The user opens a file in format 1 (the first line of the format list).
  void open(const std::string& path) {
    s.radio(dlg, 1003).button(dlg, 1).pick_file(path);
    EXPECT_EQ(vx::rw_control(101), 1);
  }
  static const kit::draw::display_list& plot() {
    return kit::draw::recorded(kit::draw::window(vx::menu_module.main_window));
  }
};

TEST_F(menu_commands, AFileOpenedIsReadAndDrawnOnTheScaleInForce) {
  auto& p = vexmira_params;
  put(dir / "data" / "a.xy", "10 100\n10.5 400\n11 0\n");
  put(dir / "data" / "b.xy", "10 16\n11 9\n");
  open((dir / "data" / "a.xy").string());
  ASSERT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nombre_de_points(1), 3);
  EXPECT_EQ(p.data_file_format, 1);
  EXPECT_EQ(std::string(p.working_directory.trimmed()), (dir / "data").string() + "/");
  EXPECT_GT(plot().count(kit::draw::prim_kind::polyline), 0u);
  EXPECT_TRUE(plot().has_text("a.xy"));
  EXPECT_EQ(p.reading_box_window, 0);   // closed once the patterns are drawn
  EXPECT_TRUE(s.done());

  // On the SQRT scale a second file is read on the linear scale, which stays.
  EXPECT_EQ(vx::rw_control(304), 1);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 20.0f);
  open((dir / "data" / "b.xy").string());
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.y_scale_sqrt, 0);
  EXPECT_EQ(p.y_scale_linear, 1);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 16.0f);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 400.0f);
  // A scale in force asked again changes nothing; I.Q2 only in Q space.
  EXPECT_EQ(vx::rw_control(304), 1);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 4.0f);
  EXPECT_EQ(vx::rw_control(304), 1);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 4.0f);
  EXPECT_EQ(vx::rw_control(305), 1);
  EXPECT_EQ(p.y_scale_iq2, 0);
  EXPECT_EQ(vx::rw_control(302), 1);
  EXPECT_FLOAT_EQ(p.Y(2, 1), 400.0f);
  EXPECT_FLOAT_EQ(p.Y(1, 2), 16.0f);
  EXPECT_EQ(vx::rw_control(303), 1);
  EXPECT_EQ(p.y_scale_log, 1);
  EXPECT_TRUE(s.done());
}

TEST_F(menu_commands, CancelAFailedReadAndAFullStore) {
  auto& p = vexmira_params;
  // Cancel in the format dialog, then in the chooser: nothing read.
  s.button(dlg, 2);
  vx::rw_control(101);
  s.radio(dlg, 1003).button(dlg, 1).cancel();
  vx::rw_control(101);
  EXPECT_EQ(p.nb_patterns, 0);
  // A file that fails is not drawn and takes no pattern.
  put(dir / "bad.xy", "1 4\nx 9\n");
  s.radio(dlg, 1003).button(dlg, 1).pick_file((dir / "bad.xy").string()).answer(1, "Error reading X and Y data");
  vx::rw_control(101);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_EQ(plot().count(kit::draw::prim_kind::polyline), 0u);
  // A full store is refused before any dialog.
  p.nb_patterns = p.Max_Patterns;
  s.answer(1, "!! Max_Patterns =   4 in Vexmira.set !!");
  vx::rw_control(101);
  EXPECT_EQ(s.boxes().back().request.title, "Warning!");
  // Zoom with nothing loaded warns; with patterns it opens the zoom dialog.
  p.nb_patterns = 0;
  s.answer(1, "! No data on screen!");
  vx::rw_control(202);
  EXPECT_EQ(s.boxes().back().request.title, "WARNING !");
  p.nb_patterns = 1;
  s.button(dlg, 2);   // the zoom dialog, cancelled
  vx::rw_control(202);
  EXPECT_TRUE(s.done());
}

TEST_F(menu_commands, AListReplacesTheStoreOrLeavesItEmpty) {
  auto& p = vexmira_params;
  put(dir / "lists" / "a.xy", "1 10\n2 20\n");
  put(dir / "lists" / "b.xy", "1 5\n2 6\n3 7\n");
  put(dir / "lists" / "set.buf", "a.xy\nb.xy\n");
  put(dir / "lists" / "broken.buf", "a.xy\nnone.xy\nb.xy\n");
  s.pick_file((dir / "lists" / "set.buf").string()).radio(dlg, 1003).button(dlg, 1);
  vx::rw_control(109);
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nb_patterns_shown, 2);
  EXPECT_EQ(p.nombre_de_points(2), 3);
  EXPECT_EQ(p.list_file_mode, 0);
  EXPECT_TRUE(plot().has_text("b.xy"));
  EXPECT_TRUE(s.done());
  // A listed file that cannot be opened stops the list: an empty store.
  s.pick_file((dir / "lists" / "broken.buf").string())
      .radio(dlg, 1003)
      .button(dlg, 1)
      .answer(1, "! ERROR OPENING THE " + (dir / "lists" / "none.xy").string() + " FILE !");
  vx::rw_control(109);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_EQ(p.list_file_mode, 0);
  EXPECT_TRUE(s.done());
}

// A folder, a FIFO or a device named as the data file is said for what it
// is; the FIFO is never opened (nothing writes into it: the open would wait).
TEST_F(command_line, AFolderAFifoOrADeviceIsNamedForWhatItIs) {
  std::filesystem::create_directory(dir / "folder.xy");
  ASSERT_EQ(::mkfifo((dir / "pipe.xy").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/null", dir / "device.xy");
  const struct {
    std::string word, what;
  } rows[] = {{"folder.xy", "a folder"}, {"pipe.xy", "a FIFO (named pipe)"}, {"device.xy", "a character device"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.word);
    const std::string path = (dir / r.word).string();
    args({path});
    const std::string text = "! " + path + " is " + r.what + ", not a file !";
    s.answer(1, text);
    vx::ligne_commande();
    EXPECT_EQ(vexmira_params.command_line_loading, 0);
    ASSERT_FALSE(s.boxes().empty());
    EXPECT_EQ(s.boxes().back().request.text, text);
  }
  EXPECT_TRUE(s.done());
}

// A .dat by its bare name goes to the X,Y reader when the settings name no
// format for it (the example settings): a file of another layout (a range
// line, then counts ten a line) is refused at the line that does not fit,
// never drawn as X-Y columns.
TEST_F(command_line, ABareDatOfAnotherLayoutIsRefusedAtItsLine) {
  auto& p = vexmira_params;
  p.dat_command_line_format = 1;
  std::string counts = "10.0 0.02 80.0\n";
  for (int l = 0; l < 3; ++l) counts += " 4500 4400 4300 4200 4100 4000 3900 3800 3700 3600\n";
  put(dir / "counts.dat", counts);
  args({"counts.dat"});
  s.answer(1, "! 10 values on this line where the first data line holds 3: not a file of 3 columns !\n Line 2 of the file");
  vx::ligne_commande();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "ERROR in file counts.dat");
}

}  // namespace
