// The background sub-dialogs on the scripted model: the coefficient dialog of
// every coefficient Nba, the points dialog (linear and cubic splines, the
// count, the interpolation switches and their minimums, OK), and the .bgr
// files (the fixtures below are parsed by numpy in oracle_bgr_files.py too).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// Ids the scripts use to address windows: main_dlg, ref and page1 are dialogs, while save and
// exit_cmd are menu commands sent with command() and not pressed as buttons.
constexpr int main_dlg = 181, ref = 104, page1 = 124, save = 40008, exit_cmd = 40005;
// The two sub-dialogs reached by the same Background button. Which one opens depends on Nba: 0, 1,
// -1, -3 and -4 lead to coef here, while point counts such as 3 or -5 lead to points.
constexpr int coef = 128, points = 127;

// One background file with the result expected from reading it. Tests further down pick entries of
// bgr_fixtures by index (1 plain, 2 mixed, 3 empty), so a new entry belongs at the end of the
// table.
struct bgr_fixture {
  const char* name;
  const char* text;
  // Expected points in file order. A line with two numbers gets code 0, and lines that are not two
  // or three numbers give no point: in "mixed" the lines "5 1 2 3" and "x 1" vanish, which leaves
  // three points, and 1.5E2 is read as 150.
  std::vector<pendrask::background_point> points;
  // The signed count: positive when the points have no code column, negative when some do. "plain"
  // gives 5 and "mixed" gives -3, the same sign rule Nba uses for linear and cubic points.
  int n;
};
// Each line kind of a background file.
const bgr_fixture bgr_fixtures[] = {
    {"coded", "! a comment\n\n   12.5\n10.0 100.0 11.0\n", {{10.0f, 100.0f, 11.0f}}, -1},
    {"plain", "10.0 120.5\n20.0 110.25\r\n  30.0   90.0  \n40 80\n50 70\n", {{10, 120.5f, 0}, {20, 110.25f, 0},
                                                                         {30, 90, 0}, {40, 80, 0}, {50, 70, 0}}, 5},
    {"mixed", "!2Theta counts code\n5 1 2 3\n15.5 200 0.0\n25.5 210\nx 1\n35.5 1.5E2 21.0\n",
     {{15.5f, 200, 0}, {25.5f, 210, 0}, {35.5f, 150, 21.0f}}, -3},
    {"empty", "! nothing\n\n7\n", {}, 0},
};

TEST(background_files, every_line_kind_of_a_bgr_file) {
  for (const bgr_fixture& f : bgr_fixtures) {
    const std::string path = ::testing::TempDir() + "pendrask_" + f.name + ".bgr";
    pendrask_test::write_text(path, f.text);
    const pendrask::background_file b = pendrask::read_background_file(path);
    EXPECT_EQ(b.n, f.n) << f.name;
    EXPECT_FALSE(b.too_many) << f.name;
    // An assertion and not an expectation, because the loop below indexes both vectors up to the
    // expected size.
    ASSERT_EQ(b.points.size(), f.points.size()) << f.name;
    for (std::size_t i = 0; i < f.points.size(); ++i) {
      EXPECT_FLOAT_EQ(b.points[i].position, f.points[i].position) << f.name << " " << i;
      EXPECT_FLOAT_EQ(b.points[i].height, f.points[i].height) << f.name << " " << i;
      EXPECT_FLOAT_EQ(b.points[i].code, f.points[i].code) << f.name << " " << i;
    }
  }
  // An empty path and a missing file give the same count 0 as a file without points, so n alone
  // does not tell these cases apart.
  EXPECT_EQ(pendrask::read_background_file("").n, 0);
  EXPECT_EQ(pendrask::read_background_file(::testing::TempDir() + "no_such.bgr").n, 0);
  // 200 points are taken, 201 refused.
  std::string text;
  // The shorter file is written at i == 201 before that line is appended, so it holds points 1 to
  // 200. The text written after the loop holds all 201.
  for (int i = 1; i <= 201; ++i) {
    if (i == 201) pendrask_test::write_text(::testing::TempDir() + "pendrask_200.bgr", text);
    text += std::to_string(i) + " 10\n";
  }
  pendrask_test::write_text(::testing::TempDir() + "pendrask_201.bgr", text);
  EXPECT_EQ(pendrask::read_background_file(::testing::TempDir() + "pendrask_200.bgr").n, 200);
  const auto big = pendrask::read_background_file(::testing::TempDir() + "pendrask_201.bgr");
  // A file over the limit is not cut to the first 200 points: the flag is set and the count is 0.
  EXPECT_TRUE(big.too_many);
  EXPECT_EQ(big.n, 0);
}

