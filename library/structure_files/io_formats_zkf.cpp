// io_formats: keyword structure files, their line readers, the assembly of one
// phase and the molecule blocks.
#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "base/fortran_read.h"     // read_list_reals: the frame line
#include "structure_files/io_formats.h"
#include "structure_files/io_formats_detail.h"
#include "text/string_utilities.h" // read_key_*, getnum, getnum_std, cutst

namespace {

// The line without its leading blanks.
std::string_view left_adjusted(std::string_view s) {
  std::size_t b = 0;
  while (b < s.size() && is_word_gap(s[b])) ++b;
  return s.substr(b);
}

// The first n characters of s (blank-padded) in upper case.
std::string head_upper(std::string_view s, std::size_t n) {
  std::string h(s.substr(0, std::min(n, s.size())));
  h.resize(n, ' ');
  return u_case(h);
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The charge written in a species word (its first five characters): the sign
// and one digit beside it, a sign alone meaning 1 ("Fe3+" 3, "O2-" -2,
// "Fe+3" 3, "Na+" 1, "Cl-" -1). A sign first, or beyond the fourth place, or a
// neighbour that is neither a digit nor a blank, gives 0.
float charge_of_species(std::string_view species) {
  std::string s(species.substr(0, std::min<std::size_t>(5, species.size())));
  s.resize(5, ' ');
  std::size_t pos = s.find('+');
  float sign = 1.0f;
  if (pos == std::string::npos) {
    pos = s.find('-');
    sign = -1.0f;
  }
  if (pos == std::string::npos || pos == 0 || pos >= 4) return 0.0f;
  // Places counted from 1: sign at 2 or 4 reads place 3; at 3 place 2, else 4.
  auto digit_at = [&](std::size_t place) -> int {  // -1 not a digit, -2 blank
    const char c = s[place - 1];
    if (c == ' ') return -2;
    return is_digit(c) ? c - '0' : -1;
  };
  int d;
  if (pos + 1 == 3) {
    d = digit_at(2);
    if (d < 0) d = digit_at(4);
  } else {
    d = digit_at(3);
  }
  if (d == -2) return sign;  // a sign without a digit
  if (d < 0) return 0.0f;
  return sign * static_cast<float>(d);
}

bool all_finite(std::span<const float> v) {
  return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// True when word k (0-based, blank-separated) of the text is meant as a
// number the readers cannot take: NaN or infinity ("nan", "-Inf") or a
// number beyond single precision ("1E39"), where a comment or a text would
// only end the values.
bool nan_word_at(std::string_view text, int k) {
  std::size_t at = 0;
  for (int i = 0;; ++i) {
    at = text.find_first_not_of(" \t", at);
    if (at == std::string_view::npos) return false;
    const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
    if (i == k) {
      std::string w(text.substr(at, end - at));
      if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.erase(0, 1);
      for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const bool numeric = !w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) ||
                                          (w[0] == '.' && w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[1]))));
      return numeric || w.rfind("nan", 0) == 0 || w.rfind("inf", 0) == 0;
    }
    at = end;
  }
}

// Cuts the first blank-separated word off rest and returns it.
std::string take_word(std::string& rest) {
  std::string word;
  cutst(rest, nullptr, &word, nullptr);
  return word;
}

}  // namespace

// ==== RANGE READERS ====

void read_file_cellt(std::span<const file_line> lines, int n_ini, int n_end, crystal_cell& cell) {
  init_err_form();
  std::array<float, 7> v{}, s{};  // one more than a cell needs: a seventh number is refused
  int count = 0, first = n_ini;
  read_key_valuest(lines, first, n_end, "cell", std::span<float>(v), std::span<float>(s), count);
  if (count != 6 || !all_finite(std::span<const float>(v.data(), 6)) || !all_finite(std::span<const float>(s.data(), 6))) {
    set_error(err_form, err_form_mess, " Bad Cell Parameters...");
    return;
  }
  const vec3f len{{v[0], v[1], v[2]}}, ang{{v[3], v[4], v[5]}};
  const vec3f slen{{s[0], s[1], s[2]}}, sang{{s[3], s[4], s[5]}};
  set_crystal_cell(len, ang, cell, 'A', &slen, &sang);
  // The cell stays set (a caller may show it); its line is added by the
  // assembly.
  if (const std::array<float, 6> c{v[0], v[1], v[2], v[3], v[4], v[5]}; !io_formats_detail::cell_spans_volume(c))
    set_error(err_form, err_form_mess, " The cell ", io_formats_detail::cell_values_text(c), " ",
              io_formats_detail::no_volume_text);
}

