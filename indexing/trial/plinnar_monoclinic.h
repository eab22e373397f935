// plinnar_monoclinic: the monoclinic stage of the trial search (b unique,
// sin²θ = A h² + B k² + C l² + D h l). It runs over several calls of the
// search, counted in `mono_pass`: the first call writes the stage header and
// runs the (020)-search (one line taken as 020, two others as n10 and n30);
// the next runs the dominant-zone test `twodim` when SHORT is set; the later
// ones run the general test, which assumes indices for four base lines and
// solves for A, B, C and D, one base-line set per call when MONOGAM is set.
// In the negative-VOL mode the general test narrows its volume bound as it
// keeps trials, and the end of the stage asks the driver for the full-volume
// repetition.
//
// The general test's four-line systems are found, solved and counted on the
// suite's runner, one pair of outer index triples (base lines 1 and 2) at a
// time on each thread, and handed to the counters, the window lines and the
// store in the sequential order, so a run gives the same output on any number
// of threads.
#pragma once
#include "indexing/trial/plinnar.h"

namespace plinnar {

// The (020)-search on the run's records: header and end lines, its trials to
// the monoclinic store. True when a kept trial indexes at least USE - 1 test
// lines.
bool search_020(plinnar_run& run, int split_isq);

// The general test of one base-line set (base_no(1..4)); threads: 0 the
// runner's current count.
void general_set(plinnar_run& run, int split_isq, int threads = 0);

// One call of the monoclinic stage. split_isq: SSQTL in integer units;
// short_at_entry: SHORT when the search call began.
void monoclinic_search(plinnar_run& run, int split_isq, int short_at_entry, int threads = 0);

}  // namespace plinnar
