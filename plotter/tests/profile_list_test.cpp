// The profile list dialogs: Delete (138), Sorting (142) and Show (119); the
// shown marks and the refinement profile's number follow their profiles.
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_graphics.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// Namespace scope lets the captureless lambdas below reach the shared program state without
// capturing anything.
auto& g = orbst_param_global;

// Cell arguments in these tests are column first, then row, both counted from 1, as is prf_index;
// the arrays in g count from 0. So row 2 of a list is g.add[1], g.bas[1] and profile_shown[1].
class profile_list : public plotter_test {
 protected:
  void ready(int n) { titled_profiles_ready(n); }
  // Each name is followed by a space, the last one too, so the expected strings end in a blank.
  // Static, so that the captureless lambdas can call it.
  static std::string names() {
    std::string s;
    for (int i = 1; i <= g.number_of_profiles; ++i) s += std::string(g.add[i - 1].file_name.trimmed()) + " ";
    return s;
  }
};

TEST_F(profile_list, delete_keeps_the_order_and_the_marks) {
  script s;
  ready(5);
  g.profile_shown[2] = 0;   // p3 hidden
  g.add[4].profile_type = "PRF";
  g.bas[4].ycalc = g.bas[4].y;
  g.bas[4].has_ycalc = true;
  // Button 1409 ticks every row and 1410 clears them again, which is why only p2 and p4 reach the
  // question. Answer 2 leaves the dialog open with its ticks, so the second press of button 1 can
  // be confirmed.
  s.command(40037)
      .then([] {
        EXPECT_EQ(gui::get_cell_text(138, 1220, 1, 2), "p2.dat");
        EXPECT_EQ(gui::get_cell_text(138, 1220, 5, 2).substr(0, 2), "T2");
      })
      .button(138, 1409)
      .button(138, 1410)
      .cell_check(138, 1220, 2, 2, true)
      .cell_check(138, 1220, 2, 4, true)
      .button(138, 1)
      .answer(2, "The following profiles will be delete:\r\rp2.dat\rp4.dat\r\rAre you sure?")
      .button(138, 1)
      .answer(1);
  // Steps are queued and run in run_to_exit, so these checks see the state right after the
  // deletion. The freed slots behind the last profile must be emptied as well.
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 3);
    EXPECT_EQ(names(), "p1.dat p3.dat p5.dat ");
    EXPECT_EQ(g.profile_shown[1], 0);   // p3's mark moved with it
    EXPECT_EQ(g.profile_shown[0], 1);
    EXPECT_EQ(g.prf_index, 3);          // the refinement profile, now third
    EXPECT_TRUE(g.add[3].file_name.blank());
    EXPECT_EQ(g.bas[3].npts, 0);
    EXPECT_FALSE(gui::dialog_loaded(138));
  });
  // Nothing ticked: nothing asked; Cancel changes nothing.
  s.command(40037).button(138, 1);
  s.command(40037).button(138, 1409).button(138, 2);
  s.then([] { EXPECT_EQ(g.number_of_profiles, 3); });
  // Everything: a fresh start.
  s.command(40037).button(138, 1409).button(138, 1).answer(1);
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 0);
    EXPECT_EQ(std::string(g.plot_mode.trimmed()), "none");
  });
  run_to_exit(s);
  EXPECT_EQ(s.boxes()[0].request.title, "Warning");
  EXPECT_EQ(s.boxes()[0].request.default_button, 2);
}

TEST_F(profile_list, the_question_lists_at_most_460_characters) {
  script s;
  ready(30);
  for (int i = 1; i <= 30; ++i) g.add[i - 1].file_name = std::string(30, static_cast<char>('a' + i % 26));
  // Row 1 is unticked, leaving 29 names of 30 characters, each with a line end: 29 * 31 = 899,
  // well over the limit. 14 entries take 434, so character 460 falls inside the fifteenth.
  s.command(40037).button(138, 1409).cell_check(138, 1220, 2, 1, false).button(138, 1).answer(2).button(138, 2);
  run_to_exit(s);
  const std::string t = s.boxes()[0].request.text;
  const std::string head = "The following profiles will be delete:\r\r";
  ASSERT_EQ(t.size(), head.size() + 460 + std::string("\rAre you sure?").size());
}

