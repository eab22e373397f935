// The choice of the patterns plotted: among the loaded files, the columns of
// a file of many columns, the sections and the counters of multi-detector
// data.
#include <algorithm>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }
std::string i2(int v) { return macros::line_of(ffmt("(I2)", v)); }
item check(std::string caption, bool on) {
  item c;
  c.kind = item::check;
  c.caption = std::move(caption);
  c.on = on;
  return c;
}
int slots_offered() {
  auto& p = P();
  return std::clamp(p.nb_patterns + p.calc_pattern_flag, 0,
                    std::min(p.trace_pattern.size(), p.data_file_features.size()));
}
std::string pattern_label(int k) { return i2(k) + "- " + P().data_file_features(k).name.str(); }
bool flag(const array<int>& a, int k) { return k >= 1 && k <= a.size() && a(k) != 0; }
void set_flag(array<int>& a, int k, int v) {
  if (k >= 1 && k <= a.size()) a(k) = v;
}

// The patterns plotted, counted from their flags.
int plotted_count() {
  int n = 0;
  for (int k = 1; k <= slots_offered(); ++k) n += flag(P().trace_pattern, k) ? 1 : 0;
  return n;
}

// OK: the flags from the boxes (box of slot k at boxes[k - 1]), the count,
// the first ticked slot current. Cancel keeps the flags, and the count is
// that of the patterns they plot.
void apply_files(const std::vector<item>& items, const std::vector<std::size_t>& boxes, bool ok, bool y_legend) {
  auto& p = P();
  p.selection_changed = 0;
  if (!ok) {
    p.nb_patterns_shown = plotted_count();
    return;
  }
  p.selection_changed = 1;
  int shown = 0, first = 0;
  for (std::size_t k = 1; k <= boxes.size(); ++k) {
    const bool on = items[boxes[k - 1]].on;
    p.trace_pattern(static_cast<int>(k)) = on ? 1 : 0;
    if (on && ++shown == 1) first = static_cast<int>(k);
  }
  p.nb_patterns_shown = shown;
  if (first != 0) {
    p.current_pattern = first;
    if (y_legend) p.y_legend = p.data_file_features(first).name;
  }
}
const char* files_title() {
  return P().multi_column_file != 0 ? "Select columns to plot -" : "Select files to plot -";
}
}  // namespace

void new_dialog_box_select_files(int) {
  std::vector<item> items;
  std::vector<std::size_t> boxes;
  for (int k = 1; k <= slots_offered(); ++k) {
    boxes.push_back(items.size());
    items.push_back(check(pattern_label(k), flag(P().trace_pattern, k)));
  }
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, files_title(), 20) == 1;   // columns of 20 boxes
  apply_files(items, boxes, ok, true);
}

void dialog_box_select_files() {
  std::vector<item> items;
  std::vector<std::size_t> boxes;
  for (int k = 1; k <= slots_offered(); ++k) {
    boxes.push_back(items.size());
    items.push_back(check("", flag(P().trace_pattern, k)));
    item t;
    t.caption = pattern_label(k);
    items.push_back(t);
  }
  add_ok_cancel(items);
  const bool ok = kit::rw::dialog_box(items, files_title()) == 1;
  apply_files(items, boxes, ok, false);
}

void dialog_box_select_sections() {
  auto& p = P();
  // Built at the first use; later openings show the ticks as the user left them.
  static std::vector<item> items;
  if (items.empty()) {
    for (int s = 1; s <= 7; ++s) items.push_back(check("section " + i2(s), flag(p.trace_section, s)));
    add_ok_cancel(items);
  }
  if (kit::rw::dialog_box(items, "- Select sections to plot -") == 1) {
    int ticked = 0;
    for (int s = 1; s <= 7; ++s) {
      const int on = items[static_cast<std::size_t>(s - 1)].on ? 1 : 0;
      ticked += on;
      set_flag(p.trace_section, s, on);
      for (int k = 10 * (s - 1) + 1; k <= 10 * s; ++k) set_flag(p.trace_pattern, k, on);
    }
    if (ticked > 0) p.nb_sections_selected = ticked;
  }
  std::vector<int> on;
  for (int s = 1; s <= 7; ++s)
    if (flag(p.trace_section, s)) on.push_back(s);
  if (p.nb_sections_selected == 1) {
    if (!on.empty()) p.selected_section = on.front();
    p.main_legend = "Section no: " + i2(p.selected_section);
    p.write_file_names = 1;
  } else if (p.nb_sections_selected == 7) {
    p.main_legend = " ";
  } else {
    std::string list;
    for (int s : on) list += (list.empty() ? "" : ",") + std::to_string(s);
    p.main_legend = "Sections no: " + list;
  }
}

void dialog_box_select_detecteurs() {
  auto& p = P();
  static std::vector<item> items;
  if (items.empty()) {
    for (int j = 1; j <= 10; ++j) {
      const int n = 10 * (p.selected_section - 1) + j;
      items.push_back(check("counter " + i2(n), flag(p.trace_pattern, n)));
    }
    add_ok_cancel(items);
  }
  // Cancel keeps the flags, and the count is that of the patterns they plot.
  if (kit::rw::dialog_box(items, "- Select detectors to plot -") != 1) {
    p.nb_patterns_shown = plotted_count();
    return;
  }
  int shown = 0;
  for (int j = 1; j <= 10; ++j) {
    const int on = items[static_cast<std::size_t>(j - 1)].on ? 1 : 0;
    set_flag(p.trace_pattern, 10 * (p.selected_section - 1) + j, on);
    shown += on;
  }
  p.nb_patterns_shown = shown;
}

}  // namespace vexmira::dialogs
