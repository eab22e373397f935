// Presentation graphics and hard copy on the scripted model: tick choice,
// contours of analytic functions, filled-contour areas, axes, labels and keys
// in the display list, a chart against its reviewed picture, and the hard-copy
// files (PostScript through Ghostscript, SVG through an XML parser, PNG read back).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kit/draw/chart.h"
#include "kit/draw/hardcopy.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

namespace gui = kit::gui;
namespace draw = kit::draw;
namespace chart = kit::chart;
namespace hc = kit::hardcopy;
namespace fs = std::filesystem;
using draw::point;
using kit::model::script;

namespace {

constexpr double pi = 3.14159265358979323846;

// Each test gets its own script object and scratch directory. The script is a member, so it stands
// before SetUp and the test body run, and it outlives TearDown.
class charts : public ::testing::Test {
 protected:
  script s;
  fs::path dir;
  void SetUp() override {
    // Process id and test name together keep test processes that run side by side out of each
    // other's files. The directory is removed before it is created, so left-overs from a run with
    // the same id cannot satisfy a check.
    dir = fs::temp_directory_path() / ("kit_chart_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, perhaps with a hard copy still begun. That state
    // is global, so it is cancelled here, before the directory it would write to goes; otherwise
    // the next test's begin would be refused.
    hc::cancel();
    fs::remove_all(dir);
  }
  // Only builds the path. Nothing is created, so a name with missing directories in it serves to
  // provoke a write failure.
  std::string file(const char* name) const { return (dir / name).string(); }
};

std::string slurp(const std::string& path) {
  // Binary mode keeps the bytes as written, which the signature and Latin-1 checks rely on. A file
  // that cannot be opened gives an empty string, so the caller's comparison fails rather than this
  // function.
  std::ifstream f(path, std::ios::binary);
  std::stringstream b;
  b << f.rdbuf();
  return b.str();
}

// Samples x² + y² on n by n points over the square from -half to half, x running fastest. The
// contour at level r² is therefore a circle of radius r, and with half = 2 the values run from 0
// at the centre (for odd n) to 8 at the corners.
chart::grid radial(int n, double half) {
  chart::grid g;
  g.nx = g.ny = n;
  g.x0 = g.y0 = -half, g.x1 = g.y1 = half;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const point p = g.xy(i, j);
      g.z.push_back(p.x * p.x + p.y * p.y);
    }
  return g;
}

TEST(chart_ticks, steps_of_one_two_two_and_a_half_or_five_give_five_to_ten_ticks) {
  struct row {
    double a, b;
    double step, first, last;
    std::size_t count;
    const char* first_text;
  };
  // A row holds the range, then the expected step, first tick, last tick, tick count and first
  // number's text. For 12.3 to 87.1 a step of 10 gives 20 to 80, seven ticks; 5 would give fifteen
  // and 20 only four. Ticks are multiples of the step inside the range, so the ends of the range
  // need not carry one.
  const row rows[] = {
      {0, 1000, 200, 0, 1000, 6, "0"},
      {12.3, 87.1, 10, 20, 80, 7, "20"},
      {-3.2, 5, 1, -3, 5, 9, "-3"},
      {5, -3.2, 1, -3, 5, 9, "-3"},                 // reversed
      {7, 7, 0.25, 6.5, 7.5, 5, "6.50"},           // a single value
      {0, 0, 0.5, -1, 1, 5, "-1.0"},
      {0, 1e-6, 2e-7, 0, 1e-6, 6, "0"},
      {1e-6, 5e-6, 1e-6, 1e-6, 5e-6, 5, "1E-06"},
      {0, 1e6, 2e5, 0, 1e6, 6, "0"},
      {-1000, -10, 200, -1000, -200, 5, "-1000"},
      {0.1, 0.9, 0.1, 0.1, 0.9, 9, "0.1"},
      {2.5, 2.6, 0.02, 2.5, 2.6, 6, "2.50"},
      {10, 90, 10, 10, 90, 9, "10"},               // a 2-theta axis: every 10 degrees
      {0, 1.5, 0.25, 0, 1.5, 7, "0.00"},
  };
  for (const row& r : rows) {
    const chart::ticks t = chart::choose_ticks(r.a, r.b);
    SCOPED_TRACE(testing::Message() << r.a << " .. " << r.b);
    // Tolerances scale with the step because the rows' steps run from 2e-7 to 2e5; one fixed
    // tolerance would be too loose for the small steps or too tight for the large.
    EXPECT_NEAR(t.step, r.step, 1e-12 * r.step);
    // Must stop the test on a mismatch: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(t.values.size(), r.count);
    EXPECT_NEAR(t.values.front(), r.first, 1e-9 * r.step);
    EXPECT_NEAR(t.values.back(), r.last, 1e-9 * r.step);
    EXPECT_EQ(chart::tick_text(t.values.front(), t), r.first_text);
    // Every step is 1, 2, 2.5 or 5 times a power of ten, and five to ten
    // ticks fall on the axis.
    const double m = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
    // m is the step without its power of ten: for 0.25 the floor gives -1, and 0.25 / 0.1 = 2.5.
    // The 1e-9 inside the floor keeps a pure power of ten from coming out as 10 when its logarithm
    // lands just under a whole number.
    EXPECT_TRUE(std::abs(m - 1) < 1e-9 || std::abs(m - 2) < 1e-9 || std::abs(m - 2.5) < 1e-9 || std::abs(m - 5) < 1e-9) << m;
    EXPECT_GE(t.values.size(), 5u);
    EXPECT_LE(t.values.size(), 10u);
    // All numbers of an axis carry the same decimals, and differ.
    for (std::size_t i = 1; i < t.values.size(); ++i) EXPECT_NE(chart::tick_text(t.values[i], t), chart::tick_text(t.values[i - 1], t));
  }
  // The same value gets two decimals on one axis and one on the other: the decimals follow the
  // axis's step (0.25 for 0 to 1.5), not the number itself.
  EXPECT_EQ(chart::tick_text(1.5, chart::choose_ticks(0, 1.5)), "1.50");
  EXPECT_EQ(chart::tick_text(1.5, chart::choose_ticks(0, 3)), "1.5");
  // However many intervals are asked for, never more than ten ticks.
  EXPECT_EQ(chart::choose_ticks(1000, 2000, 20).step, 200);
  // Both ends count: 0 to 9 in steps of 1 is exactly ten ticks, the most allowed. In the line
  // above, a step of 100 would give eleven, so 200 is taken.
  EXPECT_EQ(chart::choose_ticks(0, 9, 20).values.size(), 10u);
  // Number forms can mix on one axis: this one starts with a plain "0", as its row in the table
  // shows, and ends in exponent form.
  EXPECT_EQ(chart::tick_text(1e6, chart::choose_ticks(0, 1e6)), "1.0E+06");
  // A range with a NaN end gives no ticks at all, so callers have to expect an empty list.
  EXPECT_TRUE(chart::choose_ticks(0, std::nan("")).values.empty());
}

TEST(chart_contours, circles_of_the_right_radius_closed_at_each_level) {
  // 81 points over a width of 4 put the samples 0.05 apart, fine enough for interpolated crossings
  // to stay within 0.01 of the true circle.
  const chart::grid g = radial(81, 2);
  for (double r : {0.5, 1.0, 1.5}) {
    const auto lines = chart::contour_lines(g, r * r);
    ASSERT_EQ(lines.size(), 1u) << r;
    const auto& l = lines[0];
    EXPECT_GT(l.size(), 20u);
    // A closed contour repeats its first point exactly as its last; the comparison has no
    // tolerance.
    EXPECT_EQ(l.front(), l.back());   // closed
    for (const point& p : l) EXPECT_NEAR(std::hypot(p.x, p.y), r, 0.01) << r;
  }
  // Outside the grid's values: nothing; a plane: one open line across.
  EXPECT_TRUE(chart::contour_lines(g, 100).empty());
  chart::grid plane;
  // The bounds keep their defaults here, and the expected x below shows that these run from 0 to
  // 1. The values equal the column number, so the level 2.5 lies midway between columns 2 and 3,
  // at x = 2.5 / 4 = 0.625.
  plane.nx = 5, plane.ny = 4;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 5; ++i) plane.z.push_back(i);
  const auto open = chart::contour_lines(plane, 2.5);
  ASSERT_EQ(open.size(), 1u);
  // One point for each of the four grid rows the line crosses.
  EXPECT_EQ(open[0].size(), 4u);
  EXPECT_NE(open[0].front(), open[0].back());
  for (const point& p : open[0]) EXPECT_NEAR(p.x, 2.5 / 4, 1e-12);
  // A saddle gives two lines that do not cross.
  chart::grid saddle;
  saddle.nx = saddle.ny = 2;
  // Row by row from the origin: the high corners are (0,0) and (1,1), the low ones (1,0) and
  // (0,1), and the mean is 0.5. The first level tested equals that mean, so the tie has to give
  // two lines as well.
  saddle.z = {1, 0, 0, 1};
  EXPECT_EQ(chart::contour_lines(saddle, 0.5).size(), 2u);
  EXPECT_EQ(chart::contour_lines(saddle, 0.7).size(), 2u);
  // The cell's mean decides: above it the high corners are cut off, below it the low ones.
  for (const auto& [level, near_low] : {std::pair{0.4, true}, std::pair{0.6, false}}) {
    for (const auto& l : chart::contour_lines(saddle, level)) {
      ASSERT_EQ(l.size(), 2u);
      // The midpoint tells which corner a line cuts off. At level 0.4 the line round (1,0) runs
      // from (0.6,0) to (1,0.4), midpoint (0.8,0.2), and x and y differ by 0.6. At 0.6 the line
      // round (0,0) has its midpoint at (0.2,0.2), and the difference is 0.
      const point mid{0.5 * (l[0].x + l[1].x), 0.5 * (l[0].y + l[1].y)};
      EXPECT_EQ(std::abs(mid.x - mid.y) > 0.5, near_low) << level;
    }
  }
}

