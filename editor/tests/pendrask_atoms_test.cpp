// The atom dialogs of a phase on the scripted model: the dispatch by Jbt, the
// nuclear dialog's three grids (layouts, read-only cells, the species rule,
// the SASH blocks, the bulk buttons, the atom count stepped and typed), what
// OK stores in jobs of one, two and three phases (later atoms and SASH
// records where the writer expects them, the limits of the job), Cancel.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// These numbers are the ids by which a script presses controls and looks up dialogs. Nothing
// checks them at compile time, so an id changed in a dialog has to be changed here by hand as
// well.
constexpr int main_dlg = 181, ref = 104, save = 40008, exit_cmd = 40005, btn_refinement = 1030, btn_atoms = 1034;
constexpr int phase_tabs = 1093;
// The nuclear dialog has three grids that depend on each other: g_atoms holds a row for each atom,
// g_ff the betas or form factors of those atoms whose thermal option has them, and g_sash three
// rows for each SASH record. A row number in g_ff or g_sash is therefore not an atom number; the
// tests find the atom by the row label.
constexpr int nuc = 174, g_atoms = 1353, g_ff = 1354, g_sash = 1355, spin = 1356;
constexpr const char* not_built = "This dialog is not built yet";

// One atom: label, type, x y z, Biso, Occ, N_t; codes all 0.
pcr_atom atom(const char* label, const char* typ, float x, float b, int nt, float occ = 1.0f) {
  pcr_atom a;
  a.Atom = label;
  a.Typ = typ;
  a.value(1) = x;
  // The other two coordinates are derived from x, so x = 0.5 gives 0.5, 0.25, 0.125. Halving is
  // exact in binary floating point, so these add no rounding of their own.
  a.value(2) = x / 2;
  a.value(3) = x / 4;
  a.value(4) = b;
  a.value(5) = occ;
  a.N_t = nt;
  return a;
}

// The phases' atoms set in order (Nat from the lists); more phases copy phase 1.
void set_phases(const std::vector<std::vector<pcr_atom>>& phases) {
  job.Nph = static_cast<int>(phases.size());
  // Later phases are copied from phase 1 before any Nat is set. With the two loops swapped, the
  // copy would overwrite each phase's own atom count with that of phase 1.
  for (int k = 2; k <= job.Nph; ++k) {
    job.phase(k) = job.phase(1);
    job.phase(k).name = "Phase " + std::to_string(k);
  }
  // Atoms of all phases lie in one run in the job, without gaps: lists of 2, 3 and 2 atoms put
  // phase 2 at atoms 3 to 5 and phase 3 at atoms 6 and 7. The index goes on from one phase to the
  // next for that reason.
  int a = 0;
  for (std::size_t k = 0; k < phases.size(); ++k) {
    job.phase(static_cast<int>(k) + 1).Nat = static_cast<int>(phases[k].size());
    for (const pcr_atom& x : phases[k]) job.atom(++a) = x;
  }
}

// A SASH record made to tell records apart: type, count, matrix from seed.
sash_record record(const char* type, int count, int seed) {
  sash_record r;
  r.type = type;
  r.count = count;
  // Elements step by an eighth, which a float holds exactly, and the whole part shows the seed.
  // Seed 2 gives 2.125 up to 3.125, so a record that ends up at the wrong atom is recognised by
  // its first matrix element.
  for (int e = 1; e <= 9; ++e) r.matrix(e) = static_cast<float>(seed) + 0.125f * static_cast<float>(e);
  // Only ylmp has a third index; other types get 0 there. Seed 1 with k = 3 gives (4, 3, -3) for
  // ylmp, and seed 2 with k = 1 gives (3, 1, 0) for klj.
  for (int k = 1; k <= count; ++k) r.entries(k) = vec3i{seed + k, k, std::string_view(type) == "ylmp" ? -k : 0};
  return r;
}

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// Columns and rows count from 1 in the gui calls and from 0 in the model's vectors, hence the
// subtraction. The grid pointer is used unchecked, so the dialog must be loaded when this is
// called.
std::string label(int d, int g, int col) { return gui::grid(d, g)->column_labels[static_cast<std::size_t>(col - 1)]; }
std::string row_label(int d, int g, int row) { return gui::grid(d, g)->row_labels[static_cast<std::size_t>(row - 1)]; }
std::string cell(int d, int g, int col, int row) { return gui::get_cell_text(d, g, col, row); }
// The model stores cells by row and then by column, the reverse of the argument order used here
// and in the gui calls.
bool read_only(int d, int g, int col, int row) {
  return gui::grid(d, g)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].read_only;
}
bool ticked(int d, int g, int col, int row) { return gui::get_cell_check(d, g, col, row); }

// Drives the whole editor for each case and keeps two pairs of jobs to compare: the file before
// and after, and the job in memory before and after the atom dialog. The memory pair is needed
// where writing and reading a file would itself change the job.
class atoms_dialog : public pendrask_session {
 protected:
  // Writes the job with the settings, opens it, presses Refinement and the
  // Atoms button of phase `ph`, runs the steps (which close the atom dialog),
  // leaves the Refinement dialog by Cancel, saves and exits.
  // `in_memory` runs on the job once read (the reader turns N_t -2 into 2).
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps, int ph = 1,
              const std::function<void()>& in_memory = {}) {
    make_job(settings);
    write("job.pcr");
    // The file is read back before the editor touches it, so that anything the writer and reader
    // alter on their own is already in the baseline and diff() shows only what the dialog did.
    before = read_pcr_file("job.pcr");
    // A fatal assertion returns from run_on only. The calling test goes on with whatever the
    // members hold, so later failures in the same test may just follow from this one.
    ASSERT_EQ(before.failure, "");
    script s;
    // This runs after the job file is read and ahead of the first snapshot, so memory_diff() does
    // not report what in_memory itself changes.
    if (in_memory) s.then(in_memory);
    s.then([this] { memory_before = pendrask::take_snapshot(); });
    s.button(main_dlg, btn_refinement);
    // The three phase pages have ids that do not run in order: phase 1 is 263, phase 2 is 262 and
    // phase 3 is 264. Only phases 1 to 3 can be asked for.
    const int page = std::vector<int>{263, 262, 264}[static_cast<std::size_t>(ph - 1)];
    if (ph > 1) s.tab(ref, phase_tabs, page);
    s.button(page, btn_atoms);
    steps(s);
    // The snapshot is taken as soon as the atom dialog has closed, while the Refinement dialog is
    // still open, so leaving that dialog cannot affect memory_after.
    s.then([this] { memory_after = pendrask::take_snapshot(); });
    // Cancel in the Refinement dialog does not take back what OK in the atom dialog stored: the
    // saved file still has the new atoms, and saved() relies on that.
    s.button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // Steps left over mean that the editor ended or stopped responding to the script too early,
    // for instance because a dialog that should have stayed open had closed.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // Several tests call run_on in a loop, so the messages of the previous run are dropped before
    // those of this one are collected.
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    if (readable) EXPECT_EQ(after.failure, "");
  }
  bool readable = true;  // the saved file reads back (a job made in memory may not)
  // Compares the two files as read back, so it also covers the writer. Differences come as field
  // paths such as atom(2).value(1), and an empty list means an unchanged job.
  std::vector<std::string> diff() const { return pendrask_test::job_diff(before.job, after.job); }
  // The job in memory before the Refinement dialog and after the atom dialog.
  std::vector<std::string> memory_diff() const { return pendrask_test::job_diff(memory_before, memory_after); }
  pendrask::job_snapshot memory_before, memory_after;
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
  pendrask_test::saved_job before, after;
  std::vector<std::string> boxes, helps;
};

// The mixed job of the nuclear dialog: an isotropic atom, an anisotropic one,
// a SASH atom of each kind, a "BIso -> BAniso" atom.
// Atom 4 "BIso -> BAniso" in memory (a read makes it anisotropic).
void biso_to_baniso() { job.atom(4).N_t = -2; }

void mixed_phase() {
  pcr_atom b = atom("Fe1", "FE", 0.5f, 0.0f, 2);
  // Slots 13 to 18 are the six betas, each value naming its slot: 0.013 sits in slot 13. The code
  // set on slot 13 makes the first beta the only refined one.
  for (int s = 13; s <= 18; ++s) b.value(s) = 0.001f * static_cast<float>(s);
  b.code(13) = 1.0f;
  pcr_atom s1 = atom("S1", "SASH", 0.25f, 0.3f, 4), s2 = atom("S2", "SASH", 0.75f, 0.4f, 4);
  // Slots 19 to 32 are the fourteen form factors, again numbered by value, so 0.32 in a cell
  // proves that it shows slot 32.
  for (int k = 19; k <= 32; ++k) s1.value(k) = 0.01f * static_cast<float>(k);
  // For a SASH atom Spc is the number of its record in the job, not a species. S1 owns record 1
  // and S2 record 2, and n_sash has to cover both.
  s1.Spc = 1;
  s2.Spc = 2;
  pcr_atom o = atom("O1", "O", 0.125f, 0.6f, 0);
  o.code(1) = 11.0f;  // refined X
  // The order matters: biso_to_baniso changes atom 4, which has to be Mn1, and the grid checks
  // expect the anisotropic atom second and the SASH atoms third and fifth.
  set_phases({{o, b, s1, atom("Mn1", "MN", 0.375f, 0.7f, 0), s2}});
  job.sash(1) = record("ylmp", 3, 1);
  job.sash(2) = record("klj ", 2, 2);
  job.n_sash = 2;
}

