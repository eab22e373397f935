// The crystallographic tools on the scripted model: the hkl list and its
// dialog, the space-group report, the control-file items, the cell volume, the
// molecular weight, and the input files of the indexing and supercell programs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/tests/vexmira_fixture.h"
#include "reflections/reflections_utilities.h"

namespace ct = vexmira::cryst_tools;
using vexmira::vexmira_params;
using vexmira_test::put;
using vexmira_test::read_all;

namespace {

// Scripted entries for dialogs are addressed to this one id, also when a test opens a dialog
// several times in a row. Windows are different: their numbers move on while an earlier window
// stays open.
constexpr int dlg = kit::rw::first_dialog_id;

using vexmira_test::lines_of;

// The tools keep their state in globals (the hkl module, the weight module, vexmira_params), so
// the fixture resets them before and after a test. Nothing a test types can then show up as a
// default in the next one.
class cryst_tools : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  // The resets must come before the values below, which are the starting point that tests rely on:
  // a cube of 10 with angles of 90, one pattern, wavelength 1.5406.
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    ct::reset_cryst_tools();
    vexmira_test::small_store(4, 50, 1);
    auto& p = vexmira_params;
    for (int i = 1; i <= 3; ++i) {
      // Elements 1 to 3 of the current cell are the lengths a, b, c and 4 to 6 the angles alpha,
      // beta, gamma, counted from 1.
      ct::current_cell(i) = 10;
      ct::current_cell(i + 3) = 90;
    }
    p.current_pattern = 1;
    p.nb_patterns = 1;
    p.data_file_features(1).name = "quartz.hr.dat";
    p.ZQP_Format(1) = 3;
    p.longueur_d_onde(1) = 1.5406f;
  }
  void TearDown() override {
    ct::reset_cryst_tools();
    folder_fixture::TearDown();
  }
  // The hkl dialog: the fields by control number, then OK.
  void hkl_dialog(const std::vector<std::pair<int, std::string>>& fields, int group = 0, int button = 1) {
    // These calls queue input and open nothing. They have to come before the tool under test is
    // called, which then consumes them when its dialog appears.
    for (const auto& [ctl, t] : fields) s.type(dlg, ctl, t);
    // Group 0 leaves the space-group list at the entry the dialog opened with, which matters where
    // a preset group must survive.
    if (group != 0) s.choose(dlg, 1020, group);
    s.button(dlg, button);
  }
  // A peak set of n mouse-selected points (x = 10 + i, y = 100 i).
  static void selected_points(int n) {
    auto& p = vexmira_params;
    p.points_selected = 1;
    p.peaks_searched = 0;
    p.select_point_X.allocate(n);
    p.select_point_Y.allocate(n);
    for (int i = 1; i <= n; ++i) {
      p.select_point_X(i) = 10.0f + static_cast<float>(i);
      p.select_point_Y(i) = 100.0f * static_cast<float>(i);
    }
    p.nombre_de_points(p.nb_patterns) = n;
    ct::nb_selected_peaks = n;
  }
};

// ---- space-group list ----

TEST_F(cryst_tools, TheListRowsAreTheGroupsOfTheirNumbers) {
  ct::definition_space_groups();
  const auto& rows = ct::list_space_groups_module.space_group_symbol;
  const std::pair<int, const char*> named[] = {{4, "P 21"},        {14, "P 21/C"},  {19, "P 21 21 21"},
                                               {62, "P N M A"},    {39, "A B M 2"}, {41, "A B A 2"},
                                               {64, "C M C A"},    {67, "C M M A"}, {68, "C C C A"},
                                               {200, "P M 3"},     {230, "I A 3 D"}, {167, "R -3 C"}};
  // The rows count from 0 and the group numbers from 1, so group 14 is row 13.
  for (const auto& [n, sym] : named) EXPECT_EQ(rows[static_cast<std::size_t>(n - 1)].trimmed(), sym) << n;
  std::size_t longest = 0;
  // A round trip over the whole table: the symbol in row n - 1 is parsed again and must give back
  // number n. A misspelt or swapped row fails here even if it is not among the named ones above.
  for (int n = 1; n <= 230; ++n) {
    const std::string sym(rows[static_cast<std::size_t>(n - 1)].trimmed());
    longest = std::max(longest, sym.size());
    space_group g;
    set_spacegroup(sym, g);
    EXPECT_EQ(g.number, n) << sym;
  }
  EXPECT_EQ(longest, 10u);   // with "nnn. " an entry fits the 20-character symbol
}

// ---- hkl list ----

TEST_F(cryst_tools, TwoThetaFromSinThetaOverLambda) {
  // The angle is 2 asin(wavelength * stl). For 0.25 and 1.5406 the sine is 0.38515, theta 22.653
  // and 2theta 45.306. For 0.6 and 2.0 the product is 1.2, beyond any sine, and the result is held
  // at 180 instead of becoming NaN.
  struct {
    float stl, wave, want;
  } cases[] = {{0.25f, 1.5406f, 45.3061f}, {0.0f, 1.0f, 0.0f}, {0.5f, 2.0f, 180.0f}, {0.6f, 2.0f, 180.0f},
               {0.3535534f, 2.0f, 90.0f}};
  for (const auto& c : cases) {
    // Starting from -1 makes a call that leaves the result unwritten fail, also in the case that
    // expects 0.
    float tt = -1;
    ct::calcul_2theta(c.stl, c.wave, tt);
    EXPECT_NEAR(tt, c.want, 2e-3) << c.stl << " " << c.wave;
  }
}

