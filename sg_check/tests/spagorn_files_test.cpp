// The checker's reflection files: the four layouts, the CIF helpers and the
// header values Browse takes, on small line arrays written here.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "sg_check/spagorn_files.h"

using namespace spagorn;
using lines_t = std::vector<std::string>;

namespace {

// Reads single crystal lines, leaving all settings but the format at their defaults. The read
// result is handed out only to callers that pass a pointer for it.
reflection_set read(const lines_t& lines, int format, read_result* rr = nullptr) {
  layout_choice c;
  c.data_format = format;
  reflection_set r;
  const read_result res = read_reflections(lines, c, r);
  if (rr) *rr = res;
  return r;
}

vec3i hkl(int h, int k, int l) { return vec3i{{h, k, l}}; }

}  // namespace

// The fields are 4, 4, 4, 8 and 8 columns wide, 28 together, and text behind them is not looked
// at.
TEST(spagorn_shelx, fixed_columns_implied_decimals_and_the_closing_line) {
  read_result rr;
  const reflection_set r = read({"   1   2   3  123.45    1.50 anything after column 28",
                                 "  -1 -12  10   12345     150",
                                 "   0   0   0    0.00    0.00",
                                 "",
                                 "   2   0   0 1 2.5 0  0.5"},
                                0, &rr);
  ASSERT_EQ(r.n_ref, 5);
  EXPECT_EQ(r.hkl[0], hkl(1, 2, 3));
  EXPECT_FLOAT_EQ(r.intensity[0], 123.45f);
  EXPECT_FLOAT_EQ(r.sigma[0], 1.5f);
  EXPECT_EQ(r.hkl[1], hkl(-1, -12, 10));
  EXPECT_FLOAT_EQ(r.intensity[1], 123.45f);  // no decimal point: two implied decimals
  EXPECT_FLOAT_EQ(r.sigma[1], 1.5f);
  EXPECT_EQ(r.hkl[2], hkl(0, 0, 0));         // the closing line is an ordinary reflection
  EXPECT_EQ(r.hkl[3], hkl(0, 0, 0));         // so is a blank line
  // The eight columns " 1 2.5 0" close up to 12.50. The sigma field of this line is cut short by
  // the line end and is still read.
  EXPECT_FLOAT_EQ(r.intensity[4], 12.5f);    // blanks inside a field are ignored
  EXPECT_FLOAT_EQ(r.i_max, 123.45f);
  EXPECT_EQ(rr.stopped_line, 0);
}

// The first four columns "TITL" are no integer, so the reading ends there. The good line after it
// is not tried, and the set stays empty.
TEST(spagorn_shelx, a_header_line_stops_the_reading_and_is_named) {
  read_result rr;
  const reflection_set r = read({"TITLE my crystal", "   1   2   3  123.45    1.50"}, 0, &rr);
  EXPECT_EQ(r.n_ref, 0);
  EXPECT_EQ(rr.stopped_line, 1);
  EXPECT_EQ(rr.stopped_text, "TITLE my crystal");
}

TEST(spagorn_free, reflections_split_over_lines_commas_and_a_bad_word) {
  read_result rr;
  const reflection_set r = read({"1 2 3 100.0 2.0", "  -1,0,4,", "55.5 1.5", "", "2 2 2 7 1", "2 x 2 7 1", "3 3 3 9 1"},
                                1, &rr);
  ASSERT_EQ(r.n_ref, 3);
  EXPECT_EQ(r.hkl[1], hkl(-1, 0, 4));
  EXPECT_FLOAT_EQ(r.intensity[1], 55.5f);
  EXPECT_FLOAT_EQ(r.sigma[1], 1.5f);
  EXPECT_EQ(r.hkl[2], hkl(2, 2, 2));
  EXPECT_EQ(rr.stopped_line, 6);
}

