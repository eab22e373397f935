// dunsolo: the Fourier-map workbench's start-up, main loop and exit.
#pragma once
#include <string_view>

namespace dunsolo {

// The whole program on the kit's back end: start-up (a file named by `file`,
// or the last working directory when it is blank), the main loop with its
// twenty commands, and the exit. Returns the exit status.
int run_dunsolo(std::string_view file = {});

// One command of the main menu or tool bar; false for the exit commands.
bool dispatch_command(int command);
// The exit sequence: the two questions, the working directory stored.
void exit_sequence();

}  // namespace dunsolo
