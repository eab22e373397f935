// Whole patterns and phases deleted and copied, against a plain list of the
// records: what moves, what is kept, refusals that change nothing, and the
// counters (bytes of the work arrays, SASH records).
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "job/instrumental_resolution.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"

namespace {

constexpr std::int64_t R = 5, P = 7;

std::string tag_text(const char* what, int tag, int sub) {
  return std::string(what) + std::to_string(tag) + "." + std::to_string(sub);
}

// ---- patterns ----

// Every per-pattern value of slot j carries the tag of pattern t.
void mark_pattern(int j, int t) {
  pcr_pattern& r = job.pattern(j);
  r.Job = t;
  r.Anm = t;
  r.W_PAT = 0.5f * static_cast<float>(t);
  r.value(pattern_slots) = static_cast<float>(t);
  r.param(pattern_slots) = t;
  r.bkg_pos(max_bkg_points + 1) = static_cast<float>(t);
  r.excluded(max_excluded).high = static_cast<float>(t);
  r.scattering(max_scattering_sets).npoints = t;
  r.TwoThetaBank = static_cast<float>(t);
  r.Dtt1_i = static_cast<float>(t);
  r.irf_tof_max() = static_cast<float>(t);
  r.n_bkg_profiles = t;
  for (int q = 1; q <= max_phases; ++q) {
    pcr_phase_pattern& pp = job.phase(q).pat(j);
    pp.contrib = t;
    pp.Ph_Shift = 100 * t + q;
    pp.naxes = pp.N_Int_steps = pp.Num_ScaleFact = t;
    pp.profile_param(profile_slots) = 100 * t + q;
    pp.pattern_cell(6) = static_cast<float>(t);
    hkl_file(q)(j) = tag_text("h", t, q);
  }
  data_file(j) = tag_text("d", t, 0);
  data_ext(j) = tag_text(".", t, 0);
  resolution_file(j) = tag_text("r", t, 0);
  Int(j) = t;
  pattern_text(j) = tag_text("t", t, 0);
  bkg_profile_file(j)(max_bkg_profiles) = tag_text("b", t, 0);
  wave_given(j) = list_given(j) = irf_count(j) = t;
  irf_row(j)(2)(6) = static_cast<float>(t);
  irf_list(j)(max_irf_entries)(5) = static_cast<float>(t);
}

void expect_pattern(int j, int t) {
  SCOPED_TRACE(testing::Message() << "slot " << j << " should hold pattern " << t);
  pcr_pattern& r = job.pattern(j);
  EXPECT_EQ(r.Job, t);
  EXPECT_EQ(r.Anm, t);
  EXPECT_EQ(r.W_PAT, 0.5f * static_cast<float>(t));
  EXPECT_EQ(r.value(pattern_slots), static_cast<float>(t));
  EXPECT_EQ(r.param(pattern_slots), t);
  EXPECT_EQ(r.bkg_pos(max_bkg_points + 1), static_cast<float>(t));
  EXPECT_EQ(r.excluded(max_excluded).high, static_cast<float>(t));
  EXPECT_EQ(r.scattering(max_scattering_sets).npoints, t);
  EXPECT_EQ(r.TwoThetaBank, static_cast<float>(t));
  EXPECT_EQ(r.Dtt1_i, static_cast<float>(t));
  EXPECT_EQ(r.irf_tof_max(), static_cast<float>(t));
  EXPECT_EQ(r.n_bkg_profiles, t);
  for (int q = 1; q <= max_phases; ++q) {
    pcr_phase_pattern& pp = job.phase(q).pat(j);
    EXPECT_EQ(pp.contrib, t);
    EXPECT_EQ(pp.Ph_Shift, 100 * t + q);
    EXPECT_EQ(pp.naxes, t);
    EXPECT_EQ(pp.N_Int_steps, t);
    EXPECT_EQ(pp.Num_ScaleFact, t);
    EXPECT_EQ(pp.profile_param(profile_slots), 100 * t + q);
    EXPECT_EQ(pp.pattern_cell(6), static_cast<float>(t));
    EXPECT_EQ(hkl_file(q)(j).str(), tag_text("h", t, q));
  }
  EXPECT_EQ(data_file(j).str(), tag_text("d", t, 0));
  EXPECT_EQ(data_ext(j).str(), tag_text(".", t, 0));
  EXPECT_EQ(resolution_file(j).str(), tag_text("r", t, 0));
  EXPECT_EQ(Int(j), t);
  EXPECT_EQ(pattern_text(j).str(), tag_text("t", t, 0));
  EXPECT_EQ(bkg_profile_file(j)(max_bkg_profiles).str(), tag_text("b", t, 0));
  EXPECT_EQ(wave_given(j), t);
  EXPECT_EQ(list_given(j), t);
  EXPECT_EQ(irf_count(j), t);
  EXPECT_EQ(irf_row(j)(2)(6), static_cast<float>(t));
  EXPECT_EQ(irf_list(j)(max_irf_entries)(5), static_cast<float>(t));
}

// A job of n patterns with small work arrays and special reflections; every
// element tells its pattern.
void pattern_job(int n) {
  deallocate_all();
  job.dims = job_dimensions{static_cast<int>(P), static_cast<int>(R), 3, 4};
  job.NPATT = n;
  job.Nph = 2;
  allocate_arrays();
  ASSERT_EQ(arrays_allocated, 1);
  for (int j = 1; j <= max_patterns; ++j) mark_pattern(j, j);
  job_work_arrays& w = job.w;
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= R; ++i) {
      w.FOBS(i, p) = 100.0f * static_cast<float>(p) + static_cast<float>(i);
      w.spec_ref(i, p) = 1000 * p + i;
      w.extraSXinfo(i, p) = tag_text("x", p, i);
      for (int c = 1; c <= 6; ++c) w.REFS(i, c, p) = static_cast<float>(10000 * p + 10 * i + c);
    }
  for (int p = 1; p <= static_cast<int>(w.Y.extent(2)); ++p)
    for (int i = 1; i <= P; ++i) w.Y(i, p) = static_cast<float>(100 * p + i);
  for (int p = 1; p <= n; ++p)
    for (int i = 1; i <= P; ++i) w.IWW(i, p) = 100 * p + i;
  job.hkl_sp.release();
  ASSERT_TRUE(job.hkl_sp.allocate({4, 80, 3, n}));
  for (int p = 1; p <= n; ++p)
    for (int q = 1; q <= 3; ++q) {
      job.hkl_sp(1, 1, q, p) = 100 * p + q;
      job.hkl_sp(4, 80, q, p) = -(100 * p + q);
    }
}

