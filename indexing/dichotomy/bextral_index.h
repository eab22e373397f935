// bextral_index: what the index tests of every search share: the inclusive
// line window in integer Q units, the candidate lists of a level and their
// narrowing for a halved box.
#pragma once
#include <algorithm>
#include <cstdint>

#include "indexing/dichotomy/bextral.h"

namespace bextral::index {

// Line j accepts a calculated range [lo, hi] when its window meets it (both ends inclusive).
inline bool accepts(const dichotomy_common_t& c, int j, std::int64_t lo, std::int64_t hi) {
  return lo - c.idqobs[j] <= c.iqobs[j] && c.iqobs[j] <= hi + c.idqobs[j];
}

// Appends a triple to line j's list of the level; a full list takes no more.
inline void append(baf_t& b, int j, int level, int h, int k, int l) {
  int& n = b.ncand[j][level];
  if (n >= max_cand) return;
  ++n;
  b.hklc[j][n][level][1] = h;
  b.hklc[j][n][level][2] = k;
  b.hklc[j][n][level][3] = l;
}

// The lines of stage 1: 1 to 5, or as many as there are.
inline int n5_of(const dichotomy_common_t& c) { return std::min(5, c.nlines); }

// Narrows the lists of level-1 into level with the Q range of each triple
// (range(h, k, l, lo, hi)); returns as soon as nimp1 lines are left without one.
template <class Range>
void narrow(dichotomy_state& st, int level, Range&& range) {
  auto& b = st.baf;
  b.nunind[level] = b.nunind[level - 1];
  for (int j = 1; j <= st.jcount.nfirst; ++j) {
    b.ncand[j][level] = 0;
    if (b.ncand[j][level - 1] == 0) continue;
    for (int n = 1; n <= b.ncand[j][level - 1]; ++n) {
      const int h = b.hklc[j][n][level - 1][1], k = b.hklc[j][n][level - 1][2], l = b.hklc[j][n][level - 1][3];
      std::int64_t lo, hi;
      range(h, k, l, lo, hi);
      if (accepts(st.c, j, lo, hi)) append(b, j, level, h, k, l);
    }
    if (b.ncand[j][level] == 0 && ++b.nunind[level] == st.c.nimp1) return;
  }
}

}  // namespace bextral::index