// The groups sit at the edges of the crystal systems: 1-2 keep the whole cell, 3-15 keep beta,
// 16-74 have right angles, 75-142 also set b to a, 143-194 add gamma 120, and 195-230 set all
// lengths to a. An off-by-one in a range test shows up at one of these numbers.
TEST_F(cryst_tools, CellConstraintsByCrystalSystem) {
  struct {
    int group;
    float want[6];
  } cases[] = {{225, {4, 4, 4, 90, 90, 90}},  {167, {4, 4, 6, 90, 90, 120}}, {143, {4, 4, 6, 90, 90, 120}},
               {100, {4, 4, 6, 90, 90, 90}},  {62, {4, 5, 6, 90, 90, 90}},   {14, {4, 5, 6, 90, 80, 90}},
               {2, {4, 5, 6, 70, 80, 100}},   {1, {4, 5, 6, 70, 80, 100}},   {16, {4, 5, 6, 90, 90, 90}},
               {15, {4, 5, 6, 90, 80, 90}},   {74, {4, 5, 6, 90, 90, 90}},   {75, {4, 4, 6, 90, 90, 90}},
               {195, {4, 4, 4, 90, 90, 90}},  {194, {4, 4, 6, 90, 90, 120}}, {142, {4, 4, 6, 90, 90, 90}},
               {3, {4, 5, 6, 90, 80, 90}},    {230, {4, 4, 4, 90, 90, 90}}};
  for (const auto& c : cases) {
    auto& m = ct::hkl_gen_module;
    // The check rewrites the module's cell in place, so the full triclinic cell 4 5 6 70 80 100 is
    // put back for each group. Its six values all differ, which shows where each result was taken
    // from.
    m.hkl_cell_lengths = vec3f{{4, 5, 6}};
    m.hkl_cell_angles = vec3f{{70, 80, 100}};
    m.hkl_group_number = c.group;
    ct::verif_cell_parameters();
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(m.hkl_cell_lengths(i + 1), c.want[i]) << c.group;
      EXPECT_FLOAT_EQ(m.hkl_cell_angles(i + 1), c.want[i + 3]) << c.group;
    }
  }
}

// The typed b, c and angles contradict a cubic group on purpose: 7, 9 and 80 must come out as
// 4.05, 4.05 and 90 in the file.
TEST_F(cryst_tools, TheListOfFccAluminiumIsWrittenAndShown) {
  hkl_dialog({{1002, "4.05"}, {1004, "7"}, {1006, "9"}, {1008, "80"}, {1010, "80"}, {1012, "80"},
              {1018, "60"}},
             225);
  // Answers the message box with button 1. The text is a fragment of the message: the second run
  // below matches the same kind of box by its file name.
  s.answer(1, "hkl list stored in the");
  ct::hkl_generation();
  ASSERT_TRUE(s.done());
  const std::string path = (dir / "gen_hkl.out").string();
  const auto l = lines_of(read_all(path));
  // Fourteen header lines come before the first reflection. With a = 4.05, 111 has d = 4.05 /
  // sqrt(3) = 2.33827 and lies at 38.47 degrees, 200 at about 44.7, and 220 at about 65.1, past
  // the limit of 60.
  ASSERT_EQ(l.size(), 14u + 2u);   // 111 and 200 below 60 degrees
  EXPECT_EQ(l[0], " HKL list generation:");
  EXPECT_EQ(l[3], " Wavelength:     1.54060");
  EXPECT_EQ(l[4], " 2theta_min:     0.00000");
  EXPECT_EQ(l[5], " 2theta_max:    60.00000");
  EXPECT_EQ(l[6].substr(0, 14), " Space group: ");
  EXPECT_EQ(l[7], " Cell parameters:    4.05000   4.05000   4.05000");
  EXPECT_EQ(l[8], " Cell angles:       90.00000  90.00000  90.00000");
  // The count in the header has to agree with the rows that follow it; the stl of the first row is
  // 1 / (2 * 2.33827) = 0.21383.
  EXPECT_EQ(l[10], " > Number of reflexions:      2");
  EXPECT_EQ(l[12], "          h   k   l   mult     stl(A-1)    d_hkl(A)    2theta(deg)");
  EXPECT_EQ(l[14], "     1    1   1   1     8       0.21383     2.33827         38.469");
  EXPECT_EQ(l[15].substr(0, 26), "     2    2   0   0     6 ");
  // The plotter's cell keeps what was typed; the window shows the file.
  EXPECT_FLOAT_EQ(ct::current_cell(2), 7);
  EXPECT_FLOAT_EQ(ct::current_cell(3), 9);
  EXPECT_FLOAT_EQ(ct::current_cell(4), 80);
  const int win = ct::hkl_gen_module.hkl_list_window;
  ASSERT_TRUE(kit::rw::window_exists(win));
  EXPECT_EQ(kit::rw::scroll_lines(win).size(), l.size());
  EXPECT_EQ(ct::hkl_gen_module.hkl_group_number, 225);
  // The symbol taken from a chosen list entry keeps a leading blank, and trimmed() removes the
  // trailing ones alone. A symbol read from a control file has no such blank.
  EXPECT_EQ(ct::hkl_gen_module.hkl_symbol.trimmed(), " F M 3 M");
  // A second run: the dialog shows the constrained cell; another window, the same file.
  s.then([] {
     // This step runs while the dialog is open, so it sees the fields as they were filled in and
     // before OK. Item 19 holds the choice that a script sets through control 1020.
     const auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     EXPECT_EQ((*items)[3].text, "   4.05000");
     EXPECT_EQ((*items)[7].text, "    90.000");
     EXPECT_EQ((*items)[19].choice, 225);
   }).button(dlg, 1);
  s.answer(1, "gen_hkl.out");
  ct::hkl_generation();
  // The first list window is still open, so the second run must get a number of its own and must
  // not close or reuse the earlier one.
  EXPECT_NE(ct::hkl_gen_module.hkl_list_window, win);
  EXPECT_TRUE(kit::rw::window_exists(win));
  EXPECT_TRUE(s.done());
}

