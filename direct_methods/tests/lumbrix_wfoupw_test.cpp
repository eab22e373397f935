/*
 * Checks wfoupw, which compares observed data from the work file E.TMP with values computed from
 * the atoms held in global records. A test enters a fresh folder, fills the globals through
 * set_model and set_counts, writes E.TMP and then calls wfoupw. The first result, rval, covers the
 * strong reflections and runs up to 1000. The second, rall, covers the groups and runs up to 200.
 * Since the model and counts are global, they must be in place before the call and must agree with
 * the records on disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "direct_methods/lumbrix_control.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_wfoupw.h"
#include "direct_methods/tests/lumbrix_test_dir.h"

namespace fs = std::filesystem;
using namespace lumbrix;

namespace {


// P1, one carbon type, the given atoms of the peak list.
void set_model(const std::vector<std::array<float, 3>>& atoms) {
  reset_records();
  fill_sintab();
  sca.NSYM = 1;
  sca.ICENT = 1;
  sca.IROT[0] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  sca.TRANS[0] = {0, 0, 0};
  sca.NTYPE = 1;
  sca.IZAT[0] = 6;
  sca.NZCELL[0] = 1;
  // Each call puts BO back to zero, so a test that needs another value must set it after
  // set_model.
  sca.BO = 0.0f;
  posi.NAT = static_cast<int>(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) {
    posi.IPTYP[i] = 1;
    posi.XP[i] = atoms[i][0];
    posi.YP[i] = atoms[i][1];
    posi.ZP[i] = atoms[i][2];
    posi.OCP[i] = 1.0f;
  }
}

// The first four counts add up to the number of records expected in E.TMP, here 3 + 1 + 2 + 0 = 6
// for hand_records. NGROUP is separate: it is the highest group number, and groups below it may be
// empty.
void set_counts(int nlarge, int nweak, int novl, int nmed, int ngroup) {
  ftag.NLARGE = nlarge;
  ftag.NWEAK = nweak;
  powd.NOVL = novl;
  powd.NMED = nmed;
  powd.NGROUP = ngroup;
}

// Expected values take the scattering factor from fform, so no tabulated carbon value is written
// into the tests.
float carbon_at(float s2) {
  float f = 0;
  const int z = 6;
  fform(1, s2, 0, &z, &f);
  return f;
}

// Strong resolved (group 1), a pair of systematically coincident strong ones
// (group 2), a weak one (group 3), no group 4, an overlapped pair (group 5);
// one atom at the origin and s^2 = 0, so every |F| is f0.
std::vector<refpw_record> hand_records() {
  // After the indices come ep, s^2, dobs, nvei, ngrup and nmult. The multiplicities of a group add
  // up, 4 + 4 = 8 for group 2 and 3 + 6 = 9 for group 5, and both members of a group carry the
  // same dobs.
  return {
      {0, 0, 1, 2.0f, 0.0f, 3.0f, 1, 1, 2, 1.0f, 1.0f},   {0, 1, 0, 1.5f, 0.0f, 4.0f, -2, 2, 4, 1.0f, 1.0f},
      {1, 0, 0, 1.5f, 0.0f, 4.0f, -2, 2, 4, 1.0f, 1.0f},  {1, 1, 0, 0.2f, 0.0f, 1.0f, 1, 3, 1, 1.0f, 1.0f},
      {1, 1, 1, 0.9f, 0.0f, 5.0f, 2, 5, 3, 1.0f, 1.0f},   {2, 0, 0, 0.8f, 0.0f, 5.0f, 2, 5, 6, 1.0f, 1.0f},
  };
}

}  // namespace

// Six records must take 228 bytes. The values are compared exactly because a binary round trip
// must not round the floats, and the -2 in nvei checks that the sign survives.
TEST(LumbrixWfoupw, WorkFileRoundTripsIn38ByteRecords) {
  in_temp_dir d("roundtrip");
  const auto recs = hand_records();
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  EXPECT_EQ(fs::file_size("E.TMP"), 38u * recs.size());
  std::vector<refpw_record> back;
  ASSERT_TRUE(read_refpw_file("E.TMP", back));
  ASSERT_EQ(back.size(), recs.size());
  for (std::size_t i = 0; i < recs.size(); ++i) {
    EXPECT_EQ(back[i].l, recs[i].l);
    EXPECT_EQ(back[i].ep, recs[i].ep);
    EXPECT_EQ(back[i].dobs, recs[i].dobs);
    EXPECT_EQ(back[i].nvei, recs[i].nvei);
    EXPECT_EQ(back[i].ngrup, recs[i].ngrup);
    EXPECT_EQ(back[i].nmult, recs[i].nmult);
  }
}

// Both results have the form scale * (1 - (sum of sqrt(o * c))^2 / (sum of o * sum of c)), so f0
// cancels. With ETRUNC 0.7 rval is about 6.99, and rall is 200 * (1 - 995.80 / 1020), about 4.74.
// With 1.8 a single strong reflection is left, and one pair fits itself exactly, giving 0.
TEST(LumbrixWfoupw, HandComputedStrongAndGroupValues) {
  in_temp_dir d("hand");
  set_model({{0.0f, 0.0f, 0.0f}});
  set_counts(3, 1, 2, 0, 5);
  ASSERT_TRUE(write_refpw_file("E.TMP", hand_records()));
  const double f0 = carbon_at(0.0f);
  const double r2 = std::sqrt(2.0);
  // Strong: (Fo, Fc) = (2, f0) resolved, and (sqrt 2, f0) twice through group 2.
  const double s1 = std::sqrt(2.0 * f0) + 2.0 * std::sqrt(r2 * f0), s2 = 2.0 + 2.0 * r2, s3 = 3.0 * f0;
  // Groups: (Io, Ic / f0^2) = (9, 2), (16, 8), (1, 1), nothing, (25, 9).
  const double u1 = 3.0 * r2 + 8.0 * r2 + 1.0 + 15.0, u2 = 51.0, u3 = 20.0;
  struct kase {
    float etrunc;
    double rval;
  };
  // With ETRUNC above 1.5 the coincident pair drops out of the strong sums but
  // its group stays in the group sums.
  for (const kase c : {kase{0.7f, 1000.0 * (1.0 - s1 * s1 / (s2 * s3))}, kase{1.8f, 0.0}}) {
    float rval = -1, rall = -1;
    ASSERT_TRUE(wfoupw(rval, c.etrunc, rall, "JOB")) << lumbrix_error_message.str();
    EXPECT_NEAR(rval, c.rval, 1e-3) << c.etrunc;
    EXPECT_NEAR(rall, 200.0 * (1.0 - u1 * u1 / (u2 * u3)), 1e-3) << c.etrunc;
  }
}

TEST(LumbrixWfoupw, TheTrueModelGivesNearZeroAndAWrongOneDoesNot) {
  in_temp_dir d("true");
  const std::vector<std::array<float, 3>> atoms = {{0.1f, 0.2f, 0.3f}, {0.45f, 0.15f, 0.7f}, {0.8f, 0.6f, 0.05f}};
  set_model(atoms);
  // A large B, so that the temperature factors differ much between reflections.
  sca.BO = 20.0f;
  // Reflections of a 10 A cubic cell with observed amplitudes from the model
  // itself in double precision (scaled by 3): the resolved ones first, then
  // overlap groups of two.
  const std::vector<std::array<int, 3>> hkl = {{1, 0, 0}, {0, 1, 1}, {1, 2, 0}, {2, 1, 1}, {1, 1, 3},
                                               {3, 0, 1}, {2, 2, 1}, {0, 3, 2}, {1, 3, 1}, {3, 2, 0}};
  // Squared structure factor of equal atoms: f^2 times the squared modulus of the summed phase
  // factors.
  auto fsq = [&](const std::array<int, 3>& r, float s2) {
    std::complex<double> sum = 0;
    for (const auto& a : atoms)
      sum += std::polar(1.0, 2.0 * M_PI * (r[0] * a[0] + r[1] * a[1] + r[2] * a[2]));
    const double f = carbon_at(s2);
    return f * f * std::norm(sum);
  };
  std::vector<refpw_record> recs;
  const int nres = 6;
  for (std::size_t i = 0; i < hkl.size(); ++i) {
    const auto& r = hkl[i];
    // For a 10 A cubic cell s^2 is (h^2 + k^2 + l^2) / (4 * 10^2), so (1, 0, 0) gives 0.0025.
    const float s2 = static_cast<float>((r[0] * r[0] + r[1] * r[1] + r[2] * r[2]) / 400.0);
    refpw_record e{r[0], r[1], r[2], 0, s2, 0, 1, 0, 2, 1.0f, 1.0f};
    // Three carbon atoms give a sum of f^2 of 3 * f^2. ep is divided by its root, so ep *
    // sqrt(fj2) gives back 3 * |F|.
    e.fj2 = 3.0f * carbon_at(s2) * carbon_at(s2);
    if (static_cast<int>(i) < nres) {
      e.ngrup = static_cast<int>(i) + 1;
      e.dobs = static_cast<float>(3.0 * std::sqrt(2.0 * fsq(r, s2)));
      e.ep = static_cast<float>(std::sqrt(fsq(r, s2) / e.fj2) * 3.0);
    } else {
      // Rounds down to the first member of the pair: 6 and 7 give 6, 8 and 9 give 8. The groups
      // are then 7 and 8, following the six resolved ones.
      const std::size_t first = i - (i - nres) % 2;
      e.ngrup = nres + 1 + static_cast<int>(i - nres) / 2;
      e.nvei = 2;
      e.ep = 1.0f;
      // The members of a group overlap: they carry the first one's s^2.
      const auto& a = hkl[first];
      const float s2a = static_cast<float>((a[0] * a[0] + a[1] * a[1] + a[2] * a[2]) / 400.0);
      e.wu = s2a;
      // Both members have multiplicity 2, so the squared dobs is 9 * 2 * (sum of the two squared
      // amplitudes), evaluated at the shared s^2.
      e.dobs = static_cast<float>(3.0 * std::sqrt(2.0 * (fsq(hkl[first], s2a) + fsq(hkl[first + 1], s2a))));
    }
    recs.push_back(e);
  }
  set_counts(nres, 0, 4, 0, nres + 2);
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  float rval = -1, rall = -1;
  ASSERT_TRUE(wfoupw(rval, 0.7f, rall, "JOB")) << lumbrix_error_message.str();
  // The scale of 3 cancels in the ratio, so a perfect model gives zero up to rounding, which may
  // fall slightly below it.
  EXPECT_GE(rval, -0.01f);
  EXPECT_LT(rval, 1.0f);
  EXPECT_GE(rall, -0.01f);
  EXPECT_LT(rall, 0.2f);
  // The atoms moved: both values grow well beyond that.
  posi.XP[0] = 0.3f;
  // Only the atoms change; E.TMP and the counts stay, so the second call must compute its values
  // anew from posi.
  posi.ZP[1] = 0.2f;
  ASSERT_TRUE(wfoupw(rval, 0.7f, rall, "JOB"));
  EXPECT_GT(rval, 20.0f);
  EXPECT_GT(rall, 4.0f);
  EXPECT_LE(rval, 1000.0f);
  EXPECT_LE(rall, 200.0f);
}

// Without atoms every calculated value is zero, and both results must be exactly their upper
// limits.
TEST(LumbrixWfoupw, EmptyPeakListGivesTheWorstValues) {
  in_temp_dir d("empty");
  set_model({});
  set_counts(3, 1, 2, 0, 5);
  ASSERT_TRUE(write_refpw_file("E.TMP", hand_records()));
  float rval = 0, rall = 0;
  ASSERT_TRUE(wfoupw(rval, 0.7f, rall, "JOB"));
  EXPECT_EQ(rval, 1000.0f);
  EXPECT_EQ(rall, 200.0f);
}

TEST(LumbrixWfoupw, RefusesMissingShortOrOutOfRangeInput) {
  in_temp_dir d("errors");
  set_model({{0.0f, 0.0f, 0.0f}});
  float rval = 0, rall = 0;
  set_counts(3, 1, 2, 0, 5);
  lumbrix_error = false;
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "no E.TMP";
  EXPECT_TRUE(lumbrix_error);

  // The counts still ask for six records, so the file ends one short.
  auto recs = hand_records();
  recs.pop_back();
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  lumbrix_error = false;
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "five records of six";
  EXPECT_NE(lumbrix_error_message.str().find("fewer than 6"), std::string::npos) << lumbrix_error_message.str();

  {
    // 40 bytes are one record of 38 and two left over.
    std::ofstream("E.TMP", std::ios::binary) << std::string(40, 'x');
  }
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "not whole records";

  recs = hand_records();
  recs[4].ngrup = 8001;
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "group over 8000";
  recs[4].ngrup = 0;
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "group 0";

  // Good records again, so the refusals that follow come from the counts alone.
  ASSERT_TRUE(write_refpw_file("E.TMP", hand_records()));
  set_counts(3, 1, 2, 0, 8001);
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "NGROUP over 8000";
  // 8000 + 1 gives a total of 8001, one over the limit.
  set_counts(8000, 1, 0, 0, 5);
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "NTOT over 8000";
  EXPECT_NE(lumbrix_error_message.str().find("1..8000"), std::string::npos) << lumbrix_error_message.str();
  set_counts(0, 0, 0, 0, 5);
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "no reflection";
  set_counts(3, 1, 2, 1, 5);
  EXPECT_FALSE(wfoupw(rval, 0.7f, rall, "JOB")) << "a medium reflection beyond the six records";
  set_counts(3, 1, 2, 0, 5);
  lumbrix_error = false;
  // Correct input must work again after the refusals, and this call also supplies the rall used
  // for comparison below.
  EXPECT_TRUE(wfoupw(rval, 0.7f, rall, "JOB"));
  // Group 8000 is the last one allowed; the group sums are those of group 5.
  const float rall5 = rall;
  recs = hand_records();
  recs[4].ngrup = recs[5].ngrup = 8000;
  ASSERT_TRUE(write_refpw_file("E.TMP", recs));
  // NGROUP must rise with the group number; the empty groups in between add nothing to the sums.
  set_counts(3, 1, 2, 0, 8000);
  ASSERT_TRUE(wfoupw(rval, 0.7f, rall, "JOB")) << lumbrix_error_message.str();
  EXPECT_NEAR(rall, rall5, 1e-4f);
}
