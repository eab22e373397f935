// The input files of the indexing and supercell programs, written from the
// current peak set through their dialogs on the scripted model.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace ct = vexmira::cryst_tools;
using vexmira::vexmira_params;
using vexmira_test::read_all;

namespace {

// The supercell command opens two dialogs one after the other, and both are scripted under this
// same id, so the tests count on an id being free again once its dialog has closed.
constexpr int dlg = kit::rw::first_dialog_id;

using vexmira_test::lines_of;

// Decides which arrays peaks() fills and so what the writers can put beside a position: searched
// has intensity and background, selected has intensity, added has the position alone. In the
// dichotomy file this shows as 2, 1 or 0 in the last number of the ninth line.
enum class kind { searched, selected, added };

// Puts the global parameter block into a known state: one pattern with a 2theta axis and a file
// name with two full stops. The tests then call peaks() and queue the user's steps on s before
// they call a dialog function, since that call runs the whole dialog and returns when it is
// closed.
class cryst_inputs : public vexmira_test::folder_fixture {
 protected:
  // Steps are queued in the order the boxes come up. Button 1 accepts and 2 cancels; answer 1 is
  // yes or OK and 2 is no. The done() checks after a call catch steps that were left over.
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    // The kit and the tools hold state outside the fixture, such as dialog values kept for the
    // next opening, so both are reset before the parameters are set.
    kit::rw::reset();
    ct::reset_cryst_tools();
    vexmira_test::small_store(4, 50, 1);
    auto& p = vexmira_params;
    p.current_pattern = 1;
    p.nb_patterns = 1;
    p.nb_patterns_shown = 1;
    // Output names are cut at the first full stop, not the last: this one gives quartz.bxr04, not
    // quartz.hr.bxr04.
    p.data_file_features(1).name = "quartz.hr.dat";
    p.ZQP_Format(1) = 3;
    p.longueur_d_onde(1) = 1.5406f;
    p.x_space = 1;
    p.data_2theta = 1;
    p.main_legend = "Quartz at room temperature";
  }
  void TearDown() override {
    ct::reset_cryst_tools();
    folder_fixture::TearDown();
  }
  // A peak set of n points of one kind: x = 10 + i, y = 100 i, background i.
  static void peaks(int n, kind k) {
    // All five arrays are allocated whatever the kind, but just those of the chosen kind are
    // filled. Tests that need other positions call this first and then overwrite the entries.
    auto& p = vexmira_params;
    // The two flags tell the kinds apart: searched is 1 and 1, selected is 1 and 0, added is 0 and
    // 0.
    p.points_selected = k == kind::added ? 0 : 1;
    p.peaks_searched = k == kind::searched ? 1 : 0;
    p.select_point_X.allocate(n);
    p.select_point_Y.allocate(n);
    p.position_pic.allocate(n);
    p.intensite_pic.allocate(n);
    p.background_pic.allocate(n);
    for (int i = 1; i <= n; ++i) {
      const float x = 10.0f + static_cast<float>(i), y = 100.0f * static_cast<float>(i);
      if (k == kind::searched) {
        p.position_pic(i) = x;
        p.intensite_pic(i) = y;
        p.background_pic(i) = static_cast<float>(i);
      } else if (k == kind::selected) {
        p.select_point_X(i) = x;
        p.select_point_Y(i) = y;
      } else {
        // Added peaks lie in the column after the last pattern, so with one pattern they are in
        // column 2. The place depends on nb_patterns at the time of the call; changing that value
        // later moves where they are looked for.
        p.X(i, p.nb_patterns + 1) = x;
      }
    }
    // The count goes with the column used: the slot after the last pattern for added peaks, the
    // last pattern's own slot otherwise. The other slot keeps what it had.
    p.nombre_de_points(k == kind::added ? p.nb_patterns + 1 : p.nb_patterns) = n;
    ct::nb_selected_peaks = n;
  }
};

// ---- dichotomy program ----

TEST_F(cryst_inputs, TheDichotomyFileOfThreeSelectedPoints) {
  peaks(3, kind::selected);
  // OK in the dialog is followed by three boxes: the notice of the file, then the edit and the run
  // questions, both answered no here.
  s.button(dlg, 1).answer(1, "quartz.bxr04 file has been created").answer(2, "Edit BEXTRAL input file ?").answer(2, "Run BEXTRAL ?");
  ct::dialog_box_bextral();
  EXPECT_TRUE(s.done());
  EXPECT_EQ(vexmira_params.dialog_ok, 1);
  EXPECT_EQ(vexmira_params.bextral_input_file.trimmed(), "quartz.bxr04");
  const auto l = lines_of(read_all(dir / "quartz.bxr04"));
  // Nine heading lines and one line for each of the three points. It is an ASSERT because the
  // indexing below needs the lines to exist.
  ASSERT_EQ(l.size(), 12u);
  EXPECT_EQ(l[0], "# Input file for BEXTRAL (created by Vexmira)");
  EXPECT_EQ(l[1].substr(0, 22), "# created by Vexmira: ");
  // The text after the 22 fixed characters is not compared, just its length: 10 + 5 + 8 = 23 more,
  // 45 in all.
  EXPECT_EQ(l[1].size(), 22u + 10u + 5u + 8u);
  EXPECT_EQ(l[2], "! DATA FILE: quartz.hr.dat");
  EXPECT_EQ(l[3], "! INSTRM:  3");
  EXPECT_EQ(l[4], " Quartz at room temperature");
  // N is the number of points, 3; ITYPE 2 is the 2theta type preset from x_space 1; the 1 after it
  // is the cubic system, ticked by default.
  EXPECT_EQ(l[5], "   3   2   1   0   0   0   0   0                      ! N,ITYPE,JC,JT,JH,JO,JM,JTR ");
  EXPECT_EQ(l[6], "  25.0  25.0  25.0      0.0   2500.0  90.0 125.0      ! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX");
  EXPECT_EQ(l[7], "  1.54060    0.000    0.000    0.000                  ! WAVE,POIMOL,DENS,DELDEN");
  // The last number, 1, goes with selected points, which carry an intensity but no background; the
  // peak lines below therefore have two columns.
  EXPECT_EQ(l[8], "    0.030   10.000   0   0   1   1                    ! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, ISUP");
  EXPECT_EQ(l[9], "      11.00000     100.00000");
  EXPECT_EQ(l[11], "      13.00000     300.00000");
  // The four parameter cards are padded so that their remarks start in the same column, index 54,
  // whatever the numbers before them take up.
  for (int k = 5; k <= 8; ++k) EXPECT_EQ(l[static_cast<std::size_t>(k)].find('!'), 54u) << k;
}

