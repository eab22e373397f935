// The start-value dialog of a constant-wavelength fit on the plot.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/fit_cw/cwl_profile_fitting.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::fit_cw {

namespace {
namespace cw = cw_diffraction_pv;
using item = kit::rw::dialog_item;

// Takes the parameter number as listed in the header, counted from 1. It returns a reference, so
// reading a field into pv(k) changes the job at once.
float& pv(int k) { return cw::job().cw_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return cw::job().cw_state.param_codes[static_cast<std::size_t>(k - 1)]; }

using builder = fit_dialog_builder;

// The peaks kept move up with their four values and codes; two clicks a peak.
void keep_rows(const std::vector<bool>& keep) {
  auto& p = vexmira_params;
  // The count must follow the rows, because the rows beyond it still hold old values. Three kept
  // peaks give a click_count of 8.
  p.fit_peak_count = keep_peak_rows(cw::job().cw_state, keep, 4, cw::peak_param);
  p.click_count = 2 * p.fit_peak_count + 2;
}
}  // namespace

// Prepares the start values, builds the box, then acts on how it was closed: 1 is OK, 2 is Cancel,
// 3 is the resolution file button, and any other result asks for more peaks. Only OK takes over
// the fields.
void cwl_dialog_box_ostrel_parameters() {
  auto& p = vexmira_params;
  auto& j = cw::job();
  // The peak count as the box is built. Field and box positions below depend on it, so it must
  // stay fixed even when peaks are dropped later.
  const int N = p.fit_peak_count;
  // Must be set before any peak parameter is touched, since peak_param counts from n_bkg: with 2
  // points the first peak starts at parameter 12.
  j.n_bkg = 2;
  if (p.irf_loaded == 0) pv(4) = pv(5) = 0, code(4) = code(5) = 0;
  pv(7) = 0, code(7) = 0;
  if (p.ireso != -1) pv(9) = 0;
  code(9) = 0;
  if (pv(8) < 0.0001f) pv(8) = 0.0001f, code(8) = 0;
  // A count of 0 is replaced by 30 on opening, though the user may still enter 0.
  if (j.cw_conditions.cycle_count == 0) j.cw_conditions.cycle_count = 30;
  if (pv(1) < 1.0e-6f) pv(1) = p.lambda_ratio;
  // Before a first fit the box proposes which parameters to refine. Afterwards the ticks show the
  // stored codes, apart from those cleared above.
  const bool fresh = p.fit_done == 0;

  builder b;
  // The builder numbers edits and checks in the order they are added, and the OK branch finds them
  // by that number alone. Adding or moving a field here means changing the reading order and box
  // numbers there.
  b.text("Xmin:"), b.edit(j.xmin), b.text("Xmax:"), b.edit(j.xmax);
  b.text("lambda1 (\xc3\x85):"), b.edit(p.lambda1), b.text("lambda2 (\xc3\x85):"), b.edit(p.lambda2);
  b.text("I(Ka2)/I(Ka1) ratio:"), b.edit(pv(1)), b.check(code(1) != 0);
  b.text("Left background:"), b.edit(pv(10)), b.check(fresh || code(10) != 0);
  b.text("Right background:"), b.edit(pv(11)), b.check(fresh || code(11) != 0);
  b.text("Asymmetry (S_L):"), b.edit(pv(2)), b.check(code(2) != 0);
  b.text("Asymmetry (D_L):"), b.edit(pv(3)), b.check(code(3) != 0);
  b.text("U:"), b.edit(pv(4)), b.check(code(4) != 0);
  b.text("V:"), b.edit(pv(5)), b.check(code(5) != 0);
  // W is proposed only with several peaks. For a single peak, W and its own width shift would move
  // the same width, so the shift is ticked instead.
  b.text("W:"), b.edit(pv(6)), b.check(code(6) != 0 || (fresh && N > 1 && p.ireso == 0));
  b.text("Z:"), b.edit(pv(7)), b.check(code(7) != 0);
  b.text("Eta0:"), b.edit(pv(8)), b.check(code(8) != 0 || (fresh && p.ireso != -1));
  b.text("X:"), b.edit(pv(9)), b.check(code(9) != 0);
  b.text(" Peak"), b.text(" Position"), b.text(" Intensity"), b.text(" Shift FWHM"), b.text(" Shift eta");
  for (int i = 1; i <= N; ++i) {
    const int k = cw::peak_param(i);
    b.text(std::to_string(i));
    for (int m = 0; m < 4; ++m) {
      b.edit(pv(k + m));
      const bool forced = fresh && (m < 2 || (m == 2 && N == 1));
      b.check(code(k + m) != 0 || forced);
    }
  }
  b.text("Number of cycles:"), b.edit(static_cast<float>(j.cw_conditions.cycle_count));
  b.button(item::ok, "OK");
  b.button(item::cancel, "Cancel");
  b.button(item::button, "Add peak(s)");
  const int load_irf = b.button(item::button, "Load IRF file");
  // The keep boxes follow 11 general boxes and 4 per peak: with 3 peaks they start at 23.
  const int first_keep = static_cast<int>(b.checks.size());
  for (int i = 1; i <= N; ++i) b.check(false);
  // The three radio buttons are pushed one after another, so radio0 + 1 is the .IRF choice and
  // radio0 + 2 the .IPC choice.
  const int radio0 = static_cast<int>(b.items.size());
  const char* radios[3] = {"no .IRF/.IPC output file", "Create .IRF file", "Create .IPC file"};
  for (int r = 0; r < 3; ++r) {
    item it;
    it.kind = item::radio;
    it.caption = radios[r];
    it.group_start = r == 0;
    it.on = r == 0 ? (p.irf_output == 0 && p.ipc_output == 0) : r == 1 ? p.irf_output != 0 : p.ipc_output != 0;
    b.items.push_back(it);
  }

  int result = kit::rw::dialog_box(b.items, "Starting parameters for CWL data profile fitting procedure");
  // The button's control number depends on its place in the list, so it is looked up and turned
  // into the fixed code 3.
  if (result == kit::rw::item_control(b.items, static_cast<std::size_t>(load_irf))) result = 3;
  auto& items = b.items;
  auto edit_text = [&](int e) -> std::string& { return items[static_cast<std::size_t>(b.edits[static_cast<std::size_t>(e)])].text; };
  auto checked = [&](int c) { return items[static_cast<std::size_t>(b.checks[static_cast<std::size_t>(c)])].on; };

  if (result == 1) {
    // Emptied fields become zeros before any is read, so clearing a field is a way to enter 0.
    for (std::size_t e = 0; e < b.edits.size(); ++e)
      if (std::string(trim_right(edit_text(static_cast<int>(e)))).find_first_not_of(' ') == std::string::npos)
        edit_text(static_cast<int>(e)) = "0.0";
    // Counts the fields as they are read, so each read call must come in the order the fields were
    // built. Field 4 is the ratio, and the first peak's position is field 15.
    int e = 0;
    // A field that does not read ends the dialog: the earlier fields stay
    // stored, the flags and the closing steps are left.
    auto read = [&](float& v) { return dialogs::read_real_field(edit_text(e++), v, true); };
    if (!read(j.xmin) || !read(j.xmax)) return;
    // The two background points always sit at the ends of the range just entered.
    j.bkg_pos(1) = j.xmin, j.bkg_pos(2) = j.xmax;
    // Read into locals first, so the wavelengths are stored only as a pair once both fields have
    // been read.
    float l1 = p.lambda1, l2 = p.lambda2;
    if (!read(l1)) return;
    if (!read(l2)) return;
    j.lambda1 = p.lambda1 = l1;
    j.lambda2 = p.lambda2 = l2;
    if (!read(pv(1))) return;
    p.lambda_ratio = pv(1);
    // The background heights come first because the box shows them above the asymmetry terms.
    const int order[] = {10, 11, 2, 3, 4, 5, 6, 7, 8, 9};
    for (int k : order)
      if (!read(pv(k))) return;
    for (int i = 1; i <= N; ++i) {
      const int k = cw::peak_param(i);
      for (int m = 0; m < 4; ++m)
        if (!read(pv(k + m))) return;
    }
    // The blank field's "0.0" is a number of cycles too: read as a real.
    float cycles = 0;
    if (!read(cycles)) return;
    // Held to 0 .. 99 with the fraction dropped: 150 gives 99 and 12.7 gives 12. Limiting before
    // the cast keeps huge numbers from overflowing the int.
    j.cw_conditions.cycle_count = cycles > 99 ? 99 : cycles < 0 ? 0 : static_cast<int>(cycles);
    // Codes: ratio, L bkg, R bkg, S_L, D_L, U, V, W, Z, Eta0, X boxes in
    // creation order; U, V, Z and X are not taken back.
    code(1) = checked(0), code(10) = checked(1), code(11) = checked(2), code(2) = checked(3), code(3) = checked(4);
    code(6) = checked(7), code(8) = checked(9);
    for (int i = 1; i <= N; ++i) {
      const int k = cw::peak_param(i);
      // Boxes 0 to 10 are the general ones. The intensity box of peak 2 is 11 + 4 + 1 = 16.
      for (int m = 0; m < 4; ++m) code(k + m) = checked(11 + 4 * (i - 1) + m);
    }
    std::vector<bool> keep(static_cast<std::size_t>(N));
    int kept = 0;
    for (int i = 0; i < N; ++i) kept += (keep[static_cast<std::size_t>(i)] = checked(first_keep + i)) ? 1 : 0;
    // No tick and all ticks both keep every peak. This must wait until values and codes of all N
    // rows are stored, because the rows then change places.
    if (kept > 0 && kept < N) keep_rows(keep);
    // Resolution output.
    const bool r_irf = items[static_cast<std::size_t>(radio0 + 1)].on, r_ipc = items[static_cast<std::size_t>(radio0 + 2)].on;
    p.irf_output = r_irf ? 1 : 0;
    p.ipc_output = r_ipc ? 1 : 0;
    if (r_ipc) {
      if (p.irf_loaded != 0) {
        // The resolution file is checked, never put in place of the data
        // file's name.
        if (p.read_ok == 0) {
          p.message_answer = kit::rw::message_box("Problem reading the " + p.irf_file.str() + " IRF file", "Vexmira");
          p.irf_loaded = 0;
          p.ipc_output = 0;
        }
      } else {
        p.message_answer = kit::rw::message_box("!! I.R.F. missing !!", "Vexmira");
      }
    }
    // Range: the peaks strictly inside stay.
    const int n_now = p.fit_peak_count;
    const std::vector<bool> inside = peaks_inside(j.cw_state, n_now, j.xmin, j.xmax, cw::peak_param);
    const auto in = static_cast<int>(std::count(inside.begin(), inside.end(), true));
    if (in == 0) {
      p.message_answer = kit::rw::message_box(" !! No reflexions in the angular range !!", "Warning!");
      if (p.log_file_on == 1) {
        write_log_file(" => !! No reflexions in the angular range !!");
        write_log_file(" ");
      }
      p.fit_peak_count = 0;
    } else if (in < n_now) {
      keep_rows(inside);
    }
    // Two components need both wavelengths and the ratio. If any of them is practically 0, the job
    // becomes a one-wavelength fit.
    if (j.lambda1 >= 1.0e-6f && j.lambda2 >= 1.0e-6f && pv(1) >= 1.0e-6f) {
      j.job_mode = 1;
      j.lambda_ratio = j.lambda2 / j.lambda1;
    } else {
      j.job_mode = 2;
      j.lambda_ratio = 1.0f;
    }
    j.next_job = 0;
    j.pik_flag = 1;
    p.fit_add_peaks = 0, p.fit_load_irf = 0, p.fit_entry_active = 1;
    // Saved last, when peaks, range and mode are settled, and only if a data pattern has been
    // read.
    if (p.data_pattern_read != 0) exports::save_as_ostrel_cwl_file();
  } else if (result == 2) {
    p.fit_entry_active = p.fit_add_peaks = p.fit_load_irf = 0;
  } else if (result == 3) {
    p.fit_entry_active = 0, p.fit_load_irf = 1, p.fit_add_peaks = 0;
    treatment::select_irf_file("fit");
  } else {
    p.fit_add_peaks = 1, p.fit_load_irf = 0, p.fit_entry_active = 1;
  }
  // Reached however the box was closed, except after an unreadable field. An Eta0 entered as 0
  // becomes 0.0002.
  if (pv(8) < 0.0001f) pv(8) = 0.0002f;
  if (pv(2) > 1.0e-6f || pv(3) > 1.0e-6f) j.use_asym = true;
  if (p.guide_window != 0 && kit::rw::window_exists(p.guide_window)) kit::rw::destroy_window(p.guide_window);
}

