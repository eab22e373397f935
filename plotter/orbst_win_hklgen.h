// orbst_win_hklgen: the hkl generator window (156) and its space-group
// dialog (157): the allowed reflections of a group and cell inside the
// plot's X range, as markers over profile 1 in the current X space, with
// sliders that move the cell parameters and the markers with them.
#pragma once
#include <array>
#include <string>

namespace vexmira2006 {

// The window's state.
struct hklgen_state {
  std::array<float, 6> hkl_cell{5, 5, 5, 90, 90, 90};   // a, b, c, alpha, beta, gamma
  std::string range_length = "50%", range_length_fine = "1%", range_angle = "50%", range_angle_fine = "5%";
  std::array<float, 6> slider_divisor{200, 200, 200, 200, 200, 200};
  std::array<float, 6> base_cell{5, 5, 5, 90, 90, 90};
};
extern hklgen_state hklgen;

// Dialog 157: the space group and the wavelength or DTT constants. status 0
// when a valid group was accepted (hkl_spacegroup, crystal_system set); 1
// with text ("Cancelled" or why; a refused group keeps the old one).
void hklgen_validspgr(int& status, std::string& text);
// The sliders' end labels and divisors (coarse).
void hklgen_initvalues();
// The group's texts, the buttons, and the cell fields editable by crystal
// system with the dependent values forced into hkl_cell.
void hklgen_configdialog();
// hkl_cell into the six number fields.
void hklgen_putdialogvalues();
// Reads the cell and fills calc_reflections with the markers of the
// reflections inside the plot's X range. status 0 or 1 with text; a failure
// keeps the previous markers.
void hklgen_getdialogvalues(int& status, std::string& text);
// One message of window 156 (the main loop's last message).
void ihand_winhklgen();
// Command 40154: the dialog, then the window opened (calculation mode 4).
void hklgen_open_command();

}  // namespace vexmira2006
