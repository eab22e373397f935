// The drawing layer on the scripted model: display lists of every primitive,
// units in both axis senses, exclusive-or, bitmaps put into windows, the kit's
// own raster against small pictures written here, BMP and PNG files, mouse
// messages in drawing units, the box drag and text marking of the call-back style.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/parallel_runner.h"
#include "kit/draw/draw.h"
#include "kit/draw/raster.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"

namespace gui = kit::gui;
namespace draw = kit::draw;
namespace rw = kit::rw;
namespace fs = std::filesystem;
using draw::point;
using draw::prim_kind;
using kit::model::script;

const kit::res::embedded& fields_resources();

namespace {

constexpr draw::rgb white = 0xFFFFFF, red = draw::colour_of(255, 0, 0), blue = draw::colour_of(0, 0, 255);

class drawing : public ::testing::Test {
 protected:
  script s;
  void SetUp() override { rw::reset(); }
  void TearDown() override { rw::reset(); }
};

fs::path scratch(const char* name) {
  fs::path d = fs::temp_directory_path() / (std::string("kit_draw_") + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

void expect_near(point a, point b, double tol = 1e-9) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
}

// The picture as characters: '.' white, 'r' red, 'b' blue, '#' anything else.
std::string picture_text(const draw::image& im) {
  std::string s;
  for (int y = 0; y < im.height; ++y) {
    for (int x = 0; x < im.width; ++x) {
      const draw::rgb c = im.at(x, y);
      s += c == white ? '.' : c == red ? 'r' : c == blue ? 'b' : '#';
    }
    s += '\n';
  }
  return s;
}

TEST_F(drawing, units_map_both_axis_senses_on_the_area) {
  const int bmp = draw::bitmap_create(200, 100);
  ASSERT_TRUE(draw::select(draw::bitmap(bmp)));
  // Default units: 0..1200 x 0..800, y up, on the whole target.
  expect_near(draw::to_pixels({0, 0}), {0, 100});
  expect_near(draw::to_pixels({1200, 800}), {200, 0});
  expect_near(draw::to_pixels({600, 200}), {100, 75});

  draw::area(0.1, 0.2, 0.9, 0.8);
  ASSERT_TRUE(draw::units(0, 0, 10, 5));
  struct row { point user, px; };
  for (const row& r : {row{{0, 0}, {20, 80}}, row{{10, 5}, {180, 20}}, row{{5, 2.5}, {100, 50}}}) {
    expect_near(draw::to_pixels(r.user), r.px);
    expect_near(draw::from_pixels(r.px.x, r.px.y), r.user);
  }
  ASSERT_TRUE(draw::units(0, 0, 10, 5, draw::axis::down));
  for (const row& r : {row{{0, 0}, {20, 20}}, row{{10, 5}, {180, 80}}, row{{2.5, 1}, {60, 32}}}) {
    expect_near(draw::to_pixels(r.user), r.px);
    expect_near(draw::from_pixels(r.px.x, r.px.y), r.user);
  }
  // Reversed units run the other way.
  ASSERT_TRUE(draw::units(10, 5, 0, 0));
  expect_near(draw::to_pixels({10, 5}), {20, 80});
  // A degenerate axis is refused and the units stay.
  EXPECT_FALSE(draw::units(1, 0, 1, 5));
  expect_near(draw::to_pixels({10, 5}), {20, 80});
  // Fractions of the whole target, y down.
  draw::use_fractions();
  expect_near(draw::to_pixels({0.25, 0.75}), {50, 75});
  expect_near(draw::pixels_to_fractions(50, 75), {0.25, 0.75});
  expect_near(draw::fractions_to_pixels(0.5, 0.5), {100, 50});
}

TEST_F(drawing, every_primitive_is_recorded_in_user_units_and_pixels) {
  const int bmp = draw::bitmap_create(120, 80);
  draw::select(draw::bitmap(bmp));
  draw::units(0, 0, 120, 80);
  draw::colour(red);
  draw::move(10, 10);
  draw::line_to(20, 10);
  const point pl[] = {{0, 0}, {10, 20}, {30, 5}};
  draw::polyline(pl);
  draw::fill(draw::fill_kind::solid);
  draw::polygon(pl);
  draw::fill(draw::fill_kind::outline);
  draw::rect({10, 10}, {30, 20});
  draw::circle({60, 40}, 10);
  draw::ellipse({60, 40}, 10, 0.5);
  draw::arc({60, 40}, 10, 0, 90);
  draw::marker({5, 5}, 222, 0.1);
  draw::text({50, 50}, "Y = 1.5");
  draw::marker({5, 5}, 200);   // not a marker: nothing
  draw::polyline(std::span<const point>(pl, 1));  // one point: nothing

  const auto& items = draw::recorded(draw::bitmap(bmp)).items;
  const prim_kind kinds[] = {prim_kind::line, prim_kind::polyline, prim_kind::polygon, prim_kind::rect, prim_kind::circle,
                             prim_kind::ellipse, prim_kind::arc, prim_kind::marker, prim_kind::text};
  ASSERT_EQ(items.size(), std::size(kinds));
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(items[i].kind, kinds[i]) << i;
    EXPECT_EQ(items[i].colour, red) << i;
    EXPECT_EQ(items[i].user.size(), items[i].device.size()) << i;
  }
  EXPECT_EQ(items[0].user, (std::vector<point>{{10, 10}, {20, 10}}));
  EXPECT_EQ(items[0].device, (std::vector<point>{{10, 70}, {20, 70}}));
  EXPECT_EQ(items[2].filled, draw::fill_kind::solid);
  EXPECT_EQ(items[3].device, (std::vector<point>{{10, 70}, {30, 70}, {30, 60}, {10, 60}}));
  // Curves: every outline point at the radius (the ellipse: half of it in y).
  for (const point& q : items[4].device) EXPECT_NEAR(std::hypot(q.x - 60, q.y - 40), 10, 1e-9);
  for (const point& q : items[5].device) EXPECT_NEAR(std::pow((q.x - 60) / 10, 2) + std::pow((q.y - 40) / 5, 2), 1, 1e-9);
  EXPECT_EQ(items[6].device.front(), (point{70, 40}));
  EXPECT_NEAR(items[6].device.back().x, 60, 1e-9);
  EXPECT_NEAR(items[6].device.back().y, 30, 1e-9);  // a quarter counter-clockwise: up on the screen
  const draw::box m = draw::display_list{{items[7]}}.bounds();
  EXPECT_NEAR(m.x2 - m.x1, 8, 1e-9);   // size 0.1 of 80 pixels
  EXPECT_EQ(items[8].text, "Y = 1.5");
  EXPECT_EQ(items[8].user.front(), (point{50, 50}));

  const auto& list = draw::recorded(draw::bitmap(bmp));
  EXPECT_TRUE(list.has_text("Y ="));
  EXPECT_FALSE(list.has_text("X ="));
  EXPECT_EQ(list.count(prim_kind::circle), 1u);
  EXPECT_EQ(list.lines_of(red).size(), 6u);  // line, polyline, rect, circle, ellipse, arc
  EXPECT_TRUE(list.lines_of(blue).empty());
  const draw::box b = list.bounds(prim_kind::rect);
  EXPECT_EQ(b.x1, 10);
  EXPECT_EQ(b.y1, 60);
  EXPECT_EQ(b.x2, 30);
  EXPECT_EQ(b.y2, 70);

  // A clear of the whole target empties the list; a clear of an area does not.
  draw::area(0, 0, 0.5, 0.5);
  draw::clear();
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), std::size(kinds) + 1);
  draw::area(0, 0, 1, 1);
  draw::clear(blue);
  ASSERT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), 1u);
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).items[0].kind, prim_kind::clear);
  EXPECT_EQ(draw::pixels(draw::bitmap(bmp)).at(60, 40), blue);
}

