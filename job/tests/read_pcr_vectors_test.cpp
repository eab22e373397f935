// Special reflections, propagation vectors and chiral fractions of control
// files: the slots the special reflections take, the growth of their table
// across phases, patterns and files, the chiral-fraction test and Irf -1 of
// magnetic phases, the written layouts, and the lines the reader refuses.
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "control_file_folder.h"
#include "job_test_support.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

// A job of npatt patterns (Npr 5, constant wavelength) and nph phases (P 1,
// Jbt 0, contributing to every pattern), in the multi-pattern form.
void new_job(int npatt, int nph) {
  deallocate_all();
  job.dims = job_dimensions{100, 100, 50, 10};
  job.NPATT = npatt;
  allocate_arrays();
  init_val();
  job.domain_sets = {};
  for (int n = 1; n <= max_phases; ++n) {  // what init_val keeps from job to job
    job.phase(n).domain_set = 0;
    job.phase(n).Ext_Model = 0;
    job.phase(n).size_conditions = {};
    job.phase(n).shift_conditions = {};
  }
  job.title = "special reflections";
  job.single_pattern_form = 0;
  job.Nph = nph;
  job.NCY = 5;
  job.Eps = 0.2f;
  for (int p = 1; p <= npatt; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    r.W_PAT = 1.0f / static_cast<float>(npatt);
    r.Nba_sign = 1;
    r.lambda1 = r.Lambda2 = 1.54056f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    r.Npr = 5;
  }
  for (int k = 1; k <= nph; ++k) {
    pcr_phase& ph = job.phase(k);
    ph.name = "Phase " + std::to_string(k);
    ph.spg_symbol = "P 1";
    for (int p = 1; p <= npatt; ++p) {
      pcr_phase_pattern& q = ph.pat(p);
      q.contrib = 1;
      q.Npr = 5;
      q.Brind = 1.0f;
      q.Pr3() = 1.0f;
      for (int j = 1; j <= 3; ++j) q.pattern_cell(j) = 5.5f;
      for (int j = 4; j <= 6; ++j) q.pattern_cell(j) = 90.0f;
    }
  }
  pcr_take_output();
}

// The special reflections of phase k in pattern p: hkl (i, -i, k + p), nvk
// i % 3, values slot + 0.5 and codes 10 slot + 1 in their slots from first.
void special(int k, int p, int n, int first) {
  job.phase(k).pat(p).Nsp_Ref = n;
  ASSERT_TRUE(grow_hkl_sp(n, job.Nph, job.NPATT));
  for (int i = 1; i <= n; ++i) {
    job.hkl_sp(1, i, k, p) = i;
    job.hkl_sp(2, i, k, p) = -i;
    job.hkl_sp(3, i, k, p) = k + p;
    job.hkl_sp(4, i, k, p) = i % 3;
    for (int j = 0; j < 3; ++j) {
      const int s = first + 3 * (i - 1) + j;
      job.phase(k).pat(p).profile_value(s) = static_cast<float>(s) + 0.5f;
      job.phase(k).pat(p).profile_code(s) = static_cast<float>(10 * s + 1);
    }
  }
}

void vectors(int k, int jbt, const std::vector<vec3f>& v, bool opposites = false) {
  pcr_phase& ph = job.phase(k);
  ph.Jbt = jbt;
  ph.Nvk = static_cast<int>(v.size()) * (opposites ? 2 : 1);
  ph.Nvk_sign = opposites ? "Y" : "N";
  for (std::size_t i = 0; i < v.size(); ++i) {
    ph.kvec(static_cast<int>(i) + 1) = v[i];
    ph.kvec_code(static_cast<int>(i) + 1) = vec3f{{0.0f, 0.0f, static_cast<float>(10 * i + 1)}};
  }
}

vec3f K(float a, float b, float c) { return vec3f{{a, b, c}}; }

// The number of the first line that begins with the text (0: none), from
// line `from` on.
int line_of(const std::string& text, const std::string& begins, int from = 1) {
  std::istringstream in(text);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n)
    if (n >= from && line.compare(0, begins.size(), begins) == 0) return n;
  return 0;
}

std::string replace_line(const std::string& text, int n, const std::string& with) {
  std::istringstream in(text);
  std::string line, out;
  for (int k = 1; std::getline(in, line); ++k) out += (k == n ? with : line) + "\n";
  return out;
}

