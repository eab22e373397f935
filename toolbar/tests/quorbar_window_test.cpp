// Quorbar's window on the scripted model: the status bar, the user programs'
// items, the dispatcher, both exits and their saves, the kit's editor window,
// the file commands with their detection, the settings and script dialogs; and
// real starts: Zandrel through a stub prefix, Sorvanex beside the executable.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/tests/bad_file_kinds.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "toolbar/quorbar_parameters.h"
#include "kit/tests/temp_folder.h"

namespace qp = quorbar_parameters;
namespace gui = kit::gui;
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

const kit::os::date_time fixed_day{2026, 3, 7, 10, 0, 0, 0};

class quorbar_window : public ::testing::Test {
 protected:
  script s;
  fs::path start, dir, home;
  qp::quorbar_parameters& p = qp::state();
  qp::system_info sys;

  void SetUp() override {
    start = fs::current_path();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fs::temp_directory_path() / ("quorbar_w_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(dir);
    home = dir / "home";
    fs::create_directories(home);
    fs::create_directories(dir / "jobs");
    fs::current_path(dir / "jobs");
    sys.kind = kit::os::os_kind::unix_like;
    sys.home = home.string();
    for (const char* name : {"sorvanex", "spagorn", "bextral", "plinnar", "zandrel", "pendrask", "vexmira",
                             "vexmira-2006", "vistalon", "dunsolo", "kelvarox", "irvantex", "lumbrix", "wquorvex",
                             "term", "firefox", "mytool", "gedit", "run.sh"})
      s.program(name, [](const argv_t&, const std::string&) { return 0; });
  }
  void TearDown() override {
    fs::current_path(start);
    fs::remove_all(dir);
  }
  void open(const std::string& settings = "", const argv_t& args = {}) {
    if (!settings.empty()) touch(home / ".quorbar_set", settings);
    qp::load_settings(p, sys);
    qp::line_arguments(p, args);
    ASSERT_TRUE(qp::main_window(p, fixed_day));
  }
  argv_t last_start() const { return s.starts().empty() ? argv_t{} : s.starts().back().argv; }
};

TEST_F(quorbar_window, WindowAndStatusBar) {
  touch(dir / "jobs" / "ab12.pcr");
  open("Behaviour = onTop\n", {"ab12.pcr"});
  const gui::window_rec* w = gui::window(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->spec.title, "Quorvel Suite ToolBar");
  EXPECT_TRUE(w->spec.on_top);
  EXPECT_EQ(w->spec.toolbars, std::vector<int>{30101});
  const std::vector<std::string> want = {"Working Directory:", (dir / "jobs").string() + "/", "Code File:", "ab12",
                                         "Type:", "pcr", "Date:", "07-Mar-2026"};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(gui::status_text(0, k), want[k - 1]) << k;
  gui::stop();
  open("Behaviour = ontop\n");
  EXPECT_FALSE(gui::window(0)->spec.on_top);
}

TEST_F(quorbar_window, UserProgramItems) {
  open();
  s.command(40009);
  qp::main_procedure(p);
  EXPECT_FALSE(gui::command(40044).enabled);
  for (int id : qp::tool_items) {
    EXPECT_FALSE(gui::command(id).enabled);
    EXPECT_EQ(gui::command(id).label, "---- Not Defined ----");
  }
  gui::stop();
  open("Tools Defined = mytool -a Text= My Tool\nTools Defined = gedit Text= Ed\n");
  s.command(40112).command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(gui::command(40044).enabled);
  EXPECT_TRUE(gui::command(40117).enabled);
  EXPECT_EQ(gui::command(40117).label, "My Tool");
  EXPECT_EQ(gui::command(40112).label, "Ed");
  EXPECT_FALSE(gui::command(40114).enabled);
  EXPECT_FALSE(gui::command(40115).enabled);
  EXPECT_EQ(last_start(), (argv_t{"gedit"}));
  EXPECT_FALSE(gui::command(40113).enabled);  // Tembrio
}

TEST_F(quorbar_window, Dispatcher) {
  open("Editor = gedit\nBrowser = firefox\n");
  p.docs_dir = "/opt/q/docs/";
  struct row {
    int id;
    argv_t start;        // the program started, or empty
    std::string help;    // the document shown, or empty
    std::string box;     // part of the box shown, or empty
  };
  const std::vector<row> rows = {
      {40006, {"sorvanex"}, "", ""},
      {40061, {"gedit", "/opt/q/docs/quorvex.inf"}, "", ""},
      {40067, {"gedit", "/opt/q/docs/vexmira.ins"}, "", ""},
      {40015, {}, "/opt/q/docs/Quorvel_Manual.pdf", ""},
      {40069, {}, "/opt/q/docs/dunsolo.htm", ""},
      {40050, {}, "/opt/q/pendrask_htman/index.htm", ""},
      {40016, {"firefox", qp::news_address}, "", ""},
      {40013, {"firefox", qp::downloads_address}, "", ""},
      {40011, {}, "", "Sorry, It is under construction!"},
      {40003, {"gedit"}, "", ""},
      {40004, {}, "", ""},
      {40012, {}, "", ""},
      {40116, {}, "", ""},
      {49999, {}, "", ""},
  };
  for (const row& r : rows) {
    const std::size_t starts = s.starts().size(), helps = s.helps().size(), boxes = s.boxes().size();
    if (!r.box.empty()) s.answer(1, r.box);
    qp::evento_menu(p, r.id);
    if (r.start.empty()) EXPECT_EQ(s.starts().size(), starts) << r.id;
    else EXPECT_EQ(last_start(), r.start) << r.id;
    if (r.help.empty()) EXPECT_EQ(s.helps().size(), helps) << r.id;
    else EXPECT_EQ(s.helps().back(), r.help) << r.id;
    EXPECT_EQ(s.boxes().size(), boxes + (r.box.empty() ? 0 : 1)) << r.id;
  }
  EXPECT_TRUE(s.done());
}

TEST_F(quorbar_window, BothExitsSave) {
  // Exit from the File menu: no question, the settings written.
  s.command(40009);
  EXPECT_EQ(qp::quorbar_program({}, sys), 0);
  EXPECT_TRUE(s.boxes().empty());
  EXPECT_NE(slurp(home / ".quorbar_set").find("  LastDirectory = " + (dir / "jobs").string()), std::string::npos);
  fs::remove(home / ".quorbar_set");
  // Closing the window: No goes on, Yes ends; written again.
  s.close(0).answer(2, "Do you really want to quit").command(40006).close(0).answer(1, "Exit");
  EXPECT_EQ(qp::quorbar_program({}, sys), 0);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(last_start(), (argv_t{"sorvanex"}));
  EXPECT_TRUE(fs::exists(home / ".quorbar_set"));
}

// A settings file that does not read: a box at start names it, and Exit asks
// before writing over it (No: the file stays as it was).
TEST_F(quorbar_window, UnreadableSettingsAreSaidAtStartAndAskedAtExit) {
  const std::string utf16_without_mark = std::string("E\0d\0i\0t\0o\0r\0 \0=\0 \0g\0e\0d\0i\0t\0\n\0", 30);
  touch(home / ".quorbar_set", utf16_without_mark);
  const std::string file = (home / ".quorbar_set").string();
  s.answer(1, "The settings file " + file + " cannot be read: not a text file (line 1).")
      .command(40009)
      .answer(2, "could not be read at start");
  EXPECT_EQ(qp::quorbar_program({}, sys), 0);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.boxes().size(), 2u);
  EXPECT_EQ(s.boxes()[0].request.text, "The settings file " + file +
                                           " cannot be read: not a text file (line 1).\nThe settings are the defaults; "
                                           "the file is not replaced without a question.");
  EXPECT_EQ(slurp(home / ".quorbar_set"), utf16_without_mark);
  EXPECT_FALSE(fs::exists(file + ".bak"));
}