// The sign of Jbt makes no difference to which dialog opens, so 4 and -4 both lead to 167. Jbt 6
// stands for a value with no dialog of its own.
TEST_F(atoms_dialog, the_dispatch_by_jbt) {
  struct row {
    int jbt, dialog;
  };
  for (const row r : {row{0, 174}, row{1, 178}, row{-1, 178}, row{4, 167}, row{-4, 167}, row{5, 183}, row{-5, 183},
                      row{10, 185}, row{-10, 185}, row{15, 189}, row{-15, 189}, row{6, 0}}) {
    SCOPED_TRACE("Jbt " + std::to_string(r.jbt));
    run_on([&] { job.phase(1).Jbt = r.jbt; },
           [&](script& s) {
             // Nothing opens for this value, so the steps must not press a button in an atom
             // dialog; the script goes straight on to leave the Refinement dialog.
             if (r.dialog == 0) {
               s.then([] { EXPECT_FALSE(gui::dialog_loaded(174)); });
               return;
             }
             s.then([&] {
                EXPECT_TRUE(gui::dialog(r.dialog) && gui::dialog(r.dialog)->shown);
                EXPECT_EQ(gui::dialog(r.dialog)->title, "Atoms Information: Phase  1  ");
                // The help button is pressed from inside the step while the dialog is up, and the
                // Cancel that follows closes it. The help page opened is checked after the run.
                gui::user_button(r.dialog, 9);
              })
                 .button(r.dialog, 2);
           });
    EXPECT_EQ(diff(), std::vector<std::string>{});
    EXPECT_TRUE(boxes.empty());
    // The position in this list gives the number of the help page, counted from 1. Dialog 167 is
    // third, so Jbt 4 must open dialog_refphaatm3.htm. Reordering the list changes what the test
    // expects.
    const std::vector<int> pages = {174, 178, 167, 183, 185, 189};
    if (r.dialog) {
      ASSERT_EQ(helps.size(), 1u);
      const auto k = std::find(pages.begin(), pages.end(), r.dialog) - pages.begin() + 1;
      EXPECT_TRUE(helps[0].ends_with("/dialog_refphaatm" + std::to_string(k) + ".htm")) << helps[0];
    }
  }
}

TEST_F(atoms_dialog, the_nuclear_dialog_shows_each_kind_of_atom_and_ok_keeps_the_job) {
  run_on(mixed_phase, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::get_text(nuc, spin), "5");
       EXPECT_EQ(gui::grid_row_count(nuc, g_atoms), 5);
       EXPECT_EQ(row_label(nuc, g_atoms, 3), "Atom #  3");
       EXPECT_EQ(cell(nuc, g_atoms, 1, 1), "O1");
       EXPECT_EQ(cell(nuc, g_atoms, 2, 3), "SASH");
       EXPECT_EQ(cell(nuc, g_atoms, 3, 1), "0.12500");
       EXPECT_TRUE(ticked(nuc, g_atoms, 4, 1));
       // Stored row 0, column 2 is the X cell of atom 1. It has the refined colour because the
       // code of that coordinate is 11; a nonzero code also ticks the box in the next column.
       EXPECT_EQ(gui::grid(nuc, g_atoms)->cells[0][2].fg, pendrask::colour_refin);
       // Options by N_t: 0, 2, 4, -2, 4.
       const std::vector<int> entries = {1, 2, 3, 4, 3};
       // The option entry is not N_t itself: 0 is entry 1, 2 is entry 2, 4 is entry 3 and -2 is
       // entry 4. An N_t the list does not have is shown as entry 0.
       for (int r = 1; r <= 5; ++r) EXPECT_EQ(gui::get_cell_option(nuc, g_atoms, 13, r), entries[static_cast<std::size_t>(r - 1)]) << r;
       // The anisotropic atom's B: 0, read-only, box cleared and read-only.
       EXPECT_EQ(cell(nuc, g_atoms, 9, 2), "0.00000");
       EXPECT_TRUE(read_only(nuc, g_atoms, 9, 2));
       EXPECT_TRUE(read_only(nuc, g_atoms, 10, 2));
       EXPECT_FALSE(ticked(nuc, g_atoms, 10, 2));
       EXPECT_FALSE(read_only(nuc, g_atoms, 9, 1));
       // Species read-only without BVS.
       for (int r = 1; r <= 5; ++r) EXPECT_TRUE(read_only(nuc, g_atoms, 14, r));
       // Grid 1354, mixed: 28 columns with the template's heads, 3 rows.
       EXPECT_TRUE(on(nuc, g_ff));
       // The 28 columns are 14 pairs of a value and its box. A form-factor row uses them all for
       // slots 19 to 32, while an anisotropic row has only six betas, so its columns from 13 on
       // are closed.
       EXPECT_EQ(gui::grid_column_count(nuc, g_ff), 28);
       EXPECT_EQ(gui::grid_row_count(nuc, g_ff), 3);
       EXPECT_EQ(label(nuc, g_ff, 1), "B11/F1");
       EXPECT_EQ(label(nuc, g_ff, 13), "F7");
       EXPECT_EQ(label(nuc, g_ff, 27), "F14");
       // Atoms 2, 3 and 5 have rows. Atom 4 has none, because its BIso -> BAniso option has no
       // betas to show yet, and atom 1 is isotropic.
       EXPECT_EQ(row_label(nuc, g_ff, 1), "Atom #  2");
       EXPECT_EQ(row_label(nuc, g_ff, 2), "Atom #  3");
       EXPECT_EQ(row_label(nuc, g_ff, 3), "Atom #  5");
       EXPECT_EQ(cell(nuc, g_ff, 1, 1), "0.01300");
       EXPECT_TRUE(ticked(nuc, g_ff, 2, 1));
       // Column 27 is the value of pair 14. Counting from slot 19, that is slot 32, hence 0.32.
       EXPECT_EQ(cell(nuc, g_ff, 27, 2), "0.32000");
       for (int c = 13; c <= 28; ++c) EXPECT_TRUE(read_only(nuc, g_ff, c, 1)) << c;
       EXPECT_FALSE(read_only(nuc, g_ff, 13, 2));
       // Grid 1355: two blocks, ylmp then klj.
       EXPECT_TRUE(on(nuc, g_sash));
       // Each record takes three rows whatever its type, so record 2 starts at row 4. Only the
       // first row of a block carries the atom's label.
       EXPECT_EQ(gui::grid_row_count(nuc, g_sash), 6);
       EXPECT_EQ(row_label(nuc, g_sash, 1), "Atom #  3");
       EXPECT_EQ(row_label(nuc, g_sash, 2), "");
       EXPECT_EQ(row_label(nuc, g_sash, 4), "Atom #  5");
       EXPECT_EQ(gui::get_cell_option(nuc, g_sash, 1, 1), 1);
       EXPECT_EQ(gui::get_cell_option(nuc, g_sash, 1, 4), 2);
       EXPECT_EQ(cell(nuc, g_sash, 3, 1), "1.1250");
       // The matrix is in columns 3 to 5 of the three rows. The opposite corners are elements 1
       // and 9: 1 + 0.125 and 1 + 9 × 0.125 = 2.125.
       EXPECT_EQ(cell(nuc, g_sash, 5, 3), "2.1250");
       EXPECT_EQ(cell(nuc, g_sash, 6, 1), "3");
       // These letters head the index rows. A ylmp record has three indices and fills all its
       // rows; klj has two, so its last row stays blank.
       const std::vector<std::string> letters = {"l", "m", "m", "l", "j", ""};
       for (int r = 1; r <= 6; ++r) EXPECT_EQ(cell(nuc, g_sash, 7, r), letters[static_cast<std::size_t>(r - 1)]) << r;
       EXPECT_EQ(cell(nuc, g_sash, 8, 1), "2");   // first index of coefficient 1 of record 1
       EXPECT_EQ(cell(nuc, g_sash, 10, 3), "-3");  // third index of coefficient 3
       // Coefficients run across from column 8. With a count of 3 they end at column 10, so column
       // 11 is empty and closed until the count is raised.
       EXPECT_EQ(cell(nuc, g_sash, 11, 1), "");
       EXPECT_TRUE(read_only(nuc, g_sash, 11, 1));
       EXPECT_FALSE(read_only(nuc, g_sash, 10, 3));
       EXPECT_TRUE(read_only(nuc, g_sash, 8, 6));  // klj: the third row reads the matrix only
       EXPECT_TRUE(read_only(nuc, g_sash, 7, 6));
       // Type, atom and count belong to the record as a whole and are edited in its first row
       // alone; the same columns in the two rows below are closed.
       for (int c : {1, 2, 6}) {
         EXPECT_TRUE(read_only(nuc, g_sash, c, 2)) << c;
         EXPECT_TRUE(read_only(nuc, g_sash, c, 3)) << c;
       }
       EXPECT_FALSE(read_only(nuc, g_sash, 1, 1));
       gui::user_button(nuc, 9);
     }).button(nuc, 1);
  }, 1, biso_to_baniso);
  // The jobs in memory are compared here, because reading the saved file would turn the N_t of -2
  // into 2 and hide whether OK had kept it.
  EXPECT_EQ(memory_diff(), std::vector<std::string>{});
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_TRUE(helps[0].ends_with("/dialog_refphaatm1.htm")) << helps[0];
}

// A click in a code box paints the value left of it by the box: refined
// when checked, fixed when not, the value's text kept; a value cell that
// holds no number is left as it is, and a change in a value column paints
// nothing.
TEST_F(atoms_dialog, a_click_in_a_code_box_paints_the_value_beside_it) {
  // Reads the foreground colour from the model, taking column and row in the order of the gui
  // calls.
  const auto fg = [](int col, int row) {
    return gui::grid(nuc, g_atoms)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].fg;
  };
  using pendrask::colour_fixed, pendrask::colour_refin;
  run_on([] { set_phases({{atom("O1", "O", 0.1f, 0.5f, 0), atom("O2", "O", 0.2f, 0.6f, 0)}}); },
         [&](script& s) {
           s.then([&] {
              EXPECT_EQ(fg(3, 1), colour_fixed);
              EXPECT_FALSE(ticked(nuc, g_atoms, 4, 1));
            })
               .cell_check(nuc, g_atoms, 4, 1, true)
               .then([&] {
                 EXPECT_EQ(fg(3, 1), colour_refin);
                 EXPECT_EQ(cell(nuc, g_atoms, 3, 1), "0.10000");
                 EXPECT_TRUE(ticked(nuc, g_atoms, 4, 1));
                 EXPECT_EQ(fg(3, 2), colour_fixed);
               })
               .cell_check(nuc, g_atoms, 4, 1, false)
               .then([&] { EXPECT_EQ(fg(3, 1), colour_fixed); })
               .cell_check(nuc, g_atoms, 6, 2, true)
               .then([&] { EXPECT_EQ(fg(5, 2), colour_refin); })
               .cell(nuc, g_atoms, 3, 2, "0.3")
               .then([&] {
                 // Typing in the X column must not paint the type cell to its left, which still
                 // has no colour of its own (-1). The new X value keeps its fixed colour too,
                 // since its box was never ticked.
                 EXPECT_EQ(fg(2, 2), -1);
                 EXPECT_EQ(cell(nuc, g_atoms, 2, 2), "O");
                 EXPECT_EQ(fg(3, 2), colour_fixed);
               })
               .cell(nuc, g_atoms, 7, 2, "abc")
               .cell_check(nuc, g_atoms, 8, 2, true)
               .then([&] {
                 // The box beside it is ticked, but abc is not a number, so neither colour nor
                 // text changes. Painting writes the value again in its number format, which a
                 // text like this could not survive.
                 EXPECT_EQ(fg(7, 2), colour_fixed);
                 EXPECT_EQ(cell(nuc, g_atoms, 7, 2), "abc");
               })
               .button(nuc, 2);
         });
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

