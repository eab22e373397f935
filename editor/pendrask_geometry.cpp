// Three sub-dialogs of the Patterns dialog for pattern p: Background
// Information (118), the excluded regions (119) and Pattern Diffraction
// Geometry (302) with the instrumental resolution function and the intensity
// corrections.
//
// Each reads every field first and stores only when all of them read and
// pass their checks; after a message the dialog stays open with the job as it
// was, so a Cancel then changes nothing. A radio, list, field or cell the user
// left alone keeps the job's value. In a new job the geometry dialog reads
// the resolution file chosen; when that read fails its error is shown and
// nothing is stored (not even what the file had filled in before the error).
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_patterns.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_profile_tables.inc"

constexpr int btn_browse = 1105;
constexpr std::string_view input_files_title = "Quorvel Input Files";

void set_state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

// ---- background ----
constexpr int dlg_background = 118, fld_bkpos = 1180, fld_window = 1112, fld_bkg_file = 1178;
constexpr int rad_fourier = 1174, rad_bkg_file = 1172;

// Nba carries both a mode and a count. From 2 up it means points and from -5 down splines,
// whatever the number: 12 gives the points radio, -7 the splines radio. The values from -4 to 1
// are looked up in the table.
int background_radio(int nba) {
  if (nba >= 2) return background_points_radio;
  if (nba <= -5) return background_splines_radio;
  return radio_of(background_radios, nba);
}

// Enables just the fields that belong to the selected mode. It is called once at opening and again
// after each change, so it sets both states and not only the enabled one.
void background_states(int radio) {
  set_state(dlg_background, fld_bkg_file, radio == rad_bkg_file);
  set_state(dlg_background, btn_browse, radio == rad_bkg_file);
  set_state(dlg_background, fld_window, radio == rad_fourier);
}

// ---- excluded regions ----
constexpr int dlg_regions = 119, fld_regions = 1181, grd_regions = 1182;
// 255 + 256 * 255 is 65535, the number the annealing dialog uses for the same colour.
constexpr int colour_yellow = 255 + 256 * 255;
constexpr std::string_view cells_undefined = "Cells are undefined. Please check it!";

// With 0 regions the grid is only disabled and its rows stay as they were; otherwise it is resized
// and the rows are labelled from 1.
void lay_out_regions(int n) {
  set_state(dlg_regions, grd_regions, n != 0);
  if (n == 0) return;
  gui::grid_rows(dlg_regions, grd_regions, n);
  for (int i = 1; i <= n; ++i) gui::grid_row_label(dlg_regions, grd_regions, i, "Region " + std::to_string(i));
}

// ---- geometry ----
constexpr int dlg_geometry = 302, pg_irf = 121, pg_corrections = 301;
constexpr int cmb_geometry = 1114, fld_irf_file = 1185, rad_no_irf = 1108, rad_tof_irf = 1298,
              rad_tof_d_irf = 1299;
constexpr int fld_sent0 = 1183, fld_rpolarz = 1095, lbl_rpolarz = 1184, fld_cthm = 1096, fld_mur = 1036,
              fld_asylim = 1037, cmb_absorption = 1109;
// Position in the geometry list counted from 1, so it belongs to geometry_of_option[4]; reordering
// that table would need this number changed too.
constexpr int synchrotron_option = 5;
// Both captions belong to the one field of Rpolarz, whose meaning depends on the geometry:
// polarisation for the synchrotron option, mosaic fraction for the others.
constexpr std::string_view mosaic_label = "Fraction of mosaic-crystal(transmission):";
constexpr std::string_view polarisation_label = "Polarisation factor (Synchroton):";
constexpr std::string_view irf_name_needed = "Filename for IRF is neccessary";

}  // namespace

// Shared by the Browse buttons of the background and geometry dialogs. Returns nullopt when the
// user cancels, so callers leave their name field untouched; an empty title falls back to
// input_files_title.
std::optional<std::string> browse_input_file(std::string_view filter, std::string_view ext,
                                             std::string_view initial, std::string_view title) {
  gui::file_request r;
  r.filters = gui::parse_filters(filter);
  r.title = title.empty() ? input_files_title : title;
  r.initial = initial;
  r.make_current = false;  // the job's names stay relative to the folder they were opened in
  const auto chosen = gui::choose_file(r);
  if (!chosen) return std::nullopt;
  std::string name = *chosen;
  // The extension is added only when split_data_file finds none: with ".irf", "bank1" becomes
  // "bank1.irf", while "bank1.dat" stays as chosen.
  if (!split_data_file(name).extension) name += ext;
  return name;
}

