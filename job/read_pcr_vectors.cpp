// read_pcr_mod: the special reflections that close a phase's profile block
// for one pattern, and the propagation vectors that follow all the blocks of
// a phase. Until their readers and writers are built, a phase with special
// reflections is refused at the end of its block, and propagation-vector lines
// are refused with the other lines after the blocks (nothing is dropped
// silently); nothing is written for them.
#include <string>

#include "base/fortran_format.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

void read_special_refl(int k, int pattern) {
  if (job.phase(k).pat(pattern).Nsp_Ref == 0) return;
  pcr_fail({pcr_fl(ffmt("(A,I3)", " The special reflections of a phase cannot be read by this version. Phase:", k)),
            pcr_at_line()});
}

void write_special_refl(int, int) {}

// The vector lines follow all the blocks of the phase: the reader of the
// lines after the blocks refuses them.
void read_phase_vectors(int) {}

void write_phase_vectors(int) {}
