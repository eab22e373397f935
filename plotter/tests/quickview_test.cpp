// The quick view on a folder of profile files: the files it cannot read,
// paging, the drawing, its rubber band and read-out, and the transfer to the
// main window.
#include <cmath>

#include "kit/draw/draw.h"
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_win_qvprf.h"
#include "prf_fixtures.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
namespace draw = kit::draw;
using kit::model::script;
using gui::msg_kind;
auto& g = orbst_param_global;

// A profile file of 41 points over 10..30 with two phases' reflections.
std::string prf_text(const std::string& title, double top) {
  prf_fixture::column_file f;
  f.title = title;
  f.nphases = 2;
  for (int k = 0; k <= 40; ++k) {
    const double x = 10 + 0.5 * k;
    f.points.push_back({x, 100 + top * std::exp(-(x - 20) * (x - 20)), 100 + 0.9 * top * std::exp(-(x - 20) * (x - 20))});
  }
  f.refls = {{10, 1, 0, 0, 1}, {15, 1, 1, 0, 0}, {20, 1, 1, 1, 0}, {25, 2, 2, 0, 0}};
  f.regions = {{10, 11}};
  return f.text();
}

class quickview : public plotter_test {
 protected:
  std::string folder;
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    reset_qv_state();
    folder = dir / "profiles";
    write_file(folder + "/a.prf", prf_text("First pattern", 1000));
    write_file(folder + "/b.prf", "not a profile file\n");
    write_file(folder + "/c.prf", prf_text("Second pattern", 2000));
    write_file(folder + "/notes.txt", "x\n");
    for (int i = 1; i <= n; ++i) put_profile(i, 41, 10, 0.5f, [](int k) { return 100 + k; }, "d.dat");
    g.number_of_profiles = n;
    if (n > 0) plot_remake();
  }
  static void run(script& s) { run_to_exit(s); }
  // The quick view is the first child window.
  static constexpr int qv = 1;
  void open_folder(script& s) {
    s.command(40030);
    s.then([] {
      EXPECT_EQ(g.qv_window, qv);
      EXPECT_EQ(g.qv_open, 1);
      EXPECT_FALSE(gui::command(40030).enabled);
      EXPECT_EQ(gui::window(qv)->spec.title, "Quick View PRF Window");
      EXPECT_TRUE(draw::recorded(draw::window(qv)).has_text("Select the directory to view"));
      for (int c : {40103, 40131, 40126}) EXPECT_FALSE(gui::command(c).enabled) << c;
    });
    s.command(40127, qv).pick_folder(folder).answer(1, "Unkown format files:\r\rb.prf");
  }
};

TEST_F(quickview, a_folder_of_three_one_unreadable) {
  script s;
  ready(0);
  open_folder(s);
  s.then([&] {
    EXPECT_EQ(s.boxes().back().request.title, "Attention");
    EXPECT_EQ(qv_state().count, 2);
    EXPECT_EQ(gui::status_text(qv, 2), "( 1 /  2 )");
    EXPECT_EQ(gui::status_text(qv, 1), folder + "/a.prf");
    EXPECT_FALSE(gui::command(40103).enabled);
    EXPECT_TRUE(gui::command(40131).enabled);
    EXPECT_TRUE(gui::command(40126).enabled);
    // Full range: X of the file, Y from its lowest less a fifth of its height.
    EXPECT_FLOAT_EQ(qv_state().full[0], 10);
    EXPECT_FLOAT_EQ(qv_state().full[1], 30);
    EXPECT_NEAR(qv_state().full[2], 100 - 0.2f * 1000, 1e-2f);
    const draw::display_list& w = draw::recorded(draw::window(qv));
    EXPECT_TRUE(w.has_text("First pattern"));
    EXPECT_TRUE(w.has_text("2Theta"));
    // Three reflections in the green of the ticks (the one at the range's end is
    // not drawn), each phase in its row below the offset d = 100 - 0.14 1000.
    const auto ticks = w.lines_of(draw::colour_of(0, 128, 0));
    ASSERT_EQ(ticks.size(), 3u);
    for (const draw::primitive* t : ticks) {
      const double top = t->user[0].x == 25 ? -40 * 0.4 : -40 * 0.3;
      EXPECT_NEAR(t->user[0].y, top, 1e-3) << t->user[0].x;
      EXPECT_NEAR(t->user[1].y, top - 40 * 0.085, 1e-3) << t->user[0].x;
    }
    // The store is not touched.
    EXPECT_EQ(g.number_of_profiles, 0);
  });
  s.command(40131, qv);
  s.then([] {
    EXPECT_EQ(gui::status_text(qv, 2), "(  2 /  2 )");
    EXPECT_TRUE(draw::recorded(draw::window(qv)).has_text("Second pattern"));
    EXPECT_FALSE(gui::command(40131).enabled);
    EXPECT_TRUE(gui::command(40103).enabled);
  });
  s.command(40103, qv);
  s.then([] {
    EXPECT_EQ(gui::status_text(qv, 2), "(  1 /  2 )");
    EXPECT_FALSE(gui::command(40103).enabled);
    EXPECT_TRUE(gui::command(40131).enabled);
  });
  s.command(40114, qv);
  s.then([] {
    EXPECT_EQ(g.qv_open, 0);
    EXPECT_FALSE(gui::window_exists(qv));
    EXPECT_TRUE(gui::command(40030).enabled);
  });
  run(s);
}

