// Spagorn driven through the scripted model from start to end: the command
// line, the control file, every control of dialog 102, Browse, Run with its
// boxes, the report and the Info Window, Exit and the close request.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/tests/bad_file_kinds.h"
#include "base/fortran_format.h"
#include "kit/gui/backend.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "sg_check/spagorn_param.h"
#include "symmetry/symmetry_tables.h"
#include "text/command_line.h"
#include "text/io_messages.h"

namespace fs = std::filesystem;
namespace gui = kit::gui;
using kit::model::script;
using namespace spagorn_param;

namespace {

constexpr int d = dlg_spagorn;

// A folder of its own for every test, made current; the old one restored.
class spagorn_shell : public ::testing::Test {
 protected:
  fs::path dir;
  std::string old;
  // The folder is named after the running test, so tests do not share files. What an earlier run
  // left there is removed first, and the folder stays after the test, so its files can still be
  // looked at.
  void SetUp() override {
    old = kit::os::cwd();
    dir = fs::temp_directory_path() /
          (std::string("spagorn_shell_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    kit::os::change_dir(dir.string());
    close_scroll_window();
  }
  // The program changes the current folder when its argument names one, so the old folder is put
  // back for the next test.
  void TearDown() override { kit::os::change_dir(old); }

  // Makes the folders on the way, so a name such as data/Sample.Ref.CIF works. Binary mode keeps
  // lone CR line ends just as the test gives them.
  void write(const std::string& name, const std::string& text) const {
    fs::create_directories((dir / name).parent_path());
    std::ofstream(dir / name, std::ios::binary) << text;
  }
  // Gives an empty string for a file that cannot be opened as well as for an empty one; a test
  // that expects an empty report has to ask exists() too.
  std::string read(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool exists(const std::string& name) const { return fs::exists(dir / name); }
};

// The program up to the end of its dialog loop; `before_end` looks at the
// windows before they go. Returns the exit code.
int run_spagorn(const std::vector<std::string>& args, const std::function<void()>& before_end = {}) {
  // The pointers lead into the strings of args, which live in the caller until the whole run is
  // over.
  std::vector<const char*> argv{"spagorn"};
  for (const auto& a : args) argv.push_back(a.c_str());
  init_command_line(static_cast<int>(argv.size()), argv.data());
  initializing();
  // EXPECT and not ASSERT: a gtest ASSERT leaves with a plain return, which does not compile in a
  // function that returns int.
  EXPECT_TRUE(kit_ready());
  line_arguments();
  // Called even when the control file was refused. The tests of such files then expect that no
  // dialog is loaded and that closing() gives 1.
  main_procedure();
  if (before_end) before_end();
  return closing();
}

// The dialog is the program's window: its close box is the user's close.
void close_box() { gui::user_button(d, 2); }

// Without an Info Window the handle is not above 0, and the text is taken as empty.
std::string info_text() { return info_window_handle > 0 ? gui::editor_text(info_window_handle) : std::string(); }

// A small monoclinic list: P 1 21/c 1 absences weak (not good), the rest strong.
std::string p21c_reflections() {
  std::string s;
  for (int h = 0; h <= 2; ++h)
    for (int k = 0; k <= 2; ++k)
      for (int l = -1; l <= 2; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        const bool absent = (h == 0 && l == 0 && k % 2) || (k == 0 && l % 2);
        // With sigma 1 the absent ones stay below 3 sigma and the others lie far above it: 1 1 -1
        // gets 100 + 20 - 1 = 119, and the smallest strong value is 102, for 0 0 2.
        const float f = absent ? 0.5f : 100.0f + 10.0f * static_cast<float>(h + k) + static_cast<float>(l);
        s += ffmt("(3i4,2f8.2)", h, k, l, f, 1.0f);  // a line with its line end
      }
  return s;
}

}  // namespace

TEST_F(spagorn_shell, command_line_forms) {
  // The rules of the argument: a name without the ending gets .zkf, the job code is the name up to
  // its first dot (a.b.zkf gives a), and a folder part becomes the current folder and is dropped
  // from the name. A null cwd_tail means the folder does not change.
  const struct {
    const char* arg;
    const char* control, *code, *cwd_tail;
  } cases[] = {{"sub/job.zkf", "job.zkf", "job", "sub"},
               {"job", "job.zkf", "job", nullptr},
               {"a.b.zkf", "a.b.zkf", "a", nullptr},
               {"sub/run", "run.zkf", "run", "sub"}};
  fs::create_directories(dir / "sub");
  for (const auto& c : cases) {
    // The case before may have moved into sub, and the next relative name has to start from the
    // test's folder again.
    kit::os::change_dir(dir.string());
    // The third argument must have no effect on the names or the folder.
    const char* argv[] = {"spagorn", c.arg, "ignored"};
    init_command_line(3, argv);
    // par is global; the reset keeps a case from passing on the names the previous one left there.
    par = program_state{};
    line_arguments();
    EXPECT_EQ(par.control_file, c.control) << c.arg;
    EXPECT_EQ(par.job_code, c.code) << c.arg;
    EXPECT_EQ(fs::path(kit::os::cwd()), c.cwd_tail ? dir / c.cwd_tail : dir) << c.arg;
  }
}

TEST_F(spagorn_shell, no_argument_shows_the_start_values) {
  // The steps are queued before the program starts and are carried out while its message loop
  // runs. done() after the run shows that none was left over, for instance because the loop ended
  // early.
  script s;
  s.then([] {
     EXPECT_EQ(gui::dialog(d)->title, "Spagorn Program");
     EXPECT_EQ(gui::get_choice(d, fld_system), 1);
     EXPECT_TRUE(gui::get_check(d, fld_centred));
     EXPECT_EQ(gui::get_choice(d, fld_format), 1);
     EXPECT_EQ(gui::get_text(d, fld_sigma), "3.00");
     EXPECT_EQ(gui::get_text(d, fld_threshold), "3.00");
     EXPECT_EQ(gui::get_text(d, fld_cell), "");
     EXPECT_EQ(gui::get_text(d, fld_lambda), "0.0000");
     EXPECT_EQ(gui::get_state(d, fld_sigma), gui::field_state::enabled);
     EXPECT_EQ(gui::get_state(d, fld_angle), gui::field_state::disabled);
     EXPECT_TRUE(gui::dialog(d)->shown);
     EXPECT_TRUE(gui::windows().empty());  // the dialog is the window: no empty one behind it
   }).button(d, btn_exit);
  // The handle is looked at in before_end, before closing() runs.
  EXPECT_EQ(run_spagorn({}, [] { EXPECT_EQ(info_window_handle, -1); }), 0);  // no run: no Info Window
  EXPECT_TRUE(s.done());
}

TEST_F(spagorn_shell, control_files_that_cannot_be_used_end_the_program) {
  // Both kinds of refusal occur here: a wrong or blank crystal system gives a box without a title,
  // while a file that does not open or a number that does not read gives one titled Error Message.
  // The text is only a part of what the box says, so it may start in the middle of the message.
  const struct {
    const char* contents;  // nullptr: no file
    const char* box_title;
    const char* text;
  } cases[] = {{nullptr, "Error Message", "Error opening the file: job.zkf"},
               {"TITL x\nSYST X\n", "", "Illegal crystal system: X"},
               {"SYST \n", "", "Crystallographic system was undefined!"},
               {"TITL x\nTHRE abc\n", "Error Message", "line 2 of the file job.zkf: THRE abc"},
               {"CELL 1 2 3 90\n", "Error Message", "line 1 of the file job.zkf: CELL 1 2 3 90"}};
  for (const auto& c : cases) {
    // Takes away the file of the previous case, so that the case with null contents really meets a
    // missing file. Removing a file that is not there is no error.
    fs::remove(dir / "job.zkf");
    if (c.contents) write("job.zkf", c.contents);
    kit::os::change_dir(dir.string());
    script s;
    s.answer(1, c.text);
    // A refused control file ends the program before its dialog is loaded, so the answer to the
    // box is the only step in the script.
    EXPECT_EQ(run_spagorn({"job"}, [] { EXPECT_FALSE(gui::dialog_loaded(d)); }), 1) << c.text;
    EXPECT_TRUE(s.done()) << c.text;
    // ASSERT, because the next line indexes the first box and would read past the end of an empty
    // list.
    ASSERT_EQ(s.boxes().size(), 1u) << c.text;
    EXPECT_EQ(s.boxes()[0].request.title, c.box_title) << c.text;
  }
}

TEST_F(spagorn_shell, the_control_file_presets_the_dialog) {
  // The comment line and the unknown keyword SPGR are passed over, keywords and the system letter
  // may be in lower case, and only the first value after ANGM is read. HKL_ 1 alone would select
  // entry 2 of the format list, but POWD selects entry 4 whatever HKL_ says.
  write("job.zkf",
        "! a comment and a keyword of another program\nSPGR P 21/c\nTITL  my crystal\nFILE data/x.hkl\n"
        "syst t\nCENT X\nTHRE 5\nNSIG 2.5\nLAMB 0.7107\nCELL 5 6 7 90 95.5 90\nHKL_ 1\nPOWD\nANGM 60, rest\nDFWH 2\n");
  script s;
  s.then([] {
     EXPECT_EQ(gui::get_text(d, fld_code), "job");
     EXPECT_EQ(gui::get_text(d, fld_title), "my crystal");
     EXPECT_EQ(gui::get_text(d, fld_file), "data/x.hkl");  // the folder kept
     EXPECT_EQ(gui::get_choice(d, fld_system), 3);
     EXPECT_TRUE(gui::get_check(d, fld_centred));          // X counts as Y
     EXPECT_EQ(gui::get_text(d, fld_cell), "5.0000  6.0000  7.0000  90.000  95.500  90.000");
     EXPECT_EQ(gui::get_text(d, fld_lambda), "0.7107");
     EXPECT_EQ(gui::get_choice(d, fld_format), 4);         // POWD wins over HKL_ 1
     EXPECT_EQ(gui::get_state(d, fld_angle), gui::field_state::enabled);
     EXPECT_EQ(gui::get_state(d, lbl_sigma), gui::field_state::disabled);
     EXPECT_EQ(gui::get_text(d, fld_angle), "60.0000");
     EXPECT_EQ(gui::get_text(d, fld_fwhm), "2.0000");
     EXPECT_EQ(gui::get_text(d, fld_threshold), "5.00");
   }).then(close_box);
  EXPECT_EQ(run_spagorn({"job.zkf"}), 0);
  EXPECT_TRUE(s.done());

  // Lines ended by a lone CR, a comment first: the same file (it was one
  // comment line, "no keyword line of a Spagorn control file").
  write("mac.zkf", "! made on a Macintosh\rTITL  my crystal\rSYST M\rCELL 5 6 7 90 95.5 90\r");
  script mac;
  mac.then([] {
       EXPECT_EQ(gui::get_text(d, fld_title), "my crystal");
       EXPECT_EQ(gui::get_text(d, fld_cell), "5.0000  6.0000  7.0000  90.000  95.500  90.000");
     }).then(close_box);
  EXPECT_EQ(run_spagorn({"mac.zkf"}), 0);
  EXPECT_TRUE(mac.done());
  EXPECT_TRUE(mac.boxes().empty());

  // No SYST, THRE or NSIG line: the start values have to show, with monoclinic as the first entry
  // of the system list. HKL_ 3 must not reach entry 4, which stands for powder data and needs
  // POWD.
  write("only.zkf", "TITL t\nFILE f.hkl\nCENT N\nHKL_ 3\n");
  script s2;
  s2.then([] {
      EXPECT_EQ(gui::get_choice(d, fld_system), 1);
      EXPECT_FALSE(gui::get_check(d, fld_centred));
      EXPECT_EQ(gui::get_choice(d, fld_format), 1);  // HKL_ 3: the list keeps its first entry
      EXPECT_EQ(gui::get_text(d, fld_threshold), "3.00");
      EXPECT_EQ(gui::get_text(d, fld_sigma), "3.00");
    }).then(close_box);
  EXPECT_EQ(run_spagorn({"only.zkf"}), 0);
}

TEST_F(spagorn_shell, the_format_list_switches_the_enabled_fields) {
  // Builds a check to be run later as a script step. The inner lambda takes powder by value
  // because it runs long after states() has returned.
  const auto states = [](bool powder) {
    return [powder] {
      // The two groups of fields are always in opposite states: sigma belongs to the
      // single-crystal formats, angle and FWHM to powder data.
      const auto on = powder ? gui::field_state::disabled : gui::field_state::enabled;
      const auto off = powder ? gui::field_state::enabled : gui::field_state::disabled;
      for (int ctl : {lbl_sigma, fld_sigma}) EXPECT_EQ(gui::get_state(d, ctl), on) << ctl;
      for (int ctl : {lbl_angle, fld_angle, lbl_fwhm, fld_fwhm}) EXPECT_EQ(gui::get_state(d, ctl), off) << ctl;
      EXPECT_EQ(par.powder, powder);
    };
  };
  script s;
  // List entries count from 1 and data_format from 0: entry 2 gives 1, entry 3 gives 2. Entry 4 is
  // the powder format and sets par.powder. Going from 4 back to 2 shows that the switch also works
  // in reverse.
  s.choose(d, fld_format, 4).then(states(true)).choose(d, fld_format, 2).then(states(false)).then([] {
     EXPECT_EQ(par.data_format, 1);
   }).choose(d, fld_format, 3).then([] { EXPECT_EQ(par.data_format, 2); }).button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
}

TEST_F(spagorn_shell, browse_takes_the_header_values) {
  // The powder header carries the wavelength, the cell and a space group, and Browse has to take
  // all three from it. The crystal system is not written there; it follows from the group P n m a.
  write("pow.hkl", "Pattern# 1 Lambda: 1.54056 CELL: 5.431 5.431 5.431 90 90 90\n   12  SPGr: P n m a   <-- group\n");
  // The name has two dots and an ending in capitals, the setting is quoted and capitalised, and
  // the wavelength carries its uncertainty in brackets. None of these may keep the values from
  // being found.
  write("data/Sample.Ref.CIF",
        "data_x\n_cell_length_a 5.0\n_cell_length_b 6.0\n_cell_length_c 7.0\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_cell_setting 'Rhombohedral'\n"
        "_diffrn_radiation_wavelength 0.71073(2)\n");
  write("plain.hkl", "   1   0   0  100.00    1.00\n");
  // Named strings, not temporaries: the first check holds a reference to pow and runs only inside
  // run_spagorn.
  const std::string pow = (dir / "pow.hkl").string(), cif = (dir / "data/Sample.Ref.CIF").string();
  script s;
  s.button(d, btn_browse)
      .pick_file(pow)
      .then([&pow] {
        EXPECT_EQ(gui::get_text(d, fld_file), pow);
        EXPECT_EQ(gui::get_text(d, fld_code), "pow");
        EXPECT_EQ(gui::get_choice(d, fld_format), 4);
        EXPECT_EQ(gui::get_state(d, fld_angle), gui::field_state::enabled);
        // Picking a powder file also fills in the angle and the number of FWHMs. Choosing the
        // powder entry in the format list does not, as the test with too few good reflections
        // shows.
        EXPECT_EQ(gui::get_text(d, fld_angle), "40.0000");
        EXPECT_EQ(gui::get_text(d, fld_fwhm), "1.5000");
        EXPECT_EQ(gui::get_text(d, fld_lambda), "1.5406");
        // The cell of the powder header is shown as it stands in the file, while the wavelength is
        // rewritten with four decimals, so 1.54056 becomes 1.5406.
        EXPECT_EQ(gui::get_text(d, fld_cell), "5.431 5.431 5.431 90 90 90");
        EXPECT_EQ(gui::get_choice(d, fld_system), 2);  // P n m a: orthorhombic
      })
      .type(d, fld_code, "")
      .button(d, btn_browse)
      .pick_file(cif)
      .then([] {
        // The code field was emptied just before this Browse. With pow still in it the name of the
        // CIF would not have been taken.
        EXPECT_EQ(gui::get_text(d, fld_code), "sample");  // lower-cased, cut at the first dot
        EXPECT_TRUE(par.cif_selected);
        EXPECT_FALSE(par.powder);
        EXPECT_EQ(gui::get_choice(d, fld_format), 3);
        EXPECT_EQ(gui::get_state(d, fld_sigma), gui::field_state::enabled);
        const std::string gap(10, ' ');
        EXPECT_EQ(gui::get_text(d, fld_cell),
                  "5.00000" + gap + "6.00000" + gap + "7.00000   90.0000   90.0000   90.0000");
        EXPECT_EQ(gui::get_choice(d, fld_system), 4);  // the setting, quoted and capitalised
        // The uncertainty (2) is dropped, and the digits before it are all kept.
        EXPECT_EQ(gui::get_text(d, fld_lambda), "0.71073");
      })
      .button(d, btn_browse)
      .cancel()
      .then([] { EXPECT_TRUE(par.cif_selected); })
      .button(d, btn_browse)
      .pick_file((dir / "plain.hkl").string())
      .then([] {
        // Choosing a plain reflection file has to undo what the CIF set: the flag is cleared and
        // the format list returns to its first entry. The cancelled chooser before it changed
        // nothing.
        EXPECT_FALSE(par.cif_selected);
        EXPECT_FALSE(par.powder);
        EXPECT_EQ(gui::get_text(d, fld_code), "sample");  // a code already there stays
        EXPECT_EQ(gui::get_choice(d, fld_format), 1);
        EXPECT_EQ(gui::get_text(d, fld_sigma), "3.00");
      })
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  // Three picked files and one cancelled chooser; the cancelled one is recorded too.
  ASSERT_EQ(s.choosers().size(), 4u);
  EXPECT_EQ(s.choosers()[0].request.title, "Load Reflections File");
  ASSERT_EQ(s.choosers()[0].request.filters.size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.filters[0].patterns, "*.hkl;*.cif");
}

TEST_F(spagorn_shell, run_refusals_keep_the_dialog) {
  // x.hkl is a good list, so every refusal below comes from the dialog's values and not from the
  // data. Each step mends the fault before it and brings in the next, which also shows that the
  // dialog stays open and usable after every box.
  write("x.hkl", p21c_reflections());
  script s;
  // The file name may be given without its ending: x finds x.hkl, and missing is reported as
  // missing.hkl. The cell is refused in two ways with different texts: five numbers instead of six
  // cannot be read as a cell, while 90 190 90 reads well but is no possible set of angles.
  s.type(d, fld_code, "x")
      .type(d, fld_file, "x")
      .type(d, fld_cell, "5 6 7 90 95")
      .button(d, btn_run)
      .answer(1, "Bad Cell Parameters!")
      .type(d, fld_cell, "5 6 7 90 95 90")
      .type(d, fld_threshold, "abc")
      .button(d, btn_run)
      .answer(1, "Please, Check your Input Information. Try again!")
      .type(d, fld_threshold, "3")
      .type(d, fld_file, "")
      .button(d, btn_run)
      .answer(1, "Please, Check your Input Information. Try again!")
      .type(d, fld_file, "missing")
      .button(d, btn_run)
      .answer(1, "Sorry, not found the reflection file missing.hkl")
      .type(d, fld_file, "x")
      .choose(d, fld_system, 7)
      .button(d, btn_run)
      .answer(1, "Crystallographic system was undefined!")
      .choose(d, fld_system, 1)
      .choose(d, fld_format, 4)
      .button(d, btn_run)
      .answer(1, "Lambda must be greater than 0")
      .type(d, fld_lambda, "1.54")
      .type(d, fld_cell, "5 6 7 90 190 90")
      .button(d, btn_run)
      .answer(1, "Bad cell parameters")
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  // All these refusals come before the report is opened, so not even an empty file is left.
  EXPECT_FALSE(exists("x.spg"));
  EXPECT_EQ(s.boxes()[0].request.title, "Error Message");
  EXPECT_EQ(s.boxes()[1].request.title, "Warning Message");
}

TEST_F(spagorn_shell, a_run_writes_the_report_and_the_info_window_and_a_second_run_takes_the_edits) {
  write("job.zkf", "TITL small P 21/c list\nFILE p21c\nSYST M\nCENT Y\nTHRE 3\nNSIG 3\nCELL 5 6 7 90 100 90\n");
  write("p21c.hkl", p21c_reflections());
  // Filled by a step between the two runs, because the second run writes job.spg again and adds to
  // the same Info Window.
  std::string first_report, first_info;
  script s;
  s.button(d, btn_run)
      .then([&] {
        first_report = read("job.spg");
        first_info = info_text();
        const gui::window_rec* w = gui::window(info_window_handle);
        // An ASSERT inside a step leaves only that step. It is needed here because w is used in
        // the next lines.
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->spec.title, "Info Window");
        EXPECT_TRUE(w->view.input_line);  // opened by the first line with the mode value 1
      })
      .check(d, fld_centred, false)
      .type(d, fld_title, "  edited title")
      .button(d, btn_run)
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({"job.zkf"}, [&] {
              const std::string all = info_text();
              // Makes sure that the size minus 27 below cannot wrap around in unsigned arithmetic.
              ASSERT_GT(all.size(), 27u);
              EXPECT_EQ(all.substr(all.size() - 27), "\r\n Program finished OK!\r\n\r\n");
            }),
            0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());

