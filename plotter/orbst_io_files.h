// orbst_io_files: Vexmira-2006's settings file (qelvo040.set), its
// recent-file list (vexmira.mlf) with the reopening of a listed file, and the
// commands that bring data, profile, raw and list files into the store.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "kit/os/os.h"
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

// Data files through the pattern library, in the format of dialog 104; a
// blank name asks for files (several chosen load from the last to the first).
// A file that fails is dropped, the others load; profiles_uniform is 1 when
// the store was empty and now holds more than one profile.
void open_data_file(std::string_view file_name);
// One profile file; its X space checked against the store's. A second one
// may overwrite the PRF profile held (the question box): the store keeps one.
void open_prf_file(std::string_view file_name);
// One raw 8R5 file: one profile per counter, after dialog 158 (efficiency
// correction or not); all are dropped when one fails the X-space check.
void open_rawdata_file(std::string_view file_name);
// A list file: one data file a line (a bare name in the list's own folder),
// up to the first blank line. A listed file the library cannot read ends the
// list (the profiles read before it stay).
void open_buf_file(std::string_view file_name);
// The files a list names, up to its first blank line: the path to read, the
// name part and the folder part (blank for a bare name, which is read from
// the list's own folder). Lines count to 200 characters.
struct buf_entry {
  std::string path, name, folder;
};
std::vector<buf_entry> buf_entries(std::string_view list_folder, const std::vector<std::string>& lines);
// What open_buf_file does after its questions: reads the list's files with
// the format of dialog 104's button format_index (1..12, kept for the next
// command).
void read_buf_list(std::string_view list_file, int format_index);
// Writes the folder and name of every data profile, one a line.
void save_buf_file();

}  // namespace vexmira2006

namespace vexmira2006 {

// PEAK AND BACKGROUND FILES
// The selected peaks written as a free list ("FreeFormat", peak.aps), as the
// input of the propagation-vector search ("zandrelFormat", dialog 164,
// zandrel.sat) or of the dichotomy indexing program ("BextralFormat",
// dialog 150, .bxr04), with profile 1's names in the header. error is 1 on
// entry and 0 after a complete write; message "Cancelled" when the user gave
// up; written receives the file's name. Written through a temporary file and
// a rename, so a failed write leaves an older file as it was.
void save_peaks_file(std::string_view mode, int& error, std::string& message, std::string* written = nullptr);
// The values of dialog 150 (its presets as defaults) and the .bxr04 text
// they give with the peak list and profile 1's names.
struct bextral_input {
  std::string title;
  int lines = 20, itype = 2;
  std::array<int, 6> systems{1, 1, 1, 1, 0, 0};   // cubic, tetragonal, hexagonal, orthorhombic, monoclinic, triclinic
  float amax = 25, bmax = 25, cmax = 25, bemin = 90, bemax = 125, volmin = 0, volmax = 2500;
  float wave = 0, mol = 0, dens = 0, delden = 0, eps = 0.03f, fom = 10;
  int impurities = 0, zero_search = 0, zero_refine = 1;
};
std::string bextral_file_text(const bextral_input& in);
// The background points (.xy).
void save_background_file(int& error, std::string& message);
// The date and time of the creation lines: the clock, or a fixed one for tests.
extern kit::os::date_time (*peak_file_clock)();
// "dd/mm/yyyy at hh:mm:ss" with the widths I2, I4, I2 (blank-padded).
std::string creation_date_text(const kit::os::date_time& t);

}  // namespace vexmira2006
