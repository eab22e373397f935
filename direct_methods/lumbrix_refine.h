// lumbrix_refine: the phase refinement of one trial set of single-crystal
// data, from random start phases through the squared-map cycles to the .FAS
// file of the set.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The work file of a cycle: the centring-averaged E-map.
inline const std::string ro_file = "RO.TMP";

// The work file of both refinements. open_work_map writes the averaged map
// (the grid's imaginary parts, i outermost, k innermost) to a new RO.TMP and
// keeps it open; reread_work_map reads it back after the next synthesis;
// multiply_work_map puts the product of that map and the grid's real parts in
// the grid and returns the fraction of negative points. A failure removes the
// file and raises lumbrix_error.
file_ptr open_work_map(const coef_grid& g, std::vector<float>& ro);
bool reread_work_map(file_ptr& f, std::vector<float>& ro);
float multiply_work_map(coef_grid& g, const std::vector<float>& ro);

// The start-phase generator: x := |seed| before the first draw; each draw
// makes x := frac((x + pi_sp)^5) in 80-bit precision and gives nint(360 x),
// the product rounded to single precision first (0..360).
struct phase_generator {
  long double x = 0.0L;
  explicit phase_generator(float seed) : x(static_cast<long double>(std::fabs(seed))) {}
  int next();
};

// What refsc leaves for the tests: the CC of every cycle run.
inline std::vector<float> refsc_history;
// ... and the strong phases as the last cycle left them (before the sign test
// and the centre).
inline std::vector<std::int16_t> refsc_cycle_phases;

// Refines one set: reads ESORT.TMP (NLARGE strong then NWEAK weak
// reflections), gives the strong ones start phases from seed (a mask phase
// replaces the draw and stays fixed through the cycles and the sign test),
// runs up to NCICLE cycles, shifts the set by 180 degrees when more than 0.6
// of the product map is negative, finds the centre in a centrosymmetric group
// and writes code + ".FAS". cc and negd keep their values when no cycle runs;
// cc is 0 when the sums of a cycle vanish. False (lumbrix_error raised) on a
// missing or short ESORT.TMP, more than 8000 reflections, a grid axis over 324
// points, or a work file that cannot be written.
bool refsc(const std::string& code, float seed, float& cc, int& ncycle, int set_number, float& negd,
           float& cendev);

}  // namespace lumbrix
