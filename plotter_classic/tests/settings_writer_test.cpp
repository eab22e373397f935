// The settings writer: the question, the .bak copy, the lines it writes, a
// file read, written and read again, a file that cannot be written; and the
// chooser of another settings file.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>

#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace fs = std::filesystem;
using vexmira::vexmira_params;
using vexmira_test::lines_of;
using vexmira_test::put;
using vexmira_test::read_all;

namespace {
// Packs a colour with red in the lowest byte, then green, then blue, so the arguments stand in the
// order of the RGB(r,g,b) text in the file. For example rgb(13, 14, 15) is 13 + 3584 + 983040 =
// 986637.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Every section with values other than its defaults.
const char* const every_section = R"([MAIN WINDOW POSITION AND SIZE]
      0.200  0.150  0.700  0.600
[LOG FILE]
  N
[HELP FILES]
  Y  myhelp
[SIGMA ARRAYS]
     Y
[SHIFT AND OFFSET]
shift_x =      0.25000
shift_y =      1.50000
offset_x =    -2.00000
offset_y =     3.00000
[PEAK SEARCH DETECTION THRESHOLDS]
       0.030  2.500
[BACKGROUND THRESHOLD]
       0.070
[RUN PROGRAMS]
 Quorvel = /opt/q/wquorvex    ! Quorvel program  !  Windows version
 ZQP_CONSOLE = /opt/q/quorvex  ! console program  !  DOS version
 Edit = kwrite ! editor !  Windows version
 PENDRASK = /opt/suite/pendrask ! editor of control files ! Windows version
 MYTOOL = /usr/bin/tool  ! my tool  !  DOS version

[SYSTEM APPLICATIONS]
Browser = firefox
PostScriptViewer = gv
PDFreader = okular
BMPviewer = eog
HGLviewer =
CIFviewer = vesta
[WEB SITES]
suite = https://example.org ! home page
[AFTER QUORVEL RUN]
  no_plot_prf  edit_new  draw_zvt
[EDIT FILES]
!  extension    type
     *.abc         ! ABC files
     *.def         ! DEF files
     *.ghi         ! GHI files
     *.jkl         ! JKL files
[PATTERNS PLOT OPTIONS]
! n     color             marker    size    style    pen_width
  1 RGB(  1,  2,  3)      5        2.5      2          3
  2 RGB(  4,  5,  6)      6        1.0      1          1
  3 RGB(  7,  8,  9)      7        0.5      0          2
  4 RGB( 10, 11, 12)      8        1.5      1          1
  5 RGB( 13, 14, 15)      9        3.0      2          2
  6 RGB( 16, 17, 18)      3        1.5      1          1
[PRF PLOT OPTIONS]
! n     color             marker    size    style   pen_width
  1 RGB(200,  0,  0)      4        1.5      0          2
  2 RGB(  0,  0,  0)      1        0.0      1          1
  3 RGB(  0,  0,200)      1        0.0      1          3
  4 RGB(  0,100,  0)      8        2.5      0          1
write_Y_negative_graduations=0
write_PRF_filename=1
[OSZ PLOT OPTIONS]
! n     color             marker    size    style   pen_width
  1 RGB(255,  0,  1)      4        1.5      0          1
  2 RGB(  0,  0,  2)      1        0.0      1          1
  3 RGB(  0,  0,255)      1        0.0      1          1
  4 RGB(  0,  0,  4)      1        0.0      1          1
  5 RGB(  0,128,  5)      7        2.0      0          2
[GRID]
   1  0
[GRADUATIONS]
   0  6  3  4
[TEXT COLORS]
  main title:      RGB( 10, 20, 30)
  X legend:        RGB( 40, 50, 60)
  Y legend:        RGB( 70, 80, 90)
  X graduations:   RGB(  1,  1,  1)
  Y graduations:   RGB(  2,  2,  2)
  indices:         RGB(255,  0,  0)
[LEGENDS POSITIONS AND ROTATION]
   X legend:      0.500  0.900   0.0
   Y legend:      0.040  0.500  90.0
 main title:     -1.000  0.060   0.0
files names:      0.650  0.200   0.0
[FRAME WIDTH (0.2-0.8)]
  0.60
[FRAME FEATURES]
    2    2    2    1    1    5    5    2    2
[MY WAVELENGTHS (A)]
   0.70932  0.71361  0.50000  0.00000
[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]
! HG**2= U.tan**2(theta) + V.tan(theta) + W
! HL   = X.tan(theta) + Y/cos(theta) + Z
   0.0100 -0.0200  0.0300  0.0000  0.0400  0.0000
[MY IRF FILE (IRESO  IRF file name)]
  4     my.irf
[DETERMINATION OF INTRINSIC PROFILE COMPONENTS]
 Y
[DATA FILES EXTENSIONS]
! format_number   extension                            type
    9   *.UXD;*.RAW                                 ! Bruker UXD
[MY DEFAULT FORMAT (1-15)]
  9  57  103
[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]
    1  102   57
[BACKGROUND SCREEN]
  background screen color: RGB(200,200,200)
  background text color:   RGB(  0,  0,100)
  background plot color:   RGB(250,250,250)
  plot frame color:        RGB( 10, 10, 10)
[EXCLUDED REGION COLOR]
 RGB( 50, 60, 70)
)";

