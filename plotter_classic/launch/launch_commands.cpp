// The dispatcher's commands that run, edit, view and browse.
#include <string>

#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/log.h"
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
  if (p.scan_2r9_mode != 0) {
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
  static const char* lines[7] = {" Select and edit a file",          "> Select and edit a PCR file",
                                 "> Select and edit a PIK file",     "> Select and edit a BXR file",
                                 "> Select and edit a PLINNAR file", "> Select and edit a SERAPHY file",
                                 "> Select and edit a SAT file"};
  log_line(lines[command - 903]);
  edit_file(kinds[command - 903]);
}
void user_file(int command) {
  const auto& p = vexmira_params;
  const int k = command - 909;
  if (p.log_file_on == 1 && k <= p.user_file_extension.size() && k <= p.user_file_type.size())
    write_log_file("> Select and edit a " + std::string(p.user_file_extension(k).trimmed()) + " " +
                   std::string(p.user_file_type(k).trimmed()));
  edit_user_file(k);
}
void settings_file(int) {
  log_line("> Edit the Vexmira.set file");
  edit_vexmira_set();
}
void indexing(int command) {
  switch (command) {
    case 921: log_line("> Run BEXTRAL program"); calcul_bextral(); break;
    case 922: log_line("> Run PLINNAR program"); calcul_plinnar(); break;
    case 923: log_line("> Run SERAPHY program"); calcul_seraphy(); break;
    default: log_line("> Run MULDEX program"); calcul_muldex(); break;
  }
}
void user_program(int command) {
  const auto& p = vexmira_params;
  const int k = command - 927;
  static const char* ordinals[12] = {"1st", "2nd", "3rd", "4th", "5th", "6th", "7th", "8th", "9th", "10th", "11th", "12th"};
  if (p.log_file_on == 1) {
    std::string name = k <= p.user_progr_name.size() ? std::string(p.user_progr_name(k).view()) : std::string();
    write_log_file("> Run " + std::string(ordinals[k - 1]) + " program defined by the user: " + name.substr(0, 16));
  }
  run_progr(k);
}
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
    case 1102: log_line("> Display the Vexmira.PDF user's guide"); run_pdf_reader("vexmira.pdf"); break;
    case 1104: log_line("> Display QUORVEL_manual.PDF file"); run_pdf_reader("quorvel_manual.pdf"); break;
    case 1106: log_line("> Display TOF_quorvel.pdf file"); run_pdf_reader("TOF_quorvel.pdf"); break;
    case 1107:
      log_line("> Display microstructural_effects.pdf file");
      run_pdf_reader("microstructural_effects.pdf");
      break;
    default:
      log_line("> Edit Vistalon user's guide (Manual_Vistalon.pdf file)");
      run_pdf_reader("Manual_Vistalon.pdf");
      break;
  }
}
void browser(int command) {
  struct key {
    int command;
    const char* key;
    const char* line;   // nullptr: no log line
  };
  static const key keys[11] = {{1105, "zqp_frame.htm", "> Display ZQP_frame.HTML"},
                               {1114, "irvanta.htm", "> Display Irvanta.HTML"},
                               {1116, "sorvane.htm", "> Display Sorvane.HTML"},
                               {1118, "vexmira_news.htm", "> Display Vexmira news (HTML documents)"},
                               {1120, "Quorvel_news.htm", "> Display Quorvel news (HTML documents)"},
                               {1125, "vexmira.htm", nullptr},
                               {1126, "download_vexmira", nullptr},
                               {1127, "qvz", nullptr},
                               {1128, "download_qvz", nullptr},
                               {1130, "ccp14", nullptr},
                               {1131, "iucr_powder", nullptr}};
  for (const auto& k : keys)
    if (k.command == command) {
      if (k.line) log_line(k.line);
      return launch_browser(k.key);
    }
  const int n = command - 1131;
  const auto& p = vexmira_params;
  if (n >= 1 && n <= p.web_site_address.size()) launch_browser(p.web_site_address(n).str());
}
void help_file(int) {
  log_line("> Load the Vexmira.HLP file");
  vexmira_hlp();
}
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
