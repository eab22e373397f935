// Bad files handed to every reader of outside input, and the faults the fuzz
// targets found, each with the smallest input that showed it.
//
// Every reader must refuse a file it cannot read with an error, never end the
// program, never take a missing file or a folder for an empty one, and never
// size its arrays by a header count beyond what the file holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "fuzz/tests/bad_file_kinds.h"
#include "fuzz/vexmira_store.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "indexing/dichotomy/bextral.h"
#include "indexing/dichotomy/bxt_main.h"
#include "kit/gui/resources.h"
#include "kit/gui/script.h"
#include "molecules/molecular_crystals.h"
#include "patterns/brenvik_instrm_data.h"
#include "patterns/diffraction_patterns_mod.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "superstructure/muldex.h"
#include "superstructure/zandrel_var.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace fs = std::filesystem;

namespace {

const fs::path numor_fixture = fs::path(SUITE_SOURCE_DIR) / "library/patterns/tests/data/instrument/004521";

// A scratch folder of the test program, removed at its end.
const fs::path& scratch() {
  struct folder {
    fs::path path = fs::temp_directory_path() / ("bad_files_" + std::to_string(getpid()));
    folder() { fs::create_directories(path); }
    ~folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  };
  static const folder dir;
  return dir.path;
}

std::string write_file(const std::string& name, const std::string& bytes) {
  const fs::path p = scratch() / name;
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  return p.string();
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string block_of_ten(int n, float v0) {
  std::vector<float> v;
  for (int k = 0; k < n; ++k) v.push_back(v0 + static_cast<float>(k));
  return ffmt("(10f8.1)", v);
}

// ==== THE KINDS OF BAD FILE ====

enum class bad { empty, binary, nul, utf16, folder, missing, long_line, truncated, overcount };
const char* name_of(bad b) {
  static const char* const names[] = {"empty",  "binary",    "NUL bytes", "UTF-16",    "a folder",
                                      "missing", "50 MB line", "truncated last line", "count above the data"};
  return names[static_cast<int>(b)];
}

using bad_files::binary_bytes;
using bad_files::truncate_last_line;
using bad_files::utf16;

// One line of 50 MB, made once (words, so that word splitters are tried too).
const std::string& long_line() {
  static const std::string path = bad_files::long_line_file().string();
  return path;
}

// The path at which the reader finds a file of this kind.
std::string bad_file(bad kind, std::string stem, const std::string& good, const std::string& overcount,
                     const std::string& ext = {}) {
  stem += "_" + std::to_string(static_cast<int>(kind));
  const std::string name = stem + ext;
  switch (kind) {
    case bad::empty: return write_file(name, "");
    case bad::binary: return write_file(name, binary_bytes());
    case bad::nul: return write_file(name, std::string(1000, '\0') + "\n" + std::string(100, '\0'));
    case bad::utf16: return write_file(name, utf16(good));
    case bad::folder: {
      const fs::path d = scratch() / name;
      fs::create_directories(d);
      return d.string();
    }
    case bad::missing: return (scratch() / name).string();
    case bad::long_line: {
      if (ext.empty()) return long_line();
      const fs::path link = scratch() / name;  // the reader asks for its extension
      fs::remove(link);
      fs::create_symlink(long_line(), link);
      return link.string();
    }
    case bad::truncated: return write_file(name, truncate_last_line(good));
    case bad::overcount: return write_file(name, overcount);
  }
  return {};
}

// One reader: reads the file at the path and says whether it reported an error.
struct reader {
  std::string name;
  std::function<bool(const std::string& path)> fails;
  std::string good;       // a sound file, which must read
  std::string overcount;  // a header count far above the data ("" when the format has no count)
  bool sees_truncation;   // false where a cut last line is still a valid (shorter) file
  std::string ext = {};   // the extension the reader asks of its files
};

// The fixture run with one of its integer control values replaced (5 the
// number of angles, 7 of frames, 24 of pixels).
std::string numor_with(int field, int value, const std::string& text = slurp(numor_fixture)) {
  std::vector<std::string> lines = split_lines(text);
  // The values are read free-format: written again one blank apart, so that
  // a wide value keeps the line within its 80 columns.
  std::string& l = lines.at(static_cast<std::size_t>(16 + (field - 1) / 10));
  std::vector<std::string> words = split_words(l);
  words.at(static_cast<std::size_t>((field - 1) % 10)) = std::to_string(value);
  l.clear();
  for (const std::string& w : words) l += " " + w;
  std::string out;
  for (const std::string& s : lines) out += s + "\n";
  return out;
}

// Reads the file at path as run 4521 of j31 (as its compressed copy when
// packed): the run reader finds its files in the data tree by number.
bool numor_fails(const std::string& path, bool packed) {
  set_brenvik_data_directory(scratch().string());
  fs::create_directories(scratch() / "j31");
  set_instrm_directory("j31");
  const std::string at = numor_path(4521, "j31");
  fs::remove_all(at);
  fs::remove_all(at + ".Z");
  const std::string target = packed ? at + ".Z" : at;
  if (fs::is_directory(path)) fs::create_directories(target);
  else if (fs::exists(path)) fs::copy_file(path, target);
  sxtal_numor num;
  read_sxtal_numor(4521, "j31", num);
  const bool failed = instrm_error;
  fs::remove_all(target);
  return failed;
}

bool pattern_fails(const std::string& path, const char* mode) {
  diffraction_pattern p;
  read_pattern_one(path, p, mode);
  return diffpatt_error;
}

std::vector<reader> readers() {
  const auto pattern = [](const char* mode) {
    return [mode](const std::string& path) { return pattern_fails(path, mode); };
  };
  const std::string csv_head =
      "[Measurement conditions]\nTitle 1,Quartz\nK-Alpha1 wavelength,1.54060\nData angle range,10.0000,10.0400\n"
      "Scan step size,0.02\n";
  const std::string jcp_head = "JCP title\n##$WAVELENGTH ALPHA1=1.5406\n## FIRSTX=10.0\n## LASTX= 10.06\n## DELTAX=0.02\n";
  const std::string instrument =
      "NAME D19\nWAVE 1.2\nDIM_XY 100 100 4 2\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\nDET_ALPHAS\n1 1 1 1\n1 1 1 1\n";
  std::vector<reader> r = {
      {"free format", pattern(""), "free title\n10.0 0.5 15.0\n" + block_of_ten(11, 100),
       "t\n10.0 0.0001 15000.0\n" + block_of_ten(11, 100), false},
      {"XYSIGMA", pattern("XYSIGMA"), "XYDATA\nTITLE t\nl3\nl4\nl5\nl6\n1.0 10 1\n1.2 12 1\n1.4 14 1\n", "", false},
      {"TIMEVARIABLE", pattern("TIMEVARIABLE"), "Time title\nl2\nl3\nl4\n10.0 1.0 12.0\n" +
           ffmt("(3(f6.1,f10.0))", 1.0f, 100.0f, 2.0f, 100.0f, 1.0f, 50.0f),
       "Time title\nl2\nl3\nl4\n10.0 0.000001 12.0\n   1.0     100.0\n", true},
      {"GSAS", pattern("GSAS"), "ESD title\nBANK 1 4 1 CONST 202.500 5.000 0 0 ESD\n" + block_of_ten(8, 100),
       "t\nBANK 1 100000000 10000000 CONST 100 5 0 0 ESD\n" + block_of_ten(8, 100), false},
      {"ISIS", [](const std::string& path) {
         std::array<diffraction_pattern, 2> p;
         read_pattern_mult(path, p, 2, "ISIS");
         return diffpatt_error;
       },
       "Two banks\nBANK 1\n1000 1 0.1\n1010 2 0.2\nBANK 2\n2000 5 0.5\n2020 6 0.6\n", "", true},
      {"J5C", pattern("J5C"), "J5C title\n" + std::string(16, ' ') + "   0.500\n  10.000\n   1000    500\n" +
           ffmt("(10(i2,f6.0))", 1, 10.0f, 1, 11.0f, 1, 12.0f) + ffmt("(i2,f6.0)", 0, -1000.0f),
       "", true},
      {"J5E", pattern("J5E"), "line1\nABC\nDEF\n" + ffmt("(f13.0,10x,f8.3,45x,4f9.3)", 1000.0f, 10.0f, 0.1f, 0.0f, 0.0f, 0.0f) +
           "   3\n" + ffmt("(10(i2,f8.0))", 1, 10.0f, 1, 11.0f, 1, 12.0f) + "end\n",
       "line1\nABC\nDEF\n" + ffmt("(f13.0,10x,f8.3,45x,4f9.3)", 1000.0f, 10.0f, 0.1f, 0.0f, 0.0f, 0.0f) +
           "9999\n" + ffmt("(10(i2,f8.0))", 1, 10.0f, 1, 11.0f, 1, 12.0f) + "end\n",
       false},
      {"H73", pattern("H73"), "H73 title\nl2\nl3\n" + ffmt("(i6,1x,2i10,i5,2i10)", 3, 295, 296, 0, 1000, 500) +
           ffmt("(3f10.1)", 10.0f, 0.5f, 11.0f) + "10 20 30\n",
       "H73 title\nl2\nl3\n" + ffmt("(i6,1x,2i10,i5,2i10)", 999999, 295, 296, 0, 1000, 500) +
           ffmt("(3f10.1)", 10.0f, 0.5f, 11.0f) + "10 20 30\n",
       true},
      {"DMC", pattern("DMC"), "DMC title\nline 2\n10.0 0.1 11.9\n" + block_of_ten(20, 100),
       "DMC title\nline 2\n0.0 0.000001 100.0\n" + block_of_ten(20, 100), false},
      {"NLS", pattern("NLS"), "! NLS title\n1.0 0.5 3.0\n" + block_of_ten(5, 1) + block_of_ten(5, 1),
       "! t\n1.0 0.0000001 30.0\n" + block_of_ten(5, 1) + block_of_ten(5, 1), false},
      {"PANalytical CSV", pattern("PANALYTICAL"), csv_head + "No. of points,3\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n10.04,7\n",
       csv_head + "No. of points,100000000\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n10.04,7\n", true, ".csv"},
      {"PANalytical UDF", pattern("PANALYTICAL"), "SampleIdent,x,/\nDataAngleRange, 10.0, 10.14,/\nScanStepSize, 0.02,/\nRawScan\n"
           "     100,     101,     102,     103,     104,     105,     106,     107\n",
       "SampleIdent,x,/\nDataAngleRange, 0.0, 900000.0,/\nScanStepSize, 0.01,/\nRawScan\n     100,     101\n", false, ".udf"},
      {"PANalytical JCP", pattern("PANALYTICAL"), jcp_head + "## NPOINTS=4\n## XYDATA= X++<Y..Y>\n    10000      5000      5001      5002      5003\n## END=\n",
       jcp_head + "## NPOINTS=100000000\n## XYDATA= X++<Y..Y>\n    10000      5000      5001      5002      5003\n## END=\n", true,
       ".jcp"},
      {"PANalytical XRDML", pattern("PANALYTICAL"),
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n<endPosition>11.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">  5 7 9  </intensities>\n",
       "", true, ".xrdml"},
      {"SOCABIM UXD", pattern("SOCABIM"), "_2THETA=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=8\n_COUNTS\n   1   2   3   4   5   6   7   8\n", "",
       false},
      {"background points", [](const std::string& path) {
         diffraction_pattern p;
         allocate_diffraction_pattern(p, 20);
         for (int i = 0; i < 20; ++i) p.x[static_cast<std::size_t>(i)] = 10.0f + static_cast<float>(i);
         p.xmin = 10;
         p.xmax = 29;
         read_background_file(path, "INT", p);
         return diffpatt_error;
       },
       "background\nline 2\n10 50\n20 60\n30 40\n", "", true},
      {"instrument file", [](const std::string& path) {
         read_current_instrm(path);
         return instrm_error;
       },
       instrument, "NAME D19\nDIM_XY 100 100 4 30000000\n", true},
      {"numor file", [](const std::string& path) { return numor_fails(path, false); }, slurp(numor_fixture),
       numor_with(7, 100000), false},
      {"numor .Z copy", [](const std::string& path) { return numor_fails(path, true); },
       slurp(numor_fixture.string() + ".Z"), "", true},
      {"Zandrel input", [](const std::string& path) {
         std::string console, header;
         unit_capture_stdout(&console);
         const bool ok = zandrel_var::read_inputfile(path, header);
         unit_capture_stdout(nullptr);
         return !ok;
       },
       "TITLE t\nCELL 5 5 5 90 90 90\nCWTOL 2.4 0.15\n2THETA_LIST 2\n 18.382\n 20.269\n",
       "TITLE t\nCELL 5 5 5 90 90 90\nCWTOL 2.4 0.15\n2THETA_LIST 40\n 18.382\n 20.269\n", false},
      {"Muldex input", [](const std::string& path) {
         muldex_io io;
         io.show = [](std::string_view) {};
         window_module::io = &io;
         const int in = unit_find_free(10);
         if (!fs::is_regular_file(path) || !unit_open(in, path, unit_mode::read)) return true;
         const int out = unit_find_free(in + 1);
         const bool opened = unit_open(out, (scratch() / "muldex.sup").string(), unit_mode::write);
         const bool ok = opened && supercell_var::input_data(in, out);
         unit_close(in);
         unit_close(out);
         window_module::io = nullptr;
         return !ok;
       },
       "t\n2 0.02 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n21.0\n1 1 1\n",
       "t\n40 0.02 5 1 3 0\n4.1 5.3 3.7 90 90 90 1.5406\n20.0\n21.0\n1 1 1\n", true},
      {"resource text", [](const std::string& path) {
         if (!fs::is_regular_file(path)) return true;  // the resource compiler takes only files
         kit::res::bundle b;
         std::string error;
         return !kit::res::parse(slurp(path), path, b, error);
       },
       "strings\n  40001 \"Open a control file\"\nend\n", "", true},
  };
  return r;
}

}  // namespace

// ==== EVERY READER AGAINST EVERY KIND OF BAD FILE ====

TEST(BadFiles, EveryReaderRefusesThem) {
  for (const reader& r : readers()) {
    set_default_instrument();
    EXPECT_FALSE(r.fails(write_file("good" + r.ext, r.good))) << r.name << ": the sound file does not read";
    for (bad kind : {bad::empty, bad::binary, bad::nul, bad::utf16, bad::folder, bad::missing, bad::long_line,
                     bad::truncated, bad::overcount}) {
      if (kind == bad::truncated && !r.sees_truncation) continue;
      if (kind == bad::overcount && r.overcount.empty()) continue;
      // An empty resource text declares nothing, and is sound.
      if (kind == bad::empty && r.name == "resource text") continue;
      const std::string path = bad_file(kind, "f", r.good, r.overcount, r.ext);
      EXPECT_TRUE(r.fails(path)) << r.name << " accepts " << name_of(kind);
    }
  }
}

// A cut last line that still reads: fixed columns read a short line as if
// padded with blanks (zeros), and a free-format list or a format without a
// count of its points cannot tell it from a shorter file.
TEST(BadFiles, TruncationThatStaysValid) {
  for (const reader& r : readers()) {
    if (r.sees_truncation) continue;
    set_default_instrument();
    EXPECT_FALSE(r.fails(bad_file(bad::truncated, "t", r.good, "", r.ext))) << r.name;
  }
}

// The line loaders of keyword files and the unit files of findfmt: an empty
// file is a file of no lines, but a missing file or a folder is an error.
TEST(BadFiles, KeywordFilesAndFindfmt) {
  for (bad kind : {bad::folder, bad::missing}) {
    const std::string path = bad_file(kind, "k", "", "");
    int n = -1;
    init_err_string();
    number_lines(path, n);
    EXPECT_EQ(n, 0);
    EXPECT_TRUE(string_error) << name_of(kind);
    EXPECT_NE(string_error_message.view().find(path), std::string_view::npos) << string_error_message.view();
    std::vector<std::string> lines(3, "keep");
    reading_lines(path, 3, lines);
    EXPECT_TRUE(string_error) << name_of(kind);
    EXPECT_EQ(lines[0], "keep");
    EXPECT_FALSE(unit_open(30, path, unit_mode::read)) << name_of(kind);
  }
  int n = -1;
  init_err_string();
  number_lines(write_file("k_empty", ""), n);
  EXPECT_EQ(n, 0);
  EXPECT_FALSE(string_error);

  // findfmt on units that read: bad lines are refused, the empty file ends.
  for (bad kind : {bad::empty, bad::binary, bad::nul, bad::utf16, bad::long_line}) {
    const std::string path = bad_file(kind, "ff", "1 2.5\n", "");
    ASSERT_TRUE(unit_open(30, path, unit_mode::read));
    init_findfmt();
    std::string line, layout;
    findfmt(30, line, "IF", layout);
    EXPECT_NE(findfmt_error, 0) << name_of(kind);
    if (kind == bad::empty) {
      EXPECT_EQ(findfmt_error, -1);
    }
    unit_close(30);
  }
}

// ==== THE FAULTS FOUND, EACH WITH ITS SMALLEST INPUT ====

TEST(Regressions, JcpCountAfterTheData) {
  // The arrays were sized by the first count; a second one after the data
  // made the variances run past them.
  diffraction_pattern p;
  read_pattern_one(write_file("two_counts.jcp",
                              "t\n## FIRSTX=10\n## DELTAX=0.02\n## NPOINTS=1\n## XYDATA= X++<Y..Y>\n    10000      5000\n"
                              "## NPOINTS=100000\n## END=\n"),
                   p, "PANALYTICAL");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error reading a profile JCP-DATA file: NPOINTS after the data");
}

TEST(Regressions, BackgroundPointFarBeyondThePattern) {
  // Its index along a constant step does not fit an int.
  diffraction_pattern p;
  allocate_diffraction_pattern(p, 5);
  for (int i = 0; i < 5; ++i) p.x[static_cast<std::size_t>(i)] = 10.0f + static_cast<float>(i);
  p.xmin = 10;
  p.xmax = 14;
  p.step = 1;
  p.const_step = true;
  read_background_file(write_file("far.bgr", "t\nl2\n1e30 5\n2e30 6\n"), "INT", p);
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.bgr[0], 5.0f);
  for (float b : p.bgr) EXPECT_TRUE(std::isfinite(b));
}