// Runs one scripted session per run_on call and keeps what it left behind: the job file before and
// after, the message boxes, the help requests and the file choosers. A test may call run_on
// several times, and each call replaces these results.
class background_dialog : public pendrask_session {
 protected:
  // Opens the Refinement dialog, presses Background on pattern 1, runs the
  // steps (closing the sub-dialog), Cancel, Save, Exit. The job as saved.
  const pcr_job& run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps) {
    // The settings go into the job, the job into job.pcr, and the file is read back as the
    // reference. Both sides of diff() have thus passed through the same writer and reader, so
    // rounding in the file does not show up as a change.
    make_job(settings);
    write("job.pcr");
    before = read_pcr_file("job.pcr");
    EXPECT_EQ(before.failure, "");
    script s;
    // Steps are only queued here and are played by run() below. The first copy of pattern 1 is
    // taken once the Refinement dialog is open, so it holds the codes as the program has them in
    // memory and not as the settings wrote them.
    s.button(main_dlg, 1030).then([] { opened = job.pattern(1); }).button(page1, 1125);
    // The steps have to end with the sub-dialog closed, since the next queued button belongs to
    // the Refinement dialog.
    steps(s);
    // The second copy is taken before the Refinement dialog is cancelled, so it shows what the
    // sub-dialog itself stored in the job.
    s.then([] { left = job.pattern(1); }).button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // A session could end with exit code 0 while steps are still queued; their checks would then
    // not have run, so leftovers count as a failure.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    helps = s.helps();
    choosers = s.choosers();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    return pendrask::snapshot_job(after.job);
  }
  // Empty when the saved job equals the one that was opened, which is how the tests show that
  // Cancel stored nothing.
  std::vector<std::string> diff() const { return pendrask_test::job_diff(before.job, after.job); }
  pendrask_test::saved_job before, after;
  std::vector<std::string> boxes, helps;
  std::vector<kit::model::chooser_record> choosers;
  // Static so that the queued lambdas can assign them without capturing the fixture.
  static inline pcr_pattern opened, left;  // pattern 1 in memory before and after the sub-dialog
};

// True for the enabled state only, so a false result covers every other state a control can have.
bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// The column comes before the row here and in the two helpers below, and the row defaults to 1
// because the coefficient grids are read on their first row.
std::string cell(int d, int g, int col, int row = 1) { return gui::get_cell_text(d, g, col, row); }
bool ticked(int d, int g, int col, int row = 1) { return gui::get_cell_check(d, g, col, row); }
int fg(int d, int g, int col, int row = 1) {
  // Grid coordinates count from 1 like those of the other helpers, but the cells are stored row
  // first and from 0: column 2 of row 4 is cells[3][1].
  return gui::grid(d, g)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].fg;
}

