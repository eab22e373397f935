// dialogs: the plotter's own boxes that the readers call while a file is read
// (the reading box, the choice of the columns to show).
#pragma once
#include <string_view>

#include <vector>

#include "kit/gui/realwin.h"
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

// ---- Pieces of the parameter dialogs ----
// The OK and Cancel buttons at the end of the items.
void add_ok_cancel(std::vector<kit::rw::dialog_item>& items);
// A number field read as a list-directed real (integer): status in
// io_status; v unchanged and false when it does not read. A blank field
// reads as 0 when blank_is_zero, else does not read.
bool read_real_field(const std::string& text, float& v, bool blank_is_zero);
bool read_whole_field(const std::string& text, int& v, bool blank_is_zero);

// ---- Pattern attributes ----
// The attribute entry of pattern j: the profile table for slots 1 to 4 of a
// refinement profile plot, the heritage fitter's for 1 to 5 of its plot, the
// microstructure table in a microstructural plot, else pattern_features.
plot_features& attribute_entry(int j);
// "Select <what>": one setting for all plotted patterns (same_for_all 1) or
// one pattern at a time; dialog_ok 0 after Cancel, same_for_all then kept.
void dialog_box_same_for_all(std::string_view what);
// The colour chooser for all plotted patterns at once or for each in turn.
void change_pattern_color();
// The editors of pattern j (with same_for_all: of every plotted pattern,
// showing j's values); each sets its *_changed flag when accepted.
void dialog_box_select_marker(int j);
void dialog_box_select_style(int j);
void dialog_box_select_pen_width(int j);

// ---- X space, wavelength, p1 ----
// The measured variable (2theta, t.o.f. or energy) and its X legend.
void dialog_box_x_space();
// The wavelength of pattern i: accepted above 0.1 A (wavelength_known and
// dialog_ok 1), else unchanged with both 0.
void select_longueurdonde(int i);
// p1 of pattern i read in place; coefficient_ok 1 when above eps.
void coefficient_passage(int i);

// ---- Whole numbers and fit points ----
// "Number of <word>...": the value typed (blank is 0, a negative one 0),
// bounded above by the use's maximum (iterations 100, excluded regions 10,
// points in window 1000); dialog_ok 1 when it read.
void dialog_box_enter_integer(std::string_view word, int& value);
// "Fit all points ?": all 1 for Yes, else 0.
void fit_all_points_dialog_box(int& all);
// One check box a point of the current pattern; fit_point(i) 0 for the
// boxes cleared after OK, every point kept after Cancel.
void fit_points_dialog_box();

// ---- Resolution parameters ----
// The diffractometer of the current pattern: a preset's U, V, W into the
// fitter, or (last choice) dialog_box_u_v_w; my_diffracto of the pattern is
// the choice, 0 after Cancel. The dialog keeps its items between uses.
void dialog_box_diffractometer();
// U, V, W, Z into the fitter and u_inst .. z_inst; blank fields are "0.0",
// and all four "0.0" make W "0.05". dialog_ok.
void dialog_box_u_v_w();
// The same with a 2theta range (blank: 0 and 179), the range rule applied.
void dialog_box_caglioti_params(float& tmin, float& tmax);
// The resolution parameters of type 1 or -1 (into u_inst ... z_inst) and the
// range of the resolution curves.
void dialog_box_irf_hg_hl(float& tmin, float& tmax, int type);
// The range of the curves of a tabulated resolution.
void dialog_box_irf_ireso_4(float& tmin, float& tmax);
// The range rule of the resolution dialogs: below -179 the minimum is 0,
// above 179 the maximum is 179; inverted or narrower than 1 degree: 0 to 179.
void resolution_range_rule(float& tmin, float& tmax);

}  // namespace vexmira::dialogs
