/*
 * Splits the code words of the job's refinable values into parameter numbers and multipliers,
 * renumbers the parameters and joins the words again. mod_codes first checks the words, then
 * decodes them in place and, when Aut is set, closes gaps in the numbering. From then until
 * restore_codes the code slots hold bare multipliers and the parameter slots hold the numbers;
 * job.codes_decoded tells which state applies. The visitors pass each value as a value_slot of
 * pointers into the global job, so one lambda serves atoms, vectors, domains and patterns alike.
 */
#include "job/quorvel_codes.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/fortran_format.h"
#include "job/quorvel_params.h"
#include "text/string_utilities.h"

namespace {

// One refinable value: value, code slot and parameter number (an integer, or
// a real holding a whole number for the magnetic-domain values).
struct value_slot {
  float* value;
  float* code;
  int* ip;
  float* fp;
  // Exactly one of ip and fp is set, chosen by the slot overload that matches the type of the
  // parameter slot.
  int param() const { return ip ? *ip : static_cast<int>(*fp); }
  void set_param(int p) const {
    if (ip)
      *ip = p;
    else
      *fp = static_cast<float>(p);
  }
};

value_slot slot(float& v, float& c, int& p) { return {&v, &c, &p, nullptr}; }
value_slot slot(float& v, float& c, float& p) { return {&v, &c, nullptr, &p}; }

bool profile_matching(int jbt) { return jbt == 2 || jbt == -2 || jbt == 3 || jbt == -3; }

// Counts are cut to the table sizes, so the loops stay inside the fixed arrays even when the job
// states more.
int clamp_count(int n, int hi) { return n < 0 ? 0 : n > hi ? hi : n; }
int npatt() { return clamp_count(job.NPATT, max_patterns); }
int nph() { return clamp_count(job.Nph, max_phases); }

// First atom (0-based offset) of phase i.
int atom_offset(int i) {
  // Atoms of all phases lie one after another in a single table. With 3 and 2 atoms in the first
  // two phases, phase 3 has offset 5 and starts at atom 6.
  int off = 0;
  for (int j = 1; j < i; ++j) off += job.phase(j).Nat < 0 ? 0 : job.phase(j).Nat;
  return off;
}
// Number of atoms of phase i inside the table.
int atoms_of(int i, int offset) {
  const int nat = job.phase(i).Nat < 0 ? 0 : job.phase(i).Nat;
  return offset >= max_atoms ? 0 : (offset + nat > max_atoms ? max_atoms - offset : nat);
}

magnetic_domain_set* domains_of(int i) {
  const int s = job.phase(i).domain_set;
  // A phase without a usable domain set gives null, which callers take as nothing to visit.
  if (s < 1 || s > 3) return nullptr;
  magnetic_domain_set& d = job.domain_sets(s);
  return d.count >= 1 ? &d : nullptr;
}

int ndomains(const magnetic_domain_set& d) { return clamp_count(d.count, max_domains); }

template <class F>
void each_vector(int i, F f) {
  pcr_phase& ph = job.phase(i);
  for (int v = 1; v <= clamp_count(ph.Nvk, max_prop_vectors); ++v)
    for (int c = 1; c <= 3; ++c) f(slot(ph.kvec(v)(c), ph.kvec_code(v)(c), ph.kvec_param(v)(c)));
}

template <class F>
void each_domain_value(int i, F f) {
  magnetic_domain_set* d = domains_of(i);
  if (!d) return;
  for (int m = 1; m <= ndomains(*d); ++m)
    for (int k = 1; k <= 2; ++k) f(slot(d->population(m)(k), d->pop_code(m)(k), d->pop_param(m)(k)));
}

template <class F>
void each_atom_value(int i, F f) {
  const int off = atom_offset(i);
  for (int a = off + 1; a <= off + atoms_of(i, off); ++a) {
    pcr_atom& at = job.atom(a);
    for (int k = 1; k <= atom_slots; ++k) f(slot(at.value(k), at.code(k), at.param(k)));
  }
}

template <class F>
void each_phase_pattern_value(int i, int p, F f) {
  pcr_phase_pattern& s = job.phase(i).pat(p);
  for (int k = 1; k <= profile_slots; ++k) f(slot(s.profile_value(k), s.profile_code(k), s.profile_param(k)));
}

template <class F>
void each_pattern_value(int p, F f) {
  pcr_pattern& r = job.pattern(p);
  for (int k = 1; k <= pattern_slots; ++k) f(slot(r.value(k), r.code(k), r.param(k)));
}

// The numbering order: patterns first, then per phase its phase-pattern
// values, vectors, domain values and atoms (not those of profile matching).
template <class F>
void each_numbered_value(F f) {
  for (int p = 1; p <= npatt(); ++p) each_pattern_value(p, f);
  for (int i = 1; i <= nph(); ++i) {
    for (int p = 1; p <= npatt(); ++p) each_phase_pattern_value(i, p, f);
    each_vector(i, f);
    each_domain_value(i, f);
    if (!profile_matching(job.phase(i).Jbt)) each_atom_value(i, f);
  }
}

// The parameter number of a code word: |c| * 0.1 (the single-precision
// constant) truncated, in double precision so that multiples of 10 decode to
// their own number.
std::int64_t code_param(float c) {
  // The single-precision 0.1 is slightly above one tenth, so 20 gives a little over 2 and
  // truncates to 2, not 1. The cap in the next line keeps the result within the range of int for
  // the casts made by callers.
  const double x = std::fabs(static_cast<double>(c)) * static_cast<double>(0.1f);
  return x >= 2.0e9 ? std::int64_t{2000000000} : static_cast<std::int64_t>(x);
}

bool valx_has(std::int64_t p) { return job.w.VALX.allocated() && p >= 0 && p < job.w.VALX.size(); }

// Decodes one value: the code slot gets the multiplier, the parameter slot the
// number; VALX of the number takes the value when it is still empty.
void decode(const value_slot& s, int& hi) {
  // The word -21.5 gives number 2 and multiplier -(21.5 - 20) = -1.5; a word of 5 gives number 0
  // and multiplier 5.
  const float c = *s.code;
  const double x = std::fabs(static_cast<double>(c));
  const int p = static_cast<int>(code_param(c));
  if (p > hi) hi = p;
  const float m = static_cast<float>((c >= 0 ? 1.0 : -1.0) * (x - 10.0 * p));
  s.set_param(p);
  *s.code = m;
  // The first carrier with a positive multiplier supplies the parameter's starting value. One
  // whose own value is near 0 leaves the entry empty, so a later carrier can still fill it.
  if (valx_has(p) && std::fabs(job.w.VALX(p)) <= 1.0e-6f && m > 0) job.w.VALX(p) = *s.value;
}

bool contributes_to_refined(int i) {
  // One refined pattern to which the phase contributes is enough; otherwise treat_codes fixes the
  // phase's atoms and vectors.
  for (int p = 1; p <= npatt(); ++p)
    if (job.phase(i).pat(p).contrib == 1 && job.pattern(p).refine_flag == 1) return true;
  return false;
}

// The first code word the decoding pass would meet with a number above limit,
// taking the codes that the pass sets to 0 as 0. True when there is one.
bool failing_code(int limit, float& bad) {
  // A dry run without writes: it lets treat_codes refuse a job before any word is changed. Its
  // skips must match the zeroing in treat_codes, or a code that is about to be dropped would be
  // reported.
  bool found = false;
  auto check = [&](const value_slot& s) {
    if (!found && code_param(*s.code) > limit) {
      found = true;
      bad = *s.code;
    }
  };
  for (int i = 1; i <= nph() && !found; ++i) {
    const bool excluded = !contributes_to_refined(i);
    if (!excluded && !profile_matching(job.phase(i).Jbt)) each_atom_value(i, check);
    if (!excluded) each_vector(i, check);
    if (magnetic_domain_set* d = domains_of(i)) {
      const int n = ndomains(*d);
      for (int m = 1; m <= n; ++m) {
        // Without chiral the last population and all second components are fixed; with it only the
        // second component of the last domain is.
        const bool pop_zeroed = d->chiral == 0 && m == n;
        if (!pop_zeroed) check(slot(d->population(m)(1), d->pop_code(m)(1), d->pop_param(m)(1)));
        if (d->chiral != 0 && m != n) check(slot(d->population(m)(2), d->pop_code(m)(2), d->pop_param(m)(2)));
      }
    }
  }
  for (int p = 1; p <= npatt() && !found; ++p) {
    if (job.pattern(p).refine_flag == 0) continue;
    for (int i = 1; i <= nph(); ++i) each_phase_pattern_value(i, p, check);
    each_pattern_value(p, check);
  }
  return found;
}

void report_code_error(float bad, int limit) {
  std::string l1 = ffmt("(A,F12.2)", "                        Error in a code: ", bad);
  std::string l2 = ffmt("(A,I4)", "    The maximum number of parameters is: ", limit);
  // ffmt ends its text with a line end, which the message lines must not carry.
  l1.pop_back();
  l2.pop_back();
  findfmt_error = 100;
  findfmt_message = findfmt_message_type{};
  findfmt_message.line_count = 2;
  findfmt_message.lines[0] = l1;
  findfmt_message.lines[1] = l2;
}

constexpr double deg = 0.0174533;  // degrees to radians, as the helical rules take it

double cotd(double a) { return std::cos(a * deg) / std::sin(a * deg); }

// The helical rules of one atom of phase i.
void helical_rules(pcr_atom& at, int jbt, double ca, double cb, double cg) {
  if (jbt == 1 && at.param(8) != 0) {
    const double rx = at.value(6), ry = at.value(7), rz = at.value(8), ix = at.value(9), iy = at.value(10);
    // The factor of the third imaginary component in the scalar product of the real and imaginary
    // vectors. Solving for a product of 0 gives slot 11: with right angles, (1, 0, 1) and (2, 0,
    // z) need z = -2.
    const double den = rz + cb * rx + ca * ry;
    if (den == 0.0) return;  // no perpendicular imaginary part: left as it is
    at.value(11) = static_cast<float>(-(rx * ix + ry * iy + cg * (rx * iy + ry * ix) + rz * (cb * ix + ca * iy)) / den);
    // The value now follows from the others, so it must not be refined. If no other value carried
    // its number, that number becomes a gap.
    at.code(11) = 0;
    at.param(11) = 0;
  } else if (jbt == -1 && at.param(7) != 0) {
    const double rphi = at.value(7), rtheta = at.value(8), itheta = at.value(11);
    // Directions whose polar angles differ by more than 90 degrees cannot be perpendicular. For 20
    // and 120 the imaginary one is set to 110, at the same azimuth as the real one.
    if (std::fabs(rtheta - itheta) > 90.0) {
      at.value(11) = static_cast<float>(rtheta + 90.0);
      at.value(10) = static_cast<float>(rphi);
    } else {
      const double s1 = std::sin(rtheta * deg), s2 = std::sin(itheta * deg);
      if (s1 == 0.0 || s2 == 0.0) return;  // a cotangent without value: left as it is
      double arg = -cotd(rtheta) * cotd(itheta);
      // acos has no value outside -1 to 1; angles of 30 and 30 give about -3, which is taken as
      // -1. A real polar angle of 90 gives about 0, so the azimuths end up 90 degrees apart.
      arg = arg < -1.0 ? -1.0 : arg > 1.0 ? 1.0 : arg;
      at.value(10) = static_cast<float>(rphi + std::acos(arg) * 57.2958);
    }
    at.code(10) = 0;
    at.param(10) = 0;
  }
}

}  // namespace

