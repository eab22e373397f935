// The General Information and Simulated Annealing Options dialogs on the
// scripted model: every case opens a written job, works in the dialogs, saves
// and compares the job read back with the job written.
#include <gtest/gtest.h>

#include <algorithm>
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
using strings = std::vector<std::string>;

// Ids of dialogs, given first in script steps and gui calls; the number after one is a control in
// that dialog. Throughout these cases button 1 is OK, button 2 is Cancel and button 9 is the help
// request.
constexpr int main_dlg = 181, general = 103, annealing = 146;
// Commands sent to the program itself and not to a dialog. They are always queued save first,
// because the comparison reads the file and would miss anything still only in memory at exit.
constexpr int save = 40008, exit_cmd = 40005;

// Fixture that makes each case a round trip through job.pcr. edit() builds a reference file,
// replays the case's steps on it, and leaves the result in after and helps for the case to
// inspect. Each further edit() replaces both, so checks on them belong directly after the call
// they concern.
class general_dialog : public pendrask_session {
 protected:
  // Writes the job with the settings, runs the script between opening
  // "job.pcr" and Save + Exit, and returns the fields that changed.
  strings edit(const std::function<void()>& settings, const std::function<void(kit::model::script&)>& steps,
               std::vector<gui::box_request>* boxes = nullptr) {
    // The reference is the file after one plain open and save, not the job as first written, so
    // differences made by the file form alone cannot appear in the result. The call also leaves
    // job.pcr on disk, which the run below opens.
    const saved_job before = plain_saved(settings, "job.pcr");
    kit::model::script s;
    // This only queues the steps; they play inside run(). Lambdas in a case may therefore capture
    // its locals by reference, since those locals outlive the whole edit() call.
    steps(s);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // A step left in the queue could be a then() whose expectations never ran, so the case would
    // pass without testing them. The count of steps left makes that a failure.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // A case that expects a message box passes a vector and checks the boxes itself; they are
    // appended, so the vector should start empty. Without a vector, a single box during the run is
    // a failure.
    if (boxes)
      for (const auto& b : s.boxes()) boxes->push_back(b.request);
    else
      EXPECT_TRUE(s.boxes().empty());
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    // Names of the fields that differ, such as "title" or "seed_copies(1)". An empty list means
    // that the saved job equals the reference.
    return pendrask_test::job_diff(before.job, after.job);
  }
  using saved_job = pendrask_test::saved_job;
  // The job with the settings written, opened and saved by Pendrask with no
  // dialog in between (the form a job takes in a file depends on its kind of
  // calculation, so a job whose kind a dialog changes is compared with this
  // of the new kind).
  saved_job plain_saved(const std::function<void()>& settings, const std::string& path = "ref.pcr") {
    // The same path is written, opened and saved over, so the read that follows sees the program's
    // output and not the text written by the test.
    make_job(settings);
    write(path);
    kit::model::script s;
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {path}), 0);
    const saved_job r = read_pcr_file(path);
    EXPECT_EQ(r.failure, "");
    return r;
  }
  // Result of the latest edit(). The job returned by saved() comes from here, so a reference kept
  // from it should not be used after another edit().
  saved_job after;
  std::vector<std::string> helps;
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
};

// Sets the global job to a complete annealing setup. Cases that need another kind or another value
// assign it after this call, since the call would overwrite it. Values that
// typed_values_are_stored types must differ from the ones here, otherwise their names would drop
// out of its expected list.
void annealing_job() {
  job.Cry = 3;
  job.T_ini = 1.23456f;
  job.Anneal = 0.9f;
  job.Accept = 0.05f;
  job.NumTemps = 100;
  job.NumThCyc = 5;
  job.InitConf = 0;
  job.Seed_Random = 0;
  job.NCyclM = 200;
  job.Nsolu = 1;
  job.Num_Ref = 50;
  job.Nscalef = 1;
  job.NAlgor = 2;
  job.ISwap = 0;
  job.Var_Real_Imag = 0;
}

// ---- General ----

