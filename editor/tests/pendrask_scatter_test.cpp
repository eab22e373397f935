// The user scattering-factor sub-dialog on the scripted model: X-ray and
// neutron sets of kinds 0, 1 and 2 and tables shown, rows of 2, 3, 8, 10 and
// 12 cells, tables read by their Symbol rows, one form per pattern, and what
// the saved file holds.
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
using strings = std::vector<std::string>;

constexpr int main_dlg = 181, patterns = 107, dlg = 122, save = 40008, exit_cmd = 40005;
// The two grids. Cells are addressed column first, then row, both from 1: (1, 2) is the Symbol of
// the second row.
constexpr int analytic = 1193, table = 1194;

// Fills all nine values whatever the kind, so a test can tell which of them the dialog shows for
// that kind.
scattering_set analytic_set(const char* symbol, int kind, float third = 0.35f) {
  scattering_set s;
  s.symbol = symbol;
  s.kind = kind;
  s.Dfp = 0.1f;
  s.Dfpp = 0.2f;
  for (int k = 1; k <= 9; ++k) s.values(k) = static_cast<float>(k);
  // Must follow the loop, which has just put 3 here.
  s.values(3) = third;
  return s;
}

// A table with a falling curve: for four points stl runs 0.1 to 0.4 and values 9 down to 6.
scattering_set table_set(const char* symbol, int points) {
  scattering_set s;
  s.symbol = symbol;
  s.kind = 0;
  s.Dfp = 0.5f;
  s.Dfpp = 0.25f;
  s.npoints = points;
  for (int k = 1; k <= points; ++k) {
    s.stl(k) = 0.1f * static_cast<float>(k);
    s.values(k) = 10.0f - static_cast<float>(k);
  }
  // The end mark sits one place past the last point, at stl(5) for four points; a saved table is
  // expected to carry it the same way.
  s.stl(points + 1) = -100.0f;
  return s;
}

class scatter_dialog : public pendrask_session {
 protected:
  // Runs one whole session and returns the differences between the job file before and after it.
  // The steps begin with the scattering dialog open and must leave it closed, by OK or Cancel,
  // because the next press goes to the patterns dialog. Boxes the steps provoke have to be listed
  // in expect_boxes, in order.
  strings edit(const std::function<void()>& settings, const std::function<void(script&)>& steps,
               std::vector<std::string> expect_boxes = {}) {
    make_job(settings);
    write("job.pcr");
    // The baseline is read back from the file, not taken from memory, so digits lost in writing
    // the job do not count as a change made by the dialog.
    const auto before = read_pcr_file("job.pcr");
    EXPECT_EQ(before.failure, "");
    script s;
    s.button(main_dlg, 1004).button(patterns, 1129);
    steps(s);
    s.button(patterns, 1).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // Steps left over mean that the session ended before the script did, so its later checks never
    // ran.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    strings boxes;
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    EXPECT_EQ(boxes, expect_boxes);
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    return pendrask_test::job_diff(before.job, after.job);
  }
  // Overwritten by every edit() call, so saved() speaks of the latest session only.
  pendrask_test::saved_job after;
  const pcr_pattern& saved() const { return pendrask::snapshot_job(after.job).pattern(1); }
};

// Any state other than enabled counts as off.
bool on(int ctl) { return gui::get_state(dlg, ctl) == gui::field_state::enabled; }

// Two stages of enabling: the check box opens its count field, and the count opens the grid.
// Clearing the box shuts the grid again even though a count has been typed.
TEST_F(scatter_dialog, a_pattern_without_sets) {
  edit({}, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(dlg)->title, "User given Scattering Sets: Pattern 1");
       EXPECT_FALSE(gui::get_check(dlg, 1189));
       EXPECT_FALSE(gui::get_check(dlg, 1192));
       for (int c : {1186, 1297, analytic, table}) EXPECT_FALSE(on(c)) << c;
       EXPECT_EQ(gui::dialog(dlg)->find(1186)->bg, 255 + 256 * 255);
     })
        .check(dlg, 1192, true)
        .then([] {
          EXPECT_TRUE(on(1297));
          EXPECT_FALSE(on(table));
        })
        .type(dlg, 1297, "1")
        .then([] { EXPECT_TRUE(on(table)); })
        .check(dlg, 1192, false)
        .then([] { EXPECT_FALSE(on(table)); })
        .check(dlg, 1189, true)
        .type(dlg, 1186, "1")
        .then([] { EXPECT_TRUE(on(analytic)); })
        .check(dlg, 1189, false)
        .then([] {
          EXPECT_FALSE(on(analytic));
          EXPECT_FALSE(on(1186));
        })
        .button(dlg, 2);
  });
}

