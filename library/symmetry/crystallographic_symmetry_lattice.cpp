// crystallographic_symmetry: lattice and centring, crystal system, Laue class
// and point group, and the text of a setting change.
#include <cmath>
#include <cstdlib>
#include <string>

#include "numerics/math_gen.h"         // modulo_lat, zbelongv
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"  // lattice_vectors_*, laue_class_list, point_group_list
#include "text/string_utilities.h"     // frac_trans_2dig

namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The letter of the first reference vector equal to v in twelfths; 0 for none.
char reference_letter(const vec3f& v) {
  // Components are rounded to whole twelfths, so a float 1/3 becomes 4 and matches exactly. The
  // vector is compared as it stands, with no whole cells removed.
  int t[3];
  for (int i = 0; i < 3; ++i) t[i] = static_cast<int>(std::lround(12.0f * v[static_cast<std::size_t>(i)]));
  for (const auto& r : symmetry_detail::centring_ref_rows)
    if (t[0] == r.twelfths[0] && t[1] == r.twelfths[1] && t[2] == r.twelfths[2]) return r.letter;
  return 0;
}

// The letter from the flags: the last that applies in the order P, A, B, C, I, R, F.
char letter_of_flags(bool a, bool b, bool c, bool i, bool r) {
  // Two face centrings imply the third: (0, 1/2, 1/2) + (1/2, 0, 1/2) is (1/2, 1/2, 0) modulo the
  // cell. Two of the three flags therefore already mean F.
  const bool f = (a ? 1 : 0) + (b ? 1 : 0) + (c ? 1 : 0) >= 2;
  if (f) return 'F';
  if (r) return 'R';
  if (i) return 'I';
  if (c) return 'C';
  if (b) return 'B';
  if (a) return 'A';
  return 'P';
}

// With conventional_only set, vectors that match no reference row are skipped and the best
// conventional letter is returned. Without it, one such vector, or a count above 3, gives Z. A
// count of 0 or less gives P.
void lattice_type_of(int count, std::span<const vec3f> vectors, text<1>& letter, bool conventional_only) {
  const int n = std::min<int>(count, static_cast<int>(vectors.size()));
  if (count <= 0) {
    letter = "P";
    return;
  }
  if (count > 3 && !conventional_only) {
    letter = "Z";
    return;
  }
  bool fa = false, fb = false, fc = false, fi = false, fr = false;
  for (int k = 0; k < n; ++k) {
    switch (reference_letter(vectors[static_cast<std::size_t>(k)])) {
      case 'A': fa = true; break;
      case 'B': fb = true; break;
      case 'C': fc = true; break;
      case 'I': fi = true; break;
      case 'R': fr = true; break;
      default:
        if (!conventional_only) {
          letter = "Z";
          return;
        }
    }
  }
  letter = std::string(1, letter_of_flags(fa, fb, fc, fi, fr));
}

// The proper part of a rotation, R det(R).
mat3i proper_part(const mat3i& r) {
  // The sign of axes_rotation tells proper from improper operators. In three dimensions, negating
  // all nine elements turns an improper rotation into a proper one.
  if (axes_rotation(r) >= 0) return r;
  mat3i p;
  for (std::size_t k = 0; k < 9; ++k) p.a[k] = -r.a[k];
  return p;
}

// The rotations of a list, each coset of {1, -1} once, in the order of the
// list. For a reduced set this is the list itself; a full list (centring and
// inversion copies included) becomes its reduced set, so that the counts below
// stay those of the point group.
std::vector<mat3i> distinct_axes(std::span<const mat3i> rotations) {
  // seen holds the proper parts used for comparing, out the operators as given, so the caller can
  // still tell mirrors from axes. The full list 1, 2, -1, m gives 1 and 2, since the proper part
  // of m is the twofold rotation already seen.
  std::vector<mat3i> out, seen;
  for (const mat3i& r : rotations) {
    const mat3i p = proper_part(r);
    bool found = false;
    for (const mat3i& s : seen) found = found || s == p;
    if (found) continue;
    seen.push_back(p);
    out.push_back(r);
  }
  return out;
}

}  // namespace

