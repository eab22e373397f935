// The peak list of the last automatic search saved to a peak file (.APS
// with its header, or .PRN of data lines only), appended so that one file
// collects several lists; and the menu commands Save peaks (402) and Save
// peaks as .PRN file (403).
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/export/point_lists.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::exports {
namespace {
auto& P() { return vexmira_params; }
std::string peak_file_name;   // proposed by the next save dialog

void peaks_command(int command) {
  auto& p = P();
  if (command == 403) p.peaks_as_prn = 1;
  if (p.peaks_searched != 0) {
    if (p.log_file_on == 1)
      write_log_file(command == 403 ? "> Save results of automatic peak search in a .PRN file :"
                                    : "> Save results of automatic peak search :");
    save_peak_search_results();
  }
  p.peaks_as_prn = 0;
}
}  // namespace

void save_peak_search_results() {
  auto& p = P();
  const bool prn = p.peaks_as_prn == 1;
  const kit::rw::filter f = prn ? kit::rw::filter{"Save results of peak search (*.PRN)", "*.PRN"}
                                : kit::rw::filter{"Save results of peak search (*.APS)", "*.APS"};
  const auto chosen = kit::rw::get_save_file_name("", {f}, p.working_directory.trimmed(), peak_file_name);
  if (!chosen) return;
  std::string name, directory;
  macros::get_name_directory(*chosen, name, directory);
  macros::test_extension(name, prn ? ".prn" : ".aps");
  p.working_directory = directory;
  const std::string path = directory + name;
  peak_file_name = path;
  const int s = p.nb_patterns + p.calc_pattern_flag;
  const int n = s >= 1 && s <= p.nombre_de_points.size() ? p.nombre_de_points(s) : 0;
  std::string block;
  std::vector<std::string> log;
  const std::string hyphens76(76, '-');
  if (!prn) {
    const int c = p.current_pattern;
    const std::string data_name =
        c >= 1 && c <= p.data_file_features.size() ? std::string(p.data_file_features(c).name.trimmed()) : "";
    block += "! data file: " + data_name + "\n";
    block += "! Results of the automatic peaks search:  position   intensity    background\n";
    block += "!" + hyphens76 + "\n";
    log.push_back("          ! " + name);
    log.push_back("          ! Results of the automatic peaks search:    position   intensity   background");
    log.push_back("          !" + std::string(77, '-'));
  }
  auto value = [](const array<float>& a, int i) { return i <= a.size() ? a(i) : 0.0f; };
  for (int i = 1; i <= n; ++i) {
    const std::string line = macros::line_of(ffmt("(10X,3(2X,F12.5))", value(p.position_pic, i), value(p.intensite_pic, i),
                                  value(p.background_pic, i)));
    block += line + "\n";
    log.push_back(line);
  }
  // Appended: the file as it was and the new block, written through a temporary.
  std::string old;
  if (std::ifstream in(path, std::ios::binary); in) {
    std::ostringstream all;
    all << in.rdbuf();
    old = all.str();
  }
  if (!kit::os::replace_file(path, old + block)) {
    p.message_answer = kit::rw::message_box("! Problem writing " + path + " !", "Save peaks");
    return;
  }
  if (p.log_file_on == 1)
    for (const auto& l : log) write_log_file(l);
}

void register_point_list_commands() {
  set_handler(402, peaks_command);
  set_handler(403, peaks_command);
}

}  // namespace vexmira::exports
