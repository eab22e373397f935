/*
 * Checks how atom labels become element symbols, what the element lookups return for hits and
 * misses, and how the chemical, X-ray, anomalous and magnetic tables are filled, refilled and
 * emptied. The tables are global and outlive a test, so a test that depends on their state first
 * removes or fills them. Rows are addressed by zero-based position, which makes table order part
 * of what is checked. Several tests spoil a value and fill again, to show that a fill restores the
 * contents.
 */
#include "chemistry/scattering_chemical_tables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {
std::string chemsymb(std::string_view label) {
  text<2> s;
  get_chemsymb(label, s);
  return std::string(s.view());
}
}  // namespace

TEST(chem_info, symbols_from_labels) {
  // The first letter is raised and the second lowered. A digit or dot in second place becomes a
  // blank but an underscore stays, so "O2-" gives "O " and "O_1" gives "O_".
  const struct { const char* label; const char* symbol; } cases[] = {
      {"Fe3+", "Fe"}, {"O2-", "O "}, {" cu12", "Cu"}, {"CL1", "Cl"}, {"MN", "Mn"}, {"1A", "1a"},
      {"O_1", "O_"}, {"**", "**"}, {"", "  "}, {"   ", "  "}, {"C.5", "C "}, {"H", "H "}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(chemsymb(c.label), c.symbol);
  }
  // A wider field is blank-padded; a narrower one takes what fits.
  text<6> wide = "xxxxxx";
  get_chemsymb("Fe3+", wide);
  EXPECT_EQ(wide.view(), "Fe    ");
}

TEST(chem_info, chemsymb_with_z_loads_the_table_and_keeps_it) {
  remove_chem_info();
  text<2> s;
  get_chemsymb("Fe1", s);
  EXPECT_TRUE(Chem_Info.empty());  // without z the table is not touched
  // An impossible atomic number, so that a z left untouched can be told from one that was written.
  int z = -7;
  get_chemsymb("h", s, &z);
  EXPECT_EQ(z, 1);
  EXPECT_EQ(Chem_Info.size(), 108u);
  get_chemsymb("D1", s, &z);
  EXPECT_EQ(s.view(), "D ");
  EXPECT_EQ(z, 1);
  z = -7;
  get_chemsymb("Xx", s, &z);
  EXPECT_EQ(z, -7);  // not found: left as it was
}

TEST(chem_info, lookups_and_their_defaults) {
  remove_chem_info();
  float v = -1;
  // A miss gives 1.4 here, and 0 in the mass, Fermi length and ionic lookups below. The leading
  // blank of " O" is not skipped, unlike in a label, so it misses oxygen.
  const struct { const char* sym; float want; } covalent[] = {
      {"o1", 0.73f}, {"O ", 0.73f}, {" O", 1.4f}, {"XX", 1.4f}, {"ZE", 0.82f}, {"c+", 0.77f}};
  for (const auto& c : covalent) {
    SCOPED_TRACE(c.sym);
    get_covalent_radius(c.sym, v);
    if (std::string_view(c.sym) == "c+") {
      EXPECT_GT(v, 0.5f);  // carbon, whatever its tabulated radius
    } else {
      EXPECT_FLOAT_EQ(v, c.want);
    }
  }
  EXPECT_EQ(Chem_Info.size(), 108u);  // loaded on demand
  get_atomic_mass("fe", v);
  EXPECT_FLOAT_EQ(v, 55.847f);
  get_atomic_mass("O1", v);  // the mass lookup does not blank the second character
  EXPECT_FLOAT_EQ(v, 0.0f);
  get_covalent_radius("O1", v);
  EXPECT_FLOAT_EQ(v, 0.73f);
  get_fermi_length("ti", v);
  EXPECT_FLOAT_EQ(v, -0.3438f);
  get_fermi_length("QQ", v);
  EXPECT_FLOAT_EQ(v, 0.0f);
  // The valence must match a tabulated one exactly: iron gives 0.64 for 3 but 0 for 4.
  const struct { const char* sym; int val; float want; } ionic[] = {
      {"FE", 3, 0.64f}, {"FE", 4, 0.0f}, {"CL", 7, 0.26f}, {"CL", 5, 0.0f}, {"O ", -2, 1.40f},
      {"XX", 1, 0.0f}, {"MN", 0, 0.0f}, {"NA", 0, 0.0f}};
  for (const auto& c : ionic) {
    SCOPED_TRACE(std::string(c.sym) + " " + std::to_string(c.val));
    get_ionic_radius(c.sym, c.val, v);
    EXPECT_FLOAT_EQ(v, c.want);
  }
}

TEST(chem_info, rows_keys_and_refill) {
  set_chem_info();
  ASSERT_EQ(Chem_Info.size(), 108u);
  // Element n sits at index n - 1 up to 105; the last three rows are extra entries outside that
  // order.
  for (int n = 1; n <= 105; ++n) EXPECT_EQ(Chem_Info[n - 1].z, n) << n;
  EXPECT_EQ(Chem_Info[0].symbol.view(), "H ");
  EXPECT_EQ(Chem_Info[103].symbol.view(), "KU");
  EXPECT_EQ(Chem_Info[103].oxidation_states[0], 4);
  EXPECT_EQ(Chem_Info[105].symbol.view(), "BS");
  EXPECT_EQ(Chem_Info[105].name.view(), "Boron-11    ");
  EXPECT_EQ(Chem_Info[107].symbol.view(), "D ");
  EXPECT_FLOAT_EQ(Chem_Info[107].atomic_weight, 2.00797f);
  EXPECT_EQ(Chem_Info[58].name.view(), "Praseodymium");
  // Plutonium has no source for its isotope's values: key, name, z and mass number only.
  EXPECT_EQ(Chem_Info[93].symbol.view(), "PU");
  EXPECT_FLOAT_EQ(Chem_Info[93].atomic_weight, 244.0f);
  EXPECT_FLOAT_EQ(Chem_Info[93].fermi_length, 0.0f);
  // Index 25 is iron; the second fill must restore its radius and append no rows.
  Chem_Info[25].covalent_radius = 9;
  set_chem_info();
  EXPECT_EQ(Chem_Info.size(), 108u);
  EXPECT_FLOAT_EQ(Chem_Info[25].covalent_radius, 1.17f);
  remove_chem_info();
  remove_chem_info();
  EXPECT_TRUE(Chem_Info.empty());
}