// ==== LATTICE ====

namespace {
char latsym_previous_letter = ' ';  // used when a symbol holds no letter
}

// This sets the current lattice (type, number, vectors and letter) that lattice_trans reads for Z
// and the closure test for all types. A null count means the caller gave no vectors, which is not
// the same as a count of 0.
static void latsym_core(std::string_view symbol, const int* count, std::span<const vec3f> vectors) {
  init_err_symm();
  char letter = latsym_previous_letter;
  // Blanks and a leading minus are passed over, so "-P" names the P lattice. Only the first
  // remaining character counts.
  for (char c : symbol)
    if (c != ' ' && c != '-') {
      letter = c;
      break;
    }
  // The letter is remembered before it is checked, so a later call with a blank symbol repeats it
  // even if it was a wrong one.
  latsym_previous_letter = letter;
  // The state starts as one zero vector, which is already the whole set for P. The other cases
  // overwrite it.
  current_num_lattice = 1;
  current_lattice_vectors = lattice_vector_set{};
  auto set_from = [&](int type, std::span<const vec3f> list) {
    current_lattice_type = type;
    current_num_lattice = static_cast<int>(list.size());
    for (std::size_t k = 0; k < list.size(); ++k) current_lattice_vectors[k] = list[k];
    letter = upper(letter);
  };
  switch (upper(letter)) {
    case 'P': current_lattice_type = 1; letter = 'P'; break;
    case 'A': set_from(2, lattice_vectors_a); break;
    case 'B': set_from(3, lattice_vectors_b); break;
    case 'C': set_from(4, lattice_vectors_c); break;
    case 'I': set_from(5, lattice_vectors_i); break;
    case 'R': set_from(6, lattice_vectors_r); break;
    case 'F': set_from(7, lattice_vectors_f); break;
    case 'Z':
      if (count == nullptr) {
        set_error(symm_error, symm_error_message, "Unconventional Lattice Symbol Z needs centring vectors");
        break;
      }
      {
        // The count cannot take more vectors than the caller passed.
        const int given = std::min<int>(std::max(*count, 0), static_cast<int>(vectors.size()));
        // Slot 1 stays the zero vector, hence the extra one: two vectors given make three, in
        // slots 1 to 3. The total is capped at the size of the array.
        current_num_lattice = std::min(given + 1, max_lattice_vectors);
        for (int k = 2; k <= current_num_lattice; ++k)
          current_lattice_vectors[static_cast<std::size_t>(k - 1)] = vectors[static_cast<std::size_t>(k - 2)];
        current_lattice_type = 8;
        letter = 'Z';
      }
      break;
    default:
      set_error(symm_error, symm_error_message, "Wrong Lattice Symbol ", letter);
  }
  current_lattice_letter = std::string(1, letter);
}

void latsym(std::string_view symbol) { latsym_core(symbol, nullptr, {}); }
void latsym(std::string_view symbol, int count, std::span<const vec3f> vectors) { latsym_core(symbol, &count, vectors); }

bool lattice_trans(const vec3f& t, std::string_view letter) {
  if (zbelongv(t)) return true;
  const char l = letter.empty() ? ' ' : letter[0];
  // The callers start at index 1, because integral translations have been answered by the first
  // test.
  auto any_of = [&](std::span<const vec3f> list, std::size_t from) {
    for (std::size_t k = from; k < list.size(); ++k)
      if (zbelongv(list[k] - t)) return true;
    return false;
  };
  switch (l) {
    case 'A': case 'a': return any_of(lattice_vectors_a, 1);
    case 'B': case 'b': return any_of(lattice_vectors_b, 1);
    case 'C': case 'c': return any_of(lattice_vectors_c, 1);
    case 'I': case 'i': return any_of(lattice_vectors_i, 1);
    case 'R': case 'r': return any_of(lattice_vectors_r, 1);
    case 'F': case 'f': return any_of(lattice_vectors_f, 1);
    case 'Z': {
      // Z has no fixed table, so the answer depends on the vectors the last latsym call stored.
      const int n = std::min(current_num_lattice, max_lattice_vectors);
      for (int k = 2; k <= n; ++k)
        if (zbelongv(current_lattice_vectors[static_cast<std::size_t>(k - 1)] - t)) return true;
      return false;
    }
    default: return false;
  }
}

