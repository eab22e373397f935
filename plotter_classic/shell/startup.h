// The start-up sequence of the older plotter.
#pragma once

namespace vexmira {

// Kit, paths and dimensions, arrays, defaults, settings (with warnings),
// drawing attributes, the command line, then the main window and its loop.
// Returns the program's exit status when the loop ends.
int main_program();
// The kit started with the plotter's resources (the tool-bar pictures).
void initialize_realwin();

}  // namespace vexmira