// Each test works in its own folder on the global vexmira_params, so SetUp has to put back
// whatever an earlier test may have changed there. Message boxes are answered from a script queued
// before the call that raises them.
class settings_writer : public vexmira_test::folder_fixture {
 protected:
  // Answers are queued with a text expected in the box. done() then tells whether the queue was
  // used up, so a box that never came up fails the test too.
  kit::model::script s;
  // The base class goes first because dir is used below. The three limits are set before
  // allocate_arrays and init_param run, and TheLinesAsLaidOut expects the same 6, 20 and 5 in the
  // written dimensions section.
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    vx::forget_log_clearing();
    auto& p = vexmira_params;
    p.Max_Patterns = 6;
    p.Max_Points = 20;
    p.Max_Refl = 5;
    vx::allocate_arrays();
    vx::init_param();
    p.settings_file = (dir / "vexmira.set").string();
  }
  // Read as at start-up: the settings, then their plot attributes working.
  void read_settings() {
    // Both steps belong together: the tests compare colours and plot attributes after this helper,
    // not after the bare reading.
    vx::read_vexmira_set(0);
    vx::definition_couleurs();
  }
  // Answers the question and the confirmation, in that order, and returns the text of the file now
  // on disk. The check on done() does not abort, so the text is still returned and compared when
  // the boxes differ from the script.
  std::string save() {
    s.answer(1, "Do you want to save settings ?").answer(1, "has been saved in");
    vx::save_vexmira_setup();
    EXPECT_TRUE(s.done());
    return read_all(vexmira_params.settings_file.trimmed());
  }
};

TEST_F(settings_writer, NoWritesNothing) {
  put(dir / "vexmira.set", "[LOG FILE]\n  Y\n");
  // One answer is queued here against two in save(): after a No there is no confirmation box to
  // answer.
  s.answer(2, "Do you want to save settings ?");
  vx::save_vexmira_setup();
  EXPECT_TRUE(s.done());
  EXPECT_EQ(read_all(dir / "vexmira.set"), "[LOG FILE]\n  Y\n");
  EXPECT_FALSE(fs::exists(dir / "vexmira.bak"));
}

TEST_F(settings_writer, TheOldFileIsKeptAsBakAndTheFolderNamed) {
  put(dir / "vexmira.set", "[LOG FILE]\n  Y\n");
  read_settings();
  const std::string first = save();
  EXPECT_EQ(read_all(dir / "vexmira.bak"), "[LOG FILE]\n  Y\n");
  EXPECT_EQ(vexmira_params.message_text.trimmed(), "Vexmira.set file has been saved in " + dir.string() + "/ folder.");
  // A second save keeps the first one's file.
  vexmira_params.x_grid = 1;
  const std::string second = save();
  // The copy goes back one save, not to the very first file: after the first save it holds the
  // hand-written text, after the second the output of the first. The changed grid makes the two
  // outputs differ, so the copy cannot be mistaken for the new file.
  EXPECT_EQ(read_all(dir / "vexmira.bak"), first);
  EXPECT_NE(second, first);
  // Another name: its last four characters replaced, an empty folder named.
  vexmira_params.settings_file = (dir / "my.settings").string();
  put(dir / "my.settings", "old\n");
  save();
  // The cut counts characters and does not look for the dot: "my.settings" without "ings" is
  // "my.sett", which gives "my.sett.bak". With "vexmira.set" the same cut happens to remove
  // exactly ".set".
  EXPECT_EQ(read_all(dir / "my.sett.bak"), "old\n");
  EXPECT_EQ(vexmira_params.message_text.trimmed(), "Vexmira.set file has been saved in  folder.");
}

