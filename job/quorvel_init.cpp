/*
 * Puts the global job record back to a new job's state in two moves: records are blanked, with a
 * few fields saved around the blanking, and then values from a default table are written over
 * them. apply_defaults picks the entries of one scope and each_slot walks the slots they go to.
 * Phase-pattern slots are blanked together with their phases, so init_val3 has to run before
 * init_val4. Resets of a single phase or pattern take the same path, narrowed by two file-level
 * filters.
 */
#include "job/quorvel_init.h"

#include <type_traits>

#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"

namespace {

// Tells which of the indices p, n and a carry a number; each_slot passes 0 for the others, so a
// table expression may use only the indices of its own scope.
enum class scope { job, pattern, phase, phase_pattern, atom };

// Pattern whose phase-pattern slots alone are given their defaults; 0 all.
int only_pattern = 0;
// Phase whose records alone (and its slots in every pattern) are given their
// defaults; 0 all.
int only_phase = 0;

// Calls f(p, n, a) on every slot of the scope with whether it is the first
// one (pattern 1, phase 1, phase 1 in pattern 1; every atom counts as first).
template <class F>
void each_slot(scope s, F f) {
  switch (s) {
    case scope::job: f(0, 0, 0, true); break;
    case scope::pattern:
      for (int p = 1; p <= max_patterns; ++p) f(p, 0, 0, p == 1);
      break;
    // First means number 1, not the first slot visited: with only_phase 3 the single call is f(0,
    // 3, 0, false), so phase 3 gets the rest value.
    case scope::phase:
      for (int n = 1; n <= max_phases; ++n)
        if (only_phase == 0 || n == only_phase) f(0, n, 0, n == 1);
      break;
    case scope::phase_pattern:
      for (int n = 1; n <= max_phases; ++n)
        for (int p = 1; p <= max_patterns; ++p)
          if ((only_pattern == 0 || p == only_pattern) && (only_phase == 0 || n == only_phase))
            f(p, n, 0, n == 1 && p == 1);
      break;
    case scope::atom:
      for (int a = 1; a <= max_atoms; ++a) f(0, 0, a, true);
      break;
  }
}

template <class G>
void set_value(scope s, G get, double first, double rest) {
  each_slot(s, [&](int p, int n, int a, bool is_first) {
    auto& v = get(p, n, a);
    // Table values arrive as doubles and the cast narrows them to the field's type; an int field
    // given 2.5 would hold 2.
    v = static_cast<std::remove_reference_t<decltype(v)>>(is_first ? first : rest);
  });
}
template <class G>
void set_array(scope s, G get, double, double) {
  each_slot(s, [&](int p, int n, int a, bool) {
    auto& arr = get(p, n, a);
    for (auto& e : arr) e = {};
  });
}
template <class G>
void set_text(scope s, G get, double, double) {
  each_slot(s, [&](int p, int n, int a, bool) { get(p, n, a).clear(); });
}
template <class G>
void set_text_array(scope s, G get, double, double) {
  each_slot(s, [&](int p, int n, int a, bool) {
    for (auto& t : get(p, n, a)) t.clear();
  });
}
// Writes nothing, so a keep entry leaves its value as it stands, yet its expression must still
// compile inside the macro's lambda.
template <class G>
void set_keep(scope, G, double, double) {}

// Applies the entries of the default tables that belong to one scope.
void apply_defaults(scope want) {
// Each table entry becomes one if statement that acts only for its own scope; kind is pasted into
// the name of the set_ function to call. The lambda returns auto&, so the entry's expression has
// to be an lvalue.
#define JOB_DEFAULT(sc, kind, expr, first, rest)                                                        \
  if (want == scope::sc)                                                                                \
    set_##kind(                                                                                         \
        scope::sc, [&]([[maybe_unused]] int p, [[maybe_unused]] int n, [[maybe_unused]] int a) -> auto& { \
          return expr;                                                                                  \
        },                                                                                              \
        first, rest);
#include "job/quorvel_init_defaults.inc"
}

// Blank records: every field cleared (texts blank, numbers 0) but for the
// defaults the records state themselves (the identity of the multiple cell).
const pcr_pattern& blank_pattern() {
  static const pcr_pattern r{};
  return r;
}
const pcr_phase& blank_phase() {
  static const pcr_phase r{};
  return r;
}
const pcr_atom& blank_atom() {
  static const pcr_atom r{};
  return r;
}

// Phase record n blank but for what init_val keeps from job to job.
void blank_phase_record(int n) {
  // r refers to the live record, so the kept fields are copied out before the assignment
  // overwrites them.
  pcr_phase& r = job.phase(n);
  const int ext_model = r.Ext_Model, domain_set = r.domain_set;
  const auto size_conditions = r.size_conditions;
  const auto shift_conditions = r.shift_conditions;
  r = blank_phase();
  r.Ext_Model = ext_model;
  r.domain_set = domain_set;
  r.size_conditions = size_conditions;
  r.shift_conditions = shift_conditions;
}

}  // namespace

