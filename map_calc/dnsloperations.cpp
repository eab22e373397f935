// dnsloperations: command line, control file, data files and the run.
#include "map_calc/dnsloperations.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <span>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "base/paths.h"
#include "base/units.h"
#include "chemistry/scattering_chemical_tables.h"
#include "map_calc/dnslfft.h"
#include "map_calc/dnslinfo.h"
#include "map_calc/dnslparametros.h"
#include "map_calc/dnslpeaks.h"
#include "reflections/reflections_utilities.h"
#include "text/command_line.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dnsloperations {

using namespace dnslparametros;

namespace {

// The leading run of numbers of a line.
struct numbers {
  std::array<float, 64> r{};
  std::array<int, 64> i{};
  int n = 0;
  bool not_finite = false;  // the run ended at a NaN or an infinity
  bool stopped = false;     // a word that does not read ended the values
};

// A value that is NaN or infinite ends the run: no directive or data line
// takes it as a number.
// True for a word meant as a number the reader cannot take: NaN or infinity
// ("nan", "-Inf") or a number beyond single precision ("1e39"); a word of
// letters is no number and only ends the values.
bool not_finite_word(std::string_view w) {
  if (!w.empty() && (w[0] == '+' || w[0] == '-')) w.remove_prefix(1);
  if (!w.empty() && (std::isdigit(static_cast<unsigned char>(w[0])) ||
                     (w[0] == '.' && w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[1]))))) {
    // A number written out whole that single precision cannot hold; a letter
    // inside a number ("23.8x6") is a word that does not read, no value.
    const std::string word(w);
    char* end = nullptr;
    const double x = std::strtod(word.c_str(), &end);
    return end == word.c_str() + word.size() && !std::isfinite(static_cast<float>(x));
  }
  if (w.size() < 3) return false;
  std::string head(w.substr(0, 3));
  for (char& c : head) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return head == "nan" || head == "inf";
}

numbers read_numbers(std::string_view line) {
  numbers v;
  getnum(line, std::span<float>(v.r), std::span<int>(v.i), v.n);
  const bool stopped = string_error;
  v.stopped = stopped;
  init_err_string();
  for (int k = 0; k < v.n; ++k)
    if (!std::isfinite(v.r[static_cast<std::size_t>(k)])) {
      v.n = k;
      v.not_finite = true;
      break;
    }
  // The reader stops at the first word that is no number: NaN written out.
  if (stopped && !v.not_finite) {
    std::size_t at = 0;
    for (int k = 0; k <= v.n && at < line.size(); ++k) {
      at = line.find_first_not_of(" \t,", at);
      if (at == std::string_view::npos) break;
      const std::size_t end = std::min(line.find_first_of(" \t,", at), line.size());
      if (k == v.n) v.not_finite = not_finite_word(line.substr(at, end - at));
      at = end;
    }
  }
  return v;
}

// First blank-delimited word of a left-adjusted text, and the rest after it,
// left-adjusted.
std::string first_word(std::string_view s, std::string* rest = nullptr) {
  s = trim_both(s);
  std::size_t e = s.find(' ');
  std::string w(s.substr(0, e));
  if (rest) *rest = e == std::string_view::npos ? std::string() : std::string(trim_both(s.substr(e)));
  return w;
}

// The first four characters of a word, blank-padded.
std::string key4(std::string_view word) {
  std::string k(word.substr(0, std::min<std::size_t>(4, word.size())));
  k.resize(4, ' ');
  return k;
}

// The file and line being read ("rutile.inp, line 3"), empty between reads.
std::string reading_at;
int inp_line_no = 0;

// Reads the next line of the control file, counting it; a tab reads as a blank.
bool next_inp_line(std::string& line) {
  if (!unit_read_line(lun_inp, line)) return false;
  std::replace(line.begin(), line.end(), '\t', ' ');  // a tab is a blank between words
  reading_at = std::string(file_inp.trimmed()) + ", line " + std::to_string(++inp_line_no);
  return true;
}