double shoelace(const std::vector<point>& v) {
  double a = 0;
  for (std::size_t i = 0, k = v.size() - 1; i < v.size(); k = i++) a += v[k].x * v[i].y - v[i].x * v[k].y;
  return std::abs(0.5 * a);
}

TEST_F(drawing, markers_squares_and_curves_keep_their_shape_on_the_device) {
  const int bmp = draw::bitmap_create(200, 100);
  draw::select(draw::bitmap(bmp));
  draw::units(0, 0, 100, 10);   // x and y units of different pixel sizes
  // Markers of size 0.2: a radius of 10 pixels whatever the units.
  struct row { int kind; double width, area; };
  const double r = 10;
  const row rows[] = {
      {221, 2 * r, 4 * r * r},
      {222, 2 * r, 3.1058 * r * r},                       // a 24-gon
      {223, std::sqrt(3.0) * r, 3 * std::sqrt(3.0) / 4 * r * r},
      {224, 2 * r, 2 * r * r},
      {227, 2 * std::cos(18 * 3.14159265358979 / 180) * r, 2 * std::sin(36 * 3.14159265358979 / 180) * r * r},  // inner radius 0.4
  };
  for (const row& q : rows) {
    draw::marker({50, 5}, q.kind, 0.2);
    const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
    const draw::box b = draw::display_list{{p}}.bounds();
    EXPECT_NEAR(b.x2 - b.x1, q.width, 1e-6) << q.kind;
    EXPECT_NEAR(shoelace(p.device), q.area, 0.01 * q.area) << q.kind;
    EXPECT_NEAR(0.5 * (b.x1 + b.x2), 100, 1e-6) << q.kind;
  }
  for (int kind : {225, 226}) {
    draw::marker({50, 5}, kind, 0.2);
    const draw::box b = draw::display_list{{draw::recorded(draw::bitmap(bmp)).items.back()}}.bounds();
    EXPECT_NEAR(b.x2 - b.x1, 2 * r, 1e-6) << kind;
    EXPECT_NEAR(b.y2 - b.y1, 2 * r, 1e-6) << kind;
  }
  // A square's width follows its height on the device: 2 units of y are 20 pixels.
  draw::square({50, 5}, 1);
  const draw::box sq = draw::display_list{{draw::recorded(draw::bitmap(bmp)).items.back()}}.bounds();
  EXPECT_NEAR(sq.x2 - sq.x1, 20, 1e-9);
  EXPECT_NEAR(sq.y2 - sq.y1, 20, 1e-9);
  const std::size_t n = draw::recorded(draw::bitmap(bmp)).items.size();
  draw::square({50, 5}, 0);
  draw::circle({50, 5}, -1);
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), n);
  // A circle of 50 pixels is drawn in pieces of about 3 pixels.
  draw::circle({50, 5}, 25);
  const auto& c = draw::recorded(draw::bitmap(bmp)).items.back().device;
  double longest = 0;
  for (std::size_t i = 1; i < c.size(); ++i) longest = std::max(longest, std::hypot(c[i].x - c[i - 1].x, c[i].y - c[i - 1].y));
  EXPECT_LT(longest, 3.2);
  EXPECT_GT(longest, 2.5);
}

TEST_F(drawing, nothing_is_drawn_without_a_target) {
  EXPECT_FALSE(draw::select(draw::window(0)));  // no window open
  EXPECT_FALSE(draw::select(draw::bitmap(7)));
  draw::line({0, 0}, {10, 10});
  EXPECT_EQ(draw::selected().kind, draw::target_kind::none);
  EXPECT_EQ(draw::bitmap_create(0, 10), 0);
  EXPECT_EQ(draw::bitmap_create(10, 100000), 0);
  EXPECT_EQ(draw::bitmap_create(10, 0), 0);
  EXPECT_EQ(draw::bitmap_create(100000, 10), 0);
  const int bmp = draw::bitmap_create(10, 10);
  draw::select(draw::bitmap(bmp));
  draw::bitmap_destroy(bmp);
  draw::line({0, 0}, {10, 10});  // the bitmap went away: ignored
  EXPECT_TRUE(draw::recorded(draw::bitmap(bmp)).items.empty());
  EXPECT_FALSE(draw::save_png(bmp, "/nonexistent/x.png"));
}

TEST_F(drawing, exclusive_or_drawn_twice_leaves_nothing) {
  const int bmp = draw::bitmap_create(40, 30);
  draw::select(draw::bitmap(bmp));
  draw::colour(blue);
  draw::fill(draw::fill_kind::solid);
  draw::rect({100, 100}, {600, 500});
  const draw::image before = draw::pixels(draw::bitmap(bmp));
  draw::mode(draw::plot_mode::exclusive_or);
  draw::colour(white);
  draw::fill(draw::fill_kind::outline);
  draw::pen(3);
  const point band[] = {{0, 0}, {900, 700}, {1100, 100}, {0, 0}};
  draw::polyline(band);
  EXPECT_NE(picture_text(draw::pixels(draw::bitmap(bmp))), picture_text(before));
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), 2u);
  draw::polyline(band);
  // The pixels are as they were (the polyline crosses itself at its ends), and the list too.
  EXPECT_EQ(draw::pixels(draw::bitmap(bmp)).pixels, before.pixels);
  ASSERT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), 1u);
  EXPECT_FALSE(draw::recorded(draw::bitmap(bmp)).items[0].exclusive_or);
  // A clear keeps the plot mode: the next shape is still exclusive-or.
  draw::area(0, 0, 0.5, 0.5);
  draw::clear();
  draw::area(0, 0, 1, 1);
  draw::line({0, 0}, {10, 10});
  EXPECT_TRUE(draw::recorded(draw::bitmap(bmp)).items.back().exclusive_or);
  EXPECT_FALSE(draw::recorded(draw::bitmap(bmp)).items[draw::recorded(draw::bitmap(bmp)).items.size() - 2].exclusive_or);
  draw::line({0, 0}, {10, 10});
  // A different shape does not take the first one away.
  draw::rect({0, 0}, {300, 300});
  draw::rect({0, 0}, {310, 300});
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).items.size(), 4u);   // with the area's clear
}

TEST_F(drawing, the_kits_raster_draws_the_expected_pixels) {
  const int bmp = draw::bitmap_create(16, 10);
  draw::select(draw::bitmap(bmp));
  draw::units(0, 0, 16, 10, draw::axis::down);   // one unit a pixel, y down
  draw::colour(red);
  draw::rect({1, 1}, {6, 5});                     // outline
  draw::colour(blue);
  draw::fill(draw::fill_kind::solid);
  const point tri[] = {{9, 1}, {15, 1}, {15, 7}};
  draw::polygon(tri);
  draw::fill(draw::fill_kind::outline);
  draw::colour(red);
  draw::pen(1, draw::width_unit::pixels, draw::dash::dash);
  draw::line({0, 9}, {16, 9});
  EXPECT_EQ(picture_text(draw::pixels(draw::bitmap(bmp))),
            "................\n"
            ".rrrrrr..bbbbbb.\n"
            ".r....r...bbbbb.\n"
            ".r....r....bbbb.\n"
            ".r....r.....bbb.\n"
            ".rrrrrr......bb.\n"
            "..............b.\n"
            "................\n"
            "................\n"
            "rrrrrrr...rrrrrr\n");   // a dash of 6 pixels and both its ends
  // A wide pen covers its width about the line.
  draw::clear();
  draw::pen(3);
  draw::line({2, 5}, {13, 5});
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  EXPECT_EQ(im.at(7, 3), white);
  EXPECT_EQ(im.at(7, 4), red);
  EXPECT_EQ(im.at(7, 6), red);
  EXPECT_EQ(im.at(7, 7), white);
}

