// The question "same for all files?" and the editors of the patterns'
// colours, markers, line styles and pen widths.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }

// The table index is the marker number less one, so marker 4 shows "Circle". The editor and its
// log lines both index it this way, and the order of the names must follow the stored numbers.
const char* const marker_names[8] = {"Plus sign", "Cross",         "Star",         "Circle",
                                     "Filled Circle", "Square", "Filled square", "Vertical bar"};
// Styles count from 0, unlike markers, so the style is the index itself: style 2 is "Dashed line".
const char* const style_names[6] = {"Non-continuous line", "Continuous line", "Dashed line",
                                    "Dotted line",         "Histogram",       "Filled area"};
// The choices last made for all patterns (used when no button is on).
int last_marker_for_all = 0, last_style_for_all = 0;

// The upper end for the loops over patterns, with the calculated curve counted as one more slot: 3
// patterns and the flag at 1 give 4. The clamp keeps the loops inside trace_pattern, and a result
// of 0 makes them empty.
int slots() {
  const auto& p = P();
  return std::clamp(p.nb_patterns + p.calc_pattern_flag, 0, p.trace_pattern.size());
}
// The range tests come first so that trace_pattern is not indexed with a slot outside it; such a
// slot counts as not plotted.
bool plotted(int j) { return j >= 1 && j <= P().trace_pattern.size() && P().trace_pattern(j) != 0; }
std::string name_of(int j) { return std::string(P().data_file_features(j).name.trimmed()); }
std::string title_of(int j) { return macros::line_of(ffmt("(I2,A,A)", j, "- ", name_of(j))); }
// The position (1-based) of the radio button that is on, 0 when none.
int radio_on(const std::vector<item>& items, int first, int count) {
  // first is the 0-based place of the first button in items. Both callers pass 1, as the group box
  // takes place 0; with the third button on, the result is 3.
  for (int k = 0; k < count; ++k)
    if (items[static_cast<std::size_t>(first + k)].on) return k + 1;
  return 0;
}
void log_line(const std::string& l) {
  if (P().log_file_on == 1) write_log_file(l);
}
}  // namespace

// The tests run in order and the first that fits decides. With both fmt_prf and osz_file_shown
// set, slots 1 to 4 come from the first table and slot 5 from the second, while slot 6 goes on to
// the MIC_plot test. The result is a reference into the table, so the editors change the stored
// entry by assigning to it.
plot_features& attribute_entry(int j) {
  auto& p = P();
  if (j <= 4 && p.fmt_prf != 0) return p.PRF_attern_features(j);
  if (j <= 5 && p.osz_file_shown != 0) return p.OSZ_attern_features(j);
  if (p.MIC_plot != 0) return p.MIC_pattern_features(j);
  return p.pattern_features(j);
}

void add_ok_cancel(std::vector<item>& items) {
  items.emplace_back();
  items.back().kind = item::ok, items.back().caption = "OK";
  items.emplace_back();
  items.back().kind = item::cancel, items.back().caption = "Cancel";
}

// The text is read into a local first, and v is written only on success, so callers may pass a
// live parameter. An accepted blank gives the 0 that r starts with.
bool read_real_field(const std::string& text, float& v, bool blank_is_zero) {
  auto& p = P();
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;
  float r = 0;
  // The finite test belongs to the non-blank branch: an infinity or a NaN counts as unread,
  // because later clamps and range tests need an ordinary number.
  const bool ok = blank ? blank_is_zero
                        : read_list_reals(text, std::span<float>(&r, 1)) == list_status::ok && std::isfinite(r);
  p.io_status = ok ? 0 : 1;
  if (ok) v = r;
  return ok;
}

// Works as read_real_field does, with v kept on failure, but needs no finite test for integers.
bool read_whole_field(const std::string& text, int& v, bool blank_is_zero) {
  auto& p = P();
  const bool blank = text.find_first_not_of(" \t") == std::string::npos;
  int r = 0;
  const bool ok = blank ? blank_is_zero : read_list_ints(text, std::span<int>(&r, 1)) == list_status::ok;
  p.io_status = ok ? 0 : 1;
  if (ok) v = r;
  return ok;
}

