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
// The four steps of a load, on the file open_binary_map opened, each only
// while job_error is 0: records 1 to 10 into the job and the map store; the
// arrays sized to the grid (a grid the file cannot hold refused first); the
// density, then proc_carga; the merged list of atoms and peaks when n_peaks > 0,
// kept in maps.map_atoms for the plot (job_atoms keeps the header's atoms).
bool open_binary_map(const std::string& path);
void close_binary_map();
void read_filebin_head();
void memory_maps();
void read_filebin_rho();
void read_filebin_atm_pks();
// Resamples rho into rho_ext over the limits (trilinear, folded into the cell;
// limits 0 to 1 copy rho and close the cell); rho_min, rho_max and oblique_view.
void proc_carga();
// The enabled states of Plot, Save, Print File and Dunsil Program, kept while
// the plot window is open and restored when it closes.
void save_menu_options();
void load_menu_options();
// The plot window with its own loop; returns when the user leaves it.
void menu_plotting();

}  // namespace dunsolo
