// File > Open pattern file with the format dialog's SOCABIM and PANALYTICAL
// choices on measured files (../shared/data/realfiles), against xylib's
// reading of the same measurements: UXD, XRDML, and the CSV export of the
// XRDML measurement against xylib's XRDML.
#include <cmath>

#include <xylib/xylib.h>

#include "plotter/orbst_main.h"
#include "vexmira2006_test_util.h"
#include "library/patterns/tests/shared_data.h"

namespace {

using namespace vexmira2006_test;
using kit::model::script;
auto& g = orbst_param_global;

struct columns {
  std::vector<double> x, y;
};
columns xylib_read(const std::string& path) {
  columns c;
  void* ds = xylib_load_file(path.c_str(), nullptr, nullptr);
  if (ds == nullptr) return c;
  void* b = xylib_get_block(ds, 0);
  const int n = b != nullptr ? xylib_count_rows(b, 2) : 0;
  for (int i = 1; i <= n; ++i) {
    c.x.push_back(xylib_get_data(b, 1, i - 1));
    c.y.push_back(xylib_get_data(b, 2, i - 1));
  }
  xylib_free_dataset(ds);
  return c;
}

std::string realfile(const std::string& name) {
  return shared_data::realfile(name);
}

class xylib_files : public plotter_test {};

TEST_F(xylib_files, measured_files_load_as_xylib_reads_them) {
  SHARED_DATA_OR_SKIP("realfiles");
  struct file_case {
    std::string file;      // opened by the plotter
    int radio;             // dialog 104
    std::string word;      // the format label stored
    std::string oracle;    // read by xylib
    double dx;             // X agreement
  };
  const file_case cases[] = {
      // The UXD lists its angles rounded to two or three decimals; the reader takes
      // the start and the step of its header.
      {"BT86_.UXD", 1009, "SOCABIM", "BT86_.UXD", 6e-3},
      {"7059.xrdml", 1012, "PANALYTICAL", "7059.xrdml", 1e-4},
      {"7059.csv", 1012, "PANALYTICAL", "7059.xrdml", 1e-4},
      {"La2O3junio3.xrdml", 1012, "PANALYTICAL", "La2O3junio3.xrdml", 1e-4},
  };
  for (const file_case& c : cases) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(fs::exists(realfile(c.file))) << "the measured files are missing: " << realfile(c.file)
                                              << " (../shared beside the project)";
    const columns want = xylib_read(realfile(c.oracle));
    ASSERT_GT(want.x.size(), 10u) << "xylib did not read " << c.oracle;
    script s;
    open_window();
    init_val();
    set_mode_none();
    // The chooser makes the data folder current: the recent list must still
    // go to the test's folder, never beside the measured files.
    g.start_directory = dir.path();
    s.command(40014).pick_files({realfile(c.file)}).radio(104, c.radio).button(104, 1).then([&] {
      ASSERT_EQ(g.number_of_profiles, 1);
      const typebas& b = g.bas[0];
      EXPECT_EQ(g.add[0].format_label.trimmed(), c.word);
      ASSERT_EQ(static_cast<std::size_t>(b.npts), want.x.size());
      // Counts or counts per second: one factor for every point.
      double factor = 0;
      for (std::size_t i = 0; i < want.x.size(); ++i) {
        EXPECT_NEAR(b.x[i], want.x[i], c.dx + 1e-6 * std::fabs(want.x[i])) << i;
        if (factor == 0 && want.y[i] > 0) factor = b.y[i] / want.y[i];
        EXPECT_NEAR(b.y[i], factor * want.y[i], 1e-5 * std::fabs(factor * want.y[i]) + 1e-3) << i;
      }
      EXPECT_GT(factor, 0);
      EXPECT_EQ(g.current_xspace.trimmed(), "2theta");
    });
    s.command(40005).answer(1, "Are you sure?");
    EXPECT_EQ(message_loop(), 0);
    EXPECT_TRUE(s.done());
    EXPECT_FALSE(fs::exists(realfile("vexmira.mlf")));
    EXPECT_TRUE(fs::exists(dir / "vexmira.mlf"));
  }
}

}  // namespace
