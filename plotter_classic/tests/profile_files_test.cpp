// The profile-file dispatcher and the .prf readers on small files written
// here record by record in the refinement program's layouts, the reflection
// list text file, and the live reload of a changed .prf.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace vx = vexmira;
namespace rd = vexmira::readers;
using vexmira::vexmira_params;
using vexmira_test::put;

namespace {

using vexmira_test::fmt;

// Records of layouts 3 and -3 (a TAB between the values, as the refinement
// program writes them).
std::string header7(int nphase, int npts, float l1, float l2, float g1, float g8, float g9) {
  // The fields are told apart by count, seven here and eight with header8. The widths of NPHASE
  // and NPTS leave no blank between them once NPTS fills its seven columns, so keep the counts
  // short.
  return fmt("%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f\n", nphase, npts, l1, l2, g1, g8, g9);
}
// The eighth field names the kind of data directly: 1 is time of flight, 2 energy, 0 2theta. When
// it is present, g8 no longer decides.
std::string header8(int nphase, int npts, float l1, float l2, float g1, float g8, float g9, int code) {
  return fmt("%3d%7d%12.5f%12.5f%12.5f%12.5f%12.5f%5d\n", nphase, npts, l1, l2, g1, g8, g9, code);
}
// The counts are written without decimals, so give whole numbers or the value read back will
// differ from the one passed in. The difference column holds yo - yc and the background is a
// constant 10.
std::string point3(float x, float yo, float yc) {
  return fmt("%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\n", x, yo, yc, yo - yc, 10.0f);
}
// The 37 blanks stand where a point record has its count columns, so only the position and the
// reflection's own fields are filled. The level is written with one decimal, and a finer step
// between two levels is lost in the file. The wave field, 1 or 2, picks the first or second
// wavelength of the header.
std::string reflection3(float pos, float level, int h, int k, int l, int kvec, int wave) {
  return fmt("%12.4f%37s%8.1f\t(%3d%3d%3d)\t%3d%3d\n", pos, "", level, h, k, l, kvec, wave);
}
// One record holds a point and a reflection that have nothing to do with each other: x is the
// point's position, pos the reflection's. There is no wave field at the end, unlike reflection3.
std::string point_reflection(float x, float yo, float yc, float pos, float level, int h, int k, int l, int kvec) {
  return fmt("%12.4f\t%8.0f\t%8.0f\t%8.0f\t%8.0f\t%12.4f\t%8.1f\t(%3d%3d%3d)\t%3d\n", x, yo, yc, yo - yc, 10.0f, pos,
             level, h, k, l, kvec);
}
// The column header of n characters (its length tells the layout).
std::string column_header(std::size_t n) {
  // This text is 45 characters long, counting each TAB as one, so n must be at least 46 or the
  // resize would cut into the names.
  std::string h = " 2Theta\tYobs\tYcalc\tYobs-Ycal\tBackg\tPosr\t(hkl)";
  h.resize(n - 1, ' ');
  // The K is character n and the three blanks after it are not counted: n = 46 adds no padding, n
  // = 52 adds six blanks before the K.
  return h + "K   \n";
}
// A length of 46 is read as layout 3 and 52 as layout -3. Any change to the text or padding above
// changes which layout the tests get.
const std::string columns3 = column_header(46);
const std::string columns_3 = column_header(52);

// Two phases, five points, three reflections, one excluded region, a zero
// shift of 0.1 degree.
std::string layout3_file() {
  std::string s = "NaCl and Si\n" + header7(2, 5, 1.5406f, 1.5444f, 0.1f, 0.0f, 0.0f);
  // The record gives the reflections of each phase (2 and 1), then the propagation vectors of each
  // phase (0 and 0), then the number of excluded regions (1).
  s += "  2  1  0  0  1\n";
  // The region is written before the zero shift is taken off: 10.1 to 10.2 here is held as 10.0 to
  // 10.1 after the read.
  s += fmt("%14.5f%14.5f\n", 10.1f, 10.2f);
  s += columns3;
  // Pairs of observed and calculated counts. The second point falls in the excluded region, and
  // the first and last lie on the ends of the X window, so only 900/880 and 150/160 count for the
  // vertical range.
  const float ys[5][2] = {{100, 90}, {200, 210}, {900, 880}, {150, 160}, {120, 100}};
  for (int i = 0; i < 5; ++i) s += point3(10.1f + 0.1f * static_cast<float>(i), ys[i][0], ys[i][1]);
  // The tick level, 20 or 15, is what separates the phases. The first two reflections share a
  // level and differ in their wave field, so they cover the second wavelength as well.
  s += reflection3(10.3f, 20.0f, 1, 0, 0, 0, 1);
  s += reflection3(10.31f, 20.0f, 1, 0, 0, 0, 2);
  s += reflection3(10.4f, 15.0f, -1, 1, 12, 0, 1);
  return s;
}

// Each test starts from an empty store of 6 patterns by 50 points with no reflection records, and
// a script that answers the boxes and dialogs. A test queues its answers before the read and ends
// with s.done(), which proves that each expected box was shown.
class profile_files : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
  void SetUp() override {
    folder_fixture::SetUp();
    vexmira_test::small_store(6, 50, 1);
    auto& p = vexmira_params;
    // With no records at the start, a reader that finds reflections has to allocate H_ref itself,
    // so the tests cover that step too.
    p.Max_Refl = 0;
    p.H_ref.allocate(0);
    p.eps = 1.0e-6f;
    p.data_2theta = 1;
  }
  void TearDown() override {
    // The unit is closed before the base class ends the test, so that a read that stopped halfway
    // leaves no file open in the test folder.
    rd::close_unit(1);
    folder_fixture::TearDown();
  }
  // The dispatcher's read of a file written here.
  int read(const std::string& name, const std::string& content, int format = 101) {
    // The file is rewritten at each call, and the result is read_ok, 1 or 0. The pattern counts
    // are not reset here: a test that reads twice and counts patterns sets nb_patterns and
    // nb_patterns_shown to 0 itself. Formats used below are 101 for .prf, 102 Jana, 103 Rietan and
    // 104 Debvin.
    auto& p = vexmira_params;
    put(dir / name, content);
    p.data_file_name = (dir / name).string();
    p.data_file_format = format;
    rd::lecture_rietveld_file();
    return p.read_ok;
  }
  // Both indices start at 1: i is the point and n the pattern, with pattern 4 holding the
  // reflection positions in the four-pattern formats.
  static float x(int i, int n) { return vexmira_params.X(i, n); }
  static float y(int i, int n) { return vexmira_params.Y(i, n); }
  static int points(int n) { return vexmira_params.nombre_de_points(n); }
  static vx::reflection_entry& r(int j) { return vexmira_params.H_ref(j); }
};

