// qt_demo: a program driven through steps on the Qt back end, and pictures.
#include "kit/qt/qt_demo.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>

#include "kit/gui/backend.h"
#include "kit/gui/gui.h"
#include "kit/qt/qt_internal.h"
#include "kit/qt/qt_text.h"

namespace kit::qt::demo {

namespace {

std::vector<step> steps_;
std::size_t next_ = 0;
bool in_step_ = false;
QTimer* poll_ = nullptr;
QTimer* limit_ = nullptr;

void poll() {
  if (in_step_ || next_ >= steps_.size()) return;
  in_step_ = true;
  // A step may open something modal; the timer goes on firing inside it.
  const bool ok = steps_[next_]();
  in_step_ = false;
  if (ok) ++next_;
  if (next_ >= steps_.size() && poll_) poll_->stop();
}

// The end of each paint of a recorded window, flush included: its window's
// update requests handled here, then the time taken.
class paint_clock : public QObject {
 public:
  long long at = 0;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() != QEvent::UpdateRequest) return false;
    o->removeEventFilter(this);
    o->event(e);
    o->installEventFilter(this);
    at = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return true;
  }
};
std::map<int, QPointer<paint_clock>> clocks_;
Qt::MouseButton button_of(int b) {
  return b == 1 ? Qt::LeftButton : b == 2 ? Qt::MiddleButton : b == 3 ? Qt::RightButton : Qt::NoButton;
}
Qt::MouseButtons held_ = Qt::NoButton;

bool save(QWidget* w, const std::string& png) {
  if (!w || !w->isVisible()) return false;
  const QImage img = w->grab().toImage();
  return !img.isNull() && img.save(to_q(png), "PNG");
}

}  // namespace

void drive(std::vector<step> steps, int timeout_ms) {
  steps_ = std::move(steps);
  next_ = 0;
  if (!poll_) {
    poll_ = new QTimer(QApplication::instance());
    QObject::connect(poll_, &QTimer::timeout, poll);
    limit_ = new QTimer(QApplication::instance());
    limit_->setSingleShot(true);
    QObject::connect(limit_, &QTimer::timeout, [] {
      if (next_ >= steps_.size()) return;
      std::fprintf(stderr, "demo: step %zu of %zu was not reached in time\n", next_ + 1, steps_.size());
      if (QWidget* m = QApplication::activeModalWidget())
        std::fprintf(stderr, "demo: on screen: %s \"%s\" %s\n", m->metaObject()->className(),
                     from_q(m->windowTitle()).c_str(), box_text().c_str());
      std::fflush(stderr);
      std::_Exit(1);
    });
  }
  poll_->start(50);
  limit_->start(timeout_ms);
}

bool done() { return next_ >= steps_.size(); }

bool window_shown(int win) {
  QMainWindow* w = window_widget(win);
  return w && w->isVisible();
}

bool dialog_shown(int dlg) {
  QWidget* w = dialog_widget(dlg);
  return w && w->isVisible();
}

int newest_child() {
  const std::vector<int> open = gui::windows();
  return open.empty() || open.back() == 0 ? -1 : open.back();
}

bool save_window(int win, const std::string& png) { return save(window_widget(win), png); }
bool save_dialog(int dlg, const std::string& png) { return save(dialog_widget(dlg), png); }

dialog_view dialog_on_screen(int dlg) {
  dialog_view v;
  QWidget* top = dialog_widget(dlg);
  const gui::dialog_rec* d = gui::dialog(dlg);
  if (!top || !d) return v;
  const QRect frame = top->frameGeometry();
  v.width = frame.width(), v.height = frame.height();
  if (const QScreen* s = top->screen()) {
    const QRect room = s->availableGeometry();
    v.room_width = room.width(), v.room_height = room.height();
  }
  for (const auto& f : d->fields) {
    QWidget* w = field_widget(dlg, f.spec.id);
    if (!w || !w->isVisibleTo(top)) continue;
    // What of the control the dialog's own area shows, its parents' clips
    // (a scroll area's view) taken off.
    const QRect seen = w->visibleRegion().boundingRect();
    const QRect in_top(w->mapTo(top, QPoint(0, 0)), w->size());
    if (seen.size() != w->size() || !top->rect().contains(in_top)) v.unseen.push_back(f.spec.id);
  }
  return v;
}