// The error in the listing and on the console, so that a run that ends on
// its input says why where it was started; with the file and line being read.
void fail(std::string_view message) {
  const std::string m = reading_at.empty() ? std::string(message) : std::string(message) + " (" + reading_at + ")";
  if (unit_connected(lun_out)) error_message(m, lun_out);
  error_message(m);
  err_dnsl = true;
}

// Position of the file name in a path: after the last "/" (or "\").
std::size_t file_name_start(std::string_view path) {
  const std::size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}

bool has_dot_in_name(std::string_view path) {
  return path.find('.', file_name_start(path)) != std::string_view::npos;
}

bool is_number_word(std::string_view word) {
  if (word.empty()) return false;
  return read_numbers(word).n >= 1;
}

// A new atom from a label and the numbers after it; the occupancy is the
// fourth number when there are exactly four, 0 with three, else the initial.
atom_type new_atom(std::string_view label, const numbers& v) {
  atom_type at;
  init_atom_type(at);
  at.label = label;
  get_chemsymb(label, at.chem_symbol);
  at.x = vec3f{{v.r[0], v.r[1], v.r[2]}};
  at.active = true;
  if (v.n == 4) at.occ = v.r[3];
  else if (v.n == 3) at.occ = 0;
  return at;
}

bool add_atom(const atom_type& at, std::string_view full_message) {
  if (atoms.natoms >= max_atoms) {
    info_message(full_message, lun_out);
    return false;
  }
  if (static_cast<int>(atoms.atom.size()) <= atoms.natoms) atoms.atom.resize(atoms.natoms + 1);
  atoms.atom[atoms.natoms] = at;
  ++atoms.natoms;
  return true;
}

std::string cut80(std::string line) {
  if (line.size() > 80) line.resize(80);
  return line;
}

// Indices of a reflection stay below this in size (far above any measured
// index; 2 h k stays within an int).
constexpr int max_index = 1 << 15;

// ---- control-file directives ----

// Reads one row of the transformation matrix from the next line.
bool read_matrix_row(int row) {
  std::string line;
  if (!next_inp_line(line)) {
    fail("Reading the Matrix...");
    return false;
  }
  const numbers v = read_numbers(trim_both(cut80(line)));
  if (v.n != 3) {
    fail("Invalid format for transformation U matrix");
    return false;
  }
  for (int j = 0; j < 3; ++j) u_matrix[row][j] = v.r[j];
  return true;
}

void directive_file(const std::string& rest) {
  std::string args;
  const std::string sub = key4(first_word(rest, &args));
  const std::string name = first_word(args).substr(0, 150);
  if (sub == "bin ") {
    do_bin = 1;
    if (!name.empty()) file_bin = has_dot_in_name(name) ? name : name + ".bin";
  } else if (sub == "fou ") {
    if (!name.empty()) file_fou = name;
    const std::string path = std::string(file_fou.trimmed());
    if (path.empty() || !file_exists(path) ||
        !unit_open_file(lun_fou, normal_path(path), unit_status::old_file, unit_action::read)) {
      fail("Opening the HKL - F's Data File: " + (path.empty() ? std::string("no file named") : path));
      return;
    }
    files_code |= 1;
  } else if (sub == "atom") {
    if (got_atoms == 1) {
      fail("Atom directive incompatible with atoms file");
      return;
    }
    file_atm = name;
    if (name.empty() || !file_exists(name) ||
        !unit_open_file(lun_atm, normal_path(name), unit_status::old_file, unit_action::read)) {
      fail("Opening the ATM Data File: " + (name.empty() ? std::string("no file named") : name));
      return;
    }
    files_code |= 2;
  } else {
    fail("In File Directive...");
  }
}

