// The settings reader on small settings files: each section's rules and
// defaults, the program lists, the fonts and legends, vexmira.dir.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {
// Packs a colour with red in the lowest byte, as the settings store it: rgb(255, 0, 0) is 255 and
// rgb(0, 128, 0) is 32768.
constexpr int rgb(int r, int g, int b) { return r + 256 * g + 65536 * b; }

// Gives each test a small store of 6 patterns and 20 points, an installation folder "inst" inside
// the temporary folder, and a settings file path that read() fills. Tests that need no settings
// file work on the global parameters directly.
class settings : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    kit::rw::reset();
    // Whether the log was already cleared is remembered between readings, as the first test shows,
    // so it is reset here to let each test start like a new run.
    vx::forget_log_clearing();
    auto& p = vexmira_params;
    p.Max_Patterns = 6;
    p.Max_Points = 20;
    p.Max_Refl = 5;
    // The limits above must be set first, because the arrays take their sizes from them.
    vx::allocate_arrays();
    vx::init_param();
    // The log file and vexmira.dir are looked for in this folder. The paths are set after
    // init_param, so nothing that call stores can replace them.
    p.vexmira_directory = (dir / "inst").string();
    std::filesystem::create_directories(dir / "inst");
    p.settings_file = (dir / "vexmira.set").string();
  }
  // Rewrites the settings file and reads it into the one global parameter object. The reference
  // returned is therefore the same each time: a later read changes what an earlier p shows, and a
  // value that a reading does not reset carries over to the next one. With show_messages at 0, a
  // wrong IRF file is not reported in a box.
  vx::params& read(const std::string& text, int show_messages = 0) {
    put(dir / "vexmira.set", text);
    vx::read_vexmira_set(show_messages);
    return vexmira_params;
  }
};
}  // namespace

TEST_F(settings, OnlyTheLogSectionGivesEveryDefault) {
  // A log left by an earlier run: the first reading must delete it, and the exists check below
  // proves that it did.
  put(dir / "inst/vexmira.log", "an earlier run\n");
  auto& p = read("[LOG FILE]\n  Y\n");
  EXPECT_EQ(p.log_file_on, 1);
  EXPECT_EQ(p.log_file.trimmed(), (dir / "inst/vexmira.log").string());
  EXPECT_FALSE(std::filesystem::exists(dir / "inst/vexmira.log"));
  EXPECT_FLOAT_EQ(p.main_window_x, 0.1f);
  EXPECT_FLOAT_EQ(p.main_window_height, 0.8f);
  EXPECT_EQ(p.help_program.trimmed(), "winhlp32");
  EXPECT_FLOAT_EQ(p.peak_threshold, 0.02f);
  EXPECT_FLOAT_EQ(p.shoulder_threshold, 2.0f);
  EXPECT_FLOAT_EQ(p.background_threshold, 0.05f);
  // The values are in the order of the settings line: colour, marker, size, style, pen width.
  EXPECT_EQ(p.pattern_features_in_setting_file(1), (vx::plot_features{rgb(0, 0, 255), 4, 1.5f, 1, 1}));
  EXPECT_EQ(p.pattern_features_in_setting_file(2).colour, rgb(255, 0, 0));
  EXPECT_EQ(p.set_PRF_pattern(1), (vx::plot_features{rgb(255, 0, 0), 4, 1.5f, 0, 1}));
  EXPECT_EQ(p.set_PRF_pattern(4), (vx::plot_features{rgb(0, 128, 0), 8, 2.5f, 0, 1}));
  EXPECT_EQ(p.set_OSZ_pattern(5), (vx::plot_features{rgb(0, 128, 0), 8, 2.5f, 0, 1}));
  EXPECT_EQ(p.set_MIC_pattern(3), (vx::plot_features{rgb(0, 128, 0), 5, 2.5f, 0, 1}));
  EXPECT_EQ(p.write_Y_negative_graduations, 1);
  EXPECT_EQ(p.screen_background_colour, rgb(166, 202, 240));
  EXPECT_EQ(p.text_background_colour, rgb(0, 0, 255));
  EXPECT_EQ(p.excluded_region_colour, rgb(192, 192, 192));
  EXPECT_EQ(p.default_format, 1);
  EXPECT_EQ(p.default_raw_format, 56);
  EXPECT_EQ(p.default_rietveld_format, 101);
  EXPECT_EQ(p.prf_command_line_format, 101);
  EXPECT_EQ(p.uxd_command_line_format, 56);
  EXPECT_FLOAT_EQ(p.lambda1, 1.540598f);
  EXPECT_FLOAT_EQ(p.lambda_ratio, 0.5f);
  EXPECT_EQ(p.resolution_given, 0);
  EXPECT_FLOAT_EQ(p.set_frame_width, 0.7f);
  EXPECT_EQ(p.frame_line_thickness, 3);
  EXPECT_EQ(p.minor_y_tic_length, 3);
  EXPECT_EQ(p.auto_x_graduations, 1);
  EXPECT_EQ(p.nb_minor_x_intervals, 5);
  EXPECT_FLOAT_EQ(p.y_legend_angle, 90.0f);
  EXPECT_FLOAT_EQ(p.main_legend_x, -1.0f);
  EXPECT_EQ(p.vexmira_data_file(4).type.trimmed(), " 4. INSTRM=3: J5E (Brenvik)");
  EXPECT_EQ(p.vexmira_raw_data_file(6).type.trimmed(), "56. UXD multiscans (Socabim)");
  EXPECT_EQ(p.prof_fit_file(6).filter.trimmed(), "*.CIF");
  EXPECT_EQ(p.MIC_file(4).type.trimmed(), "204: .IPC Vexmira");
  EXPECT_EQ(p.quorvel_program.trimmed(), "wquorvex");
  EXPECT_EQ(p.editor_program.trimmed(), "notepad");
  EXPECT_EQ(p.dunsolo_program.trimmed(), "dunsolo");
  EXPECT_EQ(p.version(p.program_slot(2)).trimmed(), "DOS version");
  EXPECT_EQ(p.plot_prf_after_run, 1);
  // The parameters hold only font handles; font_data turns a handle back into the typeface, size
  // and flags to compare.
  EXPECT_EQ(kit::rw::font_data(p.main_title_font).face, "Times New Roman");
  EXPECT_EQ(kit::rw::font_data(p.main_title_font).size, 16);
  EXPECT_EQ(kit::rw::font_data(p.file_names_font).face, "Courier");
  EXPECT_FALSE(kit::rw::font_data(p.x_graduation_font).bold);
  EXPECT_EQ(kit::rw::font_data(p.hkl_font).angle, 90);
  EXPECT_EQ(kit::rw::font_data(p.symbol_font).face, "Symbol");
  EXPECT_TRUE(kit::rw::font_data(p.dialog_bold_font).bold);

  // This run's log survives the readings of a re-initialisation.
  put(dir / "inst/vexmira.log", " > Open a data file:\n");
  read("[LOG FILE]\n  Y\n");
  EXPECT_TRUE(std::filesystem::exists(dir / "inst/vexmira.log"));
}

