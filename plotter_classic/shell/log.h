// The log file vexmira.log and the scrolling log window "Log file:". While
// logging is on (log_file_on), the handlers write a line beginning with "> "
// for each command, and a copy of each message shown behind " => ", through
// write_log_file; callers test the switch themselves.
#pragma once
#include <string>
#include <string_view>

namespace vexmira {

// Appends one line to the log file (opened and closed around the line, so the
// file is complete whenever the program stops) and to the log window, which is
// created when it does not exist. A text beginning with ">" is preceded by a
// line holding one blank; every non-blank text is written with one leading
// blank; a blank text gives a line holding one blank. A file that cannot be
// written is skipped: the commands go on.
void write_log_file(std::string_view line);
// The header written when the main window opens with logging on: two blank
// lines, the box of the program's name, a blank line, the date line, a blank.
void write_log_header();
// " Date: dd/mm/yyyy     Time: hh:mm:ss", now.
std::string log_date_line();
// A message copy: " => " + text, then a line holding one blank (only while
// logging is on).
void log_message(std::string_view text);

}  // namespace vexmira
