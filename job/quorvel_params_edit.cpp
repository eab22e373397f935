// quorvel_params: deleting and copying whole patterns and phases of the job.
//
// A pattern owns its record, its row in every phase, its file names, its
// resolution record, its slice of the work arrays and of the special
// reflections. A phase owns its record (with its rows in all 7 patterns), its
// reflection-file names, its atoms, its block of basis functions (numbered
// across the phases) and its slice of the special reflections; SASH records
// follow the atoms that name them and are numbered again in atom order.
// None of these operations changes NPATT or Nph: the caller does, and only
// after a call that returned true.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "job/instrumental_resolution.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"

namespace {

// The 28 work arrays whose last index is the pattern, in their order.
template <class F>
void for_each_pattern_array(F f) {
  job_work_arrays& w = job.w;
  f(w.spec_ref); f(w.IREFS); f(w.extraSXinfo); f(w.MLT); f(w.ICOD); f(w.IHKL); f(w.FF); f(w.PHASEN);
  f(w.HALFL); f(w.HALFG); f(w.GAM); f(w.GGI); f(w.CCI); f(w.SL_I); f(w.DL_I); f(w.ASFA); f(w.BSFA);
  f(w.FOBS); f(w.SIGM); f(w.CORR); f(w.REFS); f(w.TXV); f(w.Y); f(w.VAR); f(w.YC); f(w.BK); f(w.KR);
  f(w.IWW);
}

// Slice `to` of the last index of a receives slice `from`, when both exist.
template <class T>
void copy_last_slice(work_array<T>& a, std::int64_t from, std::int64_t to) {
  if (!a.allocated()) return;
  const std::int64_t last = a.ext[static_cast<std::size_t>(a.rank - 1)];
  if (from < 1 || to < 1 || from > last || to > last || from == to) return;
  const std::int64_t slice = a.size() / last;
  std::memmove(static_cast<void*>(a.p + slice * (to - 1)), static_cast<const void*>(a.p + slice * (from - 1)),
               static_cast<std::size_t>(slice) * sizeof(T));
}

// hkl_sp (component, reflection, phase, pattern) with room for at least the
// given phases and patterns, its contents kept. False when it cannot grow.
bool hkl_sp_room(std::int64_t phases, std::int64_t patterns) {
  work_array<int>& h = job.hkl_sp;
  if (!h.allocated() || h.rank != 4) return true;  // no special reflections held
  if (h.ext[2] >= phases && h.ext[3] >= patterns) return true;
  work_array<int> g;
  const std::int64_t e3 = std::max(h.ext[2], phases), e4 = std::max(h.ext[3], patterns);
  if (!g.allocate({h.ext[0], h.ext[1], e3, e4})) return false;
  for (std::int64_t l = 1; l <= h.ext[3]; ++l)
    for (std::int64_t k = 1; k <= h.ext[2]; ++k)
      std::memcpy(static_cast<void*>(&g(1, 1, k, l)), static_cast<const void*>(&h(1, 1, k, l)),
                  static_cast<std::size_t>(h.ext[0] * h.ext[1]) * sizeof(int));
  h = static_cast<work_array<int>&&>(g);
  return true;
}

// The special reflections of (phase pf, pattern lf) into (phase pt, pattern lt).
void copy_hkl_sp(std::int64_t pf, std::int64_t lf, std::int64_t pt, std::int64_t lt) {
  work_array<int>& h = job.hkl_sp;
  if (!h.allocated() || h.rank != 4) return;
  if (pf > h.ext[2] || pt > h.ext[2] || lf > h.ext[3] || lt > h.ext[3]) return;
  std::memmove(static_cast<void*>(&h(1, 1, pt, lt)), static_cast<const void*>(&h(1, 1, pf, lf)),
               static_cast<std::size_t>(h.ext[0] * h.ext[1]) * sizeof(int));
}

// Everything of pattern `from` that lives outside the work arrays goes to
// pattern slot `to`.
void copy_pattern_values(int from, int to) {
  job.pattern(to) = job.pattern(from);
  for (int q = 1; q <= max_phases; ++q) {
    job.phase(q).pat(to) = job.phase(q).pat(from);
    hkl_file(q)(to) = hkl_file(q)(from);
  }
  data_file(to) = data_file(from);
  data_ext(to) = data_ext(from);
  resolution_file(to) = resolution_file(from);
  Int(to) = Int(from);
  pattern_text(to) = pattern_text(from);
  bkg_profile_file(to) = bkg_profile_file(from);
  // the resolution record
  wave_given(to) = wave_given(from);
  rkk_given(to) = rkk_given(from);
  range_given(to) = range_given(from);
  cthm_given(to) = cthm_given(from);
  geom_given(to) = geom_given(from);
  asym_given(to) = asym_given(from);
  list_given(to) = list_given(from);
  irf_row(to) = irf_row(from);
  irf_count(to) = irf_count(from);
  irf_list(to) = irf_list(from);
  if (job.hkl_sp.allocated() && job.hkl_sp.rank == 4)
    for (std::int64_t q = 1; q <= job.hkl_sp.ext[2]; ++q) copy_hkl_sp(q, from, q, to);
}

int atoms_of_phases(int first, int last) {
  int n = 0;
  for (int q = first; q <= last; ++q) n += std::max(0, job.phase(q).Nat);
  return n;
}

int sash_atoms(int first, int last) {
  int n = 0;
  for (int a = first; a <= last; ++a)
    if (job.atom(a).Typ == "SASH") ++n;
  return n;
}

// The SASH records numbered again in the order of the atoms 1..atoms that
// name them; each atom keeps the contents of the record it named.
void renumber_sash(int atoms) {
  std::vector<sash_record> old(job.sash.begin(), job.sash.end());
  int n = 0;
  for (int a = 1; a <= atoms && a <= max_atoms; ++a) {
    pcr_atom& at = job.atom(a);
    if (!(at.Typ == "SASH") || n >= max_sash) continue;
    job.sash(++n) = at.Spc >= 1 && at.Spc <= max_sash ? old[static_cast<std::size_t>(at.Spc - 1)] : sash_record{};
    at.Spc = n;
  }
  for (int r = n + 1; r <= max_sash; ++r) job.sash(r) = sash_record{};
  job.n_sash = n;
}

// The basis-function columns before those of phase p (representations are
// numbered across the phases).
int basis_before(int p) {
  int s = 0;
  for (int q = 1; q < p; ++q) s += std::abs(job.phase(q).MagMat);
  return s;
}
constexpr int basis_columns = 9;

void move_basis_column(int from, int to) {
  for (int bf = 1; bf <= 12; ++bf) {
    job.basr(bf)(to) = job.basr(bf)(from);
    job.basi(bf)(to) = job.basi(bf)(from);
  }
}

}  // namespace

