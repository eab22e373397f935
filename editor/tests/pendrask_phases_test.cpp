// The Phases Information dialog on the scripted model: navigation over jobs
// of 0, 1, 3 and 16 phases, Add at 16, Delete first, middle and last, the
// coefficient radios, the 13 kinds of calculation, values stored on leaving a
// phase, and a new slot after a deleted last phase.
#include <gtest/gtest.h>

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

constexpr int main_dlg = 181, dlg = 101, save = 40008, exit_cmd = 40005;
constexpr int first = 1136, previous = 1137, add = 1138, del = 1139, next = 1140, last = 1141;

// n phases named "Phase k", phase k with ATZ 0 for k odd and 100 k + 0.5 for k even.
std::function<void()> phases(int n) {
  // Holds its own copy of n, since it is called after phases() has returned.
  return [n] {
    job.Nph = n;
    for (int k = 1; k <= n; ++k) {
      // The copy has to come before the name and ATZ are set, or it would overwrite them with
      // those of phase 1.
      if (k > 1) job.phase(k) = job.phase(1);
      job.phase(k).name = "Phase " + std::to_string(k);
      // Phase 2 gets 200.5 and phase 3 gets 0, so stepping through the phases switches between the
      // two coefficient radios.
      job.phase(k).ATZ = k % 2 == 0 ? 100.0f * static_cast<float>(k) + 0.5f : 0.0f;
    }
  };
}

// Fixture for a session that starts with the dialog already open. It keeps the job as read before
// and after the session, so a test can look at single values or ask diff() for whatever changed.
class phases_dialog : public pendrask_session {
 protected:
  // Runs the steps between opening the job (written with the settings) and
  // Save + Exit; the job read back from the saved file.
  const pcr_job& run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps) {
    make_job(settings);
    write("job.pcr");
    // Read back from the file instead of taken from memory, so that both sides of diff() have been
    // through the same writer and reader and differ only by what the session did.
    before = read_pcr_file("job.pcr");
    script s;
    // Opened here, so the steps begin inside the dialog; they must close it themselves before the
    // Save queued behind them.
    s.button(main_dlg, 1005);
    steps(s);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes = s.boxes().size();
    // Copied out because the script is local to this call.
    helps = s.helps();
    // Replaced by each call, so a test that runs two sessions checks the first result before it
    // starts the second.
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    return pendrask::snapshot_job(after.job);
  }
  std::vector<std::string> diff() const { return pendrask_test::job_diff(before.job, after.job); }
  pendrask_test::saved_job before, after;
  std::size_t boxes = 0;
  std::vector<std::string> helps;
};

// One flag covers First and Previous, another Next and Last. Add is expected to be enabled even at
// 16 phases, where pressing it changes nothing.
void expect_nav(const std::string& title, bool back, bool del_on, bool fwd) {
  EXPECT_EQ(gui::dialog(dlg)->title, title);
  const auto on = [](int b) { return gui::get_state(dlg, b) == gui::field_state::enabled; };
  EXPECT_EQ(on(first), back) << title;
  EXPECT_EQ(on(previous), back) << title;
  EXPECT_EQ(on(del), del_on) << title;
  EXPECT_EQ(on(next), fwd) << title;
  EXPECT_EQ(on(last), fwd) << title;
  EXPECT_TRUE(on(add));
}

TEST_F(phases_dialog, the_navigation_table_and_the_coefficient_shown) {
  run_on(phases(3), [](script& s) {
    s.then([] {
       expect_nav("Phase Information: Phase 1", false, true, true);
       EXPECT_EQ(gui::get_text(dlg, 1239), "Phase 1");
       // The radio follows from ATZ: 0 selects 1205 and greys the coefficient field, while the
       // 200.5 of phase 2 selects 1206 and shows as "200.50".
       EXPECT_EQ(gui::get_radio(dlg, 1205), 1205);
       EXPECT_EQ(gui::get_text(dlg, 1268), "0.00");
       EXPECT_EQ(gui::get_state(dlg, 1268), gui::field_state::disabled);
       for (int c : {1026, 1058, 1014, 1056, 1021, 1057}) EXPECT_EQ(gui::dialog(dlg)->find(c)->fg, 128 * 65536);
     })
        .button(dlg, next)
        .then([] {
          expect_nav("Phase Information: Phase 2", true, true, true);
          EXPECT_EQ(gui::get_radio(dlg, 1205), 1206);
          EXPECT_EQ(gui::get_text(dlg, 1268), "200.50");
        })
        .button(dlg, last)
        .then([] { expect_nav("Phase Information: Phase 3", true, true, false); })
        .button(dlg, previous)
        .button(dlg, first)
        .then([] { expect_nav("Phase Information: Phase 1", false, true, true); })
        .then([] { gui::user_button(dlg, 9); })
        .button(dlg, 2);
  });
  // Leaving a phase stores its fields, so a walk through all three must write back exactly what
  // was there.
  EXPECT_EQ(diff(), std::vector<std::string>{});
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_phases.htm"), std::string::npos);
  // One phase, one pattern: opening sets its contribution, even with Cancel.
  const pcr_job& j = run_on([] { job.phase(1).pat(1).contrib = 0; }, [](script& s) {
    s.then([] { expect_nav("Phase Information: Phase 1", false, true, false); }).button(dlg, 2);
  });
  // The settings wrote 0, so the 1 can only come from opening the dialog, and it reached the file
  // although button 2 closed it.
  EXPECT_EQ(j.phase(1).pat(1).contrib, 1);
}

