// io_formats: the SHELX instruction readers (.ins, .res) and the assembly of
// a SHELX file into a cell, a space group and atoms.
#include <algorithm>
#include <cctype>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>

#include "base/fortran_format.h"  // ffmt
#include "base/paths.h"  // split_lines
#include "structure_files/io_formats.h"
#include "structure_files/io_formats_detail.h"
#include "text/string_utilities.h"  // getnum, split_words, u_case

namespace {

constexpr float eight_pi2 = 78.95683f;
constexpr std::size_t shx_line_length = 80;

// The instructions every SHELX program knows (their first four letters): a
// line beginning with one of them is never an atom.
constexpr std::string_view shx_instructions[] = {
    "TITL", "CELL", "ZERR", "LATT", "SYMM", "SFAC", "DISP", "UNIT", "LAUE", "REM",  "MORE", "TIME",
    "END",  "HKLF", "OMIT", "SHEL", "BASF", "TWIN", "EXTI", "SWAT", "HOPE", "MERG", "SPEC", "RESI",
    "MOVE", "ANIS", "AFIX", "HFIX", "FRAG", "FEND", "EXYZ", "EADP", "EQIV", "CONN", "PART", "BIND",
    "FREE", "DFIX", "DANG", "BUMP", "SAME", "SADI", "CHIV", "FLAT", "DELU", "SIMU", "DEFS", "ISOR",
    "NCSY", "SUMP", "L.S.", "CGLS", "BLOC", "DAMP", "STIR", "WGHT", "FVAR", "BOND", "CONF", "MPLA",
    "RTAB", "HTAB", "LIST", "ACTA", "SIZE", "TEMP", "WPDB", "FMAP", "GRID", "PLAN", "MOLE", "ABIN",
    "ANSC", "ANSR", "NEUT", "TWST", "WIGL", "XNPD", "RIGU", "BEDE", "LONE", "REST", "PRIG", "TREF",
    "PATT", "ESEL", "EGEN", "INIT", "PSEE", "SPIN", "DSUL", "SUMF", "PHAN", "PATS", "FIND", "MIND",
    "NTRY", "SEED", "TEST", "SKIP", "PLOP", "WEED", "FRES", "TEXP", "PSMF", "VECT", "DIRE", "ZSCO"};

bool is_instruction(std::string_view key) {
  return std::find(std::begin(shx_instructions), std::end(shx_instructions), key) != std::end(shx_instructions);
}

// One instruction of the file: the line it starts on, its keyword (the first
// four letters of its first word, upper case), its text after that word with
// the "=" continuation lines joined, and its words.
struct shx_instruction {
  int line = 0;
  std::string key;
  std::string rest;
  std::vector<std::string> words;  // every word, the first included
};

// A physical line as the readers see it: 80 characters, without a "!"
// comment and without trailing blanks.
std::string shx_line(const file_line& l) {
  std::string s(l.view().substr(0, std::min(shx_line_length, l.view().size())));
  const std::size_t bang = s.find('!');
  if (bang != std::string::npos) s.resize(bang);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

std::string key_of(const std::string& word) { return u_case(word.substr(0, std::min<std::size_t>(4, word.size()))); }

void line_error(int line, std::string_view what) {
  set_error(err_form, err_form_mess, " Line ", line, " of the ", io_formats_detail::file_of_kind("SHELX"), ": ", what);
}

// The instructions of lines first..last (REM lines and blank lines passed
// over); an instruction whose line ends with "=" takes in the next line. A
// last line that ends with "=" continues into nothing: the module error names
// it.
std::vector<shx_instruction> instructions(std::span<const file_line> lines, int first, int last) {
  std::vector<shx_instruction> out;
  last = std::min(last, static_cast<int>(lines.size()));
  for (int i = std::max(first, 1); i <= last; ++i) {
    std::string s = shx_line(lines[static_cast<std::size_t>(i - 1)]);
    std::vector<std::string> w = split_words(s);
    if (w.empty()) continue;
    shx_instruction ins;
    ins.line = i;
    ins.key = key_of(w[0]);
    if (ins.key == "REM") continue;
    // SHELX reads 80 characters of a line: data beyond them (before a "!"
    // comment) would be lost without a word.
    if (ins.key != "TITL" && !err_form) {
      const std::string_view raw = trim_right(lines[static_cast<std::size_t>(i - 1)].view());
      std::string_view data = raw.substr(0, std::min(raw.size(), raw.find('!')));
      while (!data.empty() && (data.back() == ' ' || data.back() == '\t' || data.back() == '\r')) data.remove_suffix(1);
      if (data.size() > shx_line_length)
        line_error(i, "the line is longer than 80 characters, the most a SHELX line holds");
    }
    const bool is_title = ins.key == "TITL";
    while (!is_title && !s.empty() && s.back() == '=' && i < last) {
      s.pop_back();
      s += ' ';
      s += shx_line(lines[static_cast<std::size_t>(i)]);
      ++i;
    }
    if (!is_title && !s.empty() && s.back() == '=') {
      if (!err_form) line_error(i, "the line ends with \"=\" but no line follows it");
      s.pop_back();
    }
    ins.words = split_words(s);
    if (ins.words.empty()) continue;  // "=" alone, joined to a blank line
    const std::size_t at = s.find(ins.words[0]) + ins.words[0].size();
    ins.rest = s.substr(at);
    const bool end = ins.key == "END";
    out.push_back(std::move(ins));
    if (end) break;  // SHELX reads nothing past END
  }
  return out;
}

// The first instruction with the key at or after line from, or nullptr.
const shx_instruction* find(const std::vector<shx_instruction>& list, std::string_view key, int from) {
  for (const shx_instruction& s : list)
    if (s.line >= from && s.key == key) return &s;
  return nullptr;
}

// One word as one number (also in double precision, so that a code such as
// 10.15587 gives back its p to the last decimal).
bool number(std::string_view w, float& v, double* wide = nullptr) {
  std::array<float, 2> r{};
  std::array<int, 2> k{};
  int n = 0;
  getnum(w, r, k, n);
  const bool ok = !string_error && n == 1 && std::isfinite(r[0]);
  init_err_string();
  v = ok ? r[0] : 0.0f;
  if (wide) {
    *wide = v;
    if (ok) {
      const std::string t(w);
      char* end = nullptr;
      const double d = std::strtod(t.c_str(), &end);
      if (end && *end == '\0' && std::isfinite(d)) *wide = d;
    }
  }
  return ok;
}

// The numbers after the keyword; false when a word is not a number.
bool numbers(const shx_instruction& s, std::vector<float>& v) {
  v.clear();
  for (std::size_t k = 1; k < s.words.size(); ++k) {
    float x = 0;
    if (!number(s.words[k], x)) return false;
    v.push_back(x);
  }
  return true;
}

// A value written with a free-variable code: 10m + p, |p| < 5. m = 1 fixes
// p; m >= 2 gives p fv(m) for a positive code, p (1 - fv(m)) for a negative
// one. False when free variable m is not defined.
bool decode(double code, int n_fvar, std::span<const float> fvar, float& value) {
  const double a = std::fabs(code);
  if (a < 5.0) {
    value = static_cast<float>(code);
    return true;
  }
  if (!(a < 1.0e6)) return false;
  const int m = static_cast<int>(std::floor((a + 5.0) / 10.0));
  const double p = a - 10.0 * m;
  if (m == 1) {
    value = static_cast<float>(code < 0 ? -p : p);
    return true;
  }
  if (m > n_fvar || m > static_cast<int>(fvar.size())) return false;
  const double fv = fvar[static_cast<std::size_t>(m - 1)];
  value = static_cast<float>(code > 0 ? p * fv : p * (1.0 - fv));
  return true;
}

std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(" \t");
  if (a == std::string_view::npos) return {};
  const std::size_t b = s.find_last_not_of(" \t");
  return std::string(s.substr(a, b - a + 1));
}

// The centring translations that LATT n (1 to 7, its sign aside) adds to
// the operators: P, I, R (obverse), F, A, B, C.
std::vector<sym_oper> latt_centrings(int n) {
  std::vector<vec3f> t;
  const float h = 0.5f, a = 1.0f / 3.0f, b = 2.0f / 3.0f;
  switch (n) {
    case 2: t = {{{h, h, h}}}; break;
    case 3: t = {{{b, a, a}}, {{a, b, b}}}; break;
    case 4: t = {{{0, h, h}}, {{h, 0, h}}, {{h, h, 0}}}; break;
    case 5: t = {{{0, h, h}}}; break;
    case 6: t = {{{h, 0, h}}}; break;
    case 7: t = {{{h, h, 0}}}; break;
    default: break;
  }
  std::vector<sym_oper> out;
  for (const vec3f& v : t) {
    sym_oper op;
    op.rotation = mat3i::identity();
    op.translation = v;
    out.push_back(op);
  }
  return out;
}

std::string species_symbol(std::string_view s) {
  std::string t(s.substr(0, std::min<std::size_t>(2, s.size())));
  if (!t.empty()) t[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[0])));
  if (t.size() > 1) t[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(t[1])));
  return t;
}

}  // namespace

