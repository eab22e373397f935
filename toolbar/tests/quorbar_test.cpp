// Quorbar's core on the scripted model: settings lines into fields, the file
// written and read back, the place of the file on both systems, the argument
// vectors of every program command, the refinement command's data files, the
// command line, the file kinds found in a folder and the boxes of programs that
// do not start.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "toolbar/quorbar_parameters.h"

namespace qp = quorbar_parameters;
namespace fs = std::filesystem;
using kit::model::script;
using argv_t = std::vector<std::string>;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
void touch(const fs::path& p, const std::string& text = "x\n") { std::ofstream(p, std::ios::binary) << text; }

qp::system_info unix_sys(const fs::path& home) {
  qp::system_info s;
  s.kind = kit::os::os_kind::unix_like;
  s.dir_separator = '/';
  s.home = home.string();
  return s;
}

class quorbar : public ::testing::Test {
 protected:
  script s;
  fs::path start, dir;
  qp::quorbar_parameters p;

  void SetUp() override {
    start = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("quorbar_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    qp::load_settings(p, unix_sys(dir / "nohome"));  // no settings file there
    for (const char* name : {"sorvanex", "spagorn", "bextral", "plinnar", "zandrel", "pendrask", "vexmira",
                             "vexmira-2006", "vistalon", "dunsolo", "kelvarox", "irvantex", "lumbrix", "wquorvex",
                             "quorvex", "term", "my term", "x", "gedit", "x-terminal-emulator"})
      s.program(name, [](const argv_t&, const std::string&) { return 0; });
  }
  void TearDown() override {
    fs::current_path(start);
    fs::remove_all(dir);
  }
  // Runs a program command and returns the argument vector it started.
  argv_t started(int id) {
    const std::size_t before = s.starts().size();
    qp::program_command_run(p, id);
    if (s.starts().size() == before) return {};
    return s.starts().back().argv;
  }
};

// ----------------------------------------------------------------- settings

TEST_F(quorbar, SettingsLinesIntoFields) {
  struct row {
    std::string line;
    std::string qp::quorbar_parameters::*field;
    std::string want;
  };
  const std::vector<row> rows = {
      {"  Quorvel =   wquorvex98", &qp::quorbar_parameters::refinement_program, "wquorvex98"},
      {"Quorvel =", &qp::quorbar_parameters::refinement_program, ""},
      {"Editor = gedit", &qp::quorbar_parameters::editor_program, "gedit"},
      {"Editor =", &qp::quorbar_parameters::editor_program, ""},
      {"Editors = kate", &qp::quorbar_parameters::editor_program, "kate"},  // five letters decide
      {"editor = kate", &qp::quorbar_parameters::editor_program, ""},       // and their case
      {"Browser =", &qp::quorbar_parameters::browser_program, "xdg-open"},
      {"Browser = firefox", &qp::quorbar_parameters::browser_program, "firefox"},
      {"Prefix =   ", &qp::quorbar_parameters::console_prefix, "x-terminal-emulator -e "},
      {"Prefix = xterm -e", &qp::quorbar_parameters::console_prefix, "xterm -e"},
      {"Behaviour =", &qp::quorbar_parameters::behaviour, "Expose"},
      {"Behaviour = onTop", &qp::quorbar_parameters::behaviour, "onTop"},
      {"Vexmira = vexmira --a=b", &qp::quorbar_parameters::plotter_program, "vexmira --a=b"},
      {"PDFViewer = evince", &qp::quorbar_parameters::pdf_viewer, "evince"},
      {"PSViewer = gv", &qp::quorbar_parameters::ps_viewer, "gv"},
      {"! Editor = commented", &qp::quorbar_parameters::editor_program, ""},
      {"   ", &qp::quorbar_parameters::editor_program, ""},
      {"Whatever = x", &qp::quorbar_parameters::editor_program, ""},
      {"Editor = " + std::string(120, 'e'), &qp::quorbar_parameters::editor_program, std::string(120, 'e')},
  };
  for (const row& r : rows) {
    qp::quorbar_parameters q;
    qp::load_settings(q, unix_sys(dir / "nohome"));
    qp::settings_line(q, r.line);
    EXPECT_EQ(q.*(r.field), r.want) << r.line;
  }
}

TEST_F(quorbar, ToolsLines) {
  qp::settings_line(p, "  Tools Defined =  my tool  Text=  My Label ");
  qp::settings_line(p, "Tools Defined = /opt/a/very-long-program-name --x");
  qp::settings_line(p, "Tools Defined");  // no "=": ignored
  qp::settings_line(p, "Tools = c Text= C");
  qp::settings_line(p, "Tools = d Text= D");
  qp::settings_line(p, "Tools = e Text= E");  // a fifth: ignored
  ASSERT_EQ(p.n_tools, 4);
  EXPECT_EQ(p.user_tools[0].tool_command, "my tool");
  EXPECT_EQ(p.user_tools[0].tool_label, "My Label");
  EXPECT_EQ(p.user_tools[1].tool_command, "/opt/a/very-long-program-name --x");
  // A caption longer than the dialog's field is kept whole, never cut unseen.
  EXPECT_EQ(p.user_tools[1].tool_label, "/opt/a/very-long-program-name --x");
  EXPECT_EQ(p.user_tools[3].tool_command, "d");
}

TEST_F(quorbar, SettingsPlaceOnBothSystems) {
  qp::system_info w;
  w.kind = kit::os::os_kind::windows;
  w.dir_separator = '\\';
  EXPECT_EQ(qp::settings_place(w, ""), "quorbar.set");
  EXPECT_EQ(qp::settings_place(w, "C:\\quorvel\\"), "C:\\quorvel\\quorbar.set");
  EXPECT_EQ(qp::settings_place(unix_sys("/home/ana"), ""), "/home/ana/.quorbar_set");
  qp::system_info nohome = unix_sys("/x");
  nohome.home.reset();
  EXPECT_EQ(qp::settings_place(nohome, "/opt/q/"), "");

  // Windows defaults, without QUORVEL: the file in the current folder, docs beside it.
  qp::quorbar_parameters q;
  touch(dir / "quorbar.set", "Quorvel = wq2\r\n");
  qp::load_settings(q, w);
  EXPECT_EQ(q.os_kind, "WIND");
  EXPECT_EQ(q.settings_path, "quorbar.set");
  EXPECT_EQ(q.docs_dir, "docs\\");
  EXPECT_EQ(q.console_prefix, "cmd /t:0e /c ");
  EXPECT_EQ(q.browser_program, "C:\\Program Files\\Mozilla Firefox\\firefox.exe");
  EXPECT_EQ(q.refinement_program, "wq2");
  // Unix with QUORVEL.
  w = unix_sys(dir);
  w.quorvel = "/opt/quorvel";
  qp::load_settings(q, w);
  EXPECT_EQ(q.suite_dir, "/opt/quorvel/");
  EXPECT_EQ(q.docs_dir, "/opt/quorvel/docs/");
  EXPECT_EQ(q.console_prefix, "x-terminal-emulator -e ");
}

TEST_F(quorbar, SavedFileReadsBackTheSame) {
  fs::create_directories(dir / "home");
  qp::load_settings(p, unix_sys(dir / "home"));
  p.editor_program = "gedit --new-window";
  p.refinement_program = "/opt/quorvel/bin/wquorvex";
  p.pdf_viewer = "evince";
  p.behaviour = "onTop";
  p.console_prefix = "xterm -hold -e";
  p.browser_program = std::string(110, 'b');  // longer than the old 80-character lines
  p.n_tools = 2;
  p.user_tools[0] = {"Two Words", "my prog --opt"};
  p.user_tools[1] = {"B", "b"};
  ASSERT_TRUE(qp::save_settings(p, ""));
  const fs::path file = dir / "home" / ".quorbar_set";
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  const std::string text = slurp(file);
  EXPECT_EQ(text.substr(0, 69), "! External ASCII Editor for Pendrask\n  Editor = gedit --new-window\n \n");
  EXPECT_NE(text.find("! External Programs\n  Tools Defined = my prog --opt Text= Two Words\n"
                      "  Tools Defined = b Text= B\n \n! Last Directory Worked\n  LastDirectory = " +
                      kit::os::cwd() + "\n \n"),
            std::string::npos);
  EXPECT_TRUE(s.boxes().empty());  // silent at exit

  qp::quorbar_parameters q;
  qp::load_settings(q, unix_sys(dir / "home"));
  EXPECT_EQ(q.editor_program, p.editor_program);
  EXPECT_EQ(q.refinement_program, p.refinement_program);
  EXPECT_EQ(q.pdf_viewer, p.pdf_viewer);
  EXPECT_EQ(q.behaviour, p.behaviour);
  EXPECT_EQ(q.console_prefix, p.console_prefix);
  EXPECT_EQ(q.browser_program, p.browser_program);
  EXPECT_EQ(q.n_tools, 2);
  EXPECT_EQ(q.user_tools[0].tool_command, "my prog --opt");
  EXPECT_EQ(q.user_tools[0].tool_label, "Two Words");
  EXPECT_EQ(q.last_directory, kit::os::cwd() + "/");
  EXPECT_EQ(q.working_directory, kit::os::cwd() + "/");

  // No user programs: no section.
  p.n_tools = 0;
  s.answer(1, "Preferences");
  ASSERT_TRUE(qp::save_settings(p, "dialog_box"));
  EXPECT_EQ(slurp(file).find("External Programs"), std::string::npos);
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.text, " Preferences have been saved in " + file.string() + " setting file");
}

