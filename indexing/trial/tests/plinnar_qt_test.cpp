// Plinnar on the Qt back end (off-screen): the main window opens with the
// banner, the run's lines show, the info window opens, the export's dialogs
// and boxes are answered, and "Bye !" of the end dialog ends the program after
// writing the settings file; tens of thousands of window lines all arrive, in
// order, with few repaints.
// Plinnar's headers first: Qt defines emit as a word of its own.
#include "indexing/trial/plinnar_window.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTimer>
#include <QWindow>
#include <cstdint>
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

// What the user saw while the program ran.
struct seen {
  QString text;                 // the main window's text at the last look
  QStringList boxes;            // message-box texts, in order
  QStringList dialogs;          // titles of the dialogs answered, in order
  bool pressed = false;         // "Bye !" was pressed
  // Windows on the screen beside each box or dialog other than the program's
  // own windows ("<title> (<class>)"): there should be none.
  QStringList strays;
  // The window each box or dialog stands above (its transient parent's title).
  QStringList owners;
};

// The visible top-level windows that are neither the modal window nor one of
// the program's windows.
QStringList stray_windows(QWidget* modal) {
  QStringList out;
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (!w->isVisible() || w == modal) continue;
    bool own = false;
    for (int h : kit::gui::windows()) own = own || kit::qt::window_widget(h) == w;
    if (!own) out << w->windowTitle() + " (" + w->metaObject()->className() + ")";
  }
  return out;
}

// Runs Plinnar on the input lines in a fresh folder; the user answers every
// box with OK and every dialog with Yes or OK, and ends with "Bye !".
seen run_in_qt(const std::string& name, const std::string& input, plinnar::plinnar_front_end& fe,
               std::filesystem::path& dir) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  dir = std::filesystem::temp_directory_path() / ("plinnar_qt_" + std::to_string(::getpid()) + "_" + name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  kit::os::change_dir(dir.string());
  kit::os::set_env("VEXMIRA", "");
  std::ofstream(dir / (name + ".inp")) << input;
  seen s;
  QTimer user;
  QObject::connect(&user, &QTimer::timeout, [&] {
    if (QMainWindow* mw = kit::qt::window_widget(0))
      if (auto* t = mw->findChild<QPlainTextEdit*>()) t->toPlainText().swap(s.text);
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    s.strays << stray_windows(modal);
    const QWindow* handle = modal->windowHandle();
    const QWindow* above = handle ? handle->transientParent() : nullptr;
    if (s.owners.size() < s.boxes.size() + s.dialogs.size() + 1)
      s.owners << (above ? above->title() : QString("(none)"));
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      s.boxes << box->text();
      box->button(QMessageBox::Ok)->click();
      return;
    }
    for (const char* wanted : {"Yes", "OK", "Bye !"})
      for (auto* b : modal->findChildren<QAbstractButton*>())
        if (b->text() == wanted) {
          s.dialogs << modal->windowTitle();
          if (b->text() == "Bye !") s.pressed = true;
          b->click();
          return;
        }
  });
  user.start(50);
  QTimer::singleShot(60000, [] { QApplication::exit(1); });  // never a hang
  EXPECT_EQ(plinnar::plinnar_window_main((dir / (name + ".inp")).string(), nullptr, &fe), 0);
  user.stop();
  return s;
}

std::string cubic_lines() {
  const float A = 1.5405981f * 1.5405981f / 144;
  std::string t;
  for (int n : {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19}) t += std::to_string(A * float(n)) + "\n";
  return t + "0.0\nCHOICE=0,VOL=800.,END*\n";
}

TEST(plinnar_qt, a_cubic_run_in_its_windows) {
  std::filesystem::path dir;
  const std::string home = kit::os::cwd();
  plinnar::plinnar_front_end fe;
  const seen s = run_in_qt("cubic", "QT CUBIC\n" + cubic_lines(), fe, dir);
  EXPECT_TRUE(s.pressed);
  EXPECT_TRUE(fe.bye);
  EXPECT_TRUE(s.strays.isEmpty()) << s.strays.join(", ").toStdString();
  // Every box and dialog stands above the program's window.
  EXPECT_EQ(s.owners.join(", ").toStdString(), QStringList(s.boxes.size() + s.dialogs.size(), "Plinnar").join(", ").toStdString());
  EXPECT_EQ(kit::qt::window_widget(0)->windowTitle(), "Plinnar");
  EXPECT_TRUE(s.text.contains("TRIAL AND ERROR PROGRAM FOR INDEXING"));
  EXPECT_TRUE(s.text.contains("YOU HAVE GOT AN INTERESTING RESULT"));
  EXPECT_TRUE(kit::rw::window_exists(fe.info_window));
  EXPECT_TRUE(std::filesystem::exists(dir / "plinnar.ini"));
  EXPECT_TRUE(std::filesystem::exists(dir / "cubic.cnd"));
  // Not written by the plotter: the warning, then the CRY file and the summary.
  ASSERT_EQ(s.boxes.size(), 3);
  EXPECT_TRUE(s.boxes[0].contains("A solution has been found but PCR file for Quorvel"));
  EXPECT_TRUE(s.boxes[1].endsWith("cubic_plinnar.cry file has been created"));
  EXPECT_TRUE(s.boxes[2].endsWith("cubic_plinnar_cell.sum file has been created"));
  EXPECT_TRUE(std::filesystem::exists(dir / "cubic_plinnar.cry"));
  EXPECT_FALSE(std::filesystem::exists(dir / "cubic_plinnar.pcr"));
  kit::os::change_dir(home);
  std::filesystem::remove_all(dir);
  kit::qt::uninstall();
}

