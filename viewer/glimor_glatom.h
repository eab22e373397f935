// glimor_glatom: the viewer's atom record and its symmetry-equivalent
// positions in the cell.
#pragma once
#include <array>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "base/small_matrix.h"
#include "symmetry/crystallographic_symmetry.h"  // space_group

namespace glimor_glatom {

using rgba = std::array<float, 4>;

struct gl_atom {
  text<10> label;
  text<2> symbol;
  float radius = 0.0f;       // the sphere template is scaled by it
  rgba color{};
  vec3f xf{};                // fractional, reduced into the cell when made
  int n_eq = 0;
  int color_from_table = 0;  // 1: the colour came from the element table
  std::vector<vec3f> xf_eq;  // n_eq positions; the first is xf as stored
};

// Fills atom: label, symbol, radius and colour copied, xf reduced into the
// cell, the equivalent positions computed. color_from_table is left alone.
void new_gl_atom(std::string_view label, std::string_view symbol, const vec3f& xf, float radius, const rgba& color,
                 const space_group& spg, gl_atom& atom);

// xf_eq and n_eq from atom.xf and the operators of the cell (centring
// included): the images reduced into [0, 1), in the order first met, atom.xf
// first. An image within 0.0002 (sum of the absolute component differences)
// of one kept, modulo a lattice translation, is the same position: images at
// 0.99999 and 0 on a face are one.
void calculate_eq_positions(gl_atom& atom, const space_group& spg);

}  // namespace glimor_glatom
