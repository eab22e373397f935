// pendrask_par_win: the GUI state of the control-file editor Pendrask (one
// instance for the whole run) and the numbers of its windows, dialogs, menus
// and commands.
//
// Settings values are kept whole (a settings line is never cut), so a long
// path written at exit reads back as it was written.
#pragma once
#include <array>
#include <string>
#include <string_view>

#include "base/fixed_text.h"

namespace pendrask {

// ==== RESOURCE NUMBERS ====
inline constexpr int menu_main = 30001;
inline constexpr int toolbar_main = 30102;
inline constexpr int dlg_main = 181;      // the root window's client area
inline constexpr int dlg_about = 102;
inline constexpr int fld_picture = 1287;  // picture field, and the built-in bitmap
inline constexpr int fld_notice = 1389;
inline constexpr int fld_version = 1351;
inline constexpr int fld_release = 1312;
inline constexpr int bitmap_main = 1287;
inline constexpr int button_help = 9;

// The seven job buttons of the main dialog.
inline constexpr int btn_general = 1002, btn_patterns = 1004, btn_phases = 1005, btn_refinement = 1030,
                     btn_constraints = 1457, btn_restraints = 1006, btn_output = 1008;
inline constexpr std::array<int, 7> job_buttons = {btn_general, btn_patterns, btn_phases, btn_refinement,
                                                   btn_constraints, btn_restraints, btn_output};

// Commands of menu 30001 and tool bar 30102.
namespace cmd {
inline constexpr int file_popup = 40001, editor_popup = 40002, tools_popup = 40003, help_popup = 40004;
inline constexpr int exit_bar = 40005, new_file = 40006, open = 40007, save = 40008, save_as = 40009;
inline constexpr int view_irf = 40010, view_shp = 40011, exit_file = 40012, run_quorvel = 40013;
inline constexpr int conversions = 40014, cif_to_pcr = 40015, templates = 40016, ins_to_pcr = 40017;
inline constexpr int sc_template = 40018, view_cor = 40019, manual = 40020, about = 40021, print = 40022;
inline constexpr int view_pcr = 40023, view_sum = 40024, view_out = 40025, view_bac = 40026, view_sub = 40027;
inline constexpr int view_hkl = 40028, view_dat = 40029, view_mic = 40030, view_int = 40031, view_sym = 40032;
inline constexpr int view_atm = 40033, view_dis = 40034, view_inp = 40035, reload = 40036, view_unsaved = 40037;
inline constexpr int tembrio = 40038, irvanta = 40039, gravlin = 40040, close = 40041, user_popup = 40042;
inline constexpr int user_tool_1 = 40043, irf_template = 40045, dunsolo = 40102;
// Tool k (2..10) takes 40143 + k.
inline constexpr int user_tool(int k) { return k == 1 ? user_tool_1 : 40143 + k; }
}  // namespace cmd

inline constexpr int max_tools = 10;

// ==== GUI STATE ====
struct user_tool {
  int tool_id = 0;
  std::string tool_caption;
  std::string tool_command;
};

struct par_win {
  std::string os_kind = "UNIX";  // "WIND" or "UNIX"
  char dir_sep = '/';
  std::string quorvel_dir;       // QUORVEL, blank when unset
  std::string help_dir;          // quorvel_dir, dir_sep, "pendrask_htman", dir_sep
  std::string Editor, Quorvel, Browser, LastDirectory;
  std::string settings_file;     // where the settings were looked for ("" none: no HOME)
  int pcr_saved = 0;
  int new_job = 0;
  std::array<int, 7> pcr_file_info{};  // size, year, month, day, hour, minute, second
  int ntools = 0;
  std::array<user_tool, max_tools> tools{};
  bool exiting = false;          // the exit command ran: the loop ends
  bool job_loaded = false;       // the job commands are enabled (active_menuoptions)
};

inline par_win win;

// The refinement program's name when no setting gives one.
inline std::string default_quorvel() { return win.os_kind == "WIND" ? "wquorvex" : "quorvex"; }

}  // namespace pendrask
