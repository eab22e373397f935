// Answers the tick oracle: for each line "a b target" on standard input, the
// chosen step and the major ticks, one line each.
#include <cstdio>
#include <iostream>

#include "kit/draw/chart.h"

int main() {
  double a = 0, b = 0;
  int target = 6;
  while (std::cin >> a >> b >> target) {
    const kit::chart::ticks t = kit::chart::choose_ticks(a, b, target);
    std::printf("%.17g", t.step);
    for (double v : t.values) std::printf(" %.17g", v);
    std::printf("\n");
  }
  return 0;
}
