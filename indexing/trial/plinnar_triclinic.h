// plinnar_triclinic: the triclinic stage of the trial search. Line 1 is taken
// as (1 0 0); the five lines of each line set get distinct low-index
// reflections (the assignments of `amb`, in their order), and B, C and the
// cross terms follow from a 5 x 5 system, inverted once per assignment and
// re-solved for the other line sets. The first call runs the triclinic
// dominant-zone test; a trial that indexes every test line suspends the
// search so that the driver evaluates the store, and the next call resumes at
// the next line set.
//
// The assignments are solved and counted in parallel batches on the suite's
// runner; their trials are handed to the store, the counters and the window
// lines in the sequential order, so a run gives the same output on any number
// of threads.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// One call of the triclinic stage (tric_mode 2 or 3) on the run's records.
// threads: 0 the runner's current count.
void triclinic_search(plinnar_run& run, int threads = 0);

}  // namespace plinnar
