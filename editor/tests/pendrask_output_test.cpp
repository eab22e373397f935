// The Output Information dialog on the scripted model: its tabs filled from
// the job, every grid reaction, and what OK stores (read back from the saved
// file); Cancel keeps the job.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
using script = kit::model::script;

constexpr int main_dlg = 181, output = 326, tabs = 1550, general_tab = 108, patterns_tab = 327, phases_tab = 328;
constexpr int save = 40008, exit_cmd = 40005;

// Fixture that drives one scripted visit to the dialog and compares the saved file before and
// after it. Tests supply the starting settings and the steps, then check which fields changed and
// what they hold.
class output_dialog : public pendrask_session {
 protected:
  // Returns the names of the job fields that the visit changed, in the order job_diff reports
  // them, so callers must list expected names in that order. An empty list means the file kept its
  // job.
  strings edit(const std::function<void()>& settings, const std::function<void(script&)>& steps) {
    make_job(settings);
    write("job.pcr");
    {
      // A first run only loads and saves, so the baseline is a file the program itself wrote.
      // Without it, rounding or defaults applied on a plain save would show up as changes made by
      // the dialog.
      script s;
      s.command(save).command(exit_cmd);
      EXPECT_EQ(run(s, {"job.pcr"}), 0);
    }
    const pendrask_test::saved_job before = read_pcr_file("job.pcr");
    EXPECT_EQ(before.failure, "");
    script s;
    // This button opens the dialog on top of the main one. The steps must close it again with
    // button 1 (OK) or 2 (Cancel), because the save and exit commands queued after them act on the
    // main dialog.
    s.button(main_dlg, 1008);
    steps(s);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // Checks inside then() run only when the script reaches them, so leftover steps would mean
    // that some expectations were silently skipped.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    EXPECT_TRUE(s.boxes().empty());
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    return pendrask_test::job_diff(before.job, after.job);
  }
  // Both members are overwritten by every edit() call and describe its second run only. A run
  // started directly by a test leaves them untouched.
  pendrask_test::saved_job after;
  strings helps;
  // Meaningful only after edit(); with several calls in one test it shows the result of the latest
  // one.
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
};

// A job whose phase has one atom (the DIS and ATM tabs need atoms).
void with_atom() {
  // The count has to match the atoms filled in below: one atom, at index 1.
  job.phase(1).Nat = 1;
  pcr_atom& a = job.atom(1);
  a.Atom = "Ti";
  a.Typ = "TI";
  a.value(5) = 1.0f;
}

// Pages sit two levels deep: the outer tab must be brought forward before the inner tab control
// can select the page. Returns the script so that steps can be chained.
script& to_patterns(script& s, int page) { return s.tab(output, tabs, patterns_tab).tab(patterns_tab, 1552, page); }
script& to_phases(script& s, int page) { return s.tab(output, tabs, phases_tab).tab(phases_tab, 1553, page); }

// Opening the dialog and pressing OK must be a lossless round trip, even for values the controls
// can't show exactly. Prf -3, for example, appears as row 1 but has to be stored as -3 again.
TEST_F(output_dialog, ok_left_alone_keeps_the_job) {
  struct row {
    const char* name;
    std::function<void()> settings;
  };
  const row rows[] = {
      {"plain", {}},
      {"Prf -3 shown as 1", [] { job.pattern(1).Prf = -3; }},
      {"Rpa 2 with ranges", [] {
         job.Rpa = 2;
         job.pattern(1).TwoTh1 = 12.34567f;
         job.pattern(1).TwoTh2 = 100.0f;
       }},
      {"CIF", [] { job.Rpa = -1; }},
      {"Sym, Mat, Sho", [] {
         job.Sym = 1;
         job.Mat = 2;
         job.Sho = 1;
       }},
      {"distances", [] {
         with_atom();
         job.phase(1).Jdi = 3;
         job.phase(1).More = 1;
         // The distance grid shows four decimals, so storing the text of an untouched cell could
         // turn 3.123456 into 3.1235. The row expects no difference.
         job.phase(1).Max_dst_dist = 3.123456f;
         job.phase(1).Max_dst_ang = 2.5f;
       }},
  };
  for (const row& r : rows) {
    // Names the failing row in the test output, since all rows share the same expectation.
    SCOPED_TRACE(r.name);
    EXPECT_EQ(edit(r.settings, [](script& s) { s.button(output, 1); }), strings{});
  }
}

