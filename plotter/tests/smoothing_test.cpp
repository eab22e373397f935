// The five-point filter and the Fourier low-pass filter, and their commands
// through dialog 140 (profile 1 in place or on a copy, every profile).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "plotter/orbst_graphics.h"
#include "plotter/orbst_math.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// A namespace-scope reference needs no capture, so the captureless script steps below can read and
// change the global state through it.
auto& g = orbst_param_global;

TEST(smoothing_filters, five_points) {
  struct row {
    const char* what;
    std::vector<float> in, out;
  };
  // The expected values come from the weights -3, 12, 17, 12, -3 divided by 35. A lone 35 gives 17
  // at its own place, and a parabola passes through unchanged. The two points at either end have
  // no full window and keep their values, so four points are left as they are. With two spikes
  // each gets 17 + 12 = 29; reusing the filtered 29 for the second would give 17 + 12 * 29 / 35,
  // about 26.9.
  const std::vector<row> rows = {
      {"a spike", {0, 0, 35, 0, 0}, {0, 0, 17, 0, 0}},
      {"a line", {1, 3, 5, 7, 9, 11, 13}, {1, 3, 5, 7, 9, 11, 13}},
      {"a parabola", {0, 1, 4, 9, 16, 25, 36}, {0, 1, 4, 9, 16, 25, 36}},
      {"four points", {0, 35, 0, 1}, {0, 35, 0, 1}},
      // Each point from the unfiltered values, not from those already filtered.
      {"two spikes", {0, 0, 35, 35, 0, 0}, {0, 0, 29, 29, 0, 0}},
  };
  for (const row& r : rows) {
    std::vector<float> y = r.in;
    smooth_convolution(y.data(), static_cast<int>(y.size()));
    // The tolerance covers float rounding only: near 36 neighbouring floats lie about 4e-6 apart.
    for (std::size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(y[k], r.out[k], 2e-5) << r.what << " " << k;
  }
}

TEST(smoothing_filters, fourier_keeps_the_ends_and_a_constant) {
  std::vector<float> y(100, 250.0f);
  y.front() = 7;
  y.back() = 9;
  const std::vector<float> before = y;
  smooft(y.data(), 100, 5);
  // The ends are compared exactly, since the filter must hand them back untouched and not merely
  // close to their old values.
  EXPECT_EQ(y.front(), 7.0f);
  EXPECT_EQ(y.back(), 9.0f);
  // The ends differ from the rest: the padded zeros and the two ends smear
  // into their neighbours; the middle stays the constant.
  for (int k = 30; k < 70; ++k) EXPECT_NEAR(y[k], 250, 2.0) << k;
  // 64 points are already a power of two, unlike the 100 above. Again only the middle is checked,
  // away from the smearing at the ends.
  std::vector<float> flat(64, 3.0f);
  smooft(flat.data(), 64, 1);
  for (int k = 16; k < 48; ++k) EXPECT_NEAR(flat[k], 3.0, 0.05) << k;
}

// The radix-2 transform as the stages are written, one walk of the array
// per factor: the transform walks each stage block by block instead, and must
// give the same bits (the same butterflies on the same values).
void fourier_by_factors(float* data, int nn, int isign) {
  float* d = data - 1;
  // n counts floats, two for each complex value: the real part sits at an odd index and the
  // imaginary part at the even one after it.
  const int n = 2 * nn;
  // Bit-reversal reordering: j follows i in reversed bit order. The test j > i exchanges each pair
  // once; without it the second visit would undo the first. For nn = 4, i runs 1, 3, 5, 7 and j
  // runs 1, 5, 3, 7, so the only exchange is at i = 3.
  for (int i = 1, j = 1; i < n; i += 2) {
    if (j > i) std::swap(d[j], d[i]), std::swap(d[j + 1], d[i + 1]);
    // Adds one to the reversed counter from its top bit, with the carry going down: set bits are
    // cleared until a clear one is found, and that one is then set.
    int m = nn;
    while (m >= 2 && j > m) j -= m, m >>= 1;
    j += m;
  }
  // mmax is the length in floats of each half being combined, so nn = 8 takes three stages (2, 4,
  // 8) and nn = 1 takes none.
  for (int mmax = 2; n > mmax; mmax *= 2) {
    const double theta = 6.28318530717959 / (isign * mmax), s = std::sin(0.5 * theta);
    // wpr is cos(theta) - 1 written as -2 sin²(theta / 2), which keeps its digits when theta is
    // small.
    const double wpr = -2.0 * s * s, wpi = std::sin(theta);
    double wr = 1.0, wi = 0.0;
    for (int m = 1; m < mmax; m += 2) {
      // The factor is carried forward in double and narrowed to float once, before its
      // butterflies. Narrowing at another point would change the last bits that the comparison
      // looks at.
      const float wrs = static_cast<float>(wr), wis = static_cast<float>(wi);
      for (int i = m; i <= n; i += 2 * mmax) {
        const int k = i + mmax;
        const float tr = wrs * d[k] - wis * d[k + 1], ti = wrs * d[k + 1] + wis * d[k];
        // The lower element must be written first, because it needs d[i] from before the sum is
        // added.
        d[k] = d[i] - tr, d[k + 1] = d[i + 1] - ti;
        d[i] += tr, d[i + 1] += ti;
      }
      // The old real part is kept, because the imaginary update needs it after wr has been
      // replaced.
      const double t = wr;
      wr = t * wpr - wi * wpi + wr;
      wi = wi * wpr + t * wpi + wi;
    }
  }
}

TEST(smoothing_filters, the_transform_has_the_bits_of_the_stages_walked_by_factor) {
  // A fixed start value makes the same inputs on every run; the 32-bit state simply wraps round.
  std::uint32_t state = 97;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    // The upper 24 bits fit a float exactly, so the division by 2 to the 24th loses nothing. The
    // values run from -1000 up to but not including 1000.
    return static_cast<float>(state >> 8) / 16777216.0f * 2000.0f - 1000.0f;
  };
  for (int nn : {1, 2, 4, 8, 32, 256, 4096, 1 << 15})
    for (int isign : {1, -1}) {
      std::vector<float> a(2 * static_cast<std::size_t>(nn));
      for (float& v : a) v = next();
      std::vector<float> b = a;
      fourier(a.data(), nn, isign);
      fourier_by_factors(b.data(), nn, isign);
      // The bytes are compared, not the numbers, so even 0 against -0 counts as a difference.
      EXPECT_EQ(0, std::memcmp(a.data(), b.data(), a.size() * sizeof(float))) << nn << " " << isign;
    }
}

