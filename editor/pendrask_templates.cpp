// The Simple Calculation Template (Templates > "Simple Calculations ...", and
// after CIF -> PCR and INS -> PCR): a one-pattern, one-phase job for a plain
// pattern calculation with the radiation chosen and, optionally, an
// instrumental resolution file; after an import it shows the imported phase
// and gives the imported job the pattern settings instead.
//
// OK checks first and then builds: a resolution file named but blank or
// missing, or one the job library cannot read, is reported with the dialog
// left open and the job in memory as it was. A job built here has no job
// code until it is saved, so Save never writes over a control file unasked.
#include <array>
#include <string>
#include <string_view>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_patterns.h"
#include "editor/pendrask_templates.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_templates_tables.inc"

constexpr int dlg_sc = 213, tabs_sc = 1388, pg_cell = 252, pg_atoms = 259;
constexpr int rad_xray = 1377, rad_neutron = 1379, rad_tof = 1384;
constexpr int btn_ascii = 1456, btn_cif = 1452, btn_shelx = 1451;
constexpr int rad_default = 1245, rad_irf = 1450, fld_irf = 1370, btn_browse = 1105;
constexpr int grd_cell = 1372, fld_group = 1373, chk_magnetic = 1375, fld_operators = 1390, grd_operators = 1376;
constexpr int grd_atoms = 1374, grd_moments = 1395;
constexpr int colour_yellow = 255 + 256 * 255;
constexpr int labelled_atom_rows = 5;
constexpr std::size_t max_irf_name = 150;

constexpr std::string_view irf_needed = "Instrumental Resolution File is neccesary...";

void set_state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

void irf_states() {
  const bool on = gui::get_radio(dlg_sc, rad_default) == rad_irf;
  set_state(dlg_sc, fld_irf, on);
  set_state(dlg_sc, btn_browse, on);
}

bool on_cell_page(int ctl) {
  return ctl == grd_cell || ctl == fld_group || ctl == chk_magnetic || ctl == fld_operators || ctl == grd_operators;
}

// The operator grid shown for the count in the spin field.
void operator_grid() {
  const long n = gui::get_integer(pg_cell, fld_operators).value_or(0);
  set_state(pg_cell, grd_operators, n > 0);
  if (n > 0) gui::grid_rows(pg_cell, grd_operators, static_cast<int>(n));
}

// The new job of the template: one pattern, one phase contributing to it.
void new_job() {
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  init_val();
  job.phase(1).pat(1).contrib = 1;
  for (int p = 1; p <= max_patterns; ++p) data_file(p) = "";
  job.Pcr = 1;
  job.single_pattern_form = 1;
  job.NPATT = 1;
  job.Nph = 1;
  if (job.title.trimmed().empty()) job.title = "COMM";
  job_code = "";
}

// OK: false, after the message, when the dialog stays open (the job then as
// it was before).
bool build(bool imported) {
  const bool irf = gui::get_radio(dlg_sc, rad_default) == rad_irf;
  std::string name(trim_both(gui::get_text(dlg_sc, fld_irf)));
  if (irf && name.empty()) {
    error_message(irf_needed);
    return false;
  }
  if (irf && !kit::os::file_exists(name)) {
    error_message("The resolution file " + name + " cannot be read");
    return false;
  }
  const job_snapshot before = take_snapshot();
  const std::string code_before(job_code.view());
  if (!imported) new_job();
  pcr_pattern& pat = job.pattern(1);
  pat.Ls2 = 4;
  switch (gui::get_radio(dlg_sc, rad_xray)) {
    case rad_neutron: pat.Job = 3; break;
    case rad_tof:
      pat.Uni = 1;
      pat.Job = -3;
      break;
    default: pat.Job = 2; break;
  }
  if (irf) {
    resolution_file(1) = name;
    pat.Res = type_irf_file(name);
    if (pat.Res != 0) {
      error_flag = 0;
      error_text = "";
      reset_irf_chain();
      read_irf(1);
      reset_irf_chain();
      if (error_flag != 0) {
        const std::string why = library_error_text();
        restore_snapshot(before);
        job_code = code_before;
        error_flag = 0;
        error_message(why.empty() ? "The resolution file " + name + " cannot be read" : why);
        return false;
      }
      pcr_phase_pattern& pp = job.phase(1).pat(1);
      for (int slot : irf_profile_slots) pp.profile_value(slot) = 0.0f;
      if (pat.Res == 5) pp.Npr = 9;
      if (pat.Res == 6) pp.Npr = 10;
    }
  }
  pat.Prf = 3;
  win.new_job = 1;
  if (!imported) {
    win.pcr_saved = 0;
    clear_baseline();
  }
  return true;
}

}  // namespace

