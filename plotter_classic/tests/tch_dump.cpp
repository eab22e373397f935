// Reads lines "H eta" and writes the widths the identification of osz peaks
// gives them: "q HL HG betaG betaL beta" (q = HL/H), for the scipy check.
#include <cstdio>
#include <iostream>
#include <string>

#include "plotter_classic/drawing/drawing.h"

int main() {
  float h = 0, eta = 0;
  while (std::cin >> h >> eta) {
    const vexmira::drawing::tch_widths w = vexmira::drawing::tch_of(h, eta);
    std::printf("%.8g %.8g %.8g %.8g %.8g %.8g\n", w.hl / h, w.hl, w.hg, w.beta_g, w.beta_l, w.beta);
  }
  return 0;
}
