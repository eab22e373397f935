// plinnar_search: the trial-cell search. Each call of `treob` runs the test of
// one crystal-system stage (cubic, tetragonal, hexagonal, orthorhombic) in
// full and leaves its best trials in the store; the driver hands them to the
// evaluation and calls again for the next stage.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// The density window of a trial with determinant P: true when it passes.
// Without density data (DENS at or below threshold) every trial passes; when
// no Z has det_lo(Z) <= P the trial passes only if pass_when_none.
bool density_window(const trial_state& ts, float P, float threshold, bool pass_when_none);

// One search call on the shared records (stage, volume phase, triclinic mode).
void treob(plinnar_run& run);

}  // namespace plinnar
