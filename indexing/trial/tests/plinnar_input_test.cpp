// The problem reader: keyword cards, number conversion, line screening, the
// echo, the derived limits and the input faults.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "indexing/trial/plinnar_input.h"

using namespace plinnar;

namespace {

struct card_result {
  int status = 0;
  int iv[n_int_keys + 1] = {};
  float rv[n_real_keys + 1] = {};
  std::string table;
  std::size_t pos = 0;
};

card_result read_cards(const std::vector<std::string>& cards) {
  card_result r;
  input_file in;
  in.lines = cards;
  r.table = key_table_text;
  ffccr(r.table, r.iv, r.rv, first_real_key, r.status, in);
  r.pos = in.pos;
  return r;
}

plinnar_run run_of(const std::string& text) {
  plinnar_run run;
  run.in.path = "test.inp";
  run.in.lines = split_lines(text);
  return run;
}

// Key numbers in the table.
constexpr int k_merit = 21, k_use = 26, k_choice = 45, k_mono = 28;
constexpr int r_d1 = 1, r_wave = 6;

}  // namespace

TEST(PlinnarCards, TableOfCards) {
  struct row {
    std::vector<std::string> cards;
    int status;
    int key;       // integer key checked (0: none)
    int ivalue;
    int rkey;      // real key checked (0: none)
    float rvalue;
  };
  const row rows[] = {
      {{"MERIT=7,END*"}, 0, k_merit, 7, 0, 0},
      {{"C HOICE = 3 , END*"}, 0, k_choice, 3, 0, 0},                 // blanks inside a key
      {{"MERIT=7.6,END*"}, 4, k_merit, 7, 0, 0},                      // real for an integer: truncated
      {{"MERIT=-7.6,END*"}, 4, k_merit, -7, 0, 0},                    // toward zero
      {{"WAVE=1,END*"}, 5, 0, 0, r_wave, 1.0f},                       // integer for a real
      {{"D1=.0003,END*"}, 0, 0, 0, r_d1, 0.0003f},
      {{"D1=0.0003,MERIT=2.5,WAVE=2,END*"}, 5, 0, 0, r_d1, 0.0003f},  // the last status stays
      {{"MERIT=7,MERIT=8,END*"}, 2, k_merit, 7, 0, 0},                // repeated key
      {{"MERIX=7,END*"}, 2, 0, 0, 0, 0},                              // unknown key
      {{"MERIT,END*"}, 2, 0, 0, 0, 0},                                // no "="
      {{"=5,END*"}, 2, 0, 0, 0, 0},                                   // no key
      {{"MOLW=5,=5,END*"}, 2, 0, 0, 0, 0},
      {{"MERIT=+7,END*"}, 3, 0, 0, 0, 0},                             // "+" refused
      {{"D1=2E-4,END*"}, 3, 0, 0, 0, 0},                              // exponent refused
      {{"D1=1.2.3,END*"}, 3, 0, 0, 0, 0},
      {{"MERIT=1-2,END*"}, 0, k_merit, -12, 0, 0},                     // a minus anywhere
      {{"MERIT=99999999999,END*"}, 3, 0, 0, 0, 0},                    // beyond 32 bits
      {{"MERIT=,END*"}, 0, k_merit, 0, 0, 0},                         // empty value: 0
      {{"MONOGAMMAXX=1,END*"}, 1, 0, 0, 0, 0},                        // key of 11 characters
      {{"MERIT=1234567890123456,END*"}, 1, 0, 0, 0, 0},               // value of 16 characters
      {{"D1=0.0000000000000000000000002,END*"}, 1, 0, 0, 0, 0},           // item over 26 characters
      {{"MERIT=7,,USE=5,END*"}, 0, k_use, 5, 0, 0},                   // two commas
      {{"USE=1" + std::string(75, ' '), "2,END*"}, 0, k_use, 12, 0, 0},  // item across cards
      {{"MONO=", "120,", "END*"}, 0, k_mono, 120, 0, 0},
      {{"MERIT=7,END", "*"}, 0, k_merit, 7, 0, 0},                    // END* across cards
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.cards[0]);
    const auto got = read_cards(r.cards);
    EXPECT_EQ(got.status, r.status);
    if (r.key) {
      EXPECT_EQ(got.iv[r.key], r.ivalue);
    }
    if (r.rkey) {
      EXPECT_FLOAT_EQ(got.rv[r.rkey], r.rvalue);
    }
    EXPECT_EQ(got.table, key_table_text);  // restored on every exit
  }
}

