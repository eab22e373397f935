// lumbrix_scapow: the Wilson plot of powder data: shells of equal reciprocal
// volume over LUMXASI.POW, the overall temperature factor BO and a first
// scale factor SK.
#pragma once
#include <string>
#include <vector>

#include "direct_methods/lumbrix_xecpow.h"

namespace lumbrix {

// Reads a work file written by xecpow (3I4,F16.4,2I3,I5,F8.3,F11.5). False
// (error state naming the file and line) when it cannot be read.
bool read_lumxasi_pow(const std::string& path, std::vector<pow_record>& out);

// Expected intensity of the cell content at s2 with the X-ray factors:
// sum over types of NZCELL x f^2 / NLAT.
float xray_intensity(float s2);

// NSHELL shells of equal volume to s = 1 / (2 DMIN) (edges with the exponent
// 0.3333); per shell the expected intensity sum of eps m sum(f^2) over the
// lines and the observed F^2 of the groups that end in it; a straight line
// through ln(C/O) against s^2 gives BO (half its slope) and SK. A line beyond
// the outermost shell counts in it. Lists the "WILSON PLOT:" part. False
// (error state) when LUMXASI.POW cannot be read, NSHELL is below 2 or a shell
// holds no group.
bool scapow(float DMIN);

// The shells of the last scapow, for the tests.
struct scapow_shells {
  std::vector<float> slo, shi, x, sumc, sumo, ratio, fitted;
  std::vector<int> nref, nover;
};
inline scapow_shells scapow_last;

}  // namespace lumbrix
