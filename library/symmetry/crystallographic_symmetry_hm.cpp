// crystallographic_symmetry: the reduced operator set of a Hermann-Mauguin
// symbol, built from the letters of the symbol by fixed rules per crystal
// system (no table lookup), in the conventional origin of the symbol: the
// inversion at the origin for centrosymmetric groups (origin choice 2 of
// International Tables for Crystallography Vol. A where it gives two).
#include <cmath>
#include <string>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // ucase

namespace {

constexpr float half = 0.5f, quarter = 0.25f, three_quarters = 0.75f;
// Translation parts are sums of halves and quarters held as floats, so the orthorhombic rules
// compare them with 0 or 1 within this tolerance.
constexpr float eps = 0.0002f;

// A blank counts as allowed because unused grid positions hold blanks. Lower-case letters do not,
// so the symbol must be upper-cased before it is checked.
bool allowed(char c) { return std::string_view("123456ABCDMNP/- ").find(c) != std::string_view::npos; }
bool plane_char(char c) { return is_plane(std::string_view(&c, 1)); }
bool axis_char(char c) { return is_axis(std::string_view(&c, 1)); }

// The symbol grid: g[field][position], both 1-based; blank when empty.
struct grid_t {
  // Row 0 and column 0 exist only to make the indices 1-based. Four positions are enough for the
  // longest field, such as "42/N".
  char g[4][5];
  grid_t() {
    for (auto& f : g)
      for (char& c : f) c = ' ';
  }
  char& at(int f, int p) { return g[f][p]; }
  char at(int f, int p) const { return g[f][p]; }
  bool starts(int f, char c) const { return g[f][1] == c; }
  bool holds(int f, char c) const {
    for (int p = 1; p <= 4; ++p)
      if (g[f][p] == c) return true;
    return false;
  }
  // The flat order runs through the fields first and then the positions: position 2 of field 3
  // lands at index (2 - 1) * 3 + 3 - 1 = 5. check_symbol_hm decodes with the same formula, so the
  // two must change together.
  std::array<char, 12> packed() const {
    std::array<char, 12> a{};
    for (int j = 1; j <= 4; ++j)
      for (int i = 1; i <= 3; ++i) a[static_cast<std::size_t>((j - 1) * 3 + i - 1)] = g[i][j];
    return a;
  }
};

mat3i diag(int a, int b, int c) {
  mat3i m;
  m(1, 1) = a;
  m(2, 2) = b;
  m(3, 3) = c;
  return m;
}
mat3i rows(std::array<int, 9> r) { return mat3i::from_rows(r); }

// R t of an integer rotation and a real translation.
vec3f apply(const mat3i& m, const vec3f& t) {
  vec3f r;
  for (int i = 1; i <= 3; ++i)
    r(i) = static_cast<float>(m(i, 1)) * t(1) + static_cast<float>(m(i, 2)) * t(2) + static_cast<float>(m(i, 3)) * t(3);
  return r;
}

// Integer arithmetic keeps the sign exact. The mm2 rule relies on it to tell the one rotation (+1)
// from the two mirrors (-1).
int determinant(const mat3i& m) {
  return m(1, 1) * (m(2, 2) * m(3, 3) - m(2, 3) * m(3, 2)) - m(1, 2) * (m(2, 1) * m(3, 3) - m(2, 3) * m(3, 1)) +
         m(1, 3) * (m(2, 1) * m(3, 2) - m(2, 2) * m(3, 1));
}

// Rotation of a twofold axis along axis i, or of the mirror perpendicular to it.
mat3i twofold(int i) { return diag(i == 1 ? 1 : -1, i == 2 ? 1 : -1, i == 3 ? 1 : -1); }
// This is twofold(i) with every sign turned, so a twofold axis combined with the inversion gives
// the mirror across the same axis.
mat3i mirror(int i) { return diag(i == 1 ? -1 : 1, i == 2 ? -1 : 1, i == 3 ? -1 : 1); }

// Slot 0 is unused so that operator numbers match the 1-based rules below. Each crystal system
// fills slots from 2 upward, and the closing step at the end of get_so_from_hms may double them,
// up to 24 for cubic symbols.
struct builder {
  std::array<mat3i, 49> r{};  // 1-based operators
  std::array<vec3f, 49> t{};
  float& tr(int comp, int op) { return t[static_cast<std::size_t>(op)](comp); }
  mat3i& rot(int op) { return r[static_cast<std::size_t>(op)]; }
};

// Every product of two operators of the completed group (reduced set, its
// inversion images, centring) must lie in it: a symbol that passes the
// character checks can still name no group ("P 2 2 m").
bool closed_group(const builder& b, int n, bool centric, int lattice_type) {
  using symmetry_detail::op12;
  // The comparison runs on whole twelfths instead of floats, so thirds, quarters and sixths
  // compare exactly.
  std::vector<op12> all;
  for (int k = 1; k <= n; ++k) all.push_back(symmetry_detail::op12_of(b.r[static_cast<std::size_t>(k)], b.t[static_cast<std::size_t>(k)]));
  if (centric)
    for (int k = 0; k < n; ++k) {
      // With the inversion at the origin, the image of (R, t) is (-R, -t). The translation is
      // reduced again after the change of sign.
      op12 o = all[static_cast<std::size_t>(k)];
      for (int& e : o.r.a) e = -e;
      for (int i = 1; i <= 3; ++i) o.t(i) = symmetry_detail::reduce_twelfths(-o.t(i));
      all.push_back(o);
    }
  const std::vector<vec3i> none;
  // The rotations must keep the centring: "R 6" or "C 3" names no group.
  // The lattice is compared vector by vector (type 8), not by the patterns.
  const op12 origin = symmetry_detail::op12_of(mat3i::identity(), vec3f{});
  // These vectors come from shared state and not from lattice_type, so latsym must already have
  // run for the letter of this symbol.
  const std::vector<vec3i> lattice = symmetry_detail::current_lattice_twelfths();
  // Each centring vector turned by each rotation must again be a lattice vector. For "C 3" the
  // vector (6, 6, 0) becomes (-6, 0, 0), that is (6, 0, 0) modulo 12, which is not in the C
  // lattice, so the symbol is refused. The inversion images need no test, since the negative of a
  // lattice vector is a lattice vector.
  for (int k = 1; k <= n; ++k)
    for (const vec3i& v : lattice) {
      op12 moved = origin;
      for (int i = 1; i <= 3; ++i) {
        int sum = 0;
        for (int j = 1; j <= 3; ++j) sum += b.r[static_cast<std::size_t>(k)](i, j) * v(j);
        moved.t(i) = symmetry_detail::reduce_twelfths(sum);
      }
      if (!symmetry_detail::op12_equivalent(origin, moved, 8, lattice)) return false;
    }
  // Centring copies are not in the list; op12_equivalent allows for them through lattice_type. The
  // largest case, 48 operators, gives 2304 products, each searched for in the list.
  for (const op12& x : all)
    for (const op12& y : all) {
      const op12 p = symmetry_detail::op12_product(x, y);
      bool found = false;
      for (const op12& e : all)
        if (symmetry_detail::op12_equivalent(e, p, lattice_type, none)) {
          found = true;
          break;
        }
      if (!found) return false;
    }
  return true;
}

}  // namespace

