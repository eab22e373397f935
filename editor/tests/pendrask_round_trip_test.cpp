// Every job the editor saves is a job the job library reads back: jobs with
// extreme values (angles of +-180 and +-120 in the rigid-body internal
// coordinates and orientations, negative codes, values wider than their
// fields, long names) written by the editor's Save and by the library's own
// writer read back as the same job, and a second Save writes the same bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/pendrask_job_io.h"
#include "job/quorvel_params.h"
#include "pendrask_harness.h"

namespace {

using namespace pendrask_test;

pcr_atom rigid_atom(const char* label, float r, float angle1, float angle2, int deg) {
  pcr_atom a;
  a.Atom = label;
  a.Typ = "C";
  a.value(5) = 1.0f;
  a.value(9) = r;
  a.value(10) = angle1;
  a.value(11) = angle2;
  a.Vek(1) = deg;  // DEG: 0 all three in F9.5, 1 the angles in F9.3
  a.Mag(1) = 0;    // spherical internal coordinates
  return a;
}

// A rigid-body phase of one block: a head and three members whose internal
// coordinates and the head's orientation take the extreme angles.
void rigid_block(float r, float a1, float a2, int deg = 1) {
  pcr_phase& ph = job.phase(1);
  ph.Jbt = 4;
  ph.Nat = 4;
  pcr_atom h = rigid_atom("C1", r, a1, a2, deg);
  h.value(7) = -180.0f;   // THETA
  h.value(8) = 180.0f;    // PHI
  h.value(12) = -0.5f;    // the block's centre
  h.value(13) = 0.25f;
  h.value(14) = -1.25f;
  h.value(15) = -120.0f;  // CHI
  h.code(7) = -21.0f;
  h.code(12) = 31.0f;
  job.atom(1) = h;
  job.atom(2) = rigid_atom("C2", r, -a1, -a2, deg);
  job.atom(3) = rigid_atom("C3", -r, a2, a1, deg);
  job.atom(4) = rigid_atom("C4", 1.0f, -a2, -a1, deg);
  job.atom(4).code(10) = -41.0f;
  job.atom(4).code(11) = 51.0f;
}

struct round_trip_case {
  const char* name;
  std::function<void()> settings;
  std::function<void(const pcr_job&)> check;  // the values the file gave back
};

std::vector<round_trip_case> cases() {
  return {
      {"rigid-body angles of 120 and -120 in nine-column fields (DEG 0)",
       [] { rigid_block(1.395f, 120.0f, -120.0f, 0); },
       [](const pcr_job& j) {
         for (int a = 1; a <= 2; ++a) {
           EXPECT_FLOAT_EQ(j.atom(a).value(9), 1.395f);
           EXPECT_FLOAT_EQ(j.atom(a).value(10), a == 1 ? 120.0f : -120.0f);
           EXPECT_FLOAT_EQ(j.atom(a).value(11), a == 1 ? -120.0f : 120.0f);
         }
         EXPECT_FLOAT_EQ(j.atom(1).value(7), -180.0f);
         EXPECT_FLOAT_EQ(j.atom(1).value(8), 180.0f);
       }},
      {"rigid-body angles of 120 and -120",
       [] { rigid_block(1.395f, 120.0f, -120.0f); },
       [](const pcr_job& j) {
         EXPECT_FLOAT_EQ(j.atom(1).value(9), 1.395f);
         EXPECT_FLOAT_EQ(j.atom(1).value(10), 120.0f);
         EXPECT_FLOAT_EQ(j.atom(1).value(11), -120.0f);
         EXPECT_FLOAT_EQ(j.atom(2).value(10), -120.0f);
         EXPECT_FLOAT_EQ(j.atom(2).value(11), 120.0f);
         EXPECT_FLOAT_EQ(j.atom(3).value(9), -1.395f);
         EXPECT_FLOAT_EQ(j.atom(1).value(7), -180.0f);
         EXPECT_FLOAT_EQ(j.atom(1).value(15), -120.0f);
         EXPECT_FLOAT_EQ(j.atom(1).value(14), -1.25f);
       }},
      {"rigid-body angles of 180 and -180",
       [] { rigid_block(2.0f, 180.0f, -180.0f); },
       [](const pcr_job& j) {
         EXPECT_FLOAT_EQ(j.atom(1).value(10), 180.0f);
         EXPECT_FLOAT_EQ(j.atom(1).value(11), -180.0f);
         EXPECT_FLOAT_EQ(j.atom(4).value(10), 180.0f);
         EXPECT_FLOAT_EQ(j.atom(4).value(11), -180.0f);
       }},
      {"rigid-body distances wider than their fields",
       [] { rigid_block(-1234.5f, 179.99999f, -99.5f); },
       [](const pcr_job& j) {
         EXPECT_FLOAT_EQ(j.atom(1).value(9), -1234.5f);
         EXPECT_FLOAT_EQ(j.atom(3).value(9), 1234.5f);
         EXPECT_NEAR(j.atom(1).value(10), 179.99999f, 1e-4f);
       }},
      {"nuclear atoms wider than their fields, negative codes",  // codes within 500 parameters
       [] {
         job.phase(1).Nat = 2;
         pcr_atom a;
         a.Atom = "ABCD";
         a.Typ = "FE";
         a.value(1) = -1234.5f;
         a.value(2) = 123.25f;
         a.value(3) = -0.00001f;
         a.value(4) = -123.45678f;
         a.value(5) = 1000.12345f;
         a.code(1) = -4991.0f;  // the largest parameter, a negative multiplier
         a.code(4) = 31.0f;
         a.N_t = 2;
         for (int s = 13; s <= 18; ++s) a.value(s) = s % 2 ? -1234.5f : 0.12345f;
         a.code(13) = -21.0f;
         job.atom(1) = a;
         pcr_atom b;
         b.Atom = "O1";
         b.Typ = "O";
         b.value(5) = 1.0f;
         b.value(4) = 99999.0f;
         job.atom(2) = b;
       },
       [](const pcr_job& j) {
         EXPECT_FLOAT_EQ(j.atom(1).value(1), -1234.5f);
         EXPECT_FLOAT_EQ(j.atom(1).value(2), 123.25f);
         EXPECT_FLOAT_EQ(j.atom(1).value(4), -123.45678f);
         EXPECT_FLOAT_EQ(j.atom(1).value(5), 1000.12345f);
         EXPECT_FLOAT_EQ(j.atom(1).value(13), -1234.5f);
         EXPECT_FLOAT_EQ(j.atom(1).value(14), 0.12345f);
         EXPECT_FLOAT_EQ(j.atom(2).value(4), 99999.0f);
       }},
      {"profile parameters wider than their fields",
       [] {
         pcr_phase_pattern& pp = job.phase(1).pat(1);
         pp.profile_value(3) = -1234567.5f;   // U in F11.3
         pp.profile_value(4) = 16777216.0f;   // V
         pp.profile_value(5) = 1234567.125f;  // W
         pp.profile_value(17) = -12345.5f;    // Shape1 in F9.4
         pp.profile_value(1) = 3.0e38f;       // the scale
       },
       [](const pcr_job& j) {
         const pcr_phase_pattern& pp = j.phase(1).pat(1);
         EXPECT_FLOAT_EQ(pp.profile_value(3), -1234567.5f);
         EXPECT_FLOAT_EQ(pp.profile_value(4), 16777216.0f);
         EXPECT_FLOAT_EQ(pp.profile_value(5), 1234567.125f);
         EXPECT_FLOAT_EQ(pp.profile_value(17), -12345.5f);
         EXPECT_NEAR(pp.profile_value(1), 3.0e38f, 3.0e33f);  // E12.5: five digits
       }},
      {"long names",
       [] {
         job.title = std::string(80, 'T');
         job.phase(1).name = std::string(164, 'N');
       },
       [](const pcr_job& j) {
         EXPECT_EQ(j.title.str(), std::string(80, 'T'));
         EXPECT_EQ(j.phase(1).name.str(), std::string(164, 'N'));
       }},
  };
}

class round_trip : public pendrask_session {};

TEST_F(round_trip, extreme_values_saved_by_the_editor_and_the_library_read_back_equal) {
  for (const round_trip_case& c : cases()) {
    SCOPED_TRACE(c.name);
    make_job(c.settings);
    write("job.pcr");  // the editor's Save
    const saved_job first = read_pcr_file("job.pcr");
    ASSERT_EQ(first.failure, "") << file_text("job.pcr");
    c.check(pendrask::snapshot_job(first.job));
    EXPECT_EQ(file_text("job.pcr").find("*****"), std::string::npos) << file_text("job.pcr");
    // The library's writer on the job as read: the same job again.
    write_text("library.pcr", first.bytes);
    const saved_job library = read_pcr_file("library.pcr");
    ASSERT_EQ(library.failure, "") << first.bytes;
    EXPECT_EQ(job_diff(first.job, library.job), std::vector<std::string>{});
    EXPECT_EQ(library.bytes, first.bytes);
    // Saved again by the editor: the same bytes.
    EXPECT_EQ(first.editor_bytes, file_text("job.pcr"));
  }
}

// The corpus jobs (nuclear and magnetic phases, several patterns) with every
// atom's coordinates, Biso and occupancy set wider than their fields: saved by
// the editor, they read back with the same values.
TEST_F(round_trip, corpus_jobs_with_atoms_wider_than_their_fields_read_back) {
  const float wide[5] = {-1234.5f, 123.25f, -0.00001f, -123.45678f, 1000.12345f};
  for (const char* name : {"npatt2", "nba_modes", "vectors_magnetic", "nex_nsc"}) {
    SCOPED_TRACE(name);
    const std::string generated = generated_job(name);
    ASSERT_FALSE(generated.empty());
    for (int p = 1; p <= 7; ++p) write_text("p" + std::to_string(p) + ".dat", "");
    write_text("job.pcr", generated);
    const saved_job read = read_pcr_file("job.pcr");
    ASSERT_EQ(read.failure, "");
    pendrask::restore_snapshot(read.job);
    int atoms = 0;
    for (int k = 1; k <= job.Nph; ++k) atoms += job.phase(k).Nat;
    for (int i = 1; i <= atoms; ++i)
      for (int s = 1; s <= 5; ++s) job.atom(i).value(s) = wide[s - 1];
    const pendrask::job_snapshot edited = pendrask::take_snapshot();
    write("job.pcr");
    const saved_job back = read_pcr_file("job.pcr");
    ASSERT_EQ(back.failure, "") << file_text("job.pcr");
    const pcr_job& j = pendrask::snapshot_job(back.job);
    for (int i = 1; i <= atoms; ++i)
      for (int s = 1; s <= 5; ++s)
        EXPECT_FLOAT_EQ(j.atom(i).value(s), pendrask::snapshot_job(edited).atom(i).value(s)) << i << " " << s;
    EXPECT_EQ(back.editor_bytes, file_text("job.pcr"));
  }
}

}  // namespace
