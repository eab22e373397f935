// Bextral on the Qt back end (off-screen): the lines show in the window as
// the search writes them, the end box is modal, and its button ends the program with
// the settings written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <filesystem>
#include <set>

#include "indexing/dichotomy/bextral_subs.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"

namespace {

int g_argc = 1;
char g_arg0[] = "bextral_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

TEST(bextral_qt, lines_show_during_the_search_and_the_end_box_ends_the_program) {
  kit::rw::reset();
  kit::qt::install(g_argc, g_argv);
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bextral_qt_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(fs::path(SUITE_SOURCE_DIR) / "examples" / "bextral" / "ortho.bxr", dir / "ortho.bxr");
  const std::string home = kit::os::cwd();
  kit::os::change_dir(dir.string());
  kit::os::set_env("VEXMIRA", "");

  // The kit's clock of the text view moves on by an update interval at every
  // reading, so each line written goes into the window at once, on any
  // machine; the window's lines are looked at each time, before the end box.
  std::set<int> counts_during_search;
  int behind = 0;  // readings at which the window lacked a line written before
  std::int64_t now_ms = 0;
  kit::qt::set_editor_clock([&] {
    QWidget* box = kit::qt::dialog_widget(kit::rw::first_dialog_id);
    QMainWindow* mw = kit::qt::window_widget(0);
    auto* t = mw ? mw->findChild<QPlainTextEdit*>() : nullptr;
    if (t && !(box && box->isVisible())) {
      const int shown = static_cast<int>(t->toPlainText().count('\n'));
      const int written = static_cast<int>(kit::rw::scroll_lines(0).size());
      counts_during_search.insert(shown);
      if (shown < written - 1) ++behind;
    }
    return now_ms += kit::qt::editor_interval_ms;
  });
  bool end_box_seen = false, modal = false;
  QString text;
  QTimer watch;  // the user, who presses the end box's button when it is up
  QObject::connect(&watch, &QTimer::timeout, [&] {
    QMainWindow* mw = kit::qt::window_widget(0);
    if (!mw) return;
    if (auto* t = mw->findChild<QPlainTextEdit*>()) text = t->toPlainText();
    QWidget* box = kit::qt::dialog_widget(kit::rw::first_dialog_id);
    if (!box || !box->isVisible()) return;
    end_box_seen = true;
    modal = box->isModal() || box->windowModality() == Qt::ApplicationModal;
    for (QPushButton* b : box->findChildren<QPushButton*>())
      if (b->text() == "Kenavo !") b->click();
  });
  watch.start(5);
  QTimer::singleShot(120000, [] { kit::gui::user_close(0); });  // never a hang
  auto f = bextral::new_bextral_front();
  EXPECT_EQ(bextral::bextral_program(*f, {"ortho.bxr"}), 0);
  watch.stop();
  EXPECT_TRUE(end_box_seen);
  EXPECT_TRUE(modal);
  EXPECT_TRUE(f->ended);
  EXPECT_TRUE(f->settings_written);
  EXPECT_TRUE(fs::exists(dir / "bextral.ini"));
  kit::qt::set_editor_clock({});
  // The window filled line by line while the search ran, never behind.
  EXPECT_GE(counts_during_search.size(), 3u);
  EXPECT_EQ(behind, 0);
  EXPECT_EQ(kit::qt::window_widget(0)->windowTitle(), "BEXTRAL");
  EXPECT_TRUE(text.contains("B E X T R A L    S O L U T I O N (S)"));
  EXPECT_TRUE(text.contains("Orthorh."));
  kit::os::change_dir(home);
  fs::remove_all(dir);
  kit::qt::uninstall();
}

}  // namespace
