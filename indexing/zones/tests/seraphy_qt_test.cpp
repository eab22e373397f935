// Seraphy on the Qt back end (off-screen): the window opens with the banner,
// RETURN in its input line ends each wait, and the zone search's lines show.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "indexing/zones/seraphy_window.h"
#include "indexing/zones/tests/seraphy_test_util.h"
#include "kit/gui/realwin.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace {

// Qt requires argc and argv to stay valid as long as the QApplication lives, so they have static
// storage instead of being locals of the test.
int g_argc = 1;
char g_arg0[] = "seraphy_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(seraphy_qt, the_program_runs_in_its_window) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  // The process id keeps test runs going on at the same time out of each other's directory;
  // remove_all then clears what an earlier process with the same id left.
  const auto dir = std::filesystem::temp_directory_path() / ("seraphy_qt_" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  {
    const auto p = seraphy::testing::find_list("oP_1_exact");
    auto cards = seraphy::testing::problem("QT RUN", "", "", p.tth);
    cards.emplace_back("END");
    // The stream closes at the end of this block, so the cards are flushed to disk before the
    // program starts.
    std::ofstream f(dir / "SERAPHY_INP.DAT");
    for (auto& c : cards) f << c << "\n";
  }
  int returns = 0;
  QString text;
  // The user presses RETURN whenever the input line is up.
  QTimer enter;
  // Runs on each tick while events are processed, so the window or its input line may not exist
  // yet; such a tick does nothing more.
  QObject::connect(&enter, &QTimer::timeout, [&] {
    QMainWindow* mw = kit::qt::window_widget(0);
    if (!mw) return;
    // Copied before the input line is checked, so the text is kept even on ticks with no wait.
    if (auto* t = mw->findChild<QPlainTextEdit*>()) text = t->toPlainText();
    auto* in = mw->findChild<QLineEdit*>();
    if (!in || !in->isVisible()) return;
    ++returns;
    emit in->returnPressed();
  });
  enter.start(50);
  QTimer::singleShot(60000, [] { kit::gui::user_close(0); });  // never a hang
  EXPECT_EQ(seraphy::seraphy_window_main(dir.string(), 1), 0);
  enter.stop();
  // Picks up lines written after the last tick, which can be up to 50 ms old.
  if (QMainWindow* mw = kit::qt::window_widget(0))
    if (auto* t = mw->findChild<QPlainTextEdit*>()) text = t->toPlainText();
  EXPECT_EQ(kit::qt::window_widget(0)->windowTitle(), "Seraphy");
  EXPECT_GE(returns, 2);
  EXPECT_TRUE(text.contains("Program Seraphy - version 15"));
  EXPECT_TRUE(text.contains("ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA"));
  EXPECT_TRUE(text.contains("END OF INPUT,  NORMAL END OF PROGRAM"));
  EXPECT_TRUE(std::filesystem::exists(dir / "SERAPHY_OUT.LST"));
  std::filesystem::remove_all(dir);
  kit::qt::uninstall();
}

}  // namespace
