// The mouse on the 2D graph, driven through the message loop with the
// scripted model: zoom, unzoom, read-out, pan, the pointed pattern, the
// reflection look-up and its ClipBoard, the excluded-region band, the
// scalings and the offset with their confirmations, the tools' clicks.
#include <cmath>

#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_mousebehavior.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
using kit::model::script;
using gui::msg_kind;
auto& g = orbst_param_global;

// The window is 800 x 600 pixels: graphics X = 1.5 px, Y = 800 (1 - py / 600);
// the plot area runs from pixel 120 to 680 across and 90 to 510 down.
struct pix {
  int x, y;
};
pix pixel_of(float x, float y) {
  const gpoint gp = to_graphics(x, y);
  return {static_cast<int>(std::lround(gp.x / 1.5)), static_cast<int>(std::lround(600.0 * (1.0 - gp.y / 800.0)))};
}
gpoint plot_at(pix p) { return to_plot(static_cast<float>(p.x * 1.5), static_cast<float>(800.0 * (1.0 - p.y / 600.0))); }

class mouse : public plotter_test {
 protected:
  // n profiles of 51 points over 10..60, y = 100 + i k, drawn.
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    reset_mouse_state();
    for (int i = 1; i <= n; ++i)
      put_profile(i, 51, 10, 1, [i](int k) { return 100 + i * k; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  static void run(script& s) { run_to_exit(s); }
  static void press(script& s, pix p, int button = 1) { s.mouse(0, msg_kind::mouse_down, button, p.x, p.y); }
  static void move(script& s, pix p) { s.mouse(0, msg_kind::mouse_move, 0, p.x, p.y); }
  static void release(script& s, pix p, int button = 1) { s.mouse(0, msg_kind::mouse_up, button, p.x, p.y); }
  // Lines of the reflection highlight (red, 3 pixels) on the window.
  static std::size_t highlights() {
    std::size_t n = 0;
    for (const draw::primitive* p : draw::recorded(draw::window(0)).lines_of(draw::colour_of(255, 0, 0))) n += p->width_px == 3 ? 1 : 0;
    return n;
  }
  static std::size_t xor_items(draw::prim_kind k) {
    std::size_t n = 0;
    for (const draw::primitive& p : draw::recorded(draw::window(0)).items) n += p.exclusive_or && p.kind == k ? 1 : 0;
    return n;
  }
};

TEST_F(mouse, a_drag_zooms_either_way_and_a_click_does_not) {
  struct drag_case {
    pix from, to;
    bool zoom;
  };
  script s;
  ready(1);
  const std::array<float, 4> start = g.view_limits;
  const drag_case cases[] = {
      {{200, 200}, {400, 300}, true},    // down and right
      {{400, 300}, {200, 200}, true},    // up and left: the same kind of window
      {{300, 150}, {300, 400}, false},   // no width: a click, whatever its height
      {{300, 250}, {301, 250}, true},    // one pixel across (0.09 units): a window of no height
      {{600, 100}, {790, 590}, true},    // beyond the plot area: beyond the window drawn
  };
  static gpoint a, b;
  for (const drag_case& c : cases) {
    s.then([start, c] {
      g.view_limits = start;
      plot_redraw();
      a = plot_at(c.from);
      b = plot_at(c.to);
    });
    press(s, c.from);
    s.then([] { EXPECT_TRUE(gui::messages_enabled(msg_kind::mouse_up)); });
    move(s, {(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2});
    move(s, c.to);
    // One rubber band on the window: the earlier ones were taken away.
    s.then([] { EXPECT_EQ(xor_items(draw::prim_kind::rect), 1u); });
    release(s, c.to);
    s.then([c, start] {
      EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
      const std::array<float, 4> want =
          c.zoom ? std::array<float, 4>{std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)}
                 : start;
      for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(g.view_limits[k], want[k]) << c.from.x << " " << k;
      EXPECT_FLOAT_EQ(g.drawn_xmin, want[0]);
    });
  }
  run(s);
}

TEST_F(mouse, the_zoomed_window_is_the_rectangle_in_plot_units) {
  script s;
  ready(1);
  const pix a{200, 200}, b{400, 300};
  gpoint pa, pb;
  s.then([&] {
    pa = plot_at(a);
    pb = plot_at(b);
  });
  press(s, b);
  move(s, {300, 250});
  move(s, a);
  release(s, a);
  s.then([&] {
    EXPECT_FLOAT_EQ(win_xmin, std::min(pa.x, pb.x));
    EXPECT_FLOAT_EQ(win_xmax, std::max(pa.x, pb.x));
    EXPECT_FLOAT_EQ(win_ymin, std::min(pa.y, pb.y));
    EXPECT_FLOAT_EQ(win_ymax, std::max(pa.y, pb.y));
    EXPECT_FLOAT_EQ(g.drawn_xmin, win_xmin);
    // The last rectangle stays on the window, drawn normally, until the next repaint.
    EXPECT_EQ(xor_items(draw::prim_kind::rect), 0u);
  });
  run(s);
}

TEST_F(mouse, the_right_button_unzooms_by_mode) {
  script s;
  ready(1);
  s.then([] { g.view_limits = {20, 30, 110, 120}; plot_redraw(); });
  press(s, {400, 300}, 3);
  s.then([] {
    // single: the ranges recomputed
    EXPECT_FLOAT_EQ(win_xmin, 10);
    EXPECT_FLOAT_EQ(win_xmax, 60);
    EXPECT_FLOAT_EQ(win_ymin, 100 - 2.5f);
    EXPECT_FLOAT_EQ(win_ymax, 150 + 2.5f);
    set_mode_calculation(3);
    // calculation: the data range kept as it is, plus 5 % of its height
    data_xmin = 0, data_xmax = 100, g.data_ymin = 0, g.data_ymax = 1000;
    g.view_limits = {20, 30, 110, 120};
  });
  press(s, {400, 300}, 3);
  s.then([] {
    EXPECT_FLOAT_EQ(win_xmin, 0);
    EXPECT_FLOAT_EQ(win_xmax, 100);
    EXPECT_FLOAT_EQ(win_ymin, -50);
    EXPECT_FLOAT_EQ(win_ymax, 1050);
  });
  run(s);
}

TEST_F(mouse, the_read_out_and_its_edges) {
  struct readout_case {
    pix at;
    const char *x, *y;
  };
  script s;
  ready(1);
  s.then([] { g.view_limits = {10, 60, 0, 1000}; plot_redraw(); });
  // The plot area runs from pixel 120 to 680 across and 90 to 510 down: a
  // pixel inside each edge and one outside it.
  const readout_case cases[] = {
      {{121, 509}, " X=      10.09", " Y=          2.4"},
      {{679, 91}, " X=      59.91", " Y=        997.6"},
      {{400, 300}, " X=      35.00", " Y=        500.0"},
      {{119, 300}, " ", " "},
      {{681, 300}, " ", " "},
      {{400, 511}, " ", " "},
      {{400, 89}, " ", " "},
  };
  for (const readout_case& c : cases) {
    move(s, c.at);
    s.then([c] {
      EXPECT_EQ(gui::status_text(0, 3), c.x) << c.at.x << "," << c.at.y;
      EXPECT_EQ(gui::status_text(0, 4), c.y) << c.at.x << "," << c.at.y;
      EXPECT_EQ(mouse_lookup().pointer_inside, std::string(c.x) != " " ? 1 : 0);
    });
  }
  run(s);
}

TEST_F(mouse, the_pan_follows_the_pointer_by_half_its_move) {
  script s;
  ready(2);
  s.command(40105);
  s.then([] {
    EXPECT_EQ(mouse_mode, 1);
    g.view_limits = {10, 60, 0, 1000};
    plot_redraw();
  });
  // A press outside the window starts nothing.
  press(s, {50, 300});
  move(s, {60, 300});
  s.then([] { EXPECT_FLOAT_EQ(win_xmin, 10); });
  release(s, {60, 300});
  press(s, {400, 300});
  s.then([] { EXPECT_TRUE(gui::messages_enabled(msg_kind::mouse_up)); });
  // 56 pixels right = 84 graphics units = 5 plot units: the window moves 2.5 left.
  move(s, {456, 300});
  s.then([] {
    EXPECT_NEAR(win_xmin, 7.5f, 1e-4f);
    EXPECT_NEAR(win_xmax, 57.5f, 1e-4f);
    EXPECT_NEAR(win_ymin, 0, 1e-3f);
  });
  // 42 pixels up = 56 graphics units = 100 plot units: 50 down. Across, the
  // last position (40, taken before the redraw) against the same pixel in the
  // new window (37.5): 1.25 back, as each position is read in the window of
  // its own time.
  move(s, {456, 258});
  s.then([] {
    EXPECT_NEAR(win_ymin, -50, 1e-2f);
    EXPECT_NEAR(win_xmin, 8.75f, 1e-4f);
  });
  release(s, {456, 258});
  s.then([] { EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up)); });
  move(s, {500, 300});
  s.then([] { EXPECT_NEAR(win_xmin, 8.75f, 1e-4f); });
  press(s, {400, 300}, 3);
  s.then([] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_FALSE(gui::command(40113).enabled);
    EXPECT_TRUE(gui::command(40105).enabled);
  });
  run(s);
}

