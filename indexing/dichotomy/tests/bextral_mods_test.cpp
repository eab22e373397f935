// The window lines, the message and end boxes, and the text helpers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "indexing/dichotomy/bextral_mods.h"

using namespace bextral;

namespace {
// Gives each writer a window of its own, so the lines of one table row cannot mix with those of
// another. The argument is a plain function pointer, so the lambdas in the tables may not capture
// anything.
std::vector<std::string> lines_of(void (*f)(windows_module&)) {
  windows_module w;
  f(w);
  return w.lines;
}
}  // namespace

// The last argument of mess is the number of characters taken: 3 of "abcdef" leave "abc", and 0 of
// "xyz" still adds a line, an empty one. Trailing blanks within that count are cut afterwards.
TEST(BextralWindow, MessCutsTrailingBlanksAndGivesEmptyLines) {
  windows_module w;
  std::vector<std::string> shown;
  w.ctx = &shown;
  // A hook without captures reaches its target through ctx. It copies the view into a string, so
  // the text stays valid after the call.
  w.on_line = [](void* c, std::string_view l) { static_cast<std::vector<std::string>*>(c)->emplace_back(l); };
  mess(w, "abc   ", 6);
  mess(w, "abcdef", 3);
  mess(w, "      ", 6);
  mess(w, "xyz", 0);
  const std::vector<std::string> want = {"abc", "abc", "", ""};
  EXPECT_EQ(w.lines, want);
  EXPECT_EQ(shown, want);
}

// Rules and stars follow the length of the text above them. "HEXAGONAL  " is passed with 11
// characters, but its blanks are cut first, so the rule has 16 dashes: 9 for the name and 7 for "
// SYSTEM".
TEST(BextralWindow, WritersLayTheirLinesOut) {
  struct row { void (*f)(windows_module&); std::vector<std::string> want; };
  const row rows[] = {
      {[](windows_module& w) { write_search_solution(w, "ORTHORHOMBIC", 12); },
       {"", "                  SEARCH OF ORTHORHOMBIC SOLUTION(S)", "",
        "                  " + std::string(34, '*')}},
      {[](windows_module& w) { write_system(w, "HEXAGONAL  ", 11); },
       {"        HEXAGONAL SYSTEM", "        " + std::string(16, '-')}},
      {[](windows_module& w) { write_time(w, 1.5f, "CUBIC", 5); },
       {"", "  --- TIME FOR SEARCH DOWN TO CUBIC SYMMETRY:     1.500 SEC.", ""}},
      {[](windows_module& w) { write_scanned_volume(w, 100.0f, 1234.5f); },
       {"", "  VOLUME DOMAIN BEING SCANNED :", "  " + std::string(27, '='), "",
        "               LOWER BOUND =     100.00 A**3     HIGHER BOUND =    1234.50 A**3", ""}},
      {[](windows_module& w) { write_texte_format_808(w, 12.5f, 10.0f, 8.25f); },
       {"", "   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS",
        "   " + std::string(71, '*'), "   (SLIGHT TOLERANCE ACCEPTED): A MAX= 12.500   B MAX= 10.000   C MAX=  8.250"}},
      {[](windows_module& w) { write_texte_format_809(w, 12.5f, 10.0f, 8.25f); },
       {"", "            ====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTIONS(S)", "",
        "                    WITHIN THE LIMITS ON LINEAR PARAMETERS :", "",
        "              A MAX =  12.500      B MAX =  10.000      C MAX =   8.250"}},
      {[](windows_module& w) {
         // The bounds 1 and 7 are both included and index from 0: the leading 0 and the final 8
         // must not show. Each count takes 8 columns.
         const int n[9] = {0, 1, 22, 333, 4, 5, 6, 7, 8};
         write_texte_format_10(w, n, 1, 7);
       },
       {"                ITERATION NUMBER AT EACH DICHOTOMY LEVEL:",
        "       1      22     333       4       5       6       7"}},
      {[](windows_module& w) { write_texte_format_4(w, 90.0f, 125.0f); },
       {"  ANGLE RANGE SCANNED :  BETA MIN= 90.000 Deg.  BETA MAX=125.000 Deg."}},
      {[](windows_module& w) { write_texte_format_1055(w, 20, 10.0f); },
       {"", "          W A R N I N G   :  THE NUMBER OF SOLUTIONS FOUND WITH M(20) .GT.10.00",
        std::string(29, ' ') + " IS GREATER THAN 30.", std::string(29, ' ') + "THE CALCULATION HAS BEEN STOPPED.", "",
        std::string(29, ' ') + "PLEASE, CHECK YOUR INPUT DATA !"}},
      {[](windows_module& w) { write_cell_volume(w, 166.4f, 20, 123.4f, 56.7f, 0.0123f, 25); },
       {"", "  =====>  CELL VOLUME =     166.4 A**3   M(20)= 123.4  F(20)=  56.7(0.0123; 25)", ""}},
  };
  // Whole vectors are compared, so a blank line missing or added fails as much as a wrong text.
  for (const row& r : rows) EXPECT_EQ(lines_of(r.f), r.want);
}

TEST(BextralWindow, ReadingErrorsAndEndBox) {
  struct row { int line; std::string want; };
  const row rows[] = {{0, " ! ERROR OPENING THE /d/x.BXR FILE !"}, {7, " ! ERROR READING THE /d/x.BXR FILE AT LINE  7!"},
                      {12, " ! ERROR READING THE /d/x.BXR FILE AT LINE 12!"}};
  for (const row& r : rows) {
    windows_module w;
    reading_error(w, "/d/x.BXR   ", r.line, 11);
    ASSERT_EQ(w.boxes.size(), 1u);
    EXPECT_EQ(w.boxes[0], r.want);
    EXPECT_EQ(w.end_boxes, 1);
    EXPECT_TRUE(w.stopped);  // whatever way the box was closed
  }
  // Closed from its frame (the hook says no button): the run is over all the same.
  windows_module w;
  w.on_end_box = [](void*) { return false; };
  stop_box(w);
  EXPECT_TRUE(w.stopped);
}

