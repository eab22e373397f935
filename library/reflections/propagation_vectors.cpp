// propagation_vectors: the little group and the star of a propagation vector.
#include "reflections/propagation_vectors.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "numerics/math_gen.h"  // zbelongv: integrality within the library's tolerance
#include "reflections/reflections_utilities.h"
#include "reflections/reflections_utilities_internal.h"

namespace {

// Skips leading blanks and folds to upper case, so " c" gives 'C'. An empty or all-blank text
// gives ' ', which matches no centring letter and leaves the choice to the caller's fallback.
char lattice_char(std::string_view lattice) {
  std::size_t i = 0;
  while (i < lattice.size() && lattice[i] == ' ') ++i;
  if (i == lattice.size()) return ' ';
  const char c = lattice[i];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool known_letter(char c) { return c == 'P' || c == 'A' || c == 'B' || c == 'C' || c == 'I' || c == 'R' || c == 'F'; }

// Centring condition on the integral vector d; unknown letters give unknown_answer.
bool centring_condition(const vec3f& d, char letter, bool unknown_answer) {
  // The components must already have passed zbelongv, which accepts values slightly off an
  // integer. Rounding matters here: truncation would turn 0.9999 into 0 and flip the parity.
  const int h = static_cast<int>(std::lround(d(1))), k = static_cast<int>(std::lround(d(2))),
            l = static_cast<int>(std::lround(d(3)));
  auto even = [](int v) { return v % 2 == 0; };
  switch (letter) {
    case 'P': return true;
    case 'A': return even(k + l);
    case 'B': return even(h + l);
    case 'C': return even(h + k);
    case 'I': return even(h + k + l);
    // Negative sums work too, since only a zero remainder is tested: (1,0,0) gives -1 and fails,
    // (1,0,1) gives 0 and passes.
    case 'R': return (-h + k + l) % 3 == 0;
    case 'F': return even(h + k) && even(h + l) && even(k + l);
    default: return unknown_answer;
  }
}

std::span<const vec3f> vectors_of(const space_group& g) {
  // The count is clamped to the array size, so a bad num_lattice cannot make the span run past the
  // stored vectors. An empty span leaves integrality as the only condition in k_equiv.
  const int n = std::clamp(g.num_lattice, 0, max_lattice_vectors);
  return std::span<const vec3f>(g.lattice_vectors.data(), static_cast<std::size_t>(n));
}

// Equivalence modulo the reciprocal lattice of the group's centring: by its
// letter, or by its translations when the letter names no conventional centring.
bool equiv_in(const vec3f& a, const vec3f& b, const space_group& g) {
  const char c = lattice_char(g.lattice_letter.view());
  if (known_letter(c)) return k_equiv(a, b, std::string_view(&c, 1));
  return k_equiv(a, b, vectors_of(g));
}

}  // namespace

// An unknown or blank letter yields false here, even for identical vectors; k_equiv_minus_k
// answers true in that case once 2k is integral.
bool k_equiv(const vec3f& k1, const vec3f& k2, std::string_view lattice) {
  const vec3f d = k1 - k2;
  if (!zbelongv(d)) return false;
  return centring_condition(d, lattice_char(lattice), false);
}

// The integral difference d belongs to the reciprocal lattice when d.t is an integer for each
// centring translation t. With t = (1/2,1/2,1/2), d = (1,0,0) gives 0.5 and is refused, while
// (1,1,0) gives 1 and passes. The tolerance absorbs translations such as 1/3 that are stored
// inexactly.
bool k_equiv(const vec3f& k1, const vec3f& k2, std::span<const vec3f> lattice_vectors) {
  const vec3f d = k1 - k2;
  if (!zbelongv(d)) return false;
  for (const vec3f& t : lattice_vectors) {
    const double p = std::round(d(1)) * t(1) + std::round(d(2)) * t(2) + std::round(d(3)) * t(3);
    if (std::fabs(p - std::round(p)) > 1.0e-3) return false;
  }
  return true;
}

// k and -k differ by 2k, so that vector is tested. For k = (1/2,0,0) it is (1,0,0): accepted for
// P, refused for C because h+k is odd.
bool k_equiv_minus_k(const vec3f& k, std::string_view lattice) {
  const vec3f d = k + k;
  if (!zbelongv(d)) return false;
  return centring_condition(d, lattice_char(lattice), true);
}

// Sorts the operators by the image k.R: those that return k up to a reciprocal lattice vector form
// G_k, and the others are grouped by the arm they reach. Neither k nor g may refer into gk, which
// is cleared first. Operator 1 is taken as the identity.
void k_star(const vec3f& k, const space_group& g, group_k& gk) {
  gk = group_k{};
  gk.group = g;
  gk.num_gk = 1;
  gk.gk(1) = 1;
  // The gk array is used from both ends: members of G_k from the front, the representative
  // operator of each arm from the back, with arm m at max_gk_ops + 1 - m.
  gk.gk(max_gk_ops) = 1;
  gk.coset(1, 1) = 1;
  gk.num_arms = 1;
  gk.arms[0] = k;
  // The inversion, or for an acentric group no operator at all, decides this:
  // k.(-1) = -k in either case.
  gk.minus_k_equiv = equiv_in(k, -k, g);
  std::array<int, max_k_arms> count{};
  count[0] = 1;
  const int n = refl_detail::scanned_inverted_count(g);
  for (int i = 2; i <= n; ++i) {
    const mat3i& r = g.ops[static_cast<std::size_t>(i - 1)].rotation;
    // A list given in full repeats each rotation with the centring
    // translations; k.R depends on the rotation only.
    bool seen = false;
    for (int j = 1; j < i && !seen; ++j) seen = g.ops[static_cast<std::size_t>(j - 1)].rotation == r;
    if (seen) continue;
    const vec3f kp = hr_r(k, r);
    // For k = (1/2,0,0), a rotation giving (-1/2,0,0) differs by (-1,0,0): under P it joins G_k,
    // under C it starts a new arm.
    if (equiv_in(kp, k, g)) {
      if (gk.num_gk < max_k_ops_per_arm) {
        ++gk.num_gk;
        gk.gk(gk.num_gk) = i;
        gk.coset(gk.num_gk, 1) = i;
        count[0] = gk.num_gk;
      }
      continue;
    }
    // The arm number is 1-based, and 0 means that no arm found so far is equivalent to this image.
    int arm = 0;
    for (int j = 1; j <= gk.num_arms && arm == 0; ++j)
      if (equiv_in(kp, gk.arms[static_cast<std::size_t>(j - 1)], g)) arm = j;
    if (arm > 0) {
      int& c = count[static_cast<std::size_t>(arm - 1)];
      if (c < max_k_ops_per_arm) gk.coset(++c, arm) = i;
    } else if (gk.num_arms < max_k_arms) {
      const int m = ++gk.num_arms;
      gk.arms[static_cast<std::size_t>(m - 1)] = kp;
      gk.gk(max_gk_ops + 1 - m) = i;
      gk.coset(1, m) = i;
      count[static_cast<std::size_t>(m - 1)] = 1;
    }
  }
}

// Tries the operators of G_k on h until one gives k. The opposite reflection counts only if
// friedel is set, centric_code is not 2 and k is equivalent to -k.
bool hk_equiv(const vec3f& h, const vec3f& k, const group_k& gk, bool friedel) {
  const int n = std::clamp(gk.num_gk, 0, max_k_ops_per_arm);
  for (int i = 1; i <= n; ++i) {
    const int op = gk.gk(i);
    if (op < 1 || op > max_sym_ops) continue;
    const vec3f hp = hr_r(h, gk.group.ops[static_cast<std::size_t>(op - 1)].rotation);
    if (hkl_equalr(hp, k)) return true;
    if (gk.group.centric_code != 2 && friedel && gk.minus_k_equiv && hkl_equalr(-hp, k)) return true;
  }
  return false;
}

void write_group_k(const group_k& gk, std::optional<int> unit) {
  const space_group& g = gk.group;
  auto op_text = [&](int i) -> std::string_view {
    if (i < 1 || i > max_sym_ops) return {};
    return g.op_texts[static_cast<std::size_t>(i - 1)].trimmed();
  };
  const vec3f& k = gk.arms[0];
  std::string out;
  out += "\n      PROPAGATION VECTOR GROUP INFORMATION\n";
  out += "      ====================================\n\n";
  out += ffmt("(' => The input propagation vector is: K=(',3f8.4,' )')", k(1), k(2), k(3));
  out += gk.minus_k_equiv ? " => K .. IS .. equivalent to -K \n" : " => K .. IS NOT .. equivalent to -K \n";
  out += " => The operators following the k-vectors constitute the co-set decomposition G[Gk]\n";
  out += "    The list of equivalent k-vectors are also given on the right of operators.\n";
  out += ffmt("(' => The star of K is formed by the following ',i3,' vectors:')", gk.num_arms);
  out += "\n";
  std::size_t width = 0;
  for (int i = 1; i <= std::clamp(g.multiplicity, 0, max_sym_ops); ++i) width = std::max(width, op_text(i).size());
  const int arms = std::clamp(gk.num_arms, 0, max_k_arms);
  for (int j = 1; j <= arms; ++j) {
    const vec3f& a = gk.arms[static_cast<std::size_t>(j - 1)];
    const int rep = gk.gk(max_gk_ops + 1 - j);
    const std::string prefix = equiv_in(-k, a, g) ? "  Eqv. -K: " : std::string(11, ' ');
    std::string label = "k_" + std::to_string(j);
    // Padding to four characters keeps "k_1" and "k_10" aligned.
    label.resize(4, ' ');
    out += "\n";
    out += prefix + label + ffmt("(' = (',3f8.4,' )    Op: (',i3,') ',a)", a(1), a(2), a(3), rep, op_text(rep));
    for (int r = 2; r <= max_k_ops_per_arm; ++r) {
      const int op = gk.coset(r, j);
      // k_star fills each coset without gaps, so the first zero ends it. Row 1 is the
      // representative already printed beside the arm.
      if (op == 0) break;
      const vec3f kr = (op >= 1 && op <= max_sym_ops) ? hr_r(k, g.ops[static_cast<std::size_t>(op - 1)].rotation) : vec3f{};
      // The 49 blanks put "Op:" under that of the arm line: 11 for the prefix, 4 for the label and
      // 34 for the vector and its punctuation.
      out += std::string(49, ' ') + ffmt("('Op: (',i3,') ',a,'  -> ( ',3f8.4,' )')", op, padded(op_text(op), width),
                                         kr(1), kr(2), kr(3));
    }
  }
  out += "\n => G_k has the following symmetry operators: \n\n";
  for (int i = 1; i <= std::clamp(gk.num_gk, 0, max_k_ops_per_arm); ++i)
    out += ffmt("(4x,i3,' SYMM(',i3,') = ',a)", i, gk.gk(i), op_text(gk.gk(i)));
  if (g.centric_code == 1 && !gk.minus_k_equiv) {
    out += "\n => The original space group is non-centrosymmetric and K is not equivalent to -K\n";
    out += "    If the vector k=-K does not appear within the arm of the K-vector, the propagation\n";
    out += "    vector k=-K should be included in applications where final vector components have \n";
    out += "    to be real values.\n\n";
  }
  unit_write(unit.value_or(unit_stdout), out);
}
