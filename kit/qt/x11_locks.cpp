// The keyboard's lock lights on an X server (kept apart: X11's headers define
// names that clash with Qt's).
#include <X11/XKBlib.h>

namespace kit::qt {

bool x11_lock_state(void* display, bool& caps, bool& num) {
  unsigned int state = 0;
  if (!display || XkbGetIndicatorState(static_cast<Display*>(display), XkbUseCoreKbd, &state) != Success) return false;
  caps = (state & 1u) != 0;  // indicator 1: Caps Lock
  num = (state & 2u) != 0;   // indicator 2: Num Lock
  return true;
}

}  // namespace kit::qt
