// The resolution-file editor on the scripted model: a file of each kind loads
// and saves to the same bytes and reads in the job library's read_irf to the
// values it holds; the kind probe; the page of each kind; the check boxes,
// lists and the table's rows; what Save refuses (kind 0, a job kind the file
// kind cannot have, an undefined point) and what Load refuses (more points or
// rows than the dialog holds), each leaving the file or the dialog as it was.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/pendrask_templates.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::file_text;
using pendrask_test::pendrask_session;
using pendrask_test::write_text;
using script = kit::model::script;

// Each edit run sends irf_cmd first to open the editor and exit_cmd last, after the dialog's own
// Exit button, to end the program.
constexpr int irf_cmd = 40045, exit_cmd = 40005;
// The ids cw, tof and table serve twice: as the page values that get_tab and disabled_pages use,
// and as the dialog id under which the controls inside that page are addressed.
constexpr int dlg = 305, tabs = 1131, cw = 310, tof = 309, table = 308;
// These controls sit on the dialog itself, so they are addressed with dlg whichever page is in
// front.
constexpr int name = 1460, browse = 1105, load = 1459, save = 1458, title = 1463, ireso = 1488, exit_btn = 1486;

// A control in a state other than enabled counts as not enabled, so EXPECT_FALSE(enabled(...))
// does not say which of the other states it is in.
bool enabled(int d, int ctl) { return gui::get_state(d, ctl) == gui::field_state::enabled; }
// A page can be chosen unless the tab control lists it as disabled. Both the dialog and the
// control are dereferenced without a check, so this has to run in a then step, while the editor is
// open.
bool page_on(int page) {
  const auto* f = gui::dialog(dlg)->find(tabs);
  for (int p : f->disabled_pages)
    if (p == page) return false;
  return true;
}
// The pages that can be chosen, and the page shown.
std::vector<int> pages_on() {
  // The result follows the fixed order cw, tof, table, not the order in which pages were enabled,
  // so a test can compare it with a literal vector.
  std::vector<int> v;
  for (int p : {cw, tof, table})
    if (page_on(p)) v.push_back(p);
  return v;
}

// Fixture for the tests of the resolution-file editor. A test hands edit a function that queues
// steps; edit wraps them in opening and leaving the editor, plays the whole script in one run and
// collects the texts of the boxes that came up. Files are written before edit and checked after
// it, while the state of the dialog has to be checked in then steps, since the dialog is closed
// when edit returns.
class irf_editor : public pendrask_session {
 protected:
  // Opens the editor, runs the steps, leaves it by Exit and the program by Exit.
  void edit(const std::function<void(script&)>& steps) {
    // The script is first built and then played: steps(s) queues, run(s) executes. Whatever a then
    // step captures by reference must therefore live until edit returns, which the locals of the
    // calling test do.
    script s;
    s.command(irf_cmd);
    steps(s);
    // Exit is queued after the caller's steps, so these must leave the editor open and all boxes
    // answered.
    s.button(dlg, exit_btn).command(exit_cmd);
    EXPECT_EQ(run(s), 0);
    // A run that stopped early would skip the expectations inside the remaining then steps without
    // failing them. This check turns such a run into a failure.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // Texts are appended, not replaced, so a test that calls edit in a loop has to clear boxes
    // before each round.
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
  }
  // Texts of the boxes shown in the edit runs since the last clear, in the order the script
  // reports them.
  std::vector<std::string> boxes;
};

// ---- one file of each kind, as the editor writes it ----

struct kind_case {
  // The number after ireso in text. The round trip also stores it as the pattern's Res before
  // read_irf is called, and derives Uni from it.
  int kind;
  int page;
  // Input and expected output at once: Save has to give back these bytes, so the spacing and
  // decimals of the lines below the title must be those the editor writes.
  const char* text;
  std::function<void()> library;  // checks of what read_irf gives
};

// Every optional block of the constant-wavelength page is present here, and the last line, which
// has no keyword, is the row of six resolution values. The title already names its kind, so it is
// written back as it stands, with its three spaces before the 1.
const char* const cw_1 =
    "Test diffractometer ireso   1\n"
    "!       JOBT\n"
    "JOBT XR\n"
    "!      Profile      Shape_1     Shape_2     Shape_3\n"
    "PROF      5         0.1000      0.2000      0.3000\n"
    "!         Lambda_1    Lambda_2    Ratio\n"
    "WAVE       1.5406      1.5444      0.5000\n"
    "!   Geometry Type\n"
    "GEOM PSD       0.5000\n"
    "!         Th_min       Step        Th_max\n"
    "THRG      10.0000      0.0200    120.0000\n"
    "!       Cos(TwoThetaMonochromator)^2\n"
    "CTHM       0.8000\n"
    "!     Polarization factor\n"
    "RKK       0.5000\n"
    "!         S_L         S_D\n"
    "ASYM       0.0200      0.0300\n"
    "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n"
    "     0.00400    -0.00200     0.00100     0.05000     0.00000     0.00000\n";