// Contours at NaN levels gave NaN positions, which the raster turned into
// pixel indices: a primitive with a position that is not a finite number
// lights no pixel, whatever its kind, and the others are drawn.
TEST_F(drawing, positions_that_are_not_numbers_light_no_pixel) {
  const int bmp = draw::bitmap_create(16, 10);
  draw::select(draw::bitmap(bmp));
  draw::units(0, 0, 16, 10, draw::axis::down);
  draw::colour(red);
  const double nan = std::nan(""), inf = HUGE_VAL;
  const point line[] = {{1, 1}, {nan, 5}, {14, 8}};
  draw::polyline(line);
  draw::fill(draw::fill_kind::solid);
  const point tri[] = {{9, 1}, {15, inf}, {15, 7}};
  draw::polygon(tri);
  draw::fill(draw::fill_kind::hatch);
  draw::polygon(tri);
  draw::fill(draw::fill_kind::outline);
  draw::pen(3);
  draw::line({2, nan}, {13, 5});
  draw::pen(1, draw::width_unit::pixels, draw::dash::dash);
  draw::line({0, 9}, {nan, 9});
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  EXPECT_EQ(std::count(im.pixels.begin(), im.pixels.end(), red), 0);
  draw::line({0, 9}, {16, 9});
  EXPECT_EQ(draw::pixels(draw::bitmap(bmp)).at(0, 9), red);
}

TEST_F(drawing, a_dense_pattern_keeps_its_look_with_its_column_runs) {
  // 20,000 points over 400 columns: drawn whole (thinned to column runs) and in
  // pieces of 1,000 points (drawn point by point) the pixels hardly differ.
  std::vector<point> pts;
  for (int i = 0; i < 20000; ++i) pts.push_back({i * 0.02, 150 + 100 * std::sin(i * 0.0031) + (i * 7919 % 13) * 3.0});
  const int whole = draw::bitmap_create(400, 300), pieces = draw::bitmap_create(400, 300);
  draw::select(draw::bitmap(whole));
  draw::units(0, 0, 400, 300);
  draw::polyline(pts);
  EXPECT_EQ(draw::recorded(draw::bitmap(whole)).items.back().user.size(), 20000u);  // the list keeps them all
  draw::select(draw::bitmap(pieces));
  draw::units(0, 0, 400, 300);
  for (std::size_t i = 0; i + 1 < pts.size(); i += 999)
    draw::polyline(std::span<const point>(pts).subspan(i, std::min<std::size_t>(1000, pts.size() - i)));
  const draw::image a = draw::pixels(draw::bitmap(whole)), b = draw::pixels(draw::bitmap(pieces));
  int lit = 0, differ = 0;
  for (std::size_t i = 0; i < a.pixels.size(); ++i) {
    lit += b.pixels[i] != white;
    differ += a.pixels[i] != b.pixels[i];
  }
  EXPECT_GT(lit, 4000);
  EXPECT_LT(differ, lit / 50);
  const auto runs = draw::column_runs(draw::recorded(draw::bitmap(whole)).items.back().device);
  EXPECT_LE(runs.size(), 4u * 400);
  EXPECT_EQ(runs.front(), draw::recorded(draw::bitmap(whole)).items.back().device.front());
  EXPECT_EQ(runs.back(), draw::recorded(draw::bitmap(whole)).items.back().device.back());
}

// Positions converted in bulk have the bits of one-by-one conversion, in both
// axis senses, with odd counts and areas off the origin.
TEST(bulk_positions, have_the_bits_of_one_by_one_conversion) {
  struct map_case {
    draw::mapping m;
    std::size_t n;
  };
  const map_case cases[] = {
      {{0, 0, 1, 1, 0, 0, 1200, 800, draw::axis::up, 1600, 1200}, 1001},
      {{0.1, 0.15, 0.95, 0.9, 10.5, -3, 120.25, 1e4, draw::axis::up, 1599, 1201}, 7},
      {{0.05, 0.2, 0.7, 0.8, -1e-3, 5, 1e-3, -5, draw::axis::down, 640, 480}, 2},
      {{0.2, 0.1, 0.9, 0.8, 1e6, 0, 1e6 + 1, 1, draw::axis::down, 33, 17}, 1},
  };
  unsigned seed = 7;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) & 0xFFFF) / 65536.0f;
  };
  for (const map_case& c : cases) {
    std::vector<float> x(c.n), y(c.n);
    for (std::size_t i = 0; i < c.n; ++i) {
      x[i] = static_cast<float>(c.m.ux1 + (c.m.ux2 - c.m.ux1) * (1.4 * next() - 0.2));
      y[i] = static_cast<float>(c.m.uy1 + (c.m.uy2 - c.m.uy1) * (1.4 * next() - 0.2));
    }
    std::vector<double> px(c.n), py(c.n);
    draw::to_pixels(c.m, x.data(), y.data(), c.n, px.data(), py.data());
    for (std::size_t i = 0; i < c.n; ++i) {
      const point p = draw::to_pixels(c.m, {x[i], y[i]});
      ASSERT_EQ(px[i], p.x) << i;
      ASSERT_EQ(py[i], p.y) << i;
    }
  }
}

// The thinning's column test is floor(x) compared, also for points on column
// edges, below zero, far out, infinite or not a number.
TEST(column_runs, columns_are_those_of_floor) {
  auto reference = [](const std::vector<point>& d) {
    std::vector<std::size_t> out;
    std::size_t i = 0;
    while (i < d.size()) {
      const double col = std::floor(d[i].x);
      std::size_t j = i, lo = i, hi = i;
      while (j + 1 < d.size() && std::floor(d[j + 1].x) == col) {
        ++j;
        if (d[j].y < d[lo].y) lo = j;
        if (d[j].y > d[hi].y) hi = j;
      }
      out.push_back(i);
      const std::size_t a = std::min(lo, hi), b = std::max(lo, hi);
      if (a != i && a != j) out.push_back(a);
      if (b != i && b != j && b != a) out.push_back(b);
      if (j != i) out.push_back(j);
      i = j + 1;
    }
    return out;
  };
  const double inf = HUGE_VAL, nan = std::nan("");
  const std::vector<std::vector<double>> xs = {
      {0, 0.5, 0.999999, 1, 1.5, 2, 1.999, 2.5, 3},
      {-2, -1.5, -1, -0.5, -1e-300, 0, 0.25, -0.25},
      {0x1p52, 0x1p52 + 1, 0x1p53, 0x1p53 + 2, 0x1p53 + 4, 1e300, 1e300},
      {inf, inf, 5, -inf, -inf, nan, nan, 6, 6.5},
      {inf, inf, inf, inf, inf, 1, -inf, -inf, -inf, -inf, -inf},
      {0x1p53, 0x1p53, 0x1p53, 0x1p53, 0x1p53, 0x1p60, 0x1p60, 0x1p60, 0x1p60, 0x1p60},
  };
  for (const auto& x : xs) {
    std::vector<point> d;
    for (std::size_t i = 0; i < x.size(); ++i) d.push_back({x[i], static_cast<double>((i * 5) % 7)});
    std::vector<std::size_t> got;
    draw::column_run_indices(d.size(), [&](std::size_t k) { return d[k]; }, got);
    EXPECT_EQ(got, reference(d));
  }
}

