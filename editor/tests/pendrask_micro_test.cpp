// The Size / Strain dialog of a phase on the scripted model: what it shows for
// each formulation and model, what OK stores (all or nothing; models the
// formulation does not allow refused; rules counted up to the first
// incomplete row; a stored platelet sign kept), and the Laue-class layouts of
// its quartic-strain and spherical-harmonics grids for every code.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// Dialogs, buttons and commands on the way to the Size / Strain dialog and back out: the main
// dialog, the two phase dialogs ref and phase1, then Save and Exit.
constexpr int main_dlg = 181, ref = 104, phase1 = 263, save = 40008, exit_cmd = 40005;
constexpr int dlg = 198, cstr = 1413, top = 1208, strain = 210, size = 134;
// Names that begin with g are grids and those that begin with c are lists; tstrain and tsize are
// the tab controls inside the strain and the size page.
constexpr int gstr = 1385, gxi = 1414, cstrain = 1310, tstrain = 1410;
// Each sub-page is a dialog id of its own, followed by the controls it holds. The same ids are the
// values that get_tab and disabled_pages give.
constexpr int axial = 169, gaxial = 1247, add = 244, gadd = 1398, quartic = 269, cquartic = 1392, gquartic = 1402;
constexpr int csize = 1255, tsize = 1290, plate = 205, gplate = 1294, rules = 265, grules = 1387;
constexpr int sh = 280, csh = 1393, gsh = 1391, gen = 286, ggen = 1394;

