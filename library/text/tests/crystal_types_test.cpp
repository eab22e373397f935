// Tests of the unit cell: building and rejecting cells, frames, vectors,
// rotations, displacement parameters, the printed description, settings,
// crystal family and the derivatives of the orthogonalisation matrix.
// The comparison with independent crystallographic libraries is in
// oracle_cell.py, which runs the CellOracle.Dump case of this program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "text/crystal_types.h"

namespace {

vec3f v3(float x, float y, float z) { return vec3f{{x, y, z}}; }

crystal_cell make_cell(vec3f l, vec3f a, std::optional<char> frame = std::nullopt) {
  crystal_cell c;
  set_crystal_cell(l, a, c, frame);
  return c;
}

mat3f product(const mat3f& x, const mat3f& y) { return x * y; }

// Largest |x(i,j) - y(i,j)| relative to the largest |y(i,j)|.
float rel_diff(const mat3f& x, const mat3f& y) {
  float d = 0, s = 0;
  for (std::size_t k = 0; k < 9; ++k) {
    d = std::fmax(d, std::fabs(x.a[k] - y.a[k]));
    s = std::fmax(s, std::fabs(y.a[k]));
  }
  return d / s;
}

struct CellCase {
  vec3f l, a;
};
const CellCase cells_of_every_system[] = {
    {v3(5.43f, 5.43f, 5.43f), v3(90, 90, 90)},       // cubic
    {v3(4.2f, 4.2f, 9.8f), v3(90, 90, 90)},          // tetragonal
    {v3(5, 6, 7), v3(90, 90, 90)},                   // orthorhombic
    {v3(3.2f, 3.2f, 5.2f), v3(90, 90, 120)},         // hexagonal
    {v3(5.4f, 5.4f, 5.4f), v3(55.3f, 55.3f, 55.3f)},  // rhombohedral axes
    {v3(7.1f, 5.2f, 9.3f), v3(90, 104.5f, 90)},      // monoclinic
    {v3(5, 6, 7), v3(80, 95, 110)},                  // triclinic
    {v3(3, 3, 3), v3(119.9f, 119.9f, 119.9f)},       // nearly flat
};

TEST(SetCrystalCell, RecordInvariantsForEverySystem) {
  for (const char frame : {'C', 'A'}) {
    for (const auto& cc : cells_of_every_system) {
      crystal_cell c;
      set_crystal_cell(cc.l, cc.a, c, frame);
      ASSERT_FALSE(crys_error) << crys_error_message.str();
      const mat3f I = mat3f::identity();
      EXPECT_LT(rel_diff(product(c.Cr_Orth_cel, c.Orth_Cr_cel), I), 2e-5f);
      EXPECT_LT(rel_diff(product(c.Cr_Orth_cel.transposed(), c.Cr_Orth_cel), c.GD), 2e-5f);  // C^T C = GD
      EXPECT_LT(rel_diff(product(c.GD, c.GR), I), 1e-4f);
      EXPECT_NEAR(c.direct_volume * c.recip_volume, 1.0f, 1e-6f);
      const mat3f& m = c.Cr_Orth_cel;
      if (frame == 'A') {  // x along a, y in the ab-plane
        EXPECT_EQ(m(2, 1), 0.0f);
        EXPECT_EQ(m(3, 1), 0.0f);
        EXPECT_EQ(m(3, 2), 0.0f);
      } else {  // z along c, y in the bc-plane
        EXPECT_EQ(m(1, 2), 0.0f);
        EXPECT_EQ(m(1, 3), 0.0f);
        EXPECT_EQ(m(2, 3), 0.0f);
      }
    }
  }
}

TEST(SetCrystalCell, ZeroAnglesMeanNinety) {
  const crystal_cell c = make_cell(v3(5, 5, 5), v3(0, 0, 0));
  EXPECT_FALSE(crys_error);
  EXPECT_EQ(c.cell_angles, v3(90, 90, 90));
  EXPECT_NEAR(c.direct_volume, 125.0f, 1e-4f);
  EXPECT_NEAR(c.recip_lengths(1), 0.2f, 1e-7f);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(c.GD(i, i), 25.0f, 1e-5f);
  EXPECT_EQ(c.cart_frame, 'C');
  EXPECT_EQ(c.Cr_Orth_cel(3, 3), 5.0f);
}

TEST(SetCrystalCell, FramesAndSigmas) {
  const vec3f sl = v3(0.001f, 0.002f, 0.003f), sa = v3(0.01f, 0.02f, 0.03f);
  crystal_cell c;
  set_crystal_cell(v3(5, 6, 7), v3(80, 95, 110), c, 'A', &sl, &sa);
  EXPECT_EQ(c.cart_frame, 'A');
  EXPECT_EQ(c.Cr_Orth_cel(1, 1), 5.0f);
  EXPECT_EQ(c.sigma_lengths, sl);
  EXPECT_EQ(c.sigma_angles, sa);

  crystal_cell lower;
  set_crystal_cell(v3(5, 6, 7), v3(80, 95, 110), lower, 'a', &sl);  // one sigma array alone is ignored
  EXPECT_EQ(lower.cart_frame, 'a');
  EXPECT_EQ(lower.Cr_Orth_cel, c.Cr_Orth_cel);
  EXPECT_EQ(lower.sigma_lengths, vec3f{});
  EXPECT_EQ(lower.sigma_angles, vec3f{});

  const crystal_cell other = make_cell(v3(5, 6, 7), v3(80, 95, 110), 'x');  // any other letter: z along c
  EXPECT_EQ(other.cart_frame, 'x');
  EXPECT_EQ(other.Cr_Orth_cel(3, 3), 7.0f);
}

TEST(SetCrystalCell, RejectsWhatIsNoCell) {
  struct Case {
    vec3f l, a;
    const char* message;
  } cases[] = {
      {v3(5, 0, 7), v3(90, 90, 90), " Bad cell parameters"},
      {v3(5, -6, 7), v3(90, 90, 90), " Bad cell parameters: negative cell length"},
      {v3(5, 6, 7), v3(90, -95, 90), " Bad cell parameters: negative cell angle"},
      {v3(5, 6, 7), v3(130, 130, 130), " Bad cell parameters: the cell angles give no real cell volume"},
      {v3(5, 6, 7), v3(60, 60, 120), " Bad cell parameters: the cell angles give no real cell volume"},  // flat
      {v3(5, 6, 7), v3(30, 40, 100), " Bad cell parameters: the cell angles give no real cell volume"},
      {v3(5, 6, 7), v3(90, 90, 180), " Bad cell parameters: a cell angle of 180 degrees or more"},
      {v3(5, 6, 7), v3(200, 90, 90), " Bad cell parameters: a cell angle of 180 degrees or more"},
      {v3(5, NAN, 7), v3(90, 90, 90), " Bad cell parameters: a cell length or angle is not a number"},
      {v3(5, 6, 7), v3(90, INFINITY, 90), " Bad cell parameters: a cell length or angle is not a number"},
  };
  for (const auto& c : cases) {
    crystal_cell cell;
    cell.GD(1, 1) = -1.0f;  // a marker: GD is never computed for a rejected cell
    set_crystal_cell(c.l, c.a, cell);
    EXPECT_TRUE(crys_error) << c.message;
    EXPECT_EQ(crys_error_message, c.message);
    EXPECT_EQ(crys_error_message.view().size(), 150u);
    EXPECT_EQ(cell.GD(1, 1), -1.0f) << c.message;
  }
  // A good cell afterwards clears the state.
  make_cell(v3(5, 6, 7), v3(90, 90, 90));
  EXPECT_FALSE(crys_error);
  EXPECT_TRUE(crys_error_message.blank());
}

// The cells a reader refuses as drawing or searching nothing; an angle of 0
// is no angle here (set_crystal_cell takes it for 90).
TEST(CellHasVolume, EdgesAnglesAndFlatCells) {
  const struct {
    std::array<float, 6> cell;
    bool has;
  } cases[] = {
      {{5, 6, 7, 90, 90, 90}, true},
      {{5, 6, 7, 90, 109, 90}, true},
      {{5, 5, 5, 120, 120, 100}, true},
      {{1e-3f, 5, 5, 90, 90, 90}, true},
      {{0, 0, 0, 90, 90, 90}, false},
      {{5, 6, 0, 90, 90, 90}, false},
      {{5, -6, 7, 90, 90, 90}, false},
      {{5, 6, 7, 0, 90, 90}, false},
      {{5, 6, 7, 90, 90, 180}, false},
      {{5, 6, 7, 90, 200, 90}, false},
      {{5, 6, 7, 60, 60, 120}, false},    // the axes in a plane
      {{5, 6, 7, 30, 40, 70}, false},     // one angle the sum of the others
      {{5, 6, 7, 120, 120, 120}, false},
      {{5, 6, 7, 90, 90, 179.9f}, true},  // flat, still a volume
      {{5, 6, 7, 90, 90, 179.99f}, false}, // below a thousandth of a b c
      {{NAN, 6, 7, 90, 90, 90}, false},
      {{INFINITY, 6, 7, 90, 90, 90}, false},
      {{5, 6, 7, 90, NAN, 90}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(cell_has_volume(c.cell), c.has) << ::testing::PrintToString(c.cell);
}

TEST(SetCrystalCell, ZeroLengthFillsAllButTheMetrics) {
  crystal_cell cell;
  cell.GR(2, 2) = -1.0f;
  set_crystal_cell(v3(5, 0, 7), v3(90, 90, 90), cell, 'A');
  ASSERT_TRUE(crys_error);
  EXPECT_EQ(cell.cart_frame, 'A');
  EXPECT_EQ(cell.cell_lengths, v3(5, 0, 7));
  EXPECT_EQ(cell.Cr_Orth_cel(1, 1), 5.0f);
  EXPECT_EQ(cell.GR(2, 2), -1.0f);
}

TEST(CellVectors, CartesianComponents) {
  const crystal_cell c = make_cell(v3(5, 6, 7), v3(80, 95, 110));
  const vec3f a = cart_vector('d', v3(1, 0, 0), c);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(a(i), c.Cr_Orth_cel(i, 1));
  EXPECT_EQ(cart_vector('D', v3(1, 0, 0), c), a);

  // A reciprocal vector is normal to the plane of the other two axes, of length 1/d.
  const vec3f cs = cart_vector('r', v3(0, 0, 1), c);
  for (const vec3f& axis : {v3(1, 0, 0), v3(0, 1, 0)}) {
    const vec3f t = cart_vector('d', axis, c);
    EXPECT_NEAR(cs(1) * t(1) + cs(2) * t(2) + cs(3) * t(3), 0.0f, 1e-6f);
  }
  EXPECT_NEAR(std::sqrt(cs(1) * cs(1) + cs(2) * cs(2) + cs(3) * cs(3)), c.recip_lengths(3), 1e-6f);
  EXPECT_EQ(cart_vector('R', v3(0, 0, 1), c), cs);

  const vec3f u = cart_u_vector('d', v3(1, 1, 1), c);
  EXPECT_NEAR(u(1) * u(1) + u(2) * u(2) + u(3) * u(3), 1.0f, 1e-6f);
  EXPECT_EQ(cart_u_vector('d', v3(0, 0, 0), c), v3(0, 0, 0));
  EXPECT_EQ(cart_vector('q', v3(1, 2, 3), c), v3(0, 0, 0));
}

TEST(CellVectors, RotationMatrix) {
  const mat3f r = rot_matrix(v3(0, 0, 1), 90.0f);
  const vec3f y = r * v3(1, 0, 0);
  EXPECT_NEAR(y(1), 0.0f, 1e-6f);
  EXPECT_NEAR(y(2), 1.0f, 1e-6f);
  EXPECT_NEAR(y(3), 0.0f, 1e-6f);
  EXPECT_EQ(rot_matrix(v3(0, 0, 0), 90.0f), r);  // a zero axis turns about z
  EXPECT_EQ(rot_matrix(v3(0, 0, 1e-39f), 90.0f), r);

  // With a cell the axis is in crystal components: the c axis of a cell in the
  // frame z // c is the Cartesian z.
  const crystal_cell hex = make_cell(v3(3.2f, 3.2f, 5.2f), v3(90, 90, 120));
  EXPECT_LT(rel_diff(rot_matrix(v3(0, 0, 2), 90.0f, &hex), r), 1e-6f);

  // A rotation is orthogonal with determinant 1, and turning back undoes it.
  const mat3f g = rot_matrix(v3(1, 2, -1), 37.0f, &hex);
  EXPECT_LT(rel_diff(product(g, g.transposed()), mat3f::identity()), 1e-6f);
  EXPECT_LT(rel_diff(product(g, rot_matrix(v3(1, 2, -1), -37.0f, &hex)), mat3f::identity()), 1e-6f);
}

TEST(DisplacementParameters, ConversionsAndEquivalentU) {
  const crystal_cell cubic = make_cell(v3(5, 5, 5), v3(90, 90, 90));
  const adp6 b = {1.0f, 2.0f, 3.0f, 0.5f, -0.25f, 0.125f};
  const adp6 beta = convert_b_betas(b, cubic);
  EXPECT_NEAR(beta[0], 0.25f * 1.0f * 0.04f, 1e-8f);
  EXPECT_NEAR(beta[3], 0.25f * 0.5f * 0.04f, 1e-8f);  // no factor 2 on the cross terms

  const crystal_cell tric = make_cell(v3(5, 6, 7), v3(80, 95, 110));
  const adp6 u = {0.011f, 0.022f, 0.033f, 0.004f, -0.005f, 0.006f};
  const adp6 back_b = convert_b_u(convert_u_b(u));
  const adp6 back_beta = convert_betas_u(convert_u_betas(u, tric), tric);
  const adp6 back_bb = convert_betas_b(convert_b_betas(b, tric), tric);
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_NEAR(back_b[i], u[i], 1e-8f);
    EXPECT_NEAR(back_beta[i], u[i], 1e-8f);
    EXPECT_NEAR(back_bb[i], b[i], 1e-6f);
  }
  EXPECT_NEAR(convert_u_b(u)[0], 78.956833f * 0.011f, 1e-6f);

  EXPECT_NEAR(u_equiv(cubic, {0.02f, 0.02f, 0.02f, 0, 0, 0}), 0.02f, 1e-8f);
  // Monoclinic, beta 100: a* = 1/(a sin beta), b* = 1/b, c* = 1/(c sin beta),
  // so Ueq = (U11 / sin^2 beta + U22 + U33 / sin^2 beta) / 3 for a diagonal U.
  crystal_cell mono;
  set_crystal_cell(vec3f{{4, 5, 6}}, vec3f{{90, 100, 90}}, mono);
  const double s2 = std::pow(std::sin(100.0 * M_PI / 180.0), 2);
  EXPECT_NEAR(u_equiv(mono, {0.01f, 0.02f, 0.03f, 0, 0, 0}), (0.01 / s2 + 0.02 + 0.03 / s2) / 3, 1e-6);
}

// The description of a cell, record by record.
TEST(WriteCrystalCell, Layout) {
  const crystal_cell c = make_cell(v3(5, 6, 7), v3(80, 95, 110), 'a');
  std::string out;
  unit_capture_stdout(&out);
  write_crystal_cell(c);
  unit_capture_stdout(nullptr);

  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) {
    // The inverse may hold negative zeros, which the layout rightly prints as
    // "-0.000000"; the sign of a zero is not part of this check.
    for (std::size_t p; (p = l.find("-0.000000")) != std::string::npos;) l.replace(p, 9, " 0.000000");
    lines.push_back(l);
  }
  ASSERT_EQ(lines.size(), 30u);
  const char* fixed[][2] = {
      {"1", ""},
      {"2", "        Metric information:"},
      {"3", "        -------------------"},
      {"4", ""},
      {"5", " => Direct cell parameters:"},
      {"6", ""},
      {"7", "         a =       5.0000      b =       6.0000      c =       7.0000"},
      {"8", "     alpha =       80.000   beta =       95.000  gamma =      110.000"},
      {"9", "                        Direct Cell Volume =     194.2500"},
      {"10", ""},
      {"11", " => Reciprocal cell parameters:"},
      {"12", ""},
      {"13", "         a*=     0.212931      b*=     0.179495      c*=     0.145126"},
      {"14", "     alpha*=       98.839   beta*=       88.281  gamma*=       70.537"},
      {"15", "                    Reciprocal Cell Volume =   0.00514801"},
      {"16", ""},
      {"17", " => Direct and Reciprocal Metric Tensors:"},
      {"18", ""},
      {"19", "                   GD                                       GR"},
      {"20", "     25.0000    -10.2606     -3.0505          0.045340    0.012735    0.000927"},
      {"21", "    -10.2606     36.0000      7.2932          0.012735    0.032218   -0.004003"},
      {"22", "     -3.0505      7.2932     49.0000          0.000927   -0.004003    0.021062"},
      {"23", ""},
      {"24", " =>  Cartesian frame: x // a; y is in the ab-plane; z is x ^ y   "},
      {"25", ""},
      {"26", "     Crystal_to_Orthonormal_Matrix              Orthonormal_to_Crystal Matrix"},
      {"27", "              Cr_Orth_cel                               Orth_Cr_cel  "},
      {"28", "      5.0000     -2.0521     -0.6101          0.200000    0.072794    0.006388"},
      {"29", "      0.0000      5.6382      1.0715          0.000000    0.177363   -0.027580"},
      {"30", "      0.0000      0.0000      6.8906          0.000000    0.000000    0.145126"},
  };
  for (const auto& f : fixed) EXPECT_EQ(lines[static_cast<std::size_t>(std::atoi(f[0]) - 1)], f[1]) << "record " << f[0];

  // The other frame's text, to a unit.
  const int unit = 32;
  const std::string path = ::testing::TempDir() + "write_crystal_cell.txt";
  ASSERT_TRUE(unit_open(unit, path, unit_mode::write));
  write_crystal_cell(make_cell(v3(5, 6, 7), v3(80, 95, 110)), unit);
  unit_close(unit);
  std::ifstream file(path);
  std::string line;
  for (int i = 0; i < 24; ++i) std::getline(file, line);
  EXPECT_EQ(line, " =>  Cartesian frame: z // c; y is in the bc-plane; x is y ^ z   ");
  std::remove(path.c_str());
}

TEST(ChangeSettingCell, RowsOrColumns) {
  const vec3f sl = v3(0.1f, 0.1f, 0.1f);
  crystal_cell tric;
  set_crystal_cell(v3(5, 6, 7), v3(80, 95, 110), tric, 'A', &sl, &sl);
  for (const char* kind : {"", "IT", "it"}) {
    crystal_cell same;
    change_setting_cell(tric, mat3f::identity(), same, kind);
    EXPECT_FALSE(crys_error);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_NEAR(same.cell_lengths(i), tric.cell_lengths(i), 2e-6f);
      EXPECT_NEAR(same.cell_angles(i), tric.cell_angles(i), 2e-3f);
    }
    EXPECT_EQ(same.cart_frame, 'C');
    EXPECT_EQ(same.sigma_lengths, vec3f{});
  }

