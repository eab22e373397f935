// The symmetry constraints of the code words: the cell, position and
// displacement rules on their documented cases, and the driver's commands,
// gates and repeat calls on jobs built in memory. (Every site of every
// setting is judged by the cctbx oracle, symmetry_constraints_oracle.py.)
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"

#include "job/quorvel_codes.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job_test_support.h"
#include "symmetry_test_jobs.h"
#include "text/string_utilities.h"

namespace {

using symmetry_jobs::add_phase;
using symmetry_jobs::fresh_job;

pcr_phase& phase1() { return job.phase(1); }
// Returns a reference, so tests write straight into the job. Slots 6 to 11 hold the codes of a, b,
// c, alpha, beta and gamma.
auto& cell_codes(int p = 1) { return phase1().pat(p).profile_code; }

// A job of one phase of the group given (Hall symbol) and no atoms.
void group_job(const char* hall) {
  // fresh_job has to come first, since it starts the job that add_phase fills. The cell given here
  // satisfies no symmetry above triclinic, so a rule that acts on it is visible.
  fresh_job();
  add_phase({hall, "", {5, 6, 7, 80, 95, 100}, {}});
}

TEST(cell_const, laue_rules_on_code_words) {
  // A code word is ten times a parameter number plus a multiplier: 21 is number 2 with multiplier
  // 1, 20.5 is number 2 with 0.5, and 0 is fixed. n_in and n_out are the highest number given
  // before and after the call.
  struct cell_case {
    const char* what;
    const char* hall;
    std::array<float, 6> in;
    int n_in;
    std::array<float, 6> out;
    int n_out;
  };
  // In the second case a has code 1.0, refined but without a number. With the counter at 7 it
  // takes number 8, giving 81, b copies that, and the counter ends at 8. In the rhombohedral case
  // with -1 and 1, a takes 4 and alpha takes 5, and the sign of a is dropped.
  const std::vector<cell_case> cases = {
      {"tetragonal: b takes a, c kept", "-P 4 2", {21, 31, 41, 0, 0, 0}, 4, {21, 21, 41, 0, 0, 0}, 4},
      {"tetragonal: a refined without number", "-P 4 2", {1, 0, 41, 0, 0, 0}, 7, {81, 81, 41, 0, 0, 0}, 8},
      {"a refined below 0.01 stays unnumbered", "-P 4 2", {0.009f, 0, 0, 0, 0, 0}, 7, {0.009f, 0.009f, 0, 0, 0, 0}, 7},
      {"hexagonal: gamma code 0", "-P 6 2", {11, 0, 21, 0, 0, 51}, 5, {11, 11, 21, 0, 0, 0}, 5},
      {"rhombohedral: alpha numbered after a", "-P 3* 2", {11, 0, 0, 1, 0, 0}, 3, {11, 11, 11, 41, 41, 41}, 4},
      {"rhombohedral: a and alpha numbered", "-P 3* 2", {-1, 0, 0, 1, 0, 0}, 3, {41, 41, 41, 51, 51, 51}, 5},
      {"cubic", "-P 4 2 3", {31, 41, 51, 61, 71, 81}, 8, {31, 31, 31, 0, 0, 0}, 8},
      {"orthorhombic", "-P 2 2", {31, 41, 51, 61, 71, 81}, 8, {31, 41, 51, 0, 0, 0}, 8},
      {"monoclinic b", "-P 2y", {31, 41, 51, 61, 71, 81}, 8, {31, 41, 51, 0, 71, 0}, 8},
      {"monoclinic c", "-P 2", {31, 41, 51, 61, 71, 81}, 8, {31, 41, 51, 0, 0, 81}, 8},
      {"monoclinic a", "-P 2x", {31, 41, 51, 61, 71, 81}, 8, {31, 41, 51, 61, 0, 0}, 8},
      {"triclinic untouched", "-P 1", {31, 41, 51, 61, 71, 81}, 8, {31, 41, 51, 61, 71, 81}, 8},
  };
  for (const cell_case& c : cases) {
    SCOPED_TRACE(c.what);
    group_job(c.hall);
    for (int k = 0; k < 6; ++k) cell_codes()(6 + k) = c.in[k];
    int n = c.n_in;
    // With the counter passed, codes without a number are given one. The calls without it, in the
    // next test, tie the codes and also work out the coefficients.
    cell_const(1, 1, n);
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(cell_codes()(6 + k), c.out[k]) << "slot " << 6 + k;
    EXPECT_EQ(n, c.n_out);
  }
}

TEST(cell_const, working_cell_coefficients_and_the_kept_cell) {
  group_job("-P 6 2");
  // Zero lets the next call store its cell for the phase; once the flag is 1, later calls leave
  // the stored cell as it is.
  phase1().cell_kept = 0;
  // b, alpha, beta and gamma all break the hexagonal rules. The call must replace them with a, 90,
  // 90 and 120, and must clear the code put on gamma.
  cellx.cell = {3.0f, 3.3f, 5.0f, 91.0f, 89.0f, 100.0f};
  cell_codes()(11) = 51.0f;
  cell_const(1, 1);
  EXPECT_EQ(cellx.cell(2), 3.0f);
  EXPECT_EQ(cellx.cell(4), 90.0f);
  EXPECT_EQ(cellx.cell(6), 120.0f);
  EXPECT_EQ(cell_codes()(11), 0.0f);
  // hexagonal: A = B = 4/(3a^2), C = 1/c^2, F = 2 G*12 = A, D = E = 0
  const float a = 4.0f / (3.0f * 9.0f);
  EXPECT_NEAR(cellx.derived(1), a, 1e-6);
  EXPECT_NEAR(cellx.derived(2), a, 1e-6);
  EXPECT_NEAR(cellx.derived(3), 1.0f / 25.0f, 1e-6);
  EXPECT_NEAR(cellx.derived(4), 0.0f, 1e-6);
  EXPECT_NEAR(cellx.derived(5), 0.0f, 1e-6);
  EXPECT_NEAR(cellx.derived(6), a, 1e-6);
  ASSERT_EQ(phase1().cell_kept, 1);
  // The stored b is 3.0, not the 3.3 put in, so the cell is kept after the symmetry rules were
  // applied to it.
  EXPECT_EQ(phase1().cell.cell_lengths(2), 3.0f);
  // The first cell stays kept; the counter call leaves the derived values.
  cellx.cell = {4.0f, 4.0f, 6.0f, 90, 90, 120};
  cell_const(1, 1);
  EXPECT_EQ(phase1().cell.cell_lengths(1), 3.0f);
  EXPECT_NEAR(cellx.derived(3), 1.0f / 36.0f, 1e-6);
  int n = 0;
  // No cell used here gives 7.0, so finding it again proves that the call with the counter did not
  // recompute the coefficients.
  cellx.derived(3) = 7.0f;
  cell_const(1, 1, n);
  EXPECT_EQ(cellx.derived(3), 7.0f);
  // A cell that does not build keeps nothing and leaves no coefficients.
  phase1().cell_kept = 0;
  cellx.cell = {0, 0, 0, 0, 0, 0};
  cell_const(1, 1);
  EXPECT_EQ(phase1().cell_kept, 0);
  EXPECT_EQ(cellx.derived(1), 0.0f);
}

TEST(cell_const, unique_axis_after_a_minus_and_unknown_settings) {
  group_job("-P 2");  // monoclinic
  // The unique axis is read from the setting text, past a leading minus: "-c1" means c, so gamma
  // and its code survive while alpha and beta become 90 with code 0.
  phase1().spg.table_setting = "-c1";
  // The codes run from 66 in slot 6 to 121 in slot 11. They are all numbered and distinct, so the
  // gamma code can be recognised afterwards.
  for (int k = 6; k <= 11; ++k) cell_codes()(k) = 11.0f * static_cast<float>(k);
  cellx.cell = {5, 6, 7, 80, 95, 100};
  int n = 0;
  cell_const(1, 1, n);
  EXPECT_EQ(cellx.cell(4), 90.0f);
  EXPECT_EQ(cellx.cell(5), 90.0f);
  EXPECT_EQ(cellx.cell(6), 100.0f);
  EXPECT_EQ(cell_codes()(9), 0.0f);
  EXPECT_EQ(cell_codes()(10), 0.0f);
  EXPECT_EQ(cell_codes()(11), 121.0f);
  // A setting that names no axis ties nothing: alpha stays at 80 and its code at 1.0.
  phase1().spg.table_setting = "x";
  cellx.cell = {5, 6, 7, 80, 95, 100};
  for (int k = 6; k <= 11; ++k) cell_codes()(k) = 1.0f;
  cell_const(1, 1, n);
  EXPECT_EQ(cellx.cell(4), 80.0f);
  EXPECT_EQ(cell_codes()(9), 1.0f);
}

// Positions: X, Y, Z code words in and out for a point of a group.
struct position_case {
  const char* what;
  const char* hall;
  vec3f x;
  vec3f in;
  int n_in;
  vec3f out;
  int n_out;
};

TEST(get_atompos_ctr, special_positions) {
  // Numbers are handed out before symmetry ties the codes. At the centre three codes of 1.0 use up
  // numbers 1 to 3 and then become 0, so the counter still ends at 3. For x,2x,z the code 21 of X
  // becomes 22 on Y (number 2, multiplier 2), and for 2x,x,z it becomes 20.5.
  const std::vector<position_case> cases = {
      {"x,x,x: X numbered, Y and Z follow", " P 2ac 2ab 3", {{0.2f, 0.2f, 0.2f}}, {{1, 0, 0}}, 10, {{111, 111, 111}}, 11},
      {"x,-x,z: Y = -X", "-P 4 2", {{0.2f, -0.2f, 0.3f}}, {{31, 0, 1}}, 5, {{31, -31, 61}}, 6},
      {"centre: three numbers used, all fixed", "-P 1", {{0, 0, 0}}, {{1, 1, 1}}, 0, {{0, 0, 0}}, 3},
      {"x,0,0: Y and Z fixed", "-P 2 2", {{0.3f, 0, 0}}, {{21, 31, 41}}, 4, {{21, 0, 0}}, 4},
      {"x,2x,z: Y = 2X", "-P 6 2", {{0.3f, 0.6f, 0.1f}}, {{21, 31, 41}}, 4, {{21, 22, 41}}, 4},
      {"2x,x,z: Y = X/2", "-P 6 2", {{0.6f, 0.3f, 0.1f}}, {{21, 31, 41}}, 4, {{21, 20.5f, 41}}, 4},
      {"x,x,0 with X fixed: Y fixed too", "-P 4 2", {{0.3f, 0.3f, 0}}, {{0, 31, 41}}, 4, {{0, 0, 0}}, 4},
      {"a negative X code gives Y its sign", " P 2ac 2ab 3", {{0.2f, 0.2f, 0.2f}}, {{-31, 0, 0}}, 3, {{-31, -31, -31}}, 3},
      {"multiplier kept, sign of an unnumbered code dropped", "-P 1", {{0.1f, 0.2f, 0.3f}}, {{-0.5f, 2, 0}}, 0,
       {{10.5f, 22, 0}}, 2},
      {"-4 point: every coordinate fixed", "P -4", {{0, 0, 0}}, {{1, 1, 1}}, 0, {{0, 0, 0}}, 3},
  };
  for (const position_case& c : cases) {
    SCOPED_TRACE(c.what);
    space_group g;
    set_spacegroup(c.hall, g, std::string_view("HAL"));
    // A group that failed to build would make the comparisons below meaningless, so the test stops
    // here.
    ASSERT_FALSE(symm_error) << symm_error_message.view();
    vec3f codes = c.in;
    int n = c.n_in;
    get_atompos_ctr(c.x, g, n, codes);
    for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(codes(k), c.out(k)) << "coordinate " << k;
    EXPECT_EQ(n, c.n_out);
  }
}

TEST(get_atompos_ctr, a_given_site_list_is_used_as_given) {
  space_group g;
  set_spacegroup(" P 2ac 2ab 3", g, std::string_view("HAL"));
  const vec3f x{{0.2f, 0.2f, 0.2f}};
  // Room for 48 operations, the most a site can have. get_stabilizer fills the first order entries
  // with operation numbers.
  std::array<int, 48> site{};
  int order = 0;
  get_stabilizer(x, g, order, site);
  ASSERT_EQ(order, 3);
  vec3f codes{{1, 1, 1}};
  int n = 0;
  // Only the identity: a general position for the rules.
  get_atompos_ctr(x, g, n, codes, 1, std::span<const int>(site.data(), 1));
  // Left to find the site itself, the function would tie Y and Z to X and return 11 three times,
  // because three operations keep x,x,x in place.
  EXPECT_EQ(codes(1), 11.0f);
  EXPECT_EQ(codes(2), 21.0f);
  EXPECT_EQ(codes(3), 31.0f);
}

TEST(get_betas_from_biso, cubic_cell_and_the_codes) {
  group_job("-P 4 2 3");
  phase1().cell_kept = 0;
  cellx.cell = {4.0f, 4.0f, 4.0f, 90, 90, 90};
  // The betas are worked out from the cell kept for the phase, so this call must come first, with
  // cell_kept at 0 so that the 4.0 cell is the one stored.
  cell_const(1, 1);
  beta6 b{}, c{};
  get_betas_from_biso(1, 1.0f, 41.0f, b, c);
  // For a cubic cell the diagonal betas are B / (4 a^2): 1 / (4 * 16) = 1/64.
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[static_cast<std::size_t>(k)], 1.0f / 64.0f, 1e-7);
  for (int k = 3; k < 6; ++k) EXPECT_NEAR(b[static_cast<std::size_t>(k)], 0.0f, 1e-9);
  // The first beta inherits the numbered code of Biso. The other five get 1.0, refined but without
  // a number, for a later step to number.
  EXPECT_EQ(c, (beta6{41, 1, 1, 1, 1, 1}));
  // A fixed Biso gives fixed betas (not five refined ones).
  get_betas_from_biso(1, 1.0f, 0.0f, b, c);
  EXPECT_EQ(c, (beta6{0, 0, 0, 0, 0, 0}));
  // 0.0009 is too small to count as refined. It is carried into the first code, but the other five
  // stay fixed.
  get_betas_from_biso(1, 1.0f, 0.0009f, b, c);
  EXPECT_EQ(c, (beta6{0.0009f, 0, 0, 0, 0, 0}));
}