float code_word(int p, float m) {
  // Number 2 with multiplier -1.5 gives -(1.5 + 20) = -21.5. The multiplier must stay below 10 in
  // absolute value: 12 with number 2 gives 32, which splits into 3 and 2.
  const float s = m >= 0 ? 1.0f : -1.0f;
  return s * (std::fabs(m) + 10.0f * static_cast<float>(p));
}

void split_code(float c, int& p, float& m) {
  // Same arithmetic as decode, but without touching VALX or any slot of the job.
  const double x = std::fabs(static_cast<double>(c));
  p = static_cast<int>(code_param(c));
  m = static_cast<float>((c >= 0 ? 1.0 : -1.0) * (x - 10.0 * p));
}

void treat_atomcodes(int phase, int nat, int offset, int& max, int excluded) {
  pcr_phase& ph = job.phase(phase);
  // These atoms keep their whole code words; restore_codes skips them by the same test.
  if (profile_matching(ph.Jbt)) return;
  double ca = 0, cb = 0, cg = 0;
  if (ph.Hel == 1) {
    ca = std::cos(ph.pat(1).pattern_cell(4) * deg);
    cb = std::cos(ph.pat(1).pattern_cell(5) * deg);
    cg = std::cos(ph.pat(1).pattern_cell(6) * deg);
  }
  // kind only rises while the atoms are visited, so the highest demand of any atom decides; Jbt 4
  // or -4 overrides it at the end.
  int kind = 0;
  const int last = offset + nat > max_atoms ? max_atoms : offset + nat;
  for (int a = offset + 1; a <= last; ++a) {
    pcr_atom& at = job.atom(a);
    if (at.N_t == 2 || at.N_t == 3) kind = std::max(kind, 1);
    if (at.N_t == 4 || at.N_t == 5) kind = std::max(kind, 3);
    for (int k = 1; k <= atom_slots; ++k) {
      // Zeroing before decoding makes number and multiplier both 0 and keeps the dropped number
      // out of max.
      if (excluded) at.code(k) = 0;
      decode(slot(at.value(k), at.code(k), at.param(k)), max);
      if (k >= 9 && k <= 11 && std::fabs(at.value(k)) >= 1.0e-9f) kind = std::max(kind, 2);
    }
    // Must follow the decoding of the whole atom, because the rules test parameter numbers and
    // clear slots that decode would fill again.
    if (ph.Hel == 1) helical_rules(at, ph.Jbt, ca, cb, cg);
  }
  if (ph.Jbt == 4 || ph.Jbt == -4) kind = 1;
  ph.atom_line_kind = kind;
}

