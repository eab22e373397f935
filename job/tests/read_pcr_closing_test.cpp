// The soft constraints of a phase and the closing sections of a control file:
// the labels resolved to atoms, the values the reader changes (sigma floors,
// step signs, ranges clamped), the calculation-mode blocks and restraints as
// written, and the files refused with their messages and lines.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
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
#include "text/string_utilities.h"

namespace {

// The base class brings the folder in which the tests write and read their files. The limit c=20
// written here is what the refusal tests lean on: 21 limits lines or a parameter numbered 21 must
// fail, while parameter 20 must still read.
class closing : public control_file_folder {
 protected:
  void SetUp() override {
    // The base set-up comes first because write_file belongs to the folder it prepares.
    control_file_folder::SetUp();
    // 20 refined parameters at most.
    write_file("quorvel.dim", "a=100\nb=100\nc=20\nd=10\n");
  }
};

// A new job of npatt patterns and nph plain phases, nothing refined, and the
// values init_val keeps from job to job cleared.
void new_job(int npatt, int nph = 1, int cry = 0) {
  // The order matters: the old arrays are released, the dimensions are set, the arrays are
  // allocated to those dimensions, and init_val then fills them. Values given before init_val
  // could be overwritten by it, so the job's own settings follow afterwards.
  deallocate_all();
  // These are the same four numbers as in the quorvel.dim file of SetUp, so a job built in memory
  // and one read from a file have the same limits.
  job.dims = job_dimensions{100, 100, 20, 10};
  job.NPATT = npatt;
  allocate_arrays();
  init_val();
  // The loop runs over max_phases and not over nph: a test with one phase may follow one with two,
  // and the second phase's old settings must not survive.
  for (int n = 1; n <= max_phases; ++n) {
    job.phase(n).Ext_Model = 0;
    job.phase(n).domain_set = 0;
    job.phase(n).size_conditions = {};
    job.phase(n).shift_conditions = {};
  }
  job.T_ini = job.Anneal = job.Accept = job.Polarp = job.Polarm = 0;
  job.NumTemps = job.NumThCyc = job.InitConf = job.Seed_Random = job.NAlgor = job.itypd = job.ub_given = 0;
  job.UB = {};
  job.restraints = {};
  job.title = "closing";
  job.single_pattern_form = 0;
  job.Nph = nph;
  job.Chi2 = 0;
  job.Opt = job.Aut = 0;
  job.Cry = cry;
  job.NCY = 5;
  job.Eps = 0.2f;
  job.R_at = job.R_an = job.R_pr = job.R_gl = 1.0f;
  for (int p = 1; p <= npatt; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    // The kind of calculation decides the pattern's type: Cry 4 takes Job 2, the others 0. Only
    // Cry 0 gets profile number 7 on the next line; any other Cry gets 0.
    r.Job = cry == 4 ? 2 : 0;
    r.Npr = cry != 0 ? 0 : 7;
    // The weights are shared equally so that they add up to 1: two patterns get 0.5 each.
    r.W_PAT = 1.0f / static_cast<float>(npatt);
    r.Nba_sign = 1;
    r.lambda1 = 1.54056f;
    r.Lambda2 = 1.54439f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    r.lambda_weight = 1.0f;
  }
  for (int k = 1; k <= nph; ++k) {
    pcr_phase& ph = job.phase(k);
    ph.spg_symbol = "P 1";
    for (int p = 1; p <= npatt; ++p) {
      pcr_phase_pattern& q = ph.pat(p);
      q.contrib = 1;
      // Cry 1 to 3 get Irf 4, the form in which the reader takes their phase blocks, so what is
      // written reads back alike. Cry 0 and Cry 4 keep Irf 0.
      q.Irf = cry != 0 && cry != 4 ? 4 : 0;
      q.Pr3() = 1.0f;
      q.Brind = 1.0f;
      if (q.Irf == 4) q.RMua = 1.0f;
      // The phase repeats the pattern's profile number and job type, so the pattern loop above has
      // to run before this one.
      q.Npr = job.pattern(p).Npr;
      q.Jtyp = job.pattern(p).Job;
    }
  }
}

// Atoms of phase k with the labels given (after the atoms of the phases
// before it).
void set_atoms(int k, const std::vector<const char*>& labels) {
  // The atoms of all phases lie one after another in one table, so the phase starts behind the Nat
  // of the phases before it. With three atoms in phase 1, the first atom of phase 2 is number 4.
  // Phases must therefore be filled in rising order; changing Nat of phase 1 later would shift the
  // place of phase 2.
  int before = 0;
  for (int n = 1; n < k; ++n) before += job.phase(n).Nat;
  job.phase(k).Nat = static_cast<int>(labels.size());
  for (std::size_t i = 0; i < labels.size(); ++i) {
    pcr_atom& a = job.atom(before + static_cast<int>(i) + 1);
    // A whole fresh record replaces the old one, so coordinates or codes left by an earlier case
    // do not reach the written text.
    a = pcr_atom{};
    a.Atom = labels[i];
    a.Typ = "O";
    a.value(5) = 1.0f;
  }
}

// Writes the job in memory as control file text, with 0 and 0 as the two arguments of pcr_text.
// Afterwards Nba is made non-negative in all seven patterns, so a sign standing in it after the
// writing does not affect the next comparison of texts.
std::string write_text() {
  const std::string t = pcr_text(0, 0);
  for (int p = 1; p <= 7; ++p) job.pattern(p).Nba = std::abs(job.pattern(p).Nba);
  return t;
}

// The 1-based number of the first line of t that begins with prefix.
int line_of(const std::string& t, const std::string& prefix) {
  int n = 1;
  for (std::size_t a = 0; a < t.size(); ++n) {
    if (t.compare(a, prefix.size(), prefix) == 0) return n;
    const std::size_t b = t.find('\n', a);
    if (b == std::string::npos) break;
    a = b + 1;
  }
  return 0;
}

// A text that is not found marks the test as failed but does not stop it: the input comes back
// unchanged, and the callers go on with it. Only the first occurrence is replaced, so from must be
// long enough to hit the intended line.
std::string replace_first(std::string t, const std::string& from, const std::string& to) {
  const std::size_t a = t.find(from);
  EXPECT_NE(a, std::string::npos) << from;
  if (a != std::string::npos) t.replace(a, from.size(), to);
  return t;
}

// The line of t that begins with prefix (its first, or with last its last),
// its line end included.
std::string line_beginning(const std::string& t, const std::string& prefix, bool last = false) {
  std::size_t a = std::string::npos;
  // The step to the next line is the position of the line end plus 1. Without the check at the
  // loop's end, a last line with no line end would give npos + 1, which wraps to 0, and the search
  // would start again from the top without end.
  for (std::size_t b = 0; b < t.size(); b = t.find('\n', b) + 1) {
    if (t.compare(b, prefix.size(), prefix) == 0) {
      a = b;
      if (!last) break;
    }
    if (t.find('\n', b) == std::string::npos) break;
  }
  EXPECT_NE(a, std::string::npos) << prefix;
  if (a == std::string::npos) return {};
  // The + 1 takes the line end into the result, so a caller can replace a whole line by several
  // copies or by another full line without joining it to its neighbour.
  return t.substr(a, t.find('\n', a) - a + 1);
}

// Works as line_of does but goes on to the end of the text and keeps the latest match. It is
// needed where a line is repeated and the reader is to name the last copy; it too returns 0 for no
// match.
int last_line_of(const std::string& t, const std::string& prefix) {
  int n = 1, found = 0;
  for (std::size_t a = 0; a < t.size(); ++n) {
    if (t.compare(a, prefix.size(), prefix) == 0) found = n;
    const std::size_t b = t.find('\n', a);
    if (b == std::string::npos) break;
    a = b + 1;
  }
  return found;
}

// The first from after marker replaced by to.
std::string replace_after(std::string t, const std::string& marker, const std::string& from, const std::string& to) {
  const std::size_t m = t.find(marker);
  EXPECT_NE(m, std::string::npos) << marker;
  const std::size_t a = m == std::string::npos ? m : t.find(from, m + marker.size());
  EXPECT_NE(a, std::string::npos) << from;
  if (a != std::string::npos) t.replace(a, from.size(), to);
  return t;
}

void add_distance(int k, const char* a1, const char* a2, float sigma = 0.01f) {
  pcr_phase& ph = job.phase(k);
  // The count is raised first and then used as the index, since the tables count from 1: the first
  // call fills entry 1 and leaves Dis at 1.
  distance_constraint& c = ph.dist_constraints(++ph.Dis);
  // Clearing the entry also drops atom numbers and translations of an earlier job; only the labels
  // are given here, and the reader has to find the numbers.
  c = distance_constraint{};
  c.atom1 = a1;
  c.atom2 = a2;
  c.symop = 1;
  c.dist = 2.0f;
  c.sigma = sigma;
}

// The third atom gets a symmetry operator and translation of its own, different from those of the
// second, so that an exchange of the two in writing or reading would show.
void add_angle(int k, const char* a1, const char* a2, const char* a3, float sigma = 0.5f) {
  pcr_phase& ph = job.phase(k);
  angle_constraint& c = ph.angle_constraints(++ph.Ang);
  c = angle_constraint{};
  c.atom1 = a1;
  c.atom2 = a2;
  c.atom3 = a3;
  c.symop1 = 1;
  c.symop2 = 2;
  c.trans2 = vec3f{-1.0f, 0.0f, 1.0f};
  c.angle = 109.5f;
  c.sigma = sigma;
}

// Each case is written, read and written again. A label without an atom is no error: the
// constraint stays, with atom number 0. As the second text must equal the first, the labels
// themselves have to be kept, whether or not they were resolved.
TEST_F(closing, labels_resolve_to_the_atom_table) {
  struct label_case {
    const char* what;
    std::vector<const char*> atoms2;  // the atoms of phase 2 (phase 1 holds three)
    std::vector<const char*> labels;  // two: a distance, three: an angle
    std::vector<int> expected;        // atom numbers in the table (0: unresolved)
  };
  // Phase 1 holds three atoms, so phase 2 counts from 4. In the repeated-label cases O1, Fe1, O1
  // are atoms 4, 5 and 6. With labels O1 and Fe1 the search is complete at atom 5, and O1 stays 4.
  // With O1 and Xx it never completes, runs on to atom 6 and replaces the 4 by 6.
  const std::vector<label_case> cases = {
      {"two atoms of the second phase", {"Fe1", "O1", "O2"}, {"O2", "Fe1"}, {6, 4}},
      {"an atom and its own image", {"Fe1", "O1"}, {"O1", "O1"}, {5, 5}},
      {"a label no atom has", {"Fe1", "O1"}, {"Fe1", "Xx"}, {4, 0}},
      {"labels match in all four characters, case included", {"Fe1", "O1"}, {"fe1", "Fe10"}, {0, 0}},
      {"a label of the first phase only", {"Fe1"}, {"Ca1", "Fe1"}, {0, 4}},
      {"a repeated label: the first atom once both are found", {"O1", "Fe1", "O1"}, {"O1", "Fe1"}, {4, 5}},
      {"a repeated label: the last atom while the other is missing", {"O1", "Fe1", "O1"}, {"O1", "Xx"}, {6, 0}},
      {"an angle", {"O1", "Fe1", "O2"}, {"O1", "Fe1", "O2"}, {4, 5, 6}},
      {"an angle round one atom and its images", {"O1", "Fe1"}, {"O1", "Fe1", "O1"}, {4, 5, 4}},
      {"an angle over a repeated label: the first atom once all are found", {"O1", "Fe1", "O2", "O1"},
       {"O1", "Fe1", "O2"}, {4, 5, 6}},
      {"an angle over a repeated label: the last atom while one is missing", {"O1", "Fe1", "O1"},
       {"O1", "Fe1", "Xx"}, {6, 5, 0}},
  };
  for (const label_case& c : cases) {
    SCOPED_TRACE(c.what);
    new_job(1, 2);
    // Phase 1 has to be filled before phase 2, because set_atoms adds up the Nat of the earlier
    // phases to find its place. Its Ca labels appear in no phase 2 list, so a wrong hit in phase 1
    // would show as a number below 4.
    set_atoms(1, {"Ca1", "Ca2", "Ca3"});
    set_atoms(2, c.atoms2);
    if (c.labels.size() == 2) add_distance(2, c.labels[0], c.labels[1]);
    else add_angle(2, c.labels[0], c.labels[1], c.labels[2]);
    // Numbers left from an earlier job are not kept.
    job.phase(2).dist_constraints(1).n1 = job.phase(2).dist_constraints(1).n2 = 99;
    // The marks are set in memory only, after the constraint was added, and must be gone after the
    // reading: an unresolved label has to give 0 and not leave the 99.
    job.phase(2).angle_constraints(1).n1 = job.phase(2).angle_constraints(1).n3 = 99;
    const std::string t = write_text();
    read_text(t);
    ASSERT_EQ(findfmt_error, 0) << messages() << t;
    if (c.labels.size() == 2) {
      const distance_constraint& d = job.phase(2).dist_constraints(1);
      EXPECT_EQ(d.n1, c.expected[0]);
      EXPECT_EQ(d.n2, c.expected[1]);
    } else {
      const angle_constraint& a = job.phase(2).angle_constraints(1);
      EXPECT_EQ(a.n1, c.expected[0]);
      EXPECT_EQ(a.n2, c.expected[1]);
      EXPECT_EQ(a.n3, c.expected[2]);
    }
    EXPECT_EQ(write_text(), t);
  }
}

TEST_F(closing, labels_of_other_phases_and_the_last_atom_of_the_table) {
  // A label that only a later phase has does not resolve.
  new_job(1, 2);
  // Fe1 and O1 are atoms 1 and 2 and Mn1 would be 3. The expected 0 shows that the search for a
  // constraint of phase 1 does not go past the atoms of phase 1.
  set_atoms(1, {"Fe1", "O1"});
  set_atoms(2, {"Mn1"});
  add_distance(1, "Fe1", "Mn1");
  read_text(write_text());
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.phase(1).dist_constraints(1).n1, 1);
  EXPECT_EQ(job.phase(1).dist_constraints(1).n2, 0);
  // The last record of the atom table resolves.
  new_job(1, 2);
  // The 829 atoms of phase 1 put the single atom of phase 2 at number 830, which the checks below
  // compare with max_atoms. A search that stopped one record early would leave 0 here.
  set_atoms(1, std::vector<const char*>(829, "O1"));
  set_atoms(2, {"Fe1"});
  add_distance(2, "Fe1", "Fe1");
  read_text(write_text());
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.phase(2).dist_constraints(1).n1, max_atoms);
  EXPECT_EQ(job.phase(2).dist_constraints(1).n2, max_atoms);
}

