// Fuzz target: resource texts (.kres), as the resource compiler reads them.
#include <string>

#include "fuzz_input.h"
#include "kit/gui/resources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kit::res::bundle b;
  std::string error;
  (void)kit::res::parse(fuzz::as_text(data, size), "fuzz.kres", b, error);
  return 0;
}