// ==== SHELX ITEM READERS ====

void read_shx_titl(std::span<const file_line> lines, int& n_ini, int n_end, std::string& title) {
  title.clear();
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  const shx_instruction* s = find(list, "TITL", n_ini);
  if (!s) return;
  n_ini = s->line;
  title = trim(s->rest);
}

void read_shx_cell(std::span<const file_line> lines, int& n_ini, int n_end, std::array<float, 6>& cell,
                   std::array<float, 6>* sigma, float* lambda, int* z) {
  cell.fill(0.0f);
  if (sigma) sigma->fill(0.0f);
  if (lambda) *lambda = 0.0f;
  if (z) *z = 0;
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  std::vector<float> v;
  int from = n_ini;
  if (const shx_instruction* s = find(list, "CELL", n_ini)) {
    from = s->line;
    if (numbers(*s, v) && v.size() == 7) {
      if (lambda) *lambda = v[0];
      std::copy(v.begin() + 1, v.end(), cell.begin());
    }
    n_ini = s->line;
  }
  if (const shx_instruction* s = find(list, "ZERR", from)) {
    if (numbers(*s, v) && v.size() == 7) {
      if (!(std::fabs(v[0]) < 1.0e6f)) {
        line_error(s->line, "ZERR's first value, Z, is no count of formula units");
        return;
      }
      if (z) *z = static_cast<int>(v[0]);
      if (sigma) std::copy(v.begin() + 1, v.end(), sigma->begin());
    }
    n_ini = s->line;
  }
}