// One directive line (left-adjusted, lower case). Returns false at "end" or
// after an error.
bool directive(const std::string& line) {
  const std::string dir = key4(line);
  std::string rest;
  first_word(line, &rest);
  if (dir == "titl") {
    title = rest.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : rest;
    got_title = 1;
  } else if (dir == "cell") {
    const numbers v = read_numbers(rest);
    if (v.n != 6) {
      fail("Cell Parameters in Input File");
      return false;
    }
    set_crystal_cell(vec3f{{v.r[0], v.r[1], v.r[2]}}, vec3f{{v.r[3], v.r[4], v.r[5]}}, cell);
    if (crys_error) {
      fail(trim_both(crys_error_message.view()));
      return false;
    }
    got_cell = 1;
  } else if (dir == "f000") {
    const numbers v = read_numbers(rest);
    if (v.n > 2) {
      fail("F000 Parameters in Input File");
      return false;
    }
    f000 = v.n >= 1 ? v.r[0] : 0.0f;
    if (v.n == 2) scale = v.r[1];
  } else if (dir == "spgr") {
    spg_symbol = u_case(std::string_view(rest).substr(0, std::min<std::size_t>(12, rest.size())));
    init_err_symm();
    set_spacegroup(spg_symbol.trimmed(), spg);
    if (symm_error) {
      fail(trim_both(symm_error_message.view()));
      return false;
    }
    got_spgr = 1;
  } else if (dir == "atom") {
    std::string args;
    const std::string label = first_word(rest, &args).substr(0, 4);
    if (label.empty() || is_number_word(label)) {
      fail("Name of the atom not found");
      return false;
    }
    const numbers v = read_numbers(args);
    if (v.n < 3 || v.not_finite) {
      fail("Coordinates of the atom are wrong");
      return false;
    }
    add_atom(new_atom(label, v), "You have exceeded the maximum number of atoms, skipping...");
    got_atoms = 1;
  } else if (dir == "four") {
    std::string args;
    const std::string sub = key4(first_word(rest, &args));
    if (sub == "fobs") fou_type = 1;
    else if (sub == "fcal") fou_type = 2;
    else if (sub == "diff") fou_type = 3;
    else if (sub == "aabb" || sub == "user") fou_type = 6;
    else if (sub == "patt") {
      const std::string kind = key4(first_word(args));
      if (kind == "fosq") fou_type = 4;
      else if (kind == "fcsq") fou_type = 5;
      else {
        fail("Patterson type wrong");
        return false;
      }
    } else {
      fail("Fourier Synthesis Type Wrong");
      return false;
    }
    got_four = 1;
  } else if (dir == "tran") {
    got_tran = 1;
    std::string args;
    const std::string sub = key4(first_word(rest, &args));
    if (sub == "matr") {
      const numbers v = read_numbers(args);
      if (v.n == 9) {
        for (int r = 0; r < 3; ++r)
          for (int c = 0; c < 3; ++c) u_matrix[r][c] = v.r[3 * r + c];
      } else if (v.n == 3) {
        for (int c = 0; c < 3; ++c) u_matrix[0][c] = v.r[c];
        if (!read_matrix_row(1) || !read_matrix_row(2)) return false;
      } else if (v.n == 0) {
        if (!read_matrix_row(0) || !read_matrix_row(1) || !read_matrix_row(2)) return false;
      } else {
        fail("In U transformation matrix");
        return false;
      }
    }
  } else if (dir == "refl") {
    std::string args;
    const std::string sub = key4(first_word(rest, &args));
    const numbers v = read_numbers(args);
    if (sub == "sran") {
      if (v.n != 2) {
        fail("You must write the values for (Smax-Smin) range");
        return false;
      }
      smin = std::min(v.r[0], v.r[1]);
      smax = std::max(v.r[0], v.r[1]);
      smin_given = smax_given = true;
    } else if (sub == "smax") {
      if (v.n != 1) {
        fail("Write the value for Smax");
        return false;
      }
      smax = v.r[0];
      smax_given = true;
    } else if (sub == "smin") {
      if (v.n != 1) {
        fail("Write the value for Smin");
        return false;
      }
      smin = v.r[0];
      smin_given = true;
    } else if (sub == "sigm") {
      if (v.n != 1) {
        fail("Write the value for Sigma");
        return false;
      }
      sig_cut = v.r[0];
    } else {
      fail("In reflections limits");
      return false;
    }
    got_refl = 1;
  } else if (dir == "grid") {
    const numbers v = read_numbers(rest);
    if (v.n != 3) {
      fail("In Grid values");
      return false;
    }
    // The transform takes at most 2^20 points along an axis.
    for (int i = 0; i < 3; ++i)
      if (v.i[i] > (1 << 20)) {
        fail("In Grid values");
        return false;
      }
    grid_req = {v.i[0], v.i[1], v.i[2]};
    got_grid = 1;
  } else if (dir == "form") {
    const std::vector<std::string> words = split_words(rest);
    if (words.empty()) {
      fail("You are using an incorrect format for reading data...");
      return false;
    }
    col_pos.fill(0);
    for (std::size_t w = 0; w < words.size(); ++w) {
      std::string two = words[w].substr(0, std::min<std::size_t>(2, words[w].size()));
      two.resize(2, ' ');
      int meaning = -1;
      if (two == "h ") meaning = 0;
      else if (two == "k ") meaning = 1;
      else if (two == "l ") meaning = 2;
      else if (two == "fo") meaning = 3;
      else if (two == "fc") meaning = 4;
      else if (two == "si") meaning = 5;
      else if (two == "ph") meaning = 6;
      else if (two == "a ") meaning = 7;
      else if (two == "b ") meaning = 8;
      if (meaning < 0) {
        fail("In the format instructions");
        return false;
      }
      col_pos[meaning] = static_cast<int>(w) + 1;
    }
    got_form = 1;
  } else if (dir == "file") {
    directive_file(rest);
    if (err_dnsl) return false;
  } else if (dir == "scan") {
    const numbers v = read_numbers(rest);
    if (v.n != 1) {
      fail("You need indicate the number of peaks to found...");
      return false;
    }
    // The search keeps every peak found in a table it sorts as it goes.
    if (v.i[0] > max_scan_peaks) {
      fail("SCAN asks for " + std::to_string(v.i[0]) + " peaks: at most " + std::to_string(max_scan_peaks));
      return false;
    }
    npeaks_req = v.i[0];
    do_scan = 1;
  } else if (dir == "list") {
    std::string args;
    const std::string sub = key4(first_word(rest, &args));
    if (sub == "atom") {
      list_mode = (list_mode == 2 || list_mode == 3) ? 3 : 1;
    } else if (sub == "dist") {
      const numbers v = read_numbers(args);
      // Two distances or none; a letter in one is no default.
      if (v.stopped || v.n == 1 || v.n > 2) {
        fail("In List Dist values");
        return false;
      }
      if (v.n == 2) {
        dmin = std::min(v.r[0], v.r[1]);
        dmax = std::max(v.r[0], v.r[1]);
      }
      list_mode = (list_mode == 1 || list_mode == 3) ? 3 : 2;
    } else {
      fail("In List Directive...");
      return false;
    }
  } else if (dir == "end ") {
    return false;
  } else {
    fail("Unknown command name: " + dir);
    return false;
  }
  return true;
}