// Slice s of the work arrays holds former pattern from[s - 1]; Y's slices
// y_from.
void expect_slices(const std::vector<int>& from, const std::vector<int>& y_from) {
  job_work_arrays& w = job.w;
  ASSERT_EQ(w.FOBS.extent(2), static_cast<std::int64_t>(from.size()));
  ASSERT_EQ(w.REFS.extent(3), static_cast<std::int64_t>(from.size()));
  ASSERT_EQ(w.IWW.extent(2), static_cast<std::int64_t>(from.size()));
  ASSERT_EQ(w.Y.extent(2), static_cast<std::int64_t>(y_from.size()));
  for (std::size_t s = 0; s < from.size(); ++s) {
    const int p = from[s], j = static_cast<int>(s) + 1;
    SCOPED_TRACE(testing::Message() << "slice " << j);
    for (int i = 1; i <= R; ++i) {
      EXPECT_EQ(w.FOBS(i, j), 100.0f * static_cast<float>(p) + static_cast<float>(i));
      EXPECT_EQ(w.spec_ref(i, j), 1000 * p + i);
      EXPECT_EQ(w.extraSXinfo(i, j).str(), tag_text("x", p, i));
      for (int c = 1; c <= 6; ++c) EXPECT_EQ(w.REFS(i, c, j), static_cast<float>(10000 * p + 10 * i + c));
    }
    for (int i = 1; i <= P; ++i) EXPECT_EQ(w.IWW(i, j), 100 * p + i);
  }
  for (std::size_t s = 0; s < y_from.size(); ++s)
    for (int i = 1; i <= P; ++i)
      EXPECT_EQ(w.Y(i, static_cast<int>(s) + 1), static_cast<float>(100 * y_from[s] + i)) << "Y slice " << s + 1;
}

void expect_hkl_sp(int slot, int p) {
  ASSERT_GE(job.hkl_sp.extent(4), slot);
  for (int q = 1; q <= 3; ++q) {
    EXPECT_EQ(job.hkl_sp(1, 1, q, slot), 100 * p + q) << "special reflections of slot " << slot;
    EXPECT_EQ(job.hkl_sp(4, 80, q, slot), -(100 * p + q));
  }
}

TEST(edit_patterns, delete_and_copy_move_whole_patterns) {
  struct c {
    int n, k;
    bool copy;
    std::vector<int> slots;   // pattern in each of the 7 slots afterwards
    std::vector<int> slices;  // former pattern of each work-array slice
    std::vector<int> y;       // former slice of each Y slice
    std::int64_t bytes;
  } cases[] = {
      {3, 2, false, {1, 3, 3, 4, 5, 6, 7}, {1, 3}, {1, 3}, -(121 * R + 28 * P)},  // slot 3 stale
      {3, 1, false, {2, 3, 3, 4, 5, 6, 7}, {2, 3}, {2, 3}, -(121 * R + 28 * P)},
      {3, 3, false, {1, 2, 3, 4, 5, 6, 7}, {1, 2}, {1, 2}, -(121 * R + 28 * P)},  // the last: nothing moves
      {2, 1, false, {2, 2, 3, 4, 5, 6, 7}, {2}, {1, 2}, -(121 * R + 24 * P)},     // Y keeps both slices
      {7, 4, false, {1, 2, 3, 5, 6, 7, 7}, {1, 2, 3, 5, 6, 7}, {1, 2, 3, 5, 6, 7}, -(121 * R + 28 * P)},
      // a copy also grows the special reflections by one pattern (4 x 80 x 3 values)
      {1, 1, true, {1, 1, 3, 4, 5, 6, 7}, {1, 1}, {1, 1}, 121 * R + 24 * P + 16 * 80 * 3},
      {3, 2, true, {1, 2, 3, 2, 5, 6, 7}, {1, 2, 3, 2}, {1, 2, 3, 2}, 121 * R + 28 * P + 16 * 80 * 3},
      {6, 6, true, {1, 2, 3, 4, 5, 6, 6}, {1, 2, 3, 4, 5, 6, 6}, {1, 2, 3, 4, 5, 6, 6}, 121 * R + 28 * P + 16 * 80 * 3},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(testing::Message() << (x.copy ? "copy" : "delete") << " pattern " << x.k << " of " << x.n);
    pattern_job(x.n);
    const std::int64_t before = bytes_allocated;
    EXPECT_TRUE(x.copy ? copy_pattern(x.k) : delete_pattern(x.k));
    EXPECT_EQ(job.NPATT, x.n);  // the caller changes the count
    EXPECT_EQ(bytes_allocated - before, x.bytes);
    for (int j = 1; j <= max_patterns; ++j) expect_pattern(j, x.slots[static_cast<std::size_t>(j - 1)]);
    expect_slices(x.slices, x.y);
    const int in_use = x.copy ? x.n + 1 : x.n - 1;
    for (int j = 1; j <= in_use; ++j) expect_hkl_sp(j, x.slots[static_cast<std::size_t>(j - 1)]);
  }
  deallocate_all();
}

