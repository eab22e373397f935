// The twelve coordinate converters, their frame and the Z-matrix geometry of one atom.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "atoms/geom_calculations.h"
#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

// Edges of 10 and right angles turn a Cartesian length into a fraction by dividing by 10, so
// expected values can be worked out by hand: a shift of 1 along x is 0.1 in the cell.
crystal_cell cubic10() {
  crystal_cell c;
  set_crystal_cell(vec3f{{10, 10, 10}}, vec3f{{90, 90, 90}}, c);
  return c;
}

// Three unequal edges and three oblique angles give a conversion matrix with off-diagonal terms. A
// swapped axis or a transposed matrix, which the cubic cell could hide, changes the result here.
crystal_cell triclinic() {
  crystal_cell c;
  set_crystal_cell(vec3f{{5.1f, 7.3f, 9.2f}}, vec3f{{78, 101, 95}}, c, 'A');
  return c;
}

// Compares with an absolute tolerance per component. EXPECT rather than ASSERT lets the loop go
// on, so one run reports every component that is off. A tolerance of 0 asks for equality.
void expect_near3(const vec3f& got, const vec3f& want, float tol = 2e-5f) {
  for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], tol) << "component " << k;
}

// Changes the label and leaves the numbers alone: the same triples are then read as fractions,
// spherical values or Z-matrix rows. The molecule comes in by value, so the caller's copy keeps
// its kind.
molecule with_kind(molecule m, const char* kind) {
  m.Coordinates_Type = kind;
  return m;
}

// Gives the molecule the crystal information that the conversion to fractional coordinates
// demands. Setting Euler_Set together with the matrix makes the converters take this matrix
// instead of building one from Orient.
molecule placed(molecule m, const vec3f& centre, const mat3f& euler) {
  m.In_Crystal = true;
  m.Euler_Set = true;
  m.Euler_Mat = euler;
  m.Centre = centre;
  return m;
}

// Rotation by +90 degrees about z: columns (0, 1, 0), (-1, 0, 0), (0, 0, 1).
mat3f rz90() { return mat3f::from_rows({0, -1, 0, 1, 0, 0, 0, 0, 1}); }

// Fractional sites of a placed Cartesian molecule.
std::vector<vec3f> sites(const molecule& m, const crystal_cell& cell) {
  std::vector<vec3f> r;
  // The rotation acts on Cartesian coordinates and so comes first; the cell matrix then makes
  // fractions, and Centre, itself fractional, is added last.
  for (const vec3f& x : m.I_coor) r.push_back(m.Centre + cell.Orth_Cr_cel * (m.Euler_Mat * x));
  return r;
}

// ---- Cartesian and fractional ----

TEST(CartesianFractional, WorkedCasesAndWayBack) {
  const crystal_cell cell = cubic10();
  struct row {
    mat3f euler;
    vec3f frac;
  };
  // By hand, atom (1, 0, 0) under the identity lands at 0.5 + 1/10 = 0.6 along x. Under rz90 it
  // first becomes (0, 1, 0), so the 0.6 appears along y instead.
  for (const row& r : {row{mat3f::identity(), vec3f{{0.6f, 0.5f, 0.5f}}}, row{rz90(), vec3f{{0.5f, 0.6f, 0.5f}}}}) {
    molecule m = placed(cartesian({"C"}, {vec3f{{1, 0, 0}}}), vec3f{{0.5f, 0.5f, 0.5f}}, r.euler);
    m.Orient = vec3f{{10, 20, 30}};  // not consulted while Euler_Set
    // The converters add to the global error state but do not reset it, so it has to be cleared
    // before a call whose outcome is read from molec_error.
    init_err_molec();
    molecule f;
    cartesian_to_fractional(m, cell, &f);
    ASSERT_FALSE(molec_error) << error_text();
    EXPECT_EQ(f.Coordinates_Type, "F");
    expect_near3(f.I_coor[0], r.frac);
    EXPECT_EQ(f.Euler_Mat, r.euler);
    EXPECT_EQ(m.Coordinates_Type, "C");  // the input stays
    // The way back works because f still carries the Centre and the matrix it was made with; both
    // are undone to recover (1, 0, 0).
    fractional_to_cartesian(f, cell);
    ASSERT_FALSE(molec_error) << error_text();
    EXPECT_EQ(f.Coordinates_Type, "C");
    expect_near3(f.I_coor[0], vec3f{{1, 0, 0}});
  }
}

TEST(CartesianFractional, EulerMatrixBuiltWhenNotSet) {
  const crystal_cell cell = triclinic();
  molecule m = cartesian({"C"}, {vec3f{{1, 2, 3}}, vec3f{{-1, 0.5f, 2}}});
  m.In_Crystal = true;
  m.Angles_Type = "E";
  m.Orient = vec3f{{30, 60, 45}};
  m.Centre = vec3f{{0.1f, 0.2f, 0.3f}};
  // The second atom gets recognisable values in its remaining fields, so that a field dropped on
  // the way to the output shows up in the comparisons below.
  m.mI_Coor[1] = vec3f{{11, 21, 31}};
  m.lI_coor[1] = vec3i{{1, 2, 3}};
  m.biso[1] = 1.5f;
  m.occ[1] = 0.5f;
  m.Conn[1] = vec3i{{1, 0, 0}};
  molecule f;
  init_err_molec();
  cartesian_to_fractional(m, cell, &f);
  ASSERT_FALSE(molec_error);
  // The reference matrix is built from the same convention letter and angles that m holds, and is
  // compared exactly because the converter is expected to run the same computation.
  mat3f want;
  set_euler_matrix('E', 30, 60, 45, want);
  EXPECT_TRUE(f.Euler_Set);
  EXPECT_EQ(f.Euler_Mat, want);
  // Building the matrix for the output must not mark the input as having one.
  EXPECT_FALSE(m.Euler_Set);
  // Everything but the coordinates, the kind and the matrix travels unchanged.
  EXPECT_EQ(f.mI_Coor[1], m.mI_Coor[1]);
  EXPECT_EQ(f.lI_coor[1], m.lI_coor[1]);
  EXPECT_EQ(f.biso[1], 1.5f);
  EXPECT_EQ(f.occ[1], 0.5f);
  EXPECT_EQ(f.Conn[1], m.Conn[1]);
  EXPECT_EQ(f.Centre, m.Centre);
  EXPECT_EQ(f.Orient, m.Orient);
  const auto s = sites(f, cell);
  for (int i = 0; i < 2; ++i) {
    const vec3f w = m.Centre + cell.Orth_Cr_cel * (want * m.I_coor[static_cast<std::size_t>(i)]);
    expect_near3(f.I_coor[static_cast<std::size_t>(i)], w);
  }
  // In place gives what the output molecule received.
  cartesian_to_fractional(m, cell);
  EXPECT_EQ(m.I_coor, f.I_coor);
  // In place there is no separate output, so the matrix built on the way is now recorded in m
  // itself.
  EXPECT_TRUE(m.Euler_Set);
}

