// lumbrix_xecpow: the powder reflections of a job (code + ".POW") to the work
// file LUMXASI.POW, with the smallest d-spacing of the data and the
// systematic-overlap groups marked.
#pragma once
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The work file of the powder scaling and normalisation.
inline const std::string lumxasi_pow = "LUMXASI.POW";

// One line of a powder reflection file: indices, the group's amplitude F, the
// multiplicity m, the group size n (negative in LUMXASI.POW for a member of a
// systematic-overlap group), the group number g, a value x carried along and
// the d-spacing.
struct pow_record {
  int h = 0, k = 0, l = 0;
  float f = 0;
  int m = 0, n = 0, g = 0;
  float x = 0, d = 0;
};

// Reads a .POW file: nine numbers a reflection in free format, one reflection
// a line. False (error state naming the file and line) when the file cannot
// be read, a value is not a number, the file ends inside a reflection, a
// group number falls outside 1..8000 or decreases, a group size is below 1 or
// a d-spacing is not positive.
bool read_pow(const std::string& path, std::vector<pow_record>& out);

// Reads code + ".POW" (any letter case of the extension), marks the
// systematic-overlap groups when the Laue class of the operators allows them
// (with the listing line " THERE IS SYSTEMATIC OVERLAP : " and the class) and
// writes LUMXASI.POW (3I4,F16.4,2I3,I5,F8.3,F11.5). A group is marked only
// when each of its members is the first one or one of its partners (up to the
// Laue class) and systov marks every member. dmin := the smallest d of the
// file (10000 when it holds none). False (error state) when a file cannot be
// read or written.
bool xecpow(const std::string& code, float& DMIN, int length = 256);

}  // namespace lumbrix
