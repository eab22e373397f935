// lumbrix_vistalon: the scene file of a solution, code + ".ZVT", for the
// suite's 3D viewer: the cell, the symmetry as generator lines, a drawing box
// and one atom per peak.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The chemical symbol of atomic number z in capitals, two characters ("H ",
// "HE", ... "LR", 104 "KU"); "XX" outside 1..104.
std::string_view element_symbol(int z);

// The operator lines of every SYMM block of the control file's head (before
// the namelist line), in order, as the control-file reader takes them.
std::vector<std::string> symm_lines(const std::vector<std::string>& cdr_lines);

// The element of each peak of posi, as the scene file labels it: the peaks in
// list order account for G OCP atoms each (G = ICENT NLAT NSYM general
// positions) and take the atom types heaviest first (control-file order among
// equal atomic numbers), each type until its count in the cell is used up;
// peaks beyond the cell content are "H ".
std::vector<std::string> peak_symbols();

// Replaces code + ".ZVT": comment lines with the title, the CELL line, a GENR
// line per operator line of the control file, the inversion when the group is
// centrosymmetric, the lattice translations, the BOX line and an ATOM line per
// peak. Written to a temporary and renamed. False (lumbrix_error raised) when
// the control file cannot be read or the scene file cannot be written.
bool vistalon(const std::string& code);

}  // namespace lumbrix