TEST_F(cryst_inputs, DichotomyDialogEdgeCases) {
  // One row is one use of the dialog. Fields are pairs of control id and typed text, radios and
  // ticks are control ids. N is the smaller of the typed value and the number of points: 12 typed
  // with 7 points goes out as 7, while 25 points keep the default 20 and still write 25 peak
  // lines.
  struct {
    const char* what;
    int points;
    kind k;
    int x_space, angles;
    std::vector<std::pair<int, std::string>> fields;
    std::vector<int> radios, ticks;
    const char* file;                // written file, "" for none
    std::vector<std::string> want;   // lines expected, by prefix, from line 5 (title) on
    std::size_t peak_lines;
  } cases[] = {
      {"25 points: N shows 20, 25 lines", 25, kind::searched, 1, 1, {}, {}, {}, "quartz.bxr04",
       {" Quartz", "  20   2   1", "", "", "    0.030   10.000   0   0   1   2", "      11.00000     100.00000       1.00000"}, 25},
      // The cubic system is shown ticked: ticking another tests both.
      {"N typed 12 with 7 points", 7, kind::added, 1, 1, {{1004, "12"}}, {}, {1014}, "quartz.bxr04",
       {"", "   7   2   1   0   0   1   0   0", "", "", "    0.030   10.000   0   0   1   0", "      11.00000"}, 7},
      {"the cubic system unticked for another", 4, kind::selected, 1, 1, {}, {}, {-1011, 1013}, "quartz.bxr04",
       {"", "   4   2   0   0   1   0   0   0"}, 4},
      {"no system ticked", 3, kind::selected, 1, 1, {}, {}, {-1011}, "", {}, 0},
      // No preset: the kit's group shows its first button on.
      {"sin(theta)/lambda: no preset", 4, kind::selected, 4, 1, {}, {}, {}, "quartz.bxr04", {"", "   4   1"}, 4},
      {"time of flight: no 2theta preset", 4, kind::selected, 1, 0, {}, {}, {}, "quartz.bxr04", {"", "   4   1"}, 4},
      {"Q chosen", 4, kind::selected, 2, 1, {}, {1009}, {}, "quartz.bxr04", {"", "   4   4"}, 4},
      {"d-spacings preset, theta chosen", 4, kind::selected, 3, 1, {}, {1006}, {}, "quartz.bxr04", {"", "   4   1"}, 4},
      {"blank title", 4, kind::selected, 1, 1, {{1002, ""}}, {}, {}, "quartz.bxr04", {"  BEXTRAL input parameters:"}, 4},
      {"zero shift searched, not refined", 4, kind::selected, 1, 1, {}, {}, {1048, 1049}, "quartz.bxr04",
       {"", "", "", "", "    0.030   10.000   0   1   0   1"}, 4},
      {"impurities -3 of 3 lines", 3, kind::selected, 1, 1, {{1047, "-3"}}, {}, {}, "", {}, 0},
      {"a decimal point in N", 3, kind::selected, 1, 1, {{1004, "2.5"}}, {}, {}, "", {}, 0},
      {"letters for the wavelength", 3, kind::selected, 1, 1, {{1034, "cu"}}, {}, {}, "", {}, 0},
      {"new limits and a wide volume", 3, kind::selected, 1, 1, {{1019, "12.5"}, {1031, "123456789"}, {1049, ""}}, {}, {}, "quartz.bxr04",
       {"", "", "  12.5  25.0  25.0      0.0 ********  90.0 125.0"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Accepted values are shown again at the next opening, so without this reset a row would start
    // from the entries of the row before.
    ct::reset_cryst_tools();
    // The refused rows check that no file exists, which says something just when the file of the
    // row before is gone.
    std::filesystem::remove(dir / "quartz.bxr04");
    auto& p = vexmira_params;
    p.x_space = c.x_space;
    p.data_2theta = c.angles;
    // Called after the axis settings, but independent of them: the positions are 11, 12 and so on
    // in whatever unit x_space stands for.
    peaks(c.points, c.k);
    for (const auto& [ctl, t] : c.fields) s.type(dlg, ctl, t);
    for (int r : c.radios) s.radio(dlg, r);
    // A negative number unticks; the refinement box starts ticked.
    for (int t : c.ticks) s.check(dlg, std::abs(t), t > 0 && t != 1049);
    s.button(dlg, 1);
    // The sign of the typed number does not count: -3 with 3 points is refused as 3 of 3 would be.
    // Fields that do not read have no message scripted; the dialog just ends without a file.
    if (std::string(c.what).rfind("impurities", 0) == 0) s.answer(1, "! Number of impurity lines = Number of peaks !");
    if (std::string(c.what) == "no system ticked") s.answer(1, "! Tick at least one crystal symmetry to test !");
    if (*c.file) s.answer(1, "file has been created").answer(2, "Edit").answer(2, "Run");
    ct::dialog_box_bextral();
    EXPECT_TRUE(s.done());
    // A refusal leaves dialog_ok at 0. The row ends here because there is no file to read back.
    if (!*c.file) {
      EXPECT_FALSE(std::filesystem::exists(dir / "quartz.bxr04"));
      EXPECT_EQ(p.dialog_ok, 0);
      continue;
    }
    const auto l = lines_of(read_all(dir / c.file));
    // The nine heading lines are there whatever the options, so the total depends on the peak
    // count alone.
    ASSERT_EQ(l.size(), 9u + c.peak_lines);
    // want[0] is compared with l[4], the title, and each entry as a prefix. An empty entry matches
    // any line, so a row can skip to the card it is about.
    for (std::size_t i = 0; i < c.want.size(); ++i)
      EXPECT_EQ(l[4 + i].substr(0, c.want[i].size()), c.want[i]) << "line " << 5 + i;
  }
}

// Positions of every X space go out as the spacing type ticked says: 2theta
// (and d) of the same two lines from Q, d, sin(theta)/lambda and 1/d.
TEST_F(cryst_inputs, PositionsGoOutInTheSpacingTypeTicked) {
  auto& p = vexmira_params;
  const double pi = 3.14159265358979, wave = 1.5406;
  const double angles[2] = {20, 30};
  // The loop value is x_space itself: 1 is 2theta, 2 is Q, 3 is d, 4 is sin(theta)/lambda and 5 is
  // 1/d, the order of the array v below.
  for (int space = 1; space <= 5; ++space) {
    // Radio 1007 asks for 2theta and must give ITYPE 2; radio 1008 asks for d-spacings and must
    // give 3. Both are ticked explicitly, so the preset that goes with the axis plays no part.
    for (const auto& [radio, itype] : {std::pair{1007, 2}, std::pair{1008, 3}}) {
      SCOPED_TRACE(std::to_string(space) + " " + std::to_string(itype));
      ct::reset_cryst_tools();
      std::filesystem::remove(dir / "quartz.bxr04");
      p.x_space = space;
      // Allocates the arrays and sets flags and intensities; the positions it writes are replaced
      // in the loop below.
      peaks(2, kind::selected);
      for (int i = 1; i <= 2; ++i) {
        // t is the full 2theta in degrees, so pi / 360 gives theta in radians. For t = 20, d =
        // 1.5406 / (2 sin 10) = 4.436.
        const double t = angles[i - 1], d = wave / (2 * std::sin(t * pi / 360));
        // Entry 0 is a filler that lets x_space index the array directly. For 20 degrees the
        // entries are 20, Q 1.4164, d 4.436, sin(theta)/lambda 0.1127 and 1/d 0.2254.
        const double v[6] = {0, t, 2 * pi / d, d, 1 / (2 * d), 1 / d};
        p.select_point_X(i) = static_cast<float>(v[space]);
      }
      s.radio(dlg, radio).button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
      ct::dialog_box_bextral();
      EXPECT_TRUE(s.done());
      const auto l = lines_of(read_all(dir / "quartz.bxr04"));
      ASSERT_EQ(l.size(), 11u);
      // The card is made of fields four characters wide; ITYPE is the second, characters 4 to 7.
      EXPECT_EQ(std::atoi(l[5].substr(4, 4).c_str()), itype);
      for (int i = 0; i < 2; ++i) {
        const double t = angles[i], want = itype == 2 ? t : wave / (2 * std::sin(t * pi / 360));
        // stod reads the first number of the peak line, the position. The tolerance leaves room
        // for positions stored in single precision and for the rounding of the printed digits.
        EXPECT_NEAR(std::stod(l[9 + static_cast<std::size_t>(i)]), want, 2e-3) << l[9 + static_cast<std::size_t>(i)];
      }
    }
  }
}

TEST_F(cryst_inputs, DichotomyWavelengthNamesAndQuestions) {
  auto& p = vexmira_params;
  peaks(3, kind::selected);
  // No wavelength: 1.5406 is stored before the dialog, also when it is cancelled.
  p.longueur_d_onde(1) = 0;
  // Cancelled at once, so the value checked next cannot come from an accepted field.
  s.button(dlg, 2);
  ct::dialog_box_bextral();
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.5406f);
  EXPECT_EQ(p.dialog_ok, 0);
  // A name without a full stop; a typed wavelength goes to the pattern; No to
  // the edit question still asks to run, Yes starts the program by its argument vector.
  p.data_file_features(1).name = "scan";
  p.bextral_program = "/opt/suite/bextral";
  std::vector<std::vector<std::string>> started;
  // Stands for the program in the run: the call is recorded instead, which lets the test look at
  // the argument vector. The name is the last part of the path set in bextral_program.
  s.program("bextral", [&](const std::vector<std::string>& argv, const std::string&) {
    started.push_back(argv);
    return 0;
  });
  // The two questions are independent: 2 refuses the edit, 1 accepts the run.
  s.type(dlg, 1034, "0.7093").button(dlg, 1).answer(1, "scan.bxr04").answer(2, "Edit BEXTRAL").answer(1, "Run BEXTRAL");
  ct::dialog_box_bextral();
  EXPECT_TRUE(s.done());
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 0.7093f);
  EXPECT_TRUE(std::filesystem::exists(dir / "scan.bxr04"));
  // Guards the access to started[0] and shows that the cancelled dialog before did not start the
  // program.
  ASSERT_EQ(started.size(), 1u);
  // The input file is passed as the last argument with its full path, not as the bare name kept in
  // bextral_input_file.
  EXPECT_EQ(started[0].back(), (dir / "scan.bxr04").string());
  // The accepted values are shown the next time: the limit typed above.
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[33].text, "0.7093"); }).button(dlg, 2);
  ct::dialog_box_bextral();
}

