// data_proc: the message loop of Sorvanex, its handlers, the transfer between
// the state and dialog 102, and the text viewer.
#pragma once
#include <string>
#include <vector>

#include "reduction/data_init.h"

namespace data_proc {

// Reads the control file named on the command line (the program ends when it
// cannot: false then, after the box), shows the state and runs the message
// loop until the end.
bool main_procedure(data_init::sorvanex_state& s);
void evento_menu(data_init::sorvanex_state& s, int command);
void evento_fieldchanged(data_init::sorvanex_state& s, int left, int entered);
void evento_pushbutton(data_init::sorvanex_state& s, int button);
// State into dialog 102.
void write_dialog_info(const data_init::sorvanex_state& s);
// Dialog 102 into the state; stops at the first refused value with its box and
// error 1.
void read_dialog_info(data_init::sorvanex_state& s);
// The twin block of a control file from line i (after its "TWIN" line) on; 0 or -1.
int read_twinlaw(const std::vector<std::string>& lines, std::size_t& i, data_param::front_state& job);
// Shows a file of the current directory in the text viewer until the user
// closes it; "The file <name> does not exist!" when it is missing.
void view_file_with_editor(const std::string& name);

// The whole program on the command-line arguments (without the program name).
int sorvanex_program(const std::vector<std::string>& args);

}  // namespace data_proc
