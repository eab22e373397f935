// The excluded-region dialogs (add to ticked profiles, the admin tree and its
// deletions) and the profile dialogs (offset, scalings, shift, normalisation)
// through the main window's commands.
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;

// Steps queued on a script are played while the program waits for input, so a check belongs in a
// then() step: a plain statement between the s. lines takes effect before the first step is
// played.
class dialogs : public plotter_test {
 protected:
  // n profiles of 5 points x = 10, 20, ... 50, y = 100 i + k.
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    for (int i = 1; i <= n; ++i)
      put_profile(i, 5, 10, 10, [i](int k) { return 100 * i + k; }, "p" + std::to_string(i) + ".dat");
    // The count is set only once the slots are filled, so plot_remake meets a store that already
    // holds n profiles. Here k runs from 0 to 4: profile 2 has Y from 200 to 204, the source of
    // the 104, 204 and 300 in the checks below.
    g.number_of_profiles = n;
    plot_remake();
  }
  static void run(script& s) { run_to_exit(s); }
  // Takes the profile number counted from 1, while g.bas counts from 0, and returns a copy, so a
  // test can keep the values from before an edit.
  static std::vector<float> xs(int i) { return g.bas[i - 1].x; }
  static std::vector<float> ys(int i) { return g.bas[i - 1].y; }
};

TEST_F(dialogs, add_a_region_to_the_profiles_ticked) {
  script s;
  ready(3);
  // Ten regions count as full. Only the count is set, as the limits play no part in the refusal.
  g.add[1].nexcl = 10;
  s.command(40151)
      .then([] {
        ASSERT_EQ(gui::grid_row_count(121, 1228), 3);
        EXPECT_EQ(gui::grid(121, 1228)->row_labels[2], "   3");
        // Cells are addressed by column, then row, both from 1: column 1 the file name, 2 the
        // type, 3 the tick. The row_labels vector counts from 0, so its entry 2 is row 3.
        EXPECT_EQ(gui::get_cell_text(121, 1228, 1, 2), "p2.dat");
        EXPECT_EQ(gui::get_cell_text(121, 1228, 2, 2), "DATA");
        EXPECT_FALSE(gui::get_cell_check(121, 1228, 3, 1));
      })
      .button(121, 1332)
      .then([] {
        for (int r = 1; r <= 3; ++r) EXPECT_TRUE(gui::get_cell_check(121, 1228, 3, r));
      })
      .button(121, 1333)
      .then([] { EXPECT_FALSE(gui::get_cell_check(121, 1228, 3, 2)); })
      .type(121, 1225, "20")
      .type(121, 1224, "30")
      .cell_check(121, 1228, 3, 1, true)
      .cell_check(121, 1228, 3, 2, true)
      .cell_check(121, 1228, 3, 3, true)
      .button(121, 1)
      .answer(1, "Profile No     2 has too many Excluded Regions");
  // The full profile is skipped with its message and the loop goes on: profile 3, which comes
  // after it, still gets its region.
  s.then([] {
    EXPECT_EQ(g.add[0].nexcl, 1);
    EXPECT_FLOAT_EQ(g.add[0].excl_min[0], 20);
    EXPECT_FLOAT_EQ(g.add[0].excl_max[0], 30);
    EXPECT_EQ(g.add[1].nexcl, 10);
    EXPECT_EQ(g.add[2].nexcl, 1);
    EXPECT_FALSE(gui::dialog_loaded(121));
  });
  // Equal limits and no row ticked are refused with their texts; Cancel is silent.
  s.command(40151).type(121, 1225, "25").type(121, 1224, "25").cell_check(121, 1228, 3, 1, true).button(121, 1);
  s.answer(1, "ERROR: minimal X value >= maximal X value");
  s.command(40151).type(121, 1225, "25").type(121, 1224, "35").button(121, 1);
  s.answer(1, "ERROR: No profile selected to add excluded region");
  s.command(40151).button(121, 2);
  s.then([] { EXPECT_EQ(g.add[0].nexcl, 1); });
  // A refinement profile may get a region here.
  s.then([] { g.add[2].profile_type = "PRF"; });
  s.command(40151).type(121, 1225, "40").type(121, 1224, "45").cell_check(121, 1228, 3, 3, true).button(121, 1);
  s.then([] { EXPECT_EQ(g.add[2].nexcl, 2); });
  run(s);
  // The steps above answer three boxes, so the total leaves room for just one more. An extra box
  // from Cancel or from the refinement profile would show up here.
  EXPECT_EQ(s.boxes().size(), 4u);
}

