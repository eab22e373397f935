// pendrask_output: the Output Information dialog (326) and the routines of its
// three main tabs. A tab routine's mode is one letter, either case: "F" fills
// the tab from the job, "S" stores it into the job, "M" reacts to the grid
// cell the last field-changed message named.
#pragma once
#include <string_view>

namespace pendrask {

void dialogtab_general(std::string_view mode);
void dialogtab_patterns(std::string_view mode);
void dialogtab_phases(std::string_view mode);
// Lays out the distance grid 1524: seven columns, then `cations` cation and
// `anions` anion columns; max(phases, 3) rows, those beyond the phases blank
// and read-only. keep: the rows' contents are read first and put back.
void def_outpha_dis(int cations, int anions, int phases, bool keep = false);
// The distance grid's phase rows into the holding copy, and back.
void get_outpha_dis();
void fill_outpha_dis();

}  // namespace pendrask
