// Menu and tool-bar states: from the data held (modification_menus), without
// data (redefinition_menus), and the three groups of powder buttons.
#include <initializer_list>
#include <vector>

#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace vexmira {
namespace {
// States are bit values that can be combined: 1 | 8 = 9 is an item both greyed and ticked. Because
// on is 0, writing it asks for neither bit, so an item that carries a tick must have the tick bit
// passed again with each new state.
constexpr int on = 0, grey = 1, checked = 8;

void set(std::initializer_list<int> cmds, int state) {
  for (int c : cmds) set_item_state(c, state);
}
// Both ends are included: range(302, 305, on) sets four commands.
void range(int first, int last, int state) {
  for (int c = first; c <= last; ++c) set_item_state(c, state);
}
// Writes a state in both cases, so a condition that has become false greys the items again. A
// plain set under an if leaves them as they were when the test fails.
void either(bool enabled, std::initializer_list<int> cmds) { set(cmds, enabled ? on : grey); }
// Openers of submenus, by menu and position.
void opener(int menu, const char* pos, int state) { set_opener_state(menu, pos, state); }

constexpr int profile_fit_button = 612;
// The flag is taken by reference and flipped at the end, so each call reverses the last one. With
// shown at 1 the buttons are hidden and it becomes 0; with 0, or any value but 1, they are shown
// and it becomes 1.
void toggle(int& shown, int first, int last) {
  const int state = shown == 1 ? kit::rw::tool_hidden : kit::rw::tool_shown;
  std::vector<int> cmds;
  // Only buttons present in the tool table are collected, so gaps in the number range do no harm,
  // and separators are passed over whatever number they hold.
  for (const auto& t : menu_module.powder_tools)
    if (!t.separator && t.cmd >= first && t.cmd <= last) cmds.push_back(t.cmd);
  set_tool_states(cmds, state);
  shown = shown == 1 ? 0 : 1;
}
}  // namespace

