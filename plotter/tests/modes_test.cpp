// The plot modes against the description's table of menu states, their tool
// bars, cursor, mouse messages and status part; the reset of the state; the
// default preferences.
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_tables.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
// A reference, not a copy: what a test writes through g is the state the program's own functions
// read.
auto& g = orbst_param_global;

class modes : public plotter_test {};

// Puts each command of the table into one known state, so that a test can tell a command a mode
// has set from one it left alone.
void all_commands(bool on) {
  for (const menu_state_row& r : menu_state_rows) gui::command_enable(r.command, on);
}

// One mode with the function that enters it. An empty toolbars list means that the mode loads none
// of its own, and the tool bar check is then skipped.
struct mode_case {
  const char* name;
  void (*enter)();
  std::vector<int> toolbars;
};
// Built at the first call and shared by the tests that loop over the modes. Entering "calculation"
// takes a tool number, so a lambda without captures wraps it to fit the plain function pointer.
const std::vector<mode_case>& mode_cases() {
  static const std::vector<mode_case> c = {
      {"none", set_mode_none, {toolbar_none}},
      {"single", set_mode_single, {toolbar_single, toolbar_navigation}},
      {"multi", set_mode_multi, {toolbar_multi, toolbar_navigation}},
      {"graph2dcontour", set_mode_graph2dcontour, {toolbar_multi}},
      {"graph3d", set_mode_graph3d, {toolbar_multi}},
      {"graph3dsurf", set_mode_graph3dsurf, {toolbar_multi}},
      {"calculation", [] { set_mode_calculation(2); }, {}},
  };
  return c;
}

TEST_F(modes, every_mode_sets_the_menu_states_of_its_column) {
  kit::model::script s;
  open_window();
  for (const mode_case& m : mode_cases()) {
    // A negative column means the table has no such mode; the assertion stops the test before the
    // column is used as an index.
    const int col = mode_column(m.name);
    ASSERT_GE(col, 0);
    // One start would not be enough: an 'E' command that the mode never touched would pass from
    // all enabled, and a 'D' one from all disabled. The second start exposes both.
    for (bool start : {true, false}) {
      SCOPED_TRACE(std::string(m.name) + (start ? " from all enabled" : " from all disabled"));
      // Each pass starts from the same mode name, not from the one the last pass left, because
      // entering a mode that is already current can do less work.
      g.plot_mode = "none";
      all_commands(start);
      m.enter();
      EXPECT_EQ(g.plot_mode, m.name);
      EXPECT_EQ(gui::status_text(0, 5), m.name);
      for (const menu_state_row& r : menu_state_rows) {
        const char c = r.states[col];
        // The calculation tools set their own commands after the table, and
        // "none" resets the tools (their commands off) before it.
        if ((std::string_view(m.name) == "calculation" || std::string_view(m.name) == "none") && c == '-') continue;
        // 'E' must end enabled and 'D' disabled; another mark means untouched, so the start value
        // must still be there. A '-' command that began disabled is expected disabled.
        const bool want = c == 'E' ? true : c == 'D' ? false : start;
        EXPECT_EQ(gui::command(r.command).enabled, want) << r.command;
      }
    }
  }
}

TEST_F(modes, tool_bars_cursor_mouse_messages_and_the_move_mode) {
  kit::model::script s;
  open_window();
  for (const mode_case& m : mode_cases()) {
    SCOPED_TRACE(m.name);
    g.plot_mode = "none";
    gui::set_toolbars(0, {toolbar_none});
    // The cross cursor, and move mode 4 below, differ from what each mode must leave (the arrow
    // and 0), so a mode that forgets either reset fails.
    gui::set_cursor(0, gui::cursor_shape::cross);
    g.move_mode = 4;
    m.enter();
    if (!m.toolbars.empty()) {
      EXPECT_EQ(gui::window(0)->spec.toolbars, m.toolbars);
    }
    EXPECT_EQ(gui::window(0)->cursor, gui::cursor_shape::arrow);
    EXPECT_EQ(g.move_mode, 0);
    const bool none = std::string_view(m.name) == "none";
    // Mouse move and mouse down are reported in each mode but "none"; mouse up stays off in all of
    // them.
    EXPECT_EQ(gui::messages_enabled(gui::msg_kind::mouse_move), !none);
    EXPECT_EQ(gui::messages_enabled(gui::msg_kind::mouse_down), !none);
    EXPECT_FALSE(gui::messages_enabled(gui::msg_kind::mouse_up));
  }
  // Single twice: the tool bars are not loaded again the second time.
  set_mode_single();
  // The bars are swapped while "single" stays current. If the next call loaded them again,
  // toolbar_single and toolbar_navigation would replace toolbar_none.
  gui::set_toolbars(0, {toolbar_none});
  set_mode_single();
  EXPECT_EQ(gui::window(0)->spec.toolbars, std::vector<int>{toolbar_none});
  // Nor multi after multi; calculation keeps the tool bars it found.
  set_mode_multi();
  // The single bar under "multi" is a marker: it survives only if neither the repeated multi call
  // nor the calculation call loads tool bars.
  gui::set_toolbars(0, {toolbar_single});
  set_mode_multi();
  set_mode_calculation(1);
  EXPECT_EQ(gui::window(0)->spec.toolbars, std::vector<int>{toolbar_single});
}

