// The global state: every name the descriptions give a field is declared once,
// as a field or as an alias of its folder; allocation, freeing, write_err, the
// kinds of program entries, the spare column.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "base/units.h"
#include "kit/gui/script.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::vexmira_params;

namespace {
// A file that cannot be opened gives an empty string, with no error raised here; callers notice
// only when they look for something in the text.
std::string read_all(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
// The tests of the names read the source text itself, so the source tree must still be in place
// when they run.
std::string shell_dir() { return std::string(SUITE_SOURCE_DIR) + "/plotter_classic/shell/"; }

// Names declared as fields: the hand-written block and the generated one.
std::multiset<std::string> field_names() {
  std::string h = read_all(shell_dir() + "vexmira_params.h");
  // The substring's length is the distance between the two marks. If the BEGIN mark is missing,
  // find gives npos and substr throws, so a renamed mark cannot pass as an empty field list.
  h = h.substr(h.find("// BEGIN FIELDS"), h.find("// END FIELDS") - h.find("// BEGIN FIELDS"));
  // The line break keeps the end of the hand-written block from running into the first line of the
  // generated one.
  h += "\n" + read_all(shell_dir() + "vexmira_fields.inc");
  // Comments go before anything is split: a comma or semicolon inside one would otherwise be taken
  // for part of a declaration.
  h = std::regex_replace(h, std::regex("//[^\n]*"), "");
  // One nested level is matched, so "array<text<64>> a" becomes "array a". Without this step the
  // comma in "map<int, float> m" would make int look like a declared name.
  h = std::regex_replace(h, std::regex("<[^<>]*(<[^<>]*>)?[^<>]*>"), "");   // template arguments
  // A multiset keeps duplicates: a name declared twice counts 2 and fails the test for exactly
  // one.
  std::multiset<std::string> out;
  std::istringstream in(h);
  std::string decl;
  while (std::getline(in, decl, ';')) {
    // "type a = 1, b{}, c" -> a, b, c
    std::string s = std::regex_replace(decl, std::regex("=[^,]*|\\{\\}"), "");
    std::smatch m;
    // A word is a name only when a comma or the end of the declaration follows it, so the words of
    // the type are passed over. The optional blanks matter because "a = 1, b" has become "a , b"
    // by now.
    std::regex name("([A-Za-z_][A-Za-z0-9_]*)\\s*(,|$)");
    bool first = true;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), name); it != std::sregex_iterator(); ++it) {
      (void)first;
      // Group 1 is the bare name, without the blanks and comma that the match also covers.
      out.insert((*it)[1]);
    }
  }
  return out;
}

// namespace -> aliases
std::map<std::string, std::multiset<std::string>> alias_names() {
  const std::string a = read_all(shell_dir() + "vexmira_aliases.inc");
  std::map<std::string, std::multiset<std::string>> out;
  std::string ns;
  std::istringstream in(a);
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    // The last namespace line seen decides where the following aliases go, so the order of lines
    // in the file matters. The name is copied out of m before the next search overwrites it.
    if (std::regex_search(line, m, std::regex("^namespace vexmira::(\\w+) \\{"))) ns = m[1];
    // Only an alias written on one line from column one, in exactly this form, is counted. The
    // field on the right is matched but not kept; whether an alias refers to the right field is
    // tested by address further down.
    if (std::regex_search(line, m, std::regex("^inline auto& (\\w+) = vexmira_params\\.(\\w+);"))) out[ns].insert(m[1]);
  }
  return out;
}
}  // namespace

