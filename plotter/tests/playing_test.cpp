// The fit start values (dialog 108) and the animation of the profiles
// (dialog 147) on the model's virtual clock.
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
auto& g = orbst_param_global;

class playing : public plotter_test {
 protected:
  void ready(int n) { titled_profiles_ready(n); }
  // The one profile drawn (0 when not exactly one).
  static int shown() {
    int f = 0, count = 0;
    for (int i = 1; i <= g.number_of_profiles; ++i)
      if (g.profile_shown[i - 1] != 0) f = i, ++count;
    return count == 1 ? f : 0;
  }
};

TEST_F(playing, fit_start_values) {
  struct row {
    const char* what;
    bool background;
    int complete;      // leading complete peaks
    bool third_half;   // a third peak with its position only
    const char* box;
  };
  const row rows[] = {
      {"no background", false, 2, false, "ERROR: The background line is not yet selected!"},
      {"no peak", true, 0, false, "ERROR: No peak has been selected!"},
      {"two and a half", true, 2, true, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.what);
    script s;
    ready(1);
    init_prof_fitting();
    if (c.background) g.fit_background = {10.5f, 100, 1, 40.25f, 120, 1};
    for (int k = 0; k < c.complete; ++k) g.fit_peaks[k].values = {20.0f + k, 500, 1, 19.9f, 250, 1, 0.2f};
    if (c.third_half) g.fit_peaks[2].values = {30, 400, 1, 0, 0, 0, 0};
    int status = -1;
    if (c.box != nullptr) {
      s.then([&] { show_pfitting(status); }).answer(1, c.box);
      s.then([&] { EXPECT_EQ(status, 1); });
    } else {
      s.then([&] { show_pfitting(status); })
          .then([] {
            EXPECT_EQ(gui::get_text(108, 1050), "10.50");
            EXPECT_EQ(gui::get_text(108, 1052), "40.25");
            EXPECT_EQ(gui::grid_row_count(108, 1035), 2);
            EXPECT_NEAR(gui::get_cell_real(108, 1035, 2, 2).value_or(0), 21, 1e-6);
            EXPECT_NEAR(gui::get_cell_real(108, 1035, 6, 1).value_or(0), 0.2, 1e-6);
            EXPECT_NEAR(gui::get_cell_real(108, 1035, 8, 1).value_or(1), 0, 0);
          })
          .button(108, 1);
      s.then([&] { EXPECT_EQ(status, 0); });
      s.then([&] { show_pfitting(status); }).button(108, 2);
      s.then([&] { EXPECT_EQ(status, 1); });
    }
    run_to_exit(s);
  }
}

TEST_F(playing, frames_on_the_clock_and_everything_restored) {
  script s;
  ready(4);
  g.profile_shown[1] = 0;
  g.profile_styles[3].line_colour = 255;
  const auto styles = g.profile_styles;
  s.command(40158).then([] {
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(gui::get_bar(147, 1221), 1);
    EXPECT_EQ(gui::get_text(147, 1315), "p1.dat");
    EXPECT_EQ(gui::get_text(147, 1352), "T1");
    EXPECT_EQ(gui::get_bar(147, 1347), 10);
    EXPECT_TRUE(gui::get_check(147, 1353));
    EXPECT_EQ(g.profile_styles[3].line_colour, g.profile_styles[0].line_colour);
  });
  // 1000 ms a frame at the start.
  s.button(147, 1348).then([] { EXPECT_EQ(gui::get_state(147, 1348), gui::field_state::disabled); });
  s.advance(999).then([] { EXPECT_EQ(shown(), 1); });
  s.advance(1).then([] { EXPECT_EQ(shown(), 2); });
  // Speed 40: 250 ms; the timer restarts while playing.
  s.slide(147, 1347, 40).advance(250).then([] { EXPECT_EQ(shown(), 3); });
  s.advance(500).then([] { EXPECT_EQ(shown(), 1); });   // 4, then around to 1
  // Reverse at frame 1 with repeat: the last profile.
  s.check(147, 1355, true).advance(250).then([] {
    EXPECT_EQ(shown(), 4);
    EXPECT_EQ(gui::get_text(147, 1315), "p4.dat");
    EXPECT_EQ(gui::get_bar(147, 1221), 4);
  });
  // Without repeat, forward: the timer stops on the last frame, play enabled again.
  s.check(147, 1355, false).check(147, 1353, false).button(147, 1349).button(147, 1350);
  s.then([] { EXPECT_EQ(shown(), 1); });
  s.slide(147, 1347, 2).button(147, 1348).advance(5000 * 3).then([] { EXPECT_EQ(shown(), 4); });
  // The next tick finds the end.
  s.advance(5000).then([] {
    EXPECT_EQ(shown(), 4);
    EXPECT_FALSE(gui::timer_running(1));
    EXPECT_EQ(gui::get_state(147, 1348), gui::field_state::enabled);
  });
  s.advance(20000).then([] { EXPECT_EQ(shown(), 4); });
  // Step stays on the last frame without repeat; Stop goes back to 1.
  s.button(147, 1354).then([] { EXPECT_EQ(shown(), 4); });
  s.button(147, 1350).button(147, 1354).then([] { EXPECT_EQ(shown(), 2); });
  s.button(147, 1351);
  s.then([&styles] {
    EXPECT_FALSE(gui::dialog_loaded(147));
    EXPECT_EQ(g.profile_shown[1], 0);
    EXPECT_EQ(g.profile_shown[0], 1);
    EXPECT_EQ(g.profile_shown[3], 1);
    EXPECT_EQ(g.profile_styles[3].line_colour, 255);
    EXPECT_EQ(g.profile_styles[5].line_colour, styles[5].line_colour);
    EXPECT_FALSE(gui::timer_running(1));
  });
  run_to_exit(s);
}

}  // namespace