// The refresh takes only a change made in place in one cell of a grid whose
// column is a multiple of the boxes' spacing (from the second column on):
// a move between cells, a message of another kind or between two fields,
// and a first column leave the value's colour as it was.
TEST_F(atoms_dialog, the_refresh_takes_only_a_change_in_place_in_a_code_box) {
  const auto fg = [](int col, int row) {
    return gui::grid(nuc, g_atoms)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].fg;
  };
  // Builds the message by hand, so that each condition can be broken alone. from and to are the
  // cells left and entered; a change made in place has the same cell in both.
  const auto message = [](gui::msg_kind kind, int v2, gui::cell from, gui::cell to) {
    return gui::msg{.kind = kind, .source = nuc, .v1 = g_atoms, .v2 = v2, .from = from, .to = to};
  };
  using gui::msg_kind;
  using pendrask::colour_fixed, pendrask::colour_refin;
  struct row {
    const char* what;
    gui::msg m;
    int ncol;
    bool painted;
  };
  const gui::cell box{4, 1};
  // The box is in column 4. Spacings 2 and 1 divide it and paint, while 3 leaves a remainder and
  // does not. Spacing 0 must do nothing, and has to be told apart before any remainder is taken.
  const row rows[] = {
      {"in place", message(msg_kind::field_changed, g_atoms, box, box), 2, true},
      {"every column a box", message(msg_kind::field_changed, g_atoms, box, box), 1, true},
      {"no spacing", message(msg_kind::field_changed, g_atoms, box, box), 0, false},
      {"a move between cells", message(msg_kind::field_changed, g_atoms, gui::cell{4, 2}, box), 2, false},
      {"between two fields", message(msg_kind::field_changed, g_ff, box, box), 2, false},
      {"a button", message(msg_kind::button, g_atoms, box, box), 2, false},
      {"not a multiple of the spacing", message(msg_kind::field_changed, g_atoms, gui::cell{4, 1}, gui::cell{4, 1}), 3,
       false},
  };
  run_on([] { set_phases({{atom("O1", "O", 0.1f, 0.5f, 0)}}); },
         [&](script& s) {
           s.then([&] {
              for (const row& r : rows) {
                SCOPED_TRACE(r.what);
                // The colour is put back to fixed and the box ticked before each row, so that a
                // paint from an earlier row cannot pass for one from this row.
                gui::cell_colours(nuc, g_atoms, 3, 1, colour_fixed, -1);
                gui::put_cell_check(nuc, g_atoms, 4, 1, true);
                pendrask::wgridactualizecode(nuc, r.m, r.ncol, "(f10.5)");
                EXPECT_EQ(fg(3, 1), r.painted ? colour_refin : colour_fixed);
              }
              // The second column is a box's column, the first is none.
              gui::put_cell_text(nuc, g_atoms, 1, 1, "0.5");
              // The label cell has just been given 0.5 because only a cell holding a number is
              // painted; with its usual text the last check would fail for a reason other than the
              // column rule.
              const gui::cell second{2, 1}, first{1, 1};
              // Column 1 is a multiple of spacing 1 but has no value to its left, so this must
              // return without painting.
              pendrask::wgridactualizecode(nuc, message(msg_kind::field_changed, g_atoms, first, first), 1, "(f10.5)");
              EXPECT_EQ(fg(1, 1), -1);
              pendrask::wgridactualizecode(nuc, message(msg_kind::field_changed, g_atoms, second, second), 2, "(f10.5)");
              // The type column holds text and counts as an unticked box, which paints the number
              // beside it in the fixed colour.
              EXPECT_EQ(fg(1, 1), colour_fixed);  // the type column is no box: fixed
            })
               .button(nuc, 2);
         });
}

