// work_array: an allocatable array of the job, column-major and 1-based, that
// reports a failed allocation instead of stopping the program.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <type_traits>

// Element count of extents e1 x e2 x ..., each taken as max(0, e); -1 when the
// product or its size in bytes (count x width) does not fit in 63 bits.
inline std::int64_t checked_count(std::initializer_list<std::int64_t> extents, std::int64_t width) {
  std::int64_t n = 1;
  for (std::int64_t e : extents) {
    if (e < 0) e = 0;
    if (e != 0 && n > INT64_MAX / e) return -1;
    n *= e;
  }
  if (width > 0 && n > INT64_MAX / width) return -1;
  return n;
}

template <class T>
struct work_array {
  static_assert(std::is_trivially_copyable_v<T>);
  T* p = nullptr;
  std::array<std::int64_t, 4> ext{0, 0, 0, 0};
  int rank = 0;
  int lower = 1;  // lower bound of the first index (0 for VALX and SVALX)

  work_array() = default;
  work_array(const work_array&) = delete;
  work_array& operator=(const work_array&) = delete;
  work_array(work_array&& o) noexcept { *this = static_cast<work_array&&>(o); }
  work_array& operator=(work_array&& o) noexcept {
    if (this != &o) {
      release();
      p = o.p; ext = o.ext; rank = o.rank; lower = o.lower;
      o.p = nullptr; o.ext = {0, 0, 0, 0}; o.rank = 0;
    }
    return *this;
  }
  ~work_array() { release(); }

  bool allocated() const { return rank > 0; }
  std::int64_t size() const {
    if (rank == 0) return 0;
    std::int64_t n = 1;
    for (int i = 0; i < rank; ++i) n *= ext[static_cast<std::size_t>(i)];
    return n;
  }
  std::int64_t extent(int dim) const { return ext[static_cast<std::size_t>(dim - 1)]; }

  // Allocates with the given extents (each max(0, e)), every element set to
  // fill. Returns false, leaving the array unallocated, when the extents
  // overflow or the memory is not there.
  bool allocate(std::initializer_list<std::int64_t> extents, const T& fill = T{}, int lower_bound = 1) {
    release();
    const std::int64_t n = checked_count(extents, static_cast<std::int64_t>(sizeof(T)));
    if (n < 0 || static_cast<std::uint64_t>(n) * sizeof(T) > SIZE_MAX) return false;
    // calloc: fresh pages come zeroed from the system, without a pass here.
    void* mem = std::calloc(n == 0 ? 1 : static_cast<std::size_t>(n), sizeof(T));
    if (!mem) return false;
    p = static_cast<T*>(mem);
    rank = 0;
    for (std::int64_t e : extents) ext[static_cast<std::size_t>(rank++)] = e < 0 ? 0 : e;
    lower = lower_bound;
    if (!uniform_byte(fill, 0)) clear(fill);
    return true;
  }
  void release() {
    std::free(p);
    p = nullptr;
    ext = {0, 0, 0, 0};
    rank = 0;
  }
  // True when every byte of v is the same; that byte in b.
  static bool uniform_byte(const T& v, unsigned char b) {
    const unsigned char* c = reinterpret_cast<const unsigned char*>(&v);
    for (std::size_t i = 0; i < sizeof(T); ++i)
      if (c[i] != b) return false;
    return true;
  }
  // Every element set to v (zeros and blank texts by one memset).
  void clear(const T& v = T{}) {
    const std::int64_t n = size();
    if (n == 0) return;
    const unsigned char first = *reinterpret_cast<const unsigned char*>(&v);
    if (uniform_byte(v, first)) {
      std::memset(static_cast<void*>(p), first, static_cast<std::size_t>(n) * sizeof(T));
    } else {
      for (std::int64_t i = 0; i < n; ++i) p[i] = v;
    }
  }

  T& operator()(std::int64_t i) const {
    assert(rank >= 1 && i >= lower && i - lower < ext[0]);
    return p[i - lower];
  }
  T& operator()(std::int64_t i, std::int64_t j) const {
    assert(rank >= 2 && i >= lower && i - lower < ext[0] && j >= 1 && j <= ext[1]);
    return p[(i - lower) + ext[0] * (j - 1)];
  }
  T& operator()(std::int64_t i, std::int64_t j, std::int64_t k) const {
    assert(rank >= 3 && i >= lower && i - lower < ext[0] && j >= 1 && j <= ext[1] && k >= 1 && k <= ext[2]);
    return p[(i - lower) + ext[0] * ((j - 1) + ext[1] * (k - 1))];
  }
  T& operator()(std::int64_t i, std::int64_t j, std::int64_t k, std::int64_t l) const {
    assert(rank >= 4 && i >= lower && i - lower < ext[0] && j >= 1 && j <= ext[1] && k >= 1 && k <= ext[2] &&
           l >= 1 && l <= ext[3]);
    return p[(i - lower) + ext[0] * ((j - 1) + ext[1] * ((k - 1) + ext[2] * (l - 1)))];
  }
  T* data() const { return p; }
};
