// Empirical formulae and the atom lists of molecules and crystals of molecules.
#include <gtest/gtest.h>

#include <string>

#include "chemistry/scattering_chemical_tables.h"
#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

// Reads a weight from a table that it loads and frees itself, so a table the caller had loaded is
// gone afterwards. Rows count from 1, hence the subtraction, and the weight is copied out before
// the table it lives in is removed.
float weight_of(int row) {
  set_chem_info();
  const float w = Chem_Info[static_cast<std::size_t>(row - 1)].atomic_weight;
  remove_chem_info();
  return w;
}

// Only the symbol and a label are filled in; the other fields keep what allocate_atom_list gave
// them. Labels count from 1, so two symbols give F1 and F2, which the crystal list test relies on
// to recognise the free atoms.
atom_list free_atoms(const std::vector<std::string>& symbols) {
  atom_list l;
  allocate_atom_list(static_cast<int>(symbols.size()), l);
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    l.atom[i].chem_symbol = symbols[i];
    l.atom[i].label = "F" + std::to_string(i + 1);
  }
  return l;
}

// Edges of 10 with right angles make the expected numbers easy to check: a cartesian 1 along an
// axis is a fractional 0.1.
crystal_cell cubic10() {
  crystal_cell c;
  set_crystal_cell(vec3f{{10, 10, 10}}, vec3f{{90, 90, 90}}, c);
  return c;
}

TEST(Formula, WaterAndItsWeight) {
  text<20> f;
  float w = -1;
  // The formula follows the element table, not the input, so O, H, H comes out with hydrogen
  // first. A count of one is written out as well, which gives H2O1 and not H2O.
  empiric_formula_fatom(free_atoms({"O", "H", "H"}), f, &w);
  EXPECT_EQ(f.trimmed(), "H2O1");
  // weight_of loads and frees the table for each call, so it can only be used like this once the
  // routine under test has finished with it.
  EXPECT_NEAR(w, 2 * weight_of(1) + weight_of(8), 1e-4f);
  // Table order with every count, no separators.
  molecule m = cartesian({"C", "C", "C", "C", "C", "C", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H", "H",
                          "O", "O", "O", "O", "O", "O"},
                         std::vector<vec3f>(24));
  empiric_formula_molec(m, f, &w);
  EXPECT_EQ(f.trimmed(), "H12C6O6");
  // A target too small for the formula receives its beginning without any error: four characters
  // of H12C6O6 are H12C. The weight argument is left out here, so it is optional.
  text<4> short_text;
  empiric_formula_molec(m, short_text);
  EXPECT_EQ(short_text.view(), "H12C");
}

TEST(Formula, SymbolsByRoutine) {
  // The two expected results stand apart because the same symbol can count as an element in one
  // routine and as nothing in the other.
  struct row {
    const char* symbol;
    const char* fatom;   // as a free atom's chemical symbol
    const char* molec;   // as a molecule atom's AtSymb
  };
  // Case does not matter (FE, c) and a charge may follow the symbol. C1 and O2- are where the
  // routines part: the free atom routine counts neither, while the molecule routine finds carbon
  // and oxygen.
  const row rows[] = {
      {"Fe", "Fe1", "Fe1"}, {"FE", "Fe1", "Fe1"}, {"Fe3+", "Fe1", "Fe1"}, {"C1", "", "C1"},
      {"O2-", "", "O1"},    {"Xx", "", ""},       {"c", "C1", "C1"},   {"", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.symbol);
    text<20> f;
    float w = -1;
    atom_list l = free_atoms({r.symbol});
    // The free atom gets just the first two characters, so Fe3+ arrives as Fe and is counted,
    // while O2- arrives as O2 and is not.
    l.atom[0].chem_symbol = std::string(r.symbol).substr(0, 2);
    empiric_formula_fatom(l, f, &w);
    EXPECT_EQ(f.trimmed(), std::string(r.fatom).empty() ? "" : r.fatom);
    molecule m = cartesian({r.symbol}, {vec3f{}});
    empiric_formula_molec(m, f, &w);
    EXPECT_EQ(f.trimmed(), r.molec);
    if (std::string(r.molec).empty()) {
      // With no symbol recognised the weight is written as an exact zero, so a caller never reads
      // a value left from before.
      EXPECT_EQ(w, 0.0f);
    }
    // The crystal counts its molecules' atoms as the molecule does (C1 is carbon).
    molecular_crystal x;
    // The count and the vector are separate fields, so a crystal built by hand has to set both.
    x.mol_count = 1;
    x.Mol.push_back(m);
    empiric_formula_molcrys(x, f, &w);
    EXPECT_EQ(f.trimmed(), r.molec);
  }
}

