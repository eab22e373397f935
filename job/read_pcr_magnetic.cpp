// read_pcr_mod: the atom lines of magnetic phases. Jbt +-10: atoms with
// nuclear and magnetic parts and optional anisotropic, form-factor, multipole
// and orbital lines; Jbt +-15: atoms with one sub-line per contribution of a
// propagation vector; every other Jbt (but 0, +-2, +-4): one compact
// four-line form.
//
// Reader and writer share each condition: Jbt +-15 atoms carry betas exactly
// for N_t 2 and refuse N_t 4 and 5 (their form-factor lines would share the
// sub-lines' slots); Jbt +-10 atoms with N_t -5 write their form-factor
// lines; a phase of |Jbt| 3 has no atom block. More than six sub-lines, a
// vector number outside 0..48 and more records than the job holds are
// refused with their line.
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

void put(std::string_view s) { pcr_put(s); }

// The atoms of all phases follow one another in a single table counted from 1, and this returns
// the number of records before phase k. With 3 and 5 atoms in the first two phases, phase 3 has
// base 8 and its first atom is record 9.
int atom_base(int k) {
  int base = 0;
  for (int n = 1; n < k; ++n) base += job.phase(n).Nat;
  return base;
}

void warn(std::string_view prefix, const text<4>& label, std::string_view suffix) {
  mess_cons(padded(std::string(prefix) + std::string(label.view()) + std::string(suffix), 80));
}

