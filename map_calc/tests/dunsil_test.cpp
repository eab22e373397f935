// Dunsil: names, control file, data files, map, peaks, listing, binary file
// and the run's exit status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "map_calc/dnslfft.h"
#include "map_calc/dnslinfo.h"
#include "map_calc/dnsloperations.h"
#include "map_calc/dnslparametros.h"
#include "map_calc/dnslpeaks.h"
#include "text/command_line.h"

namespace fs = std::filesystem;
namespace P = dnslparametros;

namespace {

// A scratch folder (lower case: the control file is read in lower case) that
// is the current directory while the test runs.
class Dunsil : public ::testing::Test {
 protected:
  fs::path dir, home;
  void SetUp() override {
    home = fs::current_path();
    dir = fs::temp_directory_path() /
          ("dunsil_test_" + std::to_string(::getpid()) + "_" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::string d = dir.string();
    for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    dir = d;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(home);
    fs::remove_all(dir);
  }
  static void write(const std::string& name, const std::string& text) {
    fs::create_directories(fs::path(name).parent_path().empty() ? fs::path(".") : fs::path(name).parent_path());
    std::ofstream(name) << text;
  }
  static std::string read(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  // Runs dunsil with the arguments; returns the exit status.
  int run(std::vector<std::string> args, std::string* console = nullptr, const std::string* input = nullptr) {
    std::vector<const char*> argv{"dunsil"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    init_command_line(static_cast<int>(argv.size()), argv.data());
    std::string out;
    unit_capture_stdout(&out);
    if (input) unit_feed_stdin(input);
    const int status = dnsloperations::run_dunsil();
    unit_capture_stdout(nullptr);
    unit_feed_stdin(nullptr);
    if (console) *console = out;
    return status;
  }
};

// P -1, a = 10 A cubic, reflections to index 3: a small centrosymmetric job.
const char* kBaseInp =
    "titl Test Job\n"
    "cell 10 10 10 90 90 90\n"
    "spgr p -1\n"
    "four fobs\n"
    "file fou job.fou\n";

std::string reflections_p1bar() {
  std::string s = "title line\n";
  int n = 0;
  for (int h = 0; h <= 3; ++h)
    for (int k = -3; k <= 3; ++k)
      for (int l = -3; l <= 3; ++l) {
        if (h == 0 && (k < 0 || (k == 0 && l <= 0))) continue;
        const float f = 10.0f / static_cast<float>(1 + h * h + k * k + l * l);
        char line[100];
        std::snprintf(line, sizeof line, "%4d%4d%4d%10.3f%10.3f%8.1f\n", h, k, l, f, f, (h + k + l) % 2 ? 180.0 : 0.0);
        s += line;
        ++n;
      }
  return s;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(DunsilNames, DerivedFromTheFirstDotOfTheFileName) {
  struct row {
    const char* control;
    const char* listing;
    const char* inp;
    const char* out;
    const char* pks;
    const char* bin;
    const char* fou;
  };
  const row rows[] = {
      {"job", "", "job.inp", "job.fout", "job.pks", "job.bin", "job.fou"},
      {"job.inp", "", "job.inp", "job.fout", "job.pks", "job.bin", "job.fou"},
      {"job.inp", "out", "job.inp", "out.fout", "job.pks", "job.bin", "job.fou"},
      {"job.inp", "out.txt", "job.inp", "out.txt", "job.pks", "job.bin", "job.fou"},
      {"a.b.inp", "", "a.b.inp", "a.fout", "a.pks", "a.bin", "a.fou"},
      // A "." in a folder name does not count.
      {"runs/v1.2/q.inp", "", "runs/v1.2/q.inp", "runs/v1.2/q.fout", "runs/v1.2/q.pks", "runs/v1.2/q.bin",
       "runs/v1.2/q.fou"},
      {"./q", "", "./q.inp", "./q.fout", "./q.pks", "./q.bin", "./q.fou"},
      {"../x/q.inp", "res/out", "../x/q.inp", "res/out.fout", "../x/q.pks", "../x/q.bin", "../x/q.fou"},
  };
  for (const row& r : rows) {
    dnsloperations::init_var();
    dnsloperations::derive_names(r.control, r.listing);
    SCOPED_TRACE(r.control);
    EXPECT_EQ(P::file_inp.trimmed(), r.inp);
    EXPECT_EQ(P::file_out.trimmed(), r.out);
    EXPECT_EQ(P::file_pks.trimmed(), r.pks);
    EXPECT_EQ(P::file_bin.trimmed(), r.bin);
    EXPECT_EQ(P::file_fou.trimmed(), r.fou);
  }
}

TEST(DunsilGrid, PowersOfTwoFromFourPointsPerAngstrom) {
  EXPECT_EQ(dnsloperations::auto_grid(12, 10.0f), 64);  // 40 > 24, raised to 64
  EXPECT_EQ(dnsloperations::auto_grid(25, 10.0f), 64);  // 51 raised to 64
  EXPECT_EQ(dnsloperations::auto_grid(0, 1.0f), 8);
  EXPECT_EQ(dnsloperations::auto_grid(40, 10.0f), 128);  // 81
  EXPECT_EQ(dnsloperations::raise_power2(60), 64);
  EXPECT_EQ(dnsloperations::raise_power2(100), 128);
  EXPECT_EQ(dnsloperations::raise_power2(64), 64);
  EXPECT_EQ(dnsloperations::raise_power2(3), 8);
  EXPECT_EQ(dnsloperations::raise_power2((1 << 20) + 1), (1 << 20) + 1);
}

TEST(DunsilFft, Lmod) {
  EXPECT_EQ(dnslfft::lmod(-1, 64), 63);
  EXPECT_EQ(dnslfft::lmod(64, 64), 0);
  EXPECT_EQ(dnslfft::lmod(130, 64), 2);
  EXPECT_EQ(dnslfft::lmod(-130, 64), 62);
}

// The example's rutile job with its reflection file spoiled: a line that does
// not read after the first reflection is a reflection lost, listed with its
// line and file in the listing and on the console, and the run ends with 2.
TEST_F(Dunsil, UnreadableReflectionLinesAreListedCountedAndEndWithTwo) {
  const std::string ex = std::string(SUITE_SOURCE_DIR) + "/examples/dunsil/";
  const std::string inp = read(ex + "rutile.inp");
  std::vector<std::string> fou;
  {
    std::istringstream in(read(ex + "rutile.fou"));
    for (std::string l; std::getline(in, l);) fou.push_back(l);
  }
  ASSERT_GT(fou.size(), 30u);
  auto join = [](const std::vector<std::string>& v) {
    std::string t;
    for (const std::string& l : v) t += l + "\n";
    return t;
  };
  write("rutile.inp", inp);
  write("rutile.atm", read(ex + "rutile.atm"));
  // The whole file reads: status 0.
  write("rutile.fou", join(fou));
  std::string console;
  ASSERT_EQ(run({"rutile.inp"}, &console), 0) << console;
  EXPECT_TRUE(contains(read("rutile.fout"), "       Dunsil Program finished OK\n"));

  // A letter in a number (line 5) and a line cut short (line 8); a blank
  // line among the reflections holds none and is no loss.
  std::vector<std::string> bad = fou;
  const std::string line5 = "    1    0    1    23.8x6    24.009      0.00";
  bad[4] = line5;
  bad[7] = "    1    1    1    17.";
  bad.insert(bad.begin() + 10, "");
  write("rutile.fou", join(bad));
  ASSERT_EQ(run({"rutile.inp"}, &console), 2) << console;
  const std::string listing = read("rutile.fout");
  for (const std::string* t : {&listing, static_cast<const std::string*>(&console)}) {
    EXPECT_TRUE(contains(*t, " Unreadable reflection at line 5 of rutile.fou: " + line5.substr(4) + "\n")) << *t;
    EXPECT_TRUE(contains(*t, " Unreadable reflection at line 8 of rutile.fou: 1    1    1    17.\n")) << *t;
    EXPECT_FALSE(contains(*t, "at line 11 ")) << *t;
    EXPECT_TRUE(contains(*t, "       Dunsil Program finished with 2 unreadable reflection lines skipped\n")) << *t;
    EXPECT_FALSE(contains(*t, "finished OK")) << *t;
  }
  EXPECT_TRUE(fs::exists("rutile.bin"));  // the map of the rest is made

  // Twelve lost: the first ten listed, then the count of the rest.
  bad = fou;
  for (int i = 3; i < 15; ++i) bad[static_cast<std::size_t>(i)].replace(20, 1, "z");
  write("rutile.fou", join(bad));
  ASSERT_EQ(run({"rutile.inp"}, &console), 2) << console;
  EXPECT_TRUE(contains(console, "at line 13 of rutile.fou")) << console;
  EXPECT_FALSE(contains(console, "at line 14 of rutile.fou")) << console;
  EXPECT_TRUE(contains(console, " ... and 2 more unreadable reflection lines\n")) << console;
  EXPECT_TRUE(contains(console, "finished with 12 unreadable reflection lines skipped")) << console;

  // A value that is no number (NaN, beyond single precision) makes its line
  // unreadable as a letter does: skipped and said, status 2.
  for (const char* value : {"nan", "1e39"}) {
    SCOPED_TRACE(value);
    bad = fou;
    bad[5] = std::string("    1    1    0    ") + value + "    5.000      0.00";
    write("rutile.fou", join(bad));
    console.clear();
    ASSERT_EQ(run({"rutile.inp"}, &console), 2) << console;
    EXPECT_TRUE(contains(console, " Unreadable reflection at line 6 of rutile.fou: ")) << console;
    EXPECT_TRUE(contains(console, "finished with 1 unreadable reflection lines skipped")) << console;
  }

  // The title and caption lines before the first reflection stay tolerated.
  bad = fou;
  bad.insert(bad.begin() + 1, "  a second caption line");
  write("rutile.fou", join(bad));
  EXPECT_EQ(run({"rutile.inp"}, &console), 0) << console;
}

TEST_F(Dunsil, WholeRunFinishesOkWithStatusZero) {
  write("job.inp", std::string(kBaseInp) + "scan 5\nfile bin\nend\n");
  write("job.fou", reflections_p1bar());
  EXPECT_EQ(run({"job"}), 0);
  const std::string listing = read("job.fout");
  EXPECT_TRUE(contains(listing, "       Dunsil Program finished OK\n"));
  EXPECT_TRUE(fs::exists("job.pks"));
  EXPECT_TRUE(fs::exists("job.bin"));
  EXPECT_FALSE(fs::exists("job.bin.tmp"));
  // The sections of a job without atoms and list directives, in order.
  std::vector<std::string> sections;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);)
    if (line.rfind(" !----     ", 0) == 0) sections.push_back(line.substr(11));
  EXPECT_EQ(sections, (std::vector<std::string>{"Files Information", "Cell parameters Information",
                                                "Space Group Information", "FFT Information",
                                                "Scan Peaks Information"}));
}

TEST_F(Dunsil, MissingControlFileEndsInErrorWithoutListing) {
  std::string console;
  EXPECT_EQ(run({"nothing.inp"}, &console), 1);
  EXPECT_TRUE(contains(console, " **** ERROR: Input Control File does not exist: nothing.inp\n"));
  EXPECT_TRUE(contains(console, "Dunsil Program finished in Error"));
  EXPECT_FALSE(fs::exists("nothing.fout"));
}

TEST_F(Dunsil, ThreeArgumentsAreRefused) {
  std::string console;
  EXPECT_EQ(run({"a", "b", "c"}, &console), 1);
  EXPECT_TRUE(contains(console, "Wrong arguments in command line"));
}

TEST_F(Dunsil, PromptsForTheNamesWithoutArguments) {
  write("job.inp", std::string(kBaseInp) + "end\n");
  write("job.fou", reflections_p1bar());
  const std::string answers = "job\nlisting\n";
  std::string console;
  EXPECT_EQ(run({}, &console, &answers), 0);
  EXPECT_TRUE(contains(console, " Input Data File (.inp): "));
  EXPECT_TRUE(contains(console, " Output Data File (.out): "));
  EXPECT_TRUE(fs::exists("listing.fout"));
  const std::string empty = "\n";
  EXPECT_EQ(run({}, &console, &empty), 1);
  const std::string no_listing = "job\n\n";
  EXPECT_EQ(run({}, &console, &no_listing), 1);
}

TEST_F(Dunsil, BannerAndClosingBlockColumns) {
  write("job.inp", std::string(kBaseInp) + "end\n");
  write("job.fou", reflections_p1bar());
  run({"job.inp"});
  std::istringstream in(read("job.fout"));
  std::vector<std::string> l;
  for (std::string line; std::getline(in, line);) l.push_back(line);
  ASSERT_GT(l.size(), 20u);
  EXPECT_EQ(l[0], " !" + std::string(75, '*') + "!");
  EXPECT_EQ(l[1], " !****  FOURIER MAPS CALCULATION PROGRAM (Version:Windows 9X/NT/2K/XP)   ****!");
  EXPECT_EQ(l[2].size(), 78u);
  EXPECT_EQ(l[2].substr(57, 10), "Release:  ");
  EXPECT_EQ(l[2].substr(67), "04.04 ****!");
  EXPECT_EQ(l[3], " !****  " + std::string(63, ' ') + "  ****!");
  EXPECT_EQ(l[4].size(), 78u);
  EXPECT_EQ(l[4].substr(8, 6), "Date: ");
  EXPECT_EQ(l[4].substr(57, 6), "Time: ");
  EXPECT_EQ(l[6], " ");
  const std::size_t n = l.size();
  EXPECT_EQ(l[n - 1], l[0]);
  EXPECT_EQ(l[n - 2], " !****" + std::string(67, ' ') + "****!");
  EXPECT_EQ(l[n - 4], " !****  test job" + std::string(55, ' ') + "  ****!");
  EXPECT_EQ(l[n - 7], "       Dunsil Program finished OK");
  EXPECT_EQ(l[n - 10].substr(0, 17), "       Cpu Time: ");
  EXPECT_EQ(l[n - 10].substr(25), " secs");
  // The wall time on its own line, its number in the CPU time's columns.
  ASSERT_EQ(l[n - 9].size(), 30u);
  EXPECT_EQ(l[n - 9].substr(0, 17), "       Wall Time:");
  EXPECT_EQ(l[n - 9].substr(25), " secs");
  EXPECT_GE(std::stod(l[n - 9].substr(17, 8)), 0.0);
  EXPECT_EQ(l[n - 8], " ");
}

TEST_F(Dunsil, ListingTitleCutAt72WithDots) {
  EXPECT_EQ(dnslinfo::shown_title(std::string(78, 'x')), std::string(72, 'x') + "...");
  EXPECT_EQ(dnslinfo::shown_title(std::string(72, 'y')), std::string(72, 'y'));
  std::tm t{};
  t.tm_mday = 3;
  t.tm_mon = 1;
  t.tm_year = 126;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  EXPECT_EQ(dnslinfo::date_line(t),
            " !****  Date: 03/02/2026" + std::string(33, ' ') + "Time: 09:05:07" + "  ****!");
}

// One fixture line per message of the control-file reader and the data checks.
TEST_F(Dunsil, EveryFailureWritesItsMessageAndEndsInError) {
  struct row {
    const char* lines;   // control lines after the base
    const char* message;
    bool base = true;
    bool end = true;
  };
  const row rows[] = {
      {"bogus\n", "Unknown command name: bogu"},
      {"endx\n", "Unknown command name: endx"},
      {"cell 1 2 3 90 90\n", "Cell Parameters in Input File"},
      {"f000 1 2 3\n", "F000 Parameters in Input File"},
      {"spgr x 9 q\n", ""},  // the space-group routine's own message
      {"atom 12 0 0 0\n", "Name of the atom not found"},
      {"atom c1 0 0\n", "Coordinates of the atom are wrong"},
      {"four fxxx\n", "Fourier Synthesis Type Wrong"},
      {"four patt\n", "Patterson type wrong"},
      {"tran matr 1 2\n", "In U transformation matrix"},
      {"tran matr 1 0 0\n0 1\n0 0 1\n", "Invalid format for transformation U matrix"},
      {"tran matr\n1 0 0\n", "Reading the Matrix...", true, false},
      {"refl xxxx 1\n", "In reflections limits"},
      {"refl sran 0.1\n", "You must write the values for (Smax-Smin) range"},
      {"refl smax\n", "Write the value for Smax"},
      {"refl smin 1 2\n", "Write the value for Smin"},
      {"refl sigm\n", "Write the value for Sigma"},
      {"grid 16 16\n", "In Grid values"},
      {"form\n", "You are using an incorrect format for reading data..."},
      {"form h k l zz\n", "In the format instructions"},
      {"file xyz\n", "In File Directive..."},
      {"file fou missing.fou\n", "Opening the HKL - F's Data File: missing.fou"},
      {"file atom missing.atm\n", "Opening the ATM Data File"},
      {"atom c1 0 0 0\nfile atom job.atm\n", "Atom directive incompatible with atoms file"},
      {"scan\n", "You need indicate the number of peaks to found..."},
      {"list xyz\n", "In List Directive..."},
      {"list dist 1\n", "In List Dist values"},
      {"list dist 1.x 2.2\n", "In List Dist values"},
      {"scan 0\n", "Number of peaks to found is zero"},
      {"form h k fo\n", "No defined HKL-index"},
      {"titl t\nfour fobs\nfile fou job.fou\n", "You must provide cell parameters", false},
      {"cell 10 10 10 90 90 90\nfour fobs\nfile fou job.fou\n", "You must provide the symbol of the Space Group",
       false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfile fou job.fou\n", "You need give the type of Fourier synthesis",
       false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\n", "You must provide a Reflections File", false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou short.fou\n", "In the Reflections File...",
       false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou job.fou\nfile atom bad.atm\n",
       "In coordinates of the atom", false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou job.fou\nfile atom num.atm\n",
       "Name of the atom not found", false},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou empty.fou\n",
       "No reflections in the Reflections File empty.fou", false},
      // A count beyond what a run can finish, values that are no numbers.
      {"scan 2000000000\n", "SCAN asks for 2000000000 peaks: at most 10000"},
      {"atom c1 nan 0 0\n", "Coordinates of the atom are wrong"},
      {"cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou job.fou\nfile atom inf.atm\n",
       "In coordinates of the atom", false},
  };
  write("job.fou", reflections_p1bar());
  write("job.atm", "c1 0 0 0\n");
  write("bad.atm", "c1 0 0 0\n\nc2 0.5 0.5 0.5\n");
  write("num.atm", "1.5 0 0 0\n");
  write("short.fou", "1 0 0 5\n1 1 0\n2 0 0\n0 1 1\n1 1 1 3 3 0\n");
  write("empty.fou", "title\n");
  write("nan.fou", "title\n1 0 0 5 5 0\n1 1 0 nan 5 0\n");
  write("big.fou", "title\n1 0 0 5 5 0\n1 1 0 1e39 5 0\n");
  write("inf.atm", "c1 0 inf 0\n");
  for (const row& r : rows) {
    SCOPED_TRACE(r.lines);
    write("job.inp", std::string(r.base ? kBaseInp : "") + r.lines + (r.end ? "end\n" : ""));
    std::string console;
    EXPECT_EQ(run({"job.inp"}, &console), 1);
    const std::string listing = read("job.fout");
    if (*r.message) {
      // The message, then the control or atom file and its line where one is being read.
      EXPECT_TRUE(contains(listing, std::string(" ****\n **** ERROR: ") + r.message));
      // Where the run was started too, not in the listing alone.
      EXPECT_TRUE(contains(console, std::string(" **** ERROR: ") + r.message)) << console;
    } else {
      EXPECT_TRUE(contains(listing, " **** ERROR: "));
    }
    EXPECT_TRUE(contains(listing, "       Dunsil Program finished in Error\n"));
    // The banner again before the closing block.
    EXPECT_EQ(listing.find(" !****  FOURIER MAPS CALCULATION PROGRAM"), 0u + listing.find(" !****  FOURIER"));
  }
}

TEST_F(Dunsil, ErrorsOfTheControlAndAtomFilesNameTheirLine) {
  write("job.fou", reflections_p1bar());
  write("job.inp", std::string(kBaseInp) + "! a comment\ncell 10 10 x 90 90 90\nend\n");
  std::string console;
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  EXPECT_TRUE(contains(console, " **** ERROR: Cell Parameters in Input File (job.inp, line 7)\n")) << console;
  write("two.atm", "c1 0 0 0\nc2 0.5 x 0.5\n");
  write("job.inp", std::string(kBaseInp) + "file atom two.atm\nend\n");
  console.clear();
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  EXPECT_TRUE(contains(console, " **** ERROR: In coordinates of the atom (two.atm, line 2)\n")) << console;
  // An atom file without an atom while LIST ATOM asks for the list: the map
  // is made, the list is left out and said, status 2.
  write("none.atm", "");
  write("job.inp", std::string(kBaseInp) + "file atom none.atm\nlist atom\nend\n");
  console.clear();
  EXPECT_EQ(run({"job.inp"}, &console), 2);
  const std::string warning = "Warning: the atom file none.atm holds no atom: the atom list asked by LIST ATOM is left out";
  EXPECT_TRUE(contains(console, warning)) << console;
  EXPECT_TRUE(contains(read("job.fout"), warning));
  EXPECT_TRUE(contains(console, "Dunsil Program finished without the atom list asked"));
  // With LIST DIST too.
  write("job.inp", std::string(kBaseInp) + "file atom none.atm\nlist dist 1 2\nlist atom\nend\n");
  EXPECT_EQ(run({"job.inp"}), 2);
  // Without LIST ATOM nothing is left out.
  write("job.inp", std::string(kBaseInp) + "file atom none.atm\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  // An error after the atom file has been read names no line of it.
  write("job.inp", "titl t\ncell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile atom two.atm\nend\n");
  write("two.atm", "c1 0 0 0\nc2 0.5 0.5 0.5\n");
  console.clear();
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  EXPECT_TRUE(contains(console, " **** ERROR: You must provide a Reflections File in the control file job.inp\n"))
      << console;
}

TEST_F(Dunsil, FilesThatCannotBeCreated) {
  write("job.fou", reflections_p1bar());
  write("job.inp", std::string(kBaseInp) + "end\n");
  std::string console;
  // The listing: a folder of that name.
  fs::create_directory("taken.fout");
  EXPECT_EQ(run({"job.inp", "taken"}, &console), 1);
  EXPECT_TRUE(contains(console, " **** ERROR: Opening the Output File taken.fout: Is a directory\n")) << console;
  // The binary map in a folder that does not exist.
  write("job.inp", std::string(kBaseInp) + "file bin nowhere/map\nend\n");
  console.clear();
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  for (const std::string& text : {console, read("job.fout")}) {
    EXPECT_TRUE(contains(text, " **** ERROR: Opening the Binary File nowhere/map")) << text;
    EXPECT_TRUE(contains(text, ": No such file or directory\n")) << text;
  }
  // A map larger than memory can hold is refused before it is tried: in the
  // listing and on the console, with its points and size.
  write("job.inp", std::string(kBaseInp) + "grid 1048576 1048576 8\nend\n");
  console.clear();
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  for (const std::string& text : {console, read("job.fout")})
    EXPECT_TRUE(contains(text, " **** ERROR: Allocating memory for RHO array (1048576 x 1048576 x 8 points): "
                               "32.0 TB (35184372088832 bytes) cannot be allocated\n"))
        << text;
  write("job.inp", std::string(kBaseInp) + "grid 1048577 8 8\nend\n");
  EXPECT_EQ(run({"job.inp"}), 1);
  EXPECT_TRUE(contains(read("job.fout"), " **** ERROR: In Grid values (job.inp, line 6)\n"));
}

TEST_F(Dunsil, PeakFileThatCannotBeCreated) {
  write("job.inp", std::string(kBaseInp) + "scan 3\nend\n");
  write("job.fou", reflections_p1bar());
  fs::create_directory("job.pks");  // a folder where the file should go
  std::string console;
  EXPECT_EQ(run({"job.inp"}, &console), 1);
  EXPECT_TRUE(contains(console, "Opening the Peaks Information File: job.pks: Is a directory")) << console;
  EXPECT_TRUE(fs::is_directory("job.pks"));
  EXPECT_FALSE(fs::exists("job.pks.tmp"));
}

TEST_F(Dunsil, DirectivesAsStored) {
  write("job.fou", reflections_p1bar());
  write("job.inp",
        "! comment\n"
        "   \n"
        "TITLE Mixed Case Title\n"
        "Cell 10 11 12 80 95 110 ! six numbers then a comment\n"
        "SPGR p 1 21/c 1   cut here\n"
        "four patt fosq\n"
        "refl sran 0.5 0.1\n"
        "list dist 3.0 1.2\n"
        "list atom\n"
        "form h k l fo fc si ph\n"
        "file bin maps/x\n"
        "file fou job.fou\n"
        "tran matr\n"
        "1 0 0 titl not a title\n"
        "0 2 0 end\n"
        "0 0 3 four fcal\n"
        "f000 100 0.5\n"
        "grid 60 60 100\n"
        "atom abcdefg 0.1 0.2 0.3\n"
        "end\n"
        "bogus after end\n");
  dnsloperations::init_var();
  dnsloperations::derive_names("job.inp", "");
  dnsloperations::open_files();
  ASSERT_FALSE(P::err_dnsl);
  dnsloperations::load_data();
  EXPECT_FALSE(P::err_dnsl);
  EXPECT_EQ(P::title.trimmed(), "mixed case title");
  EXPECT_EQ(P::cell.cell_lengths, (vec3f{{10, 11, 12}}));
  EXPECT_EQ(P::cell.cell_angles, (vec3f{{80, 95, 110}}));
  EXPECT_EQ(P::spg_symbol.trimmed(), "P 1 21/C 1");
  EXPECT_EQ(P::fou_type, 4);
  EXPECT_FLOAT_EQ(P::smin, 0.1f);
  EXPECT_FLOAT_EQ(P::smax, 0.5f);
  EXPECT_FLOAT_EQ(P::dmin, 1.2f);
  EXPECT_FLOAT_EQ(P::dmax, 3.0f);
  EXPECT_EQ(P::list_mode, 3);
  EXPECT_EQ(P::col_pos, (std::array<int, 9>{1, 2, 3, 4, 5, 6, 7, 0, 0}));
  EXPECT_EQ(P::file_bin.trimmed(), "maps/x.bin");
  EXPECT_EQ(P::do_bin, 1);
  EXPECT_EQ(P::files_code, 1);
  EXPECT_EQ(P::got_tran, 1);
  EXPECT_FLOAT_EQ(P::u_matrix[1][1], 2.0f);
  EXPECT_FLOAT_EQ(P::u_matrix[2][2], 3.0f);
  EXPECT_FLOAT_EQ(P::f000, 100.0f);
  EXPECT_FLOAT_EQ(P::scale, 0.5f);
  EXPECT_EQ(P::grid_req, (std::array<int, 3>{60, 60, 100}));
  ASSERT_EQ(P::atoms.natoms, 1);
  EXPECT_EQ(P::atoms(1).label.trimmed(), "abcd");
  EXPECT_FLOAT_EQ(P::atoms(1).occ, 0.0f);
  dnsloperations::close_files();
}

TEST_F(Dunsil, SmallDirectiveCases) {
  write("job.fou", reflections_p1bar());
  write("job.atm", "c1 0 0 0\n");
  struct row {
    const char* lines;
    int fou_type, list_mode, files_code;
    float dmin, dmax;
    const char* title;
  };
  const row rows[] = {
      {"titl\nfour aabb\n", 6, 0, 0, 1.0f, 2.5f, " !****  fourier maps calculations program ****!"},
      {"four user\nlist dist\n", 6, 2, 0, 1.0f, 2.5f, ""},
      {"four patt fcsq\nlist dist\nlist atom\n", 5, 3, 0, 1.0f, 2.5f, ""},
      {"four diff\nfile atom job.atm\nfile fou job.fou\n", 3, 0, 3, 1.0f, 2.5f, ""},
      {"four fcal\nfile fou job.fou\nfile atom job.atm\n", 2, 0, 3, 1.0f, 2.5f, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lines);
    write("job.inp", std::string(r.lines) + "end\n");
    dnsloperations::init_var();
    dnsloperations::derive_names("job.inp", "");
    dnsloperations::open_files();
    dnsloperations::load_data();
    EXPECT_FALSE(P::err_dnsl);
    EXPECT_EQ(P::fou_type, r.fou_type);
    EXPECT_EQ(P::list_mode, r.list_mode);
    EXPECT_EQ(P::files_code, r.files_code);
    EXPECT_FLOAT_EQ(P::dmin, r.dmin);
    EXPECT_FLOAT_EQ(P::dmax, r.dmax);
    if (*r.title) {
      // The default title is stored, then lower-cased with the rest of the line.
      EXPECT_EQ(P::title.trimmed(), std::string(" !****  Fourier Maps Calculations Program ****!"));
    }
    dnsloperations::close_files();
  }
}

TEST_F(Dunsil, RangeInEitherOrder) {
  for (const char* line : {"refl sran 0.1 0.5\n", "refl sran 0.5 0.1\n"}) {
    write("job.inp", std::string(line) + "end\n");
    dnsloperations::init_var();
    dnsloperations::derive_names("job.inp", "");
    dnsloperations::open_files();
    dnsloperations::load_data();
    EXPECT_FLOAT_EQ(P::smin, 0.1f) << line;
    EXPECT_FLOAT_EQ(P::smax, 0.5f) << line;
    dnsloperations::close_files();
  }
}

TEST_F(Dunsil, AtomLimitIsAnInformationOnly) {
  std::string inp = kBaseInp;
  for (int i = 0; i < 801; ++i) inp += "atom c" + std::to_string(i % 100) + " 0.1 0.2 0.3\n";
  write("job.inp", inp + "end\n");
  write("job.fou", reflections_p1bar());
  EXPECT_EQ(run({"job.inp"}), 0);
  const std::string listing = read("job.fout");
  EXPECT_TRUE(contains(listing, "  You have exceeded the maximum number of atoms, skipping...\n"));
  EXPECT_EQ(P::atoms.natoms, 800);
}

TEST_F(Dunsil, ReflectionFileLayouts) {
  // h k l Fo only: a Patterson input (four numbers a line is not short).
  write("four.fou", "1 0 0 5\n0 1 0 4\n0 0 1 3\n1 1 0 2\n1 1 1 1\n");
  // A, B: Fcal and the phase from them; A = 0 keeps phase 0.
  write("ab.fou", "1 0 0 0 -3\n0 1 0 3 4\n0 0 1 -1 0\n");
  // Phases reduced into [0, 360); two header lines and a title; 000 ends.
  write("ph.fou", "title\nheader one\nheader two\n1 0 0 5 5 -90\n0 1 0 5 5 725\n0 0 0 1 1 0\n1 1 1 5 5 0\n");
  // Five numbers in the default layout: no phase column in the line, not short.
  write("five.fou", "1 0 0 5 5\n0 1 0 5 5\n0 0 1 5 5\n1 1 0 5 5\n1 1 1 5 5\n");
  // A second phase's block from the sixth line on.
  write("two.fou",
        "1 0 0 5 5 0\n0 1 0 5 5 0\nPhase 1\n0 0 1 5 5 0\n1 1 0 5 5 0\n1 1 1 5 5 0\nPhase 2\n2 0 0 5 5 0\n");
  struct row {
    const char* extra;
    const char* file;
    int nref;
  };
  const row rows[] = {
      {"four patt fosq\nform h k l fo\n", "four.fou", 5},
      {"form h k l a b\n", "ab.fou", 3},
      {"", "ph.fou", 2},
      {"", "two.fou", 5},
      {"", "five.fou", 5},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    write("job.inp", std::string("cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\n") + r.extra + "file fou " + r.file +
                         "\nend\n");
    dnsloperations::init_var();
    dnsloperations::derive_names("job.inp", "");
    dnsloperations::open_files();
    dnsloperations::load_data();
    dnsloperations::testing_data();
    EXPECT_FALSE(P::err_dnsl);
    EXPECT_EQ(P::nref, r.nref);
    if (std::string(r.file) == "ab.fou") {
      EXPECT_FLOAT_EQ(P::reflections[0].fc, 3.0f);
      EXPECT_FLOAT_EQ(P::reflections[0].phase, 0.0f);
      EXPECT_FLOAT_EQ(P::reflections[1].fc, 5.0f);
      EXPECT_NEAR(P::reflections[1].phase, 53.1301f, 1e-3f);
      EXPECT_NEAR(P::reflections[2].phase, 180.0f, 1e-4f);
    }
    if (std::string(r.file) == "ph.fou") {
      EXPECT_FLOAT_EQ(P::reflections[0].phase, 270.0f);
      EXPECT_FLOAT_EQ(P::reflections[0].fo, 5.0f);
      EXPECT_FLOAT_EQ(P::reflections[0].fc, 5.0f);
      EXPECT_FLOAT_EQ(P::reflections[1].phase, 5.0f);
    }
    dnsloperations::close_files();
  }
}

TEST_F(Dunsil, TheListGrowsPastOneHundredThousand) {
  std::string fou;
  fou.reserve(2400000);
  int n = 0;
  for (int h = 0; h < 60 && n < 100500; ++h)
    for (int k = -30; k < 30 && n < 100500; ++k)
      for (int l = -30; l < 30 && n < 100500; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        fou += std::to_string(h) + " " + std::to_string(k) + " " + std::to_string(l) + " 1 1 0\n";
        ++n;
      }
  write("big.fou", fou);
  write("job.inp", "cell 30 30 30 90 90 90\nspgr p 1\nfour fobs\nfile fou big.fou\nend\n");
  dnsloperations::init_var();
  dnsloperations::derive_names("job.inp", "");
  dnsloperations::open_files();
  dnsloperations::load_data();
  dnsloperations::testing_data();
  EXPECT_FALSE(P::err_dnsl);
  EXPECT_EQ(P::nref, 100500);
  dnsloperations::close_files();
}

TEST_F(Dunsil, RangeAndGridRules) {
  write("job.fou", reflections_p1bar());
  struct row {
    const char* extra;
    bool info;
    std::array<int, 3> grid;
  };
  // Indices to 3 in P -1 on a 10 A cell: 40 > 6, so 64 on each axis.
  const row rows[] = {
      {"", false, {64, 64, 64}},
      {"grid 7 20 20\n", false, {8, 32, 32}},
      {"grid 20 6 20\n", true, {64, 64, 64}},
      {"grid 100 60 20\n", false, {128, 64, 32}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.extra);
    write("job.inp", std::string(kBaseInp) + r.extra + "refl smax 0.2\nend\n");
    EXPECT_EQ(run({"job.inp"}), 0);
    EXPECT_EQ(P::ngrid, r.grid);
    EXPECT_EQ(contains(read("job.fout"), "  Modifying your Grid dimensions: Grid > 2 H max\n"), r.info);
    // smax narrows the range, smin stays the list's own.
    EXPECT_FLOAT_EQ(P::smax, 0.2f);
    EXPECT_NEAR(P::smin, 0.05f, 1e-6f);
  }
}

// The grid holds the images of the list, not only its own indices: in P 4 the
// image (-k, h, l) of (1, 5, 0) needs 2 * 5 < nx.
TEST_F(Dunsil, GridFromTheExpandedIndices) {
  write("job.fou", "1 5 0 10 10 0\n");
  write("job.inp", "cell 1 1 1 90 90 90\nspgr p 4\nfour fobs\nfile fou job.fou\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_EQ(P::ngrid[0], 16);  // 11 raised; the list alone (|h| <= 1) would give 8
  EXPECT_EQ(P::ngrid[1], 16);
}

TEST_F(Dunsil, MapFigures) {
  // No reflection inside the s range: the map is F000 * scale / V everywhere.
  write("job.fou", reflections_p1bar());
  write("job.inp", std::string(kBaseInp) + "f000 100 0.5\nrefl smin 5\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_EQ(P::n_used, 0);
  EXPECT_FLOAT_EQ(P::rho_max, 0.05f);
  EXPECT_FLOAT_EQ(P::rho_min, 0.05f);
  EXPECT_FLOAT_EQ(P::rho_sigma, 0.0f);

  // One reflection (1 0 0) of F = 1000, phase 0, in P 1: rho = 2 F cos(2 pi x) / V.
  write("one.fou", "1 0 0 1000 1000 0\n");
  write("job.inp", "cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nf000 100 0.5\nfile fou one.fou\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_NEAR(P::rho_max, 0.5f * (2000.0f + 100.0f) / 1000.0f, 1e-5f);
  EXPECT_NEAR(P::rho_min, 0.5f * (-2000.0f + 100.0f) / 1000.0f, 1e-5f);
  EXPECT_NEAR(P::rho_mean, 0.05f, 1e-6f);

  // Given as (-1 0 0): the same wave, stored through its Friedel mate.
  write("one.fou", "-1 0 0 1000 1000 0\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_NEAR(P::rho_max, 0.5f * (2000.0f + 100.0f) / 1000.0f, 1e-5f);
  EXPECT_NEAR(P::rho_min, 0.5f * (-2000.0f + 100.0f) / 1000.0f, 1e-5f);
}

// A reflection present in the data though absent by symmetry: the operators
// that bring it onto itself carry opposite phase shifts, so it adds nothing,
// whatever their order. (0 0 1) in P 21: (x, y, z) and (-x, y+1/2, -z) act on
// (0 k 0); here (0 1 0) with the screw along b.
TEST_F(Dunsil, AbsentReflectionAddsNothing) {
  write("abs.fou", "0 1 0 1000 1000 0\n");
  write("job.inp", "cell 10 10 10 90 90 90\nspgr p 1 21 1\nfour fobs\nfile fou abs.fou\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_EQ(P::n_used, 1);
  EXPECT_NEAR(P::rho_max, 0.0f, 1e-6f);
  EXPECT_NEAR(P::rho_min, 0.0f, 1e-6f);
}

TEST_F(Dunsil, PeakFileLayoutAndSpecialPositions) {
  // A Gaussian-like atom on the twofold axis of P 2 (0, y, 0) and one in a
  // general position; both from their structure factors (no phases needed in
  // the A, B layout).
  std::string fou;
  const double sites[2][3] = {{0.0, 0.3, 0.0}, {0.31, 0.12, 0.23}};
  for (int h = -6; h <= 6; ++h)
    for (int k = -6; k <= 6; ++k)
      for (int l = 0; l <= 6; ++l) {
        if (l == 0 && (h < 0 || (h == 0 && k <= 0))) continue;
        const double s2 = (h * h + k * k + l * l) / 36.0;
        const double f = 10.0 * std::exp(-2.0 * s2);
        double a = 0, b = 0;
        for (const auto& x : sites)
          for (int op = 0; op < 2; ++op) {
            const double px = op ? -x[0] : x[0], py = x[1], pz = op ? -x[2] : x[2];
            const double arg = 2 * M_PI * (h * px + k * py + l * pz);
            a += f * std::cos(arg);
            b += f * std::sin(arg);
          }
        char line[120];
        std::snprintf(line, sizeof line, "%d %d %d %.5f %.5f\n", h, k, l, a, b);
        fou += line;
      }
  write("p2.fou", fou);
  write("job.inp",
        "titl " + std::string(78, 'q') +
            "\ncell 6 6 6 90 90 90\nspgr p 1 2 1\nfour aabb\nform h k l a b\nfile fou p2.fou\nscan 2\nfile bin\n"
            "list dist\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  const std::string pks = read("job.pks");
  std::istringstream in(pks);
  std::vector<std::string> l;
  for (std::string line; std::getline(in, line);) l.push_back(line);
  ASSERT_EQ(l.size(), 6u);
  EXPECT_EQ(l[0], "       Number of Peaks =     2");
  EXPECT_EQ(l[1], " ");
  EXPECT_EQ(l[2], "       Peak    x/a       y/b       z/c      Occ      Density");
  EXPECT_EQ(l[3], " ");
  // The strongest first: both atoms have the same height; the special one
  // shows occupancy 0.5.
  int special = 0;
  for (int p = 4; p < 6; ++p) {
    EXPECT_EQ(l[p].size(), 61u);
    EXPECT_EQ(l[p].substr(0, 11), "       Pk_" + std::to_string(p - 3));
    const float occ = std::stof(l[p].substr(41, 10));
    if (std::abs(occ - 0.5f) < 1e-4f) ++special;
    else EXPECT_NEAR(occ, 1.0f, 1e-4f);
  }
  EXPECT_EQ(special, 1);
  const std::string listing = read("job.fout");
  EXPECT_TRUE(contains(listing, " !----  " + std::string(72, 'q') + "...\n"));
  // The distance section without atoms: the merged list holds the peaks.
  EXPECT_TRUE(contains(listing, " !----     List of Distance/Angles (Atoms - Peaks)\n"));
  EXPECT_TRUE(contains(listing, "   In the following list <Chem> corresponds to the number of the peak that \n"));
}

TEST_F(Dunsil, ListDistWithoutAtomsOrPeaksStillWritesTheSection) {
  write("job.fou", reflections_p1bar());
  write("job.inp", std::string(kBaseInp) + "list dist\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  EXPECT_TRUE(contains(read("job.fout"), " !----     List of Distance/Angles (Atoms - Peaks)\n"));
}

TEST_F(Dunsil, FftSectionLines) {
  write("job.fou", reflections_p1bar());
  write("job.inp", std::string(kBaseInp) + "f000 12.5 2\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  const std::string listing = read("job.fout");
  EXPECT_TRUE(contains(listing, "\n       Type: Fourier Fo\n \n"
                                "       Grid Dimensions:    Nx =   64   Dx =  0.016\n"
                                "                           Ny =   64   Dy =  0.016\n"
                                "                           Nz =   64   Dz =  0.016\n \n"
                                "       Reflections used:      171\n \n"
                                "                           H max =    3     H min =    0\n"
                                "                           K max =    3     K min =   -3\n"
                                "                           L max =    3     L min =   -3\n \n"
                                "       F000 =     12.500             Scale =      2.000\n \n"
                                "       Density Max: "));
}

namespace {

// The records of a file framed by 4-byte counts.
std::vector<std::string> records(const std::string& bytes) {
  std::vector<std::string> out;
  std::size_t p = 0;
  while (p + 4 <= bytes.size()) {
    std::uint32_t n;
    std::memcpy(&n, bytes.data() + p, 4);
    out.push_back(bytes.substr(p + 4, n));
    std::uint32_t m;
    std::memcpy(&m, bytes.data() + p + 4 + n, 4);
    EXPECT_EQ(n, m);
    p += 8 + n;
  }
  EXPECT_EQ(p, bytes.size());
  return out;
}

}  // namespace

TEST_F(Dunsil, BinaryFileRecords) {
  // One reflection (1 0 0) in P 1: rho = 2 F cos(2 pi x) / V depends on x only.
  write("one.fou", "1 0 0 1000 1000 0\n");
  write("job.inp", "cell 10 10 10 90 90 90\nspgr p 1\nfour fobs\nfile fou one.fou\ngrid 64 32 16\nfile bin\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  const std::vector<std::string> r = records(read("job.bin"));
  // No atoms: record 5 holds 0 and record 6 is empty; no search: the file
  // ends after the 64 x 32 density records, record 8 with 0 peaks.
  ASSERT_EQ(r.size(), 10u + 64u * 32u);
  EXPECT_EQ(r[4], std::string("\0\0\0\0", 4));
  EXPECT_TRUE(r[5].empty());
  EXPECT_EQ(r[7].substr(24, 4), std::string("\0\0\0\0", 4));
  // Record (i, j) holds rho(i, j, 1..nz), i outer and j inner.
  for (int i = 1; i <= 64; i += 9)
    for (int j = 1; j <= 32; j += 7) {
      const std::string& d = r[10 + static_cast<std::size_t>((i - 1) * 32 + (j - 1))];
      ASSERT_EQ(d.size(), 64u);
      for (int k = 0; k < 16; k += 5) {
        float v;
        std::memcpy(&v, d.data() + 4 * k, 4);
        EXPECT_NEAR(v, 2.0 * std::cos(2 * M_PI * (i - 1) / 64.0), 1e-5) << i << " " << j << " " << k;
      }
    }
}

// Patterson maps carry no symmetry phase shift: in P 21 the images (1 1 0)
// and (-1 1 0) of one reflection add up at the origin, 4 |F|^2 / V with the
// Friedel mates (with the shift they would cancel there).
TEST_F(Dunsil, PattersonIgnoresThePhaseShift) {
  write("p.fou", "1 1 0 10 10 0\n");
  write("job.inp", "cell 10 10 10 90 90 90\nspgr p 1 21 1\nfour patt fosq\nfile fou p.fou\nfile bin\nend\n");
  EXPECT_EQ(run({"job.inp"}), 0);
  const std::vector<std::string> r = records(read("job.bin"));
  ASSERT_GT(r.size(), 10u);
  float origin;
  std::memcpy(&origin, r[10].data(), 4);
  EXPECT_NEAR(origin, 4 * 100.0f / 1000.0f, 1e-5f);
  EXPECT_NEAR(P::rho_max, 0.4f, 1e-5f);
}

TEST(DunsilRecords, FixedBytes) {
  crystal_cell c;
  set_crystal_cell(vec3f{{5, 6, 7}}, vec3f{{80, 95, 110}}, c);
  const std::vector<std::uint8_t> cb = dnsloperations::write_cell_record(c);
  ASSERT_EQ(cb.size(), 228u);
  float f;
  std::memcpy(&f, &cb[4], 4);
  EXPECT_EQ(f, 6.0f);
  std::memcpy(&f, &cb[20], 4);
  EXPECT_EQ(f, 110.0f);
  std::memcpy(&f, &cb[216], 4);
  EXPECT_NEAR(f, 194.25f, 1e-3f);
  EXPECT_EQ(cb[224], 'C');
  EXPECT_EQ(cb[225] | cb[226] | cb[227], 0);

  space_group g;
  set_spacegroup("P 1 21/c 1", g);
  const std::vector<std::uint8_t> gb = dnsloperations::write_space_group_record(g);
  ASSERT_EQ(gb.size(), 68764u);
  std::int32_t i;
  std::memcpy(&i, &gb[0], 4);
  EXPECT_EQ(i, 14);
  std::memcpy(&i, &gb[456], 4);
  EXPECT_EQ(i, 4);
  std::memcpy(&i, &gb[436], 4);
  EXPECT_EQ(i, g.centric_code);
  // Operator 1: the identity, by columns.
  std::int32_t rot[9];
  std::memcpy(rot, &gb[464], 36);
  EXPECT_EQ(std::vector<int>(rot, rot + 9), (std::vector<int>{1, 0, 0, 0, 1, 0, 0, 0, 1}));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&gb[9680]), 5), "x,y,z");
  EXPECT_EQ(gb[147], 0);
  EXPECT_EQ(gb[155], 0);
  EXPECT_EQ(gb[435], 0);
  std::memcpy(&f, &gb[68752], 4);
  EXPECT_EQ(f, g.asym_unit[1][0]);
}