TEST_F(quickview, the_rubber_band_zooms_and_is_undone) {
  script s;
  ready(0);
  open_folder(s);
  auto xor_rects = [] {
    std::size_t n = 0;
    for (const draw::primitive& p : draw::recorded(draw::window(qv)).items) n += p.exclusive_or ? 1 : 0;
    return n;
  };
  // 400 x 300 pixels: the plot area from pixel 60 to 340 across.
  s.mouse(qv, msg_kind::mouse_down, 1, 100, 100);
  s.mouse(qv, msg_kind::mouse_move, 0, 150, 150);
  s.mouse(qv, msg_kind::mouse_move, 0, 200, 200);
  s.then([&] { EXPECT_EQ(xor_rects(), 1u); });
  s.mouse(qv, msg_kind::mouse_up, 1, 200, 200);
  s.then([&] {
    EXPECT_EQ(xor_rects(), 0u);
    // 100 pixels of 280 are 20 / 280 100 = 7.14 units.
    EXPECT_NEAR(qv_state().drawn[1] - qv_state().drawn[0], 20.0f / 280 * 100, 0.05f);
    EXPECT_FALSE(gui::messages_enabled(msg_kind::mouse_up));
  });
  // A click leaves the zoom as it was.
  s.mouse(qv, msg_kind::mouse_down, 1, 250, 150);
  s.mouse(qv, msg_kind::mouse_up, 1, 250, 150);
  s.then([&] {
    EXPECT_NEAR(qv_state().drawn[1] - qv_state().drawn[0], 20.0f / 280 * 100, 0.05f);
    EXPECT_EQ(xor_rects(), 0u);
  });
  // The read-out in the quick view's own status part, against its own range.
  s.mouse(qv, msg_kind::mouse_move, 0, 200, 150);
  s.then([] { EXPECT_EQ(gui::status_text(qv, 1).rfind("X= ", 0), 0u); });
  s.mouse(qv, msg_kind::mouse_move, 0, 10, 150);
  s.then([&] { EXPECT_EQ(gui::status_text(qv, 1), folder + "/a.prf"); });
  // The right button: the full range.
  s.mouse(qv, msg_kind::mouse_down, 3, 200, 150);
  s.then([] { EXPECT_FLOAT_EQ(qv_state().drawn[1], 30); });
  run(s);
}

TEST_F(quickview, the_transfer_to_the_main_window) {
  script s;
  ready(1);
  open_folder(s);
  s.command(40126, qv);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 2);
    EXPECT_EQ(g.add[1].file_name.trimmed(), "a.prf");
    EXPECT_EQ(g.prf_index, 2);
    EXPECT_EQ(g.plot_mode.trimmed(), "multi");
  });
  // A profile file in the store already: asked, No keeps it.
  s.command(40131, qv).command(40126, qv).answer(2, "The main window contain a PRF profile:\r\ra.prf\r\rDo you want overwrite this profile?");
  s.then([] { EXPECT_EQ(g.bas[1].title.trimmed(), "First pattern"); });
  s.command(40126, qv).answer(1, "Do you want overwrite");
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 2);
    EXPECT_EQ(g.bas[1].title.trimmed(), "Second pattern");
    set_mode_calculation(3);
  });
  s.command(40126, qv).answer(1, "Unable to add profile to main\rwindow in mode 2D contour, 3D, 3D Surf\ror fitting");
  s.then([] { EXPECT_EQ(g.number_of_profiles, 2); });
  run(s);
}

TEST_F(quickview, a_full_store_takes_no_transfer) {
  script s;
  ready(0);
  open_folder(s);
  s.then([] {
    set_mode_multi();
    g.number_of_profiles = MAX_PROFILES;
  });
  s.command(40126, qv).answer(1, "The maximum number of profiles has been attained!");
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, MAX_PROFILES);
    EXPECT_EQ(g.prf_loaded, 0);
    g.number_of_profiles = 0;
    set_mode_none();
  });
  run(s);
}

TEST_F(quickview, excluded_regions_painted_over_and_a_folder_without_files) {
  script s;
  ready(0);
  g.qv_hide_exclreg = 1;
  g.qv_foreground = draw::colour_of(10, 20, 30);
  open_folder(s);
  s.then([] {
    bool painted = false;
    for (const draw::primitive& p : draw::recorded(draw::window(qv)).items)
      painted = painted || (p.kind == draw::prim_kind::rect && p.filled == draw::fill_kind::solid && p.colour == draw::colour_of(10, 20, 30));
    EXPECT_TRUE(painted);
  });
  s.command(40127, qv).pick_folder(dir.path()).answer(1, "No PRF file in the selected directory");
  run(s);
}

}  // namespace