// Two resolution rows are as many as the editor accepts. For this kind the fourth column is headed
// Eta-inst and the fifth X-inst, where kind 1 has X-inst and Y-inst; the sixth value is written
// although it has no heading.
const char* const cw_minus_1 =
    "Synchrotron, two rows ireso  -1\n"
    "!       JOBT\n"
    "JOBT NEUC\n"
    "!   Geometry Type\n"
    "GEOM SYNC       0.9500\n"
    "!    U-inst      V-inst      W-inst      Eta-inst   X-inst\n"
    "     0.01000     0.02000     0.03000     0.40000     0.00500     0.00000\n"
    "     0.01100     0.02100     0.03100     0.41000     0.00600     0.00000\n";

// PROF 7 carries no shapes; GEOM TRMB no value.
const char* const cw_3 =
    "Transmission ireso   3\n"
    "!      Profile      Shape_1     Shape_2     Shape_3\n"
    "PROF      7         0.0000      0.0000      0.0000\n"
    "!   Geometry Type\n"
    "GEOM TRMB\n";

// The count 5 has to agree with the five rows below it. The row at 20 degrees proves that Save
// does not work from the displayed text: 0.061234 would come back shortened and the byte
// comparison would fail.
const char* const table_4 =
    "Half-width table ireso   4\n"
    "!   Points\n"
    "   5\n"
    "!     2-Theta     Gaussian-HW   Lorentzian-HW\n"
    "         5.0000       0.050000       0.010000\n"
    "        20.0000       0.061234       0.012345\n"  // more decimals than the cells show
    "        40.0000       0.075000       0.015000\n"
    "        80.0000       0.100000       0.020000\n"
    "       140.0000       0.180000       0.030000\n";

const char* const tof_5 =
    "Bank 2 ireso   5\n"
    "!       JOBT\n"
    "JOBT TOFC\n"
    "!     TwoThetaBank\n"
    "TWOTH      145.12344\n"
    "!         Tof_min       Step        Tof_max\n"
    "TOFRG    2000.0000      2.5000  19000.0000\n"
    "!      Dtt1_i         Dtt2_i\n"
    "D2TOF     7476.12988      -2.10000\n"
    "!      Sig2_i        Sig1_i        Sig0_i\n"
    "SIGMA      100.00000      10.00000       1.00000\n"
    "!      Gamma2_i      Gamma1_i      Gamma0_i\n"
    "GAMMA        0.00000       1.50000       0.00000\n"
    "!      Dtt1t_i       Dtt2t_i       Xcross_i      Wcross_i\n"
    "D2TOT     7480.00000      -1.00000       0.50000       0.02000\n"
    "!      Alpha0_i      Beta0_i       Alfa1_i       Beta1_i\n"
    "ALFBE        0.00000       0.03000       0.60000       0.00500\n"
    "!      Alpha0t_i     Beta0t_i      Alfa1t_i      Beta1t_i\n"
    "ALFBT        1.00000       0.02000       0.10000       0.00100\n";

// A short time-of-flight file: D2TOF carries one value under a one-name heading here, where kind 5
// writes two, and the blocks left out must stay out on Save.
const char* const tof_6 =
    "Bank 1 ireso   6\n"
    "!       JOBT\n"
    "JOBT TOF\n"
    "!      Dtt1_i\n"
    "D2TOF     6000.50000\n"
    "!      Sig2_i        Sig1_i        Sig0_i\n"
    "SIGMA        1.00000       2.00000       3.00000\n";