// Reports doubtful values without changing or refusing them, so reading goes on. The caller
// decides whether slots 1 to 3 are tested at all, since a coordinate along a layer axis need not
// be a fraction of the cell. Each coordinate beyond the limit gives its own message, up to three
// for one atom.
void common_warnings(const pcr_atom& a, bool coordinates, std::string_view coordinate_prefix) {
  if (coordinates)
    for (int j = 1; j <= 3; ++j)
      if (std::fabs(a.value(j)) > 1.2f) warn(coordinate_prefix, a.Atom, " exceeds 1.2!");
  if (a.value(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Atom, " is strongly negative !");
  if (a.value(5) < 0.0f) warn(" Warning!!, Occupation factor of atom ", a.Atom, " is negative !");
}

void beta_warnings(const pcr_atom& a) {
  for (int j = 13; j <= 18; ++j)
    if (std::fabs(a.value(j)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", a.Atom, " exceeds 0.5!");
}

// Stops at slot 11 because slot 12 holds the magnetic phase (MagPh in the written headings), which
// is not a moment component.
void moment_warnings(const pcr_atom& a) {
  for (int j = 6; j <= 11; ++j)
    if (std::fabs(a.value(j)) > 14.0f)
      warn(" Warning!!, Some magnetic moment component of atom ", a.Atom, " exceeds 14 muB!");
}

// Works on pcr_line, the line read last, so it has to run after the atom line and before the line
// of codes is read. The '#' is kept as part of the comment, and a line without one leaves
// a.comment as it was.
void take_comment(pcr_atom& a) {
  const std::size_t hash = pcr_line.find('#');
  if (hash != std::string::npos) a.comment = pcr_line.substr(hash, 80);
}

// Reads a pair of lines, first n values and then their n codes, into the same slots starting at
// first. slot_pair writes the same pair. If the line of codes fails, the values are already
// stored, so a caller has to stop on false and not use the atom.
bool read_slots(pcr_atom& a, int first, int n, std::string_view tv, std::string_view tc, std::string_view what) {
  pcr_fields f;
  if (!read_fields_line(tv, what, f)) return false;
  for (int j = 0; j < n; ++j) a.value(first + j) = f.f(static_cast<std::size_t>(j));
  if (!read_fields_line(tc, std::string("codes of ") + std::string(what), f)) return false;
  for (int j = 0; j < n; ++j) a.code(first + j) = f.f(static_cast<std::size_t>(j));
  return true;
}

// The number later serves as an index into vector_use or subline_use, so each reader calls this
// before it marks a vector as used.
bool vector_number(int v, std::string_view what) {
  if (v >= 0 && v <= max_prop_vectors) return true;
  pcr_fail({pcr_fl(ffmt("(A,I6,A)", " " + std::string(what) + " (", v, ") is not a propagation vector number 0 to 48")),
            pcr_at_line()});
  return false;
}

// Marks the vector of the atom's main line as used by the phase. An atom with Mag(1) zero marks
// nothing, and vector number 0 counts as vector 1 here: Mag 2 with Vek 0 sets vector_use(1).
void use_vector(int k, const pcr_atom& a) {
  if (a.Mag(1) != 0) job.phase(k).vector_use(a.Vek(1) == 0 ? 1 : a.Vek(1)) = 1;
}

// Selects the types that own a density record, with exponents, an angle and an axis, besides their
// form-factor slots. Reader and writer both ask here, so a type added to the list gains the extra
// lines on both sides.
bool special_density_type(const pcr_atom& a) {
  return a.Typ == "MULT" || a.Typ == "DIPO" || a.Typ == "QUAD" || a.Typ == "HXAP" || a.Typ == "DISP";
}

// The writers below keep their numbers apart (ffmt_apart): a value too wide
// for its field, or one that would run into the number before it, takes the
// narrowest field with a blank before it, which the reader's templates take
// back; lines whose values fit are the layouts' own.
std::vector<float> slot_values(const pcr_atom& a, int first, int n, bool codes) {
  std::vector<float> v;
  for (int j = 0; j < n; ++j) v.push_back(codes ? a.code(first + j) : a.value(first + j));
  return v;
}

// Builds the layout from the count: seven values use (7F10.5) and their seven codes (7F10.2), so
// the codes stand under the values.
std::string slot_line(const pcr_atom& a, int first, int n, bool codes) {
  return pcr_fl(ffmt_apart("(" + std::to_string(n) + (codes ? "F10.2)" : "F10.5)"), slot_values(a, first, n, codes)));
}

// The text in after goes behind the values only; the line of codes stays plain.
void slot_pair(const pcr_atom& a, int first, int n, std::string_view after = {}) {
  put(slot_line(a, first, n, false) + std::string(after));
  put(slot_line(a, first, n, true));
}

// ---- SASH records ----

bool read_sash(pcr_atom& a) {
  // Tested before the counter moves, so that job.sash is not indexed beyond max_sash.
  if (job.n_sash >= max_sash) {
    pcr_fail({pcr_fl(ffmt("(A,I3)", " Too many SASH atoms: the job holds ", max_sash)), pcr_at_line()});
    return false;
  }
  sash_record& s = job.sash(++job.n_sash);
  // Replaces the Spc read from the atom line by the number of the record just taken. The writer
  // finds the record again through it.
  a.Spc = job.n_sash;
  pcr_fields f;
  if (!read_fields_line("4ifffffffff", "type count and the nine matrix elements", f)) return false;
  s.type = f.s(0);
  s.count = f.i(0);
  float sum = 0;
  for (int j = 1; j <= 9; ++j) {
    s.matrix(j) = f.f(static_cast<std::size_t>(j));
    sum += std::fabs(s.matrix(j));
  }
  // A matrix given as nine zeros becomes the identity, elements 1, 5 and 9 being its diagonal.
  if (std::lround(sum) == 0) s.matrix(1) = s.matrix(5) = s.matrix(9) = 1.0f;
  // The type is compared in lower case here and in the writer, so it is converted before the tests
  // below.
  lcase(s.type);
  // Has to come before the entry loop, which uses the count as its limit for indexing s.entries.
  if (s.count < 0 || s.count > 12) {
    pcr_fail({pcr_fl(ffmt("(A,I6,A)", " Too many SASH entries (", s.count, "); the largest number is 12")),
              pcr_at_line()});
    return false;
  }
  const bool ylmp = s.type == "ylmp", klj = s.type == "klj";
  if (!ylmp && !klj) {
    pcr_fail({" Error in the type of SASH! allowed types: ylmp or klj ! "});
    return false;
  }
  // The entries follow on as many lines as the writer gives them (twelve
  // triples or eleven pairs a line); a record without entries has no line.
  const int per_line = ylmp ? 12 : 11;
  // done counts the entries already stored, and each pass reads one line. Twelve klj pairs take
  // two lines, eleven on the first and one on the second, while twelve ylmp triples fill a single
  // line of 36 integers.
  for (int done = 0; done < s.count;) {
    if (!read_fields_line(std::string(36, 'i'), ylmp ? "the ylmp triples" : "the klj pairs", f)) return false;
    const int n = std::min(per_line, s.count - done);
    for (int e = 0; e < n; ++e) {
      vec3i& t = s.entries(done + e + 1);
      // Fields are numbered from 0 within the line, so the second triple starts at f.i(3) and the
      // second pair at f.i(2). A pair leaves the third component at zero.
      if (ylmp) t = vec3i{f.i(3 * e), f.i(3 * e + 1), f.i(3 * e + 2)};
      else t = vec3i{f.i(2 * e), f.i(2 * e + 1), 0};
    }
    done += n;
  }
  return true;
}

void write_sash(const sash_record& s) {
  put(pcr_fl(ffmt_apart("(A4,I3,9F8.4)", s.type.view(), s.count, std::vector<float>(s.matrix.begin(), s.matrix.end()))));
  const bool ylmp = s.type == "ylmp";
  const int per_line = ylmp ? 12 : 11;
  // Limits the loop to the twelve entries a record may have, whatever count the record holds. A
  // count of zero writes no entry line, and the reader expects none.
  const int count = std::min(std::max(s.count, 0), 12);
  // e moves on in the inner loop, which ends at a full line or at the last entry; the outer loop
  // only starts the next line.
  for (int e = 1; e <= count;) {
    std::string line;
    for (int j = 0; j < per_line && e <= count; ++j, ++e) {
      const vec3i& t = s.entries(e);
      line += ylmp ? pcr_fl(ffmt_apart("(1X,3I3)", t[0], t[1], t[2])) : pcr_fl(ffmt_apart("(2X,2I3)", t[0], t[1]));
    }
    put(line);
  }
}

// ---- Jbt +-10 ----

bool read_full_atom(int k, pcr_atom& a) {
  pcr_fields f;
  if (!read_fields_line("44iifffffii", "Atom Typ Mag Vek X Y Z Biso Occ N_type Spc", f)) return false;
  a.Atom = f.s(0);
  a.Typ = f.s(1);
  a.Mag(1) = f.i(0);
  a.Vek(1) = f.i(1);
  // The two text fields are numbered apart, while integers and reals share one count. Mag and Vek
  // are therefore 0 and 1, X to Occ are 2 to 6, and N_type and Spc are 7 and 8.
  for (int j = 1; j <= 5; ++j) a.value(j) = f.f(static_cast<std::size_t>(j + 1));
  a.N_t = f.i(7);
  a.Spc = f.i(8);
  take_comment(a);
  if (!vector_number(a.Vek(1), "Vek")) return false;
  common_warnings(a, true, " Warning!!, Fractional coordinate of atom ");
  if (!read_fields_line("fffff", "codes of X Y Z Biso Occ", f)) return false;
  for (int j = 1; j <= 5; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 1));
  const int nt = a.N_t;
  // N_t selects the blocks that follow: 1 the magnetic slots 6 to 12, 2 the beta slots 13 to 18,
  // and 3 both in this order. write_full_atom keeps the same order, and the lines could not be
  // read back if only one side changed.
  if ((nt == 1 || nt == 3) && !read_slots(a, 6, 7, "fffffff", "fffffff", "the magnetic parameters")) return false;
  if (nt == 2 || nt == 3) {
    if (!read_slots(a, 13, 6, "ffffff", "fffffff", "the betas")) return false;
    beta_warnings(a);
  }
  if (nt == 4 || nt == 5 || nt == -5) {
    // Each pair of lines fills seven slots from 19 on: five pairs reach slot 53, three reach slot
    // 39 and two reach slot 32. The number of pairs has to agree with the slot_pair calls for the
    // type in write_full_atom.
    const int pairs = a.Typ == "MULT" ? 5 : a.Typ == "HXAP" ? 3 : 2;
    for (int g = 0; g < pairs; ++g)
      if (!read_slots(a, 19 + 7 * g, 7, "fffffff", "fffffff", "the form-factor parameters")) return false;
    if (a.Typ == "SASH" && !read_sash(a)) return false;
    if (special_density_type(a)) {
      // As with the SASH records, the limit is tested before the counter moves.
      if (job.n_density >= max_density) {
        pcr_fail({pcr_fl(ffmt("(A,I3)", " Too many multipole and orbital atoms: the job holds ", max_density)),
                  pcr_at_line()});
        return false;
      }
      density_record& d = job.density(++job.n_density);
      // From here on Spc is the number of the density record, not the value read from the atom
      // line.
      a.Spc = job.n_density;
      if (!read_fields_line("iiiiii", "the six exponents", f)) return false;
      for (int j = 1; j <= 6; ++j) d.n(j) = f.i(static_cast<std::size_t>(j - 1));
      if (!read_fields_line("ffff", "angle and axis", f)) return false;
      d.angle = f.f(0);
      d.axis = vec3f{f.f(1), f.f(2), f.f(3)};
      // A rotation needs a direction, so an axis of practically zero length is replaced by the
      // third axis of the frame.
      if (std::fabs(d.axis[0]) + std::fabs(d.axis[1]) + std::fabs(d.axis[2]) <= 1.0e-7f) d.axis = vec3f{0, 0, 1};
    }
    // Only N_t 5 has betas behind its form-factor lines; 4 and -5 end before them, and the writer
    // makes the same distinction.
    if (nt == 5) {
      if (!read_slots(a, 13, 6, "ffffff", "ffffff", "the betas")) return false;
      beta_warnings(a);
    }
  }
  // Comes last, so an atom whose lines fail does not mark its vector.
  use_vector(k, a);
  return true;
}

// Writes the headings once for the phase. The slots and their order are the same in all four
// variants; only the column names follow the sign of Jbt and the values of Hel or Isy. The line of
// beta names is written whether or not an atom has betas.
void write_full_header(const pcr_phase& ph) {
  put("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  Spc/Fftype /Line below:Codes");
  if (ph.Jbt < 0)
    put(ph.Hel == 2 ? "!     Mr       Mi        Chi        Phi      Theta   unused      MagPh  / Line below:Codes"
                    : "!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  / Line below:Codes");
  else
    put(ph.Isy == -2 ? "!     C1       C2        C3        C4        C5        C6      MagPh  / Line below:Codes"
                     : "!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line below:Codes");
  put("!    beta11   beta22   beta33   beta12   beta13   beta23  / Line below:Codes");
}

// Serves both the Jbt +-10 and the Jbt +-15 form, whose atom lines differ only in the last
// integer: Spc for the first and Nki for the second. The codes of slots 1 to 5 follow on a line of
// their own.
void write_atom_line(const pcr_atom& a, int last_integer) {
  std::vector<float> s(a.value.begin(), a.value.begin() + 5);
  put(pcr_fl(ffmt_apart("(A4,1X,A4,3X,I4,1X,I2,1X,5F10.5,2I5,2X,A)", a.Atom.view(), a.Typ.view(), a.Mag(1), a.Vek(1), s,
                  a.N_t, last_integer, std::string(a.comment.view()))));
  put(pcr_fl(ffmt_apart("(20X,5F10.2)", std::vector<float>(a.code.begin(), a.code.begin() + 5))));
}

// Mirrors read_full_atom block by block: atom line, magnetic slots, betas, form factors, density
// or SASH record, and the betas of N_t 5. A change to the order or to the number of lines here has
// to be made in the reader as well.
void write_full_atom(const pcr_atom& a) {
  write_atom_line(a, a.Spc);
  const int nt = a.N_t;
  if (nt == 1 || nt == 3) slot_pair(a, 6, 7, " <-MagPar");
  if (nt == 2 || nt == 3) slot_pair(a, 13, 6, " <-Betas");
  if (nt != 4 && nt != 5 && nt != -5) return;
  const bool special = special_density_type(a);
  if (a.Typ == "MULT") {
    put("!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)");
    slot_pair(a, 19, 7, " <-Multipole");
    put("!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)");
    slot_pair(a, 26, 7);
    put("!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+)");
    slot_pair(a, 33, 7);
    put("!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+)");
    slot_pair(a, 40, 7);
    put("!   A(42+)    A(43+)    A(44+)    Zed(4)");
    // The last multipole pair has four columns, slots 47 to 50, as the heading above it shows.
    slot_pair(a, 47, 4);
    put("! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):");
  } else if (a.Typ == "DIPO") {
    put("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff");
    slot_pair(a, 19, 7, " <- p-orbital");
    slot_pair(a, 26, 7);
    put("! Exponent(n) & Radial Model :");
  } else if (a.Typ == "QUAD") {
    put("!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)");
    slot_pair(a, 19, 7, " <- d-orbital");
    put("! Phi(21-)    A(20+)  Phi(20+)      Zeff");
    slot_pair(a, 26, 4);
    put("! Exponent(n) & Radial Model :");
  } else if (a.Typ == "HXAP") {
    put("!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)");
    slot_pair(a, 19, 7, " <- f-orbital");
    put("! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)");
    slot_pair(a, 26, 7);
    put("!     Zeff");
    slot_pair(a, 33, 1);
    put("! Exponent(n) & Radial Model :");
  } else if (a.Typ == "DISP") {
    put("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+)");
    slot_pair(a, 19, 7, " <- sp-hybrid orbital");
    put("! Phi(00+)   Zeff(p)   Zeff(s)");
    slot_pair(a, 26, 3);
    put("! Exponents(np, ns) & Radial Model :");
  } else {
    // The remaining types, SASH among them, have two full pairs in slots 19 to 32, which is what
    // the reader takes for them.
    slot_pair(a, 19, 7, " <-FormFactor");
    slot_pair(a, 26, 7);
  }
  if (special) {
    // The record the atom names (copies and deletions of phases keep it);
    // an atom that names none takes the next one in turn.
    ++job.n_density;
    // The counter has moved on even if the atom names its own record, so the turn follows the
    // atom's place in the output. Counted from 0, the second such atom with Spc 0 gets record 2.
    // The minimum keeps the index within the table when the counter runs past it.
    const density_record& d = job.density(a.Spc >= 1 && a.Spc <= max_density ? a.Spc : std::min(job.n_density, max_density));
    // The number of integers agrees with the caption written above: six exponents for MULT, two
    // exponents and the radial model for DISP, one exponent and the radial model for the others.
    const int n = a.Typ == "MULT" ? 6 : a.Typ == "DISP" ? 3 : 2;
    std::vector<int> ints;
    for (int j = 1; j <= n; ++j) ints.push_back(d.n(j));
    put(pcr_fl(ffmt_apart("(" + std::to_string(n) + "I3)", ints)));
    put("! Angle and axis of rotation matrix to local orthogonal frame");
    put(pcr_fl(ffmt_apart("(F8.4,2X,3F8.4)", d.angle, d.axis[0], d.axis[1], d.axis[2])));
  }
  if (a.Typ == "SASH") {
    // Counts in the same way as n_density above, and the record comes after the form-factor lines,
    // where the reader looks for it.
    ++job.n_sash;
    write_sash(job.sash(a.Spc >= 1 && a.Spc <= max_sash ? a.Spc : std::min(job.n_sash, max_sash)));
  }
  if (nt == 5) {
    put("! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
    slot_pair(a, 13, 6, " <-Betas");
  }
}

// ---- Jbt +-15 ----

bool read_subline_atom(int k, pcr_atom& a) {
  pcr_phase& ph = job.phase(k);
  pcr_fields f;
  if (!read_fields_line("44iifffffii", "Atom Typ Mag Vek X Y Z Biso Occ N_type Nki", f)) return false;
  a.Atom = f.s(0);
  a.Typ = f.s(1);
  a.Mag(1) = f.i(0);
  a.Vek(1) = f.i(1);
  for (int j = 1; j <= 5; ++j) a.value(j) = f.f(static_cast<std::size_t>(j + 1));
  a.N_t = f.i(7);
  a.Nki = f.i(8);
  take_comment(a);
  if (!vector_number(a.Vek(1), "Vek")) return false;
  // Six sub-lines end at slot 60 (19 + 7 * 5 + 6) and use Mag and Vek up to index 7. The count is
  // refused before the loop below stores anything by it.
  if (a.Nki < 0 || a.Nki > 6) {
    pcr_fail({pcr_fl(ffmt("(A,I6,A)", " Too many sub-lines (Nki ", a.Nki, "); the largest number is 6")),
              pcr_at_line()});
    return false;
  }
  if (a.N_t == 4 || a.N_t == 5) {
    pcr_fail({pcr_fl(ffmt("(A,I2,A)", " Form-factor lines (N_type ", a.N_t,
                          ") are not allowed for atoms with sub-lines (Jbt 15 or -15)")),
              pcr_at_line()});
    return false;
  }
  common_warnings(a, ph.layer_axis == 0, " Warning!!, Fractional coordidate of atom ");
  if (!read_fields_line("fffff", "codes of X Y Z Biso Occ", f)) return false;
  for (int j = 1; j <= 5; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 1));
  use_vector(k, a);
  // N_t 2 brings betas, 0 brings no lines, and every other value that gets this far brings the
  // magnetic slots 6 to 12. An atom of this form thus has either betas or magnetic parameters, not
  // both.
  if (a.N_t == 2) {
    if (!read_slots(a, 13, 6, "ffffff", "ffffff", "the betas")) return false;
    beta_warnings(a);
  } else if (a.N_t != 0) {
    if (!read_slots(a, 6, 7, "fffffff", "fffffff", "the magnetic parameters")) return false;
    moment_warnings(a);
  }
  for (int m = 1; m <= a.Nki; ++m) {
    // Each sub-line has seven slots of its own: the first uses 19 to 25, the second 26 to 32.
    const int first = 19 + 7 * (m - 1);
    if (!read_fields_line("fffffffii", "seven sub-line values, Dep and Dvek", f)) return false;
    for (int j = 0; j < 7; ++j) a.value(first + j) = f.f(static_cast<std::size_t>(j));
    // Index 1 of Mag and Vek belongs to the atom line, so sub-line m uses index m + 1.
    a.Mag(m + 1) = f.i(7);
    a.Vek(m + 1) = f.i(8);
    if (!vector_number(a.Vek(m + 1), "Dvek")) return false;
    if (!read_fields_line("fffffff", "codes of the sub-line", f)) return false;
    for (int j = 0; j < 7; ++j) a.code(first + j) = f.f(static_cast<std::size_t>(j));
    // Unlike use_vector, this keeps vector number 0 as entry 0 and does not count it as vector 1.
    if (a.Mag(m + 1) != 0) ph.subline_use(a.Vek(m + 1)) = 1;
  }
  return true;
}

void write_subline_header(const pcr_phase& ph) {
  put("!Atom Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type Nki");
  put("!Line below:Codes");
  if (ph.Jbt < 0) {
    put("!     Rm      Rphi   Rtheta        Im       Rphi     Rtheta      MagPh  Dep  Dvek");
    put("!Line below:Codes");
  } else {
    put("!     Rx       Ry        Rz        Ix        Iy        Iz      MagPh  Dep  Dvek");
    put("!Line below:Codes ");
  }
  put("!    beta11   beta22   beta33   beta12   beta13   beta23  /Line below:Codes");
}

// Writes Nki at the end of the atom line, since the reader takes from it how many sub-line pairs
// to expect.
void write_subline_atom(const pcr_atom& a) {
  write_atom_line(a, a.Nki);
  if (a.N_t == 4 || a.N_t == 5) return;
  if (a.N_t == 2) slot_pair(a, 13, 6, " <-Betas");
  else if (a.N_t != 0) slot_pair(a, 6, 7, " <-MagPar");
  // The second limit keeps the slots at 60 or below and the Mag and Vek index at 7 or below, even
  // if Nki holds a larger number.
  for (int m = 1; m <= a.Nki && m <= 6; ++m) {
    const int first = 19 + 7 * (m - 1);
    // Dep and Dvek stand on the line of values only; the line of codes below has just its seven
    // numbers.
    put(pcr_fl(ffmt_apart("(7F10.5,2I5)", slot_values(a, first, 7, false), a.Mag(m + 1), a.Vek(m + 1))) + " <-DepPar");
    put(slot_line(a, first, 7, true));
  }
}

// ---- The compact form ----

constexpr int compact_third[7] = {9, 10, 11, 13, 14, 15, 12};

bool read_compact_atom(int k, pcr_atom& a) {
  const pcr_phase& ph = job.phase(k);
  pcr_fields f;
  // This form has no N_type column, so the value is set here and not read.
  a.N_t = 1;
  if (!read_fields_line("44iiffffffff", "Atom Typ Mag Vek X Y Z Biso Occ and three moment values", f)) return false;
  a.Atom = f.s(0);
  a.Typ = f.s(1);
  a.Mag(1) = f.i(0);
  a.Vek(1) = f.i(1);
  // The eight numbers after Mag and Vek go to slots 1 to 8, so the first three moment values are
  // stored together with X to Occ.
  for (int j = 1; j <= 8; ++j) a.value(j) = f.f(static_cast<std::size_t>(j + 1));
  take_comment(a);
  if (!vector_number(a.Vek(1), "Vek")) return false;
  if (!read_fields_line("ffffffff", "codes of the atom line", f)) return false;
  for (int j = 1; j <= 8; ++j) a.code(j) = f.f(static_cast<std::size_t>(j - 1));
  if (!read_fields_line("fffffff", "the second moment line", f)) return false;
  // The columns of this line are not in slot order: the first three go to slots 9 to 11, the next
  // three to 13 to 15, and the last one to slot 12. A value in the fourth column thus lands in
  // slot 13, the first beta. write_compact_atom uses the same table, so values and codes return to
  // their columns.
  for (int j = 0; j < 7; ++j) a.value(compact_third[j]) = f.f(static_cast<std::size_t>(j));
  if (!read_fields_line("fffffff", "codes of the second moment line", f)) return false;
  for (int j = 0; j < 7; ++j) a.code(compact_third[j]) = f.f(static_cast<std::size_t>(j));
  use_vector(k, a);
  common_warnings(a, ph.layer_axis == 0, " Warning!!, Fractional coordidate of atom ");
  // Only for Jbt 1 are slots 6 to 11 all components. In the other compact forms some of them hold
  // angles, for which a limit of 14 has no meaning.
  if (ph.Jbt == 1) moment_warnings(a);
  beta_warnings(a);
  return true;
}

// Only the names change between the variants; write_compact_atom writes the same four lines for
// all of them.
void write_compact_header(const pcr_phase& ph) {
  if (ph.Jbt == 1) {
    if (ph.Isy == -2) {
      put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      C1      C2      C3");
      put("!     C4     C5     C6      C7      C8      C9     MagPh");
    } else {
      put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rx      Ry      Rz");
      put("!     Ix     Iy     Iz    beta11  beta22  beta33   MagPh");
    }
  } else if (ph.Jbt == -1) {
    if (ph.Hel == 2) {
      put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Mr       Mi     Chi");
      put("!   Phi    Theta  unused  beta11  beta22  beta33   MagPh");
    } else {
      put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Rm      Rphi  Rtheta");
      put("!     Im   Iphi   Itheta  beta11  beta22  beta33   MagPh");
    }
  } else {
    put("!Atom Typ  Mag Vek    X      Y      Z       Biso   Occ      Mom     Phic   Phase");
    put("!   Phi & Theta  of Cone-axis + unused params");
  }
}

void write_compact_atom(int k, const pcr_atom& a) {
  std::vector<float> s;
  // The scaling is applied to a copy for output, so the atom keeps its held values and can be
  // written again. The codes below are not scaled.
  for (int j = 1; j <= 5; ++j) s.push_back(a.value(j) * layer_factor(k, j));
  put(pcr_fl(ffmt_apart("(A4,1X,A4,I3,1X,I2,1X,5F8.5,3F8.3,2X,A)", a.Atom.view(), a.Typ.view(), a.Mag(1), a.Vek(1), s,
                  a.value(6), a.value(7), a.value(8), std::string(a.comment.view()))));
  put(pcr_fl(ffmt_apart("(16X,8F8.2)", std::vector<float>(a.code.begin(), a.code.begin() + 8))));
  std::vector<float> third, fourth;
  for (int j = 0; j < 7; ++j) {
    third.push_back(a.value(compact_third[j]));
    fourth.push_back(a.code(compact_third[j]));
  }
  // The seventh number is slot 12, the magnetic phase, and gets five decimals where the six before
  // it get three.
  put(pcr_fl(ffmt_apart("(6F8.3,F8.5)", third)));
  put(pcr_fl(ffmt_apart("(7F8.2)", fourth)));
}

}  // namespace

void read_magnetic_atoms(int k) {
  pcr_phase& ph = job.phase(k);
  const int base = atom_base(k);
  // The whole phase is tested before its first atom is read, so a phase that does not fit leaves
  // the atom table untouched.
  if (ph.Nat < 0 || base + ph.Nat > max_atoms) {
    pcr_fail({pcr_fl(ffmt("(A,I5,A,I4)", " Too many atoms: the phases hold ", base + ph.Nat, "; the largest number is ",
                          max_atoms)),
              pcr_at_line()});
    return;
  }
  const int jbt = std::abs(ph.Jbt);
  // Entry 0 is marked for the phase even if none of its sub-lines names vector 0.
  if (jbt == 15) ph.subline_use(0) = 1;
  for (int i = 1; i <= ph.Nat; ++i) {
    pcr_atom& a = job.atom(base + i);
    const bool ok = jbt == 10 ? read_full_atom(k, a) : jbt == 15 ? read_subline_atom(k, a) : read_compact_atom(k, a);
    // The first atom that fails ends the phase, because the lines after it can no longer be
    // matched to atoms. Atoms read before it stay stored, and read_phatom tests findfmt_error
    // after the return.
    if (!ok) return;
  }
}

void write_magnetic_atoms(int k) {
  const pcr_phase& ph = job.phase(k);
  const int jbt = std::abs(ph.Jbt);
  // Such a phase gets no headings either.
  if (ph.Nat <= 0 || jbt == 3) return;
  const int base = atom_base(k);
  // Clipped so that the loop does not index the atom table beyond max_atoms.
  const int last = std::min(base + ph.Nat, max_atoms);
  if (jbt == 10) write_full_header(ph);
  else if (jbt == 15) write_subline_header(ph);
  else write_compact_header(ph);
  for (int n = base + 1; n <= last; ++n) {
    const pcr_atom& a = job.atom(n);
    // The choice by |Jbt| has to stay the same as in read_magnetic_atoms, or a phase would be
    // written in a form its reader does not expect.
    if (jbt == 10) write_full_atom(a);
    else if (jbt == 15) write_subline_atom(a);
    else write_compact_atom(k, a);
  }
}
