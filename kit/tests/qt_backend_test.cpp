// The Qt back end on the off-screen platform: resource dialogs built and kept
// in step with the kit both ways, the root window's menu, tool bar and status
// bar, boxes, the Info Window, timers, and a grab to see that something is drawn.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <cerrno>
#include <cmath>
#include <optional>

#include <QAbstractItemModel>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QBuffer>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <chrono>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCloseEvent>
#include <QScrollBar>
#include <QClipboard>
#include <QVBoxLayout>
#include <QSpinBox>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QThread>
#include <cstdio>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QWindow>
#include <fstream>
#include <functional>
#include <set>

#include "kit/draw/draw.h"
#include "kit/qt/qt_demo.h"
#include "kit/gui/backend.h"
#include "kit/gui/front_end.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "pilot.h"
#include "temp_folder.h"
#include "text/io_messages.h"

namespace gui = kit::gui;
const kit::res::embedded& fields_resources();

namespace {
constexpr int dlg = 110;

int g_argc = 1;
char g_arg0[] = "kit_qt_tests";
char* g_argv[] = {g_arg0, nullptr};

class kit_qt : public ::testing::Test {
 protected:
  void SetUp() override {
    kit::qt::install(g_argc, g_argv);
    ASSERT_TRUE(gui::start(fields_resources())) << gui::start_error();
  }
  void TearDown() override { kit::qt::uninstall(); }
};

template <class W>
W* field(int d, int ctl) {
  return dynamic_cast<W*>(kit::qt::field_widget(d, ctl));
}

// The line a field is typed into: the edit itself, or an integer field's spin box line.
QLineEdit* line_edit(int d, int ctl) {
  QWidget* w = kit::qt::field_widget(d, ctl);
  if (auto* e = dynamic_cast<QLineEdit*>(w)) return e;
  return w ? w->findChild<QLineEdit*>() : nullptr;
}

// Colours in an image: a blank grab has one.
std::size_t colours(const QImage& img) {
  std::set<QRgb> seen;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) seen.insert(img.pixel(x, y));
  return seen.size();
}

// A root window and a text window of 300 x 120 beside it (its view following
// new lines or not); the text window's handle, -1 when it does not open.
int root_and_text_window(const char* root_title, const char* title, bool follow) {
  gui::window_spec root;
  root.title = root_title;
  gui::open_root(root);
  gui::window_spec w;
  w.title = title;
  w.width = 300, w.height = 120;
  const int win = gui::open_child(w);
  gui::text_view v;
  v.open = true;
  v.follow = follow;
  return win > 0 && gui::open_editor(win, v) ? win : -1;
}

// Presses a button of the next modal box as soon as it is up.
void press_in_next_box(QMessageBox::StandardButton which) {
  QTimer::singleShot(0, [which] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box && box->button(which)) box->button(which)->click();
  });
}

// The same for a box that comes up later (inside a pump): tries until one is up.
void press_when_a_box_is_up(QMessageBox::StandardButton which) {
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t, which] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->button(which)) return;
    t->stop();
    t->deleteLater();
    box->button(which)->click();
  });
  t->start(5);
}
}  // namespace

TEST_F(kit_qt, dialog_fields_follow_the_kit_and_the_user) {
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::put_text(dlg, 1002, "abc");
  gui::put_real(dlg, 1004, 1.25);
  gui::put_check(dlg, 1005, true);
  gui::put_choice(dlg, 1011, 3);
  gui::put_tab(dlg, 1013, 202);
  gui::put_bar(dlg, 1015, 40);
  gui::put_cell_real(dlg, 1017, 1, 2, 0.5);
  gui::put_cell_check(dlg, 1017, 4, 1, true);
  gui::put_state(dlg, 1019, gui::field_state::hidden);

  gui::show_dialog(dlg, gui::show_mode::own_loop);
  QWidget* w = kit::qt::dialog_widget(dlg);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "All Fields");
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(field<QLineEdit>(dlg, 1002)->text(), "abc");
  EXPECT_EQ(field<QLineEdit>(dlg, 1002)->maxLength(), 8);
  EXPECT_EQ(field<QLineEdit>(dlg, 1004)->text(), "1.250");
  EXPECT_TRUE(field<QCheckBox>(dlg, 1005)->isChecked());
  EXPECT_EQ(field<QComboBox>(dlg, 1011)->currentText(), "F");
  EXPECT_EQ(field<QTabWidget>(dlg, 1013)->currentIndex(), 1);
  EXPECT_EQ(field<QSlider>(dlg, 1015)->value(), 40);
  EXPECT_FALSE(kit::qt::field_widget(dlg, 1021)->isEnabled());
  EXPECT_TRUE(kit::qt::field_widget(dlg, 1019)->isHidden());
  QAbstractItemModel* m = field<QTableView>(dlg, 1017)->model();
  EXPECT_EQ(m->rowCount(), 3);
  EXPECT_EQ(m->columnCount(), 5);
  EXPECT_EQ(m->data(m->index(1, 0)).toString(), "0.5000");
  EXPECT_EQ(m->data(m->index(0, 3), Qt::CheckStateRole).toInt(), Qt::Checked);
  EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "name");

  // The user's edits reach the kit's records and its messages.
  gui::enable_messages(gui::msg_kind::field_changed, true);
  gui::enable_messages(gui::msg_kind::tab_changed, true);
  QLineEdit* e = field<QLineEdit>(dlg, 1002);
  e->setText("");
  emit e->textEdited("xyz");  // as typed: the value only, no message yet
  EXPECT_TRUE(gui::queued().empty());
  e->setText("xyz");
  emit e->textEdited("xyz");
  EXPECT_EQ(gui::get_text(dlg, 1002), "xyz");
  field<QCheckBox>(dlg, 1005)->click();
  EXPECT_FALSE(gui::get_check(dlg, 1005));
  emit field<QComboBox>(dlg, 1011)->activated(1);
  EXPECT_EQ(gui::get_choice(dlg, 1011), 2);
  field<QTabWidget>(dlg, 1013)->setCurrentIndex(0);
  EXPECT_EQ(gui::get_tab(dlg, 1013), 201);
  field<QSlider>(dlg, 1015)->setValue(77);
  EXPECT_EQ(gui::get_bar(dlg, 1015), 77);
  EXPECT_TRUE(m->setData(m->index(2, 1), "12", Qt::EditRole));
  EXPECT_EQ(gui::get_cell_integer(dlg, 1017, 2, 3), 12);
  gui::cell_read_only(dlg, 1017, 2, 3, true);
  EXPECT_FALSE(m->setData(m->index(2, 1), "13", Qt::EditRole));
  EXPECT_FALSE(m->flags(m->index(2, 1)) & Qt::ItemIsEditable);

  std::vector<gui::msg_kind> kinds;
  for (const auto& q : gui::queued()) kinds.push_back(q.kind);
  EXPECT_EQ(kinds, (std::vector<gui::msg_kind>{gui::msg_kind::field_changed, gui::msg_kind::field_changed,
                                                gui::msg_kind::tab_changed, gui::msg_kind::field_changed,
                                                gui::msg_kind::field_changed}));
  while (gui::poll_message()) {
  }

  // A push button ends the program's own loop; waiting pumps Qt's events.
  QTimer::singleShot(0, [] { field<QPushButton>(dlg, 1)->click(); });
  const gui::msg b = gui::wait_message();
  EXPECT_EQ(b.kind, gui::msg_kind::button);
  EXPECT_EQ(b.source, dlg);
  EXPECT_EQ(b.v1, 1);

  const QImage shot = w->grab().toImage();
  EXPECT_GT(shot.width(), 50);
  EXPECT_GT(colours(shot), 3u);  // something was drawn
  gui::unload_dialog(dlg);
  EXPECT_EQ(kit::qt::field_widget(dlg, 1002), nullptr);
}

TEST_F(kit_qt, modal_dialogs_and_the_close_box) {
  ASSERT_TRUE(gui::load_dialog(dlg));
  QTimer::singleShot(0, [] { kit::qt::dialog_widget(dlg)->close(); });  // the close box cancels
  EXPECT_EQ(gui::show_dialog(dlg, gui::show_mode::modal), 2);
  EXPECT_FALSE(kit::qt::dialog_widget(dlg)->isVisible());
}