TEST(Regressions, XysigmaInterpolationWithDecreasingAbscissae) {
  diffraction_pattern p;
  read_pattern_one(write_file("down.xys", "XYDATA\nINTER   1.0000  1.0000  1 0.10000\nl3\nl4\nl5\nl6\n3 1 1\n2 1 1\n1e-30 1 1\n"),
                   p, "XYSIGMA");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Interpolation impossible: abscissae not increasing in profile DATA file");
}

TEST(Regressions, GeneratorThatIsNoRotation) {
  // x,y,8z has determinant 8, -y,-x+y,z-y (determinant 1) no finite order:
  // the powers of either grew until the products overflowed int. Refused
  // before the closure, as a table that never closes.
  space_group g;
  for (const char* op : {"x,y,8z", "-y,-xy,z-y,x-y,-y,-xx", "x+y,y,z"}) {
    const std::vector<std::string> gens = {op};
    set_spacegroup("fuzz", g, gens, 1, "GEN");
    EXPECT_TRUE(symm_error) << op;
    EXPECT_EQ(symm_error_message.trimmed(), " Dimension of Table exceeded (II)") << op;
  }
  // Generators of finite order whose products have none: the entries of
  // their powers (Fibonacci numbers) overflowed in the closure.
  const std::vector<std::string> pair = {"x,y,z", "-x,y+2/4+-z-2/2/2,-z+1/2", "-x,-y,y-+z1z+2,-"};
  set_spacegroup("fuzz", g, pair, 3, "GEN");
  EXPECT_TRUE(symm_error);
  EXPECT_EQ(symm_error_message.trimmed(), " Dimension of Table exceeded (II)");
  const std::vector<std::string> sound = {"-x,y+1/2,-z+1/2", "-x,-y,-z"};
  set_spacegroup("P 21/c", g, sound, 2, "GEN");
  EXPECT_FALSE(symm_error) << symm_error_message.view();
  EXPECT_EQ(g.multiplicity, 4);
}

