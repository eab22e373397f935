// Irvanta: the front end's reader and writer of the input file, k snapping
// and Seitz symbols.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "irreps/irvanta_procedures.h"
#include "irreps/mod_irvanta.h"
#include "numerics/math_gen.h"
#include "symmetry/crystallographic_symmetry.h"
#include <unistd.h>

namespace ip = irvanta_procedures;
namespace mi = mod_irvanta;

namespace {

std::filesystem::path scratch(const std::string& name) {
  const auto dir = std::filesystem::temp_directory_path() / ("irvanta_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir / name;
}

std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Reads text as an input file through the front end's reader.
bool read_text(const std::string& text, ip::irvanta_parameters& p, std::string& message) {
  const auto path = scratch("in.smb");
  std::ofstream(path) << text;
  const int unit = unit_find_free(30);
  EXPECT_TRUE(unit_open(unit, path.string(), unit_mode::read));
  const bool ok = ip::read_smb_file(unit, p, message);
  unit_close(unit);
  return ok;
}

}  // namespace

TEST(IrvantaKvec, SnapsToElevenFractions) {
  const struct {
    float in, out;
  } rows[] = {{0.3333f, 1.0f / 3}, {-0.5f, -0.5f}, {0.5009f, 0.5f}, {0.4985f, 0.4985f}, {0.6667f, 2.0f / 3},
              {0.125f, 0.125f},    {0.8751f, 0.875f}, {-0.1666f, -1.0f / 6}, {0.0f, 0.0f}, {0.9995f, 0.9995f},
              {0.2502f, 0.25f},    {0.6240f, 0.625f}, {0.3760f, 0.375f}};
  for (const auto& r : rows) EXPECT_FLOAT_EQ(mi::snap_k(r.in), r.out) << r.in;
}

TEST(IrvantaSeitz, SymbolsOfATable) {
  struct row {
    const char* op;
    const char* seitz;      // without the Kovalev text
    const char* with_kov;   // with it
  } rows[] = {
      {"x,y,z", "{ 1 | 0 0 0}", "{1|000}"},
      {"-x+1/2,-y,z+3/4", "{ 2 | p 0 t}", "{2_00z|p0t}"},
      {"-x,-y,-z", "{-1 | 0 0 0}", "{-1|000}"},
      {"x+1/2,-y+1/2,z+1/2", "{ n | p p p}", "{m_x0z|ppp}"},
      {"-y,x,z+1/4", "{ 4+| 0 0 s}", "{4+_00z|00s}"},
      {"x,y,z-1/4", "{ t | 0 0-s}", "{1|00-s}"},
  };
  for (const auto& r : rows) {
    text<15> s;
    text<40> e;
    mi::seitz_symb(r.op, s, std::nullopt, &e);
    EXPECT_EQ(s.view(), padded(r.seitz, 15)) << r.op;
    EXPECT_EQ(e.view(), padded(std::string(trim_both(symmetry_symbol_xyz(r.op))), 40));
    mat3i rot;
    vec3f t;
    read_xsym(r.op, 1, rot, &t);
    mi::seitz_symb(r.op, s, get_symkov(rot));
    EXPECT_EQ(s.view(), padded(r.with_kov, 15)) << r.op << " kov " << get_symkov(rot);
  }
}

TEST(IrvantaFrontEnd, ReaderOnATableOfLines) {
  ip::irvanta_parameters p;
  std::string message;
  ASSERT_TRUE(read_text("TITLE Example run\n"
                        "SPGR  P 21/c\n"
                        "! a comment\n"
                        "KVEC   0.5000  0.0000  0.5000 Y\n"
                        "basir axial cel\n"
                        "ATOM Fe1  Fe1   0.12000  0.25000  0.30000\n"
                        "ATOM O2 O2 0.1 0.2 0.3\n",
                        p, message));
  EXPECT_EQ(p.title, "Example run");
  EXPECT_EQ(p.symmetry, "P 21/c");
  EXPECT_EQ(p.zone_label, "Y");
  EXPECT_FLOAT_EQ(p.k(1), 0.5f);
  EXPECT_FLOAT_EQ(p.k(3), 0.5f);
  EXPECT_EQ(p.polar, 1);  // the option is searched as written: "axial" is not "AXIAL"
  EXPECT_EQ(p.cell_option, 0);
  ASSERT_EQ(p.n_atoms, 2);
  EXPECT_EQ(p.atoms[1].name, "O2");
  EXPECT_FLOAT_EQ(p.atoms[1].z, 0.3f);

  ip::irvanta_parameters q;
  q.k = vec3f{{0.1f, 0.2f, 0.3f}};
  ASSERT_TRUE(read_text("GEN x,y,z;-x,-y,-z\nKVEC 0.5 0 0.5\nBASIR AXIAL CEL\n", q, message));
  EXPECT_FLOAT_EQ(q.k(1), 0.1f);  // no label word: k kept
  EXPECT_EQ(q.polar, 0);
  EXPECT_EQ(q.cell_option, 1);
  EXPECT_EQ(q.symmetry, "x,y,z;-x,-y,-z");

  const std::string k0 = "SPGR P 1\nKVEC 0 0 0 GM\n";
  // What the program refuses is refused, naming the line: NaN or infinity
  // is never taken as a value, nor is a line skipped (a save would lose it).
  const struct {
    std::string text;
    const char* message;
  } refused[] = {
      {"TITLE t\nKVEC nan 0 0.5 X\n", " => The propagation vector cannot be read (line 2: KVEC nan 0 0.5 X)"},
      {"KVEC 0.5 0\n", " => The propagation vector cannot be read (line 1: KVEC 0.5 0)"},
      {"KVEC 2000000000 0 0 X\n", " => The propagation vector cannot be read (line 1: KVEC 2000000000 0 0 X)"},
      {k0 + "ATOM O1 O1 0.1 0.2\n", " => The position of the atom cannot be read (line 3: ATOM O1 O1 0.1 0.2)"},
      {k0 + "ATOM Fe1 Fe1 0.1 inf 0.3\n", " => The position of the atom cannot be read (line 3: ATOM Fe1 Fe1 0.1 inf 0.3)"},
      {k0 + "SUBL Mn 2\nAt   0.1 0.2 0.3\nAt   nan 0 0\n",
       " => A position of the sublattice cannot be read (line 5: At   nan 0 0)"},
      {k0 + "SUBL Mn 2\nAt   0.1 0.2 0.3\n", " => The file ends within the positions of the sublattice Mn (line 5)"},
      {k0 + "SUBL Mn x\n", " => The number of positions of the sublattice cannot be read (line 3: SUBL Mn x)"},
      {k0 + "SUBL Mn 2000000000\n", " => More than 48 positions in a sublattice (line 3: SUBL Mn 2000000000)"},
      {k0 + "SUBL Fe123 1\nAt   0.1 0.2 0.3\n", " => The front end holds names of at most 4 characters: Fe123"},
      // The order Irvanta reads them in: the group, then k, then the atoms of k.
      {"KVEC 0 0 0 GM\n",
       " => No information on space group is given, please provide SPGR/GEN before KVEC ! (line 1: KVEC 0 0 0 GM)"},
      {"TITLE t\nKVEC 0.5 0 0\n",
       " => No information on space group is given, please provide SPGR/GEN before KVEC ! (line 2: KVEC 0.5 0 0)"},
      {"SPGR P 1\nATOM Fe Fe 0 0 0\nKVEC 0 0 0 GM\n", " => ATOM given before the first KVEC (line 2: ATOM Fe Fe 0 0 0)"},
      {"SPGR P 1\nSUBL Fe 1\nAt   0 0 0\n", " => SUBL given before the first KVEC (line 2: SUBL Fe 1)"},
      {"", " => No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)"},
      {std::string("\xff\xfeT\0I\0T\0L\0E\0\n", 13), " => No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)"},
  };
  for (const auto& r : refused) {
    ip::irvanta_parameters n;
    EXPECT_FALSE(read_text(r.text, n, message)) << r.text;
    EXPECT_EQ(message, r.message) << r.text;
  }
}

// The front end reads past a line of a keyword it does not know, and says it
// with its line beside a last line without its line end; a tab is a blank.
TEST(IrvantaFrontEnd, UnknownKeywordsAndTabsSaid) {
  const struct {
    std::string text;
    std::vector<std::string> said;
    int polar;
  } cases[] = {
      {"SPGR  P n m a\nKVEC 0 0 0 GM\nBASR AXIAL\nATOM Mn Mn 0 0.25 0.2\n",
       {"Line 3 of the file ", ": BASR is no keyword of the file (passed over): BASR AXIAL"}, 1},
      {"SPGR\tP n m a\nKVEC\t0 0 0\tGM\nBASIR\tAXIAL\nATOM\tMn\tMn\t0\t0.25\t0.2\n", {}, 0},
      {"SPGR P 1\nKVEC 0 0 0 GM\nSUBL Mn 1\nAt   0 0 0\n! note\n0.5\nBASIR AXIAL", {"Line 7, the last line of the file "}, 0},
  };
  for (const auto& c : cases) {
    ip::irvanta_parameters p;
    std::string message;
    ASSERT_TRUE(read_text(c.text, p, message)) << c.text << message;
    for (const std::string& w : c.said) EXPECT_NE(p.warning.find(w), std::string::npos) << c.text << p.warning;
    EXPECT_EQ(p.warning.empty(), c.said.empty()) << c.text << p.warning;
    EXPECT_EQ(p.polar, c.polar) << c.text;
    EXPECT_EQ(p.symmetry.view().substr(0, 1), "P") << c.text;
  }
  EXPECT_EQ(ip::unknown_smb_lines({"TITL x", "GEN x,y,z", "SUBL Mn 2", "Xt 0 0 0", "Yt 1 1 1", "ATM Mn", "12"}),
            std::vector<int>{6});
}

// A save whose temporary cannot take the file's place (a folder of that
// name) fails with its message and leaves neither the folder changed nor a
// temporary beside it.
TEST(IrvantaFrontEnd, AFailedRenameLeavesNoTemporary) {
  const auto folder = scratch("taken.smb");
  std::filesystem::create_directories(folder / "inside");
  ip::irvanta_parameters p;
  p.title = "t";
  std::string message;
  EXPECT_FALSE(ip::save_smb_file(folder.string(), p, message));
  EXPECT_EQ(message, " => The file " + folder.string() + " cannot be written (Is a directory)");
  EXPECT_FALSE(std::filesystem::exists(folder.string() + ".tmp"));
  EXPECT_TRUE(std::filesystem::is_directory(folder / "inside"));
  std::filesystem::remove_all(folder);
}

// Lines are read to their 80th column: what follows is not part of the line.
TEST(IrvantaFrontEnd, ReadsEightyColumnsOfALine) {
  std::string atom = "ATOM Fe Fe 0.1 0.2";
  atom += std::string(76 - atom.size(), ' ') + "0.35" + "9";  // 0.35 ends in column 80
  ASSERT_EQ(atom.size(), 81u);
  ip::irvanta_parameters p;
  std::string message;
  ASSERT_TRUE(read_text("TITLE " + std::string(80, 'T') + "\nSPGR P 1\nKVEC 0 0 0 GM\n" + atom + "\n", p, message))
      << message;
  EXPECT_EQ(p.title, std::string(74, 'T'));
  ASSERT_EQ(p.n_atoms, 1);
  EXPECT_FLOAT_EQ(p.atoms[0].z, 0.35f);
}

// A KVEC line of three numbers and no label keeps the k shown when each
// number is at most 1000 in size, and is refused naming its line when one is
// larger; a reading that succeeds leaves no message of an earlier one.
TEST(IrvantaFrontEnd, KvecWithoutALabelWithinTheBound) {
  for (int column = 0; column < 3; ++column)
    for (const char* v : {"1000", "-1000", "1000.1"}) {
      std::string numbers[3] = {"0", "0", "0"};
      numbers[column] = v;
      const std::string line = "KVEC " + numbers[0] + " " + numbers[1] + " " + numbers[2];
      SCOPED_TRACE(line);
      ip::irvanta_parameters p;
      p.k = vec3f{{0.1f, 0.2f, 0.3f}};
      std::string message = "an earlier message";
      const bool taken = std::string(v) != "1000.1";
      EXPECT_EQ(ip::read_smb_lines({"SPGR P 1", line}, p, message), taken);
      EXPECT_EQ(message, taken ? "" : " => The propagation vector cannot be read (line 2: " + line + ")");
      if (taken) EXPECT_FLOAT_EQ(p.k(column + 1), 0.1f * static_cast<float>(column + 1));
    }
}

TEST(IrvantaFrontEnd, SublatticesAndRefusals) {
  ip::irvanta_parameters p;
  std::string message;
  ASSERT_TRUE(read_text("SPGR P 1\nKVEC 0 0 0 GM\nSUBL Fe 3\nAt   0.1 0.2 0.3\nAt   0.9 0.8 0.7\nAt   0.5 0.5 0.5\n", p,
                        message));
  EXPECT_EQ(p.sublattice_mode, 1);
  ASSERT_EQ(p.n_atoms, 3);
  EXPECT_EQ(p.atoms[0].name, "Fe_1");
  EXPECT_EQ(p.atoms[2].name, "Fe_3");
  EXPECT_FLOAT_EQ(p.atoms[1].y, 0.8f);

  ip::irvanta_parameters big;
  std::string many;
  many = "SPGR P 1\nKVEC 0 0 0 GM\n";
  for (int i = 1; i <= 11; ++i) many += "ATOM A" + std::to_string(i % 10) + " X 0.1 0.2 0.3\n";
  EXPECT_FALSE(read_text(many, big, message));
  EXPECT_NE(message.find("at most 10 atoms"), std::string::npos);

  ip::irvanta_parameters longname;
  EXPECT_FALSE(read_text("SPGR P 1\nKVEC 0 0 0 GM\nATOM Fe123 Fe123 0.1 0.2 0.3\n", longname, message));
  EXPECT_NE(message.find("at most 4 characters: Fe123"), std::string::npos);
  ip::irvanta_parameters longlabel;
  EXPECT_FALSE(read_text("SPGR P 1\nKVEC 0 0 0 GM\nSUBL Fe1 1\nAt   0.1 0.2 0.3\n", longlabel, message));  // Fe1_1
  EXPECT_NE(message.find("at most 4 characters"), std::string::npos) << message;
}

// Values wider than their fields (a k vector of -999.5, coordinates up to
// -995 or of 98.25 and more after a four-letter name: the reader takes
// values up to 1000), negative values and texts that fill their fields are
// written so that the reader takes back the same input, and the input read
// back writes the same file.
TEST(IrvantaFrontEnd, ExtremeValuesReadBackEqual) {
  struct row {
    const char* name;
    int sublattices;
    vec3f k;
    float x, y, z;
  };
  const row rows[] = {
      {"atom lines", 0, vec3f{{-10.5f, 100.25f, -999.5f}}, -99.5f, 98.25f, -0.00001f},
      {"sublattice blocks", 1, vec3f{{-180.0f, 180.0f, 99.9999f}}, 98.25f, -99.99999f, -999.99994f},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    ip::irvanta_parameters p;
    p.title = std::string(74, 'T');  // the longest the reader takes: it reads 80 columns
    p.symmetry = "P 42/n c m";  // a symbol the program builds: the reader refuses one it cannot
    p.k = r.k;
    p.zone_label = "GM";
    p.polar = 0;
    p.cell_option = 1;
    p.sublattice_mode = r.sublattices;
    p.n_atoms = ip::max_front_atoms;
    for (int i = 0; i < p.n_atoms; ++i) {
      const float f = static_cast<float>(i + 1);
      p.atoms[static_cast<std::size_t>(i)] =
          ip::front_atom{r.sublattices ? "A_" + std::to_string(i + 1) : "Ab" + std::to_string(10 + i), r.x * f,
                         r.y * f, r.z};
    }
    const auto path = scratch("extreme.smb"), again = scratch("again.smb");
    std::string message;
    ASSERT_TRUE(ip::save_smb_file(path.string(), p, message)) << message;
    const std::string text = slurp(path);
    EXPECT_EQ(text.find('*'), std::string::npos) << text;
    ip::irvanta_parameters back;
    const int unit = unit_find_free(30);
    ASSERT_TRUE(unit_open(unit, path.string(), unit_mode::read));
    ASSERT_TRUE(ip::read_smb_file(unit, back, message)) << message << "\n" << text;
    unit_close(unit);
    EXPECT_EQ(back.title, p.title);
    EXPECT_EQ(back.symmetry, p.symmetry);
    EXPECT_EQ(back.zone_label, p.zone_label);
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(back.k(c), p.k(c), 5e-5f) << c;
    ASSERT_EQ(back.n_atoms, p.n_atoms) << text;
    for (int i = 0; i < p.n_atoms; ++i) {
      const ip::front_atom &a = p.atoms[static_cast<std::size_t>(i)], &b = back.atoms[static_cast<std::size_t>(i)];
      EXPECT_EQ(b.name, a.name) << i;
      EXPECT_NEAR(b.x, a.x, 5e-6f * std::max(1.0f, std::fabs(a.x))) << i;
      EXPECT_NEAR(b.y, a.y, 5e-6f * std::max(1.0f, std::fabs(a.y))) << i;
      EXPECT_NEAR(b.z, a.z, 5e-6f * std::max(1.0f, std::fabs(a.z))) << i;
    }
    ASSERT_TRUE(ip::save_smb_file(again.string(), back, message)) << message;
    EXPECT_EQ(slurp(again), text);
  }
}

TEST(IrvantaFrontEnd, WriterBytesAndRoundTrip) {
  ip::irvanta_parameters p;
  p.title = "Example";
  p.symmetry = "P 21/c";
  p.k = vec3f{{0.5f, 0.0f, 1.0f / 3}};
  p.zone_label = "Y";
  p.polar = 0;
  p.n_atoms = 1;
  p.atoms[0] = ip::front_atom{"Fe1", 0.12f, 0.25f, 0.3f};
  const auto path = scratch("out.smb");
  std::string message;
  ASSERT_TRUE(ip::save_smb_file(path.string(), p, message)) << message;
  EXPECT_EQ(slurp(path),
            "TITLE Example\n"
            "SPGR  P 21/c\n"
            "KVEC   0.5000  0.0000  0.3333 Y \n"
            "BASIR AXIAL\n"
            "ATOM Fe1  Fe1   0.12000  0.25000  0.30000\n");
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));

  p.symmetry = "x,y,z;-x,y+1/2,-z";
  p.cell_option = 1;
  p.sublattice_mode = 1;
  p.n_atoms = 3;
  p.atoms[0] = ip::front_atom{"Fe_1", 0.1f, 0.2f, 0.3f};
  p.atoms[1] = ip::front_atom{"Fe_2", 0.9f, 0.7f, 0.7f};
  p.atoms[2] = ip::front_atom{"O_1", 0.5f, 0.5f, 0.5f};
  ASSERT_TRUE(ip::save_smb_file(path.string(), p, message));
  EXPECT_EQ(slurp(path),
            "TITLE Example\n"
            "GEN  x,y,z;-x,y+1/2,-z\n"
            "KVEC   0.5000  0.0000  0.3333 Y \n"
            "BASIR AXIAL CEL\n"
            "SUBL Fe       2\n"
            "At     0.10000  0.20000  0.30000\n"
            "At     0.90000  0.70000  0.70000\n"
            "SUBL O        1\n"
            "At     0.50000  0.50000  0.50000\n");
  ip::irvanta_parameters back;
  const int unit = unit_find_free(30);
  ASSERT_TRUE(unit_open(unit, path.string(), unit_mode::read));
  ASSERT_TRUE(ip::read_smb_file(unit, back, message)) << message;
  unit_close(unit);
  EXPECT_EQ(back.n_atoms, 3);
  EXPECT_EQ(back.atoms[2].name, "O_1");
  EXPECT_EQ(back.symmetry, p.symmetry);
  EXPECT_NEAR(back.k(3), 0.3333f, 1e-6);
  EXPECT_FLOAT_EQ(mi::snap_k(back.k(3)), 1.0f / 3);  // the console reader's snapping

  EXPECT_FALSE(ip::save_smb_file("/nonexistent-dir/x.smb", p, message));
  EXPECT_NE(message.find("cannot be written"), std::string::npos);
  std::filesystem::remove_all(path.parent_path());
}