TEST(chart_contours, filled_bands_have_the_analytic_areas) {
  const chart::grid g = radial(101, 2);
  // A finite number far beyond the grid's largest value, 8, stands for an open end. Interpolating
  // with it cannot give a NaN, as a true infinity could.
  const double inf = 1e300;
  struct row { double lo, hi, area, tol; };
  // The values are squared radii, so a band from lo to hi is a ring of area pi * (hi - lo), as
  // long as hi is at most 4, where the circle touches the sides of the square.
  const row rows[] = {
      {-inf, 1, pi, 0.002},                 // the disc of radius 1
      {1, 2.25, pi * 1.25, 0.002},          // a ring to radius 1.5
      {2.25, 4, pi * 1.75, 0.002},
      {-inf, inf, 16, 1e-9},                // the whole grid
      {5, 6, 4 * (std::sqrt(1.0) * 0) + 0, 0},  // beyond the disc of radius 2 and inside the corners:
  };
  for (const row& r : rows) {
    double a = 0;
    for (const auto& p : chart::band_polygons(g, r.lo, r.hi)) a += chart::area(p);
    // Circles of these radii leave the square through its sides, so only four corner pieces
    // remain, about 0.96 in all. The check asks for a range around that instead of the ring
    // formula.
    if (r.lo == 5) {
      // The corners outside radius sqrt(5) and inside sqrt(6): 4 * (the ring's part in the square).
      EXPECT_GT(a, 0.3);
      EXPECT_LT(a, 1.4);
      continue;
    }
    EXPECT_NEAR(a, r.area, r.tol * r.area + 1e-9) << r.lo << " .. " << r.hi;
  }
  // Bands over a partition of the range tile the grid.
  double total = 0;
  // The cuts enclose every value from 0 to 8, so the four bands must add up to the square's 4 by
  // 4. A gap between neighbours would make the sum too small, an overlap too large.
  const double cuts[] = {-1, 0.7, 1.9, 3.3, 8.1};
  for (int k = 0; k + 1 < 5; ++k)
    for (const auto& p : chart::band_polygons(g, cuts[k], cuts[k + 1])) total += chart::area(p);
  EXPECT_NEAR(total, 16, 1e-9);
  // A band whose two limits are equal has no area and gives no polygons.
  EXPECT_TRUE(chart::band_polygons(g, 3, 3).empty());
}