TEST_F(mouse, the_closest_pattern) {
  struct closest_case {
    float x, y;
    int before, want;
  };
  script s;
  ready(3);
  // profile 3 only over 30..40
  put_profile(3, 11, 30, 1, [](int k) { return 300 + k; }, "p3.dat");
  const closest_case cases[] = {
      {20.5f, 111, 0, 1},     // point 11 of profile 1 (x = 20, y = 110) is nearest
      {20.5f, 121, 0, 2},     // profile 2 there is 120
      {20.5f, 115, 0, 1},     // equally far from both: the lower number
      {35.5f, 310, 0, 3},     // profile 3's point x = 35 is 305
      {10.0f, 500, 7, 7},     // at the first point no profile has a point left of x
      {80.0f, 500, 5, 5},     // no profile covers x: unchanged
  };
  for (const closest_case& c : cases) {
    int p = c.before;
    closest_pattern(c.x, c.y, p);
    EXPECT_EQ(p, c.want) << c.x << " " << c.y;
  }
}

TEST_F(mouse, a_click_in_multi_mode_names_the_pointed_pattern) {
  script s;
  ready(2);
  g.view_limits = {10, 60, 100, 220};
  plot_redraw();
  // At x 35.2 the point left of it is x = 35: profile 1 at 125, profile 2 at 150.
  const pix at = pixel_of(35.2f, 148);
  const pix away = pixel_of(70, 148);   // no profile there
  move(s, at);
  press(s, at);
  release(s, at);
  s.then([] {
    EXPECT_EQ(gui::status_text(0, 2), "Pointed Pattern    2");
    EXPECT_EQ(mouse_lookup().pointed_profile, 2);
    // A click is no zoom.
    EXPECT_FLOAT_EQ(win_xmin, 10);
    EXPECT_FLOAT_EQ(win_ymax, 220);
  });
  move(s, away);
  press(s, away);
  release(s, away);
  s.then([] { EXPECT_EQ(gui::status_text(0, 2), "Pointed Pattern    2"); });
  run(s);
}

