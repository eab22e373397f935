// plinnar_twodim: the monoclinic dominant-zone test. Zones X h² + Y l² + Z h l
// through the first three lines (checked on lines 4 to 6) are kept in a sorted
// table and completed into monoclinic cells from the test lines they leave
// unexplained; the cells that pass the cell tests and index IQ test lines go
// to the monoclinic trial store.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

constexpr int max_zones = 25;

// Rows of a zone table: [row 1..25][1 X, 2 Y, 3 Z, 4 key]; an empty row holds
// (0, 0, 1, 0).
using zone_rows = float[max_zones + 1][5];

// 3 x 3 determinants given row by row, real and on 32-bit integers.
float det(float a11, float a12, float a13, float a21, float a22, float a23, float a31, float a32, float a33);
int idet(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33);

// 1 when the monoclinic form (hl = D) passes the cell tests: D > 0, D²/(AC) at
// most t_max, A·B·C·sin²β* at least det_min, its density window (when DENS >
// 0.00001; none found rejects), a and c below CEM (A·s, C·s above sin2_min),
// b at most CEM.
int iokay(float A, float B, float C, float D, float t_max, float det_min, float CEM, float WAVE, float sin2_min,
          const float* det_lo, const float* det_hi, float DENS, int n_windows);

// Enters a zone (X >= Y on return: they are exchanged when Y >= X), sorted by
// ascending Z, then descending X, then descending Y; key X·Y. stored = 0 for a
// duplicate. n counts the rows in use (at most 25; the 26th row is lost).
void save(float& X, float& Y, float Z, zone_rows& table, int& n, int& stored);

// The test itself, on the shared records; progress lines to the main window.
void twodim(trial_state& ts, plinnar_io& io);

}  // namespace plinnar
