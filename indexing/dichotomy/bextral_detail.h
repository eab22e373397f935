// bextral_detail: the edge searches as one thread runs them, box after box,
// kept beside the parallel searches so that tests can compare the two.
#pragma once
#include "indexing/dichotomy/bextral.h"

namespace bextral::detail {

void cubique_sequential(dichotomy_state& st, float amin, float amax, int nint1);
void tethex_sequential(dichotomy_state& st, float xmin, int na, int nc, int system);
void orthor_sequential(dichotomy_state& st, float astart, float bstart, float cstart, int na, int nb, int nc);
void monoc1_sequential(dichotomy_state& st, float astart, int na, int nb, float cstart, int nc, float betahi,
                       float betalo, float bstart);

}  // namespace bextral::detail