void mouse(int win, gui_mouse kind, int button, int px, int py) {
  QMainWindow* w = window_widget(win);
  if (!w || !w->centralWidget()) return;
  QWidget* area = w->centralWidget();
  QWidget* at = area->childAt(px, py);
  QWidget* target = at ? at : area;
  const QPointF local = target->mapFrom(area, QPointF(px, py));
  const QPointF global = area->mapToGlobal(QPointF(px, py));
  const Qt::MouseButton b = button_of(button);
  QEvent::Type type = QEvent::MouseMove;
  if (kind == gui_mouse::mouse_down) type = QEvent::MouseButtonPress, held_ |= b;
  if (kind == gui_mouse::mouse_up) type = QEvent::MouseButtonRelease, held_ &= ~b;
  QMouseEvent e(type, local, local, global, kind == gui_mouse::mouse_move ? Qt::NoButton : b, held_, Qt::NoModifier);
  QApplication::sendEvent(target, &e);
}

bool on_screen(int win) {
  QMainWindow* w = window_widget(win);
  if (!w || !w->isVisible()) return false;
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  QScreen* s = w->screen();
  return s && !s->grabWindow(w->winId()).isNull();
}

void record_paints(int win) {
  QMainWindow* w = window_widget(win);
  if (!w || !w->windowHandle()) return;
  QPointer<paint_clock>& c = clocks_[win];
  if (!c) {
    // The top-level widget or its window takes the update request (it
    // depends on the Qt version): both are watched, the last end counts.
    c = new paint_clock;
    c->setParent(w);
    w->installEventFilter(c);
    w->windowHandle()->installEventFilter(c);
  }
  c->at = 0;
}

long long painted_at(int win) {
  auto it = clocks_.find(win);
  return it == clocks_.end() || !it->second ? 0 : it->second->at;
}

void command(int cmd, int win) { gui::user_command(win, cmd); }
void button(int dlg, int id) { gui::user_button(dlg, id); }
void close(int win) { gui::user_close(win); }

std::string box_text() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  return box ? from_q(box->text()) : std::string();
}

bool answer_box(const std::string& text, int which) {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (!box || !box->isVisible() || from_q(box->text()).find(text) == std::string::npos) return false;
  QAbstractButton* b = nullptr;
  if (which == 1) b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
  else if (which == 2) b = box->button(QMessageBox::No) ? box->button(QMessageBox::No) : box->button(QMessageBox::Cancel);
  else b = box->button(QMessageBox::Cancel);
  if (!b) return false;
  b->click();
  return true;
}

bool answer_file(const std::string& path) {
  auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
  if (!d || !d->isVisible()) return false;
  // As a user would: the whole name typed into the chooser's name field, then
  // its Open or Save button (the chooser's own list may still be filling).
  auto* name = d->findChild<QLineEdit*>("fileNameEdit");
  if (!name) return false;
  name->setText(QFileInfo(to_q(path)).absoluteFilePath());
  QMetaObject::invokeMethod(d, "accept");
  return !d->isVisible();
}

namespace {
QMenu* popup() {
  auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  return m && m->isVisible() ? m : nullptr;
}
}  // namespace

std::vector<std::string> popup_items() {
  std::vector<std::string> items;
  if (QMenu* m = popup())
    for (const QAction* a : m->actions()) items.push_back(from_q(a->text()));
  return items;
}

bool save_popup(const std::string& png) { return save(popup(), png); }

bool answer_popup(int which) {
  QMenu* m = popup();
  if (!m) return false;
  const QList<QAction*> actions = m->actions();
  if (which < 0 || which > actions.size()) return false;
  if (which > 0) m->setActiveAction(actions[which - 1]);
  QKeyEvent key(QEvent::KeyPress, which > 0 ? Qt::Key_Return : Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(m, &key);
  return !m->isVisible();
}

menu_item_state menu_item(int cmd, int win) {
  menu_item_state st;
  const std::vector<QAction*> found = menu_actions(win, cmd);
  if (found.empty()) return st;
  const QAction* a = found.front();
  st.found = true;
  st.text = from_q(a->text());
  st.enabled = a->isEnabled();
  st.checked = a->isCheckable() && a->isChecked();
  return st;
}

namespace {
QMenuBar* menu_bar(int win) {
  QMainWindow* w = window_widget(win);
  return w && w->isVisible() ? w->menuBar() : nullptr;
}
}  // namespace

std::vector<std::string> menu_titles(int win) {
  std::vector<std::string> titles;
  if (QMenuBar* bar = menu_bar(win))
    for (const QAction* a : bar->actions()) titles.push_back(from_q(a->text()));
  return titles;
}

bool open_menu(int index, int win) {
  QMenuBar* bar = menu_bar(win);
  if (!bar || popup()) return false;
  const QList<QAction*> actions = bar->actions();
  if (index < 1 || index > actions.size()) return false;
  QAction* a = actions[index - 1];
  if (!a->menu()) return false;
  // Where the bar drops it, under the title.
  a->menu()->popup(bar->mapToGlobal(bar->actionGeometry(a).bottomLeft()));
  return popup() == a->menu();
}

}  // namespace kit::qt::demo
