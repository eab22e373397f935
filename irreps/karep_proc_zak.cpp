// karep_proc: representations by Zak's method, the intertwining matrix of an
// extension step, and the driver karep.
#include <cmath>
#include <complex>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "irreps/karep_proc.h"
#include "text/string_utilities.h"

namespace karep_proc {

namespace {
using cplx = std::complex<float>;
// Builds the irreducible representations of the little group of k along a chain of subgroups and
// copies them to the shared arrays. The driver karep allocates the work space, has the space group
// and the little group set up, runs zak, then lists and stores the outcome. At a step zak reads
// one set of the work space and writes the other: it extends a self-conjugate representation, with
// the matrix that unitrn obtains through gausz and getout, or induces from an orbit of conjugates.
// Phases are counted in 24ths of a turn until karep stores them as fractions. Failures show in
// karep_error, which callers test.
constexpr float pi_f = 3.14159265358979f;
// Below this size zeroed clears a component, and getout leaves a vector unscaled.
constexpr float tiny = 0.000001f;

// Positions count from 1, as in the loops below; i = 0 would wrap to a huge index.
int at(std::span<const int> s, int i) { return s[static_cast<std::size_t>(i - 1)]; }

// The phase is in 24ths of a turn, so phase * pi / 12 is the angle in radians: a phase of 6 gives
// pi/2, that is i times the modulus.
cplx polar_steps(float modulus, float phase) {
  const float a = phase * pi_f / 12.0f;
  return cplx(modulus * std::cos(a), modulus * std::sin(a));
}

// fmod keeps the sign of x, so a negative remainder is lifted by one turn: -3 becomes 21, and 27
// becomes 3.
float reduce24(float x) {
  float r = std::fmod(x, 24.0f);
  if (r < 0.0f) r += 24.0f;
  return r;
}

// The two parts are cleared separately, so that rounding residue in one of them does not pass for
// a pivot or tilt a phase.
cplx zeroed(cplx z) {
  return cplx(std::fabs(z.real()) < tiny ? 0.0f : z.real(), std::fabs(z.imag()) < tiny ? 0.0f : z.imag());
}

// Compares the 3 x 3 part exactly and ignores the translation column. Callers account for a
// difference in translation with expon.
bool same_rotation(const aug_matrix& x, const aug_matrix& y) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (x(i, j) != y(i, j)) return false;
  return true;
}

// Last position in 1..h of list with the rotation part of m (0 when none).
int last_with_rotation(const op_list& list, int h, const aug_matrix& m) {
  // The scan does not stop at a match, so the last of several equal rotations wins. Positions
  // start at 1, which leaves 0 free to mean none.
  int found = 0;
  for (int l = 1; l <= h; ++l)
    if (same_rotation(list[static_cast<std::size_t>(l)], m)) found = l;
  return found;
}

void out(int lun, const std::string& s) { unit_write(lun, s); }

std::string triplet(const aug_matrix& m) {
  return std::string(trim_right(get_symsymbi(rotation_of(m), translation_of(m))));
}

using cmat = std::array<std::array<cplx, max_dim>, max_dim>;  // [row-1][col-1]
}  // namespace

// ---- intertwining matrix ----

