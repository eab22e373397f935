// The scene file: the reader's rules and edge cases as a table, a rich scene
// read -> written -> read to the same bytes and lists, the writer's refusals,
// a file in the layout Lumbrix writes, and the scene of Lumbrix's example job.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "base/units.h"
#include "direct_methods/lumbrix_run.h"
#include "viewer/glimor_io.h"
#include "viewer_test_util.h"

namespace {

namespace fs = std::filesystem;
namespace at = glimor_atom_tree;
namespace bt = glimor_bond_tree;
namespace mt = glimor_matom_tree;
namespace mx = glimor_metrix;
namespace pt = glimor_poly_tree;
using glimor_io::quaternion;

// Reads in binary mode, so the byte-for-byte comparisons see line ends as they are on disk. A file
// that cannot be opened gives an empty string rather than an error.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Gives a test its own folder and a known starting state of the reader and writer, which report
// through globals (io_error, io_message, files_in_edit). The helpers chain together: read() puts a
// text through the reader as s.zvt, written() returns what the writer makes of the current scene,
// and out.zvt stays in the folder to be read back.
class scene_file : public viewer_scene {
 protected:
  fs::path dir;
  void SetUp() override {
    viewer_scene::SetUp();
    // The process number and the test's name keep the folders of test programs running side by
    // side apart.
    dir = fs::temp_directory_path() / ("viewer_io_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    // A successful write does not lower this flag, so an error raised by an earlier test in the
    // same process would otherwise still show here.
    glimor_io::io_error = 0;
    glimor_io::io_message = "";
    glimor_io::files_in_edit.clear();
  }
  void TearDown() override {
    // ARROW_DISP and BKG lines change these two globals. They are put back here so that the next
    // test does not start with arrows at 0 or with the background of a file read before.
    glimor_objects_definition::arrow_start = -0.5f;
    glimor_display::background_color = {0.9f, 0.9f, 0.9f, 1.0f};
    viewer_scene::TearDown();
    fs::remove_all(dir);
  }
  // The stream is a temporary: it is flushed and closed at the end of its statement, before the
  // path is handed to a reader. Binary mode passes lone CR and NUL bytes through unchanged, and an
  // existing file of that name is replaced.
  std::string file(const std::string& name, const std::string& body) {
    const fs::path p = dir / name;
    std::ofstream(p, std::ios::binary) << body;
    return p.string();
  }
  quaternion read(const std::string& body) {
    // No rotation has the components 9, 9, 9, 9, so a reader that leaves the view unset is caught
    // by expect_q. The result of the read is not checked here; a test that cares looks at
    // io_error.
    quaternion q{9, 9, 9, 9};
    glimor_io::read_zvt_file(file("s.zvt", body), &q);
    return q;
  }
  // Writes over the same out.zvt at each call. A test that reads this file back must keep the
  // returned text if it wants to compare it with a second writing.
  std::string written(const quaternion& q = {1, 0, 0, 0}) {
    const std::string p = (dir / "out.zvt").string();
    glimor_io::write_zvt_file(p, q);
    return slurp(p);
  }
};

// The tolerance covers expected values given to five decimals, such as 0.70711 for the root of one
// half (0.707107). The signs count: q and -q are the same rotation, but the test tells them apart.
void expect_q(const quaternion& q, const quaternion& want) {
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(q[i], want[i], 1e-4) << "component " << i;
}

TEST(statements, first_word_with_numbers_glued_but_no_longer_words) {
  // The field "at" is the offset just behind the keyword, leading blanks included: "  atom Fe1"
  // gives 2 + 4 = 6. A digit or a point may follow the keyword directly, as in CELL5.0 or BOX.5,
  // while a further letter makes another word, as in CELLS.
  struct row {
    const char* line;
    const char* key;
    std::size_t at;
  } rows[] = {{"ATOM Fe1 Fe 0 0 0", "ATOM", 4},      {"  atom Fe1", "ATOM", 6},
              {"ATOM1000 FE 0 0 0", "ATOM", 4},      {"ATOMS 1 2", "", 0},
              {"MATOM K1 K 0 0 0", "MATOM", 5},      {"K 0.5 0 0", "K", 1},
              {"KX 0.5", "", 0},                     {"ATOM Cell1 Fe 0 0 0", "ATOM", 4},
              {"{", "{", 1},                         {"ROTAX 90, 1 0 0", "ROTAX", 5},
              {"GENR x,y,z", "GENR", 4},             {"", "", 0},
              {"CELL5.0 5 5 90 90 90", "CELL", 4},   {"CELLS 5 5 5 90 90 90", "", 0},
              {"ATOMIC Fe1 Fe 0 0 0", "", 0},        {"BOX.5 1 0 1 0 1", "BOX", 3},
              {"ATOM0 FE 0 0 0", "ATOM", 4},         {"BOX9 1 0 1 0 1", "BOX", 3}};
  for (const row& r : rows) {
    // Starts at a value that no row expects, so a line without a statement passes only if
    // statement_of sets the position to 0 itself.
    std::size_t at = 99;
    EXPECT_EQ(glimor_io::statement_of(r.line, at), r.key) << r.line;
    EXPECT_EQ(at, *r.key ? r.at : 0u) << r.line;
  }
}

// The reader's cases: a file and what the scene must then show.
TEST_F(scene_file, edge_cases_of_the_reader) {
  // The check receives the view that was read; the rest of the scene it looks up in the globals of
  // the tree and metric namespaces.
  struct row {
    const char* name;
    const char* body;
    std::function<void(const quaternion&)> check;
  };
  // The order of the rows matters, since the scene is not cleared between them. The row without
  // BOX comes after one that set -50 to 50, and the row without a group after one with four
  // operators, so values left over from the file before would show.
  const row rows[] = {
      {"comment only in column 1", "!ATOM A1 Fe 0 0 0\n#ATOM A2 Fe 0 0 0\nATOM A3 Fe 0 0 0 ! trailing\n",
       [](const quaternion&) {
         EXPECT_EQ(at::atom_count(), 1);
         EXPECT_EQ(at::get_atom_info(1).label.trimmed(), "A3");
       }},
      {"a label holding a statement is an atom", "CELL 4 4 4 90 90 90\nATOM Cell1 Fe 0 0 0\n",
       [](const quaternion&) {
         // Were the label Cell1 taken for a CELL statement, the atom would be lost or the edge of
         // 4 replaced.
         EXPECT_EQ(at::atom_count(), 1);
         EXPECT_FLOAT_EQ(mx::current_cell->lengths[0], 4.0f);
       }},
      {"a magnetic atom of symbol K is no k vector",
       "CELL 4 4 4 90 90 90\n{\nLATTICE P\nK 0.5 0 0\nMATOM K1 K 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         ASSERT_TRUE(mt::current_k_list);
         // One vector, from the line K 0.5 0 0. The symbol K in the MATOM line must not add a
         // second.
         EXPECT_EQ(mt::current_k_list->size(), 1u);
         EXPECT_EQ(mt::matom_count(), 1);
       }},
      {"ATOM inside the braces, SKP without MATOM", "{\nATOM A1 Fe 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         // An ATOM line between braces counts neither as an ordinary nor as a magnetic atom, and a
         // SKP line with no MATOM before it creates none.
         EXPECT_EQ(at::atom_count(), 0);
         EXPECT_EQ(mt::matom_count(), 0);
       }},
      {"VIEW along z keeps the identity", "VIEW 0 0 1\nVIEW 0 0 -1\n",
       [](const quaternion& q) { expect_q(q, {1, 0, 0, 0}); }},
      {"VIEW 1 0 0", "VIEW 1 0 0\n", [](const quaternion& q) { expect_q(q, {0.70711f, 0, 0.70711f, 0}); }},
      {"SPHER 90 0", "SPHER 90 0\n", [](const quaternion& q) { expect_q(q, {0.70711f, 0, 0.70711f, 0}); }},
      {"ROTXYZ 90 0 0", "ROTXYZ 90 0 0\n", [](const quaternion& q) { expect_q(q, {0.70711f, 0.70711f, 0, 0}); }},
      {"lines ended by a lone CR (a comment first)", "! made on an old Macintosh\rCELL 5 6 7 90 90 90\rATOM A1 Fe 0.1 0.2 0.3\r",
       [](const quaternion&) {
         // If a lone CR did not end a line, the opening comment would run to the end of the file
         // and no atom would be read.
         ASSERT_EQ(at::atom_count(), 1);
         EXPECT_EQ(at::get_atom_info(1).label.trimmed(), "A1");
         EXPECT_FLOAT_EQ(mx::current_cell->lengths[1], 6.0f);
       }},
      {"the box dialog's limits, colours of 0 and 1, a radius of 0",
       "CELL 5 5 5 90 90 90\nBOX -50 50 0 1 0 1\nBKG 0 1 0 1\nATOM A1 Fe 0 0 0 COLOR 0 1 0 1 RADIUS 0\n",
       [](const quaternion&) {
         EXPECT_EQ(*mx::current_box, (mx::box_limits{-50, 50, 0, 1, 0, 1}));
         // A radius of 0 is a value in its own right and must come through as 0, not be taken for
         // a missing option.
         EXPECT_EQ(at::get_atom_info(1).radius, 0.0f);
       }},
      {"a file without BOX has the box 0 to 1 (not the box of the file before)", "CELL 5 5 5 90 90 90\nATOM A1 Fe 0 0 0\n",
       [](const quaternion&) { EXPECT_EQ(*mx::current_box, (mx::box_limits{0, 1, 0, 1, 0, 1})); }},
      {"COLOR and RADIUS on an atom's line", "ATOM A2 Fe 0.1,0.2,0.3 COLOR 1 0 0 1 RADIUS 0.5\n",
       [](const quaternion&) {
         ASSERT_EQ(at::atom_count(), 1);
         const auto a = at::get_atom_info(1);
         EXPECT_EQ(a.label.trimmed(), "A2");
         EXPECT_FLOAT_EQ(a.radius, 0.5f);
         EXPECT_EQ(a.color, (std::array<float, 4>{1, 0, 0, 1}));
         // A colour given on the atom's own line switches off the one from the element table.
         EXPECT_EQ(a.color_from_table, 0);
       }},
      {"a block left open runs to the end", "{\nLATTICE I\nK 0 0 1\nK 0.5 0.5 0\nMATOM Fe1 Fe 0 0 0\nSKP 1 1 0 0 2 0 0 0 0\nCOLOR 0 1 0 1\nSKP 2 1 1 0 0 0 0 0 0.25\n",
       [](const quaternion&) {
         ASSERT_EQ(mt::matom_count(), 1);
         ASSERT_EQ(mt::matom_list_head->moment.size(), 2u);
         // The COLOR line stands between the two SKP lines, and the entry at index 1 must carry
         // its green.
         EXPECT_EQ(mt::matom_list_head->moment[1].color, (std::array<float, 4>{0, 1, 0, 1}));
         EXPECT_EQ(mt::current_k_list->size(), 2u);
         EXPECT_EQ(mt::current_magnetic_lattice->view(), "I");
       }},
      {"Lumbrix's layout: glued numbers, generator lines, DISPLAY MULTIPLE",
       "! File generated by LUMBRIX\n! test\nCELL     5.00000     6.00000     7.00000     90.0000    100.0000     "
       "90.0000  DISPLAY MULTIPLE\nGENR    x,y,z\nGENR    -x,y+1/2,-z+1/2\nGENR    -X, -Y, -Z          \n"
       "BOX  -0.5 1.5  -0.5 1.5  -0.5 1.5\nATOM   1 FE      0.10000     0.20000     0.30000        4   1.00000\n"
       "ATOM1000 O       0.50000     0.20000     0.30000        4   1.00000\n",
       [](const quaternion&) {
         EXPECT_EQ(at::atom_count(), 2);
         // In ATOM1000 the number is glued to the keyword and becomes the label, just as the
         // separate 1 does in the line before it.
         EXPECT_EQ(at::get_atom_info(2).label.trimmed(), "1000");
         EXPECT_EQ(at::get_atom_info(1).n_eq, 4);
         ASSERT_TRUE(mx::current_space_group);
         // The three GENR lines are generators, not the whole group: combining -x,y+1/2,-z+1/2
         // with -x,-y,-z gives x,-y+1/2,z+1/2 as the fourth operator.
         EXPECT_EQ(mx::current_space_group->multiplicity, 4);
         EXPECT_EQ(mx::current_cell->several_cells, 1);
         EXPECT_EQ(*mx::current_box, (mx::box_limits{-0.5f, 1.5f, -0.5f, 1.5f, -0.5f, 1.5f}));
       }},
      {"a file without a group is in P 1 (not the group of the file before)", "CELL 5 5 5 90 90 90\nATOM A1 Fe 0.1 0.2 0.3\n",
       [](const quaternion&) {
         ASSERT_TRUE(mx::current_space_group);
         EXPECT_EQ(mx::current_space_group->multiplicity, 1);
       }},
      {"a later run of GENR lines builds a group that counts for nothing: the first run gives it",
       "CELL 5 5 5 90 90 90\nGENR x,y,z\nGENR -x,-y,-z\nATOM A1 Fe 0.1 0.2 0.3\nGENR x,y,z\nGENR -x,y,-z\nGENR x,-y,-z\n",
       [](const quaternion&) { EXPECT_EQ(mx::current_space_group->multiplicity, 2); }},
      {"an edge of 1000000 angstroms is a cell", "CELL 1000000 5 5 90 90 90\nATOM A1 Fe 0.1 0.2 0.3\n",
       [](const quaternion&) {
         ASSERT_TRUE(mx::current_cell);
         // The limit itself is allowed; the refusal table has 1000001 as an edge too long.
         EXPECT_EQ(mx::current_cell->lengths[0], 1.0e6f);
       }},
      {"a negative SCALE turns the arrows", "{\nMATOM Fe1 Fe 0 0 0 SCALE -1.5\nSKP 1 1 1 0 0 0 0 0 0\n}\n",
       [](const quaternion&) {
         ASSERT_EQ(mt::matom_count(), 1);
         EXPECT_EQ(mt::matom_list_head->scale, -1.5f);
       }},
  };
  // An ASSERT that fails inside a check leaves that lambda and not the loop, so the later rows
  // still run. The trace names the row in the failure text.
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    const quaternion q = read(r.body);
    r.check(q);
  }
}

