// read_pcr_mod: the atom lines of a rigid-body phase (Jbt +-4). Each group
// starts with a head (a first atom: its position X0, Y0, Z0, orientation and
// the kind of its internal coordinates; or a free atom) and goes on with the
// members that give their three internal coordinates.
//
// The job holds the angles in degrees: the reader turns radians (DEG
// negative) into degrees once, the writer writes them as held. A member line
// before any head of its phase, and a head whose DEG (at least 1) comes with
// a KIND the writer has no layout for, are refused with their line.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "numerics/math_3d.h"
#include "text/string_utilities.h"

namespace {

constexpr double to_degrees = 57.29577951308232;

void put(std::string_view s) { pcr_put(s); }

std::string label4(std::string_view label) { return std::string(label.substr(0, std::min<std::size_t>(4, label.size()))); }

bool digit_1_9(char c) { return c >= '1' && c <= '9'; }

// The text from position i reads free-format as the integer 1.
bool reads_as_one(const std::string& l, std::size_t i) {
  // A label with more behind the digit gives another number, so the "12" of "C12" reads as 12 and
  // fails, while "C1" passes with a rest of "1".
  const std::string rest(trim_right(std::string_view(l).substr(i)));
  int n = 0;
  return read_list_ints(rest, std::span<int>(&n, 1)) == list_status::ok && n == 1;
}

// The atoms of all phases lie one after another in one job-wide table. With 5 and 3 atoms in
// phases 1 and 2, phase 3 has base 8 and its first atom is number 9. The sum needs Nat of every
// earlier phase to be set.
int atom_base(int k) {
  int base = 0;
  for (int n = 1; n < k; ++n) base += job.phase(n).Nat;
  return base;
}

// The negative kinds are input forms only. rigid_kind_convert turns their values into one of the
// layouts 0, 1 or 2, and the last loop of read_rigid_atoms renames the kind to match.
bool known_kind(int kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case -1: case -2: case -10: case -12: case -20: case -21:
      return true;
    default:
      return false;
  }
}

void warn(std::string_view prefix, const text<4>& label, std::string_view suffix) {
  mess_cons(padded(std::string(prefix) + std::string(label.view()) + std::string(suffix), 80));
}

// These checks only print messages; the values are kept and the reading goes on. A phase with a
// layer axis is exempt from the coordinate limit.
void atom_warnings(int k, const pcr_atom& a) {
  if (job.phase(k).layer_axis == 0)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(a.value(j)) > 1.2f) warn(" Warning!!, Fractional coordidate of atom ", a.Atom, " exceeds 1.2!");
  if (a.value(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Atom, " is strongly negative !");
  if (a.value(5) < 0.0f) warn(" Warning!!, Occupation factor of atom ", a.Atom, " is negative !");
}

// The comment is cut from pcr_line, so this has to run while that still holds the atom line,
// before the code line is read. The '#' itself is kept, with at most 80 characters in all.
void take_comment(pcr_atom& a) {
  const std::size_t hash = pcr_line.find('#');
  if (hash != std::string::npos) a.comment = pcr_line.substr(hash, 80);
}

// The layout of slots 9-11 by their kind. The lines are written with their
// numbers kept apart (ffmt_apart): an angle of 120 degrees in F9.5, or -120,
// takes a wider field with a blank before it instead of running into the
// number before it or turning into asterisks, and the reader's templates take
// it back; lines whose values fit are the layout's own.
std::string internal_layout(const pcr_atom& a) {
  const int deg = a.Vek(1), kind = a.Mag(1);
  // Angles get three decimals, other values five. Kind 2 has one angle, in slot 10; kinds 0 and 3
  // have angles in slots 10 and 11; kind 1 has none. The same split decides in read_rigid_atoms
  // which slots are turned into degrees.
  return deg < 1 || kind == 1 ? "2X,3F9.5" : kind == 2 ? "2X,F9.5,F9.3,F9.5" : "2X,F9.5,2F9.3";
}

template <class... A>
std::string apart_line(const std::string& layout, const A&... items) {
  // The outer parentheses are added here, so callers can join layout pieces such as
  // internal_layout(a) + ",5F9.5,2I6" first.
  return pcr_fl(ffmt_apart("(" + layout + ")", items...));
}

}  // namespace

