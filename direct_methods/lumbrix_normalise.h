// lumbrix_normalise: E values of the averaged single-crystal reflections,
// the statistics that judge them, the strong and weak lists of the phase
// refinement and the map grid.
//
// E.TMP and ESORT.TMP hold one record per reflection, 22 bytes in the
// machine's byte order: h, k, l (2-byte integers), then E, epsilon, s^2 and F
// (4-byte reals). E.TMP keeps the order of LUMXASI.HKL and E before the
// division by sqrt(E2DM); ESORT.TMP holds the strong reflections in
// decreasing E, then the weak ones in increasing E, E divided by sqrt(E2DM).
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

struct e_record {
  std::int16_t h = 0, k = 0, l = 0;
  float e = 0, eps = 0, s2 = 0, f = 0;
};
bool write_e_file(const std::string& path, const std::vector<e_record>& records);
bool read_e_file(const std::string& path, std::vector<e_record>& records);

// Reads LUMXASI.HKL, writes E.TMP and ESORT.TMP, sets the grid NX, NY, NZ,
// E2DM, NLARGE, NWEAK, the means and the defaults of ERATIO, NCICLE, NFREQ,
// and writes its console lines and listing. The weak list never repeats a
// strong reflection (NWEAK is capped by what is left). False (error state) when
// a file cannot be read or written, a grid axis has no transform length, no
// reflection lies within DSDM, none is strong, or the two lists would hold
// more than 8000 reflections.
bool enorm();

// What the last enorm computed, for the tests.
struct enorm_stats {
  int input = 0, observed = 0;
  std::array<int, 13> hist_observed{}, hist_measured{};
  int hmax_in = 0, kmax_in = 0, lmax_in = 0;
  std::array<float, 4> zone{};  // mean |E^2 - 1| of HK0, 0KL, H0L, the rest
  std::array<int, 4> zone_count{};
  int parity_total = 0;
  std::array<float, 8> parity{};  // P(p), p = h mod 2 + 2 (k mod 2) + 4 (l mod 2)
  std::array<int, 8> parity_count{};
  std::vector<int> sorted_pr;       // restricted phase code of each sorted reflection
  std::vector<char> sorted_centric;
};
inline enorm_stats enorm_last;

}  // namespace lumbrix
