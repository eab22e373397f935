/*
 * Checks the built-in space-group, generator, Wyckoff and equivalent-settings tables against fixed
 * rows, counts and patterns, going through the accessors and lookups that programs use. The
 * allocated copies behind spgr_info, system_equiv and wyckoff_info are process-wide state, so a
 * test that needs one filled calls its set function first, while spgr_table_row and
 * wyckoff_table_row are read without such a call. Row indexes start at 1, and an index of 0 from a
 * lookup means that nothing matched. The generator tests also read a global error flag and
 * message, which get_generators changes, so they look at them straight after the call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "symmetry/symmetry_tables.h"

namespace {

// The result owns its characters, so it can be a key in a set or map. Leading blanks survive: the
// field " h1" stays " h1", which the Kovalev and generator checks rely on.
std::string trimmed(std::string_view s) { return std::string(trim_right(s)); }

// ---------------------------------------------------------------------------
// Lifecycle: fill allocates, a second fill keeps the storage and restores a
// changed row, remove frees, remove on a free table does nothing.

TEST(SymmetryTablesLifecycle, FillRestoreRemoveRefill) {
  // Plain function pointers let one loop drive three tables whose row types differ; the lambdas
  // below capture nothing, so they convert to them.
  struct table_case {
    const char* name;
    void (*set)();
    void (*remove)();
    std::size_t (*size)();
    const void* (*data)();
    void (*corrupt)();
    bool (*restored)();
    std::size_t rows;
  };
  // In a case, corrupt and restored must look at the same row, or the check proves nothing. The
  // first case writes the box through asu_code() and reads it back through asu, so it also shows
  // that both reach the same numbers.
  const table_case cases[] = {
      {"Spgr_Info", set_spgr_info, remove_spgr_info, [] { return Spgr_Info.size(); },
       [] { return static_cast<const void*>(Spgr_Info.data()); },
       [] { spgr_info(126).number = 99; spgr_info(126).asu_code()[0] = 7; },
       [] { return spgr_info(126).number == 14 && spgr_info(126).asu[0] == 0; }, 612},
      {"System_Equiv", set_system_equiv, remove_system_equiv, [] { return System_Equiv.size(); },
       [] { return static_cast<const void*>(System_Equiv.data()); }, [] { system_equiv(3).ml = "x,y,z"; },
       [] { return system_equiv(3).ml == "z,x,y"; }, 230},
      {"Wyckoff_Info", set_wyckoff_info, remove_wyckoff_info, [] { return Wyckoff_Info.size(); },
       [] { return static_cast<const void*>(Wyckoff_Info.data()); }, [] { wyckoff_info(3).orbit_count = 0; },
       [] { return wyckoff_info(3).orbit_count == 4; }, 273},
  };
  for (const table_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whether this call finds a filled table depends on what ran before; the second one certainly
    // meets a free table.
    c.remove();
    c.remove();  // nothing to free
    EXPECT_EQ(c.size(), 0u);
    c.set();
    // An assertion that stops the test, because corrupt and restored go on to use rows that must
    // exist.
    ASSERT_EQ(c.size(), c.rows);
    // Kept for comparison after the second set: a refill has to reuse the storage, or references
    // to rows held elsewhere would dangle.
    const void* storage = c.data();
    c.corrupt();
    // Shows that the damage was seen, so that the later check of restored can't pass on a row that
    // never changed.
    EXPECT_FALSE(c.restored());
    c.set();
    EXPECT_EQ(c.size(), c.rows);
    EXPECT_EQ(c.data(), storage);
    EXPECT_TRUE(c.restored());
    c.remove();
    EXPECT_EQ(c.size(), 0u);
    // After a remove, set must allocate again, and the address may then differ, so it is not
    // compared.
    c.set();
    EXPECT_EQ(c.size(), c.rows);
    EXPECT_TRUE(c.restored());
  }
}

// Indexes 0, -1 and 613 lie just outside the rows 1 to 612. An accessor answers them with a blank
// row instead of failing, so callers may pass on the 0 of a failed lookup and test the row for
// blanks.
TEST(SymmetryTablesLifecycle, AccessorsOutOfRangeGiveBlankRows) {
  // Other tests may have left the table filled, and the next line needs the unallocated state.
  remove_spgr_info();
  EXPECT_EQ(spgr_info(1).number, 0);  // not allocated
  set_spgr_info();
  EXPECT_EQ(spgr_info(1).hm, "P 1");
  EXPECT_EQ(spgr_info(612).hm_symbol(), "I A 3 D");
  for (int i : {0, -1, 613}) {
    // The write and the read are two separate accessor calls on purpose: the second call has to
    // hand out a blank row again, whatever was stored through the first.
    spgr_info(i).number = 5;  // a write into the blank row does not last
    EXPECT_EQ(spgr_info(i).number, 0);
    EXPECT_TRUE(spgr_info(i).hm.blank());
    EXPECT_EQ(spgr_table_row(i).number, 0);
  }
  set_wyckoff_info();
  EXPECT_EQ(wyckoff_info(274).orbit_count, 0);
  EXPECT_TRUE(wyckoff_table_row(0).hm.blank());
  set_system_equiv();
  EXPECT_TRUE(system_equiv(231).schoenflies.blank());
}

// ---------------------------------------------------------------------------
// Space-group rows

TEST(SpaceGroupRows, BlocksOrderAndDefaultRows) {
  const spgr_row_block blocks[] = {spgr_triclinic_rows,  spgr_monoclinic_rows, spgr_orthorhombic_rows,
                                   spgr_tetragonal_rows, spgr_trigonal_rows,   spgr_hexagonal_rows,
                                   spgr_cubic_rows};
  const int first_number[] = {1, 3, 16, 75, 143, 168, 195};
  const int last_number[] = {2, 15, 74, 142, 167, 194, 230};
  // The first row the next block must start with. It moves to one past the last row of the block
  // just checked, so a gap or an overlap between blocks fails, and after the seventh block it must
  // stand at 613.
  int next = 1;
  for (int b = 0; b < 7; ++b) {
    EXPECT_EQ(blocks[b].first, next);
    EXPECT_EQ(spgr_table_row(blocks[b].first).number, first_number[b]);
    EXPECT_EQ(spgr_table_row(blocks[b].last).number, last_number[b]);
    next = blocks[b].last + 1;
  }
  EXPECT_EQ(next, 613);
  // Numbers never decrease, except at row 113, whose group is of type 15.
  for (int i = 2; i <= 612; ++i)
    if (i != 113 && i != 114) {
      // Row 113 has number 15 but stands among the rows of number 13, between their first row 111
      // and row 125, where number 14 begins. The comparisons on both sides of it are therefore
      // left out.
      EXPECT_LE(spgr_table_row(i - 1).number, spgr_table_row(i).number) << i;
    }
  EXPECT_EQ(spgr_table_row(113).number, 15);
  EXPECT_EQ(spgr_table_row(113).hm, "I 1 2/C 1");
  // Every number has a default row, the first row of that number in order.
  std::set<int> seen;
  for (int i = 1; i <= 612; ++i) {
    const int n = spgr_table_row(i).number;
    // The test on i comes first, so row 113 never enters the set. Otherwise number 15 would count
    // as seen there, and its default row 139 would go unchecked.
    if (i != 113 && seen.insert(n).second) {
      EXPECT_EQ(find_spgr_number(n), i) << n;
    }
  }
  EXPECT_EQ(seen.size(), 230u);
}

// Fixes absolute row indexes, the two ends of the table among them. A row inserted or moved would
// shift the indexes that other code stores, even if the numbers still rise in order.
TEST(SpaceGroupRows, RowsThatReadersHold) {
  const std::pair<int, const char*> held[] = {{211, "P N M 21"}, {213, "P 21 N M"}, {215, "P M 21 N"},
                                              {375, "B B M B"},  {429, "C 4 2 21"}, {457, "C -4 B 2"},
                                              {463, "F -4 D 2"}, {1, "P 1"},       {612, "I A 3 D"}};
  for (auto [row, hm] : held) EXPECT_EQ(spgr_table_row(row).hm, hm) << row;
  EXPECT_EQ(spgr_table_row(1).asu, (std::array<int, 6>{0, 0, 0, 24, 24, 24}));
}

// Totals over the whole table catch a cut, lost or doubled text that checks of single rows would
// miss. A bool added to an int counts 1 for true.
TEST(SpaceGroupRows, FieldsFillTheirWidthsAndCounts) {
  int full_hm = 0, full_hall = 0, suffix_1 = 0, suffix_r = 0;
  std::set<std::string> notes;
  std::map<std::string, int> hm_count;
  for (int i = 1; i <= 612; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    // A trimmed length equal to the width means that the symbol fills its field with no blank to
    // spare, so a narrower field would cut it.
    full_hm += r.hm.len_trim() == 12;
    full_hall += r.hall.len_trim() == 16;
    const std::string hm = trimmed(r.hm.view());
    suffix_1 += hm.ends_with(":1");
    suffix_r += hm.ends_with(":R");
    notes.insert(trimmed(r.setting_note.view()));
    ++hm_count[hm];
    // Blanks count in the lookups, so a doubled blank inside a symbol would make the row
    // unreachable for the usual spelling.
    EXPECT_EQ(hm.find("  "), std::string::npos) << i;
    EXPECT_NE(hm[0], ' ') << i;
  }
  EXPECT_EQ(full_hm, 6);
  EXPECT_EQ(full_hall, 2);
  EXPECT_EQ(suffix_1, 39);
  EXPECT_EQ(suffix_r, 7);
  EXPECT_EQ(notes.size(), 41u);
  EXPECT_EQ(hm_count.size(), 611u);  // "I 1 2/C 1" twice
  EXPECT_EQ(hm_count["I 1 2/C 1"], 2);
  // One of the two symbols of full width: with its blanks and brackets it is exactly 16 characters
  // long. Row 540 is the other.
  EXPECT_EQ(spgr_table_row(507).hall, "P 32 2c (0 0 -1)");
  EXPECT_EQ(spgr_table_row(540).hall.len_trim(), 16u);
}

TEST(SpaceGroupRows, CodesFollowThePointGroup) {
  // Laue class of each point-group code; rhombohedral axes use 6 and 7.
  auto laue_of = [](int pg) {
    // upper[k] is the last point-group code of the class laue[k], and the first bound not below
    // the code decides. Code 16 is above 13 but not above 18, so it gives class 5. The bounds must
    // rise for this to work.
    const int upper[] = {2, 5, 10, 13, 18, 20, 23, 26, 29, 34, 36, 39};
    const int laue[] = {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 14};
    for (int k = 0; k < 12; ++k)
      if (pg <= upper[k]) return laue[k];
    // Reached for codes above 39, which the assertions in the loop below rule out before the call.
    return 0;
  };
  for (int i = 1; i <= 612; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    ASSERT_GE(r.pg_code, 1);
    ASSERT_LE(r.pg_code, 39);
    int want = laue_of(r.pg_code);
    if (r.hm.trimmed().ends_with(":R")) {
      // Rows on rhombohedral axes trade class 8 for 6 and class 9 for 7. Their partner on
      // hexagonal axes stands directly before them, which is why row i - 1 is compared.
      want = want == 8 ? 6 : 7;
      EXPECT_EQ(r.pg_code, spgr_table_row(i - 1).pg_code) << i;  // as the hexagonal-axes row
      EXPECT_EQ(spgr_table_row(i - 1).setting_note, "H");
    }
    EXPECT_EQ(r.laue_code, want) << i;
    EXPECT_EQ(r.laue_index(), r.laue_code);
    EXPECT_EQ(r.point_group_index(), r.pg_code);
  }
  // Each carries the orientation of its own operators.
  EXPECT_EQ(spgr_table_row(457).pg_code, 16);
  // Codes count from 1 and the lists from 0, hence the minus 1.
  EXPECT_EQ(point_group_list[16 - 1], "-42m");
  EXPECT_EQ(spgr_table_row(463).pg_code, 17);
  // The six settings of an mm2 type: 7, 7, 9, 9, 8, 8.
  const std::array<int, 6> mm2_codes = {7, 7, 9, 9, 8, 8};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(spgr_table_row(183 + k).pg_code, mm2_codes[static_cast<std::size_t>(k)]);
  // The loop above accepts class codes from 1 to 14, so no row leads to these two texts and they
  // are checked directly.
  EXPECT_EQ(laue_class_list[15 - 1], "m3");
  EXPECT_EQ(laue_class_list[16 - 1], "m3m");
}

// A box is three lower limits followed by three upper limits, in units of which 24 make a whole
// cell edge. P 1 needs the full cell, 0 to 24 on each axis; P -1 needs half of it and stops at 12
// along the first.
TEST(SpaceGroupRows, AsymmetricUnitBoxes) {
  const std::pair<const char*, std::array<int, 6>> cases[] = {
      {"P 1", {0, 0, 0, 24, 24, 24}},          {"F 1", {0, 0, 0, 24, 24, 24}},
      {"P -1", {0, 0, 0, 12, 24, 24}},         {"P 1 1 2", {0, 0, 0, 12, 24, 24}},
      {"P 2 1 1", {0, 0, 0, 24, 12, 24}},      {"I 2/C 1 1", {0, 0, 0, 24, 6, 12}},
      {"I 2/B 1 1", {0, 0, 0, 24, 12, 6}},     {"P N N N", {0, -6, 0, 6, 6, 24}},
      {"P N M M", {0, 0, -6, 24, 6, 6}},       {"I M 2 A", {0, 0, 0, 6, 12, 24}},
      {"A B A A:1", {0, 0, 0, 12, 12, 6}},     {"A C A A:1", {0, 0, 0, 12, 6, 12}},
      {"P 4/N", {-6, -6, 0, 6, 6, 12}},        {"R 3", {0, 0, 0, 16, 16, 8}},
      {"R 3:R", {0, 0, 0, 24, 24, 24}},        {"R -3 C:R", {6, 6, 6, 30, 30, 18}},
      {"F D -3 M", {-3, -3, -6, 9, 0, 0}},     {"F D 3 M", {-3, -3, -6, 9, 0, 0}},
      {"F D -3 C", {-3, -3, -6, 9, 0, 0}},     {"P 21 21 21", {0, 0, 0, 12, 12, 24}},
      // The six boxes chosen so that they cover the cell.
      {"B M M B:1", {0, 0, 0, 6, 6, 24}},      {"I C M A:1", {0, 0, 0, 12, 6, 12}},
      {"C 4 2 21", {0, 0, 0, 6, 6, 24}},       {"P -4 N 2", {0, 0, -6, 12, 12, 6}},
      {"P 42/M C M", {0, 0, 0, 12, 12, 12}},   {"P 63 2 2", {0, 0, 0, 16, 16, 6}},
  };
  for (const auto& [hm, box] : cases) EXPECT_EQ(spgr_table_row(find_spgr_hm(hm)).asu, box) << hm;
  const std::set<int> limits = {-12, -9, -6, -3, 0, 2, 3, 4, 6, 8, 9, 12, 16, 18, 24, 30};
  // Limits may be negative or go past 24, so the extent is checked as well. R -3 C:R runs from 6
  // to 30, an extent of 24, and F D -3 M from -3 to 9, an extent of 12. As the smallest entry is
  // 2, an empty or reversed box fails.
  const std::set<int> extents = {2, 3, 4, 6, 8, 12, 16, 18, 24};
  for (int i = 1; i <= 612; ++i) {
    const auto& a = spgr_table_row(i).asu;
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(limits.count(a[k]) && limits.count(a[k + 3])) << i;
      EXPECT_TRUE(extents.count(a[k + 3] - a[k])) << i;
    }
  }
  // A short or "3" form carries the box of its partner row.
  EXPECT_EQ(spgr_table_row(126).asu, spgr_table_row(125).asu);
  EXPECT_EQ(spgr_table_row(590).asu, spgr_table_row(589).asu);
}

// ---------------------------------------------------------------------------
// Lookups

TEST(SpaceGroupLookups, ByNumber) {
  // A number stands for several settings, and the lookup picks one default row. Number 48 gives
  // 283, the row of "P N N N:1", and not 284, the row of plain "P N N N". Numbers outside 1 to 230
  // give 0.
  const std::pair<int, int> cases[] = {{1, 1},     {2, 8},     {3, 15},    {13, 111},  {14, 125}, {15, 139},
                                       {48, 283},  {68, 382},  {72, 398},  {85, 420},  {117, 456}, {146, 498},
                                       {200, 559}, {227, 603}, {230, 611}, {0, 0},     {231, 0},  {-3, 0}};
  for (auto [n, row] : cases) EXPECT_EQ(find_spgr_number(n), row) << n;
}

TEST(SpaceGroupLookups, BySymbols) {
  // A row of 0 stands for a text that must find nothing under the given key.
  struct lookup_case {
    const char* text;
    spgr_key key;
    int row;
  };
  // The same text can lead to different rows, depending on the key. "P 2" is row 16 as a
  // Hermann-Mauguin symbol and row 17 as a Hall symbol; under spgr_key::any the Hermann-Mauguin
  // match is tried first, so 16 wins. "P 2yb" has no such match and falls through to Hall row 19.
  const lookup_case cases[] = {
      // Hermann-Mauguin: left-adjusted, upper-cased, 12 characters with blanks.
      {"P 21/C", spgr_key::hm, 126},       {"p 21/c", spgr_key::hm, 126},       {"   P 21/C", spgr_key::hm, 126},
      {"P21/C", spgr_key::hm, 0},          {"P 1 21/C 1", spgr_key::hm, 125},   {"P N N N", spgr_key::hm, 284},
      {"P N N N:1", spgr_key::hm, 283},    {"P N N N:2", spgr_key::hm, 0},      {"R 3:H", spgr_key::hm, 0},
      {"R 3", spgr_key::hm, 498},          {"R 3:R", spgr_key::hm, 499},        {"P M 3 M", spgr_key::hm, 590},
      {"I 1 2/C 1", spgr_key::hm, 113},    {"I 2/C", spgr_key::hm, 150},        {"P 42/N B C:1", spgr_key::hm, 478},
      {"I 41/A C D:1", spgr_key::hm, 493}, {"", spgr_key::hm, 0},               {"P 4/N", spgr_key::hm, 421},
      // Hall: upper-cased both sides, trailing blanks not counting.
      {"-P 2ybc", spgr_key::hall, 125},    {"-p 2YBC  ", spgr_key::hall, 125},  {"-I 2yc", spgr_key::hall, 113},
      {"P 2", spgr_key::hall, 17},         {"A 2", spgr_key::hall, 29},         {"I 2", spgr_key::hall, 31},
      {"-P 4 2 3", spgr_key::hall, 589},   {"C 2 2 -1bc", spgr_key::hall, 382}, {"B 2 2 -1bc", spgr_key::hall, 390},
      {"P 32 2c (0 0 -1)", spgr_key::hall, 507}, {"P 3 2\"", spgr_key::hall, 504},
      {"P 32 2c (0 0 -1) x", spgr_key::hall, 0}, {"P 2yb", spgr_key::hall, 19},
      // Number, then Hermann-Mauguin, then Hall.
      {"14", spgr_key::any, 125},          {" 14 ", spgr_key::any, 125},        {"P 2", spgr_key::any, 16},
      {"A 2", spgr_key::any, 26},          {"-P 2ybc", spgr_key::any, 125},     {"P 2yb", spgr_key::any, 19},
      {"14 3", spgr_key::any, 0},          {"P 2", spgr_key::number, 0},        {"48", spgr_key::number, 283},
      {"48", spgr_key::hm, 0},             {"nonsense", spgr_key::any, 0},
  };
  for (const lookup_case& c : cases) EXPECT_EQ(find_spgr_row(c.text, c.key), c.row) << '"' << c.text << '"';
  // The derived Hall symbol is matched exactly, case counting.
  EXPECT_EQ(find_spgr_hall_exact("-P 2ybc"), 125);
  // The general Hall lookup accepts "-p 2YBC", but the exact one finds nothing when the case
  // differs.
  EXPECT_EQ(find_spgr_hall_exact("-p 2ybc"), 0);
  EXPECT_EQ(find_spgr_hall_exact("-F 4vw 2vw 3"), 604);
}

// The expected rows come from a plain scan of the table, independent of how the lookups search.
// The scan always ends with a match, at row i at the latest. For a symbol held by two rows, such
// as "I 1 2/C 1", both must lead to the lower one.
TEST(SpaceGroupLookups, EveryKeyFindsItsFirstRow) {
  for (int i = 1; i <= 612; ++i) {
    const spgr_info_row& r = spgr_table_row(i);
    int first_hm = 0, first_hall = 0;
    for (int j = 1; j <= 612 && (first_hm == 0 || first_hall == 0); ++j) {
      if (first_hm == 0 && spgr_table_row(j).hm == r.hm) first_hm = j;
      if (first_hall == 0 && spgr_table_row(j).hall == r.hall) first_hall = j;
    }
    EXPECT_EQ(find_spgr_hm(r.hm.view()), first_hm) << i;
    EXPECT_EQ(find_spgr_hall(r.hall.view()), first_hall) << i;
    EXPECT_EQ(find_spgr_hall_exact(r.hall.view()), first_hall) << i;
  }
}

// ---------------------------------------------------------------------------
// Generators

TEST(GeneratorTable, Lookups) {
  // The blank at the start belongs to the stored list, and trimmed() keeps it.
  const std::string p21c = " -x,y+1/2,-z+1/2; -x,-y,-z";
  struct gen_case {
    const char* symbol;
    std::string list;  // expected, trailing blanks dropped; "" for unchanged
    bool error;
  };
  // Two kinds of failure differ in what they leave behind. A number outside 1 to 230 raises the
  // error and returns the identity " x,y,z"; an unknown or blank symbol raises it and leaves the
  // output alone. Digits before a comma or slash are read as the number, so "14,3" means 14.
  const gen_case cases[] = {
      {"14", p21c, false},         {" 14 ", p21c, false},       {"14,3", p21c, false},
      {"14/", p21c, false},        {"p 21/C", p21c, false},     {"P 21/c", p21c, false},
      {"P 21/c    ", p21c, false}, {"P21/c", "", true},         {" P 21/c", "", true},
      {"P 1 21/c 1", "", true},    {"0", " x,y,z", true},       {"231", " x,y,z", true},
      {"-5", " x,y,z", true},      {"", "", true},              {"     ", "", true},
      {"C m c e", "", true},       {"C m c a", " x+1/2,y+1/2,z; -x,-y+1/2,z+1/2; -x,y+1/2,-z+1/2; -x,-y,-z", false},
      {"P m 3", "", true},         {"P m -3", " -x,-y,z; -x,y,-z; z,x,y; -x,-y,-z", false},
      {"1", " x,y,z", false},      {"R 3", " x+1/3,y+2/3,z+2/3; -y,x-y,z", false},
  };
  for (const gen_case& c : cases) {
    SCOPED_TRACE(c.symbol);
    // Filled beforehand so that a failing call which wrote to the output would show.
    text<130> out("unchanged");
    get_generators(c.symbol, out);
    // The flag is global and isn't reset here, so a good case that follows a bad one also shows
    // that success clears it.
    EXPECT_EQ(symmetry_tables_error, c.error);
    EXPECT_EQ(trimmed(out.view()), c.list.empty() ? "unchanged" : c.list);
  }
  // This test makes no call to set_it_gen, so the table must have been loaded by the time the
  // lookups finish.
  EXPECT_TRUE(it_gen_loaded);
}

TEST(GeneratorTable, OutputWidthAndErrorState) {
  text<20> short_out;
  // The first 20 characters of the list: the cut falls wherever the width ends, here in the middle
  // of the second operator.
  get_generators("14", short_out);
  EXPECT_EQ(std::string(short_out.view()), " -x,y+1/2,-z+1/2; -x");
  text<130> long_out;
  get_generators("227", long_out);
  EXPECT_NE(long_out.trimmed().find(";-x+3/4"), std::string_view::npos);  // ";" without a blank
  // The last of the 130 characters is a blank, as the list is padded to the full width.
  EXPECT_EQ(long_out[129], ' ');
  char raw[8];
  get_generators("2", raw, sizeof raw);
  // The raw buffer is filled to its last character with no terminating zero, so the length has to
  // be given when the string is built.
  EXPECT_EQ(std::string(raw, 8), " -x,-y,-");
  // A failure raises the flag and the message; a later success clears only the flag.
  get_generators("999", long_out);
  EXPECT_TRUE(symmetry_tables_error);
  EXPECT_EQ(symmetry_tables_error_message, " Error in the symbol or number of the space group");
  get_generators("P 1", long_out);
  EXPECT_FALSE(symmetry_tables_error);
  EXPECT_EQ(symmetry_tables_error_message, " Error in the symbol or number of the space group");
  // Row layout: symbol, ":", a blank, the list.
  set_it_gen();
  // sub(1, 13) counts characters from 1. The symbol takes characters 1 to 10, the colon is the
  // 11th, and the list starts with its blank at the 12th. The row index counts from 0, so group 14
  // is row 13.
  EXPECT_EQ(it_gen_table[13].sub(1, 13), "P 21/c    : -");
  EXPECT_EQ(it_gen_table[229].sub(1, 11), "I a -3 d  :");
}

// ---------------------------------------------------------------------------
// Symbol lists

TEST(SymbolLists, TextsAndVectors) {
  EXPECT_EQ(crystal_system_list[0], "Triclinic");
  EXPECT_EQ(crystal_system_list[6], "Cubic");
  EXPECT_EQ(std::string(lattice_centring_texts[5].trimmed()), "  R: { 000; 2/3 1/3 1/3; 1/3 2/3 2/3   }+");
  EXPECT_EQ(lattice_centring_texts[6].len_trim(), 51u);
  // The list index starts at 0 and the component index at 1. The float division is repeated here
  // so that both sides round alike and can be compared exactly.
  EXPECT_EQ(lattice_vectors_r[1](1), 2.0f / 3.0f);
  EXPECT_EQ(lattice_vectors_r[2](1), 1.0f / 3.0f);
  EXPECT_EQ(lattice_vectors_f[3], (vec3f{{0.5f, 0.5f, 0.0f}}));
  for (const auto* list : {&lattice_vectors_a, &lattice_vectors_b, &lattice_vectors_c, &lattice_vectors_i})
    EXPECT_EQ((*list)[0], vec3f{});
  // Symbols with one digit are padded on the left to three characters, in line with "h10", so the
  // view is compared with its blank.
  EXPECT_EQ(std::string(cubic_kovalev_symbols[0].view()), " h1");
  EXPECT_EQ(std::string(cubic_kovalev_symbols[5].view()), "h10");
  EXPECT_EQ(cubic_operation_texts[0], "( x, y, z)");
  // The second half of the list starts with the inversion: entry 24 of the 48 cubic texts, and
  // entry 12 of the 24 hexagonal ones below.
  EXPECT_EQ(cubic_operation_texts[24], "(-x,-y,-z)");
  EXPECT_EQ(hexagonal_operation_texts[0], "( x  ,   y, z)");
  EXPECT_EQ(hexagonal_operation_texts[12], "(-x  ,  -y,-z)");
  EXPECT_EQ(std::string(hexagonal_element_texts[0].view()), "  1           ");
  EXPECT_EQ(std::string(hexagonal_element_texts[1].view()), " 3+ ( 0, 0, z)");
  EXPECT_EQ(std::string(cubic_element_texts[0].view()), "  1           ");
  EXPECT_EQ(std::string(cubic_element_texts[24].view()), " -1           ");
  EXPECT_EQ(std::string(cubic_element_texts[15].view()), " 4+ ( 0, 0, z)");
  EXPECT_EQ(std::string(cubic_element_texts[47].view()), "  m ( x, y, x)");
  std::set<std::string> cubic, hexa;
  for (const auto& k : cubic_kovalev_symbols) cubic.insert(trimmed(k.view()));
  for (const auto& k : hexagonal_kovalev_symbols) hexa.insert(trimmed(k.view()));
  // As many distinct symbols as operations means that none appears twice.
  EXPECT_EQ(cubic.size(), 48u);
  EXPECT_EQ(hexa.size(), 24u);
  EXPECT_TRUE(cubic.count("h48") && hexa.count("h24") && hexa.count(" h1"));
}

// ---------------------------------------------------------------------------
// Equivalent settings

TEST(EquivalentSettings, RowsAndPadding) {
  set_system_equiv();
  int identity = 0;
  for (int k = 1; k <= 230; ++k) {
    const system_equiv_row& e = system_equiv(k);
    // The ml text starts in its first character, while the other three keep that place for a sign,
    // so their identity is " x,y,z". The checks below hold all 230 rows to this.
    identity += e.ml == "x,y,z" && e.ko == " x,y,z" && e.bc == " x,y,z" && e.za == " x,y,z";
    EXPECT_NE(e.ml[0], ' ') << k;
    for (std::string_view t : {e.ko.view(), e.bc.view(), e.za.view()})
      EXPECT_TRUE(t[0] == ' ' || t[0] == '-') << k;
  }
  EXPECT_EQ(identity, 68);
  EXPECT_EQ(system_equiv(1).schoenflies, "C1_1");
  EXPECT_EQ(system_equiv(2).schoenflies, "C1_i");
  EXPECT_EQ(system_equiv(230).schoenflies, "O10_h");
  EXPECT_EQ(system_equiv(38).ko, " -z,y,x");
  EXPECT_EQ(system_equiv(38).ml, "-z,y,x");
  EXPECT_EQ(system_equiv(11).ko, "-z,x,-y+1/4");  // a minus starts in the first character
  // Comparing the whole view, not the trimmed text, shows that this entry fills its field to the
  // last character.
  EXPECT_EQ(std::string(system_equiv(70).bc.view()), " x+y+z-15/8,-x-y+z+5/8,x-y-z+5/8");
  EXPECT_EQ(std::string(system_equiv(48).ml.view()), "x-1/4,y-1/4,z-1/4");
  EXPECT_EQ(std::string(system_equiv(86).ko.view()), " x-3/4,y-3/4,z-3/4");
  EXPECT_EQ(system_equiv(146).bc, " x+z,-x+y+z,-y+z");
}

// ---------------------------------------------------------------------------
// Wyckoff table

TEST(WyckoffTable, RowsAreCanonicalAndInTableOrder) {
  // component: a constant (0 or a/b in lowest terms), or letter terms and an optional +a/b.
  const std::regex component(R"((0|[1-9]/[1-9])|-?[2-9]?[xyz]([-+][2-9]?[xyz])*(\+[1-9]/[1-9])?)");
  // Starting last_spgr at 0 makes the first row pass the same test as the others: its symbol must
  // be found at all.
  int last_spgr = 0, zero = 0, texts = 0;
  for (int i = 1; i <= 273; ++i) {
    const wyckoff_info_row& w = wyckoff_table_row(i);
    const int spgr = find_spgr_hm(w.hm.view());
    // Strictly greater does three jobs: a key that is unknown gives 0 and fails, a repeated key
    // fails, and so does a row out of the order of the space-group table.
    ASSERT_GT(spgr, last_spgr) << i;
    EXPECT_EQ(spgr_table_row(spgr).hm, w.hm);
    EXPECT_EQ(find_wyckoff_hm(w.hm.view()), i);
    last_spgr = spgr;
    zero += w.orbit_count == 0;
    texts += w.orbit_count;
    // Runs over all 26 places and not just the used ones, so text left behind orbit_count is
    // caught.
    for (int k = 0; k < 26; ++k) {
      const std::string t = trimmed(w.orbit_rep[static_cast<std::size_t>(k)].view());
      if (k >= w.orbit_count) {
        EXPECT_TRUE(t.empty()) << i;
        continue;
      }
      ASSERT_LE(t.size(), 12u);
      std::size_t from = 0;
      int parts = 0;
      // Goes one step past the end, because the last component has no comma after it. For "0,y,0"
      // the pieces are "0", "y" and "0", and parts ends at 3.
      for (std::size_t c = 0; c <= t.size(); ++c) {
        if (c == t.size() || t[c] == ',') {
          EXPECT_TRUE(std::regex_match(t.substr(from, c - from), component)) << w.hm.str() << " " << t;
          from = c + 1;
          ++parts;
        }
      }
      EXPECT_EQ(parts, 3) << t;
      // The pattern accepts any fraction of two single digits, so these unreduced forms need a
      // check of their own.
      for (const char* bad : {"2/4", "4/8", "2/2", "1/1"}) EXPECT_EQ(t.find(bad), std::string::npos) << t;
    }
  }
  // A row without representatives is still a valid row; "P 1" is one of these 13.
  EXPECT_EQ(zero, 13);
  EXPECT_EQ(texts, 1783);
  EXPECT_EQ(wyckoff_table_row(find_wyckoff_hm("P M M M")).orbit_count, 26);
}

TEST(WyckoffTable, Lookups) {
  // A null first means that the representative isn't compared, just the count.
  struct key_case {
    const char* key;
    int count;
    const char* first;
  };
  const key_case cases[] = {{"P 1", 0, ""},          {"P 2", 4, "0,y,0"},           {"C 2", 2, "0,y,0"},
                            {"R 3", 1, "0,0,z"},     {"R 3:R", 1, "x,x,x"},         {"P 21/C", 4, "0,0,0"},
                            {"P 4/N:1", 6, "0,0,0"}, {"P 4/N", 6, "1/4,3/4,0"},     {"P 42/N B C:1", 10, nullptr},
                            {"I 41/A M D:1", 8, nullptr}, {"F D -3 M", 8, "1/8,1/8,1/8"}};
  for (const key_case& c : cases) {
    const int w = find_wyckoff_hm(c.key);
    // Without this stop a missing key would go on to the blank row 0, whose count could pass for
    // the genuine 0 of "P 1".
    ASSERT_GT(w, 0) << c.key;
    EXPECT_EQ(wyckoff_table_row(w).orbit_count, c.count) << c.key;
    if (c.first) {
      EXPECT_EQ(wyckoff_table_row(w).orbit_rep[0], c.first) << c.key;
    }
  }
  // Exact keys only: case and blanks count; settings without a row find none.
  for (const char* none : {"p 2", " P 2", "P 1 2 1", "P M 3", "C 4 2 21", "F 4/M M M", "A 1", "P N N N:2", ""})
    EXPECT_EQ(find_wyckoff_hm(none), 0) << none;
  // Through the Hall symbol, settings that share a group with a keyed one get its row.
  const std::pair<const char*, const char*> shared[] = {
      {"P 1 2 1", "P 2"}, {"P 1 21/C 1", "P 21/C"}, {"P M 3", "P M -3"}, {"F D 3 M", "F D -3 M"},
      {"C C C B:1", "C C C A:1"}, {"P 21/C", "P 21/C"}, {"R 3:R", "R 3:R"}};
  // Goes from the symbol to its space-group row and from there, by the Hall symbol, to the Wyckoff
  // row. "P 1 21/C 1" is no key itself but shares its Hall symbol with "P 21/C", so both end at
  // the same row.
  for (auto [setting, key] : shared)
    EXPECT_EQ(find_wyckoff_of_spgr(find_spgr_hm(setting)), find_wyckoff_hm(key)) << setting;
  for (const char* none : {"P 1 1 2", "C 4 2 21", "A 1", "P 2 M M", "I 2/C"})
    EXPECT_EQ(find_wyckoff_of_spgr(find_spgr_hm(none)), 0) << none;
  EXPECT_EQ(find_wyckoff_of_spgr(find_spgr_number(14)), find_wyckoff_hm("P 21/C"));
  // A failed space-group lookup can be passed straight on: 0 and the index past the last row both
  // give 0.
  EXPECT_EQ(find_wyckoff_of_spgr(0), 0);
  EXPECT_EQ(find_wyckoff_of_spgr(613), 0);
}

}  // namespace
