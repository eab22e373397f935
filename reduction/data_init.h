// data_init: the start-up of Sorvanex, the window front end of the data
// reduction, and the front end's state around the job (data_param).
#pragma once
#include <string>
#include <vector>

#include "kit/gui/front_end.h"
#include "kit/gui/gui.h"
#include "reduction/data_param.h"

namespace data_init {

// Resource numbers.
inline constexpr int dlg_main = 102, dlg_about = 104;
inline constexpr int cmd_new = 40002, cmd_open = 40003, cmd_save = 40005, cmd_print = 40006, cmd_exit = 40007,
                     cmd_run = 40008, cmd_manual = 40010, cmd_about = 40011, cmd_view_out = 40012,
                     cmd_view_red = 40013, cmd_view_rej = 40014, cmd_view_int = 40015;
inline constexpr int fld_title = 1002, fld_code = 1004, fld_cell = 1006, fld_spg = 1008, fld_file = 1011,
                     btn_browse = 1012, fld_kind = 1014, fld_lambda = 1016, chk_friedel = 1017, fld_trans = 1019,
                     fld_kvec = 1021, chk_domain = 1022, chk_powder = 1024, chk_twin = 1025, fld_twin_name = 1027,
                     fld_twin_type = 1030, fld_domain_spg = 1032, fld_machine = 1034, fld_domains = 1037,
                     grid_domains = 1038, fld_ub = 1042, fld_ub_trf = 1043, fld_scale = 1045, fld_version = 1047;
// The twin fields: enabled exactly when "Twin" is checked (controls, then their labels).
inline constexpr int twin_fields[] = {1027, 1030, 1032, 1034, 1037, 1038, 1042, 1043,
                                      1026, 1029, 1031, 1033, 1036, 1041, 1046};
inline constexpr const char* window_title = "GUI Sorvane Program";

struct sorvanex_state {
  data_param::front_state job;
  std::string file_name;        // the control file, without its folder
  std::string work_dir;
  std::string start_dir;        // current at start
  char separator = '/';
  int error = 0;                // 0 success, 1 a value refused, -1 a failed read or the end
  kit::gui::msg message;        // the last message of the loop
  kit::front_end::dialog_marks marks;  // what the dialog showed at the last read or save
};
inline sorvanex_state state;

// The folder separator of the system.
void load_settings(sorvanex_state& s);
// The control file of the command line (with or without a folder): its folder
// becomes current, its name and code are kept. A folder that does not exist
// gets a box naming it, and no file is read.
void line_arguments(sorvanex_state& s, const std::vector<std::string>& args);
// Starts the kit and opens the main window with its menu, dialog and status
// bar. False when the resources do not load.
bool main_window(sorvanex_state& s);
// The job reset: every value blank or zero, Friedel law obeyed, kind 0.
void init_variables(sorvanex_state& s);
// Status-bar parts 2 and 4: the work directory and the code.
void show_status(const sorvanex_state& s);
// The code of a control-file name: the name up to its last "." (at most 40 characters).
std::string code_of(const std::string& name);

}  // namespace data_init
