// The zoom dialog, the information and guide windows, the point-picking and
// peak-editing mouse modes, the identification by left click and the walk
// along the reflections, on the model back end.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/units.h"
#include "kit/draw/draw.h"
#include "kit/gui/gui.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/fit_cw/cw_diffraction_pv.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace dr = vexmira::drawing;
namespace d = kit::draw;
using vexmira::vexmira_params;
namespace fit_cw = vexmira::fit_cw;
namespace ref = vexmira::readers::ref;

namespace {
// The scripted clicks and texts name their dialog by this id. The reset in SetUp runs before every
// test, and the zoom dialog is the dialog these tests open.
constexpr int dlg = kit::rw::first_dialog_id;

// Common ground of the mouse tests: a main window on the model back end, a log file in the test
// folder and patterns written straight into the global store. Tests call the mouse procedures
// directly with events made by at(), then look at the store, the text windows and the script's
// record of boxes and popups.
class plot_modes : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    d::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 10;
    vexmira_test::small_store(6, 4000, 6);
    vexmira_test::main_window_on_model((dir / "none.set").string(), (dir / "vexmira.log").string());
    vx::general_status_bar();
    // The drawing code keeps values of its own outside vexmira_params, so they have to be cleared
    // apart from the store or they would carry over from the test before.
    dr::forget_linear_values();
    p.write_file_names = 0;
  }
  // Fills column n of the store without reading a file. Points count from 1, so xs[0] goes to X(1,
  // n). Loading a column again overwrites its points and its count, and an empty list gives a
  // pattern with no points.
  static void load(int n, const std::vector<float>& xs, const std::vector<float>& ys, int colour = 255) {
    auto& p = vexmira_params;
    for (std::size_t i = 0; i < xs.size(); ++i) {
      p.X(static_cast<int>(i) + 1, n) = xs[i];
      p.Y(static_cast<int>(i) + 1, n) = ys[i];
    }
    p.nombre_de_points(n) = static_cast<int>(xs.size());
    p.trace_pattern(n) = 1;
    // The features are kept twice, as set in the settings and as now drawn. Both copies are
    // filled, so that a redraw which goes back to the first one finds the same style.
    p.pattern_features_in_setting_file(n) = {colour, 0, 0, 1, 1};
    p.pattern_features(n) = p.pattern_features_in_setting_file(n);
    p.data_file_features(n).name = "pattern" + std::to_string(n) + ".xy";
    // The count only grows here. Loading pattern 1 again leaves the later patterns in place, so a
    // test that wants them gone has to lower nb_patterns itself.
    p.nb_patterns = std::max(p.nb_patterns, n);
    // There is room for an extra pattern while at least one column is unused: with six columns,
    // five patterns give 1 and six give 0.
    p.extra_pattern_room = p.nb_patterns + 1 <= p.X.columns() ? 1 : 0;
    p.read_ok = 1;
  }
  static int main_win() { return vx::menu_module.main_window; }
  // A mouse event of the main window at data values (x, y).
  static kit::rw::mouse_event at(int event, float x, float y) {
    float fx = 0, fy = 0;
    // The conversion gives a fraction of the window and not pixels, and it depends on the limits
    // last drawn. A test must therefore have called dessin() with its final window before it makes
    // events.
    dr::get_coord_pixel("X", x, fx);
    dr::get_coord_pixel("Y", y, fy);
    const d::size sz = d::target_size(d::window(main_win()));
    kit::rw::mouse_event e;
    e.event = event, e.win = main_win();
    // Both corners are the same pixel, a click without a drag. A fraction of 0.25 in a window 800
    // pixels wide gives pixel 200. The rounding loses up to half a pixel, which is why the tests
    // compare picked positions with a tolerance such as 0.2.
    e.x1 = e.x2 = static_cast<int>(std::lround(fx * sz.width));
    e.y1 = e.y2 = static_cast<int>(std::lround(fy * sz.height));
    return e;
  }
  // The modes end at a right click wherever it falls, so the position given here does not matter.
  static kit::rw::mouse_event right() { return at(kit::rw::mouse_right_click, 0, 0); }
  static std::vector<std::string> lines(int win) { return kit::rw::scroll_lines(win); }
  static std::string title(int win) {
    const auto* w = kit::gui::window(win);
    // A closed window gives a title that no real window has, so a comparison fails with a readable
    // text instead of following a null pointer.
    return w == nullptr ? std::string("<none>") : w->spec.title;
  }
  std::string log_text() { return vexmira_test::read_all(dir / "vexmira.log"); }
};

// Each value is computed from its index and not by adding up steps, so rounding does not pile up:
// ramp(101, 0, 0.1f) ends at 10 and has 101 points, not 100.
std::vector<float> ramp(int n, float a, float step) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(a + step * static_cast<float>(i));
  return v;
}

// ---------------------------------------------------------------- zoom dialog

// Control numbers of the dialog's fields (1000 + position; a box follows its field).
constexpr int xmin = 1005, xmax = 1008, xmajor = 1011, xfirst = 1014, xlast = 1017;
// The Y half repeats the X half 20 controls further on: Ymin is 1025 where Xmin is 1005, and its
// Auto box is 1026. A change in the layout of one half moves every number after it.
constexpr int ymin = 1025, ymax = 1028, ymajor = 1031, yfirst = 1034, ylast = 1037;
// The minor counts have no Auto box, so control + 1 must not be used as a box with these two.
constexpr int xminor = 1020, yminor = 1040;

class zoom_dialog : public plot_modes {
 protected:
  // Starts from a drawn pattern over X 0 to 10 and Y 0 to 1000, with every graduation and both
  // major counts automatic. A row of the tables below then states just what it changes.
  void SetUp() override {
    plot_modes::SetUp();
    load(1, ramp(101, 0, 0.1f), ramp(101, 0, 10));
    dr::dessin();
    auto& p = vexmira_params;
    // These stored limits are what the dialog shows when it opens. An emptied Xmin field therefore
    // falls back to 0, and an untouched Xmax stays 10.
    p.zoom_x_min = 0, p.zoom_x_max = 10, p.zoom_y_min = 0, p.zoom_y_max = 1000;
    p.first_x_graduation = p.last_x_graduation = p.first_y_graduation = p.last_y_graduation = 0;
    dr::nb_x_major_intervals = dr::nb_y_major_intervals = 0;
    dr::nb_x_minor_intervals = dr::nb_y_minor_intervals = 1;
    dr::auto_x_intervals = dr::auto_y_intervals = 1;
    p.auto_first_x_graduation = p.auto_last_x_graduation = p.auto_first_y_graduation = p.auto_last_y_graduation = 1;
  }
};

