// Fuzz target: the Fortran-style formatter. The first line is the layout (as
// resource files and callers hand it in); the bytes after it choose the items.
#include <cstring>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  const std::string_view layout = fuzz::first_line(body);
  std::vector<fitem> items;
  std::vector<std::string> texts;
  texts.reserve(8);  // never moved: the items point into them
  // Each item: one byte for its kind, then its value's bytes.
  std::size_t k = 0;
  while (k < body.size() && items.size() < 8) {
    const unsigned char kind = static_cast<unsigned char>(body[k++]) % 5;
    const auto take = [&](void* to, std::size_t n) {
      std::memset(to, 0, n);
      const std::size_t m = std::min(n, body.size() - k);
      std::memcpy(to, body.data() + k, m);
      k += m;
    };
    if (kind == 0) {
      long long v;
      take(&v, sizeof v);
      items.emplace_back(v);
    } else if (kind == 1) {
      float v;
      take(&v, sizeof v);
      items.emplace_back(v);
    } else if (kind == 2) {
      double v;
      take(&v, sizeof v);
      items.emplace_back(v);
    } else if (kind == 3) {
      items.emplace_back(k < body.size() && (body[k++] & 1));
    } else {
      std::size_t n = k < body.size() ? static_cast<unsigned char>(body[k++]) % 24 : 0;
      n = std::min(n, body.size() - k);
      texts.emplace_back(body.substr(k, n));
      k += n;
      items.emplace_back(std::string_view(texts.back()));
    }
  }
  (void)format_items(layout, items);
  (void)format_free(items);
  return 0;
}
