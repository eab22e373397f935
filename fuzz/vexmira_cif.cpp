// Fuzz target: Vexmira's powder CIF profiles through the profile-file
// dispatcher on a small store, then the next diffractogram and the
// time-of-flight switches; the counts they leave must fit the store.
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
  p.eps = 1.0e-6f;
  const std::string path = fuzz::write_file(fuzz::scratch() / "pattern.cif", fuzz::as_text(data + 1, size - 1));
  p.data_file_name = path;
  p.data_file_format = 105;
  vexmira::readers::lecture_rietveld_file();
  auto check = [&] {
    if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
    for (int n = 1; n <= p.Max_Patterns; ++n)
      if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.X.rows()) std::abort();
    if (p.nombre_de_points(4) > p.H_ref.size() || p.npts > p.H_ref.size()) std::abort();
    if (p.nb_phases < 0 || p.nb_phases > 16) std::abort();
  };
  check();
  if (p.read_ok == 1) {
    if (data[0] & 1) {
      vexmira::readers::lecture_fichier_cif_profile();
      check();
    }
    if (data[0] & 2) {
      vexmira::readers::passage_tof_d_cif();
      check();
      vexmira::readers::passage_d_tof_cif();
      check();
    }
  }
  vexmira::readers::close_unit(1);
  return 0;
}
