// The resolution parameter dialogs: the diffractometer presets, free U, V,
// W, Z, and the Caglioti curve's parameters and range.
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
namespace cw = vexmira::fit_cw::cw_diffraction_pv;

// One row of the table: the text of its radio button, which also goes to the log, and the U, V and
// W it sets. The numbers in the text are for reading only.
struct preset {
  const char* label;
  float u, v, w;
};
// Preset 2's U is 0.015, whatever its label says.
constexpr preset presets[7] = {
    {"  conventionnal diffractometer (U=0.008; V=-0.008; W=0.009)", 0.008f, -0.008f, 0.009f},
    {"  INEL CPS120 (U=0.016; V=-0.01; W=0.008)", 0.015f, -0.01f, 0.008f},
    {"  synchrotron radiation (U=0.0; V=0.0; W=0.002)", 0.0f, 0.0f, 0.002f},
    {"  H75 (Tarnholt) l=2.343A (U=0.113; V=-0.208; W=0.223)", 0.113f, -0.208f, 0.223f},
    {"  H73 (Tarnholt) l=2.42A  (U=0.81 ; V=-0.28 ; W=0.08)", 0.81f, -0.28f, 0.08f},
    {"  8R5 (Tarnholt) l=1.225A (U=0.306; V=-0.468; W=0.236)", 0.306f, -0.468f, 0.236f},
    {"  J7E (Brenvik) l=1.59A  (U=0.086; V=-0.229; W=0.254)", 0.086f, -0.229f, 0.254f},
};
// This is the eighth choice, after the seven presets; it has no numbers of its own and opens the
// U, V, W, Z dialog instead.
constexpr const char* other_label = "  other diffractometer (enter your own U,V,W values)";

// The kind is left at the default of dialog_item, unlike in edit_item.
item text_item(const std::string& caption) {
  item t;
  t.caption = caption;
  return t;
}
item edit_item(float value) {
  item e;
  e.kind = item::edit;
  e.text = macros::transf_variable_text_formate(value);
  e.length = 16;
  return e;
}
// Only the space character is removed. A string of nothing but spaces gives an empty one, which is
// how the dialogs below recognise a blank field.
std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}
// Blank U, V, W, Z fields are "0.0"; all four exactly "0.0" make W "0.05".
void blank_widths(std::vector<item>& items, const int (&at)[4]) {
  // The comparison is on text, not on value: four blank fields become "0.0" and W then turns into
  // "0.05", but a single "0" or "0.00" among them prevents that.
  bool all_zero = true;
  for (int k : at) {
    if (trimmed(items[k].text).empty()) items[k].text = "0.0";
    all_zero = all_zero && trimmed(items[k].text) == "0.0";
  }
  // Place 2 of the list is the W field in each dialog that calls this, so a list of places must
  // keep the order U, V, W and then a fourth field.
  if (all_zero) items[at[2]].text = "0.05";
}
// Reads U, V, W, Z into the fitter, stopping at the first that does not read.
bool read_widths(const std::vector<item>& items, const int (&at)[4]) {
  // Elements 3 to 6 of the fitter's parameters are U, V, W and Z. Each is written as it is read,
  // whereas the plot's own copies below change only when all four have read.
  auto& pv = cw::job().cw_state.param_values;
  for (int m = 0; m < 4; ++m)
    if (!read_real_field(items[at[m]].text, pv[3 + m], true)) return false;
  auto& p = vexmira_params;
  p.u_inst = pv[3], p.v_inst = pv[4], p.w_inst = pv[5], p.z_inst = pv[6];
  return true;
}
}  // namespace

// Puts a 2theta range into a usable form: 10 - 120 stays, -200 - 200 becomes 0 - 179, and a
// reversed range or one narrower than a degree, such as 50 - 50.5, becomes the full 0 - 179. The
// limits are mended first, so the width test sees the corrected ones.
void resolution_range_rule(float& tmin, float& tmax) {
  if (tmin < -179) tmin = 0;
  if (tmax > 179) tmax = 179;
  if (tmin > tmax || tmax - tmin < 1) tmin = 0, tmax = 179;
}

void dialog_box_u_v_w() {
  auto& p = vexmira_params;
  // The items last for the whole run and take the stored values only at the first opening; later
  // openings show the texts as they were left. forget_kept_dialog_items does not reach this list.
  static std::vector<item> items;
  static const int at[4] = {3, 5, 7, 9};
  if (items.empty()) {
    items.push_back(text_item("Enter U,V,W,Z instrumental parameters:"));
    items.push_back(text_item("(Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W  + Z/cos(q))"));
    const float values[4] = {p.u_inst, p.v_inst, p.w_inst, p.z_inst};
    const char* names[4] = {"U:", "V:", "W:", "Z:"};
    for (int m = 0; m < 4; ++m) {
      items.push_back(text_item(names[m]));
      items.push_back(edit_item(values[m]));
    }
    add_ok_cancel(items);
  }
  // Items: two texts, then each label before its field (fields at `at`).
  const int code = kit::rw::dialog_box(items, "Instrumental resolutions:");
  // This runs before the button is tested, so the filled-in texts stay in the list even after
  // Cancel.
  blank_widths(items, at);
  p.dialog_ok = 0;
  if (code != 1) return;
  // When a field does not read, dialog_ok stays 0, so the caller sees the same result as after
  // Cancel.
  if (!read_widths(items, at)) return;
  p.dialog_ok = 1;
}

