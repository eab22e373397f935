// The phase profile block with its microstructure lines, and the rigid-body
// and magnetic atom lines: each section written, read back and written again
// byte for byte over the branches of the layout; the values the reader
// changes; the lines it refuses.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"
#include "job/instrumental_resolution.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "control_file_folder.h"
#include "job_test_support.h"
#include "text/string_utilities.h"

namespace {

// Fixture for the tests that touch the global job. The usual path is to fill job, let a writer
// produce text, take that text with pcr_take_output, hand it to read_section, then look at
// findfmt_error, messages() and job, or write a second time and compare. The tests share this one
// job, so each case must start from a fresh SetUp, or set for itself what it depends on.
class phase_lines : public scratch_folder {
 protected:
  // Also called by hand inside the tests that loop over cases, to give each case a fresh job.
  // Those loops call TearDown at the end of a case and SetUp once more after the last one, so that
  // the TearDown run by the test framework again finds a fixture that is set up.
  void SetUp() override {
    scratch_folder::SetUp();
    deallocate_all();
    // The dimensions are set after the old arrays are released and before the new ones are
    // allocated. Keep this order.
    job.dims = job_dimensions{100, 100, 50, 10};
    job.NPATT = 1;
    allocate_arrays();
    init_val();
    for (int n = 1; n <= max_phases; ++n) {  // what init_val keeps from job to job
      job.phase(n).Ext_Model = 0;
      job.phase(n).domain_set = 0;
      job.phase(n).size_conditions = {};
      job.phase(n).shift_conditions = {};
    }
    // Set a second time, along with the other settings the cases build on, because init_val has
    // run since the first assignment.
    job.NPATT = 1;
    job.Nph = 1;
    job.Cry = 0;
    // The base case is one constant-wavelength pattern with one contributing phase and Npr 5. The
    // case tables name only what differs from it, so a change to these defaults changes the layout
    // under test in many cases at once.
    job.pattern(1).Uni = 0;
    job.pattern(1).Npr = 5;
    job.pattern(1).Nor = 0;
    pcr_phase& ph = job.phase(1);
    ph.pat(1).contrib = 1;
    ph.pat(1).Npr = 5;
    pcr_take_output();  // what another writer left
  }
  // Closes the channel before the folder is taken down, so that section.pcr is not still held
  // open. The hkl file names are emptied so that a name set by one case, such as missing.hkl, is
  // not met by a later one.
  void TearDown() override {
    unit_close(channel_pcr);
    for (int k = 1; k <= 16; ++k)
      for (int p = 1; p <= 7; ++p) hkl_file(k)(p) = "";
    scratch_folder::TearDown();
  }
};

// Feeds text to a section reader as if it were the control file.
void read_section(const std::string& text, const std::function<void()>& reader) {
  {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading below. Binary mode keeps the newline bytes as they are,
    // which the byte-for-byte comparisons rely on.
    std::ofstream("section.pcr", std::ios::binary) << text;
  }
  // A failure here leaves this helper only. The calling test goes on with its next statement.
  ASSERT_TRUE(unit_open_file(channel_pcr, "section.pcr", unit_status::old_file, unit_action::read));
  // findfmt_error is global and keeps the outcome of the last read. It is cleared, and findfmt
  // started afresh, for each text, so that the code and the line numbers a test checks belong to
  // this text and not to the one before.
  findfmt_error = 0;
  init_findfmt(0);
  reader();
  unit_close(channel_pcr);
}

std::vector<std::string> lines_of(const std::string& t) {
  std::vector<std::string> out;
  std::size_t a = 0;
  while (a < t.size()) {
    const std::size_t b = t.find('\n', a);
    out.push_back(t.substr(a, b - a));
    // Without a further newline the rest of the text has just been stored as the last line, and
    // moving a to the end stops the loop.
    a = b == std::string::npos ? t.size() : b + 1;
  }
  return out;
}

// Values exact in every layout of the block (two decimals at most, five
// significant digits), different from slot to slot; codes 10p + 1.
void fill_profile(int k, int p) {
  pcr_phase_pattern& pp = job.phase(k).pat(p);
  for (int j = 1; j <= profile_slots; ++j) {
    // Slot 1 gets 0.50, slot 12 gets 3.25 and slot 13 gets 0.25, after which the values repeat
    // every 13 slots. Codes repeat every 5: slot 1 has 21, slot 4 has 51 and slot 5 has 11. No
    // code is 0, so a test can see when the reader clears one.
    pp.profile_value(j) = 0.25f * static_cast<float>(j % 13 + 1);
    pp.profile_code(j) = static_cast<float>(10 * ((j % 5) + 1) + 1);
  }
  // The axes differ from each other and only the fifth value departs from 90 degrees. Tests
  // therefore use slot 5 to tell whether this cell or another one was kept.
  const float cell[6] = {5.5f, 6.25f, 7.75f, 90.0f, 100.5f, 90.0f};
  for (int j = 1; j <= 6; ++j) pp.pattern_cell(j) = cell[j - 1];
  for (int j = 1; j <= 20; ++j) pp.pref_axes(j) = static_cast<float>(j % 4);
}

// Writes phase 1 and takes the pending output, so two calls in a row each return just their own
// block.
std::string write_profile() {
  write_phprof(1);
  return pcr_take_output();
}

// One layout branch of the block. The text in what is also a key: two tests pick cases by
// comparing it exactly, so renaming a case means changing their lists too. setup runs after
// fill_profile and overrides some of its values.
struct profile_case {
  std::string what;
  std::function<void()> setup;
};

std::vector<profile_case> profile_cases() {
  std::vector<profile_case> c;
  // These helpers look the object up on each call instead of holding a reference, because SetUp
  // releases and allocates the arrays between building this list and running a setup. The cases
  // capture the helpers by value, so they stay usable after this function has returned.
  auto ph = []() -> pcr_phase& { return job.phase(1); };
  auto pp = []() -> pcr_phase_pattern& { return job.phase(1).pat(1); };
  auto pat = []() -> pcr_pattern& { return job.pattern(1); };
  c.push_back({"constant wavelength, Npr 5", [] {}});
  c.push_back({"constant wavelength, Npr 7 with S_L and D_L", [=] { pp().Npr = 7; }});
  c.push_back({"constant wavelength, Npr 11 with the Ur..Xr pair", [=] { pp().Npr = 11; }});
  c.push_back({"Npr 12 asymmetry line", [=] { pp().Npr = 12; }});
  c.push_back({"Npr 4 shape line", [=] { pp().Npr = 4; }});
  c.push_back({"Job -1 absorption line", [=] { pp().Npr = 8; pat().Job = -1; }});
  c.push_back({"time of flight, Npr 9", [=] { pat().Uni = 1; pp().Npr = 9; }});
  c.push_back({"time of flight, Npr 13 (Kappa)", [=] { pat().Uni = 1; pp().Npr = 13; }});
  c.push_back({"time of flight, Npr 10 with the t-parameters", [=] { pat().Uni = 1; pp().Npr = 10; }});
  c.push_back({"time of flight, Npr 7: six orientation fields", [=] { pat().Uni = 1; pp().Npr = 7; }});
  c.push_back({"time of flight with a resolution file (comment lines of instrumental values)", [=] {
                 pat().Uni = 1;
                 pp().Npr = 10;
                 pat().Res = 1;
                 for (int j = 1; j <= 14; ++j) pat().irf_profile(j) = 0.5f * static_cast<float>(j);
               }});
  c.push_back({"time of flight, alpha and beta from the resolution file's list", [=] {
                 pat().Uni = 1;
                 pat().Res = 1;
                 list_given(1) = 1;
               }});
  c.push_back({"phase shift line", [=] { pp().Ph_Shift = 1; }});
  c.push_back({"second wavelength U2 V2 W2", [=] { pat().Ratio_sign = 1; }});
  c.push_back({"March-Dollase, two axes", [=] {
                 pat().Nor = 2;
                 pp().naxes = 2;
                 // The reader sets the code of the last axis fraction to 0, so it must already be
                 // 0 here or the second text would differ. That code sits in slot 84 + 2 * naxes:
                 // 88 for two axes, 94 for the five axes below, 86 for one.
                 pp().profile_code(88) = 0;
               }});
  c.push_back({"March-Dollase-Wright, five axes and 12 steps", [=] {
                 pat().Nor = 3;
                 pp().naxes = 5;
                 // Must not be 0, because the reader turns 0 steps into 20 and the block would not
                 // come back the same.
                 pp().N_Int_steps = 12;
                 pp().profile_code(94) = 0;
               }});
  c.push_back({"March-Dollase without axes", [=] {
                 pat().Nor = 2;
                 pp().naxes = 0;
               }});
  c.push_back({"Nor 4: no multi-axial lines", [=] {
                 pat().Nor = 4;
                 pp().naxes = 2;
               }});
  c.push_back({"cell information text on pattern 1", [=] { ph().cell_info = "#  cell from the indexing"; }});
  // Integrated intensities: scale factors and domain fractions.
  for (int n : {0, 6, 7, 12, 13, 18, 19, 24})
    c.push_back({"integrated, Num_ScaleFact " + std::to_string(n), [=] {
                   pp().Irf = 4;
                   // The counts lie on both sides of each multiple of six, where the layout starts
                   // another line: 6 fills a line and 7 needs a new one.
                   pp().Num_ScaleFact = n;
                   // The reader turns Ext-Model 0 into 1 when Ext1 is refined, and fill_profile
                   // gives every slot a code, so the case starts from a value that is not 0.
                   ph().Ext_Model = 1;
                   // For integrated intensities the reader clears the cell codes, slots 6 to 11.
                   // They start at 0 so that the first text already shows what the reader leaves.
                   for (int j = 6; j <= 11; ++j) pp().profile_code(j) = 0;
                 }});
  for (int n : {1, 2, 5, 6, 7, 11, 12, 13, 17, 18, 19, 23, 24})
    c.push_back({"integrated, N_Domains " + std::to_string(n), [=] {
                   // Here the integrated layout is reached through the job's Cry, while the scale
                   // factor cases above reach it through the pattern's Irf.
                   job.Cry = 4;
                   // The last fraction is not stored but worked out as 1 minus the others. With 24
                   // domains the 23 slots listed below add up to 23/32 = 0.71875, which leaves
                   // 0.28125. The values from fill_profile would add up to more than 1 from slots
                   // 2 and 3 alone.
                   ph().N_Domains = n;
                   ph().Ext_Model = 2;
                   for (int j = 6; j <= 11; ++j) pp().profile_code(j) = 0;
                   // Fractions that leave room for the last: 1/32 each.
                   for (int i : {2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38})
                     pp().profile_value(i) = 0.03125f;
                 }});
  // Shifts.
  for (int m : {0, 1, -1, -2, -5, -10, 101, 102, -102, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 7})
    c.push_back({"Sol 1, ModS " + std::to_string(m), [=] {
                   ph().Sol = 1;
                   // A negative ModS such as -2 or -5 gives the number of selective conditions
                   // that follow. The table has ten rows, so -10 is the largest count tried here,
                   // and -11 is refused in lines_the_reader_refuses.
                   ph().ModS = m;
                   ph().shift_axis(1) = 0.5f;
                   ph().shift_axis(3) = 1.0f;
                   for (int i = 1; i <= 10; ++i)
                     for (int j = 1; j <= 5; ++j) ph().shift_conditions(i)(j) = i - j;
                 }});
  c.push_back({"Sol 2 writes no shift lines", [=] {
                 ph().Sol = 2;
                 ph().ModS = 101;
               }});
  // Size.
  for (int str : {0, 4, 2})
    for (int s : {1, -1, -2, -5, -9, 15, 16, 17, 18, 19, 20, 21, 22, -15, -21, 23, 30})
      c.push_back({"Str " + std::to_string(str) + ", Size-Model " + std::to_string(s), [=] {
                     ph().Str = str;
                     ph().Size_Model = s;
                     ph().Strain_Model = str == 4 ? 1 : 0;
                     ph().size_vector(2) = 1.0f;
                     // Entries run through 0, 1 and 2, so columns 4 to 6 of a row hold all three
                     // values. No row has n1 n2 n3 all zero, which is the form the reader counts
                     // separately in n_size_conditions.
                     for (int i = 1; i <= 10; ++i)
                       for (int j = 1; j <= 8; ++j) ph().size_conditions(i)(j) = (i + j) % 3;
                   }});
  // Strain.
  for (int str : {0, 1, -1, 4, 3})
    for (int m : {0, 1, 2, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
      c.push_back({"Str " + std::to_string(str) + ", Strain-Model " + std::to_string(m), [=] {
                     ph().Str = str;
                     ph().Strain_Model = m;
                     ph().strain_axis(1) = 1.0f;
                     pp().Npr = 7;
                   }});
  c.push_back({"further parameters", [=] {
                 // Furth is the number of further parameters, and exactly that many names are set
                 // below it.
                 ph().Furth = 3;
                 ph().furth_names(1) = "TLS_T11";
                 ph().furth_names(2) = "TLS_L22";
                 ph().furth_names(3) = "Lx_123456";
               }});
  return c;
}

// The second text is written from what the reader left in job. A line read out of step, a value
// rounded or a field changed by the reader shows up as a difference from the first text, so a case
// whose values the reader changes on purpose must start from the changed values.
TEST_F(phase_lines, profile_blocks_read_and_write_back_byte_for_byte) {
  for (const profile_case& pc : profile_cases()) {
    SCOPED_TRACE(pc.what);
    SetUp();
    fill_profile(1, 1);
    pc.setup();
    const std::string first = write_profile();
    read_section(first, [] { read_phprof(1); });
    ASSERT_EQ(findfmt_error, 0) << messages() << first;
    const std::string second = write_profile();
    EXPECT_EQ(second, first);
    TearDown();
  }
  SetUp();
}

// A block cut after any line reads to an error (end of file), never past
// the end or into a crash; the whole block reads.
TEST_F(phase_lines, every_cut_of_a_block_stops_at_its_end) {
  for (const char* what : {"integrated, N_Domains 24", "Sol 1, ModS 101", "Str 4, Strain-Model 2",
                           "time of flight with a resolution file (comment lines of instrumental values)",
                           "March-Dollase-Wright, five axes and 12 steps", "further parameters"}) {
    SCOPED_TRACE(what);
    for (const profile_case& pc : profile_cases()) {
      if (pc.what != what) continue;
      SetUp();
      fill_profile(1, 1);
      pc.setup();
      // The block is written once, before the loop. The many reads below change job, so writing it
      // again inside the loop could give a different block to cut.
      const std::vector<std::string> l = lines_of(write_profile());
      int data_lines = 0;
      // Tries every prefix, from no lines at all up to the whole block.
      for (std::size_t n = 0; n <= l.size(); ++n) {
        std::string cut;
        for (std::size_t i = 0; i < n; ++i) cut += l[i] + "\n";
        read_section(cut, [] { read_phprof(1); });
        // A cut block may read without error only when nothing but comment lines was removed. If
        // the reader succeeds with a data line missing, the loop below fails at that line.
        if (n < l.size() && findfmt_error == 0) {
          // Only comment lines may be left out at the end.
          for (std::size_t i = n; i < l.size(); ++i) EXPECT_EQ(l[i][0], '!') << n;
        }
        if (n == l.size()) {
          EXPECT_EQ(findfmt_error, 0) << messages();
        } else if (findfmt_error != 0) {
          // -1 is findfmt's code for the end of the file. Any other code would mean that the
          // reader took a line for something it is not.
          EXPECT_EQ(findfmt_error, -1) << n << messages();
        }
        data_lines += n < l.size() && l[n][0] != '!';
      }
      // Guards against a test that passes because the case wrote hardly any data to cut.
      EXPECT_GT(data_lines, 4);
      TearDown();
    }
  }
  SetUp();
}

// Every data line of a block that does not fit its template stops the reader
// at that line with findfmt's code; nothing after it is taken for success.
TEST_F(phase_lines, a_bad_line_anywhere_stops_the_block_at_that_line) {
  for (const char* what : {"integrated, N_Domains 13", "Sol 1, ModS 101", "Sol 1, ModS -5", "Str 4, Strain-Model 2",
                           "Str 0, Size-Model -5", "Str 0, Size-Model 15", "March-Dollase-Wright, five axes and 12 steps",
                           "time of flight, Npr 10 with the t-parameters", "further parameters", "Str 3, Strain-Model 1",
                           "Str 0, Strain-Model 9", "Str 2, Size-Model 1"}) {
    SCOPED_TRACE(what);
    bool found = false;
    for (const profile_case& pc : profile_cases()) {
      if (pc.what != what) continue;
      found = true;
      SetUp();
      fill_profile(1, 1);
      pc.setup();
      const std::vector<std::string> l = lines_of(write_profile());
      for (std::size_t n = 0; n < l.size(); ++n) {
        // Comment and empty lines are not matched against a template, so spoiling them would prove
        // nothing.
        if (l[n].empty() || l[n][0] == '!') continue;
        std::string bad;
        // 1.0x cannot be read as a number. Only line n is spoiled and all the others stay good, so
        // a reader that carried on past the error would find valid lines and could end without
        // reporting it.
        for (std::size_t i = 0; i < l.size(); ++i) bad += (i == n ? "  1.0x " + l[i] : l[i]) + "\n";
        read_section(bad, [] { read_phprof(1); });
        EXPECT_TRUE(findfmt_error == 7 || findfmt_error == 3) << findfmt_error << " at line " << n + 1 << ": " << l[n];
        char at[16];
        std::snprintf(at, sizeof at, "line: %4d", static_cast<int>(n + 1));
        EXPECT_NE(messages().find(at), std::string::npos) << messages();
      }
      TearDown();
    }
    // Fails when a name in the list above no longer matches a case, which would otherwise skip the
    // check silently.
    EXPECT_TRUE(found);
  }
  SetUp();
}

TEST_F(phase_lines, two_patterns_and_a_pattern_without_the_phase) {
  job.NPATT = 3;
  for (int p = 1; p <= 3; ++p) {
    // Copies the settings of pattern 1, so the three patterns differ only in contrib and in what
    // is set below.
    job.pattern(p) = job.pattern(1);
    job.phase(1).pat(p).contrib = p != 2 ? 1 : 0;
    job.phase(1).pat(p).Npr = 5;
    fill_profile(1, p);
  }
  // fill_profile gives every pattern the same numbers, so this one cell length is what shows that
  // the block of pattern 3 was read into pattern 3.
  job.phase(1).pat(3).pattern_cell(1) = 5.75f;
  job.phase(1).cell_info = "#first";
  const std::string first = write_profile();
  // The heading carries the pattern's own number and not the position of the block: the second
  // block written is headed 3.
  EXPECT_NE(first.find("Profile Parameters for Pattern #  1"), std::string::npos);
  EXPECT_EQ(first.find("Profile Parameters for Pattern #  2"), std::string::npos);
  EXPECT_NE(first.find("Profile Parameters for Pattern #  3"), std::string::npos);
  read_section(first, [] { read_phprof(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(write_profile(), first);
  EXPECT_FLOAT_EQ(job.phase(1).pat(3).pattern_cell(1), 5.75f);
}

// The block as written for some cases, line by line.
TEST_F(phase_lines, written_lines) {
  // Irf 4 with seven domains gives two groups of fractions, the smallest count for which the
  // second group holds both a refinable fraction, F(6), and the derived last one, F(7).
  fill_profile(1, 1);
  job.phase(1).pat(1).Irf = 4;
  job.phase(1).N_Domains = 7;
  const std::vector<std::string> l = lines_of(write_profile());
  // Stops the test before the checks below index up to l[8].
  ASSERT_GT(l.size(), 8u);
  EXPECT_EQ(l[0], "!-------> Scale, Extinction and  Cell Parameters for Pattern #  1");
  EXPECT_EQ(l[1], "!  Scale Factor + Domain Fractions");
  EXPECT_EQ(l[2], "!    Scale           Dom1        Dom2        Dom3        Dom4        Dom5");
  // One blank, then six fields of 12 characters: the scale and five fractions, 73 characters in
  // all.
  EXPECT_EQ(l[3].size(), 1u + 12u + 5u * 12u);
  EXPECT_EQ(l[4].size(), 1u + 6u * 12u);  // Scale and F(1)..F(5)
  EXPECT_EQ(l[5], "!       Dom 6       Dom 7");
  // F(7) = 1 - (F(1) + ... + F(6)), the fractions being slots 2-5, 12, 20.
  const auto& v = job.phase(1).pat(1).profile_value;
  // From fill_profile the six fractions are 0.75, 1, 1.25, 1.5, 3.25 and 2, which add up to 9.75,
  // so F(7) is -8.75. The line must show that number as it is, not clipped to the range 0 to 1.
  const float f7 = 1.0f - (v(2) + v(3) + v(4) + v(5) + v(12) + v(20));
  char want[64];
  std::snprintf(want, sizeof want, " %12.6f%12.6f", static_cast<double>(v(20)), static_cast<double>(f7));
  EXPECT_EQ(l[6], want);
  // Slot 20 has code 10 * (20 % 5 + 1) + 1 = 11. F(7) gets no code because it follows from the
  // other fractions.
  EXPECT_EQ(l[7], "        11.00");  // one code: F(6), slot 20
  EXPECT_EQ(l[8], "!  Extinction Parameters");
}

TEST_F(phase_lines, domain_codes_lines) {
  // The scale and every fraction but the last have a code, which makes n codes in all, split into
  // lines of six: 7 domains give 6 and 1, 13 give 6, 6 and 1. The row for 19 departs from this, as
  // its fourth line is expected with all six codes.
  struct row {
    int n;
    std::vector<int> code_counts;  // codes on each codes line of the fractions
  };
  for (const row& r : std::vector<row>{{1, {1}}, {6, {6}}, {7, {6, 1}}, {12, {6, 6}}, {13, {6, 6, 1}},
                                       {18, {6, 6, 6}}, {19, {6, 6, 6, 6}}, {24, {6, 6, 6, 6}}}) {
    SCOPED_TRACE(r.n);
    SetUp();
    fill_profile(1, 1);
    job.phase(1).pat(1).Irf = -4;
    job.phase(1).N_Domains = r.n;
    const std::vector<std::string> l = lines_of(write_profile());
    for (std::size_t g = 0; g < r.code_counts.size(); ++g) {
      // Two heading lines come first, then three lines for each group: heading, values and codes.
      // The codes of group 0 are therefore l[4] and those of group 1 are l[7].
      const std::string& codes = l[2 + 3 * g + 2];
      EXPECT_EQ(codes.size(), 1u + 12u * static_cast<std::size_t>(r.code_counts[g])) << codes;
    }
    // With 7 domains there are two groups, so the extinction heading is expected at 2 + 3 * 2 = 8,
    // the same place as in written_lines.
    EXPECT_EQ(l[2 + 3 * r.code_counts.size()], "!  Extinction Parameters");
    TearDown();
  }
  SetUp();
}

TEST_F(phase_lines, the_reader_completes_the_cell) {
  fill_profile(1, 1);
  job.phase(1).spg.laue_class = "m-3m";
  pcr_phase_pattern& pp = job.phase(1).pat(1);
  // Codes 7 and 9 are set against what a cubic cell requires, so the checks below pass only if the
  // reader corrects them: code 7 goes from 0 to the 21 of slot 6, and code 9 from 31 to 0.
  pp.profile_code(7) = 0;
  pp.profile_code(9) = 31;
  pp.Pr1() = 1;
  pp.Pr2() = 1;
  pp.Pr3() = 0;
  const std::string first = write_profile();
  read_section(first, [] { read_phprof(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  // Cubic: b = c = a, angles 90; codes of b and c follow a, angle codes 0.
  for (int j : {1, 2, 3}) EXPECT_FLOAT_EQ(pp.pattern_cell(j), 5.5f);
  for (int j : {4, 5, 6}) EXPECT_FLOAT_EQ(pp.pattern_cell(j), 90.0f);
  EXPECT_FLOAT_EQ(pp.profile_code(7), pp.profile_code(6));
  EXPECT_FLOAT_EQ(pp.profile_code(8), pp.profile_code(6));
  EXPECT_FLOAT_EQ(pp.profile_code(9), 0.0f);
  // Slots 6-11 hold A..F; the axis (1 1 0) has 1/d^2 = 2/a^2.
  const float a2 = 1.0f / (5.5f * 5.5f);
  // With a = 5.5 this is 1 / 30.25, about 0.03306. The value expected for the axis (1 1 0) is
  // twice that, about 0.06612.
  EXPECT_NEAR(pp.profile_value(6), a2, 1e-6f);
  EXPECT_NEAR(pp.profile_value(8), a2, 1e-6f);
  EXPECT_NEAR(pp.profile_value(9), 0.0f, 1e-7f);
  EXPECT_NEAR(pp.pref_axes(4), 2.0f * a2, 1e-6f);
}

// A block whose values the reader is meant to alter. The loop runs setup, writes the block, passes
// it through edit, reads it, and calls check only if the read gave no error.
struct edit_case {
  std::string what;
  std::function<void()> setup;
  std::function<std::string(std::string)> edit;  // the written block edited
  std::function<void()> check;
};

TEST_F(phase_lines, values_the_reader_changes) {
  auto& ph = job.phase(1);
  auto pp = []() -> pcr_phase_pattern& { return job.phase(1).pat(1); };
  // Replaces the line that follows the one containing after and keeps its newline, since the
  // remainder starts at that newline. The heading must occur in the text: if it does not, a wraps
  // round to 0 and the first line is replaced instead.
  auto replace_line = [](std::string t, const std::string& after, const std::string& with) {
    const std::size_t c = t.find(after);
    const std::size_t a = t.find('\n', c) + 1;
    const std::size_t b = t.find('\n', a);
    return t.substr(0, a) + with + t.substr(b);
  };
  const std::vector<edit_case> cases = {
      {"Nor 3 without steps reads 20; MD-r 0 reads 1; the last fraction's code is 0",
       [&] {
         job.pattern(1).Nor = 3;
         pp().naxes = 1;
         // 0 stands for a step count not given. fill_profile also left code 21 in slot 86, so the
         // 0 expected there is the work of the reader.
         pp().N_Int_steps = 0;
         pp().profile_value(85) = 0;
       },
       [](std::string t) { return t; },
       [&] {
         EXPECT_EQ(pp().N_Int_steps, 20);
         EXPECT_FLOAT_EQ(pp().profile_value(85), 1.0f);
         EXPECT_FLOAT_EQ(pp().profile_code(86), 0.0f);
       }},
      {"Nor 1: a Pref1 of 0 reads 1", [&] {
         job.pattern(1).Nor = 1;
         pp().profile_value(12) = 0;
       },
       [](std::string t) { return t; }, [&] { EXPECT_FLOAT_EQ(pp().profile_value(12), 1.0f); }},
      {"Npr below 4: the codes of Shape1 and Str1-3 are 0", [&] { pp().Npr = 2; }, [](std::string t) { return t; },
       [&] {
         for (int j = 17; j <= 20; ++j) EXPECT_FLOAT_EQ(pp().profile_code(j), 0.0f) << j;
         // Shows that only the codes of the shape and strain slots were cleared, not the whole
         // row.
         EXPECT_NE(pp().profile_code(1), 0.0f);
       }},
      {"Str 1 with Strain-Model 2 writes zeros for Str1-3, the strain lines fill slots 18-20",
       [&] {
         // The profile line holds zeros for slots 18 to 20 and the strain lines come later in the
         // block. Slot 18 must end as 0.25 * (18 % 13 + 1) = 1.5, which fails if the zeros are
         // stored after the strain values or the strain lines are not read.
         ph.Str = 1;
         ph.Strain_Model = 2;
       },
       [](std::string t) {
         EXPECT_NE(t.find(" 0.00000   0.00000   0.00000       2"), std::string::npos) << t;
         return t;
       },
       [&] { EXPECT_FLOAT_EQ(pp().profile_value(18), 0.25f * static_cast<float>(18 % 13 + 1)); }},
      {"integrated: the cell codes are 0, Ext-Model 1 when Ext1 is refined", [&] {
         pp().Irf = 4;
         ph.Ext_Model = 0;
         // Both models start at values other than 0, so the zeros expected below show that the
         // reader resets them for integrated intensities.
         ph.Strain_Model = 3;
         ph.Size_Model = 2;
       },
       [](std::string t) { return t; },
       [&] {
         for (int j = 6; j <= 11; ++j) EXPECT_FLOAT_EQ(pp().profile_code(j), 0.0f);
         EXPECT_EQ(ph.Ext_Model, 1);
         EXPECT_EQ(ph.Strain_Model, 0);
         EXPECT_EQ(ph.Size_Model, 0);
       }},
      {"Jbt 2 on time of flight: Extinc and its code are 0", [&] {
         // Slot 17 starts with the value 1.25 and the code 31, so both zeros expected below differ
         // from what fill_profile put there.
         ph.Jbt = 2;
         job.pattern(1).Uni = 1;
       },
       [](std::string t) { return t; },
       [&] {
         EXPECT_FLOAT_EQ(pp().profile_value(17), 0.0f);
         EXPECT_FLOAT_EQ(pp().profile_code(17), 0.0f);
       }},
      {"selective size: the conditions without n1 n2 n3 are counted", [&] {
         ph.Size_Model = -3;
         // Of the three conditions only the second has zeros in columns 4 to 6, so the count must
         // come out as 1.
         for (int i = 1; i <= 3; ++i)
           for (int j = 1; j <= 8; ++j) ph.size_conditions(i)(j) = i == 2 && j >= 4 && j <= 6 ? 0 : 1;
       },
       [](std::string t) { return t; }, [&] { EXPECT_EQ(ph.n_size_conditions, 1); }},
      {"a cell line with a # on pattern 1 sets the cell information", [] {},
       [&](std::string t) {
         // The six numbers are those of fill_profile, so the text from the # onwards is the only
         // thing that is new on the line.
         return replace_line(t, "#Cell Info", "   5.5 6.25 7.75 90 100.5 90   # from the indexing");
       },
       [&] { EXPECT_EQ(ph.cell_info.trimmed(), "# from the indexing"); }},
  };
  for (const edit_case& ec : cases) {
    SCOPED_TRACE(ec.what);
    SetUp();
    fill_profile(1, 1);
    ec.setup();
    // Some edit functions also hold expectations about the written text, and those are checked
    // here, before the block is read.
    const std::string t = ec.edit(write_profile());
    read_section(t, [] { read_phprof(1); });
    ASSERT_EQ(findfmt_error, 0) << messages() << t;
    ec.check();
    TearDown();
  }
  SetUp();
}

TEST_F(phase_lines, lines_the_reader_refuses) {
  // A block that must be refused. code is the exact value expected in findfmt_error: 100 or -2
  // when the section reader objects to a value, -1 when the text ends too soon. message only needs
  // to occur somewhere in messages().
  struct refusal {
    std::string what;
    std::function<void()> setup;
    std::function<std::string(std::string)> edit;
    int code;
    std::string message;
  };
  auto pp = []() -> pcr_phase_pattern& { return job.phase(1).pat(1); };
  const std::vector<refusal> cases = {
      {"six preferred-orientation axes", [&] { job.pattern(1).Nor = 2; pp().naxes = 1; },
       [](std::string t) {
         // The 8 skips "(naxes)" and its newline, so a is the start of the line with the number of
         // axes, which is replaced whole.
         const std::size_t a = t.find("(naxes)\n") + 8;
         return t.substr(0, a) + "     6" + t.substr(t.find('\n', a));
       },
       -2, "Maximum 5 preferred orientation directions"},
      {"eleven shift conditions", [] { job.phase(1).Sol = 1; job.phase(1).ModS = -2; },
       [](std::string t) {
         const std::size_t a = t.find("    ModS\n") + 9;
         const std::size_t b = t.find('\n', a);
         std::string l = t.substr(a, b - a);
         // ModS is the last field of the line and 8 characters wide. The replacement has the same
         // width, so the fields before it stay in their columns.
         l.replace(l.size() - 8, 8, "     -11");
         return t.substr(0, a) + l + t.substr(b);
       },
       100, "Too many shift conditions!"},
      {"25 domains", [&] { pp().Irf = 4; job.phase(1).N_Domains = 25; }, [](std::string t) { return t; }, 100,
       "Too many domains"},
      {"a cell check file that does not open", [&] {
         // No file of this name is written to the scratch folder, so opening it must fail.
         job.phase(1).Jbt = 3;
         hkl_file(1)(1) = "missing.hkl";
       },
       [](std::string t) { return t; }, 100, "Error opening the file missing.hkl when checking cell parameters"},
      {"a cut block", [] {}, [](std::string t) { return t.substr(0, t.find("#Cell Info")); }, -1, "End of file"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    SetUp();
    fill_profile(1, 1);
    r.setup();
    const std::string t = r.edit(write_profile());
    read_section(t, [] { read_phprof(1); });
    EXPECT_EQ(findfmt_error, r.code);
    EXPECT_NE(messages().find(r.message), std::string::npos) << messages();
    TearDown();
  }
  SetUp();
}

TEST_F(phase_lines, the_cell_check_file_replaces_a_distant_cell) {
  fill_profile(1, 1);
  job.phase(1).Jbt = -3;
  hkl_file(1)(1) = "cells.hkl";
  // Against the cell 5.5 6.25 7.75 90 100.5 90 this one is off by 0.5, 0.25, 0.75 and 5.5, which
  // is 7.0 in all and above the limit of 4.0, so it replaces the cell that was read.
  write_file("cells.hkl", "title\n CELL: 5.0 6.0 7.0 90.0 95.0 90.0\n");
  read_section(write_profile(), [] { read_phprof(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_FLOAT_EQ(job.phase(1).pat(1).pattern_cell(5), 95.0f);
  // Within 4.0 in all the file's cell is not taken.
  SetUp();
  fill_profile(1, 1);
  job.phase(1).Jbt = 3;
  hkl_file(1)(1) = "cells.hkl";
  // Only the fifth value differs, 102.0 against 100.5. That is 1.5 in all, so the cell from the
  // block stays.
  write_file("cells.hkl", "title\n CELL: 5.5 6.25 7.75 90.0 102.0 90.0\n");
  read_section(write_profile(), [] { read_phprof(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_FLOAT_EQ(job.phase(1).pat(1).pattern_cell(5), 100.5f);
}

// ---- Rigid bodies ----

TEST(rigid_labels, first_free_and_member) {
  // The number after the letters decides. A 1, also written 01, makes the atom the head of a
  // group; no number, or 0, makes it free; other labels belong to the current group. Characters
  // after the number, as in Ca1b, keep a label from being a head.
  struct row {
    const char* label;
    bool first, free;
  };
  for (const row& r : std::vector<row>{{"C1", true, false},   {"Ca1", true, false},  {"O01", true, false},
                                       {"C10", false, false}, {"C2", false, false},  {"Ca1b", false, false},
                                       {"O", false, true},    {"Ca", false, true},   {"C0", false, true},
                                       {"C12", false, false}, {"Ca11", false, false}, {"Fe1x2", false, false}}) {
    EXPECT_EQ(is_first(r.label), r.first) << r.label;
    EXPECT_EQ(is_free(r.label), r.free) << r.label;
  }
}

TEST(rigid_kinds, conversions) {
  // Each row is one conversion of three coordinates, with deg 1 for angles in degrees and 0 for
  // radians. Kind -1 takes (2, 90, 90), a length and two angles, to (0, 2, 0). Kinds -12 and -21
  // undo each other on (0, 2, 5) and (2, 90, 5). Kind 3 asks for no conversion and leaves the
  // values alone.
  struct row {
    int kind, deg;
    float in[3], out[3];
  };
  const std::vector<row> rows = {
      {-1, 1, {1, 90, 0}, {1, 0, 0}},          {-1, 1, {2, 90, 90}, {0, 2, 0}},
      {-1, 0, {1, 0, 0}, {0, 0, 1}},           {-10, 1, {0, 0, 3}, {3, 0, 0}},
      {-10, 1, {1, 1, 0}, {1.41421356f, 90, 45}}, {-12, 1, {0, 2, 5}, {2, 90, 5}},
      {-21, 1, {2, 90, 5}, {0, 2, 5}},         {-20, 1, {1, 0, 1}, {1.41421356f, 45, 0}},
      {-2, 1, {2, 90, 90}, {2, 90, 0}},        {3, 1, {1, 2, 3}, {1, 2, 3}},
  };
  for (const row& r : rows) {
    // The function changes its arguments in place, so it works on copies and the table stays as it
    // is.
    float c1 = r.in[0], c2 = r.in[1], c3 = r.in[2];
    rigid_kind_convert(r.kind, r.deg, c1, c2, c3);
    EXPECT_NEAR(c1, r.out[0], 2e-5f) << r.kind;
    EXPECT_NEAR(c2, r.out[1], 2e-4f) << r.kind;
    // The second and third results are often angles in degrees, which are larger numbers in single
    // precision, so their tolerance is ten times that of the first.
    EXPECT_NEAR(c3, r.out[2], 2e-4f) << r.kind;
  }
}

// Jbt 4 selects the rigid-body layout. layer_axis 0 leaves coordinates as they are; 3 makes the
// third coordinate go through the c axis, as layer_coordinates_are_held_as_fractions checks.
void rigid_phase(int nat, int layer_axis = 0) {
  pcr_phase& ph = job.phase(1);
  ph.Jbt = 4;
  ph.Nat = nat;
  ph.layer_axis = layer_axis;
}

void set_atom(int n, const char* label, std::vector<float> v, int deg, int kind) {
  pcr_atom& a = job.atom(n);
  a.Atom = label;
  a.Typ = "C";
  // Fills the slots from 1 upwards. Slots beyond the end of v keep what they had, so a short list
  // suits a member, which has fewer fields than a head.
  for (std::size_t j = 0; j < v.size(); ++j) a.value(static_cast<int>(j) + 1) = v[j];
  // Every third code is 0 and the others are 10j + 1 (11, 21, 0, 41, ...), so fixed and refined
  // parameters both occur on the codes lines.
  for (int j = 1; j <= 16; ++j) a.code(j) = j % 3 == 0 ? 0.0f : static_cast<float>(10 * j + 1);
  // For rigid-body atoms Vek(1) holds DEG and Mag(1) holds KIND.
  a.Vek(1) = deg;
  a.Mag(1) = kind;
  a.Spc = n;
}

TEST_F(phase_lines, rigid_bodies_write_back_byte_for_byte_and_keep_their_angles) {
  // Atoms 1 to 8 are four pairs of a head and a member, one pair for each KIND from 0 to 3, the
  // last with DEG 0. Atom 9 is free and atom 10 follows it as a member.
  rigid_phase(10);
  set_atom(1, "C1", {0.125f, 0.25f, 0.5f, 1.5f, 1.0f, 4, 30.5f, 120.25f, 1.5f, 109.5f, 60.25f, 0.5f, 0.25f, 0.125f, 15.5f, 2},
           1, 0);
  set_atom(2, "C2", {0.2f, 0.3f, 0.4f, 1.0f, 1.0f, 1, 2, 3, 1.54f, 109.47f, 180}, 1, 0);
  set_atom(3, "N1", {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0, 45.5f, 90.25f, 1.25f, 2.5f, 3.75f, 0.1f, 0.2f, 0.3f, 10.5f, 0},
           1, 1);
  set_atom(4, "N2", {0, 0, 0, 1.0f, 1.0f, 1, 0, 0, 1.25f, 30.5f, 2.75f}, 1, 1);
  set_atom(5, "S1", {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0, 45.5f, 90.25f, 1.25f, 20.5f, 3.75f, 0.1f, 0.2f, 0.3f, 10.5f, 0},
           1, 2);
  set_atom(6, "S2", {0, 0, 0, 1.0f, 1.0f, 1, 0, 0, 1.25f, 30.5f, 2.75f}, 1, 2);
  set_atom(7, "P1", {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 0, 0.5f, 0.25f, 1.25f, 0.5f, 0.75f, 0.1f, 0.2f, 0.3f, 0.5f, 0},
           0, 3);
  set_atom(8, "P2", {0, 0, 0, 1.0f, 1.0f, 1, 0, 0, 1.25f, 0.5f, 0.75f}, 0, 3);
  set_atom(9, "O", {0.1f, 0.2f, 0.3f, 0.5f, 0.75f, 0, 0, 0, 0.5f, 0.25f, 0.125f, 0.375f, 0.625f, 0.875f}, 0, 0);
  set_atom(10, "O2", {0.1f, 0.2f, 0.3f, 0.5f, 0.75f, 7, 8, 9, 0.5f, 0.25f, 0.125f}, 0, 0);
  job.atom(1).comment = "# head of the ring";
  write_rigid_atoms(1);
  const std::string first = pcr_take_output();
  const std::vector<std::string> l = lines_of(first);
  EXPECT_EQ(l[1], "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND");
  EXPECT_NE(first.find("0.75000                     0 0 0   9"), std::string::npos) << first;
  read_section(first, [] { read_rigid_atoms(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  // A member takes DEG and KIND from the latest head, a free one too (0, 0).
  EXPECT_EQ(job.atom(2).Vek(1), 1);
  EXPECT_EQ(job.atom(4).Mag(1), 1);
  EXPECT_EQ(job.atom(10).Vek(1), 0);
  // set_atom does not touch N_t, so this 2 is not a value that the test stored.
  EXPECT_EQ(job.atom(9).N_t, 2);
  EXPECT_EQ(job.atom(1).comment.trimmed(), "# head of the ring");
  write_rigid_atoms(1);
  const std::string second = pcr_take_output();
  EXPECT_EQ(second, first);
  // Saved again without reading: the angles are not multiplied.
  write_rigid_atoms(1);
  EXPECT_EQ(pcr_take_output(), first);
  // The writer must leave the stored angles alone. If it scaled them in place, this 30.5 degrees
  // would have become about 1747.5.
  EXPECT_FLOAT_EQ(job.atom(1).value(7), 30.5f);
}

TEST_F(phase_lines, rigid_bodies_in_radians_and_conversions_are_stored_in_degrees) {
  rigid_phase(2);
  const std::string text =
      "C1   C     0.10000  0.20000  0.30000  1.00000  1.00000  4.00000  0.50000  1.00000   1\n"
      "          0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
      "   1.50000  1.00000  0.50000  0.10000  0.20000  0.30000  0.25000  0.00000    -1     0\n"
      "   0.00     0.00     0.00     0.00     0.00     0.00     0.00\n"
      "C2   C     0.10000  0.20000  0.30000  1.00000  1.00000              1   0   0         2\n"
      "          0.00     0.00     0.00     0.00     0.00\n"
      "   1.00000  0.00000  2.00000\n"
      "   0.00     0.00     0.00\n";
  // DEG is -1 on the head's third line: its angles are in radians and are turned into degrees
  // while reading, after which DEG is held as 1. The 0.5 in slot 7 becomes about 28.65 and the
  // 0.25 in slot 15 about 14.32.
  read_section(text, [] { read_rigid_atoms(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  const pcr_atom& a = job.atom(1);
  const double d = 57.29577951308232;
  EXPECT_NEAR(a.value(7), 0.5 * d, 1e-4);
  EXPECT_NEAR(a.value(8), 1.0 * d, 1e-4);
  EXPECT_NEAR(a.value(15), 0.25 * d, 1e-4);
  EXPECT_NEAR(a.value(10), 1.0 * d, 1e-4);
  EXPECT_NEAR(a.value(11), 0.5 * d, 1e-4);
  EXPECT_EQ(a.Vek(1), 1);
  // The member: KIND 0, DEG -1 taken from the head; (1, 0, 2) in radians.
  EXPECT_NEAR(job.atom(2).value(11), 2.0 * d, 1e-3);
  EXPECT_EQ(job.atom(2).Vek(1), 1);
}

TEST_F(phase_lines, rigid_body_lines_the_reader_refuses) {
  struct refusal {
    std::string what, text, message, line;
  };
  const std::vector<refusal> cases = {
      {"a member before any head", "C2   C  0.1 0.2 0.3 1.0 1.0 1 0 0 1\n", "comes before any group head",
       "at line:    1"},
      {"a KIND without a layout with DEG 1",
       "C1   C  0.1 0.2 0.3 1.0 1.0 4.0 0.5 1.0 1\n 0 0 0 0 0 0 0 0\n 1 1 1 0 0 0 0 0 1 7\n 0 0 0 0 0 0 0\n",
       "is not one of", "at line:    3"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    rigid_phase(1);
    read_section(r.text, [] { read_rigid_atoms(1); });
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find(r.message), std::string::npos) << messages();
    EXPECT_NE(messages().find(r.line), std::string::npos) << messages();
  }
}

TEST_F(phase_lines, layer_coordinates_are_held_as_fractions) {
  // A layer phase (LAYER_C): the writer multiplies the free atom's Z and a
  // head's Z0 by c; the reader divides them once the first cell is complete.
  rigid_phase(2, 3);
  set_atom(1, "C1", {0.125f, 0.25f, 0.5f, 1.5f, 1.0f, 0, 30.5f, 120.25f, 1.5f, 109.5f, 60.25f, 0.5f, 0.25f, 0.125f, 15.5f, 2},
           1, 0);
  set_atom(2, "O", {0.1f, 0.2f, 0.25f, 0.5f, 0.75f}, 0, 0);
  fill_profile(1, 1);
  // The writer takes c from here, while the block written below carries the pattern cell. Both
  // must be 8: with the 7.75 of fill_profile the Z written as 2.0 would come back as about 0.258
  // instead of 0.25.
  job.phase(1).cell.cell_lengths = vec3f{5.5f, 6.25f, 8.0f};
  job.phase(1).pat(1).pattern_cell(3) = 8.0f;
  job.phase(1).cell_kept = 1;
  write_rigid_atoms(1);
  const std::string atoms = pcr_take_output();
  EXPECT_NE(atoms.find("  2.00000  0.50000"), std::string::npos) << atoms;  // Z of O is 0.25 * 8
  const std::string profile = write_profile();
  // Back to 0 before reading, because the cell has yet to come from the text.
  job.phase(1).cell_kept = 0;
  // Both sections go into one text and one read, since the atoms come first and can be divided by
  // c only after the profile block has given the cell.
  read_section(atoms + profile, [] {
    read_rigid_atoms(1);
    // After an error in the atom lines the reader no longer stands at the start of the profile
    // block, so going on would only hide the first error.
    if (findfmt_error == 0) read_phprof(1);
  });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_FLOAT_EQ(job.atom(2).value(3), 0.25f);
  EXPECT_FLOAT_EQ(job.atom(1).value(14), 0.125f);
  // Slot 3 of a head is not scaled, unlike slot 14, whose 0.125 is written as 1.0 and divided
  // again.
  EXPECT_FLOAT_EQ(job.atom(1).value(3), 0.5f);
  write_rigid_atoms(1);
  EXPECT_EQ(pcr_take_output(), atoms);
}

// ---- Magnetic atoms ----

void magnetic_phase(int jbt, int nat) {
  pcr_phase& ph = job.phase(1);
  ph.Jbt = jbt;
  ph.Nat = nat;
  // Both count the special records used so far, and reader and writer go on from them, so they
  // must be 0 before the first atom of a text.
  job.n_sash = job.n_density = 0;
}

void magnetic_atom(int n, const char* label, const char* typ, int nt) {
  pcr_atom& a = job.atom(n);
  a.Atom = label;
  a.Typ = typ;
  a.N_t = nt;
  a.Mag(1) = 1;
  a.Vek(1) = n % 3;
  for (int j = 1; j <= 60; ++j) {
    // Multiples of 0.125 from 0 to 1.25 are exact in binary and need three decimals at most, so
    // they pass through the text unchanged.
    a.value(j) = 0.125f * static_cast<float>(j % 11);
    a.code(j) = j % 4 == 0 ? 0.0f : static_cast<float>(10 * j + 1);
  }
}

std::string write_magnetic() {
  // The writer takes special records in order from these counters. Without the reset the second
  // write of a comparison would start behind the records of the first.
  job.n_sash = job.n_density = 0;
  write_magnetic_atoms(1);
  return pcr_take_output();
}

TEST_F(phase_lines, magnetic_atoms_write_back_byte_for_byte) {
  struct mcase {
    std::string what;
    int jbt;
    std::vector<std::pair<const char*, int>> atoms;  // Typ, N_t
  };
  const std::vector<mcase> cases = {
      {"Jbt 10, every form-factor type", 10,
       {{"FE3", 0}, {"FE3", 1}, {"FE3", 2}, {"FE3", 3}, {"FE3", 4}, {"MULT", 4}, {"DIPO", 5}, {"QUAD", 4},
        {"HXAP", 4}, {"DISP", 5}, {"FE3", -5}, {"SASH", 4}}},
      {"Jbt -10, helix header", -10, {{"MN2", 1}, {"MN2", 3}}},
      {"Jbt 15 with sub-lines", 15, {{"FE3", 0}, {"FE3", 1}, {"FE3", 2}, {"FE3", 3}}},
      {"Jbt -15 with sub-lines", -15, {{"FE3", 1}, {"FE3", 2}}},
      {"Jbt 1, compact", 1, {{"FE3", 1}, {"CO2", 1}}},
      {"Jbt -1, compact", -1, {{"FE3", 1}}},
      {"Jbt 5, compact", 5, {{"FE3", 1}}},
  };
  for (const mcase& mc : cases) {
    SCOPED_TRACE(mc.what);
    SetUp();
    magnetic_phase(mc.jbt, static_cast<int>(mc.atoms.size()));
    for (std::size_t i = 0; i < mc.atoms.size(); ++i) {
      const int n = static_cast<int>(i) + 1;
      magnetic_atom(n, ("M" + std::to_string(n)).c_str(), mc.atoms[i].first, mc.atoms[i].second);
      // Sub-lines exist only for Jbt 15 and -15, where the count runs from 1 to 3. Their flags and
      // vectors sit in Mag and Vek from index 2, which is why the loop below fills 2 to 4.
      job.atom(n).Nki = std::abs(mc.jbt) == 15 ? n % 3 + 1 : 0;
      job.atom(n).Spc = 0;
      for (int m = 2; m <= 4; ++m) {
        job.atom(n).Mag(m) = m % 2;
        job.atom(n).Vek(m) = m;
      }
    }
    // The reader numbers the records of special atoms in order into Spc.
    int records = 0, sash = 0;
    // Spc has to hold the reader's numbering before the first write, or the texts would differ.
    // Density records and SASH records are counted apart: in the first case MULT to DISP get 1 to
    // 5 and SASH gets 1. The FE3 atoms with N_t 4 and -5 have no record.
    for (std::size_t i = 0; i < mc.atoms.size(); ++i) {
      const std::string t = mc.atoms[i].first;
      const int nt = mc.atoms[i].second;
      if (std::abs(mc.jbt) != 10 || (nt != 4 && nt != 5 && nt != -5)) continue;
      if (t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP") job.atom(static_cast<int>(i) + 1).Spc = ++records;
      if (t == "SASH") job.atom(static_cast<int>(i) + 1).Spc = ++sash;
    }
    // The records the writer takes in order.
    for (int r = 1; r <= 6; ++r) {
      for (int j = 1; j <= 6; ++j) job.density(r).n(j) = r + j;
      job.density(r).angle = 12.5f * static_cast<float>(r);
      job.density(r).axis = vec3f{0, 1, 0};
    }
    job.sash(1).type = "klj";
    job.sash(1).count = 12;
    for (int e = 1; e <= 12; ++e) job.sash(1).entries(e) = vec3i{e, e + 1, 0};
    // Indices 1, 5 and 9 leave 1 when divided by 4, which gives the identity matrix.
    for (int j = 1; j <= 9; ++j) job.sash(1).matrix(j) = j % 4 == 1 ? 1.0f : 0.0f;
    const std::string first = write_magnetic();
    read_section(first, [] {
      job.n_sash = job.n_density = 0;
      read_magnetic_atoms(1);
    });
    ASSERT_EQ(findfmt_error, 0) << messages() << first;
    EXPECT_EQ(write_magnetic(), first);
    TearDown();
  }
  SetUp();
}

TEST_F(phase_lines, magnetic_records_flags_and_slots) {
  magnetic_phase(10, 2);
  magnetic_atom(1, "M1", "MULT", 4);
  magnetic_atom(2, "M2", "DIPO", 4);
  job.density(1).axis = vec3f{0, 0, 0};
  for (int j = 1; j <= 6; ++j) job.density(1).n(j) = j;
  for (int j = 1; j <= 6; ++j) job.density(2).n(j) = 7;
  job.density(2).axis = vec3f{1, 0, 0};
  const std::string text = write_magnetic();
  // Clears the records and overfills slots 47 to 53 of atom 1, so whatever the checks find
  // afterwards was put there by the reader.
  for (int r = 1; r <= 2; ++r) job.density(r) = density_record{};
  for (int j = 47; j <= 53; ++j) job.atom(1).value(j) = 9;
  read_section(text, [] {
    job.n_sash = job.n_density = 0;
    read_magnetic_atoms(1);
  });
  ASSERT_EQ(findfmt_error, 0) << messages();
  // Five lines of which the last holds four values: slots 51-53 read 0.
  EXPECT_FLOAT_EQ(job.atom(1).value(50), 0.125f * (50 % 11));
  for (int j = 51; j <= 53; ++j) EXPECT_FLOAT_EQ(job.atom(1).value(j), 0.0f) << j;
  EXPECT_EQ(job.atom(1).Spc, 1);
  EXPECT_EQ(job.atom(2).Spc, 2);
  EXPECT_EQ(job.density(1).n(6), 6);
  EXPECT_EQ(job.density(1).axis, (vec3f{0, 0, 1}));  // (0, 0, 0) becomes (0, 0, 1)
  EXPECT_EQ(job.density(2).n(2), 7);
  EXPECT_EQ(job.density(2).n(3), 0);  // DIPO writes two integers
  // The vectors used are collected over the atoms: magnetic_atom gives atom 1 vector 1 and atom 2
  // vector 2, so both flags must be set.
  EXPECT_EQ(job.phase(1).vector_use(1), 1);  // Vek 1 of atom 1
  EXPECT_EQ(job.phase(1).vector_use(2), 1);

  // Jbt -15: a sub-line with Dep 0 sets no flag.
  SetUp();
  magnetic_phase(-15, 1);
  magnetic_atom(1, "M1", "FE3", 1);
  job.atom(1).Nki = 2;
  job.atom(1).Mag(2) = 0;
  // Vector 3 belongs to a sub-line whose Dep is 0 and vector 4 to one whose Dep is 1, so only
  // vector 4 may be flagged.
  job.atom(1).Vek(2) = 3;
  job.atom(1).Mag(3) = 1;
  job.atom(1).Vek(3) = 4;
  const std::string sub = write_magnetic();
  EXPECT_EQ(std::count(sub.begin(), sub.end(), '<'), 3) << sub;  // <-MagPar and two <-DepPar
  read_section(sub, [] { read_magnetic_atoms(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_EQ(job.phase(1).subline_use(0), 1);
  EXPECT_EQ(job.phase(1).subline_use(3), 0);
  EXPECT_EQ(job.phase(1).subline_use(4), 1);

  // The compact form: the third line's last value is slot 12.
  SetUp();
  magnetic_phase(1, 1);
  // Written out by hand instead of by the writer, so that each number can be followed to its slot.
  read_section("FE1  FE3  1  1 0.1 0.2 0.3 0.5 1.0 15.0 1.0 2.0\n 0 0 0 0 0 0 0 0\n 1 2 3 4 5 6 0.75\n 0 0 0 0 0 0 0\n",
               [] { read_magnetic_atoms(1); });
  ASSERT_EQ(findfmt_error, 0) << messages();
  EXPECT_FLOAT_EQ(job.atom(1).value(12), 0.75f);
  // The line is not stored in slot order: its fourth value goes to slot 13, while the last one,
  // 0.75, goes to slot 12.
  EXPECT_FLOAT_EQ(job.atom(1).value(13), 4.0f);
  EXPECT_FLOAT_EQ(job.atom(1).value(6), 15.0f);
  EXPECT_EQ(job.atom(1).N_t, 1);

  // |Jbt| 3 has no atom block.
  magnetic_phase(-3, 1);
  EXPECT_EQ(write_magnetic(), "");
}

TEST_F(phase_lines, magnetic_lines_the_reader_refuses) {
  struct refusal {
    // The first line of each text ends with N_t and the number of sub-lines, so "1 7" asks for
    // seven sub-lines and "4 1" combines form-factor lines with one. The SASH text needs all its
    // parameter lines in place, because the type abc is read only after them.
    std::string what;
    int jbt;
    std::string text, message;
  };
  const std::vector<refusal> cases = {
      {"seven sub-lines", 15, "M1   FE3     1  1 0.1 0.2 0.3 0.5 1.0 1 7\n", "Too many sub-lines"},
      {"form-factor lines with sub-lines", -15, "M1   FE3     1  1 0.1 0.2 0.3 0.5 1.0 4 1\n", "not allowed"},
      {"vector 49", 10, "M1   FE3     1 49 0.1 0.2 0.3 0.5 1.0 0 0\n", "not a propagation vector number"},
      {"sub-line vector 50", 15,
       "M1   FE3     1  1 0.1 0.2 0.3 0.5 1.0 0 1\n 0 0 0 0 0\n 1 2 3 4 5 6 7 1 50\n", "Dvek"},
      {"a SASH type", 10,
       "M1   SASH    1  1 0.1 0.2 0.3 0.5 1.0 4 0\n 0 0 0 0 0\n 1 1 1 1 1 1 1\n 0 0 0 0 0 0 0\n 1 1 1 1 1 1 1\n"
       " 0 0 0 0 0 0 0\nabc  2 1 0 0 0 1 0 0 0 1\n",
       "Error in the type of SASH!"},
  };
  for (const refusal& r : cases) {
    SCOPED_TRACE(r.what);
    magnetic_phase(r.jbt, 1);
    read_section(r.text, [] { read_magnetic_atoms(1); });
    EXPECT_EQ(findfmt_error, 100);
    EXPECT_NE(messages().find(r.message), std::string::npos) << messages();
  }
}

}  // namespace
