// lumbrix_scaling: Wilson scaling of the averaged single-crystal reflections:
// shells of equal volume, the expected intensity of the cell content, and the
// scale factor SK and overall temperature factor BO from a Wilson plot.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// Reads LUMXASI.HKL with the resolution limit d (A), sets sca.SK and sca.BO
// (as ISK and IBO ask) and lists the "DATA SCALING:" part. False (error
// state) when the file cannot be read, a shell holds no reflection, or the
// plot has fewer than two shells.
bool scala(float d);

// The shells of the last scala, for the tests.
struct scala_shells {
  std::vector<float> slow, shigh, smid2, sumc, sumo, rat, crat;
  std::vector<int> nref;
};
inline scala_shells scala_last;

// Reads a file written with the layout 3I5, 2F12.2 (LUMXASI.HKL).
struct asu_line {
  int h, k, l;
  float f, sigma;
};
bool read_asu_file(const std::string& path, std::vector<asu_line>& out);

// Expected intensity of the cell content at s2 (before epsilon):
// sum over types of NZCELL x f^2 / NLAT.
float expected_intensity(float s2);

}  // namespace lumbrix