// The number may begin at the second or third character, for element symbols of one or two
// letters: "C1" and "Fe1" are heads. "C12" is not, since it reads as 12 and then as 2, whereas
// "C21" is one through its third character.
bool is_first(std::string_view label) {
  const std::string l = label4(label);
  if (l.size() >= 2 && digit_1_9(l[1]) && reads_as_one(l, 1)) return true;
  if (l.size() >= 3 && digit_1_9(l[2]) && reads_as_one(l, 2)) return true;
  return false;
}

// Just the digits 1 to 9 count, so "O" and "O0" are both free. A label cannot be first and free at
// once, because is_first needs one of these digits.
bool is_free(std::string_view label) {
  for (char c : label4(label))
    if (digit_1_9(c)) return false;
  return true;
}

// Works in place on slots 9 to 11 and goes through Cartesian coordinates when neither side is
// Cartesian. Kind -20 with 3, 0, 4 (cylindrical) becomes Cartesian 3, 0, 4 and then spherical with
// a distance of 5. With DEG below 1 the angles are handled in radians on both sides; kinds not
// listed leave the values as they are.
void rigid_kind_convert(int kind, int deg, float& c1, float& c2, float& c3) {
  const std::string_view mode = deg >= 1 ? "D" : "";
  vec3f x{c1, c2, c3};
  switch (kind) {
    case -1:
      get_cart_from_spher_sp(c1, c2, c3, x, mode);
      break;
    case -2:
      get_cart_from_spher_sp(c1, c2, c3, x, mode);
      // The input is a temporary copy because the results go into the components of x itself.
      get_cylindr_coord_sp(vec3f{x[0], x[1], x[2]}, x[0], x[1], x[2], mode);
      break;
    case -10:
      get_spheric_coord_sp(vec3f{c1, c2, c3}, x[0], x[1], x[2], mode);
      break;
    case -12:
      get_cylindr_coord_sp(vec3f{c1, c2, c3}, x[0], x[1], x[2], mode);
      break;
    case -20:
      get_cart_from_cylin_sp(c1, c2, c3, x, mode);
      get_spheric_coord_sp(vec3f{x[0], x[1], x[2]}, x[0], x[1], x[2], mode);
      break;
    case -21:
      get_cart_from_cylin_sp(c1, c2, c3, x, mode);
      break;
    default:
      return;
  }
  c1 = x[0];
  c2 = x[1];
  c3 = x[2];
}

// The factor the writer applies to a coordinate along the layer axis: with layer_axis 3, a kept
// cell and a third length of 20, a held 0.25 is written as 5. Other slots, including B and Occ,
// get 1, as does a length that is not positive.
float layer_factor(int k, int slot) {
  const pcr_phase& ph = job.phase(k);
  if (slot < 1 || slot > 3 || ph.layer_axis != slot || ph.cell_kept == 0) return 1.0f;
  const float length = ph.cell.cell_lengths[slot - 1];
  return length > 0.0f ? length : 1.0f;
}