// ---- phases ----

// The phases of a job as a list: the tag of each phase and its atoms.
struct phase_model {
  int tag, nat, magmat;
  bool domains = false;  // the phase has a magnetic domain set
  int nsp = 0;           // special reflections in pattern 1 (twice as many in pattern 2)
};

std::string atom_label(int t, int i) { return std::string(1, static_cast<char>('A' + t)) + std::to_string(i); }

void mark_phase(int q, const phase_model& m) {
  pcr_phase& r = job.phase(q);
  const int t = m.tag;
  r.name = tag_text("phase ", t, 0);
  r.Nat = m.nat;
  r.MagMat = m.magmat;
  r.commands(max_command_lines) = tag_text("c", t, 0);
  r.op_lines(max_op_lines) = tag_text("o", t, 0);
  r.ops(max_phase_ops).rot = t;
  r.dist_constraints(max_soft_constraints).dist = static_cast<float>(t);
  r.angle_constraints(max_soft_constraints).atom3 = "a" + std::to_string(t);
  r.moment_constraints(max_soft_constraints).moment = static_cast<float>(t);
  r.furth_names(profile_slots) = tag_text("f", t, 0);
  r.kvec_param(max_prop_vectors) = vec3i{{t, t, t}};
  r.mag_merge = r.cell_kept = t;
  r.Furth = 0;
  r.domain_set = 0;
  r.Nvk_sign = t % 2 ? "Y" : " ";
  for (int j = 1; j <= max_patterns; ++j) {
    r.pat(j).profile_value.fill(0);
    r.pat(j).profile_code.fill(0);
    r.pat(j).profile_param.fill(0);
    r.pat(j).Nsp_Ref = 0;
    r.pat(j).contrib = 10 * t + j;
    r.pat(j).profile_code(profile_slots) = static_cast<float>(10 * t + j);
    r.pat(j).Num_ScaleFact = 10 * t + j;
    hkl_file(q)(j) = tag_text("p", t, j);
  }
}

void expect_phase(int q, const phase_model& m) {
  SCOPED_TRACE(testing::Message() << "phase slot " << q << " should hold phase " << m.tag);
  pcr_phase& r = job.phase(q);
  const int t = m.tag;
  EXPECT_EQ(r.name.str(), tag_text("phase ", t, 0));
  EXPECT_EQ(r.Nat, m.nat);
  EXPECT_EQ(r.MagMat, m.magmat);
  EXPECT_EQ(r.commands(max_command_lines).str(), tag_text("c", t, 0));
  EXPECT_EQ(r.op_lines(max_op_lines).str(), tag_text("o", t, 0));
  EXPECT_EQ(r.ops(max_phase_ops).rot, t);
  EXPECT_EQ(r.dist_constraints(max_soft_constraints).dist, static_cast<float>(t));
  EXPECT_EQ(r.angle_constraints(max_soft_constraints).atom3.str(), "a" + std::to_string(t));
  EXPECT_EQ(r.moment_constraints(max_soft_constraints).moment, static_cast<float>(t));
  EXPECT_EQ(r.furth_names(profile_slots).str(), tag_text("f", t, 0));
  EXPECT_EQ(r.kvec_param(max_prop_vectors)[0], t);
  EXPECT_EQ(r.mag_merge, t);
  EXPECT_EQ(r.cell_kept, t);
  for (int j = 1; j <= max_patterns; ++j) {
    EXPECT_EQ(r.pat(j).contrib, 10 * t + j);
    EXPECT_EQ(r.pat(j).profile_code(profile_slots), static_cast<float>(10 * t + j));
    EXPECT_EQ(r.pat(j).Num_ScaleFact, 10 * t + j);
    EXPECT_EQ(hkl_file(q)(j).str(), tag_text("p", t, j));
  }
}

// Atom i of the phase tagged t; every second atom of the first 60 is a SASH
// atom whose record tells its atom.
bool is_sash(int i) { return i % 2 == 0 && i <= 60; }