void init_val1() {
  error_flag = 0;
  error_text.clear();
  // With 0 here, param_of takes parameter numbers from the codes themselves and not from the
  // decoded param fields.
  job.codes_decoded = 0;
  job.seed_copies.fill(0);
  apply_defaults(scope::job);
}

void init_val2() {
  for (int p = 1; p <= max_patterns; ++p) {
    pcr_pattern& r = job.pattern(p);
    const int refine = r.refine_flag;
    const float weight = r.W_PAT;
    r = blank_pattern();
    r.refine_flag = refine;
    r.W_PAT = weight;
  }
  apply_defaults(scope::pattern);
}

void init_val3() {
  for (auto& b : job.basr)
    for (auto& r : b) r.fill(vec3f{});
  for (auto& b : job.basi)
    for (auto& r : b) r.fill(vec3f{});
  for (int n = 1; n <= max_phases; ++n) blank_phase_record(n);
  apply_defaults(scope::phase);
}

void init_val4() {
  // The phase-pattern parts were reset with their phases; the table sets
  // phase 1 in pattern 1.
  apply_defaults(scope::phase_pattern);
  job.w.spec_ref.clear();
  job.hkl_sp.clear();
}

void init_phase_pattern(int p) {
  if (p < 1 || p > max_patterns) return;
  for (int n = 1; n <= max_phases; ++n) {
    job.phase(n).pat(p) = pcr_phase_pattern{};
    hkl_file(n)(p).clear();
  }
  // The filter limits the table to pattern p and must return to 0, or the next init_val4 would
  // give defaults to that pattern alone.
  only_pattern = p;
  apply_defaults(scope::phase_pattern);
  only_pattern = 0;
}

// The record goes blank with all its pattern slots, so phase and phase-pattern defaults are both
// applied again. With Nat at 0, atom_offset drops for later phases: if phase 1 had 4 atoms, phase
// 2 now starts at offset 0, not 4, while the atom rows stay where they are.
void init_phase(int n) {
  if (n < 1 || n > max_phases) return;
  blank_phase_record(n);
  for (int p = 1; p <= max_patterns; ++p) hkl_file(n)(p).clear();
  only_phase = n;
  apply_defaults(scope::phase);
  apply_defaults(scope::phase_pattern);
  only_phase = 0;
}

void init_val5() {
  for (int a = 1; a <= max_atoms; ++a) {
    pcr_atom& r = job.atom(a);
    const int nki = r.Nki;
    r = blank_atom();
    r.Nki = nki;
  }
  apply_defaults(scope::atom);
  job.sash.fill(sash_record{});
  job.n_sash = 0;
  job.density.fill(density_record{});
  job.n_density = 0;
  job_work_arrays& w = job.w;  // unallocated arrays clear nothing
  w.IREFS.clear(); w.extraSXinfo.clear(); w.MLT.clear(); w.ICOD.clear(); w.IHKL.clear(); w.FF.clear();
  w.PHASEN.clear(); w.HALFL.clear(); w.HALFG.clear(); w.GAM.clear(); w.GGI.clear(); w.CCI.clear();
  w.SL_I.clear(); w.DL_I.clear(); w.ASFA.clear(); w.BSFA.clear(); w.FOBS.clear(); w.SIGM.clear();
  w.CORR.clear(); w.REFS.clear(); w.TXV.clear(); w.Y.clear(); w.VAR.clear(); w.YC.clear(); w.BK.clear();
  w.KR.clear(); w.IWW.clear();
  for (int n = 1; n <= max_phases; ++n)
    for (int p = 1; p <= max_patterns; ++p) hkl_file(n)(p).clear();
}

void init_val6() {
  job.profile_work.fill(0);
  job.ff_work_counts.fill(0);
  for (auto& t : job.ff_work_tables) t.fill(0);
  job.ff_work_900.fill(0);
  cellx = cellx_store{};
}

void init_val() {
  init_val1();
  init_val2();
  init_val3();
  init_val4();
  init_val5();
  init_val6();
}

void init_val_read() {
  job.domain_sets.fill(magnetic_domain_set{});
  for (int n = 1; n <= max_phases; ++n) {
    pcr_phase& r = job.phase(n);
    r.domain_set = 0;
    r.Ext_Model = 0;
    // Taken from the blank record, so whatever initial values the record declares for these
    // conditions come back.
    r.size_conditions = blank_phase().size_conditions;
    r.shift_conditions = blank_phase().shift_conditions;
  }
  for (int a = 1; a <= max_atoms; ++a) job.atom(a).Nki = 0;
  job.T_ini = job.Anneal = job.Accept = 0;
  job.NumTemps = job.NumThCyc = job.InitConf = job.NAlgor = job.Seed_Random = 0;
  job.Polarp = job.Polarm = 0;
  job.itypd = 0;
  job.UB = mat3f{};
  job.ub_given = 0;
  job.restraints.fill(linear_restraint{});
}