TEST_F(mouse, an_unknown_mouse_mode_is_a_fault) {
  script s;
  ready(1);
  g.move_mode = 6;
  g.message = {};
  g.message.kind = msg_kind::mouse_move;
  s.answer(1, "Unknown MoveMode");
  EXPECT_THROW(ihand_winroot(), program_stop);
}

// A refinement profile with one phase and reflections at the given places,
// drawn in the window 10..60.
void prf_with(const std::vector<float>& at) {
  put_profile(1, 51, 10, 1, [](int k) { return 100 + k; }, "job.prf", "PRF");
  typebas& b = g.bas[0];
  b.ycalc = b.y;
  b.has_ycalc = b.use_ycalc = true;
  typeadd& a = g.add[0];
  a.nphases = 1;
  a.nrefl = static_cast<int>(at.size());
  a.ReflXpos = at;
  a.ReflNPhase.assign(at.size(), 1);
  a.ReflIndiceText.clear();
  for (std::size_t k = 0; k < at.size(); ++k) a.ReflIndiceText.emplace_back("  (" + std::to_string(k + 1) + " 0 0)  1");
  g.number_of_profiles = 1;
  plot_remake();
}

TEST_F(mouse, the_reflection_look_up) {
  script s;
  open_window();
  init_val();
  reset_mouse_state();
  // 30 reflections within 0.5 of 30 (tolerance 1), one at 45.
  std::vector<float> at;
  for (int k = 0; k < 30; ++k) at.push_back(29.6f + 0.025f * static_cast<float>(k));
  at.push_back(45);
  prf_with(at);
  const float band = g.ydif_base + 0.5f * (g.refl_tick_high[0] + g.refl_tick_low[0]);
  std::array<int, 28> list{};
  int show = -1, restore = -1, n = -1;
  struct step {
    float x, y;
    int n, show, restore;
  };
  const step steps[] = {
      {30, band, 28, 1, 0},             // the first 28 in order; shown
      {30, band, 28, 0, 0},             // the same: nothing to do
      {45, win_ymax - 1, 0, 0, 1},      // above the tick rows: nothing found; the highlight goes
      {45, win_ymax - 1, 0, 0, 0},      // and nothing more
      {45, band, 1, 1, 0},              // shown
      {45.5f, band, 1, 0, 0},           // the same reflection
      {70, band, 0, 0, 1},              // outside the window
  };
  for (const step& st : steps) {
    search_prf_refl(st.x, st.y, show, restore, n, list);
    EXPECT_EQ(n, st.n) << st.x << " " << st.y;
    EXPECT_EQ(show, st.show) << st.x << " " << st.y;
    EXPECT_EQ(restore, st.restore) << st.x << " " << st.y;
  }
  search_prf_refl(30, band, show, restore, n, list);
  for (int k = 0; k < 28; ++k) EXPECT_EQ(list[k], k + 1);
  // Fewer of the same first ones: no change reported.
  search_prf_refl(29.0f, band, show, restore, n, list);
  EXPECT_GT(n, 0);
  EXPECT_LT(n, 28);
  EXPECT_EQ(show, 0);
  // After a full redraw the picture holds no highlight: the same list is new again.
  plot_redraw();
  search_prf_refl(29.0f, band, show, restore, n, list);
  EXPECT_EQ(show, 1);
}

TEST_F(mouse, the_generator_look_up_needs_the_line_below_its_top) {
  script s;
  ready(1);
  g.view_limits = {10, 60, 0, 1000};
  g.calc_reflections = {{30, 500, "(1 0 0)"}, {30.3f, 200, "(1 1 0)"}, {50, 800, "(2 0 0)"}, {59.8f, 900, "(3 0 0)"}};
  g.calc_num_reflections = 4;
  struct gen_case {
    float x, y;
    std::vector<int> found;
  };
  const gen_case cases[] = {
      {30.2f, 100, {1, 2}},     // tolerance 0.5: both, below both tops
      {30.2f, 300, {1}},        // above the second one's top
      {30.2f, 600, {}},         // above both
      {50.6f, 100, {}},         // 0.6 away
      {70, 100, {}},            // outside the window
      {60, 100, {4}},           // on the window's edge: inside
      {60, 1000, {}},           // on its top edge, above the line
  };
  std::array<int, 28> list{};
  int show = 0, restore = 0, n = 0;
  for (const gen_case& c : cases) {
    search_hklgen_refl(c.x, c.y, show, restore, n, list);
    ASSERT_EQ(n, static_cast<int>(c.found.size())) << c.x << " " << c.y;
    for (int k = 0; k < n; ++k) EXPECT_EQ(list[k], c.found[k]);
  }
}