TEST(Formula, CrystalOfFreeAtomsAndMolecules) {
  molecular_crystal x;
  const atom_list fa = free_atoms({"Na", "Cl"});
  x.atm_count = 2;
  // Only the atom vector of the list is taken over, which is why atm_count has to be set
  // separately.
  x.Atm = fa.atom;
  x.mol_count = 2;
  x.Mol.push_back(cartesian({"O", "H", "H"}, std::vector<vec3f>(3)));
  x.Mol.push_back(cartesian({"Cl"}, std::vector<vec3f>(1)));  // not placed: counted all the same
  text<40> f;
  float w = 0;
  empiric_formula_molcrys(x, f, &w);
  // Free and molecular atoms are added up per element before anything is written: one free Cl and
  // one in the second molecule give Cl2, not two separate entries.
  EXPECT_EQ(f.trimmed(), "H2O1Na1Cl2");
  molecular_crystal empty;
  // Old values are put in first to show that an empty crystal overwrites both results, with a
  // blank formula and a zero weight.
  w = 5;
  f = "old";
  empiric_formula_molcrys(empty, f, &w);
  EXPECT_TRUE(f.blank());
  EXPECT_EQ(w, 0.0f);
}

TEST(Formula, ElementTableFreedOnlyWhenLoadedHere) {
  // The table is global to the program, so the test starts by removing it and does not depend on
  // what ran earlier.
  remove_chem_info();
  text<10> f;
  empiric_formula_fatom(free_atoms({"H"}), f);
  EXPECT_TRUE(Chem_Info.empty());
  empiric_formula_fatom(free_atoms({"Qq"}), f);  // nothing counted
  EXPECT_TRUE(f.blank());
  EXPECT_TRUE(Chem_Info.empty());
  // From here the caller owns the table. The molecule and crystal routines may use it but must
  // leave it loaded, or later lookups by the caller would index an empty table.
  set_chem_info();
  empiric_formula_molec(cartesian({"H"}, {vec3f{}}), f);
  EXPECT_FALSE(Chem_Info.empty());
  empiric_formula_molcrys(molecular_crystal{}, f);
  EXPECT_FALSE(Chem_Info.empty());
  remove_chem_info();
  // No atoms: the table is neither loaded nor freed.
  atom_list none;
  empiric_formula_fatom(none, f);
  EXPECT_TRUE(Chem_Info.empty());
}

// ---- molec_to_atomlist ----

TEST(MoleculeAtomList, KindsAndTheCell) {
  const crystal_cell cell = cubic10();
  molecule c = cartesian({"Fe3+"}, {vec3f{{1, 0, 0}}});
  c.In_Crystal = true;
  c.Euler_Set = true;
  c.Euler_Mat = mat3f::identity();
  // With an identity rotation the cartesian position is only divided by the cell edge and added to
  // the centre: 0.5 + 1/10 = 0.6 along x.
  c.Centre = vec3f{{0.5f, 0.5f, 0.5f}};
  atom_list l;
  // No kind, no cell: the cell is needed for the fractional target.
  init_err_molec();
  molec_to_atomlist(c, l);
  EXPECT_EQ(error_text(), "You need the Cell_Type on this routine");
  EXPECT_EQ(l.natoms, 0);
  EXPECT_TRUE(l.atom.empty());
  init_err_molec();
  // Leaving out the target asks for fractional coordinates, which is why the call above without a
  // cell was refused.
  molec_to_atomlist(c, l, std::nullopt, &cell);
  ASSERT_FALSE(molec_error) << error_text();
  ASSERT_EQ(l.natoms, 1);
  EXPECT_NEAR(l(1).x[0], 0.6f, 1e-6f);
  EXPECT_EQ(c.Coordinates_Type, "C");  // the molecule is not changed
  // Target letters after leading blanks; lower case and others refused.
  struct row {
    const char* type;
    const char* error;
  };
  const std::string bad_target = "Error in Molec_to_AtomList: the coordinates asked for are not of the kind C, F, S or Z: ";
  // Only the first nonblank character decides, so "  S" and "Spherical" are both accepted. An
  // empty or blank target is reported as a single blank.
  for (const row& r : {row{"  S", nullptr}, row{"Spherical", nullptr}, row{"C", nullptr}, row{"z", "z"},
                       row{"f", "f"}, row{"Q", "Q"}, row{"", " "}, row{"   ", " "}}) {
    SCOPED_TRACE(r.type);
    init_err_molec();
    molec_to_atomlist(c, l, std::string_view(r.type), &cell);
    if (r.error) {
      // The untrimmed message is compared up to one character past the prefix, because trimming
      // would lose the blank reported for an empty target.
      EXPECT_EQ(molec_error_text.view().substr(0, bad_target.size() + 1), bad_target + r.error);
      // The list held an atom from the accepted targets just before, so a zero here means that a
      // refusal empties it.
      EXPECT_EQ(l.natoms, 0);
    } else {
      EXPECT_FALSE(molec_error) << error_text();
      EXPECT_EQ(l.natoms, 1);
    }
  }
  molecule odd = c;
  // The molecule's own kind is as strict about case as the target: a lower case c is refused even
  // though C would be converted.
  odd.Coordinates_Type = "c";
  init_err_molec();
  molec_to_atomlist(odd, l, "C", &cell);
  EXPECT_EQ(error_text(), "Error in Molec_to_AtomList: the molecule's coordinates are not of the kind C, F, S or Z: c");
  EXPECT_EQ(l.natoms, 0);
}