// For each "folder name" pair of the list, the fields with that name and the aliases in that
// folder's namespace must add up to one. Zero means the name is missing; two means it is declared
// twice, or both as a field and as an alias.
TEST(VexmiraStateNames, EveryListedNameIsAFieldOrAnAliasOfItsFolderOnce) {
  const auto fields = field_names();
  const auto aliases = alias_names();
  std::ifstream list(std::string(SUITE_SOURCE_DIR) + "/plotter_classic/tests/data/state_names.txt");
  ASSERT_TRUE(list) << "state_names.txt is written by tools/gen_vexmira_state.py";
  std::string folder, name;
  // Counts the pairs read, so that an empty or shortened list cannot pass: the sum below comes to
  // 576 + 656 + 819 + 237 + 106 = 2394.
  int checked = 0;
  while (list >> folder >> name) {
    // export is a C++ keyword and cannot name a namespace, so that folder's aliases live in
    // exports.
    const std::string ns = folder == "export" ? "exports" : folder;
    const auto it = aliases.find(ns);
    // A folder without a namespace in the alias file simply adds 0; its names must then all be
    // fields.
    const std::size_t n = fields.count(name) + (it == aliases.end() ? 0 : it->second.count(name));
    EXPECT_EQ(n, 1u) << folder << " " << name;
    ++checked;
  }
  // The lists of the eleven folders, as the generator counted them (the
  // readers with the seven names of the current pattern's copy).
  EXPECT_EQ(checked, 2 * 288 + 2 * 328 + 3 * 273 + 3 * 79 + 106);
}

// Addresses are compared, not values: an alias that had become a copy could hold an equal value
// but would stop following the field. One field may have several aliases, as log_file_on has in
// readers and in launch.
TEST(VexmiraStateNames, AliasesAreTheFieldsThemselves) {
  EXPECT_EQ(&vx::readers::log_on, &vexmira_params.log_file_on);
  EXPECT_EQ(&vx::treatment::nb_patterns_on_screen, &vexmira_params.nb_patterns_shown);
  EXPECT_EQ(&vx::shell::room_for_pattern, &vexmira_params.extra_pattern_room);
  EXPECT_EQ(&vx::shell::x_space_code, &vexmira_params.x_space);
  EXPECT_EQ(&vx::shell::tmp_X, &vexmira_params.tmp_x);
  EXPECT_EQ(&vx::shell::calculated_curve_shown, &vexmira_params.calc_pattern_flag);
  EXPECT_EQ(&vx::launch::log_enabled, &vexmira_params.log_file_on);
  EXPECT_EQ(&vx::exports::file_format, &vexmira_params.data_file_format);
  EXPECT_EQ(&vx::drawing::peak_position, &vexmira_params.position_pic);
  EXPECT_EQ(&vx::shell::write_position_reflexion, &vexmira_params.display_position);
  EXPECT_EQ(&vx::shell::hide_y_equals_x_line, &vexmira_params.equi_f2_line);
}

// ---------------------------------------------------------------------------
// Paths and dimensions at start-up.

namespace {
using vexmira_test::put;

// The tests of this fixture put files in dir and then name them without a folder, so they depend
// on dir being the current folder.
class start_paths : public vexmira_test::folder_fixture {
 protected:
  // Holds the answers queued for message boxes and the boxes that were shown. An answer has to be
  // queued before the call that opens its box.
  kit::model::script s;
};

struct dimension_case {
  const char* name;
  const char* section;   // the settings file's text; nullptr: no settings file
  int patterns, points, refl;
};
// The default for points depends on the file: 15000 when there is none, 50000 when there is one
// but it gives no usable value. The three lines after the title are read by position, so 900, 20,
// 8000 become patterns, points and reflections whatever their keys say.
const dimension_case dimension_cases[] = {
    {"no settings file", nullptr, 15, 15000, 6000},
    {"no section", "[LOG FILE]\nN\n", 15, 50000, 6000},
    {"commented title", "! DIMENSIONS OF ARRAYS\n Max_Patterns = 3\n", 15, 50000, 6000},
    {"values with comments",
     "[Dimensions of arrays]\n Max_Patterns = 20 ! patterns\n Max_Points   = 8000 ! points\n Max_Refl     = 900\n",
     20, 8000, 900},
    {"number only after the comment mark", "DIMENSIONS OF ARRAYS\n Max_Patterns = 20\n Max_Points = ! 8000\n", 20, 50000,
     6000},
    {"bare numbers", "DIMENSIONS OF ARRAYS\n7\n8000\n100\n", 7, 8000, 100},
    {"by position, not by key", "DIMENSIONS OF ARRAYS\n Max_Refl = 900\n Max_Patterns = 20\n Max_Points = 8000\n", 900,
     20, 8000},
    {"a bad line spares the next", "DIMENSIONS OF ARRAYS\n Max_Patterns = many\n Max_Points = 8000\n", 15, 8000,
     6000},
    {"values below 1 take the defaults", "DIMENSIONS OF ARRAYS\n Max_Patterns = 0\n Max_Points = -5\n Max_Refl = 0\n",
     15, 50000, 6000},
    {"file ends early", "DIMENSIONS OF ARRAYS\n Max_Patterns = 4\n", 4, 50000, 6000},
};
}  // namespace

