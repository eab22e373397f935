// The Pattern Contribution Information dialog (168) of one phase: one tab per
// pattern with whether the phase contributes to it, the kind of pattern it is
// calculated for, its peak shape, the origin of its reflection list and the
// special intensity controls.
//
// A tab is stored when the user leaves it for another one (those stores stay
// after Cancel); OK reads every tab first and stores them all, or shows why
// not and stores nothing. A control left as it was shown keeps the job's value
// (a Jtyp, Npr or Irf the tab cannot show; a real with more decimals than the
// field). The tab of a pattern the phase does not contribute to still shows
// the job's values, disabled, so that ticking its box starts from them.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_phase_dialogs_tables.inc"

constexpr int dlg_con = 168;
constexpr int chk_contrib = 1300, cmb_shape = 1307, rad_codfil = 1286, rad_global = 1288, cmb_refl = 1308;
constexpr int chk_more = 1568, fld_brind = 1309, fld_rmua = 1313, fld_rmub = 1314, fld_rmuc = 1315;
constexpr int lbl_rmub = 1317, lbl_rmuc = 1318;
constexpr int numerical_profile_item = 5, integrated_item = 6;
constexpr std::string_view more_off_text = "Disabling this option could be affect other options. See the manual";

int page_of(int p) { return first_contribution_tab + p - 1; }
void state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}
template <std::size_t N>
int item_of(const std::array<int, N>& values, int v) {
  for (std::size_t i = 0; i < N; ++i)
    if (values[i] == v) return static_cast<int>(i) + 1;
  return 0;
}

// What one tab showed, to tell a control left alone from one the user set.
struct tab_shown {
  shown_fields f{0};
  int radio = 0, shape = 0, refl = 0;
  bool radio_set = false, shape_set = false, refl_set = false;
};

struct contributions_dialog {
  int n;
  std::array<tab_shown, max_patterns> tabs{};
  bool clusters() const {
    const pcr_phase& ph = job.phase(n);
    return ph.Jvi == 11 && std::abs(ph.Jbt) == 2;
  }
  void cluster_labels(int d) const {
    gui::put_text(d, lbl_rmub, " Reflections on same cluster: Condition I");
    gui::put_text(d, lbl_rmuc, " Reflections on same cluster: Condition II");
  }
  void shape_rule(int d) const {
    const bool numerical = gui::get_choice(d, cmb_shape) == numerical_profile_item;
    state(d, rad_codfil, numerical);
    state(d, rad_global, numerical);
  }
  void refl_rule(int d) const {
    if (gui::get_choice(d, cmb_refl) == integrated_item) {
      state(d, fld_rmua, true);
      gui::put_text(d, lbl_rmub, "Factor for excluding reflections [ < Factor * Sigma(I)]:");
      gui::put_text(d, lbl_rmuc, "Weights are divide by reduced Chi**2 of precedent cycle:");
    } else {
      state(d, fld_rmua, false);
      if (clusters()) cluster_labels(d);
    }
  }

  void subdialog_fillprofcontr(int p) {
    const int d = page_of(p);
    const pcr_phase& ph = job.phase(n);
    const pcr_phase_pattern& q = ph.pat(p);
    tab_shown& t = tabs[static_cast<std::size_t>(p - 1)];
    t = tab_shown{};
    t.f = shown_fields(d);
    const bool on = q.contrib != 0;
    gui::put_check(d, chk_contrib, on);
    if (const int i = item_of(jtyp_of_radio, q.Jtyp)) gui::put_radio(d, first_jtyp_radio + i - 1);
    if (const int i = item_of(npr_of_item, q.Npr)) gui::put_choice(d, cmb_shape, i);
    if (const int i = item_of(irf_of_item, q.Irf == -4 ? 4 : q.Irf)) gui::put_choice(d, cmb_refl, i);
    t.radio = gui::get_radio(d, first_jtyp_radio);
    t.shape = gui::get_choice(d, cmb_shape);
    t.refl = gui::get_choice(d, cmb_refl);
    t.f.put_real(fld_brind, q.Brind, "(f7.3)");
    t.f.put_real(fld_rmua, q.RMua, "(f7.3)");
    t.f.put_real(fld_rmub, q.RMub, "(f7.3)");
    t.f.put_real(fld_rmuc, q.RMuc, "(f7.3)");
    gui::put_check(d, chk_more, ph.More != 0);
    set_contributing(d, on);
  }
  // The states of a tab's controls for its box and the rules of the lists.
  void set_contributing(int d, bool on) const {
    for (int i = 0; i < static_cast<int>(jtyp_of_radio.size()); ++i) state(d, first_jtyp_radio + i, on);
    for (int c : {cmb_shape, rad_codfil, rad_global, cmb_refl, fld_brind, fld_rmua, fld_rmub, fld_rmuc})
      state(d, c, on);
    if (!on) return;
    shape_rule(d);
    set_more(d, gui::get_check(d, chk_more));
  }
  void set_more(int d, bool on) const {
    for (int c : {fld_brind, fld_rmub, fld_rmuc}) state(d, c, on);
    if (on) refl_rule(d);
    else state(d, fld_rmua, false);
  }

