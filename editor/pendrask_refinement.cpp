// The Refinement Information dialog (104): the job's least-squares settings
// (cycles, convergence, relaxation factors, ordering of reflections), a tab
// per pattern (weighting, reduction of points, the background, instrumental
// and micro-absorption sub-dialogs) and a tab per phase (atoms, propagation
// vectors, profile or integrated intensities, microstructure, shifts, further
// parameters, for the pattern chosen on the tab).
//
// Every phase of the job has its tab (all sixteen). Every pattern tab is
// filled at opening, so that OK, which reads them all, reads the job's values
// from the tabs the user never brought to the front. OK reads every field
// first and stores them all, or shows "Some fields are undefined" and stores
// nothing; a field left as it was shown keeps the job's value. What the
// sub-dialogs stored stays whatever this dialog's Cancel.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <vector>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_refinement_tables.inc"

// Opens the dialog, fills the pattern tabs and the first phase tab from the job, and runs the
// message loop until OK or Cancel. info_refinement records what the controls showed, in a
// refinement_shown and in the file-level pattern_shown and weighting_shown; store compares against
// that record, so an untouched control leaves the job's value alone. dialog_refinementpat and
// dialog_refinementpha fill one tab and decide which of its buttons work, at opening and again on
// a tab change. pattern_button and phase_button turn the page in front into a pattern or phase
// number and open the matching sub-dialog.
constexpr int dlg_ref = 104, tabs_pattern = 1051, tabs_phase = 1093;
constexpr int fld_ncy = 1045, fld_eps = 1049, cmb_dum = 1041, chk_dum3 = 1059;
constexpr int fld_rat = 1052, fld_ran = 1054, fld_rpr = 1053, fld_rgl = 1055, rad_ias0 = 1212, rad_ias1 = 1213;
constexpr int rad_iwg0 = 1209, fld_ste = 1094, btn_background = 1125, btn_instrumental = 1127,
              btn_absorption = 1126;
constexpr int btn_atoms = 1034, btn_propag = 1273, btn_profile = 1271, btn_micro = 1346, btn_shift = 1383,
              btn_further = 1396, rad_pattern1 = 1190;

// The job's counts are clamped because they bound loops that index the page arrays and
// weighting_shown, which have no entries past max_patterns or max_phases.
int npatt() { return std::clamp(job.NPATT, 0, max_patterns); }
int nph() { return std::clamp(job.Nph, 0, max_phases); }
void disable(int dlg, int ctl) { gui::put_state(dlg, ctl, gui::field_state::disabled); }
template <std::size_t N>
int index_of(const std::array<int, N>& pages, int page) {
  // Gives the 1-based number of a page: the third entry gives 3. A page that is not in the array
  // gives 0, which the callers turn away as no tab.
  const auto it = std::find(pages.begin(), pages.end(), page);
  return it == pages.end() ? 0 : static_cast<int>(it - pages.begin()) + 1;
}

// What each pattern tab showed: Ste (to keep a value the field cannot hold)
// and the weighting radio on (a group left alone keeps Iwg: a value without
// a radio shows the template's).
std::vector<shown_fields> pattern_shown;
std::array<int, max_patterns> weighting_shown{};

}  // namespace

