// The shared window services on the scripted model: the end box, the export
// question, the diffractometer, U V W and EXPO dialogs with their items and
// results, the resolution-file reader, the settings-file helpers, and the
// options by which the two indexing programs differ.
#include "indexing/window_services/window_services.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"

namespace gui = kit::gui;
namespace rw = kit::rw;
namespace fs = std::filesystem;
namespace ws = window_services;
using kit::model::script;

namespace {

// The tests reach their dialogs through this one id, even when a test opens several in turn. That
// holds only while a dialog is closed before the next one opens, as with the U V W dialog that
// follows the diffractometer dialog.
constexpr int dlg = rw::first_dialog_id;

// Gives an empty directory of its own to each name. The process id keeps test runs going on at the
// same time apart, and the removal first clears what a broken-off run left behind. A second call
// with the same name would empty the first directory, and the caller removes it at the end.
fs::path scratch(const std::string& name) {
  fs::path d = fs::temp_directory_path() / ("window_services_" + name + "_" + std::to_string(::getpid()));
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

// Replaces the whole file, which must lie in an existing directory. Binary mode writes the line
// ends just as the text gives them.
void put(const fs::path& p, const std::string& text) {
  std::ofstream f(p, std::ios::binary);
  f << text;
}

// Holds the state that outlives one test: the toolkit's dialogs, the working directory and
// VEXMIRA. All three are put back around each test, so the tests may run in any order.
class services : public ::testing::Test {
 protected:
  // The person's side of the dialogs. Steps are queued before the call that opens the dialog, and
  // a then step runs its checks while the dialog is still open.
  script s;
  std::string home;
  // VEXMIRA is cleared so that settings of the machine running the tests cannot change the values
  // the dialogs propose. The working directory is noted here, before a test can leave it.
  void SetUp() override {
    rw::reset();
    home = kit::os::cwd();
    kit::os::set_env("VEXMIRA", "");
  }
  // Runs after a failed ASSERT too, so a test that stops halfway does not leave the next one in
  // its scratch directory.
  void TearDown() override {
    kit::os::change_dir(home);
    kit::os::set_env("VEXMIRA", "");
    rw::reset();
  }
  // The captions of the dialog's fields, in order, as the kit shows them.
  static std::vector<std::string> captions(int d) {
    // The dialog must be open, so this is called from then steps. For the headings, edit fields
    // and radios, place i in the list is control 1001 + i; the OK and Cancel buttons at the end
    // answer to their own ids, 1 and 2.
    std::vector<std::string> out;
    for (const auto& f : gui::dialog(d)->fields) out.push_back(f.text);
    return out;
  }
};

// The call can only set the flag: a value beginning with y or Y after its blanks gives 1, and
// anything else leaves the flag as it came. The key is not looked at, so "x = yellow" counts as a
// yes; the caller has to pick the right line.
TEST(services_text, create_answers) {
  struct row { const char* line; int start; int flag; };
  const row rows[] = {
      {"create_PCR_input_file=y", 0, 1},  {"create_PCR_input_file= Yes", 0, 1}, {"create_PCR_input_file=n", 0, 0},
      {"create_PCR_input_file=", 0, 0},   {"create_PCR_input_file=  ", 0, 0},   {"create_PCR_input_file", 0, 0},
      {"create_PCR_input_file=no", 1, 1},  // never cleared
      {"x = yellow", 0, 1},
  };
  for (const row& r : rows) {
    int flag = r.start;
    ws::get_create_answer(r.line, flag, 256);
    EXPECT_EQ(flag, r.flag) << r.line;
  }
}

TEST(services_text, settings_lines_match_blind_to_case_and_keep_their_values) {
  // The real x_pos stands after a commented one with another value, so a search that took comment
  // lines would give " 0.3" instead of " 0.6".
  const std::vector<std::string> lines = {"! x_pos = 0.3",       "# width = 0.2", "   X_POS = 0.6",
                                          "irf_file=/data/My Runs/D2B.irf  ", "space_group= P 21/c",
                                          "create_PCR_input_file=", "height"};
  auto x = ws::find_setting(lines, "x_pos");
  EXPECT_EQ(x.found, 1);
  EXPECT_EQ(x.value, " 0.6");
  EXPECT_EQ(ws::find_setting(lines, "width").found, 0);  // only in a comment
  // Blanks inside the path stay, while the two after it are dropped.
  auto irf = ws::find_setting(lines, "IRF_FILE");
  EXPECT_EQ(irf.value, "/data/My Runs/D2B.irf");
  EXPECT_EQ(ws::find_setting(lines, "space_group").value, " P 21/c");  // leading blank and case kept
  // A key can be found and still have no value: here nothing follows the equals sign, and for
  // height below there is no equals sign at all. Callers have to look at has_value, not only at
  // found.
  auto pcr = ws::find_setting(lines, "create_pcr_input_file");
  EXPECT_EQ(pcr.found, 1);
  EXPECT_FALSE(pcr.has_value);
  auto h = ws::find_setting(lines, "height");
  EXPECT_EQ(h.found, 1);
  EXPECT_FALSE(h.has_value);
  EXPECT_EQ(ws::find_setting(lines, "structure").found, 0);
  EXPECT_EQ(ws::find_setting({"ZERO = 1"}, "zero").value, " 1");  // every capital, Z too
}

// The settings file written back at the end: the person's lines stay, only
// what this session changed is written, and values another window wrote since
// the start are kept.
TEST(services_text, settings_written_back_change_only_this_sessions_values) {
  // This text and the one below differ in two values, x_pos (0.15 to 0.20) and
  // create_PCR_input_file (n to y). These two are what the session changed in the rows that start
  // from the second text. The space_group line is a comment, so it is never carried into a file.
  const std::string wanted =
      "! Setting file for BEXTRAL\n \n[BEXTRAL WINDOW]\nx_pos = 0.20\ny_pos = 0.05\n \n[QUORVEL]\n"
      "create_PCR_input_file=y\n[EXPO]\ncreate_expo_input_file=n\n!space_group=P 21 21 21\n";
  const std::string start =
      "! Setting file for BEXTRAL\n \n[BEXTRAL WINDOW]\nx_pos = 0.15\ny_pos = 0.05\n \n[QUORVEL]\n"
      "create_PCR_input_file=n\n[EXPO]\ncreate_expo_input_file=n\n!space_group=P 21 21 21\n";
  // The file is the text on disk at the moment of writing, at_start is what the session read when
  // it began, and merged is the expected result. The wanted text is the same for all rows.
  struct row {
    const char* what;
    std::string file, at_start, merged;
  };
  // In the first row "  X_POS=0.15" is matched blind to case and blanks, then replaced by the
  // wanted line in its own spelling, "x_pos = 0.20". In the fourth, y_pos is 0.05 both at the
  // start and in the wanted text, so the 0.40 on disk wins. In the last, nothing differs from the
  // start, so even the keys missing from the file are not added.
  const row rows[] = {
      {"notes, unknown keys and layout stay; the changed values' lines alone are rewritten",
       "# my notes\n[BEXTRAL WINDOW]\n  X_POS=0.15\ncolour = blue\ny_pos = 0.05\n[QUORVEL]\ncreate_PCR_input_file=n\n",
       start,
       "# my notes\n[BEXTRAL WINDOW]\nx_pos = 0.20\ncolour = blue\ny_pos = 0.05\n[QUORVEL]\ncreate_PCR_input_file=y\n"},
      {"CR LF line ends and a last line without its end are kept",
       "[BEXTRAL WINDOW]\r\nx_pos = 0.15\r\n[QUORVEL]\r\ncreate_PCR_input_file=n", start,
       "[BEXTRAL WINDOW]\r\nx_pos = 0.20\r\n[QUORVEL]\r\ncreate_PCR_input_file=y"},
      {"a changed key the file lacks goes at the end of its section, or at the end with its heading",
       "[QUORVEL]\nirf_file=d2b.irf\n", start,
       "[QUORVEL]\nirf_file=d2b.irf\ncreate_PCR_input_file=y\n[BEXTRAL WINDOW]\nx_pos = 0.20\n"},
      {"another window's value written since the start stays when this one did not change it",
       "[BEXTRAL WINDOW]\nx_pos = 0.15\ny_pos = 0.40\n", start,
       "[BEXTRAL WINDOW]\nx_pos = 0.20\ny_pos = 0.40\n[QUORVEL]\ncreate_PCR_input_file=y\n"},
      {"no file read at the start: every value is this session's",
       "[BEXTRAL WINDOW]\nx_pos = 0.9\n", "",
       "[BEXTRAL WINDOW]\nx_pos = 0.20\ny_pos = 0.05\n[QUORVEL]\ncreate_PCR_input_file=y\n[EXPO]\n"
       "create_expo_input_file=n\n"},
      {"nothing changed: the file as it was", "colour = blue\n", wanted, "colour = blue\n"},
  };
  for (const row& r : rows)
    EXPECT_EQ(ws::merged_settings_text(r.file, wanted, r.at_start), r.merged) << r.what;
}

TEST(services_text, reading_error_texts_and_joined_names) {
  EXPECT_EQ(ws::reading_error_text("/w/x.BXR ", 0), " ! ERROR OPENING THE /w/x.BXR FILE !");
  EXPECT_EQ(ws::reading_error_text("/w/x.BXR", 7), " ! ERROR READING THE /w/x.BXR FILE AT LINE  7!");
  EXPECT_EQ(ws::reading_error_text("x.ucp", 12), " ! ERROR READING THE x.ucp FILE AT LINE 12!");
  // A separator is added only if the directory does not already end in a slash or a backslash. An
  // empty directory gives the bare name, since "/x.ini" would point to the root.
  EXPECT_EQ(ws::join_dir("/a/b", "bextral.ini"), "/a/b/bextral.ini");
  EXPECT_EQ(ws::join_dir("/a/b/", "bextral.ini"), "/a/b/bextral.ini");
  EXPECT_EQ(ws::join_dir("C:\\data\\", "x.ini"), "C:\\data\\x.ini");
  EXPECT_EQ(ws::join_dir("", "x.ini"), "x.ini");
}

TEST_F(services, settings_file_found_here_then_in_vexmira_then_bare) {
  const fs::path here = scratch("here"), there = scratch("there");
  kit::os::change_dir(here.string());
  // Starts as true, so the first check fails if the call does not write its answer.
  bool exists = true;
  EXPECT_EQ(ws::settings_file_name("bextral.ini", exists), "bextral.ini");  // VEXMIRA unset
  EXPECT_FALSE(exists);
  // The slash at the end would show up as a doubled separator in the names expected below. With no
  // file in either place the name in this directory is given, and exists tells that nothing is
  // there yet.
  kit::os::set_env("VEXMIRA", there.string() + "/");
  EXPECT_EQ(ws::settings_file_name("bextral.ini", exists), (there / "bextral.ini").string());  // one separator
  EXPECT_FALSE(exists);
  // The name is matched blind to case, and the answer has the spelling found on disk, so it can be
  // opened where case matters.
  put(there / "BEXTRAL.INI", "x_pos=0.2\n");
  EXPECT_EQ(ws::settings_file_name("bextral.ini", exists), (there / "BEXTRAL.INI").string());
  EXPECT_TRUE(exists);
  // Both directories now hold a file, and the one in the working directory wins.
  put(here / "Bextral.ini", "x_pos=0.3\n");
  EXPECT_EQ(ws::settings_file_name("bextral.ini", exists), (here / "Bextral.ini").string());
  EXPECT_TRUE(exists);
  // This is still the working directory; TearDown goes back to the first one.
  fs::remove_all(here);
  fs::remove_all(there);
}

TEST_F(services, a_file_that_cannot_be_written_says_so_in_a_box) {
  const fs::path d = scratch("save");
  ws::services sv;
  EXPECT_TRUE(ws::save_text_file_or_say(sv, (d / "a.txt").string(), "one\n"));
  std::ifstream f(d / "a.txt");
  std::string l;
  std::getline(f, l);
  EXPECT_EQ(l, "one");
  // No temporary file may stay beside the saved one.
  EXPECT_FALSE(fs::exists(d / "a.txt.tmp"));
  // The directory "no" was never made, so the write fails for every user; a write-protected file
  // would not stop a run as root.
  s.answer(1, "ERROR WRITING");
  EXPECT_FALSE(ws::save_text_file_or_say(sv, (d / "no" / "b.txt").string(), "two\n"));
  // An ASSERT, because the lines below index the first box.
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "BEXTRAL");
  EXPECT_EQ(s.boxes()[0].request.text,
            " ! ERROR WRITING THE " + (d / "no" / "b.txt").string() + " FILE !\n No such file or directory");
  // One save worked and one failed, so only failures are counted.
  EXPECT_EQ(sv.write_failures, 1);
  fs::remove_all(d);
}

TEST_F(services, end_box_by_its_button_or_its_frame) {
  ws::end_box_texts t;
  // The captions are checked while the box is open, then button 1 closes it. Button 1 gives true,
  // the frame's close box false.
  s.then([this] {
     EXPECT_EQ(captions(dlg), (std::vector<std::string>{"Normal end of BEXTRAL", "", "Kenavo !"}));
     EXPECT_EQ(gui::dialog(dlg)->title, "BEXTRAL program");
   }).button(dlg, 1);
  EXPECT_TRUE(ws::end_box(t));
  s.then([] { gui::user_button(dlg, 2); });  // the close box of its frame
  EXPECT_FALSE(ws::end_box(t));
  t = {"Plinnar program", "Normal end of Plinnar", "Bye !"};
  s.then([this] { EXPECT_EQ(captions(dlg)[2], "Bye !"); }).button(dlg, 1);
  EXPECT_TRUE(ws::end_box(t));
  EXPECT_TRUE(s.done());
}

TEST_F(services, quorvel_question) {
  ws::services sv;
  s.then([this] {
     EXPECT_EQ(captions(dlg), (std::vector<std::string>{" Create PCR input files for Quorvel ?", "Yes", "No"}));
     EXPECT_EQ(gui::dialog(dlg)->title, "BEXTRAL");
   }).button(dlg, 7);
  ws::dialog_box_quorvel_files(sv);
  EXPECT_EQ(sv.create_pcr, 0);
  // Yes is button 6 and No is button 7. Yes comes second, when create_pcr is 0, so the 1 can only
  // come from this answer.
  s.button(dlg, 6);
  ws::dialog_box_quorvel_files(sv);
  EXPECT_EQ(sv.create_pcr, 1);
}

// Controls of the diffractometer dialog: the X-ray heading 1001 above its
// radios 1002-1004, the neutron heading 1005 above its radios 1006-1011; the
// nine radios are one group.
int radio_control(int b) { return b < 3 ? 1002 + b : 1003 + b; }

TEST_F(services, diffractometer_choices) {
  // Buttons count from 0 over both headings, while choice counts from 1 within its own heading:
  // button 1 gives radiation 0 and choice 2, button 3 gives radiation 1 and choice 1. Buttons 2, 7
  // and 8 lead on to a further dialog and have their own test.
  struct row { int button; int radiation; int choice; };
  const row rows[] = {{0, 0, 1}, {1, 0, 2}, {3, 1, 1}, {4, 1, 2}, {5, 1, 3}, {6, 1, 4}};
  for (const row& r : rows) {
    ws::services sv;
    // Neither value is a possible result, so an output left unwritten fails the checks.
    int radiation = 7, choice = 9;
    s.radio(dlg, radio_control(r.button)).button(dlg, 1);
    ws::dialog_box_diffractometer(sv, radiation, choice);
    EXPECT_EQ(radiation, r.radiation) << r.button;
    EXPECT_EQ(choice, r.choice) << r.button;
  }
  // Cancel: no choice.
  ws::services sv;
  int radiation = 0, choice = 5;
  s.then([this] {
     auto c = captions(dlg);
     // Two headings, nine radios and two buttons. The ASSERT leaves only this step, before the
     // indexing below could run past the end.
     ASSERT_EQ(c.size(), 13u);
     EXPECT_EQ(c[0], "X-Rays diffractometer:");
     EXPECT_EQ(c[4], "Neutron diffractometer:");
     // Takes a control id back to its place in the list: button 2 is control 1004 at place 3, and
     // button 3 is control 1006 at place 5, because the neutron heading takes place 4.
     for (int b = 0; b < 9; ++b) EXPECT_EQ(c[static_cast<std::size_t>(radio_control(b) - 1001)], ws::diffractometer_buttons[b]);
     EXPECT_EQ(c[11], "OK");
     EXPECT_EQ(c[12], "Cancel");
     EXPECT_TRUE(gui::get_check(dlg, radio_control(0)));  // the first button preselected
     for (int b = 1; b < 9; ++b) EXPECT_FALSE(gui::get_check(dlg, radio_control(b))) << b;
     // One choice over both headings: a neutron button takes the X-ray one off.
     for (int b : {7, 1, 3, 8, 0}) {
       // The order 7, 1, 3, 8, 0 crosses from one heading to the other several times. Asking for
       // the group's choice through its first and its last radio must give the same control, which
       // would fail if each heading were a group of its own.
       gui::put_radio(dlg, radio_control(b));
       for (int o = 0; o < 9; ++o) EXPECT_EQ(gui::get_check(dlg, radio_control(o)), o == b) << b << " " << o;
       EXPECT_EQ(gui::get_radio(dlg, radio_control(0)), radio_control(b));
       EXPECT_EQ(gui::get_radio(dlg, radio_control(8)), radio_control(b));
     }
     EXPECT_EQ(gui::dialog(dlg)->title, "Select your diffractometer:");
   }).button(dlg, 2);
  // The first radio is selected again by now, yet Cancel turns the 5 into 0 whatever is selected.
  ws::dialog_box_diffractometer(sv, radiation, choice);
  EXPECT_EQ(choice, 0);
}

TEST_F(services, own_values_and_resolution_file_from_the_diffractometer_dialog) {
  ws::services sv;
  int radiation = 0, choice = 0;
  // My X-ray diffractometer, then Cancel in the U V W dialog: no choice.
  s.radio(dlg, radio_control(2)).button(dlg, 1).button(dlg, 2);
  ws::dialog_box_diffractometer(sv, radiation, choice);
  EXPECT_EQ(choice, 0);
  // My neutron diffractometer with values.
  s.radio(dlg, radio_control(7)).button(dlg, 1).type(dlg, 1002, "0.1").type(dlg, 1004, "-0.2").type(dlg, 1006, "0.3")
      .button(dlg, 1);
  // Own neutron values are choice 5, after the four listed neutron instruments. The typed fields
  // are controls 1002, 1004 and 1006, with the U, V and W labels between them.
  ws::dialog_box_diffractometer(sv, radiation, choice);
  EXPECT_EQ(radiation, 1);
  EXPECT_EQ(choice, 5);
  EXPECT_FLOAT_EQ(sv.user_v, -0.2f);
  // Read IRF file: chosen and read, or cancelled.
  const fs::path d = scratch("irf");
  put(d / "d2b.irf", "title\nJOBT neutrons\nWAVE 1.594 1.594 0.0\n 0.1 -0.2 0.3 0 0 0\n");
  radiation = 1;
  s.radio(dlg, radio_control(8)).button(dlg, 1).pick_file((d / "d2b.irf").string());
  ws::dialog_box_diffractometer(sv, radiation, choice);
  // A resolution file that was picked is marked by -1, which cannot be mistaken for a listed
  // instrument or for the 0 of a cancelled dialog.
  EXPECT_EQ(choice, -1);
  EXPECT_EQ(radiation, 1);  // unchanged
  EXPECT_EQ(sv.irf_file, (d / "d2b.irf").string());
  EXPECT_EQ(s.choosers().back().request.title, "Select an IRF file (IRESO=1):");
  EXPECT_EQ(s.choosers().back().request.filters.at(0).description, "IRF files (IRESO=1)");
  EXPECT_EQ(s.choosers().back().request.filters.at(0).patterns, "*.IRF");
  // Cancel in the file chooser ends like Cancel in the dialog itself: the -1 of the last call goes
  // back to 0.
  s.radio(dlg, radio_control(8)).button(dlg, 1).cancel();
  ws::dialog_box_diffractometer(sv, radiation, choice);
  EXPECT_EQ(choice, 0);
  fs::remove_all(d);
}

TEST_F(services, plinnar_preselects_the_resolution_file_and_clears_the_radiation) {
  ws::services sv;
  sv.opt = ws::plinnar_services();
  sv.irf_file = "/x/d2b.irf";
  int radiation = 1, choice = 0;
  s.then([] {
     EXPECT_FALSE(gui::get_check(dlg, radio_control(0)));
     EXPECT_TRUE(gui::get_check(dlg, radio_control(8)));
   }).button(dlg, 2);
  // The dialog is cancelled, so the change from 1 to 0 does not depend on OK.
  ws::dialog_box_diffractometer(sv, radiation, choice);
  EXPECT_EQ(radiation, 0);
  EXPECT_EQ(choice, 0);
  // The preselection follows the file name: once it is empty, Plinnar too starts on the first
  // button.
  sv.irf_file.clear();
  s.then([] { EXPECT_TRUE(gui::get_check(dlg, radio_control(0))); }).button(dlg, 2);
  ws::dialog_box_diffractometer(sv, radiation, choice);
  // Bextral keeps the first button and the radiation whatever the file.
  ws::services bx;
  bx.irf_file = "/x/d2b.irf";
  radiation = 1;
  s.then([] { EXPECT_TRUE(gui::get_check(dlg, radio_control(0))); }).button(dlg, 2);
  ws::dialog_box_diffractometer(bx, radiation, choice);
  EXPECT_EQ(radiation, 1);
}

TEST_F(services, u_v_w_fields_from_the_plotter_settings) {
  const fs::path d = scratch("vexmira");
  // The heading is found although it is indented, the lines beginning with "!" after it are passed
  // over, and the first three of the six numbers become U, V and W.
  put(d / "vexmira.set", "[WINDOW]\nx=1\n MY RESOLUTION PARAMETERS (U,V,W,...)\n! U V W\n! more\n 0.0034 -0.0012 0.005 0 0 0\n");
  kit::os::set_env("VEXMIRA", d.string() + "/");
  ws::services sv;
  s.then([this] {
     EXPECT_EQ(captions(dlg), (std::vector<std::string>{"U:", "0.0034", "V:", "-0.0012", "W:", "0.005", "OK", "Cancel"}));
     EXPECT_EQ(gui::dialog(dlg)->title, "Enter U,V,W instrumental resolution parameters:");
   }).button(dlg, 1);
  ws::dialog_box_u_v_w(sv);
  EXPECT_EQ(sv.uvw_accepted, 1);
  EXPECT_FLOAT_EQ(sv.user_u, 0.0034f);
  EXPECT_FLOAT_EQ(sv.user_w, 0.005f);
  // Without the section: 0, 0, 0.02.
  put(d / "vexmira.set", "[WINDOW]\nx=1\n");
  s.then([] { EXPECT_EQ(gui::get_text(dlg, 1006), "0.02"); }).button(dlg, 2);
  ws::dialog_box_u_v_w(sv);
  // The first call left this at 1, so Cancel has to clear it.
  EXPECT_EQ(sv.uvw_accepted, 0);
  fs::remove_all(d);
}

TEST_F(services, u_v_w_blank_and_bad_fields) {
  // The last three members are the values expected in user_u, user_v and user_w after the dialog
  // closes.
  struct row { bool plinnar; const char* u; const char* v; const char* w; int accepted; float fu, fv, fw; };
  const row rows[] = {
      {false, "", "", "", 1, 0, 0, 0.05f},      // three blanks: W 0.05
      {false, "", "0.1", "", 1, 0, 0.1f, 0},    // blanks are 0.0
      {true, "", "", "", 1, 0, 0, 0},           // Plinnar: no W rule
      {false, "0.2", "x", "0.3", 0, 0.2f, 0, 0.02f},  // unreadable V: refused, U already changed
  };
  for (const row& r : rows) {
    // A new object for each row, so that no row starts from values stored by the one before. In
    // the last row U is stored as 0.2 before V is refused; V and W stay at 0 and 0.02, the values
    // proposed when there are no plotter settings.
    ws::services sv;
    if (r.plinnar) sv.opt = ws::plinnar_services();
    s.type(dlg, 1002, r.u).type(dlg, 1004, r.v).type(dlg, 1006, r.w).button(dlg, 1);
    ws::dialog_box_u_v_w(sv);
    EXPECT_EQ(sv.uvw_accepted, r.accepted) << r.u << "|" << r.v << "|" << r.w;
    EXPECT_FLOAT_EQ(sv.user_u, r.fu);
    EXPECT_FLOAT_EQ(sv.user_v, r.fv);
    EXPECT_FLOAT_EQ(sv.user_w, r.fw);
  }
}

TEST_F(services, resolution_files) {
  ws::services sv;
  // The first line is the title. Keyword lines follow in any number until the line of six values,
  // which ends the reading; this is why the second WAVE line leaves 1.594 and 1.595 alone.
  ws::read_irf_lines(sv, {"D2B title", "! comment", "JOBT neutrons", "WAVE 1.594 1.595 0.5",
                          " 0.1 -0.2 0.3 0.01 0.02 0.03", "WAVE 9 9 9"});
  EXPECT_EQ(sv.irf_read, 1);
  EXPECT_EQ(sv.irf.job, 1);
  EXPECT_FLOAT_EQ(sv.irf.wave[0], 1.594f);
  EXPECT_FLOAT_EQ(sv.irf.wave[1], 1.595f);  // the WAVE line after the values is not read
  EXPECT_FLOAT_EQ(sv.irf.u, 0.1f);
  EXPECT_FLOAT_EQ(sv.irf.v, -0.2f);
  EXPECT_FLOAT_EQ(sv.irf.w, 0.3f);
  EXPECT_FLOAT_EQ(sv.irf.x, 0.01f);  // profile 0: X and Y as read
  EXPECT_FLOAT_EQ(sv.irf.y, 0.02f);
  EXPECT_FLOAT_EQ(sv.irf.z, 0.03f);
  EXPECT_TRUE(sv.irf.seen_wave);
  EXPECT_EQ(sv.irf.job_text, " neutrons");

  ws::services g;
  // The words are matched in either case: "psd" here, like "trmb" and "BRAGG" below. Each keyword
  // sets its own seen mark, so a caller can tell a value that was read from a default.
  ws::read_irf_lines(g, {"t", "JOBT xrays", "THRG 5 0.02 120", "CTHM 26.6", "RKK 0.8", "GEOM psd 0.5",
                         "PROF 5 0.1 0.7 0.2", "ASYM 0.01 0.02 0.03", "1 2 3 4 5 6"});
  EXPECT_EQ(g.irf.job, 0);
  EXPECT_FLOAT_EQ(g.irf.thrg[2], 120);
  EXPECT_FLOAT_EQ(g.irf.cthm, 26.6f);
  EXPECT_FLOAT_EQ(g.irf.rkk, 0.8f);
  EXPECT_EQ(g.irf.geometry, 1);
  EXPECT_FLOAT_EQ(g.irf.psd, 0.5f);
  EXPECT_EQ(g.irf.prof, 5);
  EXPECT_FLOAT_EQ(g.irf.asym[0], 0.01f);
  EXPECT_FLOAT_EQ(g.irf.asym[1], 0.02f);
  EXPECT_FLOAT_EQ(g.irf.asym[2], 0.03f);
  EXPECT_EQ(g.irf.geometry_word, "psd");
  EXPECT_TRUE(g.irf.seen_jobt && g.irf.seen_thrg && g.irf.seen_cthm && g.irf.seen_rkk && g.irf.seen_geom &&
              g.irf.seen_prof && g.irf.seen_asym);
  EXPECT_FALSE(g.irf.seen_wave);
  // The line of values gives X as 4 and Y as 5. X is replaced by 0.7 although the PROF line comes
  // first, and Y stays as read.
  EXPECT_FLOAT_EQ(g.irf.x, 0.7f);  // profile 5: X is the second shape value
  EXPECT_FLOAT_EQ(g.irf.y, 5);

  struct geo { const char* line; int code; float rkk, psd; };
  // The code alone does not tell a known word from an unknown one, since BRAGG, deby and "other"
  // all give 0. The number after SYNC goes to rkk, the one after TRMF to psd.
  const geo geos[] = {{"GEOM BRAGG", 0, 0, 0}, {"GEOM deby", 0, 0, 0}, {"GEOM SYNC 0.95", 3, 0.95f, 0},
                      {"GEOM trmb", 2, 0, 0},  {"GEOM TRMF 2.5", 4, 0, 2.5f}, {"GEOM other", 0, 0, 0}};
  for (const geo& x : geos) {
    ws::services v;
    ws::read_irf_lines(v, {"t", x.line, "0 0 0 0 0 0"});
    EXPECT_EQ(v.irf.geometry, x.code) << x.line;
    EXPECT_FLOAT_EQ(v.irf.rkk, x.rkk) << x.line;
    EXPECT_FLOAT_EQ(v.irf.psd, x.psd) << x.line;
  }
  // Profile 6: X and Y from the shape values; profile 7 takes no shape values.
  ws::services p6;
  // Here both are replaced: X 4 becomes the second shape value, 0.2, and Y 5 the third, 0.3.
  ws::read_irf_lines(p6, {"t", "PROF 6 0.1 0.2 0.3", "1 2 3 4 5 6"});
  EXPECT_FLOAT_EQ(p6.irf.x, 0.2f);
  EXPECT_FLOAT_EQ(p6.irf.y, 0.3f);
  ws::services p7;
  ws::read_irf_lines(p7, {"t", "PROF 7", "1 2 3 4 5 6"});
  EXPECT_EQ(p7.irf.prof, 7);
  EXPECT_TRUE(p7.irf.seen_prof);
  // A keyword in lower case is the line of values (here unreadable), a file
  // without one leaves irf_read at 0.
  ws::services low;
  ws::read_irf_lines(low, {"t", "wave 1.5 1.5 0.5"});
  EXPECT_EQ(low.irf_read, 0);
  ws::services none;
  ws::read_irf_lines(none, {"t", "JOBT xr", "THRG 5 0.02 120"});
  // Only a line of values that could be read sets irf_read. What the keyword lines gave before is
  // kept all the same, so the seen marks alone do not mean a complete file.
  EXPECT_EQ(none.irf_read, 0);
  EXPECT_TRUE(none.irf.seen_thrg);
  // Holds for the whole test: neither an unreadable line of values nor a missing one opens a box.
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(services, job_messages_by_program) {
  ws::services bx;
  // One answer for two JOBT lines: the line without any text passes silently, and "tof" opens the
  // box.
  s.answer(1, "JOBT item not defined");
  ws::read_irf_lines(bx, {"t", "JOBT", "JOBT tof", "0 0 0 0 0 0"});  // only the unreadable one
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.title, "BEXTRAL");
  EXPECT_EQ(s.boxes()[0].request.text, " !! JOBT item not defined !!");
  ws::services pl;
  pl.opt = ws::plinnar_services();
  s.answer(1, "JOBT");
  // Reading goes on after the box, so the later "neut" still sets the job to 1.
  ws::read_irf_lines(pl, {"t", "JOBT tof", "JOBT neut", "0 0 0 0 0 0"});
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[1].request.title, "PLINNAR");
  EXPECT_EQ(pl.irf.job, 1);
  EXPECT_TRUE(s.done());
}