// The guide text of the program beside the dialog, closed with it; a missing
// one is said in a box.
TEST_F(cryst_inputs, TheGuideTextBesideTheDialog) {
  auto& p = vexmira_params;
  peaks(3, kind::selected);
  p.help_files_on = 1;
  p.vexmira_directory = (dir / "suite").string();
  // The guide is looked for in the docs folder under vexmira_directory, by the name of the program
  // with the ending .ins.
  vexmira_test::put(dir / "suite" / "docs" / "bextral.ins", "BEXTRAL guide\nline two\n");
  std::vector<std::string> guide;
  // The lines have to be read while the dialog is still open: the guide window is closed with it,
  // and guide_window is back at 0 when the call returns.
  s.then([&] { guide = kit::rw::scroll_lines(p.guide_window); }).button(dlg, 2);
  ct::dialog_box_bextral();
  EXPECT_EQ(guide, (std::vector<std::string>{"BEXTRAL guide", "line two"}));
  EXPECT_EQ(p.guide_window, 0);
  // The box about the missing guide comes before the dialog, which still opens afterwards and has
  // to be cancelled.
  s.answer(1, "plinnar.ins does not exist ").button(dlg, 2);
  ct::dialog_box_plinnar();
  EXPECT_TRUE(s.done());
}

// ---- trial-and-error program ----

