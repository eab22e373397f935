// crystallographic_symmetry: changes of setting (table conventions and
// arbitrary changes of basis and origin) and t-subgroups.
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numerics/math_3d.h"       // matrix_inverse, determ_a_i
#include "numerics/math_gen.h"      // modulo_lat, zbelongm
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // set_system_equiv, system_equiv, find_spgr_number
#include "text/string_utilities.h"  // pack_string, u_case

namespace {

// ---- operators as 4x4 integer matrices, translations in 24ths ----

struct op24 {
  // An operator maps x to r x + t, with t counted in 24ths of the cell so that products add and
  // compare exactly, free of float drift.
  mat3i r{};
  vec3i t{};
};

// Rounds to the nearest 24th and folds into 0..23: 1/3 gives 8, and -0.25 gives -6, then 42 % 24 =
// 18, which is 3/4.
int to24(float u) { return ((static_cast<int>(std::lround(24.0f * u)) + 48) % 24 + 24) % 24; }

op24 op24_of(const mat3i& r, const vec3f& t) { return op24{r, vec3i{{to24(t(1)), to24(t(2)), to24(t(3))}}}; }

// b acts first: a(b(x)) = ra rb x + ra tb + ta. The sum is not folded back into 0..23;
// translation_of does the reduction at the end of a chain.
op24 product(const op24& a, const op24& b) {
  op24 c;
  c.r = a.r * b.r;
  c.t = a.r * b.t + a.t;
  return c;
}

vec3f translation_of(const vec3i& t) {
  const float unit = 1.0f / 24.0f;
  return modulo_lat(vec3f{{static_cast<float>(t(1)) * unit, static_cast<float>(t(2)) * unit, static_cast<float>(t(3)) * unit}});
}

// IT has no column, being the setting the other transformations start from, so it yields an empty
// view. setting_change never asks for it.
std::string_view convention_text(const system_equiv_row& row, std::string_view code) {
  if (code == "ML") return row.ml.view();
  if (code == "KO") return row.ko.view();
  if (code == "BC") return row.bc.view();
  if (code == "ZA") return row.za.view();
  return {};
}

bool known_option(std::string_view code) {
  return code == "IT" || code == "ML" || code == "KO" || code == "BC" || code == "ZA";
}

// Upper-cases and pads to two characters, so "it" and "Italian" both give "IT", while a lone "M"
// becomes "M " and is refused as unknown. A blank option stays blank and gets its own message.
std::string two_chars(std::string_view s) {
  std::string r = u_case(s.substr(0, std::min<std::size_t>(2, s.size())));
  while (r.size() < 2) r += ' ';
  return r;
}

}  // namespace