TEST_F(kit_qt, root_window_menu_toolbar_and_status) {
  gui::window_spec spec;
  spec.title = "Root";
  spec.width = 640;
  spec.height = 480;
  spec.menu = 30001;
  spec.toolbars = {30101};
  spec.status_bar = true;
  gui::open_root(spec);
  gui::status_parts(0, {5000, -1});
  gui::status_text(0, 2, "Profiles: 1");
  QMainWindow* w = kit::qt::window_widget(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), "Root");
  const auto labels = w->statusBar()->findChildren<QLabel*>();
  bool found = false;
  for (QLabel* l : labels) found = found || l->text() == "Profiles: 1";
  EXPECT_TRUE(found);
  // A part of fixed width narrower than its text shows the text whole.
  gui::status_parts(0, {100, 100, -1});
  gui::status_text(0, 1, "Profiles:  1   ");
  int shown = 0;
  for (QLabel* l : w->statusBar()->findChildren<QLabel*>())
    if (l->text() == "Profiles:  1   ") {
      ++shown;
      EXPECT_GE(l->minimumWidth(), l->fontMetrics().horizontalAdvance(l->text()));
    }
  EXPECT_EQ(shown, 1);

  QMenu* file = w->menuBar()->actions().at(0)->menu();
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->actions().size(), 2);
  QAction* save = file->actions().at(1);
  EXPECT_EQ(save->text(), "&Save");
  EXPECT_FALSE(save->isEnabled());  // greyed in the resource
  gui::command_enable(40002, true);
  gui::command_label(40002, "&Save job");
  EXPECT_TRUE(save->isEnabled());
  EXPECT_EQ(save->text(), "&Save job");
  QToolBar* bar = w->findChild<QToolBar*>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 3);
  EXPECT_FALSE(bar->actions().at(0)->icon().isNull());  // cut from the strip
  EXPECT_EQ(bar->actions().at(2)->toolTip(), "Save it");
  EXPECT_TRUE(bar->actions().at(2)->isEnabled());  // greying follows the command

  while (gui::poll_message()) {  // the first expose
  }
  gui::menu_insert(30001, 40100, 0, 40500, "Tool");
  file = w->menuBar()->actions().at(0)->menu();
  EXPECT_EQ(file->actions().size(), 3);
  file->actions().at(2)->trigger();
  auto m = gui::poll_message();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, gui::msg_kind::command);
  EXPECT_EQ(m->v1, 40500);

  gui::set_menu(0, 0);
  EXPECT_FALSE(w->menuBar()->isVisible());
  QTimer::singleShot(0, [w] { w->close(); });  // the close box asks the program
  gui::msg c;
  do c = gui::wait_message();
  while (c.kind != gui::msg_kind::close_request);
  EXPECT_EQ(c.source, 0);
  EXPECT_TRUE(gui::window_exists(0));
}

// The font chooser opens on the font given; OK makes a rotated font of the
// choice, Cancel (or the close box) gives 0.
TEST_F(kit_qt, font_chooser_answered_and_cancelled) {
  namespace rw = kit::rw;
  rw::font_spec start;
  start.face = "Courier New";
  start.size = 12;
  const int initial = rw::select_font(start);
  QString title;
  int start_size = 0;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    title = d->windowTitle();
    start_size = d->currentFont().pointSize();
    QFont f = d->currentFont();
    f.setPointSize(14);
    f.setItalic(true);
    d->setCurrentFont(f);
    d->accept();
  });
  const int chosen = rw::choose_font(0, initial, 90, "Select font for X legend:");
  EXPECT_EQ(title, "Select font for X legend:");
  EXPECT_EQ(start_size, 12);
  ASSERT_GT(chosen, initial);
  EXPECT_EQ(rw::font_data(chosen).size, 14);
  EXPECT_TRUE(rw::font_data(chosen).italic);
  EXPECT_EQ(rw::font_data(chosen).angle, 90);
  QTimer::singleShot(0, [] {
    if (auto* d = qobject_cast<QFontDialog*>(QApplication::activeModalWidget())) d->reject();
  });
  EXPECT_EQ(rw::choose_font(0, chosen, 0, "Select font for title:"), 0);
}

// The file chooser opens in the folder given with the initial name in its
// file field, whether that file exists yet or not; OK gives its path.
TEST_F(kit_qt, file_chooser_opens_on_its_initial_name) {
  namespace rw = kit::rw;
  kit_test::temp_folder work;
  kit_test::write_file(work / "job.pcr", "x\n");
  struct seen_t {
    QString folder, name;
  } seen;
  auto take = [&seen](bool accept) {
    QTimer::singleShot(0, [&seen, accept] {
      auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      seen.folder = d->directory().absolutePath();
      auto* name = d->findChild<QLineEdit*>("fileNameEdit");
      seen.name = name ? name->text() : QString("<no field>");
      QDialog* dialog = d;   // accept is protected in the file dialog
      if (accept) dialog->accept();
      else dialog->reject();
    });
  };
  take(true);
  const auto chosen = rw::get_open_file_name("Select Quorvel input file", work.path(), {{"PCR files", "*.PCR;*.pcr"}},
                                             true, "job.pcr");
  EXPECT_EQ(seen.folder.toStdString(), work.path());
  EXPECT_EQ(seen.name, "job.pcr");
  EXPECT_EQ(chosen, std::optional<std::string>(work / "job.pcr"));
  // A name not written yet, given with its own folder.
  take(false);
  EXPECT_EQ(rw::get_open_file_name("Select Vistalon file", "/", {}, false, work / "job1.zvt"), std::nullopt);
  EXPECT_EQ(seen.folder.toStdString(), work.path());
  EXPECT_EQ(seen.name, "job1.zvt");
}

TEST_F(kit_qt, boxes_info_window_timers_and_dropped_input) {
  press_in_next_box(QMessageBox::No);
  question_message("Quit?", "Pilot");
  EXPECT_EQ(gui::box_answer(), 2);
  press_in_next_box(QMessageBox::Ok);
  error_message("Bad value");
  EXPECT_EQ(gui::box_answer(), 1);

  close_scroll_window();
  write_scroll_text("first");
  write_scroll_text("second");
  QMainWindow* info = kit::qt::window_widget(info_window_handle);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->windowTitle(), "Info Window");
  auto* text = info->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->toPlainText(), "first\nsecond\n");
  EXPECT_TRUE(text->isReadOnly());
  close_scroll_window();
  EXPECT_EQ(kit::qt::window_widget(1), nullptr);

  while (gui::poll_message()) {
  }
  gui::timer_start(7, 10, false);
  const gui::msg t = gui::wait_message();
  EXPECT_EQ(t.kind, gui::msg_kind::timer);
  EXPECT_EQ(t.v1, 7);

  gui::open_root({});
  QWidget* canvas = kit::qt::window_widget(0)->centralWidget();
  while (gui::poll_message()) {
  }
  auto click = [canvas] {
    QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                         Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  };
  click();
  gui::pump();  // repaint only: the click is dropped
  EXPECT_FALSE(gui::poll_message());
  click();
  auto m = gui::poll_message();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->kind, gui::msg_kind::mouse_down);
  EXPECT_EQ(m->px, 5);

  // A waited-for program: windows are served, the click meanwhile is dropped.
  // The program reads a named pipe; at the first repaint turn of the wait the
  // click comes, and only then does the pipe end and the program with it.
  const std::string pipe = "/tmp/kit_qt_wait_" + std::to_string(::getpid());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  bool clicked_while_waiting = false;
  QTimer::singleShot(0, [&] {
    click();
    clicked_while_waiting = true;
    int fd = -1;
    for (int i = 0; i < 60000 && fd < 0; ++i) {  // the reader opens it soon (a minute: never a hang)
      fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd < 0) QThread::msleep(1);
    }
    if (fd >= 0) ::close(fd);
  });
  kit::os::start_options o;
  o.wait = true;
  const auto r = kit::os::start({"cat", pipe}, o);
  ::unlink(pipe.c_str());
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(clicked_while_waiting);
  EXPECT_FALSE(gui::poll_message());
}

TEST_F(kit_qt, info_window_options_by_editor_kind) {
  // The editor kind of the first line decides the window's text view: read
  // only, lines not wrapped, no menu or tool bar; kind 1 adds the input line,
  // a kind other than 0 and 1 opens no editor. Half the screen high.
  const struct {
    const char* what;
    std::optional<int> kind;
    bool editor, input_line;
  } cases[] = {
      {"no kind", std::nullopt, true, false},
      {"kind 0", 0, true, false},
      {"kind 1", 1, true, true},
      {"kind 2", 2, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    close_scroll_window();
    write_scroll_text("first  ", c.kind);
    write_scroll_text("second", 0);  // a later kind changes nothing
    ASSERT_GT(info_window_handle, 0);
    const gui::window_rec* rec = gui::window(info_window_handle);
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->spec.height, static_cast<int>(std::lround(gui::screen_size().height / 2.0)));
    QMainWindow* info = kit::qt::window_widget(info_window_handle);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->windowTitle(), "Info Window");
    EXPECT_TRUE(info->findChildren<QToolBar*>().isEmpty());
    EXPECT_TRUE(info->menuWidget() == nullptr || info->menuBar()->actions().isEmpty());
    auto* text = info->findChild<QPlainTextEdit*>();
    ASSERT_EQ(text != nullptr, c.editor);
    EXPECT_EQ(info->findChild<QLineEdit*>() != nullptr, c.input_line);
    if (!c.editor) continue;
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(text->toPlainText(), "first\nsecond\n");
  }
  close_scroll_window();
}

namespace {
// Acts on the widgets step by step from Qt's own event loop turns, while the
// program under test sits in its kit loops; a step returns false until what it
// acts on is there.
class driver {
 public:
  std::vector<std::function<bool()>> steps;
  void start() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] {
      if (next_ < steps.size() && steps[next_]()) ++next_;
    });
    timer_.start();
  }
  bool done() const { return next_ == steps.size(); }

 private:
  QTimer timer_;
  std::size_t next_ = 0;
};

