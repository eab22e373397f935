// sorvane_texts: fixed texts of the data reduction, generated from their tables
// (sorvane_texts_data.cpp, by tools/gen_sorvane_texts.py).
#pragma once
#include <array>
#include <string_view>
#include <vector>

namespace sorvane_texts {
// The name of each kind of reflection file (0-8), as the front end lists it.
extern const std::array<std::string_view, 9> kind_labels;
// The listing lines that describe each kind. Kind 7: its title, the prefix of
// the format line (the file's own format follows), the items line with a
// propagation vector, and without one.
extern const std::array<std::vector<std::string_view>, 9> kind_descriptions;
// The lines that explain twin laws of types 1, 2 and 3.
extern const std::array<std::vector<std::string_view>, 3> twin_type_lines;
}  // namespace sorvane_texts
