// The card reader and the line reduction: defaults, kinds of input, repeated
// values, the line limit, the tolerance on 2-theta, skipped problems, the end
// of the input, trial lattices and given zones, and the roster bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "indexing/zones/tests/seraphy_test_util.h"

using namespace seraphy;
using namespace seraphy::testing;

namespace {

const peak_list& oP() {
  static const peak_list p = find_list("oP_1_exact");
  return p;
}

std::vector<double> first(const std::vector<double>& v, std::size_t n) {
  return std::vector<double>(v.begin(), v.begin() + static_cast<long>(std::min(n, v.size())));
}

std::vector<std::string> with_end(std::vector<std::string> c) {
  c.emplace_back("END");
  return c;
}

TEST(seraphy_reader, a_blank_first_card_gives_the_defaults) {
  ASSERT_EQ(oP().tth.size(), 30u);
  fixture f(with_end(problem("ORTHORHOMBIC TEST", "", "", oP().tth)));
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  ASSERT_TRUE(reader(*f.st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST));
  const auto& p = f.st->parms;
  EXPECT_FLOAT_EQ(p.TOL2, 3.0f);
  EXPECT_FLOAT_EQ(p.TOL3, 4.5f);
  EXPECT_FLOAT_EQ(p.WAVEL, 1.5406f);
  EXPECT_EQ(NZ1, 6);
  EXPECT_EQ(NZ2, 6);
  EXPECT_EQ(NR, 0);
  EXPECT_EQ(NSOLMX, 4);
  EXPECT_EQ(p.LIST, 1);
  EXPECT_FLOAT_EQ(PRNTMR, 4.0f);
  EXPECT_FLOAT_EQ(PRNTLN, 14.0f);
  EXPECT_EQ(f.st->temres.NQ2, 6);
  EXPECT_EQ(f.st->lines.n_lines, 30);
  EXPECT_LE(p.TOLG, 0.06f + 1e-7f);  // lowered from the data, never above 0.06
  EXPECT_GT(p.TOLG, 0.0f);
  // NQ1 = 3 with NQ2 = 6: at most 15 pairs, second orders left out.
  EXPECT_GT(f.st->temres.n_combos, 0);
  EXPECT_LE(f.st->temres.n_combos, 15);
  EXPECT_TRUE(contains(f.st->out, " THE INPUT CONSISTED OF TWOTHETAS"));
  EXPECT_TRUE(contains(f.st->out, " THE PROGRAM WILL COMBINE THE FIRST  3 LINES WITH THE FIRST  6"));
  // Q ascending, from 2-theta at the default wavelength.
  const auto& L = f.st->lines;
  for (int i = 2; i <= L.n_lines; ++i) EXPECT_GT(L.q_obs[i], L.q_obs[i - 1]);
  const double s = std::sin(oP().tth[0] * M_PI / 360.0);
  EXPECT_NEAR(L.q_obs[1], 10000.0 * s * s / (1.5406 * 1.5406 / 4), 0.01);
  // The manual is printed once, on the first problem.
  EXPECT_TRUE(contains(f.st->out, "***  INSTRUCTION  MANUAL  ***"));
}

TEST(seraphy_reader, a_missing_second_card_is_the_first_line_card) {
  auto cards = with_end(problem("T", "", "", oP().tth));
  cards.erase(cards.begin() + 2);  // no parameter card 2: the first line card (2-theta >= 3) follows card 1
  fixture f(cards);
  float PRNTMR = 0, PRNTLN = 0, WMOL = 0, DOBS = 0;
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0;
  ASSERT_TRUE(reader(*f.st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST));
  EXPECT_TRUE(contains(f.st->out, " *    YOU FORGOT TO INSERT THE 2ND PARAMETER CARD*"));
  EXPECT_FLOAT_EQ(PRNTMR, 4.0f);
  EXPECT_FLOAT_EQ(PRNTLN, 14.0f);
  EXPECT_EQ(f.st->lines.n_lines, 30);  // no line lost
}

struct kind_case {
  const char* name;
  int form;  // 0 2-theta, 1 d, 2 Q
  const char* text;
};

class seraphy_kinds : public ::testing::TestWithParam<kind_case> {};

TEST_P(seraphy_kinds, the_kind_of_input_is_found_from_the_data) {
  const kind_case& c = GetParam();
  std::vector<double> v;
  const double lam = 1.5406;
  for (double t : oP().tth) {
    const double d = lam / (2 * std::sin(t * M_PI / 360));
    v.push_back(c.form == 0 ? t : c.form == 1 ? d : 1e4 / (d * d));
  }
  fixture f(with_end(problem("KINDS", "", "", v)));
  ASSERT_TRUE(f.read());
  EXPECT_TRUE(contains(f.st->out, std::string(" THE INPUT CONSISTED OF ") + c.text)) << c.name;
  // Whatever the kind, the same Q values (single precision).
  for (int i = 1; i <= 30; ++i) {
    const double s = std::sin(oP().tth[static_cast<std::size_t>(i - 1)] * M_PI / 360);
    EXPECT_NEAR(f.st->lines.q_obs[i], 1e4 * s * s / (lam * lam / 4), 0.02 + 2e-5 * f.st->lines.q_obs[i]) << c.name << i;
  }
}

INSTANTIATE_TEST_SUITE_P(kinds, seraphy_kinds,
                         ::testing::Values(kind_case{"two_theta", 0, "TWOTHETAS"}, kind_case{"d", 1, "D-VALUES "},
                                           kind_case{"q", 2, "Q-VALUES "}),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(seraphy_reader, one_swapped_pair_among_the_first_lines_stays_two_theta) {
  auto v = oP().tth;
  std::swap(v[1], v[2]);  // a mouse selection in click order
  fixture f(with_end(problem("SWAPPED", "", "", v)));
  ASSERT_TRUE(f.read());
  EXPECT_TRUE(contains(f.st->out, " THE INPUT CONSISTED OF TWOTHETAS"));
  for (int i = 2; i <= f.st->lines.n_lines; ++i) EXPECT_GT(f.st->lines.q_obs[i], f.st->lines.q_obs[i - 1]);
}

TEST(seraphy_reader, a_repeated_value_is_reported_and_removed) {
  auto v = oP().tth;
  v.insert(v.begin() + 10, v[4]);
  fixture f(with_end(problem("TWICE", "", "", v)));
  ASSERT_TRUE(f.read());
  EXPECT_TRUE(contains(f.st->out, " APPEARS TWICE "));
  EXPECT_EQ(f.st->lines.n_lines, 30);
  for (int i = 2; i <= 30; ++i) EXPECT_GT(f.st->lines.q_obs[i], f.st->lines.q_obs[i - 1]);
}

TEST(seraphy_reader, fmax_takes_the_first_lines_in_input_order) {
  auto v = oP().tth;
  std::swap(v[0], v[29]);  // the highest line first: it is among the first 25 kept
  const std::string card2 = card_builder().at(41, "      25.0").str();
  fixture f(with_end(problem("FMAX", "", card2, v)));
  ASSERT_TRUE(f.read());
  EXPECT_EQ(f.st->lines.n_lines, 25);
  const double s = std::sin(oP().tth[29] * M_PI / 360);
  EXPECT_NEAR(f.st->lines.q_obs[25], 1e4 * s * s / (1.5406 * 1.5406 / 4), 0.05);
}

TEST(seraphy_reader, a_typed_tolerance_is_kept_and_a_blank_one_lowered) {
  const std::string typed = card_builder().at(71, "  6.0000").str();
  fixture a(with_end(problem("TYPED", typed, "", oP().tth)));
  ASSERT_TRUE(a.read());
  EXPECT_FLOAT_EQ(a.st->parms.TOLG, 0.06f);
  EXPECT_FALSE(contains(a.st->out, "THE OVERALL TOLERANCE IS CHANGED INTO"));
  fixture b(with_end(problem("BLANK", "", "", oP().tth)));
  ASSERT_TRUE(b.read());
  EXPECT_LT(b.st->parms.TOLG, 0.06f);
  EXPECT_TRUE(contains(b.st->out, "THE OVERALL TOLERANCE IS CHANGED INTO"));
}

TEST(seraphy_reader, too_few_lines_or_a_huge_cell_skip_the_problem) {
  // 15 lines: skipped; the next problem is read in the same call.
  auto cards = problem("FEW", "", "", first(oP().tth, 15));
  auto second = problem("SECOND", "", "", oP().tth);
  cards.insert(cards.end(), second.begin(), second.end());
  fixture f(with_end(cards));
  ASSERT_TRUE(f.read());
  EXPECT_TRUE(contains(f.st->out, " THIS PROBLEM IS SKIPPED"));
  EXPECT_TRUE(contains(f.st->sum, " THE NUMBER OF LINES IS ONLY  15"));
  EXPECT_EQ(f.st->charcm.title.trimmed(), "SECOND");
  EXPECT_EQ(f.st->lines.n_lines, 30);
  // A first line of 2-theta 2 degrees: abc_min below 2, skipped; then the end.
  auto big = oP().tth;
  big[0] = 2.0;
  fixture g(with_end(problem("HUGE", "", "", big)));
  EXPECT_FALSE(g.read());
  EXPECT_TRUE(contains(g.st->out, "THIS PROBLEM IS SKIPPED."));
  EXPECT_TRUE(contains(g.st->out, " END OF INPUT,  NORMAL END OF PROGRAM"));
}

struct end_case {
  const char* name;
  std::vector<std::string> cards;
  bool stops;
  const char* text;
};

TEST(seraphy_reader, the_end_of_the_input) {
  const std::vector<end_case> cases = {
      {"end_in_column_1", {"END"}, true, " END OF INPUT,  NORMAL END OF PROGRAM"},
      {"end_in_column_2", {" END"}, true, " END OF INPUT,  NORMAL END OF PROGRAM"},
      {"end_of_file", {}, true, " UNEXPECTED END OF INPUT, PROGRAM STOPS"},
      // "*-* END *-*" is a title: the next card (none) is then missing.
      {"starred_end_is_a_title", {"*-* END *-*"}, true, " UNEXPECTED END OF INPUT, PROGRAM STOPS"},
  };
  for (const auto& c : cases) {
    fixture f(c.cards);
    EXPECT_FALSE(f.read()) << c.name;
    EXPECT_TRUE(f.st->stopped) << c.name;
    EXPECT_TRUE(contains(f.st->out, c.text)) << c.name;
    // One empty screen line per card read, and every card numbered on the DOC listing.
    int empty = 0;
    for (auto& l : f.screen) empty += l.empty() ? 1 : 0;
    EXPECT_GE(empty, static_cast<int>(c.cards.size())) << c.name;
    EXPECT_TRUE(contains(f.st->doc, "  NR     CONTENTS")) << c.name;
  }
  fixture f({"TITLE", " END"});
  EXPECT_FALSE(f.read());
  EXPECT_TRUE(contains(f.st->doc, "\n  1     TITLE"));
  EXPECT_TRUE(contains(f.st->doc, "\n  2      END"));
}

TEST(seraphy_reader, a_field_that_is_no_number_skips_the_problem_naming_the_card) {
  const std::string bad = card_builder().at(11, "ab.cd").str();
  auto cards = problem("BAD", bad, "", oP().tth);
  fixture f(with_end(cards));
  int NZ1 = 0, NZ2 = 0, NR = 0;
  ASSERT_TRUE(f.read(NZ1, NZ2, NR));
  EXPECT_EQ(f.st->lines.n_lines, 10);
  EXPECT_TRUE(contains(f.st->out, " ERROR IN CARD   2 (FIRST PARAMETER CARD): A FIELD IS NOT A NUMBER."));
  EXPECT_TRUE(contains(f.st->out, "\n THE FIELD IS TOL2 (COLUMNS 11-15): 'ab.cd'\n"));
}

// A number beyond a float ("32.57+600" is 32.57E600) or a wavelength beyond
// 100 A is no value: the problem is skipped naming its card, before any search.
TEST(seraphy_reader, a_value_no_field_can_hold_skips_the_problem_naming_the_card) {
  struct row {
    std::vector<std::string> cards;
    const char* message;
    const char* field = nullptr;  // the field named, when one is
  };
  std::vector<std::string> huge_line = problem("HUGE LINE", "", "", oP().tth);
  huge_line[3].replace(10, 10, " 32.57+600");
  std::vector<std::string> nan_line = problem("NAN LINE", "", "", oP().tth);
  nan_line[4].replace(0, 10, "       nan");
  const row rows[] = {
      {huge_line, " ERROR IN CARD   4 (LINE CARD): A FIELD IS NOT A NUMBER.",
       " THE FIELD IS VALUE 2 (COLUMNS 11-20): ' 32.57+600'"},
      {nan_line, " ERROR IN CARD   5 (LINE CARD): A FIELD IS NOT A NUMBER.", " THE FIELD IS VALUE 1 (COLUMNS 1-10): '       nan'"},
      {problem("LAMBDA", card_builder().at(24, "1.0E+10").str(), "", oP().tth),
       " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A."},
      {problem("LAMBDA", card_builder().at(21, "  150.0").str(), "", oP().tth),
       " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A."},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.cards[0]);
    fixture f(with_end(r.cards));
    int NZ1 = 0, NZ2 = 0, NR = 0;
    // The problem is skipped up to its closing card: the END card follows,
    // with no further card error.
    if (f.read(NZ1, NZ2, NR)) {
      EXPECT_EQ(f.st->lines.n_lines, 10);
      EXPECT_FALSE(f.read(NZ1, NZ2, NR));
    }
    EXPECT_TRUE(f.st->stopped);
    EXPECT_FALSE(f.st->ended_early);
    EXPECT_TRUE(contains(f.st->out, r.message)) << f.st->out;
    if (r.field) EXPECT_TRUE(contains(f.st->out, r.field)) << f.st->out;
    std::size_t errors = 0;
    for (std::size_t at = f.st->out.find("ERROR IN CARD"); at != std::string::npos;
         at = f.st->out.find("ERROR IN CARD", at + 1))
      ++errors;
    EXPECT_EQ(errors, 1u) << f.st->out;
  }
}

TEST(seraphy_reader, a_bad_zone_or_lattice_card_skips_only_its_problem) {
  for (const char* kind : {"ZONE", "TRIAL LATTICE"}) {
    const bool zone = std::string(kind) == "ZONE";
    const std::string card1 = card_builder().at(zone ? 31 : 43, " 1").str();
    auto cards = problem("BAD EXTRA CARD", card1, "", oP().tth);
    cards.push_back(card_builder().at(1, "     1x0.0").str());
    cards.emplace_back("");  // the card that closes the list
    auto next = problem("NEXT", "", "", oP().tth);
    cards.insert(cards.end(), next.begin(), next.end());
    fixture f(with_end(cards));
    int NZ1 = 0, NZ2 = 0, NR = 0;
    ASSERT_TRUE(f.read(NZ1, NZ2, NR)) << kind;
    EXPECT_EQ(f.st->lines.n_lines, 10) << kind;
    EXPECT_FALSE(f.st->stopped) << kind;
    EXPECT_TRUE(contains(f.st->out, std::string("(") + kind + "): A FIELD IS NOT A NUMBER.")) << kind;
    EXPECT_TRUE(contains(f.st->out, " THE FIELD IS VALUE 1 (COLUMNS 1-10): '     1x0.0'")) << kind;
    // The list after the lines is passed over to its closing card, no further.
    ASSERT_TRUE(f.read(NZ1, NZ2, NR)) << kind;
    EXPECT_EQ(std::string(f.st->charcm.title.view().substr(0, 4)), "NEXT") << kind;
    EXPECT_EQ(f.st->lines.n_lines, 30) << kind;
  }
}

// Line cards of the values with an intensity text each, 8(F7.3,A2,1X),
// closed by a blank card.
std::vector<std::string> line_cards_with_texts(const std::vector<double>& v, const char* text) {
  std::vector<std::string> out;
  std::string card;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char b[16];
    std::snprintf(b, sizeof b, "%7.3f%-2.2s ", v[i], text);
    card += b;
    if (card.size() == 80 || i + 1 == v.size()) {
      out.push_back(card);
      card.clear();
    }
  }
  out.emplace_back("");
  return out;
}

