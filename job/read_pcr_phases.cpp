// read_pcr_mod: the sections of a phase in file order, the soft constraints
// that end each phase, and the closing sections of the job (limits of refined
// parameters, the simulated-annealing and single-crystal blocks, linear
// restraints, pattern ranges and the Iscale lines).
//
// Where a value fills its field on a line that has no blank before that field
// (the angle constraints' translations, a restraint's parameter numbers above
// 99, a moment of -100 or below ...), the writer puts one blank before it:
// the line then still reads back through its template. Every other line is
// written in its columns as they stand.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

// ---- Writing ----

std::string field(std::string_view layout, float v) { return pcr_fl(ffmt(layout, v)); }
std::string field(std::string_view layout, int v) { return pcr_fl(ffmt(layout, v)); }

// A line built field by field: a field that does not begin with a blank, put
// right behind a character that is not one, gets a blank before it.
struct line_builder {
  std::string s;
  line_builder& add(const std::string& f) {
    if (!s.empty() && !f.empty() && f[0] != ' ' && s.back() != ' ') s += ' ';
    s += f;
    return *this;
  }
  line_builder& text(std::string_view t) {
    s += t;
    return *this;
  }
};

int clamp_count(int n, int high) { return n < 0 ? 0 : n > high ? high : n; }

// The atom table's record of the first atom of phase k, less one.
int atom_offset(int k) {
  int before = 0;
  for (int n = 1; n < k; ++n) before += std::max(0, job.phase(n).Nat);
  return before;
}

bool magnetic_phase(const pcr_phase& ph) {
  const int jbt = std::abs(ph.Jbt);
  return jbt == 1 || jbt == 5;
}

// ---- Reading ----

void fail_at_line(const std::string& what) { pcr_fail({pcr_fl(what), pcr_at_line()}); }

// The line after the last one a table holds: read (so that the message names
// it) and refused.
void refuse_line_beyond(std::string_view templ, std::string_view expected, const std::string& what) {
  pcr_fields f;
  if (!read_fields_line(templ, expected, f)) return;
  fail_at_line(what);
}

// The atoms of a phase by label (all four characters), each with its record
// numbers in the atom table in phase order.
using label_table = std::unordered_map<std::string_view, std::vector<int>>;

label_table atoms_by_label(int k, int offset) {
  label_table t;
  const pcr_phase& ph = job.phase(k);
  for (int a = 1; a <= ph.Nat && offset + a <= max_atoms; ++a) t[job.atom(offset + a).Atom.view()].push_back(offset + a);
  return t;
}

// The atom numbers of a constraint's labels, as a pass over the phase's atoms
// in order gives them: each atom sets every label of the constraint that
// equals its own (so that a constraint between an atom and its own image
// resolves both of its numbers), until all of its labels have been met. A
// label met by no atom gives 0.
template <std::size_t L>
void resolve_labels(const label_table& t, const std::array<const text<4>*, L>& labels, const std::array<int*, L>& n) {
  const std::vector<int>* found[L];
  int complete = 0;  // the atom at which the last label is met first
  bool all = true;
  for (std::size_t j = 0; j < L; ++j) {
    const auto it = t.find(labels[j]->view());
    found[j] = it == t.end() ? nullptr : &it->second;
    if (found[j]) complete = std::max(complete, found[j]->front());
    else all = false;
  }
  for (std::size_t j = 0; j < L; ++j) {
    *n[j] = 0;
    if (!found[j]) continue;
    const std::vector<int>& at = *found[j];
    // the last atom of that label up to the one that completes the constraint
    *n[j] = all ? *(std::upper_bound(at.begin(), at.end(), complete) - 1) : at.back();
  }
}

}  // namespace

// ==== Soft constraints ====

