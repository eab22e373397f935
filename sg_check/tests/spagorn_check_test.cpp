// The check: row ranges, good reflections, the scan with its reject and count
// rules, the settings of one number, rows that do not build, the ranking, the
// powder positions and the report lines.
#include <gtest/gtest.h>

#include <string>

#include "sg_check/spagorn_check.h"
#include "symmetry/symmetry_tables.h"

using namespace spagorn;

namespace {

class spagorn_check : public ::testing::Test {
 protected:
  void SetUp() override { set_spgr_info(); }
  void TearDown() override { set_spgr_info(); }  // undoes any row a test changed
};

reflection_set single(std::initializer_list<std::tuple<int, int, int, float, float>> rows) {
  reflection_set r;
  for (const auto& [h, k, l, f, s] : rows) r.push(vec3i{{h, k, l}}, f, s);
  return r;
}

// The accepted groups with their counts, scanned row by row on its own.
int count_of_row(const reflection_set& r, int row, float threshold, bool* accepted) {
  const row_range one{'M', "Monoclinic", row, row};
  const scan_result s = scan_groups(r, one, true, false, threshold);
  *accepted = !s.list.empty();
  return *accepted ? s.list.front().n_absent : -1;
}

}  // namespace

TEST_F(spagorn_check, row_ranges_of_the_crystal_systems) {
  const struct {
    char letter;
    const char* name;
    int first, rows;
  } cases[] = {{'M', "Monoclinic", 15, 148}, {'O', "Orthorhombic", 163, 247}, {'T', "Tetragonal", 410, 85},
               {'R', "Rhombohedral", 495, 32}, {'H', "Hexagonal", 527, 27},   {'C', "Cubic", 554, 59}};
  int next = 15;
  for (const auto& c : cases) {
    const row_range* r = range_of(c.letter);
    ASSERT_NE(r, nullptr) << c.letter;
    EXPECT_STREQ(r->name, c.name);
    EXPECT_EQ(r->first, c.first);
    EXPECT_EQ(r->last - r->first + 1, c.rows);
    EXPECT_EQ(r->first, next);  // the ranges follow each other up to row 612
    next = r->last + 1;
  }
  EXPECT_EQ(next, 613);
  EXPECT_EQ(range_of(' '), nullptr);
  EXPECT_EQ(range_of('A'), nullptr);
}

TEST_F(spagorn_check, good_single_crystal_reflections_are_strictly_above_n_sigma) {
  reflection_set r = single({{1, 0, 0, 30.0f, 10.0f}, {2, 0, 0, 30.01f, 10.0f}, {3, 0, 0, -5.0f, 1.0f}});
  EXPECT_EQ(mark_good(r, false, 3.0f, 1.5f), 1);
  EXPECT_EQ(r.good[0], 0);  // exactly 3 sigma: not good
  EXPECT_EQ(r.good[1], 1);
  EXPECT_EQ(r.good[2], 0);
}

TEST_F(spagorn_check, good_powder_lines_stand_clear_of_both_neighbours) {
  reflection_set r;
  const float tt[] = {10.0f, 10.1f, 12.0f, 14.0f, 14.1f, 16.0f};
  for (float t : tt) r.push(vec3i{{1, 0, 0}}, 10.0f, 1.0f, t, 0.1f);
  // delta = 0.3 x 1.5 / 3 = 0.15: line 2 is too close to line 1, line 4 to 5.
  EXPECT_EQ(mark_good(r, true, 3.0f, 1.5f), 2);
  const short expect[] = {1, 0, 1, 0, 0, 0};  // line 1 always, the last never
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.good[static_cast<std::size_t>(i)], expect[i]) << i;
  reflection_set none;
  EXPECT_EQ(mark_good(none, true, 3.0f, 1.5f), 1);

  // The mean width of the three lines: a broad upper neighbour keeps line 2
  // from being good, though its own and the lower widths would allow it.
  const struct {
    float fw_upper;
    short good2;
  } widths[] = {{0.1f, 1}, {1.0f, 0}};
  for (const auto& w : widths) {
    reflection_set three;
    three.push(vec3i{{1, 0, 0}}, 10.0f, 1.0f, 10.0f, 0.1f);
    three.push(vec3i{{1, 1, 0}}, 10.0f, 1.0f, 10.5f, 0.1f);
    three.push(vec3i{{1, 1, 1}}, 10.0f, 1.0f, 11.0f, w.fw_upper);
    // delta = (0.1 + 0.1 + w) x 1.5 / 3: 0.15 or 0.6 against the gaps of 0.5.
    mark_good(three, true, 3.0f, 1.5f);
    EXPECT_EQ(three.good[1], w.good2) << w.fw_upper;
  }
}