TEST_F(mouse, moving_over_the_ticks_highlights_and_a_click_copies_to_the_clipboard) {
  script s;
  open_window();
  init_val();
  reset_mouse_state();
  g.live_reflections = 1;
  prf_with({30, 30.2f, 45});
  const float band = g.ydif_base + 0.5f * (g.refl_tick_high[0] + g.refl_tick_low[0]);
  const pix over = pixel_of(30.1f, band), off = pixel_of(30.1f, 140);
  move(s, over);
  s.then([] {
    EXPECT_EQ(mouse_lookup().n_prf_found, 2);
    const draw::display_list& w = draw::recorded(draw::window(0));
    EXPECT_EQ(highlights(), 2u);   // the two ticks in red, 3 pixels wide, over the ticks
    for (const draw::primitive* p : w.lines_of(draw::colour_of(255, 0, 0)))
      if (p->width_px == 3) {
        const double x30 = pixel_of(30, 0).x, x302 = pixel_of(30.2f, 0).x;
        EXPECT_TRUE(std::abs(p->device[0].x - x30) <= 1 || std::abs(p->device[0].x - x302) <= 1) << p->device[0].x;
      }
    EXPECT_TRUE(w.has_text("(1 0 0)"));                                // the floating list
    EXPECT_TRUE(w.has_text("(2 0 0)"));
  });
  press(s, over);
  release(s, over);
  s.then([] {
    EXPECT_EQ(g.clipboard_open, 1);
    ASSERT_NE(gui::dialog(128), nullptr);
    EXPECT_TRUE(gui::dialog(128)->shown);
    // The last found first; each block after a line of dashes.
    EXPECT_EQ(gui::get_text(128, 1264),
              "---------\r\n   2)    30.2000  (2 0 0)  1\r\n   1)    30.0000  (1 0 0)  1\r\n");
  });
  move(s, off);
  s.then([] {
    EXPECT_EQ(mouse_lookup().n_prf_found, 0);
    EXPECT_EQ(highlights(), 0u);
  });
  // Nothing highlighted: a click leaves the ClipBoard as it is.
  press(s, off);
  release(s, off);
  s.then([] { EXPECT_EQ(gui::get_text(128, 1264).size(), 71u); });
  run(s);
}

TEST_F(mouse, a_click_with_live_reflections_and_no_profile_file_redraws) {
  script s;
  ready(1);
  static int bitmap = 0;
  const pix at{400, 300};
  s.then([] {
    g.live_reflections = 1;
    bitmap = g.plot_bitmap;
  });
  move(s, at);
  press(s, at);
  release(s, at);
  // A new picture (plot_graph2d makes one), no ClipBoard.
  s.then([] {
    EXPECT_NE(g.plot_bitmap, bitmap);
    EXPECT_EQ(g.clipboard_open, 0);
    bitmap = g.plot_bitmap;
    g.live_reflections = 0;
  });
  // Without live reflections the click only repaints the picture there is.
  press(s, at);
  release(s, at);
  s.then([] { EXPECT_EQ(g.plot_bitmap, bitmap); });
  run(s);
}

TEST_F(mouse, the_clipboard_entries_and_its_cuts) {
  script s;
  open_window();
  init_val();
  std::vector<float> at(28, 20.0f);
  prf_with(at);
  typeadd& a = g.add[0];
  for (auto& t : a.ReflIndiceText) t = std::string(60, 'h');   // 60 + 16 + 2 = 78 characters an entry
  std::array<int, 28> list{};
  for (int k = 0; k < 28; ++k) list[k] = k + 1;
  vercoderefle(0, list);
  EXPECT_EQ(g.clipboard_open, 0);
  vercoderefle(28, list);
  const std::string one = gui::get_text(128, 1264);
  // 28 entries of 78 characters: the block is cut at 2000.
  EXPECT_EQ(one.size(), 11u + 2000u);
  EXPECT_EQ(one.substr(0, 11 + 6), "---------\r\n  28) ");
  for (int k = 0; k < 6; ++k) vercoderefle(28, list);
  // The text is cut at 10000.
  EXPECT_EQ(gui::get_text(128, 1264).size(), 10000u);
}