TEST_F(profile_files, Layout3FillsTheFourPatternsAndTheReflections) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("nacl.prf", layout3_file()), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.prf_layout, 3);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.nb_patterns_shown, 4);
  const char* legends[4] = {"Yobs", "Ycalc", "Yobs-Ycalc", "Bragg_position"};
  for (int k = 1; k <= 4; ++k) {
    EXPECT_EQ(p.data_file_features(k).name.trimmed(), legends[k - 1]);
    EXPECT_EQ(p.data_file_features(k).format, 101);
    EXPECT_EQ(p.sigma(k), 0);
  }
  EXPECT_EQ(p.main_legend.trimmed(), "NaCl and Si");
  EXPECT_EQ(p.prf_file_name.trimmed(), "nacl.prf");
  EXPECT_EQ(p.x_legend.trimmed(), "2 Theta (deg.)");
  EXPECT_EQ(p.fmt_prf, 1);
  EXPECT_EQ(p.profile_plot, 1);
  EXPECT_EQ(p.data_file_mode, 0);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(points(n), 5);
  EXPECT_EQ(points(4), 3);
  // X less the zero shift, the same X for patterns 1 to 3.
  for (int i = 1; i <= 5; ++i) {
    // Point 1 is written at 10.1 and held at 10.0, point 5 at 10.5 and held at 10.4. The shift of
    // 0.1 comes from the fifth field of the header.
    const float expected = (10.1f + 0.1f * static_cast<float>(i - 1));
    EXPECT_NEAR(x(i, 1), expected - 0.1f, 1e-4) << i;
    EXPECT_EQ(x(i, 2), x(i, 1));
    EXPECT_EQ(x(i, 3), x(i, 1));
  }
  EXPECT_FLOAT_EQ(y(3, 1), 900);
  EXPECT_FLOAT_EQ(y(3, 2), 880);
  // The zero shift also applies to the reflections: 10.3 in the file becomes 10.2.
  EXPECT_NEAR(x(1, 4), 10.2f, 1e-4);
  EXPECT_NEAR(p.angle_min_zone_exclue(1), 10.0f, 1e-4);
  EXPECT_NEAR(p.angle_max_zone_exclue(1), 10.1f, 1e-4);
  EXPECT_EQ(p.nb_excluded_regions, 1);
  EXPECT_EQ(r(1).label.trimmed(), "(  1  0  0)");
  EXPECT_EQ(r(3).label.trimmed(), "( -1  1 12)");
  EXPECT_FLOAT_EQ(rd::ref::wavelength(r(1)), 1.5406f);
  EXPECT_FLOAT_EQ(rd::ref::wavelength(r(2)), 1.5444f);  // wave_id 2
  EXPECT_EQ(rd::ref::wave_id(r(2)), 2);
  // The highest tick level is phase 1.
  EXPECT_EQ(rd::ref::phase_number(r(1)), 1);
  // Reflections 1 and 2 share level 20 and so share phase 1, though their wavelengths differ;
  // level 15 is the next one down and gives phase 2.
  EXPECT_EQ(rd::ref::phase_number(r(2)), 1);
  EXPECT_EQ(rd::ref::phase_number(r(3)), 2);
  EXPECT_FLOAT_EQ(p.longueur_d_onde(1), 1.5406f);
  EXPECT_EQ(p.wavelength_known, 1);
  // The X window is the data's; the difference curve and the ticks below the
  // profile, from the points strictly inside the window and outside the
  // excluded region (10.0 .. 10.1: point 2 at 10.1 is excluded).
  EXPECT_NEAR(p.plot_x_min, 10.0f, 1e-4);
  EXPECT_NEAR(p.plot_x_max, 10.4f, 1e-4);
  // Points 3 and 4 are the ones left, with counts from 150 to 900, so the range is 750. Counting
  // point 1 would bring low down to 90.
  const float low = 150, high = 900, range = high - low;
  // In numbers: 150 - 1.375 * 750 * 0.2 = -56.25.
  const float zero = low - (0.1875f * 2 + 1.0f) * range * 0.2f;
  EXPECT_FLOAT_EQ(p.difference_zero, zero);
  // The reader moves the difference curve down by that zero, so pattern 3 is not the file's own
  // column: at point 3 it is 900 - 880 - 56.25 = -36.25.
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(y(i, 3), y(i, 1) - y(i, 2) + zero) << i;
  // The ticks of each phase lie 5 % of the range below those of the phase before: 150 - 37.5 =
  // 112.5 for phase 1 and 75 for phase 2. The levels written in the file serve to find the phase
  // and are not the heights drawn.
  EXPECT_FLOAT_EQ(y(1, 4), low - range * 1 * 0.05f);
  EXPECT_FLOAT_EQ(y(3, 4), low - range * 2 * 0.05f);
}

