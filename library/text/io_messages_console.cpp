// io_messages, console build: everything goes to standard output or to a unit
// that the caller opened; the build keeps no state.
#include <string>

#include "base/fixed_text.h"      // trim_right
#include "base/fortran_format.h"  // ffmt: every line is written through the formatter
#include "base/units.h"           // unit_write, standard input and output
#include "text/io_messages.h"

void error_message(std::string_view message, std::optional<int> unit) {
  const int u = unit.value_or(unit_stdout);
  unit_write(u, ffmt("(a/a,a/a/a)", " ****", " **** ERROR: ", message, " ****", "  "));
}

void info_message(std::string_view message, std::optional<int> unit, std::optional<int> to_console) {
  const int u = to_console.has_value() ? unit_stdout : unit.value_or(unit_stdout);
  unit_write(u, ffmt("(a,a)", "  ", message));
}

void write_scroll_text(std::string_view text, std::optional<int> /*editor_kind*/) {
  unit_write(unit_stdout, ffmt("(a)", trim_right(text)));
}

void print_mess(std::string_view text) {
  const std::string_view t = trim_right(text);
  std::string line;
  if (t.empty()) {
    line = ffmt("(a)", "  ");
  } else if (t[0] == '=' || (t.size() > 1 && t[1] == '=')) {
    line = ffmt("(a)", t);
  } else {
    line = ffmt("(a,a)", " =>", t);
  }
  unit_write(unit_stdout, line);
}

void wait(std::optional<std::string_view> message) {
  unit_write(unit_stdout, ffmt("(a)", " "));
  if (message.has_value()) {
    // The prompt stays on its line: the formatter's line end is dropped.
    std::string prompt = ffmt("(a)", *message);
    if (!prompt.empty() && prompt.back() == '\n') prompt.pop_back();
    unit_write(unit_stdout, prompt);
  }
  unit_flush(unit_stdout);
  std::string discarded;
  unit_read_line(unit_stdin, discarded);
}
