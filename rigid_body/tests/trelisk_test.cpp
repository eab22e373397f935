// Trelisk: names, the reading of molecules, frames and cells, the conversion
// of each molecule and the columns of the rigid-body blocks.
#include <algorithm>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "rigid_body/mol_param.h"
#include "text/command_line.h"

namespace fs = std::filesystem;

namespace {

struct run_result {
  int status = 0;
  std::string console;
  std::string output;  // the .tpcr, empty when none was written
  bool output_exists = false;
};

class Trelisk : public ::testing::Test {
 protected:
  fs::path dir;
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("trelisk_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string write(const std::string& name, const std::string& text) {
    const fs::path p = dir / name;
    std::ofstream(p) << text;
    return p.string();
  }

  // Runs the program on the arguments, answering prompts from stdin_text.
  run_result run(std::vector<std::string> args, const std::string& stdin_text = "") {
    args.insert(args.begin(), "trelisk");
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    init_command_line(static_cast<int>(argv.size()), argv.data());
    mol_param::reset_state();
    run_result r;
    unit_capture_stdout(&r.console);
    unit_feed_stdin(&stdin_text);
    r.status = mol_param::run_trelisk();
    unit_feed_stdin(nullptr);
    unit_capture_stdout(nullptr);
    const std::string out(mol_param::output_file.trimmed());
    r.output_exists = !out.empty() && fs::exists(out);
    if (r.output_exists) {
      std::ifstream f(out);
      std::stringstream s;
      s << f.rdbuf();
      r.output = s.str();
    }
    return r;
  }
};

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> r;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) r.push_back(l);
  return r;
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// The lines of the block whose title is given, from its first atom line on.
std::vector<std::string> block(const std::string& tpcr, const std::string& title, int nth = 1) {
  const auto l = lines_of(tpcr);
  int seen = 0;
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i] != title || ++seen < nth) continue;
    std::vector<std::string> r;
    for (std::size_t k = i + 4; k < l.size() && !l[k].empty(); ++k) r.push_back(l[k]);
    return r;
  }
  return {};
}

const std::string spherical = " => Spherical internal coordinates r,the,phi";
const std::string cartesian = " => Cartesian internal coordinates xc,yc,zc";
const std::string zmatrix = " => Z-matrix type: distance - bond angle - torsion angle";

const std::string cubic = "CELL 10 10 10 90 90 90\n";

// A Z-matrix molecule of four atoms placed in the crystal (a MOLEX block).
std::string zmol(const std::string& name, const std::string& frame, const std::string& header = "MOLEX") {
  return header + " 4 " + name + " Z\n" +
         "0.5 0.5 0.5 0 0 0 P NONE\n0 0 0 0 0 0\n"
         "C1 C 0 0 0 0 0 0 1.0 1.0\n"
         "C2 C 1.5 0 0 1 0 0 1.1 1.0\n"
         "O3 O 1.3 110 0 2 1 0 1.2 0.9\n"
         "H4 H 1.0 109 60 3 2 1 1.3 1.0\n" +
         frame;
}

const std::string frame1 = "XYZ_Frame 0.1 0 0  0 0.1 0  0 0 0\n";

TEST(TreliskNames, DerivedFromTheArguments) {
  struct row {
    const char *in, *out, *want_in, *want_out;
  };
  const row rows[] = {
      {"benzene", "", "benzene.zkf", "benzene.tpcr"},
      {"benzene.zkf", "out", "benzene.zkf", "out.tpcr"},
      {"benzene.zkf", "out.txt", "benzene.zkf", "out.tpcr"},
      {"a.b.c", "", "a.b.c", "a.tpcr"},
      {"x.zkf", "a.b.c", "x.zkf", "a.tpcr"},
      {"../runs/x.zkf", "", "../runs/x.zkf", "../runs/x.tpcr"},
      {"../runs/x", "", "../runs/x.zkf", "../runs/x.tpcr"},
      {"..\\x", "", "..\\x.zkf", "..\\x.tpcr"},
      {"dir.d/mol", "", "dir.d/mol.zkf", "dir.d/mol.tpcr"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.in);
    std::string in = r.in, out = r.out;
    mol_param::derive_file_names(in, out);
    EXPECT_EQ(in, r.want_in);
    EXPECT_EQ(out, r.want_out);
  }
}