// In_Crystal is not set here, so no placement can be undone. The fractions times 10 give (2, 2,
// 2), (3, 2, 2) and (2, 3, 2); the molecule is then moved and turned so that atom 1 is the origin,
// atom 2 lies on +x and atom 3 in the xy plane. Centre takes no part and is kept.
TEST(CartesianFractional, WithoutCrystalTheMoleculeGetsItsOwnFrame) {
  const crystal_cell cell = cubic10();
  molecule m = with_kind(cartesian({"C"}, {vec3f{{0.2f, 0.2f, 0.2f}}, vec3f{{0.3f, 0.2f, 0.2f}},
                                           vec3f{{0.2f, 0.3f, 0.2f}}}),
                         "F");
  m.Centre = vec3f{{7, 8, 9}};
  // An earlier failure survives the re-orientation (no converter clears it).
  molec_error = true;
  molec_error_text = "earlier";
  fractional_to_cartesian(m, cell);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(error_text(), "earlier");
  EXPECT_EQ(m.Coordinates_Type, "C");
  expect_near3(m.I_coor[0], vec3f{{0, 0, 0}});
  expect_near3(m.I_coor[1], vec3f{{1, 0, 0}});
  expect_near3(m.I_coor[2], vec3f{{0, 1, 0}});
  EXPECT_EQ(m.Centre, (vec3f{{7, 8, 9}}));
}

// A flag left from before neither stops a single converter nor is cleared by its success. A caller
// that tests molec_error without resetting it first would therefore read an old failure as a new
// one.
TEST(CartesianFractional, EarlierFailureStaysAndConversionRuns) {
  const crystal_cell cell = cubic10();
  molecule m = placed(cartesian({"C"}, {vec3f{{1, 0, 0}}}), vec3f{{0.5f, 0.5f, 0.5f}}, mat3f::identity());
  molec_error = true;
  molec_error_text = "earlier";
  cartesian_to_fractional(m, cell);
  EXPECT_EQ(m.Coordinates_Type, "F");
  EXPECT_EQ(error_text(), "earlier");
}

// This direction needs a Centre and an orientation to place the atoms, so it refuses a molecule
// without them, whereas the opposite direction can fall back on a frame of its own. The output
// starts as a copy of m to show that a refusal empties it.
TEST(CartesianFractional, WithoutCrystalInformationRefused) {
  const crystal_cell cell = cubic10();
  molecule m = cartesian({"C"}, {vec3f{{1, 0, 0}}});
  molecule out = m;
  init_err_molec();
  cartesian_to_fractional(m, cell, &out);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Fractional: the input molecule haven't crystal information");
  EXPECT_EQ(m.Coordinates_Type, "C");
  EXPECT_EQ(m.I_coor[0], (vec3f{{1, 0, 0}}));
  EXPECT_EQ(out.N_Atoms, 0);
}

// Without crystal information the direction from atom 1 to atom 2 defines the x axis, and two
// atoms at one point give none. The text of the orientation step reaches the caller unchanged, the
// input keeps its fractions and the output loses its one atom.
TEST(CartesianFractional, CoincidingFirstAtomsWithoutCrystalAreRefused) {
  const crystal_cell cell = cubic10();
  molecule m = with_kind(cartesian({"C"}, {vec3f{{0.2f, 0.2f, 0.2f}}, vec3f{{0.2f, 0.2f, 0.2f}}}), "F");
  const molecule before = m;
  molecule out = cartesian({"C"}, {vec3f{}});
  init_err_molec();
  fractional_to_cartesian(m, cell, &out);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(error_text(), "Error in Fix_Orient_Cartesian: the atom defining the X axis is at the origin");
  EXPECT_EQ(m.I_coor, before.I_coor);
  EXPECT_EQ(out.N_Atoms, 0);
}

// ---- the frame: kind and atom checks of all twelve, the output molecule ----

struct converter_case {
  const char* name;
  const char* from;
  // Wraps converters with and without a cell argument in one signature. A null second argument
  // asks for the conversion in place.
  std::function<void(molecule&, molecule*)> call;
  // Kept as full text because the wording is not uniform: "Not atoms" stands beside "No atoms",
  // and "ZMatrix" beside "Zmatrix". Building it from the name would not match.
  const char* kind_message;
  const char* none_message;
};

std::vector<converter_case> converters() {
  // The lambdas hold a pointer to this cell and are called after the function has returned, so the
  // cell must be static; an automatic variable would leave them with a dangling pointer.
  static const crystal_cell cell = cubic10();
  const crystal_cell* c = &cell;
  return {
      {"C-F", "C", [c](molecule& m, molecule* o) { cartesian_to_fractional(m, *c, o); },
       "Error in Cartesian_to_Fractional: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Fractional: No atoms are defined on molecule variable"},
      {"F-C", "F", [c](molecule& m, molecule* o) { fractional_to_cartesian(m, *c, o); },
       "Error in Fractional_to_Cartesian: the input molecule is not in fractional coordinates",
       "Error in Fractional_to_Cartesian: No atoms are defined"},
      {"C-Z", "C", [](molecule& m, molecule* o) { cartesian_to_zmatrix(m, o); },
       "Error in Cartesian_to_Zmatrix: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Zmatrix: Not atoms are defined"},
      {"Z-C", "Z", [](molecule& m, molecule* o) { zmatrix_to_cartesian(m, o); },
       "Error in Zmatrix_to_Cartesian: the input molecule is not a Z-matrix",
       "Error in Zmatrix_to_Cartesian: Not atoms are defined"},
      {"C-S", "C", [](molecule& m, molecule* o) { cartesian_to_spherical(m, o); },
       "Error in Cartesian_to_Spherical: the input molecule is not in Cartesian coordinates",
       "Error in Cartesian_to_Spherical: No atoms are defined"},
      {"S-C", "S", [](molecule& m, molecule* o) { spherical_to_cartesian(m, o); },
       "Error in Spherical_to_Cartesian: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Cartesian: No atoms are defined"},
      {"S-F", "S", [c](molecule& m, molecule* o) { spherical_to_fractional(m, *c, o); },
       "Error in Spherical_to_Fractional: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_Fractional: No atoms are defined"},
      {"F-S", "F", [c](molecule& m, molecule* o) { fractional_to_spherical(m, *c, o); },
       "Error in Fractional_to_Spherical: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Spherical: No atoms are defined"},
      {"F-Z", "F", [c](molecule& m, molecule* o) { fractional_to_zmatrix(m, *c, o); },
       "Error in Fractional_to_Zmatrix: the input molecule is not in Fractional coordinates",
       "Error in Fractional_to_Zmatrix: No atoms are defined"},
      {"S-Z", "S", [](molecule& m, molecule* o) { spherical_to_zmatrix(m, o); },
       "Error in Spherical_to_ZMatrix: the input molecule is not in Spherical coordinates",
       "Error in Spherical_to_ZMatrix: No atoms are defined"},
      {"Z-F", "Z", [c](molecule& m, molecule* o) { zmatrix_to_fractional(m, *c, o); },
       "Error in Zmatrix_to_Fractional: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Fractional: No atoms found"},
      {"Z-S", "Z", [](molecule& m, molecule* o) { zmatrix_to_spherical(m, o); },
       "Error in Zmatrix_to_Spherical: the input molecule is not in Zmatrix coordinates",
       "Error in Zmatrix_to_Spherical: No atoms are defined"},
  };
}