class vector_file : public control_file_folder {
 protected:
  static bool read(const std::string& text) {
    return read_job_text(text);
  }
  static std::string written() {
    std::string t = pcr_text(0, 0);
    for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
    return t;
  }
  // The job in memory written, read and written again: the file as a
  // reading leaves it (which must read and write back byte for byte).
  static std::string settled() {
    const std::string first = written();
    EXPECT_TRUE(read(first)) << messages() << first;
    const std::string second = written();
    EXPECT_TRUE(read(second)) << messages() << second;
    EXPECT_EQ(written(), second);
    return second;
  }
};

// The edge case of the layout: phase 2 with two special reflections after
// phase 1 with three takes slots 107 to 112; nothing of it lands in 98..106.
TEST_F(vector_file, special_reflections_take_slots_after_those_of_the_phases_before) {
  new_job(2, 3);
  special(1, 1, 3, 98);
  special(2, 1, 2, 107);
  special(2, 2, 1, 98);  // pattern 2: nothing before it
  special(3, 2, 2, 101);
  job.phase(3).pat(1).contrib = 0;  // not in pattern 1: its Nsp_Ref there is not read
  const std::string file = settled();
  const pcr_phase_pattern& q = job.phase(2).pat(1);
  EXPECT_EQ(q.profile_value(107), 107.5f);
  EXPECT_EQ(q.profile_code(107), 1071.0f);
  EXPECT_EQ(q.profile_value(112), 112.5f);
  for (int s = 98; s <= 106; ++s) EXPECT_EQ(q.profile_value(s), 0.0f) << s;
  EXPECT_EQ(q.profile_value(113), 0.0f);
  EXPECT_EQ(job.phase(3).pat(2).profile_value(101), 101.5f);
  EXPECT_EQ(job.phase(3).pat(2).profile_value(106), 106.5f);
  EXPECT_EQ(job.phase(3).pat(2).profile_value(98), 0.0f);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(job.hkl_sp(1, i, 2, 1), i);
    EXPECT_EQ(job.hkl_sp(2, i, 2, 1), -i);
    EXPECT_EQ(job.hkl_sp(3, i, 2, 1), 3);
    EXPECT_EQ(job.hkl_sp(4, i, 2, 1), i % 3);
  }
  EXPECT_NE(file.find("\n   1  -1   3    1   107.50        1071.000   108.50000    1081.000   109.50000    1091.000\n"),
            std::string::npos)
      << file;
}

TEST_F(vector_file, written_layouts_of_special_reflections) {
  new_job(1, 1);
  pcr_phase_pattern& q = job.phase(1).pat(1);
  q.Nsp_Ref = 0;
  write_special_refl(1, 1);
  EXPECT_EQ(pcr_take_output(), "");  // neither comment line
  special(1, 1, 4, 98);
  const float dhg[4] = {0.05f, 12.5f, 0.0f, 123456.0f};
  for (int i = 0; i < 4; ++i) q.profile_value(98 + 3 * i) = dhg[i];
  write_special_refl(1, 1);
  EXPECT_EQ(pcr_take_output(),
            "! Special reflections:\n"
            "!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift\n"
            "   1  -1   2    1  0.50000E-01     981.000    99.50000     991.000   100.50000    1001.000\n"
            "   2  -2   2    2   12.500        1011.000   102.50000    1021.000   103.50000    1031.000\n"
            "   3  -3   2    0   0.0000        1041.000   105.50000    1051.000   106.50000    1061.000\n"
            "   4  -4   2    1  0.12346E+06    1071.000   108.50000    1081.000   109.50000    1091.000\n");
  job.pattern(1).Uni = 1;  // time of flight: D-HG^2 with three decimals
  write_special_refl(1, 1);
  const std::string tof = pcr_take_output();
  EXPECT_NE(tof.find("\n   1  -1   2    1       0.050     981.000    99.50000"), std::string::npos) << tof;
  EXPECT_NE(tof.find("\n   4  -4   2    1  123456.000    1071.000"), std::string::npos) << tof;
}

