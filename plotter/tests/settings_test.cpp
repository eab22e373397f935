// The settings file (written, read back, its optional lines, the group
// messages of a damaged file, where it is written) and the recent-file list.
#include "plotter/orbst_io_files.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
auto& g = orbst_param_global;

// Each test starts from the default settings, so a line number or value used below refers to the
// file those defaults give.
class settings : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
    init_configure();
    preferences_default();
  }
  // A line end at the end of the text gives no extra empty line, so the size of the result is the
  // number of lines in the file.
  std::vector<std::string> lines_of(const std::string& t) {
    std::vector<std::string> l;
    std::istringstream in(t);
    for (std::string s; std::getline(in, s);) l.push_back(s);
    return l;
  }
  // The reverse of lines_of: every line gets a line end, the last one too. A settings text taken
  // apart and joined again is the same text, which the comparison with pref_file_text() further
  // down relies on.
  std::string joined(const std::vector<std::string>& l) {
    std::string s;
    for (const auto& x : l) s += x + "\n";
    return s;
  }
};

TEST_F(settings, the_file_read_back_gives_the_same_settings) {
  g.suite_directory = "/opt/quorvel";
  g.editor_program = "gedit";
  // The blank inside the command must survive, since the program lines are fields padded with
  // blanks and only the padding may be cut off.
  g.browser_program = "firefox --new-window";
  g.refinement_program = "quorvex_gui";
  g.console_prefix = "xterm -e";
  g.profile_styles[3] = {123456, 2, 3, 654321, 7, 9, 0};
  g.title_single = "One pattern";
  g.label_x_style = {1, 2, 3, 4, 5};
  g.legend_style = {4, 2, 6, 11};
  g.ydif_style = {7, 1, 2, 3, 4};
  g.live_reflections = 1, g.exclreg_ignore_sides = 1, g.hide_negative = 0;
  g.title_contour = "Contours";
  g.contour_palette[7] = 42;
  g.background_3d = 99;
  g.surface_type = 3;
  g.qv_hide_exclreg = 0;
  g.qv_exclreg_colour = 17;
  const std::string written = pref_file_text();
  write_file(dir / "qelvo040.set", written);
  const param_global before = g;
  // The store is emptied and given the defaults again before reading, so the values checked below
  // must come from the file and not from the assignments above.
  reset_orbst_param_global();
  init_configure();
  preferences_default();
  int error = 0;
  std::string message = "x";
  open_pref_file(dir / "qelvo040.set", error, message);
  ASSERT_EQ(error, 0) << message;
  // Writing the settings once more and comparing the whole text covers every value the file holds,
  // including those that have no check of their own below.
  EXPECT_EQ(pref_file_text(), written);
  EXPECT_EQ(g.suite_directory, before.suite_directory);
  EXPECT_EQ(g.browser_program, "firefox --new-window");
  EXPECT_EQ(g.refinement_program, "quorvex_gui");
  EXPECT_EQ(g.console_prefix, "xterm -e");
  EXPECT_EQ(g.profile_styles[3].marker_colour, 654321);
  EXPECT_EQ(g.profile_styles[3].match_colour, 0);
  EXPECT_EQ(g.qv_hide_exclreg, 0);
  EXPECT_EQ(g.qv_exclreg_colour, 17);
}

// The example settings name programs of a Debian desktop: the browser and the
// PDF reader are the desktop's own (xdg-open), the console is the
// alternatives' terminal, the editor a desktop's text editor.
TEST_F(settings, the_examples_programs_are_a_debian_desktops) {
  // Puts the store back before the example is read, so that the names checked are not left from
  // another source.
  reset_orbst_param_global();
  init_configure();
  preferences_default();
  int error = 0;
  std::string message;
  // The example is read from the source tree itself, so a change to its program lines has to be
  // made here too.
  open_pref_file(std::string(SUITE_SOURCE_DIR) + "/examples/vexmira-2006/qelvo040.set", error, message);
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(g.editor_program.trimmed(), "gnome-text-editor");
  EXPECT_EQ(g.browser_program.trimmed(), "xdg-open");
  EXPECT_EQ(g.pdf_reader_program.trimmed(), "xdg-open");
  EXPECT_EQ(g.console_prefix.trimmed(), "x-terminal-emulator -e");
  EXPECT_EQ(g.refinement_program.trimmed(), "wquorvex");
}

