// Instrumental widths of a generated job, for resolution_oracle.py: the mode
// "table" prints the list of a Res 4 and a Res 8 pattern and the widths at many
// angles; "rows" prints the rows and the Res 1..3 widths; "tof" the decay
// parameters of a d-spacing list. Reals with 9 significant digits.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "job/instrumental_resolution.h"
#include "job/quorvel_init.h"
#include "job/quorvel_params.h"

namespace {

void setup() {
  // The second dimension, 400, lies above the highest row index the modes use, 300 in table().
  job.dims = {10, 400, 10, 10};
  job.NPATT = 3;
  allocate_arrays();
  init_val();
}

void table() {
  for (int n = 1; n <= 2; ++n) {
    job.pattern(n).Res = n == 1 ? 4 : 8;
    irf_count(n) = 12;
    for (int e = 1; e <= 12; ++e) {
      // The nodes rise unevenly: 5.37, 17.24, 28.0 and so on up to 131.5. The angles below run
      // from 0.5 to 150, so the scan also covers both sides outside the list.
      const float x = 5.0f + 11.5f * static_cast<float>(e - 1) + 0.37f * static_cast<float>(e % 3);
      irf_list(n)(e)(1) = x;
      for (int c = 2; c <= 5; ++c) irf_list(n)(e)(c) = 0.01f * static_cast<float>(c) + 0.003f * x / static_cast<float>(c);
      std::printf("L %d %.9g %.9g %.9g %.9g %.9g\n", n, irf_list(n)(e)(1), irf_list(n)(e)(2), irf_list(n)(e)(3),
                  irf_list(n)(e)(4), irf_list(n)(e)(5));
    }
    for (int i = 1; i <= 300; ++i) {
      const float tt = 0.5f * static_cast<float>(i);
      // The last three arguments are the squared tangent, tangent and cosine that rows() works
      // out; here they are fixed at 0, 0 and 1.
      apply_irf_cw(n, 1, i, tt, 0, 0, 1);
      std::printf("W %d %.9g %.9g %.9g %.9g %.9g\n", n, tt, job.w.GGI(i, n), job.w.CCI(i, n), job.w.SL_I(i, n),
                  job.w.DL_I(i, n));
    }
  }
}

void rows() {
  const float r[6] = {0.0042f, -0.0071f, 0.0093f, 0.0012f, 0.021f, -0.0004f};
  for (int j = 1; j <= 6; ++j) irf_row(1)(1)(j) = r[j - 1];
  std::printf("R %.9g %.9g %.9g %.9g %.9g %.9g\n", r[0], r[1], r[2], r[3], r[4], r[5]);
  for (int res = 1; res <= 3; ++res) {
    job.pattern(1).Res = res;
    for (int i = 1; i <= 100; ++i) {
      const float tt = 1.7f * static_cast<float>(i);
      // Half the angle, from degrees to radians. The largest tt is 170, so th stops at 85 degrees
      // and the tangent stays finite.
      const float th = tt * 0.5f * 0.017453292f;
      const float t = std::tan(th), c = std::cos(th), t2 = t * t;
      apply_irf_cw(1, 1, i, tt, t2, t, c);
      std::printf("F %d %.9g %.9g %.9g %.9g %.9g %.9g\n", res, tt, t2, t, c, job.w.GGI(i, 1), job.w.CCI(i, 1));
    }
  }
}

void tof() {
  job.pattern(3).Uni = 1;
  irf_count(3) = 20;
  for (int e = 1; e <= 20; ++e) {
    irf_list(3)(e)(1) = 0.3f + 0.2f * static_cast<float>(e);
    // The remainder makes this column jump about (1, 4, 2, 2, 4, 1, 0, ...) while the next one
    // rises steadily. The nodes run from 0.5 to 4.3 and the scan from 0.017 to 4.25, so it begins
    // below the first node.
    irf_list(3)(e)(2) = 0.05f + 0.01f * static_cast<float>(e * e % 7);
    irf_list(3)(e)(3) = 0.02f + 0.003f * static_cast<float>(e);
    std::printf("L %.9g %.9g %.9g\n", irf_list(3)(e)(1), irf_list(3)(e)(2), irf_list(3)(e)(3));
  }
  for (int i = 1; i <= 250; ++i) {
    const float d = 0.017f * static_cast<float>(i);
    apply_irf_tof(3, i, d);
    std::printf("T %.9g %.9g %.9g\n", d, job.w.GGI(i, 3), job.w.CCI(i, 3));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 marks a missing mode, as it does an unknown one further down.
  if (argc < 2) return 2;
  setup();
  if (std::strcmp(argv[1], "table") == 0) table();
  else if (std::strcmp(argv[1], "rows") == 0) rows();
  else if (std::strcmp(argv[1], "tof") == 0) tof();
  else return 2;
  deallocate_all();
  return 0;
}
