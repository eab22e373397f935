/*
 * Fills an atom record and expands its position into the distinct images under the operators of
 * the space group. calculate_eq_positions works from atom.xf, so new_gl_atom stores the reduced
 * position before calling it.
 */
#include "viewer/glimor_glatom.h"

#include <cmath>

#include "numerics/math_gen.h"  // modulo_lat

namespace glimor_glatom {

namespace {

// Distance of a component difference to the nearest whole cell.
float lattice_gap(float d) { return std::fabs(d - std::nearbyint(d)); }

}  // namespace

void new_gl_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, const rgba& color,
                 const space_group& spg, gl_atom& atom) {
  atom.xf_eq.clear();
  atom.n_eq = 0;
  atom.label = label;
  atom.symbol = symbol;
  atom.radius = radius;
  atom.color = color;
  atom.xf = modulo_lat(xf);
  calculate_eq_positions(atom, spg);
}

void calculate_eq_positions(gl_atom& atom, const space_group& spg) {
  atom.xf_eq.clear();
  atom.xf_eq.push_back(atom.xf);
  const int m = std::min(spg.multiplicity, max_sym_ops);
  // Operator 0 is not applied: the stored position itself takes its place.
  for (int i = 1; i < m; ++i) {
    const vec3f x = modulo_lat(applyso(spg.ops[static_cast<std::size_t>(i)], atom.xf));
    bool dup = false;
    // Under an inversion at the origin, an atom at (0.1, 0, 0) gains the image (0.9, 0, 0), at a
    // gap of 0.2; an atom at the origin gains none.
    for (const vec3f& c : atom.xf_eq)
      if (lattice_gap(x[0] - c[0]) + lattice_gap(x[1] - c[1]) + lattice_gap(x[2] - c[2]) < 0.0002f) {
        dup = true;
        break;
      }
    if (!dup) atom.xf_eq.push_back(x);
  }
  atom.n_eq = static_cast<int>(atom.xf_eq.size());
}

}  // namespace glimor_glatom
