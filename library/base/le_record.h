// le_record: reading the fixed records the suite stores, value after value,
// little-endian whatever the host (the binary map file, the atom records).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/fixed_text.h"

// Reads 32-bit values and fixed texts from p in order; the caller has checked
// that the record holds them.
struct le_reader {
  const unsigned char* p;
  std::size_t at = 0;

  std::uint32_t u32() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(p[at++]) << (8 * k);
    return v;
  }
  int i32() { return static_cast<int>(u32()); }
  float f32() {
    const std::uint32_t b = u32();
    float v;
    std::memcpy(&v, &b, 4);
    return v;
  }
  template <std::size_t N>
  void txt(text<N>& t) {
    std::memcpy(t.data(), p + at, N);
    at += N;
  }
};
