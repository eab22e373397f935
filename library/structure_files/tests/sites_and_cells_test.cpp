// The readers' judgement of a cell and of a site, read through the front as
// a user's file is: cells flat along a lattice vector that is no edge, and
// special positions written with fewer decimals than the site needs.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "structure_files/io_formats_detail.h"
#include "structure_files_test_support.h"

using sf_test::message;

namespace {

struct read_result {
  crystal_cell cell;
  space_group spg;
  atom_list atoms;
};

read_result read_text(const std::string& text, const char* mode) {
  const std::string ext = std::string(mode) == "CIF" ? ".cif" : std::string(mode) == "SHX" ? ".res" : ".zkf";
  sf_test::temp_file file(text, ext);
  read_result r;
  readn_set_xtal_structure_split(file.path, r.cell, r.spg, r.atoms, mode);
  return r;
}

std::string cell_text(const std::array<float, 6>& c) { return io_formats_detail::cell_values_text(c); }

std::string cif_of_cell(const std::array<float, 6>& c) {
  const char* const names[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
  std::string t = "data_t\n";
  for (std::size_t k = 0; k < 6; ++k) {
    char v[32];
    const auto end = std::to_chars(v, v + sizeof v, c[k]).ptr;
    t += std::string("_cell_") + names[k] + " " + std::string(v, end) + "\n";
  }
  return t;
}

}  // namespace

// A cell whose reduced cell has an edge under 0.5 A is refused as a cell of
// a short edge is, in every reader, naming its line and its six values: the
// flat cells 10 10 10 60 60 ~120 (reduced edges of 0.17, 0.055, 0.017 A) and
// the same shape about the bound; cells of every shape that are no flatter
// than that still read.
TEST(CellsOfNoVolume, ReducedCellOfAShortEdgeIsRefusedInEveryReader) {
  struct cell_case {
    std::array<float, 6> cell;
    bool refused;
  };
  const cell_case cases[] = {
      {{10, 10, 10, 60, 60, 119.99f}, true},       {{10, 10, 10, 60, 60, 119.999f}, true},
      {{10, 10, 10, 60, 60, 119.9999f}, true},     {{10, 10, 10, 60, 60, 119.933f}, true},   // 0.45 A
      {{10, 10, 10, 60, 60, 119.9f}, false},       // 0.55 A
      {{10, 10, 10, 60, 60, 119}, false},          {{12, 7, 9, 120.01f, 60, 120}, false},
      {{7.07f, 7.07f, 7.07f, 60, 60, 60}, false},  {{5, 5, 5, 109.47f, 109.47f, 109.47f}, false},
      {{5, 6, 7, 90, 150, 90}, false},             {{3, 3, 40, 90, 90, 120}, false},
      {{20, 20, 0.6f, 90, 90, 90}, false},         {{9, 9, 9, 40, 40, 40}, false},
      // A flat cell in another direction: a + b + c short (its angles sum
      // to 360 less a little).
      {{10, 10, 10, 119.99f, 119.99f, 120}, true},
      // Six values of many digits: the keyword reader's message still names
      // the line.
      {{8.0492f, 8.8352f, 15.4467f, 77.227f, 32.4233f, 109.6493f}, true},
  };
  for (const cell_case& c : cases) {
    const std::string six = cell_text(c.cell);
    SCOPED_TRACE(six);
    const std::string cif = cif_of_cell(c.cell) + "_symmetry_space_group_name_H-M 'P 1'\nloop_\n_atom_site_label\n"
                            "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 0.1 0.2 0.3\n";
    const std::string shx = "TITL t\nCELL 0.71 " + six + "\nLATT -1\nSFAC C\nUNIT 1\nC1 1 0.1 0.2 0.3 11 0.02\nEND\n";
    const std::string zkf = "Title t\nCell " + six + "\nSpgr P 1\nAtom O1 O 0.1 0.2 0.3 1 1\n";
    struct reader {
      const char* mode;
      const std::string& text;
      std::string said;  // the message's start and the line it names
    };
    const reader readers[] = {{"CIF", cif, "Line 7 of the CIF file"},
                              {"SHX", shx, "Line 2 of the SHELX file"},
                              {"ZKF", zkf, "(line 2)"}};
    for (const reader& r : readers) {
      SCOPED_TRACE(r.mode);
      const read_result got = read_text(r.text, r.mode);
      if (!c.refused) {
        EXPECT_FALSE(err_form) << message();
        continue;
      }
      ASSERT_TRUE(err_form);
      EXPECT_NE(message().find(r.said), std::string::npos) << message();
      EXPECT_NE(message().find("ell " + six + " spans no volume"), std::string::npos) << message();
    }
  }
}

// The precision a coordinate is written to, as the readers pass it.
TEST(SpecialPositions, WrittenPrecisionOfACoordinate) {
  const std::pair<const char*, float> cases[] = {
      {"0.62", 0.005f},    {"0.62(3)", 0.005f}, {"-0.625", 0.0005f}, {"0.6250", 0.00005f}, {"0.62500(7)", 0.000005f},
      {"6.25e-1", 0.0005f}, {"62.5E-2", 0.0005f}, {"0.5", 0.005f},   {"1", 0.005f},         {"+.333", 0.0005f},
      {"0.0625e+1", 0.0005f}, {"?", 0.0f},          {".", 0.0f},         {"", 0.0f},        {"x", 0.0f},           {"0.1234567890123456", 0.0f}};
  for (const auto& [text, want] : cases) {
    SCOPED_TRACE(text);
    EXPECT_FLOAT_EQ(io_formats_detail::written_precision(text), want);
  }
}

// A partially occupied atom on a special position written with fewer
// decimals than the site needs keeps the site's images: F d d d :1 16d at
// 0.62 (0.625 to three decimals) half occupied has 16 images, in each reader
// and with an esd; 0.6200 written with four decimals is 0.005 off the site,
// 0.17 A from its image in this cell: a half-occupied pair of split sites
// (32), one site when fully occupied (16).
TEST(SpecialPositions, CoarseCoordinatesOfAHalfOccupiedSite) {
  const std::string cif_head =
      "data_t\n_cell_length_a 8.2\n_cell_length_b 8.4\n_cell_length_c 8.6\n_cell_angle_alpha 90\n"
      "_cell_angle_beta 90\n_cell_angle_gamma 90\n_symmetry_space_group_name_H-M 'F d d d :1'\nloop_\n"
      "_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n";
  const read_result cif = read_text(cif_head + "O1 0.62 0.62 0.62 0.5\nO2 0.62(1) 0.62(1) 0.62(2) 0.5\n"
                                               "O3 0.6200 0.6200 0.6200 0.5\nO4 0.6200 0.6200 0.6200 1\n"
                                               "O5 0.625 0.625 0.625 0.5\nO6 0.12 0.12 0.12 0.25\n",
                                    "CIF");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(cif.spg.multiplicity, 32);
  const int want[] = {16, 16, 32, 16, 16, 16};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(cif.atoms(i).mult, want[i - 1]) << cif.atoms(i).label.trimmed();
    EXPECT_FLOAT_EQ(cif.atoms(i).occ, (i == 4 ? 1.0f : i == 6 ? 0.25f : 0.5f) * static_cast<float>(want[i - 1]) / 32.0f);
  }
  // The keyword file and SHELX: the same site in a cell where its image is
  // 0.35 A away, found only from the coordinates' two decimals.
  const read_result zkf = read_text(
      "Title t\nCell 20 20 20 90 90 90\nSpgr F d d d :1\nAtom O1 O 0.62 0.62 0.62 0.5 0.5\n"
      "Atom O2 O 0.6200 0.6200 0.6200 0.5 0.5\n",
      "ZKF");
  ASSERT_FALSE(err_form) << message();
  EXPECT_EQ(zkf.atoms(1).mult, 16);
  EXPECT_EQ(zkf.atoms(2).mult, 32);
  const read_result shx = read_text(
      "TITL t\nCELL 0.71 20 20 20 90 90 90\nLATT -4\nSYMM -X, -Y, Z\nSYMM -X, Y, -Z\nSYMM X, -Y, -Z\n"
      "SYMM 1/4-X, 1/4-Y, 1/4-Z\nSYMM 1/4+X, 1/4+Y, 1/4-Z\nSYMM 1/4+X, 1/4-Y, 1/4+Z\nSYMM 1/4-X, 1/4+Y, 1/4+Z\n"
      "SFAC O\nUNIT 16\nO1 1 0.62 0.62 0.62 10.25 0.02\nO2 1 0.62000 0.62000 0.62000 10.25 0.02\n"
      "O3 1 10.62 10.62 10.62 10.25 0.02\nEND\n",
      "SHX");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(shx.spg.multiplicity, 32);
  EXPECT_EQ(shx.atoms(1).mult, 16);
  EXPECT_EQ(shx.atoms(2).mult, 32);
  EXPECT_EQ(shx.atoms(3).mult, 16);
}

