// The powder path of the run sequence: the data steps with IPOW = 1 and whole
// runs on a small powder job.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_epow.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_run.h"
#include "direct_methods/lumbrix_scapow.h"
#include "direct_methods/lumbrix_var.h"
#include "direct_methods/lumbrix_wfoupw.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {


void write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A triclinic cell, so that few reflections coincide by accident.
const double cell_edges[3] = {5.1, 6.3, 7.2};
const double cell_angles[3] = {81.0, 97.0, 104.0};

// (sin theta / lambda)^2 of h in the cell, from the reciprocal metric.
double stol2(int h, int k, int l) {
  const double r = M_PI / 180;
  const double ca = std::cos(cell_angles[0] * r), cb = std::cos(cell_angles[1] * r), cg = std::cos(cell_angles[2] * r);
  const double g[3][3] = {{cell_edges[0] * cell_edges[0], cell_edges[0] * cell_edges[1] * cg, cell_edges[0] * cell_edges[2] * cb},
                          {cell_edges[0] * cell_edges[1] * cg, cell_edges[1] * cell_edges[1], cell_edges[1] * cell_edges[2] * ca},
                          {cell_edges[0] * cell_edges[2] * cb, cell_edges[1] * cell_edges[2] * ca, cell_edges[2] * cell_edges[2]}};
  // The inverse of the metric by cofactors.
  double inv[3][3];
  const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) - g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                     g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
      inv[i][j] = (g[i1][j1] * g[i2][j2] - g[i1][j2] * g[i2][j1]) / det;
    }
  const double v[3] = {double(h), double(k), double(l)};
  double q = 0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) q += v[i] * inv[i][j] * v[j];
  return 0.25 * q;
}
const std::vector<std::array<double, 3>> atoms = {
    {0.11, 0.23, 0.37}, {0.42, 0.71, 0.15}, {0.83, 0.38, 0.62}, {0.27, 0.91, 0.84}};

std::string control(const std::string& namelist) {
  return "powder test: four carbon atoms in P1\nCELL\n 5.1 6.3 7.2 81 97 104\nLATT\n 1\nSYMM\nX,Y,Z\nCONT\n 6 4\n" +
         namelist + "\n";
}

// The .POW of the four atoms to d = dmin (B = 0, m = 2): one of each Friedel pair,
// by decreasing d, a line joining the group before it when their 2-theta at
// 1.54 A differ by less than 0.03 degrees.
std::string powder_file(double dmin) {
  struct line {
    std::array<int, 3> h;
    double d, f2, tt;
  };
  std::vector<line> lines;
  for (int h = -6; h <= 6; ++h)
    for (int k = -7; k <= 7; ++k)
      for (int l = 0; l <= 8; ++l) {
        if (l == 0 && (k < 0 || (k == 0 && h <= 0))) continue;
        const double s2 = stol2(h, k, l);
        const double d = 0.5 / std::sqrt(s2);
        if (d < dmin) continue;
        float f0 = 0;
        const int z = 6;
        fform(1, static_cast<float>(s2), 0, &z, &f0);
        std::complex<double> sum = 0;
        for (const auto& a : atoms) sum += std::polar(1.0, 2 * M_PI * (h * a[0] + k * a[1] + l * a[2]));
        lines.push_back({{h, k, l}, d, f0 * f0 * std::norm(sum), 2 * std::asin(1.54 / (2 * d)) * 180 / M_PI});
      }
  std::sort(lines.begin(), lines.end(), [](const line& a, const line& b) { return a.tt < b.tt; });
  std::vector<std::vector<line>> groups;
  for (const line& l : lines) {
    if (groups.empty() || l.tt - groups.back().back().tt >= 0.03) groups.emplace_back();
    groups.back().push_back(l);
  }
  std::string text;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    double sum = 0;
    for (const line& l : groups[g]) sum += 2 * l.f2;
    for (const line& l : groups[g]) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%4d %4d %4d %12.3f %3d %3zu %5zu %9.4f %10.5f\n", l.h[0], l.h[1], l.h[2],
                    std::sqrt(sum), 2, groups[g].size(), g + 1, l.tt, l.d);
      text += buf;
    }
  }
  return text;
}

struct console_capture {
  std::string text, enter = "\n\n";
  console_capture() {
    unit_capture_stdout(&text);
    unit_feed_stdin(&enter);
  }
  ~console_capture() {
    unit_capture_stdout(nullptr);
    unit_feed_stdin(nullptr);
  }
};

}  // namespace