TEST_F(quorbar, SettingsThatCannotBeWrittenOrHaveNoHome) {
  fs::create_directories(dir / "ro");
  qp::load_settings(p, unix_sys(dir / "ro"));
  ::chmod((dir / "ro").c_str(), 0500);
  if (::access((dir / "ro").c_str(), W_OK) != 0) {  // (root writes anywhere)
    s.answer(1, "could not be written");
    EXPECT_FALSE(qp::save_settings(p, ""));
    ASSERT_EQ(s.boxes().size(), 1u);
    EXPECT_NE(s.boxes()[0].request.text.find((dir / "ro" / ".quorbar_set").string()), std::string::npos);
  }
  ::chmod((dir / "ro").c_str(), 0700);

  qp::system_info nohome = unix_sys(dir);
  nohome.home.reset();
  qp::load_settings(p, nohome);
  EXPECT_EQ(p.settings_path, "");
  EXPECT_FALSE(qp::save_settings(p, ""));
  EXPECT_TRUE(fs::is_empty(dir / "ro"));
}

// Settings saved by other editors: lines ended by a lone CR, UTF-16 of
// either byte order with its mark (a Windows editor's "Unicode"), a UTF-8
// mark: read as the same settings (they were the defaults, then written over
// the file at exit).
TEST_F(quorbar, SettingsInEveryEncodingAndLineEnd) {
  fs::create_directories(dir / "home");
  const std::string text = "! mine\r\n  Editor = gedit\r\nBrowser = /opt/caf\xc3\xa9/firefox\r\nQuorvel = wq\r\n";
  const auto utf16 = [](const std::string& t, bool big) {
    std::string out = big ? "\xfe\xff" : "\xff\xfe";
    // The one non-ASCII letter, e acute, is U+00E9; the rest is ASCII.
    for (std::size_t i = 0; i < t.size(); ++i) {
      unsigned c = static_cast<unsigned char>(t[i]);
      if (c == 0xc3) c = 0xe9, ++i;
      const char lo = static_cast<char>(c & 0xff), hi = static_cast<char>(c >> 8);
      out += big ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
  };
  std::string cr = text;
  for (std::size_t i; (i = cr.find("\r\n")) != std::string::npos;) cr.erase(i + 1, 1);
  const struct {
    const char* name;
    std::string bytes;
  } files[] = {{"CR only", cr}, {"UTF-16 LE", utf16(text, false)}, {"UTF-16 BE", utf16(text, true)},
               {"UTF-8 mark", "\xef\xbb\xbf" + text}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    touch(dir / "home" / ".quorbar_set", f.bytes);
    qp::quorbar_parameters q;
    qp::load_settings(q, unix_sys(dir / "home"));
    EXPECT_EQ(q.settings_unread, "");
    EXPECT_EQ(q.editor_program, "gedit");
    EXPECT_EQ(q.browser_program, "/opt/caf\xc3\xa9/firefox");
    EXPECT_EQ(q.refinement_program, "wq");
    EXPECT_TRUE(q.kept_lines.empty());
  }
  EXPECT_TRUE(s.boxes().empty());

  // Letters of every length in UTF-8: the last of two bytes, the first of
  // three, a pair of surrogates (four bytes), and halves of a pair alone.
  const struct {
    std::vector<unsigned> units;
    std::string utf8;
  } letters[] = {
      {{0x7ff, 0x800, 0x20ac}, "\xdf\xbf\xe0\xa0\x80\xe2\x82\xac"},
      {{0xd83d, 0xde00}, "\xf0\x9f\x98\x80"},
      {{0xd800, 0xdc00}, "\xf0\x90\x80\x80"},
      {{0xd800, 'x'}, "\xef\xbf\xbdx"},
      {{'x', 0xdfff}, "x\xef\xbf\xbd"},
      {{0xdc00, 0xdc00}, "\xef\xbf\xbd\xef\xbf\xbd"},
      {{0xdbff, 0xdfff, 0xe0, 0xe000}, "\xf4\x8f\xbf\xbf\xc3\xa0\xee\x80\x80"},
  };
  for (const auto& l : letters) {
    std::string bytes = "\xff\xfe";
    for (const unsigned u : std::vector<unsigned>{'E', 'd', 'i', 't', 'o', 'r', '='})
      bytes += {static_cast<char>(u), '\0'};
    for (const unsigned u : l.units) bytes += {static_cast<char>(u & 0xff), static_cast<char>(u >> 8)};
    touch(dir / "home" / ".quorbar_set", bytes);
    qp::quorbar_parameters q;
    qp::load_settings(q, unix_sys(dir / "home"));
    EXPECT_EQ(q.editor_program, l.utf8) << ::testing::PrintToString(l.units);
  }
  // A byte-order mark alone is an empty file.
  for (const char* mark : {"\xff\xfe", "\xfe\xff", "\xef\xbb\xbf"}) {
    touch(dir / "home" / ".quorbar_set", mark);
    qp::quorbar_parameters q;
    qp::load_settings(q, unix_sys(dir / "home"));
    EXPECT_TRUE(q.kept_lines.empty()) << ::testing::PrintToString(q.kept_lines);
    EXPECT_EQ(q.settings_unread, "");
  }
}

// A settings file that is no text is not read, and not replaced at exit
// without a question: No keeps it as it is, Yes replaces it and keeps it as
// ".bak"; the dialog's Save keeps it as ".bak" too.
TEST_F(quorbar, UnreadableSettingsAreKeptOrKeptAsBak) {
  fs::create_directories(dir / "home");
  const fs::path file = dir / "home" / ".quorbar_set", bak = file.string() + ".bak";
  const std::string binary = std::string("Editor = gedit\nBrow") + '\0' + "ser = x\n\x01\x02";
  touch(file, binary);
  qp::load_settings(p, unix_sys(dir / "home"));
  EXPECT_EQ(p.settings_unread, "not a text file (line 2)");
  EXPECT_EQ(p.editor_program, "") << "the defaults, nothing of a file that did not read";
  const std::string question = "The settings file " + file.string() + " could not be read at start (not a text file (line 2)).";
  s.answer(2, question);
  EXPECT_FALSE(qp::save_settings(p, ""));
  EXPECT_EQ(slurp(file), binary);
  EXPECT_FALSE(fs::exists(bak));
  EXPECT_FALSE(fs::exists(file.string() + ".new"));
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_EQ(s.boxes()[0].request.buttons, kit::gui::box_buttons::yes_no);
  EXPECT_EQ(s.boxes()[0].request.icon, kit::gui::box_icon::question);
  EXPECT_EQ(s.boxes()[0].request.title, "Quorvel Suite ToolBar");
  EXPECT_EQ(s.boxes()[0].request.default_button, 2);
  EXPECT_NE(s.boxes()[0].request.text.find("The file is kept as " + bak.string()), std::string::npos);

  s.answer(1, question);
  EXPECT_TRUE(qp::save_settings(p, ""));
  EXPECT_EQ(slurp(bak), binary);
  EXPECT_NE(slurp(file).find("  LastDirectory = "), std::string::npos);
  EXPECT_EQ(p.settings_unread, "");
  EXPECT_TRUE(qp::save_settings(p, ""));  // read now: no second question
  EXPECT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(slurp(bak), binary);

  // A file that cannot be opened; the dialog's Save: no question, the .bak.
  fs::remove(bak);
  touch(file, "Editor = kate\n");
  ::chmod(file.c_str(), 0);
  if (::access(file.c_str(), R_OK) != 0) {  // (root reads anything)
    qp::load_settings(p, unix_sys(dir / "home"));
    EXPECT_EQ(p.settings_unread, "it cannot be opened");
    s.answer(1, "Preferences");
    EXPECT_TRUE(qp::save_settings(p, "dialog_box"));
    EXPECT_TRUE(fs::exists(bak));
    EXPECT_EQ(s.boxes().size(), 3u);
  }
  ::chmod(file.c_str(), 0600);
  if (fs::exists(bak)) ::chmod(bak.c_str(), 0600);
}

// A line without "=" (a setting typed by hand) sets nothing and is written
// back as it stands, once; the setting of its name is written as it is.
TEST_F(quorbar, LinesWithoutAnEqualSignAreKept) {
  fs::create_directories(dir / "home");
  const fs::path file = dir / "home" / ".quorbar_set";
  touch(file, "Editor gedit\nBrowser = firefox\n  my own note\n");
  qp::load_settings(p, unix_sys(dir / "home"));
  EXPECT_EQ(p.editor_program, "");
  EXPECT_EQ(p.browser_program, "firefox");
  EXPECT_EQ(p.kept_lines, (std::vector<std::string>{"Editor gedit", "my own note"}));
  ASSERT_TRUE(qp::save_settings(p, ""));
  qp::quorbar_parameters q;
  qp::load_settings(q, unix_sys(dir / "home"));
  EXPECT_EQ(q.kept_lines, p.kept_lines);
  ASSERT_TRUE(qp::save_settings(q, ""));
  // Where the person wrote them, as they wrote them, once.
  const std::string text = slurp(file);
  EXPECT_EQ(text.substr(0, 45), "Editor gedit\nBrowser = firefox\n  my own note\n") << text;
  EXPECT_EQ(text.find("Editor gedit"), text.rfind("Editor gedit")) << "written once";
  EXPECT_EQ(q.browser_program, "firefox");
  // A line given with its line end keeps no part of it.
  qp::settings_line(q, "one more note\r\n");
  EXPECT_EQ(q.kept_lines.back(), "one more note");
}

// A file read that lacks settings gets each missing one in its block at the
// end (in the written file's order and layout: the eight settings, the programs, the last
// directory), after the person's lines, which stay first; a setting or program
// the file has, even on its first line, gets no second line.
TEST_F(quorbar, SettingsAFileLacksAreAddedAtItsEnd) {
  fs::create_directories(dir / "home");
  const auto block = [](const char* comment, const std::string& key_line) {
    return std::vector<std::string>{comment, key_line, " "};
  };
  const std::vector<std::vector<std::string>> blocks = {
      block("! External ASCII Editor for Pendrask", "  Editor = "),
      block("! Executable Quorvel program", "  Quorvel = wquorvex"),
      block("! Executable Vexmira program", "  Vexmira = vexmira"),
      block("! Browser program version", "  Browser = xdg-open"),
      block("! PDF Viewer program", "  PDFViewer = "),
      block("! PS Viewer program version", "  PSViewer = "),
      block("! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "  Behaviour = Expose"),
      block("! Prefix for launching console programs", "  Prefix = x-terminal-emulator -e"),
  };
  const std::string here = kit::os::cwd();
  const auto expect = [&](std::vector<std::string> head, int without, bool programs, bool last_dir) {
    for (int b = 0; b < 8; ++b)
      if (b != without) head.insert(head.end(), blocks[b].begin(), blocks[b].end());
    if (programs) head.insert(head.end(), {"! External Programs", "  Tools Defined = t Text= T", " "});
    if (last_dir) head.insert(head.end(), {"! Last Directory Worked", "  LastDirectory = " + here, " "});
    return head;
  };
  struct row {
    const char* name;
    std::string file;
    bool add_program;
    std::vector<std::string> want;
  };
  const row rows[] = {
      {"a setting on the first line", "Editor = gedit\n! mine\n", false,
       expect({"Editor = gedit", "! mine"}, 0, false, true)},
      {"a program added to a file with none", "Editor = gedit\n", true, expect({"Editor = gedit"}, 0, true, true)},
      {"a program on the first line", "Tools Defined = t Text= T\n", false,
       expect({"Tools Defined = t Text= T"}, -1, false, true)},
      {"the last directory on the first line", "LastDirectory = " + here + "\n", false,
       expect({"LastDirectory = " + here}, -1, false, false)},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    touch(dir / "home" / ".quorbar_set", r.file);
    qp::quorbar_parameters q;
    qp::load_settings(q, unix_sys(dir / "home"));
    kit::os::change_dir(here);
    if (r.add_program) q.user_tools[q.n_tools++] = {"T", "t"};
    q.last_directory = here;
    EXPECT_EQ(qp::settings_lines(q), r.want);
  }
}

// The save reads the file again (another tool bar may have saved since):
// that reading moves to no folder its LastDirectory names, and a file that no
// longer reads as settings is kept as it is, with a box, and nothing saved.
TEST_F(quorbar, TheSaveReadsTheFileAgain) {
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "other");
  const fs::path file = dir / "home" / ".quorbar_set";
  touch(file, "  Editor = gedit\n  LastDirectory = " + dir.string() + "/\n");
  qp::load_settings(p, unix_sys(dir / "home"));
  ASSERT_EQ(fs::current_path(), dir);
  const std::string other = "  Editor = nano\n  LastDirectory = " + (dir / "other").string() + "/\n";
  touch(file, other);
  ASSERT_TRUE(qp::save_settings(p, ""));
  EXPECT_EQ(fs::current_path(), dir) << "the save's reading changed the folder";
  EXPECT_EQ(slurp(file).substr(0, 16), "  Editor = nano\n");
  const std::string binary("\x01\x02 not settings\n", 17);
  touch(file, binary);
  s.answer(1, "cannot be read now");
  EXPECT_FALSE(qp::save_settings(p, ""));
  EXPECT_TRUE(s.done());
  EXPECT_EQ(slurp(file), binary);
}

TEST_F(quorbar, LastDirectory) {
  fs::create_directories(dir / "home");
  fs::create_directories(dir / "jobs");
  touch(dir / "home" / ".quorbar_set", "LastDirectory = " + (dir / "jobs").string() + "\n");
  qp::load_settings(p, unix_sys(dir / "home"));
  EXPECT_EQ(p.last_directory, (dir / "jobs").string() + "/");
  EXPECT_EQ(p.working_directory, (dir / "jobs").string() + "/");
  EXPECT_EQ(fs::current_path(), dir / "jobs");
  // A folder that is gone: the directory shown is the current one.
  touch(dir / "home" / ".quorbar_set", "LastDirectory = " + (dir / "gone").string() + "\n");
  qp::load_settings(p, unix_sys(dir / "home"));
  EXPECT_EQ(p.working_directory, (dir / "jobs").string() + "/");
}

// ---------------------------------------------------------------- launching

TEST_F(quorbar, ProgramCommandsArgv) {
  for (const char* f : {"ab12.red", "ab12.sat", "ab12.PCR", "ab12_1.prf", "ab12.dat", "ab12.ZVT", "ab12.bin",
                        "ab12.zkf", "ab12.smb", "ab12.CDR", "ab12.bxr04", "ab12.inp"})
    touch(dir / f);
  p.current_file = "ab12.pcr";
  p.current_code = "ab12";
  p.working_directory = dir.string() + "/";
  p.console_prefix = "term -e";
  struct row {
    int id;
    argv_t argv;
  };
  const std::vector<row> rows = {
      {40006, {"sorvanex", "ab12.red"}},
      {40007, {"spagorn"}},
      {40102, {"bextral", "ab12.bxr04"}},
      {40008, {"bextral", "ab12.bxr04"}},
      {40109, {"plinnar", "ab12.inp"}},
      {40118, {"term", "-e", "zandrel", "ab12.sat"}},
      {40103, {"pendrask", "ab12.PCR"}},
      {40108, {"vexmira", "ab12_1.prf"}},
      {40111, {"vexmira-2006", dir.string() + "/ab12_1.prf"}},
      {40107, {"vistalon", "ab12.ZVT"}},
      {40105, {"dunsolo", "ab12.inp"}},
      {40101, {"kelvarox", "ab12.zkf"}},
      {40110, {"irvantex", "ab12.smb"}},
      {40106, {"term", "-e", "lumbrix", "ab12"}},
      {40104, {"wquorvex", "ab12"}},
      {40113, {}},
      {40117, {}},
  };
  for (const row& r : rows) {
    EXPECT_EQ(started(r.id), r.argv) << r.id;
    if (!r.argv.empty()) {
      EXPECT_EQ(s.starts().back().dir, kit::os::cwd()) << r.id;
      EXPECT_FALSE(s.starts().back().wait) << r.id;
    }
  }
  // Blank code: no argument.
  p.current_code.clear();
  EXPECT_EQ(started(40118), (argv_t{"term", "-e", "zandrel"}));
  EXPECT_EQ(started(40106), (argv_t{"term", "-e", "lumbrix"}));
  EXPECT_EQ(started(40104), (argv_t{"wquorvex"}));
  p.refinement_program = "quorvex";
  EXPECT_EQ(started(40104), (argv_t{"term", "-e", "quorvex"}));
}

TEST_F(quorbar, ArgumentsStayWhole) {
  touch(dir / "a b&c.sat");
  p.current_code = "a b&c";
  p.console_prefix = "\"my term\" -e";
  EXPECT_EQ(started(40118), (argv_t{"my term", "-e", "zandrel", "a b&c.sat"}));
  p.console_prefix = "";
  EXPECT_EQ(started(40118), (argv_t{"zandrel", "a b&c.sat"}));
  p.n_tools = 1;
  p.user_tools[0] = {"T", "\"/opt/my tools/x\" --flag \"two words\""};
  EXPECT_EQ(started(40117), (argv_t{"/opt/my tools/x", "--flag", "two words"}));
  p.user_tools[0].tool_command = "   ";
  EXPECT_EQ(started(40117), argv_t{});
  EXPECT_TRUE(s.boxes().empty());
}

TEST_F(quorbar, VexmiraWithoutItsFiles) {
  p.current_code = "ab12";
  // Other programs without their file: no argument, no box.
  EXPECT_EQ(started(40006), (argv_t{"sorvanex"}));
  EXPECT_EQ(started(40101), (argv_t{"kelvarox"}));
  EXPECT_TRUE(s.boxes().empty());
  s.answer(1, "Vexmira").answer(1, "Vexmira");
  EXPECT_EQ(started(40108), (argv_t{"vexmira"}));
  EXPECT_EQ(started(40111), (argv_t{"vexmira-2006"}));
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes().back().request.text, "Sorry, good file for Vexmira not found!");
}

