// The General Information dialog (103): title, kind of calculation, the
// optimisation switch; and the Simulated Annealing Options dialog (146).
//
// Both read the job at opening and store into it only on an OK whose fields
// all read; a control the user left alone keeps the job's value, whatever the
// dialog could show of it (a Cry of 4, a seed of -5, a temperature with more
// decimals than the field shows).
#include <string>
#include <vector>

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

constexpr int dlg_general = 103, dlg_annealing = 146;
constexpr int fld_title = 1023, rad_powder = 1001, rad_crystal = 1002, rad_annealing = 1003, btn_annealing = 1040,
              chk_optimise = 1038;
constexpr int cmb_algorithm = 1220, cmb_initial = 1223, fld_t_ini = 1221, fld_anneal = 1285, fld_num_temps = 1224,
              fld_accept = 1225, lbl_accept = 1009, fld_ncyclm = 1226, fld_numthcyc = 1227, fld_nsolu = 1217,
              fld_num_ref = 1218, fld_seed = 1029, chk_nscalef = 1219, chk_swap = 1228, fld_swap = 1229,
              fld_switched = 1230, grd_switch = 1231;
constexpr int colour_yellow = 65535;
// The same number, job.Accept, is shown under one of two captions: this one while list item 1 is
// chosen, accept_step for the other items. The caption has to follow the algorithm list, at
// opening and on each change.
constexpr std::string_view accept_percentage = "Percentage of accepted configurations for convergence:";
constexpr std::string_view accept_step = "Lowest admissible average step for convergence:";
constexpr std::string_view real_format = "(f8.3)";

// Case-sensitive test of the first four characters; a shorter or empty title compares unequal, so
// it is safe to call on a blank one.
bool begins_comm(std::string_view s) { return s.substr(0, 4) == "COMM"; }

std::string left_adjusted(std::string_view s) { return std::string(trim_both(s)); }

void set_state(int dlg, int ctl, bool on) {
  gui::put_state(dlg, ctl, on ? gui::field_state::enabled : gui::field_state::disabled);
}

// The switch grid with n rows, labelled, marked from the job's flags.
void lay_out_switches(int n) {
  gui::grid_rows(dlg_annealing, grd_switch, n);
  for (int i = 1; i <= n; ++i) {
    gui::grid_row_label(dlg_annealing, grd_switch, i, "Coefficient #" + std::to_string(i));
    // Rows past the end of switch_flags are drawn unticked; the size test comes first, so the
    // 1-based list is not read beyond its end.
    gui::put_cell_check(dlg_annealing, grd_switch, 1, i,
                        i <= static_cast<int>(job.switch_flags.size()) && job.switch_flags(i) != 0);
  }
}

// NAlgor by combo item, and the item of a value (0: none).
constexpr int algorithm_of_item[] = {2, 0, 1};
// Inverse of algorithm_of_item: NAlgor 2 is item 1, 0 is item 2 and 1 is item 3. The two must be
// changed together, or an OK would store another algorithm than the one picked.
int item_of_algorithm(int v) { return v == 2 ? 1 : v == 0 ? 2 : v == 1 ? 3 : 0; }

}  // namespace