// The dialog's entries: what is taken, what ends it silently.
TEST_F(cryst_tools, TheDialogsEntriesAndTheirLimits) {
  // Bad limits are repaired, bad numbers are refused. A reversed range goes back to 0-180, a
  // negative minimum to 0, and a maximum of 0 to 180 with the minimum of 10 kept. A zero or
  // unreadable cell value or wavelength, or an unreadable limit, ends with ok = 0 and the earlier
  // settings in place.
  struct {
    const char* what;
    std::vector<std::pair<int, std::string>> fields;
    int button;
    bool accepted;
    float tmin, tmax, wave;
  } cases[] = {
      {"range reversed", {{1016, "30"}, {1018, "20"}}, 1, true, 0, 180, 1.5406f},
      {"negative minimum", {{1016, "-5"}, {1018, "20"}}, 1, true, 0, 20, 1.5406f},
      {"maximum of 0", {{1016, "10"}, {1018, "0"}}, 1, true, 10, 180, 1.5406f},
      {"wavelength 0", {{1014, "0"}}, 1, false, 0, 180, 1.5406f},
      {"empty cell field", {{1006, ""}}, 1, false, 0, 180, 1.5406f},
      {"letters for b", {{1004, "x"}}, 1, false, 0, 180, 1.5406f},
      {"angle 0", {{1010, "0"}}, 1, false, 0, 180, 1.5406f},
      {"letters for the minimum", {{1016, "a"}}, 1, false, 0, 180, 1.5406f},
      {"cancel", {{1014, "2.0"}}, 2, false, 0, 180, 1.5406f},
      {"new wavelength", {{1014, "0.7093"}}, 1, true, 0, 180, 0.7093f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the defaults, since accepted values stay in the module and would
    // otherwise become the next case's expected "unchanged" values.
    ct::reset_cryst_tools();
    // The dialog function is called directly here, so its defaults and the space-group list have
    // to be prepared by hand first.
    ct::init_hkl_generation_parameters();
    ct::definition_space_groups();
    hkl_dialog(c.fields, 0, c.button);
    // Neither 0 nor 1, so a path that forgets to set the result is caught.
    int ok = -1;
    ct::get_hkl_generation_parameters(ok);
    EXPECT_EQ(ok, c.accepted ? 1 : 0);
    EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_two_theta_min, c.tmin);
    EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_two_theta_max, c.tmax);
    EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_wavelength, c.wave);
    EXPECT_TRUE(s.done());
  }
  // A wavelength of 0 left in the module becomes 1.5406 at the first run.
  ct::reset_cryst_tools();
  ct::init_hkl_generation_parameters();
  EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_wavelength, 1.5406f);
  // A wavelength other than 0 survives another initialisation. The control-file test depends on
  // this, as it reads the wavelength first and initialises afterwards.
  ct::hkl_gen_module.hkl_wavelength = 0.5f;
  ct::init_hkl_generation_parameters();
  EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_wavelength, 0.5f);
}

// Group 167 turns the typed b of 5 into 4.759 and gamma into 120. On these axes the R lattice
// allows reflections with -h + k + l divisible by 3: for 012 the sum is 0 + 1 + 2 = 3.
TEST_F(cryst_tools, RhombohedralGroupsGoOnHexagonalAxes) {
  hkl_dialog({{1002, "4.759"}, {1004, "5"}, {1006, "12.991"}, {1018, "40"}}, 167);
  s.answer(1, "hkl list stored");
  ct::hkl_generation();
  const auto l = lines_of(read_all(dir / "gen_hkl.out"));
  EXPECT_EQ(l[7], " Cell parameters:    4.75900   4.75900  12.99100");
  EXPECT_EQ(l[8], " Cell angles:       90.00000  90.00000 120.00000");
  // 012 is the first reflection of corundum (104 next).
  EXPECT_EQ(l[14].substr(0, 27), "     1    0   1   2     6  ");
}

TEST_F(cryst_tools, AngleOfNoCellGivesABoxAndNoFile) {
  // Three angles of 150 add up to 450, more than the 360 a cell can have. The term under the
  // volume's square root is 1 - 3 * 0.75 - 1.299 = -2.549. Group 1 is needed, because a group of
  // higher symmetry would overwrite the angles before they are tested.
  hkl_dialog({{1008, "150"}, {1010, "150"}, {1012, "150"}}, 1);
  s.answer(1, "admit no unit cell");
  ct::hkl_generation();
  EXPECT_FALSE(std::filesystem::exists(dir / "gen_hkl.out"));
  EXPECT_TRUE(s.done());
}