TEST_F(quorbar, RefinementCommand) {
  p.current_code = "ab12";
  p.console_prefix = "term -e";
  p.refinement_program = "quorvex";
  // No control file: no prefix, no argument.
  EXPECT_EQ(started(40104), (argv_t{"quorvex"}));
  touch(dir / "ab12.pcr", "COMM title\nNPATT 2\n");
  EXPECT_EQ(started(40104), (argv_t{"term", "-e", "quorvex", "ab12", "ab12", "lprompt"}));
  // Each of the six data kinds.
  touch(dir / "ab12.pcr", "COMM title\n");
  for (const char* e : {".dat", ".uxd", ".udf", ".csv", ".xrdml", ".INT"}) {
    touch(dir / (std::string("ab12") + e));
    EXPECT_EQ(started(40104), (argv_t{"term", "-e", "quorvex", "ab12", "ab12", "lprompt"})) << e;
    fs::remove(dir / (std::string("ab12") + e));
  }
  // !Job followed by a number above 1 in size; 1 is no mark.
  touch(dir / "ab12.pcr", "COMM\n! Job Npr\n!Job Npr Nph\n   -2  5 1\n");
  EXPECT_EQ(started(40104), (argv_t{"term", "-e", "quorvex", "ab12", "ab12", "lprompt"}));
  // Unmarked: the data chooser; cancelled, nothing starts; chosen, its name.
  touch(dir / "ab12.pcr", "COMM\n!Job\n 1\nx\ny\nz\nNPATT 3\n");
  const std::size_t n = s.starts().size();
  s.cancel();
  EXPECT_FALSE(qp::refinement_command(p));
  EXPECT_EQ(s.starts().size(), n);
  fs::create_directories(dir / "data");
  touch(dir / "data" / "ab12.xy");
  s.pick_file((dir / "data" / "ab12.xy").string());
  EXPECT_EQ(started(40104), (argv_t{"term", "-e", "quorvex", "ab12", "ab12.xy", "lprompt"}));
  EXPECT_EQ(s.choosers().back().request.title, "Select data file");
  EXPECT_EQ(fs::current_path(), dir / "data");
  fs::current_path(dir);
  p.refinement_program = "Wquorvex";
  s.pick_file((dir / "data" / "ab12.xy").string());
  EXPECT_EQ(started(40104), (argv_t{"Wquorvex", "ab12", "ab12.xy"}));
}

