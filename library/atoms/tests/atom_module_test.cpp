// Atom records and lists, the stored form, the cell's atoms, the expansion to
// the cell, site multiplicities and the merge with map peaks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "atoms/atom_module.h"
#include "atoms_test_support.h"
#include "base/views.h"
#include "numerics/math_gen.h"

using namespace atoms_test;

namespace {

// The reset state is not all zeros: the atom is active, its multiplicity is 1 and the two kind
// fields read "none" and "isotr". The occupancy is 0, so a caller that allocates a list has to set
// it.
void expect_reset(const atom_type& a) {
  EXPECT_TRUE(a.label.blank());
  EXPECT_TRUE(a.chem_symbol.blank());
  EXPECT_TRUE(a.scatt_symbol.blank());
  EXPECT_TRUE(a.active);
  EXPECT_EQ(a.z, 0);
  EXPECT_EQ(a.mult, 1);
  EXPECT_EQ(a.u_type.view(), "none");
  EXPECT_EQ(a.th_type.view(), "isotr");
  EXPECT_EQ(a.occ, 0.0f);
  EXPECT_EQ(a.x, vec3f{});
  EXPECT_EQ(a.u, (std::array<float, 6>{}));
  EXPECT_EQ(a.var_free, (std::array<float, 10>{}));
  EXPECT_EQ(a.n_var, 0);
}

// Components are numbered from 1 through operator(), unlike the plain arrays such as u and
// var_free, which count from 0.
void expect_near3(const vec3f& a, const vec3f& b, float tol = 1e-5f) {
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(a(i), b(i), tol) << "component " << i;
}

}  // namespace

// ---------------------------------------------------------------- records and lists

TEST(atom_list, allocate_resets_records_and_replaces_old_ones) {
  atom_list l;
  // Starts at a value that success does not give, so the 0 checked below must have been written by
  // the call.
  int ier = -1;
  allocate_atom_list(3, l, ier);
  EXPECT_EQ(ier, 0);
  ASSERT_EQ(l.natoms, 3);
  ASSERT_EQ(l.atom.size(), 3u);
  for (int i = 1; i <= 3; ++i) expect_reset(l(i));
  l(2).label = "Fe1";
  l(2).occ = 0.5f;
  // The list is allocated again over a used record 2. Shrinking in place would keep the label Fe1
  // and the occupancy 0.5, so the reset check on l(2) proves that the old contents are gone.
  allocate_atom_list(2, l);
  ASSERT_EQ(l.atom.size(), 2u);
  expect_reset(l(2));
  // A count of zero is a valid request: it empties the list and reports no error.
  allocate_atom_list(0, l, ier);
  EXPECT_EQ(ier, 0);
  EXPECT_EQ(l.natoms, 0);
  EXPECT_TRUE(l.atom.empty());
}

TEST(atom_list, every_release_leaves_its_count_zero) {
  atom_list l;
  allocate_atom_list(5, l);
  deallocate_atom_list(l);
  EXPECT_EQ(l.natoms, 0);  // was left at 5 over no array
  EXPECT_TRUE(l.atom.empty());
  deallocate_atom_list(l);  // a list without atoms: nothing happens
  EXPECT_EQ(l.natoms, 0);

  matom_list m;
  allocate_matom_list(4, m);
  ASSERT_EQ(m.natoms, 4);
  EXPECT_EQ(m(4).mag_count, 0);
  EXPECT_EQ(m(4).mag_matrices[2][11][11], 0.0f);
  EXPECT_EQ(m(4).th_type.view(), "isotr");
  // Sets an entry far from the start of the magnetic arrays, to show that init_matom_type clears
  // the whole record in place and not only its scalar fields.
  m(1).mag_vectors[5][11][2] = 3;
  init_matom_type(m(1));
  EXPECT_EQ(m(1).mag_vectors[5][11][2], 0.0f);
  deallocate_matom_list(m);
  EXPECT_EQ(m.natoms, 0);
  EXPECT_TRUE(m.atom.empty());
}

TEST(atom_list, equivalent_u_takes_the_six_values_as_u) {
  const crystal_cell cubic = cell(5, 5, 5);
  atom_type iso = atom("O1", 0, 0, 0);
  atom_type aniso = atom("Fe1", 0, 0, 0);
  aniso.u = {0.01f, 0.01f, 0.01f, 0, 0, 0};
  aniso.u_type = "u_ij";
  aniso.th_type = "aniso";
  atom_type beta = aniso;
  // If the six values were converted as beta, the 5 A cell would give 0.01 / (2 pi^2 x 0.04) =
  // 0.01267, far outside the tolerance. The expected 0.01 is the plain mean of the diagonal.
  beta.u_type = "beta";  // kept: the U formula whatever the kind
  atom_list l = list_of({iso, aniso, beta});
  atom_uequi_list(cubic, l);
  EXPECT_EQ(l(1).u_eq, 0.0f);
  EXPECT_NEAR(l(2).u_eq, 0.01f, 1e-7f);
  EXPECT_NEAR(l(3).u_eq, 0.01f, 1e-7f);
  EXPECT_EQ(l(2).x, aniso.x);
}

