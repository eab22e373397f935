// The profile file reader: the column layout in both arrangements, the block
// and single-crystal layouts, the corrections of X, the phase markers, the
// reflection codes and labels, every message, and files cut short.
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

#include "plotter/orbst_format_files.h"
#include "plotter/orbst_oper_profiles.h"
#include "prf_fixtures.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
using namespace prf_fixture;

// Blank lines inside the text are kept, but the newline at the end starts no further line:
// "a\n\nb\n" gives three lines.
std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> l;
  std::size_t a = 0;
  while (a < t.size()) {
    const std::size_t e = t.find('\n', a);
    l.push_back(t.substr(a, e == std::string::npos ? std::string::npos : e - a));
    if (e == std::string::npos) break;
    a = e + 1;
  }
  return l;
}
// Gives the first n lines, or all of them when there are fewer. A newline follows the last line
// too, even if the text it came from had none.
std::string join(const std::vector<std::string>& l, std::size_t n = std::string::npos) {
  std::string s;
  for (std::size_t i = 0; i < l.size() && i < n; ++i) s += l[i] + "\n";
  return s;
}
// Lines count from 0 here, while the reader's messages count from 1. An index past the end throws,
// so a test with a wrong line number does not pass quietly.
std::string with_line(const std::string& t, std::size_t i, const std::string& line) {
  auto l = lines_of(t);
  l.at(i) = line;
  return join(l);
}

// Two phases, five points, two excluded regions and three reflections.
column_file two_phases() {
  column_file f;
  f.nphases = 2;
  // The first and the last point lie inside the excluded regions. The last one has the largest
  // intensity, 2000, which sets the marker step to 125 but must not become ymax.
  f.points = {{20, 100, 90}, {20.5, 1600, 1500}, {21, 300, 310}, {21.5, 50, 40}, {22, 2000, 20}};
  f.regions = {{19.9, 20.05}, {21.95, 22.5}};
  f.refls = {{20.5, 1, 1, 0, 2}, {21.0, 2, -1, 1, 0}, {21.25, 1, 2, 2, -3}};
  return f;
}

// The same two records and the same message serve all reads of a test, so a test that compares two
// reads has to copy the first result.
class prf : public plotter_test {
 protected:
  typebas b;
  typeadd a;
  // Neither of the reader's results, 0 and 1, so a value that was never set is noticed.
  int error = -1;
  std::string message;
  // Writes the text into the test's folder and reads it back. A second call with the same name
  // replaces the file.
  void read_text(const std::string& t, const std::string& name = "job.prf") {
    write_file(dir / name, t);
    read_format_prf(dir / name, b, a, error, message);
  }
};

TEST_F(prf, column_layout_prf_plus_3_read_field_by_field) {
  column_file f = two_phases();
  f.glb1 = 0.1;
  read_text(f.text());
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(b.title.trimmed(), "A test pattern");
  EXPECT_EQ(b.scat_var.trimmed(), "2theta");
  EXPECT_FLOAT_EQ(b.conv_coef[0], 1.5406f);
  EXPECT_FLOAT_EQ(b.conv_coef[1], 1.5444f);
  ASSERT_EQ(b.npts, 5);
  // Every X and every region limit lowered by the zero offset; the
  // reflections stay where they were written.
  const float xs[] = {19.9f, 20.4f, 20.9f, 21.4f, 21.9f};
  // The offset is subtracted in single precision, which is why the values are compared within a
  // small distance and not exactly.
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(b.x[i], xs[i], 2e-5) << i;
  EXPECT_NEAR(a.excl_min[0], 19.8f, 2e-5);
  EXPECT_NEAR(a.excl_max[1], 22.4f, 2e-5);
  EXPECT_FLOAT_EQ(b.y[1], 1600);
  EXPECT_FLOAT_EQ(b.ycalc[1], 1500);
  EXPECT_TRUE(b.has_x && b.has_y && b.has_ycalc);
  ASSERT_EQ(a.nrefl, 3);
  EXPECT_EQ(a.nphases, 2);
  EXPECT_EQ(a.profile_type.trimmed(), "PRF");
  EXPECT_EQ(a.file_name.trimmed(), "job.prf");
  EXPECT_EQ(a.file_folder.trimmed(), dir.path());
  // Still 21.0 as written, although the points around it moved by 0.1.
  EXPECT_FLOAT_EQ(a.ReflXpos[1], 21.0f);
  // The largest intensity 2000 gives the marker step 125.
  EXPECT_EQ(a.ReflNPhase[0], 1);
  EXPECT_EQ(a.ReflNPhase[1], 2);
  EXPECT_EQ(a.ReflNPhase[2], 1);
  EXPECT_EQ(a.ReflCode[1], reflection_code(2, -1, 1, 0));
  EXPECT_EQ(a.ReflIndiceText[0].trimmed(), " (  1  0  2) ph: 1");
  // The indices take three places each and the phase two, so the label of a reflection without a
  // vector has 18 characters.
  EXPECT_EQ(a.ReflIndiceText[0].trimmed().size(), 18u);
  // Ranges: x(1), x(npts); ymax of the points outside the regions (the last
  // point, 2000, lies in the second region; 19.9 on the first one's limit).
  EXPECT_FLOAT_EQ(b.xmin, b.x[0]);
  EXPECT_FLOAT_EQ(b.xmax, b.x[4]);
  EXPECT_FLOAT_EQ(b.ymax, 1600);
  // This is the Ycalc of the last point, which lies inside a region. The smallest value outside
  // the regions would be 40, so ymin, unlike ymax, takes in the excluded points.
  EXPECT_FLOAT_EQ(b.ymin, 20);
}