// The translations may differ by a lattice vector of the given letter, but the rotations must
// match exactly.
bool equiv_symop(const sym_oper& a, const sym_oper& b, std::string_view letter) {
  if (!lattice_trans(a.translation - b.translation, letter)) return false;
  return a.rotation == b.rotation;
}

void get_lattice_type(int count, std::span<const vec3f> vectors, text<1>& letter) {
  lattice_type_of(count, vectors, letter, false);
}

void max_conv_lattice_type(int count, std::span<const vec3f> vectors, text<1>& letter) {
  lattice_type_of(count, vectors, letter, true);
}

// The vectors given are taken as generators. They stay at the front, and the missing sums are
// appended until the set is complete or the span is full. At most the first three act as
// generators. The zero vector is never added, so count excludes it.
void get_centring_vectors(int& count, std::span<vec3f> vectors) {
  const int capacity = static_cast<int>(vectors.size());
  int n = std::min(count, capacity);
  if (n <= 0) return;
  // Order of a translation: the smallest m for which m t is a lattice vector
  // (taking the largest inverse of a component instead gives 1 for (3/4,3/4,0)).
  auto order_of = [](const vec3f& t) {
    for (int m = 1; m <= 24; ++m) {
      bool integral = true;
      for (int i = 0; i < 3; ++i) {
        const float v = static_cast<float>(m) * t[static_cast<std::size_t>(i)];
        integral = integral && std::fabs(v - std::round(v)) <= 0.0006f;
      }
      if (integral) return m;
    }
    return 1;  // not a centring translation: nothing to add
  };
  // The zero vector counts as listed, which keeps it out of the result. The comparison does not
  // allow for whole cells, so candidates go through modulo_lat first.
  auto listed = [&](const vec3f& c) {
    float s = std::fabs(c[0]) + std::fabs(c[1]) + std::fabs(c[2]);
    if (s < 0.0006f) return true;
    for (int k = 0; k < n; ++k) {
      const vec3f& v = vectors[static_cast<std::size_t>(k)];
      if (std::fabs(c[0] - v[0]) + std::fabs(c[1] - v[1]) + std::fabs(c[2] - v[2]) < 0.0006f) return true;
    }
    return false;
  };
  auto add = [&](const vec3f& c) {
    if (n >= capacity || listed(c)) return;
    vectors[static_cast<std::size_t>(n)] = c;
    ++n;
  };
  const vec3f t1 = vectors[0];
  // Multiple 1 is already in the list and multiple m is a lattice vector, so only those between
  // are new. For (1/3, 2/3, 2/3), m is 3 and k = 2 adds (2/3, 1/3, 1/3).
  if (n == 1) {
    const int m = order_of(t1);
    for (int k = 2; k <= m - 1; ++k) add(modulo_lat(static_cast<float>(k) * t1));
  } else if (n == 2) {
    const vec3f t2 = vectors[1];
    const int m1 = order_of(t1), m2 = order_of(t2);
    // The loops also produce zero and the generators themselves, which add drops. From (1/2, 1/2,
    // 0) and (0, 1/2, 1/2) only their sum, (1/2, 0, 1/2), is new, and count becomes 3.
    for (int i = 0; i < m1; ++i)
      for (int j = 0; j < m2; ++j) add(modulo_lat(static_cast<float>(j) * t2 + static_cast<float>(i) * t1));
  } else {
    const vec3f t2 = vectors[1], t3 = vectors[2];
    const int m1 = order_of(t1), m2 = order_of(t2), m3 = order_of(t3);
    for (int i = 0; i < m1; ++i)
      for (int j = 0; j < m2; ++j)
        for (int k = 0; k < m3; ++k)
          add(modulo_lat(static_cast<float>(k) * t3 + static_cast<float>(j) * t2 + static_cast<float>(i) * t1));
  }
  count = n;
}

// ==== CRYSTAL SYSTEM ====

