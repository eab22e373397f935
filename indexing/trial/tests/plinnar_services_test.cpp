// The shared text services: "= yes" answers and the resolution-file reader.
#include <gtest/gtest.h>

#include "base/paths.h"
#include "indexing/trial/plinnar_services.h"

using namespace plinnar;

TEST(PlinnarServices, CreateAnswer) {
  struct row {
    const char* line;
    int start, want;
  };
  // Only the first letter after the first equals sign counts, in either case: yellow passes as
  // yes, and A = B = y fails on its B. The row that starts at 1 shows that a no leaves a set flag
  // as it was.
  const row rows[] = {{"CREATE CRY FILE = yes", 0, 1}, {"CREATE = Y", 0, 1}, {"CREATE = no", 0, 0},
                      {"CREATE = no", 1, 1}, {"CREATE =   ", 0, 0}, {"CREATE yes", 0, 0},
                      {"CREATE=yellow", 0, 1}, {"A = B = y", 0, 0}};
  for (const auto& r : rows) {
    int flag = r.start;
    get_create_answer(r.line, flag, 80);
    EXPECT_EQ(flag, r.want) << r.line;
  }
}

TEST(PlinnarServices, ResolutionFile) {
  irf_values v;
  plinnar_io io;
  read_irf_file(split_lines("! comment\n  # another\nJOBT neut\nTHRG 5.0 0.02 120.0\nCTHM 0.7998\nRKK 0.5\n"
                            "GEOM psd 120.5\nPROF 6 0.1 0.2 0.3\nASYM 0.1 0.2 0.3\nWAVE 1.5406 1.5444 0.5\n"
                            "0.01 -0.02 0.03 0.04 0.05 0.06\nWAVE 9 9 9\n"),
                v, io);
  EXPECT_EQ(v.job, 1);
  EXPECT_FLOAT_EQ(v.thrg[2], 120.0f);
  EXPECT_FLOAT_EQ(v.cthm, 0.7998f);
  EXPECT_EQ(v.geometry, 1);
  EXPECT_FLOAT_EQ(v.psd, 120.5f);
  EXPECT_EQ(v.prof, 6);
  EXPECT_FLOAT_EQ(v.resolution[1], 0.01f);
  // The resolution line gives 0.04 and 0.05 for these two elements; the last two PROF numbers
  // replace them, while element 6 keeps its 0.06.
  EXPECT_FLOAT_EQ(v.resolution[4], 0.2f);  // X and Y from PROF 6
  EXPECT_FLOAT_EQ(v.resolution[5], 0.3f);
  EXPECT_FLOAT_EQ(v.resolution[6], 0.06f);
  EXPECT_FLOAT_EQ(v.wave[1], 1.5444f);     // nothing read after the resolution line
  EXPECT_EQ(v.solution_found, 1);
  EXPECT_TRUE(io.boxes.empty());

  irf_values w;
  read_irf_file(split_lines("JOBT TOF\nGEOM sync 0.9\nPROF 7\n0.1 0.2\n"), w, io);
  // The reads share io and the first one left no box, so this one comes from TOF. It does not stop
  // the reading: GEOM and PROF still take effect.
  ASSERT_EQ(io.boxes.size(), 1u);
  EXPECT_EQ(io.boxes[0], " !! JOBT item not defined !!");
  EXPECT_EQ(w.geometry, 3);
  // With sync the number after GEOM lands in rkk; with psd it went to psd.
  EXPECT_FLOAT_EQ(w.rkk, 0.9f);
  EXPECT_EQ(w.prof, 7);
  EXPECT_EQ(w.solution_found, 0);  // a short resolution line: no flag

  irf_values x;
  read_irf_file(split_lines("JOBT XRC\nPROF 5 0.1 0.25 0.3\n0.1 0.2 0.3 0.4 0.5 0.6\n"), x, io);
  EXPECT_EQ(x.job, 0);
  // PROF 5 replaces element 4 alone, 0.4 by its second number 0.25; element 5 keeps the 0.5 of the
  // resolution line, not the 0.3 of PROF.
  EXPECT_FLOAT_EQ(x.resolution[4], 0.25f);
  EXPECT_FLOAT_EQ(x.resolution[5], 0.5f);
  irf_values y;
  // The resolution line is complete here, so the flag can stay 0 only if the x in THRG stops the
  // reading before it.
  read_irf_file(split_lines("THRG 5 x 7\n0.1 0.2 0.3 0.4 0.5 0.6\n"), y, io);
  EXPECT_EQ(y.solution_found, 0);  // a bad number ends the reading
  irf_values z;
  read_irf_file({}, z, io);
  EXPECT_EQ(z.solution_found, 0);
}
