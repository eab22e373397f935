/*
 * Reduces a unit cell given by edges and angles, sorts the result into one of 44 reduced forms and
 * derives a conventional cell, echoing the stages to the listings. The work runs on a metric whose
 * A, B, C are the squared edges and D, E, F the dot products b·c, a·c, a·b. reduct drives it:
 * trans sets signs and type, nycell searches for a reduced metric, scond settles borderline cases,
 * form classifies, and the form's matrix with centr or transint leads to the metric that cell
 * turns back into edges and angles. Type 1 means all products positive, type 2 none positive.
 * mcond and form rely on A ≤ B ≤ C, so ordna runs before them.
 */
#include "indexing/trial/plinnar_reduction.h"

#include <cmath>
#include <cstdlib>
#include <utility>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_reduction_tables.h"

namespace plinnar {

namespace {

// The conditions of one row of the classification (the second row of form 44
// is the catch-all of type 2 metrics).
bool row_holds(const form_row& r, const cell_metric& m, float t) {
  const float A = m.A, B = m.B, D = m.D, E = m.E, F = m.F;
  const float aD = std::fabs(D), aE = std::fabs(E), aF = std::fabs(F);
  // t is an absolute tolerance in the metric's own units (squared length), not a relative one, so
  // it weighs more on small cells.
  auto eq = [t](float x, float y) { return std::fabs(x - y) <= t; };
  switch (r.form) {
    case 1: return eq(D, A / 2) && eq(E, A / 2) && eq(F, A / 2);
    case 2: return eq(E, D) && eq(F, D);
    case 3: return aD + aE + aF <= t;
    case 4: return eq(aD, aE) && eq(aD, aF);
    case 5: return eq(D, -A / 3) && eq(E, -A / 3) && eq(F, -A / 3);
    case 6: return eq(D, -(A - aF) / 2) && eq(E, -(A - aF) / 2);
    // Sums such as aD + D give 2D for a positive D and 0 otherwise, so this asks that D is not
    // above t/2, while a bare aD <= t asks that D is about zero.
    case 7: return aD + D <= t && eq(E, -(A - aD) / 2) && eq(F, -(A - aD) / 2);
    case 8: return eq(F, -(A - aD - aE));
    case 9: return eq(E, A / 2) && eq(D, A / 2) && eq(F, A / 2);
    case 10: return eq(D, E);
    case 11: return aD + aE + aF <= t;
    case 12: return aD + aE <= t && eq(F, -A / 2);
    case 13: return aD + aE <= t && aF + F <= t;
    case 14: return eq(E, -aD) && aF + F <= t;
    case 15: return eq(D, -A / 2) && eq(E, -A / 2) && aF <= t;
    case 16: return eq(F, -(A - 2 * aD)) && eq(E, -aD);
    case 17: return eq(F, -(A - aD - aE)) && aD + D <= t;
    case 18: return eq(D, A / 4) && eq(E, A / 2) && eq(F, A / 2);
    case 19: return eq(E, A / 2) && eq(F, A / 2);
    case 20: return eq(aE, aF);
    case 21: return aD + aE + aF <= t;
    case 22: return aE + aF <= t && eq(D, -B / 2);
    case 23: return aD + D <= t && aE + aF == 0;  // exactly, not within t
    case 24: return eq(D, -(B - A / 3) / 2) && eq(E, -A / 3) && eq(F, -A / 3);
    case 25: return eq(F, -aE);
    case 26: return eq(D, A / 4) && eq(E, A / 2) && eq(F, A / 2);
    case 27: return eq(E, A / 2) && eq(F, A / 2);
    case 28: return eq(D, F / 2) && eq(E, A / 2);
    case 29: return eq(D, E / 2) && eq(F, A / 2);
    case 30: return eq(D, B / 2) && eq(E, F / 2);
    case 31: return true;
    case 32: return aD <= t && aE <= t;
    case 33: return aE + E <= t && aD <= t;
    case 34: return aF + F <= t && aD + aE <= t;
    case 35: return aD + D <= t && aE <= t;
    case 36: return eq(E, -A / 2) && aD <= t;
    case 37: return aD + D <= t && eq(E, -A / 2);
    case 38: return eq(F, -A / 2) && aD + aE <= t;
    case 39: return aD + D <= t && eq(F, -A / 2) && aE <= t;
    case 40: return eq(D, -B / 2) && aE <= t;
    case 41: return eq(D, -B / 2) && aE + E <= t;
    case 42: return eq(D, -B / 2) && eq(E, -A / 2);
    case 43: return eq(D, -(B - aF) / 2) && eq(E, -(A - aF) / 2);
    case 44:
      if (r.rows_for == 2) return true;
      return aD + D <= t && aE + E <= t && aF + F <= t;
    default: return false;
  }
}

// Dot product of two vectors given by integer components on the axes of m. Each mixed product
// collects both cross terms: r = s = (1,1,0) gives A + B + 2F, the squared length of a + b.
float row_product(const int* r, const int* s, const cell_metric& m) {
  return static_cast<float>(r[0] * s[0]) * m.A + static_cast<float>(r[1] * s[1]) * m.B +
         static_cast<float>(r[2] * s[2]) * m.C + static_cast<float>(r[1] * s[2] + r[2] * s[1]) * m.D +
         static_cast<float>(r[0] * s[2] + r[2] * s[0]) * m.E + static_cast<float>(r[0] * s[1] + r[1] * s[0]) * m.F;
}

// Exchanging two axes also exchanges the two dot products that involve the third axis; the product
// of the swapped pair (here F) stays. Swapping lengths alone would describe another lattice.
void swap_ab(cell_metric& m) { std::swap(m.A, m.B), std::swap(m.D, m.E); }
void swap_bc(cell_metric& m) { std::swap(m.B, m.C), std::swap(m.E, m.F); }
void swap_ac(cell_metric& m) { std::swap(m.A, m.C), std::swap(m.D, m.F); }

constexpr float deg_to_rad = 0.0174533f;
constexpr float rad_to_deg = 57.29576f;

}  // namespace

// Takes the first row of the table that fits, so the order of form_rows decides between forms
// whose conditions both hold. Expects a metric already put through trans, ordna and scond, with
// the type they left.
void form(const cell_metric& m, int type, int& form_no, int& lattice_class, float t) {
  int group = 0;
  // The differences are signed: on an unsorted metric a B far below A would pass as equal to A.
  // Group 1 has A = B = C within t, 2 has A = B, 3 has B = C, 4 neither.
  if (m.B - m.A <= t) group = m.C - m.A <= t ? 1 : 2;
  else group = m.C - m.B <= t ? 3 : 4;
  for (const form_row& r : form_rows) {
    // Rows of higher groups stay open to a metric of a lower one, so a cell with A = B that fits
    // no row of group 2 can still be taken further down.
    if (r.group < group) continue;
    if (r.rows_for == 1 && type != 1) continue;
    if (r.rows_for == 2 && type != 2) continue;
    // Such a row is for type 2 metrics whose F is clearly not zero.
    if (r.rows_for == 3 && (type != 2 || !(std::fabs(m.F) > t))) continue;
    if (!row_holds(r, m, t)) continue;
    form_no = r.form;
    lattice_class = r.lattice_class;
    return;
  }
  // Unreachable: forms 31 and 44 take every metric of their group.
  form_no = 44;
  lattice_class = 11;
}

// The rows of P are the new axes written on the old ones, and each new entry is the dot product of
// two rows. The result is built in r and copied last, so m and out may be the same object, as
// centr needs.
void tcell(const cell_metric& m, cell_metric& out, const int (&P)[3][3]) {
  cell_metric r;
  r.A = row_product(P[0], P[0], m);
  r.B = row_product(P[1], P[1], m);
  r.C = row_product(P[2], P[2], m);
  r.D = row_product(P[1], P[2], m);
  r.E = row_product(P[0], P[2], m);
  r.F = row_product(P[0], P[1], m);
  out = r;
}

void centr(int form_no, cell_metric& m) {
  if (form_no != 17 && form_no != 27 && form_no != 43) return;
  // Unless |D| and |F| tie above |E|, the swaps bring the product of largest magnitude into E, so
  // that the step below works on the a, c plane.
  const float aD = std::fabs(m.D), aE = std::fabs(m.E), aF = std::fabs(m.F);
  if (aD <= aE) {
    if (aF > aE) swap_bc(m);
  } else {
    if (aF > aD) swap_bc(m);
    else if (aD != aF) swap_ab(m);
  }
  if (m.A < m.C) swap_ac(m);
  // With this sign the new a is the shorter diagonal of the a, c face: A = 100, C = 64, E = -30
  // gives s = -1, a new A of 100 + 64 - 60 = 104 and a new E of 30 - 64 = -34.
  const int s = m.E <= 0 ? -1 : 1;
  const int P[3][3] = {{s, 0, -1}, {0, 1, 0}, {0, 0, 1}};
  tcell(m, m, P);
}

// Relabels the axes for five lattice classes with permutation matrices, some with reversed axes,
// so lengths and volume are kept. Other classes get a plain copy and matrix_no 0. Class 11 depends
// on type, so the caller must run trans first.
void transint(const cell_metric& m, cell_metric& out, int lattice_class, int type, int& matrix_no) {
  static const int mats[5][3][3] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                    {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}},
                                    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},
                                    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}},
                                    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}};
  switch (lattice_class) {
    case 11: matrix_no = type == 2 ? 2 : 1; break;
    case 14: matrix_no = 3; break;
    case 6:
    case 12:
    case 13: matrix_no = 4; break;
    default: matrix_no = 0; out = m; return;
  }
  tcell(m, out, mats[matrix_no]);
}

