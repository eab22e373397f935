// point_lists: the files of point lists the user made on the plot: the peak
// file of the last automatic search (save_peak_search_results), the
// background points (save_background_points) and the selected points
// (save_selected_points), declared with the other export services; the peak
// file's two menu commands.
#pragma once
#include <string>
#include <vector>

namespace vexmira::exports {

// Commands 402 (Save peaks) and 403 (Save peaks as .PRN file).
void register_point_list_commands();

// One line of a selected-points file: its header text and the values after
// the point number, by X space (1 .. 5) and kind of X (1 2theta, 2 TOF,
// 3 energy, 0 none: no header, no values); lambda and the constant c below
// 1.0E-6 count as not given.
std::string pic_header(int space, int kind, float lambda, float c);
std::vector<float> pic_values(int space, int kind, float x, float y, float lambda, float c);

}  // namespace vexmira::exports
