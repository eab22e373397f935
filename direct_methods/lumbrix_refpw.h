// lumbrix_refpw: the phase refinement of one trial set of powder data. It
// follows the single-crystal plan (squared E-map, second map of E - <E>,
// their product, phases from its transform) on four reflection classes, with
// a density truncation of the averaged E-map, the repartition of the
// intensity of every overlap group among its members in each cycle, and
// cycles in which a point-atom model of the product map's peaks gives the
// structure factors. It leaves the strong phases in code + ".FAS" and the
// repartitioned E of every reflection in E.TMP.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The synthesis and the back-transform of the powder refinement: the same
// grid transforms as the single-crystal path.
inline void fftpw(coef_grid& g) { fftsc(g); }
inline void ifftpw(coef_grid& g) { ifftsc(g); }

// The per-reflection arrays of one call, in the order of ESORT.TMP: NLARGE
// strong, NWEAK weak, NOVL overlapped, NMED medium reflections (the indices,
// E and phases are in eref).
struct refpw_arrays {
  std::vector<float> EHINI;  // E as read
  std::vector<float> HEPS;   // epsilon
  std::vector<int> NMULT;    // multiplicity
  std::vector<int> NVEI;     // 1 resolved, n > 1 overlapped with n, -n systematically coincident with n
  std::vector<int> NGRUP;    // overlap group, 1..8000
  std::vector<float> DOBS;   // observed amplitude of the group
  std::vector<float> WU;     // (sin theta / lambda)^2
  std::vector<float> FJ2;    // sum f^2 of the cell content
  std::vector<char> IFIX;    // 1: a known phase, never changed
  std::vector<float> DCALC2 = std::vector<float>(max_sorted + 1);  // group sums of the cycle, by group number
};

// Reads ESORT.TMP into eref and a: NTOT = NLARGE + NWEAK + NOVL + NMED
// records, EHINI = E. False (lumbrix_error raised) when NTOT is not within
// 1..8000, the file is missing or holds fewer records, or a group number
// lies outside 1..8000.
bool refpw_read(refpw_arrays& a);

// Start phases of the first NLARGE + NWEAK + NOVL reflections (one draw of
// the generator of seed each): with a partial structure in posi the model's
// phase for i <= nint(FKARLE NLARGE) (1-based; atomic numbers as scattering
// powers) when its structure factor is not zero; a known phase of the mask
// (the last matching entry, brought into 0..359 when outside -359..360)
// replaces the phase and sets IFIX.
void refpw_start_phases(refpw_arrays& a, float seed);

// The centring average of the E-map in the real parts of g (over the NLAT
// lattice points) goes to the imaginary parts; with IRODM > 0 a value below
// ROCUTL sigma becomes 0 and one above ROCUTH sigma becomes ROCUTH sigma,
// sigma the standard deviation of the averaged map (over every point, before
// the truncation). Returns sigma.
float refpw_truncate(coef_grid& g);

// Whether cycle ncycle takes its structure factors from the peak model:
// IPICUP is not 0 and ncycle is at least NCICLE or a multiple of IPICUP.
bool refpw_peak_cycle(int ncycle);

// rippw leaves A + iB of its point atoms (A = sum w cos 360 h.x, B = sum w
// sin 360 h.x) where a back-transform leaves the conjugate sum, so read like
// a back-transform its phases would be those of the inverted model (-360
// h.x). This negates the imaginary parts, so that the model's phases come
// out in the hand of the maps it was found in (+360 h.x, as a back-transform
// of the same point atoms gives).
void refpw_model_hand(coef_grid& g);

// From the structure factors DV (A, -B) in g at the reflections 1..NLWO:
// the group sums DCALC2 = sum eps m sum f^2 |G|^2, new phases of the
// unfixed reflections, from cycle ICMIN + 1 on the E of every overlapped
// reflection repartitioned as |G| DOBS / sqrt(DCALC2 of its group) (its E as
// read when the sum is 0), and the correlation of E with |G| (a
// systematically coincident strong reflection through its group's sums).
// Returns CC, 0 when its sums vanish.
float refpw_update(const coef_grid& g, refpw_arrays& a, int ncycle, long double dv);

// The sign of the set: when more than 0.6 of the product map is negative
// (negd), every phase of the first NLARGE + NWEAK + NOVL reflections but the
// known ones moves by 180 degrees into 0..359.
void refpw_sign(const refpw_arrays& a, float negd);

// What refpw leaves for the tests: the CC of every cycle run, and the kind of
// each (true: peak model).
inline std::vector<float> refpw_history;
inline std::vector<bool> refpw_peak_cycles;

// Refines one powder set: the reflections of ESORT.TMP, start phases from
// seed, up to NFOCUS + NCICLE cycles (none: cc and negd keep what was
// passed), the set shifted by 180 degrees when more than 0.6 of the last
// product map is negative (known phases stay), the centre in a
// centrosymmetric group, then code + ".FAS" (the strong reflections) and
// E.TMP (every reflection, its final E times sqrt(eps)), both replaced
// through a temporary. set_number is not used. False (lumbrix_error raised)
// when refpw_read refuses, the grid cannot be made, or a work file cannot
// be created, read or written (RO.TMP must not exist).
bool refpw(const std::string& code, float seed, float& cc, int& ncycle, int set_number, float& negd,
           float& cendev);

}  // namespace lumbrix