// Turns a metric into edges and angles, then reorders them for some lattice classes. The
// reordering touches the returned values and not m, so the metric can keep another axis order than
// the printed cell.
void cell(const cell_metric& m, float& a, float& b, float& c, float& alpha, float& beta, float& gamma, float factor,
          int lattice_class) {
  a = std::sqrt(m.A);
  b = std::sqrt(m.B);
  c = std::sqrt(m.C);
  auto angle = [factor](float cosv) {
    // Near-right angles become exactly 90, which the equality tests further down depend on.
    if (!(std::fabs(cosv) >= 0.0001f)) return 90.0f;
    const float tangent = std::sqrt(1.0f - cosv * cosv) / cosv;
    float x = factor * std::atan(tangent);
    // atan returns a negative angle for an obtuse one: a cosine of -0.5 gives -60, then 120. The
    // 180 presumes that factor converts to degrees.
    if (tangent < 0) x += 180.0f;
    return x;
  };
  alpha = angle(m.D / (b * c));
  beta = angle(m.E / (a * c));
  gamma = angle(m.F / (a * b));
  // Class 9 moves an angle that is not 90 to gamma; classes 7 and 14 move a single oblique angle
  // to beta. Each edge swap goes with the swap of the angles opposite those edges.
  if (lattice_class == 9) {
    if (alpha == 90.0f) {
      if (beta != 90.0f) std::swap(beta, gamma), std::swap(b, c);
    } else {
      std::swap(alpha, gamma), std::swap(a, c);
    }
  } else if (lattice_class == 7 || lattice_class == 14) {
    if (alpha == 90.0f) {
      if (gamma != 90.0f && beta == 90.0f) std::swap(beta, gamma), std::swap(b, c);
    } else if (beta == 90.0f && gamma == 90.0f) {
      std::swap(alpha, beta), std::swap(a, b);
    }
  }
}