TEST_F(mouse, an_excluded_region_by_a_band) {
  struct band_case {
    float from, to;   // plot X; beyond the window the band stops at its ends
    float lo, hi;
  };
  script s;
  ready(1);
  g.view_limits = {10, 60, 100, 150};
  plot_redraw();
  const band_case cases[] = {
      {40, 20, 20, 40},     // right to left: sorted
      {30, 75, 30, 60},     // beyond the right end: graphics 1020
      {30, 5, 10, 30},      // beyond the left end: graphics 180
  };
  for (const band_case& c : cases) {
    const pix a = pixel_of(c.from, 120), b = pixel_of(c.to, 120);
    s.command(40110);
    s.then([] {
      EXPECT_EQ(mouse_mode, 2);
      EXPECT_FALSE(gui::command(40110).enabled);
    });
    press(s, a);
    move(s, b);
    s.then([] { EXPECT_EQ(xor_items(draw::prim_kind::rect), 1u); });
    release(s, b);
    s.then([c, a, b] {
      EXPECT_EQ(mouse_mode, 0);
      EXPECT_TRUE(gui::command(40110).enabled);
      const typeadd& r = g.add[0];
      ASSERT_GE(r.nexcl, 1);
      const float x1 = std::clamp(plot_at(a).x, 10.0f, 60.0f), x2 = std::clamp(plot_at(b).x, 10.0f, 60.0f);
      EXPECT_NEAR(r.excl_min[r.nexcl - 1], std::min(x1, x2), 1e-4f);
      EXPECT_NEAR(r.excl_max[r.nexcl - 1], std::max(x1, x2), 1e-4f);
      EXPECT_NEAR(r.excl_min[r.nexcl - 1], c.lo, 0.1f);
      EXPECT_NEAR(r.excl_max[r.nexcl - 1], c.hi, 0.1f);
    });
  }
  // A band of no width is refused; the mode ends all the same.
  s.command(40110);
  press(s, pixel_of(30, 120));
  release(s, pixel_of(30, 120));
  s.answer(1, "ERROR: minimal X value >= maximal X value");
  s.then([] {
    EXPECT_EQ(g.add[0].nexcl, 3);
    EXPECT_EQ(mouse_mode, 0);
  });
  // The eleventh region.
  s.then([] { g.add[0].nexcl = 10; });
  s.command(40110);
  press(s, pixel_of(30, 120));
  move(s, pixel_of(35, 120));
  release(s, pixel_of(35, 120));
  s.answer(1, "Profile No p1.dathas too much number of Excluded Regions");
  s.then([] { EXPECT_EQ(g.add[0].nexcl, 10); });
  // A right press cancels.
  s.command(40110);
  press(s, pixel_of(30, 120));
  press(s, pixel_of(30, 120), 3);
  s.then([] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_TRUE(gui::command(40110).enabled);
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
  });
  run(s);
}

TEST_F(mouse, an_excluded_region_of_several_profiles_goes_through_the_dialog) {
  script s;
  ready(2);
  g.view_limits = {10, 60, 100, 220};
  g.exclreg_ignore_sides = 1;
  plot_redraw();
  s.command(40110);
  press(s, pixel_of(40, 150));
  move(s, pixel_of(55, 150));
  release(s, pixel_of(55, 150));
  s.then([] {
    EXPECT_NEAR(gui::get_real(121, 1225).value_or(0), 40, 0.1);
    EXPECT_NEAR(gui::get_real(121, 1224).value_or(0), 55, 0.1);
  });
  s.cell_check(121, 1228, 3, 2, true).button(121, 1);
  s.then([] {
    EXPECT_EQ(g.add[0].nexcl, 0);
    EXPECT_EQ(g.add[1].nexcl, 1);
    // The regions at the ends count: the range was made again without 55..60.
    EXPECT_NEAR(data_xmax, 60, 1e-4);
  });
  // Cancelled: nothing said.
  s.command(40110);
  press(s, pixel_of(20, 150));
  move(s, pixel_of(25, 150));
  release(s, pixel_of(25, 150));
  s.button(121, 2);
  s.then([] { EXPECT_EQ(g.add[1].nexcl, 1); });
  // No profile ticked: the dialog's text.
  s.command(40110);
  press(s, pixel_of(20, 150));
  move(s, pixel_of(25, 150));
  release(s, pixel_of(25, 150));
  s.button(121, 1).answer(1, "ERROR: No profile selected to add excluded region");
  run(s);
  EXPECT_EQ(s.boxes().size(), 2u);
}

// Pixels of the window 10..60 x 100..150: 56 pixels are 5 units across, 42 up.
int px_of(float x) { return 120 + static_cast<int>(std::lround((x - 10) / 5 * 56)); }
int py_of(float y) { return 510 - static_cast<int>(std::lround((y - 100) / 5 * 42)); }

class gestures : public mouse {
 protected:
  void ready_window(int n) {
    ready(n);
    g.view_limits = {10, 60, 100, 150};
    plot_redraw();
  }
  // The command's dialog with profile `row` ticked and the manual box left on.
  static void choose(script& s, int cmd, int dlg, int grid, int row) {
    s.command(cmd).cell_check(dlg, grid, 3, row, true).button(dlg, 1);
  }
  static void click(script& s, pix p) {
    move(s, p);
    press(s, p);
    release(s, p);
  }
};