// The layout of the grid follows from the thermal types present in the phase, not from any single
// atom. Betas alone need 14 columns; as soon as one atom has form factors there are 28, and with
// both kinds the first six heads name the two.
TEST_F(atoms_dialog, the_three_layouts_of_the_second_grid) {
  struct row {
    const char* what;
    std::vector<int> nt;
    int columns;
    std::vector<std::string> heads;  // value columns 1, 3, ..., 13
  };
  const std::vector<row> rows = {
      {"anisotropic only", {2, 0}, 14, {"B11", "B22", "B33", "B12", "B13", "B23", " "}},
      {"form factors only", {4, 0}, 28, {"F1 ", "F2 ", "F3 ", "F4 ", "F5 ", "F6 ", "F7"}},
      {"both", {4, 2}, 28, {"B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6", "F7"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on([&] { set_phases({{atom("A1", "FE", 0.1f, 0, r.nt[0]), atom("A2", "O", 0.2f, 0, r.nt[1])}}); },
           [&](script& s) {
             s.then([&] {
                EXPECT_EQ(gui::grid_column_count(nuc, g_ff), r.columns);
                // Value columns are the odd ones: k = 3 reads column 7. The heads are compared
                // with their blanks, so "F1 " differs from "F1".
                for (int k = 0; k < 7; ++k) EXPECT_EQ(label(nuc, g_ff, 2 * k + 1), r.heads[static_cast<std::size_t>(k)]);
                if (r.columns == 14) {
                  // The seventh pair of the 14-column layout has no beta behind it: its head is
                  // blank and both its cells are closed.
                  EXPECT_TRUE(read_only(nuc, g_ff, 13, 1));
                  EXPECT_TRUE(read_only(nuc, g_ff, 14, 1));
                }
                // N_t 4 alone does not give a SASH block. These atoms have types FE and O, and the
                // grid opens only when the type is SASH as well.
                EXPECT_FALSE(on(nuc, g_sash));
              }).button(nuc, 1);
           });
    EXPECT_EQ(diff(), std::vector<std::string>{});
  }
}

TEST_F(atoms_dialog, thermal_options_and_types_reshape_the_grids_and_ok_stores_them) {
  run_on([] { set_phases({{atom("O1", "O", 0.1f, 0.5f, 0), atom("O2", "O", 0.2f, 0.6f, 0), atom("O3", "O", 0.3f, 0.7f, 0)}}); },
         [](script& s) {
           s.then([] { EXPECT_FALSE(on(nuc, g_ff)); })
               .cell(nuc, g_atoms, 13, 1, "2")
               .then([] {
                 // Choosing anisotropic sets B to 0 and closes the cell, because the betas take
                 // over from it. The value of 0.5 is not kept.
                 EXPECT_EQ(cell(nuc, g_atoms, 9, 1), "0.00000");
                 EXPECT_TRUE(read_only(nuc, g_atoms, 9, 1));
                 EXPECT_TRUE(on(nuc, g_ff));
                 EXPECT_EQ(gui::grid_row_count(nuc, g_ff), 1);
                 EXPECT_EQ(gui::grid_column_count(nuc, g_ff), 14);
                 EXPECT_EQ(label(nuc, g_ff, 1), "B11");
               })
               .cell(nuc, g_ff, 1, 1, "0.004")
               .cell(nuc, g_atoms, 13, 3, "3")
               .then([] {
                 // Atom 3 now has form factors next to the betas of atom 1, so the grid is rebuilt
                 // wider with combined heads. The rebuild has to carry over what was typed but not
                 // yet stored in the job.
                 EXPECT_EQ(gui::grid_column_count(nuc, g_ff), 28);
                 EXPECT_EQ(label(nuc, g_ff, 1), "B11/F1");
                 EXPECT_EQ(gui::grid_row_count(nuc, g_ff), 2);
                 EXPECT_EQ(cell(nuc, g_ff, 1, 1), "0.00400");  // what was typed stays with its atom
                 EXPECT_TRUE(read_only(nuc, g_ff, 13, 1));
                 EXPECT_FALSE(on(nuc, g_sash));
               })
               .cell(nuc, g_ff, 27, 2, "1.5")
               .cell(nuc, g_atoms, 2, 3, "SASH")
               .then([] {
                 // The type was the last condition missing. The new block belongs to atom 3 and
                 // takes three rows like any other.
                 EXPECT_TRUE(on(nuc, g_sash));
                 EXPECT_EQ(gui::grid_row_count(nuc, g_sash), 3);
                 EXPECT_EQ(row_label(nuc, g_sash, 1), "Atom #  3");
               })
               .cell(nuc, g_sash, 6, 1, "2")
               .cell(nuc, g_sash, 8, 1, "4")
               .cell(nuc, g_sash, 9, 1, "2")
               .cell(nuc, g_sash, 8, 2, "1")
               .cell(nuc, g_sash, 9, 2, "-1")
               .cell(nuc, g_sash, 8, 3, "0")
               .cell(nuc, g_sash, 9, 3, "1")
               .cell(nuc, g_atoms, 13, 2, "4")  // BIso -> BAniso: no row
               .then([] { EXPECT_EQ(gui::grid_row_count(nuc, g_ff), 2); })
               .cell(nuc, g_atoms, 13, 1, "1")  // back to isotropic: B editable again
               .then([] {
                 // The row of atom 1 goes, and that of atom 3 moves up from row 2 to row 1. Its
                 // 1.5 must move with it, so typed values are kept by atom and not by row.
                 EXPECT_FALSE(read_only(nuc, g_atoms, 9, 1));
                 EXPECT_EQ(gui::grid_row_count(nuc, g_ff), 1);
                 EXPECT_EQ(row_label(nuc, g_ff, 1), "Atom #  3");
                 EXPECT_EQ(label(nuc, g_ff, 1), "F1 ");
                 EXPECT_EQ(cell(nuc, g_ff, 27, 1), "1.50000");
               })
               .cell(nuc, g_atoms, 13, 1, "2")
               .then([] { EXPECT_EQ(cell(nuc, g_ff, 1, 1), "0.00400"); })
               .button(nuc, 1);
         });
  const pcr_job& j = pendrask::snapshot_job(memory_after);  // the file makes N_t -2 anisotropic
  EXPECT_EQ(j.atom(1).N_t, 2);
  EXPECT_FLOAT_EQ(j.atom(1).value(4), 0.0f);
  // Atom 1 went from anisotropic to isotropic and back, and the 0.004 typed the first time is what
  // gets stored.
  EXPECT_FLOAT_EQ(j.atom(1).value(13), 0.004f);
  EXPECT_EQ(j.atom(2).N_t, -2);
  EXPECT_EQ(j.atom(3).N_t, 4);
  EXPECT_EQ(j.atom(3).Typ, "SASH");
  EXPECT_FLOAT_EQ(j.atom(3).value(32), 1.5f);
  ASSERT_EQ(j.n_sash, 1);
  // No type was chosen for the new block, so ylmp is what a fresh record starts with.
  EXPECT_EQ(j.sash(1).type, "ylmp");
  EXPECT_EQ(j.sash(1).count, 2);
  // One coefficient is one column read downwards: column 8 holds 4, 1 and an index 0, giving (4,
  // 1, 0), and column 9 holds 2, -1 and 1.
  EXPECT_EQ(j.sash(1).entries(1), (vec3i{4, 1, 0}));
  EXPECT_EQ(j.sash(1).entries(2), (vec3i{2, -1, 1}));
}

TEST_F(atoms_dialog, the_species_column_follows_jdi_and_bvs) {
  struct row {
    int jdi;
    const char* word;
    bool editable;
  };
  // Two conditions must hold together: Jdi is 3 or 4 and the word is BVS. Jdi -3 does not count,
  // so the sign matters here, unlike with Jbt.
  for (const row r : {row{3, "BVS", true}, row{4, "BVS", true}, row{3, "BVX", false}, row{0, "BVS", false},
                      row{-3, "BVS", false}}) {
    SCOPED_TRACE(std::to_string(r.jdi) + " " + r.word);
    run_on(
        [&] {
          pcr_atom a = atom("Fe1", "FE", 0.1f, 0.3f, 0);
          a.Spc = 2;
          set_phases({{a}});
        },
        [&](script& s) {
          s.then([&] {
            EXPECT_EQ(read_only(nuc, g_atoms, 14, 1), !r.editable);
            // A closed species cell is shown blank although the atom has species 2, so an empty
            // cell here does not mean that the job holds none.
            EXPECT_EQ(cell(nuc, g_atoms, 14, 1), r.editable ? "2" : "");
          });
          if (r.editable) s.cell(nuc, g_atoms, 14, 1, "7");
          s.button(nuc, 1);
        },
        1,
        [&] {
          // Both fields are set once the job is in memory, so the dialog sees exactly these values
          // whatever the file keeps of them.
          job.phase(1).Jdi = r.jdi;
          job.phase(1).bvs_word = r.word;
        });
    // With the column closed, OK must leave the stored 2 alone and not turn the blank cell into 0.
    EXPECT_EQ(pendrask::snapshot_job(memory_after).atom(1).Spc, r.editable ? 7 : 2);
  }
}

TEST_F(atoms_dialog, the_bulk_buttons) {
  struct row {
    int button;
    std::vector<float> x, b, beta;  // codes of X, Biso (atoms 1..3) and of beta11 of atom 2
  };
  // Atom 1 isotropic, 2 anisotropic, 3 "BIso -> BAniso"; X of atom 1 refined through 11.
  const std::vector<row> rows = {
      {1269, {11, 1, 1}, {0, 0, 0}, {0}},
      {1509, {11, 0, 0}, {1, 0, 1}, {0}},
      {1510, {11, 0, 0}, {0, 0, 0}, {1}},
      {1343, {0, 0, 0}, {0, 0, 0}, {0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.button);
    run_on(
        [] {
          pcr_atom a = atom("O1", "O", 0.1f, 0.5f, 0);
          a.code(1) = 11.0f;
          set_phases({{a, atom("Fe1", "FE", 0.2f, 0, 2), atom("Mn1", "MN", 0.3f, 0.7f, 0)}});
        },
        [&](script& s) { s.button(nuc, r.button).button(nuc, 1); }, 1, [] { job.atom(3).N_t = -2; });
    // A box newly ticked is stored as code 1, but one that was already ticked keeps its own code.
    // That is why X of atom 1 stays 11 after 1269 and drops to 0 only after 1343.
    const pcr_job& m = pendrask::snapshot_job(memory_after);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_FLOAT_EQ(m.atom(i).code(1), r.x[static_cast<std::size_t>(i - 1)]) << i;
      EXPECT_FLOAT_EQ(m.atom(i).code(4), r.b[static_cast<std::size_t>(i - 1)]) << i;
    }
    EXPECT_FLOAT_EQ(m.atom(2).code(13), r.beta[0]);
  }
}

TEST_F(atoms_dialog, the_count_stepped_and_typed) {
  run_on([] { set_phases({{atom("O1", "O", 0.1f, 0.5f, 0)}}); },
         [](script& s) {
           s.type(nuc, spin, "5")
               .then([] {
                 // Raising the count adds blank rows below and leaves the existing ones as they
                 // were. Stepping by -3 then goes from 5 to 2, so row 2 is still one of the blank
                 // ones and OK must refuse it.
                 EXPECT_EQ(gui::grid_row_count(nuc, g_atoms), 5);
                 EXPECT_EQ(row_label(nuc, g_atoms, 5), "Atom #  5");
                 EXPECT_EQ(cell(nuc, g_atoms, 1, 1), "O1");
                 EXPECT_EQ(cell(nuc, g_atoms, 3, 4), "");
               })
               .spin(nuc, spin, -3)
               .then([] { EXPECT_EQ(gui::grid_row_count(nuc, g_atoms), 2); })
               .button(nuc, 1)  // row 2 is empty
               .answer(1, "Some cells are undefined (II)")
               .then([] { EXPECT_TRUE(gui::dialog(nuc)->shown); })
               .cell(nuc, g_atoms, 1, 2, "N1")
               .cell(nuc, g_atoms, 2, 2, "N")
               .cell(nuc, g_atoms, 3, 2, "0.5")
               .cell(nuc, g_atoms, 5, 2, "0.25")
               .cell(nuc, g_atoms, 7, 2, "0")
               .cell(nuc, g_atoms, 9, 2, "1.1")
               .cell(nuc, g_atoms, 11, 2, "0.5")
               .cell(nuc, g_atoms, 13, 2, "1")
               .button(nuc, 1);
         });
  // Exactly one message in the whole run: the first OK was refused with the dialog left open, and
  // the second went through once row 2 was filled.
  EXPECT_EQ(boxes, std::vector<std::string>{"Some cells are undefined (II)"});
  ASSERT_EQ(saved().phase(1).Nat, 2);
  EXPECT_EQ(saved().atom(2).Atom, "N1");
  EXPECT_FLOAT_EQ(saved().atom(2).value(4), 1.1f);
  // Zero atoms: every grid disabled; OK stores Nat 0.
  run_on([] { set_phases({{atom("O1", "O", 0.1f, 0.5f, 2)}}); },
         [](script& s) {
           // This atom is anisotropic, so the second grid is open at the start and its closing at
           // zero atoms is a real change.
           s.spin(nuc, spin, -1)
               .then([] {
                 for (int g : {g_atoms, g_ff, g_sash}) EXPECT_FALSE(on(nuc, g)) << g;
               })
               .spin(nuc, spin, 1)
               .then([] {
                 // Going back from 0 to 1 gives a blank row. The atom that was there is not
                 // brought back in this dialog.
                 EXPECT_TRUE(on(nuc, g_atoms));
                 EXPECT_EQ(row_label(nuc, g_atoms, 1), "Atom #  1");
                 EXPECT_EQ(cell(nuc, g_atoms, 1, 1), "");
               })
               .spin(nuc, spin, -1)
               .button(nuc, 1);
         });
  EXPECT_EQ(saved().phase(1).Nat, 0);
}

TEST_F(atoms_dialog, cancel_and_failed_ok_leave_the_job) {
  run_on(mixed_phase, [](script& s) {
    // Making atom 1 anisotropic adds a row at the top of the second grid. The cell emptied
    // afterwards, in row 2, is therefore in the row of atom 2, and one such cell is enough for OK
    // to refuse.
    s.cell(nuc, g_atoms, 3, 1, "0.9")
        .cell(nuc, g_atoms, 13, 1, "2")
        .cell(nuc, g_ff, 3, 2, "")  // a form factor without a number
        .button(nuc, 1)
        .answer(1)
        .type(nuc, spin, "2")
        .button(nuc, 2);
  });
  EXPECT_EQ(boxes, std::vector<std::string>{"Some cells are undefined (II)"});
  // Neither the refused OK nor the smaller count typed after it may reach the job: Cancel drops
  // them all.
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // An empty matrix cell, a count of 13 coefficients.
  for (const auto& [c, r, text, message] :
       std::vector<std::tuple<int, int, std::string, std::string>>{{4, 2, "", "Some cells are undefined (III)"},
                                                                  {6, 1, "13", "Atom #  3: N. Coeff. must be 0 to 12"},
                                                                  {6, 4, "-1", "Atom #  5: N. Coeff. must be 0 to 12"}}) {
    // In the third grid row 1 begins the block of atom 3 and row 4 that of atom 5, which is why a
    // bad count in the same column is reported under two different atoms. The dialog stays open
    // after the message, so each run needs its own Cancel.
    run_on(mixed_phase, [&, c = c, r = r, text = text](script& s) { s.cell(nuc, g_sash, c, r, text).button(nuc, 1).answer(1).button(nuc, 2); });
    EXPECT_EQ(boxes, std::vector<std::string>{message});
    EXPECT_EQ(diff(), std::vector<std::string>{});
  }
}

// The option list has no entry for N_t 5, -4 and -5. OK must not read the missing choice as a new
// type: N_t, the values in slots 13 to 32 and the records all have to come through unchanged.
TEST_F(atoms_dialog, unlisted_thermal_types_and_their_records_are_kept) {
  run_on(
      [] {
        pcr_atom a = atom("S1", "SASH", 0.1f, 0.5f, 5), b = atom("S2", "SASH", 0.2f, 0.5f, -4),
                 c = atom("S3", "SASH", 0.3f, 0.5f, -5);
        a.Spc = 1;
        b.Spc = 2;
        c.Spc = 3;
        for (int s = 13; s <= 32; ++s) a.value(s) = 0.001f * static_cast<float>(s);
        set_phases({{a, b, c}});
        for (int r = 1; r <= 3; ++r) job.sash(r) = record("ylmp", r, 10 * r);
        job.n_sash = 3;
      },
      [](script& s) {
        s.then([] {
           for (int r = 1; r <= 3; ++r) EXPECT_EQ(gui::get_cell_option(nuc, g_atoms, 13, r), 0) << r;
           EXPECT_FALSE(on(nuc, g_ff));
         })
            .cell(nuc, g_atoms, 3, 2, "0.7")
            .button(nuc, 1);
      });
  // The single edit is the only difference, so the three records were neither renumbered nor
  // dropped although no grid showed them.
  EXPECT_EQ(diff(), std::vector<std::string>{"atom(2).value(1)"});
}

TEST_F(atoms_dialog, sash_records_follow_their_atoms) {
  // Phase 1: S1 (record 1), O1, S2 (record 2); phase 2: S3 (record 3). S1
  // becomes isotropic: S2 and S3 keep their records as records 1 and 2.
  run_on(
      [] {
        pcr_atom s1 = atom("S1", "SASH", 0.1f, 0.5f, 4), s2 = atom("S2", "SASH", 0.2f, 0.5f, 4),
                 s3 = atom("S3", "SASH", 0.3f, 0.5f, 4);
        s1.Spc = 1;
        s2.Spc = 2;
        s3.Spc = 3;
        set_phases({{s1, atom("O1", "O", 0.4f, 0.5f, 0), s2}, {s3}});
        // Type, count and seed all differ between records: record 2 is klj with count 3 and seed
        // 20, record 3 is ylmp with count 4 and seed 30.
        for (int r = 1; r <= 3; ++r) job.sash(r) = record(r == 2 ? "klj " : "ylmp", r + 1, 10 * r);
        job.n_sash = 3;
      },
      [](script& s) { s.cell(nuc, g_atoms, 13, 1, "1").button(nuc, 1); });
  const pcr_job& j = saved();
  ASSERT_EQ(j.n_sash, 2);
  EXPECT_EQ(j.sash(1).type, "klj");
  EXPECT_EQ(j.sash(1).count, 3);
  // Old record 2 is now record 1, shown by 20 + 0.125, and the one of phase 2 has moved down as
  // well although only phase 1 was edited.
  EXPECT_FLOAT_EQ(j.sash(1).matrix(1), 20.125f);
  EXPECT_EQ(j.sash(2).count, 4);
  EXPECT_FLOAT_EQ(j.sash(2).matrix(1), 30.125f);
  EXPECT_EQ(j.atom(1).N_t, 0);
}

TEST_F(atoms_dialog, a_count_changed_in_an_earlier_phase_moves_the_later_atoms) {
  // Three phases of 2, 3 and 2 atoms; phase 3's second atom owns a SASH record.
  auto three = [] {
    std::vector<std::vector<pcr_atom>> p = {{atom("A1", "FE", 0.11f, 0.1f, 0), atom("A2", "FE", 0.12f, 0.1f, 0)},
                                            {atom("B1", "O", 0.21f, 0.2f, 0), atom("B2", "O", 0.22f, 0.2f, 2),
                                             atom("B3", "O", 0.23f, 0.2f, 0)},
                                            {atom("C1", "MN", 0.31f, 0.3f, 0), atom("C2", "SASH", 0.32f, 0.3f, 4)}};
    // A beta is set on B2 so that the comparison of slot 13 has a value to follow when atoms are
    // moved.
    p[1][1].value(13) = 0.0125f;
    p[2][1].Spc = 1;
    set_phases(p);
    job.sash(1) = record("ylmp", 2, 7);
    job.n_sash = 1;
  };
  struct row {
    int ph, n;
    std::vector<int> nat;
  };
  // The cases cover growing and shrinking, and an emptied phase 2, after which the atoms of phase
  // 3 must follow directly on those of phase 1.
  for (const row& r : {row{1, 3, {3, 3, 2}}, row{1, 1, {1, 3, 2}}, row{2, 5, {2, 5, 2}}, row{2, 0, {2, 0, 2}}}) {
    SCOPED_TRACE("phase " + std::to_string(r.ph) + " to " + std::to_string(r.n));
    run_on(three,
           [&](script& s) {
             const int old = r.ph == 1 ? 2 : 3;
             s.type(nuc, spin, std::to_string(r.n));
             // Every added row has to be complete or OK would refuse it. The odd columns 3 to 11
             // are x, y, z, B and occupancy, and column 13 is the thermal option, where entry 1 is
             // isotropic.
             for (int i = old + 1; i <= r.n; ++i) {
               s.cell(nuc, g_atoms, 1, i, "N" + std::to_string(i)).cell(nuc, g_atoms, 2, i, "N");
               for (int c = 3; c <= 11; c += 2) s.cell(nuc, g_atoms, c, i, "0.5");
               s.cell(nuc, g_atoms, 13, i, "1");
             }
             s.button(nuc, 1);
           },
           r.ph);
    const pcr_job& j = saved();
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(j.phase(k).Nat, r.nat[static_cast<std::size_t>(k - 1)]) << k;
    // The atoms of the phases after the one edited, where the reader puts them.
    const pcr_job& b = pendrask::snapshot_job(before.job);
    // The shift is the new count less the old one, which is 2 for phase 1 and 3 for phase 2. Phase
    // 2 set to 5 gives 2, so old atom 6 is looked for at 8; set to 0 it gives -3, and atom 6 moves
    // to 3.
    const int shift = r.nat[static_cast<std::size_t>(r.ph - 1)] - (r.ph == 1 ? 2 : 3);
    for (int a = (r.ph == 1 ? 3 : 6); a <= 7; ++a) {
      EXPECT_EQ(j.atom(a + shift).Atom, b.atom(a).Atom) << a;
      EXPECT_FLOAT_EQ(j.atom(a + shift).value(1), b.atom(a).value(1)) << a;
      EXPECT_FLOAT_EQ(j.atom(a + shift).value(13), b.atom(a).value(13)) << a;
    }
    // C2 keeps its record through every move: the record goes with the atom's Spc and not with the
    // atom's place in the job.
    ASSERT_EQ(j.n_sash, 1);
    EXPECT_EQ(j.sash(1).count, 2);
    EXPECT_FLOAT_EQ(j.sash(1).matrix(1), 7.125f);
  }
}

TEST_F(atoms_dialog, the_job_limits_of_830_atoms_and_50_sash_records) {
  // 500 + 330 atoms: one more in phase 1 is refused.
  run_on(
      [] {
        std::vector<pcr_atom> a(500, atom("O1", "O", 0.1f, 0.5f, 0)), b(330, atom("N1", "N", 0.2f, 0.5f, 0));
        set_phases({a, b});
      },
      [](script& s) {
        // Both this job and the next one hold 830 atoms, but the two counts fail at different
        // points: 501 is not taken by the count field at all and brings no message, while 401 is
        // taken and refused only at OK.
        s.type(nuc, spin, "501")
            .then([] { EXPECT_EQ(gui::grid_row_count(nuc, g_atoms), 500); })
            .button(nuc, 2);
      });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(diff(), std::vector<std::string>{});
  run_on(
      [] {
        std::vector<pcr_atom> a(400, atom("O1", "O", 0.1f, 0.5f, 0)), b(430, atom("N1", "N", 0.2f, 0.5f, 0));
        set_phases({a, b});
      },
      [](script& s) {
        s.type(nuc, spin, "401");
        // The added row is given its label, type and numbers, so that OK has no undefined value to
        // report ahead of the limit. 401 + 430 makes the 831 in the message.
        s.cell(nuc, g_atoms, 1, 401, "X").cell(nuc, g_atoms, 2, 401, "O");
        for (int c = 3; c <= 11; c += 2) s.cell(nuc, g_atoms, c, 401, "0.5");
        s.button(nuc, 1).answer(1).button(nuc, 2);
      });
  EXPECT_EQ(boxes, std::vector<std::string>{"The job holds at most 830 atoms: this count would make 831"});
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // 50 SASH atoms in phase 2; a 51st in phase 1 is refused.
  run_on(
      [] {
        std::vector<pcr_atom> b;
        for (int r = 1; r <= 50; ++r) {
          b.push_back(atom("S1", "SASH", 0.2f, 0.5f, 4));
          b.back().Spc = r;
          job.sash(r) = record("ylmp", 1, r);
        }
        job.n_sash = 50;
        set_phases({{atom("O1", "O", 0.1f, 0.5f, 0)}, b});
      },
      [](script& s) {
        // The atom needs both the SASH type and the form-factor option to claim a record. With the
        // 50 of phase 2 that makes 51, so the limit counts the records of the whole job and not
        // those of the phase shown.
        s.cell(nuc, g_atoms, 2, 1, "SASH").cell(nuc, g_atoms, 13, 1, "3").button(nuc, 1).answer(1).button(nuc, 2);
      });
  EXPECT_EQ(boxes, std::vector<std::string>{"The job holds at most 50 SASH atoms: these atoms would make 51"});
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

}  // namespace

// ---- Rigid blocks ----

namespace {

constexpr int rig = 167, g_free = 1361, g_blocks = 1407, g_internal = 1408, spin_free = 1411, spin_blocks = 1409,
              zmatrix = 1311;

// A block head: centre (slots 12-14), angles Theta, Phi (7, 8), Chi (15);
// its internal coordinates (9-11) from r.
pcr_atom head(const char* label, float centre, float r) {
  pcr_atom a = atom(label, "C", 0, 0.5f, 0);
  for (int s = 1; s <= 3; ++s) a.value(s) = 0;
  // The centre is spread by quarters, so 0.1 gives 0.1, 0.35 and 0.6, and 0.6 gives 0.6, 0.85 and
  // 1.1. A test can tell from one number which coordinate of which block it has.
  a.value(12) = centre;
  a.value(13) = centre + 0.25f;
  a.value(14) = centre + 0.5f;
  a.value(7) = 30;
  a.value(8) = 60;
  a.value(15) = 90;
  // Only the first centre coordinate is refined, which gives the tests one ticked box per block to
  // look for.
  a.code(12) = 1;
  a.value(9) = r;
  a.value(10) = 109.5f;
  a.value(11) = 120;
  a.Vek(1) = 1;  // angles in degrees
  return a;
}
// Slot 7 has two meanings: in the first atom of a block it is the angle Theta, in the others a
// link. Code that writes the block's angles must stop at the first atom, or it would destroy the
// links.
pcr_atom member(const char* label, const char* typ, float r, float link = 0) {
  pcr_atom a = atom(label, typ, 0, 0.6f, 0);
  for (int s = 1; s <= 3; ++s) a.value(s) = 0;
  a.value(7) = link;  // its link to another atom of the block
  a.value(9) = r;
  a.value(10) = 90;
  a.value(11) = 45;
  a.Vek(1) = 1;
  return a;
}

void rigid_phase(const std::vector<pcr_atom>& atoms) {
  set_phases({atoms});
  // Jbt 4 makes the Atoms button open dialog 167. A label made of letters and a digit from 1 to 9
  // then marks an atom of a block, and a label without such a digit a free atom.
  job.phase(1).Jbt = 4;
}

}  // namespace

TEST_F(atoms_dialog, rigid_blocks_are_decoded_and_written_free_atoms_first) {
  run_on(
      [] {
        // The free atom O is placed between the two blocks on purpose, so that writing free atoms
        // first has to move it from fourth place to first.
        rigid_phase({head("C1", 0.1f, 1.5f), member("C2", "C", 1.4f, 1), member("C3", "C", 1.3f, 2),
                     atom("O", "O", 0.3f, 0.8f, 0), head("N1", 0.6f, 1.2f), member("N2", "N", 1.1f, 1)});
      },
      [](script& s) {
        s.then([] {
           EXPECT_EQ(gui::get_text(rig, spin_free), "1");
           EXPECT_EQ(gui::grid_row_count(rig, g_free), 1);
           EXPECT_EQ(cell(rig, g_free, 1, 1), "O");
           EXPECT_EQ(row_label(rig, g_free, 1), "Atom #  1");
           EXPECT_EQ(gui::get_text(rig, spin_blocks), "2");
           // The name of a block is the common part of its labels and the count is the number of
           // atoms: C1, C2, C3 become C with 3, and N1, N2 become N with 2.
           EXPECT_EQ(cell(rig, g_blocks, 1, 1), "C");
           EXPECT_EQ(cell(rig, g_blocks, 2, 1), "3");
           EXPECT_EQ(cell(rig, g_blocks, 1, 2), "N");
           EXPECT_EQ(cell(rig, g_blocks, 2, 2), "2");
           EXPECT_EQ(row_label(rig, g_blocks, 2), "#2");
           EXPECT_EQ(cell(rig, g_blocks, 3, 2), "0.60000");
           EXPECT_TRUE(ticked(rig, g_blocks, 4, 2));
           EXPECT_EQ(cell(rig, g_blocks, 9, 1), "30.00000");
           EXPECT_EQ(cell(rig, g_blocks, 13, 1), "90.00000");
           // The internal grid has a row for each atom of each block, 3 + 2 here, in the order of
           // the blocks. Changing a count therefore shifts the rows of the blocks after it.
           EXPECT_EQ(gui::grid_row_count(rig, g_internal), 5);
           EXPECT_EQ(gui::grid_column_count(rig, g_internal), 12);
           const std::vector<std::string> labels = {"#1", "#1", "#1", "#2", "#2"};
           for (int r = 1; r <= 5; ++r) EXPECT_EQ(row_label(rig, g_internal, r), labels[static_cast<std::size_t>(r - 1)]);
           EXPECT_EQ(cell(rig, g_internal, 2, 3), "1.30000");
           EXPECT_EQ(cell(rig, g_internal, 1, 5), "N");
           EXPECT_EQ(cell(rig, g_internal, 12, 1), "");  // "N" is not filled
         })
            .cell(rig, g_blocks, 3, 1, "0.15")
            .button(rig, 1);
      });
  const pcr_job& m = pendrask::snapshot_job(memory_after);
  const std::vector<std::string> order = {"O", "C1", "C2", "C3", "N1", "N2"};
  for (int i = 1; i <= 6; ++i) EXPECT_EQ(m.atom(i).Atom, order[static_cast<std::size_t>(i - 1)]) << i;
  // In memory each atom of the block carries the centre and Chi, not just the first. The edited
  // 0.15 must reach all three, along with the third coordinate of 0.6, which was not edited.
  for (int i = 2; i <= 4; ++i) {
    EXPECT_FLOAT_EQ(m.atom(i).value(12), 0.15f) << i;
    EXPECT_FLOAT_EQ(m.atom(i).value(14), 0.6f) << i;
    EXPECT_FLOAT_EQ(m.atom(i).value(15), 90.0f) << i;
    EXPECT_FLOAT_EQ(m.atom(i).code(12), m.atom(2).code(12)) << i;
  }
  // Only the refined state is checked: the code must be nonzero and, as above, equal in all atoms
  // of the block, so that they move together.
  EXPECT_GT(m.atom(2).code(12), 0.5f);
  EXPECT_FLOAT_EQ(m.atom(5).value(13), 0.85f);
  EXPECT_FLOAT_EQ(m.atom(2).value(7), 30.0f);
  EXPECT_FLOAT_EQ(m.atom(3).value(7), 1.0f);  // a member's link stays
  EXPECT_FLOAT_EQ(m.atom(4).value(9), 1.3f);
  EXPECT_FLOAT_EQ(m.atom(1).value(4), 0.8f);
  // O was atom 4 in the file and is atom 1 now, so its N_t is compared across the two positions.
  EXPECT_EQ(m.atom(1).N_t, before.job.records.empty() ? 0 : pendrask::snapshot_job(before.job).atom(4).N_t);
  // The file written reads back as the job in memory, grouped as the reader
  // groups it; the file gives the block's centre and Chi to its first atom only.
  std::vector<std::string> only_first;
  // Atoms 3, 4 and 6 are C2, C3 and N2 in the new order, those that are not first in their block.
  // Slots 12 to 15 and the code of slot 12 are the only fields in which file and memory may
  // differ.
  for (int a : {3, 4, 6}) {
    for (int k = 12; k <= 15; ++k) only_first.push_back("atom(" + std::to_string(a) + ").value(" + std::to_string(k) + ")");
    only_first.push_back("atom(" + std::to_string(a) + ").code(12)");
  }
  EXPECT_EQ(pendrask_test::job_diff(memory_after, after.job), only_first);
}

TEST_F(atoms_dialog, rigid_blocks_open_and_ok_without_edits_keep_the_job) {
  std::vector<pcr_atom> ten = {atom("O", "O", 0.3f, 0.8f, 0), head("Ca1", 0.1f, 1.5f)};
  // Ten atoms take the labels up to Ca10, so a number with two digits, one of them 0, must still
  // count as part of the block Ca.
  for (int j = 2; j <= 10; ++j) ten.push_back(member(("Ca" + std::to_string(j)).c_str(), "C", 1.0f + 0.1f * static_cast<float>(j)));
  ten.push_back(head("N1", 0.6f, 1.2f));
  ten.push_back(member("N2", "N", 1.1f, 1));
  run_on([&] { rigid_phase(ten); }, [](script& s) {
    s.then([] {
       EXPECT_EQ(cell(rig, g_blocks, 2, 1), "10");
       EXPECT_EQ(gui::grid_row_count(rig, g_internal), 12);
     }).button(rig, 1);
  });
  // The free atom is already first here, so writing free atoms ahead of blocks moves nothing and
  // the file has to stay the same.
  EXPECT_EQ(diff(), std::vector<std::string>{});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(atoms_dialog, rigid_block_names_and_labels_that_would_not_read_back_are_refused) {
  struct row {
    int grid, col, row;
    const char* text;
    const char* message;  // "" stored
  };
  // Labels are made as name plus position, so Ca gives Ca1, Ca2 and C2 gives C21, C22, which read
  // back as one block. Cab and C1x are refused because Cab1 and C1x1 would not, and an empty name
  // because 1 alone has no name in front.
  const std::vector<row> rows = {
      {g_blocks, 1, 1, "Cab", "The rigid block \"Cab\": its atom 1 labelled Cab1 would not read back as an atom of the block"},
      {g_blocks, 1, 1, "C1x", "The rigid block \"C1x\": its atom 1 labelled C1x1 would not read back as an atom of the block"},
      {g_blocks, 1, 2, "", "The rigid block \"\": its atom 1 labelled 1 would not read back as an atom of the block"},
      {g_free, 1, 1, "O1", "The free atom O1 has a digit 1 to 9 in its label: it would read as an atom of a rigid block"},
      {g_free, 3, 1, "", "Some Cells are undefined in free atoms area"},
      {g_blocks, 5, 2, "", "Some Cells are undefined in ridig blocks area"},
      {g_internal, 4, 3, "", "Some Cells are undefined in ridig blocks area"},
      {g_blocks, 1, 1, "Ca", ""},
      {g_blocks, 1, 1, "C2", ""},  // C21, C22 read as a block
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text + std::string(" ") + std::to_string(r.grid));
    run_on(
        [] {
          rigid_phase({atom("O", "O", 0.3f, 0.8f, 0), head("C1", 0.1f, 1.5f), member("C2", "C", 1.4f),
                       head("N1", 0.6f, 1.2f)});
        },
        [&](script& s) {
          s.cell(rig, r.grid, r.col, r.row, r.text).button(rig, 1);
          // A refused OK leaves the dialog open, so it must be cancelled; an accepted one has
          // closed it, and a further button press would have no dialog to go to.
          if (*r.message) s.answer(1, r.message).button(rig, 2);
        });
    if (*r.message) {
      EXPECT_EQ(boxes, std::vector<std::string>{r.message});
      EXPECT_EQ(diff(), std::vector<std::string>{});
    } else {
      // Atom 1 is the free O, so the renamed block starts at atom 2.
      EXPECT_EQ(saved().atom(2).Atom, r.text + std::string("1"));
      EXPECT_EQ(saved().atom(3).Atom, r.text + std::string("2"));
    }
  }
}

TEST_F(atoms_dialog, rigid_block_counts_layouts_buttons_and_cancel) {
  run_on(
      [] { rigid_phase({atom("O", "O", 0.3f, 0.8f, 0), head("C1", 0.1f, 1.5f), member("C2", "C", 1.4f)}); },
      [](script& s) {
        s.cell(rig, g_blocks, 2, 1, "4")
            .then([] {
              // Raising the count from 2 to 4 keeps the two filled rows and adds blank ones. Going
              // to 0 and back to 2 afterwards still shows 1.4, so rows out of sight are not lost.
              EXPECT_EQ(gui::grid_row_count(rig, g_internal), 4);
              EXPECT_EQ(cell(rig, g_internal, 2, 2), "1.40000");
              EXPECT_EQ(cell(rig, g_internal, 2, 4), "");
            })
            .cell(rig, g_blocks, 2, 1, "0")
            .then([] { EXPECT_FALSE(on(rig, g_internal)); })
            .cell(rig, g_blocks, 2, 1, "2")
            .then([] { EXPECT_EQ(cell(rig, g_internal, 2, 2), "1.40000"); })
            .type(rig, spin_blocks, "2")
            .then([] {
              EXPECT_EQ(gui::grid_row_count(rig, g_blocks), 2);
              EXPECT_EQ(row_label(rig, g_blocks, 2), "#2");
            })
            .type(rig, spin_blocks, "0")
            .then([] {
              // Without blocks there are no internal coordinates either, so the block count closes
              // both grids.
              EXPECT_FALSE(on(rig, g_blocks));
              EXPECT_FALSE(on(rig, g_internal));
            })
            .type(rig, spin_blocks, "1")
            .type(rig, spin_free, "3")
            .then([] {
              EXPECT_EQ(gui::grid_row_count(rig, g_free), 3);
              EXPECT_EQ(row_label(rig, g_free, 3), "Atom #  3");
            })
            .type(rig, spin_free, "1")
            .check(rig, zmatrix, true)
            .then([] {
              // The Z-matrix layout has its own columns: ten of them, with N3 last. A column
              // number therefore means something different in each layout, and code that goes
              // through the boxes has to know which one is shown.
              EXPECT_EQ(gui::grid_column_count(rig, g_internal), 10);
              EXPECT_EQ(label(rig, g_internal, 2), "Distance");
              EXPECT_EQ(label(rig, g_internal, 10), "N3");
            })
            .button(rig, 1509)  // nothing in the internal grid in this layout
            .then([] {
              // The free atoms always have a B box in column 10, but the internal grid has none in
              // this layout, so the same button must leave column 9 there alone.
              EXPECT_TRUE(ticked(rig, g_free, 10, 1));
              EXPECT_FALSE(ticked(rig, g_internal, 9, 1));
            })
            .check(rig, zmatrix, false)
            .then([] {
              // Unticking gives 11 columns and keeps the head Distance. The layout with 12 columns
              // and the head R is the one a newly opened dialog shows, as the next run checks.
              EXPECT_EQ(gui::grid_column_count(rig, g_internal), 11);
              EXPECT_EQ(label(rig, g_internal, 2), "Distance");
            })
            .button(rig, 1269)
            .then([] {
              // The coordinates button reaches all three grids: internal coordinates, the blocks'
              // angles up to Chi in column 14, and the positions of the free atoms.
              EXPECT_TRUE(ticked(rig, g_internal, 3, 2));
              EXPECT_TRUE(ticked(rig, g_blocks, 14, 1));
              EXPECT_TRUE(ticked(rig, g_free, 4, 1));
            })
            .button(rig, 1343)
            .then([] {
              for (int c : {3, 5, 7}) EXPECT_FALSE(ticked(rig, g_internal, c, 2)) << c;
              EXPECT_FALSE(ticked(rig, g_blocks, 4, 1));
            })
            .button(rig, 1509)
            .then([] { EXPECT_TRUE(ticked(rig, g_internal, 9, 1)); })
            .button(rig, 2);
      });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // Each opening starts in the spherical layout with the job's rows.
  run_on(
      [] { rigid_phase({atom("O", "O", 0.3f, 0.8f, 0), head("C1", 0.1f, 1.5f), member("C2", "C", 1.4f)}); },
      [](script& s) {
        s.check(rig, zmatrix, true)
            .type(rig, spin_free, "4")
            .button(rig, 2)
            .button(263, btn_atoms)
            .then([] {
              // The dialog was cancelled and opened again within one session, so this shows that
              // neither the ticked box nor the four rows outlive the Cancel.
              EXPECT_FALSE(gui::get_check(rig, zmatrix));
              EXPECT_EQ(gui::grid_column_count(rig, g_internal), 12);
              EXPECT_EQ(label(rig, g_internal, 2), "R");
              EXPECT_EQ(gui::grid_row_count(rig, g_free), 1);
            })
            .button(rig, 2);
      });
  // No atoms: the block spin stays enabled and enables its grid.
  run_on([] { rigid_phase({}); }, [](script& s) {
    s.then([] {
       // With no atoms everything is closed except the block count, which has to stay open: it is
       // the way to start a first block in an empty phase.
       for (int c : {g_free, g_blocks, g_internal, zmatrix}) EXPECT_FALSE(on(rig, c)) << c;
       EXPECT_TRUE(on(rig, spin_blocks));
     })
        .type(rig, spin_blocks, "1")
        .then([] { EXPECT_TRUE(on(rig, g_blocks)); })
        .button(rig, 2);
  });
}

// ---- Magnetic models ----

namespace {

// One magnetic atom: slots 6..12 = 0.6, 0.7, ...; 13..18 betas 0.013..; Mag 1, Vek 1.
pcr_atom magnetic(const char* label, int nt) {
  pcr_atom a = atom(label, "MN", 0.1f, 0.4f, nt);
  // Values name their slots again: 0.6 is slot 6, 1.2 is slot 12 and 0.013 is slot 13, so a cell's
  // text tells which slot its column reads.
  for (int s = 6; s <= 12; ++s) a.value(s) = 0.1f * static_cast<float>(s);
  for (int s = 13; s <= 18; ++s) a.value(s) = 0.001f * static_cast<float>(s);
  a.Mag(1) = 1;
  a.Vek(1) = 1;
  return a;
}

}  // namespace

TEST_F(atoms_dialog, model_1_labels_by_the_sign_of_jbt_and_isy) {
  struct row {
    int jbt, isy;
    std::vector<std::string> magnetic;  // value heads of 1358
    std::vector<std::string> other;     // value heads of 1272, pairs 1..4 and 10
    std::string other_first;            // the value of pair 1 of 1272 (slot 13 or 6)
  };
  // Isy -2 takes precedence over the sign of Jbt: the magnetic grid closes and the other grid
  // shows coefficients starting at slot 6. Otherwise that grid shows betas from slot 13, and the
  // sign only picks the magnetic heads, cartesian or spherical.
  const std::vector<row> rows = {
      {1, 0, {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"}, {"B11", "B22", "B33", " ", " "}, "0.01300"},
      {-1, 0, {"Re[M]", "Re[Phi]", "Re[Thet]", "Im[M]", "Im[Phi]", "Im[The]", "MPhase"}, {"B11", "B22", "B33", " ", " "}, "0.01300"},
      {1, -2, {}, {"C1", "C2", "C3", "C4", "MPhase"}, "0.60000"},
      {-1, -2, {}, {"C1", "C2", "C3", "C4", "MPhase"}, "0.60000"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.jbt) + " " + std::to_string(r.isy));
    readable = r.isy != -2;
    run_on([] { set_phases({{magnetic("Mn1", 0), magnetic("Mn2", 0)}}); },
           [&](script& s) {
             s.then([&] {
                EXPECT_EQ(gui::grid_row_count(178, 1357), 2);
                EXPECT_EQ(cell(178, 1357, 3, 1), "1");
                EXPECT_EQ(cell(178, 1357, 5, 2), "0.10000");
                EXPECT_EQ(on(178, 1358), r.isy != -2);
                if (r.isy != -2) {
                  for (int k = 0; k < 7; ++k) EXPECT_EQ(label(178, 1358, 2 * k + 1), r.magnetic[static_cast<std::size_t>(k)]);
                  EXPECT_EQ(cell(178, 1358, 13, 2), "1.20000");
                  EXPECT_EQ(gui::get_text(178, 4401), "Magnetic Parameters");
                  EXPECT_TRUE(read_only(178, 1272, 7, 1));
                } else {
                  EXPECT_EQ(gui::get_text(178, 4401), "");
                  EXPECT_EQ(gui::get_text(178, 1397), "Basis Functions Coefficients");
                  // The seventh coefficient jumps to slot 13, since slot 12 is taken by MPhase. A
                  // formula such as 5 + pair would be right for the first pairs only.
                  EXPECT_EQ(cell(178, 1272, 13, 1), "0.01300");  // C7: slot 13
                }
                for (int k = 0; k < 4; ++k) EXPECT_EQ(label(178, 1272, 2 * k + 1), r.other[static_cast<std::size_t>(k)]);
                EXPECT_EQ(label(178, 1272, 19), r.other[4]);
                EXPECT_EQ(cell(178, 1272, 1, 1), r.other_first);
                EXPECT_EQ(row_label(178, 1272, 2), "Atom #  2");
              })
                 .cell(178, 1357, 3, 2, "4")
                 .cell(178, 1357, 4, 2, "2")
                 .cell(178, 1272, 3, 1, "0.25")
                 .button(178, 1);
           },
           1, [&] {
             job.phase(1).Jbt = r.jbt;
             job.phase(1).Isy = r.isy;
             // The model is switched on after reading and the atoms are set anew, so every slot
             // holds a known value whatever the file kept of it.
             job.atom(1) = magnetic("Mn1", 0);
             job.atom(2) = magnetic("Mn2", 0);
           });
    const pcr_job& m = pendrask::snapshot_job(memory_after);
    EXPECT_EQ(m.atom(2).Mag(1), 4);
    EXPECT_EQ(m.atom(2).Vek(1), 2);
    // The same cell, column 3 of row 1, is the second pair: slot 7 with Isy -2 and slot 14
    // otherwise. Storing has to choose the slots by the same rule as showing.
    EXPECT_FLOAT_EQ(m.atom(1).value(r.isy == -2 ? 7 : 14), 0.25f);
    EXPECT_EQ(pendrask_test::job_diff(memory_before, memory_after),
              (std::vector<std::string>{"atom(1).value(" + std::to_string(r.isy == -2 ? 7 : 14) + ")", "atom(2).Mag(1)",
                                        "atom(2).Vek(1)"}));
  }
}

TEST_F(atoms_dialog, model_5_from_no_atoms_and_a_cell_left_empty) {
  run_on([] { set_phases({{}}); },
         [](script& s) {
           s.then([] {
              EXPECT_FALSE(on(183, 1360));
              EXPECT_FALSE(on(183, 1440));
            })
               .type(183, 1356, "1")
               .then([] {
                 EXPECT_TRUE(on(183, 1360));
                 EXPECT_TRUE(on(183, 1440));
                 EXPECT_EQ(row_label(183, 1440, 1), "Atom #  1");
                 EXPECT_EQ(label(183, 1440, 9), "Cone (Theta)");
               })
               .cell(183, 1360, 1, 1, "Fe1")
               .cell(183, 1360, 2, 1, "FE")
               .cell(183, 1360, 3, 1, "0.5")
               .cell(183, 1360, 5, 1, "0.5")
               .cell(183, 1360, 7, 1, "0.5")
               .cell(183, 1360, 9, 1, "0.3")
               .cell(183, 1360, 11, 1, "1")
               .cell(183, 1440, 1, 1, "")
               .button(183, 1)
               .answer(1, "Some Cells are undefined")
               .then([] { EXPECT_TRUE(gui::dialog(183)->shown); })
               .cell(183, 1440, 1, 1, "4.5")
               .cell_check(183, 1440, 4, 1, true)
               .cell_check(183, 1360, 4, 1, true)
               .button(183, 1343)
               .then([] {
                 // Clearing works across both grids of this dialog, including boxes ticked just
                 // before.
                 EXPECT_FALSE(ticked(183, 1440, 4, 1));
                 EXPECT_FALSE(ticked(183, 1360, 4, 1));
               })
               .type(183, 1356, "0")
               .then([] {
                 // The count goes to 0 and back to 1 before OK, without any cell being typed
                 // again. The label Fe1 and the 4.5 stored at the end show that this dialog keeps
                 // a row's contents while it is hidden.
                 EXPECT_FALSE(on(183, 1360));
                 EXPECT_FALSE(on(183, 1440));
               })
               .type(183, 1356, "1")
               .cell_check(183, 1440, 2, 1, true)
               .button(183, 1);
         },
         1, [] { job.phase(1).Jbt = 5; });
  const pcr_job& m = pendrask::snapshot_job(memory_after);
  ASSERT_EQ(m.phase(1).Nat, 1);
  EXPECT_EQ(m.atom(1).Atom, "Fe1");
  EXPECT_FLOAT_EQ(m.atom(1).value(6), 4.5f);
  // The code comes from the box ticked last, in column 2 beside the value of slot 6; the earlier
  // ticks had been cleared.
  EXPECT_FLOAT_EQ(m.atom(1).code(6), 1.0f);
  EXPECT_EQ(boxes, std::vector<std::string>{"Some Cells are undefined"});
}

TEST_F(atoms_dialog, model_10_thermal_options_rebuild_the_magnetic_and_anisotropic_grids) {
  struct labels_row {
    int jbt, isy;
    const char* first;
  };
  // Isy -2 changes the heads only together with a negative Jbt. With Jbt 10 they stay cartesian in
  // both cases.
  for (const labels_row r : {labels_row{10, 0, "Re[x]"}, labels_row{10, -2, "Re[x]"}, labels_row{-10, 0, "Re[m]"},
                             labels_row{-10, -2, "C1"}}) {
    SCOPED_TRACE(std::to_string(r.jbt) + " " + std::to_string(r.isy));
    readable = r.isy != -2;
    run_on([] { set_phases({{magnetic("Mn1", 0), magnetic("Mn2", 0), magnetic("Mn3", 0)}}); },
           [&](script& s) {
             s.then([&] {
                EXPECT_EQ(label(185, 1363, 1), r.first);
                EXPECT_EQ(label(185, 1363, 13), "MPhase");
                // A magnetic row needs N_t 1 or 3 and a row in the other grid N_t 3 or 4. At the
                // start that is atom 3 in the first and atom 2 in the second.
                EXPECT_EQ(gui::grid_row_count(185, 1363), 1);
                EXPECT_EQ(row_label(185, 1363, 1), "Atom #  3");
                EXPECT_EQ(cell(185, 1363, 1, 1), "0.60000");  // slot 6
                EXPECT_EQ(cell(185, 1363, 13, 1), "1.20000");  // slot 12
                // Form factors only: "F1" to "F14".
                EXPECT_EQ(gui::grid_column_count(185, 1364), 28);
                EXPECT_EQ(label(185, 1364, 1), "F1");
                EXPECT_EQ(label(185, 1364, 27), "F14");
                // This list differs from the nuclear one: N_t 4 is entry 5 here and entry 3 there,
                // and entry 4 now stands for N_t 3. The two mappings must not be shared.
                EXPECT_EQ(gui::get_cell_option(185, 1362, 15, 2), 5);
              })
                 .cell(185, 1362, 15, 1, "4")  // "Mag + Aniso"
                 .then([] {
                   // Atom 1 now has N_t 3 and joins both grids at once, above the rows already
                   // there, because rows go by atom number. Its betas come from the job, hence
                   // 0.013.
                   EXPECT_EQ(gui::grid_row_count(185, 1363), 2);
                   EXPECT_EQ(row_label(185, 1363, 1), "Atom #  1");
                   EXPECT_EQ(gui::grid_row_count(185, 1364), 2);
                   EXPECT_EQ(label(185, 1364, 1), "B11/F1");
                   EXPECT_EQ(cell(185, 1364, 1, 1), "0.01300");
                   EXPECT_TRUE(read_only(185, 1364, 13, 1));
                 })
                 .cell(185, 1362, 15, 2, "1")
                 .then([] {
                   // Atom 2 became isotropic and took the last form factors with it, so the grid
                   // goes back to 14 columns with the betas of atom 1 alone.
                   EXPECT_EQ(gui::grid_column_count(185, 1364), 14);
                   EXPECT_EQ(label(185, 1364, 1), "B11");
                   EXPECT_EQ(label(185, 1364, 13), " ");
                   EXPECT_TRUE(read_only(185, 1364, 13, 1));
                 })
                 .cell(185, 1364, 3, 1, "0.5")
                 .cell(185, 1362, 3, 1, "3")
                 .button(185, 1510)
                 .then([] { EXPECT_TRUE(ticked(185, 1364, 4, 1)); })
                 .button(185, 1);
           },
           1, [&] {
             job.phase(1).Jbt = r.jbt;
             job.phase(1).Isy = r.isy;
             job.atom(1) = magnetic("Mn1", 0);
             job.atom(2) = magnetic("Mn2", 4);
             job.atom(3) = magnetic("Mn3", 1);
           });
    const pcr_job& m = pendrask::snapshot_job(memory_after);
    EXPECT_EQ(m.atom(1).N_t, 3);
    EXPECT_EQ(m.atom(2).N_t, 0);
    EXPECT_EQ(m.atom(1).Mag(1), 3);
    EXPECT_FLOAT_EQ(m.atom(1).value(14), 0.5f);
    EXPECT_FLOAT_EQ(m.atom(1).code(14), 1.0f);
  }
}

TEST_F(atoms_dialog, model_15_displacement_rows_follow_ndvk) {
  readable = false;
  run_on([] { set_phases({{magnetic("Mn1", 0), magnetic("Mn2", 0)}}); },
         [](script& s) {
           s.then([] {
              // Neither atom has a displacement vector yet, so the fourth grid has no rows to show
              // and is closed.
              EXPECT_FALSE(on(189, 1368));
              EXPECT_EQ(label(189, 1366, 1), "Re[m]");
              EXPECT_EQ(gui::grid_row_count(189, 1367), 1);
              EXPECT_EQ(gui::grid_column_count(189, 1367), 14);
              EXPECT_TRUE(read_only(189, 1367, 13, 1));
            })
               .cell(189, 1365, 16, 2, "2")
               .then([] {
                 EXPECT_TRUE(on(189, 1368));
                 // The grid has one row per vector, not per atom: Ndvk 2 for atom 2 alone makes
                 // two rows.
                 EXPECT_EQ(gui::grid_row_count(189, 1368), 2);
                 EXPECT_EQ(row_label(189, 1368, 2), "Atom #  2");
                 EXPECT_EQ(label(189, 1368, 15), "Dep");
               })
               .cell(189, 1368, 1, 2, "0.75")
               .cell(189, 1368, 13, 1, "0.5")
               .cell(189, 1368, 15, 2, "3")
               .cell(189, 1368, 16, 2, "2")
               .cell(189, 1365, 16, 1, "1")
               .then([] {
                 // Atom 1 now has a vector, and its row goes in above those of atom 2. What was
                 // typed in row 2 must be found in row 3, so rows are kept by atom and vector.
                 EXPECT_EQ(gui::grid_row_count(189, 1368), 3);
                 EXPECT_EQ(row_label(189, 1368, 1), "Atom #  1");
                 EXPECT_EQ(cell(189, 1368, 1, 3), "0.75000");  // atom 2's second vector kept
               })
               .button(189, 1269)
               .then([] {
                 EXPECT_TRUE(ticked(189, 1365, 6, 1));
                 EXPECT_FALSE(ticked(189, 1367, 2, 1));
               })
               .button(189, 1510)
               .then([] { EXPECT_TRUE(ticked(189, 1367, 2, 1)); })
               .cell(189, 1365, 16, 1, "7")
               .button(189, 1)
               .answer(1, "Ndvk must be 0 to 6")
               .cell(189, 1365, 16, 1, "0")
               .then([] { EXPECT_EQ(gui::grid_row_count(189, 1368), 2); })
               .button(189, 1);
         },
         1, [] {
           job.phase(1).Jbt = -15;
           job.phase(1).Nvk = 2;
           job.atom(1) = magnetic("Mn1", 1);
           job.atom(2) = magnetic("Mn2", 2);
         });
  const pcr_job& m = pendrask::snapshot_job(memory_after);
  // The refused 7 was replaced by 0, so atom 1 ends without vectors while atom 2 keeps its two.
  EXPECT_EQ(m.atom(1).Nki, 0);
  EXPECT_EQ(m.atom(2).Nki, 2);
  // The seven values of vector k start at slot 7k + 12: vector 1 has slots 19 to 25 and vector 2
  // slots 26 to 32. With the limit of six vectors the last slot is 60.
  EXPECT_FLOAT_EQ(m.atom(2).value(7 * 2 + 12), 0.75f);  // vector 2, Dx
  EXPECT_FLOAT_EQ(m.atom(2).value(7 * 1 + 18), 0.5f);   // vector 1, DPhas
  // Mag and Vek of vector k are at index k + 1, since index 1 belongs to the atom itself. Vector 2
  // therefore uses index 3.
  EXPECT_EQ(m.atom(2).Mag(3), 3);
  EXPECT_EQ(m.atom(2).Vek(3), 2);
  // The message carries the atom's label in front, while the script's answer was given only the
  // part after it.
  EXPECT_EQ(boxes, std::vector<std::string>{"Atom #  1: Ndvk must be 0 to 6"});
}
