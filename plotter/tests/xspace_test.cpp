// X spaces: the menu and axis titles of each, the loading check of a new
// profile, the conversion commands, the wavelength and DTT checks with their
// dialogs, and the point rules of the ten conversions.
#include <cmath>

#include "plotter/orbst_main.h"
#include "plotter/orbst_xspace.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// The tests set the current X space and the profiles directly in this global state and read the
// results of a conversion from it.
auto& g = orbst_param_global;

// Fixture for the conversions. Its helper makes a profile together with the variable and constants
// that a conversion needs.
class xspace : public plotter_test {
 protected:
  void SetUp() override {
    plotter_test::SetUp();
  }
  // Profile i of n points from x0 by step, y = 100 + k, in the given space.
  void profile(int i, int n, float x0, float step, const char* scat, float w1, float w2 = 0) {
    // Profile numbers count from 1 while the array counts from 0. The variable and constants are
    // written after put_profile(), so they hold whatever it sets itself. The two constants are
    // wavelengths for 2theta and DTT1 and DTT2 for TOF.
    put_profile(i, n, x0, step, [](int k) { return 100 + k; }, "p" + std::to_string(i) + ".dat");
    g.bas[i - 1].scat_var = scat;
    g.bas[i - 1].conv_coef = {w1, w2, 0};
  }
};

TEST_F(xspace, each_x_space_sets_its_menu_items_and_titles) {
  script s;
  open_window();
  struct space_case {
    const char* name;
    int checked;
    std::vector<int> enabled;
    std::string xl, yl;
  };
  // From 2theta or TOF the way back to the same variable is open, and the two exclude each other:
  // 40087 is enabled in the first and 40088 in the second. The last case expects the titles of the
  // one before it, so the order of the table matters.
  const space_case cases[] = {
      {"2theta", 40042, {40087, 40017, 40089, 40081}, "2theta", "Intensity (arb. units)"},
      {"TOF", 40043, {40088, 40017, 40089, 40081}, "TOF (\xb5sec)", "Intensity (arb. units)"},
      {"d-space", 40017, {40017, 40089, 40081}, "d-spacing (\xc5)", "Intensity (arb. units)"},
      {"q-space", 40089, {40017, 40089, 40081}, "Q (\xc5-1)", "Intensity (arb. units)"},
      {"s-space", 40081, {40017, 40089, 40081}, "s (\xc5-1)", "Intensity (arb. units)"},
      {"mono", 0, {}, "sin(theta)/lambda", "Fcalc. - Fobs."},
      {"other", 0, {}, "sin(theta)/lambda", "Fcalc. - Fobs."},  // titles unchanged
  };
  const int items[] = {40042, 40043, 40017, 40089, 40081, 40087, 40088};
  for (const space_case& c : cases) {
    // Everything is switched on first, so a case passes only if set_xspace() itself clears the
    // items that do not belong to the space.
    for (int i : items) gui::command_enable(i, true), gui::command_check(i, true);
    // The name is passed with trailing blanks, which must not stop it from being recognised.
    set_xspace(std::string(c.name) + "  ");
    EXPECT_EQ(g.current_xspace.trimmed(), c.name);
    // An expected number of 0 matches no item, so for the last two cases all five marks have to be
    // off.
    for (int i : {40042, 40043, 40017, 40089, 40081})
      EXPECT_EQ(gui::command(i).checked, i == c.checked) << c.name << " " << i;
    for (int i : {40017, 40089, 40081, 40087, 40088}) {
      const bool want = std::find(c.enabled.begin(), c.enabled.end(), i) != c.enabled.end();
      EXPECT_EQ(gui::command(i).enabled, want) << c.name << " " << i;
    }
    EXPECT_EQ(g.xaxis_label.trimmed(), c.xl) << c.name;
    EXPECT_EQ(g.yaxis_label.trimmed(), c.yl) << c.name;
  }
}

