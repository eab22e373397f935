// dialogs: the plotter's own boxes that the readers call while a file is read
// (the reading box, the choice of the columns to show).
#pragma once
#include <string_view>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::dialogs {

// The modeless box "Reading and process the data" with one line: "Vexmira is
// reading the data" (mode "read"), "Processing data for plot. Please wait ..."
// (mode "process"), else the title again. A box left open is closed first.
// Its window is kept in reading_box_window; the redraw closes it when the
// patterns are drawn.
void create_reading_data_box(std::string_view mode);
// Closes the reading box when it is open (a failed read).
void destroy_reading_data_box();

// One check box a pattern of the store, ticked when the pattern is shown. OK:
// trace_pattern from the boxes, nb_patterns_shown the number ticked,
// current_pattern the first ticked (kept when none is); Cancel:
// nb_patterns_shown = nb_patterns.
void dialog_box_select_files();

}  // namespace vexmira::dialogs