void read_constraint(int k) {
  pcr_phase& ph = job.phase(k);
  pcr_fields f;
  const int offset = atom_offset(k);
  // Distances.
  if (ph.Dis > 0) {
    for (int i = 1; i <= ph.Dis; ++i) {
      if (i > max_soft_constraints) {
        refuse_line_beyond("44ifffff", "Atom1 Atom2 Symop Tx Ty Tz Dist Sigma",
                           ffmt("(A,I3,A,I6,A,I4)", " Too many soft distance constraints for Phase:", k, ": Dis =",
                                ph.Dis, ", at most", max_soft_constraints));
        return;
      }
      if (!read_fields_line("44ifffff", "Atom1 Atom2 Symop Tx Ty Tz Dist Sigma", f)) return;
      distance_constraint& c = ph.dist_constraints(i);
      c.atom1 = f.s(0);
      c.atom2 = f.s(1);
      c.symop = f.i(0);
      c.trans = vec3f{f.f(1), f.f(2), f.f(3)};
      c.dist = f.f(4);
      c.sigma = f.f(5);
      if (c.sigma < 1.0e-8f) c.sigma = 1.0e-5f;
    }
  }
  if (ph.Dis > 0) {
    const label_table t = atoms_by_label(k, offset);
    for (int i = 1; i <= ph.Dis; ++i) {
      distance_constraint& c = ph.dist_constraints(i);
      resolve_labels<2>(t, {&c.atom1, &c.atom2}, {&c.n1, &c.n2});
    }
  }
  // Angles.
  if (ph.Ang > 0) {
    for (int i = 1; i <= ph.Ang; ++i) {
      if (i > max_soft_constraints) {
        refuse_line_beyond("444iiffffffff", "Atom1 Atom2 Atom3 Symop1 Symop2 T1x T1y T1z T2x T2y T2z Angle Sigma",
                           ffmt("(A,I3,A,I6,A,I4)", " Too many soft angle constraints for Phase:", k, ": Ang =",
                                ph.Ang, ", at most", max_soft_constraints));
        return;
      }
      if (!read_fields_line("444iiffffffff", "Atom1 Atom2 Atom3 Symop1 Symop2 T1x T1y T1z T2x T2y T2z Angle Sigma",
                            f))
        return;
      angle_constraint& c = ph.angle_constraints(i);
      c.atom1 = f.s(0);
      c.atom2 = f.s(1);
      c.atom3 = f.s(2);
      c.symop1 = f.i(0);
      c.symop2 = f.i(1);
      c.trans1 = vec3f{f.f(2), f.f(3), f.f(4)};
      c.trans2 = vec3f{f.f(5), f.f(6), f.f(7)};
      c.angle = f.f(8);
      c.sigma = f.f(9);
      if (c.sigma < 1.0e-7f) c.sigma = 1.0e-4f;
    }
  }
  if (ph.Ang > 0) {
    const label_table t = atoms_by_label(k, offset);
    for (int i = 1; i <= ph.Ang; ++i) {
      angle_constraint& c = ph.angle_constraints(i);
      resolve_labels<3>(t, {&c.atom1, &c.atom2, &c.atom3}, {&c.n1, &c.n2, &c.n3});
    }
  }
  // Moments.
  if (ph.Mom > 0) {
    for (int i = 1; i <= ph.Mom; ++i) {
      if (i > max_soft_constraints) {
        refuse_line_beyond("2ff", "Atom Moment Sigma",
                           ffmt("(A,I3,A,I6,A,I4)", " Too many soft moment constraints for Phase:", k, ": Mom =",
                                ph.Mom, ", at most", max_soft_constraints));
        return;
      }
      if (!read_fields_line("2ff", "Atom Moment Sigma", f)) return;
      moment_constraint& c = ph.moment_constraints(i);
      c.atom = f.s(0);
      c.moment = f.f(0);
      c.sigma = f.f(1);
    }
  }
}

