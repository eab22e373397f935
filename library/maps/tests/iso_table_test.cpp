// The marching-cubes case table checked by brute force over its 256 rows, and
// the small cube helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "maps/iso_surfaces.h"

namespace {

#include "iso_surfaces_fixtures.inc"  // kFixtureCorners, kFixtureEdges, kPrintedRows

using corner_set = std::set<int>;
using side = std::pair<int, int>;

std::array<double, 3> corner(int k) {
  return {double(kFixtureCorners[k - 1][0]), double(kFixtureCorners[k - 1][1]), double(kFixtureCorners[k - 1][2])};
}
std::array<double, 3> midpoint(int e) {
  auto a = corner(kFixtureEdges[e - 1][0]), b = corner(kFixtureEdges[e - 1][1]);
  return {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
}
bool inside(int row, int k) { return (row >> (k - 1)) & 1; }
bool crossing(int row, int e) { return inside(row, kFixtureEdges[e - 1][0]) != inside(row, kFixtureEdges[e - 1][1]); }

// The six faces as corner sets.
std::vector<corner_set> faces() {
  std::vector<corner_set> f;
  for (int ax = 0; ax < 3; ++ax)
    for (int v = 0; v <= 1; ++v) {
      corner_set s;
      for (int k = 1; k <= 8; ++k)
        if (kFixtureCorners[k - 1][ax] == v) s.insert(k);
      f.push_back(s);
    }
  return f;
}
bool edge_on_face(int e, const corner_set& f) { return f.count(kFixtureEdges[e - 1][0]) && f.count(kFixtureEdges[e - 1][1]); }

// The face segments of a row when the corners of w are the wrapped side: on a
// face with two crossing edges one segment; with four, one about each corner of w.
std::set<side> face_segments(int row, const corner_set& w) {
  std::set<side> out;
  for (const corner_set& f : faces()) {
    std::vector<int> fe;
    for (int e = 1; e <= 12; ++e)
      if (edge_on_face(e, f) && crossing(row, e)) fe.push_back(e);
    if (fe.size() == 2) out.insert({std::min(fe[0], fe[1]), std::max(fe[0], fe[1])});
    if (fe.size() == 4)
      for (int c : f)
        if (w.count(c)) {
          std::vector<int> pair;
          for (int e : fe)
            if (kFixtureEdges[e - 1][0] == c || kFixtureEdges[e - 1][1] == c) pair.push_back(e);
          out.insert({std::min(pair[0], pair[1]), std::max(pair[0], pair[1])});
        }
  }
  return out;
}

std::vector<corner_set> corner_groups(const corner_set& s) {
  std::vector<corner_set> out;
  corner_set left = s;
  while (!left.empty()) {
    corner_set g{*left.begin()};
    for (bool grew = true; grew;) {
      grew = false;
      for (const auto& e : kFixtureEdges)
        if ((g.count(e[0]) && left.count(e[1]) && !g.count(e[1])) || (g.count(e[1]) && left.count(e[0]) && !g.count(e[0]))) {
          g.insert(e[0]);
          g.insert(e[1]);
          grew = true;
        }
    }
    for (int k : g) left.erase(k);
    out.push_back(g);
  }
  return out;
}

// A row read by its drawing code: its polygons (with the implied pieces of
// codes 5 and 6) and whether they carry a winding.
struct reading {
  std::vector<std::vector<int>> polygons;
  bool oriented = true;
};

reading read_row(const cube_case& c) {
  reading r;
  const int g = cube_group_points[static_cast<std::size_t>(c.draw_code)];
  auto at = [&](int grp, int q) { return c.edges[static_cast<std::size_t>(grp * g + q)]; };
  for (int grp = 0; grp < c.n_groups; ++grp) {
    auto take = [&](std::initializer_list<int> idx) {
      std::vector<int> p;
      for (int q : idx) p.push_back(at(grp, q));
      r.polygons.push_back(p);
    };
    switch (c.draw_code) {
      case 1: take({0, 1, 2}); break;
      case 2: take({0, 1, 2, 3}); break;
      case 3: take({0, 1, 2}); take({3, 4, 5, 6}); break;
      case 4: take({0, 1, 2}); take({3, 4, 5}); take({6, 7, 8, 9}); break;
      case 5:  // a triangle and the closing point; two groups close the hexagon's middle
        take({0, 1, 2});
        if (grp % 2 == 1) r.polygons.push_back({at(grp - 1, 0), at(grp - 1, 3), at(grp, 0), at(grp, 3)});
        break;
      case 6: take({0, 1, 2}); take({3, 4, 5}); take({6, 5, 3}); break;
    }
  }
  r.oriented = c.draw_code <= 4;
  return r;
}

// The sides of a reading left after interior sides cancel in pairs (run the
// opposite ways when oriented), undirected; `bad` counts sides that do not pair.
std::multiset<side> boundary(const reading& r, int& bad) {
  std::multiset<side> directed;
  for (const auto& p : r.polygons)
    for (std::size_t q = 0; q < p.size(); ++q) directed.insert({p[q], p[(q + 1) % p.size()]});
  std::multiset<side> out;
  bad = 0;
  std::multiset<side> left = directed;
  while (!left.empty()) {
    side s = *left.begin();
    left.erase(left.begin());
    auto rev = left.find({s.second, s.first});
    if (rev != left.end()) {
      left.erase(rev);
      continue;
    }
    if (!r.oriented) {
      auto same = left.find(s);
      if (same != left.end()) {
        left.erase(same);
        continue;
      }
    } else if (left.count(s)) {
      ++bad;  // the same side twice the same way: windings disagree
    }
    out.insert({std::min(s.first, s.second), std::max(s.first, s.second)});
  }
  return out;
}

class CaseTable : public ::testing::Test {
 protected:
  void SetUp() override { set_cube_info(); }
};

TEST_F(CaseTable, CrossingEdgesCodesAndLayout) {
  for (int r = 0; r < 256; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const cube_case& c = cube_info[static_cast<std::size_t>(r)];
    if (r == 0 || r == 255) {
      EXPECT_EQ(c.n_groups, 0);
      EXPECT_EQ(c.draw_code, 0);
      continue;
    }
    ASSERT_GE(c.draw_code, 1);
    ASSERT_LE(c.draw_code, r < 128 ? 6 : 1);
    const int g = cube_group_points[static_cast<std::size_t>(c.draw_code)];
    ASSERT_GE(c.n_groups, 1);
    ASSERT_LE(c.n_groups * g, 12);
    if (c.draw_code == 5) {
      EXPECT_EQ(c.n_groups % 2, 0);
    }
    std::set<int> used;
    for (int q = 0; q < 12; ++q) {
      const int e = c.edges[static_cast<std::size_t>(q)];
      if (q < c.n_groups * g) {
        ASSERT_GE(e, 1);
        ASSERT_LE(e, 12);
        used.insert(e);
      } else {
        EXPECT_EQ(e, 0);
      }
    }
    std::set<int> want;
    for (int e = 1; e <= 12; ++e)
      if (crossing(r, e)) want.insert(e);
    EXPECT_EQ(used, want);
  }
}

// Each row read by its code closes into polygons whose remaining sides are the
// row's face segments, each once; its pieces wrap the corner groups of the
// smaller side (either side with four each, one choice per row), and rows r
// and 255 - r hold the same pieces.
TEST_F(CaseTable, PiecesCloseOnFaceSegmentsAndWrapCornerGroups) {
  std::map<int, std::set<std::set<int>>> pieces_of;
  for (int r = 1; r < 255; ++r) {
    SCOPED_TRACE("row " + std::to_string(r));
    const cube_case& c = cube_info[static_cast<std::size_t>(r)];
    const reading rd = read_row(c);
    int bad = 0;
    const std::multiset<side> sides = boundary(rd, bad);
    EXPECT_EQ(bad, 0);
    corner_set in, out;
    for (int k = 1; k <= 8; ++k) (inside(r, k) ? in : out).insert(k);
    std::vector<corner_set> sides_to_try;
    if (in.size() <= 4) sides_to_try.push_back(in);
    if (out.size() <= 4) sides_to_try.push_back(out);
    const std::set<side> got(sides.begin(), sides.end());
    EXPECT_EQ(got.size(), sides.size()) << "a face segment twice";
    const corner_set* w = nullptr;
    for (const corner_set& s : sides_to_try)
      if (face_segments(r, s) == got) w = &s;
    ASSERT_NE(w, nullptr) << "the sides left are not the face segments of either side";
    // Pieces: points joined by polygons.
    std::map<int, int> root;
    for (int e = 1; e <= 12; ++e) root[e] = e;
    auto find = [&](int e) {
      while (root[e] != e) e = root[e];
      return e;
    };
    for (const auto& p : rd.polygons)
      for (int e : p) root[find(e)] = find(p[0]);
    std::map<int, std::set<int>> by_root;
    for (int e = 1; e <= 12; ++e)
      if (crossing(r, e)) by_root[find(e)].insert(e);
    std::set<std::set<int>> pieces;
    for (auto& [k, s] : by_root) pieces.insert(s);
    std::set<std::set<int>> want;
    for (const corner_set& g : corner_groups(*w)) {
      std::set<int> s;
      for (int e = 1; e <= 12; ++e)
        if (crossing(r, e) && (g.count(kFixtureEdges[e - 1][0]) || g.count(kFixtureEdges[e - 1][1]))) s.insert(e);
      want.insert(s);
    }
    EXPECT_EQ(pieces, want);
    pieces_of[r] = pieces;
  }
  for (int r = 1; r < 128; ++r) EXPECT_EQ(pieces_of[r], pieces_of[255 - r]) << "rows " << r << " and " << 255 - r;
}

// Codes 1-4: every polygon's normal (Newell's, through the edge midpoints)
// points away from the inside corners: its part along the polygon's edges,
// each taken from the inside corner outwards, is positive in sum. (Pieces
// wind one way as a whole: their inner sides cancel in opposite pairs above.)
TEST_F(CaseTable, PolygonsFaceAwayFromInsideCorners) {
  for (int r = 1; r < 255; ++r) {
    const cube_case& c = cube_info[static_cast<std::size_t>(r)];
    if (c.draw_code > 4) continue;
    for (const auto& p : read_row(c).polygons) {
      std::array<double, 3> n{0, 0, 0};
      for (std::size_t q = 0; q < p.size(); ++q) {
        const auto a = midpoint(p[q]), b = midpoint(p[(q + 1) % p.size()]);
        n[0] += (a[1] - b[1]) * (a[2] + b[2]);
        n[1] += (a[2] - b[2]) * (a[0] + b[0]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
      }
      double along = 0;
      for (int e : p) {
        int u = kFixtureEdges[e - 1][0], v = kFixtureEdges[e - 1][1];
        if (!inside(r, u)) std::swap(u, v);
        const auto cu = corner(u), cv = corner(v);
        along += n[0] * (cv[0] - cu[0]) + n[1] * (cv[1] - cu[1]) + n[2] * (cv[2] - cu[2]);
      }
      EXPECT_GT(along, 0.0) << "row " << r << " polygon at edge " << p[0];
    }
  }
}

bool same_cycle(std::vector<int> a, const std::vector<int>& b) {
  if (a.size() != b.size()) return false;
  for (int pass = 0; pass < 2; ++pass) {
    for (std::size_t s = 0; s < a.size(); ++s) {
      std::rotate(a.begin(), a.begin() + 1, a.end());
      if (a == b) return true;
    }
    std::reverse(a.begin(), a.end());
  }
  return false;
}

// The rows printed as examples, group by group: each polygon the same cycle of
// edges (the winding is the table's own), code 5 and 6 groups point by point.
// The hexagon row printed with three triangles carries the central one too.
TEST_F(CaseTable, PrintedRows) {
  for (const printed_row& pr : kPrintedRows) {
    SCOPED_TRACE("row " + std::to_string(pr.row));
    const cube_case& c = cube_info[static_cast<std::size_t>(pr.row)];
    EXPECT_EQ(c.draw_code, pr.draw_code);
    std::vector<std::vector<std::vector<int>>> groups;  // group -> polygons
    std::stringstream all(pr.edges);
    std::string gtext;
    while (std::getline(all, gtext, '|')) {
      std::vector<std::vector<int>> polys;
      std::stringstream gs(gtext);
      std::string ptext;
      while (std::getline(gs, ptext, ',')) {
        std::stringstream ps(ptext);
        std::vector<int> p;
        for (int e; ps >> e;) p.push_back(e);
        polys.push_back(p);
      }
      groups.push_back(polys);
    }
    std::set<int> distinct(c.edges.begin(), c.edges.end());
    distinct.erase(0);
    const bool open_hexagon = pr.draw_code == 1 && pr.n_groups == 3 && distinct.size() == 6;
    EXPECT_EQ(c.n_groups, pr.n_groups + (open_hexagon ? 1 : 0));
    if (pr.draw_code == 0) continue;
    const int g = cube_group_points[static_cast<std::size_t>(pr.draw_code)];
    for (std::size_t grp = 0; grp < groups.size(); ++grp) {
      int q = static_cast<int>(grp) * g;
      for (const auto& p : groups[grp]) {
        std::vector<int> got(c.edges.begin() + q, c.edges.begin() + q + static_cast<int>(p.size()));
        if (pr.draw_code >= 5)
          EXPECT_EQ(got, p);
        else
          EXPECT_TRUE(same_cycle(got, p)) << "group " << grp;
        q += static_cast<int>(p.size());
      }
    }
  }
}

// The hexagon rows once drawn as three triangles about an uncovered middle.
TEST_F(CaseTable, HexagonRowsHaveTheirCentralTriangle) {
  for (int r : {23, 29, 43, 46, 54, 57, 71, 77, 99, 108, 113, 116}) {
    for (int row : {r, 255 - r}) {
      const cube_case& c = cube_info[static_cast<std::size_t>(row)];
      EXPECT_EQ(c.draw_code, 1) << row;
      EXPECT_EQ(c.n_groups, 4) << row;
    }
  }
}

TEST(CubeInfo, ZerosUntilSetAndRewrittenTheSame) {
  std::thread([] {
    for (const cube_case& c : cube_info) {
      EXPECT_EQ(c.n_groups, 0);
      EXPECT_EQ(c.draw_code, 0);
    }
    set_cube_info();
    const auto first = cube_info;
    cube_info[5].edges[0] = 99;
    set_cube_info();
    for (int r = 0; r < 256; ++r) {
      EXPECT_EQ(cube_info[static_cast<std::size_t>(r)].edges, first[static_cast<std::size_t>(r)].edges);
      EXPECT_EQ(cube_info[static_cast<std::size_t>(r)].n_groups, first[static_cast<std::size_t>(r)].n_groups);
    }
  }).join();
}

TEST(CubeHelpers, IndexAndVertices) {
  const std::array<int, 8> none{}, all{1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(index_cube(none, 0), 0);
  EXPECT_EQ(index_cube(none, 1), 255);
  EXPECT_EQ(index_cube(none, -3), 255);
  EXPECT_EQ(index_cube(all, 0), 0);
  EXPECT_EQ(index_cube(all, 2), 255);
  EXPECT_EQ(index_cube({1, 0, 0, 0, 0, 0, 0, 0}, 0), 1);
  EXPECT_EQ(index_cube({1, 0, 0, 0, 0, 0, 0, 0}, 1), 254);
  EXPECT_EQ(index_cube({0, 0, 0, 0, 0, 0, 0, 1}, 0), 127);
  EXPECT_EQ(index_cube({0, 0, 0, 0, 0, 0, 0, 1}, 1), 128);
  EXPECT_EQ(index_cube({0, 1, 0, 1, 1, 0, 1, 0}, 0), 90);
  for (int r = 0; r < 256; ++r) {
    const std::array<int, 8> v = vertices_cube(r);
    int s = 0;
    for (int k = 0; k < 8; ++k) {
      EXPECT_TRUE(v[static_cast<std::size_t>(k)] == 0 || v[static_cast<std::size_t>(k)] == 1);
      s += v[static_cast<std::size_t>(k)] << k;
    }
    EXPECT_EQ(s, r);
    if (v[7] == 0) {
      EXPECT_EQ(vertices_cube(index_cube(v, 0)), v);
    }
  }
  set_cube_info();
  for (int pair : {1, 127}) {  // a lone corner: the same triangle in both forms
    const auto& a = cube_info[static_cast<std::size_t>(pair)];
    const auto& b = cube_info[static_cast<std::size_t>(255 - pair)];
    EXPECT_EQ(std::set<int>(a.edges.begin(), a.edges.begin() + 3), std::set<int>(b.edges.begin(), b.edges.begin() + 3));
  }
}

TEST(CubeHelpers, EdgePoints) {
  for (int e = 1; e <= 12; ++e) {
    const vec3f p = vertice_point_fix(e);
    const auto m = midpoint(e);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(p(k), static_cast<float>(m[static_cast<std::size_t>(k - 1)])) << e;
  }
  for (int e : {0, 13, -1}) {
    const vec3f p = vertice_point_fix(e), q = vertice_point_cal(e, 0.5f, {1, 0, 0, 0, 0, 0, 0, 0});
    for (int k = 1; k <= 3; ++k) {
      EXPECT_EQ(p(k), 0.0f);
      EXPECT_EQ(q(k), 0.0f);
    }
  }
  // Interpolation from the edge's low end along its moving coordinate.
  struct {
    int edge;
    std::array<float, 8> rho;
    float level;
    std::array<float, 3> want;
  } cases[] = {
      {1, {2, 0, 0, 0, 0, 0, 0, 0}, 1.5f, {0.25f, 0, 0}},
      {1, {1.00005f, 1.00005f, 0, 0, 0, 0, 0, 0}, 1.5f, {0.5f, 0, 0}},
      {3, {0, 0, 1, 3, 0, 0, 0, 0}, 2.5f, {0.25f, 1, 0}},     // low end is corner 4
      {9, {1, 0, 0, 0, 3, 0, 0, 0}, 2.5f, {0, 0, 0.75f}},     // corner 1 to corner 5
      {12, {0, 0, 0, 0, 0, 0, 4, 0}, 1.0f, {1, 1, 0.25f}},    // corner 3 to corner 7
      {11, {0, 0, 0, 2, 0, 0, 0, 0}, 3.0f, {0, 1, -0.5f}},    // not clamped
      {2, {0, 0, NAN, 0, 0, 0, 0, 0}, 1.0f, {1, 0.5f, 0}},    // no number: the midpoint
  };
  // Every edge: a quarter of the way from the end where its moving coordinate is 0.
  for (int e = 1; e <= 12; ++e) {
    int lo = kFixtureEdges[e - 1][0], hi = kFixtureEdges[e - 1][1];
    const auto m = midpoint(e);
    int axis = 0;
    while (m[static_cast<std::size_t>(axis)] != 0.5) ++axis;
    if (kFixtureCorners[lo - 1][axis] == 1) std::swap(lo, hi);
    std::array<float, 8> rho{};
    for (int k = 0; k < 8; ++k) rho[static_cast<std::size_t>(k)] = 10.0f * static_cast<float>(k + 1);
    const float a = rho[static_cast<std::size_t>(lo - 1)], b = rho[static_cast<std::size_t>(hi - 1)];
    const vec3f p = vertice_point_cal(e, a + 0.25f * (b - a), rho);
    for (int k = 1; k <= 3; ++k) {
      const float want = k - 1 == axis ? 0.25f : static_cast<float>(m[static_cast<std::size_t>(k - 1)]);
      EXPECT_FLOAT_EQ(p(k), want) << "edge " << e;
    }
  }
  for (const auto& cs : cases) {
    const vec3f p = vertice_point_cal(cs.edge, cs.level, cs.rho);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(p(k), cs.want[static_cast<std::size_t>(k - 1)]) << "edge " << cs.edge;
  }
}

}  // namespace