void read_shx_latt(std::span<const file_line> lines, int& n_ini, int n_end, int& latt) {
  latt = 1;
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  const shx_instruction* s = find(list, "LATT", n_ini);
  if (!s) return;
  n_ini = s->line;
  std::vector<float> v;
  if (numbers(*s, v) && v.size() == 1 && v[0] == std::trunc(v[0]) && std::fabs(v[0]) < 100.0f) {
    latt = static_cast<int>(v[0]);
  } else {
    line_error(s->line, "LATT takes one whole number");
  }
}

void read_shx_symm(std::span<const file_line> lines, int& n_ini, int n_end, int& n_oper,
                   std::vector<std::string>& oper) {
  n_oper = 0;
  oper.clear();
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  const int from = n_ini;
  for (const shx_instruction& s : list) {
    if (s.line < from || s.key != "SYMM") continue;
    const std::string t = trim(s.rest);
    if (t.empty()) break;
    oper.push_back(t);
    ++n_oper;
    n_ini = s.line + 1;
  }
}

void read_shx_cont(std::span<const file_line> lines, int& n_ini, int n_end, int& n_elem,
                   std::vector<std::string>& elem, std::vector<float>* counts) {
  n_elem = 0;
  elem.clear();
  if (counts) counts->clear();
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  const int from = n_ini;
  int last = 0;
  for (const shx_instruction& s : list) {
    if (s.line < from || s.key != "SFAC") continue;
    if (s.words.size() < 2) continue;
    // The long form: one species and its coefficients.
    float x = 0;
    if (s.words.size() > 2 && number(s.words[2], x)) {
      elem.push_back(s.words[1]);
    } else {
      for (std::size_t k = 1; k < s.words.size(); ++k) elem.push_back(s.words[k]);
    }
    last = s.line;
  }
  n_elem = static_cast<int>(elem.size());
  if (last > 0) n_ini = last;
  if (!counts) return;
  const shx_instruction* u = find(list, "UNIT", last > 0 ? last : from);
  if (!u) return;
  n_ini = u->line;
  if (!numbers(*u, *counts)) {
    counts->clear();
    line_error(u->line, "UNIT takes numbers only");
  }
}