TEST_F(general_dialog, each_kind_of_calculation_opens_its_radio_and_an_ok_left_alone_keeps_it) {
  // One kind of calculation and what General shows for it on opening.
  struct row {
    int cry;
    int radio;       // the radio on at opening
    bool sa_button;  // S.A. Options enabled
    bool box;        // "Option not available in Pendrask"
  };
  // Cry 0, 2 and 4 all open with radio 1001 on, so the radio alone cannot tell them apart. OK must
  // therefore not derive Cry from an untouched radio: doing so would turn 2 and 4 into 0.
  for (const row r : {row{0, 1001, false, false}, row{1, 1002, false, false}, row{2, 1001, false, true},
                      row{3, 1003, true, false}, row{4, 1001, false, false}}) {
    SCOPED_TRACE("Cry " + std::to_string(r.cry));
    std::vector<gui::box_request> boxes;
    const strings diff = edit([&] { if (r.cry == 3) annealing_job(); job.Cry = r.cry; },
                              [&](kit::model::script& s) {
                                s.button(main_dlg, 1002);
                                // The box comes up while General is being opened, so its answer is
                                // queued before the first look at the dialog's controls.
                                if (r.box) s.answer(1, "Option not available in Pendrask");
                                s.then([&] {
                                   // get_radio takes one button of a group and returns the id of
                                   // the button that is on; 1001 here only names the group.
                                   EXPECT_EQ(gui::get_radio(general, 1001), r.radio);
                                   EXPECT_EQ(gui::get_state(general, 1040) == gui::field_state::enabled,
                                             r.sa_button);
                                 }).button(general, 1);
                              },
                              &boxes);
    EXPECT_EQ(diff, strings{});
    EXPECT_EQ(saved().Cry, r.cry);
    // Passing a vector turns off the check for unexpected boxes in edit(), so the rows without a
    // message must be tested for zero boxes here. ASSERT stops the case before boxes[0] could be
    // read from an empty vector.
    ASSERT_EQ(boxes.size(), r.box ? 1u : 0u);
    if (r.box) EXPECT_EQ(boxes[0].title, "Information Message");
  }
}

TEST_F(general_dialog, a_radio_chosen_stores_its_kind) {
  struct row {
    int from, radio, cry;
  };
  // Row {4, 1001, 0} chooses the radio that is already on for Cry 4. Choosing it still stores 0,
  // whereas the case above leaves the same radio alone and keeps 4.
  for (const row r : {row{0, 1002, 1}, row{1, 1001, 0}, row{0, 1003, 3}, row{4, 1001, 0}, row{2, 1002, 1}}) {
    SCOPED_TRACE("Cry " + std::to_string(r.from) + " radio " + std::to_string(r.radio));
    std::vector<gui::box_request> boxes;
    // The annealing values are set for each starting kind, so that a change to Cry 3 finds a
    // complete set of them. Cry is assigned last because annealing_job() sets it to 3.
    const strings diff = edit([&] { annealing_job(); job.Cry = r.from; },
                              [&](kit::model::script& s) {
                                s.button(main_dlg, 1002);
                                if (r.from == 2) s.answer(1);
                                s.radio(general, r.radio).button(general, 1);
                              },
                              &boxes);
    // The file's form follows the kind, so other values of the new kind may read back too.
    EXPECT_EQ(saved().Cry, r.cry);
    EXPECT_NE(std::find(diff.begin(), diff.end(), "Cry"), diff.end());
  }
}

TEST_F(general_dialog, the_sa_button_follows_the_annealing_radio) {
  // The button must follow each radio at once, before OK. Ending with radio 1002 also shows that
  // it is switched off again after having been on.
  edit({}, [](kit::model::script& s) {
    s.button(main_dlg, 1002)
        .then([] { EXPECT_EQ(gui::get_state(general, 1040), gui::field_state::disabled); })
        .radio(general, 1003)
        .then([] { EXPECT_EQ(gui::get_state(general, 1040), gui::field_state::enabled); })
        .radio(general, 1002)
        .then([] { EXPECT_EQ(gui::get_state(general, 1040), gui::field_state::disabled); })
        .button(general, 2);
  });
}