// The largest Y is taken over the points outside every region, the first
// region as much as the others: a peak inside either one is left out.
TEST_F(prf, the_largest_y_leaves_out_the_points_of_every_region) {
  struct row {
    std::size_t point;  // raised to 5000 (x 20 lies in the first region, 22 in the second)
    float ymax;
  };
  // At point 0 or 4 the raised peak is excluded and ymax stays at the 1600 of the second point. At
  // point 2 it lies outside both regions and becomes ymax.
  for (const row& r : {row{0, 1600}, row{4, 1600}, row{2, 5000}}) {
    column_file f = two_phases();
    f.points[r.point].yobs = 5000;
    read_text(f.text());
    ASSERT_EQ(error, 0) << message;
    EXPECT_FLOAT_EQ(b.ymax, r.ymax) << "point " << r.point;
  }
}

// A phase past the list of vector counts has no vectors: only the number 0
// passes; a phase in the list has its own count.
TEST_F(prf, a_vector_number_of_a_phase_past_the_list_is_refused) {
  struct row {
    int phase, vector;
    bool ok;
    const char* message;
  };
  const row rows[] = {{1, 2, true, ""},
                      {1, 3, false, "ERROR: reflection 1 has propagation vector 3, phase 1 has 2"},
                      {2, 0, true, ""},
                      {2, 1, false, "ERROR: reflection 1 has propagation vector 1, phase 2 has 0"},
                      {0, 1, false, "ERROR: reflection 1 has propagation vector 1, phase 0 has 0"},
                      {1, -1, false, "ERROR: reflection 1 has propagation vector -1, phase 1 has 2"}};
  for (const row& r : rows) {
    typeadd t;
    // The list holds one phase with two vectors, so phases 2 and 0 are both outside it and count
    // as having none.
    t.Nvk = {2};
    t.ReflNPhase = {r.phase};
    t.ReflPropagV = {r.vector};
    std::string m;
    // The reflection is given by its index 0, while the message calls it reflection 1.
    EXPECT_EQ(vector_number_ok(t, 0, m), r.ok) << r.phase << " " << r.vector;
    // For an accepted number the message must stay empty.
    EXPECT_EQ(m, r.message);
  }
}

TEST_F(prf, prf_minus_3_holds_what_prf_plus_3_holds) {
  for (const int points : {5, 2}) {
    column_file f = two_phases();
    f.points.resize(static_cast<std::size_t>(points));
    f.regions.clear();
    read_text(f.text());
    ASSERT_EQ(error, 0) << message;
    // The next read overwrites both records, so the result of the first arrangement is copied
    // here.
    const typebas plus_b = b;
    const typeadd plus_a = a;
    f.minus3 = true;
    read_text(f.text());
    ASSERT_EQ(error, 0) << message;
    EXPECT_EQ(b.x, plus_b.x);
    EXPECT_EQ(b.y, plus_b.y);
    EXPECT_EQ(b.ycalc, plus_b.ycalc);
    // With fewer points than reflections only the reflections beside points are read.
    const int n = std::min(points, 3);
    ASSERT_EQ(a.nrefl, n) << points;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(a.ReflCode[i], plus_a.ReflCode[i]) << points << " " << i;
      EXPECT_FLOAT_EQ(a.ReflXpos[i], plus_a.ReflXpos[i]);
    }
  }
}