TEST_F(dialogs, the_interval_given_is_sorted) {
  script s;
  ready(1);
  // These steps are queued before insert_exclreg is called because the call returns only when its
  // dialog closes; they are played inside it, and no run(s) is needed. The limits go in as 45, 15
  // and must show as 15, 45.
  s.then([] { EXPECT_NEAR(gui::get_real(121, 1225).value_or(0), 15, 1e-6); });
  s.then([] { EXPECT_NEAR(gui::get_real(121, 1224).value_or(0), 45, 1e-6); });
  s.button(121, 2);
  int status = -1;
  std::string text;
  insert_exclreg(45, 15, status, text);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(text, "Cancelled");
}

TEST_F(dialogs, the_admin_tree_and_its_deletions) {
  script s;
  ready(3);
  // Sets the count and the limits directly, without the dialog, for profile i counted from 1.
  auto regions = [](int i, std::vector<std::array<float, 2>> r) {
    typeadd& a = g.add[i - 1];
    a.nexcl = static_cast<int>(r.size());
    for (std::size_t k = 0; k < r.size(); ++k) a.excl_min[k] = r[k][0], a.excl_max[k] = r[k][1];
  };
  regions(1, {{11, 12}, {21.5f, 22.25f}, {31, 32}});
  regions(3, {{-1.5f, 1234.5f}});
  // Reads the tree as it stands at the moment of the call, so it may be used only in steps played
  // while dialog 110 is open.
  auto texts = [] {
    std::vector<std::pair<int, std::string>> t;
    for (const gui::tree_item& it : gui::dialog(110)->find(1319)->tree) t.emplace_back(it.id, it.text);
    return t;
  };
  s.command(40034).then([&] {
    // An id is 100 times the profile number, plus the region number for a child: 102 is region 2
    // of profile 1. The placeholder under a profile without regions also takes number 1, so 201
    // has the id of a region that does not exist.
    const std::vector<std::pair<int, std::string>> want = {
        {100, "p1.dat"},
        {101, "( 1)     11.0000 /     12.0000"},
        {102, "( 2)     21.5000 /     22.2500"},
        {103, "( 3)     31.0000 /     32.0000"},
        {200, "p2.dat"},
        {201, "No excluded regions"},
        {300, "p3.dat"},
        {301, "( 1)     -1.5000 /   1234.5000"},
    };
    EXPECT_EQ(texts(), want);
  });
  // Region 2 of three: region 3 moves into its place.
  s.select_tree(110, 1319, 102).button(110, 1322).answer(1, "Do you want to delete the excluded region\rNo   2 of profile: p1.dat ?");
  s.then([&] {
    EXPECT_EQ(g.add[0].nexcl, 2);
    EXPECT_FLOAT_EQ(g.add[0].excl_min[1], 31);
    // The tree is filled anew after a deletion: the old region 3 now has id 102 and the label 2,
    // and the row after it is already profile 2.
    EXPECT_EQ(texts()[2], (std::pair<int, std::string>{102, "( 2)     31.0000 /     32.0000"}));
    EXPECT_EQ(texts()[3].first, 200);
  });
  // The child of a profile without regions, and a No: nothing.
  s.select_tree(110, 1319, 201).button(110, 1322);
  s.select_tree(110, 1319, 101).button(110, 1322).answer(2, "No   1 of profile: p1.dat");
  s.then([] { EXPECT_EQ(g.add[0].nexcl, 2); });
  // All of one profile.
  s.select_tree(110, 1319, 300).button(110, 1322).answer(1, "Do you want to delete ALL excluded regions\rof profile: p3.dat ?");
  s.then([] {
    EXPECT_EQ(g.add[2].nexcl, 0);
    // The limits are cleared along with the count.
    EXPECT_FLOAT_EQ(g.add[2].excl_max[0], 0);
  });
  s.button(110, 1323).answer(1, "of ALL profiles?");
  s.then([&] {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(g.add[i].nexcl, 0);
    EXPECT_EQ(texts()[1].second, "No excluded regions");
  });
  s.button(110, 1);
  s.then([] { EXPECT_FALSE(gui::dialog_loaded(110)); });
  run(s);
  for (const auto& b : s.boxes())
    if (b.request.text.rfind("Do you", 0) == 0) EXPECT_EQ(b.request.title, "Confirmation....");
}