// Edits Nba, Bkpos and the Fourier window of pattern p. The reference pat points into the job
// itself, so each assignment through it takes effect at once and has to wait until the fields have
// been checked.
void dialog_background(int p) {
  pcr_pattern& pat = job.pattern(p);
  gui::load_dialog(dlg_background);
  shown_fields f(dlg_background);
  f.put_real(fld_bkpos, pat.Bkpos, "(f10.3)");
  f.put_real(fld_window, pat.fourier_window, "(f10.2)");
  shown_radios mode(dlg_background, background_radios[0].radio);
  mode.show(background_radio(pat.Nba));
  // Must follow mode.show, since the states are derived from the radio selected there.
  background_states(mode.selected());

  gui::show_dialog(dlg_background, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_background) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // The change is noted before the states are set, so that they follow the new selection and
      // mode.changed() can report it at OK.
      mode.note(m.v1, m.v2);
      background_states(mode.selected());
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_patbackground.htm");
      continue;
    }
    if (m.v1 == btn_browse) {
      // For choosing and viewing a name only: the job keeps no background file.
      if (const auto name = browse_input_file("Name of Background Data File|*.bac|", ".bac"))
        gui::put_text(dlg_background, fld_bkg_file, *name);
      continue;
    }
    if (m.v1 != 1) continue;
    const int radio = mode.selected();
    const auto bkpos = f.read_real(fld_bkpos, pat.Bkpos);
    // The window field is disabled outside the Fourier mode, so it is read only there; in the
    // other modes the job's own value stands in and the check below cannot fail on it.
    const auto window =
        radio == rad_fourier ? f.read_real(fld_window, pat.fourier_window) : std::optional<float>(pat.fourier_window);
    if (!bkpos || !window) {
      error_message(undefined_fields_text);
      continue;
    }
    pat.Bkpos = *bkpos;
    // A change of mode keeps a count that already fits: with Nba 12, going to splines and back to
    // points before OK leaves 12, whereas coming from Nba 0 gives background_points_default. A
    // radio without a table value leaves Nba as it is.
    if (mode.changed()) {
      if (radio == background_points_radio)
        pat.Nba = pat.Nba >= 2 ? pat.Nba : background_points_default;
      else if (radio == background_splines_radio)
        pat.Nba = pat.Nba <= -5 ? pat.Nba : background_splines_default;
      else if (const auto v = value_of(background_radios, radio))
        pat.Nba = *v;
    }
    // Needs no test of the mode: outside the Fourier mode this writes back the value the job
    // already had.
    pat.fourier_window = *window;
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_background);
}