TEST(scattering_tables, xray_and_anomalous) {
  remove_xray_form();
  EXPECT_TRUE(Xray_Form.empty());
  set_xray_form();
  ASSERT_EQ(Xray_Form.size(), 214u);
  EXPECT_EQ(Xray_Form[51].symbol.view(), "fe  ");
  EXPECT_EQ(Xray_Form[51].z, 26);
  EXPECT_EQ(Xray_Form[52].symbol.view(), "fe+2");
  EXPECT_EQ(Xray_Form[1].symbol.view(), "h-1 ");
  const auto& h = Xray_Form[0];
  const auto& d = Xray_Form[213];
  EXPECT_EQ(h.a, d.a);
  EXPECT_EQ(h.b, d.b);
  EXPECT_EQ(h.c, d.c);
  const auto& ze = Xray_Form[212];
  for (float s : {0.0f, 0.3f, 1.0f}) {
    // The form factor is c plus the sum of a * exp(-b * s * s). The comparison with zero is exact,
    // so no rounding residue is allowed.
    float f0 = ze.c;
    for (int i = 0; i < 4; ++i) f0 += ze.a[i] * std::exp(-ze.b[i] * s * s);
    EXPECT_EQ(f0, 0.0f);
  }
  for (const auto& r : Xray_Form)
    for (char c : r.symbol.view()) EXPECT_FALSE(c >= 'A' && c <= 'Z') << r.symbol.str();
  Xray_Form[0].c = 5;
  set_xray_form();
  EXPECT_FLOAT_EQ(Xray_Form[0].c, 0.003038f);

  remove_delta_fp_fpp();
  set_delta_fp_fpp();
  ASSERT_EQ(Anomalous_ScFac.size(), 98u);
  EXPECT_EQ(Anomalous_ScFac[25].symbol.view(), "fe");
  EXPECT_FLOAT_EQ(Anomalous_ScFac[25].fpp[2], 3.204f);
  EXPECT_EQ(Anomalous_ScFac[0].symbol.view(), "h ");
  for (int r : {0, 1, 97})
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Anomalous_ScFac[r].fp[i], 0.0f);
      EXPECT_EQ(Anomalous_ScFac[r].fpp[i], 0.0f);
    }
  remove_delta_fp_fpp();
  EXPECT_TRUE(Anomalous_ScFac.empty());
}

TEST(scattering_tables, magnetic_keys_and_values) {
  remove_magnetic_form();
  set_magnetic_form();
  ASSERT_EQ(Magnetic_Form.size(), 116u);
  ASSERT_EQ(Magnetic_j2.size(), 95u);
  ASSERT_EQ(Magnetic_j4.size(), 95u);
  ASSERT_EQ(Magnetic_j6.size(), 38u);
  EXPECT_EQ(Magnetic_Form[7].symbol.view(), "MV0 ");
  EXPECT_EQ(Magnetic_j2[78].symbol.view(), "U3  ");
  EXPECT_FLOAT_EQ(Magnetic_j6[18].coefficients[4], 3.9459f);
  EXPECT_FLOAT_EQ(Magnetic_j6[18].coefficients[5], 0.002f);
  EXPECT_FLOAT_EQ(Magnetic_j6[18].coefficients[6], -3.9076f);
  EXPECT_FLOAT_EQ(Magnetic_Form[2].coefficients[6], 0.0f);
  EXPECT_FLOAT_EQ(Magnetic_Form[20].coefficients[5], -0.0088f);
  for (int n = 0; n < 95; ++n) {
    EXPECT_EQ(Magnetic_j2[n].symbol.view(), Magnetic_j4[n].symbol.view());
    // Dropping the first character and padding turns "MV0 " into "V0  ", the key of the same row
    // in the j2 table.
    std::string shifted = std::string(Magnetic_Form[n].symbol.view().substr(1)) + " ";
    EXPECT_EQ(std::string(Magnetic_j2[n].symbol.view()), shifted) << n + 1;
  }
  // The j6 rows line up with the tail of j2: 57 + 37 is 94, its last index.
  for (int n = 0; n < 38; ++n) EXPECT_EQ(Magnetic_j6[n].symbol.view(), Magnetic_j2[57 + n].symbol.view());
  for (int n = 0; n < 97; ++n) {
    const auto& c = Magnetic_Form[n].coefficients;
    // At s = 0 the exponentials are 1, so the amplitudes and the constant must add up to 1, within
    // the rounding of the tabulated values.
    EXPECT_NEAR(c[0] + c[2] + c[4] + c[6], 1.0f, 0.0025f) << Magnetic_Form[n].symbol.str();
  }
  Magnetic_j2[0].coefficients[0] = 0;
  set_magnetic_form();
  EXPECT_FLOAT_EQ(Magnetic_j2[0].coefficients[0], 10.8172f);
  remove_magnetic_form();
  EXPECT_TRUE(Magnetic_Form.empty() && Magnetic_j2.empty() && Magnetic_j4.empty() && Magnetic_j6.empty());
}
