// The program in its window on the scripted model: title and place, the
// banner, the two RETURN waits, one empty line per card, the end texts, the
// input found whatever its letter case, and the files when the input is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/zones/seraphy.h"
#include "indexing/zones/seraphy_window.h"
#include "indexing/zones/tests/seraphy_test_util.h"
#include "kit/gui/realwin.h"
#include "kit/gui/script.h"

using namespace seraphy;
using namespace seraphy::testing;
namespace fs = std::filesystem;
namespace rw = kit::rw;
namespace gui = kit::gui;

namespace {

class seraphy_window : public ::testing::Test {
 protected:
  kit::model::script s;
  fs::path dir;
  void SetUp() override {
    rw::reset();
    dir = fs::temp_directory_path() / ("seraphy_window_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    rw::reset();
    fs::remove_all(dir);
  }
  void write_input(const std::string& name, const std::vector<std::string>& cards) {
    std::ofstream f(dir / name);
    for (auto& c : cards) f << c << "\n";
  }
};

TEST_F(seraphy_window, banner_waits_and_end_of_a_run) {
  const peak_list p = find_list("tP_2_exact");
  auto cards = problem("TETRAGONAL", "", "", p.tth);
  cards.emplace_back("END");
  write_input("SERAPHY_INP.DAT", cards);
  std::vector<std::string> at_first_wait;
  s.then([&] { at_first_wait = rw::scroll_lines(0); }).type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 0);
  EXPECT_TRUE(s.done());  // exactly two reads: a third would have stopped the script
  const gui::window_rec* w = gui::window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, "Seraphy");
  EXPECT_EQ(w->spec.x, 320);  // 0.2 and 0.05 of the model's 1600 x 1200 screen, 0.6 by 0.45
  EXPECT_EQ(w->spec.y, 60);
  EXPECT_EQ(w->spec.width, 960);
  EXPECT_EQ(w->spec.height, 540);
  ASSERT_EQ(at_first_wait.size(), 18u);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(at_first_wait[static_cast<std::size_t>(i)].size(), 63u) << i;
  EXPECT_EQ(at_first_wait[0], " " + std::string(62, '*'));
  EXPECT_EQ(at_first_wait[2], " **               Program Seraphy - version 15               **");
  EXPECT_EQ(at_first_wait[10], " **   ==> Input file name       = \"SERAPHY_INP.DAT\"          **");
  EXPECT_EQ(at_first_wait[17], " Please press RETURN or ENTER when you have read these messages");
  const auto lines = rw::scroll_lines(0);
  // The last wait says what it waits for.
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines.back(), " Please press RETURN or ENTER to end the program");
  EXPECT_EQ(lines[lines.size() - 3], " END OF INPUT,  NORMAL END OF PROGRAM");
  EXPECT_NE(std::find(lines.begin(), lines.end(), " NAME OF THE PROBLEM:"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), " ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"), lines.end());
  // The three listings, and every card on the DOC listing.
  EXPECT_TRUE(fs::exists(dir / "SERAPHY_SUM.LST"));
  EXPECT_TRUE(fs::exists(dir / "SERAPHY_OUT.LST"));
  std::ifstream doc(dir / "SERAPHY_DOC.LST");
  const std::string d((std::istreambuf_iterator<char>(doc)), std::istreambuf_iterator<char>());
  int numbered = 0;
  for (std::size_t at = d.find("\n\n"); at != std::string::npos; at = d.find("\n\n", at + 1)) ++numbered;
  EXPECT_GE(numbered, static_cast<int>(cards.size()));
}

TEST_F(seraphy_window, one_empty_screen_line_per_card) {
  write_input("SERAPHY_INP.DAT", {"A TITLE", "END"});
  s.type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 0);
  const auto lines = rw::scroll_lines(0);
  // After the banner block: card 1 (empty line, title lines), card 2 (empty line, the end texts).
  const std::vector<std::string> tail(lines.begin() + 18, lines.end());
  const std::vector<std::string> want = {"", " NAME OF THE PROBLEM:", " A TITLE", "", " " + std::string(60, '-'),
                                         "", "", " END OF INPUT,  NORMAL END OF PROGRAM",
                                         "", " Please press RETURN or ENTER to end the program"};
  EXPECT_EQ(tail, want);
}

