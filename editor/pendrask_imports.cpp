// Imports of a crystal structure into a new job: a CIF (CIF -> PCR) or a SHELX
// instruction or result file (INS -> PCR) becomes a one-pattern, one-phase
// job carrying the file's title, cell, space group and atoms; every other
// value keeps a new job's default and nothing is refined.
//
// The file is read as chosen (whole lines, whatever the case of its
// extension), and the job code stays blank until the user saves, so the import
// never writes over a control file unasked. A file the structure readers
// refuse, or one with more atoms than a job holds, leaves the job in memory as
// it was and says why.
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "structure_files/io_formats.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

constexpr float eight_pi2 = 8.0f * std::numbers::pi_v<float> * std::numbers::pi_v<float>;

std::optional<std::vector<std::string>> whole_lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> v;
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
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
  ph.spg = s.spg;
  // A group built from operators gets its symbol from its Hall symbol: the
  // table's Hermann-Mauguin symbol when it is a table group, else the Hall
  // symbol itself (written as such).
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
  ph.Nsym = s.spg.num_ops;
  ph.Cen = s.spg.centric_code;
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
  const auto lines = whole_lines(path);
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

void convert(bool cif) {
  gui::file_request r;
  r.title = "Quorvel Editor Files";
  r.filters = gui::parse_filters(cif ? "Crystallographic Input File|*.cif|" : "SHELX Input File|*.ins;*.res|");
  r.initial = win.LastDirectory.empty() ? std::string() : win.LastDirectory + win.dir_sep;
  if (cif) r.initial += "*.cif";
  const auto path = gui::choose_file(r);
  if (!path) return;
  win.LastDirectory = folder_of(*path).substr(0, 80);
  if (cif ? read_ciffile(*path) : read_shxfile(*path)) {
    job_code = "";
    win.pcr_saved = 0;
    win.new_job = 1;
  }
  writeinfo_statusbar();
}

}  // namespace

bool read_ciffile(const std::string& path) { return read_file_into_job(path, true); }
bool read_shxfile(const std::string& path) { return read_file_into_job(path, false); }

void convert_cif2pcr() { convert(true); }
void convert_ins2pcr() { convert(false); }

}  // namespace pendrask
