/*
 * Turns one command-line argument into the input and listing names, and formats the closing time
 * block; both functions build and return strings and touch no file.
 */
#include "superstructure/zandrel_files.h"

#include "base/fortran_format.h"

std::pair<std::string, std::string> zandrel_file_names(std::string_view argument) {
  const std::string arg(argument);
  const std::size_t sep = arg.find_last_of("/\\");
  const std::size_t name_start = sep == std::string::npos ? 0 : sep + 1;
  // The first dot cuts, not the last: "run.1.sat" is read under that name and listed in "run.kup".
  const std::size_t dot = arg.find('.', name_start);
  if (dot == std::string::npos) return {arg + ".zkf", arg + ".kup"};
  return {arg, arg.substr(0, dot) + ".kup"};
}

std::string zandrel_time_block(float cpu_seconds, float wall_seconds) {
  const float minutes = cpu_seconds * 0.016666668f;
  const float hours = minutes * 0.016666668f;
  std::string block = ffmt("(/,A,/)", "                  Total CPU-Time ");
  block += ffmt("(A,F14.2)", "             CPU-seconds: ", cpu_seconds);
  block += ffmt("(A,F14.2)", "             CPU-minutes: ", minutes);
  block += ffmt("(A,F14.2)", "             CPU-hours  : ", hours);
  block += ffmt("(A,F14.2)", "            Wall-seconds: ", wall_seconds);
  return block;
}