// A file that cannot be read is refused whole, naming the file and the line:
// the scene and the view stay as they were (a save would otherwise write the
// scene without the lines skipped).
TEST_F(scene_file, a_file_that_does_not_read_is_refused_and_changes_nothing) {
  const std::string path = (dir / "s.zvt").string();
  struct row {
    std::string body;  // "<folder>": a folder in the file's place
    std::string message;
  };
  // A cell can fail with edges and angles in range. For 60, 60, 120 the squared volume factor is 1
  // - 3 * 0.25 + 2 * (0.5 * 0.5 * -0.5) = 0: the third angle is the sum of the other two.
  const std::string no_volume = "a CELL line whose cell has no volume (edges above 0, angles between 0 and 180 degrees)";
  // Builds the expected text with the path of this run. The lambda shares its name with the
  // namespace alias, yet at::atom_count() below still means the namespace, because a name before
  // :: is looked up among namespaces and types.
  const auto at = [&](int line, const std::string& what) {
    return " Error in the scene file " + path + ", line " + std::to_string(line) + ": " + what;
  };
  const row rows[] = {
      {"", " The file " + path + " holds no statement of a scene file"},
      {"CELLS 5 5 5 90 90 90\nATOMIC Fe1 Fe 0 0 0\n", " The file " + path + " holds no statement of a scene file"},
      {"! only a comment\n\n", " The file " + path + " holds no statement of a scene file"},
      {std::string("\xff\xfe") + std::string("C\0E\0L\0L\0", 8), " Error in the scene file " + path + ", line 1: a NUL byte (not a text file)"},
      {"<folder>", " The scene file " + path + " is a folder"},
      {"CELL 5 6 7 90 90 90\nATOM A1 Fe 0.1 0.2\n",
       " Error in the scene file " + path + ", line 2: a ATOM line without a label, a symbol and three coordinates that are numbers"},
      {"ATOM A1 Fe 0.1 0.2 / 0.3\n",
       " Error in the scene file " + path + ", line 1: a ATOM line without a label, a symbol and three coordinates that are numbers"},
      {"ATOM A1 Fe 0.1 nan 0.3\n",
       " Error in the scene file " + path + ", line 1: a ATOM line without a label, a symbol and three coordinates that are numbers"},
      {"CELL 5 6 x 90 90 90\n", " Error in the scene file " + path + ", line 1: a CELL line without six numbers"},
      {"BOX 0 2\n", " Error in the scene file " + path + ", line 1: a BOX line without six numbers"},
      {"ROTAX 90 0 0 1\nROTAX 45 x 0 1\n", " Error in the scene file " + path + ", line 2: a ROTAX line without four numbers"},
      {"BOND Fe O 1.5 inf\n", " Error in the scene file " + path + ", line 1: a BOND line without two names and two distances that are numbers"},
      {"{\nMATOM K1 K 0 0 0\nSKP 1 1 1 0 0\n}\n",
       " Error in the scene file " + path + ", line 3: a SKP line without two integers and seven numbers"},
      {"ATOM A1 Fe 1e39 0 0\n",
       at(1, "a ATOM line without a label, a symbol and three coordinates that are numbers")},
      // A cell, a box, a colour or a group that the scene cannot be drawn in.
      {"CELL 0 0 0 90 90 90\n", at(1, no_volume)},
      {"CELL 5 5 5 90 90 180\n", at(1, no_volume)},
      {"CELL 5 5 5 90 90 0 MULTIPLE NODISPLAY\n", at(1, no_volume)},
      {"CELL 5 5 5 60 60 120\n", at(1, no_volume)},  // in a plane
      {"CELL 5 -5 5 90 90 90\n", at(1, no_volume)},
      {"CELL 5 5 5 90 200 90\n", at(1, no_volume)},
      {"BOX 0 1 0 1 -60 1\n", at(1, "a BOX line with a limit beyond -50 to 50")},
      {"BOX 0 50.5 0 1 0 1\n", at(1, "a BOX line with a limit beyond -50 to 50")},
      {"BKG 1 1 1 2e9\n", at(1, "a BKG line with a colour beyond 0 to 1")},
      {"BKG -0.5 1 1\n", at(1, "a BKG line with a colour beyond 0 to 1")},
      {"SPACEG P 99/q z z\n", at(1, "a SPACEG line whose symbol gives no space group")},
      {"CELL 5 5 5 90 90 90\n! the group\nGENR x,y,z\nGENR x,y,8z\nATOM A1 Fe 0 0 0\n",
       at(3, "a GENR run whose operators give no space group")},
      {"GENR -x,-y,z\nGENR x,y,8z\n", at(1, "a GENR run whose operators give no space group")},
      // Every run of GENR lines is read as a set, the later ones too.
      {"CELL 5 5 5 90 90 90\nGENR x,y,z\nGENR -x,-y,-z\nATOM A1 Fe 0.1 0.2 0.3\nGENR x,y,8z\n",
       at(5, "a GENR run whose operators give no space group")},
      {"GENR x,y,z\n! a second set\nGENR -x,-y,-z\nGENR x,y,8z\nATOM A1 Fe 0 0 0\n",
       at(3, "a GENR run whose operators give no space group")},
      {"SPACEG P 21/c\nATOM A1 Fe 0 0 0\nGENR x,y,8z\n", at(3, "a GENR run whose operators give no space group")},
      {"CELL 1e30 5 5 90 90 90\n", at(1, "a CELL line with an edge beyond 1000000 angstroms")},
      {"CELL 5 5 1000001 90 90 90\n", at(1, "a CELL line with an edge beyond 1000000 angstroms")},
      // Option values that do not read: the defaults would stand in their
      // place, and the next save write them over what the file said.
      {"POLY Fe1 RADIUS abc\n", at(1, "a RADIUS option without a number of 0 or more")},
      {"POLY Fe1 EDGECOL nan 0 0\n", at(1, "an EDGECOL option without three numbers from 0 to 1")},
      {"POLY Fe1 EDGE EDGECOL 0 0 1.5\n", at(1, "an EDGECOL option without three numbers from 0 to 1")},
      {"ATOM Fe1 Fe 0 0 0 RADIUS abc\n", at(1, "a RADIUS option without a number of 0 or more")},
      {"ATOM Fe1 Fe 0 0 0 RADIUS -1\n", at(1, "a RADIUS option without a number of 0 or more")},
      {"ATOM Fe1 Fe 0 0 0 COLOR x y z\n", at(1, "a COLOR option without four numbers from 0 to 1")},
      {"ATOM Fe1 Fe 0 0 0 COLOR 2e9 0 0 1\n", at(1, "a COLOR option without four numbers from 0 to 1")},
      {"BOND Fe O 0 2 COLOR 1 0 0\n", at(1, "a COLOR option without four numbers from 0 to 1")},
      {"{\nMATOM K1 K 0 0 0 SCALE x\n}\n", at(2, "a SCALE option without a number")},
      {"{\nMATOM K1 K 0 0 0\nSKP 1 1 1 0 0 0 0 0 0\nCOLOR 1 0 0 nan\n}\n",
       at(4, "a COLOR option without four numbers from 0 to 1")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.body);
    // Every row starts from the same scene, one atom in a group of four operators, so a change
    // made by one refused file cannot hide or cause a failure in the next row.
    at::empty_atom_list();
    mx::define_spacegroup("P 21/c");
    at::push_atom("Fe1", "Fe", {{0.1f, 0.2f, 0.3f}}, 1, 0);
    // The path may still hold the folder or the file of an earlier row, and a file cannot be
    // written where a folder stands.
    fs::remove_all(path);
    if (r.body == "<folder>") fs::create_directories(path);
    else file("s.zvt", r.body);
    // A valid rotation that is not the identity, so a reader that resets the view before refusing
    // is seen as well as one that sets it.
    quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
    glimor_io::io_error = 0;
    EXPECT_EQ(glimor_io::read_zvt_file(path, &q), r.message);
    EXPECT_EQ(glimor_io::io_error, 1);
    // The return value carries the whole message, while io_message keeps 80 characters of it. A
    // long path can fill these, hence the cut of the expected text.
    EXPECT_EQ(glimor_io::io_message.trimmed(), std::string_view(r.message).substr(0, 80));
    // Reading a file without a group sets P 1, with multiplicity 1, so the 4 of P 21/c shows that
    // nothing was replaced before the refusal.
    EXPECT_EQ(mx::current_space_group->multiplicity, 4);
    ASSERT_EQ(at::atom_count(), 1);
    EXPECT_EQ(at::get_atom_info(1).label.trimmed(), "Fe1");
    EXPECT_EQ(q, (quaternion{0.5f, 0.5f, 0.5f, 0.5f}));
  }
  fs::remove_all(path);
}