TEST_F(xspace, the_loading_check_by_current_space_and_file) {
  script s;
  open_window();
  const std::string merge = "It is not possible to merge different scattering variables";
  const std::string no_conv = "conversion of xspace is not permitted";
  struct check_case {
    const char* current;
    const char* file;
    int error;
    std::string message;
    const char* after;  // the current X space afterwards
  };
  // The entry ---- means that no space is set yet: the first profile then decides it. Once a space
  // is set, a profile of another variable is refused and the space stays. Messages are compared to
  // the letter, including capitals, carriage returns and trailing blanks.
  const check_case cases[] = {
      {"----", "2theta", 0, "noerror", "2theta"},
      {"----", "TOF", 0, "noerror", "TOF"},
      {"----", "mono", 0, "noerror", "mono"},
      {"2theta", "2theta", 0, "noerror", "2theta"},
      {"2theta", "TOF", 1, "Present space: 2theta, file in TOF,\r" + merge + " ", "2theta"},
      {"2theta", "mono", 1, "Present Space: 2theta, file type Integrated Intensity,\r" + no_conv, "2theta"},
      {"TOF", "2theta", 1, "Present space: TOF, file in 2theta,\r" + merge, "TOF"},
      {"TOF", "TOF", 0, "noerror", "TOF"},
      {"TOF", "mono", 1, "Present space: TOF, file type Integrated Intensity,\r" + no_conv, "TOF"},
      {"mono", "2theta", 1, "Present space: Integrated Intensity, file in 2theta,\r" + no_conv, "mono"},
      {"mono", "TOF", 1, "Present space: Integrated Intensity, file in TOF,\r" + no_conv, "mono"},
      {"mono", "mono", 1,
       "Present space: Integrated Intensity, file type Integrated Intensity,\r"
       "only one profile of type Integrated Intensity can be plotted at same time",
       "mono"},
      {"d-space", "mono", 1,
       "Present space: d-spacing, file type Integrated Intensity,\r"
       "only a single Integrated Intensity type is allowed at the same time",
       "d-space"},
      {"q-space", "mono", 1,
       "Present space: Q-space, file type Integrated Intensity,\r"
       "only a single Integrated Intensity type is allowed at the same time",
       "q-space"},
      {"s-space", "mono", 1,
       "Present space: s-space, file type Integrated Intensity,\r"
       "only a single Integrated Intensity type is allowed at the same time",
       "s-space"},
      {"2theta", "energy", 1, "Unknown scattering variable: energy", "2theta"},
      {"energy", "2theta", 1, "Vexmira in unknown X-space ", "energy"},
  };
  for (const check_case& c : cases) {
    // The space is assigned directly, without set_xspace(), so even a name the program does not
    // know can be tried.
    g.current_xspace = c.current;
    profile(1, 3, 10, 10, c.file, 1.5406f);
    // Neither 0 nor 1, so a call that forgets to set the result is noticed.
    int error = -1;
    std::string message;
    check_xspace(g.bas[0], g.add[0], error, message);
    EXPECT_EQ(error, c.error) << c.current << " " << c.file;
    EXPECT_EQ(message, c.message) << c.current << " " << c.file;
    EXPECT_EQ(g.current_xspace.trimmed(), c.after);
    // A refused or accepted profile keeps its points as they were.
    EXPECT_FLOAT_EQ(g.bas[0].x[1], 20);
  }
}

TEST_F(xspace, a_new_profile_is_converted_into_d_q_or_s) {
  script s;
  open_window();
  struct into_case {
    const char* current;
    const char* file;
    float w1, w2;
    float x;      // one point
    float want;   // its X after the check
  };
  // Bragg's law with half the angle: 1.5406 / (2 sin 45) is about 1.0894. The expected Q is 2 pi /
  // d, about 5.768, and s is 1 / d, about 0.918. For TOF with DTT2 = 0, d is 10000 / 5000 = 2 and
  // s is 0.5.
  const float d90 = 1.5406f / (2.0f * std::sin(45.0f * 3.14159265f / 180.0f));
  const into_case cases[] = {
      {"d-space", "2theta", 1.5406f, 0, 90, d90},
      {"q-space", "2theta", 1.5406f, 0, 90, static_cast<float>(6.283185307179586 / d90)},
      {"s-space", "2theta", 1.5406f, 0, 90, 1.0f / d90},
      {"d-space", "TOF", 5000, 0, 10000, 2.0f},
      {"s-space", "TOF", 5000, 0, 10000, 0.5f},
  };
  for (const into_case& c : cases) {
    g.current_xspace = c.current;
    profile(1, 1, c.x, 1, c.file, c.w1, c.w2);
    int error = -1;
    std::string message;
    check_xspace(g.bas[0], g.add[0], error, message);
    EXPECT_EQ(error, 0) << message;
    // The tolerance is relative to the expected value, since the results lie between 0.5 and
    // almost 6.
    EXPECT_NEAR(g.bas[0].x[0], c.want, 1e-5f * c.want) << c.current << " " << c.file;
    // The profile keeps its scattering variable; the current space stays.
    EXPECT_EQ(g.bas[0].scat_var.trimmed(), c.file);
    EXPECT_EQ(g.current_xspace.trimmed(), c.current);
  }
}