QAction* menu_action(const QString& text) {
  QMainWindow* w = kit::qt::window_widget(0);
  if (!w) return nullptr;
  for (QAction* top : w->menuBar()->actions())
    if (top->menu())
      for (QAction* a : top->menu()->actions())
        if (a->text() == text) return a;
  return nullptr;
}
bool visible(int d, int ctl) {
  QWidget* w = gui::dialog_loaded(d) ? kit::qt::field_widget(d, ctl) : nullptr;
  return w && w->isVisible();
}
void type(int d, int ctl, const char* text) {
  auto* e = line_edit(d, ctl);
  e->setText(text);
  emit e->textEdited(text);
}
bool click_box(const QString& title, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || box->windowTitle() != title) return false;
  box->button(which)->click();
  return true;
}
}  // namespace

TEST_F(kit_qt, the_pilot_runs_on_screen_from_start_to_exit) {
  kit::qt::uninstall();  // the pilot starts the kit itself
  kit::qt::install(g_argc, g_argv);
  close_scroll_window();
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "the pilot did not finish";
    std::_Exit(1);
  });
  watchdog.start(20000);
  driver d;
  d.steps = {
      [] {
        QAction* a = menu_action("&Check symbol...");
        if (!a) return false;
        a->trigger();
        return true;
      },
      [] {
        if (!visible(102, 1002)) return false;
        EXPECT_EQ(field<QLineEdit>(102, 1002)->text(), "P 1");
        type(102, 1002, "P 21/c");
        type(102, 1003, "231");
        field<QCheckBox>(102, 1004)->click();
        field<QPushButton>(102, 1)->click();
        return true;
      },
      [] { return click_box("Error Message", QMessageBox::Ok); },
      [] {
        if (QApplication::activeModalWidget() && qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
          return false;
        type(102, 1003, "14");
        field<QPushButton>(102, 1)->click();
        return true;
      },
      [] {
        if (gui::dialog_loaded(102) || info_window_handle <= 0) return false;
        auto* text = kit::qt::window_widget(info_window_handle)->findChild<QPlainTextEdit*>();
        EXPECT_EQ(text->toPlainText(), " Symbol: P 21/c   Number: 14\n");
        EXPECT_EQ(gui::status_text(0, 2), "Checks: 1");
        menu_action("&About...")->trigger();
        return true;
      },
      [] {
        if (!visible(103, 1)) return false;
        field<QPushButton>(103, 1)->click();
        return true;
      },
      [] {
        if (gui::dialog_loaded(103)) return false;
        menu_action("E&xit")->trigger();
        return true;
      },
      [] { return click_box("Pilot", QMessageBox::Yes); },
  };
  d.start();
  EXPECT_EQ(pilot_run(), 0);
  EXPECT_TRUE(d.done());
  EXPECT_EQ(info_window_handle, -1);
  EXPECT_EQ(kit::qt::window_widget(0), nullptr);
}

// The call-back layer on screen: a scrolling window read through its input
// field, a pop-up menu, and the clipboard.
TEST_F(kit_qt, realwin_scroll_window_popup_and_clipboard) {
  kit::rw::reset();
  kit::rw::window_spec w;
  w.title = "Muldex";
  ASSERT_EQ(kit::rw::create_main_window(w), 0);
  kit::rw::write_scroll_line(0, "   *            PROGRAM MULDEX            *");
  QMainWindow* mw = kit::qt::window_widget(0);
  ASSERT_NE(mw, nullptr);
  auto* text = mw->findChild<QPlainTextEdit*>();
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->toPlainText().contains("PROGRAM MULDEX"));

  QTimer::singleShot(0, [mw] {
    auto* in = mw->findChild<QLineEdit*>();
    if (!in) return;
    in->setText("go on");
    emit in->returnPressed();
  });
  {
    // Never a hang: a close ends the read. The guard lives for this read only,
    // so however slow the machine it cannot fire in a later step.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { gui::user_close(0); });
    guard.start(60000);
    EXPECT_EQ(kit::rw::read_scroll_line(0), "go on");
  }
  ASSERT_NE(mw->findChild<QLineEdit*>(), nullptr);
  EXPECT_TRUE(mw->findChild<QPlainTextEdit*>()->toPlainText().contains("PROGRAM MULDEX"));  // text kept

  // The window as a picture: lines written just before are in it (the text
  // view takes held-back lines first), dark text on the light view.
  for (int i = 0; i < 20; ++i) kit::rw::write_scroll_line(0, " => SOLUTION No:    1 (  2  1  3 )  R_factor:      0.0000");
  const std::string shot = std::string(::testing::TempDir()) + "kit_window_picture.png";
  ASSERT_TRUE(kit::qt::save_window_picture(0, shot));
  EXPECT_TRUE(mw->findChild<QPlainTextEdit*>()->toPlainText().contains("R_factor:"));
  {
    QImage img(QString::fromStdString(shot));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.size(), mw->size() * mw->devicePixelRatio());
    int dark = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
    EXPECT_GT(dark, 200);
  }
  std::remove(shot.c_str());
  EXPECT_FALSE(kit::qt::save_window_picture(99, shot));
  EXPECT_FALSE(kit::qt::save_window_picture(0, ""));

  // The user picks the second line as soon as the menu is up.
  QTimer pick;
  QObject::connect(&pick, &QTimer::timeout, [mw, &pick] {
    for (QMenu* m : mw->findChildren<QMenu*>()) {
      if (!m->isVisible() || m->actions().size() != 2) continue;
      pick.stop();
      m->setActiveAction(m->actions()[1]);
      QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(m, &enter);
      return;
    }
  });
  pick.start(20);
  {
    QTimer guard;  // never a hang, for this menu only (as above)
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
      if (QWidget* p = QApplication::activePopupWidget()) p->close();
    });
    guard.start(60000);
    EXPECT_EQ(kit::rw::pop_up_menu(0, {"(1 0 0)", "(1 1 0)"}, 20, 20), 2);
  }

  // Spin keys of an integer field (range 1..10), through the kit's steps.
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::show_dialog(dlg, gui::show_mode::modeless);
  gui::put_text(dlg, 1003, "3");
  gui::spin_steps(dlg, 1003, 2, 5);
  auto* spin = field<QAbstractSpinBox>(dlg, 1003);
  ASSERT_NE(spin, nullptr);
  EXPECT_EQ(spin->buttonSymbols(), QAbstractSpinBox::UpDownArrows);
  for (auto [key, expect] : {std::pair{Qt::Key_Up, "5"}, std::pair{Qt::Key_PageUp, "10"}, std::pair{Qt::Key_Down, "8"}}) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(spin, &press);
    EXPECT_EQ(gui::get_text(dlg, 1003), expect);
    EXPECT_EQ(line_edit(dlg, 1003)->text().toStdString(), expect);
  }
  spin->stepUp();  // the arrows: one small step, held in the range
  EXPECT_EQ(gui::get_text(dlg, 1003), "10");
  spin->stepDown();
  EXPECT_EQ(gui::get_text(dlg, 1003), "8");

  // Help pages: our own viewer where the desktop has none (forced here).
  kit::qt::use_own_help_viewer(true);
  const std::string page = std::string(::testing::TempDir()) + "kit_help_page.html";
  {
    std::FILE* f = std::fopen(page.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<html><body><h1>Indexing</h1><p>The zone search in short.</p></body></html>", f);
    std::fclose(f);
  }
  gui::show_help(page);
  QWidget* help = kit::qt::help_viewer_window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  auto* browser = help->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_NE(browser->toPlainText().indexOf("The zone search in short."), -1);
  gui::show_help("/no/such/page.html");
  EXPECT_NE(browser->toPlainText().indexOf("does not exist"), -1);
  std::remove(page.c_str());
  help->close();
  kit::qt::use_own_help_viewer(false);

  kit::rw::copy_to_clipboard("10.5  120");
  EXPECT_EQ(kit::rw::clipboard_text(), "10.5  120");
  kit::rw::reset();
}

// Buttons of a tool bar hidden and shown again: the bar holds the buttons
// shown, in order, the ones it kept are the same buttons (not built again),
// and every button, kept or new, follows its command and sends it.
TEST_F(kit_qt, tool_buttons_hidden_and_shown_again_keep_the_others) {
  kit::rw::reset();
  kit::rw::window_spec w;
  w.title = "Tools";
  for (int c = 2001; c <= 2006; ++c) w.toolbar.push_back({c, 0, false, false, "Tool " + std::to_string(c), {}});
  w.toolbar.insert(w.toolbar.begin() + 3, {0, 0, true, false, "", {}});
  ASSERT_EQ(kit::rw::create_main_window(w), 0);
  QMainWindow* mw = kit::qt::window_widget(0);
  ASSERT_NE(mw, nullptr);
  auto actions = [mw] {
    const auto bars = mw->findChildren<QToolBar*>();
    return bars.size() == 1 ? bars.front()->actions() : QList<QAction*>{};
  };
  auto tips = [&] {
    std::vector<std::string> v;
    for (QAction* a : actions()) v.push_back(a->isSeparator() ? "|" : a->toolTip().toStdString());
    return v;
  };
  const std::vector<std::string> all{"Tool 2001", "Tool 2002", "Tool 2003", "|", "Tool 2004", "Tool 2005", "Tool 2006"};
  ASSERT_EQ(tips(), all);
  const QList<QAction*> first = actions();
  const int some[] = {2002, 2003, 2005};
  kit::rw::update_toolbar_items(some, kit::rw::tool_hidden);
  EXPECT_EQ(tips(), (std::vector<std::string>{"Tool 2001", "|", "Tool 2004", "Tool 2006"}));
  ASSERT_EQ(actions().size(), 4);
  for (const auto [now, then] : {std::pair{0, 0}, std::pair{1, 3}, std::pair{2, 4}, std::pair{3, 6}})
    EXPECT_EQ(actions().at(now), first.at(then)) << now;
  gui::command_enable(2002, false);  // a button taken away is no longer told
  kit::rw::update_toolbar_items(some, kit::rw::tool_shown);
  ASSERT_EQ(tips(), all);
  for (const int kept : {0, 3, 4, 6}) EXPECT_EQ(actions().at(kept), first.at(kept)) << kept;
  EXPECT_FALSE(actions().at(1)->isEnabled());  // shown again greyed, as its command is
  gui::command_enable(2002, true);
  gui::command_enable(2004, false);
  EXPECT_TRUE(actions().at(1)->isEnabled());
  EXPECT_FALSE(actions().at(4)->isEnabled());
  gui::command_enable(2004, true);
  while (gui::poll_message()) {
  }
  for (const auto [at, cmd] : {std::pair{1, 2002}, std::pair{6, 2006}}) {
    actions().at(at)->trigger();
    const auto m = gui::poll_message();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->kind, gui::msg_kind::command);
    EXPECT_EQ(m->v1, cmd);
  }
  kit::rw::reset();
}