TEST_F(scene_file, an_unopenable_file_changes_nothing) {
  // The group and the atom are the scene to be kept. A reader that cleared them before trying to
  // open the file would leave a multiplicity other than 4 or no atom.
  mx::define_spacegroup("P 21/c");
  at::push_atom("Fe1", "Fe", {{0.1f, 0.2f, 0.3f}}, 1, 0);
  quaternion q{0.5f, 0.5f, 0.5f, 0.5f};
  glimor_io::read_zvt_file((dir / "missing.zvt").string(), &q);
  EXPECT_EQ(mx::current_space_group->multiplicity, 4);
  EXPECT_EQ(at::atom_count(), 1);
  EXPECT_EQ(q, (quaternion{0.5f, 0.5f, 0.5f, 0.5f}));
}

// This text must match the writer's own layout exactly: order of statements, field widths,
// decimals and trailing blanks. A change in the writer's format therefore needs the same change
// here. The operators are padded too: x,y,z with 75 blanks fills 80 characters, u,v,w,0.0 with 66
// fills 75.
const std::string rich = std::string() +
    "BKG  0.100  0.200  0.300  1.000\n"
    "CELL     4.5937    4.5937    2.9582   90.0000   90.0000   90.0000 COLOR  0.200  0.300  0.400  1.000 MULTIPLE"
    "          \n"
    "BOX  -0.500   1.500   0.000   1.000   0.000   1.000\n"
    "ROTAX    30.000  0.00000  0.00000  1.00000\n"
    "SPACEG P 42/M N M          \n"
    "ATOM Ti1       Ti  0.0000  0.0000  0.0000 RADIUS 0.600          \n"
    "ATOM ABCDEFGHIJ O   0.3051  0.3051  0.0000 COLOR 1.000 0.000 0.000 1.000 RADIUS 0.400 NODISPLAY\n"
    "BOND Ti1       ABCDEFGHIJ  0.000 2.100 RADIUS 1.000          \n"
    "CONN Ti        O           0.000 100.000 RADIUS  0.500 COLOR 0.000 1.000 0.000 1.000          \n"
    "{\n"
    "LATTICE P\n"
    "K   0.5000  0.0000  0.0000\n"
    "SYMM x,y,z" + std::string(75, ' ') + "\n"
    "MSYM u,v,w,0.0" + std::string(66, ' ') + "\n"
    "MATOM Ti1       Ti  1.2000  0.0000  0.0000 SCALE  1.50 GROUP NODISPLAY\n"
    "SKP   1  1    1.000    0.000    0.000    0.000    0.500    0.000    0.250 COLOR  0.100 0.200 0.300 1.000\n"
    "}\n"
    "POLY Ti1        COLOR 0.300 0.300 0.900 0.500           EDGE EDGECOL 0.100 0.200 0.300 RADIUS 2.000\n"
    "ARROW_DISP\n";

