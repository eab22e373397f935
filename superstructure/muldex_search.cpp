// The supercell search of Muldex: every multiple IA a x IB b x IC c of the
// basic cell (or of random trial cells within the tolerances) whose
// reflections explain every observed peak, ranked by R and by F.O.M.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "superstructure/muldex.h"

namespace supercell_var {

namespace {

using window_module::mess;
using window_module::mess_lines;

// Shared by all the draws of a search. uniform() keeps the upper 24 bits of a draw, which a float
// holds exactly; the largest result is 16777215/16777216, so 1 is never reached.
std::mt19937 generator;
constexpr std::uint32_t seed = 19937;

// A uniform number in [0, 1), the same on every platform.
float uniform() { return static_cast<float>(generator() >> 8) * (1.0f / 16777216.0f); }

void out(int unit, const std::string& s) { unit_write(unit, s); }
void both(int unit, const std::string& s) {
  out(unit, s);
  mess_lines(s);
}

// The closest reflection of each observation for one of the two bests.
struct best_lines {
  std::array<reflection, max_obs> closest{};
};

// Strips one line end so that a formatted piece can be joined with further fields on the same row.
std::string no_newline(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// F.O.M. = 100 / (R N_ref) in a field of w columns with d decimals; a cell that
// fits exactly (R = 0) has an unbounded F.O.M., written "infinite".
std::string fom_field(const cell_solution& c, int w, int d) {
  // Tested first because the division below would have a zero divisor. The word is padded on the
  // left to w columns: with w = 14 it gets six spaces, with w = 8 none.
  if (c.r == 0.0f) {
    std::string s = "infinite";
    if (static_cast<int>(s.size()) < w) s.insert(0, static_cast<std::size_t>(w) - s.size(), ' ');
    return s;
  }
  const float fom = 100.0f / (c.r * static_cast<float>(c.nref));
  return no_newline(ffmt("(F" + std::to_string(w) + "." + std::to_string(d) + ")", fom));
}

void observed_and_calculated(int unit, const best_lines& b) {
  const muldex_input& in = input;
  out(unit, ffmt("(A,/)", " => The observed and calculated values are:"));
  out(unit, "   h   k   l   2theta(obs) 2theta(cal)    Sobs        Scal        Diff\n");
  for (int i = 0; i < in.nobser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const reflection& r = b.closest[u];
    // Bragg's law solved for the angle, with q = 1/d: 2theta = 2 asin(wavelength q / 2), turned
    // into degrees. A wavelength of 2 and q = 0.5 give asin(0.5) = 30 degrees, so 60 is printed.
    const float tth = 2.0f * std::asin(in.wavelength * r.q / 2.0f) * 57.29578f;
    out(unit, ffmt("(3I4,2(2X,F10.4),3(2X,F10.5))", r.h, r.k, r.l, in.tth[u], tth, in.dstar[u], r.q,
                   in.dstar[u] - r.q));
  }
}

// order holds 1-based solution numbers as sort() returns them, hence the - 1 when reading the
// store. nsol must not exceed the number of stored solutions; superlattice caps it beforehand.
void ordering(int unit, const std::vector<int>& order, int nsol) {
  const muldex_input& in = input;
  const auto& store = result.store;
  if (in.ntrials > 1)
    out(unit, "   N    Cell indices       R_factor   No.of Reflections   F.O.M.      Basic Cell\n");
  else
    out(unit, "   N    Cell indices       R_factor   No.of Reflections   F.O.M.\n");
  for (int n = 0; n < nsol; ++n) {
    const cell_solution& c = store[static_cast<std::size_t>(order[static_cast<std::size_t>(n)] - 1)];
    std::string row = no_newline(ffmt("(I4,A,3I5,A,F8.4,5X,I10)", n + 1, " (", c.ia, c.ib, c.ic, " )    ", c.r, c.nref));
    row += fom_field(c, 14, 3);
    if (in.ntrials > 1) row += no_newline(ffmt("(6F10.4)", c.basic));
    out(unit, row + "\n");
  }
}

}  // namespace

// superlattice calls this at its start, so the same input draws the same trial cells in each run.
void reset_random() { generator.seed(seed); }

// Turns current_cell into recip_q, which qval and genh read. It has to be called again after each
// change of current_cell, before either of them.
void recip() {
  const auto& c = current_cell;
  const float d2r = 0.017453292f;
  const float ca = std::cos(c[3] * d2r), cb = std::cos(c[4] * d2r), cg = std::cos(c[5] * d2r);
  const float sa = std::sin(c[3] * d2r), sb = std::sin(c[4] * d2r), sg = std::sin(c[5] * d2r);
  // The cell volume. With three right angles the root is 1 and the volume is a b c; fabs keeps the
  // root real when rounding or an impossible set of angles makes the sum negative.
  const float v = c[0] * c[1] * c[2] * std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  reciprocal& r = recip_q;
  r.astar = c[1] * c[2] * sa / v;
  r.bstar = c[0] * c[2] * sb / v;
  r.cstar = c[0] * c[1] * sg / v;
  float cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg), cgs = (ca * cb - cg) / (sa * sb);
  // The sines are taken before the cosines are clamped, with fabs covering a cosine slightly
  // beyond 1. The clamped cosines then serve the cross terms alone.
  r.sin_alpha_s = std::sqrt(std::fabs(1.0f - cas * cas));
  r.sin_beta_s = std::sqrt(std::fabs(1.0f - cbs * cbs));
  r.sin_gamma_s = std::sqrt(std::fabs(1.0f - cgs * cgs));
  auto clamp = [](float& x) {
    if (std::fabs(x) > 1.0f) x = x > 0 ? 1.0f : -1.0f;
  };
  clamp(cas);
  clamp(cbs);
  clamp(cgs);
  // These hold the doubled products, such as 2 b* c* cos(alpha*), so that qval needs one
  // multiplication by the index pair. They vanish, up to rounding, for a cell with right angles.
  r.cross_a = 2.0f * r.bstar * r.cstar * cas;
  r.cross_b = 2.0f * r.cstar * r.astar * cbs;
  r.cross_c = 2.0f * r.astar * r.bstar * cgs;
}

// The length 1/d of the reciprocal vector h k l, from the values recip() left in recip_q. For a
// cubic cell of 4 Angstroms, 1 1 0 gives sqrt(2/16) = 0.3536.
float qval(int h, int k, int l) {
  const reciprocal& r = recip_q;
  const float x = r.astar * static_cast<float>(h), y = r.bstar * static_cast<float>(k),
              z = r.cstar * static_cast<float>(l);
  const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
  return std::sqrt(x * x + y * y + z * z + r.cross_a * fk * fl + r.cross_b * fl * fh + r.cross_c * fh * fk);
}

// Refills the shared reflection list with those of current_cell up to smax. The list follows the
// h, k, l loops and is not sorted by q. Negative h is left out because h k l and -h -k -l have the
// same q.
void genh(int mode) {
  const reciprocal& r = recip_q;
  const float s = input.smax;
  // Every reflection with q <= Smax has |h| <= Smax a (and likewise k, l),
  // whatever the angles: the sine ratios alone miss reflections of oblique
  // cells. The limits are never below the ratio ones.
  const int hmax = std::max({static_cast<int>(s * r.sin_gamma_s / r.astar), static_cast<int>(s * r.sin_beta_s / r.astar),
                             static_cast<int>(s * current_cell[0])}) + 1;
  // The cast truncates and the 1 added afterwards gives a margin: smax = 0.35 and b = 10 give 3 +
  // 1 = 4. Indices that go too far are removed by the q test in the loop.
  const int kmax = std::max({static_cast<int>(s * r.sin_alpha_s / r.bstar), static_cast<int>(s * r.sin_gamma_s / r.bstar),
                             static_cast<int>(s * current_cell[1])}) + 1;
  const int lmax = std::max({static_cast<int>(s * r.sin_alpha_s / r.cstar), static_cast<int>(s * r.sin_beta_s / r.cstar),
                             static_cast<int>(s * current_cell[2])}) + 1;
  // Mode 3 keeps k and l non-negative, mode 2 restricts k alone, and any other mode runs over both
  // signs of the two.
  const int kmin = (mode == 2 || mode == 3) ? 0 : -kmax;
  const int lmin = (mode == 3) ? 0 : -lmax;
  reflections.clear();
  for (int h = 0; h <= hmax; ++h)
    for (int k = kmin; k <= kmax; ++k)
      for (int l = lmin; l <= lmax; ++l) {
        // Halves the h = 0 plane, where the opposite of a reflection also has h = 0: 0 1 -1 is
        // skipped, as 0 -1 1 has the same q. The origin 0 0 0 is dropped too.
        if (h == 0 && (l < 0 || (l == 0 && k <= 0))) continue;
        if (static_cast<int>(reflections.size()) == max_reflections) return;
        const float q = qval(h, k, l);
        if (q <= s) reflections.push_back({h, k, l, q});
      }
}

// Replaces the shared input cell by a random one within the lower and upper limits, drawing the
// free parameters of the crystal system and deriving the rest. With a single trial the cell stays
// as it was read. The draws consume one common random sequence, so changing their order changes
// the later trial cells.
void cell_setup() {
  muldex_input& in = input;
  if (in.ntrials <= 1) return;
  auto draw = [&](int p) {
    const auto u = static_cast<std::size_t>(p);
    // Linear between the limits: 9.9 and 10.1 with a draw of 0.25 give 9.95.
    in.cell[u] = in.lower[u] + (in.upper[u] - in.lower[u]) * uniform();
  };
  auto& c = in.cell;
  switch (in.csystem) {
    case 2:
      draw(0), draw(1), draw(2), draw(4);
      c[3] = c[5] = 90.0f;
      break;
    case 3:
      draw(0), draw(1), draw(2);
      c[3] = c[4] = c[5] = 90.0f;
      break;
    case 4:
      draw(0), draw(2);
      c[1] = c[0];
      c[3] = c[4] = c[5] = 90.0f;
      break;
    case 5:
      draw(0), draw(3);
      // The copies must follow the draws, so that the three lengths share one drawn value and the
      // three angles another.
      c[1] = c[2] = c[0];
      c[4] = c[5] = c[3];
      break;
    case 6:
      draw(0), draw(2);
      c[1] = c[0];
      c[3] = c[4] = 90.0f;
      c[5] = 120.0f;
      break;
    case 7:
      draw(0);
      c[1] = c[2] = c[0];
      c[3] = c[4] = c[5] = 90.0f;
      break;
    default:
      // All six parameters are free here, which also covers any system code without a case of its
      // own.
      for (int p = 0; p < 6; ++p) draw(p);
  }
}

// Quicksort on an index, leaving the keys untouched: keys 0.3, 0.1, 0.2 give 2, 3, 1, the 1-based
// numbers in ascending order of key. False is returned when the stack of pending ranges is full.
bool sort(int n, const float* keys, std::vector<int>& index) {
  constexpr int m = 7, nstack = 50;
  index.assign(static_cast<std::size_t>(n) + 1, 0);  // 1-based, index[0] unused
  int* ix = index.data();
  auto key = [&](int i) { return keys[ix[i] - 1]; };
  for (int j = 1; j <= n; ++j) ix[j] = j;
  int stack[nstack + 1];
  int jstack = 0, l = 1, ir = n;
  for (;;) {
    // Ranges of at most seven entries are finished by insertion. The next pending range is then
    // taken from the stack, and an empty stack ends the sort.
    if (ir - l < m) {
      for (int j = l + 1; j <= ir; ++j) {
        const int t = ix[j];
        const float a = keys[t - 1];
        int i = j - 1;
        for (; i >= l; --i) {
          if (key(i) <= a) break;
          ix[i + 1] = ix[i];
        }
        ix[i + 1] = t;
      }
      if (jstack == 0) break;
      ir = stack[jstack--];
      l = stack[jstack--];
    } else {
      const int k = (l + ir) / 2;
      std::swap(ix[k], ix[l + 1]);
      // After these three exchanges key(l) <= key(l + 1) <= key(ir). The middle one is the pivot
      // and the outer two stop the scans below, which have no bounds test of their own.
      if (key(l) > key(ir)) std::swap(ix[l], ix[ir]);
      if (key(l + 1) > key(ir)) std::swap(ix[l + 1], ix[ir]);
      if (key(l) > key(l + 1)) std::swap(ix[l], ix[l + 1]);
      int i = l + 1, j = ir;
      const int t = ix[l + 1];
      const float a = keys[t - 1];
      for (;;) {
        do ++i;
        while (key(i) < a);
        do --j;
        while (key(j) > a);
        if (j < i) break;
        std::swap(ix[i], ix[j]);
      }
      // The pivot goes to position j, its final place, leaving l to j - 1 and i to ir to be
      // sorted.
      ix[l + 1] = ix[j];
      ix[j] = t;
      jstack += 2;
      if (jstack > nstack) {
        mess("NSTACK too small in indexx");
        return false;
      }
      // The larger part is put on the stack and the smaller one is sorted next, which keeps the
      // stack depth logarithmic in n.
      if (ir - i + 1 >= j - l) {
        stack[jstack] = ir;
        stack[jstack - 1] = i;
        ir = j - 1;
      } else {
        stack[jstack] = j - 1;
        stack[jstack - 1] = l;
        l = i;
      }
    }
  }
  index.erase(index.begin());
  return true;
}

// For each trial cell and multiple the order is fixed: current_cell, recip, genh, then the
// matching against the new list. Returns false when nothing was found, when no solutions are to be
// listed, or when sort fails.
bool superlattice(int lun) {
  muldex_input& in = input;
  search_result& res = result;
  res = search_result{};
  reset_random();
  best_lines r_lines, fom_lines;
  std::array<int, max_obs> closest{};
  for (int trial = 1; trial <= in.ntrials; ++trial) {
    cell_setup();
    for (int ia = 1; ia <= in.iamax; ++ia)
      for (int ib = 1; ib <= in.ibmax; ++ib)
        for (int ic = 1; ic <= in.icmax; ++ic) {
          current_cell = {static_cast<float>(ia) * in.cell[0], static_cast<float>(ib) * in.cell[1],
                          static_cast<float>(ic) * in.cell[2], in.cell[3], in.cell[4], in.cell[5]};
          recip();
          genh(in.ind);
          const int nref = static_cast<int>(reflections.size());
          // Matching: the first 24 reflections of each observation in list
          // order; the closest is the first reaching the smallest difference.
          float r = 0.0f;
          bool explained = true;
          for (int i = 0; i < in.nobser && explained; ++i) {
            const auto u = static_cast<std::size_t>(i);
            const float d = in.dstar[u], e = in.err[u];
            int count = 0;
            float best = 0.0f;
            for (int j = 0; j < nref && count < max_matches; ++j) {
              const float diff = std::fabs(reflections[static_cast<std::size_t>(j)].q - d);
              if (diff > e) continue;
              const float rel = std::fabs(d - reflections[static_cast<std::size_t>(j)].q) / d;
              // The count test lets the first match in, since best starts at 0 and no relative
              // difference is below that.
              if (count == 0 || rel < best) {
                best = rel;
                closest[u] = j;
              }
              ++count;
            }
            // One unmatched observation rejects the cell, and the loop condition then skips the
            // remaining observations.
            if (count == 0) explained = false;
            r += best;
          }
          if (!explained) continue;
          // The inverse F.O.M. is stored because it stays finite at R = 0 and, like R, is better
          // when smaller. R = 0.05 with 40 reflections gives 0.02, printed by fom_field as 50.
          cell_solution c{ia, ib, ic, nref, r, 0.01f * r * static_cast<float>(nref), in.cell};
          res.store.push_back(c);
          const int number = static_cast<int>(res.store.size());
          // Copies the reflections themselves, because the indices in closest lose their meaning
          // once genh refills the list for the next cell.
          auto keep = [&](best_lines& b) {
            for (int i = 0; i < in.nobser; ++i)
              b.closest[static_cast<std::size_t>(i)] =
                  reflections[static_cast<std::size_t>(closest[static_cast<std::size_t>(i)])];
          };
          // The strict comparison keeps the earliest cell among equals. The two bests are tracked
          // separately, so one cell may become both.
          if (r < res.best_r) {
            res.best_r = r;
            res.r_best = number;
            keep(r_lines);
            both(lun, ffmt("(A,I5,A,3I3,A,F12.4)", " => SOLUTION No:", number, " (", ia, ib, ic, " )  R_factor:", r));
          }
          if (c.inv_fom < res.best_inv_fom) {
            res.best_inv_fom = c.inv_fom;
            res.fom_best = number;
            keep(fom_lines);
            both(lun, no_newline(ffmt("(A,I5,A,3I3,A)", " => SOLUTION No:", number, " (", ia, ib, ic, " )  F.O.M.:")) +
                          fom_field(c, 14, 4) + "\n");
          }
        }
  }

  if (res.store.empty()) {
    both(lun, " => There is no SOLUTION!\n");
    return false;
  }
  // These references are taken after the loops, since a push_back into the store could move its
  // elements.
  const cell_solution& rb = res.store[static_cast<std::size_t>(res.r_best - 1)];
  const cell_solution& fb = res.store[static_cast<std::size_t>(res.fom_best - 1)];
  out(lun, ffmt("(/,A,F8.4)", " => Best solution for  R_factor = ", res.best_r));
  mess("");
  mess_lines(ffmt("(A,F8.4)", " => Best solution for  R_factor = ", res.best_r));
  out(lun, ffmt("(A,6F10.4)", " => The basic cell is:", rb.basic));
  both(lun, no_newline(ffmt("(A,3(I2,A),A)", " => The best cell is:", rb.ia, "a x", rb.ib, "b x", rb.ic, "c",
                            "   (F.O.M. = ")) +
                fom_field(rb, 8, 1) + " )\n");
  observed_and_calculated(lun, r_lines);
  const std::string fom_best = no_newline(ffmt("(A)", " => Best solution for  F.O.M = ")) + fom_field(fb, 8, 1) + "\n";
  out(lun, "\n" + fom_best);
  mess("");
  mess_lines(fom_best);
  out(lun, ffmt("(A,6F10.4)", " => The basic cell is:", fb.basic));
  both(lun, ffmt("(A,3(I2,A),A,F8.4,A)", " => The best cell is:", fb.ia, "a x", fb.ib, "b x", fb.ic, "c",
                 "  (R_factor = ", fb.r, " )"));
  observed_and_calculated(lun, fom_lines);

  const int nsol = std::min(in.nsol, static_cast<int>(res.store.size()));
  if (nsol <= 0) return false;
  const int n = static_cast<int>(res.store.size());
  std::vector<float> keys(static_cast<std::size_t>(n));
  std::vector<int> order;
  out(lun, ffmt("(/,A)", " => ORDERING by R_factor"));
  out(lun, ffmt("(/,A,I3,A,/)", " => The best ", nsol, " solutions are:"));
  for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = res.store[static_cast<std::size_t>(i)].r;
  if (!sort(n, keys.data(), order)) return false;
  ordering(lun, order, nsol);
  out(lun, ffmt("(/,A)", " => ORDERING by F.O.M."));
  out(lun, ffmt("(/,A,I3,A,/)", " => The best ", nsol, " solutions are:"));
  // Ascending inverse F.O.M. puts the highest F.O.M. first, with exact fits at the head.
  for (int i = 0; i < n; ++i) keys[static_cast<std::size_t>(i)] = res.store[static_cast<std::size_t>(i)].inv_fom;
  if (!sort(n, keys.data(), order)) return false;
  ordering(lun, order, nsol);
  return true;
}

}  // namespace supercell_var