TEST_F(prf, the_header_line_decides_the_x_space) {
  struct header_case {
    double glb8;
    int code;  // -1: seven numbers
    bool tof;
  };
  // Without an eighth number the size of glb8 decides: 12.5 means time of flight and 0.02 an
  // angle. With one, the code decides alone: 1 is time of flight even for 0.02, while 0 and 2 are
  // angles even for 12.5.
  const header_case cases[] = {{12.5, -1, true}, {0.02, -1, false}, {0.02, 1, true}, {12.5, 0, false}, {12.5, 2, false}};
  for (const header_case& c : cases) {
    column_file f = two_phases();
    f.glb1 = 0.5, f.glb8 = c.glb8, f.glb9 = 0.25, f.code = c.code;
    read_text(f.text());
    ASSERT_EQ(error, 0) << message;
    EXPECT_EQ(b.scat_var.trimmed(), c.tof ? "TOF" : "2theta") << c.glb8 << " " << c.code;
    // The two constants depend on the X space: glb8 and glb9 for time of flight, the two
    // wavelengths for angles.
    EXPECT_FLOAT_EQ(b.conv_coef[0], c.tof ? static_cast<float>(c.glb8) : 1.5406f);
    EXPECT_FLOAT_EQ(b.conv_coef[1], c.tof ? 0.25f : 1.5444f);
    // Time of flight: the zero offset alone.
    if (c.tof) {
      EXPECT_FLOAT_EQ(b.x[0], 20.0f - 0.5f);
      EXPECT_FLOAT_EQ(a.excl_min[0], 19.9f - 0.5f);
    }
  }
}

TEST_F(prf, the_angular_correction_of_2theta) {
  // The second term shrinks with the cosine of half the angle: at 60 degrees 0.2 * cos(30) is
  // 0.1732, which leaves 59.8268.
  EXPECT_NEAR(60 - ancla_angular(60, 0, 0.2f, 0), 59.8268f, 1e-4);
  // At 60 degrees the last term counts with half its value, so 0.2 adds 0.1 to the zero offset of
  // 0.1.
  EXPECT_NEAR(ancla_angular(60, 0.1f, 0, 0.2f), 0.1f + 0.1f, 1e-6);
  // With the flag set, the zero offset alone remains and the other two terms are ignored.
  EXPECT_FLOAT_EQ(ancla_angular(60, 0.1f, 0.2f, 0.3f, true), 0.1f);
  column_file f = two_phases();
  f.points = {{60, 10, 10}, {61, 10, 10}};
  f.refls.clear();
  f.regions = {{60, 60.5}};
  // A value this small in glb8 keeps the file in angles, so it is used as a correction. The first
  // point and the region's lower limit both start at 60 and must move by the same amount.
  f.glb8 = 0.2;
  read_text(f.text());
  ASSERT_EQ(error, 0) << message;
  EXPECT_NEAR(b.x[0], 59.8268f, 1e-4);
  EXPECT_NEAR(a.excl_min[0], 59.8268f, 1e-4);
}

TEST_F(prf, number_columns_counts_blank_separated_fields) {
  const std::pair<std::string, int> cases[] = {{"", 0},         {"    ", 0},      {"1", 1},    {"  1   2", 2},
                                               {"1 2 3 4 5 6 7 ", 7}, {"a\tb c", 2}, {"1 2 3", 3}};
  // A tab does not separate fields: "a\tb c" has two, parted by the one blank.
  for (const auto& [t, n] : cases) EXPECT_EQ(number_columns(t, 80), n) << "'" << t << "'";
  // The second argument limits the search to the first characters: three of them, "1 2", hold two
  // fields.
  EXPECT_EQ(number_columns("1 2 3 4", 3), 2);
}

TEST_F(prf, the_heading_length_chooses_the_arrangement) {
  struct heading_case {
    std::string heading;
    bool ok;
  };
  // Trailing blanks do not count, so 46 characters followed by 5 blanks are still accepted. One
  // character more or less than 46 is refused.
  const heading_case cases[] = {{heading_of_length(46), true},
                                {heading_of_length(46) + "     ", true},
                                {heading_of_length(47), false},
                                {heading_of_length(45), false},
                                {heading_of_length(52) + "  ", true},
                                {"", false}};
  column_file f = two_phases();
  const std::string t = f.text();
  // The heading stands after the title, the header, the counts and the two region lines, at index
  // 5. The sample has no vector lines, which would move it further down.
  const std::size_t at = 3 + f.regions.size();
  for (const heading_case& c : cases) {
    read_text(with_line(t, at, c.heading));
    if (c.ok) {
      // 52 characters on a Prf=+3 file: its lines are read as Prf=-3 lines.
      if (c.heading.size() >= 52) continue;
      EXPECT_EQ(error, 0) << message;
    } else {
      EXPECT_EQ(error, 1);
      EXPECT_EQ(message, "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " + std::string(trim_both(c.heading)));
    }
  }
}