// hkl_sp: made with room for 80 (or more) reflections, then grown, keeping
// its contents, for more reflections, phases or patterns; the byte counter
// follows by 16 bytes a reflection.
TEST(hkl_sp_table, grows_keeping_its_contents) {
  job.hkl_sp.release();
  const std::int64_t b0 = bytes_allocated;
  ASSERT_TRUE(grow_hkl_sp(2, 1, 1));
  EXPECT_EQ(job.hkl_sp.extent(2), 80);
  EXPECT_EQ(bytes_allocated - b0, 16 * 80);
  job.hkl_sp(1, 1, 1, 1) = 7;
  job.hkl_sp(4, 80, 1, 1) = -7;
  const int* held = job.hkl_sp.data();
  ASSERT_TRUE(grow_hkl_sp(80, 1, 1));  // room enough: not made again
  EXPECT_EQ(job.hkl_sp.data(), held);
  EXPECT_EQ(bytes_allocated - b0, 16 * 80);
  ASSERT_TRUE(grow_hkl_sp(84, 1, 1));
  EXPECT_EQ(job.hkl_sp.extent(2), 84);
  EXPECT_EQ(bytes_allocated - b0, 16 * 84);
  ASSERT_TRUE(grow_hkl_sp(3, 3, 2));
  EXPECT_EQ(job.hkl_sp.extent(2), 84);
  EXPECT_EQ(job.hkl_sp.extent(3), 3);
  EXPECT_EQ(job.hkl_sp.extent(4), 2);
  EXPECT_EQ(bytes_allocated - b0, 16 * 84 * 3 * 2);
  EXPECT_EQ(job.hkl_sp(1, 1, 1, 1), 7);
  EXPECT_EQ(job.hkl_sp(4, 80, 1, 1), -7);
  EXPECT_EQ(job.hkl_sp(1, 1, 3, 2), 0);
  ASSERT_TRUE(grow_hkl_sp(1, 99, 99));  // at most 16 phases and 7 patterns
  EXPECT_EQ(job.hkl_sp.extent(3), max_phases);
  EXPECT_EQ(job.hkl_sp.extent(4), max_patterns);
  EXPECT_EQ(bytes_allocated - b0, 16 * 84 * max_phases * max_patterns);
  EXPECT_EQ(job.hkl_sp(4, 80, 1, 1), -7);
  job.hkl_sp.release();
  job.hkl_sp.allocate({4, 90});  // not the table's shape: made again
  ASSERT_TRUE(grow_hkl_sp(5, 1, 1));
  EXPECT_EQ(job.hkl_sp.rank, 4);
  EXPECT_EQ(job.hkl_sp.extent(2), 80);
  bytes_allocated = b0;
  job.hkl_sp.release();
}

// A first file makes the table small; a second one with more phases,
// patterns and reflections reads whole, the reflections of its first phases
// kept while the table grows for the later ones, as reading it alone gives.
TEST_F(vector_file, the_table_grows_for_a_later_phase_pattern_and_file) {
  job.hkl_sp.release();
  new_job(1, 1);
  special(1, 1, 2, 98);
  const std::string small = settled();
  job.hkl_sp.release();
  ASSERT_TRUE(read(small)) << messages();
  EXPECT_EQ(job.hkl_sp.extent(2), 80);
  EXPECT_EQ(job.hkl_sp.extent(3), 1);
  EXPECT_EQ(job.hkl_sp.extent(4), 1);

  new_job(2, 3);
  special(1, 1, 2, 98);
  special(1, 2, 84, 98);  // the last slots of a phase: 347 to 349
  special(2, 2, 0, 98);
  special(3, 1, 3, 104);
  const std::string big = settled();
  job.hkl_sp.release();
  ASSERT_TRUE(read(small)) << messages();
  ASSERT_EQ(job.hkl_sp.extent(2) * job.hkl_sp.extent(3) * job.hkl_sp.extent(4), 80);
  ASSERT_TRUE(read(big)) << messages();  // grows in pattern 2 of phase 1
  EXPECT_EQ(job.hkl_sp.extent(2), 84);
  EXPECT_EQ(job.hkl_sp.extent(3), 3);
  EXPECT_EQ(job.hkl_sp.extent(4), 2);
  std::vector<int> after_small;
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k)
      for (int i = 1; i <= job.phase(k).pat(p).Nsp_Ref; ++i)
        for (int c = 1; c <= 4; ++c) after_small.push_back(job.hkl_sp(c, i, k, p));
  EXPECT_EQ(after_small.size(), 4u * (2 + 84 + 3));
  EXPECT_EQ(job.hkl_sp(1, 84, 1, 2), 84);
  EXPECT_EQ(job.hkl_sp(3, 3, 3, 1), 4);
  EXPECT_EQ(job.phase(1).pat(2).profile_value(349), 349.5f);
  EXPECT_EQ(written(), big);
  job.hkl_sp.release();
  ASSERT_TRUE(read(big)) << messages();
  std::vector<int> alone;
  for (int p = 1; p <= 2; ++p)
    for (int k = 1; k <= 3; ++k)
      for (int i = 1; i <= job.phase(k).pat(p).Nsp_Ref; ++i)
        for (int c = 1; c <= 4; ++c) alone.push_back(job.hkl_sp(c, i, k, p));
  EXPECT_EQ(after_small, alone);
}