TEST_F(start_paths, DimensionsFromTheSettingsFile) {
  auto& p = vexmira_params;
  for (const auto& c : dimension_cases) {
    SCOPED_TRACE(c.name);
    // Removes the file of the case before; the case with a null section needs the folder to have
    // none. Removing an absent file is no error.
    std::filesystem::remove(dir / "vexmira.set");
    if (c.section) put(dir / "vexmira.set", c.section);
    p.settings_file = "vexmira.set";
    // The global state is not reset between cases, so each row also shows that nothing is carried
    // over: after the row that leaves 900 patterns, the next one expects the default 15.
    vx::get_dimensions_arrays();
    EXPECT_EQ(p.Max_Patterns, c.patterns);
    EXPECT_EQ(p.Max_Points, c.points);
    EXPECT_EQ(p.Max_Refl, c.refl);
  }
}

TEST_F(start_paths, WithoutVexmiraTheUserIsToldAndTheCurrentFolderIsUsed) {
  auto& p = vexmira_params;
  s.answer(1, "The VEXMIRA/QUORVEL environment variable has not been set");
  vx::read_dimensions();
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text,
            " The VEXMIRA/QUORVEL environment variable has not been set or activated (Close Vexmira and re-open it / "
            "Close your Windows and re-open it)");
  EXPECT_EQ(p.vexmira_env_defined, 0);
  // A bare file name, which resolves against the current folder. No such file was put there, hence
  // the 15000 points expected at the end.
  EXPECT_EQ(p.settings_file.trimmed(), "vexmira.set");
  EXPECT_EQ(p.bextral_ini_file.trimmed(), "");
  EXPECT_EQ(p.plinnar_ini_file.trimmed(), "");
  EXPECT_EQ(p.working_directory.trimmed(), "");
  EXPECT_EQ(p.Max_Points, 15000);
}

TEST_F(start_paths, OneTrailingSeparatorIsDropped) {
  auto& p = vexmira_params;
  const std::string v = (dir / "inst").string();
  std::filesystem::create_directories(v);
  // The three spellings, bare, with a slash and with a backslash, must all end as the same folder
  // name; the file names built from it then have exactly one separator.
  for (const std::string& value : {v, v + "/", v + "\\"}) {
    SCOPED_TRACE(value);
    kit::os::set_env("VEXMIRA", value);
    kit::os::set_env("QUORVEL", value);
    vx::read_dimensions();
    EXPECT_EQ(p.vexmira_env_defined, 1);
    EXPECT_EQ(p.vexmira_directory.trimmed(), v);
    EXPECT_EQ(p.quorvel_directory.trimmed(), v);
    EXPECT_EQ(p.quorvel_dir_file.trimmed(), v + "/quorvel.dir");
    EXPECT_EQ(p.vexmira_dir_file.trimmed(), v + "/vexmira.dir");
    // No settings file there: the one of the VEXMIRA folder is named all the same.
    EXPECT_EQ(p.settings_file.trimmed(), v + "/vexmira.set");
  }
  // Of two separators only the last is dropped, so one remains.
  kit::os::set_env("VEXMIRA", v + "//");
  vx::read_dimensions();
  EXPECT_EQ(p.vexmira_directory.trimmed(), v + "/");
  EXPECT_TRUE(s.boxes().empty());
}