TEST_F(seraphy_window, condensed_results_that_cannot_be_written_end_in_error) {
  write_input("SERAPHY_INP.DAT", {"A TITLE", "END"});
  fs::create_directory(dir / "SERAPHY_SUM.LST");  // a folder where the file goes
  s.type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 1);
  const auto lines = rw::scroll_lines(0);
  // Refused as the run starts: the file and the system's reason on the next line.
  const auto said = std::find(lines.begin(), lines.end(), " ERROR. SOMETHING WRONG WITH YOUR OUTPUT FILE.");
  ASSERT_NE(said, lines.end());
  ASSERT_NE(said + 1, lines.end());
  EXPECT_EQ(*(said + 1), " " + (dir / "SERAPHY_SUM.LST").string() + ": Is a directory");
  EXPECT_TRUE(fs::is_directory(dir / "SERAPHY_SUM.LST"));
  EXPECT_FALSE(fs::exists(dir / "SERAPHY_SUM.LST.tmp"));
}

TEST_F(seraphy_window, the_input_is_found_whatever_its_letter_case) {
  write_input("seraphy_inp.dat", {"LOWER CASE NAME"});
  s.type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 1);  // the input ends before its END card
  const auto lines = rw::scroll_lines(0);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[lines.size() - 5], " OF THE INPUT ???");
  // the file and its last line named; the condensed results of an earlier run kept
  EXPECT_NE(lines[lines.size() - 4].find("seraphy_inp.dat ENDS AT LINE 1, BEFORE ITS END CARD"), std::string::npos)
      << lines[lines.size() - 4];
  EXPECT_EQ(lines[lines.size() - 3], " THE CONDENSED RESULTS (SERAPHY_SUM.LST) ARE NOT WRITTEN");
  EXPECT_FALSE(fs::exists(dir / "SERAPHY_SUM.LST"));
  EXPECT_TRUE(fs::exists(dir / "SERAPHY_OUT.LST"));  // the listings keep their names
  std::ifstream out(dir / "SERAPHY_OUT.LST");
  const std::string o((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
  EXPECT_NE(o.find(" UNEXPECTED END OF INPUT, PROGRAM STOPS"), std::string::npos);
}

TEST_F(seraphy_window, a_missing_input_gives_three_lines_and_no_listing) {
  s.type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 1);
  EXPECT_TRUE(s.done());
  const auto lines = rw::scroll_lines(0);
  const std::vector<std::string> tail(lines.end() - 4, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{" ERROR. DOES THIS FILE EXIST ??", " " + (dir / "SERAPHY_INP.DAT").string(),
                                            "", " CHECK SPELLING!! (EXTENSION !!)    PROGRAM STOPS"}));
  EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(seraphy_window, an_input_that_is_a_folder_is_named_as_one) {
  fs::create_directory(dir / "seraphy_inp.dat");
  s.type_line(0, "").type_line(0, "");
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 1);
  EXPECT_TRUE(s.done());
  const auto lines = rw::scroll_lines(0);
  // Said for what it is, never as a file that may not exist.
  const std::vector<std::string> tail(lines.end() - 2, lines.end());
  EXPECT_EQ(tail, (std::vector<std::string>{" => The input " + (dir / "seraphy_inp.dat").string() +
                                                " is not read: it is a folder, not a file",
                                            " PROGRAM STOPS"}));
  for (const std::string& l : lines) EXPECT_EQ(l.find("DOES THIS FILE EXIST"), std::string::npos) << l;
}

TEST_F(seraphy_window, closing_the_window_at_the_first_wait_ends_the_program) {
  write_input("SERAPHY_INP.DAT", {"TITLE", "END"});
  s.close(0);
  EXPECT_EQ(seraphy_window_main(dir.string(), 1), 0);
  EXPECT_TRUE(fs::is_empty(dir) || !fs::exists(dir / "SERAPHY_OUT.LST"));
}

}  // namespace

namespace {
// The example's problem run through the program on its own, the screen lines kept.
struct example_run {
  std::vector<std::string> lines;
  std::string out;
  int status = 0;
};
example_run run_cards(const fs::path& dir, const std::vector<std::string>& cards) {
  {
    std::ofstream f(dir / "SERAPHY_INP.DAT");
    for (auto& c : cards) f << c << "\n";
  }
  example_run r;
  auto st = std::make_unique<seraphy_state>();
  st->threads = 1;
  st->screen = [&](std::string_view l) { r.lines.emplace_back(l); };
  st->wait_return = [] { return true; };
  r.status = seraphy_program(*st, dir.string());
  std::ifstream o(dir / "SERAPHY_OUT.LST");
  r.out.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
  return r;
}
std::vector<std::string> example_cards() {
  std::ifstream in(std::string(SUITE_SOURCE_DIR) + "/examples/seraphy/SERAPHY_INP.DAT");
  std::vector<std::string> cards;
  for (std::string l; std::getline(in, l);) cards.push_back(l);
  return cards;
}
std::size_t count_lines(const std::vector<std::string>& lines, std::string_view part) {
  return static_cast<std::size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}
}  // namespace