void mark_atom(int a, int t, int i) {
  pcr_atom& r = job.atom(a);
  r.Atom = atom_label(t, i);
  r.Typ = is_sash(i) ? "SASH" : "O";
  r.N_t = is_sash(i) ? 4 : 0;
  r.value(atom_slots) = static_cast<float>(1000 * t + i);
  r.param(atom_slots) = 1000 * t + i;
  r.Vek(49) = t;
  r.comment = tag_text("#", t, i);
}

void expect_atom(int a, int t, int i) {
  pcr_atom& r = job.atom(a);
  EXPECT_EQ(r.Atom.str(), atom_label(t, i)) << "atom record " << a;
  EXPECT_EQ(r.value(atom_slots), static_cast<float>(1000 * t + i)) << a;
  EXPECT_EQ(r.param(atom_slots), 1000 * t + i) << a;
  EXPECT_EQ(r.Vek(49), t) << a;
  EXPECT_EQ(r.comment.str(), tag_text("#", t, i)) << a;
}

// Special reflection i of the phase tagged t in pattern j: its three slots
// hold 1000 t + 100 j + 3 (i - 1) + 0, 1, 2.
float special_value(int t, int j, int slot) { return static_cast<float>(1000 * t + 100 * j + slot); }

// The domain sets in phase order, each telling its phase; the special
// reflections after those of the phases below.
void mark_sets_and_special(const std::vector<phase_model>& phases) {
  job.domain_sets.fill(magnetic_domain_set{});
  int n = 0;
  job_array<int, max_patterns> s{};
  for (std::size_t q = 0; q < phases.size(); ++q) {
    pcr_phase& r = job.phase(static_cast<int>(q) + 1);
    const phase_model& m = phases[q];
    if (m.domains && n < 3) {
      r.domain_set = ++n;
      job.domain_sets(n).count = m.tag;
      job.domain_sets(n).population(max_domains)(2) = static_cast<float>(m.tag);
    }
    for (int j : {1, 2, 7}) {  // pattern 7 beyond NPATT moves too
      pcr_phase_pattern& pp = r.pat(j);
      pp.Nsp_Ref = m.nsp * (j == 2 ? 2 : 1);
      for (int k = 0; k < 3 * pp.Nsp_Ref; ++k) {
        pp.profile_value(98 + 3 * s(j) + k) = special_value(m.tag, j, k);
        pp.profile_code(98 + 3 * s(j) + k) = -special_value(m.tag, j, k);
        pp.profile_param(98 + 3 * s(j) + k) = 1000 * m.tag + 100 * j + k;
      }
      s(j) += pp.Nsp_Ref;
    }
  }
}

void expect_sets_and_special(const std::vector<phase_model>& phases) {
  int n = 0;
  job_array<int, max_patterns> s{};
  for (std::size_t q = 0; q < phases.size(); ++q) {
    SCOPED_TRACE(testing::Message() << "phase slot " << q + 1);
    pcr_phase& r = job.phase(static_cast<int>(q) + 1);
    const phase_model& m = phases[q];
    if (m.domains) {
      ++n;
      EXPECT_EQ(r.domain_set, n <= 3 ? n : 0);
      if (n <= 3) {
        EXPECT_EQ(job.domain_sets(n).count, m.tag);
        EXPECT_EQ(job.domain_sets(n).population(max_domains)(2), static_cast<float>(m.tag));
      }
    } else {
      EXPECT_EQ(r.domain_set, 0);
    }
    for (int j : {1, 2, 7}) {
      pcr_phase_pattern& pp = r.pat(j);
      EXPECT_EQ(pp.Nsp_Ref, m.nsp * (j == 2 ? 2 : 1));
      for (int k = 0; k < 3 * pp.Nsp_Ref; ++k) {
        EXPECT_EQ(pp.profile_value(98 + 3 * s(j) + k), special_value(m.tag, j, k)) << "pattern " << j << " " << k;
        EXPECT_EQ(pp.profile_code(98 + 3 * s(j) + k), -special_value(m.tag, j, k));
        EXPECT_EQ(pp.profile_param(98 + 3 * s(j) + k), 1000 * m.tag + 100 * j + k);
      }
      // nothing of them is left below their first slot
      for (int k = 98; k < 98 + 3 * s(j); ++k) EXPECT_EQ(pp.profile_param(k), 0) << "pattern " << j << " slot " << k;
      s(j) += pp.Nsp_Ref;
    }
  }
  for (int k = n + 1; k <= 3; ++k) EXPECT_EQ(job.domain_sets(k).count, 0) << "domain set " << k;
}