  // Cubic F cell to its primitive rhombohedral cell.
  const crystal_cell cubic = make_cell(v3(4, 4, 4), v3(90, 90, 90));
  crystal_cell prim;
  change_setting_cell(cubic, mat3f::from_rows({0, 1, 1, 1, 0, 1, 1, 1, 0}), prim, "IT");
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(prim.cell_lengths(i), std::sqrt(32.0f), 1e-5f);
    EXPECT_NEAR(prim.cell_angles(i), 60.0f, 1e-3f);
  }

  // An asymmetric matrix tells rows from columns: a' = a + b (rows) or b' = a + b (columns).
  const crystal_cell ortho = make_cell(v3(3, 4, 5), v3(90, 90, 90));
  const mat3f m = mat3f::from_rows({1, 1, 0, 0, 1, 0, 0, 0, 1});
  struct Case {
    std::optional<std::string_view> kind;
    vec3f lengths;
  } cases[] = {
      {std::nullopt, v3(5, 4, 5)}, {"It", v3(5, 4, 5)}, {"i", v3(5, 4, 5)}, {"ITA", v3(3, 5, 5)}, {"it", v3(3, 5, 5)},
  };
  for (const auto& c : cases) {
    crystal_cell n;
    change_setting_cell(ortho, m, n, c.kind);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(n.cell_lengths(i), c.lengths(i), 1e-5f) << c.kind.value_or("none");
  }

  // Singular matrices: a zero row, or two equal rows whose angle of 0 would
  // otherwise read as 90 and pass for a cell.
  for (const mat3f& singular : {mat3f::from_rows({1, 0, 0, 0, 0, 0, 0, 0, 1}), mat3f::from_rows({1, 0, 0, 1, 0, 0, 0, 0, 1})}) {
    crystal_cell flat;
    flat.cell_lengths = v3(-1, -1, -1);
    change_setting_cell(ortho, singular, flat);
    EXPECT_TRUE(crys_error);
    EXPECT_EQ(crys_error_message, " Bad cell parameters: singular transformation matrix");
    EXPECT_EQ(flat.cell_lengths, v3(-1, -1, -1));
  }
  crystal_cell good;
  change_setting_cell(ortho, m, good);
  EXPECT_FALSE(crys_error);
}

