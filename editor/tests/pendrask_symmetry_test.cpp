// The Symmetry Information dialog on the scripted model: the generated mode
// over a table of symbols, a new phase given its symbol, the Irf reset of a
// profile-matching phase, operators typed by the user with their magnetic and
// displacement rotations, basis functions, time reversal, and what OK refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"
#include "symmetry/crystallographic_symmetry.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// Script steps name a control by dialog and control number. The last two are menu commands, so
// they go to command(), not button().
constexpr int main_dlg = 181, phases = 101, dlg = 148, save = 40008, exit_cmd = 40005;
// The tab pages are addressed like dialogs of their own: a control on a page is reached through
// the page's number, while the tab control itself, 1216, belongs to dlg.
constexpr int t_ops = 145, t_mat = 149, t_irr = 150;

// Fixture for the tests below. A test hands run_on the phase settings and the dialog steps, then
// compares the members run_on fills in. Each run overwrites opened, left, after and helps, whereas
// texts keeps growing until a test clears it. A test that needs values from an earlier run must
// therefore check them before calling run_on again.
class symmetry_dialog : public pendrask_session {
 protected:
  // Opens the job (written with the settings), the Phases dialog and its
  // Symmetry button, runs the steps, closes the Phases dialog with OK, and
  // ends by Save + Exit; left: the phase as the program left it; after: the
  // file read back (a failure to read it expected unless read_back).
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps,
              bool read_back = true) {
    make_job(settings);
    write("job.pcr");
    script s;
    // The copy is taken once the Phases dialog has been asked for and before Symmetry is pressed,
    // so it holds the phase as the program read it. Tests compare left with opened instead of with
    // their own settings wherever reading may already have adjusted a value.
    s.button(main_dlg, 1005).then([this] { opened = job.phase(1); }).button(phases, 1232);
    steps(s);
    // The steps must have closed the Symmetry dialog, with button 1 or 2, before this point. The
    // copy is made before OK in the Phases dialog, so it shows what the Symmetry dialog alone did.
    s.then([this] { left = job.phase(1); }).button(phases, 1);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // Expectations inside then() run only if the script gets that far. Without this check, a
    // script that stopped early would skip them silently.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    for (const auto& b : s.boxes()) texts.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    // With read_back false the outcome of the reading is not looked at, so such a run passes
    // whether or not the saved file can be read.
    if (read_back) EXPECT_EQ(after.failure, "");
  }
  // The stored operator lines without padding, in order. Lines are numbered from 1, and those past
  // n_op_lines are ignored, so the result is empty when no lines are stored.
  std::vector<std::string> lines() const {
    std::vector<std::string> v;
    for (int i = 1; i <= left.n_op_lines; ++i) v.emplace_back(left.op_lines(i).trimmed());
    return v;
  }
  pcr_phase opened, left;
  pendrask_test::saved_job after;
  std::vector<std::string> texts, helps;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// Pages count as open unless the tab control lists them as disabled. If the control is not found
// the answer is false, the same as for a disabled page.
bool tab_on(int page) {
  const auto* f = gui::dialog(dlg)->find(1216);
  return f && std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) == f->disabled_pages.end();
}

// The columns are tied together: multiplicity is reduced, doubled unless cen is 1, times the
// lattice points per cell. "C 2/c" gives 2 x 2 x 2 = 8, and "F m -3 m" gives 24 x 2 x 4 = 192. A
// new row has to satisfy this as well.
struct generated_case {
  const char* symbol;
  int reduced, cen, multiplicity, laue;
};
// Reduced operators, centring code, general multiplicity and Laue class of
// International Tables (centring code: 0 centre off the origin, 1 none, 2 at
// the origin).
const generated_case generated[] = {
    {"P 1", 1, 1, 1, 1},         {"P -1", 1, 2, 2, 1},      {"P 21/c", 2, 2, 4, 2},
    {"C 2/c", 2, 2, 8, 2},       {"P n m a", 4, 2, 8, 3},   {"P 43 21 2", 8, 1, 8, 5},
    {"R -3 m", 6, 2, 36, 9},     {"P 63/m m c", 12, 2, 24, 12}, {"F m -3 m", 24, 2, 192, 14},
    {"I a -3", 12, 2, 48, 13},
    // Two origin choices: the symbol alone is origin choice 2 (the centre at
    // the origin), ":1" origin choice 1 (the centre off it).
    {"F d -3 m", 24, 2, 192, 14}, {"F d -3 m:1", 24, 0, 192, 14}, {"P n n n:1", 4, 0, 8, 3},
};

