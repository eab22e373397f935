// Plinnar on the Qt back end (off-screen): the main window opens with the
// banner, the run's lines show, the info window opens, and "Bye !" of the end
// dialog ends the program after writing the settings file.
// Plinnar's headers first: Qt defines emit as a word of its own.
#include "indexing/trial/plinnar_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace {

int g_argc = 1;
char g_arg0[] = "plinnar_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(plinnar_qt, a_cubic_run_in_its_windows) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  const auto dir = std::filesystem::temp_directory_path() / ("plinnar_qt_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("VEXMIRA", "");
  {
    const float A = 1.5405981f * 1.5405981f / 144;
    std::ofstream f(dir / "cubic.inp");
    f << "QT CUBIC\n";
    for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) f << A * float(n) << "\n";
    f << "0.0\nCHOICE=0,VOL=800.,END*\n";
  }
  QString text;
  bool pressed = false;
  // The user reads the window and presses "Bye !" when the end dialog is up.
  QTimer bye;
  QObject::connect(&bye, &QTimer::timeout, [&] {
    if (QMainWindow* mw = kit::qt::window_widget(0))
      if (auto* t = mw->findChild<QPlainTextEdit*>()) text = t->toPlainText();
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return;
    for (auto* b : modal->findChildren<QAbstractButton*>())
      if (b->text() == "Bye !") {
        pressed = true;
        b->click();
        return;
      }
  });
  bye.start(50);
  QTimer::singleShot(60000, [] { QApplication::exit(1); });  // never a hang
  plinnar::plinnar_front_end fe;
  EXPECT_EQ(plinnar::plinnar_window_main((dir / "cubic.inp").string(), nullptr, &fe), 0);
  bye.stop();
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(fe.bye);
  EXPECT_EQ(kit::qt::window_widget(0)->windowTitle(), "Plinnar");
  EXPECT_TRUE(text.contains("TRIAL AND ERROR PROGRAM FOR INDEXING"));
  EXPECT_TRUE(text.contains("YOU HAVE GOT AN INTERESTING RESULT"));
  EXPECT_TRUE(kit::rw::window_exists(fe.info_window));
  EXPECT_TRUE(std::filesystem::exists(dir / "plinnar.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "cubic.cnd"));
  kit::os::change_dir(home);
  std::filesystem::remove_all(dir);
}

}  // namespace