bool treat_codes(int& max) {
  max = 0;
  float bad = 0;
  // On failure no code word has been changed yet, so the caller has nothing to undo.
  if (failing_code(job.dims.max_params, bad)) {
    report_code_error(bad, job.dims.max_params);
    return false;
  }
  for (int i = 1; i <= nph(); ++i) job.phase(i).excluded = contributes_to_refined(i) ? 0 : 1;
  for (int i = 1; i <= nph(); ++i) {
    pcr_phase& ph = job.phase(i);
    const int off = atom_offset(i);
    treat_atomcodes(i, atoms_of(i, off), off, max, ph.excluded);
    each_vector(i, [&](const value_slot& s) {
      if (ph.excluded) *s.code = 0;
      decode(s, max);
    });
    if (magnetic_domain_set* d = domains_of(i)) {
      const int n = ndomains(*d);
      if (d->chiral == 0) {
        for (int m = 1; m <= n; ++m) {
          // decode is not called for the second components here, so their numbers are cleared by
          // hand.
          d->pop_code(m)(2) = 0;
          d->pop_param(m)(2) = 0;
        }
        d->pop_code(n)(1) = 0;
        for (int m = 1; m <= n; ++m) decode(slot(d->population(m)(1), d->pop_code(m)(1), d->pop_param(m)(1)), max);
      } else {
        d->pop_code(n)(2) = 0;
        for (int m = 1; m <= n; ++m)
          for (int k = 1; k <= 2; ++k) decode(slot(d->population(m)(k), d->pop_code(m)(k), d->pop_param(m)(k)), max);
      }
    }
  }
  for (int p = 1; p <= npatt(); ++p) {
    const bool left_out = job.pattern(p).refine_flag == 0;
    auto step = [&](const value_slot& s) {
      if (left_out) *s.code = 0;
      decode(s, max);
    };
    for (int i = 1; i <= nph(); ++i) each_phase_pattern_value(i, p, step);
    each_pattern_value(p, step);
  }
  return true;
}

