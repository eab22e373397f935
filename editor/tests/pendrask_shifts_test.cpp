// The HKL Shifts dialog of a phase on the scripted model: what it shows for
// Sol and every form of ModS, what OK stores (all or nothing; the flag and
// the three shifts alone without a form page; the axis sign kept), the rules
// counted up to the first incomplete one, and the Laue-class grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

constexpr int main_dlg = 181, ref = 104, phase1 = 263, save = 40008, exit_cmd = 40005;
// Buttons 1 and 2 of this dialog are OK and the way out without storing; a refused OK leaves it
// open, so the script then needs button 2.
constexpr int dlg = 199, in_use = 1386, shifts = 1259, tabs = 1204;
// axis, rules and laue are the three pages of the tab control. Each is addressed as a dialog of
// its own, and the same numbers are what get_tab returns for the page in front.
constexpr int axis = 130, agrid = 1260, rules = 207, rgrid = 1277, laue = 261, combo = 1284, cgrid = 1412;

// Each run_on is one whole session on a fresh job. A test then compares three results: left (the
// phase in memory), after (the saved file read back) and boxes (the messages shown).
class shift_dialog : public pendrask_session {
 protected:
  // in_memory sets up the phase once the program is running, before the dialog opens. steps must
  // leave the shift dialog closed, by OK or button 2, because the script goes on in the windows
  // beneath it.
  void run_on(const std::function<void()>& in_memory, const std::function<void(script&)>& steps) {
    make_job();
    write("job.pcr");
    script s;
    s.then(in_memory);
    s.button(main_dlg, 1030).button(phase1, 1383);
    steps(s);
    // Copied before the save, so left shows what the shift dialog did, apart from anything writing
    // and reading the file changes.
    s.then([] { left = job.phase(1); });
    s.button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  // Static because the lambda that fills it captures nothing; each run_on overwrites it.
  static inline pcr_phase left;
  pendrask_test::saved_job after;
  std::vector<std::string> boxes;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
bool page_on(int page) {
  const auto* f = gui::dialog(dlg)->find(tabs);
  return std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) == f->disabled_pages.end();
}
// col counts from 1 as in the script's cell calls, the labels from 0. Callers check that the
// column exists first.
std::string label(int d, int g, int col) { return gui::grid(d, g)->column_labels[static_cast<std::size_t>(col - 1)]; }

// Phase 1 with shifts: Shift1..3 in slots 38..40, three rules, axis (0.5, 0, 1),
// slots 64..84 numbered 0.64 .. 0.84.
std::function<void()> shifts_of(int sol, int mods) {
  // Captures by value: the function is called later, inside the session, when sol and mods of this
  // call are gone.
  return [=] {
    pcr_phase& ph = job.phase(1);
    ph.Sol = sol;
    ph.ModS = mods;
    ph.shift_axis(1) = 0.5f;
    ph.shift_axis(3) = 1.0f;
    // r + c makes the stored numbers predictable: the fifth entry of rule 2 is 7, which the rules
    // test checks.
    for (int r = 1; r <= 3; ++r)
      for (int c = 1; c <= 5; ++c) ph.shift_conditions(r)(c) = r + c;
    pcr_phase_pattern& q = ph.pat(1);
    for (int i = 0; i < 3; ++i) q.profile_value(38 + i) = 0.1f * static_cast<float>(i + 1);
    q.profile_code(38) = 21.0f;
    // A value tells its slot: rule r keeps its shift in slot 63 + r, so 0.66 can only come from
    // rule 3.
    for (int s = 64; s <= 84; ++s) q.profile_value(s) = 0.01f * static_cast<float>(s);
  };
}

TEST_F(shift_dialog, opening_and_ok_by_sol_and_mods) {
  struct row {
    int sol, mods;
    bool ticked, forms;
    int front;
    int mods_after;
  };
  // ModS 1 or -1 brings up the axis page, -3 the rules, and 104, 113 and -102 the Laue classes. 0
  // and 55 match no form: the tab control is off with axis in front, and OK keeps the number as it
  // was.
  const std::vector<row> rows = {
      {0, 1, false, false, axis, 1},   {1, 1, true, true, axis, 1},     {1, -1, true, true, axis, -1},
      {1, -3, true, true, rules, -3},  {1, 104, true, true, laue, 104}, {1, 113, true, true, laue, 113},
      {1, -102, true, true, laue, -102}, {1, 0, true, false, axis, 0},  {1, 55, true, false, axis, 55},
  };
  // Static so that the capture-free lambda below can fill them while the dialog is open; they are
  // checked after the session ends.
  static bool ticked, grid_on, forms_on, axis_grid_on;
  static int front, option, columns;
  static std::string title, ax1, rule_shift, head1, head3, head7, head11;
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.sol) + " / " + std::to_string(r.mods));
    run_on(shifts_of(r.sol, r.mods), [](script& s) {
      s.then([] {
        ticked = gui::get_check(dlg, in_use);
        grid_on = on(dlg, shifts);
        forms_on = on(dlg, tabs);
        axis_grid_on = on(axis, agrid);
        front = gui::get_tab(dlg, tabs);
        title = gui::dialog(dlg)->title;
        ax1 = gui::get_cell_text(axis, agrid, 1, 1);
        // Cells are given as column, then row: column 6 is the shift, row 3 the third rule.
        rule_shift = gui::get_cell_text(rules, rgrid, 6, 3);
        option = gui::get_choice(laue, combo);
        columns = gui::grid_column_count(laue, cgrid);
        head1 = label(laue, cgrid, 1);
        // The guards keep label inside the list, since the column count depends on the class.
        head7 = columns >= 7 ? label(laue, cgrid, 7) : "";
        head11 = columns >= 11 ? label(laue, cgrid, 11) : "";
        head3 = columns >= 3 ? label(laue, cgrid, 3) : "";
      });
      s.button(dlg, 1);
    });
    EXPECT_EQ(title, "HKL Shifts: Phase  1   Pattern 1 ");
    EXPECT_EQ(ticked, r.ticked);
    EXPECT_EQ(grid_on, r.sol != 0);
    EXPECT_EQ(forms_on, r.forms);
    // Works out to r.forms in every row: the axis grid is on even when the rules or laue page is
    // in front.
    EXPECT_EQ(axis_grid_on, r.forms || r.sol == 0 ? r.forms : false);
    EXPECT_EQ(front, r.front);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(left.Sol, r.sol);
    EXPECT_EQ(left.ModS, r.mods_after);
    EXPECT_FLOAT_EQ(left.pat(1).profile_value(40), 0.3f);
    EXPECT_FLOAT_EQ(left.pat(1).profile_code(38), 21.0f);
    if (r.front == axis && r.forms) EXPECT_EQ(ax1, "0.5000");
    if (r.mods == -3) EXPECT_EQ(rule_shift, "0.66000");
    if (r.mods == 104) {
      // The choice is the size of ModS less 99: 104 gives 5, 113 gives 14 and -102 gives 3.
      EXPECT_EQ(option, 5);
      // Two columns per coefficient, its value and then its refine tick, so six coefficients;
      // column 11 heads the sixth.
      EXPECT_EQ(columns, 12);
      EXPECT_EQ(head11, "D4_202");
      EXPECT_EQ(head3, "D2_002");
    }
    if (r.mods == 113) {
      EXPECT_EQ(option, 14);
      EXPECT_EQ(columns, 8);
      // A column that exists with a blank label, unlike the empty text recorded above for a
      // missing column.
      EXPECT_EQ(head7, " ");
    }
    if (r.mods == -102) EXPECT_EQ(option, 3);
    // Saved and read back: the shifts with their form (the phase was given its More line).
    const pcr_phase& back = pendrask::snapshot_job(after.job).phase(1);
    EXPECT_EQ(back.Sol, r.sol);
    // With Sol 0 the form does not survive the file: ModS 1 stays in memory but reads back as 0.
    EXPECT_EQ(back.ModS, r.sol ? r.mods_after : 0);
    if (r.sol) EXPECT_FLOAT_EQ(back.pat(1).profile_value(40), 0.3f);
  }
}