// The path is cut after its last slash or backslash. The directory keeps that separator, so
// directory and name joined give the path again; without a separator the directory is empty. When
// quotes are not stripped, the opening one stays with the directory and the closing one with the
// name.
TEST(BextralMacros, NameAndDirectory) {
  struct row { std::string path; bool quotes; std::string name, dir; };
  const row rows[] = {{"C:\\data\\x.BXR", false, "x.BXR", "C:\\data\\"},
                      {"x.BXR", false, "x.BXR", ""},
                      {"/home/u/runs/y.bxr04", false, "y.bxr04", "/home/u/runs/"},
                      {"\"C:\\d\\z.in\"", true, "z.in", "C:\\d\\"},
                      {"\"C:\\d\\z.in\"", false, "z.in\"", "\"C:\\d\\"}};
  for (const row& r : rows) {
    std::string name, dir;
    macros_options o;
    o.strip_quotes = r.quotes;
    get_name_directory(r.path, name, dir, o);
    EXPECT_EQ(name, r.name) << r.path;
    EXPECT_EQ(dir, r.dir) << r.path;
  }
}

TEST(BextralMacros, CaseAndCharacterRemoval) {
  // The literal is split because a hex escape takes every hex digit that follows, and the c would
  // be read as part of it. The byte EB is no ASCII letter and must pass both conversions
  // unchanged.
  std::string t = "Ab\xEB" "cZ";
  upper_case(t, 5);
  EXPECT_EQ(t, "AB\xEB" "CZ");
  lower_case(t, 5);
  EXPECT_EQ(t, "ab\xEB" "cz");
  // The length is kept: nine characters go in, three backslashes are removed, the rest closes up
  // and three blanks are added at the end, giving "abc" and six blanks.
  std::string u = "a\\b\\\\c   ";
  without_car(u, '\\', static_cast<int>(u.size()));
  EXPECT_EQ(u, "abc      ");
  std::string v = "abc";
  without_car(v, ' ', 3);  // a blank is refused, never a loop
  EXPECT_EQ(v, "abc");
}

TEST(BextralMacros, ColumnCount) {
  struct row { std::string line; int count; std::string adjusted; };
  // Only blanks separate columns here: commas do not, and neither does a tab, so "a\tb c" counts
  // two. Leading blanks move to the end with the length unchanged, and an empty line counts as one
  // column.
  const row rows[] = {{"1.0,2.0,3.0", 1, "1.0,2.0,3.0"},
                      {"   0.03   10   ", 2, "0.03   10      "},
                      {"", 1, ""},
                      {"a\tb c", 2, "a\tb c"}};
  for (const row& r : rows) {
    std::string l = r.line;
    int n = 0;
    nombre_de_colonnes(l, n, 256);
    EXPECT_EQ(n, r.count) << r.line;
    EXPECT_EQ(l, r.adjusted);
  }
}

TEST(BextralMacros, KeySearchSkipsCommentsAndIgnoresCase) {
  text_file f;
  // Two comment lines and another key come before the match. The last line also holds the key, so
  // it shows that the first match wins.
  f.lines = {"# x_pos = 1", "  ! X_POS = 2", "width = 3", "   X_POS = 0.25", "x_pos = 9"};
  std::string key = "X_POS";
  // Starts at a value that is neither of the results 0 and 1, so a call that leaves it unset
  // fails.
  int found = -1;
  std::string line;
  recherche(f, key, found, line);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(key, "x_pos");
  EXPECT_EQ(line, "x_pos = 0.25");
  std::string other = "missing";
  recherche(f, other, found, line);
  EXPECT_EQ(found, 0);
}

TEST(BextralMacros, ShortestTextOfAValue) {
  struct row { float v; int decimals; std::string text; };
  // At most five decimals are kept: 0.1234567 becomes 0.12346 and 0.000001 becomes 0. The count is
  // not reduced after rounding, so 2.999996 keeps five decimals and reads 3.00000.
  const row rows[] = {{0.5f, 1, "0.5"},        {0.0034f, 4, "0.0034"},  {0.005f, 3, "0.005"},  {2.0f, 0, "2"},
                      {1.0000004f, 0, "1"},     {2.999996f, 5, "3.00000"}, {-0.0012f, 4, "-0.0012"}, {-3.5f, 1, "-3.5"},
                      {0.000001f, 0, "0"},      {0.1234567f, 5, "0.12346"}, {1234567.0f, 0, "1234567"}};
  for (const row& r : rows) {
    int d = -1;
    determ_format(r.v, d);
    EXPECT_EQ(d, r.decimals) << r.v;
    std::string t;
    transf_variable_text_formate(r.v, t);
    // The text comes back padded with blanks to 16 characters, which are cut before it is
    // compared.
    EXPECT_EQ(t.size(), 16u);
    EXPECT_EQ(t.substr(0, t.find_last_not_of(' ') + 1), r.text) << r.v;
  }
  std::string p;
  format_ecriture(1234567.0f, 0, p);
  EXPECT_EQ(p, "(I7)");
  // The width counts the minus sign: eleven digits and the sign make I12. The value is beyond a
  // 32-bit integer.
  format_ecriture(-12345678901.0f, 0, p);
  EXPECT_EQ(p, "(I12)");
  format_ecriture(0.0034f, 4, p);
  EXPECT_EQ(p, "(F6.4)");
}