// ---- data files ----

void read_atoms_file() {
  atoms.natoms = 0;
  std::string line;
  int line_no = 0;
  while (unit_read_line(lun_atm, line)) {
    reading_at = std::string(file_atm.trimmed()) + ", line " + std::to_string(++line_no);
    std::string args;
    const std::string label = first_word(cut80(line), &args).substr(0, 10);
    if (is_number_word(label)) {
      fail("Name of the atom not found");
      return;
    }
    const numbers v = read_numbers(args);
    if (v.n < 3 || v.not_finite) {
      fail("In coordinates of the atom");
      return;
    }
    add_atom(new_atom(label, v), "You have exceeded the maximum number of atoms");
  }
  reading_at.clear();
  unit_close(lun_atm);
  got_atoms = 1;
  if (atoms.natoms == 0 && (list_mode == 1 || list_mode == 3)) {
    const std::string m = "Warning: the atom file " + std::string(file_atm.trimmed()) +
                          " holds no atom: the atom list asked by LIST ATOM is left out";
    info_message(m, lun_out);
    info_message(m);
    atoms_left_out = true;
  }
}

void read_reflections_file() {
  reflections.clear();
  nref = 0;
  if (got_form == 0) col_pos = {1, 2, 3, 4, 5, 0, 6, 0, 0};
  if (col_pos[0] == 0 || col_pos[1] == 0 || col_pos[2] == 0) {
    fail("No defined HKL-index");
    unit_close(lun_fou);
    return;
  }
  // A line is short when it holds fewer numbers than the layout needs.
  const int last_col = *std::max_element(col_pos.begin(), col_pos.end());
  const int needed = std::min(5, last_col);
  int line_no = 0, short_lines = 0;
  std::string line;
  bool more = true;
  while ((more = unit_read_line(lun_fou, line))) {
    ++line_no;
    line = cut80(line);
    if (line_no >= 6 && line.find("Phase") != std::string::npos) break;  // the next phase's block: left open
    const numbers v = read_numbers(trim_both(line));
    // A value that is no number (NaN, infinity, beyond single precision) makes
    // the line unreadable, as a letter in it does.
    if (v.not_finite || v.n < needed) {
      // Before the first reflection a few title and caption lines are
      // tolerated; after it a line that does not read is a reflection lost,
      // listed (the first ten) and counted, and the run says so at its end.
      if (reflections.empty() && !v.not_finite) {
        if (++short_lines > 3) {
          fail("In the Reflections File...");
          unit_close(lun_fou);
          return;
        }
        continue;
      }
      if (trim_both(line).empty()) continue;  // a blank line holds no reflection
      if (++unreadable_refl <= max_unreadable_listed) {
        const std::string text = " Unreadable reflection at line " + std::to_string(line_no) + " of " +
                                 std::string(file_fou.trimmed()) + ": " + std::string(trim_both(line));
        if (unit_connected(lun_out)) unit_write_line(lun_out, text);
        unit_write_line(unit_stdout, text);
      }
      continue;
    }
    auto col = [&](int meaning) -> float {
      const int c = col_pos[meaning];
      return (c > 0 && c <= v.n) ? v.r[c - 1] : 0.0f;
    };
    // Indices beyond what any grid can hold are not data.
    bool bad_index = false;
    auto icol = [&](int meaning) -> int {
      const int c = col_pos[meaning];
      const float x = (c > 0 && c <= v.n) ? v.r[c - 1] : 0.0f;
      if (!(std::abs(x) < static_cast<float>(max_index))) {
        bad_index = true;
        return 0;
      }
      return static_cast<int>(std::lround(x));
    };
    map_reflection r;
    r.h = vec3i{{icol(0), icol(1), icol(2)}};
    if (bad_index) {
      fail("In the Reflections File");
      unit_close(lun_fou);
      return;
    }
    if (r.h[0] == 0 && r.h[1] == 0 && r.h[2] == 0) {
      unit_close(lun_fou);
      more = true;
      break;
    }
    r.fo = col(3);
    r.fc = col(4);
    r.sigma = col(5);
    float phase = col(6);
    r.a = col(7);
    r.b = col(8);
    if (col_pos[4] == 0 && (r.a != 0 || r.b != 0)) r.fc = std::sqrt(r.a * r.a + r.b * r.b);
    if (col_pos[6] == 0 && r.a != 0) phase = std::atan2(r.b, r.a) * static_cast<float>(180.0 / M_PI);
    const float p = phase + 3600.0f;
    r.phase = p - 360.0f * std::trunc(p / 360.0f);
    r.s = hs_i(r.h, cell);
    reflections.push_back(r);
  }
  if (!more) unit_close(lun_fou);  // the end of the file
  if (unreadable_refl > max_unreadable_listed) {
    const std::string text =
        " ... and " + std::to_string(unreadable_refl - max_unreadable_listed) + " more unreadable reflection lines";
    if (unit_connected(lun_out)) unit_write_line(lun_out, text);
    unit_write_line(unit_stdout, text);
  }
  nref = static_cast<int>(reflections.size());
}

}  // namespace

