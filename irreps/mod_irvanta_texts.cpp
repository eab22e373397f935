// mod_irvanta: k snapping and Seitz symbols.
#include <array>
#include <cmath>

#include "irreps/mod_irvanta.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace mod_irvanta {

namespace {
// Brings k components onto simple fractions and builds the Seitz symbol of an operator from its
// x,y,z text. snap_k uses only the numeric list, while seitz_symb pairs fraction_texts with
// letters by index, so 3/4 at index 4 becomes t. seitz_symb first builds a blank-padded symbol,
// and a Kovalev text, when given, then replaces the rotation part and keeps the translations.
constexpr std::array<float, 11> fractions{1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                          5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
constexpr std::array<std::string_view, 11> fraction_texts{"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                          "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr std::string_view letters = "pqrstuvwxyz";
}  // namespace

// The smallest gap between two fractions is 1/24 (1/8 to 1/6), so the tolerance lets at most one
// match. The sign is restored: -0.1666 gives -1/6. Values near 0 or 1 match no entry and come back
// unchanged.
float snap_k(float value) {
  for (float v : fractions)
    if (std::fabs(std::fabs(value) - v) <= 0.001f) return value < 0 ? -v : v;
  return value;
}

void seitz_symb(std::string_view symbol, text<15>& seitz, std::optional<std::string_view> kov, text<40>* element) {
  const std::string e(trim_both(symmetry_symbol_xyz(symbol)));
  if (element != nullptr) *element = e;
  std::string r;
  // The rotation part fills three columns, the first holding the minus sign or a blank, so that
  // the bars line up.
  if (!e.empty() && e[0] == '-')
    r = padded(e.substr(0, std::min<std::size_t>(3, e.size())), 3);
  else
    r = " " + padded(e.substr(0, std::min<std::size_t>(2, e.size())), 2);
  std::array<std::string, 3> field{" 0", " 0", " 0"};
  const std::string_view s = trim_right(symbol);
  const std::size_t c1 = s.find(','), c2 = s.rfind(',');
  if (c1 != std::string_view::npos && c2 != c1) {
    const std::array<std::string_view, 3> comp{s.substr(0, c1), s.substr(c1 + 1, c2 - c1 - 1), s.substr(c2 + 1)};
    for (int i = 0; i < 3; ++i) {
      const std::string_view c = comp[static_cast<std::size_t>(i)];
      const std::size_t q = c.find('/');
      // The cut below needs a sign and a digit before the slash and a character after it;
      // otherwise the field stays " 0".
      if (q == std::string_view::npos || q < 2 || q + 1 >= c.size()) continue;
      const std::string_view sign_frac = c.substr(q - 2, 4);  // "+1/2"
      for (std::size_t f = 0; f < fraction_texts.size(); ++f)
        if (sign_frac.substr(1) == fraction_texts[f]) {
          // A plus sign becomes a blank: +3/4 gives " t" and -1/4 gives "-s".
          field[static_cast<std::size_t>(i)] = std::string(1, sign_frac[0] == '-' ? '-' : ' ') + letters[f];
          break;
        }
    }
  }
  std::string out = "{" + r + "|" + field[0] + field[1] + field[2] + "}";
  if (kov) {
    const std::string packed = pack_string(out);
    const std::string_view kv = *kov;
    const std::size_t arrow = kv.find("->");
    std::string a(trim_both(kv.substr(0, arrow == std::string_view::npos ? kv.size() : arrow)));
    if (a.find('(') != std::string::npos) {
      // Turns the axis into a suffix: "m ( x, 0, z) -> h27" ends as m_x0z.
      a[a.find('(')] = '_';
      const std::size_t close = a.find(')');
      if (close != std::string::npos) a[close] = ' ';
      for (int n = 0; n < 2; ++n) {
        const std::size_t comma = a.find(',');
        if (comma != std::string::npos) a[comma] = ' ';
      }
      a = pack_string(a);
    }
    out = "{" + std::string(trim_right(a)) + packed.substr(packed.find('|'));
  }
  seitz = out;
}

}  // namespace mod_irvanta
