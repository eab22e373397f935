// Sums, averages, differences and products of profiles (dialogs 141, 139,
// 159), the running totals that travel with their profiles, and the
// efficiency file written and applied.
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_math.h"
#include "plotter/orbst_oper_profiles.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// Profile numbers in the helpers, grids and choice lists count from 1, while g.bas and g.add are
// indexed from 0: profile i is g.bas[i - 1] with its partner g.add[i - 1].
auto& g = orbst_param_global;

class arithmetic : public plotter_test {
 protected:
  // n profiles of 4 points x = 10, 11, 12, 13; y = i (k + 1).
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    // Each profile is a whole multiple of the first, so results can be checked by hand: profile 2
    // is 2, 4, 6, 8 and profile 3 is 3, 6, 9, 12, on the same four x.
    for (int i = 1; i <= n; ++i)
      put_profile(i, 4, 10, 1, [i](int k) { return i * (k + 1); }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  static std::vector<float> ys(int i) { return g.bas[i - 1].y; }
  static std::vector<float> xs(int i) { return g.bas[i - 1].x; }
  static std::string type(int i) { return std::string(g.add[i - 1].profile_type.trimmed()); }
};

TEST_F(arithmetic, sum_and_average_into_a_new_profile) {
  script s;
  ready(4);
  // Profile 4 becomes a refinement profile so that the button ticking the others has one row it
  // must leave out.
  g.add[3].profile_type = "PRF";
  s.command(40100)
      .then([] {
        EXPECT_EQ(gui::get_text(141, 1338), "Sum of profiles");
        EXPECT_EQ(gui::get_cell_text(141, 1331, 1, 2), "p2.dat");
        EXPECT_EQ(gui::get_cell_integer(141, 1331, 3, 2).value_or(0), 4);
      })
      .button(141, 1332)
      .then([] {
        EXPECT_TRUE(gui::get_cell_check(141, 1331, 4, 3));
        EXPECT_FALSE(gui::get_cell_check(141, 1331, 4, 4));   // a refinement profile stays out
      })
      .cell_check(141, 1331, 4, 1, false)
      .button(141, 1);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 5);
    EXPECT_EQ(ys(5), (std::vector<float>{5, 10, 15, 20}));   // profiles 2 + 3
    EXPECT_EQ(xs(5), xs(2));
    EXPECT_EQ(type(5), "SUMM");
    EXPECT_EQ(std::string(g.add[4].file_name.trimmed()), "<summation>");
    EXPECT_EQ(std::string(g.bas[4].title.trimmed()), "Summation of profiles");
    EXPECT_FLOAT_EQ(g.bas[4].ymin, 5);
    EXPECT_FLOAT_EQ(g.bas[4].ymax, 20);
    // Changes to the data stand in then() blocks so that they fall between the dialog steps around
    // them. This one makes the average differ from a plain multiple of the profiles.
    g.bas[2].y = {6, 6, 6, 6};   // the average of 1, 2, 6 at the first point is 3
  });
  s.command(40123)
      .then([] { EXPECT_EQ(gui::get_text(141, 1338), "Average of profiles"); })
      .cell_check(141, 1331, 4, 1, true)
      .cell_check(141, 1331, 4, 2, true)
      .cell_check(141, 1331, 4, 3, true)
      .button(141, 1);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 6);
    EXPECT_FLOAT_EQ(ys(6)[0], 3.0f);
    EXPECT_EQ(type(6), "AVER");
    EXPECT_EQ(std::string(g.add[5].file_name.trimmed()), "<Average>");
    EXPECT_FLOAT_EQ(g.bas[5].ymin, 3.0f);
    // The averages are 3, 4, 5, 6; the last, (4 + 8 + 6) / 3 = 6, is the largest and so the new
    // ymax.
    EXPECT_FLOAT_EQ(g.bas[5].ymax, (4 + 8 + 6) / 3.0f);
  });
  run_to_exit(s);
}

