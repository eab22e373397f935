// Readers of MOLE/MOLEX molecule blocks and of ATOM blocks of free atoms.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <limits>
#include <sstream>

#include "base/units.h"
#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"
#include "text/string_utilities.h"

using molecular_crystals_detail::molec_fail;

namespace {

// Largest atom count a block may declare: the record's arrays for it take
// some 200 MB, and a larger count is taken as a damaged header.
constexpr long long max_block_atoms = 1000000;
// The atoms a block's arrays first have room for; they double as atoms come.
constexpr long long first_room = 256;

// The text left-justified and cut (or padded) to n characters, trailing
// blanks removed.
std::string take_line(std::string_view s, std::size_t n) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  s = s.substr(i);
  if (s.size() > n) s = s.substr(0, n);
  return std::string(trim_right(s));
}

// The cut is at the first '!' wherever it stands, so names and labels cannot contain one.
std::string without_comment(std::string s) {
  const auto p = s.find('!');
  if (p != std::string::npos) s.resize(p);
  return std::string(trim_right(s));
}

// The key must be given in upper case, since only the line is raised. It is a prefix test: "MOLE"
// also accepts "molex" and any longer word beginning so.
bool starts_upper(std::string_view s, std::string_view key) {
  if (s.size() < key.size()) return false;
  return u_case(s.substr(0, key.size())) == key;
}

// Lines from a unit or from lines in memory, 150 (or 80) characters each.
struct line_source {
  int unit = 0;
  std::span<const std::string> lines;
  int index = 0;  // in memory: index of the last line taken
  int last = 0;
  bool memory = false;
  std::size_t width = 150;

  bool raw(std::string& out) {
    if (memory) {
      // At the end index moves to one past last and stays there on further calls;
      // read_molecule_in_var takes this as the sign that the lines ran out.
      if (index >= last) {
        index = last + 1;
        return false;
      }
      ++index;
      out = take_line(lines[static_cast<std::size_t>(index - 1)], width);
      return true;
    }
    std::string s;
    if (!unit_read_line(unit, s)) return false;
    out = take_line(s, width);
    return true;
  }
  // The next line that is not a comment line, without its trailing comment.
  bool next(std::string& out) {
    while (raw(out)) {
      // Leading blanks are already gone, so an indented '!' also marks a comment line. Blank lines
      // are not skipped: they come back empty and the callers decide.
      if (!out.empty() && out[0] == '!') continue;
      out = without_comment(out);
      return true;
    }
    return false;
  }
};

// The numbers of a line: every word must be a number (bad is set otherwise,
// count then holds the numbers before the first bad word).
struct numbers {
  std::vector<float> r;
  std::vector<int> k;
  int count = 0;
  bool bad = false;

  explicit numbers(std::string_view line) {
    const std::size_t words = split_words(line).size();
    // At least one element is kept, so that an empty line still gives getnum valid arrays.
    r.assign(std::max<std::size_t>(words, 1), 0.0f);
    k.assign(r.size(), 0);
    getnum(line, r, k, count);
    bad = count < static_cast<int>(words);
  }
  // Positions count from 1, and a number the line does not have reads as zero. Absent connectivity
  // therefore becomes 0 0 0 without a special case.
  float real(int j) const { return j <= count ? r[static_cast<std::size_t>(j - 1)] : 0.0f; }
  int integer(int j) const { return j <= count ? k[static_cast<std::size_t>(j - 1)] : 0; }
};

// A whole number written with digits and an optional leading "-".
bool whole_number(std::string_view w, long long& v) {
  std::size_t i = 0;
  bool neg = false;
  if (i < w.size() && w[i] == '-') {
    neg = true;
    ++i;
  }
  // Refuses an empty word and a lone "-".
  if (i == w.size()) return false;
  long long x = 0;
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    // Tested before the multiplication, so x stays near 10^12 at most and a long run of digits
    // cannot overflow.
    if (x > 100000000000LL) return false;
    x = x * 10 + (w[i] - '0');
  }
  v = neg ? -x : x;
  return true;
}

// The refusals whose wording depends on whether the lines come from a unit or from memory.
struct messages {
  const char* not_found;
  const char* header;
};
constexpr messages file_msgs{"Molecule not found in file! ",
                             "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found in file! "};