  // Tab p read into phase `into` (pattern p and More); false when a real
  // field of it holds no number.
  bool subdialog_saveprofcontr(int p, pcr_phase& into) const {
    const int d = page_of(p);
    const tab_shown& t = tabs[static_cast<std::size_t>(p - 1)];
    pcr_phase_pattern& q = into.pat(p);
    if (!gui::get_check(d, chk_contrib)) {
      q.contrib = 0;
      return true;
    }
    q.contrib = 1;
    const int radio = gui::get_radio(d, first_jtyp_radio);
    if ((t.radio_set || radio != t.radio) && radio >= first_jtyp_radio)
      q.Jtyp = jtyp_of_radio[static_cast<std::size_t>(radio - first_jtyp_radio)];
    const int shape = gui::get_choice(d, cmb_shape);
    if ((t.shape_set || shape != t.shape) && shape >= 1) q.Npr = npr_of_item[static_cast<std::size_t>(shape - 1)];
    const int refl = gui::get_choice(d, cmb_refl);
    if ((t.refl_set || refl != t.refl) && refl >= 1) q.Irf = irf_of_item[static_cast<std::size_t>(refl - 1)];
    if (!gui::get_check(d, chk_more)) {
      into.More = 0;
      return true;
    }
    into.More = 1;
    const auto brind = t.f.read_real(fld_brind, q.Brind);
    const auto rmua = q.Irf == 4 ? t.f.read_real(fld_rmua, q.RMua) : std::optional<float>(q.RMua);
    const auto rmub = t.f.read_real(fld_rmub, q.RMub);
    const auto rmuc = t.f.read_real(fld_rmuc, q.RMuc);
    if (!brind || !rmua || !rmub || !rmuc) return false;
    q.Brind = *brind;
    q.RMua = *rmua;
    q.RMub = *rmub;
    q.RMuc = *rmuc;
    return true;
  }
};

}  // namespace

void dialog_profilecontributions(int n) {
  gui::load_dialog(dlg_con);
  std::array<char, 16> number{};
  std::snprintf(number.data(), number.size(), "%3d", n);
  gui::dialog_title(dlg_con, std::string("Pattern Contribution Information for Phase ") + number.data());
  const int npatt = std::clamp(job.NPATT, 0, max_patterns);
  for (int p = npatt + 1; p <= max_patterns; ++p) gui::tab_state(dlg_con, contribution_tabs, page_of(p), false);
  contributions_dialog d{n};
  for (int p = 1; p <= npatt; ++p) d.subdialog_fillprofcontr(p);
  gui::enable_messages(gui::msg_kind::tab_changed, true);
  gui::show_dialog(dlg_con, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_con) continue;
    if (m.kind == gui::msg_kind::tab_changed && m.v1 == contribution_tabs) {
      const int left = m.page_left - first_contribution_tab + 1, entered = m.v2 - first_contribution_tab + 1;
      if (left >= 1 && left <= npatt) {
        pcr_phase next = job.phase(n);
        if (d.subdialog_saveprofcontr(left, next)) job.phase(n) = next;
        else error_message(undefined_fields_text);
      }
      if (entered >= 1 && entered <= npatt) d.subdialog_fillprofcontr(entered);
      continue;
    }
    if (m.kind == gui::msg_kind::field_changed) {
      const int front = gui::get_tab(dlg_con, contribution_tabs);
      const int p = front - first_contribution_tab + 1;
      if (p < 1 || p > npatt) continue;
      tab_shown& t = d.tabs[static_cast<std::size_t>(p - 1)];
      if (m.v1 == chk_contrib && m.v2 == chk_contrib) {
        d.set_contributing(front, gui::get_check(front, chk_contrib));
      } else if (m.v2 == cmb_shape) {
        if (m.v1 == cmb_shape) t.shape_set = true;
        d.shape_rule(front);
      } else if (m.v2 == cmb_refl) {
        if (m.v1 == cmb_refl) t.refl_set = true;
        d.refl_rule(front);
      } else if (m.v1 == chk_more && m.v2 == chk_more) {
        const bool on = gui::get_check(front, chk_more);
        if (!on) info_message(more_off_text);
        d.set_more(front, on);
      } else if (m.v1 == m.v2 && m.v1 >= first_jtyp_radio &&
                 m.v1 < first_jtyp_radio + static_cast<int>(jtyp_of_radio.size())) {
        t.radio_set = true;
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_phapatcontrib.htm");
    } else if (m.v1 == 1) {
      pcr_phase next = job.phase(n);
      bool read = true;
      for (int p = 1; p <= npatt && read; ++p) read = d.subdialog_saveprofcontr(p, next);
      if (!read) {
        error_message(undefined_fields_text);
        continue;
      }
      job.phase(n) = next;
      break;
    }
  }
  gui::enable_messages(gui::msg_kind::tab_changed, false);
  gui::unload_dialog(dlg_con);
}

}  // namespace pendrask
