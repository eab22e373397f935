// orbst_2d_plots: Vexmira-2006's 2D-detector mode. It takes over the main
// window with its own menu and message loop, reads runs ("numors") of one
// single-crystal instrument through the instrument-data library, and shows one
// frame at a time as a contour map of detector pixels with a frame dialog to
// step through frames and runs, a zoom by mouse and a read-out of pixel,
// intensity and (with an instrument and an orientation) h, k, l.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "patterns/brenvik_instrm_data.h"

namespace vexmira2006 {

// Resources of the mode.
inline constexpr int menu_2d = 30003, toolbar_2d = 30106;
inline constexpr int dlg_open_numors = 161, dlg_frame = 162, dlg_instrument = 163;

// The instruments of dialog 161, one radio button each.
struct instrument_row {
  int button;
  const char* text;
  const char* name;  // the library's current instrument name
  int nx, ny;        // detector pixels along X and Y
  int values_per_frame, max_frames;
};
inline constexpr std::array<instrument_row, 5> instrument_table{{
    {1535, "J2", "J2", 32, 32, 2, 41},
    {1536, "J31", "J31", 32, 32, 2, 41},
    {1537, "J47", "J47", 1280, 128, 2, 16},
    {1538, "Ormello", "Ormello", 512, 512, 1, 1},
    {1539, "2D Matrix", "2Dmatrix", 0, 0, 0, 0},  // sizes unchanged
}};

// The mode's state, kept for the whole run of the program.
struct mode_2d_state {
  std::vector<sxtal_numor> numors;
  int n_numors = 0;
  int cur_numor = 1, cur_frame = 1;
  int frame_nx = 0, frame_ny = 0;
  int values_per_frame = 0, max_frames = 0;
  int data_loaded = 0;     // runs have been read at least once
  int instrument_set = 0;  // a diffractometer was set in this mode
  int cursor_inside = 0, frame_dragging = 0;
  std::array<float, 2> anchor{}, last_corner{};  // graphics units
  int frame_drawn = 0;     // the frame dialog has drawn a frame since it opened
  int frame_menu_on = 0;   // the plot commands of the 2D menu are enabled
  // The plot area of the last frame drawn (fractions of the surface): square
  // pixels, inside the surface. The other views keep plot_area.
  std::array<float, 4> frame_area{0.15f, 0.15f, 0.85f, 0.85f};
};
inline mode_2d_state orbst_2d_plots;

// Back to the program's start (tests).
void reset_orbst_2d_plots();

// The mode: returns when the user leaves it, in plot mode "none" with the
// banner.
void plots2d_main();
// The 2D menu, tool bar, status field 5 and the mode's banner.
void load_menu_logo_2d();
// Instrument, data directory and files (dialog 161, then the file chooser);
// the runs read. ok 1 on success.
void opendata_2d(int& ok);
// The folder chooser into field 1541 of dialog 161.
void select_datadir();
// The runs first..last whose files (six digits, zero-padded) are in the current
// directory, read into records 1, 2, ...; ok 0 on a library error (no runs
// kept then).
void read_numors(int first, int last, int& ok);
// Dialog 162 with its own loop: frames and runs, reading a range, the mouse.
void plot2d_contour();
// The current frame into the intensity matrix (pixel p = (j - 1) nx + i is
// matrix_z(i, j); pixels the run lacks are 0).
void prep_2dmatrix();
// The pixel window x1..x2, y1..y2 of the matrix as a contour map.
void graph_2dcontour(float x1, float x2, float y1, float y2);
// One mouse message over the frame (the last message of the loop).
void mousemovement_2dplots();
// Dialog 163: the default instrument or an instrument file; ok 1 when set.
void set_instrument(int& ok);

// Helpers, also for tests.
// The frame of a run holding its largest count (the lowest on ties); 1 for a
// run without counts.
int max_intensity_frame(const sxtal_numor& run);
// The plot area that gives square pixels to a window of nx x ny pixels on the
// surface, from plot_area's bottom and top, left and right kept inside 0..1.
std::array<float, 4> frame_square_area(int nx, int ny);
// The scan value of a frame (entry 4 of its values), when the run holds it.
bool frame_scan_value(const sxtal_numor& run, int frame, float& value);

}  // namespace vexmira2006