// Sets the resolution from a preset or from values typed by the user, and notes the choice for the
// current pattern: 1 to 7 for a preset, 8 for typed values, 0 for none.
void dialog_box_diffractometer() {
  auto& p = vexmira_params;
  static std::vector<item> items;
  // The radio buttons are mixed with headings and empty texts, so their places are noted as they
  // are added: 1, 2, 3, 6, 7, 8, 9 and 11. Entry k belongs to choice k + 1.
  static std::vector<int> radio_at;
  if (items.empty()) {
    item g;
    g.kind = item::group;
    g.caption = "X-Rays powder diffractometer:";
    items.push_back(g);
    auto radio = [&](const char* label, bool on, bool start) {
      item r;
      r.kind = item::radio;
      r.caption = label;
      r.on = on;
      r.group_start = start;
      // The size before the item is added is the index it will get, so this line must come before
      // the push.
      radio_at.push_back(static_cast<int>(items.size()));
      items.push_back(r);
    };
    for (int k = 0; k < 3; ++k) radio(presets[k].label, k == 0, k == 0);
    items.push_back(text_item(""));
    items.push_back(text_item("Neutron powder diffractometer:"));
    for (int k = 3; k < 7; ++k) radio(presets[k].label, false, false);
    items.push_back(text_item(""));
    radio(other_label, false, false);
    items.push_back(text_item(""));
    add_ok_cancel(items);
  }
  const int c = p.current_pattern;
  auto set_choice = [&](int v) {
    // The array counts from 1, and a current pattern outside it is passed over without storing
    // anything.
    if (c >= 1 && c <= p.my_diffracto.size()) p.my_diffracto(c) = v;
  };
  // The choice is cleared before the dialog opens, so Cancel leaves the pattern with no
  // diffractometer chosen, whatever it had before.
  set_choice(0);
  if (kit::rw::dialog_box(items, "Select your diffractometer:") != 1) return;
  int choice = 0;
  for (int k = 0; k < 8 && choice == 0; ++k)
    if (items[static_cast<std::size_t>(radio_at[k])].on) choice = k + 1;
  auto& pv = cw::job().cw_state.param_values;
  const char* label = nullptr;
  if (choice >= 1 && choice <= 7) {
    // Choices count from 1 and the table from 0: choice 2 takes presets[1], with U = 0.015.
    const preset& s = presets[choice - 1];
    pv[3] = s.u, pv[4] = s.v, pv[5] = s.w;
    label = s.label;
  } else if (choice == 8) {
    dialog_box_u_v_w();
    // The second dialog reports through dialog_ok. If it was cancelled or a field did not read,
    // the choice falls back to 0, and nothing is logged.
    choice = p.dialog_ok != 0 ? 8 : 0;
    label = other_label;
  }
  set_choice(choice);
  if (choice != 0 && p.log_file_on != 0) {
    write_log_file(std::string(" => diffractometer: ") + label);
    write_log_file("    => instrumental resolution parameters: ");
    // The values are logged from the fitter's parameters, which both ways have filled, so the same
    // lines serve a preset and typed values.
    write_log_file(macros::line_of(ffmt("(a,f10.5)", "                 U:", pv[3])));
    write_log_file(macros::line_of(ffmt("(a,f10.5)", "                 V:", pv[4])));
    write_log_file(macros::line_of(ffmt("(a,f10.5)", "                 W:", pv[5])));
  }
}

// The range arrives in tmin and tmax and goes back through them; the caller may use it as a new
// range only when dialog_ok is 1.
void dialog_box_caglioti_params(float& tmin, float& tmax) {
  auto& p = vexmira_params;
  static std::vector<item> items;
  static const int at[4] = {3, 5, 7, 9};
  if (items.empty()) {
    const auto& j = cw::job();
    const auto& pv = j.cw_state.param_values;
    const auto& codes = j.cw_state.param_codes;
    // Values of the fitter are shown only when all four of its codes are non-zero; one zero code
    // brings back the stored parameters and the caller's range for all six fields.
    const bool fitter = codes[3] != 0 && codes[4] != 0 && codes[5] != 0 && codes[6] != 0;
    const float values[6] = {fitter ? pv[3] : p.u_inst, fitter ? pv[4] : p.v_inst, fitter ? pv[5] : p.w_inst,
                             fitter ? pv[6] : p.z_inst, fitter ? j.xmin : tmin, fitter ? j.xmax : tmax};
    items.push_back(text_item("Enter U,V,W,Z  instrumental parameters:"));
    items.push_back(text_item("[Modified Caglioti formula: (FWHM)2 = U.tg2(q) + V.tg(q) + W +Z/cos(q)]"));
    const char* names[6] = {"U:", "V:", "W:", "Z:", "2theta_min (deg.):", "2theta_max (deg.):"};
    for (int m = 0; m < 6; ++m) {
      items.push_back(text_item(names[m]));
      items.push_back(edit_item(values[m]));
    }
    add_ok_cancel(items);
  }
  const int code = kit::rw::dialog_box(items, "Instrumental resolutions:");
  blank_widths(items, at);
  // The fields are the odd items from 3 on, so the two limits are items 11 and 13. Blank limits
  // stand for the full range, 0 to 179.
  if (trimmed(items[11].text).empty()) items[11].text = "0.0";
  if (trimmed(items[13].text).empty()) items[13].text = "179";
  p.dialog_ok = 0;
  if (code != 1) return;
  if (!read_widths(items, at)) return;
  if (!read_real_field(items[11].text, tmin, true) || !read_real_field(items[13].text, tmax, true)) return;
  // The rule is applied to the numbers only: the kept fields still show what was typed, while the
  // caller gets the corrected range.
  resolution_range_rule(tmin, tmax);
  p.dialog_ok = 1;
}