TEST(spagorn_powder, title_count_limits_and_the_angle_limit) {
  const lines_t file = {"Pattern#1 of a test  Lambda: 1.5406",
                        "  7   SPGr: P n m a   <- space group",
                        "1 0 0 2 100.0 1.0 10.00 0.10",
                        "1 1 0 4 50.0 1.0 14.00 0.10",
                        "1 1 1 8 20.0 1.0 17.00 0.10",
                        "2 0 0 2 30.0 1.0 20.15 0.10",  // exactly 20 + 1.5 x 0.1: kept
                        "2 1 0 8 10.0 1.0 21.20 0.10",  // beyond: ends the reading
                        "2 1 1 8 10.0 1.0 19.00 0.10"};
  layout_choice c;
  c.powder = true;
  c.max_angle = 20.0f;
  c.n_fwhm = 1.5f;
  reflection_set r;
  // With the limit 20 and 1.5 widths of 0.1, lines up to 20.15 are kept. The row at 21.20 ends the
  // reading rather than being skipped, which is why the last row, at 19.00, is not among the four.
  // Ending this way before the declared 7 are read still counts as ok.
  read_result rr = read_reflections(file, c, r);
  EXPECT_EQ(rr.outcome, read_outcome::ok);
  EXPECT_EQ(rr.title, file[0]);
  EXPECT_EQ(rr.declared, 7);
  ASSERT_EQ(r.n_ref, 4);
  EXPECT_FLOAT_EQ(r.two_theta[3], 20.15f);
  EXPECT_FLOAT_EQ(r.fwhm[3], 0.1f);

  c.max_angle = 90.0f;  // the declared count limits the reading
  lines_t three = file;
  three[1] = "3";
  read_reflections(three, c, r);
  EXPECT_EQ(read_reflections(three, c, r).outcome, read_outcome::count_too_low);
  three[1] = "5";
  read_reflections(three, c, r);
  // Five of the six rows are read. The same set has served the earlier calls, so this also shows
  // that a reading replaces what the set held and does not add to it.
  EXPECT_EQ(r.n_ref, 5);
  three[1] = "five";
  EXPECT_EQ(read_reflections(three, c, r).outcome, read_outcome::count_unreadable);
  // A file without a second line gives the same outcome as a count that is not a number.
  EXPECT_EQ(read_reflections({"title only"}, c, r).outcome, read_outcome::count_unreadable);
}

TEST(spagorn_cif, loops_read_by_their_names_in_any_order) {
  const lines_t file = {"data_I",
                        "_diffrn_radiation_wavelength 0.71073(2)",
                        "loop_",
                        " _refln_index_h",
                        " _refln_index_k",
                        " _refln_index_l",
                        " _refln_F_squared_calc",
                        " _refln_F_squared_meas",
                        " _refln_F_squared_sigma",
                        " _refln_observed_status",
                        "2 0 0 1505.76 1436.12 41.04 o",
                        "-4 1 0 206.70",
                        "   156.32 19.60 o",  // a row over two lines
                        "_next_item 5"};
  read_result rr;
  const reflection_set r = read(file, 2, &rr);
  // The loop has seven names, so a row is complete after seven values: the second takes four from
  // one line and three from the next. The measured value is the fifth of them, found by its name
  // and not by its place after the indices.
  ASSERT_EQ(r.n_ref, 2);
  EXPECT_EQ(r.hkl[0], hkl(2, 0, 0));
  EXPECT_FLOAT_EQ(r.intensity[0], 1436.12f);  // the measured value, not the calculated one
  EXPECT_FLOAT_EQ(r.sigma[0], 41.04f);
  EXPECT_EQ(r.hkl[1], hkl(-4, 1, 0));
  EXPECT_FLOAT_EQ(r.intensity[1], 156.32f);
  // The data name after the last row ends the loop in the ordinary way, so no stopping line is
  // reported.
  EXPECT_EQ(rr.stopped_line, 0);
}