// A value that does not stand inside the columns of its field (typed a few
// columns off, or moved by a tab) is never read as the part of it that falls
// inside: the card is refused, naming its number, its kind and the fields,
// and the problem is passed over up to its last card, so that the next
// problem reads whole.
TEST(seraphy_reader, a_value_out_of_its_columns_is_refused_naming_the_card_and_its_fields) {
  struct row {
    const char* name;
    std::vector<std::string> cards;
    const char* message;
  };
  const auto lines = oP().tth;
  std::vector<row> rows;
  rows.push_back({"wavelength six columns on", problem("P", card_builder().at(29, "1.540598").str(), "", lines),
                  " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE VALUE 1.540598 IN COLUMNS 29-36 STANDS ACROSS "
                  "WAVEL (COLUMNS 21-30) AND LINCO (COLUMNS 31-32)."});
  rows.push_back({"tolerance across two", problem("P", card_builder().at(13, "3.25").str(), "", lines),
                  " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE VALUE 3.25 IN COLUMNS 13-16 STANDS ACROSS TOL2 "
                  "(COLUMNS 11-15) AND TOL3 (COLUMNS 16-20)."});
  rows.push_back({"weight begun in J", problem("P", card_builder().at(49, "123.456").str(), "", lines),
                  "THE VALUE 123.456 IN COLUMNS 49-55 STANDS ACROSS J (COLUMNS 49-50) AND WMOL (COLUMNS 51-60)."});
  rows.push_back({"selector past the card", problem("P", card_builder().at(79, "12").str() + "3", "", lines),
                  " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE VALUE 123 IN COLUMNS 79-81 RUNS PAST COLUMN 80, "
                  "WHERE THE CARD ENDS (NTST (COLUMNS 79-80))."});
  rows.push_back({"second card", problem("P", "", card_builder().at(17, "4.0000").str(), lines),
                  " ERROR IN CARD   3 (SECOND PARAMETER CARD): THE VALUE 4.0000 IN COLUMNS 17-22 STANDS ACROSS "
                  "PRNTMR (COLUMNS 11-20) AND PRNTLN (COLUMNS 21-30)."});
  {
    auto c = problem("P", "", "", lines);
    c[3] = "    " + c[3];  // every value four columns on
    rows.push_back({"line card shifted", c,
                    " ERROR IN CARD   4 (LINE CARD): THE VALUE 12.11100 IN COLUMNS 7-14 STANDS ACROSS VALUE 1 "
                    "(COLUMNS 1-10) AND VALUE 2 (COLUMNS 11-20)."});
  }
  {
    auto c = problem("P", "", "", lines);
    c[4] += "   45.0000   46.0000";  // a ninth and a tenth value
    rows.push_back({"ninth value", c,
                    " ERROR IN CARD   5 (LINE CARD): 45.0000 IN COLUMNS 84-90 STANDS PAST COLUMN 80, WHERE THE CARD "
                    "ENDS."});
    c = problem("P", "", "", lines);
    c[4] += "1";  // the eighth value one digit longer
    rows.push_back({"eighth value past the card", c,
                    " ERROR IN CARD   5 (LINE CARD): THE VALUE 36.243001 IN COLUMNS 73-81 RUNS PAST COLUMN 80, WHERE "
                    "THE CARD ENDS (VALUE 8 (COLUMNS 71-80))."});
  }
  rows.push_back({"a digit in column 81", problem("P", card_builder().str() + "5", "", lines),
                  " ERROR IN CARD   2 (FIRST PARAMETER CARD): 5 IN COLUMN 81 STANDS PAST COLUMN 80, WHERE THE CARD "
                  "ENDS."});
  rows.push_back({"exponent across two", problem("P", card_builder().at(57, "1.25E+02").str(), "", lines),
                  " ERROR IN CARD   2 (FIRST PARAMETER CARD): THE VALUE 1.25E+02 IN COLUMNS 57-64 STANDS ACROSS WMOL "
                  "(COLUMNS 51-60) AND DOBS (COLUMNS 61-70)."});
  {
    auto c = problem("P", card_builder().at(3, "X").str(), "", {});
    c.pop_back();
    for (auto& l : line_cards_with_texts(lines, "VS")) c.push_back(l);
    c[3].replace(7, 3, "100");  // a text of three characters
    rows.push_back({"intensity into the blank column", c,
                    " ERROR IN CARD   4 (LINE CARD): THE TEXT 12.111100 IN COLUMNS 2-10 RUNS INTO COLUMN 10, WHICH "
                    "IS TO BE LEFT BLANK."});
  }
  {
    auto c = problem("P", card_builder().at(43, " 1").str(), "", lines);
    c.push_back(card_builder().at(6, "369.380000").str());
    c.emplace_back("");
    rows.push_back({"trial lattice", c,
                    " ERROR IN CARD   9 (TRIAL LATTICE): THE VALUE 369.380000 IN COLUMNS 6-15 STANDS ACROSS VALUE 1 "
                    "(COLUMNS 1-10) AND VALUE 2 (COLUMNS 11-20)."});
  }
  for (auto [q, message] :
       {std::pair{"      40.055", " ERROR IN CARD   9 (ZONE): THE VALUE 40.055 IN COLUMNS 27-32 STANDS ACROSS VALUE 3 "
                                 "(COLUMNS 21-30) AND QUALITY (COLUMNS 31-40)."},
        std::pair{"      40.0    12.5000", " ERROR IN CARD   9 (ZONE): THE VALUE 12.5000 IN COLUMNS 35-41 RUNS PAST "
                                          "QUALITY (COLUMNS 31-40) INTO COLUMNS THAT ARE NOT READ."}}) {
    auto c = problem("P", card_builder().at(31, " 1").str(), "", lines);
    c.push_back(card_builder().at(1, "     100.0").at(11, "     150.0").at(21, q).str());
    c.emplace_back("");
    rows.push_back({"zone", c, message});
  }
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    auto cards = r.cards;
    const auto next = problem("NEXT", "", "", lines);
    cards.insert(cards.end(), next.begin(), next.end());
    fixture f(with_end(cards));
    // The refused problem is handed back as one to skip (a first card), or
    // passed over by the reader itself (the cards after it).
    ASSERT_TRUE(f.read());
    if (f.st->lines.n_lines == 10) ASSERT_TRUE(f.read());
    const std::size_t at = f.st->out.find("ERROR IN CARD");
    EXPECT_TRUE(contains(f.st->out, r.message)) << f.st->out.substr(at == std::string::npos ? 0 : at, 400);
    EXPECT_TRUE(contains(f.st->out, " EVERY VALUE MUST STAND INSIDE THE COLUMNS OF ITS FIELD.\n THIS PROBLEM IS "
                                    "SKIPPED\n"));
    // The window says it too.
    EXPECT_TRUE(std::any_of(f.screen.begin(), f.screen.end(),
                            [&](const std::string& l) { return contains(" " + l, r.message); }));
    // The next problem is read whole, and no card of the refused one is taken for it.
    EXPECT_EQ(std::string(f.st->charcm.title.view().substr(0, 4)), "NEXT");
    EXPECT_EQ(f.st->lines.n_lines, 30);
    EXPECT_EQ(f.st->out.find("ERROR IN CARD"), f.st->out.rfind("ERROR IN CARD"));
    EXPECT_FALSE(f.read());
    EXPECT_FALSE(f.st->ended_early);
  }
}