// Runs the dialog once per row and ends it with OK. The rows cover what is stored (zoom_x_min and
// the like), what is drawn (plot_x_min and the like) and how a count, its Auto box and given
// graduations settle which of them holds.
TEST_F(zoom_dialog, FieldsAndBoxesGiveTheWindowTheGraduationsAndTheCounts) {
  struct row {
    const char* what;
    std::vector<std::pair<int, std::string>> typed;
    std::vector<std::pair<int, bool>> ticked;   // a box is control + 1 of its field
    std::function<void()> check;
  };
  auto& p = vexmira_params;
  const row rows[] = {
      {"OK as shown", {}, {}, [&] {
         // The accepted dialog fixes the window: with keep_plot_limits at 1 the next redraw uses
         // these limits and does not look for its own.
         EXPECT_EQ(p.keep_plot_limits, 1);
         EXPECT_FLOAT_EQ(p.plot_x_min, 0);
         EXPECT_FLOAT_EQ(p.plot_x_max, 10);
         EXPECT_FLOAT_EQ(p.plot_y_max, 1000);
         EXPECT_EQ(dr::auto_x_intervals, 1);
       }},
      {"an emptied Xmin gives back what it showed", {{xmin, ""}, {xmax, "8"}}, {}, [&] {
         // Only Xmax was really typed, so the window becomes 0 to 8.
         EXPECT_FLOAT_EQ(p.plot_x_min, 0);
         EXPECT_FLOAT_EQ(p.plot_x_max, 8);
         EXPECT_FLOAT_EQ(p.zoom_x_max, 8);
       }},
      {"a first graduation below Xmin widens the window", {{xmin, "2"}, {xfirst, "1"}, {xmajor, "0"}},
       {{xfirst + 1, false}}, [&] {
         // The drawn window starts at the lower of Xmin = 2 and the first graduation = 1, while
         // the zoom value keeps the 2 that was typed. The two are stored apart so that the dialog
         // can show the user's own number again.
         EXPECT_FLOAT_EQ(p.plot_x_min, 1);
         EXPECT_FLOAT_EQ(p.zoom_x_min, 2);
         EXPECT_FLOAT_EQ(p.first_x_graduation, 1);
         EXPECT_EQ(p.auto_first_x_graduation, 0);
         EXPECT_EQ(dr::nb_x_major_intervals, 5);   // 0 with a graduation given
         EXPECT_EQ(dr::auto_x_intervals, 0);
       }},
      {"a last graduation above Xmax widens the window", {{xlast, "12"}}, {{xlast + 1, false}}, [&] {
         // The mirror case: the drawn end is the larger of 12 and the stored 10, and the stored
         // value is left alone.
         EXPECT_FLOAT_EQ(p.plot_x_max, 12);
         EXPECT_FLOAT_EQ(p.zoom_x_max, 10);
       }},
      {"0 major intervals with both graduations automatic is automatic", {{xmajor, "0"}}, {{xmajor + 1, false}}, [&] {
         EXPECT_EQ(dr::auto_x_intervals, 1);   // the redraw then finds the count
       }},
      {"a typed count", {{xmajor, "4"}}, {{xmajor + 1, false}}, [&] {
         EXPECT_EQ(dr::nb_x_major_intervals, 4);
         EXPECT_EQ(dr::auto_x_intervals, 0);
       }},
      {"the Auto box of the count gives way to a given graduation", {{xmajor, "4"}, {xlast, "9"}},
       {{xmajor + 1, true}, {xlast + 1, false}}, [&] {
         // The count's box is ticked, yet a last graduation of 9 has been given, so the typed 4 is
         // used and the automatic count is switched off.
         EXPECT_EQ(dr::nb_x_major_intervals, 4);
         EXPECT_EQ(dr::auto_x_intervals, 0);
       }},
      {"Y graduations 10 and 10.05 are not identical on the Y axis", {{yfirst, "10"}, {ylast, "10.05"}, {ymax, "10"}},
       {{yfirst + 1, false}, {ylast + 1, false}}, [&] {
         // The same pair is refused on the X axis in the next test, so the two axes do not share
         // one tolerance. The last graduation also lies above the typed Ymax of 10 and moves the
         // drawn limit to 10.05.
         EXPECT_FLOAT_EQ(p.plot_y_max, 10.05f);
         EXPECT_EQ(p.keep_plot_limits, 1);
       }},
      {"minor intervals truncated, at least 1", {{xminor, "2.9"}, {yminor, "-3"}}, {}, [&] {
         // The text is read as a real number and cut, not rounded: 2.9 gives 2. Below 1 the value
         // is raised, so -3 gives 1.
         EXPECT_EQ(dr::nb_x_minor_intervals, 2);
         EXPECT_EQ(dr::nb_y_minor_intervals, 1);
       }},
      {"unreadable minor intervals give 1", {{xminor, "many"}, {yminor, "0"}}, {}, [&] {
         EXPECT_EQ(dr::nb_x_minor_intervals, 1);
         EXPECT_EQ(dr::nb_y_minor_intervals, 1);
       }},
      {"the Xmin box is remembered, its field used", {{xmin, "3"}}, {{xmin + 1, true}}, [&] {
         // The tick goes into auto_x_min_flag for later, but this time the typed 3 still sets the
         // window.
         EXPECT_FLOAT_EQ(p.plot_x_min, 3);
         EXPECT_EQ(p.auto_x_min_flag, 1);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The rows write to global state, so each one gets a fresh fixture and the order of the rows
    // does not matter.
    SetUp();
    p.auto_x_min_flag = p.auto_x_max_flag = 0;
    // All input is queued before the dialog opens, because the call below runs it through to its
    // button and returns only then.
    for (const auto& [ctl, on] : r.ticked) s.check(dlg, ctl, on);
    for (const auto& [ctl, text] : r.typed) s.type(dlg, ctl, text);
    s.button(dlg, 1);
    dr::new_dialog_box_zoom();
    EXPECT_TRUE(s.done());
    r.check();
    TearDown();
  }
  // The last row has torn its fixture down, so one more is set up for the framework's own
  // TearDown.
  SetUp();
}

// A refusal happens in the middle of reading the fields. The test pins down what that leaves
// behind: one box, one log line, no new drawing, limits no longer kept, and the values of fields
// read earlier already stored.
TEST_F(zoom_dialog, EveryRefusalShowsItsMessageKeepsWhatWasStoredAndDoesNotRedraw) {
  struct row {
    std::vector<std::pair<int, std::string>> typed;
    std::vector<int> unticked;
    std::vector<int> ticked;
    const char* message;
  };
  // The messages are compared whole, closing blanks and marks included. The one for an interval
  // count exists with and without the final exclamation mark, depending on which graduations are
  // given, so both spellings appear here for each axis.
  const row rows[] = {
      {{{xmin, "abc"}}, {}, {}, " ! Erroneous value for Xmin !"},
      {{{xmax, "1.2.3"}}, {}, {}, " ! Erroneous value for Xmax !"},
      {{{xmajor, "x"}}, {xmajor + 1}, {}, " ! Erroneous value for the number of X intervals"},
      {{{xfirst, ""}}, {xfirst + 1}, {}, " ! Erroneous value for the first X graduation !"},
      {{{xlast, "q"}}, {xlast + 1}, {}, " ! Erroneous value for the last X graduation !"},
      {{{xfirst, "1"}, {xmajor, "x"}}, {xfirst + 1}, {xmajor + 1}, " ! Erroneous value for the number of X intervals !"},
      {{{xfirst, "5"}, {xlast, "4"}}, {xfirst + 1, xlast + 1}, {}, " ! Warning: last X graduation < first X graduation !"},
      {{{xfirst, "10"}, {xlast, "10.05"}}, {xfirst + 1, xlast + 1}, {},
       " ! Warning: First and last X graduations are identical !"},
      {{{ymin, "?"}}, {}, {}, " ! Erroneous value for Ymin !"},
      {{{ymax, "e"}}, {}, {}, " ! Erroneous value for Ymax !"},
      {{{ymajor, "x"}}, {ymajor + 1}, {}, " ! Erroneous value for the number of Y intervals !"},
      {{{yfirst, "x"}}, {yfirst + 1}, {}, " ! Erroneous value for the first Y graduation !"},
      {{{ylast, "x"}}, {ylast + 1}, {}, " ! Erroneous value for the last Y graduation !"},
      {{{yfirst, "1"}, {ylast, "900"}, {ymajor, "x"}}, {yfirst + 1, ylast + 1}, {},
       " ! Erroneous value for the number of Y intervals !"},
      {{{ylast, "900"}, {ymajor, "x"}}, {ylast + 1}, {}, " ! Erroneous value for the number of Y intervals"},
      {{{yfirst, "500"}, {ylast, "400"}}, {yfirst + 1, ylast + 1}, {},
       " ! Warning: last Y graduation < first Y graduation !"},
      {{{yfirst, "500"}, {ylast, "500.01"}, {ymax, "600"}}, {yfirst + 1, ylast + 1}, {},
       " ! First and last Y graduations are identical !"},
      // An empty or reversed window would reach the graduation loop.
      {{{xmin, "10"}, {xmax, "10"}}, {}, {}, " ! Xmin must be below Xmax !"},
      {{{ymin, "5"}, {ymax, "-5"}}, {}, {}, " ! Ymin must be below Ymax !"},
  };
  auto& p = vexmira_params;
  for (const row& r : rows) {
    SCOPED_TRACE(r.message);
    SetUp();
    // The log is off by default in the fixture; the check on the log text below needs it on.
    p.log_file_on = 1;
    // Set to 1 first, so that the 0 found afterwards must come from the refusal.
    p.keep_plot_limits = 1;
    for (int c : r.unticked) s.check(dlg, c, false);
    for (int c : r.ticked) s.check(dlg, c, true);
    bool types_xmin = false;
    for (const auto& typed : r.typed) types_xmin = types_xmin || typed.first == xmin;
    // Unless the row is about Xmin itself, a good Xmin of 0.5 is typed as a marker. It is read
    // first, so it shows whether a field before the refused one was stored.
    if (!types_xmin) s.type(dlg, xmin, "0.5");
    for (const auto& [ctl, text] : r.typed) s.type(dlg, ctl, text);
    s.button(dlg, 1).answer(1, r.message);
    // The number of recorded drawing items is taken before the dialog. If it is the same
    // afterwards, nothing was drawn into the window.
    const std::size_t drawn = d::recorded(d::window(main_win())).items.size(), boxes = s.boxes().size();
    dr::new_dialog_box_zoom();
    // An assertion and not an expectation, because the next line reads the last box and needs one
    // to be there.
    ASSERT_EQ(s.boxes().size(), boxes + 1);
    EXPECT_EQ(s.boxes().back().request.text, r.message);
    EXPECT_EQ(p.keep_plot_limits, 0);
    EXPECT_EQ(d::recorded(d::window(main_win())).items.size(), drawn);   // no redraw
    // The log gets the same text as the box, behind its own arrow.
    EXPECT_NE(log_text().find(std::string(" => ") + r.message), std::string::npos);
    // A later field's refusal leaves the Xmin stored before it.
    if (!types_xmin) {
      EXPECT_FLOAT_EQ(p.plot_x_min, 0.5f);
      EXPECT_FLOAT_EQ(p.zoom_x_min, 0.5f);
    }
    TearDown();
  }
  SetUp();
}

// Button 2 is Cancel. The typed 5 reaches neither the zoom values nor the drawn ones, but
// keep_plot_limits drops from 1 to 0 all the same.
TEST_F(zoom_dialog, CancelKeepsThePictureButLetsTheNextRedrawFindTheLimits) {
  auto& p = vexmira_params;
  p.keep_plot_limits = 1;
  s.type(dlg, xmin, "5").button(dlg, 2);
  dr::new_dialog_box_zoom();
  EXPECT_EQ(p.keep_plot_limits, 0);
  EXPECT_FLOAT_EQ(p.zoom_x_min, 0);
  EXPECT_FLOAT_EQ(p.plot_x_min, 0);
}

TEST_F(zoom_dialog, TheCaptionsShowTheAutomaticLimitsAndTheLogGetsSixLines) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  // One short and one long value: the second would make the Xmax caption too wide, so it must come
  // out cut to 32 characters or fewer.
  p.auto_x_min = 1.5f, p.auto_x_max = 12345678.0f;
  // This step runs while the dialog is open, the one moment when its items can be looked at. The
  // list counts from 0 and the controls from 1001, so item 3 is control 1004, the label in front
  // of the Xmin field 1005.
  s.then([] {
     const auto* items = kit::rw::current_dialog_items();
     ASSERT_NE(items, nullptr);
     EXPECT_EQ((*items)[3].caption, "Xmin (" + std::string(trim_both(vx::macros::transf_variable_text_formate(1.5f))) + ") :");
     EXPECT_LE((*items)[6].caption.size(), 32u);
     EXPECT_EQ((*items)[9].caption, "Number of major X intervals:");
     // Each axis a column: "Auto" over its boxes, a row a line of label, field and box.
     for (std::size_t h : {0u, 20u}) {
       // Items 0 and 20 head the two axes, and the Auto heading two places further must share
       // their row to stand over the boxes.
       EXPECT_EQ((*items)[h + 2].caption, "Auto");
       EXPECT_EQ((*items)[h].row, (*items)[h + 2].row);
     }
     EXPECT_EQ((*items)[23].caption.rfind("Ymin (", 0), 0u);
     for (std::size_t r : {3u, 23u}) {
       // Row 0 is excluded first, since three items that never got a row would otherwise pass as
       // being on the same line. The item three places on is the next label and has to start
       // another row.
       EXPECT_NE((*items)[r].row, 0);
       EXPECT_EQ((*items)[r].row, (*items)[r + 2].row);  // label, field and box on one line
       EXPECT_NE((*items)[r].row, (*items)[r + 3].row);
     }
     EXPECT_EQ((*items)[18].caption, "Number of minor X intervals:");
   })
      .type(dlg, xmin, "1").type(dlg, xmajor, "4").check(dlg, xmajor + 1, false).type(dlg, xminor, "3")
      .button(dlg, 1);
  dr::new_dialog_box_zoom();
  const std::string log = log_text();
  // X shows the typed 1 and the old maximum of 10. The Y count was left automatic and is logged as
  // the stored 0, not as the count a redraw finds.
  for (const char* l : {"          X:    1.0000   10.0000", "          Y:    0.0000 1000.0000",
                        "          . Number of X major intervals:   4", "          . Number of Y major intervals:   0",
                        "          . Number of X minor intervals:   3", "          . Number of Y minor intervals:   1"})
    EXPECT_NE(log.find(std::string(" ") + l + "\n"), std::string::npos) << l << "\n" << log;
}

// ---------------------------------------------------------- information windows

TEST_F(plot_modes, TheFileInformationWindowListsEveryPatternWithItsTypeAndRanges) {
  // Checks the table column by column, since its lines are built with fixed widths and any text
  // that is too long must be cut or it would push the numbers aside.
  auto& p = vexmira_params;
  load(1, {10, 20, 30}, {1, 2, 3.5f});
  load(2, {5, 6}, {7, 8});
  p.data_file_features(1).name = "a_very_long_name.xy";
  // The type text comes from a different table for each range of formats: format 1 takes entry 1
  // of the data files, format 52 entry 2 of the raw files and, further down, format 101 entry 2 of
  // the profile files.
  p.data_file_features(1).format = 1;
  p.data_file_features(2).format = 52;
  p.vexmira_data_file(1).type = "Free format (X, Y) data with a long text";
  p.vexmira_raw_data_file(2).type = "raw two";
  dr::dessin();
  // With five decimals these limits need 17 and 16 characters. The column has 15, so both must
  // print as asterisks and leave the columns after them in place.
  p.Ymin(2) = -1.0e9f, p.Ymax(2) = 1.0e9f;   // hidden when the limits were last found
  dr::display_file_infos();
  const int w = p.file_infos_window;
  EXPECT_EQ(title(w), "Constant wavelength data: plot in 2theta (deg.) space:");
  const auto l = lines(w);
  ASSERT_EQ(l.size(), 4u);
  EXPECT_EQ(l[0], "      File_name     data_format             points           Ymin             Ymax             Xmin"
                  "             Xmax");
  EXPECT_EQ(l[1], "");
  // The name is cut to 12 characters and the type to 22. The last number has no heading; it is the
  // sum of the Y values, 1 + 2 + 3.5 = 6.5, and for the second pattern 7 + 8 = 15.
  EXPECT_EQ(l[2], "   1  a_very_long_  Free format (X, Y) dat       3          1.00000          3.50000         10.00000"
                  "         30.00000          6.50000");
  EXPECT_EQ(l[3], "   2  pattern2.xy   raw two                      2  ***************  ***************          5.00000"
                  "          6.00000         15.00000");
  // A profile plot lists four values a line, from the profile table.
  p.profile_plot = 1;
  // In a profile plot the line ends after Xmax, without the sum. The title follows the new
  // abscissa code 3 and the time-of-flight flag set below.
  p.data_file_features(1).format = 101;
  p.prof_fit_file(2).type = "prf";
  p.x_space = 3, p.data_2theta = 0, p.data_in_tof = 1;
  dr::display_file_infos();
  EXPECT_NE(p.file_infos_window, 0);
  EXPECT_EQ(title(p.file_infos_window), "Time of flight data: plot in d(A) space");
  EXPECT_EQ(lines(p.file_infos_window)[2], "   1  a_very_long_  prf                          3          1.00000"
                                           "          3.50000         10.00000         30.00000");
  // Opening the list again replaces the old window, so its handle is either gone or has been given
  // to the new one.
  EXPECT_FALSE(kit::rw::window_exists(w) && w != p.file_infos_window);
}

TEST_F(plot_modes, TheFileInformationTitleFollowsTheAbscissaAndTheKindOfData) {
  auto& p = vexmira_params;
  load(1, {1, 2}, {1, 2});
  // The title joins two independent choices, the kind of data and the abscissa code. The rows
  // change both at once, so a title taken from the wrong one of them shows.
  struct row {
    int space, kind;   // kind 0 2theta, 1 tof, 2 energy, 3 none
    const char* title;
  } rows[] = {{1, 2, "Energy dispersive data: plot in energy (KeV) space:"},
              {2, 0, "Constant wavelength data: plot in Q(A-1) space"},
              {4, 1, "Time of flight data: plot in sinTheta/lambda (A-1) space"},
              {5, 2, "Energy dispersive data: plot in 1/d (A-1) space"},
              {3, 3, "Data file infos:"},
              {7, 0, "Data file infos:"}};   // another code keeps the title shown before
  for (const row& r : rows) {
    p.x_space = r.space;
    // At most one of the three flags is on. Kind 3 turns all of them off and so reaches the
    // neutral title.
    p.data_2theta = r.kind == 0, p.data_in_tof = r.kind == 1, p.data_in_energy = r.kind == 2;
    dr::display_file_infos();
    EXPECT_EQ(title(p.file_infos_window), r.title) << r.space << " " << r.kind;
  }
}

TEST_F(plot_modes, SelectedPointsGoToThePeakWindowUnderTheTitleOfItsMaker) {
  auto& p = vexmira_params;
  // The writer takes the points from these shared arrays and not from a pattern, so they must be
  // allocated and filled before the call. They count from 1.
  dr::selected_x.allocate(2), dr::selected_y.allocate(2);
  dr::selected_x(1) = 10.5f, dr::selected_y(1) = 100;
  dr::selected_x(2) = 20.25f, dr::selected_y(2) = 50;
  dr::write_selected_points_window(2);
  EXPECT_EQ(title(p.peaks_window), "Points selection:");
  EXPECT_EQ(lines(p.peaks_window),
            (std::vector<std::string>{"", "! peak    peak_position   peak_intensity", "    1      10.50000     100.00000",
                                      "    2      20.25000      50.00000"}));
  const int w = p.peaks_window;
  // A call with no peaks still adds the two header lines to the window already open, which makes 4
  // + 2 = 6 lines. The title stays that of the call that opened the window.
  dr::write_peaks_window(0);
  EXPECT_EQ(p.peaks_window, w);
  EXPECT_EQ(lines(w).size(), 6u);
  EXPECT_EQ(title(w), "Points selection:");
}

// ------------------------------------------------------------ guides and texts

TEST_F(plot_modes, TheContextHelpShowsOneSectionOfTheGuide) {
  auto& p = vexmira_params;
  // The guide holds the awkward cases on purpose: a heading with blanks around it and a carriage
  // return, a line of 130 characters, and a line that begins like the closing heading but goes on
  // with another word.
  vexmira_test::put(dir / "inst" / "docs" / "VEXMIRA.INS",
                    "Intro\n  4.1 Automatic peak search  \r\nfirst line   \n4.2 Search\n" + std::string(130, 'x') + "\n"
                    "4.4 Select background more\n"
                    "  4.4 Select background\nafter\n");
  kit::os::set_env("VEXMIRA", (dir / "inst").string());
  p.vexmira_directory = (dir / "inst").string();
  struct row {
    const char *first, *next;
    std::vector<std::string> shown;
  } rows[] = {
      {"4.1 Automatic peak search", "4.4 Select background ",
       {"  4.1 Automatic peak search", "first line", "4.2 Search", std::string(120, 'x'), "4.4 Select background more"}},
      {"4.2 Search", "9. Missing",
       {"4.2 Search", std::string(120, 'x'), "4.4 Select background more", "  4.4 Select background", "after"}},
      {"No such heading", "4.2 Search", {"after"}},   // the last line read, nothing else
  };
  for (const row& r : rows) {
    // A heading counts when the whole line equals it after the outer blanks are removed. So "4.4
    // Select background more" is still shown and the next line, the real heading, ends the
    // section. Without a closing heading the text runs to the end of the file. Long lines are cut
    // to 120 characters.
    dr::vexmira_ins_text(r.first, r.next);
    EXPECT_EQ(lines(p.guide_window), r.shown) << r.first;
    EXPECT_FALSE(kit::gui::window(p.guide_window)->view.follow);  // shown from its heading, not its end
    EXPECT_TRUE(kit::gui::window(p.guide_window)->spec.on_top);   // in front of the dialog it explains
    int open = 0;   // one guide window at a time
    // Counts the guide windows by their title over the low window handles, so that an old guide
    // left open behind the new one is noticed.
    for (int h = 1; h < 64; ++h) open += kit::rw::window_exists(h) && title(h).rfind("Vexmira.ins: ", 0) == 0;
    EXPECT_EQ(open, 1);
    EXPECT_EQ(title(p.guide_window), "Vexmira.ins: " + (dir / "inst" / "docs" / "VEXMIRA.INS").string());
  }
  // A guide missing: the window goes, no message.
  p.vexmira_directory = (dir / "elsewhere").string();
  // The handle is kept because the call sets guide_window to 0, and the old window must be shown
  // to be closed as well.
  const int w = p.guide_window;
  dr::vexmira_ins_text("4.2 Search", "x");
  EXPECT_FALSE(kit::rw::window_exists(w));
  EXPECT_EQ(p.guide_window, 0);
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(plot_modes, TheGuideOpensInTheEditorAsTwoArguments) {
  auto& p = vexmira_params;
  // Folder and editor both have a blank in their names. They must reach the program as single
  // arguments, which a command line put together as one string would break apart.
  const std::string folder = (dir / "my folder").string();
  vexmira_test::put(dir / "my folder" / "docs" / "vexmira.ins", "guide\n");
  vexmira_test::put(dir / "suite" / "docs" / "quorvel.ins", "guide\n");
  p.vexmira_directory = folder;
  p.quorvel_directory = (dir / "suite").string();
  p.editor_program = "/usr/bin/my editor";
  // The version table has one letter per editor, and editor_index picks entry 3. "W" starts the
  // editor directly, while "D" sends it through a terminal.
  p.version.allocate(22);
  p.editor_index = 3;
  p.version(3) = "W";
  std::vector<std::vector<std::string>> seen;
  // Stands in for the editor: the script matches the program by its name without the folder,
  // records the arguments and returns 0 as the exit code.
  s.program("my editor", [&](const std::vector<std::string>& argv, const std::string&) {
    seen.push_back(argv);
    return 0;
  });
  dr::edit_user_guide("vexmira.ins");
  // This guide belongs to the other directory setting, so the name of the guide decides which of
  // the two folders is searched.
  dr::edit_user_guide("quorvel.ins");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (std::vector<std::string>{"/usr/bin/my editor", folder + "/docs/vexmira.ins"}));
  EXPECT_EQ(seen[1], (std::vector<std::string>{"/usr/bin/my editor", (dir / "suite" / "docs" / "quorvel.ins").string()}));
  ASSERT_EQ(s.starts().size(), 2u);
  // The start is marked as waiting for the editor to end.
  EXPECT_TRUE(s.starts()[0].wait);
  // A console editor runs in a terminal.
  p.version(3) = "D";
  s.program("x-terminal-emulator", [&](const std::vector<std::string>& argv, const std::string&) {
    seen.push_back(argv);
    return 0;
  });
  dr::edit_user_guide("vexmira.ins");
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2], (std::vector<std::string>{"x-terminal-emulator", "-e", "/usr/bin/my editor",
                                               folder + "/docs/vexmira.ins"}));
  // A guide missing: its box, no start.
  s.answer(1, "does not exist");
  dr::edit_user_guide("bextral.ins");
  ASSERT_EQ(s.boxes().size(), 1u);
  // A name that is neither of the two guides is looked for under the vexmira folder, and the box
  // gives the full path that was tried.
  EXPECT_EQ(s.boxes()[0].request.text, folder + "/docs/bextral.ins does not exist");
  EXPECT_EQ(s.boxes()[0].request.title, "Vexmira");
  // Still three: the missing guide was noticed before anything was started.
  EXPECT_EQ(s.starts().size(), 3u);
  // An editor not on this machine: the launcher's box.
  p.version(3) = "W";
  p.editor_program = "no_such_editor";
  s.answer(1, "no_such_editor");
  dr::edit_user_guide("vexmira.ins");
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_NE(s.boxes()[1].request.text.find("no_such_editor"), std::string::npos);
}