TEST_F(quorbar, ProgramsThatDoNotStart) {
  s.model().programs.clear();
  // The model starts only the programs it is given: every other name fails.
  p.console_prefix = "xterm -e";
  p.current_code = "";
  s.answer().answer().answer();
  qp::program_command_run(p, 40104);  // wquorvex
  ASSERT_EQ(s.boxes().size(), 1u);
  EXPECT_NE(s.boxes()[0].request.text.find("wquorvex is not installed"), std::string::npos);
  EXPECT_NE(s.boxes()[0].request.text.find("\"Quorvel\""), std::string::npos);
  qp::program_command_run(p, 40118);  // the prefix's terminal fails first
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_NE(s.boxes()[1].request.text.find("xterm is not installed"), std::string::npos);
  EXPECT_NE(s.boxes()[1].request.text.find("\"Prefix\""), std::string::npos);
  p.editor_program = "gedit";
  qp::prog_editor(p, "ab12.pcr");
  ASSERT_EQ(s.boxes().size(), 3u);
  EXPECT_NE(s.boxes()[2].request.text.find("\"Editor\""), std::string::npos);
  p.browser_program.clear();
  qp::prog_web(p, "https://example.org");
  EXPECT_EQ(s.boxes().size(), 3u);
  EXPECT_EQ(s.starts().back().argv, (argv_t{"gedit", "ab12.pcr"}));
  EXPECT_FALSE(s.starts().back().wait);
}