TEST_F(cryst_inputs, TheTrialAndErrorFile) {
  // Each row gives the whole file. The zero shift is subtracted from angles, 11 - 0.05 = 10.95,
  // but leaves d-spacings alone. Theta halves 2theta, 11 to 5.5. Larger d means a smaller angle,
  // so d = 12 is written before 11. A wavelength typed as 0 still goes out as 1.54060.
  struct {
    const char* what;
    const char* name;
    kind k;
    int x_space, radio;
    std::vector<std::pair<int, std::string>> fields;
    const char* file;
    std::vector<std::string> want;   // the whole file
  } cases[] = {
      {"2theta, defaults", "quartz.hr.dat", kind::searched, 1, 0, {}, "quartz.inp",
       {"! DATA FILE: quartz.hr.dat", "! INSTRM:  3", " Quartz at room temperature",
        "      11.00000     100.00000       1.00000", "      12.00000     200.00000       2.00000", " ", "  CHOICE=3,",
        "  WAVE= 1.54060,", "  MONO=125.00,", "  VOL=  1500.,", "  CEM=  20.,", "  MERIT=  10.,", "  END*"}},
      {"zero shift taken off 2theta; no MONO, no MERIT, CEM 20", "scan", kind::selected, 1, 0,
       {{1018, "0.05"}, {1011, "0"}, {1021, "-1"}, {1013, "0"}, {1002, ""}, {1016, "0"}}, "scan.inp",
       {"! DATA FILE: scan", "! INSTRM:  3", "  Plinnar input parameters:", "      10.95000     100.00000",
        "      11.95000     200.00000", " ", "  CHOICE=3,", "  WAVE= 1.54060,", "  VOL=  1500.,", "  CEM=  20.,", "  END*"}},
      {"theta chosen, added peaks: half the angles", ".hidden", kind::added, 1, 1004, {}, ".inp",
       {"! DATA FILE: .hidden", "! INSTRM:  3", " Quartz at room temperature", "       5.50000", "       6.00000", " ",
        "  CHOICE=2,", "  WAVE= 1.54060,", "  MONO=125.00,", "  VOL=  1500.,", "  CEM=  20.,", "  MERIT=  10.,", "  END*"}},
      {"d-spacings keep their positions, in the order of the angles", "quartz.scan.dat", kind::selected, 3, 0,
       {{1018, "0.05"}}, "quartz.inp",
       {"! DATA FILE: quartz.scan.dat", "! INSTRM:  3", " Quartz at room temperature", "      12.00000     200.00000",
        "      11.00000     100.00000", " ", "  CHOICE=4,", "  WAVE= 1.54060,", "  MONO=125.00,", "  VOL=  1500.,",
        "  CEM=  20.,", "  MERIT=  10.,", "  END*"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ct::reset_cryst_tools();
    auto& p = vexmira_params;
    // The name decides the output file: "scan" has no full stop and is kept whole, while ".hidden"
    // is cut at its first character and leaves just ".inp".
    p.data_file_features(1).name = c.name;
    p.x_space = c.x_space;
    peaks(2, c.k);
    // A file already there would bring up the replace question, which is not in the script below.
    std::filesystem::remove(dir / c.file);
    for (const auto& [ctl, t] : c.fields) s.type(dlg, ctl, t);
    // 0 means that no button is pressed and the type preset from x_space stays: CHOICE 3 for
    // 2theta, 4 for d-spacings.
    if (c.radio != 0) s.radio(dlg, c.radio);
    s.button(dlg, 1).answer(1, std::string(c.file) + " file has been created").answer(2, "Edit PLINNAR").answer(2, "Run PLINNAR");
    ct::dialog_box_plinnar();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(p.plinnar_input_file.trimmed(), c.file);
    EXPECT_EQ(lines_of(read_all(dir / c.file)), c.want);
  }
}

TEST_F(cryst_inputs, TrialAndErrorRefusals) {
  auto& p = vexmira_params;
  peaks(2, kind::selected);
  // A wavelength below 0.01 is replaced before the dialog, kept when cancelled;
  // a field that does not read ends it with nothing written.
  p.longueur_d_onde(1) = 0.001f;
  s.button(dlg, 2);
  ct::dialog_box_plinnar();
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.540598f);
  // The wavelength 0.8 is kept although the zero shift "zero" ends the dialog: a refused dialog
  // can still have changed the pattern's wavelength.
  s.type(dlg, 1016, "0.8").type(dlg, 1018, "zero").radio(dlg, 1005).button(dlg, 1);
  ct::dialog_box_plinnar();
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 0.8f);
  EXPECT_FALSE(std::filesystem::exists(dir / "quartz.inp"));
  // Without a preset the spacing type of the last use is shown and goes out.
  p.x_space = 4;
  // Radio 1006 chooses d-spacings, CHOICE 4. The next opening leaves the buttons alone and must
  // show the same choice, as x_space 4 has no preset here.
  s.radio(dlg, 1006).button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
  ct::dialog_box_plinnar();
  // The file written by the run just before is still there, so the replace question comes first.
  s.button(dlg, 1).answer(1, "quartz.inp already exists: replace it ?").answer(1, "created").answer(2, "Edit")
      .answer(2, "Run");
  ct::dialog_box_plinnar();
  EXPECT_NE(read_all(dir / "quartz.inp").find("  CHOICE=4,\n"), std::string::npos);
  EXPECT_TRUE(s.done());
}

// ---- zone search and McMaille ----