TEST_F(cryst_tools, AnEmptyRangeWritesTheHeaderOnly) {
  // With a = 3 the 100 reflection of group 221 lies near 29.8 degrees, far above the range of 1 to
  // 2. An empty result is not an error: the file is still written and the box still confirms it.
  hkl_dialog({{1002, "3"}, {1016, "1"}, {1018, "2"}}, 221);
  s.answer(1, "hkl list stored");
  ct::hkl_generation();
  const auto l = lines_of(read_all(dir / "gen_hkl.out"));
  EXPECT_EQ(l.size(), 14u);
  EXPECT_EQ(l[10], " > Number of reflexions:      0");
}

// ---- control files ----

const char* two_phase_pcr =
    "COMM test\n"
    "! Current global Chi2 (Bragg contrib.) =  1.000\n"
    "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 1\n"
    " 1.540560 1.544330  0.50000   40.000 15.0000  0.0000  0.0000   50.00    0.0000  0.0000\n"
    "! lambda1 Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR -> Patt# 2\n"
    " 0.700000 0.700000  0.00000   40.000 15.0000  0.0000  0.0000   50.00    0.0000  0.0000\n"
    "P b n m                  <--Space group symbol\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   5.432100   5.598000   7.701000  90.000000  90.000000  90.000000\n"
    "P 21/c         <--Space group symbol\n"
    "!     a          b         c        alpha      beta       gamma      #Cell Info\n"
    "   1.0 2.0 3.0 90.0 100.0 90.0\n";

TEST_F(cryst_tools, AControlFileGivesCellWavelengthAndGroup) {
  put(dir / "job.pcr", two_phase_pcr);
  // The trailing blanks stand for a name out of a fixed-length, blank-padded string; the reader
  // has to drop them before it opens the file.
  const std::string f = (dir / "job.pcr").string() + "   ";
  ct::read_pcr_file(f, "CELL");
  ct::read_pcr_file(f, "WAVE");
  ct::read_pcr_file(f, "SPACE_GROUP");
  const auto& m = ct::hkl_gen_module;
  // Reading the cell fills two places, the plotter's current cell and the cell of the hkl module.
  EXPECT_FLOAT_EQ(ct::current_cell(1), 5.4321f);
  EXPECT_FLOAT_EQ(ct::current_cell(3), 7.701f);
  EXPECT_FLOAT_EQ(m.hkl_cell_lengths(2), 5.598f);
  EXPECT_FLOAT_EQ(m.hkl_wavelength, 1.54056f);
  EXPECT_EQ(m.hkl_symbol.trimmed(), "P b n m");
  EXPECT_EQ(m.hkl_group_number, 62);
  // The preset kept: the hkl list of P b n m, its cell unaltered.
  ct::init_hkl_generation_parameters();
  EXPECT_FLOAT_EQ(m.hkl_wavelength, 1.54056f);
  ct::definition_space_groups();
  s.then([] { EXPECT_EQ((*kit::rw::current_dialog_items())[19].choice, 62); })
      .type(dlg, 1018, "30")
      .button(dlg, 1)
      .answer(1, "hkl list stored");
  ct::hkl_gen_module.hkl_initialised = 1;
  ct::hkl_generation();
  // The list's own entry for 62 is P N M A. As the choice was left alone in the dialog, the symbol
  // from the file stays, and with it the axes that the extinctions refer to.
  EXPECT_EQ(m.hkl_symbol.trimmed(), "P b n m");
  const auto l = lines_of(read_all(dir / "gen_hkl.out"));
  EXPECT_EQ(l[6], " Space group: P B N M             ");
  EXPECT_EQ(l[7], " Cell parameters:    5.43210   5.59800   7.70100");
  // In P b n m 0kl needs k even: 101 comes first (P n m a on this cell gives 011).
  EXPECT_EQ(l[14].substr(0, 23), "     1    1   0   1    ");
  // Another entry chosen: the list's symbol.
  s.choose(dlg, 1020, 14).button(dlg, 1).answer(1, "hkl list stored");
  ct::hkl_generation();
  EXPECT_EQ(m.hkl_symbol.trimmed(), " P 21/C");
  EXPECT_EQ(m.hkl_space_group.number, 14);
}

