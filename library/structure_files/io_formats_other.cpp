// io_formats: the SHELX branch of the reading front.
#include "structure_files/io_formats.h"

void readn_set_xtal_shx(std::span<const file_line>, int, crystal_cell&, space_group&, atom_list& atoms) {
  atoms.natoms = 0;
  set_error(err_form, err_form_mess, " SHELX files cannot be read by this version of the library");
}