// Makes the three products agree in sign and sets type from them. Reversing an axis flips two
// products at once, so the sign of D·E·F cannot be changed by a choice of axis directions: (5, -3,
// -2) becomes (5, 3, 2), type 1, while one or three negatives give type 2.
void trans(cell_metric& m, int& type) {
  auto tiny = [](float& v, float product) {
    // This replaces the product itself, not its cosine; 0.0001 is below the 0.001 cut that
    // follows, so a near-right angle ends as an exact zero.
    if (std::fabs(v) / std::sqrt(product) <= 0.0001f) v = 0.0001f;
  };
  tiny(m.D, m.B * m.C);
  tiny(m.E, m.C * m.A);
  tiny(m.F, m.B * m.A);
  for (float* v : {&m.D, &m.E, &m.F})
    if (std::fabs(*v) < 0.001f) *v = 0;
  if (m.D != 0 && m.E != 0 && m.F != 0) {
    const int negatives = (m.D < 0) + (m.E < 0) + (m.F < 0);
    if (negatives % 2 == 0) {
      m.D = std::fabs(m.D), m.E = std::fabs(m.E), m.F = std::fabs(m.F);
      type = 1;
    } else {
      m.D = -std::fabs(m.D), m.E = -std::fabs(m.E), m.F = -std::fabs(m.F);
      type = 2;
    }
    return;
  }
  // With a zero product the signs of the others are free, so such a metric counts as type 2.
  m.D = -std::fabs(m.D), m.E = -std::fabs(m.E), m.F = -std::fabs(m.F);
  type = 2;
}

