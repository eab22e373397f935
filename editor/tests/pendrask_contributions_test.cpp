// The Pattern Contribution Information dialog on the scripted model: the tabs
// of a three-pattern job, the contribution box, the peak-shape and reflection
// lists with their rules, the special controls and their labels, stores on
// leaving a tab, and what OK refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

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

constexpr int main_dlg = 181, phases = 101, dlg = 168, tabs = 1170, save = 40008, exit_cmd = 40005;
// The tab pages have consecutive numbers, one per pattern: 216 is pattern 1, 217 pattern 2, 218
// pattern 3.
constexpr int t1 = 216, t2 = 217, t3 = 218;

// Three patterns; phase 1 contributes to pattern 2 only.
void three_patterns() {
  job.NPATT = 3;
  for (int k = 2; k <= 3; ++k) {
    job.pattern(k) = job.pattern(1);
    job.phase(1).pat(k) = job.phase(1).pat(1);
    data_file(k) = "p" + std::to_string(k);
    data_ext(k) = ".dat";
    pendrask_test::write_text("p" + std::to_string(k) + ".dat", "");
  }
  // The weights sum to 1, so a read that normalises them leaves them as they are.
  for (int k = 1; k <= 3; ++k) job.pattern(k).W_PAT = std::array<float, 3>{0.25f, 0.25f, 0.5f}[k - 1];
  // These come after the copying loop, which takes phase 1's pattern 1 record as its source;
  // cleared earlier, contrib would be 0 for pattern 2 as well.
  job.phase(1).pat(1).contrib = 0;
  job.phase(1).pat(3).contrib = 0;
  job.phase(1).pat(2).Npr = 8;
  job.phase(1).pat(2).Brind = 1.25f;
}

// Runs a script inside the contribution dialog of phase 1 and keeps two copies of that phase,
// opened and left, so that a test can tell what the dialog changed from what it kept.
class contributions_dialog : public pendrask_session {
 protected:
  // The steps start with dialog 168 open and must close it themselves, by button 1 (OK) or 2
  // (Cancel), since the next press goes to the phases dialog.
  void run_on(const std::function<void()>& settings, const std::function<void(script&)>& steps) {
    make_job(settings);
    write("job.pcr");
    script s;
    // The copy is taken after the job file is read and before the contribution dialog opens, so it
    // holds the values as read, not as settings wrote them.
    s.button(main_dlg, 1005).then([this] { opened = job.phase(1); }).button(phases, 1283);
    steps(s);
    // left is the phase in memory once the dialog has closed, before the save. Save precedes Exit
    // because Exit asks about unsaved edits, and the script holds no answer to that question.
    s.then([this] { left = job.phase(1); }).button(phases, 2).command(save).command(exit_cmd);
    EXPECT_EQ(run(s, {"job.pcr"}), 0);
    EXPECT_TRUE(s.done()) << s.steps_left() << " steps left";
    // A test may call run_on several times; without this the boxes of earlier runs would pile up.
    texts.clear();
    for (const auto& b : s.boxes()) texts.push_back(b.request.text);
    helps = s.helps();
    after = read_pcr_file("job.pcr");
    EXPECT_EQ(after.failure, "");
  }
  pcr_phase opened, left;
  pendrask_test::saved_job after;
  std::vector<std::string> texts, helps;
};

bool on(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
// The control lists only its disabled pages, so a page missing from that list is open.
bool tab_on(int page) {
  const auto* f = gui::dialog(dlg)->find(tabs);
  return std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) == f->disabled_pages.end();
}