TEST_F(symmetry_dialog, the_generated_mode_over_a_table_of_symbols) {
  for (const generated_case& c : generated) {
    SCOPED_TRACE(c.symbol);
    texts.clear();
    run_on([&] { job.phase(1).spg_symbol = c.symbol; }, [&](script& s) {
      s.then([&] {
         // The mode list counts from 1: 1 is generated from the symbol, 2 is operators typed by
         // the user, 3 is operators with basis functions.
         EXPECT_EQ(gui::get_choice(dlg, 1236), 1);
         EXPECT_EQ(gui::get_text(dlg, 1233), c.symbol);
         EXPECT_TRUE(on(dlg, 1246));
         EXPECT_EQ(gui::get_text(t_ops, 1234), std::to_string(c.multiplicity));
         EXPECT_EQ(gui::get_choice(t_ops, 1235), c.laue);
         EXPECT_EQ(gui::get_check(t_ops, 1238), c.cen == 2);
         // Each grid row holds two operators, the first in column 2 and the second in column 5, so
         // an odd count rounds up: 1 operator needs 1 row and 24 need 12. Cells are addressed by
         // column, then row.
         EXPECT_EQ(gui::grid_row_count(t_ops, 1237), (c.reduced + 1) / 2);
         EXPECT_EQ(gui::get_cell_text(t_ops, 1237, 2, 1), "x,y,z");
         // In the generated mode the Laue class, the centre and the count follow from the symbol,
         // so the user cannot edit them. The typed mode opens the same three controls.
         for (int ctl : {1235, 1238, 1234}) EXPECT_FALSE(on(t_ops, ctl));
         EXPECT_FALSE(tab_on(t_mat));
         EXPECT_FALSE(tab_on(t_irr));
       }).button(dlg, 1);
    });
    EXPECT_EQ(left.Nsym, c.reduced);
    EXPECT_EQ(left.Cen, c.cen);
    EXPECT_EQ(left.Isy, 0);
    // Read back, a group whose centre is off the origin holds its inverted
    // operators among the others (Cen 1): the same operators either way.
    const pcr_phase& back = pendrask::snapshot_job(after.job).phase(1);
    // Counts operators with the inversion included but without lattice translations. For "P n n
    // n:1" the phase holds 4 with Cen 0, which makes 8, and a file read back as 8 with Cen 1 also
    // makes 8. Comparing Nsym directly would fail there.
    const auto operators = [](int nsym, int cen) { return nsym * (cen == 1 ? 1 : 2); };
    EXPECT_EQ(operators(back.Nsym, back.Cen), operators(c.reduced, c.cen));
    if (c.cen != 0) EXPECT_EQ(back.Nsym, c.reduced);
  }
}

// Written without run_on because the phase under test is the second one, and run_on looks only at
// phase 1. Without a symbol the grid is empty and OK is refused. The dialog stays open after the
// message, which is why the next step can type into it.
TEST_F(symmetry_dialog, a_new_phase_takes_its_symbol_here_and_the_file_reads_back) {
  script s;
  s.button(main_dlg, 1005)
      .button(phases, 1138)
      .button(phases, 1232)
      .then([] { EXPECT_EQ(gui::grid_row_count(t_ops, 1237), 0); })
      .button(dlg, 1)
      .answer(1, "cannot be read")
      .type(dlg, 1233, "P 21/c")
      .button(dlg, 1)
      .button(phases, 1)
      .command(save)
      .command(exit_cmd);
  // The script above only queues its steps. They are played by run(), so the job can still be made
  // and written here.
  make_job();
  write("job.pcr");
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
  const auto back = read_pcr_file("job.pcr");
  // An assertion that stops the test, since the lines below look into the job that was read.
  ASSERT_EQ(back.failure, "");
  const pcr_job& j = pendrask::snapshot_job(back.job);
  ASSERT_EQ(j.Nph, 2);
  EXPECT_EQ(std::string(j.phase(2).spg_symbol.trimmed()), "P 21/c");
  EXPECT_EQ(j.phase(2).Nsym, 2);
}

