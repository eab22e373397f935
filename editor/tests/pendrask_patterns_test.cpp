// The Patterns Information dialog on the scripted model: navigation over
// jobs of 0, 1, 3 and 7 patterns, weights stored on leaving a pattern, Add
// and Delete, and what the saved file then holds.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// Commands go to script::command and buttons to script::button together with the id of their
// dialog; the numbers must agree with the ids that the dialogs use.
constexpr int main_dlg = 181, dlg = 107, save = 40008, exit_cmd = 40005;
constexpr int first = 1136, previous = 1137, add = 1138, del = 1139, next = 1140, last = 1141;

// n patterns, pattern k with data file pk.dat and Thmin 10 + k; the weights
// add up to 1 (the reader scales them so).
std::function<void()> patterns(int n) {
  // Takes n by value, since the settings run only after patterns() has returned.
  return [n] {
    job.NPATT = n;
    for (int k = 2; k <= n; ++k) {
      // The copies start out identical to pattern 1, so the data file, the weight and Thmin set
      // below are what tells them apart. The loop starts at 2, which leaves pattern 1 with the
      // data file it already has.
      job.pattern(k) = job.pattern(1);
      job.phase(1).pat(k) = job.phase(1).pat(1);
      data_file(k) = "p" + std::to_string(k);
      data_ext(k) = ".dat";
      pendrask_test::write_text("p" + std::to_string(k) + ".dat", "");
    }
    for (int k = 1; k <= n; ++k) {
      // 0.25 + 0.25 + 0.5 and 6 * 0.125 + 0.25 both give exactly 1 and have exact float values, so
      // the reader's scaling leaves them unchanged and the tests can compare them with EXPECT_EQ.
      job.pattern(k).W_PAT = n == 3 ? std::array<float, 3>{0.25f, 0.25f, 0.5f}[k - 1]
                                    : n == 7 ? std::array<float, 7>{0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.25f}[k - 1]
                                             : 1.0f / static_cast<float>(n);
      // Serves as a mark that travels with the pattern: of three patterns with 11, 12 and 13, the
      // values left after a deletion show which one went.
      job.pattern(k).Thmin = 10.0f + static_cast<float>(k);
    }
  };
}

// Fixture that plays a scripted session around the steps of a test and keeps the result. Checks
// inside then() see the job in memory while the dialog is in use; checks after run_on see only
// what went through the saved file, where the weights have been scaled.
class patterns_dialog : public pendrask_session {
 protected:
  // The steps must open the dialog and also close it, because Save and Exit are queued right
  // behind them. With empty args no job is written and the settings are not used; Save then has no
  // file name yet, so the script picks one.
  const pcr_job& run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps,
                 std::vector<std::string> args = {"job.pcr"}) {
    if (!args.empty()) {
      make_job(settings);
      write("job.pcr");
    }
    script s;
    // This only queues the steps. They are played by run() further down, so whatever their lambdas
    // hold by reference has to live until run() returns.
    steps(s);
    s.command(save);
    if (args.empty()) s.pick_file(dir + "/job.pcr");
    s.command(exit_cmd);
    EXPECT_EQ(run(s, args), 0);
    // A step that was never reached would take its checks with it unnoticed, so a script with
    // steps left over counts as a failure.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    boxes = s.boxes().size();
    saved_last = read_pcr_file("job.pcr");
    EXPECT_EQ(saved_last.failure, "");
    return pendrask::snapshot_job(saved_last.job);
  }
  std::size_t boxes = 0;
  pendrask_test::saved_job saved_last;
};

// First and Previous go together, as do Next and Last, so one flag covers each pair. Add is
// expected to be enabled in each state, even at 7 of 7. The label is added to the messages to tell
// which step failed.
void expect_nav(const std::string& label, bool back, bool del_on, bool fwd) {
  EXPECT_EQ(gui::get_text(dlg, 1035), label);
  const auto on = [](int b) { return gui::get_state(dlg, b) == gui::field_state::enabled; };
  EXPECT_EQ(on(first), back) << label;
  EXPECT_EQ(on(previous), back) << label;
  EXPECT_EQ(on(del), del_on) << label;
  EXPECT_EQ(on(next), fwd) << label;
  EXPECT_EQ(on(last), fwd) << label;
  EXPECT_TRUE(on(add));
}