// Fixture for the Size / Strain dialog. run_on writes a job, changes phase 1 in memory, opens the
// dialog, plays the test's steps and saves. The results come in three forms: left is the phase in
// memory, after the job read back from the file, boxes the messages shown. Comparing left with
// after tells a value not stored from a value not saved.
class micro_dialog : public pendrask_session {
 protected:
  // The caller's steps start with the dialog open and have to close it, by OK or by Cancel,
  // because the next queued button belongs to ref.
  void run_on(const std::function<void()>& in_memory, const std::function<void(script&)>& steps) {
    make_job();
    write("job.pcr");
    script s;
    // The change to the phase is the first step, so it acts on the job the program has loaded from
    // job.pcr. It must come before the buttons that open the dialog, which shows the phase as it
    // is then.
    s.then(in_memory);
    s.button(main_dlg, 1030).button(phase1, 1346);
    steps(s);
    // The copy is taken after the dialog has closed and before the save, so it shows what OK or
    // Cancel left in memory.
    s.then([] { left = job.phase(1); });
    s.button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // Unlike the steps of one run, the results are replaced on each call, so a test can call
    // run_on many times and look at boxes after each.
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  // It is static so that the step that fills it needs no capture, and it keeps the phase of the
  // last run.
  static inline pcr_phase left;
  pendrask_test::saved_job after;
  std::vector<std::string> boxes;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// The result keeps the order of the ids passed in, so the expected vectors list them in that same
// order. The dialog must be open, since the control is dereferenced without a check.
std::vector<int> pages_on(int d, int tabs, std::vector<int> pages) {
  const auto* f = gui::dialog(d)->find(tabs);
  std::vector<int> r;
  for (int p : pages)
    if (std::find(f->disabled_pages.begin(), f->disabled_pages.end(), p) == f->disabled_pages.end()) r.push_back(p);
  return r;
}
// Columns are counted from 1 in these tests and from 0 in the grid model, here and in the two
// helpers below.
std::string label(int d, int g, int col) { return gui::grid(d, g)->column_labels[static_cast<std::size_t>(col - 1)]; }
// The first row stands for the whole column, which is enough for the one-row grids it is used on.
bool read_only(int d, int g, int col) { return gui::grid(d, g)->cells[0][static_cast<std::size_t>(col - 1)].read_only; }
kit::res::cell_kind kind(int d, int g, int col) { return gui::grid(d, g)->columns[static_cast<std::size_t>(col - 1)].kind; }

// Phase 1 with its formulation and models; slots 18..59 numbered 0.18 .. 0.59,
// Str1's code word 181.0, the axial vector (0, 0, 1), the platelet vector
// (1, 0, 0), four rules (n1..n5 = r, r+1, ..., r+4).
std::function<void()> micro_of(int str, int strain_model, int size_model, int npr = 7) {
  // The parameters are captured by value because the function returned runs later, as a step of
  // the script, when this call has long ended.
  return [=] {
    pcr_phase& ph = job.phase(1);
    ph.Str = str;
    ph.Strain_Model = strain_model;
    ph.Size_Model = size_model;
    ph.strain_axis(3) = 1.0f;
    ph.size_vector(1) = 1.0f;
    // Rule r gets r, r+1, ..., r+4 in columns 4 to 8. Rule 3 is 3, 4, 5, 6, 7, so a test that
    // reads 7 as its last index knows it has the right row and column.
    for (int r = 1; r <= 4; ++r)
      for (int c = 4; c <= 8; ++c) ph.size_conditions(r)(c) = r + c - 4;
    pcr_phase_pattern& q = ph.pat(1);
    q.Npr = npr;
    // Each value names its slot: slot 53 holds 0.53. A grid cell that shows 0.53000 therefore
    // proves which slot it is tied to.
    for (int s = 18; s <= 59; ++s) q.profile_value(s) = 0.01f * static_cast<float>(s);
    // The code word 181 differs from the 1 that a newly ticked box gives, so tests can see whether
    // an existing code word was kept or replaced.
    q.profile_code(18) = 181.0f;
  };
}

TEST_F(micro_dialog, opening_by_formulation_models_and_npr) {
  struct row {
    // The first line of fields is what the phase holds; the rest is what the dialog must show for
    // it: options chosen, page in front, pages that can be chosen, and whether the XI grid is
    // open.
    int str, strain_model, size_model, npr;
    int str_option, strain_option, strain_front;
    std::vector<int> strain_pages;
    bool xi;
    int size_option, size_front;
    std::vector<int> size_pages;
  };
  // Rows differ in few values so that a rule stands out. The first two differ only in Npr, 7
  // against 6, and the XI grid is open only in the first. Str 7 is not in the list and shows
  // option 0; models that are not allowed, as 8 and -10 under Str 0, show option 1 with no page to
  // choose.
  const std::vector<row> rows = {
      {0, 7, 0, 7, 1, 2, axial, {axial}, true, 1, plate, {}},
      {0, 7, 0, 6, 1, 2, axial, {axial}, false, 1, plate, {}},
      {0, 9, -3, 7, 1, 3, add, {add}, true, 3, rules, {rules}},
      {0, 0, 1, 7, 1, 1, axial, {}, false, 2, plate, {plate}},
      {1, 0, -1, 7, 2, 3, add, {add}, true, 2, plate, {plate}},
      {1, 13, 18, 7, 2, 4, quartic, {quartic}, true, 4, sh, {sh}},
      {-1, 4, 0, 7, 4, 4, quartic, {quartic}, true, 1, gen, {gen}},
      {2, 0, 17, 7, 3, 1, axial, {}, false, 4, sh, {sh, gen}},
      {3, 0, 0, 6, 5, 3, add, {add}, false, 1, gen, {gen}},
      {3, 0, 0, 7, 5, 3, add, {add}, true, 1, gen, {gen}},
      {7, 0, 23, 7, 0, 1, axial, {}, false, 1, plate, {}},
      {0, 8, -10, 7, 1, 1, axial, {}, true, 1, plate, {}},
  };
  // These are static so that the step below can fill them without a capture and the checks can
  // read them after the run. They keep the values of the row before until the step runs; run_on
  // reports a step that was not reached.
  static int str_option, strain_option, strain_front, size_option, size_front, add_columns, quartic_option, sh_option;
  static bool xi, axial_grid, plate_grid;
  static std::vector<int> strain_pages, size_pages;
  static std::string title, add_caption, str1, axial3, add1, add12, add_head1, quartic1, rule_n5, rule_sz, gen1, sh1, plate1;
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.str) + " / " + std::to_string(r.strain_model) + " / " + std::to_string(r.size_model) +
                 " / " + std::to_string(r.npr));
    run_on(micro_of(r.str, r.strain_model, r.size_model, r.npr), [](script& s) {
      s.then([] {
        title = gui::dialog(dlg)->title;
        str_option = gui::get_choice(dlg, cstr);
        strain_option = gui::get_choice(strain, cstrain);
        strain_front = gui::get_tab(strain, tstrain);
        strain_pages = pages_on(strain, tstrain, {axial, add, quartic});
        xi = on(strain, gxi);
        size_option = gui::get_choice(size, csize);
        size_front = gui::get_tab(size, tsize);
        size_pages = pages_on(size, tsize, {plate, rules, sh, gen});
        // The sub-pages are read whichever is in front, as all of them exist while the dialog is
        // open. Which values are meaningful depends on the row, so the checks below pick them by
        // model.
        add_columns = gui::grid_column_count(add, gadd);
        add_caption = gui::dialog(add)->title;
        axial_grid = on(axial, gaxial);
        plate_grid = on(plate, gplate);
        quartic_option = gui::get_choice(quartic, cquartic);
        sh_option = gui::get_choice(sh, csh);
        str1 = gui::get_cell_text(strain, gstr, 1, 1);
        axial3 = gui::get_cell_text(axial, gaxial, 3, 1);
        add1 = gui::get_cell_text(add, gadd, 1, 1);
        // Column 23 exists only in the 24-column layout, so it is read only then; the other layout
        // has 10 columns.
        add12 = add_columns == 24 ? gui::get_cell_text(add, gadd, 23, 1) : "";
        add_head1 = label(add, gadd, 1);
        quartic1 = gui::get_cell_text(quartic, gquartic, 1, 1);
        // Column 5 of row 3 is the last index of rule 3, and column 6 its size value, from slot 50
        // + 3 = 53.
        rule_n5 = gui::get_cell_text(rules, grules, 5, 3);
        rule_sz = gui::get_cell_text(rules, grules, 6, 3);
        gen1 = gui::get_cell_text(gen, ggen, 11, 1);
        sh1 = gui::get_cell_text(sh, gsh, 3, 1);
        plate1 = gui::get_cell_text(plate, gplate, 1, 1);
      });
      s.button(dlg, 2);
    });
    EXPECT_EQ(title, "Size / Strain Information: Phase  1   Pattern 1 ");
    EXPECT_EQ(str_option, r.str_option);
    EXPECT_EQ(strain_option, r.strain_option);
    EXPECT_EQ(strain_front, r.strain_front);
    EXPECT_EQ(strain_pages, r.strain_pages);
    EXPECT_EQ(xi, r.xi);
    EXPECT_EQ(size_option, r.size_option);
    EXPECT_EQ(size_front, r.size_front);
    EXPECT_EQ(size_pages, r.size_pages);
    EXPECT_TRUE(boxes.empty());
    // Str1 to Str3 are shown only where the formulation and model keep them: Str 0, Str 3, and Str
    // 1 with the general strain parameters. Elsewhere the cell shows 0.00000 although slot 18
    // holds 0.18.
    const bool keeps = r.str == 0 || r.str == 3 || (r.str == 1 && r.strain_model == 0);
    EXPECT_EQ(str1, keeps ? "0.18000" : "0.00000");
    // With Str 0 the axial page can be in front without being in use, as for models 0 and 8; its
    // grid is open for model 7 alone.
    if (r.strain_front == axial && r.str == 0) EXPECT_EQ(axial_grid, r.strain_model == 7);
    if (r.strain_model == 7) EXPECT_EQ(axial3, "1.0000");
    if (r.strain_option == 3) {
      // Both layouts start at slot 21 and pair each value with its code box: 10 columns are 5
      // parameters, 24 columns are 12. The twelfth value is in column 23 and comes from slot 21 +
      // 11 = 32.
      EXPECT_EQ(add_columns, r.str == 0 ? 10 : 24);
      EXPECT_EQ(add_caption, r.str == 0 ? "Additional Parameters" : "General Parameters");
      EXPECT_EQ(add_head1, r.str == 0 ? "Str4" : "Str1");
      EXPECT_EQ(add1, "0.21000");
      if (r.str != 0) EXPECT_EQ(add12, "0.32000");
    }
    if (r.strain_model == 13) EXPECT_EQ(quartic_option, 14);
    // The quartic coefficients start at slot 18, the slot of Str1, so the first one shows 0.18000
    // where the Str1 cell shows zero.
    if (r.strain_model == 4) {
      EXPECT_EQ(quartic_option, 5);
      EXPECT_EQ(quartic1, "0.18000");
    }
    if (r.size_model == -3) {
      EXPECT_EQ(rule_n5, "7");
      EXPECT_EQ(rule_sz, "0.53000");
    }
    // Code 18 is option 6 and code 17 option 4: option 5, "m3m", shares code 17 and is not shown
    // on opening.
    if (r.size_model == 18) {
      EXPECT_EQ(sh_option, 6);
      EXPECT_EQ(sh1, "0.52000");
    }
    if (r.size_model == 17) EXPECT_EQ(sh_option, 4);
    if (r.size_model == 1 || r.size_model == -1) EXPECT_EQ(plate1, "1.00000");
    // When no size page can be chosen, the platelet page stays in front, but its grid must be
    // closed.
    if (r.size_front == plate && r.size_pages.empty()) EXPECT_FALSE(plate_grid);
    if (r.size_front == gen) EXPECT_EQ(gen1, "0.56000");
    // Cancel: nothing changed.
    EXPECT_EQ(left.Str, r.str);
    EXPECT_EQ(left.Strain_Model, r.strain_model);
    EXPECT_EQ(left.Size_Model, r.size_model);
  }
}

