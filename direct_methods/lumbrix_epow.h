// lumbrix_epow: normalisation of powder data: the scale factor over all
// groups within DSFOU, E values that the members of an overlap group share in
// proportion to their expected intensities, the work file E.TMP, and the four
// class lists of the powder phase refinement (strong, weak, overlapped,
// medium) in ESORT.TMP, with the statistics and lists of the listing.
//
// E.TMP holds one record per reflection of the kept groups, 44 bytes in the
// machine's byte order: h, k, l, then E and epsilon, m, n, g, then F_abs, s^2
// and sum f^2 (4-byte integers and reals). ESORT.TMP holds the class lists in
// the same fields, 38 bytes a record, h, k, l as 2-byte integers.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

struct epow_record {
  int h = 0, k = 0, l = 0;
  float e = 0, eps = 0;
  int m = 0, n = 0, g = 0;
  float fabs = 0, s2 = 0, fj2 = 0;
};

bool write_epow_file(const std::string& path, const std::vector<epow_record>& records, bool short_indices);
bool read_epow_file(const std::string& path, std::vector<epow_record>& records, bool short_indices);

// Reads LUMXASI.POW; sets NX, NY, NZ, SK, DMIN, IHMAX, IKMAX, ILMAX, NGROUP,
// NLARGE, NWEAK, NOVL, NMED, ERATIO (and the defaults of NCICLE and NFREQ),
// EAVE and E2AVE; writes E.TMP and ESORT.TMP and the listing. No reflection
// is in two lists (the weak list takes no strong one, the overlapped and
// medium lists no weak one). False (error state) when a file cannot be
// read or written, a grid axis has no transform length, no group lies within
// DSFOU, no reflection is strong, or the class lists would hold more than
// 8000 reflections.
bool epow();

// The class lists of the last epow (records in ESORT.TMP order), and the
// weak limit, for the tests.
struct epow_lists {
  std::vector<epow_record> sorted;
  float ew = 0;
  int all = 0, resolved = 0;
};
inline epow_lists epow_last;

}  // namespace lumbrix