TEST_F(closing, sigma_floors_and_written_lines_of_the_constraints) {
  new_job(1);
  set_atoms(1, {"Fe1", "O1"});
  add_distance(1, "Fe1", "O1", 0.0f);
  // A sigma of 5.0e-9 is not 0 in memory, but the distance line has only five decimals, so it
  // stands in the file as 0.00000. The reader then has to raise it just as it does the plain 0
  // above.
  add_distance(1, "Fe1", "O1", 5.0e-9f);
  add_angle(1, "O1", "Fe1", "O1", 0.0f);
  add_angle(1, "O1", "Fe1", "O1", 5.0e-8f);
  job.phase(1).angle_constraints(1).trans1 = vec3f{0.5f, -0.5f, 0.0f};
  read_text(write_text());
  ASSERT_EQ(findfmt_error, 0) << messages();
  const pcr_phase& ph = job.phase(1);
  EXPECT_EQ(ph.dist_constraints(1).sigma, 1.0e-5f);
  EXPECT_EQ(ph.dist_constraints(2).sigma, 1.0e-5f);
  // The floor for angles is ten times that for distances. An angle's sigma is written with two
  // decimals, so the floor appears as 0.00 in the text and is applied anew at the next reading;
  // the distance floor of 0.00001 is visible in its line.
  EXPECT_EQ(ph.angle_constraints(1).sigma, 1.0e-4f);
  EXPECT_EQ(ph.angle_constraints(2).sigma, 1.0e-4f);
  EXPECT_EQ(ph.angle_constraints(1).trans1(2), -0.5f);
  EXPECT_EQ(ph.angle_constraints(1).trans2(1), -1.0f);
  const std::string w = write_text();
  EXPECT_NE(w.find("! Soft distance constraints:\n"
                   "Fe1  O1     1    0.00000    0.00000    0.00000    2.00000    0.00001\n"),
            std::string::npos) << w;
  // A translation that fills its field gets a blank before it.
  EXPECT_NE(w.find("! Soft angle constraints:\n"
                   "O1   Fe1  O1     1   2  0.5000 -0.5000 0.0000 -1.0000 0.0000 1.0000 109.50 0.00\n"),
            std::string::npos) << w;
  // A magnetic phase (Jbt +-1, +-5) writes its moments, not angles.
  for (int jbt : {1, -5}) {
    SCOPED_TRACE(jbt);
    new_job(1);
    job.phase(1).Jbt = jbt;
    job.phase(1).Mom = 2;
    // Ang is set without filling any angle constraint. If the writer went by this count instead of
    // by Jbt, an angle section would appear, and the search for "angle" in the text would find it.
    job.phase(1).Ang = 3;
    job.phase(1).moment_constraints(1) = {"Fe", 4.5f, 0.1f};
    // Both numbers take eight characters, the full width the first row gives its values, so
    // without the extra blanks they would run into the symbol and into each other.
    job.phase(1).moment_constraints(2) = {"Mn", -100.0f, 12.5f};
    const std::string m = write_text();
    EXPECT_EQ(m.find("angle"), std::string::npos);
    EXPECT_NE(m.find("! Soft moment constraints:\nFe   4.500 0.10000\nMn -100.000 12.50000\n"), std::string::npos) << m;
    read_text(m);
    ASSERT_EQ(findfmt_error, 0) << messages();
    EXPECT_EQ(job.phase(1).moment_constraints(2).moment, -100.0f);
    EXPECT_EQ(job.phase(1).moment_constraints(2).sigma, 12.5f);
  }
}

