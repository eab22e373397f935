// pendrask_dialogs: the dialogs and imports the shell opens, one procedure
// each, under their final names. Each runs to its end with its own message
// loop and returns; the shell then makes the main dialog current again.
#pragma once
#include <string_view>

namespace pendrask {

// Main-dialog buttons.
void info_general();      // 1002 "General"
void dialog_simulannealing();  // its "S.A. Options"
void info_patterns();     // 1004 "Patterns"
void info_phases();       // 1005 "Phases"
void info_refinement();   // 1030 "Refinement"
void info_constraints();  // 1457 "Constraints"
void info_restraints();   // 1006 "Box/Restraints"
void info_output();       // 1008 "Output"

// The sub-dialogs of the Patterns dialog, for pattern p (1 to NPATT).
void dialog_profile(int p);     // 1022 "Data file/Peak shape"
void dialog_background(int p);  // 1133 "Background Type"
void dialog_excludereg(int p);  // 1134 "Excluded Regions"
void dialog_geometry(int p);    // 1039 "Geometry/IRF"
void dialog_scatter(int p);     // 1129 "User Scatt. Factors"

// The sub-dialogs of the Phases dialog for phase k (1 to Nph); j: the Jbt of
// the kind of calculation chosen in the Phases dialog.
void dialog_symmetry(int k, int j);           // 1232 "Symmetry"
void dialog_profilecontributions(int k);      // 1283 "Contribution to Patterns"

// Imports and templates of the "T&ools" and "&Templates" menus. kind: "cif",
// "shelx", or "" for a template of its own. An import is true when it read a
// file into the job (false: cancelled, or refused with its message).
bool convert_cif2pcr();
bool convert_ins2pcr();
bool convert_ascii2pcr();  // a keyword structure file (started by the template)
void sc_template(std::string_view kind);
void irf_template();

}  // namespace pendrask