TEST_F(prf, phase_markers_find_the_phase_or_the_nearest_one) {
  struct marker_case {
    double top;      // the largest intensity
    long marker;     // written on the reflection line
    int phase;
  };
  // With a top of 1600 the step is 100, and the marker is divided by it and rounded: -149 is phase
  // 2 and -151 phase 3. Markers outside the range go to the nearest phase, so -1000 gives 3 and 50
  // gives 1. With a top of 15 the step is 0, and the phase is 1 whatever the marker.
  const marker_case cases[] = {{1600, 0, 1}, {1600, -100, 2}, {1600, -200, 3}, {1600, -90, 2},
                               {1600, -149, 2}, {1600, -151, 3}, {1600, -1000, 3}, {1600, 50, 1},
                               {15, 0, 1},    {15, -100, 1}};
  for (const marker_case& c : cases) {
    column_file f;
    f.nphases = 3;
    f.points = {{10, c.top, 1}, {11, 1, 1}};
    f.refls = {{10.5, 1, 1, 1, 1}};
    std::string t = f.text();
    auto l = lines_of(t);
    std::string& r = l.back();
    // The reflection is the last line of the file, and its marker takes the 8 characters from
    // column 49. It is replaced in the text because the fixture writes exact multiples of the
    // step.
    r.replace(49, 8, fmti("%8ld", c.marker));
    read_text(join(l));
    ASSERT_EQ(error, 0) << message;
    EXPECT_EQ(a.ReflNPhase[0], c.phase) << c.top << " " << c.marker;
    // The code is packed with the phase that was found, so the two must agree.
    EXPECT_EQ(decode_reflection_code(a.ReflCode[0]).phase, c.phase);
  }
}

TEST_F(prf, ten_phases_take_two_count_reads) {
  column_file f;
  f.nphases = 10;
  f.points = {{10, 1600, 1}, {11, 1, 1}};
  // The one vector belongs to phase 10, so its count stands on the second count line. The region
  // after it is read correctly only if both lines were taken in full.
  f.nvk = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  f.vectors = {{0.5, 0, 0.25}};
  f.regions = {{10.2, 10.4}};
  f.refls = {{10.5, 10, 1, 0, -2, 1}, {10.7, 9, 1, 0, -2}};
  read_text(f.text());
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(a.nexcl, 1);
  EXPECT_EQ(a.Nvk[9], 1);
  EXPECT_EQ(a.ReflNPhase[0], 10);
  EXPECT_EQ(a.ReflNPhase[1], 9);
  // Phase 10: P = -2, the top byte 8 P + 1 = -15.
  EXPECT_EQ(static_cast<std::int32_t>(a.ReflCode[0]) >> 24, -15);
  EXPECT_EQ(a.ReflPropagV[0], 1);
  // The label of a reflection with a vector also gives the vector's three components.
  EXPECT_EQ(a.ReflIndiceText[0].trimmed(), " (  1  0 -2) ph:10, nvk[ 0.5000 0.0000 0.2500]");
}

TEST_F(prf, reflection_codes_pack_phase_and_indices) {
  // The four bytes are 17, 129, 128 and 126: the phase as 8 * 2 + 1, then each index plus 128. So
  // the code is 17 * 16777216 + 129 * 65536 + 128 * 256 + 126 = 293699710.
  EXPECT_EQ(reflection_code(2, 1, 0, -2), 293699710);
  // Phases above 8 are stored as 8 minus the phase, so 9 becomes -1 and the top byte 8 * (-1) + 1
  // = -7. The code is then negative as a 32-bit number.
  EXPECT_EQ(static_cast<std::int32_t>(reflection_code(9, 1, 0, -2)) >> 24, -7);
  for (int phase = 1; phase <= 16; ++phase)
    for (const int h : {-127, -1, 0, 1, 127})
      for (const int k : {-127, 0, 127})
        for (const int l : {-127, -5, 0, 99, 127}) {
          const decoded_code d = decode_reflection_code(reflection_code(phase, h, k, l));
          ASSERT_EQ(d.phase, phase);
          ASSERT_EQ(d.h, h);
          ASSERT_EQ(d.k, k);
          ASSERT_EQ(d.l, l);
        }
  // The flag bits f do not change the phase.
  for (int f = 0; f < 8; ++f) EXPECT_EQ(decode_reflection_code(reflection_code(12, 3, 4, 5, f)).phase, 12);
}

// X runs from 10 to 19.5, Yobs from 100 to 290, and Ycalc is 5 lower throughout. Twenty is not a
// multiple of the 8 values on a line, so the last line of each block is only partly filled.
block_file twenty_points() {
  block_file f;
  for (int i = 0; i < 20; ++i) {
    f.yobs.push_back(100 + 10 * i);
    f.ycalc.push_back(95 + 10 * i);
  }
  f.codes = {reflection_code(1, 1, 1, 0), reflection_code(1, 2, 0, -1)};
  f.positions = {12.5, 14.25};
  f.regions = {{10, 10.6}};
  return f;
}

