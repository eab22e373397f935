// Helpers of the molecule tests.
#pragma once
#include <string>
#include <vector>

#include "molecules/molecular_crystals.h"

// A Cartesian molecule of the given symbols and coordinates.
inline molecule cartesian(const std::vector<std::string>& symbols, const std::vector<vec3f>& xyz) {
  molecule m;
  init_molecule(m, static_cast<int>(xyz.size()));
  m.Molecule_Name = "test";
  m.Coordinates_Type = "C";
  for (std::size_t i = 0; i < xyz.size(); ++i) {
    m.AtName[i] = "A" + std::to_string(i + 1);
    m.AtSymb[i] = symbols.size() == 1 ? symbols[0] : symbols[i];
    m.I_coor[i] = xyz[i];
  }
  return m;
}

inline std::string error_text() { return std::string(molec_error_text.trimmed()); }
