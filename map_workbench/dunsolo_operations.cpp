// dunsolo_operations: the control file's writer and reader.
#include "map_workbench/dunsolo_operations.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <span>

#include "base/fortran_format.h"
#include "chemistry/scattering_chemical_tables.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace {

// Writes the job state as a Dunsil control file, reads one back, and holds the file-name rules
// both depend on. fourier_filesave asks for the target, checks the columns, turns the names
// relative to the target's folder and writes what control_lines returns; the job takes over the
// new folder and names once the file is in place. lee_datos first resets the fields that
// directives fill, then handles one directive per line by its first four letters. Numbers pass
// through fields that keep a blank in front, so that the reader can split them again.
std::string one_line(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
  return s;
}

// The result has exactly n characters: longer text is cut, shorter text filled with blanks.
std::string padded(std::string_view s, std::size_t n) {
  std::string r(s.substr(0, std::min(n, s.size())));
  r.resize(n, ' ');
  return r;
}

std::string lower(std::string s) {
  lcase(s);
  return s;
}

// The numbers at the start of a text, as the library's getnum reads them.
struct numbers {
  std::array<float, 32> r{};
  std::array<int, 32> i{};
  int n = 0;
};
// Callers test n to tell a missing number from a 0, as unread places stay 0.
numbers read_numbers(std::string_view s) {
  numbers v;
  getnum(trim_both(s), std::span<float>(v.r), std::span<int>(v.i), v.n);
  init_err_string();
  return v;
}

// Splits at the first blank: "grid 40 48 60" gives "grid" and leaves "40 48 60" in rest. A text of
// one word leaves rest empty.
std::string first_word(std::string_view s, std::string* rest = nullptr) {
  s = trim_both(s);
  const std::size_t e = s.find(' ');
  std::string w(s.substr(0, e));
  if (rest) *rest = e == std::string_view::npos ? std::string() : std::string(trim_both(s.substr(e)));
  return w;
}

// Four characters decide, so longer spellings match as well; a shorter word is filled up, which is
// why the reader compares with "end ", "bin " and "fou ".
std::string key4(std::string_view word) { return padded(word, 4); }

// A name relative to a folder when it lies in it or below it; else as it is.
std::string relative_to(const std::string& name, const std::string& folder) {
  namespace fs = std::filesystem;
  if (name.empty() || folder.empty()) return name;
  const fs::path p(name);
  if (!p.is_absolute()) return name;
  std::error_code ec;
  // Both sides are made canonical first, so links and dots in either path do not spoil the
  // comparison; the weak form also accepts a file that does not exist yet. A file in a
  // neighbouring folder comes out with a leading "../".
  const fs::path rel = fs::relative(fs::weakly_canonical(p, ec), fs::weakly_canonical(fs::path(folder), ec), ec);
  if (ec || rel.empty()) return name;
  // Gives forward slashes on every platform.
  return rel.generic_string();
}

}  // namespace

// ---- File-name rules ----

std::size_t name_start(std::string_view path) {
  // Both separators count on every platform. The index is that of the first character after the
  // last one, or 0 without a folder.
  const std::size_t p = path.find_last_of("/\\");
  return p == std::string_view::npos ? 0 : p + 1;
}
// The root keeps its separator: "/x.inp" gives "/", while "/d/x.inp" gives "/d" and "x.inp" gives
// an empty text.
std::string folder_of(std::string_view path) {
  const std::size_t s = name_start(path);
  if (s == 0) return {};
  return std::string(path.substr(0, s == 1 ? 1 : s - 1));
}
std::string file_of(std::string_view path) { return std::string(path.substr(name_start(path))); }
// The search starts at the name, so a dot in a folder does not count as an extension.
bool has_dot(std::string_view path) { return path.find('.', name_start(path)) != std::string_view::npos; }
// The dot stays on the stem, ready for an extension: "d/run.v2.inp" gives "d/run.", and "d/run"
// gives the same.
std::string stem_first_dot(std::string_view path) {
  const std::size_t dot = path.find('.', name_start(path));
  if (dot == std::string_view::npos) return std::string(path) + ".";
  return std::string(path.substr(0, dot + 1));
}
// Unlike stem_first_dot this goes by the last dot: "a.b.INP" gives "inp".
std::string last_extension(std::string_view path) {
  const std::size_t start = name_start(path);
  const std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < start) return {};
  return lower(std::string(path.substr(dot + 1)));
}
// A name without a leading separator is placed under work_dir; when work_dir is empty it is
// returned as it is, relative to the current directory.
std::string job_path(std::string_view name) {
  if (name.empty()) return {};
  if (name.front() == '/' || name.front() == '\\' || job.work_dir.empty()) return std::string(name);
  return job.work_dir + job.dir_sep + std::string(name);
}
// Both "run" and "run.v2.inp" lead to "run.fout", because the stem ends at the first dot;
// dunsil_map follows the same rule.
std::string dunsil_listing(std::string_view inp) {
  std::string n(inp);
  if (!has_dot(n)) n += ".inp";
  return stem_first_dot(n) + "fout";
}
std::string dunsil_map(std::string_view inp) {
  std::string n(inp);
  if (!has_dot(n)) n += ".inp";
  return stem_first_dot(n) + "bin";
}

