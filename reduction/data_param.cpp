#include "reduction/data_param.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "base/long_lines.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/crystal_types.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace data_param {
namespace {

std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

std::string_view from_column(std::string_view line, std::size_t column) {
  return line.size() >= column ? line.substr(column - 1) : std::string_view();
}

std::string_view after_blank(std::string_view line) {
  const std::size_t p = line.find(' ');
  return p == std::string_view::npos ? std::string_view() : left_adjusted(line.substr(p + 1));
}

bool reals(std::string_view text, std::span<float> out) {
  if (read_list_reals(text, out) != list_status::ok) return false;
  return std::all_of(out.begin(), out.end(), [](float x) { return std::isfinite(x); });
}

bool matrix(std::string_view text, mat3f& m) {
  std::array<float, 9> v{};
  if (!reals(text, v)) return false;
  m = mat3f::from_rows(v);
  return true;
}

int twin_error(const char* item) {
  error_message(std::string("Error reading the TWIN law file, item: ") + item);
  return -1;
}

}  // namespace

int read_twinlaw(const std::vector<std::string>& lines, std::size_t& i, front_state& s) {
  s.num_domains = 0;
  for (; i < lines.size(); ++i) {
    std::string spaced = lines[i];
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');  // a tab is a blank between words
    const std::string_view line = left_adjusted(spaced);
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    const std::string key = padded(line, 8);
    const std::string_view value = from_column(line, 9);
    if (key == "TWIN_nam") {
      s.twin_name = left_adjusted(value);
    } else if (key == "TWIN_typ") {
      std::array<int, 1> t{};
      if (read_list_ints(value, t) != list_status::ok) return twin_error("TWIN_typ");
      if (t[0] < 1 || t[0] > 3) {
        error_message("Illegal TWIN_typ: It should be 1,2 or 3!");
        return -1;
      }
      s.twin_type = t[0];
    } else if (key == "TWIN_trf") {
      if (!matrix(value, s.ub_trf)) return twin_error("TWIN_trf");
      s.ub_trf_known = true;
    } else if (key == "TWIN_mat") {
      if (s.num_domains >= 24) {
        error_message("Too many domains in the TWIN law file (at most 24 TWIN_mat lines)");
        return -1;
      }
      if (!matrix(value, s.domains[static_cast<std::size_t>(s.num_domains)])) return twin_error("TWIN_mat");
      ++s.num_domains;
    } else if (key == "TWIN_ubm") {
      if (!matrix(value, s.ub)) return twin_error("TWIN_ubm");
      s.ub_known = true;
    } else if (key == "TWIN_mac") {
      s.machine = left_adjusted(value);
    } else if (key == "TWIN_spg") {
      std::string_view v = left_adjusted(value);
      const std::size_t bang = v.find('!');
      if (bang != std::string_view::npos) v = v.substr(0, bang);
      s.domain_spg = trim_right(v);
      s.domain_spg_known = !s.domain_spg.blank();
    } else if (key == "TWIN_end") {
      return 0;
    }
  }
  return 0;
}

namespace {

// A formatted field without its line end.
std::string one(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string right(const std::string& s) { return std::string(trim_right(one(s))); }

std::string trimmed(std::string_view s) { return std::string(trim_both(one(std::string(s)))); }

std::string matrix_text(const char* layout, const mat3f& m, bool trim_left = true) {
  const std::string t = ffmt_apart(layout, m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3), m(3, 1), m(3, 2), m(3, 3));
  return trim_left ? trimmed(t) : std::string(trim_right(one(t)));
}

}  // namespace

namespace {
std::vector<std::pair<std::string, std::string>> units_of(const front_state& s);
}

void init_variables(front_state& s) { s = front_state{}; }