void write_constraint(int k) {
  const pcr_phase& ph = job.phase(k);
  if (ph.Dis != 0) {
    pcr_put("! Soft distance constraints:");
    for (int i = 1; i <= clamp_count(ph.Dis, max_soft_constraints); ++i) {
      const distance_constraint& c = ph.dist_constraints(i);
      line_builder l;
      l.text(c.atom1.view()).text(" ").text(c.atom2.view()).text(" ");
      l.add(field("(I3)", c.symop));
      for (int j = 1; j <= 3; ++j) l.text(" ").add(field("(F10.5)", c.trans(j)));
      l.text(" ").add(field("(F10.5)", c.dist)).text(" ").add(field("(F10.5)", c.sigma));
      pcr_put(l.s);
    }
  }
  // Angles belong to the phases whose control line carries Ang, moments to
  // the magnetic ones (Jbt +-1, +-5) whose control line carries Mom.
  if (ph.Ang != 0 && !magnetic_phase(ph)) {
    pcr_put("! Soft angle constraints:");
    for (int i = 1; i <= clamp_count(ph.Ang, max_soft_constraints); ++i) {
      const angle_constraint& c = ph.angle_constraints(i);
      line_builder l;
      for (const text<4>* a : {&c.atom1, &c.atom2, &c.atom3}) l.text(a->view()).text(" ");
      l.add(field("(I3)", c.symop1)).add(field("(I4)", c.symop2)).text(" ");
      for (int j = 1; j <= 3; ++j) l.add(field("(F7.4)", c.trans1(j)));
      l.text(" ");
      for (int j = 1; j <= 3; ++j) l.add(field("(F7.4)", c.trans2(j)));
      l.add(field("(F7.2)", c.angle)).add(field("(F5.2)", c.sigma));
      pcr_put(l.s);
    }
  }
  if (ph.Mom != 0 && magnetic_phase(ph)) {
    pcr_put("! Soft moment constraints:");
    for (int i = 1; i <= clamp_count(ph.Mom, max_soft_constraints); ++i) {
      const moment_constraint& c = ph.moment_constraints(i);
      line_builder l;
      l.text(c.atom.view()).add(field("(F8.3)", c.moment)).add(field("(F8.5)", c.sigma));
      pcr_put(l.s);
    }
  }
}

// ==== Closing sections ====

