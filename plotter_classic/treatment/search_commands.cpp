// Commands 401 (Automatic peak search) and 404 (Automatic background): the
// slot of the previous search taken back, the parameters' dialog, the search,
// the redraw and the menu items that the points found make available.
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/dialogs/dialogs_services.h"
#include "plotter_classic/export/point_lists.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/treatment/treatment.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira::treatment {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}
void enable(std::initializer_list<int> cmds) {
  for (const int c : cmds) set_item_state(c, 0);
}

void peak_search_command(int) {
  auto& p = P();
  log_line("> Automatic peak search procedure:");
  // Must come before the two flags are cleared, because it reads them to decide whether the
  // earlier search still owns a slot.
  release_search_slot();
  p.peaks_searched = 0;
  p.background_search_done = 0;
  if (p.nb_patterns_shown != 1 || (p.data_loaded == 0 && p.nb_patterns == 0)) return;
  // Raised before the dialog and taken back, with peak_list_shown, when the dialog is cancelled.
  p.peaks_searched = 1;
  p.peak_list_shown = 1;
  dialogs::dialog_box_peak_thresholds();
  if (p.dialog_ok == 0) {
    p.peaks_searched = 0;
    p.peak_list_shown = 0;
    return;
  }
  automatic_search();
  // The flag is read again after the search: if it has become 0, the menu items stay as they were.
  if (p.peaks_searched == 0) return;
  if (p.nb_patterns == 2) drawing::dessin();
  enable({112, 415, 416, 417, 801});
  if (p.x_space == 1 && p.data_2theta != 0) enable({802});
}

void background_command(int) {
  auto& p = P();
  log_line("> Automatic search for background points: ");
  release_search_slot();
  p.peaks_searched = 0;
  dialogs::dialog_box_background_threshold();
  if (p.dialog_ok == 0) {
    p.background_search_done = 0;
    p.background_points_shown = 0;
    return;
  }
  p.background_search_done = 1;
  automatic_search();
  if (p.nb_patterns == 2) drawing::dessin();
  enable({112, 415, 416, 417});
  p.background_points_shown = 1;
}
}  // namespace

// Gives back the slot of the previous search only when it is the last one: slot 2 of 2 patterns
// leaves 1, but slot 2 of 3 leaves the count alone, since lowering it would drop a different
// pattern. The slot number is forgotten in either case, so a second call changes nothing.
void release_search_slot() {
  auto& p = P();
  const bool flagged = p.peaks_searched != 0 || p.background_search_done != 0;
  if (flagged && last_search_slot != 0 && last_search_slot == p.nb_patterns) --p.nb_patterns;
  last_search_slot = 0;
}

void register_search_commands() {
  set_handler(401, peak_search_command);
  set_handler(404, background_command);
  exports::register_point_list_commands();
}

}  // namespace vexmira::treatment
