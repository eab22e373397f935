// orbst_peaks (module search_points): the automatic peak and background
// search of one profile over an X window, on the plotters' one detection
// core (vexmira::peak_search), with the result files background.xy and
// peak.aps it writes in the working directory, and the two detection
// commands with their dialogs 148 and 149.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// The search settings, kept while the program runs (not in the settings
// file); the dialogs show and change them.
struct search_settings {
  float peak_threshold = 0.02f;
  float shoulder_threshold = 2.0f;
  float bkg_threshold = 0.05f;
  int peak_type = 1;     // 1 single peaks; 2, 3, 4 Kalpha doublets of Cu, Mo, Co
  int iterations = 3;
  bool search_error = false;
  text<120> search_error_message;
};
extern search_settings search_points;

// The result of a search: after a peak search x, y, bkg are the positions,
// intensities and the background under each; after a background search x
// and y the points and bkg as it was.
struct pkb_list {
  int n = 0;
  std::vector<float> x, y, bkg;
};

// The search of the profile's points with xmin <= X <= xmax. mode
// "background" (trailing blanks aside) searches the background only and
// writes background.xy; any other searches the peaks and writes peak.aps.
// On failure search_error is set with its message and pkb is left as it was.
// A search that finds peaks and loses them all to the intensity check ends
// with a count of 0, no file and no error.
void automatic_pkb_search(const typebas& profile, float xmin, float xmax, std::string_view mode, pkb_list& pkb);

// The lines of the result files (without the file), as written.
std::string background_xy_text(const typebas& profile, const pkb_list& pkb);
std::string peak_aps_text(const typebas& profile, const pkb_list& pkb);

// Dialog 148 (or 149), then the search of profile 1 over the window shown;
// the peak list (at most 200) or the background list (at most 300) replaced
// on success. status 0 done; 1 with message ("Cancelled" or why).
void peak_autodetect2(int& status, std::string& message);
void background_autodetect(int& status, std::string& message);

}  // namespace vexmira2006
