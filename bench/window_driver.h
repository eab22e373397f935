// The window drivers' clocks: milliseconds since a time point, and from a
// time point (the mouse's release) to the end of a window's last paint, once
// its picture is on the screen.
#pragma once
#include <chrono>
#include <cstdio>

#include "kit/qt/qt_demo.h"

inline double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// The window's paints recorded since t0 (kit::qt::demo::record_paints before
// t0): the milliseconds to the end of the last, after the window's picture
// has reached the screen; -1 (and a line on stderr naming `who`) when it did
// not paint since.
inline double ms_to_last_paint(int win, std::chrono::steady_clock::time_point t0, const char* who) {
  const long long painted = kit::qt::demo::painted_at(win);
  kit::qt::demo::on_screen(win);
  const long long start = std::chrono::duration_cast<std::chrono::nanoseconds>(t0.time_since_epoch()).count();
  if (painted <= start) {
    std::fprintf(stderr, "%s: the window did not paint after the release\n", who);
    return -1;
  }
  return static_cast<double>(painted - start) / 1.0e6;
}
