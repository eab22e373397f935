// The macros helpers: words of a line with the -NaN check, the section search,
// the shortest texts of single-precision numbers, colours, the plot-window
// correction, the read-error report and the path helpers.
#include <gtest/gtest.h>

#include <string>

#include "base/units.h"
#include "kit/gui/script.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/tests/vexmira_fixture.h"

namespace m = vexmira::macros;
using vexmira::vexmira_params;

namespace {
// Each test gets a fresh script and folder, but vexmira_params is global, so a test has to set the
// fields it relies on.
class macros : public vexmira_test::folder_fixture {
 protected:
  kit::model::script s;
};
}  // namespace

TEST_F(macros, WordsOfALine) {
  struct row {
    const char* line;
    int count, ok;
  };
  // A line without words still counts as one column, and only read_ok = 0 tells it from a line
  // with a single word. Commas do not separate, so "1,2,3" is one word, while a quoted text is one
  // word with its blanks.
  const row rows[] = {
      {"  12.5     300        7", 3, 1}, {"1,2,3", 1, 1},        {"", 1, 0},
      {"      ", 1, 0},                  {"\"/data/my file.dat\" 3", 2, 1},
      {"a\tb", 2, 1},                    // a TAB is a blank
      {"\t 1 2 ", 2, 1},                 {"x \"a b\" \"c d\" 4 5", 3, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.line);
    EXPECT_EQ(m::nombre_de_colonnes(r.line), r.count);
    EXPECT_EQ(vexmira_params.read_ok, r.ok);
  }
  // None of the rows may have raised a box; the -NaN report below is the first.
  EXPECT_TRUE(s.boxes().empty());
  // The scripted answer is laid down before the call, since the warning box opens inside
  // nombre_de_colonnes.
  s.answer(1, "-NaN");
  EXPECT_EQ(m::nombre_de_colonnes("12.5 -NaN 7"), 3);
  EXPECT_EQ(vexmira_params.read_ok, 0);
  EXPECT_EQ(s.boxes().back().request.text, " ==> Error reading: string  2 is -NaN !!");
  EXPECT_EQ(s.boxes().back().request.title, "WARNING:");
  EXPECT_EQ(m::nombre_de_colonnes("12.5 -NaN 7", true), 3);   // the readers that skip the check
  EXPECT_EQ(vexmira_params.read_ok, 1);
  // Only a whole word equal to -NaN is refused; a longer word that begins with it passes.
  EXPECT_EQ(m::nombre_de_colonnes("1 -NaNx 2"), 3);
  EXPECT_EQ(vexmira_params.read_ok, 1);
}

TEST_F(macros, SectionSearchAndTextLines) {
  // The section title is indented, in mixed case and followed by text, and a commented title
  // stands just before the real [GRID], so the order of these lines decides every result below.
  vexmira_test::put(dir / "a.set", "! comment\n   [Log File]  the switch\n  Y\n! [GRID]\n[GRID]\n");
  const int u = unit_find_free(30);
  ASSERT_TRUE(unit_open_file(u, (dir / "a.set").string(), unit_status::old_file, unit_action::read, false));
  std::string title = "[LOG FILE]", line;
  int found = -1;
  // The search lowers the case of the title in the caller's variable and hands back the matching
  // line trimmed and lowered. The unit then stands just after that line, which is why get_texte
  // reads "Y" next.
  m::recherche(u, title, found, line);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(title, "[log file]");
  EXPECT_EQ(line, "[log file]  the switch");
  EXPECT_EQ(m::get_texte(u), "Y");
  EXPECT_EQ(vexmira_params.read_ok, 1);
  title = "GRID";
  // The search goes on from the current position, after "Y". It stops at "! [GRID]" with found = 0
  // and has consumed that line, so the next text read is the real "[GRID]".
  m::recherche(u, title, found, line);
  EXPECT_EQ(found, 0);   // the comment met first
  EXPECT_EQ(m::get_texte(u), "[GRID]");
  // Past the end: an empty text, read_ok 0, and no endless loop.
  EXPECT_EQ(m::get_texte(u), "");
  EXPECT_EQ(m::get_texte(u), "");
  EXPECT_EQ(vexmira_params.read_ok, 0);
  // A search that starts at the end of the file must return with found = 0 and not wait for a
  // line.
  title = "nothing";
  m::recherche(u, title, found, line);
  EXPECT_EQ(found, 0);
  unit_close(u);
}