// The first parameter card by its columns: "1." written across each
// boundary of two numeric fields names those two with their columns.
TEST(seraphy_reader, every_boundary_of_the_first_card_is_known_by_its_columns) {
  struct field {
    int first, last;
    const char* name;
  };
  // The columns of the card's numeric fields (columns 2 and 3 are texts).
  const field fields[] = {{4, 4, "NSOLMX"},  {5, 6, "NSYST(1)"}, {7, 8, "NSYST(2)"}, {9, 10, "NSYST(3)"},
                          {11, 15, "TOL2"},  {16, 20, "TOL3"},   {21, 30, "WAVEL"},  {31, 32, "LINCO"},
                          {33, 33, "LZERCK"}, {34, 34, "K"},      {35, 36, "NQ1"},    {37, 38, "NQ2"},
                          {39, 40, "NZ1"},   {41, 42, "NZ2"},    {43, 44, "NR"},     {45, 46, "INDAT"},
                          {47, 48, "LIST"},  {49, 50, "J"},      {51, 60, "WMOL"},   {61, 70, "DOBS"},
                          {71, 78, "TOLG"},  {79, 80, "NTST"}};
  auto cols = [](const field& f) {
    return f.first == f.last ? "COLUMN " + std::to_string(f.first)
                             : "COLUMNS " + std::to_string(f.first) + "-" + std::to_string(f.last);
  };
  for (std::size_t k = 0; k + 1 < std::size(fields); ++k) {
    const field &f = fields[k], &g = fields[k + 1];
    SCOPED_TRACE(std::string(f.name) + "|" + g.name);
    fixture fx(with_end(problem("P", card_builder().at(f.last, "1.").str(), "", oP().tth)));
    ASSERT_TRUE(fx.read());
    EXPECT_EQ(fx.st->lines.n_lines, 10);
    const std::string want = "THE VALUE 1. IN COLUMNS " + std::to_string(f.last) + "-" + std::to_string(g.first) +
                             " STANDS ACROSS " + f.name + " (" + cols(f) + ") AND " + g.name + " (" + cols(g) + ").";
    EXPECT_TRUE(contains(fx.st->out, want)) << want;
  }
  // MAN, before the two texts, has no numeric neighbour: "9." in columns
  // 1-2 is MAN 9 and the text "." of INSTR, no error of columns.
  fixture fx(with_end(problem("P", card_builder().at(1, "9.").str(), "", oP().tth)));
  ASSERT_TRUE(fx.read());
  EXPECT_EQ(fx.st->lines.n_lines, 30);
  EXPECT_FALSE(contains(fx.st->out, "ERROR IN CARD"));
}

