// The menu commands that hand over to one service each, on the model with
// recording fakes of the services not built yet: log lines, messages, flags,
// mouse modes, item states, redraws, files and program starts.
#include <gtest/gtest.h>

#include "base/units.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

#include <algorithm>
#include <cmath>

namespace vx = vexmira;
using vexmira::vexmira_params;
using strings = std::vector<std::string>;

namespace {
// The masks are compared for equality with what run returns. The box drag bit is the one
// difference between the two, so a test can tell a redraw that brought back this procedure from
// one that started a picking mode.
constexpr int zoom_mask = kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move +
                          kit::rw::mouse_box_drag;
constexpr int mode_mask = kit::rw::mouse_left_click + kit::rw::mouse_right_click + kit::rw::mouse_move;

// Each test gets a fresh folder, a main window, an open log and pattern 1 loaded. A test queues
// the user's answers on the script, sends menu commands, then compares the settings, the log file
// and the mouse mask with what it expects.
class handover_commands : public vexmira_test::folder_fixture {
 protected:
  // Answers are queued before the command that will ask for them. A later check of done() proves
  // that the command really showed what was queued, so a box or chooser that no longer appears
  // makes the test fail.
  kit::model::script s;
  void SetUp() override {
    // The base SetUp comes first, because the paths of the settings file and the log below are
    // built from its dir.
    folder_fixture::SetUp();
    // The window kit and menu_module are state shared by the tests of one process. Both are put
    // back before the main window is made, so windows, item states and status fields of an earlier
    // test cannot leak into this one.
    kit::rw::reset();
    vx::menu_module = {};
    auto& p = vexmira_params;
    p.Max_Refl = 60;
    vexmira_test::small_store(5, 200, 5);
    vexmira_test::main_window_on_model((dir / "none.set").string(), (dir / "vexmira.log").string());
    // Without this flag the tests on log lines would have nothing to compare. It is set after the
    // main window call, which is given the path of the log that log() reads.
    p.log_file_on = 1;
    load(1);
  }
  // Pattern n: 101 points of a line from 10 to 60 degrees.
  void load(int n) {
    // Indices start at 1. Point 1 is (10, 101) and point 101 is 10 + 0.5 * 100 = 60 degrees with
    // intensity 201. Other tests calculate their expected values from that first point.
    auto& p = vexmira_params;
    for (int i = 1; i <= 101; ++i) {
      p.X(i, n) = 10.0f + 0.5f * static_cast<float>(i - 1);
      p.Y(i, n) = 100.0f + static_cast<float>(i);
    }
    p.nombre_de_points(n) = 101;
    p.trace_pattern(n) = 1;
    p.data_file_features(n).name = "scan" + std::to_string(n) + ".dat";
    // The path is recorded but no file is written there. Tests that derive output names need just
    // the name and its folder.
    p.data_file_features(n).path = (dir / p.data_file_features(n).name.str()).string();
    p.data_file_features(n).format = 1;
    // The count is set to n, not incremented. So load(1) also drops a second pattern left by an
    // earlier case, and load(1) followed by load(2) leaves two patterns with the second current.
    p.nb_patterns = n;
    p.nb_patterns_shown = 1;
    p.current_pattern = n;
    p.data_loaded = 1;
    p.read_ok = 1;
  }
  // The log's lines from the first command on, without the leading blank and
  // the blank lines.
  strings log() const {
    // The file is read again at each call. One leading character is cut from each line and further
    // blanks stay, which is why some expected lines in this file begin with a blank and others
    // with ">".
    strings out;
    for (const auto& l : vexmira_test::lines_of(vexmira_test::read_all(dir / "vexmira.log")))
      if (!l.empty() && l != " ") out.push_back(l.substr(1));
    return out;
  }
  // The next log() then holds just what was written after this call. The result is ignored, so it
  // does not matter whether the file exists, and a command that logs nothing leaves an empty list.
  void clear_log() { std::remove((dir / "vexmira.log").string().c_str()); }
  // The command run with the main window's mouse procedure released first:
  // the mask of the procedure the command's redraw installed (0 without one).
  int run(int command) {
    // Releasing first makes the returned mask speak for this command alone. Otherwise a mask left
    // by the previous command would look like a redraw. A return of 1 from rw_control is checked
    // here too, without stopping the test.
    kit::rw::release_mouse_events(vx::menu_module.main_window);
    EXPECT_EQ(vx::rw_control(command), 1) << command;
    return kit::rw::captured_mouse(vx::menu_module.main_window);
  }
  // Gives an empty text when no status field has been set, so a missing layout shows as a failed
  // comparison and not as an access outside the vector.
  std::string status1() const {
    const auto& f = vx::menu_module.status_fields;
    return f.empty() ? std::string() : f[0].text;
  }
};

// Both commands start from the same state, in which the flags of both kinds and of the other modes
// are raised. What differs afterwards is then due to the command: 405 offers the selected points
// for saving, 407 the background points.
TEST_F(handover_commands, MouseSelectionsOfferTheOtherKindAndSetTheirMode) {
  auto& p = vexmira_params;
  struct {
    int command;
    const char* line;
    const char* offered;
    int background_mode, point_mode, peaks_shown, background_shown;
  } cases[] = {
      {405, "> Select background points", "Save selected points ?", 1, 0, 0, 1},
      {407, "> Select points", "Save background points ?", 0, 1, 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // The other kind's points shown as a second curve; the user declines
    // to save them, so they are dropped with their curve.
    load(1);
    load(2);
    // Both counts start at 4 so that the checks can see which one was dropped. After 405
    // nb_selected_points is 0 and nb_background_points is still 4; after 407 it is the other way
    // round.
    p.nb_selected_points = p.nb_background_points = 4;
    clear_log();
    // Raised beforehand, since a flag that was already 0 would not show that the command clears
    // it.
    p.mode_background = p.mode_selected_points = p.mode_integration = 1;
    p.single_peak_fit = p.fit_entry_active = 1;
    p.selected_points_pending = p.background_points_pending = 4;
    p.peaks_searched = p.background_search_done = 1;
    // Button 2 declines. Just one answer is queued, for the kind this command has to offer.
    s.answer(2, c.offered);
    EXPECT_EQ(run(c.command), mode_mask) << "the mode's mouse procedure";
    EXPECT_TRUE(s.done()) << "only the kind offered is asked about";
    EXPECT_EQ(p.nb_patterns, 1) << "the declined points' curve dropped";
    EXPECT_EQ(c.command == 405 ? p.nb_selected_points : p.nb_background_points, 0);
    EXPECT_EQ(c.command == 405 ? p.nb_background_points : p.nb_selected_points, 4);
    EXPECT_EQ(log(), strings{c.line});
    EXPECT_EQ(p.mode_background, c.background_mode);
    EXPECT_EQ(p.mode_selected_points, c.point_mode);
    EXPECT_EQ(p.mode_integration, 0);
    EXPECT_EQ(p.single_peak_fit, 0);
    EXPECT_EQ(p.peak_list_shown, c.peaks_shown);
    EXPECT_EQ(p.background_points_shown, c.background_shown);
    // The results of earlier peak and background searches are discarded as well, by either
    // command.
    EXPECT_EQ(p.peaks_searched + p.background_search_done, 0);
    // Only the kind offered is no longer pending.
    EXPECT_EQ(p.selected_points_pending, c.command == 405 ? 0 : 4);
    EXPECT_EQ(p.background_points_pending, c.command == 407 ? 0 : 4);
    EXPECT_EQ(vx::menu_module.status_count, 3) << "the mouse layout";
  }
}

// The pending count decides, not the number of points. nb_selected_points and nb_background_points
// are 3 in all four cases, yet with nothing pending the command shows a message and writes no
// file.
TEST_F(handover_commands, SavingPointsNeedsPendingPoints) {
  auto& p = vexmira_params;
  struct {
    int command, pending;
    const char* box;     // "" when the writer runs
    const char* file;    // the file the writer makes
  } cases[] = {{406, 0, "!No selected background points !", "points.BGR"},
               {406, 3, "", "points.BGR"},
               {408, 0, "!No selected points !", "points.PIC"},
               {408, 2, "", "points.PIC"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Two cases share each file name. Removing it first means that a file found afterwards was
    // written by this case.
    std::remove((dir / c.file).string().c_str());
    load(1);
    load(2);   // the points shown as a second curve
    p.nb_selected_points = p.nb_background_points = 3;
    p.background_points_pending = p.selected_points_pending = c.pending;
    // The script keeps the boxes of earlier cases, so the count is taken before the command and
    // the refusal must add exactly one.
    const std::size_t boxes = s.boxes().size();
    // An empty text stands for the case where the writer runs; this tests the first character for
    // the terminating zero.
    if (*c.box) {
      s.answer(1, c.box);
    } else {
      // The writer asks, then takes a file name.
      s.answer(1, c.command == 406 ? "Save background points ?" : "Save selected points ?");
      s.pick_file((dir / c.file).string());
      // The background writer shows two more boxes after the file name: one reports the new file,
      // the other offers to edit it, which is declined with button 2. The writer of selected
      // points has neither.
      if (c.command == 406) s.answer(1, "has been created").answer(2, "Edit background points file ?");
    }
    vx::rw_control(c.command);
    EXPECT_TRUE(s.done());
    if (*c.box) {
      // A fatal check, because back() below needs at least one box.
      ASSERT_EQ(s.boxes().size(), boxes + 1);
      EXPECT_EQ(s.boxes().back().request.title, vx::main_window_title()) << "no caption of its own";
      EXPECT_EQ(s.boxes().back().request.icon, kit::gui::box_icon::exclamation);
      EXPECT_FALSE(std::filesystem::exists(dir / c.file)) << "no writer ran";
      // log() has already cut one blank, so the copy stands in the file with two blanks before the
      // arrow.
      EXPECT_EQ(log().back(), std::string(" => ") + c.box) << "the message's log copy";
    } else {
      EXPECT_TRUE(std::filesystem::exists(dir / c.file)) << "the writer ran";
      EXPECT_EQ(c.command == 406 ? p.nb_background_points : p.nb_selected_points, 0) << "saved and dropped";
    }
  }
}

TEST_F(handover_commands, PeakEditingShowsItsHelpAndLeavesTheModeToItsProcedure) {
  auto& p = vexmira_params;
  struct {
    int command;
    const char* help;
  } cases[] = {{415, "Mouse: Left: select position & intensity  / Right: Valid & exit"},
               {416, "Mouse: Left: select peak to remove / Right: Valid & exit"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Any value other than 0 would do; the command must start the edit with an empty list of
    // edited points.
    p.nb_edited_points = 7;
    EXPECT_EQ(run(c.command), mode_mask) << "the redraw installs the add or remove procedure";
    EXPECT_EQ(status1(), c.help);
    EXPECT_DOUBLE_EQ(vx::menu_module.status_fields[0].width, 0.5);
    EXPECT_EQ(p.nb_edited_points, 0);
    // The two flags only choose which procedure the redraw installs. Afterwards the installed
    // mouse procedure carries the mode, so code that looks at the flags later finds neither
    // raised.
    EXPECT_EQ(p.mode_add_peaks + p.mode_remove_peaks, 0) << "back to 0 after the redraw";
  }
  // The log is not cleared between the two cases, so both lines are compared together and in
  // order.
  EXPECT_EQ(log(), (strings{"> Add reflexions to the automatic peaks list:",
                            "> Remove reflexions from the automatic peaks list:"}));
}

// The command runs twice, first with one pattern and then with a second curve in slot 2. Modes and
// counts are cleared in the first run too, while the display flag, the menu item and the plot
// change just in the second.
TEST_F(handover_commands, CancellingThePointsDropsTheExtraCurveOnlyWhenThereIsOne) {
  auto& p = vexmira_params;
  // One pattern: the modes and counts cleared, nothing else.
  p.peak_list_shown = 1;
  p.mode_selected_points = p.mode_background = 1;
  p.selected_points_pending = p.background_points_pending = p.nb_edited_points = 3;
  p.calc_pattern_flag = 1;
  // 0 is an available item and 1 a greyed one. Setting 0 by hand lets the check below show that
  // the command left the item alone.
  vx::set_item_state(415, 0);
  EXPECT_EQ(run(417), 0) << "no redraw";
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.peak_list_shown, 1);
  EXPECT_EQ(vx::menu_state(415), 0);
  // One sum stands for six values, so a failure tells that something was left over but not which
  // one.
  EXPECT_EQ(p.mode_selected_points + p.mode_background + p.selected_points_pending + p.background_points_pending +
                p.nb_edited_points + p.calc_pattern_flag,
            0);
  // A peak list in slot 2: dropped, pattern 1 current, the items greyed.
  load(2);
  p.background_points_shown = 1;
  // The four items are made available first, so that the greyed state found afterwards comes from
  // the command.
  for (int c : {112, 415, 416, 417}) vx::set_item_state(c, 0);
  EXPECT_EQ(run(417), zoom_mask);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.current_pattern, 1);
  EXPECT_EQ(p.peak_list_shown + p.background_points_shown, 0);
  for (int c : {112, 415, 416, 417}) EXPECT_EQ(vx::menu_state(c), 1) << c;
  EXPECT_EQ(log(), (strings{"> Cancel display of peak/background points", "> Cancel display of peak/background points"}));
}

// A name containing a "." gives its part before the first one plus "_INT", beside the data file.
// Without a ".", raw data take the last part of the extra path, as "/data/run/d20_0042" gives
// "d20_0042_INT", and the rest fall back to a fixed name; these files go to the current folder.
TEST_F(handover_commands, TheIntegrationFileIsNamedAfterThePattern) {
  auto& p = vexmira_params;
  const std::string header =
      "        Xlow       Xhigh    centroid     left BG  right BG   Integr. int.      pos. part      neg. part";
  struct {
    const char* name;
    int raw;
    const char* extra;
    const char* file;
    bool in_data_folder;   // else the current folder
  } cases[] = {{"scan.dat", 0, "", "scan_INT", true},
               {"a.b.xy", 0, "", "a_INT", true},   // up to the first "."
               {"scan", 0, "", "vmzr_integration.int", false},
               {"scan", 1, "/data/run/d20_0042", "d20_0042_INT", false},
               {"scan", 1, "no_separator", "vmzr_integration.int", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    p.data_file_features(1).name = c.name;
    p.data_file_features(1).path = (dir / c.name).string();
    p.data_file_features(1).extra = c.extra;
    p.raw_data_mode = c.raw;
    p.mode_integration = 0;
    // The other modes and their counts are raised so that the start of an integration has
    // something to clear.
    p.mode_selected_points = p.mode_background = 1;
    p.selected_points_pending = p.background_points_pending = 2;
    // Points picked before: the mode's first click is its first limit.
    p.nb_selected_points = p.nb_background_points = 2;
    clear_log();
    EXPECT_EQ(run(611), mode_mask);
    EXPECT_EQ(p.mode_integration, 1);
    EXPECT_EQ(p.mode_selected_points + p.mode_background, 0);
    EXPECT_EQ(p.selected_points_pending + p.background_points_pending, 0);
    EXPECT_EQ(p.nb_selected_points + p.nb_background_points, 0);
    // The read uses dir for every case, though two of the names are recorded without a folder: the
    // tests' current folder is dir. The header has to be in the file as soon as the command
    // returns, before a result is added.
    EXPECT_EQ(vexmira_test::read_all(dir / c.file), header + "\n");
    EXPECT_EQ(p.integration_results_file.trimmed(), c.in_data_folder ? (dir / c.file).string() : std::string(c.file));
    EXPECT_EQ(log(), (strings{"> Integration calculation", header}));
    // The command appends to an existing file. Two cases share the fixed name, and the last part
    // of this test starts again with scan_INT, so a file left behind would bring a second header
    // into the comparison.
    std::remove((dir / c.file).string().c_str());
  }
  // A second integration appends a second header.
  p.data_file_features(1).name = "scan.dat";
  p.data_file_features(1).path = (dir / "scan.dat").string();
  run(611);
  run(611);
  // The mode's results go to the same file (unit 33) until the mode ends.
  EXPECT_TRUE(unit_connected(33));
  // Written through the still open unit, in the way a mode's result would be. Closing the unit
  // comes before the read so that the line has reached the file.
  unit_write_line(33, "result");
  unit_close(33);
  EXPECT_EQ(vexmira_test::read_all(dir / "scan_INT"), header + "\n" + header + "\nresult\n");
}

TEST_F(handover_commands, AnIntegrationFileThatCannotBeWrittenIsReportedAndNoModeStarts) {
  auto& p = vexmira_params;
  p.data_file_features(1).name = "scan.dat";
  // The folder is not created, so opening the file for writing fails. The box must name the file
  // that could not be opened.
  p.data_file_features(1).path = (dir / "missing_folder" / "scan.dat").string();
  s.answer(1, "missing_folder/scan_INT");
  EXPECT_EQ(run(611), 0) << "no redraw, no mouse mode";
  EXPECT_TRUE(s.done());
  // The mode flag must stay 0 after the failure, since a started mode would write its results to a
  // file that is not open.
  EXPECT_EQ(p.mode_integration, 0);
  // The status of the failed opening is kept in the settings; 0 would mean success.
  EXPECT_NE(p.io_status, 0);
}

TEST_F(handover_commands, TheProfileFit) {
  auto& p = vexmira_params;
  // The fitters are told apart by the title of the resolution file chooser they open first, as
  // nothing else recorded here names the fitter that was started.
  constexpr const char* cw_irf = "Select an IRF file:";
  constexpr const char* tof_irf = "Select an IRF file (IRESO=5):";
  // The user leaves the fitter it started at once: the constant-wavelength
  // fitter asks for a resolution file (unless a fit is shown) and then shows
  // its dialog; the TOF fitter stops when no resolution file is chosen.
  auto leave_fitter = [&](const char* chooser) {
    if (*chooser) s.cancel();
    // Converted to std::string so that the texts are compared, not the pointers.
    if (std::string(chooser) != tof_irf) s.button(kit::rw::first_dialog_id, 2);
  };
  p.irf_file = "";
  p.ZQP_Format(1) = 10;
  // Off for now, so that the guide is not involved until the last part of this test, which turns
  // it on.
  p.help_files_on = 0;
  p.error_bars_on = 1;
  // Outside the measured space: the refusal and its log copy, nothing started.
  p.x_space = 2;
  s.answer(1, "=> Plot in 2Theta space !");
  vx::rw_control(612);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(s.boxes().back().request.title, "Ostrel not available");
  EXPECT_EQ(log(), (strings{"> Fit calculation", " => Ostrel not available: Plot in 2Theta space !"}));
  EXPECT_TRUE(s.choosers().empty()) << "no fitter started";
  // These settings change although the fit is refused: the command turns the error bars off and
  // takes over the format, here 10, and the path of the data file before it checks the space.
  EXPECT_EQ(p.error_bars_on, 0);
  EXPECT_EQ(p.fit_data_format, 10);
  EXPECT_EQ(p.fit_data_file.trimmed(), p.data_file_features(1).path.trimmed());
  // A peak list starts the fitter of the data's variable at once, in the
  // measured space or the single-crystal spaces.
  for (int space : {6, 7}) {
    SCOPED_TRACE(space);
    // Raised again in each pass so that the route taken does not depend on what the previous fit
    // left behind.
    p.peak_list_shown = 1;
    p.x_space = space;
    leave_fitter(cw_irf);
    vx::rw_control(612);
    EXPECT_TRUE(s.done());
    ASSERT_FALSE(s.choosers().empty());
    EXPECT_EQ(s.choosers().back().request.title, cw_irf);
  }
  p.x_space = 1;
  // The third row has TOF data marked as single crystal and still expects the constant-wavelength
  // chooser, so the single-crystal flag outranks the TOF flag.
  struct {
    int two_theta, tof, single_crystal;
    const char* fitter;   // the resolution file chooser of the fitter started
  } fitters[] = {{1, 0, 0, cw_irf}, {0, 1, 0, tof_irf}, {0, 1, 1, cw_irf}};
  for (const auto& f : fitters) {
    SCOPED_TRACE(f.fitter);
    p.peak_list_shown = 1;
    p.data_2theta = f.two_theta, p.data_in_tof = f.tof, p.single_crystal_data = f.single_crystal;
    leave_fitter(f.fitter);
    vx::rw_control(612);
    EXPECT_TRUE(s.done());
    ASSERT_FALSE(s.choosers().empty());
    EXPECT_EQ(s.choosers().back().request.title, f.fitter);
  }
  // A fit result shown (format 100) refits without a peak list: the fit
  // counts as done, so no resolution file is asked before the dialog.
  p.peak_list_shown = 0, p.data_2theta = 1, p.data_in_tof = 0, p.single_crystal_data = 0;
  p.current_format = 100;
  // Starts at 0 on purpose. The chooser is skipped because of the format shown, not because of a
  // flag left from an earlier fit.
  p.fit_done = 0;
  // Choosers of the earlier fits stay in the script's record, so the proof that no file was asked
  // for is that this number does not grow.
  const std::size_t choosers = s.choosers().size();
  leave_fitter("");
  vx::rw_control(612);
  EXPECT_TRUE(s.done()) << "the fitter's dialog shown";
  EXPECT_EQ(s.choosers().size(), choosers);
  // Otherwise the user picks background and peaks first; the guide's section
  // when the help files are on.
  vexmira_test::put(dir / "docs" / "vexmira.ins", "6.9 Profile fitting\n fit text\n6.10 Reload\n");
  p.vexmira_directory = dir.string();
  // With no peak list and neither a fit format nor a finished fit, the command cannot start a
  // fitter and has to begin with the picking of background and peaks.
  p.current_format = 1, p.fit_done = 0;
  p.help_files_on = 1;
  p.guide_window = 0;
  // Left over on purpose; picking has to begin with both counts at 0.
  p.fit_peak_count = p.selected_points_pending = 3;
  EXPECT_EQ(run(612), mode_mask) << "the fitter's picking procedure";
  EXPECT_NE(p.guide_window, 0) << "the guide's section shown";
  EXPECT_EQ(p.single_peak_fit, 1);
  EXPECT_EQ(p.fit_peak_count + p.selected_points_pending, 0);
  EXPECT_EQ(status1(), "Mouse: Left: select left background / Right: Valid & exit");
  EXPECT_EQ(vx::menu_state(123), 1);
}

// Each row sends one command and ends the service it reaches at the first thing shown. This checks
// the hand-over and the command's log line, not the work of the service.
TEST_F(handover_commands, CommandsThatHandOverToOneService) {
  auto& p = vexmira_params;
  // This folder is not created, so the guide commands cannot find their files and answer with a
  // box naming the missing one. That proves the hand-over without an editor being started.
  p.vexmira_directory = p.quorvel_directory = (dir / "guides").string();
  // What the service shows first, and how the user leaves it: 'b' a box
  // (OK; its title or text holds the words), 'c' a file chooser cancelled
  // (its title), 'd' a dialog cancelled, 'y' a Yes/No dialog
  // answered Yes (fit all points), 'n' nothing (too few points).
  struct {
    int command;
    const char* line;   // "" none
    char shows;
    const char* words;
  } cases[] = {
      {609, "> Constant time normalization of data", 'b', "This routine is adapted for UXD files containing several scans"},
      {616, "> Automatic fit of a single peak:", 'b', "! The plot window must frame a peak"},
      {617, "> Automatic fit of a cupper single doublet:", 'b', "! The plot window must frame a peak"},
      {618, "> Automatic fit of a molybenum single doublet:", 'b', "! The plot window must frame a peak"},
      {619, "> Automatic fit of a cobalt single doublet:", 'b', "! The plot window must frame a peak"},
      {620, "> Background points selection:", 'd', ""},
      {621, "> Remove background contribution:", 'b', "! Not enough data points to determine correctly background points !"},
      {624, "> Select and read IRF file", 'c', "Select an IRF file:"},
      {625, "> Linear fit of microstructural data", 'y', ""},
      {626, "> Determination of the crystallinity rate of a polymer", 'n', ""},
      {508, " > Save data as a WHP file", 'b', "! No Williamson Hall or size-strain plot to save !"},
      {510, " > Save data as a ASS file", 'b', "! No Williamson Hall or size-strain plot to save !"},
      {804, " Enter X, Y, main legends", 'd', ""},
      {1101, "> Edit Vexmira user's guide (Vexmira.ins file)", 'b', "vexmira.ins does not exist"},
      {1103, "> Edit QUORVEL user's guide (QUORVEL.ins file)", 'b', "quorvel.ins does not exist"},
      {1108, "> Edit BEXTRAL user's guide (BEXTRAL.ins file)", 'b', "bextral.ins does not exist"},
      {1109, "> Edit PLINNAR user's guide (PLINNAR.ins file)", 'b', "plinnar.ins does not exist"},
      {1110, "> Edit SERAPHY user's guide (SERAPHY.ins file)", 'b', "seraphy.ins does not exist"},
      {1111, "> Edit Muldex user's guide (MULDEX.ins file)", 'b', "muldex.ins does not exist"},
      {1113, "> Edit Irvanta user's guide (Irvanta.inf file)", 'b', "Irvanta.inf does not exist"},
      {1115, "> Edit Sorvane user's guide (Sorvane.inf file)", 'b', "Sorvane.inf does not exist"},
      {1117, "> Display Vexmira news (Vexmira.new file)", 'b', "vexmira.new does not exist"},
      {1119, "> Display Quorvel news (quorvex.inf)", 'b', "quorvex.inf does not exist"},
      {1121, "> Display Vexmira settings (Vexmira.set file)", 'b', "Vexmira setting file (vexmira.set) does not exist"},
      {1137, "", 'b', "About Vexmira:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Loaded anew for each row, so that a service which changed the points or the pattern count
    // does not affect the next row.
    load(1);
    clear_log();
    const std::size_t choosers = s.choosers().size();
    if (c.shows == 'b') s.answer(1, c.words);
    // The background removal shows two boxes, the one from the table and then this one. For the
    // other rows marked 'b' the chain below matches nothing and adds no answer.
    if (c.command == 621) s.answer(1, " You have to select background points before !");
    else if (c.shows == 'c') s.cancel();
    else if (c.shows == 'd') s.button(kit::rw::first_dialog_id, 2);
    else if (c.shows == 'y') s.button(kit::rw::first_dialog_id, 6);
    // The crystallinity rate leaves its mouse mode; the others do not redraw.
    EXPECT_EQ(run(c.command) != 0, c.command == 626) << "no redraw";
    EXPECT_TRUE(s.done()) << "the service shown";
    if (c.shows == 'c') {
      ASSERT_EQ(s.choosers().size(), choosers + 1);
      EXPECT_EQ(s.choosers().back().request.title, c.words);
    }
    const strings l = log();
    // This row has no command line in the table. The first line in its log is the start of the
    // box's own text, which is searched for the program's title.
    if (c.command == 1137) {
      // The box's text copied to the log.
      ASSERT_FALSE(l.empty());
      EXPECT_NE(l.front().find("Vexmira   [September 2007]"), std::string::npos);
    } else {
      ASSERT_FALSE(l.empty());
      // The front alone is compared, because the service may add lines of its own after the
      // command's.
      EXPECT_EQ(l.front(), c.line) << "the command's line first";
    }
  }
}

TEST_F(handover_commands, TheMicrostructurePlotsAreRebuiltAndLoggedLast) {
  auto& p = vexmira_params;
  // Must agree with what load(1) writes. From 10 and 101 the WHP point is sqrt(101) / 10 = 1.00499
  // and 101 / 10 = 10.1; the ASS point is 101 / 100 = 1.01 and 10.1 * 10.1 = 102.01.
  const float x = 10.0f, y = 101.0f;   // the first point of pattern 1
  struct {
    int command;
    float x, y;   // the first point rebuilt
    int whp, ass;
    const char* line;
  } cases[] = {{507, std::sqrt(y) / x, y / x, 1, 0, " > Change from a ASS to a WHP plot"},
               {509, y / (x * x), (y / x) * (y / x), 0, 1, " > Change from a WHP to a ASS plot"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Needed in both passes: the command overwrites the points in place, and the second
    // expectation is calculated from the original ones.
    load(1);
    clear_log();
    p.calc_pattern_flag = 1;
    p.non_pattern_plot = 0;
    run(c.command);
    EXPECT_FLOAT_EQ(p.X(1, 1), c.x) << "the points rebuilt";
    EXPECT_FLOAT_EQ(p.Y(1, 1), c.y);
    EXPECT_EQ(p.non_pattern_plot, 1);
    EXPECT_EQ(p.whp_plot, c.whp);
    EXPECT_EQ(p.ass_plot, c.ass);
    EXPECT_EQ(p.calc_pattern_flag, 0);
    // The whole log is compared, so the command may write this one line and no other.
    EXPECT_EQ(log(), strings{c.line});
  }
}

TEST_F(handover_commands, FitsFromAPeakFileResetFirst) {
  auto& p = vexmira_params;
  struct {
    int command;
    int two_theta;
  } cases[] = {{614, 1}, {615, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    load(1);
    p.data_2theta = c.two_theta;
    p.points_selected = 0;
    // The cancelled chooser ends the fitter before it reads anything. What is checked afterwards
    // is the state that the command itself leaves.
    s.cancel();
    vx::rw_control(c.command);
    EXPECT_TRUE(s.done());
    // Only a fit from a file asks for the peak file: the flag was up while
    // the fitter ran, and the patterns were reset before it.
    ASSERT_FALSE(s.choosers().empty());
    EXPECT_EQ(s.choosers().back().request.title, "Select Profile fitting input file to edit");
    EXPECT_EQ(p.nb_patterns, 0) << "after the reset";
    // The flag has to come down on the cancelled path too; left up, it would make a later fit ask
    // for a file.
    EXPECT_EQ(p.fit_from_file, 0);
  }
}

// Two runs from a flag of 0 must give 1 and then 0, with one log line per run. The two lines
// differ except for 702, which logs the same text both ways.
TEST_F(handover_commands, TogglesTwiceLeaveEverythingAsItWas) {
  auto& p = vexmira_params;
  struct {
    int command;
    // Points into the shared settings, so the loop can reset and read the flag of any row through
    // the table.
    int* flag;
    const char* first;    // line after the first toggle (flag starting at 0)
    const char* second;
    bool redraws;
    // The state is 8 when the item is checked and 0 when it is plain.
    int item_checked_after_first;   // -1: no item follows the flag
  } cases[] = {
      {702, &p.zero_difference_on, "> Plot an horizontal line as Yobs-Ycalc = 0",
       "> Plot an horizontal line as Yobs-Ycalc = 0", true, -1},
      {704, &p.hide_excluded_regions, "> Don't plot in excluded regions", "> Plot in excluded regions", true, -1},
      {705, &p.equi_f2_line, "> Plot the y = x line", "> Don't plot the y = x line", true, -1},
      {803, &p.write_file_names, "> Write files names on screen", "> Don't write files names on screen", true, 8},
      {806, &p.write_Y_negative_graduations, "> Write Y negative graduations", "> Don't write Y negative graduations",
       true, -1},
      {1123, &p.help_files_on, "> Display Help Files in windows", "> Don't display Help Files in windows", false, 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    *c.flag = 0;
    clear_log();
    EXPECT_EQ(run(c.command) != 0, c.redraws);
    EXPECT_EQ(*c.flag, 1);
    if (c.item_checked_after_first >= 0) {
      EXPECT_EQ(vx::menu_state(c.command), c.item_checked_after_first);
    }
    // Command 803 drives a second flag along with its own, and the two must agree after both
    // toggles.
    if (c.command == 803) {
      EXPECT_EQ(p.write_PRF_filename, 1);
    }
    EXPECT_EQ(run(c.command) != 0, c.redraws);
    EXPECT_EQ(*c.flag, 0);
    if (c.item_checked_after_first >= 0) {
      EXPECT_EQ(vx::menu_state(c.command), 0);
    }
    if (c.command == 803) {
      EXPECT_EQ(p.write_PRF_filename, 0);
    }
    EXPECT_EQ(log(), (strings{c.first, c.second}));
  }
}

TEST_F(handover_commands, TextColoursAnsweredAndCancelled) {
  auto& p = vexmira_params;
  // All six start from 11, a value other than the one picked below, so that both an unchanged and
  // a changed colour can be recognised.
  p.main_legend_colour = p.x_legend_colour = p.y_legend_colour = 11;
  p.x_graduations_color = p.y_graduations_color = p.hkl_colour = 11;
  // Which line carries the number differs by row. Most log the new colour after a choice and no
  // number after Cancel; 808 and 809 log no number after a choice and the current colour after
  // Cancel. The number is right-aligned in ten columns: five blanks before 65280, eight before 11.
  struct {
    int command;
    const char* title;
    int* colour;
    const char* chosen;
    const char* cancelled;
  } cases[] = {
      {807, "Select color for main legend text:", &p.main_legend_colour, " > Select main legend color:     65280",
       "> Select main legend color:"},
      {808, "Select color for X legend text:", &p.x_legend_colour, "> Select X legend color:",
       " > Select X legend color:        11"},
      {809, "Select color for Y legend text:", &p.y_legend_colour, "> Select Y legend color:",
       " > Select Y legend color:        11"},
      {810, "Select color for X graduations text:", &p.x_graduations_color, " > Select X graduations color:     65280",
       "> Select X graduations color"},
      {811, "Select color forY graduations text:", &p.y_graduations_color, " > Select Y graduations color:     65280",
       "> Select Y graduations color:"},
      {812, "Select color for (hkl) indices:", &p.hkl_colour, " > Select (hkl) indices color:     65280",
       "> Select (hkl) indices color:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    clear_log();
    // The cancelled run comes first, so its line stands first in the log. A cancelled colour is
    // logged too, unlike a cancelled font.
    s.cancel();
    EXPECT_EQ(run(c.command), 0) << "Cancel: no redraw";
    EXPECT_EQ(*c.colour, 11);
    EXPECT_EQ(s.choosers().back().title, c.title);
    s.pick_colour(65280);
    EXPECT_EQ(run(c.command), zoom_mask);
    EXPECT_EQ(*c.colour, 65280);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(log(), (strings{c.cancelled, c.chosen}));
    *c.colour = 11;
  }
}

TEST_F(handover_commands, TextFontsAnsweredAndCancelled) {
  auto& p = vexmira_params;
  // The angle of a new font comes from these settings, as the font chooser does not return one.
  // The expected angles in the table repeat them: 5 for the X legend, 90 for the Y legend and the
  // indices.
  p.main_legend_angle = 0, p.x_legend_angle = 5, p.y_legend_angle = 90, p.hkl_font_angle = 90;
  struct {
    int command;
    double angle;   // of the font made (0: not turned)
    const char* title;
    int* font;
    const char* line;   // without the handle
  } cases[] = {
      {813, 0, "Select a font for the title: ", &p.main_title_font, " > Select main legend font: "},
      {814, 5, "Select a font for X legend text: ", &p.x_legend_font, " > Select X legend font: "},
      {815, 90, "Select a font for the Y legende text: ", &p.y_legend_font, " > Select Y legend font: "},
      {816, 0, "Select a font for X graduations: ", &p.x_graduation_font, " > Select X graduations font: "},
      {817, 0, "Select a font for Y gradutions: ", &p.y_graduation_font, " > Select Y graduations font: "},
      {818, 0, "Select a font for file names: ", &p.file_names_font, " > Select file name font: "},
      {819, 90, "Select a font for (hkl) indices: ", &p.hkl_font, " > Select (hkl) indices font: "},
  };
  kit::rw::font_spec start;
  start.face = "Times New Roman", start.size = 12, start.bold = true;
  // The settings hold fonts as handles. This one is given to each font in turn, so the test can
  // check that a chooser opens with its face and size.
  const int current = kit::rw::select_font(start);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    *c.font = current;
    // Only 814 may raise this flag, and the reset makes that visible for the rows after it.
    p.x_legend_font_chosen = 0;
    clear_log();
    s.cancel();
    EXPECT_EQ(run(c.command), 0) << "Cancel: nothing";
    // The same handle as before: Cancel must neither make a new font nor lose the old one.
    EXPECT_EQ(*c.font, current);
    EXPECT_TRUE(log().empty());
    ASSERT_FALSE(s.choosers().empty());
    EXPECT_EQ(s.choosers().back().title, c.title);
    EXPECT_EQ(s.choosers().back().initial_font.face, "Times New Roman") << "opened on the current font";
    EXPECT_EQ(s.choosers().back().initial_font.size, 12);
    kit::gui::font_choice chosen;
    chosen.face = "Arial", chosen.size = 14, chosen.italic = true;
    s.pick_font(chosen);
    EXPECT_EQ(run(c.command), zoom_mask);
    EXPECT_TRUE(s.done());
    // Fatal, because the handle is looked up next to read back the font that was made.
    ASSERT_GT(*c.font, 0);
    const kit::rw::font_spec made = kit::rw::font_data(*c.font);
    EXPECT_EQ(made.face, "Arial");
    EXPECT_EQ(made.size, 14);
    EXPECT_TRUE(made.italic);
    EXPECT_DOUBLE_EQ(made.angle, c.angle);
    EXPECT_EQ(p.x_legend_font_chosen, c.command == 814 ? 1 : 0);
    // Built at run time since the handle is not known in advance. With a handle of 12 the text of
    // the row is followed by seven blanks and "12".
    char line[96];
    std::snprintf(line, sizeof line, "%s%9d", c.line, *c.font);
    EXPECT_EQ(log(), strings{line});
  }
}

TEST_F(handover_commands, GraduationsLegendsAndPositions) {
  auto& p = vexmira_params;
  constexpr int dlg = kit::rw::first_dialog_id;
  // 805: the dialog's flags logged after it; the dialog redraws on OK.
  p.write_x_graduations = p.write_y_graduations = 1;
  // The X box is unticked and the dialog confirmed with button 1, while the Y box is left as it
  // was. Hence N for X and Y for Y in the lines below.
  s.check(dlg, 1001, false).button(dlg, 1);
  EXPECT_EQ(run(805), zoom_mask) << "the dialog's own redraw";
  EXPECT_TRUE(s.done());
  // The file has twelve blanks before these two lines, of which log() cuts one.
  const std::string indent(11, ' ');
  EXPECT_EQ(log(), (strings{"> Write or not graduations:", indent + ". on X axis: N", indent + ". on Y axis: Y"}));
  // 804 and 820 redraw only when their dialog was confirmed.
  struct {
    int command;
    const char* dialog;
  } cases[] = {{804, "Enter plot legend:"}, {820, "Enter positions and rotation values:"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    // Button 2 cancels and button 1 confirms. The cancelled run must return 0, which also shows
    // that the redraw in the second run is caused by the confirmation.
    s.button(dlg, 2);
    EXPECT_EQ(run(c.command), 0);
    s.button(dlg, 1);
    EXPECT_EQ(run(c.command), zoom_mask);
    EXPECT_TRUE(s.done());
  }
  EXPECT_EQ(p.fixed_legends, 1) << "the legends entered are the user's";
}

TEST_F(handover_commands, ProgramsStartByArgumentVector) {
  auto& p = vexmira_params;
  // The folder's name contains a blank on purpose. It has to arrive as one argument, which a
  // command line split at blanks would not give.
  p.working_directory = (dir / "my data").string() + "/";
  p.pendrask_program = "no_such_pendrask";
  p.kelvarox_program = "/opt/talvanor/bin/kelvarox";
  p.dunsolo_program = "";
  // The script stands in for these programs, which report success with 0. The third is registered
  // under its bare name, although the settings hold its full path.
  s.program("xdg-open", [](const strings&, const std::string&) { return 0; });
  s.program("xcalc", [](const strings&, const std::string&) { return 0; });
  s.program("kelvarox", [](const strings&, const std::string&) { return 0; });
  vx::rw_control(902);
  vx::rw_control(947);
  vx::rw_control(926);
  vx::rw_control(927);   // no program named: nothing starts
  // A program not on this machine: the kit's launcher names it.
  s.answer(1, "no_such_pendrask");
  vx::rw_control(925);
  EXPECT_TRUE(s.done());
  // Five commands but four starts, as 927 has no program. The failed start of 925 is recorded as
  // well, with started false.
  ASSERT_EQ(s.starts().size(), 4u);
  EXPECT_EQ(s.starts()[0].argv, (strings{"xdg-open", (dir / "my data").string() + "/"}));
  EXPECT_EQ(s.starts()[1].argv, strings{"xcalc"});
  EXPECT_EQ(s.starts()[2].argv, strings{"/opt/talvanor/bin/kelvarox"});
  EXPECT_EQ(s.starts()[2].dir, p.working_directory.trimmed());
  EXPECT_EQ(s.starts()[3].argv, strings{"no_such_pendrask"});
  EXPECT_FALSE(s.starts()[3].started);
  // 927 logs its line although nothing is started, and 947 starts its program without a line.
  EXPECT_EQ(log(), (strings{" Run Windows Explorer in the current directory", "> Run Kelvarox program",
                            "> Run Dunsolo program", "> Run Pendrask program"}));
}

TEST_F(handover_commands, TheIniFilesAreEditedOnlyWhenNamed) {
  auto& p = vexmira_params;
  p.editor_program = "gedit";
  s.program("gedit", [](const strings&, const std::string&) { return 0; });
  p.bextral_ini_file = "";
  p.plinnar_ini_file = (dir / "plinnar.ini").string();
  vx::rw_control(915);
  vx::rw_control(916);
  // Two commands and one start: the editor opens for the file that is named. Both commands log
  // their line, so the log alone does not tell whether an editor was opened.
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (strings{"gedit", (dir / "plinnar.ini").string()}));
  EXPECT_EQ(log(), (strings{"> Edit the BEXTRAL.ini file", "> Edit the PLINNAR.ini file"}));
}

TEST_F(handover_commands, UserProgramNamesAreLoggedToSixteenCharacters) {
  auto& p = vexmira_params;
  // The slot numbers start at 1 and the commands follow them: 928 runs slot 1 and 939 slot 12. The
  // first name is cut after 16 characters, "a_very_long_prog"; the second is shorter and stays
  // whole.
  p.user_progr_name(1) = "a_very_long_program_name";
  p.user_progr_name(12) = "short";
  vx::rw_control(928);
  vx::rw_control(939);
  const strings l = log();
  ASSERT_GE(l.size(), 2u);
  EXPECT_EQ(l.front(), "> Run 1st program defined by the user: a_very_long_prog");
  // Searched for, not expected at the end, because starting the programs may add other lines.
  EXPECT_NE(std::find(l.begin(), l.end(), "> Run 12th program defined by the user: short"), l.end());
}


// The X-space commands over every measured variable, space shown first and
// space asked: the code, the legend, item 802 and the first X value against
// the direct formula.
TEST_F(handover_commands, EveryXSpaceFromEverySpaceOfEachVariable) {
  auto& p = vexmira_params;
  // Indexed by the code of the space. Entry 1 is empty because the measured space takes its legend
  // from the variable. The escape \xC5 is the single Latin-1 byte of the angstrom sign, not its
  // UTF-8 form.
  const char* legends[6] = {"", "", "Q (\xC5-1)", "d (\xC5)", "sin Theta / lambda (\xC5-1)", "s = 1 / d (\xC5-1)"};
  struct variable {
    const char* name;
    int two_theta, tof, energy;
    float constant;   // wavelength, or p1
    const char* legend;
  } variables[3] = {{"2theta", 1, 0, 0, 1.5406f, "2 Theta (deg.)"},
                    {"tof", 0, 1, 0, 7450.0f, "t.o.f. (microsec.)"},
                    {"energy", 0, 0, 1, 6.1992f, "Energy (Kev)"}};
  // Three variables, five spaces to start from, five to go to, and the osz flag off and on make
  // 150 conversions. Pairs with the same space twice are included and must leave the value as it
  // is.
  for (const auto& v : variables)
    for (int from = 1; from <= 5; ++from)
      for (int to = 1; to <= 5; ++to)
        for (int osz = 0; osz <= 1; ++osz) {
          SCOPED_TRACE(std::string(v.name) + " " + std::to_string(from) + " -> " + std::to_string(to) +
                       (osz ? " osz" : ""));
          load(1);
          const double x0 = v.tof ? 5000.0 : v.energy ? 20.0 : 40.0;
          p.X(1, 1) = static_cast<float>(x0);
          // The data are declared to be in the measured space before the variable is set, because
          // load does not reset the space left by the previous round.
          p.x_space = 1;
          p.data_2theta = v.two_theta, p.data_in_tof = v.tof, p.data_in_energy = v.energy;
          p.longueur_d_onde(1) = v.constant;
          p.p1(1) = v.tof || v.energy ? v.constant : 0.0f;
          // Of the two flags exactly one is raised: the wavelength for 2theta data, the
          // coefficient for time-of-flight and energy data.
          p.wavelength_known = v.two_theta;
          p.coefficient_ok = 1 - v.two_theta;
          p.osz_file_shown = osz;
          // Command 501 + n asks for space n, so 502 is the measured space and 506 is 1/d. This
          // first command brings the data to the starting space; the one under test comes after
          // the log is cleared.
          vx::rw_control(501 + from);
          ASSERT_EQ(p.x_space, from);
          // Made available by hand, so that a greyed state found later was set by the second
          // command.
          vx::set_item_state(802, 0);
          clear_log();
          vx::rw_control(501 + to);
          EXPECT_EQ(p.x_space, to);
          EXPECT_EQ(p.x_legend.trimmed(), to == 1 ? v.legend : legends[to]);
          // Item 802 stays available in one situation: 2theta data from an osz file, shown in the
          // measured space. In the others it is greyed.
          EXPECT_EQ(vx::menu_state(802), to == 1 && osz && v.two_theta ? 0 : 1);
          const double c = v.constant;
          // The spacing d is calculated directly from the starting value: 1.5406 / (2 sin 20) =
          // 2.2522 for 2theta, 5000 / 7450 = 0.6711 for time of flight, 6.1992 / 20 = 0.30996 for
          // energy. The five expected values follow from d and x0.
          const double d = v.two_theta ? c / (2 * std::sin(x0 / 2 * 3.14159265358979 / 180)) : v.tof ? x0 / c : c / x0;
          const double want[6] = {0, x0, 2 * 3.14159265358979 / d, d, 1 / (2 * d), 1 / d};
          // The tolerance is relative, 0.008 for an expected 40, because the value is held in
          // single precision and may have been converted twice.
          EXPECT_NEAR(p.X(1, 1), want[to], 2e-4 * want[to]);
          static const char* lines[6] = {"", "> Plot in 2Theta/tof/energy space", "> Plot in Q space",
                                         "> Plot in d space", "> Plot in sin(Theta)/l space", "> Plot in 1/d space"};
          EXPECT_EQ(log(), strings{lines[to]});
        }
}

TEST_F(handover_commands, TheMeasuredSpaceShownAgainAsksAnUnknownVariableAndRedraws) {
  auto& p = vexmira_params;
  p.data_2theta = p.data_in_tof = p.data_in_energy = 0;
  p.x_space = 1;
  p.x_legend = "old";
  // With the variable unknown the command must ask. Radio button 1002 chooses time of flight and
  // button 1 confirms.
  s.radio(kit::rw::first_dialog_id, 1002).button(kit::rw::first_dialog_id, 1);
  EXPECT_EQ(run(502), zoom_mask);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.data_in_tof, 1);
  EXPECT_EQ(p.x_legend.trimmed(), "t.o.f. (microsec.)");
  // Known variable: nothing converted, only the redraw.
  const float x = p.X(1, 1);
  EXPECT_EQ(run(502), zoom_mask);
  EXPECT_EQ(p.X(1, 1), x);
  EXPECT_EQ(p.x_space, 1);
  // A derived space asked with no variable set: the data are taken as 2theta.
  load(1);
  p.x_space = 1;
  p.data_2theta = p.data_in_tof = p.data_in_energy = 0;
  p.longueur_d_onde(1) = 1.5406f;
  p.wavelength_known = 1;
  // No answer is queued here, because a derived space does not ask for the variable but settles on
  // 2theta.
  vx::rw_control(503);
  EXPECT_EQ(p.data_2theta, 1);
  EXPECT_EQ(p.x_space, 2);
}


TEST_F(handover_commands, TheReflectionListsAreMadeAgain) {
  auto& p = vexmira_params;
  struct {
    int command;
    int* window;
    const char* line;
  } cases[] = {{701, &p.hkl_list_window, "> Display the Bragg reflexions"},
               {802, &p.positions_list_window, "> Display the reflexions list"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    kit::rw::window_spec w;
    w.title = "old list";
    *c.window = kit::rw::create_window(w);
    // The handle is copied since the command replaces the one in the settings.
    const int old = *c.window;
    clear_log();
    // The positions list also reports its file in a box; the list of command 701 does not.
    if (c.command == 802) s.answer(1, "reflections_positions.lst");
    vx::rw_control(c.command);
    EXPECT_TRUE(s.done());
    // Fails when the old handle still exists while the setting holds another one. The second
    // condition allows for the kit giving the new window the same number as the old.
    EXPECT_FALSE(kit::rw::window_exists(old) && *c.window != old) << "the old window closed";
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().front(), c.line) << "first, before the list's own lines";
  }
}


// The log lines of the launching commands, each with its chooser cancelled.
TEST_F(handover_commands, LaunchingCommandsLogTheirLine) {
  auto& p = vexmira_params;
  // Slot 2 belongs to command 911, whose log line is put together from this extension and type.
  p.user_file_extension(2) = "*.cif";
  p.user_file_type(2) = "CIF files";
  struct {
    int command;
    const char* line;
  } cases[] = {{903, " Select and edit a file"},        {904, "> Select and edit a PCR file"},
               {905, "> Select and edit a PIK file"},     {906, "> Select and edit a BXR file"},
               {907, "> Select and edit a PLINNAR file"}, {908, "> Select and edit a SERAPHY file"},
               {909, "> Select and edit a SAT file"},     {911, "> Select and edit a *.cif CIF files"},
               {921, "> Run BEXTRAL program"},            {922, "> Run PLINNAR program"},
               {923, "> Run SERAPHY program"},            {924, "> Run MULDEX program"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    clear_log();
    // MULDEX is started without a chooser, so its row expects the box saying it is not installed.
    // The other rows end at their file chooser.
    if (c.command == 924) s.answer(1, "muldex is not installed");   // started at once
    else s.cancel();
    vx::rw_control(c.command);
    EXPECT_TRUE(s.done());
    ASSERT_FALSE(log().empty());
    EXPECT_EQ(log().front(), c.line);
  }
}

// The background copy is named as the input files are: after the data
// file's name up to its first "."; a dot in a folder's name does not count.
TEST_F(handover_commands, TheBackgroundCopyIsNamedAsTheInputFiles) {
  auto& p = vexmira_params;
  // The source is the background.xy in the tests' current folder; the copy goes beside the data
  // file, into run.2026.
  vexmira_test::put(dir / "background.xy", "10 5\n20 6\n");
  std::filesystem::create_directories(dir / "run.2026");
  p.nb_selected_points = 3;
  // The first name has two dots and is cut at the first, giving "si_background.xy". The second has
  // none, so no copy is made and the recorded name stays blank.
  for (const auto& [data, copy] : {std::pair{"si.hr.xy", "si_background.xy"}, std::pair{"plain", ""}}) {
    SCOPED_TRACE(data);
    // Cleared in each pass, otherwise the name from the first pass would still be there in the
    // second.
    p.background_copy_file = "";
    p.data_file_features(1).path = (dir / "run.2026" / data).string();
    s.button(kit::rw::first_dialog_id, 2);
    vx::rw_control(410);
    EXPECT_TRUE(s.done());
    if (*copy) {
      EXPECT_EQ(p.background_copy_file.trimmed(), (dir / "run.2026" / copy).string());
      EXPECT_EQ(vexmira_test::read_all(dir / "run.2026" / copy), "10 5\n20 6\n");
    } else {
      EXPECT_EQ(p.background_copy_file.trimmed(), "");
    }
  }
  // This is the name that would result if the first "." were looked for in the whole path, where
  // it is found in run.2026.
  EXPECT_FALSE(std::filesystem::exists(dir / "run_background.xy"));
}

// A background copy beside the data file that fails is shown; the dialog follows.
TEST_F(handover_commands, AFailedBackgroundCopyIsShown) {
  auto& p = vexmira_params;
  vexmira_test::put(dir / "background.xy", "10 5\n20 6\n");
  // The folder gone is not created, so the copy has nowhere to go although its source exists.
  p.data_file_features(1).path = (dir / "gone" / "quartz.dat").string();
  p.nb_selected_points = 3;
  s.answer(1, "! Problem to copy background.xy to " + (dir / "gone" / "quartz_background.xy").string() + " !");
  // Queued after the box: the failed copy does not end the command, and its dialog still opens and
  // has to be cancelled.
  s.button(kit::rw::first_dialog_id, 2);
  vx::rw_control(410);
  EXPECT_TRUE(s.done());
  // The name of the intended copy is kept even though the copy failed, so a name found in this
  // setting does not prove that the file exists.
  EXPECT_EQ(p.background_copy_file.trimmed(), (dir / "gone" / "quartz_background.xy").string());
}

}  // namespace