void read_file_cellc(std::span<const file_line> lines, int n_ini, int n_end, std::array<float, 6>& celda) {
  init_err_form();
  std::array<float, 7> v{};
  std::array<int, 7> iv{};
  int count = 0, first = n_ini;
  read_key_value(lines, first, n_end, "cell", std::span<float>(v), std::span<int>(iv), count);
  if (count != 6 || !all_finite(std::span<const float>(v.data(), 6))) {
    set_error(err_form, err_form_mess, " Bad Cell Parameters...");
    return;
  }
  std::copy_n(v.begin(), 6, celda.begin());
}

void read_file_spg(std::span<const file_line> lines, int n_ini, int n_end, std::string& spg_symb, bool sub) {
  init_err_form();
  int first = n_ini;
  std::string t;
  read_key_strval(lines, first, n_end, sub ? "subg" : "spgr", t);
  spg_symb = std::string(trim_right(t));
  if (spg_symb.empty()) set_error(err_form, err_form_mess, " Problems reading the Space Group symbol/number");
}

void read_file_lambda(std::span<const file_line> lines, int n_ini, int n_end, float& v1, float& v2, float& v3) {
  init_err_form();
  std::array<float, 4> v{};
  std::array<int, 4> iv{};
  int count = 0, first = n_ini;
  read_key_value(lines, first, n_end, "wave", std::span<float>(v), std::span<int>(iv), count);
  switch (std::min(count, 3)) {
    case 0: v1 = v2 = 1.54056f; v3 = 0.0f; break;
    case 1: v1 = v2 = v[0]; v3 = 0.0f; break;
    case 2: v1 = v[0]; v2 = v[1]; v3 = 0.5f; break;
    default: v1 = v[0]; v2 = v[1]; v3 = v[2]; break;
  }
}

void read_file_rngsintl(std::span<const file_line> lines, int n_ini, int n_end, float& v1, float& v2) {
  init_err_form();
  std::array<float, 3> v{};
  std::array<int, 3> iv{};
  int count = 0, first = n_ini;
  read_key_value(lines, first, n_end, "rngsl", std::span<float>(v), std::span<int>(iv), count);
  switch (std::min(count, 2)) {
    case 0: v1 = 0.0f; v2 = 1.0f; break;
    case 1: v1 = 0.0f; v2 = v[0]; break;
    default: v1 = v[0]; v2 = v[1]; break;
  }
}

void read_file_transf(std::span<const file_line> lines, int n_ini, int n_end, mat3f& matrix, vec3f& origin) {
  init_err_form();
  std::array<float, 13> v{};
  std::array<int, 13> iv{};
  int count = 0, first = n_ini;
  read_key_value(lines, first, n_end, "trans", std::span<float>(v), std::span<int>(iv), count);
  if (count != 12) {
    set_error(err_form, err_form_mess, " Bad matrix/origin setting...");
    return;
  }
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) matrix(i, j) = v[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
  origin = vec3f{{v[9], v[10], v[11]}};
}