TEST_F(symmetry_dialog, a_changed_symbol_resets_irf_of_a_profile_matching_phase) {
  const auto jbt2 = [] {
    job.phase(1).Jbt = 2;
    job.phase(1).spg_symbol = "P m -3 m";
    job.phase(1).pat(1).Irf = -1;
  };
  // Only the case of the letters differs from the stored symbol, so this does not count as a
  // change and Irf must stay.
  run_on(jbt2, [](script& s) { s.type(dlg, 1233, "p M -3 M").button(dlg, 1); }, false);
  // Guards the next comparison: if Irf were already 0 on opening, an unwanted reset would go
  // unnoticed.
  EXPECT_NE(opened.pat(1).Irf, 0);
  EXPECT_EQ(left.pat(1).Irf, opened.pat(1).Irf);
  // A real change of symbol, but left with Cancel: neither the symbol nor Irf may reach the phase.
  run_on(jbt2, [](script& s) { s.type(dlg, 1233, "F m -3 m").button(dlg, 2); }, false);
  EXPECT_EQ(left.pat(1).Irf, opened.pat(1).Irf);
  EXPECT_EQ(std::string(left.spg_symbol.trimmed()), "P m -3 m");
  run_on(jbt2, [](script& s) { s.type(dlg, 1233, "F m -3 m").button(dlg, 1); }, false);
  // The reset covers the phase's entries for all seven patterns, not just the pattern whose Irf
  // was set.
  for (int p = 1; p <= 7; ++p) EXPECT_EQ(left.pat(p).Irf, 0) << p;
  EXPECT_EQ(left.Nsym, 24);
  // Another kind of calculation: the reflection lists stay.
  run_on([] { job.phase(1).pat(1).Irf = 1; }, [](script& s) { s.type(dlg, 1233, "F m -3 m").button(dlg, 1); },
         false);
  EXPECT_EQ(left.pat(1).Irf, 1);
}