// The input holds a single section, so nearly everything compared here is a default value in its
// written layout. A changed default or a changed column width fails this test.
TEST_F(settings_writer, TheLinesAsLaidOut) {
  auto& p = vexmira_params;
  put(dir / "vexmira.set", "[LOG FILE]\n  N\n");
  read_settings();
  // X is automatic and Y is not, so the two halves of the graduations line take different paths: X
  // is written as 0 in place of a count, Y as its count 6.
  p.auto_x_graduations = 1;
  p.auto_y_graduations = 0;
  p.nb_major_y_intervals = 6;
  const auto l = lines_of(save());
  // The banner, the first sections and their blank lines.
  const std::vector<std::string> head = {
      "***********************************************",
      "*                                             *",
      "*       V e x m i r a   s e t t i n g s       *",
      "*                                             *",
      "***********************************************",
      "",
      "[MAIN WINDOW POSITION AND SIZE]",
      "      0.100  0.100  0.800  0.800",
      "",
      "[LOG FILE]",
      "  N",
      "[HELP FILES]",
      "  N  winhlp32",
      "",
      "[DIMENSIONS OF ARRAYS]",
      " Max_Patterns =     6    ! max. number of patterns",
      " Max_Points   =    20    ! max. number of data points",
      " Max_Refl     =     5    ! max. number of Bragg reflexions",
      "",
      "[SIGMA ARRAYS]",
      "     N",
      "",
      "[SHIFT AND OFFSET]",
      "shift_x =      0.00000",
  };
  // Stops the test when the file is too short, since the loop below indexes l by the length of
  // head.
  ASSERT_GE(l.size(), head.size());
  for (std::size_t i = 0; i < head.size(); ++i) EXPECT_EQ(l[i], head[i]) << "line " << i + 1;
  // Gives the line following the first exact match of a title. The bound i + 1 < l.size() keeps
  // l[i + 1] inside the vector, also when it is empty. A title that is not found comes back inside
  // the text, so the failed comparison names it.
  auto after = [&](const std::string& title) {
    for (std::size_t i = 0; i + 1 < l.size(); ++i)
      if (l[i] == title) return l[i + 1];
    return std::string("no title ") + title;
  };
  // Automatic X, six major Y intervals, the minor intervals after them.
  EXPECT_EQ(after("[GRADUATIONS]"), "   0  6  5  5");
  EXPECT_EQ(after("[GRID]"), "   0  0");
  EXPECT_EQ(after("[FRAME FEATURES]"), "    3    3    3    1    1    4    4    3    3");
  EXPECT_EQ(after("[MY WAVELENGTHS (A)]"), "    1.54060  1.54433  0.50000  0.00000");
  EXPECT_EQ(after("[EXCLUDED REGION COLOR]"), " RGB(192,192,192)");
  EXPECT_EQ(after("[TEXT COLORS]"), "  main title:      RGB(  0,  0,  0)");
  EXPECT_EQ(after("[MY DEFAULT FORMAT (1-15)]"), "   1   56  101");
  EXPECT_EQ(after("[PATTERNS PLOT OPTIONS]"), "! n     color             marker    size    style    pen_width");
  // The column heading itself serves as the title here, which leads to the first row beneath it.
  // The first match wins, so this is the row of pattern 1.
  EXPECT_EQ(after("! n     color             marker    size    style    pen_width"),
            "  1 RGB(  0,  0,255)        4       1.5       1           1");
  // The same text as the line after the excluded region title: that section ends the file, with no
  // blank line behind it.
  EXPECT_EQ(l.back(), " RGB(192,192,192)");
  // No resolution parameters: the section holds its comment lines only.
  EXPECT_EQ(after("! HL   = X.tan(theta) + Y/cos(theta) + Z"), "");
}

