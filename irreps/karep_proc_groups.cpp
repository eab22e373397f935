// karep_proc: augmented matrices, phases, group generation, the space group of
// the run and the little group of k.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/units.h"
#include "irreps/karep_proc.h"
#include "text/string_utilities.h"

namespace karep_proc {

namespace {
constexpr float pi_f = 3.14159265358979f;

// Maps the 1-based indices used throughout this module onto a 0-based span, so i must lie between
// 1 and the span's size; nothing checks it.
int& at(std::span<int> s, int i) { return s[static_cast<std::size_t>(i - 1)]; }

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int nint(float x) { return static_cast<int>(std::lround(x)); }

int det3(const aug_matrix& m) {
  return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}
int trace3(const aug_matrix& m) { return m(1, 1) + m(2, 2) + m(3, 3); }

// Translations are ignored on purpose. Two operations that differ only by a translation count as
// the same coset representative, and this test is what keeps the lists at one entry per rotation
// part.
bool same_rotation(const aug_matrix& x, const aug_matrix& y) {
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      if (x(i, j) != y(i, j)) return false;
  return true;
}

// Column 4 comes out as Rx ty + tx because y(4, 4) is 1. The translation is not brought back into
// one cell, so components may be negative or exceed 23 until reduce is applied.
aug_matrix product(const aug_matrix& x, const aug_matrix& y) {
  aug_matrix r;
  for (int i = 1; i <= 4; ++i)
    for (int j = 1; j <= 4; ++j) {
      int s = 0;
      for (int l = 1; l <= 4; ++l) s += x(i, l) * y(l, j);
      r(i, j) = s;
    }
  return r;
}

void out(int lun, const std::string& s) { unit_write(lun, s); }

std::string triplet(const aug_matrix& m) {
  vec3f t = translation_of(m);
  return std::string(trim_right(get_symsymbi(rotation_of(m), t)));
}
}  // namespace

mat3i rotation_of(const aug_matrix& m) {
  mat3i r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = m(i, j);
  return r;
}

vec3f translation_of(const aug_matrix& m) {
  vec3f t;
  for (int i = 1; i <= 3; ++i) t(i) = static_cast<float>(m(i, 4)) / 24.0f;
  return t;
}

// Translations are snapped to the 1/24 grid, which absorbs rounded input: 0.333 * 24 = 7.992 is
// stored as 8, exactly one third of a cell.
aug_matrix aug_of(const mat3i& rotation, const vec3f& translation) {
  aug_matrix m;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) m(i, j) = rotation(i, j);
    m(i, 4) = nint(translation(i) * 24.0f);
  }
  m(4, 4) = 1;
  return m;
}

// With n = 3 only the rotation parts are compared; n = 4 brings in the translations too, without
// reducing them modulo 24.
bool equal(int n, const op_list& a, int i, const op_list& b, int j) {
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c)
      if (a[static_cast<std::size_t>(i)](r, c) != b[static_cast<std::size_t>(j)](r, c)) return false;
  return true;
}

void matmult(const op_list& a, int i, const op_list& b, int j, op_list& c, int k) {
  // The product is completed in a local before the store, which is what allows position k of c to
  // be one of the operands.
  const aug_matrix p = product(a[static_cast<std::size_t>(i)], b[static_cast<std::size_t>(j)]);
  c[static_cast<std::size_t>(k)] = p;
}