void modify_codes(int n) {
  if (n < 0) n = 0;
  // 1. Gaps: the numbers 1..n that no value carries, from a histogram.
  std::vector<int> uses(static_cast<std::size_t>(n) + 1, 0);
  // Example for the steps below: numbers 1, 2 and 5 are in use and n = 5, so the gaps are 3 and 4.
  // One fresh value takes 3, the count is 4, and the carriers of 5 move to 4.
  each_numbered_value([&](const value_slot& s) {
    const int p = s.param();
    if (p >= 1 && p <= n) ++uses[static_cast<std::size_t>(p)];
  });
  std::vector<int> gaps;
  int used = 0;
  for (int p = 1; p <= n; ++p) {
    if (uses[static_cast<std::size_t>(p)] == 0)
      gaps.push_back(p);
    else
      ++used;
  }
  std::size_t next_gap = 0;
  // 2. Fresh refined values take the lowest gap, else the next number up.
  int highest = n, numbered = 0;
  auto set_valx = [](int p, float v) {
    if (valx_has(p)) job.w.VALX(p) = v;
  };
  each_numbered_value([&](const value_slot& s) {
    if (s.param() != 0) return;
    float m = *s.code;
    if (std::fabs(m) <= 0.001f) return;
    // Above 1.001 the size is reduced by 1 and the sign kept: 1.5 becomes 0.5 and -2 becomes -1,
    // while 1 stays as it is.
    if (std::fabs(m) > 1.001f) m = (m >= 0 ? 1.0f : -1.0f) * (std::fabs(m) - 1.0f);
    *s.code = m;
    int p;
    if (next_gap < gaps.size())
      p = gaps[next_gap++];
    else
      p = ++highest;
    s.set_param(p);
    set_valx(p, *s.value);
    ++numbered;
  });
  // 3. Closing: the numbers above the count move down into the gaps left.
  if (next_gap >= gaps.size()) {
    job.n_refined = highest;
    return;
  }
  const int count = used + numbered;
  job.n_refined = count;
  // The values carrying each number above the count, in visiting order.
  std::vector<int> first(static_cast<std::size_t>(n) + 2, 0);
  std::vector<value_slot> carriers;
  each_numbered_value([&](const value_slot& s) {
    const int p = s.param();
    if (p > count && p <= n) ++first[static_cast<std::size_t>(p) + 1];
  });
  // Running sums turn the counts into ranges: the carriers of number p lie from first[p] up to,
  // but not including, first[p + 1].
  for (int p = 1; p <= n; ++p) first[static_cast<std::size_t>(p) + 1] += first[static_cast<std::size_t>(p)];
  carriers.resize(static_cast<std::size_t>(first[static_cast<std::size_t>(n) + 1]), value_slot{});
  std::vector<int> fill(first.begin(), first.end());
  each_numbered_value([&](const value_slot& s) {
    const int p = s.param();
    if (p > count && p <= n) carriers[static_cast<std::size_t>(fill[static_cast<std::size_t>(p)]++)] = s;
  });
  // Going down from n, each number still in use takes the lowest gap left; numbers that were gaps
  // themselves are passed over. All carriers of a number move together, so values tied to one
  // parameter stay tied.
  for (int q = n; q > count && next_gap < gaps.size(); --q) {
    const int b = first[static_cast<std::size_t>(q)], e = first[static_cast<std::size_t>(q) + 1];
    if (b == e) continue;
    const int g = gaps[next_gap++];
    for (int j = b; j < e; ++j) {
      const value_slot& s = carriers[static_cast<std::size_t>(j)];
      s.set_param(g);
      // Of several carriers with a positive multiplier, the last one visited sets VALX.
      if (*s.code > 0) set_valx(g, *s.value);
    }
  }
}