// Values that touch their neighbours but stand inside their fields read as
// they stand: integers side by side, two reals that fill their fields, a
// quality digit in column 31 after a value that ends in column 30, an
// intensity text of digits right after its value.
TEST(seraphy_reader, values_that_fill_their_fields_read_as_they_stand) {
  const auto lines = oP().tth;
  {
    fixture f(with_end(problem("P", card_builder().at(5, " 1-1-1").at(11, "3.5004.750").at(33, "11").str(), "", lines)));
    ASSERT_TRUE(f.read());
    EXPECT_EQ(f.st->lines.n_lines, 30);
    EXPECT_FLOAT_EQ(f.st->parms.TOL2, 3.5f);
    EXPECT_FLOAT_EQ(f.st->parms.TOL3, 4.75f);
    EXPECT_EQ(f.st->parms.NSYST[2], -1);
    EXPECT_EQ(f.st->parms.print_mid, 1);  // K = 1 in column 34
  }
  {
    // A value right-justified in its field, a full integer field after it.
    fixture f(with_end(problem("P", card_builder().at(71, "  8.0000").at(79, "30").str(), "", lines)));
    ASSERT_TRUE(f.read());
    EXPECT_FALSE(contains(f.st->out, "ERROR IN CARD"));
    EXPECT_FLOAT_EQ(f.st->parms.TOLG, 0.08f);
  }
  {
    // The same columns on a card that held a tab (a value moved there by
    // it): one value across the two fields, refused with the tab named.
    fixture f(with_end(problem("P", card_builder().at(71, "  8.0000").at(79, "30").str(), "", lines)));
    f.st->card_tabbed.assign(f.st->cards.size(), true);
    f.read();
    EXPECT_TRUE(contains(f.st->out, "THE VALUE 8.000030 IN COLUMNS 73-80 STANDS ACROSS TOLG")) << f.st->out;
    EXPECT_TRUE(contains(f.st->out, "THE CARD HOLDS A TAB")) << f.st->out;
  }
  {
    // Shifted by three, the value runs past the integer field: refused.
    fixture f(with_end(problem("P", card_builder().at(24, "   1.54060").str(), "", lines)));
    f.read();
    EXPECT_TRUE(contains(f.st->out, "STANDS ACROSS WAVEL (COLUMNS 21-30) AND LINCO (COLUMNS 31-32)")) << f.st->out;
  }
  {
    auto c = problem("P", card_builder().at(31, " 1").str(), "", lines);
    c.push_back(card_builder().at(1, "     100.0").at(11, "     150.0").at(21, "      40.0").at(31, "9").str());
    c.push_back(card_builder().at(1, "     120.0").at(11, "     180.0").str());
    c.emplace_back("");
    fixture f(with_end(c));
    ASSERT_TRUE(f.read());
    EXPECT_EQ(f.st->temres.n_combos, 2);
    EXPECT_FLOAT_EQ(f.st->temres.ros(1, 4), 9.0e8f);
  }
  {
    auto c = problem("P", card_builder().at(3, "X").str(), "", {});
    c.pop_back();
    for (auto& l : line_cards_with_texts(lines, "10")) c.push_back(l);
    fixture f(with_end(c));
    ASSERT_TRUE(f.read());
    EXPECT_EQ(f.st->lines.n_lines, 30);
    EXPECT_EQ(std::string(f.st->charcm.intensity[1].view()), "10");
    EXPECT_FALSE(contains(f.st->out, "ERROR IN CARD"));
  }
}

