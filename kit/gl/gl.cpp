// The kit's GL surfaces: the table of surfaces, the kit's own provider (an
// off-screen context per window or field), read-back and the record.
#include "kit/gl/gl.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "kit/gl/provider.h"
#include "kit/gui/gui.h"

namespace kit::gl {

namespace {

constexpr int field_width = 400, field_height = 300;  // a GL field of the scripted model

// Window and field surfaces work through by and keep their last picture in shown; off-screen
// surfaces use context and z instead. by is not owned.
struct surface_rec {
  surface_kind kind = surface_kind::none;
  place where;
  provider* by = nullptr;        // window and field surfaces
  int context = 0;               // off-screen surfaces
  draw::size z;                  // off-screen surfaces
  bool drawing = false;          // made current since the last swap
  draw::image shown;             // what the last swap showed (window and field surfaces)
};

// The kit's own provider: an off-screen context of the window's client size
// or of the model's field size, resized when the window's size changes.
class own_provider : public provider {
 public:
  struct rec {
    place where;
    int context = 0;
    draw::size z;
  };
  std::map<int, rec> recs;

  // Works out the size afresh on each call. A window that is gone gives an empty size, which
  // callers take as "keep the old one". A client area of 0 x 0 becomes 1 x 1, since a context
  // cannot be made smaller than that. A field without a pixel size gets 400 x 300.
  static draw::size wanted(const place& p) {
    if (p.kind == surface_kind::window) {
      const gui::window_rec* w = gui::window(p.a);
      if (!w) return {};
      return {std::max(1, w->client.width), std::max(1, w->client.height)};
    }
    const gui::dialog_rec* d = gui::dialog(p.a);
    const gui::field_rec* f = d ? d->find(p.b) : nullptr;
    if (f && f->pixels.width > 0 && f->pixels.height > 0) return {f->pixels.width, f->pixels.height};
    return {field_width, field_height};
  }
  bool open(int id, const place& p, std::string& why) override {
    const draw::size z = wanted(p);
    const int c = offscreen_context::create(z.width, z.height, why);
    if (!c) return false;
    recs[id] = {p, c, z};
    return true;
  }
  bool make_current(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return false;
    const draw::size z = wanted(it->second.where);
    std::string why;
    // A changed window size takes effect here, when the surface is next made current. If the
    // resize fails, z keeps the old value, so the old buffer stays in use and the next call tries
    // again.
    if (z.width > 0 && z != it->second.z && offscreen_context::resize(it->second.context, z.width, z.height, why))
      it->second.z = z;
    return offscreen_context::make_current(it->second.context);
  }
  void done_current() override { offscreen_context::done_current(); }
  // Nothing to show on a screen: the kit's swap has already copied the picture into the surface's
  // record.
  void swap(int, const draw::image&) override {}
  void close(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return;
    offscreen_context::destroy(it->second.context);
    recs.erase(it);
  }
  draw::size size(int id) override {
    auto it = recs.find(id);
    if (it == recs.end()) return {};
    const draw::size z = wanted(it->second.where);
    // Once the window is gone, the last size applied still answers.
    return z.width > 0 ? z : it->second.z;
  }
};

// cur is the id of the surface the caller made current, 0 for none; ids start at 1 to keep 0 free
// for that.
struct gl_state {
  own_provider own;
  provider* prov = nullptr;
  std::map<int, surface_rec> surfaces;
  int next = 1;
  int cur = 0;
  std::string error;
  std::vector<std::string> calls;
};
gl_state& st() {
  static gl_state s;
  return s;
}

void record(const std::string& what, int id) { st().calls.push_back(what + " " + std::to_string(id)); }

// The pointer leads into the map, so it stays good while other surfaces come and go, until this
// one is released. Null for an unknown id.
surface_rec* find(surface s) {
  auto it = st().surfaces.find(s.id);
  return it == st().surfaces.end() ? nullptr : &it->second;
}

// Returns false so that a caller can store the reason and leave in one statement.
bool fail(std::string why) {
  st().error = std::move(why);
  return false;
}

// Makes the surface current for the kit's own use and says which was.
bool enter(int id) {
  // cur is left alone here, which lets swap and read_rgba enter a surface for a moment and then go
  // back to the one cur names.
  surface_rec* r = find(surface{id});
  if (!r) return false;
  // One API's context at a time on a thread (EGL here, the back end's there).
  if (r->kind == surface_kind::offscreen) {
    if (st().prov) st().prov->done_current();
    return offscreen_context::make_current(r->context);
  }
  offscreen_context::done_current();
  return r->by->make_current(id);
}
void leave_all() {
  offscreen_context::done_current();
  if (st().prov) st().prov->done_current();
}

// glReadPixels of the bound read buffer, the pixel-store and read-buffer
// settings kept; rows from the top.
std::vector<std::uint8_t> read_current(draw::size z) {
  std::vector<std::uint8_t> v;
  if (z.width < 1 || z.height < 1) return v;
  GLint read_buffer = GL_BACK;
  // The read buffer is not part of the client state pushed below, so it is saved and put back by
  // hand.
  glGetIntegerv(GL_READ_BUFFER, &read_buffer);
  glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
  // These settings make GL pack rows with no gaps, width * 4 bytes each, which is what v is sized
  // for. A row length or skip left by the caller's drawing code could make glReadPixels write past
  // its end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelStorei(GL_PACK_SWAP_BYTES, GL_FALSE);
  glPixelStorei(GL_PACK_LSB_FIRST, GL_FALSE);
  glReadBuffer(GL_BACK);
  const std::size_t row = static_cast<std::size_t>(z.width) * 4;
  v.resize(row * z.height);
  glReadPixels(0, 0, z.width, z.height, GL_RGBA, GL_UNSIGNED_BYTE, v.data());
  glReadBuffer(static_cast<GLenum>(read_buffer));
  glPopClientAttrib();
  // GL counts rows from the bottom.
  std::vector<std::uint8_t> tmp(row);
  // Swaps each row with its mirror. With a height of 5, rows 0 and 4 and rows 1 and 3 change
  // places, and row 2 stays where it is.
  for (int y = 0; y < z.height / 2; ++y) {
    std::uint8_t* a = v.data() + row * y;
    std::uint8_t* b = v.data() + row * (z.height - 1 - y);
    std::memcpy(tmp.data(), a, row), std::memcpy(a, b, row), std::memcpy(b, tmp.data(), row);
  }
  return v;
}

draw::image to_image(const std::vector<std::uint8_t>& rgba, draw::size z) {
  draw::image im;
  // Bytes that do not fit the size give an empty image: 2 x 3 needs 24 bytes, so the empty result
  // of a failed read is turned away here. Alpha is dropped below.
  if (rgba.size() != static_cast<std::size_t>(z.width) * z.height * 4) return im;
  im.width = z.width, im.height = z.height;
  im.pixels.resize(static_cast<std::size_t>(z.width) * z.height);
  for (std::size_t i = 0; i < im.pixels.size(); ++i)
    im.pixels[i] = static_cast<std::uint32_t>(draw::colour_of(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]));
  return im;
}

std::vector<std::uint8_t> to_rgba(const draw::image& im) {
  std::vector<std::uint8_t> v;
  v.reserve(im.pixels.size() * 4);
  for (std::uint32_t p : im.pixels) {
    const auto c = static_cast<draw::rgb>(p);
    v.push_back(static_cast<std::uint8_t>(draw::red_of(c))), v.push_back(static_cast<std::uint8_t>(draw::green_of(c)));
    // The image holds no alpha, so each pixel is written as opaque.
    v.push_back(static_cast<std::uint8_t>(draw::blue_of(c))), v.push_back(255);
  }
  return v;
}

surface open_on(const place& p, const std::string& name) {
  // name: the call as the record shows it ("in_window 0").
  gl_state& s = st();
  s.error.clear();
  // A window or field has at most one surface. Asking again returns the existing one and adds
  // nothing to the record of calls.
  for (const auto& [id, r] : s.surfaces)
    if (r.kind == p.kind && r.where.a == p.a && r.where.b == p.b) return surface{id};
  // The id is taken before the provider is asked, because open needs it. A failed open therefore
  // leaves a gap in the numbers.
  const int id = s.next++;
  provider& by = current_provider();
  std::string why;
  if (!by.open(id, p, why)) {
    fail(name + ": " + why);
    return {};
  }
  surface_rec r;
  // The surface remembers the provider that opened it, so installing another one later affects
  // only surfaces opened after that.
  r.kind = p.kind, r.where = p, r.by = &by;
  s.surfaces[id] = r;
  s.calls.push_back(name + " -> " + std::to_string(id));
  return surface{id};
}

}  // namespace