TEST_F(prf, block_layout_read_field_by_field) {
  block_file f = twenty_points();
  f.glb1 = 0.05;
  const std::string t = f.text();
  // Twenty values take three lines of Yobs and three of Ycalc.
  EXPECT_EQ(lines_of(t).size(), 2u + 2 + 1 + 3 + 3 + 1 + 1 + 1 + 1);
  read_text(t);
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(b.scat_var.trimmed(), "2theta");
  ASSERT_EQ(b.npts, 20);
  // The zero offset of 0.05 is taken from X here, but not from the limits checked below, so x[0]
  // is a little less than xmin.
  EXPECT_NEAR(b.x[0], 9.95f, 1e-5);
  EXPECT_NEAR(b.x[19], 19.45f, 1e-5);
  EXPECT_FLOAT_EQ(b.y[19], 290);
  EXPECT_FLOAT_EQ(b.ycalc[8], 175);
  // xmin and xmax as written on line 3.
  EXPECT_FLOAT_EQ(b.xmin, 10);
  EXPECT_FLOAT_EQ(b.xmax, 19.5f);
  // The smallest Yobs. Ycalc starts lower, at 95, but does not count for ymin in this layout.
  EXPECT_FLOAT_EQ(b.ymin, 100);
  EXPECT_FLOAT_EQ(b.ymax, 290);
  ASSERT_EQ(a.nrefl, 2);
  EXPECT_EQ(a.ReflCode[1], reflection_code(1, 2, 0, -1));
  EXPECT_EQ(a.ReflNPhase[1], 1);
  EXPECT_FLOAT_EQ(a.ReflXpos[1], 14.25f);
  EXPECT_EQ(a.ReflIndiceText[1].trimmed(), " (  2  0 -1) ph: 1");
  EXPECT_NEAR(a.excl_max[0], 10.55f, 1e-5);
}

TEST_F(prf, block_layout_without_reflections_or_vectors) {
  block_file f = twenty_points();
  f.codes.clear();
  f.positions.clear();
  f.regions.clear();
  const std::string t = f.text();
  // One empty line of codes and one of positions; no vector lines.
  const auto l = lines_of(t);
  ASSERT_EQ(l.size(), 2u + 2 + 1 + 3 + 3 + 1 + 1 + 1);
  EXPECT_EQ(l[11], "");
  EXPECT_EQ(l[12], "");
  read_text(t);
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(a.nrefl, 0);
}

TEST_F(prf, block_layout_time_of_flight_by_the_first_x_as_written) {
  struct tof_case {
    double thmin;
    bool tof;
  };
  // The limit is 180 and belongs to the angles. It is compared before the offset is taken off:
  // 180.5 less 2 is 178.5, yet the file is read as time of flight.
  const tof_case cases[] = {{1000, true}, {180.5, true}, {180.0, false}, {20, false}};
  for (const tof_case& c : cases) {
    block_file f = twenty_points();
    f.thmin = c.thmin;
    f.step = 1;
    f.regions.clear();
    f.glb1 = 2, f.glb8 = 0.5, f.glb9 = 0.25;
    read_text(f.text());
    ASSERT_EQ(error, 0) << message;
    EXPECT_EQ(b.scat_var.trimmed(), c.tof ? "TOF" : "2theta") << c.thmin;
    if (c.tof) {
      // The zero offset alone, and DTT1/DTT2 as the constants.
      EXPECT_FLOAT_EQ(b.x[0], static_cast<float>(c.thmin) - 2);
      EXPECT_FLOAT_EQ(b.conv_coef[0], 0.5f);
      EXPECT_FLOAT_EQ(b.conv_coef[1], 0.25f);
    } else {
      const float x = static_cast<float>(c.thmin);
      // The expected value uses the reader's own correction, so this checks that the three header
      // numbers reach it in the right places. The correction itself is tested on its own above.
      EXPECT_FLOAT_EQ(b.x[0], x - ancla_angular(x, 2, 0.5f, 0.25f));
      EXPECT_FLOAT_EQ(b.conv_coef[0], 1.5406f);
    }
  }
}

TEST_F(prf, block_layout_vectors_and_their_numbers) {
  block_file f = twenty_points();
  f.nvk = {2};
  f.vectors = {{0.5, 0, 0}, {0, 0, 0.5}};
  f.vector_numbers = {0, 2};
  read_text(f.text());
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(a.ReflPropagV[1], 2);
  // Each vector takes three places, so this is the third component of the second vector.
  EXPECT_FLOAT_EQ(a.Vk[3 + 2], 0.5f);
  EXPECT_EQ(a.ReflIndiceText[1].trimmed(), " (  2  0 -1) ph: 1, nvk[ 0.0000 0.0000 0.5000]");
  // A number beyond the phase's vectors is refused.
  f.vector_numbers = {0, 3};
  read_text(f.text());
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "ERROR: reflection 2 has propagation vector 3, phase 1 has 2");
  // A code of a phase the file does not have.
  auto l = lines_of(twenty_points().text());
  // The codes line is replaced in the finished text, because the fixture counts reflections by
  // phase and has no place for a phase 3 in a file of one phase.
  l[11] = fmti("%10ld", reflection_code(1, 1, 1, 0)) + fmti("%10ld", reflection_code(3, 1, 1, 1));
  read_text(join(l));
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "ERROR: loading reflection codes\rreflection 2 is of phase 3, the file has 1");
}