// Runs every converter through two refusals: a wrong kind first, then a right kind without usable
// atoms. In both cases the input must come out as it went in.
TEST(ConverterFrame, KindAndAtomChecksOfAllTwelve) {
  for (const converter_case& c : converters()) {
    SCOPED_TRACE(c.name);
    // Turns the expected letter into lower case, 'C' - 'A' + 'a' = 'c', as a terminated string. It
    // must be refused, because the kind is compared with regard to case.
    const char lower[2] = {static_cast<char>(c.from[0] - 'A' + 'a'), 0};
    // A kind that is valid elsewhere but wrong for this converter: "F" for those that start from
    // Cartesian coordinates, "C" for the others.
    const char* other = c.from[0] == 'C' ? "F" : "C";
    for (const char* kind : {static_cast<const char*>(lower), other, " "}) {
      molecule m = with_kind(cartesian({"C"}, {vec3f{{1, 2, 3}}, vec3f{{2, 2, 3}}, vec3f{{2, 3, 3}}}), kind);
      const molecule before = m;
      // The output starts with two atoms, as an empty one could not show that the refusal cleared
      // it.
      molecule out = cartesian({"C"}, {vec3f{}, vec3f{}});
      init_err_molec();
      c.call(m, &out);
      EXPECT_TRUE(molec_error);
      EXPECT_EQ(error_text(), c.kind_message);
      EXPECT_EQ(m.I_coor, before.I_coor);
      EXPECT_EQ(m.Coordinates_Type, before.Coordinates_Type);
      // The output molecule lost its atoms, N_Atoms with them.
      EXPECT_EQ(out.N_Atoms, 0);
      EXPECT_TRUE(out.AtName.empty() && out.I_coor.empty() && out.Conn.empty());
    }
    // A negative count must be caught like zero; used as a size it would turn into a huge unsigned
    // number. The kind is set correctly here so that the test for atoms is what refuses.
    for (int n : {0, -3}) {
      molecule m;
      init_molecule(m, 0);
      m.N_Atoms = n;
      m.Coordinates_Type = c.from;
      init_err_molec();
      c.call(m, nullptr);
      EXPECT_EQ(error_text(), c.none_message);
      EXPECT_EQ(m.N_Atoms, n);
    }
    // A count without arrays is taken as no atoms, never read.
    molecule broken = with_kind(cartesian({"C"}, {vec3f{}, vec3f{}, vec3f{}}), c.from);
    // One missing array is enough for the refusal, even though N_Atoms is 3 and the coordinates
    // are still there.
    broken.Conn.clear();
    init_err_molec();
    c.call(broken, nullptr);
    EXPECT_EQ(error_text(), c.none_message);
  }
}

// Checks that the three ways to call a converter, with a separate output, with none and with the
// input as its own output, agree exactly. Name, tensor and biso stand for the data a conversion
// has to carry along.
TEST(ConverterFrame, OutputMoleculeEqualsInPlaceResultAndInputStays) {
  const crystal_cell cell = cubic10();
  molecule c = placed(cartesian({"C", "O", "N", "H"}, {vec3f{}, vec3f{{1.2f, 0, 0}}, vec3f{{1.5f, 1.1f, 0}},
                                                        vec3f{{-0.4f, 0.3f, 0.9f}}}),
                      vec3f{{0.25f, 0.5f, 0.75f}}, rz90());
  c.Conn_Set = true;
  // Ready connectivity keeps the Z-matrix conversion from searching for one, which could reorder
  // the atoms and change the input that must stay. Row 4, for example, reads: distance to atom 1,
  // angle with atom 2, torsion with atom 3.
  c.Conn = {vec3i{}, vec3i{{1, 0, 0}}, vec3i{{2, 1, 0}}, vec3i{{1, 2, 3}}};
  c.Molecule_Name = "keep";
  c.T_Tensor[0] = 0.01f;
  c.biso = {1, 2, 3, 4};
  const std::vector<std::pair<const char*, std::function<void(molecule&, molecule*)>>> calls = {
      {"C-F", [&](molecule& m, molecule* o) { cartesian_to_fractional(m, cell, o); }},
      {"C-S", [&](molecule& m, molecule* o) { cartesian_to_spherical(m, o); }},
      {"C-Z", [&](molecule& m, molecule* o) { cartesian_to_zmatrix(m, o, &cell); }},
  };
  for (const auto& [name, call] : calls) {
    SCOPED_TRACE(name);
    molecule in = c, out, inplace = c;
    init_err_molec();
    call(in, &out);
    ASSERT_FALSE(molec_error) << error_text();
    EXPECT_EQ(in.I_coor, c.I_coor);
    EXPECT_EQ(in.Coordinates_Type, "C");
    call(inplace, nullptr);
    EXPECT_EQ(out.I_coor, inplace.I_coor);
    EXPECT_EQ(out.Coordinates_Type, inplace.Coordinates_Type);
    EXPECT_EQ(out.Euler_Mat, inplace.Euler_Mat);
    EXPECT_EQ(out.Molecule_Name, "keep");
    EXPECT_EQ(out.T_Tensor[0], 0.01f);
    EXPECT_EQ(out.biso, c.biso);
    // The same record as input and output converts in place.
    molecule self = c;
    // Here the output may not be emptied before the input is read, as both are the same object;
    // the converter has to recognise this and treat the call as in place.
    call(self, &self);
    EXPECT_EQ(self.I_coor, inplace.I_coor);
  }
}

// ---- the per-atom Z-matrix geometry ----

TEST(ZmatrixGeometry, WorkedValuesAndInverse) {
  // The distance is measured from a, the angle at a towards b, and the torsion about the line a-b
  // starting from the side of c. With b on +x and c towards +y, torsion 0 points to +y and torsion
  // 90 to +z.
  const vec3f a{{0, 0, 0}}, b{{1, 0, 0}}, c{{1, 1, 0}};
  struct row {
    // z is the distance, angle and torsion put in, x the position expected, and back the triple
    // expected from that position. For (1, 120, 60): x = cos 120 = -0.5, y = sin 120 * cos 60 =
    // 0.433, z = sin 120 * sin 60 = 0.75.
    vec3f z, x, back;
  };
  const row rows[] = {
      {{{1.5f, 90, 90}}, {{0, 0, 1.5f}}, {{1.5f, 90, 90}}},
      {{{1.5f, 90, -90}}, {{0, 0, -1.5f}}, {{1.5f, 90, -90}}},
      {{{1.5f, 90, 0}}, {{0, 1.5f, 0}}, {{1.5f, 90, 0}}},
      {{{1.5f, 90, 180}}, {{0, -1.5f, 0}}, {{1.5f, 90, 180}}},
      {{{1, 120, 60}}, {{-0.5f, 0.4330127f, 0.75f}}, {{1, 120, 60}}},
      // 270 lies where -90 does: the side follows sin(phi).
      {{{1, 90, 270}}, {{0, 0, -1}}, {{1, 90, -90}}},
      {{{1, 90, -180}}, {{0, -1, 0}}, {{1, 90, 180}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.z[2]);
    vec3f x;
    get_cartesian_from_z(r.z, x, a, b, c);
    expect_near3(x, r.x);
    vec3f z;
    get_z_from_cartesian(z, x, a, b, c);
    // The last two components are degrees recovered from rounded float positions, so they get a
    // wider tolerance than the positions. Torsions return between -180 and 180, which is why back
    // differs from z for 270 and -180.
    expect_near3(z, r.back, 2e-3f);
  }
  // A planar trans arrangement is +180, never -180.
  vec3f z;
  get_z_from_cartesian(z, vec3f{{0, -1, 0}}, a, b, c);
  EXPECT_EQ(z[2], 180.0f);
}

// ---- Cartesian to Z-matrix and back ----

molecule four_atoms() {
  // The first three atoms already sit in the frame the Z-matrix conversion sets up: origin, +x
  // axis, xy plane with positive y. A trip there and back therefore returns these very coordinates
  // and not a turned copy.
  molecule m = cartesian({"C", "C", "C", "C"},
                         {vec3f{{0, 0, 0}}, vec3f{{1, 0, 0}}, vec3f{{1, 1, 0}}, vec3f{{0, 0, 1.5f}}});
  m.Conn_Set = true;
  m.Conn = {vec3i{}, vec3i{{1, 0, 0}}, vec3i{{2, 1, 0}}, vec3i{{1, 2, 3}}};
  return m;
}

TEST(CartesianZmatrix, FourAtomsThereAndBack) {
  molecule m = four_atoms(), z;
  init_err_molec();
  cartesian_to_zmatrix(m, &z);
  ASSERT_FALSE(molec_error) << error_text();
  EXPECT_EQ(z.Coordinates_Type, "Z");
  // The first rows have fewer free values and are filled with zeros: atom 1 has none, atom 2 a
  // distance, atom 3 a distance and an angle. Atom 4 is the first with a torsion: 1.5 from atom 1,
  // at 90 degrees to atom 2 and 90 degrees out of the plane of atom 3.
  const vec3f rows[] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 90, 0}}, {{1.5f, 90, 90}}};
  const vec3i conns[] = {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 1, 0}}, {{1, 2, 3}}};
  for (std::size_t i = 0; i < 4; ++i) {
    expect_near3(z.I_coor[i], rows[i], 1e-4f);
    EXPECT_EQ(z.Conn[i], conns[i]);
  }
  molecule c;
  zmatrix_to_cartesian(z, &c);
  ASSERT_FALSE(molec_error) << error_text();
  EXPECT_EQ(c.Coordinates_Type, "C");
  for (std::size_t i = 0; i < 4; ++i) expect_near3(c.I_coor[i], m.I_coor[i]);
}

