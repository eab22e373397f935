// The reflection list text file: a position and an optional label a line,
// marked on the plot of the patterns shown.
#include <algorithm>
#include <optional>
#include <string>

#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::readers {

void read_reflections_file() {
  auto& p = vexmira_params;
  const std::string name(p.data_file_name.trimmed());
  p.read_ok = 0;
  // The positions go to the column after the last pattern, never over a
  // pattern held (the column after the patterns shown may be one of them).
  const int k = claim_spare_column();
  if (k == 0) {
    p.message_answer = kit::rw::message_box("! No free pattern column for the reflection list !", name);
    return;
  }
  close_unit(1);
  if (!reopen_unit(1, name)) {
    p.message_answer = kit::rw::message_box("! ERROR OPENING THE " + name + " FILE !", "");
    return;
  }
  lecture_lignes_commentaires(1, name);
  const int most = std::min({p.X.rows(), p.Max_Points, p.H_ref.size()});
  int n = 0;
  std::string line;
  bool cut = false;
  while (read_unit_line(1, line)) {
    std::string t = macros::left_adjusted(line.substr(0, 132));
    if (trim_both(t).empty()) continue;  // a blank line between positions
    const std::size_t blank = t.find_first_of(" \t");
    float x = 0;
    const ritem items[] = {x};
    const std::string first = t.substr(0, blank);
    if (read_list(first, nullptr, items) != list_status::ok || first_not_finite(items) >= 0) {
      report_read_error("", line_number(1));
      close_unit(1);
      return;
    }
    if (n == most) {
      cut = true;
      break;
    }
    ++n;
    p.X(n, k) = x;
    const std::string label = blank == std::string::npos ? std::string() : macros::left_adjusted(t.substr(blank + 1));
    p.H_ref(n).label = std::string(trim_right(label));
  }
  close_unit(1);
  if (cut)
    p.message_answer = kit::rw::message_box(
        "! The reflection list holds more than " + std::to_string(most) + " positions: the first ones are kept !", name);
  p.nombre_de_points(k) = n;
  p.reflection_list_column = k;
  p.write_indices_reflexion = 1;
  p.write_positions = 0;
  p.reflection_text_file_read = 1;
  p.read_ok = 1;
}

void open_reflections_file() {
  auto& p = vexmira_params;
  const std::optional<std::string> path =
      kit::rw::get_open_file_name("Select a data file:", p.working_directory.trimmed(), {{"Reflection file", "*.txt"}});
  if (!path) return;
  std::string file, directory;
  macros::get_name_directory(*path, file, directory);
  p.last_file_name = file;
  p.working_directory = directory;
  p.data_file_name = *path;
  read_reflections_file();
  if (p.read_ok != 1) return;
  drawing::dessin();
  modification_menus();
}

}  // namespace vexmira::readers
