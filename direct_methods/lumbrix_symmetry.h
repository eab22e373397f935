// lumbrix_symmetry: the operator lines of the control file and the
// sub-lattice relation of the ABCS matrix.
//
// An operator line gives the new x, y and z as three comma-separated sums of
// terms: an optional sign and X, Y or Z (capitals), or a translation written
// digit/digit (1/2, 2/3, ...). Blanks may stand between terms; only the first
// 72 characters count; a later term for the same place replaces an earlier
// one. Anything else (lower case, decimals, a fourth component, a row without
// X, Y or Z, a rotation whose determinant is not +1 or -1) is refused.
#pragma once
#include <string_view>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Parses one operator line into operator sca.NSYM + 1 and counts it. On a
// refused form (or a 49th operator) returns false with the error state,
// whose message names the line (where is "file, line n").
bool symmat(std::string_view line, std::string_view where);

// From subcell.MSUB: TSUB, NSUBL and SUBPT. False (error state) for a
// singular matrix or more than 50 sub-lattice points.
bool subdata();

// The sub-lattice part of the crystal-data listing.
void list_sublattice();

}  // namespace lumbrix