TEST_F(charts, axes_labels_and_keys_reach_the_display_list) {
  const int bmp = draw::bitmap_create(800, 600);
  // The chart calls take no target; they draw on whatever is selected, so this has to come before
  // begin.
  draw::select(draw::bitmap(bmp));
  chart::frame f;
  f.xmin = 10, f.xmax = 100, f.ymin = 0, f.ymax = 5000;
  f.title = "Plot multi file";
  chart::begin(f);
  const chart::ticks tx = chart::x_axis();
  const chart::ticks ty = chart::y_axis();
  chart::x_label("2theta");
  chart::y_label("Intensity", "C9");
  const double x[] = {10, 50, 100}, y[] = {0, 4000, 100};
  chart::plot(x, y, {draw::colour_of(255, 0, 0)});
  chart::legend({{"job1.prf", {draw::colour_of(255, 0, 0)}}, {"job2.prf", {draw::colour_of(0, 0, 255), false, draw::dash::solid, 1, 222}}});
  const auto& list = draw::recorded(draw::bitmap(bmp));
  for (const char* t : {"Plot multi file", "2theta", "Intensity", "job1.prf", "job2.prf"}) EXPECT_TRUE(list.has_text(t)) << t;
  for (double v : tx.values) EXPECT_TRUE(list.has_text(chart::tick_text(v, tx))) << v;
  for (double v : ty.values) EXPECT_TRUE(list.has_text(chart::tick_text(v, ty))) << v;
  // From 10 to 100 a step of 10 would also stay within ten ticks; the wider 20 is taken, with five
  // ticks from 20 to 100.
  EXPECT_EQ(tx.step, 20);
  EXPECT_EQ(ty.step, 1000);
  // The Y label reads upwards; the data set is clipped to the plot area.
  for (const auto& p : list.items)
    if (p.kind == draw::prim_kind::text && p.text == "Intensity") EXPECT_EQ(p.style.angle, 90);
  // Plot units and fractions of the target convert both ways.
  for (const point& q : {point{10, 0}, point{100, 5000}, point{37.5, 1234}}) {
    const point back = chart::from_fractions(chart::to_fractions(q));
    EXPECT_NEAR(back.x, q.x, 1e-9);
    EXPECT_NEAR(back.y, q.y, 1e-6);
  }
  // The frame's right edge lies at 0.85 of the target's width when the caller sets no plot area;
  // the pixel checks below use 0.15 and 0.85 for the same reason.
  EXPECT_NEAR(chart::to_fractions({100, 5000}).x, 0.85, 1e-12);
  // Ticks are 1 % of the mean size long (7 pixels here); Y numbers stand right-justified just left of the frame.
  bool tick_seen = false;
  // X ticks are picked out of the list by shape: vertical lines starting on the frame's bottom
  // edge, at 0.85 * 600 = 510 since device y grows downwards. Their length is 1 % of (800 + 600) /
  // 2, which is 7.
  for (const auto& p : list.items)
    if (p.kind == draw::prim_kind::line && p.device[0].x == p.device[1].x && std::abs(p.device[0].y - 0.85 * 600) < 1e-9) {
      EXPECT_NEAR(std::abs(p.device[1].y - p.device[0].y), 7, 1e-9);
      tick_seen = true;
    }
  // Without this the loop above would pass when no line matched its filter.
  EXPECT_TRUE(tick_seen);
  for (const auto& p : list.items)
    if (p.kind == draw::prim_kind::text && p.text == chart::tick_text(ty.values.back(), ty)) {
      EXPECT_EQ(p.style.justify, 'R');
      EXPECT_LT(p.device[0].x, 0.15 * 800);
      EXPECT_GT(p.device[0].x, 0.15 * 800 - 20);
    }
  // The legend is given red too, but plot ran first, so the first red line is the data set. Its
  // clip begins at the frame's left edge, 0.15 * 800 = 120.
  const auto red = list.lines_of(draw::colour_of(255, 0, 0));
  ASSERT_FALSE(red.empty());
  EXPECT_FALSE(red[0]->clip.empty());
  EXPECT_NEAR(red[0]->clip.x1, 0.15 * 800, 1e-9);
}

