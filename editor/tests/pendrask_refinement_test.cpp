// The Refinement Information dialog on the scripted model: its own fields, the
// pattern and phase tabs and what they enable, every button's dispatch; the
// instrumental and micro-absorption dialogs of a pattern with their value
// cells (colours, toggles, Refine All / Fix All, what OK stores).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::pendrask_session;
using pendrask_test::read_pcr_file;
using script = kit::model::script;

// Script steps name dialogs, controls and commands by these numeric ids. Pressing btn_refinement
// in main_dlg opens dlg, and the save and exit_cmd commands end the session.
constexpr int main_dlg = 181, dlg = 104, save = 40008, exit_cmd = 40005, btn_refinement = 1030;
constexpr int pattern_tabs = 1051, phase_tabs = 1093;
// Page ids by pattern number less one, so pattern 3 is pattern_page[2] = 151. The ids are not
// contiguous, so a page has to be looked up here and can't be computed from the first id.
constexpr std::array<int, 7> pattern_page = {124, 125, 151, 272, 273, 274, 275};
// The same lookup for phases: phase 10 is phase_page[9] = 402. The order matters, since phase 1 is
// 263 and phase 2 is 262.
constexpr std::array<int, 16> phase_page = {263, 262, 264, 290, 298, 306, 314, 322,
                                            401, 402, 403, 404, 405, 406, 407, 408};
constexpr int inst = 131, absorb = 132;

// n patterns (copies of the first) and m phases (copies of the first), every
// phase contributing to every pattern.
std::function<void()> shape(int n, int m, const std::function<void()>& more = {}) {
  // The job is not touched until the returned function runs. n, m and more are captured by value,
  // so a temporary lambda passed as more is still there when that happens.
  return [n, m, more] {
    job.NPATT = n;
    for (int k = 2; k <= n; ++k) {
      job.pattern(k) = job.pattern(1);
      // Phase 1 gets its entry for each pattern here, before the phases are copied from it below.
      // With the two loops swapped, phases 2 to m would miss the entries of patterns 2 to n.
      job.phase(1).pat(k) = job.phase(1).pat(1);
      data_file(k) = "p" + std::to_string(k);
      data_ext(k) = ".dat";
      pendrask_test::write_text("p" + std::to_string(k) + ".dat", "");
    }
    // The last pattern takes what the others leave, so the weights add up to 1: 0.125, 0.125, 0.75
    // for three patterns, six times 0.125 and 0.25 for seven, and 1 for a single one. Multiples of
    // 1/8 are exact in a float. From nine patterns on, the last weight would no longer be
    // positive.
    for (int k = 1; k <= n; ++k) job.pattern(k).W_PAT = k == n ? 1.0f - 0.125f * static_cast<float>(n - 1) : 0.125f;
    job.Nph = m;
    for (int i = 2; i <= m; ++i) {
      job.phase(i) = job.phase(1);
      job.phase(i).name = "Phase " + std::to_string(i);
    }
    // Runs last, so a test's own settings are not overwritten by the copies and touch just the
    // pattern or phase they name. Clearing a contribution of phase 1 here leaves phases 2 to m
    // contributing.
    if (more) more();
  };
}

// True for the enabled state alone; a hidden field counts as not on, just like a disabled one.
bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// A page counts as on when its id is missing from the control's list of disabled pages. Dialog 104
// must be open and ctl must be one of its controls, because the result of find is dereferenced at
// once. An id that is no page of ctl would also come out as on.
bool tab_on(int ctl, int page) {
  const auto* f = gui::dialog(dlg)->find(ctl);
  return std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) == f->disabled_pages.end();
}

// Each test describes one or more whole sessions through run_on and then looks at the members it
// fills. before and after are both read from the saved file, while boxes and helps record what the
// session showed. Every run replaces all four.
class refinement_dialog : public pendrask_session {
 protected:
  // Opens the job written with the settings, runs `before` on the job in
  // memory, presses Refinement, runs the steps (which close dialog 104), runs
  // `after`, saves and exits. The job read back from the saved file.
  const pcr_job& run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps,
                        const std::function<void()>& before_open = {}, const std::function<void()>& after_close = {}) {
    make_job(settings);
    write("job.pcr");
    // The baseline is read back from the file just written, not taken from memory, so rounding by
    // the file format is in both sides of diff() and does not show up as a change.
    before = read_pcr_file("job.pcr");
    script s;
    // Runs as a script step, after the baseline was taken. Whatever it changes in memory is
    // written by the save below and appears in diff(), unless after_close puts it back.
    if (before_open) s.then(before_open);
    s.button(main_dlg, btn_refinement);
    steps(s);
    if (after_close) s.then(after_close);
    s.command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    // The exit code alone does not show that the script was played to its end, so leftover steps
    // are checked too.
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // A test may call run_on several times; without this the boxes of earlier sessions would pile
    // up in later comparisons.
    boxes.clear();
    for (const auto& b : s.boxes()) boxes.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
    // The tests read the returned job before they start the next run, since after is assigned anew
    // by each run.
    return pendrask::snapshot_job(after.job);
  }
  // Names the fields that differ between the two files, such as "phase(1).pat(1).contrib". An
  // empty list means that the session left the saved job unchanged.
  std::vector<std::string> diff() const { return pendrask_test::job_diff(before.job, after.job); }
  pendrask_test::saved_job before, after;
  std::vector<std::string> boxes, helps;
};

