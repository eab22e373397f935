// Empirical formulae of atom lists, molecules and crystals of molecules, and
// the conversion of molecules and crystals into atom lists.
#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "chemistry/scattering_chemical_tables.h"
#include "molecules/molecular_crystals.h"
#include "molecules/molecular_crystals_internal.h"

#include "molecules/molecular_crystals_messages.inc"

namespace msg = molecular_crystals_messages;
using molecular_crystals_detail::molec_fail;

namespace {

constexpr std::string_view unknown_target =
    "Error in Molec_to_AtomList: the coordinates asked for are not of the kind C, F, S or Z: ";
constexpr std::string_view unknown_source =
    "Error in Molec_to_AtomList: the molecule's coordinates are not of the kind C, F, S or Z: ";

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Upper-cased two-character key of a symbol.
std::array<char, 2> key(std::string_view s) {
  // Blanks fill the key so that a one-letter symbol matches the blank second character of its
  // table row: "c" gives C and a blank, "Cl" and "CL" both give CL. Characters after the second
  // are ignored.
  std::array<char, 2> k{' ', ' '};
  for (std::size_t i = 0; i < 2 && i < s.size(); ++i) k[i] = upper(s[i]);
  return k;
}

// The symbols of a molecule's atoms can be longer than an element symbol, so they are reduced by
// get_chemsymb first. Atom lists already hold a chem_symbol and go straight to key.
std::array<char, 2> chemsymb_key(std::string_view species) {
  text<2> s;
  get_chemsymb(species, s);
  return key(s.view());
}

// Counts per row of the element table, filled by the callers of write_formula.
struct element_counts {
  // Entry r belongs to row r of Chem_Info, so the table must not change between add and write.
  std::array<int, chem_info_rows_count> n{};
  bool loaded_here = false;

  element_counts() {
    // This must be read before set_chem_info fills the table, since afterwards a table loaded here
    // looks the same as one the caller had loaded. Only the former is freed in write, so a counter
    // that has been constructed must end in write.
    loaded_here = Chem_Info.empty();
    set_chem_info();
  }
  // A symbol without a row in the table is passed over: it shows neither in the formula nor in the
  // weight.
  void add(const std::array<char, 2>& k) {
    for (std::size_t r = 0; r < Chem_Info.size() && r < n.size(); ++r)
      if (Chem_Info[r].symbol[0] == k[0] && Chem_Info[r].symbol[1] == k[1]) {
        ++n[r];
        return;
      }
  }
  // Writes the formula in table order and its weight, then frees the table
  // when it was loaded here.
  void write(char* formula, std::size_t len, float* weight) {
    std::string f;
    long double w = 0;
    for (std::size_t r = 0; r < n.size() && r < Chem_Info.size(); ++r) {
      if (n[r] == 0) continue;
      f += Chem_Info[r].symbol[0];
      if (Chem_Info[r].symbol[1] != ' ') f += lower(Chem_Info[r].symbol[1]);
      char count[16];
      // The number is written even when it is 1, so a single carbon gives "C1". Above 99999 five
      // stars stand in the formula, while the weight still uses the true count.
      if (n[r] > 99999)
        std::snprintf(count, sizeof count, "*****");
      else
        std::snprintf(count, sizeof count, "%d", n[r]);
      f += count;
      w += static_cast<long double>(Chem_Info[r].atomic_weight) * n[r];
    }
    assign_field(formula, len, f);
    if (weight) *weight = static_cast<float>(w);
    // The table goes last because the loop above reads symbols and weights from it.
    if (loaded_here) remove_chem_info();
  }
};

// The result for nothing to count: an empty formula and weight zero, reached without loading the
// element table.
void no_atoms(char* formula, std::size_t len, float* weight) {
  assign_field(formula, len, {});
  if (weight) *weight = 0.0f;
}

// The stored counter and the array can disagree, so the loops run over what both allow: a counter
// of 12 over 10 entries gives 10, a negative one gives 0.
int count_of(int n, std::size_t size) { return std::clamp(n, 0, static_cast<int>(size)); }

}  // namespace

// ==== FORMULAE ====