TEST_F(plot_modes, TheBareGuideNameIsTakenWithoutAFolderAndInAnyCase) {
  auto& p = vexmira_params;
  // The file lies outside any docs folder and differs from the requested name in its capitals. The
  // editor must get the name as it is on disk, or it would open a new file where names are case
  // sensitive.
  vexmira_test::put(dir / "Vexmira.New", "news\n");
  p.editor_program = "ed";
  std::vector<std::string> seen;
  // The editor and the terminal share one recorder, so the arguments are caught whichever is
  // started. Four of them can only be the terminal, its -e, the editor and the file.
  s.program("ed", [&](const std::vector<std::string>& argv, const std::string&) {
    seen = argv;
    return 0;
  });
  s.program("x-terminal-emulator", [&](const std::vector<std::string>& argv, const std::string&) {
    seen = argv;
    return 0;
  });
  dr::edit_user_guide("vexmira.new");
  ASSERT_EQ(seen.size(), 4u);   // a console editor in its terminal: the guide last
  EXPECT_EQ(seen.back(), "Vexmira.New");
  (void)p;
}

TEST_F(plot_modes, TheWarningTheAboutBoxAndTheSettingsViewer) {
  auto& p = vexmira_params;
  p.log_file_on = 1;
  // The three answers are used in the order of the three calls below, each matched by a piece of
  // its box's text.
  s.answer(1, "No data").answer(1, "About").answer(1, "does not exist");
  dr::warning_no_file();
  dr::text_about_vexmira();
  p.settings_file = (dir / "none.set").string();
  // These are the numbers the settings window prints when there is no settings file, each in a
  // field seven characters wide after its label.
  p.Max_Patterns = 6, p.Max_Points = 4000, p.Max_Refl = 10, p.sigma_arrays_on = 1;
  dr::vexmira_set();
  ASSERT_EQ(s.boxes().size(), 3u);
  EXPECT_EQ(s.boxes()[0].request.text, "! No data on screen!");
  EXPECT_EQ(s.boxes()[0].request.title, "WARNING !");
  EXPECT_EQ(s.boxes()[1].request.title, "About Vexmira:");
  // The first 58 characters are 30 blanks, the 26 characters of the name and date, and two line
  // ends.
  EXPECT_EQ(s.boxes()[1].request.text.substr(0, 58), std::string(30, ' ') + "Vexmira   [September 2007]\n\n");
  EXPECT_EQ(s.boxes()[2].request.text,
            "Vexmira setting file (vexmira.set) does not exist. Default parameters values will be used!");
  EXPECT_EQ(s.boxes()[2].request.title, "Vexmira:");
  const std::string log = log_text();
  EXPECT_NE(log.find(" => WARNING: ! No data on screen!\n \n"), std::string::npos) << log;
  EXPECT_NE(log.find("Vexmira   [September 2007]"), std::string::npos);
  // The window of the dimensions in use, the newest of the windows.
  int w = -1;
  // No field holds this window's handle, so it is found by its title. The loop does not stop at
  // the first match and so ends on the highest handle.
  for (int h = 1; h < 64; ++h)
    if (kit::rw::window_exists(h) && title(h) == "Vexmira settings:") w = h;
  ASSERT_GT(w, 0);
  EXPECT_EQ(lines(w), (std::vector<std::string>{"!", "! dimensions of arrays",
                                                " Max_Patterns =      6! max. number of patterns",
                                                " Max_Points   =   4000! max. number of data points",
                                                " Max_Refl     =     10! max. number of Bragg reflexions", "!",
                                                "! Sigma arrays: Y", "!"}));
  // With the file: its text, the old window gone.
  vexmira_test::put(dir / "v.set", "[LOG FILE]\nY\n");
  p.settings_file = (dir / "v.set").string();
  dr::vexmira_set();
  // The old handle may have been given to the new window, so the check asks for the old title on
  // it and not just for its existence.
  EXPECT_FALSE(kit::rw::window_exists(w) && title(w) == "Vexmira settings:");
  int shown = -1;
  for (int h = 1; h < 64; ++h)
    if (kit::rw::window_exists(h) && title(h) == "Vexmira.set: " + (dir / "v.set").string()) shown = h;
  ASSERT_GT(shown, 0);
  EXPECT_EQ(lines(shown), (std::vector<std::string>{"[LOG FILE]", "Y"}));
}

