// The job constructor against the default tables (generated from the records'
// descriptions), with every value it must keep holding a sentinel.
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job_test_support.h"

namespace {

// Tells which indices of get(p, n, a) an entry runs over; the others stay at 1. A phase_pattern
// entry runs over both n and p, so it has max_phases * max_patterns slots.
enum class scope { job, pattern, phase, phase_pattern, atom };
// Picks the check made after init_val: value compares with the default number, array wants zero
// bytes except where value entries lie inside it, text and text_array want blanks, keep wants the
// sentinel bytes untouched.
enum class kind { value, array, text, text_array, keep };

// One entry of the tables, with its slots reached through get(p, n, a).
struct entry {
  scope sc;
  kind k;
  const char* expr;
  // The default of the slot that each() marks as first, and that of the other slots. With 1.54053
  // and 0 in a pattern entry, pattern 1 must hold 1.54053 and the later patterns 0.
  double first, rest;
  std::function<void*(int, int, int)> address;
  std::size_t size;
  std::function<double(int, int, int)> number;  // the value as a number (value entries)
  std::function<double(double)> as_stored;      // a default in the field's own precision
};

// The macro below instantiates this for text and array entries too, where a cast to double would
// not compile; hence the if constexpr. Their 0.0 is not used, since only value entries are
// compared as numbers.
template <class T>
double to_number(const T& v) {
  if constexpr (std::is_arithmetic_v<T>)
    return static_cast<double>(v);
  else
    return 0.0;
}
// Rounds a default through the field's type, so that == can be exact: 1.54053 as a double differs
// from the float nearest to it, and a plain comparison with a float field would fail.
template <class T>
double stored(double v) {
  if constexpr (std::is_arithmetic_v<T>)
    return static_cast<double>(static_cast<T>(v));
  else
    return v;
}

std::vector<entry> table() {
  std::vector<entry> t;
// The expression is pasted into a lambda that returns auto&, so an entry reaches the live field
// and not a copy. decltype does not evaluate get(1, 1, 1); it only yields the type for sizeof and
// stored. The indices are maybe_unused because a job entry needs none of them.
#define JOB_DEFAULT(sc, kd, expr, first, rest)                                                              \
  {                                                                                                         \
    auto get = []([[maybe_unused]] int p, [[maybe_unused]] int n, [[maybe_unused]] int a) -> auto& {        \
      return expr;                                                                                          \
    };                                                                                                      \
    using T = std::remove_reference_t<decltype(get(1, 1, 1))>;                                              \
    t.push_back({scope::sc, kind::kd, #expr, double(first), double(rest),                                  \
                 [get](int p, int n, int a) -> void* { return static_cast<void*>(&get(p, n, a)); }, sizeof(T), \
                 [get](int p, int n, int a) { return to_number(get(p, n, a)); }, [](double v) { return stored<T>(v); }}); \
  }
#include "job/quorvel_init_defaults.inc"
  return t;
}

// Calls f(p, n, a, first) for every slot of a scope.
template <class F>
void each(scope s, F f) {
  switch (s) {
    case scope::job: f(1, 1, 1, true); break;
    case scope::pattern:
      for (int p = 1; p <= max_patterns; ++p) f(p, 1, 1, p == 1);
      break;
    case scope::phase:
      for (int n = 1; n <= max_phases; ++n) f(1, n, 1, n == 1);
      break;
    case scope::phase_pattern:
      for (int n = 1; n <= max_phases; ++n)
        for (int p = 1; p <= max_patterns; ++p) f(p, n, 1, n == 1 && p == 1);
      break;
    case scope::atom:
      // Atoms have no special first slot: the flag is true for each of them, so their entries are
      // compared with first and not with rest.
      for (int a = 1; a <= max_atoms; ++a) f(1, 1, a, true);
      break;
  }
}

// Neither zero nor a blank, so a byte that init_val fails to reach shows up in the zero check and
// in the blank check alike.
constexpr unsigned char sentinel = 0x5A;

bool all_bytes(const void* p, std::size_t n, unsigned char b) {
  const auto* c = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (c[i] != b) return false;
  return true;
}

class init_val_defaults : public ::testing::Test {
 protected:
  // job outlives a test, so arrays left allocated here would still be there when the next test
  // calls init_val.
  void TearDown() override { deallocate_all(); }
};

TEST_F(init_val_defaults, every_table_value_and_every_kept_value) {
  const std::vector<entry> t = table();
  // A nearly empty table would let the loops below pass with hardly anything checked, so the test
  // stops here.
  ASSERT_GE(t.size(), 190u);
  // Everything the tables name holds a sentinel first; so do whole records.
  for (const entry& e : t)
    each(e.sc, [&](int p, int n, int a, bool) { std::memset(e.address(p, n, a), sentinel, e.size); });
  error_flag = 1;
  error_text = "old error";
  init_val();
  EXPECT_EQ(error_flag, 0);
  EXPECT_TRUE(error_text.blank());
  // Bytes that value entries set inside arrays that other entries clear.
  std::vector<std::pair<const char*, std::size_t>> set_by_value;
  // Collects address ranges, not contents. A four-byte value at offset 8 of a cleared array
  // exempts bytes 8 to 11 of that array from the zero check.
  for (const entry& e : t)
    if (e.k == kind::value)
      each(e.sc, [&](int p, int n, int a, bool) {
        set_by_value.emplace_back(static_cast<const char*>(e.address(p, n, a)), e.size);
      });
  // Accepts a non-zero byte only inside one of the collected ranges. Whether that byte is right is
  // decided by the value entry it belongs to.
  auto zero_but_values = [&](const void* addr, std::size_t size) {
    const char* c = static_cast<const char*>(addr);
    for (std::size_t i = 0; i < size; ++i) {
      if (c[i] == 0) continue;
      bool covered = false;
      for (const auto& [q, n] : set_by_value) covered = covered || (c + i >= q && c + i < q + n);
      if (!covered) return false;
    }
    return true;
  };
  for (const entry& e : t) {
    SCOPED_TRACE(e.expr);
    int bad = 0;
    each(e.sc, [&](int p, int n, int a, bool first) {
      const void* addr = e.address(p, n, a);
      bool ok = true;
      switch (e.k) {
        case kind::keep: ok = all_bytes(addr, e.size, sentinel); break;
        // An array entry with a non-zero default fails at once, because the byte check can only
        // confirm zeros.
        case kind::array: ok = e.first == 0 && zero_but_values(addr, e.size); break;
        case kind::text:
        case kind::text_array: ok = all_bytes(addr, e.size, ' '); break;
        case kind::value: ok = e.number(p, n, a) == e.as_stored(first ? e.first : e.rest); break;
      }
      // bad restarts at 0 for each entry, so a wrong entry reports its first bad slot and not,
      // say, every atom.
      if (!ok && bad++ == 0) ADD_FAILURE() << "pattern " << p << " phase " << n << " atom " << a;
    });
  }
}

// Fields are set to values a new job does not have, often in the last slots (phase 16, atom 830,
// sash 50), so a loop that ends too early is caught. The checks then separate what init_val keeps,
// such as NPATT and Ext_Model, from what it resets.
TEST_F(init_val_defaults, the_edge_cases_of_a_new_job) {
  job.NPATT = 3;
  job.pattern(2).W_PAT = 0.25f;
  job.pattern(5).refine_flag = 1;
  job.title = "COMM keep";
  job.Opt = 1;
  job.Aut = 1;
  job.T_ini = 7.0f;
  job.NCyclM = 9;
  job.Nsolu = 9;
  job.ISwap = 9;
  job.phase(3).Dis = 4;
  job.phase(3).Ang = 5;
  job.phase(16).Mom = 6;
  job.phase(2).pat(1).profile_value(1) = 3.0f;
  job.phase(1).mcell_matrix = mat3f{};
  job.atom(830).Nki = 4;
  job.atom(830).Atom = "Fe1";
  job.sash(50).count = 3;
  job.n_sash = 2;
  job.phase(4).Ext_Model = 2;
  job.phase(4).size_conditions(10)(8) = 3;
  job.domain_sets(3).count = 5;
  Int(7) = 1;
  hkl_file(16)(7) = "x.hkl";
  cellx.cell(6) = 90.0f;
  init_val();
  EXPECT_EQ(job.NPATT, 3);
  EXPECT_EQ(job.Nph, 1);
  EXPECT_EQ(job.pattern(2).W_PAT, 0.25f);
  EXPECT_EQ(job.pattern(5).refine_flag, 1);
  EXPECT_EQ(job.title, "COMM keep");
  EXPECT_EQ(job.Opt, 1);
  EXPECT_EQ(job.Aut, 1);
  EXPECT_EQ(job.T_ini, 7.0f);
  EXPECT_EQ(job.NCyclM + job.Nsolu + job.ISwap, 0);
  EXPECT_EQ(job.phase(3).Dis + job.phase(3).Ang + job.phase(16).Mom, 0);
  // Pattern 1 only carries the copper pair.
  EXPECT_EQ(job.pattern(1).lambda1, 1.54053f);
  EXPECT_EQ(job.pattern(1).Lambda2, 1.54431f);
  EXPECT_EQ(job.pattern(1).Ratio, 0.5f);
  EXPECT_EQ(job.pattern(2).lambda1, 0.0f);
  EXPECT_EQ(job.pattern(7).Ratio, 0.0f);
  for (int p = 1; p <= 7; ++p) {
    EXPECT_EQ(job.pattern(p).Job, 2);
    EXPECT_EQ(job.pattern(p).Npr, 7);
    EXPECT_EQ(job.pattern(p).Thmax, 150.0f);
    EXPECT_EQ(job.pattern(p).Cthm, 0.91f);
  }
  // Phase 1 in pattern 1 only carries the profile values.
  const pcr_phase_pattern& s = job.phase(1).pat(1);
  EXPECT_EQ(s.profile_value(1), 0.001f);
  EXPECT_EQ(s.profile_value(3), 0.004133f);
  EXPECT_EQ(s.profile_value(4), -0.007618f);
  EXPECT_EQ(s.profile_value(5), 0.006255f);
  EXPECT_EQ(s.profile_value(15), 0.018961f);
  EXPECT_EQ(s.Jtyp, 2);
  EXPECT_EQ(job.phase(2).pat(1).profile_value(1), 0.0f);
  EXPECT_EQ(job.phase(1).pat(2).profile_value(3), 0.0f);
  EXPECT_EQ(job.phase(1).pat(2).Jtyp, 0);
  EXPECT_EQ(job.phase(9).Max_dst_dist, 2.5f);
  EXPECT_TRUE(job.phase(9).name.blank());
  EXPECT_EQ(job.phase(1).mcell_matrix, mat3f::identity());
  // Within one atom record Nki is kept while Atom is blanked, so an atom cannot be reset by
  // clearing the record as a whole.
  EXPECT_EQ(job.atom(830).Nki, 4);
  EXPECT_TRUE(job.atom(830).Atom.blank());
  EXPECT_EQ(job.sash(50).count, 0);
  EXPECT_EQ(job.n_sash, 0);
  EXPECT_EQ(job.phase(4).Ext_Model, 2);
  EXPECT_EQ(job.phase(4).size_conditions(10)(8), 3);
  EXPECT_EQ(job.domain_sets(3).count, 5);
  EXPECT_EQ(Int(7), 0);
  EXPECT_TRUE(hkl_file(16)(7).blank());
  EXPECT_EQ(cellx.cell(6), 0.0f);
}

TEST_F(init_val_defaults, clears_allocated_arrays_and_skips_the_others) {
  init_val();  // nothing allocated: no failure
  // The sizes and NPATT must be set before allocate_arrays. Y(20, 2) and REFS(10, 6, 2) then lie
  // at the upper ends of the arrays, where a clear that is too short would leave them set.
  job.dims = {20, 10, 5, 4};
  job.NPATT = 2;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  job.w.Y(20, 2) = 5.0f;
  job.w.REFS(10, 6, 2) = 1.0f;
  job.w.extraSXinfo(3, 1) = "text";
  job.w.KR(1, 1) = 7;
  job.w.VALX(0) = 3.0f;      // least-squares arrays are left alone
  job.w.NAMPAR(2) = "Scale";
  init_val();
  EXPECT_EQ(job.w.Y(20, 2), 0.0f);
  EXPECT_EQ(job.w.REFS(10, 6, 2), 0.0f);
  EXPECT_TRUE(job.w.extraSXinfo(3, 1).blank());
  EXPECT_EQ(job.w.KR(1, 1), 0);
  EXPECT_EQ(job.w.VALX(0), 3.0f);
  EXPECT_EQ(job.w.NAMPAR(2), "Scale");
}

}  // namespace

