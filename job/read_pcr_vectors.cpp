// read_pcr_mod: the special reflections that close a phase's profile block
// for one pattern, and the propagation vectors that follow all the blocks of
// a phase. Until their readers and writers are built, a phase with special
// reflections or propagation vectors is refused at its first such line
// (nothing is dropped silently), and nothing is written for them.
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

void read_phase_vectors(int k) {
  if (job.phase(k).Nvk <= 0) return;
  pcr_fail({pcr_fl(ffmt("(A,I3)", " The propagation vectors of a phase cannot be read by this version. Phase:", k)),
            pcr_at_line()});
}

void write_phase_vectors(int) {}