// Each settings file holds its own numbers, so Max_Patterns tells which one was read: 11 the
// installation's, 22 the data folder's, 33 the current folder's.
TEST_F(start_paths, TheLastDataFolderWinsOverTheInstallation) {
  auto& p = vexmira_params;
  // The data folder ends with its separator because file names are joined straight onto it, while
  // a slash is added after the installation folder.
  const std::string inst = (dir / "inst").string(), data = (dir / "data").string() + "/";
  put(dir / "inst/vexmira.dir", data + "\n");
  put(dir / "inst/vexmira.set", "DIMENSIONS OF ARRAYS\n 11\n 111\n 1111\n");
  put(dir / "data/vexmira.set", "DIMENSIONS OF ARRAYS\n 22\n 222\n 2222\n");
  // An empty file is enough, since only its presence is tested. There is no plinnar.ini beside it,
  // so that name falls back to the installation's, which need not exist either.
  put(dir / "data/bextral.ini", "");
  put(dir / "vexmira.set", "DIMENSIONS OF ARRAYS\n 33\n 333\n 3333\n");
  kit::os::set_env("VEXMIRA", inst);
  vx::read_dimensions();
  EXPECT_EQ(p.working_directory.trimmed(), data);
  EXPECT_EQ(p.settings_file.trimmed(), data + "vexmira.set");
  EXPECT_EQ(p.bextral_ini_file.trimmed(), data + "bextral.ini");
  EXPECT_EQ(p.plinnar_ini_file.trimmed(), inst + "/plinnar.ini");
  EXPECT_EQ(p.Max_Patterns, 22);

  // Absent there: the installation's, not the current folder's.
  std::filesystem::remove(dir / "data/vexmira.set");
  vx::read_dimensions();
  EXPECT_EQ(p.settings_file.trimmed(), inst + "/vexmira.set");
  EXPECT_EQ(p.Max_Patterns, 11);

  // An empty vexmira.dir: the current folder's settings, when there is one.
  put(dir / "inst/vexmira.dir", "");
  // The result is now 33 although the installation still has its own file with 11: with no data
  // folder known, the current folder comes first.
  vx::read_dimensions();
  EXPECT_EQ(p.working_directory.trimmed(), "");
  EXPECT_EQ(p.settings_file.trimmed(), "vexmira.set");
  EXPECT_EQ(p.Max_Patterns, 33);
  EXPECT_TRUE(s.boxes().empty());
}

// ---------------------------------------------------------------------------
// Allocation, freeing, write_err.

namespace {
class state_arrays : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  // Only sets the sizes that the allocation routines read; arrays already allocated keep theirs
  // until the next allocate_arrays.
  void dims(int np, int npt, int nr) {
    vexmira_params.Max_Patterns = np;
    vexmira_params.Max_Points = npt;
    vexmira_params.Max_Refl = nr;
  }
};
}  // namespace

TEST_F(state_arrays, SecondAllocationHasTheSecondSizes) {
  auto& p = vexmira_params;
  dims(15, 50000, 6000);
  vx::allocate_arrays();
  vx::allocate_tmp_arrays();
  // Smaller than the first sizes in every dimension, so an array that kept its first allocation
  // shows up. Only allocate_arrays is called again; the work copies must be resized by it.
  dims(3, 100, 7);
  vx::allocate_arrays();
  // The store has one row per point and one column per pattern, so rows follow Max_Points and
  // columns Max_Patterns.
  EXPECT_EQ(p.X.rows(), 100);
  EXPECT_EQ(p.X.columns(), 3);
  EXPECT_EQ(p.Y.columns(), 3);
  EXPECT_EQ(p.nombre_de_points.size(), 3);
  EXPECT_EQ(p.H_ref.size(), 7);
  // These two sizes are fixed and do not follow the dimensions set above.
  EXPECT_EQ(p.vecteur_k.rows(), 16);
  EXPECT_EQ(p.vecteur_k.columns(), 64);
  EXPECT_EQ(p.version.size(), 22);   // ten named programs, then twelve user programs
  EXPECT_EQ(p.angle_min_zone_exclue.size(), 100);
  // The work copies follow every allocation: a pattern of Max_Points fits.
  EXPECT_EQ(p.tmp_x.size(), 100);
  EXPECT_EQ(p.tmp_sigY.size(), 100);
  EXPECT_EQ(p.tmp_ALOW.size(), 100);
  // The profile and fit attribute tables always hold the records 1 to 5.
  EXPECT_EQ(p.PRF_attern_features.size(), 5);
  EXPECT_EQ(p.set_OSZ_pattern.size(), 5);
  EXPECT_EQ(p.pattern_features.size(), 3);
  vx::definition_couleurs();   // copies records 1 to 4 of those tables: in range
}