// The first two records carry a reflection and the last two only a point, so the reader has to
// stop taking reflections at the header's count of 2 while it goes on with the points.
TEST_F(profile_files, LayoutMinus3CarriesAReflectionBesideEachPoint) {
  std::string f = "title\n" + header7(1, 4, 1.5406f, 1.5406f, 0.0f, 0.0f, 0.0f) + "  2  0  0\n" + columns_3;
  f += point_reflection(20.0f, 10, 12, 21.0f, 5.0f, 1, 1, 1, 0);
  f += point_reflection(20.5f, 40, 38, 22.5f, 5.0f, 2, 0, 0, 0);
  f += point3(21.0f, 30, 30);
  f += point3(21.5f, 20, 25);
  ASSERT_EQ(read("minus3.prf", f), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(vexmira_params.prf_layout, -3);
  EXPECT_EQ(points(1), 4);
  EXPECT_EQ(points(4), 2);
  // The last point has no reflection beside it and is still read whole.
  EXPECT_FLOAT_EQ(x(4, 1), 21.5f);
  EXPECT_FLOAT_EQ(y(4, 2), 25);
  // The position of reflection 2 comes from the second half of its record, 22.5, not from the
  // point's X of 20.5.
  EXPECT_FLOAT_EQ(x(2, 4), 22.5f);
  EXPECT_EQ(r(2).label.trimmed(), "(  2  0  0)");
}

// The three integers are the expected kind flags; one of them is 1 in each case.
struct space_case {
  const char* what;
  std::string header;
  int two_theta, tof, energy;
  float first_x;
};

TEST_F(profile_files, TheHeaderDecidesTheKindOfData) {
  // The first two cases differ only in GLB8, which decides when there are seven fields. The third
  // has the low GLB8 of the first and is still time of flight, because its code comes first.
  const space_case cases[] = {
      {"seven fields, GLB8 10: 2theta", header7(1, 2, 1.54f, 1.54f, 0, 10.0f, 0), 1, 0, 0, 0},
      {"seven fields, GLB8 1000: time of flight", header7(1, 2, 1.54f, 1.54f, 0, 1000.0f, 0), 0, 1, 0, 0},
      {"eight fields, code 1: time of flight whatever GLB8", header8(1, 2, 0, 0, 5.0f, 10.0f, 0, 1), 0, 1, 0, 0},
      {"eight fields, code 2: energy", header8(1, 2, 0, 0, 5.0f, 0, 0, 2), 0, 0, 1, 0},
      {"eight fields, code 0: 2theta", header8(1, 2, 1.54f, 0, 0, 0, 0, 0), 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    // Without this the patterns of the case before would still be held when the next file is read.
    p.nb_patterns = p.nb_patterns_shown = 0;
    // The points are the same in each case, 1000 and 1010, so nothing but the header can tell the
    // kinds apart.
    std::string f = "t\n" + c.header + "  0  0  0\n" + columns3 + point3(1000.0f, 5, 5) + point3(1010.0f, 6, 6);
    ASSERT_EQ(read("kind.prf", f), 1);
    EXPECT_EQ(p.data_2theta, c.two_theta);
    EXPECT_EQ(p.data_in_tof, c.tof);
    EXPECT_EQ(p.data_in_energy, c.energy);
    if (c.tof == 1) {
      EXPECT_EQ(p.coefficient_ok, 1);
      // The conversion coefficient of a time-of-flight file is taken from GLB8 of its header, so
      // it is known without asking.
      EXPECT_FLOAT_EQ(p.p1(1), p.GLB8);
      EXPECT_EQ(p.x_legend.trimmed(), "t.o.f. (microsec.)");
    }
    if (c.energy == 1) {
      // GLB1 is 5 in this case: 1000 - 5 = 995.
      EXPECT_FLOAT_EQ(x(1, 1), 995.0f);  // less GLB1
      EXPECT_EQ(p.x_legend.trimmed(), "Energy (Kev)");
    }
  }
  EXPECT_TRUE(s.done());
}

// The per-phase counts fill one record for at most eight phases. A ninth goes to a second record,
// and the number of excluded regions follows the last phase.
TEST_F(profile_files, NinePhasesReadTheirCountsFromASecondRecord) {
  std::string f = "nine\n" + header7(9, 2, 1.54f, 1.54f, 0, 0, 0);
  f += "1 1 1 1 1 1 1 1  0 0 0 0 0 0 0 0\n";  // phases 1 to 8
  f += "1 0 0\n";                               // phase 9, its vectors, NEXCL
  f += columns3 + point3(10, 1, 1) + point3(11, 2, 2);
  // The levels fall from 99 to 91, one step a reflection, so the highest belongs to phase 1 and
  // the lowest to phase 9.
  for (int j = 1; j <= 9; ++j) f += reflection3(10.0f + 0.1f * static_cast<float>(j), 100.0f - static_cast<float>(j), j, 0, 0, 0, 1);
  ASSERT_EQ(read("nine.prf", f), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(vexmira_params.nb_phases, 9);
  EXPECT_EQ(points(4), 9);
  for (int j = 1; j <= 9; ++j) EXPECT_EQ(rd::ref::phase_number(r(j)), j) << j;
}

// Two vectors in the count record mean two text records before the column header. The reflection
// names its vector by number in its kvec field, here 2.
TEST_F(profile_files, PropagationVectorsAreLabelledInBrackets) {
  std::string f = "mag\n" + header7(1, 2, 1.54f, 1.54f, 0, 0, 0) + "  1  2  0\n";
  f += " k1 = (0.5 0 0)\n k2 = (0 0.5 0.5) and a long tail after it\n";
  f += columns3 + point3(10, 1, 1) + point3(11, 2, 2) + reflection3(10.5f, 1.0f, 1, 0, 0, 2, 1);
  ASSERT_EQ(read("mag.prf", f), 1);
  // The text between the brackets is 30 characters wide: the shorter vector is padded with blanks
  // up to it and the longer one is cut, losing the end of its tail.
  EXPECT_EQ(vexmira_params.vecteur_k(1, 1).trimmed(), "[ k1 = (0.5 0 0)               ]");
  EXPECT_EQ(vexmira_params.vecteur_k(1, 2).trimmed(), "[ k2 = (0 0.5 0.5) and a long t]");
  EXPECT_EQ(rd::ref::kvec_number(r(1)), 2);
}

// The reflection code of layout 1, written from its definition with 64-bit
// integers: phases 1 to 8 positive, 9 to 16 negative.
long long encode(int phase, int wave, int h, int k, int l) {
  // Each index is moved up by 128 to fit one byte, which limits it to -128 .. 127. For h, k, l =
  // 1, 1, 0 the body is 129 * 65536 + 129 * 256 + 128 = 8487296.
  const long long body = (h + 128) * 65536LL + (k + 128) * 256LL + (l + 128);
  // The phase and wave share the part above the three index bytes: phase 1 with wave 1 gives 9 *
  // 16777216, so the (1 1 0) reflection has the code 159482240.
  if (phase <= 8) return (8LL * phase + wave) * 16777216LL + body;
  // The sign is put on the whole code, body included, so a decoder must take the absolute value
  // before it splits off the indices.
  return -((8LL * (phase - 8) + wave) * 16777216LL + body);
}

TEST_F(profile_files, HklCodesDecodeOverPhasesWavesAndIndices) {
  // The values are the two ends of a byte's range, their neighbours and those around zero, where a
  // wrong borrow between the index bytes would show.
  const int indices[] = {-128, -127, -64, -1, 0, 1, 2, 63, 126, 127};
  int checked = 0;
  for (int phase = 1; phase <= 16; ++phase)
    for (int wave = 1; wave <= 2; ++wave)
      for (int h : indices)
        for (int k : indices)
          for (int l : indices) {
            const long long c = encode(phase, wave, h, k, l);
            if (c > INT32_MAX || c < INT32_MIN) continue;  // phase 8 with wave 2 and more does not fit 32 bits
            const rd::hkl_fields f = rd::decode_hkl_code(static_cast<int>(c));
            ASSERT_EQ(f.h, h);
            ASSERT_EQ(f.k, k);
            ASSERT_EQ(f.l, l);
            ASSERT_EQ(f.wave, wave);
            ASSERT_EQ(f.phase, phase) << c;
            ++checked;
          }
  // The loops make 16 * 2 * 1000 = 32000 combinations. The count makes sure that the skip above
  // cannot quietly empty the test.
  EXPECT_GT(checked, 20000);
  // This code is written out by hand, so the decoder is also checked once without encode(): the
  // minus sign turns phase 1 into phase 9.
  const rd::hkl_fields f = rd::decode_hkl_code(-((8 * 1 + 1) * 16777216 + (2 + 128) * 65536 + (0 + 128) * 256 + (1 + 128)));
  EXPECT_EQ(f.phase, 9);
  EXPECT_EQ(f.wave, 1);
  EXPECT_EQ(f.h, 2);
  EXPECT_EQ(f.l, 1);
}

std::string layout1_file(int nvk) {
  std::string f = "layout one\n3111 the program's version\n";
  // The maximum comes before the minimum, then the step: 10.4, 10.0 and 0.1. This layout stores no
  // X for its points, so these must agree with the five points announced in the next record.
  f += fmt("%8.3f%8.3f%8.6f%8d%8d\n", 10.4f, 10.0f, 0.1f, 0, 0);
  f += fmt("%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 1, 5, 1.5406f, 1.5444f, 0.0f, 0.0f, 0.0f);
  // The number of reflections, then the number of propagation vectors. The second one decides
  // whether the two records at the end are there.
  f += fmt("%5d%5d\n", 2, nvk);
  // All observed counts come first and all calculated ones after them, each as a block, instead of
  // in pairs as in layout 3.
  f += fmt("%7.0f %7.0f %7.0f %7.0f %7.0f \n", 10.f, 20.f, 30.f, 40.f, 50.f);
  f += fmt("%7.0f %7.0f %7.0f %7.0f %7.0f \n", 11.f, 19.f, 33.f, 38.f, 49.f);
  // The codes of both reflections, then their positions in the same order in the next record. The
  // second has wave 2 and a negative index, (-3 0 4).
  f += fmt("%10lld%10lld\n", encode(1, 1, 1, 1, 0), encode(1, 2, -3, 0, 4));
  f += fmt("%8.3f%8.3f\n", 10.15f, 10.35f);
  f += fmt("%8d\n", 1);
  f += fmt("%8.2f%8.2f\n", 10.0f, 10.05f);
  if (nvk > 0) {
    // The vector's text, then one vector number for each reflection: the first belongs to vector
    // 1, the second to none (0).
    f += " k = (1/2 0 0)\n";
    f += fmt("%3d%3d\n", 1, 0);
  }
  return f;
}

TEST_F(profile_files, Layout1ReadsItsBlocksAndDecodesTheReflections) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("one.prf", layout1_file(1)), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.prf_layout, 1);
  EXPECT_EQ(points(1), 5);
  EXPECT_EQ(points(4), 2);
  for (int i = 1; i <= 5; ++i) {
    // X is rebuilt from the minimum and the step, point 5 being 10.0 + 4 * 0.1 = 10.4.
    EXPECT_NEAR(x(i, 1), 10.0f + 0.1f * static_cast<float>(i - 1), 1e-5) << i;
    EXPECT_FLOAT_EQ(y(i, 1), 10.0f * static_cast<float>(i));
  }
  EXPECT_FLOAT_EQ(y(3, 2), 33);
  EXPECT_FLOAT_EQ(x(2, 4), 10.35f);
  EXPECT_EQ(r(1).label.trimmed(), "(  1  1  0)");
  EXPECT_EQ(r(2).label.trimmed(), "( -3  0  4)");
  EXPECT_FLOAT_EQ(rd::ref::wavelength(r(2)), 1.5444f);
  // A reflection without a vector keeps the number 0, which is a valid answer and no failure.
  EXPECT_EQ(rd::ref::kvec_number(r(1)), 1);
  EXPECT_EQ(rd::ref::kvec_number(r(2)), 0);
  EXPECT_EQ(p.vecteur_k(1, 1).trimmed().substr(0, 16), "[ k = (1/2 0 0) ");
  EXPECT_EQ(p.nb_excluded_regions, 1);
  EXPECT_EQ(p.data_2theta, 1);
  // With no vectors the file ends after the excluded region, and the reader must not look for more
  // records.
  ASSERT_EQ(read("one_novk.prf", layout1_file(0)), 1);
}

// The same file is read three times with three answers to the dialog. The plot type decides how
// many patterns there are and what X is.
TEST_F(profile_files, SingleCrystalFilesAskThePlotType) {
  auto& p = vexmira_params;
  const int d = kit::rw::first_dialog_id;
  std::string f = "crystal\n Sinthet/lamb  F2obs  F2calc\n";
  // The records are deliberately out of order in X (0.3, 0.1, 0.2), and only this one has text
  // after its indices.
  f += fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d%s\n", 0.3f, 120.f, 118.f, 1.f, 1.f, 1, 0, 0, "  strong");
  f += fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.1f, 50.f, 52.f, 1.f, 1.f, 0, 0, 2);
  f += fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.2f, 70.f, 69.f, 1.f, 1.f, 1, 1, 0);
  // Intensity against sin(theta)/lambda, sorted by X.
  s.radio(d, 1002).check(d, 1004, true).button(d, 1);
  ASSERT_EQ(read("xtal.prf", f), 1);
  EXPECT_EQ(p.single_crystal_prf, 1);
  EXPECT_EQ(p.plot_i_sinthl, 1);
  EXPECT_EQ(p.nb_patterns, 3);
  EXPECT_EQ(p.x_space, 4);
  EXPECT_EQ(p.data_file_features(1).name.trimmed(), "F2obs");
  EXPECT_EQ(points(1), 3);
  // Sorting must move a whole record: the one at 0.3, first in the file, ends as point 3 with its
  // F2calc of 118 and its label.
  EXPECT_FLOAT_EQ(x(1, 1), 0.1f);
  EXPECT_FLOAT_EQ(x(3, 1), 0.3f);
  EXPECT_FLOAT_EQ(y(3, 2), 118.f);
  // The text after the indices joins the label with its leading blanks dropped.
  EXPECT_EQ(r(3).label.trimmed(), "(  1  0  0)strong");
  EXPECT_EQ(r(1).label.trimmed(), "(  0  0  2)");
  // F2calc against F2obs: one pattern, x_space -1.
  p.nb_patterns = p.nb_patterns_shown = 0;
  // The first read left this at 1. It is cleared before each read that is meant to show the dialog
  // again.
  p.single_crystal_prf = 0;
  // Only the button is pressed, so the dialog's own choice counts, and nothing is sorted: point 1
  // stays the file's first record, 120 against 118, where a sort by X would put 50 first.
  s.button(d, 1);
  ASSERT_EQ(read("xtal.prf", f), 1);
  EXPECT_EQ(p.nb_patterns, 1);
  EXPECT_EQ(p.x_space, -1);
  EXPECT_FLOAT_EQ(x(1, 1), 120.f);
  EXPECT_FLOAT_EQ(y(1, 1), 118.f);
  EXPECT_EQ(p.x_legend.trimmed(), "F2obs");
  // Cancel: an empty store, no box.
  p.single_crystal_prf = 0;
  s.button(d, 2);
  EXPECT_EQ(read("xtal.prf", f), 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_EQ(p.single_crystal_prf, 0);
  EXPECT_TRUE(s.done());
}

// The blocks are one profile, two phases of 3 and 4 ticks and one excluded region. The last
// record, starting with X, ends the file; without it the read is refused.
std::string igor_file(bool with_end) {
  std::string f = "IGOR\n";
  f += "WAVES     TwoTheta,       Iobs,   Icalc,  Diff\nBEGIN\n";
  f += "10.0 100 90 10\n10.1 200 210 -10\n10.2 150 150 0\nEND\n";
  f += "WAVES     Phase1\nBEGIN\n10.05 0\n10.1 0\n10.15 0\nEND\n";
  f += "WAVES     Phase2\nBEGIN\n10.02 0\n10.04 0\n10.06 0\n10.08 0\nEND\n";
  f += "WAVES Excrg1\nBEGIN\n10.2 0\n10.1 0\n";
  if (with_end) f += "X SetScale d 0,0, \"\", TwoTheta\n";
  return f;
}

TEST_F(profile_files, IgorFilesReadTheirBlocks) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("igor.prf", igor_file(true)), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(points(1), 3);
  EXPECT_EQ(points(4), 7);
  EXPECT_EQ(p.nb_phases, 2);
  // Phase 1 has three ticks, so reflection 4 is the first of phase 2. The format gives no indices,
  // hence the question marks.
  EXPECT_EQ(rd::ref::phase_number(r(4)), 2);
  EXPECT_EQ(r(4).label.trimmed(), "(  ?  ?  ?)");
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(1), 10.1f);  // given maximum first
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 10.2f);
  EXPECT_FLOAT_EQ(y(2, 2), 210);
  // A block without BEGIN: the box, and reading goes on.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "! Erroneous format!");
  // substr(5) drops the first record "IGOR" of the good file, so it appears once, with the bad
  // block right after it. The tick of that block is not kept: the count below is still 7.
  ASSERT_EQ(read("igor2.prf", "IGOR\nWAVES     Phase1\n10.0 0\nEND\n" + igor_file(true).substr(5)), 1);
  EXPECT_EQ(points(4), 7);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, IgorFilesWarnOncePastMaxPoints) {
  // The store now holds 2 points, fewer than the profile (3) and both tick blocks (3 and 4). All
  // three overflow, yet one box is scripted for the whole read.
  vexmira_test::small_store(6, 2, 1);
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("igor.prf", igor_file(true)), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(points(1), 2);
}