TEST_F(modes, each_calculation_tool_checks_its_submenu_and_enables_its_commands) {
  kit::model::script s;
  open_window();
  // What one calculation tool must leave: the submenu it checks, and samples of the commands it
  // enables and greys.
  struct tool_case {
    int kind;
    int checked;  // 0 none
    std::vector<int> enabled, disabled;
  };
  const tool_case cases[] = {
      // Kind 0 enables 40105 too, but the table of "calculation" then greys it.
      // Kind 0 enables profile fitting's Enable (40095) as it enables the other two tools'.
      {0, 0, {40091, 40095, 40096, 40120, 40138, 40154}, {40105, 40099, 40097, 40139, 40008, 40002}},
      {1, 40024, {40099, 40146, 40150}, {40095, 40096, 40138, 40154, 40097}},
      {2, 40091, {40097, 40092, 40147, 40093, 40094, 40008}, {40096, 40099, 40139, 40154}},
      {3, 40120, {40139, 40159, 40148, 40144, 40145, 40002}, {40138, 40097, 40099, 40154}},
      {4, 0, {}, {40095, 40096, 40138, 40154, 40008}},
  };
  for (const tool_case& c : cases) {
    SCOPED_TRACE(c.kind);
    // All three submenus start checked, so a tool has to clear the others as well as check its
    // own.
    for (int sub : {40024, 40091, 40120}) gui::command_check(sub, true);
    // Nothing is reset between the cases, so from the second one on the mode is already
    // "calculation" and the tool must still switch the commands the tool before it left on.
    set_mode_calculation(c.kind);
    EXPECT_EQ(g.calculation_kind, c.kind);
    EXPECT_EQ(g.plot_mode, "calculation");
    // For kind 2 only 40091 may stay checked. For kinds 0 and 4 checked is 0, which equals no
    // submenu number, so all three must be clear.
    for (int sub : {40024, 40091, 40120}) EXPECT_EQ(gui::command(sub).checked, sub == c.checked) << sub;
    for (int e : c.enabled) EXPECT_TRUE(gui::command(e).enabled) << e;
    for (int d : c.disabled) EXPECT_FALSE(gui::command(d).enabled) << d;
  }
}

// Profile fitting can be enabled again: after its own Disabled, after
// another tool, and after several profiles were shown and one is again.
TEST_F(modes, profile_fitting_can_be_enabled_again) {
  kit::model::script s;
  open_window();
  init_val();
  set_mode_none();
  // Stores one profile and draws again; with a count of one, plot_remake itself brings the mode to
  // "single".
  auto one = [] {
    put_profile(1, 50, 10, 0.1f, [](int k) { return 100 + k; });
    g.number_of_profiles = 1;
    plot_remake();
  };
  // Sends a command the way the window's handler receives it, with its number in v1. The message
  // is emptied first so that no field of an earlier one remains.
  auto command = [](int c) {
    g.message = {};
    g.message.kind = gui::msg_kind::command;
    g.message.v1 = c;
    ihand_winroot();
  };
  one();
  ASSERT_EQ(g.plot_mode, "single");
  EXPECT_TRUE(gui::command(40095).enabled);
  struct step {
    const char* what;
    std::vector<int> commands;
  };
  // The steps run one after another on the same state, so each also proves that the one before it
  // left fitting available. The last goes through enable and disable twice.
  const step steps[] = {
      {"fitting enabled then disabled", {40095, 40099}},
      {"peak detection enabled then disabled", {40096, 40097}},
      {"background enabled then disabled", {40138, 40139}},
      {"fitting twice", {40095, 40099, 40095, 40099}},
  };
  for (const step& st : steps) {
    SCOPED_TRACE(st.what);
    for (int c : st.commands) command(c);
    // The disabling command has to undo the whole tool: back from "calculation" to "single", the
    // kind to 0, and 40095 enabled again.
    EXPECT_EQ(g.plot_mode, "single");
    EXPECT_EQ(g.calculation_kind, 0);
    EXPECT_TRUE(gui::command(40095).enabled);
  }
  put_profile(2, 50, 10, 0.1f, [](int k) { return 200 + k; });
  g.number_of_profiles = 2;
  plot_remake();
  EXPECT_FALSE(gui::command(40095).enabled);  // "multi" greys it
  // Only the count goes down; the second profile is not removed. The count is enough for
  // plot_remake to leave "multi".
  g.number_of_profiles = 1;
  plot_remake();
  EXPECT_TRUE(gui::command(40095).enabled);
  command(40095);
  EXPECT_EQ(g.calculation_kind, 1);
  EXPECT_FALSE(gui::command(40095).enabled);
  EXPECT_TRUE(gui::command(40099).enabled);
}