TEST_F(state_arrays, FreeingSkipsWhatWasNeverAllocated) {
  auto& p = vexmira_params;
  dims(2, 10, 5);
  // Two arrays are allocated by hand and the others left alone, so the freeing meets both states
  // in one call.
  p.X.allocate(10, 2);
  p.position_pic.allocate(4);
  vx::deallocate_arrays();
  EXPECT_FALSE(p.X.allocated());
  EXPECT_FALSE(p.position_pic.allocated());
  EXPECT_FALSE(p.Y.allocated());
  vx::allocate_arrays();
  p.background_X.allocate(3);   // the background selection keeps its list
  vx::deallocate_arrays();
  EXPECT_FALSE(p.H_ref.allocated());
  EXPECT_TRUE(p.background_X.allocated());
}

TEST_F(state_arrays, AFailedAllocationNamesTheArrayAndStops) {
  auto& p = vexmira_params;
  // These are the names quoted in the message, which need not be spelled like a field, as
  // "longueur d'onde" shows. They include a work copy, tmp_x, so a failure there must also undo
  // the main arrays.
  for (const char* name : {"X", "data_file_features", "longueur d'onde", "tmp_x", "user_prog_name"}) {
    SCOPED_TRACE(name);
    dims(4, 10, 5);
    vx::fail_allocation_of(name);
    s.answer(1, "Problem to allocate memory");
    // The stop arrives as an exception, which lets the test look at the state left behind. The box
    // must already have its answer, because it is shown before the throw.
    EXPECT_THROW(vx::allocate_arrays(), vx::program_stopped);
    // The last box is this round's; the script also keeps those of the earlier names.
    const auto& b = s.boxes().back().request;
    EXPECT_EQ(b.text, std::string("! Problem to allocate memory for \"") + name + "\" array: Program will be stop!");
    EXPECT_EQ(b.title, "Vexmira memory allocation:");
    EXPECT_FALSE(p.data_file_features.allocated());   // nothing survives
    EXPECT_FALSE(p.nombre_de_points.allocated());
  }
}

TEST_F(state_arrays, KindOfProgramEntries) {
  auto& p = vexmira_params;
  dims(2, 10, 5);
  vx::allocate_arrays();
  struct row {
    const char* version;
    int before, after;
  };
  // The starting value 9 separates "left alone" from "set to 0". Windows and w(2) leave it; DOS(5)
  // gives 3, dos(2) gives 2, and (1) gives 1 even without a word in front. A missing bracket or a
  // letter inside the brackets gives 0.
  const row rows[] = {
      {"DOS(5)", 9, 3}, {"dos(2)", 9, 2}, {"DOS", 9, 0},     {"Windows", 9, 9}, {"w(2)", 9, 9},
      {"dos(x)", 9, 0}, {"(1)", 9, 1},    {"dos(1) ", 9, 1}, {"", 9, 0},        {"dos 2)", 9, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.version);
    p.version(4) = r.version;
    p.nb_dos_arg(4) = r.before;
    vx::windows_or_dos_version(4);
    EXPECT_EQ(p.nb_dos_arg(4), r.after);
    // The expected text is the entry without its trailing blanks. For the empty entry
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the substring is empty as wanted.
    EXPECT_EQ(p.version(4).trimmed(), std::string(r.version).substr(0, std::string(r.version).find_last_not_of(' ') + 1));
  }
}