// ---- the main flow, in a scratch directory ----

#include "irreps/karep_proc.h"
#include "irreps/symmetry_var.h"

namespace {

namespace sv = symmetry_var;

struct run_result {
  int status;
  std::string console;
  std::string listing;
};

class IrvantaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("irvanta_run_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(dir_);
  }
  static void write(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
  static run_result run(std::string_view arg, const std::string* input = nullptr, const std::string& listing = "") {
    run_result r;
    unit_capture_stdout(&r.console);
    unit_feed_stdin(input);
    r.status = mi::run_irvanta(arg);
    unit_feed_stdin(nullptr);
    unit_capture_stdout(nullptr);
    if (!listing.empty()) r.listing = slurp(listing);
    return r;
  }
  std::filesystem::path dir_, old_;
};

const char* const pnma_4c =
    "TITLE MnP at 4c\n"
    "SPGR  P n m a\n"
    "KVEC   0.0000  0.0000  0.0000 GM\n"
    "BASIR AXIAL\n"
    "ATOM Mn   Mn    0.00490  0.25000  0.19650\n";

}  // namespace

TEST_F(IrvantaRun, NamesOfTheFiles) {
  write("abc.opr", "TITLE from opr\nSPGR  P -1\nKVEC 0 0 0 GM\n");
  write("abc.smb", "TITLE from smb\nSPGR  P -1\nKVEC 0 0 0 GM\n");
  run_result r = run("abc", nullptr, "abc.ivrs");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find(" => Title:from opr\n"), std::string::npos);  // the older form first
  EXPECT_TRUE(std::filesystem::exists("abc.zqp"));
  r = run("abc.smb", nullptr, "abc.ivrs");
  EXPECT_NE(r.listing.find(" => Title:from smb\n"), std::string::npos);
  EXPECT_NE(r.console.find(" => Normal End ... Results in file: abc.ivrs\n"), std::string::npos);

  const std::string answer = "abc.smb ! a note\n";
  r = run("", &answer, "abc.ivrs");
  EXPECT_NE(r.console.find(" => Code of the Input file (XX for XX.opr or XX.smb): "), std::string::npos);
  EXPECT_NE(r.listing.find(" => Title:from smb\n"), std::string::npos);

  // every name from the whole code: seventeen characters, in a directory
  std::filesystem::create_directories("jobs");
  write("jobs/abcdefghijklmnopq.smb", "TITLE long\nSPGR  P -1\nKVEC 0 0 0 GM\n");
  r = run("jobs/abcdefghijklmnopq");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::exists("jobs/abcdefghijklmnopq.ivrs"));
  EXPECT_TRUE(std::filesystem::exists("jobs/abcdefghijklmnopq.zqp"));
  EXPECT_EQ(slurp("jobs/abcdefghijklmnopq.zqp"),
            "   -------------------------------\n   Output of Irvanta for Quorvel\n   -------------------------------\n"
            "   The group of lines starting with the symbol of space groups and \n"
            "   finishing with the last keyword BASI, may be pasted into the PCR file\n  \n");

  r = run("missing");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("  => Error opening the input file of code: missing\n"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("missing.ivrs"));
}