// Atom 3 can be bonded to atom 1 or atom 2, and the remaining one of the two serves for the angle.
// Both positions used give distance 1 and angle 90, so the rows differ just in their references.
TEST(CartesianZmatrix, ThirdAtomRows) {
  struct row {
    int ref;
    vec3f x3;
    vec3i conn;
  };
  // First reference 1; anything else (0, 2, 7) is a bond to atom 2.
  for (const row& r : {row{1, {{0, 1, 0}}, {{1, 2, 0}}}, row{0, {{1, 1, 0}}, {{2, 1, 0}}},
                       row{7, {{1, 1, 0}}, {{2, 1, 0}}}}) {
    SCOPED_TRACE(r.ref);
    molecule m = cartesian({"C"}, {vec3f{}, vec3f{{1, 0, 0}}, r.x3});
    m.Conn_Set = true;
    // Only the first reference is given; the conversion fills in the second. {1, 0, 0} becomes {1,
    // 2, 0}, while {0, 0, 0} and {7, 0, 0} both become {2, 1, 0} instead of being refused.
    m.Conn[2] = vec3i{{r.ref, 0, 0}};
    init_err_molec();
    cartesian_to_zmatrix(m);
    ASSERT_FALSE(molec_error) << error_text();
    expect_near3(m.I_coor[2], vec3f{{1, 90, 0}}, 1e-4f);
    EXPECT_EQ(m.Conn[2], r.conn);
    // Three atoms: only the fixed rows, no reference tested for 0.
    zmatrix_to_cartesian(m);
    ASSERT_FALSE(molec_error) << error_text();
    expect_near3(m.I_coor[2], r.x3);
    EXPECT_EQ(m.Conn[2], r.conn);
  }
}

// Internal coordinates do not keep the position or orientation of a free molecule. The atoms are 1
// apart with a right angle at atom 2, and the way back builds that shape in the standard frame,
// not at the original points.
TEST(CartesianZmatrix, FirstAtomsAwayFromTheFrame) {
  molecule m = cartesian({"C"}, {vec3f{{1, 1, 1}}, vec3f{{1, 1, 2}}, vec3f{{1, 2, 2}}});
  m.Conn_Set = true;
  m.Conn[2] = vec3i{{2, 1, 0}};
  init_err_molec();
  cartesian_to_zmatrix(m);
  ASSERT_FALSE(molec_error) << error_text();
  zmatrix_to_cartesian(m);
  expect_near3(m.I_coor[0], vec3f{{0, 0, 0}});
  expect_near3(m.I_coor[1], vec3f{{1, 0, 0}});
  expect_near3(m.I_coor[2], vec3f{{1, 1, 0}});
}

// For a placed molecule, moving atom 1 to the origin must be made good in Centre, which is
// fractional and so needs a cell. Without one, 0.01 off the origin is refused, while 0.003 counts
// as being at the origin and leaves Centre alone.
TEST(CartesianZmatrix, OriginTestWithoutCell) {
  for (float x1 : {0.01f, 0.003f}) {
    SCOPED_TRACE(x1);
    molecule m = placed(cartesian({"C"}, {vec3f{{x1, 0, 0}}, vec3f{{1, 0, 0}}, vec3f{{1, 1, 0}}}),
                        vec3f{{0.1f, 0.2f, 0.3f}}, mat3f::identity());
    m.Conn_Set = true;
    const molecule before = m;
    molecule out;
    init_err_molec();
    cartesian_to_zmatrix(m, &out);
    if (x1 > 0.005f) {
      EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
      EXPECT_EQ(out.N_Atoms, 0);
      EXPECT_EQ(m.I_coor, before.I_coor);
    } else {
      EXPECT_FALSE(molec_error);
      EXPECT_EQ(out.Centre, before.Centre);
    }
  }
}

TEST(CartesianZmatrix, OrientationOfTheFirstThreeAtoms) {
  // Atoms (0,0,0), (0,1,0), (-1,1,0) under the identity: the new matrix is a
  // rotation of +90 about z; Orient in the molecule's own convention rebuilds it.
  struct row {
    const char* kind;
    // The angles expected for the same rotation in each convention; a blank kind gives the same
    // triple as "P". In the "E" row the middle angle is 0, and the outer two add up to the turn:
    // -90 + 180 = 90.
    vec3f orient;
  };
  for (const row& r : {row{"P", {{0, 0, 90}}}, row{"E", {{-90, 0, 180}}}, row{" ", {{0, 0, 90}}}}) {
    SCOPED_TRACE(r.kind);
    // The new axes are the direction from atom 1 to atom 2, (0, 1, 0), the part of atom 3
    // perpendicular to it, (-1, 0, 0), and their cross product, (0, 0, 1). These are the columns
    // of rz90.
    molecule m = placed(cartesian({"C"}, {vec3f{{0, 0, 0}}, vec3f{{0, 1, 0}}, vec3f{{-1, 1, 0}}}), vec3f{},
                        mat3f::identity());
    m.Angles_Type = r.kind;
    m.Conn_Set = true;
    m.Conn[2] = vec3i{{2, 1, 0}};
    init_err_molec();
    cartesian_to_zmatrix(m);
    ASSERT_FALSE(molec_error) << error_text();
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(m.Euler_Mat(i, j), rz90()(i, j), 1e-6f);
    EXPECT_TRUE(m.Euler_Set);
    EXPECT_EQ(m.Angles_Type, r.kind);
    expect_near3(m.Orient, r.orient, 1e-4f);
    mat3f rebuilt;
    set_euler_matrix(m.Angles_Type, m.Orient[0], m.Orient[1], m.Orient[2], rebuilt);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rebuilt(i, j), m.Euler_Mat(i, j), 1e-5f);
    zmatrix_to_cartesian(m);
    expect_near3(m.I_coor[1], vec3f{{1, 0, 0}});
    // Turning the frame and changing the matrix must cancel out: the atom is at (1, 0, 0) in the
    // new frame, and the new matrix takes it back to its old place (0, 1, 0).
    expect_near3(m.Euler_Mat * m.I_coor[1], vec3f{{0, 1, 0}});
  }
  // The pole case turned the other way: Rz(-90), which the sign of chi tells.
  molecule m = placed(cartesian({"C"}, {vec3f{{0, 0, 0}}, vec3f{{0, -1, 0}}, vec3f{{1, -1, 0}}}), vec3f{},
                      mat3f::identity());
  m.Angles_Type = "E";
  m.Conn_Set = true;
  m.Conn[2] = vec3i{{2, 1, 0}};
  init_err_molec();
  cartesian_to_zmatrix(m);
  // The matrix is compared and not the angles, because with a middle angle of 0 different pairs of
  // outer angles describe the same rotation.
  mat3f rebuilt;
  set_euler_matrix(m.Angles_Type, m.Orient[0], m.Orient[1], m.Orient[2], rebuilt);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(rebuilt(i, j), m.Euler_Mat(i, j), 1e-5f);
}

