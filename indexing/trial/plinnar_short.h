// plinnar_short: the triclinic dominant-zone test. Zones through the first
// three lines, ranked by their reciprocal area, are taken as hk0 of a
// triclinic form whose three missing coefficients come from the test lines the
// zone leaves unexplained; each cell found is converted, checked against the
// volume and density limits, counted and stored.
#pragma once
#include "indexing/trial/plinnar.h"
#include "indexing/trial/plinnar_twodim.h"

namespace plinnar {

// Enters a zone sorted by ascending W = 4XY - Z², then descending X, then
// descending Y (X >= Y on return); stored = 0 for a duplicate. The rows past
// the n in use are free and take a zone that ranks after every used row.
void sava(float& X, float& Y, float Z, zone_rows& table, int& n, int& stored);

// Friedel-unique integer triples within |h| <= H, |k| <= K, 0 <= l <= L and
// h² + k² + l² <= S. more = 0 starts (mode 0: (0, 0, 1) first; other modes
// step from (0, 0, 0)); more is 0 again at the end.
void gthkl(int H, int K, int L, int mode, int S, int& more, int& h, int& k, int& l);

// First line of start..last that the partial form leaves unexplained, or 0.
// The cross term that is not yet known does not enter: case 2 (kl unknown)
// uses the triples with k l = 0, any other case (hl unknown) those with h l = 0.
int iloc(const float* sin2, float A, float B, float C, float hk, float hl, float kl, int start, int last, float D1,
         float D2, float SSQTL, int completion_case);

// The test itself on the shared records: header lines to the listings and the
// windows, cells to the triclinic store. The zones are solved in parallel
// (threads: 0 the runner's count) and their cells handed on in the sequential
// order, so the output is the same on any number of threads.
void short_test(trial_state& ts, transp& tp, plinnar_io& io, int threads = 0);

}  // namespace plinnar