TEST_F(settings, WithoutVexmiraTheLogIsInTheCurrentFolderNotAtTheRoot) {
  // With no folder to put in front, the log name must stay bare; a separator added to an empty
  // folder would give "/vexmira.log".
  vexmira_params.vexmira_directory = "";
  auto& p = read("[LOG FILE]\n  N\n");
  EXPECT_EQ(p.log_file.trimmed(), "vexmira.log");
}

TEST_F(settings, WithoutASettingsFileSomeFieldsKeepTheirValues) {
  auto& p = vexmira_params;
  // These three values differ from what a settings file or its defaults would give (the default
  // excluded region colour is grey, 192 in each channel), so finding them unchanged shows that the
  // reader left them alone. The window size and program names, in contrast, still get their
  // defaults.
  p.excluded_region_colour = 77;
  p.write_PRF_filename = 0;
  p.nb_user_files = 2;
  p.settings_file = (dir / "none.set").string();
  vx::read_vexmira_set(1);
  EXPECT_EQ(p.excluded_region_colour, 77);
  EXPECT_EQ(p.write_PRF_filename, 0);
  EXPECT_EQ(p.nb_user_files, 2);
  EXPECT_EQ(p.log_file_on, 0);
  EXPECT_FLOAT_EQ(p.main_window_width, 0.8f);
  EXPECT_EQ(p.quorvel_program.trimmed(), "wquorvex");
}

TEST_F(settings, SectionSearch) {
  // A comment holding the title before the real one: the section is absent.
  auto& p = read("! [LOG FILE] is below\n[LOG FILE]\n  Y\n");
  EXPECT_EQ(p.log_file_on, 0);
  // Titles match in any letter case, text after the closing bracket is ignored, and "yes" counts
  // as Y.
  read("[log file]  (the switch)\n  yes\n");
  EXPECT_EQ(p.log_file_on, 1);
  // The title words count even without brackets and behind a "#". The reading before left the
  // switch at 1, so the 0 shows that it is reset when the section is not found.
  read("# LOG FILE\n[LOG FILE]\n  Y\n");
  EXPECT_EQ(p.log_file_on, 0);
  // "[GRADUATIONS]" with its brackets: the PRF switch line is not its title.
  read("write_Y_negative_graduations=0\n[GRADUATIONS]\n  5  4\n");
  EXPECT_EQ(p.nb_major_x_intervals, 5);
  // Giving the number of intervals for an axis turns its automatic graduations off.
  EXPECT_EQ(p.auto_y_graduations, 0);
}