void invert(const op_list& a, int i, op_list& b, int j) {
  // A copy, so that b(j) may be the same element as a(i).
  const aug_matrix m = a[static_cast<std::size_t>(i)];
  const int det = det3(m);
  aug_matrix r;
  // A singular rotation part is not inverted: the result then has zeros everywhere except element
  // (4, 4).
  if (det != 0) {
    // adjugate / determinant: exact for determinant +1 or -1
    r(1, 1) = (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) / det;
    r(1, 2) = (m(1, 3) * m(3, 2) - m(1, 2) * m(3, 3)) / det;
    r(1, 3) = (m(1, 2) * m(2, 3) - m(1, 3) * m(2, 2)) / det;
    r(2, 1) = (m(2, 3) * m(3, 1) - m(2, 1) * m(3, 3)) / det;
    r(2, 2) = (m(1, 1) * m(3, 3) - m(1, 3) * m(3, 1)) / det;
    r(2, 3) = (m(1, 3) * m(2, 1) - m(1, 1) * m(2, 3)) / det;
    r(3, 1) = (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1)) / det;
    r(3, 2) = (m(1, 2) * m(3, 1) - m(1, 1) * m(3, 2)) / det;
    r(3, 3) = (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) / det;
    // Uses the inverse rotation just computed, so it has to follow the nine assignments above. The
    // sum stays in whole 24ths.
    for (int row = 1; row <= 3; ++row)
      r(row, 4) = -(r(row, 1) * m(1, 4) + r(row, 2) * m(2, 4) + r(row, 3) * m(3, 4));
  }
  r(4, 4) = 1;
  b[static_cast<std::size_t>(j)] = r;
}

// The translations are already in 24ths, so k.(tA - tB) is directly a number of phase steps. For k
// = (1/2, 0, 0) and a difference of 12 the result is 6, a quarter turn; a difference of -12 gives
// -6, which is wrapped to 18.
float expon(const vec3f& k, const op_list& a, int i, const op_list& b, int j) {
  float x = 0.0f;
  for (int c = 1; c <= 3; ++c)
    x += k(c) * static_cast<float>(a[static_cast<std::size_t>(i)](c, 4) - b[static_cast<std::size_t>(j)](c, 4));
  float r = x - 24.0f * std::trunc(x / 24.0f);
  if (r < 0.0f) r += 24.0f;
  // A tiny negative sum becomes almost 24 after the wrap. It is set to 0 so that equal phases do
  // not end up at opposite ends of the range.
  if (24.0f - r < 0.0001f) r = 0.0f;
  return r;
}

void decmpl(std::complex<float> z, float& modulus, float& phase) {
  modulus = std::abs(z);
  // Zero has no direction: its phase is fixed at 0, and the division below is avoided.
  if (modulus == 0.0f) {
    phase = 0.0f;
    return;
  }
  float c = z.real() / modulus;
  if (c > 1.0f) c = 1.0f;  // rounding of the quotient must not leave acos's domain
  if (c < -1.0f) c = -1.0f;
  const float p = std::acos(c) * 12.0f / pi_f;
  // acos only covers 0 to 12 steps, so the imaginary part decides the half-plane. For z = -i, p is
  // 6 and the rebuilt imaginary part is +1 against -1, so the phase becomes 24 - 6 = 18.
  if (std::fabs(modulus * std::sin(p * pi_f / 12.0f) - z.imag()) > 0.1f)
    phase = 24.0f - p;
  else
    phase = p;
}

// The list is both input and output: the group grows from position 1 while the generators wait at
// the top. Here n is the next free position, hence order = n - 1. A generator whose rotation is
// already present adds nothing, and the next one then gets the same start.
void symgen(std::span<int> start, int n_gen, int& order, op_list& l) {
  l[1] = aug_matrix::identity();
  int n = 2;
  for (int i = 1; i <= n_gen; ++i) {
    at(start, i) = n;
    gener(l, 49 - i, l, n, at(start, i));
  }
  order = n - 1;
}

