// Fuzz target: Spagorn's control file (four-letter keywords that preset the
// dialog), applied to a fresh program state.
#include <cstdint>

#include "base/paths.h"
#include "fuzz_input.h"
#include "sg_check/spagorn_param.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  spagorn_param::program_state st;
  spagorn_param::read_control_lines(split_lines(fuzz::as_text(data, size)), "job.zkf", st);
  return 0;
}