// Each kind of failure has its own outcome: without markers the cell falls back to the plotter's,
// a missing file leaves everything, an unknown symbol clears the group, and an unreadable
// wavelength keeps the old one.
TEST_F(cryst_tools, ControlFileEdgeCases) {
  auto& m = ct::hkl_gen_module;
  // No markers: the cell comes from the plotter's, nothing else changes.
  put(dir / "bare.pcr", "COMM nothing\n 1 2 3\n");
  m.hkl_wavelength = 2.0f;
  m.hkl_symbol = "P 1";
  m.hkl_group_number = 1;
  ct::current_cell(1) = 6.5f;
  // The loop also passes a keyword that the reader does not know, which must have no effect.
  for (const char* k : {"CELL", "WAVE", "SPACE_GROUP", "OTHER"}) ct::read_pcr_file((dir / "bare.pcr").string(), k);
  EXPECT_FLOAT_EQ(m.hkl_cell_lengths(1), 6.5f);
  EXPECT_FLOAT_EQ(m.hkl_wavelength, 2.0f);
  EXPECT_EQ(m.hkl_symbol.trimmed(), "P 1");
  // A missing file changes nothing.
  ct::current_cell(1) = 1.0f;
  ct::read_pcr_file((dir / "none.pcr").string(), "CELL");
  EXPECT_FLOAT_EQ(m.hkl_cell_lengths(1), 6.5f);
  // An unknown symbol empties the group; a wavelength that does not read stays.
  put(dir / "odd.pcr", "Q 9 9     <--Space group symbol\n! lambda1\n abc\n");
  ct::read_pcr_file((dir / "odd.pcr").string(), "SPACE_GROUP");
  ct::read_pcr_file((dir / "odd.pcr").string(), "WAVE");
  EXPECT_EQ(m.hkl_group_number, 0);
  EXPECT_EQ(m.hkl_space_group.number, 0);
  EXPECT_FLOAT_EQ(m.hkl_wavelength, 2.0f);
  // A cell of four values on its line and two on the next.
  put(dir / "split.pcr", "!     a          b         c        alpha      beta       gamma\n 3 4 5 90\n 91 92\n");
  ct::read_pcr_file((dir / "split.pcr").string(), "CELL");
  // Gamma is the sixth value, 92, and stands on the second line, so reading must go on past the
  // end of the first.
  EXPECT_FLOAT_EQ(m.hkl_cell_angles(3), 92.0f);
  // Then the "PCR" report does nothing without a group.
  ct::get_spg_info("PCR");
  EXPECT_EQ(vexmira_params.sg_info_window, 0);
}

// ---- space-group report ----

TEST_F(cryst_tools, TheReportOfTheCurrentGroupAndOfTypedGroups) {
  auto& p = vexmira_params;
  ct::get_spg_info("PCR");   // at start-up: nothing
  EXPECT_EQ(p.sg_info_window, 0);
  // The "PCR" report takes the group from the hkl module, so setting it there is all the
  // preparation it needs.
  set_spacegroup("P n m a", ct::hkl_gen_module.hkl_space_group);
  ct::get_spg_info("PCR");
  ASSERT_NE(p.sg_info_window, 0);
  const auto first = kit::rw::scroll_lines(p.sg_info_window);
  const std::string report = read_all(dir / "sg.out");
  EXPECT_NE(report.find("62"), std::string::npos);
  // The window holds the lines of sg.out and one empty line after them.
  EXPECT_EQ(first.size(), lines_of(report).size() + 1);
  EXPECT_EQ(first.back(), "");
  // The question window: 14, then P 21/c, then an empty line closes both.
  kit::rw::window_spec probe;
  // The script must name the question window before it exists. A window created and destroyed at
  // once reveals the number that the next one will get; no other window may be opened between this
  // probe and the call.
  const int q = kit::rw::create_window(probe);
  kit::rw::destroy_window(q);
  std::vector<int> info;
  // The second answer is padded to 20 characters (6 + 14) and then followed by "P 1". What lies
  // past the symbol's 20 characters must be ignored, so the group is 14 and not 1.
  s.type_line(q, "14")
      .then([&] { info.push_back(p.sg_info_window); })
      .type_line(q, "P 21/c" + std::string(14, ' ') + "P 1")
      .then([&] {
        info.push_back(p.sg_info_window);
        const auto& g = ct::hkl_gen_module.hkl_space_group;
        EXPECT_EQ(g.number, 14);
        EXPECT_NE(read_all(dir / "sg.out").find(std::string(trim_right(g.hm_symbol.view()))), std::string::npos);
      })
      .type_line(q, "62")
      .type_line(q, "");
  ct::get_spg_info("");
  ASSERT_EQ(info.size(), 2u);
  EXPECT_NE(info[0], 0);
  EXPECT_EQ(p.sg_query_window, 0);
  EXPECT_EQ(p.sg_info_window, 0);
  EXPECT_FALSE(kit::rw::window_exists(q));
  // Closing the windows also removes the report file, while the last group typed, 62, stays in the
  // module for the next report.
  EXPECT_FALSE(std::filesystem::exists(dir / "sg.out"));
  EXPECT_EQ(ct::hkl_gen_module.hkl_space_group.number, 62);
  EXPECT_TRUE(s.done());
  // The "PCR" report now shows the last group typed.
  ct::get_spg_info("PCR");
  EXPECT_NE(read_all(dir / "sg.out").find(std::string(trim_right(ct::hkl_gen_module.hkl_space_group.hm_symbol.view()))),
            std::string::npos);
  EXPECT_NE(read_all(dir / "sg.out").find(" =>  Number of Space group:  62"), std::string::npos);
}

// ---- cell volume ----