TEST(Regressions, NumorCountsBeyondTheFile) {
  set_brenvik_data_directory(scratch().string());
  fs::create_directories(scratch() / "j31");
  set_instrm_directory("j31");
  const std::string path = numor_path(4521, "j31");
  ASSERT_FALSE(path.empty());
  const struct {
    int field, value;
    int frames = 0;  // with this number of frames, when not 0
  } cases[] = {{5, 2147483646}, {7, 2147483646}, {24, 2000000000}, {7, 100000},
               // Each within its own bound, too many together.
               {5, 200, 50}, {24, 500, 50}};
  for (const auto& c : cases) {
    std::string text = numor_with(c.field, c.value);
    if (c.frames > 0) text = numor_with(7, c.frames, text);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    sxtal_numor num;
    read_sxtal_numor(4521, "j31", num);
    EXPECT_TRUE(instrm_error) << c.field;
    EXPECT_NE(instrm_message.view().find("more frames, angles or pixels declared than the file holds"),
              std::string_view::npos)
        << instrm_message.view();
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << slurp(numor_fixture);
  sxtal_numor num;
  read_sxtal_numor(4521, "j31", num);
  EXPECT_FALSE(instrm_error) << instrm_message.view();
}

TEST(Regressions, HeaderCountsSizeNothingBeyondTheFile) {
  // Three lines announcing a hundred million points: refused before any
  // array is made (it took gigabytes and seconds).
  const struct {
    const char* mode;
    std::string text;
  } cases[] = {
      {"GSAS", "t\nBANK 1 100000000 10000000 CONST 100 5 0 0 ESD\n   100.0    10.0\n"},
      {"TIMEVARIABLE", "t\nl2\nl3\nl4\n0 0.00001 100\n   1.0     100.0\n"},
      {"", "t\n0 0.00001 100\n1 2 3 4 5 6 7 8 9 10 11 12\n"},
      {"DMC", "t\nl2\n0 0.00001 100\n" + block_of_ten(20, 1)},
  };
  for (const auto& c : cases) {
    diffraction_pattern p;
    read_pattern_one(write_file("big_count.dat", c.text), p, c.mode);
    EXPECT_TRUE(diffpatt_error) << c.mode;
    EXPECT_NE(diffpatt_message.view().find("points announced, more than the file holds"), std::string_view::npos)
        << c.mode << ": " << diffpatt_message.view();
    EXPECT_TRUE(p.y.empty()) << c.mode;
  }
}

TEST(Regressions, LimitsNoRealFileReaches) {
  // A detector of 120 million pixels: its listing would not end.
  read_current_instrm(write_file("huge.geom", "NAME D19\nDIM_XY 40 30 4 30000000\n"));
  EXPECT_TRUE(instrm_error);
  EXPECT_NE(instrm_message.view().find("detector dimensions (DIM_XY) beyond"), std::string_view::npos)
      << instrm_message.view();
  // Nested repeat counts, or a field of millions of columns, in a layout (as
  // resource files hand them in): refused as malformed, at once.
  for (const char* layout : {"(100000000(100000000('x')))", "(i2000000)", "(99999999(99999999(tl1)))"}) {
    EXPECT_EQ(format_items(layout, {}).substr(0, 12), "<bad layout:") << layout;
    int v = 0;
    EXPECT_FALSE(read_fields("1", layout, v)) << layout;
  }
  EXPECT_EQ(ffmt("(3(i2,1x))", 1, 2, 3), " 1  2  3\n");
  // More exponent digits than any exponent has: zeros, within the field (they ran past a buffer).
  const std::string wide = ffmt("(es30.3e20)", 1.5f);
  EXPECT_EQ(wide.size(), 31u);
  EXPECT_EQ(wide.substr(wide.size() - 23), "E+00000000000000000000\n");
  EXPECT_EQ(format_items("(1000('x'))", {}).size(), 1001u);
}

TEST(Regressions, IsisFileWithoutBanks) {
  std::array<diffraction_pattern, 2> p;
  read_pattern_mult(write_file("nobank.dat", "just a title\n1 2 3\n"), p, 2, "ISIS");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error in Intensity file: no BANK line in the ISIS file");
}

TEST(Regressions, InstrumentReReadOfADamagedFile) {
  // A sound file, then a damaged one: the second read fails and keeps
  // nothing of the first as if it were its own.
  const std::string good = write_file("good.geom", "NAME D19\nDIST_DET 100\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n");
  read_current_instrm(good);
  ASSERT_FALSE(instrm_error) << instrm_message.view();
  ASSERT_TRUE(current_instrm_set);
  for (const std::string& damaged : {binary_bytes(), std::string(), std::string("! only a comment\n")}) {
    read_current_instrm(write_file("damaged.geom", damaged));
    EXPECT_TRUE(instrm_error);
    EXPECT_EQ(instrm_message.trimmed(),
              "Error in file: " + (scratch() / "damaged.geom").string() + ", no keyword of an instrument file in it");
    EXPECT_FALSE(current_instrm_set);
    EXPECT_TRUE(Current_Instrm.name.blank());
  }
  // A file that gives some keywords: what it does not give is not the earlier file's.
  read_current_instrm(good);
  read_current_instrm(write_file("partial.geom", "DIST_DET 50\nUBMAT\n0.1 0 0\n0 0.1 0\n0 0 0.1\n"));
  EXPECT_FALSE(instrm_error) << instrm_message.view();
  EXPECT_TRUE(Current_Instrm.name.blank());
  EXPECT_EQ(Current_Instrm.dist_samp_detr, 50.0f);
}

TEST(Regressions, DamagedLastPointOfCsvAndUxd) {
  // The header announces 3 points; the third line is damaged.
  const std::string csv = "[Measurement conditions]\nNo. of points,3\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,0\n10.0#,x7\n";
  diffraction_pattern p;
  read_pattern_one(write_file("damaged.csv", csv), p, "PANALYTICAL");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error reading a profile CSV-DATA file: bad point at line 7");
  read_pattern_one(write_file("damaged.uxd", "_2THETA=10\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_2THETACOUNTS\n10.00 5\n10.02 6\n10.0x 7\n"),
                   p, "SOCABIM");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error on Socabim UXD Intensity file: bad value at line 7");
  // A file that ends before the count, or a range followed by the next one's header, still reads.
  read_pattern_one(write_file("short.uxd", "_2THETA=10\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_2THETACOUNTS\n10.00 5\n10.02 6\n"), p,
                   "SOCABIM");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.npts, 2);
  read_pattern_one(write_file("two.uxd", "_2THETA=10\n_STEPSIZE=0.02\n_2THETACOUNTS\n10.00 5\n10.02 6\n; range 2\n"), p,
                   "SOCABIM");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.npts, 2);
}

TEST(Regressions, CsvPointsAnnouncedAndNoneRead) {
  // "No. of points" and then no point: a pattern of none was kept, no error.
  const std::string head = "[Measurement conditions]\nNo. of points,3\n[Scan points]\nAngle,Intensity\n";
  diffraction_pattern p;
  for (const std::string& rest : {std::string(), std::string("\n\n")}) {
    read_pattern_one(write_file("none.csv", head + rest), p, "PANALYTICAL");
    EXPECT_TRUE(diffpatt_error) << rest.size();
    EXPECT_EQ(diffpatt_message.trimmed(), " Error reading a profile CSV-DATA file: no point after the \"[Scan points]\" line");
  }
  // Blank lines before the first point and among the points are passed over.
  read_pattern_one(write_file("blank.csv", head + "\n10.00,5\n10.02,7\n\n10.04,9\n"), p, "PANALYTICAL");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.npts, 3);
  EXPECT_EQ(p.y[2], 9.0f);
  EXPECT_TRUE(diffpatt_message.blank()) << diffpatt_message.view();
}

TEST(Regressions, XysigmaPointsJoinedOnOneLine) {
  // The points of a file joined on one line read as its first point.
  diffraction_pattern p;
  read_pattern_one(write_file("joined.xys", "XYDATA\nTITLE t\nl3\nl4\nl5\nl6\n1.0 10 1 1.2 12 1 1.4 14 1\n"), p,
                   "XYSIGMA");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_EQ(diffpatt_message.trimmed(), " Error reading X,Y, Sigma in profile DATA file: line 7 holds more than x y sigma, of " +
                                            (scratch() / "joined.xys").string());
  // Two or three numbers, and words after them, still read.
  read_pattern_one(write_file("plain.xys", "XYDATA\nTITLE t\nl3\nl4\nl5\nl6\n1.0 10 1 ! note\n1.2 12\n"), p, "XYSIGMA");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.npts, 2);
}

TEST(Regressions, ZandrelInputWithoutAUsableCell) {
  const struct {
    std::string lines, message;
  } cases[] = {
      {"CELL -5 0 nan 90 90 90\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 5 5 90 90 90\nCWTOL 0 0.15\n", " => The wavelength (CWTOL) must be positive (line 3)\n"},
      {"CELL 5 5 5 90 190 90\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 5 5 190 90 90\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 -5 5 90 90 90\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 5 2e6 90 90 90\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 5 5 90 90 0\nCWTOL 2.4 0.15\n",
       " => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees (line 2)\n"},
      {"CELL 5 5 5 90 90 90\nTOFTOL 0 10\n", " => The constant DTT1 (TOFTOL) must be positive (line 3)\n"},
  };
  for (const auto& c : cases) {
    std::string console, header;
    unit_capture_stdout(&console);
    const bool ok = zandrel_var::read_inputfile(write_file("z.zkf", "TITLE t\n" + c.lines + "2THETA_LIST 1\n 18.4\n"), header);
    unit_capture_stdout(nullptr);
    EXPECT_FALSE(ok) << c.lines;
    EXPECT_EQ(console, c.message) << c.lines;
    // The program's closing line names it too.
    EXPECT_EQ(zandrel_var::input_fault_line(), c.message.find("(line 2)") != std::string::npos ? 2 : 3) << c.lines;
  }
}

TEST(Regressions, ResourceTextOfOneHugeLine) {
  // Its words took 25 times the file's size before the first was refused.
  std::string text = "strings\n";
  text += std::string(70000, 'a') + "\nend\n";
  kit::res::bundle b;
  std::string error;
  EXPECT_FALSE(kit::res::parse(text, "big.kres", b, error));
  EXPECT_EQ(error, "big.kres:2: line longer than 65536 characters");
}

TEST(Regressions, ACountIsBoundByTheRestOfTheFile) {
  // Every point takes a character or a line end of the lines not read yet;
  // counts up to 100000 are taken as given.
  std::string text;
  for (int k = 0; k < 200000; ++k) text += "1\n";
  pattern_file f = pattern_file_from_text(text);
  EXPECT_TRUE(diffpatt_detail::file_holds(f, 400000));
  EXPECT_FALSE(diffpatt_detail::file_holds(f, 400001));
  EXPECT_EQ(diffpatt_message.trimmed(), " Error in Intensity file: 400001 points announced, more than the file holds");
  f.next = 100000;
  EXPECT_TRUE(diffpatt_detail::file_holds(f, 200000));
  EXPECT_FALSE(diffpatt_detail::file_holds(f, 200001));
  const pattern_file empty = pattern_file_from_text("");
  EXPECT_TRUE(diffpatt_detail::file_holds(empty, 100000));
  EXPECT_FALSE(diffpatt_detail::file_holds(empty, 100001));
}