// Fills the job from the list; atoms behind the last one are marked with tag
// 99 so that what reaches them can be seen. Basis-function column c of the
// representations tells its phase and its place.
void phase_job(const std::vector<phase_model>& phases) {
  job.Nph = static_cast<int>(phases.size());
  job.NPATT = 2;
  int a = 0, col = 0, ns = 0;
  job.sash.fill(sash_record{});
  for (int c = 1; c <= 9; ++c) job.basr(1)(c)(max_phase_ops) = vec3f{{-1.0f, -1.0f, -1.0f}};
  for (std::size_t q = 0; q < phases.size(); ++q) {
    mark_phase(static_cast<int>(q) + 1, phases[q]);
    for (int i = 1; i <= phases[q].nat; ++i) {
      mark_atom(++a, phases[q].tag, i);
      if (job.atom(a).Typ == "SASH") {
        job.atom(a).Spc = ++ns;
        job.sash(ns).count = 1000 * phases[q].tag + i;
      }
    }
    for (int c = 1; c <= phases[q].magmat && col < 9; ++c) job.basr(1)(++col)(max_phase_ops) = vec3f{
        {static_cast<float>(phases[q].tag), static_cast<float>(c), 0.0f}};
  }
  job.n_sash = ns;
  mark_sets_and_special(phases);
  for (int i = 1; a + i <= max_atoms; ++i) {
    mark_atom(a + i, 99, i);
    job.atom(a + i).Typ = "O";
    job.atom(a + i).Spc = 0;
  }
  for (int q = static_cast<int>(phases.size()) + 1; q <= max_phases; ++q) mark_phase(q, {50 + q, 0, 0});
  job.hkl_sp.release();
  ASSERT_TRUE(job.hkl_sp.allocate({4, 80, job.Nph, 2}));
  for (int q = 1; q <= job.Nph; ++q)
    for (int j = 1; j <= 2; ++j) job.hkl_sp(3, 80, q, j) = 10 * phases[static_cast<std::size_t>(q - 1)].tag + j;
}

// The job equals the list: phase slots, atoms in order, SASH records
// numbered in atom order, basis columns, special reflections.
void expect_job(const std::vector<phase_model>& phases) {
  int a = 0, col = 0, ns = 0;
  for (std::size_t q = 0; q < phases.size(); ++q) {
    expect_phase(static_cast<int>(q) + 1, phases[q]);
    for (int i = 1; i <= phases[q].nat; ++i) {
      expect_atom(++a, phases[q].tag, i);
      if (is_sash(i)) {
        EXPECT_EQ(job.atom(a).Spc, ++ns) << "SASH atom " << a;
        EXPECT_EQ(job.sash(ns).count, 1000 * phases[q].tag + i) << "SASH record " << ns;
      }
    }
    for (int c = 1; c <= phases[q].magmat && col < 9; ++c) {
      const vec3f v = job.basr(1)(++col)(max_phase_ops);
      EXPECT_EQ(v[0], static_cast<float>(phases[q].tag)) << "basis column " << col;
      EXPECT_EQ(v[1], static_cast<float>(c)) << "basis column " << col;
    }
    for (int j = 1; j <= 2; ++j) {
      ASSERT_GE(job.hkl_sp.extent(3), static_cast<std::int64_t>(q + 1));
      EXPECT_EQ(job.hkl_sp.extent(4), 2);
      EXPECT_EQ(job.hkl_sp(3, 80, static_cast<int>(q) + 1, j), 10 * phases[q].tag + j) << "phase slot " << q + 1;
    }
  }
  EXPECT_EQ(job.n_sash, ns);
  expect_sets_and_special(phases);
}

TEST(edit_phases, delete_and_copy_move_whole_phases_and_their_atoms) {
  using list = std::vector<phase_model>;
  list fifteen;
  for (int t = 1; t <= 15; ++t) fifteen.push_back({t, 1, 0});
  struct c {
    list before;
    int phase;
    bool copy;
  } cases[] = {
      {{{1, 2, 0}, {2, 1, 0}, {3, 1, 0}}, 1, false},
      {{{1, 2, 2}, {2, 3, 3}, {3, 1, 0}, {4, 2, 1}}, 2, false},
      {{{1, 2, 0}, {2, 0, 2}, {3, 3, 1}}, 2, false},  // a phase without atoms
      {{{1, 3, 1}, {2, 2, 2}}, 1, true},
      {{{1, 3, 0}, {2, 2, 3}, {3, 4, 1}}, 2, true},
      {{{1, 2, 0}, {2, 0, 0}}, 2, true},  // without atoms
      {{{1, 800, 0}, {2, 15, 0}}, 2, true},  // exactly 830 atoms
      {fifteen, 15, true},                   // the 16th phase
      // domain sets numbered again in phase order; special reflections after those below
      {{{1, 2, 0, true, 2}, {2, 1, 0, true, 1}, {3, 1, 0, false, 3}, {4, 0, 0, true, 1}}, 1, false},
      {{{1, 2, 0, false, 2}, {2, 1, 0, true, 1}, {3, 1, 0, true, 3}}, 2, false},
      {{{1, 1, 0, true, 2}, {2, 1, 0, true, 3}}, 1, true},     // the copy takes set 3
      {{{1, 1, 0, true, 2}, {2, 1, 0, true, 3}, {3, 1, 0, true, 0}}, 2, true},  // no fourth set
      {{{1, 1, 0, false, 4}, {2, 1, 0, false, 0}, {3, 1, 0, false, 5}}, 1, true},
      // the last slots: 84 reflections of pattern 2 end at slot 349, slot 350 is another value's
      {{{1, 1, 0, false, 21}}, 1, true},
      {{{1, 1, 0, false, 21}, {2, 1, 0, false, 21}}, 1, false},
  };
  for (const c& x : cases) {
    SCOPED_TRACE(testing::Message() << (x.copy ? "copy" : "delete") << " phase " << x.phase << " of "
                                    << x.before.size());
    phase_job(x.before);
    const int nph = job.Nph;
    int atoms_before = 0, total = 0;
    for (std::size_t q = 0; q < x.before.size(); ++q) {
      if (static_cast<int>(q) + 1 < x.phase) atoms_before += x.before[q].nat;
      total += x.before[q].nat;
    }
    list after = x.before;
    const phase_model old_last = x.before.back();
    if (x.copy) after.push_back(x.before[static_cast<std::size_t>(x.phase - 1)]);
    else after.erase(after.begin() + (x.phase - 1));
    const int nat_src = x.before[static_cast<std::size_t>(x.phase - 1)].nat;
    const float behind =
        atoms_before + nat_src + 1 <= max_atoms ? job.atom(atoms_before + nat_src + 1).value(atom_slots) : 0.0f;
    EXPECT_TRUE(x.copy ? copy_phase(x.phase) : delete_phase(x.phase));
    EXPECT_EQ(job.Nph, nph);  // the caller changes the count
    expect_job(after);
    if (x.copy) {
      // Behind the copy's atoms come the records that followed the source phase.
      const int nat = x.before[static_cast<std::size_t>(x.phase - 1)].nat;
      if (total + nat < max_atoms) {
        EXPECT_EQ(job.atom(total + nat + 1).value(atom_slots), behind);
      }
      if (nph + 2 <= max_phases) {
        EXPECT_EQ(job.phase(nph + 2).name.str(), tag_text("phase ", 50 + nph + 2, 0));  // untouched
      }
      // no basis column behind the copy's is written
      int used = 0;
      for (const phase_model& m : after) used += m.magmat;
      for (int col = used + 1; col <= 9; ++col) EXPECT_EQ(job.basr(1)(col)(max_phase_ops)[0], -1.0f) << col;
    } else {
      expect_phase(nph, old_last);  // the slot that falls out of use keeps its content
      // the records behind the atoms in use: the filler moved down
      expect_atom(total - x.before[static_cast<std::size_t>(x.phase - 1)].nat + 1, 99, 1);
    }
  }
}