TEST_F(cryst_tools, TheVolumeOfTheTypedCell) {
  // The expected text is the volume as the box prints it. For the hexagonal cell it is 3 * 3 * 5 *
  // sin(120) = 45 * 0.86603 = 38.971.
  struct {
    const char* what;
    std::vector<std::string> cell;
    bool accepted;
    const char* volume;
  } cases[] = {{"cube", {"10", "10", "10", "90", "90", "90"}, true, "1000.000"},
               {"hexagonal", {"3", "3", "5", "90", "90", "120"}, true, "38.971"},
               {"triclinic", {"5", "6", "7", "80", "85", "95"}, true, "204.900"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The six cell fields are the even controls 1002 to 1012, in the order a, b, c, alpha, beta,
    // gamma.
    for (int i = 0; i < 6; ++i) s.type(dlg, 1002 + 2 * i, c.cell[static_cast<std::size_t>(i)]);
    s.button(dlg, 1).answer(1, c.volume);
    ct::uc_volume();
    EXPECT_TRUE(s.done());
  }
  // The message is built from the current state, so it describes the last case of the loop, the
  // triclinic cell.
  const std::string m = ct::volume_message();
  const auto l = lines_of(m);
  ASSERT_EQ(l.size(), 7u);
  EXPECT_EQ(l[0], std::string(25, ' ') + "--------- Unit cell volume calculation ---------------");
  EXPECT_EQ(l[1], "");
  EXPECT_EQ(l[2], std::string(15, ' ') + "     a (A) =      5.00000" + std::string(15, ' ') + "alpha (deg) =       80.000");
  EXPECT_EQ(l[6].substr(30), "           >>>> VOLUME (A3) =         204.900");
  EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_cell_angles(3), 95.0f);
}

TEST_F(cryst_tools, AVolumeDialogRefusedOrWithoutACell) {
  // An angle of 0: refused; the angles before it are already taken.
  for (int i = 0; i < 6; ++i) s.type(dlg, 1002 + 2 * i, std::vector<std::string>{"4", "5", "6", "70", "0", "90"}[static_cast<std::size_t>(i)]);
  s.button(dlg, 1);
  ct::uc_volume();
  // Fields are taken one after another into the current cell. Alpha is already 70 when the 0 for
  // beta stops the reading, and beta keeps the 90 from SetUp.
  EXPECT_FLOAT_EQ(ct::current_cell(4), 70.0f);
  EXPECT_FLOAT_EQ(ct::current_cell(5), 90.0f);
  EXPECT_FLOAT_EQ(ct::hkl_gen_module.hkl_cell_lengths(1), 0.0f);   // not copied
  // Still the volume of the cube of 10 from SetUp, not one worked out from the partly taken cell.
  EXPECT_FLOAT_EQ(vexmira_params.cell_volume, 1000.0f);
  // Angles of no cell: a box that says so, no NaN kept.
  for (int i = 0; i < 6; ++i) s.type(dlg, 1002 + 2 * i, std::vector<std::string>{"4", "5", "6", "150", "150", "150"}[static_cast<std::size_t>(i)]);
  s.button(dlg, 1).answer(1, "admit no unit cell");
  ct::uc_volume();
  EXPECT_FALSE(std::isnan(vexmira_params.cell_volume));
  // Cancel: nothing.
  s.button(dlg, 2);
  ct::uc_volume();
  EXPECT_TRUE(s.done());
}

// ---- molecular weight ----

TEST_F(cryst_tools, TheElementTable) {
  ct::definition_data();
  const auto& w = ct::weight_module;
  EXPECT_EQ(w.atom_symbols[0].trimmed(), "H");
  EXPECT_EQ(w.atom_symbols[1].trimmed(), "HE");
  // An element sits at its atomic number less one: 103 at index 102, iron (26) at 25. Deuterium
  // has no number of its own and is kept apart in the last slot, 200.
  EXPECT_EQ(w.atom_symbols[102].trimmed(), "LW");
  EXPECT_EQ(w.atom_symbols[200].trimmed(), "D");
  EXPECT_FLOAT_EQ(w.atom_weights[200], 2.0158f);
  EXPECT_FLOAT_EQ(w.atom_weights[25], 55.847f);
  int filled = 0;
  for (int i = 0; i < 201; ++i) filled += w.atom_symbols[static_cast<std::size_t>(i)].blank() ? 0 : 1;
  // 103 elements and deuterium; the slots between them must stay blank.
  EXPECT_EQ(filled, 104);
}