TEST(MoleculeAtomList, EveryConversionNeedingACellRefusesWithoutOne) {
  const crystal_cell cell = cubic10();
  molecule f = cartesian({"C"}, {vec3f{{0.1f, 0.1f, 0.1f}}, vec3f{{0.25f, 0.1f, 0.1f}}, vec3f{{0.2f, 0.25f, 0.1f}}});
  f.Coordinates_Type = "F";
  // Four molecules describe the same three atoms, one for each kind, so each conversion can start
  // from a valid record.
  molecule c = f, s = f, z = f;
  init_err_molec();
  fractional_to_cartesian(c, cell);
  c.In_Crystal = true;
  c.Euler_Set = true;
  c.Euler_Mat = mat3f::identity();
  // s and z are copied from c only after the placement is set, so both carry the same identity
  // rotation and the In_Crystal flag.
  s = c;
  cartesian_to_spherical(s);
  z = c;
  z.Conn_Set = true;
  cartesian_to_zmatrix(z);
  ASSERT_FALSE(molec_error) << error_text();
  struct row {
    const molecule* m;
    const char* target;
    bool cell;
  };
  // The cell is needed exactly when one side is fractional and the other is not. F to F is a plain
  // copy, and C, S and Z convert among themselves without it.
  const row rows[] = {{&c, "F", true}, {&f, "C", true}, {&f, "S", true}, {&f, "Z", true}, {&s, "F", true},
                      {&z, "F", true}, {&c, "S", false}, {&c, "Z", false}, {&s, "C", false}, {&s, "Z", false},
                      {&z, "C", false}, {&z, "S", false}, {&f, "F", false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.m->Coordinates_Type.view()) + "->" + r.target);
    atom_list l;
    init_err_molec();
    molec_to_atomlist(*r.m, l, r.target);
    EXPECT_EQ(molec_error, r.cell);
    if (r.cell) {
      EXPECT_EQ(error_text(), "You need the Cell_Type on this routine");
    }
    // A refusal must leave no atoms behind, while a conversion that needs no cell gives all three.
    EXPECT_EQ(l.natoms, r.cell ? 0 : 3);
    // With the cell every pair converts.
    init_err_molec();
    molec_to_atomlist(*r.m, l, r.target, &cell);
    EXPECT_FALSE(molec_error) << error_text();
    EXPECT_EQ(l.natoms, 3);
  }
}

TEST(MoleculeAtomList, FieldsOfTheAtoms) {
  molecule m = cartesian({"Fe3+"}, {vec3f{{0.1f, 0.2f, 0.3f}}});
  m.Coordinates_Type = "F";
  // The name deliberately disagrees with the symbol Fe3+, and the numbers below differ from each
  // other, so a field copied from the wrong source shows up.
  m.AtName[0] = "C1";
  m.AtZ[0] = 26;
  m.mI_Coor[0] = vec3f{{11, 21, 0}};
  m.lI_coor[0] = vec3i{{1, 2, 0}};
  m.occ[0] = 0.5f;
  m.mocc[0] = 31;
  m.locc[0] = 3;
  m.biso[0] = 1.25f;
  m.mbiso[0] = 41;
  m.lbiso[0] = 4;
  atom_list l;
  molec_error = true;  // an earlier failure: the copy runs, the flag stays
  molec_error_text = "earlier";
  molec_to_atomlist(m, l);
  ASSERT_EQ(l.natoms, 1);
  EXPECT_EQ(error_text(), "earlier");
  const atom_type& a = l(1);
  EXPECT_EQ(a.label.view(), "C1        ");
  // One AtSymb feeds two fields: the chemical symbol keeps the element without its charge, the
  // scattering symbol keeps the whole text.
  EXPECT_EQ(a.chem_symbol.view(), "Fe");
  EXPECT_EQ(a.scatt_symbol.view(), "Fe3+");
  EXPECT_TRUE(a.active);
  EXPECT_EQ(a.z, 26);
  // The molecule has no multiplicity, standard deviations, moment or charge to copy from here, so
  // the atom gets fixed values: 1 for the multiplicity and zero for the others.
  EXPECT_EQ(a.mult, 1);
  EXPECT_EQ(a.x, (vec3f{{0.1f, 0.2f, 0.3f}}));
  EXPECT_EQ(a.x_sigma, vec3f{});
  EXPECT_EQ(a.x_mul, m.mI_Coor[0]);
  EXPECT_EQ(a.x_refcode, m.lI_coor[0]);
  EXPECT_EQ(a.occ, 0.5f);
  EXPECT_EQ(a.occ_sigma, 0.0f);
  EXPECT_EQ(a.biso_sigma, 0.0f);
  EXPECT_EQ(a.occ_mul, 31.0f);
  EXPECT_EQ(a.occ_refcode, 3);
  EXPECT_EQ(a.biso, 1.25f);
  EXPECT_EQ(a.biso_mul, 41.0f);
  EXPECT_EQ(a.biso_refcode, 4);
  EXPECT_EQ(a.u_type.view(), "none");
  EXPECT_EQ(a.th_type.view(), "isotr");
  EXPECT_EQ(a.moment, 0.0f);
  EXPECT_EQ(a.charge, 0.0f);
  // A molecule without atoms gives an empty list and no error.
  init_err_molec();
  // The list still holds the atom of the previous call, so this also shows that it is emptied.
  molec_to_atomlist(molecule{}, l);
  EXPECT_EQ(l.natoms, 0);
  EXPECT_FALSE(molec_error);
}