// ------------------------------------------------------------ picking modes

class picking : public plot_modes {
 protected:
  // One straight line of 101 points with X 0 to 100 and Y ten times X, so the snapped or picked
  // values can be read off easily.
  void SetUp() override {
    plot_modes::SetUp();
    load(1, ramp(101, 0, 1), ramp(101, 0, 10));
    auto& p = vexmira_params;
    p.current_pattern = 1;
    // A window wider than the data: clicks left of the first point and
    // right of the last one reach the modes.
    p.plot_x_min = -10, p.plot_x_max = 110, p.plot_y_min = 0, p.plot_y_max = 1000;
    p.keep_plot_limits = 1;
    dr::dessin();
  }
  // Enters a mode the way a command does. The order matters: the flag must be up when dessin()
  // runs, because it is the redraw that hands the window's mouse events to the mode.
  static void start(int& flag) {
    flag = 1;
    vx::new_status();
    vx::show_status_bar();
    dr::dessin();
  }
};

// Follows one background list from the first click to the saved state and into a second start.
// Left clicks go to a new pattern and its window; the shared lists are filled at the right click.
TEST_F(picking, BackgroundPointsGoToANewPatternAndToTheListsAtTheRightClick) {
  auto& p = vexmira_params;
  start(p.mode_background);
  // Moves are captured along with the two buttons.
  EXPECT_EQ(kit::rw::captured_mouse(main_win()),
            kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move);
  dr::mouse_background(at(kit::rw::mouse_left_click, 30, 500));
  dr::dessin();   // a view change between clicks: the mode goes on
  dr::mouse_background(at(kit::rw::mouse_left_click, 10, 200));
  dr::mouse_background(at(kit::rw::mouse_left_click, 50, 1500));   // above the frame: ignored
  // The point at 1500 lies above the Y limit of 1000 and is dropped, while this one just inside
  // the right edge counts. That makes three points out of four clicks.
  dr::mouse_background(at(kit::rw::mouse_left_click, p.axis_x_end - 0.2f, 300));   // at the edge: taken
  EXPECT_EQ(p.background_points_mode, 1);
  ASSERT_EQ(p.nb_background_points, 3);
  ASSERT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), 3);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "background_points");
  // The values are colour, marker, size and style, with one switch after them: round points joined
  // in no further pattern, drawn in the colour 32768.
  EXPECT_EQ(p.pattern_features_in_setting_file(2), (vx::plot_features{32768, 5, 3.0f, 1, 1}));
  EXPECT_NEAR(p.X(1, 2), 30, 0.2);
  EXPECT_NEAR(p.Y(2, 2), 200, 2);
  const int w = p.picked_background_window;
  EXPECT_EQ(title(w), "Selected background points");
  ASSERT_EQ(lines(w).size(), 3u);
  EXPECT_EQ(lines(w)[1], vexmira_test::fmt(" %6d  %12.5f  %12.5f", 2, p.X(2, 2), p.Y(2, 2)));
  // The items are put into another state first, so that the zeros read afterwards must have been
  // set by the right click.
  for (int cmd : {112, 415, 416, 417}) vx::set_item_state(cmd, 1);
  dr::mouse_background(right());
  EXPECT_EQ(p.mode_background, 0);
  EXPECT_EQ(p.background_points_mode, 0);
  ASSERT_EQ(dr::background_position.size(), 3);
  // The lists keep the order of the clicks and are not sorted: place 2 holds the second click,
  // near 10, although the first was at 30.
  EXPECT_EQ(dr::background_position(2), p.X(2, 2));
  EXPECT_EQ(dr::background_value(3), p.Y(3, 2));
  EXPECT_EQ(p.background_points_pending, 3);   // unsaved: the save command and the quit find them
  EXPECT_EQ(p.selected_points_pending, 0);
  for (int cmd : {112, 415, 416, 417}) EXPECT_EQ(vx::menu_state(cmd), 0) << cmd;
  EXPECT_EQ(p.keep_plot_limits, 0);   // init_grad
  // The next start goes on in the same pattern; a new list (count 0) starts
  // a new window.
  start(p.mode_background);
  dr::mouse_background(at(kit::rw::mouse_left_click, 70, 100));
  EXPECT_EQ(p.nombre_de_points(2), 4);
  EXPECT_EQ(lines(p.picked_background_window).size(), 4u);
  // Setting the count to 0 stands for the start of a new list. The next click opens pattern 3 and
  // a window with a single line, and the old list is left as it was.
  p.nb_background_points = 0;
  dr::mouse_background(at(kit::rw::mouse_left_click, 80, 100));
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_FALSE(kit::rw::window_exists(w) && lines(w).size() == 4u && w == p.picked_background_window);
  EXPECT_EQ(lines(p.picked_background_window).size(), 1u);
}