// Every Wyckoff position of the library's table for groups of every family
// (settings, both origins, R on both axes), in a cell of about 10 A and one
// of about 40 A, written with two, three and four decimals and half
// occupied, in a CIF and a keyword file: each site's multiplicity is the
// Wyckoff multiplicity. A general atom beside them keeps the group's. A site
// is drawn again until no other element of the group is near it (so that no
// site lies within the rounding of a site of higher symmetry).
TEST(SpecialPositions, CoarseCoordinatesKeepTheWyckoffMultiplicity) {
  struct group_case {
    const char* symbol;
    std::array<float, 6> small, large;
  };
  const std::array<float, 6> cubic{10.3f, 10.3f, 10.3f, 90, 90, 90}, cubic_l{41, 41, 41, 90, 90, 90};
  const std::array<float, 6> hex{6.1f, 6.1f, 9.7f, 90, 90, 120}, hex_l{33, 33, 41, 90, 90, 120};
  const std::array<float, 6> tet{7.3f, 7.3f, 11.2f, 90, 90, 90}, tet_l{34, 34, 45, 90, 90, 90};
  const std::array<float, 6> ortho{8.2f, 9.4f, 10.6f, 90, 90, 90}, ortho_l{31, 37, 44, 90, 90, 90};
  const std::array<float, 6> mono{7.2f, 8.3f, 9.1f, 90, 104, 90}, mono_l{29, 36, 41, 90, 104, 90};
  const std::array<float, 6> rho{7.1f, 7.1f, 7.1f, 77, 77, 77}, rho_l{38, 38, 38, 77, 77, 77};
  const group_case groups[] = {
      {"F d d d :1", ortho, ortho_l},   {"F d d d :2", ortho, ortho_l},  {"P 63/m m c", hex, hex_l},
      {"F d -3 m :1", cubic, cubic_l},  {"F d -3 m :2", cubic, cubic_l}, {"P 1 21/c 1", mono, mono_l},
      {"C 1 2/c 1", mono, mono_l},      {"R -3 m :H", hex, hex_l},       {"R -3 m :R", rho, rho_l},
      {"I 41/a m d :2", tet, tet_l},    {"P m -3 m", cubic, cubic_l},    {"P 4/n m m :1", tet, tet_l},
      {"P -1", {5.1f, 6.2f, 7.3f, 81, 86, 95}, {33, 37, 41, 81, 86, 95}},
      {"P 6/m m m", hex, hex_l},        {"F m -3 m", cubic, cubic_l},    {"P -3 m 1", hex, hex_l},
      {"I 4/m m m", tet, tet_l},        {"P b c a", ortho, ortho_l},     {"P 31 2 1", hex, hex_l},
      {"I a -3 d", cubic, cubic_l},     {"P m m m", ortho, ortho_l},     {"R -3 :H", hex, hex_l},
      {"P 42/n c m :2", tet, tet_l},    {"P 4/m b m", tet, tet_l},       {"P n -3 n :1", cubic, cubic_l},
  };
  std::uint32_t seed = 152;
  auto uniform = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  int sites = 0;
  for (const group_case& gc : groups) {
    SCOPED_TRACE(gc.symbol);
    space_group g;
    set_spacegroup(gc.symbol, g);
    ASSERT_GT(g.multiplicity, 0);
    ASSERT_GT(g.wyckoff.num_orbits, 0);
    for (const std::array<float, 6>& c : {gc.small, gc.large}) {
      crystal_cell cell;
      set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, cell);
      // How far the rounding to two decimals may move an image (A), with
      // the readers' distance and a margin.
      const float reach = io_formats_detail::site_distance + 0.01f * (c[0] + c[1] + c[2]) + 0.2f;
      struct site {
        vec3f x;
        int mult;
      };
      std::vector<site> drawn;
      // The special positions, then a general one (x,y,z).
      for (int k = 0; k <= g.wyckoff.num_orbits; ++k) {
        const bool general = k == g.wyckoff.num_orbits;
        const std::string rep = general ? std::string("x,y,z")
                                        : std::string(g.wyckoff.orbits[static_cast<std::size_t>(k)].positions[0].trimmed());
        const int mult = general ? g.multiplicity : g.wyckoff.orbits[static_cast<std::size_t>(k)].multiplicity;
        mat3i rot;
        vec3f shift{};
        read_xsym(rep, 1, rot, shift);
        const sym_oper onto{rot, shift};
        bool clean = false;
        for (int attempt = 0; attempt < 200 && !clean; ++attempt) {
          vec3f x = applyso(onto, vec3f{{0.05f + 0.9f * uniform(), 0.05f + 0.9f * uniform(), 0.05f + 0.9f * uniform()}});
          for (int i = 0; i < 3; ++i) x[i] -= std::floor(x[i]);
          clean = io_formats_detail::site_multiplicity(x, g, cell, reach, 0.035f) == mult &&
                  io_formats_detail::site_multiplicity(x, g, cell, 0.01f) == mult;
          if (clean) drawn.push_back({x, mult});
        }
        EXPECT_TRUE(clean) << "no clean draw of " << rep;
      }
      for (const int decimals : {2, 3, 4}) {
        SCOPED_TRACE(std::to_string(decimals) + " decimals in " + cell_text(c));
        std::string cif = cif_of_cell(c) + "_symmetry_space_group_name_H-M '" + gc.symbol +
                          "'\nloop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                          "_atom_site_occupancy\n";
        std::string zkf = "Title t\nCell " + cell_text(c) + "\nSpgr " + gc.symbol + "\n";
        for (std::size_t k = 0; k < drawn.size(); ++k) {
          std::string xyz, with_esd;
          for (int i = 0; i < 3; ++i) {
            char v[32];
            std::snprintf(v, sizeof v, "%.*f", decimals, static_cast<double>(drawn[k].x[i]));
            xyz += (i ? " " : "") + std::string(v);
            // Half the CIF's sites with an esd in brackets.
            with_esd += (i ? " " : "") + std::string(v) + (k % 2 == 1 ? "(3)" : "");
          }
          cif += "O" + std::to_string(k + 1) + " " + with_esd + " 0.5\n";
          zkf += "Atom O" + std::to_string(k + 1) + " O " + xyz + " 0.5 0.5\n";
        }
        for (const auto& [mode, text] : {std::pair{"CIF", cif}, std::pair{"ZKF", zkf}}) {
          SCOPED_TRACE(mode);
          const read_result r = read_text(text, mode);
          ASSERT_FALSE(err_form) << message();
          ASSERT_EQ(r.atoms.natoms, static_cast<int>(drawn.size()));
          for (std::size_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(r.atoms(static_cast<int>(k + 1)).mult, drawn[k].mult)
                << r.atoms(static_cast<int>(k + 1)).label.trimmed() << " at " << r.atoms(static_cast<int>(k + 1)).x[0]
                << " " << r.atoms(static_cast<int>(k + 1)).x[1] << " " << r.atoms(static_cast<int>(k + 1)).x[2];
            ++sites;
          }
        }
      }
    }
  }
  EXPECT_GT(sites, 1500);
}

