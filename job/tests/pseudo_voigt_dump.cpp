// Values of the pseudo-Voigt functions on grids, for pseudo_voigt_oracle.py.
// Every real is printed with 9 significant digits (exact for single precision).
#include <cstdio>
#include <cstring>

#include "job/pseudo_voigt_mod.h"

namespace {

void shapes() {
  // The last value lies beyond the pure Lorentzian, to cover a mixing parameter above 1.
  const float etas[] = {0.0f, 0.1f, 0.25f, 0.5f, 0.75f, 0.9f, 1.0f, 1.05f};
  for (float eta : etas)
    for (int i = 0; i <= 200; ++i) {
      // 201 points from -5 to 5 in steps of 0.05. The functions take the square, so both halves of
      // the grid give nearly the same rows.
      const float x = -5.0f + 0.05f * static_cast<float>(i);
      const float x2 = x * x;
      std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", eta, x2, pv_w1(eta, x2), dpv_x(eta, x2), dpv_e(x2),
                  pv_nn(eta, x2), dpv_enn(x2));
    }
}

void widths() {
  const float hgs[] = {0.0f, 0.01f, 0.1f, 0.5f, 1.0f, 2.0f};
  const float ratios[] = {0.0f, 0.01f, 0.1f, 0.3f, 0.5f, 1.0f, 2.0f, 5.0f, 10.0f, 30.0f, 100.0f};
  for (float hg : hgs)
    for (float r : ratios) {
      // A zero hg would make every ratio give 0, so hl is fixed at 0.3 there and the row repeats
      // for each ratio.
      const float hl = hg == 0.0f ? 0.3f : hg * r;
      float h, eta, h0, q0, eta0, dg, dl, deg, del, gdg, gdl, dq;
      tch(hg, hl, h, eta);
      // Mode 0 has to come first: it fills q0, which the calls in modes 1 and 2 take as input.
      g_tch(0, hg, hl, h0, q0, &eta0);
      dtch(hg, hl, h, dg, dl, deg, del);
      g_tch(1, hg, hl, h, q0, nullptr, &gdg, &gdl);
      g_tch(2, hg, hl, h, q0, nullptr, nullptr, nullptr, &dq);
      std::printf("%.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g %.9g\n", hg, hl, h, eta, h0, q0,
                  eta0, dg, dl, deg, del, gdg, gdl, dq);
    }
}

void split() {
  const float hs[] = {0.05f, 1.0f, 3.0f};
  // 1.0000001f is just above 1, so the grid tests both sides of the step where keijser changes
  // branch.
  const float etas[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 1.0f, 1.0000001f, 1.2f};
  for (float h : hs)
    for (float eta : etas) {
      float hg, hl;
      keijser(h, eta, hg, hl);
      std::printf("%.9g %.9g %.9g %.9g\n", h, eta, hg, hl);
    }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  if (std::strcmp(argv[1], "shapes") == 0) shapes();
  else if (std::strcmp(argv[1], "widths") == 0) widths();
  else if (std::strcmp(argv[1], "split") == 0) split();
  else return 2;
  return 0;
}