TEST_F(settings, the_lines_are_laid_out_as_fixed_fields) {
  g.editor_program = "kwrite";
  const std::vector<std::string> l = lines_of(pref_file_text());
  ASSERT_EQ(l.size(), 56u);
  EXPECT_EQ(l[0], "<<<<< Preferences setting file >>>>>");
  EXPECT_EQ(l[1], "Vexmira-2006 Version: 0.40b February - 2007");
  // Two flags of three places each, the letter at the right.
  EXPECT_EQ(l[3], "  F  T");
  // The five program paths keep their 200 characters.
  for (int k = 5; k <= 9; ++k) EXPECT_EQ(l[k].size(), 200u) << k;
  EXPECT_EQ(l[5].substr(0, 7), "kwrite ");
  // 6I10, L3: the first style row.
  EXPECT_EQ(l[13], "       255         0         1       255         2         5  T");
  EXPECT_EQ(l[26].size(), 50u);
  EXPECT_EQ(l[28], "   9881750  15461355  12632256  T");
  EXPECT_EQ(l[39], "  12632256  T  F  T  T");
  EXPECT_EQ(l[44].size(), 200u);
  EXPECT_EQ(l[54], "  T");
}

TEST_F(settings, lines_11_and_12_may_be_missing_or_name_another_program) {
  std::vector<std::string> l = lines_of(pref_file_text());
  // Without both: the defaults stay.
  std::vector<std::string> without = l;
  without.erase(without.begin() + 10, without.begin() + 12);
  write_file(dir / "a.set", joined(without));
  g.refinement_program = "wquorvex";
  g.console_prefix = "x-terminal-emulator -e";
  int error = 1;
  std::string message;
  open_pref_file(dir / "a.set", error, message);
  EXPECT_EQ(error, 0) << message;
  EXPECT_EQ(g.refinement_program, "wquorvex");
  EXPECT_EQ(g.console_prefix, "x-terminal-emulator -e");
  // The whole text must equal the full file again. If the reader had taken the next line for one
  // of the missing two, all later values would have moved and differed here.
  EXPECT_EQ(pref_file_text(), joined(l));
  // A refinement program that is not called "quorvex" is still the program,
  // and the lines after it keep their places.
  std::vector<std::string> other = l;
  other[10] = "myrefine";
  other[11] = "xterm -e";
  other[39] = "         5  T  T  T  F";
  write_file(dir / "b.set", joined(other));
  open_pref_file(dir / "b.set", error, message);
  EXPECT_EQ(error, 0) << message;
  EXPECT_EQ(g.refinement_program, "myrefine");
  EXPECT_EQ(g.console_prefix, "xterm -e");
  // Line 40 decides the excluded regions' colour and flag over line 29.
  EXPECT_EQ(g.exclreg_colour, 5);
  EXPECT_EQ(g.exclreg_ignore_sides, 1);
  EXPECT_EQ(g.hide_negative, 0);
  // Line 12 alone missing: the prefix is the default.
  std::vector<std::string> one = l;
  one.erase(one.begin() + 11);
  g.console_prefix = "konsole -e";
  write_file(dir / "c.set", joined(one));
  open_pref_file(dir / "c.set", error, message);
  EXPECT_EQ(error, 0) << message;
  EXPECT_EQ(g.console_prefix, "konsole -e");
}

