// The window drivers' clock: milliseconds since a time point.
#pragma once
#include <chrono>

inline double ms_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}