// Rewrites g in place from one convention to another. The error returns all come before the first
// write to the operators, so a refused change leaves the group as it was, with first and second
// empty.
void setting_change(std::string_view from, std::string_view to, space_group& g, text<35>& first, text<35>& second) {
  init_err_symm();
  set_system_equiv();
  first.clear();
  second.clear();
  const std::string a = two_chars(from), b = two_chars(to);
  if (trim_right(a).empty() || trim_right(b).empty()) {
    set_error(symm_error, symm_error_message, " Blank Option");
    return;
  }
  // Tested before the number is used to look up the row and the transformations.
  if (g.number < 1 || g.number > 230) {
    set_error(symm_error, symm_error_message, " Space Group Not Defined...");
    return;
  }
  if (!known_option(a) || !known_option(b)) {
    set_error(symm_error, symm_error_message, " Unknown setting option: ", known_option(a) ? b : a);
    return;
  }
  // The table transforms the default setting of the number; a group built in
  // another setting of it (another origin or axes) would come out wrong.
  const int row = find_spgr_number(g.number);
  if (trim_both(g.hall_symbol.view()) != trim_both(spgr_table_row(row).hall.view())) {
    set_error(symm_error, symm_error_message, " The group is not in the reference setting of its number");
    return;
  }
  const text<80> new_setting_text(std::string("Changed from ") + a + " to " + b);
  // Nothing to transform: just the setting text changes, and first and second stay empty.
  if (a == b) {
    g.setting_text = new_setting_text;
    return;
  }

  // S1..S4 as in W = (S3.S1).op.(S2.S4): IT -> C uses C.op.C^-1, C -> IT the
  // inverse, C -> D the two in turn.
  const system_equiv_row& eq = system_equiv(g.number);
  // Slot 0 is unused so that the subscripts match S1..S4. Slots that a case does not fill stay
  // identities and drop out of the products.
  sym_oper s[5];
  for (int k = 1; k <= 4; ++k) s[k].rotation = mat3i::identity();
  std::string_view last_text;
  // The order of the two targets sets the direction. IT to ML puts C in S1 and C^-1 in S2; ML to
  // IT swaps them. ML to KO fills all four, giving left = C(KO) C(ML)^-1 and right = C(ML)
  // C(KO)^-1.
  auto read = [&](std::string_view code, sym_oper& direct, sym_oper& inverse) -> bool {
    const std::string_view t = convention_text(eq, code);
    read_xsym(t, 1, direct.rotation, direct.translation);
    if (symm_error) return false;
    // Only unimodular transformations keep the cell: the others (primitive
    // cells of centred lattices) have no integral inverse to combine with.
    if (std::abs(determ_a_i(direct.rotation)) != 1) {
      set_error(symm_error, symm_error_message, " The transformation changes the cell: ", trim_both(t));
      return false;
    }
    inverse_symm(direct.rotation, direct.translation, inverse.rotation, inverse.translation);
    last_text = t;
    return !symm_error;
  };
  sym_oper inverse_out;
  if (a == "IT") {
    if (!read(b, s[1], s[2])) return;
    inverse_out = s[2];
  } else if (b == "IT") {
    if (!read(a, s[2], s[1])) return;
    inverse_out = s[1];
  } else {
    if (!read(a, s[2], s[1])) return;
    if (!read(b, s[3], s[4])) return;
    inverse_out = s[4];
  }

  // left and right are inverse to each other up to whole cells, so left.op.right is a conjugation
  // and the products of the operators are preserved.
  const op24 left = product(op24_of(s[3].rotation, s[3].translation), op24_of(s[1].rotation, s[1].translation));
  const op24 right = product(op24_of(s[2].rotation, s[2].translation), op24_of(s[4].rotation, s[4].translation));
  const int m = std::clamp(g.multiplicity, 0, max_sym_ops);
  for (int i = 0; i < m; ++i) {
    sym_oper& op = g.ops[static_cast<std::size_t>(i)];
    const op24 w = product(product(left, op24_of(op.rotation, op.translation)), right);
    op.rotation = w.r;
    // Worked case: a shift of 1/4 along a has left.t = 6 and right.t = 18. The inversion at the
    // origin becomes -18 + 6 = -12, or -1/2, which is the same as 1/2: the centre now lies at 1/4.
    op.translation = translation_of(w.t);
    // The texts are rewritten with the operators, as get_t_subgroups reads its generators from the
    // texts and not from the matrices.
    g.op_texts[static_cast<std::size_t>(i)] = get_symsymbi(op.rotation, op.translation);
  }
  // The centring translations and the inversion centre follow the operators.
  const int nl = std::clamp(g.num_lattice, 1, max_lattice_vectors);
  std::vector<vec3f> centring;
  // Starts at the second vector, since the first slot holds the null translation.
  for (int k = 2; k <= nl; ++k) {
    vec3f& v = g.lattice_vectors[static_cast<std::size_t>(k - 1)];
    // Only the rotation part acts on a pure translation: conjugating (1, v) by (P, p) gives (1, P
    // v), and the origin shift cancels.
    v = translation_of(left.r * op24_of(mat3i::identity(), v).t);
    centring.push_back(v);
  }
  if (!centring.empty()) {
    text<1> letter;
    get_lattice_type(static_cast<int>(centring.size()), centring, letter);
    g.lattice_letter = letter;
    // The first character of a two-character lattice symbol is kept and just the centring letter
    // is replaced.
    if (g.lattice_symbol.len_trim() == 2) g.lattice_symbol[1] = letter[0];
    // The place of a letter plus one is the code bravais_text_of takes: 'F' at index 6 gives 7. A
    // letter not listed leaves the text unchanged.
    static constexpr char letters[] = "PABCIRFZ";
    for (int k = 0; k < 8; ++k)
      if (letters[k] == letter[0]) g.bravais_text = bravais_text_of(k + 1);
  }
  if (g.centric_code == 0) {
    // The centre c of (-1, 2c) goes to the centre of the transformed inversion.
    mat3i minus_one{};
    minus_one(1, 1) = minus_one(2, 2) = minus_one(3, 3) = -1;
    const op24 inv = product(product(left, op24_of(minus_one, 2.0f * g.inversion_centre)), right);
    // An inversion at c carries the translation 2c, hence the halving. Of the equivalent centres
    // this picks the one with coordinates below 1/2.
    g.inversion_centre = 0.5f * translation_of(inv.t);
  }
  // Both texts belong to the last transformation read: for ML to KO, first is the KO text and
  // second its inverse, not the combined change.
  first = last_text;
  second = get_symsymbi(inverse_out.rotation, inverse_out.translation);
  g.setting_text = new_setting_text;
}