// ---------------------------------------------------------------- stored form

TEST(atom_record, layout_of_a_reset_record_with_a_label_and_coordinates) {
  atom_type a;
  a.label = "O1";
  a.x = vec3f{{0.25f, 0.5f, 0.125f}};
  const atom_record r = write_atom_record(a);
  // The size adds up from 16 bytes of text, 12 for active, z and mult, 48 for the four coordinate
  // triples, 32 for occupancy and biso, 12 for the kinds with padding, 96 for the four sets of
  // six, 12 for u_eq, charge and moment, 24 for aux_index and n_var, and 40 for var_free: 292.
  ASSERT_EQ(r.size(), 292u);
  // The text fields follow each other without separators and are padded with blanks: ten
  // characters of label, two of chem_symbol and four of scatt_symbol.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), 16), "O1" + std::string(8, ' ') + "      ");
  auto i32 = [&](std::size_t at) {
    // Puts the integer together low byte first, so the check does not depend on the byte order of
    // the host. The top byte is made unsigned before the shift because a value of 128 or more
    // would otherwise run into the sign bit of int.
    return static_cast<int>(r[at] | (r[at + 1] << 8) | (r[at + 2] << 16) | (static_cast<unsigned>(r[at + 3]) << 24));
  };
  auto f32 = [&](std::size_t at) {
    const std::uint32_t b = static_cast<std::uint32_t>(i32(at));
    float v;
    std::memcpy(&v, &b, 4);
    return v;
  };
  EXPECT_EQ(i32(16), 1);  // active
  EXPECT_EQ(i32(20), 0);  // z
  EXPECT_EQ(i32(24), 1);  // mult
  EXPECT_EQ(f32(28), 0.25f);
  EXPECT_EQ(f32(32), 0.5f);
  EXPECT_EQ(f32(36), 0.125f);
  // The kinds take 4 and 5 bytes from offset 108 and end at 117. Three bytes of padding bring the
  // next four-byte field to offset 120.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()) + 108, 9), "noneisotr");
}

TEST(atom_record, round_trip_of_every_field) {
  atom_type a;
  // Ten characters fill the label field completely, so the round trip also covers a label with no
  // trailing blank.
  a.label = "Oxygen12ab";
  a.chem_symbol = "O";
  a.scatt_symbol = "O2-";
  a.active = false;
  a.z = 8;
  a.mult = 4;
  a.x = vec3f{{0.1f, -0.2f, 1.3f}};
  a.x_sigma = vec3f{{1e-4f, 2e-4f, 3e-4f}};
  a.x_mul = vec3f{{1, 0.5f, -1}};
  a.x_refcode = vec3i{{11, 12, -13}};
  a.occ = 0.75f;
  a.occ_sigma = 0.01f;
  a.occ_mul = 2;
  a.occ_refcode = 7;
  a.biso = 1.25f;
  a.biso_sigma = 0.02f;
  a.biso_mul = 3;
  a.biso_refcode = 9;
  a.u_type = "u_ij";
  a.th_type = "aniso";
  for (int k = 0; k < 6; ++k) {
    a.u[k] = 0.01f * (k + 1);
    a.u_sigma[k] = 0.001f * (k + 1);
    a.u_mul[k] = static_cast<float>(k);
    a.u_refcode[k] = 100 + k;
  }
  a.u_eq = 0.02f;
  a.charge = -2;
  a.moment = 4.5f;
  a.aux_index = {1, -2, 3, -4, 5};
  a.n_var = 3;
  for (int k = 0; k < 10; ++k) a.var_free[k] = -0.5f * k;
  atom_record r = write_atom_record(a);
  EXPECT_EQ(r[117] | r[118] | r[119], 0);  // padding written as zeros
  r[117] = 'x';                             // and ignored on reading
  atom_type b;
  read_atom_record(r, b);
  // Both sides are written afresh. Comparing with r itself would fail, since its padding byte was
  // changed above, while b writes zeros there again.
  EXPECT_EQ(write_atom_record(b), write_atom_record(a));
  EXPECT_FALSE(b.active);
  EXPECT_EQ(b.scatt_symbol.view(), "O2- ");
  // Any non-zero logical reads true.
  r[16] = 0;
  r[19] = 0x80;
  // Bytes 16 to 19 hold the logical. Only the top bit of its last byte is set now, so a reader
  // that looked at the first byte alone, or asked for a value above zero, would get false.
  read_atom_record(r, b);
  EXPECT_TRUE(b.active);
}