// Every kind of bad settings file at start: a file that does not read gets
// its box, the defaults stand (nothing of it is taken), and Exit's question
// answered No leaves it as it was; one that reads (UTF-16, cut in its last
// line), or none, is taken and written at exit without a word.
TEST_F(quorbar_window, EveryKindOfBadSettingsFile) {
  namespace bf = bad_files;
  const std::string good = "Editor = gedit\nBrowser = firefox\n";
  const bf::variants v{.nul = std::string("Editor = ge\0dit\nBrowser = firefox\n", 33)};
  const fs::path file = home / ".quorbar_set";
  const struct {
    bf::kind kind;
    std::string why;     // the start box's reason, "" none
    std::string editor;  // the setting then
  } rows[] = {
      {bf::kind::empty, "", ""},
      {bf::kind::binary, "not a text file (line 1)", ""},
      {bf::kind::long_line, "a line longer than 65536 characters (line 1)", ""},
      {bf::kind::utf16, "", "gedit"},
      {bf::kind::nul, "not a text file (line 1)", ""},
      {bf::kind::missing, "", ""},
      {bf::kind::folder, "it cannot be opened", ""},
      {bf::kind::cut, "", "gedit"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(bf::name_of(r.kind));
    ASSERT_TRUE(bf::put(r.kind, file, good, v));
    const bool was_folder = fs::is_directory(file);
    const std::string before = was_folder || !fs::exists(file) ? std::string() : slurp(file);
    const std::size_t boxes = s.boxes().size();
    if (!r.why.empty()) s.answer(1, "The settings file " + file.string() + " cannot be read: " + r.why + ".");
    s.then([&] { EXPECT_EQ(p.editor_program, r.editor); }).command(40009);
    if (!r.why.empty()) s.answer(2, "could not be read at start (" + r.why + ")");
    EXPECT_EQ(qp::quorbar_program({}, sys), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(s.boxes().size() - boxes, r.why.empty() ? 0u : 2u);
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
    if (!r.why.empty()) {
      EXPECT_EQ(fs::is_directory(file), was_folder);
      if (!was_folder) EXPECT_EQ(slurp(file), before) << "not written over";
    } else {
      // The person's line as they wrote it, or the setting's own line.
      const std::string saved = slurp(file);
      std::istringstream lines(saved);
      bool found = false;
      for (std::string l; std::getline(lines, l);)
        found = found || l.substr(l.find_first_not_of(' ') == std::string::npos ? 0 : l.find_first_not_of(' ')) ==
                             "Editor = " + r.editor;
      EXPECT_TRUE(found) << saved;
    }
    fs::remove_all(file);
  }
}

// A settings file the person edited by hand (a note of their own, a fifth
// program, a misspelt key, a caption longer than the dialog's field) goes
// through the program whole: left alone it is written back byte for byte (its
// CR LF line ends too), and a value changed in the dialog changes that line
// alone.
TEST_F(quorbar_window, AHandEditedSettingsFileKeepsEveryLine) {
  const std::string caption = "Refine with the long caption of mine";  // 36 characters
  ASSERT_GT(caption.size(), 20u);
  const auto file_text = [&](const std::string& quorvel, const char* end) {
    const std::vector<std::string> lines = {
        "! External ASCII Editor for Pendrask", "  Editor = gedit", " ",
        "! my own note: the refinement program is the one in /opt", "  Quorvel = " + quorvel, " ",
        "  Edtor = emacs", "! External Programs", "  Tools Defined = mytool -a Text= " + caption,
        "  Tools Defined = gedit Text= Ed", "  Tools Defined = term Text= T", "  Tools Defined = run.sh Text= R",
        "  Tools Defined = firefox Text= Fifth", " ", "! Executable Vexmira program", "  Vexmira = vexmira", " ",
        "! Browser program version", "  Browser = firefox", " ", "! PDF Viewer program", "  PDFViewer = ", " ",
        "! PS Viewer program version", "  PSViewer = ", " ",
        "! Behaviour of the toolbar (Always on Top - onTop, or Expose)", "  Behaviour = Expose", " ",
        "! Prefix for launching console programs", "  Prefix = term -e", " ", "! Last Directory Worked",
        "  LastDirectory = " + (dir / "jobs").string(), " "};
    std::string t;
    for (const std::string& l : lines) t += l + end;
    return t;
  };
  for (const char* end : {"\n", "\r\n"}) {
    SCOPED_TRACE(end[0] == '\r' ? "CR LF" : "LF");
    const fs::path file = home / ".quorbar_set";
    const std::string original = file_text("wquorvex", end);
    // Left alone: the same bytes.
    touch(file, original);
    s.then([&] {
       EXPECT_EQ(p.n_tools, 4);
       EXPECT_EQ(p.user_tools[0].tool_label, caption);
       EXPECT_EQ(gui::command(qp::tool_items[0]).label, caption);
     }).command(40009);
    EXPECT_EQ(qp::quorbar_program({}, sys), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(slurp(file), original);
    // One value changed in the settings dialog (its OK through the model's
    // event path): that line alone; the caption shown cut in its field stays whole.
    touch(file, original);
    s.command(40010)
        .then([&] { EXPECT_EQ(gui::get_text(qp::dlg_settings, 1019).substr(0, 20), caption.substr(0, 20)); })
        .type(qp::dlg_settings, 1011, "/opt/quorvel/wquorvex")
        .button(qp::dlg_settings, 1)
        .command(40009);
    EXPECT_EQ(qp::quorbar_program({}, sys), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(slurp(file), file_text("/opt/quorvel/wquorvex", end));
  }
}

// Programs changed in the dialog change their own lines: an edited one is
// rewritten in place, a removed one is left out (a fifth that was passed over
// then stays a note, so the file reads back as the dialog left it), an added
// one goes after the last program line; the editor's line is rewritten where
// it stands, the person's notes stay.
TEST_F(quorbar_window, ProgramsChangedInTheDialogChangeTheirLinesAlone) {
  const fs::path file = home / ".quorbar_set";
  const int D = qp::dlg_settings;
  struct row {
    const char* name;
    std::string before;
    std::function<void(script&)> edit;
    std::string after;  // the start of the file written
    int tools;          // the programs it reads back as
  };
  const row rows[] = {
      {"edit, remove",
       "! mine\n  Editor = gedit\n  Tools Defined = mytool -a Text= One\n  Tools Defined = gedit Text= Two\n"
       "  Tools Defined = term Text= Three\n  Tools Defined = run.sh Text= Four\n  Tools Defined = firefox Text= Fifth\n! end\n",
       [](script& t) { t.type(qp::dlg_settings, 1014, "kate").type(qp::dlg_settings, 1020, "gedit --new").type(qp::dlg_settings, 1024, ""); },
       "! mine\n  Editor = kate\n  Tools Defined = mytool -a Text= One\n  Tools Defined = gedit --new Text= Two\n"
       "  Tools Defined = run.sh Text= Four\n!   Tools Defined = firefox Text= Fifth\n! end\n",
       3},
      {"edit alone",
       "Tools Defined = mytool Text= One\nTools Defined = gedit Text= Two\n! end\n",
       [](script& t) { t.type(qp::dlg_settings, 1020, "gedit --new"); },
       "Tools Defined = mytool Text= One\n  Tools Defined = gedit --new Text= Two\n! end\n",
       2},
      {"add",
       "Tools Defined = mytool Text= One\nTools Defined = gedit Text= Two\n! end\n",
       [](script& t) { t.type(qp::dlg_settings, 1024, "term").type(qp::dlg_settings, 1027, "Three"); },
       "Tools Defined = mytool Text= One\nTools Defined = gedit Text= Two\n  Tools Defined = term Text= Three\n! end\n",
       3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    touch(file, r.before);
    s.command(40010);
    r.edit(s);
    s.button(D, 1).command(40009);
    EXPECT_EQ(qp::quorbar_program({}, sys), 0);
    EXPECT_TRUE(s.done());
    const std::string saved = slurp(file);
    EXPECT_EQ(saved.substr(0, r.after.size()), r.after) << saved;
    qp::quorbar_parameters q;
    qp::load_settings(q, sys);
    EXPECT_EQ(q.n_tools, r.tools);
    fs::current_path(dir / "jobs");
  }
}

// Two windows of Quorbar on one settings file, saving in turn: the other
// window (its own record, read at its start too) saves its editor and a user
// program while this one runs; this one's Exit then writes only the values it changed itself, so
// the other's change stays unless both changed the same value (the later
// Exit's then stands).
TEST_F(quorbar_window, TwoWindowsSavingInTurnKeepEachOthersChanges) {
  const fs::path file = home / ".quorbar_set";
  const std::string jobs = (dir / "jobs").string() + "/";
  // Every setting has its line, so that a save adds no block of its own.
  const auto text = [&](const std::string& editor, const std::string& quorvel) {
    return "! mine\n  Editor = " + editor + "\n  Quorvel = " + quorvel +
           "\n  Vexmira = vexmira\n  Browser = firefox\n  PDFViewer = \n  PSViewer = \n  Behaviour = Expose\n"
           "  Prefix = term -e\n  LastDirectory = " + jobs + "\n";
  };
  const std::string before = text("", "wquorvex");
  // The user program the other window adds (this one has none).
  const std::string tools = "! External Programs\n  Tools Defined = mytool Text= Mine\n \n";
  struct row {
    const char* name;
    std::function<void(script&)> edit;  // this window's change in its settings dialog, if any
    std::string after;
  };
  const row rows[] = {
      {"this window changed nothing", nullptr, text("nano", "wquorvex") + tools},
      {"this window changed another value",
       [](script& t) { t.type(qp::dlg_settings, 1011, "/opt/quorvel/wquorvex"); },
       text("nano", "/opt/quorvel/wquorvex") + tools},
      {"both changed the editor", [](script& t) { t.type(qp::dlg_settings, 1014, "kate"); },
       text("kate", "wquorvex") + tools},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    touch(file, before);
    const auto other_window_saves = [&] {
      qp::quorbar_parameters other;
      qp::load_settings(other, sys);
      other.editor_program = "nano";
      other.n_tools = 1;
      other.user_tools[0] = {"Mine", "mytool"};
      ASSERT_TRUE(qp::save_settings(other, ""));
    };
    s.then(other_window_saves);
    if (r.edit) {
      s.command(40010);
      r.edit(s);
      s.button(qp::dlg_settings, 1);
    }
    s.command(40009);
    EXPECT_EQ(qp::quorbar_program({}, sys), 0);
    EXPECT_TRUE(s.done());
    EXPECT_EQ(slurp(file), r.after);
    fs::current_path(dir / "jobs");
  }
}

TEST_F(quorbar_window, KitEditorWindowOnce) {
  touch(dir / "jobs" / "ab12.pcr", "COMM job\n");
  open("", {"ab12.pcr"});
  int first = -1;
  s.command(40003).command(40003).then([&] {
     first = p.editor_window;
     EXPECT_GT(first, 0);
     EXPECT_EQ(gui::windows().size(), 2u);
     EXPECT_EQ(gui::window(first)->view.file, "ab12.pcr");
     EXPECT_FALSE(gui::window(first)->view.read_only);  // an editor, not a viewer
   })
      .close(first == -1 ? 1 : first)
      .then([&] { EXPECT_EQ(p.editor_window, -1); })
      .command(40003)
      .then([&] { EXPECT_GT(p.editor_window, 0); })
      .command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.starts().empty());
}

TEST_F(quorbar_window, FileCommandsAndDetection) {
  fs::create_directories(dir / "other");
  touch(dir / "other" / "ab12.xrdml");
  touch(dir / "other" / "ab12.pcr");
  touch(dir / "jobs" / "x.sat");
  open();
  s.then([] {
     EXPECT_TRUE(gui::command(40065).enabled);   // SAT here
     EXPECT_FALSE(gui::command(40018).enabled);  // no PCR
     EXPECT_TRUE(gui::command(40053).enabled);   // CDR never greyed
   })
      .command(40065)
      .pick_file((dir / "other" / "ab12.xrdml").string())
      .then([&] {
        EXPECT_EQ(p.current_code, "ab12");
        EXPECT_EQ(p.current_ext, "XRD");
        EXPECT_EQ(gui::status_text(0, 2), (dir / "other").string() + "/");
        EXPECT_EQ(gui::status_text(0, 6), "XRD");
        EXPECT_TRUE(gui::command(40018).enabled);  // detected again after the chooser
        EXPECT_FALSE(gui::command(40065).enabled);
      })
      .command(40018)
      .pick_file((dir / "other" / "noext").string())
      .then([&] {
        EXPECT_EQ(p.current_code, "noext");
        EXPECT_EQ(p.current_ext, "");  // the last file's type is not kept
      })
      .command(40055)
      .then([&] {
        EXPECT_EQ(p.current_code, "");
        EXPECT_EQ(p.current_file, "noext");
        EXPECT_EQ(gui::status_text(0, 4), "");
      })
      .command(40043)
      .pick_folder((dir / "jobs").string())
      .then([&] {
        EXPECT_EQ(p.working_directory, (dir / "jobs").string() + "/");
        EXPECT_TRUE(gui::command(40065).enabled);
      })
      .command(40005)
      .cancel()
      .command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(s.done());
  ASSERT_GE(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Select Quorvel Suite Files");
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).description, "Input file for Zandrel");
  EXPECT_EQ(s.choosers().back().request.filters.size(), 6u);
}

TEST_F(quorbar_window, SettingsDialog) {
  fs::create_directories(dir / "bin");
  touch(dir / "bin" / "wquorvex2");
  open("Tools Defined = a Text= A\n");
  const int D = qp::dlg_settings;
  s.command(40010)
      .then([&] {
        EXPECT_EQ(gui::get_text(D, 1005), "a");
        EXPECT_EQ(gui::get_text(D, 1045), "x-terminal-emulator -e");
        EXPECT_FALSE(gui::get_check(D, 1032));
      })
      .button(D, 1038)
      .pick_file((dir / "bin" / "wquorvex2").string())
      .then([&] {
        EXPECT_EQ(gui::get_text(D, 1011), "wquorvex2");  // the name only
        EXPECT_EQ(p.refinement_program, "wquorvex");     // not yet taken
      })
      .command(40118)  // the main window waits: dropped
      .type(D, 1005, "")
      .type(D, 1019, "label only")
      .type(D, 1024, "third --x")
      .type(D, 1027, "")
      .type(D, 1028, "fourth")
      .type(D, 1031, "Four")
      .button(D, 2)  // Cancel: nothing changes
      .then([&] {
        EXPECT_EQ(p.refinement_program, "wquorvex");
        EXPECT_EQ(p.n_tools, 1);
      })
      .command(40010)
      .type(D, 1005, "")
      .type(D, 1019, "label only")
      .type(D, 1020, "")
      .type(D, 1023, "dropped too")
      .type(D, 1024, "  third --x  ")
      .type(D, 1028, "fourth")
      .type(D, 1031, "  Four  ")
      .type(D, 1045, "term -e")
      .check(D, 1032, true)
      .button(D, 1)
      .then([&] {
        EXPECT_EQ(p.n_tools, 2);
        EXPECT_EQ(p.user_tools[0].tool_command, "third --x");
        EXPECT_EQ(p.user_tools[0].tool_label, "");
        EXPECT_EQ(p.user_tools[1].tool_label, "Four");
        EXPECT_EQ(gui::command(40112).label, "Four");
        EXPECT_FALSE(gui::command(40114).enabled);
        EXPECT_EQ(p.behaviour, "onTop");
        EXPECT_EQ(p.console_prefix, "term -e");
      })
      .command(40010)
      .then([&] {  // the rows shown again, moved up
        EXPECT_EQ(gui::get_text(D, 1005), "third --x");
        EXPECT_EQ(gui::get_text(D, 1020), "fourth");
        EXPECT_EQ(gui::get_text(D, 1024), "");
      })
      .type(D, 1020, "second")
      .type(D, 1023, "Two")
      .button(D, 1)
      .then([&] {
        EXPECT_EQ(p.n_tools, 2);
        EXPECT_EQ(p.user_tools[1].tool_command, "second");
        EXPECT_EQ(p.user_tools[1].tool_label, "Two");
        EXPECT_EQ(gui::command(40112).label, "Two");
      })
      .command(40010)
      .check(D, 1032, false)
      .type(D, 1014, "gedit")
      .button(D, 1033)
      .answer(1, "Preferences have been saved")
      .button(D, 2)
      .command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(s.done());
  EXPECT_EQ(p.behaviour, "Expose");
  EXPECT_EQ(p.editor_program, "gedit");
  EXPECT_TRUE(s.starts().empty());  // the command given while the dialog was up
  const std::string saved = slurp(home / ".quorbar_set");
  EXPECT_NE(saved.find("  Editor = gedit\n"), std::string::npos);
  EXPECT_NE(saved.find("  Behaviour = Expose\n"), std::string::npos);
  EXPECT_EQ(s.choosers().at(0).request.title, "Select Quorvel program");
}

// Every browse button: its chooser's title, what it puts into its control
// (the refinement and plotter programs by name only, names with blanks quoted
// where the setting is started), the folder made current and detected.
TEST_F(quorbar_window, SettingsBrowseRows) {
  fs::create_directories(dir / "my bin");
  touch(dir / "my bin" / "prog");
  touch(dir / "my bin" / "found.sat");
  const std::string full = (dir / "my bin" / "prog").string();
  open();
  const int D = qp::dlg_settings;
  struct row {
    int browse, control;
    std::string title, shown;
  };
  const std::vector<row> rows = {
      {1038, 1011, "Select Quorvel program", "prog"},
      {1039, 1012, "Select Vexmira program", "prog"},
      {1040, 1014, "Select editor program", "\"" + full + "\""},
      {1041, 1015, "Select browser program", "\"" + full + "\""},
      {1042, 1001, "Select PDF viewer program", full},
      {1043, 1003, "Select PostScript viewer program", full},
      {1034, 1005, "Select external program #1", "\"" + full + "\""},
      {1035, 1020, "Select external program #2", "\"" + full + "\""},
      {1036, 1024, "Select external program #3", "\"" + full + "\""},
      {1037, 1028, "Select external program #4", "\"" + full + "\""},
  };
  s.command(40010);
  for (const row& r : rows)
    s.then([] { kit::os::change_dir(kit::os::env("TMPDIR").empty() ? "/tmp" : kit::os::env("TMPDIR")); })
        .button(D, r.browse)
        .pick_file(full)
        .then([&] {
          EXPECT_EQ(gui::get_text(D, r.control), r.shown) << r.browse;
          EXPECT_EQ(fs::current_path(), dir / "my bin") << r.browse;
          EXPECT_TRUE(gui::command(40065).enabled) << r.browse;  // found.sat detected there
        });
  s.button(D, 2).command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.choosers().size(), rows.size());
  for (std::size_t k = 0; k < rows.size(); ++k) {
    EXPECT_EQ(s.choosers()[k].request.title, rows[k].title);
    EXPECT_EQ(s.choosers()[k].request.filters.at(0).description, "Programs files");
  }
  EXPECT_EQ(p.refinement_program, "wquorvex");  // cancelled: nothing taken
}

// On Unix the PDF viewer of the settings opens the PDF manuals, from the file
// at start-up and from the settings dialog.
TEST_F(quorbar_window, PdfViewerRegistered) {
  s.program("evince", [](const argv_t&, const std::string&) { return 0; });
  s.program("okular", [](const argv_t&, const std::string&) { return 0; });
  touch(home / ".quorbar_set", "PDFViewer = evince\n");
  s.command(40015)
      .then([&] { EXPECT_EQ(last_start(), (argv_t{"evince", "docs/Quorvel_Manual.pdf"})); })
      .command(40010)
      .type(qp::dlg_settings, 1001, "okular")
      .button(qp::dlg_settings, 1)
      .command(40054)
      .then([&] { EXPECT_EQ(last_start(), (argv_t{"okular", "docs/lumbrix.pdf"})); })
      .command(40009);
  EXPECT_EQ(qp::quorbar_program({}, sys), 0);
  EXPECT_TRUE(s.done());
  EXPECT_TRUE(s.helps().empty());
}

// Real starts of the PDF viewer of the settings: each that ends is reaped
// while the window waits (no zombie is left), and one that fails after the
// watch (as a desktop opener that finds no viewer, seconds later) is named
// in a box from the window's loop.
TEST_F(quorbar_window, EndedProgramsAreReapedAndALateFailureNamed) {
  const fs::path viewer = dir / "late-viewer";
  touch(viewer,
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "echo $$ > \"$here/viewer.pid\"\n"
        "cat \"$here/gate\" > /dev/null\n"
        "case \"$1\" in *lumbrix*) exit 4;; esac\n");
  fs::permissions(viewer, fs::perms::owner_all);
  ::mkfifo((dir / "gate").c_str(), 0600);
  touch(home / ".quorbar_set", "PDFViewer = " + viewer.string() + "\n");
  kit::os::set_process_runner({});  // the real start
  // The viewer let go, and its end awaited.
  const auto let_go = [&] {
    const int fd = ::open((dir / "gate").c_str(), O_WRONLY);  // once it reads
    ::close(fd);
    const long pid = std::atol(slurp(dir / "viewer.pid").c_str());
    for (int k = 0; k < 60000 && kit_test::process_lives(pid); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  s.command(40015).then(let_go).command(40015).then(let_go).expose(0).then([] {
    EXPECT_EQ(kit_test::zombie_children(), std::vector<long>{});
  });
  s.command(40054)
      .then(let_go)
      .expose(0)
      .answer(1, "The help viewer " + viewer.string() + " could not show docs/lumbrix.pdf: it ended with exit status 4")
      .command(40009);
  EXPECT_EQ(qp::quorbar_program({}, sys), 0);
  EXPECT_TRUE(s.done()) << s.steps_left();
  EXPECT_EQ(s.boxes().size(), 1u);
}

TEST_F(quorbar_window, SettingsDialogOnWindows) {
  sys.kind = kit::os::os_kind::windows;
  sys.dir_separator = '\\';
  open();
  p.pdf_viewer = "acro";
  s.command(40010)
      .then([] {
        EXPECT_EQ(gui::get_state(qp::dlg_settings, 1001), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(qp::dlg_settings, 1042), gui::field_state::disabled);
        EXPECT_EQ(gui::get_state(qp::dlg_settings, 1043), gui::field_state::enabled);
        EXPECT_EQ(gui::get_text(qp::dlg_settings, 1001), "");
      })
      .button(qp::dlg_settings, 1)
      .command(40009);
  qp::main_procedure(p);
  EXPECT_EQ(p.pdf_viewer, "");
}

TEST_F(quorbar_window, ScriptDialog) {
  open("Prefix = term -e\n");
  const int D = qp::dlg_script;
  s.command(40070)
      .type(D, 1046, "run.sh \"a b\" c")
      .button(D, 1)
      .command(40070)
      .button(D, 1)  // empty: nothing starts
      .command(40070)
      .button(D, 1047)
      .pick_file((dir / "jobs" / "my run.sh").string())
      .then([&] { EXPECT_EQ(gui::get_text(D, 1046), "\"" + (dir / "jobs" / "my run.sh").string() + "\""); })
      .button(D, 2)
      .command(40009);
  qp::main_procedure(p);
  EXPECT_TRUE(s.done());
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (argv_t{"term", "-e", "run.sh", "a b", "c"}));
  ASSERT_EQ(s.choosers().size(), 1u);
  EXPECT_EQ(s.choosers()[0].request.title, "Select Script/Program");
  EXPECT_EQ(s.choosers()[0].request.filters.at(0).patterns, "*.exe;*;*.bat");
}

}  // namespace

namespace {

// A real start: Zandrel on ab12.sat through a stub terminal given as the
// console prefix, which records its arguments and runs the rest.
TEST_F(quorbar_window, ZandrelThroughAStubPrefix) {
  const fs::path sat = fs::path(SUITE_SOURCE_DIR) / "examples" / "zandrel" / "mnwo4.sat";
  ASSERT_TRUE(fs::exists(sat));
  fs::copy_file(sat, dir / "jobs" / "ab12.sat");
  const fs::path stub = dir / "stub term";
  touch(stub,
        "#!/bin/sh\n"
        "here=$(dirname \"$0\")\n"
        "printf '%s\\n' \"$@\" > \"$here/stub.argv\"\n"
        "[ \"$1\" = -e ] && shift\n"
        "\"$@\" </dev/null >\"$here/stub.console\" 2>&1\n"
        "echo $? > \"$here/stub.done\"\n");
  fs::permissions(stub, fs::perms::owner_all);
  const std::string path = kit::os::env("PATH");
  kit::os::set_env("PATH", std::string(SUITE_BIN_DIR) + ":" + path);
  kit::os::set_process_runner({});  // the real start
  qp::load_settings(p, sys);
  p.console_prefix = "\"" + stub.string() + "\" -e";
  qp::line_arguments(p, {"ab12.sat"});
  qp::program_command_run(p, 40118);
  // The stub's last act is its mark: wait for it however long the run takes
  // on this machine (CTest's time-out ends a run that hangs; the bound here
  // only keeps a hand-started test from waiting for ever).
  for (int k = 0; k < 36000 && !fs::exists(dir / "stub.done"); ++k)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kit::os::set_env("PATH", path);
  ASSERT_TRUE(fs::exists(dir / "stub.done")) << slurp(dir / "stub.console");
  EXPECT_EQ(slurp(dir / "stub.argv"), "-e\nzandrel\nab12.sat\n");
  EXPECT_EQ(slurp(dir / "stub.done"), "0\n");
  EXPECT_NE(slurp(dir / "jobs" / "ab12.kup").find(" => List of the best"), std::string::npos);
  EXPECT_TRUE(s.boxes().empty());
}

}  // namespace