// The cases are returned by value and their order matters at the front: the test of typed
// extensions takes the first one, kind 1, as its sample file.
std::vector<kind_case> kind_cases() {
  return {
      {1, cw, cw_1,
       [] {
         // The lambda captures nothing. It reads the library's global job and irf tables, so it is
         // only meaningful right after read_irf(1) has filled them.
         pcr_pattern& p = job.pattern(1);
         EXPECT_EQ(p.Job, 0);
         EXPECT_EQ(p.Npr, 5);
         EXPECT_FLOAT_EQ(p.lambda1, 1.5406f);
         EXPECT_FLOAT_EQ(p.Lambda2, 1.5444f);
         EXPECT_FLOAT_EQ(p.Ratio, 0.5f);
         // The geometry word becomes a number and its value goes to a field that depends on the
         // word: GEOM PSD 0.5 gives Ilo 1 and PSD 0.5, while GEOM SYNC 0.95 in the next case gives
         // Ilo 3 and Rpolarz 0.95.
         EXPECT_EQ(p.Ilo, 1);
         EXPECT_FLOAT_EQ(p.PSD, 0.5f);
         EXPECT_FLOAT_EQ(p.Thmin, 10.0f);
         EXPECT_FLOAT_EQ(p.Step, 0.02f);
         EXPECT_FLOAT_EQ(p.Thmax, 120.0f);
         EXPECT_FLOAT_EQ(p.Cthm, 0.8f);
         EXPECT_FLOAT_EQ(p.Rpolarz, 0.5f);
         // The two ASYM values have no field of their own in the pattern; they arrive in columns 4
         // and 5 of the first irf_list row.
         EXPECT_FLOAT_EQ(irf_list(1)(1)(4), 0.02f);
         EXPECT_FLOAT_EQ(irf_list(1)(1)(5), 0.03f);
         // Shape_1 of the PROF line lands in profile slot 17 of phase 1, not in the pattern, so
         // the test sets up one phase before reading.
         EXPECT_FLOAT_EQ(job.phase(1).pat(1).profile_value(17), 0.1f);
         // irf_row is indexed by pattern, row and column. The 0.05 of the X-inst column is the
         // fourth value of the line and so is found at (1)(1)(4).
         EXPECT_FLOAT_EQ(irf_row(1)(1)(1), 0.004f);
         EXPECT_FLOAT_EQ(irf_row(1)(1)(2), -0.002f);
         EXPECT_FLOAT_EQ(irf_row(1)(1)(4), 0.05f);
       }},
      {-1, cw, cw_minus_1,
       [] {
         pcr_pattern& p = job.pattern(1);
         EXPECT_EQ(p.Job, 3);
         EXPECT_EQ(p.Ilo, 3);
         EXPECT_FLOAT_EQ(p.Rpolarz, 0.95f);
         EXPECT_FLOAT_EQ(irf_row(1)(1)(4), 0.4f);
         // This is the second resolution row: 0.011 is its first value and 0.006 its fifth, which
         // shows that the rows are not merged or swapped.
         EXPECT_FLOAT_EQ(irf_row(1)(2)(1), 0.011f);
         EXPECT_FLOAT_EQ(irf_row(1)(2)(5), 0.006f);
       }},
      {3, cw, cw_3,
       [] {
         EXPECT_EQ(job.pattern(1).Npr, 7);
         EXPECT_EQ(job.pattern(1).Ilo, 2);
       }},
      {4, table, table_4,
       [] {
         EXPECT_EQ(irf_count(1), 5);
         EXPECT_FLOAT_EQ(irf_list(1)(3)(1), 40.0f);
         EXPECT_FLOAT_EQ(irf_list(1)(3)(2), 0.075f);
         EXPECT_FLOAT_EQ(irf_list(1)(5)(3), 0.03f);
       }},
      {5, tof, tof_5,
       [] {
         pcr_pattern& p = job.pattern(1);
         EXPECT_EQ(p.Job, -3);
         EXPECT_FLOAT_EQ(p.TwoThetaBank, 145.12344f);
         // The TOFRG range is stored in the same Thmin, Step and Thmax that a THRG line fills for
         // the constant-wavelength kinds.
         EXPECT_FLOAT_EQ(p.Thmin, 2000.0f);
         EXPECT_FLOAT_EQ(p.Step, 2.5f);
         EXPECT_FLOAT_EQ(p.Thmax, 19000.0f);
         EXPECT_FLOAT_EQ(p.Dtt1_i, 7476.12988f);
         EXPECT_FLOAT_EQ(p.Dtt2_i, -2.1f);
         EXPECT_FLOAT_EQ(p.Sig2_i(), 100.0f);
         EXPECT_FLOAT_EQ(p.Sig0_i(), 1.0f);
         EXPECT_FLOAT_EQ(p.Gamma1_i(), 1.5f);
         EXPECT_FLOAT_EQ(p.Dtt1t_i, 7480.0f);
         EXPECT_FLOAT_EQ(p.wcross_i, 0.02f);
         // These values follow the alternating order of the ALFBE line: second value 0.03 to
         // Beta0, third value 0.6 to Alpha1.
         EXPECT_FLOAT_EQ(p.Beta0_i(), 0.03f);
         EXPECT_FLOAT_EQ(p.Alpha1_i(), 0.6f);
         EXPECT_FLOAT_EQ(p.Alpha0t_i(), 1.0f);
         EXPECT_FLOAT_EQ(p.Beta1t_i(), 0.001f);
       }},
      {6, tof, tof_6,
       [] {
         EXPECT_EQ(job.pattern(1).Job, -1);
         // The file has no PROF line, yet the pattern has profile 10 after the read, so the number
         // comes from the library and not from the text.
         EXPECT_EQ(job.pattern(1).Npr, 10);
         EXPECT_FLOAT_EQ(job.pattern(1).Sig1_i(), 2.0f);
       }},
  };
}