TEST_F(profile_list, sorting_by_temperature_and_by_custom_numbers) {
  script s;
  ready(4);
  // p1 and p3 share 300 to test ties; p1 is also hidden and the refinement profile, so its mark
  // and number can be followed to row 3.
  const float temps[] = {300, 100, 300, 200};
  for (int i = 0; i < 4; ++i) g.bas[i].t_sample = temps[i];
  g.profile_shown[0] = 0;
  g.add[0].profile_type = "PRF";
  plot_remake();
  s.command(40025)
      .then([] {
        EXPECT_NEAR(gui::get_cell_real(142, 1290, 4, 3).value_or(0), 3, 0);
        EXPECT_NEAR(gui::get_cell_real(142, 1290, 3, 1).value_or(0), 300, 0);
      })
      .radio(142, 1022)
      .button(142, 1320);
  s.then([] {
    // Equal temperatures keep their order.
    EXPECT_EQ(names(), "p2.dat p4.dat p1.dat p3.dat ");
    EXPECT_EQ(g.profile_shown[2], 0);
    EXPECT_EQ(g.prf_index, 3);
  });
  // Descending order is not the ascending one reversed: p1 still comes before p3.
  s.radio(142, 1291).button(142, 1320);
  s.then([] { EXPECT_EQ(names(), "p1.dat p3.dat p4.dat p2.dat "); });
  // An edited temperature is a key only; custom numbers reorder.
  s.cell(142, 1290, 3, 4, "50").radio(142, 1229).button(142, 1320);
  s.then([] {
    EXPECT_EQ(names(), "p2.dat p4.dat p1.dat p3.dat ");
    EXPECT_EQ(g.bas[0].t_sample, 100.0f);
  });
  // Column 4 holds the row numbers 1 to 4 after each sort. Giving p2 in row 1 the key 9 puts it
  // behind 2, 3 and 4; afterwards row 4 reads 4 again, not 9.
  s.radio(142, 1023).cell(142, 1290, 4, 1, "9").button(142, 1320);
  s.then([] {
    EXPECT_EQ(names(), "p4.dat p1.dat p3.dat p2.dat ");
    EXPECT_NEAR(gui::get_cell_real(142, 1290, 4, 4).value_or(0), 4, 0);
  });
  s.button(142, 1);
  s.then([] { EXPECT_FALSE(gui::dialog_loaded(142)); });
  run_to_exit(s);
}

TEST_F(profile_list, show_chooses_the_profiles_and_curves_drawn) {
  script s;
  ready(3);
  s.command(40023)
      .then([] {
        EXPECT_EQ(gui::get_text(119, 1032), "File PRF loaded : <<< none >>> ");
        EXPECT_EQ(gui::get_state(119, 1040), gui::field_state::disabled);
        EXPECT_TRUE(gui::get_cell_check(119, 1033, 3, 2));
      })
      .cell_check(119, 1033, 3, 2, false)
      .button(119, 1);
  s.then([] { EXPECT_EQ(g.profile_shown[1], 0); });
  // Deselect all takes effect at once, without Apply.
  s.button(119, 1408);
  s.then([] { EXPECT_EQ(g.profile_shown[0], 0); });
  // Button 1043 shows all profiles again, and closing with button 2 does not take that back.
  s.button(119, 1043).button(119, 2);
  s.then([] {
    EXPECT_EQ(g.profile_shown[2], 1);
    g.add[1].profile_type = "PRF";
    plot_remake();
    g.show_ycalc = 0;
  });
  // With a refinement profile present its name appears in the dialog, and box 1040 starts from the
  // show_ycalc value cleared above.
  s.command(40023)
      .then([] {
        EXPECT_EQ(gui::get_text(119, 1032), "File PRF loaded : p2.dat ");
        EXPECT_FALSE(gui::get_check(119, 1040));
        EXPECT_TRUE(gui::get_check(119, 1044));
      })
      .check(119, 1040, true)
      .check(119, 1042, false)
      .button(119, 1)
      .button(119, 2);
  s.then([] {
    EXPECT_EQ(g.show_ycalc, 1);
    EXPECT_EQ(g.show_difference, 0);
  });
  run_to_exit(s);
}

}  // namespace