// A powder line is good when it stands clear of both neighbours by the
// third of n_fwhm times the sum of the three widths, the lower, its own and
// the upper one: each width counts once, whichever it is, and the gaps below
// and above are each measured.
TEST_F(spagorn_check, the_width_of_a_powder_line_is_the_sum_of_its_own_and_its_neighbours) {
  const struct {
    float lower, own, upper;    // FWHM
    float gap_below, gap_above;  // from the line to its neighbours
    short good;
  } rows[] = {
      {0.1f, 0.1f, 0.1f, 0.5f, 0.5f, 1},    // delta 0.15
      {0.9f, 0.05f, 0.05f, 0.5f, 0.5f, 0},  // delta 0.5: not clear of either
      {0.05f, 0.9f, 0.05f, 0.5f, 0.5f, 0},
      {0.05f, 0.05f, 0.9f, 0.5f, 0.5f, 0},
      {0.3f, 0.3f, 0.3f, 0.5f, 0.5f, 1},    // delta 0.45
      {0.1f, 0.1f, 0.1f, 0.1f, 1.0f, 0},    // too close below
      {0.1f, 0.1f, 0.1f, 1.0f, 0.1f, 0},    // too close above
      {0.1f, 0.1f, 0.1f, 0.2f, 0.2f, 1},
      {0.25f, 0.5f, 0.25f, 0.5f, 1.0f, 0},  // delta 0.5 exactly: the lower neighbour not clear
  };
  for (const auto& w : rows) {
    reflection_set three;
    three.push(vec3i{{1, 0, 0}}, 10.0f, 1.0f, 20.0f - w.gap_below, w.lower);
    three.push(vec3i{{1, 1, 0}}, 10.0f, 1.0f, 20.0f, w.own);
    three.push(vec3i{{1, 1, 1}}, 10.0f, 1.0f, 20.0f + w.gap_above, w.upper);
    EXPECT_EQ(mark_good(three, true, 3.0f, 1.5f), 1 + w.good);
    EXPECT_EQ(three.good[1], w.good) << w.lower << " " << w.own << " " << w.upper << " gaps " << w.gap_below << " "
                                     << w.gap_above;
  }
  // One line alone is good.
  reflection_set one;
  one.push(vec3i{{1, 0, 0}}, 10.0f, 1.0f, 20.0f, 0.1f);
  EXPECT_EQ(mark_good(one, true, 3.0f, 1.5f), 1);
  EXPECT_EQ(one.good[0], 1);
}

TEST_F(spagorn_check, the_powder_listing_has_reflection_1_even_when_none_was_kept) {
  const std::vector<std::string> l = reflection_listing(reflection_set{}, true);
  ASSERT_EQ(l.size(), 2u);
  EXPECT_EQ(l[1], "       0   0   0      0.0000      0.0000      0.0000      0.0000   0");
  EXPECT_EQ(reflection_listing(reflection_set{}, false).size(), 1u);  // the head alone
}