// The shortcut of the site search (an image is far when one fractional
// difference times the spacing of its lattice planes is past the distance)
// is tight where the difference runs along the planes' normal: a point on
// the normal of each set of axis planes of oblique cells, 0.099 and 0.101 A
// from a centre of inversion, is one site with its image 0.198 A away (and
// 0.1999 A: the bound's margin) and two at 0.202 A.
TEST(SpecialPositions, ImageAlongALatticePlaneNormal) {
  const std::array<float, 6> cells[] = {{4.2f, 11.0f, 30.0f, 63, 117, 101}, {6.0f, 6.0f, 6.0f, 72, 72, 72},
                                        {5.0f, 5.0f, 14.0f, 90, 90, 120}, {7.1f, 8.3f, 9.7f, 90, 104.5f, 90},
                                        {5.0f, 9.0f, 7.0f, 70, 80, 95},    {4.0f, 12.0f, 7.0f, 80, 85, 60},
                                        {5.0f, 6.0f, 7.0f, 80, 100, 70}};
  space_group g;
  set_spacegroup("P -1", g);
  ASSERT_EQ(g.multiplicity, 2);
  for (const auto& c : cells) {
    crystal_cell cell;
    set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, cell);
    // The inverse metric, whose column i holds the fractional components of
    // the normal to the planes of axis i (a*, b*, c*).
    const mat3f& G = cell.GD;
    double m[3][3], inv[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m[i][j] = G(i + 1, j + 1);
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
        inv[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
      }
    for (int axis = 0; axis < 3; ++axis)
      for (const auto& [apart, want] : {std::pair{0.198, 1}, std::pair{0.1999, 1}, std::pair{0.202, 2}}) {
        double d[3], q = 0;
        for (int i = 0; i < 3; ++i) d[i] = inv[i][axis];
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) q += d[i] * m[i][j] * d[j];
        const double scale = apart / 2 / std::sqrt(q);
        const vec3f x{{static_cast<float>(d[0] * scale), static_cast<float>(d[1] * scale),
                       static_cast<float>(d[2] * scale)}};
        EXPECT_EQ(io_formats_detail::site_multiplicity(x, g, cell), want)
            << "axis " << axis << ", " << apart << " A apart in " << cell_text(c);
      }
  }
}