TEST_F(phases_dialog, sixteen_phases_and_add_at_16) {
  const pcr_job& j = run_on(phases(16), [](script& s) {
    s.button(dlg, last)
        .then([] { expect_nav("Phase Information: Phase 16", true, true, false); })
        .button(dlg, add)
        .then([] {
          expect_nav("Phase Information: Phase 16", true, true, false);
          EXPECT_EQ(job.Nph, 16);
        })
        .button(dlg, 1);
  });
  // Checked in memory right after Add and here in the saved file, after OK.
  EXPECT_EQ(j.Nph, 16);
}

TEST_F(phases_dialog, a_new_job_adds_its_first_phase) {
  script s;
  s.command(40006)
      .button(main_dlg, 1005)
      .then([] {
        EXPECT_EQ(gui::dialog(dlg)->title, "Phases Information");
        for (int b : {first, previous, del, next, last, 1283, 1232, 1239, 1270})
          EXPECT_EQ(gui::get_state(dlg, b), gui::field_state::disabled) << b;
        // Without a phase the radio stands at 1206; after Add it moves to 1205, because the new
        // phase has an ATZ of 0.
        EXPECT_EQ(gui::get_radio(dlg, 1205), 1206);
      })
      .button(dlg, add)
      .then([] {
        expect_nav("Phase Information: Phase 1", false, true, false);
        // Item 1 of the list stands for Jbt 0.
        EXPECT_EQ(gui::get_choice(dlg, 1270), 1);
        EXPECT_EQ(gui::get_radio(dlg, 1205), 1205);
        EXPECT_EQ(gui::get_text(dlg, 1268), "0.00");
        for (int b : {1283, 1232, 1239, 1270}) EXPECT_EQ(gui::get_state(dlg, b), gui::field_state::enabled) << b;
      })
      .button(dlg, 2)
      .then([] { EXPECT_EQ(job.Nph, 1); })
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(phases_dialog, delete_first_middle_and_last) {
  const pcr_job& a = run_on(phases(3), [](script& s) {
    s.button(dlg, next)
        .button(dlg, del)
        .then([] {
          // The title counts slots while the name belongs to the phase: once phase 2 is deleted,
          // the former third phase sits in slot 2 and keeps the name "Phase 3".
          expect_nav("Phase Information: Phase 2", true, true, false);
          EXPECT_EQ(gui::get_text(dlg, 1239), "Phase 3");
        })
        .button(dlg, first)
        .button(dlg, del)
        .then([] {
          // Deleting the first moves the same phase down once more, to slot 1, where it is the
          // only one left.
          expect_nav("Phase Information: Phase 1", false, true, false);
          EXPECT_EQ(gui::get_text(dlg, 1239), "Phase 3");
        })
        .button(dlg, 1);
  });
  EXPECT_EQ(a.Nph, 1);
  EXPECT_EQ(a.phase(1).name.str(), "Phase 3");
  // The last of three, then Add: a new slot, not the deleted phase.
  const pcr_job& b = run_on(phases(3), [](script& s) {
    s.button(dlg, last)
        .button(dlg, del)
        .then([] { expect_nav("Phase Information: Phase 2", true, true, false); })
        .button(dlg, add)
        .then([] {
          expect_nav("Phase Information: Phase 3", true, true, false);
          // The deleted phase was called "Phase 3", so an empty name shows a fresh slot. An ATZ of
          // 0 alone would not, as phases() gives that value to odd numbers anyway.
          EXPECT_EQ(gui::get_text(dlg, 1239), "");
          EXPECT_EQ(job.phase(3).Nat, 0);
          EXPECT_EQ(job.phase(3).ATZ, 0.0f);
          EXPECT_EQ(job.phase(3).pat(1).contrib, 0);
          EXPECT_TRUE(job.phase(3).spg_symbol.blank());
          job.phase(3).spg_symbol = "P 1";  // as the Symmetry dialog would give it, so the file reads back
        })
        .type(dlg, 1239, "New phase")
        .button(dlg, 1);
  });
  EXPECT_EQ(b.Nph, 3);
  EXPECT_EQ(b.phase(3).name.str(), "New phase");
  EXPECT_EQ(b.phase(2).name.str(), "Phase 2");
}

// Each phase is edited and then left, phase 3 by way of First, so all the edits are stored by the
// time button 2 closes the dialog. Choosing radio 1205 is enough to turn the 200.5 of phase 2 into
// 0; phase 3 goes from 0 to 12.5 through radio 1206 and the field.
TEST_F(phases_dialog, what_is_typed_is_stored_on_leaving_a_phase) {
  const pcr_job& j = run_on(phases(3), [](script& s) {
    s.type(dlg, 1239, "Rutile")
        .choose(dlg, 1270, 4)
        .button(dlg, next)
        .radio(dlg, 1205)
        .button(dlg, next)
        .radio(dlg, 1206)
        .type(dlg, 1268, "12.5")
        .button(dlg, first)
        .then([] {
          // Coming back must load the fields from the stored phase, not leave those of phase 3
          // showing.
          EXPECT_EQ(gui::get_text(dlg, 1239), "Rutile");
          EXPECT_EQ(gui::get_choice(dlg, 1270), 4);
        })
        .button(dlg, 2);
  });
  EXPECT_EQ(j.phase(1).name.str(), "Rutile");
  EXPECT_EQ(j.phase(1).Jbt, 2);
  EXPECT_EQ(j.phase(2).ATZ, 0.0f);
  EXPECT_EQ(j.phase(3).ATZ, 12.5f);
}

TEST_F(phases_dialog, each_kind_of_calculation_is_stored_and_a_jbt_outside_the_list_kept) {
  // Jbt by list item, counted from 1: item 4 is at index 3 and gives 2, item 13 gives -15.
  const std::vector<int> jbt = {0, 1, -1, 2, -2, 3, -3, 4, 5, 10, -10, 15, -15};
  for (int item = 1; item <= 13; ++item) {
    SCOPED_TRACE(item);
    script s;
    s.button(main_dlg, 1005).choose(dlg, 1270, item).button(dlg, 1).then([&, item] {
      EXPECT_EQ(job.phase(1).Jbt, jbt[static_cast<std::size_t>(item - 1)]);
    });
    // Opening the dialog again tests the other direction, from the stored Jbt to the item shown.
    s.button(main_dlg, 1005).then([item] { EXPECT_EQ(gui::get_choice(dlg, 1270), item); }).button(dlg, 2);
    // Jbt is set back before Exit, and no answer to a question about changes is scripted here.
    s.then([] { job.phase(1).Jbt = 0; }).command(exit_cmd);
    // The job can be made after the script is put together, since the queued steps touch it only
    // once run() plays them.
    make_job();
    write("job.pcr");
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done());
  }
  // Jbt 7 (no item) and an ATZ of 0.0004 left alone stay; so do the digits of 12.345.
  script s;
  // Phase 2 is copied after Jbt is set, so both phases carry the 7. The fields show 0.0004 as
  // "0.00" and 12.345 as "12.35"; storing those texts would lose digits, and a list without an
  // item for 7 must not replace it.
  s.then([] {
     job.phase(1).Jbt = 7;
     job.phase(1).ATZ = 0.0004f;
     job.Nph = 2;
     job.phase(2) = job.phase(1);
     job.phase(2).ATZ = 12.345f;
   })
      .button(main_dlg, 1005)
      .then([] { EXPECT_EQ(gui::get_text(dlg, 1268), "0.00"); })
      .button(dlg, next)
      .then([] { EXPECT_EQ(gui::get_text(dlg, 1268), "12.35"); })
      .button(dlg, 1)
      .then([] {
        EXPECT_EQ(job.phase(1).Jbt, 7);
        EXPECT_EQ(job.phase(1).ATZ, 0.0004f);
        EXPECT_EQ(job.phase(2).ATZ, 12.345f);
        // Undoes the changes made in memory before Exit, as no answer to a question is scripted.
        job.Nph = 1;
        job.phase(1).Jbt = 0;
        job.phase(1).ATZ = 0;
      })
      .command(exit_cmd);
  make_job();
  write("job.pcr");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(phases_dialog, opening_a_sub_dialog_stores_the_phase_first) {
  // The Jbt check runs while sub-dialog 148 is still open, which proves that the choice was stored
  // before it came up and not when the main dialog closed.
  const pcr_job& j = run_on({}, [](script& s) {
    s.choose(dlg, 1270, 4)
        .button(dlg, 1232)
        .then([] { EXPECT_EQ(job.phase(1).Jbt, 2); })
        .button(148, 2)
        .button(dlg, 1283)
        .button(168, 2)
        .button(dlg, 2);
  });
  EXPECT_EQ(boxes, 0u);
  // Closing with button 2 does not take back what opening the sub-dialog had stored.
  EXPECT_EQ(j.phase(1).Jbt, 2);
}

}  // namespace
