// The measured variable of the data, the wavelength of a pattern and the
// energy or time-of-flight constant p1 of a pattern.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }
// i must be a valid slot of data_file_features; both callers pass theirs on unchecked.
std::string title_of(int i) {
  return macros::line_of(ffmt("(I2,A,A)", i, "- ", std::string(P().data_file_features(i).name.trimmed())));
}
}  // namespace

void dialog_box_x_space() {
  auto& p = P();
  // The buttons keep their state from one opening to the next.
  static std::vector<item> items = [] {
    std::vector<item> it(4);
    it[0].kind = item::radio, it[0].caption = "2Theta (deg.)", it[0].on = true, it[0].group_start = true;
    it[1].kind = item::radio, it[1].caption = "t.o.f. (microsec.)";
    it[2].kind = item::radio, it[2].caption = "Energy (KeV)";
    it[3].kind = item::label;
    add_ok_cancel(it);
    return it;
  }();
  // The dialog works on a copy, so ticks changed before a Cancel are dropped and the static items
  // keep the last confirmed choice.
  std::vector<item> shown = items;
  if (kit::rw::dialog_box(shown, "Select the X data space:") != 1) return;
  items = shown;
  // The three flags are rewritten together from one radio group, so choosing t.o.f. gives 0, 1, 0
  // and the legend follows the same button.
  p.data_2theta = items[0].on ? 1 : 0;
  p.data_in_tof = items[1].on ? 1 : 0;
  p.data_in_energy = items[2].on ? 1 : 0;
  if (items[0].on) p.x_legend = "2 Theta (deg.)";
  else if (items[1].on) p.x_legend = "t.o.f. (microsec.)";
  else if (items[2].on) p.x_legend = "Energy (Kev)";
}

void select_longueurdonde(int i) {
  auto& p = P();
  const std::string title = p.fmt_prf != 0 && p.single_crystal_prf != 0 ? std::string(p.profile_file_name.trimmed())
                                                                        : title_of(i);
  std::vector<item> items(2);
  items[0].caption = p.changing_wavelength != 0 && i != p.current_pattern ? " Enter new wavelength (Å): "
                                                                           : " Enter wavelength (Å): ";
  items[1].kind = item::edit, items[1].length = 16;
  items[1].text = macros::transf_variable_text_formate(p.longueur_d_onde(i));
  add_ok_cancel(items);
  // Both flags drop before the dialog opens: after a Cancel or a refused value wavelength_known is
  // 0, although the stored wavelength is unchanged.
  p.wavelength_known = 0;
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, title) != 1) return;
  float l = 0;   // the scratch value until it is accepted
  // Written as a negated comparison so that a NaN is refused too. 0.05 is refused, 1.54 accepted.
  if (!read_real_field(items[1].text, l, false) || !(l > 0.1f)) return;
  p.longueur_d_onde(i) = l;
  p.wavelength_known = 1;
  p.dialog_ok = 1;
}

// p1 relates d to the measured variable, and data_in_tof picks the relation shown: a product with
// d for time of flight, a quotient by d otherwise. The caller learns the outcome from
// coefficient_ok; dialog_ok is not touched here.
void coefficient_passage(int i) {
  auto& p = P();
  std::vector<item> items(2);
  items[0].caption = p.data_in_tof == 1 ? "Enter p1 coefficient: t.o.f. = p1 . d(Å):"
                                        : "Enter p1 coefficient: energy (KeV) = p1 / d(Å):";
  items[1].kind = item::edit, items[1].length = 16;
  items[1].text = macros::transf_variable_text_formate(p.p1(i));
  add_ok_cancel(items);
  p.coefficient_ok = 0;
  if (kit::rw::dialog_box(items, title_of(i)) != 1) return;
  if (!read_real_field(items[1].text, p.p1(i), false)) return;
  // Reading a number is not enough: coefficient_ok stays 0 for a zero or negative p1, or one not
  // above eps.
  if (p.p1(i) > p.eps) p.coefficient_ok = 1;
}

}  // namespace vexmira::dialogs
