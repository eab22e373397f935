// The input dialog "Input Data" page by page, and the File and Edit commands
// that open it, on the scripted model: a new job built, checked and saved; a
// bad page and OK again; Cancel; the space-group lists in step; the atoms
// grid; Open with the chooser's answers; the Edit commands' pages and the
// Plot rule.
#include <algorithm>
#include <functional>

#include "dunsolo_test_util.h"
#include "map_workbench/dunsolo.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_fourier.h"
#include "map_workbench/menu_file.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

namespace {

using namespace dunsolo_test;
namespace gui = kit::gui;
namespace cmd = dunsolo::cmd;
using dunsolo::job;
using kit::model::script;

// The dialog and its tab control. Script steps name a page and then a field: 102 is the data file,
// 103 the cell, 104 the space group, 105 the lists, 106 the Fourier settings, 109 the peaks, 115
// the reflections and 118 the atoms. On the dialog itself button 1 is OK and button 2 is Cancel.
constexpr int dlg = 116, tabs = 1002;
bool enabled(int c) { return gui::command(c).enabled; }

// The user fills every page of a new job for the code "rutile".
void fill_new_job(script& s, const std::string& refl) {
  // These calls just queue steps; they are played when run_dunsolo runs. Their order counts. A
  // radio button or check box comes before the fields it enables, such as 1031 before the number
  // of peaks, and the number of atoms comes before the cells, because the grid is laid out from
  // it. pick_file answers the chooser that the button before it opens. Grid cells are given as
  // column, then row, both from 1.
  s.type(dlg, 1147, "Rutile by hand")
      .type(102, 1028, "rutile")
      .check(102, 1063, true)
      .tab(dlg, tabs, 103)
      .type(103, 1008, "4.594")
      .type(103, 1009, "4.594")
      .type(103, 1010, "2.959")
      .type(103, 1011, "90")
      .type(103, 1012, "90")
      .type(103, 1013, "90")
      .tab(dlg, tabs, 104)
      .type(104, 1020, "136")
      .tab(dlg, tabs, 106)
      .choose(106, 1016, 1)
      .type(106, 1014, "0")
      .type(106, 1015, "1")
      .radio(106, 1024)
      .type(106, 1025, "32")
      .type(106, 1026, "32")
      .type(106, 1027, "24")
      .tab(dlg, tabs, 118)
      .radio(118, 1005)
      .type(118, 1268, "2")
      .cell(118, 1007, 1, 1, "Ti")
      .cell(118, 1007, 2, 1, "0")
      .cell(118, 1007, 3, 1, "0")
      .cell(118, 1007, 4, 1, "0")
      .cell(118, 1007, 5, 1, "1")
      .cell(118, 1007, 6, 1, "0.5")
      .cell(118, 1007, 1, 2, "O")
      .cell(118, 1007, 2, 2, "0.3053")
      .cell(118, 1007, 3, 2, "0.3053")
      .cell(118, 1007, 4, 2, "0")
      .cell(118, 1007, 5, 2, "1")
      .cell(118, 1007, 6, 2, "0.6")
      .tab(dlg, tabs, 115)
      .button(115, 1271)
      .pick_file(refl)
      .tab(dlg, tabs, 109)
      .check(109, 1031, true)
      .type(109, 1030, "5")
      .tab(dlg, tabs, 105)
      .check(105, 1118, true)
      .type(105, 1119, "1.5")
      .type(105, 1122, "2.5");
}

// An empty subclass, so that these tests get a suite name of their own on the shared fixture.
class dialog_run : public workbench {};

TEST_F(dialog_run, a_new_job_is_built_page_by_page_checked_and_saved) {
  write_file(dir / "rutile.fou", "1 1 0 10 9 1 0\n");
  script s;
  // A then step runs between two user actions while the workbench is live, so its checks see the
  // dialog as it stands at that moment.
  s.command(cmd::file_new)
      .then([] {
        EXPECT_TRUE(gui::dialog(dlg)->shown);
        EXPECT_EQ(gui::get_tab(dlg, tabs), 102);
        EXPECT_EQ(gui::get_text(dlg, 1147), "");
        // Pages in their empty states.
        EXPECT_EQ(gui::get_state(115, 1130), gui::field_state::disabled);
        // The number of peaks, the distances and the atoms grid are off because the check box or
        // radio button that governs them has not been set yet.
        EXPECT_EQ(gui::get_state(109, 1030), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(105, 1119), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(118, 1007), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(104, 1017), gui::field_state::disabled);
        // get_radio is given the first button of a group and returns the chosen one, so equal
        // numbers mean that the first is chosen.
        EXPECT_EQ(gui::get_radio(104, 1021), 1021);
        EXPECT_EQ(gui::get_radio(106, 1019), 1019);
        EXPECT_EQ(gui::get_state(106, 1025), gui::field_state::disabled);
      });
  fill_new_job(s, dir / "rutile.fou");
  s.then([] {
     // The grid is laid out for two atoms; the third row is locked.
     const gui::grid_rec* g = gui::grid(118, 1007);
     // Two atoms still give three rows, the spare one read-only. A failed ASSERT in a lambda
     // leaves just that lambda, and the script goes on. rows and cells count from 0 here, row
     // first, unlike the script's cell steps.
     ASSERT_EQ(g->rows(), 3);
     EXPECT_EQ(g->row_labels[0], "Atom 1");
     EXPECT_EQ(g->row_labels[1], "Atom 2");
     EXPECT_TRUE(g->cells[2][0].read_only);
     EXPECT_FALSE(g->cells[1][0].read_only);
     // The code typed on page 102 has not reached this name yet. In a job opened from j.inp the
     // same field shows j.pks.
     EXPECT_EQ(gui::get_text(109, 1123), "codefil.pks");
     EXPECT_EQ(gui::get_state(105, 1122), gui::field_state::enabled);
     EXPECT_EQ(gui::get_state(115, 1130), gui::field_state::enabled);
   })
      .button(dlg, 1)
      .pick_file(dir / "rutile")  // the save chooser: ".inp" is added
      .then([&] {
        EXPECT_EQ(gui::status_text(0, 2), "File: rutile.inp");
        EXPECT_TRUE(enabled(cmd::popup_edit));
        EXPECT_TRUE(enabled(cmd::edit_cell));
        EXPECT_TRUE(enabled(cmd::popup_calc));
        EXPECT_TRUE(enabled(cmd::calc_dunsil));
      })
      .command(cmd::quit);
  // Everything queued above happens inside this call, which returns after the quit command. The
  // lambdas hold references to locals of the test, so those must live until then.
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  // The save chooser proposed the code's name.
  ASSERT_EQ(s.choosers().size(), 2u);
  // Choosers are recorded in the order they opened: 0 is the reflections file picked on page 115,
  // 1 the save after OK.
  EXPECT_EQ(s.choosers()[1].request.title, "Save Input Data");
  EXPECT_TRUE(s.choosers()[1].request.save);
  ASSERT_EQ(s.choosers()[1].request.filters.size(), 1u);
  EXPECT_EQ(s.choosers()[1].request.filters[0].description, "Fourier Input File");
  EXPECT_EQ(s.choosers()[1].request.filters[0].patterns, "*.inp");
  EXPECT_EQ(s.choosers()[0].request.title, "Load Reflections File");
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.fou");
  // Just the file name is compared, since the proposal may carry a folder in front.
  EXPECT_EQ(fs::path(s.choosers()[1].request.initial).filename(), "rutile.inp");

  const auto& j = job;
  EXPECT_EQ(j.job_title, "Rutile by hand");
  EXPECT_EQ(j.code_name, "rutile");
  EXPECT_EQ(j.binary_wanted, 1);
  EXPECT_FLOAT_EQ(j.job_cell.cell_lengths[2], 2.959f);
  EXPECT_EQ(j.job_spg_symbol, "P 42/M N M");
  EXPECT_EQ(j.fou_type, 1);
  EXPECT_EQ(j.ngrid, (std::array<int, 3>{32, 32, 24}));
  ASSERT_EQ(j.job_atoms.natoms, 2);
  EXPECT_EQ(j.job_atoms(2).label.trimmed(), "O");
  EXPECT_FLOAT_EQ(j.job_atoms(2).x[0], 0.3053f);
  // Column 6 of the atoms grid is biso; column 5 is the occupancy.
  EXPECT_FLOAT_EQ(j.job_atoms(2).biso, 0.6f);
  // No step typed these columns: they are what the reflections page offers for a new job, h k l fo
  // fc si ph in columns 1 to 7.
  EXPECT_EQ(j.col_pos, (std::array<int, 9>{1, 2, 3, 4, 5, 6, 7, 0, 0}));
  EXPECT_EQ(j.n_peaks, 5);
  // Just the distance box was checked, which gives 2; with the atoms box checked too it would be
  // 3.
  EXPECT_EQ(j.list_mode, 2);
  EXPECT_FLOAT_EQ(j.dmax, 2.5f);
  EXPECT_EQ(j.job_modified, 0);  // a new job is not "modified"
  const auto lines = read_lines(dir / "rutile.inp");
  ASSERT_GT(lines.size(), 20u);
  EXPECT_EQ(lines[1].substr(0, 22), " Title  Rutile by hand");
  EXPECT_EQ(lines[7].substr(0, 16), " Spgr P 42/M N M");
  // Searched for rather than indexed, because the line's position depends on the blocks before it.
  // The chooser returned a full path, but the name is written relative to the control file's
  // folder, here the bare name.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " File fou rutile.fou"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Grid   32  32  24"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " Scan      5"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " List dist   1.500  2.500"), lines.end());
}

// OK with a bad page shows its message and keeps the dialog open; the title
// and the pages before it are already in the job.
TEST_F(dialog_run, a_bad_page_keeps_the_dialog_open_until_it_is_mended) {
  struct row {
    const char* name;
    // spoil breaks one field of a dialog that was filled correctly, and mend restores it. Both
    // turn to the page first, so that the field is in front whichever page was left open.
    std::function<void(script&)> spoil, mend;
    const char* message;
  };
  const row rows[] = {
      {"blank code", [](script& s) { s.tab(dlg, tabs, 102).type(102, 1028, ""); },
       [](script& s) { s.tab(dlg, tabs, 102).type(102, 1028, "rutile"); },
       "Some fields are undefined on Data File Dialog"},
      {"blank cell length", [](script& s) { s.tab(dlg, tabs, 103).type(103, 1009, ""); },
       [](script& s) { s.tab(dlg, tabs, 103).type(103, 1009, "4.594"); }, "Some fields are undefined on Cell parameters"},
      {"a cell length out of range", [](script& s) { s.tab(dlg, tabs, 103).type(103, 1009, "250"); },
       [](script& s) { s.tab(dlg, tabs, 103).type(103, 1009, "4.594"); }, "Some fields are undefined on Cell parameters"},
      {"a number no setting has", [](script& s) { s.tab(dlg, tabs, 104).type(104, 1020, "0"); },
       [](script& s) { s.tab(dlg, tabs, 104).type(104, 1020, "136"); }, "The SpaceGroup Information is undefined"},
      {"a blank grid value", [](script& s) { s.tab(dlg, tabs, 106).type(106, 1026, ""); },
       [](script& s) { s.tab(dlg, tabs, 106).type(106, 1026, "32"); }, "Some fields on Fourier FFT are undefined"},
      {"a blank atom label", [](script& s) { s.tab(dlg, tabs, 118).cell(118, 1007, 1, 2, ""); },
       [](script& s) { s.tab(dlg, tabs, 118).cell(118, 1007, 1, 2, "O"); },
       "Some fields on Atoms informations are undefined"},
      // Fo in column 5 with nothing in column 4: the Form line would close up.
      {"a skipped column", [](script& s) { s.tab(dlg, tabs, 115).type(115, 1134, "8"); },
       [](script& s) { s.tab(dlg, tabs, 115).type(115, 1134, "4"); },
       "Some fields are undefined on Reflections Information"},
      {"a column twice", [](script& s) { s.tab(dlg, tabs, 115).type(115, 1135, "4"); },
       [](script& s) { s.tab(dlg, tabs, 115).type(115, 1135, "5"); },
       "Some fields are undefined on Reflections Information"},
      {"no number of peaks", [](script& s) { s.tab(dlg, tabs, 109).type(109, 1030, ""); },
       [](script& s) { s.tab(dlg, tabs, 109).type(109, 1030, "5"); }, "Some fields are undefined on Peaks Dialog"},
      {"no distance", [](script& s) { s.tab(dlg, tabs, 105).type(105, 1119, "x"); },
       [](script& s) { s.tab(dlg, tabs, 105).type(105, 1119, "1.5"); },
       "Some fields are undefined on List Information"},
  };
  // The job is global and survives a run, so each row resets it and takes a new script; otherwise
  // values and boxes of the row before would count in this one.
  for (const auto& r : rows) {
    fresh_job();
    write_file(dir / "rutile.fou", "1 1 0 10 9 1 0\n");
    script s;
    s.command(cmd::file_new);
    fill_new_job(s, dir / "rutile.fou");
    r.spoil(s);
    s.button(dlg, 1)
        .answer(1, r.message)
        .then([&] {
          // The pointer is tested first because a closed dialog may have no record to look at.
          EXPECT_TRUE(gui::dialog(dlg) && gui::dialog(dlg)->shown) << r.name;
          EXPECT_EQ(job.job_title, "Rutile by hand") << r.name;
          // A refused page is told by a box alone. It leaves no error in the job, so the next OK
          // starts from a normal state.
          EXPECT_EQ(job.job_error, 0) << r.name;
        });
    r.mend(s);
    // With the field mended, OK passes the checks and goes on to the save chooser, which pick_file
    // answers.
    s.button(dlg, 1).pick_file(dir / "rutile.inp").command(cmd::quit);
    EXPECT_EQ(dunsolo::run_dunsolo(), 0) << r.name;
    EXPECT_TRUE(s.done()) << r.name;
    EXPECT_EQ(s.boxes().size(), 1u) << r.name;
    EXPECT_TRUE(fs::exists(dir / "rutile.inp")) << r.name;
    // Without this, the file of one row would satisfy the exists check of the next even if that
    // row saved nothing.
    fs::remove(dir / "rutile.inp");
  }
}

TEST_F(dialog_run, cancel_of_the_dialog_or_of_the_save_leaves_the_menus_as_they_were) {
  script s;
  // There are two ways out: Cancel in the dialog, and later OK followed by Cancel in the save
  // chooser. Both must set job_cancelled and leave the Edit menu greyed.
  s.command(cmd::file_new)
      .type(102, 1028, "x")
      .button(dlg, 2)
      .then([] {
        EXPECT_EQ(job.job_cancelled, 1);
        EXPECT_FALSE(gui::dialog_loaded(dlg));
        EXPECT_FALSE(enabled(cmd::popup_edit));
      })
      .command(cmd::file_new);
  // This runs at once, before any queued step is played, although it stands between them. The file
  // therefore exists when the chooser answer names it.
  write_file(dir / "x.fou", "1 1 0 10 9 1 0\n");
  fill_new_job(s, dir / "x.fou");
  s.tab(dlg, tabs, 102)
      .type(102, 1028, "x")
      .button(dlg, 1)
      .cancel()  // the save chooser
      .then([] {
        EXPECT_EQ(job.job_cancelled, 1);
        EXPECT_FALSE(enabled(cmd::popup_edit));
        EXPECT_FALSE(enabled(cmd::calc_dunsil));
        EXPECT_EQ(gui::status_text(0, 2), "");
      })
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  // fill_new_job typed "rutile" and the step after it "x", so the proposal shows that the last
  // code typed is used.
  EXPECT_EQ(fs::path(s.choosers().back().request.initial).filename(), "x.inp");
  EXPECT_FALSE(fs::exists(dir / "x.inp"));
}

// The space-group page: 612 settings in both lists, kept in step with each
// other and with the number; a Hall choice stores the Hermann-Mauguin symbol.
TEST_F(dialog_run, the_space_group_lists_stay_in_step) {
  // The table must be filled before the loop reads it. The test takes its expected rows from the
  // table rather than writing row numbers down.
  set_spgr_info();
  int first14 = 0, first230 = 0, row_hall = 0;
  for (int r = 1; r <= spgr_info_rows_count; ++r) {
    // The test on zero keeps the first row of each group. Typing a group number in the dialog
    // selects that row.
    if (!first14 && spgr_info(r).number == 14) first14 = r;
    if (!first230 && spgr_info(r).number == 230) first230 = r;
  }
  // A row other than the first of its group, so that a page falling back to the first setting
  // would be noticed. The ASSERT below makes sure it still belongs to group 14.
  row_hall = first14 + 2;  // another setting of group 14
  const std::string hm_hall(trim_right(spgr_info(row_hall).hm.view()));
  const std::string hm230(trim_right(spgr_info(first230).hm.view()));
  ASSERT_EQ(spgr_info(row_hall).number, 14);
  write_file(dir / "j.inp", "cell 5 6 7 90 100 90\nspgr p 1 21/c 1\nfile fou j.fou\n");
  script s;
  s.command(cmd::file_open)
      .pick_file(dir / "j.inp")
      .command(cmd::edit_space)
      .then([&] {
        EXPECT_EQ(gui::get_tab(dlg, tabs), 104);
        EXPECT_EQ(gui::get_items(104, 1017).size(), 612u);
        EXPECT_EQ(gui::get_items(104, 1018).size(), 612u);
        // Read from the file in lower case; found after conversion.
        EXPECT_EQ(gui::get_radio(104, 1021), 1022);
        EXPECT_EQ(gui::get_text(104, 1020), "14");
        // Both lists follow the order of the table, so one choice number stands for the same
        // setting in either and is also the row for spgr_info.
        EXPECT_EQ(gui::get_choice(104, 1017), gui::get_choice(104, 1018));
        EXPECT_EQ(spgr_info(gui::get_choice(104, 1017)).number, 14);
        // The chosen radio button decides which input is open: 1021 the number, 1022 the
        // Hermann-Mauguin list, 1023 the Hall list. The other two are greyed but still follow.
        EXPECT_EQ(gui::get_state(104, 1020), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(104, 1018), gui::field_state::disabled);
      })
      .radio(104, 1021)
      .type(104, 1020, "230")
      .then([&] {
        // 230 is turned into the first setting of that group, in both lists.
        EXPECT_EQ(gui::get_choice(104, 1017), first230);
        EXPECT_EQ(gui::get_choice(104, 1018), first230);
      })
      .radio(104, 1023)
      .choose(104, 1018, row_hall)
      .then([&] {
        // A choice in the Hall list moves the other list and writes the number back, 14 here.
        EXPECT_EQ(gui::get_choice(104, 1017), row_hall);
        EXPECT_EQ(gui::get_text(104, 1020), "14");
      })
      // Leaving the number field without a change keeps the list's setting.
      .radio(104, 1021)
      .focus(104, 1020, 1021)
      .then([&] { EXPECT_EQ(gui::get_choice(104, 1018), row_hall); })
      .radio(104, 1023)
      .button(dlg, 1)
      .then([&] {
        // The setting was picked by its Hall symbol, but the job keeps the Hermann-Mauguin one,
        // the form the Spgr line takes.
        EXPECT_EQ(job.job_spg_symbol, hm_hall);
        EXPECT_EQ(job.job_modified, 1);
        EXPECT_TRUE(enabled(cmd::file_save));
      })
      .command(cmd::edit_space)
      .radio(104, 1021)
      .type(104, 1020, "230")
      .button(dlg, 1)
      .then([&] { EXPECT_EQ(job.job_spg_symbol, hm230); })
      .command(cmd::quit)
      .answer(2, "Do you want to save the last modifications?");
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(dialog_run, a_symbol_no_setting_has_is_told_and_stores_nothing) {
  write_file(dir / "j.inp", "spgr x 9 9\nfile fou j.fou\n");
  script s;
  // The first box comes as the page is filled, when the symbol is looked up and not found. The
  // second comes from OK, because the choice is still 0. Cancel then leaves the job unmodified.
  s.command(cmd::file_open)
      .pick_file(dir / "j.inp")
      .command(cmd::edit_space)
      .answer(1, "Space Group was not determinated")
      .then([] {
        EXPECT_EQ(gui::get_choice(104, 1017), 0);
        EXPECT_EQ(job.job_error, 0);
      })
      .button(dlg, 1)
      .answer(1, "The SpaceGroup Information is undefined")
      .button(dlg, 2)
      .then([] {
        EXPECT_EQ(job.job_cancelled, 1);
        EXPECT_EQ(job.job_modified, 0);
      })
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

// The atoms page: a job with an atoms file opens on "Atoms in a file";
// "Not using atoms" and OK remove the file and any listed atoms.
TEST_F(dialog_run, the_atoms_page_by_its_source) {
  // The file names both listed atoms and an atoms file, so the page has to decide between them;
  // the file wins.
  write_file(dir / "j.inp", "spgr p 1\natom ti 0 0 0\natom o 0.3 0.3 0\nfile atom j.atm\nfile fou j.fou\n");
  script s;
  s.command(cmd::file_open)
      .pick_file(dir / "j.inp")
      .command(cmd::edit_atoms)
      .then([] {
        EXPECT_EQ(gui::get_tab(dlg, tabs), 118);
        // The three sources are 1003 for no atoms, 1004 for a file and 1005 for the list. The
        // fields of the sources not chosen are greyed.
        EXPECT_EQ(gui::get_radio(118, 1003), 1004);
        EXPECT_EQ(gui::get_text(118, 1006), "j.atm");
        EXPECT_EQ(gui::get_state(118, 1006), gui::field_state::enabled);
        EXPECT_EQ(gui::get_state(118, 1271), gui::field_state::enabled);
        EXPECT_EQ(gui::get_state(118, 1268), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(118, 1007), gui::field_state::disabled);
      })
      .button(118, 1271)  // Browse: the chooser starts in the job's folder
      .cancel()
      .then([&] { EXPECT_EQ(gui::get_text(118, 1006), "j.atm"); })
      .radio(118, 1005)
      .then([] {
        EXPECT_EQ(gui::get_state(118, 1268), gui::field_state::enabled);
        EXPECT_EQ(gui::get_state(118, 1006), gui::field_state::disabled);
      })
      .type(118, 1268, "4")
      .then([] {
        const gui::grid_rec* g = gui::grid(118, 1007);
        // Typing the count lays the grid out again at once; four atoms give four rows. A count of
        // 0 greys the grid.
        ASSERT_EQ(g->rows(), 4);
        EXPECT_EQ(g->row_labels[3], "Atom 4");
        EXPECT_EQ(gui::get_state(118, 1007), gui::field_state::enabled);
      })
      .type(118, 1268, "0")
      .then([] { EXPECT_EQ(gui::get_state(118, 1007), gui::field_state::disabled); })
      .radio(118, 1003)
      .button(dlg, 1)
      .then([] {
        // Both sources are cleared, not just the one that was shown, so the listed atoms do not
        // come back when the file name goes.
        EXPECT_TRUE(job.atm_name.empty());
        EXPECT_EQ(job.job_atoms.natoms, 0);
        EXPECT_FALSE(enabled(cmd::plot));
      })
      .command(cmd::quit)
      .answer(2, "Do you want to save the last modifications?");
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  // The last chooser is the one Browse opened. It starts in the job's folder with no file name
  // proposed, hence the bare slash at the end.
  const auto& browse = s.choosers().back();
  EXPECT_EQ(browse.request.title, "Load Atoms File");
  EXPECT_EQ(browse.request.initial, dir.path() + "/");
  EXPECT_EQ(browse.request.filters[0].patterns, "*.atm");
}

// Each Edit command turns the dialog to its page, filled from the job.
TEST_F(dialog_run, each_edit_command_opens_its_page) {
  // Each page gets values that differ from those of an empty job, so a page that was not filled
  // from the job shows up below.
  write_file(dir / "j.inp",
             "title My map\ncell 5 6 7 90 100 90\nspgr p 1\natom ti 0.1 0.2 0.3 0.5\nfour diff\ngrid 10 12 14\n"
             "f000 3 2\nfile fou j.fou\nform h k l fo fc\nscan 9\nlist dist 1 2\nlist atom\n");
  const std::pair<int, int> rows[] = {{cmd::edit_title, 102},    {cmd::edit_datafile, 102}, {cmd::edit_cell, 103},
                                      {cmd::edit_space, 104},    {cmd::edit_atoms, 118},    {cmd::edit_listinfo, 105},
                                      {cmd::edit_fourier, 106},  {cmd::edit_reflec, 115},   {cmd::edit_search, 109}};
  script s;
  s.command(cmd::file_open).pick_file(dir / "j.inp");
  for (const auto& [c, page] : rows) {
    // The init-capture makes a copy: before C++20 a lambda cannot capture a structured binding by
    // name, and the step runs after the loop has moved on.
    s.command(c).then([page = page] {
      EXPECT_EQ(gui::get_tab(dlg, tabs), page);
      // The reader lowers the title, so "My map" comes back as "my map".
      EXPECT_EQ(gui::get_text(dlg, 1147), "my map");
      EXPECT_EQ(gui::get_text(102, 1028), "j");
      EXPECT_EQ(gui::get_text(103, 1009), "6.0000");
      EXPECT_EQ(gui::get_choice(106, 1016), 3);
      EXPECT_EQ(gui::get_radio(106, 1019), 1024);
      EXPECT_EQ(gui::get_text(106, 1027), "14");
      EXPECT_EQ(gui::get_radio(118, 1003), 1005);
      EXPECT_EQ(gui::get_text(118, 1268), "1");
      EXPECT_EQ(gui::get_cell_text(118, 1007, 1, 1), "ti");
      // Columns 2 to 4 hold 0.1, 0.2 and 0.3. Column 5 is the occupancy: 0.1 * 4 + 0.1 = 0.5. An
      // empty cell turns into -1 and fails.
      for (int c = 2; c <= 5; ++c)
        EXPECT_NEAR(gui::get_cell_real(118, 1007, c, 1).value_or(-1), 0.1 * (c - 1) + (c == 5 ? 0.1 : 0), 1e-6) << c;
      EXPECT_EQ(gui::get_state(118, 1006), gui::field_state::disabled);
      EXPECT_EQ(gui::get_text(115, 1050), "j.fou");
      EXPECT_EQ(gui::get_text(115, 1140), "0");
      EXPECT_TRUE(gui::get_check(109, 1031));
      EXPECT_EQ(gui::get_text(109, 1123), "j.pks");
      EXPECT_TRUE(gui::get_check(105, 1064));
      EXPECT_TRUE(gui::get_check(105, 1118));
    });
    // Cancel keeps the job as read, so the next command starts from the same values.
    s.button(dlg, 2);
  }
  // Search Peaks unchecked: no peaks.
  s.command(cmd::edit_search)
      .check(109, 1031, false)
      .then([] {
        EXPECT_EQ(gui::get_state(109, 1030), gui::field_state::disabled);
        // Without a search the peaks file name is a single blank, not an empty text.
        EXPECT_EQ(gui::get_text(109, 1123), " ");
      })
      .button(dlg, 1)
      .then([] {
        EXPECT_EQ(job.n_peaks, 0);
        EXPECT_EQ(job.scan_on, 0);
      })
      .command(cmd::quit)
      .answer(2, "Do you want to save the last modifications?");
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

// Editing the title keeps the loaded map's Plot; any other page greys it.
TEST_F(dialog_run, the_plot_stays_after_a_title_edit_only) {
  write_file(dir / "m.bin", small_map_file());
  // The rule goes by the command that opened the dialog, not by what was changed. The steps under
  // edit_title also fill in the code, space group, Fourier kind and reflections file that OK asks
  // for, and Plot stays. edit_cell followed by a bare OK greys it.
  script s;
  s.command(cmd::file_open)
      .pick_file(dir / "m.bin")
      .command(40033)
      .then([] {
        EXPECT_TRUE(enabled(cmd::plot));
        // A map alone is nothing Dunsil can be run on. The command comes on once OK has accepted a
        // filled-in job.
        EXPECT_FALSE(enabled(cmd::calc_dunsil));
      })
      .command(cmd::edit_title)
      .type(dlg, 1147, "New title")
      .type(102, 1028, "m")
      .tab(dlg, tabs, 104)
      .radio(104, 1021)
      .type(104, 1020, "1")
      .tab(dlg, tabs, 106)
      .choose(106, 1016, 1)
      .tab(dlg, tabs, 115)
      .type(115, 1050, "m.fou")
      .button(dlg, 1)
      .then([] {
        EXPECT_EQ(job.job_title, "New title");
        EXPECT_TRUE(enabled(cmd::plot));
        EXPECT_TRUE(enabled(cmd::calc_dunsil));
        EXPECT_TRUE(enabled(cmd::file_save));
      })
      .command(cmd::edit_cell)
      .button(dlg, 1)
      .then([] { EXPECT_FALSE(enabled(cmd::plot)); });
  // Every other Edit command greys it too (the map held stands for a loaded one).
  for (int c : {cmd::edit_datafile, cmd::edit_space, cmd::edit_atoms, cmd::edit_listinfo, cmd::edit_fourier,
                cmd::edit_reflec, cmd::edit_search}) {
    // The step before has greyed Plot, so it is switched on again by hand; otherwise the check
    // would pass without the command doing anything. The command is captured by value because the
    // loop is over when the steps run.
    s.then([] { gui::command_enable(cmd::plot, true); })
        .command(c)
        .button(dlg, 1)
        .then([c] { EXPECT_FALSE(enabled(cmd::plot)) << c; });
  }
  s.command(cmd::quit)
      .answer(2, "Do you want to save the last modifications?");
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
}

// Open with the chooser's answers: the job's folder, code, name and kind.
TEST_F(dialog_run, open_classifies_the_chosen_file) {
  const std::string work = dir / "work";
  write_file(work + "/quartz.inp", quartz_inp());
  write_file(work + "/a.b.INP", quartz_inp());
  script s;
  s.command(cmd::file_open)
      .pick_file(work + "/quartz.inp")
      .then([&] {
        // Opening a file also moves the process into its folder, which is what lets the job's bare
        // file names resolve.
        EXPECT_EQ(job.work_dir, work);
        EXPECT_EQ(job.code_name, "quartz");
        EXPECT_EQ(job.inp_name, "quartz.inp");
        EXPECT_EQ(job.file_kind, 0);
        EXPECT_EQ(kit::os::cwd(), work);
        EXPECT_EQ(job.job_spg_symbol, "P 31 2 1");
        EXPECT_EQ(gui::status_text(0, 2), "File: quartz.inp");
        EXPECT_TRUE(enabled(cmd::calc_dunsil));
        EXPECT_TRUE(enabled(cmd::popup_edit));
        EXPECT_FALSE(enabled(cmd::plot));
      })
      // Two dots: the kind is the last extension, in any case.
      .command(cmd::file_open)
      .pick_file(work + "/a.b.INP")
      .then([] {
        EXPECT_EQ(job.job_error, 0);
        EXPECT_EQ(job.inp_name, "a.b.INP");
        // The code stops at the first dot while the kind comes from the last extension, so a.b.INP
        // has code "a" and is still read as a control file.
        EXPECT_EQ(job.code_name, "a");
        EXPECT_EQ(job.file_kind, 0);
      })
      // A name without extension is looked for with ".inp".
      .command(cmd::file_open)
      .pick_file(work + "/quartz")
      .then([] {
        EXPECT_EQ(job.job_error, 0);
        EXPECT_EQ(job.inp_name, "quartz.inp");
        EXPECT_EQ(job.code_name, "quartz");
        EXPECT_EQ(job.job_title, "quartz test");
      })
      .command(cmd::file_open)
      .pick_file(work + "/gone.inp")
      .answer(1, "Not Found the Input Control File")
      .then([] {
        // A file that is not found clears the job's names, but the status line keeps the file
        // shown before.
        EXPECT_TRUE(job.inp_name.empty());
        EXPECT_TRUE(job.code_name.empty());
        EXPECT_TRUE(job.refl_name.empty());  // the earlier job's names are gone too
        EXPECT_EQ(job.work_dir, kit::os::cwd());
        EXPECT_EQ(gui::status_text(0, 2), "File: quartz.inp");  // unchanged
      })
      // A cancelled Open keeps the working directory.
      .then([&] { job.work_dir = work; })
      .command(cmd::file_open)
      .cancel()
      .then([&] {
        // Cancel sets the flag and touches nothing else checked here. The folder was put back by
        // hand just before, since the failed Open had changed it.
        EXPECT_EQ(job.job_cancelled, 1);
        EXPECT_EQ(job.work_dir, work);
      })
      .command(cmd::file_open)
      .cancel()
      .command(cmd::quit);
  EXPECT_EQ(dunsolo::run_dunsolo(), 0);
  EXPECT_TRUE(s.done());
  // The next chooser starts in the kept folder.
  EXPECT_EQ(s.choosers().back().request.initial, work + "/");
  EXPECT_EQ(s.choosers()[0].request.title, "Load Input File");
}

// Save: a cancelled reflections chooser ends the save; names far from the
// control file's folder that Dunsil could not read whole refuse it.
TEST_F(dialog_run, save_refuses_what_dunsil_could_not_read) {
  script s;
  // This test calls fourier_filesave directly, without run_dunsolo, so it has to start the
  // interface itself. Each chooser answer must be queued before the call that opens the chooser.
  ASSERT_TRUE(gui::start(dunsolo_resources()));
  job.code_name = "j";
  job.file_kind = 0;
  job.inp_name = "j.inp";
  // The job names no reflections file yet, so after the save name a second chooser asks for one.
  // Cancelling that must end the save before anything is written.
  s.pick_file(dir / "j.inp").cancel();
  dunsolo::fourier_filesave();
  EXPECT_EQ(job.job_cancelled, 1);
  EXPECT_FALSE(fs::exists(dir / "j.inp"));

  // A reflections file in a folder beside the control file's is written
  // relative to it.
  job.refl_name = dir / "data/refl.fou";
  s.pick_file(dir / "jobs/j.inp");
  fs::create_directories(dir / "jobs");
  dunsolo::fourier_filesave();
  EXPECT_EQ(job.job_error, 0);
  const auto lines = read_lines(dir / "jobs/j.inp");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " File fou ../data/refl.fou"), lines.end());
  // The save moves the job's folder to that of the control file. The next part depends on it,
  // because relative names are taken from there.
  EXPECT_EQ(job.work_dir, dir / "jobs");
  EXPECT_EQ(job.inp_name, "j.inp");

  // The job's own names (relative to its folder) follow it into another one.
  job.refl_name = "../data/refl.fou";
  job.atm_name = "model.atm";
  s.pick_file(dir / "other/j.inp");
  fs::create_directories(dir / "other/deeper");
  // The working directory is set apart from both the old and the new folder. A name resolved
  // against it instead of the job's folder would come out wrong: ../data/refl.fou would point into
  // other/data.
  kit::os::change_dir(dir / "other/deeper");
  dunsolo::fourier_filesave();
  EXPECT_EQ(job.job_error, 0);
  const auto moved = read_lines(dir / "other/j.inp");
  EXPECT_NE(std::find(moved.begin(), moved.end(), " File fou ../data/refl.fou"), moved.end());
  // The name is padded to 150 characters and "../jobs/model.atm" has 17.
  EXPECT_NE(std::find(moved.begin(), moved.end(), " File atom ../jobs/model.atm" + std::string(150 - 17, ' ')),
            moved.end());
  // The job's own names are rewritten along with the file. The reflections name reads the same
  // because jobs and other lie side by side; the atoms name gains ../jobs/.
  EXPECT_EQ(job.refl_name, "../data/refl.fou");
  EXPECT_EQ(job.atm_name, "../jobs/model.atm");
  EXPECT_EQ(job.work_dir, dir / "other");
  // With the atoms name gone, the refusal below can come from the reflections name alone.
  job.atm_name.clear();

  // The file name has 84 characters, and even relative to jobs it needs "../data/" in front, 92 in
  // all. The save is refused with a box and no control file is left behind.
  job.refl_name = dir / ("data/" + std::string(80, 'r') + ".fou");
  s.pick_file(dir / "jobs/k.inp").answer(1, "too long");
  dunsolo::fourier_filesave();
  EXPECT_EQ(job.job_error, 1);
  EXPECT_FALSE(fs::exists(dir / "jobs/k.inp"));
  EXPECT_TRUE(s.done());
}

}  // namespace
