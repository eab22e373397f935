// The reading box shown while a file is read and prepared for the plot.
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

}  // namespace vexmira::dialogs