void install_provider(provider* p) { st().prov = p; }
provider& current_provider() { return st().prov ? *st().prov : static_cast<provider&>(st().own); }

surface in_window(int win) {
  if (!gui::window_exists(win)) {
    fail("window " + std::to_string(win) + " is not open");
    return {};
  }
  // A window has no second number; the fixed 0 makes the search for an existing surface depend on
  // the window alone.
  return open_on({surface_kind::window, win, 0}, "in_window " + std::to_string(win));
}

surface in_field(int dlg, int ctl) {
  const gui::dialog_rec* d = gui::dialog(dlg);
  const gui::field_rec* f = d ? d->find(ctl) : nullptr;
  if (!f || f->spec.kind != res::control_kind::gl) {
    fail("field " + std::to_string(ctl) + " of dialog " + std::to_string(dlg) + " is not a GL field of a loaded dialog");
    return {};
  }
  return open_on({surface_kind::field, dlg, ctl}, "in_field " + std::to_string(dlg) + " " + std::to_string(ctl));
}

// Goes straight to the off-screen contexts, whatever provider is installed. Unlike a window or
// field, each call makes a new surface, even for a size already in use.
surface offscreen(int width, int height) {
  gl_state& s = st();
  s.error.clear();
  std::string why;
  const int c = offscreen_context::create(width, height, why);
  if (!c) {
    fail("off-screen surface: " + why);
    return {};
  }
  const int id = s.next++;
  surface_rec r;
  r.kind = surface_kind::offscreen, r.context = c, r.z = {width, height};
  s.surfaces[id] = r;
  s.calls.push_back("offscreen " + std::to_string(width) + "x" + std::to_string(height) + " -> " + std::to_string(id));
  return surface{id};
}