TEST_F(dialogs, offset_and_scalings_typed_in) {
  script s;
  ready(2);
  g.add[0].nexcl = 1, g.add[0].excl_min[0] = 20, g.add[0].excl_max[0] = 30;
  // Copies from before any step; the later steps hold them by reference, so run(s) must come
  // before the end of this function.
  const std::vector<float> y1 = ys(1), x2 = xs(2);
  // Offset 0.5, 100 on profile 1: X, its range and regions by 0.5, Y and its range by 100.
  s.command(40149)
      .then([] {
        // The dialog opens with this box ticked and the number fields locked; it has to be cleared
        // before a value can be typed.
        EXPECT_TRUE(gui::get_check(105, 1343));
        EXPECT_EQ(gui::get_state(105, 1341), gui::field_state::disabled);
      })
      .check(105, 1343, false)
      .then([] { EXPECT_EQ(gui::get_state(105, 1341), gui::field_state::enabled); })
      .type(105, 1341, "0.5")
      .type(105, 1342, "100")
      .cell_check(105, 1340, 3, 1, true)
      .button(105, 1);
  s.then([&] {
    EXPECT_EQ(xs(1), (std::vector<float>{10.5f, 20.5f, 30.5f, 40.5f, 50.5f}));
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(g.bas[0].y[k], y1[k] + 100);
    EXPECT_FLOAT_EQ(g.bas[0].xmin, 10.5f);
    EXPECT_FLOAT_EQ(g.bas[0].ymax, 104 + 100);
    EXPECT_FLOAT_EQ(g.add[0].excl_min[0], 20.5f);
    EXPECT_EQ(xs(2), x2);
    EXPECT_EQ(mouse_mode, 0);
  });
  // Scaling X: reference 10, present 20, new 22: 10 stays, 20 becomes 22, 30 becomes 34.
  s.command(40124).check(154, 1417, false).type(154, 1418, "10").type(154, 1419, "20").type(154, 1420, "22")
      .cell_check(154, 1416, 3, 2, true).button(154, 1);
  // The factor is (22 - 10) / (20 - 10) = 1.2 about the reference 10, so 50 becomes 10 + 1.2 * 40
  // = 58.
  s.then([] {
    EXPECT_EQ(xs(2), (std::vector<float>{10, 22, 34, 46, 58}));
    EXPECT_FLOAT_EQ(g.bas[1].xmax, 58);
  });
  // Present equal to the reference: refused, the dialog stays for another try.
  s.command(40115).check(152, 1411, false).type(152, 1413, "5").type(152, 1414, "5").type(152, 1415, "7")
      .cell_check(152, 1412, 3, 2, true).button(152, 1).answer(1, "reference");
  s.then([] { EXPECT_TRUE(gui::dialog_loaded(152)); });
  // Only the present value is typed again; the reference 5, the new value 7 and the tick are still
  // in the dialog. The factor becomes (7 - 5) / (105 - 5) = 0.02, and 200 goes to 8.9.
  s.type(152, 1414, "105").button(152, 1);
  s.then([] {
    // 5 stays, 105 becomes 7: y = 0.02 y + 4.9
    EXPECT_NEAR(g.bas[1].y[0], 0.02f * 200 + 4.9f, 1e-4f);
    EXPECT_NEAR(g.bas[1].ymax, 0.02f * 204 + 4.9f, 1e-4f);
  });
  run(s);
}