// The six values and codes run through the three diagonal betas first and then the off-diagonal
// ones, beta12 being the fourth. Both arrays are changed by the call, hence an expected output for
// each.
struct beta_case {
  const char* what;
  const char* hall;
  vec3f x;
  beta6 values, codes;
  int n_in;
  beta6 values_out, codes_out;
  int n_out;
};

TEST(get_atombet_ctr, displacement_rules) {
  const beta6 v{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f};
  // In the first case the counter starts at 3: 1 becomes 41 and -2 becomes -52, so here an
  // unnumbered code keeps its sign, unlike a coordinate. On the tetragonal axis six codes of 1.0
  // take numbers 1 to 6, but just 11 and 31 survive, and the counter stays at 6.
  const std::vector<beta_case> cases = {
      {"general position: numbers given, values and multipliers kept", "-P 1", {{0.1f, 0.2f, 0.3f}}, v,
       {21, 1, 0, -2, 0, 31}, 3, v, {21, 41, 0, -52, 0, 31}, 5},
      {"all fixed on a special position: left as they are", "-P 4 2", {{0, 0, 0}}, v, {0, 0, 0, 0, 0, 0}, 0, v,
       {0, 0, 0, 0, 0, 0}, 0},
      {"tetragonal axis: beta22 = beta11, off-diagonals 0", "-P 4 2", {{0, 0, 0.3f}}, v, {1, 1, 1, 1, 1, 1}, 0,
       {0.01f, 0.01f, 0.03f, 0, 0, 0}, {11, 11, 31, 0, 0, 0}, 6},
      {"hexagonal axis: beta12 = beta11/2", "-P 6 2", {{0, 0, 0.3f}}, v, {1, 1, 1, 1, 1, 1}, 0,
       {0.01f, 0.01f, 0.03f, 0.005f, 0, 0}, {11, 11, 31, 10.5f, 0, 0}, 6},
      {"a beta tied to a refined one takes its code", "-P 4 2", {{0, 0, 0.3f}}, v, {1, 0, 1, 0, 0, 0}, 0,
       {0.01f, 0.01f, 0.03f, 0, 0, 0}, {11, 11, 21, 0, 0, 0}, 2},
      {"a beta tied to a fixed one is fixed", "-P 4 2", {{0, 0, 0.3f}}, v, {0, 1, 1, 0, 0, 0}, 0,
       {0.01f, 0.01f, 0.03f, 0, 0, 0}, {0, 0, 21, 0, 0, 0}, 2},
      {"cubic 3-fold: one beta11 for the diagonal, one beta12 for the rest", " P 2ac 2ab 3", {{0.2f, 0.2f, 0.2f}}, v,
       {1, 1, 1, 1, 1, 1}, 0, {0.01f, 0.01f, 0.01f, 0.004f, 0.004f, 0.004f}, {11, 11, 11, 41, 41, 41}, 6},
  };
  for (const beta_case& c : cases) {
    SCOPED_TRACE(c.what);
    space_group g;
    set_spacegroup(c.hall, g, std::string_view("HAL"));
    ASSERT_FALSE(symm_error) << symm_error_message.view();
    // Copies, because the function overwrites the values as well as the codes and the table is
    // const.
    beta6 b = c.values, codes = c.codes;
    int n = c.n_in;
    get_atombet_ctr(c.x, b, g, n, codes);
    for (int k = 0; k < 6; ++k) {
      EXPECT_NEAR(b[static_cast<std::size_t>(k)], c.values_out[static_cast<std::size_t>(k)], 1e-7) << "beta " << k + 1;
      EXPECT_FLOAT_EQ(codes[static_cast<std::size_t>(k)], c.codes_out[static_cast<std::size_t>(k)]) << "code " << k + 1;
    }
    EXPECT_EQ(n, c.n_out);
  }
}