TEST_F(scatter_dialog, sets_shown_by_kind_and_data) {
  // Neutron, two kind-0 sets: symbol and b.
  edit(
      [] {
        // Job 1 makes the pattern a neutron one; the X-ray cases leave Job alone or set it to 0.
        job.pattern(1).Job = 1;
        job.pattern(1).Nsc = 2;
        job.pattern(1).scattering(1) = analytic_set("V", 0);
        job.pattern(1).scattering(2) = analytic_set("Mn", 0);
      },
      [](script& s) {
        s.then([] {
           EXPECT_EQ(gui::get_text(dlg, 1188), "2");
           EXPECT_TRUE(gui::get_check(dlg, 1189));
           EXPECT_FALSE(gui::get_check(dlg, 1192));
           EXPECT_FALSE(on(1297));
           EXPECT_FALSE(on(table));
           EXPECT_EQ(gui::get_cell_text(dlg, analytic, 1, 2), "Mn");
           EXPECT_TRUE(gui::cell_has_value(dlg, analytic, 2, 1));
           // The set was given Df'' and nine values, yet a kind-0 neutron row shows only its first
           // two cells.
           for (int c = 3; c <= 12; ++c) EXPECT_FALSE(gui::cell_has_value(dlg, analytic, c, 1)) << c;
         }).button(dlg, 1);
      });
  // X-ray: a kind-1 set with seven coefficients, a kind-2 set with Df', Df''.
  const strings diff = edit(
      [] {
        job.pattern(1).Nsc = 2;
        job.pattern(1).scattering(1) = analytic_set("FE", 1);
        job.pattern(1).scattering(2) = analytic_set("CU", 2);
      },
      [](script& s) {
        s.then([] {
           // Symbol, Df' and Df'' take cells 1 to 3 and the seven coefficients cells 4 to 10, so
           // values(1) = 1 appears in cell 4.
           for (int c = 1; c <= 10; ++c) EXPECT_TRUE(gui::cell_has_value(dlg, analytic, c, 1)) << c;
           for (int c = 11; c <= 12; ++c) EXPECT_FALSE(gui::cell_has_value(dlg, analytic, c, 1)) << c;
           EXPECT_EQ(gui::get_cell_text(dlg, analytic, 4, 1), "1.00000");
           for (int c = 4; c <= 12; ++c) EXPECT_FALSE(gui::cell_has_value(dlg, analytic, c, 2)) << c;
         })
            .cell(dlg, analytic, 2, 1, "0.1")  // touched: read back as kind 1
            .button(dlg, 1);
      });
  // The touched cell got the 0.1 it already held, so reading the row back through the grid must
  // give the same file.
  EXPECT_EQ(diff, strings{});
  EXPECT_EQ(saved().scattering(1).kind, 1);
  EXPECT_EQ(saved().scattering(2).kind, 2);
  // A table of four points: symbol row with the first point, three more, a separator.
  edit(
      [] {
        // The sign of Nsc tells the form: negative counts tables, positive counts analytic rows.
        // The count field shows it without the sign, here "1".
        job.pattern(1).Nsc = -1;
        job.pattern(1).scattering(1) = table_set("O", 4);
      },
      [](script& s) {
        s.then([] {
           EXPECT_TRUE(gui::get_check(dlg, 1192));
           EXPECT_FALSE(on(analytic));
           EXPECT_EQ(gui::get_text(dlg, 1297), "1");
           EXPECT_TRUE(gui::cell_has_value(dlg, table, 1, 1));
           EXPECT_EQ(gui::get_cell_text(dlg, table, 4, 1), "0.10000");
           EXPECT_EQ(gui::get_cell_text(dlg, table, 4, 4), "0.40000");
           // Only the first row of a table has a Symbol. Rows 2 to 4 carry on with points, and row
           // 5 is blank in column 4 as well.
           for (int r = 2; r <= 5; ++r) EXPECT_FALSE(gui::cell_has_value(dlg, table, 1, r)) << r;
           EXPECT_FALSE(gui::cell_has_value(dlg, table, 4, 5));
         }).button(dlg, 1);
      });
  EXPECT_EQ(saved().Nsc, -1);
  EXPECT_EQ(saved().scattering(1).npoints, 4);
}