TEST_F(general_dialog, titles_in_both_layouts) {
  // single is the job's single_pattern_form; shown is the text in the field on opening; an empty
  // typed means that the field is not touched.
  struct row {
    int single;
    std::string title, shown, typed, stored;
  };
  // The field hides a leading COMM in both layouts. With form 1 the prefix returns on storing:
  // "Other" becomes "COMM Other", with one blank even if the old title had two, and 80 typed
  // characters are cut to 75 so that the title with its 5 character prefix stays at 80. With form
  // 0 the typed text is stored alone. An untouched title keeps its exact text, both blanks
  // included.
  for (const row& r : {row{1, "COMM  Test", "Test", "", "COMM  Test"},
                       row{1, "COMM  Test", "Test", "Other", "COMM Other"},
                       row{1, "COMM Test", "Test", std::string(80, 'x'), "COMM " + std::string(75, 'x')},
                       row{0, "COMM  Test", "Test", "Other", "Other"},
                       row{0, "Plain title", "Plain title", "", "Plain title"},
                       row{0, "Plain title", "Plain title", "New title", "New title"}}) {
    SCOPED_TRACE(r.title + " / " + r.typed);
    const strings diff = edit(
        [&] {
          job.title = r.title;
          job.single_pattern_form = r.single;
        },
        [&](kit::model::script& s) {
          s.button(main_dlg, 1002).then([&] { EXPECT_EQ(gui::get_text(general, 1023), r.shown); });
          // Rows with nothing typed skip the step; typing an empty string would be an edit that
          // blanks the field.
          if (!r.typed.empty()) s.type(general, 1023, r.typed);
          s.button(general, 1);
        });
    // The title may be named as changed only if the stored text really differs, which covers the
    // two rows without typing.
    EXPECT_EQ(diff, r.stored == r.title ? strings{} : strings{"title"});
    EXPECT_EQ(saved().title.str(), r.stored);
  }
}

TEST_F(general_dialog, the_optimise_box_and_cancel) {
  // "Opt" being the only difference also shows that the default job starts with the option off.
  EXPECT_EQ(edit({}, [](kit::model::script& s) { s.button(main_dlg, 1002).check(general, 1038, true).button(general, 1); }),
            strings{"Opt"});
  EXPECT_EQ(saved().Opt, 1);
  EXPECT_EQ(edit([] { job.Opt = 1; },
                 [](kit::model::script& s) { s.button(main_dlg, 1002).check(general, 1038, false).button(general, 1); }),
            strings{"Opt"});
  EXPECT_EQ(saved().Opt, 0);
  // Cancel keeps all.
  EXPECT_EQ(edit({}, [](kit::model::script& s) {
              // Title, kind and option are all changed before Cancel, so an OK-only store is
              // tested for the three kinds of control together.
              s.button(main_dlg, 1002).type(general, 1023, "x").radio(general, 1002).check(general, 1038, true).button(general, 2);
            }),
            strings{});
}

TEST_F(general_dialog, help_pages) {
  annealing_job();
  edit(annealing_job, [](kit::model::script& s) {
    // The kit's help request is button 9 of the dialog in front.
    s.button(main_dlg, 1002)
        .then([] { gui::user_button(general, 9); })
        .button(general, 1040)
        .then([] { gui::user_button(annealing, 9); })
        .button(annealing, 2)
        .button(general, 2);
  });
  // Requests are kept in the order made: General's page first, then that of the annealing dialog
  // opened from it.
  ASSERT_EQ(helps.size(), 2u);
  EXPECT_NE(helps[0].find("dialog_general.htm"), std::string::npos);
  EXPECT_NE(helps[1].find("dialog_simann.htm"), std::string::npos);
}

// ---- Simulated annealing ----