TEST_F(symmetry_dialog, operators_typed_by_the_user_are_stored_as_lines_and_shown_again) {
  run_on({}, [](script& s) {
    // With a count of 3 the grid gets (3 + 1) / 2 = 2 rows. Operator 1 goes to column 2 of row 1,
    // operator 2 to column 5 of row 1, and operator 3 to column 2 of row 2.
    s.choose(dlg, 1236, 2)
        .then([] {
          EXPECT_FALSE(on(dlg, 1246));
          EXPECT_TRUE(tab_on(t_mat));
          EXPECT_FALSE(tab_on(t_irr));
          for (int c : {1235, 1238, 1234}) EXPECT_TRUE(on(t_ops, c));
        })
        .type(t_ops, 1234, "3")
        .then([] { EXPECT_EQ(gui::grid_row_count(t_ops, 1237), 2); })
        .cell(t_ops, 1237, 2, 1, "x,y,z")
        .cell(t_ops, 1237, 5, 1, "-x,y+1/2,-z")
        .cell(t_ops, 1237, 2, 2, "x+1/2,y+1/2,z")
        .button(dlg, 1);
  });
  // Lines are stored along each row before going down to the next, so the operator from column 5
  // of row 1 comes before the one from column 2 of row 2.
  EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "SYMM -x,y+1/2,-z", "SYMM x+1/2,y+1/2,z"}));
  // Isy -1 marks operators kept as text lines. The generated mode leaves 0, and the basis function
  // mode stores -2.
  EXPECT_EQ(left.Isy, -1);
  EXPECT_EQ(left.Nsym, 3);
  EXPECT_EQ(left.MagMat, 0);
  // Read back and opened again: the operators in their cells.
  const pcr_job& j = pendrask::snapshot_job(after.job);
  EXPECT_EQ(j.phase(1).Isy, -1);
  EXPECT_EQ(j.phase(1).n_op_lines, 3);
  // A separate script, because run_on would write job.pcr afresh and lose the file saved by the
  // first run, which is the one to be opened here.
  script s;
  s.button(main_dlg, 1005)
      .button(phases, 1232)
      .then([] {
        EXPECT_EQ(gui::get_choice(dlg, 1236), 2);
        EXPECT_EQ(gui::get_cell_text(t_ops, 1237, 5, 1), "-x,y+1/2,-z");
        EXPECT_EQ(gui::get_cell_text(t_ops, 1237, 2, 2), "x+1/2,y+1/2,z");
        // Column 1 shows the number of the row's first operator, so row 2 starts at 3.
        EXPECT_EQ(gui::get_cell_integer(t_ops, 1237, 1, 2).value_or(0), 3);
      })
      .button(dlg, 2)
      .button(phases, 2)
      .command(exit_cmd);
  EXPECT_EQ(run(s, {"job.pcr"}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(symmetry_dialog, magnetic_and_displacement_rotations_follow_their_operator) {
  run_on([] { job.phase(1).Jbt = 15; }, [](script& s) {
    s.choose(dlg, 1236, 2)
        .type(t_ops, 1234, "2")
        .cell(t_ops, 1237, 2, 1, "x,y,z")
        .cell(t_ops, 1237, 5, 1, "-x,-y,z")
        .tab(dlg, 1216, t_mat)
        .type(t_mat, 1240, "1")
        .type(t_mat, 1249, "1")
        .then([] {
          // One matrix for each of 2 operators gives 2 rows in either grid. Column 2 takes the
          // rotation and column 3 its phase.
          EXPECT_EQ(gui::grid_row_count(t_mat, 1241), 2);
          EXPECT_EQ(gui::grid_row_count(t_mat, 1242), 2);
        })
        .cell(t_mat, 1241, 2, 1, "u,v,w")
        .cell(t_mat, 1241, 3, 1, "0.5")
        .cell(t_mat, 1241, 2, 2, "-u,-v,w")
        .cell(t_mat, 1241, 3, 2, "0")
        .cell(t_mat, 1242, 2, 1, "x,y,z")
        .cell(t_mat, 1242, 3, 1, "0.25")
        .cell(t_mat, 1242, 2, 2, "-x,-y,z")
        .cell(t_mat, 1242, 3, 2, "-0.5")
        .button(dlg, 1);
  }, false);
  // Each SYMM line is followed at once by its own MSYM and then DSYM line, which is what ties a
  // rotation to its operator. The phase is written with three decimals, right-aligned in eight
  // characters, so a typed "0" becomes "   0.000". The comparison is exact, spaces included.
  EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w,   0.500", "DSYM x,y,z,   0.250",
                                               "SYMM -x,-y,z", "MSYM -u,-v,w,   0.000", "DSYM -x,-y,z,  -0.500"}));
  EXPECT_EQ(left.MagMat, 1);
  EXPECT_EQ(left.DepMat, 1);
  // A rotation row left without its phase: the dialog stays open, nothing stored.
  run_on([] { job.phase(1).Jbt = 10; }, [](script& s) {
    s.choose(dlg, 1236, 2)
        .type(t_ops, 1234, "1")
        .cell(t_ops, 1237, 2, 1, "x,y,z")
        .tab(dlg, 1216, t_mat)
        .type(t_mat, 1240, "1")
        .cell(t_mat, 1241, 2, 1, "u,v,w")
        .button(dlg, 1)
        .answer(1, "Symmetry Operators undefined")
        .button(dlg, 2);
  }, false);
  // After the refusal the dialog is left with Cancel, so the phase still has the generated mode
  // and no lines.
  EXPECT_EQ(left.Isy, 0);
  EXPECT_EQ(left.n_op_lines, 0);
}