TEST_F(settings, a_damaged_file_stops_at_its_group_with_that_groups_message) {
  const std::vector<std::string> l = lines_of(pref_file_text());
  struct cut_case {
    std::size_t keep;  // lines kept
    const char* message;
  };
  const cut_case cases[] = {
      {0, "Error reading line 1 of header"},
      {1, "Error reading line 2 of header"},
      {2, "Error reading title section enviroment"},
      {6, "Error reading enviroment preferences values"},
      {12, "Error reading title section profiles data"},
      {20, "Error reading setting of profiles data"},
      {25, "Error reading title section graphic 2D"},
      {33, "Error reading graphic 2D preferences values"},
      {38, "Error reading PRF preferences values"},
      {44, "Error reading graphic 2D contour preferences values"},
      {47, "Error reading graphic 3D preferences values"},
      {51, "Error reading graphic 3D Surface preferences values"},
      {55, "Error reading QuickView preferences values"},
  };
  for (const cut_case& c : cases) {
    SCOPED_TRACE(c.keep);
    write_file(dir / "cut.set", joined(std::vector<std::string>(l.begin(), l.begin() + c.keep)));
    int error = 0;
    std::string message;
    open_pref_file(dir / "cut.set", error, message);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, c.message);
  }
  // A letter in a number stops that group; the groups before it stay stored.
  std::vector<std::string> bad = l;
  bad[13] = "       255         0         1       255         2         5  T";
  bad[20] = "      12x4         0         1       255         2         5  T";
  // The reverse of the default "  F  T". The values 1 and 0 checked below therefore show that this
  // group was stored although a later one failed.
  bad[3] = "  T  F";
  write_file(dir / "bad.set", joined(bad));
  int error = 0;
  std::string message;
  open_pref_file(dir / "bad.set", error, message);
  EXPECT_EQ(message, "Error reading setting of profiles data");
  EXPECT_EQ(g.always_save_context, 1);
  EXPECT_EQ(g.use_internal_editor, 0);
  open_pref_file(dir / "none.set", error, message);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "Unable to read setting file");
}

TEST_F(settings, local_writes_into_the_current_folder_global_into_the_suite) {
  const std::string suite = dir / "suite";
  fs::create_directories(suite);
  // With a suite directory set, the two words must lead to different folders. The local file is
  // written first, so the check that the suite folder is still empty means something.
  g.suite_directory = suite;
  int error = 1;
  std::string message;
  save_pref_file(error, message, "local");
  EXPECT_EQ(error, 0);
  EXPECT_TRUE(fs::exists(dir / "qelvo040.set"));
  EXPECT_FALSE(fs::exists(suite + "/qelvo040.set"));
  save_pref_file(error, message, "global");
  EXPECT_TRUE(fs::exists(suite + "/qelvo040.set"));
  EXPECT_EQ(read_file(suite + "/qelvo040.set"), pref_file_text());
  // Without a suite directory: where the program started.
  g.suite_directory.clear();
  g.start_directory = dir / "start";
  fs::create_directories(dir / "start");
  save_pref_file(error, message, "global");
  EXPECT_TRUE(fs::exists(dir / "start/qelvo040.set"));
  // The folder is not created for the file; the save reports an error instead.
  g.start_directory = dir / "no/such/folder";
  save_pref_file(error, message, "global");
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "Unable to write setting file");
}

class recent : public settings {};

TEST_F(recent, a_new_file_goes_first_and_a_listed_one_changes_place_with_the_first) {
  struct add_case {
    const char* what;
    const char* name;
    std::vector<std::string> want;
  };
  // A new name moves the others down and E drops out. A listed name changes places with the first:
  // for D the list becomes D, B, C, A, E. Moving it to the front would have given D, A, B, C, E.
  const add_case cases[] = {
      {"new", "F", {"F", "A", "B", "C", "D"}},
      {"listed fourth", "D", {"D", "B", "C", "A", "E"}},
      {"listed first", "A", {"A", "B", "C", "D", "E"}},
      {"listed last", "E", {"E", "B", "C", "D", "A"}},
  };
  for (const add_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The list is set again for each row because the call before has changed it.
    g.recent_files = {"A", "B", "C", "D", "E"};
    menulistfileadd(c.name);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(g.recent_files[k], c.want[k]) << k;
  }
}