TEST_F(state_arrays, TheSpareColumnExistsOrIsRefused) {
  auto& p = vexmira_params;
  dims(3, 10, 5);
  vx::allocate_arrays();
  struct row {
    int nb_patterns, column, room;
  };
  // With three columns, 0 to 2 patterns leave the next column free, so 2 patterns give column 3.
  // From 3 patterns on the answer is 0, which is no valid column because they count from 1.
  for (const row& r : {row{0, 1, 1}, row{1, 2, 1}, row{2, 3, 1}, row{3, 0, 0}, row{4, 0, 0}}) {
    SCOPED_TRACE(r.nb_patterns);
    p.nb_patterns = r.nb_patterns;
    // Starts the flag at the opposite of the expected value, so a call that does not write it
    // fails.
    p.extra_pattern_room = 1 - r.room;
    EXPECT_EQ(vx::claim_spare_column(), r.column);
    EXPECT_EQ(p.extra_pattern_room, r.room);
  }
}

// ---------------------------------------------------------------------------
// Defaults and re-initialisation.

TEST_F(state_arrays, DefaultsOfTheSlotsAndTheExcludedRegions) {
  auto& p = vexmira_params;
  dims(3, 10, 5);
  vx::allocate_arrays();
  // The fields are disturbed first; otherwise values that happened to be right after the
  // allocation would hide a default that init_param does not set.
  p.Xmin(2) = 5;
  p.trace_pattern(3) = 0;
  p.ZQP_Format(1) = 4;
  p.angle_min_zone_exclue(30) = 7;
  p.angle_min_zone_exclue(31) = 8;
  p.H_ref(5).i[2] = 3;
  p.H_ref(5).label = "(1 1 0)";
  p.x_space = 3;
  p.equi_f2_line = 0;
  vx::init_param();
  for (int i = 1; i <= 3; ++i) {
    // Minimum far above maximum stands for an empty range: any ordinary value compared with these
    // limits replaces them.
    EXPECT_EQ(p.Xmin(i), 1.0e9f);
    EXPECT_EQ(p.Ymax(i), -1.0e9f);
    EXPECT_EQ(p.trace_pattern(i), 1);
    EXPECT_EQ(p.ZQP_Format(i), -99);
  }
  EXPECT_EQ(p.angle_min_zone_exclue(30), 0.0f);
  EXPECT_EQ(p.angle_min_zone_exclue(31), 8.0f);   // only the first 30 are cleared
  EXPECT_EQ(p.H_ref(5).i[2], 0);
  EXPECT_EQ(p.H_ref(5).label.trimmed(), "");
  EXPECT_EQ(p.x_space, 1);
  EXPECT_EQ(p.equi_f2_line, 1);
  EXPECT_EQ(p.write_file_names, 1);
  EXPECT_EQ(p.hkl_quantity_label.trimmed(), "intensity");
  EXPECT_EQ(p.micro_axis_legend(3).trimmed(), "Beta* x1000 (A-1)");
  EXPECT_EQ(p.eps, 1.0e-6f);
  EXPECT_EQ(p.log_file.trimmed(), "vexmira.log");   // without VEXMIRA: the current folder
  // No read_dimensions comes between, so init_param looks at the environment itself. The trailing
  // slash must not be doubled in the log file's name.
  kit::os::set_env("VEXMIRA", "/opt/vexmira/");
  vx::init_param();
  EXPECT_EQ(p.log_file.trimmed(), "/opt/vexmira/vexmira.log");
}

TEST_F(state_arrays, ReinitialisationFollowsTheSettingsDimensions) {
  auto& p = vexmira_params;
  p.settings_file = (dir / "vexmira.set").string();
  dims(15, 15000, 6000);
  vx::allocate_arrays();
  vx::init_param();
  p.nb_patterns = 2;
  p.Xmin(1) = 3;
  // 60000 points is above both the first allocation and the 50000 default, so only a store really
  // rebuilt from this file can pass.
  put(dir / "vexmira.set", "DIMENSIONS OF ARRAYS\n 6\n 60000\n 600\n");
  // One call has to read the sizes, allocate again and restore the defaults; the checks below take
  // one or more results of each step.
  vx::reinitialisation();
  EXPECT_EQ(p.Max_Patterns, 6);
  EXPECT_EQ(p.X.rows(), 60000);
  EXPECT_EQ(p.tmp_x.size(), 60000);
  EXPECT_EQ(p.tmp_y.size(), 60000);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_EQ(p.Xmin(1), 1.0e9f);
}