TEST_F(scatter_dialog, analytic_rows_by_their_cell_count) {
  struct row {
    int job, cells, kind;  // kind -1: refused
  };
  // The cell count alone does not decide: 2 cells pass for Job 1 but are refused for Job 0, and 12
  // cells the other way round, while 3 and 10 pass for both.
  for (const row r : {row{1, 2, 0}, row{0, 3, 2}, row{0, 10, 1}, row{0, 12, 0}, row{1, 3, 2}, row{1, 10, 1},
                      row{0, 2, -1}, row{1, 12, -1}, row{0, 8, -1}}) {
    SCOPED_TRACE("Job " + std::to_string(r.job) + ", " + std::to_string(r.cells) + " cells");
    const strings diff = edit([&] { job.pattern(1).Job = r.job; },
                              [&](script& s) {
                                s.check(dlg, 1189, true).type(dlg, 1186, "1").cell(dlg, analytic, 1, 1, "ZR");
                                // Each cell holds its own column number plus a half, so a value
                                // stored in the wrong field shows up: cell 4 must arrive as
                                // values(1) = 4.5 and cell 12 as values(9) = 12.5. Halves are
                                // exact in a float, which lets the checks compare for equality.
                                for (int c = 2; c <= r.cells; ++c) s.cell(dlg, analytic, c, 1, std::to_string(c) + ".5");
                                s.button(dlg, 1);
                                // A refusal leaves the dialog open, so it has to be cancelled
                                // before the session can go on.
                                if (r.kind < 0) s.answer(1, "Format is incompatible").button(dlg, 2);
                              },
                              r.kind < 0 ? strings{"Format is incompatible"} : strings{});
    const pcr_pattern& p = saved();
    if (r.kind < 0) {
      EXPECT_EQ(diff, strings{});
      continue;
    }
    EXPECT_EQ(p.Nsc, 1);
    EXPECT_EQ(p.scattering(1).kind, r.kind);
    EXPECT_EQ(p.scattering(1).Dfp, 2.5f);
    if (r.cells >= 3) EXPECT_EQ(p.scattering(1).Dfpp, 3.5f);
    if (r.cells >= 10) EXPECT_EQ(p.scattering(1).values(1), 4.5f);
    if (r.cells == 12) EXPECT_EQ(p.scattering(1).values(9), 12.5f);
  }
}

// The first row is a valid one of three cells and the second has eight. The good row must not be
// stored when a later one is refused.
TEST_F(scatter_dialog, a_row_of_a_wrong_count_keeps_the_dialog_open_and_stores_nothing) {
  const strings diff = edit({}, [](script& s) {
    s.check(dlg, 1189, true).type(dlg, 1186, "2").cell(dlg, analytic, 1, 1, "FE").cell(dlg, analytic, 2, 1, "1").cell(dlg, analytic, 3, 1, "2");
    s.cell(dlg, analytic, 1, 2, "CU");
    for (int c = 2; c <= 8; ++c) s.cell(dlg, analytic, c, 2, "1");
    s.button(dlg, 1).answer(1, "Format is incompatible").then([] { EXPECT_TRUE(gui::dialog(dlg)->shown); }).button(dlg, 2);
  }, {"Format is incompatible"});
  EXPECT_EQ(diff, strings{});
}