TEST(CartesianZmatrix, EulerFromAnglesWhenNotSet) {
  molecule m = cartesian({"C"}, {vec3f{}, vec3f{{0, 1, 0}}, vec3f{{-1, 1, 0}}});
  m.In_Crystal = true;
  m.Angles_Type = "P";
  m.Orient = vec3f{{30, 40, 50}};
  m.Conn_Set = true;
  molecule z;
  init_err_molec();
  cartesian_to_zmatrix(m, &z);
  ASSERT_FALSE(molec_error);
  mat3f e;
  set_euler_matrix('P', 30, 40, 50, e);
  // The new matrix is the old one times the axes of the new frame, in this order: a coordinate is
  // first taken from the new frame to the old one, then turned by the stored orientation. The
  // reverse product would give a different rotation.
  const mat3f want = e * rz90();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(z.Euler_Mat(i, j), want(i, j), 1e-5f);
  EXPECT_FALSE(m.Euler_Set);
}

// Atom 1 is off the origin and the cell is oblique, so the conversion has to shift Centre as well
// as turn the matrix. The invariant is that Centre + Orth_Cr_cel * (Euler_Mat * x) stays the same
// for every atom, whatever frame x is given in.
TEST(CartesianZmatrix, CentreShiftKeepsEveryFractionalSite) {
  const crystal_cell cell = triclinic();
  molecule m = cartesian({"C", "C", "O", "H", "H"},
                         {vec3f{{0.7f, -0.3f, 0.2f}}, vec3f{{2.1f, -0.2f, 0.4f}}, vec3f{{2.6f, 1.0f, 0.1f}},
                          vec3f{{0.3f, -1.2f, 0.8f}}, vec3f{{0.2f, 0.4f, -0.7f}}});
  m.In_Crystal = true;
  m.Angles_Type = "E";
  m.Orient = vec3f{{12, 70, -33}};
  m.Centre = vec3f{{0.3f, 0.4f, 0.1f}};
  m.Conn_Set = true;
  m.Conn = {vec3i{}, vec3i{{1, 0, 0}}, vec3i{{2, 1, 0}}, vec3i{{1, 2, 3}}, vec3i{{1, 2, 4}}};
  molecule f;
  init_err_molec();
  // The direct conversion serves as the reference for the route over the Z-matrix.
  cartesian_to_fractional(m, cell, &f);
  molecule z;
  cartesian_to_zmatrix(m, &z, &cell);
  ASSERT_FALSE(molec_error) << error_text();
  // Makes sure the shift really took place; with Centre unchanged the comparison of sites would
  // not exercise it.
  EXPECT_NE(z.Centre, m.Centre);
  molecule back;
  zmatrix_to_fractional(z, cell, &back);
  ASSERT_FALSE(molec_error) << error_text();
  for (std::size_t i = 0; i < 5; ++i) expect_near3(back.I_coor[i], f.I_coor[i], 2e-6f);
}

TEST(CartesianZmatrix, ConnectivityBuiltInTheInputOnlyOnSuccess) {
  // Atoms numbered so that the search reorders them: 1, then 3 bonded to 1, 2 to 3.
  molecule m = cartesian({"C", "C", "C", "C"},
                         {vec3f{}, vec3f{{2.6f, 0.9f, 0}}, vec3f{{1.5f, 0, 0}}, vec3f{{-0.6f, 1.3f, 0.4f}}});
  const molecule before = m;
  molecule z;
  init_err_molec();
  // The limits let in the distances 1-3 (1.5), 3-2 (about 1.42) and 1-4 (about 1.49) but not 1-2
  // (about 2.75), so atom 2 can be reached through atom 3 and the order has to change.
  cartesian_to_zmatrix(m, &z, nullptr, 0.6f, 1.7f);
  ASSERT_FALSE(molec_error) << error_text();
  // Even with a separate output, the input takes over the connectivity and the new atom order.
  // Otherwise the rows of z would refer to a numbering that m does not have. Its coordinates stay
  // Cartesian.
  EXPECT_TRUE(m.Conn_Set);
  EXPECT_EQ(m.Coordinates_Type, "C");
  // A separate run of the search on the untouched copy gives the order, coordinates and references
  // that m and z have to show.
  molecule searched = before;
  create_connectivity_cartesian(searched, 0.6f, 1.7f);
  EXPECT_NE(m.AtName, before.AtName);  // the search reordered the atoms
  EXPECT_EQ(m.AtName, searched.AtName);
  EXPECT_EQ(m.I_coor, searched.I_coor);
  EXPECT_EQ(m.Conn, searched.Conn);
  EXPECT_EQ(z.AtName, searched.AtName);
  // A stale flag does not fail a connectivity that was built, and stays.
  molecule again = before;
  molec_error = true;
  molec_error_text = "earlier";
  cartesian_to_zmatrix(again, nullptr, nullptr, 0.6f, 1.7f);
  EXPECT_EQ(again.Coordinates_Type, "Z");
  EXPECT_EQ(error_text(), "earlier");
  // A conversion that fails after the search leaves the input as it came.
  molecule placed_off = before;
  placed_off.In_Crystal = true;
  // Atoms 1 and 4 move together by 0.5, which keeps their distance and shortens 1-3 to 1.0, still
  // within the limits. The search thus succeeds, and the refusal comes from the later test for the
  // origin.
  placed_off.I_coor[0] = vec3f{{0.5f, 0, 0}};
  placed_off.I_coor[3] = vec3f{{-0.1f, 1.3f, 0.4f}};
  const molecule off_before = placed_off;
  init_err_molec();
  cartesian_to_zmatrix(placed_off, &z, nullptr, 0.6f, 1.7f);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: First atom not at the origin => a cell has to be provided");
  // The search has reordered atoms by the time the conversion fails, so its result may be written
  // to the input only once everything has succeeded.
  EXPECT_FALSE(placed_off.Conn_Set);
  EXPECT_EQ(placed_off.AtName, off_before.AtName);
  EXPECT_EQ(placed_off.I_coor, off_before.I_coor);
  EXPECT_EQ(placed_off.Conn, off_before.Conn);
}

// A failed search concerns the connectivity as a whole, so the message names no atom, unlike the
// one for a bad row. Nothing of the partial search may remain in the input.
TEST(CartesianZmatrix, RefusedConnectivitySearch) {
  // Two atoms far from the rest: the search cannot reach them.
  molecule m = cartesian({"C"}, {vec3f{}, vec3f{{1.4f, 0, 0}}, vec3f{{20, 0, 0}}, vec3f{{40, 0, 0}}});
  const molecule before = m;
  init_err_molec();
  cartesian_to_zmatrix(m);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: the connectivity is wrong");
  EXPECT_FALSE(m.Conn_Set);
  EXPECT_EQ(m.I_coor, before.I_coor);
  EXPECT_EQ(m.Coordinates_Type, "C");
}

