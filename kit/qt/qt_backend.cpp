// The Qt 6 back end. The kit's loops never run exec(): waiting processes Qt's
// events until one of them queued a kit message, so a dialog with its own loop
// is a plain nested call. Qt's own modal dialogs (boxes, choosers) run exec(),
// being the kit's internal loops.
#include <QAbstractSpinBox>
#include <QAction>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QComboBox>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QColorDialog>
#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <QFile>
#include <QFileInfo>
#include <QFontDialog>
#include <QGuiApplication>
#include <QStandardPaths>
#include <QTextBrowser>
#include <QTextDocument>
#include <QtGui/qguiapplication_platform.h>
#include <QFileDialog>
#include <QImage>
#include <QIcon>
#include <QPixmap>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleHints>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QPushButton>
#include <QGridLayout>
#include <QScreen>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>

#include "kit/os/os.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_start.h"
#include "kit/qt/qt_text.h"

namespace kit::qt {
namespace gui = kit::gui;

bool x11_lock_state(void* display, bool& caps, bool& num);  // x11_locks.cpp

namespace {
bool own_help_only = false;  // tests: never hand pages to the desktop
// The clock (ms) that spaces the updates of a text view: the steady clock, or
// a test's own.
std::function<std::int64_t()> test_clock;
std::int64_t editor_clock_ms() {
  if (test_clock) return test_clock();
  static QElapsedTimer since_start;
  if (!since_start.isValid()) since_start.start();
  return since_start.elapsed();
}
QPointer<QDialog> help_window_;

// The text browser of our help window: a page that is not there (a link to a
// missing file) says so, where the browser would show a blank page.
class help_browser : public QTextBrowser {
 public:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::HtmlResource && name.isLocalFile() && !QFileInfo::exists(name.toLocalFile()))
      return QString("<p>The help page " + name.toLocalFile().toHtmlEscaped() + " does not exist.</p>");
    return QTextBrowser::loadResource(type, name);
  }
};

// Our own help window: an HTML page in a text browser (its links followed),
// other text as it is.
void show_own_help(const std::string& path) {
  // Above a modal dialog that is open, and usable there: the modal dialog's
  // own window (Qt blocks every other one).
  QWidget* modal = QApplication::activeModalWidget();
  if (help_window_ && help_window_ == modal) modal = help_window_->parentWidget();
  if (help_window_ && help_window_->parentWidget() != modal) {
    help_window_->setParent(modal, help_window_->windowFlags() | Qt::Window);
  }
  if (!help_window_) {
    auto* d = new QDialog(modal);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowModality(Qt::NonModal);
    auto* lay = new QVBoxLayout(d);
    auto* b = new help_browser;
    b->setObjectName("help");
    b->setOpenLinks(true);
    lay->addWidget(b);
    d->resize(720, 640);
    help_window_ = d;
  }
  auto* b = help_window_->findChild<QTextBrowser*>("help");
  QString file = to_q(path), section;
  // "page.html#section": the page, opened at that section's heading.
  if (const qsizetype hash = file.lastIndexOf('#'); hash > 0 && !QFile::exists(file)) {
    section = file.mid(hash + 1);
    file.truncate(hash);
  }
  const QString ext = QFileInfo(file).suffix().toLower();
  QFile f(file);
  if (!f.exists()) {
    b->setPlainText("The help page " + file + " does not exist.");
  } else if (ext == "htm" || ext == "html") {
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    if (!section.isEmpty()) url.setFragment(section);
    b->setSource(url);
  } else if (ext == "pdf" || !f.open(QIODevice::ReadOnly)) {
    b->setPlainText("No program to show " + file + " is installed.");
  } else {
    b->setPlainText(QString::fromUtf8(f.readAll()));
  }
  help_window_->setWindowTitle("Help - " + QFileInfo(file).fileName());
  help_window_->show();
  help_window_->raise();
  help_window_->activateWindow();
}
}  // namespace

namespace {

// Client area of a window that holds neither a dialog nor an editor: reports
// the mouse, the keys, exposure and size.
class canvas : public QWidget {
 public:
  explicit canvas(int handle) : handle_(handle) {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
  }

 protected:
  void mousePressEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_move, e); }
  void wheelEvent(QWheelEvent* e) override {
    const QPoint p = e->position().toPoint();
    gui::user_mouse(handle_, gui::msg_kind::mouse_down, e->angleDelta().y() > 0 ? 4 : 5, p.x(), p.y());
  }
  void keyPressEvent(QKeyEvent* e) override { gui::user_key(handle_, e->key()); }
  // The picture the program last drew or put here, without asking it again.
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (const QImage* im = target_image(handle_)) p.drawImage(0, 0, *im);
    else p.fillRect(rect(), Qt::white);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    const gui::window_rec* w = gui::window(handle_);
    // The size the window system first gives is recorded without a message:
    // the program has not drawn yet and will on the expose that follows.
    if (w && (w->client.width != width() || w->client.height != height()))
      gui::user_resize(handle_, width(), height(), shown_);
    if (shown_) gui::user_expose(handle_);
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    shown_ = true;
    gui::user_expose(handle_);
  }

 private:
  int handle_;
  bool shown_ = false;
  void mouse(gui::msg_kind k, QMouseEvent* e) {
    const int b = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : e->button() == Qt::RightButton ? 3 : 0;
    const QPoint p = e->position().toPoint();
    gui::user_mouse(handle_, k, b, p.x(), p.y());
  }
};

// Byte offset in the kit's text (CR LF line ends; UTF-8 or Latin-1 as a
// whole) of a character position in the editor's document.
std::size_t byte_of(const std::string& text, int pos) {
  const bool utf8 = valid_utf8(text);
  std::size_t i = 0;
  int n = 0;
  while (i < text.size() && n < pos) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\r') {
      ++i;
      continue;
    }
    std::size_t len = 1;
    if (utf8) len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    n += len == 4 ? 2 : 1;  // four bytes: a surrogate pair
    i += len;
  }
  return std::min(i, text.size());
}