class smoothing : public plotter_test {
 protected:
  void ready(int n) {
    open_window();
    init_val();
    set_mode_none();
    // Profile i has seven points with a single spike of 35 i at index 3, so one pass of the
    // five-point filter leaves 17 i there.
    for (int i = 1; i <= n; ++i)
      put_profile(i, 7, 10, 1, [i](int k) { return k == 3 ? 35.0 * i : 0.0; }, "p" + std::to_string(i) + ".dat");
    g.number_of_profiles = n;
    plot_remake();
  }
  // Profiles count from 1 and points from 0, as in put_profile.
  static float y(int i, int k) { return g.bas[i - 1].y[k]; }
};

TEST_F(smoothing, single_mode_makes_a_smoothed_copy) {
  // The script must exist before ready(), because the window can only be opened within a script's
  // scope.
  script s;
  ready(1);
  // With one profile the choice between single and all is disabled, the Fourier width is disabled
  // for the polynomial filter, and the copy box starts ticked.
  s.command(40090).then([] {
    EXPECT_EQ(gui::get_text(140, 1329), "Select order polynomial");
    EXPECT_EQ(gui::get_state(140, 1020), gui::field_state::disabled);
    EXPECT_EQ(gui::get_state(140, 1021), gui::field_state::disabled);
    EXPECT_EQ(gui::get_state(140, 1282), gui::field_state::disabled);
    EXPECT_TRUE(gui::get_check(140, 1330));
  });
  s.button(140, 1);
  s.then([] {
    ASSERT_EQ(g.number_of_profiles, 2);
    EXPECT_EQ(y(1, 3), 35.0f);   // the source stays
    EXPECT_NEAR(y(2, 3), 17, 1e-5);
    EXPECT_EQ(std::string(g.add[1].profile_type.trimmed()), "SMOO");
    EXPECT_EQ(std::string(g.add[1].file_name.trimmed()), "<smoothing>");
    EXPECT_EQ(std::string(g.bas[1].title.trimmed()), "Smoothing Fourier of p1.dat");
    EXPECT_EQ(std::string(g.plot_mode.trimmed()), "multi");
    EXPECT_FALSE(gui::dialog_loaded(140));
  });
  // In place, unticked; Cancel changes nothing.
  s.command(40090).check(140, 1330, false).button(140, 1);
  // No copy is added this time: the count stays at 2 and the spike of profile 1 itself drops from
  // 35 to 17.
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 2);
    EXPECT_NEAR(y(1, 3), 17, 1e-5);
  });
  s.command(40090).button(140, 2);
  // Another pass would turn 12, 17, 12 into (289 + 288) / 35, about 16.5, so an unchanged 17 shows
  // that Cancel filtered nothing.
  s.then([] { EXPECT_NEAR(y(1, 3), 17, 1e-5); });
  run_to_exit(s);
}