TEST(get_atombet_ctr, relations_that_cannot_be_built_leave_the_betas) {
  space_group g;
  set_spacegroup("-P 4 2", g, std::string_view("HAL"));
  const vec3f x{{0, 0, 0.3f}};
  std::array<int, 48> site{};
  int order = 0;
  get_stabilizer(x, g, order, site);
  // site[1] is read next, so the site needs at least a second operation.
  ASSERT_GT(order, 1);
  // The site list counts operations from 1, hence the subtraction. With this text unreadable the
  // relations cannot be worked out, and values, codes and counter must all come back untouched.
  g.op_texts[static_cast<std::size_t>(site[1] - 1)] = "not an operator";
  beta6 b{0.01f, 0.02f, 0.03f, 0.004f, 0.005f, 0.006f}, codes{1, 1, 1, 1, 1, 1};
  const beta6 b0 = b, c0 = codes;
  int n = 4;
  get_atombet_ctr(x, b, g, n, codes);
  EXPECT_EQ(b, b0);
  EXPECT_EQ(codes, c0);
  EXPECT_EQ(n, 4);
}

// ---- The driver ----

// One phase of P 21/c with the atoms given (label, position, N_t), each
// coordinate and displacement code 0 unless set afterwards.
void driver_job(const std::vector<symmetry_jobs::atom_spec>& atoms, const char* hall = "-P 2ybc") {
  fresh_job();
  // The cell already obeys the monoclinic rules. The codes are cleared after add_phase, so a
  // nonzero code found later comes from a command or from a test's own setup.
  add_phase({hall, "", {5.1f, 7.2f, 8.3f, 90, 103.5f, 90}, atoms});
  for (int a = 1; a <= phase1().Nat; ++a)
    for (int k = 1; k <= 18; ++k) job.atom(a).code(k) = 0;
  for (int k = 6; k <= 11; ++k) cell_codes()(k) = 0;
}