// A batch of one outline moved about is stamped from masks at eighths of a
// pixel: it is scan_fill's picture of each ring moved to the nearest eighth,
// exactly (so at whole-pixel moves, scan_fill's own), within a few edge
// pixels of each ring where it lies; a ring of another shape among them is
// filled as itself, and nothing lands outside the clip box.
TEST(fill_rings, moved_copies_match_scan_fill_and_others_are_filled_as_themselves) {
  const int w = 240, h = 36;
  std::vector<point> ring;  // a 12-sided circle of radius 3.2 about (5.3, 6.1)
  for (int i = 0; i < 12; ++i) ring.push_back({5.3 + 3.2 * std::cos(0.5236 * i), 6.1 - 3.2 * std::sin(0.5236 * i)});
  const int count = 40;
  for (double step : {0.0, 0.37}) {
    SCOPED_TRACE(step);
    std::vector<point> d, snapped;
    std::vector<int> rings;
    // The first ring lies right of the others (moves from it are negative);
    // rings beyond the picture's edges are cut by the clip box.
    auto move = [&](int k) { return point{-8 + 6 * k + step * k, -9 + 4 * (k % 11) + step * (k % 7)}; };
    const point first = move(count - 1);
    for (int j = 0; j < count; ++j) {
      const point m = move(count - 1 - j);
      const double dx = m.x, dy = m.y;
      const double sx = first.x + std::round((dx - first.x) * 8) / 8, sy = first.y + std::round((dy - first.y) * 8) / 8;
      for (const point& q : ring) d.push_back({q.x + dx, q.y + dy}), snapped.push_back({q.x + sx, q.y + sy});
      rings.push_back(static_cast<int>(ring.size()));
    }
    // Another shape in the batch: the ring stretched along x only.
    for (const point& q : ring) {
      d.push_back({200 + 2 * q.x, 10 + q.y});
      snapped.push_back(d.back());
    }
    rings.push_back(static_cast<int>(ring.size()));
    const int x1 = 4, y1 = 2, x2 = w - 3, y2 = h - 2;
    const std::uint32_t blank = 7, lit = 1;
    const std::vector<std::uint32_t> empty(static_cast<std::size_t>(w) * h, blank);
    std::vector<std::uint32_t> stamped = empty, at_eighths = empty;
    draw::fill_rings(stamped.data(), w, h, w, d.data(), rings, x1, y1, x2, y2, lit);
    std::size_t at = 0;
    int on = 0;
    for (int n : rings) {
      draw::scan_fill(at_eighths.data(), w, h, w, snapped.data() + at, static_cast<std::size_t>(n), x1, y1, x2, y2, lit);
      // Each ring where it lies, alone: a few pixels of its edge may differ.
      std::vector<std::uint32_t> own = empty, stamp = empty;
      draw::scan_fill(own.data(), w, h, w, d.data() + at, static_cast<std::size_t>(n), x1, y1, x2, y2, lit);
      draw::scan_fill(stamp.data(), w, h, w, snapped.data() + at, static_cast<std::size_t>(n), x1, y1, x2, y2, lit);
      int differ = 0;
      for (std::size_t i = 0; i < own.size(); ++i) differ += own[i] != stamp[i], on += own[i] == lit;
      EXPECT_LE(differ, 4) << "ring " << (at / ring.size());
      at += static_cast<std::size_t>(n);
    }
    EXPECT_GT(on, count * 20);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        EXPECT_EQ(stamped[i], at_eighths[i]) << x << " " << y;
        if (x < x1 || x >= x2 || y < y1 || y >= y2) EXPECT_EQ(stamped[i], blank) << x << " " << y;
      }
  }
}

// Moves of an odd number of sixteenths lie halfway between two eighths: they
// go to the eighth away from zero, as std::round takes them (the ring and the
// moves in sixteenths, so every sum is exact and the halves are real ties).
TEST(fill_rings, moves_halfway_between_eighths_go_away_from_zero) {
  const int w = 200, h = 40;
  const std::vector<point> ring = {{3, 1.5}, {4.5, 3}, {4.5, 4.5}, {3, 6}, {1.5, 6}, {0, 4.5}, {0, 3}, {1.5, 1.5}};
  const int count = 24;
  // The first ring in the middle: moves from it of both signs, x and y.
  auto move = [](int k) { return point{96 + (k - 12) * (6 + 1.0 / 16), 16 + ((k * 5) % 9 - 4) * (1.0 + 3.0 / 16)}; };
  std::vector<point> d;
  std::vector<int> rings;
  std::vector<std::uint32_t> snapped(static_cast<std::size_t>(w) * h, 0), stamped = snapped;
  const point first = move(12);
  for (int j = 0; j < count; ++j) {
    const int k = (12 + j) % count;
    const point m = move(k);
    for (const point& q : ring) d.push_back({q.x + m.x, q.y + m.y});
    rings.push_back(static_cast<int>(ring.size()));
    const double sx = first.x + std::round((m.x - first.x) * 8) / 8, sy = first.y + std::round((m.y - first.y) * 8) / 8;
    std::vector<point> r;
    for (const point& q : ring) r.push_back({q.x + sx, q.y + sy});
    draw::scan_fill(snapped.data(), w, h, w, r.data(), r.size(), 0, 0, w, h, 1);
  }
  draw::fill_rings(stamped.data(), w, h, w, d.data(), rings, 0, 0, w, h, 1);
  EXPECT_EQ(stamped, snapped);
  EXPECT_GT(std::count(stamped.begin(), stamped.end(), 1u), count * 10);
}

// A batch of markers is kept as its centres and one outline: filled, it is
// pixel for pixel the batch laid out in full as fill_rings fills it (stamped
// from 16 markers on, filled one by one below, both inside a clip box); laid
// out, its user positions follow its pixels, also once put into a window of
// other units; its bounds are those of the laid-out outlines.
// A batch's centres are each point's pixels and the user position of those
// pixels, to the bit, in both senses of the units and on an area that is
// part of the target, however many points (converted in chunks on the
// runner's threads); a batch drawn again after a clear of the whole target
// (which keeps the list's large vectors for reuse) is the same primitive.
TEST_F(drawing, a_batch_of_markers_holds_each_points_own_pixels_and_user_position) {
  struct row {
    draw::axis sense;
    double ax1, ay1, ax2, ay2;
    std::size_t count;
  } rows[] = {{draw::axis::up, 0, 0, 1, 1, 40000}, {draw::axis::down, 0, 0, 1, 1, 40000},
              {draw::axis::up, 0.13, 0.21, 0.87, 0.93, 70001}, {draw::axis::down, 0.07, 0.11, 0.93, 0.79, 5}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(static_cast<int>(r.sense)) + " " + std::to_string(r.count));
    std::vector<point> at;
    for (std::size_t i = 0; i < r.count; ++i)
      at.push_back({0.3 + 1.7e-5 * static_cast<double>(i), 0.2 + 0.5 * std::sin(0.001 * static_cast<double>(i))});
    const int bmp = draw::bitmap_create(997, 613);
    draw::select(draw::bitmap(bmp));
    for (int round = 0; round < 2; ++round) {
      draw::area(r.ax1, r.ay1, r.ax2, r.ay2);
      ASSERT_TRUE(draw::units(-0.1, 1.3, 2.2, -0.4, r.sense));
      draw::fill(draw::fill_kind::solid);
      draw::markers(at, 228, 0.01);
      const draw::mapping m = draw::current_mapping();
      const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
      ASSERT_TRUE(draw::is_marker_batch(p));
      ASSERT_EQ(p.device.size(), r.count);
      ASSERT_EQ(p.user.size(), r.count);
      ASSERT_EQ(p.rings.size(), r.count);
      std::size_t wrong = 0;
      for (std::size_t i = 0; i < r.count; ++i) {
        const point d = draw::to_pixels(m, at[i]), u = draw::from_pixels(m, d.x, d.y);
        wrong += !(p.device[i] == d) || !(p.user[i] == u);
      }
      EXPECT_EQ(wrong, 0u) << "round " << round;
      draw::area(0, 0, 1, 1);
      draw::clear();
    }
    draw::bitmap_destroy(bmp);
  }
}

