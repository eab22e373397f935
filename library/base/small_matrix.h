// small_matrix: fixed 3-vectors and 3x3 matrices in single and double precision
// (and integer), column-major, 1-based element access as in views.h.
#pragma once
#include <array>
#include <cstddef>

#include "base/views.h"  // vec_view, mat_view: passing the small types to general procedures

// Small value types whose elements live in a std::array inside the object, zero-filled by default,
// so a copy shares nothing with its source. Code reaches elements by 1-based operator(), by
// 0-based operator[] on vec3, or through data(), which points into the object and is good only
// while it lives. The matrix product and transposed() go through operator(), which leaves the
// column-major layout to the accessors, identity() and from_rows().
template <class T>
struct vec3 {
  std::array<T, 3> v{};

  constexpr T& operator()(int i) { return v[static_cast<std::size_t>(i - 1)]; }
  constexpr const T& operator()(int i) const { return v[static_cast<std::size_t>(i - 1)]; }
  constexpr T& operator[](std::size_t i) { return v[i]; }
  constexpr const T& operator[](std::size_t i) const { return v[i]; }
  T* data() { return v.data(); }
  const T* data() const { return v.data(); }
  vec_view<T> view() { return vec_view<T>(v.data(), 3); }
  vec_view<const T> view() const { return vec_view<const T>(v.data(), 3); }

  // Exact element comparison with no tolerance: for real T a NaN makes a vector unequal even to
  // itself, while 0.0 equals -0.0.
  friend constexpr bool operator==(const vec3& a, const vec3& b) { return a.v == b.v; }
  friend constexpr vec3 operator+(const vec3& a, const vec3& b) { return {{a[0] + b[0], a[1] + b[1], a[2] + b[2]}}; }
  friend constexpr vec3 operator-(const vec3& a, const vec3& b) { return {{a[0] - b[0], a[1] - b[1], a[2] - b[2]}}; }
  friend constexpr vec3 operator-(const vec3& a) { return {{-a[0], -a[1], -a[2]}}; }
  friend constexpr vec3 operator*(T s, const vec3& a) { return {{s * a[0], s * a[1], s * a[2]}}; }
  friend constexpr vec3 operator*(const vec3& a, T s) { return {{a[0] * s, a[1] * s, a[2] * s}}; }
};

template <class T>
struct mat3 {
  std::array<T, 9> a{};  // column-major: (i, j) at a[(i-1) + 3*(j-1)]

  static constexpr mat3 identity() {
    mat3 m;
    m.a[0] = m.a[4] = m.a[8] = T(1);
    return m;
  }
  // From rows written as one reads them: {a11, a12, a13, a21, ...}.
  static constexpr mat3 from_rows(const std::array<T, 9>& r) {
    mat3 m;
    // Here i and j count from 0. The input runs along rows and the storage down columns, so a12,
    // at r[1], goes to a[3].
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m.a[static_cast<std::size_t>(i + 3 * j)] = r[static_cast<std::size_t>(3 * i + j)];
    return m;
  }

  // Both indices must be 1 to 3 and are not checked. Element (2, 3) is at 1 + 3 * 2 = 7.
  constexpr T& operator()(int i, int j) { return a[static_cast<std::size_t>((i - 1) + 3 * (j - 1))]; }
  constexpr const T& operator()(int i, int j) const { return a[static_cast<std::size_t>((i - 1) + 3 * (j - 1))]; }
  T* data() { return a.data(); }
  const T* data() const { return a.data(); }
  mat_view<T> view() { return mat_view<T>(a.data(), 3, 3); }
  mat_view<const T> view() const { return mat_view<const T>(a.data(), 3, 3); }

  friend constexpr bool operator==(const mat3& x, const mat3& y) { return x.a == y.a; }
  friend constexpr mat3 operator*(const mat3& x, const mat3& y) {
    // The result is built apart from the operands, so m = m * m still reads the old elements
    // throughout.
    mat3 r;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        T s = T(0);
        for (int k = 1; k <= 3; ++k) s += x(i, k) * y(k, j);
        r(i, j) = s;
      }
    return r;
  }
  friend constexpr vec3<T> operator*(const mat3& x, const vec3<T>& v) {
    vec3<T> r;
    for (int i = 1; i <= 3; ++i) r(i) = x(i, 1) * v(1) + x(i, 2) * v(2) + x(i, 3) * v(3);
    return r;
  }
  constexpr mat3 transposed() const {
    mat3 r;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) r(i, j) = (*this)(j, i);
    return r;
  }
};

using vec3f = vec3<float>;
using vec3d = vec3<double>;
using vec3i = vec3<int>;
using mat3f = mat3<float>;
using mat3d = mat3<double>;
using mat3i = mat3<int>;