TEST(seraphy_reader, the_equality_limit_follows_the_closest_lines) {
  // Two lines 0.9 Q units apart among the first ones: a warning, and q_equal from their distance.
  auto v = oP().tth;
  const double lam = 1.5406;
  const double s = std::sin(v[5] * M_PI / 360), q6 = 1e4 * s * s / (lam * lam / 4) + 0.9;
  v.insert(v.begin() + 6, 2 * std::asin(std::sqrt(q6) * lam / 200) * 180 / M_PI);
  v.pop_back();
  fixture f(with_end(problem("CLOSE", "", "", v)));
  ASSERT_TRUE(f.read());
  const auto& L = f.st->lines;
  float m = 8.0f * std::max(L.q_obs[20] * 0.0005f, 0.8f);
  for (int i = 2; i <= L.n_lines; ++i) m = std::min(m, L.q_obs[i] - L.q_obs[i - 1]);
  EXPECT_NEAR(m, 0.9f, 0.02f);
  EXPECT_FLOAT_EQ(f.st->parms.q_equal, std::max(m / 8.0f, 0.5f));
  EXPECT_TRUE(contains(f.st->out, " THE DIFFERENCE IN Q-VALUES BETWEEN LINE   6 AND THE NEXT IS ONLY   0.9"));
  // Lines far apart: q_equal from the equality limit of Q20.
  fixture g(with_end(problem("APART", "", "", oP().tth)));
  ASSERT_TRUE(g.read());
  const auto& G = g.st->lines;
  float mg = 8.0f * std::max(G.q_obs[20] * 0.0005f, 0.8f);
  for (int i = 2; i <= G.n_lines; ++i) mg = std::min(mg, G.q_obs[i] - G.q_obs[i - 1]);
  EXPECT_FLOAT_EQ(g.st->parms.q_equal, std::max(mg / 8.0f, 0.5f));
}

