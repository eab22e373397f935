// Imports of a crystal structure into a new job: a CIF (CIF -> PCR), a SHELX
// instruction or result file (INS -> PCR) or a keyword structure file (title,
// cell, spgr and atom lines) becomes a one-pattern, one-phase
// job carrying the file's title, cell, space group and atoms; every other
// value keeps a new job's default and nothing is refined.
//
// The file is read as chosen (whole lines, whatever the case of its
// extension), and the job code stays blank until the user saves, so the import
// never writes over a control file unasked. A file the structure readers
// refuse, or one with more atoms than a job holds, leaves the job in memory as
// it was and says why.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "base/long_lines.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "structure_files/io_formats.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

constexpr float eight_pi2 = 8.0f * std::numbers::pi_v<float> * std::numbers::pi_v<float>;

// The file's lines; nothing when it cannot be opened, or (said is then set,
// the box shown) when a line of it is longer than any line of an input.
std::optional<std::vector<std::string>> whole_lines(const std::string& path, bool& said) {
  said = false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> v;
  std::string l;
  long_line_said_here stop;
  while (bounded_getline(in, l, path, v.size() + 1)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  if (stop.line() > 0) {
    error_message(long_line_text(path, stop.line()));
    said = true;
    return std::nullopt;
  }
  return v;
}

// The structure read, before it becomes the job.
struct structure {
  std::string title;
  crystal_cell cell;
  std::array<float, 6> cell_values{};
  space_group spg;
  atom_list atoms;
  std::optional<float> lambda;  // SHELX: the CELL wavelength
};

// The phase's group and symbol. A group built from operators gets its symbol
// from its Hall symbol: the table's Hermann-Mauguin symbol when it is a table
// group, else the Hall symbol itself (written as such).
void set_group(pcr_phase& ph, const space_group& g) {
  ph.spg = g;
  const auto known = [](std::string_view t) { return !t.empty() && t != "unknown" && t != "?"; };
  if (!known(trim_right(ph.spg.hm_symbol.view()))) {
    get_hallsymb_from_gener(ph.spg);
    init_err_symm();
  }
  if (known(trim_right(ph.spg.hm_symbol.view()))) {
    ph.spg_symbol = std::string(trim_right(ph.spg.hm_symbol.view())).substr(0, 20);
  } else {
    std::string hall(trim_right(ph.spg.hall_symbol.view()));
    while (!hall.empty() && hall.front() == ' ') hall.erase(0, 1);
    ph.spg_symbol = hall.substr(0, 20);
    ph.symbol_kind = 1;
  }
  ph.Nsym = g.num_ops;
  ph.Cen = g.centric_code;
}

// The new job from the structure (the job in memory is replaced).
void build_job(const structure& s) {
  if (arrays_allocated == 0) {
    read_dimensions();
    allocate_arrays();
  }
  init_val();
  for (int p = 1; p <= max_patterns; ++p) data_file(p) = "";
  job.NPATT = 1;
  job.Nph = 1;
  job.single_pattern_form = 1;
  job.Pcr = 1;
  job.Aut = 1;
  pcr_phase& ph = job.phase(1);
  ph.pat(1).contrib = 1;
  ph.name = s.title.substr(0, 80);
  job.title = "COMM " + s.title.substr(0, 75);
  for (int c = 1; c <= 6; ++c) ph.pat(1).pattern_cell(c) = s.cell_values[static_cast<std::size_t>(c - 1)];
  if (s.spg.num_ops > 0) set_group(ph, s.spg);
  if (s.lambda) {
    pcr_pattern& r = job.pattern(1);
    r.lambda1 = *s.lambda;
    r.Lambda2 = *s.lambda;
    r.Ratio = 1.0f;
  }
  ph.Nat = s.atoms.natoms;
  for (int i = 1; i <= s.atoms.natoms; ++i) {
    const atom_type& a = s.atoms(i);
    pcr_atom& at = job.atom(i);
    at.Atom = std::string(trim_right(a.label.view())).substr(0, 4);
    at.Typ = std::string(trim_right(a.chem_symbol.view())).substr(0, 2);
    for (int k = 1; k <= 3; ++k) at.value(k) = a.x(k);
    const bool aniso = trim_right(a.th_type.view()) == "aniso";
    float b = aniso ? 0.0f : a.biso;
    if (s.lambda && b < 0.0f) b = 1.0f;
    at.value(4) = b;
    at.value(5) = a.occ;
    at.N_t = aniso ? 2 : 0;
    if (aniso)
      for (int k = 0; k < 6; ++k) at.value(13 + k) = a.u[static_cast<std::size_t>(k)];
  }
}

// The structure of a CIF or SHELX file, or nullopt after the message.
std::optional<structure> read_structure(const std::string& path, bool cif) {
  bool said = false;
  const auto lines = whole_lines(path, said);
  if (said) return std::nullopt;
  if (!lines) {
    error_message("The required input file wasn't found");
    return std::nullopt;
  }
  if (lines->empty()) {
    error_message("No lines could be read");
    return std::nullopt;
  }
  structure s;
  const int n = static_cast<int>(lines->size());
  init_err_form();
  init_err_symm();
  if (cif) {
    int from = 1;
    read_cif_title(*lines, from, n, s.title);
    from = 1;
    read_cif_cell(*lines, from, n, s.cell_values);
    init_err_form();
    readn_set_xtal_cif(*lines, n, s.cell, s.spg, s.atoms);
  } else {
    std::vector<file_line> l;
    l.reserve(lines->size());
    for (const std::string& t : *lines) l.emplace_back(t);
    int from = 1;
    read_shx_titl(l, from, n, s.title);
    from = 1;
    float lambda = 0;
    read_shx_cell(l, from, n, s.cell_values, nullptr, &lambda);
    s.lambda = lambda;
    init_err_form();
    readn_set_xtal_shx(l, n, s.cell, s.spg, s.atoms);
  }
  if (err_form || symm_error) {
    std::string why(trim_right((err_form ? err_form_mess : symm_error_message).view()));
    while (!why.empty() && why.front() == ' ') why.erase(0, 1);
    init_err_form();
    init_err_symm();
    error_message(path + ": " + why);
    return std::nullopt;
  }
  if (s.atoms.natoms > max_atoms) {
    error_message(path + ": " + std::to_string(s.atoms.natoms) + " atoms, more than the " +
                  std::to_string(max_atoms) + " a job holds");
    return std::nullopt;
  }
  while (!s.title.empty() && s.title.back() == ' ') s.title.pop_back();
  return s;
}

bool read_file_into_job(const std::string& path, bool cif) {
  const auto s = read_structure(path, cif);
  if (!s) return false;
  build_job(*s);
  active_menuoptions(1);
  return true;
}

// The open-file dialog (filter, name pattern after the last folder), the last
// folder, the reader; a job read has no job code until it is saved.
bool convert(std::string_view filter, std::string_view pattern, bool (*reader)(const std::string&)) {
  gui::file_request r;
  r.title = "Quorvel Editor Files";
  r.filters = gui::parse_filters(filter);
  r.initial = (win.LastDirectory.empty() ? std::string() : win.LastDirectory + win.dir_sep) + std::string(pattern);
  const auto path = gui::choose_file(r);
  if (!path) return false;
  win.LastDirectory = folder_of(*path).substr(0, 80);
  const bool read = reader(*path);
  if (read) {
    job_code = "";
    win.pcr_saved = 0;
    win.new_job = 1;
  }
  writeinfo_statusbar();
  return read;
}

// The words of a line.
std::vector<std::string> words(std::string_view l) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < l.size()) {
    while (i < l.size() && (l[i] == ' ' || l[i] == '\t')) ++i;
    const std::size_t b = i;
    while (i < l.size() && l[i] != ' ' && l[i] != '\t') ++i;
    if (i > b) w.emplace_back(l.substr(b, i - b));
  }
  return w;
}
std::optional<float> number(const std::string& w) {
  char* end = nullptr;
  const float v = std::strtof(w.c_str(), &end);
  if (end == w.c_str() || *end != '\0' || !std::isfinite(v)) return std::nullopt;
  return v;
}
// A line whose first word is the keyword (any case): the text after it.
std::optional<std::string> after_key(const std::string& line, std::string_view key) {
  const auto w = words(line);
  if (w.empty() || u_case(w[0]) != u_case(key)) return std::nullopt;
  const std::size_t at = line.find(w[0]) + w[0].size();
  std::string rest = line.substr(at);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.erase(0, 1);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
  return rest;
}

}  // namespace