TEST_F(drawing, a_batch_of_markers_is_its_outlines_laid_out) {
  unsigned seed = 3;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<double>((seed >> 8) & 0xFFFF) / 65536.0;
  };
  // 3000 markers overlap many times over (each pixel filled once from the
  // union of their stamps); the last case crowds them along a curve across
  // the clip box's four edges.
  for (std::size_t count : {5u, 16u, 300u, 3000u, 3001u}) {
    SCOPED_TRACE(count);
    std::vector<point> at;
    for (std::size_t i = 0; i < count; ++i)
      at.push_back(count == 3001u ? point{10 + 0.13 * static_cast<double>(i), 150 + 140 * std::sin(0.004 * static_cast<double>(i)) + 6 * next()}
                                  : point{-20 + 440 * next(), -20 + 340 * next()});
    const int bmp = draw::bitmap_create(400, 300);
    draw::select(draw::bitmap(bmp));
    draw::units(0, 0, 400, 300);
    draw::fill(draw::fill_kind::solid);
    draw::markers(at, 223, 0.04);
    const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
    ASSERT_TRUE(draw::is_marker_batch(p));
    ASSERT_EQ(p.device.size(), count);
    const draw::primitive e = draw::expanded(p);
    const std::size_t k = p.stamp.size();
    ASSERT_EQ(e.device.size(), count * k);
    ASSERT_EQ(e.user.size(), count * k);
    EXPECT_FALSE(draw::is_marker_batch(e));
    for (std::size_t i = 0; i < e.device.size(); ++i) {
      const point u = draw::from_pixels(e.device[i].x, e.device[i].y);
      EXPECT_NEAR(e.user[i].x, u.x, 1e-9) << i;
      EXPECT_NEAR(e.user[i].y, u.y, 1e-9) << i;
    }
    std::vector<std::uint32_t> a(400 * 300, 0), b(400 * 300, 0);
    draw::fill_markers(a.data(), 400, 300, 400, p.device, p.stamp, 30, 20, 370, 280, 7);
    draw::fill_rings(b.data(), 400, 300, 400, e.device.data(), e.rings, 30, 20, 370, 280, 7);
    EXPECT_EQ(a, b);
    EXPECT_GT(std::count(a.begin(), a.end(), 7u), 0);
    draw::display_list one, laid;
    one.items.push_back(p);
    laid.items.push_back(e);
    const draw::box b1 = one.bounds(), b2 = laid.bounds();
    EXPECT_NEAR(b1.x1, b2.x1, 1e-9);
    EXPECT_NEAR(b1.y1, b2.y1, 1e-9);
    EXPECT_NEAR(b1.x2, b2.x2, 1e-9);
    EXPECT_NEAR(b1.y2, b2.y2, 1e-9);
    // Put at an offset into a window of other units.
    if (!draw::select(draw::window(0))) {
      gui::window_spec ws;
      ws.width = 500, ws.height = 400;
      gui::open_root(ws);
    }
    const int w = 0;
    draw::select(draw::window(w));
    draw::units(-5, 100, 5, -100);
    draw::bitmap_put(bmp, draw::window(w), 30, 40);
    const draw::primitive& q = draw::recorded(draw::window(w)).items.back();
    ASSERT_TRUE(draw::is_marker_batch(q));
    const draw::primitive f = draw::expanded(q);
    ASSERT_EQ(f.device.size(), e.device.size());
    for (std::size_t i = 0; i < f.device.size(); ++i) {
      EXPECT_NEAR(f.device[i].x, e.device[i].x + 30, 1e-9) << i;
      const point u = draw::from_pixels(f.device[i].x, f.device[i].y);
      EXPECT_NEAR(f.user[i].x, u.x, 1e-9) << i;
      EXPECT_NEAR(f.user[i].y, u.y, 1e-9) << i;
    }
  }
}

// Many markers along x are filled in strips of columns on the runner's
// threads: for any number of threads the picture is the laid-out batch's,
// rising or falling, crowded or sparse, small or large markers, over every
// edge of the clip box.
TEST_F(drawing, markers_along_x_fill_the_same_pixels_on_any_number_of_threads) {
  struct batch {
    const char* name;
    int kind;
    double size;
    std::size_t count;
    double (*x)(std::size_t);
    double (*y)(std::size_t);
  } cases[] = {
      {"rising along a curve", 223, 0.04, 3001, [](std::size_t i) { return 10 + 0.13 * static_cast<double>(i); },
       [](std::size_t i) { return 150 + 140 * std::sin(0.004 * static_cast<double>(i)); }},
      {"falling", 222, 0.03, 2600, [](std::size_t i) { return 390 - 0.15 * static_cast<double>(i); },
       [](std::size_t i) { return 20 + 0.1 * static_cast<double>(i % 2500); }},
      {"crowded on few columns", 224, 0.02, 5000, [](std::size_t i) { return 25 + std::floor(static_cast<double>(i) / 40) * 2.7; },
       [](std::size_t i) { return -10 + static_cast<double>(i % 331); }},
      {"large ones past every edge", 227, 0.12, 2100, [](std::size_t i) { return -15 + 0.2 * static_cast<double>(i); },
       [](std::size_t i) { return 150 + 160 * std::cos(0.01 * static_cast<double>(i)); }},
      {"one column", 221, 0.04, 2500, [](std::size_t) { return 200.37; }, [](std::size_t i) { return 0.11 * static_cast<double>(i); }},
      {"open circles", 228, 0.05, 2400, [](std::size_t i) { return 12 + 0.155 * static_cast<double>(i); },
       [](std::size_t i) { return 150 + 100 * std::sin(0.003 * static_cast<double>(i)); }},
      {"open squares", 229, 0.05, 2400, [](std::size_t i) { return 388 - 0.155 * static_cast<double>(i); },
       [](std::size_t i) { return 60 + 0.07 * static_cast<double>(i); }},
  };
  set_runner_serial_limit_ns(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<point> at;
    for (std::size_t i = 0; i < c.count; ++i) at.push_back({c.x(i), c.y(i)});
    const int bmp = draw::bitmap_create(400, 300);
    draw::select(draw::bitmap(bmp));
    draw::units(0, 0, 400, 300);
    draw::fill(draw::fill_kind::solid);
    draw::markers(at, c.kind, c.size);
    const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
    ASSERT_TRUE(draw::is_marker_batch(p));
    const draw::primitive e = draw::expanded(p);
    // A clip box inside the picture, and the whole picture.
    for (const std::array<int, 4>& box : {std::array<int, 4>{30, 20, 370, 280}, std::array<int, 4>{0, 0, 400, 300}}) {
      std::vector<std::uint32_t> laid(400 * 300, 0);
      draw::fill_rings(laid.data(), 400, 300, 400, e.device.data(), e.rings, box[0], box[1], box[2], box[3], 7);
      EXPECT_GT(std::count(laid.begin(), laid.end(), 7u), 0);
      for (int threads : {1, 2, 4, 7}) {
        set_runner_threads(threads);
        std::vector<std::uint32_t> a(400 * 300, 0);
        draw::fill_markers(a.data(), 400, 300, 400, p.device, p.stamp, box[0], box[1], box[2], box[3], 7);
        EXPECT_EQ(a, laid) << threads << " threads, box from " << box[0];
      }
    }
    // Prepared for strips: usable for this many markers one way in x.
    EXPECT_TRUE(draw::marker_columns(p.device, p.stamp).usable());
    draw::bitmap_destroy(bmp);
  }
  // No markers, or an outline of no points: nothing to fill by columns.
  const std::vector<point> outline = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}, none;
  EXPECT_FALSE(draw::marker_columns(none, outline).usable());
  EXPECT_FALSE(draw::marker_columns(outline, none).usable());
  // x back and forth, or too few markers: filled in one pass.
  std::vector<point> zigzag, few;
  for (int i = 0; i < 3000; ++i) zigzag.push_back({10 + 0.1 * i + (i % 2 ? 3 : 0), 50});
  for (int i = 0; i < 2047; ++i) few.push_back({10 + 0.1 * i, 50});
  EXPECT_FALSE(draw::marker_columns(zigzag, outline).usable());
  EXPECT_FALSE(draw::marker_columns(few, outline).usable());
  few.push_back({300, 50});
  EXPECT_TRUE(draw::marker_columns(few, outline).usable());
  set_runner_threads(0);
  set_runner_serial_limit_ns(-1);
}

