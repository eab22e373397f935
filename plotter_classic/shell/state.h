// The life of the global state: the dimensions and paths of start-up, the
// allocation of its arrays, its defaults, the working plot attributes and the
// re-initialisation before a new data set.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {

// Ends the program (the quit confirmation, a failed allocation, an unreadable
// vexmira.dir). Tests install a handler that throws instead of exiting.
[[noreturn]] void stop_program();
void set_stop_handler(std::function<void()> handler);
struct program_stopped {};   // what the tests' handler throws

// Paths from QUORVEL and VEXMIRA, vexmira.dir, the choice of the settings
// file, then get_dimensions_arrays.
void read_dimensions();
// Max_Patterns, Max_Points, Max_Refl from the settings file's section
// "DIMENSIONS OF ARRAYS" (defaults 15, 50000, 6000; 15000 points without a
// settings file). A value below 1 takes the default.
void get_dimensions_arrays();

// Every array of the state sized by the dimensions, in the order of the
// state's description; the temporary arrays follow (they always have
// Max_Points entries). The profile and fit attribute tables hold at least 5
// records. A failed allocation ends in write_err.
void allocate_arrays();
void allocate_tmp_arrays();
void deallocate_arrays();
// "! Problem to allocate memory for "name" array: Program will be stop!"
// (caption "Vexmira memory allocation:"), then deallocate_arrays and stop.
[[noreturn]] void write_err(std::string_view name);
// The kind of program entry n from version(n): window program (w or W first),
// console program with "(d)" arguments at its end (0 to 3), else none.
void windows_or_dos_version(int n);
// Tests: the allocation of the named array fails (empty name: none).
void fail_allocation_of(std::string_view name);
// True when fail_allocation_of named this array (readers that grow arrays
// themselves ask before they allocate).
bool allocation_fails(std::string_view name);

// Defaults of the state (the fields that do not come from the settings).
void init_param();
// The working drawing attributes from the settings' copies.
void definition_couleurs();
// Back to a clean state: text windows closed (but the log and three guides),
// mouse released, vexmira.dir written, screen cleared, dimensions read again,
// arrays re-allocated, defaults and settings (no warnings) applied, status
// bar, menus, start screen and powder tool bar brought back.
void reinitialisation();
// Work of other subsystems done by every re-initialisation (the profile
// fitter clears its parameter tables), run after the screen is cleared.
void on_reinitialisation(std::function<void()> work);

// The pattern column after the last pattern (nb_patterns + 1) for a
// calculated curve or a point list: its number, with extra_pattern_room 1,
// when it exists; 0, with extra_pattern_room 0, when the store is full.
int claim_spare_column();

// vexmira.dir: the working directory, and when a data file is shown its name
// and format (I4); nothing when the file cannot be written.
void write_vexmira_dir();

}  // namespace vexmira