TEST_F(recent, the_list_file_fills_the_menu_and_is_written_back) {
  kit::model::script s;
  open_window();
  g.start_directory = dir.path();
  // Only two of the five places are filled, so the menu must show the other three as empty and
  // disabled.
  write_file(dir / "vexmira.mlf", "/data/a.dat\n/data/b.prf\n");
  load_menulistfile();
  menulistfileupdate();
  EXPECT_EQ(gui::command(40038).label, "1. /data/a.dat");
  EXPECT_TRUE(gui::command(40038).enabled);
  EXPECT_EQ(gui::command(40067).label, "2. /data/b.prf");
  // The command numbers of the entries are not consecutive (40038, then 40067), so the rest are
  // looked up in recent_items. Index 2 is the entry labelled 3.
  for (int k : {2, 3, 4}) {
    EXPECT_EQ(gui::command(recent_items[k]).label, std::to_string(k + 1) + ". <Empty>");
    EXPECT_FALSE(gui::command(recent_items[k]).enabled);
  }
  // A new name goes to the front and moves the two others down. The saved file still has five
  // lines, with "-" for a place that is empty.
  menulistfileadd("/data/c.buf");
  save_menulistfile();
  EXPECT_EQ(read_lines(dir / "vexmira.mlf"),
            (std::vector<std::string>{"/data/c.buf", "/data/a.dat", "/data/b.prf", "-", "-"}));
  // A missing list leaves the entries as they are.
  fs::remove(dir / "vexmira.mlf");
  load_menulistfile();
  EXPECT_EQ(g.recent_files[0], "/data/c.buf");
}

TEST_F(recent, a_listed_file_reopens_by_its_extension_in_any_case) {
  kit::model::script s;
  open_window();
  struct open_case {
    const char* name;
    const char* box;
    bool format_dialog;  // a data or list file: dialog 104 first
  };
  // None of the files exists: each reader's own refusal shows which one was reached.
  const open_case cases[] = {
      {"/d/a.dat", "ERROR Opening file: a.dat\r The file /d/a.dat doesn't exist", true},
      {"/d/a.Dat", "ERROR Opening file: a.Dat\r The file /d/a.Dat doesn't exist", true},
      {"/d/a.uxd", "ERROR Opening file: a.uxd\r The file /d/a.uxd doesn't exist", true},
      {"/d/a.XRDML", "ERROR Opening file: a.XRDML\r The file /d/a.XRDML doesn't exist", true},
      {"/d/a.PRF", "ERROR 00: File not found", false},
      {"/d/a.buf", "File not exist...", false},
      {"/d/a.xyz", "Unknown file extension", false},
      {"/d/noext", "Bad name: without extension", false},
      {"  ", "Bad name: len_trim=0", false},
  };
  for (const open_case& c : cases) {
    // All answers are queued before the first file is opened, in the order of the table, because
    // each call below uses up its own. Data files need the format dialog accepted before their
    // reader can refuse.
    if (c.format_dialog) s.button(104, 1);
    // The box for the missing .buf file is answered with button 2, the others with button 1.
    s.answer(std::string(c.box) == "File not exist..." ? 2 : 1, c.box);
  }
  for (const open_case& c : cases) menuitemfileopen(c.name);
  // One box for each name. The format dialogs are not counted among them, so a second message from
  // any reader would show here.
  ASSERT_EQ(s.boxes().size(), std::size(cases));
  // The full text is compared, which also shows that the name keeps its letters as given, as in
  // a.Dat, though the extension is matched in any case. A name of blanks is reported as having
  // length 0.
  for (std::size_t k = 0; k < std::size(cases); ++k) EXPECT_EQ(s.boxes()[k].request.text, cases[k].box) << k;
  EXPECT_TRUE(s.done());
}

}  // namespace