// Seven names are declared but the first line of a row holds five values, so the other two are
// taken from the next line. Reading line by line instead would take "0.1 0.2" for the start of a
// reflection.
TEST(spagorn_cif, two_line_rows_zero_rows_and_missing_loops) {
  const lines_t nonius = {"loop_",
                          "_refln_index_h",
                          "_refln_index_k",
                          "_refln_index_l",
                          "_refln_F_squared_meas",
                          "_refln_F_squared_sigma",
                          "_refln_nonius_diffracted_cos_cstar",
                          "_refln_nonius_diffracted_cos_a",
                          "1 2 3 45.5 2.5",
                          "0.1 0.2",
                          "-1 0 2 7.25 1.0",
                          "0.3 0.4",
                          "0 0 0 0 0",
                          "0 0",
                          "5 5 5 9 9",
                          "0 0"};
  const reflection_set r = read(nonius, 2);
  // The 5 5 5 row behind the zero row is not read, though its values are valid.
  ASSERT_EQ(r.n_ref, 2);  // the row 0 0 0 ends the loop
  EXPECT_EQ(r.hkl[1], hkl(-1, 0, 2));
  EXPECT_FLOAT_EQ(r.intensity[1], 7.25f);

  int two_line = -1;
  EXPECT_EQ(read_lines_before_hkl(nonius, two_line), 8);
  EXPECT_EQ(two_line, 1);

  const lines_t at_end = {"loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_squared_meas",
                          "_refln_F_squared_sigma"};
  EXPECT_EQ(read(at_end, 2).n_ref, 0);
  // With nothing after the names, all 6 lines come before the data, and two_line is set back to 0.
  EXPECT_EQ(read_lines_before_hkl(at_end, two_line), 6);
  EXPECT_EQ(two_line, 0);
  const lines_t none = {"data_x", "_cell_length_a 5.0", "loop_", "_atom_site_label", "C1"};
  EXPECT_EQ(read(none, 2).n_ref, 0);
  // Without a reflection loop the result is the number of lines in the file, here 5, so a caller
  // that skips that many has nothing left to read.
  EXPECT_EQ(read_lines_before_hkl(none, two_line), 5);
}

TEST(spagorn_cif, a_file_that_does_not_parse_falls_back_to_fixed_columns_row_by_row) {
  // An unclosed quote later in the file spoils the parse; the second row has
  // two values run together (no blank between F squared and sigma).
  const lines_t file = {"loop_",
                        "_refln_index_h",
                        "_refln_index_k",
                        "_refln_index_l",
                        "_refln_F_squared_meas",
                        "_refln_F_squared_sigma",
                        "   1    2    3  1234.56     2.00",
                        "  -2    0    4123456.781234.5678",
                        "   3    3    3     10.0      1.0",
                        "",
                        "_publ_section_title 'unclosed"};
  read_result rr;
  // In the fixed layout the fields are 4, 5, 5, 9 and 9 columns wide, unlike the SHELX widths.
  const reflection_set r = read(file, 2, &rr);
  ASSERT_EQ(r.n_ref, 3);  // the blank line gives 0 0 0 and ends the loop
  EXPECT_FLOAT_EQ(r.intensity[0], 1234.56f);
  // The first 14 columns give -2 0 4, the next nine 123456.78 and the last nine 1234.5678.
  // Splitting at blanks would join the index 4 to both values.
  EXPECT_EQ(r.hkl[1], hkl(-2, 0, 4));
  EXPECT_FLOAT_EQ(r.intensity[1], 123456.78f);
  EXPECT_FLOAT_EQ(r.sigma[1], 1234.5678f);
  EXPECT_EQ(r.hkl[2], hkl(3, 3, 3));
}