// The chiral-fraction test over the vectors read, the line after them, and
// Irf -1 of magnetic phases.
TEST_F(vector_file, chiral_fractions_and_irf_of_magnetic_phases) {
  struct chiral_case {
    const char* what;
    const char* symbol;
    int jbt;
    std::vector<vec3f> k;
    bool opposites;
    int flag;          // chiral flag after reading
    bool lines;        // the file holds the chiral lines
    int file_irf2;     // Irf of pattern 2 in the file (pattern 1: 0)
    int irf1, irf2;    // Irf of patterns 1 and 2 after reading
  } cases[] = {
      {"(1/2, 0, 0), primitive: k ~ -k", "P 1", 1, {K(0.5f, 0, 0)}, false, 0, false, 0, -1, -1},
      {"(1/4, 0, 0): chiral", "P 1", 1, {K(0.25f, 0, 0)}, false, 1, true, 3, -1, 3},
      {"(1/2, 0, 0), body centred: 2k absent", "I m m m", -1, {K(0.5f, 0, 0)}, false, 1, true, 0, -1, -1},
      {"(1/2, 1/2, 0), C centred: k ~ -k", "C 2/m", 1, {K(0.5f, 0.5f, 0)}, false, 0, false, 3, -1, 3},
      {"the second vector decides", "P 1", 1, {K(0, 0, 0.5f), K(0.1f, 0, 0)}, false, 1, true, 0, -1, -1},
      {"+-k: the vectors given decide", "P 1", 1, {K(0, 0.5f, 0), K(0, 0, 0.25f)}, true, 1, true, 3, -1, 3},
      {"Jbt 5: no chiral test, Irf kept", "P 1", 5, {K(0.25f, 0, 0)}, false, 0, false, 0, 0, 0},
      {"modulated (Jbt 0)", "P 1", 0, {K(0.25f, 0, 0)}, false, 0, false, 3, 0, 3},
  };
  for (const chiral_case& c : cases) {
    SCOPED_TRACE(c.what);
    new_job(2, 1);
    pcr_phase& ph = job.phase(1);
    ph.spg_symbol = c.symbol;
    set_spacegroup(c.symbol, ph.spg);  // as a reading leaves it
    ph.pat(2).Irf = c.file_irf2;
    vectors(1, c.jbt, c.k, c.opposites);
    ph.chiral_flag = 1;  // written where the reader looks for the fractions
    for (int p = 1; p <= 2; ++p) {
      ph.pat(p).profile_value(39) = 0.25f * static_cast<float>(p);
      ph.pat(p).profile_code(39) = static_cast<float>(10 * p + 1);
    }
    const std::string first = written();
    EXPECT_EQ(first.find("Chiral") != std::string::npos, c.lines) << first;
    ph.chiral_flag = 0;
    ASSERT_TRUE(read(first)) << messages() << first;
    EXPECT_EQ(job.phase(1).chiral_flag, c.flag);
    EXPECT_EQ(job.phase(1).pat(1).Irf, c.irf1);
    EXPECT_EQ(job.phase(1).pat(2).Irf, c.irf2);
    const int n = static_cast<int>(c.k.size());
    EXPECT_EQ(job.phase(1).Nvk, c.opposites ? 2 * n : n);
    if (c.opposites)
      for (int i = 1; i <= n; ++i) EXPECT_EQ(job.phase(1).kvec(n + i)(3), -c.k[static_cast<std::size_t>(i - 1)](3));
    if (c.lines) EXPECT_EQ(job.phase(1).pat(2).profile_value(39), 0.5f);
    const std::string second = written();
    ASSERT_TRUE(read(second)) << messages();
    EXPECT_EQ(written(), second);
    char nvk[32];
    std::snprintf(nvk, sizeof nvk, "0.0000%4d   0\n", -n);
    if (c.opposites) EXPECT_NE(second.find(nvk), std::string::npos) << second;
    // Irf -1 is written back as it was read.
    if (c.irf1 == -1) EXPECT_NE(second.find("\n  -1   5    2      0      0\n"), std::string::npos) << second;
    if (!c.lines) continue;
    // Without the chiral lines (end of file, or another phase next) the flag
    // is 0 and the line after the vectors is read by the next reader.
    const std::string cut = second.substr(0, second.find("! Chiral fraction + code"));
    ASSERT_TRUE(read(cut)) << messages() << cut;
    EXPECT_EQ(job.phase(1).chiral_flag, 0);
    job.Nph = 2;
    job.phase(1).chiral_flag = 1;
    job.phase(2) = job.phase(1);
    job.phase(2).Jbt = 0;
    job.phase(2).Nvk = 0;
    const std::string two = written();
    const std::size_t at = two.find("! Chiral fraction + code");
    const std::size_t next = two.find("!-----", at);
    ASSERT_NE(at, std::string::npos);
    ASSERT_NE(next, std::string::npos);
    const std::string without = two.substr(0, at) + two.substr(next);
    ASSERT_TRUE(read(without)) << messages() << without;
    EXPECT_EQ(job.phase(1).chiral_flag, 0);
    EXPECT_EQ(job.phase(2).name.trimmed(), "Phase 1");
  }
}