// Packs the kept rows at the front and returns their number, which the caller has to store. With
// keep = {false, true, true}, peaks 2 and 3 become 1 and 2 and the result is 2; the old third row
// stays in the vector. The callback first gives a peak's first parameter, counted from 1.
int keep_peak_rows(lsq_state_vector& state, const std::vector<bool>& keep, int width, int (*first)(int)) {
  // Rows only move up, so each is read before anything is written over it.
  int row = 0;
  for (std::size_t i = 0; i < keep.size(); ++i) {
    if (!keep[i]) continue;
    ++row;
    const auto from = static_cast<std::size_t>(first(static_cast<int>(i) + 1) - 1);
    const auto to = static_cast<std::size_t>(first(row) - 1);
    for (std::size_t m = 0; m < static_cast<std::size_t>(width); ++m) {
      state.param_values[to + m] = state.param_values[from + m];
      state.param_codes[to + m] = state.param_codes[from + m];
    }
  }
  return row;
}

// Only marks the peaks and leaves the vector as it is. A peak exactly on xmin or xmax counts as
// outside, and n of 0 or less gives an empty list.
std::vector<bool> peaks_inside(const lsq_state_vector& state, int n, float xmin, float xmax, int (*first)(int)) {
  std::vector<bool> inside(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 1; i <= n; ++i) {
    const float x = state.param_values[static_cast<std::size_t>(first(i) - 1)];
    inside[static_cast<std::size_t>(i - 1)] = x > xmin && x < xmax;
  }
  return inside;
}

// Captions are not numbered, so adding one leaves the edit and check numbers as they were.
void fit_dialog_builder::text(const std::string& caption) {
  item t;
  t.caption = caption;
  items.push_back(t);
}
void fit_dialog_builder::edit(float value) {
  item e;
  e.kind = item::edit;
  e.text = macros::transf_variable_text_formate(value);
  e.length = 16;
  // Noted before the push, when the list's size is the index the new item will get.
  edits.push_back(static_cast<int>(items.size()));
  items.push_back(e);
}
void fit_dialog_builder::check(bool on) {
  item c;
  c.kind = item::check;
  c.on = on;
  checks.push_back(static_cast<int>(items.size()));
  items.push_back(c);
}
// Returns the item's place in the list, not its control number; item_control converts it.
int fit_dialog_builder::button(item::kind_t kind, const std::string& caption) {
  item b;
  b.kind = kind;
  b.caption = caption;
  items.push_back(b);
  return static_cast<int>(items.size()) - 1;
}

}  // namespace vexmira::fit_cw
