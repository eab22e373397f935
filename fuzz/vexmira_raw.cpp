// Fuzz target: Vexmira's raw detector readers (formats 51 to 55) and its
// microstructure files (201 to 204, in either plot kind). The
// single-detector and microstructure files go through their dispatchers on
// the small store; the
// multi-detector readers read unit 1 into a store of 75 patterns of 8
// points, so that their cuts at the store's edges are reached. The counts
// they leave must fit the store, and a data file read through the
// dispatcher must hold finite points.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "vexmira_store.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace rd = vexmira::readers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static constexpr int formats[] = {51, 52, 53, 54, 55, 201, 202, 203, 204};
  const int format = formats[data[0] % 9];
  auto& p = fuzz::vexmira_small_store();
  const std::string path = fuzz::write_file(fuzz::scratch() / "raw.dat", fuzz::as_text(data + 1, size - 1));
  p.data_file_name = path;
  p.data_file_format = format;
  if (format > 200) {
    p.ass_plot = (data[0] >> 4) & 1;
    p.whp_plot = 1 - p.ass_plot;
    rd::lecture_mic_file();
    rd::close_unit(1);
    if (p.read_ok == 0 && p.nb_patterns != 0) std::abort();
  } else if (format >= 54) {
    rd::lecture_fichier();
    rd::close_unit(1);
    if (p.read_ok == 0 && p.nb_patterns != 0) std::abort();
    fuzz::abort_on_points_not_finite();
  } else {
    vexmira::deallocate_arrays();
    p.Max_Patterns = 75;
    vexmira::allocate_arrays();
    p.sigY.allocate(p.Max_Points, 1);
    p.sigma.allocate(p.Max_Patterns);
    p.raw_sigma.allocate(p.Max_Patterns);
    if (!rd::reopen_unit(1, path)) return 0;
    p.read_ok = 1;
    int counters = 50;
    if (format == 51) rd::data_esrf_multi_analysers();
    else if (format == 52) rd::read_8r5(counters);
    else rd::read_qkd();
    rd::close_unit(1);
    if (counters != 50 && counters != 20) std::abort();
  }
  if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.X.rows()) std::abort();
  return 0;
}