TEST_F(cryst_inputs, TheZoneSearchFile) {
  auto& p = vexmira_params;
  peaks(2, kind::selected);
  // The shift has its own place in this format, the first number of the third line; the positions
  // are written as they are, 11.00000 and not 10.98000.
  s.type(dlg, 1007, "0.02").button(dlg, 1).answer(1, "quartz.seraphy file has been created");
  ct::dialog_box_seraphy();
  EXPECT_EQ(lines_of(read_all(dir / "quartz.seraphy")),
            (std::vector<std::string>{"NAME= Quartz at room temperature", "00 4 0 0 0 3.00 4.50   1.54060 000 3 6 6 6 0",
                                      "   0.02000   4.00000  14.00000   0.00000", "  11.00000", "  12.00000", "0.0 ",
                                      "END"}));
  EXPECT_EQ(p.seraphy_input_file.trimmed(), "quartz.seraphy");
  // The zero shift is kept; a wavelength of 0 gives the card "9"; a blank title.
  p.nb_patterns = 2;
  p.nombre_de_points(2) = 0;
  p.points_selected = 0;
  // Reads control 1007 when the dialog opens, before anything is typed, to see that 0.02 is still
  // there from the accepted dialog.
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[6].text, "0.02"); })
      .type(dlg, 1005, "0")
      .type(dlg, 1002, "")
      .button(dlg, 1)
      .answer(1, "quartz.seraphy already exists: replace it ?")
      .answer(1, "created");
  ct::dialog_box_seraphy();
  EXPECT_EQ(lines_of(read_all(dir / "quartz.seraphy")),
            (std::vector<std::string>{"NAME=  Seraphy input parameters:", "9", "   0.02000   4.00000  14.00000   0.00000",
                                      "0.0 ", "END"}));
  // Cancel or a field that does not read: nothing.
  std::filesystem::remove(dir / "quartz.seraphy");
  s.button(dlg, 2);
  ct::dialog_box_seraphy();
  s.type(dlg, 1007, "").button(dlg, 1);
  ct::dialog_box_seraphy();
  EXPECT_FALSE(std::filesystem::exists(dir / "quartz.seraphy"));
  EXPECT_TRUE(s.done());
}