void dialog_excludereg(int p) {
  pcr_pattern& pat = job.pattern(p);
  gui::load_dialog(dlg_regions);
  gui::put_colours(dlg_regions, fld_regions, -1, colour_yellow);
  gui::dialog_title(dlg_regions, "Exclude Regions: Pattern " + std::to_string(p));
  // Number of rows that can be filled from the list, which may differ from Nex: an Nex of -1 gives
  // 0 rows. The count field still shows Nex itself, so an untouched count is stored back
  // unaltered.
  const int n0 = std::clamp(pat.Nex, 0, static_cast<int>(pat.excluded.size()));
  shown_fields count(dlg_regions);
  count.put_integer(fld_regions, pat.Nex);
  lay_out_regions(n0);
  std::map<std::pair<int, int>, std::string> put;  // the text the dialog put into each cell
  for (int i = 1; i <= n0; ++i) {
    gui::put_cell_real(dlg_regions, grd_regions, 1, i, pat.excluded(i).low, "(f12.2)");
    gui::put_cell_real(dlg_regions, grd_regions, 2, i, pat.excluded(i).high, "(f12.2)");
    // Read back after the grid has formatted it, so the comparison at OK is between two texts of
    // the same cell and not between a number and its rounded form.
    put[{1, i}] = gui::get_cell_text(dlg_regions, grd_regions, 1, i);
    put[{2, i}] = gui::get_cell_text(dlg_regions, grd_regions, 2, i);
  }

  gui::show_dialog(dlg_regions, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_regions) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == fld_regions || m.v1 == fld_regions) {
        // While the count does not read, for instance when the field is empty during typing, the
        // grid is left as it is.
        if (const auto n = gui::get_integer(dlg_regions, fld_regions)) lay_out_regions(static_cast<int>(*n));
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_patexcludereg.htm");
      continue;
    }
    if (m.v1 != 1) continue;
    const auto n = count.read_integer(fld_regions, pat.Nex);
    if (!n) {
      error_message(undefined_fields_text);
      continue;
    }
    const int rows = count.unchanged(fld_regions) ? n0 : *n;
    std::array<excluded_region, max_excluded> limits{};
    bool ok = true;
    // Both loops stop at the first cell that does not read. The limits go into a separate array
    // meanwhile, so a bad cell in region 3 leaves regions 1 and 2 of the job unchanged.
    for (int i = 1; i <= rows && ok; ++i) {
      for (int col = 1; col <= 2 && ok; ++col) {
        float& v = col == 1 ? limits[i - 1].low : limits[i - 1].high;
        const auto it = put.find({col, i});
        // Same text as put at opening means an untouched cell, whose limit is taken from the job
        // at full precision: 10.123 is shown as 10.12 but stored again as 10.123. Cells of added
        // rows have no entry in the map and are read from the grid.
        if (it != put.end() && it->second == gui::get_cell_text(dlg_regions, grd_regions, col, i)) {
          v = col == 1 ? pat.excluded(i).low : pat.excluded(i).high;
          continue;
        }
        const auto c = gui::get_cell_real(dlg_regions, grd_regions, col, i);
        if (!c) ok = false;
        else v = static_cast<float>(*c);
      }
    }
    if (!ok) {
      error_message(cells_undefined);
      continue;
    }
    // First store of the dialog. When the count is lowered, entries beyond it are not cleared;
    // they just stop being counted by Nex.
    pat.Nex = *n;
    for (int i = 1; i <= rows; ++i) pat.excluded(i) = limits[i - 1];
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_regions);
}