void dialog_box_same_for_all(std::string_view what) {
  auto& p = P();
  const std::string w(macros::left_adjusted(what));
  std::string t = w;
  while (!t.empty() && t.back() == ' ') t.pop_back();
  // The caption is cut to 32 characters. A subject of up to 13 characters fits whole: "offset
  // value" has 12 and makes 31. A longer one loses the end of "for all files".
  const std::string same = ("same " + t.substr(0, 27) + " for all files").substr(0, 32);
  const std::string one = "one file, one " + w.substr(0, std::min<std::size_t>(18, w.size()));
  std::vector<item> items(2);
  items[0].kind = item::radio, items[0].caption = same, items[0].on = true, items[0].group_start = true;
  items[1].kind = item::radio, items[1].caption = one;
  add_ok_cancel(items);
  if (kit::rw::dialog_box(items, "Select " + t) != 1) {
    p.dialog_ok = 0;
    return;
  }
  p.dialog_ok = 1;
  p.same_for_all = items[0].on ? 1 : 0;
}

// Works in two ways, by same_for_all: one chooser whose colour goes to every plotted pattern, or
// one chooser a plotted pattern, opened on its present colour.
void change_pattern_color() {
  auto& p = P();
  p.color_changed = 0;
  if (p.same_for_all == 1) {
    p.selected_color = kit::rw::choose_color("Select color for all curves");
    // A negative colour means that none was chosen. It ends the command here before any entry is
    // touched.
    if (p.selected_color < 0) return;
    p.color_changed = 1;
    for (int j = 1; j <= slots(); ++j)
      if (plotted(j)) attribute_entry(j).colour = p.selected_color;
    p.all_patterns_color = p.selected_color;
    return;
  }
  for (int j = 1; j <= slots(); ++j) {
    if (!plotted(j)) continue;
    p.selected_color = kit::rw::choose_color(title_of(j), attribute_entry(j).colour);
    // Here a refused colour skips just this pattern and the next one is still asked for.
    // color_changed stays 1 once one colour has been accepted.
    if (p.selected_color < 0) continue;
    p.color_changed = 1;
    attribute_entry(j).colour = p.selected_color;
  }
}

// Fills the box from pattern j's entry, then writes marker and size either to j or to every
// plotted pattern. The answers are found by their place in items, so the order in which the items
// are added matters.
void dialog_box_select_marker(int j) {
  auto& p = P();
  const plot_features& e = attribute_entry(j);
  std::vector<item> items(1);
  items[0].kind = item::group, items[0].caption = "Select type of marker:";
  // The eight buttons take places 1 to 8, which the radio_on call below relies on. A stored marker
  // outside 1 to 8 leaves them all off.
  for (int k = 1; k <= 8; ++k) {
    items.emplace_back();
    items.back().kind = item::radio, items.back().caption = marker_names[k - 1];
    items.back().on = e.marker == k, items.back().group_start = k == 1;
  }
  items.emplace_back();
  items.back().caption = "Select size of marker:";
  items.emplace_back();
  items.back().kind = item::edit, items.back().text = macros::transf_variable_text_formate(e.size);
  items.back().length = 16;
  // Taken before OK and Cancel are added, while the edit field is still the last item (place 10).
  const std::size_t size_field = items.size() - 1;
  add_ok_cancel(items);
  const bool all = p.same_for_all == 1;
  if (kit::rw::dialog_box(items, all ? "Same marker for all curves" : title_of(j)) != 1) {
    p.marker_changed = 0;
    return;
  }
  p.marker_changed = 1;
  const int on = radio_on(items, 1, 8);
  float size = 0;
  // An unreadable size returns before any entry is written, so the marker is not changed without
  // its size. A blank field reads as 0.
  if (!read_real_field(items[size_field].text, size, true)) return;
  size = std::clamp(size, 0.0f, 5.0f);   // the field's range
  if (all) {
    // Just the for-all case updates the remembered marker. In the single case below, no button on
    // means that the pattern keeps its own.
    if (on != 0) last_marker_for_all = on;
    for (int k = 1; k <= slots(); ++k)
      if (plotted(k)) attribute_entry(k).marker = last_marker_for_all, attribute_entry(k).size = size;
  } else {
    if (on != 0) attribute_entry(j).marker = on;
    attribute_entry(j).size = size;
  }
  // The log lists every slot, plotted or not, as the entries stand after the change. The range
  // test on the marker keeps the name lookup inside the table.
  for (int k = 1; k <= slots(); ++k) {
    const plot_features& f = attribute_entry(k);
    const std::string label = f.marker >= 1 && f.marker <= 8 ? marker_names[f.marker - 1] : "?";
    log_line(macros::line_of(ffmt("(8X,I3,1X,A24,A16,3X,F4.0)", k, name_of(k), label, f.size)));
  }
}

