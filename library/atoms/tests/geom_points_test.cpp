// The coordination record, point lists, orbits and point lists in a transformed cell.
#include <gtest/gtest.h>

#include "atoms/geom_calculations.h"
#include "atoms_test_support.h"

using namespace atoms_test;

namespace {

// Builds a list with `np` set to the number of points given. `room` sets a larger capacity,
// leaving unused entries past `np`; at 0 the capacity equals the count. A non-zero `room` must not
// be below the count, because the loop writes without checking, and an empty `pts` needs a
// positive `room`, because a request for 0 entries is refused.
point_list points(const std::vector<std::pair<std::string, vec3f>>& pts, int room = 0) {
  point_list pl;
  int ier = -1;
  allocate_point_list(room > 0 ? room : static_cast<int>(pts.size()), pl, ier);
  EXPECT_EQ(ier, 0);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    pl.nam[i] = pts[i].first;
    pl.x[i] = pts[i].second;
  }
  pl.np = static_cast<int>(pts.size());
  return pl;
}

}  // namespace

// `coord_info` is shared global state, so each allocation here replaces the record left by the one
// before.
TEST(coordination_record, sizes_and_release) {
  int max_coor = -1;
  allocate_coordination_type(10, 8, 3.0f, max_coor);
  EXPECT_EQ(max_coor, 421);  // (2.5 x 3)^3 = 421.875 against 80
  EXPECT_EQ(coord_info.max_coor, 421);
  EXPECT_EQ(coord_info.natoms, 10);
  ASSERT_EQ(coord_info.Coord_Num.size(), 10u);
  // With a zero distance the volume term vanishes and atoms times multiplicity decides: 10 x 8 =
  // 80.
  allocate_coordination_type(10, 8, 0.0f, max_coor);
  EXPECT_EQ(max_coor, 80);
  // Leaves data behind so that the next, smaller allocation has something to discard.
  coord_info.Coord_Num[3] = 2;
  coord_info.Dist[3] = {1.5f, 2.5f};
  // Here the volume term wins again: (2.5 x 2)^3 = 125 against 1 x 1.
  allocate_coordination_type(1, 1, 2.0f, max_coor);
  EXPECT_EQ(max_coor, 125);
  ASSERT_EQ(coord_info.Coord_Num.size(), 1u);
  EXPECT_EQ(coord_info.Coord_Num[0], 0);
  for (const auto* t : {&coord_info.N_Cooatm, &coord_info.N_Sym}) EXPECT_EQ(t->size(), 1u);
  EXPECT_TRUE(coord_info.Dist[0].empty() && coord_info.S_Dist[0].empty() && coord_info.Tr_coo[0].empty());
  deallocate_coordination_type();
  EXPECT_EQ(coord_info.natoms, 0);
  EXPECT_EQ(coord_info.max_coor, 0);
  EXPECT_TRUE(coord_info.Coord_Num.empty() && coord_info.N_Cooatm.empty() && coord_info.Dist.empty());
}