TEST(LumbrixPowderRun, DataStepsTakeThePowderPath) {
  in_temp_dir d("data");
  write("J.CDR", control("&CONTROL IPOW=1, KARLE=0, DSFOU=1.2 /"));
  write("J.POW", powder_file(1.0));
  reset_records();
  bool go_on = false;
  bool ok = false;
  {
    console_capture c;
    const int u = unit_find_free(20);
    ASSERT_TRUE(unit_open_file(u, "J.LPT", unit_status::replace, unit_action::write));
    lpt_unit = u;
    ok = run_data_steps("J", go_on);
    unit_close(u);
    lpt_unit = 0;
  }
  ASSERT_TRUE(ok) << lumbrix_error_message.trimmed();
  // The smallest E of the class lists, not the weak limit.
  float smallest = 1e9f;
  for (const auto& r : epow_last.sorted) smallest = std::min(smallest, r.e);
  const std::string lpt = read("J.LPT");
  EXPECT_NE(lpt.find(ffmt("(4X,A,F6.2)", "SMALLEST E-VALUE               =", smallest)), std::string::npos) << lpt;
  EXPECT_LT(smallest, epow_last.ew);
  EXPECT_EQ(lpt.find("THERE IS SYSTEMATIC OVERLAP"), std::string::npos);  // none in P1
  EXPECT_TRUE(go_on);
  // The powder defaults of the main program.
  EXPECT_EQ(mainp.NITER, 1);
  EXPECT_FLOAT_EQ(srch.EXFAC, 1.0f);
  EXPECT_EQ(ftag.NSET, 50);
  EXPECT_FLOAT_EQ(ftag.ELIM, 1.15f);
  EXPECT_FLOAT_EQ(ftag.BINIT, 1.0f / 51.0f);
  // DSDM takes DSFOU as given; the groups beyond DSFOU are left out, DMIN is
  // the file's last d.
  EXPECT_FLOAT_EQ(enrm.DSDM, 1.2f);
  EXPECT_FLOAT_EQ(enrm.DSFOU, 1.2f);
  EXPECT_NEAR(enrm.DMIN, 1.0f, 0.01f);
  EXPECT_TRUE(fs::exists("LUMXASI.POW"));
  EXPECT_TRUE(fs::exists("E.TMP"));
  EXPECT_TRUE(fs::exists("ESORT.TMP"));
  EXPECT_GT(ftag.NLARGE, 0);
  EXPECT_GT(powd.NGROUP, 0);
  // The Wilson plot ran (IBO = 1) to the file's own limit: its outer shell
  // ends at 1 / (2 DMIN) of the file, not of DSFOU.
  ASSERT_FALSE(scapow_last.shi.empty());
  EXPECT_NEAR(scapow_last.shi.back(), 0.5f, 0.01f);
}

TEST(LumbrixPowderRun, IbfouLimitsTheWilsonPlotAndIboZeroSkipsIt) {
  struct kase {
    const char* namelist;
    double dmin;  // of the .POW
    bool wilson;
    float outer;  // the outer shell's limit 1 / (2 DMIN)
    float bo;
  };
  for (const kase c : {kase{"&CONTROL IPOW=1, IBFOU=1, DSFOU=1.25 /", 1.0, true, 0.4f, 0},
                       kase{"&CONTROL IPOW=1, IBFOU=1, DSFOU=1.0 /", 0.9, true, 0.5f, 0},
                       kase{"&CONTROL IPOW=1, DSFOU=1.25 /", 1.0, true, 0.5f, 0},
                       kase{"&CONTROL IPOW=1, IBFOU=1 /", 1.0, true, 0.5f, 0},
                       kase{"&CONTROL IPOW=1, IBO=0, BO=1.5 /", 1.0, false, 0, 1.5f}}) {
    in_temp_dir d("ibfou");
    write("J.CDR", control(c.namelist));
    write("J.POW", powder_file(c.dmin));
    reset_records();
    scapow_last = {};
    bool go_on = false, ok = false;
    {
      console_capture cc;
      ok = run_data_steps("J", go_on);
    }
    ASSERT_TRUE(ok) << c.namelist << ": " << lumbrix_error_message.trimmed();
    EXPECT_EQ(!scapow_last.shi.empty(), c.wilson) << c.namelist;
    if (c.wilson) {
      EXPECT_NEAR(scapow_last.shi.back(), c.outer, 0.002f) << c.namelist;
    } else {
      EXPECT_FLOAT_EQ(sca.BO, c.bo) << c.namelist;
    }
  }
}

