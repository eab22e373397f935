// Fuzz target: Vexmira's settings file (vexmira.set): every section with its
// field counts, colours, plot lines, fonts, program lists and file kinds.
#include <cstdint>

#include "fuzz_input.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = [] {
    auto& p = vexmira::vexmira_params;
    p.Max_Patterns = 6;
    p.Max_Points = 10;
    p.Max_Refl = 4;
    vexmira::allocate_arrays();
    p.vexmira_directory = fuzz::scratch().string();
    return true;
  }();
  (void)ready;
  vexmira::vexmira_params.settings_file = fuzz::write_file(fuzz::scratch() / "vexmira.set", fuzz::as_text(data, size));
  kit::rw::reset();   // the fonts each reading creates
  vexmira::read_vexmira_set(0);
  return 0;
}
