// kelvaro_procedures: the job, its keyword file and the CIF import.
#include "bond_gui/kelvaro_procedures.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "text/string_utilities.h"

namespace kelvaro_procedures {

namespace {

// The characters of a line from position `from` (1-based) on, left-adjusted.
std::string from_column(std::string_view line, std::size_t from) {
  if (line.size() < from) return {};
  return std::string(trim_both(line.substr(from - 1)));
}

// The upper-cased text after the line's first blank, left-adjusted.
std::string after_first_blank(std::string_view line) {
  const std::size_t b = line.find(' ');
  if (b == std::string_view::npos) return {};
  return u_case(trim_both(line.substr(b + 1)));
}

bool read_reals(std::string_view text, std::span<float> out) {
  if (read_list_reals(text, out) != list_status::ok) return false;
  for (float v : out)
    if (!std::isfinite(v)) return false;
  return true;
}

// The values in their fields with three decimals, kept apart: a value too
// wide for its field (which Fortran would fill with asterisks) or one that
// would run into the value before it takes the narrowest wider field with a
// blank before it, so that the line reads back as written.
std::string fixed3(std::span<const float> v, int w) {
  std::string s = ffmt_apart("(" + std::to_string(v.size()) + "F" + std::to_string(w) + ".3)", v);
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// "The DMAX line (line 12 of ab12.zkf) cannot be read, two numbers are
// wanted: DMAX 3.0".
std::string unreadable_line(std::string_view what, int number, const std::string& file, std::string_view line,
                            std::string_view wanted) {
  return "The " + std::string(what) + " line (line " + std::to_string(number) + " of " + file + ") cannot be read, " +
         std::string(wanted) + " wanted: " + std::string(trim_right(line));
}

std::string failed_write(const std::string& file) { return "The file " + file + " cannot be written"; }

// Whether the file's last byte is a line end (true for an empty file).
bool file_ends_with_a_line_end(const std::string& file) {
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (f == nullptr) return true;
  bool ends = true;
  if (std::fseek(f, -1, SEEK_END) == 0) {
    const int c = std::fgetc(f);
    ends = c == '\n' || c == '\r';
  }
  std::fclose(f);
  return ends;
}

// The comment lines the front end writes itself (read again, they are not
// kept: they would double at each save).
constexpr const char* own_comments[] = {"!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma", "!     Space Group",
                                        "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]",
                                        "!   Kelvaro instructions"};

// The first four letters of the line, left-adjusted and upper-cased: the
// keyword the library reads it by (an indented line too).
std::string keyword_of(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
  return u_case(line.substr(0, std::min<std::size_t>(4, line.size())));
}

// Whether the job writes the line itself: a line of the front end's own
// keywords (its first four letters), or one the library reads into the cell,
// the group or an atom, indented too (kept as well, it would be written twice).
bool taken_by_the_job(std::string_view line) {
  const std::string key = u_case(line.substr(0, std::min<std::size_t>(4, line.size())));
  for (const char* k : {"DIST", "REST", "BVPA", "DMAX", "TOL ", "TITL", "CELL", "SPGR", "ATOM"})
    if (key == k) return true;
  const std::string read = keyword_of(line);
  for (const char* k : {"CELL", "SPGR", "ATOM"})
    if (read == k) return true;
  for (const char* c : own_comments)
    if (trim_right(line) == c) return true;
  return false;
}

}  // namespace

void init_values(kelvaro_job& j) {
  const text<150> suite = j.suite_dir, work = j.work_dir;
  j = kelvaro_job{};
  j.suite_dir = suite;
  j.work_dir = work;
}

std::optional<std::string> dmax_shown(std::string_view line) {
  float v[2] = {0, 0};
  if (line.size() < 5 || !read_reals(line.substr(4), v)) return std::nullopt;
  return fixed3(v, 6);
}

std::optional<std::string> tol_shown(std::string_view line) {
  float v[1] = {0};
  if (line.size() < 4 || !read_reals(line.substr(3), v)) return std::nullopt;
  return fixed3(v, 8);
}

bool read_zkf_file(kelvaro_job& j, const std::string& file, std::string& message) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  file_list lines;
  readn_set_xtal_structure_split(file, cell, spg, atoms, "ZKF", std::nullopt, nullptr, &lines);
  // A cell the reader refuses for its volume is told as this program tells
  // it, with its line, below.
  const bool no_volume = err_form && err_form_mess.view().find("spans no volume") != std::string_view::npos;
  if ((atoms.natoms <= 0 || err_form) && !no_volume) {
    message = err_form ? err_form_mess.str() : std::string();
    if (message.empty()) message = zero_atoms_text;
    return false;
  }
  // A DMAX or TOL line that does not read, a cell that spans no volume and
  // an atom line cut where the file ends are refused with their line before
  // the job takes anything of the file.
  crystal_cell probe;
  set_crystal_cell(cell.cell_lengths, cell.cell_angles, probe);
  const bool cell_builds = !no_volume && !crys_error && std::isfinite(probe.direct_volume) && probe.direct_volume > 0;
  const bool ends_in_a_line = !file_ends_with_a_line_end(file);
  for (int i = 1; i <= lines.nlines; ++i) {
    const std::string_view line = lines(i).view();
    const std::string key = u_case(line.substr(0, std::min<std::size_t>(4, line.size())));
    std::string refused;
    if (key == "DMAX" && !dmax_shown(line)) refused = unreadable_line("DMAX", i, file, line, "two numbers are");
    else if (key == "TOL " && !tol_shown(line)) refused = unreadable_line("TOL", i, file, line, "a number is");
    else if (key == "CELL" && !cell_builds)
      refused = "The cell (line " + std::to_string(i) + " of " + file +
                ") spans no volume: edges must be positive, angles between 0 and 180 degrees: " +
                std::string(trim_right(line));
    else if (key == "ATOM" && ends_in_a_line && i == lines.nlines && split_words(line).size() < 8)
      refused = "The file " + file + " ends inside the atom line " + std::to_string(i) +
                " (no line end after it, fewer than the seven items of an atom): " + std::string(trim_right(line));
    if (!refused.empty()) {
      message = refused;
      return false;
    }
  }
  if (no_volume) {
    message = err_form_mess.str();
    return false;
  }
  // The lines as written (the library's copy is cut at 132 characters): those
  // the job has no field for are kept for Save, those whose keyword no
  // program reads are warned of.
  std::vector<std::string> raw = read_text_lines(file).value_or(std::vector<std::string>());
  j.kept_lines.clear();
  j.warnings.clear();
  int atoms_before = 0;
  for (const std::string& l : raw) {
    if (keyword_of(l) == "ATOM") ++atoms_before;
    else if (!taken_by_the_job(l)) j.kept_lines.emplace_back(atoms_before, l);
  }
  for (int k : unknown_zkf_keyword_lines(raw))
    j.warnings.push_back(unknown_keyword_text(file, k, raw[static_cast<std::size_t>(k - 1)]) +
                         "; Save keeps the line as written");
  if (ends_in_a_line && !raw.empty()) j.warnings.push_back(unended_last_line(file, raw.size()));
  j.cell = cell;
  j.spg = spg;
  j.atoms = std::move(atoms);
  j.job_lines = std::move(lines);
  j.n_atoms = j.atoms.natoms;
  j.atom_lines.assign(static_cast<std::size_t>(j.n_atoms), text<130>());
  int n_bvpar = 0;
  for (int i = 1; i <= j.job_lines.nlines; ++i)
    if (u_case(j.job_lines(i).view().substr(0, 4)) == "BVPA") ++n_bvpar;
  j.n_bvpar = n_bvpar;
  j.bvpar_lines.assign(static_cast<std::size_t>(n_bvpar), text<80>());
  // The library may count atom lines that the front end's first-four-letters
  // rule does not see (an indented "Atom"): the rows left over stay blank, and
  // lines beyond the library's count are not taken.
  std::size_t atom = 0, bvpar = 0;
  for (int i = 1; i <= j.job_lines.nlines; ++i) {
    const std::string_view line = j.job_lines(i).view();
    const std::string upper = u_case(line);
    const std::string_view key = std::string_view(upper).substr(0, 4);
    if (key == "DIST") j.distance_flag = true;
    else if (key == "REST") j.restraints_flag = true;
    else if (key == "BVPA") {
      if (bvpar < j.bvpar_lines.size()) j.bvpar_lines[bvpar++] = after_first_blank(line);
    } else if (key == "DMAX") j.dmax_text = *dmax_shown(line);
    else if (key == "TOL ") j.tol_text = *tol_shown(line);
    else if (key == "TITL") j.job_title = from_column(line, 6);
    else if (key == "CELL") j.cell_text = from_column(upper, 5);
    else if (key == "SPGR") j.spg_text = from_column(line, 6);
    else if (key == "ATOM") {
      if (atom < j.atom_lines.size()) j.atom_lines[atom++] = from_column(line, 5);
    }
  }
  return true;
}

std::vector<std::string> zkf_lines(const kelvaro_job& j) {
  std::vector<std::string> out;
  out.push_back("Title " + j.job_title.str());
  out.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
  out.push_back("Cell  " + j.cell_text.str());
  out.push_back("!     Space Group");
  out.push_back("Spgr  " + j.spg_text.str());
  const std::size_t n_atoms = std::min(j.atom_lines.size(), static_cast<std::size_t>(std::max(j.n_atoms, 0)));
  // The lines kept from the file read: each after the atom it followed there,
  // or after the last atom when the job holds fewer now.
  const auto kept_after = [&](std::size_t atoms_before, bool last) {
    for (const auto& [k, line] : j.kept_lines)
      if (static_cast<std::size_t>(k) == atoms_before || (last && static_cast<std::size_t>(k) > atoms_before))
        out.push_back(line);
  };
  kept_after(0, n_atoms == 0);
  if (j.n_atoms > 0) {
    out.push_back("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (std::size_t i = 0; i < n_atoms; ++i) {
      out.push_back("Atom " + j.atom_lines[i].str());
      kept_after(i + 1, i + 1 == n_atoms);
    }
  }
  out.push_back("!   Kelvaro instructions ");
  if (j.distance_flag) out.push_back("DISTANCE ");
  if (j.restraints_flag) out.push_back("RESTRAINTS ");
  const std::size_t n_bvpar = std::min(j.bvpar_lines.size(), static_cast<std::size_t>(std::max(j.n_bvpar, 0)));
  for (std::size_t i = 0; i < n_bvpar; ++i) out.push_back("BVPARM " + j.bvpar_lines[i].str());
  out.push_back("DMAX " + std::string(j.dmax_text.view()));
  out.push_back("TOL  " + std::string(j.tol_text.view()));
  return out;
}

bool write_whole_file(const std::string& file, const std::string& text, std::string& message) {
  const std::string temp = file + ".tmp";
  const auto fail = [&](int error) {
    std::error_code ec;
    std::filesystem::remove(temp, ec);
    message = failed_write(file) + " (" + std::strerror(error != 0 ? error : EIO) + ")";
    return false;
  };
  std::FILE* f = std::fopen(temp.c_str(), "wb");
  if (f == nullptr) {
    message = failed_write(file) + " (" + std::strerror(errno) + ")";
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
  int error = written ? 0 : errno;
  if (std::fclose(f) != 0 && written) error = errno;
  if (!written || error != 0) return fail(error);
  // The file replaced keeps its permission bits.
  std::error_code ec;
  const std::filesystem::file_status old = std::filesystem::status(file, ec);
  if (!ec && std::filesystem::is_regular_file(old)) std::filesystem::permissions(temp, old.permissions(), ec);
  ec.clear();
  std::filesystem::rename(temp, file, ec);
  if (ec) return fail(ec.value());
  return true;
}

bool save_zkf_file(const kelvaro_job& j, const std::string& file, std::string& message) {
  std::string text;
  for (const std::string& l : zkf_lines(j)) text += l + "\n";
  return write_whole_file(file, text, message);
}

bool import_cif(kelvaro_job& j, const std::string& cif_file, const std::string& cif_name,
                const std::string& zkf_file, std::string& message) {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
  file_list lines;
  readn_set_xtal_structure_split(cif_file, cell, spg, atoms, "CIF", std::nullopt, nullptr, &lines);
  if (atoms.natoms <= 0 || err_form) {
    message = err_form ? err_form_mess.str() : std::string();
    if (message.empty()) message = zero_atoms_text;
    return false;
  }
  // Written to a temporary beside the keyword file, renamed over it once the
  // whole text is out (a write that fails at the close, as on a full disk,
  // leaves the earlier file and no temporary).
  int unit = -1;
  get_logunit(unit);
  if (unit < 0 || !unit_open_staged(unit, zkf_file)) {
    message = failed_write(zkf_file);
    return false;
  }
  bool ok = unit_write_line(unit, "Title   ZKF-file imported from CIF-file:" + cif_name);
  write_zkf(unit, cell, spg, atoms);
  ok = unit_write_line(unit, "DISTANCE") && ok;
  ok = unit_write_line(unit, "DMAX   3.200  0.000") && ok;
  if (!ok) unit_close(unit);  // the temporary goes with it
  if (!ok || !unit_commit(unit)) {
    message = failed_write(zkf_file);
    return false;
  }
  j.cell = cell;
  j.spg = spg;
  j.atoms = std::move(atoms);
  j.job_lines = std::move(lines);
  return true;
}

}  // namespace kelvaro_procedures
