// point_lists: the files of point lists the user made on the plot. Built so
// far: the peak file of the last automatic search (save_peak_search_results,
// declared with the other export services) and its two menu commands.
#pragma once

namespace vexmira::exports {

// Commands 402 (Save peaks) and 403 (Save peaks as .PRN file).
void register_point_list_commands();

}  // namespace vexmira::exports