TEST_F(xspace, a_missing_wavelength_is_asked_for_while_loading) {
  struct ask_case {
    const char* typed;
    int button;
    int error;
    std::string message;
  };
  // Three ways out of the dialog: a good value with OK converts, the same value with button 2
  // cancels the loading, and a value of 0 with OK is checked again and refused.
  const ask_case cases[] = {
      {"1.5406", 1, 0, "noerror"},
      {"1.5406", 2, 1, "Load profile cancelled"},
      {"0", 1, 1, "lambda<=0 - Value incorrect for p1.dat\rOperation cancelled."},
  };
  for (const ask_case& c : cases) {
    script s;
    open_window();
    g.current_xspace = "d-space";
    // The wavelength of 0 is what makes check_xspace() open the dialog.
    profile(1, 1, 90, 1, "2theta", 0);
    int error = -1;
    std::string message;
    // The steps are queued before the call because the dialog opens and closes inside
    // check_xspace(). The dialog must name the file whose value is asked for.
    s.then([] { EXPECT_EQ(gui::get_text(124, 1315), "p1.dat"); }).type(124, 1314, c.typed).button(124, c.button);
    check_xspace(g.bas[0], g.add[0], error, message);
    // All steps used up means that the dialog really appeared, which the results alone would not
    // show for every case.
    EXPECT_TRUE(s.done());
    EXPECT_EQ(error, c.error) << c.typed << c.button;
    EXPECT_EQ(message, c.message);
    if (c.error == 0) EXPECT_NEAR(g.bas[0].x[0], 1.0894f, 1e-4);
    else EXPECT_FLOAT_EQ(g.bas[0].x[0], 90);
  }
  // The DTT dialog: both constants typed.
  script s;
  open_window();
  g.current_xspace = "d-space";
  // DTT1 = -1 is invalid and brings up the dialog for both constants.
  profile(1, 1, 10000, 1, "TOF", -1);
  s.type(134, 1316, "5000").type(134, 1317, "50").button(134, 1);
  int error = -1;
  std::string message;
  check_xspace(g.bas[0], g.add[0], error, message);
  EXPECT_EQ(error, 0) << message;
  // With 5000 and 50 typed, 5000 d + 50 d^2 = 10000 gives d = (sqrt(27000000) - 5000) / 100, about
  // 1.9615. Without the second constant it would be 2.
  EXPECT_NEAR(g.bas[0].x[0], 1.9615f, 1e-4);
}

