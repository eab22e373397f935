// provider: what kit::gl asks of the code that puts GL surfaces on screen.
// The kit's own makes every window and field surface an off-screen Mesa
// context of the field's size (the scripted model, tests); the Qt back end
// installs one that embeds an OpenGL window. Only back ends include this.
#pragma once
#include "kit/gl/gl.h"

namespace kit::gl {

struct place {
  surface_kind kind = surface_kind::none;
  int a = 0, b = 0;               // window; dialog and control
};

class provider {
 public:
  virtual ~provider() = default;
  // Makes the surface `id` for a window's client area or a dialog field;
  // false (with a reason) when it cannot.
  virtual bool open(int id, const place& p, std::string& why) = 0;
  virtual bool make_current(int id) = 0;
  // No surface of this provider is current any more.
  virtual void done_current() = 0;
  // Shows the frame drawn; `frame` is that frame as read back (rows from the
  // top), for a provider that shows it itself.
  virtual void swap(int id, const draw::image& frame) = 0;
  virtual void close(int id) = 0;
  virtual draw::size size(int id) = 0;
};

// nullptr: the kit's own. The caller keeps p alive; surfaces already made
// stay with the provider that made them.
void install_provider(provider* p);
provider& current_provider();

// Off-screen Mesa contexts (EGL, surfaceless platform), for the kit's own
// provider and for off-screen surfaces; the handle is ours, 0 on failure.
namespace offscreen_context {
int create(int width, int height, std::string& why);
bool resize(int h, int width, int height, std::string& why);
bool make_current(int h);
void done_current();
void destroy(int h);
}  // namespace offscreen_context

}  // namespace kit::gl