void gausz(equation_matrix& e, int rows, int cols, int& rank, std::span<int> pivots) {
  // Reduces e to echelon form with unit pivots, then clears the pivot columns above the pivots. On
  // return pivots[q - 1] is the pivot column of row q, and the columns missing from that list are
  // the free unknowns that getout looks for.
  rank = 0;
  std::array<double, max_equation_rows + 1> scale{};
  for (int r = 1; r <= rows; ++r) {
    double big = 0.0;
    for (int c = 1; c <= cols; ++c) big = std::max(big, static_cast<double>(std::abs(e(r, c))));
    // The scale makes pivots comparable between rows of different size; a zero row gets 1 to avoid
    // a division by zero.
    scale[static_cast<std::size_t>(r)] = big > 0.0 ? 1.0 / big : 1.0;
  }
  for (int c = 1; c <= cols; ++c) {
    const int r0 = rank + 1;
    if (r0 > rows) break;
    int best = r0;
    double best_v = -1.0;
    for (int r = r0; r <= rows; ++r) {
      const double v = static_cast<double>(std::abs(e(r, c))) * scale[static_cast<std::size_t>(r)];
      if (v > best_v) {
        best_v = v;
        best = r;
      }
    }
    // Without a usable pivot the rank does not advance: the column stays free and the next one is
    // tried for the same row.
    if (best_v < 0.000001) continue;
    rank = r0;
    pivots[static_cast<std::size_t>(r0 - 1)] = c;
    if (best != r0) {
      for (int j = c; j <= cols; ++j) std::swap(e(best, j), e(r0, j));
      // The scale belongs to the row, so it moves with it.
      std::swap(scale[static_cast<std::size_t>(best)], scale[static_cast<std::size_t>(r0)]);
    }
    const cplx piv = e(r0, c);
    for (int j = c; j <= cols; ++j) e(r0, j) /= piv;
    // The columns run downwards so that e(r, c), the multiplier, is overwritten last.
    for (int r = r0 + 1; r <= rows; ++r)
      for (int j = cols; j >= c; --j) e(r, j) = zeroed(e(r, j) - e(r, c) * e(r0, j));
  }
  // Goes from the last pivot row upwards. Row kk then already has zeros in the later pivot
  // columns, which is why the loop over j may skip them.
  for (int kk = rank; kk >= 2; --kk) {
    const int ck = pivots[static_cast<std::size_t>(kk - 1)];
    for (int j = ck + 1; j <= cols; ++j) {
      bool is_pivot = false;
      for (int q = 1; q <= rank; ++q)
        if (pivots[static_cast<std::size_t>(q - 1)] == j) is_pivot = true;
      if (is_pivot) continue;
      for (int r = 1; r <= kk - 1; ++r) e(r, j) = zeroed(e(r, j) - e(r, ck) * e(kk, j));
    }
    // Set after the loop over j, which still needs e(r, ck) as its multiplier.
    for (int r = 1; r <= kk - 1; ++r) e(r, ck) = cplx(0.0f, 0.0f);
  }
}

// Takes one non-zero solution from the reduced equations. With the other free unknowns at 0, row q
// reads x(pivot q) + e(q, f) x(f) = 0 for the first free column f, so x(f) = -1 gives x(pivot q) =
// e(q, f). The solution overwrites the start of e as a d x d matrix. False means that there is no
// free column, hence only the zero solution.
bool getout(equation_matrix& e, int cols, int rank, std::span<const int> pivots, int d) {
  int free_col = 0;
  for (int c = 1; c <= cols && free_col == 0; ++c) {
    bool is_pivot = false;
    for (int q = 1; q <= rank; ++q)
      if (pivots[static_cast<std::size_t>(q - 1)] == c) is_pivot = true;
    if (!is_pivot) free_col = c;
  }
  if (free_col == 0) return false;
  // Index 0 is unused, which leaves nine unknowns, enough for d = 3.
  std::array<cplx, 10> v{};
  v[static_cast<std::size_t>(free_col)] = cplx(-1.0f, 0.0f);
  for (int q = 1; q <= rank; ++q) v[static_cast<std::size_t>(pivots[static_cast<std::size_t>(q - 1)])] = e(q, free_col);
  float norm = 0.0f;
  // The first d unknowns are the first row of the matrix. An intertwining matrix of irreducible
  // unitary representations is a multiple of a unitary one, so giving this row length 1 scales the
  // whole matrix.
  for (int i = 1; i <= d; ++i) norm += std::norm(v[static_cast<std::size_t>(i)]);
  norm = std::sqrt(norm);
  if (norm < tiny) norm = 1.0f;
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) e(a, b) = v[static_cast<std::size_t>(d * (a - 1) + b)] / norm;
  return true;
}