// The site search called as the readers call it, on the cases its rules
// tell apart: a coordinate coarse in one axis only; a site on its element to
// three decimals whose precision is not known (the images within three
// decimals' rounding are one); a site 0.084 A off a mirror at five decimals
// half occupied, empty, full and marked as its own images.
TEST(SpecialPositions, AtomSiteMultiplicityCases) {
  struct site_case {
    const char* name;
    const char* symbol;
    std::array<float, 6> cell;
    vec3f x, written;
    float occupancy;
    bool own_images;
    int want;
  };
  const vec3f unknown{}, five{{5e-6f, 5e-6f, 5e-6f}};
  const std::array<float, 6> mono{7.5f, 9.8f, 6.2f, 90, 105, 90}, hex{30, 30, 16, 90, 90, 120};
  const site_case cases[] = {
      {"y on the mirror to two decimals", "P 1 m 1", {10, 50, 10, 90, 90, 90}, {{0.1234f, 0.0025f, 0.3f}},
       {{0, 0.005f, 0}}, 1.0f, false, 1},
      {"y off the mirror to four decimals", "P 1 m 1", {10, 50, 10, 90, 90, 90}, {{0.1234f, 0.0025f, 0.3f}},
       {{0, 0.00005f, 0}}, 1.0f, false, 2},
      {"three decimals, precision unknown, a third occupied", "P 63/m m c", hex, {{0.333f, 0.667f, 0.25f}}, unknown,
       0.33f, false, 2},
      {"three decimals, precision unknown, full", "P 63/m m c", hex, {{0.333f, 0.667f, 0.25f}}, unknown, 1.0f, false,
       2},
      {"off a mirror, half occupied", "P 1 21/m 1", mono, {{0.1f, 0.25857f, 0.3f}}, five, 0.5f, false, 4},
      {"off a mirror, empty", "P 1 21/m 1", mono, {{0.1f, 0.25857f, 0.3f}}, five, 0.0f, false, 4},
      {"off a mirror, full", "P 1 21/m 1", mono, {{0.1f, 0.25857f, 0.3f}}, five, 1.0f, false, 2},
      {"off a mirror, no occupancy (SHELX)", "P 1 21/m 1", mono, {{0.1f, 0.25857f, 0.3f}}, five, -1.0f, false, 2},
      {"off a mirror, its own images", "P 1 21/m 1", mono, {{0.1f, 0.25857f, 0.3f}}, five, -1.0f, true, 4},
      {"on the mirror, its own images", "P 1 21/m 1", mono, {{0.1f, 0.25f, 0.3f}}, five, 1.0f, true, 2},
      // Near the two-fold axis of P m m 2 (its images within 0.13 A), one
      // mirror's image within the images' fraction and the other's not: a
      // half-occupied atom keeps the two images the mirror merges, a full
      // one is on the axis.
      {"beside an axis, one mirror's image within the fraction, half occupied", "P m m 2", {40, 40, 10, 90, 90, 90},
       {{0.0005f, 0.0015f, 0.3f}}, unknown, 0.5f, false, 2},
      {"beside an axis, one mirror's image within the fraction, full", "P m m 2", {40, 40, 10, 90, 90, 90},
       {{0.0005f, 0.0015f, 0.3f}}, unknown, 1.0f, false, 1},
      {"x on the mirror to two decimals, y and z exact", "P m 1 1", {50, 10, 10, 90, 90, 90},
       {{0.0025f, 0.1234f, 0.3f}}, {{0.005f, 0, 0}}, 1.0f, false, 1},
      {"z on the mirror to two decimals, x and y exact", "P 1 1 m", {10, 10, 50, 90, 90, 90},
       {{0.1234f, 0.3f, 0.0025f}}, {{0, 0, 0.005f}}, 1.0f, false, 1},
      {"P 1", "P 1", mono, {{0.1f, 0.2f, 0.3f}}, five, 1.0f, false, 1},
  };
  for (const site_case& c : cases) {
    SCOPED_TRACE(c.name);
    space_group g;
    set_spacegroup(c.symbol, g);
    crystal_cell cell;
    set_crystal_cell(vec3f{{c.cell[0], c.cell[1], c.cell[2]}}, vec3f{{c.cell[3], c.cell[4], c.cell[5]}}, cell);
    EXPECT_EQ(io_formats_detail::atom_site_multiplicity(c.x, g, cell, c.occupancy, c.own_images, c.written), c.want);
  }
}