TEST_F(patterns_dialog, the_navigation_table) {
  run_on(patterns(3), [](script& s) {
    s.button(main_dlg, 1004)
        .then([] {
          expect_nav("Pattern: 1/3", false, true, true);
          EXPECT_EQ(gui::get_text(dlg, 1132), "0.2500");
          for (int c : {1057, 1021, 1012, 1013, 1014, 1056}) EXPECT_EQ(gui::dialog(dlg)->find(c)->fg, 128 * 65536) << c;
        })
        .button(dlg, next)
        .then([] {
          expect_nav("Pattern: 2/3", true, true, true);
          EXPECT_EQ(gui::get_text(dlg, 1132), "0.2500");
        })
        .button(dlg, last)
        .then([] { expect_nav("Pattern: 3/3", true, true, false); })
        .button(dlg, previous)
        .then([] { expect_nav("Pattern: 2/3", true, true, true); })
        .button(dlg, first)
        .then([] { expect_nav("Pattern: 1/3", false, true, true); })
        .button(dlg, 2);
  });
  // With a single pattern there is nowhere to go, but it can still be deleted.
  run_on({}, [](script& s) {
    s.button(main_dlg, 1004).then([] { expect_nav("Pattern: 1/1", false, true, false); }).button(dlg, 2);
  });
  run_on(patterns(7), [](script& s) {
    s.button(main_dlg, 1004)
        .button(dlg, last)
        .then([] { expect_nav("Pattern: 7/7", true, true, false); })
        .button(dlg, add)  // at 7: nothing added, pattern 7 shown
        .then([] {
          expect_nav("Pattern: 7/7", true, true, false);
          EXPECT_EQ(job.NPATT, 7);
          // Pattern 7 has the weight 0.25 and the six others have 0.125, so this text shows that
          // the fields still belong to pattern 7 after the refused Add.
          EXPECT_EQ(gui::get_text(dlg, 1132), "0.2500");
        })
        .button(dlg, 1);
  });
}

