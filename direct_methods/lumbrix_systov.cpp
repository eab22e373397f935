// Systematic overlap of powder reflections.
#include "direct_methods/lumbrix_systov.h"

#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_reflections.h"

namespace lumbrix {

bool systematic_overlap_class(int laue_class) {
  return laue_class == 4 || laue_class == 6 || laue_class == 7 || laue_class == 8 || laue_class == 9 ||
         laue_class == 11;
}

std::vector<std::array<int, 3>> overlap_partners(int h, int k, int l, int laue_class) {
  if (laue_class == 6) return {{k, h, l}, {h, k, -l}, {k, h, -l}};
  if (laue_class == 7) return {{h, k, -l}};
  return {{k, h, l}};
}

bool laue_equivalent(const std::array<int, 3>& a, const std::array<int, 3>& b) {
  for (int n = 0; n < sca.NSYM; ++n) {
    const std::array<int, 3> t = apply_rotation(n, a[0], a[1], a[2]);
    if (t == b || (t[0] == -b[0] && t[1] == -b[1] && t[2] == -b[2])) return true;
  }
  return false;
}

void systov(int h, int k, int l, int laue_class, int& n) {
  // The reflection and its partners, each counted once up to the Laue class:
  // in -3 two partners can be equivalents of each other (h 0 l and 0 k l
  // types, and l = 0, where (k, h, l) and (k, h, -l) are the same).
  std::vector<std::array<int, 3>> distinct = {{h, k, l}};
  for (const auto& p : overlap_partners(h, k, l, laue_class)) {
    // A partner that the lattice or a glide or screw makes absent is never
    // measured (in R -3, k h l of an allowed h k l is absent).
    int allowed = 0, present = 0;
    exlatt(p[0], p[1], p[2], allowed);
    extras(p[0], p[1], p[2], present);
    if (allowed == 0 || present == 0) continue;
    bool seen = false;
    for (const auto& q : distinct) seen = seen || laue_equivalent(p, q);
    if (!seen) distinct.push_back(p);
  }
  if (n == static_cast<int>(distinct.size())) n = -n;
}

}  // namespace lumbrix