// A distance of zero gives no direction and no angle. The message names the atom being described,
// not its reference: A2 when it lies on atom 1, A3 when it lies on the atom it is bonded to.
TEST(CartesianZmatrix, CoincidingFirstAtoms) {
  struct row {
    vec3f x2, x3;
    int ref3;
    const char* atom;
  };
  for (const row& r : {row{{{0, 0, 0}}, {{1, 1, 0}}, 2, "A2"}, row{{{1, 0, 0}}, {{1, 0, 0}}, 2, "A3"},
                       row{{{1, 0, 0}}, {{0, 0, 0}}, 1, "A3"}}) {
    SCOPED_TRACE(r.atom);
    molecule m = cartesian({"C"}, {vec3f{}, r.x2, r.x3});
    m.Conn_Set = true;
    m.Conn[2] = vec3i{{r.ref3, 0, 0}};
    init_err_molec();
    cartesian_to_zmatrix(m);
    EXPECT_EQ(error_text(), std::string("Error in Cartesian_to_Zmatrix: coinciding or collinear atoms for atom: ") + r.atom);
    EXPECT_EQ(m.Coordinates_Type, "C");
  }
}

// The stretch by 2 along x survives the product with the new axes, so no set of angles can
// describe the matrix. The conversion still succeeds, since the matrix is what places the atoms.
TEST(CartesianZmatrix, OrientationOfAMatrixThatIsNotARotation) {
  // A stored matrix that is not orthogonal: Orient stays, and the geometry
  // module's error state is left as it was, set or not.
  for (bool geom_flag : {false, true}) {
    molecule m = placed(cartesian({"C"}, {vec3f{}, vec3f{{0, 1, 0}}, vec3f{{-1, 1, 0}}}), vec3f{},
                        mat3f::from_rows({2, 0, 0, 0, 1, 0, 0, 0, 1}));
    m.Orient = vec3f{{1, 2, 3}};
    m.Conn_Set = true;
    // err_geom is a separate global from molec_error. The converter uses geometry code that may
    // set it, so it is tried with both starting values to show that the caller's value is put
    // back.
    err_geom = geom_flag;
    init_err_molec();
    cartesian_to_zmatrix(m);
    EXPECT_FALSE(molec_error) << error_text();
    EXPECT_EQ(m.Orient, (vec3f{{1, 2, 3}}));
    EXPECT_EQ(err_geom, geom_flag);
    // A rotation gives its angles and leaves the flag as well.
    molecule r = placed(cartesian({"C"}, {vec3f{}, vec3f{{0, 1, 0}}, vec3f{{-1, 1, 0}}}), vec3f{}, mat3f::identity());
    r.Conn_Set = true;
    cartesian_to_zmatrix(r);
    EXPECT_EQ(err_geom, geom_flag);
    expect_near3(r.Orient, vec3f{{0, 0, 90}}, 1e-4f);
  }
  // The flag is global and outlives this test, so it is cleared for the tests that run afterwards.
  err_geom = false;
}

// Three atoms are needed to fix origin, axis and plane. The opposite conversion has no such limit
// and accepts one or two rows.
TEST(CartesianZmatrix, TooFewAtoms) {
  for (int n : {1, 2}) {
    std::vector<vec3f> xyz(static_cast<std::size_t>(n));
    molecule m = cartesian({"C"}, xyz);
    init_err_molec();
    cartesian_to_zmatrix(m);
    EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: You need at least three atoms");
  }
}