void read_shx_fvar(std::span<const file_line> lines, int& n_ini, int n_end, int& n_fvar, std::vector<float>& fvar) {
  n_fvar = 1;
  fvar.assign(1, 1.0f);
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  const int from = n_ini;
  std::vector<float> all, v;
  for (const shx_instruction& s : list) {
    if (s.line < from) continue;
    if (s.key == "HKLF" || s.key == "END") break;
    if (s.key != "FVAR") continue;
    if (!numbers(s, v)) {
      line_error(s.line, "FVAR takes numbers only");
      return;
    }
    all.insert(all.end(), v.begin(), v.end());
    n_ini = s.line;
  }
  if (!all.empty()) {
    fvar = all;
    n_fvar = static_cast<int>(all.size());
  }
}

namespace {

// The atoms of lines n_ini..n_end; own_images (when given) gets, per atom,
// whether it stands under a negative PART (its images are atoms of their own),
// and written the precision its coordinates are written to (0 for one given
// by a free variable).
void read_shx_atoms(std::span<const file_line> lines, int& n_ini, int n_end, int n_fvar, std::span<const float> fvar,
                    std::span<const std::string> elem, const crystal_cell& cell, atom_list& atoms,
                    std::vector<char>* own_images, std::vector<vec3f>* written = nullptr) {
  deallocate_atom_list(atoms);
  if (own_images) own_images->clear();
  if (written) written->clear();
  const std::vector<shx_instruction> list = instructions(lines, n_ini, n_end);
  std::vector<atom_type> found;
  int q_peaks = 0, first_q = 0;
  // PART n sof: the part of the atoms that follow, and the sof code of those
  // that give none of their own (11, fixed 1, without one).
  int part = 0;
  double part_sof = 11.0;
  for (const shx_instruction& s : list) {
    if (s.key == "HKLF" || s.key == "END") break;
    if (s.key == "PART") {
      std::vector<double> v(s.words.size() > 1 ? s.words.size() - 1 : 0);
      bool ok = !v.empty() && v.size() <= 2;
      for (std::size_t k = 0; ok && k < v.size(); ++k) {
        float f = 0;
        ok = number(s.words[k + 1], f, &v[k]);
      }
      // A PART that does not read: the atoms after it are in no part.
      if (!ok || v[0] != std::trunc(v[0]) || std::fabs(v[0]) > 1.0e6) {
        io_formats_warnings.push_back("Line " + std::to_string(s.line) +
                                      ": PART takes a whole part number and a sof; the atoms after it are read "
                                      "as in no part");
        part = 0;
        part_sof = 11.0;
        continue;
      }
      part = static_cast<int>(v[0]);
      part_sof = v.size() == 2 && part != 0 ? v[1] : 11.0;
      continue;
    }
    if (is_instruction(s.key)) continue;
    float sp = 0;
    // Not an instruction this library knows, and no species number: passed over.
    if (s.words.size() < 2 || !number(s.words[1], sp)) continue;
    // Q1, Q2 ...: peaks of the difference density, not atoms.
    if (s.words[0].size() > 1 && (s.words[0][0] == 'Q' || s.words[0][0] == 'q') &&
        std::isdigit(static_cast<unsigned char>(s.words[0][1]))) {
      if (q_peaks++ == 0) first_q = s.line;
      continue;
    }
    const std::size_t nw = s.words.size();
    if (nw < 5) {
      line_error(s.line, "an atom needs a label, a species number and x, y, z");
      return;
    }
    if (nw > 12 || (nw > 8 && nw < 12)) {
      line_error(s.line, "an atom takes a sof and one U or six U values after x, y, z");
      return;
    }
    std::vector<double> v(nw - 1);
    for (std::size_t k = 1; k < nw; ++k)
      if (float f = 0; !number(s.words[k], f, &v[k - 1])) {
        line_error(s.line, "the atom's values are not all numbers");
        return;
      }
    const int isp = std::fabs(sp) < 1.0e6f ? static_cast<int>(sp) : -1;
    if (sp != static_cast<float>(isp) || isp < 0 || isp > static_cast<int>(elem.size())) {
      line_error(s.line, "the species number is not 0 or one of the SFAC species");
      return;
    }
    atom_type a;
    init_atom_type(a);
    a.label = io_formats_detail::cut_label(s.words[0], 4);
    if (isp > 0) {
      a.chem_symbol = species_symbol(elem[static_cast<std::size_t>(isp - 1)]);
      a.scatt_symbol = a.chem_symbol;
    }
    bool ok = true;
    for (int k = 0; k < 3; ++k) ok = ok && decode(v[static_cast<std::size_t>(k + 1)], n_fvar, fvar, a.x[k]);
    vec3f precision{};
    for (std::size_t k = 0; k < 3; ++k)
      if (std::fabs(v[k + 1]) < 15.0) precision[k] = io_formats_detail::written_precision(s.words[k + 2]);
    a.occ = 1.0f;
    a.u_eq = 0.05f;
    if (nw >= 6)
      ok = ok && decode(v[4], n_fvar, fvar, a.occ);
    else
      ok = ok && decode(part_sof, n_fvar, fvar, a.occ);
    a.u_type = "u_ij";
    if (nw == 7 || nw == 8) {
      a.th_type = "isotr";
      const double u = v[5];
      if (u < -0.5f && u >= -5.0f) {
        a.u_eq = static_cast<float>(u);  // riding: set below
      } else {
        ok = ok && decode(u, n_fvar, fvar, a.u_eq);
      }
    } else if (nw == 12) {
      std::array<float, 6> u{};
      for (int k = 0; k < 6; ++k) ok = ok && decode(v[static_cast<std::size_t>(k + 5)], n_fvar, fvar, u[k]);
      // SHELX order U11 U22 U33 U23 U13 U12; ours 11 22 33 12 13 23.
      a.u = {u[0], u[1], u[2], u[5], u[4], u[3]};
      a.th_type = "aniso";
    } else {
      a.th_type = "isotr";
    }
    if (!ok) {
      line_error(s.line, "a value refers to a free variable that FVAR does not define");
      return;
    }
    if (a.th_type == "aniso") {
      a.u_eq = u_equiv(cell, a.u);
      a.biso = eight_pi2 * a.u_eq;
    } else if (a.u_eq < 0.0f) {
      for (auto j = found.rbegin(); j != found.rend(); ++j) {
        const std::string c = u_case(j->chem_symbol.str());
        if (c != "H" && c != "D") {
          a.u_eq = -a.u_eq * j->u_eq;
          break;
        }
      }
      a.biso = eight_pi2 * a.u_eq;
    } else {
      a.biso = eight_pi2 * a.u_eq;
    }
    found.push_back(a);
    if (own_images) own_images->push_back(part < 0 ? 1 : 0);
    if (written) written->push_back(precision);
  }
  if (q_peaks > 0)
    io_formats_warnings.push_back("Line " + std::to_string(first_q) + ": " + std::to_string(q_peaks) +
                                  (q_peaks == 1 ? " Q peak (a difference-density peak, not an atom) is"
                                                : " Q peaks (difference-density peaks, not atoms) are") +
                                  " left out");
  allocate_atom_list(static_cast<int>(found.size()), atoms);
  for (std::size_t k = 0; k < found.size(); ++k) atoms.atom[k] = found[k];
  atoms.natoms = static_cast<int>(found.size());
}

}  // namespace