void dialog_refinementpat(int ipat) {
  // With no pattern the first page stands in, all its controls disabled. The bound here is
  // max_patterns and not the job's count, so the tab handler tests npatt itself before it calls.
  if (npatt() == 0 || ipat < 1 || ipat > max_patterns) {
    const int d = pattern_pages[0];
    for (int c : {btn_background, btn_instrumental, btn_absorption, fld_ste, rad_iwg0, rad_iwg0 + 1, rad_iwg0 + 2})
      disable(d, c);
    return;
  }
  const int d = pattern_pages[static_cast<std::size_t>(ipat - 1)];
  const pcr_pattern& pt = job.pattern(ipat);
  gui::put_tab(dlg_ref, tabs_pattern, d);
  gui::range_integer(d, fld_ste, 0, 1000);
  // Filling through pattern_shown records what Ste looked like, which store needs when it reads
  // the field back. Before info_refinement has built the entries the value is only displayed.
  if (static_cast<int>(pattern_shown.size()) >= ipat) pattern_shown[static_cast<std::size_t>(ipat - 1)].put_integer(fld_ste, pt.Ste);
  else gui::put_integer(d, fld_ste, pt.Ste);
  if (pt.Iwg >= 0 && pt.Iwg <= 2) gui::put_radio(d, rad_iwg0 + pt.Iwg);
  // Read back from the dialog and not derived from Iwg: with Iwg 5 no radio is put, the one
  // already on is recorded, and store leaves the 5 in place unless another is picked.
  weighting_shown[static_cast<std::size_t>(ipat - 1)] = gui::get_radio(d, rad_iwg0);
  // Nba -2 has no editor: dialog_refpat_background opens nothing for it.
  if (pt.Nba == -2) disable(d, btn_background);
  if (job.Cry != 0)
    for (int c : {btn_background, btn_instrumental, btn_absorption}) disable(d, c);
  if ((pt.Job != 0 && pt.Job != 2) || pt.Ilo != 0) disable(d, btn_absorption);
}

void dialog_refinementpha(int iph) {
  if (nph() == 0 || iph < 1 || iph > max_phases) {
    const int d = phase_pages[0];
    for (int c : {btn_atoms, btn_propag, btn_profile, btn_micro, btn_shift, btn_further}) disable(d, c);
    for (int r = 0; r < max_patterns; ++r) disable(d, rad_pattern1 + r);
    return;
  }
  const int d = phase_pages[static_cast<std::size_t>(iph - 1)];
  const pcr_phase& ph = job.phase(iph);
  gui::put_tab(dlg_ref, tabs_phase, d);
  // Radio ids run from 1190 for pattern 1, so in a job with two patterns this starts disabling at
  // 1192.
  for (int p = npatt() + 1; p <= max_patterns; ++p) disable(d, rad_pattern1 + p - 1);
  // The lowest pattern the phase contributes to is preselected; 0 means it contributes to none.
  int first = 0;
  for (int p = 1; p <= npatt(); ++p) {
    if (ph.pat(p).contrib == 0) disable(d, rad_pattern1 + p - 1);
    else if (first == 0) first = p;
  }
  if (first != 0) {
    gui::put_radio(d, rad_pattern1 + first - 1);
    // With Irf 4 or -4 the same button leads to the integrated intensities, so it is relabelled.
    // phase_button tests Irf again for the pattern chosen at the moment of the click.
    if (std::abs(ph.pat(first).Irf) == 4) {
      gui::put_text(d, btn_profile, "Intensities");
      disable(d, btn_micro);
    }
  } else {
    // These four need a pattern to work on. Atoms and propagation vectors belong to the phase
    // alone and keep their buttons.
    for (int c : {btn_profile, btn_micro, btn_shift, btn_further}) disable(d, c);
  }
  if (std::abs(ph.Jbt) == 2 || std::abs(ph.Jbt) == 3) disable(d, btn_atoms);
}