// Plays one session per background kind, with the same edit in each: check the loaded cells, type
// into the last coefficient, press Refine All, ask for help and press OK.
TEST_F(background_dialog, every_coefficient_kind) {
  struct row {
    int nba;
    const char* title;
    const char* poly_caption;
    const char* debye_caption;
    bool poly, debye;
    // Value cells sit in the odd columns with their tick box to the right, so the sixth value of a
    // grid is in column 11. With Nba -1 the polynomial grid 1042 comes first and grid 1106 starts
    // at value 13; with -3 and -4 it starts at value 1. The first entry must be value 1, the one
    // given a code, and the last entry is the cell that gets edited.
    std::vector<std::array<int, 3>> shown;  // grid, column, background value k
  };
  const std::vector<row> rows = {
      {0, "6 Coefficients Polynomial Background: Pattern 1 ", "Background Polynomial", "", true, false,
       {{1042, 1, 1}, {1042, 11, 6}}},
      {1, "Background read from file and transformed by 4 coefficients expression: Pattern 1 ", "",
       "Debye Polynomial", true, false, {{1042, 1, 1}, {1042, 7, 4}}},
      {-1, "Debye-like (12 Coeff.) + Polynomial Function: Pattern 1 ", "Background Polynomial", "Debye Polynomial",
       true, true, {{1042, 1, 1}, {1106, 1, 13}, {1197, 11, 24}}},
      {-3, "12 Coefficients Polynomial Background: Pattern 1 ", "", "Background Polynomial", false, true,
       {{1106, 1, 1}, {1197, 11, 12}}},
      {-4, "12 Coefficients Fourier-Cosine series background: Pattern 1 ", "", "Background Polynomial", false, true,
       {{1106, 1, 1}, {1197, 11, 12}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("Nba " + std::to_string(r.nba));
    run_on(
        [&] {
          job.pattern(1).Nba = r.nba;
          // Background value k lives in slot 12 + k of the pattern. Giving it 100 + k makes a cell
          // tell which slot it shows: value 13 reads "113.00".
          for (int k = 1; k <= 24; ++k) job.pattern(1).value(12 + k) = 100.0f + static_cast<float>(k);
          // Parameter 2 with multiplier 1 on the first coefficient, the only one that starts out
          // refined.
          job.pattern(1).code(13) = 21.0f;
        },
        [&](script& s) {
          s.then([&] {
             EXPECT_EQ(gui::dialog(coef)->title, r.title);
             EXPECT_EQ(gui::get_text(coef, 1203), r.poly_caption);
             EXPECT_EQ(gui::get_text(coef, 1202), r.debye_caption);
             EXPECT_EQ(on(coef, 1042), r.poly);
             EXPECT_EQ(on(coef, 1106), r.debye);
             EXPECT_EQ(on(coef, 1197), r.debye);
             for (const auto& [g, c, k] : r.shown)
               EXPECT_EQ(cell(coef, g, c), std::to_string(100 + k) + ".00") << g << " " << c;
             const auto& first = r.shown.front();
             EXPECT_TRUE(ticked(coef, first[0], first[1] + 1));
             EXPECT_EQ(fg(coef, first[0], first[1]), pendrask::colour_refin);
             // This kind has four coefficients, so the value and tick columns of the fifth and
             // sixth (9 to 12) stay locked and empty.
             if (r.nba == 1) {
               for (int c = 9; c <= 12; ++c) EXPECT_TRUE(gui::grid(coef, 1042)->cells[0][c - 1].read_only) << c;
               EXPECT_EQ(cell(coef, 1042, 9), "");
             }
           })
              // A typed value survives Refine All; OK stores it and the boxes.
              .cell(coef, r.shown.back()[0], r.shown.back()[1], 1, "7.5")
              .button(coef, 1342)
              .then([&] {
                // The typed number comes back with four decimals, while the loaded ones above are
                // shown with two.
                EXPECT_EQ(cell(coef, r.shown.back()[0], r.shown.back()[1]), "7.5000");
                EXPECT_TRUE(ticked(coef, r.shown.back()[0], r.shown.back()[1] + 1));
              })
              .then([] { gui::user_button(coef, 9); })
              .button(coef, 1);
        });
    // Number of the edited coefficient, for example 24 with Nba -1, whose value and code are then
    // in slot 36.
    const int last = r.shown.back()[2];
    EXPECT_FLOAT_EQ(left.value(12 + last), 7.5f);
    // Ticking a coefficient that was not refined stores a bare 1.0, a code without a parameter
    // number.
    EXPECT_FLOAT_EQ(left.code(12 + last), 1.0f);
    EXPECT_FLOAT_EQ(left.code(13), opened.code(13));  // kept, refined before
    // Guards the comparison above: a code over 10 carries a parameter number, so the equality
    // shows that Refine All did not replace it with a bare 1.0.
    EXPECT_GT(opened.code(13), 10.0f);
    EXPECT_FLOAT_EQ(left.value(13), 101.0f);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_NE(helps[0].find("dialog_refpatbackground.htm"), std::string::npos);
  }
  // Fix All then Cancel keeps every code; a cell without a number stops OK.
  run_on([] { job.pattern(1).code(13) = 21.0f; }, [](script& s) { s.button(coef, 1343).button(coef, 2); });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // Column 3 is the value of the second coefficient. After the message the dialog is still open,
  // so the script has to press Cancel to leave it.
  run_on([] {}, [](script& s) {
    s.cell(coef, 1042, 3, 1, "").button(coef, 1).answer(1, "Some fields are undefined").button(coef, 2);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

// n points from 10 by 10 with heights 100 + i, point 1 refined as parameter 2.
std::function<void()> point_background(int nba) {
  // Captures nba by value because the returned function is called after this one has returned.
  return [nba] {
    pcr_pattern& p = job.pattern(1);
    p.Nba = nba;
    // The sign of nba only selects linear or cubic, so its absolute value is the number of points.
    // Heights use the same slots 12 + i as the coefficients, and positions have a list of their
    // own.
    for (int i = 1; i <= std::abs(nba); ++i) {
      p.bkg_pos(i) = 10.0f * static_cast<float>(i);
      p.value(12 + i) = 100.0f + static_cast<float>(i);
    }
    // Cubic points get no code, in line with the dialog, which locks their tick boxes.
    if (nba > 0) p.code(13) = 21.0f;
  };
}

// Goes through the linear dialog: what it shows on opening, then a longer list made by raising the
// count, then the result in memory and in the saved file.
TEST_F(background_dialog, linear_points_with_their_codes_and_the_count) {
  const pcr_job& j = run_on(point_background(3), [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(points)->title, "Linear interpolation between a set of Background Points: Pattern 1 ");
       // The radio group is addressed by its first button and answers with the id of the chosen
       // one: 1198 is linear and 1199 is cubic.
       EXPECT_EQ(gui::get_radio(points, 1198), 1198);
       EXPECT_EQ(gui::get_text(points, 1200), "3");
       EXPECT_EQ(gui::grid_row_count(points, 1201), 3);
       EXPECT_EQ(gui::grid(points, 1201)->row_labels[0], "  1");
       // Position, height and tick box are columns 1 to 3, with one row per point. Typing 4 as the
       // count later adds the row that the cell steps then fill, so the count has to come first.
       EXPECT_EQ(cell(points, 1201, 1, 2), "20.000");
       EXPECT_EQ(cell(points, 1201, 2, 3), "103.000");
       EXPECT_TRUE(ticked(points, 1201, 3, 1));
       EXPECT_FALSE(ticked(points, 1201, 3, 2));
       EXPECT_TRUE(on(points, 1342));
     })
        // A fourth point, its box ticked.
        .type(points, 1200, "4")
        .then([] { EXPECT_EQ(gui::grid_row_count(points, 1201), 4); })
        .cell(points, 1201, 1, 4, "40")
        .cell(points, 1201, 2, 4, "90.5")
        .cell_check(points, 1201, 3, 4, true)
        .then([] { EXPECT_EQ(fg(points, 1201, 2, 4), pendrask::colour_refin); })
        .button(points, 1);
  });
  EXPECT_EQ(left.Nba, 4);
  EXPECT_FLOAT_EQ(left.code(13), opened.code(13));  // the refined height keeps its number
  EXPECT_GT(opened.code(13), 10.0f);
  // The new point 4 is stored in slot 16, and its ticked box gives it a bare code without a
  // number.
  EXPECT_FLOAT_EQ(left.code(16), 1.0f);
  EXPECT_FLOAT_EQ(left.bkg_pos(4), 40.0f);
  // The same height read from the saved file, so the added point also survives Save.
  EXPECT_FLOAT_EQ(j.pattern(1).value(16), 90.5f);
  EXPECT_EQ(j.pattern(1).Nba, 4);
}

TEST_F(background_dialog, cubic_splines_and_the_switches_with_their_minimums) {
  run_on(point_background(-5), [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(points)->title,
                 "Interpolation by Cubic splines between a set of Background Points: Pattern 1 ");
       EXPECT_EQ(gui::get_radio(points, 1198), 1199);
       // Cubic heights are not refined from this dialog: Refine All, Fix All and the tick column
       // are all locked until linear is chosen.
       EXPECT_FALSE(on(points, 1342));
       EXPECT_FALSE(on(points, 1343));
       EXPECT_TRUE(gui::grid(points, 1201)->cells[0][2].read_only);
     })
        .radio(points, 1198)
        .then([] { EXPECT_TRUE(on(points, 1342)); })
        .cell_check(points, 1201, 3, 2, true)
        .button(points, 1);
  });
  // The switch to linear keeps the five points and turns Nba from -5 into 5. The tick in row 2
  // could be set only after that switch.
  EXPECT_EQ(left.Nba, 5);
  EXPECT_FLOAT_EQ(left.code(14), 1.0f);
  // Linear with 4 points switched to cubic: the message, and OK refuses the
  // cubic kind under 5 points (Nba -4 would be another background) until the
  // user chooses linear again.
  run_on(point_background(4), [](script& s) {
    // The message comes twice, once from the radio button and once from OK. The first does not
    // undo the choice, which is why the script has to pick linear again before OK is accepted.
    s.radio(points, 1199)
        .answer(1, "You need 5 points as minimum")
        .button(points, 1)
        .answer(1, "You need 5 points as minimum")
        .radio(points, 1198)
        .button(points, 1);
  });
  EXPECT_EQ(left.Nba, 4);
  // Linear under 2 points.
  run_on(point_background(-5), [](script& s) {
    // Typing 1 raises no message by itself, although cubic needs 5 points. The check comes with
    // the radio button and uses the minimum of the kind just chosen, here 2.
    s.type(points, 1200, "1").radio(points, 1198).answer(1, "You need 2 points as minimum").button(points, 2);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

TEST_F(background_dialog, an_import_fills_the_dialog_and_ok_stores_it) {
  // The file called coded.bgr holds the "mixed" fixture with three points, not the fixture named
  // "coded". The files are written under bare names and picked below under dir, so dir has to be
  // the working directory.
  pendrask_test::write_text("coded.bgr", bgr_fixtures[2].text);
  pendrask_test::write_text("plain.bgr", bgr_fixtures[1].text);
  pendrask_test::write_text("empty.bgr", bgr_fixtures[3].text);
  std::string big;
  // One line more than the 200 points a file may hold.
  for (int i = 1; i <= 201; ++i) big += std::to_string(i) + " 10\n";
  pendrask_test::write_text("big.bgr", big);
  // Without codes: linear, the five points; Cancel leaves the job.
  run_on(point_background(3), [&](script& s) {
    s.button(points, 1506)
        .pick_file(dir + "/plain.bgr")
        .then([] {
          EXPECT_EQ(gui::get_radio(points, 1198), 1198);
          EXPECT_EQ(gui::get_text(points, 1200), "5");
          EXPECT_EQ(cell(points, 1201, 2, 2), "110.250");
          // Point 1 was refined before the import. Its box is now empty because the imported
          // points replace the codes as well as the positions and heights.
          EXPECT_FALSE(ticked(points, 1201, 3, 1));
        })
        .button(points, 2);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  ASSERT_EQ(choosers.size(), 1u);
  EXPECT_EQ(choosers[0].request.title, "Importing Background File");
  ASSERT_EQ(choosers[0].request.filters.size(), 1u);
  EXPECT_EQ(choosers[0].request.filters[0].patterns, "*.bgr");
  EXPECT_EQ(choosers[0].request.initial, "/*.bgr");  // no LastDirectory setting
  // One point without a code word: linear interpolation.
  pendrask_test::write_text("one.bgr", "10 20\n");
  // The job starts with cubic points, so the linear choice seen here comes from the file's
  // positive count. A single point is accepted on import even though it is below the linear
  // minimum of 2.
  run_on(point_background(-5), [&](script& s) {
    s.button(points, 1506)
        .pick_file(dir + "/one.bgr")
        .then([] {
          EXPECT_EQ(gui::get_radio(points, 1198), 1198);
          EXPECT_EQ(gui::get_text(points, 1200), "1");
        })
        .button(points, 2);
  });
  // With codes: cubic splines (the file's choice), 3 points refused by OK;
  // then OK after a refused empty and a refused long file, with the plain one.
  run_on(point_background(3), [&](script& s) {
    // The count -3 selects cubic, and OK then refuses three points. The two refused files leave
    // the grid as it was, still with 3 points, and the last import replaces them with five linear
    // ones.
    s.button(points, 1506)
        .pick_file(dir + "/coded.bgr")
        .then([] {
          EXPECT_EQ(gui::get_radio(points, 1198), 1199);
          EXPECT_EQ(gui::get_text(points, 1200), "3");
        })
        .button(points, 1)
        .answer(1, "You need 5 points as minimum")
        .button(points, 1506)
        .pick_file(dir + "/empty.bgr")
        .answer(1, "holds no background points")
        .button(points, 1506)
        .pick_file(dir + "/big.bgr")
        .answer(1, "holds more than 200 points")
        .then([] { EXPECT_EQ(gui::get_text(points, 1200), "3"); })
        .button(points, 1506)
        .pick_file(dir + "/plain.bgr")
        .button(points, 1);
  });
  EXPECT_EQ(left.Nba, 5);
  EXPECT_FLOAT_EQ(left.bkg_pos(5), 50.0f);
  EXPECT_FLOAT_EQ(left.value(17), 70.0f);
  // The job was opened with point 1 refined; the file without codes has cleared that.
  EXPECT_FLOAT_EQ(left.code(13), 0.0f);
  ASSERT_GE(boxes.size(), 3u);
  // The boxes are in the order they appeared: the 5-point minimum, the empty file, the long file.
  // Index 1 is therefore the one that has to name the empty file by its full path.
  EXPECT_NE(boxes[1].find(dir + "/empty.bgr"), std::string::npos);
}

// Calls the import without any dialog. Points and codes go straight into the pattern, and the
// signed count is only returned, so a caller that wants the file's kind of interpolation has to
// set Nba itself.
TEST_F(background_dialog, import_background_file_stores_the_points_and_leaves_nba) {
  make_job([] { job.pattern(1).Nba = 3; });
  pendrask_test::write_text("coded.bgr", bgr_fixtures[2].text);
  EXPECT_EQ(pendrask::import_background_file("coded.bgr", 1), -3);
  EXPECT_EQ(job.pattern(1).Nba, 3);
  EXPECT_FLOAT_EQ(job.pattern(1).bkg_pos(3), 35.5f);
  EXPECT_FLOAT_EQ(job.pattern(1).value(15), 150.0f);
  // The third point of the file is the one with a code, and it goes to slot 12 + 3 like its
  // height.
  EXPECT_FLOAT_EQ(job.pattern(1).code(15), 21.0f);
  // A path of blanks imports nothing and returns 0.
  EXPECT_EQ(pendrask::import_background_file("  ", 1), 0);
}

}  // namespace
