// The Qt back end's GL surfaces: an OpenGL QWindow (compatibility profile,
// depth 24, double buffer) embedded with a window container as a window's
// client area or in a dialog's GL field. The program's "select, draw, swap"
// maps one to one onto makeCurrent and swapBuffers; OpenGL itself comes from
// the system's libGL, not from Qt's wrappers.
#include <QExposeEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPointer>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QWindow>
#include <map>
#include <memory>

#include "kit/gl/provider.h"
#include "kit/gui/backend.h"
#include "kit/qt/qt_internal.h"

namespace kit::qt {

namespace {

QSurfaceFormat gl_format() {
  QSurfaceFormat f;
  f.setRenderableType(QSurfaceFormat::OpenGL);
  f.setProfile(QSurfaceFormat::CompatibilityProfile);
  f.setVersion(2, 1);
  f.setDepthBufferSize(24);
  f.setRedBufferSize(8), f.setGreenBufferSize(8), f.setBlueBufferSize(8), f.setAlphaBufferSize(8);
  f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
  return f;
}

// The window reports what happens on a window's client area as the canvas
// does; in a dialog field it only draws.
class gl_window : public QWindow {
 public:
  explicit gl_window(const gl::place& p) : place_(p) {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(gl_format());
  }
  bool on_window() const { return place_.kind == gl::surface_kind::window; }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (on_window() && isExposed()) gui::user_expose(place_.a);
  }
  void resizeEvent(QResizeEvent*) override {
    if (!on_window()) return;
    const gui::window_rec* w = gui::window(place_.a);
    if (w && (w->client.width != width() || w->client.height != height())) gui::user_resize(place_.a, width(), height(), isExposed());
  }
  void mousePressEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { mouse(gui::msg_kind::mouse_move, e); }
  void wheelEvent(QWheelEvent* e) override {
    if (!on_window()) return;
    const QPoint p = e->position().toPoint();
    gui::user_mouse(place_.a, gui::msg_kind::mouse_down, e->angleDelta().y() > 0 ? 4 : 5, p.x(), p.y());
  }
  void keyPressEvent(QKeyEvent* e) override {
    if (on_window()) gui::user_key(place_.a, e->key());
  }

 private:
  gl::place place_;
  void mouse(gui::msg_kind k, QMouseEvent* e) {
    if (!on_window()) return;
    const int b = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::MiddleButton ? 2 : e->button() == Qt::RightButton ? 3 : 0;
    const QPoint p = e->position().toPoint();
    gui::user_mouse(place_.a, k, b, p.x(), p.y());
  }
};

class qt_gl_provider : public gl::provider {
 public:
  struct rec {
    gl::place where;
    QPointer<gl_window> window;         // owned by the container
    QPointer<QWidget> container;        // owned by the window or field it sits in
    std::unique_ptr<QOpenGLContext> context;
  };
  std::map<int, rec> recs;

  bool open(int id, const gl::place& p, std::string& why) override {
    QWidget* host = nullptr;
    if (p.kind == gl::surface_kind::window) {
      host = window_widget(p.a);
    } else {
      host = field_widget(p.b == 0 ? 0 : p.a, p.b);
    }
    if (!host) {
      why = "the back end shows no such window or field";
      return false;
    }
    rec r;
    r.where = p;
    r.window = new gl_window(p);
    r.container = QWidget::createWindowContainer(r.window);
    r.container->setMinimumSize(16, 16);
    r.container->setFocusPolicy(Qt::StrongFocus);
    if (p.kind == gl::surface_kind::window) {
      static_cast<QMainWindow*>(host)->setCentralWidget(r.container);  // the canvas goes
    } else {
      auto* lay = host->layout() ? host->layout() : new QVBoxLayout(host);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->addWidget(r.container);
    }
    r.container->show();
    r.window->create();
    r.context = std::make_unique<QOpenGLContext>();
    r.context->setFormat(gl_format());
    if (!r.context->create()) {
      why = "cannot make an OpenGL context";
      drop(r);
      return false;
    }
    recs[id] = std::move(r);
    return true;
  }

  bool make_current(int id) override {
    auto it = recs.find(id);
    return it != recs.end() && it->second.window && it->second.context->makeCurrent(it->second.window);
  }
  void done_current() override {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    for (auto& [id, r] : recs)
      if (r.context.get() == c) c->doneCurrent();
  }
  void swap(int id) override {
    auto it = recs.find(id);
    if (it != recs.end() && it->second.window && it->second.window->isExposed()) it->second.context->swapBuffers(it->second.window);
  }
  void close(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return;
    drop(it->second);
    recs.erase(it);
  }
  draw::size size(int id) override {
    auto it = recs.find(id);
    if (it == recs.end() || !it->second.window) return {};
    const qreal k = it->second.window->devicePixelRatio();
    return {static_cast<int>(it->second.window->width() * k), static_cast<int>(it->second.window->height() * k)};
  }

 private:
  void drop(rec& r) {
    if (r.context && QOpenGLContext::currentContext() == r.context.get()) r.context->doneCurrent();
    r.context.reset();
    if (!r.container) return;
    if (r.where.kind == gl::surface_kind::window && window_widget(r.where.a)) restore_canvas(r.where.a);  // deletes the container
    else delete r.container.data();
    r.container = nullptr, r.window = nullptr;
  }
};

qt_gl_provider& the_provider() {
  static qt_gl_provider p;
  return p;
}

}  // namespace

void install_gl() { gl::install_provider(&the_provider()); }
void uninstall_gl() {
  // The surfaces this back end made go with its windows.
  gl::release_all();
  gl::install_provider(nullptr);
}

}  // namespace kit::qt