TEST_F(xspace, the_conversion_commands_by_target_and_current_space) {
  script s;
  open_window();
  struct command_case {
    const char* target;
    const char* current;
    int error;
    std::string message;
  };
  // 2theta and TOF cannot be turned into each other, and an integrated intensity profile cannot be
  // converted at all. The last two cases are the ones that succeed.
  const command_case cases[] = {
      {"d-space", "d-space", 1, "Same xspace..."},
      {"energy", "2theta", 1, "Unknown Xspace target"},
      {"TOF", "2theta", 1, "Fault in Vexmira: Impossible to convert 2theta -> TOF"},
      {"2theta", "TOF", 1, "Fault in Vexmira: Impossible to convert TOF -> 2theta"},
      {"2theta", "mono", 1, "Conversion not possible"},
      {"d-space", "mono", 1, "Conversion not possible"},
      {"q-space", "mono", 1, "Conversion not possible"},
      {"s-space", "mono", 1, "Conversion not posible"},
      {"d-space", "----", 1, "Vexmira in unknown xspace : ----"},
      {"q-space", "----", 1, "Vexmira in unknown xspace  : ----"},
      {"d-space", "2theta", 0, ""},
      {"q-space", "TOF", 0, ""},
  };
  for (const command_case& c : cases) {
    profile(1, 3, c.current == std::string("TOF") ? 1000 : 10, 10, "2theta", 1.5406f);
    // The first constant has to suit the current space: 5000 as DTT1 for TOF, otherwise a
    // wavelength. Both are valid, so no dialog comes up in between.
    g.bas[0].conv_coef[0] = c.current == std::string("TOF") ? 5000 : 1.5406f;
    g.number_of_profiles = 1;
    g.current_xspace = c.current;
    // Cleared so that the refusal for mixed variables, tested separately, cannot hide the message
    // expected here.
    g.mixed_scat_var = 0;
    int error = -1;
    std::string message;
    convert_allxspaceto(c.target, error, message);
    EXPECT_EQ(error, c.error) << c.target << " from " << c.current;
    if (c.error != 0) {
      EXPECT_EQ(message, c.message) << c.target << " from " << c.current;
      // A refused conversion leaves both the current space and the points as they were.
      EXPECT_EQ(g.current_xspace.trimmed(), c.current);
      EXPECT_FLOAT_EQ(g.bas[0].x[0], c.current == std::string("TOF") ? 1000 : 10);
    } else {
      EXPECT_EQ(g.current_xspace.trimmed(), c.target);
    }
  }
}

TEST_F(xspace, chains_go_through_d_space_and_back) {
  script s;
  open_window();
  // 2theta -> d -> Q -> s -> d -> 2theta gives the angles back.
  profile(1, 5, 20, 20, "2theta", 1.5406f);
  g.number_of_profiles = 1;
  g.current_xspace = "2theta";
  // Copies, because the conversions below work in place on the profile.
  const std::vector<float> x0 = g.bas[0].x;
  const std::vector<float> y0 = g.bas[0].y;
  // Four of the six steps turn the order round: 2theta to d, d to Q, Q to d and d to 2theta. Q to
  // s and back keep it. An even number of turns brings each point back to its old index.
  for (const char* t : {"d-space", "q-space", "s-space", "q-space", "d-space", "2theta"}) {
    int error = -1;
    std::string message;
    convert_allxspaceto(t, error, message);
    ASSERT_EQ(error, 0) << t << " " << message;
    // X stays ascending in every space.
    for (int k = 1; k < 5; ++k) EXPECT_LT(g.bas[0].x[k - 1], g.bas[0].x[k]) << t;
  }
  for (int k = 0; k < 5; ++k) {
    // A relative tolerance, as six conversions in single precision each add a small rounding
    // error.
    EXPECT_NEAR(g.bas[0].x[k], x0[k], 2e-4f * x0[k]) << k;
    // The intensities are not computed anew, merely moved with their points, so an exact match
    // shows that X and y were reversed together.
    EXPECT_FLOAT_EQ(g.bas[0].y[k], y0[k]);
  }
}

TEST_F(xspace, mixed_scattering_variables_go_only_to_d_q_and_s) {
  script s;
  open_window();
  profile(1, 3, 1, 1, "2theta", 1.5406f);
  profile(2, 3, 1, 1, "TOF", 5000);
  g.number_of_profiles = 2;
  g.current_xspace = "d-space";
  // With this flag set there is no single variable to go back to, so 2theta is refused although
  // the first profile has a wavelength. Q, reached from d alike for both profiles, is accepted
  // with the flag still set.
  g.mixed_scat_var = 1;
  int error = -1;
  std::string message;
  convert_allxspaceto("2theta", error, message);
  EXPECT_EQ(message, "Profiles with diferent scat_var were loaded.\rUnable to converter xspace to scar_var of origin.");
  convert_allxspaceto("q-space", error, message);
  EXPECT_EQ(error, 0);
  EXPECT_EQ(g.current_xspace.trimmed(), "q-space");
}