// Marking text with the mouse in an editor: the marked bytes go to the kit
// when the button is released.
class mark_filter : public QObject {
 public:
  mark_filter(QPlainTextEdit* e, int win) : QObject(e), e_(e), win_(win) {}
  bool eventFilter(QObject* o, QEvent* ev) override {
    if (ev->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(ev)->button() == Qt::LeftButton) {
      const QTextCursor c = e_->textCursor();
      if (c.hasSelection()) {
        const std::string text = gui::editor_text(win_);
        gui::user_mark(win_, byte_of(text, c.selectionStart()), byte_of(text, c.selectionEnd()));
      }
    }
    return QObject::eventFilter(o, ev);
  }

 private:
  QPlainTextEdit* e_;
  int win_;
};

// What a tool button is built from: a button built from the same is the
// one a new build makes.
struct tool_key {
  bool separator = false;
  int id = 0, image = -1, bitmap = 0, strip = 0, size = 16;
  std::string tip;  // the tip shown (the command's string when the button has none)
  bool operator==(const tool_key&) const = default;
};

class main_window : public QMainWindow {
 public:
  explicit main_window(int handle) : handle(handle) {}
  int handle;
  std::multimap<int, QAction*> menu_actions, tool_actions;
  std::vector<QToolBar*> toolbars;
  // Each bar's tool bar and its buttons in order, with what each was built from.
  struct tool_row {
    int toolbar = 0;
    std::vector<std::pair<tool_key, QAction*>> buttons;
  };
  std::vector<tool_row> tool_rows;
  std::vector<QLabel*> status_labels;
  int opening_width = 0;
  QPointer<QPlainTextEdit> editor;
  std::size_t editor_shown = 0;  // bytes of the kit's text already in the editor
  // Lines appended to a read-only text view go in at most every
  // editor_interval_ms (a program may write tens of thousands of them): the
  // first at once, the others gathered until the timer fires, or until the
  // program waits for the user or opens anything modal.
  bool editor_pending = false;
  QTimer* editor_timer = nullptr;
  std::int64_t editor_flushed_ms = -1;  // editor clock at the last update, -1: none yet
  int editor_left_at = 0;               // the scroll position the last update left
  bool editor_following = true;         // the view follows new lines (the user has not scrolled back)

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();  // the program decides
    gui::user_close(handle);
  }
};

class dialog_window : public QDialog {
 public:
  explicit dialog_window(int id) : id_(id) {}
  void reject() override { gui::user_button(id_, 2); }

 protected:
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    gui::user_button(id_, 2);
  }

 private:
  int id_;
};

// During long work (the kit only pumps) the user may still look: the wheel,
// scroll bars, and marking, copying and moving about in a text view that does
// not take typing. Menus, tool bars, dialogs and typed text wait for the work.
bool served_during_work(QWidget* w, QEvent* e) {
  if (gui::stop_box() != 0)  // its Stop button takes the mouse and keys
    if (QWidget* box = kit::qt::dialog_widget(gui::stop_box()); box && w && (box == w || box->isAncestorOf(w))) return true;
  for (QWidget* p = w; p; p = p->parentWidget())
    if (qobject_cast<QScrollBar*>(p)) return true;
  if (e->type() == QEvent::Wheel) {
    // The wheel scrolls what scrolls; on a field it would change the value,
    // on a tab bar the page (also in a dialog that scrolls).
    for (QWidget* p = w; p; p = p->parentWidget()) {
      if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || qobject_cast<QAbstractSlider*>(p) ||
          qobject_cast<QTabBar*>(p))
        return false;
      if (qobject_cast<QAbstractScrollArea*>(p)) return true;
    }
    return false;
  }
  QPlainTextEdit* text = nullptr;
  for (QWidget* p = w; p && !text; p = p->parentWidget()) text = qobject_cast<QPlainTextEdit*>(p);
  if (!text) return false;
  if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease && e->type() != QEvent::ShortcutOverride)
    return true;  // the mouse marks text
  const auto* k = static_cast<QKeyEvent*>(e);
  if (k->matches(QKeySequence::Copy) || k->matches(QKeySequence::SelectAll)) return true;
  switch (k->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_PageUp: case Qt::Key_PageDown: case Qt::Key_Home: case Qt::Key_End:
      return true;
    default:
      return false;  // typing waits
  }
}

// Drops the user's input while the kit only repaints, but what lets the user
// look at the work (served_during_work). The window system hands the mouse
// and the keys to a top-level window (a QWindow, no widget) first, which
// passes them on to one of its widgets: such an event is judged by that
// widget, the one it goes to.
class input_filter : public QObject {
 public:
  bool dropping = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (dropping && is_input(e)) {
      QWidget* w = qobject_cast<QWidget*>(o);
      auto* window = w ? nullptr : qobject_cast<QWindow*>(o);
      if (window) w = receiver_of(window, e);
      const bool served = served_during_work(w, e);
      if (window && served && e->type() == QEvent::MouseButtonPress) held_ = w;
      if (window && e->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(e)->buttons() == Qt::NoButton)
        held_ = nullptr;
      if (!served) return true;
    }
    return QObject::eventFilter(o, e);
  }

 private:
  QPointer<QWidget> held_;  // the widget a press went to, while its button is held

  static bool is_input(const QEvent* e) {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::Shortcut:
      case QEvent::ShortcutOverride:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      default:
        return false;
    }
  }

  // The widget a top-level window passes the event on to: for the keys the
  // one that has the keyboard focus, for the mouse the one that holds it (a
  // press's widget, while its button is held) or else the one under the
  // pointer; nullptr for a window that holds no widget.
  QWidget* receiver_of(QWindow* window, QEvent* e) const {
    QWidget* top = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (t->windowHandle() == window) top = t;
    if (!top) return nullptr;
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease || e->type() == QEvent::ShortcutOverride) {
      if (QWidget* g = QWidget::keyboardGrabber()) return g;
      QWidget* f = top->focusWidget();
      return f ? f : top;
    }
    if (!e->isSinglePointEvent()) return top;
    if (QWidget* g = QWidget::mouseGrabber()) return g;
    if (held_ && e->type() != QEvent::MouseButtonPress) return held_;
    QWidget* under = top->childAt(static_cast<QSinglePointEvent*>(e)->position().toPoint());
    return under ? under : top;
  }
};