namespace {

// The SHELX text of a group whose centring is at the origin: its lattice
// type and the operators without centring translations as SYMM lines.
std::string shx_symmetry(const char* symbol, char lattice) {
  space_group g;
  set_spacegroup(symbol, g);
  const char types[] = "PIRFABC";
  std::string t = "LATT -" + std::to_string(std::string(types).find(lattice) + 1) + "\n";
  std::vector<sym_oper> seen;
  for (int k = 1; k < g.multiplicity; ++k) {
    const sym_oper& op = g.ops[static_cast<std::size_t>(k)];
    bool again = false;
    for (const sym_oper& s : seen) again = again || s.rotation == op.rotation;
    if (again || op.rotation == mat3i::identity()) continue;
    seen.push_back(op);
    t += "SYMM " + get_symsymbi(op.rotation, op.translation) + "\n";
  }
  return t;
}

}  // namespace

// A coordinate written short takes the atom onto a special position only
// where one point of it lies within the written precision of every
// coordinate at once: a fixed coordinate's 0.25 never excuses a free one
// written to four decimals (F m -3 m 48g beside 8c, 0.2 A off it in a 50 A
// cell and 0.5 A in a 100 A cell), and two decimals of each coordinate put
// P m -3 m's 0.12 0.13 0.14 on the mirror x = y at the edge of both
// coordinates' rounding (0.125 0.125 0.14), not on a three-fold axis. The
// same in the CIF, SHELX and keyword readers.
TEST(SpecialPositions, WrittenPrecisionOfEveryCoordinateAtOnce) {
  struct site_case {
    const char* symbol;
    char lattice;
    float a;
    const char* xyz;
    int want;
  };
  const site_case cases[] = {
      {"F m -3 m", 'F', 50, "0.2460 0.25 0.25", 48},     {"F m -3 m", 'F', 50, "0.2460 0.2500 0.2500", 48},
      {"F m -3 m", 'F', 100, "0.2450 0.25 0.25", 48},    {"F m -3 m", 'F', 100, "0.25 0.2450 0.25", 48},
      {"F m -3 m", 'F', 100, "0.25 0.25 0.25", 8},       {"F m -3 m", 'F', 100, "0.2500 0.25 0.25", 8},
      // 0.2 A off 8c in a 15 A cell, its images 0.12 A apart: 8c.
      {"F m -3 m", 'F', 15, "0.2460 0.25 0.25", 8},      {"P m -3 m", 'P', 30, "0.12 0.13 0.14", 24},
      {"P m -3 m", 'P', 30, "0.1200 0.13 0.1400", 48},   {"P m -3 m", 'P', 30, "0.13 0.13 0.13", 8},
      {"P m -3 m", 'P', 30, "0.13 0.13 0.1400", 24},     {"P m -3 m", 'P', 30, "0.1300 0.13 0.1300", 8},
      // 1/3 2/3 written short on the three-fold axis in a large cell, a free
      // z beside the mirror: 4f, not 2c; two decimals of z too: 2c.
      {"P 63/m m c", 'P', 100, "0.33 0.67 0.2540", 4},  {"P 63/m m c", 'P', 100, "0.33 0.67 0.25", 2},
  };
  for (const site_case& c : cases) {
    const std::string a = std::to_string(c.a);
    const bool hex = std::string(c.symbol).find('6') != std::string::npos;
    const std::string six = a + " " + a + " " + a + " 90 90 " + (hex ? "120" : "90");
    SCOPED_TRACE(std::string(c.symbol) + " a = " + a + ": " + c.xyz);
    const std::string cif = "data_t\n_cell_length_a " + a + "\n_cell_length_b " + a + "\n_cell_length_c " + a +
                            "\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma " + (hex ? "120" : "90") +
                            "\n_symmetry_space_group_name_H-M '" + c.symbol +
                            "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                            "_atom_site_fract_y\n_atom_site_fract_z\nO1 O " + c.xyz + "\n";
    const std::string zkf = "Title t\nCell " + six + "\nSpgr " + c.symbol + "\nAtom O1 O " + c.xyz + " 1 1\n";
    const std::string shx = "TITL t\nCELL 0.71 " + six + "\n" + shx_symmetry(c.symbol, c.lattice) +
                            "SFAC O\nUNIT 1\nO1 1 " + c.xyz + " 11 0.02\nEND\n";
    for (const auto& [mode, text] : {std::pair{"CIF", cif}, std::pair{"ZKF", zkf}, std::pair{"SHX", shx}}) {
      SCOPED_TRACE(mode);
      const read_result r = read_text(text, mode);
      ASSERT_FALSE(err_form) << message();
      ASSERT_EQ(r.atoms.natoms, 1);
      EXPECT_EQ(r.atoms(1).mult, c.want);
    }
  }
}