TEST_F(symmetry_dialog, basis_functions_real_and_complex) {
  for (bool complex : {false, true}) {
    SCOPED_TRACE(complex);
    run_on([] { job.phase(1).Jbt = 1; }, [complex](script& s) {
      s.choose(dlg, 1236, 3)
          .then([] {
            EXPECT_TRUE(tab_on(t_irr));
            EXPECT_FALSE(tab_on(t_mat));
          })
          .type(t_ops, 1234, "2")
          .cell(t_ops, 1237, 2, 1, "x,y,z")
          .cell(t_ops, 1237, 5, 1, "-x,y,-z")
          .tab(dlg, 1216, t_irr)
          .type(t_irr, 1250, "1")
          .check(t_irr, 1252, complex)
          .then([] {
            // The grid keeps a real and an imaginary row per operator whether or not the complex
            // box is ticked: 2 operators x 1 representation x 2 = 4 rows. The labels count from 0,
            // so index 1 is the second row.
            EXPECT_EQ(gui::grid_row_count(t_irr, 1243), 4);
            EXPECT_EQ(gui::grid(t_irr, 1243)->row_labels.at(1), "Imag");
          })
          .cell(t_irr, 1243, 2, 1, "1 0 0")
          .cell(t_irr, 1243, 2, 2, "0 1 0")
          .cell(t_irr, 1243, 2, 3, "-1 0 0")
          .cell(t_irr, 1243, 2, 4, "0 -1 0")
          .type(t_irr, 1251, "2")
          .cell(t_irr, 1244, 2, 1, "2")
          .cell(t_irr, 1244, 2, 2, "3")
          .button(dlg, 1);
    }, false);
    // The imaginary rows are typed in both passes. With the box clear they are left out of the
    // stored lines, so only the BASR lines remain.
    if (complex)
      EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "BASI 0 1 0", "SYMM -x,y,-z",
                                                   "BASR -1 0 0", "BASI 0 -1 0"}));
    else
      EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "BASR 1 0 0", "SYMM -x,y,-z", "BASR -1 0 0"}));
    EXPECT_EQ(left.Isy, -2);
    // The size of MagMat is the number of representations, and a negative sign marks them as
    // complex.
    EXPECT_EQ(left.MagMat, complex ? -1 : 1);
    EXPECT_EQ(left.N_Bas, 2);
    // The list cell counts its options differently from the stored flag: option 2 is stored as 0
    // and option 3 as 1.
    EXPECT_EQ(left.real_imag(1), 0);  // "Real"
    EXPECT_EQ(left.real_imag(2), 1);  // "Imaginary"
  }
}

TEST_F(symmetry_dialog, stored_lines_go_back_into_their_cells) {
  // Operators with magnetic rotations.
  run_on(
      [] {
        pcr_phase& ph = job.phase(1);
        ph.Jbt = 10;
        ph.Isy = -1;
        ph.Nsym = 2;
        ph.Cen = 1;
        // The list must show no selection for this value, and OK must not replace it with a class
        // of its own.
        ph.Laue = 0;  // no class of the list: none shown, and kept
        ph.MagMat = 1;
        ph.n_op_lines = 4;
        ph.op_lines(1) = "SYMM x,y,z";
        ph.op_lines(2) = "MSYM u,v,w,   0.500";
        ph.op_lines(3) = "SYMM -x,-y,z";
        ph.op_lines(4) = "MSYM -u,-v,w,   0.250";
      },
      [](script& s) {
        s.then([] {
           EXPECT_EQ(gui::get_choice(t_ops, 1235), 0);
           EXPECT_EQ(gui::grid_row_count(t_mat, 1241), 2);
           EXPECT_EQ(gui::get_cell_integer(t_mat, 1241, 1, 2).value_or(0), 2);
           EXPECT_EQ(gui::get_cell_text(t_mat, 1241, 2, 1), "u,v,w");
           EXPECT_EQ(gui::get_cell_text(t_mat, 1241, 3, 1), "0.500");
           EXPECT_EQ(gui::get_cell_text(t_mat, 1241, 2, 2), "-u,-v,w");
           EXPECT_EQ(gui::get_cell_text(t_mat, 1241, 3, 2), "0.250");
         }).button(dlg, 1);
      },
      false);
  // OK without any edit has to rebuild exactly the lines that were put in, so splitting them into
  // cells and joining them again loses nothing.
  EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "MSYM u,v,w,   0.500", "SYMM -x,-y,z",
                                               "MSYM -u,-v,w,   0.250"}));
  EXPECT_EQ(left.Laue, opened.Laue);
  // Basis functions, one complex representation.
  run_on(
      [] {
        pcr_phase& ph = job.phase(1);
        ph.Jbt = 1;
        ph.Isy = -2;
        ph.Nsym = 2;
        ph.Cen = 1;
        ph.Laue = 2;
        // One representation, complex: the lines below must therefore hold a BASR and a BASI for
        // each operator, 2 x 3 = 6 lines in all.
        ph.MagMat = -1;
        ph.N_Bas = 1;
        ph.real_imag(1) = 1;
        const char* l[] = {"SYMM x,y,z", "BASR 1 0 0", "BASI 0 1 0", "SYMM -x,y,-z", "BASR -1 0 0", "BASI 0 -1 0"};
        ph.n_op_lines = 6;
        for (int i = 1; i <= 6; ++i) ph.op_lines(i) = l[i - 1];
      },
      [](script& s) {
        s.then([] {
           EXPECT_EQ(gui::grid_row_count(t_irr, 1243), 4);
           EXPECT_TRUE(gui::get_check(t_irr, 1252));
           EXPECT_EQ(gui::get_text(t_irr, 1250), "1");
           for (int r = 1; r <= 4; ++r)
             EXPECT_EQ(gui::get_cell_text(t_irr, 1243, 2, r),
                       (std::vector<std::string>{"1 0 0", "0 1 0", "-1 0 0", "0 -1 0"})[static_cast<std::size_t>(r - 1)]);
           // Column 1 gives the operator number. Rows 1 and 2 belong to operator 1, so row 3 is
           // the first one of operator 2.
           EXPECT_EQ(gui::get_cell_integer(t_irr, 1243, 1, 3).value_or(0), 2);
           EXPECT_EQ(gui::get_cell_option(t_irr, 1244, 2, 1), 3);  // "Imaginary"
         }).button(dlg, 1);
      },
      false);
  EXPECT_EQ(left.n_op_lines, 6);
  EXPECT_EQ(left.MagMat, -1);
  EXPECT_EQ(left.real_imag(1), 1);
  // Too many expression rows: 2 x 51 representations x 2 operators.
  run_on([] { job.phase(1).Jbt = 1; }, [](script& s) {
    s.choose(dlg, 1236, 3)
        .type(t_ops, 1234, "2")
        .cell(t_ops, 1237, 2, 1, "x,y,z")
        .cell(t_ops, 1237, 5, 1, "-x,y,-z")
        .tab(dlg, 1216, t_irr)
        .type(t_irr, 1250, "51")
        .button(dlg, 1)
        .answer(1, "at most 48 symmetry operators")
        .button(dlg, 2);
  }, false);
  EXPECT_EQ(left.Isy, 0);
}