TEST_F(modes, none_empties_the_count_and_the_x_space) {
  kit::model::script s;
  open_window();
  // All four start above zero (3 + 1 + 2 + 1 = 7), so a single one left uncleared keeps the sum
  // below from being 0.
  g.number_of_profiles = 3, g.prf_loaded = 1, g.prf_index = 2, g.mixed_scat_var = 1;
  g.current_xspace = "2theta";
  g.xaxis_label = "2theta";
  set_mode_none();
  EXPECT_EQ(g.number_of_profiles + g.prf_loaded + g.prf_index + g.mixed_scat_var, 0);
  EXPECT_EQ(g.current_xspace, "----");
  EXPECT_TRUE(g.xaxis_label.blank() && g.yaxis_label.blank());
  EXPECT_EQ(g.calculation_kind, 0);
}

TEST_F(modes, reset_empties_the_store_and_keeps_the_saved_quick_view_option) {
  kit::model::script s;
  open_window();
  put_profile(1, 20, 0, 1, [](int k) { return k; });
  put_profile(2, 20, 0, 1, [](int k) { return k; });
  g.number_of_profiles = 2;
  // From here the fields are moved away from the values expected after init_val, so a field that
  // the reset misses shows up.
  g.profile_shown[1] = 0;
  g.show_ycalc = 0;
  g.view_target_centre = 1;
  gui::command_check(40111, true);
  g.qv_open = 1, g.mode2d_open = 1, g.last_shift_x = 2;
  // The default is 1, so a reset that put the defaults back would change this 0 and fail.
  g.qv_hide_exclreg = 0;  // as the settings file stored it
  g.calc_num_reflections = 7;
  gui::load_dialog(128);
  g.clipboard_open = 1;
  gui::status_text(0, 3, "Rotation");
  init_val();
  EXPECT_EQ(g.number_of_profiles, 0);
  EXPECT_EQ(g.bas[0].npts, 0);
  EXPECT_TRUE(g.bas[1].x.empty());
  EXPECT_TRUE(g.add[0].file_name.blank());
  EXPECT_EQ(g.profile_shown[1], 1);
  EXPECT_EQ(g.show_ycalc, 1);
  EXPECT_EQ(g.view_target_centre, 0);
  EXPECT_FALSE(gui::command(40111).checked);
  EXPECT_EQ(g.qv_open + g.mode2d_open, 0);
  EXPECT_EQ(g.last_shift_x, 0.0f);
  EXPECT_EQ(g.qv_hide_exclreg, 0);
  EXPECT_EQ(g.calc_num_reflections, 0);
  EXPECT_FALSE(gui::dialog_loaded(128));
  EXPECT_EQ(g.clipboard_open, 0);
  // The cleared status part holds one blank, not an empty text.
  EXPECT_EQ(gui::status_text(0, 3), " ");
}

TEST_F(modes, the_defaults_give_twelve_styles_repeating_after_six_and_keep_the_paths) {
  init_configure();
  // Set after init_configure and before the defaults, so it remains only if preferences_default
  // leaves the program paths alone.
  g.editor_program = "my-editor";
  preferences_default();
  EXPECT_EQ(g.editor_program, "my-editor");
  // Colours are packed as red + 256 * green + 65536 * blue, so full blue is 16711680 and the frame
  // background checked below is 9881750.
  const int red = 255, blue = 255 * 65536;
  EXPECT_EQ(g.profile_styles[0].line_colour, red);
  EXPECT_EQ(g.profile_styles[1].marker_colour, blue);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(g.profile_styles[k].line_colour, g.profile_styles[k + 6].line_colour);
  EXPECT_EQ(g.profile_styles[11].marker_type, 2);
  EXPECT_EQ(g.profile_styles[11].marker_size, 5);
  EXPECT_EQ(g.title_multi, "Plot multi file");
  EXPECT_EQ(g.frame_background, 150 + 256 * 200 + 65536 * 150);
  EXPECT_EQ(g.label_y_style[1], 7);
  EXPECT_EQ(g.contour_palette[19], 255);
  EXPECT_EQ(g.qv_hide_exclreg, 1);
  EXPECT_EQ(g.use_internal_editor, 1);
  // The settings file of the defaults: rows 14-25 repeat their colours after 6.
  const std::string text = pref_file_text();
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // Asserted, not just expected, because the loop below indexes up to lines[24].
  ASSERT_EQ(lines.size(), 56u);
  // Rows count from 1 and lines from 0: k = 0 compares row 14 with row 20, and k = 5 row 19 with
  // row 25.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(lines[13 + k], lines[19 + k]);
}