TEST_F(picking, CrystallinityPointsAreSortedBeforeTheRate) {
  auto& p = vexmira_params;
  std::vector<float> seen;
  // Crystallinity is a variant of the background mode, not a mode beside it, so both flags have to
  // be set.
  p.mode_crystallinity = 1;
  start(p.mode_background);
  // Clicked out of order on purpose. Unlike a plain background list, which keeps the order of the
  // clicks, this one must come out as 20, 40, 60.
  for (float x : {60.0f, 20.0f, 40.0f}) dr::mouse_background(at(kit::rw::mouse_left_click, x, 100));
  // Queued before the right click, which computes the rate and shows the box in one call.
  s.answer(1, "crystallinity rate");
  dr::mouse_background(right());
  EXPECT_TRUE(s.done());
  for (int i = 1; i <= dr::background_position.size(); ++i) seen.push_back(dr::background_position(i));
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_LT(seen[0], seen[1]);
  EXPECT_LT(seen[1], seen[2]);
  EXPECT_NEAR(seen[0], 20, 0.2);
  EXPECT_EQ(p.mode_crystallinity, 0);
}

TEST_F(picking, AClickWithoutAFreeColumnIsNotCounted) {
  auto& p = vexmira_params;
  // Patterns 2 to 6 use up the six columns, so there is no place for the pattern that would hold
  // the click.
  for (int n = 2; n <= 6; ++n) load(n, {1, 2}, {1, 2});
  start(p.mode_background);
  dr::mouse_background(at(kit::rw::mouse_left_click, 30, 500));
  EXPECT_EQ(p.nb_background_points, 0);
  EXPECT_EQ(p.nb_patterns, 6);
  dr::mouse_background(right());
  // With nothing collected the right click leaves an empty list, and the menu items stay
  // unavailable or unchanged at 0.
  EXPECT_EQ(dr::background_position.size(), 0);
  for (int cmd : {112, 415, 416, 417}) EXPECT_EQ(vx::menu_state(cmd), 0) << cmd;
}

// The fit entry's mouse: the redraw hands the window's clicks to the
// constant-wavelength fitter itself (the first click is its left background).
TEST_F(picking, TheFitEntryClicksReachTheFitterThroughTheWindow) {
  // Other tests call the mouse procedures themselves. Here the click travels as a window message,
  // so it also tests that the redraw has connected the right procedure.
  auto& p = vexmira_params;
  p.fit_peak_count = p.click_count = 0;
  start(p.fit_entry_active);
  EXPECT_EQ(kit::rw::captured_mouse(main_win()),
            kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move);
  // Used only to turn the data values into the pixel position that the message carries.
  const kit::rw::mouse_event e = at(kit::rw::mouse_left_click, 30, 500);
  kit::gui::msg m;
  m.kind = kit::gui::msg_kind::mouse_down;
  m.source = main_win();
  m.v1 = 1;
  m.px = e.x1, m.py = e.y1;
  EXPECT_TRUE(kit::rw::dispatch(m));
  EXPECT_EQ(p.click_count, 1);
  EXPECT_NEAR(vx::fit_cw::cw_diffraction_pv::job().xmin, 30, 0.2);
  // The mode is left by hand, because no right click ends it in this test.
  p.fit_entry_active = 0;
}

TEST_F(picking, SelectedPointsAreSticksInTheirWindowAndAddUpOverTwoStarts) {
  auto& p = vexmira_params;
  start(p.mode_selected_points);
  dr::selected_points_proc(at(kit::rw::mouse_left_click, 25, 400));
  dr::selected_points_proc(at(kit::rw::mouse_left_click, 75, 600));
  dr::selected_points_proc(right());
  EXPECT_EQ(p.mode_selected_points, 0);
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "selected_points");
  // Style 4 is what draws the points as sticks, where the background points have style 1.
  EXPECT_EQ(p.pattern_features_in_setting_file(2), (vx::plot_features{32768, 1, 0.0f, 4, 1}));
  const int w = p.selected_points_window;
  EXPECT_EQ(title(w), "Selected points:");
  EXPECT_EQ(lines(w)[0], vexmira_test::fmt("  %12.5f  %12.5f", p.X(1, 2), p.Y(1, 2)));
  ASSERT_EQ(dr::selected_x.size(), 2);
  // Each kind of list has its own count of unsaved points, so selecting points must leave the
  // background count at 0.
  EXPECT_EQ(p.selected_points_pending, 2);
  EXPECT_EQ(p.background_points_pending, 0);
  start(p.mode_selected_points);
  dr::selected_points_proc(at(kit::rw::mouse_left_click, 50, 100));
  dr::selected_points_proc(right());
  // The second start goes on in pattern 2 with its two points, and the right click writes all
  // three to the shared arrays.
  EXPECT_EQ(p.nb_patterns, 2);
  EXPECT_EQ(p.nombre_de_points(2), 3);
  ASSERT_EQ(dr::selected_x.size(), 3);
  EXPECT_NEAR(dr::selected_x(3), 50, 0.2);
}

TEST_F(picking, IntegrationLimitsSnapToDataPointsAndEveryPairIntegrates) {
  auto& p = vexmira_params;
  vexmira_test::put(dir / "integration.res", "");
  // The results go to unit 33, which has to be connected before the integration starts; the right
  // click closes it.
  ASSERT_TRUE(unit_open(33, (dir / "integration.res").string(), unit_mode::write));
  start(p.mode_integration);
  // Each click gives one limit and every second click completes a pair. With points one unit
  // apart, 20.4 takes the point at 20 and 50.6 the one at 51.
  const struct {
    float x;
    float limit;   // X of the data point the limit takes
  } clicks[] = {{20.4f, 20}, {50.6f, 51},
                {-5.0f, 0},     // left of the first point: the first point
                {108.0f, 100}}; // right of the last point: the last point
  for (const auto& c : clicks) {
    dr::integration_proc(at(kit::rw::mouse_left_click, c.x, 300));
    // The counter goes back to 0 when a pair is complete. So 0 after a click means the limit just
    // set is point 2 of the limits pattern, and otherwise it is point 1.
    const int n = p.nb_selected_points == 0 ? 2 : 1;
    EXPECT_FLOAT_EQ(p.X(n, 2), c.limit) << c.x;
    // Just X snaps to the data. Y keeps the height of the click.
    EXPECT_NEAR(p.Y(n, 2), 300, 3);
  }
  // Each pair integrated: its line in the results file (the limits' X first).
  dr::integration_proc(right());
  const std::vector<std::string> res = vexmira_test::lines_of(vexmira_test::read_all(dir / "integration.res"));
  ASSERT_EQ(res.size(), 2u);
  // Two fields of ten characters with two decimals: the limits as snapped, not as clicked.
  EXPECT_EQ(res[0].substr(0, 20), "     20.00     51.00");
  EXPECT_EQ(res[1].substr(0, 20), "      0.00    100.00");
  EXPECT_EQ(p.data_file_features(2).name.trimmed(), "integration_limits");
  EXPECT_EQ(p.pattern_features(2).colour, 255);
  EXPECT_FALSE(unit_connected(33));   // the results file closed
  EXPECT_EQ(p.mode_integration, 0);
  EXPECT_EQ(p.extra_pattern, 0);
  EXPECT_EQ(p.keep_plot_limits, 0);
  // Ending the mode gives up the fixed window, so the plot goes from -10 to 110 back to the
  // automatic limits.
  EXPECT_EQ(p.plot_x_min, p.auto_x_min);
}

// ------------------------------------------------------------ peak editing

class editing : public plot_modes {
 protected:
  void SetUp() override {
    plot_modes::SetUp();
    load(1, ramp(101, 0, 1), ramp(101, 0, 10));
    auto& p = vexmira_params;
    dr::dessin();
    // The fitter's job is shared by the whole program. It is reset here because the tests read
    // parameters from it that an earlier one may have set.
    fit_cw::cw_diffraction_pv::job() = {};
  }
  // An automatic peak list of the positions as pattern n, backgrounds 1, 2, ...
  static void peaks(int n, const std::vector<float>& xs) {
    auto& p = vexmira_params;
    std::vector<float> ys;
    for (std::size_t i = 0; i < xs.size(); ++i) ys.push_back(100.0f * static_cast<float>(i + 1));
    load(n, xs, ys);
    const int m = static_cast<int>(xs.size());
    // A peak list lives in two places, the pattern that is drawn and these three arrays. An edit
    // has to keep both in step, so both are filled alike: peak i has intensity 100 i and
    // background i.
    dr::peak_position.allocate(m), dr::peak_intensity.allocate(m), dr::peak_background.allocate(m);
    for (int i = 1; i <= m; ++i)
      dr::peak_position(i) = xs[static_cast<std::size_t>(i - 1)], dr::peak_intensity(i) = ys[static_cast<std::size_t>(i - 1)],
      dr::peak_background(i) = static_cast<float>(i);
    // These flags mark the pattern as the result of an automatic search; the remove mode needs
    // them to tell a peak list from a background list.
    dr::automatic_peaks_pattern = 1;
    p.auto_peak_list = 1;
    p.nb_fit_peaks = m;
    dr::dessin();
  }
  // Parameters are numbered from 1 in the tests' formulas and stored from 0.
  static float fit_value(int j) { return fit_cw::cw_diffraction_pv::job().cw_state.param_values[static_cast<std::size_t>(j - 1)]; }
  static int fit_code(int j) { return fit_cw::cw_diffraction_pv::job().cw_state.param_codes[static_cast<std::size_t>(j - 1)]; }
};