// The format dialogs remember a position in their group; the file holds the
// format numbers, which the reader takes back.
TEST_F(settings_writer, TheFormatDialogsPositionsAreWrittenAsFormatNumbers) {
  auto& p = vexmira_params;
  put(dir / "vexmira.set", "[LOG FILE]\n  N\n");
  read_settings();
  // The first format is written as it stands, while the other two start as positions inside their
  // groups and are turned into file numbers.
  p.default_format = 13;
  p.default_raw_format = 4;
  p.default_rietveld_format = 6;
  const std::vector<std::string> l = vexmira_test::lines_of(save());
  const auto at = std::find(l.begin(), l.end(), "[MY DEFAULT FORMAT (1-15)]");
  ASSERT_TRUE(at != l.end() && at + 1 != l.end());
  // Position 4 of the raw group becomes 50 + 4 = 54, and position 6 of the Rietveld group becomes
  // 99 + 6 = 105. The offsets differ, so the two cannot share one conversion.
  EXPECT_EQ(at[1], "  13   54  105");
  read_settings();
  // After a reading the fields hold the file's numbers, not the positions set above. The writer
  // therefore meets both forms in the same field.
  EXPECT_EQ(p.default_raw_format, 54);
  EXPECT_EQ(p.default_rietveld_format, 105);
  // The first positions of the groups too.
  p.default_raw_format = 1;
  p.default_rietveld_format = 2;
  const std::vector<std::string> m = vexmira_test::lines_of(save());
  const auto at2 = std::find(m.begin(), m.end(), "[MY DEFAULT FORMAT (1-15)]");
  ASSERT_TRUE(at2 != m.end() && at2 + 1 != m.end());
  // The lowest values of both groups: 50 + 1 = 51 and 99 + 2 = 101. The 13 comes from the file
  // read back in between.
  EXPECT_EQ(at2[1], "  13   51  101");
}