TEST(LumbrixPowderRun, WholeRunSolvesTheFourAtoms) {
  in_temp_dir d("whole");
  write("J.CDR", control("&CONTROL IPOW=1, NSET=6 /"));
  write("J.POW", powder_file(1.0));
  console_capture c;
  ASSERT_EQ(lumbrix_run("J"), 0) << c.text;
  const std::string lpt = read("J.LPT");
  EXPECT_NE(lpt.find(ffmt("(3X,A,5X,A,5X,A,2X,A,4X,A,3X,A)", "SET", "CC", "R_LARGE", "R_ALL   NPKS NCYCLE NITER",
                          "SEED", "NEG.-RO CENDEV")),
            std::string::npos)
      << lpt;
  EXPECT_EQ(lpt.find("R_INI"), std::string::npos);
  EXPECT_NE(lpt.find("WILSON PLOT:"), std::string::npos);
  EXPECT_NE(lpt.find("PHASE REFINEMENT DETAILS:"), std::string::npos);
  EXPECT_NE(lpt.find("SOLUTION N."), std::string::npos) << lpt;
  EXPECT_NE(c.text.find("ITER= 1  R[%]="), std::string::npos) << c.text;
  // Results and the powder work file stay; the other work files go.
  for (const char* f : {"J.PKS", "J.FAS", "J.ZVT", "LUMXASI.POW"}) EXPECT_TRUE(fs::exists(f)) << f;
  for (const char* f : {"E.TMP", "ESORT.TMP", "RO.TMP", "FOU.TMP", "LUMXASI.HKL"}) EXPECT_FALSE(fs::exists(f)) << f;
  // The peaks of .PKS are the four atoms, up to an origin shift of P1 and the
  // enantiomorph.
  std::istringstream pks(read("J.PKS"));
  std::string line;
  std::getline(pks, line);
  std::getline(pks, line);
  ASSERT_EQ(std::stoi(line), 4);
  std::vector<std::array<double, 3>> found;
  while (std::getline(pks, line) && line.size() >= 29)
    found.push_back({std::stod(line.substr(5, 8)), std::stod(line.substr(13, 8)), std::stod(line.substr(21, 8))});
  ASSERT_EQ(found.size(), 4u);
  double best = 1e9;
  for (const double sign : {1.0, -1.0})
    for (const auto& anchor : atoms) {
      // Shift that puts the first peak on this atom; the distance of every
      // other peak to its nearest atom.
      std::array<double, 3> t{};
      for (int a = 0; a < 3; ++a) t[a] = anchor[a] - sign * found[0][a];
      double worst = 0;
      for (const auto& p : found) {
        double nearest = 1e9;
        for (const auto& at : atoms) {
          std::array<double, 3> u{};
          for (int a = 0; a < 3; ++a) {
            u[a] = sign * p[a] + t[a] - at[a];
            u[a] -= std::round(u[a]);
          }
          // The length of u from the cell's metric.
          const double r = M_PI / 180;
          const double d2 = u[0] * u[0] * cell_edges[0] * cell_edges[0] + u[1] * u[1] * cell_edges[1] * cell_edges[1] +
                            u[2] * u[2] * cell_edges[2] * cell_edges[2] +
                            2 * u[0] * u[1] * cell_edges[0] * cell_edges[1] * std::cos(cell_angles[2] * r) +
                            2 * u[0] * u[2] * cell_edges[0] * cell_edges[2] * std::cos(cell_angles[1] * r) +
                            2 * u[1] * u[2] * cell_edges[1] * cell_edges[2] * std::cos(cell_angles[0] * r);
          nearest = std::min(nearest, std::sqrt(d2));
        }
        worst = std::max(worst, nearest);
      }
      best = std::min(best, worst);
    }
  EXPECT_LT(best, 0.3) << read("J.PKS");
}

TEST(LumbrixPowderRun, WorstValuesAreNeverASolution) {
  // No strong reflection reaches ETRUNC: R over the strong ones has no
  // denominator and is 1000, which a bound of 2000 would take for a solution.
  in_temp_dir d("worst");
  write("J.CDR", control("&CONTROL IPOW=1, NSET=2, ETRUNC=99.0, RVMIN=2000.0 /"));
  write("J.POW", powder_file(1.0));
  console_capture c;
  ASSERT_EQ(lumbrix_run("J"), 0) << c.text;
  const std::string lpt = read("J.LPT");
  EXPECT_EQ(lpt.find("SOLUTION N."), std::string::npos) << lpt;
  EXPECT_FALSE(fs::exists("J.PKS"));
  // Both sets are listed, with the worst value of R over the strong ones.
  EXPECT_NE(lpt.find("\n     2   "), std::string::npos) << lpt;
  EXPECT_NE(c.text.find("R[%]= 1000.0 "), std::string::npos) << c.text;
  EXPECT_NE(lpt.find(" 1000.00 "), std::string::npos) << lpt;
}