TEST(plinnar_qt, the_profile_matching_road_through_its_dialogs) {
  std::filesystem::path dir;
  const std::string home = kit::os::cwd();
  plinnar::plinnar_front_end fe;
  const seen s = run_in_qt("plotted", "! DATA FILE: cubic.dat\n! INSTRM:  0\nQT CUBIC\n" + cubic_lines(), fe, dir);
  EXPECT_TRUE(s.pressed);
  // The question, the diffractometer (its first button preselected), the end dialog.
  EXPECT_EQ(s.dialogs, (QStringList{"Plinnar", "Select your diffractometer:", "Plinnar program"}));
  EXPECT_TRUE(s.strays.isEmpty()) << s.strays.join(", ").toStdString();
  EXPECT_EQ(s.owners.join(", ").toStdString(), QStringList(s.boxes.size() + s.dialogs.size(), "Plinnar").join(", ").toStdString());
  ASSERT_EQ(s.boxes.size(), 3);
  EXPECT_TRUE(s.boxes[0].endsWith("plotted_plinnar.pcr file has been created"));
  EXPECT_TRUE(s.boxes[1].endsWith("plotted_plinnar.cry file has been created"));
  EXPECT_TRUE(std::filesystem::exists(dir / "plotted_plinnar.pcr"));
  EXPECT_EQ(fe.exports.instrument_choice, 1);
  kit::os::change_dir(home);
  std::filesystem::remove_all(dir);
  kit::qt::uninstall();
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
// the view takes the lines in at most every editor_interval_ms (the lines
// written meanwhile go in together); the last ones are there when the program
// turns to the user. The test's clock moves on 1 ms per line written, so the
// outcome is the same on any machine and under any load.
TEST(plinnar_qt, many_lines_all_shown_in_order_with_few_repaints) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  const auto dir = std::filesystem::temp_directory_path() / ("plinnar_qt_lines_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("VEXMIRA", "");
  std::int64_t now_ms = 0;
  kit::qt::set_editor_clock([&now_ms] { return now_ms; });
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
  int late = 0, early = 0;  // checks of the view against the clock that failed
  for (int i = 0; i < n; ++i) {
    char b[80];
    std::snprintf(b, sizeof b, "TRICL. K= %3dA11-A23=  0.%06d", i % 20, i);
    lines.emplace_back(b);
    ++now_ms;
    plinnar::window_line(fe, 1, b);  // one repaint turn of the kit after each line
    // The view is never more than an interval behind, and takes the lines in
    // only when an interval has passed: the first line (clock 1) goes in at
    // once, then the lines gathered at clocks 51, 101, ...
    if (i % 997 == 0) {
      const int shown = view->document()->blockCount() - 2;  // less the banner and the empty last block
      const int expected = static_cast<int>((now_ms - 1) / kit::qt::editor_interval_ms * kit::qt::editor_interval_ms + 1);
      if (shown < expected && late++ < 3) ADD_FAILURE() << "after line " << i << " the view shows " << shown;
      if (shown > expected && early++ < 3) ADD_FAILURE() << "after line " << i << " the view shows " << shown;
    }
  }
  const int paints_while_writing = counter.paints;
  // The program turns to the user (the end dialog, a read): the rest goes in.
  while (kit::gui::poll_message()) {
  }
  EXPECT_LE(paints_while_writing, n / kit::qt::editor_interval_ms + 3);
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
  kit::qt::set_editor_clock({});
  kit::os::change_dir(home);
  std::filesystem::remove_all(dir);
  kit::rw::reset();
  kit::qt::uninstall();
}

}  // namespace