// ---- refusals ----

// The bytes of everything the four operations may touch.
std::vector<unsigned char> snapshot() {
  std::vector<unsigned char> s;
  auto add = [&s](const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    s.insert(s.end(), b, b + n);
  };
  add(&job.pattern, sizeof job.pattern);
  add(&job.phase, sizeof job.phase);
  add(&job.atom, sizeof job.atom);
  add(&job.sash, sizeof job.sash);
  add(&job.basr, sizeof job.basr);
  add(&hkl_file, sizeof hkl_file);
  add(&data_file, sizeof data_file);
  add(&irf_list, sizeof irf_list);
  add(&job.NPATT, sizeof job.NPATT);
  add(&job.Nph, sizeof job.Nph);
  add(&job.n_sash, sizeof job.n_sash);
  add(&job.density, sizeof job.density);
  add(&job.domain_sets, sizeof job.domain_sets);
  add(&bytes_allocated, sizeof bytes_allocated);
  for (const work_array<float>* a : {&job.w.FOBS, &job.w.Y, &job.w.REFS}) {
    add(a->ext.data(), sizeof(std::int64_t) * 4);
    if (a->allocated()) add(a->p, static_cast<std::size_t>(a->size()) * sizeof(float));
  }
  add(job.hkl_sp.ext.data(), sizeof(std::int64_t) * 4);
  if (job.hkl_sp.allocated()) add(job.hkl_sp.p, static_cast<std::size_t>(job.hkl_sp.size()) * sizeof(int));
  return s;
}

TEST(edit_refusals, a_refused_call_changes_nothing) {
  struct c {
    const char* what;
    int npatt;
    std::vector<phase_model> phases;
    bool (*op)(int);
    int arg;
  } cases[] = {
      {"copy with 7 patterns", 7, {{1, 1, 0}}, copy_pattern, 1},
      {"delete with 1 pattern", 1, {{1, 1, 0}}, delete_pattern, 1},
      {"delete pattern 0", 3, {{1, 1, 0}}, delete_pattern, 0},
      {"delete pattern beyond NPATT", 3, {{1, 1, 0}}, delete_pattern, 4},
      {"copy pattern beyond NPATT", 3, {{1, 1, 0}}, copy_pattern, 4},
      {"copy with 16 phases", 2, std::vector<phase_model>(16, {1, 0, 0}), copy_phase, 1},
      {"copy past 830 atoms", 2, {{1, 800, 0}, {2, 20, 0}}, copy_phase, 2},
      {"copy phase 0", 2, {{1, 1, 0}}, copy_phase, 0},
      {"copy phase beyond Nph", 2, {{1, 1, 0}, {2, 1, 0}}, copy_phase, 3},
      {"delete with no phase", 2, {}, delete_phase, 1},
      {"delete phase beyond Nph", 2, {{1, 1, 0}, {2, 1, 0}}, delete_phase, 3},
      {"copy past 50 SASH records", 2, {{1, 40, 0}, {2, 58, 0}, {3, 2, 0}}, copy_phase, 3},
      {"copy past slot 350", 2, {{1, 1, 0, false, 40}}, copy_phase, 1},  // 97 + 3 (80 + 80) in pattern 2
      {"delete: special reflections onto further parameters", 2, {{1, 1, 0, false, 2}, {2, 1, 0, false, 1}},
       delete_phase, 1},  // phase 2 has Furth 6 (below)
  };
  for (const c& x : cases) {
    SCOPED_TRACE(x.what);
    pattern_job(x.npatt);
    phase_job(x.phases);
    job.NPATT = x.npatt;
    if (std::string(x.what).rfind("delete: special", 0) == 0) job.phase(2).Furth = 6;  // slots 98 to 103
    const std::vector<unsigned char> before = snapshot();
    EXPECT_FALSE(x.op(x.arg));
    EXPECT_TRUE(snapshot() == before);
  }
  deallocate_all();
}

