/*
 * Checks the reader for resource text, from single statements up to a loaded set of embedded
 * files. parse turns text into a bundle, a set of records looked up by number, and on failure
 * returns false with a message that the tests search for the place and cause. load works on
 * embedded files, adds the picture bytes to the bitmaps and checks that the icon names a defined
 * one. The large sample comes from a file on disk, while the other tests keep their text beside
 * the expected results.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "kit/gui/resources.h"

using namespace kit::res;

namespace {
// Reads the whole file in binary, so line ends reach the parser as they are stored. A file that
// cannot be opened gives an empty string rather than an error.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

TEST(kit_resources, every_kind_of_statement_reads) {
  bundle b;
  std::string err;
  ASSERT_TRUE(parse(read(SUITE_TEST_DIR "/fields/fields.kres"), "fields.kres", b, err)) << err;
  // The counts and numbers below mirror the sample file, so a dialog or control added there has to
  // be followed here.
  ASSERT_EQ(b.dialogs.size(), 4u);
  const dialog& d = b.dialogs.at(110);
  EXPECT_EQ(d.title, "All Fields");
  EXPECT_EQ(d.width, 300);
  EXPECT_EQ(d.height, 200);
  ASSERT_EQ(d.controls.size(), 23u);
  EXPECT_EQ(d.controls.front().id, 1001);  // resource order kept

  // find returns a null pointer for an unknown number, as the check on 1999 shows. The other
  // lookups go straight through the pointer and need their control to be in the sample.
  const control* e = d.find(1002);
  EXPECT_EQ(e->kind, control_kind::edit);
  EXPECT_EQ(e->text, "start");
  EXPECT_EQ(e->length, 8);
  const control* r = d.find(1004);
  EXPECT_TRUE(r->has_range);
  EXPECT_EQ(r->lo, -5);
  EXPECT_EQ(r->hi, 5);
  EXPECT_EQ(r->format, "(f8.3)");
  EXPECT_TRUE(d.find(1006)->group_start);
  EXPECT_FALSE(d.find(1007)->group_start);
  EXPECT_EQ(d.find(1011)->items, (std::vector<std::string>{"P", "I", "F"}));
  EXPECT_TRUE(d.find(1012)->multi);
  EXPECT_EQ(d.find(1013)->pages, (std::vector<int>{201, 202}));
  const control* t = d.find(1015);
  EXPECT_EQ(t->ticks, 10);
  EXPECT_EQ(t->line_step, 1);
  EXPECT_EQ(t->page_step, 10);
  const control* g = d.find(1017);
  EXPECT_EQ(g->rows, 3);
  ASSERT_EQ(g->columns.size(), 5u);
  EXPECT_EQ(g->columns[0].kind, cell_kind::real);
  EXPECT_EQ(g->columns[0].format, "(f8.4)");
  EXPECT_EQ(g->columns[2].length, 4);
  EXPECT_EQ(g->columns[4].items, (std::vector<std::string>{"atom", "ion"}));
  EXPECT_EQ(d.find(1018)->bitmap, 2001);
  EXPECT_TRUE(d.find(1021)->disabled);
  EXPECT_TRUE(d.find(1)->default_button);
  EXPECT_EQ(d.find(1999), nullptr);

  const menu& m = b.menus.at(30001);
  ASSERT_EQ(m.items.size(), 1u);
  EXPECT_EQ(m.items[0].kind, menu_item::popup);
  // A popup carries a number of its own besides those of its children.
  EXPECT_EQ(m.items[0].id, 40100);
  EXPECT_EQ(m.items[0].children[1].label, "&Save");
  EXPECT_TRUE(m.items[0].children[1].disabled);
  const toolbar& tb = b.toolbars.at(30101);
  EXPECT_EQ(tb.strip, 2002);
  ASSERT_EQ(tb.buttons.size(), 3u);
  EXPECT_TRUE(tb.buttons[1].separator);
  EXPECT_EQ(tb.buttons[2].image, 1);
  EXPECT_EQ(tb.buttons[2].tip, "Save it");
  EXPECT_EQ(b.bitmaps.at(2001).file, "picture.png");
}

TEST(kit_resources, texts_quotes_and_comments) {
  bundle b;
  std::string err;
  // A doubled quote stands for one quote, and # starts a comment only outside quotes. The lines
  // mix LF and CR LF ends on purpose: a CR left on a line must not spoil the "end" or the flag
  // before it.
  const char* text =
      "strings   # tips\n"
      "  40001 \"Open \"\"job\"\" # not a comment\"\n"
      "  40002 \"\"\n"
      "end\r\n"
      "menu 30002\r\n  item 5 \"&Go\" hint=\"Goes there\" checked\r\nend\r\n";
  ASSERT_TRUE(parse(text, "t", b, err)) << err;
  EXPECT_EQ(b.strings.at(40001), "Open \"job\" # not a comment");
  // An empty text is still an entry; at() would throw if it had been dropped.
  EXPECT_EQ(b.strings.at(40002), "");
  EXPECT_EQ(b.menus.at(30002).items[0].hint, "Goes there");
  EXPECT_TRUE(b.menus.at(30002).items[0].checked);
}

TEST(kit_resources, faults_name_their_line) {
  // The second text need only occur somewhere in the message. For blocks that are never closed it
  // names the block and leaves the line open.
  struct row { const char* text; const char* where; };
  const row rows[] = {
      {"dialog 1\n  edit 5 \"x\n", "t:2: text without its closing quote"},
      {"dialog 1\n  slider 5\nend\n", "t:2: unknown control kind"},
      {"dialog 1\n  edit 5\n", "dialog block without its \"end\""},
      {"dialog x\nend\n", "t:1: dialog number \"x\" is not an integer"},
      {"dialog 1\n  integer 5 range=9..1\nend\n", "t:2: range=9..1: lower end above the upper end"},
      {"dialog 1\n  integer 5 range=1-9\nend\n", "expected lo..hi"},
      {"dialog 1\n  edit 5\n  edit 5\nend\n", "t:3: control 5 twice in dialog 1"},
      {"dialog 1\nend\ndialog 1\nend\n", "t:3: dialog 1 defined twice"},
      {"dialog 1\n  edit 5 default\nend\n", "flag \"default\" does not apply here"},
      {"dialog 1\n  grid 5\n    column float \"x\"\n  end\nend\n", "t:3: column: unknown cell kind"},
      {"menu 3\n  popup \"A\"\n    item 1 \"x\"\nend\n", "menu block without its \"end\""},
      {"toolbar 3 size=big\nend\n", "t:1: size=big: not an integer"},
      {"bitmap 4 picture.png\n", "bitmap: expected"},
      {"window 1\n", "t:1: unknown statement \"window\""},
      {"dialog 1\n  endgroup\nend\n", "t:2: endgroup without a group"},
      {"dialog 1\n  row\n    row\n  end\nend\n", "t:3: a row inside a row"},
      {"dialog 1\n  row\n    group 2 \"g\"\n  end\nend\n", "t:3: a group inside a row"},
      {"dialog 1\n  group 2 \"g\"\n  row\n    endgroup\n  end\nend\n", "t:4: endgroup inside a row"},
      {"dialog 1 columns=9\nend\n", "t:1: columns=9: expected 1 to 8"},
      {"dialog 1\n  group 2 \"g\" columns=0\nend\n", "t:2: columns=0: expected 1 to 8"},
      {"dialog 1\n  edit 2 columns=2\nend\n", "t:2: unknown item \"columns\""},
      {"dialog 1\n  row\n    edit 2\n", "row block without its \"end\""},
      {"dialog 1\n  row\n    edit 2\nend\n", "dialog block without its \"end\""},
      {"icon\n", "t:1: icon number missing"},
      {"icon x\n", "t:1: icon number \"x\" is not an integer"},
      {"icon 4 5\n", "t:1: icon: expected icon <bitmap number>"},
      {"bitmap 4 \"a.png\"\nicon 4\nicon 4\n", "t:3: icon defined twice"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // A fresh bundle for each row, because many of them define dialog 1 and would otherwise fail
    // as defined twice.
    bundle b;
    std::string err;
    EXPECT_FALSE(parse(r.text, "t", b, err));
    EXPECT_NE(err.find(r.where), std::string::npos) << err;
  }
}

// A group holds what follows it up to "endgroup", the next group or the end;
// "row" blocks number their controls; old files without endgroup read as before.
TEST(kit_resources, groups_rows_and_columns) {
  // Group 20 has no endgroup and is closed by the start of group 30. The second dialog has none at
  // all, so its group runs to the end of the dialog.
  const char* text =
      "dialog 1 \"D\" size=200x100 columns=2\n"
      "  edit 10\n"
      "  group 20 \"A\" columns=3\n"
      "    edit 21\n"
      "    row\n"
      "      label 22 \"x\"\n"
      "      real 23\n"
      "    end\n"
      "  group 30 \"B\"\n"
      "    check 31 \"c\"\n"
      "  endgroup\n"
      "  row\n"
      "    edit 40\n"
      "    button 41 \"Go\"\n"
      "  end\n"
      "  button 1 \"OK\"\n"
      "end\n"
      "dialog 2\n"
      "  group 50 \"Old\"\n"
      "  edit 51\n"
      "  button 1 \"OK\"\n"
      "end\n";
  bundle b;
  std::string err;
  ASSERT_TRUE(parse(text, "t", b, err)) << err;
  const dialog& d = b.dialogs.at(1);
  EXPECT_EQ(d.columns, 2);
  EXPECT_EQ(d.find(20)->flow_columns, 3);
  // 0 means that the group gave no column count.
  EXPECT_EQ(d.find(30)->flow_columns, 0);
  struct want { int id, group, row; };
  // Group 0 and row 0 mean outside of either. Rows are counted through the dialog and do not start
  // again with a group: the one in group 20 is 1, and the one after endgroup is 2.
  for (const want& w : {want{10, 0, 0}, {21, 20, 0}, {22, 20, 1}, {23, 20, 1}, {31, 30, 0}, {40, 0, 2}, {41, 0, 2}, {1, 0, 0}}) {
    SCOPED_TRACE(w.id);
    ASSERT_NE(d.find(w.id), nullptr);
    EXPECT_EQ(d.find(w.id)->in_group, w.group);
    EXPECT_EQ(d.find(w.id)->row, w.row);
  }
  EXPECT_EQ(d.find(20)->in_group, 0);
  const dialog& old = b.dialogs.at(2);
  EXPECT_EQ(old.find(51)->in_group, 50);
  EXPECT_EQ(old.find(1)->in_group, 50);  // as before: everything after the group
}

TEST(kit_resources, load_attaches_bitmaps_and_misses_none) {
  const std::string kres = "bitmap 7 \"a.png\"\n";
  const unsigned char png[] = {1, 2, 3};
  // The entries point into the string and the array above and own nothing, so both must live until
  // load has returned.
  const embedded_file files[] = {
      {"x.kres", {reinterpret_cast<const unsigned char*>(kres.data()), kres.size()}},
      {"a.png", {png, 3}},
  };
  bundle b;
  std::string err;
  ASSERT_TRUE(load(embedded{"x", files}, b, err)) << err;
  EXPECT_EQ(b.bitmaps.at(7).bytes, (std::vector<unsigned char>{1, 2, 3}));

  bundle c;
  // The span is cut to its first entry, so the bitmap statement is there but its picture is not.
  EXPECT_FALSE(load(embedded{"x", std::span<const embedded_file>(files, 1)}, c, err));
  EXPECT_NE(err.find("file \"a.png\" missing"), std::string::npos) << err;

  // The icon names one of the bitmaps.
  struct row { std::string text; int icon; const char* error; };
  // The icon may come before its bitmap, as in the second row, so it can be checked only once the
  // whole text is read. Without an icon statement the number stays 0.
  const row rows[] = {{"bitmap 7 \"a.png\"\nicon 7\n", 7, nullptr},
                      {"icon 7\nbitmap 7 \"a.png\"\n", 7, nullptr},
                      {"bitmap 7 \"a.png\"\n", 0, nullptr},
                      {"bitmap 7 \"a.png\"\nicon 8\n", 8, "x: icon: bitmap 8 is not defined"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const embedded_file set[] = {
        {"x.kres", {reinterpret_cast<const unsigned char*>(r.text.data()), r.text.size()}},
        {"a.png", {png, 3}},
    };
    bundle d;
    // The string is shared by the rows, so it is cleared to keep one row's message out of the
    // next.
    err.clear();
    EXPECT_EQ(load(embedded{"x", set}, d, err), r.error == nullptr) << err;
    if (r.error) {
      EXPECT_EQ(err, r.error);
    }
    // Checked after a failure too: in the last row the bundle still holds the 8 that was read.
    EXPECT_EQ(d.icon, r.icon);
  }
}