TEST_F(arithmetic, sums_refused) {
  script s;
  ready(3);
  s.command(40100).button(141, 1).answer(1, "ERROR: No profile selected to make sum/average");
  s.command(40100).cell_check(141, 1331, 4, 2, true).button(141, 1).answer(1, "ERROR: Only one profile selected to make sum/average");
  // Chosen 2 and 3 agree; profile 1's grid differs and does not matter.
  s.then([] {
    g.bas[0].x = {0, 1, 2};
    g.bas[0].y = {0, 1, 2};
    g.bas[0].npts = 3;
  });
  s.command(40100).cell_check(141, 1331, 4, 2, true).cell_check(141, 1331, 4, 3, true).button(141, 1);
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 4);
    // Lowering the count drops the sum just made, so the later refusals and the last check work
    // with three profiles again.
    g.number_of_profiles = 3;
  });
  s.command(40100).cell_check(141, 1331, 4, 1, true).cell_check(141, 1331, 4, 2, true).button(141, 1);
  s.answer(1, "ERROR: The X step size of selected profiles are not equal");
  // One step of single precision near 13 is about 9.5E-7, so adding 1E-6 moves the value by a
  // single step. Even that is refused, though the number of points and the first x still agree.
  s.then([] { g.bas[2].x[3] += 1.0e-6f; });
  s.command(40100).cell_check(141, 1331, 4, 2, true).cell_check(141, 1331, 4, 3, true).button(141, 1);
  s.answer(1, "ERROR: The points of selected profiles are at different positions");
  // Cancel with one row ticked: the same selection gave an error with OK, while here no message is
  // expected and the count stays.
  s.command(40100).cell_check(141, 1331, 4, 2, true).button(141, 2);
  s.then([] { EXPECT_EQ(g.number_of_profiles, 3); });
  run_to_exit(s);
}

TEST_F(arithmetic, difference_of_two_profiles) {
  script s;
  ready(3);
  // The two long names test two different cuts: the list entry keeps only the head of a name, and
  // the title ends at 80 characters.
  g.add[0].file_name = std::string(70, 'a');
  g.add[1].file_name = std::string(40, 'b');
  s.command(40101)
      .then([] {
        EXPECT_EQ(gui::get_items(139, 1226)[1], "    2. bbbbbbbbbbbbb");
        EXPECT_EQ(gui::get_choice(139, 1227), 1);
      })
      .choose(139, 1227, 2)
      .button(139, 1);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 4);
    // List 1226 was left as it opened, and 1 - 2 = -1 at the first point shows the order: the
    // profile of 1226 minus that of 1227.
    EXPECT_EQ(ys(4), (std::vector<float>{-1, -2, -3, -4}));
    EXPECT_EQ(type(4), "DIFF");
    EXPECT_EQ(std::string(g.add[3].file_name.trimmed()), "<difference>");
    const std::string t(g.bas[3].title.trimmed());
    // The lead takes 24 characters, which leaves 56 of the 70 in the first name and no room for
    // the second.
    EXPECT_EQ(t, "Difference of profiles: " + std::string(56, 'a'));   // cut at 80
  });
  // A profile minus itself is zero everywhere.
  s.command(40101).choose(139, 1226, 3).choose(139, 1227, 3).button(139, 1);
  s.then([] {
    EXPECT_EQ(ys(5), (std::vector<float>(4, 0.0f)));
    EXPECT_EQ(g.bas[4].ymin, 0.0f);
    EXPECT_EQ(g.bas[4].ymax, 0.0f);
    g.number_of_profiles = 3;
    g.add[2].profile_type = "MONO";
  });
  s.command(40101).choose(139, 1226, 3).button(139, 1).answer(1, "Difference operation in PRF file is not permitted");
  s.then([] {
    g.add[2].profile_type = "DATA";
    // Only x grows, to 5 values against 4, while y is left as it was: the size check has to notice
    // the x array.
    g.bas[2].x.push_back(14);
  });
  s.command(40101).choose(139, 1226, 3).button(139, 1).answer(1, "Size of selected profiles must be the same");
  s.then([] {
    g.bas[2].x.pop_back();
    // The sizes agree again, so the comparison of the x values themselves is reached: 9 against 10
    // at the first point.
    g.bas[2].x[0] = 9;
  });
  s.command(40101).choose(139, 1226, 3).button(139, 1).answer(1, "X arrays of each profiles are diferents");
  s.command(40101).button(139, 2);
  s.then([] { EXPECT_EQ(g.number_of_profiles, 3); });
  run_to_exit(s);
}

