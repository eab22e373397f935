// pendrask_restraints: the Restraints Information dialog (139): range-limiting
// relations and linear restraints on refined parameters, and the soft
// distance, angle and magnetic-moment restraints between atoms of each phase.
// info_restraints itself is declared with the shell's dialogs
// (pendrask_dialogs.h).
#pragma once
#include <string_view>
#include <vector>

#include "base/fixed_text.h"

namespace pendrask {

// ==== MODULE STATE (while the dialog is open) ====
// The variable menus' list: a blank entry, then the refined pattern values,
// phase-pattern values, atom values and propagation-vector components.
inline std::vector<text<20>> name_refinable;

// The operator number an option of a rotation menu stands for (1..36), 0 for
// the blank and the two headings; and the option of an operator (1: none).
int operator_of_option(int option);
int option_of_operator(int n);
// The text of operator n (1..36) as the menus show it; "" for any other.
std::string_view operator_text(int n);

}  // namespace pendrask
