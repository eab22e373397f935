// The free-format reader against two independent readers of the same files:
// xylib's plain-text reader and the library's read_pattern_one. The measured
// X Y files (CR LF, lone CR, with sigmas): the same count of points, the same
// X and Y in single precision, the sigmas of the third column.
#include <gtest/gtest.h>
#include <xylib/xylib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "library/patterns/tests/shared_data.h"
#include "patterns/diffraction_patterns_mod.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::vexmira_params;

namespace {

struct columns {
  std::vector<double> x, y, s;
};

columns xylib_read(const std::string& path, const char* format = "text") {
  columns c;
  void* ds = xylib_load_file(path.c_str(), format, nullptr);
  if (!ds) return c;
  void* b = xylib_get_block(ds, 0);
  const int n = b ? xylib_count_rows(b, 2) : 0;
  const int k = b ? xylib_count_columns(b) : 0;
  for (int i = 0; i < n; ++i) {
    c.x.push_back(xylib_get_data(b, 1, i));
    c.y.push_back(xylib_get_data(b, 2, i));
    if (k >= 3) c.s.push_back(xylib_get_data(b, 3, i));
  }
  xylib_free_dataset(ds);
  return c;
}

class free_format_xylib : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vexmira_test::small_store(2, 50000, 1);
  }
  void TearDown() override {
    vx::readers::close_unit(1);
    folder_fixture::TearDown();
  }
};

TEST_F(free_format_xylib, MeasuredFilesAsXylibAndTheLibraryReadThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  struct measured {
    const char* file;
    int columns;
  };
  for (const measured& f : {measured{"x3lactos.xye", 3}, measured{"pesa.txt", 2}, measured{"with_sigma.txt", 3}}) {
    SCOPED_TRACE(f.file);
    const std::string path = shared_data::realfile(f.file);
    const columns ref = xylib_read(path);
    ASSERT_FALSE(ref.x.empty()) << "xylib cannot read " << path;
    ASSERT_EQ(vexmira_test::read_free_format(path), 1);
    const auto& p = vexmira_params;
    const int n = p.nombre_de_points(1);
    ASSERT_EQ(n, static_cast<int>(ref.x.size()));
    diffraction_pattern lib;
    read_pattern_one(path, lib, "XYSIGMA");
    ASSERT_FALSE(diffpatt_error) << diffpatt_message.trimmed();
    ASSERT_EQ(lib.npts, n);
    if (f.columns == 3) ASSERT_EQ(ref.s.size(), ref.x.size());
    for (int i = 1; i <= n; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      ASSERT_EQ(p.X(i, 1), static_cast<float>(ref.x[u])) << "X of point " << i;
      ASSERT_EQ(p.Y(i, 1), static_cast<float>(ref.y[u])) << "Y of point " << i;
      ASSERT_EQ(p.X(i, 1), static_cast<float>(lib.x[u])) << "X of point " << i;
      // The library's XYSIGMA reader raises an intensity below 1.0E-6 to 1.0E-6.
      ASSERT_EQ(std::max(p.Y(i, 1), 1.0e-6f), static_cast<float>(lib.y[u])) << "Y of point " << i;
      if (f.columns == 3 && ref.s[u] > 1.0e-5) {
        ASSERT_EQ(p.sigY(i, 1), static_cast<float>(ref.s[u])) << "sigma of point " << i;
      }
    }
  }
}

// The instrument-code and vendor readers through the dispatcher against
// xylib's readers of the same formats: the same points, Y in single
// precision, X within the rounding of start + (i - 1) step.
TEST_F(free_format_xylib, InstrumentAndVendorFilesAsXylibReadsThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  struct measured {
    const char* file;
    int format;
    const char* xylib_format;
  };
  auto& p = vexmira_params;
  p.command_line_loading = 1;
  p.sigma_arrays_on = 0;
  for (const measured& f : {measured{"PSI_DMC.dat", 8, "riet7"}, measured{"7059.udf", 13, "philips_udf"},
                            measured{"La2O3junio3.udf", 13, "philips_udf"}, measured{"empyrean.xrdml", 13, "xrdml"},
                            measured{"7059.xrdml", 13, "xrdml"}, measured{"La2O3junio3.xrdml", 13, "xrdml"}}) {
    SCOPED_TRACE(f.file);
    const std::string path = shared_data::realfile(f.file);
    const columns ref = xylib_read(path, f.xylib_format);
    ASSERT_FALSE(ref.x.empty()) << "xylib cannot read " << path;
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_name = path;
    p.data_file_format = f.format;
    vx::readers::lecture_fichier();
    ASSERT_EQ(p.read_ok, 1);
    const int n = p.nombre_de_points(1);
    ASSERT_EQ(n, static_cast<int>(ref.x.size()));
    for (int i = 1; i <= n; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      ASSERT_NEAR(p.X(i, 1), ref.x[u], 2e-4 + 1e-6 * std::fabs(ref.x[u])) << "X of point " << i;
      ASSERT_EQ(p.Y(i, 1), static_cast<float>(ref.y[u])) << "Y of point " << i;
      if (!ref.s.empty() && ref.s[u] > 1.0e-5) ASSERT_EQ(p.sigY(i, 1), static_cast<float>(ref.s[u])) << "sigma " << i;
    }
  }
}

