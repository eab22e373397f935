// views: column-major vector and matrix views with an extent and a stride per
// dimension, so that sections of larger arrays pass without copying.
//
// Indexing convention of the whole library: views and the small fixed types of
// small_matrix.h index from 1, as the numerical procedures are written (v(1) is
// the first element, m(i, j) row i column j). Positions that procedures return
// as values are 1-based too, 0 meaning "none". Raw storage ([] and data()) is
// 0-based.
#pragma once
#include <cassert>
#include <cstddef>
#include <type_traits>
#include <vector>

template <class T>
struct vec_view {
  T* p = nullptr;
  int n = 0;       // extent
  int stride = 1;  // element stride

  constexpr vec_view() = default;
  constexpr vec_view(T* data, int extent, int s = 1) : p(data), n(extent), stride(s) {}
  template <class U, class = std::enable_if_t<std::is_same_v<std::remove_const_t<T>, U>>>
  vec_view(std::vector<U>& v) : p(v.data()), n(static_cast<int>(v.size())), stride(1) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_same_v<std::remove_const_t<T>, U> && std::is_const_v<T>>>
  vec_view(const std::vector<U>& v) : p(v.data()), n(static_cast<int>(v.size())), stride(1) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  constexpr vec_view(const vec_view<U>& o) : p(o.p), n(o.n), stride(o.stride) {}  // NOLINT: to const

  constexpr int size() const { return n; }
  constexpr T& operator()(int i) const {
    assert(i >= 1 && i <= n);
    return p[static_cast<std::ptrdiff_t>(i - 1) * stride];
  }
  // Elements first .. last (1-based, inclusive), as a view on the same storage.
  constexpr vec_view section(int first, int last) const {
    return vec_view(p + static_cast<std::ptrdiff_t>(first - 1) * stride, last >= first ? last - first + 1 : 0, stride);
  }
};

template <class T>
struct mat_view {
  T* p = nullptr;
  int rows = 0, cols = 0;
  int s1 = 1, s2 = 0;  // strides of the first (row) and second (column) index

  constexpr mat_view() = default;
  // Contiguous column-major storage with leading dimension ld (>= rows).
  constexpr mat_view(T* data, int r, int c, int ld = -1) : p(data), rows(r), cols(c), s1(1), s2(ld < 0 ? r : ld) {}
  constexpr mat_view(T* data, int r, int c, int stride1, int stride2)
      : p(data), rows(r), cols(c), s1(stride1), s2(stride2) {}
  template <class U, class = std::enable_if_t<std::is_same_v<const U, T>>>
  constexpr mat_view(const mat_view<U>& o) : p(o.p), rows(o.rows), cols(o.cols), s1(o.s1), s2(o.s2) {}  // NOLINT

  constexpr T& operator()(int i, int j) const {
    assert(i >= 1 && i <= rows && j >= 1 && j <= cols);
    return p[static_cast<std::ptrdiff_t>(i - 1) * s1 + static_cast<std::ptrdiff_t>(j - 1) * s2];
  }
  constexpr vec_view<T> column(int j) const { return vec_view<T>(p + static_cast<std::ptrdiff_t>(j - 1) * s2, rows, s1); }
  constexpr vec_view<T> row(int i) const { return vec_view<T>(p + static_cast<std::ptrdiff_t>(i - 1) * s1, cols, s2); }
  // Rows r1..r2 and columns c1..c2 (1-based, inclusive).
  constexpr mat_view block(int r1, int r2, int c1, int c2) const {
    return mat_view(p + static_cast<std::ptrdiff_t>(r1 - 1) * s1 + static_cast<std::ptrdiff_t>(c1 - 1) * s2,
                    r2 - r1 + 1, c2 - c1 + 1, s1, s2);
  }
  constexpr mat_view transposed() const { return mat_view(p, cols, rows, s2, s1); }
};

// An owning column-major matrix, for work arrays and results.
template <class T>
struct matrix {
  int rows = 0, cols = 0;
  std::vector<T> a;

  matrix() = default;
  matrix(int r, int c, T fill = T{}) : rows(r), cols(c), a(static_cast<std::size_t>(r) * c, fill) {}
  T& operator()(int i, int j) { return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * rows]; }
  const T& operator()(int i, int j) const {
    return a[static_cast<std::size_t>(i - 1) + static_cast<std::size_t>(j - 1) * rows];
  }
  mat_view<T> view() { return mat_view<T>(a.data(), rows, cols); }
  mat_view<const T> view() const { return mat_view<const T>(a.data(), rows, cols); }
  operator mat_view<T>() { return view(); }              // NOLINT
  operator mat_view<const T>() const { return view(); }  // NOLINT
};