// A program started without waiting that fails at once is named with its
// exit status and the setting that names it; one that runs on (or ends well)
// gets no box.
TEST_F(quorbar, ProgramsThatFailAtOnce) {
  p.current_code = "";
  p.editor_program = "gedit";
  for (const int status : {0, 3}) {
    SCOPED_TRACE(status);
    for (const char* name : {"wquorvex", "gedit"})
      s.program(name, [status](const argv_t&, const std::string&) { return status; });
    const std::size_t before = s.boxes().size();
    if (status != 0) s.answer(1, "The program wquorvex ended at once with exit status 3").answer(1, "The program gedit ended at once with exit status 3");
    qp::program_command_run(p, 40104);  // wquorvex
    qp::prog_editor(p, "ab12.pcr");
    EXPECT_EQ(s.starts().back().argv, (argv_t{"gedit", "ab12.pcr"}));
    ASSERT_EQ(s.boxes().size(), before + (status != 0 ? 2u : 0u));
    if (status == 0) continue;
    EXPECT_NE(s.boxes()[before].request.text.find("\"Quorvel\""), std::string::npos) << s.boxes()[before].request.text;
    EXPECT_NE(s.boxes()[before + 1].request.text.find("\"Editor\""), std::string::npos);
  }
}

// ------------------------------------------------------ working file, kinds