// What the file carries: a 10-character label, a distance of 100 Å, the cell
// colour, a hidden magnetic atom given at x = 1.2, the polyhedra's edges, the
// arrows' start; written, read and written again, byte for byte.
TEST_F(scene_file, read_write_read_gives_the_same_scene) {
  const quaternion q = read(rich);
  expect_q(q, glimor_quaternion::q_from_rot(30, {{0, 0, 1}}));
  ASSERT_EQ(at::atom_count(), 2);
  EXPECT_EQ(at::get_atom_info(2).label.trimmed(), "ABCDEFGHIJ");
  // The status 1 means hidden: it comes from NODISPLAY on the atom's line.
  EXPECT_EQ(at::get_atom_info(2).plotting_status, 1);
  // BOND and CONN lines go into one list, so the CONN line is entry 2 and holds the distance of
  // 100.
  ASSERT_EQ(bt::bond_count(), 2);
  EXPECT_FLOAT_EQ(bt::get_bond_info(2).dmax, 100.0f);
  EXPECT_EQ(mx::current_cell->color, (std::array<float, 4>{0.2f, 0.3f, 0.4f, 1}));
  ASSERT_EQ(mt::matom_count(), 1);
  EXPECT_EQ(mt::matom_list_head->plotting_status, 1);
  // The coordinate is kept as given and not folded back into the cell, where it would be 0.2.
  EXPECT_FLOAT_EQ(mt::matom_list_head->xf[0], 1.2f);
  EXPECT_EQ(mt::matom_list_head->group, 1);
  ASSERT_EQ(pt::poly_count(), 1);
  EXPECT_EQ(pt::poly_list_head->edge, 1);
  // In a POLY line RADIUS gives the width of the edges.
  EXPECT_FLOAT_EQ(pt::poly_list_head->edge_width, 2.0f);
  EXPECT_EQ(glimor_objects_definition::arrow_start, 0.0f);
  // The view is not part of the scene's globals. The writer makes the ROTAX line from the
  // quaternion passed in, so both writings must get the same q.
  const std::string first = written(q);
  EXPECT_EQ(first, rich);
  // A null pointer is accepted where the caller does not want the view.
  glimor_io::read_zvt_file((dir / "out.zvt").string(), nullptr);
  EXPECT_EQ(written(q), first);
  EXPECT_EQ(glimor_io::io_error, 0);
}