TEST_F(spagorn_check, absent_reflections_reject_or_count_by_goodness_and_threshold) {
  // P 1 21/c 1 (row of number 14, unique axis b, cell choice 1) forbids 0k0, k odd and h0l, l odd.
  const int row = find_spgr_hm("P 1 21/C 1");
  ASSERT_GT(row, 0);
  const float thr = 50.0f;
  const struct {
    float f, s;
    bool accepted;
    int counted;
  } cases[] = {
      {100.0f, 1.0f, false, 0},  // absent, good, strong: rejected
      {40.0f, 1.0f, true, 1},    // absent, good, weaker than the threshold: counted
      {50.0f, 1.0f, true, 0},    // absent, good, equal to the threshold: neither
      {100.0f, 50.0f, true, 1},  // absent, not good, whatever its intensity: counted
  };
  for (const auto& c : cases) {
    reflection_set r = single({{0, 1, 0, c.f, c.s}, {1, 1, 1, 500.0f, 1.0f}});
    mark_good(r, false, 3.0f, 1.5f);
    bool accepted = false;
    const int n = count_of_row(r, row, thr, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.f << " " << c.s;
    if (accepted) {
      EXPECT_EQ(n, c.counted) << c.f << " " << c.s;
    }
  }
  // Threshold 0 %: every absent good reflection with a positive intensity rejects.
  reflection_set r = single({{0, 1, 0, 1.0f, 0.1f}, {1, 1, 1, 500.0f, 1.0f}});
  mark_good(r, false, 3.0f, 1.5f);
  bool accepted = true;
  count_of_row(r, row, 0.0f, &accepted);
  EXPECT_FALSE(accepted);
}

TEST_F(spagorn_check, of_each_number_the_setting_explaining_most_absences_is_kept) {
  // Weak h0l with h or l odd and 0k0 with k odd; strong others.
  reflection_set r;
  for (int h = 0; h <= 1; ++h)
    for (int l = 0; l <= 4; ++l) {
      if (h == 0 && l == 0) continue;
      const bool weak = h % 2 || l % 2;
      r.push(vec3i{{h, 0, l}}, weak ? 1.0f : 500.0f, 1.0f);
    }
  for (int k = 1; k <= 5; ++k) r.push(vec3i{{0, k, 0}}, k % 2 ? 1.0f : 500.0f, 1.0f);
  r.push(vec3i{{1, 1, 1}}, 800.0f, 1.0f);
  mark_good(r, false, 3.0f, 1.5f);
  const row_range& m = *range_of('M');
  const scan_result s = scan_groups(r, m, true, false, 0.03f * r.i_max);
  for (const candidate& c : s.list) {
    int best = -1, best_row = 0;
    for (int row = m.first; row <= m.last; ++row) {
      if (spgr_info(row).number != c.number) continue;
      bool accepted = false;
      const int n = count_of_row(r, row, 0.03f * r.i_max, &accepted);
      if (accepted && n > best) {
        best = n;
        best_row = row;
      }
    }
    EXPECT_EQ(c.n_absent, best) << "number " << c.number;
    EXPECT_EQ(c.row, best_row) << "number " << c.number;  // the first of equal counts
  }
  // Numbers appear once, in the order of their first accepted setting.
  for (std::size_t i = 1; i < s.list.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(s.list[i].number, s.list[j].number);
  EXPECT_EQ(s.tested, 148);
  EXPECT_TRUE(s.unbuilt.empty());
}

TEST_F(spagorn_check, centred_rows_skipped_but_counted_and_unbuilt_rows_named) {
  reflection_set r = single({{1, 1, 1, 100.0f, 1.0f}, {2, 0, 0, 100.0f, 1.0f}, {1, 2, 3, 50.0f, 1.0f}});
  mark_good(r, false, 3.0f, 1.5f);
  const row_range& rh = *range_of('R');
  scan_result s = scan_groups(r, rh, false, false, 1.0f);
  EXPECT_EQ(s.tested, 32);
  for (const candidate& c : s.list) EXPECT_EQ(trim_both(spgr_info(c.row).hm.view()).front(), 'P');
  // Every row builds from its whole Hall symbol, the 16-character ones too.
  for (char sys : {'M', 'O', 'T', 'R', 'H', 'C'})
    EXPECT_TRUE(scan_groups(r, *range_of(sys), true, false, 1.0f).unbuilt.empty()) << sys;
  const int row = find_spgr_hall("P 32 2c (0 0 -1)");
  ASSERT_GT(row, 0);
  EXPECT_EQ(spgr_info(row).hall.len_trim(), 16u);
  spgr_info(rh.first).hall = "Q 9z";
  s = scan_groups(r, rh, true, false, 1.0f);
  ASSERT_EQ(s.unbuilt.size(), 1u);
  EXPECT_EQ(s.unbuilt[0].row, rh.first);
  EXPECT_EQ(s.unbuilt[0].hall, "Q 9z");
  for (const candidate& c : s.list) EXPECT_NE(c.row, rh.first);
  const std::vector<std::string> named = unbuilt_lines(s.unbuilt);
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].rfind(" => Not tested: row 495, Hall symbol \"Q 9z\": ", 0), 0u) << named[0];
}

TEST_F(spagorn_check, ranking_keeps_table_order_among_equals) {
  std::vector<candidate> list(5);
  const int counts[] = {3, 7, 3, 7, 1};
  for (int i = 0; i < 5; ++i) {
    list[static_cast<std::size_t>(i)].row = 100 + i;
    list[static_cast<std::size_t>(i)].n_absent = counts[i];
  }
  rank_single(list);
  const int rows[] = {101, 103, 100, 102, 104};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list[static_cast<std::size_t>(i)].row, rows[i]);
}

