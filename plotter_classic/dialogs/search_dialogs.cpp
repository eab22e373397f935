// The two dialogs of the automatic searches' parameters: the peak, shoulder
// and background thresholds with the kind of peaks and the smoothing passes;
// and the background threshold with the passes. Each keeps its items from one
// opening to the next.
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::dialogs {
namespace {
using item = kit::rw::dialog_item;
auto& P() { return vexmira_params; }

void add_label(std::vector<item>& items, const char* caption) {
  item l;
  l.caption = caption;
  items.push_back(l);
}
void add_field(std::vector<item>& items, const std::string& text) {
  item e;
  e.kind = item::edit;
  e.text = text;
  e.length = 16;
  items.push_back(e);
}
// An empty real field gets its default text whatever the button.
void default_text(item& e, const char* text) {
  if (e.text.find_first_not_of(' ') == std::string::npos) e.text = text;
}
// The smoothing passes: an empty field does not read; outside 0 .. 10 is 3.
bool read_passes(const item& e) {
  int v = 0;
  if (!read_whole_field(e.text, v, false)) return false;
  P().nb_iterations_smoothing = (v < 0 || v > 10) ? 3 : v;
  return true;
}

// The two dialogs' items, kept from one opening to the next in a run.
std::vector<item> peak_items, background_items;

// Item positions of the peak dialog.
enum { peak_field = 1, shoulder_field = 3, background_field = 5, first_kind = 6, passes_field = 11, positions_box = 12 };
}  // namespace

void forget_search_dialogs() {
  peak_items.clear();
  background_items.clear();
}

void dialog_box_peak_thresholds() {
  auto& p = P();
  std::vector<item>& items = peak_items;
  if (items.empty()) {
    add_label(items, "Peak threshold: [default= 0.02]:");
    add_field(items, macros::transf_variable_text_formate(p.peak_threshold));
    add_label(items, "Shoulder threshold: [default= 2.]:");
    add_field(items, macros::transf_variable_text_formate(p.shoulder_threshold));
    add_label(items, "Background threshold: [default= 0.05]:");
    add_field(items, macros::transf_variable_text_formate(p.background_threshold));
    const char* kinds[4] = {"Search single peaks", "Search Cu Ka1/Ka2 doublets", "Search Mo Ka1/Ka2 doublets",
                            "Search Co Ka1/Ka2 doublets"};
    for (int k = 0; k < 4; ++k) {
      item r;
      r.kind = item::radio;
      r.caption = kinds[k];
      r.group_start = k == 0;
      r.on = p.peak_kind == k + 1;
      items.push_back(r);
    }
    add_label(items, "Iterations num. for smoothing [0-10 /default= 3]:");
    p.nb_iterations_smoothing = 3;
    add_field(items, "3");
    item c;
    c.kind = item::check;
    c.caption = "Display Bragg peaks positions";
    items.push_back(c);
    add_ok_cancel(items);
    if (p.help_files_on != 0) drawing::vexmira_ins_text("4.1 Automatic peak search", "4.4 Select background");
  }
  const int button = kit::rw::dialog_box(items, "");
  default_text(items[peak_field], "0.02");
  default_text(items[shoulder_field], "2.");
  default_text(items[background_field], "0.05");
  p.dialog_ok = 0;
  if (button != 1) return;
  float v = 0;
  if (!read_real_field(items[peak_field].text, v, false)) return;
  p.peak_threshold = v;
  if (!read_real_field(items[shoulder_field].text, v, false)) return;
  p.shoulder_threshold = v;
  if (!read_real_field(items[background_field].text, v, false)) return;
  p.background_threshold = v;
  for (int k = 0; k < 4; ++k)
    if (items[static_cast<std::size_t>(first_kind + k)].on) p.peak_kind = k + 1;
  // The pattern's wavelength is left as it is: the doublet removal does not
  // use it and the conversions need the measured one.
  if (!read_passes(items[passes_field])) return;
  p.write_positions = items[positions_box].on ? 1 : 0;
  p.dialog_ok = 1;
}

void dialog_box_background_threshold() {
  auto& p = P();
  std::vector<item>& items = background_items;
  if (items.empty()) {
    add_label(items, "Background threshold: [default= 0.05]:");
    add_field(items, macros::transf_variable_text_formate(p.background_threshold));
    add_label(items, "Iterations num. for smoothing [0-10 / default= 3]:");
    p.nb_iterations_smoothing = 3;
    add_field(items, "3");
    add_ok_cancel(items);
  }
  const int button = kit::rw::dialog_box(items, "");
  default_text(items[1], "0.05");
  p.dialog_ok = 0;
  if (button != 1) return;
  float v = 0;
  if (!read_real_field(items[1].text, v, false)) return;
  p.background_threshold = v;
  if (!read_passes(items[3])) return;
  p.dialog_ok = 1;
}

}  // namespace vexmira::dialogs