// Written only where the reader reads them: no chiral lines for a flag the
// vectors do not bear out; only the first half of the vectors of a negative
// Nvk.
TEST_F(vector_file, the_writer_follows_the_reader) {
  new_job(1, 1);
  vectors(1, 1, {K(0.5f, 0, 0), K(0.25f, 0, 0)}, true);
  job.phase(1).kvec(3) = K(-0.5f, 0, 0);
  job.phase(1).kvec(4) = K(-0.25f, 0, 0);
  job.phase(1).chiral_flag = 1;
  job.phase(1).spg_symbol = "P 1";
  pcr_take_output();
  write_phase_vectors(1);
  const std::string w = pcr_take_output();
  EXPECT_NE(w.find("   0.2500000   0.0000000   0.0000000          Propagation Vector  2\n"
                   "    0.000000    0.000000   11.000000\n"),
            std::string::npos)
      << w;
  EXPECT_EQ(w.find("Propagation Vector  3"), std::string::npos) << w;
  EXPECT_NE(w.find("! Chiral fraction + code"), std::string::npos) << w;
  job.phase(1).kvec(2) = K(0.0f, 0.5f, 0);  // both equivalent to their opposites
  write_phase_vectors(1);
  EXPECT_EQ(pcr_take_output().find("Chiral"), std::string::npos);
  job.phase(1).Nvk = 0;
  write_phase_vectors(1);
  EXPECT_EQ(pcr_take_output(), "");
}

// The line after the vectors given back: traced once, and counted once by
// the line numbers of later messages.
TEST_F(vector_file, a_line_given_back_is_traced_and_counted_once) {
  new_job(1, 2);
  job.title = "vectors print_pcr";
  set_spacegroup("P 1", job.phase(1).spg);
  vectors(1, 1, {K(0.25f, 0, 0)});
  job.phase(2).Nat = 1;
  job.atom(1).Atom = "O1";
  job.atom(1).Typ = "O";
  const std::string text = written();
  ASSERT_EQ(text.find("Chiral"), std::string::npos);  // the flag is 0: the next phase follows the vector
  ASSERT_TRUE(read(text)) << messages();
  std::istringstream in(text);
  std::string line, expected;
  while (std::getline(in, line)) expected += std::string(trim_right(line)) + "\n";
  EXPECT_EQ(read_file("debug_PCR.lst"), expected);
  const int atom = line_of(text, "O1   O");
  ASSERT_GT(atom, 0);
  EXPECT_FALSE(read(replace_line(text, atom, "O1   O     x")));
  char at[64];
  std::snprintf(at, sizeof at, "at line: %4d !", atom);
  EXPECT_NE(messages().find(at), std::string::npos) << messages();
}