TEST(GetCrystFamily, ConditionsOfTheFamilies) {
  struct Case {
    vec3f l, a;
    const char *family, *symbol, *system;  // family nullptr: an error
  } cases[] = {
      {v3(5, 5, 7), v3(90, 90, 120), "Hexagonal", "h", "Hexagonal"},
      {v3(5, 5, 5), v3(90, 90, 120), "Hexagonal", "h", "Hexagonal"},
      {v3(5, 5, 5), v3(80, 80, 80), "Hexagonal", "h", "Trigonal"},
      {v3(5, 6, 7), v3(90, 100, 90), "Monoclinic", "m", "Monoclinic"},
      {v3(5, 6, 7), v3(90, 90, 100), "Monoclinic", "m", "Monoclinic"},
      {v3(5, 6, 7), v3(100, 90, 90), "Monoclinic", "m", "Monoclinic"},  // unique axis a
      {v3(5, 6, 7), v3(90, 90, 120), "Monoclinic", "m", "Monoclinic"},  // gamma 120 with a != b
      {v3(5, 5, 5), v3(90, 90, 90), "Cubic", "c", "Cubic"},
      {v3(5, 5, 7), v3(90, 90, 90), "Tetragonal", "t", "Tetragonal"},
      {v3(5, 5.00005f, 7), v3(90, 90, 90), "Tetragonal", "t", "Tetragonal"},
      {v3(5, 5.0002f, 7), v3(90, 90, 90), "Orthorhombic", "o", "Orthorhombic"},
      {v3(5, 6, 7), v3(90, 90, 90), "Orthorhombic", "o", "Orthorhombic"},
      {v3(5, 6, 7), v3(80, 85, 95), "Triclinic", "a", "Triclinic"},
      {v3(5, 5, 7), v3(80, 85, 95), "Triclinic", "a", "Triclinic"},  // equal lengths alone mean nothing
      {v3(5, 6, 7), v3(80, 80, 90), "Triclinic", "a", "Triclinic"},  // one right angle only
      {v3(5, 5, 7), v3(80, 80, 120), "Triclinic", "a", "Triclinic"},
      {v3(5, 6, 5), v3(90, 90, 90), nullptr, "", ""},   // tetragonal on b
      {v3(5, 6, 6), v3(90, 90, 90), nullptr, "", ""},   // tetragonal on a
      {v3(7, 5, 5), v3(120, 90, 90), nullptr, "", ""},  // hexagonal on a
      {v3(5, 7, 5), v3(90, 120, 90), nullptr, "", ""},  // hexagonal on b
  };
  for (const auto& c : cases) {
    crystal_cell cell;
    cell.cell_lengths = c.l;
    cell.cell_angles = c.a;
    text<12> family("x"), symbol("x"), system("x");
    get_cryst_family(cell, family, symbol, system);
    const std::string label = std::to_string(c.l(2)) + " " + std::to_string(c.a(1)) + " " + std::to_string(c.a(3));
    if (c.family == nullptr) {
      EXPECT_TRUE(crys_error) << label;
      EXPECT_EQ(crys_error_message, " Error obtaining Crystal Familiy");
      EXPECT_TRUE(family.blank() && symbol.blank() && system.blank()) << label;
    } else {
      EXPECT_FALSE(crys_error) << label;  // cleared on entry
      EXPECT_EQ(family, c.family) << label;
      EXPECT_EQ(symbol, c.symbol) << label;
      EXPECT_EQ(system, c.system) << label;
    }
  }
  crystal_cell hex;
  hex.cell_lengths = v3(5, 5, 7);
  hex.cell_angles = v3(90, 90, 120);
  text<3> family, symbol, system;
  get_cryst_family(hex, family, symbol, system);
  EXPECT_EQ(std::string(family.view()), "Hex");  // cut to the caller's text
  EXPECT_FALSE(crys_error);  // a success after the failures above clears the state
}

