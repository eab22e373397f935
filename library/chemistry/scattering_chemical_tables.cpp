/*
 * Copies constant rows into the shared global tables, frees them again, and looks up element data
 * by symbol. Symbols are reduced to a two-character upper-case key, which is searched for from the
 * first row of the element table. Only that table loads itself, on the first lookup that finds it
 * empty; the form-factor and anomalous tables stay empty until their set routines run.
 */
#include "chemistry/scattering_chemical_tables.h"

#include <algorithm>
#include <iterator>

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Fills a table from its constants: created when absent, every row rewritten.
template <class Row>
void fill(std::vector<Row>& table, const Row* rows, int count) {
  // Replaces the whole contents, so a second call leaves no duplicate rows, but pointers into the
  // old rows must not be used afterwards.
  table.assign(rows, rows + count);
}
template <class Row>
void release(std::vector<Row>& table) {
  // Swapping with an empty temporary gives the storage back; clear() would keep the capacity.
  std::vector<Row>().swap(table);
}

// The first two characters of s, blank-padded, with ASCII letters upper-cased.
std::array<char, 2> key_of(std::string_view s) {
  std::array<char, 2> k{' ', ' '};
  for (std::size_t i = 0; i < 2 && i < s.size(); ++i) k[i] = upper(s[i]);
  return k;
}

// The pointer refers into Chem_Info itself and lasts only until that table is refilled or
// released.
const chem_info_row* find_element(const std::array<char, 2>& k) {
  if (Chem_Info.empty()) set_chem_info();
  for (const auto& r : Chem_Info)
    if (r.symbol[0] == k[0] && r.symbol[1] == k[1]) return &r;
  return nullptr;
}

// Key of the radius and length lookups: the second character is blanked
// unless it is a letter, so "C1", "c+" and "C " all find carbon.
std::array<char, 2> element_key(std::string_view symbol) {
  auto k = key_of(symbol);
  if (!(k[1] >= 'A' && k[1] <= 'Z')) k[1] = ' ';
  return k;
}

}  // namespace

void set_chem_info() { fill(Chem_Info, chemistry_data::chem_info_rows, chem_info_rows_count); }
void remove_chem_info() { release(Chem_Info); }

void get_chemsymb(std::string_view label, char* chem_symbol, std::size_t chem_symbol_len, int* z) {
  // Leading blanks are skipped only here; the other lookups would turn " Fe" into the key " F".
  const std::size_t first = label.find_first_not_of(' ');
  label = first == std::string_view::npos ? std::string_view() : label.substr(first);
  char s[2] = {' ', ' '};
  for (std::size_t i = 0; i < 2 && i < label.size(); ++i) s[i] = label[i];
  // "O1" becomes "O ", while "O_1" keeps its underscore.
  if (std::string_view("1234567890+-.").find(s[1]) != std::string_view::npos) s[1] = ' ';
  s[0] = upper(s[0]);
  s[1] = lower(s[1]);
  assign_field(chem_symbol, chem_symbol_len, std::string_view(s, std::min<std::size_t>(2, chem_symbol_len)));
  if (!z) return;
  // The lookup uses the field as stored, so with a size of 1 "Fe" is looked up as "F".
  const auto* row = find_element(key_of(std::string_view(chem_symbol, std::min<std::size_t>(2, chem_symbol_len))));
  if (row) *z = row->z;
}

void get_atomic_mass(std::string_view symbol, float& mass) {
  mass = 0.0f;
  if (const auto* r = find_element(key_of(symbol))) mass = r->atomic_weight;
}

void get_covalent_radius(std::string_view symbol, float& radius) {
  // The default covers a missing row only: a row holding 0 gives 0, not 1.4.
  radius = 1.4f;
  if (const auto* r = find_element(element_key(symbol))) radius = r->covalent_radius;
}

void get_fermi_length(std::string_view symbol, float& length) {
  length = 0.0f;
  if (const auto* r = find_element(element_key(symbol))) length = r->fermi_length;
}

void get_ionic_radius(std::string_view symbol, int valence, float& radius) {
  radius = 0.0f;
  const auto* r = find_element(element_key(symbol));
  if (!r) return;
  // The first slot whose state equals valence wins, and its index picks the radius.
  for (int i = 0; i < 5; ++i)
    if (r->oxidation_states[static_cast<std::size_t>(i)] == valence) {
      radius = r->ionic_radii[static_cast<std::size_t>(i)];
      return;
    }
}

void set_xray_form() { fill(Xray_Form, chemistry_data::xray_form_rows, xray_form_rows_count); }
void remove_xray_form() { release(Xray_Form); }

void set_delta_fp_fpp() { fill(Anomalous_ScFac, chemistry_data::anomalous_scfac_rows, anomalous_scfac_rows_count); }
void remove_delta_fp_fpp() { release(Anomalous_ScFac); }

void set_magnetic_form() {
  fill(Magnetic_Form, chemistry_data::magnetic_j0_rows, magnetic_j0_rows_count);
  fill(Magnetic_j2, chemistry_data::magnetic_j2_rows, magnetic_j2_rows_count);
  fill(Magnetic_j4, chemistry_data::magnetic_j4_rows, magnetic_j4_rows_count);
  fill(Magnetic_j6, chemistry_data::magnetic_j6_rows, magnetic_j6_rows_count);
}

void remove_magnetic_form() {
  release(Magnetic_Form);
  release(Magnetic_j2);
  release(Magnetic_j4);
  release(Magnetic_j6);
}

#include "chemistry/scattering_chemical_tables_tubes.inc"