TEST_F(quorbar, CommandLine) {
  fs::create_directories(dir / "jobs");
  struct row {
    argv_t args;
    std::string wd, file, code, ext, second;
  };
  const std::string here = dir.string() + "/";
  const std::string jobs = (dir / "jobs").string() + "/";
  const std::vector<row> rows = {
      {{}, here, "", "", "", ""},
      {{"ab12.pcr"}, here, "ab12.pcr", "ab12", "pcr", ""},
      {{jobs + "ab12.pcr"}, jobs, "ab12.pcr", "ab12", "pcr", ""},
      {{"ab.12.pcr"}, here, "ab.12.pcr", "ab", "12.", ""},
      {{"ab12"}, here, "ab12", "ab12", "", ""},
      {{"ab12.xrdml"}, here, "ab12.xrdml", "ab12", "xrd", ""},
      {{"ab12.pcr", "/x/y/out.sum"}, here, "ab12.pcr", "ab12", "pcr", "out.sum"},
      {{"a.pcr", "b", "c"}, here, "", "", "", ""},
      {{(dir / "gone").string() + "/ab12.pcr"}, here, "ab12.pcr", "ab12", "pcr", ""},
  };
  for (const row& r : rows) {
    fs::current_path(dir);
    qp::line_arguments(p, r.args);
    const std::string what = r.args.empty() ? "(none)" : r.args[0];
    EXPECT_EQ(p.working_directory, r.wd) << what;
    EXPECT_EQ(p.current_file, r.file) << what;
    EXPECT_EQ(p.current_code, r.code) << what;
    EXPECT_EQ(p.current_ext, r.ext) << what;
    EXPECT_EQ(p.second_argument, r.second) << what;
    EXPECT_EQ(kit::os::cwd() + "/", r.wd) << what;
  }
}

