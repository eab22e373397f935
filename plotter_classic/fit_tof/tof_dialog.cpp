// The start-value dialog of a time-of-flight fit on the plot.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profile_fitting.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::fit_tof {

namespace {
namespace td = tof_diffraction;
using item = kit::rw::dialog_item;

// Parameter numbers count from 1 as in the job's header while the arrays count from 0, so pv(7) is
// element 6. The reference points into the job itself: whatever is written through it stays there
// even if the dialog is cancelled.
float& pv(int k) { return td::job().tof_state.param_values[static_cast<std::size_t>(k - 1)]; }
int& code(int k) { return td::job().tof_state.param_codes[static_cast<std::size_t>(k - 1)]; }

using builder = fit_cw::fit_dialog_builder;

// The peaks kept move up with their six values and codes; one click a peak.
void keep_rows(const std::vector<bool>& keep) {
  auto& p = vexmira_params;
  // Only the rows and the peak count change here; param_count still describes the old list until
  // the caller recomputes it.
  p.fit_peak_count = fit_cw::keep_peak_rows(td::job().tof_state, keep, 6, td::peak_param);
  p.click_count = p.fit_peak_count + 2;
}
}  // namespace

// Runs in three stages: complete the start values in the job, build the items, then act on the
// button. The job takes over typed values only after OK; the other buttons just set flags for the
// command that opened the dialog. read_ok = 0 asks that command to show the dialog again.
void tof_dialog_box_ostrel_parameters() {
  auto& p = vexmira_params;
  auto& j = td::job();
  const int N = p.fit_peak_count;
  // Must be set before any peak_param call, which adds n_bkg: with 2 background heights peak 1
  // starts at parameter 9 and peak 2 at 15.
  j.n_bkg = 2;
  j.tof_state.param_count = 6 + 2 + 6 * N;
  if (j.tof_conditions.cycle_count == 0) j.tof_conditions.cycle_count = 30;
  const int cur = p.current_pattern;
  const bool has_p1 = cur >= 1 && cur <= p.p1.size();
  if (j.dtt1 == 0 && has_p1) j.dtt1 = p.p1(cur);
  const bool fresh = p.fit_done == 0;
  const float dtt1 = j.dtt1;
  float dd = 0;
  if (dtt1 > 1.0e-6f) {
    // d at the middle of the range. With xmin 10000, xmax 14000 and dtt1 6000 it is 24000 / 12000
    // = 2, so alpha becomes irf_alfbe(1) + irf_alfbe(3)/2 and beta irf_alfbe(2) + irf_alfbe(4)/16.
    dd = (j.xmin + j.xmax) / (2.0f * dtt1);
    if (dd != 0) {
      pv(1) = p.irf_alfbe(1) + p.irf_alfbe(3) / dd;
      pv(2) = p.irf_alfbe(2) + p.irf_alfbe(4) / (dd * dd * dd * dd);
    }
  }

  // The order of the edit calls is a contract: after OK the fields are read back by position, not
  // by label. The checks are counted the same way: 8 globals, then 6 per peak, then one keep box
  // per peak. A field added here needs its read at the same place below.
  builder b;
  b.text("Xmin:"), b.edit(j.xmin), b.text("Xmax:"), b.edit(j.xmax);
  b.text("d to TOF coeff.:"), b.edit(dtt1);
  b.text("Left background:"), b.edit(pv(7)), b.check(fresh || code(7) != 0);
  b.text("Right background:"), b.edit(pv(8)), b.check(fresh || code(8) != 0);
  b.text("Global-Alpha:"), b.edit(pv(1)), b.check(code(1) != 0);
  b.text("Global-Beta:"), b.edit(pv(2)), b.check(code(2) != 0);
  b.text("Sig_2:"), b.edit(pv(3)), b.check(code(3) != 0);
  b.text("Sig_1:"), b.edit(pv(4)), b.check(code(4) != 0);
  b.text("Sig_0:"), b.edit(pv(5)), b.check(code(5) != 0);
  if (dtt1 > 1.0e-6f && dd != 0) {
    const float d2 = dd * dd;
    const float s2 = p.irf_sigma(1) * d2 * d2 + p.irf_sigma(2) * d2 + p.irf_sigma(3);
    // Gaussian FWHM from the variance at the middle d; the absolute value keeps the root real when
    // the resolution polynomial goes negative.
    const float hg = std::sqrt(std::fabs(8.0f * std::log(2.0f) * s2));
    const float hl = p.irf_gamma(1) * d2 + p.irf_gamma(2) * dd + p.irf_gamma(3);
    const float h = std::pow(std::pow(hg, 5.0f) + 2.69269f * std::pow(hg, 4.0f) * hl +
                                 2.42843f * std::pow(hg, 3.0f) * hl * hl + 4.47163f * hg * hg * std::pow(hl, 3.0f) +
                                 0.07842f * hg * std::pow(hl, 4.0f) + std::pow(hl, 5.0f),
                             0.2f);
    // Without resolution values there is no width: the job's own eta stays.
    if (h > 0 && std::isfinite(h)) {
      // The usual pseudo-Voigt mixing cubic in the Lorentzian share of the width: a share of 0
      // gives eta 0, 0.5 gives about 0.578 and 1 gives 1.
      const float q = hl / h;
      pv(6) = 1.36603f * q - 0.47719f * q * q + 0.11116f * q * q * q;
    }
  }
  b.text("Global_eta:"), b.edit(pv(6)), b.check(code(6) != 0);
  b.text(" Peak"), b.text(" TOF-bragg"), b.text(" Intensity"), b.text(" Shift_sigma"), b.text(" Shift_alpha"),
      b.text(" Shift_beta"), b.text(" Shift_Eta");
  for (int i = 1; i <= N; ++i) {
    const int k = td::peak_param(i);
    b.text(std::to_string(i));
    for (int m = 0; m < 6; ++m) {
      b.edit(pv(k + m));
      // On a first fit position and intensity come up ticked for refinement; the four shifts are
      // ticked only if their codes already say so.
      b.check(code(k + m) != 0 || (fresh && m < 2));
    }
  }
  b.text("Number of cycles:"), b.edit(static_cast<float>(j.tof_conditions.cycle_count));
  b.button(item::ok, "OK");
  b.button(item::cancel, "Cancel");
  b.button(item::button, "Add peak(s)");
  const int load_irf = b.button(item::button, "Load IRF file");
  // Equals 8 + 6N, the first of the keep boxes, which start unticked at every opening.
  const int first_keep = static_cast<int>(b.checks.size());
  for (int i = 1; i <= N; ++i) b.check(false);

  int result = kit::rw::dialog_box(b.items, "Starting parameters for TOF data profile fitting procedure");
  // This button is compared by its control number, because dialog_box gives it no small code of
  // its own; 3 then selects its branch below.
  if (result == kit::rw::item_control(b.items, static_cast<std::size_t>(load_irf))) result = 3;
  auto& items = b.items;
  auto edit_text = [&](int e) -> std::string& {
    return items[static_cast<std::size_t>(b.edits[static_cast<std::size_t>(e)])].text;
  };
  auto checked = [&](int c) { return items[static_cast<std::size_t>(b.checks[static_cast<std::size_t>(c)])].on; };

  if (result == 1) {
    // Blank fields become 0.0 before anything is read, so an empty shift counts as zero and an
    // empty coefficient ends in the warning below.
    for (std::size_t e = 0; e < b.edits.size(); ++e)
      if (std::string(trim_right(edit_text(static_cast<int>(e)))).find_first_not_of(' ') == std::string::npos)
        edit_text(static_cast<int>(e)) = "0.0";
    int e = 0;
    // A field that does not read ends the dialog with read_ok off: the
    // command shows it again, nothing is fitted from a half-read job.
    auto read = [&](float& v) {
      // Each call takes the next edit field. Values read before a failing one are already in the
      // job and show up when the dialog is opened again.
      if (dialogs::read_real_field(edit_text(e++), v, true)) return true;
      p.read_ok = 0;
      return false;
    };
    if (!read(j.xmin) || !read(j.xmax)) return;
    // The two background points sit on the ends of the range, so parameters 7 and 8 are the
    // heights at xmin and xmax.
    j.bkg_pos(1) = j.xmin, j.bkg_pos(2) = j.xmax;
    float coefficient = 0;
    if (!read(coefficient)) return;
    if (has_p1) p.p1(cur) = coefficient;
    if (coefficient < 1.0e-6f) {
      p.message_answer = kit::rw::message_box(" d to TOF coefficient must absolutely be entered !", "Warning!");
      p.fit_add_peaks = p.fit_load_irf = p.fit_entry_active = 0;
      p.read_ok = 0;
      return;
    }
    // The model's coefficient too: the fit divides by it.
    j.dtt1 = coefficient;
    for (int k : {7, 8, 1, 2, 3, 4, 5, 6})
      if (!read(pv(k))) return;
    for (int i = 1; i <= N; ++i) {
      const int k = td::peak_param(i);
      for (int m = 0; m < 6; ++m)
        if (!read(pv(k + m))) return;
    }
    int cycles = 0;
    if (!dialogs::read_whole_field(edit_text(e++), cycles, true)) {
      p.read_ok = 0;
      return;
    }
    j.tof_conditions.cycle_count = cycles > 99 ? 99 : cycles;
    const int global_order[8] = {7, 8, 1, 2, 3, 4, 5, 6};
    for (int c = 0; c < 8; ++c) code(global_order[c]) = checked(c) ? 1 : 0;
    for (int i = 1; i <= N; ++i) {
      const int k = td::peak_param(i);
      // Skips the 8 global checks and the rows of earlier peaks: the intensity of peak 2 (i = 2, m
      // = 1) is check 15.
      for (int m = 0; m < 6; ++m) code(k + m) = checked(8 + 6 * (i - 1) + m) ? 1 : 0;
    }
    std::vector<bool> keep(static_cast<std::size_t>(N));
    int kept = 0;
    for (int i = 0; i < N; ++i) kept += (keep[static_cast<std::size_t>(i)] = checked(first_keep + i)) ? 1 : 0;
    // No box ticked means the same as all ticked: the list stays whole. Rows may move only now,
    // after values and codes have been stored under their old numbers.
    if (kept > 0 && kept < N) keep_rows(keep);
    const int n_now = p.fit_peak_count;
    // Judged on the list left by the keep boxes and on the range just read, so inside has n_now
    // entries that match the rows as they now stand.
    const std::vector<bool> inside = fit_cw::peaks_inside(j.tof_state, n_now, j.xmin, j.xmax, td::peak_param);
    const auto in = static_cast<int>(std::count(inside.begin(), inside.end(), true));
    if (in == 0) {
      p.message_answer = kit::rw::message_box(" !! No reflexions in the TOF range !!", "Warning!");
      if (p.log_file_on == 1) {
        write_log_file(" => !! No reflexions in the TOF range !!");
        write_log_file(" ");
      }
      p.fit_peak_count = 0;
    } else if (in < n_now) {
      keep_rows(inside);
    }
    // The model derives its number of peaks from this count, so it has to follow the removals: 3
    // peaks left give 6 + 2 + 18 = 26.
    j.tof_state.param_count = 6 + 2 + 6 * p.fit_peak_count;
    j.next_job = 0;
    p.fit_add_peaks = 0, p.fit_load_irf = 0, p.fit_entry_active = 1;
    p.read_ok = 1;
    if (p.data_pattern_read != 0) exports::save_as_ostrel_tof_file();
  } else if (result == 2) {
    // read_ok is 1 on a cancel too, since nothing failed to read and the dialog need not come
    // back.
    p.fit_entry_active = p.fit_add_peaks = p.fit_load_irf = 0;
    p.read_ok = 1;
  } else if (result == 3) {
    p.fit_entry_active = 0, p.fit_load_irf = 1, p.fit_add_peaks = 0;
    treatment::select_irf_file("fit");
    p.read_ok = 1;
  } else {
    // Typed values are not read on this path. Unlike the IRF branch it leaves fit_entry_active on.
    p.fit_add_peaks = 1, p.fit_load_irf = 0, p.fit_entry_active = 1;
    p.read_ok = 1;
  }
  // The early returns after an unreadable field or a missing coefficient do not get here, so the
  // guide window stays open while the dialog is to be shown again.
  if (p.guide_window != 0 && kit::rw::window_exists(p.guide_window)) kit::rw::destroy_window(p.guide_window);
}

}  // namespace vexmira::fit_tof
