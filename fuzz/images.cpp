// Fuzz target: picture files (PNG, BMP), as the drawing layer reads them.
#include <span>

#include "fuzz_input.h"
#include "kit/draw/draw.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto im = kit::draw::read_image(std::span<const std::uint8_t>(data, size));
  if (im && im->pixels.size() != static_cast<std::size_t>(im->width) * im->height) __builtin_trap();
  return 0;
}
