// The Phases Information dialog (101): steps through the job's phases, adds
// one at the end, deletes the one shown, edits its name, kind of calculation
// (Jbt) and weight-percentage coefficient (ATZ), and opens the phase
// sub-dialogs for it. It edits the job in place: an addition, a deletion and
// what the dialog stores on leaving a phase stay after Cancel.
//
// Leaving a phase (to another one, to a sub-dialog, by OK) stores its three
// values, so nothing typed is lost by paging; a control left as it was shown
// keeps the job's value (a Jbt the list cannot show, an ATZ with more decimals
// than the field). A phase added takes the values of a new job in its slot
// (never what a deleted phase left there) and has no atoms.
#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_job_io.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_phases_tables.inc"

constexpr int dlg_phases = 101;
constexpr int fld_name = 1239, cmb_kind = 1270, fld_atz = 1268, rad_auto = 1205, rad_user = 1206;
constexpr int btn_contributions = 1283, btn_symmetry = 1232;
constexpr int btn_first = 1136, btn_previous = 1137, btn_add = 1138, btn_delete = 1139, btn_next = 1140,
              btn_last = 1141;
constexpr int navy = 128 * 65536;  // red 0, green 0, blue 128
constexpr float atz_zero = 0.001f;

void set_state(int ctl, bool on) {
  gui::put_state(dlg_phases, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

int item_of_jbt(int jbt) {
  for (std::size_t i = 0; i < jbt_of_item.size(); ++i)
    if (jbt_of_item[i] == jbt) return static_cast<int>(i) + 1;
  return 0;
}

struct phases_state {
  int k = 0;
  shown_fields f{dlg_phases};
  int item_shown = 0;
  bool item_chosen = false;
  int radio_shown = 0;
  bool radio_clicked = false;

  void show() {
    const int n = job.Nph;
    set_state(btn_first, k > 1);
    set_state(btn_previous, k > 1);
    set_state(btn_delete, k > 0);
    set_state(btn_next, k > 0 && k < n);
    set_state(btn_last, k > 0 && k < n);
    set_state(btn_add, true);
    for (int c : {fld_name, cmb_kind, btn_symmetry}) set_state(c, k > 0);
    set_state(btn_contributions, k > 0 && (job.NPATT > 0 || contributions_opened));
    item_chosen = radio_clicked = false;
    if (k == 0) {
      gui::dialog_title(dlg_phases, "Phase Information: Phase 0");
      f.put_text(fld_name, "");
      return;
    }
    const pcr_phase& ph = job.phase(k);
    gui::dialog_title(dlg_phases, "Phase Information: Phase " + std::to_string(k));
    f.put_text(fld_name, trim_right(ph.name.view()));
    if (const int item = item_of_jbt(ph.Jbt)) gui::put_choice(dlg_phases, cmb_kind, item);
    item_shown = gui::get_choice(dlg_phases, cmb_kind);
    if (std::fabs(ph.ATZ) <= atz_zero) {
      gui::put_radio(dlg_phases, rad_auto);
      f.put_real(fld_atz, 0.0, "(f8.2)");
      set_state(fld_atz, false);
    } else {
      gui::put_radio(dlg_phases, rad_user);
      set_state(fld_atz, true);
      f.put_real(fld_atz, ph.ATZ, "(f8.2)");
    }
    radio_shown = gui::get_radio(dlg_phases, rad_auto);
  }
  // The Jbt of the list's item (the job's while the list was left alone).
  int chosen_jbt() const {
    const int item = gui::get_choice(dlg_phases, cmb_kind);
    if ((item_chosen || item != item_shown) && item >= 1 && item <= static_cast<int>(jbt_of_item.size()))
      return jbt_of_item[static_cast<std::size_t>(item - 1)];
    return k > 0 ? job.phase(k).Jbt : 0;
  }
  // The three values into phase k. False, after the message, when the
  // coefficient holds no number (the phase is then not left).
  bool store() {
    if (k == 0) return true;
    pcr_phase& ph = job.phase(k);
    const int radio = gui::get_radio(dlg_phases, rad_auto);
    const bool radio_left = !radio_clicked && radio == radio_shown;
    std::optional<float> atz = ph.ATZ;
    if (radio == rad_auto)
      atz = radio_left ? ph.ATZ : 0.0f;  // left alone, a coefficient below 0.001 stays
    else if (radio == rad_user)
      atz = f.read_real(fld_atz, ph.ATZ);
    if (!atz) {
      error_message(undefined_fields_text);
      return false;
    }
    if (!f.unchanged(fld_name)) ph.name = gui::get_text(dlg_phases, fld_name);
    ph.Jbt = chosen_jbt();
    ph.ATZ = *atz;
    return true;
  }
  bool contributions_opened = false;  // enabled by the first phase added
};

std::string library_refusal() {
  const std::string t(error_text.trimmed());
  return t.empty() ? std::string("The phase could not be deleted") : t;
}

}  // namespace

void info_phases() {
  gui::load_dialog(dlg_phases);
  for (int c : phase_captions) gui::put_colours(dlg_phases, c, navy, -1);
  phases_state st;
  st.k = job.Nph > 0 ? 1 : 0;
  if (st.k == 0) {
    for (int c : {btn_first, btn_previous, btn_delete, btn_next, btn_last, btn_contributions, btn_symmetry, fld_name,
                  cmb_kind})
      set_state(c, false);
    gui::put_radio(dlg_phases, rad_user);
    gui::put_real(dlg_phases, fld_atz, 0.0, "(f8.2)");
  } else {
    st.show();
  }
  if (job.NPATT == 0) set_state(btn_contributions, false);
  // Kept as the program always did: a job of one phase and one pattern has the
  // phase contribute to it, whichever button closes the dialog.
  if (job.Nph == 1 && job.NPATT == 1) job.phase(1).pat(1).contrib = 1;

  gui::show_dialog(dlg_phases, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_phases) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == cmb_kind && m.v2 == cmb_kind) st.item_chosen = true;
      if (m.v1 == m.v2 && (m.v1 == rad_auto || m.v1 == rad_user)) {
        st.radio_clicked = true;
        if (m.v1 == rad_auto) {
          gui::put_real(dlg_phases, fld_atz, 0.0, "(f8.2)");
          set_state(fld_atz, false);
        } else {
          set_state(fld_atz, true);
          if (st.k > 0) st.f.put_real(fld_atz, job.phase(st.k).ATZ, "(f8.2)");
        }
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    const int n = job.Nph;
    switch (m.v1) {
      case button_help: open_help("dialog_phases.htm"); break;
      case btn_first:
      case btn_previous:
      case btn_next:
      case btn_last:
        if (!st.store()) break;
        st.k = m.v1 == btn_first ? 1 : m.v1 == btn_previous ? st.k - 1 : m.v1 == btn_next ? st.k + 1 : n;
        st.k = std::clamp(st.k, n > 0 ? 1 : 0, n);
        st.show();
        break;
      case btn_add:
        if (!st.store()) break;
        if (n < max_phases) {
          init_phase(n + 1);
          job.Nph = n + 1;
          if (n == 0) st.contributions_opened = true;
        }
        st.k = job.Nph;
        st.show();
        gui::put_choice(dlg_phases, cmb_kind, 1);
        st.item_shown = 1;
        break;
      case btn_delete:
        if (st.k == 0) break;
        if (!delete_phase(st.k)) {
          error_message(library_refusal());
          break;
        }
        job.Nph = n - 1;
        st.k = std::min(st.k, job.Nph);
        st.show();
        break;
      case btn_symmetry:
        if (st.k == 0) break;
        {
          const int j = st.chosen_jbt();
          if (!st.store()) break;
          dialog_symmetry(st.k, j);
        }
        st.show();
        break;
      case btn_contributions:
        if (st.k == 0 || !st.store()) break;
        dialog_profilecontributions(st.k);
        st.show();
        break;
      case 1:
        if (!st.store()) break;
        // A phase the reader would refuse is shown for the user to fill.
        if (int k = 0; !missing_in_phases(&k).empty()) {
          error_message(missing_in_phases() + ": give it in the Symmetry dialog");
          st.k = k;
          st.show();
          break;
        }
        if (job.Nph == 1 && job.NPATT == 1) job.phase(1).pat(1).contrib = 1;
        gui::enable_messages(gui::msg_kind::field_changed, false);
        gui::unload_dialog(dlg_phases);
        return;
      default: break;
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_phases);
}

}  // namespace pendrask
