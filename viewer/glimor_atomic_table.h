// glimor_atomic_table: the default colour and drawing radius of the 86
// elements hydrogen to radon, by their exact two-character symbol ("Fe" or
// "FE", "O " with its blank). No trimming and no case folding: any other
// text gets grey (0.5, 0.5, 0.5, 1) and radius 1.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace glimor_atomic_table {

struct element_row {
  const char* form1;  // "H " or "Fe"
  const char* form2;  // "" or "FE"
  float red, green, blue, radius;
};
// The rows in atomic-number order (glimor_atomic_table_data.cpp, written by
// tools/gen_vistalon_elements.py).
std::span<const element_row> element_rows();

// symbol: its first two characters count (a shorter text is blank-padded).
std::array<float, 4> get_color_from_symbol(std::string_view symbol);
float get_radius_from_symbol(std::string_view symbol);

}  // namespace glimor_atomic_table