TEST_F(smoothing, all_profiles_in_place_and_refused_types) {
  script s;
  ready(4);
  g.add[1].profile_type = "PRF";
  g.add[2].profile_type = "SMOO";
  g.add[2].file_name = "s.dat";
  g.add[3].profile_type = "SUMM";   // the polynomial filter takes it, the Fourier one does not
  s.command(40090)
      .then([] { EXPECT_EQ(gui::get_state(140, 1020), gui::field_state::enabled); })
      .radio(140, 1021)
      .then([] { EXPECT_EQ(gui::get_state(140, 1330), gui::field_state::disabled); })
      .radio(140, 1020)
      .then([] { EXPECT_EQ(gui::get_state(140, 1330), gui::field_state::enabled); })
      .radio(140, 1021)
      .button(140, 1)
      .answer(1, "Profile p2.dat\ris of PRF type. It will be ignored");
  // The PRF profile keeps its 35 * 2 = 70, while profiles 3 and 4 become 17 * 3 = 51 and 17 * 4 =
  // 68.
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 4);
    EXPECT_NEAR(y(1, 3), 17, 1e-5);
    EXPECT_EQ(y(2, 3), 70.0f);
    EXPECT_NEAR(y(3, 3), 51, 1e-4);
    EXPECT_NEAR(y(4, 3), 68, 1e-4);
  });
  // Fourier takes DATA and SMOO only; the width must lie in 1..20.
  s.command(40020)
      .then([] {
        EXPECT_EQ(gui::get_text(140, 1329), "No. points for Fourier window");
        EXPECT_EQ(gui::get_integer(140, 1282).value_or(0), 5);
        EXPECT_EQ(gui::get_state(140, 1282), gui::field_state::enabled);
      })
      .radio(140, 1021)
      .button(140, 1)
      .answer(1, "Profile p2.dat\ris not of DATA type. It will be ignored")
      .answer(1, "Profile p4.dat\ris not of DATA type. It will be ignored");
  s.then([] {
    // Both refused profiles keep what the polynomial run left: 70 untouched and 68 filtered once.
    EXPECT_EQ(y(2, 3), 70.0f);
    EXPECT_NEAR(y(4, 3), 68, 1e-4);
    // The change is made inside a step so that it takes effect after the run over all profiles and
    // before the commands below.
    g.add[0].profile_type = "MONO";
  });
  s.command(40090).button(140, 1).answer(1, "Operation not permitted over this profile type");
  s.command(40020).button(140, 1).answer(1, "Operation not permitted over this profile type");
  // Profile 1 is still of MONO type here, yet the box names the parameter: the width is checked
  // ahead of the type.
  s.command(40020).type(140, 1282, "0").button(140, 1).answer(1, "Incorrect value of parameter ");
  s.command(40020).type(140, 1282, "21").button(140, 1).answer(1, "Incorrect value of parameter ");
  s.then([] { EXPECT_EQ(g.number_of_profiles, 4); });
  run_to_exit(s);
}

TEST_F(smoothing, a_full_store_takes_no_copy) {
  script s;
  ready(1);
  // Only the count is raised; the records past the first stay empty, since the limit is judged by
  // the count.
  g.number_of_profiles = MAX_PROFILES;
  s.command(40090).button(140, 1).answer(1, "The maximum number of profiles has been attained!");
  s.then([] { EXPECT_EQ(g.number_of_profiles, MAX_PROFILES); });
  run_to_exit(s);
}

}  // namespace