// The bound's edge: a special position whose point lies at the written
// precision of a coordinate holds the atom, one a thousandth of it further
// does not (P m -3 m, 30 A: the mirror x = y between 0.12 and 0.13 written
// to two decimals; 200 A: between 0.120 and 0.121 to three), while z, written
// finely, keeps the atom off the mirror y = z and the three-fold axis. An
// exact coordinate (precision 0) gives nothing.
TEST(SpecialPositions, WrittenPrecisionAtItsEdge) {
  struct edge_case {
    float a;
    vec3f x, written;
    int want;
  };
  const float two = 0.005f, three = 0.0005f, fine = 0.00005f;
  const edge_case cases[] = {
      {30, {{0.12f, 0.13f, 0.14f}}, {{two, two, fine}}, 24},
      {30, {{0.12f, 0.12998f, 0.14f}}, {{two, two, fine}}, 24},
      {30, {{0.12f, 0.13002f, 0.14f}}, {{two, two, fine}}, 48},
      {30, {{0.11998f, 0.13f, 0.14f}}, {{two, two, fine}}, 48},
      {30, {{0.12f, 0.13f, 0.14f}}, {{two, 0, fine}}, 48},
      {30, {{0.12f, 0.13f, 0.14f}}, {{two, fine, two}}, 48},
      {200, {{0.12f, 0.121f, 0.14f}}, {{three, three, fine}}, 24},
      {200, {{0.12f, 0.1209998f, 0.14f}}, {{three, three, fine}}, 24},
      {200, {{0.12f, 0.1210015f, 0.14f}}, {{three, three, fine}}, 48},
      // The three-fold axis x = y = z at the edge of every coordinate.
      {200, {{0.1295f, 0.13f, 0.1305f}}, {{three, three, three}}, 8},
      {200, {{0.1295f, 0.13f, 0.130502f}}, {{three, three, three}}, 24},
  };
  space_group g;
  set_spacegroup("P m -3 m", g);
  ASSERT_EQ(g.multiplicity, 48);
  for (const edge_case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x[0]) + " " + std::to_string(c.x[1]) + " " + std::to_string(c.x[2]) + " in " +
                 std::to_string(c.a) + " A");
    crystal_cell cell;
    set_crystal_cell(vec3f{{c.a, c.a, c.a}}, vec3f{{90, 90, 90}}, cell);
    EXPECT_EQ(io_formats_detail::atom_site_multiplicity(c.x, g, cell, 1.0f, false, c.written), c.want);
  }
}