TEST_F(output_dialog, opening_shows_the_job) {
  edit(
      [] {
        job.Rpa = 1;
        job.Sym = 1;
        job.Mat = 1;
        // Ioc 2 stands for rows 5 and 6 of the general grid both ticked; both are checked below.
        job.pattern(1).Ioc = 2;
        job.pattern(1).Ls3 = 1;
        job.pattern(1).Fou = 3;
        job.pattern(1).Prf = -3;
        job.pattern(1).Ppl = 3;
      },
      [](script& s) {
        s.then([] {
          EXPECT_EQ(gui::get_choice(output, 1016), 1);
          EXPECT_TRUE(gui::get_check(output, 1019));
          EXPECT_FALSE(gui::get_check(output, 1020));
          EXPECT_TRUE(gui::get_check(output, 1018));
          // The list position is one more than Mat: Mat 1 shows as choice 2, and choosing 3 stores
          // Mat 2.
          EXPECT_EQ(gui::get_choice(332, 1032), 2);
          // The cell helpers take column before row and count from 1, so this is pattern 1, row 5.
          // The grid's own cells vector is indexed row first and from 0.
          EXPECT_TRUE(gui::get_cell_check(332, 1514, 1, 5));
          EXPECT_TRUE(gui::get_cell_check(332, 1514, 1, 6));
          EXPECT_TRUE(gui::get_cell_check(332, 1514, 1, 3));
          EXPECT_FALSE(gui::get_cell_check(332, 1514, 1, 4));
          EXPECT_TRUE(gui::get_cell_check(288, 1518, 1, 3));
          EXPECT_TRUE(gui::get_cell_check(141, 1520, 1, 1));
          // The row number is not the stored value here: Ppl 3 ticks row 2.
          EXPECT_TRUE(gui::get_cell_check(156, 1517, 1, 2));
          EXPECT_FALSE(gui::get_cell_check(156, 1517, 1, 1));
          // Patterns beyond NPATT: headed "-" and read-only.
          EXPECT_EQ(gui::grid(288, 1518)->column_labels[0], "1");
          EXPECT_EQ(gui::grid(288, 1518)->column_labels[1], "-");
          EXPECT_TRUE(gui::grid(288, 1518)->cells[0][1].read_only);
          EXPECT_EQ(gui::grid(332, 1514)->row_labels[5], "List reflec. from second wavelength is written");
          // SAV disabled with Rpa 1; no atoms: DIS and ATM disabled; no Jbt 2: INT disabled.
          const auto& sav = gui::dialog(patterns_tab)->find(1552)->disabled_pages;
          // disabled_pages lists page ids, not positions within the tab control.
          EXPECT_NE(std::find(sav.begin(), sav.end(), 315), sav.end());
          const auto& ph = gui::dialog(phases_tab)->find(1553)->disabled_pages;
          for (int p : {318, 317, 250}) EXPECT_NE(std::find(ph.begin(), ph.end(), p), ph.end()) << p;
          // The DIS page says what its two boxes turn on.
          EXPECT_EQ(gui::get_text(318, 1010), "GC= Active the Geometric Calculations");
          EXPECT_EQ(gui::get_text(318, 1011), "BVS= Active the Bond Valence Sum calculations");
          // Four rows in the SAV grid, those beyond the patterns blank.
          EXPECT_EQ(gui::grid_row_count(315, 1525), 4);
          EXPECT_EQ(gui::grid(315, 1525)->row_labels[0], "Pattern 1");
          EXPECT_EQ(gui::grid(315, 1525)->row_labels[1], "");
        });
        // Cancel ends the visit; this test looks only at what opening shows, so the returned
        // difference is not used.
        s.button(output, 2);
      });
}

