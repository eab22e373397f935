// The pattern extent of the work arrays: slices kept, moved down or dropped,
// Y's two slices, the byte counter, and the refusals.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/quorvel_params.h"

namespace {

// The two lengths differ, so an array sized by R and one sized by P cannot pass for each other in
// the loops or in the byte sums below.
constexpr std::int64_t R = 5, P = 7;

void fresh(int npatt) {
  deallocate_all();
  job.dims = job_dimensions{static_cast<int>(P), static_cast<int>(R), 3, 4};
  job.NPATT = npatt;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  // Every element tells its array, its position and its pattern.
  job_work_arrays& w = job.w;
  for (int p = 1; p <= npatt; ++p)
    for (int i = 1; i <= R; ++i) {
      // Pattern 2, position 3 gets 203 here, 2003 in IHKL, "2/3" in the text array and 20036 in
      // column 6 of REFS, so a slice that lands in the wrong place shows which pattern it came
      // from.
      w.FOBS(i, p) = 100.0f * static_cast<float>(p) + static_cast<float>(i);
      w.IHKL(i, p) = 1000 * p + i;
      w.extraSXinfo(i, p) = std::to_string(p) + "/" + std::to_string(i);
      for (int c = 1; c <= 6; ++c) w.REFS(i, c, p) = static_cast<float>(10000 * p + 10 * i + c);
    }
  // Y is filled up to its own extent, not npatt: with one pattern it already has two slices.
  for (int p = 1; p <= static_cast<int>(w.Y.extent(2)); ++p)
    for (int i = 1; i <= P; ++i) w.Y(i, p) = static_cast<float>(100 * p + i);
  for (int p = 1; p <= npatt; ++p)
    for (int i = 1; i <= P; ++i) w.IWW(i, p) = 100 * p + i;
}

// The former pattern of each slice after the change.
void expect_slices(const std::vector<int>& from, const std::vector<int>& y_from) {
  job_work_arrays& w = job.w;
  ASSERT_EQ(w.FOBS.extent(2), static_cast<std::int64_t>(from.size()));
  ASSERT_EQ(w.REFS.extent(3), static_cast<std::int64_t>(from.size()));
  ASSERT_EQ(w.Y.extent(2), static_cast<std::int64_t>(y_from.size()));
  // Entry s of from describes slice s + 1. After pattern 2 of 3 is removed the list is {1, 3}:
  // slice 1 must still hold the 100s and slice 2 must now hold the 300s.
  for (std::size_t s = 0; s < from.size(); ++s) {
    const int p = from[s], j = static_cast<int>(s) + 1;
    if (p == 0) continue;  // a new slice: not filled
    for (int i = 1; i <= R; ++i) {
      EXPECT_EQ(w.FOBS(i, j), 100.0f * static_cast<float>(p) + static_cast<float>(i)) << j;
      EXPECT_EQ(w.IHKL(i, j), 1000 * p + i);
      EXPECT_EQ(w.extraSXinfo(i, j).trimmed(), std::to_string(p) + "/" + std::to_string(i));
      EXPECT_EQ(w.REFS(i, 6, j), static_cast<float>(10000 * p + 10 * i + 6));
    }
    for (int i = 1; i <= P; ++i) EXPECT_EQ(w.IWW(i, j), 100 * p + i);
  }
  for (std::size_t s = 0; s < y_from.size(); ++s) {
    if (y_from[s] == 0) continue;
    for (int i = 1; i <= P; ++i) {
      EXPECT_EQ(w.Y(i, static_cast<int>(s) + 1), static_cast<float>(100 * y_from[s] + i));
    }
  }
}

TEST(resize_arrays, slices_move_as_patterns_are_added_and_removed) {
  // The byte count is the signed change. 121 bytes per R row and 24 per P point go with a pattern,
  // and 4 more per point when Y changes too: 605 + 168 = 773 from one to two patterns, but 605 +
  // 196 = 801 from two to three.
  struct c {
    int n, k;  // k 0: increase
    std::vector<int> from, y_from;
    std::int64_t bytes;
  } cases[] = {
      {1, 0, {1, 0}, {1, 2}, 121 * R + 24 * P},            // Y had two slices already
      {2, 0, {1, 2, 0}, {1, 2, 0}, 121 * R + 28 * P},
      {3, 2, {1, 3}, {1, 3}, -(121 * R + 28 * P)},
      {3, 3, {1, 2}, {1, 2}, -(121 * R + 28 * P)},         // the last: nothing moves
      {3, 1, {2, 3}, {2, 3}, -(121 * R + 28 * P)},
      {2, 1, {2}, {1, 2}, -(121 * R + 24 * P)},            // Y keeps both slices
      {7, 4, {1, 2, 3, 5, 6, 7}, {1, 2, 3, 5, 6, 7}, -(121 * R + 28 * P)},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(testing::Message() << "n " << x.n << " k " << x.k);
    fresh(x.n);
    const std::int64_t before = bytes_allocated;
    EXPECT_TRUE(x.k == 0 ? increase_arrays_pattern() : decrease_arrays_pattern(x.k));
    EXPECT_EQ(job.NPATT, x.n);  // the caller changes the count
    expect_slices(x.from, x.y_from);
    EXPECT_EQ(bytes_allocated - before, x.bytes);
  }
}

TEST(resize_arrays, refusals_change_nothing) {
  // Seven patterns cannot grow to eight, and further down one pattern cannot shrink to none. Both
  // calls must return false before they touch a slice or the counter.
  fresh(7);
  std::int64_t before = bytes_allocated;
  EXPECT_FALSE(increase_arrays_pattern());
  expect_slices({1, 2, 3, 4, 5, 6, 7}, {1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(bytes_allocated, before);
  fresh(1);
  before = bytes_allocated;
  EXPECT_FALSE(decrease_arrays_pattern(1));
  expect_slices({1}, {1, 2});
  EXPECT_EQ(bytes_allocated, before);
}

TEST(resize_arrays, an_array_of_another_shape_keeps_the_slices_it_has) {
  fresh(3);
  // This puts Y out of step with the other arrays, which keep three slices. The resize must then
  // copy no more slices than Y has.
  reallocate_y();  // Y: two slices while three patterns
  for (int p = 1; p <= 2; ++p)
    for (int i = 1; i <= P; ++i) job.w.Y(i, p) = static_cast<float>(100 * p + i);
  ASSERT_TRUE(increase_arrays_pattern());
  expect_slices({1, 2, 3, 0}, {1, 2, 0, 0});
  fresh(3);
  reallocate_y();
  for (int p = 1; p <= 2; ++p)
    for (int i = 1; i <= P; ++i) job.w.Y(i, p) = static_cast<float>(100 * p + i);
  ASSERT_TRUE(decrease_arrays_pattern(1));
  // Pattern 2 moves down into slice 1. Slice 2 would come from pattern 3, which Y did not hold, so
  // its content is left unchecked.
  expect_slices({2, 3}, {2, 0});
}

}  // namespace