// Edits the geometry of pattern p on one dialog with two pages, resolution and corrections. OK
// runs in a fixed order: read the fields, check them, take a snapshot, store the choices, read the
// resolution file if the job is new, then store the fields the user changed.
void dialog_geometry(int p) {
  pcr_pattern& pat = job.pattern(p);
  gui::load_dialog(dlg_geometry);
  gui::dialog_title(dlg_geometry, "Pattern Diffraction Geometry Information: Pattern " + std::to_string(p));
  // Fixed while the dialog is open, these decide which fields take part: Sent0 only with Uni 0,
  // the absorption list only with another Uni, and Cthm, muR, AsyLim and Rpolarz only with Cry 0.
  const bool cry0 = job.Cry == 0, two_theta = pat.Uni == 0;

  int geometry_option = 0;
  for (std::size_t i = 0; i < geometry_of_option.size(); ++i)
    if (geometry_of_option[i] == pat.Ilo) geometry_option = static_cast<int>(i) + 1;
  // An Ilo missing from the table still needs an item to show: the synchrotron one when Ins is 10,
  // else the first. That item is only a display choice, and the OK branch does not store it unless
  // the user picks from the list.
  if (geometry_option == 0) geometry_option = pat.Ins == 10 ? synchrotron_option : 1;
  gui::put_choice(dlg_geometry, cmb_geometry, geometry_option);
  bool geometry_chosen = false;

  // IRF
  shown_radios irf(pg_irf, rad_no_irf);
  irf.show(radio_of(resolution_radios, pat.Res));
  shown_fields irf_name(pg_irf);
  irf_name.put_text(fld_irf_file, resolution_file(p).trimmed());
  const auto irf_file_states = [&] {
    const bool on = irf.selected() != rad_no_irf;
    set_state(pg_irf, fld_irf_file, on);
    set_state(pg_irf, btn_browse, on);
  };
  irf_file_states();
  // Uni 0 rules out both of these radios. Otherwise Npr 9 leaves out rad_tof_d_irf and Npr 10
  // leaves out rad_tof_irf; with other profiles both stay available.
  if (two_theta) {
    set_state(pg_irf, rad_tof_irf, false);
    set_state(pg_irf, rad_tof_d_irf, false);
  } else {
    if (pat.Npr == 9) set_state(pg_irf, rad_tof_d_irf, false);
    if (pat.Npr == 10) set_state(pg_irf, rad_tof_irf, false);
  }

  // Corrections
  shown_radios cor(pg_corrections, correction_radios[0].radio);
  cor.show(radio_of(correction_radios, pat.Cor));
  shown_radios nor(pg_corrections, orientation_radios[0].radio);
  nor.show(radio_of(orientation_radios, pat.Nor));
  shown_fields f(pg_corrections);
  if (two_theta)
    f.put_real(fld_sent0, pat.Sent0, "(f8.3)");
  else
    set_state(pg_corrections, fld_sent0, false);
  // True exactly when the field is filled below. It is settled from the Ilo at opening and not
  // from a later choice in the list, so OK never reads a field that was not filled.
  const bool rpolarz_shown = cry0 && (pat.Ilo == 2 || pat.Ilo == 3);
  if (cry0) {
    if (pat.Ilo == 2) {
      f.put_real(fld_rpolarz, pat.Rpolarz, "(f9.4)");
    } else if (pat.Ilo == 3) {
      gui::put_text(pg_corrections, lbl_rpolarz, polarisation_label);
      f.put_real(fld_rpolarz, pat.Rpolarz);
    } else {
      set_state(pg_corrections, fld_rpolarz, false);
    }
    f.put_real(fld_cthm, pat.Cthm, "(f8.4)");
    f.put_real(fld_mur, pat.muR, "(f8.4)");
    f.put_real(fld_asylim, pat.AsyLim, "(f8.2)");
  } else {
    for (int c : {fld_rpolarz, fld_cthm, fld_mur, fld_asylim}) set_state(pg_corrections, c, false);
  }
  bool absorption_chosen = false;
  if (two_theta)
    set_state(pg_corrections, cmb_absorption, false);
  else if (pat.Iabscor >= 0 && pat.Iabscor <= 3)
    gui::put_choice(pg_corrections, cmb_absorption, pat.Iabscor + 1);
  // Read back from the control, so that an Iabscor outside 0 to 3, for which no item was put,
  // still has something to be compared with at OK.
  const int absorption_shown = gui::get_choice(pg_corrections, cmb_absorption);

  gui::show_dialog(dlg_geometry, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // Changes on the two pages pass this test too: the radios of pg_irf and pg_corrections are
    // noted below from messages whose source is the parent dialog.
    if (m.source != dlg_geometry) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      irf.note(m.v1, m.v2);
      cor.note(m.v1, m.v2);
      nor.note(m.v1, m.v2);
      irf_file_states();
      if (m.v1 == cmb_geometry && m.v2 == cmb_geometry) {
        geometry_chosen = true;
        if (cry0)
          gui::put_text(pg_corrections, lbl_rpolarz,
                        gui::get_choice(dlg_geometry, cmb_geometry) == synchrotron_option ? polarisation_label
                                                                                           : mosaic_label);
      }
      if (m.v1 == cmb_absorption && m.v2 == cmb_absorption) absorption_chosen = true;
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_patgeometry.htm");
      continue;
    }
    if (m.v1 == btn_browse) {
      if (const auto name = browse_input_file("Instrumental Resolution File|*.irf|", ".irf"))
        gui::put_text(pg_irf, fld_irf_file, *name);
      continue;
    }
    if (m.v1 != 1) continue;

    // OK: read and check everything first.
    const int geometry = gui::get_choice(dlg_geometry, cmb_geometry);
    const bool irf_on = irf.selected() != rad_no_irf;
    const std::string name =
        irf_name.unchanged(fld_irf_file) ? std::string(resolution_file(p).trimmed())
                                         : std::string(trim_both(gui::get_text(pg_irf, fld_irf_file)));
    // A value that does not apply to this job or unit is taken from the pattern instead of its
    // disabled field, so the common check below reports only fields the user can fill.
    const auto sent0 = two_theta ? f.read_real(fld_sent0, pat.Sent0) : std::optional<float>(pat.Sent0);
    const auto cthm = cry0 ? f.read_real(fld_cthm, pat.Cthm) : std::optional<float>(pat.Cthm);
    const auto mur = cry0 ? f.read_real(fld_mur, pat.muR) : std::optional<float>(pat.muR);
    const auto asylim = cry0 ? f.read_real(fld_asylim, pat.AsyLim) : std::optional<float>(pat.AsyLim);
    const auto rpolarz = rpolarz_shown ? f.read_real(fld_rpolarz, pat.Rpolarz) : std::optional<float>(pat.Rpolarz);
    if (!sent0 || !cthm || !mur || !asylim || !rpolarz) {
      error_message(undefined_fields_text);
      continue;
    }
    if (irf_on && name.empty()) {
      error_message(irf_name_needed);
      continue;
    }
    // Taken before the first store, so that a resolution file that fails to read also takes back
    // the geometry and resolution type set just below.
    const job_snapshot before = take_snapshot();
    if (geometry_chosen || geometry != geometry_option)
      if (geometry >= 1 && geometry <= static_cast<int>(geometry_of_option.size()))
        pat.Ilo = geometry_of_option[geometry - 1];
    if (irf.changed())
      if (const auto v = value_of(resolution_radios, irf.selected())) pat.Res = *v;
    // Choosing no resolution file leaves the stored name alone; only Res tells that it is not
    // used.
    if (irf_on) resolution_file(p) = name;
    // In a job read from a file only the name is stored here; the resolution file is read into the
    // pattern just for a new job.
    if (irf_on && win.new_job == 1) {
      // The file fills the pattern's instrument values; the phases' own
      // profile values of this pattern give way to it.
      error_flag = 0;
      // The flag and text are cleared first, so that the test after the read sees this read's
      // error and not one left from earlier.
      error_text = "";
      reset_irf_chain();
      read_irf(p);
      reset_irf_chain();
      if (error_flag != 0) {
        // The message is fetched before the job is restored and the flag cleared, the order
        // write_job keeps as well.
        const std::string why = library_error_text();
        restore_snapshot(before);
        error_flag = 0;
        error_message(why.empty() ? "The resolution file could not be read: " + name : why);
        // Back to the open dialog: the job is as it was before OK, while the controls keep what
        // the user entered for another try.
        continue;
      }
      // Runs over all max_phases slots and not just the phases in use, but touches only the values
      // of pattern p.
      for (int k = 1; k <= max_phases; ++k)
        for (int slot : irf_profile_slots) job.phase(k).pat(p).profile_value(slot) = 0.0f;
    }
    if (cor.changed())
      if (const auto v = value_of(correction_radios, cor.selected())) pat.Cor = *v;
    if (nor.changed())
      if (const auto v = value_of(orientation_radios, nor.selected())) pat.Nor = *v;
    // A field left alone is not written, so what the resolution file gave stays.
    if (two_theta && !f.unchanged(fld_sent0)) pat.Sent0 = *sent0;
    if (cry0) {
      if (!f.unchanged(fld_cthm)) pat.Cthm = *cthm;
      if (!f.unchanged(fld_mur)) pat.muR = *mur;
      if (!f.unchanged(fld_asylim)) pat.AsyLim = *asylim;
      if (rpolarz_shown && !f.unchanged(fld_rpolarz)) pat.Rpolarz = *rpolarz;
    }
    if (!two_theta) {
      const int a = gui::get_choice(pg_corrections, cmb_absorption);
      // Items 1 to 4 stand for Iabscor 0 to 3, so item 3 stores 2. With no pick and no difference
      // from the item shown, a value outside that range is kept.
      if ((absorption_chosen || a != absorption_shown) && a >= 1 && a <= 4) pat.Iabscor = a - 1;
    }
    break;
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_geometry);
}

}  // namespace pendrask