// One bad file and the boxes it must raise. The usual order is the precise reason, the layout
// being read, then the dispatcher's own message; some refusals have no precise reason or no
// layout.
struct refusal {
  const char* what;
  std::string content;
  std::vector<std::string> boxes;  // in order, each a part of the box's title or text
};

TEST_F(profile_files, BadFilesAreRefusedNamingTheirLine) {
  // The column header and two good points, so that in most cases the header is the one thing wrong
  // with the file.
  const std::string tail = columns3 + point3(10, 1, 1) + point3(11, 2, 2);
  const std::string form = "PRF file (IPL2=+/- 3)";
  const std::string problem = "Problem reading the data file: erroneous format ?";
  const refusal cases[] = {
      {"seventeen phases", "t\n" + header7(17, 2, 1, 1, 0, 0, 0) + tail, {"NPHASE = 17 is more than 16 (line 2)", form, problem}},
      {"65 propagation vectors", "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  0 65  0\n" + tail,
       {"NVK = 65 is more than 64 (line 3)", form, problem}},
      {"101 excluded regions", "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  0  0 101\n" + tail,
       {"NEXCL = 101 is more than 100 (line 3)", form, problem}},
      {"a point record missing", "t\n" + header7(1, 3, 1, 1, 0, 0, 0) + "  0  0  0\n" + tail,
       {"Error reading a point record (end of file)", form, problem}},
      {"a point record that does not read", "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  0  0  0\n" + columns3 +
                                                point3(10, 1, 1) + "     11.0000\tabc\n",
       {"Line 6 of the file", form, problem}},
      {"reflections missing", "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  2  0  0\n" + tail + reflection3(10.5f, 1, 1, 0, 0, 0, 1),
       {"Error reading a reflection record (end of file)", form, problem}},
      {"layout -3 with more reflections than points",
       "t\n" + header7(1, 1, 1, 1, 0, 0, 0) + "  2  0  0\n" + columns_3 + point_reflection(10, 1, 1, 10, 1, 1, 0, 0, 0),
       {"2 reflections for 1 points", form, problem}},
      {"a column header of another length", "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  0  0  0\n header\n" +
                                                point3(10, 1, 1) + point3(11, 2, 2),
       {form, problem}},
      {"a header of six fields", "t\n  1  2  1.0  1.0  0.0  0.0\n", {form, problem}},
      {"an Igor file without its X record", igor_file(false), {"ends before its \"X\" record", problem}},
      {"a layout-1 file cut in its blocks", layout1_file(0).substr(0, 150), {"Error reading", "PRF file (IPL2 = 1)", problem}},
      {"an empty file", "", {"Error reading first line !", problem}},
      {"a negative number of points", "t\n" + header7(1, -5, 1, 1, 0, 0, 0) + tail,
       {"NPTS = -5 is negative (line 2)", form, problem}},
      // (in layouts 3 and -3 seven digits of NPTS join the NPHASE field: six fields)
      {"three million points in layout 1",
       "t\n3111\n" + fmt("%8.3f%8.3f%8.6f%8d%8d\n", 11.f, 10.f, 0.1f, 0, 0) +
           fmt("%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 1, 3000000, 1.5406f, 1.5444f, 0.f, 0.f, 0.f),
       {"NPTS = 3000000 is more than 2000000 (line 4)", "PRF file (IPL2 = 1)", problem}},
      {"a layout-1 file of seventeen phases",
       "t\n3111\n" + fmt("%8.3f%8.3f%8.6f%8d%8d\n", 11.f, 10.f, 0.1f, 0, 0) +
           fmt("%3d%7d%10.5f%10.5f%10.5f%10.5f%10.5f\n", 17, 5, 1.5406f, 1.5444f, 0.f, 0.f, 0.f),
       {"NPHASE = 17 is more than 16 (line 4)", "PRF file (IPL2 = 1)", problem}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    // One pattern is held before each read. The checks below want the counts back at 1: a refused
    // file must not change what is counted as held.
    p.nb_patterns = p.nb_patterns_shown = 1;
    // The answers are queued in the order of the boxes, so a box that is missing or out of place
    // shows up in the test, the last ones through s.done().
    for (const auto& b : c.boxes) s.answer(1, b);
    EXPECT_EQ(read("bad.prf", c.content), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(p.nb_patterns, 1);
    EXPECT_EQ(p.nb_patterns_shown, 1);
    EXPECT_EQ(p.fmt_prf, 0);
  }
}

// The file has 80 points for a store of 50, so the read must grow the arrays, and the growth of X
// is made to fail.
TEST_F(profile_files, AFailedGrowthKeepsTheArraysHeld) {
  auto& p = vexmira_params;
  std::string f = "t\n" + header7(1, 80, 1, 1, 0, 0, 0) + "  0  0  0\n" + columns3;
  for (int i = 0; i < 80; ++i) f += point3(10.0f + static_cast<float>(i), 1, 1);
  vx::fail_allocation_of("X");
  // The 42 is a mark: finding it after the failed read proves that the old array was kept with its
  // contents, not freed before the new one was obtained.
  p.X(1, 1) = 42;
  s.answer(1, " ! Error allocating X and Y arrays ! ").answer(1, "PRF file").answer(1, "Problem reading");
  EXPECT_EQ(read("big.prf", f), 0);
  EXPECT_EQ(p.X.rows(), 50);
  EXPECT_EQ(p.Max_Points, 50);
  EXPECT_FLOAT_EQ(p.X(1, 1), 42);
  vx::fail_allocation_of("");
  ASSERT_EQ(read("big.prf", f), 1);
  // Max_Points and the arrays with one row a point grow together. If one stayed at 50, code that
  // trusts Max_Points would index past its end.
  EXPECT_EQ(p.Max_Points, 80);
  EXPECT_EQ(p.tmp_x.size(), 80);
  EXPECT_EQ(p.sigY.rows(), 80);
  EXPECT_FLOAT_EQ(x(80, 1), 89);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, MoreReflectionsThanPointsGrowTheColumns) {
  auto& p = vexmira_params;
  // Here the reflections, 60, pass the 50 rows of the store while the points, 2, do not. The size
  // needed is the larger of the two counts.
  std::string f = "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + " 60  0  0\n" + columns3 + point3(10, 1, 1) + point3(11, 2, 2);
  for (int j = 1; j <= 60; ++j) f += reflection3(10.0f + 0.01f * static_cast<float>(j), 1, j, 0, 0, 0, 1);
  ASSERT_EQ(read("many.prf", f), 1);
  EXPECT_GE(p.X.rows(), 60);
  EXPECT_EQ(points(4), 60);
  EXPECT_NEAR(x(60, 4), 10.6f, 1e-4);
  EXPECT_EQ(r(60).label.trimmed(), "( 60  0  0)");
  EXPECT_FLOAT_EQ(x(2, 1), 11);  // the points, in column 1, untouched by the reflections
  EXPECT_TRUE(s.done());
}

// The levels and the phases run side by side, one entry a reflection.
struct level_case {
  const char* what;
  std::vector<float> levels;    // tick level of each reflection
  std::vector<int> phases;      // the phase each gets
};

TEST_F(profile_files, PhasesComeFromTheNearestTickLevel) {
  const level_case cases[] = {
      // the nearest level is unambiguous when the levels lie over 0.2 apart
      {"levels far apart", {5.0f, 3.0f, 5.0f, 1.0f}, {1, 2, 1, 3}},
      {"levels 0.3 apart", {1.0f, 0.7f, 0.4f}, {1, 2, 3}},
      // 0.05 apart: each reflection takes its own level's phase
      {"levels 0.05 apart", {1.0f, 0.95f, 1.0f, 0.95f}, {1, 2, 1, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    p.nb_patterns = p.nb_patterns_shown = 0;
    const int m = static_cast<int>(c.levels.size());
    int nphase = 0;
    // The number of phases for the header is the highest phase expected by the case.
    for (int ph : c.phases) nphase = std::max(nphase, ph);
    std::string f = "t\n" + header7(nphase, 2, 1, 1, 0, 0, 0);
    // All reflections are counted under phase 1 and the other phases get 0, so the counts cannot
    // give the right answer and the level has to. For the first case the record reads 4 0 0, then
    // three zeros for the vectors and one for the excluded regions.
    for (int i = 0; i < nphase; ++i) f += i == 0 ? fmt(" %d", m) : " 0";
    for (int i = 0; i < nphase; ++i) f += " 0";
    f += " 0\n" + columns3 + point3(10, 1, 1) + point3(11, 2, 2);
    // The positions and indices are all equal too, which leaves the level as the one difference
    // between the records.
    for (int j = 0; j < m; ++j) f += reflection3(10.5f, c.levels[static_cast<std::size_t>(j)], 1, 0, 0, 0, 1);
    ASSERT_EQ(read("levels.prf", f), 1);
    for (int j = 1; j <= m; ++j) EXPECT_EQ(rd::ref::phase_number(r(j)), c.phases[static_cast<std::size_t>(j - 1)]) << j;
  }
}

// A pattern of one point is otherwise refused, as the Jana test shows. For a .prf, a fourth
// pattern with a single reflection is accepted and no box appears.
TEST_F(profile_files, ASingleReflectionIsRefusedOnlyWhenNotAPrf) {
  auto& p = vexmira_params;
  std::string f = "t\n" + header7(1, 2, 1, 1, 0, 0, 0) + "  1  0  0\n" + columns3 + point3(10, 1, 1) + point3(11, 2, 2) +
                  reflection3(10.5f, 1, 1, 0, 0, 0, 1);
  ASSERT_EQ(read("one.prf", f), 1);
  EXPECT_EQ(points(4), 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, TheFolderListingFindsTheFileRead) {
  auto& p = vexmira_params;
  // The files are written out of order, with one of another extension, to check that the list is
  // sorted by name and holds only the .prf files.
  for (const char* n : {"b.prf", "a.prf", "c.prf", "notes.txt"}) put(dir / n, layout3_file());
  ASSERT_EQ(read("b.prf", layout3_file()), 1);
  EXPECT_EQ(p.nb_prf_files, 3);
  EXPECT_EQ(p.prf_files(1).trimmed(), "a.prf");
  EXPECT_EQ(p.prf_files(3).trimmed(), "c.prf");
  // The place in the list starts at 1: b.prf is second after a.prf.
  EXPECT_EQ(p.current_multi_pattern, 2);
  EXPECT_EQ(p.prf_file_list, 1);
  // A file not in the listing leaves the place 0.
  p.data_file_name = (dir / "elsewhere" / "z.prf").string();
  rd::dir_prf_files();
  EXPECT_EQ(p.current_multi_pattern, 0);
}

// With one file there is nowhere to go, so the list stays off. The previous and next commands
// depend on that flag and do nothing while it is 0.
TEST_F(profile_files, ALonePrfLeavesTheListAlone) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("only.prf", layout3_file()), 1);
  EXPECT_EQ(p.nb_prf_files, 1);
  EXPECT_EQ(p.prf_file_list, 0);
  EXPECT_EQ(p.current_multi_pattern, 0);
}

// Previous and next: along the folder's list, stopping at its ends; a file
// gone since the listing is named in a box and nothing is read.
TEST_F(profile_files, PreviousAndNextWalkTheFolderList) {
  auto& p = vexmira_params;
  put(dir / "a.prf", layout3_file());
  std::string other = layout3_file();
  // The first 11 characters are the title "NaCl and Si". A title of its own lets the test tell
  // c.prf from the two files with equal contents.
  other.replace(0, 11, "Other title");
  put(dir / "c.prf", other);
  ASSERT_EQ(read("b.prf", layout3_file()), 1);
  ASSERT_EQ(p.current_multi_pattern, 2);
  struct step {
    int command;
    int place;    // current_multi_pattern after the command
    const char* file;  // the file read, empty when nothing is read
  };
  // 2016 is next and 2015 previous. From place 2 the steps go to 3, stay there, go back to 2 and
  // 1, stay, and end at 2, which the removal check below starts from.
  const std::vector<step> steps = {{2016, 3, "c.prf"}, {2016, 3, ""}, {2015, 2, "b.prf"},
                                   {2015, 1, "a.prf"}, {2015, 1, ""}, {2016, 2, "b.prf"}};
  for (const auto& st : steps) {
    // Cleared so that a 1 left by the read before is not taken for a new read at the ends of the
    // list.
    p.read_ok = 0;
    vx::rw_control(st.command, 0, 0, 0);
    EXPECT_EQ(p.current_multi_pattern, st.place) << st.command << " to " << st.file;
    EXPECT_EQ(p.nb_prf_files, 3);
    EXPECT_EQ(p.prf_file_list, 1);
    if (*st.file == 0) {
      EXPECT_EQ(p.read_ok, 0) << st.command << " at an end of the list";
      continue;
    }
    EXPECT_EQ(p.read_ok, 1) << st.file;
    // After a command the name is the bare one from the list, not the full path that read() gave.
    EXPECT_EQ(p.data_file_name.trimmed(), st.file);
    // Each step replaces the plot; adding to it would give 8 patterns.
    EXPECT_EQ(p.nb_patterns, 4) << st.file;
    EXPECT_EQ(p.main_legend.trimmed(), std::string(st.file) == "c.prf" ? "Other title" : "NaCl and Si");
  }
  // c.prf removed since the listing: named, nothing read.
  std::filesystem::remove(dir / "c.prf");
  s.answer(1, " ! The c.prfdoesn't exist !");
  p.read_ok = 0;
  vx::rw_control(2016, 0, 0, 0);
  // The place moves on to 3 even though the file is gone, and the old plot is dropped: no patterns
  // are left.
  EXPECT_EQ(p.current_multi_pattern, 3);
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
  // Without a list the commands do nothing.
  p.prf_file_list = 0;
  vx::rw_control(2015, 0, 0, 0);
  EXPECT_EQ(p.current_multi_pattern, 3);
}

// Two reflections, then one point for each observed count from X = 10.0 in steps of 0.5, with a
// constant calculated count of 2. The 999 records end the reflection list and the points.
std::string jana_file(const std::vector<float>& observed) {
  std::string f = "  2  0\n";
  f += fmt("%4d%4d%4d%5.0f%4d%10.4f%10.4f%15.6E\n", 1, 0, 0, 1.f, 1, 10.5f, 0.f, 0.f);
  f += fmt("%4d%4d%4d%5.0f%4d%10.4f%10.4f%15.6E\n", 2, 1, -1, 1.f, 2, 11.5f, 0.f, 0.f);
  f += " 999\n";
  for (std::size_t i = 0; i < observed.size(); ++i)
    f += fmt("%10.4f%15.6E%15.6E\n", 10.0f + 0.5f * static_cast<float>(i), observed[i], 2.0f);
  return f + "  999.0000\n";
}

TEST_F(profile_files, Jana2000FilesGiveReflectionsAndRegionsFromZeroCounts) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("j.prf", jana_file({5, 6, 0, 0, 7, 8, 0}), 102), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.fmt_jana, 1);
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.data_file_features(4).name.trimmed(), "Bragg_position");
  EXPECT_EQ(points(1), 7);
  EXPECT_EQ(points(4), 2);
  EXPECT_EQ(r(2).label.trimmed(), "(  2  1 -1)");
  // The phase comes from the fifth field of the reflection record here, not from a tick level.
  EXPECT_EQ(rd::ref::phase_number(r(2)), 2);
  EXPECT_FLOAT_EQ(x(2, 4), 11.5f);
  EXPECT_FLOAT_EQ(y(2, 1), 6);
  EXPECT_FLOAT_EQ(y(2, 2), 2);
  // Two runs of zero counts: 11.0 .. 11.5, and 13.0 to the last point.
  ASSERT_EQ(p.nb_excluded_regions, 2);
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(1), 11.0f);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 11.5f);
  // The last run has one point and no non-zero count after it, so it is closed at the end of the
  // data with equal limits.
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(2), 13.0f);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(2), 13.0f);
  // An empty reflection list.
  p.nb_patterns = p.nb_patterns_shown = 0;
  ASSERT_EQ(read("j0.prf", "  1  0\n 999\n" + fmt("%10.4f%15.6E%15.6E\n", 10.f, 1.f, 1.f) +
                                fmt("%10.4f%15.6E%15.6E\n", 11.f, 1.f, 1.f) + "  999.0000\n", 102), 1);
  EXPECT_EQ(points(4), 0);
  // One reflection: the one-point check of the dispatcher refuses it.
  p.nb_patterns = p.nb_patterns_shown = 0;
  // The second reflection is cut out from its indices up to and including its end of line, so no
  // blank record is left in the list. Two points remain in the profile: the "NPTS = 1" of the box
  // is about the reflections.
  std::string one = jana_file({5, 6});
  const std::size_t second = one.find(fmt("%4d%4d%4d", 2, 1, -1));
  one.erase(second, one.find('\n', second) - second + 1);
  s.answer(1, "! Erroneous format: NPTS = 1 ! ").answer(1, "Problem reading the data file");
  EXPECT_EQ(read("j1.prf", one, 102), 0);
  EXPECT_TRUE(s.done());
  // More reflections than the column holds: one box for the read, the first ones kept.
  vexmira_test::small_store(6, 2, 1);
  std::string many = "  1  0\n";
  for (int j = 1; j <= 4; ++j) many += fmt("%4d%4d%4d%5.0f%4d%10.4f%10.4f%15.6E\n", j, 0, 0, 1.f, 1, 10.f + 0.1f * j, 0.f, 0.f);
  many += " 999\n" + fmt("%10.4f%15.6E%15.6E\n", 10.f, 1.f, 1.f) + fmt("%10.4f%15.6E%15.6E\n", 11.f, 1.f, 1.f) + "  999.0000\n";
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("j4.prf", many, 102), 1);
  EXPECT_EQ(points(4), 2);
  EXPECT_TRUE(s.done());
}