// A copied phase's SASH atoms get records of their own behind the others;
// more than the table holds is refused (in the refusals above: 50 and one).
TEST(edit_phases, sash_records_of_a_copy_are_appended_up_to_the_table) {
  phase_job({{1, 40, 0}, {2, 56, 0}, {3, 2, 0}});  // 20 + 28 + 1 SASH atoms
  EXPECT_EQ(job.n_sash, 49);
  EXPECT_TRUE(copy_phase(3));
  EXPECT_EQ(job.n_sash, max_sash);
  EXPECT_EQ(job.atom(100).Spc, max_sash);  // the second atom of the copy
  EXPECT_EQ(job.sash(max_sash).count, 1000 * 3 + 2);
  phase_job({{1, 40, 0}, {2, 58, 0}, {3, 2, 0}});  // 50
  const std::vector<unsigned char> before = snapshot();
  EXPECT_FALSE(copy_phase(3));
  EXPECT_TRUE(snapshot() == before);
}

// Multipole atoms of Jbt 10 own density records, numbered in atom order like
// the SASH records; atoms that own none keep the Spc of their line.
TEST(edit_phases, density_records_follow_their_atoms_and_other_spc_stay) {
  phase_job({{1, 3, 0}, {2, 3, 0}, {3, 2, 0}});
  job.phase(1).Jbt = job.phase(2).Jbt = 10;
  job.phase(3).Jbt = 4;  // rigid-body atoms: Spc is the line's number
  job.density.fill(density_record{});
  int nd = 0;
  for (int a = 1; a <= 6; ++a) {
    pcr_atom& at = job.atom(a);
    at.Typ = a % 3 == 0 ? "SASH" : "MULT";
    at.N_t = a == 5 ? 1 : 4;  // atom 5 has no form-factor lines: no record
    at.Spc = 0;
    if (at.N_t == 4 && at.Typ == "MULT") {
      at.Spc = ++nd;
      job.density(nd).n(1) = 100 + a;
    }
  }
  job.n_density = nd;  // atoms 1, 2, 4
  job.atom(2).Spc = 0;   // an atom that names no record gets a blank one
  job.density(2) = density_record{};
  job.atom(5).Spc = 7;
  job.atom(7).Typ = job.atom(8).Typ = "SASH";
  job.atom(7).N_t = job.atom(8).N_t = 4;
  job.atom(7).Spc = 9;
  job.atom(8).Spc = 3;
  job.sash.fill(sash_record{});
  job.atom(3).Spc = 1;
  job.atom(6).Spc = 2;
  job.sash(1).count = 3;
  job.sash(2).count = 6;
  job.n_sash = 2;
  ASSERT_TRUE(copy_phase(1));
  EXPECT_EQ(job.n_density, 5);
  EXPECT_EQ(job.n_sash, 3);
  const int spc[] = {1, 2, 1, 3, 7, 2, 9, 3, 4, 5, 3};
  const int rec[] = {101, -1, 0, 104, 0, 0, 0, 0, 101, -1, 0};
  for (int a = 1; a <= 11; ++a) {
    EXPECT_EQ(job.atom(a).Spc, spc[a - 1]) << "atom " << a;
    if (rec[a - 1]) EXPECT_EQ(job.density(job.atom(a).Spc).n(1), std::max(0, rec[a - 1])) << "atom " << a;
  }
  EXPECT_EQ(job.sash(3).count, 3);  // the copy of atom 3
  job.Nph = 4;
  ASSERT_TRUE(delete_phase(1));  // phases 2, 3 and the copy stay
  EXPECT_EQ(job.n_density, 3);
  EXPECT_EQ(job.n_sash, 2);
  const int spc2[] = {1, 7, 1, 9, 3, 2, 3, 2};
  const int rec2[] = {104, 0, 0, 0, 0, 101, -1, 0};
  for (int a = 1; a <= 8; ++a) {
    EXPECT_EQ(job.atom(a).Spc, spc2[a - 1]) << "atom " << a;
    if (rec2[a - 1]) EXPECT_EQ(job.density(job.atom(a).Spc).n(1), std::max(0, rec2[a - 1])) << "atom " << a;
  }
  EXPECT_EQ(job.sash(1).count, 6);
  EXPECT_EQ(job.sash(2).count, 3);
}