namespace {

// True when the stored line begins with ATOM (any case), after the blanks
// or tabs that indent it as any keyword line may be.
bool is_atom_line(std::string_view line) { return head_upper(left_adjusted(line), 4) == "ATOM"; }

// The module message with the line it is about: "... (line 7)".
void with_line(int line) {
  const std::string what(trim_right(err_form_mess.view()));
  set_error(err_form, err_form_mess, what, " (line ", line, ")");
}

// read_atom, giving the count of numbers after the species (0 on an error)
// and, when asked, the species word as written.
int read_atom_line(std::string_view line, atom_type& atom, std::string* species_out = nullptr);

// The U type named by an anisotropic line, or empty when the line is none.
std::string_view aniso_kind(std::string_view line) {
  const std::string h = head_upper(left_adjusted(line), 4);
  if (h == "U_IJ") return "u_ij";
  if (h == "B_IJ") return "b_ij";
  if (h == "BETA") return "beta";
  return {};
}

// What the species word of an atom line names when it names no atom (a ring
// centroid "Cg1", a difference-density peak "Q3", a dummy "Du"), as the CIF
// reader finds it in a type symbol; empty for an atom. *label (when given)
// is the line's label as the atom record keeps it, *species the word.
std::string_view no_atom_of_line(std::string_view line, std::string* label = nullptr, std::string* species = nullptr) {
  std::string rest(left_adjusted(line));
  take_word(rest);
  const std::string l = take_word(rest), w = take_word(rest);
  if (label) *label = io_formats_detail::cut_label(l, atom_type().label.size());
  if (species) *species = w;
  return io_formats_detail::no_atom_kind(w);
}

// Reads the atom of line i and its anisotropic line; false when either fails.
bool read_atom_at(std::span<const file_line> lines, int i, atom_type& atom) {
  std::string species;
  const int values = read_atom_line(left_adjusted(lines[static_cast<std::size_t>(i - 1)].view()), atom, &species);
  if (err_form) {
    with_line(i);
    return false;
  }
  // A charge written in the species that it does not give ("Fe2.5",
  // "Fe+++"): the atom is neutral, which the reader is told.
  if (atom.charge == 0.0f && io_formats_detail::charge_written(species, atom.chem_symbol.trimmed()))
    io_formats_warnings.push_back("Line " + std::to_string(i) + ": the atom " + std::string(atom.label.trimmed()) +
                                  " of species " + io_formats_detail::cut_label(species, 24) + " is read as neutral " +
                                  std::string(atom.chem_symbol.trimmed()) +
                                  ": its charge or oxidation state is none the tables can use");
  // Without B or occupancy the atom takes what a CIF atom without them
  // takes: B 0, fully occupied.
  if (values < 5) {
    atom.occ = 1.0f;
    atom.occ_sigma = 0.0f;
    io_formats_warnings.push_back("Line " + std::to_string(i) + ": the atom " + std::string(atom.label.trimmed()) +
                                  (values < 4 ? " has no B and no occupancy, taken as 0 and 1"
                                              : " has no occupancy, taken as 1"));
  }
  if (i < static_cast<int>(lines.size())) {
    const std::string_view next = lines[static_cast<std::size_t>(i)].view();
    const std::string_view kind = aniso_kind(next);
    if (!kind.empty()) {
      read_uvals(left_adjusted(next), atom, kind);
      if (err_form) {
        with_line(i + 1);
        return false;
      }
    }
  }
  return true;
}

}  // namespace

void read_file_atomlist(std::span<const file_line> lines, int n_ini, int n_end, atom_list& atoms) {
  atoms.natoms = 0;
  const int top = std::min(n_end, static_cast<int>(lines.size()));
  for (int i = std::max(n_ini, 1); i <= top; ++i) {
    if (!is_atom_line(lines[static_cast<std::size_t>(i - 1)].view())) {
      // An anisotropic line belongs to the atom line just above it; after a
      // blank line, a comment or another line it is ignored, and said so.
      if (const std::string_view kind = aniso_kind(lines[static_cast<std::size_t>(i - 1)].view());
          !kind.empty() && (i == 1 || !is_atom_line(lines[static_cast<std::size_t>(i - 2)].view())))
        io_formats_warnings.push_back("Line " + std::to_string(i) + ": the anisotropic line (" + u_case(kind) +
                                      ") does not follow an atom line; it is ignored");
      continue;
    }
    if (static_cast<std::size_t>(atoms.natoms) >= atoms.atom.size()) {
      set_error(err_form, err_form_mess, " No room for the atom of line ", i, " in the atom list");
      return;
    }
    // A site that names no atom is passed over, said as the CIF reader says it.
    {
      std::string label, species;
      if (const std::string_view kind = no_atom_of_line(lines[static_cast<std::size_t>(i - 1)].view(), &label, &species);
          !kind.empty()) {
        io_formats_warnings.push_back("Line " + std::to_string(i) + ": the atom " + label + " names " +
                                      std::string(kind) + " (type " + io_formats_detail::cut_label(species, 24) +
                                      "), no atom: not read");
        continue;
      }
    }
    atom_type atom;
    // The first atom that does not read ends the list with its message: an
    // atom is never dropped in silence.
    if (!read_atom_at(lines, i, atom)) return;
    atoms.atom[static_cast<std::size_t>(atoms.natoms)] = atom;
    ++atoms.natoms;
  }
}

void read_file_pointlist(std::span<const file_line> lines, int n_ini, int n_end, point_list& pl) {
  pl.np = 0;
  const int top = std::min(n_end, static_cast<int>(lines.size()));
  for (int i = std::max(n_ini, 1); i <= top; ++i) {
    const std::string_view line = lines[static_cast<std::size_t>(i - 1)].view();
    if (!is_atom_line(line)) continue;
    if (pl.np >= pl.capacity() || pl.nam.size() < pl.x.size() || pl.p.size() < pl.x.size()) {
      set_error(err_form, err_form_mess, " No room for the point of line ", i, " in the point list");
      return;
    }
    atom_type atom;
    read_atom(left_adjusted(line), atom);
    if (err_form) return;
    const std::size_t k = static_cast<std::size_t>(pl.np);
    pl.nam[k] = atom.label;
    pl.x[k] = atom.x;
    pl.p[k] = 0;
    ++pl.np;
  }
}

