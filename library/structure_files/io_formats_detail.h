// io_formats: services shared by the CIF and SHELX assemblies.
#pragma once
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace io_formats_detail {
// The number of distinct images of the point under the group's operators;
// images within 5e-4 on every axis are one (coordinates written with four
// decimals land on their special positions).
int site_multiplicity(const vec3f& x, const space_group& g);
// The group of a list of operator texts (the identity included or not): the
// operators that generate it, then set_spacegroup in mode "GEN". False with
// the symmetry module's message.
bool group_from_operators(const std::vector<std::string>& ops, space_group& g);
}  // namespace io_formats_detail
