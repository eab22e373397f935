// plinnar_window: Plinnar in its windows on the kit's call-back layer: the
// settings file plinnar.ini (window place and size, the export switches), the
// main window "Plinnar" and the info window "Condensed output:", the open
// dialog, the message boxes and the end dialog whose button writes the
// settings back. The shared window services give the dialogs and the file
// helpers (Plinnar's options).
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/trial/plinnar_driver.h"
#include "indexing/trial/plinnar_export.h"
#include "indexing/window_services/window_services.h"

namespace plinnar {

// The shared services with Plinnar's options.
inline window_services::services plinnar_front_services() {
  window_services::services s;
  s.opt = window_services::plinnar_services();
  return s;
}

struct plinnar_settings {
  float win_x = 0.15f, win_y = 0.05f, win_width = 0.70f, win_height = 0.45f;
  int pcr_key_present = 0;
  int create_pcr = 1;
  std::string irf_file;
  int create_cry = 1;
  int create_expo = 0;
  std::string expo_space_group;
  std::string expo_structure = "struct";
  std::string expo_cell_content = "C 4  H 9  O 6  N 1";
  std::string settings_path;  // the file found at start, written at the end
  std::string at_start;       // settings_text of the values read (empty: no file read)
  std::string work_dir;       // the current directory at start
};

// The settings and windows of the program (module data of the front end).
struct plinnar_front_end {
  plinnar_settings settings;
  window_services::services services = plinnar_front_services();
  int main_window = -1, info_window = -1;  // -1: not created
  int font = 0;
  bool bye = false;                        // the end dialog's button was pressed
  export_values exports;                   // the export of the solution at the end
};

// The next line from pos on that is not a comment ("!" or "#" first) and holds
// key, letter case aside; found 0 at the end. The line keeps its case.
void recherche(const std::vector<std::string>& lines, std::size_t& pos, std::string_view key, int& found,
               std::string& line);
// Reads the settings file at settings_path (nothing when it cannot be read).
void lecture_plinnar_ini(plinnar_settings& s);
// The same on the file's lines.
void settings_from_lines(plinnar_settings& s, const std::vector<std::string>& lines);
// Finds the settings file (current directory, then VEXMIRA, else the bare
// name) and reads it, or sets the defaults.
void get_setting_file_name(plinnar_settings& s);
// The settings file's text as the end dialog writes it.
std::string settings_text(const plinnar_settings& s);
// Writes the settings file and ends the program's loop.
void click_on_bye(plinnar_front_end& fe);

void creation_fenetre_principale(plinnar_front_end& fe);
void creation_fenetre_info(plinnar_front_end& fe);
// One line to a window (created on first use): 1 main, 2 info.
void window_line(plinnar_front_end& fe, int kind, std::string_view line);

// The program in its windows: the command line's path (or the open dialog),
// the problem loop, the end dialog. Returns the program's status.
int plinnar_window_main(const std::optional<std::string>& command_line, plinnar_run* keep = nullptr,
                        plinnar_front_end* keep_front = nullptr);

}  // namespace plinnar