TEST(Regressions, FolderReadAsAWholeFile) {
  // A folder opened as a stream tells a size of 2^63 - 1: making room for it
  // ended the program with std::bad_alloc.
  const fs::path d = scratch() / "a_folder";
  fs::create_directories(d);
  EXPECT_FALSE(read_text_lines(d.string()).has_value());
  pattern_file f;
  EXPECT_FALSE(open_pattern_file(d.string(), f));
  read_current_instrm(d.string());
  EXPECT_TRUE(instrm_error);
  EXPECT_EQ(instrm_message.trimmed(), "Error opening the file: " + d.string());
}

TEST(Regressions, BextralValuesNoFieldCanHold) {
  // A wavelength "nan" once made the search run without end, writing console
  // lines by the gigabyte: a number that is NaN, infinite or outside what its
  // field can mean stops the reading at its line, before any search.
  struct row {
    std::string text;
    const char* line;  // the window line naming the field
    const char* box;
  };
  const std::string head = "t\n5 2 1 1 1 1 1 0\n0 0 0 0 0 0 0\n";
  const std::string lines5 = "20.0\n28.5\n35.1\n40.8\n45.9\n";
  const row rows[] = {
      {head + "nan 0 0 0\n0 0\n" + lines5, " ! THE WAVELENGTH ON LINE 4 IS NOT A NUMBER !", "LINE  4!"},
      {head + "500 0 0 0\n0 0\n" + lines5, " ! THE WAVELENGTH ON LINE 4 IS OUTSIDE 0.01 TO 100 A !", "LINE  4!"},
      {"t\n5 2 1 1 1 1 1 0\ninf 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + lines5, " ! AMAX ON LINE 3 IS NOT A NUMBER !",
       "LINE  3!"},
      {head + "0 0 0 0\nnan 0\n" + lines5, " ! EPS, FOM OR ZERO ON LINE 5 IS NOT A NUMBER !", "LINE  5!"},
      {head + "0 0 0 0\n0 0\n20.0\n1e39\n35.1\n40.8\n45.9\n", nullptr, "LINE  7!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const std::string path = write_file("values.bxr", r.text);
    auto st = bextral::new_dichotomy_state();
    bextral::bxr_input in;
    std::string console;
    unit_capture_stdout(&console);
    EXPECT_FALSE(bextral::read_input(*st, path, in));
    unit_capture_stdout(nullptr);
    if (r.line) {
      EXPECT_NE(std::find(st->win.lines.begin(), st->win.lines.end(), std::string(r.line)), st->win.lines.end());
    }
    ASSERT_FALSE(st->win.boxes.empty());
    EXPECT_NE(st->win.boxes.back().find(std::string("FILE AT ") + r.box), std::string::npos) << st->win.boxes.back();
  }
}

// ==== VALUES THAT READ BUT MEAN NOTHING: THE PATTERN READERS ====
// A sound file of each format with one value made NaN, a number beyond
// single precision, or its step made negative: every pattern reader of the
// library and of Vexmira refuses it, naming the line, and loads nothing.

namespace {

// A file of a format: its text with "{v}" for the value changed and "{s}"
// for the step ("" when the format has none), their sound texts, and the
// refusal of each kind ("" for the common one of a value that is not
// finite, "-" when the kind does not apply); "{path}" in a message is the
// file's path, "{line}" the line of the value.
struct value_row {
  const char* name;
  const char* mode;  // the library's mode word, or Vexmira's format number
  std::string ext;
  std::string text;
  std::string value, step;
  std::string nan_message, beyond_message, step_message;
};

std::string replaced(std::string s, const std::string& key, const std::string& by) {
  for (std::size_t at = s.find(key); at != std::string::npos; at = s.find(key, at + by.size())) s.replace(at, key.size(), by);
  return s;
}

std::string text_of(const value_row& r, const std::string& value, const std::string& step) {
  return replaced(replaced(r.text, "{v}", value), "{s}", step);
}

int line_of_value(const value_row& r) {
  const std::string t = text_of(r, "{v}", r.step);
  return 1 + static_cast<int>(std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(t.find("{v}")), '\n'));
}

const std::string* message_of(const value_row& r, bad_files::kind k) {
  switch (k) {
    case bad_files::kind::nan: return &r.nan_message;
    case bad_files::kind::huge: return &r.beyond_message;
    case bad_files::kind::negative_step: return r.step.empty() ? nullptr : &r.step_message;
    default: return nullptr;  // not a kind of value
  }
}

// The file of the kind, and its expected refusal; false when the kind does not apply.
bool value_case(const value_row& r, bad_files::kind k, const std::string& common, const std::string& path,
                std::string& text, std::string& message) {
  const std::string* m = message_of(r, k);
  if (m == nullptr || *m == "-") return false;
  text = k == bad_files::kind::negative_step ? text_of(r, r.value, bad_files::value_of_kind(k, r.step))
                                        : text_of(r, bad_files::value_of_kind(k, r.value), r.step);
  message = replaced(replaced(m->empty() ? common : *m, "{path}", path), "{line}", std::to_string(line_of_value(r)));
  return true;
}

std::vector<value_row> library_value_rows() {
  std::string free_data = block_of_ten(11, 100), dmc_data = block_of_ten(20, 100), esd_data = block_of_ten(8, 100),
              nls_data = block_of_ten(5, 1) + block_of_ten(5, 1);
  free_data.replace(free_data.find("   101.0"), 8, "{v}");
  dmc_data.replace(dmc_data.find("   101.0"), 8, "{v}");
  esd_data.replace(esd_data.find("   102.0"), 8, "{v}");
  nls_data.replace(nls_data.find("     2.0"), 8, "{v}");
  const std::string step_at = " Error in Intensity file: a step of zero or below at line ";
  const std::string csv_head =
      "[Measurement conditions]\nTitle 1,Quartz\nK-Alpha1 wavelength,1.54060\nData angle range,10.0000,10.0400\n"
      "Scan step size,0.02\n";
  return {
      {"free format", "", ".dat", "free title\n10.0 {s} 15.0\n" + free_data, "   101.0", "0.5", "", "", step_at + "2"},
      {"XYSIGMA", "XYSIGMA", ".dat", "XYDATA\nTITLE t\nl3\nl4\nl5\nl6\n1.0 10 1\n1.2 {v} 1\n1.4 14 1\n", "12", "",
       " Error reading X,Y, Sigma in profile DATA file: line 8 is not x y [sigma] of {path}", "", ""},
      {"TIMEVARIABLE", "TIMEVARIABLE", ".dat",
       "Time title\nl2\nl3\nl4\n10.0 {s} 12.0\n   1.0     100.0   2.0{v}   1.0      50.0\n", "     100.0", "1.0", "", "",
       step_at + "5"},
      {"GSAS ESD", "GSAS", ".gss", "ESD title\nBANK 1 4 1 CONST 202.500 {s} 0 0 ESD\n" + esd_data, "   102.0", "5.000",
       "", "", " => Error in the input GSAS-file: the bank of line 2 gives a step of zero or below"},
      {"J5C", "J5C", ".dat",
       "J5C title\n" + std::string(16, ' ') + "{s}\n  10.000\n   1000    500\n 1   10. 1{v} 1   12.\n 0-1000.\n",
       "   11.", "   0.500", "", "", step_at + "2"},
      {"J5E", "J5E", ".dat",
       "line1\nABC\nDEF\n" + ffmt("(f13.0,10x,f8.3,45x,a1)", 1000.0f, 10.0f, " ").substr(0, 76) + "{s}" +
           ffmt("(3f9.3)", 0.0f, 0.0f, 0.0f) + "   3\n 1     10. 1{v} 1     12.\nend\n",
       "     11.", "    0.100", "", "", step_at + "4"},
      {"H73", "H73", ".dat",
       "H73 title\nl2\nl3\n" + ffmt("(i6,1x,2i10,i5,2i10)", 3, 295, 296, 0, 1000, 500) + "      10.0{s}      11.0\n10 {v} 30\n",
       "20", "       0.5", "", "", step_at + "5"},
      {"DMC", "DMC", ".dat", "DMC title\nline 2\n10.0 {s} 11.9\n" + dmc_data, "   101.0", "0.1", "", "", step_at + "3"},
      {"NLS", "NLS", ".dat", "! NLS title\n1.0 {s} 3.0\n" + nls_data, "     2.0", "0.5", "", "", step_at + "2"},
      {"PANalytical CSV", "PANALYTICAL", ".csv",
       csv_head + "No. of points,3\n[Scan points]\nAngle,Intensity\n10.00,5\n10.02,{v}\n10.04,7\n", "0", "", "", "", ""},
      {"PANalytical UDF", "PANALYTICAL", ".udf",
       "SampleIdent,x,/\nDataAngleRange, 10.0, 10.14,/\nScanStepSize, {s},/\nRawScan\n"
       "     100,{v},     102,     103,     104,     105,     106,     107\n",
       "     101", "0.02", "", "", step_at + "3"},
      {"PANalytical JCP", "PANALYTICAL", ".jcp",
       "JCP title\n##$WAVELENGTH ALPHA1=1.5406\n## FIRSTX=10.0\n## LASTX= 10.06\n## DELTAX={s}\n## NPOINTS=4\n"
       "## XYDATA= X++<Y..Y>\n    10000      5000      {v}      5002      5003\n## END=\n",
       "5001", "0.02", "", "", step_at + "5"},
      {"PANalytical XRDML", "PANALYTICAL", ".xrdml",
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n<endPosition>11.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">  5 {v} 9  </intensities>\n",
       "7", "", "", "", ""},
      {"SOCABIM UXD", "SOCABIM", ".uxd", "_2THETA=10.0\n_STEPSIZE={s}\n_STEPCOUNT=8\n_COUNTS\n   1 {v}   3   4   5   6   7   8\n",
       "  2", "0.02", "", "", step_at + "2"},
  };
}

}  // namespace