constexpr messages var_msgs{"Not found Molecule",
                            "Instruction: MOLE[X] N_Atoms Molecule_Name Coordinates_Type, not found! "};

// Looks for the MOLE line, reads its four words, for MOLEX the position, codes and tensors, and
// then one line per atom, or two with VARY. A refusal returns at once with the error raised and m
// holding whatever was read so far, so callers must test molec_error before using it.
void read_molecule(line_source& src, const messages& msg, molecule& m) {
  // Unlike the converters, a reader starts from a cleared error state, so the flag afterwards
  // speaks of this block alone.
  init_err_molec();
  init_molecule(m);
  std::string line;
  bool molex = false;
  for (;;) {
    if (!src.raw(line)) return molec_fail(msg.not_found);
    if (starts_upper(line, "MOLE")) {
      // Every MOLEX line also passes the MOLE test, so the longer keyword is told apart only after
      // the match.
      molex = starts_upper(line, "MOLEX");
      break;
    }
  }
  // The comment goes before the words are counted: "MOLE 3 water C ! note" must give four.
  const std::string header = without_comment(line);
  std::array<text<20>, 4> w;
  int nw = 0;
  getword(header, w, nw);
  if (nw != 4) return molec_fail(msg.header);
  long long n = 0;
  if (!whole_number(w[1].trimmed(), n) || n < 1 || n > max_block_atoms)
    return molec_fail("Error reading the number of atoms in a molecule: ", header);
  const std::string name(w[2].trimmed());
  const char kind = u_case(w[3].sub(1, 1))[0];
  // The arrays grow with the atoms read: a header count the block does not
  // hold sizes nothing.
  init_molecule(m, static_cast<int>(std::min<long long>(n, first_room)));
  m.Molecule_Name = name;
  if (kind != 'C' && kind != 'F' && kind != 'S' && kind != 'Z') return molec_fail("Coordinates Type for Molecule Unknown! ");
  m.Coordinates_Type = std::string(1, kind);

  // Raises the error itself, so a caller only has to return on false.
  auto take = [&](std::string& s) {
    if (src.next(s)) return true;
    molec_fail("Error reading Molecule information! ");
    return false;
  };

  if (molex) {
    if (!take(line)) return;
    std::array<text<20>, 8> p;
    int np = 0;
    getword(line, p, np);
    const char* pos_msg = "Error reading the position and angles of the molecule: ";
    // Eight words in fixed order: three for the centre, three angles, the angle kind and the
    // thermal type.
    if (np != 8) return molec_fail(pos_msg, name);
    const numbers c(std::string(p[0].trimmed()) + " " + std::string(p[1].trimmed()) + " " + std::string(p[2].trimmed()));
    const numbers o(std::string(p[3].trimmed()) + " " + std::string(p[4].trimmed()) + " " + std::string(p[5].trimmed()));
    if (c.count != 3 || o.count != 3) return molec_fail(pos_msg, name);
    for (int j = 1; j <= 3; ++j) {
      m.Centre(j) = c.real(j);
      m.Orient(j) = o.real(j);
    }
    // The first letter decides, and anything other than E counts as polar angles.
    m.Angles_Type = u_case(p[6].sub(1, 1)) == "E" ? "E" : "P";
    // Each letter counts only in its own place: T first, L second, S third. "TLS" calls for all
    // three tensors, while "LS" calls for none.
    m.Thermal_Type = u_case(p[7].sub(1, 3));
    if (!take(line)) return;
    const numbers pc(line);
    if (pc.count != 6) return molec_fail(pos_msg, name);
    // Six refinement codes: the first three belong to the centre, the last three to the angles.
    for (int j = 1; j <= 3; ++j) {
      m.mCentre(j) = pc.real(j);
      m.mOrient(j) = pc.real(j + 3);
    }
    m.In_Crystal = true;
    // The matrix and its flag are set together, because the converters use Euler_Mat unchecked
    // once Euler_Set is raised.
    set_euler_matrix(m.Angles_Type, m.Orient(1), m.Orient(2), m.Orient(3), m.Euler_Mat);
    m.Euler_Set = true;
    // Reads a line of values and a line of codes, each with exactly count numbers. Nothing is
    // stored until both lines have passed, so a refused tensor keeps its former values.
    auto tensor = [&](int count, const char* values_msg, const char* codes_msg, float* values, float* codes,
                      bool matrix) {
      if (!take(line)) return false;
      const numbers v(line);
      if (v.count != count) {
        molec_fail(values_msg, name);
        return false;
      }
      if (!take(line)) return false;
      const numbers c2(line);
      if (c2.count != count) {
        molec_fail(codes_msg, name);
        return false;
      }
      for (int j = 1; j <= count; ++j) {
        // S: the k-th number goes to row (k-1)/3 + 1, column (k-1)%3 + 1.
        const int at = matrix ? ((j - 1) / 3) + 3 * ((j - 1) % 3) : j - 1;
        // The line gives S by rows but the array is stored by columns: the second number (row 1,
        // column 2) goes to offset 3, the fourth (row 2, column 1) to offset 1.
        values[at] = v.real(j);
        codes[at] = c2.real(j);
      }
      return true;
    };
    // The tensors that are present follow one another in the order T, L, S, so these three tests
    // must keep their order. The error is already raised when one returns false.
    if (m.Thermal_Type[0] == 'T' &&
        !tensor(6, "Error reading the tensor T of the molecule: ", "Error reading the codes of tensor T of the molecule: ",
                m.T_Tensor.data(), m.mT_Tensor.data(), false))
      return;
    if (m.Thermal_Type[1] == 'L' &&
        !tensor(6, "Error reading the tensor L of the molecule: ",
                "Error reading the codes of the tensor L of the molecule: ", m.L_Tensor.data(), m.mL_Tensor.data(),
                false))
      return;
    if (m.Thermal_Type[2] == 'S' &&
        !tensor(9, "Error reading the tensor S of the molecule: ", "Error reading the code of tensor S of the molecule: ",
                m.S_Tensor.data(), m.mS_Tensor.data(), true))
      return;
  }

  // Assumed good until an atom shows otherwise; the loop only ever lowers it, so one bad row is
  // enough for the whole molecule.
  m.Conn_Set = true;
  const bool zmatrix = kind == 'Z';
  for (int i = 1; i <= static_cast<int>(n); ++i) {
    const auto a = static_cast<std::size_t>(i - 1);
    // A block that ends before its last atom is an error (no shorter molecule).
    if (!take(line)) return;
    // Must come before the first store for atom i, since the arrays may be shorter than the
    // declared count. Doubling is capped at n, so a complete block ends with exactly n entries.
    if (a >= m.AtName.size())
      molecular_crystals_detail::resize_atoms(m, static_cast<int>(std::min<long long>(n, 2 * static_cast<long long>(a))));
    if (line.empty()) return molec_fail("Error reading the atoms in the molecule: ", name, ", blank line for atom ", i);
    // Each cutst call takes the first word off rest, which leaves the numbers and a possible VARY.
    std::string rest = line, label, symbol;
    cutst(rest, nullptr, &label);
    cutst(rest, nullptr, &symbol);
    rest = std::string(trim_right(rest));
    // A chemical symbol starts with a letter: a line with a number there is
    // no atom (the next keyword line of a block whose count is too high).
    if (symbol.empty() || !std::isalpha(static_cast<unsigned char>(symbol[0])))
      return molec_fail("Error reading the atoms in the molecule: ", name, ", no chemical symbol for atom ", i,
                        " (the molecule has fewer atoms than its header says?): ", line);
    bool vary = false;
    {
      // Only the last word is tested. It has to be removed before the numbers are parsed, where it
      // would count as a word that is not a number.
      const auto p = rest.find_last_of(' ');
      const std::string last = p == std::string::npos ? rest : rest.substr(p + 1);
      if (starts_upper(last, "VARY")) {
        vary = true;
        // VARY directly after the symbol is refused, even for the first atom of a Z-matrix, which
        // needs no coordinates.
        if (p == std::string::npos) return molec_fail("Error reading Molecule information (II)! ");
        rest = std::string(trim_right(rest.substr(0, p)));
      }
    }
    m.AtName[a] = label;
    m.AtSymb[a] = symbol;
    const numbers v(rest);
    // Eight numbers are the most an atom has: three coordinates, three connectivity entries, biso
    // and occupancy.
    if (v.count >= 9) return molec_fail("Error reading the atoms in the molecule: ", name);
    if (v.bad) return molec_fail("Error reading the atoms in the molecule: ", name, ", not a number in: ", rest);
    const int nv = v.count;
    // An atom has its three coordinates (of a Z-matrix: the distance, bond
    // angle and torsion that its place in the list gives it, none for the
    // first atom, the distance for the second, two for the third): a line cut
    // short, as in a file cut inside its last atom line, would put the atom
    // at the origin.
    const int needed = zmatrix ? std::min(i - 1, 3) : 3;
    if (nv < needed)
      return molec_fail("Error reading the atoms in the molecule: ", name, ", fewer than ", needed,
                        " coordinates for atom ", i, " in: ", line);
    m.I_coor[a] = vec3f{{v.real(1), v.real(2), v.real(3)}};
    const int k4 = v.integer(4), k5 = v.integer(5), k6 = v.integer(6);
    // The fields go by position, so a line that gives biso or the occupancy must fill the three
    // connectivity places first, with zeros when there is none.
    m.Conn[a] = vec3i{{k4, k5, k6}};
    m.biso[a] = nv >= 7 ? v.real(7) : 0.5f;
    m.occ[a] = nv >= 8 ? v.real(8) : 1.0f;
    // An atom may refer only to atoms listed before it: two references for the third atom, three
    // from the fourth on. For atom 4, "3 2 1" passes and "4 2 1" fails because 4 >= 4. Whether the
    // references differ from each other is not tested here but by the converters.
    bool wrong = k4 >= i || k5 >= i || k6 >= i;
    if (i == 3) wrong = wrong || k4 < 1 || k5 < 1;
    if (i > 3) wrong = wrong || k4 < 1 || k5 < 1 || k6 < 1;
    if (zmatrix) {
      // The second atom can refer only to the first, so a connectivity left out is filled in.
      if (i == 2 && k4 == 0 && k5 == 0 && k6 == 0) m.Conn[a] = vec3i{{1, 0, 0}};
      if (wrong) return molec_fail("The Z-matrix connectivity is wrong: ", rest);
    } else if (wrong) {
      // Outside a Z-matrix the connectivity is optional, so a wrong or absent one is no error.
      // With the flag down cartesian_to_zmatrix searches for the bonds itself.
      m.Conn_Set = false;
    }
    m.mI_Coor[a] = vec3f{};
    m.mbiso[a] = 0.0f;
    m.mocc[a] = 0.0f;
    if (vary) {
      const char* codes_msg = "Error reading the refinement codes of atoms in the molecule: ";
      if (!src.next(line)) return molec_fail(codes_msg, name);
      const numbers c(line);
      // Three codes are for the coordinates, five add biso and occupancy; four would leave it open
      // which is meant and are refused.
      if (c.count != 3 && c.count != 5) return molec_fail(codes_msg, name);
      m.mI_Coor[a] = vec3f{{c.real(1), c.real(2), c.real(3)}};
      if (c.count == 5) {
        m.mbiso[a] = c.real(4);
        m.mocc[a] = c.real(5);
      }
    }
  }
}

