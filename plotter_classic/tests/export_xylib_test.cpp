// The pattern data files read by xylib: the X,Y file and the multicolumn
// file by its text reader, the counts of the INSTRM_0 file (from its range
// line on) by its reader of start, step, stop files.
#include <gtest/gtest.h>
#include <xylib/xylib.h>

#include <cmath>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/export/export.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace ex = vexmira::exports;
using vexmira::vexmira_params;
namespace fs = std::filesystem;

namespace {

struct table {
  int rows = 0, columns = 0;
  std::vector<std::vector<double>> c;   // by column
};
table xylib_read(const std::string& path, const char* format) {
  table t;
  void* ds = xylib_load_file(path.c_str(), format, nullptr);
  if (!ds) return t;
  void* b = xylib_get_block(ds, 0);
  t.columns = b ? xylib_count_columns(b) : 0;
  t.rows = b ? xylib_count_rows(b, t.columns >= 2 ? 2 : 1) : 0;   // a step column has no count of its own
  for (int k = 1; k <= t.columns; ++k) {
    t.c.emplace_back();
    for (int i = 0; i < t.rows; ++i) t.c.back().push_back(xylib_get_data(b, k, i));
  }
  xylib_free_dataset(ds);
  return t;
}

class export_xylib : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vexmira_test::small_store(3, 500, 3);
    auto& p = vexmira_params;
    p.vexmira_data_file.allocate(15);
    for (int n = 1; n <= 2; ++n) {
      const int count = n == 1 ? 200 : 120;
      for (int i = 1; i <= count; ++i) {
        p.X(i, n) = 5.0f + 0.02f * static_cast<float>(i - 1);
        p.Y(i, n) = n == 1 ? 1000.0f + 900.0f * std::sin(0.05f * static_cast<float>(i)) : -0.5f + 0.001f * i;
      }
      p.nombre_de_points(n) = count;
      p.trace_pattern(n) = 1;
      p.data_file_features(n).name = "p" + std::to_string(n) + ".dat";
      p.data_file_features(n).path = (dir / p.data_file_features(n).name.str()).string();
    }
    p.nb_patterns = 2;
    p.current_pattern = 1;
    p.mean_counters = 1;
  }
};

TEST_F(export_xylib, TheWrittenFilesReadInXylib) {
  auto& p = vexmira_params;
  // X,Y of each pattern: the counts and the derivative-like curve.
  for (int n = 1; n <= 2; ++n) {
    p.current_pattern = n;
    p.plot_file_name = p.data_file_features(n).path;
    p.xout_min = 5.1f, p.xout_max = 8.0f;
    ex::save_as_xy_file("CMD");
    const table t = xylib_read((dir / ("p" + std::to_string(n) + "_dat.XY")).string(), "text");
    ASSERT_EQ(t.columns, 2) << n;
    const int first = 6, last = std::min(p.nombre_de_points(n), 151);   // 5.1 to 8.0
    ASSERT_EQ(t.rows, last - first + 1) << n;
    for (int i = first; i <= last; ++i) {
      EXPECT_NEAR(t.c[0][static_cast<std::size_t>(i - first)], p.X(i, n), 5e-5);
      EXPECT_NEAR(t.c[1][static_cast<std::size_t>(i - first)], p.Y(i, n), n == 1 ? 0.5 : 5e-7) << i;
    }
  }
  // INSTRM_0 of pattern 1: start, step and the counts.
  p.current_pattern = 1;
  p.plot_file_name = p.data_file_features(1).path;
  p.xout_min = 5.0f, p.xout_max = 8.98f, p.xout_step = 0.04f;
  ex::save_as_instrm_0_file("CMD");
  std::string body;
  for (const auto& l : vexmira_test::lines_of(vexmira_test::read_all(dir / "p1_INSTRM0.dat")))
    if (!l.empty() && l[0] != '!') body += l + "\n";
  vexmira_test::put(dir / "p1.rit", body);
  const table r = xylib_read((dir / "p1.rit").string(), "dbws");
  // xylib takes the range line in 8-column fields (3F8.2): the start reads,
  // the step in our wider fields does not, so only the counts are compared.
  ASSERT_EQ(r.rows, 100);
  EXPECT_NEAR(r.c[0][0], 5.0, 1e-6);
  // at the grid's own points the spline gives the data (whole counts)
  for (int k = 0; k < 100; k += 2) EXPECT_NEAR(r.c[1][static_cast<std::size_t>(k)], p.Y(2 * k + 1, 1), 0.51) << k;
  // The multicolumn file: four columns, the shorter pattern filled.
  p.axis_x_origin = 0, p.axis_x_end = 100;
  p.nb_patterns_shown = 2;
  s.button(kit::rw::first_dialog_id, 1).pick_file((dir / "both.xyn").string()).answer(1);
  ex::save_as_multi_file();
  const table m = xylib_read((dir / "both.xyn").string(), "text");
  ASSERT_EQ(m.columns, 4);
  ASSERT_EQ(m.rows, 200);
  EXPECT_NEAR(m.c[2][119], p.X(120, 2), 5e-5);
  EXPECT_EQ(m.c[2][120], 0.0);   // the filler, which readers take as 0
  EXPECT_NEAR(m.c[3][10], p.Y(11, 2), 5e-6);
  EXPECT_TRUE(s.done());
}

// The point-list files: the peak file (.APS with its header) and the
// background points (.BGR) read as columns by xylib's text reader.
TEST_F(export_xylib, ThePointListFilesReadInXylib) {
  auto& p = vexmira_params;
  p.peaks_searched = 1;
  p.position_pic.allocate(3), p.intensite_pic.allocate(3), p.background_pic.allocate(3);
  const float pos[3] = {28.443f, 47.302f, 56.121f}, in[3] = {5812.5f, 3921.25f, 2250.0f}, bg[3] = {210.5f, 160.0f, 140.75f};
  for (int k = 1; k <= 3; ++k) p.position_pic(k) = pos[k - 1], p.intensite_pic(k) = in[k - 1], p.background_pic(k) = bg[k - 1];
  // the list is the slot after the patterns
  p.nb_patterns = 3, p.calc_pattern_flag = 0, p.nombre_de_points(3) = 3;
  s.pick_file((dir / "peaks").string());
  ex::save_peak_search_results();
  const table a = xylib_read((dir / "peaks.aps").string(), "text");
  ASSERT_EQ(a.columns, 3);
  ASSERT_EQ(a.rows, 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a.c[0][static_cast<std::size_t>(k)], pos[k], 1e-5);
    EXPECT_NEAR(a.c[1][static_cast<std::size_t>(k)], in[k], 1e-5);
    EXPECT_NEAR(a.c[2][static_cast<std::size_t>(k)], bg[k], 1e-5);
  }
  for (int i = 1; i <= 3; ++i) p.X(i, 3) = 5.0f + 2.0f * static_cast<float>(i), p.Y(i, 3) = 100.0f - static_cast<float>(i);
  p.nb_background_points = 3;
  s.answer(1, "Save background points ?").pick_file((dir / "bg").string()).answer(1, "has been created").answer(2, "Edit");
  ex::save_background_points();
  const table b = xylib_read((dir / "bg.BGR").string(), "text");
  ASSERT_EQ(b.columns, 2);
  ASSERT_EQ(b.rows, 3);
  EXPECT_NEAR(b.c[0][1], 9.0, 1e-6);
  EXPECT_NEAR(b.c[1][2], 97.0, 1e-6);
  EXPECT_TRUE(s.done());
}

}  // namespace