TEST_F(state_arrays, VexmiraDirHoldsOneOrThreeLines) {
  auto& p = vexmira_params;
  const std::string inst = (dir / "inst").string();
  std::filesystem::create_directories(inst);
  p.vexmira_directory = inst;
  p.working_directory = "/data/run 7/";
  // No current data file is set yet, so only the folder is written. The blank in "run 7" shows
  // that a path takes a whole line.
  vx::write_vexmira_dir();
  EXPECT_EQ(vexmira_test::read_all(inst + "/vexmira.dir"), "/data/run 7/\n");
  p.current_data_file = "/data/run 7/Si.dat";
  p.current_format = 12;
  // With a data file the file's path and its format number follow, the number right-aligned in
  // four columns: 12 is written as two blanks and 12.
  vx::write_vexmira_dir();
  EXPECT_EQ(vexmira_test::read_all(inst + "/vexmira.dir"), "/data/run 7/\n/data/run 7/Si.dat\n  12\n");
  // Without an installation folder nothing is written at the root.
  p.vexmira_directory = "";
  p.working_directory = "/data/";
  vx::write_vexmira_dir();
  EXPECT_FALSE(std::filesystem::exists("/vexmira.dir"));
}

// Every field is first given a wrong value, then init_param runs once, then each is compared with
// its default. A new scalar with a default needs an entry in both halves, or in the table for an
// int.
TEST_F(state_arrays, EveryScalarDefault) {
  auto& p = vexmira_params;
  dims(3, 10, 5);
  vx::allocate_arrays();
  struct int_default {
    // A pointer to member lets one loop write and check all the int fields of the table.
    int vx::params::*field;
    int value;
  };
  const int_default ints[] = {
      {&vx::params::command_line_loading, 0}, {&vx::params::command_file_mode, 0}, {&vx::params::x_space, 1},
      {&vx::params::nb_patterns, 0},          {&vx::params::nb_patterns_shown, 0}, {&vx::params::current_pattern, 0},
      {&vx::params::calc_pattern_flag, 0},    {&vx::params::extra_pattern_room, 0}, {&vx::params::error_bars_on, 0},
      {&vx::params::current_format, 0},       {&vx::params::file_chosen, 0},     {&vx::params::wavelength_known, 0},
      {&vx::params::coefficient_ok, 0},       {&vx::params::data_file_format, 0}, {&vx::params::data_2theta, 1},
      {&vx::params::data_in_tof, 0},          {&vx::params::data_in_energy, 0},  {&vx::params::y_scale_linear, 1},
      {&vx::params::y_scale_sqrt, 0},         {&vx::params::y_scale_log, 0},     {&vx::params::y_scale_iq2, 0},
      {&vx::params::osz_format_number, 100},  {&vx::params::prf_format_number, 101},
      {&vx::params::non_pattern_plot, 0},     {&vx::params::fmt_prf, 0},         {&vx::params::write_file_names, 1},
      {&vx::params::write_indices, 0},        {&vx::params::write_x_graduations, 1},
      {&vx::params::auto_x_graduations, 1},   {&vx::params::auto_y_graduations, 1},
      {&vx::params::draw_left_y_line, 1},     {&vx::params::plot_hidden_parts, 1}, {&vx::params::forward_order, 1},
      {&vx::params::equi_f2_line, 1},         {&vx::params::lines_3d_colour, 0}, {&vx::params::lines_3d_pen_width, 1},
      {&vx::params::powder_toolbar_state, 0}, {&vx::params::hkl_buttons_shown, 0}, {&vx::params::prf_buttons_shown, 0},
      {&vx::params::peak_list_shown, 0},      {&vx::params::background_points_pending, 0},
      {&vx::params::selected_points_pending, 0}, {&vx::params::single_peak_fit, 0}, {&vx::params::peak_kind, 1},
      {&vx::params::nb_iterations_smoothing, 1}, {&vx::params::i_scratch, 0},
  };
  // 77 is the default of none of them, so finding it afterwards means init_param did not touch the
  // field.
  for (const auto& d : ints) p.*d.field = 77;
  p.GLB8 = 5;
  p.mean_counters = 5;
  p.data_xmin = p.plot_y_max = 3;
  p.mouse_marks(2) = 4;
  p.hkl_cell(4) = 60;
  p.cell_volume = 3;
  p.calc_comment = "x";
  p.data_file_name = p.current_data_file = p.short_file_name = p.pcr_file = "x";
  p.x_legend = "x";
  p.micro_axis_legend(2) = "x";
  p.eps = 1;
  for (int i = 1; i <= 3; ++i) {
    p.data_file_features(i).format = 4;
    p.data_file_features(i).name = "x";
    p.MIC_Format_Fichier(i) = p.nombre_de_points(i) = p.my_diffracto(i) = 7;
    p.Moniteur(i) = p.step_size(i) = p.longueur_d_onde(i) = p.p1(i) = 7;
  }
  p.trace_section(7) = 0;
  vx::init_param();
  for (const auto& d : ints) EXPECT_NE(p.*d.field, 77) << "a field left at 77";
  // The loop before reports fields that were left alone; this one also finds those set to a wrong
  // value.
  for (const auto& d : ints) EXPECT_EQ(p.*d.field, d.value);
  EXPECT_EQ(p.GLB8, 0.0f);
  EXPECT_EQ(p.mean_counters, 1.0f);
  EXPECT_EQ(p.data_xmin, 1.0e9f);
  EXPECT_EQ(p.plot_y_max, -1.0e9f);
  EXPECT_EQ(p.mouse_marks(2), -1.0f);
  EXPECT_EQ(p.hkl_cell(4), 90.0f);
  EXPECT_EQ(p.cell_volume, 1000.0f);
  EXPECT_EQ(p.calc_comment.trimmed(), "");
  for (const vx::text* t : {&p.data_file_name, &p.current_data_file, &p.short_file_name, &p.pcr_file,
                            &p.x_legend})
    EXPECT_EQ(t->trimmed(), "");
  EXPECT_EQ(p.micro_axis_legend(2).trimmed(), "d* (A-1)");
  EXPECT_EQ(p.micro_axis_legend(1).trimmed(), "");
  EXPECT_EQ(p.eps, 1.0e-6f);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(p.data_file_features(i).format, 0);
    EXPECT_EQ(p.data_file_features(i).name.trimmed(), "");
    // The three were set to 7, so the sum would be 21 if none were cleared and 7 if one were
    // missed.
    EXPECT_EQ(p.MIC_Format_Fichier(i) + p.nombre_de_points(i) + p.my_diffracto(i), 0);
    EXPECT_EQ(p.Moniteur(i) + p.step_size(i) + p.longueur_d_onde(i) + p.p1(i), 0.0f);
  }
  EXPECT_EQ(p.trace_section(7), 1);
}