bool read_asciifile(const std::string& path) {
  bool said = false;
  const auto lines = whole_lines(path, said);
  if (said) return false;
  if (!lines || lines->empty()) {
    error_message("No lines could be read");
    return false;
  }
  std::string title;
  std::optional<std::string> cell_text, symbol;
  std::vector<pcr_atom> atoms;
  for (const std::string& l : *lines) {
    if (const auto t = after_key(l, "title"); t && title.empty()) title = *t;
    if (const auto c = after_key(l, "cell"); c && !cell_text) cell_text = *c;
    if (const auto g = after_key(l, "spgr"); g && !symbol) symbol = *g;
    if (const auto a = after_key(l, "atom")) {
      const auto w = words(*a);
      std::vector<float> v;
      for (std::size_t i = 2; i < w.size(); ++i) {
        const auto x = number(w[i]);
        if (!x) break;
        v.push_back(*x);
      }
      if (w.size() < 2 || v.size() < 3) continue;
      if (atoms.size() >= static_cast<std::size_t>(max_atoms)) {
        error_message(path + ": more than " + std::to_string(max_atoms) + " atoms, the most a job holds");
        return false;
      }
      pcr_atom at;
      at.Atom = w[0].substr(0, 4);
      at.Typ = w[1].substr(0, 2);
      for (int k = 1; k <= 3; ++k) at.value(k) = v[static_cast<std::size_t>(k - 1)];
      at.value(4) = v.size() >= 4 ? v[3] : 1.0f;
      at.value(5) = v.size() >= 5 ? v[4] : 1.0f;  // the occupancy as written
      atoms.push_back(at);
    }
  }
  structure s;
  s.title = title;
  build_job(s);
  job.phase(1).name = "";
  std::vector<float> cell;
  for (const std::string& w : words(cell_text.value_or(""))) {
    const auto x = number(w);
    if (!x) break;
    cell.push_back(*x);
  }
  if (cell.size() != 6) {
    error_message("Cannot read Cell parameters!");
    active_menuoptions(1);
    return true;
  }
  for (int c = 1; c <= 6; ++c) job.phase(1).pat(1).pattern_cell(c) = cell[static_cast<std::size_t>(c - 1)];
  // The symbol as it stands; the group built from it is kept when it builds.
  const std::string sym = symbol.value_or("").substr(0, 20);
  space_group g;
  set_spacegroup(sym, g);
  if (!symm_error) {
    job.phase(1).spg = g;
    job.phase(1).Nsym = g.num_ops;
    job.phase(1).Cen = g.centric_code;
  }
  init_err_symm();
  job.phase(1).spg_symbol = sym;
  job.phase(1).Nat = static_cast<int>(atoms.size());
  for (std::size_t i = 0; i < atoms.size(); ++i) job.atom(static_cast<int>(i) + 1) = atoms[i];
  active_menuoptions(1);
  return true;
}

bool convert_ascii2pcr() { return convert("Ascii Input File|*.*|", "*.*", read_asciifile); }

bool read_ciffile(const std::string& path) { return read_file_into_job(path, true); }
bool read_shxfile(const std::string& path) { return read_file_into_job(path, false); }

bool convert_cif2pcr() { return convert("Crystallographic Input File|*.cif|", "*.cif", read_ciffile); }
bool convert_ins2pcr() { return convert("SHELX Input File|*.ins;*.res|", "", read_shxfile); }

}  // namespace pendrask
