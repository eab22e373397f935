// orbst_preferences: Vexmira-2006's Preferences dialog (115): its tabs of the
// environment, the profiles' styles, the 2D graph, the refinement profile, the
// 2D contour, the 3D view, the 3D surface and the quick view. Every value is
// edited in the dialog (colours in working copies beside it); the settings
// change only on Apply, which redraws. The dialog also saves the settings
// (global or local) and reads the local settings file.
#pragma once
#include <array>
#include <string>
#include <vector>

namespace vexmira2006 {

inline constexpr int dlg_preferences = 115;
inline constexpr int pref_tabs = 1075;
inline constexpr int page_env = 118, page_profiles = 116, page_graph2d = 111, page_prf = 117, page_contour = 125,
                     page_graph3d = 112, page_surface = 114, page_quickview = 113;

// Opens the dialog on the tab of the plot mode and runs it until Exit or its
// close box.
void change_preferences();
// The settings into the working values and the fields of every tab (the
// dialog loaded).
void load_valuepreferences();
// The first `granularity` working level colours from "Palette A" (4, 8, 12,
// 16 or 20; other values change nothing).
void distrcolorpalettea(int granularity);
// The working copies of the level colours (tests).
std::array<int, 20>& working_level_colours();
// Every field of the dialog's tabs that holds a setting: (page, field id), for
// tests that check the resource against the table.
std::vector<std::pair<int, int>> preference_fields();

}  // namespace vexmira2006