TEST_F(prf, column_vector_number_beyond_its_phase_is_refused) {
  column_file f = two_phases();
  f.nvk = {1, 0};
  f.vectors = {{0.5, 0.5, 0}};
  f.refls[0].vector = 1;
  read_text(f.text());
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(a.ReflIndiceText[0].trimmed(), " (  1  0  2) ph: 1, nvk[ 0.5000 0.5000 0.0000]");
  // The same number 1 was accepted for the first reflection, so the count that matters is that of
  // the reflection's own phase, not the total in the file.
  f.refls[1].vector = 1;  // phase 2 has none
  read_text(f.text());
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "ERROR: reflection 2 has propagation vector 1, phase 2 has 0");
}

TEST_F(prf, single_crystal_layout) {
  // The second line begins with a blank and "Sin", which selects this layout. A line holds X,
  // Yobs, Ycalc, two numbers that are passed over, and the indices; blanks and commas both
  // separate them.
  const std::string t =
      "Integrated intensities\n Sin(theta)/lambda  Fobs  Fcalc\n"
      "0.10 12.5 12.0 0 0 1 0 0\n\n0.35,40,42, 1, 1, 2, -1, 3\n0.20 8 9 0 0 0 2 0\n   \n";
  read_text(t);
  ASSERT_EQ(error, 0) << message;
  // Blank lines are no reflections.
  ASSERT_EQ(b.npts, 3);
  EXPECT_EQ(a.nrefl, 3);
  EXPECT_EQ(b.scat_var.trimmed(), "mono");
  EXPECT_EQ(a.profile_type.trimmed(), "MONO");
  EXPECT_EQ(a.nphases, 1);
  EXPECT_FLOAT_EQ(b.xmin, 0.10f);
  // The largest X is on the middle line, so the limits cannot be taken from the first and last
  // reflection.
  EXPECT_FLOAT_EQ(b.xmax, 0.35f);
  EXPECT_FLOAT_EQ(b.ymax, 42);
  EXPECT_FLOAT_EQ(b.ymin, 8);
  // Phase 1 gives the top byte 8 * 1 + 1 = 9, and each index is stored plus 128, the same packing
  // as in the other layouts.
  EXPECT_EQ(a.ReflCode[1], (((9 * 256 + 128 + 2) * 256 + 128 - 1) * 256 + 128 + 3));
  EXPECT_EQ(a.ReflIndiceText[1].trimmed(), " (  2 -1  3) ph: 1");
  // A line that cannot be read is refused by its number.
  read_text(" t\n Sin\n0.1 1 1 0 0 1 0 0\n0.2 x 1 0 0 1 0 0\n");
  EXPECT_EQ(error, 1);
  // The number is that of the line in the file, with the two heading lines counted.
  EXPECT_EQ(message, "ERROR: reading the reflection on line 4: X, Yobs, Ycalc, -, -, h, k, l");
  // No line after line 2: no points, no X space.
  read_text(" t\n Sin\n");
  EXPECT_EQ(error, 0);
  EXPECT_EQ(b.npts, 0);
  EXPECT_TRUE(b.scat_var.blank());
  // The type changes to MONO with the first reflection read; without one it stays PRF, and the
  // read still ends without an error.
  EXPECT_EQ(a.profile_type.trimmed(), "PRF");
}

TEST_F(prf, how_the_layout_is_recognised) {
  column_file f = two_phases();
  const std::string t = f.text();
  // The title line is replaced, since this mark is looked for at the start of the file.
  read_text("IGOR" + t.substr(t.find('\n')));
  EXPECT_EQ(message, "ERROR: file type IGOR");
  // "Sin" in column 1 is a column header: it has one field.
  read_text(with_line(t, 1, "Sin(theta)"));
  EXPECT_EQ(message, "Error in number of columns");
  // "3111" first: the block reader takes the counts line as its line 3.
  read_text(with_line(t, 1, "3111anything"));
  EXPECT_EQ(message, "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9");
}

TEST_F(prf, a_name_without_folder_goes_whole_into_the_file_name) {
  column_file f = two_phases();
  write_file(dir / "plain.prf", f.text());
  // The bare name is found because the test's folder is the working directory.
  read_format_prf("plain.prf", b, a, error, message);
  ASSERT_EQ(error, 0) << message;
  EXPECT_EQ(a.file_name.trimmed(), "plain.prf");
  EXPECT_TRUE(a.file_folder.blank());
}