bool delete_pattern(int k) {
  const int n = job.NPATT;
  if (n - 1 < 1) {
    mess_cons(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (k < 1 || k > n) {
    mess_cons(" => Error deleting the Pattern. There is no such pattern!");
    return false;
  }
  // The work arrays first: when they cannot shrink nothing else has moved.
  if (!decrease_arrays_pattern(k)) return false;
  for (int j = k; j <= n - 1; ++j) copy_pattern_values(j + 1, j);
  return true;
}

bool copy_pattern(int k) {
  const int n = job.NPATT;
  if (n + 1 > max_patterns) {
    mess_cons(" => Error copying the Pattern. You already have the maximum number of patterns allowed!");
    return false;
  }
  if (k < 1 || k > n) {
    mess_cons(" => Error copying the Pattern. There is no such pattern!");
    return false;
  }
  if (!hkl_sp_room(0, n + 1)) {
    mess_cons(" => Error allocating Temporal Arrays");
    return false;
  }
  if (!increase_arrays_pattern()) return false;  // no slice n + 1 to fill
  copy_pattern_values(k, n + 1);
  for_each_pattern_array([&](auto& a) { copy_last_slice(a, k, n + 1); });
  return true;
}

bool copy_phase(int phase) {
  const int nph = job.Nph;
  if (nph + 1 > max_phases) {
    mess_cons(" => Error copying the Phase. You already have the maximum number of phases allowed!");
    return false;
  }
  if (phase < 1 || phase > nph) {
    mess_cons(" => Error copying the Phase. There is no such phase!");
    return false;
  }
  const int atoms_total = atoms_of_phases(1, nph);
  const int nat = std::max(0, job.phase(phase).Nat);
  if (nat + atoms_total > max_atoms) {
    mess_cons(" => Error copying the Phase. The maximum number of atoms allowed was superada!");
    return false;
  }
  const int atoms_before = atoms_of_phases(1, phase - 1);
  if (sash_atoms(1, atoms_total) + sash_atoms(atoms_before + 1, atoms_before + nat) > max_sash) {
    mess_cons(" => Error copying the Phase. Too many SASH atoms!");
    return false;
  }
  const int columns = std::abs(job.phase(phase).MagMat);
  const int basis_total = basis_before(nph + 1), basis_first = basis_before(phase);
  if (!hkl_sp_room(nph + 1, 0)) {
    mess_cons(" => Error allocating Temporal Arrays");
    return false;
  }

  job.phase(nph + 1) = job.phase(phase);
  for (int j = 1; j <= max_patterns; ++j) {
    hkl_file(nph + 1)(j) = hkl_file(phase)(j);
    copy_hkl_sp(phase, j, nph + 1, j);
  }
  // The copy's representations follow those of the last phase, as far as the table reaches.
  for (int c = 1; c <= columns && basis_total + c <= basis_columns && basis_first + c <= basis_columns; ++c)
    move_basis_column(basis_first + c, basis_total + c);
  // Atoms: one assignment through a copy, the two ranges may overlap.
  const std::vector<pcr_atom> source(job.atom.begin() + atoms_before,
                                     job.atom.begin() + atoms_before + (max_atoms - atoms_total));
  std::copy(source.begin(), source.end(), job.atom.begin() + atoms_total);
  renumber_sash(atoms_total + nat);
  return true;
}

bool delete_phase(int phase) {
  const int nph = job.Nph;
  if (nph == 0) {
    mess_cons(" => Error deleting Phase. None phase is defined at the moment!");
    return false;
  }
  if (phase < 1 || phase > nph) {
    mess_cons(" => Error deleting Phase. There is no such phase!");
    return false;
  }
  const int atoms_total = atoms_of_phases(1, nph);
  const int atoms_before = atoms_of_phases(1, phase - 1);
  const int removed = std::max(0, job.phase(phase).Nat);
  const int columns = std::abs(job.phase(phase).MagMat);
  const int basis_first = basis_before(phase), basis_total = std::min(basis_columns, basis_before(nph + 1));

  for (int q = phase; q <= nph - 1; ++q) {
    job.phase(q) = job.phase(q + 1);
    for (int j = 1; j <= max_patterns; ++j) {
      hkl_file(q)(j) = hkl_file(q + 1)(j);
      copy_hkl_sp(q + 1, j, q, j);
    }
  }
  // The representations of the later phases close the gap.
  for (int c = basis_first + columns + 1; c <= basis_total; ++c) move_basis_column(c, c - columns);
  if (removed > 0) {
    std::move(job.atom.begin() + atoms_before + removed, job.atom.end(), job.atom.begin() + atoms_before);
  }
  renumber_sash(atoms_total - removed);
  return true;
}