TEST_F(gestures, scaling_x_about_a_pivot) {
  script s;
  ready_window(2);
  g.add[0].nexcl = 1, g.add[0].excl_min[0] = 30, g.add[0].excl_max[0] = 40;
  const std::vector<float> x0 = g.bas[0].x, y0 = g.bas[0].y, x1 = g.bas[1].x;
  choose(s, 40124, 154, 1416, 1);
  s.then([] {
    EXPECT_EQ(mouse_mode, 5);
    EXPECT_EQ(gui::status_text(0, 1), "Select pivot reference point to scaling X");
  });
  // A pivot pick that moves across more than 0.02: refused, the mode stays.
  move(s, {px_of(20), 300});
  s.then([] { EXPECT_EQ(gui::status_text(0, 1), "Select pivot reference point to scaling X."); });
  press(s, {px_of(20), 300});
  release(s, {px_of(20), 301});
  s.answer(1, "Error selecting X ref. Try again!");
  click(s, {px_of(20), 300});
  s.then([] {
    EXPECT_EQ(gui::status_text(0, 1), "Select multiply factor to scaling X.");
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
  });
  move(s, {px_of(40), 300});
  press(s, {px_of(40), 300});
  move(s, {px_of(45), 300});
  // The arrow and the moving line in yellow, exclusive-or.
  s.then([] {
    std::size_t n = 0;
    for (const draw::primitive& p : draw::recorded(draw::window(0)).items)
      if (p.exclusive_or && p.kind == draw::prim_kind::line) {
        EXPECT_EQ(p.colour, draw::colour_of(255, 255, 0));
        ++n;
      }
    EXPECT_EQ(n, 4u);
  });
  // Released outside the plot: the drag goes on.
  move(s, {700, 300});
  s.then([] { EXPECT_EQ(gui::status_text(0, 1), "Warning, out of plotting zone."); });
  release(s, {700, 300});
  s.then([] { EXPECT_EQ(mouse_mode, 5); });
  move(s, {px_of(45), 300});
  release(s, {px_of(45), 300});
  s.answer(1, "X' = 1.2500X-5.0000");
  s.then([&] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_EQ(s.boxes().back().request.title, "Confirmation");
    EXPECT_EQ(s.boxes().back().request.text,
              "The following profiles will be scaling at X according\rto following equation: X' = 1.2500X-5.0000\rp1.dat\r");
    // x' = a x + b in single precision; the regions follow; Y and profile 2 do not move.
    const float a = 1.25f, b = -5.0f;
    for (std::size_t k = 0; k < x0.size(); ++k) EXPECT_NEAR(g.bas[0].x[k], a * x0[k] + b, 2e-4f) << k;
    EXPECT_NEAR(g.bas[0].xmin, 7.5f, 2e-4f);
    EXPECT_NEAR(g.bas[0].xmax, 70, 2e-4f);
    EXPECT_NEAR(g.add[0].excl_min[0], 32.5f, 2e-4f);
    EXPECT_NEAR(g.add[0].excl_max[0], 45, 2e-4f);
    EXPECT_EQ(g.bas[0].y, y0);
    EXPECT_EQ(g.bas[1].x, x1);
  });
  run(s);
}

TEST_F(gestures, a_scaling_that_reaches_the_pivot_or_is_declined_changes_nothing) {
  script s;
  ready_window(1);
  const std::vector<float> x0 = g.bas[0].x;
  choose(s, 40124, 154, 1416, 1);
  click(s, {px_of(20), 300});
  move(s, {px_of(40), 300});
  press(s, {px_of(40), 300});
  // Across the pivot: the end stops there.
  move(s, {px_of(15), 300});
  s.then([] { EXPECT_EQ(gui::status_text(0, 1), "Warning, X final value can't be lower that X ref selected."); });
  release(s, {px_of(15), 300});
  s.then([&] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_EQ(gui::status_text(0, 1), "Scaling X not applied: the drag ended at the pivot.");
    EXPECT_EQ(g.bas[0].x, x0);
  });
  // Started on the pivot.
  choose(s, 40124, 154, 1416, 1);
  click(s, {px_of(20), 300});
  move(s, {px_of(20), 300});
  press(s, {px_of(20), 300});
  move(s, {px_of(30), 300});
  release(s, {px_of(30), 300});
  s.then([&] {
    EXPECT_EQ(gui::status_text(0, 1), "Scaling X not applied: the drag started at the pivot.");
    EXPECT_EQ(g.bas[0].x, x0);
  });
  // Declined.
  choose(s, 40124, 154, 1416, 1);
  click(s, {px_of(20), 300});
  move(s, {px_of(40), 300});
  press(s, {px_of(40), 300});
  move(s, {px_of(50), 300});
  release(s, {px_of(50), 300});
  s.answer(2, "X' = 1.5000X-10.0000");
  s.then([&] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_EQ(g.bas[0].x, x0);
  });
  // A right press cancels at any step.
  choose(s, 40124, 154, 1416, 1);
  click(s, {px_of(20), 300});
  press(s, {px_of(40), 300}, 3);
  s.then([] {
    EXPECT_EQ(mouse_mode, 0);
    EXPECT_EQ(gui::status_text(0, 1), " ");
  });
  run(s);
}

