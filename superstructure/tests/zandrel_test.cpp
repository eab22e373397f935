/*
 * Runs the zandrel k search on small job texts and checks what it prints and what it leaves in the
 * shared globals input and result. Most jobs with a search are built from a known k: the job
 * becomes text, run writes that to a scratch folder, reads it back with read_inputfile, searches,
 * and returns console and listing as strings. Both globals hold the latest run, so a test has to
 * look at them before it starts another. Other tests feed the reader hand-written text, call the
 * table insertion or the file-name rule directly, or repeat the whole search with plain code and
 * compare.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "base/paths.h"
#include "base/units.h"
#include "superstructure/zandrel_files.h"
#include "superstructure/tests/satellite_jobs.h"
#include "superstructure/zandrel_var.h"

namespace fs = std::filesystem;
using namespace zandrel_var;
using namespace satellite_jobs;

namespace {

// The settings go in ahead of the list, because the reader converts each position with the
// wavelength or DTT1 in force when it meets the list.
std::string sat_file(const job& j) {
  std::ostringstream o;
  o.precision(8);
  // This line alone ends in CR LF, so each generated job also mixes both line ends.
  o << "! satellite job made from a known k\r\n";
  o << "TITLE known k " << j.k[0] << " " << j.k[1] << " " << j.k[2] << "\n";
  o << "SPGR " << j.lattice << " 1\n";
  o << "CELL " << j.cell[0] << " " << j.cell[1] << " " << j.cell[2] << " " << j.cell[3] << " " << j.cell[4] << " "
    << j.cell[5] << "\n";
  if (j.tof)
    o << "TOFTOL " << j.dtt1 << " " << j.tof_tol << "\n";
  else
    o << "CWTOL " << j.lambda << " " << j.tol << "\n";
  o << "K_DIV " << j.k_div << " " << j.k_div << " " << j.k_div << "\n";
  if (j.harmonic) o << "HARMONIC " << j.harmonic << "\n";
  // Extra keyword lines must bring their own line ends and stand before the list; otherwise they
  // would run into the list keyword.
  o << j.extra;
  // The count written is the number of satellites really found. It can be below n_sat, since a CW
  // job stops at the reach of the wavelength, and a larger count would make the reader report a
  // list that ends too early.
  const auto s = satellites(j);
  o << (j.tof ? "TOF_LIST " : "2THETA_LIST ") << s.size() << "\n";
  for (double d : s) {
    // A TOF position is dtt1 / d*, so d* = 0.5 with dtt1 = 6000 gives 12000 microseconds. A CW
    // position is 2 asin(lambda d* / 2) in degrees: 0.5 at 1.5406 gives about 45.3. satellites()
    // keeps lambda d* / 2 at or below 0.9, inside the domain of asin. The CW lines put a comma
    // after the position, the TOF lines only blanks.
    if (j.tof)
      o << j.dtt1 / d << "  1000.0\n";
    else
      o << 2 * std::asin(j.lambda * d / 2) * 180 / M_PI << ", 1000.0\n";
  }
  return o.str();
}

// The listing stays empty when the input was refused or no search was asked for.
struct run_output {
  bool read_ok = false;
  std::string console, listing;
};

// The process id keeps test programs running side by side apart, and the counter keeps the calls
// within one program apart. The caller removes the folder.
fs::path scratch() {
  static int n = 0;
  fs::path d = fs::temp_directory_path() / ("zandrel_test_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
  fs::create_directories(d);
  return d;
}

// Takes one job from text to results. With search = false only the reader runs, which is enough
// for the keyword and error tests. The globals input and result keep their contents after the
// return.
run_output run(const std::string& content, int threads = 0, bool search = true) {
  const fs::path d = scratch();
  const std::string f = (d / "job.sat").string();
  // The temporary stream is closed at the end of this statement, so the text is on disk before
  // read_inputfile opens it. Binary mode keeps the line ends as given.
  std::ofstream(f, std::ios::binary) << content;
  run_output r;
  unit_capture_stdout(&r.console);
  std::string header;
  r.read_ok = read_inputfile(f, header);
  if (r.read_ok && search) {
    const std::string l = (d / "job.kup").string();
    const int lun = unit_find_free(20);
    // EXPECT and not ASSERT, because a gtest ASSERT can only be used in a function that returns
    // void.
    EXPECT_TRUE(unit_open(lun, l, unit_mode::write));
    // The header collected by the reader goes out before the search writes to the same unit, so it
    // opens the listing; the layout test counts its lines from there.
    unit_write(lun, header);
    set_threads(threads);
    zandrel(lun);
    // Put back to 0, so that a thread count asked for by one test does not carry over into the
    // next.
    set_threads(0);
    // The unit is closed before the listing is read back, so that no buffered text is missing from
    // it.
    unit_close(lun);
    std::ifstream in(l, std::ios::binary);
    r.listing.assign(std::istreambuf_iterator<char>(in), {});
  }
  // Reached after a refused input too. The capture points at the local r.console and must end
  // before this function returns.
  unit_capture_stdout(nullptr);
  fs::remove_all(d);
  return r;
}

// k and k' describe the same satellites when k' = +-k + G (G integral) under
// the mmm symmetry of an orthogonal parent cell.
bool equivalent(const std::array<float, 3>& a, const std::array<double, 3>& k, double step) {
  // Tries the eight sign choices and asks whether the difference is near a whole number on each
  // axis. For k = (0.275, 0, 0.35), a result of (0.725, 0, 0.35) passes with sx = -1, as 0.725 +
  // 0.275 = 1.
  for (int sx : {1, -1})
    for (int sy : {1, -1})
      for (int sz : {1, -1}) {
        const double d[3] = {a[0] - sx * k[0], a[1] - sy * k[1], a[2] - sz * k[2]};
        bool ok = true;
        // The 1e-6 absorbs the rounding of the float components, so that a difference of exactly
        // one step still passes.
        for (double x : d) ok = ok && std::fabs(x - std::round(x)) <= step + 1e-6;
        if (ok) return true;
      }
  return false;
}

}  // namespace

// A name without an extension gets .zkf for reading. The listing name is cut at the first dot of
// the file name, not the last, so a.b.sat gives a.kup.
TEST(zandrel, file_names_from_the_argument) {
  const struct { const char* arg; const char* in; const char* out; } cases[] = {
      {"sample", "sample.zkf", "sample.kup"},
      {"sample.sat", "sample.sat", "sample.kup"},
      {"a.b.sat", "a.b.sat", "a.kup"},
      {"../runs/x.sat", "../runs/x.sat", "../runs/x.kup"},  // dots of the folder do not count
      {"..\\runs\\x", "..\\runs\\x.zkf", "..\\runs\\x.kup"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arg);
    const auto n = zandrel_file_names(c.arg);
    EXPECT_EQ(n.first, c.in);
    EXPECT_EQ(n.second, c.out);
  }
}

TEST(zandrel, special_vector_table) {
  // A set drops duplicates, so a size of 84 shows that the table has 84 different vectors. They
  // compare as exact floats, which is why the thirds below are written with the table's own five
  // digits.
  std::set<std::array<float, 3>> rows(special_k_table.begin(), special_k_table.end());
  EXPECT_EQ(rows.size(), 84u);
  EXPECT_EQ(special_k_table[0], (std::array<float, 3>{0, 0, 0}));
  EXPECT_EQ(special_k_table[83], (std::array<float, 3>{0.5f, 0.33333f, 0.33333f}));
}

// Known propagation vectors must come back as the best solution.
TEST(zandrel, known_k_is_the_best_solution) {
  struct known { const char* what; job j; };
  // Every k used here is a multiple of 1/40 on each axis (0.425 = 17/40, 0.275 = 11/40), so with
  // k_div = 40 it lies on a grid point and a nearly perfect match exists. A new case should keep
  // to this or change k_div.
  std::vector<known> cases;
  cases.push_back({"incommensurate CW", job{}});
  job c;
  c.lattice = 'C';
  c.cell = {5.1, 6.3, 4.2, 90, 90, 90};
  c.k = {0.0, 0.425, 0.15};
  cases.push_back({"C-centred CW", c});
  job t;
  t.tof = true;
  t.k = {0.2, 0.3, 0.05};
  cases.push_back({"incommensurate TOF", t});
  job a;
  a.cell = {4.3, 5.1, 6.2, 80, 95, 105};  // every term of the reciprocal metric counts
  a.k = {0.3, 0.2, 0.1};
  cases.push_back({"triclinic cell", a});
  // With harmonic 2 the satellites of 2k = (0.6, 0, 0.2) are mixed into the list, so more lines
  // are asked for than in the other cases.
  job h;
  h.k = {0.3, 0.0, 0.1};
  h.harmonic = 2;
  h.n_sat = 14;
  cases.push_back({"with its second harmonic", h});
  for (const auto& kc : cases) {
    SCOPED_TRACE(kc.what);
    const auto r = run(sat_file(kc.j));
    ASSERT_TRUE(r.read_ok) << r.console;
    // Rows that were never filled still exist in the table, so row 0 means something only once a
    // candidate has been accepted.
    ASSERT_GT(result.accepted, 0) << r.listing;
    const auto& best = result.solution_table[0];
    // The tolerance is half a grid step, 1 / 40 / 2 = 0.0125, so a neighbouring grid point, 0.025
    // away, does not pass.
    EXPECT_TRUE(equivalent(best.k, kc.j.k, 1.0 / kc.j.k_div / 2)) << best.k[0] << " " << best.k[1] << " " << best.k[2];
    EXPECT_LT(best.r, 0.5f);
    EXPECT_NE(r.listing.find(" =>  Best R-factor:"), std::string::npos);
    if (kc.j.harmonic) {
      EXPECT_NE(r.listing.find("     and its harmonic of order  2, kn = ("), std::string::npos);
    }
  }
}

TEST(zandrel, commensurate_search_stops_after_the_special_vectors) {
  job j;
  j.k = {0.5, 0.0, 0.5};
  j.extra = "K_COMMENSURATE\n";
  const auto r = run(sat_file(j));
  ASSERT_TRUE(r.read_ok) << r.console;
  // No grid points means that the search ended with the special vectors; the last check of this
  // run confirms that the grid heading was not printed either.
  EXPECT_EQ(result.grid_points, 0);
  EXPECT_EQ(result.probable_special, 6);
  EXPECT_NE(r.listing.find(" => Special k-vector solutions found! \n"), std::string::npos);
  EXPECT_EQ(r.listing.find("Try these solutions"), std::string::npos);
  EXPECT_NE(r.listing.find(" => A probable solution is the special kvector ks =(  0.5000  0.0000  0.5000)"),
            std::string::npos);
  EXPECT_EQ(r.listing.find("Total number of points in the grid"), std::string::npos);
  // With a k that is no special vector the commensurate search finds nothing.
  job g;
  g.extra = "K_COMMENSURATE\n";
  const auto r2 = run(sat_file(g));
  EXPECT_NE(r2.listing.find(" => No solutions found! for commensurate special k-vectors\n"
                            "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!\n"),
            std::string::npos);
  EXPECT_EQ(r2.listing.find("List of the best"), std::string::npos);
}

// The parallel grid phase gives, character for character, what one thread gives.
TEST(zandrel, listing_is_identical_on_any_number_of_threads) {
  job j;
  j.tol = 0.4;  // many candidates: progress lines and table updates
  j.n_sat = 5;
  j.extra = "LONG-OUTPUT\nNSOL 25\n";
  const std::string f = sat_file(j);
  const auto one = run(f, 1);
  const auto many = run(f, 7);
  ASSERT_TRUE(one.read_ok);
  // result now belongs to the second run. More than 100 solutions are required, because with only
  // a few the threads would hardly have a chance to deliver them out of order.
  EXPECT_GT(result.solutions_found, 100);
  EXPECT_EQ(one.listing, many.listing);
  EXPECT_EQ(one.console, many.console);
}

// The quick squared-modulus test must take and reject exactly what the plain
// matching on the moduli does: a plain scan of the special vectors and the
// grid gives the same counters and the same solution table.
TEST(zandrel, fast_matching_agrees_with_the_plain_rule) {
  job j;
  j.tol = 0.4;
  j.n_sat = 5;
  const auto r = run(sat_file(j));
  ASSERT_TRUE(r.read_ok);
  // Settings, observations and the parent list are taken from the run just made; only the scan
  // over k is done again here.
  const auto& in = input;
  // All of this stays in float, because the results are compared with EXPECT_EQ further down.
  // Changing to double or regrouping the terms could shift the last bit and break the exact match.
  const float d2r = 0.017453292f;
  const float ca = std::cos(in.cell[3] * d2r), cb = std::cos(in.cell[4] * d2r), cg = std::cos(in.cell[5] * d2r);
  const float sa = std::sin(in.cell[3] * d2r), sb = std::sin(in.cell[4] * d2r), sg = std::sin(in.cell[5] * d2r);
  const float f = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  // For the default cell f is practically 1, so g11 is 1 / 16 = 0.0625 and the cross terms nearly
  // vanish.
  const float g11 = sa * sa / (in.cell[0] * in.cell[0] * f), g22 = sb * sb / (in.cell[1] * in.cell[1] * f),
              g33 = sg * sg / (in.cell[2] * in.cell[2] * f);
  // Each mixed product occurs twice in the quadratic form; the factor 2 is taken in here, so trial
  // adds each of them once.
  const float t12 = 2.0f * ((ca * cb - cg) / (in.cell[0] * in.cell[1] * f)),
              t13 = 2.0f * ((ca * cg - cb) / (in.cell[0] * in.cell[2] * f)),
              t23 = 2.0f * ((cb * cg - ca) / (in.cell[1] * in.cell[2] * f));
  std::vector<solution_row> table(static_cast<std::size_t>(in.nsol));
  // The same 30 that an unfilled row carries as its R, so the first candidate below it becomes the
  // best.
  float best = 30.0f;
  int found = 0, accepted = 0;
  std::vector<float> s(result.parent_list.size());
  candidate_copy mt;
  // Handles one k as the search should: distances |H - k| for every parent reflection, the match,
  // the R factor, then the place in the table. found counts the matches, accepted only those whose
  // R is within r_limit.
  auto trial = [&](const std::array<float, 3>& k, bool grid_rule) {
    for (std::size_t p = 0; p < s.size(); ++p) {
      const float x = static_cast<float>(result.parent_list[p][0]) - k[0];
      const float y = static_cast<float>(result.parent_list[p][1]) - k[1];
      const float z = static_cast<float>(result.parent_list[p][2]) - k[2];
      s[p] = std::sqrt(g11 * x * x + g22 * y * y + g33 * z * z + t12 * x * y + t13 * x * z + t23 * y * z);
    }
    // mt is passed on to calc_rfactor below, so the two calls have to stay together and in this
    // order for each k.
    if (!is_solution(static_cast<int>(s.size()), in.n_obs, s.data(), mt)) return;
    ++found;
    const float rf = calc_rfactor(in.n_obs, s.data(), mt);
    if (rf > in.r_limit) return;
    ++accepted;
    // On a tie with the best, a grid point takes row 1, while a special vector does not and falls
    // through to the scan below.
    if (grid_rule ? rf <= best : rf < best) {
      best = rf;
      table.insert(table.begin(), {k, rf});
    } else {
      // Starts at the second row, since the candidate is already known not to beat the first. The
      // strict comparison puts a tie after the rows it equals, and a candidate below no row is
      // left out though it was counted as accepted.
      for (std::size_t p = 1; p < table.size(); ++p)
        if (rf < table[p].r) {
          table.insert(table.begin() + static_cast<long>(p), {k, rf});
          break;
        }
    }
    // An insertion makes the table one row too long; this drops the last row again.
    table.resize(static_cast<std::size_t>(in.nsol));
  };
  // The special vectors come first and the grid follows with its last axis running fastest. The
  // order matters, because it decides which of several equal R values ends up higher.
  for (const auto& k : special_k_table) trial(k, false);
  for (int i = 0; i <= j.k_div; ++i)
    for (int jj = 0; jj <= j.k_div; ++jj)
      for (int l = 0; l <= j.k_div; ++l)
        trial({1.0f * static_cast<float>(i) / static_cast<float>(j.k_div),
               1.0f * static_cast<float>(jj) / static_cast<float>(j.k_div),
               1.0f * static_cast<float>(l) / static_cast<float>(j.k_div)},
              true);
  // Makes sure that the comparison covers a fair number of candidates and does not pass on two
  // empty results.
  EXPECT_GT(found, 10);
  EXPECT_EQ(result.solutions_found, found);
  EXPECT_EQ(result.accepted, accepted);
  EXPECT_EQ(result.best_r, best);
  ASSERT_EQ(result.solution_table.size(), table.size());
  for (std::size_t p = 0; p < table.size(); ++p) {
    SCOPED_TRACE(p + 1);
    EXPECT_EQ(result.solution_table[p].k, table[p].k);
    EXPECT_EQ(result.solution_table[p].r, table[p].r);
  }
}

TEST(zandrel, listing_layouts) {
  job j;
  const auto r = run(sat_file(j));
  ASSERT_TRUE(r.read_ok);
  const auto lines = split_lines(r.listing);
  // Guards the fixed indices that follow.
  ASSERT_GT(lines.size(), 40u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "");
  EXPECT_EQ(lines[2], "   *********************************************");
  EXPECT_EQ(lines[3], "   *            PROGRAM ZANDREL               *");
  EXPECT_EQ(lines[6].substr(0, 11), " => Title: ");
  // The title is padded with blanks to 132 characters after the 11 of its label, whatever its own
  // length.
  EXPECT_EQ(lines[6].size(), 11u + 132u);
  EXPECT_EQ(lines[7], " => NO. of observations:   10");
  EXPECT_EQ(lines[8], " => Angular tolerance (degrees 2theta):  0.0300");
  EXPECT_EQ(lines[9], " => Cell parameters");
  EXPECT_EQ(lines[10], "              a=    4.0000    b=    5.0000      c=    6.0000");
  EXPECT_EQ(lines[11], "          alpha=   90.0000 beta=   90.0000  gamma=   90.0000");
  EXPECT_EQ(lines[12], "     Wavelength= 1.54060");
  EXPECT_NE(r.listing.find("\n => Number of solutions to be retained: 10\n => Input superstructure reflections:\n\n"
                           "     2*Theta      Dstar      Error(Dstar)\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("\n => Lattice =  1 => Harmonic index =  0\n => Primitive lattice\n"), std::string::npos);
  EXPECT_NE(r.listing.find("     (Kzmin, Kzmax) =  (  0.0000  1.0000)\n\n\n => Writing partial results ...\n\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("\n     I from    0 to       40  for (Kxmin, Kxmax) = (  0.0000  1.0000)\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("       Kx          Ky          Kz         R-factor \n"), std::string::npos);
  EXPECT_NE(r.listing.find("     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n     " +
                           std::string(73, '-') + " \n"),
            std::string::npos);
  // Each observation line of the satellite list: (3X,3I3,I4,5(4X,F8.4)).
  const auto at = r.listing.find(std::string(73, '-'));
  // The text is cut at the start of the rule, so element 0 is the rule itself and element 1 the
  // first observation line, 3 + 9 + 4 + 60 = 76 characters wide.
  const auto sat_lines = split_lines(r.listing.substr(at));
  EXPECT_EQ(sat_lines[1].size(), 3u + 9 + 4 + 5 * 12);
}

TEST(zandrel, input_errors_give_their_message_and_no_listing) {
  const std::string cell = "CELL 4 5 6 90 90 90\n";
  const std::string list = "2THETA_LIST 2\n20.0\n30.0\n";
  const struct { const char* what; std::string content; const char* message; } cases[] = {
      {"empty file", "", "contains nothing"},
      {"no cell", list, " => No unit cell parameters have been provided!"},
      {"no list", cell, " => No list of satellite peak positions has been provided!"},
      {"a Q list is not read", cell + "Q_LIST 1\n0.5\n", " => No list of satellite peak positions has been provided!"},
      {"bad cell", "CELL 4 5 x\n" + list, " => Error reading the cell parameters (line 1)\n"},
      {"bad harmonic", cell + "HARMONIC two\n" + list, " => Error reading the HARMONIC value"},
      {"bad range", cell + "K_RANGE 0 1 0\n" + list, " => Error reading the k-vectors range values"},
      {"bad divisions", cell + "K_DIV 10 10\n" + list, " => Error reading number of divisions of k-vector ranges"},
      {"bad count", cell + "D_LIST many\n1.0\n", " => Error reading the number of observation in D*_LIST"},
      {"bad tof count", cell + "TOF_LIST x\n1.0\n", " => Error reading the number of observation in TOF_LIST"},
      {"list too short", cell + "2THETA_LIST 3\n20.0\n", " => The list 2THETA_LIST ends before its 3 positions (line 2)\n"},
      {"bad position", cell + "2THETA_LIST 2\n20.0\nabc\n", " => Error reading the position in line 4"},
      {"too many observations", cell + "2THETA_LIST 41\n", "at most 40 satellite positions"},
      {"zero divisions", cell + "K_DIV 0 10 10\n" + list, "must be positive"},
      {"too many solutions", cell + "NSOL 7000\n" + list, "between 1 and 6000"},
      // A letter in a number is an error naming the line, never the defaults.
      {"a letter in the wavelength", cell + "CWTOL 2.4x00 0.15\n" + list,
       " => Error reading the wavelength and tolerance (CWTOL) (line 2)\n"},
      {"a letter in the tolerance", cell + "CWTOL 2.4 0.1x\n" + list,
       " => Error reading the wavelength and tolerance (CWTOL) (line 2)\n"},
      {"no wavelength", cell + "CWTOL\n" + list, " => Error reading the wavelength and tolerance (CWTOL) (line 2)\n"},
      {"a letter in dtt1", cell + "TOFTOL 5x00 20\n" + list,
       " => Error reading the constant DTT1 and tolerance (TOFTOL) (line 2)\n"},
      {"a letter in NSOL", cell + "NSOL 1x\n" + list, " => Error reading the number of solutions (NSOL) (line 2)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = run(c.content, 0, false);
    EXPECT_FALSE(r.read_ok);
    EXPECT_NE(r.console.find(c.message), std::string::npos) << r.console;
  }
  std::string console;
  // run() always creates its file, so the missing-file case calls the reader directly and has to
  // start and end the capture itself.
  unit_capture_stdout(&console);
  std::string header;
  EXPECT_FALSE(read_inputfile("/nonexistent/job.sat", header));
  unit_capture_stdout(nullptr);
  EXPECT_NE(console.find(" => Warning! ... File not found! "), std::string::npos);
  // An empty file found under another letter case is empty, not missing.
  const fs::path d = scratch();
  std::ofstream((d / "EMPTY.SAT").string()) << "";
  // Cleared so that only text from the next call can satisfy the check.
  console.clear();
  unit_capture_stdout(&console);
  EXPECT_FALSE(read_inputfile((d / "empty.sat").string(), header));
  unit_capture_stdout(nullptr);
  EXPECT_NE(console.find(" contains nothing "), std::string::npos) << console;
  fs::remove_all(d);
}

TEST(zandrel, keyword_rules) {
  const std::string cell = "cell 4 5 6 90 90 90\n";
  // Lower case is read; the later of CWTOL and TOFTOL decides; a CWTOL after
  // the list leaves the converted positions alone; CWTOL with lambda only
  // sets the tolerance to 0.3.
  auto r = run(cell + "spgr f m -3 m\ncwtol 1.0\n2theta_list 1\n60.0\ncwtol 2.0 0.1\n", 0, false);
  ASSERT_TRUE(r.read_ok) << r.console;
  EXPECT_EQ(input.lattice, 3);
  // The second cwtol sets the wavelength to 2.0, yet the position below was converted with 1.0;
  // with 2.0 it would have given 0.5.
  EXPECT_FLOAT_EQ(input.wavelength, 2.0f);
  EXPECT_NEAR(input.dstar_obs[0], 1.0f, 1e-6f);  // 2 sin 30 / 1.0
  r = run(cell + "TOFTOL 5000\nSPGR Z 1\nD_LIST 1\n2.0\n", 0, false);
  ASSERT_TRUE(r.read_ok);
  // TOFTOL with DTT1 alone takes a tolerance of 20. The unknown lattice letter Z counts as 1,
  // primitive, and the d value of 2.0 becomes 5000 * 2 = 10000 microseconds and d* = 0.5.
  EXPECT_FLOAT_EQ(input.tolerance, 20.0f);
  EXPECT_EQ(input.lattice, 1);
  EXPECT_TRUE(input.tof);
  EXPECT_FLOAT_EQ(input.x_obs[0], 10000.0f);
  EXPECT_FLOAT_EQ(input.dstar_obs[0], 0.5f);
  // NSOL without its count keeps ten solutions (whatever an earlier NSOL
  // said); a comma may separate the pair; a third number is not read.
  r = run(cell + "NSOL 20\nNSOL\nCWTOL 2.0,0.2\n2THETA_LIST 1\n60.0\n", 0, false);
  ASSERT_TRUE(r.read_ok) << r.console;
  EXPECT_EQ(input.nsol, 10);
  EXPECT_FLOAT_EQ(input.tolerance, 0.2f);
  r = run(cell + "CWTOL 2.0 0.2 7\n2THETA_LIST 1\n60.0\n", 0, false);
  ASSERT_TRUE(r.read_ok) << r.console;
  EXPECT_FLOAT_EQ(input.tolerance, 0.2f);
}

// A line whose keyword the file does not know (a misspelt CWTOL, NSOL or
// SHORT-OUTPUT) is said with the file and its line, and counted: the run ends
// with status 2. Comments, blank lines, stray number lines and the lines of a
// list (of a Q list too, which the search does not read) are no keyword
// lines. A tab is a blank between words.
TEST(zandrel, unknown_keywords_said_with_their_line) {
  const std::string cell = "CELL 4 5 6 90 90 90\n";
  const struct {
    std::string text;
    std::vector<int> said;
    float wavelength;
  } cases[] = {
      {cell + "CWTL 2.4000 0.15\n2THETA_LIST 1\n60.0\n", {2}, 1.0f},
      {cell + "NSL 10\nSHORT-OUTPT\nCWTOL 2.4 0.15\n2THETA_LIST 1\n60.0\n", {2, 3}, 2.4f},
      {"! a comment\n\n" + cell + "CWTOL 2.4 0.15\nQ_LIST 2\n 1.5 10\n 2.5 20\n2THETA_LIST 1\n60.0 x\n   75.2\n", {}, 2.4f},
      {"TITLE\tt\nCELL\t4 5 6\t90 90 90\nCWTOL\t2.4\t0.15\n2THETA_LIST\t1\n60.0\n", {}, 2.4f},
      {cell + "CWTOL 2.4 0.15\n2THETA_LIST 1\n60.0\nCWTOLL 2.0\n", {5}, 2.4f},
      {"\xEF\xBB\xBFTITEL x\n" + cell + "CWTOL 2.4 0.15\n2THETA_LIST 1\n60.0\n", {1}, 2.4f},
  };
  for (const auto& c : cases) {
    const auto r = run(c.text, 0, false);
    ASSERT_TRUE(r.read_ok) << c.text << r.console;
    EXPECT_EQ(input_lines_passed_over(), static_cast<int>(c.said.size())) << c.text << r.console;
    for (int line : c.said)
      EXPECT_NE(r.console.find("Line " + std::to_string(line) + " of the file "), std::string::npos)
          << c.text << r.console;
    // Compares two truth values: the warning has to appear when a line was passed over and stay
    // away otherwise.
    EXPECT_EQ(r.console.find("no keyword of the file") != std::string::npos, !c.said.empty()) << c.text << r.console;
    EXPECT_FLOAT_EQ(input.wavelength, c.wavelength) << c.text;
    EXPECT_EQ(r.console.find("may be cut short"), std::string::npos) << c.text << r.console;
  }
  // A last line without its line end: read, and said (the count is not changed).
  const auto r = run(cell + "CWTOL 2.4 0.15\n2THETA_LIST 2\n60.0\n75.2", 0, false);
  ASSERT_TRUE(r.read_ok) << r.console;
  EXPECT_EQ(input_lines_passed_over(), 0);
  EXPECT_NE(r.console.find("Line 5, the last line of the file "), std::string::npos) << r.console;
  EXPECT_NE(r.console.find("may be cut short inside it"), std::string::npos) << r.console;
}

// Console texts of the search, and the short-mode rule: a progress line with
// every 100th grid candidate, a "  Solution: " listing line only with the 99th
// of each hundred.
TEST(zandrel, console_lines_and_the_short_mode_rule) {
  job j;
  j.tol = 0.4;
  j.n_sat = 5;
  const auto r = run(sat_file(j));
  ASSERT_TRUE(r.read_ok);
  EXPECT_NE(r.console.find(" => Testing 84 internal k-vectors\n"), std::string::npos);
  EXPECT_NE(r.console.find(" => End special k-vectors test ... continuing with general k-vectors\n"
                           " =>  Total number of points in the grid :   68921\n"),
            std::string::npos);
  // special has its final value before the first progress line is met, because the special vectors
  // are tested before the grid.
  int special = 0, progress = 0;
  for (const auto& l : split_lines(r.console)) {
    if (l.rfind("     Solution:", 0) == 0) {
      ++special;
      EXPECT_EQ(l.size(), 14u + 8 + 5 + 21 + 8 + 8) << l;  // (A,I8,A,3F7.4,A,F8.4)
      // The candidate number follows the 14 characters of the label and must count up by one from
      // 1.
      EXPECT_EQ(std::stoi(l.substr(14, 8)), special);
      EXPECT_EQ(l.substr(22, 5), " k =(");
    } else if (l.find("%  S:") == 7) {
      ++progress;
      EXPECT_EQ(l.size(), 7u + 5 + 8 + 5 + 21 + 8 + 8 + 10 + 8) << l;  // (F7.2,A,I8,A,3F7.4,2(A,F8.4))
      // Column 62 is the sum of the fields before it: 7 + 5 + 8 + 5 + 21 + 8 + 8.
      EXPECT_EQ(l.substr(62, 10), "   R-best:");
      // The printed number runs on from the special vectors, so they are taken off first. With 12
      // of them, progress lines would carry 112, 212 and so on.
      EXPECT_EQ((std::stoi(l.substr(12, 8)) - special) % 100, 0) << l;
    }
  }
  const int grid = result.solutions_found - special;
  EXPECT_GE(grid, 100);
  EXPECT_EQ(progress, grid / 100);
  int listed = 0;
  for (const auto& l : split_lines(r.listing))
    if (l.rfind("  Solution: ", 0) == 0) {
      ++listed;
      EXPECT_EQ((std::stoi(l.substr(12, 8)) - special) % 100, 99) << l;
    }
  // (grid + 1) / 100 is how many numbers up to grid end in 99: 2 for 250 (99 and 199), and also 2
  // for 199. It is an upper limit; fewer lines are accepted.
  EXPECT_LE(listed, (grid + 1) / 100);
}

namespace {

TEST(zandrel, sol_re_arrange_keeps_the_table_in_order) {
  // A table of four rows after a first best of 5 (rows 2-4 still at 30).
  const std::array<float, 3> k1{0.1f, 0, 0}, k2{0.2f, 0, 0}, k3{0.3f, 0, 0}, k4{0.4f, 0, 0};
  // Every case gets a fresh table, since the call changes it in place. The fourth row is left at
  // its default R of 30.
  auto start = [&] {
    std::vector<solution_row> t(4);
    t[0] = {k1, 5.0f};
    t[1] = {k2, 8.0f};
    t[2] = {k3, 12.0f};
    return t;
  };
  const struct {
    const char* what;
    float r;
    bool grid_rule;
    bool best;
    std::array<float, 4> rs;  // R of rows 1-4 afterwards
    float best_r;
  } cases[] = {
      {"a new best moves every row down", 4.0f, false, true, {4, 5, 8, 12}, 4.0f},
      {"a tie with the best is no new best", 5.0f, false, false, {5, 5, 8, 12}, 5.0f},
      {"a tie makes a new best by the grid rule", 5.0f, true, true, {5, 5, 8, 12}, 5.0f},
      {"between rows 2 and 3", 10.0f, false, false, {5, 8, 10, 12}, 5.0f},
      {"a tie with a row goes after it", 8.0f, false, false, {5, 8, 8, 12}, 5.0f},
      {"below the last row filled", 20.0f, false, false, {5, 8, 12, 20}, 5.0f},
      {"not below any row: dropped", 30.0f, false, false, {5, 8, 12, 30}, 5.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<solution_row> t = start();
    float best_r = 5.0f;
    // The return value is true only for a new best; a candidate placed lower in the table returns
    // false and leaves best_r as it was.
    EXPECT_EQ(sol_re_arrange(c.r, best_r, k4, t, c.grid_rule), c.best);
    EXPECT_EQ(best_r, c.best_r);
    ASSERT_EQ(t.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(t[static_cast<std::size_t>(i)].r, c.rs[static_cast<std::size_t>(i)]) << i;
    // The candidate's k stands where its R went in.
    const auto it = std::find_if(t.begin(), t.end(), [&](const solution_row& s) { return s.k == k4; });
    // k4 is in no starting row, so finding it means that the candidate was inserted; only the R of
    // 30 is dropped.
    EXPECT_EQ(it != t.end(), c.r < 30.0f);
  }
  // A new best takes row 1; the former row 4 is dropped.
  std::vector<solution_row> t = start();
  // Fills the last row with an R of its own, so that the 12 expected there at the end shows that
  // the 13 was pushed out.
  t[3] = {k3, 13.0f};
  float best_r = 5.0f;
  sol_re_arrange(1.0f, best_r, k4, t);
  EXPECT_EQ(t[0].k, k4);
  EXPECT_EQ(t[1].k, k1);
  EXPECT_EQ(t[3].r, 12.0f);
}

}  // namespace

namespace {

TEST(zandrel, every_list_kind_in_both_scattering_kinds) {
  // One position of each kind, converted with the settings in force: CW with
  // lambda 1.5 and 0.2 degrees, TOF with dtt1 5000 and 8 microseconds.
  const double lam = 1.5, tol_r = 0.2 * M_PI / 180, dtt1 = 5000, tol = 8;
  const double ds_2t = 2 * std::sin(0.5 * 40.0 * M_PI / 180) / lam;
  // Whatever the list holds, x is the position on the instrument's scale: d = 2.5 in TOF becomes
  // 5000 * 2.5 = 12500. The CW errors are all cos(theta) / lambda times the tolerance, for the d
  // lists written with a square root. In TOF the error is tol * d*^2 / dtt1, so d* = 0.5 gives 8 *
  // 0.25 / 5000 = 0.0004, the same as the TOF_LIST form at 10000.
  const struct {
    const char* list;
    bool cw;
    double value;
    double dstar, x, err;
  } cases[] = {
      {"2THETA_LIST", true, 40.0, ds_2t, 40.0, tol_r * std::cos(0.5 * 40.0 * M_PI / 180) / lam},
      {"D*_LIST", true, 0.5, 0.5, 2 * std::asin(lam * 0.5 / 2) * 180 / M_PI,
       tol_r * std::sqrt(4 - (lam * 0.5) * (lam * 0.5)) / (2 * lam)},
      {"D_LIST", true, 2.5, 0.4, 2 * std::asin(lam * 0.4 / 2) * 180 / M_PI,
       tol_r * std::sqrt(4 - (lam * 0.4) * (lam * 0.4)) / (2 * lam)},
      {"D*_LIST", false, 0.5, 0.5, dtt1 / 0.5, tol * 0.25 / dtt1},
      {"D_LIST", false, 2.5, 0.4, dtt1 * 2.5, tol * 0.16 / dtt1},
      {"TOF_LIST", false, 10000.0, 0.5, 10000.0, tol * dtt1 / (10000.0 * 10000.0)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.list) + (c.cw ? " CW" : " TOF"));
    const std::string settings = c.cw ? "CWTOL 1.5 0.2\n" : "TOFTOL 5000 8\n";
    std::ostringstream value;
    value << c.value;
    const auto r = run("CELL 4 5 6 90 90 90\n" + settings + c.list + " 1\n" + value.str() + "\n", 0, false);
    ASSERT_TRUE(r.read_ok) << r.console;
    EXPECT_EQ(input.cw, c.cw);
    EXPECT_NEAR(input.dstar_obs[0], c.dstar, 1e-6 * c.dstar);
    EXPECT_NEAR(input.x_obs[0], c.x, 1e-5 * c.x);
    EXPECT_NEAR(input.err[0], c.err, 1e-5 * c.err);
    // raw_obs keeps the number as typed, 2.5 for a D_LIST, beside the converted d* of 0.4.
    EXPECT_FLOAT_EQ(input.raw_obs[0], static_cast<float>(c.value));
  }
}

// The closing block: CPU time in three units and the wall time on a line of
// its own, each number in the same column.
TEST(zandrel_listing, time_block_gives_cpu_and_wall_time) {
  // 90 s are 1.50 minutes and 0.025 hours, which two decimals show as 0.03. The wall time is
  // independent of the CPU time and is given in seconds only.
  const std::string block = zandrel_time_block(90.0f, 12.5f);
  EXPECT_EQ(block,
            "\n                  Total CPU-Time \n\n"
            "             CPU-seconds:          90.00\n"
            "             CPU-minutes:           1.50\n"
            "             CPU-hours  :           0.03\n"
            "            Wall-seconds:          12.50\n");
}

}  // namespace
