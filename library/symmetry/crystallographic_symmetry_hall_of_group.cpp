// crystallographic_symmetry: the Hall symbol of a group built from operators.
#include "symmetry/crystallographic_symmetry.h"

void get_hallsymb_from_gener(space_group&, std::string*) {
  set_error(symm_error, symm_error_message, " Error in generators");
}
