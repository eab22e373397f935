// The menu commands that are one of these dialogs: Select files (112),
// select section (113), Shift (203) and Offset (204).
#include <algorithm>
#include <cstdio>
#include <string>

#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::dialogs {
namespace {
auto& P() { return vexmira_params; }
void log_line(std::string_view l) {
  if (P().log_file_on == 1) write_log_file(l);
}

// Raw data with one section selected is handled by the counters' dialog and returns before the
// list of files is reached.
void select_files(int) {
  auto& p = P();
  log_line("> Select files to plot:");
  if (p.raw_qkd_data != 0 && p.nb_sections_selected == 1) {
    dialog_box_select_detecteurs();
    if (p.nb_patterns_shown != 0) {
      drawing::dessin();
      modification_menus();
    }
    return;
  }
  // The calculated curve counts towards the limit: 79 patterns with a curve still open the dialog,
  // 80 with a curve do not.
  if (p.nb_patterns + p.calc_pattern_flag > 80) return;
  p.nb_dialog_items = p.nb_patterns + p.calc_pattern_flag + 2;
  // Cleared before the dialog, so that a 1 left by an earlier selection cannot pass the test after
  // it.
  p.selection_changed = 0;
  new_dialog_box_select_files(p.nb_dialog_items);
  if (p.selection_changed == 0) return;
  // The menus are brought up to date even when no pattern is left ticked; drawing needs at least
  // one.
  modification_menus();
  if (p.nb_patterns_shown != 0) {
    p.main_legend = "";
    drawing::dessin();
    modification_menus();
  }
  if (p.log_file_on != 1) return;
  // The loop indexes both tables, so it stops at the shorter one.
  const int last = std::min({p.nb_patterns + p.calc_pattern_flag, p.trace_pattern.size(), p.data_file_features.size()});
  for (int k = 1; k <= last; ++k) {
    std::string name(p.data_file_features(k).name.trimmed());
    // Names are padded or cut to 32 characters to line up the Y and N marks.
    name.resize(32, ' ');
    write_log_file("          " + name + (p.trace_pattern(k) != 0 ? ": Y" : ": N"));
  }
}

void select_sections(int) {
  auto& p = P();
  log_line("> Select sections:");
  dialog_box_select_sections();
  if (p.nb_sections_selected != 0) drawing::dessin();
  modification_menus();
  if (p.log_file_on != 1) return;
  // Stops after seven sections, or sooner when the table is shorter.
  for (int k = 1; k <= 7 && k <= p.trace_section.size(); ++k) {
    char b[48];
    std::snprintf(b, sizeof b, "          section no %2d: %s", k, p.trace_section(k) != 0 ? "Y" : "N");
    write_log_file(b);
  }
}

void shifts(int) {
  auto& p = P();
  log_line("> Shifts X and Y values with respect to the first pattern");
  // Cleared first, so an old acceptance cannot cause a redraw.
  p.dialog_ok = 0;
  dialog_box_shifts();
  if (p.dialog_ok == 1) drawing::dessin();
}

void offsets(int) {
  auto& p = P();
  log_line("> Shifts X and Y values for all the patterns");
  p.dialog_ok = 0;
  if (p.nb_patterns_shown > 1) {
    dialog_box_same_for_all("offset value");
    if (p.same_for_all == 1) {
      dialog_box_offsets(0);
    } else {
      const int last = std::min(p.nb_patterns + p.calc_pattern_flag, p.trace_pattern.size());
      for (int k = 1; k <= last; ++k)
        if (p.trace_pattern(k) != 0) dialog_box_offsets(k);
    }
  } else {
    // With one pattern at most there is nothing to ask, and an earlier "same for all" answer must
    // not stay in force.
    p.same_for_all = 0;
    dialog_box_offsets(p.current_pattern);
  }
  if (p.dialog_ok == 1) drawing::dessin();
}
}  // namespace

// Ties the menu numbers to the handlers; the commands have no effect until this has run.
void register_dialog_commands() {
  set_handler(112, select_files);
  set_handler(113, select_sections);
  set_handler(203, shifts);
  set_handler(204, offsets);
}

}  // namespace vexmira::dialogs
