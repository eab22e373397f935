// atom_module: the keyword structure file writer.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "atoms/atom_module.h"
#include "base/fortran_format.h"    // ffmt
#include "base/units.h"             // unit_write_line
#include "symmetry/symmetry_tables.h"  // spgr_table_row: a group's row by its operators
#include "text/string_utilities.h"  // setnum_std

namespace {

// The text in a field of width w: blank-padded when shorter, else as it is
// and one blank after it, so that the next field never joins it.
void put_field(std::string& line, std::string_view t, std::size_t w) {
  line += t;
  if (t.size() < w)
    line.append(w - t.size(), ' ');
  else
    line += ' ';
}

// True when the text reads back as the value to six significant digits.
bool keeps_value(const std::string& t, float value) {
  const double back = std::strtod(t.c_str(), nullptr);
  return std::fabs(back - static_cast<double>(value)) <= 1.0e-6 * std::fabs(static_cast<double>(value));
}

// The value with its deviation in a field of width w. A value without a
// deviation has five decimals, more (up to nine) when five would change it
// (1/3, or a beta of 0.00067277), so that nothing is cut.
void put_value(std::string& line, float value, float sigma, std::size_t w) {
  std::string t;
  setnum_std(value, sigma, t);
  if (!(std::fabs(sigma) >= 1.0e-7f) && std::isfinite(value) && std::fabs(value) <= 999999.0f) {
    for (int n = 6; n <= 9 && !keeps_value(t, value); ++n) {
      std::string f = ffmt("(f30." + std::to_string(n) + ")", value);
      while (!f.empty() && (f.back() == '\n' || f.back() == '\r')) f.pop_back();
      t = std::string(trim_both(f));
      if (t[0] != '-') t = " " + t;
    }
  }
  put_field(line, t, w);
}

// Six values with their deviations in fields of 14 columns.
void put_six(std::string& line, const adp6& v, const adp6& s) {
  for (std::size_t k = 0; k < 6; ++k) put_value(line, v[k], s[k], 14);
}

// True when both groups hold the same operators, translations compared
// modulo whole cell translations.
bool same_group(const space_group& a, const space_group& b) {
  if (a.multiplicity != b.multiplicity || a.multiplicity <= 0) return false;
  for (int i = 0; i < a.multiplicity; ++i) {
    bool found = false;
    for (int j = 0; j < b.multiplicity && !found; ++j) {
      const sym_oper &p = a.ops[static_cast<std::size_t>(i)], &q = b.ops[static_cast<std::size_t>(j)];
      if (!(p.rotation == q.rotation)) continue;
      found = true;
      for (int k = 0; k < 3; ++k) {
        const float d = p.translation[k] - q.translation[k];
        if (std::fabs(d - std::round(d)) > 1.0e-4f) found = false;
      }
    }
    if (!found) return false;
  }
  return true;
}

// The symbol of the Spgr line: the first of these texts from which the
// reader (set_spacegroup without a mode) builds this very group: the
// Hermann-Mauguin symbol, the Hall symbol, the Hall symbol derived from the
// operators (a group built from a CIF's symmetry loop or SHELX SYMM lines
// has no symbol of its own), the Hermann-Mauguin or Hall symbol of the table
// row that holds these operators; blank when none of them does. The
// symmetry module's state is left as it was.
std::string group_symbol(const space_group& spg) {
  const bool err = symm_error;
  const text<150> mess = symm_error_message;
  const bool hex = current_hexagonal;
  const int lat = current_lattice_type, nlat = current_num_lattice;
  const text<1> letter = current_lattice_letter;
  const lattice_vector_set vectors = current_lattice_vectors;
  std::string symbol;
  auto reads_back = [&spg](std::string_view text) {
    if (trim_both(text).empty()) return false;
    auto g = std::make_unique<space_group>();
    set_spacegroup(trim_both(text), *g);
    return !symm_error && same_group(*g, spg);
  };
  std::vector<std::string> candidates = {std::string(spg.hm_symbol.trimmed()), std::string(spg.hall_symbol.trimmed())};
  bool found = false;
  for (const std::string& c : candidates)
    if (!found && reads_back(c)) {
      symbol = c;
      found = true;
    }
  if (!found) {
    auto copy = std::make_unique<space_group>(spg);
    std::string hall;
    init_err_symm();
    get_hallsymb_from_gener(*copy, &hall);
    if (!symm_error && reads_back(hall)) {
      symbol = std::string(trim_both(hall));
      found = true;
    }
  }
  for (int row = 1; row <= spgr_info_rows_count && !found && spg.multiplicity > 0; ++row) {
    const spgr_info_row& r = spgr_table_row(row);
    auto k = std::make_unique<space_group>();
    set_spacegroup(r.hall.view(), *k, "HAL");
    if (symm_error || !same_group(*k, spg)) continue;
    for (const std::string_view c : {r.hm.view(), r.hall.view()})
      if (!found && reads_back(c)) {
        symbol = std::string(trim_both(c));
        found = true;
      }
  }
  symm_error = err;
  symm_error_message = mess;
  current_hexagonal = hex;
  current_lattice_type = lat;
  current_num_lattice = nlat;
  current_lattice_letter = letter;
  current_lattice_vectors = vectors;
  return symbol;
}

}  // namespace

