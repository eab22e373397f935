// quorvel_params: deleting and copying whole patterns and phases of the job.
//
// A pattern owns its record, its row in every phase, its file names, its
// resolution record, its slice of the work arrays and of the special
// reflections. A phase owns its record (with its rows in all 7 patterns), its
// reflection-file names, its atoms, its block of basis functions (numbered
// across the phases), its magnetic domain set and its slice of the special
// reflections, whose values sit in its profile slots after those of the
// phases below it. SASH and density records follow the atoms that own them
// and domain sets the phases; both are numbered again as a read numbers them.
// None of these operations changes NPATT or Nph: the caller does, and only
// after a call that returned true.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/fortran_read.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"  // grow_hkl_sp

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
// given phases and patterns, its contents kept (and counted). False when it
// cannot grow; nothing to do when no special reflection is held.
bool hkl_sp_room(std::int64_t phases, std::int64_t patterns) {
  const work_array<int>& h = job.hkl_sp;
  if (!h.allocated() || h.rank != 4) return true;
  return grow_hkl_sp(static_cast<int>(h.ext[1]), static_cast<int>(std::max(phases, h.ext[2])),
                     static_cast<int>(std::max(patterns, h.ext[3])));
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

// ---- FILE_HKL commands: the pattern they name follows its pattern ----

// The pattern a FILE_HKL command of a phase with |Jbt| 3 names, by the
// reader's rule (no number: 1); 0 for any other command line.
int file_hkl_pattern(const pcr_phase& ph, int c) {
  if (std::abs(ph.Jbt) != 3) return 0;
  const std::string_view line = ph.commands(c).view();
  std::size_t b = 0;
  while (b < line.size() && line[b] == ' ') ++b;
  std::string head(line.substr(b, 8));
  for (char& ch : head) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  if (head != "FILE_HKL") return 0;
  int j = 1;
  if (read_list_ints(line.size() > 8 ? line.substr(8) : std::string_view(), std::span<int>(&j, 1)) != list_status::ok)
    j = 1;
  return j;
}

// The file a FILE_HKL command names: the text after its last blank.
std::string file_hkl_name(const pcr_phase& ph, int c) {
  std::string t(ph.commands(c).trimmed());
  const std::size_t b = t.find_last_of(' ');
  return b == std::string::npos ? t : t.substr(b + 1);
}

// The command lines of phase q with FILE_HKL commands of pattern k removed
// (delete) or added for pattern to (copy), those of later patterns numbered
// down on a deletion. False, changing nothing, when the copy's lines do not
// fit in the command block.
bool edit_file_hkl(int q, int k, bool deleting, int to, bool apply) {
  pcr_phase& ph = job.phase(q);
  const int n = std::clamp(ph.n_commands, 0, max_command_lines);
  std::vector<std::string> out;
  for (int c = 1; c <= n; ++c) {
    const int j = file_hkl_pattern(ph, c);
    std::string line(ph.commands(c).view());
    if (deleting && j == k) continue;
    if (deleting && j > k) {
      line = "FILE_HKL " + std::to_string(j - 1) + " " + file_hkl_name(ph, c);
    }
    out.push_back(line);
    if (!deleting && j == k) out.push_back("FILE_HKL " + std::to_string(to) + " " + file_hkl_name(ph, c));
  }
  if (out.size() > static_cast<std::size_t>(max_command_lines)) return false;
  if (!apply) return true;
  for (int c = 1; c <= max_command_lines; ++c)
    if (c <= static_cast<int>(out.size())) ph.commands(c) = out[static_cast<std::size_t>(c - 1)];
    else if (c <= n) ph.commands(c).clear();
  ph.n_commands = ph.n_commands <= max_command_lines ? static_cast<int>(out.size()) : ph.n_commands;
  return true;
}

int atoms_of_phases(int first, int last) {
  int n = 0;
  for (int q = first; q <= last; ++q) n += std::max(0, job.phase(q).Nat);
  return n;
}

// The record an atom owns in the job-level tables, by the readers' rules: 1
// a SASH record (crystal-structure atoms and Jbt +-10 atoms with form-factor
// lines), 2 a density record (multipole and orbital atoms of Jbt +-10), 0 none
// (its Spc is then the file's own number).
int record_kind(int jbt, const pcr_atom& a) {
  const int j = std::abs(jbt);
  if (jbt == 0 || j == 2) return (std::abs(a.N_t) == 4 || std::abs(a.N_t) == 5) && a.Typ == "SASH" ? 1 : 0;
  if (j != 10 || !(a.N_t == 4 || a.N_t == 5 || a.N_t == -5)) return 0;
  if (a.Typ == "SASH") return 1;
  return a.Typ == "MULT" || a.Typ == "DIPO" || a.Typ == "QUAD" || a.Typ == "HXAP" || a.Typ == "DISP" ? 2 : 0;
}

// The SASH and density records that the atoms of phases first..last own.
void records_owned(int first, int last, int& sash, int& density) {
  sash = density = 0;
  int a = atoms_of_phases(1, first - 1);
  for (int q = first; q <= last; ++q)
    for (int i = 1; i <= std::max(0, job.phase(q).Nat) && a < max_atoms; ++i) {
      const int kind = record_kind(job.phase(q).Jbt, job.atom(++a));
      if (kind == 1) ++sash;
      if (kind == 2) ++density;
    }
}

// The SASH and density records numbered again in the order of the atoms of
// phases 1..phases that own them, as a read of the written file numbers them;
// each atom keeps the contents of the record it named.
void renumber_records(int phases) {
  const std::vector<sash_record> old_sash(job.sash.begin(), job.sash.end());
  const std::vector<density_record> old_density(job.density.begin(), job.density.end());
  int ns = 0, nd = 0, a = 0;
  for (int q = 1; q <= phases; ++q)
    for (int i = 1; i <= std::max(0, job.phase(q).Nat) && a < max_atoms; ++i) {
      pcr_atom& at = job.atom(++a);
      const int kind = record_kind(job.phase(q).Jbt, at);
      if (kind == 1 && ns < max_sash) {
        job.sash(++ns) = at.Spc >= 1 && at.Spc <= max_sash ? old_sash[static_cast<std::size_t>(at.Spc - 1)] : sash_record{};
        at.Spc = ns;
      } else if (kind == 2 && nd < max_density) {
        job.density(++nd) =
            at.Spc >= 1 && at.Spc <= max_density ? old_density[static_cast<std::size_t>(at.Spc - 1)] : density_record{};
        at.Spc = nd;
      }
    }
  for (int r = ns + 1; r <= max_sash; ++r) job.sash(r) = sash_record{};
  for (int r = nd + 1; r <= max_density; ++r) job.density(r) = density_record{};
  job.n_sash = ns;
  job.n_density = nd;
}

// The magnetic domain sets numbered again in the order of the phases
// 1..phases that have one (a read numbers them so, up to three); a phase
// beyond the third set has none, as after a read.
void renumber_domain_sets(int phases) {
  const job_array<magnetic_domain_set, 3> old = job.domain_sets;
  job_array<magnetic_domain_set, 3> sets{};
  int n = 0;
  for (int q = 1; q <= phases; ++q) {
    pcr_phase& ph = job.phase(q);
    if (ph.domain_set == 0) continue;
    ++n;
    if (n <= 3 && ph.domain_set >= 1 && ph.domain_set <= 3) sets(n) = old(ph.domain_set);
    ph.domain_set = n <= 3 ? n : 0;
  }
  job.domain_sets = sets;
}

// Special reflections: those of phase p in pattern q hold the profile slots
// of (p, q) from 98 + 3s on, s being the special reflections of the phases
// below p in q.
constexpr int special_first_slot = 98;

int special_below(int p, int q) {
  int s = 0;
  for (int j = 1; j < p; ++j) s += std::max(0, job.phase(j).pat(q).Nsp_Ref);
  return s;
}

// The atom numbers a phase's soft constraints resolved their labels to (atom
// table records) follow the phase's atoms when these move by delta records.
void rebase_constraint_atoms(pcr_phase& ph, int delta) {
  if (delta == 0) return;
  auto move = [delta](int& n) {
    if (n != 0) n += delta;
  };
  for (distance_constraint& c : ph.dist_constraints) {
    move(c.n1);
    move(c.n2);
  }
  for (angle_constraint& c : ph.angle_constraints) {
    move(c.n1);
    move(c.n2);
    move(c.n3);
  }
}

// The special reflections of phase ph in pattern q fit after s others: below
// slot 350 and behind the phase's further parameters (the reader's rules).
bool special_fits(const pcr_phase& ph, int q, int s) {
  const int n = std::max(0, ph.pat(q).Nsp_Ref);
  return n == 0 || (97 + 3 * (s + n) <= profile_slots && ph.Furth <= 3 * s);
}

// The 3n slots of special reflections of one block move from base s_from to
// base s_to; the slots they leave are cleared.
void rebase_special(pcr_phase_pattern& pp, int s_from, int s_to) {
  const int n = 3 * std::max(0, pp.Nsp_Ref);
  if (n == 0 || s_from == s_to) return;
  const int from = special_first_slot + 3 * s_from, to = special_first_slot + 3 * s_to;
  if (from + n - 1 > profile_slots || to + n - 1 > profile_slots) return;  // refused before
  std::vector<float> v(pp.profile_value.begin() + (from - 1), pp.profile_value.begin() + (from - 1 + n));
  std::vector<float> c(pp.profile_code.begin() + (from - 1), pp.profile_code.begin() + (from - 1 + n));
  std::vector<int> m(pp.profile_param.begin() + (from - 1), pp.profile_param.begin() + (from - 1 + n));
  for (int i = from; i < from + n; ++i)
    if (i < to || i >= to + n) {
      pp.profile_value(i) = 0;
      pp.profile_code(i) = 0;
      pp.profile_param(i) = 0;
    }
  for (int i = 0; i < n; ++i) {
    pp.profile_value(to + i) = v[static_cast<std::size_t>(i)];
    pp.profile_code(to + i) = c[static_cast<std::size_t>(i)];
    pp.profile_param(to + i) = m[static_cast<std::size_t>(i)];
  }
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
  for (int q = 1; q <= std::clamp(job.Nph, 0, max_phases); ++q) edit_file_hkl(q, k, true, 0, true);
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
  const int nph = std::clamp(job.Nph, 0, max_phases);
  for (int q = 1; q <= nph; ++q)
    if (!edit_file_hkl(q, k, false, n + 1, false)) {
      mess_cons(" => Error copying the Pattern. Too many command lines in a phase!");
      return false;
    }
  if (!hkl_sp_room(0, n + 1)) {
    mess_cons(" => Error allocating Temporal Arrays");
    return false;
  }
  if (!increase_arrays_pattern()) return false;  // no slice n + 1 to fill
  copy_pattern_values(k, n + 1);
  for (int q = 1; q <= nph; ++q) edit_file_hkl(q, k, false, n + 1, true);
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
  // The copy's records, representations and special reflections must fit
  // where a read of the written file puts them.
  int sash_all = 0, density_all = 0, sash_src = 0, density_src = 0;
  records_owned(1, nph, sash_all, density_all);
  records_owned(phase, phase, sash_src, density_src);
  if (sash_all + sash_src > max_sash || density_all + density_src > max_density) {
    mess_cons(" => Error copying the Phase. Too many SASH or multipole atoms!");
    return false;
  }
  const pcr_phase& src = job.phase(phase);
  const int columns = std::abs(src.MagMat);
  const int basis_total = basis_before(nph + 1), basis_first = basis_before(phase);
  if (src.Isy == -2 && columns > 0 && basis_total + columns > basis_columns) {
    mess_cons(" => Error copying the Phase. Too many irreducible representations!");
    return false;
  }
  for (int q = 1; q <= std::clamp(job.NPATT, 0, max_patterns); ++q)
    if (!special_fits(src, q, special_below(nph + 1, q))) {
      mess_cons(" => Error copying the Phase. Too many special reflections!");
      return false;
    }
  if (!hkl_sp_room(nph + 1, 0)) {
    mess_cons(" => Error allocating Temporal Arrays");
    return false;
  }

  job.phase(nph + 1) = job.phase(phase);
  rebase_constraint_atoms(job.phase(nph + 1), atoms_total - atoms_before);
  for (int j = 1; j <= max_patterns; ++j) {
    hkl_file(nph + 1)(j) = hkl_file(phase)(j);
    copy_hkl_sp(phase, j, nph + 1, j);
    rebase_special(job.phase(nph + 1).pat(j), special_below(phase, j), special_below(nph + 1, j));
  }
  // The copy's representations follow those of the last phase.
  for (int c = 1; c <= columns && basis_total + c <= basis_columns && basis_first + c <= basis_columns; ++c)
    move_basis_column(basis_first + c, basis_total + c);
  // Atoms: one assignment through a copy, the two ranges may overlap.
  const std::vector<pcr_atom> source(job.atom.begin() + atoms_before,
                                     job.atom.begin() + atoms_before + (max_atoms - atoms_total));
  std::copy(source.begin(), source.end(), job.atom.begin() + atoms_total);
  renumber_records(nph + 1);
  renumber_domain_sets(nph + 1);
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
  const int atoms_before = atoms_of_phases(1, phase - 1);
  const int removed = std::max(0, job.phase(phase).Nat);
  const int columns = std::abs(job.phase(phase).MagMat);
  const int basis_first = basis_before(phase), basis_total = std::min(basis_columns, basis_before(nph + 1));
  // The bases of the later phases' special reflections before the move.
  job_array<job_array<int, max_patterns>, max_phases> below{};
  for (int q = phase + 1; q <= nph; ++q)
    for (int j = 1; j <= max_patterns; ++j) below(q)(j) = special_below(q, j);
  job_array<int, max_patterns> gone{};
  for (int j = 1; j <= max_patterns; ++j) gone(j) = std::max(0, job.phase(phase).pat(j).Nsp_Ref);
  // A later phase whose special reflections would come to overlap its
  // further parameters would not read again.
  for (int q = phase + 1; q <= nph; ++q)
    for (int j = 1; j <= std::clamp(job.NPATT, 0, max_patterns); ++j)
      if (!special_fits(job.phase(q), j, below(q)(j) - gone(j))) {
        mess_cons(" => Error deleting Phase. The special reflections of a later phase would overlap its further "
                  "parameters!");
        return false;
      }

  for (int q = phase; q <= nph - 1; ++q) {
    job.phase(q) = job.phase(q + 1);
    rebase_constraint_atoms(job.phase(q), -removed);
    for (int j = 1; j <= max_patterns; ++j) {
      hkl_file(q)(j) = hkl_file(q + 1)(j);
      copy_hkl_sp(q + 1, j, q, j);
      rebase_special(job.phase(q).pat(j), below(q + 1)(j), below(q + 1)(j) - gone(j));
    }
  }
  // The representations of the later phases close the gap.
  for (int c = basis_first + columns + 1; c <= basis_total; ++c) move_basis_column(c, c - columns);
  if (removed > 0) {
    std::move(job.atom.begin() + atoms_before + removed, job.atom.end(), job.atom.begin() + atoms_before);
  }
  // The slot that falls out of use keeps its phase, whose atoms now lie
  // behind the last one in use: only the phases that stay are numbered.
  renumber_records(nph - 1);
  renumber_domain_sets(nph - 1);
  return true;
}
