// line_reader: the lines of a text file read one after the other, with the
// number of the last line given, so that readers can name the line of a fault.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

struct line_reader {
  std::vector<std::string> lines;
  std::size_t next_index = 0;  // 0-based index of the next line to give
  std::string name;            // file name for messages
  // The file ends inside its last line (no line end, shorter than the line
  // before it): a record there was cut, not written short.
  bool cut_at_end = false;

  // The next line; false at the end of the file.
  bool next(std::string& line) {
    if (next_index >= lines.size()) return false;
    line = lines[next_index++];
    return true;
  }
  // 1-based number of the line given last.
  int line_number() const { return static_cast<int>(next_index); }
};
