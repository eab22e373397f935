// cwl_profile_fitting: the profile-fitting command of the plotter and the
// fitting run behind it, for constant-wavelength data; the mouse entry of
// the peaks, the parameter dialog, the final plot and the pseudo-3D step.
//
// The command picks its route from the plotter's state and loops on the
// three flags the dialog leaves (fit_entry_active, fit_add_peaks,
// fit_load_irf). The routes are one transition table (route_table below),
// shared with the time-of-flight fit: a fit kind gives its steps as a
// fit_variant and run_fit_command walks the table with them.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/draw/draw.h"
#include "kit/gui/realwin.h"
#include "numerics/optimization_lsq.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira::fit_cw {

// ---- The routes, for any fit kind ----
// The states of the command. Each step does its work, then the table names
// the next state from what the step left in the plotter's flags.
enum class route_step {
  start,          // tables ready; points_selected / fit_from_file decide
  peak_set_run,   // fit the current peak set directly
  file_run,       // choose and read an input file, fit each job
  failed,         // the run set its error flag: close the boxes, end
  load_result,    // read the last job's result profile, redraw
  before_dialog,  // dialog item count, resolution file (plot route)
  dialog,         // the parameter dialog (or the single-peak presets)
  add_peaks,      // back to the mouse entry
  fit,            // run the fit, redraw
  cancelled,      // Cancel: the fitting mode ends
  end,
};
// What a step's outcome is, read from the plotter's flags.
enum class route_outcome {
  go,             // the step went through
  stopped,        // the step ended the command (no file, no preset, ...)
  error,          // the run's error flag
  peak_set,       // start: points_selected with more than two peaks
  from_file,      // start: fit_from_file, or a peak set of two or fewer
  plot,           // start: neither flag
  ok_with_peaks,  // dialog: fit_entry_active, peaks left
  add,            // dialog: "Add peak(s)"
  cancel,         // dialog: all three flags off
  again,          // dialog: "Load IRF file", or no peak left
  unreadable,     // dialog: OK with a field that does not read (io_status)
};
struct route_transition {
  route_step from;
  route_outcome outcome;
  route_step to;
};
// Every transition of the command; a pair not listed ends it.
std::span<const route_transition> route_table();
route_step next_step(route_step from, route_outcome outcome);

// The steps that differ between the fit kinds. A time-of-flight variant fills
// the same record with its own dialog, run, reader and result name.
struct fit_variant {
  // The dialog's item count for n peaks (10n + 55 here).
  int (*dialog_items)(int n) = nullptr;
  // The resolution step before the dialog on the plot route; false ends the
  // command (the variant has put the menu and the plot back).
  bool (*before_dialog)(std::string_view mode) = nullptr;
  // The parameter dialog (sets the three flags); for the automatic
  // single-peak mode, the presets that replace it (nullptr: always the dialog).
  void (*dialog)() = nullptr;
  void (*auto_single_peak)() = nullptr;
  // After "Add peak(s)": true goes back to the mouse entry; false (the
  // variant has shown its message) shows the dialog again.
  bool (*add_peaks)() = nullptr;
  // One fitting run of the job held, and the input-file route; both may set
  // error to 1.
  void (*run)(int& error) = nullptr;
  void (*start_from_file)(int& error) = nullptr;
  // The peak-set route (nullptr: the kind has none).
  bool (*peak_set_run)(int& error) = nullptr;
  // The result profile loaded after the input-file route and its format.
  std::string (*result_file)() = nullptr;
  int (*result_format)() = nullptr;
  // The command ends after the fit in batch mode.
  bool batch_ends_after_fit = true;
};
// Walks the route table with the variant's steps.
void run_fit_command(const fit_variant& v, std::string_view mode);
// The constant-wavelength steps.
const fit_variant& cwl_variant();

