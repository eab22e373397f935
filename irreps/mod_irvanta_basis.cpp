// mod_irvanta: decomposition of the representation of a site into the irreps
// of G_k, basis vectors by projection operators, the listing of the basis
// functions and the block of lines for the refinement control file.
#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "irreps/irvanta_basis_tables.h"
#include "irreps/karep_proc.h"
#include "irreps/mod_irvanta.h"
#include "irreps/symmetry_var.h"
#include "numerics/incremental_dependence.h"
#include "numerics/math_gen.h"

namespace mod_irvanta {

namespace kp = karep_proc;
namespace sv = symmetry_var;

namespace {

// Finds which irreps the representation of a site contains and what their basis vectors are, and
// writes the results to the listing and the block file. decomp reduces the characters of the
// current site and leaves the multiplicities in symmetry_var; projection_operators selects its
// irreps by them, so it has to run later. It lets project_irrep fill an irrep_basis, from which
// the table, the Sk(j) expressions, the constants and the block are written. The place of a vector
// selects its coefficient letter and the place of a constant its name, so neither list may be
// reordered in between.
void line_out(std::string_view s) { unit_write_line(lun, s); }
void block_out(std::string_view s) { unit_write_line(block_unit, s); }
void console(std::string_view s) { unit_write_line(unit_stdout, s); }

// One formatted record without its end of line.
template <class... A>
std::string ff(std::string_view layout, const A&... a) {
  // Trailing line ends are removed so that records can be joined within one line.
  std::string s = ffmt(layout, a...);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string rtrim(std::string_view s) {
  // Only blanks are stripped, not tabs; a text of blanks alone becomes empty.
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return std::string(s.substr(0, e));
}

std::string no_blanks(std::string_view s) {
  std::string r;
  for (char c : s)
    if (c != ' ') r += c;
  return r;
}

// Sums squared moduli, so the phases of the components do not affect the length.
double norm2(const std::vector<std::complex<double>>& x) {
  double s = 0;
  for (const auto& z : x) s += std::norm(z);
  return std::sqrt(s);
}

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// A magnitude in one column: 10 and more do not fit.
char digit(int m) { return m >= 0 && m <= 9 ? static_cast<char>('0' + m) : '*'; }

// The screen gets the message at once; the copy for the listing is held back until the caller
// reaches the place where it belongs.
void warn_both(const std::string& m, std::vector<std::string>& listing) {
  console(m);
  listing.push_back(m);
}

}  // namespace

// -- decomposition --------------------------------------------------------------

std::string decomposition_text(const std::vector<int>& counts) {
  // Counts 1, 0, 2 give "+ 1 Irep_k( 1) + 2 Irep_k( 3)", and then the first plus, at index 1
  // behind a blank, is blanked. With no count other than 0 the text stays empty, which the size
  // test below allows for.
  std::string t;
  for (std::size_t nu = 0; nu < counts.size(); ++nu) {
    if (counts[nu] == 0) continue;
    t = rtrim(t) + ff("(a,i2,a,i2,a)", " +", counts[nu], " Irep_k(", static_cast<int>(nu + 1), ")");
  }
  if (t.size() >= 2) t[1] = ' ';
  return t;
}

// Applies the reduction formula: a multiplicity is 1/N times the sum over g of the character times
// the conjugate character of the irrep. The argument s is not consulted, so perm_chi and vec_chi
// must already hold the values of the site in question.
void decomp(int s) {
  (void)s;
  const int N = kp::n_ops_k;
  const int n_ir = kp::n_irreps;
  std::vector<std::string> warnings, exchange_warnings;
  auto chi = [](int nu, int g) { return std::complex<double>(kp::chi_re(nu, g), kp::chi_im(nu, g)); };
  // `what` names the count checked: "N_nu!", "N_nu(Perm)!" or "N_nu! (In exchange Multiplets)".
  auto check = [&](std::complex<double> S, const char* what, std::vector<std::string>& w) {
    // The sum divided by the group order has to be a real whole number. A departure is reported
    // but does not stop the run: the rounded real part is used either way.
    const float n = static_cast<float>(S.real()) / static_cast<float>(N);
    if (!zbelongn(n)) warn_both(ff("(a,a,a,f8.5)", " => Warning! Non-integer ", what, " ->", n), w);
    const float im = static_cast<float>(S.imag()) / static_cast<float>(N);
    if (std::fabs(im) > 0.0002f) warn_both(ff("(a,a,a,f8.5)", " => Warning! Imaginary ", what, " ->", im), w);
    return nint(n);
  };
  std::vector<int> mult(static_cast<std::size_t>(n_ir)), mult_perm(static_cast<std::size_t>(n_ir));
  for (int nu = 1; nu <= n_ir; ++nu) {
    std::complex<double> sp = 0, st = 0;
    for (int g = 1; g <= N; ++g) {
      const std::complex<double> p(sv::perm_chi_re(g), sv::perm_chi_im(g));
      // sp counts in the permutation representation, st in its product with the vector
      // representation. For one atom on a twofold axis and axial vectors, vec_chi is 3 and -1 and
      // the permutation characters are 1 and 1: the symmetric irrep gets (3 - 1) / 2 = 1 and the
      // antisymmetric one (3 + 1) / 2 = 2, together the three components.
      sp += p * std::conj(chi(nu, g));
      st += p * std::conj(chi(nu, g)) * static_cast<double>(sv::vec_chi(g));
    }
    // Kept in symmetry_var for projection_operators, which skips irreps with a count of 0 and
    // derives the expected number of vectors from the others.
    sv::irrep_mult(nu) = mult[static_cast<std::size_t>(nu - 1)] = check(st, "N_nu!", warnings);
    sv::irrep_mult_perm(nu) = mult_perm[static_cast<std::size_t>(nu - 1)] = check(sp, "N_nu(Perm)!", warnings);
  }
  // exchange multiplets
  std::vector<std::pair<int, std::string>> multiplets;
  // Done for axial vectors only. An irrep mu found in the permutation representation is multiplied
  // by the vector representation and the product is reduced in turn; the irreps it contains form
  // one multiplet.
  if (!sv::polar) {
    for (int mu = 1; mu <= n_ir; ++mu) {
      if (sv::irrep_mult_perm(mu) == 0) continue;
      std::vector<int> m(static_cast<std::size_t>(n_ir));
      for (int nu = 1; nu <= n_ir; ++nu) {
        std::complex<double> S = 0;
        for (int g = 1; g <= N; ++g) S += chi(mu, g) * std::conj(chi(nu, g)) * static_cast<double>(sv::vec_chi(g));
        m[static_cast<std::size_t>(nu - 1)] = check(S, "N_nu! (In exchange Multiplets)", exchange_warnings);
      }
      multiplets.emplace_back(mu, decomposition_text(m));
    }
  }

  line_out("");
  line_out(" => Decomposition of the Magnetic/Mechanic representation:");
  line_out("");
  line_out(" -> Characters of GAMMA and IRreps:");
  line_out("");
  std::string head = "  GAMMA   ", vals(10, ' ');
  for (int g = 1; g <= N; ++g) {
    // An operator takes nine columns in both lines, "    G( 1)" above and a blank with two F4.1
    // fields below. A value that wide_f has to widen shifts the rest of its line.
    head += ff("(a,i2,a)", "    G(", g, ")");
    vals += " " + wide_f(sv::vec_chi(g) * sv::perm_chi_re(g), 4, 1) + wide_f(sv::vec_chi(g) * sv::perm_chi_im(g), 4, 1);
  }
  line_out(head);
  line_out(vals);
  for (int nu = 1; nu <= n_ir; ++nu) {
    line_out("");
    std::string h = ff("(a,i2,a)", "Irep_k(", nu, ")"), v(10, ' ');
    for (int g = 1; g <= N; ++g) {
      h += ff("(a,i2,a)", "    G(", g, ")");
      v += " " + wide_f(kp::chi_re(nu, g), 4, 1) + wide_f(kp::chi_im(nu, g), 4, 1);
    }
    line_out(h);
    line_out(v);
  }
  line_out("");
  // the warnings of the multiplicities stand beside the decomposition they concern
  for (const std::string& w : warnings) line_out(w);
  line_out((sv::polar ? " -> GAMMA(Mechanic):" : " -> GAMMA(Magnetic):") + rtrim(decomposition_text(mult)));
  line_out("  ");
  line_out(std::string(80, '-'));
  line_out("");
  line_out(" => Decomposition of the Permutational Representation:");
  line_out("");
  line_out(" -> GAMMA(Permutation):" + rtrim(decomposition_text(mult_perm)));
  if (!sv::polar) {
    line_out("");
    line_out(" => Exchange multiplets: ");
    for (const std::string& w : exchange_warnings) line_out(w);
    bool any = false;
    for (const auto& [mu, t] : multiplets) {
      // A product without a non-zero count is passed over, so that the closing message appears
      // when no multiplet was printed.
      if (rtrim(t).empty()) continue;
      line_out("");
      line_out(ff("(a,i2,a)", "    Representation Irep_k(", mu, ") x Axial:") + rtrim(t));
      any = true;
    }
    if (!any) line_out("    No mixing of representations allowed for isotropic exchange   ");
  }
  line_out("  ");
  line_out(std::string(80, '-'));
}

// An asterisk in the result shows that the field was too narrow. 100.0 needs five characters and
// does not fit F4.1, so it is formatted again with twelve more columns and comes back as " 100.0".
std::string wide_f(float x, int w, int d) {
  const std::string tail = "." + std::to_string(d) + ")";
  std::string s = ff("(f" + std::to_string(w) + tail, x);
  if (s.find('*') == std::string::npos) return s;
  // The digits with one blank before them, to stand apart from the field before.
  s = ff("(f" + std::to_string(w + 12) + tail, x);
  return " " + s.substr(s.find_first_not_of(' '));
}

// -- projection -------------------------------------------------------------------

void project_irrep(int s, int nu, irrep_basis& b, bool full_test) {
  // Projects the unit vectors x, y and z on atom 1 with the operators for the pairs (lam, mu),
  // which makes up to 3 d^2 candidates, 12 for d = 2. Null and dependent candidates are dropped;
  // the others go to raw as they are and to basis_list in normal form. The atom permutation and
  // phases in symmetry_var must belong to site s.
  const int n = 3 * sv::nat(s);
  const int d = kp::irrep_dim(nu);
  b = irrep_basis{};
  b.n = n;
  init_err_mathgen();
  incremental_dependence dep;
  dependence_start(dep, n);
  std::vector<std::complex<double>> psi(static_cast<std::size_t>(n));
  std::vector<std::complex<float>> v(static_cast<std::size_t>(n));
  std::vector<std::vector<std::complex<double>>> ortho;  // the kept vectors, orthonormalised
  // The break further down leaves only the loop over alpha, so the flag stands in the three
  // conditions to end the whole search.
  for (int lam = 1; lam <= d && !b.too_many_vectors; ++lam)
    for (int mu = 1; mu <= d && !b.too_many_vectors; ++mu)
      for (int alpha = 1; alpha <= 3 && !b.too_many_vectors; ++alpha) {
        std::fill(psi.begin(), psi.end(), std::complex<double>());
        for (int g = 1; g <= kp::n_ops_k; ++g) {
          const int jp = sv::atom_perm(g, 1);
          // Both phases are fractions of a turn. The minus sign in arg takes the complex conjugate
          // of the matrix element, as the projection formula requires, and turns the atom's phase
          // the same way.
          const float phi = kp::irrep_phase(lam, mu, nu, g) + sv::atom_phase(g, 1);
          const double arg = -2.0 * M_PI * static_cast<double>(phi);
          const float er = static_cast<float>(std::cos(arg)), ei = static_cast<float>(std::sin(arg));
          const float m = kp::irrep_mod(lam, mu, nu, g);
          const std::complex<double> w(static_cast<double>(m * er), static_cast<double>(m * ei));
          // Operator g takes atom 1 to atom jp and unit vector alpha to column alpha of rot_vec.
          // The components of atom 2, for example, are psi[3] to psi[5].
          for (int i = 1; i <= 3; ++i)
            psi[static_cast<std::size_t>(3 * (jp - 1) + i - 1)] += w * static_cast<double>(sv::rot_vec(i, alpha, g));
        }
        double sum = 0, sum_im = 0;
        for (const auto& z : psi) {
          sum += std::abs(z);
          sum_im += std::fabs(z.imag());
        }
        // Moduli that add up to 0.002 or less are taken as rounding residue of a null projection.
        if (!(sum > 0.002 || sum_im > 0.002)) continue;
        // Tells write_table later whether the vector needs an Im line.
        const bool flag = sum_im > 0.002;
        for (int c = 0; c < n; ++c) v[static_cast<std::size_t>(c)] = std::complex<float>(psi[static_cast<std::size_t>(c)]);
        // Dependent within the rounding of single-precision data: the exact
        // test alone (a singular value at 1.0E-6) keeps complex multiples
        // such as exp(2 pi i/3) v of a kept v as new vectors.
        std::vector<std::complex<double>> r(psi.size());
        // Starts from the rounded v and not from psi, so that the test judges the numbers that
        // will be stored.
        for (int c = 0; c < n; ++c) r[static_cast<std::size_t>(c)] = std::complex<double>(v[static_cast<std::size_t>(c)]);
        const double vnorm = norm2(r);
        // Gram-Schmidt is done twice: the second pass removes what the rounding of the first
        // leaves along the kept vectors.
        for (int pass = 0; pass < 2; ++pass)
          for (const auto& q : ortho) {
            std::complex<double> h = 0;
            for (int c = 0; c < n; ++c) h += std::conj(q[static_cast<std::size_t>(c)]) * r[static_cast<std::size_t>(c)];
            for (int c = 0; c < n; ++c) r[static_cast<std::size_t>(c)] -= h * q[static_cast<std::size_t>(c)];
          }
        const double rnorm = norm2(r);
        // The remainder is measured against the candidate's own length, so the verdict does not
        // depend on its scale. The null test above keeps vnorm from being zero.
        if (rnorm <= 1.0e-4 * vnorm) continue;
        bool dependent = false;
        if (b.nbas > 0) {
          if (full_test) {
            linear_dependentc(vec_view<const std::complex<float>>(v.data(), n), n,
                              mat_view<const std::complex<float>>(b.raw.data(), n, b.nbas), n, b.nbas, dependent);
          } else {
            dependent = dependence_test(dep, vec_view<const std::complex<float>>(v.data(), n));
          }
          if (mathgen_error) {
            // A test that fails counts as dependent. The error state is cleared below so that it
            // does not condemn the next candidate as well.
            console(mathgen_error_message.view());
            dependent = true;
          }
          init_err_mathgen();
        } else if (!full_test) {
          // The result is of no use for the first vector, which has nothing to depend on; the call
          // is made for its effect on dep, against which later candidates are tested.
          dependence_test(dep, vec_view<const std::complex<float>>(v.data(), n));
        }
        if (dependent) continue;
        // This candidate would be the 37th vector. The 36 found stay in b, but
        // projection_operators writes none of them once the flag is set.
        if (b.nbas == max_basis) {
          b.too_many_vectors = true;
          break;
        }
        // The normalised remainder serves the orthogonalisation of later candidates, while raw
        // receives the projected vector itself.
        for (auto& z : r) z /= rnorm;
        ortho.push_back(std::move(r));
        ++b.nbas;
        b.raw.insert(b.raw.end(), v.begin(), v.end());
        b.imag_flag.push_back(flag);
      }
  // normal form and real constants
  b.basis_list = b.raw;
  for (int i = 1; i <= b.nbas; ++i) {
    // x points at column i of basis_list and scales it in place; raw keeps the unscaled vector.
    std::complex<float>* x = b.basis_list.data() + static_cast<std::ptrdiff_t>((i - 1) * n);
    bool case_a = true;
    for (int c = 0; c < n && case_a; ++c) case_a = zbelongn(6.0f * x[c].real());
    for (int c = 0; c < n && case_a; ++c) case_a = zbelongn(6.0f * x[c].imag());
    // With all components multiples of 1/6 the vector is divided by its smallest non-zero
    // magnitude, so (1, -0.5, 0) becomes (2, -1, 0). Magnitudes up to 0.02 count as residue and
    // must not become the divisor; largest takes over when nothing exceeds that.
    if (case_a) {
      float m = 0, largest = 0;
      for (int c = 0; c < n; ++c)
        for (float p : {std::fabs(x[c].real()), std::fabs(x[c].imag())}) {
          if (p > 0.02f && (m == 0 || p < m)) m = p;
          largest = std::max(largest, p);
        }
      if (m == 0) m = largest;
      if (m > 0) {
        const float inv = 1.0f / m;
        for (int c = 0; c < n; ++c) x[c] *= inv;
      }
      continue;
    }
    // Otherwise only whole-number components can supply the divisor, and the largest above 1 does:
    // (2, 1.732, 0) becomes (1, 0.866, 0). Without one the vector stays as it is.
    float m = 1;
    for (int c = 0; c < n; ++c) {
      if (zbelongn(x[c].real()) && std::fabs(x[c].real()) > m) m = std::fabs(x[c].real());
      if (zbelongn(x[c].imag()) && std::fabs(x[c].imag()) > m) m = std::fabs(x[c].imag());
    }
    if (m > 1) {
      const float inv = 1.0f / m;
      for (int c = 0; c < n; ++c) x[c] *= inv;
    }
    // Records the magnitude of a non-integer part once; values within 0.001 of each other are one
    // constant. The sign is dropped because the expressions write it themselves.
    auto collect = [&](float p) {
      if (zbelongn(p)) return;
      const float a = std::fabs(p);
      for (float r : b.real_const)
        if (std::fabs(r - a) < 0.001f) return;
      if (static_cast<int>(b.real_const.size()) == max_const) {
        b.too_many_constants = true;
        return;
      }
      b.real_const.push_back(a);
    };
    // Runs after the scaling, since the constants must match the components as printed. Real parts
    // come first and so get the earlier names.
    for (int c = 0; c < n; ++c) collect(x[c].real());
    for (int c = 0; c < n; ++c) collect(x[c].imag());
  }
}

// -- text routines ------------------------------------------------------------------

std::string common_fact(const std::array<std::string, 3>& expr) {
  // Takes the two characters before the first dot as the name of a constant and moves it out when
  // it is in every term. " r0.u+r0.v", "-r0.u" and "0" give "r0.(u+v,-u,0)"; if a term lacks it,
  // the plain bracket is returned.
  const std::string out = "(" + rtrim(expr[0]) + "," + rtrim(expr[1]) + "," + rtrim(expr[2]) + ")";
  const std::size_t dot = out.find('.');
  if (dot == std::string::npos || dot < 2) return out;
  const std::string c = out.substr(dot - 2, 2);
  auto holds = [&](const std::string& e) {
    const std::string t = rtrim(e);
    const std::string both = no_blanks(t);
    // A component without a sign is a single term or a lone 0, and the 0 does not prevent the
    // factoring.
    if (t.find_first_of("+-") == std::string::npos) return t.find(c) != std::string::npos || both == "0";
    // the terms begin at every sign, and at the first character when that is none
    std::size_t start = 0;
    while (start < t.size()) {
      std::size_t next = t.find_first_of("+-", start + 1);
      if (next == std::string::npos) next = t.size();
      const std::string term = t.substr(start, next - start);
      if (!no_blanks(term).empty() && term.find(c) == std::string::npos) return false;
      start = next;
    }
    return true;
  };
  if (!holds(expr[0]) || !holds(expr[1]) || !holds(expr[2])) return out;
  std::array<std::string, 3> e;
  for (int m = 0; m < 3; ++m) {
    std::string t = expr[static_cast<std::size_t>(m)];
    // Three characters go at a time: the two of the name and the dot.
    for (std::size_t p; (p = t.find(c + ".")) != std::string::npos;) t.erase(p, 3);
    e[static_cast<std::size_t>(m)] = no_blanks(t);
  }
  return c + ".(" + e[0] + "," + e[1] + "," + e[2] + ")";
}

namespace {

// B negated as text: the character after the last ",", the one after the first
// "," and the first character each lose a "-", keep a "0" or get a "-".
std::string negate_vector_text(std::string b) {
  // The places are changed from right to left, so that an inserted or erased character does not
  // shift the ones still to be treated. "u,-v,0" becomes "-u,v,0".
  auto flip = [&](std::size_t p) {
    if (p >= b.size()) return;
    if (b[p] == '-') b.erase(p, 1);
    else if (b[p] != '0') b.insert(p, 1, '-');
  };
  const std::size_t last = b.rfind(','), first = b.find(',');
  if (last != std::string::npos) flip(last + 1);
  if (first != std::string::npos && first != last) flip(first + 1);
  flip(0);
  return no_blanks(b);
}

}  // namespace

// Joins the two parts and takes out a vector that they share: "Sk(1):r0.(u,v,0)" and
// "+ir1.(u,v,0)" become "Sk(1): (r0+i.r1).(u,v,0)". The positions are counted in text without
// blanks, which the caller has to supply.
std::string phase_fact(std::string_view re, std::string_view im) {
  std::string out = rtrim(re) + rtrim(im);
  if (std::count(out.begin(), out.end(), '.') < 2 || out.find('i') == std::string::npos) return out;
  // 1-based positions as in the description of the rewriting
  const std::size_t p1 = out.find('.') + 1, p2 = out.rfind('.') + 1, q = out.find('i') + 1;
  const std::size_t last = rtrim(out).size();
  // Returns early when the pieces are too short for a bracketed vector, as the unsigned lengths
  // for substr below could then wrap around.
  if (q < p1 + 5 || p2 <= q || last < p2 + 3) return out;
  const std::string a = out.substr(p1 + 1, q - 3 - (p1 + 2) + 1);
  const std::string b = out.substr(p2 + 1, (last - 1) - (p2 + 2) + 1);
  auto rewrite = [&](std::string o) {
    // Blanks out the vector of the real part, then that of the imaginary part except for its last
    // bracket, which stays behind to close the new factor.
    for (std::size_t p = p1; p <= q - 2; ++p) o[p - 1] = ' ';
    for (std::size_t p = p2; p <= last - 1; ++p) o[p - 1] = ' ';
    o = no_blanks(o);
    // Inserted after no_blanks, which would otherwise remove the blank behind the colon again.
    if (const std::size_t colon = o.find(':'); colon != std::string::npos) o.insert(colon + 1, " (");
    if (const std::size_t i = o.find('i'); i != std::string::npos) o.insert(i + 1, ".");
    return o + ".(" + a + ")";
  };
  if (a == b) return rewrite(out);
  // Opposite vectors share the one of the real part, with the sign before the i turned to minus:
  // (u,v,0) and (-u,-v,0) give "(r0-i.r1).(u,v,0)".
  if (a == negate_vector_text(b)) {
    std::string o = out;
    o[q - 2] = '-';
    return rewrite(o);
  }
  return out;
}

namespace {

// The three component expressions of atom j for the real or imaginary parts;
// T is the character count that tells whether any vector touches the atom.
int component_expressions(const irrep_basis& b, int j, bool imaginary, std::array<std::string, 3>& e) {
  // Collects one signed term per vector and component. With the letter u, the triple (1, -2, 0)
  // adds "+u" to the first text, "-2u" to the second and nothing to the third; 0.866 in a
  // non-integer triple adds "+r0.u" if it was recorded as r0.
  e = {"", "", ""};
  int t = 0;
  for (int i = 1; i <= b.nbas; ++i) {
    float x[3];
    for (int m = 0; m < 3; ++m) {
      const std::complex<float> z = b.at(3 * (j - 1) + m + 1, i);
      x[m] = imaginary ? z.imag() : z.real();
    }
    const char letter = coef_letter[static_cast<std::size_t>(i - 1)];
    // The three components are judged together: a single non-integer one sends the triple to the
    // branch that can write constants.
    const bool ints = zbelongn(x[0]) && zbelongn(x[1]) && zbelongn(x[2]);
    for (int m = 0; m < 3; ++m) {
      std::string& s = e[static_cast<std::size_t>(m)];
      if (ints) {
        const int v = nint(x[m]);
        if (v == 0) continue;
        s += v < 0 ? '-' : '+';
        if (std::abs(v) != 1) s += digit(std::abs(v));
      } else {
        if (!(std::fabs(x[m]) > 0.001f)) continue;
        s += x[m] <= 0 ? '-' : '+';
        if (!zbelongn(x[m])) {
          // Uses the tolerance with which the constants were collected, so a value finds the entry
          // it was merged into.
          for (std::size_t k = 0; k < b.real_const.size(); ++k)
            if (std::fabs(std::fabs(x[m]) - b.real_const[k]) < 0.001f) {
              s += std::string(const_name[k]) + ".";
              break;
            }
        } else if (const int v = nint(x[m]); v != 1 && v != -1) {
          s += digit(std::abs(v));
        }
      }
      s += letter;
      t += static_cast<int>(rtrim(s).size());
    }
  }
  for (std::string& s : e) {
    // A leading plus becomes a blank, which the callers strip. A component without terms gets a 0
    // only when some vector touches the atom; with t = 0 the texts stay empty and the caller omits
    // the part.
    if (!s.empty() && s[0] == '+') s[0] = ' ';
    if (t > 0 && rtrim(s).empty()) s = "0";
  }
  return t;
}

// Goes back from a name to its value; a name outside the recorded constants gives 0.
float const_value(const irrep_basis& b, std::string_view name) {
  for (std::size_t k = 0; k < b.real_const.size(); ++k)
    if (const_name[k] == name) return b.real_const[k];
  return 0;
}

}  // namespace

std::string fourier_line(int s, int j, const irrep_basis& b) {
  (void)s;
  std::array<std::string, 3> e;
  std::string re = ff("(a,i2,a)", "       Sk(", j, "): ");
  if (component_expressions(b, j, false, e) > 0) re += rtrim(common_fact(e));
  std::string im;
  // Trimmed, the label alone has 14 characters, so a length under 16 means that there is no real
  // part and the i needs no plus before it.
  if (component_expressions(b, j, true, e) > 0)
    im = (rtrim(re).size() < 16 ? "    i  " : "  + i  ") + rtrim(common_fact(e));
  // The blanks are removed first because phase_fact works by character positions. The two inserts
  // below then add the blank after the colon and the dot after the i, unless phase_fact has
  // already put them in.
  std::string out = phase_fact(no_blanks(re), no_blanks(im));
  if (const std::size_t c = out.find(':'); c != std::string::npos && (c + 1 >= out.size() || out[c + 1] != ' '))
    out.insert(c + 1, " ");
  if (const std::size_t i = out.find('i'); i != std::string::npos && (i + 1 >= out.size() || out[i + 1] != '.'))
    out.insert(i + 1, ".");
  // The sequence ").(" marks a line that phase_fact has rewritten; such a line gets the same
  // coefficient once more as a vector times an exponential.
  if (const std::size_t k0 = out.find(").("); k0 != std::string::npos && k0 >= 7) {
    const std::size_t k = k0 + 1;  // 1-based
    // The offsets back from the bracket rely on two-character names: in "(r0+i.r1).(" they reach
    // r1, r0 and the sign between them.
    const std::string bn = out.substr(k - 3, 2), an = out.substr(k - 8, 2);
    const float a = const_value(b, an);
    float bv = const_value(b, bn);
    if (out[k - 6] == '-') bv = -bv;
    // The angle of a + i b as a fraction of a turn: 0.5 and 0.866 give about 0.1667. Its sign goes
    // into the text of the exponent, so the number is printed without one.
    const float f = static_cast<float>(std::atan2(static_cast<double>(bv), static_cast<double>(a)) / (2 * M_PI));
    const std::string vec = rtrim(out.substr(k + 1, 40));
    out = rtrim(out) + " = " + vec + (f < 0 ? " . exp{-2.pi.i." : " . exp{ 2.pi.i.") + ff("(f10.7)", std::fabs(f)) + "}";
  }
  return rtrim(out);
}

// A triple is written as integers only when its three values are whole. The real and the imaginary
// line decide this separately, so one vector may have different formats in the two.
std::string bas_line(const irrep_basis& b, int j, bool imaginary) {
  std::string l = imaginary ? "BASI " : "BASR ";
  for (int i = 1; i <= b.nbas; ++i) {
    float v[3];
    for (int m = 0; m < 3; ++m) {
      const std::complex<float> z = b.at(3 * (j - 1) + m + 1, i);
      v[m] = imaginary ? z.imag() : z.real();
    }
    if (zbelongn(v[0]) && zbelongn(v[1]) && zbelongn(v[2]))
      l += ff("(3i3)", nint(v[0]), nint(v[1]), nint(v[2])) + " ";
    else
      l += ff("(3f8.4)", v[0], v[1], v[2]) + " ";
  }
  return rtrim(l);
}

// -- the site's output ---------------------------------------------------------------

namespace {

void write_table(int s, const irrep_basis& b) {
  const int nat = sv::nat(s);
  // Strips of at most four atoms: six atoms give 1:4 and 5:6.
  for (int a1 = 1; a1 <= nat; a1 += 4) {
    const int a2 = std::min(nat, a1 + 3);
    std::string symm = "              SYMM  ", atoms = "              Atoms:    ";
    for (int j = a1; j <= a2; ++j) {
      symm += rtrim(sv::atom_op_symbol(j, s).view()) + "   ";
      atoms += "  " + std::string(sv::atom_label(j, s).view()) + std::string(8, ' ');
    }
    line_out(symm);
    line_out(atoms);
    for (int i = 1; i <= b.nbas; ++i) {
      for (bool imag : {false, true}) {
        if (imag && !b.imag_flag[static_cast<std::size_t>(i - 1)]) continue;
        bool ints = true;
        // Tested over the whole vector and not just this strip, so that a line keeps one number
        // format from strip to strip.
        for (int c = 1; c <= b.n && ints; ++c) ints = zbelongn(imag ? b.at(c, i).imag() : b.at(c, i).real());
        std::string l = imag ? "               Im " : ff("(a,i2,a,i2,a,i2,a)", " BsV(", i, ",", a1, ":", a2, "):Re ");
        for (int j = a1; j <= a2; ++j) {
          float v[3];
          for (int m = 0; m < 3; ++m) {
            const std::complex<float> z = b.at(3 * (j - 1) + m + 1, i);
            v[m] = imag ? z.imag() : z.real();
          }
          // Both formats fill 15 characters, which keeps the columns under their atoms.
          l += "(" + (ints ? ff("(3i5)", nint(v[0]), nint(v[1]), nint(v[2])) : ff("(3f5.2)", v[0], v[1], v[2])) + ") ";
        }
        line_out(l);
      }
    }
    line_out(" ");
  }
}

void write_constants(const irrep_basis& b) {
  if (b.real_const.empty()) return;
  line_out("");
  line_out("");
  line_out("        Values of real constants r0,r1,...");
  std::string l(10, ' ');
  for (std::size_t k = 0; k < b.real_const.size(); ++k) {
    // Ten constants go on a line; the check for k > 0 keeps the first line from being written
    // empty.
    if (k > 0 && k % 10 == 0) {
      line_out(l);
      l.clear();
    }
    l += "    " + std::string(const_name[k]) + " = " + ff("(f10.6)", b.real_const[k]);
  }
  line_out(l);
  line_out("");
  const std::string m(7, ' ');
  line_out(m + " To simplify the expressions of the Fourier vector coefficients Sk(j), check combinations of values by pairs ");
  line_out(m + " Usually these real constants are related to k-vector, they can constitute real and/or imaginary parts of exp{+/-2.pi.i.K.T },");
  line_out(m + " being T the translation associated to a symmetry operator");
  line_out(m + " In many simple cases r0=cos(2.pi.k.t) and r1=sin(2.pi.k.t), etc ...");
  line_out(m + " Look for common factors and conjugation operations to further simplify the expressions ");
}

void write_block(int s, const irrep_basis& b) {
  block_out("");
  block_out(" ----- Block-of-lines for PCR start just below this line");
  // The lattice letter of the group of the run (the SPGR text may be a Hall
  // symbol, or absent when the group was given by generators).
  std::string letter(kp::spg.lattice_letter.view().substr(0, 1));
  // P stands in when the run has no usable lattice letter.
  if (letter.empty() || letter == " " || letter == "?") letter = "P";
  block_out(letter + " -1" + std::string(27, ' ') + "<--Space group symbol for hkl generation");
  block_out("! Nsym   Cen  Laue Ireps N_Bas ");
  block_out(ff("(5i6)", sv::nat(s), 1, 1, -1, b.nbas));
  block_out("! Real(0)-Imaginary(1) indicator for Ci");
  // With no vectors the loop below writes nothing, so an empty line holds the place of the
  // indicators.
  if (b.nbas == 0) block_out("");
  // One 0 per vector, nine to a line: 11 vectors give a line of nine and a line of two.
  for (int i = 0; i < b.nbas; i += 9) {
    std::string l;
    for (int k = i; k < std::min(b.nbas, i + 9); ++k) l += "  0";
    block_out(l);
  }
  // The vectors stand in the same order in the lines of each atom, matching the order of the
  // indicators above.
  for (int j = 1; j <= sv::nat(s); ++j) {
    block_out("SYMM " + std::string(sv::atom_op_symbol(j, s).view()));
    block_out(bas_line(b, j, false));
    block_out(bas_line(b, j, true));
  }
  block_out(" ----- End-of-block of lines for PCR ");
}

}  // namespace

// Relies on the multiplicities that decomp left for this site, and on atom data in symmetry_var
// that belong to s.
void projection_operators(int s) {
  line_out("");
  line_out(std::string(80, '-'));
  line_out("");
  line_out(" => Atomic components of the BASIS FUNCTIONS using PROJECTION OPERATORS: ");
  line_out(ff("(a,i2)", "                    Calculation for SITE number: ", s));
  line_out("                (Only non-null functions are written) ");
  line_out("");
  // Sets the tolerance for the whole-number tests of project_irrep and of the text routines, so it
  // has to come before the loop. It is not put back on return.
  set_epsg(0.002f);
  bool first = true;
  for (int nu = 1; nu <= kp::n_irreps; ++nu) {
    if (sv::irrep_mult(nu) == 0) continue;
    irrep_basis b;
    project_irrep(s, nu, b);
    // An irrep contained n times contributes n sets of d vectors: dimension 2 contained 3 times
    // should give 6.
    const int d = kp::irrep_dim(nu), expected = d * sv::irrep_mult(nu);
    const std::string head = ff("(a,i2,a,i2,a,i2,a)", " => Basis functions of Representation IRrep(", nu, ") of dimension ", d,
                                " contained", sv::irrep_mult(nu), " times in GAMMA");
    line_out("");
    line_out("   " + std::string(87, '+'));
    line_out(head);
    line_out("   " + std::string(87, '+'));
    line_out("");
    // The atom list is written to the block file once, ahead of the first contained irrep; if none
    // is contained it does not appear.
    if (first) {
      block_out(ff("(a,i2)", "                 X       Y       Z           for site: ", s));
      for (int j = 1; j <= sv::nat(s); ++j)
        block_out(ff("(a,a8,a,3f8.4,a,a60)", " -> ", sv::atom_label(j, s).view(), ": ", sv::xyz(1, j, s), sv::xyz(2, j, s),
                     sv::xyz(3, j, s), "  : ", sv::atom_op_text(j, s).view()));
      first = false;
    }
    block_out("");
    block_out(head);
    block_out(ff("(a,i2,a,i2)", "    Representation number    : ", nu, " for Site: ", s));
    block_out(ff("(a,i2)", "    Number of basis functions: ", b.nbas));
    // Beyond a limit the basis is incomplete, so nothing of it is written and the next irrep
    // follows. The wrong counts below only give a warning, and the output goes on.
    if (b.too_many_vectors || b.too_many_constants) {
      const std::string m = ff("(a,i2,a)", " => The basis functions of IRrep(", nu, ") are not written: ") +
                            (b.too_many_vectors ? "more than 36 independent basis vectors"
                                                : "more than 50 distinct real constants");
      console(m);
      line_out(m);
      block_out(m);
      continue;
    }
    if (b.nbas > expected) {
      const char* m = " => Warning! more basis functions than allowed! Look for linear dependencies ...";
      console(m);
      line_out("");
      line_out(m);
      block_out(m);
    } else if (b.nbas < expected) {
      const char* m = " => Warning! less basis functions than expected ... continue ...";
      console(m);
      line_out("");
      line_out(m);
      block_out(" => Warning! less basis functions than allowed! ");
    }
    write_table(s, b);
    line_out("");
    line_out(" ----- The Fourier coefficients are LINEAR COMBINATIONS of Basis Functions: coefficients u,v,w,p,q ....(may be complex!)");
    line_out("       ");
    line_out("       The general expressions of the Fourier coefficients Sk(j) of the atoms non-related ");
    line_out("       by lattice translations are the following:");
    for (int j = 1; j <= sv::nat(s); ++j) {
      line_out("");
      line_out(ff("(a,a60,a,a8,3f8.4)", "       SYMM ", sv::atom_op_symbol(j, s).view(), "   Atom: ", sv::atom_label(j, s).view(),
                  sv::xyz(1, j, s), sv::xyz(2, j, s), sv::xyz(3, j, s)));
      std::string l = fourier_line(s, j, b);
      // fourier_line returns trimmed text, so shorter lines are padded to 256 characters; longer
      // ones are written in full.
      if (l.size() < 256) l.resize(256, ' ');
      line_out(std::string(7, ' ') + l);
    }
    // Comes after the expressions and gives the values for the names used in them.
    write_constants(b);
    write_block(s, b);
  }
  line_out(std::string(80, '-'));
}

}  // namespace mod_irvanta