TEST_F(spagorn_check, powder_positions_and_merits) {
  crystal_cell cell;
  set_crystal_cell(vec3f{{5.0f, 5.0f, 5.0f}}, vec3f{{90.0f, 90.0f, 90.0f}}, cell);
  space_group pm3m, im3m, fm3m;
  set_spacegroup("-P 4 2 3", pm3m, force_hall);
  set_spacegroup("-I 4 2 3", im3m, force_hall);
  set_spacegroup("-F 4 2 3", fm3m, force_hall);
  // s(100) 0.1, s(110) 0.1414, s(111) 0.1732, s(200) 0.2.
  EXPECT_EQ(powder_positions(pm3m, cell, 0.05f), 1);  // an empty list gives 1
  EXPECT_EQ(powder_positions(pm3m, cell, 0.15f), 2);
  EXPECT_EQ(powder_positions(pm3m, cell, 0.201f), 4);
  EXPECT_EQ(powder_positions(im3m, cell, 0.201f), 2);  // 110, 200
  EXPECT_EQ(powder_positions(fm3m, cell, 0.201f), 2);  // 111, 200

  std::vector<candidate> list(3);
  list[0].row = find_spgr_hall("-F 4 2 3");
  list[1].row = find_spgr_hall("-P 4 2 3");
  list[2].row = find_spgr_hall("-I 4 2 3");
  rank_powder(list, cell, 0.201f);
  // Fewest positions, largest merit first; F and I equal: in the list's order.
  EXPECT_EQ(list[0].row, find_spgr_hall("-F 4 2 3"));
  EXPECT_FLOAT_EQ(list[0].merit, 2.0f);
  EXPECT_EQ(list[1].row, find_spgr_hall("-I 4 2 3"));
  EXPECT_FLOAT_EQ(list[1].merit, 2.0f);
  EXPECT_EQ(list[2].row, find_spgr_hall("-P 4 2 3"));
  EXPECT_FLOAT_EQ(list[2].merit, 1.0f);
}

TEST_F(spagorn_check, report_lines_keep_their_columns) {
  const std::vector<std::string> banner = banner_lines();
  ASSERT_EQ(banner.size(), 7u);
  for (int i : {0, 4, 5, 6}) EXPECT_EQ(banner[static_cast<std::size_t>(i)].size(), 75u) << banner[static_cast<std::size_t>(i)];
  for (bool powder : {false, true})
    for (const std::string& l : column_head_lines(powder)) EXPECT_EQ(l.size(), 74u) << l;
  candidate c;
  c.row = find_spgr_hm("P 1 21/C 1");
  c.number = 14;
  c.n_absent = 294;
  EXPECT_EQ(group_line(c, false), "        14" + std::string(19, ' ') + "P 1 21/c 1  " + std::string(10, ' ') +
                                      "-P 2ybc        " + "     294");
  c.merit = 12.5f;
  const std::string p = group_line(c, true);
  EXPECT_EQ(p.size(), 74u);
  EXPECT_EQ(p.substr(66), "   12.50");
  c.row = find_spgr_hall("P 64 2c (0 0 -1)");
  c.number = 181;
  EXPECT_NE(group_line(c, false).find("P 64 2c (0 0 -1)"), std::string::npos);
  EXPECT_EQ(list_head_line(0), " => LIST OF POSSIBLE SPACE GROUPS, a total of   0 groups are possible");
  run_conditions rc;
  rc.hkl_file = "x.hkl";
  rc.range = range_of('T');
  rc.check_centred = false;
  rc.threshold_percent = 2.5f;
  const std::vector<std::string> single_lines = condition_lines(rc);
  ASSERT_EQ(single_lines.size(), 4u);
  EXPECT_EQ(single_lines[1], "                Crystal System      : Tetragonal  ");
  EXPECT_EQ(single_lines[2], "                Check centred cells?: N");
  EXPECT_EQ(single_lines[3], "                Threshold in %      :     2.50");
  rc.powder = true;
  EXPECT_EQ(condition_lines(rc).size(), 6u);
  EXPECT_EQ(condition_lines(rc)[3], "                Maximum angle       :  40.0000");
  EXPECT_EQ(totals_lines(12, 1234.5f, 37.035f, 148)[3], "    Number of Space Group tested: 148");
}
