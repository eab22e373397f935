// The molecule record, the error state, fix_order, set_euler_matrix and
// fix_orient_cartesian.
#include <gtest/gtest.h>

#include <cmath>

#include "molecules/molecular_crystals.h"
#include "molecules_test_support.h"

namespace {

TEST(MoleculeRecord, InitWithoutAtomsIsEmpty) {
  // A missing, a zero and a negative count must all mean a molecule without atoms.
  for (std::optional<int> n : {std::optional<int>(), std::optional<int>(0), std::optional<int>(-5)}) {
    molecule m;
    // The record is filled for three atoms first, so the checks show that old arrays, name and
    // flags are removed and not merely that a new record is empty.
    init_molecule(m, 3);
    m.Molecule_Name = "x";
    m.In_Crystal = true;
    init_molecule(m, n);
    EXPECT_EQ(m.N_Atoms, 0);
    EXPECT_TRUE(m.AtName.empty());
    EXPECT_TRUE(m.Conn.empty());
    EXPECT_FALSE(m.has_atoms());
    EXPECT_TRUE(m.Molecule_Name.blank());
    EXPECT_FALSE(m.In_Crystal || m.Euler_Set || m.Conn_Set);
  }
}

TEST(MoleculeRecord, InitOneAtomAndResize) {
  molecule m;
  init_molecule(m, 1);
  ASSERT_TRUE(m.has_atoms());
  // Blank texts keep their full width: six characters for a name and four for a symbol.
  EXPECT_EQ(m.AtName[0].view(), "      ");
  EXPECT_EQ(m.AtSymb[0].view(), "    ");
  EXPECT_EQ(m.I_coor[0], vec3f{});
  EXPECT_EQ(m.biso[0], 0.0f);
  EXPECT_EQ(m.occ[0], 0.0f);
  EXPECT_EQ(m.INb[0], (std::array<int, 10>{}));
  m.Molecule_Name = "old";
  m.Coordinates_Type = "F";
  m.Centre = vec3f{{1, 2, 3}};
  m.Euler_Mat = mat3f::identity();
  m.T_Tensor[2] = 4;
  // A new count does not preserve anything. The scalars set above are reset along with the arrays,
  // so callers must set the name, kind and placement after this call, not before.
  init_molecule(m, 7);
  EXPECT_EQ(m.N_Atoms, 7);
  EXPECT_EQ(m.AtName.size(), 7u);
  EXPECT_EQ(m.Tb.size(), 7u);
  EXPECT_TRUE(m.Molecule_Name.blank());
  EXPECT_TRUE(m.Coordinates_Type.blank());
  EXPECT_EQ(m.Centre, vec3f{});
  // The reset matrix is all zeros, not the identity, so a rotation has to be set before the
  // molecule is placed.
  EXPECT_EQ(m.Euler_Mat, mat3f{});
  EXPECT_EQ(m.T_Tensor[2], 0.0f);
}

TEST(MoleculeRecord, ErrorStateAndInitMolecule) {
  // The error state is global. Setting up a molecule must not clear it, or a failure reported
  // earlier would be lost; only init_err_molec does that here.
  molec_error = true;
  molec_error_text = "earlier";
  molecule m;
  init_molecule(m, 2);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(error_text(), "earlier");
  init_err_molec();
  EXPECT_FALSE(molec_error);
  // Clearing fills the text with blanks over its fixed length of 256, so the untrimmed view is not
  // empty.
  EXPECT_EQ(molec_error_text.view(), std::string(256, ' '));
}

TEST(MoleculeRecord, CopyIsDeep) {
  molecule a = cartesian({"C"}, {vec3f{{1, 2, 3}}, vec3f{{4, 5, 6}}});
  molecule b = a;
  // Changing the copy would show through in the original if the two shared their arrays.
  b.I_coor[0] = vec3f{{9, 9, 9}};
  EXPECT_EQ(a.I_coor[0], (vec3f{{1, 2, 3}}));
  molecule empty;
  // Assigning an empty molecule must also drop the two atoms that b held.
  b = empty;
  EXPECT_FALSE(b.has_atoms());
}

// ---- fix_order ----

molecule six_atoms(bool conn_set) {
  molecule m;
  init_molecule(m, 6);
  // Each value is made from the atom's number, so after a reordering any array element tells which
  // atom it came from. The minus signs keep the occupancy codes apart from the similar biso codes.
  for (int i = 1; i <= 6; ++i) {
    const auto a = static_cast<std::size_t>(i - 1);
    m.AtName[a] = "a" + std::to_string(i);
    m.AtSymb[a] = "C";
    m.AtZ[a] = i;
    m.Ptr[a] = {i, 10 * i};
    m.I_coor[a] = vec3f{{float(i), float(2 * i), float(3 * i)}};
    m.mI_Coor[a] = vec3f{{float(i), 0, 0}};
    m.lI_coor[a] = vec3i{{i, i, i}};
    m.biso[a] = 0.1f * i;
    m.mbiso[a] = float(i);
    m.lbiso[a] = i;
    m.occ[a] = 0.01f * i;
    m.mocc[a] = float(-i);
    m.locc[a] = -i;
    m.Nb[a] = i;
    m.INb[a].fill(i);
    m.Tb[a].fill(100 + i);
    // Each atom refers to those just before it, with 0 for no reference: atom 2 has {1, 0, 0} and
    // atom 4 has {3, 2, 1}.
    m.Conn[a] = vec3i{{i > 1 ? i - 1 : 0, i > 2 ? i - 2 : 0, i > 3 ? i - 3 : 0}};
  }
  m.Conn_Set = conn_set;
  m.Molecule_Name = "six";
  m.Coordinates_Type = "C";
  return m;
}

std::vector<std::string> names(const molecule& m) {
  std::vector<std::string> r;
  for (const auto& t : m.AtName) r.emplace_back(t.trimmed());
  return r;
}

TEST(FixOrder, WorkedExampleMovesEveryArray) {
  molecule m = six_atoms(false);
  const molecule before = m;
  // These are variables and not literals so that the end of the test can check that the call left
  // the caller's indices alone.
  int n2 = 3, n3 = 6;
  molecule out;
  fix_order(m, &out, 5, n2, n3);
  ASSERT_FALSE(molec_error) << error_text();
  // The three chosen atoms go to the front in the order given, 5, 3, 6, and the rest follow in
  // their old order, 1, 2, 4.
  EXPECT_EQ(names(out), (std::vector<std::string>{"a5", "a3", "a6", "a1", "a2", "a4"}));
  // Entry i holds the old number, counted from 1, of the atom now at position i.
  const int old_of[6] = {5, 3, 6, 1, 2, 4};
  for (int i = 0; i < 6; ++i) {
    const auto o = static_cast<std::size_t>(old_of[i] - 1);
    const auto a = static_cast<std::size_t>(i);
    EXPECT_EQ(out.AtZ[a], before.AtZ[o]);
    EXPECT_EQ(out.Ptr[a], before.Ptr[o]);
    EXPECT_EQ(out.I_coor[a], before.I_coor[o]);
    EXPECT_EQ(out.mI_Coor[a], before.mI_Coor[o]);
    EXPECT_EQ(out.lI_coor[a], before.lI_coor[o]);
    EXPECT_EQ(out.biso[a], before.biso[o]);
    EXPECT_EQ(out.mbiso[a], before.mbiso[o]);
    EXPECT_EQ(out.lbiso[a], before.lbiso[o]);
    EXPECT_EQ(out.occ[a], before.occ[o]);
    EXPECT_EQ(out.mocc[a], before.mocc[o]);
    EXPECT_EQ(out.locc[a], before.locc[o]);
    EXPECT_EQ(out.Nb[a], before.Nb[o]);
    EXPECT_EQ(out.INb[a], before.INb[o]);
    EXPECT_EQ(out.Tb[a], before.Tb[o]);
    EXPECT_EQ(out.Conn[a], before.Conn[o]);  // Conn_Set false: values move unchanged
  }
  EXPECT_EQ(n2, 3);
  EXPECT_EQ(n3, 6);
  EXPECT_EQ(names(m), names(before));  // input untouched
}

TEST(FixOrder, ConnRenumberedInEveryColumn) {
  molecule m = six_atoms(true);
  const molecule before = m;
  // A null output means the molecule is reordered in place. Conn_Set is true here, so its
  // references have to be translated to the new numbers and not just moved.
  fix_order(m, nullptr, 5, 3, 6);
  ASSERT_FALSE(molec_error);
  // new position of each old atom
  const int pos[7] = {0, 4, 5, 2, 6, 1, 3};
  const int old_of[6] = {5, 3, 6, 1, 2, 4};
  for (int i = 0; i < 6; ++i)
    for (int r = 0; r < 3; ++r) {
      const int e = before.Conn[static_cast<std::size_t>(old_of[i] - 1)][static_cast<std::size_t>(r)];
      // Zero stands for no reference and must stay zero, since it is not an atom number to look
      // up.
      EXPECT_EQ(m.Conn[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)], e == 0 ? 0 : pos[e])
          << "atom " << i + 1 << " row " << r + 1;
    }
}

