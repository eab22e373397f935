// Runs the automatic peak search on the pattern read from standard input:
// a first line "kind peak_threshold background_threshold passes", then one
// "x y" a line. Prints "peak position intensity background" and
// "background x y" lines, for the Python oracle (peak_search_oracle_check.py).
#include <cstdio>
#include <iostream>
#include <vector>

#include "plotter_classic/treatment/peak_search.h"

int main() {
  namespace ps = vexmira::peak_search;
  ps::parameters p;
  if (!(std::cin >> p.peak_kind >> p.peak_threshold >> p.background_threshold >> p.nb_iterations_smoothing)) return 2;
  std::vector<float> x, y;
  float a = 0, b = 0;
  while (std::cin >> a >> b) {
    x.push_back(a);
    y.push_back(b);
  }
  const ps::result r = ps::search(x.data(), y.data(), static_cast<int>(x.size()), p, false);
  std::printf("status %d\n", static_cast<int>(r.status));
  for (std::size_t i = 0; i < r.bx.size(); ++i)
    std::printf("background %.9g %.9g\n", static_cast<double>(r.bx[i]), static_cast<double>(r.by[i]));
  for (std::size_t i = 0; i < r.position.size(); ++i)
    std::printf("peak %.9g %.9g %.9g\n", static_cast<double>(r.position[i]), static_cast<double>(r.intensity[i]),
                static_cast<double>(r.background[i]));
  return 0;
}