TEST_F(shift_dialog, rules_count_up_to_the_first_incomplete_one) {
  // Rules #1, #2 and #4 complete, #3 without its shift: two rules.
  run_on(shifts_of(1, -3), [](script& s) {
    // Rule 4 gets all six cells, so only the gap in rule 3 can keep it from counting.
    s.cell(rules, rgrid, 6, 3, "").cell(rules, rgrid, 1, 4, "1");
    for (int c = 2; c <= 6; ++c) s.cell(rules, rgrid, c, 4, "2");
    s.button(dlg, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.ModS, -2);
  EXPECT_EQ(left.shift_conditions(2)(5), 7);
  // The relations typed for rule 4 are dropped along with its shift.
  EXPECT_EQ(left.shift_conditions(4)(1), 0);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(67), 0.67f);  // rule 4's shift not read
  // Rule #3 with a new shift but without n1: its shift is not taken either.
  run_on(shifts_of(1, -3), [](script& s) {
    s.cell(rules, rgrid, 1, 3, "").cell(rules, rgrid, 6, 3, "9").button(dlg, 1);
  });
  EXPECT_EQ(left.ModS, -2);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(66), 0.66f);
  // Only rule #1: refused, nothing stored.
  run_on(shifts_of(1, -3), [](script& s) {
    // Without its second cell rule 2 is incomplete, which ends the count at one; two is accepted,
    // as the runs above show.
    s.cell(rules, rgrid, 2, 2, "").button(dlg, 1).answer(1).button(dlg, 2);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Insufficient number of relations"});
  EXPECT_EQ(left.ModS, -3);
}

TEST_F(shift_dialog, ok_stores_all_or_nothing) {
  struct row {
    const char* what;
    int sol, mods;
    std::function<void(script&)> steps;  // before OK
    std::vector<std::string> boxes;
    int sol_after, mods_after;
  };
  // The last row is refused although slots 64 to 84 hold numbers: with ModS 1 they do not fill the
  // coefficient page.
  const std::vector<row> rows = {
      {"unticked", 1, -3, [](script& s) { s.check(dlg, in_use, false); }, {}, 0, -3},
      {"ticked on a phase without shifts: the shifts to be typed", 0, 1,
       [](script& s) { s.check(dlg, in_use, true); }, {"Some cells are undefined"}, 0, 1},
      {"an empty axis component", 1, 1, [](script& s) { s.cell(axis, agrid, 2, 1, ""); },
       {"Some cells are undefined in axis vector"}, 1, 1},
      {"the coefficient page never filled", 1, 1, [](script& s) { s.tab(dlg, tabs, laue); }, {"Some Cells are undefined"},
       1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(shifts_of(r.sol, r.mods), [&](script& s) {
      r.steps(s);
      s.button(dlg, 1);
      // An accepted OK has already closed the dialog, so only a refusal has a box to answer and a
      // dialog to leave.
      if (!r.boxes.empty()) s.answer(1).button(dlg, 2);
    });
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(left.Sol, r.sol_after);
    EXPECT_EQ(left.ModS, r.mods_after);
    // Holds for the accepted row too: unticking clears Sol and leaves the form's data in place.
    EXPECT_FLOAT_EQ(left.shift_axis(1), 0.5f);
    EXPECT_FLOAT_EQ(left.pat(1).profile_value(64), 0.64f);
  }
  // Unticked on the coefficient page: its combo and grid go off; Refine All there refines every coefficient.
  static bool combo_on = true, grid_on = true;
  run_on(shifts_of(1, 104), [](script& s) {
    // Both flags start true, so the checks also fail if this step never runs.
    s.check(dlg, in_use, false).then([] {
      combo_on = on(laue, combo);
      grid_on = on(laue, cgrid);
    });
    s.check(dlg, in_use, true).button(dlg, 1342).button(dlg, 1);
  });
  EXPECT_FALSE(combo_on);
  EXPECT_FALSE(grid_on);
  // The six places of class 104, matching its twelve columns.
  for (int slot : {64, 65, 70, 71, 72, 73}) EXPECT_FLOAT_EQ(left.pat(1).profile_code(slot), 1.0f) << slot;
  // Refine All reaches the three shifts as well, here the third.
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(40), 1.0f);
  // A new class chosen: the grid takes its columns and labels, and OK its coefficients.
  static int columns = 0;
  run_on(shifts_of(1, 104), [](script& s) {
    s.choose(laue, combo, 4).then([] { columns = gui::grid_column_count(laue, cgrid); });
    // k from 0 to 8 fills the odd columns 1 to 17, the nine values.
    for (int k = 0; k < 9; ++k) s.cell(laue, cgrid, 2 * k + 1, 1, "0.5");
    // Column 18 is the tick of the ninth coefficient, which lands in the code of slot 75.
    s.cell_check(laue, cgrid, 18, 1, true).button(dlg, 1);
  });
  EXPECT_EQ(columns, 18);
  EXPECT_TRUE(boxes.empty());
  // Choice 4 plus 99, stored with a positive sign.
  EXPECT_EQ(left.ModS, 103);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(66), 0.5f);   // D2_002, the third D2_ place
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(75), 0.5f);   // D4_022, the sixth D4_ place
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(75), 1.0f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(67), 0.67f);  // not a place of mmm
}

}  // namespace
