// orbst_initialize: Vexmira-2006's configuration at start-up, the reset of its
// state, the plot modes with their tool bars, menu states, cursor and mouse
// messages, the default preferences and the recent-file menu items.
#pragma once
#include <stdexcept>
#include <string>
#include <string_view>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Thrown by stop_program; MAIN ends with the status it carries.
struct program_stop : std::runtime_error {
  int status;
  program_stop(const std::string& why, int s) : std::runtime_error(why), status(s) {}
};
// Shows text in the error box (when not blank) and stops the program with status 1.
[[noreturn]] void stop_program(std::string_view text);

// Tool bars and menus of the main window.
inline constexpr int menu_main = 30001;
inline constexpr int toolbar_none = 30101, toolbar_single = 30102, toolbar_multi = 30103, toolbar_navigation = 30104;

// Program texts, operating system, program names, settings and recent-list
// file names. Stops the program on an unknown system or a version text
// without a point.
void init_configure();
// The suite directory (QUORVEL), the last working directory (vexmira.dir,
// made current) and the last control file (quorvel.dir).
void init_quorvelenv();

// Empties the store and resets the state (the plot mode is left to the caller).
void init_val();
void init_prof_fitting();
void set_mode_none();
void set_mode_single();
void set_mode_multi();
void set_mode_graph2dcontour();
void set_mode_graph3d();
void set_mode_graph3dsurf();
void set_mode_calculation(int kind);

// Every preference at its built-in value; the program paths are kept.
void preferences_default();

// The five recent-file menu items from the list.
void menulistfileupdate();

// The recent-file menu items, entries 1..5.
inline constexpr int recent_items[5] = {40038, 40067, 40068, 40069, 40070};

}  // namespace vexmira2006