// Slots 1 to 3 are the coordinates, 4 is Biso and 13 to 18 are the betas.
float& code(int a, int k) { return job.atom(a).code(k); }

// name and lines are the two places commands are read from. setup runs after they are stored and
// just before the driver, and may be null; check runs on the finished job.
struct command_case {
  const char* what;
  const char* name;
  std::vector<const char*> lines;
  std::function<void()> setup;
  std::function<void()> check;
};

// Fe2 has N_t 2 and so carries betas: varying b sets its slots 13 to 18, while the other two atoms
// get slot 4.
const std::vector<symmetry_jobs::atom_spec> three_atoms = {
    {"O1", 0.11f, 0.22f, 0.33f, 0, 0.5f}, {"Fe2", 0.41f, 0.12f, 0.23f, 2, 0.5f}, {"Nb1", 0.61f, 0.72f, 0.13f, 0, 0.5f}};

TEST(set_symmetryconstraints, phase_commands) {
  // In the first case the 21 on Fe2 makes 2 the highest number in use. O1 then takes 3 to 5, the
  // two free coordinates of Fe2 take 6 and 7, and Nb1 takes 8 to 10, which is why its z ends at
  // 100.5.
  const std::vector<command_case> cases = {
      {"VARY xyz 0.5 in the name", "Fe oxide VARY xyz 0.5", {}, [] { code(2, 1) = 21.0f; },
       [] {
         EXPECT_EQ(code(2, 1), 21.0f);  // a numbered code is kept
         EXPECT_EQ(code(1, 1), 30.5f);  // numbers go on from 2
         EXPECT_EQ(code(1, 2), 40.5f);
         EXPECT_EQ(code(3, 3), 100.5f);
         EXPECT_EQ(code(1, 4), 0.0f);
       }},
      {"VARY xyz alone gives 1.0", "VARY xyz", {}, nullptr, [] { EXPECT_EQ(code(1, 1), 11.0f); }},
      {"VARY xyz followed by a word gives 1.0", "VARY xyz b", {}, nullptr,
       [] {
         EXPECT_EQ(code(1, 1), 11.0f);
         EXPECT_EQ(code(1, 4), 1.0f);  // Biso is left to the numbering of mod_codes
         EXPECT_EQ(code(2, 13), 71.0f);
       }},
      {"FIX xyz VARY b: the VARY clause is empty, b is fixed", "FIX xyz VARY b", {},
       [] { code(1, 4) = 31.0f; code(1, 1) = 41.0f; },
       [] {
         // The setup gave this code and the next a number, so the zeros are the work of FIX and
         // not the starting state.
         EXPECT_EQ(code(1, 4), 0.0f);
         EXPECT_EQ(code(1, 1), 0.0f);
         EXPECT_EQ(code(2, 13), 0.0f);
       }},
      {"VARY xyz_O1 b_Fe2: selectors only", "", {"VARY xyz_O1 b_Fe2"}, nullptr,
       [] {
         EXPECT_EQ(code(1, 1), 11.0f);
         EXPECT_EQ(code(1, 3), 31.0f);
         EXPECT_EQ(code(1, 4), 0.0f);
         for (int k = 13; k <= 18; ++k) EXPECT_NE(code(2, k), 0.0f) << k;
         EXPECT_EQ(code(2, 1), 0.0f);
         EXPECT_EQ(code(3, 4), 0.0f);
       }},
      {"VARY b xyz_O1: b phase-wide", "", {"  VARY b xyz_O1"}, nullptr,
       [] {
         // A selector limits its own quantity alone: xyz goes to O1, while the bare b still
         // reaches the whole phase.
         EXPECT_EQ(code(1, 1), 11.0f);
         EXPECT_NE(code(1, 4), 0.0f);
         EXPECT_NE(code(3, 4), 0.0f);
         EXPECT_EQ(code(3, 1), 0.0f);
       }},
      {"a label Nb1 sets VARY b; labels cut to four", "", {"VARY x_O1234 y_Nb1 xz_Fe2"}, nullptr,
       [] {
         EXPECT_EQ(code(1, 1), 0.0f);  // "O123" names no atom
         // The b inside the label Nb1 is enough to vary b for the whole phase, so Biso of O1 is
         // refined although the line never asks for it.
         EXPECT_EQ(code(1, 4), 1.0f);
         EXPECT_NE(code(2, 13), 0.0f);
         EXPECT_NE(code(3, 2), 0.0f);
         EXPECT_EQ(code(3, 1), 0.0f);
         EXPECT_EQ(code(2, 3), 0.0f);  // " z_" needs its blank
       }},
      {"VARY with multipliers in a command line", "", {"VARY xyz 2.5 b 0.5"}, nullptr,
       [] {
         // The multiplier is added to ten times the number: 10 + 2.5, then 20 + 2.5. Biso gets its
         // 0.5 without a number at this stage.
         EXPECT_EQ(code(1, 1), 12.5f);
         EXPECT_EQ(code(1, 2), 22.5f);
         EXPECT_EQ(code(1, 4), 0.5f);
       }},
      {"FIX selectors win over VARY", "VARY xyz", {"FIX x_O1 y_O1  z_O1 b_Fe2"}, [] { code(2, 14) = 71.0f; },
       [] {
         EXPECT_EQ(code(1, 1), 0.0f);
         EXPECT_EQ(code(1, 2), 0.0f);
         EXPECT_EQ(code(1, 3), 0.0f);
         for (int k = 13; k <= 18; ++k) EXPECT_EQ(code(2, k), 0.0f) << k;
         // The name varies xyz for the whole phase, and FIX took back just what it selected, so x
         // of Fe2 stays refined.
         EXPECT_NE(code(2, 1), 0.0f);
       }},
      {"FIX xyz in a line; VARY cell then FIX cell", "VARY xyz cell", {"FIX xyz", "FIX cell"}, nullptr,
       [] {
         EXPECT_EQ(code(1, 1), 0.0f);
         for (int k = 6; k <= 11; ++k) EXPECT_EQ(cell_codes()(k), 0.0f) << k;
       }},
      {"VARY cell: the zero cell codes refined, tied by the Laue class", "", {"VARY cell"}, nullptr,
       [] {
         // P 21/c leaves beta free and fixes alpha and gamma. Here a has its number already, while
         // b and beta hold 1.0 and are still to be numbered.
         EXPECT_EQ(cell_codes()(6), 11.0f);
         EXPECT_EQ(cell_codes()(7), 1.0f);
         EXPECT_EQ(cell_codes()(9), 0.0f);
         EXPECT_EQ(cell_codes()(10), 1.0f);
       }},
      {"lowercase words are no commands", "vary xyz", {"vary xyz", "Fix xyz"}, [] { code(1, 1) = 1.0f; },
       [] {
         // The 1.0 from the setup is numbered by the driver without a command. That it survives
         // shows "Fix" was ignored, and the 0 on y shows "vary" was.
         EXPECT_EQ(code(1, 1), 11.0f);
         EXPECT_EQ(code(1, 2), 0.0f);
       }},
      {"selectors are not read in the name", "VARY b_O1", {}, nullptr,
       [] {
         EXPECT_NE(code(3, 4), 0.0f);  // the letter b of "b_" varies b phase-wide
       }},
  };
  for (const command_case& c : cases) {
    SCOPED_TRACE(c.what);
    // This starts a new job for each case, so the name, the command lines and the setup have to
    // follow it.
    driver_job(three_atoms);
    phase1().name = c.name;
    phase1().n_commands = static_cast<int>(c.lines.size());
    for (std::size_t k = 0; k < c.lines.size(); ++k) phase1().commands(static_cast<int>(k) + 1) = c.lines[k];
    if (c.setup) c.setup();
    set_symmetryconstraints();
    c.check();
  }
}