// ==== LINE READERS ====

void read_atom(std::string_view line, atom_type& atom) { read_atom_line(line, atom); }

namespace {

int read_atom_line(std::string_view line, atom_type& atom, std::string* species_out) {
  init_err_form();
  init_atom_type(atom);
  std::string rest(line);
  const std::string key = head_upper(take_word(rest), 4);
  if (key != "ATOM") {
    set_error(err_form, err_form_mess, " Error reading the ATOM keyword");
    return 0;
  }
  // Labels keep their ten characters ("Fe1_10" and "Fe1_11" stay two atoms),
  // cut between characters of UTF-8.
  atom.label = io_formats_detail::cut_label(take_word(rest), atom.label.size());
  std::string species = take_word(rest);
  if (species_out) *species_out = species;
  species = species.substr(0, std::min<std::size_t>(5, species.size()));
  std::string s2 = species;
  s2.resize(2, ' ');
  if (std::string_view("0123456789+-").find(s2[1]) != std::string_view::npos) s2[1] = ' ';
  atom.chem_symbol = s2;
  atom.scatt_symbol = species;
  std::array<float, 10> v{}, s{};
  int n = 0;
  getnum_std(rest, std::span<float>(v), std::span<float>(s), n);
  // The values end at the first word that is no number (a comment, a text):
  // NaN or infinity written out there is an error, not that end.
  const bool bad_word = string_error && n < static_cast<int>(v.size()) && nan_word_at(rest, n);
  init_err_string();
  // A value that is no finite number (nan, inf) is no parameter either.
  if (n == 0 || !all_finite(std::span<const float>(v.data(), static_cast<std::size_t>(std::clamp(n, 0, 10)))) ||
      !all_finite(std::span<const float>(s.data(), static_cast<std::size_t>(std::clamp(n, 0, 10))))) {
    set_error(err_form, err_form_mess, "Error reading parameters of atom:", atom.label.view());
    return 0;
  }
  if (n < 3) {
    set_error(err_form, err_form_mess, "Error reading Coordinates of atom:", atom.label.view());
    return 0;
  }
  if (bad_word) {
    set_error(err_form, err_form_mess, "Error reading parameters of atom:", atom.label.view());
    return 0;
  }
  atom.x = vec3f{{v[0], v[1], v[2]}};
  atom.x_sigma = vec3f{{s[0], s[1], s[2]}};
  if (n > 3) {
    atom.biso = v[3];
    atom.biso_sigma = s[3];
  }
  if (n > 4) {
    atom.occ = v[4];
    atom.occ_sigma = s[4];
  }
  if (n > 5) atom.moment = v[5];
  if (n > 6) atom.charge = v[6];
  if (std::fabs(atom.charge) < 1.0e-5f) atom.charge = charge_of_species(species);
  return n;
}

}  // namespace

void read_uvals(std::string_view line, atom_type& atom, std::string_view ulabel) {
  init_err_form();
  atom.u_type = ulabel;
  std::string rest(line);
  take_word(rest);
  std::array<float, 7> v{}, s{};  // a seventh number is refused
  int n = 0;
  getnum_std(rest, std::span<float>(v), std::span<float>(s), n);
  if (n != 6 || !all_finite(std::span<const float>(v.data(), 6)) || !all_finite(std::span<const float>(s.data(), 6))) {
    set_error(err_form, err_form_mess, "  Error reading the anisotropic thermal parameters of atom:",
              atom.label.view());
    return;
  }
  std::copy_n(v.begin(), 6, atom.u.begin());
  std::copy_n(s.begin(), 6, atom.u_sigma.begin());
  atom.th_type = "aniso";
}

void read_cell(std::string_view line, std::array<float, 6>& celda) {
  init_err_form();
  std::string rest(line);
  if (head_upper(take_word(rest), 4) != "CELL") {
    set_error(err_form, err_form_mess, " Error reading the CELL keyword");
    return;
  }
  std::array<float, 7> v{};
  std::array<int, 7> iv{};
  int n = 0;
  getnum(rest, std::span<float>(v), std::span<int>(iv), n);
  if (n != 6 || !all_finite(std::span<const float>(v.data(), 6))) {
    set_error(err_form, err_form_mess, " Error reading the Cell Parameters");
    return;
  }
  std::copy_n(v.begin(), 6, celda.begin());
}