// ---- public steps ----

void init_var() {
  version_text = "04.04";
  os_text = "(Version:Windows 9X/NT/2K/XP)   ";
  err_dnsl = false;
  unreadable_refl = 0;
  atoms_left_out = false;
  reading_at.clear();
  inp_line_no = 0;
  file_inp = "";
  file_out = "dunsil.out";
  file_fou = file_atm = file_pks = file_bin = "";
  got_title = got_cell = got_spgr = got_grid = got_atoms = got_four = got_tran = got_refl = got_form = 0;
  do_scan = do_bin = files_code = list_mode = 0;
  col_pos.fill(0);
  cpu_start = cpu_end = 0;
  title = "";
  title_shown = "";
  cell = crystal_cell{};
  spg_symbol = "";
  spg = space_group{};
  deallocate_atom_list(atoms);
  atoms.atom.reserve(max_atoms);
  atoms.natoms = 0;
  fou_type = 1;
  sig_cut = 0;
  for (auto& r : u_matrix) r.fill(0);
  f000 = 0;
  scale = 1;
  dmin = 1.0f;
  dmax = 2.5f;
  smin_given = smax_given = false;
  nref = 0;
  reflections.clear();
  hkl_min = hkl_max = vec3i{};
  smin = smax = 0;
  ngrid = {0, 0, 0};
  grid_req = {0, 0, 0};
  rho.clear();
  rho.shrink_to_fit();
  xlim = ylim = zlim = {0, 1};
  step = {0, 0, 0};
  n_used = 0;
  rho_max = rho_min = rho_mean = rho_sigma = 0;
  npeaks_req = npeaks = 0;
  pks.clear();
}