TEST_F(cryst_inputs, TheMcMailleFile) {
  // Searched peaks are written with their own intensity; added peaks have none and get 100.0, in a
  // narrower layout. A wavelength of 0 is replaced by 1.54056, and a blank title by a standard
  // one.
  struct {
    const char* what;
    kind k;
    std::vector<std::pair<int, std::string>> fields;
    std::vector<std::string> want;
  } cases[] = {
      {"found peaks", kind::searched, {},
       {"Quartz at room temperature", "! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)",
        "  1.540600   0.000  3", "! List of 2theta positions, intensity (min.=20)", "      11.00000     100.00000",
        "      12.00000     200.00000"}},
      {"added peaks, wavelength 0, blank title", kind::added, {{1005, "0"}, {1002, ""}},
       {" McMaille input parameters:", "! Wavelength, zeropoint and NGRID (NGRID=3: black box mode)",
        "  1.540560   0.000  3", "! List of 2theta positions, intensity (min.=20)", "  11.00000   100.0",
        "  12.00000   100.0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    peaks(2, c.k);
    std::filesystem::remove(dir / "quartz_mcmy.dat");
    for (const auto& [ctl, t] : c.fields) s.type(dlg, ctl, t);
    s.button(dlg, 1).answer(1, "quartz_mcmy.dat file has been created");
    ct::dialog_box_mcmaille();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(lines_of(read_all(dir / "quartz_mcmy.dat")), c.want);
  }
  // The replaced wavelength is also stored in the pattern. This looks at the last row above, so
  // the order of the rows matters.
  EXPECT_FLOAT_EQ(vexmira_params.longueur_d_onde(1), 1.54056f);
  // Time-of-flight data, or an axis other than the measured one: refused.
  for (int tof : {0, 1}) {
    vexmira_params.data_2theta = tof ? 0 : 1;
    vexmira_params.x_space = tof ? 1 : 3;
    s.answer(1, "! Data have to be displayed in 2theta!");
    ct::dialog_box_mcmaille();
    EXPECT_TRUE(s.done());
  }
}

// ---- supercell program ----

TEST_F(cryst_inputs, TheSupercellFileOfACommensurateSearch) {
  auto& p = vexmira_params;
  peaks(3, kind::selected);
  const std::string path = (dir / "run.sat").string();
  // The command runs through two dialogs, then the file selector, then the notice. The steps have
  // to be queued in that order, as both dialogs answer to the same id.
  s.button(dlg, 1);                 // first dialog: the defaults
  s.type(dlg, 1011, "20").radio(dlg, 1018).type(dlg, 1022, "0.01").button(dlg, 1);   // hexagonal
  s.pick_file(path).answer(1, "run.sat has been created");
  ct::save_as_muldex_file();
  EXPECT_TRUE(s.done());
  const auto l = lines_of(read_all(path));
  ASSERT_EQ(l.size(), 15u);
  EXPECT_EQ(l[0], "Quartz at room temperature");
  EXPECT_EQ(l[1], "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT");
  // The line is checked by column because its numbers are set under the words of the heading:
  // column 24 is Idat (1 for 2theta), column 47 is Ind, column 69 is K_VT, 0 for a commensurate
  // search.
  EXPECT_EQ(l[2].substr(0, 17), "    3   0.030   5");
  EXPECT_EQ(l[2].size(), 70u);
  EXPECT_EQ(l[2][24], '1');
  EXPECT_EQ(l[2][47], '1');
  EXPECT_EQ(l[2][69], '0');
  // The default cell, 5 5 5 90 90 90, followed by the wavelength of the pattern.
  EXPECT_EQ(l[4], "   5.00000    5.00000    5.00000   90.00000   90.00000   90.00000   1.54060");
  EXPECT_EQ(l[5], "! 2*theta (deg.)");
  EXPECT_EQ(l[6], " 11.00000");
  // The three positions fill l[6] to l[8], so this heading moves with the number of peaks.
  EXPECT_EQ(l[9], "!     IAmax   IBmax   ICmax");
  EXPECT_EQ(l[10], "       5       5       5");
  EXPECT_EQ(l[12], "       20        6");
  // Just the first value was typed, 0.01 in control 1022 of the second dialog; the other five are
  // defaults.
  EXPECT_EQ(l[14], "   0.0100   0.0000   0.0000      0.0000      0.0000      0.0000");
  EXPECT_EQ(p.chosen_file_name.trimmed(), "run.sat");
  // The picked path is split in two: the bare name goes to chosen_file_name and the folder, with a
  // slash at its end, to working_directory.
  EXPECT_EQ(p.working_directory.trimmed(), dir.string() + "/");
}

TEST_F(cryst_inputs, TheSupercellFileOfAnIncommensurateSearch) {
  peaks(2, kind::selected);
  const std::string path = (dir / "k.sat").string();
  // 1/d axis; NOBS 40 is more than the peak set holds; ICOND with its ranges.
  vexmira_params.x_space = 5;
  s.type(dlg, 1005, "40").radio(dlg, 1019).button(dlg, 1);
  // Control ids are numbered afresh in each dialog: 1022 is the first cell length in the first one
  // and a tick box here. The three ticks give the three ones after the leading axis number in "1 1
  // 1 0 0 0 0 1". The entries "abc", blank and "x" do not stop the dialog.
  s.type(dlg, 1010, "abc").check(dlg, 1016, true).check(dlg, 1021, true).check(dlg, 1022, true).type(dlg, 1031, "0.5")
      .type(dlg, 1038, "").type(dlg, 1045, "x").button(dlg, 1);
  s.pick_file(path).answer(1, "k.sat has been created");
  ct::save_as_muldex_file();
  EXPECT_TRUE(s.done());
  // The 40 typed was lowered to the size of the peak set, in the module as well as in the file.
  EXPECT_EQ(ct::supercell_module.nobs, 2);
  EXPECT_EQ(lines_of(read_all(path)),
            (std::vector<std::string>{"Quartz at room temperature",
                                      "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT",
                                      "    2   0.030   5       2                      1                     1",
                                      "!    a          b         c         alpha       beta      gamma   Wavelength",
                                      "   5.00000    5.00000    5.00000   90.00000   90.00000   90.00000   1.54060",
                                      "! 1/d (A-1)", " 11.00000", " 12.00000", "!     Lattice_Type   Harmonics",
                                      "           1           0", "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions",
                                      "   1 1 1 0 0 0 0 1", "! Kx_min  Kx_max      Ky_min  Ky_max      Kz_min  Kz_max",
                                      "    0.00    0.50        0.00    1.00        0.00    1.00",
                                      "!    ndiv_a  ndiv_b  ndiv_c", "       1       0       0", "! R_admis (max. value)",
                                      "   1.000"}));
  // Again without ICOND: neither ranges nor divisions; the flags start afresh.
  s.radio(dlg, 1019).button(dlg, 1).button(dlg, 1).pick_file(path).answer(1, "k.sat has been created");
  ct::save_as_muldex_file();
  EXPECT_TRUE(s.done());
  const auto l = lines_of(read_all(path));
  // The ranges and the divisions take two lines each, so 18 lines become 14.
  ASSERT_EQ(l.size(), 14u);
  EXPECT_EQ(l[11], "   1 0 0 0 0 0 0 0");
  EXPECT_EQ(l[12], "! R_admis (max. value)");
  EXPECT_EQ(l[13], "   1.000");
}

TEST_F(cryst_inputs, SupercellDialogEntries) {
  auto& m = ct::supercell_module;
  peaks(3, kind::selected);
  // nobs, tol and nsol hold what the module must contain afterwards, also when the cell is
  // refused. Blanks and letters fall back to 1, 0.03 and 5. A negative NOBS is kept, but NSOL -2
  // becomes 5. The refused rows show NOBS 3, the number of peaks.
  struct {
    const char* what;
    std::vector<std::pair<int, std::string>> fields;
    const char* box;   // the message of a refused cell, or ""
    int nobs;
    float tol;
    int nsol;
  } cases[] = {
      {"blank NOBS and TOL", {{1005, ""}, {1007, ""}, {1009, ""}}, "", 1, 0.03f, 5},
      {"negative NOBS, tiny TOL, NSOL -2", {{1005, "-3"}, {1007, "0.00001"}, {1009, "-2"}}, "", -3, 0.00001f, 5},
      {"letters", {{1005, "x"}, {1007, "y"}, {1009, "z"}}, "", 1, 0.03f, 5},
      {"a of 0", {{1022, "0"}}, "! Erroneous A parameter value !", 3, 0.03f, 5},
      {"gamma blank", {{1032, ""}}, "! Erroneous Gamma parameter value !", 3, 0.03f, 5},
      {"wavelength of letters", {{1034, "cu"}}, "! Erroneous Wavelength value !", 3, 0.03f, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ct::reset_cryst_tools();
    for (const auto& [ctl, t] : c.fields) s.type(dlg, ctl, t);
    s.button(dlg, 1);
    if (*c.box) s.answer(1, c.box);
    ct::dialog_box_muldex();
    EXPECT_TRUE(s.done());
    EXPECT_EQ(vexmira_params.dialog_ok, *c.box ? 0 : 1);
    EXPECT_EQ(m.nobs, c.nobs);
    EXPECT_FLOAT_EQ(m.tol, c.tol);
    EXPECT_EQ(m.nsol, c.nsol);
    // Holds in the row with a of 0 too: the refused length is not stored.
    EXPECT_FLOAT_EQ(m.cell[0], 5.0f);
  }
  // A length of 0.0005 passes and is stored; the next opening shows 5.
  s.type(dlg, 1022, "0.0005").button(dlg, 1);
  ct::dialog_box_muldex();
  EXPECT_FLOAT_EQ(m.cell[0], 0.0005f);
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[21].text, "5"); }).button(dlg, 2);
  ct::dialog_box_muldex();
  EXPECT_EQ(vexmira_params.dialog_ok, 0);
  // No peak set: refused before any dialog.
  vexmira_params.nombre_de_points(1) = 0;
  s.answer(1, "!No selected points !");
  ct::save_as_muldex_file();
  EXPECT_TRUE(s.done());
  // The cell validation.
  const std::pair<const char*, int> checks[] = {{"", 1}, {"  ", 1}, {"abc", 1}, {"0.00009", 1}, {"0.0001", 0}, {"5", 0}, {"-1", 1}};
  for (const auto& [t, e] : checks) {
    // Starts at a value that is neither 0 nor 1, so a call that leaves error untouched fails the
    // comparison.
    int error = -1;
    ct::verif_edit_box(t, error);
    EXPECT_EQ(error, e) << t;
  }
}