// Each block is one run_on from a fresh phase, so the blocks do not depend on one another. They
// check values next to those typed as well, since neighbouring slots belong to other parameters
// and must not be overwritten.
TEST_F(micro_dialog, ok_stores_models_and_values) {
  // The axial model: the vector typed, kept on Save.
  run_on(micro_of(0, 7, 0), [](script& s) { s.cell(axial, gaxial, 1, 1, "0.5").cell(axial, gaxial, 3, 1, "0.25").button(dlg, 1); });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Strain_Model, 7);
  EXPECT_FLOAT_EQ(left.strain_axis(1), 0.5f);
  EXPECT_FLOAT_EQ(left.strain_axis(3), 0.25f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(18), 181.0f);  // a ticked Str1 keeps its code word
  {
    // This reads the phase from the saved file, not from memory, to show that the axial model and
    // its vector survive writing and reading.
    const pcr_phase& back = pendrask::snapshot_job(after.job).phase(1);
    EXPECT_EQ(back.Strain_Model, 7);
    EXPECT_FLOAT_EQ(back.strain_axis(1), 0.5f);
  }
  // Str 1 with the general strain parameters: Str12 and Str1 typed, both read back.
  run_on(micro_of(1, 0, 0), [](script& s) {
    // Value and code columns alternate: column 23 is the twelfth general parameter (slot 32),
    // column 5 the third Str value (slot 20), and column 6 the code box of that value.
    s.cell(add, gadd, 23, 1, "2.5").cell(strain, gstr, 5, 1, "0.7").cell_check(strain, gstr, 6, 1, true).button(dlg, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Str, 1);
  EXPECT_EQ(left.Strain_Model, 0);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(32), 2.5f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(21), 0.21f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(20), 0.7f);
  // A box ticked here for the first time gives the code word 1, in contrast to the 181 kept above.
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(20), 1.0f);
  // Rules: rows 1 to 3 complete, row 4 emptied: three rules.
  run_on(micro_of(0, 0, -4), [](script& s) { s.tab(dlg, top, size).cell(rules, grules, 2, 4, "").cell(rules, grules, 1, 2, "9").button(dlg, 1); });
  EXPECT_TRUE(boxes.empty());
  // The model is minus the number of complete rules, so emptying one cell of row 4 turns -4 into
  // -3.
  EXPECT_EQ(left.Size_Model, -3);
  // The grid's first column is stored in column 4 of size_conditions, so the 9 typed in column 1
  // of row 2 is found at (2)(4).
  EXPECT_EQ(left.size_conditions(2)(4), 9);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(53), 0.53f);
  EXPECT_EQ(pendrask::snapshot_job(after.job).phase(1).Size_Model, -3);
  // Two rules are enough.
  run_on(micro_of(0, 0, -2), [](script& s) { s.button(dlg, 1); });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Size_Model, -2);
  // A Str the combo does not offer is kept.
  run_on(micro_of(7, 0, 0), [](script& s) { s.button(dlg, 1); });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Str, 7);
  // A new quartic class and a new harmonic class chosen and filled (Str 1, Str1..Str3 not kept there).
  run_on(micro_of(1, 1, 0), [](script& s) {
    // Option 5 is code 4 with four coefficients, in the odd columns 1, 3, 5 and 7 and stored in
    // slots 18 to 21. All of them have to be filled for OK to accept the model.
    s.choose(quartic, cquartic, 5);
    for (int k = 0; k < 4; ++k) s.cell(quartic, gquartic, 2 * k + 1, 1, "0.25");
    s.tab(dlg, top, size).choose(size, csize, 4).choose(sh, csh, 5);
    // The five harmonics are in columns 1 to 9 and go to slots 51 to 55. Column 10, ticked below,
    // is the code box of the fifth, slot 55.
    for (int k = 0; k < 5; ++k) s.cell(sh, gsh, 2 * k + 1, 1, "0.75");
    s.cell_check(sh, gsh, 10, 1, true).button(dlg, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Strain_Model, 4);
  EXPECT_EQ(left.Size_Model, 17);  // "m3m" gives the code of "m3"
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(21), 0.25f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(22), 0.22f);  // past the four coefficients of 4/m
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(55), 0.75f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(55), 1.0f);
  // Slot 56 lies past the five coefficients of this class and has to keep its 0.56.
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(56), 0.56f);
  // The next opening shows "m3".
  static int sh_option = 0;
  // This run starts from the stored code 17 and only looks: the code does not record which of the
  // two options was chosen, so the first of them appears.
  run_on(micro_of(1, 1, 17), [](script& s) {
    s.then([] { sh_option = gui::get_choice(sh, csh); }).button(dlg, 2);
  });
  EXPECT_EQ(sh_option, 4);
  // A stored needle (-1) stays one; a new platelet model takes 1.
  run_on(micro_of(0, 0, -1), [](script& s) { s.tab(dlg, top, size).cell(plate, gplate, 2, 1, "0.5").button(dlg, 1); });
  // The sign is not visible in the list, which shows the same option for 1 and -1, so OK must take
  // it from the phase.
  EXPECT_EQ(left.Size_Model, -1);
  EXPECT_FLOAT_EQ(left.size_vector(2), 0.5f);
  run_on(micro_of(0, 0, 0), [](script& s) { s.tab(dlg, top, size).choose(size, csize, 2);
    // All three components are typed because the vector starts as (1, 0, 0); the expected result
    // is (0, 0, 2).
    for (int c = 1; c <= 3; ++c) s.cell(plate, gplate, c, 1, c == 3 ? "2" : "0");
    s.button(dlg, 1); });
  EXPECT_EQ(left.Size_Model, 1);
  EXPECT_FLOAT_EQ(left.size_vector(3), 2.0f);
  // The formulation and the generalized size parameters; Refine All on the size page refines them.
  run_on(micro_of(0, 0, 0), [](script& s) {
    // Option 3 of the list is Str 2. It opens the generalized size page, whose six values are in
    // the odd columns 1 to 11 and go to slots 51 to 56.
    s.choose(dlg, cstr, 3).tab(dlg, top, size).tab(size, tsize, gen);
    for (int k = 0; k < 6; ++k) s.cell(gen, ggen, 2 * k + 1, 1, "3");
    s.button(dlg, 1);
  });
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(left.Str, 2);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(56), 3.0f);
  EXPECT_FLOAT_EQ(left.pat(1).profile_value(18), 0.18f);  // Str1 not kept by Str 2
  EXPECT_EQ(pendrask::snapshot_job(after.job).phase(1).Str, 2);
  // A strain model chosen leaves the size page as it was (the generalized page in front).
  static int size_front = 0;
  run_on(micro_of(2, 0, 0), [](script& s) {
    // Choosing a strain model and going back to the first must not move the size tabs. Button 1342
    // is pressed with the size page in front and so acts on the size parameters alone.
    s.choose(strain, cstrain, 2).then([] { size_front = gui::get_tab(size, tsize); });
    s.choose(strain, cstrain, 1).tab(dlg, top, size).button(dlg, 1342).button(dlg, 1);
  });
  EXPECT_EQ(size_front, gen);
  EXPECT_TRUE(boxes.empty());
  for (int slot = 51; slot <= 56; ++slot) EXPECT_FLOAT_EQ(left.pat(1).profile_code(slot), 1.0f) << slot;
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(18), 181.0f);  // the strain page untouched
  // Fix All and Refine All on the strain page: the quartic coefficients of 4/mmm and XI.
  run_on(micro_of(1, 5, 0), [](script& s) { s.button(dlg, 1343).button(dlg, 1); });
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(18), 0.0f);
  run_on(micro_of(1, 5, 0), [](script& s) { s.button(dlg, 1342).button(dlg, 1); });
  // The four coefficients are slots 18 to 21 and XI is slot 33. Slot 18 is left out of the list
  // because its code word was not zero and is checked on its own below.
  for (int slot : {19, 20, 21, 33}) EXPECT_FLOAT_EQ(left.pat(1).profile_code(slot), 1.0f) << slot;
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(18), 181.0f);  // refined already: its code word kept
  // Slot 22 is past the four coefficients, so it must not become refined.
  EXPECT_FLOAT_EQ(left.pat(1).profile_code(22), 0.0f);
}