// Long work on screen: a procedure that pumps after each step. Its text window
// shows each line as it is written and scrolls back with the wheel meanwhile
// (the lines written later keep the place); a
// click on the canvas is dropped; the close box asks to stop, and Yes ends the
// work at its next poll.
TEST_F(kit_qt, long_work_scrolls_shows_its_lines_and_stops_on_the_close_box) {
  const int win = root_and_text_window("Work", "Lines", true);
  ASSERT_GT(win, 0);
  for (int i = 0; i < 100; ++i) gui::editor_append(win, "line " + std::to_string(i) + "\r\n");
  while (gui::poll_message()) {
  }
  auto* text = kit::qt::window_widget(win)->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(text);
  gui::pump();
  QScrollBar* bar = text->verticalScrollBar();
  bar->setValue(bar->maximum());  // the user looks at the end
  QWidget* canvas = kit::qt::window_widget(0)->centralWidget();
  ASSERT_TRUE(gui::load_dialog(dlg));  // a dialog with a number field the wheel must not change
  gui::put_text(dlg, 1003, "5");
  gui::show_dialog(dlg, gui::show_mode::modeless);
  QWidget* spin = kit::qt::field_widget(dlg, 1003);
  ASSERT_TRUE(spin);
  gui::clear_stop();
  // Each step of the work takes a text view's interval on the test's clock:
  // its line goes in as it is written (the clock starts past the steady one).
  std::int64_t now_ms = 1'000'000'000;
  kit::qt::set_editor_clock([&now_ms] { return now_ms; });
  int steps = 0, scrolled_at = -1;
  for (; steps < 200 && !gui::stop_requested(); ++steps) {
    now_ms += kit::qt::editor_interval_ms;
    gui::editor_append(win, "step " + std::to_string(steps) + "\r\n");
    if (steps == 5) {
      QCoreApplication::postEvent(text->viewport(), new QWheelEvent(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, 120),
                                                                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
      QCoreApplication::postEvent(canvas, new QMouseEvent(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5),
                                                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
      QCoreApplication::postEvent(spin, new QWheelEvent(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton,
                                                        Qt::NoModifier, Qt::NoScrollPhase, false));
    }
    if (steps == 10) {
      QCoreApplication::postEvent(kit::qt::window_widget(0), new QCloseEvent);
      press_when_a_box_is_up(QMessageBox::Yes);
    }
    gui::pump();
    if (scrolled_at < 0 && bar->value() < bar->maximum()) scrolled_at = steps;
    if (steps < 5) EXPECT_EQ(bar->value(), bar->maximum()) << steps;  // the view follows the new lines
    EXPECT_TRUE(text->toPlainText().endsWith("step " + QString::number(steps) + "\n")) << steps;
  }
  EXPECT_EQ(scrolled_at, 5);
  EXPECT_LT(bar->value(), bar->maximum() - 5);  // the lines written later kept the place
  EXPECT_EQ(steps, 11);  // the step that pumped the close box was the last
  EXPECT_EQ(gui::get_text(dlg, 1003), "5");  // the wheel on a field waited
  kit::qt::set_editor_clock(nullptr);
  EXPECT_EQ(gui::box_answer(), 0);
  while (auto m = gui::poll_message()) {
    EXPECT_NE(m->kind, gui::msg_kind::mouse_down);
    EXPECT_NE(m->kind, gui::msg_kind::close_request);
  }
  gui::clear_stop();
}

// Help asked for inside a modal dialog opens above it as the dialog's own
// window (the only one Qt lets the user reach); a link to a page that is not
// there names the page.
TEST_F(kit_qt, help_opens_above_a_modal_dialog_and_names_a_missing_page) {
  kit::qt::use_own_help_viewer(true);
  const std::string page = std::string(::testing::TempDir()) + "kit_help_modal.html";
  {
    std::FILE* f = std::fopen(page.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<html><body><p>Cell parameters.</p><a href=\"gone.html\">more</a></body></html>", f);
    std::fclose(f);
  }
  ASSERT_TRUE(gui::load_dialog(dlg));
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    EXPECT_EQ(modal, kit::qt::dialog_widget(dlg));
    gui::show_help(page);
    QWidget* help = kit::qt::help_viewer_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->isWindow());
    EXPECT_EQ(help->parentWidget(), modal);  // not blocked by it
    auto* browser = help->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    EXPECT_NE(browser->toPlainText().indexOf("Cell parameters."), -1);
    browser->setSource(QUrl::fromLocalFile(QString::fromStdString(std::string(::testing::TempDir()) + "gone.html")));
    EXPECT_NE(browser->toPlainText().indexOf("gone.html does not exist"), -1) << browser->toPlainText().toStdString();
    checked = true;
    field<QPushButton>(dlg, 1)->click();
  });
  gui::show_dialog(dlg, gui::show_mode::modal);
  EXPECT_TRUE(checked);
  // Without a modal dialog the help window stands alone.
  gui::show_help(page);
  QWidget* help = kit::qt::help_viewer_window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_EQ(help->parentWidget(), nullptr);
  // A page's section: the page opened at that heading, not at its top.
  const std::string guide = std::string(::testing::TempDir()) + "kit_help_sections.html";
  {
    std::FILE* f = std::fopen(guide.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("<html><body>", f);
    for (int k = 0; k < 300; ++k) std::fprintf(f, "<p>line %d</p>", k);
    std::fputs("<h2><a name=\"zoom\">Zoom</a></h2><p>The plot window.</p>", f);
    for (int k = 0; k < 300; ++k) std::fprintf(f, "<p>more %d</p>", k);
    std::fputs("</body></html>", f);
    std::fclose(f);
  }
  gui::show_help(guide + "#zoom");
  QApplication::processEvents();
  auto* browser = help->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  EXPECT_NE(browser->toPlainText().indexOf("The plot window."), -1);
  EXPECT_GT(browser->verticalScrollBar()->value(), 0);
  EXPECT_LT(browser->verticalScrollBar()->value(), browser->verticalScrollBar()->maximum());
  help->close();
  std::remove(guide.c_str());
  std::remove(page.c_str());
  kit::qt::use_own_help_viewer(false);
}

// A dialog opens with its first text field's text selected (typing replaces it),
// as Qt users expect; a disabled first field gives way to the next one.
TEST_F(kit_qt, a_dialog_opens_with_its_first_text_field_selected) {
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::show_dialog(dlg, gui::show_mode::modeless);
  QApplication::processEvents();
  EXPECT_EQ(line_edit(dlg, 1002)->selectedText(), "start");
  gui::hide_dialog(dlg);
  gui::put_state(dlg, 1002, gui::field_state::disabled);
  gui::put_text(dlg, 1003, "7");
  gui::show_dialog(dlg, gui::show_mode::modeless);
  QApplication::processEvents();
  EXPECT_EQ(line_edit(dlg, 1003)->selectedText(), "7");
  gui::unload_dialog(dlg);
}

namespace {
// A resource bitmap: a 32 x 32 PNG square of one colour.
kit::res::bitmap png_square(int id, QColor colour) {
  QImage square(32, 32, QImage::Format_ARGB32);
  square.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  square.save(&buffer, "PNG");
  kit::res::bitmap bm;
  bm.id = id;
  bm.file = "icon.png";
  bm.bytes.assign(bytes.begin(), bytes.end());
  return bm;
}
}  // namespace