// Clicks first add peaks at the end of the fitter's parameters and to a temporary pattern. The
// right click then merges them by position into the list, its arrays and its window.
TEST_F(editing, TwoPeaksAddedToFiveAreSortedInWithTheMeanBackground) {
  auto& p = vexmira_params;
  peaks(2, {10, 30, 50, 70, 90});
  fit_cw::cw_diffraction_pv::job().n_bkg = 2;
  p.mode_add_peaks = 1;
  dr::dessin();
  p.mode_add_peaks = 0;
  dr::add_peaks_proc(at(kit::rw::mouse_left_click, 45, 300));
  dr::add_peaks_proc(at(kit::rw::mouse_left_click, 15, 200));
  dr::add_peaks_proc(at(kit::rw::mouse_left_click, 15, 2000));   // outside: ignored
  EXPECT_EQ(p.nb_fit_peaks, 7);
  // The two accepted clicks wait in pattern 3 until the right click; the list in pattern 2 is not
  // touched before that.
  EXPECT_EQ(p.nombre_de_points(3), 2);
  EXPECT_EQ(p.data_file_features(3).name.trimmed(), "_");
  EXPECT_EQ(p.pattern_features(3).style, 4);
  EXPECT_EQ(p.pattern_features(3).colour, 255);
  // Fitter peak K: position n_bg + 4K + 6, intensity n_bg + 4K + 7 (refined).
  EXPECT_NEAR(fit_value(2 + 24 + 6), 45, 0.2);
  EXPECT_NEAR(fit_value(2 + 24 + 7), 300, 3);
  EXPECT_EQ(fit_code(2 + 24 + 7), 1);
  EXPECT_NEAR(fit_value(2 + 28 + 6), 15, 0.2);
  // After the merge the peaks stand in order of position, no longer in order of the clicks.
  dr::add_peaks_proc(right());
  ASSERT_EQ(p.nombre_de_points(2), 7);
  ASSERT_EQ(dr::peak_position.size(), 7);
  // A new peak has no background of its own and gets the mean of the old ones, (1 + 2 + 3 + 4 + 5)
  // / 5 = 3. The old peaks keep theirs while they move to new places.
  const float want_x[] = {10, 15, 30, 45, 50, 70, 90}, want_b[] = {1, 3, 2, 3, 3, 4, 5};
  for (int i = 1; i <= 7; ++i) {
    EXPECT_NEAR(dr::peak_position(i), want_x[i - 1], 0.2) << i;
    EXPECT_FLOAT_EQ(dr::peak_background(i), want_b[i - 1]) << i;
    EXPECT_EQ(p.X(i, 2), dr::peak_position(i));
    EXPECT_EQ(p.Y(i, 2), dr::peak_intensity(i));
  }
  EXPECT_EQ(p.nb_fit_peaks, 7);
  EXPECT_EQ(p.nb_selected_points, 7);
  EXPECT_EQ(p.extra_pattern, 0);
  EXPECT_EQ(title(p.peaks_window), "Automatic peaks search results:");
  // Two header lines and seven peaks.
  EXPECT_EQ(lines(p.peaks_window).size(), 9u);
  // Started again (the command clears the count), a right click without
  // clicks changes nothing.
  p.nb_edited_points = 0;
  dr::add_peaks_proc(right());
  EXPECT_EQ(p.nombre_de_points(2), 7);
}

TEST_F(editing, APeakPastTheFittersParametersIsRefused) {
  auto& p = vexmira_params;
  peaks(2, {10, 30, 50});
  // With 480 background values the three existing peaks end at 480 + 12 + 7 = 499 and still fit
  // into 500; the fourth does not.
  fit_cw::cw_diffraction_pv::job().n_bkg = 480;   // peak 4 would need value 503
  s.answer(1, "500");
  dr::add_peaks_proc(at(kit::rw::mouse_left_click, 45, 300));
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, " ! No room for another peak in the fitter's 500 parameters !");
  // The refusal comes before anything is counted, so the list and the number of edited points stay
  // as they were.
  EXPECT_EQ(p.nb_fit_peaks, 3);
  EXPECT_EQ(p.nb_edited_points, 0);
}

TEST_F(editing, ARemoveClickTakesEveryPeakWithinTheToleranceWhateverItsHeight) {
  auto& p = vexmira_params;
  peaks(2, {10, 30, 30.3f, 60, 80});
  fit_cw::cw_diffraction_pv::job().n_bkg = 1;
  // The click lies 0.15 from both 30 and 30.3 and far above their intensities of 200 and 300. Both
  // go, since distance is measured along X alone.
  dr::remove_peaks_proc(at(kit::rw::mouse_left_click, 30.15f, 900));
  EXPECT_EQ(p.nb_edited_points, 2);
  // The removed points are painted over in the background colour by the temporary pattern, so they
  // vanish from the picture before the list is rewritten.
  EXPECT_EQ(p.pattern_features(3).colour, p.plot_background_colour);
  // Until the right click a removed point keeps its place and is marked by a hugely negative X.
  // That keeps the numbering of the other points stable between clicks.
  EXPECT_LT(p.X(2, 2), -1.0e20f);
  EXPECT_LT(p.X(3, 2), -1.0e20f);
  dr::remove_peaks_proc(at(kit::rw::mouse_left_click, 30.15f, 900));   // removed points are not hit again
  EXPECT_EQ(p.nb_edited_points, 2);
  // Now the marked points are squeezed out, and the fitter's parameters are numbered anew.
  dr::remove_peaks_proc(right());
  ASSERT_EQ(p.nombre_de_points(2), 3);
  EXPECT_EQ(p.nb_fit_peaks, 3);
  EXPECT_EQ(p.nb_selected_points, 3);
  const float kept[] = {10, 60, 80};
  for (int K = 1; K <= 3; ++K) {
    EXPECT_FLOAT_EQ(p.X(K, 2), kept[K - 1]);
    EXPECT_FLOAT_EQ(dr::peak_position(K), kept[K - 1]);
    // With one background value, peak 2 has its position in parameter 1 + 8 + 6 = 15, which must
    // now hold 60, the peak that used to be the fourth.
    EXPECT_FLOAT_EQ(fit_value(1 + 4 * K + 6), kept[K - 1]);
    EXPECT_EQ(fit_code(1 + 4 * K + 7), 1);
  }
  EXPECT_FLOAT_EQ(dr::peak_background(2), 4);   // the background moved with its peak
  EXPECT_EQ(dr::peak_position.size(), 5);        // the arrays keep their length
  EXPECT_EQ(p.pattern_features(2), (vx::plot_features{255, 1, 0.0f, 4, 1}));
  EXPECT_EQ(lines(p.peaks_window).size(), 5u);
  EXPECT_EQ(p.extra_pattern, 0);
}

TEST_F(editing, RemovingBackgroundPointsRewritesTheirListsAndWindow) {
  auto& p = vexmira_params;
  load(2, {10, 40, 70}, {5, 6, 7});
  dr::background_position.allocate(3), dr::background_value.allocate(3);
  // The background lists hold the same three points as pattern 2, as they do after a picking mode.
  for (int i = 1; i <= 3; ++i) dr::background_position(i) = p.X(i, 2), dr::background_value(i) = p.Y(i, 2);
  // This flag makes pattern 2 a background list for the remove mode, so the background arrays are
  // rewritten and not the peak arrays.
  p.background_list = 1;
  p.pattern_features(2) = {32768, 2, 3.0f, 1, 1};
  dr::dessin();
  dr::remove_peaks_proc(at(kit::rw::mouse_left_click, 40, 500));
  EXPECT_EQ(p.pattern_features(3).style, 0);
  dr::remove_peaks_proc(right());
  ASSERT_EQ(p.nombre_de_points(2), 2);
  // After 40 is gone, 70 moves up to place 2 together with its value 7. The arrays are not
  // shortened, so nb_background_points tells how many entries count.
  EXPECT_FLOAT_EQ(dr::background_position(1), 10);
  EXPECT_FLOAT_EQ(dr::background_position(2), 70);
  EXPECT_FLOAT_EQ(dr::background_value(2), 7);
  EXPECT_EQ(dr::background_position.size(), 3);
  // The rewritten list gets the standard marker 5 in place of the 2 it had before.
  EXPECT_EQ(p.pattern_features(2).marker, 5);
  EXPECT_EQ(title(p.background_window), "Background points:");
  // Two header lines and the two points left.
  EXPECT_EQ(lines(p.background_window).size(), 4u);
  EXPECT_EQ(p.nb_background_points, 2);
}

TEST_F(editing, RemovingEveryPointDropsTheListPatternAndGreysTheItems) {
  auto& p = vexmira_params;
  peaks(2, {40, 40.2f});
  // The click is within reach of both peaks, so a single one empties the list.
  dr::remove_peaks_proc(at(kit::rw::mouse_left_click, 40.1f, 10));
  dr::remove_peaks_proc(right());
  // An empty list is not kept as a pattern without points; its column is given back.
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.nb_selected_points, 0);
  // The greyed bit is tested alone, so other bits in the item's state do not matter.
  for (int cmd : {112, 415, 416, 417}) EXPECT_EQ(vx::menu_state(cmd) & kit::rw::item_greyed, kit::rw::item_greyed) << cmd;
}

TEST_F(editing, TheRemoveModeEditsTheListShownNotPatternTwo) {
  auto& p = vexmira_params;
  // Pattern 2 is ordinary data here and also has a point at X = 20, its 21st. If the mode took
  // pattern 2 for the list, that point would be lost.
  load(2, ramp(101, 0, 1), ramp(101, 5, 10));
  peaks(3, {20, 50});
  dr::remove_peaks_proc(at(kit::rw::mouse_left_click, 20, 10));
  dr::remove_peaks_proc(right());
  EXPECT_EQ(p.nombre_de_points(2), 101);
  EXPECT_FLOAT_EQ(p.X(21, 2), 20);
  EXPECT_EQ(p.nombre_de_points(3), 1);
  EXPECT_FLOAT_EQ(p.X(1, 3), 50);
  EXPECT_EQ(p.nb_patterns, 3);
}