TEST_F(closing, limits_keep_their_step_sign) {
  struct limit_case {
    int cry;
    float step;     // as given in the file
    float stored;   // DVX after reading
    float flag;     // VX after reading
    const char* written;  // the step column as written again
  };
  // The reader splits the step: DVX gets its size and VX is 1 if it was negative, otherwise 0. The
  // writer joins them again for Cry 3, so 0.5 with flag 1 becomes -0.5000. A size under 0.001 is
  // written as 0.001 with its sign kept, as with -0.0002. For Cry 0 the step column is written as
  // 0 whatever is stored.
  const std::vector<limit_case> cases = {
      {3, -0.5f, 0.5f, 1.0f, "     -0.5000"},  {3, 0.25f, 0.25f, 0.0f, "      0.2500"},
      {3, -0.0002f, 0.0002f, 1.0f, "     -0.0010"}, {0, -0.5f, 0.5f, 1.0f, "      0.0000"},
  };
  for (const limit_case& c : cases) {
    SCOPED_TRACE(c.step);
    SCOPED_TRACE(c.cry);
    new_job(1, 1, c.cry);
    job.Nre = 1;
    job.n_refined = 4;
    // Two kinds of index meet here. ILI(1) says that the first limits line is for parameter 4; the
    // limits and the name are then stored under the parameter number 4, while the step, its flag
    // and the boundary condition are stored under the line number 1.
    job.w.ILI(1) = 4;
    job.w.VLIM1(4) = -1.0f;
    job.w.VLIM2(4) = 1.0f;
    job.w.JPOUT(1) = 1;
    job.w.NAMPAR(4) = "Biso";
    job.w.NUMPAR(3) = 1;  // cleared by the reading
    std::string t = write_text();
    // The step as a file may give it.
    char step[16];
    std::snprintf(step, sizeof step, "%12.4f", static_cast<double>(c.step));
    // The whole line is replaced, since the writer would already have changed the step. The new
    // one keeps the columns: four characters for the number, twelve each for low, high and step,
    // four for the boundary condition, then the name.
    t = replace_first(t, line_beginning(t, "   4     -1.0000"),
                      "   4     -1.0000      1.0000" + std::string(step) + "   1  Biso\n");
    read_text(t);
    ASSERT_EQ(findfmt_error, 0) << messages() << t;
    EXPECT_EQ(job.w.DVX(1), c.stored);
    EXPECT_EQ(job.w.VX(1), c.flag);
    EXPECT_EQ(job.w.NUMPAR(4), 1);
    EXPECT_EQ(job.w.NUMPAR(3), 0);
    EXPECT_EQ(job.w.NAMPAR(4).trimmed(), "Biso");
    if (c.cry == 3) EXPECT_EQ(job.n_refined, 4);  // the largest parameter of the limits
    const std::string w = write_text();
    const std::size_t a = w.find("   4     -1.0000");
    ASSERT_NE(a, std::string::npos) << w;
    // The step begins behind 4 + 12 + 12 = 28 characters and is twelve wide, so the boundary
    // condition stands at 40. The boundary condition 1 that was read is written again only for Cry
    // 3.
    EXPECT_EQ(w.substr(a + 28, 12), c.written);
    EXPECT_EQ(w.substr(a + 40, 4), c.cry == 3 ? "   1" : "   0");
    EXPECT_EQ(job.w.DVX(1), c.stored);  // writing leaves the step alone
  }
}

