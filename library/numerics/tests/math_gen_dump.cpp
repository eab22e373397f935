// Writes n, x and bessj(n, x) for n = 0..10 and x = -50..50 (step 0.1) to the
// file MATH_GEN_DUMP, for the scipy oracle oracle_math_gen.py.
#include <cstdio>
#include <cstdlib>

#include "numerics/math_gen.h"

int main() {
  const char* path = std::getenv("MATH_GEN_DUMP");
  if (path == nullptr) {
    std::fprintf(stderr, "usage: MATH_GEN_DUMP=FILE math_gen_dump\n");
    return 2;
  }
  std::FILE* f = std::fopen(path, "w");
  if (f == nullptr) return 1;
  for (int n = 0; n <= 10; ++n)
    for (int k = -500; k <= 500; ++k) {
      const float x = static_cast<float>(k) * 0.1f;
      std::fprintf(f, "%d %.9g %.9g\n", n, static_cast<double>(x), static_cast<double>(bessj(n, x)));
    }
  return std::fclose(f) == 0 ? 0 : 1;
}