TEST_F(output_dialog, rpa_and_cif_exclude_each_other_and_grey_sav) {
  const strings diff = edit({}, [](script& s) {
    // Box 1020 is ticked first so that ticking 1019 has something to clear.
    s.check(output, 1020, true).check(output, 1019, true).then([] {
      EXPECT_FALSE(gui::get_check(output, 1020));
      const auto& d = gui::dialog(patterns_tab)->find(1552)->disabled_pages;
      EXPECT_NE(std::find(d.begin(), d.end(), 315), d.end());
    });
    s.check(output, 1019, false).then([] {
      const auto& d = gui::dialog(patterns_tab)->find(1552)->disabled_pages;
      EXPECT_EQ(std::find(d.begin(), d.end(), 315), d.end());
    });
    // Ticked again before OK, so the stored value comes from the final state, not from the boxes
    // passed through on the way.
    s.check(output, 1019, true).button(output, 1);
  });
  EXPECT_EQ(diff, strings{"Rpa"});
  EXPECT_EQ(saved().Rpa, 1);
}

TEST_F(output_dialog, sav_boxes_go_together_and_store_rpa_2_with_the_ranges) {
  const strings diff = edit({}, [](script& s) {
    // Ticking column 1 unlocks the range cells in columns 2 and 3, so the tick has to come before
    // the typing.
    to_patterns(s, 315)
        .cell_check(315, 1525, 1, 1, true)
        .then([] {
          EXPECT_FALSE(gui::grid(315, 1525)->cells[0][1].read_only);
        })
        .cell(315, 1525, 2, 1, "15.5")
        .cell(315, 1525, 3, 1, "95")
        .button(output, 1);
  });
  EXPECT_EQ(diff, (strings{"Rpa", "pattern(1).TwoTh1", "pattern(1).TwoTh2"}));
  EXPECT_EQ(saved().Rpa, 2);
  EXPECT_EQ(saved().pattern(1).TwoTh1, 15.5f);
  EXPECT_EQ(saved().pattern(1).TwoTh2, 95.0f);
}

TEST_F(output_dialog, plot_on_screen_stores_ls2_4_and_its_range_over_sav) {
  const strings diff = edit({}, [](script& s) {
    // The SAV range 1 to 2 is typed first and differs from the plot range 10 to 120, because both
    // pages store into the same TwoTh1 and TwoTh2. The values read back then show which page wins.
    to_patterns(s, 315).cell_check(315, 1525, 1, 1, true).cell(315, 1525, 2, 1, "1").cell(315, 1525, 3, 1, "2");
    s.tab(patterns_tab, 1552, 352)
        .cell_check(352, 1526, 1, 1, true)
        .cell(352, 1526, 2, 1, "10")
        .cell(352, 1526, 3, 1, "120")
        .button(output, 1);
  });
  // Rpa still changes: the plot range replaces only the limits and does not cancel the SAV tick.
  EXPECT_EQ(diff, (strings{"Rpa", "pattern(1).Ls2", "pattern(1).TwoTh1", "pattern(1).TwoTh2"}));
  EXPECT_EQ(saved().pattern(1).Ls2, 4);
  EXPECT_EQ(saved().pattern(1).TwoTh1, 10.0f);
  EXPECT_EQ(saved().pattern(1).TwoTh2, 120.0f);
}

TEST_F(output_dialog, the_general_grid_keeps_row_6_under_row_5) {
  EXPECT_EQ(edit({}, [](script& s) {
              // Row 6 can't stand without row 5, so ticking it ticks row 5 too, and the pair is
              // stored as Ioc 2.
              s.cell_check(332, 1514, 1, 6, true)
                  .then([] { EXPECT_TRUE(gui::get_cell_check(332, 1514, 1, 5)); })
                  .button(output, 1);
            }),
            strings{"pattern(1).Ioc"});
  EXPECT_EQ(saved().pattern(1).Ioc, 2);
  EXPECT_EQ(edit([] { job.pattern(1).Ioc = 2; },
                 [](script& s) {
                   // The reverse direction: clearing row 5 takes row 6 with it, so Ioc falls from
                   // 2 to 0 and not to some value for row 6 alone.
                   s.cell_check(332, 1514, 1, 5, false)
                       .then([] { EXPECT_FALSE(gui::get_cell_check(332, 1514, 1, 6)); })
                       .button(output, 1);
                 }),
            strings{"pattern(1).Ioc"});
  EXPECT_EQ(saved().pattern(1).Ioc, 0);
  // Sho, Mat and the rows of Ls1, Ls3.
  EXPECT_EQ(edit({}, [](script& s) {
              s.check(332, 1031, true).choose(332, 1032, 3).cell_check(332, 1514, 1, 1, true).cell_check(332, 1514, 1, 3, true).button(output, 1);
            }),
            (strings{"Mat", "Sho", "pattern(1).Ls1", "pattern(1).Ls3"}));
  EXPECT_EQ(saved().Mat, 2);
}