TEST_F(symmetry_dialog, operators_held_as_matrices_are_kept_while_mode_and_counts_stay) {
  // Here the operators sit in ops as matrices and Isy is 1, unlike the text lines of Isy -1. Both
  // open in mode 2.
  const auto matrices = [] {
    pcr_phase& ph = job.phase(1);
    ph.Isy = 1;
    ph.Nsym = 1;
    ph.Cen = 2;
    ph.Laue = 1;
    ph.spg_symbol = "P -1";
    // Fills the phase's group from the same symbol, so that the two agree when the job is written.
    set_spacegroup("P -1", ph.spg);
    ph.ops(1) = phase_operator{1, {}};
  };
  run_on(matrices, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::get_choice(dlg, 1236), 2);
       EXPECT_EQ(gui::get_text(t_ops, 1234), "1");
     }).button(dlg, 1);
  }, false);
  // OK with nothing changed must not turn the matrices into lines, so the form of storage is
  // compared as well as the count.
  EXPECT_EQ(left.Isy, opened.Isy);
  EXPECT_EQ(left.Nsym, opened.Nsym);
  EXPECT_EQ(left.ops(1).rot, opened.ops(1).rot);
  EXPECT_EQ(left.n_op_lines, opened.n_op_lines);
  // The count changed: the grid's operators are stored as lines.
  run_on(matrices, [](script& s) {
    // Raising the count from 1 to 2 is what triggers the conversion: Isy goes from 1 to -1 and
    // both grid operators become SYMM lines.
    s.type(t_ops, 1234, "2").cell(t_ops, 1237, 2, 1, "x,y,z").cell(t_ops, 1237, 5, 1, "-x,-y,z").button(dlg, 1);
  }, false);
  EXPECT_EQ(left.Isy, -1);
  EXPECT_EQ(lines(), (std::vector<std::string>{"SYMM x,y,z", "SYMM -x,-y,z"}));
}