  std::ifstream golden(std::string(SUITE_TEST_DIR) + "/data/p21c_small.spg", std::ios::binary);
  std::stringstream g;
  g << golden.rdbuf();
  // The report is kept under a name of its own, since job.spg now holds the second run. If the
  // comparison with the fixture fails, the two files can be compared directly.
  std::ofstream(dir / "first_run.spg", std::ios::binary) << first_report;
  EXPECT_EQ(first_report, g.str()) << "the report is in " << (dir / "first_run.spg");
  // The second run: centred rows skipped (still counted), so fewer groups.
  const std::string second = read("job.spg");
  EXPECT_NE(second, first_report);
  EXPECT_NE(second.find("Check centred cells?: N"), std::string::npos);
  EXPECT_NE(second.find("Number of Space Group tested: 148"), std::string::npos);
  // Three blanks after the colon: one from the report's own text and two from the title, which the
  // dialog passes on without trimming.
  EXPECT_NE(second.find("\n => Title of the hkl file:   edited title\n"), std::string::npos);  // as typed

  // The Info Window: the run's lines without trailing blanks, no reflection listing.
  std::vector<std::string> lines;
  // Cuts the text at each CR LF. The condition sets q to the next line end and p then moves two
  // characters past it, so "\r\nab\r\n" gives an empty line and ab. Text after the last line end
  // would be left out.
  for (std::size_t p = 0, q; (q = first_info.find("\r\n", p)) != std::string::npos; p = q + 2)
    lines.push_back(first_info.substr(p, q - p));
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "   " + std::string(71, '-'));
  EXPECT_EQ(lines[2], "     PROGRAM SPAGORN: attempt to select the possible space groups from");
  EXPECT_EQ(lines[9], "   Conditions:");
  EXPECT_EQ(lines[10], "                Input hkl-file      : p21c.hkl");
  EXPECT_EQ(lines[15], " => Title of the hkl file: small P 21/c list");
  // 35 reflections less the 7 weak ones of p21c_reflections().
  EXPECT_EQ(lines[18], " => Number of good reflections  :    28");
  EXPECT_EQ(lines[22], "");
  EXPECT_EQ(lines[23], "");
  // rfind with position 0 can match only at the start, so this tests the beginning of the line;
  // the count of groups after it is left open.
  EXPECT_EQ(lines[24].rfind(" => LIST OF POSSIBLE SPACE GROUPS", 0), 0u);
  for (const std::string& l : lines) {
    EXPECT_TRUE(l.empty() || l.back() != ' ') << "[" << l << "]";
    // Goodness stands in the heading of the reflection listing. The listing goes into the report
    // but must not reach the window.
    EXPECT_EQ(l.find("Goodness"), std::string::npos);
  }
}

