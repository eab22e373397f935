// The Profile Data Information dialog (300) of the Patterns dialog: the data
// file and its format, the kind of data and the wavelengths, the scattering
// variable with the pattern's range, and the peak-shape function of pattern p.
//
// Nothing reaches the job before OK. OK reads every field first and stores
// only when all of them read; a field, radio group or list the user left
// alone keeps the job's value (a format Ins 15 that no radio shows, a step
// with more decimals than the field). The data-file name is split at the last
// dot of its file name, never at a dot in a folder name.
#include <array>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "chemistry/scattering_chemical_tables.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_patterns.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_profile_tables.inc"

constexpr int dlg_profile = 300, pg_file = 304, pg_kind = 303, pg_shape = 109;
constexpr int fld_file = 1099, btn_browse = 1105, rad_free_format = 1145;
constexpr int cmb_tube = 1207, fld_lambda1 = 1159, fld_lambda2 = 1160, fld_ratio = 1161;
constexpr int cmb_shape = 1107, rad_codefil = 1286, rad_global = 1288;
constexpr int rad_2theta = 1162, rad_tof = 1163, rad_energy = 1164;
constexpr int lbl_min = 1098, lbl_max = 1130, fld_min = 1165, fld_max = 1166, fld_step = 1167, fld_wdt = 1168,
              fld_psd = 1169;
// The fields that share one set of limits, which set_ranges changes together when the scattering
// variable changes.
constexpr int range_fields[] = {fld_min, fld_max, fld_step, fld_wdt, fld_psd};
// A position in the shape list, not a value of Npr; shape_of_option translates between the two.
constexpr int numerical_profile_option = 5;
constexpr double tube_match = 0.0001;
constexpr std::size_t file_field_length = 255;
constexpr std::string_view profile_filter = "Name of Profile Data|*.dat;*.csv;*.xrdml|";

void set_state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}


// The error_code form reports a failed lookup as false instead of throwing. A folder of that name
// does not count, nor does an empty path.
bool exists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// The tube list's option for a wavelength: the tube whose K-alpha1 lies
// within 0.0001 of it, 1 ("User Defined") when none does.
int tube_option(float lambda1) {
  // The table row i is option i + 2, because option 1 is taken and rows count from 0. The
  // difference is formed in double, and the extra 1e-7 lets a wavelength lying right at the
  // tolerance still match despite float rounding. The first matching row wins.
  for (int i = 0; i < xray_tube_rows_count; ++i)
    if (std::fabs(static_cast<double>(Xray_Tubes[i].kalpha1) - static_cast<double>(lambda1)) <= tube_match + 1e-7)
      return i + 2;
  return 1;
}

// Angles end at 360; a time of flight or an energy gets a limit so high that it hardly binds. Step
// and the other range fields take the same limits as the two ends.
void set_ranges(bool two_theta) {
  for (int c : range_fields) gui::range_real(pg_shape, c, 0.0, two_theta ? 360.0 : 1.0e16);
}

}  // namespace

std::string default_data_extension() {
  const std::string code(job_code.trimmed());
  // The order of the list is the precedence: with both a .dat and a .csv present, .dat is taken.
  for (const char* ext : {".dat", ".csv", ".xrdml"})
    if (exists(code + ext)) return ext;
  return {};
}

data_file_name split_data_file(std::string_view text) {
  const std::string t(trim_both(text));
  // Either slash ends a folder name. In "run.2/scan" the name starts at 6 and the only dot is at
  // 3, so the whole text is the name and there is no extension.
  const std::size_t name_start = t.find_last_of("/\\") == std::string::npos ? 0 : t.find_last_of("/\\") + 1;
  const std::size_t dot = t.rfind('.');
  if (dot == std::string::npos || dot < name_start) return {t, std::nullopt};
  // The dot goes with the extension: "a.b.xrdml" splits into "a.b" and ".xrdml", which just fills
  // the 6 characters.
  return {t.substr(0, dot), t.substr(dot, 6)};
}