int read_sorvane_file(const std::string& file_name, front_state& state) {
  const std::string path = normal_path(file_name);
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    error_message("Open procedure was impossible for the Input Sorvane File! " + file_name + " is a folder");
    return -1;
  }
  if (!file_exists(path)) {
    error_message("Cannot Found the Input Sorvane File! " + file_name);
    return -1;
  }
  long_line_said_here stop;  // a line over any input's: said in this box
  auto lines = read_text_lines(path);
  if (!lines) {
    error_message(stop.line() > 0 ? long_line_text(file_name, stop.line())
                                  : "Open procedure was impossible for the Input Sorvane File! " + file_name);
    return -1;
  }
  // The job is read aside: a file refused leaves the one shown before whole.
  front_state s = state;
  bool any_keyword = false;
  // A value the program refuses is refused here, naming the line and file.
  const auto bad_value = [&](const char* key, std::size_t i) {
    error_message(std::string("Error reading the value of ") + key + " in line " + std::to_string(i + 1) +
                  " of the file " + file_name);
    return -1;
  };
  std::vector<std::string> unknown;  // lines of a keyword the file does not know, said
  for (std::size_t i = 0; i < lines->size(); ++i) {
    std::string spaced = (*lines)[i];
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');  // a tab is a blank between words
    const std::string_view line = left_adjusted(spaced);
    if (line.empty() || line[0] == '!') continue;
    const std::string key = u_case(padded(line, 5));
    // A first line that is no keyword line is the title, as the console program
    // reads it (files written by hand or for the console program): kept, so a
    // save does not lose it.
    static constexpr std::string_view keys[] = {"TITLE", "INPFI", "OUTFI", "KVEC ", "TRANS", "SCALE",
                                                "SPGR ", "EPSIL", "NFRDL", "CELL ", "WAVE ", "HKL_T",
                                                "WARN ", "POWDE", "DOMAI", "TWIN "};
    const bool keyword = std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
    if (i == 0 && !keyword) {
      // Not text: the file is no control file (a binary file's bytes are no title).
      if (std::any_of(line.begin(), line.end(), [](char c) { return c >= 0 && c < ' ' && c != '\t' && c != '\r'; }))
        break;
      s.title = line;
      continue;
    }
    any_keyword = any_keyword || keyword;
    if (!keyword && i > 0 && std::isalpha(static_cast<unsigned char>(line[0])) != 0 &&
        u_case(padded(line, 5)) != "TWIN_")
      unknown.push_back(unknown_keyword_text(file_name, static_cast<int>(i + 1), line));
    if (key == "TITLE") {
      s.title = left_adjusted(from_column(line, 6));
    } else if (key == "INPFI") {
      s.reflection_file = after_blank(line);
    } else if (key == "OUTFI") {
      s.code = after_blank(line);
    } else if (key == "KVEC ") {
      std::array<float, 3> k{};
      if (!reals(from_column(line, 6), k)) {
        error_message("Error reading the propagation vector! (line " + std::to_string(i + 1) + " of the file " +
                      file_name + ")");
        return -1;
      }
      s.kvec = vec3f{{k[0], k[1], k[2]}};
      s.kvec_valid = true;
    } else if (key == "TRANS") {
      if (!matrix(after_blank(line), s.trans)) return bad_value("TRANSF", i);
      s.trans_known = true;
    } else if (key == "SCALE") {
      std::array<float, 1> v{};
      if (!reals(from_column(line, 7), v)) return bad_value("SCALE", i);
      s.scale_known = true;
      s.scale = v[0];
    } else if (key == "SPGR ") {
      s.spg = left_adjusted(from_column(line, 6));
      // The group the console program builds before it reads reflections.
      if (const std::string why = group_refusal(s.spg.trimmed()); !why.empty()) {
        error_message("The space group " + std::string(s.spg.trimmed()) + " in line " + std::to_string(i + 1) +
                      " of the file " + file_name + " cannot be built: " + why);
        return -1;
      }
    } else if (key == "EPSIL") {
      std::array<float, 1> v{};
      if (!reals(from_column(line, 7), v)) return bad_value("EPSIL", i);
      s.epsil_known = true;
      s.epsil = v[0];
    } else if (key == "NFRDL") {
      s.friedel = false;
    } else if (key == "CELL ") {
      if (!reals(from_column(line, 6), s.cell)) return bad_value("CELL", i);
      // The cell the console program would build, with edges a cell can have.
      if (const std::string why = cell_refusal(s.cell); !why.empty()) {
        error_message(why + " in line " + std::to_string(i + 1) + " of the file " + file_name);
        return -1;
      }
      s.cell_known = true;
    } else if (key == "WAVE ") {
      std::array<float, 1> v{};
      if (!reals(from_column(line, 6), v)) return bad_value("WAVE", i);
      s.lambda_known = true;
      s.lambda = v[0];
    } else if (key == "HKL_T") {
      std::array<int, 1> v{};
      if (read_list_ints(from_column(line, 6), v) != list_status::ok) return bad_value("HKL_T", i);
      s.kind = v[0];
    } else if (key == "WARN ") {
      std::array<float, 1> v{};
      if (!reals(from_column(line, 6), v)) return bad_value("WARN", i);
      s.warn_known = true;
      s.warn = v[0];
    } else if (key == "POWDE") {
      s.powder = true;
    } else if (key == "DOMAI") {
      s.domain = true;
    } else if (key == "TWIN ") {
      s.twin = true;
      ++i;
      if (read_twinlaw(*lines, i, s) != 0) return -1;
    }
  }
  if (!any_keyword) {
    error_message("No keyword of a Sorvane control file in the file " + file_name);
    return -1;
  }
  // The cell the console program asks of the file before it reads
  // reflections (a file cut before its CELL line). Its wavelength may be
  // left to the Run: a new job is saved without one.
  const bool needs_cell = s.kind == 0 || s.kind == 1 || s.kind == 7 || s.kind == 8;
  if (needs_cell && !s.cell_known) {
    error_message("UNIT CELL not GIVEN! Modify your input file. (" + file_name + ")");
    return -1;
  }
  // The console program builds the group of the file before anything else.
  if (s.spg.blank()) {
    error_message(no_group_text(file_name));
    return -1;
  }
  // A last line without its line end may be a file cut short inside it (its
  // last value cut into another value): read, but said.
  s.warnings = std::move(unknown);
  if (!lines->empty() && !file_ends_with_line_end(path)) s.warnings.push_back(unended_last_line(file_name, lines->size()));
  s.source_lines = std::move(*lines);
  s.source_units = units_of(s);
  state = std::move(s);
  return 0;
}