void get_crystal_system_r_op(int n, std::span<const mat3i> rotations, int& code, text<1>& letter) {
  const int m = std::max(0, std::min<int>(n, static_cast<int>(rotations.size())));
  const std::vector<mat3i> axes = distinct_axes(rotations.first(static_cast<std::size_t>(m)));
  int n2 = 0, n3 = 0, n4 = 0, n6 = 0;
  for (const mat3i& r : axes) {
    // The sign is dropped, so a mirror counts as a twofold axis and -4 as a fourfold one. The
    // system then does not depend on whether the group has proper or improper axes.
    switch (std::abs(axes_rotation(r))) {
      case 1: break;
      case 2: ++n2; break;
      case 3: ++n3; break;
      case 4: ++n4; break;
      case 6: ++n6; break;
      default:
        set_error(symm_error, symm_error_message, " Axes rotation wrong");
        return;
    }
  }
  // The order of the tests matters, because higher systems contain the axes of lower ones. A
  // sixfold group also has two threefold rotations, so it is tested before trigonal, and a lone
  // fourfold axis includes one twofold rotation, which would otherwise read as monoclinic. The
  // eight threefold rotations of cubic are four axes with two senses each.
  if (n3 == 8) code = 7, letter = "c";
  else if (n6 == 2) code = 6, letter = "h";
  else if (n3 == 2) code = 5, letter = "h";
  else if (n4 == 2) code = 4, letter = "t";
  else if (n2 == 3) code = 3, letter = "o";
  else if (n2 == 1) code = 2, letter = "m";
  else code = 1, letter = "a";
}

// The rotations are read from operator texts and passed on to get_crystal_system_r_op. If a text
// fails, code and letter keep the caller's values.
void get_crystal_system_r_st_views(int n, std::span<const std::string_view> texts, int& code, text<1>& letter) {
  const int m = std::max(0, std::min<int>(n, static_cast<int>(texts.size())));
  std::vector<mat3i> rotations(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) {
    read_xsym(texts[static_cast<std::size_t>(k)], 1, rotations[static_cast<std::size_t>(k)]);
    // Classifying the rotations of a text that did not read would name the
    // wrong system; the parse's error stays for the caller.
    if (symm_error) return;
  }
  get_crystal_system_r_op(m, rotations, code, letter);
}

// ==== LAUE CLASS AND POINT GROUP ====

