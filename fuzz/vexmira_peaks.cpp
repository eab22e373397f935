// Fuzz target: Vexmira's automatic peak and background search on points as a
// file may give them (any reals, X not always increasing, NaN and infinities),
// with the thresholds, passes and kind of peaks taken from the first bytes.
// The lists it returns must fit the points searched.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "plotter_classic/treatment/peak_search.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  namespace ps = vexmira::peak_search;
  if (size < 4) return 0;
  ps::parameters p;
  p.peak_kind = 1 + data[0] % 4;
  p.nb_iterations_smoothing = data[1] % 11;
  p.peak_threshold = static_cast<float>(data[2]) / 255.0f;
  p.background_threshold = static_cast<float>(data[3]) / 255.0f;
  const bool background_only = (data[0] & 0x80) != 0;
  std::vector<float> x, y;
  for (std::size_t at = 4; at + 8 <= size && x.size() < 4096; at += 8) {
    float a = 0, b = 0;
    std::memcpy(&a, data + at, 4);
    std::memcpy(&b, data + at + 4, 4);
    x.push_back(a);
    y.push_back(b);
  }
  const int n = static_cast<int>(x.size());
  const ps::result r = ps::search(x.data(), y.data(), n, p, background_only);
  const auto nb_max = static_cast<std::size_t>(n > 0 ? static_cast<int>(__builtin_sqrtf(static_cast<float>(n))) : 0);
  if (r.bx.size() > nb_max || r.bx.size() != r.by.size()) std::abort();
  if (r.position.size() > static_cast<std::size_t>(n) || r.position.size() != r.intensity.size() ||
      r.position.size() != r.background.size())
    std::abort();
  return 0;
}
