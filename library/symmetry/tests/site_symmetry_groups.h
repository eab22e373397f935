// Small space-group records for the site-symmetry tests, laid out as the
// constructor lays them out: the reduced set, the inverted half, then one block
// per centring translation.
#pragma once
#include <initializer_list>
#include <string_view>
#include <vector>

#include "numerics/math_gen.h"  // modulo_lat
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // lattice_vectors_*

namespace site_test {

// Expands a reduced operator set into a full record, appending to g.ops in a fixed order and then
// deriving the counts, texts and hexagonal flag from the result. Tests refer to operators by their
// 1-based place in this list, so the block order matters. The ops array must have room for the
// reduced set, doubled if centric, times the number of lattice vectors.
inline space_group make_group(char letter, int centric_code, const std::vector<std::string_view>& reduced,
                              vec3f centre = {}) {
  space_group g;
  g.lattice_letter = std::string(1, letter);
  g.centric_code = centric_code;
  g.inversion_centre = centre;
  std::span<const vec3f> lattice;
  switch (letter) {
    case 'A': lattice = lattice_vectors_a; break;
    case 'B': lattice = lattice_vectors_b; break;
    case 'C': lattice = lattice_vectors_c; break;
    case 'I': lattice = lattice_vectors_i; break;
    case 'R': lattice = lattice_vectors_r; break;
    case 'F': lattice = lattice_vectors_f; break;
    default: break;
  }
  g.num_lattice = lattice.empty() ? 1 : static_cast<int>(lattice.size());
  for (std::size_t k = 0; k < lattice.size(); ++k) g.lattice_vectors[k] = lattice[k];
  int n = 0;
  for (std::string_view t : reduced) {
    sym_oper op;
    read_xsym(t, 1, op.rotation, op.translation);
    g.ops[static_cast<std::size_t>(n++)] = op;
  }
  g.num_ops = n;
  if (centric_code != 1) {
    for (int i = 0; i < g.num_ops; ++i) {
      sym_oper op = g.ops[static_cast<std::size_t>(i)];
      for (auto& x : op.rotation.a) x = -x;
      // Inverting through c sends x to 2c - x, so (R, t) becomes (-R, 2c - t); a centre at x = 1/4
      // with t = 0 gives a shift of 1/2.
      const vec3f t = centric_code == 0 ? 2.0f * centre - op.translation : -op.translation;
      op.translation = modulo_lat(t);
      g.ops[static_cast<std::size_t>(n++)] = op;
    }
  }
  // Fixed before n grows further: two reduced operators with a centre give a block of 4, and C
  // centring then makes 8.
  const int block = n;
  // Starts at the second vector because the block already present stands for the first.
  for (int k = 2; k <= g.num_lattice; ++k)
    for (int i = 0; i < block; ++i) {
      sym_oper op = g.ops[static_cast<std::size_t>(i)];
      op.translation = modulo_lat(op.translation + g.lattice_vectors[static_cast<std::size_t>(k - 1)]);
      g.ops[static_cast<std::size_t>(n++)] = op;
    }
  g.multiplicity = n;
  for (int i = 0; i < n; ++i)
    g.op_texts[static_cast<std::size_t>(i)] =
        get_symsymbi(g.ops[static_cast<std::size_t>(i)].rotation, g.ops[static_cast<std::size_t>(i)].translation);
  g.hexagonal = is_hexa(g.num_ops, std::span<const sym_oper>(g.ops.data(), static_cast<std::size_t>(g.num_ops)));
  init_err_symm();
  return g;
}

}  // namespace site_test
