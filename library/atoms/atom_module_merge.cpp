// atom_module: merging an atom list with the peaks of a density map.
#include <algorithm>
#include <cmath>
#include <string>

#include "atoms/atom_module.h"
#include "base/fortran_format.h"  // ffmt: peak numbers and pseudo-atom labels

namespace {

constexpr float match_radius = 0.25f;  // A

float reduce(float v) {
  const float t = v + 10.0f;
  return t - std::trunc(t);
}

vec3f reduce(const vec3f& v) { return {{reduce(v[0]), reduce(v[1]), reduce(v[2])}}; }

// Shortest length of M (d + t) over the lattice translations t: the nearest
// image of the difference d, the neighbours of its rounded form tried too so
// that oblique cells find it.
float nearest_image_distance(const mat3f& m, const vec3f& d) {
  vec3f base;
  for (int i = 0; i < 3; ++i) base[static_cast<std::size_t>(i)] = d[static_cast<std::size_t>(i)] - std::nearbyint(d[static_cast<std::size_t>(i)]);
  float best = -1.0f;
  for (int a = -1; a <= 1; ++a)
    for (int b = -1; b <= 1; ++b)
      for (int c = -1; c <= 1; ++c) {
        const vec3f v = base + vec3f{{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)}};
        const vec3f x = m * v;
        const float len = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
        if (best < 0 || len < best) best = len;
      }
  return best;
}

}  // namespace

void merge_atoms_peaks(const crystal_cell& cell, const atom_list& atoms, int peak_count, mat_view<const float> peaks,
                       const space_group& spg, atom_list& merged) {
  const int natoms = std::min(atoms.natoms, static_cast<int>(atoms.atom.size()));
  const int npeaks = std::max(0, std::min(peak_count, peaks.cols));
  const int nops = std::clamp(spg.multiplicity, 0, max_sym_ops);
  auto peak_at = [&](int j) { return vec3f{{peaks(1, j), peaks(2, j), peaks(3, j)}}; };

  // Matching: each atom takes the first peak (peaks come strongest first) that
  // has an image near it.
  std::vector<int> matched(static_cast<std::size_t>(std::max(natoms, 0)), 0);
  for (int i = 1; i <= natoms; ++i) {
    const vec3f x0 = reduce(atoms(i).x);
    for (int j = 1; j <= npeaks && matched[static_cast<std::size_t>(i - 1)] == 0; ++j) {
      const vec3f pj = peak_at(j);
      for (int k = 1; k <= nops; ++k) {
        const vec3f y = reduce(applyso(spg.ops[static_cast<std::size_t>(k - 1)], pj));
        if (nearest_image_distance(cell.Cr_Orth_cel, y - x0) <= match_radius) {
          matched[static_cast<std::size_t>(i - 1)] = j;
          break;
        }
      }
    }
  }
  std::vector<bool> taken(static_cast<std::size_t>(npeaks) + 1, false);
  for (int j : matched) taken[static_cast<std::size_t>(j)] = j > 0;
  int free_peaks = 0;
  for (int j = 1; j <= npeaks; ++j) free_peaks += taken[static_cast<std::size_t>(j)] ? 0 : 1;

  const int total = natoms > 0 ? natoms + free_peaks : npeaks;
  deallocate_atom_list(merged);
  allocate_atom_list(total, merged);
  if (merged.natoms != total) return;

  int slot = 0;
  for (int i = 1; i <= natoms; ++i) {
    const int j = matched[static_cast<std::size_t>(i - 1)];
    if (j == 0) continue;
    merged(++slot) = atoms(i);
    merged(slot).chem_symbol = ffmt("(i2)", j).substr(0, 2);
  }
  for (int i = 1; i <= natoms; ++i)
    if (matched[static_cast<std::size_t>(i - 1)] == 0) merged(++slot) = atoms(i);
  for (int j = 1; j <= npeaks; ++j) {
    if (natoms > 0 && taken[static_cast<std::size_t>(j)]) continue;
    atom_type& a = merged(++slot);
    a.label = "Pk_" + std::string(trim_both(ffmt("(i4)", slot).substr(0, 4)));
    a.chem_symbol = "**";
    a.x = peak_at(j);
    a.occ = peaks(4, j);
    a.active = true;
    a.mult = get_multip_pos(a.x, spg);
  }
}