TEST_F(gestures, scaling_y_leaves_x_and_the_regions) {
  script s;
  ready_window(1);
  g.add[0].nexcl = 1, g.add[0].excl_min[0] = 30, g.add[0].excl_max[0] = 40;
  const std::vector<float> x0 = g.bas[0].x, y0 = g.bas[0].y;
  choose(s, 40115, 152, 1412, 1);
  s.then([] {
    EXPECT_EQ(mouse_mode, 4);
    EXPECT_EQ(gui::status_text(0, 1), "Select pivot reference point to scaling Y");
  });
  click(s, {400, py_of(110)});
  move(s, {400, py_of(130)});
  press(s, {400, py_of(130)});
  move(s, {400, py_of(135)});
  release(s, {400, py_of(135)});
  s.answer(1, "Y' = 1.2500Y-27.5000");
  s.then([&] {
    for (std::size_t k = 0; k < y0.size(); ++k) EXPECT_NEAR(g.bas[0].y[k], 1.25f * y0[k] - 27.5f, 2e-3f) << k;
    EXPECT_NEAR(g.bas[0].ymax, 1.25f * 150 - 27.5f, 2e-3f);
    EXPECT_NEAR(g.bas[0].ymin, 1.25f * 100 - 27.5f, 2e-3f);
    EXPECT_EQ(g.bas[0].x, x0);
    EXPECT_FLOAT_EQ(g.add[0].excl_min[0], 30);
  });
  run(s);
}

TEST_F(gestures, the_offset_arrow) {
  script s;
  ready_window(2);
  g.add[1].nexcl = 1, g.add[1].excl_min[0] = 30, g.add[1].excl_max[0] = 40;
  const std::vector<float> x0 = g.bas[1].x, y0 = g.bas[1].y, xa = g.bas[0].x;
  choose(s, 40149, 105, 1340, 2);
  s.then([] { EXPECT_EQ(mouse_mode, 3); });
  // A press outside the plot starts nothing.
  move(s, {50, 300});
  press(s, {50, 300});
  s.then([] { EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up)); });
  move(s, {px_of(30), py_of(120)});
  press(s, {px_of(30), py_of(120)});
  move(s, {px_of(35), py_of(125)});
  s.then([] { EXPECT_EQ(xor_items(draw::prim_kind::line), 3u); });   // the arrow: a line and its head
  release(s, {px_of(35), py_of(125)});
  s.answer(1, "the relative position:    5.000 ,      5.0");
  s.then([&] {
    EXPECT_EQ(s.boxes().back().request.text, "The following profiles will be shift to\rthe relative position:    5.000 ,      5.0\rp2.dat\r");
    for (std::size_t k = 0; k < x0.size(); ++k) {
      EXPECT_NEAR(g.bas[1].x[k], x0[k] + 5, 1e-3f);
      EXPECT_NEAR(g.bas[1].y[k], y0[k] + 5, 1e-3f);
    }
    EXPECT_NEAR(g.add[1].excl_max[0], 45, 1e-3f);
    EXPECT_NEAR(g.bas[1].ymin, 105, 1e-3f);
    EXPECT_EQ(g.bas[0].x, xa);
    EXPECT_EQ(mouse_mode, 0);
  });
  // Released outside: the end is clamped to the window (X 60).
  choose(s, 40149, 105, 1340, 2);
  move(s, {px_of(30), py_of(120)});
  press(s, {px_of(30), py_of(120)});
  move(s, {790, py_of(120)});
  release(s, {790, py_of(120)});
  s.answer(2, "the relative position:   30.000 ,      0.0");
  run(s);
}

TEST_F(gestures, no_profile_chosen_or_only_refinement_profiles) {
  script s;
  ready_window(2);
  g.add[0].profile_type = "PRF";
  // The PRF row cannot be ticked; "Select all" leaves it.
  s.command(40124).then([] { EXPECT_TRUE(gui::grid(154, 1416)->cells[0][2].read_only); })
      .button(154, 1332)
      .then([] {
        EXPECT_FALSE(gui::get_cell_check(154, 1416, 3, 1));
        EXPECT_TRUE(gui::get_cell_check(154, 1416, 3, 2));
      })
      .button(154, 1333)
      .button(154, 1)
      .answer(1, "No files have been selected for scaling X. Operation cancelled");
  s.then([] { EXPECT_EQ(mouse_mode, 0); });
  run(s);
}

TEST_F(mouse, the_clicks_of_profile_fitting) {
  struct click_case {
    float x, y;
    const char* refusal;   // "" none
  };
  script s;
  ready(1);
  init_prof_fitting();
  const click_case clicks[] = {
      {30, 100, ""},                                                     // low end
      {30, 100, "ERROR: The maximal X-value CANNOT\r       be lower than the minimal X-value"},
      {50, 110, ""},                                                     // high end
      {55, 200, "ERROR: The point is out of\r        the selected interval"},
      {40, 200, ""},                                                     // peak 1 top
      {43, 250, "ERROR: The selection of FWHM is non consistent"},       // above the top
      {43, 150, ""},                                                     // right of the top: mirrored
      {35, 180, ""},                                                     // peak 2 top
  };
  for (const click_case& c : clicks) {
    if (*c.refusal != 0) s.answer(1, c.refusal);
    point_fitting(c.x, c.y);
  }
  EXPECT_TRUE(s.done());
  const auto& e = g.fit_background;
  EXPECT_EQ((std::array<float, 6>{e[0], e[1], e[2], e[3], e[4], e[5]}), (std::array<float, 6>{30, 100, 1, 50, 110, 1}));
  const auto& p1 = g.fit_peaks[0].values;
  EXPECT_FLOAT_EQ(p1[3], 37);   // 43 mirrored about 40
  EXPECT_FLOAT_EQ(p1[6], 6);    // twice its distance
  EXPECT_EQ(p1[5], 1);
  EXPECT_EQ(g.fit_peaks[1].values[2], 1);
  EXPECT_EQ(g.fit_peaks[1].values[5], 0);
  // All twenty complete: a click changes nothing.
  for (auto& p : g.fit_peaks) p.values = {40, 200, 1, 38, 100, 1, 4};
  const auto before = g.fit_peaks;
  point_fitting(45, 150);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(g.fit_peaks[k].values, before[k].values);
}