// A window opened with an icon of its own shows that bitmap; the others keep
// the program's icon.
// The driver's mouse reaches the program as the window system's does (a press,
// a move with the button held, a release, each at its pixel), and the clock of
// the window's paints tells when its last change was drawn and flushed.
TEST_F(kit_qt, the_drivers_mouse_and_the_windows_paint_clock) {
  namespace demo = kit::qt::demo;
  gui::window_spec root;
  root.title = "Plot";
  root.width = 400, root.height = 300;
  gui::open_root(root);
  QApplication::processEvents();
  ASSERT_TRUE(demo::on_screen(0));
  demo::record_paints(0);
  EXPECT_EQ(demo::painted_at(0), 0);
  gui::enable_messages(gui::msg_kind::mouse_move, true);
  gui::enable_messages(gui::msg_kind::mouse_up, true);
  demo::mouse(0, demo::gui_mouse::mouse_down, 1, 40, 30);
  demo::mouse(0, demo::gui_mouse::mouse_move, 1, 60, 50);
  demo::mouse(0, demo::gui_mouse::mouse_up, 1, 80, 70);
  struct seen {
    gui::msg_kind kind;
    int button, px, py;
  };
  std::vector<seen> got;
  for (int i = 0; i < 20 && got.size() < 3; ++i) {
    QApplication::processEvents();
    while (auto m = gui::poll_message())
      if (m->kind == gui::msg_kind::mouse_down || m->kind == gui::msg_kind::mouse_move || m->kind == gui::msg_kind::mouse_up)
        got.push_back({m->kind, m->v1, m->px, m->py});
  }
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].kind, gui::msg_kind::mouse_down);
  EXPECT_EQ(got[0].button, 1);
  EXPECT_EQ(got[0].px, 40);
  EXPECT_EQ(got[0].py, 30);
  EXPECT_EQ(got[1].kind, gui::msg_kind::mouse_move);
  EXPECT_EQ(got[1].px, 60);
  EXPECT_EQ(got[2].kind, gui::msg_kind::mouse_up);
  EXPECT_EQ(got[2].py, 70);
  // A change drawn after the start of the record: its paint's end is later.
  const long long start =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
  ASSERT_TRUE(kit::draw::select(kit::draw::window(0)));
  kit::draw::clear();
  kit::draw::line({0, 0}, {1, 1});
  gui::pump();
  ASSERT_TRUE(demo::on_screen(0));
  EXPECT_GT(demo::painted_at(0), start);
  gui::close_window(0);
  EXPECT_FALSE(demo::on_screen(0));
}

TEST_F(kit_qt, a_window_shows_its_own_icon_over_the_programs) {
  kit::res::bundle b;
  for (auto [id, colour] : {std::pair{32001, QColor(20, 120, 140)}, std::pair{32002, QColor(200, 40, 30)}})
    b.bitmaps.emplace(id, png_square(id, colour));
  b.icon = 32001;
  ASSERT_TRUE(gui::start(b));
  gui::window_spec spec;
  spec.title = "Main";
  gui::open_root(spec);
  gui::window_spec own;
  own.title = "Results";
  own.icon = 32002;
  const int results = gui::open_child(own);
  gui::window_spec unknown;
  unknown.title = "Unknown icon";
  unknown.icon = 4711;
  const int third = gui::open_child(unknown);
  QApplication::processEvents();
  auto centre = [](int h) {
    const QImage shown = kit::qt::window_widget(h)->windowIcon().pixmap(32, 32).toImage();
    return shown.isNull() ? QColor() : QColor(shown.pixel(16, 16));
  };
  EXPECT_EQ(centre(0), QColor(20, 120, 140));
  EXPECT_EQ(centre(results), QColor(200, 40, 30));
  EXPECT_EQ(centre(third), QColor(20, 120, 140));  // no such bitmap: the program's
  gui::close_window(0);
}

// The program's icon (its resources' icon statement) is on every window it
// opens; without one the windows keep Qt's default. Boxes and dialogs stand
// above the program's window (a box opened from a dialog above the dialog),
// not beside a hidden window of Qt's.
TEST_F(kit_qt, windows_carry_the_program_icon_and_boxes_stand_above_them) {
  kit::res::bundle b;
  const kit::res::bitmap icon = png_square(32001, QColor(20, 120, 140));
  ASSERT_FALSE(icon.bytes.empty());
  b.bitmaps.emplace(icon.id, icon);
  b.icon = icon.id;
  kit::res::dialog d;
  d.id = 700;
  d.title = "Question";
  for (auto [id, text] : {std::pair{1, "Yes"}, std::pair{2, "No"}}) {
    kit::res::control c;
    c.id = id, c.kind = kit::res::control_kind::button, c.text = text;
    d.controls.push_back(c);
  }
  b.dialogs.emplace(d.id, d);
  ASSERT_TRUE(gui::start(b));
  gui::window_spec spec;
  spec.title = "Main";
  gui::open_root(spec);
  gui::window_spec other;
  other.title = "Other";
  const int second = gui::open_child(other);
  QApplication::processEvents();
  for (int h : {0, second}) {
    QMainWindow* w = kit::qt::window_widget(h);
    ASSERT_NE(w, nullptr);
    const QImage shown = w->windowIcon().pixmap(32, 32).toImage();
    ASSERT_FALSE(shown.isNull()) << h;
    EXPECT_EQ(QColor(shown.pixel(16, 16)), QColor(20, 120, 140)) << h;
  }
  // A box, a dialog, and a box from within the dialog: each above its owner.
  QStringList owners;
  auto owner_of = [&owners] {
    QWidget* modal = QApplication::activeModalWidget();
    const QWindow* above = modal && modal->windowHandle() ? modal->windowHandle()->transientParent() : nullptr;
    owners << (above ? above->title() : QString("(none)"));
  };
  QTimer::singleShot(0, [&] {
    owner_of();
    press_in_next_box(QMessageBox::Ok);
  });
  gui::box_request r;
  r.text = "A box";
  gui::message_box(r);
  ASSERT_TRUE(gui::load_dialog(700));
  QTimer::singleShot(0, [&] {
    owner_of();
    QTimer::singleShot(0, [&] {
      owner_of();
      press_in_next_box(QMessageBox::Ok);
    });
    gui::message_box(r);
    gui::user_button(700, 1);
  });
  gui::show_dialog(700, gui::show_mode::own_loop);
  for (bool done = false; !done;) done = gui::wait_message().kind == gui::msg_kind::button;
  gui::unload_dialog(700);
  EXPECT_EQ(owners.join(", ").toStdString(), "Main, Main, Question");
  // The windows outlive a dialog shown above them, and a dialog its window.
  ASSERT_TRUE(gui::load_dialog(700));
  gui::show_dialog(700, gui::show_mode::modeless);
  QApplication::processEvents();
  gui::close_window(second);
  gui::close_window(0);
  QApplication::processEvents();
  ASSERT_NE(kit::qt::dialog_widget(700), nullptr);
  EXPECT_TRUE(kit::qt::dialog_widget(700)->isVisible());
  gui::hide_dialog(700);
  gui::unload_dialog(700);
  // Without an icon: Qt's default.
  ASSERT_TRUE(gui::start(kit::res::bundle{}));
  EXPECT_TRUE(QApplication::windowIcon().isNull());
}

namespace {
// A click of the mouse as the user gives it (through the kit's input filter).
void click_at_centre(QWidget* w) {
  const QPointF c(w->width() / 2.0, w->height() / 2.0);
  const QPointF g = w->mapToGlobal(c);
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonPress, c, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QMouseEvent(QEvent::MouseButtonRelease, c, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}
}  // namespace

// An outside program that sleeps, stopped by the user: once from the running
// box's Stop button, once from the root window's close box (Yes to "Stop the
// running calculation?"). Each time the child is gone at once and the earlier
// result file is as it was, a file the run began is removed.
TEST_F(kit_qt, an_outside_run_stops_from_its_box_and_the_close_box) {
  namespace fe = kit::front_end;
  kit_test::temp_folder dir;
  gui::window_spec root;
  root.title = "Front end";
  gui::open_root(root);
  for (const bool from_close_box : {false, true}) {
    SCOPED_TRACE(from_close_box ? "close box" : "Stop button");
    kit_test::write_file(dir / "job.out", "earlier listing\n");
    std::remove((dir / "pid").c_str());
    std::remove((dir / "job.sum").c_str());
    // When the child has begun its files: the user's stop.
    auto* t = new QTimer;
    bool pressed = false;
    std::chrono::steady_clock::time_point began;
    QObject::connect(t, &QTimer::timeout, [&, t] {
      // The child has begun its files, and the box has counted a few times.
      if (kit_test::read_file(dir / "pid").empty() || std::chrono::steady_clock::now() - began < std::chrono::milliseconds(400))
        return;
      t->stop();
      t->deleteLater();
      pressed = true;
      QWidget* box = kit::qt::dialog_widget(fe::running_box);
      ASSERT_TRUE(box && box->isVisible());
      // KIT_QT_SHOTS=<folder>: the running box's picture there, to look at.
      if (const char* shots = std::getenv("KIT_QT_SHOTS")) box->grab().save(QString(shots) + "/running_box.png");
      if (from_close_box) {
        QCoreApplication::postEvent(kit::qt::window_widget(0), new QCloseEvent);
        press_when_a_box_is_up(QMessageBox::Yes);
      } else {
        auto* stop = field<QPushButton>(fe::running_box, 2);
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->text(), "Stop");
        // The seconds the run has gone: no more than the test has waited.
        const QString label = field<QLabel>(fe::running_box, 1001)->text();
        EXPECT_TRUE(label.startsWith("Running sh: ")) << label.toStdString();
        const long waited = static_cast<long>(
            std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - began).count());
        EXPECT_LE(label.section(' ', 2, 2).toLong(), waited + 1) << label.toStdString();
        click_at_centre(stop);
      }
    });
    t->start(20);
    began = std::chrono::steady_clock::now();
    const fe::run_result r = fe::run_console_program(
        {{"/bin/sh", "-c", "echo half > job.out; echo x > job.sum; echo $$ > pid; exec sleep 60"},
         dir.path(), 0, "Front end", {dir / "job.out", dir / "job.sum"}});
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(r.started);
    EXPECT_TRUE(r.stopped);
    const pid_t child = static_cast<pid_t>(std::atol(kit_test::read_file(dir / "pid").c_str()));
    ASSERT_GT(child, 0);
    errno = 0;
    EXPECT_EQ(::kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);  // ended and reaped
    EXPECT_EQ(kit_test::read_file(dir / "job.out"), "earlier listing\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "job.sum"));
    EXPECT_EQ(kit::qt::dialog_widget(fe::running_box), nullptr);
    EXPECT_TRUE(kit::qt::window_widget(0)->isVisible());  // the program goes on
  }
  while (gui::poll_message()) {
  }
}