bool make_current(surface s) {
  gl_state& g = st();
  // An empty surface means "none": everything is unbound and the call succeeds.
  if (!s) {
    leave_all();
    g.cur = 0;
    return true;
  }
  surface_rec* r = find(s);
  if (!r) return fail("surface " + std::to_string(s.id) + " does not exist");
  // Recorded before the attempt, so a surface that exists but cannot be made current still shows
  // up in the calls.
  record("make_current", s.id);
  if (!enter(s.id)) return fail("surface " + std::to_string(s.id) + " cannot be made current");
  g.cur = s.id;
  // From now until the next swap, read_rgba reads the live buffer instead of the kept picture.
  r->drawing = true;
  return true;
}

surface current() { return surface{st().cur}; }

void swap(surface s) {
  surface_rec* r = find(s);
  if (!r) return;
  record("swap", s.id);
  if (r->kind == surface_kind::offscreen) {
    // glFinish acts on whichever context is current, so it is called only when that is this
    // surface's.
    if (st().cur == s.id) glFinish();
    r->drawing = false;
    return;
  }
  // The back buffer is gone after the swap: keep what it showed for read-back.
  const int was = st().cur;
  if (was != s.id) enter(s.id);
  const draw::size z = r->by->size(s.id);
  r->shown = to_image(read_current(z), z);
  r->by->swap(s.id, r->shown);
  // Puts back what the caller had current, or nothing if cur was 0.
  if (was != s.id) {
    if (was) enter(was);
    else leave_all();
  }
  // Read-back now returns shown, until the surface is made current again.
  r->drawing = false;
}

void release(surface s) {
  gl_state& g = st();
  auto it = g.surfaces.find(s.id);
  if (it == g.surfaces.end()) return;
  record("release", s.id);
  // Unbinds before the context is destroyed and clears cur, so that no later swap or read-back
  // tries to return to this id.
  if (g.cur == s.id) {
    leave_all();
    g.cur = 0;
  }
  if (it->second.kind == surface_kind::offscreen) offscreen_context::destroy(it->second.context);
  else it->second.by->close(s.id);
  g.surfaces.erase(it);
}

void release_all() {
  // The ids are copied first, because release erases from the map and would break a loop running
  // over it.
  std::vector<int> ids;
  for (const auto& [id, r] : st().surfaces) ids.push_back(id);
  for (int id : ids) release(surface{id});
}

surface_kind kind_of(surface s) {
  const surface_rec* r = find(s);
  return r ? r->kind : surface_kind::none;
}

draw::size size_px(surface s) {
  const surface_rec* r = find(s);
  if (!r) return {};
  // An off-screen size changes only through resize and is kept here; the others are asked of their
  // provider, since a window's size can change at any time.
  return r->kind == surface_kind::offscreen ? r->z : r->by->size(s.id);
}

bool resize(surface s, int width, int height) {
  surface_rec* r = find(s);
  if (!r || r->kind != surface_kind::offscreen) return fail("only an off-screen surface takes a size");
  std::string why;
  // On failure the old buffer is still in place, so z must keep describing it.
  if (!offscreen_context::resize(r->context, width, height, why)) return fail(why);
  r->z = {width, height};
  return true;
}

std::vector<std::uint8_t> read_rgba(surface s) {
  surface_rec* r = find(s);
  if (!r) return {};
  // After a swap the kept picture answers, with no context switch. A window or field that was
  // never made current or swapped gives an empty result.
  if (r->kind != surface_kind::offscreen && !r->drawing) return to_rgba(r->shown);
  const int was = st().cur;
  if (was != s.id && !enter(s.id)) return {};
  std::vector<std::uint8_t> v = read_current(size_px(s));
  if (was != s.id) {
    if (was) enter(was);
    else leave_all();
  }
  return v;
}

draw::image read_image(surface s) { return to_image(read_rgba(s), size_px(s)); }

bool save_png(surface s, const std::string& path) {
  const draw::image im = read_image(s);
  // Caught before the writer is called, so that error() names the surface.
  if (im.pixels.empty()) return fail("surface " + std::to_string(s.id) + " has no picture to write");
  if (!draw::save_png(im, path)) return fail(draw::image_error());
  return true;
}

bool save_bmp(surface s, const std::string& path) {
  const draw::image im = read_image(s);
  if (im.pixels.empty()) return fail("surface " + std::to_string(s.id) + " has no picture to write");
  if (!draw::save_bmp(im, path)) return fail(draw::image_error());
  return true;
}

// Opening a surface clears the text, but make_current, resize and saving do not, so it can outlast
// a later success. Go by the return value first.
const std::string& error() { return st().error; }
const std::vector<std::string>& calls() { return st().calls; }
void clear_calls() { st().calls.clear(); }

}  // namespace kit::gl