// ---- Writer ----

std::string real_field(float v, int w, int d) {
  auto f = [&](int width) { return one_line(ffmt("F" + std::to_string(width) + "." + std::to_string(d), v)); };
  for (int width = w; width < w + 40; ++width) {
    const std::string s = f(width);
    if (s.front() == ' ' && s.find('*') == std::string::npos) return s;
  }
  return f(w);
}

// Keeps at least one blank in front: 40 in width 4 becomes "  40", and 1000 becomes " 1000", five
// characters long.
std::string int_field(int v, int w) {
  const std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < w) return std::string(static_cast<std::size_t>(w) - s.size(), ' ') + s;
  return " " + s;
}

// col_pos holds the column number of each quantity, 0 for one that is absent. The outer loop goes
// by column, so the words come out in file order: 1, 2, 3 for h, k, l and 4 for fc give "h k l
// fc". With no column set a default order is written.
std::string column_words(const std::array<int, 9>& col_pos) {
  static const char* names[9] = {"h", "k", "l", "fo", "fc", "si", "ph", "a", "b"};
  std::string words;
  for (int c = 1; c <= 9; ++c)
    for (int n = 0; n < 9; ++n)
      if (col_pos[static_cast<std::size_t>(n)] == c) words += std::string(names[n]) + " ";
  if (words.empty()) words = "h k l fo fc phase";
  while (!words.empty() && words.back() == ' ') words.pop_back();
  return words;
}

// True when the columns in use are exactly 1 to n. Columns 1, 2, 3, 5 fail, because the words
// alone cannot express the gap, and so does a column given twice. All zeros pass, as column_words
// then has its default.
bool columns_fill(const std::array<int, 9>& col_pos) {
  std::array<int, 10> seen{};
  int n = 0;
  for (int c : col_pos) {
    if (c == 0) continue;
    // The range is tested first, since c is used as an index right after.
    if (c < 0 || c > 9 || seen[static_cast<std::size_t>(c)]++) return false;
    ++n;
  }
  for (int c = 1; c <= n; ++c)
    if (!seen[static_cast<std::size_t>(c)]) return false;
  return true;
}