TEST_F(refinement_dialog, the_tabs_of_jobs_of_0_1_and_7_patterns_and_0_1_and_10_phases) {
  struct row {
    int npatt, nph;
  };
  for (const row r : {row{0, 0}, row{0, 1}, row{0, 10}, row{1, 0}, row{1, 1}, row{1, 10}, row{7, 0}, row{7, 1},
                      row{7, 10}}) {
    SCOPED_TRACE(std::to_string(r.npatt) + " patterns, " + std::to_string(r.nph) + " phases");
    // The file is written with at least one pattern and one phase. Counts of zero exist in memory
    // only, set just before the dialog opens and put back after it closes.
    const int np = std::max(r.npatt, 1), nf = std::max(r.nph, 1);
    int kept_npatt = 0, kept_nph = 0;
    run_on(
        shape(np, nf, [] { job.phase(1).pat(1).contrib = 0; }),
        [&](script& s) {
          s.then([&] {
             // Pages up to the count are on and the rest are off: with 7 patterns all seven, with
             // 1 only the first, with 0 none.
             for (int k = 1; k <= 7; ++k)
               EXPECT_EQ(tab_on(pattern_tabs, pattern_page[k - 1]), k <= r.npatt) << "pattern tab " << k;
             for (int k = 1; k <= 16; ++k)
               EXPECT_EQ(tab_on(phase_tabs, phase_page[k - 1]), k <= r.nph) << "phase tab " << k;
             const int p1 = pattern_page[0], f1 = phase_page[0];
             for (int c : {1125, 1127, 1126, 1094, 1209, 1210, 1211}) EXPECT_EQ(on(p1, c), r.npatt > 0) << c;
             EXPECT_EQ(on(f1, 1034), r.nph > 0);
             EXPECT_EQ(on(f1, 1273), r.nph > 0);
             // One pattern and one phase: the phase is made to contribute, and its tab can use it.
             // (phase 1 does not contribute to pattern 1 but to the others of 7).
             const bool usable = r.nph > 0 && r.npatt > 0 && (r.npatt > 1 || r.nph == 1);
             if (r.npatt == 1 && r.nph == 1) EXPECT_EQ(job.phase(1).pat(1).contrib, 1);
             // With 7 patterns phase 1 still contributes to patterns 2 to 7, so its button is on.
             // With 1 pattern and 10 phases the contribution stays 0 and the button is off; with 1
             // and 1 it has just been set to 1.
             EXPECT_EQ(on(f1, 1271), usable);
             // The radio ids follow the pattern number, 1190 for pattern 1 and 1191 for pattern 2.
             // With 7 patterns the first one that phase 1 contributes to is pattern 2, hence 1191.
             if (usable) EXPECT_EQ(gui::get_radio(f1, 1190), r.npatt == 1 ? 1190 : 1191);
             EXPECT_EQ(gui::get_tab(dlg, pattern_tabs), p1);
             EXPECT_EQ(gui::get_tab(dlg, phase_tabs), f1);
           })
              .button(dlg, 2);
        },
        [&] {
          kept_npatt = job.NPATT;
          kept_nph = job.Nph;
          job.NPATT = r.npatt;
          job.Nph = r.nph;
        },
        [&] {
          // The counts must be back before the save, or the file would be written with the reduced
          // counts and diff() would report them.
          job.NPATT = kept_npatt;
          job.Nph = kept_nph;
        });
    // Cancel keeps the contribution set at opening, and nothing else changed.
    if (r.npatt == 1 && r.nph == 1)
      EXPECT_EQ(diff(), (std::vector<std::string>{"phase(1).excluded", "phase(1).pat(1).contrib"}));
    else EXPECT_EQ(diff(), std::vector<std::string>{});
  }
}

