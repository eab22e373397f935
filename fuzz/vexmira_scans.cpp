// Fuzz target: Vexmira's UXD scans (one scan or every scan, formats 9 and 56)
// and 2R9 single-crystal scans (format 57) through the dispatcher, on a
// small store; a file of several 2R9 scans makes the store again, within its
// limit. The counts left must fit the store.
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
  static constexpr int formats[3] = {9, 56, 57};
  auto& p = fuzz::vexmira_small_store();
  const int format = formats[data[0] % 3];
  p.uxd_cps = data[1] & 1;
  p.sigma_arrays_on = (data[1] >> 1) & 1;
  if (p.sigma_arrays_on == 1) p.sigY.allocate(p.Max_Points, p.Max_Patterns);
  const int before = (data[1] >> 2) % 3;  // patterns held before the read
  for (int n = 1; n <= before; ++n) p.nombre_de_points(n) = 1;
  p.nb_patterns = p.nb_patterns_shown = before;
  const std::string path =
      fuzz::write_file(fuzz::scratch() / (format == 57 ? "scan.001" : "a.uxd"), fuzz::as_text(data + 2, size - 2));
  p.data_file_name = path;
  p.data_file_format = format;
  vexmira::readers::lecture_fichier();
  vexmira::readers::close_unit(1);
  if (p.nb_patterns < 0 || p.nb_patterns > p.Max_Patterns) std::abort();
  if (static_cast<long long>(p.Max_Patterns) * p.Max_Points > 64000000LL) std::abort();
  if (p.read_ok == 0 && p.keep_pattern_index == 0 && p.nb_patterns != before) std::abort();
  fuzz::abort_on_points_not_finite();
  for (int n = 1; n <= p.Max_Patterns; ++n)
    if (p.nombre_de_points(n) < 0 || p.nombre_de_points(n) > p.X.rows()) std::abort();
  if (p.read_ok == 1 && format == 56 && p.data_file_format == 56) {
    // The normalisation of what was read, when it is a multi-scan file.
    vexmira::readers::constant_time_normalization();
  }
  return 0;
}