// The indices and the positions of the ticks are in separate blocks and are matched by order: the
// second, (1 1 0), belongs to 10.7.
std::string rietan_file() {
  std::string f = "WAVES/O twoth, yobs, ycal, delta, bg\nBEGIN\n";
  f += "10.0 5 4 1 0\nNaN NaN NaN NaN NaN\n10.5 7 7 0 0\n11.0 3 2 1 0\nEND\n";
  f += "WAVES/B/O h_1, k_1, l_1\nBEGIN\n  1   0   0\n  1   1   0\nEND\n";
  f += "WAVES/O xphase_1, yphase_1\nBEGIN\n10.2 0 0\n10.7 0 0\nEND\n";
  f += "WAVES Excrg1\nBEGIN\n10.9 0\n10.8 0\n";
  f += "X SetScale\n";
  return f;
}

TEST_F(profile_files, Rietan2000FilesReadTheirWaves) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("r.pat", rietan_file(), 103), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.fmt_rietan, 1);
  EXPECT_EQ(points(1), 3);  // the NaN line is no point
  EXPECT_FLOAT_EQ(x(3, 1), 11.0f);
  EXPECT_EQ(points(4), 2);
  EXPECT_EQ(r(2).label.trimmed(), "(  1  1  0)");
  EXPECT_EQ(p.nb_phases, 1);
  // The region is written maximum first, 10.9 then 10.8, and is put in order by the reader.
  EXPECT_FLOAT_EQ(p.angle_min_zone_exclue(1), 10.8f);
  EXPECT_FLOAT_EQ(p.angle_max_zone_exclue(1), 10.9f);
  // A line of no kind: a silent failure, then the dispatcher's box.
  p.nb_patterns = p.nb_patterns_shown = 0;
  s.answer(1, "Problem reading the data file");
  // A single box is scripted, the dispatcher's; the reader adds none of its own for this file.
  EXPECT_EQ(read("bad.pat", "something else\n", 103), 0);
  // More points than the store: one box for the read.
  vexmira_test::small_store(6, 2, 1);
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("r.pat", rietan_file(), 103), 1);
  EXPECT_EQ(points(1), 2);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, DebvinFilesDrawTheirFourthColumn) {
  auto& p = vexmira_params;
  // The values are taken four at a time whatever the line breaks, so the last point is completed
  // by the 3 that stands alone on its line.
  ASSERT_EQ(read("d.gra", "10 5 4 1\n10.5 7 7 2\n11 3 2\n 3\n", 104), 1);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.fmt_debvin, 1);
  EXPECT_EQ(p.nb_phases, 1);
  EXPECT_EQ(points(4), 3);
  EXPECT_EQ(p.data_file_features(4).name.trimmed(), "Background_points");
  EXPECT_FLOAT_EQ(y(3, 4), 3);  // four values may span lines; pattern 4 stays as read
  EXPECT_FLOAT_EQ(x(2, 4), 10.5f);
  // The fourth pattern is a background here, but code that walks pattern 4 looks up H_ref by the
  // same index, so the records must exist.
  EXPECT_GE(p.H_ref.size(), 3);  // a record for every point of pattern 4
  // Exactly Max_Points points: the box, every point kept.
  vexmira_test::small_store(6, 3, 1);
  s.answer(1, "Increase MaxPoints");
  ASSERT_EQ(read("d.gra", "10 5 4 1\n10.5 7 7 2\n11 3 2 3\n", 104), 1);
  EXPECT_EQ(points(1), 3);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, AFileThatDoesNotOpenIsNamed) {
  s.answer(1, "! ERROR OPENING THE ");
  auto& p = vexmira_params;
  // read() is not used because it would create the file first. One box is scripted: the general
  // "Problem reading" message does not follow.
  p.data_file_name = (dir / "none.prf").string();
  p.data_file_format = 101;
  rd::lecture_rietveld_file();
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(p.nb_patterns, 0);
  EXPECT_TRUE(s.done());
}