void derive_names(std::string_view control, std::string_view listing) {
  std::string inp(trim_both(control));
  if (!has_dot_in_name(inp)) inp += ".inp";
  const std::size_t dot = inp.find('.', file_name_start(inp));
  const std::string stem = inp.substr(0, dot + 1);
  std::string out(trim_both(listing));
  if (out.empty()) out = stem + "fout";
  else if (!has_dot_in_name(out)) out += ".fout";
  file_inp = inp;
  file_out = out;
  file_pks = stem + "pks";
  file_bin = stem + "bin";
  file_fou = stem + "fou";
}

void getinfo_command() {
  err_dnsl = false;
  const int n = command_argument_count();
  if (n >= 3) {
    error_message("Wrong arguments in command line");
    err_dnsl = true;
    return;
  }
  std::string control, listing;
  if (n == 0) {
    dnslinfo::print_header();
    auto ask = [](std::string_view prompt) {
      unit_write(unit_stdout, prompt);
      unit_flush(unit_stdout);
      std::string line;
      if (!unit_read_line(unit_stdin, line)) line.clear();
      return std::string(trim_both(line));
    };
    control = ask(" Input Data File (.inp): ");
    if (control.empty()) {
      err_dnsl = true;
      return;
    }
    listing = ask(" Output Data File (.out): ");
    if (listing.empty()) {
      err_dnsl = true;
      return;
    }
  } else {
    text<512> arg;
    int length = 0;
    get_command_argument(1, arg, &length);
    control = std::string(trim_both(arg.view()));
    if (control.empty()) {
      err_dnsl = true;
      return;
    }
    if (n == 2) {
      get_command_argument(2, arg, &length);
      listing = std::string(trim_both(arg.view()));
    }
  }
  derive_names(control, listing);
}

// Every file the job reads and writes, checked before the listing is opened:
// a result (the listing, the peaks, the binary map) that is the same file as
// an input (the control file, its map data and atom files) ends the run with
// both named, nothing written (a console run; see run_files.h).
void check_named_files(const std::string& inp) {
  if (!unit_run_is_console()) return;
  const auto lines = read_text_lines(normal_path(inp));
  if (!lines) return;
  std::string fou(file_fou.trimmed()), bin(file_bin.trimmed());
  std::vector<std::string> atoms_files;
  for (const std::string& raw : *lines) {
    std::string line = std::string(trim_both(cut80(raw)));
    if (line.empty() || line[0] == '!') continue;
    lcase(line);
    if (key4(line) != "file") continue;
    std::string rest, args;
    first_word(line, &rest);
    const std::string sub = key4(first_word(rest, &args));
    const std::string name = first_word(args).substr(0, 150);
    if (sub == "fou " && !name.empty()) fou = name;
    if (sub == "atom" && !name.empty()) atoms_files.push_back(name);
    if (sub == "bin " && !name.empty()) bin = has_dot_in_name(name) ? name : name + ".bin";
  }
  for (const std::string& f : atoms_files)
    if (file_exists(f)) run_note_input(normal_path(f));
  if (file_exists(fou)) run_note_input(normal_path(fou));
  for (const std::string& r : {std::string(file_out.trimmed()), std::string(file_pks.trimmed()), bin})
    run_note_result(normal_path(r), false);
}