void write_zkf(int lun, const crystal_cell& cell, const space_group& spg, const atom_list& atoms) {
  unit_write_line(lun, "!  Automatically generated ZKF file (Write_ZKF)");
  unit_write_line(lun, "!  ");
  std::string line = "Cell ";
  for (int k = 0; k < 3; ++k) put_value(line, cell.cell_lengths[k], cell.sigma_lengths[k], 12);
  for (int k = 0; k < 3; ++k) put_value(line, cell.cell_angles[k], cell.sigma_angles[k], 12);
  unit_write_line(lun, line);
  std::string symbol = group_symbol(spg);
  if (symbol.empty() && spg.multiplicity > 0) {
    // A group that no symbol rebuilds (a reverse-setting R group, a
    // supercell's centring): its operators, one Symm line each.
    for (int k = 0; k < spg.multiplicity; ++k)
      unit_write_line(lun, "Symm  " + std::string(spg.op_texts[static_cast<std::size_t>(k)].trimmed()));
  } else {
    if (symbol.empty()) symbol = std::string(spg.hm_symbol.view());
    symbol.resize(std::max<std::size_t>(symbol.size(), 20), ' ');
    unit_write_line(lun, "Spgr  " + symbol);
  }
  write_atoms_zkf(atoms, lun, &cell);
}

void write_atoms_zkf(const atom_list& atoms, std::optional<int> lun, const crystal_cell* cell) {
  const int u = lun.value_or(unit_stdout);
  unit_write_line(u, "!     Atom   Type       x/a           y/b           z/c           Biso          Occ");
  const int n = std::min<int>(atoms.natoms, static_cast<int>(atoms.atom.size()));
  for (int i = 1; i <= n; ++i) {
    const atom_type& a = atoms(i);
    std::string line = "Atom   ";
    put_field(line, a.label.trimmed(), 7);
    // An atom without a species gets the letters its label begins with:
    // a blank field would shift every column after it.
    std::string species(a.scatt_symbol.blank() ? a.chem_symbol.trimmed() : a.scatt_symbol.trimmed());
    if (species.empty()) {
      for (const char c : a.label.trimmed()) {
        if (!std::isalpha(static_cast<unsigned char>(c)) || species.size() == 2) break;
        species += c;
      }
      if (species.empty()) species = "X";
    }
    put_field(line, species, 7);
    for (int k = 0; k < 3; ++k) put_value(line, a.x[k], a.x_sigma[k], 14);
    put_value(line, a.biso, a.biso_sigma, 14);
    put_value(line, a.occ, a.occ_sigma, 14);
    if (a.moment != 0.0f || a.charge != 0.0f) {
      put_value(line, a.moment, 0.0f, 14);
      put_value(line, a.charge, 0.0f, 14);
    }
    unit_write_line(u, line);
    if (!(a.th_type == "aniso")) continue;
    if (a.u_type == "beta") {
      line = "Beta   ";
      put_six(line, a.u, a.u_sigma);
      unit_write_line(u, line);
      if (cell) {
        line = "!U_ij  ";
        put_six(line, convert_betas_u(a.u, *cell), convert_betas_u(a.u_sigma, *cell));
        unit_write_line(u, line);
      }
    } else if (a.u_type == "u_ij" || a.u_type == "b_ij") {
      line = a.u_type == "u_ij" ? "U_ij  " : "B_ij  ";
      put_six(line, a.u, a.u_sigma);
      unit_write_line(u, line);
      if (cell) {
        line = "!Beta  ";
        const bool is_u = a.u_type == "u_ij";
        put_six(line, is_u ? convert_u_betas(a.u, *cell) : convert_b_betas(a.u, *cell),
                is_u ? convert_u_betas(a.u_sigma, *cell) : convert_b_betas(a.u_sigma, *cell));
        unit_write_line(u, line);
      }
    }
  }
}
