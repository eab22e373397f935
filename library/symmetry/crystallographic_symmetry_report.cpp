// crystallographic_symmetry: the plain-text report of a space group and the
// one-operator line with its symbols.
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "base/fortran_format.h"  // ffmt
#include "base/units.h"           // unit_write
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"  // frac_trans_1dig

namespace {

// A page of lines of two 50-character halves, written 100 characters wide.
struct page {
  std::array<std::string, 24> lines;
  // Every line starts at its full width of blanks because replace throws when its start column
  // lies beyond the end of the string.
  page() { lines.fill(std::string(100, ' ')); }
  void put(int index, const std::string& s) {  // index 1-based: half ((index-1) mod 2)+1 of line (index+1)/2
    const int line = (index + 1) / 2;
    if (line < 1 || line > 24) return;
    const std::size_t col = ((index - 1) % 2) * 50;
    const std::string t = s.substr(0, 50);
    lines[static_cast<std::size_t>(line - 1)].replace(col, t.size(), t);
  }
  void write(int unit, int count) const {
    for (int l = 0; l < std::min(count, 24); ++l) unit_write(unit, lines[static_cast<std::size_t>(l)] + "\n");
  }
};

// Trailing newlines are removed because an entry is placed inside a page line, where a newline
// would split the row; write adds the only one.
std::string no_newline(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

}  // namespace

// Only the presence of full is tested, not its value, so passing false also selects the complete
// listing. Without it, the centring vectors are printed for a Z lattice alone and the operators as
// the reduced set.
void write_spacegroup(const space_group& g, int unit, std::optional<bool> full) {
  auto out = [&](const std::string& s) { unit_write(unit, s); };
  out(ffmt("(/,/,a)", "        Information on Space Group: "));
  out(ffmt("(a,/)", "        --------------------------- "));
  out(ffmt("(a,i3)", " =>  Number of Space group: ", g.number));
  out(ffmt("(a,a)", " => Hermann-Mauguin Symbol: ", g.hm_symbol));
  out(ffmt("(a,a)", " =>            Hall Symbol: ", g.hall_symbol));
  out(ffmt("(a,a)", " =>   Table Setting Choice: ", g.table_setting));
  out(ffmt("(a,a)", " =>           Setting Type: ", g.setting_text));
  out(ffmt("(a,a)", " =>         Crystal System: ", g.crystal_system));
  out(ffmt("(a,a)", " =>             Laue Class: ", g.laue_class));
  out(ffmt("(a,a)", " =>            Point Group: ", g.point_group));
  out(ffmt("(a,a)", " =>        Bravais Lattice: ", g.lattice_letter));
  out(ffmt("(a,a)", " =>         Lattice Symbol: ", g.lattice_symbol));
  out(ffmt("(a,i3)", " => Reduced Number of S.O.: ", g.num_ops));
  out(ffmt("(a,i3)", " =>   General multiplicity: ", g.multiplicity));
  out(ffmt("(a,a)", " =>         Centrosymmetry: ", g.centre_text));
  out(ffmt("(a,i3)", " => Generators (exc. -1&L): ", g.num_gen));
  const auto& lo = g.asym_unit[0];
  const auto& hi = g.asym_unit[1];
  out(ffmt("(a,f6.3,a,f6.3)", " =>        Asymmetric unit: ", lo(1), " <= x <= ", hi(1)));
  out(ffmt("(28x,f6.3,a,f6.3)", lo(2), " <= y <= ", hi(2)));
  out(ffmt("(28x,f6.3,a,f6.3)", lo(3), " <= z <= ", hi(3)));
  if (g.centric_code == 0)
    out(ffmt("(a,a)", " =>              Centre at: ", trim_right(frac_trans_1dig(g.inversion_centre))));

  const bool z_lattice = g.lattice_letter == "Z";
  if (z_lattice || full.has_value()) {
    if (z_lattice) out(ffmt("(a,i3)", " => Non-conventional Centring vectors:", g.num_lattice));
    else out(ffmt("(a,i3)", " => Centring vectors:", g.num_lattice - 1));
    page p;
    const int nl = std::min(g.num_lattice, max_lattice_vectors);
    // The first stored vector is skipped, as in group_translation, so label k goes with the vector
    // at index k.
    for (int k = 1; k <= nl - 1; ++k)
      p.put(k, no_newline(ffmt("(a,i2,a,a)", " => Latt(", k, "): ",
                               trim_right(frac_trans_1dig(g.lattice_vectors[static_cast<std::size_t>(k)])))));
    // Two vectors share a row: three vectors need 1 + 3 / 2 = 2 rows. An even number leaves one
    // blank row at the end.
    p.write(unit, 1 + std::max(g.num_lattice - 1, 0) / 2);
  }

  if (full.has_value()) {
    out(ffmt("(/,a,/)", " => List of all Symmetry Operators and Symmetry Symbols"));
    // The multiplicity may count more operators than the record stores, so the loop stops at the
    // array's size.
    const int m = std::min(g.multiplicity, max_sym_ops);
    for (int i = 1; i <= m; ++i) {
      const text<40>& t = g.op_texts[static_cast<std::size_t>(i - 1)];
      out(ffmt("(a,i3,a,a,t50,a,a)", " => SYMM(", i, "): ", t.trimmed(), "Symbol: ",
               trim_right(symmetry_symbol_xyz(t.view()))));
    }
    write_wyckoff(g.wyckoff, g.hm_symbol.view(), unit);
    return;
  }
  out(ffmt("(a)", " => List of S.O. without inversion and lattice centring translations"));
  page p;
  // 48 is what a page holds, 24 lines of two entries.
  const int n = std::clamp(g.num_ops, 0, 48);
  for (int i = 1; i <= n; ++i)
    p.put(i, no_newline(ffmt("(a,i2,a,a)", " => SYMM(", i, "): ", g.op_texts[static_cast<std::size_t>(i - 1)].trimmed())));
  // Five operators give 3 rows; 48 would give 25, hence the cap at 24.
  p.write(unit, std::min(1 + n / 2, 24));
}

void write_sym(int unit, int number, const mat3i& rotation, const vec3f& translation, float phase, bool magnetic) {
  const bool hex = current_hexagonal;
  int r = 0;
  // The search covers one family only, 25 to 36 for hexagonal axes or 1 to 24 otherwise. Without a
  // match r is 0 and symm_error stays set for the caller, yet the line is still printed with its
  // symbol fields empty.
  searchop(rotation, hex ? 25 : 1, hex ? 36 : 24, r);
  const text<35> op_text(get_symsymbi(rotation, translation));
  int s = 0;
  // A negative r means that the negated rotation matched, and such operators follow the proper
  // ones in the symbol tables. Cubic -5 becomes 5 + 24 = 29; hexagonal -27 becomes 27 - 24 + 12 =
  // 15. symbol_index_of uses the same mapping.
  if (r != 0) s = hex ? (std::abs(r) - 24 + (r < 0 ? 12 : 0)) : (std::abs(r) + (r < 0 ? 24 : 0));
  text<40> seitz;
  if (s > 0) get_seitz(s, translation, seitz);
  unit_write(unit, ffmt("(i4,8a)", number, " :: ", trim_right(element_text(hex, s)), " :: ",
                        trim_right(kovalev_text(hex, s)), " :: ", op_text.trimmed(), " :: ", seitz.trimmed()));
  if (magnetic) {
    // The magnetic table holds the 48 cubic entries first, so hexagonal index 15 reads entry 63.
    const std::string_view mag = s > 0 ? magnetic_text(hex ? 48 + s : s) : std::string_view();
    // Padding to the family's text width keeps the phase in the same column even when no symbol
    // was found. A cubic text has 13 characters before its trailing blanks, a hexagonal one 19.
    const std::string shown = padded(mag, hex ? 19 : 13);
    unit_write(unit, ffmt("(a,i2,a,a,a,f12.4)", "      (", number, "): ", shown, " MPhas: ", phase));
  }
}