TEST_F(closing, calculation_mode_blocks) {
  // Cry 3 without a seed writes the six-value line, which reads back with
  // seed 0; with a seed, seven values and the seed's copies.
  for (int seed : {0, 4711}) {
    SCOPED_TRACE(seed);
    new_job(1, 1, 3);
    job.T_ini = 100.0f;
    job.Anneal = 0.9f;
    job.Accept = 0.5f;
    job.NumTemps = 50;
    job.Seed_Random = seed;
    job.NCyclM = 3;
    job.NAlgor = 2;
    job.ISwap = 1;
    const std::string t = write_text();
    EXPECT_NE(t.find(seed ? "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random\n"
                            " 100.000   0.900   0.500       50        0        0         4711\n"
                          : "! T_ini   Anneal  Accept NumTemps NumThCyc InitConf\n"
                            " 100.000   0.900   0.500       50        0        0\n"),
              std::string::npos) << t;
    // The seed and its copies are spoiled between writing and reading. For seed 0 the file has no
    // seed field at all, so the 0 expected below can only come from the reader clearing the old
    // 99.
    job.Seed_Random = 99;
    job.seed_copies = {};
    read_text(t);
    ASSERT_EQ(findfmt_error, 0) << messages();
    EXPECT_EQ(job.Seed_Random, seed);
    EXPECT_EQ(job.seed_copies(3), seed);
    EXPECT_EQ(job.NAlgor, 2);
    EXPECT_EQ(job.ISwap, 1);
  }
  // Cry 4 with a UB matrix, then a file without one: no UB lines, and the
  // earlier file's mark is not carried into it.
  new_job(1, 1, 4);
  job.phase(1).pat(1).Lambda = 0.7107f;
  job.ub_given = 1;
  // One element off the diagonal is enough to tell rows from columns: it must come out in the
  // second row, third column, the other elements being 0 from new_job.
  job.UB(2, 3) = -0.25f;
  const std::string u = write_text();
  EXPECT_NE(u.find("  0.7107       0       0   0.00000   0.00000    1\n! UB_matrix\n"
                   "    0.000000    0.000000    0.000000\n    0.000000    0.000000   -0.250000\n"),
            std::string::npos) << u;
  read_text(u);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.ub_given, 1);
  EXPECT_EQ(job.UB(2, 3), -0.25f);
  EXPECT_EQ(job.phase(1).pat(1).Lambda, 0.7107f);
  // Made from the first text by cutting off the matrix and turning the last flag of the Cry 4 line
  // from 1 to 0; both changes are needed, as the flag announces the three rows. No new_job comes
  // before the reading, so the matrix of the first file is still in memory when it begins.
  const std::string none = replace_first(u.substr(0, u.find("! UB_matrix")), "   0.00000    1\n", "   0.00000    0\n");
  read_text(none);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.ub_given, 0);
  EXPECT_EQ(job.UB(2, 3), 0.0f);  // a read carries nothing of the file read before
  EXPECT_EQ(write_text(), none);
}