namespace {
// The top-level window (a QWindow, as the platform knows it) showing w, and
// the point of w's centre in it.
QWindow* window_of(QWidget* w) { return w->window()->windowHandle(); }
QPoint centre_in_window(QWidget* w) { return w->mapTo(w->window(), w->rect().center()); }
}  // namespace

// The running box under the user's own input, as the platform delivers it
// (mouse and keys handed to the box's window, which passes them on): a click
// on Stop, Return, and Tab then Space each end a program that sleeps, and
// what that program started ends with it. A click on the main window's
// canvas meanwhile waits for the run (it never reaches the program).
TEST_F(kit_qt, the_running_box_stops_from_the_mouse_and_the_keys) {
  namespace fe = kit::front_end;
  kit_test::temp_folder dir;
  gui::window_spec root;
  root.title = "Front end";
  gui::open_root(root);
  QApplication::processEvents();
  enum class way { click, enter, space };
  const struct {
    way how;
    const char* name;
  } ways[] = {{way::click, "a click on Stop"}, {way::enter, "Return"}, {way::space, "Tab, then Space"}};
  for (const auto& w : ways) {
    SCOPED_TRACE(w.name);
    std::remove((dir / "kid").c_str());
    auto* t = new QTimer;
    bool pressed = false;
    QObject::connect(t, &QTimer::timeout, [&, t] {
      if (kit_test::read_file(dir / "kid").empty()) return;
      t->stop();
      t->deleteLater();
      pressed = true;
      QWidget* box = kit::qt::dialog_widget(fe::running_box);
      ASSERT_TRUE(box && box->isVisible());
      auto* stop = field<QPushButton>(fe::running_box, 2);
      ASSERT_TRUE(stop);
      QWidget* canvas = kit::qt::window_widget(0)->centralWidget();
      QTest::mouseClick(window_of(canvas), Qt::LeftButton, Qt::NoModifier, centre_in_window(canvas));
      switch (w.how) {
        case way::click:
          QTest::mouseClick(window_of(stop), Qt::LeftButton, Qt::NoModifier, centre_in_window(stop));
          break;
        case way::enter:
          QTest::keyClick(window_of(stop), Qt::Key_Return);
          break;
        case way::space:
          QTest::keyClick(window_of(stop), Qt::Key_Tab);
          QTest::keyClick(window_of(stop), Qt::Key_Space);
          break;
      }
    });
    t->start(20);
    // Input that never reached the box: the run is stopped from the kit after
    // 10 s, for the test to go on.
    bool waited_out = false;
    QTimer::singleShot(10000, [&] {
      waited_out = gui::stop_box() == fe::running_box;
      if (waited_out) gui::user_button(fe::running_box, 2);
    });
    const fe::run_result r = fe::run_console_program(
        {{"/bin/sh", "-c", "sleep 60 & echo $! > kid.tmp; mv kid.tmp kid; wait"}, dir.path(), 0, "Front end", {}});
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(r.stopped);
    EXPECT_FALSE(waited_out);
    const long kid = std::atol(kit_test::read_file(dir / "kid").c_str());
    ASSERT_GT(kid, 0);
    EXPECT_FALSE(kit_test::process_lives(kid));
    while (auto m = gui::poll_message()) EXPECT_NE(m->kind, gui::msg_kind::mouse_down);
  }
}

// Long work on screen, the mouse as the platform delivers it: a click in a
// text window's scroll bar moves the view meanwhile; a click on a dialog's
// button waits for the work.
TEST_F(kit_qt, a_scroll_bar_moves_under_the_mouse_during_long_work) {
  const int win = root_and_text_window("Work", "Lines", true);
  ASSERT_GT(win, 0);
  for (int i = 0; i < 200; ++i) gui::editor_append(win, "line " + std::to_string(i) + "\r\n");
  while (gui::poll_message()) {
  }
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::show_dialog(dlg, gui::show_mode::modeless);
  gui::pump();
  auto* text = kit::qt::window_widget(win)->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(text);
  QScrollBar* bar = text->verticalScrollBar();
  ASSERT_TRUE(bar->isVisible());
  bar->setValue(bar->maximum());  // the user looks at the end
  const int end = bar->value();
  QPushButton* button = nullptr;
  for (auto* b : kit::qt::dialog_widget(dlg)->findChildren<QPushButton*>())
    if (b->isVisible()) button = b;
  ASSERT_TRUE(button);
  QTimer::singleShot(0, [&] {
    // In the bar's groove above its handle: a page back.
    const QPoint above = bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() / 5));
    QTest::mouseClick(window_of(bar), Qt::LeftButton, Qt::NoModifier, above);
    QTest::mouseClick(window_of(button), Qt::LeftButton, Qt::NoModifier, centre_in_window(button));
  });
  for (int step = 0; step < 5; ++step) gui::pump();
  EXPECT_LT(bar->value(), end);
  while (auto m = gui::poll_message()) EXPECT_NE(m->kind, gui::msg_kind::button) << gui::describe(*m);
  // The handle dragged with the button held, the pointer wandering off the
  // window meanwhile: the bar follows it to the top.
  const int before = bar->value();
  QTimer::singleShot(0, [&] {
    QStyleOptionSlider o;
    o.initFrom(bar);
    o.orientation = Qt::Vertical;
    o.minimum = bar->minimum(), o.maximum = bar->maximum(), o.sliderPosition = bar->sliderPosition();
    o.sliderValue = bar->value(), o.pageStep = bar->pageStep(), o.singleStep = bar->singleStep();
    const QRect handle = bar->style()->subControlRect(QStyle::CC_ScrollBar, &o, QStyle::SC_ScrollBarSlider, bar);
    QWindow* window = window_of(bar);
    const QPoint grip = bar->mapTo(bar->window(), handle.center());
    const QPoint off(bar->window()->width() + 40, 0);  // right of the window, at its top
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, grip);
    QTest::mouseMove(window, off);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, off);
  });
  for (int step = 0; step < 5; ++step) gui::pump();
  EXPECT_EQ(bar->value(), bar->minimum()) << "from " << before;
  // Page Down on the text window goes to the text view that has its focus,
  // which moves about while the work goes on.
  text->setFocus();
  QTimer::singleShot(0, [&] { QTest::keyClick(window_of(text), Qt::Key_PageDown); });
  for (int step = 0; step < 5; ++step) gui::pump();
  EXPECT_GT(bar->value(), bar->minimum());
  gui::unload_dialog(dlg);
}

namespace {
// A turn of the wheel as the platform delivers it: to the top-level window
// under the pointer, at the centre of w.
void wheel_over(QWidget* w, int delta = 120) {
  const QPointF at = w->mapTo(w->window(), QPointF(w->width() / 2.0, w->height() / 2.0));
  QCoreApplication::postEvent(window_of(w), new QWheelEvent(at, w->mapToGlobal(QPointF(w->width() / 2.0, w->height() / 2.0)),
                                                         QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                                                         Qt::NoScrollPhase, false));
}
}  // namespace