// The first output is not compared with the input, whose layout differs, for instance by having no
// banner. The two outputs must be equal, which shows that the reader takes back what the writer
// lays out. The field checks after that catch a value which both of them would drop alike.
TEST_F(settings_writer, ReadWrittenAndReadAgainHoldsEverySection) {
  auto& p = vexmira_params;
  put(dir / "vexmira.set", every_section);
  read_settings();
  const std::string written = save();
  read_settings();
  const std::string again = save();
  EXPECT_EQ(again, written);
  // What the reader took from the file is there after the second reading.
  EXPECT_FLOAT_EQ(p.main_window_x, 0.2f);
  EXPECT_EQ(p.help_files_on, 1);
  EXPECT_EQ(p.help_program.trimmed(), "myhelp");
  EXPECT_EQ(p.sigma_arrays_on, 1);
  EXPECT_FLOAT_EQ(p.offset_x, -2.0f);
  EXPECT_FLOAT_EQ(p.background_threshold, 0.07f);
  EXPECT_EQ(p.quorvel_program.trimmed(), "/opt/q/wquorvex");
  EXPECT_EQ(p.zqp_console_program.trimmed(), "/opt/q/quorvex");
  EXPECT_EQ(p.pendrask_program.trimmed(), "/opt/suite/pendrask");
  EXPECT_EQ(p.editor_program.trimmed(), "kwrite");
  ASSERT_EQ(p.nb_user_progr, 1);
  EXPECT_EQ(p.user_progr_name(1).trimmed(), "MYTOOL");
  EXPECT_EQ(p.user_progr_help(1).trimmed(), "my tool");
  // The version texts of user programs start behind the first ten entries, so user program 1 is
  // found at index 11.
  EXPECT_EQ(p.version(11).trimmed(), "DOS version");
  EXPECT_EQ(p.cif_viewer.trimmed(), "vesta");
  EXPECT_EQ(p.nb_web_sites, 1);
  EXPECT_EQ(p.web_site_comment(1).trimmed(), "home page");
  EXPECT_EQ(p.plot_prf_after_run, 0);
  EXPECT_EQ(p.edit_new_after_run, 1);
  EXPECT_EQ(p.draw_zvt_after_run, 1);
  EXPECT_EQ(p.user_file_type(2).trimmed(), "DEF files");
  // Every plot line, also of the slots without a pattern.
  EXPECT_EQ(p.pattern_features_in_setting_file(5), (vx::plot_features{rgb(13, 14, 15), 9, 3.0f, 2, 2}));
  EXPECT_EQ(p.set_PRF_pattern(3), (vx::plot_features{rgb(0, 0, 200), 1, 0, 1, 3}));
  EXPECT_EQ(p.set_OSZ_pattern(5), (vx::plot_features{rgb(0, 128, 5), 7, 2.0f, 0, 2}));
  EXPECT_EQ(p.write_Y_negative_graduations, 0);
  EXPECT_EQ(p.write_PRF_filename, 1);
  EXPECT_EQ(p.x_grid, 1);
  EXPECT_EQ(p.nb_major_y_intervals, 6);
  // The file line is "0  6  3  4". Its leading 0 is read as automatic X graduations, the 6 as the
  // major Y intervals, and 3 and 4 as the minor intervals of X and Y.
  EXPECT_EQ(p.auto_x_graduations, 1);
  EXPECT_EQ(p.nb_minor_x_intervals, 3);
  EXPECT_EQ(p.nb_minor_y_intervals, 4);
  EXPECT_EQ(p.hkl_colour, rgb(255, 0, 0));
  EXPECT_FLOAT_EQ(p.file_names_x, 0.65f);
  EXPECT_FLOAT_EQ(p.set_frame_width, 0.6f);
  EXPECT_EQ(p.major_x_tic_length, 5);
  EXPECT_FLOAT_EQ(p.lambda1, 0.70932f);
  EXPECT_FLOAT_EQ(p.y_inst, 0.04f);
  EXPECT_EQ(p.ireso, 4);
  EXPECT_EQ(p.irf_file.trimmed(), "my.irf");
  EXPECT_EQ(p.intrinsic_profile, 1);
  // The index is the format number at the start of the file's line, 9, not the position of the
  // line in its section.
  EXPECT_EQ(p.vexmira_data_file(9).type.trimmed(), "Bruker UXD");
  EXPECT_EQ(p.vexmira_data_file(9).filter.trimmed(), "*.UXD;*.RAW");
  EXPECT_EQ(p.default_format, 9);
  // The numbers 57 and 103 come through two saves unchanged, so the writer adds its offset to
  // group positions but not to values already in file form.
  EXPECT_EQ(p.default_raw_format, 57);
  EXPECT_EQ(p.default_rietveld_format, 103);
  EXPECT_EQ(p.prf_command_line_format, 102);
  EXPECT_EQ(p.uxd_command_line_format, 57);
  EXPECT_EQ(p.plot_frame_color, rgb(10, 10, 10));
  EXPECT_EQ(p.excluded_region_colour, rgb(50, 60, 70));
}