TEST_F(closing, restraints_ranges_and_iscale_lines) {
  new_job(1);
  job.NLI = 2;
  linear_restraint& r = job.restraints(1);
  r.id = "Sum";
  r.ncoef = 3;
  r.value = 1.0f;
  r.sigma = 0.01f;
  for (int j = 1; j <= 3; ++j) {
    r.coef(j) = 0.5f * static_cast<float>(j);
    // The third pair gets parameter 120 to fill the three-digit column, while 1 and 2 leave blanks
    // in it. The coefficients are 0.5, 1.0 and 1.5, so an exchange of pairs would be seen.
    r.par(j) = j == 3 ? 120 : j;
  }
  job.restraints(2).id = "Empty";
  job.restraints(2).sigma = 1.0f;
  job.pattern(1).Ls2 = 4;
  job.pattern(1).Ppl = 1;
  job.pattern(1).TwoTh1 = 20.0f;
  job.pattern(1).TwoTh2 = 100.0f;
  job.range_pattern = 1;
  const std::string t = write_text();
  // Three pairs on one line, a parameter of three digits behind a blank; a
  // restraint without coefficients has no line of pairs.
  EXPECT_NE(t.find("!  Set of  2 linear restraints:\n"), std::string::npos) << t;
  EXPECT_NE(t.find("Sum       3        1.000000        0.010000          -> Current calculated value:         "
                   "0.000000\n  0.5000  1   1.0000  2   1.5000 120\nEmpty     0"),
            std::string::npos) << t;
  EXPECT_NE(t.find("!  2Th1/TOF1    2Th2/TOF2  Pattern # 1\n      20.000     100.000       1\n"
                   "! Iscale    Idif   --> Pattern#  1\n       0       0\n"),
            std::string::npos) << t;
  // The text was written while calc was 0. The 5 set now must be replaced by the reading,
  // otherwise the text compared below would carry a different calculated value.
  job.restraints(1).calc = 5.0f;  // the refinement program's value is not kept
  read_text(t);
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.restraints(1).par(3), 120);
  EXPECT_EQ(job.restraints(1).calc, 0.0f);
  EXPECT_EQ(job.restraints(2).ncoef, 0);
  EXPECT_EQ(write_text(), t);
  // The two arguments of pcr_text are the values of the Iscale and Idif line, which is why
  // write_text gives 0 and 0 there.
  EXPECT_EQ(std::string(pcr_text(3, -1)).find("       3      -1\n") != std::string::npos, true);

  // Ranges: clamped into Thmin..Thmax, a shared integer of 0 becomes 1; a
  // line that does not read leaves the limits before the clamping.
  struct range_case {
    const char* line;
    float thmin, thmax;
    float first, second;
    int shared;
  };
  // An upper limit of 0 is not raised to Thmin but becomes Thmax: "-3.0 0.0 2" gives 5 and 150. In
  // the second row the commas separate fields as blanks do, and values already inside the limits
  // stay. In the last row nothing of the line is taken, not even the readable 90 and 3.
  const std::vector<range_case> ranges = {
      {"  0.0 200.0 0", 5.0f, 150.0f, 5.0f, 150.0f, 1},
      {"  7.5, 90.0, 3", 5.0f, 150.0f, 7.5f, 90.0f, 3},
      {"  -3.0 0.0 2", 5.0f, 150.0f, 5.0f, 150.0f, 2},
      {"  4.0 151.0 1", 5.0f, 150.0f, 5.0f, 150.0f, 1},
      {"  x 90.0 3", 5.0f, 150.0f, 5.0f, 150.0f, 1},  // a new job's 0 and 0, clamped
  };
  for (const range_case& c : ranges) {
    SCOPED_TRACE(c.line);
    new_job(1);
    job.pattern(1).Ls2 = 4;
    job.pattern(1).Thmin = c.thmin;
    job.pattern(1).Thmax = c.thmax;
    job.pattern(1).TwoTh1 = 20.0f;
    job.pattern(1).TwoTh2 = 100.0f;
    std::string f = write_text();
    // The comment line put behind the range checks as well that the reader passes over it before
    // the next section, for a range that reads and for one that does not.
    f = replace_first(f, "      20.000     100.000       1\n", std::string(c.line) + "\n! a comment after it\n");
    read_text(f);
    ASSERT_EQ(findfmt_error, 0) << messages();
    EXPECT_EQ(job.pattern(1).TwoTh1, c.first);
    EXPECT_EQ(job.pattern(1).TwoTh2, c.second);
    EXPECT_EQ(job.range_pattern, c.shared);
  }
  // One pattern, Cry 0, Ls2 4: a phase with Irf 4 ends the reading with Ls2
  // 0; Irf -4 keeps it.
  for (int irf : {4, -4}) {
    SCOPED_TRACE(irf);
    new_job(1);
    job.pattern(1).Ls2 = 4;
    job.phase(1).pat(1).Irf = irf;
    job.phase(1).pat(1).RMua = 1.0f;
    job.pattern(1).TwoTh1 = 20.0f;
    job.pattern(1).TwoTh2 = 100.0f;
    read_text(write_text());
    ASSERT_EQ(findfmt_error, 0) << messages();
    // The change of Ls2 comes only at the end: the range line was still read, as the upper limit
    // of 100 checked next shows.
    EXPECT_EQ(job.pattern(1).Ls2, irf == 4 ? 0 : 4);
    EXPECT_EQ(job.pattern(1).TwoTh2, 100.0f);
  }
}