void read_closing_sections() {
  job_work_arrays& w = job.w;
  const int N = job.dims.max_params;
  const bool arrays = w.ILI.allocated() && w.VLIM1.allocated();
  const int held = arrays ? static_cast<int>(std::min<std::int64_t>(w.ILI.size(), w.VLIM1.size())) : 0;
  pcr_fields f;
  // 1. Limits of refined parameters.
  if (job.n_refined > 0)
    for (int p = 1; p <= std::min(job.n_refined, held); ++p) {
      w.NUMPAR(p) = 0;
      w.VLIM1(p) = 0;
      w.VLIM2(p) = 0;
    }
  int largest = 0;
  for (int k = 1; k <= job.Nre; ++k) {
    if (k > held) {
      refuse_line_beyond("ifffi8", "Parameter Low High Step BoundCond Name",
                         ffmt("(A,I6,A,I6,A)", " Too many limits lines: Nre =", job.Nre, ", the job holds", N,
                              " refined parameters"));
      return;
    }
    // Step, BoundCond and Name may be left out; the parameter and its limits not.
    if (!read_fields_line("ifffi8", "Parameter Low High Step BoundCond Name", f, 3)) return;
    const int p = f.i(0);
    if (p < 1 || p > held) {
      fail_at_line(ffmt("(A,I6,A,I6)", " Limits for parameter", p, ": the parameters are numbered 1 to", N));
      return;
    }
    w.ILI(k) = p;
    w.VLIM1(p) = f.f(1);
    w.VLIM2(p) = f.f(2);
    w.DVX(k) = f.f(3);
    w.JPOUT(k) = f.i(4);
    w.NAMPAR(p) = f.s(0);
    w.NUMPAR(p) = 1;
    w.VX(k) = 0.0f;
    if (w.DVX(k) < 0) {
      w.DVX(k) = -w.DVX(k);
      w.VX(k) = 1.0f;
    }
    largest = std::max(largest, p);
  }
  // 2. Cry 2.
  if (job.Cry == 2) {
    job.n_refined = largest;
    if (!read_fields_line("iiii", "Nconfg Nsolu Num_Ref Nscalef", f, 4)) return;
    job.NCyclM = f.i(0); job.Nsolu = f.i(1); job.Num_Ref = f.i(2); job.Nscalef = f.i(3);
  }
  // 3. Cry 3: simulated annealing.
  if (job.Cry == 3) {
    job.n_refined = largest;
    if (!read_fields_line("fffiiii", "T_ini Anneal Accept NumTemps NumThCyc InitConf Seed_Random", f)) return;
    job.T_ini = f.f(0); job.Anneal = f.f(1); job.Accept = f.f(2);
    job.NumTemps = f.i(3); job.NumThCyc = f.i(4); job.InitConf = f.i(5); job.Seed_Random = f.i(6);
    for (int j = 1; j <= 3; ++j) job.seed_copies(j) = job.Seed_Random;
    if (!read_fields_line("iiiii", "NCyclM Nsolu Num_Ref Nscalef NAlgor", f, 5)) return;
    job.NCyclM = f.i(0); job.Nsolu = f.i(1); job.Num_Ref = f.i(2); job.Nscalef = f.i(3); job.NAlgor = f.i(4);
    if (!read_fields_line("iiiii", "ISwap Var-Real/Imag", f, 2)) return;
    job.ISwap = f.i(0);
    job.Var_Real_Imag = f.i(1);
    if (job.Var_Real_Imag > job.switch_flags.size()) {
      fail_at_line(ffmt("(A,I6,A,I3)", " Var-Real/Imag =", job.Var_Real_Imag, ": at most",
                        job.switch_flags.size()));
      return;
    }
    // The coefficients are written two a line: as many lines are read.
    if (job.Var_Real_Imag != 0 && job.phase(1).Isy == -2)
      for (int j = 1; j <= job.Var_Real_Imag; j += 2) {
        if (!read_fields_line("ii", "switch coefficients (two a line)", f, j + 1 <= job.Var_Real_Imag ? 2 : 1)) return;
        job.switch_flags(j) = f.i(0);
        if (j + 1 <= job.Var_Real_Imag) job.switch_flags(j + 1) = f.i(1);
      }
  }
  // 4. Cry 4: single-crystal calculations.
  if (job.Cry == 4) {
    // The UB_mat flag may be left out (no matrix); the five values before it not.
    if (!read_fields_line("fiiffi", "Lambda itypd ipow Polarp Polarm UB_mat", f, 5)) return;
    pcr_phase_pattern& q = job.phase(1).pat(1);
    q.Lambda = f.f(0);
    job.itypd = f.i(1);
    q.ipow = f.i(2);
    job.Polarp = f.f(3);
    job.Polarm = f.f(4);
    // The mark follows the file, so that a matrix of an earlier job is not
    // written into this one; the matrix itself stays.
    job.ub_given = 0;
    if (f.i(5) != 0) {
      for (int r = 1; r <= 3; ++r) {
        if (!read_fields_line("fff", "UB(r,1) UB(r,2) UB(r,3)", f, 3)) return;
        for (int c = 1; c <= 3; ++c) job.UB(r, c) = f.f(static_cast<std::size_t>(c - 1));
      }
      job.ub_given = 1;
    }
  }
  // 5. Linear restraints. A line that does not read stops the reading with
  // its error: NLI stays as read, so that a save cannot drop the restraints.
  for (int n = 1; n <= job.NLI; ++n) {
    if (n > max_restraints) {
      refuse_line_beyond("8iff", "Identifier Count Value Sigma",
                         ffmt("(A,I6,A,I3)", " Too many linear restraints: NLI =", job.NLI, ", at most",
                              max_restraints));
      return;
    }
    if (!read_fields_line("8iff", "Identifier Count Value Sigma", f, 4)) return;
    linear_restraint& r = job.restraints(n);
    const int count = f.i(0);
    if (count < 0 || count > r.coef.size()) {
      fail_at_line(ffmt("(A,I3,A,I6,A,I3)", " Linear restraint", n, ": number of coefficients", count,
                        ", at most", r.coef.size()));
      return;
    }
    r.id = f.s(0);
    r.ncoef = count;
    r.value = f.f(1);
    r.sigma = f.f(2);
    r.calc = 0.0f;  // the refinement program's value, not read
    if (count == 0) continue;  // no pairs are written for it either
    if (!read_fields_line("fifififififififififi", "pairs of coefficient and parameter number", f,
                          std::min(2 * count, 20)))
      return;
    for (int j = 1; j <= count; ++j) {
      r.coef(j) = f.f(static_cast<std::size_t>(2 * j - 2));
      r.par(j) = f.i(static_cast<std::size_t>(2 * j - 1));
    }
  }
}

