// menu_plot: the map loader and the plot window, as the main loop calls them.
//
// The map store and the plot window are built over these calls: prep_plotting
// (dunsolo_map.cpp) obtains the map of the job's file, running Dunsil first for
// a control file; load_binary_map and convert_text_map are its steps, and
// menu_plotting is the plot window's own loop.
#pragma once
#include <string>

namespace dunsolo {

// Obtains and loads the map of the job's file by file_kind: a control file is
// run through Dunsil first (menu_c_dunsil), then its binary map is loaded.
// job_error on failure; maps.map_loaded tells whether a map is held.
void prep_plotting();
// The same steps for a control file that menu_c_dunsil has just run: its map
// is loaded without running Dunsil again.
void load_run_map();
// Loads the binary map file at path: header, memory and density, and the peaks
// when asked. job_error (with the step's message) on failure.
void load_binary_map(const std::string& path, bool with_peaks);
// The ASCII import (kind 2) or the text-map conversion (kind 3) of asc_name
// into bin_name.
void convert_text_map(int kind);
// The plot window with its own loop; returns when the user leaves it.
void menu_plotting();

}  // namespace dunsolo
