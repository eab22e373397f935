// crystallographic_symmetry: the 36 reference rotations and their symbols
// (element, Kovalev, Seitz, magnetic).
//
// The rotations and the Seitz and magnetic texts are derived from the
// operation lists of symmetry_tables (cubic_operation_texts for 1-24,
// hexagonal_operation_texts for 25-36); the element and Kovalev texts are the
// lists of symmetry_tables too, so that the symbols live in one table.
#include <algorithm>
#include <cmath>
#include <string>

#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // operation, Kovalev and element lists of m-3m and 6/mmm

namespace {

// A rotation written as "( x, y, z)" or "(-x+y,-x  , z)": signed letters only.
mat3i rotation_of_operation_text(std::string_view t) {
  mat3i r;
  int row = 1, sign = 1;
  for (char c : t) {
    if (c == ',') {
      ++row;
      sign = 1;
    } else if (c == '-') {
      sign = -1;
    } else if (c == '+') {
      sign = 1;
    } else if (c == 'x' || c == 'y' || c == 'z') {
      r(row, c - 'x' + 1) = sign;
      sign = 1;
    }
  }
  return r;
}

// The magnetic form of an operation text: "M" before each letter, each part
// one character longer, in parentheses (19 characters).
std::string magnetic_of(std::string_view op, bool hexagonal) {
  const std::string_view inner = op.substr(1, op.size() - 2);  // without "(" and ")"
  std::string r = "(";
  if (!hexagonal) {
    for (int k = 0; k < 3; ++k) {
      const std::string_view part = inner.substr(static_cast<std::size_t>(3 * k), 2);  // " x" or "-y"
      if (k > 0) r += ',';
      r += part[0];
      r += 'M';
      r += part[1];
    }
    r += ")      ";
  } else {
    // Rows 1 and 2 of 4 characters (an x part and a y part of 2 each), row 3 of 2.
    auto part = [](std::string_view p) {
      if (p == "  ") return std::string("   ");
      return std::string(1, p[0]) + "M" + p[1];
    };
    for (int k = 0; k < 2; ++k) {
      const std::string_view row = inner.substr(static_cast<std::size_t>(5 * k), 4);
      r += part(row.substr(0, 2)) + part(row.substr(2, 2)) + ",";
    }
    r += part(inner.substr(10, 2)) + ")";
  }
  return r;
}

struct rotation_tables {
  std::array<mat3i, 37> rotations{};     // 1-36; 0 unused (zero)
  std::array<text<19>, 73> magnetic{};   // 1-72
  rotation_tables() {
    for (int n = 1; n <= 24; ++n)
      rotations[static_cast<std::size_t>(n)] =
          rotation_of_operation_text(cubic_operation_texts[static_cast<std::size_t>(n - 1)].view());
    for (int n = 25; n <= 36; ++n)
      rotations[static_cast<std::size_t>(n)] =
          rotation_of_operation_text(hexagonal_operation_texts[static_cast<std::size_t>(n - 25)].view());
    for (int k = 1; k <= 48; ++k)
      magnetic[static_cast<std::size_t>(k)] = magnetic_of(cubic_operation_texts[static_cast<std::size_t>(k - 1)].view(), false);
    for (int k = 1; k <= 24; ++k)
      magnetic[static_cast<std::size_t>(48 + k)] =
          magnetic_of(hexagonal_operation_texts[static_cast<std::size_t>(k - 1)].view(), true);
  }
};

// Built on first use: the lists of symmetry_tables are initialised in another
// translation unit.
const rotation_tables& tables() {
  static const rotation_tables t;
  return t;
}

}  // namespace

const mat3i& reference_rotation(int n) {
  const auto& t = tables();
  return (n >= 1 && n <= 36) ? t.rotations[static_cast<std::size_t>(n)] : t.rotations[0];
}

