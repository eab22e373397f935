// Operator lines and the sub-lattice points of Lumbrix.
#include "direct_methods/lumbrix_symmetry.h"

#include <string>

#include "base/fortran_format.h"

namespace lumbrix {

namespace {

// Parses symmetry operators into sca and derives the sub-lattice relation of the cell. symmat
// builds each operator in local arrays and stores it only after the last check, so a refused line
// leaves the operator list as it was; refuse raises the error and returns the false that symmat
// hands on. Separately, subdata inverts subcell.MSUB and collects the sub-lattice points, and
// list_sublattice prints both results, so subdata has to succeed first.
bool refuse(std::string_view where, std::string_view line, const char* why) {
  set_error(lumbrix_error, lumbrix_error_message, "Symmetry operator \"", std::string(trim_both(line)),
            "\" (", std::string(where), "): ", why);
  return false;
}

}  // namespace

bool symmat(std::string_view line, std::string_view where) {
  if (sca.NSYM >= max_operators) return refuse(where, line, "more than 48 operators");
  const std::string_view s = line.substr(0, std::min<std::size_t>(line.size(), 72));
  std::array<std::array<int, 3>, 3> rot{};
  std::array<float, 3> tr{};
  std::array<bool, 3> has_axis{};
  // The row moves on at each comma, and sign holds for the next term only, falling back to plus
  // afterwards. For 1/2-X, Y, -Z the first row gets translation 0.5 and then -1 under X; the
  // determinant is (-1)(1)(-1) = 1.
  int row = 0, sign = 1;
  bool pending_sign = false;
  for (std::size_t p = 0; p < s.size(); ++p) {
    const char c = s[p];
    if (c == ' ' || c == '\t') continue;
    if (c == ',') {
      if (pending_sign) return refuse(where, line, "a sign without a term");
      // The refusal comes before any write, so row stays a valid index of rot and tr.
      if (++row > 2) return refuse(where, line, "more than three components");
      sign = 1;
      continue;
    }
    if (c == '+' || c == '-') {
      if (pending_sign) return refuse(where, line, "two signs in a row");
      sign = c == '-' ? -1 : 1;
      pending_sign = true;
      continue;
    }
    if (c == 'X' || c == 'Y' || c == 'Z') {
      // Different letters in one component combine, so X-Y gives the row 1 -1 0.
      rot[static_cast<std::size_t>(row)][static_cast<std::size_t>(c - 'X')] = sign;
      has_axis[static_cast<std::size_t>(row)] = true;
      sign = 1;
      pending_sign = false;
      continue;
    }
    if (c >= '1' && c <= '9') {
      // The length test comes first so that the later characters can be read. The last test
      // refuses a two-digit denominator: 1/12 would otherwise be read as 1/1 followed by a stray
      // 2.
      if (p + 2 >= s.size() || s[p + 1] != '/' || s[p + 2] < '1' || s[p + 2] > '9' ||
          (p + 3 < s.size() && (s[p + 3] >= '0' && s[p + 3] <= '9')))
        return refuse(where, line, "a translation must be written digit/digit, such as 1/2");
      tr[static_cast<std::size_t>(row)] =
          static_cast<float>(sign) * static_cast<float>(c - '0') / static_cast<float>(s[p + 2] - '0');
      sign = 1;
      pending_sign = false;
      // Together with the loop's own step this passes the three characters of the fraction.
      p += 2;
      continue;
    }
    if (c >= 'a' && c <= 'z') return refuse(where, line, "letters must be capitals (X, Y, Z)");
    return refuse(where, line, "only X, Y, Z, signs, digit/digit translations and commas are allowed");
  }
  if (pending_sign) return refuse(where, line, "a sign without a term");
  if (row != 2) return refuse(where, line, "three components are needed");
  for (bool a : has_axis)
    if (!a) return refuse(where, line, "each component needs X, Y or Z");
  const int det = rot[0][0] * (rot[1][1] * rot[2][2] - rot[1][2] * rot[2][1]) -
                  rot[0][1] * (rot[1][0] * rot[2][2] - rot[1][2] * rot[2][0]) +
                  rot[0][2] * (rot[1][0] * rot[2][1] - rot[1][1] * rot[2][0]);
  // Filled rows alone do not make an operator: X, X, Z has determinant 0, and X+Y, X-Y, Z has -2.
  if (det != 1 && det != -1) return refuse(where, line, "the rotation is not a symmetry operation");
  const auto n = static_cast<std::size_t>(sca.NSYM);
  sca.IROT[n] = rot;
  sca.TRANS[n] = tr;
  ++sca.NSYM;
  return true;
}

bool subdata() {
  const auto& m = subcell.MSUB;
  const int det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[1][0] * (m[0][1] * m[2][2] - m[0][2] * m[2][1]) +
                  m[2][0] * (m[0][1] * m[1][2] - m[0][2] * m[1][1]);
  if (det == 0) {
    set_error(lumbrix_error, lumbrix_error_message, "The ABCS matrix is singular");
    return false;
  }
  const float d = static_cast<float>(det);
  auto& t = subcell.TSUB;
  // TSUB is the inverse of MSUB, written out as signed cofactors over the determinant. It is
  // computed only once the determinant is known to be nonzero.
  t[0][0] = static_cast<float>(m[1][1] * m[2][2] - m[1][2] * m[2][1]) / d;
  t[0][1] = -static_cast<float>(m[0][1] * m[2][2] - m[0][2] * m[2][1]) / d;
  t[0][2] = static_cast<float>(m[0][1] * m[1][2] - m[0][2] * m[1][1]) / d;
  t[1][0] = -static_cast<float>(m[1][0] * m[2][2] - m[1][2] * m[2][0]) / d;
  t[1][1] = static_cast<float>(m[0][0] * m[2][2] - m[0][2] * m[2][0]) / d;
  t[1][2] = -static_cast<float>(m[0][0] * m[1][2] - m[0][2] * m[1][0]) / d;
  t[2][0] = static_cast<float>(m[1][0] * m[2][1] - m[1][1] * m[2][0]) / d;
  t[2][1] = -static_cast<float>(m[0][0] * m[2][1] - m[0][1] * m[2][0]) / d;
  t[2][2] = static_cast<float>(m[0][0] * m[1][1] - m[0][1] * m[1][0]) / d;
  sublatt.NSUBL = 0;
  for (int i = -50; i <= 50; ++i)
    for (int j = -50; j <= 50; ++j)
      for (int k = -50; k <= 50; ++k) {
        std::array<float, 3> p{};
        for (std::size_t x = 0; x < 3; ++x)
          p[x] = static_cast<float>(i) * t[0][x] + static_cast<float>(j) * t[1][x] + static_cast<float>(k) * t[2][x];
        // The point i as + j bs + k cs is now in fractions of a, b and c. Leaving out 1 keeps a
        // single copy of points that differ by a whole cell: with MSUB diagonal 2 1 1, i = 0 and 1
        // give x = 0 and 0.5, while i = 2 gives 1 and is skipped.
        if (p[0] >= 0 && p[0] < 1 && p[1] >= 0 && p[1] < 1 && p[2] >= 0 && p[2] < 1) {
          // Testing before the store keeps the index inside SUBPT; on this failure the points
          // already found remain.
          if (sublatt.NSUBL >= max_sublattice) {
            set_error(lumbrix_error, lumbrix_error_message,
                      "The ABCS matrix gives more than 50 sub-lattice points in the unit cell");
            return false;
          }
          sublatt.SUBPT[static_cast<std::size_t>(sublatt.NSUBL++)] = p;
        }
      }
  return true;
}

void list_sublattice() {
  std::string s = ffmt("(/,78('-'),/,/,5X,A)", "Unit cell in terms of sublattice unit cell:");
  const char* names[3] = {"a= ", "b= ", "c= "};
  for (std::size_t i = 0; i < 3; ++i)
    s += ffmt("(5X,A,I3,A,I3,A,I3,A)", names[i], subcell.MSUB[i][0], " * as +", subcell.MSUB[i][1], " * bs +",
              subcell.MSUB[i][2], " * cs");
  s += "\n" + ffmt("(/,5X,A)", "HKL expressed in terms of unit cell (a,b,c):");
  const char* hs[3] = {"hs= ", "ks= ", "ls= "};
  // Indices use the rows of TSUB, whereas subdata forms point coordinates from its columns. For
  // the diagonal 2 1 1 this prints hs as 0.5 h.
  for (std::size_t i = 0; i < 3; ++i)
    s += ffmt("(5X,A,F10.5,A,F10.5,A,F10.5,A)", hs[i], subcell.TSUB[i][0], " * h +", subcell.TSUB[i][1], " * k +",
              subcell.TSUB[i][2], " * l");
  s += "\n" + ffmt("(/,5X,A,/,A)", "List of sublattice points in unit cell (a,b,c):", "        NR      X         Y         Z");
  for (int k = 0; k < sublatt.NSUBL; ++k) {
    const auto& p = sublatt.SUBPT[static_cast<std::size_t>(k)];
    s += ffmt("(5X,I5,3F10.6)", k + 1, p[0], p[1], p[2]);
  }
  lpt(s);
}

}  // namespace lumbrix