TEST_F(Trelisk, PromptsTakeTheNames) {
  const std::string in = write("m.zkf", cubic + zmol("one", frame1));
  const auto r = run({}, in + "\n\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.console.find(" =>  Input Data File (.zkf ):  => Output Data File (.tpcr): "), std::string::npos);
  EXPECT_EQ(std::string(mol_param::output_file.trimmed()), (dir / "m.tpcr").string());
  EXPECT_TRUE(r.output_exists);
}

TEST_F(Trelisk, TwoArgumentsNameTheOutput) {
  const std::string in = write("m.zkf", cubic + zmol("one", frame1));
  const auto r = run({in, (dir / "other.txt").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(std::string(mol_param::output_file.trimmed()), (dir / "other.tpcr").string());
  EXPECT_TRUE(r.output_exists);
  EXPECT_FALSE(fs::exists(dir / "m.tpcr"));
}

TEST_F(Trelisk, EveryKindGivesItsBlocks) {
  const std::string sph = "MOLEX 3 ks S\n0.5 0.5 0.5 0 0 0 E NONE\n0 0 0 0 0 0\n"
                          "C1 C 0 0 0\nC2 C 1.5 90 0 1 0 0\nO3 O 2.0 90 40 2 1 0\n" + frame1;
  const std::string car = "MOLEX 3 kc C\n0.5 0.5 0.5 0 0 0 P NONE\n0 0 0 0 0 0\n"
                          "C1 C 0 0 0\nC2 C 1.5 0 0 1 0 0\nO3 O 1.5 1.3 0 2 1 0\n" + frame1;
  const std::string fra = "MOLE 3 kf F\nC1 C 0.1 0.1 0.1\nC2 C 0.25 0.1 0.1\nO3 O 0.25 0.23 0.1\n" + frame1;
  const auto r = run({write("kinds.zkf", cubic + sph + car + fra)});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_EQ(r.console.find(" => Molecule #"), std::string::npos) << r.console;
  for (const std::string& title : {spherical, cartesian, zmatrix}) {
    EXPECT_EQ(count_of(r.output, title), 3);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(block(r.output, title, k).size(), 12u) << title << k;
  }
  // The spherical molecule's Cartesian block: C2 at 1.5 along x.
  const auto c = block(r.output, cartesian, 1);
  EXPECT_EQ(c[6], "    1.50000    0.000    0.000");
}

TEST_F(Trelisk, CommandLineRefusals) {
  // Three arguments: a usage line, nothing read or written.
  const std::string in = write("m.zkf", cubic + zmol("one", frame1));
  auto r = run({in, "out", "more"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, " => Usage: trelisk [input file (.zkf) [output file (.tpcr)]]\n");
  EXPECT_FALSE(fs::exists(dir / "m.tpcr"));
  // An empty answer to the first prompt: the no-molecule line.
  r = run({}, "\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("  => No molecule is loaded!... program interrupted!\n"), std::string::npos);
  // An input that cannot be opened.
  r = run({(dir / "absent.zkf").string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Error opening the input file: "), std::string::npos);
  EXPECT_FALSE(fs::exists(dir / "absent.tpcr"));
}

TEST_F(Trelisk, NoMoleculeLeavesAnEarlierOutput) {
  const std::string in = write("none.zkf", cubic + "Title nothing here\n");
  write("none.tpcr", "earlier result\n");
  const auto r = run({in});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.console, "  => No molecule is loaded!... program interrupted!\n => No MOLE block in the file " + in + "\n");
  EXPECT_EQ(r.output, "earlier result\n");
}

TEST_F(Trelisk, ABlockCutShortEndsTheRunNamingIt) {
  // A MOLEX block cut after 2 of its 4 atoms is no molecule of 2 atoms, and a
  // header count far beyond the file sizes nothing.
  std::string cut = zmol("cut", "");
  cut = cut.substr(0, cut.find("O3 O"));
  struct row {
    std::string text;
    const char* message;
  };
  const row rows[] = {
      {cubic + zmol("good", frame1) + cut,
       " => Error in molecule block #2 of the file %s: Error reading Molecule information!\n"},
      {cubic + "MOLE 999999 huge C\nC1 C 0 0 0\n",
       " => Error in molecule block #1 of the file %s: Error reading Molecule information!\n"},
  };
  for (const row& w : rows) {
    const std::string in = write("cut.zkf", w.text);
    const auto r = run({in});
    EXPECT_EQ(r.status, 1);
    std::string message = w.message;
    message.replace(message.find("%s"), 2, in);
    EXPECT_NE(r.console.find(message), std::string::npos) << r.console;
    // the last line of the file is where the block ends short
    const int last = static_cast<int>(std::count(w.text.begin(), w.text.end(), '\n'));
    EXPECT_NE(r.console.find("; the file ends inside it, at line " + std::to_string(last) + "\n"), std::string::npos)
        << r.console;
  }
}

// The example with a letter in a coordinate: the run stops naming the file,
// the molecule, the line where its block starts and the line that does not
// read; the earlier output stays.
TEST_F(Trelisk, AnUnreadableAtomNamesItsMoleculeAndLine) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/trelisk/rigid_bodies.zkf");
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  ASSERT_GT(lines.size(), 12u);
  ASSERT_EQ(lines[7].substr(0, 4), "MOLE");
  ASSERT_EQ(lines[8].substr(0, 3), "S1 ");
  lines[8].replace(lines[8].find("0.21500"), 7, "0.2x500");
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  const std::string in = write("example.zkf", text);
  write("example.tpcr", "earlier result\n");
  const auto r = run({in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find(" => Error in molecule block #1 of the file " + in + ": "), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Molecule Sulfate: its block starts at line 8 of " + in +
                           "; the line that does not read is line 9\n"),
            std::string::npos)
      << r.console;
  EXPECT_EQ(r.output, "earlier result\n");
}

TEST_F(Trelisk, HeaderAndConsoleLines) {
  const std::string in = write("h.zkf", cubic + zmol("first", frame1) + zmol("second", frame1));
  const auto r = run({in});
  ASSERT_EQ(r.status, 0) << r.console;
  const std::string rule = "  " + std::string(70, '-');
  const auto out = lines_of(r.output);
  ASSERT_GE(out.size(), 6u);
  EXPECT_EQ(out[0], rule);
  EXPECT_EQ(out[1], "  PROGRAM TRELISK: Conversion of molecules to rigid bodies for Quorvel");
  EXPECT_EQ(out[2], rule);
  EXPECT_EQ(out[3].substr(0, 19), std::string(18, ' ') + "(");
  EXPECT_EQ(out[4], std::string(18, ' '));
  EXPECT_EQ(out[5], "  Information about the unit cell and reference frames: ");
  const auto con = lines_of(r.console);
  ASSERT_GE(con.size(), 10u);
  for (int k = 0; k < 5; ++k) EXPECT_EQ(con[static_cast<std::size_t>(k)], out[static_cast<std::size_t>(k)]);
  EXPECT_EQ(con[5], " => Number of molecules read:  2");
  EXPECT_EQ(con[6], "        Name of molecule # 1: first");
  EXPECT_EQ(con[7], "        Type of coordinates : Z");
  EXPECT_EQ(con[8], "        Name of molecule # 2: second");
  EXPECT_EQ(con.back(), " => Program finished ... see output file: " + (dir / "h.tpcr").string());
  EXPECT_EQ(count_of(r.output, spherical), 2);
  EXPECT_NE(r.output.find("        Metric information:"), std::string::npos);
}

TEST_F(Trelisk, TenMoleculesAtMost) {
  std::string text = cubic;
  for (int i = 1; i <= 11; ++i) text += zmol("m" + std::to_string(i), frame1);
  const auto r = run({write("eleven.zkf", text)});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.console.find(" => Number of molecules read: 10"), std::string::npos);
  EXPECT_NE(r.console.find("the molecules after the tenth are ignored"), std::string::npos);
  EXPECT_EQ(count_of(r.output, zmatrix), 10);
  EXPECT_EQ(r.console.find("m11"), std::string::npos);
}

TEST_F(Trelisk, FrameLines) {
  // An incomplete frame line is passed over; a complete one before the next
  // block counts; the keyword in lower case is no frame line; a block header
  // in lower case ends the search of the molecule before it.
  const auto r = run({write("f.zkf", cubic + zmol("a", "XYZ_Frame 0.1 0 0  0 0.1 0  0 0\n" + frame1) +
                                         zmol("b", "xyz_frame 0.1 0 0  0 0.1 0  0 0 0\n") + zmol("c", "") +
                                         zmol("d", frame1, "molex"))});
  ASSERT_EQ(r.status, 0) << r.console;
  EXPECT_NE(r.console.find(" => Number of molecules read:  4"), std::string::npos);
  EXPECT_NE(r.output.find(" => INPUT MOLECULE # 1"), std::string::npos);
  EXPECT_EQ(r.output.find(" => INPUT MOLECULE # 2"), std::string::npos);
  EXPECT_NE(r.console.find("  => No XYZ_Frame instruction has been given for molecule # 2"), std::string::npos);
  EXPECT_NE(r.console.find("  => No XYZ_Frame instruction has been given for molecule # 3"), std::string::npos);
  EXPECT_NE(r.output.find(" => INPUT MOLECULE # 4"), std::string::npos);
  EXPECT_EQ(count_of(r.output, zmatrix), 2);
}

TEST_F(Trelisk, AFrameThatDoesNotReadWithNoneAfterItStopsTheRun) {
  // A letter in a number of the only frame line of molecule 2 (line 17 of the
  // file): the run stops naming it, and the output of an earlier run stays.
  write("f.tpcr", "earlier\n");
  const auto r = run({write("f.zkf", cubic + zmol("a", frame1) + zmol("b", "XYZ_Frame 0.1 0 0  0 0.x 0  0 0 0\n"))});
  EXPECT_EQ(r.status, 1) << r.console;
  EXPECT_NE(r.console.find(" => Unreadable XYZ_Frame of molecule #2 at line 17 of "), std::string::npos) << r.console;
  EXPECT_EQ(r.output, "earlier\n");
}

TEST_F(Trelisk, CellLines) {
  struct row {
    const char* what;
    std::string cells;
    bool given;
    float a;  // the a of the cell used
  };
  const row rows[] = {
      {"capitals", "CELL 10 10 10 90 90 90\n", true, 10},
      {"small", "cell 8 10 10 90 90 90\n", true, 8},
      {"mixed case is no cell line", "Cell 8 10 10 90 90 90\n", false, 0},
      {"the last accepted wins", "CELL 10 10 10 90 90 90\ncell 7 10 10 90 90 90\n", true, 7},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const auto res = run({write("c.zkf", zmol("z", "") + r.cells)});
    ASSERT_EQ(res.status, 0) << res.console;
    EXPECT_EQ(mol_param::cell_given, r.given);
    if (r.given) {
      EXPECT_EQ(mol_param::cell.cell_lengths[0], r.a);
      EXPECT_NE(res.output.find("        Metric information:"), std::string::npos);
      EXPECT_NE(res.console.find(" => Transformation to Z-matrix of molecule # 1"), std::string::npos);
    } else {
      EXPECT_NE(res.console.find(" => No cell given! ... program interrupted!\n"), std::string::npos);
      EXPECT_NE(res.console.find(" => Transformation from Z-matrix to cartesian of molecule # 1"), std::string::npos);
      // The input, spherical and Cartesian listings.
      EXPECT_EQ(count_of(res.output, "=>  MOLECULE of name :"), 3);
      EXPECT_NE(res.output.find("SPHERICAL COORDINATES"), std::string::npos);
      EXPECT_NE(res.output.find("CARTESIAN COORDINATES"), std::string::npos);
    }
  }
}

TEST_F(Trelisk, RefusedMoleculesWriteNoBlocks) {
  const std::string cart = "MOLE 3 cart C\nC1 C 0 0 0\nC2 C 1.5 0 0\nO3 O 1.5 1.2 0\n" + frame1;
  const auto r = run({write("r.zkf", cubic + zmol("good", frame1) + cart +
                                         zmol("flat", "XYZ_Frame 0.1 0 0  0.2 0 0  0 0 0\n"))});
  // Two molecules lost, one written: finished, with status 2.
  ASSERT_EQ(r.status, 2) << r.console;
  EXPECT_NE(r.console.find(" =>  2 molecules without their rigid-body blocks\n => Program finished"), std::string::npos)
      << r.console;
  EXPECT_EQ(count_of(r.output, spherical), 1);
  EXPECT_NE(r.console.find(" => Molecule # 2: Error in Cartesian_to_Fractional: the input molecule haven't crystal "
                           "information\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" => Molecule # 2: a conversion was refused: no rigid-body blocks are written\n"),
            std::string::npos);
  EXPECT_NE(r.console.find(" => Molecule # 3: the XYZ_Frame points coincide or lie on one line: no rigid-body "
                           "blocks are written\n"),
            std::string::npos);
  EXPECT_EQ(r.output.find("nan"), std::string::npos);
  // No cell: a framed molecule is refused.
  const auto nocell = run({write("n.zkf", zmol("z", frame1))});
  EXPECT_NE(nocell.console.find(" => Molecule # 1: its XYZ_Frame needs a cell: no rigid-body blocks are written"),
            std::string::npos);
  EXPECT_EQ(count_of(nocell.output, spherical), 0);
  // No block at all: no "Program finished", status 1.
  EXPECT_EQ(nocell.status, 1);
  EXPECT_EQ(nocell.console.find("Program finished"), std::string::npos);
  EXPECT_NE(nocell.console.find(" => No rigid-body blocks written: see the messages in the output file: "),
            std::string::npos);
}

// A cell line that does not read, or a cell no crystal has, stops the run
// naming its line and file; the earlier output stays as it was.
TEST_F(Trelisk, AnUnreadableCellStopsTheRun) {
  struct row {
    const char* cells;
    const char* message;
  };
  const row rows[] = {
      {"CELL 7 x 10 90 90 90\nCELL 9 10 10 90 90 90\n", "Unreadable cell at line 9 of "},
      {"CELL 6 10 10 90 90 90\nCELL 5 10 10 200 90 90\n", "Impossible cell at line 10 of "},
      {"CELL 6 10\n", "Unreadable cell at line 9 of "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.cells);
    write("c.tpcr", "earlier result\n");
    const std::string in = write("c.zkf", zmol("z", frame1) + r.cells);
    const auto res = run({in});
    EXPECT_EQ(res.status, 1);
    EXPECT_NE(res.console.find(std::string(" => ") + r.message + in + ": "), std::string::npos) << res.console;
    EXPECT_EQ(res.console.find("Program finished"), std::string::npos) << res.console;
    EXPECT_EQ(res.output, "earlier result\n");
    EXPECT_FALSE(fs::exists(dir / "c.tpcr.tmp"));
  }
}

TEST_F(Trelisk, CubicFramesAndTheirAngles) {
  struct row {
    const char* frame;
    float table[3][3];
    float theta, phi, chi;
  };
  const row rows[] = {
      {"XYZ_Frame 0.1 0 0  0 0.1 0  0 0 0\n",
       {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, 90, 0, 90},
      {"XYZ_Frame 0 0 0.1  0.1 0 0  0 0 0\n",
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 0, 0, 0},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.frame);
    const auto r = run({write("cubic.zkf", cubic + zmol("z", c.frame))});
    ASSERT_EQ(r.status, 0) << r.console;
    const auto l = lines_of(r.output);
    std::size_t head = 0;
    while (head < l.size() && l[head].rfind(" => Euler Matrix (get_euler_from_fract)", 0) != 0) ++head;
    ASSERT_LT(head + 3, l.size());
    EXPECT_EQ(l[head].size(), 61u + 57u);
    for (std::size_t j = 0; j < 3; ++j) {
      EXPECT_EQ(l[head + 1 + j].size(), 120u);
      for (std::size_t m = 0; m < 3; ++m)
        EXPECT_EQ(std::stof(l[head + 1 + j].substr(10 + 10 * m, 10)), c.table[j][m]) << l[head + 1 + j];
    }
    const auto b = block(r.output, spherical);
    ASSERT_GE(b.size(), 4u);
    EXPECT_EQ(std::stof(b[0].substr(65, 9)), c.theta);
    EXPECT_EQ(std::stof(b[0].substr(74, 9)), c.phi);
    EXPECT_EQ(std::stof(b[2].substr(56, 9)), c.chi);
    EXPECT_EQ(b[2].substr(29, 27), "  0.00000  0.00000  0.00000");
  }
}

TEST_F(Trelisk, BlockColumns) {
  const std::string mol = "MOLEX 4 cols Z\n0.5 0.5 0.5 0 0 0 P NONE\n0 0 0 0 0 0\n"
                          "LONGLABEL C 0 0 0 0 0 0 1.0 0.5\n"
                          "C2 C 1.5 0 0 1 0 0 1.1 1.0\n"
                          "O3 O 1.3 110 0 2 1 0 1.2 0.9\n"
                          "H4 H 1.0 109 60 3 2 1 1.3 1.0\n" +
                          frame1;
  const auto r = run({write("cols.zkf", cubic + mol)});
  ASSERT_EQ(r.status, 0) << r.console;
  for (const std::string& title : {spherical, cartesian, zmatrix}) {
    SCOPED_TRACE(title);
    const auto b = block(r.output, title);
    ASSERT_EQ(b.size(), 16u);
    EXPECT_EQ(b[0].size(), 86u);
    EXPECT_EQ(b[0].substr(0, 11), "LONG C     ");
    EXPECT_EQ(b[0].substr(38, 18), "  1.00000  0.50000");  // B and Occ of the first atom
    EXPECT_EQ(b[0].substr(56, 9), title == zmatrix ? "  4.00000" : "  1.00000");
    EXPECT_EQ(b[0].substr(83, 3), "  0");
    EXPECT_EQ(b[1], "           " + std::string("     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00"));
    EXPECT_EQ(b[2].size(), 86u);
    EXPECT_EQ(b[2].substr(74, 12), std::string("     1     ") + (title == spherical ? "0" : title == cartesian ? "1" : "3"));
    EXPECT_EQ(b[3], "       0.00     0.00     0.00     0.00     0.00     0.00     0.00");
    // Further atoms: four lines each.
    EXPECT_EQ(b[4].size(), 86u);
    EXPECT_EQ(b[4].substr(0, 9), "C2   C   ");
    EXPECT_EQ(b[4].substr(38, 18), "  1.10000  1.00000");
    if (title == zmatrix)
      EXPECT_EQ(b[12].substr(56, 27), "           3   2   1       ");
    else
      EXPECT_EQ(b[12].substr(56, 27), std::string(20, ' ') + " 0 0 0 ");
    EXPECT_EQ(b[5], "                0.00     0.00     0.00     0.00     0.00");
    EXPECT_EQ(b[6].size(), 29u);
    EXPECT_EQ(b[7], "       0.00     0.00     0.00");
  }
  // The Z-matrix values stand in the Z-matrix block as given.
  const auto z = block(r.output, zmatrix);
  EXPECT_EQ(z[14], "    1.00000  109.000   60.000");
}

TEST_F(Trelisk, OneAtomAndOverflow) {
  const std::string one = "MOLEX 1 single Z\n0 0 0 0 0 0 P NONE\n0 0 0 0 0 0\nFE1 Fe 0 0 0 0 0 0 0.4 1.0\nXYZ_Frame 1000.1 0 0  1000 0.1 0  1000 0 0\n";
  const auto r = run({write("one.zkf", cubic + one)});
  ASSERT_EQ(r.status, 0) << r.console;
  for (const std::string& title : {spherical, cartesian, zmatrix}) {
    SCOPED_TRACE(title);
    const auto b = block(r.output, title);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(b[0].substr(11, 9), "*********");        // x = 1000: too wide for F9.5
    EXPECT_EQ(b[2].substr(29, 9), "*********");        // X0 likewise
    EXPECT_EQ(b[2].substr(38, 9), "  0.00000");
  }
}

TEST_F(Trelisk, ConnectivitySharedByAllForms) {
  // A Cartesian chain numbered out of order: its Z-matrix form needs another
  // order, which all four forms then take, so the blocks pair the same atoms.
  const std::string mol = "MOLEX 4 chain C\n0.5 0.5 0.5 0 0 0 P NONE\n0 0 0 0 0 0\n"
                          "C1 C 0 0 0 0 0 0 1.0\nC2 C 3.9 1.0 0 0 0 0 2.0\nC3 C 1.5 0 0 0 0 0 3.0\n"
                          "C4 C -0.6 1.3 0.4 0 0 0 4.0\n" +
                          frame1;
  const auto r = run({write("chain.zkf", cubic + mol)});
  ASSERT_EQ(r.status, 0) << r.console;
  const auto s = block(r.output, spherical), z = block(r.output, zmatrix);
  ASSERT_EQ(s.size(), 16u);
  ASSERT_EQ(z.size(), 16u);
  for (std::size_t j = 0; j < 16; j += 4) {
    EXPECT_EQ(s[j].substr(0, 38), z[j].substr(0, 38));
    // Each atom keeps its own B (the label's digit) through the new order.
    if (j > 0) {
      EXPECT_EQ(std::stof(s[j].substr(38, 9)), static_cast<float>(s[j][1] - '0'));
    }
  }
  EXPECT_NE(z[4].substr(0, 4), "C2  ");  // C2 moved after C3, its bonded partner
}

// ---- Misspelt keywords and atom lines cut short ----

// A misspelt header (MOL for MOLEX) loses its molecule: the console names the
// line and the file, the molecule before it is converted, and the status is 2;
// a misspelt keyword of no molecule (Spg) is said the same way.
TEST_F(Trelisk, AMisspeltKeywordIsSaidWithItsLineAndTheRunEndsTwo) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/trelisk/rigid_bodies.zkf");
  std::stringstream whole;
  whole << f.rdbuf();
  std::string text = whole.str();
  text.replace(text.find("MOLEX 12"), 5, "MOL");
  text.replace(text.find("Spgr"), 4, "Spg");
  const std::string in = write("typo.zkf", text);
  const auto r = run({in});
  EXPECT_EQ(r.status, 2) << r.console;
  EXPECT_NE(r.console.find(" => Warning: Line 4 of the file " + in + ": Spg is no keyword of the file (passed over): "
                           "Spg   P 21/c\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" => Warning: Line 19 of the file " + in + ": MOL is no keyword of the file (passed over): "
                           "MOL 12 Benzene Z\n"),
            std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find(" =>   2 line(s) of the input passed over"), std::string::npos) << r.console;
  EXPECT_NE(r.console.find(" => Number of molecules read:  1"), std::string::npos) << r.console;
  EXPECT_EQ(count_of(r.output, spherical), 1);
  // One line passed over is enough.
  std::string one = whole.str();
  one.replace(one.find("Spgr"), 4, "Spg");
  EXPECT_EQ(run({write("one.zkf", one)}).status, 2);
}

// The file cut inside the last atom line of a block: two coordinates of the
// atom's three are refused, naming the line, and the earlier output stays.
TEST_F(Trelisk, AFileCutInsideAnAtomLineIsRefusedNamingTheLine) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/trelisk/rigid_bodies.zkf");
  std::stringstream whole;
  whole << f.rdbuf();
  const std::string text = whole.str();
  const std::string in = write("cut.zkf", text.substr(0, text.find("O4   O     0.12676   0.0188") + 27));
  write("cut.tpcr", "earlier result\n");
  const auto r = run({in});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.console.find("fewer than 3 coordinates for atom 5 in: O4   O     0.12676   0.0188"), std::string::npos)
      << r.console;
  EXPECT_NE(r.console.find("the line that does not read is line 13"), std::string::npos) << r.console;
  EXPECT_EQ(r.output, "earlier result\n");
}

TEST(TreliskFuzzEntry, RunsOnAnyText) {
  EXPECT_EQ(mol_param::fuzz_trelisk_input(cubic + zmol("z", frame1)), 1);
  EXPECT_EQ(mol_param::fuzz_trelisk_input("MOLE -1 x Q\nXYZ_Frame nan 0 0 0 0 0 0 0 0\n"), 0);
  EXPECT_EQ(mol_param::fuzz_trelisk_input(std::string("\0\0MOLE 2 x F\n", 14)), 0);
}

}  // namespace