// Refused references and geometry, in both converters, the atom named.
TEST(CartesianZmatrix, RefusedReferencesAndGeometry) {
  struct row {
    const char* what;
    // References of atom 5, the last atom. A valid row holds three different numbers, each at
    // least 1 and below 5, because atoms are placed in order and a row can refer only to atoms
    // that already have a position.
    vec3i conn5;
    vec3f x5;   // position of atom 5 (Cartesian case)
    vec3f x4;   // position of atom 4
    const char* c_to_z;
    // Null where the fault cannot exist in a Z-matrix: an atom on top of its reference is a matter
    // of Cartesian positions, while the references {4, 1, 2} themselves are valid.
    const char* z_to_c;
  };
  const char* cz_conn = "Error in Cartesian_to_Zmatrix: the connectivity is wrong for atom: ";
  const char* zc_conn = "Error in Zmatrix_to_Cartesian: the connectivity is wrong for atom: ";
  const char* cz_geom = "Error in Cartesian_to_Zmatrix: coinciding or collinear atoms for atom: ";
  const char* zc_geom = "Error in Zmatrix_to_Cartesian: coinciding or collinear reference atoms for atom: ";
  const vec3f x4{{0, 0, 1.5f}}, x5{{0.5f, 0.5f, 1}};
  const row rows[] = {
      {"zero", {{1, 0, 3}}, x5, x4, cz_conn, zc_conn},
      {"negative", {{1, -2, 3}}, x5, x4, cz_conn, zc_conn},
      {"beyond the atoms", {{1, 2, 9}}, x5, x4, cz_conn, zc_conn},
      {"not below", {{1, 2, 5}}, x5, x4, cz_conn, zc_conn},
      {"repeated", {{1, 2, 1}}, x5, x4, cz_conn, zc_conn},
      {"collinear", {{4, 2, 3}}, x5, vec3f{{1, -1, 0}}, cz_geom, zc_geom},
      {"on its reference", {{4, 1, 2}}, vec3f{{0, 0, 1.5f}}, x4, cz_geom, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    molecule m = cartesian({"C"}, {vec3f{}, vec3f{{1, 0, 0}}, vec3f{{1, 1, 0}}, r.x4, r.x5});
    m.AtName[4] = "C5ab";
    // Without this flag the conversion would search for a connectivity of its own and replace the
    // faulty row under test.
    m.Conn_Set = true;
    m.Conn = {vec3i{}, vec3i{{1, 0, 0}}, vec3i{{2, 1, 0}}, vec3i{{1, 2, 3}}, r.conn5};
    const molecule before = m;
    molecule out;
    init_err_molec();
    cartesian_to_zmatrix(m, &out);
    EXPECT_TRUE(molec_error);
    // The label is padded to six characters, so the four of C5ab are followed by two blanks. Only
    // this leading part of the text is compared.
    EXPECT_EQ(molec_error_text.view().substr(0, std::string(r.c_to_z).size() + 6), std::string(r.c_to_z) + "C5ab  ");
    EXPECT_EQ(out.N_Atoms, 0);
    EXPECT_EQ(m.I_coor, before.I_coor);
    if (!r.z_to_c) continue;
    // The same references in a Z-matrix (for the collinear row atom 4 at
    // (1, -1, 0), on the line of atoms 2 and 3 that does not pass the origin).
    molecule z = m;
    z.Coordinates_Type = "Z";
    z.I_coor = {vec3f{}, vec3f{{1, 0, 0}}, vec3f{{1, 90, 0}}, vec3f{{1.5f, 90, 90}}, vec3f{{1.2f, 109.5f, 60}}};
    if (std::string(r.what) == "collinear") {
      // Atom 4 is placed 1 from atom 2, at a right angle to atom 1 and opposite atom 3, which is
      // (1, -1, 0). Atoms 4, 2 and 3 then share the line x = 1 and define no plane for the torsion
      // of atom 5.
      z.Conn[3] = vec3i{{2, 1, 3}};
      z.I_coor[3] = vec3f{{1, 90, 180}};
    }
    init_err_molec();
    zmatrix_to_cartesian(z, &out);
    EXPECT_EQ(molec_error_text.view().substr(0, std::string(r.z_to_c).size() + 6), std::string(r.z_to_c) + "C5ab  ");
    EXPECT_EQ(out.N_Atoms, 0);
  }
}

// Comparisons with a NaN are false, so a test of the form "smaller than the limit" would let it
// pass and spread it to the atoms that refer to this one. Each value a row really uses is
// therefore replaced in turn.
TEST(ZmatrixCartesian, ValuesThatAreNotNumbersAreRefused) {
  const char* geom = "Error in Zmatrix_to_Cartesian: coinciding or collinear reference atoms for atom: ";
  for (int atom : {2, 3, 4}) {
    for (int component : {0, 1, 2}) {
      if (atom == 2 && component > 0) continue;  // atom 2 keeps only its distance
      if (atom == 3 && component == 2) continue;  // nor atom 3 its torsion
      SCOPED_TRACE(std::to_string(atom) + " " + std::to_string(component));
      molecule z = four_atoms();
      // Converts in place first, so that the row changed next belongs to a Z-matrix that is valid
      // in all other values.
      cartesian_to_zmatrix(z);
      z.I_coor[static_cast<std::size_t>(atom - 1)][static_cast<std::size_t>(component)] = std::nanf("");
      molecule out;
      init_err_molec();
      zmatrix_to_cartesian(z, &out);
      EXPECT_EQ(error_text(), geom + std::string(z.AtName[static_cast<std::size_t>(atom - 1)].trimmed()));
      EXPECT_EQ(out.N_Atoms, 0);
    }
  }
  // A Cartesian atom that is not a number.
  molecule c = four_atoms();
  c.I_coor[3][1] = std::nanf("");
  init_err_molec();
  cartesian_to_zmatrix(c);
  EXPECT_EQ(error_text(), "Error in Cartesian_to_Zmatrix: coinciding or collinear atoms for atom: A4");
}

TEST(ZmatrixCartesian, OneAndTwoAtomsAndThePlacementKept) {
  // The values of the first row are ignored: it stands for the origin, whatever numbers it holds.
  molecule one = with_kind(cartesian({"C"}, {vec3f{{3, 4, 5}}}), "Z");
  init_err_molec();
  zmatrix_to_cartesian(one);
  ASSERT_FALSE(molec_error);
  EXPECT_EQ(one.I_coor[0], vec3f{});
  // Only the distance of the second row is used; 109 and 60 have no meaning with a single
  // reference, and the atom goes to (1.4, 0, 0). The conversion also writes its reference to atom
  // 1.
  molecule two = with_kind(cartesian({"C"}, {vec3f{{3, 4, 5}}, vec3f{{1.4f, 109, 60}}}), "Z");
  two.Centre = vec3f{{0.1f, 0.2f, 0.3f}};
  two.Orient = vec3f{{1, 2, 3}};
  two.Euler_Mat = rz90();
  zmatrix_to_cartesian(two);
  ASSERT_FALSE(molec_error);
  EXPECT_EQ(two.I_coor[1], (vec3f{{1.4f, 0, 0}}));
  EXPECT_EQ(two.Conn[1], (vec3i{{1, 0, 0}}));
  EXPECT_EQ(two.Coordinates_Type, "C");
  // Going to Cartesian coordinates stays within the molecule's own frame, so Centre, Orient and
  // the matrix must not change.
  EXPECT_EQ(two.Centre, (vec3f{{0.1f, 0.2f, 0.3f}}));
  EXPECT_EQ(two.Orient, (vec3f{{1, 2, 3}}));
  EXPECT_EQ(two.Euler_Mat, rz90());
  // A stale flag survives a successful conversion.
  molec_error = true;
  molec_error_text = "earlier";
  molecule z = four_atoms();
  cartesian_to_zmatrix(z);
  zmatrix_to_cartesian(z);
  EXPECT_EQ(z.Coordinates_Type, "C");
  EXPECT_EQ(error_text(), "earlier");
}

// ---- spherical ----

TEST(Spherical, WorkedValues) {
  struct row {
    // c is the Cartesian point, s its radius, angle from +z and angle from +x in the xy plane, in
    // degrees. (3, 0, 4) gives 5 and acos(4/5) = 36.87. On the z axis and at the origin, undefined
    // angles are set to 0; the last row shows that x and y of 1e-7 already count as zero.
    vec3f c, s;
  };
  const row rows[] = {
      {{{1, 1, 0}}, {{1.4142135f, 90, 45}}}, {{{3, 0, 4}}, {{5, 36.869896f, 0}}}, {{{0, -1, 0}}, {{1, 90, -90}}},
      {{{-1, 0, 0}}, {{1, 90, 180}}},        {{{0, 0, 2}}, {{2, 0, 0}}},          {{{0, 0, -2}}, {{2, 180, 0}}},
      {{{0, 0, 0}}, {{0, 0, 0}}},            {{{-1e-7f, -1e-7f, 1}}, {{1, 0, 0}}},
  };
  std::vector<vec3f> xyz;
  for (const row& r : rows) xyz.push_back(r.c);
  molecule m = cartesian({"C"}, xyz);
  m.mI_Coor[0] = vec3f{{1, 2, 3}};
  m.Conn[1] = vec3i{{1, 0, 0}};
  init_err_molec();
  molecule s;
  cartesian_to_spherical(m, &s);
  ASSERT_FALSE(molec_error);
  EXPECT_EQ(s.Coordinates_Type, "S");
  for (std::size_t i = 0; i < std::size(rows); ++i) expect_near3(s.I_coor[i], rows[i].s, 1e-4f);
  EXPECT_EQ(s.mI_Coor[0], m.mI_Coor[0]);
  EXPECT_EQ(s.Conn[1], m.Conn[1]);
  spherical_to_cartesian(s);
  ASSERT_FALSE(molec_error);
  // The last row is left out, since its azimuth was set to 0 and the direction of its tiny x and y
  // is lost.
  for (std::size_t i = 0; i + 1 < std::size(rows); ++i) expect_near3(s.I_coor[i], rows[i].c, 1e-5f);
}

// Angles outside the usual range are neither refused nor folded back. A polar angle of -90 goes
// through the formula as it is, sin(-90) = -1, and gives x = -1. With radius 0 the angles have no
// effect, so the last atom is compared with tolerance 0.
TEST(Spherical, OutOfRangeValuesStand) {
  molecule s = with_kind(cartesian({"C"}, {vec3f{{2, 90, 0}}, vec3f{{1, -90, 0}}, vec3f{{0, 33, 77}}}), "S");
  init_err_molec();
  spherical_to_cartesian(s);
  ASSERT_FALSE(molec_error);
  expect_near3(s.I_coor[0], vec3f{{2, 0, 0}}, 1e-6f);
  expect_near3(s.I_coor[1], vec3f{{-1, 0, 0}}, 1e-6f);
  expect_near3(s.I_coor[2], vec3f{}, 0);
}

// ---- the chains through Cartesian coordinates ----

TEST(Chains, RefusedStepsGiveTheirOwnMessage) {
  // Each chain converts to Cartesian coordinates first and then to its target. Its own message
  // replaces that of the failing step and tells which one it was: (I) the first, (II) the second.
  const crystal_cell cell = cubic10();
  const molecule three = cartesian({"C"}, {vec3f{}, vec3f{{1.4f, 0, 0}}, vec3f{{1.4f, 1.4f, 0}}});
  molecule s3 = three;
  cartesian_to_spherical(s3);
  molecule z3 = three;
  z3.Conn_Set = true;
  cartesian_to_zmatrix(z3);
  molecule f3 = placed(three, vec3f{{0.5f, 0.5f, 0.5f}}, mat3f::identity());
  cartesian_to_fractional(f3, cell);
  ASSERT_FALSE(molec_error);
  // The first n atoms of a molecule, with its kind and placement.
  auto few = [](const molecule& m, int n) {
    molecule r;
    // Just the coordinates, kind and placement are copied; names and connectivity stay as
    // init_molecule leaves them. That suffices, because these molecules are refused for having too
    // few atoms.
    init_molecule(r, n);
    r.Coordinates_Type = m.Coordinates_Type;
    r.In_Crystal = m.In_Crystal;
    r.Euler_Set = m.Euler_Set;
    r.Euler_Mat = m.Euler_Mat;
    r.Centre = m.Centre;
    for (int i = 0; i < n; ++i) r.I_coor[static_cast<std::size_t>(i)] = m.I_coor[static_cast<std::size_t>(i)];
    return r;
  };
  // Valid for the first step but not the second: the molecule counts as placed, atom 1 is at (1,
  // 0, 0), and no cell is passed to shift Centre with.
  molecule s_placed_off = s3;
  s_placed_off.In_Crystal = true;
  s_placed_off.Euler_Set = true;
  s_placed_off.Euler_Mat = mat3f::identity();
  s_placed_off.I_coor[0] = vec3f{{1, 90, 0}};  // atom 1 off the origin
  struct row {
    const char* what;
    molecule m;
    std::function<void(molecule&, molecule*)> call;
    // True sets the error flag before the call, although the molecule itself may be convertible.
    bool stale;
    const char* message;
  };
  const std::vector<row> rows = {
      {"S-F not placed", s3, [&](molecule& m, molecule* o) { spherical_to_fractional(m, cell, o); }, false,
       "Error in Spherical_to_Fractional: Intermediate procedure fail (II)!"},
      {"S-F stale flag", s3, [&](molecule& m, molecule* o) { spherical_to_fractional(m, cell, o); }, true,
       "Error in Spherical_to_Fractional: Intermediate procedure fail (I)!"},
      {"F-S stale flag", f3, [&](molecule& m, molecule* o) { fractional_to_spherical(m, cell, o); }, true,
       "Error in Fractional_to_Spherical: Intermediate procedure fail (I)!"},
      {"F-Z two atoms", few(f3, 2), [&](molecule& m, molecule* o) { fractional_to_zmatrix(m, cell, o); }, false,
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"F-Z stale flag", f3, [&](molecule& m, molecule* o) { fractional_to_zmatrix(m, cell, o); }, true,
       "Error in Fractional_to_Zmatrix: Intermediate procedure fail (I)!"},
      {"S-Z one atom", few(s3, 1), [&](molecule& m, molecule* o) { spherical_to_zmatrix(m, o); }, false,
       "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"S-Z off the origin", s_placed_off, [&](molecule& m, molecule* o) { spherical_to_zmatrix(m, o); }, false,
       "Error in Spherical_to_Zmatrix: Intermediate procedure fail (II)!"},
      {"S-Z stale flag", s3, [&](molecule& m, molecule* o) { spherical_to_zmatrix(m, o); }, true,
       "Error in Spherical_to_Zmatrix: Intermediate procedure fail (I)!"},
      {"Z-F not placed", z3, [&](molecule& m, molecule* o) { zmatrix_to_fractional(m, cell, o); }, false,
       "Error in Zmatrix_to_Fractional: Intermediate procedure fail (II)!"},
      {"Z-F stale flag", z3, [&](molecule& m, molecule* o) { zmatrix_to_fractional(m, cell, o); }, true,
       "Error in Zmatrix_to_Fractional: Intermediate procedure fail (I)!"},
      {"Z-S stale flag", z3, [&](molecule& m, molecule* o) { zmatrix_to_spherical(m, o); }, true,
       "Error in Zmatrix_to_Spherical: Intermediate procedure fail (I)!"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (bool with_output : {true, false}) {
      molecule m = r.m, out = three;
      init_err_molec();
      // A chain reads the flag after its first step and cannot tell an old error from a new one,
      // so a stale flag is reported as failure (I). This differs from the single converters, which
      // run on regardless; reset the state before calling a chain.
      if (r.stale) {
        molec_error = true;
        molec_error_text = "earlier";
      }
      r.call(m, with_output ? &out : nullptr);
      EXPECT_TRUE(molec_error);
      EXPECT_EQ(error_text(), r.message);
      // Nothing delivered: the input as it came, the output empty.
      EXPECT_EQ(m.Coordinates_Type, r.m.Coordinates_Type);
      // Even in place, after a successful first step, the input must not be left in the
      // intermediate Cartesian form.
      EXPECT_EQ(m.I_coor, r.m.I_coor);
      if (with_output) {
        EXPECT_EQ(out.N_Atoms, 0);
      }
    }
  }
  // S-Z of the molecule off the origin passes with a cell, or without crystal information.
  molecule ok = s_placed_off, z;
  init_err_molec();
  spherical_to_zmatrix(ok, &z, &cell);
  EXPECT_FALSE(molec_error) << error_text();
  // Without crystal information there is no Centre to keep in step, so atom 1 may be moved to the
  // origin without a cell.
  ok.In_Crystal = false;
  spherical_to_zmatrix(ok, &z);
  EXPECT_FALSE(molec_error) << error_text();
}

// Passes one molecule through F-Z, Z-S, S-F and back through F-S, S-Z, Z-F. Placement and
// connectivity are set once at the start, so each converter has to hand them on for the next to
// work.
TEST(Chains, InPlaceResultsFeedTheNextConverter) {
  const crystal_cell cell = triclinic();
  molecule m = placed(cartesian({"C", "C", "O", "H"}, {vec3f{}, vec3f{{1.5f, 0, 0}}, vec3f{{2.0f, 1.2f, 0}},
                                                        vec3f{{-0.4f, -0.8f, 0.6f}}}),
                      vec3f{{0.2f, 0.3f, 0.4f}}, mat3f::identity());
  m.Conn_Set = true;
  m.Conn = {vec3i{}, vec3i{{1, 0, 0}}, vec3i{{2, 1, 0}}, vec3i{{1, 2, 3}}};
  molecule f = m;
  init_err_molec();
  cartesian_to_fractional(f, cell);
  // Both rounds are compared with these first fractions and not with each other, so an error that
  // builds up along the way counts against the tolerance.
  const molecule f0 = f;
  fractional_to_zmatrix(f, cell);
  ASSERT_FALSE(molec_error) << error_text();
  EXPECT_EQ(f.Coordinates_Type, "Z");
  zmatrix_to_spherical(f);
  ASSERT_FALSE(molec_error) << error_text();
  EXPECT_EQ(f.Coordinates_Type, "S");
  spherical_to_fractional(f, cell);
  ASSERT_FALSE(molec_error) << error_text();
  EXPECT_EQ(f.Coordinates_Type, "F");
  for (std::size_t i = 0; i < 4; ++i) expect_near3(f.I_coor[i], f0.I_coor[i], 2e-6f);
  fractional_to_spherical(f, cell);
  spherical_to_zmatrix(f, nullptr, &cell);
  zmatrix_to_fractional(f, cell);
  ASSERT_FALSE(molec_error) << error_text();
  for (std::size_t i = 0; i < 4; ++i) expect_near3(f.I_coor[i], f0.I_coor[i], 2e-6f);
}

}  // namespace
