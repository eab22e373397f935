// sorvane_run: the console run of the data reduction, from the command line
// or the console prompts to the result files.
#pragma once
#include <string>

// Runs the reduction. argument: the first command-line argument (its first
// word is the code of the control file, ".red" is appended), or empty for the
// interactive mode, whose answers are read from standard input. Returns 0 when
// the run finished, 1 when it stopped on a fault (the message is on the console).
int sorvane_run(const std::string& argument);