// The open circle and square: the band of the pen's width (a pixel at least)
// inside the outline is filled, the inside left as it was; a marker too small
// for an inside is whole. A batch and single markers alike.
TEST_F(drawing, open_markers_fill_a_band_of_the_pens_width) {
  struct open_case {
    int kind;
    double size, pen;
    bool hollow;
  } cases[] = {{228, 0.1, 0, true}, {228, 0.1, 3, true}, {229, 0.1, 1, true}, {228, 0.005, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " pen " + std::to_string(c.pen));
    for (bool batch : {true, false}) {
      const int bmp = draw::bitmap_create(400, 300);
      draw::select(draw::bitmap(bmp));
      draw::units(0, 0, 400, 300);
      draw::colour(draw::colour_of(200, 0, 0));
      draw::fill_colour(draw::colour_of(200, 0, 0));
      draw::fill(draw::fill_kind::solid);
      draw::pen(c.pen);
      const std::vector<point> at = {{100.3, 150.2}, {300.3, 150.2}};
      if (batch) draw::markers(at, c.kind, c.size);
      else
        for (const point& q : at) draw::marker(q, c.kind, c.size);
      const draw::image im = draw::pixels(draw::bitmap(bmp));
      auto lit = [&](int x, int y) { return im.pixels[static_cast<std::size_t>(y) * 400 + static_cast<std::size_t>(x)] != white; };
      // The radius on the screen is half the size of the height: 15 pixels.
      const double r = c.size * 300 / 2, band = std::max(1.0, c.pen);
      for (const point& q : at) {
        const int x = static_cast<int>(q.x), y = 300 - 1 - static_cast<int>(q.y);
        EXPECT_EQ(lit(x, y), !c.hollow) << batch;
        if (!c.hollow) continue;
        EXPECT_TRUE(lit(x + static_cast<int>(r - 0.5 * band), y)) << batch;
        EXPECT_FALSE(lit(x + static_cast<int>(r - band - 1.5), y)) << batch;
        EXPECT_FALSE(lit(x + static_cast<int>(r + 1.5), y)) << batch;
      }
      draw::bitmap_destroy(bmp);
    }
  }
}

TEST_F(drawing, many_markers_in_one_primitive_fill_the_pixels_of_single_ones) {
  std::vector<point> at;
  for (int i = 0; i < 60; ++i) at.push_back({10.0 + 6.5 * i, 150 + 80 * std::sin(0.2 * i)});
  for (int kind : {221, 222, 223, 224, 227}) {
    SCOPED_TRACE(kind);
    const int one = draw::bitmap_create(400, 300), many = draw::bitmap_create(400, 300);
    for (int bmp : {one, many}) {
      draw::select(draw::bitmap(bmp));
      draw::units(0, 0, 400, 300);
      draw::colour(draw::colour_of(200, 0, 0));
      draw::fill(draw::fill_kind::solid);
      if (bmp == one) {
        for (const point& p : at) draw::marker(p, kind, 0.03);
      } else {
        draw::markers(at, kind, 0.03);
      }
    }
    const auto& list = draw::recorded(draw::bitmap(many)).items;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].kind, draw::prim_kind::polygon);
    EXPECT_EQ(list[0].marker, kind);
    EXPECT_EQ(list[0].rings.size(), at.size());
    const draw::image a = draw::pixels(draw::bitmap(one)), b = draw::pixels(draw::bitmap(many));
    int lit = 0, differ = 0;
    for (std::size_t i = 0; i < a.pixels.size(); ++i) {
      lit += a.pixels[i] != white;
      differ += a.pixels[i] != b.pixels[i];
    }
    EXPECT_GT(lit, 600);
    // Small circles of a batch take fewer sides: their edges may move a pixel.
    EXPECT_LT(differ, kind == 222 ? lit / 8 : lit / 20);
  }
  // The plus and the cross stay lines: one marker each.
  const int lines = draw::bitmap_create(400, 300);
  draw::select(draw::bitmap(lines));
  draw::markers(at, 225, 0.03);
  EXPECT_EQ(draw::recorded(draw::bitmap(lines)).count(draw::prim_kind::marker), at.size());
}

TEST_F(drawing, pen_widths_in_fractions_follow_the_target) {
  const int bmp = draw::bitmap_create(300, 100);
  draw::select(draw::bitmap(bmp));
  draw::pen(0.01, draw::width_unit::fraction);
  draw::line({0, 0}, {1, 1});
  EXPECT_DOUBLE_EQ(draw::recorded(draw::bitmap(bmp)).items.back().width_px, 2.0);  // 0.01 of the mean size 200
}

TEST_F(drawing, texts_keep_latin1_and_show_greek_in_the_symbol_family) {
  EXPECT_EQ(draw::to_utf8("d = 3.1 \xC5, 2\xB0"), "d = 3.1 \xC3\x85, 2\xC2\xB0");
  EXPECT_EQ(draw::to_utf8("2q m l", 104), "2\xCE\xB8 \xCE\xBC \xCE\xBB");
  EXPECT_EQ(draw::to_utf8("2q", 102), "2q");
  const int bmp = draw::bitmap_create(1000, 500);
  draw::select(draw::bitmap(bmp));
  draw::text_style st;
  st.width = 0.01, st.height = 0.04;
  draw::font(st);
  draw::extent e = draw::text_extent("12345");
  EXPECT_DOUBLE_EQ(e.width_px, 50);
  EXPECT_DOUBLE_EQ(e.height_px, 20);
  EXPECT_DOUBLE_EQ(e.width, 60);    // 1200 units over 1000 pixels
  EXPECT_DOUBLE_EQ(e.height, 32);   // 800 over 500
  // Centred and right-justified texts: the box moves by half and all of the width.
  struct row { char justify; double left; };
  for (const row& r : {row{'L', 500}, row{'C', 470}, row{'R', 440}}) {
    st.justify = r.justify;
    draw::font(st);
    draw::text({600, 400}, "\xC5ngstr");
    const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
    EXPECT_EQ(p.utf8, "\xC3\x85ngstr");
    EXPECT_NEAR(p.device[1].x, r.left, 1e-9) << r.justify;   // six characters of 10 pixels
    EXPECT_NEAR(p.device[1].y, 230, 1e-9);                       // 20 pixels above the position
  }
  // Rotated by 90 degrees the text runs up from its position.
  st.justify = 'L', st.angle = 90;
  draw::font(st);
  draw::text({600, 400}, "ab");
  const draw::primitive& p = draw::recorded(draw::bitmap(bmp)).items.back();
  EXPECT_NEAR(p.device[3].x, 500, 1e-9);   // the end of the base line
  EXPECT_NEAR(p.device[3].y, 230, 1e-9);
}