TEST(set_symmetryconstraints, dlim_commands_and_the_error_state) {
  struct dlim_case {
    const char* what;
    const char* name;
    std::vector<const char*> lines;
    float dlim1, dlim2;
  };
  // Later commands override earlier ones: in the second case pattern 2 first gets 0.15 and ends at
  // 3. A comma separates values as a blank does. In the third case a pattern number "x" or "2.0",
  // a missing value and "0.5x" each make their command void.
  const std::vector<dlim_case> cases = {
      {"name with two DLIMs", "Phase DLIM 1 0.25 DLIM 2 0.5", {}, 0.25f, 0.5f},
      {"command lines", "", {"DLIM 2 1.5E-1", "   DLIM 1,0.75 DLIM 2 3"}, 0.75f, 3.0f},
      {"unreadable values are not applied", "DLIM x 0.5 DLIM 1", {"DLIM 1 0.5x", "DLIM 2.0 0.5"}, 0, 0},
      {"patterns outside 1..NPATT are refused", "DLIM 0 0.5 DLIM 3 0.5 DLIM -1 2", {}, 0, 0},
      {"a DLIM not at the start of a line is not read", "", {"VARY xyz DLIM 1 0.5"}, 0, 0},
  };
  for (const dlim_case& c : cases) {
    SCOPED_TRACE(c.what);
    // Two patterns, so DLIM 3 is out of range and both limits can be checked.
    fresh_job(2);
    add_phase({"-P 1", "", {5, 6, 7, 80, 95, 100}, {}});
    job.Aut = 0;  // DLIM is read whatever Aut is
    phase1().name = c.name;
    phase1().n_commands = static_cast<int>(c.lines.size());
    for (std::size_t k = 0; k < c.lines.size(); ++k) phase1().commands(static_cast<int>(k) + 1) = c.lines[k];
    // 7 is a marker: reading numbers must neither set nor clear the shared error, even when a
    // value is unreadable.
    findfmt_error = 7;  // the shared error state is never touched
    set_symmetryconstraints();
    EXPECT_EQ(findfmt_error, 7);
    EXPECT_EQ(phase1().pat(1).DLIM, c.dlim1);
    EXPECT_EQ(phase1().pat(2).DLIM, c.dlim2);
  }
  // The error state is global, so it is cleared for the tests that follow.
  findfmt_error = 0;
}