TEST(BadValues, TheLibraryPatternReadersRefuseThemAtTheirLine) {
  for (const value_row& r : library_value_rows()) {
    const std::string good = write_file("value_good" + r.ext, text_of(r, r.value, r.step));
    diffraction_pattern p;
    read_pattern_one(good, p, r.mode);
    ASSERT_FALSE(diffpatt_error) << r.name << ": " << diffpatt_message.view();
    ASSERT_GT(p.npts, 0) << r.name;
    for (bad_files::kind k : bad_files::kinds) {
      const std::string path = (scratch() / ("value_" + std::to_string(static_cast<int>(k)) + r.ext)).string();
      std::string text, message;
      if (!value_case(r, k, " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line {line} of {path}",
                      path, text, message))
        continue;
      write_file(fs::path(path).filename().string(), text);
      read_pattern_one(path, p, r.mode);
      EXPECT_TRUE(diffpatt_error) << r.name << " accepts " << bad_files::name_of(k);
      EXPECT_EQ(diffpatt_message.trimmed(), message) << r.name << ", " << bad_files::name_of(k);
      EXPECT_TRUE(p.x.empty() && p.y.empty()) << r.name << " keeps points of " << bad_files::name_of(k);
    }
  }
}

namespace {

// Vexmira's store made empty: 6 patterns of 100 points, a sigma column each,
// loading as from the command line (no reading box).
void empty_vexmira_store() {
  auto& p = fuzz::empty_vexmira_store(6, 100, 6);
  p.eps = 1.0e-6f;
  p.mean_counters = 1.0f;
}

// Vexmira's read of the file through its dispatcher; read_ok.
int vexmira_read(const std::string& path, int format) {
  auto& p = vexmira::vexmira_params;
  p.data_file_name = path;
  p.data_file_format = format;
  vexmira::readers::lecture_fichier();
  vexmira::readers::close_unit(1);
  return p.read_ok;
}

// Vexmira's readers: the mode is the format number; a message is the text of
// the box ("\n Line n of the file" after it where the reader names the line).
std::vector<value_row> vexmira_value_rows() {
  std::string esd_data = block_of_ten(8, 100);
  esd_data.replace(esd_data.find("   102.0"), 8, "{v}");
  const std::string step_at = "! The step is zero or below !\n Line ", format_at = "! Erroneous format !\n Line ";
  const std::string udf = "SampleIdent,my sample,/\nDataAngleRange, 10.0, 10.14,/\nScanStepSize, {s},/\nRawScan\n"
                          "     100,{v},     102,     103,     104,     105,     106,     107\n";
  return {
      {"X,Y (format 1)", "1", ".dat", "1.0 10\n1.2 {v}\n1.4 14\n", "12", "", "", "", ""},
      {"instrument code 0", "2", ".dat", "10 {s} 11\n1 {v} 3\n", "2", "0.5", "", "", step_at + "1 of the file"},
      {"GSAS ESD", "11", ".gss", "ESD title\nBANK 1 4 1 CONST 202.500 {s} 0 0 ESD\n" + esd_data, "   102.0", "5.000", "",
       "", "! The BANK line (line 2) gives a step of zero or below !"},
      {"ISIS", "14", ".dat", "ISIS\nBANK 1\n1000 1 0.1\n1010 {v} 0.2\nBANK 2\n2000 5 0.5\n2020 6 0.6\n", "2", "", "", "",
       ""},
      {"UXD", "9", ".uxd", "_START=10.0\n_STEPSIZE={s}\n_STEPCOUNT=8\n_COUNTS\n   1 {v}   3   4   5   6   7   8\n", "  2",
       "0.02", "", "",
       "! The step (_STEPSIZE) is zero or below !\n Line 2 of the file"},
      {"CPI", "12", ".cpi", "c\n10\n10.04\n{s}\nCu\n1.5\nSCANDATA\n1\n{v}\n3\n", "2", "0.02", "", "",
       step_at + "4 of the file"},
      {"PANalytical UDF", "13", ".udf", udf, "     101", "0.02", "", "", step_at + "3 of the file"},
      {"PANalytical JCP", "13", ".jcp",
       "## TITLE= jcp\n## FIRSTX= 10\n## LASTX=20\n## DELTAX= {s}\n## NPOINTS= 5\n## XYDATA= X++<Y..Y>\n"
       "   10.000      1.000{v}      3.000      4.000      5.000\n## END=\n",
       "      2.000", "0.5", "", "", step_at + "4 of the file"},
      {"PANalytical CSV", "13", ".csv",
       "Title 1,csv\nNo. of points, 3\n[Scan points]\nAngle,Intensity\n10.0,5\n10.5,{v}\n12.0,7\n", "6", "", "", "",
       ""},
      {"PANalytical XRDML", "13", ".xrdml",
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>10.0</startPosition>\n<endPosition>11.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">5 {v} 9</intensities>\n",
       "7", "", "", "", ""},
      {"2R7 raw scan", "55", ".2r7", "instrument 2R7\nFILE 0042\na\nb\nc\nd\ne\nf\n1050 1 2 3 420\n1060 1 2 3 {v}\n",
       "0", "", "", "", ""},
      // Header values: refused at their line as the points are.
      {"PANalytical XRDML start", "13", ".xrdml",
       "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>{v}</startPosition>\n<endPosition>11.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">5 7 9</intensities>\n",
       "10.0", "", "", "", ""},
      {"UXD start", "9", ".uxd", "_START={v}\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n   1   2   3\n", "10.0", "", "", "", ""},
      {"GSAS BANK line", "11", ".gss", "ESD title\nBANK 1 4 1 CONST {v} 5.0 0 0 ESD\n" + esd_data, "202.5", "", "", "",
       ""},
      {"Rigaku text", "15", ".txt", "Sample\tquartz\nStart\t5.00\nStep\t0.02\n5.00\t120\n5.02\t{v}\n5.04\t140\n", "130", "", "", "",
       ""},
      {"Rigaku ASC", "15", ".asc",
       "*SAMPLE\t= corundum\n*START\t= 10.0\n*STOP\t= 10.5\n*STEP\t= {s}\n*COUNT\t= 6\n1,{v},3,4\n5, 6\n*END\n", "2", "0.1", "", "",
       "! The step (*STEP) is zero or below !\n Line 4 of the file"},
      // A header value: refused at its line, and nothing loaded after it.
      {"Rigaku ASC header", "15", ".asc",
       "*SAMPLE\t= corundum\n*START\t= {v}\n*STOP\t= 10.5\n*STEP\t= 0.1\n*COUNT\t= 6\n1,2,3,4\n5, 6\n*END\n", "10.0", "", "", "",
       ""},
  };
}

}  // namespace

TEST(BadValues, VexmiraRefusesThemAtTheirLineAndLoadsNothing) {
  for (const value_row& r : vexmira_value_rows()) {
    const int format = std::stoi(r.mode);
    kit::model::script s;
    empty_vexmira_store();
    auto& p = vexmira::vexmira_params;
    ASSERT_EQ(vexmira_read(write_file("vx_good" + r.ext, text_of(r, r.value, r.step)), format), 1) << r.name;
    ASSERT_GE(p.nb_patterns, 1) << r.name;
    EXPECT_TRUE(s.boxes().empty()) << r.name << ": " << s.boxes().front().request.text;
    for (bad_files::kind k : bad_files::kinds) {
      const std::string path = (scratch() / ("vx_" + std::to_string(static_cast<int>(k)) + r.ext)).string();
      std::string text, message;
      if (!value_case(r, k, std::string(vexmira::readers::not_single_message) + "\n Line {line} of the file", path, text,
                      message))
        continue;
      write_file(fs::path(path).filename().string(), text);
      empty_vexmira_store();
      s.answer(1);
      EXPECT_EQ(vexmira_read(path, format), 0) << r.name << " accepts " << bad_files::name_of(k);
      EXPECT_EQ(p.nb_patterns, 0) << r.name << " keeps a pattern of " << bad_files::name_of(k);
      EXPECT_TRUE(s.done()) << r.name << ": no box for " << bad_files::name_of(k);
      ASSERT_FALSE(s.boxes().empty());
      EXPECT_EQ(s.boxes().back().request.text, message) << r.name << ", " << bad_files::name_of(k);
      EXPECT_NE(s.boxes().back().request.title.find(path), std::string::npos)
          << r.name << ", " << bad_files::name_of(k) << ": " << s.boxes().back().request.title;
    }
  }
}

TEST(BadValues, TheWordsThatAreNoNumberOfSinglePrecision) {
  const struct {
    const char* line;
    bool holds;
  } rows[] = {
      {"10 20 30", false}, {"", false},        {"nan", true},          {"1.0 NaN 3", true},  {"-inf", true},
      {"Infinity", true},  {"1e39", true},     {"x 4E44", true},       {"1.0D39", true},     {"3.4e38", false},
      {"1e-50", false},    {"nanometre", false}, {"1e39x", false},     {"<a>nan</a>", true}, {"x=1e39;", true},
      {"5,-1e40", true},   {"3*nan", false},   {"\"inf\"", true},      {"(nan)", true},
  };
  for (const auto& r : rows) EXPECT_EQ(line_holds_not_finite(r.line), r.holds) << r.line;
}

TEST(BadValues, TheLineOfTheValueOrItsPointIsNamedAndNothingKept) {
  const struct {
    std::string text;
    std::string message;
  } rows[] = {
      {"1.0 4E44 1\n1.2 12 1\n", " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line 1 of {path}"},
      {"XYDATA\nTITLE t\nl3\nl4\nl5\nl6\n1.0 10 1\n1.2 12 3e20\n",
       " Point 2 is not finite (its values grow beyond single precision) in {path}"},  // its variance
  };
  for (const auto& r : rows) {
    const std::string path = write_file("line.xys", r.text);
    diffraction_pattern p;
    read_pattern_one(path, p, "XYSIGMA");
    EXPECT_TRUE(diffpatt_error) << r.text;
    EXPECT_EQ(diffpatt_message.trimmed(), replaced(r.message, "{path}", path)) << r.text;
    EXPECT_EQ(p.npts, 0) << r.text;
    EXPECT_TRUE(p.title.blank()) << p.title.view();
  }
  // Every bank of a refused ISIS file is cleared, the sound ones too.
  std::array<diffraction_pattern, 2> banks;
  read_pattern_mult(write_file("late.dat", "first\nBANK 1\n1000 1 0.1\nBANK 2\n2000 inf 0.5\n"), banks, 2, "ISIS");
  EXPECT_TRUE(diffpatt_error);
  EXPECT_TRUE(banks[0].title.blank() && banks[0].y.empty()) << banks[0].title.view();
}

TEST(BadValues, AWordOfTheTitleIsNoValue) {
  // "inf" in a title is read as a title: only a point that is not finite
  // makes the line searched, and the title is not a point.
  diffraction_pattern p;
  read_pattern_one(write_file("inf_title.dat", "XYDATA\nTITLE inf nan\nl3\nl4\nl5\nl6\n1.0 10 1\n1.2 12 1\n"), p, "XYSIGMA");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p.npts, 2);
}

