// dunsolo_contours: the contour levels of the section on show and its contour
// lines, drawn with the kit's presentation graphics on the selected target.
#pragma once
#include <vector>

namespace dunsolo {

// The range the levels divide: the whole map's least and greatest value
// without a user range (so every layer is contoured at the same levels; found
// once when the map was read, not at every redraw); the
// user's range (level_range, or level_range_sig in units of rho_sigma) with
// one; the summed section's own range when layers are added.
void contour_range(float& lo, float& hi);

// n levels lo + i (hi - lo) / (n + 1), i = 1 .. n: neither end is a level.
std::vector<float> contour_levels(float lo, float hi, int n);

// The contour lines of plot.section (section_h by section_v values over
// sec_min .. sec_max of the view's horizontal and vertical axes) at the
// levels of contour_range and nlevels, each level in its palette colour and
// line type, inside a frame over the given part of the target.
void draw_contour_lines(double x1 = 0.1, double y1 = 0.1, double x2 = 0.9, double y2 = 0.9);

}  // namespace dunsolo
