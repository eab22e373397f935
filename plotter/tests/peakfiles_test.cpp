// The peak and background files: the free list, the inputs of the
// propagation-vector search and of the dichotomy indexing program (dialogs
// 164 and 150), byte for byte on a fixed clock, the programs started after
// them, and the background points.
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_io_files.h"
#include "plotter_classic/tests/known_cell_pattern.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;

kit::os::date_time fixed_clock() {
  kit::os::date_time t;
  t.year = 2026, t.month = 1, t.day = 3, t.hour = 4, t.minute = 5, t.second = 6;
  return t;
}

const std::string peaks_free = "       10.50000      100.00000        5.00000\n"
                               "       20.25000     2000.50000        7.12500\n"
                               "       30.00000        3.50000        1.00000\n";

class peak_files : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
    peak_file_clock = fixed_clock;
  }
  void TearDown() override {
    peak_file_clock = kit::os::now;
    plotter_test::TearDown();
  }
  // Two profiles; profile 2 shown alone, the three peaks and two background points.
  void ready() {
    open_window();
    init_val();
    set_mode_none();
    put_profile(1, 5, 10, 10, [](int k) { return 100 + k; }, "si.dat");
    put_profile(2, 5, 10, 10, [](int k) { return 200 + k; }, "other.dat");
    g.add[0].file_folder = "/data";
    g.add[1].file_folder = "/elsewhere";
    g.bas[0].format_id = "  0  - Free format";
    g.bas[0].title = "Si test";
    g.bas[0].conv_coef[0] = 1.5406f;
    g.number_of_profiles = 2;
    g.current_xspace = "2theta";
    plot_remake();
    g.profile_shown[0] = 0;
    g.peak_list_count = 3;
    g.peak_list[0] = {10.5f, 100, 5};
    g.peak_list[1] = {20.25f, 2000.5f, 7.125f};
    g.peak_list[2] = {30, 3.5f, 1};
    g.background_list_count = 2;
    g.background_list[0] = {10, 99.5f};
    g.background_list[1] = {50, 103.25f};
    g.suite_directory = dir.path();
  }
};

TEST_F(peak_files, free_list_names_profile_one_and_asks_before_overwriting) {
  script s;
  ready();
  s.command(40096).command(40010).pick_file(dir / "mine.aps");
  s.then([this] {
    EXPECT_EQ(read_file(dir / "mine.aps"),
              "! Data file : /data/si.dat\n! Format    :   0  - Free format\n"
              "! peak_position   peak_intensity    peak_background\n" + peaks_free);
    
    write_file(dir / "mine.aps", "kept");
  });
  // No to the question: the file stays, nothing shown.
  s.command(40010).pick_file(dir / "mine.aps").answer(2, "The file exist,\rDo you want overwrite it?");
  s.then([this] { EXPECT_EQ(read_file(dir / "mine.aps"), "kept"); });
  s.command(40010).cancel();
  s.then([] { g.peak_list_count = 0; });
  s.command(40010).answer(1, "No peaks has been selected");
  run_to_exit(s);
  EXPECT_EQ(s.choosers()[0].request.initial, "peak.aps");
  EXPECT_EQ(s.boxes()[0].request.title, "Over Write this file?");
}

