// The .BXR reader: head lines, defaults, the error-line forms, the zero
// control, the units of the positions and the reading errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using bextral_test::scratch;
using bextral_test::write_file;

namespace {
struct read_result {
  std::unique_ptr<dichotomy_state> st;
  bxr_input in;
  bool ok = false;
};

read_result read_text(const std::string& text) {
  read_result r;
  r.st = new_dichotomy_state();
  const std::string path = scratch("read.bxr");
  write_file(path, text);
  r.ok = read_input(*r.st, path, r.in);
  std::remove(path.c_str());
  return r;
}

const char* body = "5 2 1 1 1 1 1 0\n0 0 0 0 0 0 0\n0 0 0 0\n";
const char* lines5 = "20.0\n28.5\n35.1\n40.8\n45.9\n";
}  // namespace

TEST(BextralInput, HeadLinesAndInstrument) {
  auto r = read_text(std::string("my title\n") + body + "0 0\n" + lines5);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.st->win.instrm, -99);
  EXPECT_EQ(r.st->ucp.substr(0, r.st->ucp.find('\n')), "   . INSTRM:-99");
  // The column head of the solution lines (122 characters) and its rule.
  const std::string head = r.st->ucp.substr(r.st->ucp.find('\n') + 1);
  EXPECT_EQ(head.find('\n'), 122u);
  EXPECT_EQ(head.substr(123), std::string(125, '-') + "\n");
  EXPECT_EQ(r.in.title, "my title");
  EXPECT_EQ(r.st->c.ntot, 5);

  auto h = read_text(std::string("# plotter\n# more\ndata.dat\n! INSTRM:  2 Bragg-Brentano\nthe title\n") + body + "0 0\n" +
                     lines5);
  ASSERT_TRUE(h.ok);
  EXPECT_EQ(h.st->win.instrm, 2);
  EXPECT_EQ(h.in.title, "the title");
}

TEST(BextralInput, DefaultsAndConversions) {
  auto r = read_text(std::string("t\n") + body + "0 0\n" + lines5);
  ASSERT_TRUE(r.ok);
  const auto& c = r.st->c;
  EXPECT_FLOAT_EQ(r.in.wave, 1.540598f);
  EXPECT_FLOAT_EQ(r.in.eps, 0.03f);
  EXPECT_FLOAT_EQ(r.st->jcount.eps2th, 0.045f);
  EXPECT_FLOAT_EQ(r.st->jcount.fommin, 10.0f);
  EXPECT_FLOAT_EQ(r.st->amaxdd.amax, 25.0f);
  EXPECT_FLOAT_EQ(c.volmax, 2500.0f);
  EXPECT_FLOAT_EQ(r.in.betamax, 125.0f);
  EXPECT_EQ(c.nimp1, 1);
  // 2-theta 20 degrees: d = lambda / (2 sin 10).
  const double d = 1.540598 / (2 * std::sin(10 * M_PI / 180));
  EXPECT_NEAR(c.dobs[1], d, 1e-5);
  EXPECT_NEAR(c.qobs[1], 1 / (d * d), 1e-6);
  EXPECT_NEAR(c.dqobs[1], 2 * c.ddobs[1] / (d * d * d), 1e-9);
  EXPECT_NEAR(c.ddobs[1], d * 0.015 * M_PI / 180 / std::tan(10 * M_PI / 180), 1e-7);
}