void vol(const cell_metric& m, float& volume) {
  // The squared volume is ABC times 1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ, with the cosines
  // written through D, E and F.
  const float r = 1.0f - m.D * m.D / (m.B * m.C) - m.E * m.E / (m.A * m.C) - m.F * m.F / (m.A * m.B) +
                  2.0f * m.D * m.E * m.F / (m.A * m.B * m.C);
  const float p = m.A * m.B * m.C * r;
  volume = p > 0 ? std::sqrt(p) : 0.0f;  // a metric that is not positive definite has no volume
}

// Sorts to A ≤ B ≤ C, carrying the dot products along. The comparisons are strict, so equal edges
// are not exchanged.
void ordna(cell_metric& m) {
  const cell_metric o = m;
  if (o.B < o.A && o.C < o.B) {
    swap_ac(m);
  } else if (o.B < o.A && o.C < o.A) {
    // The braces list each squared edge followed by the product opposite it (A, D, B, E, C, F), so
    // they depend on the member order of cell_metric.
    m = {o.B, o.E, o.C, o.F, o.A, o.D};  // axes (b, c, a)
  } else if (o.B < o.A) {
    swap_ab(m);
  } else if (o.C < o.B && o.C < o.A) {
    m = {o.C, o.F, o.A, o.D, o.B, o.E};  // axes (c, a, b)
  } else if (o.C < o.B) {
    swap_bc(m);
  }
}

// Tests the main reduction conditions, for a sorted metric with uniform signs: no product exceeds
// half the smaller squared edge of its pair, and for type 2 the sum of magnitudes stays within (A
// + B)/2. The negated tests also refuse NaN.
void mcond(const cell_metric& m, float t, int type, int& ok) {
  const float aD = std::fabs(m.D), aE = std::fabs(m.E), aF = std::fabs(m.F);
  ok = 0;
  if (!(aD - m.B / 2 <= t && aE - m.A / 2 <= t && aF - m.A / 2 <= t)) return;
  if (type == 2 && !((aD + aE + aF) - (m.A + m.B) / 2 <= t)) return;
  ok = 1;
}

// Chooses one description where several reduced cells are equally short. Each replacement applies
// at a limit of mcond, where the new axis has the same length as the old one within t, so A, B and
// C are left alone.
void scond(cell_metric& m, float t, int& type) {
  // Each change starts the checks again; the bound only guards against a
  // metric at the tolerance's edge that would swap for ever.
  for (int guard = 0; guard < 1000; ++guard) {
    while (std::fabs(m.A - m.B) <= t && std::fabs(m.D) - std::fabs(m.E) > t) std::swap(m.D, m.E);
    // With B = C the b and c axes are interchangeable and the larger product goes to F. The swap
    // changes E, so the A = B check must run again.
    if (std::fabs(m.B - m.C) <= t && std::fabs(m.E) - std::fabs(m.F) > t) {
      std::swap(m.E, m.F);
      continue;
    }
    const float D = m.D, E = m.E, F = m.F, aD = std::fabs(D), aE = std::fabs(E), aF = std::fabs(F);
    if (type != 2) {
      // At D = B/2, b - c is as long as c and can replace it, turning E into F - E: F = 5, E = 1
      // becomes E = 4, after which the test no longer holds.
      if (std::fabs(aD - m.B / 2) <= t && aF - 2 * aE > t) m.E = F - E;
      else if (std::fabs(aE - m.A / 2) <= t && aF - 2 * aD > t) m.D = F - D;
      else if (std::fabs(aF - m.A / 2) <= t && aE - 2 * aD > t) m.D = E - D;
      else return;
    } else {
      if (std::fabs(aD - m.B / 2) <= t && aF > t) {
        // Here b + c replaces c, and reversing a makes all products positive; the type becomes 1
        // and the next round uses the type 1 rules.
        m.D = aD, m.E = aE + aF, m.F = aF, type = 1;
      } else if (std::fabs(aE - m.A / 2) <= t && aF > t) {
        m.D = aD + aF, m.E = aE, m.F = aF, type = 1;
      } else if (std::fabs(aF - m.A / 2) <= t && aE > t) {
        m.D = aD + aE, m.E = aE, m.F = aF, type = 1;
      } else {
        if (std::fabs(aD + aE + aF - (m.A + m.B) / 2) > t) return;
        if (m.A - 2 * aE - aF <= t) return;
        // The reversed diagonal a + b + c replaces c. A = 10, B = 12 with magnitudes 5, 2, 4 (sum
        // 11 = 22/2) gives D = -3 and E = -4; the sum is still 11, but A - 2|E| - |F| is now -2
        // and the loop ends.
        m.D = aD + aF - m.B;
        m.E = aE + aF - m.A;
      }
    }
  }
}

