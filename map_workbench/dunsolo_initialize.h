// dunsolo_initialize: start-up of the workbench: initial values of the job
// and plot state, the main window, its banner and drawing units, the settings
// file and the file of the last working directory.
#pragma once
#include <string>
#include <string_view>

namespace dunsolo {

// Sets every field of the job state that has an initial value, and the map
// store's limits and step to 0.
void init_var_prog();
// Resets the plot state to its defaults (not the colours, level styles or
// colour set) and sets up the main window's drawing units.
void init_var_graf();
// Opens the main window (title, menu, tool bar, status bar, date), greys what
// has no job yet, loads the level palette, reads the settings file and ends
// with init_var_graf.
void init_graf();
// The whole client area of the main window, units 0..1 in x and y, cleared.
void init_graphics_unit();
// Clears the main window and draws the banner.
void write_header();
// The status bar's date text: "Date: dd-mm-yyyy", day and month blank-padded.
std::string date_text(int day, int month, int year);

// Settings file: read at start-up (env_name "QUORVEL"), written at exit
// (env_name "DUNSOLO"). Where it lies depends on os_kind.
void load_settings_file(std::string_view env_name);
void save_settings_file(std::string_view env_name);
// The paths the two files take ("" when there is none).
std::string settings_path(std::string_view env_name);
std::string directory_file_path();
// "w...": stores the current directory; anything else restores it.
void directory_update(std::string_view mode = {});

// Applies the level colours of the colour set to palette entries 197 to 216.
void load_level_palette();

}  // namespace dunsolo