TEST(MoleculeAtomList, ConverterMessageStaysOnFailure) {
  // Two atoms are one short of what a Z-matrix needs. The message of the converter must survive,
  // since it tells the user more than a general one from the calling routine would.
  molecule c = cartesian({"C"}, {vec3f{}, vec3f{{1, 0, 0}}});
  atom_list l;
  init_err_molec();
  molec_to_atomlist(c, l, "Z");
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: You need at least three atoms");
  EXPECT_EQ(l.natoms, 0);
}

// ---- molcrys_to_atomlist ----

TEST(CrystalAtomList, FreeAtomsThenPlacedMolecules) {
  molecular_crystal x;
  x.cell = cubic10();
  x.atm_count = 2;
  x.Atm = free_atoms({"Na", "Cl"}).atom;
  molecule m = cartesian({"O", "H", "H"}, {vec3f{}, vec3f{{1, 0, 0}}, vec3f{{0, 1, 0}}});
  x.mol_count = 2;
  x.Mol.push_back(m);  // not placed: adds nothing, counts nothing
  m.In_Crystal = true;
  m.Euler_Set = true;
  m.Euler_Mat = mat3f::identity();
  m.Centre = vec3f{{0.5f, 0.5f, 0.5f}};
  x.Mol.push_back(m);
  atom_list l;
  init_err_molec();
  molcrys_to_atomlist(x, l);
  ASSERT_FALSE(molec_error) << error_text();
  // Two free atoms and the three of the placed molecule make five; the molecule that is not placed
  // leaves no gap.
  ASSERT_EQ(l.natoms, 5);
  ASSERT_EQ(l.atom.size(), 5u);
  EXPECT_EQ(l(1).label.trimmed(), "F1");
  EXPECT_EQ(l(2).label.trimmed(), "F2");
  // The first atom lies at the molecule's origin and so lands on the centre itself. The next two
  // are 1 away along x and y, which adds 0.1 to one coordinate each.
  EXPECT_EQ(l(3).x, (vec3f{{0.5f, 0.5f, 0.5f}}));
  EXPECT_NEAR(l(4).x[0], 0.6f, 1e-6f);
  EXPECT_NEAR(l(5).x[1], 0.6f, 1e-6f);
  molcrys_to_atomlist(molecular_crystal{}, l);
  EXPECT_EQ(l.natoms, 0);
  EXPECT_TRUE(l.atom.empty());
}

TEST(CrystalAtomList, RefusedMoleculeEndsTheList) {
  molecular_crystal x;
  x.cell = cubic10();
  x.atm_count = 1;
  x.Atm = free_atoms({"Na"}).atom;
  molecule bad = cartesian({"O"}, {vec3f{}});
  // An unknown kind makes the conversion of this molecule fail after the free atom has already
  // been copied.
  bad.Coordinates_Type = "Q";
  bad.In_Crystal = true;
  x.mol_count = 1;
  x.Mol.push_back(bad);
  atom_list l;
  init_err_molec();
  molcrys_to_atomlist(x, l);
  EXPECT_EQ(error_text(), "Error in Molec_to_AtomList: the molecule's coordinates are not of the kind C, F, S or Z: Q");
  // The free atom stays in the list although the error is set, so a caller has to test the error
  // flag and not the number of atoms.
  EXPECT_EQ(l.natoms, 1);
  EXPECT_EQ(l.atom.size(), 1u);
}

}  // namespace