void unitrn(int n_gen_prev, int d, int r, std::span<const int> gs, const farray<int, 3, 48>& conj, int set,
            farray<float, 3, 3>& u_mod, farray<float, 3, 3>& u_phase, int& ia, int& ib, float& phi_u, int p,
            const farray<int, 3, 48>& conj_phase) {
  // Solves U A(e) = B(e) U for the earlier generators e, where A is representation r at the
  // conjugated element with its phase and B is r at e itself. The phase phi_u of one element of
  // U^p goes back as well, because U is fixed only up to a factor that zak has to choose.
  const int rows = d * d * n_gen_prev, cols = d * d;
  if (d > max_step_dim || rows > max_equation_rows) {
    set_error(karep_error, karep_error_message, " => Extension step beyond the limits (dimension ", d, ", ", rows,
              " equation rows)");
    return;
  }
  zak_work& w = *work;
  equation_matrix e;
  for (int i = 1; i <= rows; ++i)
    for (int j = 1; j <= cols; ++j) e(i, j) = cplx(0.0f, 0.0f);
  for (int j = 1; j <= n_gen_prev; ++j) {
    // Position 1 of gs is passed over; positions 2 to n_gen_prev + 1 are the generators taken in
    // at earlier steps.
    const int ej = at(gs, j + 1);
    const int cj = conj(2, ej);
    const int off = (j - 1) * d * d;
    cmat a{}, b{};
    for (int x = 1; x <= d; ++x)
      for (int y = 1; y <= d; ++y) {
        a[x - 1][y - 1] = zeroed(polar_steps(w.rep1(x, y, r, cj, set), reduce24(w.rep2(x, y, r, cj, set) + static_cast<float>(conj_phase(2, ej)))));
        b[x - 1][y - 1] = zeroed(polar_steps(w.rep1(x, y, r, ej, set), w.rep2(x, y, r, ej, set)));
      }
    for (int aa = 1; aa <= d; ++aa)
      for (int bb = 1; bb <= d; ++bb)
        for (int cc = 1; cc <= d; ++cc) {
          // A row states that one element of U A - B U is 0; the second statement fills the same
          // rows with the index names exchanged. Both terms can meet in one cell, hence += and -=:
          // for d = 2, row 1 gets A(1,1) - B(1,1) at unknown 1.
          e(off + d * (aa - 1) + bb, d * (aa - 1) + cc) += a[cc - 1][bb - 1];
          e(off + d * (bb - 1) + aa, d * (cc - 1) + aa) -= b[bb - 1][cc - 1];
        }
  }
  int rank = 0;
  std::array<int, 9> piv{};
  gausz(e, rows, cols, rank, piv);
  if (!getout(e, cols, rank, piv, d)) {
    set_error(karep_error, karep_error_message, " => No intertwining matrix found in an extension step");
    return;
  }
  cmat u{}, pw{};
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) u[a - 1][b - 1] = pw[a - 1][b - 1] = e(a, b);
  // Turns pw from U into U^p, with one multiplication for p = 2 and two for p = 3.
  for (int s = 1; s <= p - 1; ++s) {
    cmat next{};
    for (int a = 0; a < d; ++a)
      for (int b = 0; b < d; ++b)
        for (int c = 0; c < d; ++c) next[a][b] += u[a][c] * pw[c][b];
    pw = next;
  }
  ia = ib = 0;
  // One element is enough, because U^p is proportional to the matrix of g^p and so differs from it
  // by a single phase.
  for (int a = 1; a <= d && ia == 0; ++a)
    for (int b = 1; b <= d && ia == 0; ++b)
      if (std::abs(pw[a - 1][b - 1]) > 0.00001f) {  // rounding leaves tiny moduli where U^p is 0
        ia = a;
        ib = b;
      }
  if (ia == 0) {
    set_error(karep_error, karep_error_message, " => Singular intertwining matrix in an extension step");
    return;
  }
  float m = 0.0f;
  decmpl(pw[ia - 1][ib - 1], m, phi_u);
  for (int a = 1; a <= d; ++a)
    for (int b = 1; b <= d; ++b) decmpl(u[a - 1][b - 1], u_mod(a, b), u_phase(a, b));
}

// ---- Zak's method ----