TEST(set_symmetryconstraints, the_free_format_reader) {
  int i = 0;
  float r = 0;
  EXPECT_TRUE(read_free_int_real(" 3 0.5 rest", i, r));
  EXPECT_EQ(i, 3);
  EXPECT_EQ(r, 0.5f);
  // A comma may separate the two values, and D is accepted as an exponent letter: 1D2 is 100.
  EXPECT_TRUE(read_free_int_real("2,1D2", i, r));
  EXPECT_EQ(r, 100.0f);
  EXPECT_TRUE(read_free_int_real("-1 .5", i, r));
  EXPECT_EQ(i, -1);
  // The first value must be a plain integer, so "1.0" is refused. The next lines refuse a slash
  // before the second value, a missing value, an exponent without digits and an integer too large
  // for int.
  EXPECT_FALSE(read_free_int_real("1.0 0.5", i, r));
  EXPECT_FALSE(read_free_int_real("1 / 0.5", i, r));
  EXPECT_FALSE(read_free_int_real("1", i, r));
  EXPECT_FALSE(read_free_int_real("1 e5", i, r));
  EXPECT_FALSE(read_free_int_real("99999999999 1", i, r));
  EXPECT_TRUE(read_free_real("  7", r));
  EXPECT_EQ(r, 7.0f);
  EXPECT_FALSE(read_free_real("", r));
  EXPECT_FALSE(read_free_real("1e", r));
  EXPECT_FALSE(read_free_real("1e99", r));
  EXPECT_EQ(i, -1);  // a failed read changes nothing
}

TEST(set_symmetryconstraints, selector_lists_hold_48_labels) {
  fresh_job();
  std::vector<symmetry_jobs::atom_spec> atoms;
  static std::vector<std::string> labels;
  labels.clear();
  // The labels are all in place before c_str is taken from them, since a vector that grows moves
  // its strings and would leave the pointers dangling.
  for (int k = 1; k <= 50; ++k) labels.push_back("A" + std::to_string(k));
  for (int k = 0; k < 50; ++k)
    atoms.push_back({labels[static_cast<std::size_t>(k)].c_str(), 0.01f * static_cast<float>(k + 1), 0.2f, 0.3f, 0, 0.5f});
  add_phase({"-P 1", "", {5, 6, 7, 80, 95, 100}, atoms});
  for (int a = 1; a <= 50; ++a)
    for (int k = 1; k <= 4; ++k) code(a, k) = 0;
  // Three lines of 132 characters at most, 50 selectors in all.
  std::vector<std::string> lines;
  std::string cur = "VARY";
  // Counting down puts A2 and A1 last, so they are the ones past the limit of 48. The lines come
  // out with 21, 21 and 8 selectors; the first ends at 130 characters, as one more would make 136.
  for (int k = 50; k >= 1; --k) {
    const std::string w = " x_A" + std::to_string(k);
    if (cur.size() + w.size() > 132) {
      lines.push_back(cur);
      cur = "VARY";
    }
    cur += w;
  }
  lines.push_back(cur);
  phase1().n_commands = static_cast<int>(lines.size());
  for (std::size_t k = 0; k < lines.size(); ++k) phase1().commands(static_cast<int>(k) + 1) = lines[k];
  const phase_commands c = read_phase_commands(1);
  // This is the list of the x_ selectors under VARY. The surplus two are dropped without
  // disturbing the 48 before them.
  EXPECT_EQ(c.lists[0][1].size(), 48u);
  set_symmetryconstraints();
  EXPECT_EQ(code(1, 1), 0.0f);  // A1 and A2 came 49th and 50th
  EXPECT_EQ(code(2, 1), 0.0f);
  EXPECT_NE(code(3, 1), 0.0f);
  EXPECT_NE(code(50, 1), 0.0f);
}