// Values wider than their fields (cell edges of 123456, an angle of -180,
// coordinates of -1234.5678, a distance of a million, the box at its limits), negative ones and
// labels that fill their fields are written so that the reader takes back the
// same scene: read, written, read and written again to the same bytes.
TEST_F(scene_file, extreme_values_read_back_equal) {
  // These lines are free in layout, so the first writing is not compared with them. The test
  // compares the values after each reading, and the first writing with the second.
  const std::string extreme = std::string() +
      "BKG  1.000 -0.000  0.000  1.000\n"
      "CELL 123456.1234 99999.5 1000000 60 120 119.9999 COLOR 1 1 1 1\n"
      "BOX -50 50 -0.5 1.5 -12.345 0\n"
      "ROTAX -180 0 0 1\n"
      "ATOM ABCDEFGHIJ Fe -1234.5678 99999.9999 -0.0001 RADIUS 12345.678\n"
      "ATOM A2 O 0.5 0.5 0.5\n"
      "BOND ABCDEFGHIJ A2 -100.5 1000000 RADIUS 1000\n"
      "{\n"
      "LATTICE P\n"
      "K -180.5 1000.25 -0.125\n"
      "SYMM x,y,z\n"
      "MSYM u,v,w,0.0\n"
      "MATOM ABCDEFGHIJ Fe -1234.5 0 0 SCALE 999.99\n"
      "SKP 1 1 -12345.678 1000000 0 0 0 0 0\n"
      "}\n";
  const quaternion q = read(extreme);
  EXPECT_EQ(glimor_io::io_error, 0);
  ASSERT_TRUE(mx::current_cell);
  EXPECT_FLOAT_EQ(mx::current_cell->lengths[0], 123456.1234f);
  const std::string first = written(q);
  // A fixed-width field in the Fortran manner is filled with stars when its number does not fit,
  // and such a value could not be read back.
  EXPECT_EQ(first.find('*'), std::string::npos) << first;
  // Holds copies, because the second reading replaces the atoms, bonds and cell that the first one
  // made.
  struct values {
    std::array<float, 3> lengths, angles;
    vec3f xf, mxf;
    float radius, dmax;
  };
  const auto now = [] {
    values v{};
    v.lengths = mx::current_cell->lengths;
    v.angles = mx::current_cell->angles;
    v.xf = at::get_atom_info(1).xf;
    v.radius = at::get_atom_info(1).radius;
    v.dmax = bt::get_bond_info(1).dmax;
    v.mxf = mt::matom_list_head->xf;
    return v;
  };
  // The counts are asserted before now() is called, since it takes entry 1 of the lists and
  // follows the head of the magnetic atoms without a check.
  ASSERT_EQ(at::atom_count(), 2);
  ASSERT_EQ(bt::bond_count(), 1);
  ASSERT_EQ(mt::matom_count(), 1);
  const values before = now();
  glimor_io::read_zvt_file((dir / "out.zvt").string(), nullptr);
  ASSERT_EQ(at::atom_count(), 2) << first;
  ASSERT_EQ(bt::bond_count(), 1) << first;
  ASSERT_EQ(mt::matom_count(), 1) << first;
  const values after = now();
  // The tolerance grows with the value: 1e-4 up to 1, about 0.12 for -1234.5678. A fixed 1e-4
  // would be finer than a float can hold at 123456, where neighbouring values lie about 0.008
  // apart.
  for (int k = 0; k < 3; ++k) {
    // Four decimals for the cell, as the file gives them.
    EXPECT_NEAR(after.lengths[k], before.lengths[k], 1e-4f * std::max(1.0f, std::fabs(before.lengths[k]))) << k;
    EXPECT_NEAR(after.angles[k], before.angles[k], 1e-4f) << k;
    EXPECT_NEAR(after.xf[k], before.xf[k], 1e-4f * std::max(1.0f, std::fabs(before.xf[k]))) << k;
    EXPECT_NEAR(after.mxf[k], before.mxf[k], 1e-4f * std::max(1.0f, std::fabs(before.mxf[k]))) << k;
  }
  // Near 12345.678 the step between floats is about 0.001, so this allows for a difference of one
  // step.
  EXPECT_NEAR(after.radius, before.radius, 1e-3f);
  EXPECT_FLOAT_EQ(after.dmax, before.dmax);
  EXPECT_EQ(at::get_atom_info(1).label.trimmed(), "ABCDEFGHIJ");
  EXPECT_EQ(written(q), first);
}