TEST_F(output_dialog, one_choice_per_pattern_in_the_choice_grids) {
  struct row {
    // The row ticked first must be cleared by the tick on the second, which makes each column
    // behave like a group of radio buttons.
    int page, grid, first, second;
    const char* field;
    int stored;
  };
  for (const row r : {row{156, 1517, 1, 2, "pattern(1).Ppl", 3}, row{288, 1518, 2, 3, "pattern(1).Fou", 3},
                      row{157, 1519, 1, 5, "pattern(1).Hkl", 5}, row{141, 1520, 4, 2, "pattern(1).Prf", 2}}) {
    SCOPED_TRACE(r.field);
    const strings diff = edit({}, [&](script& s) {
      to_patterns(s, r.page)
          .cell_check(r.page, r.grid, 1, r.first, true)
          .cell_check(r.page, r.grid, 1, r.second, true)
          .then([&] { EXPECT_FALSE(gui::get_cell_check(r.page, r.grid, 1, r.first)); })
          .button(output, 1);
    });
    // Exactly one field may differ, so the row that was ticked and then replaced must leave no
    // trace in the file.
    EXPECT_EQ(diff, strings{r.field});
  }
  // saved() now holds the run of the last row in the list, the Prf one, so this check depends on
  // that row staying last.
  EXPECT_EQ(saved().pattern(1).Prf, 2);
  // SUB: both rows may be ticked; Ipr then keeps the General tab's value.
  const strings diff = edit({}, [](script& s) {
    to_patterns(s, 155).cell_check(155, 1521, 1, 1, true).cell_check(155, 1521, 1, 2, true).button(output, 1);
  });
  EXPECT_EQ(diff, strings{});
  // With row 2 alone the choice is unambiguous, and Ipr becomes 3.
  EXPECT_EQ(edit({}, [](script& s) { to_patterns(s, 155).cell_check(155, 1521, 1, 2, true).button(output, 1); }),
            strings{"pattern(1).Ipr"});
  EXPECT_EQ(saved().pattern(1).Ipr, 3);
}

TEST_F(output_dialog, graphical_formats_set_more) {
  // Ticking a format also has to set More.
  EXPECT_EQ(edit({}, [](script& s) { to_phases(s, 350).cell_check(350, 1523, 1, 1, true).button(output, 1); }),
            (strings{"phase(1).More", "phase(1).Jvi"}));
  EXPECT_EQ(saved().phase(1).Jvi, 1);
  EXPECT_EQ(saved().phase(1).More, 1);
  // Back to 0: More stays.
  EXPECT_EQ(edit([] {
                   job.phase(1).Jvi = 1;
                   job.phase(1).More = 1;
                 },
                 [](script& s) { to_phases(s, 350).cell_check(350, 1523, 1, 1, false).button(output, 1); }),
            strings{"phase(1).Jvi"});
  EXPECT_EQ(saved().phase(1).More, 1);
}

