// Fuzz target: the workbench's text maps entered as the program opens them:
// the input is named as a text map (".map") and as an ASCII map (".asc"), each
// converted into the binary map of its name and loaded by the program's own
// steps (prep_plotting) on the kit's model back end, its boxes answered at
// once; a map loaded is drawn as the plot window draws it. A refusal leaves
// no map; a map loaded is whole and finite, so no level is NaN.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "no_user.h"

const kit::res::embedded& dunsolo_resources();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    return kit::gui::start(dunsolo_resources());
  }();
  if (!ready) return 0;
  using namespace dunsolo;
  for (const int kind : {3, 2}) {
    const std::string name = kind == 3 ? "fuzz.map" : "fuzz.asc";
    fuzz::write_file(fuzz::scratch() / name, fuzz::as_text(data, size));
    init_var_prog();
    init_var_graf();
    maps.map_loaded = false;
    job.work_dir = fuzz::scratch().string();
    job.asc_name = name;
    job.file_kind = kind;
    prep_plotting();
    if (job.job_error != 0) {
      if (maps.map_loaded) __builtin_trap();  // refused, yet a map in its place
      continue;
    }
    if (!maps.map_loaded) continue;
    const auto [nx, ny, nz] = maps.ngrid;
    if (maps.rho.size() != static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) * static_cast<std::size_t>(nz))
      __builtin_trap();
    for (float v : maps.rho)
      if (!std::isfinite(v)) __builtin_trap();
    plot.plot_bmp = kit::draw::bitmap_create(160, 120);
    draw_plot_pg();
    kit::draw::bitmap_destroy(plot.plot_bmp);
  }
  return 0;
}