void mod_codes() {
  findfmt_error = 0;
  findfmt_message = findfmt_message_type{};
  int refined = 0;
  for (int p = 1; p <= npatt(); ++p) refined += job.pattern(p).refine_flag == 1 ? 1 : 0;
  const bool raised = refined < job.NPATT && job.Aut == 0;
  // Codes of a pattern left out are set to 0, which can leave holes in the numbering. Aut is
  // raised for this call so that modify_codes closes them, and both exits put it back.
  if (raised) job.Aut = 1;
  int n = 0;
  if (!treat_codes(n)) {
    if (raised) job.Aut = 0;
    return;
  }
  // Set only after a successful decoding; after a failure restore_codes must leave the untouched
  // words alone.
  job.codes_decoded = 1;
  if (job.Aut != 0) {
    modify_codes(n);
    highest_param = job.n_refined;
  } else {
    highest_param = n;
  }
  if (raised) job.Aut = 0;
}

void restore_codes() {
  // Rebuilding twice would add the number again: 21 with number 2 would turn into 41.
  if (job.codes_decoded == 0) return;
  auto rebuild = [](const value_slot& s) {
    const int p = s.param();
    float c = code_word(p, *s.code);
    // A multiplier without a number is dropped unless Aut asks for automatic numbering. The test
    // sees the job's own Aut, since mod_codes has already put it back.
    if (p == 0 && job.Aut == 0) c = 0;
    *s.code = c;
  };
  for (int i = 1; i <= nph(); ++i) {
    if (!profile_matching(job.phase(i).Jbt)) each_atom_value(i, rebuild);
    for (int p = 1; p <= npatt(); ++p) each_phase_pattern_value(i, p, rebuild);
    each_vector(i, rebuild);
    each_domain_value(i, rebuild);
  }
  for (int p = 1; p <= npatt(); ++p) each_pattern_value(p, rebuild);
  job.codes_decoded = 0;
}

