// lumbrix_systov: systematic overlap of powder reflections: reflections of
// equal d-spacing that the Laue class does not relate (such as h k l and
// k h l in 4/m) always fall in one overlap group.
#pragma once
#include <array>
#include <vector>

#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The Laue classes in which reflections can overlap systematically:
// 4 (4/m), 6 (-3), 7 (-31m), 8 (-3m1), 9 (6/m) and 11 (m-3).
bool systematic_overlap_class(int laue_class);

// The triples of the same d-spacing as h, k, l that the class names: in -3
// (k, h, l), (h, k, -l) and (k, h, -l); in -31m (h, k, -l); in the other
// classes of systematic overlap (k, h, l).
std::vector<std::array<int, 3>> overlap_partners(int h, int k, int l, int laue_class);

// True when some operator's rotation takes a to b or to -b (h' = h R).
bool laue_equivalent(const std::array<int, 3>& a, const std::array<int, 3>& b);

// For a reflection of a group of n > 1 members: n := -n when n is the number
// of symmetry-distinct reflections among it and its partners (the group is
// then the reflection and its partners); a partner equivalent to the
// reflection or to an earlier partner counts once, an absent one (lattice,
// glide or screw) not at all.
void systov(int h, int k, int l, int laue_class, int& n);

}  // namespace lumbrix