// The live reload of a mouse move: a changed file is read once its size and
// time hold at the next move; a failed read keeps the plot.
TEST_F(profile_files, ALiveReloadWaitsForAFinishedFile) {
  auto& p = vexmira_params;
  ASSERT_EQ(read("live.prf", layout3_file()), 1);
  EXPECT_FALSE(rd::reload_changed_profile());  // unchanged
  std::string changed = layout3_file();
  changed.replace(changed.find("NaCl"), 4, "KCl ");
  // "KCl " has as many characters as "NaCl", so without this extra end of line the size would not
  // change and the test would hang on the file time alone.
  changed += "\n";  // another size
  put(dir / "live.prf", changed);
  EXPECT_TRUE(rd::profile_file_changed());
  // The first call only notes the new size and time. A file still being written would differ again
  // at the next move and go on waiting.
  EXPECT_FALSE(rd::reload_changed_profile());   // first sight of the new version
  EXPECT_TRUE(rd::reload_changed_profile());    // the same at the next move: read
  EXPECT_EQ(p.main_legend.trimmed(), "KCl  and Si");
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_FALSE(rd::profile_file_changed());
  EXPECT_FALSE(rd::reload_changed_profile());
  // A version that does not read: the old plot stays, no second attempt.
  put(dir / "live.prf", "t\n");
  // This is again the first sight of a new version. The boxes are scripted only after it, since
  // nothing may be read yet.
  EXPECT_FALSE(rd::reload_changed_profile());
  s.answer(1, "Error reading second line !").answer(1, "Problem reading");
  EXPECT_FALSE(rd::reload_changed_profile());
  // The title, the pattern count and the 5 points are those of the last good read, so the failed
  // one did not touch the plot.
  EXPECT_EQ(p.main_legend.trimmed(), "KCl  and Si");
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(points(1), 5);
  // The failed version is remembered as tried. Another attempt would raise the two boxes again at
  // each mouse move, and no answers are left for them.
  EXPECT_FALSE(rd::reload_changed_profile());
  EXPECT_FALSE(rd::reload_changed_profile());
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, SingleCrystalReloadKeepsThePlotType) {
  auto& p = vexmira_params;
  const int d = kit::rw::first_dialog_id;
  std::string f = "crystal\n Sinthet/lamb\n";
  f += fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.1f, 50.f, 52.f, 1.f, 1.f, 0, 0, 2);
  f += fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.2f, 70.f, 69.f, 1.f, 1.f, 1, 1, 0);
  // This plot type numbers the reflections along X, which is why X of the third point is 3 at the
  // end.
  s.radio(d, 1003).button(d, 1);
  ASSERT_EQ(read("x.prf", f), 1);
  EXPECT_EQ(p.plot_flipping, 1);
  put(dir / "x.prf", f + fmt("%12.5f%12.2f%12.2f%12.2f%12.2f%4d%4d%4d\n", 0.3f, 7.f, 6.f, 1.f, 1.f, 1, 1, 1));
  EXPECT_FALSE(rd::reload_changed_profile());
  // No second dialog answer is queued. The reload must take the plot type from the first read, or
  // the move would stop at a dialog.
  EXPECT_TRUE(rd::reload_changed_profile());  // no dialog inside the move
  EXPECT_EQ(p.plot_flipping, 1);
  EXPECT_EQ(points(1), 3);
  EXPECT_FLOAT_EQ(x(3, 1), 3.0f);  // the reflection number
  EXPECT_TRUE(s.done());
}