// ==== ASSEMBLY ====

namespace {
constexpr int phase_table_size = 21;
constexpr int max_phase = phase_table_size - 1;

// True when the Spgr text is one number, as the space-group constructor
// takes it: the group's number alone.
bool read_group_number(std::string_view text, int& number) {
  std::array<float, 10> reals{};
  std::array<int, 10> ints{};
  int count = 0;
  getnum(text, reals, ints, count);
  number = ints[0];
  return count == 1;
}

// True when every word after the lattice letter is a field of a
// Hermann-Mauguin symbol ("P -4 2 2", "P 2 4 2": an axis of order 1 to 6 with
// its screw or bar, a plane after a slash, or a plane letter alone). Such a
// text is read as the Hermann-Mauguin symbol it spells, as a CIF's H-M item
// is: as a Hall symbol only where the tables list it as one.
bool hermann_mauguin_shaped(std::string_view text) {
  std::string s(trim_both(text));
  if (s.size() < 3 || std::string_view("PABCFIRpabcfir").find(s[0]) == std::string_view::npos || s[1] != ' ')
    return false;
  auto plane = [](char c) { return std::string_view("abcdemnABCDEMN").find(c) != std::string_view::npos; };
  std::size_t i = 1;
  int fields = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    if (i >= s.size()) break;
    const std::size_t start = i;
    while (i < s.size() && s[i] != ' ') ++i;
    const std::string_view w = std::string_view(s).substr(start, i - start);
    std::size_t k = 0;
    const bool bar = w[k] == '-';
    if (bar) ++k;
    if (k < w.size() && w[k] >= '1' && w[k] <= '6') {
      ++k;
      if (!bar && k < w.size() && w[k] >= '1' && w[k] < w[k - 1]) ++k;
      if (!bar && k + 2 == w.size() && w[k] == '/' && plane(w[k + 1])) k += 2;
    } else if (!bar && w.size() == 1 && plane(w[0])) {
      k = 1;
    }
    if (k != w.size()) return false;
    ++fields;
  }
  return fields >= 1 && fields <= 3;
}

// The precision the coordinates of an atom line are written to: its words
// after the keyword, label and species.
vec3f written_coordinates(std::string_view line) {
  std::string rest(left_adjusted(line));
  for (int k = 0; k < 3; ++k) take_word(rest);
  vec3f w{};
  for (std::size_t k = 0; k < 3; ++k) w[k] = io_formats_detail::written_precision(take_word(rest));
  return w;
}
}  // namespace