TEST(FixOrder, Cases) {
  struct c {
    std::optional<int> n1, n2, n3;
    int atoms;
    const char* message;  // nullptr: success
    std::vector<std::string> order;
  };
  // Left out indices mean 1, 2, 3, and with fewer than three atoms the surplus ones are not an
  // error. An index given explicitly is checked against the atom count, so 3 is refused for two
  // atoms. When all three are equal, the message about origin and X axis comes first.
  const std::vector<c> cases = {
      {{}, {}, {}, 5, nullptr, {"a1", "a2", "a3", "a4", "a5"}},
      {1, 2, 3, 5, nullptr, {"a1", "a2", "a3", "a4", "a5"}},
      {3, 2, 1, 5, nullptr, {"a3", "a2", "a1", "a4", "a5"}},
      {{}, {}, {}, 2, nullptr, {"a1", "a2"}},
      {{}, {}, {}, 1, nullptr, {"a1"}},
      {2, 2, 2, 5, "The atom defining origin and X axis is the same", {}},
      {1, 2, 1, 5, "The atom defining the Plane XY is equal to the origin or that define the X axis", {}},
      {1, 3, 3, 5, "The atom defining the Plane XY is equal to the origin or that define the X axis", {}},
      {1, 2, 6, 5, "Error in Fix_Order: atom index 6 outside 1 to 5", {}},
      {0, 2, 3, 5, "Error in Fix_Order: atom index 0 outside 1 to 5", {}},
      {1, -1, 3, 5, "Error in Fix_Order: atom index -1 outside 1 to 5", {}},
      {1, 3, 2, 2, "Error in Fix_Order: atom index 3 outside 1 to 2", {}},
  };
  for (const c& k : cases) {
    molecule m;
    init_molecule(m, k.atoms);
    for (int i = 0; i < k.atoms; ++i) m.AtName[static_cast<std::size_t>(i)] = "a" + std::to_string(i + 1);
    const molecule before = m;
    molecule out;
    // The output starts with four atoms and a name, which makes visible what a failure does to it:
    // the atoms are dropped but the name stays.
    init_molecule(out, 4);
    out.Molecule_Name = "kept";
    molec_error = true;  // cleared on entry
    fix_order(m, &out, k.n1, k.n2, k.n3);
    if (k.message) {
      EXPECT_TRUE(molec_error);
      EXPECT_EQ(error_text(), k.message);
      EXPECT_FALSE(out.has_atoms());
      EXPECT_EQ(out.N_Atoms, 0);
      EXPECT_EQ(out.Molecule_Name.trimmed(), "kept");
    } else {
      EXPECT_FALSE(molec_error) << error_text();
      EXPECT_EQ(molec_error_text.view(), std::string(256, ' '));
      EXPECT_EQ(names(out), k.order);
    }
    EXPECT_EQ(names(m), names(before));
  }
}