void zak(const vec3f& k, std::span<const int> gs, int n_gen, int n_k, int n_gen0, const op_list& gk, int& n_elem,
         int& cur_set, std::array<int, 2>& n_rep) {
  // Climbs the chain one generator at a time. Step i starts from the first h = gs(i + 1) - 1
  // elements of gk and ends before the next generator, or at n_k in the last step. With gs = 1, 2,
  // 3 and n_k = 6, step 1 goes from 1 to 2 elements (p = 2) and step 2 from 2 to 6 (p = 3).
  zak_work& w = *work;
  n_rep = {1, 0};
  w.drep(1, 1) = 1;
  w.ch1(1, 1, 1) = 1.0f;
  w.ch2(1, 1, 1) = 0.0f;
  cur_set = 1;
  if (n_gen0 == 0) {
    n_elem = 1;
    return;
  }
  op_list scratch{};  // 1: g, 2: g^-1, 3: g^-2, 4: g^2, 5: g^p, 6: conjugated element
  farray<int, 3, 48> conj, conj_phase;
  for (int i = 1; i <= n_gen; ++i) {
    const int ig = at(gs, i + 1);
    const int h = ig - 1;
    const int order = i == n_gen ? n_k : at(gs, i + 2) - 1;
    n_elem = order;
    const int p = order / h;
    // The sets swap roles: 1 % 2 + 1 = 2 and 2 % 2 + 1 = 1.
    const int cur = cur_set, oth = cur_set % 2 + 1;
    const int nr_cur = n_rep[static_cast<std::size_t>(cur - 1)];
    int& nr_oth = n_rep[static_cast<std::size_t>(oth - 1)];
    nr_oth = 0;
    // p * h != order catches a division with remainder. Since 2 and 3 are prime, the p conjugates
    // of a representation are either all equivalent or all different, and the choice between
    // extension and induction below rests on this.
    if (p < 2 || p > 3 || p * h != order) {
      set_error(karep_error, karep_error_message, " => A step of the generator chain has an index other than 2 or 3");
      return;
    }
    std::array<bool, max_set_reps + 1> todo{};
    for (int r = 1; r <= nr_cur; ++r) todo[static_cast<std::size_t>(r)] = true;

    scratch[1] = gk[static_cast<std::size_t>(ig)];
    invert(scratch, 1, scratch, 2);
    matmult(scratch, 2, scratch, 2, scratch, 3);
    matmult(scratch, 1, scratch, 1, scratch, 4);
    // m = 1 is the trivial coset, filled in so that the induction can run over m = 1..p without a
    // special case.
    for (int l = 1; l <= h; ++l) {
      conj(1, l) = l;
      conj_phase(1, l) = 0;
    }
    for (int m = 2; m <= p; ++m)
      for (int l = 1; l <= h; ++l) {
        op_list c{};
        c[1] = gk[static_cast<std::size_t>(l)];
        if (m == 2) {
          matmult(scratch, 2, c, 1, c, 2);
          matmult(c, 2, scratch, 1, c, 6);
        } else {
          matmult(scratch, 3, c, 1, c, 2);
          matmult(c, 2, scratch, 4, c, 6);
        }
        // The conjugate is identified by its rotation alone; the translation by which it differs
        // from element lc goes into conj_phase.
        const int lc = last_with_rotation(gk, h, c[6]);
        if (lc == 0) {
          set_error(karep_error, karep_error_message, " => A subgroup of the chain is not normal");
          return;
        }
        conj(m, l) = lc;
        conj_phase(m, l) = static_cast<int>(std::lround(expon(k, c, 6, gk, lc)));
      }

    for (int r = 1; r <= nr_cur; ++r) {
      if (!todo[static_cast<std::size_t>(r)]) continue;
      todo[static_cast<std::size_t>(r)] = false;
      const int d = w.drep(r, cur);
      std::array<int, 4> conj_rep{};
      conj_rep[1] = r;
      for (int m = 2; m <= p; ++m) {
        // The search starts at r itself, so that a self-conjugate representation is recognised;
        // lower numbers were settled in earlier passes.
        for (int r2 = r; r2 <= nr_cur; ++r2) {
          if (w.drep(r2, cur) != d) continue;
          bool pass = true;
          auto test = [&](int e) {
            const int ce = conj(m, e);
            const float mod = w.ch1(r, ce, cur);
            float x = std::fmod(w.ch2(r, ce, cur) + static_cast<float>(conj_phase(m, e)) + 24.0f, 24.0f);
            // A phase just under a full turn equals 0; without this, 23.99995 and 0 would be
            // judged different.
            if (24.0f - x < 0.0001f) x = 0.0f;
            if (std::fabs(mod - w.ch1(r2, e, cur)) >= 0.0001f) return false;
            // The phase of a vanishing character has no meaning and is not compared.
            if (mod >= 0.0001f && std::fabs(x - w.ch2(r2, e, cur)) >= 0.0001f) return false;
            return true;
          };
          // A one-dimensional representation is fixed by its values at the generators gs(1..i);
          // for larger ones the characters at the h elements are compared.
          if (d == 1) {
            for (int q = 1; q <= i && pass; ++q) pass = test(at(gs, q));
          } else {
            for (int e = 1; e <= h && pass; ++e) pass = test(e);
          }
          if (pass) {
            // Strikes the partner off, as it would otherwise yield the same induced representation
            // again.
            todo[static_cast<std::size_t>(r2)] = false;
            conj_rep[static_cast<std::size_t>(m)] = r2;
          }
        }
        if (conj_rep[static_cast<std::size_t>(m)] == 0) {
          set_error(karep_error, karep_error_message, " => No conjugate representation recognised");
          return;
        }
      }
      // g^p lies in the subgroup again; ep is the phase for the translation by which it differs
      // from the listed element gp.
      matmult(scratch, 1, scratch, 1, scratch, 5);
      if (p == 3) matmult(scratch, 5, scratch, 1, scratch, 5);
      const int gp = last_with_rotation(gk, h, scratch[5]);
      if (gp == 0) {
        set_error(karep_error, karep_error_message, " => A power of a generator is outside the subgroup");
        return;
      }
      const float ep = expon(k, scratch, 5, gk, gp);

      // A self-conjugate representation gives p new ones of dimension d, an orbit gives a single
      // one of dimension p d. For d = 1 and p = 2 that is two of dimension 1 or one of dimension
      // 2.
      if (conj_rep[2] == r) {  // extension
        farray<float, 3, 3> u_mod, u_ph;
        int ia = 1, ib = 1;
        float phi_u = 0.0f;
        if (d == 1) {
          u_mod(1, 1) = 1.0f;
          u_ph(1, 1) = 0.0f;
        } else {
          unitrn(i - 1, d, r, gs, conj, cur, u_mod, u_ph, ia, ib, phi_u, p, conj_phase);
          if (karep_error) return;
        }
        if (i < n_gen && d > max_step_dim) {
          set_error(karep_error, karep_error_message, " => A representation of dimension ", d,
                    " would be extended at a further step");
          return;
        }
        for (int j = 1; j <= p; ++j) {
          if (nr_oth >= max_set_reps) {
            set_error(karep_error, karep_error_message, " => More than 12 representations in a step");
            return;
          }
          const int np = ++nr_oth;
          w.drep(np, oth) = d;
          for (int l = 1; l <= h; ++l) {
            // The full max_dim square is copied because this set may still hold values of an
            // earlier step.
            for (int a = 1; a <= max_dim; ++a)
              for (int b = 1; b <= max_dim; ++b) {
                w.rep1(a, b, np, l, oth) = w.rep1(a, b, r, l, cur);
                w.rep2(a, b, np, l, oth) = w.rep2(a, b, r, l, cur);
              }
            w.ch1(np, l, oth) = w.ch1(r, l, cur);
            w.ch2(np, l, oth) = w.ch2(r, l, cur);
          }
          // Chosen so that (exp(i lambda) U)^p equals the matrix of g^p, compared at element (ia,
          // ib). The term 24 (j - 1) / p yields the p different roots: offsets 0 and 12 for p = 2;
          // 0, 8 and 16 for p = 3.
          const float lambda = (ep + w.rep2(ia, ib, r, gp, cur) + 24.0f * static_cast<float>(j - 1) - phi_u) /
                               static_cast<float>(p);
          cmat dg{};
          for (int a = 1; a <= d; ++a)
            for (int b = 1; b <= d; ++b) dg[a - 1][b - 1] = polar_steps(u_mod(a, b), u_ph(a, b) + lambda);
          for (int q = 1; q <= p - 1; ++q)
            for (int l = 1; l <= h; ++l) {
              // Element h q + l is taken as g times element h (q - 1) + l, so gk must be listed in
              // that order: with h = 4, element 7 is g times element 3.
              const int src = h * (q - 1) + l, dst = h * q + l;
              cmat prev{};
              for (int a = 1; a <= d; ++a)
                for (int b = 1; b <= d; ++b) prev[a - 1][b - 1] = polar_steps(w.rep1(a, b, np, src, oth), w.rep2(a, b, np, src, oth));
              cplx tr(0.0f, 0.0f);
              for (int a = 1; a <= d; ++a)
                for (int b = 1; b <= d; ++b) {
                  cplx s(0.0f, 0.0f);
                  for (int c = 1; c <= d; ++c) s += dg[a - 1][c - 1] * prev[c - 1][b - 1];
                  decmpl(s, w.rep1(a, b, np, dst, oth), w.rep2(a, b, np, dst, oth));
                  if (a == b) tr += s;
                }
              decmpl(tr, w.ch1(np, dst, oth), w.ch2(np, dst, oth));
            }
        }
      } else {  // induction
        const int dd = p * d;
        // Before the last step the limit max_step_dim applies too, because a further step may need
        // an intertwining matrix of this dimension.
        if (dd > max_dim || (i < n_gen && dd > max_step_dim)) {
          set_error(karep_error, karep_error_message, " => An induced representation of dimension ", dd,
                    " is beyond the limits");
          return;
        }
        if (nr_oth >= max_set_reps) {
          set_error(karep_error, karep_error_message, " => More than 12 representations in a step");
          return;
        }
        const int np = ++nr_oth;
        w.drep(np, oth) = dd;
        for (int l = 1; l <= h; ++l) {
          for (int a = 1; a <= max_dim; ++a)
            for (int b = 1; b <= max_dim; ++b) {
              // Clears the whole square first, as the loops below write only the diagonal blocks.
              w.rep1(a, b, np, l, oth) = 0.0f;
              w.rep2(a, b, np, l, oth) = 0.0f;
            }
          cplx tr(0.0f, 0.0f);
          for (int m = 1; m <= p; ++m) {
            const int lc = conj(m, l);
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= d; ++b) {
                const int ra = d * (m - 1) + a, rb = d * (m - 1) + b;
                w.rep1(ra, rb, np, l, oth) = w.rep1(a, b, r, lc, cur);
                w.rep2(ra, rb, np, l, oth) = reduce24(w.rep2(a, b, r, lc, cur) + static_cast<float>(conj_phase(m, l)));
                if (a == b) tr += polar_steps(w.rep1(ra, rb, np, l, oth), w.rep2(ra, rb, np, l, oth));
              }
          }
          decmpl(tr, w.ch1(np, l, oth), w.ch2(np, l, oth));
        }
        // cm is the matrix of g^p with its translation phase; it forms the upper right block of
        // the matrix of g.
        cmat cm{};
        const cplx ph = polar_steps(1.0f, ep);
        for (int a = 1; a <= d; ++a)
          for (int b = 1; b <= d; ++b) cm[a - 1][b - 1] = ph * polar_steps(w.rep1(a, b, r, gp, cur), w.rep2(a, b, r, gp, cur));
        for (int q = 1; q <= p - 1; ++q)
          for (int l = 1; l <= h; ++l) {
            const int src = h * (q - 1) + l, dst = h * q + l;
            std::array<std::array<cplx, max_dim>, max_dim> prev{}, res{};
            for (int a = 1; a <= dd; ++a)
              for (int b = 1; b <= dd; ++b) prev[a - 1][b - 1] = polar_steps(w.rep1(a, b, np, src, oth), w.rep2(a, b, np, src, oth));
            // Multiplying by the matrix of g moves the blocks down by one, and the last block
            // returns to the top multiplied by cm. For d = 1 and p = 2 that matrix has rows (0,
            // cm) and (1, 0), and its square is cm times the unit matrix.
            for (int a = d + 1; a <= dd; ++a)
              for (int b = 1; b <= dd; ++b) res[a - 1][b - 1] = prev[a - 1 - d][b - 1];
            for (int a = 1; a <= d; ++a)
              for (int b = 1; b <= dd; ++b) {
                cplx s(0.0f, 0.0f);
                for (int c = 1; c <= d; ++c) s += cm[a - 1][c - 1] * prev[dd - d + c - 1][b - 1];
                res[a - 1][b - 1] = s;
              }
            for (int a = 1; a <= max_dim; ++a)
              for (int b = 1; b <= max_dim; ++b) {
                if (a <= dd && b <= dd) {
                  decmpl(res[a - 1][b - 1], w.rep1(a, b, np, dst, oth), w.rep2(a, b, np, dst, oth));
                } else {
                  w.rep1(a, b, np, dst, oth) = 0.0f;
                  w.rep2(a, b, np, dst, oth) = 0.0f;
                }
              }
            // Outside the subgroup the blocks are shifted off the diagonal, so the trace is 0.
            w.ch1(np, dst, oth) = 0.0f;
            w.ch2(np, dst, oth) = 0.0f;
          }
      }
    }
    // Swapped after the last r, since the loop above still reads from cur.
    cur_set = oth;
  }
}