// The site search reaches the image that a very oblique cell (beta or gamma
// near 180 degrees, a plane spacing under 0.4 A) brings close only through
// a lattice shift of one cell or more in a coordinate: P -1 with the point
// half a short lattice vector's fraction t from a centre of inversion, its
// image t of that vector away, 0.19 A (one site) and 0.21 A (two), at the
// readers' distance and at a wider one (0.57 and 0.63 A against 0.6 A,
// shifts of two cells). The CIF reader on the first.
TEST(SpecialPositions, ImageOfAVeryObliqueCell) {
  struct oblique_case {
    std::array<float, 6> cell;
    std::array<int, 3> vector;  // a short lattice vector
  };
  const oblique_case cases[] = {{{10, 7, 25, 90, 178, 90}, {5, 0, 2}},
                                {{10, 25, 7, 90, 90, 178}, {5, 2, 0}},
                                {{25, 8, 10, 90, 177.5f, 90}, {2, 0, 5}}};
  space_group g;
  set_spacegroup("P -1", g);
  for (const oblique_case& c : cases) {
    SCOPED_TRACE(cell_text(c.cell));
    ASSERT_TRUE(io_formats_detail::cell_spans_volume(c.cell));
    crystal_cell cell;
    set_crystal_cell(vec3f{{c.cell[0], c.cell[1], c.cell[2]}}, vec3f{{c.cell[3], c.cell[4], c.cell[5]}}, cell);
    double q = 0;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) q += c.vector[i] * static_cast<double>(cell.GD(i + 1, j + 1)) * c.vector[j];
    const double length = std::sqrt(q);
    for (const auto& [distance, apart, want] : {std::tuple{0.2f, 0.19, 1}, std::tuple{0.2f, 0.21, 2},
                                                 std::tuple{0.6f, 0.57, 1}, std::tuple{0.6f, 0.63, 2}}) {
      // x = -t v / 2: its image -x = x + t v.
      const double t = apart / length;
      vec3f x{};
      for (int i = 0; i < 3; ++i) {
        const double v = -t * c.vector[i] / 2;
        x[i] = static_cast<float>(v - std::floor(v));
      }
      EXPECT_EQ(io_formats_detail::site_multiplicity(x, g, cell, distance), want)
          << apart << " A apart at a distance of " << distance << " A";
      if (distance != 0.2f) continue;
      char xyz[96];
      std::snprintf(xyz, sizeof xyz, "%.7f %.7f %.7f", static_cast<double>(x[0]), static_cast<double>(x[1]),
                    static_cast<double>(x[2]));
      const read_result r = read_text(cif_of_cell(c.cell) +
                                          "_symmetry_space_group_name_H-M 'P -1'\nloop_\n_atom_site_label\n"
                                          "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\nO1 " +
                                          xyz + "\n",
                                      "CIF");
      ASSERT_FALSE(err_form) << message();
      EXPECT_EQ(r.atoms(1).mult, want) << xyz;
    }
  }
}