// Values wider than their fields (a million points, negative shifts and
// wavelengths, angles of -180) are written so that the next start reads the
// values the program held, not asterisks and the defaults.
TEST_F(settings_writer, ExtremeValuesReadBackAsTheyWereHeld) {
  auto& p = vexmira_params;
  // Pairs a pointer to member with its value, so that one table drives the setting, the wiping and
  // the checking. A field added to the table is covered by all three.
  struct real_row {
    const char* name;
    float vx::params::*member;
    float value;
  };
  const real_row reals[] = {
      {"shift_x", &vx::params::shift_x, -123456.5f},     {"shift_y", &vx::params::shift_y, 9999999.0f},
      {"offset_x", &vx::params::offset_x, -180.0f},      {"offset_y", &vx::params::offset_y, 1.0e7f},
      {"peak_threshold", &vx::params::peak_threshold, 100.5f},
      {"shoulder_threshold", &vx::params::shoulder_threshold, -180.0f},
      {"background_threshold", &vx::params::background_threshold, 1234.5f},
      {"lambda1", &vx::params::lambda1, -1234.5f},        {"u_inst", &vx::params::u_inst, -180.0f},
      {"v_inst", &vx::params::v_inst, 12345.0f},
  };
  struct int_row {
    const char* name;
    int vx::params::*member;
    int value;
  };
  const int_row ints[] = {
      {"Max_Patterns", &vx::params::Max_Patterns, 99999},
      {"Max_Points", &vx::params::Max_Points, 1000000},
      {"Max_Refl", &vx::params::Max_Refl, 2147483647},
  };
  put(dir / "vexmira.set", "[LOG FILE]\n  N\n");
  read_settings();
  p.resolution_given = 1;  // the resolution line is written
  for (const real_row& r : reals) p.*r.member = r.value;
  for (const int_row& r : ints) p.*r.member = r.value;
  const std::string written = save();
  // Wipes the values in memory, so that the comparison below cannot pass on what was left from
  // before the save.
  for (const real_row& r : reals) p.*r.member = 0.0f;
  for (const int_row& r : ints) p.*r.member = 1;
  read_settings();
  vx::get_dimensions_arrays();
  // Compared exactly, not within a tolerance: each value in the table is representable in a float,
  // so a digit lost in writing shows up.
  for (const real_row& r : reals) EXPECT_EQ(p.*r.member, r.value) << r.name << "\n" << written;
  for (const int_row& r : ints) EXPECT_EQ(p.*r.member, r.value) << r.name << "\n" << written;
  EXPECT_NE(written.find("\n Max_Points   =  1000000    ! max. number of data points\n"), std::string::npos) << written;
  // Saved again, the file is the same.
  EXPECT_EQ(save(), written);
  // The limits now hold huge numbers while the arrays were allocated for 6, 20 and 5, so they must
  // match again before other code relies on them. The checks above are EXPECT, not ASSERT, so a
  // mismatch does not skip this step.
  p.Max_Patterns = 6;  // the fixture's arrays
  p.Max_Points = 20;
  p.Max_Refl = 5;
}

TEST_F(settings_writer, AFileThatCannotBeWrittenIsReportedNotSaved) {
  auto& p = vexmira_params;
  read_settings();
  // The parent folder does not exist, so the file cannot be created.
  p.settings_file = (dir / "missing" / "vexmira.set").string();
  s.answer(1, "Do you want to save settings ?").answer(1, "cannot be written");
  vx::save_vexmira_setup();
  EXPECT_TRUE(s.done());
  // A failure must not be followed by the success message, so each box shown is searched for it.
  for (const auto& b : s.boxes()) EXPECT_EQ(b.request.text.find("has been saved"), std::string::npos);
  // A folder in the way of the file: the old file (here none) stays.
  p.settings_file = (dir / "taken").string();
  fs::create_directories(dir / "taken");
  s.answer(1, "Do you want to save settings ?").answer(1, "cannot be written");
  vx::save_vexmira_setup();
  // The folder must still be there under its own name, neither moved aside as if it were an old
  // settings file nor replaced.
  EXPECT_TRUE(fs::is_directory(dir / "taken"));
}

TEST_F(settings_writer, AnotherSettingsFileChosenOrNot) {
  auto& p = vexmira_params;
  put(dir / "inst" / "vexmira.set", "[LOG FILE]\n  N\n");
  vexmira_test::main_window_on_model((dir / "inst" / "vexmira.set").string(), (dir / "inst" / "vexmira.log").string());
  // A count set by hand stands in for loaded data: it must stay 2 after the cancelled choice and
  // drop to 0 once a file is taken.
  p.nb_patterns = 2;
  // Cancelled: nothing changes, the data stay.
  s.cancel();
  vx::open_settings_file();
  EXPECT_EQ(p.settings_file.trimmed(), (dir / "inst" / "vexmira.set").string());
  EXPECT_EQ(p.nb_patterns, 2);
  // A file of no known section: every default, the patterns discarded.
  put(dir / "other.set", "nothing here\n");
  s.pick_file((dir / "other.set").string());
  vx::open_settings_file();
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.settings_file.trimmed(), (dir / "other.set").string());
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_FLOAT_EQ(p.peak_threshold, 0.02f);
  // back() on an empty list would be undefined, so the test stops here if no chooser was opened.
  ASSERT_FALSE(s.choosers().empty());
  EXPECT_EQ(s.choosers().back().request.title, "Select a Vexmira setting file:");
}

}  // namespace