TEST_F(settings, MainWindowRanges) {
  struct row {
    const char* line;
    float x, y, w, h;
  };
  // A window is cut to fit the screen: at x = 0.5 a width of 0.8 becomes 1 - 0.5 = 0.5. A position
  // out of range goes back to 0.1 by itself, leaving the size as typed. A line with fewer than
  // four fields sets all four values to their defaults, and commas do not separate fields.
  const row rows[] = {
      {"     0.500  0.500  0.800  0.800", 0.5f, 0.5f, 0.5f, 0.5f},
      {"     0.200  0.100  0.500  0.600", 0.2f, 0.1f, 0.5f, 0.6f},
      {"     0.900 -0.100  0.500  0.600", 0.1f, 0.1f, 0.5f, 0.6f},
      {"     0.200  0.100  0.500", 0.1f, 0.1f, 0.8f, 0.8f},
      {"", 0.1f, 0.1f, 0.8f, 0.8f},
      {"  0.2,0.1,0.5,0.6", 0.1f, 0.1f, 0.8f, 0.8f},   // one field by blanks
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    auto& p = read(std::string("[MAIN WINDOW POSITION AND SIZE]\n") + r.line + "\n");
    EXPECT_FLOAT_EQ(p.main_window_x, r.x);
    EXPECT_FLOAT_EQ(p.main_window_y, r.y);
    EXPECT_FLOAT_EQ(p.main_window_width, r.w);
    EXPECT_FLOAT_EQ(p.main_window_height, r.h);
  }
}

TEST_F(settings, PlotLines) {
  // One text covers three lists. Patterns 1 to 3 are given, then a blank line comes before pattern
  // 5; the PRF list is complete and followed by its two switches; the OSZ list is too short.
  auto& p = read(
      "[PATTERNS PLOT OPTIONS]\n! n color marker size style pen_width\n"
      "  1 RGB(255,  0,  0)      4      1.5      1          1\n"
      "  2 255 4 1.5 1 1\n"
      "  3 RGB(  0,128,  0)      7      2.0      0          2\n"
      "\n"
      "  5 RGB(  0,  0,  0)      1      1.0      1          1\n"
      "[PRF PLOT OPTIONS]\n! header\n"
      "  1 RGB(255,  0,  0) 4 1.5 0 1\n  2 RGB(0,0,0) 1 0 1 1\n  3 RGB(0,0,255) 1 0 1 1\n"
      "  4 RGB(0,128,0) 8 2.5 0 3\n"
      "write_Y_negative_graduations=0\nwrite_PRF_filename=1\n"
      "[OSZ PLOT OPTIONS]\n! header\n  1 RGB(1,2,3) 4 1.5 0 1\n  2 RGB(0,0,0) 1 0 1 1\n");
  // A colour may be written as RGB(255, 0, 0) or as the packed number 255; both lines must store
  // the same features.
  EXPECT_EQ(p.pattern_features_in_setting_file(1), p.pattern_features_in_setting_file(2));
  EXPECT_EQ(p.pattern_features_in_setting_file(1), (vx::plot_features{255, 4, 1.5f, 1, 1}));
  EXPECT_EQ(p.pattern_features_in_setting_file(3), (vx::plot_features{rgb(0, 128, 0), 7, 2.0f, 0, 2}));
  // The blank line ends the list: 4 on from the colour table.
  EXPECT_EQ(p.pattern_features_in_setting_file(4), (vx::plot_features{rgb(255, 0, 255), 4, 1.5f, 1, 1}));
  EXPECT_EQ(p.pattern_features_in_setting_file(6).colour, rgb(0, 255, 0));
  // The default pen width is 1, so 3 can only come from the fourth PRF line.
  EXPECT_EQ(p.set_PRF_pattern(4).pen_width, 3);
  EXPECT_EQ(p.write_Y_negative_graduations, 0);
  EXPECT_EQ(p.write_PRF_filename, 1);
  // Two of five OSZ lines: all five take their defaults.
  EXPECT_EQ(p.set_OSZ_pattern(1).colour, rgb(255, 0, 0));

  // More lines than Max_Patterns: the others are not stored.
  std::string many = "[PATTERNS PLOT OPTIONS]\n! header\n";
  // Each line's colour is its own number. Nine lines meet room for six, so slot 6 must hold 6 and
  // not the colour of a later line.
  for (int i = 1; i <= 9; ++i) many += "  " + std::to_string(i) + " " + std::to_string(i) + " 1 1.0 1 1\n";
  read(many);
  EXPECT_EQ(p.pattern_features_in_setting_file(6).colour, 6);
}