TEST(spagorn_cif, header_values_by_key) {
  const lines_t file = {"data_x", "  _diffrn_radiation_wavelength   0.71073(2)", "_symmetry_cell_setting 'Trigonal'",
                        "_cell_measurement_temperature ?"};
  std::string v = "untouched";
  // The key selects which data names are looked for, and its case does not matter. The standard
  // uncertainty in brackets stays in the text, so a caller that wants a number must deal with it.
  read_cif_file(file, "WAVE", v);
  EXPECT_EQ(v, "0.71073(2)");
  read_cif_file(file, "symmetry", v);
  // The quotes are part of the value returned; cif_system_entry, tested below, copes with them.
  EXPECT_EQ(v, "'Trigonal'");
  read_cif_file(file, "other", v);
  // An unknown key leaves the caller's string as it was, here still the value of the call before.
  EXPECT_EQ(v, "'Trigonal'");
  int found = -1;
  get_champ_value(file, "_cell_measurement_temperature", v, found);
  // The name is in the file, but its value "?" means unknown in a CIF, so it counts as not found.
  EXPECT_EQ(found, 0);
  v = "kept";
  get_champ_value(file, "_missing_name", v, found);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(v, "kept");
  read_cif_file({"_space_group_crystal_system cubic"}, "symmetry", v);
  // The key "symmetry" also accepts the _space_group_crystal_system name, not only
  // _symmetry_cell_setting.
  EXPECT_EQ(v, "cubic");
  read_cif_file({"_symmetry_cell_setting ?"}, "symmetry", v);
  // An unknown value empties the string, while an unknown key leaves it alone. The old "cubic"
  // must not pass for a value of this file.
  EXPECT_EQ(v, "");
}

// Entries run from 1, monoclinic, to 6, cubic. Trigonal and rhombohedral share entry 4, and 0
// stands for no entry: triclinic, which has no row range to scan, or an empty text.
TEST(spagorn_cif, crystal_system_entries_blind_to_case_and_quotes) {
  const std::pair<const char*, int> cases[] = {
      {"monoclinic", 1}, {"'Orthorhombic'", 2}, {"TETRAGONAL", 3}, {"rhombohedral", 4}, {"\"trigonal\"", 4},
      {"rhomboedric", 4}, {"Hexagonal", 5},      {"cubic", 6},       {"triclinic", 0},    {"", 0}};
  for (const auto& [value, entry] : cases) EXPECT_EQ(cif_system_entry(value), entry) << value;
  EXPECT_EQ(group_system_entry("Rhombohedral"), 4);
  EXPECT_EQ(group_system_entry("Triclinic"), 0);
  EXPECT_EQ(group_system_entry("Cubic"), 6);
}

TEST(spagorn_header, markers_of_the_first_two_lines) {
  hkl_header h = read_hkl_header({"Pattern# 1  Lambda: 1.54056 CELL:  5.43 5.43 5.43 90 90 90  ",
                                  "  120  SPGr: F d -3 m   <-- space group"});
  EXPECT_TRUE(h.powder);
  ASSERT_TRUE(h.lambda);
  EXPECT_FLOAT_EQ(*h.lambda, 1.54056f);
  ASSERT_TRUE(h.cell_text);
  EXPECT_EQ(*h.cell_text, "5.43 5.43 5.43 90 90 90");
  ASSERT_TRUE(h.symbol);
  EXPECT_EQ(*h.symbol, "F d -3 m");

  h = read_hkl_header({"pattern in lower case SPGr: P 1 <-", "Lambda: 1.5 SPGr: P 21/c"});
  // The word "Pattern" marks a powder file only with its capital P.
  EXPECT_FALSE(h.powder);
  EXPECT_FALSE(h.lambda);   // only line 1 is searched for it
  EXPECT_FALSE(h.symbol);   // line 2 without "<-"; line 1 is not searched
  // C number readers such as strtof accept nan, inf and the hexadecimal 0x1p1, so a plain
  // conversion would let them through. Only an ordinary decimal number is taken as a wavelength.
  for (const char* no : {"Lambda: none here", "Lambda: nan", "Lambda: inf", "Lambda: 0x1p1", "Lambda:"}) {
    h = read_hkl_header({no});
    EXPECT_FALSE(h.lambda) << no;
  }
  // No blank is needed after the colon, and the comma ends the number.
  h = read_hkl_header({"Pattern Lambda:1.5406,CELL: 1 2 3 90 90 90"});
  ASSERT_TRUE(h.lambda);
  EXPECT_FLOAT_EQ(*h.lambda, 1.5406f);
}