namespace {
// Command files: the fits called with the range and plot window of their own
// pattern, names kept as typed, a fit before any FILE refused, no window.
class command_files : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  // The base class provides the folder for the files below. Data.Dat has mixed case because
  // RefusedLines asks for it in capitals, and one.dat has a single point because a peak fit must
  // refuse it.
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    auto& p = vexmira_params;
    vexmira_test::small_store(6, 50, 1);
    p.command_line_loading = p.command_file_mode = 1;
    put(dir / "Data.Dat", "10 1\n10.5 2\n11 3\n");
    put(dir / "more.dat", "20 5\n20.25 7\n20.5 9\n20.75 11\n");
    put(dir / "one.dat", "30 4\n");
  }
};

TEST_F(command_files, FitsTakeTheRangeOfTheirPattern) {
  // Peaks the single-peak fit can take, each file on its own range: a fit
  // that took another pattern's range would not meet the one-point file's
  // refusal, which ends the run's fits.
  auto peak = [](float from, float step, float centre) {
    std::string t;
    // Forty-one points put the centre at index 20: from 10 in steps of 0.025 the curve ends at 11
    // with its top at 10.5. The peak rises 1000 above a background of 10, with a sigma of four
    // steps, here 0.1.
    for (int i = 0; i < 41; ++i) {
      const float x = from + step * static_cast<float>(i);
      t += vexmira_test::fmt("%g %g\n", x, 10 + 1000 * std::exp(-0.5 * std::pow((x - centre) / (4 * step), 2)));
    }
    return t;
  };
  // Replaces the three-point file from SetUp, while one.dat stays as it was. The x ranges 10 to
  // 11, 20 to 20.8 and 30 do not overlap, so a range taken from the wrong pattern holds none of
  // the file's points.
  put(dir / "Data.Dat", peak(10, 0.025f, 10.5f));
  put(dir / "more.dat", peak(20, 0.02f, 20.4f));
  // The lines also vary what the reader has to accept: a command in lower case, and the pattern
  // number before or after the file name.
  put(dir / "run.cmd",
      "FILE Data.Dat 1\nfit_single_peak\nFIT_SINGLE_DOUBLET_CU\nFILE 1 more.dat\nFIT_SINGLE_DOUBLET_MO\n"
      "FIT_SINGLE_DOUBLET_CO\nFIT_SINGLE_OTHER\nFILE one.dat 1\nFIT_SINGLE_PEAK\n");
  // A single answer for the whole run: the earlier fits must pass without a box, and the last one,
  // on one.dat, is refused.
  s.answer(1, "The plot window must frame a peak");
  vx::run_command_file("run.cmd");
  EXPECT_TRUE(s.done());
  EXPECT_FLOAT_EQ(vexmira_params.plot_x_min, 30);   // the last file's own window
  EXPECT_FALSE(kit::rw::window_exists(0));
}

TEST_F(command_files, RefusedLines) {
  struct row {
    const char* what;
    const char* text;
    const char* box;
  };
  const row rows[] = {
      {"a fit before any FILE", "FIT_SINGLE_PEAK\nFILE Data.Dat 1\nFIT_SINGLE_PEAK\n",
       "! FIT_SINGLE_PEAK in run.cmd: no pattern has been read by a FILE line before it !"},
      {"a name in another case", "FILE DATA.DAT 1\nFIT_SINGLE_PEAK\n",
       " ==> DATA.DAT does not exist in the current directory"},
      {"a file that does not read", "FILE bad.dat 1\nFIT_SINGLE_PEAK\n", "Error reading X and Y data"},
  };
  put(dir / "bad.dat", "x y\n");
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Clears the patterns left by the row before. The first row does read Data.Dat, and with that
    // pattern still counted the fit in the third row would not be refused.
    vexmira_params.nb_patterns = vexmira_params.nb_patterns_shown = 0;
    put(dir / "run.cmd", r.text);
    s.answer(1, r.box);
    // An unreadable file does not end the run, so the fit after it is reached and refused with a
    // second box. A missing file gives one box, with none for the fit that follows. The
    // std::string makes this a comparison of text, not of pointers.
    if (std::string(r.what) == "a file that does not read")
      s.answer(1, "! FIT_SINGLE_PEAK in run.cmd: no pattern has been read by a FILE line before it !");
    vx::run_command_file("run.cmd");
    EXPECT_TRUE(s.done());
  }
}
}  // namespace