TEST_F(start_paths, QuorvelAndTheIndexingSettingsFiles) {
  auto& p = vexmira_params;
  const std::string inst = (dir / "inst").string(), data = (dir / "data").string() + "/";
  put(dir / "inst/vexmira.dir", data + "\n");
  // The reverse of the earlier test: here plinnar.ini is the one in the data folder, and
  // bextral.ini falls back to the installation.
  put(dir / "data/plinnar.ini", "");
  kit::os::set_env("VEXMIRA", inst);
  kit::os::set_env("QUORVEL", "/opt/quorvel");
  // Must be taken before read_dimensions: the same unit being free afterwards shows that none was
  // left open.
  const int free_unit = unit_find_free(20);
  vx::read_dimensions();
  EXPECT_EQ(unit_find_free(20), free_unit);   // the settings file was closed
  EXPECT_EQ(p.quorvel_env_defined, 1);
  EXPECT_EQ(p.plinnar_ini_file.trimmed(), data + "plinnar.ini");
  EXPECT_EQ(p.bextral_ini_file.trimmed(), inst + "/bextral.ini");
  // A value of blanks counts as not set, and the flag must fall back to 0 from the 1 of the first
  // call.
  kit::os::set_env("QUORVEL", " ");
  vx::read_dimensions();
  EXPECT_EQ(p.quorvel_env_defined, 0);
}