// ---- driver ----

void karep(int lun, const vec3f& k, int quiet_group, std::string_view label, std::string_view group_text,
           int print_irreps, int n_gen_text, std::optional<std::string_view> group_symbol) {
  clear_error(karep_error, karep_error_message);
  work = std::make_unique<zak_work>();
  // The matrix of the identity from which zak builds the others; zak sets its character but not
  // this element.
  work->rep1(1, 1, 1, 1, 1) = 1.0f;
  for (auto& m : gk_ops) m = aug_matrix{};
  gk_ops[1] = aug_matrix::identity();
  for (auto& m : sg_ops) m = aug_matrix{};
  gen_start.fill(0);
  n_ops_k = n_irreps = 0;
  sg_order = n_gen_k = 0;
  // Frees the work space on the early returns too.
  struct release {
    ~release() { work.reset(); }
  } release_work;

  out(lun, "  \n  \n");
  std::array<int, 12> sg_start{};
  int sg_gen = 0, order = 0;
  space_group(lun, group_text, quiet_group, sg_start, sg_gen, order, sg_ops, n_gen_text, group_symbol);
  if (karep_error) return;

  const text<2> latt = spg.lattice_symbol;
  out(lun, "  \n");
  out(lun, std::string(" => The lattice symbol is ") + std::string(latt.view()) + "\n");
  const text<2> upper(u_case(latt.view()));
  out(lun, "  \n  \n");
  out(lun, "  The conventional k-vector is\n");
  out(lun, ffmt("(3(3x,f9.5))", k(1), k(2), k(3)));
  out(lun, "  \n");

  const text<2> lab(label.substr(0, std::min<std::size_t>(2, label.size())));
  int n_k = 0, n_gen0 = 0;
  little_group(lun, upper.view(), lab.view(), k, order, sg_ops, gen_start, n_gen_k, n_k, n_gen0, gk_ops);
  if (karep_error) return;

  int n_elem = 0, cur = 1;
  std::array<int, 2> n_rep{};
  zak(k, gen_start, n_gen_k, n_k, n_gen0, gk_ops, n_elem, cur, n_rep);
  if (karep_error) return;
  const int nr = n_rep[static_cast<std::size_t>(cur - 1)];
  if (nr > max_irreps) {
    set_error(karep_error, karep_error_message, " => More than 24 irreducible representations");
    return;
  }
  if (n_elem == 0) return;

  const zak_work& w = *work;
  out(lun, ffmt("(/,a,a,/)", " REPRESENTATIVE ELEMENTS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT ", lab.view()));
  for (int g = 1; g <= n_elem; ++g)
    out(lun, ffmt("(a,i2,a,a)", "  Operator of Gk Number(", g, "): ", triplet(gk_ops[static_cast<std::size_t>(g)])));
  if (print_irreps == 1) {
    out(lun, ffmt("(/,a,a,/)", " REPRESENTATIONS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT ", lab.view()));
    if (nr > 0) {
      out(lun, ffmt("(a,i2,a,a,/)", " There are ", nr, " little-group ", "representations for this k-vector."));
      std::string dims = " The dimensions are, respectively: ";
      // substr drops the line end of the formatted record, so the dimensions stay on one line.
      for (int nu = 1; nu <= nr; ++nu) dims += ffmt("(i2)", w.drep(nu, cur)).substr(0, 2);
      out(lun, dims + "\n");
      out(lun, " The representative matrices are given in pairs  Ir=(M, PH): \n");
      out(lun, " Where M has as components the modul of the components of Ir  \n");
      out(lun, " PH has as components the phase (in fraction of 2PI) of the components of Ir  \n\n");
    }
  }
  n_irreps = nr;
  n_ops_k = n_elem;
  for (int nu = 1; nu <= nr; ++nu) irrep_dim(nu) = w.drep(nu, cur);
  const std::string dashes = "  " + std::string(82, '-') + "\n";
  for (int g = 1; g <= n_elem; ++g) {
    const aug_matrix& m = gk_ops[static_cast<std::size_t>(g)];
    // The translation phase relative to element 1, turned from 24ths into a fraction of a turn.
    op_phase(g) = expon(k, gk_ops, g, gk_ops, 1) / 24.0f;
    for (int i = 1; i <= 3; ++i) {
      for (int j = 1; j <= 3; ++j) op_rot(i, j, g) = m(i, j);
      op_trans(i, g) = static_cast<float>(m(i, 4)) / 24.0f;
    }
    op_name[static_cast<std::size_t>(g - 1)] = ffmt("(a,i2,a)", "SYMM_K(", g, ")").substr(0, 10);
    const std::string text_g = triplet(m);
    if (print_irreps == 1) {
      out(lun, "\n" + dashes);
      out(lun, ffmt("(a,i2,a,a)", "  REPRESENTATIVE MATRICES OF OPERATOR of Gk NUMBER(", g, "): ", text_g));
      out(lun, dashes + "\n");
    }
    for (int nu = 1; nu <= nr; ++nu) {
      // The character goes out as modulus and phase, the phase as a fraction of a turn.
      chi_re(nu, g) = w.ch1(nu, g, cur);
      chi_im(nu, g) = w.ch2(nu, g, cur) / 24.0f;
      for (int a = 1; a <= max_dim; ++a)
        for (int b = 1; b <= max_dim; ++b) {
          irrep_mod(a, b, nu, g) = w.rep1(a, b, nu, g, cur);
          irrep_phase(a, b, nu, g) = w.rep2(a, b, nu, g, cur) / 24.0f;
        }
      if (print_irreps == 1) {
        const int d = w.drep(nu, cur);
        out(lun, ffmt("(/,a,i2,a,i2,a,a)", "  IRREP Number(", nu, ") for operator(", g, "): ", text_g));
        if (d == 1) {
          out(lun, ffmt("(21x,2f8.4)", w.rep1(1, 1, nu, g, cur), w.rep2(1, 1, nu, g, cur) / 24.0f));
        } else if (d <= max_dim) {
          // The first index runs along the line, with the moduli first and then the phases of the
          // same elements.
          for (int c = 1; c <= d; ++c) {
            std::string line = "    ";
            for (int a = 1; a <= d; ++a) line += ffmt("(f10.6)", w.rep1(a, c, nu, g, cur)).substr(0, 10);
            line += "    ";
            for (int a = 1; a <= d; ++a) line += ffmt("(f10.6)", w.rep2(a, c, nu, g, cur) / 24.0f).substr(0, 10);
            out(lun, line + "\n");
          }
        }
      }
    }
  }
}

}  // namespace karep_proc