TEST_F(mouse, the_clicks_of_peaks_and_background_points) {
  script s;
  ready(1);
  g.view_limits = {0, 100, 0, 1000};   // tolerances 1 and 10
  // Inserting: the background of the neighbours.
  g.peak_list_count = 0;
  peakdetection_insert_delete(50, 500, 1, 0);
  EXPECT_EQ(g.peak_list[0].bgr, 0);   // an empty list has no neighbour
  g.peak_list[0].bgr = 10;
  peakdetection_insert_delete(70, 500, 1, 0);
  g.peak_list[1].bgr = 30;
  struct insert_case {
    float x;
    float bgr;
  };
  const insert_case inserts[] = {{20, 10}, {50, 10}, {60, 20}, {90, 30}};
  for (const insert_case& c : inserts) {
    peakdetection_insert_delete(c.x, 1, 1, 0);
    bool seen = false;
    for (int k = 0; k < g.peak_list_count; ++k)
      if (g.peak_list[k].x == c.x && g.peak_list[k].y == 1) {
        EXPECT_FLOAT_EQ(g.peak_list[k].bgr, c.bgr) << c.x;
        seen = true;
      }
    EXPECT_TRUE(seen) << c.x;
  }
  ASSERT_EQ(g.peak_list_count, 6);
  for (int k = 1; k < 6; ++k) EXPECT_LE(g.peak_list[k - 1].x, g.peak_list[k].x);
  // Deleting: the first within 1 % of the width (strict), only X counts.
  peakdetection_insert_delete(50.5f, 999, 0, 1);
  EXPECT_EQ(g.peak_list_count, 5);
  int at50 = 0;
  for (int k = 0; k < 5; ++k) at50 += g.peak_list[k].x == 50 ? 1 : 0;
  EXPECT_EQ(at50, 1);
  s.answer(1, "No peaks found in this position for removing");
  peakdetection_insert_delete(51, 500, 0, 1);   // exactly the tolerance away
  EXPECT_EQ(g.peak_list_count, 5);
  g.peak_list_count = 200;
  s.answer(1, "The limit number of peaks has been attained!");
  peakdetection_insert_delete(10, 10, 1, 0);
  EXPECT_EQ(g.peak_list_count, 200);
  // Both switches or neither: nothing.
  g.peak_list_count = 5;
  peakdetection_insert_delete(10, 10, 1, 1);
  peakdetection_insert_delete(10, 10, 0, 0);
  EXPECT_EQ(g.peak_list_count, 5);

  g.background_list_count = 0;
  for (float x : {40.0f, 20.0f, 30.0f}) background_insert_delete(x, x * 10, 1, 0);
  EXPECT_EQ(g.background_list_count, 3);
  EXPECT_FLOAT_EQ(g.background_list[0].x, 20);
  EXPECT_FLOAT_EQ(g.background_list[2].y, 400);
  // Deleting needs X and Y within 1 %.
  s.answer(1, "No background point found in this position for removing");
  background_insert_delete(30.5f, 315, 0, 1);
  EXPECT_EQ(g.background_list_count, 3);
  background_insert_delete(30.5f, 305, 0, 1);
  EXPECT_EQ(g.background_list_count, 2);
  EXPECT_FLOAT_EQ(g.background_list[1].x, 40);
  g.background_list_count = 300;
  s.answer(1, "The limit number of background points has been attained!");
  background_insert_delete(1, 1, 1, 0);
  EXPECT_EQ(g.background_list_count, 300);
  EXPECT_TRUE(s.done());
}

TEST_F(mouse, a_click_in_calculation_mode_runs_the_tool_and_redraws) {
  script s;
  ready(1);
  s.command(40138).command(40144);
  s.then([] { g.view_limits = {10, 60, 100, 150}; plot_redraw(); });
  const pix at{px_of(30), py_of(120)};
  move(s, at);
  press(s, at);
  release(s, at);
  s.then([] {
    ASSERT_EQ(g.background_list_count, 1);
    EXPECT_NEAR(g.background_list[0].x, 30, 0.05f);
    EXPECT_NEAR(g.background_list[0].y, 120, 0.1f);
  });
  // After a move outside the plot a click does nothing.
  move(s, {50, 300});
  press(s, at);
  release(s, at);
  s.then([] { EXPECT_EQ(g.background_list_count, 1); });
  run(s);
}

}  // namespace
