// The dialogs before the data-file writers: the range and step of an
// INSTRM_0 file, the range of an X,Y file, the columns of a multicolumn file.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }

// A number in a 16-character field by the layout, trailing blanks cut.
std::string field(std::string_view layout, float v) { return macros::line_of(ffmt(layout, v)); }
item label(std::string t) {
  item i;
  i.caption = std::move(t);
  return i;
}
item edit(std::string t) {
  item i;
  i.kind = item::edit;
  i.text = std::move(t);
  i.length = 16;
  return i;
}
bool blank(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }
// An empty field reads as "0.0"; false (io_status set) when it does not read.
bool read_field(item& it, float& v) {
  // The "0.0" is put into the item itself, so a refusal that quotes the field shows the value used
  // and not a gap.
  if (blank(it.text)) it.text = "0.0";
  return read_real_field(it.text, v, true);
}
void refuse(const std::string& text) { P().message_answer = kit::rw::message_box(text); }
}  // namespace

// Proposes the data's own range and step, reads the three fields back and checks them. dialog_ok
// becomes 1 only at the end, so Cancel, an unreadable field or a refusal leaves it 0.
void dialog_box_2theta_limits(int& header) {
  auto& p = P();
  p.dialog_ok = 0;
  const int c = p.current_pattern;
  // A current pattern outside the table counts as having no points and is refused by the same
  // test.
  const int n = c >= 1 && c <= p.nombre_de_points.size() ? p.nombre_de_points(c) : 0;
  // A constant step needs two points at least.
  if (n < 2) return refuse("! At least 2 points are needed for an INSTRM_0 file !");
  // The proposal is made afresh from the data at each opening, unlike the X,Y dialog, which shows
  // the earlier range.
  p.xout_min = p.data_xmin;
  p.xout_max = p.data_xmax;
  // n points make n - 1 intervals: 801 points from 10 to 90 give 80 / 800 = 0.1. The test above
  // keeps the divisor from being 0.
  p.xout_step = (p.data_xmax - p.data_xmin) / static_cast<float>(n - 1);
  const char* f = "(F12.6)";
  // Labels and fields alternate, which puts the fields at places 1, 3 and 5 and the two format
  // buttons at 6 and 7. The code after the box uses these places, so a new item must not shift
  // them.
  std::vector<item> items = {label("2theta_min (" + field(f, p.data_xmin) + " deg.) : "), edit(field(f, p.xout_min)),
                             label("2theta_max (" + field(f, p.data_xmax) + " deg.) : "), edit(field(f, p.xout_max)),
                             label("Step in 2theta (" + field(f, p.xout_step) + " deg.):"), edit(field(f, p.xout_step))};
  item a, b;
  a.kind = b.kind = item::radio;
  a.caption = "Quorvel/Vexmira format ";
  a.on = a.group_start = true;
  b.caption = "Checkcell format";
  items.push_back(a);
  items.push_back(b);
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, "Create INSTRM_0 file:") != 1) return;
  // Reading stops at the first field that fails; the ones after it keep their proposed values.
  if (!read_field(items[1], p.xout_min) || !read_field(items[3], p.xout_max) || !read_field(items[5], p.xout_step))
    return;
  header = items[6].on ? 1 : 0;
  // The writer divides the range by the step.
  if (!(p.xout_step > 0)) return refuse("!! Step in 2theta <= 0 !!");
  if (p.xout_min > p.xout_max) return refuse("!! 2theta_min > 2theta_max !!");
  // One step of slack is allowed below the data, and likewise above it for the maximum. With data
  // from 10 and a step of 0.1, 9.95 passes and 9.85 is refused. The step must already be known to
  // be positive here.
  if (p.xout_min < p.data_xmin - p.xout_step) return refuse(" !! 2theta_min < " + items[1].text + " !!");
  if (p.xout_min > p.data_xmax) return refuse(" !! 2theta_min > " + items[3].text + " !!");
  if (p.xout_max > p.data_xmax + p.xout_step) return refuse(" !! 2theta_max > " + items[3].text + " !!");
  p.dialog_ok = 1;
}

// Like the INSTRM_0 dialog but without a step, so its minimum has no slack below the data.
void dialog_box_2theta_limits_xy() {
  auto& p = P();
  p.dialog_ok = 0;
  // Both limits at about 0 mean that no range has been entered yet. The xout fields are shared
  // with the INSTRM_0 dialog, so a range left by that one is proposed here too.
  if (std::fabs(p.xout_min) < 1.0e-6f && std::fabs(p.xout_max) < 1.0e-6f) {
    p.xout_min = p.data_xmin;
    p.xout_max = p.data_xmax;
  }
  const char* f = "(F10.4)";
  std::vector<item> items = {label("2theta_min (" + field(f, p.data_xmin) + " deg.) : "), edit(field(f, p.xout_min)),
                             label("2theta_max (" + field(f, p.data_xmax) + " deg.) : "), edit(field(f, p.xout_max))};
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, "Save data as XY file in a selected 2theta range:") != 1) return;
  if (!read_field(items[1], p.xout_min) || !read_field(items[3], p.xout_max)) return;
  if (p.xout_min > p.xout_max) return refuse("!! 2theta_min > 2theta_max !!");
  if (p.xout_min < p.data_xmin) return refuse(" !! 2theta_min < " + items[1].text + " !!");
  if (p.xout_min > p.data_xmax) return refuse(" !! 2theta_min > " + items[3].text + " !!");
  p.dialog_ok = 1;
}

// Fills xcol and ycol with 1 or 0 for each slot. The number of slots is taken from xcol, so ycol
// must be at least as long.
void save_colonnes_dialog_box(std::vector<int>& xcol, std::vector<int>& ycol) {
  auto& p = P();
  static std::vector<item> items;
  static int built_for = -1;
  const int n = static_cast<int>(xcol.size());
  // One heading, three items a slot, and OK and Cancel: 4 slots give 15. The count also tells
  // whether the kept items still fit.
  p.nb_dialog_items = 3 * n + 3;
  if (built_for != p.nb_dialog_items) {
    // Built again only for another number of slots: the ticks stay otherwise.
    items.clear();
    items.push_back(label("X    Y"));
    for (int k = 1; k <= n; ++k) {
      // A slot beyond the table of names is shown by its number alone.
      const std::string name = k <= p.data_file_features.size() ? p.data_file_features(k).name.str() : "";
      items.push_back(label(macros::line_of(ffmt("(I2)", k)) + "- " + name));
      for (int axis = 0; axis < 2; ++axis) {
        item c;
        c.kind = item::check;
        c.on = true;
        items.push_back(c);
      }
    }
    add_ok_cancel(items);
    built_for = p.nb_dialog_items;
  }
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(items, "Select X and Y columns to save:") != 1) return;
  p.dialog_ok = 1;
  bool any = false;
  for (int k = 1; k <= n; ++k) {
    // The heading is item 0, so slot k has its label at 3k - 2, X at 3k - 1 and Y at 3k; for slot
    // 2 these are 4, 5 and 6.
    const auto u = static_cast<std::size_t>(k - 1), at = static_cast<std::size_t>(3 * k - 1);
    xcol[u] = items[at].on ? 1 : 0;
    ycol[u] = items[at + 1].on ? 1 : 0;
    any = any || xcol[u] == 1 || ycol[u] == 1;
  }
  // OK with nothing ticked is turned back into a refusal, so a caller that tests dialog_ok does
  // not go on with no column. Both vectors then hold only 0 for the slots.
  if (!any) {
    refuse("! No selected column !");
    p.dialog_ok = 0;
  }
}

}  // namespace vexmira::dialogs
