// read_pcr_mod: the special reflections that close a phase's profile block
// for one pattern, and the propagation vectors with the chiral fractions that
// follow all the blocks of a phase.
//
// The special reflections of phase k in pattern q take the profile slots of k
// and q from 98 + 3s on, s being the number of special reflections of the
// phases before k in q: reflection i takes 97 + 3(s + i) - 2, -1 and 0 (D-HG^2,
// D-HL, Shift). Their h, k, l and nvk live in hkl_sp, which grows (keeping
// what it holds) whenever a phase, pattern or file needs more room than it
// has. A file whose special reflections would pass slot 350, or share slots
// with the phase's further parameters, is refused: one of the two would be
// lost on the next save.
//
// A magnetic phase (|Jbt| 1) with a vector not equivalent to its opposite
// carries one chiral fraction per pattern in slot 39, which a shift line
// (Sol 1) and the x-Lambda/2 line of integrated intensities also hold: a
// chiral fraction that differs from the value its block gave slot 39 is
// refused for the same reason.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/fortran_format.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "reflections/propagation_vectors.h"
#include "text/string_utilities.h"

namespace {

void put(std::string_view s) { pcr_put(s); }

int npatt() { return std::clamp(job.NPATT, 0, max_patterns); }
int nph() { return std::clamp(job.Nph, 0, max_phases); }

// The special reflections of the phases before k in pattern q.
int reflections_before(int k, int q) {
  int s = 0;
  for (int j = 1; j < k && j <= max_phases; ++j) s += job.phase(j).pat(q).Nsp_Ref;
  return s;
}

// The slot of D-HG^2 of reflection i of phase k in pattern q; D-HL and Shift
// follow it.
int first_slot(int s, int i) { return 97 + 3 * (s + i) - 2; }

// h, k, l, nvk of a special reflection, 0 where hkl_sp has no room for it.
int hkl_sp_at(int c, int i, int k, int q) {
  const work_array<int>& h = job.hkl_sp;
  if (!h.allocated() || h.rank != 4 || i > h.ext[1] || k > h.ext[2] || q > h.ext[3]) return 0;
  return h(c, i, k, q);
}

// The vector count the phase line holds: half the count of a phase whose
// vectors were given with a negative Nvk (their opposites follow them).
int vectors_written(const pcr_phase& ph) {
  const int nvk = ph.Nvk_sign == "Y" ? -(ph.Nvk / 2) : ph.Nvk;
  return std::min(std::abs(nvk), max_prop_vectors);
}

// The reader's test: a vector among the first n not equivalent to its
// opposite in the lattice of the phase's group.
bool has_chiral_vector(const pcr_phase& ph, int n) {
  for (int i = 1; i <= n && i <= max_prop_vectors; ++i)
    if (!k_equiv_minus_k(ph.kvec(i), ph.spg.lattice_letter.view())) return true;
  return false;
}

// Whether the profile block of phase k in pattern p holds a value in slot 39
// (Shift2 with Sol 1; the last of the x-Lambda/2 line of integrated
// intensities), which the chiral fraction of the pattern shares.
bool block_holds_slot_39(int k, int p) {
  const pcr_phase& ph = job.phase(k);
  const pcr_phase_pattern& pp = ph.pat(p);
  if (pp.contrib == 0) return false;
  return ph.Sol == 1 || std::abs(pp.Irf) == 4 || job.Cry != 0;  // as integrated_case
}

}  // namespace

bool grow_hkl_sp(int reflections, int phases, int patterns) {
  work_array<int>& h = job.hkl_sp;
  const bool held = h.allocated() && h.rank == 4;
  std::int64_t r = std::max(reflections, 0), p = std::clamp(phases, 1, max_phases),
               q = std::clamp(patterns, 1, max_patterns);
  if (held && r <= h.ext[1] && p <= h.ext[2] && q <= h.ext[3]) return true;
  if (held) {
    r = std::max(r, h.ext[1]);
    p = std::max(p, h.ext[2]);
    q = std::max(q, h.ext[3]);
  } else {
    r = std::max<std::int64_t>(r, 80);
  }
  work_array<int> g;
  if (!g.allocate({4, r, p, q})) return false;
  std::int64_t counted_before = 0;
  if (held) {
    for (std::int64_t l = 1; l <= h.ext[3]; ++l)
      for (std::int64_t k = 1; k <= h.ext[2]; ++k)
        std::memcpy(static_cast<void*>(&g(1, 1, k, l)), static_cast<const void*>(&h(1, 1, k, l)),
                    static_cast<std::size_t>(4 * h.ext[1]) * sizeof(int));
    counted_before = 16 * h.ext[1] * h.ext[2] * h.ext[3];
  }
  bytes_allocated += 16 * r * p * q - counted_before;
  h = static_cast<work_array<int>&&>(g);
  return true;
}