// For each kind the test loads in.irf, checks the page shown, saves under another name, compares
// the bytes, and then has the job library read the saved file. The byte comparison alone would not
// show that the values land in the right fields of the job.
TEST_F(irf_editor, a_file_of_each_kind_saves_back_to_its_bytes_and_reads_in_the_library) {
  for (const kind_case& c : kind_cases()) {
    SCOPED_TRACE(c.kind);
    boxes.clear();
    write_text("in.irf", c.text);
    // Without this an out.irf from the kind before would still be there if Save wrote nothing, and
    // the failure would look like wrong contents instead of a missing file.
    std::filesystem::remove("out.irf");
    edit([&](script& s) {
      s.type(dlg, name, "in")
          .button(dlg, load)
          .then([&] {
            // These checks run after Load and before Save, so a wrong kind or page is reported
            // where it arises. Exactly one page may be enabled, the one that is shown.
            EXPECT_EQ(gui::get_integer(dlg, ireso), c.kind);
            EXPECT_EQ(gui::get_tab(dlg, tabs), c.page);
            EXPECT_EQ(pages_on(), std::vector<int>{c.page});
          })
          .type(dlg, name, "out")
          .button(dlg, save);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(file_text("out.irf"), c.text);
    // The job library reads the saved file as pattern 1 of its kind.
    init_val();
    // After init_val the test sets by hand what would describe the pattern in a job: one pattern,
    // one phase, the kind in Res, and Uni 1 for kinds 5 and 6. The kinds -1, 1, 3 and 4 are below
    // 5 and get Uni 0.
    job.NPATT = 1;
    job.Nph = 1;
    job.pattern(1).Res = c.kind;
    job.pattern(1).Uni = c.kind >= 5 ? 1 : 0;
    resolution_file(1) = "out.irf";
    // The chain is reset on both sides of the read, so each kind starts from a reset chain and so
    // does whatever runs after the loop.
    reset_irf_chain();
    read_irf(1);
    reset_irf_chain();
    // The check does not stop the test, so c.library() still runs after a read error and shows
    // which values are missing as well.
    EXPECT_EQ(error_flag, 0) << error_text.trimmed();
    c.library();
  }
}

TEST_F(irf_editor, the_kind_is_the_one_number_after_the_lower_case_word) {
  struct row {
    const char* first_line;
    int kind;
  };
  // The word must be lower case and followed by exactly one number: "ireso 1 2" gives 0.
  // Characters glued to the word are passed over, so "ireso5 3" gives 3, and "4.0" counts as 4.
  // The probe does not check the range: 7 comes back as 7.
  const row rows[] = {{"D1A ireso 5", 5},      {"D1A IRESO 5", 0},   {"D1A ireso", 0},       {"D1A ireso 1 2", 0},
                      {"ireso -1", -1},        {"x ireso5 3", 3},    {"no word at all", 0},  {"ireso 4.0", 4},
                      {"ireso 7", 7},          {"", 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.first_line);
    // The second line holds three numbers, so a probe that read on past the title would find a
    // number for "D1A ireso" instead of giving 0.
    write_text("k.irf", std::string(r.first_line) + "\nWAVE 1 1 1\n");
    EXPECT_EQ(pendrask::type_irf_file("k.irf"), r.kind);
  }
  // A missing file gives 0, the same as a title without a kind, so the return value does not tell
  // the two apart.
  EXPECT_EQ(pendrask::type_irf_file("missing.irf"), 0);
}

// A file whose title carries no kind loads its title and IRESO 0 only; Save
// then refuses rather than replace the file by its title line.
TEST_F(irf_editor, a_file_without_a_kind_shows_its_title_and_is_not_saved_over) {
  write_text("cw.irf", cw_1);
  write_text("caps.irf", "CAPITALS IRESO 1\nWAVE 1.0 1.0 0.5\n");
  edit([](script& s) {
    // The file with a kind is loaded first so that the page holds known values. Without it, pages
    // left alone could not be told from pages cleared by the second Load.
    s.type(dlg, name, "cw")
        .button(dlg, load)
        .type(dlg, name, "caps")
        .button(dlg, load)
        .then([] {
          EXPECT_EQ(gui::get_text(dlg, title), "CAPITALS IRESO 1");
          EXPECT_EQ(gui::get_integer(dlg, ireso), 0);
          // The pages keep what the file before showed.
          EXPECT_EQ(gui::get_tab(dlg, tabs), cw);
          EXPECT_EQ(gui::get_cell_text(cw, 1469, 1, 1), "1.5406");
        })
        .button(dlg, save)
        .answer(1, "Zero value is not permitted");
  });
  EXPECT_EQ(file_text("caps.irf"), "CAPITALS IRESO 1\nWAVE 1.0 1.0 0.5\n");
}

TEST_F(irf_editor, the_kind_typed_chooses_the_page_and_zero_is_refused) {
  struct row {
    const char* typed;
    std::vector<int> pages;
    int shown;
  };
  // The rows run one after another in the same open dialog, so each also tests the change from the
  // page before. The last one leaves the constant-wavelength page enabled, which the refused 0
  // below must not alter.
  const row rows[] = {{"4", {table}, table}, {"6", {tof}, tof}, {"-1", {cw}, cw}, {"2", {cw}, cw}};
  edit([&](script& s) {
    // This step comes before anything is typed: the editor opens with kind 1, and the lists, grids
    // and fields named here are disabled because their check boxes are not ticked.
    s.then([] {
      EXPECT_EQ(pages_on(), std::vector<int>{cw});  // at opening
      EXPECT_EQ(gui::get_integer(dlg, ireso), 1);
      for (int c : {1465, 1470, 1461, 1469, 1499, 1500, 1503, 1497, 1498, 1471, 1485}) EXPECT_FALSE(enabled(cw, c)) << c;
    });
    for (const row& r : rows)
      s.type(dlg, ireso, r.typed).then([&r] {
        EXPECT_EQ(pages_on(), r.pages) << r.typed;
        EXPECT_EQ(gui::get_tab(dlg, tabs), r.shown) << r.typed;
      });
    // The value 0 brings up the box as soon as it is typed, without Save, and the pages stay those
    // of kind 2, the last one accepted.
    s.type(dlg, ireso, "0").answer(1, "Zero value is not permitted").then([] {
      EXPECT_EQ(pages_on(), std::vector<int>{cw});
    });
  });
}

TEST_F(irf_editor, check_boxes_lists_and_the_point_count_open_their_controls) {
  // One script takes the three pages in turn. The kind has to be typed before the steps on the
  // time-of-flight and the table page, because only the page of the current kind can be chosen.
  edit([](script& s) {
    s.check(cw, 1496, true)  // GEOM: the list; the value only for options 3, 4, 6
        .then([] {
          EXPECT_TRUE(enabled(cw, 1499));
          EXPECT_FALSE(enabled(cw, 1500));
        })
        .choose(cw, 1499, 4)
        .then([] { EXPECT_TRUE(enabled(cw, 1500)); })
        .choose(cw, 1499, 5)
        .then([] { EXPECT_FALSE(enabled(cw, 1500)); })
        .choose(cw, 1499, 6)
        .check(cw, 1496, false)
        .then([] {
          EXPECT_FALSE(enabled(cw, 1499));
          EXPECT_FALSE(enabled(cw, 1500));
        })
        .check(cw, 1496, true)
        .then([] { EXPECT_TRUE(enabled(cw, 1500)); })  // option 6 still chosen
        .check(cw, 1467, true)                           // PROF: option 10 (TCH) has no shapes
        .choose(cw, 1470, 10)
        .then([] { EXPECT_FALSE(enabled(cw, 1461)); })
        .choose(cw, 1470, 7)
        .then([] { EXPECT_TRUE(enabled(cw, 1461)); })
        .check(cw, 1484, true)
        .then([] { EXPECT_TRUE(enabled(cw, 1485)); })
        .check(cw, 1484, false)
        .then([] { EXPECT_FALSE(enabled(cw, 1485)); })
        .type(dlg, ireso, "5")
        .check(tof, 1472, false)
        .then([] { EXPECT_FALSE(enabled(tof, 1480)); })
        .check(tof, 1472, true)
        .then([] { EXPECT_TRUE(enabled(tof, 1480)); })
        .type(dlg, ireso, "4")
        .type(table, 1493, "8")
        .cell(table, 1489, 2, 4, "9.9")
        .type(table, 1493, "5")
        .then([] {
          // The count was first 8, which opened four rows and let the cell at column 2, row 4 take
          // 9.9. Lowering it to 5 has to close that row again and drop the value.
          EXPECT_TRUE(enabled(table, 1489));
          const auto* g = gui::grid(table, 1489);
          for (int r = 1; r <= 30; ++r)
            for (int c = 1; c <= 8; ++c) {
              // Points fill the grid two to a row, four columns each, so 30 rows hold 60 points.
              // With 5 points, rows 1 and 2 are open across (points 1 to 4) and row 3 is open in
              // columns 1 to 4 (point 5).
              const bool open = r <= 2 || (r == 3 && c <= 4);
              EXPECT_EQ(g->cells[r - 1][c - 1].read_only, !open) << r << " " << c;
            }
          EXPECT_EQ(gui::get_cell_text(table, 1489, 2, 4), "");  // cleared with its row
        })
        .type(table, 1493, "0")
        .then([] { EXPECT_FALSE(enabled(table, 1489)); });
  });
}

TEST_F(irf_editor, what_load_reads_into_the_page) {
  // The file mixes lines that are taken with lines that are not, to show that a bad line leaves
  // its own box unticked and does not stop the rest. Keywords are matched in lower case too
  // (jobt), and comment and empty lines are skipped.
  write_text("mixed.irf",
             "  Mixed file ireso 2\n"
             "# a comment\n"
             "\n"
             "jobt NEUTRON\n"
             "PROF 12 0.1 0.2\n"                     // too few values: not taken
             "THRG 1 2 3\n"
             "TOFRG 4 5 6\n"                          // read last: its values for both
             "CTHM abc\n"                             // no value: not taken
             "GEOM deby\n"                           // the word in any case
             "     0.1 0.2 0.3 0.4 0.5 0.6\n");
  // XRAY is not the word for X-rays (the sample file of kind 1 uses XR), so the JOBT box is ticked
  // but the list has no choice.
  write_text("xray.irf", "X ireso 1\nJOBT XRAY\nPROF 7 1 2 3\n");
  edit([](script& s) {
    s.type(dlg, name, "mixed")
        .button(dlg, load)
        .then([] {
          EXPECT_EQ(gui::get_text(dlg, title), "Mixed file ireso 2");
          EXPECT_TRUE(gui::get_check(cw, 1501));
          EXPECT_EQ(gui::get_choice(cw, 1465), 3);  // the first four characters: NEUT
          EXPECT_FALSE(gui::get_check(cw, 1467));
          EXPECT_FALSE(enabled(cw, 1470));
          EXPECT_TRUE(gui::get_check(cw, 1502));
          // THRG and TOFRG fill the same range grid and the later line wins, so the first cell
          // shows 4.0 and not 1.0.
          EXPECT_EQ(gui::get_cell_text(cw, 1503, 1, 1), "4.0");
          EXPECT_FALSE(gui::get_check(cw, 1494));
          EXPECT_TRUE(gui::get_check(cw, 1496));
          EXPECT_EQ(gui::get_choice(cw, 1499), 2);
          // This differs from choosing by hand, where the value field opens for options 3, 4 and
          // 6; after Load it is open with option 2 as well.
          EXPECT_TRUE(enabled(cw, 1500));  // the value field whatever the geometry
          EXPECT_TRUE(gui::get_check(cw, 1484));
          EXPECT_EQ(gui::grid_row_count(cw, 1485), 1);
          EXPECT_EQ(gui::get_cell_text(cw, 1485, 6, 1), "0.6");
        })
        .type(dlg, name, "xray")
        .button(dlg, load)
        .then([] {
          EXPECT_TRUE(gui::get_check(cw, 1501));
          EXPECT_EQ(gui::get_choice(cw, 1465), 0);  // XRAY: no job kind
          // The position in the list is not the profile number: profile 7 is shown as option 10,
          // the one whose shapes stay closed, so the values 1 2 3 of the PROF line do not appear.
          EXPECT_EQ(gui::get_choice(cw, 1470), 10);
          EXPECT_FALSE(enabled(cw, 1461));  // PROF 7: no shapes shown
          EXPECT_EQ(gui::get_cell_text(cw, 1461, 1, 1), "");
          EXPECT_FALSE(gui::get_check(cw, 1502));  // the earlier file's range cleared
        });
  });
}

TEST_F(irf_editor, save_writes_what_the_page_holds) {
  // A title that names its kind is written as it stands; the second row of
  // the resolution grid only when its first cell holds a number.
  edit([](script& s) {
    // The dialog stands at kind 1 while the title says 3. Since the title is written unchanged,
    // one.irf is a file of kind 3 to the probe, which the last check confirms. The three saves
    // share one dialog, so what is typed for one is still there for the next.
    s.type(dlg, title, "Own title ireso 3")
        .check(cw, 1484, true)
        .cell(cw, 1485, 1, 1, "0.5")
        .cell(cw, 1485, 3, 1, "x")
        .type(dlg, name, "one")
        .button(dlg, save)
        .cell(cw, 1485, 1, 2, "1")
        .type(dlg, name, "two")
        .button(dlg, save)
        .check(cw, 1496, true)
        .check(cw, 1494, true)
        .check(cw, 1501, true)
        .type(dlg, title, "Plain")
        .type(dlg, name, "geom")
        .button(dlg, save);
  });
  // The expected row shows how cells that hold no number are written: "x" in column 3 and the
  // empty cells all become 0.00000.
  const std::string uvw = "!    U-inst      V-inst      W-inst      X-inst     Y-inst     Z-inst\n";
  const std::string row1 = "     0.50000     0.00000     0.00000     0.00000     0.00000     0.00000\n";
  EXPECT_EQ(file_text("one.irf"), "Own title ireso 3\n" + uvw + row1);
  EXPECT_EQ(file_text("two.irf"),
            "Own title ireso 3\n" + uvw + row1 + "     1.00000     0.00000     0.00000     0.00000     0.00000     0.00000\n");
  // "Plain" names no kind, so " ireso    1" is added from the dialog. JOBT and GEOM were ticked
  // with nothing chosen and leave their heading without a value line, while CTHM is written with
  // 0.0000.
  EXPECT_EQ(file_text("geom.irf"), "Plain ireso    1\n!       JOBT\n!   Geometry Type\n!       Cos(TwoThetaMonochromator)^2\n"
                                   "CTHM       0.0000\n" + uvw + row1 +
                                       "     1.00000     0.00000     0.00000     0.00000     0.00000     0.00000\n");
  EXPECT_EQ(pendrask::type_irf_file("one.irf"), 3);
}

// A table file carries the table alone, whatever the keyword pages hold.
TEST_F(irf_editor, a_table_is_saved_without_the_keyword_pages) {
  edit([](script& s) {
    // The wavelength and the job kind are entered while kind 1 still has its page open; then the
    // kind becomes 4. The point count has to come before the cells, because cells past the count
    // are read-only.
    s.check(cw, 1466, true)
        .cell(cw, 1469, 1, 1, "1.54")
        .check(cw, 1501, true)
        .choose(cw, 1465, 1)
        .type(dlg, ireso, "4")
        .type(table, 1493, "1")
        .cell(table, 1489, 2, 1, "10")
        .cell(table, 1489, 3, 1, "0.1")
        .cell(table, 1489, 4, 1, "0.02")
        .type(dlg, title, "One point")
        .type(dlg, name, "one")
        .button(dlg, save);
  });
  EXPECT_EQ(pendrask_test::file_text("one.irf"),
            "One point ireso    4\n!   Points\n   1\n!     2-Theta     Gaussian-HW   Lorentzian-HW\n"
            "        10.0000       0.100000       0.020000\n");
}

TEST_F(irf_editor, save_refuses_and_leaves_the_file) {
  write_text("keep.irf", "old ireso 1\n");
  write_text("t4.irf", table_4);
  // All refusals happen in one session with keep.irf as the target. Loading t4.irf in between
  // changes the name field, so "keep" is typed again before the table with the gap is saved. The
  // emptied cell, column 3 of row 2, belongs to point 3, as the grid holds two points to a row.
  edit([](script& s) {
    s.type(dlg, name, "keep")
        .check(cw, 1501, true)
        .choose(cw, 1465, 5)  // T.O.F. on the CW page
        .button(dlg, save)
        .answer(1, "JOBT and IRESO are incompatibles!")
        .type(dlg, ireso, "6")
        .check(tof, 1501, true)
        .choose(tof, 1465, 2)  // X-ray on the T.O.F. page
        .button(dlg, save)
        .answer(1, "JOBT and IRESO are incompatibles!")
        .type(dlg, name, "t4")
        .button(dlg, load)
        .cell(table, 1489, 3, 2, "")  // point 3's Gaussian width
        .type(dlg, name, "keep")
        .button(dlg, save)
        .answer(1, "Point 3 of the table is not defined")
        .type(dlg, name, "")
        .button(dlg, save)
        .answer(1, "You need introduce the name of the IRF file")
        .button(dlg, load)
        .answer(1, "You need introduce the name of the IRF file")
        .type(dlg, name, "missing")
        .button(dlg, load)
        .answer(1, "Error reading IRF File!");
  });
  // None of the refused saves may have touched the target: it still has its one line, not a new
  // title or a shortened text.
  EXPECT_EQ(file_text("keep.irf"), "old ireso 1\n");
  // A refused Save must not leave a file behind either, so no name in the working directory may
  // contain "keep.irf." followed by something more.
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find("keep.irf."), std::string::npos) << e.path();
}

// A resolution file the user made read-only (mode 444) loads and shows; Save
// refuses it as the job saves refuse a protected job, as root too, and the
// file keeps its bytes and its mode.
TEST_F(irf_editor, a_protected_file_is_loaded_and_never_saved_over) {
  write_text("kept.irf", cw_1);
  // The call replaces the whole mode, so the file ends up with the three read bits and no write
  // bit for its owner either.
  std::filesystem::permissions("kept.irf", std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                               std::filesystem::perms::others_read);
  edit([](script& s) {
    s.type(dlg, name, "kept")
        .button(dlg, load)
        .type(dlg, title, "Changed title")
        .button(dlg, save)
        .answer(1, "The file kept.irf is read-only: the resolution file is not saved");
  });
  EXPECT_EQ(file_text("kept.irf"), cw_1);
  // The mode is compared as a whole. A Save that wrote a new file and put it in place of the old
  // one would show here even if the bytes were the same.
  EXPECT_EQ(std::filesystem::status("kept.irf").permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  for (const auto& e : std::filesystem::directory_iterator("."))
    EXPECT_EQ(e.path().filename().string().find("kept.irf."), std::string::npos) << e.path();
}

TEST_F(irf_editor, a_file_past_the_dialogs_limits_is_refused_naming_the_line) {
  std::string many = "Many ireso 4\n  61\n";
  std::string over = "Over ireso 4\n  2\n";
  for (int i = 0; i < 3; ++i) over += "1 2 3\n";
  for (int i = 0; i < 61; ++i) over += std::to_string(i) + " 0.1 0.01\n";
  write_text("many.irf", many);
  write_text("over.irf", over);
  write_text("rows.irf", "Rows ireso 1\n1 2 3 4 5 6\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
  write_text("t4.irf", table_4);
  edit([](script& s) {
    // A good table is loaded first, so that after three refused loads there is something to
    // compare: its title, count, kind and page must all still be shown.
    s.type(dlg, name, "t4")
        .button(dlg, load)
        .type(dlg, name, "many")
        .button(dlg, load)
        .answer(1, "many.irf, line 2: a table of 61 points (at most 60)")
        .type(dlg, name, "over")
        .button(dlg, load)
        .answer(1, "over.irf, line 63: more than 60 points in the table")
        .type(dlg, name, "rows")
        .button(dlg, load)
        .answer(1, "rows.irf, line 4: more than 2 resolution rows")
        .then([] {
          // The dialog shows the file before.
          EXPECT_EQ(gui::get_text(dlg, title), "Half-width table ireso   4");
          EXPECT_EQ(gui::get_integer(table, 1493), 5);
          EXPECT_EQ(gui::get_integer(dlg, ireso), 4);
          EXPECT_EQ(gui::get_tab(dlg, tabs), table);
        });
  });
}

// A name typed with its extension keeps it: Load reads that file and Save
// writes it, never "name.irf.irf".
TEST_F(irf_editor, a_name_typed_with_its_extension_keeps_it) {
  // The vector is kept in a local because c refers to its first element; front() of the temporary
  // result would leave c dangling.
  const auto cases = kind_cases();
  const kind_case& c = cases.front();
  struct row {
    const char* typed;
    const char* file;
  };
  // An extension counts in upper case as well, so OUT.IRF is kept as typed. For "out.irf2" the
  // ending is not .irf, and the file written is out.irf2.irf.
  const row rows[] = {{"out.irf", "out.irf"}, {"out", "out.irf"}, {"OUT.IRF", "OUT.IRF"}, {"a.b.irf", "a.b.irf"},
                      {"out.irf2", "out.irf2.irf"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.typed);
    boxes.clear();
    write_text("in.irf", c.text);
    std::filesystem::remove(r.file);
    edit([&](script& s) {
      s.type(dlg, name, "in.irf")
          .button(dlg, load)
          .then([&] { EXPECT_EQ(gui::get_integer(dlg, ireso), c.kind); })
          .type(dlg, name, r.typed)
          .button(dlg, save);
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(file_text(r.file), c.text);
    // The typed name plus .irf may exist only if it is the expected file. For "out.irf" that rules
    // out out.irf.irf; for "out" the two names are the same and the file is allowed.
    EXPECT_FALSE(std::filesystem::exists(std::string(r.typed) + ".irf") && std::string(r.typed) + ".irf" != r.file);
  }
}

TEST_F(irf_editor, browse_puts_the_name_without_its_extension) {
  struct row {
    std::string chosen, name;
  };
  // The extension is cut from the last part of the path alone: the dot in the directory run.v2
  // does not count, and a.b.irf loses only its last ending.
  const row rows[] = {{"/data/sample.irf", "/data/sample"}, {"/data/run.v2/sample", "/data/run.v2/sample"},
                      {"/data/a.b.irf", "/data/a.b"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.chosen);
    edit([&](script& s) {
      // A name is typed first, so the check proves that the chosen file replaces it and does not
      // merely fill an empty field.
      s.type(dlg, name, "typed").button(dlg, browse).pick_file(r.chosen).then([&] {
        EXPECT_EQ(gui::get_text(dlg, name), r.name);
      });
      // Browsing again and cancelling has to keep the name of the first choice, not clear it or go
      // back to "typed".
      s.button(dlg, browse).cancel().then([&] { EXPECT_EQ(gui::get_text(dlg, name), r.name); });
    });
  }
}

}  // namespace
