// scattering_chemical_tables: element data, X-ray form factors, anomalous
// scattering and magnetic form factors, with lookups by chemical symbol.
//
// Each table is absent until its set routine fills it (the element table also
// on first use by a lookup) and absent again after its remove routine. Rows
// are numbered from 1 in the order of their keys: row n is Table[n - 1]. The
// module keeps no error state: a lookup that finds nothing gives its default.
#pragma once
#include <array>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"  // text<N>: blank-padded keys and names

// ELEMENT TABLE

struct chem_info_row {
  text<2> symbol;                  // upper case, blank-padded ("H ", "FE")
  text<12> name;
  int z = 0;
  float atomic_weight = 0;         // g/mol
  float covalent_radius = 0;       // Å, 0 where none
  float vdw_radius = 0;            // Å, 0 where none
  float atomic_volume = 0;         // cm³/mol, 0 where none
  std::array<int, 5> oxidation_states{};
  std::array<float, 5> ionic_radii{};  // Å, slot by slot with oxidation_states
  float fermi_length = 0;              // 10^-12 cm
  float incoherent_cross_section = 0;  // barn
  float absorption_cross_section = 0;  // barn
};

inline constexpr int chem_info_rows_count = 108;
inline std::vector<chem_info_row> Chem_Info;  // empty while absent

// Creates the table when absent and writes all 108 rows.
void set_chem_info();
// Frees the table; nothing when absent.
void remove_chem_info();

// Two-character chemical symbol of an atom label or species ("Fe3+" -> "Fe",
// "O_1" -> "O_"), written into chem_symbol (cut or blank-padded to its size).
// With z: the atomic number of the symbol's row (loads the table when absent);
// z is left as it was when the symbol is not in the table.
void get_chemsymb(std::string_view label, char* chem_symbol, std::size_t chem_symbol_len, int* z = nullptr);
template <std::size_t N>
void get_chemsymb(std::string_view label, text<N>& chem_symbol, int* z = nullptr) {
  get_chemsymb(label, chem_symbol.data(), N, z);
}
// Atomic weight of the symbol (no blanking of its second character), 0.0 when unknown.
void get_atomic_mass(std::string_view symbol, float& mass);
// Covalent radius in Å, 1.4 when unknown.
void get_covalent_radius(std::string_view symbol, float& radius);
// Bound coherent scattering length in 10^-12 cm, 0.0 when unknown.
void get_fermi_length(std::string_view symbol, float& length);
// Ionic radius of the oxidation state valence, 0.0 when the symbol or the state is unknown.
void get_ionic_radius(std::string_view symbol, int valence, float& radius);

// X-RAY FORM FACTORS
// f0(s) = sum a_i exp(-b_i s^2) + c, s = sin(theta)/lambda in 1/Å.

struct xray_form_row {
  text<4> symbol;  // lower case, ions with sign and charge ("fe+2")
  int z = 0;
  std::array<float, 4> a{};
  std::array<float, 4> b{};
  float c = 0;
};

inline constexpr int xray_form_rows_count = 214;
inline std::vector<xray_form_row> Xray_Form;

void set_xray_form();
void remove_xray_form();

// ANOMALOUS SCATTERING
// f' and f'' at the K-alpha lines of Cr, Fe, Cu, Mo and Ag, in that order.

struct anomalous_scfac_row {
  text<2> symbol;  // lower case ("fe", "h ")
  std::array<float, 5> fp{};
  std::array<float, 5> fpp{};
};

inline constexpr int anomalous_scfac_rows_count = 98;
inline std::vector<anomalous_scfac_row> Anomalous_ScFac;

void set_delta_fp_fpp();
void remove_delta_fp_fpp();

// MAGNETIC FORM FACTORS
// <j0>(s) = A exp(-a s^2) + B exp(-b s^2) + C exp(-c s^2) + D;
// <jl>(s) = s^2 (the same sum) for l = 2, 4, 6.

struct magnetic_form_row {
  text<4> symbol;
  std::array<float, 7> coefficients{};  // A, a, B, b, C, c, D
};

inline constexpr int magnetic_j0_rows_count = 116;
inline constexpr int magnetic_j2_rows_count = 95;
inline constexpr int magnetic_j4_rows_count = 95;
inline constexpr int magnetic_j6_rows_count = 38;
inline std::vector<magnetic_form_row> Magnetic_Form;  // <j0>
inline std::vector<magnetic_form_row> Magnetic_j2;
inline std::vector<magnetic_form_row> Magnetic_j4;
inline std::vector<magnetic_form_row> Magnetic_j6;

// Creates the four tables when absent and fills all their rows.
void set_magnetic_form();
// Frees the four tables.
void remove_magnetic_form();

// X-RAY TUBES
// Symbol (upper case) and the K-alpha1 and K-alpha2 wavelengths in Å of the
// common anode materials: Cr, Fe, Cu, Mo, Ag, Co, Ni in this order. Read only.
struct xray_tube_row {
  text<2> symbol;
  float kalpha1 = 0;
  float kalpha2 = 0;
};
inline constexpr int xray_tube_rows_count = 7;
extern const xray_tube_row Xray_Tubes[xray_tube_rows_count];

// The generated constants. Their bounds are left open here so that the
// generated source deduces each from its rows and checks it against the count.
namespace chemistry_data {
extern const chem_info_row chem_info_rows[];
extern const xray_form_row xray_form_rows[];
extern const anomalous_scfac_row anomalous_scfac_rows[];
extern const magnetic_form_row magnetic_j0_rows[];
extern const magnetic_form_row magnetic_j2_rows[];
extern const magnetic_form_row magnetic_j4_rows[];
extern const magnetic_form_row magnetic_j6_rows[];
}  // namespace chemistry_data