// Long work, the user's own input as the platform delivers it: what only
// lets him look is served, nothing else. A click on a dialog's check box
// waits for the work, also while a stop box is up (only that box's buttons
// take the mouse), also a double click after the press and release of a
// scroll bar; the wheel on a field waits, also after a click in a scroll bar
// or a key in a text view (neither holds the mouse afterwards), also on a
// field in a scrolled area, and on a tab bar; typing into a text view that
// takes typing waits too. The wheel on the text view scrolls it, and Ctrl+C
// there copies what is marked. Outside the work the click checks and the
// wheel turns the fields.
TEST_F(kit_qt, long_work_serves_what_lets_the_user_look_and_nothing_else) {
  gui::window_spec root;
  root.title = "Work";
  gui::open_root(root);
  gui::window_spec w;
  w.title = "Editor";
  w.width = 300, w.height = 120;
  const int win = gui::open_child(w);
  gui::text_view v;
  v.open = true;
  v.read_only = false;
  ASSERT_TRUE(win > 0 && gui::open_editor(win, v));
  for (int i = 0; i < 200; ++i) gui::editor_append(win, "line " + std::to_string(i) + "\r\n");
  while (gui::poll_message()) {
  }
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::show_dialog(dlg, gui::show_mode::modeless);
  ASSERT_TRUE(gui::load_dialog(120));  // stands for a running box
  gui::show_dialog(120, gui::show_mode::modeless);
  gui::pump();
  auto* text = kit::qt::window_widget(win)->findChild<QPlainTextEdit*>();
  auto* check = field<QCheckBox>(dlg, 1005);
  ASSERT_TRUE(text && check);
  ASSERT_FALSE(text->isReadOnly());
  QScrollBar* bar = text->verticalScrollBar();
  const QPoint on_box = check->mapTo(check->window(), QPoint(8, check->height() / 2));  // its indicator
  const QString before = text->toPlainText();
  const bool checked = check->isChecked();
  auto* spin = field<QAbstractSpinBox>(dlg, 1003);
  auto* tabs = field<QTabWidget>(dlg, 1013);
  ASSERT_TRUE(spin && tabs);
  gui::put_integer(dlg, 1003, 5);
  const std::string spun = gui::get_text(dlg, 1003);
  const int page = tabs->currentIndex();
  // Fields in a scrolled area, as a dialog larger than the screen shows them.
  QScrollArea scrolled;
  auto* inside = new QWidget;
  auto* column = new QVBoxLayout(inside);
  auto* box_spin = new QSpinBox;
  auto* box_combo = new QComboBox;
  box_combo->addItems({"a", "b", "c"});
  column->addWidget(box_spin);
  column->addWidget(box_combo);
  scrolled.setWidget(inside);
  scrolled.show();
  const auto scrolled_values = [&] { return std::to_string(box_spin->value()) + "," + std::to_string(box_combo->currentIndex()); };
  const std::string scrolled_before = scrolled_values();
  QTest::qWaitForWindowExposed(&scrolled);

  const struct {
    const char* name;
    std::function<void()> act;
  } rows[] = {
      {"a click on the check box",
       [&] { QTest::mouseClick(window_of(check), Qt::LeftButton, Qt::NoModifier, on_box); }},
      {"the same while a stop box is up",
       [&] {
         gui::set_stop_box(120);
         QTest::mouseClick(window_of(check), Qt::LeftButton, Qt::NoModifier, on_box);
       }},
      {"a double click on it after a click in a scroll bar",
       [&] {
         const QPoint in_bar = bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() / 2));
         QTest::mouseClick(window_of(bar), Qt::LeftButton, Qt::NoModifier, in_bar);
         QTest::mouseDClick(window_of(check), Qt::LeftButton, Qt::NoModifier, on_box);
       }},
      {"typing into the text view",
       [&] {
         text->setFocus();
         for (const char c : {'x', 'y', 'z'}) QTest::keyClick(window_of(text), c);
       }},
      {"the wheel on a field",
       [&] { wheel_over(spin); }},
      {"the wheel on a field after a click in a scroll bar",
       [&] {
         const QPoint in_bar = bar->mapTo(bar->window(), QPoint(bar->width() / 2, bar->height() / 2));
         QTest::mouseClick(window_of(bar), Qt::LeftButton, Qt::NoModifier, in_bar);
         wheel_over(spin);
       }},
      {"the wheel on a field after a key in the text view",
       [&] {
         text->setFocus();
         QTest::keyClick(window_of(text), Qt::Key_Down);
         wheel_over(spin);
       }},
      {"the wheel on fields in a scrolled area",
       [&] {
         wheel_over(box_spin);
         wheel_over(box_combo, -120);
       }},
      {"the wheel on a tab bar", [&] { wheel_over(tabs->tabBar(), -120); }},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    QTimer::singleShot(0, r.act);
    for (int step = 0; step < 5; ++step) gui::pump();
    gui::set_stop_box(0);
    EXPECT_EQ(check->isChecked(), checked);
    EXPECT_EQ(text->toPlainText(), before);
    EXPECT_EQ(gui::get_text(dlg, 1003), spun);
    EXPECT_EQ(spin->text().toStdString(), spun);
    EXPECT_EQ(tabs->currentIndex(), page);
    EXPECT_EQ(scrolled_values(), scrolled_before);
  }
  // What lets the user look: marking with the mouse, the wheel on the text
  // view, and Ctrl+C.
  text->moveCursor(QTextCursor::Start);
  QTimer::singleShot(0, [&] {
    QWidget* port = text->viewport();
    const QPoint from = port->mapTo(port->window(), QPoint(4, 4));
    const QPoint to = port->mapTo(port->window(), QPoint(port->width() / 2, port->height() / 2));
    QTest::mousePress(window_of(port), Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(window_of(port), to);
    QTest::mouseRelease(window_of(port), Qt::LeftButton, Qt::NoModifier, to);
  });
  for (int step = 0; step < 5; ++step) gui::pump();
  EXPECT_TRUE(text->textCursor().hasSelection());
  text->setFocus();
  text->moveCursor(QTextCursor::Start);
  text->moveCursor(QTextCursor::Down, QTextCursor::KeepAnchor);  // "line 0" marked
  QGuiApplication::clipboard()->setText("nothing");
  const int at = bar->value();
  QTimer::singleShot(0, [&] {
    wheel_over(text->viewport(), -240);
    QTest::keyClick(window_of(text), Qt::Key_C, Qt::ControlModifier);
  });
  for (int step = 0; step < 5; ++step) gui::pump();
  EXPECT_GT(bar->value(), at);
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "line 0\n");
  while (gui::poll_message()) {
  }
  // Outside the work the same wheel turns the fields.
  wheel_over(box_combo, -120);
  wheel_over(tabs->tabBar(), -120);
  QApplication::processEvents();
  EXPECT_NE(scrolled_values(), scrolled_before);
  EXPECT_NE(tabs->currentIndex(), page);
  QTest::mouseClick(window_of(check), Qt::LeftButton, Qt::NoModifier, on_box);
  QApplication::processEvents();
  EXPECT_NE(check->isChecked(), checked);  // outside the work the same click is taken
  gui::unload_dialog(120);
  gui::unload_dialog(dlg);
}

// The program's first input, before any long work has come (a ctest of its
// own runs it first in its process): a click on a dialog's button reaches it.
TEST_F(kit_qt, a_click_before_any_long_work_reaches_the_program) {
  gui::open_root({});
  ASSERT_TRUE(gui::load_dialog(dlg));
  gui::show_dialog(dlg, gui::show_mode::modeless);
  QPushButton* ok = nullptr;
  for (auto* b : kit::qt::dialog_widget(dlg)->findChildren<QPushButton*>())
    if (b->text() == "OK") ok = b;
  ASSERT_TRUE(ok);
  QTest::qWaitForWindowExposed(ok->window());
  QTimer::singleShot(0, [&] { QTest::mouseClick(window_of(ok), Qt::LeftButton, Qt::NoModifier, centre_in_window(ok)); });
  bool waited_out = false;
  QTimer::singleShot(10000, [&] {
    waited_out = true;
    gui::user_expose(0);
  });
  gui::msg m;
  do m = gui::wait_message();
  while (m.kind != gui::msg_kind::button && !waited_out);
  EXPECT_EQ(m.kind, gui::msg_kind::button);
  EXPECT_EQ(m.v1, 1);
  gui::unload_dialog(dlg);
}

// An outside run that ends while "Stop the running calculation?" is open,
// the user answering Yes after its end: a finished run. Its listing stays,
// no copy of the earlier one is left, and a box says it had ended.
TEST_F(kit_qt, an_outside_run_that_ends_while_the_stop_is_asked_is_a_finished_run) {
  namespace fe = kit::front_end;
  kit_test::temp_folder dir;
  gui::window_spec root;
  root.title = "Front end";
  gui::open_root(root);
  kit_test::write_file(dir / "job.out", "earlier listing\n");
  std::string asked, told;
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [&, t] {
    if (kit_test::read_file(dir / "pid").empty()) return;
    if (asked.empty()) {
      asked = "?";
      QCoreApplication::postEvent(kit::qt::window_widget(0), new QCloseEvent);
      return;
    }
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (asked == "?") {
      asked = box->text().toStdString();
      // The run ends while the question is open; Yes comes after.
      kit_test::write_file(dir / "go", "");
      const long pid = std::atol(kit_test::read_file(dir / "pid").c_str());
      for (int i = 0; i < 60000 && kit_test::process_lives(pid); ++i) QThread::msleep(1);
      box->button(QMessageBox::Yes)->click();
      return;
    }
    told = box->text().toStdString();
    t->stop();
    t->deleteLater();
    box->button(QMessageBox::Ok)->click();
  });
  t->start(10);
  const fe::run_result r = fe::run_console_program(
      {{"/bin/sh", "-c",
        "echo $$ > pid; n=0; while [ ! -e go ] && [ $n -lt 24000 ]; do sleep 0.01; n=$((n+1)); done; echo finished listing > job.out"},
       dir.path(), 0, "Front end", {dir / "job.out"}});
  EXPECT_EQ(asked, "Stop the running calculation?");
  EXPECT_TRUE(r.started);
  EXPECT_FALSE(r.stopped);
  EXPECT_TRUE(r.ended_before_stop);
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(told, "sh had ended before the stop (exit status 0): its results are kept");
  EXPECT_EQ(kit_test::read_file(dir / "job.out"), "finished listing\n");
  EXPECT_FALSE(std::filesystem::exists(dir / "job.out.kept"));
  while (gui::poll_message()) {
  }
}

namespace {
// Runs the program's event loop until done() or a minute has gone.
void loop_until(const std::function<bool()>& done) {
  bool out = false;
  QTimer::singleShot(60000, [&] { out = true; gui::user_expose(0); });
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [&] { if (done()) gui::user_expose(0); });
  t->start(10);
  while (!out && !done()) gui::wait_message();
  delete t;
}
}  // namespace