TEST_F(spagorn_shell, too_few_good_reflections_return_to_the_dialog) {
  // Two strong reflections and a weak one, then a line that is no reflection. Reading stops at END
  // without a box of its own, and the place where it stopped is added to the message about too few
  // good reflections.
  write("few.hkl", "   1   0   0  100.00    1.00\n   0   1   0  100.00    1.00\n   0   0   1    1.00    1.00\nEND\n");
  // The second line is the number of reflections, then come h k l, multiplicity, intensity, sigma,
  // angle and width. The lines lie 0.1 degrees apart, less than 1.5 widths of 0.1 each, so they
  // overlap and there are too few good ones.
  write("pow.hkl",
        "Pattern title\n6\n1 0 0 2 10 1 10.0 0.1\n1 1 0 2 10 1 10.1 0.1\n1 1 1 2 10 1 10.2 0.1\n"
        "2 0 0 2 10 1 10.3 0.1\n2 1 0 2 10 1 10.4 0.1\n2 1 1 2 10 1 10.5 0.1\n");
  script s;
  s.type(d, fld_code, "few")
      .type(d, fld_file, "few.hkl")
      .type(d, fld_cell, "5 5 5 90 90 90")
      .button(d, btn_run)
      .answer(1, "Humm..., re-measure your crystal!")
      .type(d, fld_title, "still here")  // the dialog is kept, with its values
      .choose(d, fld_format, 4)
      .then([] {  // the Format list only enables the powder fields: they keep what they show
        EXPECT_EQ(gui::get_text(d, fld_angle), "0.0000");
        EXPECT_EQ(gui::get_text(d, fld_fwhm), "0.0000");
      })
      .type(d, fld_angle, "40")
      .type(d, fld_fwhm, "1.5")
      .type(d, fld_lambda, "1.54")
      .type(d, fld_file, "pow.hkl")
      .type(d, fld_code, "pow")
      .button(d, btn_run)
      .answer(1, "diminish de value of DFW, now DFW=   1.5000")
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[0].request.text,
            "Too fe GOOD reflections! \r\nHumm..., re-measure your crystal! \r\n"
            "The reading of few.hkl stopped at line 4: END");
  EXPECT_EQ(s.boxes()[1].request.text, "Too fe GOOD reflections! \r\n... diminish de value of DFW, now DFW=   1.5000");
  // The run stopped after the listing, so the count of good reflections must be missing although
  // the listing's heading is there.
  const std::string few = read("few.spg");  // head, conditions and the listing only
  EXPECT_NE(few.find("    Goodness(1: good) \n"), std::string::npos);
  EXPECT_EQ(few.find("Number of good reflections"), std::string::npos);
  const std::string pow = read("pow.spg");
  EXPECT_NE(pow.find(" => Title of the hkl file: Pattern title\n"), std::string::npos);
  // Six lines read: five listed, the last only a neighbour.
  const std::size_t head = pow.find("FWHM  Good?\n");
  ASSERT_NE(head, std::string::npos);
  // The heading searched for is 12 characters long with its line end, so the listing starts right
  // behind it.
  const std::string listing = pow.substr(head + 12);
  EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 5);
  // One row is 4 + 3 * 4 + 4 * 12 + 4 = 68 characters, 69 with its line end. The last row is 2 1 0
  // and not 2 1 1, and its final 0 marks it as not good.
  EXPECT_EQ(listing.substr(listing.size() - 69), ffmt("(4x,3i4,4f12.4,i4)", 2, 1, 0, 10.0f, 1.0f, 10.4f, 0.1f, 0));
}