TEST_F(refinement_dialog, its_own_fields_are_shown_and_stored_and_cancel_keeps_them) {
  auto settings = [] {
    job.NCY = 15;
    job.Eps = 0.1f;
    job.R_at = 0.25f;
    job.R_an = 0.5f;
    job.R_pr = 0.75f;
    job.R_gl = 1.0f;
    job.Ias = 1;
  };
  // OK without an edit has to leave the file as it was, although the fields show formatted text
  // such as "0.10" for 0.1f.
  run_on(settings, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::get_text(dlg, 1045), "15");
       EXPECT_EQ(gui::get_text(dlg, 1049), "0.10");
       EXPECT_EQ(gui::get_text(dlg, 1052), "0.25");
       // get_radio takes the first id of the group and returns the id of the chosen button: 1213
       // stands for Ias 1, and 1212, chosen in the next run, for Ias 0.
       EXPECT_EQ(gui::get_radio(dlg, 1212), 1213);
     })
        .button(dlg, 1);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  const pcr_job& j = run_on(settings, [](script& s) {
    s.type(dlg, 1045, "30").type(dlg, 1053, "0.5").radio(dlg, 1212).button(dlg, 1);
  });
  EXPECT_EQ(j.NCY, 30);
  EXPECT_FLOAT_EQ(j.R_pr, 0.5f);
  EXPECT_EQ(j.Ias, 0);
  // R_at was not typed, so storing R_pr next to it must not disturb it.
  EXPECT_FLOAT_EQ(j.R_at, 0.25f);
  // Cancel after edits, a pattern's weighting and reduction among them.
  run_on(settings, [](script& s) {
    s.type(dlg, 1045, "30").radio(pattern_page[0], 1211).type(pattern_page[0], 1094, "4").button(dlg, 2);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // A field holding no number stops OK: nothing is stored, the dialog stays.
  run_on(settings, [](script& s) { 
    // The 30 typed first is a valid number, yet it must not be stored either: OK takes all fields
    // or none. The last step presses Cancel in dialog 104, which works only if the refused OK left
    // it open.
    s.type(dlg, 1045, "30").type(dlg, 1049, "x").button(dlg, 1).answer(1, "Some fields are undefined").button(dlg, 2);
  });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Some fields are undefined"}));
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

TEST_F(refinement_dialog, dum_0_to_3_in_the_combo_and_the_box) {
  struct row {
    int dum;
    int item;
    bool box;
  };
  // Dum 0 to 2 are combo items 1 to 3. Dum 3 is the ticked box instead, with the combo disabled
  // and resting on item 1.
  for (const row r : {row{0, 1, false}, row{1, 2, false}, row{2, 3, false}, row{3, 1, true}}) {
    run_on([&] { job.Dum = r.dum; }, [&](script& s) {
      s.then([&] {
         EXPECT_EQ(gui::get_choice(dlg, 1041), r.item) << r.dum;
         EXPECT_EQ(gui::get_check(dlg, 1059), r.box) << r.dum;
         EXPECT_EQ(on(dlg, 1041), !r.box) << r.dum;
       })
          .button(dlg, 1);
    });
    EXPECT_EQ(diff(), std::vector<std::string>{}) << r.dum;
  }
  // Unticking Dum 3 enables the combo; OK stores its item - 1.
  const pcr_job& j = run_on([] { job.Dum = 3; }, [](script& s) {
    s.check(dlg, 1059, false).then([] { EXPECT_TRUE(on(dlg, 1041)); }).choose(dlg, 1041, 3).button(dlg, 1);
  });
  EXPECT_EQ(j.Dum, 2);
  // The other direction: ticking the box overrides the combo, so Dum 1 becomes 3 whatever item the
  // disabled combo still shows.
  const pcr_job& k = run_on([] { job.Dum = 1; }, [](script& s) {
    s.check(dlg, 1059, true).then([] { EXPECT_FALSE(on(dlg, 1041)); }).button(dlg, 1);
  });
  EXPECT_EQ(k.Dum, 3);
}

TEST_F(refinement_dialog, every_pattern_tab_is_read_on_ok_also_those_never_shown) {
  const pcr_job& j = run_on(shape(3, 1, [] {
                              // Patterns 2 and 3 get values that differ from those copied from
                              // pattern 1, so a tab that was stored from the wrong page or from
                              // defaults would be noticed.
                              job.pattern(2).Ste = 5;
                              job.pattern(2).Iwg = 1;
                              job.pattern(3).Iwg = 3;  // no radio: kept
                            }),
                            [](script& s) {
                              s.then([] {
                                 EXPECT_EQ(gui::get_radio(pattern_page[2], 1209), 1209);  // the template's
                                 EXPECT_EQ(gui::get_text(pattern_page[1], 1094), "5");
                               })
                                  .tab(dlg, pattern_tabs, pattern_page[0])
                                  .radio(pattern_page[0], 1211)
                                  .button(dlg, 1);
                            });
  // Radio 1211 is the third of the group that starts at 1209, which gives Iwg 2.
  EXPECT_EQ(j.pattern(1).Iwg, 2);
  EXPECT_EQ(j.pattern(2).Ste, 5);
  EXPECT_EQ(j.pattern(2).Iwg, 1);
  // The tab showed radio 1209, the button for Iwg 0, but nobody chose it. OK must therefore keep
  // the 3 and not store what the radio happens to show.
  EXPECT_EQ(j.pattern(3).Iwg, 3);
}

TEST_F(refinement_dialog, what_the_pattern_tabs_enable) {
  struct row {
    const char* what;
    std::function<void()> set;
    bool background, instrumental, absorption;
  };
  const std::vector<row> rows = {
      {"X-ray", [] { job.pattern(1).Job = 0; }, true, true, true},
      {"calculated X-ray", [] { job.pattern(1).Job = 2; }, true, true, true},
      {"neutrons", [] { job.pattern(1).Job = 1; }, true, true, false},
      {"Ilo 1", [] { job.pattern(1).Ilo = 1; }, true, true, false},
      {"Fourier filtering", [] { job.pattern(1).Nba = -2; }, false, true, true},
      {"Cry 2", [] { job.Cry = 2; }, false, false, false},
  };
  // Each setting is applied in memory just before the dialog opens, and nothing puts it back. The
  // saved file therefore differs from the baseline, and only the enabled states are checked here.
  for (const row& r : rows) {
    run_on(
        [] {}, [&](script& s) {
          s.then([&] {
             const int p = pattern_page[0];
             EXPECT_EQ(on(p, 1125), r.background) << r.what;
             EXPECT_EQ(on(p, 1127), r.instrumental) << r.what;
             EXPECT_EQ(on(p, 1126), r.absorption) << r.what;
           })
              .button(dlg, 2);
        },
        [&] { r.set(); });
  }
}

TEST_F(refinement_dialog, what_the_phase_tabs_enable_and_the_pattern_they_choose) {
  // Phase 1 contributes to pattern 2 only, with Irf of the first pattern it has.
  struct row {
    const char* what;
    int jbt, irf;
    bool contributes;
    bool atoms, profile, micro;
    const char* caption;
  };
  for (const row& r : {row{"nuclear", 0, 0, true, true, true, true, "Profile"},
                       row{"Jbt 2", 2, 0, true, false, true, true, "Profile"},
                       row{"Jbt -3", -3, 0, true, false, true, true, "Profile"},
                       row{"Jbt -2", -2, 0, true, false, true, true, "Profile"},
                       row{"Irf 4", 0, 4, true, true, true, false, "Intensities"},
                       row{"Irf -4", 0, -4, true, true, true, false, "Intensities"},
                       row{"no contribution", 0, 0, false, true, false, false, "Profile"}}) {
    // In the rows that contribute, phase 1 belongs to patterns 2 and 3 but not to pattern 1. In
    // the last row it belongs to none of the three.
    run_on(shape(3, 1, [&] {
             job.phase(1).pat(1).contrib = 0;
             job.phase(1).pat(3).contrib = 1;
             job.phase(1).pat(3).Irf = 0;
             job.phase(1).pat(2).contrib = r.contributes ? 1 : 0;
             job.phase(1).pat(3).contrib = r.contributes ? 1 : 0;
             // Only pattern 2 gets the row's Irf; pattern 3 keeps 0. With Irf 4 the caption
             // "Intensities" and the disabled 1346 thus prove that the tab follows pattern 2, the
             // first one the phase contributes to, and not pattern 3.
             job.phase(1).pat(2).Irf = r.irf;
             job.phase(1).Jbt = r.jbt;
           }),
           [&](script& s) {
             s.then([&] {
                const int f = phase_page[0];
                // The atoms button depends on Jbt and not on the contribution: it stays on in the
                // last row, where the phase has no pattern at all.
                EXPECT_EQ(on(f, 1034), r.atoms) << r.what;
                EXPECT_TRUE(on(f, 1273)) << r.what;
                EXPECT_EQ(on(f, 1271), r.profile) << r.what;
                EXPECT_EQ(on(f, 1346), r.micro) << r.what;
                EXPECT_EQ(on(f, 1383), r.profile) << r.what;
                EXPECT_EQ(on(f, 1396), r.profile) << r.what;
                EXPECT_EQ(gui::get_text(f, 1271), r.caption) << r.what;
                EXPECT_FALSE(on(f, 1190)) << r.what;
                EXPECT_EQ(on(f, 1191), r.contributes) << r.what;
                EXPECT_EQ(on(f, 1192), r.contributes) << r.what;
                // These would be patterns 4 to 7, which a job of three patterns does not have, so
                // they are off whatever the phase contributes to.
                for (int c = 1193; c <= 1196; ++c) EXPECT_FALSE(on(f, c)) << r.what << " " << c;
                if (r.contributes) EXPECT_EQ(gui::get_radio(f, 1190), 1191) << r.what;
              })
                 .button(dlg, 2);
           });
  }
}

TEST_F(refinement_dialog, every_button_opens_its_dialog_for_its_pattern_or_phase) {
  // Pattern 3 of 3, phase 8 and 10 of 10; the sub-dialogs to come show their box.
  struct row {
    const char* what;
    std::function<void(script&)> steps;
    std::vector<std::string> boxes;
  };
  // Turns a phase number counted from 1 into its page id. The rows below capture it by reference,
  // which holds because they are run within this test.
  auto phase_tab = [](int k) { return phase_page[static_cast<std::size_t>(k - 1)]; };
  const std::vector<row> rows = {
      {"Background of pattern 3 (Nba 0: coefficients)",
       [](script& s) {
         s.tab(dlg, pattern_tabs, pattern_page[2])
             .button(pattern_page[2], 1125)
             .then([] { EXPECT_EQ(gui::dialog(128)->title, "6 Coefficients Polynomial Background: Pattern 3 "); })
             .button(128, 2);
       },
       {}},
      {"Instrumental of pattern 3",
       [](script& s) {
         s.tab(dlg, pattern_tabs, pattern_page[2])
             .button(pattern_page[2], 1127)
             .then([] { EXPECT_EQ(gui::dialog(inst)->title, "Instrumental Parameters Refinement: Pattern  3"); })
             .button(inst, 2);
       },
       {}},
      {"Micro-Absorption of pattern 3",
       [](script& s) {
         s.tab(dlg, pattern_tabs, pattern_page[2])
             .button(pattern_page[2], 1126)
             .then([] { EXPECT_EQ(gui::dialog(absorb)->title, "Micro-absorption parameters: Pattern  3"); })
             .button(absorb, 2);
       },
       {}},
      {"Atoms of phase 8",
       [&](script& s) {
         // The titles are compared with their blanks: the phase number takes two places, so phase
         // 8 has one blank more in front of it than phase 10.
         s.tab(dlg, phase_tabs, phase_tab(8))
             .button(phase_tab(8), 1034)
             .then([] { EXPECT_EQ(gui::dialog(174)->title, "Atoms Information: Phase  8  "); })
             .button(174, 2);
       },
       {}},
      {"Prop. Vectors of phase 10",
       [&](script& s) {
         s.tab(dlg, phase_tabs, phase_tab(10))
             .button(phase_tab(10), 1273)
             .then([] { EXPECT_EQ(gui::dialog(170)->title, "Propagation vectors: Phase 10  "); })
             .button(170, 2);
       },
       {}},
      {"Profile of phase 10, pattern 2",
       [&](script& s) {
         s.tab(dlg, phase_tabs, phase_tab(10))
             .radio(phase_tab(10), 1191)
             .button(phase_tab(10), 1271)
             .then([] { EXPECT_EQ(gui::dialog(200)->title, "Profile Parameters: Phase 10   Pattern 2 "); })
             .button(200, 2);
       },
       {}},
      {"Intensities of phase 9, pattern 3 (Irf -4 there)",
       [&](script& s) {
         // Irf is changed before the tab and the radio are chosen, so the press on 1271 leads to
         // dialog 194 instead of 200. The last step sets it back to 0, otherwise the save would
         // carry it into diff().
         s.then([] { job.phase(9).pat(3).Irf = -4; })
             .tab(dlg, phase_tabs, phase_tab(9))
             .radio(phase_tab(9), 1192)
             .button(phase_tab(9), 1271)
             .then([] { EXPECT_EQ(gui::dialog(194)->title, "Integrate Intensities: Phase  9    Pattern 3 "); })
             .button(194, 2)
             .then([] { job.phase(9).pat(3).Irf = 0; });
       },
       {}},
      {"Micro-Structure",
       [&](script& s) {
         // Only the start of the title is compared, up to "Pat", so this row checks the phase and
         // leaves open which pattern was preselected.
         s.tab(dlg, phase_tabs, phase_tab(8))
             .button(phase_tab(8), 1346)
             .then([] { EXPECT_EQ(gui::dialog(198)->title.substr(0, 41), "Size / Strain Information: Phase  8   Pat"); })
             .button(198, 2);
       },
       {}},
      {"HKL Shifts",
       [&](script& s) {
         s.tab(dlg, phase_tabs, phase_tab(8))
             .button(phase_tab(8), 1383)
             .then([] { EXPECT_EQ(gui::dialog(199)->title.substr(0, 31), "HKL Shifts: Phase  8   Pattern "); })
             .button(199, 2);
       },
       {}},
      {"Further Parameters",
       [&](script& s) {
         s.tab(dlg, phase_tabs, phase_tab(8))
             .button(phase_tab(8), 1396)
             .then([] { EXPECT_EQ(gui::dialog(172)->title.substr(0, 38), "Futher Parameters: Phase  8   Pattern "); })
             .button(172, 2);
       },
       {}},
      {"help", [](script& s) { s.then([] { gui::user_button(dlg, 9); }); }, {}},
  };
  for (const row& r : rows) {
    // Each row gets a session of its own on a fresh job. The row closes its sub-dialog with
    // Cancel, and the step after it closes dialog 104.
    run_on(shape(3, 10), [&](script& s) {
      r.steps(s);
      s.button(dlg, 2);
    });
    EXPECT_EQ(boxes, r.boxes) << r.what;
    EXPECT_EQ(diff(), std::vector<std::string>{}) << r.what;
  }
  // helps holds the calls of the last session only, so the help row has to stay last in the table.
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_refinement.htm"), std::string::npos);
}

// ---- the instrumental dialog

class instrumental_dialog : public refinement_dialog {
 protected:
  pcr_pattern opened, left;  // pattern 1 in memory as the dialog opened and after it
  // Opens a sub-dialog from the page of pattern 1 and leaves it to the steps to close it, which is
  // checked before going on. Dialog 104 is then always left with Cancel, so a change found in the
  // saved job shows that OK in the sub-dialog stores at once and that Cancel in 104 does not take
  // it back.
  const pcr_job& edit(const std::function<void()>& settings, const std::function<void(script&)>& steps,
                      int button = 1127, int sub = inst) {
    return run_on(settings, [&](script& s) {
      s.button(pattern_page[0], button);
      steps(s);
      s.then([sub] { EXPECT_FALSE(gui::dialog_loaded(sub)); }).button(dlg, 2);
    });
  }
};

// Columns count from 1 as in the gui calls, while the vectors count from 0, hence col - 1. These
// helpers look at the first row only.
int fg(int d, int g, int col) { return gui::grid(d, g)->cells[0][static_cast<std::size_t>(col - 1)].fg; }
bool ticked(int d, int g, int col) { return gui::get_cell_check(d, g, col, 1); }
std::string cell(int d, int g, int col) { return gui::get_cell_text(d, g, col, 1); }
std::string label(int d, int g, int col) { return gui::grid(d, g)->column_labels[static_cast<std::size_t>(col - 1)]; }

TEST_F(instrumental_dialog, the_layouts_of_2theta_tof_the_thermal_model_and_energy) {
  struct row {
    int uni, npr;
    std::array<const char*, 4> labels;
    const char* zero;  // Zero 0.5 in the layout's format
    bool lower;
    const char* help;
  };
  for (const row& r : {row{0, 7, {"Zero", "Displacement", "Transparency", "Wavelength"}, "0.500000", false,
                           "dialog_refpatinstrum.htm"},
                       row{1, 9, {"Zero", "Dtt1", "Dtt2", "2Theta(º)"}, "0.5000", false,
                           "dialog_refpatinstrum2.htm"},
                       row{1, 10, {"Zero-epithermal", "Dtt1-epithermal", "Dtt2 (not used)", "2Theta(º)"}, "0.5000",
                           true, "dialog_refpatinstrum2.htm"},
                       row{2, 7, {"Zero", "Energy Pos.1", "Energy Pos.2", "2Theta(º)"}, "0.5000", false,
                           "dialog_refpatinstrum2.htm"}}) {
    SCOPED_TRACE("Uni " + std::to_string(r.uni) + " Npr " + std::to_string(r.npr));
    edit(
        [&] {
          pcr_pattern& p = job.pattern(1);
          p.Uni = r.uni;
          p.Npr = r.npr;
          // The layouts other than Uni 0 are set up with Job -1.
          if (r.uni != 0) p.Job = -1;
          p.value(1) = 0.5f;
          p.TwoThetaBank = 145.0f;
          p.value(9) = 1.5406f;
          // Each value equals its own index, so the text "4.000000" in the first cell of the lower
          // grid proves that the grid starts at value(4).
          for (int k = 4; k <= 8; ++k) p.value(k) = static_cast<float>(k);
        },
        [&](script& s) {
          s.then([&] {
             opened = job.pattern(1);
             // Values and ticks alternate, so the four labels sit on columns 1, 3, 5 and 7, with
             // the tick of each in the column after it.
             for (int i = 0; i < 4; ++i) EXPECT_EQ(label(inst, 1415, 2 * i + 1), r.labels[static_cast<std::size_t>(i)]);
             EXPECT_EQ(gui::get_text(inst, 1345), r.uni == 0   ? "2_Theta"
                                                  : r.uni == 2 ? "Energy"
                                                  : r.npr == 10 ? "T.O.F. epithermal (TOF vs D_Spacing -> quadratic)"
                                                                : "T.O.F. (TOF vs D_Spacing -> quadratic)");
             EXPECT_EQ(cell(inst, 1415, 1), r.zero);
             EXPECT_EQ(gui::get_state(inst, 1416) != gui::field_state::hidden, r.lower);
             const bool bank = r.uni != 0;
             // The fourth value is the bank angle for Uni 1 and 2 and the wavelength, value(9),
             // for Uni 0. An unreadable cell becomes 0 and fails against either number.
             EXPECT_NEAR(gui::get_cell_real(inst, 1415, 7, 1).value_or(0), bank ? 145.0 : 1.5406, 1e-4);
             // Index 7 is column 8, the tick beside the fourth value. It is read-only when that
             // value is the bank angle, which has no code word to switch.
             EXPECT_EQ(gui::grid(inst, 1415)->cells[0][7].read_only, bank);
             if (r.lower) EXPECT_EQ(cell(inst, 1416, 1), "4.000000");
           })
              .then([] { gui::user_button(inst, 9); })
              .button(inst, 1)
              .then([&] { left = job.pattern(1); });
        });
    // OK on cells left alone keeps the job's values as they were in memory.
    for (int k = 1; k <= 12; ++k) {
      // Both copies were taken in memory on either side of OK, so they can be compared exactly,
      // without the rounding that the file would bring.
      EXPECT_EQ(left.value(k), opened.value(k)) << k;
      EXPECT_EQ(left.code(k), opened.code(k)) << k;
    }
    EXPECT_EQ(left.TwoThetaBank, opened.TwoThetaBank);
    ASSERT_EQ(helps.size(), 1u);
    EXPECT_NE(helps[0].find(r.help), std::string::npos);
  }
}

TEST_F(instrumental_dialog, ticks_colours_and_what_ok_stores) {
  // Zero fixed, SyCos refined alone (31), SySin sharing parameter 4 with a
  // phase value, Lambda just switched on (1.0).
  auto settings = [] {
    pcr_pattern& p = job.pattern(1);
    p.value(1) = 0.01f;
    p.code(2) = 31.0f;
    p.value(2) = 0.2f;
    p.code(3) = -41.0f;
    // Code words are ten times the parameter number plus the multiplier, with the sign for both:
    // 41 and -41 are parameter 4 with multipliers 1 and -1.
    job.phase(1).pat(1).profile_code(3) = 41.0f;
    p.code(9) = 1.0f;
    p.value(9) = 1.5406f;
  };
  std::array<float, 4> shown_codes{};
  edit(settings, [&](script& s) {
    s.then([&] {
       shown_codes = {job.pattern(1).code(1), job.pattern(1).code(2), job.pattern(1).code(3), job.pattern(1).code(9)};
       EXPECT_EQ(fg(inst, 1415, 1), pendrask::colour_fixed);
       EXPECT_FALSE(ticked(inst, 1415, 2));
       EXPECT_EQ(fg(inst, 1415, 3), pendrask::colour_refin);
       // The shared parameter has a colour of its own, apart from SyCos in column 3, which is
       // refined alone.
       EXPECT_EQ(fg(inst, 1415, 5), pendrask::colour_refco);
       EXPECT_EQ(fg(inst, 1415, 7), pendrask::colour_refin);
       for (int c : {4, 6, 8}) EXPECT_TRUE(ticked(inst, 1415, c)) << c;
     })
        // A click in a value column or a move between cells changes nothing.
        .enter_cell(inst, 1415, 1, 1)
        .enter_cell(inst, 1415, 3, 1)
        .then([] { EXPECT_EQ(fg(inst, 1415, 3), pendrask::colour_refin); })
        // Toggles: on shows blue, off black; a shared value toggled off and on shows blue.
        .cell_check(inst, 1415, 2, 1, true)
        .then([] { EXPECT_EQ(fg(inst, 1415, 1), pendrask::colour_refin); })
        .cell_check(inst, 1415, 6, 1, false)
        .then([] { EXPECT_EQ(fg(inst, 1415, 5), pendrask::colour_fixed); })
        .cell_check(inst, 1415, 6, 1, true)
        .then([] { EXPECT_EQ(fg(inst, 1415, 5), pendrask::colour_refin); })
        .cell_check(inst, 1415, 8, 1, false)
        .then([] { EXPECT_EQ(fg(inst, 1415, 7), pendrask::colour_fixed); })
        .button(inst, 1);
  });
  const pcr_job& j = pendrask::snapshot_job(after.job);
  // Zero switched on (1.0, numbered by Save), SyCos and SySin kept with their
  // number and multiplier, Lambda switched off; the values as they were.
  EXPECT_GE(std::fabs(j.pattern(1).code(1)), 10.0f);
  EXPECT_FLOAT_EQ(j.pattern(1).code(9), 0.0f);
  // Saving may renumber the parameters, so the ratio is tested and not the number: -1 means that
  // both still share one parameter with opposite signs. It also shows that switching SySin off and
  // on again did not cut the link, though the cell was then coloured like an unshared one.
  EXPECT_FLOAT_EQ(j.pattern(1).code(3) / j.phase(1).pat(1).profile_code(3), -1.0f);
  EXPECT_FLOAT_EQ(j.pattern(1).value(1), 0.01f);
  EXPECT_FLOAT_EQ(j.pattern(1).value(9), 1.5406f);
  EXPECT_GT(j.pattern(1).code(2), 10.0f);
  (void)shown_codes;
}

TEST_F(instrumental_dialog, typed_values_refine_all_fix_all_and_a_cell_without_a_number) {
  auto settings = [] {
    pcr_pattern& p = job.pattern(1);
    p.Uni = 1;
    p.Npr = 10;
    p.Job = -1;
    p.TwoThetaBank = 145.0f;
    p.code(1) = 21.0f;
    p.value(1) = 1.23456f;  // Zero: more digits than (f10.4) shows (the file keeps 1.235), kept
  };
  // Fix All then Cancel changes nothing.
  edit(settings, [](script& s) {
    // Button 1343 changes only what the cells show. The code 21 of Zero is still in the job, so
    // Cancel needs nothing to undo.
    s.button(inst, 1343)
        .then([] {
          EXPECT_FALSE(ticked(inst, 1415, 2));
          EXPECT_EQ(fg(inst, 1415, 1), pendrask::colour_fixed);
        })
        .button(inst, 2);
  });
  EXPECT_EQ(diff(), std::vector<std::string>{});
  // Refine All and typed values; the bank angle without a code word.
  float zero_kept = 0, zero_opened = -1;
  const pcr_job& j = edit(settings, [&](script& s) {
    // Column 9 of the lower grid is value(8), since its value columns 1, 3, 5, 7 and 9 stand for
    // values 4 to 8. Column 7 of the upper grid is the bank angle.
    s.then([&] { zero_opened = job.pattern(1).value(1); })
        .cell(inst, 1415, 7, 1, "150.5")
        .cell(inst, 1416, 9, 1, "2.5")
        .button(inst, 1342)
        .then([] {
          // Column 8 is left out because the bank angle is not refinable in this layout.
          for (int c : {2, 4, 6}) EXPECT_TRUE(ticked(inst, 1415, c)) << c;
          for (int c : {2, 4, 6, 8, 10}) EXPECT_TRUE(ticked(inst, 1416, c)) << c;
        })
        .button(inst, 1)
        .then([&] { zero_kept = job.pattern(1).value(1); });
  });
  // The two start out different, 0 and -1, so the test also fails if the steps that fill them
  // never run. Equality means that OK did not replace 1.23456 by the shorter text of an unedited
  // cell.
  EXPECT_EQ(zero_kept, zero_opened);
  EXPECT_FLOAT_EQ(j.pattern(1).TwoThetaBank, 150.5f);
  EXPECT_FLOAT_EQ(j.pattern(1).value(8), 2.5f);
  // A code that was merely switched on is 1.0; 10 or more shows that the save gave it a parameter
  // number. These are the three ticks of the upper grid and the five of the lower one.
  for (int k : {1, 2, 3, 4, 5, 6, 7, 8}) EXPECT_GE(std::fabs(j.pattern(1).code(k)), 10.0f) << k;
  // A cell without a number: the message, the dialog stays, nothing stored.
  edit(settings, [](script& s) {
    // The 7.0 is valid and sits in the other grid, so the empty diff() shows that both grids are
    // checked before either is stored.
    s.cell(inst, 1415, 3, 1, "7.0")
        .cell(inst, 1416, 1, 1, "")
        .button(inst, 1)
        .answer(1, "Some fields are undefined")
        .button(inst, 2);
  });
  EXPECT_EQ(boxes, (std::vector<std::string>{"Some fields are undefined"}));
  EXPECT_EQ(diff(), std::vector<std::string>{});
}

TEST_F(instrumental_dialog, micro_absorption_with_more_0_to_3) {
  struct row {
    int more;
    bool tick;  // the box after the user
    int stored;
  };
  // The box switches only the odd part of MORE and leaves the 2 alone: 2 ticked becomes 3, 3
  // unticked becomes 2, and 0 and 1 turn into each other.
  for (const row r : {row{0, false, 0}, row{0, true, 1}, row{1, true, 1}, row{1, false, 0}, row{2, false, 2},
                      row{2, true, 3}, row{3, true, 3}, row{3, false, 2}}) {
    SCOPED_TRACE("MORE " + std::to_string(r.more) + (r.tick ? " ticked" : " unticked"));
    const bool active = r.more == 1 || r.more == 3;
    std::array<float, 1> snapshot_values{};
    const pcr_job& j = edit(
        [&] {
          job.pattern(1).MORE = r.more;
          job.pattern(1).value(10) = 0.5f;
          job.pattern(1).value(11) = 0.25f;
          job.pattern(1).value(12) = 0.125f;
          job.pattern(1).code(12) = 1.0f;
          if (r.more >= 2) {
            job.pattern(1).n_bkg_profiles = 1;
            job.pattern(1).value(213) = 1.0f;
          }
        },
        [&](script& s) {
          s.then([&] {
             EXPECT_EQ(gui::get_check(absorb, 1344), active);
             EXPECT_EQ(on(absorb, 1103), active);
             // With the box off the cells come up blank, although value(10) is 0.5 in the job.
             EXPECT_EQ(cell(absorb, 1103, 1), active ? "0.50000" : "");
           })
              .check(absorb, 1344, r.tick)
              .then([&] { EXPECT_EQ(on(absorb, 1103), r.tick); });
          // Blank cells need numbers before OK once the box is ticked. The typed 0.75 differs from
          // the 0.5 already in the job, so the check at the end can tell which of them was stored.
          if (r.tick && !active)
            s.cell(absorb, 1103, 1, 1, "0.75").cell(absorb, 1103, 3, 1, "0.5").cell(absorb, 1103, 5, 1, "0.25");
          if (r.tick) s.button(absorb, 1342).then([] { EXPECT_TRUE(ticked(absorb, 1103, 2)); });
          s.button(absorb, 1).then([&] { snapshot_values[0] = job.pattern(1).value(10); });
        },
        1126, absorb);
    EXPECT_EQ(j.pattern(1).MORE, r.stored);
    if (!r.tick) {
      // Taken from memory right after OK, before the save: unticking turns the correction off in
      // MORE but does not clear its coefficients.
      if (active) EXPECT_FLOAT_EQ(snapshot_values[0], 0.5f);  // the coefficients keep their values
    } else {
      EXPECT_FLOAT_EQ(j.pattern(1).value(10), active ? 0.5f : 0.75f);
      // Refine All set the code, and the save then numbered it, hence at least 10.
      EXPECT_GE(std::fabs(j.pattern(1).code(10)), 10.0f);
    }
  }
}

}  // namespace
