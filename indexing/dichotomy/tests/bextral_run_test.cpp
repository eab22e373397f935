// The console run end to end on lists of the shared set: the true cell is the
// first solution of its system; the result files and the exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

std::map<std::string, std::vector<double>> lines_of_set() {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::map<std::string, std::vector<double>> out;
  std::string line, name;
  while (std::getline(f, line)) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") in >> name;
    else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) out[name].push_back(std::stod(key));
  }
  return out;
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(BextralRun, TheTrueCellComesFirstInItsSystem) {
  const auto set = lines_of_set();
  // The list, the systems searched (cubic .. monoclinic flags), the error
  // line, and the expected first solution of the expected system.
  struct row { const char* list; const char* flags; const char* error; const char* system; double a, b, c, beta; };
  const row rows[] = {
      {"cP_2_exact", "1 1 1 1 1", "0.03 5", "Cubic   ", 7.4512, 7.4512, 7.4512, 90},
      {"cF_2_errors", "1 1 1 0 0", "0.05 5", "Cubic   ", 10.782, 10.782, 10.782, 90},
      {"tP_2_exact", "0 1 1 1 0", "0.03 5", "Tetrag. ", 6.881, 6.881, 9.1204, 90},
      {"hP_2_exact", "0 1 1 0 0", "0.03 5", "Hexag.  ", 9.4215, 9.4215, 3.885, 90},
      {"oP_1_errors", "0 0 0 1 1", "0.04 5", "Orthorh.", 7.3018, 6.1044, 5.2031, 90},
      {"mP_1_exact", "0 0 0 0 1", "0.03 5", "Monocl. ", 8.2031, 7.1044, 6.0123, 104.52},
      {"tP_1_zero", "0 1 0 0 0", "0.03 5 0 1 1", "Tetrag. ", 4.5937, 4.5937, 2.9587, 90},
  };
  for (const row& r : rows) {
    const auto& t = set.at(r.list);
    std::string text = std::string(r.list) + "\n" + std::to_string(std::min<std::size_t>(20, t.size())) + " 2 " + r.flags +
                       " 0\n25 25 25 0 1500 90 125\n1.540598 0 0 0\n" + r.error + "\n";
    for (double v : t) text += std::to_string(v) + "\n";
    const std::string path = scratch(std::string(r.list) + ".bxr");
    write_file(path, text);
    EXPECT_EQ(bextral_run(path), 0) << r.list;
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string ucp = read_all(stem + ".ucp");
    bool found = false;
    for (const std::string& l : ucp_solutions(ucp)) {
      if (l.empty()) continue;
      EXPECT_EQ(l.size(), 122u) << l;
      if (l.substr(52, 8) != r.system) continue;
      const double a = std::stod(l.substr(0, 8)), b = std::stod(l.substr(8, 8)), c = std::stod(l.substr(16, 8)),
                   beta = std::stod(l.substr(32, 8));
      EXPECT_NEAR(a, r.a, 0.01) << r.list << "\n" << ucp;
      EXPECT_NEAR(b, r.b, 0.01) << r.list;
      EXPECT_NEAR(c, r.c, 0.01) << r.list;
      EXPECT_NEAR(beta, r.beta, 0.05) << r.list;
      found = true;
      break;  // the first solution of the system
    }
    EXPECT_TRUE(found) << r.list << "\n" << ucp;
    const std::string ind = read_all(stem + ".ind");
    EXPECT_NE(ind.find("--- T O T A L   CALCULATION TIME :"), std::string::npos);
    std::remove(path.c_str());
    std::remove((stem + ".ind").c_str());
    std::remove((stem + ".ucp").c_str());
  }
}