// H must fill positions 1 to s - 1, with the identity first, and n must equal s on entry. Each
// pass puts the next power of g at position n and, if its rotation is new, follows it with the
// rest of its coset. For a threefold g and s = 2, g goes to 2 and g^2 to 3; g^3 matches the
// identity, so the call ends with n = 4 and a group of order 3.
void gener(const op_list& s_list, int ig, op_list& l, int& n, int s) {
  const int h = s - 1;
  // The generator is copied into the list first and later powers use this copy, so its waiting
  // slot may be overwritten afterwards. With n = 49 the write still fits, as the list has
  // positions up to 49.
  l[static_cast<std::size_t>(n)] = s_list[static_cast<std::size_t>(ig)];
  const int pg = n;
  for (;;) {
    const int m = n;
    if (n > max_group_ops) return;  // the list is full
    // Position n - s + 1 is the head of the coset written last, because a coset has s - 1
    // elements. Multiplying it by g from the left gives the next power of g.
    if (m != pg) l[static_cast<std::size_t>(m)] = product(l[static_cast<std::size_t>(pg)], l[static_cast<std::size_t>(n - s + 1)]);
    // A repeated rotation ends the climb. The candidate stays at position n but is not counted,
    // since n has not moved.
    for (int q = 1; q <= n - 1; ++q)
      if (same_rotation(l[static_cast<std::size_t>(m)], l[static_cast<std::size_t>(q)])) return;
    // A coset takes h positions from n on and is added whole or not at all.
    if (n + h - 1 > max_group_ops) return;  // a block that does not fit: the list is full
    n = n + 1;
    for (int q = 2; q <= s - 1; ++q) {
      l[static_cast<std::size_t>(n)] = product(l[static_cast<std::size_t>(m)], l[static_cast<std::size_t>(q)]);
      n = n + 1;
    }
  }
}

// Adding 24 before the remainder keeps the result non-negative for components down to -24: -6
// becomes 18 and 24 becomes 0.
void reduce(const op_list& a, op_list& b, int n) {
  for (int i = 1; i <= n; ++i) {
    b[static_cast<std::size_t>(i)] = a[static_cast<std::size_t>(i)];
    for (int c = 1; c <= 3; ++c) b[static_cast<std::size_t>(i)](c, 4) = (a[static_cast<std::size_t>(i)](c, 4) + 24) % 24;
  }
}

// Occurrences beyond the size of pos are neither stored nor counted, and unused entries are 0.
// Looking for ';' in "a;b;c" gives positions 2 and 4.
void get_ipos(std::string_view text, char c, int& count, std::span<int> pos) {
  for (int& p : pos) p = 0;
  count = 0;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == c && static_cast<std::size_t>(count) < pos.size()) pos[static_cast<std::size_t>(count++)] = static_cast<int>(i + 1);
}

// ---- space group of the run ----

void get_generatorsk(int lun, std::string_view group_text, int& number, int& n_gen,
                     std::array<aug_matrix, max_generator_texts + 1>& gens, int& ierr, int n_gen_text,
                     std::optional<std::string_view> group_symbol) {
  ierr = 0;
  number = 0;
  n_gen = 0;
  // Clears the shared record, so nothing of an earlier group survives into this run.
  spg = ::space_group{};
  if (n_gen_text > 0) {
    const std::string_view t = trim_right(group_text);
    std::vector<text<30>> texts;
    std::size_t from = 0;
    for (;;) {
      const std::size_t semi = t.find(';', from);
      const std::string_view piece = semi == std::string_view::npos ? group_text.substr(from) : t.substr(from, semi - from);
      texts.emplace_back(trim_both(piece));
      if (semi == std::string_view::npos) break;
      from = semi + 1;
    }
    if (static_cast<int>(texts.size()) > max_generator_texts) {
      ierr = 1;
      set_error(karep_error, karep_error_message, " => More than 10 generators given for the space group");
      return;
    }
    set_spacegroup(group_text, spg, texts, static_cast<int>(texts.size()), "gen");
  } else if (group_symbol) {
    set_spacegroup(*group_symbol, spg, "ITC");
  } else {
    set_spacegroup(group_text, spg, force_hall);
  }
  // The symmetry library reports failure through its own error state, which is carried over here
  // into this module's.
  if (symm_error) {  // the record is not usable
    ierr = 1;
    set_error(karep_error, karep_error_message, symm_error_message.trimmed());
    return;
  }
  write_spacegroup(spg, lun, true);

  number = spg.number;
  // Generator i is record operator i + 1; a record may count a generator it
  // does not hold (P 1 counts one): only operators the record holds are taken.
  const int n_rec = std::max(0, std::min({spg.num_gen, max_generator_texts, spg.multiplicity - 1}));
  for (int i = 1; i <= n_rec; ++i) {
    const sym_oper& op = spg.ops[static_cast<std::size_t>(i)];
    gens[static_cast<std::size_t>(i - 1)] = aug_of(op.rotation, op.translation);
  }
  n_gen = n_rec;
  mat3i minus_one;
  minus_one(1, 1) = minus_one(2, 2) = minus_one(3, 3) = -1;
  // Code 2 puts the inversion at the origin, without translation. Code 0 takes its translation
  // from the record operator that follows the first num_ops ones. The array has one place more
  // than max_generator_texts for this entry.
  if (spg.centric_code == 2) {
    gens[static_cast<std::size_t>(n_gen++)] = aug_of(minus_one, vec3f{});
  } else if (spg.centric_code == 0) {
    gens[static_cast<std::size_t>(n_gen++)] = aug_of(minus_one, spg.ops[static_cast<std::size_t>(spg.num_ops)].translation);
  }

  out(lun, ffmt("(/,a,i3,/)", " => Number of generators of space group: ", n_gen));
  for (int i = 1; i <= n_rec; ++i)
    out(lun, ffmt("(a,i1,a,a)", " GEN(", i, "): ", spg.op_texts[static_cast<std::size_t>(i)].view()));
  // The inversion was appended last, so n_gen is its number.
  if (spg.centric_code != 1)
    out(lun, ffmt("(a,i1,a,a)", " GEN(", n_gen, "): ", spg.op_texts[static_cast<std::size_t>(spg.num_ops)].view()));
}

