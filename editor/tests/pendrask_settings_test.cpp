// The settings file as a table: long lines, eleven tools, "Text=", no Quorvel
// line, no HOME; what load_settings keeps, what save_settings writes, and the
// "User Defined" menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using namespace pendrask_test;

class settings : public pendrask_session {};

std::string tools_lines(int n) {
  std::string s;
  for (int k = 1; k <= n; ++k)
    s += "  Tools Defined = prog" + std::to_string(k) + " --file \"a b\" Text= Tool " + std::to_string(k) + "\n";
  return s;
}

TEST_F(settings, load_settings_over_a_table_of_files) {
  const std::string long_path = "/very/long/" + std::string(120, 'x') + "/editor";
  struct row {
    const char* name;
    std::string text;
    std::string Editor, Quorvel, LastDirectory;
    int ntools;
  };
  const row rows[] = {
      {"long lines kept whole", "  Editor = " + long_path + "\n  LastDirectory = " + long_path + "\n", long_path,
       "quorvex", long_path, 0},
      {"no Quorvel line: the default", "! comment\n\n  Editor = kwrite\n", "kwrite", "quorvex", "", 0},
      {"keys are case-sensitive, the last of a key wins",
       "  editor = x\n  Quorvel = q1\n  Quorvel = q2\n  QuorvelProgram = q3\n", "", "q3", "", 0},
      {"eleven tools: the eleventh ignored, the reading goes on",
       tools_lines(11) + "  LastDirectory = /after/the/tools\n", "", "quorvex", "/after/the/tools", 10},
      {"a tool without Text=", "  Tools = notepad\n", "", "quorvex", "", 1},
      {"a tool line without = is skipped", "  Tools notepad\n", "", "quorvex", "", 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_text(dir + "/.pendrask_set", r.text);
    pendrask::load_settings();
    EXPECT_EQ(pendrask::win.Editor, r.Editor);
    EXPECT_EQ(pendrask::win.Quorvel, r.Quorvel);
    EXPECT_EQ(pendrask::win.LastDirectory, r.LastDirectory);
    EXPECT_EQ(pendrask::win.ntools, r.ntools);
    EXPECT_EQ(pendrask::win.help_dir, dir + "/pendrask_htman/");
  }
  write_text(dir + "/.pendrask_set", "  Tools = notepad\n" + tools_lines(1));
  pendrask::load_settings();
  EXPECT_EQ(pendrask::win.tools[0].tool_command, "notepad");
  EXPECT_EQ(pendrask::win.tools[0].tool_caption, "notepad");
  EXPECT_EQ(pendrask::win.tools[1].tool_command, "prog1 --file \"a b\"");
  EXPECT_EQ(pendrask::win.tools[1].tool_caption, "Tool 1");
}

TEST_F(settings, no_home_means_no_settings_file) {
  kit::os::set_env("HOME", "");
  write_text(dir + "/.pendrask_set", "  Quorvel = other\n");
  pendrask::load_settings();
  EXPECT_EQ(pendrask::settings_path(), "");
  EXPECT_EQ(pendrask::win.Quorvel, "quorvex");
  pendrask::save_settings();  // writes nothing, shows nothing
  EXPECT_EQ(file_text(dir + "/.pendrask_set"), "  Quorvel = other\n");
}

TEST_F(settings, the_file_written_at_exit_reads_back_the_same) {
  const std::string long_editor = "/opt/" + std::string(90, 'e') + "/kwrite";
  write_text(dir + "/.pendrask_set", "  Editor = " + long_editor + "\n  Browser = firefox\n" + tools_lines(2));
  kit::model::script s;
  s.command(40005);
  EXPECT_EQ(run(s), 0);
  // The person's lines stay; the folder worked in, which the file lacked, comes at its end.
  const std::string expected = "  Editor = " + long_editor + "\n  Browser = firefox\n" + tools_lines(2) +
                               "! Last Directory Worked\n  LastDirectory = " + dir + "\n \n";
  EXPECT_EQ(file_text(dir + "/.pendrask_set"), expected);
  pendrask::load_settings();
  EXPECT_EQ(pendrask::win.Editor, long_editor);
  EXPECT_EQ(pendrask::win.ntools, 2);
}

// What the program holds is written so that the next start reads it back:
// long paths with blanks, a command holding "=" and quotes, the ten tools.
TEST_F(settings, extreme_settings_read_back_equal) {
  struct row {
    const char* name;
    std::string editor, quorvel, browser;
    std::vector<std::pair<std::string, std::string>> tools;  // command, caption
  };
  std::vector<std::pair<std::string, std::string>> ten;
  for (int k = 1; k <= pendrask::max_tools; ++k)
    ten.emplace_back("/opt/tool" + std::to_string(k) + " --in=\"a b\" -x=" + std::to_string(k), "Tool number " + std::to_string(k));
  const row rows[] = {
      {"long paths with blanks", "/my editors/" + std::string(300, 'e') + "/kwrite -n", "/opt/" + std::string(200, 'q'),
       "fire fox", {}},
      {"ten tools with = and quotes in their commands", "kwrite", "quorvex", "firefox", ten},
      {"a caption with blanks and digits", "e", "q", "b", {{"prog", "My tool 2 = best"}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    pendrask::load_settings();
    pendrask::win.Editor = r.editor;
    pendrask::win.Quorvel = r.quorvel;
    pendrask::win.Browser = r.browser;
    pendrask::win.ntools = static_cast<int>(r.tools.size());
    for (std::size_t k = 0; k < r.tools.size(); ++k) {
      pendrask::win.tools[k].tool_command = r.tools[k].first;
      pendrask::win.tools[k].tool_caption = r.tools[k].second;
    }
    pendrask::save_settings();
    const std::string written = file_text(dir + "/.pendrask_set");
    pendrask::load_settings();
    EXPECT_EQ(pendrask::win.Editor, r.editor);
    EXPECT_EQ(pendrask::win.Quorvel, r.quorvel);
    EXPECT_EQ(pendrask::win.Browser, r.browser);
    EXPECT_EQ(pendrask::win.LastDirectory, kit::os::cwd());
    ASSERT_EQ(pendrask::win.ntools, static_cast<int>(r.tools.size())) << written;
    for (std::size_t k = 0; k < r.tools.size(); ++k) {
      EXPECT_EQ(pendrask::win.tools[k].tool_command, r.tools[k].first) << k;
      EXPECT_EQ(pendrask::win.tools[k].tool_caption, r.tools[k].second) << k;
    }
    pendrask::save_settings();
    EXPECT_EQ(file_text(dir + "/.pendrask_set"), written);
  }
}

// A settings file the person edited by hand (notes of their own, a key the
// program does not know, their own layout, CR LF line ends or none at the
// end) goes through a session and its Exit whole: left alone, not a byte
// changes; a value the session changed (the folder worked in) changes its
// own line alone, and a setting the file lacked comes in its block at the end.
TEST_F(settings, a_hand_edited_file_is_written_back_byte_for_byte_but_for_the_changed_values) {
  const auto file_text_of = [](const std::string& last_line, const char* end, bool last_end) {
    const std::vector<std::string> lines = {"# my settings, kept by hand", "  Editor = kwrite", "Colour = blue",
                                            "\tTabbed note", "", "   Quorvel=quorvex", "  Tools Defined = prog1 Text= One",
                                            "! where I was", last_line};
    std::string t;
    for (std::size_t k = 0; k < lines.size(); ++k) t += lines[k] + (k + 1 < lines.size() || last_end ? end : "");
    return t;
  };
  struct row {
    const char* name;
    std::string before, after;
  };
  const std::vector<row> rows = {
      {"left alone", file_text_of("    LastDirectory= " + dir, "\n", true),
       file_text_of("    LastDirectory= " + dir, "\n", true)},
      {"left alone, CR LF, no line end at the end", file_text_of("LastDirectory = " + dir, "\r\n", false),
       file_text_of("LastDirectory = " + dir, "\r\n", false)},
      {"another folder: its line alone", file_text_of("    LastDirectory= /somewhere/else", "\n", true),
       file_text_of("    LastDirectory= " + dir, "\n", true)},
      {"another folder, CR LF", file_text_of("LastDirectory = /somewhere/else", "\r\n", true),
       file_text_of("LastDirectory = " + dir, "\r\n", true)},
      {"no folder line: a block at the end", file_text_of("! none", "\n", false),
       file_text_of("! none", "\n", true) + "! Last Directory Worked\n  LastDirectory = " + dir + "\n \n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    write_text(dir + "/.pendrask_set", r.before);
    kit::model::script s;
    s.then([] {
       EXPECT_EQ(pendrask::win.Editor, "kwrite");
       EXPECT_EQ(pendrask::win.ntools, 1);
     }).command(40005);
    EXPECT_EQ(run(s), 0);
    EXPECT_TRUE(s.done());
    EXPECT_TRUE(s.boxes().empty());
    EXPECT_EQ(file_text(dir + "/.pendrask_set"), r.after);
  }
}

// Two windows of Pendrask: the file is read again at Exit, so that what the
// other window (or the person) wrote into it meanwhile stays; this window
// writes only what it changed.
TEST_F(settings, an_exit_keeps_what_another_window_wrote_meanwhile) {
  const std::string file = dir + "/.pendrask_set";
  write_text(file, "  Editor = \n  LastDirectory = /first/folder\n");
  const std::string other = "! the other window's\n  Editor = nano\n  LastDirectory = /first/folder\nColour = blue\n";
  kit::model::script s;
  s.then([&] { write_text(file, other); }).command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(file_text(file), "! the other window's\n  Editor = nano\n  LastDirectory = " + dir + "\nColour = blue\n");
  // A window that changed nothing leaves the other's file as it is.
  write_text(file, "  LastDirectory = " + dir + "\n");
  kit::model::script t;
  t.then([&] { write_text(file, other); }).command(40005);
  EXPECT_EQ(run(t), 0);
  EXPECT_EQ(file_text(file), other);
}

// Without a settings file the first Exit writes the whole file in its layout.
TEST_F(settings, a_first_exit_writes_the_whole_file) {
  kit::model::script s;
  s.command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_EQ(file_text(dir + "/.pendrask_set"),
            "! External ASCII Editor for Pendrask\n  Editor = \n \n! Executable Quorvel program\n  Quorvel = quorvex\n \n"
            "! Browser for Linux version\n  Browser = \n \n! Last Directory Worked\n  LastDirectory = " + dir +
            "\n \n! External Programs\n \n");
}

// The user programs changed since the reading: their lines make way for the
// new list where the first stood, or come in a block at the end of a file
// without any (with the file's line ends); the other lines stay.
TEST_F(settings, changed_user_programs_replace_their_lines_alone) {
  struct row {
    const char* name;
    std::string before, after;
  };
  const row rows[] = {
      {"in place of the old ones", "! mine\n  Tools Defined = old1 Text= O1\nColour = blue\n  Tools Defined = old2 Text= O2\n",
       "! mine\n  Tools Defined = new --x Text= New\nColour = blue\n"},
      {"a block at the end", "! mine\n", "! mine\n! External Programs\n  Tools Defined = new --x Text= New\n \n"},
      {"a block at the end, CR LF", "! mine\r\nColour = blue", "! mine\r\nColour = blue\r\n! External Programs\r\n"
                                                                 "  Tools Defined = new --x Text= New\r\n \r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    pendrask::win = pendrask::par_win{};
    pendrask::read_settings(r.before);
    pendrask::settings_loaded();
    pendrask::win.ntools = 1;
    pendrask::win.tools[0].tool_command = "new --x";
    pendrask::win.tools[0].tool_caption = "New";
    EXPECT_EQ(pendrask::settings_with_changes(r.before), r.after);
  }
}

// A settings file that is a link (into the person's own folder of settings)
// stays a link: the file it stands for gets the change.
TEST_F(settings, a_settings_file_that_is_a_link_stays_one) {
  std::filesystem::create_directories(dir + "/store");
  write_text(dir + "/store/pendrask_set", "! mine\n  LastDirectory = /elsewhere\n");
  std::filesystem::create_symlink(dir + "/store/pendrask_set", dir + "/.pendrask_set");
  kit::model::script s;
  s.command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/.pendrask_set"));
  EXPECT_EQ(file_text(dir + "/store/pendrask_set"), "! mine\n  LastDirectory = " + dir + "\n");
}

TEST_F(settings, user_tools_fill_the_user_defined_menu_in_order_and_start_by_their_ids) {
  write_text(dir + "/.pendrask_set", tools_lines(3));
  kit::model::script s;
  s.program("prog1", [](auto&, auto&) { return 0; }).program("prog3", [](auto&, auto&) { return 0; });
  s.then([] {
     EXPECT_TRUE(gui::command(40042).enabled);
     EXPECT_EQ(gui::command(40043).label, "Tool 1");
     const auto* m = gui::live_menu(30001);
     ASSERT_NE(m, nullptr);
     std::vector<int> ids;
     for (const auto& p : m->items)
       for (const auto& c : p.children)
         if (c.id == 40042)
           for (const auto& t : c.children) ids.push_back(t.id);
     EXPECT_EQ(ids, (std::vector<int>{40043, 40145, 40146}));
   })
      .command(40043)
      .command(40146)
      .command(40145)
      .answer(1, "The program prog2 could not be started")
      .command(40005);
  EXPECT_EQ(run(s), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 3u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"prog1", "--file", "a b"}));
  EXPECT_FALSE(s.starts()[0].wait);
  EXPECT_EQ(s.starts()[1].argv[0], "prog3");
  // The box names the program, the reason and the setting.
  const std::string& text = s.boxes()[0].request.text;
  EXPECT_NE(text.find("\"Tools\""), std::string::npos);
  EXPECT_NE(text.find(dir + "/.pendrask_set"), std::string::npos);
}

}  // namespace