// A stop asked for (the close box during work) ends the searches where they
// are: the run still writes its listing and result files, and the request
// ends with the run.
TEST(BextralRun, AStopAskedForEndsTheSearchesAndKeepsTheFiles) {
  const auto set = lines_of_set();
  const auto& t = set.at("cP_2_exact");
  std::string text = "cP_2_exact\n" + std::to_string(std::min<std::size_t>(20, t.size())) +
                     " 2 1 1 1 1 1 0\n25 25 25 0 1500 90 125\n1.540598 0 0 0\n0.03 5\n";
  for (double v : t) text += std::to_string(v) + "\n";
  const std::string path = scratch("stopped.bxr");
  write_file(path, text);
  const std::string stem = path.substr(0, path.size() - 4);
  request_run_stop();
  bextral_run(path);
  EXPECT_FALSE(run_stop_requested());
  const std::string ucp = read_all(stem + ".ucp");
  EXPECT_EQ(std::count(ucp.begin(), ucp.end(), '\n'), 6) << ucp;  // the head lines, no solution searched
  EXPECT_NE(read_all(stem + ".ind").find("--- T O T A L   CALCULATION TIME :"), std::string::npos);
  // The next run is not stopped.
  EXPECT_EQ(bextral_run(path), 0);
  bool cubic = false;
  for (const std::string& l : ucp_solutions(read_all(stem + ".ucp"))) cubic = cubic || (l.size() > 60 && l.substr(52, 8) == "Cubic   ");
  EXPECT_TRUE(cubic);
  std::remove(path.c_str());
  std::remove((stem + ".ind").c_str());
  std::remove((stem + ".ucp").c_str());
}

TEST(BextralRun, NoSolutionAndFatalErrors) {
  // Lines that no cubic cell indexes: the .ucp keeps its six head lines.
  const std::string path = scratch("none.bxr");
  write_file(path, "none\n6 2 1 0 0 0 0 0\n8 8 8 0 600 90 125\n1.540598 0 0 0\n0.01 5\n10.1\n13.37\n17.9\n23.3\n29.71\n31.07\n");
  EXPECT_EQ(bextral_run(path), 0);
  const std::string stem = path.substr(0, path.size() - 4);
  const std::string ucp = read_all(stem + ".ucp");
  EXPECT_EQ(std::count(ucp.begin(), ucp.end(), '\n'), 6) << ucp;
  // A bad error line: status 1, the listing says why.
  write_file(path, "bad\n6 2 1 0 0 0 0 0\n8 8 8 0 600 90 125\n1.540598 0 0 0\n0.01\n10.1\n");
  EXPECT_EQ(bextral_run(path), 1);
  EXPECT_NE(read_all(stem + ".ind").find(" ERROR IN READING !"), std::string::npos);
  std::remove((stem + ".ind").c_str());
  std::remove((stem + ".ucp").c_str());
  std::remove(path.c_str());
  // A missing input: status 1 and no file created.
  EXPECT_EQ(bextral_run(scratch("missing.bxr")), 1);
  EXPECT_FALSE(std::ifstream(scratch("missing.ind")).good());
}

// The argument is the input's path taken whole, relative to the current
// folder (quoted, "\" as a separator or not): the results go beside the
// input, none into the current folder.
TEST(BextralRun, APathArgumentIsTakenWholeFromTheCurrentFolder) {
  namespace fs = std::filesystem;
  const fs::path dir = scratch("relative"), home = fs::current_path();
  fs::create_directories(dir / "sub");
  fs::current_path(dir);
  for (const char* arg : {"sub/rel.bxr", "\"sub\\rel.bxr\""}) {
    SCOPED_TRACE(arg);
    write_file("sub/rel.bxr", "none\n6 2 1 0 0 0 0 0\n8 8 8 0 600 90 125\n1.540598 0 0 0\n0.01 5\n10.1\n13.37\n17.9\n23.3\n29.71\n31.07\n");
    EXPECT_EQ(bextral_run(arg), 0);
    EXPECT_NE(read_all("sub/rel.ucp").find("   . input  file: " + (dir / "sub" / "rel.bxr").string()), std::string::npos)
        << read_all("sub/rel.ucp");
    EXPECT_NE(read_all("sub/rel.ind").find("--- T O T A L   CALCULATION TIME :"), std::string::npos);
    EXPECT_FALSE(fs::exists("rel.ind") || fs::exists("rel.ucp"));
    fs::remove("sub/rel.ind");
    fs::remove("sub/rel.ucp");
  }
  fs::current_path(home);
  fs::remove_all(dir);
}