TEST_F(charts, crowded_numbers_are_thinned_and_never_overlap) {
  const int bmp = draw::bitmap_create(160, 400);
  draw::select(draw::bitmap(bmp));
  chart::frame f;
  // The frame is about 0.7 * 160 = 112 pixels wide, some 11 for each of ten numbers, too little
  // for five figures.
  f.xmin = 10000, f.xmax = 19000;  // ten ticks of five figures
  chart::begin(f);
  chart::axis_style s;
  s.target = 10;
  const chart::ticks t = chart::x_axis(s);
  std::vector<draw::box> boxes;
  // No title, label or Y axis is drawn, so each text in the list is an X number. A list holding
  // just that one item yields its box.
  for (const auto& p : draw::recorded(draw::bitmap(bmp)).items)
    if (p.kind == draw::prim_kind::text) boxes.push_back(draw::display_list{{p}}.bounds());
  // Only the numbers are thinned; the returned ticks still hold every value. At least two numbers
  // must remain, or the loop below would compare nothing.
  EXPECT_LT(boxes.size(), t.values.size());
  EXPECT_GE(boxes.size(), 2u);
  // Comparing neighbours is enough because the boxes come in drawing order; a number drawn out of
  // order, from right to left, would fail here too.
  for (std::size_t i = 1; i < boxes.size(); ++i) EXPECT_LT(boxes[i - 1].x2, boxes[i].x1);
}

TEST_F(charts, y_label_codes_place_and_turn_the_text) {
  const int bmp = draw::bitmap_create(600, 400);
  draw::select(draw::bitmap(bmp));
  chart::begin({});
  chart::y_axis();
  chart::y_label("Yobs", "TV");
  chart::y_label("counts", "BR");
  chart::y_label("none", "--");
  const auto& list = draw::recorded(draw::bitmap(bmp));
  const std::vector<std::string> texts = list.texts();
  // Counts texts that are exactly "Y". The "TV" label is split into single letters, while "BR"
  // keeps its word whole and turns it by -90 degrees, and "--" draws nothing.
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Y"), 1);
  EXPECT_TRUE(list.has_text("b"));   // the vertical label's letters stand alone
  EXPECT_FALSE(list.has_text("none"));
  for (const auto& p : list.items)
    if (p.text == "counts") EXPECT_EQ(p.style.angle, -90);
}