TEST(FixOrder, NoAtoms) {
  molecule m;
  // Reordering nothing in place is accepted quietly, while asking for a separate output from a
  // molecule without atoms is an error.
  fix_order(m);
  EXPECT_FALSE(molec_error);
  molecule out;
  fix_order(m, &out);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(error_text(), "Error in Fix_Order: The optional variable was not dimensioned!");
}

TEST(FixOrder, AllOrderedTriplesOnSixAtoms) {
  int cases = 0;
  for (int a = 1; a <= 6; ++a)
    for (int b = 1; b <= 6; ++b)
      for (int c = 1; c <= 6; ++c) {
        // Repeated indices are refused by the routine, so only distinct triples count: 6 * 5 * 4 =
        // 120, checked at the end to show that the loops really covered them.
        if (a == b || a == c || b == c) continue;
        ++cases;
        molecule m = six_atoms(true);
        const molecule before = m;
        fix_order(m, nullptr, a, b, c);
        ASSERT_FALSE(molec_error);
        // The expected order is built independently of the routine: the triple first, then the
        // remaining atoms in ascending order.
        std::vector<int> expect{a, b, c};
        for (int i = 1; i <= 6; ++i)
          if (i != a && i != b && i != c) expect.push_back(i);
        std::vector<int> pos(7, 0);
        // Inverts the expected order, giving the new number for each old one. Entry 0 stays unused
        // because atoms count from 1.
        for (int i = 0; i < 6; ++i) pos[static_cast<std::size_t>(expect[static_cast<std::size_t>(i)])] = i + 1;
        for (int i = 0; i < 6; ++i) {
          const auto o = static_cast<std::size_t>(expect[static_cast<std::size_t>(i)] - 1);
          EXPECT_EQ(m.AtName[static_cast<std::size_t>(i)].trimmed(), before.AtName[o].trimmed());
          for (int r = 0; r < 3; ++r) {
            const int e = before.Conn[o][static_cast<std::size_t>(r)];
            EXPECT_EQ(m.Conn[static_cast<std::size_t>(i)][static_cast<std::size_t>(r)],
                      e == 0 ? 0 : pos[static_cast<std::size_t>(e)]);
          }
        }
      }
  EXPECT_EQ(cases, 120);
}