TEST_F(prf, every_message_with_a_file_that_gives_it) {
  column_file f = two_phases();
  f.nvk = {1, 0};
  f.vectors = {{0.5, 0, 0}};
  const std::string c = f.text();  // 0 title, 1 header, 2 counts, 3 vector, 4-5 regions, 6 heading, 7-11 points, 12-14 refls
  column_file m = two_phases();
  m.minus3 = true;
  const std::string c3 = m.text();  // 0, 1, 2 counts, 3-4 regions, 5 heading, 6.. lines
  column_file f8 = two_phases();
  // Adds the eighth header number, so that column 73 of the header falls into it.
  f8.code = 0;
  block_file bf = twenty_points();
  bf.nvk = {1};
  bf.vectors = {{0.5, 0, 0}};
  bf.vector_numbers = {1, 0};
  const std::string bl = bf.text();  // 2 line3, 3 line4, 4 counts, 5-7 yobs, 8-10 ycalc, 11 codes, 12 pos, 13 n, 14 reg, 15 vec, 16 nums
  block_file b10 = twenty_points();
  b10.nphases = 10;
  const std::string bt = b10.text();  // 4, 5 counts
  // Spoils one character of a line; line and column count from 0. A line that is too short is
  // first filled with blanks, so the "x" lands in the wanted column and not in an earlier field.
  auto bad = [](const std::string& t, std::size_t line, std::size_t col) {
    auto l = lines_of(t);
    std::string& s = l.at(line);
    if (s.size() <= col) s.resize(col + 1, ' ');
    s[col] = 'x';
    return join(l);
  };
  const std::pair<std::string, std::string> cases[] = {
      {"", "ERROR: Reading line 1"},
      {"only a title\n", "ERROR: Reading line 2"},
      {"IGOR text\n", "ERROR: file type IGOR"},
      {with_line(c, 1, "  1  2  3  4  5  6"), "Error in number of columns"},
      {with_line(c, 1, "  1  2  3  4  5  6  7  8  9"), "Error in number of columns"},
      {bad(c, 1, 20), "Error reading (col=7): nphases,npts,lambda1,lambda2, glb1, ..."},
      {bad(f8.text(), 1, 73), "Error reading (col=8): nphases,npts,lambda1,lambda2, glb1, ..."},
      {with_line(c, 1, "  1      0     1.54060     1.54440     0.00000     0.00000     0.00000"),
       "ERROR Format Special: npts <= 0"},
      {with_line(c, 2, " 1 2 x"), "Error reading: ic, nvk"},
      {join(lines_of(c), 2), "Error reading: ic, nvk"},
      {bad(c, 3, 5), "Error reading propagation vectors"},
      {bad(c, 4, 5), "Error reading excluded regions"},
      {join(lines_of(c), 6), "Error reading headings of columns"},
      {bad(c, 8, 5), "Error reading profile for Prf=+3"},
      {with_line(c, 13, lines_of(c)[13].replace(49, 8, "  -12a.0")), "Error reading reflections for Prf=+3"},
      {bad(c3, 7, 60), "Error reading profile for Prf=-3"},
      {bad(c3, 9, 5), "Error reading profile for Prf=-3"},
      {bad(bl, 2, 3), "ERROR: thmax,thmin,ste,ivers"},
      // Numbers that are not numbers: every position NaN, or an intensity.
      {with_line(bl, 2, lines_of(bl)[2].replace(8, 8, "     nan")), "ERROR: thmax,thmin,ste,ivers"},
      {with_line(bl, 5, lines_of(bl)[5].replace(0, 7, "    nan")), "ERROR: reading Yobs values"},
      {with_line(bl, 8, lines_of(bl)[8].replace(0, 7, "    inf")), "ERROR: reading Ycalc values"},
      {bad(bl, 3, 14), "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9"},
      {with_line(bl, 3, "  1      0   1.54060"), "ERROR: npts <= 0"},
      {bad(bl, 4, 2), "ERROR: reading nphases <= 8"},
      {bad(bt, 4, 2), "ERROR: reading nphases > 8 (Part 1)"},
      {bad(bt, 5, 2), "ERROR: reading nphases > 8 (Part 2)"},
      {bad(bl, 6, 3), "ERROR: reading Yobs values"},
      {bad(bl, 9, 3), "ERROR: reading Ycalc values"},
      {bad(bl, 11, 3), "ERROR: loading reflection codes"},
      {bad(bl, 12, 3), "ERROR: loading angular positions of reflections"},
      {bad(bl, 13, 3), "ERROR: reading number of excluded regions"},
      {bad(bl, 14, 3), "ERROR: reading excluded regions"},
      {bad(bl, 15, 3), "ERROR: reading propagation vectors"},
      {bad(bl, 16, 2), "ERROR: reading indices of propagation vectors"},
  };
  // Each text has a single fault, so a message also shows how far the reader came before it
  // stopped.
  for (const auto& [t, want] : cases) {
    read_text(t);
    EXPECT_EQ(error, 1) << want;
    EXPECT_EQ(message, want);
  }
  read_format_prf(dir / "none.prf", b, a, error, message);
  EXPECT_EQ(message, "ERROR 00: File not found");
  fs::create_directories(dir / "folder.prf");
  read_format_prf(dir / "folder.prf", b, a, error, message);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "ERROR: " + (dir / "folder.prf") + " is a folder, not a file");
  // A FIFO is told for what it is, never opened (nothing writes into it).
  ASSERT_EQ(::mkfifo((dir / "pipe.prf").c_str(), 0600), 0);
  read_format_prf(dir / "pipe.prf", b, a, error, message);
  EXPECT_EQ(error, 1);
  EXPECT_EQ(message, "ERROR: " + (dir / "pipe.prf") + " is a FIFO (named pipe), not a file");
}