TEST_F(general_dialog, an_annealing_ok_left_alone_keeps_every_value_the_fields_round) {
  const strings diff = edit(
      [] {
        annealing_job();
        // A seed below zero that the field shows as "0". An OK that stored what the fields show
        // would replace -5 by 0.
        job.Seed_Random = -5;
        job.T_ini = 1.23456f;
        job.NumTemps = 20000;  // beyond the spin's range
      },
      [](kit::model::script& s) {
        // The file holds three decimals: the value with more is put in memory.
        s.then([] { job.T_ini = 1.23456f; });
        // The dialog is opened after the step that puts 1.23456 in memory, so its fields are
        // filled from the full value.
        s.button(main_dlg, 1002).button(general, 1040).then([] {
          // 1.23456 is shown with three decimals as "1.235". The value in memory has to survive
          // OK, so an unchanged text must not be read back into the job.
          EXPECT_EQ(gui::get_text(annealing, 1221), "1.235");
          EXPECT_EQ(gui::get_text(annealing, 1029), "0");
          // Combo items are numbered from 1 and do not follow the stored numbers: NAlgor 2 is item
          // 1, and InitConf 0 is item 2.
          EXPECT_EQ(gui::get_choice(annealing, 1220), 1);
          EXPECT_EQ(gui::get_choice(annealing, 1223), 2);
          EXPECT_EQ(gui::get_text(annealing, 1009), "Percentage of accepted configurations for convergence:");
          EXPECT_EQ(gui::get_state(annealing, 1229), gui::field_state::disabled);
          EXPECT_EQ(gui::get_state(annealing, 1231), gui::field_state::disabled);
          EXPECT_EQ(gui::dialog(annealing)->find(1230)->bg, 65535);
        });
        // T_ini is checked in memory right after the annealing OK. The saved file could not show a
        // loss, since it holds three decimals in either case.
        s.button(annealing, 1).then([] { EXPECT_EQ(job.T_ini, 1.23456f); }).button(general, 1);
      });
  EXPECT_EQ(diff, strings{});
  // Both values lie outside what their fields can hold and still reach the file as they were.
  EXPECT_EQ(saved().Seed_Random, -5);
  EXPECT_EQ(saved().NumTemps, 20000);
}

TEST_F(general_dialog, the_algorithm_and_configuration_combos_map_their_items) {
  // from is NAlgor on opening, item the combo entry chosen, to the NAlgor expected after OK.
  struct row {
    int from, item, to;
    const char* text_1009;
  };
  // Items 1, 2 and 3 store 2, 0 and 1. Each row starts from another value than the one it stores,
  // so that the change shows in the result.
  for (const row r : {row{0, 1, 2, "Percentage of accepted configurations for convergence:"},
                      row{2, 2, 0, "Lowest admissible average step for convergence:"},
                      row{2, 3, 1, "Lowest admissible average step for convergence:"}}) {
    SCOPED_TRACE(r.item);
    const strings diff = edit([&] { annealing_job(); job.NAlgor = r.from; },
                              [&](kit::model::script& s) {
                                // The text of control 1009 is checked right after the choice,
                                // before OK: it follows the combo and not the stored NAlgor.
                                s.button(main_dlg, 1002).button(general, 1040).choose(annealing, 1220, r.item).then([&] {
                                  EXPECT_EQ(gui::get_text(annealing, 1009), r.text_1009);
                                });
                                s.button(annealing, 1).button(general, 1);
                              });
    EXPECT_EQ(diff, strings{"NAlgor"});
    EXPECT_EQ(saved().NAlgor, r.to);
  }
  // Opening by NAlgor 0 and 1 puts the step text.
  edit([] { annealing_job(); job.NAlgor = 1; }, [](kit::model::script& s) {
    s.button(main_dlg, 1002).button(general, 1040).then([] {
      // The mapping in the other direction: NAlgor 1 opens on item 3.
      EXPECT_EQ(gui::get_choice(annealing, 1220), 3);
      EXPECT_EQ(gui::get_text(annealing, 1009), "Lowest admissible average step for convergence:");
    });
    s.button(annealing, 2).button(general, 2);
  });
  for (const int item : {1, 2}) {
    // InitConf starts at the opposite of what the item stores: item 1 starts from 0 and gives 1,
    // item 2 starts from 1 and gives 0. Starting from the same value would leave the difference
    // empty.
    const strings diff = edit([&] { annealing_job(); job.InitConf = item == 1 ? 0 : 1; },
                              [&](kit::model::script& s) {
                                s.button(main_dlg, 1002).button(general, 1040).choose(annealing, 1223, item).button(annealing, 1).button(general, 1);
                              });
    EXPECT_EQ(diff, strings{"InitConf"});
    EXPECT_EQ(saved().InitConf, item == 1 ? 1 : 0);
  }
}