std::string crlf_to_lf(std::string s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != '\r') r += c;
  return r;
}

// A bitmap resource's picture, read once while its bytes stay the same
// (a tool bar shown again reads the same pictures).
const QImage& resource_image(const std::vector<std::uint8_t>& bytes, int bitmap) {
  static std::map<int, std::pair<std::vector<std::uint8_t>, QImage>> read;
  auto& [from, img] = read[bitmap];
  if (from != bytes || (img.isNull() && !bytes.empty())) {
    from = bytes;
    img = QImage();
    img.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
  }
  return img;
}

QIcon tool_icon(const res::toolbar& tb, const res::tool_button& b) {
  const auto& bitmaps = gui::resources().bitmaps;
  QImage img;
  if (b.bitmap) {
    auto it = bitmaps.find(b.bitmap);
    if (it != bitmaps.end()) img = resource_image(it->second.bytes, b.bitmap);
  } else if (tb.strip && b.image >= 0) {
    auto it = bitmaps.find(tb.strip);
    if (it != bitmaps.end()) img = resource_image(it->second.bytes, tb.strip).copy(b.image * tb.size, 0, tb.size, tb.size);
  }
  return img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img));
}

tool_key key_of(const res::toolbar& tb, const res::tool_button& b) {
  tool_key k;
  if (b.separator) {
    k.separator = true;
    return k;
  }
  k.id = b.id, k.image = b.image, k.bitmap = b.bitmap, k.strip = tb.strip, k.size = tb.size;
  k.tip = b.tip;
  if (k.tip.empty()) {
    auto s = gui::resources().strings.find(b.id);
    if (s != gui::resources().strings.end()) k.tip = s->second;
  }
  return k;
}

void apply_command(QAction* a, int id, bool menu) {
  const gui::command_state c = gui::command(id);
  a->setEnabled(c.enabled);
  if (c.checked || c.pressed) a->setCheckable(true);
  if (a->isCheckable()) a->setChecked(c.checked || c.pressed);
  if (menu && !c.label.empty()) a->setText(to_q(c.label));
}

class qt_backend : public gui::backend {
 public:
  std::map<int, main_window*> windows;

  // The window a box or dialog belongs to: the modal dialog in front (the only
  // window the user can reach), else the program's first window; none before
  // the program has one. The window manager then keeps it above that window,
  // instead of beside a hidden stand-in of Qt's.
  // A dialog whose owner goes: it stays, on its own, as it was.
  static void stand_alone(QDialog* d) {
    const bool shown = d->isVisible();
    d->setParent(nullptr, d->windowFlags());
    if (shown) d->show();
  }

