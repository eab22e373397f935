#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
std::vector<int*> text_window_handles() { return {}; }
void menu_definition() {}
void redefinition_menus() {}
void modification_menus() {}
void modif_toolbar_prf() {}
void modif_toolbar_hkl() {}
void modif_powder_toolbar() {}
int menu_state(int) { return 0; }
int tool_state(int) { return 0; }
void powder_toolbar_definition() {}
void single_crystal_toolbar_definition() {}
void set_powder_toolbar() {}
void set_single_crystal_toolbar() {}
void general_status_bar() {}
void new_status() {}
void introduction_proc(int) {}
void install_start_screen() {}
void effacer_ecran() {}
bool shutdown_check(int) { return false; }
void note_written_file(std::string_view) {}
void rw_main() {}
std::string main_window_title() { return "Vexmira"; }
void execute(int, std::string_view, std::string_view) {}
void edition_fichier(std::string_view) {}
}  // namespace vexmira
