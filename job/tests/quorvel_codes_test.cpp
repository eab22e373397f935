// Code words and their numbering: the cases of the numbering rules as one
// table, random jobs against the literal algorithm, and the failure that
// leaves every code as it was.
#include <cmath>
#include <cstring>
#include <map>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "job/quorvel_codes.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"
#include "text/string_utilities.h"

namespace {

// A small job: one pattern, one phase with two atoms, the work arrays
// allocated with the default 500 parameters.
void small_job(int patterns = 1, int phases = 1) {
  // The old arrays go first, because allocate_arrays takes its sizes from the dims and NPATT set
  // just below. The 500 is also the highest parameter number a code may hold.
  deallocate_all();
  job.dims = {10, 10, 500, 10};
  job.NPATT = patterns;
  allocate_arrays();
  init_val();
  job.Nph = phases;
  job.Aut = 0;
  // init_val keeps the domain sets and each phase's set number: a new job here.
  job.domain_sets = {};
  for (int n = 1; n <= max_phases; ++n) job.phase(n).domain_set = 0;
  // Each pattern is refined and each phase contributes to it, since mod_codes drops the codes of
  // patterns and phases that are left out. A case that wants this clears the flags itself.
  for (int p = 1; p <= patterns; ++p) {
    job.pattern(p).refine_flag = 1;
    for (int n = 1; n <= phases; ++n) job.phase(n).pat(p).contrib = 1;
  }
  for (int n = 1; n <= phases; ++n) job.phase(n).Nat = 2;
  // The defaults give phase 1 profile values; the codes are all 0.
}

// These return references into the global job, so a case can both set and check a value through
// them. Indices start at 1.
float& pc(int k, int p = 1) { return job.pattern(p).code(k); }
int& pp(int k, int p = 1) { return job.pattern(p).param(k); }
float& ac(int a, int k) { return job.atom(a).code(k); }

// setup runs on a fresh small job, then mod_codes is called, and check sees the decoded state. A
// check that wants the code words back calls restore_codes itself.
struct code_case {
  const char* what;
  std::function<void()> setup;
  std::function<void()> check;
};

TEST(code_words, numbering_rules) {
  // A code word is the sign times (10 x parameter number + size of the multiplier). Decoding puts
  // the number in param and leaves the signed multiplier in code; restore_codes joins them again.
  // -21.5 thus becomes number 2 and multiplier -1.5.
  const std::vector<code_case> cases = {
      {"decode and rebuild 11, -21.5, 10, 0",
       [] { pc(1) = 11.0f; pc(2) = -21.5f; pc(3) = 10.0f; pc(4) = 0.0f; },
       [] {
         EXPECT_EQ(pp(1), 1); EXPECT_EQ(pc(1), 1.0f);
         EXPECT_EQ(pp(2), 2); EXPECT_EQ(pc(2), -1.5f);
         EXPECT_EQ(pp(3), 1); EXPECT_EQ(pc(3), 0.0f);
         EXPECT_EQ(pp(4), 0); EXPECT_EQ(pc(4), 0.0f);
         restore_codes();
         EXPECT_EQ(pc(1), 11.0f); EXPECT_EQ(pc(2), -21.5f); EXPECT_EQ(pc(3), 10.0f); EXPECT_EQ(pc(4), 0.0f);
       }},
      {"-10 is parameter 1 with multiplier -0, rebuilt +10",
       [] { pc(1) = -10.0f; },
       [] {
         EXPECT_EQ(pp(1), 1);
         // The multiplier is a negative zero, which compares equal to 0. Its sign does not survive
         // the rebuild, so the word comes back as +10.
         EXPECT_EQ(pc(1), 0.0f);
         restore_codes();
         EXPECT_EQ(pc(1), 10.0f);
       }},
      {"without Aut a bare multiplier is fixed",
       [] { pc(1) = 1.0f; },
       [] {
         EXPECT_EQ(pp(1), 0);
         restore_codes();
         EXPECT_EQ(pc(1), 0.0f);
       }},
      {"with Aut a bare multiplier is numbered",
       [] { job.Aut = 1; pc(1) = 1.0f; },
       [] {
         EXPECT_EQ(pp(1), 1);
         restore_codes();
         EXPECT_EQ(pc(1), 11.0f);
       }},
      {"a fresh value fills the gap",
       [] { job.Aut = 1; pc(1) = 11.0f; pc(2) = 31.0f; pc(3) = 1.0f; },
       [] {
         // Numbers 1 and 3 are in use, so the fresh code takes the free 2 and nothing has to move.
         EXPECT_EQ(job.n_refined, 3);
         EXPECT_EQ(highest_param, 3);
         restore_codes();
         EXPECT_EQ(pc(3), 21.0f);
         EXPECT_EQ(pc(2), 31.0f);
       }},
      {"numbers above the count move down",
       [] { job.Aut = 1; pc(1) = 11.0f; pc(2) = 51.0f; },
       [] {
         // Two numbers are in use, 1 and 5. Number 5 lies above the count of 2 and moves to the
         // gap at 2.
         EXPECT_EQ(job.n_refined, 2);
         restore_codes();
         EXPECT_EQ(pc(1), 11.0f);
         EXPECT_EQ(pc(2), 21.0f);
       }},
      {"the highest moves to the lowest gap",
       [] { job.Aut = 1; pc(1) = 31.0f; pc(2) = 51.0f; },
       [] {
         // Numbers 3 and 5 leave 1, 2 and 4 free. The highest goes first, so 5 becomes 1 and then
         // 3 becomes 2: compacting does not keep the order of the numbers.
         EXPECT_EQ(job.n_refined, 2);
         restore_codes();
         EXPECT_EQ(pc(2), 11.0f);
         EXPECT_EQ(pc(1), 21.0f);
       }},
      {"no gap: a fresh 2.5 takes the next number, 0.0005 stays as it is",
       [] { job.Aut = 1; pc(1) = 11.0f; pc(2) = 21.0f; pc(3) = 2.5f; pc(4) = 0.0005f; },
       [] {
         // A fresh multiplier above 1 loses 1 before it is numbered, so 2.5 becomes 1.5 with
         // number 3 and is rebuilt as 31.5. A size of 0.001 or less does not count as a code.
         EXPECT_EQ(pp(3), 3);
         EXPECT_FLOAT_EQ(pc(3), 1.5f);
         EXPECT_EQ(job.n_refined, 3);
         restore_codes();
         EXPECT_FLOAT_EQ(pc(3), 31.5f);
         EXPECT_FLOAT_EQ(pc(4), 0.0005f);
       }},
      {"a pattern left out loses its codes and the phases' codes in it; the rest is compacted",
       [] {
         job.pattern(2).refine_flag = 0;
         pc(1, 1) = 31.0f; pc(1, 2) = 11.0f;
         job.phase(1).pat(2).profile_code(1) = 21.0f;
         job.phase(1).pat(1).profile_code(1) = 41.0f;
       },
       [] {
         // Aut is still 0 after the call, yet the numbers were compacted: leaving out a pattern is
         // enough to cause that. Of the remaining 3 and 4, the higher goes to 1 and the other to
         // 2.
         EXPECT_EQ(job.Aut, 0);
         EXPECT_EQ(pp(1, 2), 0);
         EXPECT_EQ(job.phase(1).pat(2).profile_param(1), 0);
         EXPECT_EQ(job.n_refined, 2);
         restore_codes();
         EXPECT_EQ(pc(1, 2), 0.0f);
         EXPECT_EQ(job.phase(1).pat(2).profile_code(1), 0.0f);
         EXPECT_EQ(job.phase(1).pat(1).profile_code(1), 11.0f);  // visited first of the numbers in use
         EXPECT_EQ(pc(1, 1), 21.0f);
       }},
      {"a phase in no refined pattern loses atom and vector codes, not its domain codes",
       [] {
         job.phase(1).pat(1).contrib = 0;
         job.phase(1).pat(2).contrib = 0;
         ac(1, 1) = 11.0f;
         job.phase(1).Nvk = 1;
         job.phase(1).kvec_code(1)(1) = 21.0f;
         job.phase(1).domain_set = 1;
         job.domain_sets(1).count = 2;
         job.domain_sets(1).chiral = 0;
         job.domain_sets(1).pop_code(1)(1) = 31.0f;
       },
       [] {
         EXPECT_EQ(job.phase(1).excluded, 1);
         EXPECT_EQ(job.atom(1).param(1), 0);
         EXPECT_EQ(job.phase(1).kvec_param(1)(1), 0);
         // The number stays 3 although 1 and 2 are free, because Aut is 0 and both patterns are
         // refined, so nothing is compacted. Domain parameter numbers are stored as floats.
         EXPECT_EQ(job.domain_sets(1).pop_param(1)(1), 3.0f);
       }},
      {"three domains without chirality: the third population fixed",
       [] {
         job.phase(1).domain_set = 2;
         magnetic_domain_set& d = job.domain_sets(2);
         d.count = 3;
         d.chiral = 0;
         for (int m = 1; m <= 3; ++m) {
           d.pop_code(m)(1) = 10.0f * m + 1.0f;
           d.pop_code(m)(2) = 41.0f;
         }
       },
       [] {
         const magnetic_domain_set& d = job.domain_sets(2);
         EXPECT_EQ(d.pop_param(1)(1), 1.0f);
         EXPECT_EQ(d.pop_param(2)(1), 2.0f);
         // Without chirality the second code of each domain is dropped as well, so the 41 given to
         // all three ends as 0.
         EXPECT_EQ(d.pop_param(3)(1), 0.0f);
         EXPECT_EQ(d.pop_code(3)(1), 0.0f);
         for (int m = 1; m <= 3; ++m) EXPECT_EQ(d.pop_code(m)(2), 0.0f);
       }},
      {"three domains with chirality: the third chirality population fixed",
       [] {
         job.phase(1).domain_set = 2;
         magnetic_domain_set& d = job.domain_sets(2);
         d.count = 3;
         d.chiral = 1;
         for (int m = 1; m <= 3; ++m) {
           d.pop_code(m)(1) = 10.0f * m + 1.0f;
           d.pop_code(m)(2) = 10.0f * (m + 3) + 1.0f;
         }
       },
       [] {
         const magnetic_domain_set& d = job.domain_sets(2);
         // With chirality all three codes in the first column stay. Only the second code of the
         // last domain is fixed: 51 still decodes to 5, while 61 is cleared.
         for (int m = 1; m <= 3; ++m) EXPECT_EQ(d.pop_param(m)(1), static_cast<float>(m));
         EXPECT_EQ(d.pop_param(2)(2), 5.0f);
         EXPECT_EQ(d.pop_code(3)(2), 0.0f);
       }},
      {"atoms of a profile-matching phase keep their code words",
       [] { job.phase(1).Jbt = 2; ac(1, 1) = 11.0f; ac(2, 4) = -23.5f; },
       [] {
         // Decoding passes over these atoms, so the full word is still in code after mod_codes.
         // Rebuilding must pass over them too, or the words would be changed by repeated cycles.
         EXPECT_EQ(ac(1, 1), 11.0f);
         restore_codes();
         mod_codes();
         restore_codes();
         EXPECT_EQ(ac(1, 1), 11.0f);
         EXPECT_EQ(ac(2, 4), -23.5f);
       }},
  };
  for (const code_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two patterns for every case, so that one can be left out while the other stays refined.
    small_job(2);
    c.setup();
    mod_codes();
    EXPECT_EQ(findfmt_error, 0);
    EXPECT_EQ(job.codes_decoded, 1);
    c.check();
  }
  deallocate_all();
}

TEST(code_words, a_code_above_the_maximum_changes_nothing) {
  small_job();
  pc(1) = 11.0f;
  pc(2) = 1.0f;
  // The faulty code sits in an atom, which is decoded after the pattern codes. It thus shows that
  // pattern codes already looked at are left whole when a later one fails.
  ac(2, 3) = 5011.0f;  // parameter 501 of 500
  job.Aut = 1;
  findfmt_error = 7;  // a stale error does not stop the numbering by itself
  // Copies of the whole structures, compared byte by byte below, so a change to a value or
  // parameter number would show up as well as one to a code.
  const pcr_pattern before = job.pattern(1);
  const pcr_atom atom_before = job.atom(2);
  mod_codes();
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_EQ(findfmt_message.line_count, 2);
  EXPECT_EQ(findfmt_message.lines[0], "                        Error in a code:      5011.00");
  EXPECT_EQ(findfmt_message.lines[1], "    The maximum number of parameters is:  500");
  EXPECT_EQ(job.codes_decoded, 0);
  EXPECT_EQ(std::memcmp(&before, &job.pattern(1), sizeof before), 0);
  EXPECT_EQ(std::memcmp(&atom_before, &job.atom(2), sizeof atom_before), 0);
  // codes_decoded is 0 after the failure, so this call must do nothing. Rebuilding from words that
  // were never decoded would damage them.
  restore_codes();  // nothing to rebuild
  EXPECT_EQ(pc(1), 11.0f);
  EXPECT_EQ(pc(2), 1.0f);
  // With the bad code gone the same job decodes, and the error of the failed call is cleared.
  ac(2, 3) = 0;
  mod_codes();
  EXPECT_EQ(findfmt_error, 0);
  EXPECT_EQ(job.codes_decoded, 1);
  deallocate_all();
}

TEST(code_words, parts_of_a_code_word) {
  const float words[] = {11.0f, -21.5f, 10.0f, 0.0f, -10.0f, 2.5f, -0.5f, 1234.25f};
  const int ps[] = {1, 2, 1, 0, 1, 0, 0, 123};
  // Words below 10 in size have number 0 and are all multiplier. 1234.25 splits into 123 and 4.25,
  // so the multiplier may run up to just under 10.
  const float ms[] = {1.0f, -1.5f, 0.0f, 0.0f, -0.0f, 2.5f, -0.5f, 4.25f};
  for (int i = 0; i < 8; ++i) {
    int p;
    float m;
    split_code(words[i], p, m);
    EXPECT_EQ(p, ps[i]) << words[i];
    EXPECT_EQ(m, ms[i]) << words[i];
    // The comparison above takes -0 and 0 as equal, so the sign of the zero from -10 needs its own
    // check.
    EXPECT_EQ(std::signbit(m), std::signbit(ms[i])) << words[i];
    EXPECT_EQ(code_word(p, m), words[i] == -10.0f ? 10.0f : words[i]);
  }
}

TEST(code_words, domain_codes_above_the_maximum_and_a_full_atom_table) {
  small_job();
  job.phase(1).domain_set = 1;
  job.domain_sets(1).count = 2;
  job.domain_sets(1).chiral = 1;
  job.domain_sets(1).pop_code(1)(2) = 5011.0f;  // a chirality population that is decoded
  mod_codes();
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_EQ(job.domain_sets(1).pop_code(1)(2), 5011.0f);
  job.domain_sets(1).pop_code(1)(2) = 0;
  // The same too large number, now in the second code of the last domain. That code is set to 0
  // before the numbers are checked, so it cannot cause the error.
  job.domain_sets(1).pop_code(2)(2) = 5011.0f;  // the last one is fixed first: no failure
  mod_codes();
  EXPECT_EQ(findfmt_error, 0);
  restore_codes();
  // Atom counts past the table: the atoms that exist are decoded, no more.
  job.domain_sets(1).count = 0;
  job.phase(1).Nat = 835;
  job.atom(830).code(1) = 11.0f;
  mod_codes();
  EXPECT_EQ(findfmt_error, 0);
  EXPECT_EQ(job.atom(830).param(1), 1);
  deallocate_all();
}

TEST(code_words, atom_line_kind_and_helical_rules) {
  small_job();
  job.atom(1).N_t = 2;
  mod_codes();
  EXPECT_EQ(job.phase(1).atom_line_kind, 1);
  restore_codes();
  job.atom(2).N_t = 5;
  mod_codes();
  // One atom still has N_t 2, which alone gave kind 1; the 5 on the other atom takes precedence.
  EXPECT_EQ(job.phase(1).atom_line_kind, 3);
  restore_codes();
  job.atom(1).N_t = 0;
  job.atom(2).N_t = 0;
  job.atom(2).value(10) = 0.5f;
  mod_codes();
  // With both N_t at 0, a nonzero value in slot 10 is enough for kind 2.
  EXPECT_EQ(job.phase(1).atom_line_kind, 2);
  restore_codes();
  job.phase(1).Jbt = 4;
  mod_codes();
  // The 0.5 in slot 10 is still there, but Jbt 4 gives kind 1 all the same.
  EXPECT_EQ(job.phase(1).atom_line_kind, 1);
  restore_codes();

  // Jbt 1, Hel 1, orthogonal cell: Iz makes R and I perpendicular.
  job.phase(1).Jbt = 1;
  job.phase(1).Hel = 1;
  for (int k = 4; k <= 6; ++k) job.phase(1).pat(1).pattern_cell(k) = 90.0f;
  pcr_atom& a = job.atom(1);
  a.value(6) = 1; a.value(7) = 2; a.value(8) = 2; a.value(9) = 1; a.value(10) = 1; a.value(11) = 7;
  a.code(8) = 11.0f;
  a.code(11) = 21.0f;
  mod_codes();
  EXPECT_NEAR(a.value(6) * a.value(9) + a.value(7) * a.value(10) + a.value(8) * a.value(11), 0.0, 1e-5);
  // Iz now follows from the other components, so it can no longer be refined and its code 21 is
  // dropped.
  EXPECT_EQ(a.param(11), 0);
  EXPECT_EQ(a.code(11), 0.0f);
  restore_codes();
  // A zero denominator leaves Iz as it was.
  a.value(6) = 0; a.value(7) = 0; a.value(8) = 0; a.value(11) = 7;
  mod_codes();
  EXPECT_EQ(a.value(11), 7.0f);
  restore_codes();
  // Jbt -1: spherical components; a cotangent of an angle 0 leaves Iphi.
  job.phase(1).Jbt = -1;
  a.code(8) = 0;
  a.code(7) = 11.0f;
  a.value(7) = 30; a.value(8) = 60; a.value(11) = 100; a.value(10) = 5;
  a.code(10) = 31.0f;
  mod_codes();
  EXPECT_EQ(a.param(10), 0);
  EXPECT_EQ(a.code(10), 0.0f);
  EXPECT_NEAR(a.value(10), 30 + std::acos(-1 / std::tan(60 * M_PI / 180) / std::tan(100 * M_PI / 180)) * 180 / M_PI,
              2e-3);
  restore_codes();
  // The theta angles are 140 apart, and no phi can make such directions perpendicular. Itheta is
  // therefore set to 10 + 90 = 100 and Iphi to the phi of R, 30.
  a.value(8) = 10; a.value(11) = 150;  // more than 90 apart
  mod_codes();
  EXPECT_EQ(a.value(11), 100.0f);
  EXPECT_EQ(a.value(10), 30.0f);
  restore_codes();
  a.value(8) = 0; a.value(11) = 60; a.value(10) = 5;
  mod_codes();
  EXPECT_EQ(a.value(10), 5.0f);
  deallocate_all();
}

TEST(code_words, code_max_and_fixed_structure) {
  small_job();
  ac(1, 2) = 71.0f;
  job.phase(1).pat(1).profile_code(3) = -123.0f;
  int max = 0;
  // Called while the code words are still whole, before mod_codes splits them. The sign is
  // ignored: -123 holds number 12, which beats the 7 from 71.
  get_code_max(max);
  EXPECT_EQ(max, 12);
  mod_codes();
  // Runs on decoded codes, so it comes after mod_codes. The refined atom value keeps the structure
  // from counting as fixed.
  check_structure_codes();
  EXPECT_EQ(job.phase(1).fixed_structure, 0);
  restore_codes();
  ac(1, 2) = 0;
  job.phase(1).Furth = 2;
  // The atom code is gone, but with Furth 2 a code in slot 99 still counts as part of the
  // structure.
  job.phase(1).pat(1).profile_code(99) = 31.0f;
  mod_codes();
  check_structure_codes();
  EXPECT_EQ(job.phase(1).fixed_structure, 0);
  restore_codes();
  job.phase(1).pat(1).profile_code(99) = 0;
  mod_codes();
  check_structure_codes();
  // The code in profile slot 3 is still set, so a refined profile value does not stop the
  // structure from being fixed.
  EXPECT_EQ(job.phase(1).fixed_structure, 1);
  deallocate_all();
}

// ---- Random jobs against the literal numbering ----

struct ref {
  float* value;
  float* code;
  // Exactly one of ip and fp is set: domain populations keep their parameter number in a float,
  // the other values in an int. get and set hide the difference.
  int* ip;
  float* fp;
  int get() const { return ip ? *ip : static_cast<int>(*fp); }
  void set(int p) const {
    if (ip) *ip = p; else *fp = static_cast<float>(p);
  }
};

// The values in numbering order, as the rules list them.
std::vector<ref> numbering_order() {
  // The entries point into job, so changes made by the numbering are seen through a list built
  // earlier. The order matters: fresh codes take the gaps in this order. Counts such as Nat and
  // Nvk must be set first, because they decide which values are listed.
  std::vector<ref> v;
  for (int p = 1; p <= job.NPATT; ++p)
    for (int k = 1; k <= 222; ++k) v.push_back({&job.pattern(p).value(k), &job.pattern(p).code(k), &job.pattern(p).param(k), nullptr});
  // The phases share one atom table, each taking the Nat entries after those of the phase before
  // it; off is the number already passed.
  int off = 0;
  for (int i = 1; i <= job.Nph; ++i) {
    pcr_phase& ph = job.phase(i);
    for (int p = 1; p <= job.NPATT; ++p)
      for (int k = 1; k <= 350; ++k)
        v.push_back({&ph.pat(p).profile_value(k), &ph.pat(p).profile_code(k), &ph.pat(p).profile_param(k), nullptr});
    for (int q = 1; q <= ph.Nvk; ++q)
      for (int c = 1; c <= 3; ++c) v.push_back({&ph.kvec(q)(c), &ph.kvec_code(q)(c), &ph.kvec_param(q)(c), nullptr});
    if (ph.domain_set >= 1) {
      magnetic_domain_set& d = job.domain_sets(ph.domain_set);
      for (int m = 1; m <= d.count; ++m)
        for (int k = 1; k <= 2; ++k) v.push_back({&d.population(m)(k), &d.pop_code(m)(k), nullptr, &d.pop_param(m)(k)});
    }
    for (int a = off + 1; a <= off + ph.Nat; ++a)
      if (std::abs(ph.Jbt) != 2 && std::abs(ph.Jbt) != 3)
        for (int k = 1; k <= 64; ++k) v.push_back({&job.atom(a).value(k), &job.atom(a).code(k), &job.atom(a).param(k), nullptr});
    off += ph.Nat;
  }
  return v;
}

// The numbering as the rules state it: a sweep of all values per number.
void literal_modify_codes(int n) {
  // n is the highest number found by decoding. Each number from 1 to n that no value uses is a
  // gap, listed from the lowest up.
  std::vector<ref> v = numbering_order();
  std::vector<int> gaps;
  int used = 0;
  for (int p = 1; p <= n; ++p) {
    int c = 0;
    for (const ref& r : v) c += r.get() == p;
    if (c == 0) gaps.push_back(p); else ++used;
  }
  std::size_t g = 0;
  int highest = n, numbered = 0;
  for (const ref& r : v) {
    // Skips values that already have a number and codes too small to count as fresh.
    if (r.get() != 0 || std::fabs(*r.code) <= 0.001f) continue;
    // 2.5 becomes 1.5, while a bare 1 keeps its size; the sign is kept.
    if (std::fabs(*r.code) > 1.001f) *r.code = (*r.code >= 0 ? 1.0f : -1.0f) * (std::fabs(*r.code) - 1.0f);
    // Gaps go first; when none is left, numbers continue above n.
    const int p = g < gaps.size() ? gaps[g++] : ++highest;
    r.set(p);
    if (p < job.w.VALX.size()) job.w.VALX(p) = *r.value;
    ++numbered;
  }
  // With every gap filled the numbers already run from 1 without holes, so nothing has to move
  // down.
  if (g >= gaps.size()) {
    job.n_refined = highest;
    return;
  }
  const int count = used + numbered;
  job.n_refined = count;
  // Only numbers above the final count move, the highest first, each into the lowest gap left.
  // With 3 and 5 in use the count is 2: 5 goes to 1, then 3 goes to 2.
  for (int q = n; q > count && g < gaps.size(); --q) {
    bool any = false;
    for (const ref& r : v) any = any || r.get() == q;
    if (!any) continue;
    const int to = gaps[g++];
    for (const ref& r : v)
      if (r.get() == q) {
        // All values that share the number move together, so the tie between them is kept.
        r.set(to);
        // When several values share a number, the last one in order with a positive multiplier
        // gives the starting value.
        if (*r.code > 0) job.w.VALX(to) = *r.value;
      }
  }
}

void random_job(std::mt19937& rng, bool fresh) {
  small_job(2, 2);
  job.Aut = 1;
  job.phase(1).Nat = 3;
  job.phase(2).Nat = 2;
  job.phase(2).Nvk = 2;
  job.phase(2).domain_set = 1;
  job.domain_sets(1).count = 2;
  job.domain_sets(1).chiral = 1;
  // Built only after the atom, vector and domain counts are set, otherwise those values would not
  // be among the ones to pick from.
  std::vector<ref> v = numbering_order();
  std::uniform_int_distribution<std::size_t> pick(0, v.size() - 1);
  std::uniform_int_distribution<int> num(1, 60);
  const float mults[] = {1.0f, -1.0f, 0.5f, 2.0f, -0.25f};
  // 150 draws over only 60 numbers make many values share a parameter. A slot may be drawn twice;
  // the later draw then replaces the earlier one.
  for (int i = 0; i < 150; ++i) {
    const ref& r = v[pick(rng)];
    *r.value = static_cast<float>(num(rng)) * 0.01f;
    const float m = mults[static_cast<std::size_t>(num(rng)) % 5];
    *r.code = code_word(num(rng), m);
  }
  // The three fresh words cover the three treatments: one reduced by 1, one kept at its size, and
  // one too small to be numbered. They may overwrite words set above.
  if (fresh)
    for (int i = 0; i < 20; ++i) *v[pick(rng)].code = i % 3 == 0 ? 2.5f : i % 3 == 1 ? 1.0f : 0.0005f;
}

std::vector<float> snapshot() {
  std::vector<float> s;
  // Code and number alternate for each value, then come the VALX entries and the count. The test
  // below puts a state back by reading the list in this same order.
  for (const ref& r : numbering_order()) {
    s.push_back(*r.code);
    s.push_back(static_cast<float>(r.get()));
  }
  for (int p = 0; p < job.w.VALX.size(); ++p) s.push_back(job.w.VALX(p));
  s.push_back(static_cast<float>(job.n_refined));
  return s;
}

TEST(code_words, random_jobs_against_the_literal_numbering) {
  // A fixed seed, so a trial that fails can be repeated.
  std::mt19937 rng(20261227);
  for (int trial = 0; trial < 30; ++trial) {
    SCOPED_TRACE(trial);
    random_job(rng, trial % 2 == 0);
    int n = 0;
    // Only the decoding step is called, because both numberings must start from the same decoded
    // state. mod_codes would number the codes as well, so the flag that restore_codes needs is set
    // by hand.
    ASSERT_TRUE(treat_codes(n));
    job.codes_decoded = 1;
    std::vector<std::vector<int>> shared;  // values that share a number after decoding
    {
      std::vector<ref> v = numbering_order();
      std::map<int, std::vector<int>> by;
      for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i].get() > 0) by[v[i].get()].push_back(static_cast<int>(i));
      for (auto& [p, list] : by) shared.push_back(list);
    }
    // Taken before the literal numbering changes job, since modify_codes has to start from the
    // same state.
    const std::vector<float> decoded = snapshot();
    literal_modify_codes(n);
    const std::vector<float> literal = snapshot();
    // Back to the decoded state, then the histogram numbering.
    {
      std::vector<ref> v = numbering_order();
      std::size_t j = 0;
      for (const ref& r : v) {
        *r.code = decoded[j++];
        r.set(static_cast<int>(decoded[j++]));
      }
      for (int p = 0; p < job.w.VALX.size(); ++p) job.w.VALX(p) = decoded[j++];
    }
    modify_codes(n);
    // Compares codes, numbers, starting values and the count in one go, so a different choice of
    // gap or of starting value would show.
    EXPECT_EQ(snapshot(), literal);
    // Numbers in use are 1..count, shared numbers stay shared.
    std::vector<ref> v = numbering_order();
    // Index 0 collects the values without a number, which is why there is one entry more than the
    // count and the check starts at 1.
    std::vector<int> seen(static_cast<std::size_t>(job.n_refined) + 1, 0);
    for (const ref& r : v) {
      ASSERT_LE(r.get(), job.n_refined);
      ++seen[static_cast<std::size_t>(r.get())];
    }
    for (int p = 1; p <= job.n_refined; ++p) EXPECT_GT(seen[static_cast<std::size_t>(p)], 0) << p;
    for (const auto& list : shared)
      for (int i : list) EXPECT_EQ(v[static_cast<std::size_t>(i)].get(), v[static_cast<std::size_t>(list[0])].get());
    // A second pass changes nothing.
    restore_codes();
    // The words now hold compacted numbers with no fresh codes left, so another decode, numbering
    // and rebuild must give them back unchanged.
    std::vector<float> words;
    for (const ref& r : v) words.push_back(*r.code);
    mod_codes();
    restore_codes();
    std::vector<float> again;
    for (const ref& r : v) again.push_back(*r.code);
    EXPECT_EQ(words, again);
  }
  deallocate_all();
}

TEST(code_words, restore_undoes_mod_codes_without_fresh_codes) {
  std::mt19937 rng(7);
  for (int trial = 0; trial < 10; ++trial) {
    random_job(rng, false);
    // Without Aut the numbers keep their gaps, so every word must come back exactly. The
    // multipliers used are exact in binary, and none is zero, so no sign is lost.
    job.Aut = 0;
    job.phase(2).domain_set = 0;  // the last domain's code is fixed by the rules
    std::vector<float> before;
    for (const ref& r : numbering_order()) before.push_back(*r.code);
    mod_codes();
    restore_codes();
    std::vector<float> after;
    for (const ref& r : numbering_order()) after.push_back(*r.code);
    EXPECT_EQ(before, after);
  }
  deallocate_all();
}

}  // namespace