void readn_set_xtal_zkf(std::span<const file_line> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms, std::optional<int> phase, job_info* job) {
  deallocate_atom_list(atoms);
  io_formats_warnings.clear();
  if (job) clear_job_info(*job);
  n = std::clamp(n, 0, static_cast<int>(lines.size()));
  std::array<int, phase_table_size> table;
  table.fill(n);
  int n_phase = 0, n_atom_lines = 0;
  for (int i = 1; i <= n; ++i) {
    const std::string_view l = left_adjusted(lines[static_cast<std::size_t>(i - 1)].view());
    if (l_case(head_upper(l, 4)) == "atom") ++n_atom_lines;
    if (l_case(head_upper(l, 6)) == "phase_") {
      // Lines past the table's room are not phases that can be read.
      if (n_phase < phase_table_size) table[static_cast<std::size_t>(n_phase)] = i;
      ++n_phase;
    }
  }
  if (n_phase == 0) table[0] = std::min(1, n);
  const int j = phase.value_or(1);
  if (j < 1 || j > max_phase) {
    set_error(err_form, err_form_mess, " The phase number ", j, " is outside the range 1 to ", max_phase);
    return;
  }
  if (n_atom_lines > 0) allocate_atom_list(n_atom_lines, atoms);
  const int n_ini = table[static_cast<std::size_t>(j - 1)], n_end = table[static_cast<std::size_t>(j)];
  if (job) {
    get_job_info(lines.first(static_cast<std::size_t>(n)), n_ini, n_end, *job);
    if (err_form) return;
  }
  // A keyword that is there but does not read is named by its line.
  auto name_key_line = [&](std::string_view key) {
    std::string rest;
    const int k = string_detail::find_key_line(string_detail::lines_of(lines.first(static_cast<std::size_t>(n))),
                                               n_ini, std::min(n_end, n), key, rest);
    std::string what(trim_right(err_form_mess.view()));
    if (k > 0) {
      // The line is named even where the message fills the record (a cell
      // of long values that spans no volume): the words at its end give way.
      const std::string tail = " (line " + std::to_string(k) + ")";
      if (const std::size_t room = err_form_mess.size() - std::min(err_form_mess.size(), tail.size());
          what.size() > room) {
        const std::size_t cut = what.rfind(' ', room);
        what.resize(cut == std::string::npos || cut == 0 ? room : cut);
      }
      set_error(err_form, err_form_mess, what, tail);
    } else {
      set_error(err_form, err_form_mess, what, " (no ", key, " line in ",
                n_ini < std::min(n_end, n) ? "lines " + std::to_string(n_ini) + " to " + std::to_string(std::min(n_end, n))
                                           : "line " + std::to_string(n_ini),
                ")");
    }
  };
  read_file_cellt(lines.first(static_cast<std::size_t>(n)), n_ini, n_end, cell);
  if (err_form) return name_key_line("Cell");
  // A group without a symbol is written as its operators, one Symm line
  // each; a Spgr line, when there is one, names the group, and Symm lines
  // beside it that are another group are said.
  std::vector<std::string> ops;
  std::vector<int> op_lines;
  bool spgr = false;
  for (int k = n_ini; k <= std::min(n_end, n); ++k) {
    std::string rest(left_adjusted(lines[static_cast<std::size_t>(k - 1)].view()));
    const std::string key = l_case(head_upper(take_word(rest), 5));
    if (key.starts_with("spgr")) spgr = true;
    if (key == "symm ") {
      ops.emplace_back(trim_both(rest));
      op_lines.push_back(k);
    }
  }
  auto symm_lines = [&]() {
    return op_lines.size() == 1 ? "line " + std::to_string(op_lines[0])
                                : "lines " + std::to_string(op_lines.front()) + " to " + std::to_string(op_lines.back());
  };
  auto from_ops = std::make_unique<space_group>();
  bool ops_ok = false;
  int ops_bad_line = 0;
  std::string ops_message;
  if (!ops.empty()) {
    int bad = -1;
    ops_ok = io_formats_detail::group_from_operators(ops, *from_ops, op_lines, &bad);
    if (!ops_ok) {
      ops_bad_line = bad >= 0 ? op_lines[static_cast<std::size_t>(bad)] : op_lines[0];
      ops_message = std::string(trim_both(symm_error_message.view()));
    }
    init_err_symm();
  }
  if (!spgr && !ops.empty()) {
    if (!ops_ok) {
      set_error(err_form, err_form_mess, " Line ", ops_bad_line, ": the Symm operators cannot build a group: ",
                ops_message);
      deallocate_atom_list(atoms);
      return;
    }
    spg = *from_ops;
  }
  text<20> symbol;
  if (spgr || ops.empty()) {
    read_file_spg(lines.first(static_cast<std::size_t>(n)), n_ini, n_end, symbol);
    if (err_form) return name_key_line("Spgr");
    set_spacegroup(symbol.view(), spg);
  }
  auto spgr_line = [&]() {
    for (int k = n_ini; k <= std::min(n_end, n); ++k)
      if (l_case(head_upper(left_adjusted(lines[static_cast<std::size_t>(k - 1)].view()), 4)) == "spgr") return k;
    return n_ini;
  };
  // A setting suffix the tables do not know ("P 4/m m m :R", "F d -3 m :3")
  // names no group: the symbol alone would build one of another setting.
  const bool unknown_setting = !symm_error && (spgr || ops.empty()) && spg.number == 0 &&
                               symbol.view().find(':') != std::string_view::npos;
  // A text of Hermann-Mauguin fields that no table or symbol rule knows,
  // which only a Hall reading of its letters builds ("P -4 2 2").
  const bool hall_of_fields = !symm_error && (spgr || ops.empty()) && spg.number == 0 &&
                              spg.setting_text.view().starts_with("Generated from Hall") &&
                              hermann_mauguin_shaped(symbol.view());
  if (symm_error || spg.multiplicity <= 0 || unknown_setting || hall_of_fields) {
    // Never a group of no operators: the line that names it is the error.
    set_error(err_form, err_form_mess, " Line ", spgr_line(), ": the space group ", symbol.trimmed(), " cannot be built:",
              symm_error       ? std::string(symm_error_message.trimmed())
              : unknown_setting ? std::string(" the tables know no such setting of a group")
              : hall_of_fields  ? std::string(" no Hermann-Mauguin symbol, and no Hall symbol of the tables")
                                : std::string(" no operators"));
    deallocate_atom_list(atoms);
    return;
  }
  const bool by_symbol = spgr || ops.empty();
  const std::string used_symbol(symbol.trimmed());
  // An R symbol without its axes in a cell of rhombohedral axes: the cell
  // decides, as in the CIF reader (hexagonal axes would not fit it).
  if (by_symbol) io_formats_detail::rhombohedral_axes_for_cell(used_symbol, spg, cell);
  // The number alone of a group of two origins or two sets of axes: the
  // table's first row of the number (or the axes the cell takes), which is
  // said.
  if (int number = 0; by_symbol && read_group_number(symbol.view(), number))
    if (std::string w = io_formats_detail::number_alone_warning(spgr_line(), spg); !w.empty())
      io_formats_warnings.push_back(std::move(w));
  // Symm lines beside a Spgr line: another group, or none, is said; the Spgr
  // line's group is used, unless only the operators fit the cell.
  bool ops_used = !by_symbol;
  if (by_symbol && !ops.empty()) {
    const std::string spgr_at = std::to_string(spgr_line());
    if (!ops_ok) {
      io_formats_warnings.push_back("Line " + std::to_string(ops_bad_line) + ": the Symm operators of " + symm_lines() +
                                    " do not build a group (" + ops_message + "); the space group " + used_symbol +
                                    " of line " + spgr_at + " is used");
    } else if (!spgr_equal(spg, *from_ops)) {
      if (io_formats_detail::operator_off_metric(spg, cell) >= 0 &&
          io_formats_detail::operator_off_metric(*from_ops, cell) < 0) {
        io_formats_warnings.push_back("Line " + spgr_at + ": the space group " + used_symbol +
                                      " does not fit the cell; the Symm operators of " + symm_lines() + " are used");
        spg = *from_ops;
        ops_used = true;
      } else {
        io_formats_warnings.push_back("Line " + std::to_string(op_lines[0]) + ": the Symm operators of " +
                                      symm_lines() + " are not the group " + used_symbol + " of line " + spgr_at +
                                      "; the group of line " + spgr_at + " is used");
      }
    }
  }
  // The group must keep the cell's metric: a symbol or operators written for
  // another cell or setting would give a wrong structure. The Symm line named
  // is the first whose own operator does not fit (a product of operators that
  // fit fits too).
  if (const int k = io_formats_detail::operator_off_metric(spg, cell); k >= 0) {
    std::string op(spg.op_texts[static_cast<std::size_t>(k)].trimmed());
    if (ops_used) {
      int at = op_lines[0];
      for (std::size_t i = 0; i < ops.size(); ++i) {
        mat3i r;
        vec3f t;
        read_xsym(ops[i], 1, r, t);
        const bool read = !symm_error;
        init_err_symm();
        if (read && io_formats_detail::rotation_off_metric(r, cell)) {
          at = op_lines[i];
          op = ops[i];
          break;
        }
      }
      set_error(err_form, err_form_mess, " The cell does not fit the Symm operators (line ", at, "): the operator ", op,
                " changes its metric");
    } else {
      set_error(err_form, err_form_mess, " The cell does not fit the space group ", used_symbol, " (line ", spgr_line(),
                "): the operator ", op, " changes its metric");
    }
    deallocate_atom_list(atoms);
    return;
  }
  if (n_atom_lines == 0) return;
  read_file_atomlist(lines.first(static_cast<std::size_t>(n)), n_ini, n_end, atoms);
  if (err_form) return;
  // The atom lines in the order the list took them, for the precision of
  // their coordinates.
  int atom_line = std::max(n_ini, 1) - 1;
  const int last_line = std::min({n_end, n, static_cast<int>(lines.size())});
  for (int i = 1; i <= atoms.natoms; ++i) {
    atom_type& a = atoms(i);
    while (atom_line < last_line && (!is_atom_line(lines[static_cast<std::size_t>(atom_line)].view()) ||
                                     !no_atom_of_line(lines[static_cast<std::size_t>(atom_line)].view()).empty()))
      ++atom_line;
    const vec3f written = atom_line < last_line ? written_coordinates(lines[static_cast<std::size_t>(atom_line++)].view())
                                                : vec3f{};
    // The rule of the CIF and SHELX readers: images within site_distance
    // are one site, and so are those within the precision the coordinates
    // are written to.
    a.mult = io_formats_detail::site_multiplicity(a.x, spg, cell, io_formats_detail::site_distance, 0.0f, written);
    if (a.th_type == "aniso") {
      // Deviations go through the same factors as their values, so both are
      // betas afterwards.
      if (a.u_type == "u_ij") {
        a.u = convert_u_betas(a.u, cell);
        a.u_sigma = convert_u_betas(a.u_sigma, cell);
      } else if (a.u_type == "b_ij") {
        a.u = convert_b_betas(a.u, cell);
        a.u_sigma = convert_b_betas(a.u_sigma, cell);
      }
      a.u_type = "beta";
    }
  }
}