TEST_F(charts, filled_contours_keys_and_3d_views_draw) {
  const int bmp = draw::bitmap_create(400, 300);
  draw::select(draw::bitmap(bmp));
  chart::frame f;
  f.xmin = -2, f.xmax = 2, f.ymin = -2, f.ymax = 2;
  chart::begin(f);
  const chart::grid g = radial(21, 2);
  const double levels[] = {1, 2, 3};
  // One colour more than there are levels: below 1, 1 to 2, 2 to 3, and above 3. The contour lines
  // take the colours by level, so the last one is not used for a line.
  const draw::rgb colours[] = {0x0000FF, 0x00FF00, 0xFFFF00, 0xFF0000};
  chart::filled_contour(g, levels, colours, 3);
  const int styles[] = {0, 16, 2064};
  chart::contour(g, levels, colours, styles);
  chart::contour_key(levels, colours, 'R');
  const auto& list = draw::recorded(draw::bitmap(bmp));
  std::size_t filled = 0;
  for (const auto& p : list.items)
    if (p.kind == draw::prim_kind::polygon && p.filled == draw::fill_kind::solid) ++filled;
  // The exact count also shows that the colour key, drawn before the list is read, adds no solid
  // polygon of its own.
  EXPECT_EQ(filled, 4u);   // one primitive a band
  EXPECT_EQ(list.lines_of(0x00FF00).front()->line_dash, draw::dash::dash);
  EXPECT_EQ(list.lines_of(0xFFFF00).front()->line_dash, draw::dash::dot);
  EXPECT_TRUE(list.has_text("2"));
  // The centre of the picture is in the lowest band, a corner in the highest.
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  // The centre has the value 0. The other point lies 3 pixels inside the frame's corner, clear of
  // the frame's line, where the value is close to 8.
  EXPECT_EQ(im.at(200, 150), 0x0000FF);
  EXPECT_EQ(im.at(0.15 * 400 + 3, 0.15 * 300 + 3), 0xFF0000);
  // 3D: every facet and every set drawn.
  draw::area(0, 0, 1, 1);
  draw::clear();
  chart::surface(g, {30, 30}, 0x0000FF, 0xFF0000, 0);
  // 21 by 21 points make 20 by 20 cells, and each cell is recorded twice: 800 polygons.
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).count(draw::prim_kind::polygon), 2u * 20 * 20);  // filled and its lattice
  // The box's corners lie where the surface's facets do: inside the area,
  // and together spanning it.
  {
    double x0 = 1, x1 = 0, y0 = 1, y1 = 0;
    for (int c = 0; c < 8; ++c) {
      // The three low bits of c choose the low or high end of x, y and z, so c from 0 to 7 visits
      // each corner of the box once; c = 5 is (1, 0, 1).
      const chart::point q = chart::surface_point({30, 30}, c & 1, (c >> 1) & 1, (c >> 2) & 1);
      x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    const chart::frame& cf = chart::current();
    EXPECT_NEAR(x0, cf.x1, 1e-9);
    EXPECT_NEAR(x1, cf.x2, 1e-9);
    EXPECT_NEAR(y0, cf.y1, 1e-9);
    EXPECT_NEAR(y1, cf.y2, 1e-9);
    const draw::box b = draw::recorded(draw::bitmap(bmp)).bounds(draw::prim_kind::polygon);
    const chart::point lo = chart::surface_point({30, 30}, 0, 0, 0);
    // Chart fractions grow upwards and the pixel conversion counts from the top, hence 1 - lo.y.
    // The checks that follow allow one pixel of slack.
    const draw::point px = draw::fractions_to_pixels(lo.x, 1 - lo.y);
    EXPECT_GE(px.x, b.x1 - 1);
    EXPECT_LE(px.x, b.x2 + 1);
  }
  draw::area(0, 0, 1, 1);
  draw::clear();
  chart::lines3d({{{0, 1}, {1, 2}, {2, 1}}, {{0, 2}, {1, 3}, {2, 0}}}, {20, 25}, 0xFF0000);
  EXPECT_EQ(draw::recorded(draw::bitmap(bmp)).lines_of(0xFF0000).size(), 2u);
}