TEST_F(scatter_dialog, tables_end_at_the_next_symbol_and_one_form_per_pattern) {
  const strings diff = edit({}, [](script& s) {
    s.check(dlg, 1192, true).type(dlg, 1297, "2");
    s.cell(dlg, table, 1, 1, "O").cell(dlg, table, 2, 1, "0.1").cell(dlg, table, 3, 1, "0.2");
    // Column 4 takes the stl of a point and column 5 its value. Rows 1 to 3 belong to "O"; the
    // Symbol in row 4 starts the next table with no blank row between them.
    for (int r = 1; r <= 3; ++r) s.cell(dlg, table, 4, r, std::to_string(r) + ".0").cell(dlg, table, 5, r, "7");
    s.cell(dlg, table, 1, 4, "N").cell(dlg, table, 4, 4, "0.5").cell(dlg, table, 5, 4, "6");
    s.button(dlg, 1);
  });
  EXPECT_FALSE(diff.empty());
  EXPECT_EQ(saved().Nsc, -2);
  EXPECT_EQ(saved().scattering(1).npoints, 3);
  EXPECT_EQ(saved().scattering(1).stl(3), 3.0f);
  EXPECT_EQ(saved().scattering(1).stl(4), -100.0f);
  EXPECT_EQ(saved().scattering(1).Dfp, 0.1f);
  EXPECT_EQ(saved().scattering(1).Dfpp, 0.2f);
  EXPECT_EQ(saved().scattering(2).symbol.str(), "n");  // the reader keeps a table's symbol in lower case
  EXPECT_EQ(saved().scattering(2).npoints, 1);
  // Analytic rows and tables together: refused, the dialog open.
  EXPECT_EQ(edit({}, [](script& s) {
              s.check(dlg, 1189, true).type(dlg, 1186, "1").cell(dlg, analytic, 1, 1, "FE").cell(dlg, analytic, 2, 1, "1").cell(dlg, analytic, 3, 1, "2");
              s.check(dlg, 1192, true).type(dlg, 1297, "1").cell(dlg, table, 1, 1, "O").cell(dlg, table, 4, 1, "0.1").cell(dlg, table, 5, 1, "8");
              s.button(dlg, 1).answer(1, "Input values are incorrect").button(dlg, 2);
            }, {"Input values are incorrect"}),
            strings{});
  // A table without points.
  EXPECT_EQ(edit({}, [](script& s) {
              // A Symbol with columns 4 and 5 left empty gives a table of no points, which is
              // refused.
              s.check(dlg, 1192, true).type(dlg, 1297, "1").cell(dlg, table, 1, 1, "O");
              s.button(dlg, 1).answer(1, "Input values are incorrect").button(dlg, 2);
            }, {"Input values are incorrect"}),
            strings{});
}

TEST_F(scatter_dialog, a_cell_without_a_number_and_an_ok_after_only_the_boxes) {
  EXPECT_EQ(edit({}, [](script& s) {
              // Three cells are a valid count for this pattern, so it is the text "abc" that
              // causes the refusal.
              s.check(dlg, 1189, true).type(dlg, 1186, "1").cell(dlg, analytic, 1, 1, "FE").cell(dlg, analytic, 2, 1, "abc").cell(dlg, analytic, 3, 1, "2");
              s.button(dlg, 1).answer(1, "Format is incompatible").button(dlg, 2);
            }, {"Format is incompatible"}),
            strings{});
  // The boxes only enable and disable: an OK then stores nothing (Df' keeps
  // the digits its cell does not show).
  edit(
      [] {
        // Reading the cells at OK would turn 0.1234567 into the 0.10000 on show, so the unchanged
        // number proves that they were not read. The returned differences are ignored here, as the
        // script itself alters the job.
        job.pattern(1).Nsc = 1;
        job.pattern(1).scattering(1) = analytic_set("CU", 2);
      },
      [](script& s) {
        // Set while the dialog shows 0.10000 (the file holds five decimals).
        s.then([] { job.pattern(1).scattering(1).Dfp = 0.1234567f; })
            .check(dlg, 1189, false)
            .check(dlg, 1189, true)
            .check(dlg, 1192, true)
            .button(dlg, 1)
            .then([] { EXPECT_EQ(job.pattern(1).scattering(1).Dfp, 0.1234567f); });
      });
}

// Both a Symbol and the count are changed before Cancel, and neither may reach the file.
TEST_F(scatter_dialog, cancel_keeps_every_set) {
  EXPECT_EQ(edit(
                [] {
                  job.pattern(1).Nsc = 1;
                  job.pattern(1).scattering(1) = analytic_set("FE", 1);
                },
                [](script& s) { s.cell(dlg, analytic, 1, 1, "CU").type(dlg, 1186, "0").button(dlg, 2); }),
            strings{});
}

}  // namespace
