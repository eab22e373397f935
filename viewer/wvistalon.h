// wvistalon: the program Vistalon: its window (menu, two tool bars, the
// control panel with the drawing field), the message loop with its drags,
// the file commands, the continuous read of the scene file, the Edit and
// moment-list windows, the bitmap export, and the dialogs' procedures.
#pragma once
#include <string>
#include <string_view>

#include "viewer/glimor_quaternion.h"

namespace wvistalon {

// The shell's state.
inline std::string scene_file_name;               // "" none
inline glimor_quaternion::quaternion view_quaternion{1, 0, 0, 0};
inline int mouse_mode = 1;                        // 1 rotate, 2 zoom, else pan
inline bool dragging = false;
inline int child_window = -1;                     // the Edit or moment-list window
inline bool changed = false;                      // the scene changed since it was read or saved
inline int frames = 0;                            // frames drawn (one per message handled)

// Called once the first frame is drawn (a test on a real back end queues
// the user's actions there).
inline void (*after_start)() = nullptr;

// The scene file named by a command line: quotes at either end dropped,
// ".zvt" added when the upper-case text holds no ".ZVT"; "" for a blank line.
std::string scene_name_from(std::string_view command_line);

// The whole program: start-up, the loop until Exit; the exit status.
int vistalon_program();

// The dialogs' procedures.
void set_all_fields();
void set_box_fields();
void set_cell_fields();
void set_moment();
void set_lamp();
void set_material();
void set_spacegroup_fields();
void set_atom_label_list();
void set_atom_field();
void set_bond_label_list();
void set_bond_field();
void set_magnetic_kvectors();
void get_values(int dialog);
void get_fields(int dialog, int field);

}  // namespace wvistalon