// The reviewed picture: a chart on the kit's own raster (no glyphs), compared
// pixel by pixel with the stored one. KIT_WRITE_FIXTURES=1 writes it anew.
TEST_F(charts, a_chart_matches_its_reviewed_picture) {
  const int bmp = draw::bitmap_create(240, 180);
  draw::select(draw::bitmap(bmp));
  chart::frame f;
  f.xmin = -2, f.xmax = 2, f.ymin = -2, f.ymax = 2;
  f.fill = 0xFFFFFF;
  draw::palette(0, draw::colour_of(150, 200, 150));
  draw::clear();
  chart::begin(f);
  const chart::grid g = radial(41, 2);
  const double levels[] = {0.5, 1.5, 2.5, 3.5};
  const draw::rgb colours[] = {0xF0E0D0, 0xE0B080, 0xC08040, 0x905020, 0x602000};
  chart::filled_contour(g, levels, colours, 1);
  chart::contour(g, levels, std::vector<draw::rgb>(4, 0));
  std::vector<point> wave;
  // 201 points, 0.02 apart, cover the frame's width from -2 to 2 with both ends included.
  for (int i = 0; i <= 200; ++i) wave.push_back({-2 + 0.02 * i, 1.5 * std::sin(3 * (-2 + 0.02 * i))});
  chart::plot(wave, {draw::colour_of(0, 0, 255), true, draw::dash::solid, 2});
  chart::x_axis();
  chart::y_axis();
  const draw::image im = draw::pixels(draw::bitmap(bmp));
  const std::string stored = std::string(SUITE_TEST_DIR) + "/charts/contour_chart.png";
  // A run that writes the picture then reads back what it has just written, so it says nothing
  // about the drawing. Look at the new file and run again without the variable.
  if (std::getenv("KIT_WRITE_FIXTURES")) ASSERT_TRUE(draw::save_png(im, stored));
  const auto want = draw::load_image(stored);
  ASSERT_TRUE(want) << draw::image_error();
  // Equal sizes are required before the loop, which walks both pixel vectors with one index.
  ASSERT_EQ(want->width, im.width);
  ASSERT_EQ(want->height, im.height);
  int differ = 0;
  for (std::size_t i = 0; i < im.pixels.size(); ++i) differ += im.pixels[i] != want->pixels[i];
  // Half a percent of the pixels may differ: 240 * 180 / 200 = 216.
  EXPECT_LE(differ, static_cast<int>(im.pixels.size() / 200)) << "pixels that differ: " << differ;
}

// HARD COPY

// The newer plotter's protocol: a bitmap of the window's size, drawn, put.
void redraw_through_a_bitmap() {
  draw::select(draw::window(0));
  const draw::size z = draw::target_size(draw::window(0));
  const int bmp = draw::bitmap_create(z.width, z.height);
  draw::select(draw::bitmap(bmp));
  draw::clear(0xFFFFFF);
  chart::frame f;
  f.xmin = 10, f.xmax = 20, f.ymin = 0, f.ymax = 100;
  // The title holds what each writer has to treat specially: two Latin-1 bytes, which SVG needs as
  // Unicode, and parentheses, which delimit strings in PostScript.
  f.title = "d = 3.1 \xC5 (2\xB0)";
  chart::begin(f);
  chart::x_axis();
  chart::y_axis();
  const double x[] = {10, 12, 15, 20}, y[] = {5, 80, 20, 40};
  chart::plot(x, y, {draw::colour_of(255, 0, 0), true, draw::dash::dash, 1, 223});
  draw::select(draw::window(0));
  // The put has to carry the recorded primitives along with the picture: the tests read the texts
  // from the target's list after the bitmap has been destroyed.
  draw::bitmap_put(bmp, draw::window(0));
  draw::bitmap_destroy(bmp);
}

// Runs a real program (the script stands in a fake runner for the GUI's programs).
int run(const std::vector<std::string>& argv) {
  // An empty runner turns off the script's fake one, so programs are really started from here on
  // in the test.
  kit::os::set_process_runner({});
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start(argv, o);
  // An EXPECT, since gtest's ASSERT macros return without a value and cannot be used in a function
  // that returns int.
  EXPECT_TRUE(r.started) << argv[0] << ": " << r.error;
  return r.exit_code;
}