TEST(atom_record, records_of_a_byte_stream) {
  atom_list src = list_of({atom("A1", 0.1f, 0.2f, 0.3f), atom("B2", 0.4f, 0.5f, 0.6f)});
  std::vector<std::uint8_t> bytes;
  for (int i = 1; i <= 2; ++i) {
    const atom_record r = write_atom_record(src(i));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  bytes.push_back(7);  // a tail that is no whole record
  atom_list got;
  // The stream has 2 x 292 + 1 = 585 bytes. Whole records are counted by integer division, so the
  // odd last byte is ignored and is no error.
  EXPECT_EQ(read_atom_records(bytes.data(), bytes.size(), got), 2);
  ASSERT_EQ(got.natoms, 2);
  EXPECT_EQ(got(2).label.view(), "B2        ");
  EXPECT_EQ(got(2).x, src(2).x);
  // 100 bytes hold no complete record. The result is 0, and the list loses the two atoms of the
  // previous read instead of keeping them.
  EXPECT_EQ(read_atom_records(bytes.data(), 100, got), 0);
  EXPECT_EQ(got.natoms, 0);
}

// ---------------------------------------------------------------- atoms_cell

TEST(atoms_cell, sizes_and_fresh_arrays_at_every_allocation) {
  atoms_cell ac;
  allocate_atoms_cell(2, 4, 3.0f, ac);
  // The room is the number of atoms times the number of positions for each, 2 x 4 = 8.
  EXPECT_EQ(ac.nat, 8);
  EXPECT_EQ(ac.capacity(), 8);
  // 2.7272727 is 3.0 / 1.1, so the neighbour limit grows with the cube of the distance passed in.
  // It is rounded to a whole number and never falls below the room: for the distance 1.0 the
  // formula gives 0.56, rounded to 1, and the room of 8 is used.
  EXPECT_EQ(ac.max_neighb, 15);  // 0.74048 x 2.7272727^3 = 15.02
  allocate_atoms_cell(2, 4, 1.0f, ac);
  EXPECT_EQ(ac.max_neighb, 8);  // the rounded value 1 is not above N
  ac.noms[3] = "Fe1";
  ac.xyz[3] = vec3f{{1, 2, 3}};
  ac.neighb[3] = 2;
  ac.neighb_atom[3] = {5, 6};
  ac.ddist = {1.5f};
  // Fills every kind of content before the next allocation: names, positions, neighbour lists and
  // the distance table with its count. The loop below would find any value that survived it.
  ac.ndist = 5;
  // Asked for more: the arrays are re-created at the new size (they kept the
  // old one, with nat beyond their end).
  allocate_atoms_cell(5, 4, 1.0f, ac);
  EXPECT_EQ(ac.nat, 20);
  EXPECT_EQ(ac.capacity(), 20);
  for (int i = 0; i < 20; ++i) {
    EXPECT_TRUE(ac.noms[i].blank());
    EXPECT_EQ(ac.xyz[i], vec3f{});
    EXPECT_EQ(ac.neighb[i], 0);
    EXPECT_TRUE(ac.neighb_atom[i].empty());
    EXPECT_EQ(ac.charge.size(), 20u);
    EXPECT_EQ(ac.var_free.size(), 20u);
  }
  EXPECT_EQ(ac.ndist, 0);
  EXPECT_TRUE(ac.ddist.empty());
  allocate_atoms_cell(0, 4, 0.5f, ac);
  EXPECT_EQ(ac.max_neighb, 0);
  deallocate_atoms_cell(ac);
  EXPECT_EQ(ac.nat, 0);
  EXPECT_EQ(ac.ndist, 0);
  EXPECT_TRUE(ac.noms.empty() && ac.xyz.empty() && ac.charge.empty() && ac.moment.empty() && ac.var_free.empty() &&
              ac.neighb.empty() && ac.neighb_atom.empty() && ac.distance.empty() && ac.trans.empty() &&
              ac.ddist.empty() && ac.ddlab.empty());
}

TEST(atoms_cell, conversions_with_atom_lists_and_their_room) {
  atom_type a = atom("Fe1_2", 0.1f, 0.2f, 0.3f);
  a.var_free[9] = 7;
  a.charge = 3;  // atom_list_to_cell leaves charge alone
  atom_list l = list_of({a, atom("O1_1", 0.5f, 0.5f, 0.5f)});
  atoms_cell ac;
  allocate_atoms_cell(1, 3, 1.0f, ac);
  // A charge different from the 3 in the list, so the later checks can tell which side the value
  // came from.
  ac.charge[0] = -1;
  init_err_atmd();
  atom_list_to_cell(l, ac);
  EXPECT_FALSE(err_atmd);
  EXPECT_EQ(ac.nat, 2);  // the list's count, not the room (3)
  EXPECT_EQ(ac.noms[0].view(), "Fe1_2     ");
  // The cell arrays count from 0 and the list from 1, so xyz[1] belongs to l(2).
  EXPECT_EQ(ac.xyz[1], l(2).x);
  EXPECT_EQ(ac.var_free[0][9], 7.0f);
  EXPECT_EQ(ac.charge[0], -1.0f);

  atom_list back;
  allocate_atom_list(2, back);
  // Gives the target old values, to separate the fields that the conversion overwrites (biso, z)
  // from those it leaves alone (u_type).
  back(1).biso = 5;
  back(1).z = 26;
  back(1).u_type = "beta";
  atoms_cell_to_list(ac, back);
  EXPECT_FALSE(err_atmd);
  EXPECT_EQ(back(1).chem_symbol.view(), "Fe");
  // The symbol is simply the first two characters of the label, so O1_1 gives "O1" with its digit.
  EXPECT_EQ(back(2).chem_symbol.view(), "O1");
  EXPECT_EQ(back(1).occ, 1.0f);
  EXPECT_EQ(back(1).biso, 0.0f);
  EXPECT_EQ(back(1).z, 0);
  EXPECT_EQ(back(1).charge, -1.0f);
  EXPECT_EQ(back(1).u_type.view(), "beta");  // other fields stay
  EXPECT_EQ(back(1).var_free[9], 7.0f);

  // Too little room: an error, and nothing written.
  atom_list four = list_of({a, a, a, a});
  // Four atoms meet a room of three. The size is checked before anything is copied, so the count
  // of the earlier conversion stays at 2.
  atom_list_to_cell(four, ac);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(ac.nat, 2);
  // err_atmd is shared and stays set until it is cleared. Without this call the check after the
  // next conversion would pass on the old error.
  init_err_atmd();
  atom_list one;
  // The conversion fills the list it is given and does not enlarge it, so the caller must allocate
  // enough records first. Here one record meets two atoms.
  allocate_atom_list(1, one);
  atoms_cell_to_list(ac, one);
  EXPECT_TRUE(err_atmd);
  EXPECT_EQ(one.natoms, 1);
  EXPECT_TRUE(one(1).label.blank());
  init_err_atmd();
}

TEST(atoms_cell, pair_labels) {
  // Each label is cut at its underscore and then fitted to four characters, which makes a pair
  // label of eight with the second name starting at the fifth.
  EXPECT_EQ(wrt_lab("Fe1_3", "O2_1").view(), "Fe1 O2  ");
  EXPECT_EQ(wrt_lab("Fe1", "Oxygen12").view(), "Fe1 Oxyg");
  const std::string_view lab = "Fe1 O2  ";
  EXPECT_TRUE(equiv_atm("O2_5", "Fe1_7", lab));
  EXPECT_TRUE(equiv_atm("Fe1_7", "O2_5", lab));
  // A label without an underscore does not match here, although wrt_lab accepts one and uses it
  // whole.
  EXPECT_FALSE(equiv_atm("Fe1", "O2_1", lab));
  EXPECT_TRUE(equiv_atm("Fe_1", "O2_1", lab));  // Fe is a prefix of the first half
  EXPECT_FALSE(equiv_atm("Fe2_1", "O2_1", lab));
  EXPECT_FALSE(equiv_atm("Fe1_1", "O3_1", lab));
  EXPECT_TRUE(equiv_atm("Oxygen_1", "Fe1_1", "Fe1 Oxyg"));  // parts are cut to 4 characters
}

// ---------------------------------------------------------------- expansion

TEST(expansion, inversion_centre_images_and_occupancies) {
  auto g = group("P -1");
  atom_list in = list_of({atom("Fe1", 0.1f, 0.2f, 0.3f, 0.5f), atom("O1", 0.5f, 0.0f, 0.0f, 0.25f)});
  // A multiplicity the group could not give, so it shows whether the value was copied or worked
  // out. The original keeps 7 and the image gets 1.
  in(1).mult = 7;
  in(1).biso = 0.8f;
  atom_list out;
  atlist1_extencell_atlist2(*g, in, out, false);
  ASSERT_EQ(out.natoms, 3);
  EXPECT_EQ(out(1).label.view(), "Fe1       ");
  EXPECT_EQ(out(1).mult, 7);  // the first atom keeps every field
  EXPECT_EQ(out(2).label.view(), "Fe1_2     ");
  EXPECT_EQ(out(2).mult, 1);
  EXPECT_EQ(out(2).biso, 0.8f);
  // The inversion gives (-0.1, -0.2, -0.3), which is brought back into the cell by adding 1 to
  // each component.
  expect_near3(out(2).x, vec3f{{0.9f, 0.8f, 0.7f}});
  EXPECT_EQ(out(1).occ, 0.5f);
  EXPECT_EQ(out(2).occ, 0.5f);
  EXPECT_EQ(out(3).label.view(), "O1        ");
  EXPECT_EQ(out(3).occ, 0.5f);  // both operators map the site onto itself
}

TEST(expansion, centring_primitive_and_conventional) {
  auto g = group("C 1 2/m 1");
  atom_list in = list_of({atom("X", 0.11f, 0.17f, 0.29f)});
  atom_list prim, conv;
  // The last argument chooses between the primitive part and the whole conventional cell. A
  // general position of C2/m has four images, and the C centring doubles them to eight.
  atlist1_extencell_atlist2(*g, in, prim, false);
  atlist1_extencell_atlist2(*g, in, conv, true);
  EXPECT_EQ(prim.natoms, 4);
  ASSERT_EQ(conv.natoms, 8);
  // Looks for the image moved by the centring alone, (0.11 + 0.5, 0.17 + 0.5), at any place in the
  // list, so the order of the operators does not matter.
  bool shifted = false;
  for (int i = 1; i <= 8; ++i)
    shifted = shifted || (std::fabs(conv(i).x(1) - 0.61f) < 1e-5f && std::fabs(conv(i).x(2) - 0.67f) < 1e-5f);
  EXPECT_TRUE(shifted);
  EXPECT_EQ(conv(8).label.view(), "X_8       ");
}

TEST(expansion, primitive_part_of_centred_and_off_origin_centric_groups) {
  // C2/m, site 4e (1/4, 1/4, 1/2): its images under the reduced set and the
  // inversion are two positions of the primitive part, the other two differing
  // from them by the centring (1/2, 1/2, 0).
  auto c = group("C 1 2/m 1");
  atom_list in = list_of({atom("Cu", 0.25f, 0.25f, 0.5f, 1.0f)});
  atom_list prim, conv;
  atlist1_extencell_atlist2(*c, in, prim, false);
  atlist1_extencell_atlist2(*c, in, conv, true);
  EXPECT_EQ(prim.natoms, 2);
  ASSERT_EQ(conv.natoms, 4);
  // The occupancy is multiplied by the number of operators that land on the same position. Eight
  // operators over four positions make two each, so 1.0 becomes 2.0.
  for (int i = 1; i <= 4; ++i) EXPECT_EQ(conv(i).occ, 2.0f);
  atoms_cell ac;
  allocate_atoms_cell(1, c->multiplicity, 1.0f, ac);
  multi(0, false, false, *c, in, ac);
  EXPECT_EQ(in(1).mult, 2);
  // P n n n, origin choice 1: the inversion lies off the origin (centring code
  // 0) and its operators belong to the primitive part too.
  auto pnnn = group("P n n n:1");
  ASSERT_EQ(pnnn->centric_code, 0);
  atom_list gen = list_of({atom("X", 0.1f, 0.2f, 0.3f)});
  atlist1_extencell_atlist2(*pnnn, gen, prim, false);
  EXPECT_EQ(prim.natoms, 8);
  // The cell record allocated for C2/m is used again: it has room for eight positions, which is
  // what a general position needs here.
  multi(0, false, false, *pnnn, gen, ac);
  EXPECT_EQ(gen(1).mult, 8);
}

TEST(expansion, labels_reduction_inactive_atoms_and_identity_group) {
  auto g = group("P -1");
  // Labels of ten, nine and eight characters show where the serial number is cut off. With "_2"
  // added and the result cut to ten, the first is unchanged, the second keeps only the underscore
  // and the third fits whole. Labels in an expanded list are therefore not always unique.
  atom_list in = list_of({atom("ABCDEFGHIJ", 0.1f, 0.1f, 0.1f), atom("ABCDEFGHI", 0.2f, 0.1f, 0.1f),
                          atom("ABCDEFGH", 0.3f, 0.1f, 0.1f), atom("Off", 0.4f, 0.1f, 0.1f),
                          atom("Red", 1.0f, -0.25f, 0.5f)});
  in(4).active = false;
  atom_list out;
  atlist1_extencell_atlist2(*g, in, out, false);
  // Four active atoms give two positions each. The inactive one is dropped and does not appear in
  // the output even once.
  ASSERT_EQ(out.natoms, 8);
  EXPECT_EQ(out(2).label.view(), "ABCDEFGHIJ");
  EXPECT_EQ(out(4).label.view(), "ABCDEFGHI_");
  EXPECT_EQ(out(6).label.view(), "ABCDEFGH_2");
  EXPECT_EQ(out(7).label.view(), "Red       ");
  // The first position is reduced as well: 1.0 becomes 0 and -0.25 becomes 0.75. These values are
  // exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(out(7).x, (vec3f{{0.0f, 0.75f, 0.5f}}));

  auto p1 = group("P 1");
  atlist1_extencell_atlist2(*p1, in, out, true);
  ASSERT_EQ(out.natoms, 4);
  EXPECT_EQ(out(4).label.view(), "Red       ");
  EXPECT_EQ(out(4).x, (vec3f{{0.0f, 0.75f, 0.5f}}));

  atom_list none;
  atlist1_extencell_atlist2(*g, none, out, true);
  EXPECT_EQ(out.natoms, 0);
}

TEST(expansion, images_across_a_cell_face_are_one_position) {
  // 2^-19 from the inversion centre: its image reduces to 1 - 2^-19, a whole
  // translation away within the tolerance. Compared component by component
  // the two counted as two atoms of half the occupancy.
  auto g = group("P -1");
  // About 1.9e-6. Both this value and 1 - 2^-19 are exact as floats, so the reduction itself adds
  // no rounding to the distance under test.
  const float tiny = std::ldexp(1.0f, -19);
  atom_list in = list_of({atom("Na", tiny, 0.0f, 0.0f, 0.5f)});
  atom_list out;
  atlist1_extencell_atlist2(*g, in, out, false);
  ASSERT_EQ(out.natoms, 1);
  EXPECT_EQ(out(1).occ, 1.0f);
}

// ---------------------------------------------------------------- multi

TEST(multi, positions_labels_and_multiplicities) {
  auto g = group("P -1");
  atom_list in = list_of({atom("Fe1", 0.1f, 0.2f, 0.3f), atom("O1", 0.5f, 0.5f, 0.0f), atom("S1", 1.25f, 0.0f, 0.1f)});
  // Unlike atlist1_extencell_atlist2, multi does not skip inactive atoms, so this one still takes
  // a place in the cell record.
  in(2).active = false;  // treated like the others
  in(1).charge = 3;
  in(1).moment = 4.5f;
  atoms_cell ac;
  allocate_atoms_cell(3, g->multiplicity, 1.0f, ac);
  init_err_atmd();
  const auto lines = lines_written([&](int u) { multi(u, false, false, *g, in, ac); });
  EXPECT_TRUE(lines.empty());
  EXPECT_FALSE(err_atmd);
  // Fe1 and S1 have two positions each, and O1 lies on an inversion centre and has one: 2 + 1 + 2
  // = 5 of the 3 x 2 places.
  ASSERT_EQ(ac.nat, 5);
  // Here the first position already carries the number 1, whereas the expansion leaves the label
  // of the first atom as it is.
  EXPECT_EQ(ac.noms[0].view(), "Fe1_1     ");
  EXPECT_EQ(ac.noms[1].view(), "Fe1_2     ");
  expect_near3(ac.xyz[1], vec3f{{0.9f, 0.8f, 0.7f}});
  EXPECT_EQ(ac.charge[1], 3.0f);
  EXPECT_EQ(ac.moment[1], 4.5f);
  EXPECT_EQ(in(1).mult, 2);
  EXPECT_EQ(ac.noms[2].view(), "O1_1      ");
  EXPECT_EQ(in(2).mult, 1);
  EXPECT_EQ(ac.xyz[3](1), 1.25f);  // the first position as given
  // Only the images are reduced: -1.25 becomes 0.75 and -0.1 becomes 0.9, while the first position
  // above stays outside the cell.
  expect_near3(ac.xyz[4], vec3f{{0.75f, 0.0f, 0.9f}});
  EXPECT_EQ(in(3).occ, 1.0f);
}

TEST(multi, centring_modes_long_labels_and_tenth_position) {
  auto c = group("C 1 2/m 1");
  atom_list in = list_of({atom("X", 0.11f, 0.17f, 0.29f)});
  atoms_cell ac;
  allocate_atoms_cell(1, c->multiplicity, 1.0f, ac);
  multi(0, false, false, *c, in, ac);
  EXPECT_EQ(ac.nat, 4);
  EXPECT_EQ(in(1).mult, 4);
  // The second run uses the same list and cell record. Count and multiplicity are set anew and not
  // added to the 4 of the primitive run.
  multi(0, false, true, *c, in, ac);
  EXPECT_EQ(ac.nat, 8);
  EXPECT_EQ(in(1).mult, 8);

  auto cubic = group("P m -3 m");
  atom_list big = list_of({atom("LongLabel", 0.11f, 0.17f, 0.29f)});
  allocate_atoms_cell(1, cubic->multiplicity, 1.0f, ac);
  multi(0, false, true, *cubic, big, ac);
  EXPECT_EQ(big(1).mult, 48);
  // The label has nine characters, so the underscore takes the last place and no digit is left.
  // All 48 positions of this atom carry the same name.
  EXPECT_EQ(ac.noms[0].view(), "LongLabel_");  // cut to 10
  atom_list shortl = list_of({atom("Cu", 0.11f, 0.17f, 0.29f)});
  multi(0, false, true, *cubic, shortl, ac);
  EXPECT_EQ(ac.noms[9].view(), "Cu_10     ");
}

TEST(multi, a_cell_record_too_small_stops_with_an_error) {
  auto g = group("P -1");
  atom_list in = list_of({atom("Fe1", 0.1f, 0.2f, 0.3f), atom("Fe2", 0.3f, 0.2f, 0.3f)});
  atoms_cell ac;
  // Gives 3 x 1 places where two atoms under the inversion need four, so the room runs out at the
  // second position of Fe2.
  allocate_atoms_cell(3, 1, 1.0f, ac);
  init_err_atmd();
  multi(0, false, true, *g, in, ac);
  EXPECT_TRUE(err_atmd);
  EXPECT_NE(err_atmd_message.str().find("room for 3"), std::string::npos) << err_atmd_message.str();
  EXPECT_EQ(ac.nat, 3);
  EXPECT_EQ(ac.capacity(), 3);
  // What was stored before the stop remains: Fe1 has its full multiplicity, and the first position
  // of Fe2 fills the third and last place.
  EXPECT_EQ(in(1).mult, 2);
  EXPECT_EQ(ac.noms[2].view(), "Fe2_1     ");
  init_err_atmd();
}

TEST(multi, listing) {
  auto g = group("P -1");
  atom_list in = list_of({atom("Fe1", 0.1f, 0.2f, 0.3f)});
  in(1).moment = 1.5f;
  in(1).charge = -2;
  atoms_cell ac;
  allocate_atoms_cell(1, 2, 1.0f, ac);
  const auto conv = lines_written([&](int u) { multi(u, true, true, *g, in, ac); });
  const std::vector<std::string> want = {
      "",
      "     LIST OF ATOMS INSIDE THE CONVENTIONAL UNIT CELL ",
      "     " + std::string(47, '=') + " ",
      "",
      "",
      " => Equivalent positions of atom: Fe1  ",
      "       Fe1_1     0.10000   0.20000   0.30000   M =  1.500 Q = -2.000",
      "       Fe1_2     0.90000   0.80000   0.70000   M =  1.500 Q = -2.000",
      "",
      ""};
  EXPECT_EQ(conv, want);
  // P -1 has no centring, so both modes find the same two positions. What differs is the heading
  // and the rule, which is as long as the heading text: 47 characters above, 43 here.
  const auto prim = lines_written([&](int u) { multi(u, true, false, *g, in, ac); });
  ASSERT_GE(prim.size(), 3u);
  EXPECT_EQ(prim[1], "     LIST OF ATOMS CONTAINED IN A PRIMITIVE CELL ");
  EXPECT_EQ(prim[2], "     " + std::string(43, '=') + " ");
  EXPECT_EQ(prim[6].size(), 68u);
}

// ---------------------------------------------------------------- merge with peaks

namespace {

// Builds the peak table with one column per peak. Rows 1 to 3 hold the coordinates and row 4 the
// density, and both matrix indices count from 1 while the input rows count from 0.
struct peaks_t {
  matrix<float> m;
  explicit peaks_t(const std::vector<std::array<float, 4>>& rows) : m(4, static_cast<int>(rows.size())) {
    for (std::size_t j = 0; j < rows.size(); ++j)
      for (int i = 0; i < 4; ++i) m(i + 1, static_cast<int>(j) + 1) = rows[j][static_cast<std::size_t>(i)];
  }
  mat_view<const float> view() const { return m.view(); }
  int count() const { return m.cols; }
};

}  // namespace

TEST(merge_atoms_peaks, atoms_on_peaks_first_then_the_rest_then_pseudo_atoms) {
  auto g = group("P -1");
  const crystal_cell k = cell(10, 10, 10);
  std::vector<atom_type> atoms;
  // Atom i sits at x = 0.05 i, so atom 4 is at 0.20 and atom 7 at 0.35. Peak 4 at 0.36 is 0.1 A
  // from atom 7 along the 10 A axis.
  for (int i = 1; i <= 10; ++i) atoms.push_back(atom("A" + std::to_string(i), 0.05f * i, 0.02f, 0.03f));
  atom_list in = list_of(atoms);
  // Peak 2 on atom 4 through the inversion; peak 4 on atom 7 directly.
  const peaks_t p({{0.5f, 0.5f, 0.5f, 9.0f},
                   {1.0f - 0.2f, 1.0f - 0.02f, 1.0f - 0.03f, 8.0f},
                   {0.3f, 0.6f, 0.6f, 7.0f},
                   {0.35f + 0.01f, 0.02f, 0.03f, 6.0f},
                   {0.7f, 0.3f, 0.6f, 5.0f}});
  atom_list out;
  merge_atoms_peaks(k, in, p.count(), p.view(), *g, out);
  // The ten atoms all stay, and the three peaks that match none of them are added as pseudo-atoms.
  ASSERT_EQ(out.natoms, 13);
  EXPECT_EQ(out(1).label.view(), "A4        ");
  // A matched atom has its chemical symbol replaced by the number of its peak, right-aligned in
  // two characters.
  EXPECT_EQ(out(1).chem_symbol.view(), " 2");
  EXPECT_EQ(out(2).label.view(), "A7        ");
  EXPECT_EQ(out(2).chem_symbol.view(), " 4");
  const char* rest[] = {"A1", "A2", "A3", "A5", "A6", "A8", "A9", "A10"};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(out(3 + i).label, rest[i]);
  // The number in the label is the place in the merged list, not the number of the peak: peak 1
  // comes after ten atoms and is called Pk_11.
  EXPECT_EQ(out(11).label.view(), "Pk_11     ");
  EXPECT_EQ(out(11).chem_symbol.view(), "**");
  EXPECT_EQ(out(11).occ, 9.0f);  // the density, shown in the occupancy column
  EXPECT_EQ(out(11).x, (vec3f{{0.5f, 0.5f, 0.5f}}));
  EXPECT_EQ(out(11).mult, 1);  // on the inversion centre
  EXPECT_EQ(out(12).label.view(), "Pk_12     ");
  EXPECT_EQ(out(12).occ, 7.0f);
  EXPECT_EQ(out(12).mult, 2);
  EXPECT_EQ(out(13).label.view(), "Pk_13     ");
  EXPECT_TRUE(out(13).active);
}

TEST(merge_atoms_peaks, radius_nearest_image_and_strongest_peak) {
  auto p1 = group("P 1");
  // With a 4 A axis the limit of 0.25 A is 0.0625 in fractional units, which is exact in binary.
  // The first case can therefore lie right on the limit and show that it is included.
  const crystal_cell k = cell(4, 4, 4);
  atom_list one = list_of({atom("Fe", 0.0f, 0.0f, 0.0f)});
  struct c {
    float px;
    bool matched;
  } cases[] = {{0.0625f, true},    // 0.25 A exactly
               {0.062525f, false}, // 0.2501 A
               {0.99f, true},      // 0.04 A across the cell face (the reduction alone said far)
               {0.5f, false}};
  for (const c& e : cases) {
    SCOPED_TRACE(e.px);
    const peaks_t p({{e.px, 0, 0, 1}});
    atom_list out;
    merge_atoms_peaks(k, one, 1, p.view(), *p1, out);
    // A matched peak is absorbed by the atom and leaves one record. Otherwise the atom and a
    // pseudo-atom make two.
    EXPECT_EQ(out.natoms, e.matched ? 1 : 2);
  }
  // 0.995 and 0.005 along a 10 A axis are 0.1 A apart.
  const crystal_cell k10 = cell(10, 10, 10);
  atom_list edge = list_of({atom("Fe", 0.995f, 0.5f, 0.5f)});
  const peaks_t pe({{0.005f, 0.5f, 0.5f, 1}});
  atom_list out;
  merge_atoms_peaks(k10, edge, 1, pe.view(), *p1, out);
  ASSERT_EQ(out.natoms, 1);
  EXPECT_EQ(out(1).chem_symbol.view(), " 1");

  // Two peaks on one atom: it keeps the first (strongest); the second becomes a pseudo-atom.
  const peaks_t two({{0.01f, 0, 0, 5}, {0.02f, 0, 0, 3}});
  // The peaks are 0.04 A and 0.08 A from the atom, so both are within the limit and only their
  // order in the table decides which one it takes.
  merge_atoms_peaks(k, one, 2, two.view(), *p1, out);
  ASSERT_EQ(out.natoms, 2);
  EXPECT_EQ(out(1).chem_symbol.view(), " 1");
  EXPECT_EQ(out(2).label.view(), "Pk_2      ");
  EXPECT_EQ(out(2).occ, 3.0f);

  // One peak on two atoms marks both and yields no pseudo-atom.
  atom_list pair = list_of({atom("A", 0.0f, 0, 0), atom("B", 0.04f, 0, 0)});
  const peaks_t mid({{0.02f, 0, 0, 5}});
  // The peak lies 0.08 A from each atom. Matching an atom does not use the peak up, so the second
  // atom gets the same number.
  merge_atoms_peaks(k, pair, 1, mid.view(), *p1, out);
  ASSERT_EQ(out.natoms, 2);
  EXPECT_EQ(out(1).chem_symbol.view(), " 1");
  EXPECT_EQ(out(2).chem_symbol.view(), " 1");
}

TEST(merge_atoms_peaks, no_peaks_or_no_atoms) {
  auto g = group("P -1");
  const crystal_cell k = cell(5, 5, 5);
  atom_list in = list_of({atom("Fe", 0.1f, 0.1f, 0.1f)});
  in(1).chem_symbol = "Fe";
  const peaks_t p({{0.3f, 0.3f, 0.3f, 2}, {0.4f, 0.2f, 0.1f, 1}});
  atom_list out;
  // The count passed in decides how many columns are read. The table holds two peaks, but with a
  // count of 0 neither is used and the atom keeps its symbol.
  merge_atoms_peaks(k, in, 0, p.view(), *g, out);
  ASSERT_EQ(out.natoms, 1);
  EXPECT_EQ(out(1).chem_symbol.view(), "Fe");
  atom_list none;
  merge_atoms_peaks(k, none, 2, p.view(), *g, out);
  ASSERT_EQ(out.natoms, 2);
  // With no atoms before them the pseudo-atoms start at 1, so place and peak number agree.
  EXPECT_EQ(out(1).label.view(), "Pk_1      ");
  EXPECT_EQ(out(2).label.view(), "Pk_2      ");
  // A pseudo-atom has no displacement data, so its biso is 0 and its kind is "none".
  EXPECT_EQ(out(2).biso, 0.0f);
  EXPECT_EQ(out(2).u_type.view(), "none");
}