TEST_F(arithmetic, multiply_twice_with_totals_that_follow_their_profiles) {
  script s;
  ready(3);
  s.command(40162)
      .type(159, 1530, "0.1")
      .button(159, 1528)
      .type(159, 1531, "2")
      .button(159, 1529)
      .then([] {
        EXPECT_NEAR(gui::get_cell_real(159, 1527, 3, 3).value_or(0), 0.1, 1e-7);
        EXPECT_NEAR(gui::get_cell_real(159, 1527, 4, 3).value_or(0), 2, 1e-7);
      })
      .cell_check(159, 1527, 2, 1, true)
      .button(159, 1532)
      .button(159, 1532)
      .then([] {
        // Two presses of 1532 apply the row twice: x is 10 + 0.1 + 0.1 and y is 1 * 2 * 2 = 4.
        // Profile 2 has the same values in its cells but no tick, so it keeps its points.
        EXPECT_NEAR(xs(1)[0], 10.2f, 1e-5);
        EXPECT_EQ(ys(1), (std::vector<float>{4, 8, 12, 16}));
        EXPECT_EQ(ys(2), (std::vector<float>{2, 4, 6, 8}));
        // Shifts add up and multipliers multiply, so the totals 0.2 and 4 describe both steps
        // together.
        EXPECT_NEAR(g.add[0].total_x_shift, 0.2f, 1e-6);
        EXPECT_FLOAT_EQ(g.add[0].total_y_multiplier, 4.0f);
        // The ranges follow the points.
        EXPECT_NEAR(g.bas[0].xmax, 13.2f, 1e-5);
        EXPECT_FLOAT_EQ(g.bas[0].ymax, 16.0f);
      })
      .cell_check(159, 1527, 2, 1, false)
      .cell(159, 1527, 4, 2, "3")
      .cell(159, 1527, 3, 2, "0")
      .cell_check(159, 1527, 2, 2, true)
      .button(159, 1532)
      .button(159, 1534)
      .then([this] {
        // The file holds the total shift and the reciprocal of the total multiplier: 4 gives 0.25,
        // 3 gives 0.33333, and an untouched profile gives 1. The record number is the profile's
        // present position.
        EXPECT_EQ(read_file(dir / "vexmira-2006.eff"),
                  "    1       0.20000       0.25000\n"
                  "    2       0.00000       0.33333\n"
                  "    3       0.00000       1.00000\n");
      })
      .button(159, 1333)
      .button(159, 1532);
  // Button 1333 clears the ticks, so the multiply after it finds no row to work on.
  s.answer(1, "ERROR: No profile selected to multiply");
  // Sorted in reverse: the totals travel with their profiles.
  s.then([] {
    std::vector<float> keys = {1, 2, 3};
    sorting_types(2, keys);
    EXPECT_FLOAT_EQ(g.add[2].total_y_multiplier, 4.0f);
    EXPECT_FLOAT_EQ(g.add[1].total_y_multiplier, 3.0f);
    EXPECT_FLOAT_EQ(g.add[0].total_y_multiplier, 1.0f);
  });
  s.command(40162).button(159, 1534).button(159, 1533);
  s.then([this] {
    EXPECT_EQ(read_lines(dir / "vexmira-2006.eff")[0], "    1       0.00000       1.00000");
    EXPECT_EQ(read_lines(dir / "vexmira-2006.eff")[2], "    3       0.20000       0.25000");
  });
  run_to_exit(s);
}

