// The shift and offset dialogs: the steps that stagger the plotted patterns
// and the offsets of one pattern or of all, with their running totals.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }
bool blank(const std::string& t) { return t.find_first_not_of(" \t") == std::string::npos; }

// Items 0 and 2 are the captions, 1 and 3 the edit fields; read_both reads by these positions. The
// OK and Cancel items come after them, so the four indexes stay valid.
std::vector<item> two_fields(const char* x_label, float x, const char* y_label, float y) {
  std::vector<item> items(4);
  items[0].caption = x_label;
  items[1].kind = item::edit, items[1].length = 16, items[1].text = macros::transf_variable_text_formate(x);
  items[2].caption = y_label;
  items[3].kind = item::edit, items[3].length = 16, items[3].text = macros::transf_variable_text_formate(y);
  add_ok_cancel(items);
  return items;
}
void log_values(float x, float y) {
  if (P().log_file_on != 1) return;
  write_log_file(std::string(18, ' ') + "X:" + macros::line_of(ffmt("(F10.4)", x)));
  write_log_file(std::string(18, ' ') + "Y:" + macros::line_of(ffmt("(F10.4)", y)));
}
// Both fields read (an empty one as 0.0 when blank_is_zero); false leaves
// the values as they were.
bool read_both(std::vector<item>& items, float& x, float& y, bool blank_is_zero) {
  // Both numbers go to locals first: when X reads but Y does not, neither x nor y changes.
  float a = 0, b = 0;
  if (blank_is_zero) {
    for (std::size_t i : {std::size_t{1}, std::size_t{3}})
      if (blank(items[i].text)) items[i].text = "0.0";
  }
  if (!read_real_field(items[1].text, a, false) || !read_real_field(items[3].text, b, false)) return false;
  x = a, y = b;
  return true;
}
}  // namespace

// shift_x and shift_y hold the last step entered, offered again at the next opening, while x_shift
// and y_shift are the running totals. Confirming 0.5 twice for X leaves shift_x at 0.5 and x_shift
// at 1.0.
void dialog_box_shifts() {
  auto& p = P();
  std::vector<item> items = two_fields("X shift:", p.shift_x, "Y shift:", p.shift_y);
  if (kit::rw::dialog_box(items, "Enter X and Y shift values:") != 1) {
    p.x_shift_applied = p.y_shift_applied = 0;
    return;
  }
  if (!read_both(items, p.shift_x, p.shift_y, true)) return;
  p.dialog_ok = 1;
  p.x_shift += p.shift_x;
  p.y_shift += p.shift_y;
  // A step of 1.0e-6 or less in magnitude counts as none: shift_calc is not called for that axis
  // and its applied flag keeps its value.
  if (std::fabs(p.shift_x) > 1.0e-6f) {
    treatment::shift_calc("X", p.shift_x);
    p.x_shift_applied = 1;
  }
  if (std::fabs(p.shift_y) > 1.0e-6f) {
    treatment::shift_calc("Y", p.shift_y);
    p.y_shift_applied = 1;
  }
  log_values(p.shift_x, p.shift_y);
}

// i >= 1: pattern i; i = 0: the same offsets for every plotted pattern.
void dialog_box_offsets(int i) {
  auto& p = P();
  // Cleared before any return, so dialog_ok is 1 only after the offsets have been read and
  // applied.
  p.dialog_ok = 0;
  const bool all = i == 0;
  // The title below indexes data_file_features with i, so a number outside its slots is turned
  // away before that.
  if (!all && (i < 1 || i > p.data_file_features.size())) return;
  const std::string title =
      all ? "Same offset values for all curves:"
          : macros::line_of(ffmt("(I2)", i)) + "- " + p.data_file_features(i).name.str();
  std::vector<item> items = two_fields("X offset: ", p.offset_x, "Y offset: ", p.offset_y);
  if (kit::rw::dialog_box(items, title) != 1) return;
  // An emptied field means a zero offset only when all patterns are moved; for a single pattern
  // its text goes to read_real_field unchanged.
  if (!read_both(items, p.offset_x, p.offset_y, all)) return;
  // One pair of totals serves both modes and grows once per confirmed dialog, however many
  // patterns are moved.
  p.x_offset += p.offset_x;
  p.y_offset += p.offset_y;
  if (all) {
    // The slot added by calc_pattern_flag is included: 3 patterns with the flag at 1 give slots 1
    // to 4, bounded by the size of trace_pattern.
    const int last = std::min(p.nb_patterns + p.calc_pattern_flag, p.trace_pattern.size());
    for (const char* axis : {"X", "Y"}) {
      const float v = axis[0] == 'X' ? p.offset_x : p.offset_y;
      if (std::fabs(v) <= 1.0e-6f) continue;
      for (int k = 1; k <= last; ++k)
        if (p.trace_pattern(k) != 0) treatment::offset_calc(axis, v, k);
    }
  } else {
    if (std::fabs(p.offset_x) > 1.0e-6f) treatment::offset_calc("X", p.offset_x, i);
    if (std::fabs(p.offset_y) > 1.0e-6f) treatment::offset_calc("Y", p.offset_y, i);
    if (p.log_file_on == 1) write_log_file("     . " + title);
  }
  log_values(p.offset_x, p.offset_y);
  p.dialog_ok = 1;
}

}  // namespace vexmira::dialogs