void empiric_formula_fatom(const atom_list& Atm, char* Formula, std::size_t Formula_len, float* Form_Weight) {
  const int n = count_of(Atm.natoms, Atm.atom.size());
  if (n <= 0) return no_atoms(Formula, Formula_len, Form_Weight);
  element_counts c;
  for (int i = 1; i <= n; ++i) c.add(key(Atm(i).chem_symbol.view()));
  c.write(Formula, Formula_len, Form_Weight);
}

void empiric_formula_molec(const molecule& Molecule, char* Formula, std::size_t Formula_len, float* Form_Weight) {
  if (!Molecule.has_atoms()) return no_atoms(Formula, Formula_len, Form_Weight);
  element_counts c;
  for (const text<4>& s : Molecule.AtSymb) c.add(chemsymb_key(s.view()));
  c.write(Formula, Formula_len, Form_Weight);
}

void empiric_formula_molcrys(const molecular_crystal& Molcrys, char* Formula, std::size_t Formula_len,
                             float* Form_Weight) {
  const int na = count_of(Molcrys.atm_count, Molcrys.Atm.size());
  const int nm = count_of(Molcrys.mol_count, Molcrys.Mol.size());
  // One of the two kinds of content is enough; the formula sums free atoms and molecules into the
  // same counts.
  if (na <= 0 && nm <= 0) return no_atoms(Formula, Formula_len, Form_Weight);
  element_counts c;
  for (int i = 0; i < na; ++i) c.add(key(Molcrys.Atm[static_cast<std::size_t>(i)].chem_symbol.view()));
  for (int k = 0; k < nm; ++k) {
    const molecule& m = Molcrys.Mol[static_cast<std::size_t>(k)];
    // Molecules count here whether or not In_Crystal is set, whereas molcrys_to_atomlist takes
    // only those that have it.
    if (!m.has_atoms()) continue;
    for (const text<4>& s : m.AtSymb) c.add(chemsymb_key(s.view()));
  }
  c.write(Formula, Formula_len, Form_Weight);
}

// ==== ATOM LISTS ====

