// The profile files written by prf_generator.py (from the file layout alone)
// read by the reader: every value equal to what gfortran reads with the
// record formats (FORTRAN_ORACLE_DIR/NAME.f.txt), and the phases, indices
// and reflection codes equal to what the generator packed with Python's
// struct (NAME.expect).
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plotter/orbst_format_files.h"

namespace {

using namespace vexmira2006;

// Splits a file into lines and the lines into words, dropping blank lines. A file that cannot be
// opened gives an empty result, which is why the callers check for that before they index it.
std::vector<std::vector<std::string>> records(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> out;
  for (std::string s; std::getline(in, s);) {
    std::istringstream w(s);
    std::vector<std::string> r;
    for (std::string t; w >> t;) r.push_back(t);
    if (!r.empty()) out.push_back(r);
  }
  return out;
}
std::vector<std::vector<std::string>> of_kind(const std::vector<std::vector<std::string>>& all, const std::string& k) {
  std::vector<std::vector<std::string>> out;
  // The first word is the kind of the record. It exists, because records() keeps no empty row.
  for (const auto& r : all)
    if (r[0] == k) out.push_back(r);
  return out;
}

class generated : public ::testing::TestWithParam<std::string> {};

TEST_P(generated, equals_gfortran_and_the_generator) {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  // The variable is required: without it the test fails instead of being skipped.
  ASSERT_NE(dir, nullptr);
  const std::string name = GetParam();
  const std::string files = std::string(dir) + "/../prf_generated/";
  typebas b;
  typeadd a;
  // Starting at 1 makes sure that a success is reported by the reader itself.
  int error = 1;
  std::string message;
  read_format_prf(files + name + ".prf", b, a, error, message);
  const auto expect = records(files + name + ".expect");
  ASSERT_FALSE(expect.empty()) << "the generator's values are missing";
  // For a file the reader must refuse, the first record says so, and none of the values below are
  // compared.
  if (expect[0][0] == "error") {
    EXPECT_EQ(error, 1);
    EXPECT_EQ(message, "ERROR: file type IGOR");
    return;
  }
  ASSERT_EQ(error, 0) << message;
  // The first four records are taken by position: X space, points, reflections and regions. The
  // rest are found by their kind.
  EXPECT_EQ(b.scat_var.trimmed(), expect[0][1]);
  EXPECT_EQ(b.npts, std::stoi(expect[1][1]));
  EXPECT_EQ(a.nrefl, std::stoi(expect[2][1]));
  EXPECT_EQ(a.nexcl, std::stoi(expect[3][1]));
  // The generator's reflections: phase, indices, vector number, code.
  const auto refl = of_kind(expect, "refl");
  ASSERT_EQ(refl.size(), static_cast<std::size_t>(a.nrefl));
  for (std::size_t i = 0; i < refl.size(); ++i) {
    EXPECT_EQ(a.ReflNPhase[i], std::stoi(refl[i][2])) << name << " " << i;
    // The packed code is checked twice, by its decoded indices and as the whole number further
    // down, which also covers the bits beside the indices.
    const decoded_code d = decode_reflection_code(a.ReflCode[i]);
    EXPECT_EQ(d.h, std::stoi(refl[i][3])) << name << " " << i;
    EXPECT_EQ(d.k, std::stoi(refl[i][4]));
    EXPECT_EQ(d.l, std::stoi(refl[i][5]));
    EXPECT_EQ(a.ReflPropagV[i], std::stoi(refl[i][6]));
    EXPECT_EQ(a.ReflCode[i], std::stol(refl[i][7])) << name << " " << i;
  }
  if (name == "single") return;  // free format: no record formats to compare
  // gfortran's reading of the same file, field by field (no corrections:
  // the files' zero and displacement terms are 0).
  const auto fort = records(std::string(dir) + "/" + name + ".f.txt");
  ASSERT_FALSE(fort.empty()) << "gfortran's values are missing";
  const auto pts = of_kind(fort, "point");
  ASSERT_EQ(pts.size(), static_cast<std::size_t>(b.npts));
  for (std::size_t i = 0; i < pts.size(); ++i) {
    // The comparison is exact. Both sides must be the float nearest to the decimal text, so a
    // reader that rounds in another way fails here.
    EXPECT_EQ(b.x[i], std::stof(pts[i][1])) << name << " point " << i;
    EXPECT_EQ(b.y[i], std::stof(pts[i][2])) << name << " point " << i;
    EXPECT_EQ(b.ycalc[i], std::stof(pts[i][3])) << name << " point " << i;
  }
  const auto fr = of_kind(fort, "refl");
  ASSERT_EQ(fr.size(), static_cast<std::size_t>(a.nrefl));
  // The reflection records differ by layout. For the names that begin with "block" they hold
  // position, code and vector number; for the column files the indices stand in words 3 to 5 and
  // the vector number in word 6.
  const bool blk = name.rfind("block", 0) == 0;
  for (std::size_t i = 0; i < fr.size(); ++i) {
    EXPECT_EQ(a.ReflXpos[i], std::stof(fr[i][1])) << name << " refl " << i;
    if (blk) {
      EXPECT_EQ(a.ReflCode[i], std::stol(fr[i][2]));
      EXPECT_EQ(a.ReflPropagV[i], std::stoi(fr[i][3]));
    } else {
      const decoded_code d = decode_reflection_code(a.ReflCode[i]);
      EXPECT_EQ(d.h, std::stoi(fr[i][3]));
      EXPECT_EQ(d.k, std::stoi(fr[i][4]));
      EXPECT_EQ(d.l, std::stoi(fr[i][5]));
      EXPECT_EQ(a.ReflPropagV[i], std::stoi(fr[i][6]));
    }
  }
  const auto reg = of_kind(fort, "region");
  ASSERT_EQ(reg.size(), static_cast<std::size_t>(a.nexcl));
  for (std::size_t j = 0; j < reg.size(); ++j) {
    EXPECT_EQ(a.excl_min[j], std::stof(reg[j][1]));
    EXPECT_EQ(a.excl_max[j], std::stof(reg[j][2]));
  }
  const auto vec = of_kind(fort, "vector");
  // Counts the vectors through all phases, since the records list them one after another. The
  // check after the loops makes sure none is left over.
  std::size_t k = 0;
  for (int p = 1; p <= a.nphases; ++p)
    for (int n = 1; n <= a.Nvk[static_cast<std::size_t>(p - 1)]; ++n, ++k) {
      ASSERT_LT(k, vec.size());
      // The table is stored with the component running fastest, then the vector, then the phase.
      // The third component of vector 2 of phase 1 is at 2 + 3 * 1 = 5; a new phase starts 3 *
      // Vk_n2 further on.
      for (int c = 0; c < 3; ++c)
        EXPECT_EQ(a.Vk[static_cast<std::size_t>(c + 3 * ((n - 1) + a.Vk_n2 * (p - 1)))], std::stof(vec[k][1 + c]));
    }
  EXPECT_EQ(k, vec.size());
}

TEST(generated_codes, every_phase_and_index_as_struct_packs_them) {
  const char* dir = std::getenv("FORTRAN_ORACLE_DIR");
  ASSERT_NE(dir, nullptr);
  const auto rows = records(std::string(dir) + "/../prf_generated/codes.txt");
  // Sixteen phases with 255 rows each make 4080 rows. The exact number guards against a list cut
  // short, which would pass the loop unnoticed.
  ASSERT_EQ(rows.size(), 16u * 255u);
  for (const auto& r : rows) {
    const int p = std::stoi(r[0]), h = std::stoi(r[1]), k = std::stoi(r[2]), l = std::stoi(r[3]);
    const long c = std::stol(r[4]);
    // Both directions are checked, packing and unpacking. The loop stops at the first row that
    // differs, so one mistake does not print thousands of messages.
    ASSERT_EQ(reflection_code(p, h, k, l), c) << p << " " << h << " " << k << " " << l;
    const decoded_code d = decode_reflection_code(static_cast<std::int32_t>(c));
    ASSERT_EQ(d.phase, p);
    ASSERT_EQ(d.h, h);
    ASSERT_EQ(d.k, k);
    ASSERT_EQ(d.l, l);
  }
}

// The names are files without their extension. "single" ends after the comparison with the
// generator, as it has no fixed record formats.
INSTANTIATE_TEST_SUITE_P(files, generated,
                         ::testing::Values("col_plus3", "col_minus3", "col_tof", "col_ten_phases", "block",
                                           "block_codes", "single", "igor"));

}  // namespace
