// Fuzz target: Vexmira's plot description reader (plot file and template
// mode) and plot-list reader on a small store; the counts they leave must
// fit the store, and a plot file read whole is written again.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "no_user.h"
#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/export/export.h"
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
    p.sigY.allocate(p.Max_Points, p.Max_Patterns);
    p.sigma.allocate(p.Max_Patterns);
    p.raw_sigma.allocate(p.Max_Patterns);
    return true;
  }();
  (void)ready;
  if (size == 0) return 0;
  auto& p = vexmira::vexmira_params;
  const std::string path = fuzz::write_file(fuzz::scratch() / "plot.vzf", fuzz::as_text(data + 1, size - 1));
  p.plot_file_name = path;
  p.template_file_name = path;
  p.nb_patterns = 0;
  p.working_directory = "";
  switch (data[0] % 3) {
    case 0: vexmira::exports::lecture_fichier_vzf("VZF"); break;
    case 1: vexmira::exports::lecture_fichier_vzf("TPL"); break;
    default: vexmira::exports::lecture_fichier_vmzr(); break;
  }
  if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
  if (p.nb_excluded_regions > p.angle_min_zone_exclue.size()) std::abort();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.Max_Points) std::abort();
  if (p.read_ok == 1 && data[0] % 3 == 0) (void)vexmira::exports::vzf_text(false);
  p.nombre_de_points.fill(0);
  p.nb_excluded_regions = 0;
  return 0;
}