TEST_F(spagorn_shell, powder_count_errors_leave_an_empty_report) {
  // The second line of a powder file must be the number of reflections: here it is no number, and
  // in low.hkl it is a number that is too small. low.hkl holds no reflections at all, so it is the
  // count itself that is refused.
  write("bad.hkl", "title\nno count\n");
  write("low.hkl", "title\n4\n");
  script s;
  s.type(d, fld_code, "bad")
      .type(d, fld_cell, "5 5 5 90 90 90")
      .type(d, fld_lambda, "1.54")
      .choose(d, fld_format, 4)
      .type(d, fld_file, "bad.hkl")
      .button(d, btn_run)
      .answer(1, "Error reading the number of reflections in file bad.hkl")
      .type(d, fld_code, "low")
      .type(d, fld_file, "low.hkl")
      .button(d, btn_run)
      .answer(1, "The number of reflections read  4 is too low!")
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  // Unlike the refusals of the dialog's values, these come after the report has been opened, so an
  // empty file stays behind. Its existence is checked separately because read() cannot tell an
  // empty file from a missing one.
  EXPECT_TRUE(exists("bad.spg"));
  EXPECT_EQ(read("bad.spg"), "");
  EXPECT_EQ(read("low.spg"), "");
}

TEST_F(spagorn_shell, a_close_request_ends_without_the_closing_lines) {
  write("job.zkf", "FILE p21c\nCELL 5 6 7 90 100 90\n");
  write("p21c.hkl", p21c_reflections());
  script s;
  // The close box ends the loop by another way than Exit. The exit code is still 0, but the
  // closing lines are not written and the dialog stays loaded, while the report of the run before
  // it is kept.
  s.button(d, btn_run).then(close_box);
  EXPECT_EQ(run_spagorn({"job"}, [] {
              EXPECT_EQ(info_text().find("Program finished OK!"), std::string::npos);
              EXPECT_TRUE(gui::dialog_loaded(d));  // not unloaded
            }),
            0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(exists("job.spg"));
}

TEST(spagorn_control, keyword_rules_on_a_table_of_lines) {
  using kind = control_problem::kind_t;
  // Each row is a control file given as lines, with the problem and message it must give and,
  // where it can be used, a look at the state it leaves. No file is involved, so the rules can be
  // tried without the program or its windows.
  const struct {
    std::vector<std::string> lines;
    kind problem;
    const char* text;                        // the message, or empty
    // Null for the rows that are refused; what they leave in the state is not looked at.
    std::function<void(const program_state&)> check;
  } cases[] = {
      {{"TITL only a title", "FILE f.hkl"}, kind::none, "", [](const program_state& s) {
         EXPECT_EQ(s.crystal_system, 'M');  // start values kept
         EXPECT_TRUE(s.check_centred);
         EXPECT_FLOAT_EQ(s.threshold_percent, 3.0f);
         EXPECT_FLOAT_EQ(s.n_fwhm, 1.5f);
         EXPECT_EQ(s.hkl_file, "f.hkl");
       }},
      {{"FILE   data/my file.hkl   ", "TITL   a title  "}, kind::none, "", [](const program_state& s) {
         EXPECT_EQ(s.hkl_file, "data/my file.hkl");  // left-adjusted and trimmed, inner blanks kept
         EXPECT_EQ(s.job_title, "a title  ");         // left-adjusted
       }},
      {{"syst c", "Syst h"}, kind::none, "", [](const program_state& s) { EXPECT_EQ(s.crystal_system, 'H'); }},
      {{"THRE 1", "thre 2.5, 9"}, kind::none, "",  // the last line wins; the rest of a line is not read
       [](const program_state& s) { EXPECT_FLOAT_EQ(s.threshold_percent, 2.5f); }},
      {{"CENT n"}, kind::none, "", [](const program_state& s) { EXPECT_FALSE(s.check_centred); }},
      {{"CENT", "CENT  "}, kind::none, "", [](const program_state& s) { EXPECT_TRUE(s.check_centred); }},
      {{"WAVE 1.5406", "HKL_ 2", "POWD anything"}, kind::none, "", [](const program_state& s) {
         EXPECT_FLOAT_EQ(s.wavelength, 1.5406f);
         EXPECT_EQ(s.data_format, 2);
         EXPECT_TRUE(s.powder);
       }},
      {{"CELL 5 6 7 80 100 110"}, kind::none, "", [](const program_state& s) {
         // Compared exactly: small whole numbers have no rounding error as floats.
         EXPECT_EQ(s.cell_parameters, (std::array<float, 6>{5, 6, 7, 80, 100, 110}));
       }},
      {{"ANGM 55", "DFWH 2.5"}, kind::none, "", [](const program_state& s) {
         EXPECT_FLOAT_EQ(s.max_angle, 55.0f);
         EXPECT_FLOAT_EQ(s.n_fwhm, 2.5f);
       }},
      {{"CELL 5,6,7,90,100,90"}, kind::none, "", [](const program_state& s) {
         // Commas part the numbers as blanks do. Index 4 is the fifth value of the line, the angle
         // beta.
         EXPECT_FLOAT_EQ(s.cell_parameters[4], 100.0f);
       }},
      {{"TITL", "FILE", "SYS", ""}, kind::none, "", [](const program_state& s) {  // short lines set blanks
         // A keyword with nothing after it is accepted for texts and leaves them empty, while ANGM
         // alone, which needs a number, is an error. SYS has only three letters and is no keyword,
         // so it is passed over.
         EXPECT_EQ(s.job_title, "");
         EXPECT_EQ(s.hkl_file, "");
       }},
      // A longer word is its first four letters and a value from column 5.
      {{"SYSTEM M"}, kind::stop, "Illegal crystal system: E", nullptr},
      {{"SYST"}, kind::stop, "Crystallographic system was undefined!", nullptr},
      {{"TITL x", "NSIG three"}, kind::error, "Error reading the number(s) in line 2 of the file job.zkf: NSIG three",
       nullptr},
      {{"HKL_ 1.5"}, kind::error, "Error reading the number(s) in line 1 of the file job.zkf: HKL_ 1.5", nullptr},
      {{"ANGM"}, kind::error, "Error reading the number(s) in line 1 of the file job.zkf: ANGM", nullptr},
  };
  for (const auto& c : cases) {
    // A new state for every row, so that the rows that expect start values do not see those of an
    // earlier row.
    program_state s;
    // The name is used only in the messages; the lines come from the table.
    const control_problem p = read_control_lines(c.lines, "job.zkf", s);
    const std::string what = c.lines.front();
    EXPECT_EQ(p.kind, c.problem) << what;
    EXPECT_EQ(p.text, c.text) << what;
    if (c.check) c.check(s);
  }
}

// A cubic I lattice to 60 deg (a = 4 A, Cu): lines N = h^2+k^2+l^2 = 1..6, the
// odd ones zero; the line N = 8 lies beyond the angle and ends the reading.
TEST_F(spagorn_shell, a_powder_run_ranks_by_merit) {
  std::string pow = "Pattern of a cubic I list\n7\n";
  const int hkl[][3] = {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {2, 2, 0}};
  for (const auto& h : hkl) {
    const int n = h[0] * h[0] + h[1] * h[1] + h[2] * h[2];
    // From Bragg's law with d = 4 / sqrt(N): sin(theta) = 1.5406 * sqrt(N) / 8. N = 1 lies at
    // about 22.2 degrees, N = 6 at about 56.3, and N = 8 at about 66.0, past the 60 typed in the
    // dialog.
    const double tt = 2.0 * std::asin(1.5406 * std::sqrt(n) / 8.0) * 180.0 / 3.14159265358979;
    pow += ffmt("(3i4,i3,4f10.4)", h[0], h[1], h[2], 6, n % 2 ? 0.0f : 1000.0f, 1.0f, static_cast<float>(tt), 0.1f);
  }
  write("cubic.hkl", pow);
  script s;
  s.type(d, fld_code, "cubic")
      .type(d, fld_file, "cubic.hkl")
      .type(d, fld_cell, "4 4 4 90 90 90")
      .type(d, fld_lambda, "1.5406")
      .choose(d, fld_system, 6)
      .choose(d, fld_format, 4)
      .type(d, fld_angle, "60")
      .type(d, fld_fwhm, "1.5")
      .button(d, btn_run)
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.boxes().empty());
  const std::string r = read("cubic.spg");
  EXPECT_NE(r.find("                Maximum angle       :  60.0000\n"), std::string::npos);
  EXPECT_NE(r.find("                Number of FWHMs     :   1.5000\n"), std::string::npos);
  EXPECT_NE(r.find(" => Title of the hkl file: Pattern of a cubic I list\n"), std::string::npos);
  EXPECT_NE(r.find("Hall Symbol         Merit \n"), std::string::npos);
  // Six lines lie below 60 degrees and only three of them have any intensity, so lines of zero
  // intensity count as good too. The sixth serves only as the neighbour of the fifth.
  EXPECT_NE(r.find(" => Number of good reflections  :     5\n"), std::string::npos);
  // s_max = sin 30 / 1.5406: P m -3 m allows N = 1..6 (6 positions), I m -3 m
  // N = 2, 4, 6 (3), so merits 1.00 and 2.00; F m -3 m forbids 110 and 200.
  const std::size_t im3m = r.find("       229                   I m -3 m");
  const std::size_t pm3m = r.find("       221                   P m -3 m");
  ASSERT_NE(im3m, std::string::npos) << r;
  ASSERT_NE(pm3m, std::string::npos) << r;
  EXPECT_LT(im3m, pm3m);
  // The merit is the last 8 columns of a row, so it is read backwards from the row's line end.
  EXPECT_EQ(r.substr(r.find('\n', im3m) - 8, 8), "    2.00");
  EXPECT_EQ(r.substr(r.find('\n', pm3m) - 8, 8), "    1.00");
  EXPECT_EQ(r.find("F m -3 m"), std::string::npos);
  // The last 9 characters are the merit of the last row and its line end.
  EXPECT_EQ(r.substr(r.size() - 9), "    1.00\n");  // the group allowing most positions comes last
}