TEST(seraphy_reader, blanks_inside_a_field_read_as_zeros) {
  // A zone card with a digit in column 31 only: a high quality figure.
  const std::string card1 = card_builder().at(31, " 1").str();
  auto cards = problem("ZONES", card1, "", oP().tth);
  cards.push_back(card_builder().at(1, "     100.0").at(11, "     150.0").at(21, "      40.0").at(31, "9").str());
  cards.push_back(card_builder().at(1, "     120.0").at(11, "     180.0").str());
  cards.push_back(card_builder().at(1, "     130.0").at(11, "     190.0").at(21, "      0.08").str());
  cards.emplace_back("");
  fixture f(with_end(cards));
  ASSERT_TRUE(f.read());
  auto& t = f.st->temres;
  ASSERT_EQ(t.n_combos, 3);
  EXPECT_FLOAT_EQ(t.ros(1, 4), 9.0e8f);  // "9" then nine blanks as zeros, one implied decimal
  EXPECT_FLOAT_EQ(t.ros(2, 3), 0.0f);    // two values: a line pair
  EXPECT_FLOAT_EQ(t.ros(3, 3), 0.08f);   // a rectangular zone
  EXPECT_TRUE(contains(f.st->out, " ** THE INPUT CONSISTED OF ONLY 3 ZONES."));
  EXPECT_TRUE(contains(f.st->out, " INPUT ZONE NR.  1   100.0   150.0    40.0********"));
}