TEST_F(closing, refused_files_name_their_line) {
  // Each case writes a good text from setup, damages it with edit, and gives the code, a part of
  // the message and the line to be named. The count limits give code 100, a file that ends too
  // early gives -1.
  struct refusal {
    const char* what;
    int cry;
    std::function<void()> setup;                   // on a new job of one pattern and phase
    std::function<std::string(std::string)> edit;  // of the text written
    int code;
    const char* message;
    const char* at;     // the line named begins so (nullptr: the end of the file)
    bool last = false;  // the last line that begins so
  };
  auto many = [](int n, const std::string& line) {
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
  };
  // The first line with the prefix is replaced by n copies of itself, so the text then holds n of
  // them and not n + 1. This goes with a count raised to the same n in the control line.
  auto repeat_line = [many](std::string t, const std::string& prefix, int n) {
    const std::string l = line_beginning(t, prefix);
    return replace_first(t, l, many(n, l));
  };
  const char* control = "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
  const char* control_mom = "!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More\n";
  const char* job_line = "!Nph Dum Ias Nre Cry Opt Aut\n";
  const char* flags = "!Mat Pcr NLI Rpa Sym Sho\n";
  // The count of a restraint ends in the eleventh column: one letter, nine blanks and one digit.
  // The case with eleven coefficients therefore has one blank fewer. The table below keeps a
  // pointer to this text, so the string has to live, unchanged, as long as the cases do.
  const std::string r0 = "R" + std::string(9, ' ') + "0";
  const std::vector<refusal> cases = {
      {"501 distance constraints", 0,
       [] {
         set_atoms(1, {"Fe1", "O1"});
         add_distance(1, "Fe1", "O1");
       },
       [=](std::string t) { return repeat_line(replace_after(t, control, "   2   1", "   2 501"), "Fe1  O1 ", 501); },
       100, "Too many soft distance constraints for Phase:  1: Dis =   501, at most 500", "Fe1  O1 ", true},
      {"501 angle constraints", 0, [] { add_angle(1, "O1", "Fe1", "O1"); },
       [=](std::string t) { return repeat_line(replace_after(t, control, "   0   0   1", "   0   0 501"), "O1   Fe1", 501); },
       100, "Too many soft angle constraints for Phase:  1: Ang =   501, at most 500", "O1   Fe1", true},
      {"501 moment constraints", 0,
       [] {
         job.phase(1).Jbt = 1;
         job.phase(1).Mom = 1;
         job.phase(1).moment_constraints(1) = {"Fe", 4.5f, 0.1f};
       },
       [=](std::string t) { return repeat_line(replace_after(t, control_mom, "   0   0   1", "   0   0 501"), "Fe   4.5", 501); },
       100, "Too many soft moment constraints for Phase:  1: Mom =   501, at most 500", "Fe   4.5", true},
      {"a distance constraint that does not read", 0,
       [] {
         set_atoms(1, {"Fe1", "O1"});
         add_distance(1, "Fe1", "O1");
       },
       [](std::string t) { return replace_first(t, line_beginning(t, "Fe1  O1 "), "Fe1  O1     x\n"); }, 7,
       "Fields expected: Atom1 Atom2 Symop Tx Ty Tz Dist Sigma", "Fe1  O1     x"},
      {"more limits lines than refined parameters", 0,
       [] {
         // One line is enough for the writer; the edit raises Nre to 21 and repeats the line, one
         // more than the 20 refined parameters of the job.
         job.Nre = 1;
         job.w.ILI(1) = 1;
       },
       [=](std::string t) { return repeat_line(replace_after(t, job_line, "   1   0   0   1", "   1   0   0  21"), "   1      0.0000", 21); },
       100, "Too many limits lines: Nre =    21, the job holds    20 refined parameters", "   1      0.0000", true},
      {"a limits parameter above those of the job", 0,
       [] {
         job.Nre = 1;
         job.w.ILI(1) = 1;
       },
       [](std::string t) { return replace_first(t, "   1      0.0000", "  21      0.0000"); }, 100,
       "Limits for parameter    21: the parameters are numbered 1 to    20", "  21      0.0000"},
      {"a limits parameter of the last number reads", 0,
       [] {
         // The counterpart of the case above: 20 is the highest number allowed and must be
         // accepted. Code 0 is expected, the empty message matches whatever text there is, and no
         // line is looked for.
         job.Nre = 1;
         job.w.ILI(1) = 1;
       },
       [](std::string t) { return replace_first(t, "   1      0.0000", "  20      0.0000"); }, 0, "", nullptr},
      {"a limits parameter 0", 0,
       [] {
         job.Nre = 1;
         job.w.ILI(1) = 1;
       },
       [](std::string t) { return replace_first(t, "   1      0.0000", "   0      0.0000"); }, 100,
       "Limits for parameter     0", "   0      0.0000"},
      {"31 linear restraints", 0,
       [] {
         job.NLI = 1;
         job.restraints(1).id = "R";
       },
       [=](std::string t) { return repeat_line(replace_after(t, flags, "   0   1   1", "   0   1  31"), r0, 31); }, 100,
       "Too many linear restraints: NLI =    31, at most 30", r0.c_str(), true},
      {"a linear restraint of eleven coefficients", 0,
       [] {
         job.NLI = 1;
         job.restraints(1).id = "R";
       },
       [=](std::string t) { return replace_first(t, r0, "R" + std::string(8, ' ') + "11"); }, 100,
       "Linear restraint  1: number of coefficients    11, at most 10", "R        11"},
      {"a linear restraint that does not read: NLI kept", 0,
       [] {
         // Two restraints are set so that the first reads well and the failure comes in the
         // second. The count must still be there after the error.
         job.NLI = 2;
         job.restraints(1).id = "R";
         job.restraints(2).id = "S";
       },
       [](std::string t) { return replace_first(t, "S" + std::string(9, ' ') + "0", "S" + std::string(9, ' ') + "x"); },
       7, "Fields expected: Identifier Count Value Sigma", "S         x"},
      {"pairs that do not read: NLI kept", 0,
       [] {
         job.NLI = 1;
         job.restraints(1).id = "R";
         job.restraints(1).ncoef = 1;
         job.restraints(1).par(1) = 1;
       },
       [](std::string t) { return replace_first(t, "  0.0000  1\n", "  0.0000  1.5\n"); }, 3,
       "Fields expected: pairs of coefficient and parameter number", "  0.0000  1.5"},
      {"thirteen switch coefficients", 3, [] { job.Var_Real_Imag = 1; },
       [](std::string t) { return replace_first(t, "       0       1\n", "       0      13\n"); }, 100,
       "Var-Real/Imag =    13: at most 12", "       0      13"},
      {"a NUL byte inside a pattern weight", 0, [] {},
       [](std::string t) {
         const std::string l = line_beginning(t, "W_PAT");
         std::string nul = l;
         // The NUL takes the place of the decimal point, so the line keeps its length. The text is
         // passed on as std::string throughout; a plain C string would end at this byte.
         nul[nul.find('.')] = '\0';
         return replace_first(t, l, nul);
       },
       100, "The W_PAT line holds a byte that is not text (NUL)", "W_PAT"},
      {"a missing Cry 2 line", 2, [] {}, [](std::string t) { return t.substr(0, t.find("! Nconfg")); }, -1,
       "Fields expected: Nconfg Nsolu Num_Ref Nscalef", nullptr},
      {"a missing UB row", 4, [] { job.ub_given = 1; }, [](std::string t) { return t.substr(0, t.rfind('\n', t.size() - 2) + 1); },
       -1, "Fields expected: UB(r,1) UB(r,2) UB(r,3)", nullptr},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.what);
    new_job(1, 1, c.cry);
    c.setup();
    const std::string good = write_text();
    const std::string t = c.edit(good);
    // Stops a case whose edit changed nothing: the good text would be read, and the missing error
    // would look like a mistake of the reader.
    ASSERT_NE(t, good);
    read_text(t);
    EXPECT_EQ(findfmt_error, c.code) << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
    if (c.at) {
      // The line number is counted in the damaged text, since the edits may add lines. Where at is
      // null the file simply ends too early, and only code and message are checked.
      const int line = c.last ? last_line_of(t, c.at) : line_of(t, c.at);
      char at[64];
      std::snprintf(at, sizeof at, "line: %4d", line);
      EXPECT_NE(messages().find(at), std::string::npos) << at << "\n" << messages();
    }
    // The words in the case's title switch this check on, so a title cannot be reworded without
    // losing it. It asks that a failed restraint leaves NLI above 0.
    if (std::string(c.what).find("NLI kept") != std::string::npos) EXPECT_GT(job.NLI, 0);
  }
}

}  // namespace