void get_laue_pg(const space_group& g, text<5>& laue, text<5>& point_group) {
  // Both results start empty and are filled only by a combination of counts that is recognised, so
  // an empty string means undetermined.
  laue = "";
  point_group = "";
  init_err_symm();
  const int m = std::max(0, std::min(g.num_ops, max_sym_ops));
  if (m == 0) {
    set_error(symm_error, symm_error_message, " No symmetry operators are given");
    return;
  }
  std::vector<mat3i> all(static_cast<std::size_t>(m));
  for (int k = 0; k < m; ++k) all[static_cast<std::size_t>(k)] = g.ops[static_cast<std::size_t>(k)].rotation;
  // From here on total is the number of distinct proper parts. A full operator list and its
  // reduced set therefore reach the same branches.
  const std::vector<mat3i> ops = distinct_axes(all);
  int c1 = 0, c2 = 0, c3 = 0, c4 = 0, c6 = 0, i1 = 0, i2 = 0, i3 = 0, i4 = 0, i6 = 0;
  for (const mat3i& r : ops) {
    switch (axes_rotation(r)) {
      case 1: ++c1; break;
      case 2: ++c2; break;
      case 3: ++c3; break;
      case 4: ++c4; break;
      case 6: ++c6; break;
      case -1: ++i1; break;
      case -2: ++i2; break;
      case -3: ++i3; break;
      case -4: ++i4; break;
      case -6: ++i6; break;
      default:
        set_error(symm_error, symm_error_message, " Rotation Not Determined");
        return;
    }
  }
  const int total = static_cast<int>(ops.size());
  // Any code other than 1 counts as centrosymmetric, wherever the centre lies.
  const bool centric = g.centric_code != 1;

  // Whether any operator of the given order has a reference number (searchop
  // over first..last) in the set. The orientation of a class is decided by all
  // its axes or mirrors, not by the first one met: in -4m2 the mirrors are 27
  // and 28, in 312 the twofold axes are 34, 35 and 36.
  auto any_ref = [&](int order, int first, int last, std::initializer_list<int> refs) {
    for (const mat3i& r : ops) {
      if (axes_rotation(r) != order) continue;
      int n = 0;
      // n is set to 0 before each search, so a failed one cannot match a reference number left
      // over from the previous operator.
      searchop(r, first, last, n);
      for (int x : refs)
        if (n == x) return true;
    }
    return false;
  };
  auto has_order = [&](int order) {
    for (const mat3i& r : ops)
      if (axes_rotation(r) == order) return true;
    return false;
  };
  auto set = [&](const char* l, const char* p) {
    laue = l;
    point_group = p;
  };

  // Proper and improper axes are added because a centrosymmetric reduced set may store either of
  // the pair. The branches go from cubic downward, as in the crystal system test, since cubic and
  // hexagonal groups contain the axes of the later ones.
  if (c3 + i3 == 8) {
    if (total == 12) set("m-3", centric ? "m-3" : "23");
    else if (total == 24) {
      laue = "m-3m";
      if (centric) point_group = "m-3m";
      else if (c4 == 6) point_group = "432";
      else if (i4 == 6) point_group = "-43m";
    }
  } else if (c6 + i6 == 2) {
    if (total == 6) {
      laue = "6/m";
      if (centric) point_group = "6/m";
      else if (c6 == 2) point_group = "6";
      else if (i6 == 2) point_group = "-6";
    } else if (total == 12) {
      laue = "6/mmm";
      if (centric) point_group = "6/mmm";
      else {
        if (i6 == 2) point_group = any_ref(2, 25, 36, {31, 32, 33}) ? "-62m" : "-6m2";
        if (c6 == 2) {
          // Group 622 has seven twofold rotations: six across the main axis and one along it, the
          // cube of the sixfold rotation. In 6mm that one stays a rotation and the six others are
          // mirrors.
          if (c2 == 7) point_group = "622";
          else if (i2 == 6) point_group = "6mm";
        }
      }
    }
  } else if (c3 + i3 == 2) {
    if (total == 3) set("-3", centric ? "-3" : "3");
    else if (total == 6) {
      // On rhombohedral axes there is only one setting for the mirrors and twofold axes, so the
      // 31m and 312 variants are considered only for hexagonal axes.
      if (!g.hexagonal) {
        laue = "-3m";
        if (centric) point_group = "-3m";
        else if (c2 == 3) point_group = "32";
        else if (i2 == 3) point_group = "3m";
      } else if (centric) {
        // The mirrors x,x,z / x,0,z / 0,y,z (-34, -35, -36) are those of -31m;
        // a reduced set may hold the twofold axes normal to them instead.
        if (has_order(-2)) {
          const bool m31 = any_ref(-2, 25, 36, {-34, -35, -36});
          set(m31 ? "-31m" : "-3m", m31 ? "-31m" : "-3m");
        } else if (has_order(2)) {
          const bool m31 = any_ref(2, 25, 36, {34, 35, 36});
          set(m31 ? "-31m" : "-3m", m31 ? "-31m" : "-3m");
        }
      } else if (c2 == 3) {
        const bool a312 = any_ref(2, 25, 36, {34, 35, 36});
        set(a312 ? "-31m" : "-3m", a312 ? "312" : "32");
      } else if (i2 == 3) {
        const bool m31 = any_ref(-2, 25, 36, {-34, -35, -36});
        set(m31 ? "-31m" : "-3m", m31 ? "31m" : "3m");
      }
    }
  } else if (c4 + i4 == 2) {
    if (total == 4) {
      laue = "4/m";
      if (centric) point_group = "4/m";
      else if (c4 == 2) point_group = "4";
      else if (i4 == 2) point_group = "-4";
    } else if (total == 8) {
      laue = "4/mmm";
      if (centric) point_group = "4/mmm";
      else {
        // Mirrors x,0,z and 0,y,z (-3, -4) make -4m2.
        if (i4 == 2) point_group = any_ref(-2, 1, 24, {-3, -4}) ? "-4m2" : "-42m";
        if (c4 == 2) {
          // In 422 the square of the fourfold rotation adds a fifth twofold to the four across the
          // axis. In 4mm those four are mirrors.
          if (c2 == 5) point_group = "422";
          else if (i2 == 4) point_group = "4mm";
        }
      }
    }
  } else if (c2 + i2 == 3) {
    // The counts alone separate 222 from the groups with two mirrors. Which axis carries the
    // remaining twofold is then found from its reference number.
    laue = "mmm";
    if (centric) point_group = "mmm";
    else if (c2 == 3) point_group = "222";
    else if (i2 == 2) {
      // The one twofold axis: along y (3) or x (4), else z.
      point_group = any_ref(2, 1, 24, {3}) ? "m2m" : any_ref(2, 1, 24, {4}) ? "2mm" : "mm2";
    }
  } else if (c2 + i2 == 1) {
    laue = "2/m";
    if (centric) point_group = "2/m";
    else if (c2 == 1) point_group = "2";
    else if (i2 == 1) point_group = "m";
  } else if (total == 1) {
    set("-1", centric ? "-1" : "1");
  }
  // searchop clears the error state on entry; a reference number not found
  // only means that the axis has another orientation.
  init_err_symm();
}