TEST_F(quorbar, FileKindsOfAFolder) {
  EXPECT_EQ(qp::file_kinds.size(), 33u);
  auto enabled = [&] {
    std::vector<std::string> on;
    const auto st = qp::kind_states(dir.string());
    for (int i = 0; i < 33; ++i)
      if (st[i]) on.push_back(qp::file_kinds[i].extension);
    return on;
  };
  EXPECT_EQ(enabled(), (std::vector<std::string>{"cdr"}));
  touch(dir / "ab12.pcr");
  touch(dir / "ab12.DAT");
  touch(dir / "x.y.ivrs");
  touch(dir / "pcr");         // no dot: no kind
  touch(dir / "ab12.pcr~");   // another extension
  fs::create_directories(dir / "sub.cif");  // a folder is no file
  EXPECT_EQ(enabled(), (std::vector<std::string>{"ivrs", "cdr", "dat", "pcr"}));
  EXPECT_EQ(qp::kind_filter(qp::file_kinds[0]), "Atom List File|*.atm|");
}

// Each kind alone in a folder enables exactly itself (and CDR, never greyed).
TEST_F(quorbar, EachKindDetected) {
  for (const auto& k : qp::file_kinds) {
    if (!k.detected) continue;
    const fs::path sub = dir / k.extension;
    fs::create_directories(sub);
    touch(sub / (std::string("job.") + k.extension));
    const auto st = qp::kind_states(sub.string());
    for (int i = 0; i < 33; ++i)
      EXPECT_EQ(st[i], qp::file_kinds[i].id == k.id || !qp::file_kinds[i].detected)
          << k.extension << " / " << qp::file_kinds[i].extension;
  }
  int always = 0;
  for (const auto& k : qp::file_kinds) always += !k.detected;
  EXPECT_EQ(always, 1);
}

TEST_F(quorbar, DocumentPaths) {
  p.docs_dir = "/opt/quorvel/docs/";
  ASSERT_EQ(qp::help_documents.size(), 18u);
  EXPECT_EQ(qp::document_path(p, qp::help_documents[0]), "/opt/quorvel/docs/quorvex.inf");
  const auto html = std::find_if(qp::help_documents.begin(), qp::help_documents.end(),
                                 [](const qp::help_document& d) { return d.id == 40050; });
  EXPECT_EQ(qp::document_path(p, *html), "/opt/quorvel/pendrask_htman/index.htm");
}

}  // namespace