TEST_F(peak_files, zandrel_input_from_its_dialog) {
  script s;
  ready();
  s.program("x-terminal-emulator", [](const std::vector<std::string>&, const std::string&) { return 0; });
  s.command(40096).command(40177).then([] {
    EXPECT_EQ(gui::get_text(164, 1565), "Si test");
    EXPECT_EQ(gui::get_text(164, 1566), "P");
    EXPECT_EQ(gui::get_text(164, 1568), "  0.300 ");
    EXPECT_EQ(gui::get_text(164, 1575), "       1.54060");
  });
  s.button(164, 1).pick_file(dir / "k.sat").answer(1, "Do you want to run Zandrel?");
  const std::string head = "! Input file for ZANDREL (created by Vexmira)\n"
                           "! created by Vexmira-2006: 03/01/2026 at 04:05:06\n"
                           "! Data file : /data/si.dat\n"
                           "TITLE Si test\n"
                           "SPGR    P\n"
                           "CELL       5.5000  5.5000  6.0000   90.0   90.0   90.0\n";
  const std::string tail = "K_RANGE    0.0  0.5    0.0  0.5    0.0  0.5\n"
                           "K_DIV         100         100         100\n"
                           "! peak_position  peak_intensity  peak_background\n";
  s.then([&, this] {
    EXPECT_EQ(read_file(dir / "k.sat"), head + "SHORT-OUTPUT\nCWTOL        1.54060    0.300\n" + tail +
                                            "2THETA_LIST      3\n" + peaks_free);
  });
  // Long output, special k-vectors, d-space; No to the run.
  s.then([] {
    g.current_xspace = "d-space";
    g.bas[0].scat_var = "d-space";
  });
  s.command(40177).radio(164, 1572).check(164, 1574, true).button(164, 1).pick_file(dir / "d.sat").answer(2);
  s.then([&, this] {
    EXPECT_EQ(read_file(dir / "d.sat"), head + "LONG-OUTPUT\nK_COMMENSURATE\n" + tail + "D_LIST      3\n" + peaks_free);
  });
  // Integrated intensities have no list keyword: refused before anything is asked.
  s.then([] { g.current_xspace = "mono"; });
  s.command(40177).answer(1, "Peaks in the X space mono cannot be written for ZANDREL");
  s.then([] { g.current_xspace = "2theta"; });
  s.command(40177).button(164, 2);
  run_to_exit(s);
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_FALSE(s.starts()[0].wait);
  ASSERT_GE(s.starts()[0].argv.size(), 2u);
  EXPECT_EQ(s.starts()[0].argv.back(), dir / "k.sat");
  EXPECT_EQ(s.starts()[0].argv[s.starts()[0].argv.size() - 2], dir / "zandrel");
  EXPECT_EQ(s.boxes().size(), 4u);
  EXPECT_EQ(s.choosers()[0].request.initial, "zandrel.sat");
}

TEST_F(peak_files, bextral_input_from_its_dialog_then_the_program_waited_for) {
  script s;
  ready();
  s.program("bextral", [](const std::vector<std::string>&, const std::string&) { return 0; });
  s.command(40096).command(40098).then([] {
    EXPECT_EQ(gui::get_text(150, 1386), "Si test");
    // As many lines as the three peaks, and a wavelength a program can use.
    EXPECT_EQ(gui::get_integer(150, 1384).value_or(0), 3);
    EXPECT_GT(gui::get_real(150, 1394).value_or(0), 0.5);
    EXPECT_EQ(gui::get_radio(150, 1020), 1021);
    EXPECT_TRUE(gui::get_check(150, 1374));
    EXPECT_TRUE(gui::get_check(150, 1377));
    EXPECT_FALSE(gui::get_check(150, 1378));
    EXPECT_FALSE(gui::get_check(150, 1379));
    EXPECT_FALSE(gui::get_check(150, 1381));
    EXPECT_TRUE(gui::get_check(150, 1382));
  });
  s.type(150, 1394, "1.5406").button(150, 1).pick_file(dir / "si.bxr04").answer(1, "Do you want to run Bextral?");
  s.then([this] {
    EXPECT_EQ(read_file(dir / "si.bxr04"),
              "# Input file for BEXTRAL (created by Vexmira)\n"
              "# created by Vexmira-2006: 03/01/2026 at 04:05:06\n"
              "! DATA FILE: /data/si.dat\n"
              "! INSTRM:   0  - Free format\n"
              " Si test\n"
              "   3   2   1   1   1   1   0   0" + std::string(22, ' ') + "! N,ITYPE,JC,JT,JH,JO,JM,JTR\n"
              "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0" + std::string(6, ' ') +
                  "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX\n"
              "  1.54060    0.000    0.000    0.000" + std::string(18, ' ') + "! WAVE,POIMOL,DENS,DELDEN\n"
              "    0.030   10.000   0   0   1   0" + std::string(20, ' ') + "! EPS,FOM,N_IMP,ZERO_S,ZERO_REF,OPTIMIZE\n"
              "      10.50000     100.00000       5.00000\n"
              "      20.25000    2000.50000       7.12500\n"
              "      30.00000       3.50000       1.00000\n");
  });
  // The wavelength of the previous call is offered; Cancel says nothing.
  s.command(40098).then([] { EXPECT_NEAR(gui::get_real(150, 1394).value_or(0), 1.5406, 1e-6); }).button(150, 2);
  run_to_exit(s);
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_TRUE(s.starts()[0].wait);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{dir / "bextral", dir / "si.bxr04"}));
  EXPECT_EQ(s.choosers()[0].request.initial, "si.bxr04");
  EXPECT_EQ(s.boxes()[0].request.title, "Running Bextral");
}

