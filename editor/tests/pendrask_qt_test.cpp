// Pendrask's main window on the Qt back end, off-screen: the window with its
// menu, tool bar, main dialog and status bar, and a picture of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <filesystem>
#include <vector>

#include "editor/pendrask_initialize.h"
#include "kit/gui/backend.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace {

int g_argc = 1;
char g_arg0[] = "editor_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(pendrask_qt, the_main_window_shows_its_menu_tool_bar_buttons_and_status_bar) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  bool seen = false;
  QStringList buttons, menus;
  QString title, status;
  int toolbar_actions = 0;
  bool shot = false;
  QTimer::singleShot(0, [&] {
    QMainWindow* mw = kit::qt::window_widget(0);
    if (mw) {
      seen = true;
      title = mw->windowTitle();
      for (QAction* a : mw->menuBar()->actions()) menus << a->text();
      for (QPushButton* b : mw->findChildren<QPushButton*>()) buttons << b->text();
      for (QToolBar* t : mw->findChildren<QToolBar*>()) toolbar_actions += static_cast<int>(t->actions().size());
      if (mw->statusBar()) status = mw->statusBar()->findChildren<QWidget*>().isEmpty() ? "" : "parts";
      shot = kit::qt::save_window_picture(0, (dir / "pendrask_main.png").string());
    }
    kit::gui::user_command(0, 40005);
  });
  EXPECT_EQ(pendrask::pendrask_program({}), 0);
  EXPECT_TRUE(seen);
  EXPECT_EQ(title, "Editor of PCR Files");
  EXPECT_TRUE(menus.contains("&File"));
  EXPECT_TRUE(menus.contains("E&xit"));
  for (const char* b : {"General", "Patterns", "Phases", "Refinement", "Constraints", "Box/Restraints", "Output"})
    EXPECT_TRUE(buttons.contains(b)) << b;
  EXPECT_GE(toolbar_actions, 17);
  EXPECT_TRUE(shot);
  EXPECT_GT(fs::file_size(dir / "pendrask_main.png"), 1000u);
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

// The data-entry dialogs on Qt, off-screen: each opens with its OK and
// Cancel and leaves a picture (pendrask_<dialog>.png in the test's folder).
TEST(pendrask_qt, the_dialogs_open_and_leave_their_pictures) {
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("pendrask_qt_dialogs_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("HOME", dir.string());
  std::vector<int> shown;
  QTimer::singleShot(0, [&] {
    for (int id : {103, 146, 107, 122, 326}) {
      if (!kit::gui::load_dialog(id)) continue;
      kit::gui::show_dialog(id, kit::gui::show_mode::modeless);
      QApplication::processEvents();
      QWidget* w = kit::qt::dialog_widget(id);
      if (w && kit::qt::field_widget(id, 1) && kit::qt::field_widget(id, 2) &&
          w->grab().save(QString::fromStdString((dir / ("pendrask_" + std::to_string(id) + ".png")).string())))
        shown.push_back(id);
      kit::gui::unload_dialog(id);
    }
    kit::gui::user_command(0, 40005);
  });
  EXPECT_EQ(pendrask::pendrask_program({}), 0);
  EXPECT_EQ(shown, (std::vector<int>{103, 146, 107, 122, 326}));
  for (int id : shown) EXPECT_GT(fs::file_size(dir / ("pendrask_" + std::to_string(id) + ".png")), 1000u) << id;
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

}  // namespace
