// Spagorn's control file: four-letter keywords that preset the dialog. The
// file is read once at start-up and never written.
#include <string>
#include <vector>

#include "base/fortran_read.h"
#include "kit/os/os.h"
#include "sg_check/spagorn_files.h"
#include "sg_check/spagorn_param.h"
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

// The numbers a keyword needs, free form from its value; false when the line
// does not hold them.
template <class... Args>
bool numbers_of(std::string_view value, Args&... args) {
  const ritem items[] = {ritem(args)...};
  return read_list(value, {}, items) == list_status::ok;
}

}  // namespace

void read_inputfile() {
  const std::string name = trimmed(par.control_file);
  std::vector<std::string> lines;
  if (!kit::os::file_exists(name) || !spagorn::load_text_lines(name, lines)) {
    error_message("Error opening the file: " + name);
    par.error_flag = 1;
    return;
  }
  char centred = 'Y';
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.size() < 4) continue;
    const std::string key = u_case(std::string_view(line).substr(0, 4));
    const std::string_view value5 = std::string_view(line).substr(4);
    const std::string_view value6 = line.size() > 5 ? std::string_view(line).substr(5) : std::string_view();
    bool ok = true;
    if (key == "TITL") {
      par.job_title = left_adjusted(value6).substr(0, 80);
    } else if (key == "FILE") {
      par.hkl_file = trimmed(value6);
    } else if (key == "SYST") {
      par.crystal_system = first_non_blank(value5);
    } else if (key == "CENT") {
      centred = first_non_blank(value5);
    } else if (key == "THRE") {
      ok = numbers_of(value5, par.threshold_percent);
    } else if (key == "NSIG") {
      ok = numbers_of(value5, par.n_sigma);
    } else if (key == "HKL_") {
      ok = numbers_of(value5, par.data_format);
    } else if (key == "LAMB" || key == "WAVE") {
      ok = numbers_of(value5, par.wavelength);
    } else if (key == "CELL") {
      auto& c = par.cell_parameters;
      ok = numbers_of(value5, c[0], c[1], c[2], c[3], c[4], c[5]);
    } else if (key == "POWD") {
      par.powder = true;
    } else if (key == "ANGM") {
      ok = numbers_of(value5, par.max_angle);
    } else if (key == "DFWH") {
      ok = numbers_of(value5, par.n_fwhm);
    }
    if (!ok) {
      error_message("Error reading the number(s) in line " + std::to_string(i + 1) + " of the file " + name +
                    ": " + trimmed(line));
      par.error_flag = 1;
      return;
    }
  }
  if (par.crystal_system == ' ') {
    stop_message("Crystallographic system was undefined!");
    par.error_flag = 1;
    return;
  }
  par.crystal_system = u_case(std::string(1, par.crystal_system))[0];
  if (std::string_view("MOTRHC").find(par.crystal_system) == std::string_view::npos) {
    stop_message("Illegal crystal system: " + std::string(1, par.crystal_system));
    par.error_flag = 1;
    return;
  }
  centred = u_case(std::string(1, centred))[0];
  par.check_centred = centred != 'N';
  // FILE keeps its folder: a relative name is found from the control file's
  // folder, which start-up made current.
}

}  // namespace spagorn_param