TEST_F(drawing, a_bitmap_put_into_a_window_brings_its_pixels_and_list) {
  gui::window_spec w;
  w.width = 300, w.height = 200;
  gui::open_root(w);
  const int bmp = draw::bitmap_create(300, 200);
  draw::select(draw::bitmap(bmp));
  draw::units(0, 0, 30, 20);
  draw::colour(blue);
  draw::fill(draw::fill_kind::solid);
  draw::rect({10, 5}, {20, 15});
  draw::text({1, 1}, "2theta");
  draw::select(draw::window(0));
  draw::colour(red);
  draw::line({0, 0}, {1200, 800});
  draw::bitmap_put(bmp, draw::window(0));
  const auto& list = draw::recorded(draw::window(0));
  EXPECT_EQ(list.items.size(), 2u);   // the window's own line was covered
  EXPECT_TRUE(list.has_text("2theta"));
  EXPECT_EQ(draw::pixels(draw::window(0)).pixels, draw::pixels(draw::bitmap(bmp)).pixels);
  EXPECT_EQ(draw::pixels(draw::window(0)).at(150, 100), blue);
  // An expose asks the program nothing: the picture is still there.
  s.expose(0);
  EXPECT_EQ(gui::wait_message().kind, gui::msg_kind::expose);
  EXPECT_EQ(draw::pixels(draw::window(0)).at(150, 100), blue);
  // Put at a corner: the list follows, shifted.
  const int small = draw::bitmap_create(10, 10);
  draw::select(draw::bitmap(small));
  draw::clear(red);
  draw::bitmap_put(small, draw::window(0), 5, 7);
  EXPECT_EQ(draw::pixels(draw::window(0)).at(5, 7), red);
  EXPECT_EQ(draw::pixels(draw::window(0)).at(15, 7), white);
  EXPECT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items.back().device.front(), (point{5, 7}));
}

TEST_F(drawing, mouse_messages_come_in_the_current_units) {
  gui::window_spec w;
  w.width = 400, w.height = 200;
  gui::open_root(w);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  struct row {
    double ax1, ay1, ax2, ay2, ux1, uy1, ux2, uy2;
    draw::axis sense;
    int px, py;
    double x, y;
  };
  const row rows[] = {
      {0, 0, 1, 1, 0, 0, 1200, 800, draw::axis::up, 200, 50, 600, 600},          // the default units
      {0, 0, 1, 1, 0, 0, 100, 50, draw::axis::up, 100, 50, 25, 37.5},
      {0, 0, 1, 1, 0, 0, 1, 1, draw::axis::down, 100, 50, 0.25, 0.25},           // fractions, y down
      {0.5, 0.5, 1, 1, 10, 20, 30, 40, draw::axis::up, 300, 50, 20, 30},         // on an area
      {0.5, 0.5, 1, 1, 10, 20, 30, 40, draw::axis::down, 300, 50, 20, 30},
  };
  for (const row& r : rows) {
    draw::select(draw::window(0));
    draw::area(r.ax1, r.ay1, r.ax2, r.ay2);
    draw::units(r.ux1, r.uy1, r.ux2, r.uy2, r.sense);
    s.mouse(0, gui::msg_kind::mouse_move, 0, r.px, r.py);
    const gui::msg m = gui::wait_message();
    EXPECT_DOUBLE_EQ(m.x, r.x) << r.px << "," << r.py;
    EXPECT_DOUBLE_EQ(m.y, r.y) << r.px << "," << r.py;
    expect_near(draw::from_pixels(r.px, r.py), {r.x, r.y});
  }
  // A picture put from a bitmap: the pointer reads the bitmap's units.
  const int bmp = draw::bitmap_create(400, 200);
  draw::select(draw::bitmap(bmp));
  draw::units(5, 0, 45, 1000);
  draw::bitmap_put(bmp, draw::window(0));
  s.mouse(0, gui::msg_kind::mouse_down, 4, 100, 100);   // the wheel
  const gui::msg m = gui::wait_message();
  EXPECT_EQ(m.v1, 4);
  EXPECT_DOUBLE_EQ(m.x, 15);
  EXPECT_DOUBLE_EQ(m.y, 500);
}

TEST_F(drawing, autopaint_draws_in_fractions_y_down) {
  gui::window_spec w;
  w.width = 200, w.height = 100;
  gui::open_root(w);
  ASSERT_TRUE(draw::start_autopaint(0));
  draw::line({0.1, 0.2}, {0.5, 0.2});
  draw::end_autopaint();
  ASSERT_TRUE(draw::restart_autopaint(0));
  draw::line({0.1, 0.8}, {0.5, 0.8});
  const auto& items = draw::recorded(draw::window(0)).items;
  ASSERT_EQ(items.size(), 3u);   // the clear and both lines
  EXPECT_EQ(items[1].device, (std::vector<point>{{20, 20}, {100, 20}}));
  EXPECT_EQ(items[2].device, (std::vector<point>{{20, 80}, {100, 80}}));
  ASSERT_TRUE(draw::start_autopaint(0));
  EXPECT_EQ(draw::recorded(draw::window(0)).items.size(), 1u);
  EXPECT_FALSE(draw::start_autopaint(5));
}

TEST_F(drawing, bmp_and_png_files_read_back_the_pixels) {
  const fs::path dir = scratch("files");
  const int bmp = draw::bitmap_create(37, 23);   // odd widths: BMP rows are padded
  draw::select(draw::bitmap(bmp));
  draw::colour(draw::colour_of(10, 200, 30));
  draw::fill(draw::fill_kind::solid);
  draw::rect({100, 100}, {900, 700});
  draw::colour(blue);
  draw::line({0, 0}, {1200, 800});
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  for (const char* name : {"p.bmp", "p.png"}) {
    const std::string path = (dir / name).string();
    ASSERT_TRUE(name[2] == 'b' ? draw::save_bmp(bmp, path) : draw::save_png(bmp, path)) << name;
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    const auto back = draw::load_image(path);
    ASSERT_TRUE(back) << draw::image_error();
    EXPECT_EQ(back->width, 37);
    EXPECT_EQ(back->height, 23);
    EXPECT_EQ(back->pixels, im.pixels) << name;
  }
  EXPECT_FALSE(draw::save_png(im, (dir / "no" / "p.png").string()));
  EXPECT_FALSE(draw::save_bmp(draw::image{}, (dir / "e.bmp").string()));

  // Damaged files are refused with a reason.
  std::ifstream f(dir / "p.png", std::ios::binary);
  std::vector<std::uint8_t> png((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  struct row { std::size_t keep; std::size_t flip; const char* why; };
  for (const row& r : {row{png.size() - 12, 0, "incomplete"}, row{png.size(), 40, "check sum"}, row{20, 0, "cut short"}}) {
    std::vector<std::uint8_t> b(png.begin(), png.begin() + static_cast<long>(r.keep));
    if (r.flip) b[r.flip] ^= 0x55;
    EXPECT_FALSE(draw::read_image(b));
    EXPECT_NE(draw::image_error().find(r.why), std::string::npos) << draw::image_error();
  }
  const std::vector<std::uint8_t> junk{'G', 'I', 'F', '8'};
  EXPECT_FALSE(draw::read_image(junk));
  EXPECT_FALSE(draw::load_image((dir / "none.png").string()));
  EXPECT_NE(draw::image_error().find("none.png"), std::string::npos);
  fs::remove_all(dir);
}

// The fuzz seeds (tools/gen_image_seeds.py): every PNG colour type and row
// filter, and both BMP depths and row orders, give the pixels they were made of.
TEST_F(drawing, every_png_kind_and_filter_and_both_bmp_depths_read) {
  const fs::path dir = fs::path(SUITE_SOURCE_DIR) / "fuzz" / "corpus" / "images";
  int seen = 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    const auto im = draw::load_image(e.path().string());
    ASSERT_TRUE(im) << draw::image_error();
    ASSERT_EQ(im->width, 5) << name;
    ASSERT_EQ(im->height, 3) << name;
    ++seen;
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) {
        auto v = [&](int c) { return (x * 40 + y * 70 + c * 25) & 255; };
        draw::rgb want = 0;
        // BMP rows were written as file rows: bottom-up unless "top_down".
        const int row = name.find("top_down") != std::string::npos ? y : 2 - y;
        if (name.starts_with("bmp")) want = draw::colour_of(200, (row * 80) & 255, (x * 50) & 255);
        else if (name == "png_palette.png" || name.starts_with("png_0") || name.starts_with("png_4")) want = draw::colour_of(v(0), v(0), v(0));
        else want = draw::colour_of(v(0), v(1), v(2));
        EXPECT_EQ(im->at(x, y), want) << name << " " << x << "," << y;
      }
  }
  EXPECT_EQ(seen, 23);
}

