// The dispatcher's commands that run, edit, view and browse.
#include <string>

#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
#include "plotter_classic/shell/seams.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::launch {
namespace {

void log_line(const char* line) {
  if (vexmira_params.log_file_on == 1) write_log_file(line);
}

void quorvel(int) {
  auto& p = vexmira_params;
  log_line("> Run Rietveld Quorvel program");
  const text pcr = p.pcr_file, zvt = p.zvt_file;
  reinitialisation();
  p.pcr_file = pcr;
  p.zvt_file = zvt;
  run_quorvel();
}
void cyclic(int) {
  log_line("> Run Quorvel (console version) in cyclic mode");
  auto& p = vexmira_params;
  const text zvt = p.zvt_file;
  reinitialisation();
  p.zvt_file = zvt;
  run_zqp_cyc();
}
void seq(int) {
  log_line("> Display refined parameters during Quorvel cyclic mode");
  plot_seq();
}
void hkl_series(int) {
  log_line("> Display hkl features from cyclic refinement with Quorvel");
  select_zqpcyc_hkl_file();
}
void reflection_step(int command) {
  auto& p = vexmira_params;
  const int step = command == 2013 ? -1 : 1;
  if (p.raw_data_mode != 0) {
    static int work = 0;
    readers::plot_another_hkl(step, work);
  } else if (p.hkl_seq_mode == 1 || p.cyclic_reflections_read != 0) {
    plot_following_hkl(step);
  } else if (step < 0) {
    drawing::affichage_reflexion_precedente();
  } else {
    drawing::affichage_reflexion_suivante();
  }
}
void vistalon(int) {
  log_line("> Launch Vistalon for structure visualisation");
  launch_vistalon("manu");
}
void edit(int command) {
  static const char* kinds[7] = {"*.*", "*.pcr", "*.pik", "*.bxr", "*.inp", "*.seraphy", "*.sat"};
  edit_file(kinds[command - 903]);
}
void user_file(int command) { edit_user_file(command - 909); }
void settings_file(int) { edit_vexmira_set(); }
void indexing(int command) {
  switch (command) {
    case 921: calcul_bextral(); break;
    case 922: calcul_plinnar(); break;
    case 923: calcul_seraphy(); break;
    default: calcul_muldex(); break;
  }
}
void user_program(int command) { run_progr(command - 927); }
void exe_file(int) { select_exe_file_to_run(); }
void applications(int) {
  define_system_applications();
  // The settings writer (asks, keeps a backup, writes) belongs to the settings.
  if (vexmira_params.dialog_ok == 1) save_vexmira_setup();
}
void viewer(int command) {
  auto& p = vexmira_params;
  static const char* kinds[5] = {"PDF", "POSTSCRIPT", "BITMAP", "HGL", "CIF"};
  text* remembered[5] = {&p.pdf_file, &p.ps_file_name, &p.bmp_file_name, &p.hgl_file_name, &p.cif_file};
  *remembered[command - 942] = "";
  run_viewer(kinds[command - 942]);
}
void manual(int command) {
  switch (command) {
    case 1102: run_pdf_reader("vexmira.pdf"); break;
    case 1104: run_pdf_reader("quorvel_manual.pdf"); break;
    case 1106: run_pdf_reader("TOF_quorvel.pdf"); break;
    case 1107: run_pdf_reader("microstructural_effects.pdf"); break;
    default: run_pdf_reader("Manual_Vistalon.pdf"); break;
  }
}
void browser(int command) {
  struct key {
    int command;
    const char* key;
  };
  static const key keys[11] = {{1105, "zqp_frame.htm"},    {1114, "irvanta.htm"},   {1116, "sorvane.htm"},
                               {1118, "vexmira_news.htm"}, {1120, "Quorvel_news.htm"}, {1125, "vexmira.htm"},
                               {1126, "download_vexmira"}, {1127, "qvz"},           {1128, "download_qvz"},
                               {1130, "ccp14"},            {1131, "iucr_powder"}};
  for (const auto& k : keys)
    if (k.command == command) return launch_browser(k.key);
  const int n = command - 1131;
  const auto& p = vexmira_params;
  if (n >= 1 && n <= p.web_site_address.size()) launch_browser(p.web_site_address(n).str());
}
void help_file(int) { vexmira_hlp(); }
}  // namespace

void register_launch_commands() {
  set_handler(917, quorvel);
  set_handler(918, cyclic);
  set_handler(919, seq);
  set_handler(920, hkl_series);
  set_handler(2013, reflection_step);
  set_handler(2014, reflection_step);
  set_handler(2020, vistalon);
  for (int c = 903; c <= 909; ++c) set_handler(c, edit);
  for (int c = 910; c <= 913; ++c) set_handler(c, user_file);
  set_handler(914, settings_file);
  for (int c = 921; c <= 924; ++c) set_handler(c, indexing);
  for (int c = 928; c <= 939; ++c) set_handler(c, user_program);
  set_handler(940, exe_file);
  set_handler(941, applications);
  for (int c = 942; c <= 946; ++c) set_handler(c, viewer);
  for (int c : {1102, 1104, 1106, 1107, 1112}) set_handler(c, manual);
  for (int c : {1105, 1114, 1116, 1118, 1120, 1125, 1126, 1127, 1128, 1130, 1131, 1132, 1133, 1134, 1135, 1136})
    set_handler(c, browser);
  set_handler(1124, help_file);
}

}  // namespace vexmira::launch