void space_group(int lun, std::string_view group_text, int quiet_group, std::span<int> start, int& n_gen, int& order,
                 op_list& ops, int n_gen_text, std::optional<std::string_view> group_symbol) {
  std::array<aug_matrix, max_generator_texts + 1> gens{};
  int number = 0, ierr = 0;
  order = 0;
  get_generatorsk(lun, group_text, number, n_gen, gens, ierr, n_gen_text, group_symbol);
  if (ierr == 1) {
    out(unit_stdout, std::string(" => Generators of the Space group: ") + std::string(group_text) + " not determined!\n");
    out(unit_stdout, " => Please provide the generators in a XX.in file\n");
    // An error already raised keeps its more specific message.
    if (!karep_error) set_error(karep_error, karep_error_message, " => Generators of the Space group not determined!");
    return;
  }
  // Generator 1 goes to position 48, generator 2 to 47 and so on, the places symgen reads.
  for (int i = 1; i <= n_gen; ++i) ops[static_cast<std::size_t>(49 - i)] = gens[static_cast<std::size_t>(i - 1)];
  symgen(start, n_gen, order, ops);
  if (karep_error) return;

  // Generators in an order where one does not normalise the group before it
  // leave cosets out, or repeat some: keep the first representative of each
  // rotation part, then complete the list by the record's operators and by
  // closure.
  {
    int kept = 0;
    // Compacts in place: kept never exceeds i, so no entry is overwritten before it has been read.
    // The identity stays at position 1.
    for (int i = 1; i <= order; ++i) {
      bool seen = false;
      for (int q = 1; q <= kept && !seen; ++q) seen = same_rotation(ops[static_cast<std::size_t>(q)], ops[static_cast<std::size_t>(i)]);
      if (!seen) ops[static_cast<std::size_t>(++kept)] = ops[static_cast<std::size_t>(i)];
    }
    order = kept;
  }
  auto has_rotation = [&](const aug_matrix& m) {
    for (int q = 1; q <= order; ++q)
      if (same_rotation(m, ops[static_cast<std::size_t>(q)])) return true;
    return false;
  };
  // An operation whose rotation is already listed counts as success; false means only that the
  // list is full and the error is set.
  auto append = [&](const aug_matrix& m) {
    if (has_rotation(m)) return true;
    if (order >= max_group_ops) {
      set_error(karep_error, karep_error_message, " => More than 48 coset representatives in a group");
      return false;
    }
    ops[static_cast<std::size_t>(++order)] = m;
    return true;
  };
  const int n_record = std::min(spg.multiplicity, max_sym_ops);
  for (int q = 0; q < n_record; ++q) {
    const sym_oper& op = spg.ops[static_cast<std::size_t>(q)];
    if (!append(aug_of(op.rotation, op.translation))) return;
  }
  // Both bounds read order afresh, so representatives appended during the loops take part in the
  // passes that follow. The loops end because append refuses a 49th.
  for (int a = 1; a <= order; ++a)
    for (int b = 1; b <= order; ++b)
      if (!append(product(ops[static_cast<std::size_t>(a)], ops[static_cast<std::size_t>(b)]))) return;
  // Stored before the quiet return, so the order is available even when no listing is wanted.
  sg_order = order;

  if (quiet_group == 1) return;
  out(lun, std::string("\n  TRANSLATIONAL COSET REPRESENTATIVES OF SPACE GROUP: ") + std::string(group_text) + "\n\n");
  out(lun, "  Num          Symmetry-Element                  Eqv. Positions \n");
  out(lun, " -------------------------------------------------------------- \n");
  for (int i = 1; i <= order; ++i) {
    const aug_matrix& m = ops[static_cast<std::size_t>(i)];
    const std::string symbol = symmetry_symbol_str(rotation_of(m), translation_of(m));
    out(lun, ffmt("(a,i3,a,a,a)", " (", i, ")   ", padded(symbol, 40), triplet(m)));
  }
  out(lun, "\n");
}