TEST_F(cryst_inputs, SupercellFileLayouts) {
  auto& m = ct::supercell_module;
  // The module is filled by hand to reach values the dialogs would change. 1000.000 needs eight
  // characters in a field of seven and comes out as stars, as does Ind 12 in its single column.
  // With NOBS -2 no position is written, and Idat 0 gets the 1/d heading.
  m.title = "";
  m.nobs = -2;
  m.tol = 1000;
  m.nsol = 5;
  m.idat = 0;
  m.ind = 12;
  m.kvt = 1;
  m.cell = {5, 6, 7, 90, 95, 90};
  m.wavelength = 1;
  m.ilat = 3;
  m.n_harmonic = 2;
  m.iaxe = 2;
  m.r_admis = 0.25f;
  const float pos[2] = {1, 2};
  // Gives the text of the file without writing one, so neither dialog nor selector is needed.
  const auto l = lines_of(ct::sat_file_text(pos));
  EXPECT_EQ(l, (std::vector<std::string>{"",
                                          "! Nobser  TOL  Nsol  Idat(=1 2th,=2 1/d)  Ind(1=tri,2=mon,3=orth)   K_VT",
                                          "   -2 *******   5       0                      *                     1",
                                          "!    a          b         c         alpha       beta      gamma   Wavelength",
                                          "   5.00000    6.00000    7.00000   90.00000   95.00000   90.00000   1.00000",
                                          "! 1/d (A-1)", "!     Lattice_Type   Harmonics", "           3           2",
                                          "!  axe,x=y,z=0,y=z,x=0,x=z,y=0, Conditions", "   2 0 0 0 0 0 0 0",
                                          "! R_admis (max. value)", "   0.250"}));
  // More positions asked for than given: only those given are written.
  m.nobs = 3;
  m.idat = 1;
  const auto k = lines_of(ct::sat_file_text(pos));
  // With NOBS 3 and two positions given, the next heading must follow at index 8; the guard keeps
  // the four accesses below within the list.
  ASSERT_GE(k.size(), 9u);
  EXPECT_EQ(k[5], "! 2*theta (deg.)");
  EXPECT_EQ(k[6], "  1.00000");
  EXPECT_EQ(k[7], "  2.00000");
  EXPECT_EQ(k[8], "!     Lattice_Type   Harmonics");
}

// The wavelength the first dialog shows: the current pattern's when one is on
// screen, else the first drawn pattern's.
TEST_F(cryst_inputs, SupercellWavelengthFromThePatterns) {
  auto& p = vexmira_params;
  peaks(2, kind::selected);
  // Changed after peaks(), so pattern 2 is now the last one and needs its own count on the next
  // line for the peak set to be found there.
  p.nb_patterns = 2;
  p.nombre_de_points(2) = 2;
  p.longueur_d_onde(1) = 1.5406f;
  p.longueur_d_onde(2) = 0.7093f;
  // Pattern 1 is hidden and 2 is drawn, so the first drawn pattern differs from the first pattern.
  // With two patterns shown and current pattern 1, the result is therefore 0.7093 and not 1.5406.
  p.trace_pattern(1) = 0;
  p.trace_pattern(2) = 1;
  struct {
    int shown, current;
    float wave;
  } cases[] = {{1, 1, 1.5406f}, {2, 1, 0.7093f}, {1, 2, 0.7093f}};
  for (const auto& c : cases) {
    // Puts the supercell values back to their defaults, so that the wavelength shown is looked up
    // afresh from the patterns.
    ct::reset_cryst_tools();
    p.nb_patterns_shown = c.shown;
    p.current_pattern = c.current;
    std::string shown;
    // Item 33 is control 1034, the wavelength. It is copied out while the dialog is open, and the
    // dialog is then cancelled so that nothing is accepted.
    s.then([&] { shown = (*kit::rw::current_dialog_items())[33].text; }).button(dlg, 2);
    ct::dialog_box_muldex();
    EXPECT_FLOAT_EQ(std::stof(shown), c.wave) << c.shown << " " << c.current;
  }
  EXPECT_TRUE(s.done());
}

}  // namespace