// Six parameters and a range are asked for under two sets of names. Unlike the dialogs above, this
// one reads into the plot's parameters and leaves the fitter's alone.
void dialog_box_irf_hg_hl(float& tmin, float& tmax, int type) {
  auto& p = vexmira_params;
  static std::vector<item> items;
  // Items: three texts, then each label before its field.
  static const int at[4] = {4, 6, 8, 10};
  if (items.empty()) {
    items.push_back(text_item("Enter IRF parameters:"));
    if (type == -1) {
      items.push_back(text_item("  FWHM** = U.tan**2(theta) + V.tan(theta) + W"));
      items.push_back(text_item("  ETA    = Eta0 + X.2theta + Y.2theta**"));
    } else {
      items.push_back(text_item("  HG**2 = U.tan**2(theta) + V.tan(theta) + W"));
      items.push_back(text_item("  HL    = X.tan(theta) + Y/cos(theta) + Z"));
    }
    static const char* const type1[6] = {"U:", "V:", "W:", "X:", "Y:", "Z:"};
    static const char* const type_m1[6] = {"U:", "V:", "W:", "Eta0:", "X:", "Y:"};
    // The places are shared by both forms. For type -1 the last three parameters are named Eta0, X
    // and Y, so Eta0 is held in x_inst, X in y_inst and Y in z_inst.
    const float values[8] = {p.u_inst, p.v_inst, p.w_inst, p.x_inst, p.y_inst, p.z_inst, tmin, tmax};
    for (int m = 0; m < 8; ++m) {
      items.push_back(text_item(m >= 6 ? (m == 6 ? "2theta_min (deg.):" : "2theta_max (deg.):")
                                       : (type == -1 ? type_m1[m] : type1[m])));
      items.push_back(edit_item(values[m]));
    }
    add_ok_cancel(items);
  }
  const int code = kit::rw::dialog_box(items, "Instrumental resolution:");
  // The fourth field looked at here is X or Eta0, not Z: W becomes "0.05" when U, V, W and that
  // field are all "0.0".
  blank_widths(items, at);
  if (trimmed(items[16].text).empty()) items[16].text = "0.0";
  if (trimmed(items[18].text).empty()) items[18].text = "179";
  p.dialog_ok = 0;
  if (code != 1) return;
  float* const fields[6] = {&p.u_inst, &p.v_inst, &p.w_inst, &p.x_inst, &p.y_inst, &p.z_inst};
  for (int m = 0; m < 6; ++m)
    if (!read_real_field(items[static_cast<std::size_t>(4 + 2 * m)].text, *fields[m], true)) return;
  if (!read_real_field(items[16].text, tmin, true) || !read_real_field(items[18].text, tmax, true)) return;
  resolution_range_rule(tmin, tmax);
  p.dialog_ok = 1;
}

// Asks for the 2theta range alone, with the same blank values and the same range rule as the
// dialogs above; no resolution parameter is read or changed.
void dialog_box_irf_ireso_4(float& tmin, float& tmax) {
  auto& p = vexmira_params;
  static std::vector<item> items;
  if (items.empty()) {
    items.push_back(text_item("Enter 2theta limits for IRF calculation:"));
    items.push_back(text_item("2theta_min (deg.):"));
    items.push_back(edit_item(tmin));
    items.push_back(text_item("2theta_max (deg.):"));
    items.push_back(edit_item(tmax));
    add_ok_cancel(items);
  }
  const int code = kit::rw::dialog_box(items, "Instrumental resolution:");
  if (trimmed(items[2].text).empty()) items[2].text = "0.0";
  if (trimmed(items[4].text).empty()) items[4].text = "179";
  p.dialog_ok = 0;
  if (code != 1) return;
  // The limits are read in order, and the upper one is tried only if the lower one reads. The
  // range rule therefore works on two fresh values.
  if (!read_real_field(items[2].text, tmin, true) || !read_real_field(items[4].text, tmax, true)) return;
  resolution_range_rule(tmin, tmax);
  p.dialog_ok = 1;
}

}  // namespace vexmira::dialogs