TEST(point_list, allocation_at_the_size_asked_and_release) {
  point_list pl;
  int ier = -1;
  allocate_point_list(5, pl, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(pl.capacity(), 5);
  // `np` and the entries are marked by hand so that the refused requests below can be seen to
  // change nothing.
  pl.np = 3;
  pl.nam[2] = "X";
  pl.p[2] = 4;
  // A count <= 0: ier 1 and the list untouched.
  for (int n : {0, -2}) {
    allocate_point_list(n, pl, ier);
    EXPECT_EQ(ier, 1);
    EXPECT_EQ(pl.np, 3);
    EXPECT_EQ(pl.p[2], 4);
  }
  // Asked for 10: 10 fresh entries (the 5 were kept, and writing 10 overran them).
  allocate_point_list(10, pl, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(pl.np, 0);
  ASSERT_EQ(pl.capacity(), 10);
  EXPECT_EQ(pl.nam.size(), 10u);
  EXPECT_EQ(pl.p.size(), 10u);
  EXPECT_TRUE(pl.nam[2].blank());
  EXPECT_EQ(pl.p[2], 0);
  deallocate_point_list(pl);
  EXPECT_EQ(pl.np, 0);
  EXPECT_EQ(pl.capacity(), 0);
}

TEST(point_list, orbit_tags) {
  auto p1 = group("P 1");
  auto ibody = group("I m m m");
  point_list pl = points({{"a", {{0.1f, 0.2f, 0.3f}}}, {"b", {{1.1f, 0.2f, 0.3f}}}, {"c", {{0.6f, 0.7f, 0.8f}}}}, 5);
  pl.p[4] = 9;  // beyond np: cleared too
  // In P 1 only whole-cell translations relate points: b is a + (1, 0, 0) and shares tag 1, while
  // c is half a cell away on each axis and opens orbit 2.
  set_orbits_inlist(*p1, pl);
  EXPECT_EQ(pl.p, (std::vector<int>{1, 1, 2, 0, 0}));
  set_orbits_inlist(*ibody, pl);
  EXPECT_EQ(pl.p, (std::vector<int>{1, 1, 1, 0, 0}));
  auto pm1 = group("P -1");
  point_list aba = points({{"a", {{0.1f, 0.2f, 0.3f}}}, {"b", {{0.3f, 0.3f, 0.3f}}}, {"a2", {{0.9f, 0.8f, 0.7f}}}});
  // Inversion takes (0.1, 0.2, 0.3) to (0.9, 0.8, 0.7) after adding one cell, so the third point
  // returns to tag 1 although b, between them, opened orbit 2.
  set_orbits_inlist(*pm1, aba);
  EXPECT_EQ(aba.p, (std::vector<int>{1, 2, 1}));
  // With no points in use, the tags are still cleared over the whole capacity.
  aba.np = 0;
  set_orbits_inlist(*pm1, aba);
  EXPECT_EQ(aba.p, (std::vector<int>{0, 0, 0}));
}

TEST(transformed_cell, images_names_and_failures) {
  const mat3f id = mat3f::identity();
  point_list na = points({{"Na", {{0.25f, 0.25f, 0.25f}}}});
  point_list out;
  int ier = 0, ifail = -1;
  allocate_point_list(10, out, ier);
  get_transf_list(id, vec3f{}, na, out, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(out.np, 1);
  EXPECT_EQ(out.nam[0].view(), "Na_1        ");
  EXPECT_EQ(out.x[0], (vec3f{{0.25f, 0.25f, 0.25f}}));

  // Doubling the first axis halves x, and the neighbouring cell supplies a second image: 0.25 / 2
  // = 0.125 and 1.25 / 2 = 0.625.
  get_transf_list(mat3f::from_rows({2, 0, 0, 0, 1, 0, 0, 0, 1}), vec3f{}, na, out, ifail);
  ASSERT_EQ(out.np, 2);
  EXPECT_EQ(out.nam[1].view(), "Na_2        ");
  EXPECT_EQ(out.x[0], (vec3f{{0.125f, 0.25f, 0.25f}}));
  EXPECT_EQ(out.x[1], (vec3f{{0.625f, 0.25f, 0.25f}}));

  point_list q = points({{"Q", {{0.25f, 0, 0}}}});
  // The origin shift is subtracted and the result brought back into the cell: 0.25 - 0.5 = -0.25,
  // stored as 0.75.
  get_transf_list(id, vec3f{{0.5f, 0, 0}}, q, out, ifail);
  ASSERT_EQ(out.np, 1);
  EXPECT_EQ(out.x[0], (vec3f{{0.75f, 0, 0}}));

  // x = 1 wraps to 0, so A and B coincide; the first one met is kept and gives its name.
  point_list dup = points({{"A", {{1.0f, 0, 0}}}, {"B", {{0, 0, 0}}}});
  get_transf_list(id, vec3f{}, dup, out, ifail);
  ASSERT_EQ(out.np, 1);
  EXPECT_EQ(out.nam[0].view(), "A_1         ");
  EXPECT_EQ(out.x[0], vec3f{});

  // Singular: ifail 1, the output as it was.
  get_transf_list(mat3f::from_rows({1, 0, 0, 0, 0, 0, 0, 0, 1}), vec3f{}, na, out, ifail);
  EXPECT_EQ(ifail, 1);
  // These are the values stored by the A and B call above, so this check depends on the order of
  // the calls.
  EXPECT_EQ(out.np, 1);
  EXPECT_EQ(out.nam[0].view(), "A_1         ");
}

TEST(transformed_cell, full_output_and_long_numbers) {
  // 10 x 10 x 10 of one point: 1000 images; the 1000th is "P_1000" (was "P_***").
  point_list one = points({{"P", {{0.05f, 0.05f, 0.05f}}}});
  const mat3f t = mat3f::from_rows({10, 0, 0, 0, 10, 0, 0, 0, 10});
  point_list out;
  int ier = 0, ifail = -1;
  allocate_point_list(1000, out, ier);
  get_transf_list(t, vec3f{}, one, out, ifail);
  EXPECT_EQ(ifail, 0);
  ASSERT_EQ(out.np, 1000);
  EXPECT_EQ(out.nam[999].view(), "P_1000      ");
  EXPECT_EQ(out.nam[99].view(), "P_100       ");
  // Room for 600: ifail 2, the 600 stored, nothing written beyond.
  allocate_point_list(600, out, ier);
  get_transf_list(t, vec3f{}, one, out, ifail);
  EXPECT_EQ(ifail, 2);
  EXPECT_EQ(out.np, 600);
  EXPECT_EQ(out.capacity(), 600);
  // A ten-character name keeps its number whole within the 12 characters.
  point_list longname = points({{"ABCDEFGHIJ", {{0.05f, 0.05f, 0.05f}}}});
  // `out` still has a capacity of 600, so it must be enlarged before entry 999 can be filled and
  // read.
  allocate_point_list(1000, out, ier);
  get_transf_list(t, vec3f{}, longname, out, ifail);
  // The name gives way to the number: "_10" leaves 9 of its characters and "_1000" leaves 7.
  EXPECT_EQ(out.nam[9].view(), "ABCDEFGHI_10");
  EXPECT_EQ(out.nam[999].view(), "ABCDEFG_1000");
}
