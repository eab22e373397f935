// Whole Lumbrix runs on the example's reflections: Fourier recycling from a
// given model (IFOU = 1) through its iterations, the map a run leaves (that of
// its last iteration), a model that is the solution at once with IRVOUT = 1
// (its map made for the output, though its first iteration needs none), and a
// person's own files beside the results, which no run touches.
#include <gtest/gtest.h>
#include <unistd.h>

#include <ctime>
#include <iterator>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "direct_methods/lumbrix_run.h"
#include "lumbrix_test_dir.h"

namespace fs = std::filesystem;

namespace {

fs::path example(const char* name) { return fs::path(SUITE_SOURCE_DIR) / "examples" / "lumbrix" / name; }

std::string read(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The example's atoms (P21C.XYZ: element and fractional coordinates) as the
// lines of a MODE block, typed as the cell content orders them (C, N, O).
std::vector<std::string> model_lines() {
  const std::map<std::string, int> type{{"C", 1}, {"N", 2}, {"O", 3}};
  std::istringstream in(read(example("P21C.XYZ")));
  std::vector<std::string> lines;
  std::string el, x, y, z;
  while (in >> el >> x >> y >> z) lines.push_back(" " + std::to_string(type.at(el)) + " " + x + " " + y + " " + z + " 1.0");
  return lines;
}

// The example's control file with its namelist replaced, and the model after
// it when asked.
std::string control(const std::string& namelist, bool with_model) {
  std::string cdr = read(example("P21C.CDR"));
  cdr.replace(cdr.find("&CONTROL /"), 10, namelist);
  if (with_model) {
    const auto atoms = model_lines();
    cdr += "MODE\n " + std::to_string(atoms.size()) + "\n";
    for (const std::string& a : atoms) cdr += a + "\n";
  }
  return cdr;
}

struct run_output {
  int status = -1;
  std::string console;
};

// One run of the job P21C in the current folder (the reflections copied in).
run_output run_job(const std::string& cdr) {
  write("P21C.CDR", cdr);
  fs::copy_file(example("P21C.HKL"), "P21C.HKL", fs::copy_options::overwrite_existing);
  run_output r;
  const std::string enter = "\n";
  unit_capture_stdout(&r.console);
  unit_feed_stdin(&enter);
  r.status = lumbrix::lumbrix_run("P21C");
  unit_capture_stdout(nullptr);
  unit_feed_stdin(nullptr);
  return r;
}

// The R of each recycling iteration, set by set, in the order the console
// shows them (each set's iterations counted from 1).
std::vector<std::vector<double>> iteration_r(const std::string& console) {
  std::vector<std::vector<double>> sets;
  const std::regex row(R"(ITER=\s*(\d+)\s+R\[%\]=\s*([-0-9.Ee+]+))");
  for (auto it = std::sregex_iterator(console.begin(), console.end(), row); it != std::sregex_iterator(); ++it) {
    const int iter = std::stoi((*it)[1]);
    if (iter == 1) sets.emplace_back();
    EXPECT_FALSE(sets.empty()) << console;
    if (sets.empty()) break;
    EXPECT_EQ(iter, static_cast<int>(sets.back().size()) + 1) << console;
    sets.back().push_back(std::stod((*it)[2]));
  }
  return sets;
}

TEST(LumbrixWholeRun, AGivenModelIsRecycledThroughEveryIteration) {
  in_temp_dir d("recycle_model");
  // RVMIN = 1 with IRVOUT = 0: no early end, no solution, every iteration
  // run. A given model is recycled whatever CCTLV asks of random sets.
  for (const int niter : {2, 4}) {
    SCOPED_TRACE("NITER=" + std::to_string(niter));
    const run_output r = run_job(
        control("&CONTROL IFOU=1, NITER=" + std::to_string(niter) + ", IRVOUT=0, RVMIN=1, CCTLV=0.9 /", true));
    EXPECT_EQ(r.status, 0) << r.console;
    // One set, from the model: no phase refinement of random sets.
    EXPECT_EQ(r.console.find("SET NUMBER"), std::string::npos) << r.console;
    const auto sets = iteration_r(r.console);
    ASSERT_EQ(sets.size(), 1u) << r.console;
    const auto& rs = sets[0];
    ASSERT_EQ(rs.size(), static_cast<std::size_t>(niter)) << r.console;
    // The model's own phases fit the data (it made them); the peaks of its
    // map then fit a little less.
    EXPECT_LT(rs[0], 1.0);
    for (std::size_t i = 1; i < rs.size(); ++i) EXPECT_GT(rs[i], 1.0) << i;
    EXPECT_NE(r.console.find("FOURIER RECYCLING"), std::string::npos) << r.console;
    EXPECT_FALSE(read("P21C.MAP").empty());  // the map of the last iteration
    EXPECT_TRUE(fs::exists("P21C.FAS"));
    EXPECT_FALSE(fs::exists("P21C.PKS"));  // no solution
  }
}

TEST(LumbrixWholeRun, TheMapLeftIsThatOfTheLastIteration) {
  in_temp_dir d("last_map");
  // The example goes through sets until one is a solution (the third with
  // one iteration, the first with two or more); the map is written for the
  // set NMAP = 1 at its last iteration, so each of these runs leaves another.
  std::map<int, std::string> maps;
  for (const int niter : {1, 2, 3}) {
    SCOPED_TRACE("NITER=" + std::to_string(niter));
    const run_output r = run_job(control("&CONTROL NITER=" + std::to_string(niter) + " /", false));
    EXPECT_EQ(r.status, 0) << r.console;
    const auto sets = iteration_r(r.console);
    ASSERT_FALSE(sets.empty()) << r.console;
    // Each set's phase refinement is shown as its header and its row.
    const std::regex set_row("      NSET      CC       SEED   NCYCLE NEG-D CENDEV\n +\\d+ +[-0-9.]+ +[0-9.]+");
    EXPECT_EQ(static_cast<std::size_t>(std::distance(
                  std::sregex_iterator(r.console.begin(), r.console.end(), set_row), std::sregex_iterator())),
              sets.size())
        << r.console;
    for (const auto& set : sets) EXPECT_LE(set.size(), static_cast<std::size_t>(niter));
    EXPECT_EQ(sets[0].size(), static_cast<std::size_t>(niter)) << r.console;  // the first set is no solution
    maps[niter] = read("P21C.MAP");
    EXPECT_FALSE(maps[niter].empty());
  }
  EXPECT_NE(maps[1], maps[2]);
  EXPECT_NE(maps[2], maps[3]);
  EXPECT_NE(maps[1], maps[3]);
}

TEST(LumbrixWholeRun, AModelBelowRvminWithIrvoutIsTheSolutionAtItsFirstIteration) {
  in_temp_dir d("recycle_solution");
  const run_output r = run_job(control("&CONTROL IFOU=1, NITER=5, IRVOUT=1 /", true));
  EXPECT_EQ(r.status, 0) << r.console;
  const auto sets = iteration_r(r.console);
  ASSERT_EQ(sets.size(), 1u) << r.console;
  ASSERT_EQ(sets[0].size(), 1u) << r.console;  // the first iteration is below RVMIN: the recycling ends there
  EXPECT_FALSE(read("P21C.MAP").empty());     // the map of the model's phases
  const std::string listing = read("P21C.LPT");
  EXPECT_NE(listing.find("ITERATIONS=       1"), std::string::npos) << listing;
  // The peaks are the model's atoms, in its order and types.
  std::istringstream pks(read("P21C.PKS"));
  std::string title;
  int n = 0;
  std::getline(pks, title);
  pks >> n;
  const auto atoms = model_lines();
  ASSERT_EQ(n, static_cast<int>(atoms.size()));
  for (const std::string& a : atoms) {
    std::istringstream want(a);
    int wt = 0, t = 0;
    double wx, wy, wz, x, y, z, occ, height;
    want >> wt >> wx >> wy >> wz;
    pks >> t >> x >> y >> z >> occ >> height;
    EXPECT_EQ(t, wt) << a;
    EXPECT_NEAR(x, wx, 1e-4) << a;
    EXPECT_NEAR(y, wy, 1e-4) << a;
    EXPECT_NEAR(z, wz, 1e-4) << a;
  }
}

// What a solving run shows: the banner on the console, the sets it went
// through (NSET = 0 is the default count, not none), and in the listing the
// distances and angles of the peaks found (IDIST = 1).
TEST(LumbrixWholeRun, ASolvingRunShowsItsBannerSetsAndPeakDistances) {
  in_temp_dir d("solving");
  const run_output r = run_job(control("&CONTROL NSET=0, IDIST=1 /", false));
  EXPECT_EQ(r.status, 0) << r.console;
  const std::string rule = "  " + std::string(53, '=') + "\n";
  EXPECT_EQ(r.console.rfind(rule + "  LUMBRIX:CRYSTAL STRUCTURE SOLUTION WITH S-FFT FROM XRD \n" +
                                "    direct methods with the origin-free modulus sum function\n" + rule,
                            0),
            0u)
      << r.console.substr(0, 300);
  EXPECT_NE(r.console.find(" SET NUMBER =  1"), std::string::npos) << r.console;
  EXPECT_TRUE(fs::exists("P21C.PKS"));
  const std::string listing = read("P21C.LPT");
  const auto at = listing.find(" DISTANCES (AND ANGLES):");
  ASSERT_NE(at, std::string::npos) << listing;
  EXPECT_NE(listing.find(" CODE  DISTANCE", at), std::string::npos);
}

// The listing's head carries the day the run started.
TEST(LumbrixWholeRun, TheListingIsDatedWithTheDayOfTheRun) {
  in_temp_dir d("dated");
  const auto day = [] {
    const std::time_t t = std::time(nullptr);
    std::tm now{};
    localtime_r(&t, &now);
    return std::to_string(now.tm_mday) + "-" + std::to_string(now.tm_mon + 1) + "-" + std::to_string(now.tm_year + 1900);
  };
  const std::string before = day();
  const run_output r = run_job(control("&CONTROL NITER=1 /", false));
  const std::string after = day();
  EXPECT_EQ(r.status, 0) << r.console;
  std::smatch m;
  const std::string listing = read("P21C.LPT");
  ASSERT_TRUE(std::regex_search(listing, m, std::regex(R"(date is\s*(\d+)-\s*(\d+)-\s*(\d+) at)"))) << listing;
  const std::string said = std::to_string(std::stoi(m[1])) + "-" + std::to_string(std::stoi(m[2])) + "-" + m[3].str();
  EXPECT_TRUE(said == before || said == after) << said << " (today " << before << ")";
}

// The lock of a run that was stopped names its process when it is taken over;
// a lock held by a live run is named with the holder's process.
TEST(LumbrixWholeRun, TheProcessOfALockIsNamed) {
  in_temp_dir d("lock_named");
  write("LUMBRIX.LCK", "99999999\n");
  write("E.TMP", "of the stopped run");
  const run_output stale = run_job(control("&CONTROL NITER=1 /", false));
  EXPECT_EQ(stale.status, 0) << stale.console;
  EXPECT_NE(stale.console.find(" => LUMBRIX.LCK was left by a run that was stopped (process 99999999): taken over"),
            std::string::npos)
      << stale.console;
  EXPECT_NE(stale.console.find(" => Removed E.TMP, left by that run"), std::string::npos) << stale.console;
  EXPECT_FALSE(fs::exists("LUMBRIX.LCK"));
  lumbrix::directory_lock held = lumbrix::lock_directory();
  ASSERT_TRUE(held.held());
  const run_output refused = run_job(control("&CONTROL NITER=1 /", false));
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.console.find("(LUMBRIX.LCK is locked by process " + std::to_string(::getpid()) +
                                 "); nothing was changed"),
            std::string::npos)
      << refused.console;
  lumbrix::unlock_directory(held);
}

TEST(LumbrixWholeRun, APersonsOwnFilesBesideTheResultsAreLeftAsTheyAre) {
  in_temp_dir d("own_files");
  fs::copy_file(example("P21C.XYZ"), "P21C.XYZ");
  // Names that begin as a result's but are no temporary or copy of a run.
  const std::map<std::string, std::string> own{
      {"P21C.PKS.txt", "my notes on the peaks\n"}, {"P21C.MAP.old", "a map I keep\n"},
      {"P21C.FAS.tmp12abc", "not a temporary\n"},  {"P21C.ZVT.keep", "no process named\n"},
      {"P21C.LPT.1", "an earlier listing\n"},      {"P21C.PKS.back", "kept by hand\n"},
  };
  for (const auto& [name, text] : own) write(name, text);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first run" : "second run, over its own results");
    const run_output r = run_job(read(example("P21C.CDR")));
    EXPECT_EQ(r.status, 0) << r.console;
    EXPECT_EQ(r.console.find("Removed"), std::string::npos) << r.console;
    for (const auto& [name, text] : own) EXPECT_EQ(read(name), text) << name;
    for (const char* f : {"P21C.PKS", "P21C.MAP", "P21C.FAS", "P21C.ZVT", "P21C.LPT"}) EXPECT_TRUE(fs::exists(f)) << f;
    EXPECT_EQ(read("P21C.XYZ"), read(example("P21C.XYZ")));
  }
}

}  // namespace