std::vector<std::string> control_lines(const job_state& j) {
  std::vector<std::string> out;
  const vec3f& l = j.job_cell.cell_lengths;
  const vec3f& a = j.job_cell.cell_angles;
  out.push_back(" !---- Title ----!");
  out.push_back(" Title  " + padded(j.job_title, 80));
  out.push_back(" ");
  out.push_back(" !---- Cell Parameters ----!");
  out.push_back(" Cell " + real_field(l[0], 8, 4) + real_field(l[1], 8, 4) + real_field(l[2], 8, 4) +
                real_field(a[0], 8, 2) + real_field(a[1], 8, 2) + real_field(a[2], 8, 2));
  out.push_back(" ");
  out.push_back(" !---- Space Group ----!");
  out.push_back(" Spgr " + padded(j.job_spg_symbol, 20));
  out.push_back(" ");
  // A named atoms file takes precedence: the list in memory is then not written.
  if (!j.atm_name.empty()) {
    out.push_back(" !---- Atoms file ----!");
    out.push_back(" File atom " + padded(j.atm_name, 150));
    out.push_back(" ");
  } else if (j.job_atoms.natoms > 0) {
    out.push_back(" !---- Atoms list ----!");
    for (int i = 1; i <= j.job_atoms.natoms; ++i) {
      const atom_type& at = j.job_atoms(i);
      std::string s = " Atom  " + padded(at.label.trimmed(), 4) + real_field(at.x[0], 8, 4) +
                      real_field(at.x[1], 8, 4) + real_field(at.x[2], 8, 4);
      // An occupancy of 0 is left out, and the reader sets 0 when the fourth number is absent.
      if (at.occ > 0) s += real_field(at.occ, 8, 3);
      out.push_back(s);
    }
    out.push_back(" ");
  }
  out.push_back(" !---- Fourier Calculations ----!");
  static const char* kinds[8] = {nullptr,
                                 " Fourier fobs",
                                 " Fourier fcalc",
                                 " Fourier difference",
                                 " Fourier patterson fosq",
                                 " Fourier patterson fcsq",
                                 " Fourier aabb",
                                 " Fourier user"};
  // The type is the index into kinds; entry 0 is null, so a job without a type writes no
  // directive.
  if (j.fou_type >= 1 && j.fou_type <= 7) out.push_back(kinds[j.fou_type]);
  // An incomplete grid is left out, and the reader then keeps 0, 0, 0.
  if (j.ngrid[0] > 0 && j.ngrid[1] > 0 && j.ngrid[2] > 0)
    out.push_back(" Grid " + int_field(j.ngrid[0], 4) + int_field(j.ngrid[1], 4) + int_field(j.ngrid[2], 4));
  out.push_back(" F000 " + real_field(j.f000, 10, 4) + real_field(j.scale, 10, 4));
  if (std::fabs(j.smin) > 0.0001f || std::fabs(j.smax) > 0.0001f)
    out.push_back(" Reflec Srange " + real_field(j.smin, 10, 4) + real_field(j.smax, 10, 4));
  if (std::fabs(j.sig_cut) > 0.0001f) out.push_back(" Reflec Sigma " + real_field(j.sig_cut, 10, 4));
  out.push_back(" ");
  out.push_back(" !---- Files Information ----!");
  out.push_back(" File fou " + j.refl_name);
  // Written without a name: this asks for the binary map and leaves bin_name empty when read back.
  out.push_back(" File bin ");
  out.push_back(" Form " + column_words(j.col_pos));
  out.push_back(" ");
  if (j.list_mode != 0) {
    out.push_back(" !---- Additional List ----!");
    // Mode 1 lists atoms, 2 distances and 3 both, so mode 3 writes the two directives.
    if (j.list_mode == 1 || j.list_mode == 3) out.push_back(" List atom");
    if (j.list_mode == 2 || j.list_mode == 3)
      out.push_back(" List dist " + real_field(j.dmin, 7, 3) + real_field(j.dmax, 7, 3));
    out.push_back(" ");
  }
  if (j.n_peaks != 0) {
    out.push_back(" !---- Search Peaks ----!");
    out.push_back(" Scan " + int_field(j.n_peaks, 6));
    out.push_back(" ");
  }
  out.push_back(" !---- End of Directives ----!");
  out.push_back(" End ");
  return out;
}