// The settings file's columns hold every value the program keeps: colours up
// to 16777215, the widest integers of an I10 field, negative styles, paths
// and titles that fill their texts; written, read and written again.
TEST_F(modes, extreme_settings_read_back_equal) {
  init_configure();
  preferences_default();
  g.profile_styles[0].line_colour = 16777215;
  g.profile_styles[0].line_width = 999999999;
  // Nine digits and the sign fill all ten places of an I10 field, as do the ten digits of
  // 2147483647 below.
  g.profile_styles[1].marker_size = -999999999;
  g.profile_styles[11].marker_type = 2147483647;
  g.frame_background = 16777215;
  g.contour_levels = -1;
  g.label_y_style[1] = -123456789;
  g.contour_palette[19] = 1000000000;
  g.title_single = std::string(50, 's');
  g.title_multi = "a title with  two blanks";
  g.editor_program = "/my tools/" + std::string(180, 'e') + " -n";
  g.suite_directory = "/" + std::string(500, 'd');
  const std::string text = pref_file_text();
  // A Fortran-style field prints asterisks when its number does not fit, so one asterisk would
  // mean a lost value.
  EXPECT_EQ(text.find('*'), std::string::npos) << text;
  // The process number in the name keeps test runs at the same time from overwriting each other's
  // file.
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("vexmira2006_extreme_" + std::to_string(::getpid()) + ".set"))
                               .string();
  write_file(path, text);
  // The extreme styles, colours and titles are replaced in memory before reading, so the values
  // checked afterwards must come from the file.
  preferences_default();
  g.suite_directory = "";
  int error = 0;
  std::string message;
  open_pref_file(path, error, message);
  std::filesystem::remove(path);
  EXPECT_EQ(error, 0) << message;
  EXPECT_EQ(g.profile_styles[0].line_width, 999999999);
  EXPECT_EQ(g.profile_styles[1].marker_size, -999999999);
  EXPECT_EQ(g.profile_styles[11].marker_type, 2147483647);
  EXPECT_EQ(g.label_y_style[1], -123456789);
  EXPECT_EQ(g.title_single, std::string(50, 's'));
  EXPECT_EQ(g.editor_program.trimmed(), "/my tools/" + std::string(180, 'e') + " -n");
  // Writing again covers the settings without a check of their own, such as the title with two
  // blanks in a row, which would change if the reader joined them.
  EXPECT_EQ(pref_file_text(), text);
}

// The example's settings file is the defaults as the program writes them,
// with the programs of a Debian desktop (VEXMIRA2006_WRITE_EXAMPLE=1 writes
// it again).
TEST_F(modes, the_examples_settings_file_holds_the_defaults) {
  init_configure();
  preferences_default();
  // The desktop's programs go in after the defaults, and must match the example file exactly,
  // since the whole text is compared.
  g.editor_program = "gnome-text-editor";
  g.browser_program = g.pdf_reader_program = "xdg-open";
  g.console_prefix = "x-terminal-emulator -e";
  const std::string path = std::string(SUITE_SOURCE_DIR) + "/examples/vexmira-2006/qelvo040.set";
  // Only the variable's presence counts, so even an empty value or 0 writes the file. In such a
  // run the comparison below reads back what was just written.
  if (std::getenv("VEXMIRA2006_WRITE_EXAMPLE")) write_file(path, pref_file_text());
  EXPECT_EQ(read_file(path), pref_file_text());
}

TEST_F(modes, configuration_names_the_settings_file_from_the_version) {
  init_configure();
  EXPECT_EQ(g.settings_file_name, "qelvo040.set");
  EXPECT_EQ(g.recent_list_file_name, "vexmira.mlf");
  EXPECT_EQ(g.os_name, "UNIX");
  EXPECT_EQ(g.path_separator, "/");
  // The outside programs a desktop has; the settings file names others.
  EXPECT_EQ(g.console_prefix, "x-terminal-emulator -e");
  EXPECT_EQ(g.console_program, "x-terminal-emulator");
  // Pointers to the three fields, so the loop checks the program's own texts without copying them.
  for (const auto* opener : {&g.explorer_program, &g.browser_program, &g.pdf_reader_program})
    EXPECT_EQ(opener->trimmed(), "xdg-open");
  EXPECT_EQ(g.refinement_program, "wquorvex");
  EXPECT_EQ(g.kvector_program, "zandrel");
  // "-" marks an unused entry of the recent list; before a list is read, all entries hold it.
  for (const auto& e : g.recent_files) EXPECT_EQ(e, "-");
  EXPECT_EQ(g.start_directory, kit::os::cwd());
}

}  // namespace