namespace {

void pattern_button(int button) {
  const int p = index_of(pattern_pages, gui::get_tab(dlg_ref, tabs_pattern));
  if (p < 1 || p > npatt()) return;
  if (button == btn_background) dialog_refpat_background(p);
  else if (button == btn_instrumental) dialog_refpat_instrumental(p);
  else if (button == btn_absorption) dialog_refpat_absorption(p);
}

void phase_button(int button) {
  const int d = gui::get_tab(dlg_ref, tabs_phase);
  const int ph = index_of(phase_pages, d);
  if (ph < 1 || ph > nph()) return;
  // Handled before the radio is read, since a phase without a contributing pattern can still have
  // its atoms and vectors edited.
  if (button == btn_atoms) {
    dialog_refpha_atoms(ph);
    return;
  }
  if (button == btn_propag) {
    dialog_refpha_propag(ph);
    return;
  }
  const int radio = gui::get_radio(d, rad_pattern1);
  // Radio 1192 gives pattern 3; no radio on gives 0, and the button then does nothing.
  const int p = radio == 0 ? 0 : radio - rad_pattern1 + 1;
  if (p < 1 || p > npatt()) return;
  if (button == btn_profile) {
    if (std::abs(job.phase(ph).pat(p).Irf) == 4) dialog_refpha_intensity(ph, p);
    else dialog_refpha_profile(ph, p);
  } else if (button == btn_micro) {
    dialog_refpha_micro(ph, p);
  } else if (button == btn_shift) {
    dialog_refpha_shift(ph, p);
  } else if (button == btn_further) {
    dialog_refpha_futher(ph, p);
  }
}

bool is_pattern_button(int b) { return b == btn_background || b == btn_instrumental || b == btn_absorption; }
bool is_phase_button(int b) {
  return b == btn_atoms || b == btn_propag || b == btn_profile || b == btn_micro || b == btn_shift || b == btn_further;
}

// The dialog's own values read back; false (nothing stored) when a field
// holds no valid number.
struct refinement_shown {
  shown_fields f{dlg_ref};
  int dum_choice = 0, ias_radio = 0;
  bool dum3 = false;

  bool store() const {
    // Each read yields an empty optional on bad input. Nothing is written to the job until all of
    // them, the Ste of every pattern included, have succeeded, so a failed OK cannot leave it half
    // changed.
    const auto ncy = f.read_integer(fld_ncy, job.NCY);
    const auto eps = f.read_real(fld_eps, job.Eps);
    const auto rat = f.read_real(fld_rat, job.R_at), ran = f.read_real(fld_ran, job.R_an);
    const auto rpr = f.read_real(fld_rpr, job.R_pr), rgl = f.read_real(fld_rgl, job.R_gl);
    bool ok = ncy && eps && rat && ran && rpr && rgl;
    std::array<std::optional<int>, max_patterns> ste{};
    // Relies on pattern_shown holding an entry for each pattern, which info_refinement sets up
    // before the loop that leads here.
    for (int k = 1; k <= npatt(); ++k) {
      ste[static_cast<std::size_t>(k - 1)] =
          pattern_shown[static_cast<std::size_t>(k - 1)].read_integer(fld_ste, job.pattern(k).Ste);
      ok = ok && ste[static_cast<std::size_t>(k - 1)];
    }
    if (!ok) return false;
    job.NCY = *ncy;
    job.Eps = *eps;
    job.R_at = *rat;
    job.R_an = *ran;
    job.R_pr = *rpr;
    job.R_gl = *rgl;
    // Only a radio that differs from the one shown is stored, so an Ias other than 0 or 1 survives
    // an OK that did not touch the group.
    if (const int r = gui::get_radio(dlg_ref, rad_ias0); r != 0 && r != ias_radio) job.Ias = r - rad_ias0;
    const bool box = gui::get_check(dlg_ref, chk_dum3);
    const int choice = gui::get_choice(dlg_ref, cmb_dum);
    // The check box wins over the list, whose choices 1 to 3 mean Dum 0 to 2. If the box was on at
    // opening and is now off, the choice is stored even when unchanged, because the old 3 has to
    // go: choice 1 then gives Dum 0.
    if (box) job.Dum = 3;
    else if ((dum3 || choice != dum_choice) && choice >= 1) job.Dum = choice - 1;
    for (int k = 1; k <= npatt(); ++k) {
      const int d = pattern_pages[static_cast<std::size_t>(k - 1)];
      job.pattern(k).Ste = *ste[static_cast<std::size_t>(k - 1)];
      if (const int r = gui::get_radio(d, rad_iwg0); r != 0 && r != weighting_shown[static_cast<std::size_t>(k - 1)])
        job.pattern(k).Iwg = r - rad_iwg0;
    }
    return true;
  }
};

}  // namespace