TEST_F(general_dialog, typed_values_are_stored) {
  const strings diff = edit(annealing_job, [](kit::model::script& s) {
    // Field 1229 accepts its number only once box 1228 is checked, so the check has to come before
    // the typing.
    s.button(main_dlg, 1002)
        .button(general, 1040)
        .type(annealing, 1221, "2.5")
        .type(annealing, 1285, "0.95")
        .type(annealing, 1225, "0.1")
        .type(annealing, 1224, "300")
        .type(annealing, 1226, "400")
        .type(annealing, 1227, "7")
        .type(annealing, 1217, "3")
        .type(annealing, 1218, "60")
        .type(annealing, 1029, "1234")
        .check(annealing, 1219, false)
        .check(annealing, 1228, true)
        .then([] { EXPECT_EQ(gui::get_state(annealing, 1229), gui::field_state::enabled); })
        .type(annealing, 1229, "5")
        .button(annealing, 1)
        .button(general, 1);
  });
  // The names come in the order of the comparison, not of the typing. The three seed_copies
  // entries change as well, although no step types them.
  EXPECT_EQ(diff, (strings{"NCyclM", "Nsolu", "Num_Ref", "Nscalef", "T_ini", "Anneal", "Accept", "NumTemps", "NumThCyc",
                           "Seed_Random", "ISwap", "seed_copies(1)", "seed_copies(2)", "seed_copies(3)"}));
  const pcr_job& j = saved();
  // Exact comparison of floats works here because the typed values have few decimals, so the text
  // in the file reads back as the same float.
  EXPECT_EQ(j.T_ini, 2.5f);
  EXPECT_EQ(j.Anneal, 0.95f);
  EXPECT_EQ(j.Accept, 0.1f);
  EXPECT_EQ(j.NumTemps, 300);
  EXPECT_EQ(j.NCyclM, 400);
  EXPECT_EQ(j.NumThCyc, 7);
  EXPECT_EQ(j.Nsolu, 3);
  EXPECT_EQ(j.Num_Ref, 60);
  EXPECT_EQ(j.Seed_Random, 1234);
  // The unchecked box 1219 is stored as 0; annealing_job() had set 1.
  EXPECT_EQ(j.Nscalef, 0);
  EXPECT_EQ(j.ISwap, 5);
  // The interchange switched off stores 0.
  EXPECT_EQ(edit([] { annealing_job(); job.ISwap = 9; },
                 [](kit::model::script& s) {
                   // An ISwap other than 0 opens with the box checked and the number in its field.
                   s.button(main_dlg, 1002).button(general, 1040).then([] {
                     EXPECT_TRUE(gui::get_check(annealing, 1228));
                     EXPECT_EQ(gui::get_text(annealing, 1229), "9");
                   });
                   // Only the box is cleared. Its field is not retyped, so the stored 0 comes from
                   // the box and not from the number.
                   s.check(annealing, 1228, false).button(annealing, 1).button(general, 1);
                 }),
            strings{"ISwap"});
  EXPECT_EQ(saved().ISwap, 0);
}

TEST_F(general_dialog, a_field_without_a_number_stops_ok_with_nothing_stored_and_the_dialog_open) {
  // No number, an empty field, and a number beyond the spin's range are refused alike. The same
  // 20000 passes when it was in the job and is left alone, as the case for an untouched OK shows;
  // typing it makes it an input to be checked.
  for (const char* bad : {"abc", "", "20000"}) {
    SCOPED_TRACE(bad);
    std::vector<gui::box_request> boxes;
    const strings diff = edit(annealing_job,
                              [&](kit::model::script& s) {
                                // T_ini and the algorithm are valid and changed before the bad
                                // field. If OK stored fields one by one as it read them, 9.5 would
                                // be in the job by the time the error appears.
                                s.button(main_dlg, 1002)
                                    .button(general, 1040)
                                    .type(annealing, 1221, "9.5")     // read before the bad one
                                    .choose(annealing, 1220, 2)
                                    .type(annealing, 1224, bad)
                                    .button(annealing, 1)
                                    .answer(1, "Some fields are undefined")
                                    .then([] { EXPECT_TRUE(gui::dialog(annealing)->shown); })
                                    .button(annealing, 2)
                                    .button(general, 1);
                              },
                              &boxes);
    // General is closed with OK afterwards, so nothing can have been kept back by a Cancel there.
    EXPECT_EQ(diff, strings{});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error Message");
  }
}

