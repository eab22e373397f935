// Editing files in the user's editor, the settings file, the indexing
// programs and Muldex on an input file, the help file.
#include <string>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"

namespace vexmira::launch {
namespace {

bool editor_is_shortcut() {
  return macros::l_case(vexmira_params.editor_program.view()).find(".lnk") != std::string::npos;
}

struct edit_kind {
  const char* kind;
  const char* filter_name;
  const char* pattern;
  text params::*initial;   // the name the chooser shows at first
  const char* title;
};
constexpr edit_kind kinds[7] = {
    {"*.pcr", "PCR files", "*.PCR;*.new", &params::pcr_file, "Select Quorvel input file to edit"},
    {"*.bxr", "Bextral input files", "*.BXR;*.BXR04;*.in", &params::bextral_input_file,
     "Select Bextral input file to edit"},
    {"*.inp", "Plinnar input files", "*.INP", &params::plinnar_input_file, "Select Plinnar input file to edit"},
    {"*.seraphy", "Seraphy input files", "*.seraphy", &params::seraphy_input_file, "Select Seraphy input file to edit"},
    {"*.pik", "Profile fitting input files", "*.PIK; *NEW", &params::pik_file,
     "Select Profile Fitting input file to edit"},
    {"*.sat", "Muldex input files", "*.SAT; *.PIC", &params::muldex_input_file, "Select Muldex input file to edit"},
    {"*.*", "All files", "*.*", &params::data_file_name, "Select a file to edit"},
};

// The chosen file's folder becomes the working folder (unless the editor is a
// shortcut), its name the short file name.
void take_folder(const std::string& path) {
  auto& p = vexmira_params;
  if (editor_is_shortcut()) return;
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  p.short_file_name = name;
  p.working_directory = dir;
}

// An indexing program on a chosen input file (the file kept in `kept`).
void run_on_input(const char* filter_name, const char* pattern, const char* title, text& kept, int row,
                  const text& program, bool seraphy) {
  auto& p = vexmira_params;
  const auto chosen =
      kit::rw::get_open_file_name(title, p.working_directory.trimmed(), {{filter_name, pattern}}, true, kept.trimmed());
  if (!chosen) return;
  kept = *chosen;
  std::string name, dir;
  macros::get_name_directory(*chosen, name, dir);
  p.working_directory = dir;
  if (seraphy) {
    // The zone search reads its input from a fixed name in its folder.
    const std::string target = macros::join_path(dir, "seraphy_inp.dat");
    if (!kit::os::copy_file(*chosen, target, true)) {
      p.message_answer = kit::rw::message_box("! " + name + " cannot be copied to " + target + ": Seraphy is not run !",
                                              "Vexmira", 16);
      return;
    }
    execute(row, program.trimmed());
    return;
  }
  execute(row, program.trimmed(), *chosen);
}
}  // namespace

void edit_file(std::string_view kind) {
  auto& p = vexmira_params;
  static int current = 6;
  for (int i = 0; i < 7; ++i)
    if (kind == kinds[i].kind) current = i;
  const edit_kind& k = kinds[current];
  const auto chosen = kit::rw::get_open_file_name(k.title, p.working_directory.trimmed(), {{k.filter_name, k.pattern}},
                                                  true, (p.*k.initial).trimmed());
  if (!chosen) return;
  std::string path = *chosen;
  take_folder(path);
  if (p.help_files_on == 1) {
    const std::string_view kk = k.kind;
    if (kk == "*.pcr") cryst_tools::guide_text("quorvel.ins");
    else if (kk == "*.bxr") cryst_tools::guide_text("bextral.ins");
    else if (kk == "*.inp") cryst_tools::guide_text("plinnar.ins");
    else if (kk == "*.pik") drawing::vexmira_ins_text("2. From a .PIK file", "3. Handling mode");
    else if (kk == "*.sat") cryst_tools::guide_text("muldex.ins");
  }
  // The name as chosen is kept; its extension is compared without case.
  std::string name, dir;
  macros::get_name_directory(path, name, dir);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && macros::l_case(name.substr(dot)) == ".pcr") {
    p.pcr_file = path;
    for (const char* item : {"CELL", "WAVE", "SPACE_GROUP"}) cryst_tools::read_pcr_file(path, item);
  }
  edition_fichier(path);
}

void edit_user_file(int k) {
  auto& p = vexmira_params;
  if (k < 1 || k > p.user_file_extension.size() || trim_both(p.user_file_extension(k).view()).empty()) return;
  // The chooser shows the file chosen the last time.
  static std::string previous;
  const auto chosen =
      kit::rw::get_open_file_name("Select a file to edit", p.working_directory.trimmed(),
                                  {{p.user_file_type(k).str(), p.user_file_extension(k).str()}}, true, previous);
  if (!chosen) return;
  previous = *chosen;
  take_folder(*chosen);
  edition_fichier(*chosen);
}

void edit_vexmira_set() {
  auto& p = vexmira_params;
  const std::string file = p.settings_file.str();
  if (file.empty() || !kit::os::file_exists(file)) return;
  edition_fichier(file);
  p.message_answer =
      kit::rw::message_box(" Restart Vexmira to take into account changes in the " + file + " file", "");
  shutdown_check(0);
}

void calcul_bextral() {
  auto& p = vexmira_params;
  run_on_input("Bextral input files", "*.BXR;*.BXR04;*.in", "Select Bextral input file:", p.bextral_input_file,
               p.program_slot(4), p.bextral_program, false);
}

void calcul_plinnar() {
  auto& p = vexmira_params;
  run_on_input("Plinnar input files", "*.INP", "Select Plinnar input file:", p.plinnar_input_file, p.program_slot(6),
               p.plinnar_program, false);
}

void calcul_seraphy() {
  auto& p = vexmira_params;
  run_on_input("Seraphy input files", "*.SERAPHY", "Select Seraphy input file:", p.seraphy_input_file,
               p.program_slot(7), p.seraphy_program, true);
}

void calcul_muldex() {
  auto& p = vexmira_params;
  execute(p.program_slot(5), p.muldex_program.trimmed());
}

void vexmira_hlp() {
  const auto& p = vexmira_params;
  const std::string dir = p.vexmira_directory.str();
  const std::string file = dir.empty() ? std::string("vexmira.hlp") : macros::join_path(dir, "vexmira.hlp");
  if (kit::os::file_exists(file)) kit::rw::start_help(file);
  else kit::rw::message_box(" The help file " + file + " is not there.", "Vexmira Help file", 48);
}

}  // namespace vexmira::launch