void read_shx_atom(std::span<const file_line> lines, int& n_ini, int n_end, int n_fvar, std::span<const float> fvar,
                   std::span<const std::string> elem, const crystal_cell& cell, atom_list& atoms) {
  read_shx_atoms(lines, n_ini, n_end, n_fvar, fvar, elem, cell, atoms, nullptr);
}

// ==== SHELX ASSEMBLY ====

void readn_set_xtal_shx(std::span<const file_line> lines, int n, crystal_cell& cell, space_group& spg,
                        atom_list& atoms) {
  deallocate_atom_list(atoms);
  io_formats_warnings.clear();
  n = std::clamp(n, 0, static_cast<int>(lines.size()));
  // A file cut short must not read as a shorter one: every SHELX file ends
  // with END (after HKLF in an instruction file).
  const std::vector<shx_instruction> all = instructions(lines, 1, n);
  if (err_form) return;
  if (!find(all, "END", 1) && !find(all, "HKLF", 1)) {
    set_error(err_form, err_form_mess, " The ", io_formats_detail::file_of_kind("SHELX"),
              " has no END instruction: it is cut short");
    return;
  }
  int start = 1;
  std::array<float, 6> c{}, s{};
  read_shx_cell(lines, start, n, c, &s);
  if (err_form) return;
  if (!(c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f)) {
    // A CELL line that is there but does not read is named by its line.
    if (const shx_instruction* cell_ins = find(all, "CELL", 1)) {
      line_error(cell_ins->line, "CELL needs a wavelength and six cell values, all numbers");
      return;
    }
    set_error(err_form, err_form_mess, " The ", io_formats_detail::file_of_kind("SHELX"),
              " has no CELL instruction with a wavelength and six cell values");
    return;
  }
  if (!io_formats_detail::cell_spans_volume(c)) {
    const shx_instruction* cell_ins = find(all, "CELL", 1);
    line_error(cell_ins ? cell_ins->line : 0,
               "the cell " + io_formats_detail::cell_values_text(c) + " " + std::string(io_formats_detail::no_volume_text));
    return;
  }
  const vec3f len{{c[0], c[1], c[2]}}, ang{{c[3], c[4], c[5]}}, slen{{s[0], s[1], s[2]}}, sang{{s[3], s[4], s[5]}};
  set_crystal_cell(len, ang, cell, 'A', &slen, &sang);
  int latt = 1;
  read_shx_latt(lines, start, n, latt);
  if (err_form) return;
  const shx_instruction* latt_ins = find(all, "LATT", 1);
  const int latt_line = latt_ins ? latt_ins->line : 0;
  if (latt == 0 || std::abs(latt) > 7) {
    set_error(err_form, err_form_mess, " Line ", latt_line, " of the ", io_formats_detail::file_of_kind("SHELX"), ": LATT ",
              latt, " is not a SHELX lattice code (1 to 7, with its sign)");
    return;
  }
  int n_oper = 0;
  std::vector<std::string> ops;
  const int symm_from = start;
  read_shx_symm(lines, start, n, n_oper, ops);
  // The line of each operator, for the message of one that builds no group.
  std::vector<int> op_lines(1, 0);
  for (const shx_instruction& ins : all) {
    if (ins.line < symm_from || ins.key != "SYMM") continue;
    if (trim(ins.rest).empty()) break;
    op_lines.push_back(ins.line);
  }
  ops.insert(ops.begin(), "X,Y,Z");
  if (latt > 0) ops.emplace_back("-X,-Y,-Z");
  for (const sym_oper& c : latt_centrings(std::abs(latt))) ops.push_back(get_symsymbi(c.rotation, c.translation));
  const std::string where = (op_lines.size() > 1 ? " (SYMM from line " + std::to_string(op_lines[1]) : std::string(" (no SYMM")) +
                            (latt_line > 0 ? ", LATT at line " + std::to_string(latt_line) + ")" : ")");
  if (int bad = -1; !io_formats_detail::group_from_operators(ops, spg, op_lines, &bad)) {
    // An operator of a SYMM line is named by its own line.
    const bool symm = bad >= 1 && static_cast<std::size_t>(bad) < op_lines.size();
    set_error(err_form, err_form_mess, " The SYMM and LATT instructions",
              symm ? " (SYMM at line " + std::to_string(op_lines[static_cast<std::size_t>(bad)]) + ")" : where,
              " cannot build a group: ", symm_error_message);
    return;
  }
  // Operators written for another cell or setting give a wrong structure.
  if (const int k = io_formats_detail::operator_off_metric(spg, cell); k >= 0) {
    set_error(err_form, err_form_mess, " The CELL does not fit the SYMM and LATT instructions", where, ": the operator ",
              spg.op_texts[static_cast<std::size_t>(k)].trimmed(), " changes its metric");
    return;
  }
  int n_elem = 0, n_fvar = 0;
  std::vector<std::string> elem;
  std::vector<float> fvar;
  read_shx_cont(lines, start, n, n_elem, elem);
  read_shx_fvar(lines, start, n, n_fvar, fvar);
  if (err_form) return;
  std::vector<char> own_images;
  std::vector<vec3f> written;
  read_shx_atoms(lines, start, n, n_fvar, fvar, elem, cell, atoms, &own_images, &written);
  if (err_form) return;
  init_err_symm();
  for (int i = 1; i <= atoms.natoms; ++i) {
    atom_type& a = atoms(i);
    // The sof already carries the site's multiplicity (so it says nothing of
    // images); an atom under a negative PART has its images as atoms.
    a.mult = io_formats_detail::atom_site_multiplicity(a.x, spg, cell, -1.0f,
                                                       own_images[static_cast<std::size_t>(i - 1)] != 0,
                                                       written[static_cast<std::size_t>(i - 1)]);
    if (a.th_type == "isotr") {
      a.biso = eight_pi2 * a.u_eq;
    } else if (a.th_type == "aniso") {
      a.u_eq = u_equiv(cell, a.u);
      a.biso = eight_pi2 * a.u_eq;
      a.u = convert_u_betas(a.u, cell);
      a.u_sigma = convert_u_betas(a.u_sigma, cell);
      a.u_type = "beta";
    }
  }
}