namespace {
// The files that cryst_inputs_programs_check.py gives to the dichotomy,
// trial-and-error and zone-search programs: peak lists of known cells
// (VEXMIRA_PEAK_LISTS) as found peaks, written through the three dialogs into
// VEXMIRA_ORACLE_DIR/inputs.
TEST_F(cryst_inputs, ProgramsInputsOfKnownCells) {
  const std::filesystem::path out = std::filesystem::path(VEXMIRA_ORACLE_DIR) / "inputs";
  std::filesystem::create_directories(out);
  std::ifstream in(VEXMIRA_PEAK_LISTS);
  ASSERT_TRUE(in) << VEXMIRA_PEAK_LISTS;
  struct list {
    std::string name, lattice;
    std::vector<std::pair<float, float>> lines;
  };
  std::vector<list> lists;
  std::string l;
  // The peak lists are read by the first word of a line. Lines before the first LIST are skipped,
  // since there is no entry yet to hold them, and unknown words are passed over.
  while (std::getline(in, l)) {
    std::istringstream w(l);
    std::string key;
    w >> key;
    if (key == "LIST") lists.push_back({});
    if (lists.empty()) continue;
    if (key == "LIST") w >> lists.back().name;
    else if (key == "LATTICE") w >> lists.back().lattice;
    else if (key == "LINES") {
      int n = 0;
      w >> n;
      // The peak lines are taken from the stream here, not by the outer loop. A file that ends
      // early stops the loop and leaves a shorter list.
      for (int i = 0; i < n && std::getline(in, l); ++i) {
        float t = 0, y = 0;
        std::istringstream(l) >> t >> y;
        lists.back().lines.push_back({t, y});
      }
    }
  }
  const char* wanted[] = {"cP_2_exact", "tP_1_exact", "hP_1_exact", "oP_1_exact", "mP_1_exact"};
  auto& p = vexmira_params;
  int written = 0;
  for (const list& li : lists) {
    if (std::find(std::begin(wanted), std::end(wanted), li.name) == std::end(wanted)) continue;
    const int n = static_cast<int>(li.lines.size());
    // Sets the flags, the count and the array sizes for n peaks; the loop below then replaces the
    // made-up values with those of the list.
    peaks(n, kind::searched);
    for (int i = 1; i <= n; ++i) {
      p.position_pic(i) = li.lines[static_cast<std::size_t>(i - 1)].first;
      p.intensite_pic(i) = li.lines[static_cast<std::size_t>(i - 1)].second;
      p.background_pic(i) = 0;
    }
    // The dialogs cut the name at its first full stop, so the outputs are li.name plus the ending.
    // The copies below rely on the list name having no full stop itself.
    p.data_file_features(1).name = li.name + ".dat";
    p.longueur_d_onde(1) = 1.540598f;
    p.main_legend = li.name;
    // The crystal system of the lattice ticked for the dichotomy program.
    const int system = std::string("ctho").find(li.lattice[0]) != std::string::npos
                           ? 1011 + static_cast<int>(std::string("cthom").find(li.lattice[0]))
                           : 1015;
    // Takes back the entries of the list before, the ticked crystal system among them, before the
    // next one is typed.
    ct::reset_indexing_inputs();
    // system is 1011 plus the place of the lattice's first letter in "ctho", so h gives 1013;
    // other letters give 1015. N is held to 20, the dialog's own default for longer lists, and
    // 1500 is the largest volume.
    s.type(dlg, 1004, std::to_string(std::min(n, 20))).check(dlg, system, true).type(dlg, 1031, "1500")
        .button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
    ct::dialog_box_bextral();
    s.type(dlg, 1013, "25").button(dlg, 1).answer(1, "created").answer(2, "Edit").answer(2, "Run");
    ct::dialog_box_plinnar();
    s.button(dlg, 1).answer(1, "created");
    ct::dialog_box_seraphy();
    // Stops before the copies if a dialog did not run as scripted, since its file may then not be
    // there.
    ASSERT_TRUE(s.done());
    for (const char* ext : {".bxr04", ".inp", ".seraphy"})
      std::filesystem::copy_file(dir / (li.name + ext), out / (li.name + ext),
                                 std::filesystem::copy_options::overwrite_existing);
    ++written;
  }
  // Counts the lists found, so a wanted name that is absent from the file fails here instead of
  // being passed over.
  EXPECT_EQ(written, 5);
}
}  // namespace

namespace {
// The menu commands' checks before the dialogs, and the tools they open.
TEST_F(cryst_inputs, TheMenuCommandsCheckThePeakSet) {
  auto& p = vexmira_params;
  // Either selected or fitted peaks can open a dialog, but the two counts are not added: 19
  // selected and 5 fitted are still refused where 20 are needed. Command 413 has the axis checked
  // as well, and 25 peaks do not help on axis 3.
  struct {
    int command, peaks, fit_peaks, x_space;
    const char* box;   // the refusal, or "" when the dialog comes (then cancelled)
  } cases[] = {
      {410, 0, 0, 1, "!No selected peaks !"},
      {411, 0, 0, 1, "!No selected peaks !"},
      {412, 0, 0, 1, "!No selected peaks !"},
      {413, 25, 0, 3, "! Data have to be displayed in 2theta!"},
      {412, 19, 0, 1, "!20 selected peaks are necessary to run SERAPHY!"},
      {413, 19, 5, 1, "!20 selected peaks are necessary to run McMaille!"},
      {414, 0, 0, 1, "!No selected points !"},
      {410, 3, 0, 1, ""},
      {411, 0, 4, 1, ""},
      {412, 0, 20, 1, ""},
      {413, 20, 0, 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    peaks(c.peaks, kind::selected);
    p.fit_peak_count = c.fit_peaks;
    p.x_space = c.x_space;
    if (*c.box) s.answer(1, c.box);
    else s.button(dlg, 2);
    // The command reports 1 whether it is refused or its dialog is cancelled; the two are told
    // apart by the scripted box.
    EXPECT_EQ(vexmira::rw_control(c.command), 1);
    EXPECT_TRUE(s.done());
  }
  // The background points go beside the data file for the dichotomy program.
  vexmira_test::put(dir / "background.xy", "10 5\n20 6\n");
  // The data file is placed in a folder other than that of background.xy, which shows that the
  // copy goes beside the data and not beside its source.
  p.data_file_features(1).path = (dir / "data" / "quartz.hr.dat").string();
  std::filesystem::create_directories(dir / "data");
  peaks(3, kind::selected);
  s.button(dlg, 2);
  vexmira::rw_control(410);
  // The dialog was cancelled, yet the file is there: the background is written before the dialog
  // comes up.
  EXPECT_TRUE(std::filesystem::exists(dir / "data" / "quartz_background.xy"));   // named as quartz.bxr04
  // The tools: the volume dialog, cancelled.
  s.button(dlg, 2);
  // 1004 is a menu command here, not a control of a dialog.
  EXPECT_EQ(vexmira::rw_control(1004), 1);
  EXPECT_TRUE(s.done());
}
}  // namespace
