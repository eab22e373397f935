// orbst_mousebehavior: the mouse on Vexmira-2006's 2D graph. Each routine
// handles one message of the main window (orbst_param_global.message): the
// normal mode (read-out, zoom rectangle, unzoom, the clicks of the tools and
// the reflection look-up), the pan, the excluded region dragged as a band, the
// scalings about a pivot and the offset drawn as an arrow. Gestures keep their
// state between messages; a right press cancels them; data change only after
// a "Confirmation" box. Pointer positions come in graphics units (the
// surface's 0..1200 x 0..800) and are read in the units of the last picture.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace vexmira2006 {

// The mode routines (the dispatch of the main window chooses one).
void mousemovement_normal();
void mousemovement_dragplot();
void mousemovement_selexclreg();
void mousemovement_offsetalign(const std::vector<int>& selected);
void mousemovement_scalingx(const std::vector<int>& selected);
void mousemovement_scalingy(const std::vector<int>& selected);
// The contour view (read-out of X and profile, zoom rectangle, right press:
// everything) and the 3D views (a drag turns them one degree a move).
void mousemovement_graph2dcontour();
void mousemovement_graph3d();
// The profile number of a plot Y value (the integer part of y + 0.5).
int profile_number_of(float y);

// The profile (1-based) whose observed curve passes closest to (x, y) in plot
// units; unchanged when no profile covers x.
void closest_pattern(float x, float y, int& profile);

// THE REFLECTION LOOK-UP
// The reflections of the refinement profile under the pointer (at most 28, in
// order): within 2 % of the window's width, the pointer over the tick rows.
// show_new 1: the highlight must be drawn anew; restore 1: the last one must
// be taken away.
void search_prf_refl(float x, float y, int& show_new, int& restore, int& n, std::array<int, 28>& list);
// The same for the hkl generator's lines: within 1 % of the width, below the
// line's top, the pointer inside the window.
void search_hklgen_refl(float x, float y, int& show_new, int& restore, int& n, std::array<int, 28>& list);
// Appends the listed reflections (1-based numbers) of the refinement profile
// to the ClipBoard (dialog 128), opening it when it is closed.
void vercoderefle(int n, const std::array<int, 28>& list);
// The highlights and the floating list, straight on the window.
void highlightreflprf(int n, const std::array<int, 28>& list);
void highlightreflhkl(int n, const std::array<int, 28>& list);
void showlistfloating(float x, float y, int n, int width, const std::vector<std::string>& texts);
// Every full redraw forgets the look-ups' last lists (its picture holds no highlight).
void forget_reflection_lookup();

// THE CLICKS OF THE CALCULATION TOOLS (plot units)
void point_fitting(float x, float y);
void peakdetection_insert_delete(float x, float y, int insert, int remove);
void background_insert_delete(float x, float y, int insert, int remove);

// The gestures' state back to idle (tests; the program starts with it).
void reset_mouse_state();
// What the normal mode keeps of the look-ups (tests and the click).
struct lookup_state {
  int n_prf_found = 0, n_hkl_found = 0;
  std::array<int, 28> prf_found{}, hkl_found{};
  int pointed_profile = 0, pointer_inside = 0;
  float pointer_x = 0, pointer_y = 0;
};
const lookup_state& mouse_lookup();

// Graphics units to plot units of the last picture and back.
struct gpoint {
  float x = 0, y = 0;
};
gpoint to_plot(float gx, float gy);
// The pointer of the last message of the loop in graphics units (from its
// pixels, so the drawing state of the window does not matter).
gpoint message_pointer();
gpoint to_graphics(float px, float py);

}  // namespace vexmira2006