// The 11-BM FXYE files (comment lines before their BANK line, binning CONS)
// as xylib's text reader gives their columns: X in centidegrees (divided by
// 100 here), Y and sigma equal in REAL*4. 11BM_NAC.fxye holds one line more
// than its NCHAN: the bank ends at NCHAN.
TEST_F(free_format_xylib, GsasFxyeFilesAsXylibReadsThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  vx::deallocate_arrays();
  vexmira_test::small_store(2, 60000, 1);
  p.command_line_loading = 1;
  p.sigma_arrays_on = 0;
  p.gsas_kind = 1;
  for (auto [name, nchan] : {std::pair{"11bmb_6231.fxye", 49497}, {"11BM_NAC.fxye", 59497}}) {
    SCOPED_TRACE(name);
    const std::string path = shared_data::realfile(name);
    const columns ref = xylib_read(path);
    ASSERT_GE(static_cast<int>(ref.x.size()), nchan) << "xylib cannot read " << path;
    ASSERT_EQ(ref.s.size(), ref.x.size());
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_name = path;
    p.data_file_format = 11;
    vx::readers::lecture_fichier();
    ASSERT_EQ(p.read_ok, 1);
    ASSERT_EQ(p.nombre_de_points(1), nchan);
    for (int i = 1; i <= nchan; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      ASSERT_FLOAT_EQ(p.X(i, 1), static_cast<float>(static_cast<float>(ref.x[u]) / 100.0f)) << "X of point " << i;
      ASSERT_EQ(p.Y(i, 1), static_cast<float>(ref.y[u])) << "Y of point " << i;
      ASSERT_EQ(p.sigY(i, 1), static_cast<float>(ref.s[u])) << "sigma of point " << i;
    }
  }
}

// XRDML files of the newer layout hold their scan in <counts>: read as the
// library reads them (xylib does not read them), the same points and counts.
TEST_F(free_format_xylib, XrdmlCountsListsAsTheLibraryReadsThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  auto& p = vexmira_params;
  p.command_line_loading = 1;
  for (const char* file : {"LA_P37cd_Thermo_25C.xrdml", "m54313_om2th_10.xrdml"}) {
    SCOPED_TRACE(file);
    const std::string path = shared_data::realfile(file);
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_file_name = path;
    p.data_file_format = 13;
    vx::readers::lecture_fichier();
    ASSERT_EQ(p.read_ok, 1);
    diffraction_pattern lib;
    read_pattern_one(path, lib, "PANALYTICAL");
    ASSERT_FALSE(diffpatt_error) << diffpatt_message.str();
    const int n = p.nombre_de_points(1);
    ASSERT_EQ(n, lib.npts);
    for (int i = 1; i <= n; ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      ASSERT_NEAR(p.X(i, 1), lib.x[u], 1e-4 * std::max(1.0, std::fabs(static_cast<double>(lib.x[u])))) << i;
      ASSERT_EQ(p.Y(i, 1), static_cast<float>(lib.y[u])) << i;
    }
  }
}