TEST_F(contributions_dialog, the_tabs_of_a_phase_contributing_to_one_pattern_of_three) {
  run_on(three_patterns, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(dlg)->title, "Pattern Contribution Information for Phase   1");
       // All three patterns of the job have an open tab, also those the phase does not contribute
       // to; the pages past NPATT are disabled.
       for (int p : {t1, t2, t3}) EXPECT_TRUE(tab_on(p)) << p;
       for (int p = 219; p <= 222; ++p) EXPECT_FALSE(tab_on(p)) << p;
       EXPECT_FALSE(gui::get_check(t1, 1300));
       EXPECT_FALSE(on(t1, 1307));
       EXPECT_FALSE(on(t1, 1301));
       EXPECT_TRUE(gui::get_check(t2, 1300));
       EXPECT_EQ(gui::get_choice(t2, 1307), 5);  // Npr 8: "Numerical profile"
       EXPECT_TRUE(on(t2, 1286));
       EXPECT_TRUE(on(t2, 1288));
       EXPECT_EQ(gui::get_choice(t2, 1308), 1);
     })
        .then([] { gui::user_button(dlg, 9); })
        .button(dlg, 1);
  });
  for (int p = 1; p <= 3; ++p) EXPECT_EQ(left.pat(p).contrib, opened.pat(p).contrib) << p;
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_phapatcontrib.htm"), std::string::npos);
}

TEST_F(contributions_dialog, unticking_keeps_the_patterns_values_and_a_shape_chosen_is_stored) {
  run_on(three_patterns, [](script& s) {
    s.tab(dlg, tabs, t2).check(t2, 1300, false).then([] { EXPECT_FALSE(on(t2, 1307)); }).button(dlg, 1);
  });
  // Only contrib changes: the shape, Jtyp and Irf under the greyed controls stay as read.
  EXPECT_EQ(left.pat(2).contrib, 0);
  EXPECT_EQ(left.pat(2).Npr, opened.pat(2).Npr);
  EXPECT_EQ(left.pat(2).Jtyp, opened.pat(2).Jtyp);
  EXPECT_EQ(left.pat(2).Irf, opened.pat(2).Irf);
  // Ikeda-Carpenter (item 14) and a neutron TOF pattern; another shape turns the shape files off.
  run_on(three_patterns, [](script& s) {
    s.tab(dlg, tabs, t2)
        .choose(t2, 1307, 14)
        .then([] {
          EXPECT_FALSE(on(t2, 1286));
          EXPECT_FALSE(on(t2, 1288));
        })
        .radio(t2, 1303)
        .button(dlg, 1);
  });
  // The list position is not the stored number: item 14 gives Npr 13, while item 5 above stood for
  // Npr 8.
  EXPECT_EQ(left.pat(2).Npr, 13);
  EXPECT_EQ(left.pat(2).Jtyp, -1);
}

TEST_F(contributions_dialog, integrated_intensities_and_the_special_controls) {
  // The three RMu values differ, so a field stored into the wrong one would show.
  const auto more = [] {
    job.phase(1).More = 1;
    pcr_phase_pattern& q = job.phase(1).pat(1);
    q.Brind = 1.0f;
    q.RMua = 0.5f;
    q.RMub = 2.0f;
    q.RMuc = 3.0f;
  };
  run_on(more, [](script& s) {
    s.then([] {
       EXPECT_TRUE(gui::get_check(t1, 1568));
       EXPECT_FALSE(on(t1, 1313));  // Irf 0: no global weight
       EXPECT_TRUE(on(t1, 1314));
     })
        .choose(t1, 1308, 6)
        .then([] {
          EXPECT_TRUE(on(t1, 1313));
          EXPECT_EQ(gui::get_text(t1, 1317), "Factor for excluding reflections [ < Factor * Sigma(I)]:");
          EXPECT_EQ(gui::get_text(t1, 1318), "Weights are divide by reduced Chi**2 of precedent cycle:");
        })
        .type(t1, 1313, "0.75")
        .type(t1, 1314, "4.5")
        .type(t1, 1309, "1.5")
        .button(dlg, 1);
  });
  // Item 6 of the reflection list is stored as Irf 4, and item 3 further down as Irf 1.
  EXPECT_EQ(left.pat(1).Irf, 4);
  EXPECT_EQ(left.More, 1);
  EXPECT_FLOAT_EQ(left.pat(1).RMua, 0.75f);
  EXPECT_FLOAT_EQ(left.pat(1).RMub, 4.5f);
  // Field 1315 was not typed into, so its value goes through OK unchanged.
  EXPECT_FLOAT_EQ(left.pat(1).RMuc, 3.0f);
  EXPECT_FLOAT_EQ(left.pat(1).Brind, 1.5f);
  // Another list item: the global weight stays.
  run_on(more, [](script& s) {
    // The 0.75 is typed while item 6 has the field enabled; item 3 then disables it, and OK drops
    // the typed number, leaving RMua at the 0.5 it was read with.
    s.choose(t1, 1308, 6).type(t1, 1313, "0.75").choose(t1, 1308, 3).then([] { EXPECT_FALSE(on(t1, 1313)); });
    s.button(dlg, 1);
  });
  EXPECT_EQ(left.pat(1).Irf, 1);
  EXPECT_FLOAT_EQ(left.pat(1).RMua, 0.5f);
  // Unticking the special controls: the message, the fields off, More 0.
  run_on(more, [](script& s) {
    s.check(t1, 1568, false)
        .answer(1, "Disabling this option could be affect other options. See the manual")
        .then([] {
          for (int c : {1309, 1313, 1314, 1315}) EXPECT_FALSE(on(t1, c)) << c;
        })
        .button(dlg, 1);
  });
  EXPECT_EQ(left.More, 0);
  // Clearing More does not clear the numbers that belong to it.
  EXPECT_FLOAT_EQ(left.pat(1).RMub, 2.0f);
  // A field without a number: OK refused, nothing stored.
  run_on(more, [](script& s) {
    // The shape is chosen before the bad number is typed, so an unchanged Npr shows that OK checks
    // the fields before storing any of them. The refused OK leaves the dialog open, hence the
    // closing button 2.
    s.choose(t1, 1307, 2)
        .type(t1, 1314, "x")
        .button(dlg, 1)
        .answer(1, "Some fields are undefined")
        .button(dlg, 2);
  });
  EXPECT_EQ(left.pat(1).Npr, opened.pat(1).Npr);
}