// ---- The shared pieces of a run ----
// The points of the fit range, owned by one run.
struct fit_points {
  std::vector<float> x, y, w, yc;
  int n() const { return static_cast<int>(x.size()); }
};
// Points of slot with xmin <= X <= xmax (both ends in), w = 1/sigY^2 (sigY
// <= 0 or Y <= 0 gives sigma 1). Empty when none lies in the range.
fit_points take_fit_points(int slot, float xmin, float xmax);
// The fits' scrolling window (created at the first run, title as given) and
// its title line.
void open_fit_window(std::string_view title, std::string_view job_title);
// Writes the non-blank cycle lines into the fit window.
void show_cycle_lines(std::span<const ::text<132>> lines);
// The parameter dialogs' item list as it is built: texts, edit fields (a
// number shown through transf_variable_text_formate), check boxes and
// buttons, with the indices of the edits and checks in creation order.
struct fit_dialog_builder {
  std::vector<kit::rw::dialog_item> items;
  std::vector<int> edits, checks;
  void text(const std::string& caption);
  void edit(float value);
  void check(bool on);
  int button(kit::rw::dialog_item::kind_t kind, const std::string& caption);
};
// The dialogs' peak selections on a job's parameter vector, peak i's
// `width` parameters starting at first(i) (1-based). keep_peak_rows moves
// the peaks marked in keep up in order with their own values and codes (a
// dropped peak takes its codes along) and returns how many are kept;
// peaks_inside marks the first n peaks whose position (the first parameter)
// lies strictly inside xmin..xmax.
int keep_peak_rows(lsq_state_vector& state, const std::vector<bool>& keep, int width, int (*first)(int));
std::vector<bool> peaks_inside(const lsq_state_vector& state, int n, float xmin, float xmax, int (*first)(int));
// The mouse entries' pieces: a click's position as fractions of the window,
// the pixel of a data point, a marker at a pixel.
kit::draw::point click_fractions(int win, int px, int py);
kit::draw::point pixel_of(float x, float y);
void mark_point(kit::draw::point q);
// A left click of a mouse entry, in data units. Refused (false, nothing
// counted) with the box "!! Maximum peaks number = 15 !!" once 15 peaks are
// in, outside the plot, or when the second background point repeats the
// first one's X (first_x); else counted in click_count (count: its number)
// and marked, drawn telling whether the window draws now (the caller ends
// the drawing with end_autopaint).
struct entry_click {
  float x = 0, y = 0;
  int count = 0;
  bool drawn = false;
};
bool take_entry_click(int win, int px, int py, float first_x, entry_click& c);
// A peak's stick from the background line (slope, intercept) up to the
// click, its foot held above the frame's bottom.
void peak_stick(float x, float y, float slope, float intercept);
// The right click before any peak: the entry ends and the plot is redrawn.
void leave_fit_entry();
// The pointer's position in the status bar.
void show_pointer(int win, int px, int py);

// The input-file routes' choosers. The input file: its folder becomes the
// working directory, its name in lower case fit_input_file, dialog_ok 1.
// The data file of a job read from it, offered with the format's own
// filter: data_file_name and fit_data_file, its folder the working
// directory, data_file_format and fit_data_format the format. Both give
// nullopt with dialog_ok 0 when cancelled.
std::optional<std::string> choose_fit_input_file();
std::optional<std::string> choose_fit_data_file(int format);

// The result file read after an input-file route: the data file's stem +
// "_PF.OSZ", or stem + ".OSZ" when the stem ends in "_PF", or "vmzr_PF.OSZ".
std::string osz_result_name(std::string_view fit_data_file);

// ---- The constant-wavelength command, run and reader ----
void cwl_ostrel_procedure(std::string_view mode);
void cwl_profile_fitting_start(int& error);
// One run of the job held; error = 1 when it could not be fitted (no point
// in the range, a model that does not fit any parameter).
void cwl_profile_fitting(int& error);

// One job of a .pik/.new input, read from its lines (comment lines, those
// whose first non-blank is "!", skipped). pos is the next line and moves on.
// false with the message naming the line: too few values, a value that does
// not read, limits (100 peaks, 100 background points, at least 2, 500
// parameters). The job goes into cw_diffraction_pv's job and the plotter
// fields it names (fit_peak_count, irf_output).
struct pik_header {
  float xmin = 0, xmax = 0;
  int n_bkg = 0, n_peaks = 0, cycles = 0, inte = 0, inst = 0, jobt = 0, cont = 0, weight = 0, corr = 0,
      constr = 0, irf = 0;
  float percent = 0;
};
bool read_pik_title_and_header(const std::vector<std::string>& lines, std::size_t& pos, pik_header& h,
                               std::string& message, int values_wanted = 14);
bool read_pik_job(const std::vector<std::string>& lines, std::size_t& pos, pik_header& h, std::string& message);
// The plotter's format number of a .pik Inst code, 0 when it has none.
int format_of_inst(int inst);
// The reader's line helpers: the next line that is not a comment ("!"),
// left-adjusted and cut at 132, with its number; `kinds` numbers of a line
// ('r' real, 'i' integer), false with a message naming the line; a file's
// lines.
bool pik_next_line(const std::vector<std::string>& lines, std::size_t& pos, std::string& out, std::size_t& number);
bool pik_numbers(const std::string& line, std::size_t number, const char* kinds, std::vector<float>& reals,
                 std::vector<int>& integers, std::string& message);
std::vector<std::string> pik_file_lines(const std::string& path, bool& ok);

// ---- Mouse entry, dialog, final plot ----
// The mouse handler of the entry (512 left press, 2048 right press, 4096
// move; pixels); returns 0.
int cwl_ostrel_proc(int event, int px, int py);
void cwl_dialog_box_ostrel_parameters();
void cwl_fit_final_plot(const float* x, const float* yobs, const float* ycalc, const float* ysub, int n,
                        int error);
// The final plot of any fit kind: the observed points, one curve per peak
// (ysub, n x N column-major, or nullptr for none), the calculated profile and
// the difference (left out when error is set) and the positions of the
// fit_peak_count peaks strictly inside xmin..xmax, each with its file.
void fit_final_plot(const float* x, const float* yobs, const float* ycalc, const float* ysub, int n, int error,
                    float xmin, float xmax, const std::vector<float>& positions);
// One step of the pseudo-3D stack, direction "+" or "-".
void plot_3d_options(std::string_view direction);

}  // namespace vexmira::fit_cw