TEST_F(xspace, the_point_rules) {
  EXPECT_NEAR(two_theta_to_d(90, 1.5406f), 1.0894f, 1e-4);
  EXPECT_NEAR(d_to_two_theta(two_theta_to_d(90, 1.5406f), 1.5406f), 90, 1e-4);
  // For d = 0.1 the sine would be 1.5406 / 0.2 = 7.7, which no angle has. The result is held at
  // 180 instead of becoming not a number.
  EXPECT_FLOAT_EQ(d_to_two_theta(0.1f, 1.5406f), 180);
  struct tof_case {
    float t, c1, c2, d;
  };
  // The rule is t = DTT1 d + DTT2 d^2. For -10 the root is a little above 2: 10040.32 - 40.32 =
  // 10000. The tiny 1e-7 must give the linear result, although a plain quadratic formula loses its
  // digits there by subtracting almost equal numbers. With DTT1 = 0, 25 * 20^2 = 10000.
  const tof_case cases[] = {
      {10000, 5000, 0, 2.0f},
      // 5000 d + 5 d^2 = 10000: the root, not the linear rule's 2.0.
      {10000, 5000, 5, 1.996016f},
      {10000, 5000, 50, 1.961524f},
      {10000, 5000, -10, 2.0080647f},
      {10000, 5000, 1e-7f, 2.0f},
      // DTT1 = 0: the square root of t / DTT2.
      {10000, 0, 25, 20.0f},
  };
  for (const tof_case& c : cases) {
    const float d = tof_to_d(c.t, c.c1, c.c2);
    // Two parts in a million is close to what a float can hold, so a root that loses digits
    // through cancellation fails here.
    EXPECT_NEAR(d, c.d, 2e-6f * c.d) << c.c1 << " " << c.c2;
    // And back to the time of flight.
    EXPECT_NEAR(d_to_tof(d, c.c1, c.c2), c.t, 2e-6f * c.t) << c.c1 << " " << c.c2;
  }
}

TEST_F(xspace, two_theta_to_d_reverses_and_copies_over_zero_angles) {
  script s;
  open_window();
  // Angles 0, 10 and 20. The first has no finite d, as the sine in the divisor is 0.
  profile(1, 3, 0, 10, "2theta", 1.5406f);
  g.bas[0].y = {1, 2, 3};
  g.add[0].nrefl = 1;
  g.add[0].ReflXpos = {20};
  // The first region starts at 0 and cannot be converted, so it must go, with a message. The other
  // two have to move up one place in the list.
  g.add[0].nexcl = 3;
  g.add[0].excl_min = {0, 5, 12};
  g.add[0].excl_max = {2, 8, 15};
  // Queued before the conversion, which shows the message box while it runs.
  s.answer(1, "The excluded region No.   1 of\rp1.dat contains an invalid value.\rThis excluded region will be deleted");
  convert_prof_from2thetatodspace(g.bas[0], g.add[0]);
  EXPECT_TRUE(s.done());
  const typebas& b = g.bas[0];
  // Ascending d; the point that had 0 has the d of the point that had 10.
  EXPECT_LT(b.x[0], b.x[1]);
  EXPECT_FLOAT_EQ(b.x[1], b.x[2]);
  // The largest angle has the smallest d and comes first: about 4.44 for 20 degrees, then 8.84
  // twice, for 10 degrees and for the copy.
  EXPECT_FLOAT_EQ(b.x[0], two_theta_to_d(20, 1.5406f));
  // The intensities are reversed too, and the point with the copied d keeps its own intensity of
  // 1.
  EXPECT_EQ(b.y, (std::vector<float>{3, 2, 1}));
  EXPECT_FLOAT_EQ(b.xmin, b.x[0]);
  EXPECT_FLOAT_EQ(b.xmax, b.x[2]);
  EXPECT_FLOAT_EQ(g.add[0].ReflXpos[0], two_theta_to_d(20, 1.5406f));
  // Region 1 (from 0) removed; the others converted with their limits exchanged.
  ASSERT_EQ(g.add[0].nexcl, 2);
  // A region of 5..8 degrees becomes about 11.04..17.66 in d: the upper angle gives the lower
  // limit. Without the exchange the minimum would lie above the maximum.
  EXPECT_FLOAT_EQ(g.add[0].excl_min[0], two_theta_to_d(8, 1.5406f));
  EXPECT_FLOAT_EQ(g.add[0].excl_max[0], two_theta_to_d(5, 1.5406f));
  EXPECT_FLOAT_EQ(g.add[0].excl_min[1], two_theta_to_d(15, 1.5406f));
}