TEST_F(dialogs, shift_staggers_by_profile_number) {
  script s;
  ready(3);
  const std::vector<float> y1 = ys(1), y2 = ys(2), y3 = ys(3), x3 = xs(3);
  s.command(40141).type(143, 1335, "100").button(143, 1);
  s.then([&] {
    // Profile i moves by i - 1 steps, so the first one stays where it is.
    EXPECT_EQ(ys(1), y1);
    for (int k = 0; k < 5; ++k) {
      EXPECT_FLOAT_EQ(g.bas[1].y[k], y2[k] + 100);
      EXPECT_FLOAT_EQ(g.bas[2].y[k], y3[k] + 200);
    }
    EXPECT_FLOAT_EQ(g.bas[2].ymin, 300 + 200);
    EXPECT_EQ(xs(3), x3);
    EXPECT_FLOAT_EQ(g.last_shift_y, 100);
  });
  s.command(40141)
      .then([] {
        EXPECT_NEAR(gui::get_real(143, 1337).value_or(0), 100, 1e-6);
        EXPECT_NEAR(gui::get_real(143, 1334).value_or(-1), 0, 1e-6);
        EXPECT_NEAR(gui::get_real(143, 1335).value_or(0), 100, 1e-6);
      })
      .type(143, 1335, "150")
      .type(143, 1334, "1")
      .button(143, 1);
  // A shift counts from the unshifted data, not from the last shift: profile 3 ends at 2 * 150 =
  // 300 above y3, not at 200 + 300. Its X goes from 10 to 10 + 2 * 1 = 12.
  s.then([&] {
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(g.bas[2].y[k], y3[k] + 300);
    EXPECT_FLOAT_EQ(g.bas[2].x[0], 12);
    EXPECT_FLOAT_EQ(g.bas[2].xmin, 12);
  });
  // 0 and 0 undo it.
  s.command(40141).type(143, 1334, "0").type(143, 1335, "0").button(143, 1);
  s.then([&] { EXPECT_EQ(ys(3), y3); });
  s.command(40141).button(143, 2);
  // Set in a step, since a direct assignment would already hold for the shifts queued above.
  s.then([] { g.prf_loaded = 1; });
  s.command(40141).answer(1, "Profile PRF in memory. Operation not permitted");
  run(s);
}

TEST_F(dialogs, normalize_to_one_monitor_once) {
  script s;
  ready(2);
  g.profiles_uniform = 1;
  g.bas[0].monitor = 1000, g.bas[1].monitor = 3000;
  const std::vector<float> y1 = ys(1), y2 = ys(2);
  // The value offered is the mean of the monitors, (1000 + 3000) / 2 = 2000.
  s.command(40026).then([] { EXPECT_NEAR(gui::get_real(146, 1345).value_or(0), 2000, 1e-3); }).button(146, 1);
  s.then([&] {
    for (int k = 0; k < 5; ++k) {
      EXPECT_FLOAT_EQ(g.bas[0].y[k], 2 * y1[k]);
      EXPECT_FLOAT_EQ(g.bas[1].y[k], static_cast<float>(2000.0 * y2[k] / 3000.0));
    }
    EXPECT_FLOAT_EQ(g.bas[1].ymax, static_cast<float>(2000.0 * 204 / 3000.0));
    // The monitor is rewritten with the counts; this makes the next run's factor 2000 / 2000 = 1.
    EXPECT_FLOAT_EQ(g.bas[0].monitor, 2000);
  });
  // A second run to the same monitor changes nothing.
  s.command(40026).button(146, 1);
  s.then([&] { EXPECT_FLOAT_EQ(g.bas[0].y[0], 2 * y1[0]); });
  // A value typed in wins.
  s.command(40026).type(146, 1346, "500").button(146, 1);
  // The factor is now 500 / 2000, applied to counts already doubled: 0.25 * 2 = 0.5 of the first
  // values.
  s.then([&] { EXPECT_FLOAT_EQ(g.bas[0].y[0], 0.5f * y1[0]); });
  s.command(40026).button(146, 2);
  // One profile with a monitor this low is enough to refuse them all, though it is above zero.
  s.then([] { g.bas[1].monitor = 0.5f; });
  s.command(40026).answer(1, "Normalization impossible: some profile has no valid monitor");
  s.then([] { g.profiles_uniform = 0; });
  // The low monitor is still in place, so this text also shows that uniformity is tested before
  // the monitors.
  s.command(40026).answer(1, "Normalization impossible: non-uniform profiles");
  run(s);
}

}  // namespace