// Reads the parameters and changes only menu and button states. The order of the steps matters: a
// group is often enabled first and single items are then greyed, so the last write wins. Items
// whose if fails keep the state of an earlier call.
void modification_menus() {
  const auto& p = vexmira_params;
  // 1-5: File.
  if (p.nb_patterns >= 1) {
    set({114, 115, 116, 125, 126, 127, 128, kit::rw::close_main_command}, on);
    opener(1, "14", on);
    opener(1, "15", on);
    opener(1, "22", on);
    set({118, 119, 120, 121, 123, 124, 130, 131, 132}, on);
    either(p.calc_pattern_flag == 1 || p.nb_patterns_shown == 1, {116});
  }
  // Has to come after the block above, which has just enabled 119 and 120.
  if (p.nb_patterns_shown == 1 && p.data_2theta == 1 && p.x_space != 1) set({119, 120}, grey);
  if (p.nb_patterns > 1) set({112}, on);
  if (p.single_peak_fit == 1) set({123, 124}, on);
  if (p.multi_section_data == 1) {
    set({113}, on);
    // Overrides the pattern count for 112: with two patterns but section 2 selected, the item ends
    // up grey.
    either(p.selected_section == 1, {112});
  }
  // 6-9: Plot.
  if (p.nb_patterns >= 1) {
    set({201, 202}, on);
    either(p.x_space == 1, {215, 216, 217, 218});
  }
  if (p.nb_patterns >= 2) {
    set({203, 206, 207, 208, 209}, on);
    either(!(p.fmt_prf == 1 || p.osz_file_shown == 1), {210});
  }
  set({204}, on);
  // Error bars: the tick follows the flag, whether the item is enabled or not.
  set({212}, (p.fmt_prf == 1 || p.multi_section_data == 1 ? grey : on) | (p.error_bars_on == 1 ? checked : 0));
  either(p.fmt_prf != 1, {215});
  // 10: Options.
  range(306, 311, on);
  set({316}, on);
  range(302, 305, on);
  // 11: Points Selection.
  if (p.non_pattern_plot == 0) {
    range(401, 408, on);
    opener(4, "11", on);
    range(410, 414, on);
    // Takes 401 back out of the range enabled above unless exactly one pattern is held.
    if (p.nb_patterns != 1) set({401}, grey);
    either(p.peak_list_shown == 1 || p.background_points_shown == 1, {415, 416, 417});
  }
  // 12-14: X space.
  either(p.fmt_prf != 1, {501});
  if (p.non_pattern_plot == 0) {
    if (p.single_crystal_prf == 1 && p.plot_i_sinthl == 0)
      range(502, 506, grey);
    else if (p.x_space == 1)
      range(502, 506, on);
    if (p.nb_patterns_shown != 1)
      set({511}, grey);
    else if (p.data_2theta == 1)
      set({511}, on);
  }
  if (p.whp_plot == 1) {
    set({507}, grey);
    set({509}, on);
    set({510}, grey);
    if (p.nb_patterns_shown == 1) set({508}, on);
  } else if (p.ass_plot == 1) {
    set({507}, on);
    set({508, 509}, grey);
    if (p.nb_patterns_shown == 1) set({510}, on);
  }
  // 15: Calculations.
  if (p.non_pattern_plot == 0) {
    either(p.nb_patterns_shown >= 2, {601, 603});
    either(p.nb_patterns_shown == 2, {602});
    set({604, 608, 609}, on);
    if (p.nb_patterns_shown == 1) {
      set({605}, on);
      opener(6, "6", on);
      set({606, 607}, on);
      range(601, 612, on);
      set({616, 626}, on);
      set_tool_state(profile_fit_button, kit::rw::tool_shown);
      // The button was shown just before and is hidden again here, so that menu item and button
      // agree. The profile_fit handler tests x_space once more by itself.
      if (!(p.sigma_available == 1 || p.x_space == 1 || p.x_space == 6 || p.x_space == 7)) {
        set({612}, grey);
        set_tool_state(profile_fit_button, kit::rw::tool_hidden);
      }
      set({620, 621}, on);
    } else {
      set({605}, grey);
      opener(6, "6", grey);
      set({610, 611, 612, 616, 626}, grey);
      set_tool_state(profile_fit_button, kit::rw::tool_hidden);
      set({620, 621}, grey);
    }
    either(p.osz_file_shown == 1 || p.single_peak_fit == 1, {613});
    set({625}, grey);
  } else {
    either(p.nb_patterns == 1, {625});
  }
  // 16: Rietveld plot options.
  if (p.fmt_prf == 1) {
    set({701, 702, 703, 704, 706, 707}, on);
    either(p.single_crystal_prf == 1 && p.plot_i_sinthl == 0, {705});
  }
  // 17: Text.
  either(p.nb_patterns_shown == 1 || p.reflections_loaded == 1, {800});
  either(p.non_pattern_plot == 1 || p.reflections_loaded == 1 || p.peak_list_shown == 1 || p.osz_file_shown == 1 ||
             p.reflection_text_file_read == 1,
         {801});
  either(p.x_space == 1 && p.data_2theta == 1 &&
             (p.reflections_loaded == 1 || p.osz_file_shown == 1 || p.peak_list_shown == 1),
         {802});
  set({803}, p.write_file_names == 1 ? checked : on);
  set({804, 805, 806, 820}, on);
  range(807, 812, on);
  // Stops at 818 because 819 depends on write_indices.
  range(813, 818, on);
  if (p.write_indices == 1) set({819}, on);
}

void redefinition_menus() {
  set({109}, on);
  set({112, 113}, grey);
  set({115, 116}, grey);
  opener(1, "14", grey);
  opener(1, "15", grey);
  set({118, 119, 120, 121, 123, 124}, grey);
  set({125, 126, 127}, on);
  set({128, 130, 131, 132}, grey);
  range(201, 204, grey);
  set({212}, grey);
  range(215, 218, grey);
  range(206, 210, grey);
  range(306, 311, grey);
  set({316}, grey);
  range(302, 305, grey);
  range(401, 408, grey);
  range(415, 417, grey);
  range(410, 414, grey);
  range(501, 511, grey);
  range(601, 605, grey);
  opener(6, "6", grey);
  range(608, 613, grey);
  set({625}, grey);
  set_tool_state(profile_fit_button, kit::rw::tool_hidden);
  set({606, 607, 620, 621}, grey);
  range(701, 707, grey);
  // Grey is written without the tick bit, also for 803; modification_menus works its tick out
  // again from write_file_names.
  range(800, 806, grey);
  set({820}, grey);
  range(807, 812, grey);
  range(813, 819, grey);
}

// The three groups have separate number ranges and flags, so switching one leaves the others
// alone.
void modif_powder_toolbar() { toggle(vexmira_params.powder_toolbar_state, 2001, 2012); }
void modif_toolbar_hkl() { toggle(vexmira_params.hkl_buttons_shown, 2013, 2014); }
void modif_toolbar_prf() { toggle(vexmira_params.prf_buttons_shown, 2015, 2016); }

}  // namespace vexmira