TEST_F(xspace, a_last_angle_of_zero_has_no_point_after_it) {
  script s;
  open_window();
  // Every angle at or below 0: the last takes the formula (an infinite d),
  // the others copy it.
  profile(1, 3, -10, 5, "2theta", 1.5406f);
  // The angles are -10, -5 and 0. A point at or below zero takes the value of the one after it;
  // the last has none, divides by sin 0 and gets infinity, which then passes down to the other
  // two.
  convert_prof_from2thetatodspace(g.bas[0], g.add[0]);
  for (int k = 0; k < 3; ++k) EXPECT_TRUE(std::isinf(g.bas[0].x[k])) << k;
}

TEST_F(xspace, d_to_q_and_s_and_between_them) {
  script s;
  open_window();
  profile(1, 4, 1, 1, "2theta", 1.5406f);
  g.bas[0].ycalc = {10, 20, 30, 40};
  // The calculated curve has to be reversed along with the observed one, or the two would no
  // longer belong to the same points.
  g.bas[0].has_ycalc = true;
  g.add[0].nexcl = 2;
  g.add[0].excl_min = {2, -3};
  g.add[0].excl_max = {3, -2};
  // d = 1..4 becomes Q = 2 pi / d: the largest d gives the first value, 2 pi / 4 = 1.5708, and d =
  // 1 gives the last, 6.2832. The region 2..3 becomes 2.0944..3.1416, with its limits exchanged.
  convert_prof_fromdspacetoqspace(g.bas[0], g.add[0]);
  // A reference, so the checks further down see the profile after each later conversion.
  const typebas& b = g.bas[0];
  EXPECT_NEAR(b.x[0], 1.5708f, 1e-4);
  EXPECT_NEAR(b.x[3], 6.2832f, 1e-4);
  EXPECT_EQ(b.y, (std::vector<float>{103, 102, 101, 100}));
  EXPECT_EQ(b.ycalc, (std::vector<float>{40, 30, 20, 10}));
  EXPECT_NEAR(g.add[0].excl_min[0], 2.0944f, 1e-4);
  EXPECT_NEAR(g.add[0].excl_max[0], 3.1416f, 1e-4);
  // Negative limits are converted without a message (none was scripted).
  EXPECT_EQ(g.add[0].nexcl, 2);
  EXPECT_NEAR(g.add[0].excl_min[1], -3.1416f, 1e-4);
  // Q -> s -> Q: the order of points stays, the values come back.
  const std::vector<float> q = b.x;
  convert_prof_fromqspacetosspace(g.bas[0], g.add[0]);
  // Here s is Q / 2 pi, which for the first point is 1 / 4. This is a plain scaling by a positive
  // factor, so neither the points nor the limits change places.
  EXPECT_NEAR(b.x[0], 0.25f, 1e-6);
  EXPECT_LT(b.x[0], b.x[3]);
  convert_prof_fromsspacetoqspace(g.bas[0], g.add[0]);
  for (int k = 0; k < 4; ++k) EXPECT_NEAR(b.x[k], q[k], 1e-6f * q[k]);
  // s -> d -> s.
  convert_prof_fromqspacetosspace(g.bas[0], g.add[0]);
  convert_prof_fromsspacetodspace(g.bas[0], g.add[0]);
  // Going to d reverses the order again: the largest s, which is 1, becomes the smallest d and
  // stands first.
  EXPECT_NEAR(b.x[0], 1, 1e-6);
  convert_prof_fromdspacetosspace(g.bas[0], g.add[0]);
  EXPECT_NEAR(b.x[3], 1, 1e-6);
  convert_prof_fromsspacetodspace(g.bas[0], g.add[0]);
  convert_prof_fromqspacetodspace(g.bas[0], g.add[0]);  // as if Q: 2 pi / d
  EXPECT_NEAR(b.x[3], 6.2832f, 1e-4);
}

