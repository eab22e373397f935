/*
 * Looks up an element's default colour and radius by symbol, with fixed fallbacks when no row
 * matches.
 */
#include "viewer/glimor_atomic_table.h"

#include <string>

namespace glimor_atomic_table {

namespace {

// s always has exactly two characters: "O" becomes "O " and "Fe1" becomes "Fe". The returned
// pointer refers into element_rows(); null means no match.
const element_row* find_row(std::string_view symbol) {
  std::string s(symbol.substr(0, 2));
  s.resize(2, ' ');
  for (const element_row& r : element_rows())
    if (s == r.form1 || s == r.form2) return &r;
  return nullptr;
}

}  // namespace

std::array<float, 4> get_color_from_symbol(std::string_view symbol) {
  const element_row* r = find_row(symbol);
  if (!r) return {0.5f, 0.5f, 0.5f, 1.0f};
  return {r->red, r->green, r->blue, 1.0f};
}

float get_radius_from_symbol(std::string_view symbol) {
  const element_row* r = find_row(symbol);
  return r ? r->radius : 1.0f;
}

}  // namespace glimor_atomic_table