void open_files() {
  err_dnsl = false;
  const std::string inp(file_inp.trimmed());
  if (!file_exists(inp)) {
    if (!unit_input_is_no_file(normal_path(inp))) error_message("Input Control File does not exist: " + inp);
    err_dnsl = true;
    return;
  }
  if (!unit_open_file(lun_inp, normal_path(inp), unit_status::old_file, unit_action::read)) {
    error_message("Opening the Input Control File: " + inp);
    err_dnsl = true;
    return;
  }
  check_named_files(inp);
  if (!unit_open_file(lun_out, normal_path(file_out.trimmed()), unit_status::replace, unit_action::write)) {
    error_message("Opening the Output File " + std::string(file_out.trimmed()) + ": " + unit_failure().reason);
    err_dnsl = true;
  }
}

void load_data() {
  err_dnsl = false;
  std::string raw;
  while (next_inp_line(raw)) {
    std::string line = std::string(trim_both(cut80(raw)));
    if (line.empty() || line[0] == '!') continue;
    lcase(line);
    if (!directive(line)) break;
  }
  reading_at.clear();
  if (err_dnsl) return;
  // The last line read is the file's last and has no line end: the file may
  // have been cut inside it (a number cut into another). Read, and said.
  if (inp_line_no > 0 && !unit_line_ended(lun_inp)) {
    const std::string m =
        " => Warning: " + unended_last_line(std::string(file_inp.trimmed()), static_cast<std::size_t>(inp_line_no));
    if (unit_connected(lun_out)) unit_write_line(lun_out, m);
    unit_write_line(unit_stdout, m);
  }
  if (got_spgr == 1)
    for (int i = 1; i <= atoms.natoms; ++i) atoms(i).mult = get_multip_pos(atoms(i).x, spg);
}

// " in the control file NAME", for a directive it lacks.
std::string in_control_file() { return " in the control file " + std::string(file_inp.trimmed()); }

void testing_data() {
  err_dnsl = false;
  if (got_cell == 0) {
    fail("You must provide cell parameters" + in_control_file());
    return;
  }
  if (got_spgr == 0) {
    fail("You must provide the symbol of the Space Group" + in_control_file());
    return;
  }
  if (files_code == 2 || files_code == 3) {
    read_atoms_file();
    if (err_dnsl) return;
  }
  for (int i = 1; i <= atoms.natoms; ++i) atoms(i).occ = get_occ_site(atoms(i).x, spg);
  if (got_four == 0) {
    fail("You need give the type of Fourier synthesis" + in_control_file());
    return;
  }
  if (files_code != 1 && files_code != 3) {
    fail("You must provide a Reflections File" + in_control_file());
    return;
  }
  read_reflections_file();
  if (err_dnsl) return;
  if (nref == 0) {
    fail("No reflections in the Reflections File " + std::string(file_fou.trimmed()));
    return;
  }

  // Index and s limits of the list; the grid takes every index the operators
  // reach, so that no image aliases onto another index.
  hkl_min = hkl_max = reflections[0].h;
  float s_lo = reflections[0].s, s_hi = reflections[0].s;
  std::array<int, 3> hm{0, 0, 0};
  const int nops = std::max(1, spg.multiplicity);
  for (const map_reflection& r : reflections) {
    for (int i = 0; i < 3; ++i) {
      hkl_min[i] = std::min(hkl_min[i], r.h[i]);
      hkl_max[i] = std::max(hkl_max[i], r.h[i]);
    }
    s_lo = std::min(s_lo, r.s);
    s_hi = std::max(s_hi, r.s);
    for (int k = 0; k < nops; ++k) {
      const sym_oper& op = spg.ops[static_cast<std::size_t>(k)];
      for (int j = 0; j < 3; ++j) {
        int v = 0;
        for (int i = 0; i < 3; ++i) v += r.h[i] * op.rotation(i + 1, j + 1);
        hm[j] = std::max(hm[j], std::abs(v));
      }
    }
    if (spg.multiplicity == 0)
      for (int j = 0; j < 3; ++j) hm[j] = std::max(hm[j], std::abs(r.h[j]));
  }
  smin = smin_given ? std::max(smin, s_lo) : s_lo;
  smax = smax_given ? std::min(smax, s_hi) : s_hi;

  const vec3f& len = cell.cell_lengths;
  bool automatic = got_grid == 0;
  if (!automatic) {
    for (int i = 0; i < 3; ++i) {
      if (grid_req[i] <= 2 * hm[i]) {
        info_message("Modifying your Grid dimensions: Grid > 2 H max", lun_out);
        automatic = true;
        break;
      }
    }
  }
  for (int i = 0; i < 3; ++i) ngrid[i] = automatic ? auto_grid(hm[i], len[i]) : raise_power2(grid_req[i]);
}

