// The Qt back end's GL surfaces: an OpenGL QWindow (compatibility profile,
// depth 24, double buffer) embedded with a window container as a window's
// client area or in a dialog's GL field. The program's "select, draw, swap"
// maps one to one onto makeCurrent and swapBuffers; OpenGL itself comes from
// the system's libGL, not from Qt's wrappers.
//
// Where the platform has no OpenGL (the off-screen platform of the tests), a
// surface is an off-screen Mesa context of the field's size instead, and a
// plain widget shows each frame the swap hands over.
#include <QExposeEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QPainter>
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

int button_of(Qt::MouseButton b) {
  return b == Qt::LeftButton ? 1 : b == Qt::MiddleButton ? 2 : b == Qt::RightButton ? 3 : 0;
}

// What happens on a window's client area or on a dialog's GL field goes to
// the kit as the canvas reports it (a field's messages name the field).
struct reporter {
  gl::place where;
  bool on_window() const { return where.kind == gl::surface_kind::window; }
  void expose() const {
    if (on_window()) gui::user_expose(where.a);
    else gui::user_field_expose(where.a, where.b);
  }
  void resized(int w, int h, bool notify) const {
    if (on_window()) {
      const gui::window_rec* r = gui::window(where.a);
      if (r && (r->client.width != w || r->client.height != h)) gui::user_resize(where.a, w, h, notify);
      return;
    }
    const gui::dialog_rec* d = gui::dialog(where.a);
    const gui::field_rec* f = d ? d->find(where.b) : nullptr;
    if (f && (f->pixels.width != w || f->pixels.height != h)) gui::user_field_resize(where.a, where.b, w, h);
  }
  void to_kit(gui::msg_kind k, int button, QPoint p) const {
    if (on_window()) gui::user_mouse(where.a, k, button, p.x(), p.y());
    else gui::user_field_mouse(where.a, where.b, k, button, p.x(), p.y());
  }
  void mouse(gui::msg_kind k, QMouseEvent* e) const { to_kit(k, button_of(e->button()), e->position().toPoint()); }
  void wheel(QWheelEvent* e) const {
    to_kit(gui::msg_kind::mouse_down, e->angleDelta().y() > 0 ? 4 : 5, e->position().toPoint());
  }
  void key(QKeyEvent* e) const {
    if (on_window()) gui::user_key(where.a, e->key());
  }
};

class gl_window : public QWindow {
 public:
  explicit gl_window(const gl::place& p) : rep_{p} {
    setSurfaceType(QSurface::OpenGLSurface);
    setFormat(gl_format());
  }

 protected:
  void exposeEvent(QExposeEvent*) override {
    if (isExposed()) rep_.expose();
  }
  void resizeEvent(QResizeEvent*) override { rep_.resized(width(), height(), isExposed()); }
  void mousePressEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_move, e); }
  void wheelEvent(QWheelEvent* e) override { rep_.wheel(e); }
  void keyPressEvent(QKeyEvent* e) override { rep_.key(e); }

 private:
  reporter rep_;
};

// The face of a surface drawn off-screen: the last frame swapped.
class frame_widget : public QWidget {
 public:
  explicit frame_widget(const gl::place& p) : rep_{p} {
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(16, 16);
  }
  QImage frame;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    if (frame.isNull()) p.fillRect(rect(), Qt::black);
    else p.drawImage(0, 0, frame);
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    rep_.resized(width(), height(), shown_);
    if (shown_) rep_.expose();
  }
  void showEvent(QShowEvent* e) override {
    QWidget::showEvent(e);
    shown_ = true;
    rep_.expose();
  }
  void mousePressEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_down, e); }
  void mouseReleaseEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_up, e); }
  void mouseMoveEvent(QMouseEvent* e) override { rep_.mouse(gui::msg_kind::mouse_move, e); }
  void wheelEvent(QWheelEvent* e) override { rep_.wheel(e); }
  void keyPressEvent(QKeyEvent* e) override { rep_.key(e); }

 private:
  reporter rep_;
  bool shown_ = false;
};