TEST_F(micro_dialog, ok_refuses_and_stores_nothing) {
  struct row {
    const char* what;
    int str, strain_model, size_model;
    // These steps play after a 5 has been typed over Str1 and before OK is pressed. Each row
    // spoils one thing, so the box that appears can be tied to it.
    std::function<void(script&)> steps;  // before OK
    std::string box;
  };
  // Rules are counted up to the first incomplete one: with a cell of rule 2 emptied only rule 1
  // counts, although rules 3 and 4 are complete, and at least two are needed.
  const std::vector<row> rows = {
      {"only rule 1 complete", 0, 0, -3, [](script& s) { s.tab(dlg, top, size).cell(rules, grules, 3, 2, ""); }, "Incorrect number of rules"},
      {"Str1 emptied", 0, 0, 0, [](script& s) { s.cell(strain, gstr, 3, 1, ""); }, "Undefine Values parameters"},
      {"XI emptied", 0, 7, 0, [](script& s) { s.cell(strain, gxi, 1, 1, ""); }, "Lorentzian Strain mixing is undefined"},
      {"an axial component emptied", 0, 7, 0, [](script& s) { s.cell(axial, gaxial, 2, 1, ""); }, "Axial vector is undefined"},
      {"an additional parameter emptied", 0, 9, 0, [](script& s) { s.cell(add, gadd, 9, 1, ""); },
       "Additional Strain Parameters are undefined"},
      {"the quartic form never filled", 1, 0, 0, [](script& s) { s.choose(strain, cstrain, 4).choose(quartic, cquartic, 4); },
       "Broadening model was not completly fill"},
      {"the quartic form under Str 0", 0, 0, 0,
       [](script& s) {
         // Option 14 needs two coefficients and both are filled in, so the refusal can come only
         // from the formulation: under Str 0, slots 18 to 20 belong to Str1 to Str3.
         s.choose(strain, cstrain, 4).choose(quartic, cquartic, 14);
         for (int k = 0; k < 2; ++k) s.cell(quartic, gquartic, 2 * k + 1, 1, "1");
       },
       "The formulation chosen keeps Str1 to Str3 where the quartic form keeps its coefficients: choose another "
       "strain model or formulation"},
      {"the platelet vector emptied", 0, 0, 1, [](script& s) { s.tab(dlg, top, size).cell(plate, gplate, 3, 1, ""); }, "Platelets vector is undefined"},
      {"rules under Str 2", 0, 0, -3, [](script& s) { s.choose(dlg, cstr, 3); },
       "The formulation chosen keeps the generalized size parameters where rules and spherical harmonics keep their "
       "values: choose another size model or formulation"},
      {"harmonics never filled", 0, 0, 0, [](script& s) { s.tab(dlg, top, size).choose(size, csize, 4).choose(sh, csh, 2); },
       "Broadening Spherical Model are undefined"},
      {"a generalized size parameter emptied", 2, 0, 0, [](script& s) { s.tab(dlg, top, size).cell(gen, ggen, 5, 1, ""); },
       "Generalized Size Parameters undefined"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(micro_of(r.str, r.strain_model, r.size_model), [&](script& s) {
      // The 5 is a valid value typed ahead of the mistake. If OK stored as it checked, slot 18
      // would hold 5 after the refusal.
      s.cell(strain, gstr, 1, 1, "5");  // typed first: not stored either
      r.steps(s);
      // The refused OK leaves the dialog open, so after the box is answered it takes Cancel to
      // close it.
      s.button(dlg, 1).answer(1).button(dlg, 2);
    });
    // Comparing the whole vector also fails on a second box for the same mistake.
    EXPECT_EQ(boxes, std::vector<std::string>{r.box});
    EXPECT_EQ(left.Str, r.str);
    EXPECT_EQ(left.Strain_Model, r.strain_model);
    EXPECT_EQ(left.Size_Model, r.size_model);
    // The value is still 0.18, not the 5 typed, and the vector below is still the one set up, so
    // the refusal stored nothing from either page.
    EXPECT_FLOAT_EQ(left.pat(1).profile_value(18), 0.18f);
    EXPECT_FLOAT_EQ(left.size_vector(1), 1.0f);
  }
}

TEST_F(micro_dialog, laue_layouts_for_every_code) {
  struct row {
    // This picks the grid under test: true for the quartic strain page, false for the spherical
    // harmonics of the size page. The two have separate code ranges.
    bool quartic;
    int code, option, columns;
    std::vector<std::string> heads;  // of the value columns
    // Columns expected to be read-only, counted from 1; all others must be editable.
    std::vector<int> read_only;
  };
  // The number of columns is twice the number of headings, a value and its code box each. The
  // quartic grid does not go below 8 columns: classes with two or three coefficients have blank
  // headings and read-only cells at the end. Harmonic options 5 and 8 are absent, as no code leads
  // back to them here.
  const std::vector<row> rows = {
      {true, 1, 1, 30, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_211", "S_121", "S_112", "S_310", "S_301",
                        "S_130", "S_103", "S_013", "S_031"}, {}},
      {true, 2, 2, 18, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_121", "S_301", "S_103"}, {}},
      {true, -2, 3, 18, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022", "S_112", "S_310", "S_130"}, {}},
      {true, 3, 4, 12, {"S_400", "S_040", "S_004", "S_220", "S_202", "S_022"}, {}},
      {true, 4, 5, 8, {"S_400", "S_004", "S_220", "S_202"}, {}},
      {true, 5, 6, 8, {"S_400", "S_004", "S_220", "S_202"}, {}},
      {true, 6, 7, 8, {"S_400", "S_004", "S_112", "S_211"}, {}},
      {true, 7, 8, 8, {"S_400", "S_004", "S_112", "S_211"}, {}},
      {true, 8, 9, 8, {"S_400", "S_004", "S_112", " "}, {7, 8}},
      {true, 9, 10, 8, {"S_400", "S_004", "S_112", " "}, {7, 8}},
      {true, 10, 11, 8, {"S_400", "S_004", "S_112", " "}, {7, 8}},
      {true, 11, 12, 8, {"S_400", "S_004", "S_112", " "}, {7, 8}},
      {true, 12, 13, 8, {"S_400", "S_004", "S_112", " "}, {7, 8}},
      {true, 13, 14, 8, {"S_400", "S_220", " ", " "}, {5, 6, 7, 8}},
      {true, 14, 15, 8, {"S_400", "S_220", " ", " "}, {5, 6, 7, 8}},
      {false, 22, 1, 12, {"Y00", "Y20", "Y21+", "Y21-", "Y22+", "Y22-"}, {}},
      {false, 15, 2, 18, {"Y00", "Y22+", "Y22-", "Y20", "Y44+", "Y44-", "Y42+", "Y42-", "Y40"}, {}},
      {false, 16, 3, 14, {"Y00", "Y20", "Y40", "Y43-", "Y60", "Y63", "Y66+"}, {}},
      {false, 17, 4, 10, {"K00", "K41", "K61", "K62", "K81"}, {}},
      {false, 18, 6, 12, {"Y00", "Y20", "Y22+", "Y40", "Y42+", "Y44+"}, {}},
      {false, 19, 7, 12, {"Y00", "Y20", "Y40", "Y60", "Y66+", "Y66-"}, {}},
      {false, 20, 9, 10, {"Y00", "Y20", "Y40", "Y43+", "Y43-"}, {}},
      {false, 21, 10, 16, {"Y00", "Y20", "Y40", "Y44+", "Y44-", "Y60", "Y64+", "Y64-"}, {}},
  };
  // The list is static so that the function that queues the steps can reach it without a capture;
  // it is cleared because a static outlives a single run of the test.
  static std::vector<std::function<void()>> checks;
  checks.clear();
  // Each layout from a grid laid out for the cubic quartic class (its tail read-only) or the -1 harmonics.
  for (const row& r : rows) {
    // The row is captured by value, so each check carries its own copy into the run.
    checks.push_back([r] {
      SCOPED_TRACE(std::to_string(r.code));
      const int page = r.quartic ? quartic : sh, combo = r.quartic ? cquartic : csh, grid = r.quartic ? gquartic : gsh;
      // The grid is first laid out for another class, so labels, column counts or read-only marks
      // left over from it would be caught after the second call.
      if (r.quartic) pendrask::subdialog_labelstrain2c(13);
      else pendrask::subdialog_labelsize3c(22);
      if (r.quartic) pendrask::subdialog_labelstrain2c(r.code);
      else pendrask::subdialog_labelsize3c(r.code);
      EXPECT_EQ(gui::get_choice(page, combo), r.option);
      EXPECT_EQ(gui::grid_column_count(page, grid), r.columns);
      for (std::size_t k = 0; k < r.heads.size(); ++k) EXPECT_EQ(label(page, grid, 2 * static_cast<int>(k) + 1), r.heads[k]);
      for (int c = 1; c <= r.columns; ++c)
        EXPECT_EQ(read_only(page, grid, c), std::find(r.read_only.begin(), r.read_only.end(), c) != r.read_only.end()) << c;
      // Pairs of a value and its code box.
      for (int c = 1; c <= r.columns; ++c)
        EXPECT_EQ(kind(page, grid, c), c % 2 == 1 ? kit::res::cell_kind::real : kit::res::cell_kind::check) << c;
      // Codes outside the tables change nothing.
      for (int other : {0, 15, -3, 23, 100}) {
        // The code 15 is a valid harmonics class, so it is replaced by 14 for that grid and by 0
        // for the quartic one. The option and column count checked next must still be those of the
        // row.
        if (r.quartic) pendrask::subdialog_labelstrain2c(other == 15 ? 0 : other);
        else pendrask::subdialog_labelsize3c(other == 15 ? 14 : other);
      }
      EXPECT_EQ(gui::get_choice(page, combo), r.option);
      EXPECT_EQ(gui::grid_column_count(page, grid), r.columns);
    });
  }
  run_on(micro_of(1, 13, 0), [](script& s) {
    // The checks are played as steps because the grids they lay out exist while the dialog is
    // open.
    for (const auto& c : checks) s.then(c);
    // Switching the quartic class from m3 to 4/m by the combo: 8 columns, 5 to 8 editable again.
    s.then([] { pendrask::subdialog_labelstrain2c(13); }).choose(quartic, cquartic, 5).then([] {
      // Both classes have 8 columns, so the count alone would not show the change. The headings of
      // columns 5 and 7 and the cleared read-only marks do.
      EXPECT_EQ(gui::grid_column_count(quartic, gquartic), 8);
      EXPECT_EQ(label(quartic, gquartic, 5), "S_220");
      EXPECT_EQ(label(quartic, gquartic, 7), "S_202");
      for (int c = 5; c <= 8; ++c) EXPECT_FALSE(read_only(quartic, gquartic, c)) << c;
    });
    // Cancel ends the run, so the classes laid out by the checks are not stored in the phase.
    s.button(dlg, 2);
  });
  EXPECT_TRUE(boxes.empty());
}

}  // namespace