namespace {

TEST_F(closing, a_phase_of_a_job_without_a_powder_profile_is_written_as_it_is_read) {
  // Cry 1 to 3: the reader takes every phase block as integrated intensities
  // (Irf 4). A phase whose Irf is still 0 in memory (the kind of calculation
  // changed after a read) is written in that form, so its values come back
  // in their slots.
  for (int cry : {1, 2, 3}) {
    SCOPED_TRACE(cry);
    new_job(1, 1, cry);
    pcr_phase_pattern& pp = job.phase(1).pat(1);
    pp.contrib = 1;
    pp.Irf = 0;
    // Each slot gets its own value, from 1.625 in slot 13 to 2.375 in slot 19, so a shift by one
    // slot would be noticed. Multiples of 0.125 are exact in binary, which allows the comparison
    // without a tolerance.
    for (int j = 13; j <= 19; ++j) pp.profile_value(j) = 0.125f * static_cast<float>(j);
    const std::string t = write_text();
    read_text(t);
    ASSERT_EQ(findfmt_error, 0) << messages();
    ASSERT_EQ(error_flag, 0);
    EXPECT_EQ(std::abs(job.phase(1).pat(1).Irf), 4);
    for (int j = 13; j <= 19; ++j) EXPECT_EQ(job.phase(1).pat(1).profile_value(j), 0.125f * static_cast<float>(j)) << j;
    // Written again: the same lines but the Irf the reader gave.
    std::string again = t;
    // Irf is the first number on the line after the pattern heading. The heading is part of the
    // search text, because the two zeros alone could match elsewhere.
    const std::string irf0 = "Pattern#  1\n   0   0", irf4 = "Pattern#  1\n   4   0";
    ASSERT_NE(again.find(irf0), std::string::npos);
    again.replace(again.find(irf0), irf0.size(), irf4);
    EXPECT_EQ(write_text(), again);
  }
}

}  // namespace