TEST(GetDerivOrthCell, OrthorhombicCellInBothFrames) {
  const crystal_cell c = make_cell(v3(5, 6, 7), v3(90, 90, 90));
  struct Entry {
    int i, j, k;
    float value;
  };
  const std::vector<Entry> along_a = {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {1, 2, 6, -6}, {1, 3, 5, -7}, {2, 3, 4, -7}};
  const std::vector<Entry> along_c = {{1, 1, 1, 1}, {2, 2, 2, 1}, {3, 3, 3, 1}, {3, 2, 4, -6}, {3, 1, 5, -5}, {2, 1, 6, -5}};
  for (const char frame : {'a', 'C'}) {
    orth_derivatives d;
    d.a.fill(99.0f);
    get_deriv_orth_cell(c, d, frame);
    orth_derivatives expected;
    for (const auto& e : frame == 'a' ? along_a : along_c) expected(e.i, e.j, e.k) = e.value;
    for (int k = 1; k <= 6; ++k)
      for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
          EXPECT_NEAR(d(i, j, k), expected(i, j, k), 1e-5f) << frame << " " << i << j << k;
  }
}

// Differences of the orthogonalisation matrix over small steps of each parameter
// match the derivatives, in both frames, for a triclinic cell.
TEST(GetDerivOrthCell, MatchesFiniteDifferences) {
  const vec3f l = v3(5, 6, 7), a = v3(80, 95, 110);
  const crystal_cell c = make_cell(l, a);
  for (const char frame : {'A', 'C'}) {
    orth_derivatives d;
    get_deriv_orth_cell(c, d, frame);
    for (int k = 1; k <= 6; ++k) {
      const float h = k <= 3 ? 1e-2f : 0.05f;  // angstrom or degrees
      vec3f lp = l, lm = l, ap = a, am = a;
      if (k <= 3) { lp(k) += h; lm(k) -= h; } else { ap(k - 3) += h; am(k - 3) -= h; }
      mat3f mp, mm;
      get_cryst_orthog_matrix(lp, ap, mp, frame);
      get_cryst_orthog_matrix(lm, am, mm, frame);
      const float per = k <= 3 ? 2 * h : 2 * h * 3.14159265f / 180;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
          EXPECT_NEAR(d(i, j, k), (mp(i, j) - mm(i, j)) / per, 2e-3f) << frame << " " << i << j << k;
    }
  }
}