  QWidget* owner_window(const QWidget* self = nullptr) const {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != self && modal->isVisible()) return modal;
    for (int h : gui::windows()) {
      auto it = windows.find(h);
      if (it != windows.end() && it->second->isVisible()) return it->second;
    }
    return nullptr;
  }
  std::map<int, std::unique_ptr<dialog_view>> views;
  std::map<int, QTimer*> timers;
  input_filter filter;
  // Programs started without waiting are reaped within a quarter second of
  // their end, and the kit's loop wakes to tell one that failed.
  QTimer* reaper = nullptr;

  gui::size screen() override {
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return {1024, 768};
    return {s->geometry().width(), s->geometry().height()};
  }

  void started() override {
    qApp->installEventFilter(&filter);
    if (!reaper) {
      reaper = new QTimer;
      QObject::connect(reaper, &QTimer::timeout, [] { kit::os::reap_ended(false); });
    }
    reaper->start(250);
    // The program's icon on every window it opens (none: Qt's default).
    QPixmap icon;
    const auto& res = gui::resources();
    if (auto b = res.bitmaps.find(res.icon); res.icon != 0 && b != res.bitmaps.end())
      icon.loadFromData(b->second.bytes.data(), static_cast<uint>(b->second.bytes.size()));
    QApplication::setWindowIcon(icon.isNull() ? QIcon() : QIcon(icon));
  }

  void stopping() override {
    if (reaper) reaper->stop();
    for (auto& [id, t] : timers) delete t;
    timers.clear();
    const std::map<int, main_window*> all = std::move(windows);
    windows.clear();
    for (auto& [h, w] : all) delete w;
    for (auto& [id, v] : views) {
      delete v->window.data();
      delete v->content.data();
    }
    views.clear();
    qApp->removeEventFilter(&filter);
  }

  void wait_events(bool block) override {
    flush_editors();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(block ? QEventLoop::WaitForMoreEvents : QEventLoop::AllEvents);
  }

  void show_pending() override { flush_editors(); }

  void pump_paint() override {
    // Text views take new lines in as their interval allows (their timers run here).
    filter.dropping = true;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    filter.dropping = false;
  }

  // WINDOWS

  void window_opened(int win) override {
    const gui::window_rec* r = gui::window(win);
    if (!r) return;
    auto* w = new main_window(win);
    windows[win] = w;
    // A window destroyed behind the kit's back (not through window_closed):
    // the kit closes it too, and a loop waiting on it learns of it.
    QObject::connect(w, &QObject::destroyed, qApp, [this, win, w] {
      auto it = windows.find(win);
      if (it == windows.end() || it->second != w) return;
      windows.erase(it);
      gui::close_window(win);
    });
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    if (r->spec.on_top) w->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    w->setWindowTitle(to_q(r->spec.title));
    // A window's own icon (a bitmap of the resources) over the program's.
    if (auto b = gui::resources().bitmaps.find(r->spec.icon); r->spec.icon != 0 && b != gui::resources().bitmaps.end()) {
      QPixmap icon;
      if (icon.loadFromData(b->second.bytes.data(), static_cast<uint>(b->second.bytes.size()))) w->setWindowIcon(QIcon(icon));
    }
    w->opening_width = r->spec.width;
    if (r->spec.client_dialog) {
      if (dialog_view* v = view_of(r->spec.client_dialog)) w->setCentralWidget(v->content);
    } else {
      w->setCentralWidget(new canvas(win));
    }
    build_menu(*w);
    build_toolbars(*w);
    build_status(*w);
    // On a screen: no larger than its room (less the window frame), whatever
    // the program asks for. The off-screen platform has no screen to fit:
    // pictures made there keep the program's size.
    const QScreen* screen = QGuiApplication::primaryScreen();
    int width = r->spec.width, height = r->spec.height;
    if (r->spec.client_dialog) {  // room for the whole dialog it shows, within the screen
      const QSize need = w->sizeHint();
      width = std::max(width, need.width());
      height = std::max(height, need.height());
      if (screen) {
        const QRect room = screen->availableGeometry();
        width = std::min(width, room.width() - 16);
        height = std::min(height, room.height() - 40);
      }
    }
    if (screen && QGuiApplication::platformName() != "offscreen") {
      const QRect room = screen->availableGeometry();
      width = std::min(width, room.width() - 16);
      height = std::min(height, room.height() - 40);
    }
    w->resize(width, height);
    if (r->spec.x >= 0 && r->spec.y >= 0) w->move(r->spec.x, r->spec.y);
    w->show();
    w->raise();  // a window opened comes in front of those open
  }

  void window_closed(int win) override {
    auto it = windows.find(win);
    if (it == windows.end()) return;
    // The dialogs that stood above the window outlive it (their views are the kit's).
    for (auto& [id, v] : views)
      if (v->window && v->window->parentWidget() == it->second) stand_alone(v->window);
    main_window* w = it->second;
    windows.erase(it);
    delete w;  // an embedded client dialog goes with it; its view is rebuilt on use
  }

  void window_changed(int win, gui::window_change what) override {
    auto it = windows.find(win);
    const gui::window_rec* r = gui::window(win);
    if (it == windows.end() || !r) return;
    main_window& w = *it->second;
    switch (what) {
      case gui::window_change::title: w.setWindowTitle(to_q(r->spec.title)); break;
      case gui::window_change::mark:
        flush_editor(w);
        if (w.editor) {
          QTextCursor c = w.editor->textCursor();
          c.clearSelection();
          w.editor->setTextCursor(c);
        }
        break;
      case gui::window_change::menu: build_menu(w); break;
      case gui::window_change::toolbars: build_toolbars(w); break;
      case gui::window_change::status: build_status(w); break;
      case gui::window_change::cursor: {
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor, Qt::WaitCursor, Qt::CrossCursor, Qt::SizeAllCursor};
        w.setCursor(shapes[static_cast<int>(r->cursor)]);
        break;
      }
      case gui::window_change::editor: show_editor(w, *r); break;
      case gui::window_change::geometry: break;
    }
  }

  void command_changed(int cmd) override {
    for (auto& [h, w] : windows) {
      for (auto [a, b] = w->menu_actions.equal_range(cmd); a != b; ++a) apply_command(a->second, cmd, true);
      for (auto [a, b] = w->tool_actions.equal_range(cmd); a != b; ++a) apply_command(a->second, cmd, false);
    }
  }

  void menu_changed(int menu) override {
    for (auto& [h, w] : windows) {
      const gui::window_rec* r = gui::window(h);
      if (r && r->spec.menu == menu) build_menu(*w);
    }
  }

  // DIALOGS

  void dialog_shown(int dlg) override {
    flush_editors();
    for (const auto& [h, w] : windows) {
      const gui::window_rec* r = gui::window(h);
      if (r && r->spec.client_dialog == dlg) return;  // shown as the window's client area
    }
    dialog_view* v = view_of(dlg);
    if (!v) return;
    const gui::dialog_rec* d = gui::dialog(dlg);
    if (!v->window) {
      auto* dw = new dialog_window(dlg);
      auto* lay = new QVBoxLayout(dw);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->addWidget(v->content);
      v->window = dw;
      if (v->start_size.isValid()) dw->resize(v->start_size);
    }
    if (!v->window->isVisible()) {
      QWidget* owner = owner_window(v->window);
      if (v->window->parentWidget() != owner) v->window->setParent(owner, v->window->windowFlags() | Qt::Dialog);
    }
    v->window->setWindowTitle(to_q(d->title));
    // A modal dialog holds the window it stands above (and those under it);
    // the other windows, a guide or a text the user reads beside it, still
    // scroll.
    v->window->setWindowModality(d->mode == gui::show_mode::modeless ? Qt::NonModal
                                 : v->window->parentWidget()        ? Qt::WindowModal
                                                                    : Qt::ApplicationModal);
    v->window->show();
    v->window->raise();
    v->window->activateWindow();
    // The first text field has the focus with its text selected: typing replaces it.
    for (const auto& f : d->fields) {
      auto it = v->widgets.find(f.spec.id);
      if (it == v->widgets.end() || !it->second) continue;
      QLineEdit* e = qobject_cast<QLineEdit*>(it->second);
      if (!e) e = it->second->findChild<QLineEdit*>();
      if (!e || !e->isEnabled() || e->isReadOnly() || !e->isVisibleTo(v->window)) continue;
      QWidget* focus = qobject_cast<QAbstractSpinBox*>(it->second) ? it->second : static_cast<QWidget*>(e);
      focus->setFocus(Qt::OtherFocusReason);
      e->selectAll();
      // A spin box settles its line on the focus it gets: select once it has.
      QTimer::singleShot(0, e, [e] { e->selectAll(); });
      break;
    }
  }

  void dialog_hidden(int dlg) override {
    auto it = views.find(dlg);
    if (it != views.end() && it->second->window) it->second->window->hide();
  }

  void dialog_unloaded(int dlg) override {
    auto it = views.find(dlg);
    if (it == views.end()) return;
    for (auto& [id, v] : views)
      if (id != dlg && v->window && it->second->window && v->window->parentWidget() == it->second->window)
        stand_alone(v->window);
    delete it->second->window.data();  // takes the content with it
    delete it->second->content.data();
    views.erase(it);
  }

  void field_changed(int dlg, int ctl) override {
    auto it = views.find(dlg);
    if (it == views.end()) return;
    dialog_view& v = *it->second;
    if (!v.content) return;
    refresh_field(v, ctl);
  }

  void timer_changed(int id) override {
    const gui::timer_rec* t = gui::timer(id);
    QTimer*& q = timers[id];
    if (!q) {
      q = new QTimer;
      QObject::connect(q, &QTimer::timeout, q, [id] { gui::timer_fired(id); });
    }
    if (t && t->running) {
      q->setSingleShot(!t->repeat);
      q->start(t->ms);
    } else {
      q->stop();
    }
  }

  // KIT-INTERNAL MODAL THINGS

  int message_box(const gui::box_request& r) override {
    flush_editors();
    QMessageBox box(owner_window());
    box.setWindowTitle(to_q(r.title));
    box.setText(to_q(crlf_to_lf(r.text)));
    static const QMessageBox::Icon icons[] = {QMessageBox::NoIcon, QMessageBox::Critical, QMessageBox::Question,
                                              QMessageBox::Warning, QMessageBox::Information};
    box.setIcon(icons[static_cast<int>(r.icon)]);
    QMessageBox::StandardButton first = QMessageBox::Ok, second = QMessageBox::NoButton;
    if (r.buttons == gui::box_buttons::ok_cancel) second = QMessageBox::Cancel;
    if (r.buttons == gui::box_buttons::yes_no) {
      first = QMessageBox::Yes;
      second = QMessageBox::No;
    }
    QMessageBox::StandardButton third = QMessageBox::NoButton;
    if (r.buttons == gui::box_buttons::yes_no_cancel) {
      first = QMessageBox::Yes;
      second = QMessageBox::No;
      third = QMessageBox::Cancel;
    }
    box.setStandardButtons(first | second | third);
    box.setDefaultButton(r.default_button == 2 && second != QMessageBox::NoButton ? second : first);
    if (third != QMessageBox::NoButton) box.setEscapeButton(third);
    // As wide as its whole title in the window's frame, up to the screen.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
      const QScreen* s = QGuiApplication::primaryScreen();
      const int room = s ? s->availableGeometry().width() - 20 : 1000;
      const int need = std::min(title_bar_width(&box, box.windowTitle()), room);
      grid->addItem(new QSpacerItem(need - 2 * grid->contentsMargins().left(), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                    grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.exec();
    if (box.clickedButton() == box.button(first)) return 1;
    return third != QMessageBox::NoButton && box.clickedButton() != box.button(second) ? 3 : 2;
  }

  std::optional<std::vector<std::string>> choose_files(const gui::file_request& r) override {
    flush_editors();
    QFileDialog d(owner_window(), to_q(r.title));
    d.setOption(QFileDialog::DontUseNativeDialog);
    d.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d.setFileMode(r.save ? QFileDialog::AnyFile
                         : r.multiple ? QFileDialog::ExistingFiles
                                      : r.must_exist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QStringList filters;
    for (const auto& f : r.filters) {
      QString p = to_q(f.patterns);
      p.replace(';', ' ');
      filters << to_q(f.description) + " (" + p + ")";
    }
    if (!filters.isEmpty()) d.setNameFilters(filters);
    if (!r.initial.empty()) {
      const QString init = to_q(r.initial);
      if (QFileInfo(init).isDir())
        d.setDirectory(init);
      else
        d.selectFile(init);
    }
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& f : d.selectedFiles()) out.push_back(from_q(f));
    return out;
  }

  std::optional<std::string> choose_folder(const std::string& title, const std::string& initial) override {
    flush_editors();
    const QString dir = QFileDialog::getExistingDirectory(owner_window(), to_q(title), to_q(initial),
                                                          QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    if (dir.isEmpty()) return std::nullopt;
    return from_q(dir);
  }

  std::optional<int> choose_colour(int rgb, const std::string& title) override {
    flush_editors();
    const QColor c = QColorDialog::getColor(QColor(rgb & 0xff, (rgb >> 8) & 0xff, (rgb >> 16) & 0xff), owner_window(),
                                            to_q(title), QColorDialog::DontUseNativeDialog);
    if (!c.isValid()) return std::nullopt;
    return c.red() + 256 * c.green() + 65536 * c.blue();
  }

  std::optional<gui::font_choice> choose_font(const gui::font_choice& initial, const std::string& title) override {
    flush_editors();
    QFont start(to_q(initial.face), initial.size > 0 ? initial.size : 8);
    start.setBold(initial.bold);
    start.setItalic(initial.italic);
    start.setUnderline(initial.underline);
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, start, owner_window(), to_q(title), QFontDialog::DontUseNativeDialog);
    if (!ok) return std::nullopt;
    gui::font_choice c;
    c.face = from_q(f.family());
    c.size = f.pointSize() > 0 ? f.pointSize() : initial.size;
    c.bold = f.bold();
    c.italic = f.italic();
    c.underline = f.underline();
    return c;
  }

  // The desktop's viewer for the page; where there is none, our own window.
  void show_help(const std::string& path) override {
    // The desktop's opener; one that fails at once (no program for the page
    // is set) is named in a box, and the page is shown in our own window.
    const bool launcher = !own_help_only && !QStandardPaths::findExecutable("xdg-open").isEmpty();
    if (launcher && gui::start_help_viewer("xdg-open", path)) return;
    show_own_help(path);
  }

  std::optional<gui::lock_keys_state> lock_keys() override {
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
      gui::lock_keys_state s;
      if (x11_lock_state(x11->display(), s.caps, s.num)) return s;
    }
    return std::nullopt;
  }

  int popup_menu(int win, const std::vector<std::string>& items, int px, int py) override {
    flush_editors();
    auto it = windows.find(win);
    if (it == windows.end()) return 0;
    QWidget* area = it->second->centralWidget() ? it->second->centralWidget() : it->second;
    QMenu m(it->second);
    for (std::size_t i = 0; i < items.size(); ++i) m.addAction(to_q(items[i]))->setData(static_cast<int>(i) + 1);
    const QAction* a = m.exec(area->mapToGlobal(QPoint(px, py)));
    return a ? a->data().toInt() : 0;
  }

  int drag_distance() override { return QGuiApplication::styleHints()->startDragDistance(); }
  void clipboard_put(const std::string& text) override { QGuiApplication::clipboard()->setText(to_q(text)); }
  std::optional<std::string> clipboard_get() override { return from_q(QGuiApplication::clipboard()->text()); }

 private:
  void add_items(main_window& w, QMenu* m, const std::vector<res::menu_item>& items) {
    for (const auto& it : items) {
      switch (it.kind) {
        case res::menu_item::separator: m->addSeparator(); break;
        case res::menu_item::popup: {
          QMenu* sub = m->addMenu(to_q(it.label));
          if (it.id) {
            w.menu_actions.emplace(it.id, sub->menuAction());
            apply_command(sub->menuAction(), it.id, true);
          }
          add_items(w, sub, it.children);
          break;
        }
        case res::menu_item::item: {
          QAction* a = m->addAction(to_q(it.label));
          a->setStatusTip(to_q(it.hint));
          const int id = it.id, h = w.handle;
          QObject::connect(a, &QAction::triggered, a, [a, id, h] {
            apply_command(a, id, true);  // the check mark follows the kit, not the click
            gui::user_command(h, id);
          });
          w.menu_actions.emplace(id, a);
          apply_command(a, id, true);
          break;
        }
      }
    }
  }

  void build_menu(main_window& w) {
    const gui::window_rec* r = gui::window(w.handle);
    QMenuBar* bar = w.menuBar();
    bar->clear();
    w.menu_actions.clear();
    const res::menu* m = r ? gui::live_menu(r->spec.menu) : nullptr;
    bar->setVisible(m != nullptr);
    if (!m) return;
    for (const auto& it : m->items) {
      if (it.kind == res::menu_item::popup) {
        QMenu* sub = bar->addMenu(to_q(it.label));
        if (it.id) {
          w.menu_actions.emplace(it.id, sub->menuAction());
          apply_command(sub->menuAction(), it.id, true);
        }
        add_items(w, sub, it.children);
      } else if (it.kind == res::menu_item::item) {
        QAction* a = bar->addAction(to_q(it.label));
        const int id = it.id, h = w.handle;
        QObject::connect(a, &QAction::triggered, a, [id, h] { gui::user_command(h, id); });
        w.menu_actions.emplace(id, a);
        apply_command(a, id, true);
      }
    }
  }

  // A tool button of key k for command k.id, put on bar before `before`
  // (nullptr: at the end).
  static QAction* tool_action(main_window& w, QToolBar* bar, const res::toolbar& tb, const res::tool_button& b,
                              const tool_key& k, QAction* before) {
    if (k.separator) return bar->insertSeparator(before);
    auto* a = new QAction(tool_icon(tb, b), to_q(k.tip.empty() ? std::to_string(k.id) : k.tip), bar);
    bar->insertAction(before, a);
    a->setToolTip(to_q(k.tip));
    const int id = k.id, h = w.handle;
    QObject::connect(a, &QAction::triggered, a, [a, id, h] {
      apply_command(a, id, false);
      gui::user_command(h, id);
    });
    w.tool_actions.emplace(id, a);
    apply_command(a, id, false);
    return a;
  }
  static void drop_tool_action(main_window& w, QToolBar* bar, QAction* a) {
    for (auto it = w.tool_actions.begin(); it != w.tool_actions.end();)
      it = it->second == a ? w.tool_actions.erase(it) : std::next(it);
    bar->removeAction(a);
    delete a;
  }

  // The bars of the window: built anew, or, where each bar is the tool bar
  // it was built from, redefined, brought to the new buttons in place (the
  // buttons of the same definition kept, the others taken away or put in),
  // so showing or hiding a few buttons does not rebuild the others.
  void build_toolbars(main_window& w) {
    const gui::window_rec* r = gui::window(w.handle);
    const auto& all = gui::resources().toolbars;
    bool same_bars = r && !w.toolbars.empty() && w.toolbars.size() == r->spec.toolbars.size() &&
                     w.tool_rows.size() == w.toolbars.size();
    for (std::size_t row = 0; same_bars && row < w.tool_rows.size(); ++row)
      same_bars = w.tool_rows[row].toolbar == r->spec.toolbars[row] && all.count(r->spec.toolbars[row]) != 0;
    if (same_bars) {
      for (std::size_t row = 0; row < w.tool_rows.size(); ++row) {
        const res::toolbar& tb = all.at(r->spec.toolbars[row]);
        QToolBar* bar = w.toolbars[row];
        bar->setIconSize(QSize(tb.size, tb.size));
        auto& held = w.tool_rows[row].buttons;
        std::vector<std::pair<tool_key, QAction*>> now;
        std::size_t k = 0;
        for (const auto& b : tb.buttons) {
          const tool_key key = key_of(tb, b);
          std::size_t f = k;
          while (f < held.size() && !(held[f].first == key)) ++f;
          if (f < held.size()) {
            for (; k < f; ++k) drop_tool_action(w, bar, held[k].second);
            QAction* a = held[f].second;
            if (!key.separator) {
              a->setCheckable(false);  // as a new button starts
              apply_command(a, key.id, false);
            }
            now.push_back(held[f]);
            k = f + 1;
          } else {
            now.emplace_back(key, tool_action(w, bar, tb, b, key, k < held.size() ? held[k].second : nullptr));
          }
        }
        for (; k < held.size(); ++k) drop_tool_action(w, bar, held[k].second);
        held = std::move(now);
      }
      return;
    }
    for (QToolBar* t : w.toolbars) {
      w.removeToolBar(t);
      delete t;
    }
    w.toolbars.clear();
    w.tool_rows.clear();
    w.tool_actions.clear();
    if (!r) return;
    for (std::size_t row = 0; row < r->spec.toolbars.size(); ++row) {
      auto it = all.find(r->spec.toolbars[row]);
      if (it == all.end()) continue;
      const res::toolbar& tb = it->second;
      if (row > 0) w.addToolBarBreak();
      QToolBar* bar = w.addToolBar(QString::number(tb.id));
      bar->setIconSize(QSize(tb.size, tb.size));
      bar->setMovable(false);
      w.toolbars.push_back(bar);
      main_window::tool_row built;
      built.toolbar = tb.id;
      for (const auto& b : tb.buttons) {
        const tool_key key = key_of(tb, b);
        built.buttons.emplace_back(key, tool_action(w, bar, tb, b, key, nullptr));
      }
      w.tool_rows.push_back(std::move(built));
    }
  }

  void build_status(main_window& w) {
    const gui::window_rec* r = gui::window(w.handle);
    if (!r) return;
    if (r->status.empty()) {
      if (w.statusBar()) w.statusBar()->setVisible(false);
      return;
    }
    QStatusBar* bar = w.statusBar();
    bar->setVisible(true);
    if (w.status_labels.size() != r->status.size()) {
      for (QLabel* l : w.status_labels) {
        bar->removeWidget(l);
        delete l;
      }
      w.status_labels.clear();
      for (const auto& p : r->status) {
        auto* l = new QLabel;
        l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        if (p.width > 0) {
          l->setFixedWidth(std::max(8, p.width * w.opening_width / 10000));
          bar->addWidget(l);
        } else {
          bar->addWidget(l, 1);
        }
        w.status_labels.push_back(l);
      }
    }
    for (std::size_t i = 0; i < r->status.size(); ++i) {
      QLabel* l = w.status_labels[i];
      l->setText(to_q(r->status[i].text));
      // A part of fixed width narrower than its text grows to show it whole.
      if (r->status[i].width > 0) {
        const int fixed = std::max(8, r->status[i].width * w.opening_width / 10000);
        const int needed = l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 2 * l->margin() + 4;
        l->setFixedWidth(std::max(fixed, needed));
      }
    }
  }

  void show_editor(main_window& w, const gui::window_rec& r) {
    if (!r.view.open) return;
    if (w.editor && w.centralWidget() &&
        (w.centralWidget()->findChild<QLineEdit*>() != nullptr) != r.view.input_line) {
      // The input field comes or goes: the view is built again around the text.
      delete w.centralWidget();
      w.editor = nullptr;
    }
    if (!w.editor) {
      auto* box = new QWidget;
      auto* lay = new QVBoxLayout(box);
      lay->setContentsMargins(0, 0, 0, 0);
      if (r.view.input_line) {
        // A line entered goes to the kit, which keeps it for the program's read.
        auto* in = new QLineEdit;
        const int hw = w.handle;
        QObject::connect(in, &QLineEdit::returnPressed, in, [in, hw] {
          const std::string line = from_q(in->text());
          in->clear();
          gui::user_line(hw, line);
        });
        lay->addWidget(in);
      }
      auto* e = new QPlainTextEdit;
      e->setReadOnly(r.view.read_only);
      e->setLineWrapMode(r.view.wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
      QFont mono("Monospace");
      mono.setStyleHint(QFont::TypeWriter);
      e->setFont(mono);
      lay->addWidget(e);
      const int h = w.handle;
      e->viewport()->installEventFilter(new mark_filter(e, h));
      if (!r.view.read_only)
        QObject::connect(e, &QPlainTextEdit::textChanged, e, [e, h, &w] {
          gui::user_editor_text(h, from_q(e->toPlainText()));
          w.editor_shown = gui::editor_length(h);
        });
      w.setCentralWidget(box);
      w.editor = e;
      w.editor_shown = 0;
    }
    const std::string& text = r.view.text;
    if (text.size() >= w.editor_shown && w.editor_shown > 0) {
      w.editor_pending = true;
      const std::int64_t since = w.editor_flushed_ms < 0 ? editor_interval_ms : editor_clock_ms() - w.editor_flushed_ms;
      if (!r.view.read_only || since >= editor_interval_ms) {
        flush_editor(w);
        return;
      }
      if (test_clock) return;  // the rest goes in by the test's clock or when the program turns to the user
      if (!w.editor_timer) {
        w.editor_timer = new QTimer(&w);
        w.editor_timer->setSingleShot(true);
        const int h = w.handle;
        QObject::connect(w.editor_timer, &QTimer::timeout, w.editor_timer, [this, h] {
          auto it = windows.find(h);
          if (it != windows.end()) flush_editor(*it->second);
        });
      }
      if (!w.editor_timer->isActive())
        w.editor_timer->start(std::max<int>(1, editor_interval_ms - static_cast<int>(since)));
      return;
    }
    const QSignalBlocker block(w.editor.data());
    w.editor->setPlainText(to_q(crlf_to_lf(text)));
    w.editor_shown = text.size();
    w.editor_pending = false;
    if (w.editor_timer) w.editor_timer->stop();
  }

  // The lines appended since the last time go in, and the view follows the end.
  void flush_editor(main_window& w) {
    if (!w.editor_pending) return;
    w.editor_pending = false;
    if (w.editor_timer) w.editor_timer->stop();
    const gui::window_rec* r = gui::window(w.handle);
    if (!w.editor || !r || !r->view.open || r->view.text.size() < w.editor_shown) return;
    const QSignalBlocker block(w.editor.data());
    // The view follows the new lines when it shows the end; a user who has
    // scrolled back or marked text keeps the place (long work writes on).
    QScrollBar* bar = w.editor->verticalScrollBar();
    if (bar->value() != w.editor_left_at) w.editor_following = bar->value() >= bar->maximum();  // the user scrolled
    const bool follow = w.editor_following && r->view.follow && !w.editor->textCursor().hasSelection();
    const int kept = bar->value();
    QTextCursor c(w.editor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(to_q(crlf_to_lf(r->view.text.substr(w.editor_shown))));
    if (follow) {
      w.editor->moveCursor(QTextCursor::End);
      w.editor->ensureCursorVisible();
      bar->setValue(bar->maximum());
    } else {
      bar->setValue(kept);
    }
    w.editor_left_at = bar->value();
    w.editor_shown = r->view.text.size();
    w.editor_flushed_ms = editor_clock_ms();
  }

  void flush_editors() {
    for (auto& [h, w] : windows) flush_editor(*w);
  }
};

qt_backend& the_backend() {
  static qt_backend b;
  return b;
}

// Made once and never deleted: Qt must outlive every static that holds widgets.
QApplication* g_app = nullptr;

}  // namespace

dialog_view* view_of(int dlg) {
  if (!gui::dialog(dlg)) return nullptr;
  auto& views = the_backend().views;
  auto& v = views[dlg];
  if (!v) {
    v = std::make_unique<dialog_view>();
    v->id = dlg;
  }
  if (!v->content) {
    v->window.clear();
    build_dialog(*v);
  }
  return v.get();
}

std::pair<int, int> field_of_widget(QWidget* w) {
  for (const auto& [id, v] : the_backend().views)
    for (const auto& [ctl, fw] : v->widgets)
      if (fw == w && v->content) return {id, ctl};
  return {0, 0};
}

QWidget* dialog_widget(int dlg) {
  dialog_view* v = view_of(dlg);
  if (!v) return nullptr;
  return v->window ? static_cast<QWidget*>(v->window.data()) : v->content.data();
}
QWidget* field_widget(int dlg, int ctl) {
  dialog_view* v = view_of(dlg);
  if (!v) return nullptr;
  auto it = v->widgets.find(ctl);
  return it == v->widgets.end() ? nullptr : it->second;
}
QWidget* canvas_widget(int win) {
  auto it = the_backend().windows.find(win);
  if (it == the_backend().windows.end()) return nullptr;
  QWidget* c = it->second->centralWidget();
  return dynamic_cast<canvas*>(c);
}
void use_own_help_viewer(bool on) { own_help_only = on; }
void set_editor_clock(std::function<std::int64_t()> clock) { test_clock = std::move(clock); }
QWidget* help_viewer_window() { return help_window_.data(); }

void restore_canvas(int win) {
  auto it = the_backend().windows.find(win);
  if (it != the_backend().windows.end()) it->second->setCentralWidget(new canvas(win));
}

QMainWindow* window_widget(int win) {
  auto it = the_backend().windows.find(win);
  return it == the_backend().windows.end() ? nullptr : it->second;
}

std::vector<QAction*> menu_actions(int win, int cmd) {
  std::vector<QAction*> found;
  auto it = the_backend().windows.find(win);
  if (it == the_backend().windows.end()) return found;
  for (auto [a, b] = it->second->menu_actions.equal_range(cmd); a != b; ++a) found.push_back(a->second);
  return found;
}


void install(int& argc, char** argv) {
  if (!QApplication::instance()) g_app = new QApplication(argc, argv);
  // Field-changed on leaving a field: focus moving between two fields of one dialog.
  static bool connected = false;
  if (!connected) {
    connected = true;
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
      const auto [d1, c1] = field_of_widget(old);
      const auto [d2, c2] = field_of_widget(now);
      if (d1 != 0 && d1 == d2 && c1 != c2) gui::user_focus(d2, c1, c2);
    });
  }
  gui::install_backend(&the_backend());
  install_raster();
  install_gl();
}

namespace {
bool save_picture(QWidget* w, const std::string& path) {
  if (!w || path.empty()) return false;
  the_backend().show_pending();  // lines still on their way to a text view go in first
  QCoreApplication::sendPostedEvents();
  QApplication::processEvents();
  if (holds_native_gl(w) && w->isVisible()) {
    // The GL window is a native child the widget's own picture leaves out:
    // read the screen over the widget instead.
    QWidget* top = w->window();
    const QPoint at = w->mapTo(top, QPoint(0, 0));
    const QPixmap shown = top->screen()->grabWindow(top->winId(), at.x(), at.y(), w->width(), w->height());
    if (!shown.isNull()) return shown.save(QString::fromStdString(path));
  }
  return w->grab().save(QString::fromStdString(path));
}
}  // namespace

bool save_dialog_picture(int dlg, const std::string& path) { return save_picture(dialog_widget(dlg), path); }
bool save_window_picture(int win, const std::string& path) { return save_picture(window_widget(win), path); }

void uninstall() {
  if (gui::current_backend() == &the_backend()) {
    uninstall_gl();
    gui::stop();
    gui::install_backend(nullptr);
    uninstall_raster();
  }
}

}  // namespace kit::qt