// ---- arbitrary change of basis ----

namespace {

constexpr float window_tol = 0.0002f;

// Range allowed for each translation component of a generator. in_window also admits 0 whatever
// the range, so {0.5, 0.5} means 0 or 1/2.
struct window {
  float lo, hi;
};

// Quarters are needed for the d glides of orthorhombic F cells and for fourfold screws, sixths for
// sixfold screws. An unknown name allows 0 and 1/2.
window window_of_system(std::string_view system, char letter) {
  const std::string_view s = trim_right(system);
  if (s == "Triclinic") return {0.0f, 1.0f};
  if (s == "Monoclinic") return {0.5f, 0.5f};
  if (s == "Orthorhombic") return letter == 'F' ? window{0.25f, 0.75f} : window{0.5f, 0.5f};
  if (s == "Tetragonal" || s == "Cubic") return {0.25f, 0.75f};
  if (s == "Rhombohedral" || s == "Hexagonal") return {1.0f / 6.0f, 5.0f / 6.0f};
  return {0.5f, 0.5f};
}

// The same ranges keyed by the code from get_crystal_system_r_st. Unlike an unknown name, an
// unlisted code such as 0 admits the whole cell.
window window_of_code(int code, char letter) {
  switch (code) {
    case 1: return {0.0f, 1.0f};
    case 2: return {0.5f, 0.5f};
    case 3: return letter == 'F' ? window{0.25f, 0.75f} : window{0.5f, 0.5f};
    case 4: case 7: return {0.25f, 0.75f};
    case 5: case 6: return {1.0f / 6.0f, 5.0f / 6.0f};
    default: return {0.0f, 1.0f};
  }
}

// The bounds are met within 0.0002, so that a transformed 1/2 that came out
// as 0.50000006 still passes.
bool in_window(const vec3f& t, window w) {
  for (int k = 1; k <= 3; ++k) {
    const float u = t(k);
    if (u > w.hi + window_tol) return false;
    // With the range {0.5, 0.5}, 0.25 lies below lo and above the tolerance around 0, so it is
    // rejected.
    if (!(u >= w.lo - window_tol || u <= window_tol)) return false;
  }
  return true;
}

// Tests on the text whether an operator suits the axes of its system. Codes 1 to 3 want each field
// to hold its own letter, so "-x,y+1/2,-z" passes and "y,x,-z" fails; codes 4 to 6 want z kept
// apart from x and y, so "-y,x,z+1/4" passes. Other codes accept any text with three fields.
bool axis_test(const std::string& text, int code) {
  const std::size_t c1 = text.find(','), c2 = text.rfind(',');
  if (c1 == std::string::npos || c2 == c1) return false;
  const std::string f1 = text.substr(0, c1), f2 = text.substr(c1 + 1, c2 - c1 - 1), f3 = text.substr(c2 + 1);
  auto has = [](const std::string& f, char a) { return f.find(a) != std::string::npos; };
  if (code >= 1 && code <= 3) return !has(f1, 'y') && !has(f1, 'z') && !has(f2, 'x') && !has(f2, 'z') && !has(f3, 'x') && !has(f3, 'y');
  if (code >= 4 && code <= 6) return !has(f1, 'z') && !has(f3, 'x') && !has(f3, 'y');
  return true;
}

mat3f to_real(const mat3i& r) {
  mat3f m;
  for (std::size_t k = 0; k < 9; ++k) m.a[k] = static_cast<float>(r.a[k]);
  return m;
}

// Rounds instead of casting, because a product that came out as 0.9999999 would be cut to 0.
mat3i rounded(const mat3f& m) {
  mat3i r;
  for (std::size_t k = 0; k < 9; ++k) r.a[k] = static_cast<int>(std::lround(m.a[k]));
  return r;
}

// (R', t') of (R, t) in the new basis: R' = P^-1 R P, t' = P^-1 (t - (I - R) p).
void transformed(const mat3f& p, const mat3f& pinv, const vec3f& origin, const sym_oper& op, mat3f& r2, vec3f& t2) {
  const mat3f r = to_real(op.rotation);
  r2 = pinv * r * p;
  // (I - R) p is what moving the origin adds. For an inversion at the old origin and p = 1/4 along
  // a it is 1/2, so t' = -1/2, the same as 1/2.
  const vec3f ip = origin - r * origin;
  t2 = modulo_lat(pinv * (op.translation - ip));
}

void build_from(const std::vector<std::string>& gens, space_group& out) {
  set_spacegroup(" ", out, gens, static_cast<int>(gens.size()), std::string_view("GEN"));
}

}  // namespace