TEST_F(symmetry_dialog, time_reversal_of_a_magnetic_phase) {
  // Builds the settings for one run. Flags 0 and 1 go straight into mag_symmetry, while 2 is a
  // value of this test only and ends up as mag_symmetry 1 with a generated group. The flag is
  // captured by value because the returned function outlives this call.
  const auto magnetic = [](int flag) {
    return [flag] {
      pcr_phase& ph = job.phase(1);
      ph.Jbt = 10;
      ph.mag_symmetry = flag;
      ph.Isy = -1;
      ph.Nsym = 2;
      ph.Cen = 2;
      ph.Laue = 2;
      ph.n_op_lines = 2;
      ph.op_lines(1) = "SYMM x,y,z";
      ph.op_lines(2) = "SYMM -x,y,-z";
      // Entries 1 to Nsym belong to the operators and entry Nsym + 1 to the inversion, so with two
      // operators the inversion is entry 3. A value of 1 means not reversed, -1 reversed.
      for (int k = 1; k <= 3; ++k) ph.time_reversal(k) = 1;
      if (flag == 2) {  // generated from P 2/m, operator 2 and the inversion reversed
        ph.mag_symmetry = 1;
        ph.Isy = 0;
        ph.n_op_lines = 0;
        ph.spg_symbol = "P 2/m";
        ph.time_reversal(2) = -1;
        ph.time_reversal(3) = -1;
      }
    };
  };
  // Column 6 is the reversal box of the operator in column 5, as column 3 is for the one in column
  // 2. Ticking it in row 1 reverses operator 2, and control 1248 does the same for the inversion.
  run_on(magnetic(1), [](script& s) {
    s.then([] {
       EXPECT_TRUE(on(t_ops, 1248));
       EXPECT_EQ(gui::get_cell_text(t_ops, 1237, 5, 1), "-x,y,-z");
     })
        .cell_check(t_ops, 1237, 6, 1, true)
        .check(t_ops, 1248, true)
        .button(dlg, 1);
  }, false);
  EXPECT_EQ(left.time_reversal(1), 1);
  EXPECT_EQ(left.time_reversal(2), -1);
  EXPECT_EQ(left.time_reversal(3), -1);
  EXPECT_EQ(left.Cen, 2);
  EXPECT_EQ(left.Laue, 2);
  run_on(magnetic(2), [](script& s) {
    s.then([] {
       EXPECT_FALSE(gui::get_cell_check(t_ops, 1237, 3, 1));
       EXPECT_TRUE(gui::get_cell_check(t_ops, 1237, 6, 1));
       EXPECT_TRUE(gui::get_check(t_ops, 1248));
     })
        .cell_check(t_ops, 1237, 6, 1, false)
        .button(dlg, 1);
  }, false);
  // Only the operator whose box was cleared goes back to 1. The inversion keeps the reversal it
  // was opened with.
  EXPECT_EQ(left.time_reversal(2), 1);
  EXPECT_EQ(left.time_reversal(3), -1);
  // For a phase that is not magnetic the inversion's box is closed, and OK must leave the stored
  // reversals alone.
  run_on(magnetic(0), [](script& s) {
    s.then([] { EXPECT_FALSE(on(t_ops, 1248)); }).button(dlg, 1);
  }, false);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(left.time_reversal(k), opened.time_reversal(k));
}

TEST_F(symmetry_dialog, cancel_and_help_leave_the_phase_as_it_was) {
  run_on([] { job.phase(1).spg_symbol = "P 21/c"; }, [](script& s) {
    s.choose(dlg, 1236, 2)
        .type(t_ops, 1234, "1")
        .cell(t_ops, 1237, 2, 1, "x,y,z")
        .then([] { gui::user_button(dlg, 9); })
        .button(dlg, 2);
  });
  // The mode was switched and an operator typed before Cancel, so these values show that the
  // dialog works on its own copy until OK.
  EXPECT_EQ(left.Isy, 0);
  EXPECT_EQ(left.Nsym, 2);
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_phasymmetry.htm"), std::string::npos);
  // Mode list back to the generated mode with a new symbol: its operators shown.
  run_on({}, [](script& s) {
    // Moving the focus out of the symbol field is enough to regenerate the operators, before any
    // OK. The count shown is the multiplicity, 2 operators x 2 for the centre = 4, while Nsym
    // below stays at the reduced 2.
    s.type(dlg, 1233, "P 21/c")
        .focus(dlg, 1233, 1236)
        .then([] {
          EXPECT_EQ(gui::get_text(t_ops, 1234), "4");
          EXPECT_TRUE(on(dlg, 1246));
        })
        .button(dlg, 1246)
        .then([] { EXPECT_FALSE(on(dlg, 1246)); })
        .button(dlg, 1);
  }, false);
  EXPECT_EQ(left.Nsym, 2);
}

}  // namespace
