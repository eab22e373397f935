// The code-word helpers: one code word's parts, its colour and sharing count
// (the literal scan and the histogram agree on random jobs), the name lists.
// The grid cells are tested through the dialogs that use them
// (pendrask_refinement_test.cpp).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "job/quorvel_params.h"
#include "pendrask_harness.h"

namespace {

using namespace pendrask;
using pendrask_test::pendrask_session;

// Checks both directions. A code is ten times the parameter number plus the size of the
// multiplier, and takes the multiplier's sign: parameter 3 with -1 gives -31, parameter 12 with
// 0.25 gives 120.25.
TEST(code_words, a_code_word_is_built_and_split_by_the_numberings_rule) {
  struct row {
    int p;
    float m, code;
  };
  for (const row& r : {row{3, -1.0f, -31.0f}, row{0, 1.0f, 1.0f}, row{2, 0.5f, 20.5f}, row{0, -0.0f, 0.0f},
                       row{12, 0.25f, 120.25f}}) {
    EXPECT_FLOAT_EQ(set_codeword(r.p, r.m), r.code) << r.p << " " << r.m;
    // The sign bit is tested separately because -0 and 0 compare equal, so the comparison above
    // would accept a negative zero.
    EXPECT_FALSE(std::signbit(set_codeword(0, -0.0f)));
  }
  // Splitting takes the tens as the parameter and the rest, with the sign of the code, as the
  // multiplier: -181 is parameter 18 with -1, and 110 is parameter 11 with multiplier 0.
  struct split {
    float code;
    int p;
    float m;
  };
  // One decoder: 19.6 is parameter 1 with multiplier 9.6, as the numbering reads it.
  for (const split& s : {split{21.0f, 2, 1.0f}, split{-21.0f, 2, -1.0f}, split{0.5f, 0, 0.5f}, split{19.6f, 1, 9.6f},
                         split{-1.0009f, 0, -1.0009f}, split{0.0005f, 0, 0.0005f}, split{110.0f, 11, 0.0f},
                         split{-181.0f, 18, -1.0f}}) {
    // Starts at a number no code can give, so a decoder that leaves p unset is noticed.
    int p = -1;
    float m = 0;
    get_faccode(s.code, p, m);
    EXPECT_EQ(p, s.p) << s.code;
    // A tolerance is used because taking the tens off a float loses digits, as in 19.6 - 10.
    EXPECT_NEAR(m, s.m, 1e-4) << s.code;
  }
}

class code_colours : public pendrask_session {};

// Sets up codes that use a parameter once, twice or not at all, then compares the colour from both
// methods and the number of other users with the table.
TEST_F(code_colours, fixed_fresh_alone_and_shared_codes_and_what_the_scan_counts) {
  make_job([] {
    job.phase(1).Nat = 2;
    job.atom(1).code(1) = 21.0f;
    job.atom(2).code(3) = 51.0f;
    job.pattern(1).code(1) = 31.0f;
    job.phase(1).pat(1).profile_code(1) = 32.0f;  // parameter 3 again, multiplier 2
    job.phase(1).Nvk = 1;
    // A vector component is one of the places that count. Its sign does not matter: -41 is
    // parameter 4, the same as 40.5 below.
    job.phase(1).kvec_code(1)(2) = -41.0f;
    job.phase(1).pat(1).profile_code(2) = 40.5f;  // parameter 4 shared with a vector component
    // A magnetic-domain code is not counted: parameter 5 stays alone.
    job.phase(1).domain_set = 1;
    job.domain_sets(1).count = 1;
    job.domain_sets(1).pop_code(1)(1) = 51.0f;
  });
  // Built after make_job has filled the job, since it counts the codes found there.
  const param_histogram h;
  struct row {
    float code;
    std::string colour;
    // How many other places use the parameter: 0 for a single user, and -1 when no place uses it
    // or the code has no parameter number.
    int others;
  };
  // A size up to 0.001 is fixed, and anything larger is refined. The colour turns to "refco" once
  // there is at least one other user: 31 and -32 share parameter 3 although sign and multiplier
  // differ, while 71 has a number nobody uses and stays "refin".
  for (const row& r : {row{0.0f, "fixed", -1}, row{0.0005f, "fixed", -1}, row{0.001f, "fixed", -1}, row{1.0f, "refin", -1},
                       row{-1.0009f, "refin", -1}, row{21.0f, "refin", 0}, row{31.0f, "refco", 1},
                       row{-32.0f, "refco", 1}, row{40.5f, "refco", 1}, row{51.0f, "refin", 0},
                       row{5.0f, "refin", -1}, row{71.0f, "refin", -1}, row{19.6f, "refin", -1}}) {
    EXPECT_EQ(getcodecolor(r.code), r.colour) << r.code;
    EXPECT_EQ(getcodecolor(r.code, h), r.colour) << r.code;
    EXPECT_EQ(equal_codepar(r.code), r.others) << r.code;
  }
  // An atom of a phase beyond Nph is not part of the job.
  job.atom(3).code(1) = 21.0f;
  // The atoms of the job are the first Nat entries of phase 1, here two, so the code just set on
  // atom 3 is ignored.
  EXPECT_EQ(equal_codepar(21.0f), 0);
  // Raising Nat brings atom 3 into the job, and parameter 2 now has two users.
  job.phase(1).Nat = 3;
  EXPECT_EQ(equal_codepar(21.0f), 1);
  EXPECT_EQ(getcodecolor(21.0f), "refco");
}

// Compares the two ways of counting on 20 generated jobs, which reach mixes of phases, patterns
// and slots that the fixed table does not.
TEST_F(code_colours, the_histogram_gives_the_literal_scans_colours_on_random_jobs) {
  // A fixed seed makes a failing trial repeatable. The generator is shared by all trials, so each
  // one continues the sequence and gets a different job.
  std::mt19937 rng(75);
  for (int trial = 0; trial < 20; ++trial) {
    make_job([&] {
      job.NPATT = 1 + static_cast<int>(rng() % 3);
      job.Nph = 1 + static_cast<int>(rng() % 3);
      // Atoms of all phases lie in one list, so this index runs on from phase to phase and is not
      // reset.
      int atom = 0;
      std::uniform_int_distribution<int> param(0, 12), slot(1, 20);
      auto code = [&] {
        const int p = param(rng);
        const float m = (rng() % 2 ? 1.0f : -1.0f) * (rng() % 3 == 0 ? 0.5f : 1.0f);
        // Parameter 0 gives either a fixed 0 or a bare multiplier such as -0.5, so the jobs also
        // contain codes without a number.
        return p == 0 && rng() % 2 ? 0.0f : set_codeword(p, m);
      };
      for (int i = 1; i <= job.Nph; ++i) {
        job.phase(i).Nat = static_cast<int>(rng() % 3);
        job.phase(i).Nvk = static_cast<int>(rng() % 2);
        for (int j = 0; j < job.phase(i).Nat; ++j) job.atom(++atom).code(slot(rng)) = code();
        if (job.phase(i).Nvk) job.phase(i).kvec_code(1)(1 + static_cast<int>(rng() % 3)) = code();
        for (int p = 1; p <= job.NPATT; ++p)
          for (int n = 0; n < 3; ++n) job.phase(i).pat(p).profile_code(slot(rng)) = code();
      }
      for (int p = 1; p <= job.NPATT; ++p)
        for (int n = 0; n < 3; ++n) job.pattern(p).code(slot(rng)) = code();
    });
    const param_histogram h;
    // Goes one past the largest parameter drawn, so 13 covers a number that no code uses.
    for (int p = 0; p <= 13; ++p)
      for (float m : {1.0f, -0.5f}) {
        const float c = set_codeword(p, m);
        EXPECT_EQ(getcodecolor(c, h), getcodecolor(c)) << "trial " << trial << " code " << c;
        // The histogram counts every user and the scan only the others, hence the 1 taken off.
        // Parameter 0 is left out because codes without a number have no users to compare.
        if (p >= 1) EXPECT_EQ(h.count(p) - 1, equal_codepar(c)) << "trial " << trial << " code " << c;
      }
  }
}

// The scan reaches the last slot of every list and the last pattern: a code
// there shares its parameter with an atom's.
TEST_F(code_colours, the_last_slot_of_every_list_and_the_last_pattern_are_counted) {
  struct row {
    const char* where;
    // A function and not a stored reference, so the slot is looked up while the job is being
    // filled. The lambdas name float& as their return type because they would otherwise return a
    // copy.
    std::function<float&()> slot;
  };
  const row rows[] = {
      {"last atom slot", [] () -> float& { return job.atom(2).code(atom_slots); }},
      {"last vector component", [] () -> float& { return job.phase(2).kvec_code(max_prop_vectors)(3); }},
      {"last profile slot of the last pattern", [] () -> float& { return job.phase(2).pat(2).profile_code(profile_slots); }},
      {"last pattern slot of the first pattern", [] () -> float& { return job.pattern(1).code(pattern_slots); }},
      {"last pattern slot of the last pattern", [] () -> float& { return job.pattern(2).code(pattern_slots); }},
  };
  for (const row& r : rows) {
    make_job([&] {
      job.NPATT = 2;
      job.pattern(2) = job.pattern(1);
      job.Nph = 2;
      job.phase(2) = job.phase(1);
      // With one atom in each phase, atom 2 is the one of phase 2. Nvk is set to its maximum below
      // so that the last vector belongs to the job.
      job.phase(1).Nat = 1;
      job.phase(2).Nat = 1;
      job.phase(2).Nvk = max_prop_vectors;
      job.atom(1).code(1) = 61.0f;
      // Has to come after the copies of the pattern and the phase: a code set in pattern 1 before
      // them would be copied to pattern 2 and give three users instead of two.
      r.slot() = -61.0f;
    });
    const param_histogram h;
    EXPECT_EQ(equal_codepar(61.0f), 1) << r.where;
    EXPECT_EQ(h.count(6), 2) << r.where;
    EXPECT_EQ(getcodecolor(61.0f), "refco") << r.where;
  }
}

// Returns an empty vector when there is no list, so tests that need to tell a missing list from an
// empty one ask has_value().
std::vector<std::string> names_of(const refinable_names& r) {
  std::vector<std::string> v;
  if (r.list)
    for (const auto& n : *r.list) v.push_back(n.str());
  return v;
}

TEST_F(code_colours, name_lists_hold_the_refined_values_in_the_jobs_order) {
  // The name lists are global, so whatever an earlier test left in them is dropped first.
  del_refinablenames();
  make_job([] {
    job.NPATT = 2;
    job.pattern(2) = job.pattern(1);
    job.phase(1).pat(2) = job.phase(1).pat(1);
    job.pattern(1).code(1) = 71.0f;  // parameter 7 in both patterns: two names
    job.pattern(2).code(1) = 71.0f;
    job.pattern(1).code(9) = 1.0f;  // a bare 1.0 carries no number: not listed
    job.phase(1).Nat = 1;
    job.atom(1).Atom = "Fe1";
    job.atom(1).code(4) = 81.0f;
    job.atom(1).code(1) = 91.0f;
    job.phase(1).pat(2).profile_code(1) = 101.0f;
    job.phase(1).pat(1).profile_code(6) = 111.0f;
  });
  get_refinablenames("glb");
  EXPECT_EQ(names_glb.count, 2);
  EXPECT_EQ(names_of(names_glb), (std::vector<std::string>{"Zero_pat1", "Zero_pat2"}));
  // The kind is accepted in either case, and "gl" further down works like "glb".
  get_refinablenames("XL");
  EXPECT_EQ(names_xl.count, 2);
  ASSERT_EQ(names_of(names_xl).size(), 2u);
  // Slot 4 was given its code before slot 1, so the result shows that names follow the slots and
  // not the parameter numbers.
  EXPECT_NE(names_of(names_xl)[0].find("X_Fe1"), std::string::npos);  // slot 1 before slot 4
  EXPECT_NE(names_of(names_xl)[1].find("Biso_Fe1"), std::string::npos);
  // An atom of phase 2 follows the atoms of phase 1.
  job.Nph = 2;
  job.phase(2) = job.phase(1);
  job.phase(2).Nat = 1;
  job.atom(2).Atom = "O1";
  job.atom(2).code(2) = 121.0f;
  get_refinablenames("xl");
  EXPECT_EQ(names_xl.count, 3);
  ASSERT_EQ(names_of(names_xl).size(), 3u);
  EXPECT_NE(names_of(names_xl)[2].find("O1_ph2"), std::string::npos) << names_of(names_xl)[2];
  // Takes phase 2 out again so that the profile codes it copied from phase 1 do not enter the
  // "par" list below.
  job.Nph = 1;
  job.atom(2).code(2) = 0;
  get_refinablenames("xl");
  EXPECT_EQ(names_xl.count, 2);
  get_refinablenames("par");
  EXPECT_EQ(names_par.count, 2);
  ASSERT_EQ(names_of(names_par).size(), 2u);
  // The code in pattern 1 is in slot 6 and the one in pattern 2 in slot 1, so the pattern decides
  // the order before the slot does.
  EXPECT_NE(names_of(names_par)[0].find("pat1"), std::string::npos);  // pattern 1 first
  EXPECT_NE(names_of(names_par)[1].find("Scale"), std::string::npos);
  // Nothing refined of a kind: the count is 0 and the older list stays.
  job.pattern(1).code(1) = 0;
  // Too small to count as refined, just like the plain 0 in pattern 1.
  job.pattern(2).code(1) = 0.0005f;
  get_refinablenames("gl");
  EXPECT_EQ(names_glb.count, 0);
  // The two old names are still there with a count of 0, so code that uses a list has to go by the
  // count and not by the size of the list.
  EXPECT_EQ(names_of(names_glb).size(), 2u);
  get_refinablenames("nvk");
  EXPECT_EQ(names_nvk.count, 0);
  // No list of this kind was built since the lists were dropped, so there is none to keep.
  EXPECT_FALSE(names_nvk.list.has_value());
  get_refinablenames("other");  // any other kind does nothing
  EXPECT_EQ(names_xl.count, 2);
  del_refinablenames();
  EXPECT_FALSE(names_glb.list.has_value());
  EXPECT_FALSE(names_xl.list.has_value());
  EXPECT_EQ(names_xl.count, 2);  // the counts stay
}

}  // namespace