// A card error skips its problem up to the blank card closing its lines: the
// next problem reads as it would alone, and the run ends with status 1.
TEST_F(seraphy_window, a_skipped_problem_ends_at_its_closing_card_and_the_run_with_one) {
  const std::vector<std::string> ex = example_cards();
  ASSERT_GE(ex.size(), 6u);
  ASSERT_EQ(ex.back(), "END");
  const std::vector<std::string> problem(ex.begin(), ex.end() - 1);
  const example_run good = run_cards(dir, ex);
  EXPECT_EQ(good.status, 0);
  EXPECT_EQ(good.lines.back(), " END OF INPUT,  NORMAL END OF PROGRAM");

  struct row {
    const char* what;
    std::size_t card;  // 0-based
    std::string text;
  };
  const row rows[] = {
      {"a letter in a line card", 3, "   9.71080  12.8x170  16.10040"},
      {"a letter in the second line card", 4, "  26.79610  27.7O910"},
      {"a letter in the first parameter card", 1, "9                     1.5x0598"},
      {"a letter in the second parameter card", 2, "   x"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::vector<std::string> cards = problem;
    cards[r.card] = r.text;
    cards.insert(cards.end(), problem.begin(), problem.end());
    cards.emplace_back("END");
    const example_run bad = run_cards(dir, cards);
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(count_lines(bad.lines, "ERROR IN CARD"), 1u);
    EXPECT_EQ(count_lines(bad.lines, "ERROR IN CARD   " + std::to_string(r.card + 1) + " "), 1u);
    EXPECT_EQ(count_lines(bad.lines, "NAME OF THE PROBLEM"), 2u);
    // The second problem gives what the example gives alone.
    EXPECT_EQ(count_lines(bad.lines, "ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"),
              count_lines(good.lines, "ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"));
    EXPECT_NE(std::find(bad.lines.begin(), bad.lines.end(), " 1 PROBLEM(S) SKIPPED: SEE THE ERRORS ABOVE"),
              bad.lines.end());
  }
  // An input without its END card.
  const example_run cut = run_cards(dir, problem);
  EXPECT_EQ(cut.status, 1);
}

// A stop asked for during the work (the window's close box) ends the run after
// the stage it came in: its results are listed, the next problem is not read,
// the listings say so and the run ends with status 1; the request ends with it.
TEST_F(seraphy_window, a_stop_asked_for_ends_the_run_after_its_stage) {
  std::vector<std::string> cards = example_cards();
  ASSERT_EQ(cards.back(), "END");
  const std::vector<std::string> problem(cards.begin(), cards.end() - 1);
  cards.insert(cards.end() - 1, problem.begin(), problem.end());  // two problems
  {
    std::ofstream f(dir / "SERAPHY_INP.DAT");
    for (auto& c : cards) f << c << "\n";
  }
  const std::string stopped = " THE CALCULATION WAS STOPPED ON REQUEST";
  int whole_calls = 0;
  for (const int stop_at : {0, 1}) {
    SCOPED_TRACE(stop_at);
    example_run r;
    int calls = 0;
    auto st = std::make_unique<seraphy_state>();
    st->threads = 1;
    st->screen = [&](std::string_view l) { r.lines.emplace_back(l); };
    st->wait_return = [] { return true; };
    st->keep_alive = [&] {
      if (++calls == stop_at) request_run_stop();
    };
    r.status = seraphy_program(*st, dir.string());
    std::ifstream o(dir / "SERAPHY_OUT.LST");
    r.out.assign(std::istreambuf_iterator<char>(o), std::istreambuf_iterator<char>());
    std::ifstream m(dir / "SERAPHY_SUM.LST");
    const std::string sum((std::istreambuf_iterator<char>(m)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(run_stop_requested());
    if (stop_at == 0) {  // the whole run: both problems, the windows served meanwhile
      whole_calls = calls;
      EXPECT_GT(calls, 0);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(count_lines(r.lines, "NAME OF THE PROBLEM"), 2u);
      EXPECT_EQ(count_lines(r.lines, stopped), 0u);
      continue;
    }
    EXPECT_LT(calls, whole_calls);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.lines, "NAME OF THE PROBLEM"), 1u);
    EXPECT_EQ(count_lines(r.lines, "ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"), 1u);
    EXPECT_EQ(count_lines(r.lines, stopped), 1u);
    EXPECT_EQ(count_lines(r.lines, "NORMAL END OF PROGRAM"), 0u);
    EXPECT_NE(r.out.find(stopped), std::string::npos);
    EXPECT_NE(sum.find(stopped), std::string::npos);
  }
}