TEST_F(prf, a_point_that_is_not_a_number_is_refused_at_its_line) {
  for (const bool minus3 : {false, true}) {
    column_file f = two_phases();
    f.minus3 = minus3;
    // The fixture prints this as "nan" at the end of a 12-character column, which is the text
    // searched for below.
    f.points[2].x = std::nan("");
    const std::string t = f.text();
    // The line of the third point, counted in the text written.
    const std::size_t at = t.find("         nan");
    ASSERT_NE(at, std::string::npos) << t;
    const long line = std::count(t.begin(), t.begin() + static_cast<long>(at), '\n') + 1;
    read_text(t);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, std::string(minus3 ? "Error reading profile for Prf=-3" : "Error reading profile for Prf=+3") +
                           ": a value that is not a number at line " + std::to_string(line));
  }
}

TEST_F(prf, files_beyond_the_tables_are_refused) {
  column_file f;
  f.nphases = 17;
  f.points = {{10, 1, 1}};
  read_text(f.text());
  EXPECT_EQ(message, "ERROR: nphases = 17, a profile file holds 1 to 16 phases");
  column_file r = two_phases();
  // Eleven regions are added and the two of the sample removed, which leaves one more than the ten
  // allowed.
  for (int i = 0; i < 11; ++i) r.regions.push_back({30.0 + i, 30.5 + i});
  r.regions.erase(r.regions.begin(), r.regions.begin() + 2);
  read_text(r.text());
  EXPECT_EQ(message, "ERROR: nexcl = 11, a profile holds 0 to 10 excluded regions");
  // Counts beyond what the file holds fail as the reads would, without
  // taking the memory they claim.
  std::string t = with_line(two_phases().text(), 2, " 2000000000 1 0 0 2");
  read_text(t);
  EXPECT_EQ(message, "Error reading reflections for Prf=+3");
  t = with_line(two_phases().text(), 2, " 1 2 0 2000000000 2");
  read_text(t);
  EXPECT_EQ(message, "Error reading propagation vectors");
  t = with_line(two_phases().text(), 1, "  2999999999     1.54060     1.54440     0.00000     0.00000     0.00000");
  read_text(t);
  EXPECT_EQ(error, 1);
}

TEST_F(prf, every_file_cut_short_fails_cleanly) {
  column_file plus = two_phases();
  plus.nvk = {1, 0};
  plus.vectors = {{0.5, 0, 0}};
  column_file minus = two_phases();
  minus.minus3 = true;
  block_file bf = twenty_points();
  bf.nvk = {1};
  bf.vectors = {{0.5, 0, 0}};
  bf.vector_numbers = {1, 0};
  for (const std::string& t : {plus.text(), minus.text(), bf.text()}) {
    const auto l = lines_of(t);
    // The whole text must be readable first; otherwise the failures of the shortened ones would
    // prove nothing.
    read_text(t);
    ASSERT_EQ(error, 0) << message;
    // Without its last lines every file fails with a message.
    for (std::size_t n = 0; n < l.size(); ++n) {
      read_text(join(l, n));
      EXPECT_EQ(error, 1) << n << " lines of\n" << t;
      EXPECT_FALSE(message.empty());
    }
    // Cut anywhere, no read goes past what is there (the sanitizer watches).
    for (std::size_t n = 0; n < t.size(); ++n) read_text(t.substr(0, n));
  }
}

TEST_F(prf, reading_again_resets_both_records) {
  column_file f = two_phases();
  read_text(f.text());
  ASSERT_EQ(error, 0);
  // The second file has no regions, fewer points and no wavelengths, so a value left from the
  // first one shows up in the checks below.
  read_text(" t\n Sin\n0.1 1 1 0 0 1 0 0\n");
  ASSERT_EQ(error, 0);
  EXPECT_EQ(a.nexcl, 0);
  EXPECT_EQ(b.npts, 1);
  EXPECT_EQ(b.conv_coef[0], 0);
}

}  // namespace