TEST_F(IrvantaRun, StopsAndEnds) {
  write("nok.smb", "TITLE x\nSPGR  P -1\n");
  run_result r = run("nok", nullptr, "nok.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Calculation of IRreps omitted ... no KVEC keyword given! \n"), std::string::npos);
  EXPECT_NE(r.listing.find(" => Calculation of IRreps omitted ... no KVEC keyword given! \n"), std::string::npos);

  write("early.smb", "KVEC 0 0 0 GM\nSPGR  P -1\n");
  r = run("early", nullptr, "early.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => No information on space group is given, please provide SPGR/GEN before KVEC !\n"),
            std::string::npos);
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos);

  write("noatom.smb", "SPGR  P 1 21/c 1\nKVEC 0 0.5 0 Y\n");
  r = run("noatom", nullptr, "noatom.ivrs");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find(" => Calculation of basis functions omitted ... no ATOM keywords given! \n"), std::string::npos);
  EXPECT_NE(r.listing.find(" => Number of irreducible representations of G_k:   1\n"), std::string::npos);

  write("atomfirst.smb", "SPGR  P -1\nATOM Fe Fe 0.1 0.2 0.3\nKVEC 0 0 0 GM\n");
  r = run("atomfirst", nullptr, "atomfirst.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => ATOM given before the first KVEC (line 2: ATOM Fe Fe 0.1 0.2 0.3)\n"), std::string::npos);

  write("hugex.smb", "SPGR  P -1\nKVEC 0 0 0 GM\nATOM Fe Fe 1e30 0 0\n");  // no endless reduction into the cell
  r = run("hugex", nullptr, "hugex.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => The position of the atom cannot be read (line 3"), std::string::npos);

  write("badk.smb", "SPGR  P -1\nKVEC 0.5 x 0 GM\n");
  r = run("badk", nullptr, "badk.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => The propagation vector cannot be read (line 2"), std::string::npos);
}

