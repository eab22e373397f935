// Fuzz target: Vexmira's data-file dispatcher on the instrument-code, GSAS
// and vendor formats, on a small store; the counts the readers leave must fit
// the store, and a read that succeeds must hold finite points.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "vexmira_store.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/vexmira_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  struct kind {
    int format;
    const char* name;
  };
  static constexpr kind kinds[] = {
      {2, "a.dat"}, {3, "a.dat"}, {4, "a.j5e"}, {5, "a.dat"}, {6, "a.dat"}, {7, "a.dat"},
      {8, "a.dat"}, {10, "a.dat"}, {11, "a.gss"}, {14, "a.dat"}, {12, "a.cpi"}, {13, "a.udf"},
      {13, "a.jcp"}, {13, "a.csv"}, {13, "a.xrdml"}, {13, "scans"}, {15, "a.txt"}, {15, "a.asc"},
  };
  constexpr std::size_t count = sizeof kinds / sizeof kinds[0];
  auto& p = fuzz::vexmira_small_store();
  const kind& k = kinds[data[0] % count];
  p.sigma_arrays_on = (data[1] & 1) ? 1 : 0;
  if (p.sigma_arrays_on == 1) p.sigY.allocate(p.Max_Points, p.Max_Patterns);
  p.gsas_kind = (data[1] >> 1) % 3 - 1;
  p.data_in_tof = (data[1] >> 3) & 1;
  const int before = (data[1] >> 4) % 3;  // patterns held before the read
  for (int n = 1; n <= before; ++n) p.nombre_de_points(n) = 1;
  p.nb_patterns = p.nb_patterns_shown = before;
  const std::string path = fuzz::write_file(fuzz::scratch() / k.name, fuzz::as_text(data + 2, size - 2));
  p.data_file_name = path;
  p.data_file_format = k.format;
  vexmira::readers::lecture_fichier();
  vexmira::readers::close_unit(1);
  if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
  if (p.read_ok == 0 && p.nb_patterns != before) std::abort();
  fuzz::abort_on_points_not_finite();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.X.rows()) std::abort();
  return 0;
}