// The tests run in a fixed order and the first failure returns, so that order decides which
// message a symbol with several errors gets. The error state is cleared on entry, and a grid that
// passes leaves it clear.
void check_symbol_hm(const std::array<char, 12>& grid) {
  init_err_symm();
  auto at = [&](int field, int pos) { return grid[static_cast<std::size_t>((pos - 1) * 3 + field - 1)]; };
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 4; ++j) {
      const char c = at(i, j);
      if (!allowed(c)) {
        set_error(symm_error, symm_error_message, " The symbol: ", c, " is not allowed");
        return;
      }
      // Only the first position is tested, because a 5 further on can be a screw subscript, as in
      // "65".
      if (c == '5' && j == 1) {
        set_error(symm_error, symm_error_message, " The fivefold axis is not allowed");
        return;
      }
    }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) {
      const char c = at(i, j);
      if (c == ' ') continue;
      // The comparison covers the rest of the field, not just the next position. Blanks are
      // skipped first, since the padding would otherwise count as a repeat.
      for (int k = j + 1; k <= 4; ++k)
        if (at(i, k) == c) {
          set_error(symm_error, symm_error_message, " The symbol: ", c, " has been repeated within the same symmetry direction");
          return;
        }
      const char next = at(i, j + 1);
      // Only direct neighbours are compared, so "2C" is refused while "2/C" passes, the slash
      // standing between the axis and the plane.
      if (plane_char(next) && axis_char(c)) {
        set_error(symm_error, symm_error_message, " A rotation axis cannot be immediately followed by a plane", '\r',
                  " within the same symmetry direction");
        return;
      }
      if (axis_char(next) && plane_char(c)) {
        set_error(symm_error, symm_error_message, " A mirror plane cannot be immediately followed by a rotation axis",
                  '\r', " within the same symmetry direction");
        return;
      }
    }
  // Every field is searched for a second plane before any is searched for a
  // wrong screw subscript: "P 23 mc" is refused for its planes.
  for (int i = 1; i <= 3; ++i) {
    // Two different planes in one field, such as "MC", get past the repeat and neighbour tests and
    // are caught here.
    int planes = 0;
    for (int j = 1; j <= 4; ++j)
      if (std::string_view("ABCDMN").find(at(i, j)) != std::string_view::npos) ++planes;
    if (planes > 1) {
      set_error(symm_error, symm_error_message, " There is more than one plane within the same symmetry direction");
      return;
    }
  }
  for (int i = 1; i <= 3; ++i) {
    int digits = 0;
    for (int j = 1; j <= 4; ++j)
      if (at(i, j) >= '1' && at(i, j) <= '6') ++digits;
    // A subscript has to be smaller than its axis: "63" passes because 6 > 3, "36" is refused.
    // Equal digits never reach this test, as the repeat test has refused them.
    if (digits > 1 && at(i, 1) < at(i, 2)) {
      set_error(symm_error, symm_error_message, " Screw axis: ", at(i, 1), " ", at(i, 2), " not allowed");
      return;
    }
  }
}

