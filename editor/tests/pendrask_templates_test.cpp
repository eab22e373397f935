// The Simple Calculation Template on the scripted model: the new job of each
// radiation, a resolution file of each kind (none, kind 0, kind 5 and 6, one
// the library refuses), what OK refuses with the dialog open and the job as it
// was, the pages after an import (shown only, not taken), the magnetic
// controls, Browse and Help.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "editor/pendrask_par_win.h"
#include "editor/pendrask_patterns.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using pendrask_test::write_text;
using script = kit::model::script;

constexpr int template_cmd = 40018, cif_cmd = 40015, save_cmd = 40008, exit_cmd = 40005;
constexpr int dlg = 213, pg_cell = 252, pg_atoms = 259;
constexpr int rad_xray = 1377, rad_neutron = 1379, rad_tof = 1384, rad_irf = 1450, fld_irf = 1370, browse = 1105;
constexpr int btn_cif = 1452;

bool enabled(int d, int ctl) { return gui::get_state(d, ctl) == gui::field_state::enabled; }

const char* const tof5_irf =
    "Bank ireso 5\n!       JOBT\nJOBT TOFC\nTWOTH      150.00000\nD2TOF     7000.00000      -1.50000\n"
    "SIGMA       10.00000       5.00000       1.00000\n";
const char* const tof6_irf = "Bank ireso 6\nJOBT TOFC\nD2TOF     6000.00000\n";

const char* const small_cif = R"(data_t
_publ_section_title 'Rock salt'
_cell_length_a 5.64
_cell_length_b 5.64
_cell_length_c 5.64
_cell_angle_alpha 90
_cell_angle_beta 90
_cell_angle_gamma 90
_symmetry_space_group_name_H-M 'F m -3 m'
loop_
_atom_site_label
_atom_site_type_symbol
_atom_site_fract_x
_atom_site_fract_y
_atom_site_fract_z
_atom_site_U_iso_or_equiv
Na1 Na 0 0 0 0.01
Cl1 Cl 0.5 0.5 0.5 0.012
)";