// Has three outcomes: saved, cancelled with job_cancelled set, or failed with a message and
// job_error set. The callers have to look at both flags.
void fourier_filesave() {
  namespace gui = kit::gui;
  job_state& j = job;
  j.job_cancelled = 0;

  std::string proposal;
  // A job from a control file proposes its own name, one from a binary map the map's stem with
  // inp, and other kinds the name already proposed.
  if (j.file_kind == 0) proposal = j.inp_name;
  else if (j.file_kind == 1) proposal = stem_first_dot(j.bin_name) + "inp";
  else proposal = j.proposed_inp;
  j.proposed_inp = proposal;

  gui::file_request req;
  req.save = true;
  req.filters = gui::parse_filters("Fourier Input File|*.inp|");
  req.title = "Save Input Data";
  req.initial = job_path(proposal);
  const auto chosen = gui::choose_file(req);
  if (!chosen) {
    j.job_cancelled = 1;
    j.job_modified = 0;
    return;
  }
  std::string inp(trim_right(*chosen));
  if (!has_dot(inp)) inp += ".inp";
  // A choice without a folder means the current directory, which has to be spelled out for the
  // relative names below.
  const std::string folder = folder_of(inp).empty() ? kit::os::cwd() : folder_of(inp);

  if (j.refl_name.empty()) {
    gui::file_request r;
    r.filters = gui::parse_filters("Fourier Reflections File|*.fou|");
    r.title = "Load Reflections File";
    r.must_exist = false;
    // The current directory must stay put here, as names without a folder may depend on it.
    r.make_current = false;
    const auto refl = gui::choose_file(r);
    if (!refl) {
      // Without a reflections file Dunsil has nothing to read: the save ends here.
      j.job_cancelled = 1;
      return;
    }
    j.refl_name = std::string(trim_right(*refl));
    if (!has_dot(j.refl_name)) j.refl_name += ".fou";
  }

  // Columns skipped or given twice would close up in the written words, and
  // Dunsil would read the wrong columns without a word.
  if (!columns_fill(j.col_pos)) {
    error_message("Some fields are undefined on Reflections Information");
    j.job_error = 1;
    return;
  }

  // Names as Dunsil reads them: relative to the control file's folder (Dunsil
  // runs there), and within the columns it reads.
  // A name that is not absolute is the job's: it lies in work_dir (or in the
  // current folder when there is none), which may not be the folder saved to.
  auto absolute = [&](const std::string& n) {
    if (n.empty() || n.front() == '/' || n.front() == '\\') return n;
    return (j.work_dir.empty() ? kit::os::cwd() : j.work_dir) + "/" + n;
  };
  // The relative names go into a copy, so that a failure below does not leave the job with names
  // that fit a folder it never moved to.
  job_state written = j;
  written.refl_name = relative_to(absolute(j.refl_name), folder);
  written.atm_name = relative_to(absolute(j.atm_name), folder);
  // Checked after the conversion, as the shortened name is the one that has to fit.
  if (written.refl_name.size() > max_reflections_name || written.atm_name.size() > max_atoms_name) {
    const bool refl = written.refl_name.size() > max_reflections_name;
    error_message(std::string("The name of the ") + (refl ? "reflections" : "atoms") +
                  " file is too long for the control file (at most " +
                  std::to_string(refl ? max_reflections_name : max_atoms_name) +
                  " characters from the control file's folder): " + (refl ? written.refl_name : written.atm_name));
    j.job_error = 1;
    return;
  }

  const std::string tmp = inp + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error_message("Cannot open the input file");
      j.job_error = 1;
      return;
    }
    for (const std::string& line : control_lines(written)) out << line << '\n';
    // Closed before the test, so that a failure while flushing the last data is seen, and before
    // the rename.
    out.close();
    if (!out || !kit::os::rename_file(tmp, inp)) {
      kit::os::remove_file(tmp);
      error_message("Cannot open the input file");
      j.job_error = 1;
      return;
    }
  }
  // The job's folder is the control file's: the names above are relative to it.
  j.work_dir = folder;
  j.inp_name = file_of(inp);
  j.refl_name = written.refl_name;
  j.atm_name = written.atm_name;
  if (!folder_of(inp).empty()) kit::os::change_dir(folder);
}

// ---- Reader ----