TEST_F(spagorn_shell, the_free_layout_gives_the_shelx_run_and_unbuilt_rows_and_unwritable_reports_are_named) {
  // The small P 21/c list in the free layout: the same groups as in the fixture report.
  std::string free;
  // Each reflection of the fixed layout is rewritten over two lines, with the indices parted by a
  // blank and a comma and the values on a line of their own. The free layout has to read on across
  // the line end to find them.
  std::istringstream shelx(p21c_reflections());
  for (std::string l; std::getline(shelx, l);)
    free += l.substr(0, 4) + " " + l.substr(4, 4) + ", " + l.substr(8, 4) + "\n" + l.substr(12) + "\n";
  write("free.hkl", free);
  script s;
  // The run in the free layout comes first, while the table of groups is still whole, so its list
  // can be compared with the fixture. Only then is row 15 given a symbol that cannot be built, and
  // the run after it has to finish without a box.
  s.type(d, fld_code, "free")
      .type(d, fld_file, "free.hkl")
      .type(d, fld_cell, "5 6 7 90 100 90")
      .choose(d, fld_format, 2)
      .button(d, btn_run)
      .then([] { spgr_info(15).hall = "Q 9z"; })  // a row that does not build
      .type(d, fld_code, "unbuilt")
      .button(d, btn_run)
      .type(d, fld_code, "no/such/folder/x")
      .button(d, btn_run)
      .answer(1, "Error writing the report no/such/folder/x.spg")
      .button(d, btn_exit);
  EXPECT_EQ(run_spagorn({}), 0);
  EXPECT_TRUE(s.done());
  std::ifstream golden(std::string(SUITE_TEST_DIR) + "/data/p21c_small.spg", std::ios::binary);
  std::stringstream g;
  g << golden.rdbuf();
  const std::string list_head = " => LIST OF POSSIBLE SPACE GROUPS";
  // Compared from the heading of the list onwards, because the part above it names the input file
  // and the conditions, which differ from those of the fixture.
  const std::string want = g.str().substr(g.str().find(list_head));
  const std::string got = read("free.spg");
  // If the heading were missing, substr would throw on npos; this check fails first and prints the
  // report.
  ASSERT_NE(got.find(list_head), std::string::npos) << got;
  EXPECT_EQ(got.substr(got.find(list_head)), want);
  const std::string unbuilt = read("unbuilt.spg");
  // The row is named in the report with its number and its symbol, so the reader sees that the
  // list does not cover it.
  EXPECT_NE(unbuilt.find("\n => Not tested: row 15, Hall symbol \"Q 9z\": "), std::string::npos) << unbuilt;
  EXPECT_FALSE(exists("no"));  // nothing made on the way
}