// ---- set_euler_matrix ----

void expect_rows(const mat3f& m, const std::array<float, 9>& rows, float tol) {
  // The matrix is indexed from 1 and the expected values are stored row by row from 0, so element
  // (2,3) is compared with entry 5.
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j)
      EXPECT_NEAR(m(i, j), rows[static_cast<std::size_t>(3 * (i - 1) + j - 1)], tol) << i << "," << j;
}

TEST(SetEulerMatrix, WorkedCases) {
  struct c {
    char kind;
    float a1, a2, a3;
    std::array<float, 9> rows;
    float tol;
  };
  // Only a capital E selects the Euler convention; e and a blank give the polar matrix. For 30,
  // 60, 45 the corner values can be checked by hand: (1,3) is cos 30 * sin 60 = 0.75 and (3,3) is
  // cos 60 = 0.5. The wider tolerance allows for expected values rounded to six decimals.
  const std::vector<c> cases = {
      {'P', 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6f},
      {'E', 0, 0, 0, {1, 0, 0, 0, 1, 0, 0, 0, 1}, 1e-6f},
      {'P', 0, 90, 0, {0, 0, 1, 0, 1, 0, -1, 0, 0}, 1e-6f},
      {'P', 90, 0, 0, {0, -1, 0, 1, 0, 0, 0, 0, 1}, 1e-6f},
      {'E', 0, 90, 0, {1, 0, 0, 0, 0, 1, 0, -1, 0}, 1e-6f},
      {'P', 30, 60, 45, {-0.047367f, -0.659740f, 0.750000f, 0.789149f, 0.435596f, 0.433013f, -0.612372f, 0.612372f,
                         0.500000f}, 1.5e-6f},
      {'e', 30, 60, 45, {-0.047367f, -0.659740f, 0.750000f, 0.789149f, 0.435596f, 0.433013f, -0.612372f, 0.612372f,
                         0.500000f}, 1.5e-6f},
      {' ', 30, 60, 45, {-0.047367f, -0.659740f, 0.750000f, 0.789149f, 0.435596f, 0.433013f, -0.612372f, 0.612372f,
                         0.500000f}, 1.5e-6f},
  };
  for (const c& k : cases) {
    mat3f m;
    set_euler_matrix(k.kind, k.a1, k.a2, k.a3, m);
    SCOPED_TRACE(std::string(1, k.kind) + " " + std::to_string(k.a1));
    expect_rows(m, k.rows, k.tol);
  }
}