// Fills the caller's array and never enlarges it. The count is taken from the header before the
// atoms are read, so after a refusal it may exceed the atoms filled in; the error flag tells
// whether the list is complete.
void read_free(line_source& src, std::span<atom_type> atoms, int& count) {
  init_err_molec();
  count = 0;
  std::string line;
  for (;;) {
    if (!src.raw(line)) return molec_fail("Atoms Information not found in file! ");
    if (starts_upper(line, "ATOM")) break;
  }
  std::string rest = without_comment(line);
  // Drops the keyword, so that the number is the first word left.
  cutst(rest);
  {
    const numbers h(rest);
    // Zero atoms is a valid header and reads nothing further.
    if (h.count != 1 || h.integer(1) < 0) return molec_fail("Number of Free atoms not found in file! ");
    count = h.integer(1);
  }
  // Checked before the first atom is stored, because the loop indexes the array up to count.
  if (static_cast<std::size_t>(count) > atoms.size())
    return molec_fail("Number of Free atoms in file (", count, ") exceeds the room for them (", atoms.size(), ")");
  for (int k = 1; k <= count; ++k) {
    atom_type& at = atoms[static_cast<std::size_t>(k - 1)];
    if (!src.next(line)) return molec_fail("Free atoms Information was incomplete ");
    if (line.empty()) return molec_fail("Error reading the free atoms: blank line for atom ", k);
    std::string r = line, label, symbol;
    cutst(r, nullptr, &label);
    cutst(r, nullptr, &symbol);
    // Raised to upper case so that "vary" is found too; label and symbol are already taken off and
    // keep their case.
    r = u_case(std::string(trim_right(r)));
    bool vary = false;
    // Here VARY is searched for anywhere after the symbol and everything from it on is dropped,
    // whereas the molecule reader looks at the last word only.
    if (const auto p = r.find("VARY"); p != std::string::npos) {
      vary = true;
      r.resize(p);
    }
    const numbers v(r);
    if (v.bad) return molec_fail("Error reading the free atoms: not a number in: ", line);
    if (v.count < 3) return molec_fail("Error reading the free atoms: fewer than three coordinates in: ", line);
    at.label = text<6>(label);
    at.chem_symbol = symbol.substr(0, std::min<std::size_t>(symbol.size(), 2));
    at.x = vec3f{{v.real(1), v.real(2), v.real(3)}};
    // A missing biso is 0 for a free atom, against 0.5 for an atom of a molecule; a missing
    // occupancy is 1 in both.
    at.biso = v.count >= 4 ? v.real(4) : 0.0f;
    at.occ = v.count >= 5 ? v.real(5) : 1.0f;
    // Without VARY the codes already in the caller's atom are left as they are.
    if (vary) {
      if (!src.next(line)) return molec_fail("Error reading the refinement codes of free atoms ");
      const numbers c(line);
      if (c.count != 3 && c.count != 5) return molec_fail("Error reading the refinement codes of free atoms  ");
      at.x_mul = vec3f{{c.real(1), c.real(2), c.real(3)}};
      if (c.count == 5) {
        at.biso_mul = c.real(4);
        at.occ_mul = c.real(5);
      }
    }
  }
}

}  // namespace