TEST(seraphy_reader, one_given_zone_is_refused) {
  const std::string card1 = card_builder().at(31, " 1").str();
  auto cards = problem("ONE ZONE", card1, "", oP().tth);
  cards.push_back(card_builder().at(1, "     100.0").at(11, "     150.0").at(21, "      40.0").str());
  cards.emplace_back("");
  fixture f(with_end(cards));
  ASSERT_TRUE(f.read());
  EXPECT_EQ(f.st->lines.n_lines, 10);
  EXPECT_TRUE(contains(f.st->out, " **  ERROR,  THE INPUT CONSISTED OF ONLY ONE ZONE.  **"));
  // Its cards are read to their end: the END card comes next.
  EXPECT_FALSE(f.read());
  EXPECT_FALSE(f.st->ended_early);
  EXPECT_TRUE(contains(f.st->out, " END OF INPUT,  NORMAL END OF PROGRAM"));
}

TEST(seraphy_reader, trial_lattices_as_forms_or_direct_cells) {
  const std::string card1 = card_builder().at(43, " 2").str();
  auto cards = problem("LATTICES", card1, "", oP().tth);
  cards.push_back(card_builder().at(1, "    369.38").at(11, "    268.36").at(21, "    187.56").str());
  cards.push_back(card_builder()
                      .at(1, "      5.20")
                      .at(11, "      6.10")
                      .at(21, "      7.30")
                      .at(31, "     90.00")
                      .at(41, "    100.00")
                      .at(51, "     90.00")
                      .str());
  cards.emplace_back("");
  fixture f(with_end(cards));
  int NZ1 = 0, NZ2 = 0, NR = 0;
  ASSERT_TRUE(f.read(NZ1, NZ2, NR));
  EXPECT_EQ(NR, 2);
  auto& t = f.st->temres;
  EXPECT_FLOAT_EQ(t.ros(1, 1), 369.38f);  // a form is kept
  EXPECT_FLOAT_EQ(t.ros(1, 7), 99.0f);
  EXPECT_FLOAT_EQ(t.ros(2, 8), 2.0f);
  // Monoclinic direct cell: A = 1e4/(a sin beta)^2, E = -2e4 cos(beta)/(a c sin^2 beta).
  const double sb = std::sin(100 * M_PI / 180), cb = std::cos(100 * M_PI / 180);
  EXPECT_NEAR(t.ros(2, 1), 1e4 / (5.2 * 5.2 * sb * sb), 0.01);
  EXPECT_NEAR(t.ros(2, 2), 1e4 / (6.1 * 6.1), 0.01);
  EXPECT_NEAR(t.ros(2, 5), -2e4 * cb / (5.2 * 7.3 * sb * sb), 0.01);
  EXPECT_NEAR(t.ros(2, 4), 0.0, 1e-3);
  EXPECT_TRUE(contains(f.st->out, " INPUT LATTICE OF DIRECT CELL "));
  EXPECT_TRUE(contains(f.st->out, " LATTICE INPUT FINISHED, FIRST   2 WILL BE PROCESSED"));
  EXPECT_EQ(f.st->parms.LIST, 2);
}