struct refused_case {
  const char* what;
  std::function<void()> job_setup;                       // the job written
  std::function<std::string(const std::string&)> edit;  // the file then read
  int code;
  const char* message;
  std::function<int(const std::string&)> line;  // the line named (0: not checked)
};

// The limits (code 100, naming the line) and the lines that do not fit.
TEST_F(vector_file, lines_the_reader_refuses) {
  const auto none = [](const std::string& t) { return t; };
  const auto after = [](const char* begins) {
    return [=](const std::string& t) { return line_of(t, begins); };
  };
  // The control line of phase k, the phase-pattern line of pattern p.
  const auto control = [](const std::string& t, int k) {
    int n = 0;
    for (int i = 0; i < k; ++i) n = line_of(t, "!Nat Dis", n + 1);
    return n + 1;
  };
  const auto irf_line = [](const std::string& t, int k, int p) {
    int n = 0;
    for (int i = 0; i < k; ++i) n = line_of(t, "!Nat Dis", n + 1);
    return line_of(t, "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  " + std::to_string(p), n) + 1;
  };
  // The last line of the block before the special reflections would start.
  const auto block_end = [](int k, const char* last) {
    return [=](const std::string& t) {
      int n = 0;
      for (int i = 0; i < k; ++i) n = line_of(t, "!Nat Dis", n + 1);
      return line_of(t, last, n) + 2;  // the comment, its values, their codes
    };
  };
  const std::vector<refused_case> cases = {
      {"Nvk 49", [] { vectors(1, 0, {K(0.5f, 0, 0)}); },
       [&](const std::string& t) {
         return replace_line(t, control(t, 1), "   0   0   0   0   0   0   0          0.0000  49   0");
       },
       100, "Nvk =    49 for Phase:   1: a phase holds  48 propagation vectors ( 24 with a negative Nvk)",
       [&](const std::string& t) { return control(t, 1); }},
      {"Nvk -25", [] { vectors(1, 0, {K(0.5f, 0, 0)}); },
       [&](const std::string& t) {
         return replace_line(t, control(t, 1), "   0   0   0   0   0   0   0          0.0000 -25   0");
       },
       100, "Nvk =   -25 for Phase:   1", [&](const std::string& t) { return control(t, 1); }},
      {"Nsp_Ref -1", [] {},
       [&](const std::string& t) { return replace_line(t, irf_line(t, 1, 1), "   0   5    0     -1      0"); }, 100,
       "Special reflections of Phase:  1 in Pattern# 1    -1 (Nsp_Ref): a count cannot be negative",
       block_end(1, "!  Pref1")},
      {"past slot 350 in the first phase", [] { special(1, 1, 2, 98); },
       [&](const std::string& t) { return replace_line(t, irf_line(t, 1, 1), "   0   5    0     85      0"); }, 100,
       "Special reflections of Phase:  1 in Pattern# 1 take profile slots  98 to   352: the slots end at 350",
       block_end(1, "!  Pref1")},
      {"past slot 350 after the reflections of phase 1", [] { special(1, 2, 2, 98); },
       [&](const std::string& t) { return replace_line(t, irf_line(t, 2, 2), "   0   5    0     83      0"); }, 100,
       "Special reflections of Phase:  2 in Pattern# 2 take profile slots 104 to   352: the slots end at 350", nullptr},
      {"on the further parameters of the phase", [] {
         job.phase(1).Furth = 1;
         job.phase(1).furth_names(1) = "TLS_T11";
         special(1, 1, 1, 98);
       },
       none, 100,
       "Special reflections of Phase:  1 in Pattern# 1 take profile slots  98 to 100, slots  98 to  98 hold the "
       "further parameters",
       nullptr},
      {"on the further parameters of phase 2 after one of phase 1", [] {
         special(1, 1, 1, 98);
         job.phase(2).Furth = 4;
         for (int i = 1; i <= 4; ++i) job.phase(2).furth_names(i) = "TLS" + std::to_string(i);
         special(2, 1, 1, 101);
       },
       none, 100, "take profile slots 101 to 103, slots  98 to 101 hold the further parameters", nullptr},
      {"a real in h", [] { special(1, 1, 2, 98); },
       [&](const std::string& t) {
         const int n = line_of(t, "   2  -2   2    2");
         return replace_line(t, n, "   2.5  -2   2    2  0.10450E+03     1041.000   105.50000    1051.000");
       },
       3, "Fields expected: h k l nvk D-HG^2 Cod_D-HG^2 D-HL Cod_D-HL Shift Cod_Shift",
       after("   2.5")},
      {"the file ends in the special reflections", [] { special(1, 1, 2, 98); },
       [&](const std::string& t) { return t.substr(0, t.find("   2  -2   2    2")); }, -1,
       "Fields expected: h k l nvk", nullptr},
      {"a letter in a vector", [] { vectors(1, 1, {K(0.25f, 0, 0), K(0.5f, 0, 0)}); },
       [&](const std::string& t) {
         return replace_line(t, line_of(t, "   0.5000000"), "   0.5000000   x   0.0000000");
       },
       7, "Fields expected: kx ky kz of Propagation Vector 2", after("   0.5000000")},
      {"the file ends before the codes of a vector", [] { vectors(1, 0, {K(0.25f, 0, 0)}); },
       [&](const std::string& t) { return t.substr(0, t.find("\n", t.find("Propagation Vector  1")) + 1); }, -1,
       "Fields expected: codes of kx ky kz of Propagation Vector 1", nullptr},
      {"a letter in a chiral fraction", [] {
         vectors(1, 1, {K(0.25f, 0, 0)});
         job.phase(1).chiral_flag = 1;
       },
       [&](const std::string& t) {
         return replace_line(t, line_of(t, "! Chiral fraction") + 1, "       0.25000      a");
       },
       7, "Fields expected: Chiral fraction and its code", nullptr},
      {"a chiral fraction unlike the Shift2 of the block", [] {
         vectors(1, 1, {K(0.25f, 0, 0)});
         job.phase(1).chiral_flag = 1;
         job.phase(1).More = 1;
         job.phase(1).Sol = 1;
         job.phase(1).pat(1).profile_value(39) = 0.75f;
       },
       [&](const std::string& t) {
         return replace_line(t, line_of(t, "! Chiral fraction") + 1, "       0.50000       0.00000");
       },
       100, "The chiral fraction of Phase:  1 in Pattern# 1 differs from slot 39 of its profile block",
       [&](const std::string& t) { return line_of(t, "! Chiral fraction") + 1; }},
  };
  for (const refused_case& c : cases) {
    SCOPED_TRACE(c.what);
    job.hkl_sp.release();
    new_job(2, 2);
    c.job_setup();
    const std::string good = written();
    const std::string bad = c.edit(good);
    EXPECT_FALSE(read(bad)) << bad;
    EXPECT_EQ(findfmt_error, c.code) << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages() << bad;
    if (c.line) {
      char at[64];
      std::snprintf(at, sizeof at, "at line: %4d !", c.line(bad));
      EXPECT_NE(messages().find(at), std::string::npos) << messages() << bad;
    }
  }
  // At the limits: 48 vectors, 24 with their opposites, the last slot 349,
  // further parameters just below the special reflections.
  const std::vector<std::function<void()>> limits = {
      [] { vectors(1, 0, std::vector<vec3f>(48, K(0.5f, 0, 0))); },
      [] { vectors(1, 1, std::vector<vec3f>(24, K(0.5f, 0, 0)), true); },
      [] {
        special(1, 1, 2, 98);
        special(2, 1, 82, 104);
      },
      [] {
        special(1, 1, 1, 98);
        job.phase(2).Furth = 3;
        for (int i = 1; i <= 3; ++i) job.phase(2).furth_names(i) = "TLS" + std::to_string(i);
        special(2, 1, 1, 101);
      },
  };
  for (std::size_t i = 0; i < limits.size(); ++i) {
    SCOPED_TRACE(i);
    job.hkl_sp.release();
    new_job(2, 2);
    limits[i]();
    settled();
  }
  EXPECT_EQ(job.phase(2).pat(1).profile_value(101), 101.5f);
  EXPECT_EQ(job.phase(2).furth_names(3).trimmed(), "TLS3");
}

}  // namespace