TEST_F(xspace, tof_to_d_keeps_the_order_and_checks_regions) {
  script s;
  open_window();
  // Times 5000, 10000 and 15000. With these constants d grows with the time, so unlike for angles
  // neither the points nor the limits are exchanged.
  profile(1, 3, 5000, 5000, "TOF", 5000, 50);
  // The second region starts below zero and is dropped with a message. The first is kept and must
  // survive the way to d and back.
  g.add[0].nexcl = 2;
  g.add[0].excl_min = {6000, -1};
  g.add[0].excl_max = {7000, 100};
  s.answer(1, "The excluded region No.   2 of");
  convert_prof_fromtoftodspace(g.bas[0], g.add[0]);
  EXPECT_TRUE(s.done());
  EXPECT_NEAR(g.bas[0].x[1], 1.961524f, 1e-5);
  EXPECT_LT(g.bas[0].x[0], g.bas[0].x[2]);
  ASSERT_EQ(g.add[0].nexcl, 1);
  EXPECT_NEAR(g.add[0].excl_min[0], tof_to_d(6000, 5000, 50), 1e-6);
  convert_prof_fromdspacetotof(g.bas[0], g.add[0]);
  // The error allowed is 0.02 in 10000, the rounding of two conversions in single precision.
  EXPECT_NEAR(g.bas[0].x[1], 10000, 0.02);
  EXPECT_NEAR(g.add[0].excl_max[0], 7000, 0.02);
}

TEST_F(xspace, wavelength_and_dtt_checks) {
  script s;
  open_window();
  struct valid_case {
    float c1, c2;
    bool lambda_ok, dtt_ok;
  };
  // A wavelength has to be above zero, however small. The DTT check also accepts DTT1 = 0,
  // provided DTT2 is positive, as the square-root rule then applies; 0 with 0 or -5 fails, and so
  // does a negative DTT1.
  const valid_case cases[] = {{1.54f, 0, true, true}, {0, 0, false, false}, {0, 5, false, true},
                              {0, -5, false, false}, {-1, 5, false, false}, {1e-30f, 0, true, true}};
  for (const valid_case& c : cases) {
    profile(1, 1, 1, 1, "TOF", c.c1, c.c2);
    int e = -1;
    std::string m;
    check_onelambda(g.bas[0], g.add[0], e, m);
    EXPECT_EQ(e, c.lambda_ok ? 0 : 1) << c.c1 << " " << c.c2;
    if (!c.lambda_ok) EXPECT_EQ(m, "lambda<=0 - Value incorrect for p1.dat\rOperation cancelled.");
    // Emptied so that the message of the first check cannot be taken for one of the second.
    m.clear();
    check_onedtt1dtt2(g.bas[0], g.add[0], e, m);
    EXPECT_EQ(e, c.dtt_ok ? 0 : 1) << c.c1 << " " << c.c2;
    if (!c.dtt_ok) EXPECT_EQ(m, "vtt1 < 0 - Value incorrect for p1.dat\rOperation cancelled.");
  }
}