TEST(spagorn_readers, a_line_that_stops_the_reading_is_named_in_every_layout) {
  layout_choice powder;
  powder.powder = true;
  const struct {
    const char* what;
    lines_t lines;
    bool is_powder;
    int format;
    int n_ref, line;
    const char* text;
  } cases[] = {
      {"shelx", {"   1   0   0  100.00    1.00", "   2   0   0  1x0.00    1.00"}, false, 0, 1, 2,
       "   2   0   0  1x0.00    1.00"},
      {"free", {"1 0 0 100 1", "2 0 0 1e 1"}, false, 1, 1, 2, "2 0 0 1e 1"},
      {"cif by names",
       {"data_x", "loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_squared_meas",
        "_refln_F_squared_sigma", "1 0 0 100 1", "2 0 x 100 1", "3 0 0 100 1"},
       false, 2, 1, 9, "2 0 x 100 1"},
      {"powder", {"title", "5", "1 0 0 2 10 1 10.0 0.1", "1 1 0 2 10 1 twelve 0.1"}, true, 0, 1, 4,
       "1 1 0 2 10 1 twelve 0.1"},
      // NaN and Inf read as numbers but are no intensities.
      {"shelx nan", {"   1   0   0  100.00    1.00", "   2   0   0     nan    1.00"}, false, 0, 1, 2,
       "   2   0   0     nan    1.00"},
      {"free inf", {"1 0 0 100 1", "2 0 0 100 Inf"}, false, 1, 1, 2, "2 0 0 100 Inf"},
      {"cif nan",
       {"loop_", "_refln_index_h", "_refln_index_k", "_refln_index_l", "_refln_F_squared_meas",
        "_refln_F_squared_sigma", "1 0 0 100 1", "2 0 0 NaN 1"},
       false, 2, 1, 8, "2 0 0 NaN 1"},
      {"powder nan", {"title", "5", "1 0 0 2 10 1 10.0 0.1", "1 1 0 2 10 1 12.0 nan"}, true, 0, 1, 4,
       "1 1 0 2 10 1 12.0 nan"},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh layout, so a format set for one cannot carry over to the next.
    layout_choice lc = c.is_powder ? powder : layout_choice{};
    lc.data_format = c.format;
    reflection_set r;
    const read_result rr = read_reflections(c.lines, lc, r);
    EXPECT_EQ(r.n_ref, c.n_ref) << c.what;
    EXPECT_EQ(rr.stopped_line, c.line) << c.what;
    EXPECT_EQ(rr.stopped_text, c.text) << c.what;
  }
}

TEST(spagorn_readers, files_load_with_either_line_end_and_a_missing_one_is_refused) {
  const std::string path = ::testing::TempDir() + "spagorn_crlf.hkl";
  {
    // Binary mode keeps the line ends as written; in text mode Windows would turn each LF into CR
    // LF. The inner block closes the file, so everything is on disk before it is loaded.
    std::ofstream out(path, std::ios::binary);
    out << "   1   0   0  100.00    1.00\r\n   2   0   0   50.00    2.00\n   3   0   0   25.00    3.00";
  }
  lines_t lines;
  ASSERT_TRUE(load_text_lines(path, lines));
  // The third line counts although no line end follows it.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "   1   0   0  100.00    1.00");
  const reflection_set r = read(lines, 0);
  ASSERT_EQ(r.n_ref, 3);
  EXPECT_FLOAT_EQ(r.sigma[0], 1.0f);  // the CR is not part of a field
  // Lines ended by a lone CR (an older Macintosh program's file).
  {
    std::ofstream out(path, std::ios::binary);
    out << "   1   0   0  100.00    1.00\r   2   0   0   50.00    2.00\r";
  }
  ASSERT_TRUE(load_text_lines(path, lines));
  // The CR at the very end closes the second line and does not open an empty third one.
  EXPECT_EQ(lines, (lines_t{"   1   0   0  100.00    1.00", "   2   0   0   50.00    2.00"}));
  EXPECT_FALSE(load_text_lines(path + ".missing", lines));
  // The vector still held two lines from the load before; a failed load clears it, so old data
  // cannot be taken for the missing file's.
  EXPECT_TRUE(lines.empty());
}