void read_pattern_ranges() {
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p) {
    pcr_pattern& r = job.pattern(p);
    if (std::abs(r.Ls2) != 4 && job.Rpa != 2) continue;
    // The first line that is neither a comment nor empty.
    std::string line;
    bool got = false;
    while (read_raw_line(line, 256)) {
      const std::string_view t = trim_both(line);
      if (t.empty() || t[0] == '!') continue;
      got = true;
      break;
    }
    if (got) {
      float a = r.TwoTh1, b = r.TwoTh2;
      int n = job.range_pattern;
      const ritem items[] = {ritem(a), ritem(b), ritem(n)};
      if (read_list(line, nullptr, items) != list_status::bad_value) {
        r.TwoTh1 = a;
        r.TwoTh2 = b;
        job.range_pattern = n;
      }
    }
    if (r.TwoTh1 <= 0 || r.TwoTh1 < r.Thmin) r.TwoTh1 = r.Thmin;
    if (r.TwoTh2 <= 0 || r.TwoTh2 > r.Thmax) r.TwoTh2 = r.Thmax;
  }
  if (job.NPATT == 1 && job.Cry == 0)
    for (int k = 1; k <= job.Nph && k <= max_phases; ++k)
      if (job.phase(k).pat(1).Irf == 4) {
        job.pattern(1).Ls2 = 0;
        break;
      }
  if (job.range_pattern == 0) job.range_pattern = 1;
}