// Follows the marker dialog, without a size field. The changed flag is cleared at the start, so
// leaving by Cancel needs no further step.
void dialog_box_select_style(int j) {
  auto& p = P();
  p.style_changed = 0;
  const plot_features& e = attribute_entry(j);
  std::vector<item> items(1);
  items[0].kind = item::group, items[0].caption = "Select pattern style:";
  for (int k = 0; k < 6; ++k) {
    items.emplace_back();
    items.back().kind = item::radio, items.back().caption = style_names[k];
    items.back().on = e.style == k, items.back().group_start = k == 0;
  }
  add_ok_cancel(items);
  const bool all = p.same_for_all == 1;
  if (kit::rw::dialog_box(items, all ? "Same style for all curves" : title_of(j)) != 1) return;
  p.style_changed = 1;
  const int on = radio_on(items, 1, 6);
  if (all) {
    // radio_on counts from 1 and styles from 0, hence the subtraction: the fourth button, "Dotted
    // line", is stored as 3.
    if (on != 0) last_style_for_all = on - 1;
    for (int k = 1; k <= slots(); ++k)
      if (plotted(k)) attribute_entry(k).style = last_style_for_all;
  } else if (on != 0) {
    attribute_entry(j).style = on - 1;
  }
  // As for markers, all slots are logged, and a style outside 0 to 5 prints as "?" instead of
  // indexing past the names.
  for (int k = 1; k <= slots(); ++k) {
    const plot_features& f = attribute_entry(k);
    const std::string label = f.style >= 0 && f.style <= 5 ? style_names[f.style] : "?";
    log_line(macros::line_of(ffmt("(8X,I3,1X,A24,A24)", k, name_of(k), label)));
  }
}

void dialog_box_select_pen_width(int j) {
  auto& p = P();
  std::vector<item> items(2);
  items[0].caption = "Select pen width: ";
  items[1].kind = item::edit, items[1].text = "1", items[1].length = 16;
  add_ok_cancel(items);
  const bool all = p.same_for_all == 1;
  p.pen_width_changed = 0;
  if (kit::rw::dialog_box(items, all ? "For all curves:" : title_of(j)) != 1) return;
  p.pen_width_changed = 1;
  int w = 0;
  // Text that does not read as an integer leaves all widths as they were.
  if (!read_whole_field(items[1].text, w, true)) return;
  // A blank field arrives here as 0 and becomes 1; 9 becomes 5.
  w = std::clamp(w, 1, 5);   // the field's range
  if (all) {
    for (int k = 1; k <= slots(); ++k)
      if (plotted(k)) attribute_entry(k).pen_width = w;
    // The common width is also kept on its own, beside the entries of the plotted patterns.
    p.all_patterns_pen_width = w;
  } else {
    attribute_entry(j).pen_width = w;
  }
  // One line is written in both cases, for pattern j, with the width read back from its entry.
  log_line(macros::line_of(ffmt("(10X,I3,1X,A,I2)", j, name_of(j), attribute_entry(j).pen_width)));
}

}  // namespace vexmira::dialogs