namespace {

// One pass over the candidate matrices; true with the first accepted metric.
bool nycell_pass(const cell_metric& in, cell_metric& reduced, float t, int& type) {
  // The search stops at the first accepted matrix, so the order of these values picks the result.
  // The first candidate is the identity, so a cell that is already reduced returns at once; a
  // failed pass tries 27 · 7⁶, about 3.2 million, matrices.
  static const int diag[3] = {1, 2, -2};
  static const int off[7] = {0, 1, -1, 2, -2, 3, -3};
  for (int p11 : diag)
    for (int p22 : diag)
      for (int p33 : diag)
        for (int p12 : off)
          for (int p13 : off)
            for (int p21 : off)
              for (int p23 : off)
                for (int p31 : off)
                  for (int p32 : off) {
                    const int det = p11 * (p22 * p33 - p23 * p32) - p12 * (p21 * p33 - p23 * p31) +
                                    p13 * (p21 * p32 - p22 * p31);
                    // Determinant ±1 keeps the lattice and its volume; another value would give a
                    // sublattice or a singular cell.
                    if (det != 1 && det != -1) continue;
                    const int P[3][3] = {{p11, p12, p13}, {p21, p22, p23}, {p31, p32, p33}};
                    cell_metric m;
                    tcell(in, m, P);
                    int ty = 0;
                    // Signs and order must be settled before mcond, whose limits name A and B as
                    // the two shortest squared edges.
                    trans(m, ty);
                    ordna(m);
                    int ok = 0;
                    mcond(m, t, ty, ok);
                    if (ok) {
                      reduced = m;
                      type = ty;
                      return true;
                    }
                  }
  return false;
}

}  // namespace

// On failure reduced still receives the input with its signs settled and type is set, so the
// caller can go on with found = 0.
void nycell(const cell_metric& in, cell_metric& reduced, float t, int& type, int& found, plinnar_io& io) {
  found = 0;
  if (nycell_pass(in, reduced, t, type)) {
    found = 1;
    return;
  }
  // The space diagonal replaces the third axis of the ordered cell, once.
  emit(io, to_out, ffmt("(1X,' SPACE DIAGONAL TEST ')"));
  cell_metric o = in;
  ordna(o);
  cell_metric s = o;
  // New c = a + b + c: its squared length, then its dot products with b and a. F does not involve
  // c and stays.
  s.C = o.A + o.B + o.C + 2.0f * (o.D + o.E + o.F);
  s.D = o.B + o.F + o.D;
  s.E = o.A + o.F + o.E;
  if (nycell_pass(s, reduced, t, type)) {
    found = 1;
    return;
  }
  reduced = in;
  trans(reduced, type);
}

