// long_lines: the bound on the length of a line read. No line of any input
// the suite reads is longer than 1 MiB; read_text_lines and unit_read_line
// stop at a longer one before the rest of the file is read, so that a file
// without line ends costs no more memory than the bound. A console run ends
// there with the file and the line said; in a window program the reading
// fails (read_text_lines gives nothing, unit_read_line reads no further) and
// the notice set here says it, naming the file.
#pragma once
#include <cstddef>
#include <istream>
#include <string>

inline constexpr std::size_t longest_input_line = std::size_t{1} << 20;

// The words said of such a file: "The file <path> cannot be read: line <n> is
// longer than 1048576 characters: no line of an input".
std::string long_line_text(const std::string& path, std::size_t line);
// Where a window program hears of it (the kit shows a box); null: nowhere.
using long_line_notice = void (*)(const std::string& text);
void set_long_line_notice(long_line_notice notice);
// Tells the notice (a console run ends instead, as unit_end_run).
void say_long_line(const std::string& path, std::size_t line);

// std::getline within the bound: the next line of the stream read from
// path, up to its LF (dropped; a CR before it stays). False at the end, and
// at a line longer than the bound: then the stream fails, nothing more of it
// is read, and the stop is said as read_text_lines says it (line_number: the
// line being read, from 1).
bool bounded_getline(std::istream& in, std::string& line, const std::string& path, std::size_t line_number);

// A reader that says the stop in its own box: while one lives on this
// thread, a window program's notice is not told; the file and the line are
// kept here for the reader's message instead (a console run still ends).
class long_line_said_here {
 public:
  long_line_said_here();
  ~long_line_said_here();
  long_line_said_here(const long_line_said_here&) = delete;
  long_line_said_here& operator=(const long_line_said_here&) = delete;
  // The line that stopped a reading since this began (0: none).
  std::size_t line() const { return line_; }
  void heard(std::size_t line) { if (line_ == 0) line_ = line; }

 private:
  long_line_said_here* outer_;
  std::size_t line_ = 0;
};
