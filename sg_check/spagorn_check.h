// spagorn_check: the check of candidate space groups against the systematic
// absences of observed reflections, with its ranking, and the lines of the
// report and of the Info Window. Procedures here show nothing: the program
// (spagorn_param) adds the messages, the files and the windows.
#pragma once
#include <string>
#include <vector>

#include "sg_check/spagorn_files.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace spagorn {

// Least number of good reflections, and of declared powder reflections.
inline constexpr int min_good = 5;

// The rows of the space-group table that a crystal system scans.
struct row_range {
  char letter;
  const char* name;  // printed in 12 characters
  int first, last;
};
// nullptr for a letter other than M, O, T, R, H, C.
const row_range* range_of(char crystal_system);

// Good reflections. Single crystal: I > n_sigma x sigma. Powder: reflection 1
// always; 2 to n-1 when clear of both neighbours by more than n_fwhm times the
// mean width of the three; the last never. Returns n_good.
int mark_good(reflection_set& r, bool powder, float n_sigma, float n_fwhm);

struct candidate {
  int row = 0;          // row of the space-group table
  int number = 0;       // International Tables number
  int n_absent = 0;     // weak or not-good reflections the group forbids
  int n_positions = 0;  // powder: distinct line positions the group allows
  float merit = 0.0f;   // powder
};
// A row whose Hall symbol gives no space group: named, not judged.
struct unbuilt_row {
  int row = 0;
  std::string hall;
  std::string message;
};
struct scan_result {
  std::vector<candidate> list;  // in table order of their first acceptance
  std::vector<unbuilt_row> unbuilt;
  int tested = 0;               // rows of the range, skipped ones included
};

// Scans the rows of the range. A group is rejected by an absent good
// reflection stronger than the threshold; it counts the absent reflections
// that are weaker (single crystal: or not good). Of each International Tables
// number the accepted setting that counts most absences is kept (the first of
// equals), in the place of the number's first accepted setting.
scan_result scan_groups(const reflection_set& r, const row_range& range, bool check_centred, bool powder,
                        float threshold_intensity);

// Single crystal: most absences first, equal counts in table order.
void rank_single(std::vector<candidate>& list);

// Distinct positions of the unique reflections of a group with
// 0.01 <= sin(theta)/lambda <= s_max: 1 + the gaps of 0.0001 or more.
int powder_positions(const space_group& g, const crystal_cell& cell, float s_max);
// Powder: positions and merit of every candidate, largest merit first, equal
// merits in table order.
void rank_powder(std::vector<candidate>& list, const crystal_cell& cell, float s_max);

// ==== REPORT AND INFO WINDOW ====

struct run_conditions {
  std::string hkl_file;
  const row_range* range = nullptr;
  bool check_centred = true;
  bool powder = false;
  float max_angle = 40.0f, n_fwhm = 1.5f, threshold_percent = 3.0f;
  std::string title;
};
std::vector<std::string> banner_lines();
std::vector<std::string> condition_lines(const run_conditions& c);
std::string title_line(const run_conditions& c);
std::vector<std::string> reflection_listing(const reflection_set& r, bool powder);
std::vector<std::string> totals_lines(int n_good, float i_max, float threshold_intensity, int tested);
std::vector<std::string> unbuilt_lines(const std::vector<unbuilt_row>& unbuilt);
std::string list_head_line(int accepted);
std::vector<std::string> column_head_lines(bool powder);
std::string group_line(const candidate& c, bool powder);

}  // namespace spagorn