namespace {

TEST_F(init_val_defaults, one_patterns_phase_slots_alone_take_a_new_jobs_values) {
  init_val();
  // Copies taken before the slots are changed serve as the reference. Two are needed because phase
  // 1 in pattern 1 has its own profile values.
  const pcr_phase_pattern fresh2 = job.phase(2).pat(3), fresh1 = job.phase(1).pat(1);
  for (int n : {1, 2, 16})
    for (int p : {1, 3}) {
      job.phase(n).pat(p).contrib = 1;
      job.phase(n).pat(p).profile_value(3) = 0.5f;
      job.phase(n).pat(p).Jtyp = 7;
      hkl_file(n)(p) = "x.hkl";
    }
  init_phase_pattern(3);
  for (int n : {1, 2, 16}) {
    SCOPED_TRACE(n);
    // Compares the whole record, so a field that the loop above did not touch is covered too.
    // Phase 1 must match fresh2 here: its special values belong to pattern 1, not to pattern 3.
    EXPECT_EQ(std::memcmp(&job.phase(n).pat(3), &fresh2, sizeof fresh2), 0);
    EXPECT_TRUE(hkl_file(n)(3).blank());
    EXPECT_EQ(job.phase(n).pat(1).profile_value(3), 0.5f);
    EXPECT_EQ(hkl_file(n)(1).trimmed(), "x.hkl");
  }
  // Pattern 1: phase 1 takes the values of the first slot.
  init_phase_pattern(1);
  EXPECT_EQ(std::memcmp(&job.phase(1).pat(1), &fresh1, sizeof fresh1), 0);
  EXPECT_EQ(job.phase(2).pat(1).profile_value(3), 0.0f);
  init_phase_pattern(0);  // outside 1..7: nothing
  init_phase_pattern(8);
  for (int n = 1; n <= 16; ++n) hkl_file(n)(1) = "";
}

// Changes phases 2 and 3 alike and resets only phase 3, so phase 2 shows whether init_phase
// reaches beyond its own slot, in hkl_file as well as in job.
TEST_F(init_val_defaults, one_phase_slot_alone_takes_a_new_jobs_values) {
  init_val();
  const pcr_phase fresh = job.phase(3);
  for (int n : {2, 3}) {
    job.phase(n).name = "old";
    job.phase(n).Nat = 5;
    job.phase(n).Jbt = 10;
    job.phase(n).pat(2).contrib = 1;
    hkl_file(n)(2) = "x.hkl";
  }
  job.phase(3).Ext_Model = 2;  // kept from job to job
  init_phase(3);
  EXPECT_TRUE(job.phase(3).name.blank());
  EXPECT_EQ(job.phase(3).Nat, 0);
  EXPECT_EQ(job.phase(3).Jbt, fresh.Jbt);
  EXPECT_EQ(job.phase(3).pat(2).contrib, 0);
  EXPECT_EQ(job.phase(3).pat(1).profile_value(3), fresh.pat(1).profile_value(3));
  EXPECT_EQ(job.phase(3).Ext_Model, 2);
  EXPECT_TRUE(hkl_file(3)(2).blank());
  EXPECT_EQ(job.phase(2).name.str(), "old");
  EXPECT_EQ(job.phase(2).Nat, 5);
  EXPECT_EQ(hkl_file(2)(2).trimmed(), "x.hkl");
  init_phase(1);  // phase 1 in pattern 1: the first slot's values
  EXPECT_EQ(job.phase(1).pat(1).profile_value(3), 0.004133f);
  for (int n = 1; n <= 16; ++n) hkl_file(n)(2) = "";
  // Put back by hand, because init_val keeps Ext_Model and the 2 would otherwise pass into later
  // tests.
  job.phase(3).Ext_Model = 0;
}

}  // namespace