std::string no_group_text(std::string_view file_name) {
  return "No space group: the file " + std::string(file_name) + " has no SPGR line, or a blank one";
}

std::string cell_refusal(const std::array<float, 6>& c) {
  crystal_cell built;
  set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, built);
  if (crys_error) return std::string(trim_both(crys_error_message.view()));
  if (std::any_of(c.begin(), c.begin() + 3, [](float e) { return e > longest_cell_edge; }))
    return "A cell edge beyond 1000000 angstroms";
  return {};
}

std::string group_refusal(std::string_view symbol) {
  if (trim_both(symbol).empty()) return {};
  space_group group;
  set_spacegroup(trim_both(symbol), group);
  return symm_error ? std::string(trim_both(symm_error_message.view())) : std::string();
}

namespace {

// The lines the writer writes for the state, one entry a keyword (its first
// word), the twin block one entry.
std::vector<std::pair<std::string, std::string>> units_of(const front_state& s) {
  // Numbers kept apart: a value too wide for its field is written whole with
  // a blank before it, so that the reader takes back what the job holds.
  std::vector<std::pair<std::string, std::string>> u;
  auto line = [&](const std::string& l) {
    const std::string key = l.substr(0, l.find(' '));
    if (!u.empty() && u.back().first == "TWIN" && key.rfind("TWIN_", 0) == 0) u.back().second += l + "\n";
    else u.emplace_back(key, l + "\n");
  };
  line("TITLE " + trimmed(s.title.view()));
  line("INPFIL " + trimmed(s.reflection_file.view()));
  line("OUTFIL " + trimmed(s.code.view()));
  if (s.cell_known)
    line("CELL " + trimmed(ffmt_apart("(3F12.6,3F12.4)", s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5])));
  if (!s.spg.blank()) line("SPGR " + trimmed(s.spg.view()));
  if (s.lambda_known) line("WAVE " + trimmed(ffmt_apart("(F12.5)", s.lambda)));
  line("HKL_T " + right(ffmt_apart("(I4)", s.kind)));
  if (s.trans_known) line("TRANSF " + matrix_text("(9F12.4)", s.trans));
  if (!s.friedel) line("NFRDL ");
  if (s.scale_known) line("SCALE " + right(ffmt_apart("(G12.4)", s.scale)));
  if (s.powder) line("POWDER ");
  if (s.epsil_known) line("EPSIL " + right(ffmt_apart("(F12.4)", s.epsil)));
  if (s.warn_known) line("WARN " + right(ffmt_apart("(F12.4)", s.warn)));
  if (s.kvec_valid) line("KVEC " + right(ffmt_apart("(3F12.4)", s.kvec[0], s.kvec[1], s.kvec[2])));
  if (s.domain) line("DOMAIN ");
  if (s.twin) {
    line("TWIN ");
    line("TWIN_nam " + trimmed(s.twin_name.view()));
    line("TWIN_typ " + right(ffmt_apart("(I4)", s.twin_type)));
    if (s.ub_trf_known) line("TWIN_trf " + matrix_text("(9F12.4)", s.ub_trf, false));
    for (int d = 0; d < s.num_domains; ++d)
      line("TWIN_mat " + matrix_text("(9F12.4)", s.domains[static_cast<std::size_t>(d)], false));
    if (s.ub_known) line("TWIN_ubm " + matrix_text("(9F12.4)", s.ub, false));
    line("TWIN_mac " + trimmed(s.machine.view()));
    if (s.domain_spg_known) line("TWIN_spg " + trimmed(s.domain_spg.view()));
    line("TWIN_end ");
  }
  return u;
}