TEST_F(xspace, the_grid_dialogs_of_all_profiles) {
  // The first profile is valid and the other two are not, so one typed cell is not enough to
  // repair them all.
  const float wl[3] = {1.54f, 0, 0};
  {
    // All valid: no dialog.
    script s;
    open_window();
    for (int i = 1; i <= 3; ++i) profile(i, 1, 1, 1, "2theta", 1.54f, 1.5f);
    g.number_of_profiles = 3;
    int e = -1;
    std::string m;
    check_alllambda(e, m);
    EXPECT_EQ(e, 0);
    // No script steps are queued in this block, so valid constants have to pass without a dialog.
    EXPECT_FALSE(gui::dialog_loaded(129));
  }
  {
    // One cell typed, OK: the third is still invalid.
    script s;
    open_window();
    for (int i = 1; i <= 3; ++i) profile(i, 1, 1, 1, "2theta", wl[i - 1], 1.5f);
    g.number_of_profiles = 3;
    // The cell numbers are column, then row: column 1 of row 3 holds the third file name, and the
    // value typed below goes into column 2 of row 2.
    s.then([] {
       EXPECT_EQ(gui::get_cell_text(129, 1305, 1, 3), "p3.dat");
       EXPECT_EQ(gui::grid_row_count(129, 1305), 3);
     })
        .cell(129, 1305, 2, 2, "1.2")
        .button(129, 1);
    int e = -1;
    std::string m;
    check_alllambda(e, m);
    // OK stores the grid first and checks afterwards. The second profile keeps its new 1.2
    // although the call fails, and the message lists just the file that is still invalid.
    EXPECT_EQ(e, 1);
    EXPECT_EQ(m, "Invalid value of wavelength found in:\rp3.dat\r");
    EXPECT_FLOAT_EQ(g.bas[1].conv_coef[0], 1.2f);
  }
  {
    // Set all, then OK: every lambda1 1.2, lambda2 kept.
    script s;
    open_window();
    for (int i = 1; i <= 3; ++i) profile(i, 1, 1, 1, "2theta", wl[i - 1], 1.5f);
    g.number_of_profiles = 3;
    // Button 1328 copies the typed value into every row, and OK then stores the grid. The valid
    // 1.54 of the first profile is overwritten as well.
    s.type(129, 1327, "1.2").button(129, 1328).button(129, 1);
    int e = -1;
    std::string m;
    check_alllambda(e, m);
    EXPECT_EQ(e, 0) << m;
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(g.bas[i].conv_coef[0], 1.2f);
      EXPECT_FLOAT_EQ(g.bas[i].conv_coef[1], 1.5f);
    }
  }
  {
    // Cancel: nothing changes.
    script s;
    open_window();
    for (int i = 1; i <= 3; ++i) profile(i, 1, 1, 1, "TOF", -1, 0);
    g.number_of_profiles = 3;
    // The grid is filled by the Set all button and then left with button 2. The profiles must
    // still have -1, so the filling works on the grid and not on the profiles.
    s.type(135, 1306, "5000").type(135, 1307, "3").button(135, 1328).button(135, 2);
    int e = -1;
    std::string m;
    check_alldtt1dtt2(e, m);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(m, "Conversion of xspace cancelled");
    EXPECT_FLOAT_EQ(g.bas[0].conv_coef[0], -1);
  }
  {
    // DTT Set all writes both columns.
    script s;
    open_window();
    for (int i = 1; i <= 2; ++i) profile(i, 1, 1, 1, "TOF", -1, 0);
    g.number_of_profiles = 2;
    s.type(135, 1306, "5000").type(135, 1307, "3").button(135, 1328).button(135, 1);
    int cancelled = -1;
    // Here the caller gets back a flag for cancelling instead of an error with a message.
    change_alldtt1dtt2(cancelled);
    EXPECT_EQ(cancelled, 0);
    EXPECT_FLOAT_EQ(g.bas[1].conv_coef[0], 5000);
    EXPECT_FLOAT_EQ(g.bas[1].conv_coef[1], 3);
  }
}

TEST_F(xspace, the_menu_commands_through_the_loop) {
  script s;
  open_window();
  init_val();
  set_mode_none();
  profile(1, 3, 20, 20, "2theta", 1.5406f);
  g.number_of_profiles = 1;
  g.current_xspace = "2theta";
  // Sets menu marks and titles to match the space assigned above, as the commands that follow
  // start from there.
  set_xspace("2theta");
  // The steps run in this order inside message_loop(). The second 40017 is refused because d is
  // already current. The mixed flag is raised for one command to get its refusal and lowered
  // again, so that the way from d to s stays open.
  s.command(40017)
      .then([] {
        EXPECT_EQ(g.current_xspace.trimmed(), "d-space");
        EXPECT_TRUE(gui::command(40017).checked);
        // The last point in d is the one that had the smallest angle, 20 degrees.
        EXPECT_NEAR(g.bas[0].x[2], two_theta_to_d(20, 1.5406f), 1e-5);
      })
      .command(40017)
      .answer(1, "Same xspace...")
      .then([] { g.mixed_scat_var = 1; })
      .command(40042)
      .answer(1, "Profiles with diferent scat_var were loaded.")
      .then([] { g.mixed_scat_var = 0; })
      .command(40081)
      .then([] { EXPECT_EQ(g.current_xspace.trimmed(), "s-space"); })
      .command(40005)
      .answer(1, "Are you sure?");
  // The loop ends through the last command, whose question is answered by the final step; without
  // it the call would not come back.
  EXPECT_EQ(message_loop(), 0);
  EXPECT_TRUE(s.done());
}

}  // namespace
