// glimor_glbond: the bond search. For every pair of atoms of two sets (by
// label or by chemical symbol) every equivalent position of the first is tried
// against every equivalent position of the second shifted by the 27 lattice
// translations with components -1, 0, 1; the pairs at a cartesian distance in
// [dmin, dmax] (and above 0.01) become the segments of one gl_bond.
#pragma once
#include <array>
#include <span>
#include <vector>

#include "viewer/glimor_glatom.h"

namespace glimor_glbond {

using glimor_glatom::gl_atom;
using glimor_glatom::rgba;

struct gl_bond {
  rgba color1{};  // the half at the first atom
  rgba color2{};  // the half at the second atom
  // Fractional ends: [0..2] the first atom's position, [3..5] the second's image.
  std::vector<std::array<float, 6>> xf;
};

// One record per pair of atoms examined, in the order (i, j) with j <= i when
// the two lists name the same atoms (equal first labels, or equal first
// symbols with by_symbol = 1), all j otherwise. A pair without any distance
// in the range gets one segment of zeros (never drawn). Segments in the order
// eA, tx, ty, tz, eB. With color, both halves take it.
void new_gl_bonds(std::span<const gl_atom> list1, std::span<const gl_atom> list2, float dmin, float dmax,
                  std::vector<gl_bond>& bonds, int by_symbol, const rgba* color = nullptr);

}  // namespace glimor_glbond