TEST(BadValues, BanksWithoutPointsOrOutsideTheirGeometry) {
  const std::string esd = block_of_ten(8, 100);
  const struct {
    std::string text;
    const char* mode;
    std::string message;
  } rows[] = {
      {"t\nBANK 1\n1000 1 0.1\nBANK 2\n", "ISIS", " Error in Intensity file: the bank of line 4 holds no point"},
      {"t\nBANK 1\n0 0 0\nBANK 2\n2000 5 0.5\n", "ISIS", " Error in Intensity file: the bank of line 2 holds no point"},
      {"t\nBANK 1\nnan 1 0.1\n1000 2 0.1\n", "ISIS",
       " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line 3 of {path}"},
      {"t\nBANK 1 4 1 CONST 17900 100 0 0 ESD\n" + esd, "GSAS",
       " => Error in the input GSAS-file: point 3 of the bank of line 2 lies outside 2theta -180 to 180 degrees"},
      {"t\nBANK 1 4 1 CONST -18100 100 0 0 ESD\n" + esd, "GSAS",
       " => Error in the input GSAS-file: point 1 of the bank of line 2 lies outside 2theta -180 to 180 degrees"},
      {"t\nBANK 1 2 2 SLOG 0 0 0 0 FXY\n-5 10\n10 10\n", "GSAS",
       " => Error in the input GSAS-file: point 1 of the bank of line 2 has a negative time of flight"},
      {"t\nBANK 1 4 1 CONST 202.5 0 0 0 ESD\n" + esd, "GSAS",
       " => Error in the input GSAS-file: the bank of line 2 gives a step of zero or below"},
      // Scans whose 2theta range runs down or beyond what a diffractometer gives.
      {"<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>11.0</startPosition>\n<endPosition>10.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">5 7 9</intensities>\n",
       "PANALYTICAL.xrdml", " Error in Intensity file: the 2theta range ends before it starts at line 3"},
      {"<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>-190.0</startPosition>\n<endPosition>10.0</endPosition>\n"
       "</positions>\n<intensities unit=\"counts\">5 7 9</intensities>\n",
       "PANALYTICAL.xrdml", " Error in Intensity file: 2theta -190 lies outside -180 to 180 degrees at line 2"},
      {"x,/\nDataAngleRange, 10.14, 10.0,/\nScanStepSize, 0.02,/\nRawScan\n     100,     101\n", "PANALYTICAL.udf",
       " Error in Intensity file: the 2theta range ends before it starts at line 2"},
      {"x,/\nDataAngleRange, 170.0, 180.14,/\nScanStepSize, 0.02,/\nRawScan\n     100,     101\n", "PANALYTICAL.udf",
       " Error in Intensity file: 2theta 180.14 lies outside -180 to 180 degrees at line 2"},
      {"_2THETA=179.98\n_STEPSIZE=0.02\n_COUNTS\n 1 2 3\n", "SOCABIM",
       " Error in Intensity file: 2theta 180.02 lies outside -180 to 180 degrees at line 2"},
      {"_2THETA=-181\n_STEPSIZE=0.02\n_COUNTS\n 1 2 3\n", "SOCABIM",
       " Error in Intensity file: 2theta -181 lies outside -180 to 180 degrees at line 1"},
      {"DMC title\nline 2\n10.0 0.1 x\n" + block_of_ten(20, 100), "DMC",
       " Error reading 2theta_min,step,2theta_max at line 3, check your instr parameter!"},
  };
  for (const auto& r : rows) {
    // A mode may carry the extension its reader is chosen by ("PANALYTICAL.udf").
    const std::string_view mode_ext = r.mode, mode = mode_ext.substr(0, mode_ext.find('.'));
    const std::string ext = mode.size() < mode_ext.size() ? std::string(mode_ext.substr(mode.size())) : ".dat";
    const std::string path = write_file("bank" + ext, r.text);
    std::array<diffraction_pattern, 2> p;
    if (mode == "ISIS") read_pattern_mult(path, p, 2, std::string(mode));
    else read_pattern_one(path, p[0], std::string(mode));
    EXPECT_TRUE(diffpatt_error) << r.text;
    EXPECT_EQ(diffpatt_message.trimmed(), replaced(r.message, "{path}", path)) << r.text;
    EXPECT_TRUE(p[0].y.empty() && p[1].y.empty()) << r.text;
  }
  // The sound banks of the same files read.
  std::array<diffraction_pattern, 2> p;
  read_pattern_mult(write_file("banks.dat", "t\nBANK 1\n1000 1 0.1\nBANK 2\n2000 5 0.5\n"), p, 2, "ISIS");
  ASSERT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p[1].npts, 1);
  read_pattern_one(write_file("edge.gss", "t\nBANK 1 4 1 CONST 17700 100 0 0 ESD\n" + esd), p[0], "GSAS");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p[0].x[3], 180.0f);
  // Scans that end at 180 degrees, or start at -180, read; a scan of one
  // count there too.
  const struct {
    const char* uxd;
    int npts;
  } edges[] = {{"_2THETA=179.0\n_STEPSIZE=0.5\n_COUNTS\n 1 2 3\n", 3},
               {"_2THETA=180\n_STEPSIZE=0.5\n_COUNTS\n 1\n", 1},
               {"_2THETA=-180\n_STEPSIZE=0.5\n_COUNTS\n 1\n", 1}};
  for (const auto& e : edges) {
    read_pattern_one(write_file("edge.uxd", e.uxd), p[0], "SOCABIM");
    EXPECT_FALSE(diffpatt_error) << e.uxd << diffpatt_message.view();
    EXPECT_EQ(p[0].npts, e.npts) << e.uxd;
  }
  read_pattern_one(write_file("edge.udf", "x,/\nDataAngleRange, -180.0, -179.0,/\nScanStepSize, 0.5,/\nRawScan\n"
                                          "     100,     101,     102\n"),
                   p[0], "PANALYTICAL");
  EXPECT_FALSE(diffpatt_error) << diffpatt_message.view();
  EXPECT_EQ(p[0].npts, 3);
}

TEST(BadValues, CsvPointsFewerThanAnnouncedAreSaid) {
  const std::string head = "[Measurement conditions]\nNo. of points,3\n[Scan points]\nAngle,Intensity\n";
  const std::string fewer = " Warning: the CSV-DATA file announces 3 points (No. of points) and holds ";
  const struct {
    std::string points;
    int npts;
    std::string message;  // the warning, or the error when npts is 0
  } rows[] = {
      {"10.00,5\n", 1, fewer + "1"},
      {"10.00,5\n\n", 1, fewer + "1"},
      {"10.00,5\n10.02,6\n\n[Comments]\n", 2, fewer + "2"},
      {"10.00,5\n\n10.02,6\n\n\n10.04,7\n", 3, ""},
      {"10.00,5\n10.02,6\n10.04,7\n10.06,8\n", 3, " Warning: the CSV-DATA file announces 3 points (No. of points) and holds 4: the first 3 are read"},
      {"10.00,5\n\n[Comments]\n", 1, fewer + "1"},
      {"10.00,5\nxx\n", 0, " Error reading a profile CSV-DATA file: bad point at line 6"},
      // A damaged point after the points that follow a blank line is a damaged point.
      {"10.00,5\n\n10.02,6\nxx\n", 0, " Error reading a profile CSV-DATA file: bad point at line 8"},
      {"\nxx\n", 0, " Error reading a profile CSV-DATA file: bad point at line 6"},
  };
  for (const auto& r : rows) {
    diffraction_pattern p;
    read_pattern_one(write_file("fewer.csv", head + r.points), p, "PANALYTICAL");
    EXPECT_EQ(diffpatt_error, r.npts == 0) << r.points;
    EXPECT_EQ(p.npts, r.npts) << r.points;
    EXPECT_EQ(diffpatt_message.trimmed(), r.message) << r.points;
  }
}

TEST(BadValues, VexmiraBanksOfNoPointAndBlankLinesBetweenBanks) {
  const struct {
    std::string text;
    int banks;            // read, or 0 for a refusal
    std::string box;      // its text
  } rows[] = {
      {"ISIS\nBANK 1\nnan 1 0.1\n1010 2 0.2\n", 0,
       std::string(vexmira::readers::not_single_message) + "\n Line 3 of the file"},
      {"ISIS\nBANK 1\n1000 1 0.1\nBANK 2\n", 0, "! Bank 2 (line 4) holds no point !"},
      {"ISIS\nBANK 1\nBANK 2\n2000 5 0.5\n", 0, "! Bank 1 (line 2) holds no point !"},
      {"ISIS\nBANK 1\n1000 1 0.1\n\nBANK 2\n\n2000 5 0.5\n2010 6 0.6\n", 2, ""},
      // Counts of 1e36 are read, and grow beyond single precision as the
      // reader scales them by 1000: no line holds the value, its point is named.
      {"ISIS\nBANK 1\n1000 1 0.1\n1010 1e36 0.1\n", 0,
       "! Point 2 of the pattern is not finite (its values grow beyond single precision) !"},
      {"ISIS\nBANK 1\n1000 1 0.1\n1010 2 1e36\n", 0,
       "! Point 2 of the pattern is not finite (its values grow beyond single precision) !"},  // its sigma
  };
  for (const auto& r : rows) {
    kit::model::script s;
    empty_vexmira_store();
    if (r.banks == 0) s.answer(1);
    auto& p = vexmira::vexmira_params;
    EXPECT_EQ(vexmira_read(write_file("isis.dat", r.text), 14), r.banks > 0 ? 1 : 0) << r.text;
    EXPECT_EQ(p.nb_patterns, r.banks) << r.text;
    EXPECT_TRUE(s.done()) << r.text;
    if (r.banks == 0 && !s.boxes().empty()) EXPECT_EQ(s.boxes().back().request.text, r.box) << r.text;
    if (r.banks == 2) EXPECT_EQ(p.nombre_de_points(2), 2);
  }
}