// The symbol is split into a grid of fields, the crystal system is read from the principal axes,
// and the grid is checked. One switch case per system then writes the generating operators into
// the builder. Where a second generator is needed, the case only sets close_r, close_t and
// close_n, and the common code after the switch multiplies. The result is copied out, reduced, and
// tested for closure. Callers must look at symm_error, since the output arguments are partly
// filled on failure too.
void get_so_from_hms(int& crystal_system, int& centric_code, int& lattice_type, int& num_ops,
                     std::span<mat3i> rotations, std::span<vec3f> translations, text<2>& lattice_symbol,
                     std::string_view symbol) {
  builder b;
  // No reduced set exceeds 24 operators, so only that many entries are cleared. Longer spans keep
  // their contents beyond that, and shorter ones are not overrun.
  for (std::size_t k = 0; k < std::min<std::size_t>(24, rotations.size()); ++k) rotations[k] = mat3i{};
  for (std::size_t k = 0; k < std::min<std::size_t>(24, translations.size()); ++k) translations[k] = vec3f{};
  if (!rotations.empty()) rotations[0] = mat3i::identity();
  b.rot(1) = mat3i::identity();
  // The closing operator (close_r, close_t) multiplies operators 1 to close_n into the slots after
  // them. A close_n of 0 means the set is already complete.
  mat3i close_r{};
  vec3f close_t{};
  int close_n = 0;
  // Origin shift for some centred orthorhombic groups. For A, B and C cells the component along
  // the centring axis is set to zero before use.
  vec3f shift{{quarter, quarter, quarter}};
  int flag = 1;  // 1 acentric, 0 once the symbol shows a centre
  lattice_type = 0;
  num_ops = 1;
  crystal_system = 0;
  grid_t gr;
  init_err_symm();

  std::string work(trim_both(symbol));
  // Anything past 20 characters is dropped before splitting. The error messages still quote the
  // symbol as the caller gave it.
  if (work.size() > 20) work.resize(20);
  ucase(work);

  // Splitting into the lattice letter and up to three direction fields.
  int field = -1, pos = 0;
  bool in_field = false;
  char letter = ' ';
  for (std::size_t k = 0; k < len_trim(work); ++k) {
    const char c = work[k];
    // A run of several blanks ends a field just as one blank does, because the field number only
    // advances at the next character that is not blank.
    if (c == ' ') {
      in_field = false;
      pos = 0;
      continue;
    }
    // No blank is needed after the lattice letter. In "P21/C" the letter leaves in_field false, so
    // the 2 opens field 1, which becomes "21/C".
    if (field == -1) {
      static constexpr std::string_view letters = "PABCFIR";
      // The two arrays run in parallel, and the codes must agree with the types that latsym
      // assigns to the same letters.
      static constexpr int codes[] = {1, 2, 3, 4, 7, 5, 6};
      const std::size_t at = letters.find(c);
      if (at == std::string_view::npos) {
        set_error(symm_error, symm_error_message, " Wrong space-group symbol: ", symbol);
        return;
      }
      letter = c;
      lattice_type = codes[at];
      field = 0;
      continue;
    }
    if (!in_field) ++field;
    ++pos;
    // The clamps keep every write inside the grid: a fifth character goes to position 4 and a
    // fourth field to row 3.
    field = std::min(field, 3);
    pos = std::min(pos, 4);
    in_field = true;
    gr.at(field, pos) = c;
    // An axis over a plane, as in "2/M", implies an inversion centre, so the slash alone settles
    // it for every crystal system.
    if (c == '/') flag = 0;
  }
  if (field < 0) {
    set_error(symm_error, symm_error_message, " Wrong space-group symbol: ", symbol);
    return;
  }
  // This counts the fields as written. It stays 1 for a short monoclinic symbol even though the
  // grid is expanded to three fields below, and later cases use it to tell short forms from long
  // ones.
  const int nfields = field;

  // Crystal system from the principal axes, position by position.
  char family = ' ';
  // A threefold second field is cubic wherever it stands: in "P 4/m -3 2/m"
  // the 4 of the first field comes a position earlier than the 3.
  if (gr.holds(2, '3')) crystal_system = 7, family = 'c';
  // Scanning by position lets the main axis win over its subscript. In "63/M" the 6 at position 1
  // decides for hexagonal before the 3 at position 2 is reached, while the 3 of "-3" is met at
  // position 2.
  for (int p = 1; p <= 4 && crystal_system == 0; ++p) {
    if (gr.at(2, p) == '3') crystal_system = 7, family = 'c';
    else if (gr.at(1, p) == '3') crystal_system = 5, family = 'h';
    else if (gr.at(1, p) == '6') crystal_system = 6, family = 'h';
    else if (gr.at(1, p) == '4') crystal_system = 4, family = 't';
  }
  if (crystal_system == 0) {
    if (nfields <= 1) {
      if (gr.starts(1, '1') || gr.starts(1, '-')) {
        crystal_system = 1, family = 'a';
      } else {
        // The short monoclinic symbol: unique axis b.
        crystal_system = 2, family = 'm';
        // The field moves to the b position and 1 goes into the other two, so "2/M" reads "1 2/M
        // 1" and the monoclinic case needs only the full form.
        for (int p = 1; p <= 4; ++p) {
          gr.at(2, p) = gr.at(1, p);
          gr.at(1, p) = ' ';
          gr.at(3, p) = ' ';
        }
        gr.at(1, 1) = '1';
        gr.at(3, 1) = '1';
      }
    } else if (gr.starts(1, '1') || gr.starts(2, '1')) {
      // Looking at two fields is enough: a unique axis takes up only one direction, so at least
      // one of the first two fields holds the 1.
      crystal_system = 2, family = 'm';
    } else {
      crystal_system = 3, family = 'o';
    }
  }
  // Family letter and lattice letter are joined, for example "oC" for a C-centred orthorhombic
  // symbol or "hR" for a trigonal one with R. It is set before the check, so it is filled for
  // refused symbols too.
  lattice_symbol = crystal_system == 6 ? std::string("hP") : std::string(1, family) + letter;

  check_symbol_hm(gr.packed());
  if (symm_error) return;
  // latsym clears the error state, so the result of the check has to be tested before this call.
  // It also sets the current lattice that closed_group reads.
  latsym(std::string(1, letter));

  // A full symbol names the group of its short symbol, which is what the
  // rules below read: from the symmetry directions other than the principal
  // axis (tetragonal, trigonal, hexagonal) or the threefold one (cubic), an
  // axis written before a plane ("2/c", "21/m", "4/m") is dropped.
  if (crystal_system >= 4)
    for (int f = crystal_system == 7 ? 1 : 2; f <= 3; f += crystal_system == 7 ? 2 : 1)
      for (int p = 2; p <= 3; ++p)
        if (gr.at(f, p) == '/' && plane_char(gr.at(f, p + 1))) {
          // The field moves left over the axis and the slash: "2/M" has the slash at p = 2, so
          // position 1 takes the M from position 3. Each read is ahead of the writes, so moving in
          // place is sound. The centre is not lost, because flag was cleared while splitting.
          for (int q = 1; q <= 4; ++q) gr.at(f, q) = q + p <= 4 ? gr.at(f, q + p) : ' ';
          break;
        }

  // This returns the digit in position 2, or 0. For "-4" that digit is the axis itself and not a
  // screw, which is why the tetragonal and trigonal cases rule out barred axes before using it.
  auto subscript = [&](int f) { return (gr.at(f, 2) >= '1' && gr.at(f, 2) <= '6') ? gr.at(f, 2) - '0' : 0; };
  int n = 1;
  bool final_ops = false;

  switch (crystal_system) {
    case 1:
      // For "-1" the reduced set stays at the identity alone; the centre is carried by flag.
      if (gr.starts(1, '-')) flag = 0;
      final_ops = true;
      break;

    case 2: {
      n = 2;
      int u = 0;
      for (int i = 1; i <= 3; ++i)
        if (gr.at(i, 1) != '1') u = i;
      if (u == 0) u = 2;
      // For "2/M" the twofold axis is the stored operator, and the mirror follows from the
      // inversion. The mirror is stored only when the field has no axis.
      b.rot(2) = gr.starts(u, '2') ? twofold(u) : mirror(u);
      for (int i = 1; i <= 3; ++i) {
        // Screw and glide parts go onto the one operator. "1 21/C 1" gets 1/2 along b from the
        // screw and 1/2 along c from the glide, giving -x, y+1/2, -z+1/2.
        if (gr.at(i, 1) == '2' && gr.at(i, 2) == '1') b.tr(i, 2) = half;
        for (int j = 1; j <= 4; ++j) {
          const char c = gr.at(i, j);
          if (c == 'A') b.tr(1, 2) = half;
          if (c == 'B') b.tr(2, 2) = half;
          if (c == 'C') b.tr(3, 2) = half;
          if (c == 'N')
            for (int k = 1; k <= 3; ++k)
              if (k != i) b.tr(k, 2) = half;
        }
      }
      final_ops = true;
      break;
    }

    case 3: {
      n = 4;
      const bool any_two = gr.starts(1, '2') || gr.starts(2, '2') || gr.starts(3, '2');
      // If no field starts with 2, as in "P N M A", the group is centrosymmetric: the twofold axes
      // are stored and the planes arise from the inversion. Otherwise each field gives an axis or
      // a mirror as written.
      for (int i = 1; i <= 3; ++i) b.rot(i + 1) = (!any_two || gr.starts(i, '2')) ? twofold(i) : mirror(i);
      if (!any_two) flag = 0;
      bool d_glide = false;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) {
          const char c = gr.at(i, j);
          if (c == '2' && j < 4 && gr.at(i, j + 1) == '1') b.tr(i, i + 1) = half;
          if (c == 'A') b.tr(1, i + 1) = half;
          if (c == 'B') b.tr(2, i + 1) = half;
          if (c == 'C') b.tr(3, i + 1) = half;
          if (c == 'N')
            for (int k = 1; k <= 3; ++k)
              if (k != i) b.tr(k, i + 1) = half;
          if (c == 'D') {
            d_glide = true;
            // Without a centre a d glide takes 1/4 along all three axes. With the centre at the
            // origin only the two components across the field's own axis take it.
            for (int k = 1; k <= 3; ++k)
              if (flag == 1 || k != i) b.tr(k, i + 1) = quarter;
          }
        }
      // The rules further down correct sums of halves only, so symbols with quarter translations
      // leave here.
      if (d_glide) {
        final_ops = true;
        break;
      }
      const bool has_mirror = !(b.rot(2) == twofold(1) && b.rot(3) == twofold(2) && b.rot(4) == twofold(3));
      if (flag == 1 && has_mirror) {
        // mm2: the glide and screw components that the product rule requires.
        int rop = 2;
        for (int k = 2; k <= 4; ++k)
          if (determinant(b.rot(k)) > 0) rop = k;
        const bool nm = (gr.starts(3, 'N') && gr.starts(2, 'M')) || (gr.starts(2, 'N') && gr.starts(1, 'M')) ||
                        (gr.starts(1, 'N') && gr.starts(3, 'M'));
        for (int i = 1; i <= 3; ++i) {
          // The component i must sum to a whole number over the three operators. In "P N A 21" the
          // x parts are 0, 1/2 and 0, so both planes get 1/2 along x. The same happens along y,
          // while z already sums to 1. The axis then passes through the origin.
          const float s = b.tr(i, 2) + b.tr(i, 3) + b.tr(i, 4);
          if (std::fabs(s) < eps || std::fabs(s - 1.0f) < eps) continue;
          // With an n glide next to a mirror, the mirror stays at the origin and the axis moves.
          // In "P M N 21" the x sum is 1/2, so the twofold operator gets 1/2 along x and its axis
          // lies at x = 1/4.
          if (nm) {
            b.tr(i, i == 1 ? 4 : (i == 2 ? 2 : 3)) = half;
          } else {
            for (int k = 2; k <= 4; ++k)
              if (k != rop) b.tr(i, k) = half;
          }
        }
        final_ops = true;
        break;
      }
      if (flag == 1) {
        // 222: the screws decide where the twofold axes lie.
        const float s = b.tr(1, 2) + b.tr(2, 3) + b.tr(3, 4);
        if (std::fabs(s) < eps) {
          final_ops = true;
          break;
        }
        // The loop tests only an axis's own component, and the values it writes are across the
        // axes, so earlier passes do not disturb later tests. For "21 21 2" only i = 3 has no
        // screw, and operators 2 and 3 both end with (1/2, 1/2, 0).
        for (int i = 1; i <= 3; ++i) {
          if (s <= half) {
            if (std::fabs(b.tr(i, i + 1)) >= eps) {
              if (i == 1) b.tr(1, 4) = half;
              if (i == 2) b.tr(2, 2) = half;
              if (i == 3) b.tr(3, 3) = half;
            }
          } else if (s <= 1.0f) {
            if (std::fabs(b.tr(i, i + 1)) < 0.000001f) {
              if (i == 1) b.tr(3, 3) = half, b.tr(2, 4) = half;
              if (i == 2) b.tr(3, 2) = half, b.tr(1, 4) = half;
              if (i == 3) b.tr(2, 2) = half, b.tr(1, 3) = half;
            }
          } else {
            if (i == 1) b.tr(2, 2) = half;
            if (i == 2) b.tr(3, 3) = half;
            if (i == 3) b.tr(1, 4) = half;
          }
        }
        final_ops = true;
        break;
      }
      // Centrosymmetric: each twofold's own component follows from the others.
      auto own = [&](int comp, int op, float v) {
        if (std::fabs(v - 1.0f) <= eps) v = 0.0f;
        b.tr(comp, op) = v;
      };
      // Each twofold rotation is the product of the other two. For "P N M A" the glides give (0,
      // 1/2, 1/2), 0 and (1/2, 0, 0), and these lines turn them into (1/2, 1/2, 1/2), (0, 1/2, 0)
      // and (1/2, 0, 1/2). A sum of 1 is a full cell and becomes 0.
      own(1, 2, b.tr(1, 3) + b.tr(1, 4));
      own(2, 3, b.tr(2, 2) + b.tr(2, 4));
      own(3, 4, b.tr(3, 2) + b.tr(3, 3));
      final_ops = true;
      if (lattice_type == 1 || lattice_type == 7) break;
      int m_fields = 0;
      for (int i = 1; i <= 3; ++i)
        if (gr.holds(i, 'M')) ++m_fields;
      bool do_shift = false;
      if (lattice_type == 5 && m_fields == 2) {
        do_shift = true;
      } else if (m_fields == 0 || m_fields == 3 || lattice_type == 5) {
        do_shift = false;
      } else {
        // cf is the axis normal to the centred face: a for A, b for B, c for C. The shift applies
        // only if the plane across that axis is not a mirror.
        const int cf = lattice_type == 2 ? 1 : (lattice_type == 3 ? 2 : 3);
        if (!gr.holds(cf, 'M')) {
          shift(cf) = 0.0f;
          do_shift = true;
        }
      }
      if (do_shift) {
        // Moving the origin by s changes t to t + s - R s. For the twofold axis along a and s =
        // (1/4, 1/4, 1/4) this adds (0, 1/2, 1/2). Twice the shift is a centring vector, so an
        // inversion centre remains at the origin.
        for (int k = 1; k <= n; ++k) {
          const mat3i& rk = b.rot(k);
          for (int i = 1; i <= 3; ++i) {
            float v = b.tr(i, k) + shift(i);
            for (int j = 1; j <= 3; ++j) v -= static_cast<float>(rk(i, j)) * shift(j);
            if (v > 1.0f) v -= 1.0f;
            if (v < 0.0f) v += 1.0f;
            b.tr(i, k) = v;
          }
        }
      }
      break;
    }

    case 4: {
      n = 4;
      b.rot(2) = rows({0, -1, 0, 1, 0, 0, 0, 0, 1});
      const bool bar = gr.starts(1, '-');
      if (bar)
        for (int& e : b.rot(2).a) e = -e;
      const int sub = bar ? 0 : (subscript(1) <= 3 ? subscript(1) : 0);
      if (!bar) {
        if (sub >= 1) b.tr(3, 2) = static_cast<float>(sub) * quarter;
        // An n plane moves the fourfold axis off the origin, which holds the centre. "4/N" gives
        // -y+1/2, x, z, while the one-field "42/N" puts the 1/2 on y instead, through the next
        // line.
        if (gr.at(1, 3) == 'N' || (gr.at(1, 4) == 'N' && nfields == 3)) b.tr(1, 2) = half;
        if ((lattice_type == 5 && flag == 1 && sub == 1) || (nfields == 1 && gr.at(1, 4) == 'N')) b.tr(2, 2) = half;
        if (sub == 1 && flag == 0 && lattice_type == 5) {
          b.tr(1, 2) = nfields == 1 ? three_quarters : quarter;
          b.tr(2, 2) = nfields == 1 ? quarter : three_quarters;
        } else if (gr.at(2, 2) == '1' || (gr.starts(3, 'M') && gr.starts(2, 'N') && gr.at(1, 4) != 'N')) {
          b.tr(1, 2) = half;
          b.tr(2, 2) = half;
        }
      }
      const mat3i& r2 = b.rot(2);
      const vec3f t2 = b.t[2];
      // Operators 3 and 4 are the square and cube of operator 2, translations included, so t2 must
      // be final by now. A 41 axis gives 1/4, then 1/2 and 3/4 along c.
      b.rot(3) = diag(-1, -1, 1);
      b.t[3] = apply(r2, t2) + t2;
      b.rot(4) = r2 * b.rot(3);
      b.t[4] = apply(r2, b.t[3]) + t2;
      if (nfields == 1) {
        final_ops = true;
        break;
      }
      close_n = 4;
      // In an F cell (the I cell on axes a-b, a+b) a c glide across the
      // diagonals with a mirror across a ("F 4 m c", "F 4/m m c") puts that
      // mirror at x = 1/4: it is the reflection across a moved by c/2, whose
      // product with the centring (1/2, 0, 1/2) is the mirror.
      const bool f_diagonal_c = lattice_type == 7 && !bar && sub == 0 && gr.starts(2, 'M') && gr.starts(3, 'C');
      if (flag == 0) {
        close_r = diag(-1, 1, 1);
        if (gr.starts(2, 'C') || gr.starts(2, 'N') || f_diagonal_c) close_t(3) = half;
        if (gr.starts(2, 'B') || gr.starts(2, 'N')) close_t(1) = close_t(2) = half;
        // This adds to the value and does not set it. With an n in the second field as well, the
        // two halves sum to 1, a full cell.
        if (gr.at(1, 3) == 'N' || gr.at(1, 4) == 'N') close_t(1) += half;
      } else if (gr.starts(2, '2') && gr.starts(3, '2')) {
        close_r = rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
        // The c part is 1 - sub / 4, so 41, 42 and 43 give 3/4, 1/2 and 1/4. Body-centred symbols
        // and those with "21" in the second field keep 0.
        if (sub >= 1 && lattice_type != 5 && gr.at(2, 2) == ' ') close_t(3) = sub == 1 ? three_quarters : (sub == 2 ? half : quarter);
      } else if (gr.starts(2, '2')) {
        close_r = diag(1, -1, -1);
        if (gr.starts(3, 'C')) close_t(3) = half;
        if (gr.starts(3, 'D')) close_t(3) = quarter, close_t(2) = half;
        if (gr.at(2, 2) == '1') close_t(1) = close_t(2) = half;
      } else {
        close_r = diag(-1, 1, 1);
        if (gr.starts(2, 'C') || gr.starts(2, 'N') || f_diagonal_c) close_t(3) = half;
        if (gr.starts(2, 'B') || gr.starts(2, 'N')) close_t(1) = close_t(2) = half;
      }
      break;
    }

    case 5:
    case 6: {
      const bool bar3 = gr.starts(1, '-') && gr.at(1, 2) == '3';
      const bool bar6 = gr.starts(1, '-') && gr.at(1, 2) == '6';
      close_n = (gr.starts(1, '3') || bar3) ? 3 : 6;
      if (bar3) flag = 0;
      if (gr.starts(1, '6')) {
        n = 6;
        b.rot(2) = rows({1, -1, 0, 1, 0, 0, 0, 0, 1});
        static constexpr float sixths[] = {0.0f, 1.0f / 6.0f, 1.0f / 3.0f, 0.5f, 2.0f / 3.0f, 5.0f / 6.0f};
        const int sub = subscript(1) <= 5 ? subscript(1) : 0;
        b.tr(3, 2) = sixths[sub];
        // Each operator is the one before it multiplied by the sixfold generator. With 61 the c
        // parts run 1/6, 1/3, 1/2, 2/3, 5/6.
        for (int k = 3; k <= 6; ++k) {
          b.rot(k) = b.rot(2) * b.rot(k - 1);
          b.t[static_cast<std::size_t>(k)] = apply(b.rot(2), b.t[static_cast<std::size_t>(k - 1)]) + b.t[2];
          for (int i = 1; i <= 3; ++i)
            if (b.tr(i, k) > 1.0f) b.tr(i, k) -= 1.0f;
        }
      } else {
        n = 3;
        b.rot(2) = rows({0, -1, 0, 1, -1, 0, 0, 0, 1});
        const int sub = bar3 || bar6 ? 0 : subscript(1);
        if (sub == 1) b.tr(3, 2) = 1.0f / 3.0f;
        if (sub == 2) b.tr(3, 2) = 2.0f / 3.0f;
        b.rot(3) = rows({-1, 1, 0, -1, 0, 0, 0, 0, 1});
        // The square of the threefold screw has twice its translation: for 32 that is 4/3, brought
        // back to 1/3.
        b.tr(3, 3) = 2.0f * b.tr(3, 2);
        if (b.tr(3, 3) >= 1.0f) b.tr(3, 3) -= 1.0f;
        if (bar6) {
          n = 6;
          // A -6 axis equals a threefold axis with a mirror across it, so the three rotations are
          // repeated with z reversed. A c glide in either later field moves that mirror to z =
          // 1/4, hence 1/2 along c.
          for (int k = 4; k <= 6; ++k) {
            b.rot(k) = b.rot(k - 3);
            b.rot(k)(3, 3) = -1;
            b.t[static_cast<std::size_t>(k)] = vec3f{};
          }
          if (nfields > 1 && (gr.starts(2, 'C') || gr.starts(3, 'C')))
            for (int k = 4; k <= 6; ++k) b.tr(3, k) = half;
        }
      }
      if (nfields <= 1) {
        // close_n was set above for every symbol of these systems. It must return to 0 here, or a
        // lone axis such as "P 3" would be doubled.
        close_n = 0;
        final_ops = true;
        break;
      }
      if (gr.starts(2, '1')) {
        if (gr.starts(3, '2')) {
          close_r = rows({0, -1, 0, -1, 0, 0, 0, 0, -1});
          close_t(3) = 2.0f * b.tr(3, 2);
          if (close_t(3) > 1.0f) close_t(3) -= 1.0f;
        } else {
          close_r = rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
          if (gr.starts(3, 'C')) close_t(3) = half;
        }
      } else if (gr.starts(2, '2')) {
        close_r = rows({0, 1, 0, 1, 0, 0, 0, 0, -1});
        close_t(3) = 2.0f * b.tr(3, 2);
        // After a 31 or 32 axis the twofold axes of the second field pass through the origin, so
        // the doubled screw part set just above applies only to the sixfold symbols.
        if (gr.starts(1, '3') && (subscript(1) == 1 || subscript(1) == 2)) close_t(3) = 0.0f;
      } else {
        close_r = rows({0, -1, 0, -1, 0, 0, 0, 0, 1});
        if (gr.starts(2, 'C')) close_t(3) = half;
      }
      break;
    }

    case 7: {
      n = 12;
      // Once any axis before a slash is dropped, a first field that starts with a plane letter
      // means a centrosymmetric group, as in "M -3".
      if (!(gr.starts(1, '2') || gr.starts(1, '4') || gr.starts(1, '-'))) flag = 0;
      for (int i = 1; i <= 3; ++i) {
        b.rot(i + 1) = twofold(i);
        const float v = gr.starts(1, 'N') ? half : (gr.starts(1, 'D') ? quarter : 0.0f);
        for (int k = 1; k <= 3; ++k)
          if (k != i) b.tr(k, i + 1) = v;
      }
      const int sub = subscript(1);
      // These are the translations of three screw axes that do not meet. They overwrite the values
      // set in the loop above, so the order matters. F cells are left out.
      if (lattice_type != 7 && (sub == 1 || sub == 3 || gr.starts(3, 'D') || gr.starts(1, 'A'))) {
        b.tr(1, 2) = b.tr(2, 2) = half;
        b.tr(2, 3) = b.tr(3, 3) = half;
        b.tr(3, 4) = b.tr(1, 4) = half;
      }
      // The threefold axis along the body diagonal permutes the coordinates cyclically, so
      // permuting the rows of operators 1 to 4 gives 5 to 8 and 9 to 12. Each translation is
      // permuted in the same way as its rows.
      for (int k = 1; k <= 4; ++k) {
        const mat3i& rk = b.rot(k);
        const vec3f& tk = b.t[static_cast<std::size_t>(k)];
        mat3i a, c;
        for (int j = 1; j <= 3; ++j) {
          a(1, j) = rk(2, j), a(2, j) = rk(3, j), a(3, j) = rk(1, j);
          c(1, j) = rk(3, j), c(2, j) = rk(1, j), c(3, j) = rk(2, j);
        }
        b.rot(k + 4) = a;
        b.t[static_cast<std::size_t>(k + 4)] = vec3f{{tk(2), tk(3), tk(1)}};
        b.rot(k + 8) = c;
        b.t[static_cast<std::size_t>(k + 8)] = vec3f{{tk(3), tk(1), tk(2)}};
      }
      if (nfields < 3) {
        final_ops = true;
        break;
      }
      close_n = 12;
      close_r = gr.starts(3, '2') ? rows({0, 1, 0, 1, 0, 0, 0, 0, -1}) : rows({0, 1, 0, 1, 0, 0, 0, 0, 1});
      if (gr.starts(3, 'C')) close_t = vec3f{{0.0f, 0.0f, half}};
      if (gr.starts(3, 'N') || sub == 2) close_t = vec3f{{half, half, half}};
      // Later lines override earlier ones. "P 41 3 2" first gets (1/4, 1/4, 1/4) and then 3/4 for
      // the first component. "P 43 3 2" ends with (1/4, 3/4, 3/4).
      if (gr.starts(3, 'D') || sub == 1 || sub == 3) close_t = vec3f{{quarter, quarter, quarter}};
      if (lattice_type == 1 && sub == 1) close_t(1) = three_quarters;
      if ((lattice_type == 1 && sub == 3) || (lattice_type == 5 && sub == 1)) close_t(2) = close_t(3) = three_quarters;
      break;
    }
    default: break;
  }

  (void)final_ops;
  // Each new operator is the closing one applied after operator k: the rotation is close_r R and
  // the translation is close_r t + close_t.
  if (close_n > 0) {
    for (int k = 1; k <= close_n; ++k) {
      b.rot(close_n + k) = close_r * b.rot(k);
      b.t[static_cast<std::size_t>(close_n + k)] = apply(close_r, b.t[static_cast<std::size_t>(k)]) + close_t;
    }
    // Tetragonal symbols with two fields keep four operators.
    if (!(crystal_system == 4 && nfields == 2)) n = 2 * close_n;
  }

  const int stored = std::min<int>(n, static_cast<int>(std::min(rotations.size(), translations.size())));
  for (int k = 1; k <= stored; ++k) {
    rotations[static_cast<std::size_t>(k - 1)] = b.rot(k);
    translations[static_cast<std::size_t>(k - 1)] = b.t[static_cast<std::size_t>(k)];
  }
  num_ops = stored;
  mod_trans(num_ops, flag, translations, &centric_code);
  // The translations go back into the builder as the caller will see them after mod_trans, so the
  // closure test judges the returned set. When it fails, the operators stay in the outputs and
  // only the error marks them.
  for (int k = 1; k <= stored; ++k) b.t[static_cast<std::size_t>(k)] = translations[static_cast<std::size_t>(k - 1)];
  if (!closed_group(b, num_ops, centric_code == 2, lattice_type))
    set_error(symm_error, symm_error_message, " The symbol does not describe a space group: ", symbol);
}