// The same files by the library's read_pattern_one, a second family of
// readers: the differences are listed in the test's output, not judged.
TEST_F(free_format_xylib, InstrumentAndVendorFilesBesideTheLibrarysReaders) {
  SHARED_DATA_OR_SKIP("realfiles");
  struct measured {
    const char* file;
    int format;
    const char* mode;
  };
  auto& p = vexmira_params;
  p.command_line_loading = 1;
  for (const measured& f : {measured{"PSI_DMC.dat", 8, "DMC"}, measured{"garnet_std.raw", 11, "GSAS"},
                            measured{"NIST660CBI.gsas", 11, "GSAS"}, measured{"7059.udf", 13, "PANALYTICAL"},
                            measured{"7059.csv", 13, "PANALYTICAL"}, measured{"empyrean.xrdml", 13, "PANALYTICAL"}}) {
    SCOPED_TRACE(f.file);
    const std::string path = shared_data::realfile(f.file);
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.gsas_kind = 1;
    p.data_file_name = path;
    p.data_file_format = f.format;
    vx::readers::lecture_fichier();
    ASSERT_EQ(p.read_ok, 1);
    diffraction_pattern lib;
    read_pattern_one(path, lib, f.mode);
    if (diffpatt_error) {
      std::printf("%s: the library refuses it: %s\n", f.file, std::string(diffpatt_message.trimmed()).c_str());
      continue;
    }
    const int n = p.nombre_de_points(1);
    int dx = 0, dy = 0, ds = 0;
    for (int i = 1; i <= std::min(n, lib.npts); ++i) {
      const auto u = static_cast<std::size_t>(i - 1);
      dx += std::fabs(p.X(i, 1) - static_cast<float>(lib.x[u])) > 1e-4f * std::max(1.0f, std::fabs(p.X(i, 1)));
      dy += p.Y(i, 1) != static_cast<float>(lib.y[u]);
      if (u < lib.sigma.size()) ds += std::fabs(p.sigY(i, 1) - std::sqrt(lib.sigma[u])) > 1e-3f;  // the library keeps variances
    }
    std::printf("%s: %d points here, %d by the library; X differ at %d, Y at %d, sigma at %d points\n", f.file, n,
                lib.npts, dx, dy, ds);
  }
}

// The real files opened from the menu (Open pattern file, the format chosen
// in its dialog, the file in the chooser): the point count and the first and
// last points as xylib reads them. The UXD reader (format 9) is not built
// yet; the GSAS FXYE files are compared above, read by the dispatcher.
TEST_F(free_format_xylib, MenuOpeningAsXylibReadsThem) {
  SHARED_DATA_OR_SKIP("realfiles");
  struct measured {
    const char* file;
    int format;               // its place in the format dialog
    const char* xylib_format;
    double x_unit;            // the reader's X per xylib's X
  };
  auto& p = vexmira_params;
  vx::deallocate_arrays();
  vexmira_test::small_store(2, 50000, 2);
  vx::menu_module = {};
  p.main_window_x = p.main_window_y = 0.1f;
  p.main_window_width = p.main_window_height = 0.8f;
  p.command_line_loading = 1;
  vx::rw_main();
  p.command_line_loading = 0;
  for (const measured& f : {measured{"La2O3junio3.xy", 1, "text", 1},
                            measured{"7059.xrdml", 13, "xrdml", 1}}) {
    SCOPED_TRACE(f.file);
    const std::string path = shared_data::realfile(f.file);
    const columns ref = xylib_read(path, f.xylib_format);
    ASSERT_FALSE(ref.x.empty()) << "xylib cannot read " << path;
    p.nb_patterns = p.nb_patterns_shown = 0;
    p.data_in_tof = 0;
    s.radio(kit::rw::first_dialog_id, 1002 + f.format).button(kit::rw::first_dialog_id, 1).pick_file(path);
    EXPECT_EQ(vx::rw_control(101), 1);
    ASSERT_TRUE(s.done());
    ASSERT_EQ(p.nb_patterns, 1);
    EXPECT_EQ(p.data_file_format, f.format);
    const int n = p.nombre_de_points(1);
    ASSERT_EQ(n, static_cast<int>(ref.x.size()));
    const double tol = 2e-4;
    EXPECT_NEAR(p.X(1, 1), ref.x.front() * f.x_unit, tol + 1e-6 * std::fabs(ref.x.front()));
    EXPECT_NEAR(p.X(n, 1), ref.x.back() * f.x_unit, tol + 1e-6 * std::fabs(ref.x.back()));
    EXPECT_EQ(p.Y(1, 1), static_cast<float>(ref.y.front()));
    EXPECT_EQ(p.Y(n, 1), static_cast<float>(ref.y.back()));
  }
}

}  // namespace