// The site orders the search keeps for a group are of that group alone: two
// files in a row whose groups have as many operators, P 3 2 1 with its
// operators in two orders, so that the second's two-fold axis (y, x, -z)
// has the number of the first's three-fold axis. In the first, an atom
// 0.15 A off the axis, in a general position, whose images within two
// thousandths of a coordinate are those of the one three-fold rotation
// (0.0015 0 z): the search meets the three-fold's set of operators. In the
// second, an atom on the two-fold axis: 3, not the three-fold's 2.
TEST(SpecialPositions, SiteOrdersOfOneGroupDoNotCarryOverToTheNext) {
  const auto cif = [](std::initializer_list<const char*> ops, const char* atom) {
    std::string t = "data_t\n_cell_length_a 100\n_cell_length_b 100\n_cell_length_c 10\n_cell_angle_alpha 90\n"
                    "_cell_angle_beta 90\n_cell_angle_gamma 120\nloop_\n_symmetry_equiv_pos_as_xyz\n";
    for (const char* op : ops) t += std::string("'") + op + "'\n";
    return t + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
               "_atom_site_occupancy\n" + atom + "\n";
  };
  const read_result first = read_text(cif({"x,y,z", "-y,x-y,z", "-x+y,-x,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z"},
                                          "O1 0.0015 0.0000 0.2500 1"),
                                      "CIF");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(first.spg.multiplicity, 6);
  EXPECT_EQ(first.atoms(1).mult, 6);
  const read_result second = read_text(cif({"x,y,z", "y,x,-z", "x-y,-y,-z", "-x,-x+y,-z", "-y,x-y,z", "-x+y,-x,z"},
                                           "O2 0.3000 0.3000 0.0000 1"),
                                       "CIF");
  ASSERT_FALSE(err_form) << message();
  ASSERT_EQ(second.spg.multiplicity, 6);
  // The test's premise: the two lists number their operators apart.
  ASSERT_FALSE(first.spg.ops[1].rotation == second.spg.ops[1].rotation);
  EXPECT_EQ(second.atoms(1).mult, 3);
}