TEST_F(peak_files, background_points_and_failures) {
  script s;
  ready();
  s.command(40138).command(40002).pick_file(dir / "b.xy");
  s.then([this] {
    EXPECT_EQ(read_file(dir / "b.xy"),
              "! Data file : /data/si.dat\n! Format    :   0  - Free format\n! Position      Background_value\n"
              "       10.00000       99.50000\n       50.00000      103.25000\n");
    fs::create_directory(dir / "locked.xy");
  });
  // A file that cannot be written: the message, nothing left beside it.
  s.command(40002).pick_file(dir / "locked.xy").answer(1, "Unable to write background points data file!");
  s.then([] { g.background_list_count = 0; });
  s.command(40002).answer(1, "No background points has been selected");
  run_to_exit(s);
}

TEST_F(peak_files, an_unknown_mode_word) {
  ready();
  int error = 0;
  std::string message;
  save_peaks_file("FortranFormat", error, message);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "File format unknow!");
  EXPECT_EQ(creation_date_text(fixed_clock()), "03/01/2026 at 04:05:06 ");
}


// A person's route from the plot to the dichotomy program: a pattern of a
// known cell opened from File > Open pattern file (XYSIGMA, a file without a
// wavelength), Peak detection > Enable and Auto detection with the thresholds
// as they are, then Save peaks in the Bextral format with the dialog's values
// as they come (but for a count of lines past the program's 20), the program
// run from the question after the file: it finds the cell in what the plotter
// wrote.
TEST_F(peak_files, peaks_searched_on_a_pattern_of_a_known_cell_are_indexed) {
  for (const known_cells::cell& cell : {known_cells::cubic, known_cells::orthorhombic}) {
    SCOPED_TRACE(cell.name);
    reset_orbst_param_global();
    const std::string name = cell.name;
    write_file(dir / (name + ".dat"), known_cells::pattern_text(cell, true));
    script s;
    open_window();
    init_val();
    set_mode_none();
    g.suite_directory = dir.path();
    int ran = 0;
    s.program("bextral", [&](const std::vector<std::string>& argv, const std::string& folder) {
      ++ran;
      return known_cells::run_real({VEXMIRA2006_BEXTRAL_RUN, argv.back()}, folder.empty() ? dir.path() : folder);
    });
    s.command(40014).pick_files({dir / (name + ".dat")}).radio(104, 1010).button(104, 1);
    // Every line below 60 degrees found (above, some lie closer than the
    // peaks are wide).
    std::size_t found = 0;
    s.command(40096).command(40092).button(148, 1).then([&] {
      found = static_cast<std::size_t>(g.peak_list_count);
      EXPECT_GE(found, known_cells::lines(cell, 60).size());
      EXPECT_LE(found, known_cells::lines(cell).size());
    });
    s.command(40098).then([&] {
      EXPECT_EQ(gui::get_integer(150, 1384).value_or(0), static_cast<long>(std::min<std::size_t>(found, 20)));
      EXPECT_NEAR(gui::get_real(150, 1394).value_or(0), 1.5406, 1e-4);
    });
    // More lines asked for than the program uses: the file says 20.
    s.type(150, 1384, "25").button(150, 1).pick_file(dir / (name + ".bxr04")).answer(1, "Do you want to run Bextral?");
    run_to_exit(s);
    EXPECT_EQ(ran, 1);
    const auto bxr = read_lines(dir / (name + ".bxr04"));
    ASSERT_EQ(bxr.size(), 9u + found);
    EXPECT_EQ(std::stoi(bxr[5].substr(0, 4)), static_cast<int>(std::min<std::size_t>(found, 20)));
    EXPECT_TRUE(known_cells::same_cell(known_cells::dichotomy_cell(dir / (name + ".ucp")), cell));
    kit::gui::stop();
  }
}

}  // namespace