TEST_F(general_dialog, cancel_of_general_keeps_what_the_annealing_ok_stored) {
  const strings diff = edit(annealing_job, [](kit::model::script& s) {
    // Going to radio 1001 and back to 1003 disables and enables the annealing button again before
    // it is pressed. Radio 1002 is then chosen only to be dropped by the Cancel.
    s.button(main_dlg, 1002)
        .radio(general, 1001)
        .radio(general, 1003)
        .button(general, 1040)
        .type(annealing, 1224, "77")
        .button(annealing, 1)
        .radio(general, 1002)
        .button(general, 2);
  });
  // The annealing OK writes straight into the job, so General's Cancel cannot take 77 back; it
  // discards only General's own controls, and Cry stays 3.
  EXPECT_EQ(diff, strings{"NumTemps"});
  EXPECT_EQ(saved().Cry, 3);
}

TEST_F(general_dialog, the_switch_list_by_its_count) {
  // 3 on opening: three marked rows, greyed.
  edit(
      [] {
        annealing_job();
        job.Var_Real_Imag = 3;
      },
      [](kit::model::script& s) {
        // The file keeps the flags only for phases of basis functions: put in memory.
        s.then([] {
          // Flags 1 and 3 are set and 2 is left clear, so a list that marked every row, or shifted
          // by one, would be noticed.
          job.switch_flags(1) = 1;
          job.switch_flags(3) = 1;
        });
        s.button(main_dlg, 1002).button(general, 1040).then([] {
          const gui::grid_rec* g = gui::grid(annealing, 1231);
          // ASSERT leaves only this lambda, before row_labels is read past its end; the remaining
          // steps of the script still play.
          ASSERT_EQ(g->rows(), 3);
          EXPECT_EQ(gui::get_state(annealing, 1231), gui::field_state::disabled);
          // Cells are addressed by column and then row, both from 1, while the row_labels vector
          // counts from 0: row 3 has label index 2.
          EXPECT_TRUE(gui::get_cell_check(annealing, 1231, 1, 1));
          EXPECT_FALSE(gui::get_cell_check(annealing, 1231, 1, 2));
          EXPECT_TRUE(gui::get_cell_check(annealing, 1231, 1, 3));
          EXPECT_EQ(g->row_labels[2], "Coefficient #3");
        });
        s.button(annealing, 2).button(general, 2);
      });
  // 12: twelve rows up to "Coefficient #12"; a row marked is stored.
  strings diff = edit(annealing_job, [](kit::model::script& s) {
    // The grid is resized as soon as the count is typed, and typing also enables it; on opening
    // with a count of 3 it was greyed.
    s.button(main_dlg, 1002).button(general, 1040).type(annealing, 1230, "12").then([] {
      const gui::grid_rec* g = gui::grid(annealing, 1231);
      ASSERT_EQ(g->rows(), 12);
      EXPECT_EQ(g->row_labels[8], "Coefficient #9");
      EXPECT_EQ(g->row_labels[11], "Coefficient #12");
      EXPECT_EQ(gui::get_state(annealing, 1231), gui::field_state::enabled);
    });
    s.cell_check(annealing, 1231, 1, 12, true).then([] {
      // Checked in memory: the writer writes the list only for phases described by basis functions.
    });
    s.button(annealing, 1)
        .then([] {
          // Checked between the two OKs: count and flags are in the job once the annealing dialog
          // closes, before General is accepted.
          EXPECT_EQ(job.Var_Real_Imag, 12);
          EXPECT_EQ(job.switch_flags(12), 1);
          EXPECT_EQ(job.switch_flags(11), 0);
        })
        .button(general, 1);
  });
  EXPECT_EQ(diff, strings{"Var_Real_Imag"});
  EXPECT_EQ(saved().Var_Real_Imag, 12);
  // 0 keeps the list as it was.
  diff = edit(
      [] {
        annealing_job();
        job.Var_Real_Imag = 3;
      },
      [](kit::model::script& s) {
        // A typed 0 greys the grid but is not stored as a count: after OK the job still has 3, so
        // the difference is empty.
        s.button(main_dlg, 1002).button(general, 1040).type(annealing, 1230, "0").then([] {
           EXPECT_EQ(gui::get_state(annealing, 1231), gui::field_state::disabled);
         })
            .button(annealing, 1)
            .button(general, 1);
      });
  EXPECT_EQ(diff, strings{});
  EXPECT_EQ(saved().Var_Real_Imag, 3);
}

}  // namespace