void molec_to_atomlist(const molecule& Molecule, atom_list& Atm, std::optional<std::string_view> Type,
                       const crystal_cell* Cell) {
  // Emptied before any check, so a refusal does not leave the atoms of an earlier call in the
  // list.
  deallocate_atom_list(Atm);
  if (!Molecule.has_atoms()) return;
  char target = 'F';
  if (Type) {
    // Leading blanks are skipped and one letter decides, in upper case only: "  S" asks for S, "s"
    // is refused. A blank text yields ' ', which is refused too, while an absent Type means F.
    const std::size_t first = Type->find_first_not_of(' ');
    target = first == std::string_view::npos ? ' ' : (*Type)[first];
  }
  const std::string_view kinds = "CFSZ";
  if (kinds.find(target) == std::string_view::npos) return molec_fail(unknown_target, target);
  const char source = Molecule.Coordinates_Type[0];
  if (kinds.find(source) == std::string_view::npos) return molec_fail(unknown_source, source);

  // The converters called below overwrite their argument when no output molecule is given, and
  // Molecule is const, so they work on this copy.
  molecule work = Molecule;
  // The conversion is judged by its own outcome; an earlier failure stays.
  const bool earlier = molec_error;
  const text<256> earlier_text = molec_error_text;
  // The two-step converters test this flag after each step; a flag left standing from an earlier
  // failure would make their first step look failed.
  molec_error = false;
  // The cell is demanded only by the pairs that cannot do without it, so a call such as C to S
  // works with a null Cell.
  auto need_cell = [&]() {
    if (!Cell) molec_fail(msg::molec_to_atomlist_cell);
    return Cell != nullptr;
  };
  // Source letter first, then target. Equal letters, such as "FF", match no branch and the
  // coordinates are copied as they are.
  const std::string pair{source, target};
  if (pair == "CF") {
    if (need_cell()) cartesian_to_fractional(work, *Cell);
  } else if (pair == "CS") {
    cartesian_to_spherical(work);
  } else if (pair == "CZ") {
    // A null Cell is allowed here: the converter then refuses a molecule in the crystal whose
    // first atom is away from the origin, as it cannot shift the centre.
    cartesian_to_zmatrix(work, nullptr, Cell);
  } else if (pair == "FC") {
    if (need_cell()) fractional_to_cartesian(work, *Cell);
  } else if (pair == "FS") {
    if (need_cell()) fractional_to_spherical(work, *Cell);
  } else if (pair == "FZ") {
    if (need_cell()) fractional_to_zmatrix(work, *Cell);
  } else if (pair == "SC") {
    spherical_to_cartesian(work);
  } else if (pair == "SF") {
    if (need_cell()) spherical_to_fractional(work, *Cell);
  } else if (pair == "SZ") {
    spherical_to_zmatrix(work, nullptr, Cell);
  } else if (pair == "ZC") {
    zmatrix_to_cartesian(work);
  } else if (pair == "ZF") {
    if (need_cell()) zmatrix_to_fractional(work, *Cell);
  } else if (pair == "ZS") {
    zmatrix_to_spherical(work);
  }
  // A failed conversion keeps its own message, which replaces the earlier one, and the list stays
  // empty.
  if (molec_error) return;
  if (earlier) {
    molec_error = true;
    molec_error_text = earlier_text;
  }

  const int n = work.N_Atoms;
  allocate_atom_list(n, Atm);
  if (Atm.natoms != n) return;
  for (int i = 1; i <= n; ++i) {
    const auto k = static_cast<std::size_t>(i - 1);
    atom_type& a = Atm(i);
    a.label = work.AtName[k].view();
    // The element symbol is derived from the same text that scatt_symbol keeps unreduced.
    get_chemsymb(work.AtSymb[k].view(), a.chem_symbol);
    a.scatt_symbol = work.AtSymb[k];
    a.active = true;
    a.z = work.AtZ[k];
    a.mult = 1;
    // The three numbers are of the target kind: for Z they are distance, angle and torsion, not a
    // position.
    a.x = work.I_coor[k];
    a.x_sigma = vec3f{};
    a.x_mul = work.mI_Coor[k];
    a.x_refcode = work.lI_coor[k];
    a.occ = work.occ[k];
    a.occ_sigma = 0;
    a.occ_mul = work.mocc[k];
    a.occ_refcode = work.locc[k];
    a.biso = work.biso[k];
    a.biso_sigma = 0;
    a.biso_mul = work.mbiso[k];
    a.biso_refcode = work.lbiso[k];
    a.u_type = "none";
    a.th_type = "isotr";
  }
}

void molcrys_to_atomlist(const molecular_crystal& Molcrys, atom_list& Atm) {
  deallocate_atom_list(Atm);
  const int na = count_of(Molcrys.atm_count, Molcrys.Atm.size());
  const int nm = count_of(Molcrys.mol_count, Molcrys.Mol.size());
  auto placed = [&](const molecule& m) { return m.In_Crystal && m.has_atoms(); };
  // The total uses the same test as the filling loop, which writes without a bounds check. Two
  // free atoms and placed molecules of 5 and 3 atoms give 10, and filled runs 2, 7, 10.
  int n = na;
  for (int k = 0; k < nm; ++k)
    if (placed(Molcrys.Mol[static_cast<std::size_t>(k)])) n += Molcrys.Mol[static_cast<std::size_t>(k)].N_Atoms;
  if (n <= 0) return;
  allocate_atom_list(n, Atm);
  if (Atm.natoms != n) return;
  std::copy_n(Molcrys.Atm.begin(), na, Atm.atom.begin());
  int filled = na;
  atom_list part;
  for (int k = 0; k < nm; ++k) {
    const molecule& m = Molcrys.Mol[static_cast<std::size_t>(k)];
    if (!placed(m)) continue;
    const bool earlier = molec_error;
    // Cleared so that the test after the call sees only this molecule's outcome; the saved flag
    // returns once the molecule has passed.
    molec_error = false;
    molec_to_atomlist(m, part, "F", &Molcrys.cell);
    if (molec_error) {
      // The list keeps the atoms filled before the refused molecule.
      Atm.atom.resize(static_cast<std::size_t>(filled));
      Atm.natoms = filled;
      return;
    }
    molec_error = earlier;
    std::copy(part.atom.begin(), part.atom.end(), Atm.atom.begin() + filled);
    filled += part.natoms;
  }
}