TEST_F(arithmetic, efficiency_file_applied) {
  script s;
  ready(3);
  // A record is profile number, x shift and efficiency, separated by commas here and by blanks in
  // the next file.
  write_file(dir / "one.eff", "2, 0.05, 0.5\n");
  write_file(dir / "many.eff", "  1  1.0  0.0\n 7 5.0 2.0\n  3  0  0.00001\n 2 0 4\n 1 9 9\n");
  write_file(dir / "bad.eff", "3 0.5 2\nthree 1 1\n1 7 7\n");
  s.command(40163).pick_file(dir / "one.eff");
  s.then([] {
    EXPECT_EQ(ys(1), (std::vector<float>{1, 2, 3, 4}));
    // y is divided by the efficiency: 2 / 0.5 = 4 at the first point. Profiles without a record
    // keep their points.
    EXPECT_EQ(ys(2), (std::vector<float>{4, 8, 12, 16}));
    EXPECT_NEAR(xs(2)[0], 10.05f, 1e-5);
    EXPECT_NEAR(g.bas[1].xmin, 10.05f, 1e-5);   // ranges recomputed
    EXPECT_FLOAT_EQ(g.bas[1].ymax, 16.0f);
    EXPECT_EQ(xs(3)[0], 10.0f);
  });
  // Three records read at most (three profiles): 7 is skipped, an efficiency
  // of 0 or below 1E-4 counts as 1, the fourth and fifth lines are not read.
  s.command(40163).pick_file(dir / "many.eff");
  s.then([] {
    EXPECT_NEAR(xs(1)[0], 11.0f, 1e-5);
    EXPECT_EQ(ys(1), (std::vector<float>{1, 2, 3, 4}));
    EXPECT_EQ(ys(3), (std::vector<float>{3, 6, 9, 12}));
    // These values come from the first file. Had the fourth line, 2 0 4, been read, division by 4
    // would have given 1, 2, 3, 4.
    EXPECT_EQ(ys(2), (std::vector<float>{4, 8, 12, 16}));
  });
  // Reading stops at a record it cannot read: those before it apply.
  s.command(40163).pick_file(dir / "bad.eff");
  s.then([] {
    // 3 / 2 = 1.5 from the first record. The line beginning with a word ends the reading, so 1 7 7
    // does not move profile 1 from 11.
    EXPECT_EQ(ys(3), (std::vector<float>{1.5f, 3, 4.5f, 6}));
    EXPECT_NEAR(xs(1)[0], 11.0f, 1e-5);
  });
  s.command(40163).cancel();
  s.command(40163).pick_file(dir / "none.eff").answer(1, "ERROR opening the file " + (dir / "none.eff"));
  run_to_exit(s);
}

TEST_F(arithmetic, new_profiles_start_their_totals_and_a_full_store_takes_none) {
  script s;
  ready(2);
  // Totals other than 0 and 1 on a source profile would show up in the sum if they were copied
  // along with the points.
  g.add[0].total_x_shift = 3;
  g.add[0].total_y_multiplier = 5;
  s.command(40100).button(141, 1332).button(141, 1);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 3);
    EXPECT_EQ(g.add[2].total_x_shift, 0.0f);
    EXPECT_EQ(g.add[2].total_y_multiplier, 1.0f);
    g.number_of_profiles = MAX_PROFILES;
    // Indices 0 to 2 hold the two profiles and their sum; the rest get copies of profile 1 so that
    // the raised count does not cover empty profiles.
    for (int i = 3; i < MAX_PROFILES; ++i) g.bas[static_cast<std::size_t>(i)] = g.bas[0];
  });
  s.command(40101).button(139, 1).answer(1, "The maximum number of profiles has been attained!");
  s.then([] { EXPECT_EQ(g.number_of_profiles, MAX_PROFILES); });
  run_to_exit(s);
}

}  // namespace