// ==== MOLECULES ====

namespace {

// A molecule header: the line, left-adjusted and upper-cased, begins with MOLE
// (MOLE, MOLEX), as the block reader wants it.
bool is_molecule_header(std::string_view line) { return head_upper(left_adjusted(line), 4) == "MOLE"; }

}  // namespace

void readn_set_xtal_zkf_molec(std::span<const file_line> lines, int n, molecular_crystal& crystal) {
  n = std::clamp(n, 0, static_cast<int>(lines.size()));
  int count = 0;
  for (int i = 1; i <= n; ++i)
    if (is_molecule_header(lines[static_cast<std::size_t>(i - 1)].view())) ++count;
  if (count == 0) return;
  crystal.Mol.clear();
  crystal.mol_count = 0;
  crystal.Mol.resize(static_cast<std::size_t>(count));
  std::vector<std::string> text_lines;
  text_lines.reserve(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) text_lines.emplace_back(lines[static_cast<std::size_t>(i - 1)].view());
  int s = 1, read = 0;
  for (int k = 1; k <= count; ++k) {
    while (s <= n && !is_molecule_header(text_lines[static_cast<std::size_t>(s - 1)])) ++s;
    if (s > n) break;
    molecule& m = crystal.Mol[static_cast<std::size_t>(k - 1)];
    read_molecule_in_var(text_lines, s, n, m);
    err_form = molec_error;
    err_form_mess = molec_error ? molec_error_text.view().substr(0, 150) : std::string_view();
    if (err_form) break;
    read = k;
    // The first frame line after the block, before the next header, places it.
    while (s <= n) {
      const std::string_view l = left_adjusted(text_lines[static_cast<std::size_t>(s - 1)]);
      if (head_upper(l, 9) == "XYZ_FRAME") {
        std::array<float, 9> f{};
        if (read_list_reals(l.substr(std::min<std::size_t>(9, l.size())), std::span<float>(f)) ==
            list_status::ok) {
          const vec3f x1{{f[0], f[1], f[2]}}, x3{{f[3], f[4], f[5]}}, xo{{f[6], f[7], f[8]}};
          float phi = 0, theta = 0, chi = 0;
          mat3f frame{};
          init_err_geom();
          get_euler_from_fract(x1, x3, xo, crystal.cell.Cr_Orth_cel, phi, theta, chi, &frame, 'D');
          if (!err_geom) {
            m.Orient = vec3f{{phi, theta, chi}};
            m.Centre = xo;
            set_euler_matrix(m.Angles_Type, phi, theta, chi, m.Euler_Mat);
            m.Euler_Set = true;
          }
        }
        ++s;
        break;
      }
      if (head_upper(l, 4) == "MOLE") break;
      ++s;
    }
  }
  // Only the molecules read count; a header that did not read ends the list.
  crystal.Mol.resize(static_cast<std::size_t>(read));
  crystal.mol_count = read;
}

// ==== FUZZ ENTRY POINT ====

void fuzz_read_zkf(const std::uint8_t* data, std::size_t size) {
  std::vector<file_line> lines;
  std::string cur;
  for (std::size_t i = 0; i < size; ++i) {
    const char c = static_cast<char>(data[i]);
    if (c == '\n') {
      lines.emplace_back(cur);
      cur.clear();
    } else if (c != '\r') {
      cur.push_back(c);
    }
  }
  if (!cur.empty()) lines.emplace_back(cur);
  const int n = static_cast<int>(lines.size());
  for (int phase = 0; phase <= 3; ++phase) {
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    job_info job;
    init_err_form();
    readn_set_xtal_zkf(lines, n, cell, spg, atoms, phase, &job);
  }
  molecular_crystal mc;
  atom_list atoms;
  init_err_form();
  readn_set_xtal_zkf(lines, n, mc.cell, mc.spg, atoms, 1);
  if (!err_form) readn_set_xtal_zkf_molec(lines, n, mc);
}