TEST(set_symmetryconstraints, gates_and_atom_models) {
  // Aut 0 or Cry 3: codes as they were, opposite vectors and DLIM still.
  for (int variant = 0; variant < 2; ++variant) {
    SCOPED_TRACE(variant == 0 ? "Aut 0" : "Cry 3");
    symmetry_jobs::build("rutile");
    if (variant == 0) job.Aut = 0;
    else job.Cry = 3;
    phase1().name = "DLIM 1 0.3";
    // "Y" asks for the opposite of each vector to be appended, so Nvk goes from 1 to 2.
    phase1().Nvk_sign = "Y";
    phase1().Nvk = 1;
    phase1().kvec(1) = vec3f{{0.5f, 0, 0.1f}};
    phase1().kvec_code(1) = vec3f{{1, 0, 0}};
    set_symmetryconstraints();
    EXPECT_EQ(code(1, 1), 1.0f);
    EXPECT_EQ(code(2, 4), 1.0f);
    // -2 asks for Biso to be turned into betas. It is still there, so the atoms were not
    // converted.
    EXPECT_EQ(job.atom(2).N_t, -2);
    EXPECT_EQ(cell_codes()(7), 1.0f);
    EXPECT_EQ(phase1().pat(1).DLIM, 0.3f);
    EXPECT_EQ(phase1().Nvk, 2);
    EXPECT_EQ(phase1().kvec(2)(1), -0.5f);
    const float k1 = variant == 0 ? 1.0f : 11.0f;  // numbered only with Aut
    EXPECT_EQ(phase1().kvec_code(1)(1), k1);
    EXPECT_EQ(phase1().kvec_code(2)(1), -k1);
  }
  // Jbt 1: atoms untouched, cell still tied.
  symmetry_jobs::build("rutile");
  phase1().Jbt = 1;
  set_symmetryconstraints();
  EXPECT_EQ(code(1, 1), 1.0f);
  EXPECT_EQ(job.atom(2).N_t, -2);
  // Jbt 1 holds back the atoms alone: b takes the code of a, and alpha is fixed.
  EXPECT_EQ(cell_codes()(7), cell_codes()(6));
  EXPECT_EQ(cell_codes()(9), 0.0f);
}

TEST(set_symmetryconstraints, opposite_vectors_numbering_and_capacity) {
  fresh_job();
  add_phase({"-P 1", "", {5, 6, 7, 80, 95, 100}, {}});
  for (int k = 6; k <= 11; ++k) cell_codes()(k) = 0;
  phase1().Nvk_sign = "Y";
  phase1().Nvk = 2;
  phase1().kvec(1) = vec3f{{0.5f, 0, 0.25f}};
  phase1().kvec(2) = vec3f{{0, 0.5f, 0}};
  // The 31 makes 3 the highest number in use, so -1 becomes -41 and, in the second vector, 0.5
  // becomes 50.5. The 0.00005 is too small to count as refined and is left alone.
  phase1().kvec_code(1) = vec3f{{-1, 0.00005f, 31}};
  phase1().kvec_code(2) = vec3f{{0, 0.5f, 0}};
  set_symmetryconstraints();
  ASSERT_EQ(phase1().Nvk, 4);
  EXPECT_EQ(phase1().kvec_code(1)(1), -41.0f);  // numbered after the highest (3)
  EXPECT_EQ(phase1().kvec_code(1)(2), 0.00005f);
  EXPECT_EQ(phase1().kvec_code(2)(2), 50.5f);
  // With two vectors to start from, the opposite of vector k stands at k + 2, with its components
  // and its codes negated.
  EXPECT_EQ(phase1().kvec(3)(3), -0.25f);
  EXPECT_EQ(phase1().kvec_code(3)(1), 41.0f);
  EXPECT_EQ(phase1().kvec_code(3)(3), -31.0f);
  EXPECT_EQ(phase1().kvec(4)(2), -0.5f);
  EXPECT_EQ(phase1().kvec_code(4)(2), -50.5f);
  EXPECT_EQ(highest_param, 5);
  // More than 24 vectors do not fit twice: left as they are.
  phase1().Nvk = 25;
  set_symmetryconstraints();
  EXPECT_EQ(phase1().Nvk, 25);
  EXPECT_EQ(phase1().kvec(26)(1), 0.0f);
}

