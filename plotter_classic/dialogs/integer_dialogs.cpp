// The whole-number dialog of the smoothing passes, the Fourier window and
// the excluded regions, and the choice of the points of a linear fit.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/dialogs/dialogs.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }

// word is the key a caller passes, tail ends the prompt after it, and most is the largest value
// accepted for that use.
struct integer_use {
  const char* word;
  const char* tail;
  int most;
};
constexpr integer_use uses[3] = {{"iterations", " for smoothing procedure:", 100},
                                 {"excluded regions", " (<10):", 10},
                                 {"points in window", " for Fourier filtering:", 1000}};
}  // namespace

// The word selects both the prompt and the upper bound. A word not in the table gets a plain
// prompt and no upper bound. Trailing blanks are cut first because the comparison is exact.
void dialog_box_enter_integer(std::string_view word, int& value) {
  auto& p = P();
  std::string w(word);
  while (!w.empty() && w.back() == ' ') w.pop_back();
  const integer_use* use = nullptr;
  for (const auto& u : uses)
    if (w == u.word) use = &u;
  std::string prompt = use != nullptr ? macros::line_of(ffmt("(3A)", "Number of ", w, use->tail)) : "Number of " + w + ":";
  prompt = prompt.substr(0, 64);
  std::vector<item> items(4);
  items[0].caption = prompt;
  items[1].kind = item::edit, items[1].text = std::to_string(value), items[1].length = 16;
  items[2].kind = item::ok, items[2].caption = "OK";
  items[3].kind = item::cancel, items[3].caption = "Cancel";
  p.dialog_ok = 0;
  const bool ok = kit::rw::dialog_box(items, "") == 1;
  if (ok) {
    int v = 0;
    // A field that does not read returns at once: value is untouched and dialog_ok stays 0.
    if (!read_whole_field(items[1].text, v, true)) return;
    // A negative entry becomes 0. The upper bound follows below: 250 typed for "iterations" ends
    // as 100.
    value = std::max(v, 0);   // the field's range starts at 0
    p.dialog_ok = 1;
  }
  // This also runs after Cancel, so a value passed in above the maximum comes back lowered.
  if (use != nullptr) value = std::min(value, use->most);
}

void fit_all_points_dialog_box(int& all) {
  std::vector<item> items(2);
  items[0].kind = item::yes, items[0].caption = "Yes";
  items[1].kind = item::no, items[1].caption = "No";
  // 6 is the dialog's answer for the Yes button; any other way of closing gives 0.
  all = kit::rw::dialog_box(items, "Fit all points ?") == 6 ? 1 : 0;
}

// Builds one ticked box a point and reads the boxes back by place: point i is item i - 1, so OK
// and Cancel have to follow the boxes.
void fit_points_dialog_box() {
  auto& p = P();
  const int c = p.current_pattern;
  if (c < 1 || c > p.nombre_de_points.size()) return;
  const int n = std::max(p.nombre_de_points(c), 0);
  // One flag a point of the plot.
  if (p.fit_point.size() < n) p.fit_point.v.resize(static_cast<std::size_t>(n), 1);
  std::vector<item> items;
  items.reserve(static_cast<std::size_t>(n) + 2);
  for (int i = 1; i <= n; ++i) {
    // Every flag is set before the box opens, which is why Cancel can simply return with all
    // points kept.
    p.fit_point(i) = 1;
    // Points beyond the reflection table get a number without a label.
    const std::string label = i <= p.H_ref.size() ? std::string(p.H_ref(i).label.trimmed()) : std::string();
    std::string t = macros::line_of(ffmt("(I3,2A)", i, ": ", label));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    // I3 sets the number to the right, as in "  7:", so the leading blanks are removed for the
    // caption.
    t.erase(0, t.find_first_not_of(' '));
    items.emplace_back();
    items.back().kind = item::check, items.back().caption = t, items.back().on = true;
  }
  items.emplace_back();
  items.back().kind = item::ok, items.back().caption = "OK";
  items.emplace_back();
  items.back().kind = item::cancel, items.back().caption = "Cancel";
  if (kit::rw::dialog_box(items, "Select points for the linear fit", 20) != 1) return;   // columns of 20
  for (int i = 1; i <= n; ++i)
    if (!items[static_cast<std::size_t>(i - 1)].on) p.fit_point(i) = 0;
}

}  // namespace vexmira::dialogs