TEST(BextralRun, ZeroShiftEstimate) {
  // The lines of a tetragonal cell moved by +0.05 degree: orders of the same
  // reflections give a shift of -0.05 to apply.
  const auto set = lines_of_set();
  const auto& t = set.at("tP_1_exact");
  auto st = new_dichotomy_state();
  std::string text = "zero\n20 2 0 1 0 0 0 0\n25 25 25 0 1500 90 125\n1.540598 0 0 0\n0.01 5 0 1 0\n";
  for (double v : t) text += std::to_string(v + 0.05) + "\n";
  const std::string path = scratch("zero.bxr");
  write_file(path, text);
  bxr_input in;
  ASSERT_TRUE(read_input(*st, path, in));
  std::remove(path.c_str());
  const zero_plan z = zero_estimate(*st, in);
  EXPECT_FALSE(z.failed);
  EXPECT_NEAR(z.shift[1], -0.05, 0.01);
  // Given: one pass with that shift; none: no pass correction.
  in.zero_given = true;
  in.zeroin = 0.02f;
  EXPECT_FLOAT_EQ(zero_estimate(*st, in).shift[1], 0.02f);
  in.zero_given = false;
  in.zero_mode = 0;
  EXPECT_EQ(zero_estimate(*st, in).shift[1], 0.0f);
}

// The example with a wavelength of 0 and N above the lines given: the run goes
// on with the default and the lines there are, and says so once on the
// window (the console of a script) and once in the listing.
TEST(BextralRun, TheDefaultWavelengthAndALoweredNAreSaid) {
  std::vector<std::string> lines;
  {
    std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/bextral/ortho.bxr");
    for (std::string l; std::getline(f, l);) lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 10u);
  ASSERT_EQ(lines[3], "1.540598 0 0 0");
  ASSERT_EQ(lines[1].substr(0, 3), "20 ");
  lines[3] = "0 0 0 0";
  const std::size_t given = lines.size() - 5;  // title, three control lines, the error line
  lines[1].replace(0, 2, std::to_string(given + 4));
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string path = scratch("lowered.bxr");
  write_file(path, text);
  testing::internal::CaptureStdout();
  const int status = bextral_run(path);
  const std::string console = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 0);
  const std::string stem = path.substr(0, path.size() - 4);
  const std::string ind = read_all(stem + ".ind");
  const std::string wave = " Wavelength 0 read: 1.540598 used\n";
  const std::string n = " " + std::to_string(given + 4) + " lines asked for (" + path + ", line 2), " +
                        std::to_string(given) + " given: N = " + std::to_string(given) + "\n";
  for (const std::string* t : {&console, &ind}) {
    EXPECT_NE(t->find(wave), std::string::npos) << *t;
    EXPECT_NE(t->find(n), std::string::npos) << *t;
    EXPECT_EQ(t->find(wave), t->rfind(wave));
  }
  for (const char* e : {".ind", ".ucp", ".bxr"}) std::remove((stem + e).c_str());
}

TEST(BextralRun, ATriclinicDomainTooSmallForTheLinesIsNotSearched) {
  // Eleven lines of a primitive cubic cell of 2.87 A (Cu K-alpha 1) ask for a
  // cell of 1.49 A**3 or more; a volume limit of 1 A**3 leaves no domain to search,
  // one of 2 A**3 is searched.
  std::ostringstream lines;
  int n = 0;
  for (int s : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12}) {
    lines << 2 * std::asin(1.540598 / (2 * 2.87 / std::sqrt(s))) * 180 / 3.14159265358979323846 << "\n";
    ++n;
  }
  const std::string path = scratch("small_domain.bxr");
  const std::string stem = path.substr(0, path.size() - 4);
  for (const auto& [vmax, skipped] : {std::pair{"1", true}, std::pair{"2", false}}) {
    write_file(path, "small\n" + std::to_string(n) + " 2 0 0 0 0 0 1\n25 25 25 0 " + vmax +
                         " 90 125\n1.540598 0 0 0\n0.02 10\n" + lines.str());
    EXPECT_EQ(bextral_run(path), 0) << vmax;
    const std::string ind = read_all(stem + ".ind");
    EXPECT_EQ(ind.find("  DOMAIN      0.00 -      1.00 A**3 CAN HOLD NO CELL OF THE PATTERN (11 LINES NEED      1.49 "
                       "A**3 OR MORE): NOT SEARCHED") != std::string::npos,
              skipped)
        << ind;
    EXPECT_EQ(ind.find("VOLUME DOMAIN BEING SCANNED") == std::string::npos, skipped) << vmax;
    EXPECT_NE(ind.find("END OF SEARCH FOR TRICLINIC SOLUTIONS"), std::string::npos) << vmax;
  }
  for (const char* ext : {".ind", ".ucp", ".bxr"}) std::remove((stem + ext).c_str());
}