void read_rigid_atoms(int k) {
  pcr_phase& ph = job.phase(k);
  const int base = atom_base(k);
  // Tested before any atom is touched, since the loop below writes to table places base + 1 to
  // base + Nat.
  if (ph.Nat < 0 || base + ph.Nat > max_atoms) {
    pcr_fail({pcr_fl(ffmt("(A,I5,A,I4)", " Too many atoms: the phases hold ", base + ph.Nat, "; the largest number is ",
                          max_atoms)),
              pcr_at_line()});
    return;
  }
  int head = 0;  // the latest group head of this phase
  pcr_fields f;
  for (int i = 1; i <= ph.Nat; ++i) {
    pcr_atom& a = job.atom(base + i);
    a.N_t = 0;
    if (!read_fields_line("44ffffffffi", "Atom Typ x y z B Occ P6 THETA PHI Spc", f)) return;
    a.Atom = f.s(0);
    a.Typ = f.s(1);
    const bool first = is_first(a.Atom.view()), free = is_free(a.Atom.view());
    if (free) a.N_t = 2;
    // The numbers of a line share one index, while the text fields have their own. After eight
    // reals in places 0 to 7 the integer Spc is therefore f.i(8).
    for (int j = 1; j <= 8; ++j) a.value(j) = f.f(static_cast<std::size_t>(j - 1));
    a.Spc = f.i(8);
    take_comment(a);
    if (!first && !free) {
      if (head == 0) {
        pcr_fail({" A member of a rigid group comes before any group head (first or free atom) of its phase: " +
                      std::string(a.Atom.trimmed()),
                  pcr_at_line()});
        return;
      }
      // Members have no DEG and KIND of their own and take those of the latest head, still with
      // the signs read from the file. After a free atom both are 0, so the member's values stay as
      // read.
      a.Vek(1) = job.atom(head).Vek(1);
      a.Mag(1) = job.atom(head).Mag(1);
      if (!read_fields_line("ffffffff", "codes of x y z B Occ", f)) return;
      for (int j = 1; j <= 5; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 1));
      if (!read_fields_line("ffffffff", "the three internal coordinates", f)) return;
      for (int j = 9; j <= 11; ++j) a.value(j) = f.f(static_cast<std::size_t>(j - 9));
      if (!read_fields_line("fffffff", "codes of the three internal coordinates", f)) return;
      for (int j = 9; j <= 11; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 9));
    } else {
      if (!read_fields_line("ffffffff", "codes of x y z B Occ P6 THETA PHI", f)) return;
      for (int j = 1; j <= 8; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 1));
      if (!read_fields_line("ffffffffii", "three internal coordinates, X0 Y0 Z0 CHI Connectiv DEG KIND", f)) return;
      for (int j = 9; j <= 16; ++j) a.value(j) = f.f(static_cast<std::size_t>(j - 9));
      a.Vek(1) = f.i(8);
      a.Mag(1) = f.i(9);
      // Whatever stood in the DEG and KIND places of a free atom is dropped, so it passes the kind
      // test and is never converted.
      if (free) a.Vek(1) = a.Mag(1) = 0;
      if (std::abs(a.Vek(1)) >= 1 && !known_kind(a.Mag(1))) {
        pcr_fail({pcr_fl(ffmt("(A,I6,A)", " The kind of internal coordinates (KIND", a.Mag(1),
                              ") is not one of -21, -20, -12, -10, -2, -1, 0, 1, 2, 3 with DEG at least 1")),
                  pcr_at_line()});
        return;
      }
      // A free atom also counts as a head, so members may follow it.
      head = base + i;
      if (!read_fields_line("fffffff", "codes of the internal coordinates, X0 Y0 Z0 CHI", f)) return;
      for (int j = 9; j <= 15; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 9));
    }
    atom_warnings(k, a);
    const int kind = a.Mag(1), deg = a.Vek(1);
    // The change of layout comes before the change of unit: with DEG negative the conversion works
    // in radians, and its resulting angles are then turned into degrees below.
    if (kind < 0) rigid_kind_convert(kind, deg, a.value(9), a.value(10), a.value(11));
    if (deg < 0) {
      // Only a first atom has THETA, PHI and CHI in slots 7, 8 and 15. In a member, slots 6 to 8
      // hold whole-number links that must not be scaled. A held 1.5707963 becomes 90.
      if (first)
        for (int j : {7, 8, 15}) a.value(j) = static_cast<float>(a.value(j) * to_degrees);
      // The values already have the target layout although kind still has its input code, so -20
      // and -10 are treated like the spherical kind 0. Kinds 1, -1 and -21 are Cartesian by now
      // and have no angle to turn.
      if (kind == -20 || kind == -10 || kind == 0 || kind == 3) {
        a.value(10) = static_cast<float>(a.value(10) * to_degrees);
        a.value(11) = static_cast<float>(a.value(11) * to_degrees);
      } else if (kind == -12 || kind == -2 || kind == 2) {
        a.value(10) = static_cast<float>(a.value(10) * to_degrees);
      }
    }
  }
  // The signs are removed in a second pass because members copy DEG and KIND from their head
  // during the first. If a head with DEG -1 and KIND -20 became 1 and 0 at once, its members would
  // be neither converted nor turned into degrees. Afterwards DEG is never negative, so a file
  // written from the job is not converted again.
  for (int i = 1; i <= ph.Nat; ++i) {
    pcr_atom& a = job.atom(base + i);
    a.Vek(1) = std::abs(a.Vek(1));
    int& kind = a.Mag(1);
    if (kind == -21 || kind == -1) kind = 1;
    else if (kind == -20 || kind == -10) kind = 0;
    else if (kind == -12 || kind == -2) kind = 2;
  }
}

