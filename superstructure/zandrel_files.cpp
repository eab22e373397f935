#include "superstructure/zandrel_files.h"

std::pair<std::string, std::string> zandrel_file_names(std::string_view argument) {
  const std::string arg(argument);
  const std::size_t sep = arg.find_last_of("/\\");
  const std::size_t name_start = sep == std::string::npos ? 0 : sep + 1;
  const std::size_t dot = arg.find('.', name_start);
  if (dot == std::string::npos) return {arg + ".zkf", arg + ".kup"};
  return {arg, arg.substr(0, dot) + ".kup"};
}