TEST(spagorn_readers, cif_names_compared_left_adjusted_and_blind_to_case) {
  const lines_t file = {"  _DIFFRN_radiation_wavelength  1.5406", "loop_", "   _refln_index_h", "   _refln_index_k",
                        "   _refln_index_l", "   _REFLN_F_SQUARED_MEAS", "   _Refln_F_squared_Sigma",
                        "1 1 1 10.5 0.5"};
  std::string v;
  read_cif_file(file, "Wave", v);
  EXPECT_EQ(v, "1.5406");
  int two_line = 1;
  // The 7 lines are the wavelength item, loop_ and the five names. two_line starts at 1 here so
  // that the 0 must come from the call.
  EXPECT_EQ(read_lines_before_hkl(file, two_line), 7);
  EXPECT_EQ(two_line, 0);
  const reflection_set r = read(file, 2);
  ASSERT_EQ(r.n_ref, 1);
  EXPECT_FLOAT_EQ(r.intensity[0], 10.5f);
  EXPECT_FLOAT_EQ(r.sigma[0], 0.5f);
}

TEST(spagorn_readers, the_powder_title_is_cut_at_80_characters) {
  const std::string title = std::string(80, 'T') + "beyond";
  layout_choice c;
  c.powder = true;
  reflection_set r;
  // The title has 86 characters, of which the last six are dropped. The count line promises 5
  // reflections but none follow, so the set is empty.
  const read_result rr = read_reflections({title, "5"}, c, r);
  EXPECT_EQ(rr.title, std::string(80, 'T'));
  EXPECT_EQ(r.n_ref, 0);
}

TEST(spagorn_readers, cif_loops_name_their_stopping_line_also_when_the_file_does_not_parse) {
  // Sigma as the first data name; the unclosed quote spoils the parse.
  const lines_t file = {"loop_",
                        "_refln_F_squared_sigma",
                        "_refln_index_h",
                        "_refln_index_k",
                        "_refln_index_l",
                        "_refln_F_squared_meas",
                        "2.0 1 0 0 100.0",
                        "1.0 x 0 0 50.0",
                        "_publ_section_title 'unclosed"};
  read_result rr;
  const reflection_set r = read(file, 2, &rr);
  ASSERT_EQ(r.n_ref, 1);
  EXPECT_FLOAT_EQ(r.sigma[0], 2.0f);
  EXPECT_FLOAT_EQ(r.intensity[0], 100.0f);
  EXPECT_EQ(rr.stopped_line, 8);
  EXPECT_EQ(rr.stopped_text, "1.0 x 0 0 50.0");
  lines_t parsed = file;
  parsed.back() = "_publ_section_title 'closed'";  // the same loop through the parser
  // Both ways of reading must agree on the reflections and on the stopping line. The helper
  // overwrites rr as a whole, so the 8 below belongs to this call and not to the one before.
  const reflection_set p = read(parsed, 2, &rr);
  ASSERT_EQ(p.n_ref, 1);
  EXPECT_FLOAT_EQ(p.sigma[0], 2.0f);
  EXPECT_EQ(rr.stopped_line, 8);
}