TEST_F(services, a_missing_resolution_file_is_reported) {
  ws::services sv;
  sv.irf_file = "/nowhere/x.irf";
  // The box needs an answer queued beforehand, and done() at the end shows that it was really
  // opened.
  s.answer(1, "ERROR OPENING");
  ws::read_irf_file(sv);
  EXPECT_EQ(sv.irf_read, 0);
  EXPECT_TRUE(s.done());
}

TEST_F(services, expo_values) {
  ws::services sv;
  // With no space group set yet, the dialog proposes this symbol in its place.
  sv.laue_symbol = "P 4/M M M";
  s.then([this] {
     EXPECT_EQ(captions(dlg), (std::vector<std::string>{" Name of the structure:", "", " Space group:", "P 4/M M M",
                                                         " Cell contents:", "", "OK", "Cancel"}));
     EXPECT_EQ(gui::dialog(dlg)->title, "Enter parameters for EXPO input file:");
   }).button(dlg, 1);
  // OK with blank fields fills in set texts for the structure and the cell contents; the space
  // group keeps the symbol that was proposed.
  ws::expo_info_box(sv);
  EXPECT_EQ(sv.expo_accepted, 1);
  EXPECT_EQ(sv.structure, "expo structure");
  EXPECT_EQ(sv.space_group, "P 4/M M M");
  EXPECT_EQ(sv.cell_content, "C4 O6 H9 N1");
  // The next solution's dialog starts from these values; Cancel keeps them.
  sv.laue_symbol = "P -1";
  s.type(dlg, 1002, "quartz").type(dlg, 1004, "").button(dlg, 2);
  ws::expo_info_box(sv);
  EXPECT_EQ(sv.expo_accepted, 0);
  EXPECT_EQ(sv.structure, "expo structure");
  // A space group blanked by hand and accepted becomes "P 21 21 21", not the Laue symbol, which is
  // only a proposal made when the dialog opens.
  s.type(dlg, 1002, "quartz").type(dlg, 1004, "").type(dlg, 1006, "Si3 O6").button(dlg, 1);
  ws::expo_info_box(sv);
  EXPECT_EQ(sv.structure, "quartz");
  EXPECT_EQ(sv.space_group, "P 21 21 21");
  EXPECT_EQ(sv.cell_content, "Si3 O6");
  // A blank space group is proposed the Laue symbol and kept after Cancel.
  sv.space_group.clear();
  s.button(dlg, 2);
  ws::expo_info_box(sv);
  EXPECT_EQ(sv.space_group, "P -1");
}

}  // namespace
