// rw_control: the command dispatcher of the main window. Every menu item and
// tool-bar button carries a command number; the kit hands it here. The
// handlers of the commands live in the command files of this folder; numbers
// without a handler show "Command not yet implemented".
#pragma once

namespace vexmira {

// 1 when the number was handled (or got the not-implemented message); 0 for
// a number of the kit's own (bit 16384 set), which the kit then performs.
int rw_control(int command, int window = 0, int param1 = 0, int param2 = 0);
// The default branch's message: box "Command not yet implemented" (caption
// "default"), its log copy while logging is on.
void command_not_implemented();
// The kit's own numbers.
bool realwin_knows_command(int command);
// True when a handler is registered for the number (each command file
// registers its own).
bool has_handler(int command);
void set_handler(int command, void (*handler)(int command));
// The commands that open files and lists, the zoom command and the Y scales
// (file_commands.cpp); registered with the dispatcher's first use.
void register_file_commands();
// The Plot and Options commands, the data-window buttons and the reflection
// animation (plot_commands.cpp).
void register_plot_commands();
// The commands that hand over to one service each (menu_commands.cpp).
void register_menu_commands();

}  // namespace vexmira