// Started without a file, so the job has no pattern until Add. Button 2 does not take the added
// pattern back: NPATT stays 1, and since nothing was saved, Exit asks about the changes.
TEST_F(patterns_dialog, a_new_job_starts_at_pattern_0_and_add_gives_pattern_1) {
  script s;
  s.command(40006)
      .button(main_dlg, 1004)
      .then([] {
        expect_nav("Pattern: 0/0", false, false, false);
        // With no pattern there is nothing for these controls to edit; the same ones must come
        // alive after Add.
        for (int b : {1022, 1133, 1134, 1039, 1129, 1132})
          EXPECT_EQ(gui::get_state(dlg, b), gui::field_state::disabled) << b;
      })
      .button(dlg, add)
      .then([] {
        expect_nav("Pattern: 1/1", false, true, false);
        EXPECT_EQ(gui::get_text(dlg, 1132), "1.0000");
        for (int b : {1022, 1133, 1134, 1039, 1129, 1132})
          EXPECT_EQ(gui::get_state(dlg, b), gui::field_state::enabled) << b;
      })
      .button(dlg, 2)
      .then([] { EXPECT_EQ(job.NPATT, 1); })
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(patterns_dialog, weights_are_stored_on_leaving_and_on_ok) {
  // In memory: the reader scales the weights of a file to add up to 1.
  run_on(patterns(3), [](script& s) {
    s.button(main_dlg, 1004).button(dlg, next).type(dlg, 1132, "0.5").button(dlg, next).type(dlg, 1132, "0.75").button(dlg, 1);
    // The weights now add up to 1.5. Read back from the file they would be about 0.167, 0.333 and
    // 0.5, so they are checked before Save.
    s.then([] {
      EXPECT_EQ(job.pattern(1).W_PAT, 0.25f);
      EXPECT_EQ(job.pattern(2).W_PAT, 0.5f);
      EXPECT_EQ(job.pattern(3).W_PAT, 0.75f);
    });
  });
  // Cancel drops the weight typed in the field shown; one stored on leaving stays.
  run_on(patterns(3), [](script& s) {
    // Next stores 0.9 in pattern 1; the 0.6 typed for pattern 2 is still only in the field when
    // button 2 closes the dialog, so that pattern keeps 0.25.
    s.button(main_dlg, 1004).type(dlg, 1132, "0.9").button(dlg, next).type(dlg, 1132, "0.6").button(dlg, 2);
    s.then([] {
      EXPECT_EQ(job.pattern(1).W_PAT, 0.9f);
      EXPECT_EQ(job.pattern(2).W_PAT, 0.25f);
    });
  });
  // A weight outside 0 to 1: the message, the pattern not left, nothing stored.
  run_on(patterns(3), [](script& s) {
    s.button(main_dlg, 1004)
        .type(dlg, 1132, "1.5")
        .button(dlg, next)
        .answer(1, "Some fields are undefined")
        .then([] { EXPECT_EQ(gui::get_text(dlg, 1035), "Pattern: 1/3"); })
        .button(dlg, 2)
        .then([] { EXPECT_EQ(job.pattern(1).W_PAT, 0.25f); });
  });
}

// The field shows four decimals. Storing its text on OK regardless would turn 0.123456 into
// 0.1235, so an untouched field must leave the stored number alone.
TEST_F(patterns_dialog, a_weight_left_alone_keeps_its_digits) {
  const pcr_job* j = &run_on(
      [] {},
      [](script& s) {
        // Set after the file has been read, because the reader would scale the weight of a lone
        // pattern to 1.
        s.then([] { job.pattern(1).W_PAT = 0.123456f; })
            .button(main_dlg, 1004)
            .then([] { EXPECT_EQ(gui::get_text(dlg, 1132), "0.1235"); })
            .button(dlg, 1)
            .then([] { EXPECT_EQ(job.pattern(1).W_PAT, 0.123456f); });
      });
  (void)j;
}

// Deleting a pattern moves the later ones down and the dialog stays at the same number, or goes to
// the new last one. Deleting 2 of 3 leaves Thmin 11 and 13 at "2/2"; deleting 3 leaves 11 and 12,
// also at "2/2". The dialog is closed with button 2, so the deletion holds despite Cancel.
TEST_F(patterns_dialog, delete_first_middle_and_last) {
  struct row {
    int shown;  // the pattern deleted
    std::vector<float> thmin_after;
    const char* label;
  };
  for (const row& r : {row{1, {12, 13}, "Pattern: 1/2"}, row{2, {11, 13}, "Pattern: 2/2"},
                       row{3, {11, 12}, "Pattern: 2/2"}}) {
    SCOPED_TRACE(r.shown);
    const pcr_job* j = &run_on(patterns(3), [&](script& s) {
      s.button(main_dlg, 1004);
      // The dialog opens at pattern 1, so shown - 1 presses of Next lead to the pattern to delete.
      for (int k = 1; k < r.shown; ++k) s.button(dlg, next);
      s.button(dlg, del).then([&] { EXPECT_EQ(gui::get_text(dlg, 1035), r.label); }).button(dlg, 2);
    });
    ASSERT_EQ(j->NPATT, 2);
    EXPECT_EQ(j->pattern(1).Thmin, r.thmin_after[0]);
    EXPECT_EQ(j->pattern(2).Thmin, r.thmin_after[1]);
  }
}

TEST_F(patterns_dialog, add_after_deleting_the_last_gives_a_new_slot) {
  const pcr_job* j = &run_on(patterns(3), [](script& s) {
    s.button(main_dlg, 1004)
        .button(dlg, last)
        .button(dlg, del)
        .button(dlg, add)
        .then([] {
          EXPECT_EQ(gui::get_text(dlg, 1035), "Pattern: 3/3");
          EXPECT_EQ(gui::get_text(dlg, 1132), "1.0000");
          // 13 is the Thmin of the deleted pattern 3; finding it here would mean that the old
          // contents came back with the slot.
          EXPECT_NE(job.pattern(3).Thmin, 13.0f);
          EXPECT_TRUE(data_file(3).blank());
          EXPECT_TRUE(data_ext(3).blank());
          // What the phase had in the deleted pattern is gone too.
          const pcr_phase_pattern& q = job.phase(1).pat(3);
          EXPECT_EQ(q.contrib, 0);
          EXPECT_EQ(q.profile_value(1), 0.0f);
          EXPECT_EQ(q.pattern_cell(1), 0.0f);
          EXPECT_EQ(q.Jtyp, 0);
          // Only the slot of the deleted pattern is cleared; the phase still contributes to
          // pattern 2.
          EXPECT_EQ(job.phase(1).pat(2).contrib, 1);
        })
        .button(dlg, del)
        .button(dlg, 1);
  });
  // The added pattern was deleted again before OK, so the file never has to hold a pattern without
  // a data file.
  EXPECT_EQ(j->NPATT, 2);
}

TEST_F(patterns_dialog, the_single_pattern_layout_and_ok) {
  // One pattern in the single-pattern layout (set in memory: a file of that
  // layout names its data file after the job): the weight is greyed; Add
  // enables it; OK with two patterns clears the flag.
  run_on({}, [](script& s) {
    // Must come before the dialog is opened, as the state of the weight field is checked straight
    // after opening.
    s.then([] { job.single_pattern_form = 1; })
        .button(main_dlg, 1004)
        .then([] { EXPECT_EQ(gui::get_state(dlg, 1132), gui::field_state::disabled); })
        .button(dlg, add)
        .then([] {
          EXPECT_EQ(gui::get_state(dlg, 1132), gui::field_state::enabled);
          EXPECT_EQ(gui::get_text(dlg, 1132), "1.0000");
        })
        .button(dlg, 1)
        .then([] {
          EXPECT_EQ(job.single_pattern_form, 0);
          EXPECT_EQ(job.NPATT, 2);
          // Back to one pattern, so that the Save queued by run_on does not write the added one,
          // which was given no data file.
          job.NPATT = 1;
        });
  });
  // OK with one pattern keeps the flag.
  run_on({}, [](script& s) {
    s.then([] { job.single_pattern_form = 1; }).button(main_dlg, 1004).button(dlg, 1).then([] {
      EXPECT_EQ(job.single_pattern_form, 1);
      // Cleared before Save, as a file in the single-pattern layout would look for a data file
      // named after the job.
      job.single_pattern_form = 0;
    });
  });
}

TEST_F(patterns_dialog, no_background_when_cry_is_not_0) {
  make_job([] {});
  write("job.pcr");
  script s;
  // Changed in memory only, and the script has no Save, so Exit asks about the changes; run_on,
  // which saves, does not fit here.
  s.then([] { job.Cry = 1; })
      .button(main_dlg, 1004)
      .then([] { EXPECT_EQ(gui::get_state(dlg, 1133), gui::field_state::disabled); })
      .button(dlg, 2)
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(patterns_dialog, each_sub_dialog_button_opens_its_dialog_and_help) {
  run_on({}, [](script& s) {
    s.button(main_dlg, 1004);
    // Pairs of a button and the dialog it opens. The id is copied into the lambda under its own
    // name, because the check runs long after this loop has moved on.
    for (const auto [b, d] : {std::pair{1022, 300}, std::pair{1133, 118}, std::pair{1134, 119}, std::pair{1039, 302}})
      s.button(dlg, b).then([d = d] { EXPECT_TRUE(gui::dialog(d)->shown); }).button(d, 2);
    s.then([] { gui::user_button(dlg, 9); }).button(dlg, 2);
  });
}

}  // namespace