void searchop(const mat3i& rotation, int first, int last, int& number) {
  init_err_symm();
  number = 0;
  const int lo = std::max(first, 1), hi = std::min(last, 36);
  for (int n = lo; n <= hi; ++n)
    if (reference_rotation(n) == rotation) {
      number = n;
      return;
    }
  mat3i neg;
  // Negated in unsigned arithmetic: an entry of INT_MIN (from any integers
  // read) stays itself and matches nothing, without overflow.
  for (std::size_t k = 0; k < 9; ++k) neg.a[k] = static_cast<int>(0u - static_cast<unsigned>(rotation.a[k]));
  for (int n = lo; n <= hi; ++n)
    if (reference_rotation(n) == neg) {
      number = -n;
      return;
    }
  const char* which = (first == 1 && last == 24)    ? " identical to a S.O. of the space group P m -3 m"
                      : (first == 25 && last == 36) ? " identical to a S.O. of the space group P 6/m m m"
                                                    : " identical to a S.O. of the space group P m -3 m or P 6/m m m";
  set_error(symm_error, symm_error_message, " Try to re-write your S.O. using a rotational part", which);
}

int symbol_index_of(int number) {
  const int n = std::abs(number);
  if (n == 0 || n > 36) return 0;
  if (n <= 24) return number > 0 ? n : n + 24;
  return number > 0 ? n - 24 : n - 12;
}

std::string_view element_text(bool hexagonal, int symbol_index) {
  if (!hexagonal)
    return (symbol_index >= 1 && symbol_index <= 48)
               ? cubic_element_texts[static_cast<std::size_t>(symbol_index - 1)].view()
               : std::string_view();
  return (symbol_index >= 1 && symbol_index <= 24)
             ? hexagonal_element_texts[static_cast<std::size_t>(symbol_index - 1)].view()
             : std::string_view();
}

std::string_view kovalev_text(bool hexagonal, int symbol_index) {
  if (!hexagonal)
    return (symbol_index >= 1 && symbol_index <= 48)
               ? cubic_kovalev_symbols[static_cast<std::size_t>(symbol_index - 1)].view()
               : std::string_view();
  return (symbol_index >= 1 && symbol_index <= 24)
             ? hexagonal_kovalev_symbols[static_cast<std::size_t>(symbol_index - 1)].view()
             : std::string_view();
}

std::string_view seitz_rotation_text(bool hexagonal, int symbol_index) {
  if (!hexagonal)
    return (symbol_index >= 1 && symbol_index <= 48)
               ? cubic_operation_texts[static_cast<std::size_t>(symbol_index - 1)].view().substr(1, 8)
               : std::string_view();
  return (symbol_index >= 1 && symbol_index <= 24)
             ? hexagonal_operation_texts[static_cast<std::size_t>(symbol_index - 1)].view().substr(1, 12)
             : std::string_view();
}

std::string_view magnetic_text(int entry) {
  if (entry < 1 || entry > 72) return {};
  return tables().magnetic[static_cast<std::size_t>(entry)].view();
}

std::string get_symkov(const mat3i& rotation) {
  int n = 0;
  if (current_hexagonal) searchop(rotation, 25, 36, n);
  else searchop(rotation, 1, 24, n);
  if (n == 0) return {};
  const int k = symbol_index_of(n);
  return std::string(element_text(current_hexagonal, k)) + " -> " + std::string(kovalev_text(current_hexagonal, k));
}

std::string get_seitz(int symbol_index, const vec3f& translation) {
  std::string s = "{" + std::string(seitz_rotation_text(current_hexagonal, symbol_index)) + "|";
  for (int i = 1; i <= 3; ++i) {
    const float t = translation(i);
    for (const auto& v : symmetry_detail::seitz_value_rows)
      if (std::fabs(std::fabs(t) - v.value) < 0.0002f) {
        s += t < 0.0f ? '-' : ' ';
        s += v.text;
        break;
      }
  }
  return s + "}";
}

std::string decodmatmag(const mat3i& rotation) {
  int n = 0;
  searchop(rotation, 1, 36, n);
  if (n == 0) return {};
  const int m = std::abs(n);
  // A rotation of the hexagonal family alone gets its hexagonal text whatever
  // the flag: the cubic layout has no entry for it.
  int entry;
  if (m <= 24) entry = n > 0 ? m : m + 24;
  else entry = 48 + (m - 24) + (n > 0 ? 0 : 12);
  return std::string(magnetic_text(entry));
}