TEST_F(cryst_tools, MolecularWeightsOfTypedFormulas) {
  // The answers are the number of kinds, then a symbol and a count for each, then an empty line
  // that closes the window. For water the weight is 2 * 1.0079 + 15.9994 = 18.02 and hydrogen's
  // share 2.0158 / 18.0152 = 11.19 percent. In the heavy water case the empty symbol, the count 0
  // and the empty count are each asked again.
  struct {
    const char* what;
    std::vector<std::string> answers;
    std::vector<std::string> rows;   // expected lines that follow the header, then the two result lines
  } cases[] = {
      {"water", {"2", "h", "2", "o", "1", ""},
       {"       H            1.0079          2.00           66.67           11.19",
        "       O           15.9994          1.00           33.33           88.81",
        "", " >> Molecular formula   :                    H2O1", " >> Molecular weight (g):                   18.02"}},
      {"haematite", {"2", "fe", "2", "O", "3", ""},
       {"      Fe           55.8470          2.00           40.00           69.94",
        "       O           15.9994          3.00           60.00           30.06",
        "", " >> Molecular formula   :                   Fe2O3", " >> Molecular weight (g):                  159.69"}},
      {"heavy water, empty answers and a count of 0 asked again", {"2", "", "D", "0", "", "2", "O", "1", ""},
       {"       D            2.0158          2.00           66.67           20.13",
        "       O           15.9994          1.00           33.33           79.87",
        "", " >> Molecular formula   :                    D2O1", " >> Molecular weight (g):                   20.03"}},
      {"a fraction", {"1", "Si", "2.5", ""},
       {"      Si           28.0855          2.50          100.00          100.00", "",
        " >> Molecular formula   :                     Si2",
        " >> Molecular weight (g):                   70.21"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    kit::rw::window_spec probe;
    const int win = kit::rw::create_window(probe);
    kit::rw::destroy_window(win);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      // The window is gone when molecular_weight returns, so its lines are copied just before the
      // last answer, the one that closes it.
      if (i + 1 == c.answers.size()) s.then([&] { shown = kit::rw::scroll_lines(win); });
      s.type_line(win, c.answers[i]);
    }
    ct::molecular_weight();
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(kit::rw::window_exists(win));
    const auto at = std::find(shown.begin(), shown.end(), "    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
    ASSERT_NE(at, shown.end());
    // Skips the column header and the line below it, then takes as many lines as the case expects.
    const std::vector<std::string> got(at + 2, at + 2 + static_cast<long>(c.rows.size()));
    EXPECT_EQ(got, c.rows);
  }
}

TEST_F(cryst_tools, MolecularWeightRefusals) {
  // A number of kinds outside 1 to 10, or one that does not read, ends the tool at once, so these
  // runs have a single answer. An unknown symbol is reported in the window instead, which then
  // waits for the closing empty line.
  const std::vector<std::vector<std::string>> runs = {{"11"}, {"0"}, {"x"}, {""}, {"1", "Xx", "1", ""}, {"1", "abc", "1", ""}};
  for (const auto& answers : runs) {
    kit::rw::window_spec probe;
    const int win = kit::rw::create_window(probe);
    kit::rw::destroy_window(win);
    std::vector<std::string> shown;
    for (std::size_t i = 0; i < answers.size(); ++i) {
      if (i + 1 == answers.size() && answers.size() > 1) s.then([&] { shown = kit::rw::scroll_lines(win); });
      s.type_line(win, answers[i]);
    }
    ct::molecular_weight();
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(kit::rw::window_exists(win)) << answers[0];
    if (answers.size() > 1) EXPECT_NE(std::find(shown.begin(), shown.end(), " >>> incorrect atomic symbol !!"), shown.end());
  }
  // Ten kinds are accepted.
  kit::rw::window_spec probe;
  const int win = kit::rw::create_window(probe);
  kit::rw::destroy_window(win);
  s.type_line(win, "10");
  // Ten kinds is the upper limit, and the same element may be given repeatedly: 10 * 12.011 =
  // 120.11.
  for (int i = 0; i < 10; ++i) s.type_line(win, "C").type_line(win, "1");
  std::vector<std::string> shown;
  s.then([&] { shown = kit::rw::scroll_lines(win); }).type_line(win, "");
  ct::molecular_weight();
  EXPECT_NE(std::find(shown.begin(), shown.end(), " >> Molecular weight (g):                  120.11"), shown.end());
}

}  // namespace

namespace {
// A file that cannot be opened gives an empty list, which the size check in the test below turns
// into a failure.
std::vector<std::string> file_lines(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::vector<std::string> v;
  for (std::string l; std::getline(in, l);) v.push_back(l);
  return v;
}

// The lists and reports that cryst_tools_oracle_check.py compares with cctbx:
// gen_hkl.out of seven structures, sg.out of ten groups and the calculator's
// volumes, into VEXMIRA_ORACLE_DIR/cryst. What the files must hold on their
// own is checked here: the number of reflections (cctbx's count), a header
// that counts the lines, each 2theta from its d within the limits and in
// order; the number of operators of each group; the volumes of the cells.
TEST_F(cryst_tools, OracleListsAndReports) {
  const std::filesystem::path out = std::filesystem::path(VEXMIRA_ORACLE_DIR) / "cryst";
  std::filesystem::create_directories(out);
  struct {
    const char* name;
    int group;
    float cell[6];
    float wave, tmin, tmax;
    int reflections;
  } lists[] = {{"si", 227, {5.4309f, 5.4309f, 5.4309f, 90, 90, 90}, 1.5406f, 0, 140, 14},
               {"corundum", 167, {4.7589f, 4.7589f, 12.991f, 90, 90, 120}, 1.5406f, 10, 100, 31},
               {"p21c", 14, {5.1f, 7.2f, 9.3f, 90, 105, 90}, 1.5406f, 5, 60, 90},
               {"pnma", 62, {5.5f, 7.7f, 5.4f, 90, 90, 90}, 1.5406f, 5, 70, 54},
               {"i41amd", 141, {3.78f, 3.78f, 9.51f, 90, 90, 90}, 1.5406f, 0, 100, 26},
               {"p63mmc", 194, {3.21f, 3.21f, 5.21f, 90, 90, 120}, 1.5406f, 0, 110, 19},
               {"p-1", 2, {5, 6, 7, 80, 85, 95}, 0.7093f, 10, 50, 715}};
  ct::definition_space_groups();
  auto& m = ct::hkl_gen_module;
  for (const auto& c : lists) {
    // The module is filled directly, without the dialog. Number and symbol must belong to the same
    // group, and the constraints are applied afterwards, as they depend on the number.
    for (int i = 0; i < 3; ++i) {
      m.hkl_cell_lengths(i + 1) = c.cell[i];
      m.hkl_cell_angles(i + 1) = c.cell[i + 3];
    }
    m.hkl_wavelength = c.wave;
    m.hkl_two_theta_min = c.tmin;
    m.hkl_two_theta_max = c.tmax;
    m.hkl_group_number = c.group;
    m.hkl_symbol = ct::list_space_groups_module.space_group_symbol[static_cast<std::size_t>(c.group - 1)].view();
    ct::verif_cell_parameters();
    const std::filesystem::path list = out / (std::string(c.name) + ".out");
    // The temporary stream is closed at the end of this statement, so the file is complete when it
    // is read back below.
    std::ofstream(list) << ct::generate_hkl_list();
    SCOPED_TRACE(c.name);
    const std::vector<std::string> l = file_lines(list);
    ASSERT_GT(l.size(), 14u);
    ASSERT_EQ(l[10].substr(0, 25), " > Number of reflexions: ");
    EXPECT_EQ(std::stoi(l[10].substr(25)), c.reflections);
    int rows = 0;
    double last = 0;
    for (std::size_t i = 14; i < l.size(); ++i) {
      std::istringstream row(l[i]);
      int n, h, k, lidx, mult;
      double stl, d, tt;
      // A line that does not yield all eight numbers is not a reflection and is passed over; the
      // row count after the loop shows whether any was lost.
      if (!(row >> n >> h >> k >> lidx >> mult >> stl >> d >> tt)) continue;
      ++rows;
      EXPECT_EQ(n, rows);
      EXPECT_GT(mult, 0) << l[i];
      // Both numbers are rounded in print, hence a tolerance relative to d instead of equality.
      EXPECT_NEAR(d, 0.5 / stl, 2e-4 * d) << l[i];
      // The min keeps the argument of asin at 1 or below when rounding of d would push it just
      // over near 180 degrees.
      EXPECT_NEAR(tt, 2 * std::asin(std::min(1.0, c.wave / (2 * d))) * 180 / 3.14159265358979, 0.0015) << l[i];
      EXPECT_GE(tt, c.tmin - 0.001) << l[i];
      EXPECT_LE(tt, c.tmax + 0.001) << l[i];
      // Equal angles are allowed, since different reflections can share one d: 333 and 511 of
      // silicon both have h2 + k2 + l2 = 27.
      EXPECT_GE(tt, last - 0.001) << l[i];
      last = tt;
    }
    EXPECT_EQ(rows, c.reflections);
  }
  // The second number counts the operators with the lattice centring included: 192 for group 227
  // is 48 times the 4 points of the F lattice, and 36 for 167 is 12 times 3.
  const std::pair<int, int> groups[] = {{2, 2},   {14, 4},   {62, 8},   {141, 32}, {167, 36},
                                        {194, 24}, {227, 192}, {230, 96}, {43, 16},  {68, 16}};
  for (const auto& [g, operators] : groups) {
    set_spacegroup(std::to_string(g), m.hkl_space_group);
    ct::get_spg_info("PCR");
    const std::filesystem::path report = out / ("sg_" + std::to_string(g) + ".out");
    // The next report overwrites sg.out, so each one is copied under its own name within the loop.
    std::filesystem::copy_file(dir / "sg.out", report, std::filesystem::copy_options::overwrite_existing);
    int symm = 0, number = 0;
    for (const std::string& line : file_lines(report)) {
      if (line.find("=> SYMM(") != std::string::npos) ++symm;
      const auto at = line.find("Number of Space group:");
      // The searched label is 22 characters long, so the number begins right after it; stoi skips
      // the blanks in between.
      if (at != std::string::npos) number = std::stoi(line.substr(at + 22));
    }
    EXPECT_EQ(number, g);
    EXPECT_EQ(symm, operators) << "group " << g;
  }
  // The cell volumes of the calculator.
  std::ofstream v(out / "volumes.txt");
  const float cells[][6] = {{10, 10, 10, 90, 90, 90}, {3, 3, 5, 90, 90, 120}, {5, 6, 7, 80, 85, 95},
                            {4.7589f, 4.7589f, 12.991f, 90, 90, 120}, {7.1f, 8.3f, 9.2f, 101.5f, 95.2f, 88.1f}};
  for (const auto& c : cells) {
    for (int i = 0; i < 6; ++i) ct::current_cell(i + 1) = c[i];
    ct::volume_calculation();
    v << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << " " << c[4] << " " << c[5] << " "
      << vexmira_params.cell_volume << "\n";
    double cs[3];
    for (int i = 0; i < 3; ++i) cs[i] = std::cos(c[3 + i] * 3.14159265358979 / 180);
    // The general formula V = abc * sqrt(1 - cos2(alpha) - cos2(beta) - cos2(gamma) + 2 cos(alpha)
    // cos(beta) cos(gamma)), worked in double as an independent check. The tolerance leaves room
    // for single precision: for the cube of 10 it is 0.002 + 0.001 = 0.003.
    const double want = double(c[0]) * c[1] * c[2] *
                        std::sqrt(1 - cs[0] * cs[0] - cs[1] * cs[1] - cs[2] * cs[2] + 2 * cs[0] * cs[1] * cs[2]);
    EXPECT_NEAR(vexmira_params.cell_volume, want, 2e-6 * want + 1e-3) << c[0] << " " << c[1] << " " << c[2];
  }
}
}  // namespace
