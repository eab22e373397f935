// Spagorn on the Qt back end, off-screen: the control file fills the real
// dialog, Run writes the report and the Info Window, pictures of both are
// written, Exit adds the closing lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/os/os.h"
#include "kit/qt/qt_start.h"
#include "sg_check/spagorn_param.h"
#include "text/command_line.h"
#include "text/io_messages.h"

namespace fs = std::filesystem;
namespace gui = kit::gui;
using namespace spagorn_param;

namespace {

// Qt keeps references to argc and argv for as long as its application object lives, so they are
// statics here and not locals of the test. The array ends in a null pointer, as argv does in main.
int g_argc = 1;
char g_arg0[] = "spagorn_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

// Queues one press and hands on messages until that press has been handled, so the caller can look
// at its effects at once. False means dialog_message ended the loop, which is the wanted result
// for Exit.
bool press(int button) {
  gui::user_button(dlg_spagorn, button);
  for (;;) {
    const gui::msg m = gui::wait_message();
    const bool it = m.kind == gui::msg_kind::button && m.source == dlg_spagorn && m.v1 == button;
    if (!dialog_message(m)) return false;
    if (it) return true;
  }
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool is_png(const fs::path& p) {
  const std::string s = slurp(p);
  // The first 8 bytes are the PNG signature; the size bound keeps a file with little more than a
  // header from passing.
  return s.size() > 1000 && s.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

}  // namespace

TEST(spagorn_qt, a_run_on_the_real_dialog_with_its_pictures) {
  const fs::path dir = fs::temp_directory_path() / "spagorn_qt_run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  {
    // This temporary stream closes at the end of the statement and hkl at the end of the block, so
    // both files are complete before the program opens them.
    std::ofstream(dir / "job.zkf") << "TITL a small P 21/c list\nFILE p21c.hkl\nSYST M\nCELL 5 6 7 90 100 90\n";
    std::ofstream hkl(dir / "p21c.hkl");
    for (int h = 0; h <= 2; ++h)
      for (int k = 0; k <= 2; ++k)
        for (int l = -1; l <= 2; ++l) {
          if (h == 0 && k == 0 && l == 0) continue;
          // The absences of P 21/c: 0 k 0 with k odd and h 0 l with l odd. So 0 1 0 and 1 0 -1 get
          // 0.5, while 1 0 2 gets 103.
          const bool absent = (h == 0 && l == 0 && k % 2) || (k == 0 && l % 2);
          char line[64];
          std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f\n", h, k, l, absent ? 0.5 : 100.0 + h + k + l, 1.0);
          hkl << line;
        }
  }
  // Kept because the program makes the folder of its control file the current one.
  const std::string old = kit::os::cwd();
  const std::string control = (dir / "job.zkf").string();
  const char* argv[] = {"spagorn", control.c_str()};
  init_command_line(2, argv);
  kit::qt::install(g_argc, g_argv);
  initializing();
  ASSERT_TRUE(kit_ready());
  line_arguments();
  ASSERT_TRUE(open_dialog());
  EXPECT_EQ(gui::get_text(dlg_spagorn, fld_title), "a small P 21/c list");
  EXPECT_EQ(gui::get_text(dlg_spagorn, fld_cell), "5.0000  6.0000  7.0000  90.000 100.000  90.000");
  ASSERT_TRUE(press(btn_run));
  const std::string report = slurp(dir / "job.spg");
  EXPECT_NE(report.find("-P 2ybc               7\n"), std::string::npos) << report;
  ASSERT_GT(info_window_handle, 0);
  EXPECT_NE(gui::editor_text(info_window_handle).find(" => LIST OF POSSIBLE SPACE GROUPS, a total of   8"),
            std::string::npos);
  EXPECT_TRUE(kit::qt::save_dialog_picture(dlg_spagorn, (dir / "dialog.png").string()));
  EXPECT_TRUE(kit::qt::save_window_picture(info_window_handle, (dir / "info.png").string()));
  EXPECT_TRUE(is_png(dir / "dialog.png"));
  EXPECT_TRUE(is_png(dir / "info.png"));
  // No dialog has the number 999, so the call has to report failure.
  EXPECT_FALSE(kit::qt::save_dialog_picture(999, (dir / "none.png").string()));
  EXPECT_FALSE(press(btn_exit));  // the loop ends
  const std::string info = gui::editor_text(info_window_handle);
  // The closing lines are 27 characters: 2 for the first line end, 21 of text, 4 for the last two
  // line ends.
  EXPECT_EQ(info.substr(info.size() - 27), "\r\n Program finished OK!\r\n\r\n");
  EXPECT_EQ(closing(), 0);
  kit::qt::uninstall();
  kit::os::change_dir(old);
}