// pat refers to the job's own pattern, so each assignment to it takes effect at once; they all
// stand after the check that every field was read. The shown_fields and shown_radios objects hold
// what was put on each page, and OK asks them what the user changed.
void dialog_profile(int p) {
  pcr_pattern& pat = job.pattern(p);
  gui::load_dialog(dlg_profile);
  gui::dialog_title(dlg_profile, "Profile Data Information: Pattern " + std::to_string(p));
  const std::string ext = default_data_extension();
  const bool cry0 = job.Cry == 0;

  // Data File / Format
  shown_fields file(pg_file);
  // In the single-pattern form the name comes from the job code and the extension found on disk;
  // otherwise from the name and extension stored for pattern p.
  std::string shown_name = job.single_pattern_form != 0 ? std::string(job_code.trimmed()) + ext
                                                        : std::string(data_file(p).trimmed()) +
                                                              std::string(data_ext(p).trimmed());
  if (shown_name.size() > file_field_length) shown_name.resize(file_field_length);
  file.put_text(fld_file, shown_name);
  std::string last_put = shown_name;
  shown_radios format(pg_file, rad_free_format);
  // Selected first so that the group has a radio on even when radio_of finds none for Ins and
  // returns 0.
  gui::put_radio(pg_file, rad_free_format);
  format.show(radio_of(format_radios, pat.Ins));

  // Refinement / Simulation
  shown_radios kind(pg_kind, kind_radios[0].radio);
  kind.show(radio_of(kind_radios, pat.Job));
  shown_fields waves(pg_kind);
  waves.put_real(fld_lambda1, pat.lambda1, "(f9.6)");
  waves.put_real(fld_lambda2, pat.Lambda2, "(f9.6)");
  waves.put_real(fld_ratio, std::fabs(pat.Ratio), "(f8.4)");
  gui::put_choice(pg_kind, cmb_tube, tube_option(pat.lambda1));
  // Read back after the put, so that later messages can tell a new choice from the option already
  // on show.
  int tube_shown = gui::get_choice(pg_kind, cmb_tube);
  const auto wavelengths_on = [&](bool on) {
    for (int c : {cmb_tube, fld_lambda1, fld_lambda2, fld_ratio}) set_state(pg_kind, c, on);
  };
  // The tube list and the wavelengths apply only to a pattern in 2theta with Cry 0; OK reads them
  // under the same two conditions.
  wavelengths_on(cry0 && pat.Uni == 0);

  // Pattern Calculation/Peak Shape
  shown_fields range(pg_shape);
  shown_radios variable(pg_shape, rad_2theta);
  // Changes labels, limits and the state of the PSD field only; the numbers in the range fields
  // are not converted to the new variable.
  const auto show_variable = [&](int radio) {
    const bool tt = radio == rad_2theta;
    set_ranges(tt);
    gui::put_text(pg_shape, lbl_min, tt ? "Theta_min:" : radio == rad_tof ? "TOF_min:" : "E_min:");
    gui::put_text(pg_shape, lbl_max, tt ? "Theta_max:" : radio == rad_tof ? "TOF_max:" : "E_max:");
    set_state(pg_shape, fld_psd, tt);
  };
  const int uni_radio = pat.Uni == 0 ? rad_2theta : pat.Uni == 1 ? rad_tof : pat.Uni == 2 ? rad_energy : 0;
  variable.show(uni_radio);
  // Run before the range values are put, so the fields already have the limits of the pattern's
  // variable when they are filled.
  show_variable(variable.selected());
  range.put_real(fld_psd, pat.PSD, "(f8.3)");
  range.put_real(fld_min, pat.Thmin, "(f11.4)");
  range.put_real(fld_max, pat.Thmax, "(f11.4)");
  range.put_real(fld_step, pat.Step, "(f11.4)");
  if (cry0)
    range.put_real(fld_wdt, pat.Wdt, "(f8.4)");
  else
    set_state(pg_shape, fld_wdt, false);
  set_state(pg_shape, rad_codefil, false);
  set_state(pg_shape, rad_global, false);
  int shape_option = 0;
  for (std::size_t i = 0; i < shape_of_option.size(); ++i)
    if (shape_of_option[i] == pat.Npr) shape_option = static_cast<int>(i) + 1;
  gui::put_choice(pg_shape, cmb_shape, shape_option != 0 ? shape_option : 1);
  const int shape_shown = gui::get_choice(pg_shape, cmb_shape);
  bool shape_chosen = false;
  if (pat.Npr == 8) {
    // A shape file named after the job code decides which of the two radios is on at opening.
    set_state(pg_shape, rad_codefil, true);
    set_state(pg_shape, rad_global, true);
    gui::put_radio(pg_shape, exists(std::string(job_code.trimmed()) + ".shp") ? rad_codefil : rad_global);
  }
  int variable_now = variable.selected();

  gui::show_dialog(dlg_profile, gui::show_mode::own_loop);
  // Switched on only after the controls are filled; the loop's handlers are meant for the user's
  // changes.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_profile) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      format.note(m.v1, m.v2);
      kind.note(m.v1, m.v2);
      variable.note(m.v1, m.v2);
      if (m.v1 == cmb_shape && m.v2 == cmb_shape) shape_chosen = true;
      if (m.v2 == cmb_shape) {
        const bool numerical = gui::get_choice(pg_shape, cmb_shape) == numerical_profile_option;
        set_state(pg_shape, rad_codefil, numerical);
        set_state(pg_shape, rad_global, numerical);
      }
      // Compared with the last variable seen, so that labels, limits and wavelength fields are
      // redone only on a real switch and not on each field message.
      if (variable.selected() != variable_now) {
        variable_now = variable.selected();
        show_variable(variable_now);
        wavelengths_on(variable_now == rad_2theta && cry0);
      }
      const int tube = gui::get_choice(pg_kind, cmb_tube);
      // Picking in the list itself refills the wavelengths even if the same tube is picked again;
      // a message that merely arrives at the list does so only when the option differs.
      if ((m.v1 == cmb_tube && m.v2 == cmb_tube) || (m.v2 == cmb_tube && tube != tube_shown)) {
        tube_shown = tube;
        // Options 2 to 8 are table rows 0 to 6. The values go straight to the controls and not
        // through waves, whose record stays that of the opening.
        if (tube >= 2 && tube <= 8) {
          gui::put_real(pg_kind, fld_lambda1, Xray_Tubes[tube - 2].kalpha1, "(f9.6)");
          gui::put_real(pg_kind, fld_lambda2, Xray_Tubes[tube - 2].kalpha2, "(f9.6)");
          gui::put_real(pg_kind, fld_ratio, 0.5, "(f8.4)");
        } else if (tube == 1) {
          // Going back to option 1 restores the job's wavelengths, which are still the old ones
          // because nothing is stored before OK.
          gui::put_real(pg_kind, fld_lambda1, pat.lambda1, "(f9.6)");
          gui::put_real(pg_kind, fld_lambda2, pat.Lambda2, "(f9.6)");
          gui::put_real(pg_kind, fld_ratio, std::fabs(pat.Ratio), "(f8.4)");
        }
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_patdatafile.htm");
      continue;
    }
    if (m.v1 == btn_browse) {
      // The file dialog starts from the last name put by the program or chosen here, not from text
      // typed since. Cancelling it leaves the field alone.
      auto name = browse_input_file(profile_filter, ext, last_put);
      if (!name) continue;
      if (name->size() > file_field_length) name->resize(file_field_length);
      gui::put_text(pg_file, fld_file, *name);
      last_put = *name;
      continue;
    }
    if (m.v1 != 1) continue;

    // OK: read all, then store all.
    const bool two_theta = variable.selected() == rad_2theta;
    const bool waves_read = cry0 && two_theta;
    // Preset with the job's values so that wavelengths which are not read still pass the check for
    // missing fields.
    std::optional<float> l1 = pat.lambda1, l2 = pat.Lambda2, ratio = pat.Ratio;
    if (waves_read) {
      l1 = waves.read_real(fld_lambda1, pat.lambda1);
      l2 = waves.read_real(fld_lambda2, pat.Lambda2);
      ratio = waves.read_real(fld_ratio, std::fabs(pat.Ratio));
    }
    // A field that is disabled for this variable is not read; its job value stands in for it.
    const auto psd = two_theta ? range.read_real(fld_psd, pat.PSD) : std::optional<float>(pat.PSD);
    const auto thmin = range.read_real(fld_min, pat.Thmin);
    const auto thmax = range.read_real(fld_max, pat.Thmax);
    const auto step = range.read_real(fld_step, pat.Step);
    const auto wdt = cry0 ? range.read_real(fld_wdt, pat.Wdt) : std::optional<float>(pat.Wdt);
    // One unreadable field refuses the whole OK before the first store, and the dialog stays open
    // with everything typed.
    if (!l1 || !l2 || !ratio || !psd || !thmin || !thmax || !step || !wdt) {
      error_message(undefined_fields_text);
      continue;
    }
    // An untouched name is not written back: in the single-pattern form it was made from the job
    // code and need not be what data_file(p) holds.
    if (!file.unchanged(fld_file)) {
      std::string typed = gui::get_text(pg_file, fld_file);
      if (typed.size() > file_field_length) typed.resize(file_field_length);
      const data_file_name n = split_data_file(typed);
      data_file(p) = n.name;
      // A name typed without a dot replaces the name alone; the stored extension stays.
      if (n.extension) data_ext(p) = *n.extension;
    }
    if (format.changed())
      if (const auto v = value_of(format_radios, format.selected())) pat.Ins = *v;
    if (kind.changed())
      if (const auto v = value_of(kind_radios, kind.selected())) pat.Job = *v;
    if (waves_read) {
      pat.lambda1 = *l1;
      pat.Lambda2 = *l2;
      pat.Ratio = *ratio;
    }
    // The reverse of the choice made at opening: 2theta is 0, TOF 1, energy 2. An untouched group
    // leaves Uni alone, also a value that has no radio.
    if (variable.changed()) pat.Uni = two_theta ? 0 : variable.selected() == rad_tof ? 1 : 2;
    if (two_theta) pat.PSD = *psd;
    pat.Thmin = *thmin;
    pat.Thmax = *thmax;
    pat.Step = *step;
    pat.Wdt = *wdt;
    const int shape = gui::get_choice(pg_shape, cmb_shape);
    // The bounds guard the table lookup, where option 1 is element 0.
    if ((shape_chosen || shape != shape_shown) && shape >= 1 && shape <= static_cast<int>(shape_of_option.size()))
      pat.Npr = shape_of_option[shape - 1];
    break;
  }
  // OK and Cancel both end here, so the messages are switched off again before the dialog goes,
  // whichever way it was closed.
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_profile);
}

}  // namespace pendrask