TEST_F(drawing, a_picture_field_is_a_target) {
  ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
  EXPECT_FALSE(draw::select(draw::picture(110, 1018)));   // not loaded yet
  ASSERT_TRUE(gui::load_dialog(110));
  EXPECT_FALSE(draw::select(draw::picture(110, 1001)));   // not a picture field
  ASSERT_TRUE(draw::select(draw::picture(110, 1018)));
  EXPECT_GT(draw::target_size(draw::picture(110, 1018)).width, 0);
  draw::text({10, 10}, "a = 5.431");
  EXPECT_TRUE(draw::recorded(draw::picture(110, 1018)).has_text("5.431"));
}

// THE CALL-BACK STYLE'S MOUSE

struct mouse_log {
  std::vector<rw::mouse_event> events;
  rw::mouse_handler handler() {
    return [this](const rw::mouse_event& e) { events.push_back(e); };
  }
};

rw::window_spec plot_window() {
  rw::window_spec w;
  w.title = "Vexmira";
  w.scroll_text = false;
  return w;
}

TEST_F(drawing, box_drag_reports_the_box_and_leaves_no_band) {
  rw::create_main_window(plot_window());
  mouse_log log;
  rw::capture_mouse(0, log.handler(), rw::mouse_left_click + rw::mouse_right_click + rw::mouse_box_drag);
  ASSERT_TRUE(draw::start_autopaint(0));
  draw::colour(blue);
  draw::line({0, 0.5}, {1, 0.5});
  const draw::image before = draw::pixels(draw::window(0));
  std::size_t bands_seen = 0;
  draw::image after;
  // A drag (its band on the window while the button is held), a short move
  // that stays a click, and a right click.
  s.drag(0, 60, 40, 10, 10)
      .then([&] {
        bands_seen = draw::recorded(draw::window(0)).items.size();
        after = draw::pixels(draw::window(0));
      })
      .mouse(0, gui::msg_kind::mouse_down, 1, 100, 100)
      .mouse(0, gui::msg_kind::mouse_move, 0, 101, 102)
      .mouse(0, gui::msg_kind::mouse_up, 1, 102, 102)
      .mouse(0, gui::msg_kind::mouse_down, 3, 7, 8)
      .close(0);
  // Watch the band during the drag: after the press and two moves.
  gui::msg m;
  for (int i = 0; i < 3; ++i) rw::dispatch(gui::wait_message());
  EXPECT_EQ(draw::recorded(draw::window(0)).count(prim_kind::rect), 1u);
  EXPECT_TRUE(draw::recorded(draw::window(0)).items.back().exclusive_or);
  EXPECT_NE(draw::pixels(draw::window(0)).pixels, before.pixels);
  rw::loop();
  EXPECT_EQ(bands_seen, 2u);  // the clear and the line: the band went with the release
  EXPECT_EQ(after.pixels, before.pixels);
  ASSERT_EQ(log.events.size(), 3u);
  const rw::mouse_event& box = log.events[0];
  EXPECT_EQ(box.event, rw::mouse_box_drag);
  EXPECT_EQ((std::vector<int>{box.left, box.top, box.right, box.bottom}), (std::vector<int>{10, 10, 60, 40}));
  EXPECT_EQ((std::vector<int>{box.x1, box.y1, box.x2, box.y2}), (std::vector<int>{60, 40, 10, 10}));
  EXPECT_EQ(log.events[1].event, rw::mouse_left_click);
  EXPECT_EQ((std::vector<int>{log.events[1].x1, log.events[1].y1, log.events[1].x2, log.events[1].y2}),
            (std::vector<int>{100, 100, 102, 102}));
  EXPECT_EQ(log.events[2].event, rw::mouse_right_click);
  (void)m;
}

TEST_F(drawing, a_drag_shorter_than_the_drag_distance_is_a_click) {
  rw::create_main_window(plot_window());
  mouse_log log;
  rw::capture_mouse(0, log.handler(), rw::mouse_left_click + rw::mouse_box_drag);
  const int d = gui::drag_distance();
  s.drag(0, 50, 50, 50 + d - 1, 50, 2).drag(0, 50, 50, 50, 50 + d, 2).close(0);
  rw::loop();
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[0].event, rw::mouse_left_click);
  EXPECT_EQ(log.events[1].event, rw::mouse_box_drag);
  // Without the box drag in the mask the press is the click and no band is drawn.
  rw::reset();
  rw::create_main_window(plot_window());
  log.events.clear();
  rw::capture_mouse(0, log.handler(), rw::mouse_left_click);
  s.drag(0, 10, 10, 90, 90).close(0);
  rw::loop();
  ASSERT_EQ(log.events.size(), 1u);
  EXPECT_EQ(log.events[0].event, rw::mouse_left_click);
  EXPECT_EQ(draw::recorded(draw::window(0)).count(prim_kind::rect), 0u);
}

TEST_F(drawing, text_marked_in_a_scrolling_window_goes_to_the_clipboard) {
  rw::create_main_window(plot_window());
  rw::window_spec w;
  w.title = "Background points:";
  const int win = rw::create_window(w);
  ASSERT_GT(win, 0);
  rw::write_scroll_line(win, "  2theta   I");
  rw::write_scroll_line(win, " 10.50  120");
  // The plotter's text-marking procedure: copy, then take the mark away.
  rw::capture_mouse(win, [](const rw::mouse_event& e) {
    rw::copy_to_clipboard(rw::marked_text(e.win));
    rw::cancel_drag_mark(e.win);
  }, rw::mouse_text_mark);
  const std::string text = gui::editor_text(win);
  // Marking beyond the end keeps to the text.
  gui::user_mark(win, text.size() - 5, text.size() + 50);
  EXPECT_EQ(rw::marked_text(win), "120\r\n");
  gui::wait_message();
  rw::cancel_drag_mark(win);
  const std::size_t from = text.find("10.50");
  s.mark_text(win, from + 5, from).mark_text(win, 3, 3).then([&] { EXPECT_EQ(rw::marked_text(win), ""); }).close(0);
  rw::loop();
  EXPECT_EQ(rw::clipboard_text(), "10.50");
}

}  // namespace
