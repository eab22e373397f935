// The menu commands of the crystallographic tools and of the indexing and
// supercell inputs, with the dispatcher's checks before each.
#include <string>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::cryst_tools {
namespace {

void log_line(std::string_view line) {
  if (log_on == 1) write_log_file(line);
}

void refuse(const char* text) { vexmira_params.message_answer = kit::rw::message_box(text, "", 48); }

// The background points beside the data file, for the indexing programs' own
// exports. A copy that fails while the background file is there is reported.
void copy_background() {
  auto& p = vexmira_params;
  if (p.current_pattern < 1 || p.current_pattern > p.data_file_features.size()) return;
  // Named as the programs' input files are, after the data file's name up to
  // its first "." (a dot of a folder's name does not count): the program
  // finds it beside its input.
  const std::string path(p.data_file_features(p.current_pattern).path.trimmed());
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) return;
  const std::string copy = dir + name.substr(0, dot) + "_background.xy";
  p.background_copy_file = copy;
  if (kit::os::copy_file("background.xy", copy) || !kit::os::file_exists("background.xy")) return;
  const std::string text = "! Problem to copy background.xy to " + copy + " !";
  refuse(text.c_str());
  if (p.log_file_on == 1) log_message(text);
}

void indexing_input(int command) {
  auto& p = vexmira_params;
  static const char* logs[4] = {"> Save selected points for BEXTRAL", "> Save selected points for PLINNAR",
                                "> Save selected points for SERAPHY", "> Save selected points for McMaille (black box mode"};
  log_line(logs[command - 410]);
  const int peaks = p.fit_peak_count, points = nb_selected_peaks;
  if (peaks == 0 && points == 0) return refuse("!No selected peaks !");
  if (command == 413 && p.x_space != 1) return refuse("! Data have to be displayed in 2theta!");
  if (command == 412 && peaks < 20 && points < 20) return refuse("!20 selected peaks are necessary to run SERAPHY!");
  if (command == 413 && peaks < 20 && points < 20) return refuse("!20 selected peaks are necessary to run McMaille!");
  switch (command) {
    case 410: copy_background(); dialog_box_bextral(); break;
    case 411: copy_background(); dialog_box_plinnar(); break;
    case 412: dialog_box_seraphy(); break;
    case 413: dialog_box_mcmaille(); break;
  }
}

void muldex_input(int) {
  auto& p = vexmira_params;
  log_line("> Save selected points as MULDEX points");
  if (p.fit_peak_count == 0 && nb_selected_peaks == 0) return refuse("!No selected points !");
  save_as_muldex_file();
  new_status();
  general_status_bar();
  drawing::dessin();
}

void tool(int command) {
  switch (command) {
    case 1001: log_line("> Get informations on space group present in edited PCR file"); get_spg_info("PCR"); break;
    case 1002: log_line("> Get space group informations"); get_spg_info(""); break;
    case 1003: log_line(" > Hkl list generation:"); hkl_generation(); break;
    case 1004: log_line("> Unit cell volume calculation"); uc_volume(); break;
    case 1005: log_line("> Molecular weight calculation"); molecular_weight(); break;
  }
}

}  // namespace

void register_cryst_tools_commands() {
  for (int c = 410; c <= 413; ++c) set_handler(c, indexing_input);
  set_handler(414, muldex_input);
  for (int c = 1001; c <= 1005; ++c) set_handler(c, tool);
}

}  // namespace vexmira::cryst_tools