TEST_F(output_dialog, distances_and_bond_valence_sums) {
  // The grid has seven fixed columns: distance box, two distance limits, BVS box, cation count,
  // anion count and tolerance. Name columns follow, cations before anions. Two cations give 7 + 2
  // = 9 columns and one anion makes 10, so Ti and Zr go in 8 and 9 and O in 10. The counts must be
  // typed first, because they create the name columns.
  const strings diff = edit(with_atom, [](script& s) {
    to_phases(s, 318)
        .cell_check(318, 1524, 1, 1, true)
        .cell_check(318, 1524, 4, 1, true)
        .cell(318, 1524, 2, 1, "3.2")
        .cell(318, 1524, 3, 1, "2.8")
        .cell(318, 1524, 5, 1, "2")
        .then([] { EXPECT_EQ(gui::grid_column_count(318, 1524), 9); })
        .cell(318, 1524, 6, 1, "1")
        .then([] { EXPECT_EQ(gui::grid_column_count(318, 1524), 10); })
        .cell(318, 1524, 7, 1, "5")
        .cell(318, 1524, 8, 1, "Ti")
        .cell(318, 1524, 9, 1, "Zr")
        .cell(318, 1524, 10, 1, "O")
        .button(output, 1);
  });
  const pcr_phase& ph = saved().phase(1);
  EXPECT_EQ(ph.Jdi, 3);
  EXPECT_EQ(ph.bvs_word.str(), "BVS");
  EXPECT_EQ(ph.N_cations, 2);
  EXPECT_EQ(ph.N_anions, 1);
  EXPECT_EQ(ph.cations(1).str(), "Ti");
  EXPECT_EQ(ph.cations(2).str(), "Zr");
  EXPECT_EQ(ph.anions(1).str(), "O");
  EXPECT_EQ(ph.Max_dst_dist, 3.2f);
  EXPECT_EQ(ph.Max_dst_ang, 2.8f);
  EXPECT_EQ(ph.Tolerance, 5.0f);
  EXPECT_EQ(ph.More, 1);
  EXPECT_FALSE(diff.empty());
  // Opening again shows both boxes and the names; raising the cations from 2
  // to 3 adds a column and keeps every typed cell in place.
  script s;
  // Run directly and not through edit(), which would build a new job and overwrite the file being
  // reopened.
  s.button(main_dlg, 1008).then([] {
     EXPECT_TRUE(gui::get_cell_check(318, 1524, 1, 1));
     EXPECT_TRUE(gui::get_cell_check(318, 1524, 4, 1));
     EXPECT_EQ(gui::get_cell_text(318, 1524, 9, 1), "Zr");
   });
  // Three cations and one anion need 7 + 3 + 1 = 11 columns. The new cation column is 10, so the
  // anion name O has to move from 10 to 11 while Ti and Zr stay.
  to_phases(s, 318).cell(318, 1524, 5, 1, "3").then([] {
    EXPECT_EQ(gui::grid_column_count(318, 1524), 11);
    EXPECT_EQ(gui::get_cell_text(318, 1524, 8, 1), "Ti");
    EXPECT_EQ(gui::get_cell_text(318, 1524, 9, 1), "Zr");
    EXPECT_EQ(gui::get_cell_text(318, 1524, 11, 1), "O");
    // Row 0, column 9 from zero is the new third cation cell, which must accept typing.
    EXPECT_FALSE(gui::grid(318, 1524)->cells[0][9].read_only);
    EXPECT_EQ(gui::get_cell_text(318, 1524, 2, 1), "3.2000");
  });
  s.button(output, 2).command(exit_cmd);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(output_dialog, atom_listings_and_the_column_of_a_distance_phase) {
  edit(
      [] {
        with_atom();
        // Jdi 3 belongs to the distance page, so the atom listing page must lock this phase's
        // column instead of offering a choice that would overwrite it.
        job.phase(1).Jdi = 3;
        job.phase(1).More = 1;
      },
      [](script& s) {
    s.then([] {
      EXPECT_EQ(gui::grid(317, 1522)->column_labels[0], "-");
      EXPECT_TRUE(gui::grid(317, 1522)->cells[0][0].read_only);
      EXPECT_EQ(gui::grid_column_count(317, 1522), 10);
    });
    s.button(output, 2);
  });
  EXPECT_EQ(edit(with_atom, [](script& s) {
              // Another one-choice column: row 3 replaces row 1. Row 3 is stored as Jdi 2, so row
              // numbers and stored values differ.
              to_phases(s, 317).cell_check(317, 1522, 1, 1, true).cell_check(317, 1522, 1, 3, true).then([] {
                EXPECT_FALSE(gui::get_cell_check(317, 1522, 1, 1));
              });
              s.button(output, 1);
            }),
            (strings{"phase(1).More", "phase(1).Jdi"}));
  EXPECT_EQ(saved().phase(1).Jdi, 2);
}

TEST_F(output_dialog, the_read_only_reactions_of_the_plot_and_distance_grids) {
  // Takes column and row from 1, like the script calls, and swaps them into the model's row-first,
  // zero-based order.
  const auto ro = [](int page, int grid, int col, int row) {
    return gui::grid(page, grid)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].read_only;
  };
  // Capturing by reference is fine because edit() runs the script before it returns, while ro and
  // the lambdas still exist.
  edit(with_atom, [&](script& s) {
    to_patterns(s, 352)
        .then([&] { EXPECT_TRUE(ro(352, 1526, 2, 1)); })
        .cell_check(352, 1526, 1, 1, true)
        .then([&] { EXPECT_FALSE(ro(352, 1526, 2, 1)); })
        .cell_check(352, 1526, 1, 1, false)
        .then([&] { EXPECT_TRUE(ro(352, 1526, 3, 1)); });
    to_phases(s, 318)
        .then([&] {
          // The limits in columns 2 and 3 open when either box, 1 or 4, is ticked; the ion counts
          // in 5 and 6 need box 4. The steps below walk through these combinations.
          EXPECT_TRUE(ro(318, 1524, 2, 1));
          EXPECT_TRUE(ro(318, 1524, 5, 1));
          EXPECT_EQ(gui::grid_row_count(318, 1524), 3);  // at least three rows
          EXPECT_TRUE(ro(318, 1524, 1, 2));              // beyond the phases
        })
        .cell_check(318, 1524, 1, 1, true)
        .then([&] {
          EXPECT_FALSE(ro(318, 1524, 2, 1));
          EXPECT_TRUE(ro(318, 1524, 5, 1));
        })
        .cell_check(318, 1524, 4, 1, true)
        .then([&] { EXPECT_FALSE(ro(318, 1524, 5, 1)); })
        .cell_check(318, 1524, 1, 1, false)
        .then([&] { EXPECT_FALSE(ro(318, 1524, 2, 1)); })  // BVS still holds the distances open
        .cell_check(318, 1524, 4, 1, false)
        .then([&] {
          // Only with both boxes clear do the limits lock again, together with the ion counts.
          EXPECT_TRUE(ro(318, 1524, 2, 1));
          EXPECT_TRUE(ro(318, 1524, 3, 1));
          EXPECT_TRUE(ro(318, 1524, 6, 1));
        })
        .cell_check(318, 1524, 4, 1, true)
        .cell(318, 1524, 6, 1, "2")
        .then([] { EXPECT_EQ(gui::grid_column_count(318, 1524), 9); })  // two anion columns, no cation column
        .cell(318, 1524, 6, 1, "0")
        .then([] { EXPECT_EQ(gui::grid_column_count(318, 1524), 7); })
        .button(output, 2);
  });
}

