// Fuzz target: the files Plinnar's export reads besides its condensed listing:
// the full listing read for the cell summary ("out") and the background
// points ("background"). The first line selects the reader.
#include <cstdint>
#include <string>

#include "base/paths.h"
#include "fuzz_input.h"
#include "indexing/trial/plinnar_export.h"
#include "indexing/trial/plinnar_window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text = fuzz::as_text(data, size);
  const std::string kind(fuzz::first_line(text));
  if (kind == "out") {
    bool complete = false;
    for (const auto& r : plinnar::read_out_lines(split_lines(text), complete))
      (void)plinnar::summary_line(r, kit::os::date_time{2026, 1, 2, 3, 4, 5, 0});
  } else if (kind == "background") {
    plinnar::plinnar_front_end fe;
    fe.exports.interactive = false;
    fe.exports.box = [](std::string_view, std::string_view) {};
    plinnar::plinnar_run run;
    run.in.path = (fuzz::scratch() / "run.inp").string();
    fuzz::write_file(fuzz::scratch() / "run_background.xy", text);
    run.dd.n_points = run.dd.n_peaks_read = 2;
    run.dd.pos_input[1] = 10, run.dd.pos_input[2] = 20;
    if (plinnar::get_background_points(fe, run)) {
      plinnar::pcr_content c;
      c.has_intensities = fe.exports.has_intensities;
      c.n_points = static_cast<int>(fe.exports.background_x.size());
      c.background_x = fe.exports.background_x.data();
      c.background_y = fe.exports.background_y.data();
      (void)plinnar::fichier_pcr_text(c);
    }
  }
  return 0;
}
