// Fuzz target: the workbench's reader of Fourier control files (lee_datos),
// then its writer on the job read. Boxes the reader shows are answered at once.
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "no_user.h"
#include "kit/gui/backend.h"
#include "map_workbench/dunsolo_operations.h"

const kit::res::embedded& dunsolo_resources();

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    return kit::gui::start(dunsolo_resources());
  }();
  if (!ready) return 0;
  std::istringstream in{std::string(fuzz::as_text(data, size))};
  dunsolo::job = dunsolo::job_state{};
  dunsolo::lee_datos(in, "fuzz.inp");
  (void)dunsolo::control_lines(dunsolo::job);
  return 0;
}