namespace {

// Phase 1 given by basis functions (Isy -2), whose Cry 3 job carries switch
// coefficients.
void basis_function_phase() {
  pcr_phase& ph = job.phase(1);
  ph.Jbt = 1;
  ph.Isy = -2;
  ph.Nsym = 2;
  ph.Cen = 1;
  ph.Laue = 2;
  ph.MagMat = -1;
  ph.N_Bas = 1;
  ph.real_imag(1) = 1;
  const char* l[] = {"SYMM x,y,z", "BASR 1 0 0", "BASI 0 1 0", "SYMM -x,y,-z", "BASR -1 0 0", "BASI 0 -1 0"};
  // Six lines for Nsym 2 and N_Bas 1: each of the two operators has its SYMM line followed by one
  // BASR and one BASI line. The counts and the lines have to be changed together.
  ph.n_op_lines = 6;
  for (int i = 1; i <= 6; ++i) ph.op_lines(i) = l[i - 1];
}

// A file cut inside its last line: fixed columns read the missing fields as
// blanks, so a record the file ends inside (no line end) without the fields
// it must hold is refused at its line; one that holds them reads, and a whole
// file whose last line has no line end reads as the same job.
TEST_F(closing, a_file_that_ends_inside_its_last_record_is_refused_at_its_line) {
  const struct {
    const char* what;
    int cry;
    std::function<void()> setup;
    const char* fields;  // the last record's fields, as the message names them
    // May be smaller than the number of names in fields, as some fields at the end of a record can
    // be left out: a limits line names six but needs only three, the Cry 4 line names six and
    // needs five.
    std::size_t required;
  } rows[] = {
      {"preferred orientation and asymmetry codes", 0, [] {}, "codes of Pref1 Pref2 Asy1 Asy2 Asy3 Asy4 S_L D_L", 6},
      {"phase shift codes", 0, [] { job.phase(1).pat(1).Ph_Shift = 1; }, "codes of Zero_ph SyCos_ph SySin_ph", 3},
      {"limits of a refined parameter", 0,
       [] {
         job.Nre = 1;
         job.n_refined = 4;
         // The single limits line is for parameter 4, and its name makes it longer than the three
         // fields needed, so there are cuts on both sides of the border.
         job.w.ILI(1) = 4;
         job.w.VLIM1(4) = 0.5f;
         job.w.VLIM2(4) = 1.5f;
         job.w.NAMPAR(4) = "Biso";
       },
       "Parameter Low High Step BoundCond Name", 3},
      {"pairs of a linear restraint", 0,
       [] {
         job.NLI = 1;
         linear_restraint& r = job.restraints(1);
         r.id = "Sum";
         r.ncoef = 2;
         r.value = 1.0f;
         r.sigma = 0.01f;
         r.coef(1) = r.coef(2) = 0.5f;
         r.par(1) = 1;
         // A number of two digits, so one cut falls inside the last field. "1" is left of "12",
         // which still counts as the fourth field, and the file is expected to read without an
         // error.
         r.par(2) = 12;
       },
       "pairs of coefficient and parameter number", 4},
      {"a linear restraint without coefficients", 0,
       [] {
         job.NLI = 1;
         job.restraints(1).id = "Empty";
         job.restraints(1).sigma = 1.0f;
       },
       "Identifier Count Value Sigma", 4},
      {"Cry 2 line", 2, [] { job.NCyclM = 3; }, "Nconfg Nsolu Num_Ref Nscalef", 4},
      {"Cry 3 swap line", 3, [] { job.ISwap = 1; }, "ISwap Var-Real/Imag", 2},
      {"Cry 3 switch coefficients, two on the last line", 3,
       [] {
         basis_function_phase();
         job.Var_Real_Imag = 2;
         job.switch_flags(1) = job.switch_flags(2) = 1;
       },
       "switch coefficients (two a line)", 2},
      {"Cry 3 switch coefficients, one on the last line", 3,
       [] {
         basis_function_phase();
         // With two coefficients a line, three leave one alone on the last line, so a single field
         // is enough there; the row before fills its last line and needs two.
         job.Var_Real_Imag = 3;
         job.switch_flags(3) = 1;
       },
       "switch coefficients (two a line)", 1},
      {"Cry 4 line without a UB matrix: its flag may be left out", 4, [] { job.phase(1).pat(1).Lambda = 0.7107f; },
       "Lambda itypd ipow Polarp Polarm UB_mat", 5},
      {"Cry 4 UB row", 4,
       [] {
         job.ub_given = 1;
         // The third row is the last line of the file, so the values are put there; the cuts then
         // pass through filled columns and not only through zeros.
         job.UB(3, 1) = 0.125f;
         job.UB(3, 3) = 0.25f;
       },
       "UB(r,1) UB(r,2) UB(r,3)", 3},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    new_job(1, 1, r.cry);
    r.setup();
    const std::string good = write_text();
    // The positions below count on a line end as the last character: one character is taken off to
    // get the file without it, and the search for the last line's start skips it.
    ASSERT_EQ(good.back(), '\n');
    // Whole, without the last line end: the same job.
    read_text(good.substr(0, good.size() - 1));
    ASSERT_EQ(findfmt_error, 0) << messages();
    EXPECT_EQ(write_text(), good);
    // The search backwards begins one character before the final line end and so finds the end of
    // the line before; the last line starts just behind it.
    const std::size_t start = good.rfind('\n', good.size() - 2) + 1;
    const std::string last = good.substr(start, good.size() - 1 - start);
    const int line = static_cast<int>(std::count(good.begin(), good.end(), '\n'));
    ASSERT_GE(std::count(last.begin(), last.end(), ' '), 1) << last;
    // The cut goes from one character kept to all but the last one; the whole line was already
    // read above.
    for (std::size_t cut = 1; cut < last.size(); ++cut) {
      const std::string kept = last.substr(0, cut);
      if (kept.find_first_not_of(' ') == std::string::npos) continue;  // no more than the line before
      SCOPED_TRACE("the last line cut to '" + kept + "'");
      // A field begins at a character that is not blank and stands first or behind a blank. So "
      // 0.5000  1   0" has three fields, and a number cut in the middle counts as one.
      std::size_t fields = 0;
      for (std::size_t i = 0; i < kept.size(); ++i)
        if (kept[i] != ' ' && (i == 0 || kept[i - 1] == ' ')) ++fields;
      read_text(good.substr(0, start) + kept);
      if (fields >= r.required) {
        EXPECT_EQ(findfmt_error, 0) << messages();  // a cut inside a field the record may lack, or its last
        continue;
      }
      // The whole message is compared, not just a part: the count of fields found, the count
      // needed, the line and the field names. For "  0.5000  1   0" in the row of restraint pairs
      // it must say 3 of the 4 fields.
      EXPECT_EQ(findfmt_error, 100);
      char at[64];
      std::snprintf(at, sizeof at, "at line: %4d !", line);
      EXPECT_EQ(messages(), " The file ends inside this line: it holds " + std::to_string(fields) + " of the " +
                                std::to_string(r.required) + " fields it must hold\n => Please check your input file " +
                                at + "\n => Fields expected: " + r.fields + "\n")
          << messages();
    }
  }
}

}  // namespace