// ---------------------------------------------------------- identification

class identification : public plot_modes {
 protected:
  // Sets up what the identification needs besides patterns: room for 50 reflections and the text
  // of a propagation vector for phase 2, which the information line prints for a satellite.
  void SetUp() override {
    plot_modes::SetUp();
    auto& p = vexmira_params;
    p.H_ref.allocate(50);
    p.vecteur_k(2, 2) = "[ k2 = (1/2 0 0)]";
  }
  // A refinement profile: observed and calculated over 10..60, the
  // reflections (x, phase, wave, kvec, label) as pattern 4.
  struct refl {
    float x;
    int phase, wave, kvec;
    const char* label;
  };
  // Reflection j describes point j of pattern 4, so the two must be filled in the same order. The
  // three curves before it are there because the profile layout expects the reflections fourth.
  static void profile(const std::vector<refl>& list) {
    auto& p = vexmira_params;
    load(1, ramp(501, 10, 0.1f), ramp(501, 100, 1));
    load(2, ramp(501, 10, 0.1f), ramp(501, 90, 1));
    load(3, ramp(501, 10, 0.1f), ramp(501, 0, 0));
    std::vector<float> xs, ys;
    for (const refl& r : list) xs.push_back(r.x), ys.push_back(20);
    load(4, xs, ys);
    for (std::size_t j = 0; j < list.size(); ++j) {
      auto& h = p.H_ref(static_cast<int>(j) + 1);
      ref::phase_number(h) = list[j].phase;
      ref::wave_id(h) = list[j].wave;
      ref::kvec_number(h) = list[j].kvec;
      h.label = list[j].label;
    }
    p.fmt_prf = p.profile_plot = 1;
    p.PRF_attern_features(4) = {16711680, 6, 2.0f, 0, 1};
    p.current_pattern = 1;
    dr::dessin();
  }
  static std::vector<std::string> info() { return lines(vexmira_params.info_reflexions_window); }
  // Identification has no mode of its own. It is what the zoom procedure does with a plain left
  // click, so the clicks go through it.
  void click(float x, float y) { dr::mouse_zoom(at(kit::rw::mouse_left_click, x, y)); }
};

TEST_F(identification, AClickOnBraggTicksListsEachOneAndSelectsThem) {
  auto& p = vexmira_params;
  // Two reflections of different phases lie 0.05 apart and both are within reach of the click at
  // 30.02, while the one at 20 is not.
  profile({{20, 1, 1, 0, "(  1  0  0)"}, {30, 1, 1, 0, "(  1  1  0)"}, {30.05f, 2, 2, 2, "(  2  0  0)"}});
  vexmira_test::put(dir / "multi.cif", "data_a\n");
  // Opens a file on unit 1 beforehand, as the readers do, to find out whether the click closes a
  // unit it did not open.
  ASSERT_TRUE(unit_open(1, (dir / "multi.cif").string(), unit_mode::read));
  s.pick_popup(0);
  click(30.02f, 20);
  ASSERT_EQ(info().size(), 2u) << testing::PrintToString(info());
  // The line gives the reflection's number, position, indices, phase, vector if there is one, and
  // the last number its wave. Reflection 2 has no vector and just leaves a gap.
  EXPECT_EQ(info()[0], "      2      30.0000   (  1  1  0)  1      1");
  EXPECT_EQ(info()[1], "      3      30.0500   (  2  0  0)  2    [ k2 = (1/2 0 0)]  2");
  ASSERT_EQ(s.popups().size(), 1u);
  // The popup offers the same texts without the leading blanks.
  EXPECT_EQ(s.popups()[0], (std::vector<std::string>{"2      30.0000   (  1  1  0)  1      1",
                                                     "3      30.0500   (  2  0  0)  2    [ k2 = (1/2 0 0)]  2"}));
  EXPECT_EQ(dr::popup_item_count, 2);
  // The selection is an extra pattern behind the last one, with one point for each reflection
  // found.
  EXPECT_EQ(p.nombre_de_points(5), 2);
  EXPECT_EQ(p.data_file_features(5).name.view().substr(0, 15), "selected_(hkl) ");
  EXPECT_EQ(p.pattern_features(5), (vx::plot_features{255, 6, 2.0f, 0, 0}));
  EXPECT_EQ(p.redraw_pattern, 5);
  EXPECT_EQ(p.extra_pattern, 1);
  EXPECT_EQ(p.wavelength_known, 1);   // 2theta data: the selection takes the last pattern's wavelength
  EXPECT_EQ(p.longueur_d_onde(5), p.longueur_d_onde(4));
  // Away from every reflection: no line, no menu, an empty selection.
  click(45, 20);
  // The window keeps its lines from the earlier click, so 2 means that nothing was added.
  EXPECT_EQ(info().size(), 2u);
  EXPECT_EQ(s.popups().size(), 1u);
  EXPECT_EQ(p.nombre_de_points(5), 0);
  // A multi-pattern file the readers keep open on unit 1 stays open.
  EXPECT_TRUE(unit_connected(1));
  // Browsing goes on after a click: from the empty selection previous finds
  // nothing below it and takes the first reflection.
  dr::affichage_reflexion_precedente();
  EXPECT_FLOAT_EQ(p.X(1, 5), 20);
  unit_close(1);
}

TEST_F(identification, OszPeaksGetTheirTchWidths) {
  auto& p = vexmira_params;
  load(1, ramp(101, 10, 0.1f), ramp(101, 100, 1));
  // Empty patterns fill places 2 to 4, since in this layout the peaks are expected as pattern 5.
  for (int n = 2; n <= 4; ++n) load(n, {}, {});
  load(5, {12, 14, 16}, {50, 50, 50});
  dr::osz_plot = 1;
  p.Profile_parameter.allocate(3);
  // The three values are intensity, full width and mixing factor. The peaks are a pure Gaussian, a
  // pure Lorentzian and one of zero width.
  p.Profile_parameter(1) = {1000, 0.1f, 0};
  p.Profile_parameter(2) = {2000, 0.1f, 1};
  p.Profile_parameter(3) = {3000, 0.0f, 0.5f};
  dr::dessin();
  s.pick_popup(0).pick_popup(0).pick_popup(0);
  click(12, 50);
  click(14, 50);
  click(16, 50);
  const auto l = lines(p.info_osz_window);
  ASSERT_EQ(l.size(), 3u) << testing::PrintToString(l);
  // After width and mixing come the Gaussian and Lorentzian widths, their integral breadths and
  // the total breadth. A Gaussian of width 0.1 has the breadth 0.1 * 0.5 * sqrt(pi / ln 2) =
  // 0.1064.
  EXPECT_EQ(l[0], "      1    12.0000      1000.00  0.1000  0.0000  0.1000  0.0000  0.1064  0.0000  0.1064");
  // For a Lorentzian the breadth is 0.1 * pi / 2 = 0.1571, and the Gaussian share is 0.
  EXPECT_EQ(l[1], "      2    14.0000      2000.00  0.1000  1.0000  0.0000  0.1000  0.0000  0.1571  0.1571");
  // A width of zero cannot be split into two parts, so asterisks stand for the result and the line
  // ends early.
  EXPECT_EQ(l[2], "      3    16.0000      3000.00  0.0000  0.5000  ******  ******");
}

TEST_F(identification, AMicrostructurePointBringsItsHarmonicFamily) {
  auto& p = vexmira_params;
  load(1, {1, 2, 3, 4}, {10, 20, 30, 40});
  const char* labels[] = {"(  1  0  0)", "(  2  0  0)", "(  3  0  0)", "(  4  0  0)"};
  // All four are multiples of (1 0 0), so every point belongs to the family of whichever one is
  // clicked.
  for (int i = 1; i <= 4; ++i) p.H_ref(i).label = labels[i - 1];
  dr::microstructure_plot = 1;
  p.mic_hkl = 1;
  p.current_pattern = 1;
  p.nb_patterns_shown = 1;
  p.MIC_pattern_features(1) = {32768, 3, 1.5f, 1, 1};
  dr::dessin();
  p.nb_patterns_shown = 1;
  s.pick_popup(0);
  click(2, 900);   // only X counts
  const auto l = info();
  ASSERT_EQ(l.size(), 5u) << testing::PrintToString(l);
  auto row = [](int i, float x, float y, const char* t) {
    return vexmira_test::fmt(" %6d %12.4f %12.4f     %-64s", i, x, y, t);
  };
  // The clicked point comes first and has no remark, so its line ends without the padding that the
  // others carry in front of theirs.
  EXPECT_EQ(l[0], std::string(trim_right(row(2, 2, 20, labels[1]))));
  // Multiples of the clicked reflection come next: (4 0 0) is twice (2 0 0).
  EXPECT_EQ(l[1], row(4, 4, 40, labels[3]) + "      << n = 2");
  // Then the fundamental (1 0 0) is found and its family listed from the highest down. (4 0 0)
  // appears a second time here, now as four times the fundamental.
  EXPECT_EQ(l[2], row(4, 4, 40, labels[3]) + "      << 1/n = 4");   // the last point is examined too
  EXPECT_EQ(l[3], row(3, 3, 30, labels[2]) + "      << 1/n = 3");
  EXPECT_EQ(l[4], row(1, 1, 10, labels[0]) + "      << 1/n = 2");
  EXPECT_EQ(s.popups()[0].size(), 1u);
  // The selection has a point for each line, the repeated one included: 1 + 1 + 3 = 5.
  EXPECT_EQ(p.nombre_de_points(2), 5);
  EXPECT_EQ(p.MIC_pattern_features(2).colour, 255);
  // A fifth harmonic of the fundamental is listed too.
  load(1, {1, 2, 3, 4, 5}, {10, 20, 30, 40, 50});
  p.H_ref(5).label = "(  5  0  0)";
  // The first click left its selection as pattern 2, and load() does not lower the count, so both
  // counts are put back by hand.
  p.nb_patterns = 1, p.nb_patterns_shown = 1;
  s.pick_popup(0);
  click(2, 900);
  // The five earlier lines stay. The new click adds its own line at index 5, n = 2 at index 6, and
  // the fifth harmonic as the first of the descending family at index 7.
  EXPECT_EQ(info()[7], row(5, 5, 50, "(  5  0  0)") + "      << 1/n = 5");
}