TEST(seraphy_reader, the_roster_refuses_rows_beyond_its_size) {
  // NQ1 = NQ2 = 40 on 40 lines: hundreds of pairs; 150 are kept and the rest counted.
  std::vector<double> v;
  for (int i = 0; i < 40; ++i) v.push_back(10.0 + 1.7 * i + 0.013 * i * i);
  const std::string card1 = card_builder().at(35, "4040").str();
  const std::string card2 = card_builder().at(41, "      40.0").str();
  fixture f(with_end(problem("MANY PAIRS", card1, card2, v)));
  ASSERT_TRUE(f.read());
  EXPECT_EQ(f.st->lines.n_lines, 40);
  EXPECT_EQ(f.st->temres.n_combos, roster_rows);
  EXPECT_GT(f.st->roster_refused, 600);
  EXPECT_TRUE(contains(f.st->out, " LINE COMBINATIONS REFUSED: THE ROSTER HOLDS 150 ROWS **"));
  // NQ2 above the number of lines is cut to it.
  const std::string card1b = card_builder().at(35, " 399").str();
  fixture g(with_end(problem("NQ2", card1b, "", oP().tth)));
  ASSERT_TRUE(g.read());
  EXPECT_EQ(g.st->temres.NQ2, 30);
}

TEST(seraphy_reader, ntest_switches_the_test_output_by_point) {
  struct row { int NTST, point; int expected; };
  const row rows[] = {{0, 3, 0}, {3, 3, 1}, {3, 4, 0}, {99, 7, 1}, {33, 2, 0}, {33, 3, 1}, {33, 9, 1}, {20, 1, 1}};
  for (const row& r : rows) {
    seraphy_state st;
    st.parms.print_mid = 0;
    ntest(st, r.NTST, 1);  // remembers print_mid
    ntest(st, r.NTST, r.point);
    EXPECT_EQ(st.parms.print_test, r.expected) << r.NTST << " " << r.point;
    EXPECT_EQ(st.parms.print_mid, r.expected) << r.NTST << " " << r.point;
  }
}

TEST(seraphy_reader, srtlin_sorts_both_ways_and_drops_repeats) {
  seraphy_state st;
  const float v[] = {5, 3, 9, 3.00005f, 1, 7};
  st.lines.n_lines = 6;
  for (int i = 1; i <= 6; ++i) st.lines.q_obs[i] = v[i - 1];
  srtlin(st, 1);
  ASSERT_EQ(st.lines.n_lines, 5);
  const float up[] = {1, 3, 5, 7, 9};
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(st.lines.q_obs[i], up[i - 1]);
  srtlin(st, 0);
  for (int i = 1; i <= 5; ++i) EXPECT_FLOAT_EQ(st.lines.q_obs[i], up[5 - i]);
  EXPECT_TRUE(contains(st.out, " THE INPUT VALUE    3.00000 APPEARS TWICE "));
}

TEST(seraphy_reader, zerchk_reports_the_shift_of_a_shifted_list) {
  const peak_list z = find_list("cP_2_zero");
  ASSERT_FALSE(z.tth.empty());
  const std::string card1 = card_builder().at(33, "1").str();
  fixture f(with_end(problem("ZERO", card1, "", z.tth)));
  ASSERT_TRUE(f.read());
  EXPECT_TRUE(contains(f.st->out, " SHIFTS (X0.01)  -10   -9"));
  EXPECT_TRUE(contains(f.st->out, " NR OF FITS    "));
  EXPECT_TRUE(contains(f.st->out, " WARNING.  MESSING AROUND WITH MEDIOCRE DATA IS NO  (REPEAT NO)"));
}

}  // namespace