void show_importdata() {
  const pcr_phase& ph = job.phase(1);
  for (int c = 1; c <= 6; ++c)
    gui::put_cell_real(pg_cell, grd_cell, c, 1, ph.pat(1).pattern_cell(c), c <= 3 ? "(f11.6)" : "(f11.3)");
  gui::put_text(pg_cell, fld_group, ph.spg_symbol.trimmed());
  set_state(pg_cell, fld_operators, false);
  set_state(pg_cell, grd_operators, false);
  const int nat = ph.Nat < 0 ? 0 : ph.Nat;
  gui::grid_rows(pg_atoms, grd_atoms, nat);
  for (int j = 1; j <= nat; ++j) {
    const pcr_atom& a = job.atom(j);
    gui::put_cell_text(pg_atoms, grd_atoms, 1, j, trim_right(a.Atom.view()));
    gui::put_cell_text(pg_atoms, grd_atoms, 2, j, trim_right(a.Typ.view()));
    for (int k = 1; k <= 5; ++k) gui::put_cell_real(pg_atoms, grd_atoms, 2 + k, j, a.value(k), "(f10.5)");
  }
  set_state(pg_atoms, grd_moments, false);
}

void sc_template(std::string_view kind) {
  gui::load_dialog(dlg_sc);
  gui::put_colours(pg_cell, fld_operators, -1, colour_yellow);
  set_state(pg_cell, fld_operators, false);
  set_state(pg_cell, grd_operators, false);
  set_state(dlg_sc, fld_irf, false);
  set_state(dlg_sc, btn_browse, false);
  gui::grid_rows(pg_cell, grd_operators, template_grid_rows);
  gui::grid_rows(pg_atoms, grd_atoms, template_grid_rows);
  gui::grid_rows(pg_atoms, grd_moments, template_grid_rows);
  for (int r = 1; r <= labelled_atom_rows; ++r)
    gui::grid_row_label(pg_atoms, grd_atoms, r, "Atom #" + std::to_string(r));
  bool magnetic = false;
  bool imported = !kind.empty();
  if (imported) show_importdata();

  gui::show_dialog(dlg_sc, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_sc) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      const int ctl = m.v2;
      if (on_cell_page(ctl)) {
        gui::put_colours(pg_cell, fld_operators, -1, colour_yellow);
        if (ctl == chk_magnetic) {
          magnetic = gui::get_check(pg_cell, chk_magnetic);
          set_state(pg_cell, fld_operators, magnetic);
          if (magnetic) {
            operator_grid();
          } else {
            set_state(pg_cell, grd_operators, false);
          }
        } else if (ctl == fld_operators) {
          operator_grid();
        }
      } else if (ctl == grd_atoms || ctl == grd_moments) {
        set_state(pg_atoms, grd_moments, magnetic);
      } else {
        irf_states();
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == 1) {
      if (build(imported)) break;
    } else if (m.v1 == button_help) {
      open_help("dialog_template.htm");
    } else if (m.v1 == btn_browse) {
      if (auto chosen = browse_input_file("Name of Intrumental Resolution File|*.irf|", ".irf", "", "IRF Files"))
        gui::put_text(dlg_sc, fld_irf, chosen->substr(0, max_irf_name));
    } else if (m.v1 == btn_ascii || m.v1 == btn_cif || m.v1 == btn_shelx) {
      const bool read = m.v1 == btn_ascii ? convert_ascii2pcr() : m.v1 == btn_cif ? convert_cif2pcr() : convert_ins2pcr();
      if (read) {
        imported = true;
        show_importdata();
      }
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_sc);
}

}  // namespace pendrask