TEST_F(output_dialog, create_codfil_new_reaches_the_saved_file) {
  EXPECT_EQ(edit({}, [](script& s) { s.choose(output, 1016, 2).button(output, 1); }), strings{"Pcr"});
  EXPECT_EQ(saved().Pcr, 2);
  // Choosing the option only stores Pcr in the job file; saving must not create job.new.
  EXPECT_FALSE(std::filesystem::exists("job.new"));
  // Opened again, the list shows the choice; Save keeps it.
  script s;
  s.button(main_dlg, 1008)
      .then([] { EXPECT_EQ(gui::get_choice(output, 1016), 2); })
      .button(output, 1)
      .command(save)
      .command(exit_cmd);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
  // Read from disk again, since the fixture's copy still dates from the edit() call above.
  EXPECT_EQ(pendrask::snapshot_job(read_pcr_file("job.pcr").job).Pcr, 2);
  EXPECT_FALSE(std::filesystem::exists("job.new"));
}

TEST_F(output_dialog, cancel_keeps_the_job_and_help_opens_the_tab_page) {
  EXPECT_EQ(edit({}, [](script& s) {
              // Touches a check box, a list and a grid cell, so Cancel has to discard changes from
              // each kind of control.
              s.check(output, 1019, true).choose(output, 1016, 2).check(output, 1018, true).cell_check(332, 1514, 1, 1, true);
              // Help is requested while the patterns tab is in front, because the page to open
              // depends on the current tab.
              s.tab(output, tabs, patterns_tab).then([] { gui::user_button(output, 9); });
              s.button(output, 2);
            }),
            strings{});
  // Stops the test on a wrong count, as the next two lines index into the list.
  ASSERT_EQ(helps.size(), 2u);
  EXPECT_NE(helps[0].find("dialog_output.htm"), std::string::npos);
  EXPECT_NE(helps[1].find("dialog_outputpattern.htm"), std::string::npos);
}

}  // namespace
