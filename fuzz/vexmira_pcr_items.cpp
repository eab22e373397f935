// Fuzz target: the cell, first wavelength and space-group symbol that Vexmira's
// crystallographic tools take from a refinement control file opened for
// editing. The group number must stay a group's number (0 when not
// recognised) and the cell and wavelength finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "no_user.h"
#include "kit/gui/backend.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static const bool ready = (kit::gui::install_backend(&user), true);
  (void)ready;
  namespace ct = vexmira::cryst_tools;
  const std::string path = fuzz::write_file(fuzz::scratch() / "job.pcr", fuzz::as_text(data, size));
  ct::reset_cryst_tools();
  for (int i = 1; i <= 6; ++i) ct::current_cell(i) = i <= 3 ? 10.0f : 90.0f;
  for (const char* key : {"CELL", "WAVE", "SPACE_GROUP"}) ct::read_pcr_file(path, key);
  const auto& m = ct::hkl_gen_module;
  if (m.hkl_group_number < 0 || m.hkl_group_number > 230) std::abort();
  if (m.hkl_group_number != m.hkl_space_group.number) std::abort();
  for (int i = 1; i <= 3; ++i)
    if (!std::isfinite(m.hkl_cell_lengths(i)) || !std::isfinite(m.hkl_cell_angles(i))) std::abort();
  if (!std::isfinite(m.hkl_wavelength)) std::abort();
  return 0;
}