TEST_F(scene_file, shared_polyhedron_label_is_one_line_and_one_entry) {
  // Two atoms carry the label Ti1, at the corner and at the centre of the cell. One entry per atom
  // instead of per label would give two polyhedra and two POLY lines.
  read("CELL 4.5937 4.5937 2.9582 90 90 90\nATOM Ti1 Ti 0 0 0\nATOM Ti1 Ti 0.5 0.5 0.5\nATOM O1 O 0.30506 0.30506 0\n"
       "CONN Ti O 0 2.1\nPOLY Ti1\n");
  ASSERT_EQ(pt::poly_count(), 1);
  const std::string w = written();
  std::size_t n = 0;
  for (std::size_t i = w.find("POLY"); i != std::string::npos; i = w.find("POLY", i + 1)) ++n;
  EXPECT_EQ(n, 1u);
  glimor_io::read_zvt_file((dir / "out.zvt").string());
  EXPECT_EQ(pt::poly_count(), 1);
}

TEST_F(scene_file, a_group_of_operators_is_written_as_generator_lines) {
  std::string body = "CELL 5 5 5 90 90 90\n";
  // The first four operators are the twofold axes, z,x,y adds a threefold one and the last the
  // inversion: 4 * 3 * 2 = 24 operators from six lines.
  for (const char* op : {"x,y,z", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,x,y", "-x,-y,-z"}) body += std::string("GENR ") + op + "\n";
  read(body);
  ASSERT_TRUE(mx::current_space_group);
  const int m = mx::current_space_group->multiplicity;
  EXPECT_EQ(m, 24);
  const std::string w = written();
  std::size_t n = 0;
  // The newline in the search text ties a match to the start of a line. The writer puts out all 24
  // operators and not the six that were read, and reading them back must not enlarge the group.
  for (std::size_t i = w.find("\nGENR "); i != std::string::npos; i = w.find("\nGENR ", i + 1)) ++n;
  EXPECT_EQ(n, static_cast<std::size_t>(m));
  glimor_io::read_zvt_file((dir / "out.zvt").string());
  EXPECT_EQ(mx::current_space_group->multiplicity, m);
}

TEST_F(scene_file, refusals_leave_the_file_whole) {
  read("CELL 4 4 4 90 90 90\nATOM A1 Fe 0 0 0\n");
  const std::string p = file("kept.zvt", "old\n");
  // The path in this set must equal the one passed to the writer. The refusal has to come before
  // the file is opened for writing, or the old content would be gone.
  glimor_io::files_in_edit.insert(p);
  glimor_io::write_zvt_file(p, {1, 0, 0, 0});
  EXPECT_EQ(glimor_io::io_error, 1);
  EXPECT_EQ(glimor_io::io_message.trimmed(), " The file is being edited! Please close the file before saving!");
  EXPECT_EQ(slurp(p), "old\n");
  // Lowered by hand so that the next refusal has to raise it itself.
  glimor_io::io_error = 0;
  const std::string bad = (dir / "no_such_folder" / "x.zvt").string();
  glimor_io::write_zvt_file(bad, {1, 0, 0, 0});
  EXPECT_EQ(glimor_io::io_error, 1);
  EXPECT_EQ(glimor_io::io_message.trimmed(), (" Error opening the file " + bad).substr(0, 80));
  EXPECT_FALSE(fs::exists(bad));
  // Success leaves the error state as it was, and no temporary behind.
  glimor_io::files_in_edit.clear();
  glimor_io::write_zvt_file(p, {1, 0, 0, 0});
  // The 1 is left from the refusal of the missing folder.
  EXPECT_EQ(glimor_io::io_error, 1);
  EXPECT_NE(slurp(p).find("ATOM A1"), std::string::npos);
  std::size_t files = 0;
  // Adds 1 for a regular file and 0 for anything else, so a temporary file left by the writer
  // would raise the count to 3.
  for (const auto& e : fs::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 2u);  // s.zvt and kept.zvt
}

// Lumbrix solves its example job; the scene file it writes reads as one atom
// at each peak of its .PKS (in order), its cell, and its group from the
// generator lines: P 21/c, four general positions, centrosymmetric.
TEST_F(scene_file, lumbrix_example_scene_gives_its_peaks_and_group) {
  // The job runs on copies, so its output lands in the test's folder and the example folder stays
  // as it is.
  for (const char* f : {"P21C.CDR", "P21C.HKL"}) fs::copy_file(fs::path(LUMBRIX_EXAMPLE_DIR) / f, dir / f);
  const fs::path home = fs::current_path();
  // The run is given just the job's name and finds its files in the current folder.
  fs::current_path(dir);
  // Two empty lines stand ready as keyboard input, so a prompt of the run that waits for Enter
  // gets its answer.
  std::string console, enter = "\n\n";
  unit_capture_stdout(&console);
  unit_feed_stdin(&enter);
  const int rc = lumbrix::lumbrix_run("P21C");
  // Both hooks hold pointers to local strings, so they are released here, and the old folder is
  // restored, before the first ASSERT. A failing ASSERT returns at once and would leave the hooks
  // on dead strings and the process in a folder that TearDown deletes.
  unit_capture_stdout(nullptr);
  unit_feed_stdin(nullptr);
  fs::current_path(home);
  ASSERT_EQ(rc, 0) << console;
  std::istringstream pks(slurp(dir / "P21C.PKS"));
  std::string line;
  std::getline(pks, line);  // the title
  // The second line of the peak file starts with the number of peaks; six numbers for each peak
  // follow.
  int n = 0;
  pks >> n;
  ASSERT_GT(n, 0);
  std::vector<std::array<double, 3>> peaks;
  for (int i = 0; i < n; ++i) {
    double type, x, y, z, occ, height;
    ASSERT_TRUE(pks >> type >> x >> y >> z >> occ >> height) << "peak " << i + 1;
    peaks.push_back({x, y, z});
  }
  quaternion q{9, 9, 9, 9};
  glimor_io::read_zvt_file((dir / "P21C.ZVT").string(), &q);
  ASSERT_EQ(at::atom_count(), n);
  for (int i = 0; i < n; ++i) {
    const auto a = at::get_atom_info(i + 1);
    EXPECT_EQ(a.n_eq, 4) << "peak " << i + 1;
    for (int c = 0; c < 3; ++c) {
      double d = a.xf[static_cast<std::size_t>(c)] - peaks[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
      // Takes off whole cell lengths, since the two files may give the same position in different
      // cells: 0.98 against -0.02 differs by 1, which becomes 0.
      d -= std::round(d);
      EXPECT_LT(std::fabs(d), 1e-4) << "peak " << i + 1 << " coordinate " << c;
    }
  }
  ASSERT_TRUE(mx::current_cell);
  // Compared without a tolerance: the decimals in the scene file must read to the same floats as
  // these literals.
  EXPECT_EQ(mx::current_cell->lengths, (std::array<float, 3>{6.5081f, 8.4605f, 11.0637f}));
  EXPECT_EQ(mx::current_cell->angles, (std::array<float, 3>{90, 109, 90}));
  ASSERT_TRUE(mx::current_space_group);
  EXPECT_EQ(mx::current_space_group->multiplicity, 4);
  EXPECT_EQ(mx::current_space_group->centric_code, 2);
  EXPECT_EQ(mx::current_space_group->crystal_system.trimmed(), "Monoclinic");
}

}  // namespace
