// Fuzz target: Vexmira's profile-file dispatcher on the refinement program's
// .prf in all its forms, the Jana2000, Rietan-2000 and Debvin profiles,
// and the reflection list text file, on a small store
// that the readers may grow; the counts they leave must fit the store.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "vexmira_store.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  auto& p = fuzz::vexmira_small_store();
  // Single-crystal files take a plot type chosen here (no user to answer the dialog).
  p.plot_f2 = (data[0] >> 1) % 3 == 0;
  p.plot_i_sinthl = (data[0] >> 1) % 3 == 1;
  p.plot_flipping = (data[0] >> 1) % 3 == 2;
  p.sort_by_x = (data[0] >> 3) & 1;
  vexmira::readers::keep_single_crystal_plot_type(true);
  const std::string path = fuzz::write_file(fuzz::scratch() / "job.prf", fuzz::as_text(data + 1, size - 1));
  p.data_file_name = path;
  if (data[0] & 1) {
    p.nb_patterns = p.nb_patterns_shown = (data[0] >> 1) % 6;
    vexmira::readers::read_reflections_file();
  } else {
    p.data_file_format = 101 + (data[0] >> 4) % 4;   // .prf, Jana2000, Rietan-2000, Debvin
    vexmira::readers::lecture_rietveld_file();
  }
  vexmira::readers::close_unit(1);
  if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.X.rows()) std::abort();
  if (p.read_ok == 1 && p.profile_plot == 1 && p.nombre_de_points(4) > p.H_ref.size()) std::abort();
  if (p.nb_excluded_regions < 0 || p.nb_excluded_regions > 100) std::abort();
  return 0;
}
