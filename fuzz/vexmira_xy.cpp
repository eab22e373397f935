// Fuzz target: Vexmira's free-format X,Y reader, under the names that choose
// its layouts (.dat, .int for GENERAL and IGOR, .chi), on a small store; the
// counts it leaves must fit the store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/units.h"
#include "fuzz_input.h"
#include "no_user.h"
#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    auto& p = vexmira::vexmira_params;
    p.Max_Patterns = 3;
    p.Max_Points = 8;
    p.Max_Refl = 4;
    vexmira::allocate_arrays();
    p.sigY.allocate(p.Max_Points, 1);
    p.sigma.allocate(p.Max_Patterns);
    p.raw_sigma.allocate(p.Max_Patterns);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  static const char* const names[] = {"xy.dat", "xy.int", "xy.chi", "xy.INT"};
  auto& p = vexmira::vexmira_params;
  const std::string path = fuzz::write_file(fuzz::scratch() / names[data[0] % 4],
                                            fuzz::as_text(data + 1, size - 1));
  p.data_file_name = path;
  p.nb_patterns = 1 + (data[0] >> 4) % 2;  // the slot reserved: the first or the second
  p.data_in_tof = (data[0] >> 5) & 1;
  if (vexmira::readers::reopen_unit(1, path)) {
    vexmira::readers::lecture_lignes_commentaires(1, path);
    vexmira::readers::lecture_fichier_format1();
  }
  vexmira::readers::close_unit(1);
  if (p.nb_patterns > p.Max_Patterns) std::abort();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.Max_Points) std::abort();
  p.nombre_de_points.fill(0);
  return 0;
}
