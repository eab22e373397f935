// The Patterns Information dialog (107): steps through the job's patterns,
// adds one at the end, deletes the one shown, edits its weight, and opens the
// pattern sub-dialogs for it. It edits the job in place: an addition, a
// deletion and a weight stored on leaving a pattern stay after Cancel.
//
// A pattern added takes the values of a new job in its slot (never what an
// earlier pattern left there), and the work arrays grow with it; a refusal
// of theirs is shown and adds nothing.
#include <algorithm>
#include <string>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

constexpr int dlg_patterns = 107;
constexpr int lbl_pattern = 1035, fld_weight = 1132;
constexpr int btn_first = 1136, btn_previous = 1137, btn_add = 1138, btn_delete = 1139, btn_next = 1140,
              btn_last = 1141;
constexpr int btn_profile = 1022, btn_background = 1133, btn_regions = 1134, btn_geometry = 1039,
              btn_scatter = 1129;
constexpr int captions[] = {1057, 1021, 1012, 1013, 1014, 1056};
constexpr int navy = 128 * 65536;  // red 0, green 0, blue 128

void set_state(int ctl, bool on) {
  gui::put_state(dlg_patterns, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

// The values of a new job in pattern slot k: the pattern record, its Int flag,
// its file names and what every phase has in it (the other slots as they are).
void new_job_slot(int k) {
  const auto patterns = job.pattern;
  const auto ints = Int;
  init_val2();
  const pcr_pattern fresh = job.pattern(k);
  const int fresh_int = Int(k);
  job.pattern = patterns;
  Int = ints;
  job.pattern(k) = fresh;
  Int(k) = fresh_int;
  data_file(k) = "";
  data_ext(k) = "";
  resolution_file(k) = "";
  for (auto& f : bkg_profile_file(k)) f.clear();
  init_phase_pattern(k);
}

std::string library_refusal() {
  const std::string t(error_text.trimmed());
  return t.empty() ? std::string("The pattern arrays could not be changed") : t;
}

struct patterns_state {
  int p = 0;
  shown_fields weight{dlg_patterns};

  void show() {
    std::string label = "Pattern: " + std::to_string(p) + "/" + std::to_string(job.NPATT);
    gui::put_text(dlg_patterns, lbl_pattern, label);
    const int n = job.NPATT;
    set_state(btn_first, p > 1);
    set_state(btn_previous, p > 1);
    set_state(btn_delete, p > 0);
    set_state(btn_next, p > 0 && p < n);
    set_state(btn_last, p > 0 && p < n);
    set_state(btn_add, true);
    const bool any = n > 0;
    for (int b : {btn_profile, btn_regions, btn_geometry, btn_scatter}) set_state(b, any);
    set_state(btn_background, any && job.Cry == 0);
    const bool weight_on = any && !(n == 1 && job.single_pattern_form != 0 && !weight_opened);
    set_state(fld_weight, weight_on);
    if (p > 0 && weight_on) weight.put_real(fld_weight, job.pattern(p).W_PAT);
  }
  // The weight field into W_PAT(p). False, after the message, when it holds no
  // weight from 0 to 1 (the pattern is then not left).
  bool store_weight() {
    if (p == 0 || gui::get_state(dlg_patterns, fld_weight) != gui::field_state::enabled) return true;
    const auto w = weight.read_real(fld_weight, job.pattern(p).W_PAT);
    if (!w) {
      error_message(undefined_fields_text);
      return false;
    }
    job.pattern(p).W_PAT = *w;
    return true;
  }
  bool weight_opened = false;  // the weight field was enabled by an addition
};

}  // namespace

void info_patterns() {
  gui::load_dialog(dlg_patterns);
  gui::range_real(dlg_patterns, fld_weight, 0.0, 1.0);
  for (int c : captions) gui::put_colours(dlg_patterns, c, navy, -1);
  patterns_state st;
  st.p = job.NPATT > 0 ? 1 : 0;
  st.show();
  gui::show_dialog(dlg_patterns, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_patterns || m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    const int n = job.NPATT;
    switch (m.v1) {
      case button_help: open_help("dialog_patterns.htm"); break;
      case btn_first:
      case btn_previous:
      case btn_next:
      case btn_last:
        if (!st.store_weight()) break;
        st.p = m.v1 == btn_first ? 1 : m.v1 == btn_previous ? st.p - 1 : m.v1 == btn_next ? st.p + 1 : n;
        st.p = std::clamp(st.p, n > 0 ? 1 : 0, n);
        st.show();
        break;
      case btn_add:
        if (!st.store_weight()) break;
        if (n < max_patterns) {
          if (arrays_allocated != 0 && !increase_arrays_pattern()) {
            error_message(library_refusal());
            break;
          }
          new_job_slot(n + 1);
          job.NPATT = n + 1;
          job.pattern(n + 1).W_PAT = 1.0f;
          st.weight_opened = true;
        }
        st.p = job.NPATT;
        st.show();
        break;
      case btn_delete:
        if (st.p == 0) break;
        if (!delete_pattern(st.p)) {
          error_message(library_refusal());
          break;
        }
        job.NPATT = n - 1;
        st.p = std::min(st.p, job.NPATT);
        st.show();
        break;
      case btn_profile:
      case btn_background:
      case btn_regions:
      case btn_geometry:
      case btn_scatter:
        if (!st.store_weight()) break;
        if (m.v1 == btn_profile) dialog_profile(st.p);
        if (m.v1 == btn_background) dialog_background(st.p);
        if (m.v1 == btn_regions) dialog_excludereg(st.p);
        if (m.v1 == btn_geometry) dialog_geometry(st.p);
        if (m.v1 == btn_scatter) dialog_scatter(st.p);
        st.show();
        break;
      case 1:
        if (!st.store_weight()) break;
        if (job.NPATT != 1) job.single_pattern_form = 0;
        gui::unload_dialog(dlg_patterns);
        return;
      default: break;
    }
  }
  gui::unload_dialog(dlg_patterns);
}

}  // namespace pendrask
