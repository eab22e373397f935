// zandrel_files: the input and listing names Zandrel takes from its argument.
#pragma once
#include <string>
#include <string_view>
#include <utility>

// Input and listing file names from the command-line argument: without a "."
// in its file name, argument + ".zkf" and argument + ".kup"; with one, the
// argument itself and the part before the file name's first "." + ".kup".
// Dots in the folder part ("../runs/x.sat") do not count, so the listing
// always lands beside the input under the input's own name.
std::pair<std::string, std::string> zandrel_file_names(std::string_view argument);

// The run's closing time block of the console and listing: the process CPU
// time (summed over every thread) in seconds, minutes and hours, and the wall
// time beside it, so that a run on many threads does not read as many times
// slower than it was.
std::string zandrel_time_block(float cpu_seconds, float wall_seconds);