// The reflection list text file.
struct list_case {
  const char* what;
  std::string content;
  std::vector<float> xs;
  std::vector<std::string> labels;
};

TEST_F(profile_files, ReflectionListsGiveTheirPositionsAndLabels) {
  const std::string long_label(70, 'L');
  // The cases fix the rules of the format: ! and # start comments, a blank line is skipped, a
  // label may be absent and is cut at 64 characters, and a list with no positions still reads as a
  // success with 0 points.
  const list_case cases[] = {
      {"two comments and three lines", "! list\n! of NaCl\n27.37 (1 1 1)\n31.70 (2 0 0)\n45.45 (2 2 0)\n",
       {27.37f, 31.70f, 45.45f}, {"(1 1 1)", "(2 0 0)", "(2 2 0)"}},
      {"blanks before the label", "  12.5      Si (111)   \n", {12.5f}, {"Si (111)"}},
      {"a label of 70 characters", "10 " + long_label + "\n", {10}, {long_label.substr(0, 64)}},
      {"a position alone", "33.3\n40 x\n", {33.3f, 40}, {"", "x"}},
      {"a tab before the label", "20.0\tquartz\n", {20}, {"quartz"}},
      {"a blank line between positions", "20 a\n\n21 b\n", {20, 21}, {"a", "b"}},
      {"comments only", "# nothing\n", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto& p = vexmira_params;
    // Set again for each case, so that the list always goes to column 4, the one after the 3
    // patterns held.
    p.nb_patterns = p.nb_patterns_shown = 3;
    // This reader keeps at most as many positions as there are records, so the records are made
    // beforehand; 10 is enough for each case.
    p.H_ref.allocate(10);
    put(dir / "list.txt", c.content);
    p.data_file_name = (dir / "list.txt").string();
    rd::read_reflections_file();
    ASSERT_EQ(p.read_ok, 1);
    EXPECT_EQ(p.reflection_list_column, 4);
    ASSERT_EQ(points(4), static_cast<int>(c.xs.size()));
    for (std::size_t i = 0; i < c.xs.size(); ++i) {
      EXPECT_FLOAT_EQ(x(static_cast<int>(i) + 1, 4), c.xs[i]);
      EXPECT_EQ(r(static_cast<int>(i) + 1).label.trimmed(), c.labels[i]);
    }
    EXPECT_EQ(p.reflection_text_file_read, 1);
    EXPECT_EQ(p.write_indices_reflexion, 1);
  }
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, AReflectionListNeverOverwritesAPattern) {
  auto& p = vexmira_params;
  // Three patterns held, one selected for display: the positions go after
  // the patterns, not into pattern 2.
  p.nb_patterns = 3;
  p.nb_patterns_shown = 1;
  // The 7 marks pattern 2 as in use. Choosing the column from the number shown (1 + 1 = 2) would
  // overwrite it.
  p.nombre_de_points(2) = 7;
  p.H_ref.allocate(10);
  put(dir / "list.txt", "10 a\n");
  p.data_file_name = (dir / "list.txt").string();
  rd::read_reflections_file();
  ASSERT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.reflection_list_column, 4);
  EXPECT_EQ(points(2), 7);
  // A full store: refused with a message.
  p.nb_patterns = 6;
  // All 6 columns of the fixture's store are now taken, so no column 7 exists for the list.
  s.answer(1, "No free pattern column");
  rd::read_reflections_file();
  EXPECT_EQ(p.read_ok, 0);
  // A line whose first item is no number: the error box with its line.
  p.nb_patterns = 3;
  put(dir / "list.txt", "10 a\nabc d\n");
  s.answer(1, "Line 2 of the file");
  rd::read_reflections_file();
  EXPECT_EQ(p.read_ok, 0);
  // More positions than records: the first ones, one box.
  p.H_ref.allocate(2);
  put(dir / "list.txt", "1\n2\n3\n4\n");
  s.answer(1, "the first ones are kept");
  rd::read_reflections_file();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(points(4), 2);
  EXPECT_TRUE(s.done());
}

