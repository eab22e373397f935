// The instrument-code readers of fixed record formats (and INSTRM 14's
// free-format banks) on the fixtures of
// tools/gen_layout_fixtures.py against what gfortran read from them with the
// same formats (layout_oracle.f90, run by the test into FORTRAN_ORACLE_DIR):
// the counts, counters, times, monitors and sigmas of every point, then the
// member's corrections.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/script.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace rd = vexmira::readers;
using vexmira::vexmira_params;

namespace {

std::string oracle_dir() {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  return dir != nullptr ? dir : "";
}

struct fixture {
  std::string name;
  int format = 0;
  std::vector<int> lists;  // the values of each "list" read (INSTRM 14: a bank each)
};

std::vector<fixture> manifest() {
  std::ifstream in(oracle_dir() + "/../manifest.txt");
  std::vector<fixture> v;
  for (std::string line; std::getline(in, line);) {
    std::istringstream s(line);
    std::string word;
    s >> word;
    if (word == "file") {
      fixture f;
      s >> f.name >> f.format;
      v.push_back(f);
    } else if (word == "list" && !v.empty()) {
      int n = 0;
      s >> n;
      v.back().lists.push_back(n);
    }
  }
  return v;
}

std::vector<float> values_of(const std::string& name) {
  std::ifstream in(oracle_dir() + "/" + name + ".txt");
  std::vector<float> v;
  for (std::string w; in >> w;) v.push_back(std::strtof(w.c_str(), nullptr));
  return v;
}

class layout_oracle : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    ASSERT_FALSE(oracle_dir().empty()) << "FORTRAN_ORACLE_DIR is not set: run through the oracle test";
    vexmira_test::small_store(2, 9000, 1);
    auto& p = vexmira_params;
    p.command_line_loading = 1;  // INSTRM 11 normalised, no reading box
    p.eps = 1.0e-6f;
    p.mean_counters = 1.0f;
  }
  void TearDown() override {
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
};

float at_least_one(float v, float floor) { return v <= floor ? 1.0f : v; }

TEST_F(layout_oracle, EveryPointAsGfortranReadsIt) {
  auto& p = vexmira_params;
  const auto fixtures = manifest();
  ASSERT_EQ(fixtures.size(), 7u) << "manifest.txt beside " << oracle_dir();
  for (const fixture& f : fixtures) {
    SCOPED_TRACE(f.name);
    const std::vector<float> v = values_of(f.name);
    ASSERT_FALSE(v.empty());
    p.nb_patterns = p.nb_patterns_shown = 0;
    if (f.format == 14) {
      // The banks keep their sigmas in a column each.
      vexmira_test::small_store(static_cast<int>(f.lists.size()), 9000, static_cast<int>(f.lists.size()));
      p.sigma_arrays_on = 1;
    }
    p.data_file_name = oracle_dir() + "/../" + f.name;
    p.data_file_format = f.format;
    rd::lecture_fichier();
    ASSERT_EQ(p.read_ok, 1);
    if (f.format == 14) {
      // INSTRM 14: a pattern a bank, X as read, Y and sigma in thousands.
      ASSERT_EQ(p.nb_patterns, static_cast<int>(f.lists.size()));
      std::size_t k = 0;
      for (int b = 1; b <= p.nb_patterns; ++b) {
        const int points = f.lists[static_cast<std::size_t>(b - 1)] / 3;
        ASSERT_EQ(p.nombre_de_points(b), points) << "bank " << b;
        for (int i = 1; i <= points; ++i, k += 3) {
          ASSERT_EQ(p.X(i, b), v[k]) << "X of point " << i << " of bank " << b;
          ASSERT_EQ(p.Y(i, b), 1000.0f * v[k + 1]) << "Y of point " << i << " of bank " << b;
          ASSERT_EQ(p.sigY(i, b), 1000.0f * v[k + 2]) << "sigma of point " << i << " of bank " << b;
        }
      }
      ASSERT_EQ(k, v.size());
      continue;
    }
    const int n = p.nombre_de_points(1);
    std::vector<float> y, sig;  // what the member makes of gfortran's values
    float x0 = p.thmin, step = p.step;
    switch (f.format) {
      case 3:    // INSTRM 1: counter/count pairs, sqrt(Y / c)
      case 4: {  // INSTRM 3: the same with eight-column counts
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
          const float c = at_least_one(v[k], 1.0e-5f), yy = at_least_one(v[k + 1], 1.0e-5f);
          y.push_back(yy);
          sig.push_back(std::sqrt(std::fabs(yy / c)));
        }
        break;
      }
      case 5: {  // INSTRM 4: ten counts, then their ten sigmas
        for (std::size_t k = 0; k < v.size();) {
          const std::size_t here = std::min<std::size_t>(10, (v.size() - k) / 2);
          for (std::size_t j = 0; j < here; ++j) {
            const float c = v[k + j];
            y.push_back(c < 1.0e-5f ? (y.empty() ? 0.0f : y.back()) : c);
            sig.push_back(v[k + here + j] < 1.0e-5f ? 1.0f : v[k + here + j]);
          }
          k += 2 * here;
        }
        break;
      }
      case 6: {  // INSTRM 5: free-format counts, then the (10F8.2) sigmas as read
        const std::size_t m = v.size() / 2;
        for (std::size_t k = 0; k < m; ++k) {
          y.push_back(v[k]);
          sig.push_back(v[m + k]);
        }
        break;
      }
      case 7: {  // INSTRM 6: step, start, monitors; pairs; the last full line not counted
        step = v[0];
        x0 = v[1];
        const float fm = v[3] >= 1.0f ? v[2] / v[3] : 1.0f;
        for (std::size_t k = 4; k + 1 < v.size(); k += 2) {
          const float c = v[k] < p.eps ? 1.0f : v[k], yy = v[k + 1] < p.eps ? 1.0f : v[k + 1];
          y.push_back(yy);
          sig.push_back(std::sqrt(std::fabs(yy) * fm / c));
        }
        y.resize(y.size() - 10);
        sig.resize(y.size());
        EXPECT_FLOAT_EQ(p.thmin, x0);
        EXPECT_FLOAT_EQ(p.step, step);
        break;
      }
      case 10: {  // INSTRM 11: time/count pairs, normalised to the mean time
        double tsum = 0;
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) tsum += v[k];
        const float tm = static_cast<float>(tsum / static_cast<double>(v.size() / 2));
        for (std::size_t k = 0; k + 1 < v.size(); k += 2) {
          y.push_back(tm * v[k + 1] / v[k]);
          sig.push_back(std::sqrt(std::fabs(y.back())));
        }
        break;
      }
      default:
        FAIL() << "no member of format " << f.format;
    }
    ASSERT_EQ(n, static_cast<int>(y.size()));
    const bool exact = f.format != 10;  // the mean time may round apart
    for (int i = 1; i <= n; ++i) {
      const auto k = static_cast<std::size_t>(i - 1);
      if (exact) ASSERT_EQ(p.Y(i, 1), y[k]) << "Y of point " << i;
      else ASSERT_NEAR(p.Y(i, 1), y[k], 2e-6f * std::fabs(y[k])) << "Y of point " << i;
      ASSERT_NEAR(p.sigY(i, 1), sig[k], 2e-6f * sig[k] + 1e-30f) << "sigma of point " << i;
      ASSERT_FLOAT_EQ(p.X(i, 1), x0 + static_cast<float>(i - 1) * step) << "X of point " << i;
    }
  }
  EXPECT_TRUE(s.done());
}

}  // namespace
