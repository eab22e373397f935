// The main window of the older plotter: its menus, tool bars, status bar,
// start screen, the menu and tool-bar states, clearing and quitting, and the
// start of other programs.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/realwin.h"

namespace vexmira {

// The program's icon (the resources' icon bitmap), shown by its text windows.
inline constexpr int vexmira_icon = 32001;

// menu_module: everything that belongs to the main window.
struct menu_module_t {
  int main_window = 0;
  int window_brush = 0;              // the background colour painted (screen_background_colour)
  int status_count = 0;              // 6 or 3 fields
  std::vector<kit::rw::status_entry> status_fields;
  std::vector<kit::rw::tool_entry> powder_tools, single_crystal_tools;
  std::vector<int> tool_bitmaps;     // the resource bitmaps the two bars show, shared by both
  std::vector<kit::rw::menu_entry> menu_bar;
  bool single_crystal_bar = false;   // the single-crystal bar is installed
};
inline menu_module_t menu_module;

// Every text-window handle of the state that a re-initialisation closes (all
// but the log window and the dichotomy, trial-and-error and supercell guides).
std::vector<int*> text_window_handles();

// Menus (menu_definition builds the records once; the states change later).
void menu_definition();
void redefinition_menus();
void modification_menus();
void modif_toolbar_prf();
void modif_toolbar_hkl();
void modif_powder_toolbar();
// One item's state (0 enabled, 1 greyed, 8 checked), by command number; the
// openers of submenus by menu and position ("14" of menu 1: "save data as ...").
void set_item_state(int cmd, int state);
void set_opener_state(int menu, std::string_view pos, int state);
// The number the kit knows an opener by (0 for a position that opens none).
int opener_number(int menu, std::string_view pos);
// A powder button's state (4 shown, 8 hidden) in its record and on the bar installed.
void set_tool_state(int cmd, int state);
// The same for several commands, the tool bar shown again once.
void set_tool_states(std::span<const int> cmds, int state);
// Menu item states as the kit shows them, powder button states as recorded.
int menu_state(int cmd);
int tool_state(int cmd);

// Tool bars. The pictures are bitmaps of the resources: ours by name, the
// standard ones (6 delete, 8 open, 9 save, 10 preview, 13 find, 15 print) by number.
constexpr int first_picture_number = 1, first_standard_picture_number = 100;
int picture_number(std::string_view name);
int standard_picture_number(int n);
void powder_toolbar_definition();
void single_crystal_toolbar_definition();
void set_powder_toolbar();
void set_single_crystal_toolbar();

// Status bar: the idle layout of six fields, and the mouse-mode layout of three.
void general_status_bar();
void new_status();
void clear_status();
// Shows the records of the layout in force.
void show_status_bar();

// Start screen, clearing and quitting.
void introduction_proc(int win);
void install_start_screen();
// The plot replaces the start screen: later exposes redraw it.
void plot_on_screen();
void effacer_ecran();
// The close call-back: asks "Quit Vexmira ?"; on Yes offers the pending
// points, writes vexmira.dir and last.vzf, removes the reflection files this
// run wrote and stops the program. False (window kept) on No.
bool shutdown_check(int win);
// Files the run wrote that the quit removes (bragg.hkl and info.hkl are
// noted here by their writers).
void note_written_file(std::string_view path);

// The data file an OSZ result of the profile fitter names: the text after the
// first ":" of its second line, and the format number after the first ":" of
// its third (0 when it does not read). False when the file cannot be opened.
bool osz_data_file(std::string_view osz, std::string& file, int& format);

// The main window and its event loop.
void rw_main();
// The window title.
std::string main_window_title();

// Starts program row `slot` of the settings' program list with an optional
// file, by argument vector; a window program returns at once, a console
// program runs in a terminal window and is waited for.
void execute(int slot, std::string_view program, std::string_view file = {});
// Opens a file in the editor named in the settings.
void edition_fichier(std::string_view file);
// A terminal window; the two environment variables in a box ("Environment
// variables:"); the system's family ("OS Information").
void open_dos_window();
void get_environment_variables();
void get_operating_system();

// Fonts of the plot's texts: the font block of a settings file ("set"), a plot
// file ("vzf") or a plot-list file (anything else), as lines and written to an
// open unit; a font as the selected target's drawing font, turned by angle.
std::vector<std::string> text_font_lines(std::string_view kind);
void write_text_fonts(int unit, std::string_view kind);
void use_font(int font, float angle);
// The plot window back to the whole data, graduations automatic.
void init_grad();
// Point `point` of the current pattern as point count + 1 of the selected-point
// curve (column nb_patterns + 1); count is raised even when there is no room.
void create_selected_hkl_file(int point, int& count);

}  // namespace vexmira
