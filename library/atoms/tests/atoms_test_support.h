// Small helpers of the atoms tests: groups by symbol, cells, atoms and the
// capture of what a routine writes on a unit.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atoms/atom_module.h"
#include "base/units.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"

namespace atoms_test {

inline std::unique_ptr<space_group> group(std::string_view symbol) {
  auto g = std::make_unique<space_group>();
  set_spacegroup(symbol, *g);
  EXPECT_FALSE(symm_error) << symbol << ": " << symm_error_message.str();
  return g;
}

inline crystal_cell cell(float a, float b, float c, float al = 90, float be = 90, float ga = 90,
                         std::optional<char> frame = std::nullopt) {
  crystal_cell k;
  set_crystal_cell(vec3f{{a, b, c}}, vec3f{{al, be, ga}}, k, frame);
  EXPECT_FALSE(crys_error) << crys_error_message.str();
  return k;
}

inline atom_type atom(std::string_view label, float x, float y, float z, float occ = 1.0f) {
  atom_type a;
  a.label = label;
  a.x = vec3f{{x, y, z}};
  a.occ = occ;
  return a;
}

inline atom_list list_of(const std::vector<atom_type>& atoms) {
  atom_list l;
  allocate_atom_list(static_cast<int>(atoms.size()), l);
  for (std::size_t i = 0; i < atoms.size(); ++i) l.atom[i] = atoms[i];
  return l;
}

// What fn writes on a file unit, as the lines of the file (each without "\n").
template <class Fn>
std::vector<std::string> lines_written(Fn fn) {
  // One file per test process: CTest runs the cases of this program side by side.
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string path = ::testing::TempDir() + "atoms_" + (info ? info->name() : "listing") + "_" +
                           std::to_string(::getpid()) + ".txt";
  const int unit = 41;
  EXPECT_TRUE(unit_open(unit, path, unit_mode::write));
  fn(unit);
  unit_close(unit);
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  std::remove(path.c_str());
  return lines;
}

}  // namespace atoms_test
