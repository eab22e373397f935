// orbst_tables: the frame's tables as its description gives them (written by
// tools/gen_vexmira2006_tables.py into orbst_tables.inc): the command rows,
// the menu states of the plot modes, the tool bars, the program names by
// operating system, the navigation buttons, the default preferences and the
// section titles of the settings file.
#pragma once
#include <iterator>
#include <string_view>

namespace vexmira2006 {

struct command_row {
  int number;
  int menu;                 // 1 File, 2 Plot, 3 Profiles, 4 Options, 5 X space, 6 Calculations,
                            // 7 Ext. Applications, 8 Help, 9 Tools
  const char* submenu;      // "" none
  const char* text;         // "" no menu item (a tool-bar button only)
  const char* tip;          // "" none
  bool greyed;
};
struct menu_state_row {
  int command;
  const char* states;       // per mode: E enabled, D disabled, - unchanged
};
struct program_row {
  const char* name;
  const char* unix_value;
  const char* windows_value;
};
struct navigation_row {
  int command;
  const char* tip;
};
struct default_row {
  const char* name;
  const char* text;         // texts; nullptr for numbers
  int values[20];
  int count;
};
struct settings_title {
  int line;
  const char* text;
};

#include "plotter/orbst_tables.inc"

// The mode column of menu_state_rows: none 0, single 1, multi 2,
// graph2dcontour 3, graph3d 4, graph3dsurf 5, calculation 6; -1 unknown.
int mode_column(std::string_view plot_mode);
const default_row* default_of(std::string_view name);   // nullptr: no such row
const command_row* command_of(int number);              // nullptr: not a command of the table

}  // namespace vexmira2006