void read_special_refl(int k, int pattern) {
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(pattern);
  const int n = pp.Nsp_Ref;
  if (n == 0) return;
  const std::string where = pcr_fl(ffmt("(A,I3,A,I2)", " Special reflections of Phase:", k, " in Pattern#", pattern));
  if (n < 0) {
    pcr_fail({pcr_fl(ffmt("(A,I6,A)", where, n, " (Nsp_Ref): a count cannot be negative")), pcr_at_line()});
    return;
  }
  const int s = reflections_before(k, pattern);
  const int first = first_slot(s, 1), last = first_slot(s, n) + 2;
  if (last > profile_slots) {
    pcr_fail({pcr_fl(ffmt("(A,A,I4,A,I6,A,I4)", where, " take profile slots", first, " to", last,
                          ": the slots end at", profile_slots)),
              pcr_at_line()});
    return;
  }
  if (ph.Furth > 3 * s) {
    pcr_fail({pcr_fl(ffmt("(A,A,I4,A,I4,A,I4,A)", where, " take profile slots", first, " to", last, ", slots  98 to",
                          97 + ph.Furth, " hold the further parameters")),
              pcr_at_line()});
    return;
  }
  if (!grow_hkl_sp(n, std::max(k, nph()), std::max(pattern, npatt()))) {
    pcr_fail({where + ": no memory for their table", pcr_at_line()});
    return;
  }
  pcr_fields f;
  for (int i = 1; i <= n; ++i) {
    if (!read_fields_line("iiiiffffff", "h k l nvk D-HG^2 Cod_D-HG^2 D-HL Cod_D-HL Shift Cod_Shift", f)) return;
    for (int c = 1; c <= 4; ++c) job.hkl_sp(c, i, k, pattern) = f.i(static_cast<std::size_t>(c - 1));
    const int slot = first_slot(s, i);
    for (int j = 0; j < 3; ++j) {
      pp.profile_value(slot + j) = f.f(static_cast<std::size_t>(4 + 2 * j));
      pp.profile_code(slot + j) = f.f(static_cast<std::size_t>(5 + 2 * j));
    }
  }
}

void write_special_refl(int k, int pattern) {
  pcr_phase_pattern& pp = job.phase(k).pat(pattern);
  const int n = pp.Nsp_Ref;
  if (n == 0) return;
  put("! Special reflections: ");
  put("!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    Cod_Shift");
  const char* layout = job.pattern(pattern).Uni == 1 ? "(3i4,i5,2f12.3,2(f12.5,f12.3))"
                                                     : "(3i4,i5,g13.5,f12.3,2(f12.5,f12.3))";
  const int s = reflections_before(k, pattern);
  for (int i = 1; i <= n && first_slot(s, i) >= 98 && first_slot(s, i) + 2 <= profile_slots; ++i) {
    const int slot = first_slot(s, i);
    put(pcr_fl(ffmt(layout, hkl_sp_at(1, i, k, pattern), hkl_sp_at(2, i, k, pattern), hkl_sp_at(3, i, k, pattern),
                    hkl_sp_at(4, i, k, pattern), pp.profile_value(slot), pp.profile_code(slot),
                    pp.profile_value(slot + 1), pp.profile_code(slot + 1), pp.profile_value(slot + 2),
                    pp.profile_code(slot + 2))));
  }
}

void read_phase_vectors(int k) {
  pcr_phase& ph = job.phase(k);
  const int n = std::min(ph.Nvk, max_prop_vectors);  // the header refuses more
  if (n <= 0) return;
  pcr_fields f;
  for (int i = 1; i <= n; ++i) {
    const std::string what = "kx ky kz of Propagation Vector " + std::to_string(i);
    if (!read_fields_line("fff", what, f)) return;
    for (int c = 1; c <= 3; ++c) ph.kvec(i)(c) = f.f(static_cast<std::size_t>(c - 1));
    if (!read_fields_line("fff", "codes of " + what, f)) return;
    for (int c = 1; c <= 3; ++c) ph.kvec_code(i)(c) = f.f(static_cast<std::size_t>(c - 1));
  }
  if (std::abs(ph.Jbt) != 1) return;
  // The chiral fractions, when a vector is not equivalent to its opposite and
  // the next line says so; any other line is given back.
  ph.chiral_flag = has_chiral_vector(ph, n) ? 1 : 0;
  if (ph.chiral_flag == 1) {
    std::string line;
    if (!read_raw_line(line, 256)) {
      ph.chiral_flag = 0;
    } else if (line.find("Chiral") == std::string::npos) {
      ph.chiral_flag = 0;
      step_back();
    } else {
      pass_line_count();
      for (int p = 1; p <= npatt(); ++p) {
        if (!read_fields_line("ff", "Chiral fraction and its code", f)) return;
        pcr_phase_pattern& pp = ph.pat(p);
        if (block_holds_slot_39(k, p) && (pp.profile_value(39) != f.f(0) || pp.profile_code(39) != f.f(1))) {
          pcr_fail({pcr_fl(ffmt("(A,I3,A,I2,A)", " The chiral fraction of Phase:", k, " in Pattern#", p,
                                " differs from slot 39 of its profile block, which it shares")),
                    ph.Sol == 1 ? " (Shift2 of the shift line)" : " (the last value of the x-Lambda/2 line)",
                    pcr_at_line()});
          return;
        }
        pp.profile_value(39) = f.f(0);
        pp.profile_code(39) = f.f(1);
      }
    }
    pass_line_count();
  }
  // A magnetic phase takes Irf -1 where it had 0.
  for (int p = 1; p <= npatt(); ++p)
    if (ph.pat(p).Irf == 0) ph.pat(p).Irf = -1;
}

void write_phase_vectors(int k) {
  pcr_phase& ph = job.phase(k);
  if (ph.Nvk == 0) return;
  const int n = vectors_written(ph);
  put("! Propagation vectors: ");
  for (int i = 1; i <= n; ++i) {
    const vec3f& v = ph.kvec(i);
    const vec3f& c = ph.kvec_code(i);
    put(pcr_fl(ffmt("(3F12.7,10X,A,I2)", v(1), v(2), v(3), "Propagation Vector ", i)));
    put(pcr_fl(ffmt("(3F12.6)", c(1), c(2), c(3))));
  }
  // The chiral fractions only where the reader looks for them.
  if (ph.chiral_flag == 0 || n == 0 || std::abs(ph.Jbt) != 1 || !has_chiral_vector(ph, n)) return;
  for (int p = 1; p <= npatt(); ++p) {
    put("! Chiral fraction + code");
    put(pcr_fl(ffmt("(2F14.5)", ph.pat(p).profile_value(39), ph.pat(p).profile_code(39))));
  }
}