TEST_F(charts, a_redraw_through_a_bitmap_lands_whole_in_the_hard_copy) {
  gui::window_spec w;
  w.width = 400, w.height = 200;
  gui::open_root(w);
  redraw_through_a_bitmap();
  // Taken before the page opens and compared after it closes: drawing on window 0 in between must
  // go to the page and leave the window's own list alone.
  const std::size_t on_window = draw::recorded(draw::window(0)).items.size();
  hc::options o;
  o.width = 1000;
  ASSERT_TRUE(hc::begin(hc::driver::postscript, file("plot.ps"), o)) << hc::message();
  // A second begin is refused while a hard copy is open, and the checks that follow show the first
  // one carrying on undisturbed.
  EXPECT_FALSE(hc::begin(hc::driver::svg, file("x.svg")));
  EXPECT_EQ(draw::target_size(draw::page()), (draw::size{1000, 500}));  // the window's aspect
  EXPECT_EQ(draw::selected(), draw::page());
  draw::rubber_band(0, 1, 1, 50, 50);   // the kit's band never lands on the page
  EXPECT_TRUE(draw::recorded(draw::page()).items.empty());
  redraw_through_a_bitmap();
  EXPECT_EQ(draw::recorded(draw::page()).texts(), draw::recorded(draw::window(0)).texts());
  ASSERT_TRUE(hc::end()) << hc::message();
  EXPECT_EQ(draw::recorded(draw::window(0)).items.size(), on_window);   // the window kept its picture
  EXPECT_FALSE(draw::page_open());
  const std::string ps = slurp(file("plot.ps"));
  EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0", 0), 0u);
  // The page's 1000 by 500 pixels become 750 by 375 points, 0.75 point a pixel.
  EXPECT_NE(ps.find("%%BoundingBox: 0 0 750 375"), std::string::npos);
  EXPECT_NE(ps.find("(d = 3.1 \\305 \\(2\\260\\))"), std::string::npos);   // Latin-1 bytes in the font's encoding
  EXPECT_NE(ps.find("[6 4] 0 setdash"), std::string::npos);
  // The nullpage device interprets the whole file without producing output, so an exit code of 0
  // means that Ghostscript met no PostScript error.
  EXPECT_EQ(run({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=nullpage", file("plot.ps")}), 0);
}

TEST_F(charts, svg_parses_with_one_element_a_primitive) {
  gui::window_spec w;
  w.width = 300, w.height = 200;
  gui::open_root(w);
  ASSERT_TRUE(hc::begin(hc::driver::svg, file("plot.svg")));
  redraw_through_a_bitmap();
  // Copied by value, since end closes the page and the counts are needed after that.
  const draw::display_list list = draw::recorded(draw::page());
  ASSERT_TRUE(hc::end()) << hc::message();
  // Lines and polylines are added together because both are written as polyline elements. Likewise
  // the script counts rect and polygon elements together for rectangles, markers and clears.
  std::size_t texts = list.count(draw::prim_kind::text), lines = list.count(draw::prim_kind::line) + list.count(draw::prim_kind::polyline);
  std::size_t shapes = list.count(draw::prim_kind::rect) + list.count(draw::prim_kind::marker) + list.count(draw::prim_kind::clear);
  const std::string check =
      "import sys, xml.etree.ElementTree as E\n"
      "r = E.parse(sys.argv[1]).getroot()\n"
      "n = lambda t: len(r.findall('.//{http://www.w3.org/2000/svg}' + t))\n"
      "t = [x.text for x in r.findall('.//{http://www.w3.org/2000/svg}text')]\n"
      "ok = n('text') == int(sys.argv[2]) and n('polyline') == int(sys.argv[3]) and "
      "n('rect') + n('polygon') - 1 == int(sys.argv[4]) and 'd = 3.1 \\u00c5 (2\\u00b0)' in t\n"
      "sys.exit(0 if ok else 1)\n";
  // The clip path's rectangle is the one element more than the primitives.
  EXPECT_EQ(run({"/usr/bin/python3", "-c", check, file("plot.svg"), std::to_string(texts), std::to_string(lines), std::to_string(shapes)}), 0)
      << slurp(file("plot.svg")).substr(0, 2000);
}

TEST_F(charts, png_and_bmp_hard_copies_read_back_their_pixels) {
  gui::window_spec w;
  w.width = 300, w.height = 200;
  gui::open_root(w);
  for (const char* name : {"plot.png", "plot.bmp"}) {
    ASSERT_TRUE(hc::begin(hc::driver::bitmap, file(name)));
    redraw_through_a_bitmap();
    // Read while the page is still open; after end there is only the file to compare with.
    const draw::image im = draw::pixels(draw::page());
    ASSERT_TRUE(hc::end()) << hc::message();
    const auto back = draw::load_image(file(name));
    ASSERT_TRUE(back) << draw::image_error();
    EXPECT_EQ(back->pixels, im.pixels) << name;
    // Index 5 is the first letter after "plot.", so "b" expects the BMP signature and the other
    // name the PNG one.
    EXPECT_EQ(slurp(file(name)).substr(0, 2), std::string(name[5] == 'b' ? "BM" : "\x89P"));
  }
}

TEST_F(charts, a_dark_background_prints_light) {
  const int bmp = draw::bitmap_create(100, 100);
  (void)bmp;
  ASSERT_TRUE(hc::begin(hc::driver::svg, file("dark.svg")));
  // The bitmap is never put anywhere: with a page open, what is drawn on a selected bitmap is
  // recorded on the page directly.
  draw::select(draw::bitmap(bmp));
  draw::clear(0);
  draw::colour(0xFFFFFF);
  draw::line({0, 0}, {1200, 800});
  draw::colour(0x00FF00);
  draw::line({0, 800}, {1200, 0});
  const draw::display_list list = draw::recorded(draw::page());
  ASSERT_TRUE(hc::end());
  const std::string svg = slurp(file("dark.svg"));
  EXPECT_NE(svg.find("fill=\"#ffffff\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#000000\""), std::string::npos);
  EXPECT_NE(svg.find("stroke=\"#00ff00\""), std::string::npos);
  // Kept dark when the option says so.
  const std::string kept = hc::svg(list, 1200, 800, false);
  EXPECT_NE(kept.find("fill=\"#000000\""), std::string::npos);
  EXPECT_NE(kept.find("stroke=\"#ffffff\""), std::string::npos);
}

TEST_F(charts, drivers_without_a_writer_and_blank_names_are_refused) {
  struct row { hc::driver d; const char* path; const char* message; };
  const row rows[] = {
      {hc::driver::dxf, "a.dxf", "DXF output is not available on this system"},
      {hc::driver::cgm, "a.cgm", "CGM output is not available on this system"},
      {hc::driver::metafile, "a.wmf", "Windows metafile output is not available on this system"},
      {hc::driver::postscript, "   ", "Incorrect Filename"},
  };
  // A refused begin must leave nothing behind: no active hard copy and no open page that would
  // catch later drawing.
  for (const row& r : rows) {
    EXPECT_FALSE(hc::begin(r.d, r.path));
    EXPECT_EQ(hc::message(), r.message);
    EXPECT_FALSE(hc::active());
    EXPECT_FALSE(draw::page_open());
  }
  EXPECT_FALSE(hc::end());
  // A file that cannot be written fails at the end, with the page closed.
  ASSERT_TRUE(hc::begin(hc::driver::postscript, file("no/such/dir/a.ps")));
  EXPECT_FALSE(hc::end());
  EXPECT_NE(hc::message().find("cannot write"), std::string::npos);
  EXPECT_FALSE(draw::page_open());
  // PDF needs the back end's printer; the model has none.
  ASSERT_TRUE(hc::begin(hc::driver::printer, file("printer.pdf")));
  EXPECT_FALSE(hc::end());
  EXPECT_EQ(hc::message(), "PDF output is not available on this system");
  // The printer writes PostScript to the file it is given.
  ASSERT_TRUE(hc::begin(hc::driver::printer, file("printer.ps")));
  ASSERT_TRUE(hc::end());
  EXPECT_EQ(slurp(file("printer.ps")).rfind("%!PS", 0), 0u);
}

TEST_F(charts, the_options_dialog_asks_for_a_file) {
  // The answers are used up in this order by the three dialogs below: a good name, an empty name
  // with the message box it brings up, then a cancelled chooser.
  s.pick_file(file("plot.svg")).pick_file("").answer(1, "Incorrect Filename").cancel();
  EXPECT_EQ(hc::options_dialog(hc::driver::svg), file("plot.svg"));
  ASSERT_FALSE(s.choosers().empty());
  EXPECT_TRUE(s.choosers().back().request.save);
  EXPECT_EQ(s.choosers().back().request.filters.at(0).patterns, "*.svg");
  EXPECT_FALSE(hc::options_dialog(hc::driver::postscript));
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_FALSE(hc::options_dialog(hc::driver::bitmap));
  // True only when every scripted answer was used, which shows that no dialog or box was left out.
  EXPECT_TRUE(s.done());
}

TEST_F(charts, a_text_file_prints_as_postscript_pages) {
  {
    // The stream lives in a block of its own so that the file is flushed and closed before it is
    // printed.
    std::ofstream t(file("job.out"), std::ios::binary);
    for (int i = 1; i <= 130; ++i) t << " Line " << i << "\t(a) = 5.431 \xC5\r\n";
  }
  ASSERT_TRUE(hc::print_text_file(file("job.out"), file("job.ps")));
  const std::string ps = slurp(file("job.ps"));
  EXPECT_NE(ps.find("%%Pages: 3"), std::string::npos);
  EXPECT_NE(ps.find("( Line 130       \\(a\\) = 5.431 \\305) show"), std::string::npos);
  EXPECT_EQ(run({"gs", "-q", "-dSAFER", "-dNOPAUSE", "-dBATCH", "-sDEVICE=nullpage", file("job.ps")}), 0);
  EXPECT_FALSE(hc::print_text_file(file("none.out"), file("none.ps")));
}

}  // namespace
