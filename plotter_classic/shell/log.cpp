/*
 * Sends each line of text both to a log file on disk and to a scrolling window. The header and the
 * message copies go through write_log_file, which alone decides on the blank lines and the leading
 * blank. The window's handle lives in vexmira_params between calls, while the file is opened anew
 * for each line. Only log_message looks at the logging switch.
 */
#include "plotter_classic/shell/log.h"

#include <ctime>
#include <fstream>
#include <string>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {

void write_log_file(std::string_view line) {
  auto& p = vexmira_params;
  std::ofstream f(std::string(p.log_file.trimmed()), std::ios::app | std::ios::binary);
  // The handle is tested on each call, so a log window that has gone is created again by the next
  // line.
  if (!kit::rw::window_exists(p.log_window) || p.log_window == 0) {
    kit::rw::window_spec w;
    w.title = "Log file:";
    w.left = 0.55;
    w.top = 0.05;
    w.width = 0.4;
    w.height = 0.35;
    w.font = kit::rw::select_font({"courier", 8});
    w.scroll_text = true;
    p.log_window = kit::rw::create_window(w);
  }
  const std::string_view t = trim_right(line);
  const bool blank = trim_both(t).empty();
  // File and window are served independently: a file that did not open still leaves the line in
  // the window.
  auto out = [&](std::string_view file_line, std::string_view window_line) {
    if (f) f << file_line << "\n";
    if (p.log_window > 0) kit::rw::write_scroll_line(p.log_window, window_line);
  };
  // This case must come first, because t.front() below needs a text that is not empty.
  if (blank) {
    out(" ", " ");
  } else if (t.front() == '>') {
    out(" ", " ");
    out(" " + std::string(t), t);
  } else {
    out(" " + std::string(t), t);
  }
}

void write_log_header() {
  write_log_file(" ");
  write_log_file(" ");
  const char* box[] = {" ******************************************",
                       " *                VEXMIRA                 *",
                       " *  a graphic tool for powder diffraction *",
                       " *   the Talvanor suite's older plotter   *",
                       " *     written for the Talvanor users     *",
                       " ******************************************"};
  for (const char* b : box) write_log_file(std::string(6, ' ') + b);
  write_log_file(" ");
  write_log_file(log_date_line());
  write_log_file(" ");
}

std::string log_date_line() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::string line = ffmt("(a,i2.2,a,i2.2,a,i4,a,a,i2.2,a,i2.2,a,i2.2)", " Date: ", tm.tm_mday, "/", tm.tm_mon + 1, "/",
              tm.tm_year + 1900, "    ", " Time: ", tm.tm_hour, ":", tm.tm_min, ":", tm.tm_sec);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

void log_message(std::string_view text) {
  if (vexmira_params.log_file_on != 1) return;
  // The leading blank keeps the text out of the ">" case, so no blank line comes before it.
  write_log_file(" => " + std::string(trim_right(text)));
  write_log_file(" ");
}

}  // namespace vexmira
