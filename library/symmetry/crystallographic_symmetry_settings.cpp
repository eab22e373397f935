// crystallographic_symmetry: changes of setting and t-subgroups.
#include "symmetry/crystallographic_symmetry.h"

void setting_change(std::string_view, std::string_view, space_group&, text<35>& first, text<35>& second) {
  init_err_symm();
  first.clear();
  second.clear();
  set_error(symm_error, symm_error_message, " Setting change not available");
}

void similar_transf_sg(const mat3f&, const vec3f&, const space_group&, space_group&, std::string_view,
                       std::string_view) {
  set_error(symm_error, symm_error_message, " Change of basis not available");
}

void get_t_subgroups(const space_group&, std::span<space_group>, int& count) { count = 0; }