// ---- little group ----

void little_group(int lun, std::string_view lattice, std::string_view label, const vec3f& k, int n_sg,
                  const op_list& sg, std::span<int> gs, int& n_gen, int& n_k, int& n_gen0, op_list& gk) {
  // On entry sg(1) and gk(1) must both hold the identity: the scan starts at 2 and counts it
  // unseen, and nothing here writes gk(1), although gener needs it to recognise when the powers of
  // a generator close.
  const text<2> lab(label.substr(0, std::min<std::size_t>(2, label.size())));
  const text<2> latt(lattice.substr(0, std::min<std::size_t>(2, lattice.size())));
  out(lun, ffmt("(a,a,/)", " THE GENERATORS OF THE LITTLE GROUP OF BRILLOUIN ZONE POINT ", lab.view()));

  op_list members{};
  std::array<std::array<bool, 6>, op_list_size> flag{};  // flags 1..5 of each member
  int inversion = 0;
  n_k = 1;
  for (int i = 2; i <= n_sg; ++i) {
    const aug_matrix& r = sg[static_cast<std::size_t>(i)];
    float d[3];
    int nn[3];
    bool member = true;
    for (int j = 1; j <= 3; ++j) {
      // Forms the row vector k R and subtracts k; the operation can belong to G_k only if all
      // three differences are integers within 0.0001.
      float s = 0.0f;
      for (int c = 1; c <= 3; ++c) s += k(c) * static_cast<float>(r(c, j));
      d[j - 1] = s - k(j);
      nn[j - 1] = nint(d[j - 1]);
      if (!(std::fabs(d[j - 1] - static_cast<float>(nn[j - 1])) < 0.0001f)) member = false;
    }
    if (!member) continue;
    // The second character is the centring letter. In a centred lattice not every integer triple
    // is a reciprocal lattice vector, so the differences must also meet its reflection condition.
    // For k = (1/2, 0, 0) the inversion gives (-1, 0, 0): accepted for P, refused for C because
    // the sum is odd. The remainders are compared with 0 only, so negative sums need no special
    // care.
    const char c2 = latt[1];
    if (c2 == 'A') member = (nn[1] + nn[2]) % 2 == 0;
    else if (c2 == 'B') member = (nn[0] + nn[2]) % 2 == 0;
    else if (c2 == 'C') member = (nn[0] + nn[1]) % 2 == 0;
    // "HR", and any other R-centred record (the triclinic -R 1 reads "aR"):
    // the same centring vectors, the same condition.
    else if (c2 == 'R') member = (-nn[0] + nn[1] + nn[2]) % 3 == 0;
    else if (c2 == 'F') member = (nn[0] + nn[1]) % 2 == 0 && (nn[1] + nn[2]) % 2 == 0;
    else if (c2 == 'I') member = (nn[0] + nn[1] + nn[2]) % 2 == 0;
    if (!member) continue;
    ++n_k;
    members[static_cast<std::size_t>(n_k)] = r;
    auto& f = flag[static_cast<std::size_t>(n_k)];
    // Flags 1 to 4 are the classes tried in turn as generators: diagonal matrices, trace 0
    // (threefold axes among the proper rotations), twofold axes, then anything. Flag 4 also means
    // "not yet generated" and is cleared once the member turns up in gk. Flag 5 marks proper
    // rotations.
    f[1] = r(1, 2) == 0 && r(1, 3) == 0 && r(2, 1) == 0 && r(2, 3) == 0 && r(3, 1) == 0 && r(3, 2) == 0;
    f[2] = trace3(r) == 0;
    f[3] = det3(r) == 1 && trace3(r) == -1;
    f[4] = true;
    f[5] = det3(r) > 0;
    if (trace3(r) == -3 && det3(r) == -1) inversion = n_k;
  }

  int n = 2, s = 2;
  n_gen = 0;
  // Extends gk by the cosets of member l, clears flag 4 of the members now covered, and records
  // where the generator stands. Then s moves to the new end, so that the whole group so far is H
  // for the next call.
  auto add_generator = [&](int l) {
    if (n_gen >= max_chain) {
      set_error(karep_error, karep_error_message, " => More than 5 generators for the little group");
      return;
    }
    gener(members, l, gk, n, s);
    for (int q = 2; q <= n_k; ++q)
      for (int e = s - 1; e <= n - 1; ++e)
        if (same_rotation(members[static_cast<std::size_t>(q)], gk[static_cast<std::size_t>(e)])) flag[static_cast<std::size_t>(q)][4] = false;
    ++n_gen;
    at(gs, n_gen + 1) = s;
    s = n;
  };
  // Proper rotations come first, and the class order keeps each step at index 2 or 3. For the
  // rotations of 432 the chain is two diagonal twofolds, a threefold and a diagonal-direction
  // twofold, with orders 2, 4, 12 and 24.
  for (int c = 1; c <= 4 && !karep_error; ++c)
    for (int l = 2; l <= n_k && !karep_error; ++l) {
      const auto& f = flag[static_cast<std::size_t>(l)];
      if (f[5] && f[4] && f[static_cast<std::size_t>(c)]) add_generator(l);
    }
  // The proper rotations form at most half of a group with improper members, so a single improper
  // generator completes it. The inversion is preferred when G_k contains it.
  if (!karep_error && n - 1 != n_k) {
    int pick = 0;
    if (inversion != 0 && flag[static_cast<std::size_t>(inversion)][4]) pick = inversion;
    for (int c = 1; c <= 4 && pick == 0; ++c)
      for (int l = 2; l <= n_k && pick == 0; ++l) {
        const auto& f = flag[static_cast<std::size_t>(l)];
        if (f[4] && f[static_cast<std::size_t>(c)]) pick = l;
      }
    if (pick != 0) add_generator(pick);
  }
  if (karep_error) return;
  if (n - 1 != n_k) {
    set_error(karep_error, karep_error_message, " => The generators do not give the whole little group");
    return;
  }
  at(gs, 1) = 1;
  n_gen0 = n_gen;
  // The trivial group gets the identity at position 1 as its one generator, so that the chain is
  // never empty; n_gen0 still tells 0.
  if (n_gen == 0) {
    at(gs, 2) = 1;
    n_gen = 1;
  }
  if (n_gen < 2)
    out(lun, ffmt("(a,a,/)", " The little group can be ", "generated from the following elements: "));
  else
    out(lun, ffmt("(a,a,i1,a,/)", " The little group can ", "be generated from the following ", n_gen, " elements:-"));
  for (int i = 1; i <= n_gen; ++i)
    out(lun, ffmt("(a,i1,a,a)", "  => GENk(", i, "): ", triplet(gk[static_cast<std::size_t>(at(gs, i + 1))])));
}

}  // namespace karep_proc