// Fills the dialog from the job, then runs its own message loop until OK or Cancel. It relies on
// info_general having enabled the field_changed messages: nothing here switches them on, and the
// captions, the swap field and the grid depend on them.
void dialog_simulannealing() {
  gui::load_dialog(dlg_annealing);
  gui::put_colours(dlg_annealing, fld_switched, -1, colour_yellow);
  set_state(dlg_annealing, fld_swap, false);
  set_state(dlg_annealing, grd_switch, false);
  shown_fields f(dlg_annealing);

  // Item 0 means that NAlgor has no entry in the list; nothing is selected then, and the value
  // survives an OK unless the user picks an item.
  const int algo_item = item_of_algorithm(job.NAlgor);
  if (algo_item) {
    gui::put_choice(dlg_annealing, cmb_algorithm, algo_item);
    if (algo_item != 1) gui::put_text(dlg_annealing, lbl_accept, accept_step);
  }
  // The items run against the values: InitConf 1 is item 1 and InitConf 0 is item 2. Other values
  // select nothing.
  const int init_item = job.InitConf == 0 ? 2 : job.InitConf == 1 ? 1 : 0;
  if (init_item) gui::put_choice(dlg_annealing, cmb_initial, init_item);
  // Both lists are read back rather than taken from algo_item and init_item, so the comparison at
  // OK is with what the control itself reports, also when no item was put.
  const int algo_shown = gui::get_choice(dlg_annealing, cmb_algorithm);
  const int init_shown = gui::get_choice(dlg_annealing, cmb_initial);
  if (job.ISwap != 0) {
    gui::put_check(dlg_annealing, chk_swap, true);
    set_state(dlg_annealing, fld_swap, true);
    f.put_integer(fld_swap, job.ISwap);
  }
  // Records whether fld_swap was filled at opening. The OK branch needs it to know whether an
  // untouched field stands for the job's value or for no value at all.
  const bool swap_shown = job.ISwap != 0;
  f.put_integer(fld_nsolu, job.Nsolu);
  f.put_integer(fld_num_ref, job.Num_Ref);
  gui::put_check(dlg_annealing, chk_nscalef, job.Nscalef != 0);
  f.put_real(fld_t_ini, job.T_ini, real_format);
  f.put_real(fld_anneal, job.Anneal, real_format);
  f.put_real(fld_accept, job.Accept, real_format);
  f.put_integer(fld_num_temps, job.NumTemps);
  f.put_integer(fld_ncyclm, job.NCyclM);
  f.put_integer(fld_numthcyc, job.NumThCyc);
  // A seed of zero or below is shown as 0; the OK branch passes the real job value to
  // read_integer, so an untouched field still gives back the negative seed.
  f.put_integer(fld_seed, job.Seed_Random > 0 ? job.Seed_Random : 0);
  f.put_integer(fld_switched, job.Var_Real_Imag);
  if (job.Var_Real_Imag != 0) lay_out_switches(job.Var_Real_Imag);

  gui::show_dialog(dlg_annealing, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_annealing) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v2 == cmb_algorithm) {
        gui::put_text(dlg_annealing, lbl_accept,
                      gui::get_choice(dlg_annealing, cmb_algorithm) == 1 ? accept_percentage : accept_step);
      } else if (m.v1 == chk_swap && m.v2 == chk_swap) {
        set_state(dlg_annealing, fld_swap, gui::get_check(dlg_annealing, chk_swap));
      } else if (m.v2 == fld_switched) {
        // A count that does not read is taken as 0 here, which only disables the grid; the OK
        // branch reads the field again and reports it.
        const int n = static_cast<int>(gui::get_integer(dlg_annealing, fld_switched).value_or(0));
        set_state(dlg_annealing, grd_switch, n != 0);
        if (n != 0) lay_out_switches(n);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // Button 2 cancels: nothing has been stored up to this point, so leaving the loop is enough.
    // Button 1, tested further down, is OK.
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_simann.htm");
      continue;
    }
    if (m.v1 != 1) continue;
    // OK: every field read first; the job changes only when all of them read.
    pcr_job& j = job;
    const int algo = gui::get_choice(dlg_annealing, cmb_algorithm);
    const int init = gui::get_choice(dlg_annealing, cmb_initial);
    const bool swap = gui::get_check(dlg_annealing, chk_swap);
    // A cleared check box gives 0 without looking at the field, so a disabled field with
    // unreadable text cannot block the OK.
    const auto iswap = swap ? (swap_shown ? f.read_integer(fld_swap, j.ISwap) : f.read_integer(fld_swap, 0))
                            : std::optional<int>(0);
    const auto num_ref = f.read_integer(fld_num_ref, j.Num_Ref);
    const auto nsolu = f.read_integer(fld_nsolu, j.Nsolu);
    const auto t_ini = f.read_real(fld_t_ini, j.T_ini);
    const auto anneal = f.read_real(fld_anneal, j.Anneal);
    const auto num_temps = f.read_integer(fld_num_temps, j.NumTemps);
    const auto ncyclm = f.read_integer(fld_ncyclm, j.NCyclM);
    const auto accept = f.read_real(fld_accept, j.Accept);
    const auto numthcyc = f.read_integer(fld_numthcyc, j.NumThCyc);
    const auto seed = f.read_integer(fld_seed, j.Seed_Random);
    const auto switched = f.read_integer(fld_switched, j.Var_Real_Imag);
    // An empty optional marks a field that did not read. This test must stay ahead of the first
    // store, because the lines below write into the job one by one and nothing would take them
    // back.
    if (!iswap || !num_ref || !nsolu || !t_ini || !anneal || !num_temps || !ncyclm || !accept || !numthcyc ||
        !seed || !switched) {
      error_message(undefined_fields_text);
      continue;
    }
    // Stored only when the item differs from the one shown at opening. With NAlgor 4 no item was
    // put, so an untouched list leaves the 4; picking item 3 stores algorithm_of_item[2], which is
    // 1.
    if (algo != algo_shown && algo >= 1 && algo <= 3) j.NAlgor = algorithm_of_item[algo - 1];
    if (init != init_shown && init >= 1 && init <= 2) j.InitConf = init == 1 ? 1 : 0;
    j.ISwap = *iswap;
    j.Num_Ref = *num_ref;
    // Compared as yes or no, so an Nscalef of 5 stays 5 while the box remains ticked and becomes 0
    // only when it is cleared.
    if (gui::get_check(dlg_annealing, chk_nscalef) != (j.Nscalef != 0))
      j.Nscalef = gui::get_check(dlg_annealing, chk_nscalef) ? 1 : 0;
    j.Nsolu = *nsolu;
    j.T_ini = *t_ini;
    j.Anneal = *anneal;
    j.NumTemps = *num_temps;
    j.NCyclM = *ncyclm;
    j.Accept = *accept;
    j.NumThCyc = *numthcyc;
    j.Seed_Random = *seed;
    // 0 coefficients leaves the list as it was.
    if (*switched != 0) {
      // The ticks are taken from the grid even when the count is untouched, since the user may
      // have changed only the cells.
      j.Var_Real_Imag = *switched;
      for (int i = 1; i <= *switched && i <= static_cast<int>(j.switch_flags.size()); ++i)
        j.switch_flags(i) = gui::get_cell_check(dlg_annealing, grd_switch, 1, i) ? 1 : 0;
    }
    break;
  }
  gui::unload_dialog(dlg_annealing);
}