TEST_F(IrvantaRun, SiteOfAnAtomAndItsBlock) {
  write("mnp.smb", pnma_4c);
  const run_result r = run("mnp", nullptr, "mnp.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  // the data about atoms, checked by hand: the four images of (x, 1/4, z)
  EXPECT_NE(r.listing.find("\n\n      DATA ABOUT ATOMS \n      ================ \n\n\n => No. of sites:    1\n\n"
                           " => Calculation for axial vectors\n\n => List of atoms within a primitive unit cell: \n"
                           "                 X       Y       Z           for site:  1\n"
                           " -> Mn_1    :   0.0049  0.2500  0.1965  : (x,y,z)"),
            std::string::npos);
  EXPECT_NE(r.listing.find(" -> Mn_4    :   0.5049  0.2500  0.3035  : (x+1/2,-y+1/2,-z+1/2)"), std::string::npos);
  EXPECT_NE(r.listing.find("\n\n     CALCULATIONS FOR SITE : 1\n\n" + std::string(80, '=') +
                           "\n       Sym.Op.     Atoms Numbers, phases and returning Vectors\n"),
            std::string::npos);
  // the mirror m at y = 1/4 keeps all four atoms: permutation character 4
  EXPECT_NE(r.listing.find(" SYMM_K( 7): x,-y+1/2,z                     :   m ( x, 0, z) -> h27         \n"
                           "       Atoms:          1               2               3               4\n"
                           "       Phase:          +               +               +               +\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("      Ch(V): -1.0  Chr(P):  4.0  Chr(T): -4.0\n"), std::string::npos);
  EXPECT_NE(r.listing.find("General information relating the calculated basis functions with the magnetic structure"),
            std::string::npos);
  EXPECT_NE(r.listing.find("sublatices (j=1,2,...na) of the current site: Mn_1 Mn_2 Mn_3 Mn_4 \n"), std::string::npos);
  EXPECT_NE(r.listing.find("       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  \n"),
            std::string::npos);
}

TEST_F(IrvantaRun, StatementOnK) {
  const struct {
    const char* k;
    const char* text;
  } rows[] = {
      {"0.5 0 0.5", "m(L,j) = Sk(j)(-1)^{1 L1 + 0 L2 + 1 L3 }\n"},
      {"-0.5 0 0", "m(L,j) = Sk(j)(-1)^{-1 L1 + 0 L2 + 0 L3 }\n"},
      {"0.25 0 0", "We consider only the propagation vector pair (k,-k) with k = ( 0.25000, 0.00000, 0.00000)\n"},
  };
  for (const auto& row : rows) {
    write("k.smb", std::string("SPGR  P -1\nKVEC ") + row.k + " X\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
    const run_result r = run("k", nullptr, "k.ivrs");
    ASSERT_EQ(r.status, 0) << r.console;
    EXPECT_NE(r.listing.find(row.text), std::string::npos) << row.k;
  }
}

TEST_F(IrvantaRun, SplitSitesAndSublattices) {
  // P 63/m m c at K: G_k has 12 of the 24 operators, a general atom splits in two.
  write("k.smb", "SPGR  P 63/m m c\nKVEC 0.33333 0.33333 0 K\nATOM Fe Fe 0.13 0.27 0.31\n");
  run_result r = run("k", nullptr, "k.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.listing.find("   -> The atom site: Fe    is split in  2 orbits\n"
                           "   -> The total number of sites has been increased consequently\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find(" => No. of sites:    2\n"), std::string::npos);
  EXPECT_NE(r.listing.find(" -> Fe1_1   :"), std::string::npos);
  EXPECT_NE(r.listing.find(" -> Fe2_12  :"), std::string::npos);
  EXPECT_NE(r.listing.find(" => Warning no BASIR keyword given ... default calculation for polar vectors\n"),
            std::string::npos);

  write("s.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 4\n    0.1 0.25 0.2\n    0.4 0.75 0.7\n    0.9 0.75 0.8\n"
                 "    0.6 0.25 0.3\n");
  r = run("s", nullptr, "s.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.listing.find(" -> Fe_1    :   0.1000  0.2500  0.2000  : (x,y,z) + (0,0,0)"), std::string::npos);
  EXPECT_NE(r.listing.find(" -> Fe_2    :   0.4000  0.7500  0.7000  : (-x+1/2,-y,z+1/2) + (0,1,0)"), std::string::npos);
  EXPECT_NE(r.listing.find(" -> Fe_4    :   0.6000  0.2500  0.3000  : (x+1/2,-y+1/2,-z+1/2) + (0,0,0)"),
            std::string::npos);

  // an unreadable position line, or fewer lines than the count, ends the run
  // with the file and the line on the console
  write("bad.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 2\n    0.1 0.25 0.2\n    0.4 abc\n");
  r = run("bad", nullptr, "bad.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find("  ERROR! -> exception occurred when reading sublattice positions \n"), std::string::npos);
  EXPECT_NE(r.console.find(" => Position 2 of 2 of the sublattice cannot be read on line 5 (line 3: SUBL Fe 2)\n"),
            std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Input file: bad.smb\n"), std::string::npos) << r.console;
  EXPECT_EQ(r.console.find("Normal End"), std::string::npos);
  // a coordinate no cell holds, in any column
  for (const char* far : {"    5000 0.75 0.7\n", "    0.4 5000 0.7\n", "    0.4 0.75 5000\n"}) {
    write("huge.smb", std::string("SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 2\n    0.1 0.25 0.2\n") + far);
    r = run("huge", nullptr, "huge.ivrs");
    EXPECT_EQ(r.status, 1) << far;
    EXPECT_NE(r.console.find(" => Position 2 of 2 of the sublattice cannot be read on line 5"), std::string::npos);
  }
  write("short.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 3\n    0.1 0.25 0.2\n    0.4 0.75 0.7\n");
  r = run("short", nullptr, "short.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Position 3 of 3 of the sublattice cannot be read, the file ends (line 3: SUBL Fe 3)\n"),
            std::string::npos) << r.console;

  // a position that is no image of the first ends the run
  write("far.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 2\n    0.1 0.25 0.2\n    0.3 0.3 0.3\n");
  r = run("far", nullptr, "far.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" Fatal error: analysis for site  1\n => The atom at (  0.3000  0.3000  0.3000) does not "
                           "belong to the same sublattice as that of (  0.1000  0.2500  0.2000)\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" => The program has finished with errors!\n"), std::string::npos);

  // limits: more than 48 positions
  write("many.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 49\n");
  r = run("many", nullptr, "many.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => More than 48 positions in a sublattice (line 3: SUBL Fe 49)\n"), std::string::npos);
}

TEST_F(IrvantaRun, GenAfterSpgrIsUsed) {
  write("g.smb", "SPGR  P 1\nGEN  x,y,z;-x,-y,-z\nKVEC 0 0 0 GM\n");
  const run_result r = run("g", nullptr, "g.ivrs");
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find(" => Number of elements of G_k:   2\n"), std::string::npos);
}

TEST_F(IrvantaRun, ReturningVectorNotFound) {
  sv::nat(1) = 1;
  sv::xyz(1, 1, 1) = 0.1f;
  sv::xyz(2, 1, 1) = 0.2f;
  sv::xyz(3, 1, 1) = 0.3f;
  karep_proc::spg.lattice_letter = "P";
  set_epsg(0.001f);
  int j = 0;
  vec3f t;
  std::string console, listing_text;
  unit_open(mi::lun, "ret.ivrs", unit_mode::write);
  unit_capture_stdout(&console);
  EXPECT_TRUE(mi::ret_per(1, vec3f{{1.1f, 0.2f, -0.7f}}, j, t));
  EXPECT_EQ(j, 1);
  EXPECT_FLOAT_EQ(t(1), -1.0f);
  EXPECT_FALSE(mi::ret_per(1, vec3f{{0.5f, 0.2f, 0.3f}}, j, t));
  unit_capture_stdout(nullptr);
  unit_close(mi::lun);
  EXPECT_EQ(console, " => Warning! no returning vector found for atom at:   0.5000  0.2000  0.3000\n");
  EXPECT_EQ(slurp("ret.ivrs"), console + " subsequent calculations are wrong!!!\n => Check the list of atoms in your input file!\n");
}

TEST_F(IrvantaRun, BothReadersOnOneFileAndTheWriter) {
  ip::irvanta_parameters p;
  p.title = "Round trip";
  p.symmetry = "P 1 21/c 1";
  p.k = vec3f{{1.0f / 3, 0.0f, 0.5f}};
  p.zone_label = "Y";
  p.polar = 0;
  p.n_atoms = 2;
  p.atoms[0] = ip::front_atom{"Fe1", 0.1f, 0.2f, 0.3f};
  p.atoms[1] = ip::front_atom{"O1", 0.4f, 0.1f, 0.2f};
  std::string message;
  ASSERT_TRUE(ip::save_smb_file("rt.smb", p, message));
  const run_result r = run("rt", nullptr, "rt.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(sv::title, "Round trip");
  EXPECT_EQ(sv::spgr_symbol, "P 1 21/c 1");
  EXPECT_FLOAT_EQ(sv::kv(1), 1.0f / 3);  // 0.3333 reads as 1/3
  EXPECT_FLOAT_EQ(sv::kv(3), 0.5f);
  EXPECT_NE(r.listing.find(" => BZ-point labelled as  Y\n"), std::string::npos);
  EXPECT_FALSE(sv::polar);
  // G_k = {1, c}: each general atom of P 1 21/c 1 splits in two sites
  EXPECT_EQ(sv::nsites, 4);
  EXPECT_EQ(sv::atom_label(1, 1), "Fe11_1");
  EXPECT_EQ(sv::atom_label(2, 2), "Fe12_2");
  EXPECT_EQ(sv::atom_label(1, 3), "O11_1");
}

// The window takes what its run takes and refuses what its run refuses,
// naming the line: values of at most 1000 in size, in each column of an atom
// or of a sublattice position, finite ones only.
TEST_F(IrvantaRun, WindowAndRunTakeTheSamePositions) {
  struct row {
    std::string line;  // the third line, after the space group and k
    bool taken;
  };
  std::vector<row> rows;
  const char* const values[] = {"1000", "-1000", "1000.1", "-1000.1", "1e30", "nan"};
  for (int column = 0; column < 3; ++column)
    for (const char* v : values) {
      std::string xyz[3] = {"0.1", "0.2", "0.3"};
      xyz[column] = v;
      const std::string numbers = xyz[0] + " " + xyz[1] + " " + xyz[2];
      const bool taken = std::string(v) == "1000" || std::string(v) == "-1000";
      rows.push_back({"ATOM Fe Fe " + numbers, taken});
      rows.push_back({"SUBL Mn 1\nAt   " + numbers, taken});
    }
  for (const row& r : rows) {
    SCOPED_TRACE(r.line);
    write("bound.smb", "SPGR  P 1\nKVEC 0 0 0 GM\n" + r.line + "\n");
    const run_result run_of = run("bound", nullptr, "bound.ivrs");
    EXPECT_EQ(run_of.status, r.taken ? 0 : 1) << run_of.console;
    ip::irvanta_parameters p;
    std::string message;
    const std::vector<std::string> lines = {"SPGR  P 1", "KVEC 0 0 0 GM", r.line.substr(0, r.line.find('\n')),
                                            r.line.substr(r.line.find('\n') + 1)};
    const bool sublattice = r.line.front() == 'S';
    EXPECT_EQ(ip::read_smb_lines(sublattice ? lines : std::vector<std::string>(lines.begin(), lines.begin() + 3), p,
                                 message),
              r.taken)
        << message;
    if (r.taken) continue;
    const std::string& bad = sublattice ? lines[3] : lines[2];
    EXPECT_EQ(message, std::string(sublattice ? " => A position of the sublattice cannot be read (line 4: "
                                              : " => The position of the atom cannot be read (line 3: ") +
                           bad + ")");
  }
}

// The irreps listing of P 1 21/c 1 at Y = (0,1/2,0), checked by hand: one
// irrep of dimension 2; D(2_1) = diag(i,-i) squares to exp(2 pi i k.(0,1,0)) = -1;
// the glide's translation (0,-1/2,-1/2) is reduced by s = (0,1,1), phase 1/2,
// and D(-1)D(2_1) = -D(c) as (1|0,-1,-1) requires.
TEST_F(IrvantaRun, IrrepsListingOfPTwoOneOverCAtY) {
  write("p21c.smb", "TITLE small\nSPGR  P 1 21/c 1\nKVEC 0 0.5 0 Y\nBASIR AXIAL\nATOM Fe Fe 0 0 0\n");
  const run_result r = run("p21c", nullptr, "p21c.ivrs");
  ASSERT_EQ(r.status, 0);
  const std::string golden = slurp(std::string(SUITE_TEST_DIR) + "/golden/p21c_y_irreps.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_NE(r.listing.find(golden), std::string::npos) << r.listing;
}

TEST_F(IrvantaRun, KeywordsOfTheConsoleReader) {
  // TITLES reads as TITLE, keywords in any case, comments, unknown lines ignored,
  // options searched as written, the last "." of the code.
  write("a.b.smb",
        "TITLES  The title\n"
        "! SPGR P 1\n"
        "# KVEC 0 0 0\n"
        "spgr  P -1\n"
        "NOISE 1 2 3\n"
        "kvec 0.3333 0.0 0.5 Y\n"
        "BASIR axial\n"
        "atom Fe Fe 0.1 0.2 0.3\n");
  const run_result r = run("a.b.smb", nullptr, "a.b.ivrs");
  // The line of no keyword is passed over, but said: input left out (2).
  ASSERT_EQ(r.status, 2) << r.console;
  EXPECT_NE(r.console.find(" => Warning: Line 5 of the file a.b.smb: NOISE is no keyword of the file (passed over)"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.listing.find(" => Title:S  The title\n"), std::string::npos);  // columns 6 on
  EXPECT_NE(r.listing.find(" => Propagation vector:   0.3333  0.0000  0.5000\n => BZ-point labelled as  Y\n"),
            std::string::npos);
  EXPECT_FLOAT_EQ(sv::kv(1), 1.0f / 3);
  EXPECT_TRUE(sv::polar);  // "axial" is not "AXI"
  EXPECT_NE(r.listing.find(" => Calculation for polar vectors\n"), std::string::npos);
  EXPECT_EQ(sv::nsites, 2);  // G_k = {1}: the atom and its inverse are two sites
}

// The lines whose keyword the console reader does not know (a misspelt
// BASIR would give the basis functions of polar vectors): comments, numbers
// and the position lines of a SUBL site are none; TITLES and BASIRX are read
// from their five letters; a tab is a blank.
TEST(IrvantaReader, LinesOfAnUnknownKeyword) {
  const struct {
    std::vector<std::string> lines;
    std::vector<int> unknown;
  } cases[] = {
      {{"TITLE x", "SPGR  P n m a", "KVEC 0 0 0 GM", "BASR AXIAL", "ATOM Mn Mn 0 0.25 0.2"}, {4}},
      {{"TITLES x", "! BASR", "# note", "", "   ", "0.5 0.5", "BASIRX AXIAL", "spgr\tP 1", "KVEC\t0 0 0 GM",
        "ATOM\tMn Mn 0 0 0"},
       {}},
      // GEN is read with two blanks after it, as the front end writes it
      {{"SUBL Mn 2", "At   0 0 0", "Bt   0.5 0.5 0.5", "Ct 1 1 1", "GEN x,y,z", "SPGR", "KVECX 0 0 0", "GEN  x,y,z"},
       {4, 5, 7}},
      {{"SUBL Mn x", "At   0 0 0"}, {2}},
      // only a SUBL line has position lines after it
      {{"KVEC 0 1 0 X", "BASR AXIAL", "2Fe 0 0 0"}, {2}},
  };
  for (const auto& c : cases) EXPECT_EQ(mi::unknown_keyword_lines(c.lines), c.unknown) << c.lines[0];
}

TEST_F(IrvantaRun, LimitsOfSitesAndSuborbits) {
  std::string many = "SPGR  P 1\nKVEC 0 0 0 GM\n";
  for (int i = 1; i <= 25; ++i) many += "ATOM A" + std::to_string(i) + " X 0." + std::to_string(10 + i) + " 0.2 0.3\n";
  write("many.smb", many);
  run_result r = run("many", nullptr, "many.ivrs");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.listing.find(" => No. of sites:   25\n \n => Too many sites! Diminish the input number of atoms!\n"
                           " => The number of sites is limited to:  24\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" => Calculation of basis functions omitted ... too many atoms given! \n"), std::string::npos);

  // P m -3 m with a general k: G_k = {1}, a general atom splits into 48 orbits
  write("split.smb", "SPGR  P m -3 m\nKVEC 0.1 0.2 0.3 GP\nATOM Fe Fe 0.11 0.23 0.37\n");
  r = run("split", nullptr, "split.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => The site splits into more than nine orbits of the little group (line 3"), std::string::npos);
}

// Both readers on damaged copies of good files: they stop or refuse with a
// message, never read out of bounds or loop (the sanitizers watch).
TEST_F(IrvantaRun, ReadersOnDamagedInput) {
  const std::vector<std::string> good = {"TITLE t", "SPGR  P n m a", "KVEC 0.5 0 0 X", "BASIR AXIAL CEL",
                                         "ATOM Mn Mn 0.0049 0.25 0.1965", "SUBL Fe 2", "    0.1 0.25 0.2",
                                         "    0.6 0.25 0.3", "GEN  x,y,z;-x,-y,-z"};
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  std::string sink;
  unit_open(mi::lun, "damaged.ivrs", unit_mode::write);
  unit_capture_stdout(&sink);
  for (int round = 0; round < 60; ++round) {
    std::vector<std::string> lines;
    for (int n = 0; n < 6; ++n) {
      std::string l = good[next() % good.size()];
      const int cuts = static_cast<int>(next() % 4);
      for (int c = 0; c < cuts && !l.empty(); ++c) {
        const std::size_t at = next() % l.size();
        const char junk[] = " ;,.-x9!eE/";
        if (next() % 2) l.erase(at, 1 + next() % 3);
        else l.insert(at, 1, junk[next() % (sizeof junk - 1)]);
      }
      lines.push_back(l);
    }
    mi::read_sym(lines);
    ip::irvanta_parameters p;
    std::string message;
    ip::read_smb_lines(lines, p, message);
    EXPECT_LE(p.n_atoms, ip::max_front_atoms);
  }
  unit_capture_stdout(nullptr);
  unit_close(mi::lun);
}

// The symbolic table of P 42/m n m at M = (1/2,1/2,0), checked by hand: eight
// one-dimensional irreps with D(2z) = 1 and D(2y) = +-i (2y squared is the
// translation (0,1,0), factor -1), two of dimension 2 with D(2z) = -1; one
// operator takes 14 columns (fields of 12, or 2 x 6, then two blanks), phase
// symbols " i" and "-i" (1/4 and 3/4), and their exponents.
TEST_F(IrvantaRun, SymbolicTableOfPFourTwoOverMnmAtM) {
  write("pmnm.smb", "TITLE rutile\nSPGR  P 42/m n m\nKVEC 0.5 0.5 0 M\nBASIR AXIAL\nATOM Ti Ti 0 0 0\n");
  const run_result r = run("pmnm", nullptr, "pmnm.ivrs");
  ASSERT_EQ(r.status, 0);
  const std::string golden = slurp(std::string(SUITE_TEST_DIR) + "/golden/p42mnm_m_symbolic.txt");
  ASSERT_FALSE(golden.empty());
  EXPECT_NE(r.listing.find(golden), std::string::npos);
}

TEST_F(IrvantaRun, BannerHeadAndOrderOfSpaceGroupLines) {
  write("h.smb", "GEN  x,y,z;-x,-y,-z\nSPGR  P 1\nKVEC 0 0 0 GM\n");  // the later SPGR line wins
  const run_result r = run("h", nullptr, "h.ivrs");
  ASSERT_EQ(r.status, 0);
  EXPECT_EQ(r.console.substr(0, 169),
            "\n\n\n   +++++++++++++++++++++++++++++++++++++++++++++++++++\n"
            "   +++ PROGRAM:Irvanta (Version 4.00, August 2007)+++\n"
            "   +++++++++++++++++++++++++++++++++++++++++++++++++++\n\n\n");
  EXPECT_EQ(r.listing.substr(0, 300).find("\n\n   +++++++++++++++++++++++++++++++++++++++++++++++++++\n"
                                           "   +++ PROGRAM:Irvanta (Version 4.00, August 2007)+++\n"
                                           "   +++++++++++++++++++++++++++++++++++++++++++++++++++\n\n"
                                           "  The calculation of the IREPS of the little group is based in \n"),
            0u);
  EXPECT_NE(r.listing.find(" => Number of elements of G_k:   1\n"), std::string::npos);
}

TEST_F(IrvantaRun, BlockFileThatCannotBeCreated) {
  write("z.smb", "SPGR  P -1\nKVEC 0 0 0 GM\n");
  std::filesystem::create_directories("z.zqp");  // a directory in the way
  const run_result r = run("z");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => The file z.zqp cannot be created: Is a directory\n"), std::string::npos) << r.console;
}

TEST_F(IrvantaRun, RepeatedSublatticePositionAndTheSiteTableHead) {
  // a general first position listed twice: only the identity reaches it, once
  write("rep.smb", "SPGR  P n m a\nKVEC 0 0 0 GM\nSUBL Fe 2\n    0.1 0.2 0.3\n    1.1 0.2 0.3\n");
  run_result r = run("rep", nullptr, "rep.ivrs");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.listing.find(" => The atom at (  1.1000  0.2000  0.3000) does not belong"), std::string::npos);

  write("mnp.smb", pnma_4c);
  r = run("mnp", nullptr, "mnp.ivrs");
  EXPECT_NE(r.listing.find("      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM \n" + std::string(80, '=') +
                           "\n SYMM_K( 1): x,y,z"),
            std::string::npos);
}

// -- decomposition texts, expression texts, block lines --------------------------

namespace {

// A basis of one atom from vectors of three complex components.
mi::irrep_basis basis_of(const std::vector<std::array<std::complex<float>, 3>>& vectors, std::vector<float> consts = {},
                         int atoms = 1) {
  mi::irrep_basis b;
  b.n = 3 * atoms;
  b.nbas = static_cast<int>(vectors.size());
  for (const auto& v : vectors) {
    for (int a = 0; a < atoms; ++a)
      for (const auto& z : v) b.basis_list.push_back(a == 0 ? z : std::complex<float>());
    b.imag_flag.push_back(false);
  }
  b.real_const = std::move(consts);
  return b;
}

}  // namespace

TEST(IrvantaTexts, DecompositionCommonFactorAndPhase) {
  EXPECT_EQ(mi::decomposition_text({1, 0, 2}), "   1 Irep_k( 1) + 2 Irep_k( 3)");
  EXPECT_EQ(mi::decomposition_text({0, 0, 3}), "   3 Irep_k( 3)");
  EXPECT_EQ(mi::decomposition_text({0, 0}), "");

  const struct {
    std::array<std::string, 3> e;
    const char* out;
  } facts[] = {
      {{" r0.u", "-r0.v", "0"}, "r0.(u,-v,0)"},
      {{" r0.u+r1.v", "0", "0"}, "( r0.u+r1.v,0,0)"},  // only the first constant decides
      {{" u", " v", " w"}, "( u, v, w)"},
      {{" r0.u-r0.v", " 2u", "0"}, "( r0.u-r0.v, 2u,0)"},
      {{" r1.u-r1.v", "-r1.w", " r1.u"}, "r1.(u-v,-w,u)"},
  };
  for (const auto& f : facts) EXPECT_EQ(mi::common_fact(f.e), f.out) << f.e[0];

  EXPECT_EQ(mi::phase_fact("Sk(1):r0.(u,v,w)", "+ir1.(u,v,w)"), "Sk(1): (r0+i.r1).(u,v,w)");
  EXPECT_EQ(mi::phase_fact("Sk(1):r0.(u,v,w)", "+ir1.(-u,-v,-w)"), "Sk(1): (r0-i.r1).(u,v,w)");
  EXPECT_EQ(mi::phase_fact("Sk(1):r0.(u,-v,0)", "+ir1.(-u,v,0)"), "Sk(1): (r0-i.r1).(u,-v,0)");
  EXPECT_EQ(mi::phase_fact("Sk(1):r0.(u,v,0)", "+ir1.(0,0,w)"), "Sk(1):r0.(u,v,0)+ir1.(0,0,w)");
  EXPECT_EQ(mi::phase_fact("Sk(1):(u,v,w)", ""), "Sk(1):(u,v,w)");
}

TEST(IrvantaTexts, FourierCoefficientLines) {
  using c = std::complex<float>;
  const float r0 = static_cast<float>(std::cos(M_PI / 6)), r1 = 0.5f;
  const struct {
    mi::irrep_basis b;
    int j;
    const char* line;
  } rows[] = {
      {basis_of({{c(1), c(0), c(0)}, {c(0), c(1), c(0)}, {c(0), c(0), c(1)}}), 1, "Sk(1): (u,v,w)"},
      {basis_of({{c(0, 1), c(0), c(0)}, {c(0), c(0, 1), c(0)}, {c(0), c(0), c(0, 1)}}), 1, "Sk(1): i.(u,v,w)"},
      {basis_of({{c(r0, r1), c(0), c(0)}, {c(0), c(r0, r1), c(0)}, {c(0), c(0), c(r0, r1)}}, {r0, r1}), 1,
       "Sk(1): (r0+i.r1).(u,v,w) = (u,v,w) . exp{ 2.pi.i. 0.0833333}"},
      {basis_of({{c(r0, -r1), c(0), c(0)}, {c(0), c(r0, -r1), c(0)}, {c(0), c(0), c(r0, -r1)}}, {r0, r1}), 1,
       "Sk(1): (r0-i.r1).(u,v,w) = (u,v,w) . exp{-2.pi.i. 0.0833333}"},
      {basis_of({{c(0.3f), c(0), c(0)}, {c(0), c(0.3f), c(0)}, {c(0), c(0), c(0, 0.4f)}}, {0.3f, 0.4f}), 1,
       "Sk(1): r0.(u,v,0)+i.r1.(0,0,w)"},
      {basis_of({{c(2), c(-1), c(0)}, {c(0), c(12), c(1)}}), 1, "Sk(1): (2u,-u+*v,v)"},
      {basis_of({{c(1), c(0), c(0)}}, {}, 3), 3, "Sk(3):"},  // no vector touches atom 3
  };
  for (const auto& r : rows) EXPECT_EQ(mi::fourier_line(1, r.j, r.b), r.line);
}

TEST(IrvantaTexts, BasisLinesOfTheBlock) {
  using c = std::complex<float>;
  mi::irrep_basis b = basis_of({{c(0.5f), c(0.866f), c(0)}, {c(1), c(0), c(0, 1)}});
  EXPECT_EQ(mi::bas_line(b, 1, false), "BASR   0.5000  0.8660  0.0000   1  0  0");
  EXPECT_EQ(mi::bas_line(b, 1, true), "BASI   0  0  0   0  0  1");
  EXPECT_EQ(mi::bas_line(basis_of({}), 1, false), "BASR");
  // 30 integer vectors do not fit 256 columns: the line is kept whole
  std::vector<std::array<c, 3>> many(30, {c(1), c(0), c(0)});
  const std::string l = mi::bas_line(basis_of(many), 1, false);
  EXPECT_EQ(l.size(), 5 + 30 * 10 - 1);
  EXPECT_EQ(l.substr(l.size() - 9), "  1  0  0");
}

TEST_F(IrvantaRun, BasisFunctionsAndBlockOfMnP) {
  write("mnp.smb", pnma_4c);
  const run_result r = run("mnp", nullptr, "mnp.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  // four irreps once and four twice, checked by hand from the characters
  EXPECT_NE(r.listing.find(" -> GAMMA(Magnetic):   1 Irep_k( 1) + 2 Irep_k( 2) + 2 Irep_k( 3) + 1 Irep_k( 4) + 1 Irep_k( 5) + "
                           "2 Irep_k( 6) + 2 Irep_k( 7) + 1 Irep_k( 8)\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find(" -> GAMMA(Permutation):   1 Irep_k( 1) + 1 Irep_k( 4) + 1 Irep_k( 5) + 1 Irep_k( 8)\n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("    Representation Irep_k( 1) x Axial:   1 Irep_k( 3) + 1 Irep_k( 5) + 1 Irep_k( 7)\n"),
            std::string::npos);
  // the section's frame, and the characters of Gamma: 12 for E, -4 for the mirror at y = 1/4
  const std::string dash(80, '-');
  EXPECT_NE(r.listing.find("\n\n => Decomposition of the Magnetic/Mechanic representation:\n\n -> Characters of GAMMA and IRreps:\n\n"
                           "  GAMMA       G( 1)    G( 2)"),
            std::string::npos);
  EXPECT_NE(r.listing.find("\n           12.0 0.0"), std::string::npos);
  EXPECT_NE(r.listing.find(" -4.0-0.0 -0.0-0.0\n\nIrep_k( 1)    G( 1)"), std::string::npos);
  EXPECT_NE(r.listing.find("+ 1 Irep_k( 8)\n  \n" + dash + "\n\n => Decomposition of the Permutational Representation:\n\n"
                           " -> GAMMA(Permutation):"),
            std::string::npos);
  EXPECT_NE(r.listing.find("\n\n => Exchange multiplets: \n\n    Representation Irep_k( 1) x Axial:"), std::string::npos);
  EXPECT_NE(r.listing.find("x Axial:   1 Irep_k( 2) + 1 Irep_k( 4) + 1 Irep_k( 6)\n  \n" + dash + "\n"), std::string::npos);
  // Gamma_1 on 4c: the moments along b, + - + -
  EXPECT_NE(r.listing.find(" BsV( 1, 1: 4):Re (    0    1    0) (    0   -1    0) (    0    1    0) (    0   -1    0) \n"),
            std::string::npos);
  EXPECT_NE(r.listing.find("\n       Sk(1): (0,u,0)" + std::string(256 - 14, ' ') + "\n"), std::string::npos);
  EXPECT_NE(r.listing.find("\n       Sk(2): (0,-u,0)" + std::string(256 - 15, ' ') + "\n"), std::string::npos);
  const std::string block = slurp("mnp.zqp");
  EXPECT_NE(block.find("\n => Basis functions of Representation IRrep( 2) of dimension  1 contained 2 times in GAMMA\n"
                       "    Representation number    :  2 for Site:  1\n    Number of basis functions:  2\n"),
            std::string::npos);
  EXPECT_NE(block.find(" ----- Block-of-lines for PCR start just below this line\n"
                       "P -1                           <--Space group symbol for hkl generation\n"
                       "! Nsym   Cen  Laue Ireps N_Bas \n     4     1     1    -1     2\n"
                       "! Real(0)-Imaginary(1) indicator for Ci\n  0  0\nSYMM x,y,z" +
                       std::string(55, ' ') + "\nBASR   1  0  0   0  0  1\nBASI   0  0  0   0  0  0\n"),
            std::string::npos);
  // the atom list stands once, before the first irrep of the site
  EXPECT_EQ(block.find("for site:  1"), block.rfind("for site:  1"));
}

TEST_F(IrvantaRun, LatticeLetterOfTheBlockAndOrderOfSites) {
  // a Hall symbol on the SPGR line and a centred group: the letter of the group
  write("h.smb", "SPGR  -C 2y\nKVEC 0 0 0 GM\nBASIR AXIAL\nATOM Fe Fe 0.1 0.2 0.3\n");
  run_result r = run("h", nullptr, "h.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(slurp("h.zqp").find("\nC -1                           <--Space group symbol for hkl generation\n"), std::string::npos);
  // the sites give the same results whatever their order
  const char* a = "ATOM Fe Fe 0.1 0.2 0.3\n";
  const char* b = "ATOM Co Co 0.0049 0.25 0.1965\n";
  auto sections = [](const std::string& listing) {
    std::vector<std::string> v;
    for (std::size_t p = 0; (p = listing.find(" -> GAMMA(Magnetic):", p)) != std::string::npos; ++p)
      v.push_back(listing.substr(p, listing.find('\n', p) - p));
    return v;
  };
  const std::string head = "SPGR  P n m a\nKVEC 0 0 0 GM\nBASIR AXIAL\n";
  write("ab.smb", head + a + b);
  write("ba.smb", head + b + a);
  const std::vector<std::string> ab = sections(run("ab", nullptr, "ab.ivrs").listing);
  const std::vector<std::string> ba = sections(run("ba", nullptr, "ba.ivrs").listing);
  ASSERT_EQ(ab.size(), 2u);
  ASSERT_EQ(ba.size(), 2u);
  EXPECT_EQ(ab[0], ba[1]);
  EXPECT_EQ(ab[1], ba[0]);
}

// -- refusals and warnings on made-up group data ------------------------------------

namespace {

namespace kp = karep_proc;

// A made-up G_k of n operators sending atom 1 onto atom g, one irrep of
// dimension d with matrix elements of modulus 1 and scattered phases.
void made_up_site(int n, int d) {
  kp::n_ops_k = n;
  kp::n_irreps = 1;
  kp::irrep_dim(1) = d;
  sv::nsites = 1;
  sv::nat(1) = n;
  for (int g = 1; g <= n; ++g) {
    sv::atom_perm(g, 1) = g;
    sv::atom_phase(g, 1) = 0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) sv::rot_vec(i, j, g) = i == j ? 1 : 0;
    for (int a = 1; a <= d; ++a)
      for (int b = 1; b <= d; ++b) {
        kp::irrep_mod(a, b, 1, g) = 1;
        kp::irrep_phase(a, b, 1, g) = std::fmod(0.137f * static_cast<float>(g * 7 + a * 3 + b * 11) + 0.01f * g * a * b, 1.0f);
      }
  }
}

}  // namespace

TEST_F(IrvantaRun, IrrepRefusedWhenItsVectorsHaveNoRoom) {
  made_up_site(48, 6);
  mi::irrep_basis b;
  set_epsg(0.002f);
  mi::project_irrep(1, 1, b);
  EXPECT_TRUE(b.too_many_vectors);
  EXPECT_EQ(b.nbas, 36);
  // the incremental test and linear_dependentc keep the same vectors
  mi::irrep_basis full;
  made_up_site(8, 2);
  mi::project_irrep(1, 1, b);
  mi::project_irrep(1, 1, full, true);
  EXPECT_GT(b.nbas, 3);
  EXPECT_EQ(b.nbas, full.nbas);
  EXPECT_EQ(b.raw, full.raw);

  made_up_site(48, 6);
  sv::irrep_mult(1) = 1;
  std::string console;
  unit_capture_stdout(&console);
  ASSERT_TRUE(unit_open(mi::lun, "refused.ivrs", unit_mode::write));
  ASSERT_TRUE(unit_open(mi::block_unit, "refused.zqp", unit_mode::write));
  mi::projection_operators(1);
  unit_close(mi::lun);
  unit_close(mi::block_unit);
  unit_capture_stdout(nullptr);
  const std::string m = " => The basis functions of IRrep( 1) are not written: more than 36 independent basis vectors\n";
  EXPECT_NE(console.find(m), std::string::npos);
  EXPECT_NE(slurp("refused.ivrs").find(m), std::string::npos);
  const std::string block = slurp("refused.zqp");
  EXPECT_NE(block.find(m), std::string::npos);
  EXPECT_EQ(block.find("BASR"), std::string::npos);
}

TEST_F(IrvantaRun, NonIntegerMultiplicityWarnedInTheListing) {
  // two operators, one irrep: the representation's characters 1 and 0 give 1/2
  kp::n_ops_k = 2;
  kp::n_irreps = 1;
  kp::irrep_dim(1) = 1;
  for (int g = 1; g <= 2; ++g) {
    kp::chi_re(1, g) = 1;
    kp::chi_im(1, g) = 0;
    sv::perm_chi_re(g) = g == 1 ? 1.0f : 0.0f;
    sv::perm_chi_im(g) = g == 1 ? 0.0f : 0.5f;
    sv::vec_chi(g) = 1;
  }
  sv::polar = true;
  set_epsg(0.002f);
  std::string console;
  unit_capture_stdout(&console);
  ASSERT_TRUE(unit_open(mi::lun, "warn.ivrs", unit_mode::write));
  mi::decomp(1);
  unit_close(mi::lun);
  unit_capture_stdout(nullptr);
  const std::string listing = slurp("warn.ivrs");
  for (const char* w : {" => Warning! Non-integer N_nu! -> 0.50000\n", " => Warning! Imaginary N_nu! -> 0.25000\n",
                        " => Warning! Non-integer N_nu(Perm)! -> 0.50000\n",
                        " => Warning! Imaginary N_nu(Perm)! -> 0.25000\n"}) {
    EXPECT_NE(console.find(w), std::string::npos) << w;
    EXPECT_NE(listing.find(w), std::string::npos) << w;
  }
  EXPECT_EQ(sv::irrep_mult(1), 1);  // 0.5 rounds away from zero
  EXPECT_NE(listing.find(" -> GAMMA(Mechanic):   1 Irep_k( 1)\n"), std::string::npos);
}

TEST_F(IrvantaRun, TableOfRealConstants) {
  made_up_site(8, 2);
  sv::irrep_mult(1) = 1;
  mi::irrep_basis b;
  set_epsg(0.002f);
  mi::project_irrep(1, 1, b);
  ASSERT_GT(b.real_const.size(), 10u);
  ASSERT_LE(b.real_const.size(), 50u);
  std::string console;
  unit_capture_stdout(&console);
  ASSERT_TRUE(unit_open(mi::lun, "c.ivrs", unit_mode::write));
  ASSERT_TRUE(unit_open(mi::block_unit, "c.zqp", unit_mode::write));
  mi::projection_operators(1);
  unit_close(mi::lun);
  unit_close(mi::block_unit);
  unit_capture_stdout(nullptr);
  const std::string l = slurp("c.ivrs");
  // ten constants a line, the margin on the first line only
  const std::string first = ffmt("(a,f10.6)", "\n\n\n        Values of real constants r0,r1,...\n              r0 = ", b.real_const[0]);
  EXPECT_NE(l.find(first.substr(0, first.size() - 1)), std::string::npos);
  const std::string tenth = ffmt("(a,f10.6)", "    r9 = ", b.real_const[9]);
  EXPECT_NE(l.find(tenth.substr(0, tenth.size() - 1) + "\n    p0 = "), std::string::npos);
  EXPECT_EQ(l.find("\n          " + std::string("    p0")), std::string::npos);
  // the head of the irrep, and the atom list once in the block
  EXPECT_NE(l.find("\n   " + std::string(87, '+') + "\n => Basis functions of Representation IRrep( 1) of dimension  2 contained 1 times"),
            std::string::npos);
  const std::string block = slurp("c.zqp");
  EXPECT_EQ(block.find("                 X       Y       Z           for site:  1\n -> "), 0u);
}

// The example's atom moved to a general position of P m -3 m: an orbit of 48
// atoms, whose characters reach 144. The field widens for them: no asterisks
// stand for a number (the listings whose values fit are the goldens above).
TEST_F(IrvantaRun, CharactersOfOneHundredOrMoreWidenTheirField) {
  std::string smb = slurp(std::string(SUITE_SOURCE_DIR) + "/examples/irvanta/mnp.smb");
  ASSERT_NE(smb.find("P n m a"), std::string::npos);
  smb.replace(smb.find("P n m a"), 7, "P m -3 m");
  smb.replace(smb.find("0.00490  0.25000  0.19650"), 25, "0.10490  0.21000  0.31650");
  write("big.smb", smb);
  const run_result r = run("big", nullptr, "big.ivrs");
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.listing.find("****"), std::string::npos);
  EXPECT_NE(r.listing.find("      Ch(V):  3.0  Chr(P): 48.0  Chr(T):  144.0\n"), std::string::npos);
  EXPECT_NE(r.listing.find("\n            144.0 0.0"), std::string::npos);
  EXPECT_EQ(mi::wide_f(99.9f, 4, 1), "99.9");
  EXPECT_EQ(mi::wide_f(-9.9f, 4, 1), "-9.9");
  EXPECT_EQ(mi::wide_f(144.0f, 4, 1), " 144.0");
  EXPECT_EQ(mi::wide_f(-144.0f, 6, 3), " -144.000");
}
