// Runs one numerical treatment on values read from standard input and
// prints the result, one value a line (9 significant digits), for the
// numpy/scipy oracle: "conv n", "smooft n pts", "realft n isign",
// "fourier nn isign" (2 nn values), on its first line ("conv n 0").
#include <cstdio>
#include <string>
#include <vector>

#include "plotter/orbst_math.h"

int main() {
  char kind[16] = {0};
  int n = 0;
  double param = 0;
  if (std::scanf("%15s %d %lf", kind, &n, &param) < 2 || n < 1) return 2;
  const std::string k(kind);
  const int count = k == "fourier" ? 2 * n : n;
  std::vector<float> y(static_cast<std::size_t>(count));
  for (float& v : y)
    if (std::scanf("%f", &v) != 1) return 2;
  if (k == "conv") vexmira2006::smooth_convolution(y.data(), n);
  else if (k == "smooft") vexmira2006::smooft(y.data(), n, static_cast<float>(param));
  else if (k == "realft") vexmira2006::realft(y.data(), n, static_cast<int>(param));
  else if (k == "fourier") vexmira2006::fourier(y.data(), n, static_cast<int>(param));
  else return 2;
  for (const float v : y) std::printf("%.9g\n", static_cast<double>(v));
  return 0;
}
