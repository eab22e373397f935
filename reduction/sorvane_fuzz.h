// sorvane_fuzz: one entry point that feeds any bytes to every reader of the
// data reduction (the control file, the front end's reader, the nine kinds of
// reflection file), for a fuzz target to call.
#pragma once
#include <string_view>

// The first byte picks the kind of reflection file; the rest is read as a
// control file (by the console reader and by the front end's reader, through
// a temporary file) and as a reflection file. The console output is discarded.
void sorvane_fuzz_one(std::string_view data);