// Shows title, calculation kind and optimisation switch, and opens the annealing dialog from
// inside its own loop. Title, Cry and Opt are stored only in the OK branch.
void info_general() {
  gui::load_dialog(dlg_general);
  set_state(dlg_general, btn_annealing, false);
  shown_fields f(dlg_general);
  std::string shown = left_adjusted(job.title.view());
  // The COMM mark is hidden from the user: "COMM Lead oxide" is shown as "Lead oxide", and the
  // bare "COMM" of a new job as an empty field.
  if (begins_comm(shown)) shown = left_adjusted(std::string_view(shown).substr(4));
  f.put_text(fld_title, shown);
  switch (job.Cry) {
    case 0: gui::put_radio(dlg_general, rad_powder); break;
    case 1: gui::put_radio(dlg_general, rad_crystal); break;
    case 2: info_message("Option not available in Pendrask"); break;
    case 3:
      // The annealing button is reachable only with this kind of calculation; the message loop
      // applies the same rule as the radios change.
      set_state(dlg_general, btn_annealing, true);
      gui::put_radio(dlg_general, rad_annealing);
      break;
    default: break;
  }
  gui::put_check(dlg_general, chk_optimise, job.Opt != 0);
  const int radio_shown = gui::get_radio(dlg_general, rad_powder);
  // Needed beside radio_shown: when Cry matches no radio, clicking the one that get_radio already
  // reports would otherwise look like no change.
  bool radio_clicked = false;

  gui::show_dialog(dlg_general, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_general) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == m.v2) {
        if (m.v1 == rad_powder || m.v1 == rad_crystal || m.v1 == rad_annealing) radio_clicked = true;
        set_state(dlg_general, btn_annealing, gui::get_radio(dlg_general, rad_powder) == rad_annealing);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_general.htm");
      continue;
    }
    if (m.v1 == btn_annealing) {
      // This dialog stores into the job on its own OK, independently of how the general dialog is
      // left afterwards.
      dialog_simulannealing();
      continue;
    }
    if (m.v1 != 1) continue;
    // An untouched title is not rebuilt from the field, which lacks the COMM mark and the leading
    // blanks the job's title may have.
    if (!f.unchanged(fld_title)) {
      const std::string typed = gui::get_text(dlg_general, fld_title);
      // Five characters of prefix and at most 75 typed ones make a title of up to 80. Without
      // single_pattern_form the text is stored as typed, with no mark.
      if (job.single_pattern_form != 0)
        job.title = "COMM " + typed.substr(0, 75);
      else
        job.title = typed;
    }
    const int radio = gui::get_radio(dlg_general, rad_powder);
    // Without a click or a different radio Cry is left alone, so a value such as 2, which has no
    // radio here, is kept.
    if (radio_clicked || radio != radio_shown) {
      if (radio == rad_powder) job.Cry = 0;
      if (radio == rad_crystal) job.Cry = 1;
      if (radio == rad_annealing) job.Cry = 3;
    }
    if (gui::get_check(dlg_general, chk_optimise) != (job.Opt != 0))
      job.Opt = gui::get_check(dlg_general, chk_optimise) ? 1 : 0;
    break;
  }
  // OK and Cancel both leave the loop by break and pass here, so the messages enabled before the
  // loop are switched off on either way out.
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_general);
}

}  // namespace pendrask