TEST(PlinnarCards, EndOfInputBeforeEndCard) {
  const auto got = read_cards({"MERIT=7,", "USE=5,"});
  EXPECT_EQ(got.status, end_of_cards);
  EXPECT_EQ(got.table, key_table_text);
}

TEST(PlinnarCards, NumberConverter) {
  struct row {
    const char* text;
    int kind;
    int i;
    float r;
  };
  const row rows[] = {{"  12 ", 1, 12, 0}, {"-3", 1, -3, 0}, {"", 1, 0, 0}, {"1 2", 1, 12, 0},
                      {"2.5", 2, 0, 2.5f}, {"-.25", 2, 0, -0.25f}, {"5.", 2, 0, 5.0f}, {"--1", 3, 0, 0},
                      {"a", 3, 0, 0}, {"1e3", 3, 0, 0}, {"+1", 3, 0, 0}, {"1..", 3, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    int iv = 0, kind = 0;
    float rv = 0;
    atnc(iv, rv, 15, kind, r.text);
    EXPECT_EQ(kind, r.kind);
    if (kind == 1) {
      EXPECT_EQ(iv, r.i);
    }
    if (kind == 2) {
      EXPECT_FLOAT_EQ(rv, r.r);
    }
  }
  int digit = -1, bad = 0;
  atncs('7', digit, bad);
  EXPECT_EQ(digit, 7);
  EXPECT_EQ(bad, 0);
  atncs('x', digit, bad);
  EXPECT_EQ(bad, 1);
}

TEST(PlinnarInput, HeaderTitleLinesAndDefaults) {
  auto run = run_of(
      "! DATA FILE: x.dat\n! INSTRM:  5\nMY TITLE\n 10.5 a1\n 20.25 lab2 9 99\n 30.0\n0\nEND*\n");
  // The positions are taken as sin²θ (CHOICE 0): every one lies above 0.327.
  ASSERT_EQ(pwinl(run), read_status::refused);
  EXPECT_EQ(run.dd.instrm_code, 5);
  EXPECT_EQ(run.dd.line_label[1], "a1  ");
  EXPECT_EQ(run.dd.line_label[2], "lab2");
  EXPECT_FLOAT_EQ(run.dd.int_input[2], 99.0f);
  EXPECT_EQ(run.ts.n_lines, 3);
  EXPECT_EQ(run.ts.USE, 0);
}

TEST(PlinnarInput, ReadsOneProblem) {
  std::string text = "! DATA FILE: x.dat\n! INSTRM:  5\nMY TITLE\n";
  // 25 lines in sin²θ, ascending, none a higher order of another.
  for (int i = 1; i <= 25; ++i) text += std::to_string(0.011 * i + 0.0003 * i * i) + (i == 2 ? " a1\n" : "\n");
  text += "0\nCHOICE=0,IDIV=0,\nEND*\n";
  auto run = run_of(text);
  ASSERT_EQ(pwinl(run), read_status::ok);
  const auto& ts = run.ts;
  EXPECT_EQ(run.dd.instrm_code, 5);
  EXPECT_EQ(ts.n_lines, 25);
  EXPECT_EQ(ts.USE, 19);
  EXPECT_EQ(ts.IQ, 16);
  EXPECT_EQ(run.dd.line_label[2], "a1  ");
  EXPECT_EQ(ts.id1, 20);
  EXPECT_EQ(ts.id2, 40);
  EXPECT_EQ(ts.isq_test[1], static_cast<int>(ts.sin2_obs[1] * 100000 + 0.5f));
  EXPECT_EQ(ts.isq_limit, ts.isq_test[19] + 60);
  EXPECT_EQ(ts.stage, 1);
  EXPECT_EQ(ts.final_mode, 3);
  EXPECT_EQ(ts.tric_mode, 1);
  EXPECT_FLOAT_EQ(ts.sin2_min, 1.5405981f * 1.5405981f / (4 * 625.0f));
  EXPECT_NE(run.io.out.find("MY TITLE\n"), std::string::npos);
  EXPECT_NE(run.io.out.find(" NUMBER OF TEST LINES=   19 IQ REQUIRED=   16\n"), std::string::npos);
  EXPECT_NE(run.io.out.find(" D1=  0.000200 SSQTL=  0.050000 D2=  0.000400 WAVE=  1.540598\n"), std::string::npos);
  EXPECT_NE(run.io.out.find(" MAX CELL EDGE= 25.0 MAX CELL VOLUME=    2000.0\n"), std::string::npos);
  EXPECT_EQ(run.io.out, run.io.cnd);
  EXPECT_EQ(run.io.main_window[1], " OPTIMIZED CODE - VERSION JANUARY 1990");
}

TEST(PlinnarInput, NoHeaderAndASecondProblem) {
  auto run = run_of(
      "FIRST\n0.01\n0.02\n0.03\n0.05\n0.06\n0\nIDIV=0,CONTINUE=1,\nEND*\n"
      "SECOND\n0.012\n0.022\n0.031\n0.052\n0.066\n0\nIDIV=0,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.dd.instrm_code, -99);
  EXPECT_EQ(run.ts.CONTINUE, 1);
  EXPECT_EQ(run.ts.n_lines, 5);
  run.ts.n_stored = 4;  // left by the first problem's search
  run.ts.stage = 6;
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_NE(run.io.out.find("SECOND\n"), std::string::npos);
  EXPECT_EQ(run.ts.CONTINUE, 0);
  EXPECT_FLOAT_EQ(run.ts.sin2_obs[1], 0.012f);
  EXPECT_EQ(run.ts.n_stored, 0);
  EXPECT_EQ(run.ts.stage, 1);
}

TEST(PlinnarInput, ChoiceConversionsAndSorting) {
  // d-spacings come in descending d: ascending after conversion, labels follow.
  auto run = run_of("D\n 4.0 big\n 3.1 mid\n 2.3 small\n 1.7\n 1.45\n0\nCHOICE=4,IDIV=0,WAVE=1.5,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  const float w = 1.5f * 1.5f * 0.25f;
  EXPECT_FLOAT_EQ(run.ts.sin2_obs[1], w / 16.0f);
  EXPECT_FLOAT_EQ(run.ts.sin2_obs[3], w / (2.3f * 2.3f));
  EXPECT_EQ(run.dd.line_label[1], "big ");
  EXPECT_EQ(run.dd.line_label[3], "smal");
  // The echo keeps the input order and the value as read.
  EXPECT_LT(run.io.out.find("        4.000000   big"), run.io.out.find("        3.100000   mid"));
  auto r2 = run_of("T\n 90.0\n 60.0\n 100.0\n 110.0\n 120.0\n0\nCHOICE=3,IDIV=0,END*\n");
  ASSERT_EQ(pwinl(r2), read_status::ok);
  EXPECT_NEAR(r2.ts.sin2_obs[2], 0.5f, 1e-6);
}

TEST(PlinnarInput, HigherOrdersScreened) {
  // Line 3 is the second order of line 1 (4x), line 5 its third (9x).
  auto run = run_of("H\n0.0100\n0.0230\n0.0400\n0.0610\n0.0900\n0.1130\n0.1270\n0.1390\n0\nCHOICE=0,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.tp.n_removed, 2);
  EXPECT_EQ(run.ts.n_lines, 6);
  EXPECT_EQ(run.rm.n_all, 8);
  EXPECT_FLOAT_EQ(run.rm.sin2_all[3], 0.04f);
  EXPECT_FLOAT_EQ(run.ts.sin2_obs[3], 0.061f);
  EXPECT_NE(run.io.out.find(" LINE NUMBER=  3 SHOULD NOT BE INCLUDED IN THE Plinnar\n BASE LINE SETS. SINE SQUARE "
                            "THETA FOR THIS LINE =  4\n TIMES SINE SQUARE THETA FOR LINE NUMBER =  1\n"),
            std::string::npos);
  // After the first removal the count before it names the old line 5.
  EXPECT_NE(run.io.out.find(" LINE NUMBER=  5 SHOULD NOT"), std::string::npos);
  EXPECT_EQ(run.ts.USE, 6);
  EXPECT_EQ(run.ts.IQ, 3);
}

TEST(PlinnarInput, FourthOrderScreened) {
  // Line 4 is the fourth order (16x) of line 1; nothing else is an order.
  auto run = run_of("H\n0.0050\n0.0230\n0.0610\n0.0800\n0.1130\n0.1270\n0.1390\n0\nCHOICE=0,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.tp.n_removed, 1);
  EXPECT_EQ(run.ts.n_lines, 6);
  EXPECT_NE(run.io.out.find(" LINE NUMBER=  4 SHOULD NOT BE INCLUDED IN THE Plinnar\n BASE LINE SETS. SINE SQUARE "
                            "THETA FOR THIS LINE = 16\n TIMES SINE SQUARE THETA FOR LINE NUMBER =  1\n"),
            std::string::npos);
  EXPECT_FLOAT_EQ(run.ts.sin2_obs[4], 0.113f);
}

TEST(PlinnarInput, AdjustmentByHigherOrders) {
  // Line 1 at 0.01002 is corrected from its fourth order 0.0400 (0.04008 / 4 = 0.01).
  plinnar_run run;
  auto& ts = run.ts;
  const float v[] = {0, 0.01002f, 0.023f, 0.0400f, 0.061f, 0.072f, 0.083f, 0.094f, 0.105f};
  for (int i = 1; i <= 8; ++i) ts.sin2_obs[i] = v[i];
  ts.n_lines = 8;
  ts.D1 = 0.0002f, ts.SSQTL = 0.05f, ts.D2 = 0.0004f;
  int use = 8, iq = 5;
  pdiv(run, 1, use, iq);
  EXPECT_FLOAT_EQ(run.rm.sin2_all[1], 0.01f);
  EXPECT_EQ(ts.n_lines, 7);
}

TEST(PlinnarInput, UseAndIqDefaults) {
  struct row {
    int n;
    int removed;   // higher orders placed among the first lines
    int use, iq;
  };
  const row rows[] = {{25, 0, 19, 16}, {25, 2, 19, 16}, {20, 2, 18, 15}, {10, 0, 10, 7}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.n * 10 + r.removed);
    std::string text = "U\n";
    // A low line, its second and third orders as the removed ones, then lines
    // with no order among the first seven.
    std::vector<double> v = {0.004};
    for (int i = 1; i <= r.n - 1 - r.removed; ++i) v.push_back(0.0107 * i + 0.00031 * i * i);
    if (r.removed >= 1) v.push_back(0.016);
    if (r.removed >= 2) v.push_back(0.036);
    for (double x : v) text += std::to_string(x) + "\n";
    text += "0\nIDIV=0,END*\n";
    auto run = run_of(text);
    ASSERT_EQ(pwinl(run), read_status::ok);
    EXPECT_EQ(run.ts.USE, r.use);
    EXPECT_EQ(run.ts.IQ, r.iq);
  }
}

TEST(PlinnarInput, GivenUseAboveTwentyIsBounded) {
  std::string text = "U\n";
  for (int i = 1; i <= 30; ++i) text += std::to_string(0.0107 * i + 0.0001 * i * i) + "\n";
  text += "0\nIDIV=0,USE=25,END*\n";
  auto run = run_of(text);
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.ts.USE, 20);
  EXPECT_EQ(run.ts.isq_limit, run.ts.isq_test[20] + 60);
}

TEST(PlinnarInput, TestLineAboveTheLimit) {
  std::string text = "L\n";
  for (int i = 1; i <= 11; ++i) text += std::to_string(0.02 * i + 0.0008 * i * i) + "\n";
  text += "0.40\n0.45\n0\nIDIV=0,END*\n";
  auto run = run_of(text);
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.ts.USE, 11);
  EXPECT_EQ(run.ts.IQ, 8);
  EXPECT_NE(run.io.out.find(" NUMBER OF LINES WITH SQ LESS THAN 0.327 NOT EQUAL TO   13\n"), std::string::npos);
  // Every line above the limit: the problem is refused.
  auto r2 = run_of("L\n0.40\n0.45\n0.5\n0\nIDIV=0,END*\n");
  EXPECT_EQ(pwinl(r2), read_status::refused);
}

TEST(PlinnarInput, NegativeVolumeAndDensity) {
  auto run = run_of("V\n0.01\n0.02\n0.03\n0.05\n0.06\n0\nIDIV=0,VOL=-1000,DENS=2.0,MOLW=150,EDENS=0.1,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.tp.neg_vol, 1);
  EXPECT_EQ(run.ts.MONO, 135);
  EXPECT_EQ(run.ts.MONOSET, 7);
  EXPECT_FLOAT_EQ(run.ts.VOL, 500.0f);
  EXPECT_FLOAT_EQ(run.tp.vol_full, 1000.0f);
  EXPECT_EQ(run.tp.vol_phase, 1);
  EXPECT_NEAR(run.ts.cos2_beta_x4, 2.0f, 1e-5);
  // Z * 150 / (0.6023 * 2.1) <= 1000 up to Z = 8.
  EXPECT_EQ(run.ts.n_z, 9);
  EXPECT_NE(run.io.out.find(" MOLAR WEIGHT=   150.000 DENSITY=     2.000\n MAX. DENSITY DEVIATION=     0.100\n"),
            std::string::npos);
}

TEST(PlinnarInput, DensityWithoutMolarWeightEnds) {
  auto run = run_of("V\n0.01\n0.02\n0.03\n0.05\n0.06\n0\nIDIV=0,DENS=2.0,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.ts.n_z, 0);
  auto r2 = run_of("V\n0.01\n0.02\n0.03\n0.05\n0.06\n0\nIDIV=0,DENS=2.0,MOLW=0.001,END*\n");
  ASSERT_EQ(pwinl(r2), read_status::ok);
  EXPECT_EQ(r2.ts.n_z, 100);
}

TEST(PlinnarInput, MoreThanAHundredLines) {
  std::string text = "M\n";
  for (int i = 130; i >= 1; --i) text += std::to_string(0.011 * i + 0.0003 * i * i) + "\n";
  text += "0\nIDIV=0,END*\n";
  auto run = run_of(text);
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.ts.n_lines, 100);
  EXPECT_EQ(run.dd.n_dropped, 30);
  EXPECT_NEAR(run.ts.sin2_obs[1], 0.0113f, 1e-7);
  EXPECT_NEAR(run.ts.sin2_obs[100], 4.1f, 1e-5);
  EXPECT_NE(run.io.out.find(" MORE THAN 100 LINES:   30 HIGHEST LINES DROPPED\n"), std::string::npos);
}

TEST(PlinnarInput, Faults) {
  {  // no END*: a reading error at the last card
    auto run = run_of("T\n0.01\n0.02\n0\nMERIT=5,\n");
    EXPECT_EQ(pwinl(run), read_status::reading_error);
    ASSERT_EQ(run.io.boxes.size(), 1u);
    EXPECT_EQ(run.io.boxes[0], " ! ERROR READING THE test.inp FILE AT LINE  5: THE FILE ENDS BEFORE THE END* CARD !");
    EXPECT_TRUE(run.io.stopped);
  }
  {  // the file ends inside the observed lines
    auto run = run_of("T\n0.01\n0.02\n");
    EXPECT_EQ(pwinl(run), read_status::reading_error);
    EXPECT_EQ(run.io.boxes[0], " ! ERROR READING THE test.inp FILE AT LINE  3: THE FILE ENDS INSIDE THE LIST OF LINES !");
  }
  {  // a bad card stops with the three lines
    auto run = run_of("T\n0.01\n0.02\n0\nMERIT=5,MERIT=6,END*\n");
    EXPECT_EQ(pwinl(run), read_status::card_error);
    EXPECT_NE(run.io.cnd.find(" **ERROR** PROGRAM CONTROL CARD INVALID.\n PROBABLY MISSING COMMA OR DELIMITER "
                              "KEYWORD\n OR UNIDENTIFIED KEYWORD.\n"),
              std::string::npos);
    EXPECT_EQ(run.io.info_window.back(), " OR UNIDENTIFIED KEYWORD.");
  }
  {  // a data line that is no number ends the list like a 0
    auto run = run_of("T\n0.01\n0.02\n0.03\n0.05\nxyz\nIDIV=0,END*\n");
    EXPECT_EQ(pwinl(run), read_status::ok);
    EXPECT_EQ(run.ts.n_lines, 4);
  }
}

// A number that is no value (NaN, beyond a float) or none its field can mean
// is an error naming the line and field, before any search.
TEST(PlinnarInput, ValuesNoFieldCanHold) {
  struct row {
    const char* text;
    const char* box;
  };
  const row rows[] = {
      {"T\n0.01\n2.1E70\n0.03\n0\nIDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  3: THE POSITION IS NOT A NUMBER !"},
      {"T\n0.01\n0.02 ab 1 nan\n0.03\n0\nIDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  3: THE INTENSITY IS NOT A NUMBER !"},
      {"T\n10\n200\n30\n0\nCHOICE=3,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  3: THE POSITION IS A 2THETA OUTSIDE 0 TO 180 DEGREES !"},
      {"T\n10\n95\n30\n0\nCHOICE=2,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  3: THE POSITION IS A THETA OUTSIDE 0 TO 90 DEGREES !"},
      {"T\n10\n20\n90\n0\nCHOICE=2,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  4: THE POSITION IS A THETA OUTSIDE 0 TO 90 DEGREES !"},
      {"T\n10\n180\n30\n0\nCHOICE=3,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  3: THE POSITION IS A 2THETA OUTSIDE 0 TO 180 DEGREES !"},
      {"T\n10\n20\n30\n0\nCHOICE=3,WAVE=500.0,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  6: THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A !"},
      {"T\n10\n20\n30\n0\nCHOICE=3,WAVE=0.001,IDIV=0,END*\n",
       " ! ERROR READING THE test.inp FILE AT LINE  6: THE WAVELENGTH IS OUTSIDE 0.01 TO 100 A !"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    auto run = run_of(r.text);
    EXPECT_EQ(pwinl(run), read_status::reading_error);
    ASSERT_EQ(run.io.boxes.size(), 1u);
    EXPECT_EQ(run.io.boxes[0], r.box);
    EXPECT_TRUE(run.io.stopped);
  }
  // Values just inside the limits, and d-spacings below 1 A, are lines.
  auto run = run_of("T\n10\n20\n179.9\n0\nCHOICE=3,WAVE=100.0,IDIV=0,END*\n");
  EXPECT_NE(pwinl(run), read_status::reading_error);
  run = run_of("T\n89.9\n20\n10\n0\nCHOICE=2,WAVE=0.01,IDIV=0,END*\n");
  EXPECT_NE(pwinl(run), read_status::reading_error);
  run = run_of("T\n2.5\n1.2\n0.9\n0.8\n0\nCHOICE=4,WAVE=0.7,IDIV=0,END*\n");
  EXPECT_NE(pwinl(run), read_status::reading_error);
  EXPECT_EQ(run.ts.n_lines, 4);
}

TEST(PlinnarInput, DataLineWords) {
  auto run = run_of("T\n10.5 a1\n12.5 7 800\n13.5 lab 7 900 1\n14.5\n15.5\n0\nIDIV=0,CHOICE=3,END*\n");
  ASSERT_EQ(pwinl(run), read_status::ok);
  EXPECT_EQ(run.dd.line_label[1], "a1  ");
  EXPECT_FLOAT_EQ(run.dd.int_input[2], 800.0f);
  EXPECT_FLOAT_EQ(run.dd.pos_input[2], 12.5f);
  EXPECT_EQ(run.dd.line_label[3], "lab ");
  EXPECT_FLOAT_EQ(run.dd.int_input[3], 900.0f);
  EXPECT_EQ(run.dd.has_intensities, 0);  // the last line read had one word
}

// The fuzz entry reads problem after problem while CONTINUE asks for one, and
// stops at the first that cannot be read.
TEST(PlinnarInput, FuzzEntryRunsEveryProblem) {
  using rs = read_status;
  EXPECT_EQ(fuzz_read_input("A\n0.01\n0.02\n0.03\n0.04\n0\nCONTINUE=1,END*\nB\n0.01\n0\nCONTINUE=1,END*\n"),
            (std::vector<rs>{rs::ok, rs::ok}));
  EXPECT_EQ(fuzz_read_input(""), (std::vector<rs>{rs::reading_error}));
  EXPECT_EQ(fuzz_read_input("\n\n\n\n"), (std::vector<rs>{rs::reading_error}));
}

// The example with a card value that is no number, or a position that does
// not read: the card error is on the main window (the console of a script
// run) with its line and file, not in the listings alone.
TEST(PlinnarInput, ACardErrorIsOnTheMainWindowWithItsLine) {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/examples/plinnar/tP_2_errors.inp");
  std::vector<std::string> lines;
  for (std::string l; std::getline(f, l);) lines.push_back(l);
  std::size_t choice = 0;
  while (choice < lines.size() && lines[choice].rfind("CHOICE", 0) != 0) ++choice;
  ASSERT_LT(choice, lines.size());
  auto text_of = [](const std::vector<std::string>& v) {
    std::string t;
    for (const std::string& l : v) t += l + "\n";
    return t;
  };
  {
    auto run = run_of(text_of(lines));
    EXPECT_EQ(pwinl(run), read_status::ok);
  }
  {
    std::vector<std::string> bad = lines;
    bad[choice] = "CHOICE=3,WAVE=abc,";
    auto run = run_of(text_of(bad));
    EXPECT_EQ(pwinl(run), read_status::card_error);
    EXPECT_NE(std::find(run.io.main_window.begin(), run.io.main_window.end(),
                        " **ERROR** PROGRAM CONTROL CARD INVALID AT LINE " + std::to_string(choice + 1) +
                            " OF test.inp: CHOICE=3,WAVE=abc,"),
              run.io.main_window.end());
  }
  {
    std::vector<std::string> bad = lines;
    bad[3] = "    16.1x040";
    auto run = run_of(text_of(bad));
    EXPECT_EQ(pwinl(run), read_status::card_error);
    const auto& w = run.io.main_window;
    const auto at = std::find_if(w.begin(), w.end(), [](const std::string& l) {
      return l.rfind(" **ERROR** PROGRAM CONTROL CARD INVALID AT LINE ", 0) == 0 &&
             l.find(" OF test.inp: ") != std::string::npos;
    });
    ASSERT_NE(at, w.end()) << (w.empty() ? std::string() : w.back());
    ASSERT_NE(at + 1, w.end());
    EXPECT_EQ(*(at + 1), " THE LIST OF LINES ENDED AT LINE 4: 16.1x040");
  }
}
