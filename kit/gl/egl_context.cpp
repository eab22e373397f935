// Off-screen OpenGL contexts made directly with EGL on Mesa's surfaceless
// platform: no display, no window system. Each context has a pbuffer with
// 8-bit RGBA and a 24-bit depth buffer, and a compatibility profile.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstdio>
#include <map>
#include <string>

#include "kit/gl/provider.h"

namespace kit::gl::offscreen_context {

namespace {

struct ctx {
  EGLSurface surf = EGL_NO_SURFACE;
  EGLContext gl = EGL_NO_CONTEXT;
};

// One state for the whole process: every context shares the display and config, and the map finds
// a context by its handle. tried and why keep the outcome of the single attempt to open the
// display.
struct egl_state {
  bool tried = false;
  EGLDisplay dpy = EGL_NO_DISPLAY;
  EGLConfig config = nullptr;
  std::string why;
  std::map<int, ctx> contexts;
  int next = 1;
};
egl_state& st() {
  static egl_state s;
  return s;
}

std::string egl_error(const char* what) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " (EGL error 0x%04X)", static_cast<unsigned>(eglGetError()));
  return std::string(what) + buf;
}

// Does its work once. Later calls repeat the stored outcome, so a failure lasts as long as the
// process and gives the same text each time.
bool open_display(std::string& why) {
  egl_state& s = st();
  if (s.tried) {
    why = s.why;
    return s.dpy != EGL_NO_DISPLAY;
  }
  s.tried = true;
  // An extension entry point has to be looked up at run time. If the lookup gives null, d stays
  // EGL_NO_DISPLAY and the test below reports the failure.
  auto get_display = reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  EGLDisplay d = EGL_NO_DISPLAY;
  if (get_display) d = get_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0, minor = 0;
  if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) {
    s.why = egl_error("cannot open Mesa's surfaceless EGL display");
    why = s.why;
    return false;
  }
  const EGLint want[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8,
                         EGL_ALPHA_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLint n = 0;
  if (!eglChooseConfig(d, want, &s.config, 1, &n) || n < 1 || !eglBindAPI(EGL_OPENGL_API)) {
    // The text is built before eglTerminate, because eglGetError reports on the latest EGL call
    // and would otherwise describe the clean-up.
    s.why = egl_error("no OpenGL configuration with RGBA and depth on the EGL display");
    eglTerminate(d);
    why = s.why;
    return false;
  }
  // Set only after every step has worked, so a dpy other than EGL_NO_DISPLAY means that config is
  // chosen too.
  s.dpy = d;
  return true;
}

EGLSurface make_pbuffer(int w, int h) {
  const EGLint attrs[] = {EGL_WIDTH, w, EGL_HEIGHT, h, EGL_NONE};
  return eglCreatePbufferSurface(st().dpy, st().config, attrs);
}

}  // namespace

int create(int width, int height, std::string& why) {
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    why = "the size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable";
    return 0;
  }
  if (!open_display(why)) return 0;
  egl_state& s = st();
  ctx c;
  c.surf = make_pbuffer(width, height);
  if (c.surf == EGL_NO_SURFACE) {
    why = egl_error("cannot make an off-screen buffer");
    return 0;
  }
  const EGLint attrs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  c.gl = eglCreateContext(s.dpy, s.config, EGL_NO_CONTEXT, attrs);
  if (c.gl == EGL_NO_CONTEXT) {
    why = egl_error("cannot make an OpenGL context");
    eglDestroySurface(s.dpy, c.surf);
    return 0;
  }
  // Handles start at 1 and are not reused, which leaves 0 free to mean failure.
  const int h = s.next++;
  s.contexts[h] = c;
  return h;
}

bool resize(int h, int width, int height, std::string& why) {
  egl_state& s = st();
  auto it = s.contexts.find(h);
  if (it == s.contexts.end()) return false;
  if (width < 1 || height < 1 || width > 16384 || height > 16384) {
    why = "the size " + std::to_string(width) + " x " + std::to_string(height) + " is not usable";
    return false;
  }
  // A pbuffer's size is fixed when it is made, so resizing means replacing it. The new one comes
  // first: if that fails, the context keeps its old buffer and size.
  EGLSurface n = make_pbuffer(width, height);
  if (n == EGL_NO_SURFACE) {
    why = egl_error("cannot make an off-screen buffer");
    return false;
  }
  // A current context is moved to the new buffer before the old one is destroyed, so it goes on
  // drawing without another make_current. The old picture is not copied over.
  const bool was_current = eglGetCurrentContext() == it->second.gl;
  if (was_current) eglMakeCurrent(s.dpy, n, n, it->second.gl);
  eglDestroySurface(s.dpy, it->second.surf);
  it->second.surf = n;
  return true;
}

bool make_current(int h) {
  egl_state& s = st();
  auto it = s.contexts.find(h);
  if (it == s.contexts.end()) return false;
  return eglMakeCurrent(s.dpy, it->second.surf, it->second.surf, it->second.gl) == EGL_TRUE;
}

void done_current() {
  egl_state& s = st();
  // With no display open, no context of this table can be current, so there is nothing to unbind.
  if (s.dpy != EGL_NO_DISPLAY) eglMakeCurrent(s.dpy, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

void destroy(int h) {
  egl_state& s = st();
  auto it = s.contexts.find(h);
  if (it == s.contexts.end()) return;
  // EGL puts off destroying a context while it is current, so it is unbound first.
  if (eglGetCurrentContext() == it->second.gl) done_current();
  eglDestroyContext(s.dpy, it->second.gl);
  eglDestroySurface(s.dpy, it->second.surf);
  s.contexts.erase(it);
}

}  // namespace kit::gl::offscreen_context