void write_rigid_atoms(int k) {
  const pcr_phase& ph = job.phase(k);
  if (ph.Nat <= 0) return;
  const int base = atom_base(k);
  const int last = std::min(base + ph.Nat, max_atoms);
  put("!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
  bool bonds = false;
  // One atom whose P6 rounds to 4 is enough to switch the column heading of the whole phase to
  // distances and angles.
  for (int n = base + 1; n <= last; ++n)
    if (std::lround(std::fabs(job.atom(n).value(6))) == 4) bonds = true;
  put(bonds ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
            : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND");
  for (int n = base + 1; n <= last; ++n) {
    const pcr_atom& a = job.atom(n);
    const int deg = a.Vek(1), kind = a.Mag(1);
    const bool layout_known = deg < 1 || (kind >= 0 && kind <= 3);
    const std::string comment(a.comment.view());
    if (is_first(a.Atom.view())) {
      if (!layout_known) continue;
      std::vector<float> s;
      for (int j = 1; j <= 8; ++j) s.push_back(a.value(j));
      std::vector<float> c(a.code.begin(), a.code.begin() + 8);
      std::vector<float> head;
      // Slots 12 to 14 are X0, Y0 and Z0, so j - 11 gives the axis 1 to 3 that layer_factor
      // expects.
      for (int j = 12; j <= 14; ++j) head.push_back(a.value(j) * layer_factor(k, j - 11));
      if (deg < 1) {
        put(apart_line("A4,1X,A4,2X,8F9.5,I3,2X,A", a.Atom.view(), a.Typ.view(), s, a.Spc, comment));
        put(apart_line("11X,8F9.2", c));
        put(apart_line(internal_layout(a) + ",5F9.5,2I6", a.value(9), a.value(10), a.value(11), head, a.value(15),
                 a.value(16), deg, kind));
      } else {
        put(apart_line("A4,1X,A4,2X,6F9.5,2F9.3,I3,2X,A", a.Atom.view(), a.Typ.view(), s, a.Spc, comment));
        put(apart_line("11X,8F9.2", c));
        put(apart_line(internal_layout(a) + ",3F9.5,2F9.3,2I6", a.value(9), a.value(10), a.value(11), head,
                 a.value(15), a.value(16), deg, kind));
      }
      // Slots count from 1 but iterators from 0: begin() + 8 up to begin() + 15 covers slots 9 to
      // 15, the seven codes the reader takes. Slot 16 has no code.
      std::vector<float> c2(a.code.begin() + 8, a.code.begin() + 15);
      put(apart_line("2X,7F9.2", c2));
    } else if (is_free(a.Atom.view())) {
      std::vector<float> s;
      for (int j = 1; j <= 5; ++j) s.push_back(a.value(j) * layer_factor(k, j));
      // The three zeros fill the P6, THETA and PHI places. 20X and these 7 characters are 27
      // columns, as are 3F9.5 of a first atom and 8X,3I4,7X of a member, so Spc stands in the same
      // column in each form.
      put(apart_line("A4,1X,A4,2X,5F9.5,20X,A,I3,2X,A", a.Atom.view(), a.Typ.view(), s, " 0 0 0 ", a.Spc, comment));
      put(apart_line("11X,5F9.2", std::vector<float>(a.code.begin(), a.code.begin() + 5)));
      put(apart_line("2X,6F9.5", std::vector<float>(a.value.begin() + 8, a.value.begin() + 14)));
      put(apart_line("2X,6F9.2", std::vector<float>(a.code.begin() + 8, a.code.begin() + 14)));
    } else {
      std::vector<float> s(a.value.begin(), a.value.begin() + 5);
      std::vector<int> links;
      // Links are held as reals like the other slots; rounding before the cast keeps a value just
      // below 3 from being written as 2.
      for (int j = 6; j <= 8; ++j) links.push_back(static_cast<int>(std::lround(a.value(j))));
      put(apart_line("A4,1X,A4,2X,5F9.5,8X,3I4,7X,I3,2X,A", a.Atom.view(), a.Typ.view(), s, links, a.Spc, comment));
      if (!layout_known) continue;
      put(apart_line("11X,5F9.2", std::vector<float>(a.code.begin(), a.code.begin() + 5)));
      put(apart_line(internal_layout(a), a.value(9), a.value(10), a.value(11)));
      put(apart_line("2X,3F9.2", std::vector<float>(a.code.begin() + 8, a.code.begin() + 11)));
    }
  }
}