TEST(SetEulerMatrix, EulerIsPolarShifted) {
  for (float a : {-170.f, -45.f, 0.f, 33.f, 120.f})
    for (float b : {0.f, 17.f, 90.f, 160.f})
      for (float c : {-100.f, 5.f, 75.f}) {
        mat3f e, p;
        set_euler_matrix('E', a, b, c, e);
        set_euler_matrix('P', a + 90.0f, b, c - 90.0f, p);
        // The comparison is exact, without a tolerance, so both conventions have to go through the
        // same arithmetic. For example E with 0, 90, 0 must equal P with 90, 90, -90.
        EXPECT_EQ(e, p);
      }
}

// ---- fix_orient_cartesian ----

TEST(FixOrientCartesian, WorkedFrames) {
  struct c {
    std::vector<vec3f> in;
    std::vector<vec3f> out;
    std::array<float, 9> axes_rows;
  };
  // The first atom becomes the origin, the second lies on +X and the third in the XY plane with
  // positive Y. The columns of the matrix are the new axes in the old frame: in the second case X
  // points along old y, (0,1,0), and Y along old -x, (-1,0,0). The two extra atoms at z = 5 and -5
  // show that Z keeps its sign.
  const std::vector<c> cases = {
      {{{{1, 1, 1}}, {{3, 1, 1}}, {{1, 4, 1}}}, {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 3, 0}}}, {1, 0, 0, 0, 1, 0, 0, 0, 1}},
      {{{{0, 0, 0}}, {{0, 2, 0}}, {{-3, 0, 0}}},
       {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 3, 0}}},
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
      {{{{0, 0, 0}}, {{0, 2, 0}}, {{-3, 0, 0}}, {{0, 0, 5}}, {{0, 0, -5}}},
       {{{0, 0, 0}}, {{2, 0, 0}}, {{0, 3, 0}}, {{0, 0, 5}}, {{0, 0, -5}}},
       {0, -1, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const c& k : cases) {
    molecule m = cartesian({"C"}, k.in);
    // The placement fields get values the routine could disturb; it changes the coordinates only,
    // so these must come back as they were.
    m.Euler_Mat = mat3f::identity();
    m.Centre = vec3f{{0.1f, 0.2f, 0.3f}};
    m.In_Crystal = true;
    mat3f axes;
    init_err_molec();
    fix_orient_cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &axes);
    ASSERT_FALSE(molec_error) << error_text();
    for (std::size_t i = 0; i < k.out.size(); ++i)
      for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(m.I_coor[i][j], k.out[i][j], 1e-6f) << i << " " << j;
    expect_rows(axes, k.axes_rows, 1e-6f);
    EXPECT_EQ(m.Centre, (vec3f{{0.1f, 0.2f, 0.3f}}));
    EXPECT_EQ(m.Euler_Mat, mat3f::identity());
    EXPECT_TRUE(m.In_Crystal);
    EXPECT_EQ(m.Coordinates_Type, "C");
  }
}

TEST(FixOrientCartesian, ChosenAtomsAndOutputMolecule) {
  molecule m = cartesian({"C"}, {vec3f{{0, 0, 0}}, vec3f{{1, 0, 0}}, vec3f{{0, 1, 0}}});
  const molecule before = m;
  molecule out;
  // Atom 2 becomes the origin, atom 3 fixes X and atom 1 the plane. From (1,0,0) to (0,1,0) is the
  // square root of 2, which is the x expected for the second atom.
  fix_orient_cartesian(m, &out, 2, 3, 1);
  ASSERT_FALSE(molec_error);
  EXPECT_EQ(names(out), (std::vector<std::string>{"A2", "A3", "A1"}));
  EXPECT_EQ(out.I_coor[0], vec3f{});
  EXPECT_NEAR(out.I_coor[1][0], std::sqrt(2.0f), 1e-6f);
  EXPECT_GT(out.I_coor[2][1], 0.0f);
  EXPECT_EQ(names(m), names(before));
  EXPECT_EQ(m.I_coor, before.I_coor);
  // The same choice made in place must give exactly the coordinates written to the separate
  // output.
  molecule in_place = before;
  fix_orient_cartesian(in_place, nullptr, 2, 3, 1);
  EXPECT_EQ(in_place.I_coor, out.I_coor);
}