// The rows run in order on the same global parameters, and some depend on that: the row with a
// .uxd format alone expects the 103 that the row before it stored. Moving or removing a row can
// therefore break another one.
TEST_F(settings, NumbersByFieldCount) {
  struct row {
    const char* name;
    const char* text;
    std::function<void(const vx::params&)> check;
  };
  // The name identifies a row in a failure message, the text is the whole settings file, and the
  // check looks only at the fields that row is about.
  const row rows[] = {
      {"two equal wavelengths", "[MY WAVELENGTHS (A)]\n  1.5406 1.5406\n",
       [](const vx::params& p) { EXPECT_FLOAT_EQ(p.lambda_ratio, 1.0f); }},
      {"two wavelengths", "[MY WAVELENGTHS (A)]\n  1.5406 1.5444\n",
       [](const vx::params& p) {
         // Two different wavelengths get the ratio 0.5, while two equal ones, as in the row above,
         // count as a single line with ratio 1.
         EXPECT_FLOAT_EQ(p.lambda2, 1.5444f);
         EXPECT_FLOAT_EQ(p.lambda_ratio, 0.5f);
       }},
      {"one wavelength", "[MY X-Rays WAVELENGTHS (A)]\n  0.7093\n",
       [](const vx::params& p) {
         // A single wavelength is copied to lambda2 with the ratio 1. The title is also found with
         // "X-Rays" in its middle.
         EXPECT_FLOAT_EQ(p.lambda2, 0.7093f);
         EXPECT_FLOAT_EQ(p.lambda_ratio, 1.0f);
       }},
      {"five wavelengths", "[MY WAVELENGTHS (A)]\n  1 2 3 4 5\n",
       [](const vx::params& p) { EXPECT_FLOAT_EQ(p.lambda1, 1.540598f); }},
      {"command-line formats in order", "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  1 101 56\n",
       [](const vx::params& p) {
         EXPECT_EQ(p.prf_command_line_format, 101);
         EXPECT_EQ(p.uxd_command_line_format, 56);
       }},
      {"command-line formats swapped", "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  3 56 102\n",
       [](const vx::params& p) {
         // The second and third numbers are told apart by value, not by place: 102 is a .prf
         // format and 56 a .uxd one, whichever comes first.
         EXPECT_EQ(p.dat_command_line_format, 3);
         EXPECT_EQ(p.prf_command_line_format, 102);
         EXPECT_EQ(p.uxd_command_line_format, 56);
       }},
      {"a .prf format alone resets .uxd", "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  2 103\n",
       [](const vx::params& p) {
         // With the .uxd number left out, that format goes back to 56 instead of keeping an
         // earlier value.
         EXPECT_EQ(p.prf_command_line_format, 103);
         EXPECT_EQ(p.uxd_command_line_format, 56);
       }},
      {"a .uxd format alone keeps .prf", "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  2 55\n",
       [](const vx::params& p) {
         // The second number, 55, is recognised as a .uxd format although it stands in the .prf
         // place.
         EXPECT_EQ(p.dat_command_line_format, 2);
         EXPECT_EQ(p.uxd_command_line_format, 55);
         EXPECT_EQ(p.prf_command_line_format, 103);   // from the row before
       }},
      {"a format out of range", "[MY COMMAND LINE DEFAULT FORMATS (.dat, .prf, .uxd)]\n  16 101 56\n",
       [](const vx::params& p) { EXPECT_EQ(p.dat_command_line_format, 1); }},
      {"default formats", "[MY DEFAULT FORMAT (1-15)]\n  12 55 103\n",
       [](const vx::params& p) {
         EXPECT_EQ(p.default_format, 12);
         EXPECT_EQ(p.default_raw_format, 55);
         EXPECT_EQ(p.default_rietveld_format, 103);
       }},
      {"a frame value of 10", "[FRAME FEATURES]\n  3  3  3  1  1  4  4  3  10\n",
       [](const vx::params& p) { EXPECT_EQ(p.minor_y_tic_length, 3); }},
      {"five frame values", "[FRAME FEATURES]\n  2  5  2  6  1\n",
       [](const vx::params& p) {
         // The short form gives the frame thickness, then the major and minor tic thickness, then
         // the major and minor tic length. The checks look at X for some of these and at Y for
         // others.
         EXPECT_EQ(p.frame_line_thickness, 2);
         EXPECT_EQ(p.major_y_tic_thickness, 5);
         EXPECT_EQ(p.minor_x_tic_thickness, 2);
         EXPECT_EQ(p.major_x_tic_length, 6);
         EXPECT_EQ(p.minor_y_tic_length, 1);
       }},
      {"frame width out of range", "[FRAME WIDTH (0.2-0.8)]\n  0.90\n",
       [](const vx::params& p) { EXPECT_FLOAT_EQ(p.set_frame_width, 0.7f); }},
      {"frame width", "[FRAME WIDTH (0.2-0.8)]\n  0.55\n",
       [](const vx::params& p) { EXPECT_FLOAT_EQ(p.set_frame_width, 0.55f); }},
      {"four resolution values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n! a\n! b\n  0.1 -0.2 0.3 0.4\n",
       [](const vx::params& p) {
         // With four numbers the last one is Z, not X, so X and Y are set to 0; this form gives
         // ireso -2. The two lines starting with "!" are skipped before the numbers.
         EXPECT_FLOAT_EQ(p.z_inst, 0.4f);
         EXPECT_FLOAT_EQ(p.x_inst, 0.0f);
         EXPECT_FLOAT_EQ(p.y_inst, 0.0f);
         EXPECT_EQ(p.ireso, -2);
         EXPECT_EQ(p.resolution_given, 1);
       }},
      {"six resolution values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n  1 2 3 4 5 6\n",
       [](const vx::params& p) {
         // With six numbers all of U, V, W, X, Y and Z are given, so the fifth is Y, and ireso
         // becomes 1.
         EXPECT_FLOAT_EQ(p.y_inst, 5.0f);
         EXPECT_EQ(p.ireso, 1);
       }},
      {"two resolution values", "[MY RESOLUTION PARAMETERS (U,V,W,X,Y,Z)]\n  1 2\n",
       [](const vx::params& p) { EXPECT_EQ(p.resolution_given, 0); }},
      {"grid", "[GRID]\n   1  0\n",
       [](const vx::params& p) {
         EXPECT_EQ(p.x_grid, 1);
         EXPECT_EQ(p.y_grid, 0);
       }},
      {"shift and offset", "[SHIFT AND OFFSET]\nshift_x =      1.50000\nOFFSET_Y = -2\nwhatever = 3\nshift_y 4\n",
       [](const vx::params& p) {
         // Names match in any letter case and unknown names are passed over. The last line has no
         // equals sign, so shift_y stays 0.
         EXPECT_FLOAT_EQ(p.shift_x, 1.5f);
         EXPECT_FLOAT_EQ(p.offset_y, -2.0f);
         EXPECT_FLOAT_EQ(p.shift_y, 0.0f);
       }},
      {"help program", "[HELP FILES]\n  Y  okular\n",
       [](const vx::params& p) {
         EXPECT_EQ(p.help_files_on, 1);
         EXPECT_EQ(p.help_program.trimmed(), "okular");
       }},
      {"colours", "[BACKGROUND SCREEN]\n  a: RGB(1,2,3)\n  b:\n  c: 300 0 0 wrong\n  d: RGB(1,2,999)\n",
       [](const vx::params& p) {
         // Each line is judged alone: a readable colour is stored, an empty one takes the default
         // blue, and the unusable third line leaves 0.
         EXPECT_EQ(p.screen_background_colour, rgb(1, 2, 3));
         EXPECT_EQ(p.text_background_colour, rgb(0, 0, 255));
         EXPECT_EQ(p.plot_frame_color, 0);
       }},
      {"text colours", "[TEXT COLORS]\n  main title:      RGB(  0,  0,255)\n  X legend:        junk\n",
       [](const vx::params& p) {
         // Text that is no colour gives 0, which is black.
         EXPECT_EQ(p.main_legend_colour, rgb(0, 0, 255));
         EXPECT_EQ(p.x_legend_colour, 0);
       }},
      {"legends", "[LEGENDS POSITIONS AND ROTATION]\n   X legend:      0.500  0.900   0.0\n   Y legend:\n"
                  " main title:     -1.000  0.050  45.0\n",
       [](const vx::params& p) {
         // The line for Y has nothing after its colon, so that legend keeps the default angle of
         // 90.
         EXPECT_FLOAT_EQ(p.x_legend_x, 0.5f);
         EXPECT_FLOAT_EQ(p.y_legend_angle, 90.0f);
         EXPECT_FLOAT_EQ(p.main_legend_angle, 0.0f);   // a centred title is not turned
       }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    r.check(read(r.text));
  }
  // Four fields on the default-format line keep the three values read before.
  read("[MY DEFAULT FORMAT (1-15)]\n  12 55 103\n");
  // The numbers differ from the three stored just before, so the checks can tell a kept value from
  // a newly read one.
  read("[MY DEFAULT FORMAT (1-15)]\n  3 51 102 9\n");
  EXPECT_EQ(vexmira_params.default_format, 12);
  EXPECT_EQ(vexmira_params.default_rietveld_format, 103);
  // A blank wavelength line keeps the values read before.
  auto& p = read("[MY WAVELENGTHS (A)]\n  0.7093\n");
  // p refers to the global parameters, so the check below sees the state after this second
  // reading.
  read("[MY WAVELENGTHS (A)]\n\n");
  EXPECT_FLOAT_EQ(p.lambda1, 0.7093f);
}

// A font line as the writer lays it out: typeface in 20 columns, 5 blanks,
// the size in 3, then four times 10 blanks and T or F.
std::string font_line(const char* label, std::string face, int size, const char* flags) {
  // Pads or cuts the name to 20 columns: "DejaVu Serif" has 12 characters and gets 8 blanks, which
  // keeps the later columns in place.
  face.resize(20, ' ');
  char n[8];
  // The size is right-aligned in its three columns, so 18 is written as a blank and "18".
  std::snprintf(n, sizeof n, "%3d", size);
  std::string l = std::string(label) + face + "     " + n;
  // The flags stand for italic, underline, strikeout and bold in that order, so "FFFT" is bold
  // only. The string must hold at least four characters.
  for (int i = 0; i < 4; ++i) l += std::string(10, ' ') + flags[i];
  return l + "\n";
}

TEST_F(settings, Fonts) {
  // The X legend line ends at its colon, to show that an empty entry takes the default font while
  // the lines around it are still read.
  auto& p = read("[TEXT FONTS]    Typeface               point     italic  underline  strikeout       bold\n" +
                 font_line(" main title   :  ", "DejaVu Serif", 18, "FFFT") + " X legend     :  \n" +
                 font_line(" Y legend     :  ", "Liberation Sans", 11, "TTFF"));
  const auto t = kit::rw::font_data(p.main_title_font);
  EXPECT_EQ(t.face, "DejaVu Serif");
  EXPECT_EQ(t.size, 18);
  EXPECT_TRUE(t.bold);
  EXPECT_FALSE(t.italic);
  EXPECT_EQ(kit::rw::font_data(p.x_legend_font).face, "Times New Roman");   // nothing after the colon
  const auto y = kit::rw::font_data(p.y_legend_font);
  EXPECT_TRUE(y.italic && y.underline && !y.bold);
  // The block has no line for the symbol font, so its size is the default.
  EXPECT_EQ(kit::rw::font_data(p.symbol_font).size, 14);
}

TEST_F(settings, ProgramsAndApplications) {
  // One file holds all the program and file lists, so that the end of each list is tested against
  // the section after it. A blank line ends the program and application lists: "Late" and
  // "CIFviewer" are not stored.
  auto& p = read(
      "[RUN PROGRAMS]\n"
      "         Quorvel = C:/Prog/quorvel.lnk    ! Quorvel program    !  Windows version\n"
      "            Edit = \"/usr/bin/KWrite.exe\"    ! My favorite editor  !  Windows version\n"
      "         Bextral = /opt/Bextral\n"
      "         Plinnar = /opt/Plinnar/plinnar_run   ! Plinnar  !  DOS version(2)\n"
      "         MyTool = /home/u/MyTool  ! Quorvel sequential run !  DOS version(1)\n"
      "         Other = /home/u/Other  ! just a tool\n"
      "\n"
      "         Late = /home/u/late ! after the blank line\n"
      "[SYSTEM APPLICATIONS]\n"
      "Browser          = firefox\n"
      "PDFreader        = Okular\n"
      "\n"
      "CIFviewer        = vesta\n"
      "[WEB SITES]\n"
      "a = http://a ! site a\nb = http://b ! site b\nc = http://c\nd = http://d ! d\ne = http://e ! e\nf = http://f ! f\n"
      "[AFTER QUORVEL RUN]\n  plot_prf  edit_new  no_draw_zvt\n"
      "[EDIT FILES]\n!    extension                            type\n"
      "     *.int         ! integrated intensities\n\n     *.hkl   ! reflections\n"
      "[DATA FILES EXTENSIONS]\n! format_number   extension                            type\n"
      "      4     *.J5E                                 !\n"
      "      2     *.SUB                                 ! my free format\n"
      "     16     *.X                                   ! out of range\n"
      "      3     *.Y                                   ! never read\n");
  EXPECT_EQ(p.quorvel_program.trimmed(), "wquorvex");   // a .lnk path: the default
  // Only the path falls back to the default; the version text of the same line is still kept.
  EXPECT_EQ(p.version(p.program_slot(1)).trimmed(), "Windows version");
  EXPECT_EQ(p.editor_program.trimmed(), "/usr/bin/KWrite");   // quotes and ".exe" gone, case kept
  EXPECT_EQ(p.bextral_program.trimmed(), "bextral");          // no "!": the real name
  EXPECT_EQ(p.plinnar_program.trimmed(), "/opt/Plinnar/plinnar_run");
  // The number in brackets after "DOS version" is the argument count, here 2 from "DOS
  // version(2)".
  EXPECT_EQ(p.nb_dos_arg(p.program_slot(6)), 2);
  EXPECT_EQ(p.nb_user_progr, 2);
  // The name is stored in capitals, while the path on the next line keeps its letter case.
  EXPECT_EQ(p.user_progr_name(1).trimmed(), "MYTOOL");
  EXPECT_EQ(p.user_progr(1).trimmed(), "/home/u/MyTool");
  EXPECT_EQ(p.user_progr_help(1).trimmed(), "Quorvel sequential run");
  // The mark is set for the user program whose help text speaks of a Quorvel run.
  EXPECT_EQ(p.quorvel_progr(1), 1);
  // User programs follow the ten named ones in the shared tables, so user program 1 is entry 10 +
  // 1 = 11.
  EXPECT_EQ(p.nb_dos_arg(11), 1);
  EXPECT_EQ(p.user_progr_help(2).trimmed(), "just a tool");
  EXPECT_EQ(p.user_progr_name(3).trimmed(), "");
  // Every program keeps a slot of its own: user program 1 is not the tenth named program.
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(p.program_slot(i), i);
  EXPECT_EQ(p.version(10).trimmed(), "Windows version");
  EXPECT_EQ(p.version(11).trimmed(), "DOS version(1)");

  EXPECT_EQ(p.browser_program.trimmed(), "firefox");
  EXPECT_EQ(p.pdf_reader.trimmed(), "Okular");
  EXPECT_EQ(p.cif_viewer.trimmed(), "");   // after the blank line
  // Six sites are listed and five are kept. The third has no comment, which does not stop its
  // address from being stored.
  EXPECT_EQ(p.nb_web_sites, 5);
  EXPECT_EQ(p.web_site_address(3).trimmed(), "http://c");
  EXPECT_EQ(p.web_site_comment(1).trimmed(), "site a");
  EXPECT_EQ(p.plot_prf_after_run, 1);
  // A word that is missing, like the one for editing the pcr, leaves its switch at 0, and so does
  // a word with "no_" in front.
  EXPECT_EQ(p.after_run_edit_pcr, 0);
  EXPECT_EQ(p.edit_new_after_run, 1);
  EXPECT_EQ(p.draw_zvt_after_run, 0);
  EXPECT_EQ(p.nb_user_files, 4);
  EXPECT_EQ(p.user_file_type(1).trimmed(), "integrated intensities");
  // A blank line does not end this list: it takes slot 2 as an empty entry, and "*.hkl" lands in
  // slot 3.
  EXPECT_EQ(p.user_file_extension(2).trimmed(), "");
  EXPECT_EQ(p.user_file_extension(3).trimmed(), "*.hkl");
  EXPECT_EQ(p.vexmira_data_file(4).filter.trimmed(), "*.J5E");
  // The line for format 4 has nothing after its "!", so only the filter changes and the default
  // description stays; format 2 brings a description of its own.
  EXPECT_EQ(p.vexmira_data_file(4).type.trimmed(), " 4. INSTRM=3: J5E (Brenvik)");
  EXPECT_EQ(p.vexmira_data_file(2).type.trimmed(), "my free format");
  EXPECT_EQ(p.vexmira_data_file(3).filter.trimmed(), "*.DAT");   // the list ended before it

  // Fourteen user programs: the first twelve.
  std::string many = "[RUN PROGRAMS]\n";
  // Fourteen lines for twelve places: the count must stop at 12, and the last place must hold the
  // twelfth program, not the fourteenth.
  for (int i = 1; i <= 14; ++i) many += " P" + std::to_string(i) + " = /bin/p" + std::to_string(i) + " ! prog\n";
  read(many);
  EXPECT_EQ(p.nb_user_progr, 12);
  EXPECT_EQ(p.user_progr(12).trimmed(), "/bin/p12");
}

TEST_F(settings, IrfFile) {
  // With messages off, a file that does not exist is accepted: the name is kept with its inner
  // blank, without its quotes, and no box appears.
  auto& p = read("[MY IRF FILE (IRESO  IRF file name)]\n  4     \"/data/my irf.irf\"\n");
  EXPECT_EQ(p.ireso, 4);
  EXPECT_EQ(p.irf_file.trimmed(), "/data/my irf.irf");
  EXPECT_TRUE(s.boxes().empty());
  // The answer is queued before the reading, because the box opens while read_vexmira_set runs.
  // The text given here is only a part of the box's text, which starts with the file name.
  s.answer(1, "Erroneous IRF file defined in Vexmira.set !");
  read("[MY IRF FILE (IRESO  IRF file name)]\n  4     \"/data/my irf.irf\"\n", 1);
  EXPECT_EQ(s.boxes().back().request.text, "/data/my irf.irf Erroneous IRF file defined in Vexmira.set !");
  EXPECT_EQ(s.boxes().back().request.title, "Vexmira");
  // With messages on, the missing file is reported and its name is also dropped.
  EXPECT_EQ(p.irf_file.trimmed(), "");
  // The file is empty, which is enough: the reader asks only that it exists. The name may stand in
  // single quotes as well.
  put(dir / "here.irf", "");
  read("[MY IRF FILE (IRESO  IRF file name)]\n -2     '" + (dir / "here.irf").string() + "'\n", 1);
  EXPECT_EQ(p.irf_file.trimmed(), (dir / "here.irf").string());
}

TEST_F(settings, SigmaArrays) {
  auto& p = read("[SIGMA ARRAYS]\n     Y\n");
  // Switched on, the array has a column for each of the 6 patterns and a row for each of the 20
  // points; switched off, it shrinks to one column, while sigma keeps its 6 entries.
  EXPECT_EQ(p.sigY.columns(), 6);
  EXPECT_EQ(p.sigY.rows(), 20);
  read("[SIGMA ARRAYS]\n     N\n");
  EXPECT_EQ(p.sigY.columns(), 1);
  EXPECT_EQ(p.sigma.size(), 6);
}

TEST_F(settings, LastDirectoryFile) {
  auto& p = vexmira_params;
  // The file holds the last folder, the last data file and its format, one a line, with leading
  // blanks ignored.
  put(dir / "inst/vexmira.dir", "  /data/run 7/\n  Si.uxd\n  56\n");
  read("[LOG FILE]\n  N\n");
  EXPECT_EQ(p.working_directory.trimmed(), "/data/run 7/");
  EXPECT_EQ(p.current_format, 56);
  EXPECT_EQ(p.default_format, 56);
  // The format decides where the file name goes: 56 is a multi-scan format, so the name becomes
  // the last raw file and the last pattern file stays empty. In the next part 101 sends it to the
  // last profile file.
  EXPECT_EQ(p.default_raw_format, 56);
  EXPECT_EQ(p.last_raw_file.trimmed(), "Si.uxd");
  EXPECT_EQ(p.last_pattern_file.trimmed(), "");

  put(dir / "inst/vexmira.dir", "/data/prf/\nLaB6.prf\n 101\n");
  read("");
  EXPECT_EQ(p.default_rietveld_format, 101);
  EXPECT_EQ(p.last_profile_file.trimmed(), "LaB6.prf");

  // Cleared first, so that the last check shows that a vexmira.dir with only a folder line stores
  // no file name. Without a format line, the default format comes from the settings file.
  p.last_pattern_file = "";
  put(dir / "inst/vexmira.dir", "/data/one/\n");
  read("[MY DEFAULT FORMAT (1-15)]\n  7\n");
  EXPECT_EQ(p.working_directory.trimmed(), "/data/one/");
  EXPECT_EQ(p.default_format, 7);
  EXPECT_EQ(p.last_pattern_file.trimmed(), "");
}

TEST_F(settings, TheExampleFileReads) {
  auto& p = vexmira_params;
  p.settings_file = std::string(SUITE_SOURCE_DIR) + "/examples/vexmira/vexmira.set";
  // Messages are on, so an empty list of boxes means that the reader had nothing to report about
  // the example.
  vx::read_vexmira_set(1);
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_FLOAT_EQ(p.main_window_width, 0.7f);
  EXPECT_EQ(p.log_file_on, 1);
  EXPECT_EQ(p.editor_program.trimmed(), "xdg-open");
  // Set to 0 so that the 15 checked below can only come from get_dimensions_arrays.
  p.Max_Patterns = 0;
  vx::get_dimensions_arrays();
  EXPECT_EQ(p.Max_Patterns, 15);
  EXPECT_EQ(p.Max_Points, 50000);
}

TEST_F(settings, FontBlocksOfTheThreeKindsOfFile) {
  auto& p = read("[LOG FILE]\n  N\n");
  kit::rw::font_spec g = kit::rw::font_data(p.y_graduation_font);
  // A negative size is put in on purpose: the writer must drop the sign, and reading the text back
  // must give 12.
  g.size = -12;
  p.y_graduation_font = kit::rw::select_font(g);
  p.x_legend = "2 Theta (deg.)";
  const auto set = vx::text_font_lines("settings");
  const auto vzf = vx::text_font_lines("vzf");
  const auto list = vx::text_font_lines("vmzr");
  // The settings block has two lines before its eight fonts; the other two kinds have one line
  // before seven.
  ASSERT_EQ(set.size(), 2u + 8u);
  ASSERT_EQ(vzf.size(), 1u + 7u);
  ASSERT_EQ(list.size(), 1u + 7u);
  EXPECT_EQ(set[2] + "\n", font_line(" main title   :  ", "Times New Roman", 16, "FFFT"));
  // The label takes 17 columns, the typeface 20 and the gap 5, so the size starts at column 17 +
  // 20 + 5 = 42. Index 6 is the fifth font, after two header lines.
  EXPECT_EQ(set[6].substr(42, 3), " 12");   // the Y graduations' size without its sign
  // For the same X legend, the vzf block names the Symbol font while the vmzr block names Times
  // New Roman.
  EXPECT_EQ(vzf[2].substr(0, 38), "#      X LEGEND:  Symbol              ");
  EXPECT_EQ(list[2].substr(17, 20), "Times New Roman     ");
  // What is written reads back as the same fonts.
  std::string text = "";
  for (const auto& l : set) text += l + "\n";
  text += "\n[LEGENDS POSITIONS AND ROTATION]\n";   // the lines after the block are not fonts
  const int before = p.main_title_font;
  read(text);
  // A different handle shows that the fonts were selected anew by this reading, so the checks
  // below do not look at the old ones.
  EXPECT_NE(p.main_title_font, before);
  EXPECT_EQ(kit::rw::font_data(p.y_legend_font).size, 14);
  EXPECT_TRUE(kit::rw::font_data(p.y_legend_font).italic);
  EXPECT_EQ(kit::rw::font_data(p.y_graduation_font).size, 12);
}

TEST_F(settings, SelectedPointCurve) {
  auto& p = vexmira_params;
  // With two patterns loaded, the curve of selected points is built in the column after them,
  // pattern 3.
  p.nb_patterns = 2;
  p.current_pattern = 1;
  p.X(4, 1) = 12.5f;
  p.Y(4, 1) = 300;
  p.MIC_pattern_features(1) = {7, 3, 2.0f, 1, 4};
  p.MIC_pattern_features(3).pen_width = 9;
  int count = 0;
  p.extra_pattern_room = 0;
  // With no room for an extra pattern the count still goes up, but no point is stored and the flag
  // stays 0.
  vx::create_selected_hkl_file(4, count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(p.X(1, 3), 0.0f);
  EXPECT_EQ(p.calc_pattern_flag, 0);
  p.extra_pattern_room = 1;
  vx::create_selected_hkl_file(4, count);
  EXPECT_EQ(count, 2);
  // The count had already reached 1 in the call without room, so this point is stored at position
  // 2 and position 1 stays unwritten.
  EXPECT_EQ(p.X(2, 3), 12.5f);
  EXPECT_EQ(p.Y(2, 3), 300.0f);
  EXPECT_EQ(p.calc_pattern_flag, 1);
  // Marker and size come from the current pattern's features, colour and style are fixed at 255
  // and 0, and the pen width of 9 is the curve's own.
  EXPECT_EQ(p.MIC_pattern_features(3), (vx::plot_features{255, 3, 2.0f, 0, 9}));
  for (int i = 0; i < 40; ++i) vx::create_selected_hkl_file(4, count);   // past the 20 points: not written
  // The count goes on past the limit: 2 + 40 = 42, although the columns hold only 20 points.
  EXPECT_EQ(count, 42);
}