TEST(LumbrixPowderRun, RefusalsOfThePowderPath) {
  in_temp_dir d("refuse");
  // No .POW: refused before anything is removed.
  write("J.CDR", control("&CONTROL IPOW=1 /"));
  write("J.LPT", "old listing");
  {
    console_capture c;
    EXPECT_EQ(lumbrix_run("J"), 1);
    EXPECT_NE(c.text.find("J.POW does not exist"), std::string::npos) << c.text;
  }
  EXPECT_EQ(read("J.LPT"), "old listing");
  // IFOU = 1 is only for single-crystal data: no data are read, the run
  // goes to the end with the echo of the control file.
  write("J.CDR", control("&CONTROL IPOW=1, IFOU=1 /") + "MODE\n 1\n 1 0.1 0.2 0.3 1.0\n");
  write("J.POW", powder_file(1.0));
  {
    console_capture c;
    EXPECT_EQ(lumbrix_run("J"), 0);
    EXPECT_NE(c.text.find("IFOU=1 is only active in SC mode !!"), std::string::npos) << c.text;
  }
  std::string lpt = read("J.LPT");
  EXPECT_NE(lpt.find("COPY OF FILE.CDR"), std::string::npos);
  EXPECT_EQ(lpt.find("R_LARGE"), std::string::npos);
  EXPECT_FALSE(fs::exists("LUMXASI.POW"));
  // A .POW whose lines cannot be read, one without lines, and data without a
  // strong reflection: refused with a message in the listing.
  struct refusal {
    std::string namelist, pow, message;
  };
  for (const refusal& r : {refusal{"&CONTROL IPOW=1 /", "   1    0    0   10.0   2   1   1   10.0\n", "J.POW ends inside the reflection of line 1"},
                           refusal{"&CONTROL IPOW=1 /", "", "J.POW holds no reflection"},
                           refusal{"&CONTROL IPOW=1, ELIM=100.0 /", powder_file(1.0), "ELIM"}}) {
    write("J.CDR", control(r.namelist));
    write("J.POW", r.pow);
    console_capture c;
    EXPECT_EQ(lumbrix_run("J"), 1) << r.message;
    lpt = read("J.LPT");
    EXPECT_NE(lpt.find(" => "), std::string::npos) << r.message << lpt;
    EXPECT_NE(lpt.find(r.message), std::string::npos) << r.message << lpt;
    EXPECT_EQ(lpt.find("R_LARGE"), std::string::npos) << r.message;
  }
}

TEST(LumbrixPowderRun, MoreThan8000ReflectionsInTheClassListsAreRefused) {
  // 7000 resolved lines and 550 pairs: 8100 reflections in 7550 groups, every
  // one of them in some class list.
  in_temp_dir d("8000");
  write("J.CDR", control("&CONTROL IPOW=1, IBO=0, BO=0 /"));
  std::string pow;
  unsigned seed = 12345;
  for (int i = 0, g = 1; i < 8100; ++g) {
    const int n = g <= 7000 ? 1 : 2;
    seed = seed * 1103515245u + 12345u;
    const double f = 5.0 + static_cast<double>((seed >> 8) % 1000) / 10.0;
    for (int j = 0; j < n; ++j, ++i) {
      char buf[160];
      std::snprintf(buf, sizeof buf, "%4d %4d %4d %12.3f %3d %3d %5d %9.4f %10.5f\n", i % 20 + 1, (i / 20) % 20,
                    i / 400, f, 2, n, g, 10.0, 6.0 - 5.0 * g / 7550.0);
      pow += buf;
    }
  }
  write("J.POW", pow);
  reset_records();
  bool go_on = false;
  bool ok = true;
  {
    console_capture c;
    ok = run_data_steps("J", go_on);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(std::string(lumbrix_error_message.trimmed()).find("more than 8000"), std::string::npos)
      << lumbrix_error_message.trimmed();
  EXPECT_FALSE(fs::exists("ESORT.TMP"));
}