// The atoms a phase's soft constraints resolved to move with its atoms.
TEST(edit_phases, constraint_atoms_follow_the_phase_atoms) {
  phase_job({{1, 3, 0}, {2, 2, 0}, {3, 4, 0}});
  job.phase(2).dist_constraints(1).n1 = 4;
  job.phase(2).dist_constraints(1).n2 = 5;
  job.phase(2).dist_constraints(max_soft_constraints).n2 = 0;  // unresolved stays 0
  job.phase(3).angle_constraints(2).n1 = 6;
  job.phase(3).angle_constraints(2).n3 = 9;
  ASSERT_TRUE(copy_phase(2));  // the copy's atoms are records 10 and 11
  EXPECT_EQ(job.phase(4).dist_constraints(1).n1, 10);
  EXPECT_EQ(job.phase(4).dist_constraints(1).n2, 11);
  EXPECT_EQ(job.phase(4).dist_constraints(max_soft_constraints).n2, 0);
  EXPECT_EQ(job.phase(2).dist_constraints(1).n1, 4);
  job.Nph = 4;
  ASSERT_TRUE(delete_phase(1));  // three atoms fewer before every later phase
  EXPECT_EQ(job.phase(1).dist_constraints(1).n1, 1);
  EXPECT_EQ(job.phase(2).angle_constraints(2).n1, 3);
  EXPECT_EQ(job.phase(2).angle_constraints(2).n3, 6);
  EXPECT_EQ(job.phase(3).dist_constraints(1).n2, 8);
}

// A phase whose representations would pass the nine the table holds is not
// copied: the written file would not read.
TEST(edit_phases, a_copy_past_nine_representations_is_refused) {
  phase_job({{1, 1, 4}, {2, 1, 2}});
  job.phase(1).Isy = job.phase(2).Isy = -2;
  const std::vector<unsigned char> before = snapshot();
  EXPECT_FALSE(copy_phase(1));
  EXPECT_TRUE(snapshot() == before);
  EXPECT_TRUE(copy_phase(2));  // 4 + 2 + 2 columns fit
}

}  // namespace

namespace {

// A phase of integrated intensities names its reflection files by pattern:
// the commands follow their patterns as the names do.
TEST(edit_patterns, file_hkl_commands_follow_their_patterns) {
  pattern_job(3);
  for (int q = 1; q <= 2; ++q) {
    pcr_phase& ph = job.phase(q);
    ph.Jbt = q == 1 ? 3 : 0;  // the second reads no reflection files: its text stays
    ph.n_commands = 4;
    ph.commands(1) = "FILE_HKL a.hkl";
    ph.commands(2) = "file_hkl 2 b.hkl";
    ph.commands(3) = "FILE_HKL 3 c.hkl";
    ph.commands(4) = "MAGDOM x:";
  }
  ASSERT_TRUE(delete_pattern(2));
  EXPECT_EQ(job.phase(1).n_commands, 3);
  EXPECT_EQ(job.phase(1).commands(1).str(), "FILE_HKL a.hkl");
  EXPECT_EQ(job.phase(1).commands(2).str(), "FILE_HKL 2 c.hkl");
  EXPECT_EQ(job.phase(1).commands(3).str(), "MAGDOM x:");
  EXPECT_EQ(job.phase(1).commands(4).str(), "");
  EXPECT_EQ(job.phase(2).n_commands, 4);
  EXPECT_EQ(job.phase(2).commands(2).str(), "file_hkl 2 b.hkl");
  job.NPATT = 2;
  ASSERT_TRUE(copy_pattern(1));
  EXPECT_EQ(job.phase(1).n_commands, 4);
  EXPECT_EQ(job.phase(1).commands(1).str(), "FILE_HKL a.hkl");
  EXPECT_EQ(job.phase(1).commands(2).str(), "FILE_HKL 3 a.hkl");
  EXPECT_EQ(job.phase(1).commands(3).str(), "FILE_HKL 2 c.hkl");
  // a full command block takes no further line: the copy is refused
  job.NPATT = 3;
  job.phase(1).n_commands = max_command_lines;
  for (int c = 5; c <= max_command_lines; ++c) job.phase(1).commands(c) = "FILE_HKL 3 d.hkl";
  const std::vector<unsigned char> before = snapshot();
  EXPECT_FALSE(copy_pattern(3));
  EXPECT_TRUE(snapshot() == before);
  // pattern 1 goes: its commands of a phase that reads reflection files
  // only; the other phase's lines stay as they are
  job.phase(1).n_commands = 2;
  ASSERT_TRUE(delete_pattern(1));
  EXPECT_EQ(job.phase(1).n_commands, 1);
  EXPECT_EQ(job.phase(1).commands(1).str(), "FILE_HKL 2 a.hkl");
  EXPECT_EQ(job.phase(2).n_commands, 4);
  EXPECT_EQ(job.phase(2).commands(1).str(), "FILE_HKL a.hkl");
  EXPECT_EQ(job.phase(2).commands(4).str(), "MAGDOM x:");
  deallocate_all();
}

}  // namespace

namespace {

// A job without special reflections gets no table of them from a copy.
TEST(edit_patterns, a_copy_makes_no_special_reflection_table) {
  pattern_job(2);
  job.hkl_sp.release();
  const std::int64_t before = bytes_allocated;
  ASSERT_TRUE(copy_pattern(1));
  EXPECT_FALSE(job.hkl_sp.allocated());
  EXPECT_EQ(bytes_allocated - before, 121 * R + 28 * P);
  job.NPATT = 3;
  phase_job({{1, 1, 0}, {2, 1, 0}});
  job.hkl_sp.release();
  ASSERT_TRUE(copy_phase(1));
  EXPECT_FALSE(job.hkl_sp.allocated());
  deallocate_all();
}

}  // namespace
