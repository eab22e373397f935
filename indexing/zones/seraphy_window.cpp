// Seraphy's window: the lines of `mess` go to the main scroll window, and the
// RETURN waits read a line from it (a closed window ends the wait).
#include "indexing/zones/seraphy_window.h"

#include <memory>

#include "indexing/zones/seraphy.h"
#include "kit/gui/realwin.h"

// The program's resources (resources/<program>/: its window icon).
const kit::res::embedded& seraphy_resources();

namespace seraphy {

int seraphy_window_main(const std::string& dir, int threads) {
  namespace rw = kit::rw;
  if (!kit::gui::started()) kit::gui::start(seraphy_resources());  // its icon; the rest is built in code
  rw::initialize();
  rw::font_spec f;
  f.face = "courier";
  f.size = 8;
  rw::window_spec w;
  w.title = "Seraphy";
  w.left = 0.2;
  w.top = 0.05;
  w.width = 0.6;
  w.height = 0.45;
  w.font = rw::select_font(f);
  w.scroll_text = true;
  const int win = rw::create_main_window(w);
  auto st = std::make_unique<seraphy_state>();
  st->threads = threads;
  st->screen = [win](std::string_view l) { rw::write_scroll_line(win, l); };
  st->wait_return = [win] { return rw::read_scroll_line(win).has_value(); };
  st->keep_alive = [] { rw::keep_alive(); };
  st->end_prompt = true;
  return seraphy_program(*st, dir);
}

}  // namespace seraphy
