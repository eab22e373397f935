/*
 * Checks that views and small matrices index from one over column-major storage, and that views
 * taken from one another share a single array.
 */
#include "base/views.h"

#include <gtest/gtest.h>

#include "base/small_matrix.h"

TEST(views, strided_sections_index_from_one) {
  std::vector<float> a = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 3 x 4, column-major
  mat_view<float> m(a.data(), 3, 4);
  EXPECT_EQ(m(1, 1), 1);
  EXPECT_EQ(m(3, 1), 3);
  EXPECT_EQ(m(1, 2), 4);
  EXPECT_EQ(m(2, 4), 11);
  auto r2 = m.row(2);
  EXPECT_EQ(r2.size(), 4);
  EXPECT_EQ(r2(3), 8);
  auto c3 = m.column(3);
  EXPECT_EQ(c3(3), 9);
  auto b = m.block(2, 3, 2, 4);  // a section of the larger array, no copy
  EXPECT_EQ(b.rows, 2);
  EXPECT_EQ(b.cols, 3);
  // Block element (1, 1) is m(2, 2), at offset (2 - 1) + (2 - 1) * 3 = 4 in a.
  EXPECT_EQ(b(1, 1), 5);
  EXPECT_EQ(b(2, 3), 12);
  b(1, 1) = 50;
  EXPECT_EQ(a[4], 50);
  auto t = m.transposed();
  EXPECT_EQ(t(4, 2), 11);
  vec_view<const float> cv = r2;
  // Element 1 of the section is r2(2), the a[4] written through b.
  EXPECT_EQ(cv.section(2, 3)(1), 50);
}

TEST(views, small_matrices_are_column_major) {
  mat3d m = mat3d::from_rows({1, 2, 3, 4, 5, 6, 7, 8, 10});
  EXPECT_EQ(m(1, 2), 2);
  EXPECT_EQ(m.a[1], 4);  // second element of the first column
  vec3d v{{1, 0, 0}};
  // Multiplying by the first unit vector picks out the first column: 1, 4, 7.
  EXPECT_EQ((m * v)(2), 4);
  EXPECT_EQ((mat3d::identity() * m), m);
  EXPECT_EQ(m.transposed()(2, 1), 2);
  EXPECT_EQ(m.view()(3, 3), 10);
  matrix<int> w(2, 3, 7);
  w(2, 3) = 1;
  EXPECT_EQ(w.view()(2, 3), 1);
}
