// spagorn_files: the reflection files of the space-group checker. Four layouts
// (Shelx fixed columns, free format, CIF reflection loops, powder integrated
// intensities), the header values the Browse button takes from a file, and the
// small CIF helpers read_cif_file, get_champ_value and read_lines_before_hkl.
//
// Files are read whole into an array of lines (line ends CR LF or LF); line
// numbers in results count from 1.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fortran_format.h"
#include "base/small_matrix.h"

namespace spagorn {

// One formatted line without its line end.
template <class... Args>
std::string fline(std::string_view layout, const Args&... args) {
  std::string s = ffmt(layout, args...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// The reflections of one run; every array has n_ref entries.
struct reflection_set {
  std::vector<vec3i> hkl;
  std::vector<float> intensity, sigma;
  std::vector<float> two_theta, fwhm;  // powder only (zero otherwise)
  std::vector<short> good;             // 1 good, 0 not (set by the check)
  int n_ref = 0;
  float i_max = 0.0f;                  // largest intensity, 0 when none is positive
  void push(const vec3i& h, float i, float s, float tt = 0.0f, float fw = 0.0f);
};

// What the layout of the run is.
struct layout_choice {
  bool powder = false;
  int data_format = 0;     // single crystal: 0 Shelx, 1 free, 2 CIF
  float max_angle = 40.0f; // powder: the reading stops beyond max_angle + n_fwhm x FWHM
  float n_fwhm = 1.5f;
};

enum class read_outcome { ok, count_unreadable, count_too_low };

struct read_result {
  read_outcome outcome = read_outcome::ok;
  int declared = 0;        // powder: the number of reflections the file declares
  std::string title;       // powder: the first line, at most 80 characters
  // The line (1-based) where the reading stopped because it could not be read,
  // with its text; 0 when the reading came to the end of the file or of the
  // loop, to the declared count, or (powder) past the largest angle.
  int stopped_line = 0;
  std::string stopped_text;
};

// Loads a text file, its lines ended by LF, CR LF or a lone CR; false when it
// cannot be opened (or is a folder).
bool load_text_lines(const std::string& path, std::vector<std::string>& lines);

// Reads the reflections of a file's lines in the layout chosen.
read_result read_reflections(const std::vector<std::string>& lines, const layout_choice& layout,
                             reflection_set& out);

// The CIF layouts. Reflection loops are read by their data names (h, k, l from
// _refln_index_h/k/l, the intensity from _refln_F_squared_meas, sigma from
// _refln_F_squared_sigma), rows spread over any number of lines. When the
// file does not parse as CIF, the loop is found by its names line by line and
// each row is read by its names when its values split into as many words as
// the loop has names, else in the fixed columns (h 1-4, k 5-9, l 10-14,
// F squared 15-23, sigma 24-32; two implied decimals, five for the two-line
// layout whose second line is skipped).
read_result read_cif_reflections(const std::vector<std::string>& lines, reflection_set& out);

// The first line after the last data name of the loop holding
// _refln_F_squared_sigma (0-based index; lines.size() when there is none), and
// whether its reflections take two lines (a direction-cosine name after it).
// Names are compared left-adjusted and without regard to letter case.
int read_lines_before_hkl(const std::vector<std::string>& lines, int& two_line);

// The value of the first line whose left-adjusted text begins with the data
// name (letter case ignored): the rest of that line, left-adjusted. found is 1
// when the value is neither empty nor "?"; without such a line found is 0 and
// value is untouched.
void get_champ_value(const std::vector<std::string>& lines, std::string_view name, std::string& value,
                     int& found);

// Header values of a CIF by key (lower-cased): "wave" gives
// _diffrn_radiation_wavelength, "symmetry" _symmetry_cell_setting (or
// _space_group_crystal_system); blank when missing, empty or "?". Any other key
// leaves value unchanged.
void read_cif_file(const std::vector<std::string>& lines, std::string_view key, std::string& value);

// The crystal-system entry (1 to 6) of a CIF cell-setting or crystal-system
// value, letter case and quotes ignored ("rhombohedral", "trigonal" and
// "rhomboedric" give 4); 0 for anything else.
int cif_system_entry(std::string_view value);
// The entry of a space group's crystal-system name by its first three letters
// ("Mon" 1 ... "Cub" 6); 0 for the others.
int group_system_entry(std::string_view crystal_system);

// Header values of a non-CIF reflection file (its first two lines).
struct hkl_header {
  bool powder = false;                  // line 1 holds "Pattern"
  std::optional<float> lambda;          // the number after "Lambda:" on line 1
  std::optional<std::string> cell_text; // the text after "CELL:" on line 1
  std::optional<std::string> symbol;    // line 2: the text after "SPGr:" up to "<-"
};
hkl_header read_hkl_header(const std::vector<std::string>& lines);

// What Browse takes from a CIF: the cell written with (3(2X,F15.5),3(2X,F8.4))
// and trimmed (none when the structure reader found no cell), the
// crystal-system entry (1 to 6; 0 none) from the space group the reader built,
// else from the cell setting, and the wavelength (the value of "0.71073(2)").
struct cif_header {
  std::optional<std::string> cell_text;
  int system_entry = 0;
  std::optional<float> wavelength;
};
cif_header read_cif_header(const std::string& path, const std::vector<std::string>& lines);

}  // namespace spagorn
