// The reading box and the choice of the patterns to show after a file of
// many columns.
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"

namespace vexmira::dialogs {

void destroy_reading_data_box() {
  auto& p = vexmira_params;
  for (int* w : {&p.reading_box_window, &p.waiting_box_window})
    if (*w > 0 && kit::rw::window_exists(*w)) kit::rw::destroy_window(*w);
  p.reading_box_window = 0;
  p.waiting_box_window = 0;
}

void create_reading_data_box(std::string_view mode) {
  auto& p = vexmira_params;
  destroy_reading_data_box();
  const std::string title = "Reading and process the data";
  const std::string text = mode == "read"      ? "Vexmira is reading the data"
                           : mode == "process" ? "Processing data for plot. Please wait ..."
                                               : title;
  kit::rw::window_spec spec;
  spec.title = title;
  spec.left = 0.35;
  spec.top = 0.4;
  spec.width = 0.3;
  spec.height = 0.1;
  const int win = kit::rw::create_window(spec);
  if (win <= 0) return;   // no window free: the read goes on without the box
  kit::rw::write_scroll_line(win, text);
  p.reading_box_window = win;
}

void dialog_box_select_files() {
  auto& p = vexmira_params;
  using item = kit::rw::dialog_item;
  std::vector<item> items;
  item head;
  head.caption = "Select the patterns to plot:";
  items.push_back(head);
  const int n = std::min(p.nb_patterns, p.trace_pattern.size());
  for (int k = 1; k <= n; ++k) {
    item c;
    c.kind = item::check;
    c.caption = p.data_file_features(k).name.trimmed();
    c.on = p.trace_pattern(k) != 0;
    items.push_back(c);
  }
  item ok, cancel;
  ok.kind = item::ok;
  ok.caption = "OK";
  cancel.kind = item::cancel;
  cancel.caption = "Cancel";
  items.push_back(ok);
  items.push_back(cancel);
  if (kit::rw::dialog_box(items, "Select files") != 1) {
    p.nb_patterns_shown = p.nb_patterns;
    return;
  }
  int shown = 0, first = 0;
  for (int k = 1; k <= n; ++k) {
    const bool on = items[static_cast<std::size_t>(k)].on;
    p.trace_pattern(k) = on ? 1 : 0;
    if (on && ++shown == 1) first = k;
  }
  p.nb_patterns_shown = shown;
  if (first != 0) p.current_pattern = first;
}

}  // namespace vexmira::dialogs