TEST(set_symmetryconstraints, shared_sites_and_conversion) {
  // Co1 lies within 0.0005 of Fe1 and has the same N_t, so the two count as one site. Mn1 has
  // exactly the position of Fe1 but a different N_t.
  driver_job({{"Fe1", 0.11f, 0.22f, 0.33f, 2, 0.5f},
              {"Co1", 0.1105f, 0.2195f, 0.3305f, 2, 0.5f},
              {"Mn1", 0.11f, 0.22f, 0.33f, 0, 0.5f},
              {"O1", 0.5f, 0.5f, 0.5f, -2, 0.8f}});
  phase1().n_commands = 1;
  phase1().commands(1) = "VARY xyz_Fe1 b_Fe1 xyz_Co1";
  // A number of Co1's own, which must give way to the code of Fe1.
  code(2, 1) = 91.0f;
  code(3, 4) = 1.0f;
  code(4, 4) = 1.0f;
  code(4, 1) = 1.0f;
  set_symmetryconstraints();
  // Co1 shares Fe1's site: Fe1's coordinates, values and beta codes.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(code(2, k), code(1, k));
    EXPECT_EQ(job.atom(2).value(k), job.atom(1).value(k));
    EXPECT_NE(code(1, k), 0.0f);
  }
  for (int k = 13; k <= 18; ++k) EXPECT_EQ(code(2, k), code(1, k));
  // Mn1 has another N_t: a site of its own, nothing varied.
  EXPECT_EQ(code(3, 1), 0.0f);
  EXPECT_EQ(code(3, 4), 1.0f);
  // O1 on the centre: Biso into betas, coordinates fixed by symmetry.
  EXPECT_EQ(job.atom(4).N_t, 2);
  EXPECT_EQ(job.atom(4).value(4), 0.0f);
  EXPECT_EQ(code(4, 4), 0.0f);
  EXPECT_GT(job.atom(4).value(13), 0.0f);
  EXPECT_NE(code(4, 13), 0.0f);
  EXPECT_EQ(code(4, 1), 0.0f);
  // A second call changes nothing.
  const auto before = std::make_unique<decltype(job.atom)>(job.atom);
  set_symmetryconstraints();
  for (int a = 1; a <= 4; ++a)
    for (int k = 1; k <= 18; ++k) {
      EXPECT_EQ(job.atom(a).code(k), (*before)(a).code(k)) << a << " " << k;
      EXPECT_EQ(job.atom(a).value(k), (*before)(a).value(k)) << a << " " << k;
    }
}

TEST(set_symmetryconstraints, a_second_call_changes_only_the_vectors) {
  symmetry_jobs::build("all");
  job.phase(2).Nvk_sign = "Y";
  job.phase(2).Nvk = 1;
  job.phase(2).kvec(1) = vec3f{{0, 0, 0.5f}};
  job.phase(2).kvec_code(1) = vec3f{{0, 0, 1}};
  // This call doubles Nvk from 1 to 2. Without the halving below, the second call would double it
  // again to 4.
  set_symmetryconstraints();
  const auto first_atoms = std::make_unique<decltype(job.atom)>(job.atom);
  const auto first_phases = std::make_unique<decltype(job.phase)>(job.phase);
  const auto& first_atom = *first_atoms;
  const auto& first_phase = *first_phases;
  const int hi = highest_param;
  job.phase(2).Nvk /= 2;  // the callers' halving
  set_symmetryconstraints();
  EXPECT_EQ(highest_param, hi);
  EXPECT_EQ(job.phase(2).Nvk, 2);
  for (int i = 1; i <= job.Nph; ++i)
    for (int p = 1; p <= job.NPATT; ++p)
      for (int k = 6; k <= 11; ++k) EXPECT_EQ(job.phase(i).pat(p).profile_code(k), first_phase(i).pat(p).profile_code(k));
  int atoms = 0;
  // The atoms of the phases follow one another in a single table, so the sum of the Nat is its
  // last used index.
  for (int i = 1; i <= job.Nph; ++i) atoms += job.phase(i).Nat;
  for (int a = 1; a <= atoms; ++a) {
    EXPECT_EQ(job.atom(a).N_t, first_atom(a).N_t);
    for (int k = 1; k <= 18; ++k) {
      EXPECT_EQ(job.atom(a).code(k), first_atom(a).code(k)) << job.atom(a).Atom.view() << " " << k;
      EXPECT_EQ(job.atom(a).value(k), first_atom(a).value(k)) << job.atom(a).Atom.view() << " " << k;
    }
  }
  for (int k = 1; k <= 2; ++k)
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(job.phase(2).kvec_code(k)(c), first_phase(2).kvec_code(k)(c));
  // mod_codes closes the numbers given to values that ended fixed.
  mod_codes();
  EXPECT_EQ(findfmt_error, 0);
  // Numbers given to values that symmetry then fixed leave gaps. Closing them makes the count of
  // refined parameters smaller than the highest number handed out.
  EXPECT_LT(job.n_refined, hi);
}

class symmetry_trace : public scratch_folder {};

TEST_F(symmetry_trace, written_only_when_asked) {
  symmetry_jobs::build("rutile");
  // The trace file takes its name from job_code, followed by "_debug.inf".
  job_code = "rutile";
  set_symmetryconstraints(0);
  EXPECT_FALSE(std::filesystem::exists("rutile_debug.inf"));
  // The first call has already changed the job, so it is built again before the traced run.
  symmetry_jobs::build("rutile");
  phase1().n_commands = 1;
  phase1().commands(1) = "VARY xyz_O";
  set_symmetryconstraints(1);
  const std::string t = read_file("rutile_debug.inf");
  EXPECT_NE(t.find("Phase 1"), std::string::npos);
  EXPECT_NE(t.find("VARY xyz_: O"), std::string::npos);
  EXPECT_NE(t.find("Ti   site order 8"), std::string::npos);
  EXPECT_NE(t.find("Highest parameter number given:"), std::string::npos);
  // The trace is written through unit 98, which must be free again once the driver returns.
  EXPECT_FALSE(unit_connected(98));
  // job_code is global and outlives the test, so it is emptied again.
  job_code = "";
}

}  // namespace
