// dialogs: the plotter's own boxes that the readers call while a file is read
// (the reading box, the choice of the columns to show).
#pragma once
#include <string_view>

#include <vector>

#include "kit/gui/realwin.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::dialogs {

// The peak-search and background dialogs keep what was entered from one
// opening to the next; this makes their next opening a first one.
void forget_search_dialogs();
// The same for the three format dialogs (their remembered choice shows again).
void forget_format_dialogs();

// The modeless box "Reading and process the data" with one line: "Vexmira is
// reading the data" (mode "read"), "Processing data for plot. Please wait ..."
// (mode "process"), else the title again. A box left open is closed first.
// Its window is kept in reading_box_window; the redraw closes it when the
// patterns are drawn.
void create_reading_data_box(std::string_view mode);
// Closes the reading box when it is open (a failed read).
void destroy_reading_data_box();

// ---- Choice of the patterns plotted ----
// One check box a slot (pattern and calculated curve), ticked from
// trace_pattern, titled "Select columns to plot -" after a file of many
// columns, else "Select files to plot -". OK: trace_pattern from the boxes,
// nb_patterns_shown the number ticked, current_pattern the first ticked
// (kept when none is), selection_changed 1; the files' form also makes that
// file's name the Y legend. Cancel changes nothing (the count stays).
void new_dialog_box_select_files(int items = 0);
// The readers' form after a file of many columns: a box and a text a slot.
void dialog_box_select_files();
// Seven sections of ten counters: flags of the sections and their patterns,
// nb_sections_selected, then the main legend from the sections ticked.
void dialog_box_select_sections();
// The ten counters of selected_section (captions from the first use).
void dialog_box_select_detecteurs();

// ---- Shifts and offsets ----
// "Enter X and Y shift values:": pattern i moves by (i - 1) steps; the steps
// add to x_shift, y_shift.
void dialog_box_shifts();
// Offsets of pattern i, or (i = 0) of every plotted pattern; dialog_ok 1
// when accepted; the values add to x_offset, y_offset.
void dialog_box_offsets(int i);

// ---- Output ranges and columns ----
// INSTRM_0 range and step (header 1 for the first layout); dialog_ok 1 when
// accepted. A pattern of one point, or a step of 0 or below, is refused.
void dialog_box_2theta_limits(int& header);
// X,Y range; proposes the previous range again.
void dialog_box_2theta_limits_xy();
// The X and Y columns wanted, one element a slot (sizes given by the caller).
void save_colonnes_dialog_box(std::vector<int>& xcol, std::vector<int>& ycol);

// ---- Format numbers and the readers' questions ----
struct format_number {
  int number;
  const char* label;    // as the format dialogs show it
  const char* filter;   // the default file filter
};
// The 32 formats: 1-15 patterns, 51-57 raw data, 100-105 profiles, 201-204
// microstructure files.
const std::vector<format_number>& format_numbers();
// The format dialogs: data_file_format (1-15, 51-57, 100-105; 0 after Cancel),
// the remembered default (an index in the group) and, on OK, the chosen
// format's label and filter text for the chooser that follows. The profile
// dialog also sets dialog_ok and the chosen kind's flag.
void dialog_box_format(kit::rw::filter& chosen_filter);
void dialog_box_format_raw_data(kit::rw::filter& chosen_filter);
void select_rietveld_format(kit::rw::filter& chosen_filter);
// 1 for normalised INSTRM=11 data, else 0; dialog_ok.
void instrm11_data_type(int& result);
// 0 for counts, 1 for counts per second; dialog_ok.
void dialog_box_cps(int& result);
// Constant wavelength or time of flight GSAS data; a kind that would mix
// with the patterns loaded is refused (read_ok 0).
void dialog_box_2theta_tof();
// Williamson-Hall or average size-strain plot; dialog_ok 1 when accepted.
void zqpmic_dialog_box();

// ---- Frame, window, regions, reflection labels, legends ----
// The dialogs are declared with the services. A scroll bar of the frame
// dialogs is a number field (items[k]) with its value shown in the label
// items[k + 1]: the call-back writes the value there in I4 and refreshes
// both; it returns 1.
int horiz_scroll_proc(int window, std::vector<kit::rw::dialog_item>& items, int k);
// The grid, graduation-label, orientation, 3D-line, excluded-region and
// reflection-label dialogs keep their items from their first use; this
// forgets them (a new program, the tests).
void forget_kept_dialog_items();

// The commands 112, 113, 203 and 204.
void register_dialog_commands();

// "INSTRM = 11 data file:": "normalised data" (preselected, kind 1) or "raw
// un-normalised data" (kind 0); dialog_ok 1 with OK, else 0 and kind kept.
void instrm11_data_type(int& kind);
// "Type of GSAS data": constant wavelength (data_in_tof 0) or time of flight
// (1); a kind that cannot join the patterns held is refused (box, read_ok 0).
// Any other closing changes nothing.
void dialog_box_2theta_tof();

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