TEST_F(profile_files, TheMenuCommandsReadAndDraw) {
  auto& p = vexmira_params;
  put(dir / "nacl.prf", layout3_file());
  put(dir / "list.txt", "10.25 (1 0 0)\n");
  // The profile format 101, the second of the dialog.
  s.radio(kit::rw::first_dialog_id, 1004).button(kit::rw::first_dialog_id, 1);
  s.pick_file((dir / "nacl.prf").string());
  vx::rw_control(103, 0, 0, 0);
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_EQ(p.nb_patterns, 4);
  s.pick_file((dir / "list.txt").string());
  vx::rw_control(800, 0, 0, 0);
  // The profile holds 4 patterns, so the list goes into column 5 and leaves the file's own
  // reflections in column 4.
  EXPECT_EQ(p.reflection_list_column, 5);
  EXPECT_FLOAT_EQ(x(1, 5), 10.25f);
  vx::rw_control(703, 0, 0, 0);
  // The reload reads the profile anew in place of the old one, so the count stays 4, and it sets
  // the flag that keeps the axis limits.
  EXPECT_EQ(p.nb_patterns, 4);
  EXPECT_EQ(p.reload_keep_limits, 1);
  EXPECT_TRUE(s.done());
  // Reads after a reload keep the X window.
  p.nb_patterns = p.nb_patterns_shown = 0;
  // The data start at 10.0, so finding 10.15 after the read shows that the window was kept and not
  // taken from the file again.
  p.plot_x_min = 10.15f;
  p.data_file_name = (dir / "nacl.prf").string();
  rd::lecture_rietveld_file();
  EXPECT_EQ(p.read_ok, 1);
  EXPECT_FLOAT_EQ(p.plot_x_min, 10.15f);
}

}  // namespace