TEST_F(identification, SingleCrystalAndReflectionListLinesByCase) {
  auto& p = vexmira_params;
  // B: F2calc against F2obs, both axes tested; C: intensity against
  // sin(theta)/lambda, only X; F: the points of a plot file's comment list.
  load(1, {10, 20, 20}, {100, 200, 900});
  // Points 2 and 3 share X = 20 but differ in height, 200 against 900. That tells a test on both
  // axes from a test on X alone.
  load(2, {10, 20, 20}, {110, 210, 910});
  for (int i = 1; i <= 3; ++i) p.H_ref(i).label = i == 1 ? "(  1  0  0)" : i == 2 ? "(  0  2  0)" : "(  0  0  2)";
  ref::phase_number(p.H_ref(2)) = 1;
  p.single_crystal_prf = p.fmt_prf = 1;
  p.plot_f2 = 1;
  dr::dessin();
  s.pick_popup(0);
  // In the F2 plot the height counts, so only the point at 200 is taken.
  click(20, 200);
  ASSERT_EQ(info().size(), 1u) << testing::PrintToString(info());
  EXPECT_EQ(info()[0], "      2      20.0000     200.0000   (  0  2  0)  1");
  EXPECT_EQ(p.PRF_attern_features(3), (vx::plot_features{255, 5, p.PRF_attern_features(1).size, 0, 0}));
  p.plot_f2 = 0, p.plot_i_sinthl = 1;
  dr::dessin();
  s.pick_popup(0);
  // The height of 500 is near neither point. Both are found by X, and each line now gives the
  // values of both patterns.
  click(20, 500);
  ASSERT_EQ(info().size(), 3u) << testing::PrintToString(info());
  EXPECT_EQ(info()[1], "      2      20.0000     200.0000     210.0000   (  0  2  0)  1");
  EXPECT_EQ(info()[2], "      3      20.0000     900.0000     910.0000   (  0  0  2)  0");
  EXPECT_EQ(p.nombre_de_points(3), 2);
  // F: a comment list of pattern 2 from a plot file.
  p.single_crystal_prf = p.fmt_prf = p.plot_i_sinthl = 0;
  // Drops the selection left by the click before, so the next one becomes pattern 3 again.
  p.nb_patterns = 2;
  dr::plot_file_reflexion_list = 1;
  // The comments belong to pattern 2, so the click is compared with its points, and X = 10 finds
  // the first.
  dr::reflexion_list_pattern = 2;
  p.H_ref(1).label = "  first comment";
  dr::dessin();
  s.pick_popup(0);
  click(10, 110);
  EXPECT_EQ(info().back(), "      1      10.0000   first comment");
  EXPECT_EQ(p.data_file_features(3).name.view().substr(0, 15), "selected_point ");
  EXPECT_EQ(p.pattern_features(3).colour, 16711680);   // pattern 2 is red: the selection blue
}

// ----------------------------------------------------------------- browsing

TEST_F(identification, NextAndPreviousWalkTheReflectionsInsideTheWindow) {
  auto& p = vexmira_params;
  profile({{12, 1, 1, 0, "(  1  0  0)"}, {20, 1, 1, 0, "(  1  1  0)"}, {20, 2, 1, 0, "(  1  0  1)"},
           {20, 1, 2, 0, "(  1  1  0)"}, {30, 1, 1, 0, "(  1  1  1)"}, {58, 1, 1, 0, "(  3  3  3)"}});
  // The table walks to the right end and back. Three reflections share X = 20; one step takes them
  // together, so the line count goes from 1 to 4 and on the way back from 7 to 10.
  struct step {
    bool next;
    float marker;
    std::size_t lines;   // information lines so far
  } steps[] = {{true, 12, 1},  {true, 20, 4},  {true, 30, 5},  {true, 58, 6},
               {true, 58, 6},  // at the end: the last, no line
               {false, 30, 7}, {false, 20, 10}, {false, 12, 11}, {false, 12, 11}};
  for (const step& st : steps) {
    if (st.next) dr::affichage_reflexion_suivante();
    else dr::affichage_reflexion_precedente();
    EXPECT_FLOAT_EQ(p.X(1, 5), st.marker) << st.next;
    EXPECT_EQ(info().size(), st.lines) << st.marker;
    // However many reflections share the place, the marker is a single point.
    EXPECT_EQ(p.nombre_de_points(5), 1);
  }
  EXPECT_EQ(p.single_pattern_redraw, 1);
  EXPECT_EQ(p.data_file_features(5).name.view().substr(0, 15), "selected_(hkl) ");
  EXPECT_EQ(info()[1], "      2      20.0000   (  1  1  0)  1");
  // Zoomed to 18..35: from 20, previous leaves the window for the first
  // reflection without a line; from 30, next goes to the last one.
  p.plot_x_min = 18, p.plot_x_max = 35, p.keep_plot_limits = 1;
  dr::dessin();
  // The marker's X is the only memory of where the walk stands, so a test can put it anywhere by
  // writing this value.
  p.X(1, 5) = 20;
  const std::size_t before = info().size();
  dr::affichage_reflexion_precedente();
  EXPECT_FLOAT_EQ(p.X(1, 5), 12);
  EXPECT_EQ(info().size(), before);
  p.X(1, 5) = 30;
  dr::affichage_reflexion_suivante();
  EXPECT_FLOAT_EQ(p.X(1, 5), 58);
  // In d-spacing (reflections by decreasing d) next goes towards smaller d.
  p.keep_plot_limits = 0;
  // The same kind of list in falling order, as d-spacings come. The next place in the list then
  // has the smaller X: from 30, next gives 20 and previous 58.
  profile({{58, 1, 1, 0, "(  1  0  0)"}, {30, 1, 1, 0, "(  1  1  0)"}, {20, 1, 1, 0, "(  1  1  1)"},
           {12, 1, 1, 0, "(  2  0  0)"}});
  p.x_space = 3;
  p.X(1, 5) = 30;
  dr::affichage_reflexion_suivante();
  EXPECT_FLOAT_EQ(p.X(1, 5), 20);
  p.X(1, 5) = 30;
  dr::affichage_reflexion_precedente();
  EXPECT_FLOAT_EQ(p.X(1, 5), 58);
}

TEST_F(identification, BrowsingOszPeaksWritesTheirWidthsLine) {
  auto& p = vexmira_params;
  load(1, ramp(101, 10, 0.1f), ramp(101, 100, 1));
  for (int n = 2; n <= 4; ++n) load(n, {}, {});
  load(5, {12, 14}, {50, 50});
  dr::osz_plot = 1;
  p.Profile_parameter.allocate(2);
  p.Profile_parameter(1) = {1000, 0.1f, 0.25f};
  p.Profile_parameter(2) = {2000, 0.2f, 0.5f};
  // The marker takes its symbol and size from the features of the peaks, pattern 5, but not its
  // colour.
  p.OSZ_attern_features(5) = {16711680, 7, 2.5f, 0, 1};
  dr::dessin();
  dr::affichage_reflexion_suivante();
  dr::affichage_reflexion_suivante();
  // Browsing writes the first five values alone; the split into widths and breadths is added by a
  // click.
  EXPECT_EQ(lines(p.info_osz_window),
            (std::vector<std::string>{"      1    12.0000      1000.00  0.1000  0.2500",
                                      "      2    14.0000      2000.00  0.2000  0.5000"}));
  EXPECT_FLOAT_EQ(p.X(1, 6), 14);
  EXPECT_EQ(p.pattern_features(6).marker, 7);
  EXPECT_FLOAT_EQ(p.pattern_features(6).size, 2.5f);
  EXPECT_EQ(p.pattern_features(6).colour, 255);
}

TEST_F(identification, BrowsingPassesOverExcludedReflectionsAndWritesTheCifValues) {
  auto& p = vexmira_params;
  profile({{12, 1, 1, 0, "(  1  0  0)"}, {20, 1, 1, 0, "(  1  1  0)"}, {30, 1, 1, 0, "(  1  1  1)"}});
  p.angle_min_zone_exclue.allocate(1), p.angle_max_zone_exclue.allocate(1);
  // The region from 18 to 22 covers the middle reflection at 20 and none of the others.
  p.angle_min_zone_exclue(1) = 18, p.angle_max_zone_exclue(1) = 22;
  p.nb_excluded_regions = 1;
  dr::show_excluded_regions = 0;
  p.X(1, 5) = 12, p.nombre_de_points(5) = 1;
  dr::affichage_reflexion_suivante();
  EXPECT_FLOAT_EQ(p.X(1, 5), 30);   // 20 lies in the excluded region
  // When the excluded regions are shown on the plot, their reflections can be visited again, so
  // the same step from 12 now stops at 20.
  dr::show_excluded_regions = 1;
  p.X(1, 5) = 12;
  // A powder CIF profile: the F2 values follow the line.
  p.fmt_prf = 0, p.fmt_cif = 1;
  // Entries 1 to 3 of the reflection's values are printed with five decimals after the usual line,
  // in this order.
  p.H_ref(2).r[1] = 1.5f, p.H_ref(2).r[2] = 2.25f, p.H_ref(2).r[3] = -0.5f;
  dr::affichage_reflexion_suivante();
  EXPECT_FLOAT_EQ(p.X(1, 5), 20);
  EXPECT_EQ(info().back(), "      2      20.0000   (  1  1  0)  1       1.50000   2.25000  -0.50000");
}

TEST_F(identification, NothingToBrowseDoesNothing) {
  auto& p = vexmira_params;
  // A plain pattern without any reflections. The step must open no window and make no marker,
  // though it still sets the flag for a single-pattern redraw.
  load(1, {1, 2}, {1, 2});
  dr::dessin();
  dr::affichage_reflexion_suivante();
  EXPECT_EQ(p.nombre_de_points(2), 0);
  EXPECT_EQ(p.info_reflexions_window, 0);
  EXPECT_EQ(p.single_pattern_redraw, 1);
}

}  // namespace