// ==== FUZZ ENTRY POINT ====

void fuzz_read_shx(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> raw = split_lines(std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<file_line> lines;
  lines.reserve(raw.size());
  for (const std::string& l : raw) lines.emplace_back(l);
  const int n = static_cast<int>(lines.size());
  {
    crystal_cell cell;
    space_group spg;
    atom_list atoms;
    init_err_form();
    readn_set_xtal_shx(lines, n, cell, spg, atoms);
  }
  init_err_form();
  int start = 1;
  std::string title;
  read_shx_titl(lines, start, n, title);
  std::array<float, 6> c{}, s{};
  float lambda = 0;
  int z = 0;
  read_shx_cell(lines, start, n, c, &s, &lambda, &z);
  int latt = 0, count = 0;
  read_shx_latt(lines, start, n, latt);
  std::vector<std::string> ops, elem;
  read_shx_symm(lines, start, n, count, ops);
  std::vector<float> counts, fvar;
  read_shx_cont(lines, start, n, count, elem, &counts);
  int n_fvar = 0;
  read_shx_fvar(lines, start, n, n_fvar, fvar);
  crystal_cell cell;
  set_crystal_cell(vec3f{{10.0f, 11.0f, 12.0f}}, vec3f{{90.0f, 100.0f, 90.0f}}, cell);
  atom_list atoms;
  init_err_form();
  read_shx_atom(lines, start, n, n_fvar, fvar, elem, cell, atoms);
}

// ==== SHELX TEMPLATE ====

namespace {

// Writes the lines to a temporary beside the file, then renames it over the
// file; false when either step fails.
bool save_lines(const std::string& name, const std::vector<std::string>& out) {
  const std::string tmp = name + ".tmp~";
  {
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    bool ok = true;
    for (const std::string& l : out) ok = ok && std::fputs(l.c_str(), f) >= 0 && std::fputc('\n', f) != EOF;
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
      std::remove(tmp.c_str());
      return false;
    }
  }
  if (std::rename(tmp.c_str(), name.c_str()) != 0) {
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

// True when the group's centring translations are those that LATT n adds.
bool centring_of_latt(int n, const space_group& g) {
  std::vector<vec3f> want(1, vec3f{});
  for (const sym_oper& op : latt_centrings(n)) want.push_back(op.translation);
  if (static_cast<int>(want.size()) != g.num_lattice) return false;
  auto same = [](const vec3f& a, const vec3f& b) {
    for (int k = 0; k < 3; ++k) {
      const float d = a[k] - b[k];
      if (std::fabs(d - std::round(d)) > 1.0e-4f) return false;
    }
    return true;
  };
  for (int i = 0; i < g.num_lattice; ++i)
    if (std::none_of(want.begin(), want.end(),
                     [&](const vec3f& w) { return same(w, g.lattice_vectors[static_cast<std::size_t>(i)]); }))
      return false;
  return true;
}

}  // namespace

void write_shx_template(std::string_view filename, int kind, std::string_view title, float lambda, int z,
                        const crystal_cell& cell, const space_group& spg, const atom_list& atoms) {
  init_err_form();
  const std::string name(trim_right(filename));
  std::vector<std::string> out;
  out.push_back("TITL " + std::string(trim_right(title)));
  // A value that fills its field (an angle of 100 degrees or more in f7.3)
  // gets a blank before it, so that no two numbers run together.
  const auto line = [](std::string t) {
    while (!t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back();
    return t;
  };
  const auto field = [&](std::string_view layout, float v) {
    std::string t = line(ffmt(layout, v));
    return t.empty() || t[0] == ' ' ? t : " " + t;
  };
  const auto six = [&](const vec3f& l, const vec3f& a) {
    std::string t;
    for (int k = 0; k < 3; ++k) t += field("(f8.4)", l[k]);
    for (int k = 0; k < 3; ++k) t += field("(f7.3)", a[k]);
    return t;
  };
  out.push_back("CELL " + field("(f8.5)", lambda) + six(cell.cell_lengths, cell.cell_angles));
  out.push_back(line(ffmt("(a,i3)", "ZERR ", z)) + "     " + six(cell.sigma_lengths, cell.sigma_angles));
  // A centre off the origin cannot be a LATT sign: the group is written
  // without it (LATT -n) and with every operator, the centre's included.
  const bool centre_at_origin = spg.centric_code == 2;
  int latt = centre_at_origin ? 1 : -1;
  const std::string letter = u_case(spg.lattice_letter.str());
  static constexpr std::string_view letters = "PIRFABC";
  const std::size_t at = letter.empty() ? std::string_view::npos : letters.find(letter[0]);
  latt *= at == std::string_view::npos ? 1 : static_cast<int>(at) + 1;
  // A centring that no LATT code names (R on reverse axes, a (0,0,1/2)
  // centring): LATT -1, and every operator of the group, its centred ones
  // included, as a SYMM line.
  const bool named = centring_of_latt(std::abs(latt), spg);
  if (!named) latt = -1;
  out.push_back(line(ffmt("(a,i2)", "LATT ", latt)));
  const int nsym = !named                ? spg.multiplicity
                   : spg.centric_code == 0 ? std::min(2 * spg.num_ops, max_sym_ops)
                                           : spg.num_ops;
  for (int k = 1; k < nsym; ++k)
    out.push_back("SYMM " + u_case(spg.op_texts[static_cast<std::size_t>(k)].str()));
  out.emplace_back("SFAC ");
  out.emplace_back("UNIT ");
  if (kind == 0) {
    out.emplace_back("PATT ");
  } else if (kind == 1) {
    out.emplace_back("TREF ");
  } else if (kind == 2) {
    out.emplace_back("L.S. 10");
    out.emplace_back("FVAR 1.0");
    out.emplace_back("WGHT 0.2");
    out.emplace_back("FMAP 2");
    for (int i = 1; i <= atoms.natoms; ++i) {
      const atom_type& a = atoms(i);
      const std::string lab = io_formats_detail::cut_label(a.label.str(), 4);
      std::string l4 = lab;
      l4.resize(4, ' ');
      out.push_back(l4 + line(ffmt("(i3,4f11.5)", 0, a.x[0], a.x[1], a.x[2], 10.0f + a.occ)));
    }
  }
  out.emplace_back("HKLF 4");
  out.emplace_back("END ");
  if (!save_lines(name, out))
    set_error(err_form, err_form_mess, " The file ", name.substr(0, std::min<std::size_t>(name.size(), 120)),
              " cannot be written");
}
