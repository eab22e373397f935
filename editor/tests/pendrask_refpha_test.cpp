// The profile and integrated-intensity dialogs of a phase on the scripted
// model: the layouts by Uni, Npr, Nor and the second wavelength, the title,
// the headers, the read-only cells and the formats, what OK reads and stores,
// and the intensity grids.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// The first three are dialogs driven through their buttons, while save and exit_cmd go to the
// script as commands, not buttons.
constexpr int main_dlg = 181, ref = 104, phase1 = 263, save = 40008, exit_cmd = 40005;
// fwhm, asym and pref are pages of prof. Their controls are addressed by the page's own id, but OK
// and Cancel remain buttons 1 and 2 of prof. The button that opens prof opens inten instead when
// Irf is 4.
constexpr int prof = 200, fwhm = 143, asym = 266, pref = 287, inten = 194;

// Each run_on is one whole session that yields three views of the job: opened before the
// sub-dialog, left just after it closed, and after, read back from the saved file. Tests compare
// left with opened to see what OK stored, and use after for what Save wrote.
class phase_profile : public pendrask_session {
 protected:
  // Opens the job, runs `before_open` in memory, presses Refinement and
  // Profile of phase 1 (pattern 1), runs the steps (which close the
  // sub-dialog), restores with `after_close`, Cancel, Save, Exit.
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps,
              const std::function<void()>& before_open = {}, const std::function<void()>& after_close = {}) {
    // What settings changes must survive a write and a read before the dialog sees it. A value
    // that should skip the file belongs in before_open, which works on the loaded job.
    make_job(settings);
    write("job.pcr");
    // The script only queues steps here; nothing is pressed until run() below.
    script s;
    if (before_open) s.then(before_open);
    // The copy falls between the two presses, after before_open and before the sub-dialog can
    // touch anything, so it is the baseline for "unchanged" checks.
    s.button(main_dlg, 1030).then([] { opened = job.phase(1).pat(1); }).button(phase1, 1271);
    steps(s);
    // Copied ahead of after_close, which may put back the settings under test, and ahead of Save,
    // which renumbers the codes.
    s.then([] {
       left = job.phase(1).pat(1);
       left_pattern = job.pattern(1);
     });
    // Undoes settings that were made only in memory, so that Save does not write them to the file.
    if (after_close) s.then(after_close);
    s.button(ref, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // A script that stalls leaves steps unused, and the later checks would then look at old
    // copies; this reports it with the count.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // A test may call run_on several times, so texts of an earlier session must not remain.
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  // Static because the lambdas that fill them capture nothing and so cannot reach a member of the
  // fixture object.
  static inline pcr_phase_pattern opened, left;
  static inline pcr_pattern left_pattern;
  pendrask_test::saved_job after;
  std::vector<std::string> boxes, helps;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// The gui calls count columns and rows from 1, but the model's vectors start at 0, hence the col -
// 1 here and in read_only.
std::string label(int d, int g, int col) { return gui::grid(d, g)->column_labels[static_cast<std::size_t>(col - 1)]; }
std::string cell(int d, int g, int col, int row = 1) { return gui::get_cell_text(d, g, col, row); }
bool read_only(int d, int g, int col, int row = 1) {
  return gui::grid(d, g)->cells[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)].read_only;
}

// Every profile slot its own value: slot s holds s / 100.
void numbered_slots() {
  pcr_phase_pattern& q = job.phase(1).pat(1);
  // With distinct values a cell bound to the wrong slot shows a wrong number: slot 15 must read
  // 0.15. Slots 6 to 11 are left as the job already has them.
  for (int s = 1; s <= 100; ++s)
    if (s < 6 || s > 11) q.profile_value(s) = static_cast<float>(s) / 100.0f;
}

// Runs a full session for each row of the table, checks the opened dialog against the row, then
// presses OK without an edit to prove that this changes nothing.
TEST_F(phase_profile, the_layouts_by_uni_npr_and_the_second_wavelength) {
  struct row {
    const char* what;
    int uni, npr;
    bool second;
    int fwhm_columns;
    std::vector<const char*> fwhm_heads;  // columns 1, 3, 5, 7
    std::vector<const char*> shape_heads;
    std::vector<int> shape_slots;  // 0: empty
    const char* asym_last;
    bool decay2, sl;
    const char* help;
  };
  const std::vector<row> rows = {
      {"2theta, Npr 7", 0, 7, false, 8, {"U", "V", "W", "IG"}, {"X", "Y", "SZ", " "}, {15, 16, 51, 0}, "Asym4", false,
       true, "dialog_refphapatprofile.htm"},
      {"2theta, Npr 11", 0, 11, false, 18, {"Ul", "Vl", "Wl", "IG"}, {"Eta_0l", "X_l", "Eta_0r", "X_r"},
       {17, 15, 49, 50}, "Asym4", false, false, "dialog_refphapatprofile.htm"},
      {"2theta, Npr 2", 0, 2, false, 8, {"U", "V", "W", "IG"}, {" ", " ", " ", " "}, {0, 0, 0, 0}, "Asym4", false,
       false, "dialog_refphapatprofile.htm"},
      {"2theta, second wavelength", 0, 5, true, 8, {"U", "V", "W", "IG"}, {"Eta_0", "X", " ", " "}, {17, 15, 0, 0},
       "Asym4", false, false, "dialog_refphapatprofile.htm"},
      {"TOF, Npr 10", 1, 10, false, 18, {"Sig_2", "Sig_1", "Sig_0", "Z1"}, {"Extinc", "Abs1", "Abs2", " "},
       {17, 41, 42, 0}, "Beta1", true, false, "dialog_refphapatprofiletof.htm"},
      {"TOF, Npr 13", 1, 13, false, 18, {"Sig_2", "Sig_1", "Sig_0", "Z1"}, {"Extinc", "Abs1", "Abs2", " "},
       {17, 41, 42, 0}, "kappa", false, false, "dialog_refphapatprofiletof.htm"},
      {"TOF, Npr 5", 1, 5, false, 18, {"Sig_2", "Sig_1", "Sig_0", "Z1"}, {"Extinc", "Abs1", "Abs2", " "},
       {17, 0, 0, 0}, "Beta1", false, false, "dialog_refphapatprofiletof.htm"},
      // Energy takes the constant-wavelength layout throughout.
      {"energy, Npr 7", 2, 7, false, 8, {"U", "V", "W", "IG"}, {"X", "Y", "SZ", " "}, {15, 16, 51, 0}, "Asym4", false,
       true, "dialog_refphapatprofile.htm"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    run_on(
        [&] {
          pcr_pattern& p = job.pattern(1);
          p.Uni = r.uni;
          if (r.uni == 1) p.Job = -1;
          if (r.second) {
            p.Ratio = 0.5f;  // written negated: U2, V2, W2 follow
            p.Ratio_sign = 1;
          }
          job.phase(1).pat(1).Npr = r.npr;
          numbered_slots();
        },
        [&](script& s) {
          s.then([&] {
             EXPECT_EQ(gui::dialog(prof)->title, "Profile Parameters: Phase  1   Pattern 1 ");
             // Values stand in the odd columns and their refinement ticks in the even ones, so 8
             // columns are four parameters, and the headers are read at 2 * i + 1 = 1, 3, 5, 7.
             EXPECT_EQ(gui::grid_column_count(fwhm, 1381), r.fwhm_columns);
             for (int i = 0; i < 4; ++i) EXPECT_EQ(label(fwhm, 1381, 2 * i + 1), r.fwhm_heads[static_cast<std::size_t>(i)]);
             EXPECT_EQ(cell(fwhm, 1381, 1), "0.030000");  // U, slot 3, "(f12.6)"
             EXPECT_EQ(cell(prof, 1266, 1), "0.10000E-01");  // Scale, "(g12.5)"
             EXPECT_EQ(cell(prof, 1378, 1), "5.000000");
             EXPECT_EQ(cell(prof, 1378, 7), "90.000");
             for (int i = 0; i < 4; ++i) {
               EXPECT_EQ(label(fwhm, 1380, 2 * i + 1), r.shape_heads[static_cast<std::size_t>(i)]) << i;
               const int slot = r.shape_slots[static_cast<std::size_t>(i)];
               EXPECT_EQ(cell(fwhm, 1380, 2 * i + 1), slot ? gui::get_cell_text(fwhm, 1380, 2 * i + 1, 1) : "");
               // An empty cell gives -1 here, which is near no slot's value and so fails. The
               // tolerance covers the trip through text.
               if (slot) EXPECT_NEAR(gui::get_cell_real(fwhm, 1380, 2 * i + 1, 1).value_or(-1), slot / 100.0, 1e-6) << i;
               else EXPECT_EQ(cell(fwhm, 1380, 2 * i + 1), "") << i;
             }
             // Outside Uni 1, Npr up to 3 has no shape parameters, so all eight cells, values and
             // ticks, must refuse input.
             if (r.npr <= 3 && r.uni != 1)
               for (int c = 1; c <= 8; ++c) EXPECT_TRUE(read_only(fwhm, 1380, c)) << c;
             EXPECT_EQ(gui::get_check(fwhm, 1104), r.second);
             EXPECT_EQ(on(fwhm, 1222), r.second);
             EXPECT_EQ(on(fwhm, 1104), r.uni != 1);
             // 0.43 is slot 43, which shows where the first parameter of the second wavelength
             // lives.
             if (r.second) EXPECT_EQ(cell(fwhm, 1222, 1), "0.430000");
             EXPECT_EQ(label(asym, 1382, 7), r.asym_last);
             EXPECT_EQ(gui::dialog(asym)->title, r.uni == 1 ? "Exponential Decay Parameters" : "Asymmetry Parameters");
             EXPECT_EQ(on(asym, 1384), r.decay2);
             EXPECT_EQ(on(asym, 1383), r.sl);
             if (r.decay2) EXPECT_EQ(label(asym, 1384, 1), "Alph0T");
           })
              .then([] { gui::user_button(prof, 9); })
              .button(prof, 1);
        });
    EXPECT_EQ(boxes, std::vector<std::string>{});
    // OK on cells left alone keeps every value and code.
    for (int s = 1; s <= 100; ++s) {
      // Compared with opened and not with s / 100, because slots 6 to 11 were never numbered and
      // the job has been through the file since.
      EXPECT_EQ(left.profile_value(s), opened.profile_value(s)) << s;
      EXPECT_EQ(left.profile_code(s), opened.profile_code(s)) << s;
    }
    EXPECT_EQ(left_pattern.Ratio_sign, r.second ? 1 : 0);
    // Asserted, not expected, because the next line indexes the first entry.
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_NE(helps[0].find(r.help), std::string::npos);
  }
}

// Three sessions: one accepted by OK, one refused twice and then cancelled, and one that ticks
// everything and cancels.
TEST_F(phase_profile, ok_stores_ticks_and_typed_values_or_names_the_first_undefined_group) {
  run_on(numbered_slots, [](script& s) {
    s.cell_check(fwhm, 1381, 2, 1, true)   // U refined
        .then([] { EXPECT_EQ(gui::grid(fwhm, 1381)->cells[0][0].fg, pendrask::colour_refin); })
        .cell(fwhm, 1381, 3, 1, "0.75")    // V typed
        .cell_check(prof, 1266, 2, 1, false)
        .button(prof, 1);
  });
  // OK stores a bare 1 for a ticked cell. left was copied before Save, so the parameter number is
  // not in the code yet.
  EXPECT_FLOAT_EQ(left.profile_code(3), 1.0f);
  EXPECT_FLOAT_EQ(left.profile_value(4), 0.75f);
  EXPECT_FLOAT_EQ(left.profile_code(1), 0.0f);
  const pcr_job& j = pendrask::snapshot_job(after.job);
  // The magnitude is tested, so the sign of the code does not matter.
  EXPECT_GE(std::fabs(j.phase(1).pat(1).profile_code(3)), 10.0f);  // numbered by Save
  // An empty FWHM cell: "(1)", nothing stored; a typed cell parameter was not stored either.
  run_on(numbered_slots, [](script& s) {
    // The refused OK leaves the dialog open for the next steps. The FWHM cell is still empty at
    // the second OK, yet the Scale message appears, so Scale is checked before the FWHM group.
    s.cell(prof, 1378, 1, 1, "6.5")
        .cell(fwhm, 1381, 5, 1, "")
        .button(prof, 1)
        .answer(1, "Some fields are undefined (1)")
        .cell(prof, 1266, 1, 1, "x")
        .button(prof, 1)
        .answer(1, "Undefine Scale or Overall Displacement parameters")
        .button(prof, 2);
  });
  // 6.5 was valid by itself; that it is not stored shows that OK writes nothing until every group
  // has passed.
  EXPECT_FLOAT_EQ(left.pattern_cell(1), opened.pattern_cell(1));
  // Refine All reaches the grids of dialog 200 and the page on top only.
  run_on(numbered_slots, [](script& s) {
    s.button(prof, 1342)
        .then([] {
          EXPECT_TRUE(gui::get_cell_check(prof, 1266, 2, 1));
          EXPECT_TRUE(gui::get_cell_check(prof, 1378, 12, 1));
          EXPECT_TRUE(gui::get_cell_check(fwhm, 1381, 8, 1));
          EXPECT_FALSE(gui::get_cell_check(asym, 1382, 2, 1));
        })
        .button(prof, 2);
  });
  // Cancel must also drop the ticks that Refine All set in the grids.
  EXPECT_EQ(left.profile_code(3), opened.profile_code(3));
}

TEST_F(phase_profile, preferred_orientation_axes) {
  // Nor 0: one axis, spin 1 disabled, the rest read-only.
  run_on([] { job.phase(1).pat(1).Pr3() = 1.0f; }, [](script& s) {
    s.tab(prof, 1441, pref)
        .then([] {
          EXPECT_EQ(gui::get_text(pref, 1511), "1");
          EXPECT_FALSE(on(pref, 1511));
          EXPECT_FALSE(on(pref, 1512));
          EXPECT_EQ(cell(pref, 1069, 3), "1.000000");
          EXPECT_FALSE(read_only(pref, 1069, 1));
          // Columns 1 to 3 hold the axis, 4 and 6 two values, 5 and 7 their ticks. With Nor 0
          // nothing beyond the axis of row 1 can be edited.
          EXPECT_TRUE(read_only(pref, 1069, 4));
          EXPECT_TRUE(read_only(pref, 1069, 1, 2));
        })
        .cell(pref, 1069, 1, 1, "1")
        .button(prof, 1);
  });
  EXPECT_FLOAT_EQ(left.Pr1(), 1.0f);
  // Nor 2 with no axes: every row read-only; two axes typed.
  run_on([] {}, [](script& s) {
    s.tab(prof, 1441, pref)
        .then([] {
          EXPECT_EQ(gui::get_text(pref, 1511), "0");
          for (int r = 1; r <= 5; ++r) EXPECT_TRUE(read_only(pref, 1069, 1, r)) << r;
        })
        .type(pref, 1511, "2")
        .then([] {
          // With two axes the fraction can be typed in both rows, but only row 1 offers its tick;
          // rows past the count stay closed.
          EXPECT_FALSE(read_only(pref, 1069, 7, 1));
          EXPECT_TRUE(read_only(pref, 1069, 7, 2));
          EXPECT_FALSE(read_only(pref, 1069, 6, 2));
          EXPECT_TRUE(read_only(pref, 1069, 1, 3));
        })
        .cell(pref, 1069, 1, 1, "1").cell(pref, 1069, 2, 1, "0").cell(pref, 1069, 3, 1, "0")
        .cell(pref, 1069, 4, 1, "0.5").cell(pref, 1069, 6, 1, "0.6")
        .cell(pref, 1069, 1, 2, "0").cell(pref, 1069, 2, 2, "0").cell(pref, 1069, 3, 2, "1")
        .cell(pref, 1069, 4, 2, "0.7").cell(pref, 1069, 6, 2, "0.4")
        .cell_check(pref, 1069, 5, 1, true)
        .button(prof, 1);
  }, [] { job.pattern(1).Nor = 2; }, [] { job.pattern(1).Nor = 0; });
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(left.naxes, 2);
  EXPECT_FLOAT_EQ(left.pref_axes(1), 1.0f);
  // An axis takes four entries, so l of axis 2 is at 4 * (2 - 1) + 3 = 7.
  EXPECT_FLOAT_EQ(left.pref_axes(7), 1.0f);  // axis 2's l
  EXPECT_FLOAT_EQ(left.profile_value(85), 0.5f);
  EXPECT_FLOAT_EQ(left.profile_code(85), 1.0f);
  // Each row uses two slots from 85 on: row 1 has 85 and 86, row 2 has 87 and 88, so the fraction
  // of row 2 is 84 + 2 + 2 = 88.
  EXPECT_FLOAT_EQ(left.profile_value(88), 0.4f);
  // Fix All on this page reaches the MD-r and fraction of row 1.
  run_on([] {}, [](script& s) {
    s.tab(prof, 1441, pref)
        .then([] { EXPECT_TRUE(gui::get_cell_check(pref, 1069, 5, 1)); })
        .button(prof, 1343)
        .then([] {
          EXPECT_FALSE(gui::get_cell_check(pref, 1069, 5, 1));
          EXPECT_FALSE(gui::get_cell_check(pref, 1069, 7, 1));
        })
        .button(prof, 2);
  }, [] {
    // Both the mode and the axis count are needed, since with naxes 0 every row would be
    // read-only. The two codes give Fix All something to clear.
    job.pattern(1).Nor = 2;
    pcr_phase_pattern& q = job.phase(1).pat(1);
    q.naxes = 2;
    q.profile_value(85) = 0.5f;
    q.profile_code(85) = 1.0f;
    q.profile_value(86) = 0.5f;
    q.profile_code(86) = 1.0f;
  }, [] {
    job.pattern(1).Nor = 0;
    job.phase(1).pat(1).naxes = 0;
  });
}

TEST_F(phase_profile, the_intensity_dialog_of_integrated_intensities) {
  // Set in memory after loading, so the Profile button opens the intensity dialog; back returns
  // Irf to 0 before Save.
  auto integrated = [] { job.phase(1).pat(1).Irf = 4; };
  auto back = [] { job.phase(1).pat(1).Irf = 0; };
  run_on(numbered_slots, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(inten)->title, "Integrate Intensities: Phase  1    Pattern 1 ");
       EXPECT_EQ(cell(inten, 1267, 1), "5.00000");
       EXPECT_EQ(cell(inten, 1267, 4), "90.00");
       // Scale k is in column 2k - 1, so scale 6 is in column 11, but its slot is 12 and not 6.
       // Extinction k is in slot 12 + k, which gives 19 for the seventh.
       EXPECT_NEAR(gui::get_cell_real(inten, 1359, 11, 1).value_or(0), 0.12, 1e-6);  // scale 6: slot 12
       EXPECT_NEAR(gui::get_cell_real(inten, 1369, 13, 1).value_or(0), 0.19, 1e-6);  // extinction 7: slot 19
     })
        // Refine All skips an empty cell; an empty extinction cell stops OK.
        .cell(inten, 1359, 3, 1, "")
        .button(inten, 1342)
        .then([] {
          EXPECT_FALSE(gui::get_cell_check(inten, 1359, 4, 1));
          EXPECT_TRUE(gui::get_cell_check(inten, 1359, 2, 1));
          // The value cell takes the refined colour along with the tick, just as after a tick by
          // hand.
          EXPECT_EQ(gui::grid(inten, 1359)->cells[0][0].fg, pendrask::colour_refin);
        })
        .cell(inten, 1359, 3, 1, "0.5")
        .cell(inten, 1369, 1, 1, "")
        .button(inten, 1)
        .answer(1, "Some fields are undefined")
        .cell(inten, 1369, 1, 1, "2.5")
        .cell(inten, 1267, 1, 1, "5.5")
        .button(inten, 1);
  }, integrated, back);
  EXPECT_FLOAT_EQ(left.pattern_cell(1), 5.5f);
  // Scale 2, typed after Refine All had passed over the empty cell, so its value is stored while
  // scale 1 below carries the code.
  EXPECT_FLOAT_EQ(left.profile_value(2), 0.5f);
  EXPECT_FLOAT_EQ(left.profile_code(1), 1.0f);
  EXPECT_FLOAT_EQ(left.profile_value(13), 2.5f);
  // An extinction cell that nobody touched keeps its exact value through OK.
  EXPECT_EQ(left.profile_value(19), opened.profile_value(19));
}

}  // namespace