TEST(FixOrientCartesian, FewOrCollinearAtoms) {
  struct c {
    std::vector<vec3f> in;
    const char* message;
  };
  // One atom is only moved to the origin and two leave the plane open. A third atom on the X axis
  // or on the origin does not define the plane either, yet all these cases must give finite
  // coordinates. Only a second atom that coincides with the first is an error, as no X direction
  // exists then.
  const std::vector<c> cases = {
      {{{{2, 3, 4}}}, nullptr},
      {{{{1, 1, 1}}, {{1, 1, 4}}}, nullptr},
      {{{{0, 0, 0}}, {{1, 1, 1}}, {{2, 2, 2}}, {{0, 1, 0}}}, nullptr},
      {{{{0, 0, 0}}, {{1, 0, 0}}, {{0, 0, 0}}}, nullptr},
      {{{{1, 1, 1}}, {{1, 1, 1}}, {{2, 2, 2}}}, "Error in Fix_Orient_Cartesian: the atom defining the X axis is at the origin"},
  };
  for (const c& k : cases) {
    molecule m = cartesian({"C"}, k.in);
    const molecule before = m;
    mat3f axes = mat3f::identity();
    // The 7 is a marker that no rotation can contain, so finding it after a failure proves that
    // the axes were not written.
    axes(1, 1) = 7;
    fix_orient_cartesian(m, nullptr, std::nullopt, std::nullopt, std::nullopt, &axes);
    if (k.message) {
      EXPECT_TRUE(molec_error);
      EXPECT_EQ(error_text(), k.message);
      EXPECT_EQ(m.I_coor, before.I_coor);
      EXPECT_EQ(axes(1, 1), 7.0f);
      continue;
    }
    ASSERT_FALSE(molec_error) << error_text();
    EXPECT_EQ(m.I_coor[0], vec3f{});
    for (const vec3f& p : m.I_coor)
      for (float v : p.v) EXPECT_TRUE(std::isfinite(v));
    // A single atom has no second one to lie on the X axis, so these checks need at least two.
    if (k.in.size() >= 2) {
      EXPECT_GT(m.I_coor[1][0], 0.0f);
      EXPECT_NEAR(m.I_coor[1][1], 0.0f, 1e-6f);
      EXPECT_NEAR(m.I_coor[1][2], 0.0f, 1e-6f);
    }
    // distances kept, axes orthonormal and right-handed
    for (std::size_t i = 0; i < k.in.size(); ++i)
      for (std::size_t j = 0; j < k.in.size(); ++j) {
        auto d = [](const vec3f& a, const vec3f& b) {
          return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
        };
        EXPECT_NEAR(d(m.I_coor[i], m.I_coor[j]), d(k.in[i], k.in[j]), 1e-5f);
      }
    const mat3f p = axes;
    const float det = p(1, 1) * (p(2, 2) * p(3, 3) - p(3, 2) * p(2, 3)) - p(1, 2) * (p(2, 1) * p(3, 3) - p(3, 1) * p(2, 3)) +
                      p(1, 3) * (p(2, 1) * p(3, 2) - p(3, 1) * p(2, 2));
    // A determinant of +1 and not -1 rules out a reflection, which would keep all the distances
    // above and still turn the molecule into its mirror image.
    EXPECT_NEAR(det, 1.0f, 1e-5f);
  }
}

TEST(FixOrientCartesian, RefusalsOfTheOrder) {
  molecule m = cartesian({"C"}, {vec3f{{0, 0, 0}}, vec3f{{1, 0, 0}}, vec3f{{0, 1, 0}}});
  // The output starts with three atoms, so the check below shows that a refused order empties it.
  // The axes keep the zeros they started with.
  molecule out = m;
  mat3f axes{};
  fix_orient_cartesian(m, &out, 1, 1, 2, &axes);
  EXPECT_TRUE(molec_error);
  EXPECT_EQ(error_text(), "The atom defining origin and X axis is the same");
  EXPECT_FALSE(out.has_atoms());
  EXPECT_EQ(axes, mat3f{});
  molecule none;
  // In contrast to fix_order without an output, a molecule without atoms is an error here even
  // when the work is done in place.
  fix_orient_cartesian(none);
  EXPECT_EQ(error_text(), "Error in Fix_Order: The optional variable was not dimensioned!");
}

}  // namespace