// Reading goes on from where the unit stands, so repeated calls take successive molecules.
void read_molecule_in_file(int unit, molecule& Molecule) {
  line_source src;
  src.unit = unit;
  read_molecule(src, file_msgs, Molecule);
}

// Positions count from 1. On return first is the last line taken, not the next one, so a caller
// reading on must add one; when the lines ran out it is last + 1.
void read_molecule_in_var(std::span<const std::string> lines, int& first, int last, molecule& Molecule) {
  line_source src;
  src.memory = true;
  src.lines = lines;
  src.last = std::min<long long>(last, static_cast<long long>(lines.size()));
  // index is the line before the next to be taken: first = 1 gives 0, and a zero or negative first
  // is treated as 1.
  src.index = std::max(first, 1) - 1;
  if (src.index > src.last) src.index = src.last;
  read_molecule(src, var_msgs, Molecule);
  // Uses the caller's last, not the one cut to the array: with 8 lines and last = 10 the result is
  // 11, which ends a loop running while first <= last.
  first = src.index > src.last ? last + 1 : src.index;
}

void read_free_atoms(int unit, std::span<atom_type> atoms, int& count) {
  line_source src;
  src.unit = unit;
  src.width = 80;
  read_free(src, atoms, count);
}

// Runs both readers over the same text and returns the number of molecules read; the outcome of
// the free-atom reader does not enter the result.
int fuzz_molecule_readers(std::string_view data) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The <= gives a text ending in a newline one more, empty line, and an empty text a single empty
  // line.
  while (start <= data.size()) {
    const auto e = data.find('\n', start);
    const auto end = e == std::string_view::npos ? data.size() : e;
    lines.emplace_back(data.substr(start, end - start));
    if (e == std::string_view::npos) break;
    start = e + 1;
  }
  int read = 0;
  int first = 1;
  const int last = static_cast<int>(lines.size());
  molecule m;
  while (first <= last) {
    read_molecule_in_var(lines, first, last, m);
    // The usual way out as well: when text remains after the last block, the search for another
    // MOLE line fails and raises the error.
    if (molec_error) break;
    write_molecule(m, -2);
    ++read;
    // Steps past the last line of the block just read.
    ++first;
  }
  line_source src;
  src.memory = true;
  src.lines = lines;
  src.last = last;
  src.width = 80;
  // Fixed room, so a header asking for more than 64 atoms takes the refusal in read_free.
  std::vector<atom_type> atoms(64);
  int count = 0;
  read_free(src, atoms, count);
  return read;
}