int raise_power2(int n) {
  if (n > (1 << 20)) return n;
  int p = 8;
  while (p < n) p *= 2;
  return p;
}

int auto_grid(int hm, float a) {
  const float points = std::trunc(4.0f * a + 0.5f);
  const int n = points < static_cast<float>(1 << 30) ? static_cast<int>(points) : (1 << 30);
  return raise_power2(n > 2 * hm ? n : 2 * hm + 1);
}

void deallocating_array() {
  rho.clear();
  rho.shrink_to_fit();
  pks.clear();
  pks.shrink_to_fit();
}

void close_files() {
  for (int lun : {lun_inp, lun_fou, lun_atm, lun_pks, lun_bin, lun_out})
    if (unit_connected(lun)) unit_close(lun);
}

int run_dunsil() {
  init_var();
  getinfo_command();
  cpu_start = static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC);
  wall_start = dnslinfo::wall_clock();
  bool listing_open = false;
  if (!err_dnsl) {
    open_files();
    listing_open = !err_dnsl;
  }
  if (!err_dnsl) load_data();
  if (!err_dnsl) testing_data();
  if (!err_dnsl) dnslfft::do_fft();
  if (!err_dnsl && do_scan == 1) dnslpeaks::searching_peaks();
  if (!err_dnsl) dnslinfo::print_info(lun_out);
  if (!err_dnsl && do_bin == 1) generate_filebin();
  if (!err_dnsl) commit_results();
  // The map and the peaks are in place: an interrupt while the listing is
  // finished ends the run with their status, saying the listing may end short.
  if (!err_dnsl) unit_results_written(unreadable_refl > 0 || atoms_left_out ? 2 : 0);
  deallocating_array();
  cpu_end = static_cast<float>(std::clock()) / static_cast<float>(CLOCKS_PER_SEC);
  wall_end = dnslinfo::wall_clock();
  // Without a listing the closing block goes to the console.
  if (listing_open) dnslinfo::print_final(lun_out);
  else dnslinfo::print_final();
  // 2: the map was made, but without the reflection lines that did not read.
  if (!err_dnsl && unreadable_refl > 0) unit_write_line(unit_stdout, dnslinfo::final_text());
  if (!err_dnsl && unreadable_refl == 0 && atoms_left_out) unit_write_line(unit_stdout, dnslinfo::final_text());
  if (listing_open && !unit_close_checked(lun_out)) {
    error_message("Writing the Output File " + std::string(file_out.trimmed()) + ": " + unit_failure().reason);
    err_dnsl = true;
  }
  const int status = err_dnsl ? 1 : unreadable_refl > 0 || atoms_left_out ? 2 : 0;
  close_files();
  unit_run_ended(status);
  return status;
}

bool read_job_files(const std::string& control_path) {
  init_var();
  derive_names(control_path, "");
  file_out = std::string(path_folder(control_path)) + "/fuzz.fout";
  open_files();
  if (!err_dnsl) load_data();
  if (!err_dnsl) testing_data();
  const bool e = err_dnsl;
  close_files();
  return e;
}

}  // namespace dnsloperations