void write_closing_sections(int iscale, int idif) {
  const job_work_arrays& w = job.w;
  // 1. Limits.
  if (job.Nre != 0) {
    const bool sa = std::abs(job.Cry) > 2;
    pcr_put(sa ? "! Limits for selected parameters (+ steps & BoundCond for SA):" : "! Limits for selected parameters :");
    const int held = w.ILI.allocated() && w.VLIM1.allocated()
                         ? static_cast<int>(std::min<std::int64_t>(w.ILI.size(), w.VLIM1.size()))
                         : 0;
    for (int k = 1; k <= clamp_count(job.Nre, held); ++k) {
      const int p = w.ILI(k);
      const bool named = p >= 1 && p <= held;
      float step = 0.0f;
      int bound = 0;
      if (sa) {
        step = w.VX(k) > 0.01f ? -std::max(w.DVX(k), 0.001f) : w.DVX(k);
        bound = w.JPOUT(k);
      }
      line_builder l;
      l.add(field("(I4)", p))
          .add(field("(F12.4)", named ? w.VLIM1(p) : 0.0f))
          .add(field("(F12.4)", named ? w.VLIM2(p) : 0.0f))
          .add(field("(F12.4)", step))
          .add(field("(I4)", bound))
          .text("  ")
          .text(named ? w.NAMPAR(p).view() : std::string_view());
      pcr_put(l.s);
    }
  }
  // 2. Cry 2.
  if (job.Cry == 2) {
    pcr_put("! Nconfg   Nsolu  Num_Ref  Nscalef");
    line_builder l;
    for (int v : {job.NCyclM, job.Nsolu, job.Num_Ref, job.Nscalef}) l.add(field("(I8)", v));
    pcr_put(l.s);
  }
  // 3. Cry 3.
  if (job.Cry == 3) {
    line_builder l;
    l.add(field("(F8.3)", job.T_ini)).add(field("(F8.3)", job.Anneal)).add(field("(F8.3)", job.Accept));
    for (int v : {job.NumTemps, job.NumThCyc, job.InitConf}) l.add(field("(I9)", v));
    if (job.Seed_Random == 0) {
      pcr_put("! T_ini   Anneal  Accept NumTemps NumThCyc InitConf");
    } else {
      pcr_put("! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random");
      l.add(field("(I13)", job.Seed_Random));
    }
    pcr_put(l.s);
    pcr_put("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    line_builder m;
    for (int v : {job.NCyclM, job.Nsolu, job.Num_Ref, job.Nscalef, job.NAlgor}) m.add(field("(I8)", v));
    pcr_put(m.s);
    pcr_put("! ISwap     Var-Real/Imag");
    pcr_put(line_builder().add(field("(I8)", job.ISwap)).add(field("(I8)", job.Var_Real_Imag)).s);
    if (job.Var_Real_Imag != 0 && job.phase(1).Isy == -2) {
      pcr_put("! Coefficients for Real/Imag switch");
      const int n = clamp_count(job.Var_Real_Imag, job.switch_flags.size());
      for (int j = 1; j <= n; j += 2) {
        line_builder c;
        c.add(field("(I8)", job.switch_flags(j)));
        if (j + 1 <= n) c.add(field("(I8)", job.switch_flags(j + 1)));
        pcr_put(c.s);
      }
    }
  }
  // 4. Cry 4.
  if (job.Cry == 4) {
    const pcr_phase_pattern& q = job.phase(1).pat(1);
    pcr_put("! Parameters for Single X-tal calculations");
    pcr_put("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    line_builder l;
    l.add(field("(F8.4)", q.Lambda)).add(field("(I8)", job.itypd)).add(field("(I8)", q.ipow));
    l.add(field("(F10.5)", job.Polarp)).add(field("(F10.5)", job.Polarm)).add(field("(I5)", job.ub_given == 1 ? 1 : 0));
    pcr_put(l.s);
    if (job.ub_given == 1) {
      pcr_put("! UB_matrix");
      for (int r = 1; r <= 3; ++r) {
        line_builder u;
        for (int c = 1; c <= 3; ++c) u.add(field("(F12.6)", job.UB(r, c)));
        pcr_put(u.s);
      }
    }
  }
  // 5. Linear restraints.
  if (job.NLI > 0) {
    pcr_put(pcr_fl(ffmt("(A,I2,A)", "!  Set of ", job.NLI, " linear restraints:")));
    pcr_put("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    for (int n = 1; n <= clamp_count(job.NLI, max_restraints); ++n) {
      const linear_restraint& r = job.restraints(n);
      line_builder l;
      l.text(pcr_fl(ffmt("(A8)", r.id.view())));
      l.add(field("(I3)", r.ncoef)).add(field("(F16.6)", r.value)).add(field("(F16.6)", r.sigma));
      l.text("          -> Current calculated value: ").add(field("(F16.6)", r.calc));
      pcr_put(l.s);
      const int count = clamp_count(r.ncoef, r.coef.size());
      line_builder pairs;
      for (int j = 1; j <= count; ++j) {
        pairs.add(field("(F8.4)", r.coef(j))).add(field("(I3)", r.par(j))).text(" ");
        if (j % 10 == 0 || j == count) {
          pcr_put(pairs.s);
          pairs = line_builder();
        }
      }
    }
  }
  // 6. Pattern ranges.
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p) {
    const pcr_pattern& r = job.pattern(p);
    if (std::abs(r.Ls2) != 4 && job.Rpa != 2) continue;
    pcr_put(pcr_fl(ffmt("(A,I2)", "!  2Th1/TOF1    2Th2/TOF2  Pattern #", p)));
    pcr_put(line_builder().add(field("(F12.3)", r.TwoTh1)).add(field("(F12.3)", r.TwoTh2))
                .add(field("(I8)", job.range_pattern)).s);
  }
  // 7. Iscale lines (written only).
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p) {
    if (job.pattern(p).Ppl != 1) continue;
    pcr_put(pcr_fl(ffmt("(A,I3)", "! Iscale    Idif   --> Pattern#", p)));
    pcr_put(line_builder().add(field("(I8)", iscale)).add(field("(I8)", idif)).s);
  }
}

void write_phase_sections(int k) {
  // The SASH and density records are numbered again as the atoms are met.
  if (k == 1) job.n_sash = job.n_density = 0;
  write_phcond(k);
  write_symmetry(k);
  write_phatom(k);
  write_phprof(k);
  write_constraint(k);
}