void lee_datos(std::istream& in, std::string_view source) {
  job_state& j = job;
  j.job_error = 0;
  j.f000 = 0;
  j.scale = 1.0f;
  j.fou_type = 1;
  j.smin = j.smax = j.sig_cut = 0;
  j.job_cell = crystal_cell{};
  j.job_spg_symbol.clear();
  j.ngrid = {0, 0, 0};
  j.col_pos.fill(0);
  j.bin_name.clear();
  j.refl_name.clear();
  j.atm_name.clear();
  j.n_peaks = 0;
  j.list_mode = 0;
  j.dmin = j.dmax = 0;
  j.binary_wanted = 0;
  j.scan_on = 0;
  // Gathered here first, because the number of atoms is known only after the last line.
  std::vector<atom_type> atoms;

  int line_no = 0;
  std::string raw;
  auto malformed = [&] {
    std::string where = source.empty() ? std::string() : " " + std::string(source);
    error_message("Reading instructions on Input File" + where + ", line " + std::to_string(line_no) + ": " +
                  std::string(trim_both(raw)));
    j.job_error = 1;
  };
  // A row of the transformation matrix from the next line.
  auto matrix_row = [&](int row) {
    if (!std::getline(in, raw)) {
      // Counted although nothing was read, so the message points at the line that is missing.
      ++line_no;
      raw.clear();
      malformed();
      return false;
    }
    ++line_no;
    if (raw.size() > 120) raw.resize(120);
    const numbers v = read_numbers(raw);
    if (v.n != 3) {
      malformed();
      return false;
    }
    for (int c = 0; c < 3; ++c) j.u_matrix[static_cast<std::size_t>(row)][static_cast<std::size_t>(c)] = v.r[c];
    return true;
  };

  while (std::getline(in, raw)) {
    ++line_no;
    // Files with CR LF ends would otherwise leave a carriage return at the end of the last word.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    // Text beyond 120 characters is not read, which bounds the file names the writer may put on a
    // line.
    if (raw.size() > 120) raw.resize(120);
    std::string line(trim_both(raw));
    if (line.empty() || line[0] == '!') continue;
    lcase(line);
    const std::string dir = key4(first_word(line));
    std::string rest;
    first_word(line, &rest);
    if (dir == "titl") {
      j.job_title = rest.empty() ? std::string(" !****  Fourier Maps Calculations Program ****!") : rest.substr(0, 80);
    } else if (dir == "cell") {
      const numbers v = read_numbers(rest);
      // A different count of numbers gives no message and leaves the reset cell.
      if (v.n == 6) {
        j.job_cell.cell_lengths = vec3f{{v.r[0], v.r[1], v.r[2]}};
        j.job_cell.cell_angles = vec3f{{v.r[3], v.r[4], v.r[5]}};
      }
    } else if (dir == "f000") {
      const numbers v = read_numbers(rest);
      j.f000 = v.n >= 1 ? v.r[0] : 0.0f;
      // With f000 alone the scale stays at 1.
      if (v.n >= 2) j.scale = v.r[1];
    } else if (dir == "spgr") {
      // The whole line was lowered for the comparison, so the symbol is raised again: "p n m a"
      // becomes "P N M A".
      j.job_spg_symbol = std::string(trim_right(u_case(rest.substr(0, std::min<std::size_t>(12, rest.size())))));
    } else if (dir == "atom") {
      std::string args;
      const std::string label = first_word(rest, &args).substr(0, 4);
      const numbers v = read_numbers(args);
      // A label that itself reads as a number means that the label was forgotten and the first
      // coordinate stands in its place.
      if (label.empty() || read_numbers(label).n >= 1 || v.n < 3) {
        malformed();
        break;
      }
      // Atoms beyond max_atoms are dropped without a message.
      if (static_cast<int>(atoms.size()) < max_atoms) {
        atom_type at;
        init_atom_type(at);
        at.label = label;
        get_chemsymb(label, at.chem_symbol);
        at.x = vec3f{{v.r[0], v.r[1], v.r[2]}};
        at.occ = v.n >= 4 ? v.r[3] : 0.0f;
        at.active = true;
        atoms.push_back(at);
      }
    } else if (dir == "four") {
      std::string args;
      const std::string sub = key4(first_word(rest, &args));
      if (sub == "fobs") j.fou_type = 1;
      else if (sub == "fcal") j.fou_type = 2;
      else if (sub == "diff") j.fou_type = 3;
      else if (sub == "aabb" || sub == "user") j.fou_type = 6;
      else if (sub == "patt") {
        const std::string kind = key4(first_word(args));
        if (kind == "fosq") j.fou_type = 4;
        else if (kind == "fcsq") j.fou_type = 5;
      }
    } else if (dir == "tran") {
      std::string args;
      if (key4(first_word(rest, &args)) == "matr") {
        const numbers v = read_numbers(args);
        bool ok = true;
        // The matrix may stand as nine numbers on this line, as three here and two more lines, or
        // entirely on the next three lines.
        if (v.n == 9) {
          for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
              j.u_matrix[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] = v.r[3 * r + c];
        } else if (v.n == 3) {
          for (int c = 0; c < 3; ++c) j.u_matrix[0][static_cast<std::size_t>(c)] = v.r[c];
          // The && stops at the first bad row, so one message is given and no further line is used
          // up.
          ok = matrix_row(1) && matrix_row(2);
        } else if (v.n == 0) {
          ok = matrix_row(0) && matrix_row(1) && matrix_row(2);
        }
        if (!ok) break;
      }
    } else if (dir == "refl") {
      std::string args;
      const std::string sub = key4(first_word(rest, &args));
      const numbers v = read_numbers(args);
      bool bad = false;
      if (sub == "sran") {
        if (v.n != 2) bad = true;
        else {
          // The two limits may come in either order: "0.8 0.1" gives smin 0.1 and smax 0.8.
          j.smin = std::min(v.r[0], v.r[1]);
          j.smax = std::max(v.r[0], v.r[1]);
        }
      } else if (sub == "smax" || sub == "smin" || sub == "sigm") {
        if (v.n != 1) bad = true;
        else if (sub == "smax") j.smax = v.r[0];
        else if (sub == "smin") j.smin = v.r[0];
        else j.sig_cut = v.r[0];
      }
      if (bad) {
        malformed();
        break;
      }
    } else if (dir == "grid") {
      const numbers v = read_numbers(rest);
      if (v.n != 3) {
        malformed();
        break;
      }
      j.ngrid = {v.i[0], v.i[1], v.i[2]};
    } else if (dir == "form") {
      const std::vector<std::string> words = split_words(rest);
      if (words.empty()) {
        malformed();
        break;
      }
      // Cleared so that a second form line replaces the first instead of mixing with it.
      j.col_pos.fill(0);
      for (std::size_t w = 0; w < words.size() && w < 9; ++w) {
        // Two letters identify a quantity, so "phase" matches "ph" and "sigma" matches "si". An
        // unknown word sets nothing but still takes up its column: in "h k l x fo" the fo column
        // is 5.
        const std::string two = padded(padded(words[w], 5), 2);
        static const char* names[9] = {"h ", "k ", "l ", "fo", "fc", "si", "ph", "a ", "b "};
        for (int n = 0; n < 9; ++n)
          if (two == names[n]) j.col_pos[static_cast<std::size_t>(n)] = static_cast<int>(w) + 1;
      }
    } else if (dir == "file") {
      std::string args;
      const std::string sub = key4(first_word(rest, &args));
      const std::string name = first_word(args).substr(0, 150);
      if (sub == "bin ") {
        j.binary_wanted = 1;
        if (!name.empty()) j.bin_name = has_dot(name) ? name : name + ".bin";
      } else if (sub == "fou ") {
        j.refl_name = name;
      } else if (sub == "atom") {
        j.atm_name = name;
      }
    } else if (dir == "scan") {
      const numbers v = read_numbers(rest);
      if (v.n != 1) {
        malformed();
        break;
      }
      j.n_peaks = v.i[0];
      j.scan_on = 1;
    } else if (dir == "list") {
      std::string args;
      const std::string sub = key4(first_word(rest, &args));
      if (sub == "atom") {
        // The two list directives add up to mode 3 in either order.
        j.list_mode = (j.list_mode == 2 || j.list_mode == 3) ? 3 : 1;
      } else if (sub == "dist") {
        const numbers v = read_numbers(args);
        // No numbers at all is accepted and leaves both distances as they are; one alone, or more
        // than two, is malformed.
        if (v.n == 1 || v.n > 2) {
          malformed();
          break;
        }
        if (v.n == 2) {
          j.dmin = std::min(v.r[0], v.r[1]);
          j.dmax = std::max(v.r[0], v.r[1]);
        }
        j.list_mode = (j.list_mode == 1 || j.list_mode == 3) ? 3 : 2;
      }
    } else if (dir == "end ") {
      break;
    }
  }
  // Tells a real read failure from the normal end of the stream, which also ends the loop.
  if (in.bad()) {
    error_message("Reading instructions on Input File");
    j.job_error = 1;
  }
  allocate_atom_list(static_cast<int>(atoms.size()), j.job_atoms);
  for (std::size_t i = 0; i < atoms.size(); ++i) j.job_atoms.atom[i] = atoms[i];
}

}  // namespace dunsolo