// The writer's keyword of a line of a control file, as the reader takes it
// (by its first five letters); "TWIN" for the lines of the twin block, "" for
// a line the writer does not write (a comment, a keyword of no reader).
std::string unit_of_line(std::string_view raw, bool first, bool& in_twin) {
  const std::string_view line = left_adjusted(raw);
  if (line.empty() || line[0] == '!') return {};
  const std::string key = u_case(padded(line, 5));
  if (in_twin) {
    if (key.rfind("TWIN_", 0) == 0) {
      if (u_case(line.substr(0, std::min<std::size_t>(8, line.size()))) == "TWIN_END") in_twin = false;
      return "TWIN";
    }
    in_twin = false;
  }
  static constexpr std::pair<std::string_view, std::string_view> keys[] = {
      {"TITLE", "TITLE"}, {"INPFI", "INPFIL"}, {"OUTFI", "OUTFIL"}, {"KVEC ", "KVEC"},   {"TRANS", "TRANSF"},
      {"SCALE", "SCALE"}, {"SPGR ", "SPGR"},   {"EPSIL", "EPSIL"},  {"NFRDL", "NFRDL"},  {"CELL ", "CELL"},
      {"WAVE ", "WAVE"},  {"HKL_T", "HKL_T"},  {"WARN ", "WARN"},   {"POWDE", "POWDER"}, {"DOMAI", "DOMAIN"},
      {"TWIN ", "TWIN"}};
  for (const auto& [k, unit] : keys)
    if (key == k) {
      if (unit == "TWIN") in_twin = true;
      return std::string(unit);
    }
  // The first line that is no keyword line is the title.
  return first && std::none_of(line.begin(), line.end(), [](char c) { return c >= 0 && c < ' ' && c != '\t'; })
             ? "TITLE"
             : std::string();
}

}  // namespace

int write_sorvane_file(const std::string& file_name, const front_state& s) {
  const auto units = units_of(s);
  std::string o;
  if (s.source_lines.empty()) {
    for (const auto& [key, text] : units) o += text;
  } else {
    // The file read, line by line: what the writer does not write stays; a
    // keyword whose values did not change keeps its lines as they were; one
    // that changed takes the writer's line in the place of its first line.
    const auto find = [](const std::vector<std::pair<std::string, std::string>>& v, const std::string& key) {
      const auto it = std::find_if(v.begin(), v.end(), [&](const auto& e) { return e.first == key; });
      return it == v.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
    };
    std::vector<std::string> placed;
    bool in_twin = false;
    for (std::size_t i = 0; i < s.source_lines.size(); ++i) {
      const std::string& l = s.source_lines[i];
      const std::string key = unit_of_line(l, i == 0, in_twin);
      const auto now = find(units, key);
      if (key.empty() || (now && now == find(s.source_units, key))) {
        o += l + "\n";
        if (!key.empty()) placed.push_back(key);
      } else if (now && std::find(placed.begin(), placed.end(), key) == placed.end()) {
        o += *now;
        placed.push_back(key);
      }
    }
    for (const auto& [key, text] : units)
      if (std::find(placed.begin(), placed.end(), key) == placed.end()) o += text;
  }
  const file_replacement r = replace_whole_file(normal_path(file_name), o);
  if (r.error == 0) return 0;
  error_message("Save procedure was impossible for the Input Sorvane File! " + file_name + ": " + r.reason);
  return -1;
}

}  // namespace data_param
