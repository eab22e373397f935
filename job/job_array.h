// job_array: the fixed tables of the refinement job, indexed from 1 as the
// control file counts patterns, phases, atoms and value slots.
#pragma once
#include <array>
#include <cassert>
#include <cstddef>

// N elements addressed as a(1) .. a(N); the raw storage a.a is 0-based.
template <class T, int N>
struct job_array {
  std::array<T, N> a{};

  static constexpr int size() { return N; }
  constexpr T& operator()(int i) {
    assert(i >= 1 && i <= N);
    return a[static_cast<std::size_t>(i - 1)];
  }
  constexpr const T& operator()(int i) const {
    assert(i >= 1 && i <= N);
    return a[static_cast<std::size_t>(i - 1)];
  }
  constexpr void fill(const T& v) { a.fill(v); }
  constexpr auto begin() { return a.begin(); }
  constexpr auto end() { return a.end(); }
  constexpr auto begin() const { return a.begin(); }
  constexpr auto end() const { return a.end(); }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  friend constexpr bool operator==(const job_array&, const job_array&) = default;
};

// A table indexed from a lower bound L (0 for the propagation-vector flags).
template <class T, int L, int U>
struct job_array_from {
  std::array<T, U - L + 1> a{};

  constexpr T& operator()(int i) {
    assert(i >= L && i <= U);
    return a[static_cast<std::size_t>(i - L)];
  }
  constexpr const T& operator()(int i) const {
    assert(i >= L && i <= U);
    return a[static_cast<std::size_t>(i - L)];
  }
  constexpr void fill(const T& v) { a.fill(v); }
  friend constexpr bool operator==(const job_array_from&, const job_array_from&) = default;
};