void info_refinement() {
  gui::load_dialog(dlg_ref);
  const int cur_pat = npatt() > 0 ? 1 : 0, cur_pha = nph() > 0 ? 1 : 0;
  // With one phase and one pattern the contribution is switched on before the tab is filled;
  // otherwise its pattern buttons would be disabled. This goes straight into the job, whichever
  // button closes the dialog.
  if (npatt() == 1 && nph() == 1) job.phase(1).pat(1).contrib = 1;
  for (int p = npatt() + 1; p <= max_patterns; ++p)
    gui::tab_state(dlg_ref, tabs_pattern, pattern_pages[static_cast<std::size_t>(p - 1)], false);
  for (int i = nph() + 1; i <= max_phases; ++i)
    gui::tab_state(dlg_ref, tabs_phase, phase_pages[static_cast<std::size_t>(i - 1)], false);
  refinement_shown s;
  s.f.put_integer(fld_ncy, job.NCY);
  s.f.put_real(fld_eps, job.Eps, "(f5.2)");
  s.f.put_real(fld_rat, job.R_at, "(f5.2)");
  s.f.put_real(fld_ran, job.R_an, "(f5.2)");
  s.f.put_real(fld_rpr, job.R_pr, "(f5.2)");
  s.f.put_real(fld_rgl, job.R_gl, "(f5.2)");
  if (job.Dum >= 0 && job.Dum <= 2) {
    gui::put_choice(dlg_ref, cmb_dum, job.Dum + 1);
  } else if (job.Dum == 3) {
    disable(dlg_ref, cmb_dum);
    gui::put_check(dlg_ref, chk_dum3, true);
  }
  // Taken from the controls after filling, so that a Dum outside 0 to 3 has a baseline too: the
  // list as it stands.
  s.dum_choice = gui::get_choice(dlg_ref, cmb_dum);
  s.dum3 = gui::get_check(dlg_ref, chk_dum3);
  if (job.Ias == 0) gui::put_radio(dlg_ref, rad_ias0);
  else if (job.Ias == 1) gui::put_radio(dlg_ref, rad_ias1);
  s.ias_radio = gui::get_radio(dlg_ref, rad_ias0);
  pattern_shown.clear();
  // Must precede the calls below, which look at the size of pattern_shown to decide whether to
  // record Ste.
  for (int k = 1; k <= max_patterns; ++k) pattern_shown.emplace_back(pattern_pages[static_cast<std::size_t>(k - 1)]);
  // Each call brings its tab to the front, so the loop runs downwards; the call after it ends on
  // pattern 1, or disables the first page when cur_pat is 0.
  for (int k = npatt(); k >= 1; --k) dialog_refinementpat(k);
  dialog_refinementpat(cur_pat);
  dialog_refinementpha(cur_pha);

  gui::show_dialog(dlg_ref, gui::show_mode::own_loop);
  const field_messages on;
  // field_messages covers field changes only, so the tab-change setting is saved here and put back
  // by hand after the loop.
  const bool tab_was = gui::messages_enabled(gui::msg_kind::tab_changed);
  gui::enable_messages(gui::msg_kind::tab_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_ref) continue;
    if (m.kind == gui::msg_kind::tab_changed) {
      if (m.v1 == tabs_pattern) {
        if (const int k = index_of(pattern_pages, m.v2); k >= 1 && k <= npatt()) dialog_refinementpat(k);
      } else if (m.v1 == tabs_phase) {
        if (const int k = index_of(phase_pages, m.v2); k >= 1 && k <= nph()) dialog_refinementpha(k);
      }
      continue;
    }
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == chk_dum3 && m.v2 == chk_dum3)
        gui::put_state(dlg_ref, cmb_dum,
                       gui::get_check(dlg_ref, chk_dum3) ? gui::field_state::disabled : gui::field_state::enabled);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refinement.htm");
    } else if (m.v1 == 1) {
      // A failed store leaves the loop running, and the user's entries stay on screen for
      // correction.
      if (s.store()) break;
      error_message(undefined_fields_text);
    } else if (is_pattern_button(m.v1)) {
      pattern_button(m.v1);
    } else if (is_phase_button(m.v1)) {
      phase_button(m.v1);
    }
  }
  gui::enable_messages(gui::msg_kind::tab_changed, tab_was);
  gui::unload_dialog(dlg_ref);
  pattern_shown.clear();
}

}  // namespace pendrask
