// pendrask_templates: the Simple Calculation Template (a one-pattern,
// one-phase job for a plain pattern calculation, or the pattern settings of
// a job just imported) and the editor of instrumental resolution files.
//
// The resolution-file editor never touches the job: it reads and writes only
// the file named in its dialog, through the resolution buffer below. What it
// writes reads back in it and in the job library's read_irf with the same
// values. A Save goes to a temporary file renamed over the old one, so a
// failed write leaves the old file whole.
//
// sc_template and irf_template, the dialogs themselves, are declared with the
// other dialogs in pendrask_dialogs.h.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace pendrask {

// ==== RESOLUTION BUFFER ====
inline constexpr int max_irf_points = 60;
inline constexpr int max_irf_rows = 2;

struct resolution_buffer {
  std::string title;  // 150 characters at most
  // Present flags, one a keyword.
  int jobt = 0, prof = 0, wave = 0, geom = 0, cthm = 0, rkk = 0, asym = 0, thrg = 0, tofrg = 0, uvw = 0;
  int twoth = 0, d2tof = 0, sigma = 0, gamma = 0, d2tot = 0, alfbe = 0, alfbt = 0;
  int job = 0;         // 0 none, 1 XR, 2 XRC, 3 NEUT, 4 NEUC, 5 TOF, 6 TOFC
  int profile = 0;     // the PROF number
  std::array<float, 3> shape{};
  std::array<float, 3> wave_values{};  // Lambda_1, Lambda_2, Ratio
  int geometry = 0;    // 0 none, 1 BRAG, 2 DEBY, 3 SYNC, 4 PSD, 5 TRMB, 6 TRMF
  float geometry_value = 0;
  float cthm_value = 0, rkk_value = 0;
  std::array<float, 2> asym_values{};  // S_L, S_D
  std::array<float, 3> range{};        // minimum, step, maximum: THRG and TOFRG alike
  int rows = 0;                        // resolution rows read
  std::array<std::array<float, 6>, max_irf_rows> row{};  // U V W X Y Z
  float twoth_value = 0;
  std::array<float, 2> d2tof_values{};
  std::array<float, 3> sigma_values{}, gamma_values{};
  std::array<float, 4> d2tot_values{}, alfbe_values{}, alfbt_values{};
  int points = 0;                      // the table's number of points
  int points_read = 0;                 // three-number lines read
  std::array<std::array<float, 3>, max_irf_points> point{};  // 2theta, Gaussian and Lorentzian half-widths
};
inline resolution_buffer irf_buffer;

// ==== RESOLUTION FILES ====
// The kind (IRESO) the file's first line carries after the word "ireso"
// (lower case): the one number after it, else 0 (also for a file that cannot
// be read).
int type_irf_file(const std::string& path);
// The same from the first line itself.
int irf_kind_of(std::string_view first_line);
// The text of a resolution file read as Load reads it (kind: the file's kind,
// which decides how many values D2TOF takes) into b, which is built afresh.
// "" when it read; else why not: "no title line", or the line number and
// what passes the dialog's limits ("line 63: more than 60 points in the
// table").
std::string read_irf_text(std::string_view text, int kind, resolution_buffer& b);
// Reads <name>.irf into the buffer and shows it in the editor's dialog for
// that kind. A file that cannot be read, or that holds more points or rows
// than the dialog does, is reported (naming the file and the line) and the
// dialog is left as it was.
void load_irf_file(const std::string& name, int kind);
// Writes the editor's dialog as <name>.irf. Refused with a message, nothing
// written, for a kind of 0 (the file would lose everything but its title), a
// job kind the resolution kind cannot have, or an undefined table point.
void save_irf_file(const std::string& name);

// ==== SIMPLE CALCULATION TEMPLATE ====
// Shows phase 1 of the job (cell, space group, atoms) in the template's pages.
void show_importdata();

}  // namespace pendrask