class qt_gl_provider : public gl::provider {
 public:
  struct rec {
    gl::place where;
    QPointer<gl_window> window;         // owned by the container
    QPointer<QWidget> container;        // owned by the window or field it sits in
    std::unique_ptr<QOpenGLContext> context;
    QPointer<frame_widget> frame;       // without OpenGL: the face (the container) ...
    int offscreen = 0;                  // ... and the off-screen context
    draw::size z;                       // the off-screen context's size
  };
  std::map<int, rec> recs;

  bool open(int id, const gl::place& p, std::string& why) override {
    QWidget* host = p.kind == gl::surface_kind::window ? static_cast<QWidget*>(window_widget(p.a)) : field_widget(p.a, p.b);
    if (!host) {
      why = "the back end shows no such window or field";
      return false;
    }
    rec r;
    r.where = p;
    r.context = std::make_unique<QOpenGLContext>();
    r.context->setFormat(gl_format());
    if (r.context->create()) {
      r.window = new gl_window(p);
      r.container = QWidget::createWindowContainer(r.window);
      r.container->setMinimumSize(16, 16);
      r.container->setFocusPolicy(Qt::StrongFocus);
    } else {
      // No OpenGL on this platform: draw off-screen, show the frames.
      r.context.reset();
      r.frame = new frame_widget(p);
      r.container = r.frame.data();
    }
    if (p.kind == gl::surface_kind::window) {
      static_cast<QMainWindow*>(host)->setCentralWidget(r.container);  // the canvas goes
    } else {
      QLayout* lay = host->layout() ? host->layout() : new QVBoxLayout(host);
      lay->setContentsMargins(0, 0, 0, 0);
      lay->addWidget(r.container);
    }
    r.container->show();
    if (r.window) {
      r.window->create();
    } else {
      r.z = face_size(r);
      r.offscreen = gl::offscreen_context::create(r.z.width, r.z.height, why);
      if (!r.offscreen) {
        drop(r);
        return false;
      }
    }
    recs[id] = std::move(r);
    return true;
  }

  bool make_current(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return false;
    rec& r = it->second;
    if (r.offscreen) {
      const draw::size z = face_size(r);
      std::string why;
      if (z != r.z && gl::offscreen_context::resize(r.offscreen, z.width, z.height, why)) r.z = z;
      return gl::offscreen_context::make_current(r.offscreen);
    }
    return r.window && r.context->makeCurrent(r.window);
  }
  void done_current() override {
    QOpenGLContext* c = QOpenGLContext::currentContext();
    for (auto& [id, r] : recs)
      if (c && r.context.get() == c) c->doneCurrent();
  }
  void swap(int id, const draw::image& frame) override {
    auto it = recs.find(id);
    if (it == recs.end()) return;
    rec& r = it->second;
    if (r.frame) {
      QImage q(frame.width, frame.height, QImage::Format_RGB32);
      for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x) {
          const draw::rgb c = frame.at(x, y);
          q.setPixel(x, y, qRgb(draw::red_of(c), draw::green_of(c), draw::blue_of(c)));
        }
      r.frame->frame = std::move(q);
      r.frame->update();
      return;
    }
    if (r.window && r.window->isExposed()) r.context->swapBuffers(r.window);
  }
  void close(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return;
    drop(it->second);
    recs.erase(it);
  }
  draw::size size(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return {};
    if (it->second.offscreen) return face_size(it->second);  // as shown now; the context follows on make_current
    if (!it->second.window) return {};
    const qreal k = it->second.window->devicePixelRatio();
    return {static_cast<int>(it->second.window->width() * k), static_cast<int>(it->second.window->height() * k)};
  }

 private:
  static draw::size face_size(const rec& r) {
    if (!r.container) return {1, 1};
    return {std::max(1, r.container->width()), std::max(1, r.container->height())};
  }
  void drop(rec& r) {
    if (r.context && QOpenGLContext::currentContext() == r.context.get()) r.context->doneCurrent();
    r.context.reset();
    if (r.offscreen) gl::offscreen_context::destroy(r.offscreen), r.offscreen = 0;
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
bool holds_native_gl(const QWidget* w) {
  if (!w) return false;
  for (const auto& [id, r] : the_provider().recs)
    if (r.window && r.container && (r.container == w || w->isAncestorOf(r.container))) return true;
  return false;
}
void uninstall_gl() {
  // The surfaces this back end made go with its windows.
  gl::release_all();
  gl::install_provider(nullptr);
}

}  // namespace kit::qt