TEST_F(macros, NumbersAsText) {
  struct row {
    float value;
    int most, decimals;
    const char* descriptor;
    const char* text;
  };
  // The decimals are those the single-precision value needs: 1.23f is stored as 1.23000002 and
  // takes all 8, while 0.1f is content with 1. The width counts sign, digits and point, so -2.5
  // gives F4.1. Literals beyond the precision are rounded before the call: 0.99999999f is already
  // 1 and 123456789.0f is 123456792.
  const row rows[] = {
      {0.5f, 8, 1, "(F3.1)", "0.5"},        {0.05f, 8, 2, "(F4.2)", "0.05"},
      {0.01f, 8, 2, "(F4.2)", "0.01"},      {1.23f, 8, 8, "(F10.8)", "1.23000002"},
      {0.1f, 8, 1, "(F3.1)", "0.1"},        {3.0f, 8, 0, "(I1)", "3"},
      {-2.5f, 8, 1, "(F4.1)", "-2.5"},      {12.0f, 4, 0, "(I2)", nullptr},
      {0.25f, 4, 2, "(F4.2)", nullptr},     {-1234567.0f, 8, 0, "(I8)", "-1234567"},
      {0.99999999f, 8, 0, "(I1)", "1"},     {0.0f, 8, 0, "(I1)", "0"},
      {123456789.0f, 8, 0, "(I9)", "123456792"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(m::determ_format(r.value, r.most), r.decimals);
    EXPECT_EQ(m::format_ecriture(r.value, r.decimals), r.descriptor);
    // transf_variable_text_formate takes no limit of decimals, so the rows with a limit of 4 carry
    // no text to compare.
    if (r.text) EXPECT_EQ(m::transf_variable_text_formate(r.value), r.text);
  }
}

TEST_F(macros, Colours) {
  struct row {
    int colour;
    const char* text;
  };
  // Red is the low byte, then green, then blue: 33023 = 255 + 256 * 128 gives RGB(255,128,  0).
  // Each number is padded to three places.
  for (const row& r : {row{0, "RGB(  0,  0,  0)"}, row{255, "RGB(255,  0,  0)"}, row{33023, "RGB(255,128,  0)"},
                       row{16777215, "RGB(255,255,255)"}, row{166 + 256 * 202 + 65536 * 240, "RGB(166,202,240)"}}) {
    EXPECT_EQ(m::get_rgb_color(r.colour), r.text);
    int c = -1;
    EXPECT_TRUE(m::decode_rgb_color(r.text, c));
    EXPECT_EQ(c, r.colour);
  }
  // A refused text must leave the caller's colour as it was, so c keeps its 5 through the whole
  // loop.
  int c = 5;
  for (const char* bad : {"RGB(255,x,0)", "RGB(255,0)", "RGB(1,2,3", "RGB(,2,3)", "RGB(256,0,0)", "RGB(-1,0,0)", ""}) {
    EXPECT_FALSE(m::decode_rgb_color(bad, c)) << bad;
    EXPECT_EQ(c, 5) << bad;
  }
  // The word before the parenthesis is not checked and blanks around the numbers are accepted; 1,
  // 2, 3 packs to 1 + 2 * 256 + 3 * 65536.
  EXPECT_TRUE(m::decode_rgb_color("colour (1, 2 ,3)", c));
  EXPECT_EQ(c, 1 + 512 + 3 * 65536);
}

TEST_F(macros, PlotWindowCorrection) {
  auto& p = vexmira_params;
  p.data_xmin = -100;
  p.data_xmax = 100;
  p.data_ymin = -50;
  p.data_ymax = 5000;
  struct row {
    float x1, x2, rx1, rx2;
  };
  // Equal limits are spread by 5 % of their value, so 20 becomes 19 to 21 and -5 becomes -5.25 to
  // -4.75, still in rising order; at zero the spread is 1. A window wholly outside the data (-100
  // to 100) falls back to the data range. One that overlaps it is kept, even if it reaches beyond
  // or runs backwards.
  const row rows[] = {
      {20, 20, 19, 21},        {0, 0, -1, 1},        {-5, -5, -5.25f, -4.75f}, {-300, -200, -100, 100},
      {200, 300, -100, 100},   {30, 60, 30, 60},     {60, 30, 60, 30},         {-500, 50, -500, 50},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.x1);
    float x1 = r.x1, x2 = r.x2, y1 = 0, y2 = 100;
    m::test_min_max(x1, x2, y1, y2);
    EXPECT_FLOAT_EQ(x1, r.rx1);
    EXPECT_FLOAT_EQ(x2, r.rx2);
    EXPECT_FLOAT_EQ(y1, 0);
    EXPECT_FLOAT_EQ(y2, 100);
  }
  // The Y limits follow the rule for a window outside the data on their own: X stays inside while
  // 6000 to 7000 lies above 5000.
  float x1 = 30, x2 = 60, y1 = 6000, y2 = 7000;
  m::test_min_max(x1, x2, y1, y2);
  EXPECT_FLOAT_EQ(y1, -50);
  EXPECT_FLOAT_EQ(y2, 5000);
}