// For the oracle script: with CELL_ORACLE_INPUT and CELL_ORACLE_OUTPUT set, reads
// lines "a b c alpha beta gamma" and writes, per cell, lines "key values...".
// Without them it checks that the dump of one cell is complete.
void dump_cell(std::ostream& out, const vec3f& l, const vec3f& a) {
  auto put = [&out](const char* key, const float* v, int n) {
    out << key;
    char buf[32];
    for (int i = 0; i < n; ++i) {
      std::snprintf(buf, sizeof buf, " %.9g", static_cast<double>(v[i]));
      out << buf;
    }
    out << '\n';
  };
  out << "cell " << l(1) << ' ' << l(2) << ' ' << l(3) << ' ' << a(1) << ' ' << a(2) << ' ' << a(3) << '\n';
  for (const char frame : {'C', 'A'}) {
    crystal_cell c;
    set_crystal_cell(l, a, c, frame);
    if (crys_error) {
      out << "error " << crys_error_message.trimmed() << '\n';
      return;
    }
    const std::string f(1, frame);
    if (frame == 'C') {
      put("angles", c.cell_angles.data(), 3);
      put("volume", &c.direct_volume, 1);
      put("recip_volume", &c.recip_volume, 1);
      put("recip_lengths", c.recip_lengths.data(), 3);
      put("recip_angles", c.recip_angles.data(), 3);
      put("GD", c.GD.data(), 9);
      put("GR", c.GR.data(), 9);
      const adp6 u = {0.021f, 0.015f, 0.034f, 0.003f, -0.004f, 0.005f};
      const adp6 b = convert_u_b(u), beta = convert_u_betas(u, c), beta_b = convert_b_betas(b, c);
      const adp6 u_back = convert_betas_u(beta, c), b_back = convert_betas_b(beta, c), u_b = convert_b_u(b);
      put("U", u.data(), 6);
      put("u_b", b.data(), 6);
      put("u_betas", beta.data(), 6);
      put("b_betas", beta_b.data(), 6);
      put("betas_u", u_back.data(), 6);
      put("betas_b", b_back.data(), 6);
      put("b_u", u_b.data(), 6);
      const float ueq = u_equiv(c, u);
      put("u_equiv", &ueq, 1);
      const mat3f m = mat3f::from_rows({1, 1, 0, -1, 1, 0, 0, 0, 1});
      for (const char* kind : {"rows", "IT"}) {
        crystal_cell n;
        change_setting_cell(c, m, n, kind);
        put((std::string("setting_") + kind).c_str(), n.cell_lengths.data(), 3);
        put((std::string("setting_angles_") + kind).c_str(), n.cell_angles.data(), 3);
      }
      const vec3f axis = v3(1, 2, 3);
      const mat3f r = rot_matrix(axis, 37.0f, &c);
      put("rot_axis", axis.data(), 3);
      put("rot", r.data(), 9);
    }
    put(("Cr_Orth_" + f).c_str(), c.Cr_Orth_cel.data(), 9);
    put(("Orth_Cr_" + f).c_str(), c.Orth_Cr_cel.data(), 9);
    orth_derivatives d;
    get_deriv_orth_cell(c, d, frame);
    put(("deriv_" + f).c_str(), d.a.data(), 54);
  }
}

TEST(CellOracle, Dump) {
  const char* in_path = std::getenv("CELL_ORACLE_INPUT");
  const char* out_path = std::getenv("CELL_ORACLE_OUTPUT");
  if (in_path == nullptr || out_path == nullptr) {
    std::ostringstream out;
    dump_cell(out, v3(5, 6, 7), v3(80, 95, 110));
    EXPECT_NE(out.str().find("deriv_A"), std::string::npos);
    EXPECT_EQ(out.str().find("error"), std::string::npos);
    return;
  }
  std::ifstream in(in_path);
  std::ofstream out(out_path);
  ASSERT_TRUE(in && out);
  float p[6];
  while (in >> p[0] >> p[1] >> p[2] >> p[3] >> p[4] >> p[5]) dump_cell(out, v3(p[0], p[1], p[2]), v3(p[3], p[4], p[5]));
}

}  // namespace
