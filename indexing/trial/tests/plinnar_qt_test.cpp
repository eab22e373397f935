// Plinnar on the Qt back end (off-screen): the main window opens with the
// banner, the run's lines show, the info window opens, and "Bye !" of the end
// dialog ends the program after writing the settings file; tens of thousands
// of window lines all arrive, in order, with few repaints.
// Plinnar's headers first: Qt defines emit as a word of its own.
#include "indexing/trial/plinnar_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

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

// Counts the paint events of a widget.
class paint_counter : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) ++paints;
    return QObject::eventFilter(o, e);
  }
};

// LIST on gives a window line per counted trial, tens of thousands in a
// triclinic run. Every line reaches the main window's view in order, while
// the view is repainted at most every editor_interval_ms (the lines written
// meanwhile go in together); the last ones are there when the program turns
// to the user.
TEST(plinnar_qt, many_lines_all_shown_in_order_with_few_repaints) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  const auto dir = std::filesystem::temp_directory_path() / ("plinnar_qt_lines_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("VEXMIRA", "");
  plinnar::plinnar_front_end fe;
  plinnar::creation_fenetre_principale(fe);
  plinnar::window_line(fe, 1, "     **          Program Plinnar:                **");
  QMainWindow* mw = kit::qt::window_widget(fe.main_window);
  ASSERT_NE(mw, nullptr);
  auto* view = mw->findChild<QPlainTextEdit*>();
  ASSERT_NE(view, nullptr);
  QApplication::processEvents();
  paint_counter counter;
  view->viewport()->installEventFilter(&counter);
  std::vector<std::string> lines;
  const int n = 30000;
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < n; ++i) {
    char b[80];
    std::snprintf(b, sizeof b, "TRICL. K= %3dA11-A23=  0.%06d", i % 20, i);
    lines.emplace_back(b);
    plinnar::window_line(fe, 1, b);  // one repaint turn of the kit after each line
  }
  const qint64 ms = clock.elapsed();
  const int paints_while_writing = counter.paints;
  // The program turns to the user (the end dialog, a read): the rest goes in.
  while (kit::gui::poll_message()) {
  }
  EXPECT_LE(paints_while_writing, ms / kit::qt::editor_interval_ms + 3) << ms << " ms";
  EXPECT_GE(paints_while_writing, 1);
  QApplication::processEvents();
  const QStringList shown = view->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(shown.size(), n + 1);
  EXPECT_EQ(shown[0].toStdString(), "     **          Program Plinnar:                **");
  int wrong = 0;
  for (int i = 0; i < n && wrong < 5; ++i)
    if (shown[i + 1].toStdString() != lines[static_cast<std::size_t>(i)]) {
      ADD_FAILURE() << "line " << i << ": " << shown[i + 1].toStdString();
      ++wrong;
    }
  // The kit keeps them all too.
  EXPECT_EQ(kit::rw::scroll_lines(fe.main_window).size(), static_cast<std::size_t>(n + 1));
  view->viewport()->removeEventFilter(&counter);
  kit::os::change_dir(home);
  std::filesystem::remove_all(dir);
  kit::rw::reset();
}

}  // namespace