// The six cell parameters are both input and output: they hold the reduced cell midway and the
// conventional cell on return. Angles are in degrees; result may be null.
void reduct(plinnar_io& io, float& a, float& b, float& c, float& alpha, float& beta, float& gamma,
            reduction_result* result) {
  const float t = reduction_tolerance;
  const unsigned both = to_cnd | to_out;
  emit(io, both,
       " The following unit cell reduction is ONLY valid if,\n and ONLY IF the unit cell found is PRIMITIVE.\n"
       " If the unit cell found is not primitive, you have to\n convert the cell to a primitive one and run a cell \n"
       " reduction program separately. \n");
  emit(io, both, ffmt("(/,6X,' *** INPUT CELL *** ')"));
  emit(io, both,
       ffmt("(5X,' A=',F9.5,' B=',F9.5,' C=',F9.5/5X,' ALFA=',F7.3,' BETA=',F7.3,' GAMMA=',F7.3/5X,' TOLERANCE=',"
            "F6.4/)",
            a, b, c, alpha, beta, gamma, t));
  cell_metric in;
  in.A = a * a;
  in.B = b * b;
  in.C = c * c;
  in.D = c * b * std::cos(alpha * deg_to_rad);
  in.E = c * a * std::cos(beta * deg_to_rad);
  in.F = b * a * std::cos(gamma * deg_to_rad);
  int type = 0;
  trans(in, type);
  float v_in = 0;
  vol(in, v_in);
  emit(io, both, ffmt("(5X,' VOLUME OF INPUT CELL=',F10.2,' A3'/)", v_in));

  cell_metric red;
  int found = 0;
  nycell(in, red, t, type, found, io);
  if (!found) {
    // No reduced cell within the search: the input cell stays.
    emit(io, both, ffmt("(6X,'.... WARNING IMPOSSIBLE DATA.....')"));
  } else {
    scond(red, t, type);
  }
  // scond can change signs and type, so the metric is normalised and sorted again, and the second
  // scond settles ties under the new order.
  trans(red, type);
  ordna(red);
  scond(red, t, type);

  cell(red, a, b, c, alpha, beta, gamma, rad_to_deg, 0);
  // Kept aside because the same variables are overwritten by the conventional cell.
  const float reduced_cell[6] = {a, b, c, alpha, beta, gamma};
  emit(io, both, ffmt("(6X,' *** REDUCED-CELL *** ')"));
  emit(io, both,
       ffmt("(5X,' A=',F9.5,' B=',F9.5,' C=',F9.5/5X,' ALFA=',F8.4,' BETA=',F8.4,' GAMMA=',F8.4/)", a, b, c, alpha,
            beta, gamma));
  float v_red = 0;
  vol(red, v_red);
  emit(io, both, ffmt("(5X,' VOLUME OF THE REDUCED CELL=',F10.2,' A3'/)", v_red));

  int form_no = 0, cls = 0;
  form(red, type, form_no, cls, t);
  emit(io, both, ffmt("(6X,'REDUCED FORM NUMBER =',I3,' INT.TAB.1,SECT. 5.1'/)", form_no));

  cell_metric conv;
  tcell(red, conv, conventional_matrix[form_no]);
  centr(form_no, conv);
  int conv_type = 0;
  trans(conv, conv_type);
  cell_metric fin;
  int matrix_no = 0;
  // These are the classes for which transint has a matrix; it needs conv_type from the trans call
  // above.
  if (cls == 6 || cls == 11 || cls == 12 || cls == 13 || cls == 14) {
    transint(conv, fin, cls, conv_type, matrix_no);
  } else {
    fin = conv;
    int ty = 0;
    trans(fin, ty);
  }
  cell(fin, a, b, c, alpha, beta, gamma, rad_to_deg, cls);
  emit(io, both, ffmt("(6X,' *** CONVENTIONAL CELL  (METRIC SYMMETRY) *** ')"));
  emit(io, both, ffmt("(A,A1)", lattice_line[cls].text, std::string(1, lattice_line[cls].centring)));
  emit(io, both,
       ffmt("(5X,' A=',F9.5,' B=',F9.5,' C=',F9.5/5X,' ALFA=',F8.4,' BETA=',F8.4,' GAMMA=',F8.4/)", a, b, c, alpha,
            beta, gamma));
  float v_conv = 0;
  vol(conv, v_conv);
  emit(io, both, ffmt("(5X,' VOLUME OF THE CONVENTIONAL CELL=',F10.2,' A3')", v_conv));
  if (result) {
    result->input = in;
    result->reduced = red;
    result->conventional = conv;
    result->final_metric = fin;
    result->reduced_type = type;
    result->reduced_form = form_no;
    result->lattice_class = cls;
    result->found = found;
    result->input_volume = v_in;
    result->reduced_volume = v_red;
    result->conventional_volume = v_conv;
    for (int i = 0; i < 6; ++i) result->reduced_cell[i] = reduced_cell[i];
  }
}

}  // namespace plinnar