class sc_template : public pendrask_session {
 protected:
  // No job in memory at start-up (an earlier test's job is not carried over).
  void SetUp() override {
    pendrask_session::SetUp();
    job.NPATT = 0;
    job.Nph = 0;
    job.title = "";  // nor its title, which a template keeps
  }
  // Opens the template from the menu (after a job file, when given), runs the
  // steps, saves under a name asked for when OK built a job (ok), and exits.
  // The built phase has no space group yet: Save names it and writes nothing
  // (its name is asked again); given one (as the Phases dialog would), the job
  // saves.
  void run_template(const std::function<void(script&)>& steps, bool ok, const std::vector<std::string>& args = {}) {
    std::filesystem::remove(dir + "/built.pcr");
    script s;
    s.command(template_cmd);
    steps(s);
    std::size_t shown = 0;
    s.then([&] {
      snap = pendrask::take_snapshot();
      code = std::string(job_code.trimmed());
      res_file = std::string(resolution_file(1).trimmed());
      new_job = pendrask::win.new_job;
      job_enabled = gui::command(40008).enabled;
      shown = s.boxes().size();
    });
    if (ok)
      s.command(save_cmd)
          .pick_file(dir + "/built.pcr")
          .answer(1, "The job is not saved: Phase 1 has no space group symbol")
          .then([this] {
            EXPECT_FALSE(std::filesystem::exists(dir + "/built.pcr"));
            EXPECT_EQ(std::string(job_code.trimmed()), "");
            job.phase(1).spg_symbol = "P 1";
          })
          .command(save_cmd)
          .pick_file(dir + "/built.pcr");
    s.command(exit_cmd);
    EXPECT_EQ(run(s, args), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    for (std::size_t k = 0; k < s.boxes().size() && (!ok || k < shown); ++k) boxes.push_back(s.boxes()[k].request.text);
    helps = s.helps();
  }
  pendrask::job_snapshot snap;
  const pcr_job& left() const { return pendrask::snapshot_job(snap); }
  std::string code, res_file;
  int new_job = 0;
  bool job_enabled = false;
  std::vector<std::string> boxes, helps;
};

TEST_F(sc_template, each_radiation_builds_a_one_pattern_one_phase_job) {
  struct row {
    int radio, job, uni;
  };
  for (const row r : {row{rad_xray, 2, 0}, row{rad_neutron, 3, 0}, row{rad_tof, -3, 1}}) {
    SCOPED_TRACE(r.radio);
    boxes.clear();
    run_template([&](script& s) { s.radio(dlg, r.radio).button(dlg, 1); }, true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(left().NPATT, 1);
    EXPECT_EQ(left().Nph, 1);
    EXPECT_EQ(left().Pcr, 1);
    EXPECT_EQ(left().single_pattern_form, 1);
    EXPECT_EQ(left().phase(1).pat(1).contrib, 1);
    EXPECT_EQ(left().pattern(1).Job, r.job);
    EXPECT_EQ(left().pattern(1).Uni, r.uni);
    EXPECT_EQ(left().pattern(1).Ls2, 4);
    EXPECT_EQ(left().pattern(1).Prf, 3);
    EXPECT_EQ(left().pattern(1).Res, 0);
    EXPECT_EQ(std::string(left().title.trimmed()), "COMM");
    EXPECT_EQ(code, "");  // blank until saved: Save asked for a name
    EXPECT_EQ(new_job, 1);
    EXPECT_TRUE(job_enabled);  // the follow-up enabled the job commands
    // Saved under the name asked for (its phase has no cell or group yet:
    // the Phases dialog gives them).
    EXPECT_NE(pendrask_test::file_text("built.pcr").find("COMM"), std::string::npos);
  }
}

// A job read before: its title stays, its job code does not (Save then asks
// and does not write over the file read).
TEST_F(sc_template, the_title_of_the_job_before_stays_and_its_file_is_not_written_over) {
  make_job([] { job.title = "My own title"; });
  write("job.pcr");
  const std::string before = pendrask_test::file_text("job.pcr");
  run_template([](script& s) { s.button(dlg, 1); }, true, {"job.pcr"});
  EXPECT_EQ(std::string(left().title.trimmed()), "My own title");
  EXPECT_EQ(code, "");
  EXPECT_EQ(pendrask_test::file_text("job.pcr"), before);
}

TEST_F(sc_template, a_resolution_file_of_kind_5_or_6_sets_the_profile_and_clears_its_values) {
  struct row {
    const char* file;
    const char* text;
    int res, npr;
  };
  for (const row r : {row{"t5.irf", tof5_irf, 5, 9}, row{"t6.irf", tof6_irf, 6, 10}}) {
    SCOPED_TRACE(r.file);
    boxes.clear();
    write_text(r.file, r.text);
    run_template(
        [&](script& s) {
          s.radio(dlg, rad_tof)
              .radio(dlg, rad_irf)
              .then([] {
                EXPECT_TRUE(enabled(dlg, fld_irf));
                EXPECT_TRUE(enabled(dlg, browse));
              })
              .type(dlg, fld_irf, std::string("  ") + r.file)
              .button(dlg, 1);
        },
        true);
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(res_file, r.file);
    EXPECT_EQ(left().pattern(1).Res, r.res);
    EXPECT_EQ(left().pattern(1).Uni, 1);
    EXPECT_EQ(left().pattern(1).Job, -3);
    EXPECT_EQ(left().phase(1).pat(1).Npr, r.npr);
    for (int slot : pendrask::irf_profile_slots) EXPECT_EQ(left().phase(1).pat(1).profile_value(slot), 0.0f) << slot;
    if (r.res == 5) {
      EXPECT_FLOAT_EQ(left().pattern(1).Dtt1_i, 7000.0f);
      EXPECT_FLOAT_EQ(left().pattern(1).TwoThetaBank, 150.0f);
      EXPECT_FLOAT_EQ(const_cast<pcr_job&>(left()).pattern(1).Sig2_i(), 10.0f);
    }
  }
}

// A file whose title carries no kind: its name is stored, Res 0, nothing read.
TEST_F(sc_template, a_resolution_file_without_a_kind_is_named_and_not_read) {
  write_text("plain.irf", "No kind here\nWAVE 9.9 9.9 0.5\n");
  run_template([](script& s) { s.radio(dlg, rad_irf).type(dlg, fld_irf, "plain.irf").button(dlg, 1); }, true);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(res_file, "plain.irf");
  EXPECT_EQ(left().pattern(1).Res, 0);
  EXPECT_NE(left().pattern(1).lambda1, 9.9f);
  EXPECT_EQ(left().pattern(1).Prf, 3);
}

// What OK refuses: the dialog stays open, the job as it was, then Cancel.
TEST_F(sc_template, ok_refuses_a_blank_missing_or_unreadable_resolution_file) {
  write_text("bad.irf", "Broken ireso 1\nWAVE 1.54 x 0.5\n");
  make_job([] { job.NCY = 42; });
  write("job.pcr");
  run_template(
      [](script& s) {
        s.radio(dlg, rad_irf)
            .button(dlg, 1)
            .answer(1, "Instrumental Resolution File is neccesary...")
            .type(dlg, fld_irf, "missing.irf")
            .button(dlg, 1)
            .answer(1, "missing.irf")
            .type(dlg, fld_irf, "bad.irf")
            .button(dlg, 1)
            .answer(1, "bad.irf")
            .then([] {
              EXPECT_TRUE(gui::dialog(dlg)->shown);
              EXPECT_EQ(job.NCY, 42);  // the job read, not a new one
              EXPECT_EQ(job.pattern(1).Res, 0);
              EXPECT_EQ(std::string(resolution_file(1).trimmed()), "");
            })
            .button(dlg, 2);
      },
      false, {"job.pcr"});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(code, "job");
  EXPECT_EQ(left().NCY, 42);
}

TEST_F(sc_template, after_an_import_the_pages_show_the_phase_and_ok_keeps_it) {
  write_text("nacl.cif", small_cif);
  script s;
  s.command(cif_cmd)
      .pick_file(dir + "/nacl.cif")
      .then([] {
        EXPECT_EQ(gui::get_cell_text(pg_cell, 1372, 1, 1), "5.640000");
        EXPECT_EQ(gui::get_cell_text(pg_cell, 1372, 4, 1), "90.000");
        EXPECT_EQ(gui::get_text(pg_cell, 1373), "F M -3 M");
        EXPECT_EQ(gui::grid_row_count(pg_atoms, 1374), 2);
        EXPECT_EQ(gui::get_cell_text(pg_atoms, 1374, 1, 2), "Cl1");
        EXPECT_EQ(gui::get_cell_text(pg_atoms, 1374, 2, 2), "Cl");
        EXPECT_EQ(gui::get_cell_text(pg_atoms, 1374, 3, 2), "0.50000");
        EXPECT_FALSE(enabled(pg_cell, 1390));
        EXPECT_FALSE(enabled(pg_atoms, 1395));
      })
      .cell(pg_cell, 1372, 1, 1, "9.0")  // shown only: not taken
      .radio(dlg, rad_neutron)
      .button(dlg, 1)
      .then([] {
        EXPECT_FLOAT_EQ(job.phase(1).pat(1).pattern_cell(1), 5.64f);
        EXPECT_EQ(job.phase(1).Nat, 2);
        EXPECT_EQ(std::string(job.atom(2).Atom.trimmed()), "Cl1");
        EXPECT_EQ(std::string(job.title.trimmed()), "COMM Rock salt");
        EXPECT_EQ(job.pattern(1).Job, 3);
        EXPECT_EQ(job.pattern(1).Ls2, 4);
      })
      // The import inside the template, then Cancel: the imported job stays.
      .command(40006)
      .answer(2, "Save the changes")
      .command(template_cmd)
      .button(dlg, btn_cif)
      .pick_file(dir + "/nacl.cif")
      .then([] { EXPECT_EQ(gui::get_text(pg_cell, 1373), "F M -3 M"); })
      .button(dlg, 2)
      .then([] {
        EXPECT_EQ(job.phase(1).Nat, 2);
        EXPECT_EQ(job.NPATT, 1);
      })
      .command(exit_cmd)
      .answer(2, "Save the changes");
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
}

TEST_F(sc_template, the_magnetic_box_and_the_operator_count_open_the_grids) {
  run_template(
      [](script& s) {
        s.then([] {
           EXPECT_FALSE(enabled(pg_cell, 1390));
           EXPECT_FALSE(enabled(pg_cell, 1376));
           EXPECT_EQ(gui::dialog(pg_cell)->find(1390)->bg, 255 + 256 * 255);
           EXPECT_EQ(gui::grid(pg_atoms, 1374)->row_labels.at(4), "Atom #5");
           for (int g : {1374, 1395}) EXPECT_EQ(gui::grid_row_count(pg_atoms, g), 100);
           EXPECT_EQ(gui::grid_row_count(pg_cell, 1376), 100);
         })
            .check(pg_cell, 1375, true)
            .then([] {
              EXPECT_TRUE(enabled(pg_cell, 1390));
              EXPECT_FALSE(enabled(pg_cell, 1376));  // no operators yet
            })
            .type(pg_cell, 1390, "3")
            .then([] {
              EXPECT_TRUE(enabled(pg_cell, 1376));
              EXPECT_EQ(gui::grid_row_count(pg_cell, 1376), 3);
            })
            .tab(dlg, 1388, pg_atoms)
            .cell(pg_atoms, 1374, 1, 1, "Fe")
            .then([] { EXPECT_TRUE(enabled(pg_atoms, 1395)); })
            .tab(dlg, 1388, pg_cell)
            .type(pg_cell, 1390, "0")
            .then([] { EXPECT_FALSE(enabled(pg_cell, 1376)); })
            .check(pg_cell, 1375, false)
            .then([] { EXPECT_FALSE(enabled(pg_cell, 1390)); })
            .tab(dlg, 1388, pg_atoms)
            .cell(pg_atoms, 1374, 1, 1, "Co")
            .then([] { EXPECT_FALSE(enabled(pg_atoms, 1395)); })
            .then([] { gui::user_button(dlg, 9); })  // the help request
            .button(dlg, 2);
      },
      false);
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_EQ(helps[0], dir + "/pendrask_htman/dialog_template.htm");
}

TEST_F(sc_template, browse_names_the_resolution_file) {
  struct row {
    std::string chosen, shown;
  };
  const row rows[] = {{"/d/inst", "/d/inst.irf"}, {"/d/run.v2/inst", "/d/run.v2/inst.irf"}, {"/d/inst.res", "/d/inst.res"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.chosen);
    run_template(
        [&](script& s) {
          s.radio(dlg, rad_irf)
              .button(dlg, browse)
              .pick_file(r.chosen)
              .then([&] { EXPECT_EQ(gui::get_text(dlg, fld_irf), r.shown); })
              .button(dlg, browse)
              .cancel()
              .then([&] { EXPECT_EQ(gui::get_text(dlg, fld_irf), r.shown); })  // a cancel keeps the name
              .radio(dlg, 1245)
              .then([] { EXPECT_FALSE(enabled(dlg, fld_irf)); })
              .button(dlg, 2);
        },
        false);
  }
}

}  // namespace