TEST(BextralInput, NlinesLimitAndCapacity) {
  std::string many;
  for (int i = 0; i < 160; ++i) many += ffmt("(F8.3)", 10.0 + 0.5 * i);
  auto r = read_text("t\n60 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + many);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.st->c.nlines, 50);
  EXPECT_EQ(r.st->c.ntot, 150);  // the capacity: the rest is not stored, and the window says so
  EXPECT_EQ(r.in.lines_dropped, 10);
  EXPECT_EQ(r.st->win.lines.front(), " Only the first 50 lines will be considered !");
  EXPECT_NE(r.st->win.lines.back().find("150"), std::string::npos);
  // N above the lines of the file becomes their count.
  auto s = read_text("t\n20 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + std::string(lines5));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.st->c.nlines, 5);
  EXPECT_EQ(s.st->jcount.nfirst, 5);
}

TEST(BextralInput, ErrorLineForms) {
  struct row { std::string line; bool ok; float eps, fom; int nimp; float zero; int zref, extra; };
  const row rows[] = {
      {"0.02 15 ! two values and a comment", true, 0.02f, 15, 0, 0, 0, 0},
      {"0.02 15 1", true, 0.02f, 15, 0, 0, 0, 1},
      {"0.02 15 -2 0.05 1", true, 0.02f, 15, -2, 0.05f, 1, 0},
      {"0.02 15 -2 0.05 1 1", true, 0.02f, 15, -2, 0.05f, 1, 1},
      {"0.02 15 -2 0.05", false, 0, 0, 0, 0, 0, 0},
      {"0.02 15 -2 0.05 1 1 7", false, 0, 0, 0, 0, 0, 0},
      {"0.02 15 x 0.05 1", false, 0, 0, 0, 0, 0, 0},
  };
  for (const row& w : rows) {
    const std::string extra = w.extra ? " 1 0.5\n" : "\n";
    std::string obs;
    // Nine lines: enough for every search with two lines tolerated unindexed
    // and the zero-point shift refined.
    for (const char* p : {"20.0", "28.5", "35.1", "40.8", "45.9", "51.2", "55.7", "60.3", "64.9"})
      obs += std::string(p) + extra;
    auto r = read_text(std::string("t\n9") + (body + 1) + w.line + "\n" + obs);
    EXPECT_EQ(r.ok, w.ok) << w.line;
    if (!w.ok) {
      ASSERT_EQ(r.st->win.boxes.size(), 1u) << w.line;
      EXPECT_NE(r.st->win.boxes[0].find("FILE AT LINE  5!"), std::string::npos) << r.st->win.boxes[0];
      EXPECT_TRUE(r.st->win.stopped);
      continue;
    }
    EXPECT_FLOAT_EQ(r.in.eps, w.eps);
    EXPECT_FLOAT_EQ(r.st->jcount.fommin, w.fom);
    EXPECT_EQ(r.in.nimp, w.nimp);
    EXPECT_FLOAT_EQ(r.in.zeroin, w.zero);
    EXPECT_EQ(r.st->jcount.izeroref, w.zref);
    EXPECT_EQ(r.in.iextra, w.extra);
    EXPECT_EQ(r.st->c.nimp1, std::abs(w.nimp) + 1);
    EXPECT_EQ(r.st->i_optimiz.ioptim, w.nimp < 0 ? 1 : 0);
    if (w.extra) {
      EXPECT_FLOAT_EQ(r.st->win.obs_val[3], 0.5f);
    }
  }
  // Fewer than two values: the listing and the window say so, and the run ends.
  auto r = read_text(std::string("t\n") + body + "0.02\n" + lines5);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.st->ind, " ERROR IN READING !\n");
  EXPECT_EQ(r.st->win.lines.back(), " ERROR IN READING !");
  EXPECT_EQ(r.st->win.end_boxes, 1);
}

TEST(BextralInput, ZeroControl) {
  struct row { float zero; bool ok; bool given; int mode; };
  const row rows[] = {{0.6f, false, false, 0}, {0.5f, true, true, 0}, {1.0f, true, false, 1},
                      {-1.0f, true, false, -1}, {1.2f, false, false, 0}, {0.0f, true, false, 0}};
  for (const row& w : rows) {
    auto r = read_text(std::string("t\n") + body + ffmt("('0.03 10 0 ',F6.3,' 0')", w.zero) + lines5);
    EXPECT_EQ(r.ok, w.ok) << w.zero;
    if (!w.ok) {
      EXPECT_EQ(r.st->win.lines.back(), "  Error in reading : too big value for zero !");
      continue;
    }
    EXPECT_EQ(r.in.zero_given, w.given) << w.zero;
    EXPECT_EQ(r.in.zero_mode, w.mode) << w.zero;
  }
}

TEST(BextralInput, UnitsOfThePositions) {
  const double wave = 1.540598;
  const double d[5] = {4.4363, 3.1293, 2.5547, 2.2097, 1.9754};
  auto expect_d = [&](const read_result& r, const char* what) {
    ASSERT_TRUE(r.ok) << what;
    for (int i = 1; i <= 5; ++i) EXPECT_NEAR(r.st->c.dobs[i], d[i - 1], 2e-4 * d[i - 1]) << what << " line " << i;
  };
  std::string th, tth, dd, dinc, q;
  for (int i = 0; i < 5; ++i) {
    const double t = std::asin(wave / (2 * d[i])) * 180 / M_PI;
    th += ffmt("(F10.5)", t);
    tth += ffmt("(F10.5)", 2 * t);
    dd += ffmt("(F10.5)", d[i]);
    dinc = ffmt("(F10.5)", d[i]) + dinc;
    q += ffmt("(F12.5)", 1e4 / (d[i] * d[i]));  // the plotters' unit, 1E4/d**2
  }
  expect_d(read_text("t\n5 1 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + th), "theta");
  expect_d(read_text("t\n5 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + tth), "2-theta");
  expect_d(read_text("t\n5 3 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + dd), "d");
  expect_d(read_text("t\n5 3 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + dinc), "increasing d, turned round");
  auto rq = read_text("t\n5 4 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + q);
  expect_d(rq, "Q");
  // The single error of 0.03 degrees 2-theta expressed in every unit gives the
  // same Q error.
  auto r2 = read_text("t\n5 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n" + tth);
  for (int i = 1; i <= 5; ++i) EXPECT_NEAR(rq.st->c.dqobs[i], r2.st->c.dqobs[i], 1e-3 * r2.st->c.dqobs[i]);
}

TEST(BextralInput, ReadingErrors) {
  struct row { std::string text; std::string box; };
  const row rows[] = {
      {"t\n5 2 1 x 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n20\n", "AT LINE  2!"},
      {"t\n5 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n20\n30\nabc\n", "AT LINE  8!"},
      {"t\n5 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n20\n-3\n", "AT LINE  7!"},      // 2-theta not above 0
      {"t\n5 3 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n4.0\n0.7\n", "AT LINE  7!"},    // d below lambda/2
      {"t\n5 2 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n", "AT LINE  6!"},             // no observed line
      {"t\n5 7 1 0 0 0 0 0\n0 0 0 0 0 0 0\n0 0 0 0\n0 0\n20\n", "AT LINE  2!"},          // no such unit
      {"t\n5 2 1 0 0 0 0 0\n", "AT LINE  3!"},
  };
  for (const row& w : rows) {
    auto r = read_text(w.text);
    EXPECT_FALSE(r.ok) << w.text;
    ASSERT_EQ(r.st->win.boxes.size(), 1u) << w.text;
    EXPECT_NE(r.st->win.boxes[0].find(w.box), std::string::npos) << r.st->win.boxes[0];
    EXPECT_TRUE(r.st->win.stopped);
  }
  auto st = new_dichotomy_state();
  bxr_input in;
  EXPECT_FALSE(read_input(*st, scratch("missing.bxr"), in));
  ASSERT_EQ(st->win.boxes.size(), 1u);
  EXPECT_EQ(st->win.boxes[0].rfind(" ! ERROR OPENING THE ", 0), 0u);
}

// A file cut inside its last position (no line end, a line shorter than the one
// before) is a reading error of that line; a whole last line without its line
// end reads.
TEST(BextralInput, AFileCutInsideItsLastLine) {
  const std::string head = std::string("cut\n") + body + "0.03 10\n";
  auto whole = read_text(head + "20.0\n28.5\n35.1\n40.8\n45.9");
  EXPECT_TRUE(whole.ok);
  auto cut = read_text(head + "20.0\n28.5\n35.1\n40.8\n4");
  EXPECT_FALSE(cut.ok);
  ASSERT_EQ(cut.st->win.boxes.size(), 1u);
  EXPECT_NE(cut.st->win.boxes[0].find("read.bxr FILE AT LINE 10!"), std::string::npos) << cut.st->win.boxes[0];
}

// Each search needs its cell's parameters plus two lines, plus the lines
// tolerated unindexed and one for a zero-point shift refined with the cell: a
// search the lines are too few for is left out, said with the number it
// needs; an input too short for every search asked for is refused.
TEST(BextralInput, ASearchTheLinesAreTooFewForIsLeftOut) {
  struct row {
    const char* flags;
    const char* error_line;
    int lines;
    const char* kept;  // the flags left, cub tet hex ort mon tri
    bool ok;
    int needs;  // the number the first message names (0: no message)
  };
  const row rows[] = {
      {"1 1 1 1 1 0", "0 0", 6, "1 1 1 1 1 0", true, 0},
      {"1 1 1 1 1 0", "0 0", 5, "1 1 1 1 0 0", true, 6},
      {"0 0 0 1 0 0", "0 0", 4, "0 0 0 0 0 0", false, 5},
      {"0 0 0 1 0 0", "0 0", 5, "0 0 0 1 0 0", true, 0},
      {"0 0 0 0 0 1", "0 0", 7, "0 0 0 0 0 0", false, 8},
      {"0 0 0 0 0 1", "0 0", 8, "0 0 0 0 0 1", true, 0},
      {"1 0 0 0 0 0", "0 0", 2, "0 0 0 0 0 0", false, 3},
      {"1 1 0 0 0 0", "0 0", 3, "1 0 0 0 0 0", true, 4},
      // two lines tolerated unindexed; a zero-point shift refined
      {"0 0 0 1 0 0", "0 0 -2 0 0", 6, "0 0 0 0 0 0", false, 7},
      {"0 0 0 1 0 0", "0 0 -2 0 0", 7, "0 0 0 1 0 0", true, 0},
      {"0 0 0 1 0 0", "0 0 0 0 1", 5, "0 0 0 0 0 0", false, 6},
  };
  const char* positions[] = {"20.0", "28.5", "35.1", "40.8", "45.9", "51.2", "55.7", "60.3", "64.9"};
  for (const row& r : rows) {
    std::string text = "t\n" + std::to_string(r.lines) + " 2 " + r.flags + "\n0 0 0 0 0 0 0\n0 0 0 0\n" + r.error_line + "\n";
    for (int i = 0; i < r.lines; ++i) text += std::string(positions[i]) + "\n";
    auto got = read_text(text);
    const std::string what = std::string(r.flags) + " on " + std::to_string(r.lines) + " lines, " + r.error_line;
    EXPECT_EQ(got.ok, r.ok) << what;
    const bxr_input& in = got.in;
    char kept[32];
    std::snprintf(kept, sizeof kept, "%d %d %d %d %d %d", in.flagcub != 0, in.flagtet != 0, in.flaghex != 0,
                  in.flagort != 0, in.flagmon != 0, in.flagtri != 0);
    if (r.ok) EXPECT_EQ(std::string(kept), r.kept) << what;
    std::string said;
    for (const std::string& l : got.st->win.lines) said += l + "\n";
    const std::size_t at = said.find("SEARCH NEEDS AT LEAST ");
    if (r.needs == 0) {
      EXPECT_EQ(at, std::string::npos) << what << ":\n" << said;
      EXPECT_EQ(got.st->win.searches_left_out, 0) << what;
    } else {
      ASSERT_NE(at, std::string::npos) << what << ":\n" << said;
      EXPECT_EQ(std::atoi(said.c_str() + at + 22), r.needs) << what;
      EXPECT_NE(said.find("GIVES " + std::to_string(r.lines) + " (N, line 2)"), std::string::npos) << what;
      if (!r.ok) EXPECT_NE(said.find("NO SEARCH ASKED FOR CAN RUN"), std::string::npos) << what;
    }
  }
}