TEST_F(macros, ReadErrorReport) {
  auto& p = vexmira_params;
  p.log_file = (dir / "vexmira.log").string();
  // Status 0 and a negative status both count as a good read: read_ok is 1 and no box opens,
  // although a message was passed.
  for (int status : {0, -1}) {
    p.io_status = status;
    m::gestion_des_erreurs("run.dat", "bad line 3");
    EXPECT_EQ(p.read_ok, 1);
  }
  EXPECT_TRUE(s.boxes().empty());
  p.io_status = 5;
  p.log_file_on = 1;
  s.answer(1, "bad line 3");
  // The trailing blanks of both arguments must not reach the title of the box or the log line.
  m::gestion_des_erreurs("run.dat  ", "bad line 3  ");
  EXPECT_EQ(p.read_ok, 0);
  EXPECT_EQ(s.boxes().back().request.title, "ERROR in file run.dat");
  s.answer(1, "! Problem !");
  // With a single argument the text becomes the title itself, without "ERROR in file", and the
  // message is the general one.
  m::gestion_des_erreurs("run.dat");
  EXPECT_EQ(s.boxes().back().request.title, "run.dat");
  // Each report leaves its line followed by a line holding one blank; the good reads above left
  // nothing.
  EXPECT_EQ(vexmira_test::read_all(dir / "vexmira.log"),
            "  => ERROR in file run.dat : bad line 3\n \n  => ! Problem !\n \n");
}

TEST_F(macros, TextAndPathHelpers) {
  std::string t = "a\"b\"c";
  m::without_car(t, '"');
  EXPECT_EQ(t, "abc");
  t = "a b";
  m::without_car(t, ' ');   // refused: a blank-padded text would never end
  EXPECT_EQ(t, "a b");
  t = "x.y.z   ";
  m::replace_car(t, ".", "..");   // the new text holds the old one: still ends
  EXPECT_EQ(t, "x..y..z   ");
  t = "a--b";
  m::replace_car(t, "--", "+");
  EXPECT_EQ(t, "a+b");
  // Only the run at the left end is removed, however long it is.
  t = "***abc";
  m::remove_character_left('*', t);
  EXPECT_EQ(t, "abc");
  // Changing the case keeps the length, so the trailing blanks stay.
  EXPECT_EQ(m::l_case("ABC Def  "), "abc def  ");
  EXPECT_EQ(m::u_case("abc"), "ABC");
  EXPECT_EQ(m::test_alpha_character('q'), 1);
  EXPECT_EQ(m::test_alpha_character('1'), 0);
  EXPECT_EQ(m::verif_logical_item(3), 'T');
  EXPECT_EQ(m::verif_logical_item(0), 'F');

  struct row {
    const char* path;
    const char* name;
    const char* dir;
  };
  // The last separator of either kind ends the directory, which keeps it, so "/a\b/c.x" splits
  // after the slash. Trailing blanks are dropped, the case of the name is kept, and a bare name
  // gives an empty directory.
  for (const row& r : {row{"/data/Run1.DAT", "Run1.DAT", "/data/"}, row{"C:\\data\\run1.dat", "run1.dat", "C:\\data\\"},
                       row{"run1.dat  ", "run1.dat", ""}, row{"/a\\b/c.x", "c.x", "/a\\b/"}}) {
    std::string name, dir;
    m::get_name_directory(r.path, name, dir);
    EXPECT_EQ(name, r.name);
    EXPECT_EQ(dir, r.dir);
  }
  // The extension is added only to a name that has none; "job.dat" is not turned into a .pcr name.
  std::string f = "job";
  m::test_extension(f, ".pcr");
  EXPECT_EQ(f, "job.pcr");
  f = "job.dat";
  m::test_extension(f, ".pcr");
  EXPECT_EQ(f, "job.dat");
  EXPECT_EQ(m::join_path("", "vexmira.log"), "vexmira.log");   // the current folder, never the root
  // A blank folder counts as an empty one, and the leading separator of the name is dropped,
  // otherwise the path would point at the root.
  EXPECT_EQ(m::join_path("  ", "\\last.vzf"), "last.vzf");
  EXPECT_EQ(m::join_path("/opt/vx", "vexmira.dir"), "/opt/vx/vexmira.dir");
  EXPECT_EQ(m::join_path("/opt/vx/", "vexmira.dir"), "/opt/vx/vexmira.dir");
}
