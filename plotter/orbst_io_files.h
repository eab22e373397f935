// orbst_io_files: Vexmira-2006's settings file (qelvo040.set) and its
// recent-file list (vexmira.mlf) with the reopening of a listed file.
#pragma once
#include <string>
#include <string_view>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Reads the settings file over the settings held. error is 1 on entry and 0
// after a complete read; on failure message names the group that failed and
// the groups read before it stay stored.
void open_pref_file(std::string_view file_name, int& error, std::string& message);
// Writes every setting: mode "local" into the current directory, any other
// into the suite directory (or, without one, the directory the program
// started in). Written to a temporary file beside it, then renamed.
void save_pref_file(int& error, std::string& message, std::string_view mode);
// The lines the writer writes (56), for tests and the writer.
std::string pref_file_text();

// The recent-file list in the directory the program started in.
void load_menulistfile();
void save_menulistfile();
void menulistfileadd(std::string_view file_name);
// Opens a listed file by its extension, compared without regard to case:
// ".buf" a list file, ".prf" a profile file, the data files' extensions a
// data file; another gives "Unknown file extension".
void menuitemfileopen(std::string_view file_name);

}  // namespace vexmira2006
