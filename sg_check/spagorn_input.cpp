// Spagorn's control file: four-letter keywords that preset the dialog. The
// file is read once at start-up and never written.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/long_lines.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "kit/os/os.h"
#include "sg_check/spagorn_files.h"
#include "sg_check/spagorn_param.h"
#include "text/crystal_types.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace spagorn_param {
namespace {

std::string left_adjusted(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? std::string() : std::string(s.substr(a));
}

std::string trimmed(std::string_view s) {
  std::string t = left_adjusted(s);
  while (!t.empty() && t.back() == ' ') t.pop_back();
  return t;
}

char first_non_blank(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  return a == std::string_view::npos ? ' ' : s[a];
}

bool finite_value(float v) { return std::isfinite(v); }
bool finite_value(int) { return true; }

// The numbers a keyword needs, free form from its value; false when the line
// does not hold them.
template <class... Args>
bool numbers_of(std::string_view value, Args&... args) {
  const ritem items[] = {ritem(args)...};
  if (read_list(value, {}, items) != list_status::ok) return false;
  // NaN or infinity is no value of a control.
  return (finite_value(args) && ...);
}

// Whether the file's last byte ends a line.
bool ends_with_a_line_end(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  const int c = in.get();
  return c == '\n' || c == '\r';
}

}  // namespace

control_problem read_control_lines(const std::vector<std::string>& lines, const std::string& name,
                                   program_state& st) {
  char centred = 'Y';
  bool any_keyword = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 4) continue;
    const std::string key = u_case(std::string_view(line).substr(0, 4));
    const std::string_view value5 = std::string_view(line).substr(4);
    const std::string_view value6 = line.size() > 5 ? std::string_view(line).substr(5) : std::string_view();
    bool ok = true;
    if (key == "TITL") {
      st.job_title = left_adjusted(value6).substr(0, 80);
    } else if (key == "FILE") {
      st.hkl_file = trimmed(value6);
    } else if (key == "SYST") {
      st.crystal_system = first_non_blank(value5);
    } else if (key == "CENT") {
      centred = first_non_blank(value5);
    } else if (key == "THRE") {
      ok = numbers_of(value5, st.threshold_percent);
    } else if (key == "NSIG") {
      ok = numbers_of(value5, st.n_sigma);
    } else if (key == "HKL_") {
      ok = numbers_of(value5, st.data_format);
    } else if (key == "LAMB" || key == "WAVE") {
      ok = numbers_of(value5, st.wavelength);
    } else if (key == "CELL") {
      auto& c = st.cell_parameters;
      ok = numbers_of(value5, c[0], c[1], c[2], c[3], c[4], c[5]);
    } else if (key == "POWD") {
      st.powder = true;
    } else if (key == "ANGM") {
      ok = numbers_of(value5, st.max_angle);
    } else if (key == "DFWH") {
      ok = numbers_of(value5, st.n_fwhm);
    }
    static const char* const keys[] = {"TITL", "FILE", "SYST", "CENT", "THRE", "NSIG", "HKL_",
                                       "LAMB", "WAVE", "CELL", "POWD", "ANGM", "DFWH"};
    for (const char* k : keys) any_keyword = any_keyword || key == k;
    if (!ok)
      return {control_problem::error, "Error reading the number(s) in line " + std::to_string(i + 1) +
                                          " of the file " + name + ": " + trimmed(line)};
    // A cell that spans nothing: the dialog would show it, the check find anything.
    if (key == "CELL" && !cell_has_volume(st.cell_parameters))
      return {control_problem::error, "The cell in line " + std::to_string(i + 1) + " of the file " + name +
                                          " has no volume (edges above 0, angles between 0 and 180 degrees): " +
                                          trimmed(line)};
  }
  // A file without one keyword line (empty, binary, of another kind) is no control file.
  if (!any_keyword)
    return {control_problem::error, "The file " + name + " holds no keyword line of a Spagorn control file"};
  if (st.crystal_system == ' ') return {control_problem::stop, "Crystallographic system was undefined!"};
  st.crystal_system = u_case(std::string(1, st.crystal_system))[0];
  if (std::string_view("MOTRHC").find(st.crystal_system) == std::string_view::npos)
    return {control_problem::stop, "Illegal crystal system: " + std::string(1, st.crystal_system)};
  centred = u_case(std::string(1, centred))[0];
  st.check_centred = centred != 'N';
  // FILE keeps its folder: a relative name is found from the control file's
  // folder, which start-up made current.
  return {};
}

control_problem read_control_file(const std::string& name, program_state& st, std::string& warning) {
  warning.clear();
  std::vector<std::string> lines;
  std::error_code ec;
  if (const std::string what = describe_non_regular_file(name); !what.empty())
    return {control_problem::error, "Error opening the file: " + name + " is " + what + ", not a file"};
  long_line_said_here stop;  // a line over any input's: said in the box of this file
  if (!kit::os::file_exists(name) || std::filesystem::is_directory(name, ec) || !spagorn::load_text_lines(name, lines))
    return {control_problem::error, stop.line() > 0 ? long_line_text(name, stop.line()) : "Error opening the file: " + name};
  control_problem p = read_control_lines(lines, name, st);
  // A file of one line without its line end holds no complete line: a file
  // cut in its first line (its title) would preset nothing it was meant to.
  if (p.kind == control_problem::none && lines.size() == 1 && !ends_with_a_line_end(name))
    p = {control_problem::error, "The file " + name + " ends inside its first line (no line end): the file is cut"};
  // A longer one is read, and said: its last value may be cut into another,
  // the fields of the lines after it left at their start values.
  else if (p.kind == control_problem::none && !ends_with_a_line_end(name))
    warning = unended_last_line(name, lines.size());
  return p;
}

void read_inputfile() {
  const std::string name = trimmed(par.control_file);
  std::string warning;
  const control_problem p = read_control_file(name, par, warning);
  if (p.kind == control_problem::none) {
    if (!warning.empty()) warning_message(warning);
    return;
  }
  if (p.kind == control_problem::error) error_message(p.text);
  else stop_message(p.text);
  par.error_flag = 1;
}

}  // namespace spagorn_param