// Transforms the lattice, then the reduced operators, and builds the new group from a convenient
// choice of them, falling back on the full list. The work is done in a separate record and copied
// at the very end, so a failure leaves out untouched and out may be g itself.
void similar_transf_sg(const mat3f& m, const vec3f& origin, const space_group& g, space_group& out,
                       std::string_view kind, std::string_view lattice) {
  symm_error = false;
  const std::string info = get_setting_info(m, origin, kind);
  const bool it_kind = kind.size() >= 2 && ((kind[0] == 'i' && kind[1] == 't') || (kind[0] == 'I' && kind[1] == 'T'));
  // The columns of p are the new basis vectors in the old basis. A kind starting with "it" or "IT"
  // gives m in that form; for any other, mixed case included, m holds them in rows and is
  // transposed.
  const mat3f p = it_kind ? m : m.transposed();
  mat3f pinv;
  int ierr = 0;
  matrix_inverse(p, pinv, ierr);
  if (ierr != 0) {
    set_error(symm_error, symm_error_message, "Inversion Matrix Failed on: similar_SG");
    return;
  }
  const std::string packed(trim_right(pack_string(g.hm_symbol.view())));
  const int n = static_cast<int>(std::lround(determ_a_r(m)));

  // Lattice of the new cell.
  char letter = 'P';
  std::vector<vec3f> new_vectors;
  // A letter given by the caller replaces the search below; the vectors of g are then not
  // consulted, and the switch supplies the centring.
  if (!trim_both(lattice).empty()) {
    letter = trim_both(lattice)[0];
  } else {
    std::vector<vec3f> vectors;
    const int nl = std::clamp(g.num_lattice, 1, max_lattice_vectors);
    for (int k = 2; k <= nl; ++k) {
      const vec3f v = modulo_lat(pinv * g.lattice_vectors[static_cast<std::size_t>(k - 1)]);
      // Old centring vectors that became whole translations of the new cell are dropped. The
      // components are already reduced, so their sum is near 0 only for the null vector.
      if (v(1) + v(2) + v(3) >= 0.0002f) vectors.push_back(v);
    }
    // A cell n times larger holds n old lattice points, so n - 1 old cell translations become
    // fractional. Indices 0 to n-1 reach them all. For a' = 2a, n is 2 and (1,0,0) gives
    // (1/2,0,0), which ends the search.
    if (n > 1) {
      int found = 0;
      for (int i = 0; i < n && found < n - 1; ++i)
        for (int j = 0; j < n && found < n - 1; ++j)
          for (int k = 0; k < n && found < n - 1; ++k) {
            if (i == 0 && j == 0 && k == 0) continue;
            const vec3f v = modulo_lat(pinv * vec3f{{static_cast<float>(i), static_cast<float>(j), static_cast<float>(k)}});
            if (v(1) + v(2) + v(3) < 0.0002f) continue;
            bool fresh = true;
            for (const vec3f& w : vectors)
              fresh = fresh && std::fabs(v(1) - w(1)) + std::fabs(v(2) - w(2)) + std::fabs(v(3) - w(3)) >= 0.0002f;
            if (!fresh) continue;
            vectors.push_back(v);
            ++found;
          }
    }
    if (!vectors.empty()) {
      int count = static_cast<int>(vectors.size());
      if (count > 1) {
        // The array is given its full capacity before the call, and is cut back afterwards to the
        // count that the call leaves.
        vectors.resize(max_lattice_vectors);
        get_centring_vectors(count, vectors);
        vectors.resize(static_cast<std::size_t>(std::min(count, max_lattice_vectors)));
      }
      text<1> l;
      max_conv_lattice_type(static_cast<int>(vectors.size()), vectors, l);
      letter = l[0];
      new_vectors = vectors;
    }
  }

  std::vector<std::string> centring;
  if (trim_both(lattice).empty() && !new_vectors.empty()) {
    // The translations found are the centring, whatever letter they make.
    for (const vec3f& v : new_vectors) centring.push_back(get_symsymbi(mat3i::identity(), v));
  } else switch (letter) {
    case 'A': centring = {"x,y+1/2,z+1/2"}; break;
    case 'B': centring = {"x+1/2,y,z+1/2"}; break;
    case 'C': centring = {"x+1/2,y+1/2,z"}; break;
    case 'I': centring = {"x+1/2,y+1/2,z+1/2"}; break;
    // Two vectors are enough: their sum modulo the cell is the third, (0,1/2,1/2). Likewise twice
    // the R vector gives (1/3,2/3,2/3).
    case 'F': centring = {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"}; break;
    case 'R': centring = {"x+2/3,y+1/3,z+1/3"}; break;
    default: break;
  }

  // Candidate generators: the transformed reduced set, integral rotations only.
  const window w1 = window_of_system(g.crystal_system.view(), letter);
  std::vector<std::string> all_candidates, windowed;
  // Starts after the identity and stops at the reduced set; the centring and the inversion are
  // supplied as generators of their own.
  for (int j = 2; j <= std::min(g.num_ops, max_sym_ops); ++j) {
    mat3f r2;
    vec3f t2;
    transformed(p, pinv, origin, g.ops[static_cast<std::size_t>(j - 1)], r2, t2);
    // A rotation part with fractions does not map the new cell's axes onto cell vectors, so it
    // cannot be written as an operator of that cell.
    if (!zbelongm(r2)) continue;
    bool big = false;
    for (float x : r2.a) big = big || std::abs(std::lround(x)) >= 2;
    const std::string t = get_symsymbi(rounded(r2), t2);
    // Elements of 2 or more are operators of the group too (sheared cells):
    // they are kept for the complete build below.
    all_candidates.push_back(t);
    if (!big && in_window(t2, w1)) windowed.push_back(t);
  }
  std::vector<std::string> gens = centring;
  gens.insert(gens.end(), windowed.begin(), windowed.end());

  // The first window used the old system, but the change of axes may have altered it. The system
  // is therefore found again from the surviving generators, and a second window and the axis test
  // are applied.
  int code = 0;
  text<1> family;
  get_crystal_system_r_st(static_cast<int>(gens.size()), gens, code, family);
  const window w2 = window_of_code(code, letter);
  std::vector<std::string> kept;
  for (const std::string& t : gens) {
    mat3i r;
    vec3f tr;
    read_xsym(t, 1, r, tr);
    if (!symm_error && in_window(tr, w2) && axis_test(t, code)) kept.push_back(t);
  }
  std::string centre_text;
  if (g.centric_code != 1 && g.num_ops >= 1 && g.num_ops < max_sym_ops) {
    mat3f r2;
    vec3f t2;
    // The operator right after the reduced set is the inverted identity, that is, the inversion
    // itself. The test on num_ops keeps this index inside the array.
    transformed(p, pinv, origin, g.ops[static_cast<std::size_t>(g.num_ops)], r2, t2);
    // A translation belonging to the lattice is the same as none, so the inversion is written at
    // the origin.
    if (lattice_trans(t2, std::string_view(&letter, 1))) t2 = vec3f{};
    // The text is kept even when the window refuses it, because the full build below needs the
    // inversion too.
    centre_text = get_symsymbi(rounded(r2), t2);
    if (in_window(t2, w2)) kept.push_back(centre_text);
  }
  init_err_symm();

  // Build; a pure translation that is no lattice translation of the new
  // lattice means a generator brought in a wrong translation: drop the last.
  auto spurious = [](const space_group& s) {
    const int mm = std::clamp(s.multiplicity, 0, max_sym_ops);
    for (int i = 0; i < mm; ++i) {
      const sym_oper& op = s.ops[static_cast<std::size_t>(i)];
      if (symmetry_symbol_op(op).rfind("t", 0) == 0 && !lattice_trans(op.translation, s.lattice_letter.view())) return true;
    }
    return false;
  };
  // The list is a copy and shrinks from its end, so the centring translations, which stand first,
  // are the last to go. The loop ends on an error, an accepted group or an empty list.
  auto build = [&](std::vector<std::string> list, space_group& s) {
    build_from(list, s);
    while (!symm_error && spurious(s) && !list.empty()) {
      list.pop_back();
      build_from(list, s);
    }
  };
  auto tmp = std::make_unique<space_group>();
  build(kept, *tmp);
  // The windows only choose convenient generators: when the group built from
  // them is smaller than the transformed group, every candidate is used.
  const float expected = static_cast<float>(g.multiplicity) * std::fabs(determ_a_r(p));
  // The operators in a cell grow with its volume: 8 operators and a doubled cell should give 16.
  // Half a unit separates whole numbers in spite of rounding in the determinant. The second build
  // is not compared again.
  if (symm_error || std::fabs(static_cast<float>(tmp->multiplicity) - expected) > 0.5f) {
    init_err_symm();
    std::vector<std::string> full = centring;
    full.insert(full.end(), all_candidates.begin(), all_candidates.end());
    if (!centre_text.empty()) full.push_back(centre_text);
    build(full, *tmp);
  }
  if (symm_error) return;

  {
    // The Hall symbol names the new group when one fits; without it the group
    // is still complete, so its failure is not the operation's.
    get_hallsymb_from_gener(*tmp);
    init_err_symm();
  }
  // After the Hall symbol, whose table match would overwrite it: the symbol
  // tells where the group came from.
  std::string hm = "From(" + packed.substr(0, std::min<std::size_t>(15, packed.size())) + ")";
  if (!trim_both(lattice).empty()) hm += " Lat:" + std::string(trim_both(lattice));
  tmp->hm_symbol = hm;
  tmp->setting_text = info;
  out = *tmp;
}

// ---- t-subgroups ----

void get_t_subgroups(const space_group& g, std::span<space_group> subgroups, int& count) {
  // Each subgroup keeps every centring translation that fits and is generated by one or two
  // operators, with and without the inversion. The list can include g itself: in P 2, operator 2
  // alone generates it.
  count = 0;
  // Operators per lattice point: the reduced set, doubled by the inverted copies when the group is
  // centric.
  const int n = std::min(g.centric_code == 1 ? g.num_ops : 2 * g.num_ops, max_sym_ops);
  const int lcount = std::max(g.num_lattice, 1) - 1;
  std::vector<std::string> lattice_gens;
  for (int l = 1; l <= lcount; ++l) {
    // The operators stand in blocks of n, one per centring vector, each opening with the identity
    // plus that vector. For n = 8 and a C cell, operator 9 is "x+1/2,y+1/2,z".
    const int k = n * l + 1;
    if (k <= max_sym_ops) lattice_gens.push_back(std::string(g.op_texts[static_cast<std::size_t>(k - 1)].view().substr(0, 30)));
  }
  auto text_of = [&](int i) { return std::string(g.op_texts[static_cast<std::size_t>(i - 1)].view().substr(0, 30)); };
  auto candidate = std::make_unique<space_group>();
  bool full = false;
  // Builds one generator set; keeps it when it built and is new. Returns true
  // when it was kept.
  auto try_set = [&](const std::vector<std::string>& gens) -> bool {
    if (full) return false;
    set_spacegroup(" ", *candidate, gens, static_cast<int>(gens.size()), std::string_view("gen"));
    // A set that builds no group is passed over, and its error is cleared so that it is not taken
    // for a failure of the whole search.
    if (symm_error || candidate->multiplicity <= 0) {
      init_err_symm();
      return false;
    }
    for (int k = 0; k < count; ++k)
      if (spgr_equal(*candidate, subgroups[static_cast<std::size_t>(k)])) return false;
    // Tested after the duplicates, so a list filled exactly to its size is no error; only one more
    // new group sets the flag.
    if (static_cast<std::size_t>(count) >= subgroups.size()) {
      full = true;
      return false;
    }
    get_hallsymb_from_gener(*candidate);
    init_err_symm();
    subgroups[static_cast<std::size_t>(count++)] = *candidate;
    return true;
  };
  auto with_centre = [&](std::vector<std::string> gens) {
    // The inversion is added only to a set that was just kept; a repeated group was given its
    // centre when it first entered the list.
    if (try_set(gens) && g.centric_code != 1 && g.num_ops < max_sym_ops) {
      gens.push_back(text_of(g.num_ops + 1));
      try_set(gens);
    }
  };
  for (int i = 2; i <= n && !full; ++i) {
    std::vector<std::string> gens = lattice_gens;
    gens.push_back(text_of(i));
    with_centre(gens);
  }
  // Pairs suffice, because a crystallographic point group needs at most two generators beside the
  // inversion. Taking k > i avoids trying a pair twice.
  for (int i = 2; i <= n - 1 && !full; ++i)
    for (int k = i + 1; k <= n && !full; ++k) {
      std::vector<std::string> gens = lattice_gens;
      gens.push_back(text_of(i));
      gens.push_back(text_of(k));
      with_centre(gens);
    }
  // The groups found so far remain valid entries: count then equals the size of the span, and the
  // error tells that there were more.
  if (full) set_error(symm_error, symm_error_message, " Subgroup list full");
}