TEST(BadValues, VexmiraStopsAtANulByteOrALineFarTooLong) {
  using vexmira::readers::text_file_fault;
  const struct {
    std::string bytes;
    std::string fault;
  } rows[] = {
      {"title\n1 2\n3 4\n", ""},
      {std::string("ti\0tle\n1 2\n", 11), ""},  // an instrument's padded title
      {std::string("title\n1 2\n3\0 4\n", 15), "! A NUL byte at line 3: a binary file, not a text pattern file !"},
      {std::string("title\r1 2\r\n3\0", 13), "! A NUL byte at line 3: a binary file, not a text pattern file !"},
      {std::string("t\rx\ny\0", 7), "! A NUL byte at line 3: a binary file, not a text pattern file !"},
      {"title\n1 2\n3 4 5 6 7 8\n", "! Line 3 is longer than 8 characters: no pattern file holds such a line !"},
      {"title\n12345678\n12345678", ""},
      {"title\n12345678\r\n123456789", "! Line 3 is longer than 8 characters: no pattern file holds such a line !"},
  };
  for (const auto& r : rows) EXPECT_EQ(text_file_fault(write_file("fault.dat", r.bytes), 8), r.fault) << r.bytes;
  // The line of a value that is not finite, counted as the readers count
  // lines (CR LF, LF and a lone CR end one).
  const struct {
    std::string bytes;
    int line;
  } values[] = {
      {"a\nb\n", 0}, {"a\r\nb nan\n", 2}, {"a\rb\r1e39\n", 3}, {"a\r\r\n\ninf", 3}, {"nan", 1}, {"a\r\rnan\n", 3},
  };
  for (const auto& v : values)
    EXPECT_EQ(vexmira::readers::line_of_value_not_finite(write_file("value_line.dat", v.bytes)), v.line) << v.bytes;
  // A file of 2 GB of NUL bytes (sparse: no room taken) is refused at its
  // first 16 MB, without its reading.
  const fs::path big = scratch() / "sparse.dat";
  { std::ofstream(big, std::ios::binary) << "title"; }
  fs::resize_file(big, (2ull << 30) + 1);
  kit::model::script s;
  empty_vexmira_store();
  s.answer(1);
  EXPECT_EQ(vexmira_read(big.string(), 1), 0);
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, "! Line 1 is longer than 16777216 characters: no pattern file holds such a line !");
  EXPECT_EQ(s.boxes()[0].request.title, "ERROR in file " + big.string());
  EXPECT_EQ(vexmira::vexmira_params.nb_patterns, 0);
  // The profile, microstructure and CIF readers stop there too.
  for (void (*read)() : {vexmira::readers::lecture_rietveld_file, vexmira::readers::lecture_mic_file,
                         vexmira::readers::lecture_fichier_cif_profile_nb_pattern}) {
    empty_vexmira_store();
    s.answer(1);
    vexmira::vexmira_params.data_file_name = big.string();
    read();
    vexmira::readers::close_unit(1);
    EXPECT_EQ(vexmira::vexmira_params.read_ok, 0);
    EXPECT_EQ(vexmira::vexmira_params.nb_patterns, 0);
    EXPECT_EQ(s.boxes().back().request.text,
              "! Line 1 is longer than 16777216 characters: no pattern file holds such a line !");
  }
  EXPECT_TRUE(s.done());
  fs::remove(big);
}

TEST(BadValues, VexmiraStepsOfZeroOrBelowAndRangesOutsideTheirGeometry) {
  const std::string xrdml = "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>{a}</startPosition>\n"
                            "<endPosition>{b}</endPosition>\n</positions>\n<intensities unit=\"counts\">5 7 9</intensities>\n";
  const std::string udf = "SampleIdent,s,/\nDataAngleRange, {a}, {b},/\nScanStepSize, 0.02,/\nRawScan\n"
                          "     100,     101,     102,     103,     104,     105,     106,     107\n";
  const auto range = [](std::string t, const char* a, const char* b) { return replaced(replaced(t, "{a}", a), "{b}", b); };
  const struct {
    std::string text;
    int format;
    const char* ext;
    const char* box;  // "" for a file that reads
  } rows[] = {
      {"t\nBANK 1 2 1 CONST 1000 0 0 0 STD\n 1  10 1  20\n", 11, ".gss",
       "! The BANK line (line 2) gives a step of zero or below !"},
      {"t\nBANK 1 2 1 CONST 1000 -5 0 0 ALT\n   32000 1.0000.1000   32160 2.0000.2000\n", 11, ".gss",
       "! The BANK line (line 2) gives a step of zero or below !"},
      {"t\nBANK 1 2 1 CONST 17900 100 0 0 FXY\n17900 10\n18100 10\n", 11, ".gss",
       "! Point 2 of the bank of line 2 lies outside 2theta -180 to 180 degrees !"},
      // Scans whose 2theta range runs down or beyond what a diffractometer gives.
      {range(xrdml, "11.0", "10.0"), 13, ".xrdml", "! The 2theta range ends before it starts !\n Line 3 of the file"},
      {range(xrdml, "-190.0", "10.0"), 13, ".xrdml",
       "! 2theta -190 lies outside -180 to 180 degrees !\n Line 2 of the file"},
      {range(xrdml, "-180.0", "180.0"), 13, ".xrdml", ""},
      {range(udf, "10.14", "10.0"), 13, ".udf", "! The 2theta range ends before it starts !\n Line 2 of the file"},
      {range(udf, "170.0", "180.14"), 13, ".udf",
       "! 2theta 180.14 lies outside -180 to 180 degrees !\n Line 2 of the file"},
      // A scan of the sample's angle is no 2theta scan; the next file's is.
      {"_DRIVE='PHI'\n_START=300\n_STEPSIZE=1\n_STEPCOUNT=3\n_COUNTS\n 1 2 3\n", 9, ".uxd", ""},
      {"_START=179.98\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n 1 2 3\n", 9, ".uxd",
       "! 2theta 180.02 lies outside -180 to 180 degrees !\n Line 2 of the file"},
      {"_START=-181\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n 1 2 3\n", 9, ".uxd",
       "! 2theta -181 lies outside -180 to 180 degrees !\n Line 1 of the file"},
      {"_START=179.0\n_STEPSIZE=0.5\n_STEPCOUNT=3\n_COUNTS\n 1 2 3\n", 9, ".uxd", ""},
      {"_START=180\n_STEPSIZE=0.5\n_STEPCOUNT=1\n_COUNTS\n 1\n", 9, ".uxd", ""},  // one count
      {"_START=-180\n_STEPSIZE=0.5\n_STEPCOUNT=1\n_COUNTS\n 1\n", 9, ".uxd", ""},
  };
  for (const auto& r : rows) {
    kit::model::script s;
    empty_vexmira_store();
    const bool refused = *r.box != 0;
    if (refused) s.answer(1);
    EXPECT_EQ(vexmira_read(write_file(std::string("step") + r.ext, r.text), r.format), refused ? 0 : 1) << r.text;
    EXPECT_EQ(vexmira::vexmira_params.nb_patterns, refused ? 0 : 1) << r.text;
    ASSERT_EQ(s.boxes().size(), refused ? 1u : 0u) << r.text;
    if (refused) EXPECT_EQ(s.boxes()[0].request.text, r.box) << r.text;
  }
}

// ==== COUNTS THAT DISAGREE WITH THE FILE, AND A FILE OF ANOTHER LAYOUT ====

