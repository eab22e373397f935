// Command files: a pattern file read (FILE) and written again as an X,Y or
// INSTRM_0 file, or a single peak fitted, line by line, without a window.
// Keywords are compared in upper case; the file names keep their case (the
// file systems here tell the cases apart).
#include <algorithm>
#include <fstream>
#include <string>

#include "base/paths.h"
#include "base/fortran_read.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/treatment/treatment_services.h"

namespace vexmira {
namespace {
void box(const std::string& text, std::string_view caption = {}) {
  vexmira_params.message_answer = kit::rw::message_box(text, caption);
}

// The pattern just read becomes the one the writers and fits take: the
// export range and the plot window over its points.
void prepare_pattern() {
  auto& p = vexmira_params;
  const int n = p.nb_patterns;
  if (n < 1 || n > p.nombre_de_points.size() || n > p.X.columns()) return;
  const int count = std::clamp(p.nombre_de_points(n), 0, p.X.rows());
  if (count == 0) return;
  float lo = p.X(1, n), hi = p.X(1, n);
  for (int i = 2; i <= count; ++i) lo = std::min(lo, p.X(i, n)), hi = std::max(hi, p.X(i, n));
  p.xout_min = p.plot_x_min = lo;
  p.xout_max = p.plot_x_max = hi;
  // One point has no step: the constant-step writer refuses it.
  p.xout_step = count > 1 ? (hi - lo) / static_cast<float>(count - 1) : 0.0f;
  p.current_pattern = n;
  p.draw_first = 1, p.draw_last = n, p.draw_step = 1;
}
}  // namespace

void run_command_file(std::string_view name) {
  auto& p = vexmira_params;
  const std::string file(trim_both(name));
  // Told before it is opened: a FIFO would hold the open up.
  if (const std::string what = describe_non_regular_file(file); !what.empty())
    return box("! " + file + " is " + what + ", not a command file !", "Vexmira");
  if (!kit::os::file_exists(file)) return box("! " + file + " command file does not exist !", "Vexmira");
  std::ifstream in(file, std::ios::binary);
  if (!in) return box("! " + file + " command file does not exist !", "Vexmira");
  std::string line;
  bool pattern_read = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string key;
    const ritem first[] = {ritem(key)};
    if (read_list(line, {}, first) != list_status::ok || key.empty()) return;   // a blank line ends the file
    key = macros::u_case(key);
    macros::nombre_de_colonnes(line);   // its warning for a "-NaN" word; the line is carried out
    if (key == "FILE") {
      const std::string args = line.size() > 4 ? line.substr(4) : std::string();
      std::string data;
      int format = 0;
      const ritem name_first[] = {ritem(data), ritem(format)}, format_first[] = {ritem(format), ritem(data)};
      if (read_list(args, {}, name_first) != list_status::ok && read_list(args, {}, format_first) != list_status::ok)
        return box(" ! Error reading 'FILE' arguments in vexmira.cmd !", "Vexmira");
      p.data_file_name = data;
      int ok = 0;
      test_format(format, ok);
      if (ok == 0) return box("! Erroneous Vexmira format number !");
      if (const std::string what = describe_non_regular_file(data); !what.empty())
        return box("! " + data + " is " + what + ", not a file !", "WARNING:");
      if (!kit::os::file_exists(data)) return box(" ==> " + data + " does not exist in the current directory", "WARNING:");
      const int before = p.nb_patterns;
      int error = 0;
      p.read_ok = 0;
      lecture_fichier_cmd(format, error);
      if (error != 0) return;
      // A file that did not read prepares nothing: the earlier pattern stays current.
      if (p.read_ok != 1 || p.nb_patterns == before) continue;
      p.plot_file_name = data;
      prepare_pattern();
      pattern_read = true;
    } else if (key == "SAVE_AS_XY" || key == "SAVE_AS_INSTRM_0" || key.compare(0, 10, "FIT_SINGLE") == 0) {
      static const char* const fits[4][2] = {{"FIT_SINGLE_PEAK", "CMD"},
                                             {"FIT_SINGLE_DOUBLET_CU", "CMD_CU"},
                                             {"FIT_SINGLE_DOUBLET_MO", "CMD_MO"},
                                             {"FIT_SINGLE_DOUBLET_CO", "CMD_CO"}};
      const char* mode = nullptr;
      for (const auto& f : fits)
        if (key == f[0]) mode = f[1];
      if (key != "SAVE_AS_XY" && key != "SAVE_AS_INSTRM_0" && mode == nullptr) continue;   // not a keyword
      // Before the first pattern there is nothing to save or fit.
      if (!pattern_read || p.current_pattern < 1)
        return box("! " + key + " in " + file + ": no pattern has been read by a FILE line before it !", "Vexmira");
      if (key == "SAVE_AS_XY") exports::save_as_xy_file("CMD");
      else if (key == "SAVE_AS_INSTRM_0") exports::save_as_instrm_0_file("CMD");
      else treatment::fit_single_peak_procedure(mode);
    }
  }
}

}  // namespace vexmira