TEST_F(spagorn_shell, the_whole_program_and_its_exit_codes) {
  write("job.zkf", "TITL whole\n");
  script s;
  s.then([] { EXPECT_EQ(gui::get_text(d, fld_title), "whole"); }).button(d, btn_exit);
  const char* argv[] = {"spagorn", "job"};
  init_command_line(2, argv);
  // Runs the whole program through its one entry function, where run_spagorn() goes through the
  // parts one by one.
  EXPECT_EQ(spagorn_program(), 0);
  EXPECT_TRUE(s.done());
  EXPECT_FALSE(gui::dialog_loaded(d));  // Exit unloads it

  script refused;
  refused.answer(1, "Illegal crystal system: Q");
  write("job.zkf", "SYST Q\n");
  // The same process and command line once more, with the file now refused: nothing of the first
  // run, such as its exit code 0, may carry over.
  EXPECT_EQ(spagorn_program(), 1);
  EXPECT_TRUE(refused.done());
}

namespace {

// Every kind of bad control file named on the command line: its box, no
// dialog, status 1 and no file written.
TEST_F(spagorn_shell, every_kind_of_bad_control_file_ends_the_program_with_its_box) {
  namespace bf = bad_files;
  const std::string good = "TITL t\nSYST M\nTHRE 3\nCELL 5 6 7 90 95 90\n";
  // The length 42 is given because the text holds a NUL, and a string made from the bare literal
  // would end there. It counts all characters, the NUL and the last line end included, and has to
  // be changed along with the text.
  bf::variants v{std::string("TITL t\nSYST M\nTHRE 3\nCELL 5 6\0 7 90 95 90\n", 42),
                 "TITL t\nSYST M\nTHRE nan\nCELL 5 6 7 90 95 90\n", ""};
  // 1e39 is beyond the largest float, about 3.4e38, so the number is well written but cannot be
  // held.
  v.huge = bf::with(good, "THRE 3", "THRE 1e39");
  v.cut_required = "TITL a title cut";  // the file ends in its title: nothing else of it is there
  // Empty, binary and UTF-16 files share this box. In UTF-16 each letter of a keyword is parted
  // from the next by a zero byte, so no line starts with its four letters.
  const std::string none = "The file job.zkf holds no keyword line of a Spagorn control file";
  const struct {
    bf::kind kind;
    std::string box;
  } rows[] = {
      {bf::kind::empty, none},
      {bf::kind::binary, none},
      // 50 MB in one line: the reading stops at the bound, before the rest is read.
      {bf::kind::long_line, "The file job.zkf cannot be read: line 1 is longer than 1048576 characters: no line of an input"},
      {bf::kind::utf16, none},
      {bf::kind::nul, "Error reading the number(s) in line 4 of the file job.zkf: CELL 5 6"},
      {bf::kind::missing, "Error opening the file: job.zkf"},
      {bf::kind::folder, "Error opening the file: job.zkf"},
      {bf::kind::cut, "Error reading the number(s) in line 4 of the file job.zkf: CELL 5 6"},
      {bf::kind::nan, "Error reading the number(s) in line 3 of the file job.zkf: THRE nan"},
      {bf::kind::huge, "Error reading the number(s) in line 3 of the file job.zkf: THRE 1e39"},
      {bf::kind::cut_required, "The file job.zkf ends inside its first line (no line end): the file is cut"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, dir / "job.zkf", good, v));
    // Taken after the bad file has been put there, so any difference at the end comes from the
    // program.
    const auto before = bf::entries(dir);
    kit::os::change_dir(dir.string());
    script s;
    s.answer(1, r.box);
    EXPECT_EQ(run_spagorn({"job"}, [] { EXPECT_FALSE(gui::dialog_loaded(d)); }), 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    // Only the start is compared, since some boxes go on after the text in the table.
    EXPECT_EQ(s.boxes()[0].request.text.substr(0, r.box.size()), r.box);
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
  // A folder, a FIFO (nothing writes into it) and an endless device: said for
  // what they are, never opened.
  for (const char* what : {"a folder", "a FIFO (named pipe)", "a character device"}) {
    SCOPED_TRACE(what);
    // The words that name the case are also the words the box must use, so one string selects what
    // is made and completes the expected text.
    const std::string w = what;
    std::error_code ec;
    // remove_all, since the entry left there may be a folder, which the first case makes.
    std::filesystem::remove_all(dir / "job.zkf", ec);
    ASSERT_TRUE(w == "a folder" ? std::filesystem::create_directory(dir / "job.zkf")
                : w == "a character device" ? bf::put_device(dir / "job.zkf")
                                            : bf::put_fifo(dir / "job.zkf"));
    const auto before = bf::entries(dir);
    kit::os::change_dir(dir.string());
    const std::string box = "Error opening the file: job.zkf is " + w + ", not a file";
    script s;
    s.answer(1, box);
    EXPECT_EQ(run_spagorn({"job"}, [] { EXPECT_FALSE(gui::dialog_loaded(d)); }), 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(s.boxes()[0].request.text, box);
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
  // The last case leaves a special file in place of the control file; it is taken away so that
  // nothing run later opens it.
  std::filesystem::remove_all(dir / "job.zkf");
}

// A file of 400 MB without a line end, as the control file of the command
// line and as the reflections file of Browse: one box names the file and the
// line, and the program (run in a child process) takes far less memory than
// the file, where reading it whole took twice its size.
TEST_F(spagorn_shell, a_file_without_line_ends_is_refused_within_bounded_memory) {
  // 400 * 2^20 bytes, made as a sparse file, so that it is long to a reader but takes hardly any
  // room on the disk.
  ASSERT_TRUE(bad_files::put_sparse(dir / "big.zkf", off_t{400} << 20));
  const std::string path = (dir / "big.zkf").string();
  const std::string said = " cannot be read: line 1 is longer than 1048576 characters: no line of an input";
  struct route {
    const char* name;
    std::vector<std::string> args;
    bool browse;
    int status;
    std::string box;
  };
  // The control file is named as the program sees it from its folder, the file of Browse with its
  // full path. The first ends the program with 1; after the second the dialog goes on and Exit
  // ends it with 0.
  const route routes[] = {{"control file", {"big"}, false, 1, "The file big.zkf" + said},
                          {"Browse", {}, true, 0, "The file " + path + said}};
  for (const route& r : routes) {
    SCOPED_TRACE(r.name);
    kit::os::change_dir(dir.string());
    // The run has a process of its own so that its peak memory can be measured apart from the
    // tests before it. Failed checks in the child do not reach this process, so the outcome comes
    // back as its status, 0 when all is as expected.
    const bad_files::child_use use = bad_files::run_in_child([&] {
      script s;
      if (r.browse) s.button(d, btn_browse).pick_file(path);
      s.answer(1, r.box);
      if (r.browse) s.button(d, btn_exit);
      if (run_spagorn(r.args) != r.status) return 3;
      if (!s.done() || s.boxes().size() != 1) return 4;
      return s.boxes()[0].request.text == r.box ? 0 : 5;
    });
    EXPECT_EQ(use.status, 0) << "3: not the status, 4: not the one box, 5: not this box";
    // 100 * 2^10 KiB are 100 MiB, a quarter of the file's length, so reading it whole could not
    // stay below this.
    EXPECT_LT(use.peak_above_kib, 100L << 10) << "peak above the test's own memory: " << use.peak_above_kib << " KiB";
  }
  std::filesystem::remove(dir / "big.zkf");
}

// A control file whose cell spans nothing (the kind "a cell of no volume"
// of the bad-file table, and angles that lie in a plane): its box names the
// line, no dialog, status 1, no file written.
TEST_F(spagorn_shell, a_cell_of_no_volume_ends_the_program_with_its_box) {
  namespace bf = bad_files;
  const std::string good = "TITL t\nSYST M\nTHRE 3\nCELL 5 6 7 90 95 90\n";
  // The three ways to no volume: edges of 0; 60 60 120, where the third angle is the sum of the
  // others and the axes lie in a plane; and a beta of 180, which puts two axes on one line. For 60
  // 60 120 the volume term is 1 - 3 * 0.25 - 0.25 = 0.
  const struct {
    std::string file, box;
  } rows[] = {
      {bf::with(good, "CELL 5 6 7", "CELL 0 0 0"), "CELL 0 0 0 90 95 90"},
      {bf::with(good, "90 95 90", "60 60 120"), "CELL 5 6 7 60 60 120"},
      {bf::with(good, "90 95 90", "90 180 90"), "CELL 5 6 7 90 180 90"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.file);
    // All three files are written under the same kind; the text of the row is what differs.
    ASSERT_TRUE(bf::put(bf::kind::no_volume, dir / "job.zkf", good, bf::variants{.no_volume = r.file}));
    const auto before = bf::entries(dir);
    kit::os::change_dir(dir.string());
    script s;
    const std::string box = "The cell in line 4 of the file job.zkf has no volume (edges above 0, angles between 0 and "
                            "180 degrees): " + r.box;
    s.answer(1, box);
    EXPECT_EQ(run_spagorn({"job"}, [] { EXPECT_FALSE(gui::dialog_loaded(d)); }), 1);
    EXPECT_TRUE(s.done());
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_EQ(s.boxes()[0].request.text, box);
    EXPECT_EQ(bf::entries(dir), before) << "no file written";
  }
}

// ---- Files cut short ----

// A control file whose last line has no line end (the example cut inside
// its cell's last value, which reads as another) opens with
// the box that says so, the dialog shown with what was read.
TEST_F(spagorn_shell, a_last_line_without_its_line_end_is_warned_of_and_the_dialog_shown) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/spagorn/p21c.zkf", std::ios::binary);
  std::stringstream whole;
  whole << f.rdbuf();
  // "CELL 7.31 5.12 12.94 90.0 97.4 9": gamma cut into another angle
  const std::string cut = whole.str().substr(0, whole.str().find("97.4 90") + 6);
  write("job.zkf", cut);
  const auto before = bad_files::entries(dir);
  kit::os::change_dir(dir.string());
  script s;
  s.answer(1, "Line 9, the last line of the file job.zkf, has no line end: the file may be cut short inside it")
      .then([] { EXPECT_EQ(gui::get_text(d, fld_title), "Made-up molecular crystal, P 21/c, 0.85 A data from cctbx"); })
      .button(d, btn_exit);
  // The box is only a warning: the program goes on to its dialog and ends with 0, unlike the
  // refusals above.
  EXPECT_EQ(run_spagorn({"job"}), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(bad_files::entries(dir), before) << "no file written";
}

// Every byte cut of the example control file that falls inside a line is
// refused, or read with the warning that its last line has no line end.
TEST_F(spagorn_shell, every_cut_of_the_example_control_file_is_refused_or_warned_of) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/spagorn/p21c.zkf", std::ios::binary);
  std::stringstream in;
  in << f.rdbuf();
  const std::string whole = in.str();
  // Each cut is read into a new state and sorted by what the user would meet: a refusal, a warning
  // about the last line, or a file opened without a word. The last kind is what must not happen
  // for a cut inside a line.
  const auto t = bad_files::sweep_cuts(whole, [&](const std::string& cut, bool) {
    write("cut.zkf", cut);
    program_state st;
    std::string warning;
    if (read_control_file((dir / "cut.zkf").string(), st, warning).kind != control_problem::none)
      return bad_files::cut_outcome::refused;
    return warning.find("cut.zkf, has no line end") != std::string::npos ? bad_files::cut_outcome::warned
                                                                           : bad_files::cut_outcome::opened;
  });
  EXPECT_EQ(t.opened, std::vector<std::string>{}) << "opened short";
  // Both outcomes have to occur. Without these two checks an example file that could not be read
  // would pass, as it would give no cuts and so nothing opened short.
  EXPECT_GT(t.refused, 0);
  EXPECT_GT(t.warned, 0);
}

}  // namespace
