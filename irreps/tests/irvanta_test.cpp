// Irvanta: the front end's reader and writer of the input file, k snapping
// and Seitz symbols.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "base/units.h"
#include "irreps/irvanta_procedures.h"
#include "irreps/mod_irvanta.h"
#include "symmetry/crystallographic_symmetry.h"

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
                        "ATOM O1 O1 0.1 0.2\n"
                        "ATOM O2 O2 0.1 0.2 0.3\n",
                        p, message));
  EXPECT_EQ(p.title, "Example run");
  EXPECT_EQ(p.symmetry, "P 21/c");
  EXPECT_EQ(p.zone_label, "Y");
  EXPECT_FLOAT_EQ(p.k(1), 0.5f);
  EXPECT_FLOAT_EQ(p.k(3), 0.5f);
  EXPECT_EQ(p.polar, 1);  // the option is searched as written: "axial" is not "AXIAL"
  EXPECT_EQ(p.cell_option, 0);
  ASSERT_EQ(p.n_atoms, 2);  // the line with two numbers is skipped
  EXPECT_EQ(p.atoms[1].name, "O2");
  EXPECT_FLOAT_EQ(p.atoms[1].z, 0.3f);

  ip::irvanta_parameters q;
  q.k = vec3f{{0.1f, 0.2f, 0.3f}};
  ASSERT_TRUE(read_text("KVEC 0.5 0 0.5\nBASIR AXIAL CEL\nGEN x,y,z;-x,-y,-z\n", q, message));
  EXPECT_FLOAT_EQ(q.k(1), 0.1f);  // no label word: k kept
  EXPECT_EQ(q.polar, 0);
  EXPECT_EQ(q.cell_option, 1);
  EXPECT_EQ(q.symmetry, "x,y,z;-x,-y,-z");
}

TEST(IrvantaFrontEnd, SublatticesAndRefusals) {
  ip::irvanta_parameters p;
  std::string message;
  ASSERT_TRUE(read_text("SUBL Fe 3\nAt   0.1 0.2 0.3\nAt   0.9 0.8 0.7\nAt   0.5 0.5 0.5\n", p, message));
  EXPECT_EQ(p.sublattice_mode, 1);
  ASSERT_EQ(p.n_atoms, 3);
  EXPECT_EQ(p.atoms[0].name, "Fe_1");
  EXPECT_EQ(p.atoms[2].name, "Fe_3");
  EXPECT_FLOAT_EQ(p.atoms[1].y, 0.8f);

  ip::irvanta_parameters big;
  std::string many;
  for (int i = 1; i <= 11; ++i) many += "ATOM A" + std::to_string(i % 10) + " X 0.1 0.2 0.3\n";
  EXPECT_FALSE(read_text(many, big, message));
  EXPECT_NE(message.find("at most 10 atoms"), std::string::npos);

  ip::irvanta_parameters longname;
  EXPECT_FALSE(read_text("ATOM Fe123 Fe123 0.1 0.2 0.3\n", longname, message));
  EXPECT_NE(message.find("at most 4 characters: Fe123"), std::string::npos);
  ip::irvanta_parameters longlabel;
  EXPECT_FALSE(read_text("SUBL Fe1 1\nAt   0.1 0.2 0.3\n", longlabel, message));  // Fe1_1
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