TEST_F(contributions_dialog, the_cluster_labels_of_overlapped_peaks) {
  run_on(
      [] {
        job.phase(1).Jvi = 11;
        job.phase(1).Jbt = 2;
        job.phase(1).More = 1;
      },
      [](script& s) {
        s.then([] {
           EXPECT_EQ(gui::get_text(t1, 1317), " Reflections on same cluster: Condition I");
           EXPECT_EQ(gui::get_text(t1, 1318), " Reflections on same cluster: Condition II");
         })
            .type(t1, 1314, "0.1")
            .type(t1, 1315, "0.2")
            .button(dlg, 1);
      });
  // Field 1314 is stored in RMub and 1315 in RMuc, also under these labels.
  EXPECT_FLOAT_EQ(left.pat(1).RMub, 0.1f);
  EXPECT_FLOAT_EQ(left.pat(1).RMuc, 0.2f);
}

TEST_F(contributions_dialog, a_tab_left_is_stored_and_cancel_keeps_it) {
  run_on(
      [] {
        three_patterns();
        // Set after three_patterns, which clears it; pattern 1 must contribute for its tab to have
        // enabled controls.
        job.phase(1).pat(1).contrib = 1;
      },
      [](script& s) {
        // Moving to the second tab stores the first, so Jtyp 1 survives the Cancel; the shape
        // chosen on the second tab is still unstored then and is lost.
        s.radio(t1, 1302).tab(dlg, tabs, t2).choose(t2, 1307, 2).button(dlg, 2);
      });
  EXPECT_EQ(left.pat(1).Jtyp, 1);
  EXPECT_EQ(left.pat(2).Npr, opened.pat(2).Npr);
  // The last contributing tab stored decides More.
  run_on(
      [] {
        three_patterns();
        job.phase(1).pat(1).contrib = 1;
        job.phase(1).More = 1;
      },
      [](script& s) {
        // More belongs to the phase, not to a pattern. Leaving tab 1 stores it as 1, then OK
        // stores tab 2 with the box unticked, and the result is 0. Pattern 3 does not contribute
        // and has no say.
        s.tab(dlg, tabs, t2).check(t2, 1568, false).answer(1, "Disabling").button(dlg, 1);
      });
  EXPECT_EQ(left.More, 0);
}

}  // namespace