// A program started without waiting that fails after the watch (a desktop
// opener that finds no viewer may take seconds): named in a box from the
// event loop, for a help page and for any launched program.
TEST_F(kit_qt, a_program_that_fails_after_the_watch_is_named_from_the_event_loop) {
  namespace fe = kit::front_end;
  kit_test::temp_folder dir;
  gui::window_spec root;
  root.title = "Front end";
  gui::open_root(root);
  const std::string opener = dir / "late-opener";
  kit_test::write_file(opener, "#!/bin/sh\nhere=$(dirname \"$0\")\ncat \"$here/gate\" > /dev/null\nexit $(cat \"$here/status\")\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  const struct {
    const char* name;
    const char* status;
    std::function<void()> start;
    std::string text;
  } rows[] = {
      {"a help page", "4",
       [&] {
         gui::help_viewer("htm", opener);
         gui::show_help("page.htm");
       },
       "The help viewer " + opener + " could not show page.htm: it ended with exit status 4"},
      {"a launched program", "1", [&] { EXPECT_TRUE(fe::launch_program({opener}).started); },
       "The program late-opener failed: it ended with exit status 1"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    kit_test::write_file(dir / "status", r.status);
    ::mkfifo((dir / "gate").c_str(), 0600);
    r.start();  // past its watch: it waits on the gate
    std::string told;
    auto* t = new QTimer;
    QObject::connect(t, &QTimer::timeout, [&] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        told = box->text().toStdString();
        box->button(QMessageBox::Ok)->click();
      }
    });
    t->start(10);
    const int fd = ::open((dir / "gate").c_str(), O_WRONLY);  // its end: the opener fails
    ::close(fd);
    loop_until([&] { return !told.empty(); });
    delete t;
    EXPECT_EQ(told, r.text);
    std::remove((dir / "gate").c_str());
  }
}

// Programs started without waiting that end are reaped while the program
// waits for the user: none is a zombie a second after its end.
TEST_F(kit_qt, no_program_started_without_waiting_outlives_its_end_by_a_second) {
  namespace fe = kit::front_end;
  kit_test::temp_folder dir;
  gui::open_root({});
  std::vector<std::string> gates;
  for (int i = 0; i < 3; ++i) {
    gates.push_back(dir / ("gate" + std::to_string(i)));
    ::mkfifo(gates.back().c_str(), 0600);
    const std::string n = std::to_string(i);
    EXPECT_TRUE(fe::launch_program({"/bin/sh", "-c", "echo $$ > pid" + n + "; cat gate" + n + " > /dev/null"}, dir.path())
                    .started);
  }
  std::vector<long> pids;
  for (int i = 0; i < 3; ++i) {
    const int fd = ::open(gates[static_cast<std::size_t>(i)].c_str(), O_WRONLY);  // waits for its reader
    ::close(fd);
    pids.push_back(std::atol(kit_test::read_file(dir / ("pid" + std::to_string(i))).c_str()));
  }
  // Their end, then a second of the event loop.
  std::chrono::steady_clock::time_point ended{};
  loop_until([&] {
    for (long p : pids)
      if (kit_test::process_lives(p)) return false;
    if (ended == std::chrono::steady_clock::time_point{}) ended = std::chrono::steady_clock::now();
    return std::chrono::steady_clock::now() - ended >= std::chrono::seconds(1);
  });
  EXPECT_EQ(kit_test::zombie_children(), std::vector<long>{});
}

// A text window destroyed behind the kit's back while the program waits on
// it: the kit closes it too, and the wait ends with its close request.
TEST_F(kit_qt, a_window_destroyed_from_outside_ends_the_wait_on_it) {
  const int win = root_and_text_window("Main", "Text", true);
  ASSERT_GT(win, 0);
  while (gui::poll_message()) {
  }
  QTimer::singleShot(0, [win] { delete kit::qt::window_widget(win); });
  bool waited_out = false;
  QTimer::singleShot(5000, [&] {
    waited_out = true;
    gui::user_expose(0);
  });
  gui::msg m;
  do m = gui::wait_message();
  while (gui::window_exists(win) && !waited_out);
  EXPECT_FALSE(waited_out);
  EXPECT_FALSE(gui::window_exists(win));
  EXPECT_EQ(m.kind, gui::msg_kind::close_request);
  EXPECT_EQ(m.source, win);
  EXPECT_EQ(kit::qt::window_widget(win), nullptr);
}

// Help with no viewer set goes to the desktop's opener; when that fails at
// once (no program for the page on this desktop) a box names it, and the page
// is shown in the program's own help window.
TEST_F(kit_qt, help_whose_opener_fails_at_once_names_it_and_shows_the_page) {
  kit_test::temp_folder dir;
  kit_test::write_file(dir / "xdg-open", "#!/bin/sh\nexit 4\n");
  std::filesystem::permissions(dir / "xdg-open", std::filesystem::perms::owner_all);
  kit_test::write_file(dir / "manual.html", "<html><body><p>The manual.</p></body></html>");
  const std::string path = kit::os::env("PATH");
  kit::os::set_env("PATH", dir.path() + ":" + path);
  kit::qt::use_own_help_viewer(false);
  gui::window_spec root;
  root.title = "Main";
  gui::open_root(root);
  QString said;
  auto* t = new QTimer;
  QObject::connect(t, &QTimer::timeout, [t, &said] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    said = box->text();
    t->stop();
    t->deleteLater();
    box->button(QMessageBox::Ok)->click();
  });
  t->start(5);
  gui::show_help(dir / "manual.html");
  kit::os::set_env("PATH", path);
  kit::qt::use_own_help_viewer(false);
  EXPECT_EQ(said.toStdString(),
            "The help viewer xdg-open could not show " + (dir / "manual.html") + ": it ended with exit status 4");
  QWidget* help = kit::qt::help_viewer_window();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  EXPECT_NE(help->findChild<QTextBrowser*>()->toPlainText().indexOf("The manual."), -1);
}

// A box is as wide as its whole title needs in the window's frame.
TEST_F(kit_qt, a_box_is_as_wide_as_its_title) {
  int width = 0, need = 0;
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    width = box->width();
    need = kit::qt::title_bar_width(box, box->windowTitle());
    box->button(QMessageBox::Ok)->click();
  });
  gui::box_request r;
  r.title = "ERROR reading the file /data/powder/long_name_of_a_pattern_02_1.dat";
  r.text = "Bad";
  gui::message_box(r);
  EXPECT_GT(need, QFontMetrics(QApplication::font()).horizontalAdvance(QString::fromStdString(r.title)));
  EXPECT_GE(width, need);
}

// A guide opened beside a dialog: it stays at its first line (its heading)
// while its lines go in, and a modal dialog shown then holds only the window
// it stands above, so the guide still scrolls.
TEST_F(kit_qt, a_guide_stays_at_its_heading_and_scrolls_beside_a_modal_dialog) {
  const int guide = root_and_text_window("Main", "Guide", false);
  ASSERT_GT(guide, 0);
  for (int i = 0; i < 200; ++i) gui::editor_append(guide, (i == 0 ? std::string("HEADING") : "line " + std::to_string(i)) + "\r\n");
  while (gui::poll_message()) {  // the program waits: the lines go in
  }
  QApplication::processEvents();
  auto* text = kit::qt::window_widget(guide)->findChild<QPlainTextEdit*>();
  ASSERT_TRUE(text);
  EXPECT_GT(text->verticalScrollBar()->maximum(), 0);
  EXPECT_EQ(text->verticalScrollBar()->value(), 0);  // the heading is the first line shown
  EXPECT_EQ(text->cursorForPosition(QPoint(4, 4)).block().text(), "HEADING");
  ASSERT_TRUE(gui::load_dialog(dlg));
  bool checked = false;
  QTimer::singleShot(0, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    ASSERT_EQ(modal, kit::qt::dialog_widget(dlg));
    EXPECT_EQ(modal->windowModality(), Qt::WindowModal);
    EXPECT_EQ(modal->parentWidget(), kit::qt::window_widget(0));  // it holds the main window only
    EXPECT_FALSE(modal->parentWidget()->isAncestorOf(text));
    checked = true;
    gui::user_button(dlg, 2);
  });
  gui::show_dialog(dlg, gui::show_mode::modal);
  EXPECT_TRUE(checked);
}

// A window whose client area is a dialog opens large enough for the whole
// dialog (Irvantex's main window cut its fields and its atoms grid), within
// the screen.
TEST_F(kit_qt, a_window_opens_large_enough_for_its_dialog) {
  gui::window_spec root;
  root.title = "Front end";
  root.client_dialog = dlg;
  root.width = 200, root.height = 100;  // smaller than the dialog needs
  gui::open_root(root);
  QApplication::processEvents();
  QMainWindow* w = kit::qt::window_widget(0);
  ASSERT_TRUE(w);
  const QSize need = w->centralWidget()->minimumSizeHint();
  const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_GE(w->centralWidget()->width(), std::min(need.width(), room.width() - 16));
  EXPECT_GE(w->centralWidget()->height(), std::min(need.height(), room.height() - 40 - w->menuBar()->height()));
  EXPECT_GT(w->width(), 200);
}