int get_laue_num(std::string_view symbol) {
  const text<5> s(trim_both(symbol));
  // The last two rows are further spellings of classes 13 and 14 and return those numbers. Turning
  // number 15 into text and back therefore gives 13. No match returns 0 without setting an error.
  for (int k = 1; k <= 16; ++k)
    if (laue_class_list[static_cast<std::size_t>(k - 1)] == s) return k == 15 ? 13 : k == 16 ? 14 : k;
  return 0;
}

void get_laue_str(int number, text<5>& out) {
  init_err_symm();
  // All 16 rows can be asked for, including the two extra spellings. On an error out keeps its
  // previous value.
  if (number < 1 || number > 16) {
    set_error(symm_error, symm_error_message, " Laue Number Incorrect");
    return;
  }
  out = laue_class_list[static_cast<std::size_t>(number - 1)];
}

int get_pointgroup_num(std::string_view symbol) {
  const text<5> s(trim_both(symbol));
  // The first matching row wins, and 0 means the symbol is not in the list. The error state is not
  // touched.
  for (int k = 1; k <= 39; ++k)
    if (point_group_list[static_cast<std::size_t>(k - 1)] == s) return k;
  return 0;
}

void get_pointgroup_str(int number, text<5>& out) {
  init_err_symm();
  if (number < 1 || number > 39) {
    set_error(symm_error, symm_error_message, " Point Group Number Incorrect");
    return;
  }
  out = point_group_list[static_cast<std::size_t>(number - 1)];
}

// ==== SETTINGS ====

std::string get_setting_info(const mat3f& matrix, const vec3f& origin, std::string_view kind) {
  // Only "it" or "IT" at the very start of kind selects the transposed matrix; mixed case does
  // not.
  const bool transposed = kind.size() >= 2 && ((kind[0] == 'i' && kind[1] == 't') || (kind[0] == 'I' && kind[1] == 'T'));
  const mat3f w = transposed ? matrix.transposed() : matrix;
  std::string t = get_symsymbr(w, vec3f{});
  const std::size_t first = t.find(',');
  const std::size_t last = t.rfind(',');
  if (first != std::string::npos) {
    // The later label goes in first, because inserting at the first comma would move the position
    // stored in last. For "x,y,z" the text becomes "x,y, c'=z", then "x, b'=y, c'=z".
    t.insert(last + 1, " c'=");
    if (last != first) t.insert(first + 1, " b'=");
  }
  t = "a'=" + t;
  // The letters are exchanged after the labels are in place, which is harmless because the labels
  // contain no x, y or z. The identity matrix ends as "a'=a, b'=b, c'=c".
  for (char& c : t) {
    if (c == 'x') c = 'a';
    else if (c == 'y') c = 'b';
    else if (c == 'z') c = 'c';
  }
  return t + " " + " -> Origin: " + std::string(trim_both(frac_trans_2dig(origin)));
}