void get_code_max(int& max) {
  max = 0;
  auto see = [&](const value_slot& s) {
    // Reads the number out of whole code words, so it is meaningful only while the codes are not
    // decoded.
    const std::int64_t p = code_param(*s.code);
    if (p > max) max = static_cast<int>(p);
  };
  for (int i = 1; i <= nph(); ++i) {
    each_atom_value(i, see);
    each_vector(i, see);
    each_domain_value(i, see);
  }
  for (int p = 1; p <= npatt(); ++p) {
    for (int i = 1; i <= nph(); ++i) each_phase_pattern_value(i, p, see);
    each_pattern_value(p, see);
  }
}

void check_structure_codes() {
  for (int i = 1; i <= nph(); ++i) {
    bool any = false;
    // Looks at parameter numbers, so the codes must have been decoded before.
    each_atom_value(i, [&](const value_slot& s) { any = any || s.param() != 0; });
    pcr_phase& ph = job.phase(i);
    // Furth counts further profile slots of pattern 1 from 98 on: Furth = 2 covers 98 and 99, and
    // 0 covers none.
    for (int k = 98; k <= 97 + ph.Furth && k <= profile_slots; ++k) any = any || ph.pat(1).profile_param(k) != 0;
    // The flag is only ever raised here; a phase with a refined value keeps what it had.
    if (!any) ph.fixed_structure = 1;
  }
}