namespace {

TEST(CountsAndLayouts, UxdStepCountAgainstTheCountsHeldIsSaidWithBothNumbers) {
  const std::string head = "_2THETA=10\n_STEPSIZE=0.02\n_STEPCOUNT={n}\n_COUNTS\n";
  const struct {
    const char* announced;
    std::string counts;
    int npts;
    std::string warning;
  } rows[] = {
      {"5", " 1 2 3\n", 3, " Warning: the UXD file announces 5 points (_STEPCOUNT) and holds 3"},
      {"2", " 1 2 3\n", 2, " Warning: the UXD file announces 2 points (_STEPCOUNT) and holds 3: the first 2 are read"},
      {"2", " 1\n 2\n 3\n 4\n", 2, " Warning: the UXD file announces 2 points (_STEPCOUNT) and holds 4: the first 2 are read"},
      {"3", " 1 2 3\n", 3, ""},
      {"3", " 1 2 3\n; the next range\n_2THETA=20\n_COUNTS\n 7 8\n", 3, ""},
  };
  for (const auto& r : rows) {
    diffraction_pattern p;
    read_pattern_one(write_file("count.uxd", replaced(head, "{n}", r.announced) + r.counts), p, "SOCABIM");
    EXPECT_FALSE(diffpatt_error) << r.counts;
    EXPECT_EQ(p.npts, r.npts) << r.counts;
    EXPECT_EQ(diffpatt_message.trimmed(), r.warning) << r.counts;
    if (p.npts > 1) EXPECT_FLOAT_EQ(p.y[1], 2.0f);
  }
}

TEST(CountsAndLayouts, CsvOfMorePointsThanAnnouncedIsSaidWithBothNumbers) {
  const std::string head = "[Measurement conditions]\nNo. of points,2\n[Scan points]\nAngle,Intensity\n";
  const struct {
    std::string points;
    int npts;
    std::string warning;
  } rows[] = {
      {"10.00,5\n10.02,6\n10.04,7\n", 2,
       " Warning: the CSV-DATA file announces 2 points (No. of points) and holds 3: the first 2 are read"},
      {"10.00,5\n10.02,6\n\n10.04,7\n10.06,8\n", 2,
       " Warning: the CSV-DATA file announces 2 points (No. of points) and holds 4: the first 2 are read"},
      {"10.00,5\n10.02,6\n\n[Comments]\n10.04,7\n", 2, ""},
      {"10.00,5\n10.02,6\n", 2, ""},
  };
  for (const auto& r : rows) {
    diffraction_pattern p;
    read_pattern_one(write_file("more.csv", head + r.points), p, "PANALYTICAL");
    EXPECT_FALSE(diffpatt_error) << r.points;
    EXPECT_EQ(p.npts, r.npts) << r.points;
    EXPECT_EQ(diffpatt_message.trimmed(), r.warning) << r.points;
  }
}

std::string xrdml_scan(const std::string& start, const std::string& end, const std::string& counts,
                       const std::string& sample = "quartz") {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<xrdMeasurements>\n<sample type=\"To be analyzed\">\n<id>s1</id>\n"
         "<name>" + sample + "</name>\n</sample>\n<xrdMeasurement measurementType=\"Scan\">\n"
         "<scan appendNumber=\"0\" mode=\"Continuous\" scanAxis=\"2Theta\">\n<dataPoints>\n"
         "<positions axis=\"2Theta\" unit=\"deg\">\n<startPosition>" + start + "</startPosition>\n"
         "<endPosition>" + end + "</endPosition>\n</positions>\n<positions axis=\"Omega\" unit=\"deg\">\n"
         "<commonPosition>4.0000</commonPosition>\n</positions>\n<intensities unit=\"counts\">" + counts +
         "</intensities>\n</dataPoints>\n</scan>\n</xrdMeasurement>\n</xrdMeasurements>\n";
}

TEST(CountsAndLayouts, XrdmlScanThatDoesNotMoveTwoThetaIsRefused) {
  const struct {
    std::string text;
    std::string error;  // "" for a file that reads
  } rows[] = {
      {xrdml_scan("20.0000", "20.0000", "5 7 9"),
       " XRDML scan whose 2Theta <startPosition> equals its <endPosition> (lines 11 and 12): not a 2theta scan, in {path}"},
      {xrdml_scan("20.0000", "20.0400", "5 7 9"), ""},
      // A count that is no number is named at the counts' line, not at a sample name "nan".
      {xrdml_scan("20.0000", "20.0400", "5 nan 9", "nan"),
       " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line 17 of {path}"},
      {xrdml_scan("inf", "20.0400", "5 7 9", "inf"),
       " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line 11 of {path}"},
  };
  for (const auto& r : rows) {
    const std::string path = write_file("scan.xrdml", r.text);
    diffraction_pattern p;
    read_pattern_one(path, p, "PANALYTICAL");
    EXPECT_EQ(diffpatt_error, !r.error.empty()) << r.text;
    EXPECT_EQ(p.npts, r.error.empty() ? 3 : 0);
    if (!r.error.empty()) EXPECT_EQ(diffpatt_message.trimmed(), replaced(r.error, "{path}", path));
  }
}

TEST(CountsAndLayouts, TheLineOfAValueNotFiniteIsItsPointsNotAWordOfAComment) {
  const struct {
    std::string text;
    const char* mode;
    int line;
  } rows[] = {
      {"XYDATA\nTITLE inf nan\nl3\nl4\nl5\nl6\n1.0 10 1\n1.2 4E44 1\n", "XYSIGMA", 8},
      {"XYDATA\nTITLE t\n! sample: 1e39\nl4\nl5\nl6\n1.0 10 1\n1.2 12 1\n1.4 1e39 1\n", "XYSIGMA", 9},
  };
  for (const auto& r : rows) {
    const std::string path = write_file("comment.dat", r.text);
    diffraction_pattern p;
    read_pattern_one(path, p, r.mode);
    EXPECT_TRUE(diffpatt_error) << r.text;
    EXPECT_EQ(diffpatt_message.trimmed(), " Not a number of single precision (NaN, infinite or beyond 3.4E38) at line " +
                                              std::to_string(r.line) + " of " + path)
        << r.text;
  }
}

// Vexmira's X,Y reader on files of other layouts: refused at the line that
// does not fit, nothing kept.
TEST(CountsAndLayouts, VexmiraColumnsThatDoNotFitTheirLinesAreRefusedAtTheLine) {
  std::string instrm0 = "10.0 0.02 80.0\n";  // a range line, then counts ten a line
  for (int l = 0; l < 3; ++l) instrm0 += " 4500 4400 4300 4200 4100 4000 3900 3800 3700 3600\n";
  const struct {
    std::string text;
    std::string box;  // "" for a file that reads
    int points;
  } rows[] = {
      {instrm0, "! 10 values on this line where the first data line holds 3: not a file of 3 columns !\n Line 2 of the file", 0},
      {"10.0 5\n10.1 6\n10.2 7 8 9 10 11 12 13 14 15\n", "! 10 values on this line where the first data line holds 2: not a file of 2 columns !\n Line 3 of the file", 0},
      {"10.0 5\n10.1 6\n4500 7\n", "! The abscissa 4500 lies beyond 180 degrees in a 2theta file (its first is 10) !\n Line 3 of the file", 0},
      {"10.0 5 1\n10.1 6 1\n181 7 1\n", "! The abscissa 181 lies beyond 180 degrees in a 2theta file (its first is 10) !\n Line 3 of the file", 0},
      // An abscissa that is no number is refused at its line.
      {"10.0 5\nnan 6\n10.2 7\n", std::string(vexmira::readers::not_single_message) + "\n Line 2 of the file", 0},
      // Blank lines among the points and a time-of-flight file still read.
      {"10.0 5\n\n10.1 6\n10.2 7\n\n", "", 3},
      {"1000 5\n2000 6\n9000 7\n", "", 3},
      {"10.0 5 1\n10.1 6 1\n", "", 2},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    kit::model::script s;
    empty_vexmira_store();
    const bool refused = !r.box.empty();
    if (refused) s.answer(1);
    EXPECT_EQ(vexmira_read(write_file("bare.dat", r.text), 1), refused ? 0 : 1) << r.text;
    EXPECT_TRUE(s.done()) << r.text;
    ASSERT_EQ(s.boxes().size(), refused ? 1u : 0u) << r.text;
    if (refused) {
      EXPECT_EQ(s.boxes()[0].request.text, r.box) << r.text;
      EXPECT_EQ(vexmira::vexmira_params.nb_patterns, 0) << r.text;
    } else {
      EXPECT_EQ(vexmira::vexmira_params.nombre_de_points(1), r.points) << r.text;
    }
  }
}

TEST(CountsAndLayouts, VexmiraRalfBankOfOnePointAndRangesThatRunDown) {
  {
    kit::model::script s;
    empty_vexmira_store();
    s.answer(1, "! Bank 2 holds one point: a RALF bank needs two for the width of its counts !");
    EXPECT_EQ(vexmira_read(write_file("ralf.dat", "ISIS\nBANK 1 RALF\n1000 1 0.1\n1010 2 0.1\nBANK 2 RALF\n2000 5 0.5\n"), 14), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(vexmira::vexmira_params.nb_patterns, 0);
  }
  // A range that runs down names its line and its values.
  const struct {
    std::string text;
    int format;
    std::string box;
  } rows[] = {
      {"10.0 -0.5 5.0\n1 2 3\n", 2, "! THmin <= THmax !\n Line 1 of the file: THmin 10, step -0.5, THmax 5"},
      {"t\nl2\nl3\n     3      1.000     2.000    0    1000.0    1000.0\n10 -1 5\n", 6,
       "! THmin <= THmax !\n Line 5 of the file: THmin 10, step -1, THmax 5"},
      {"10.0 nan 5.0\n1 2 3\n", 2, std::string(vexmira::readers::not_single_message) + "\n Line 1 of the file"},
  };
  for (const auto& r : rows) {
    kit::model::script s;
    empty_vexmira_store();
    s.answer(1);
    EXPECT_EQ(vexmira_read(write_file("down.dat", r.text), r.format), 0) << r.text;
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u) << r.text;
    EXPECT_EQ(s.boxes()[0].request.text, r.box) << r.text;
  }
}

// Vexmira's XRDML reader on a scan that stays at one 2theta: refused at the
// line of its end, as the library refuses it.
TEST(CountsAndLayouts, VexmiraXrdmlScanThatDoesNotMoveTwoTheta) {
  for (const bool still : {true, false}) {
    kit::model::script s;
    empty_vexmira_store();
    const std::string box = "! The 2Theta <startPosition> equals the <endPosition>: not a 2theta scan !\n Line 12 of the file";
    if (still) s.answer(1, box);
    EXPECT_EQ(vexmira_read(write_file("still.xrdml", xrdml_scan("20.0000", still ? "20.0000" : "20.0400", "5 7 9")), 13),
              still ? 0 : 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), still ? 1u : 0u);
    if (still) EXPECT_EQ(s.boxes()[0].request.text, box);
    EXPECT_EQ(vexmira::vexmira_params.nb_patterns, still ? 0 : 1);
  }
}

// A folder, a FIFO (nothing writes into it) and an endless device given as
// a pattern file: said for what they are, never opened, nothing kept.
TEST(CountsAndLayouts, APathThatIsNoFileIsSaidForWhatItIs) {
  const struct {
    const char* what;
    std::function<bool(const fs::path&)> put;
  } kinds[] = {
      {"a folder", [](const fs::path& p) { return fs::create_directories(p); }},
      {"a FIFO (named pipe)", bad_files::put_fifo},
      {"a character device", bad_files::put_device},
  };
  for (const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    const fs::path path = scratch() / "nofile.dat";
    std::error_code ec;
    fs::remove_all(path, ec);
    ASSERT_TRUE(k.put(path));
    // Vexmira's reader, as its Open and its command line reach it.
    kit::model::script s;
    empty_vexmira_store();
    const std::string box = "! " + path.string() + " is " + k.what + ", not a file !";
    s.answer(1, box);
    EXPECT_EQ(vexmira_read(path.string(), 1), 0);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(s.boxes()[0].request.text, box);
    EXPECT_EQ(vexmira::vexmira_params.nb_patterns, 0);
    // The library's readers (Vexmira-2006's data files).
    if (std::string(k.what) != "a folder") {
      diffraction_pattern p;
      read_pattern_one(path.string(), p, "");
      EXPECT_TRUE(diffpatt_error);
      EXPECT_EQ(diffpatt_message.trimmed(), " The file " + path.string() + " is " + k.what + ", not a pattern file");
      EXPECT_EQ(p.npts, 0);
    }
    fs::remove_all(path, ec);
  }
}

}  // namespace
// ==== KEYWORD FILES CUT SHORT OR MISSPELT ====

// A molecule block cut inside its last atom line: the atom's coordinates cut
// to two are refused, never an atom at z = 0 (or at the origin); and the
// lines of such a file whose keyword no program reads are found, the keywords
// of the suite's other programs not.
TEST(Regressions, AMoleculeCutInsideItsLastAtomLine) {
  const std::string block = "MOLE 2 pair F\nC1 C 0.1 0.2 0.3\nC2 C 0.4 0.5 0.6\n";
  for (const auto& [cut, reads] : std::vector<std::pair<std::string, bool>>{
           {block, true}, {block.substr(0, block.size() - 5), false}, {block.substr(0, block.find("C2") + 9), false},
           {block.substr(0, block.find("C2") + 4), false}}) {
    SCOPED_TRACE(cut);
    const std::vector<std::string> lines = split_lines(cut);
    int first = 1;
    molecule m;
    read_molecule_in_var(lines, first, static_cast<int>(lines.size()), m);
    EXPECT_EQ(!molec_error, reads) << molec_error_text.view();
  }
  const std::vector<std::string> misspelt = {"Cell 5 5 5 90 90 90", "CEL 5 5 5 90 90 90", "SYST M", "DMAX 3 0",
                                             "MOL 2 pair F",        "Ato O1 O 0 0 0",     "DMA 3 0"};
  EXPECT_EQ(unknown_zkf_keyword_lines(misspelt), (std::vector<int>{5, 6, 7}));
}
