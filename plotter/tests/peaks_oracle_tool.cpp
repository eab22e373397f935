// Runs Vexmira-2006's automatic search (automatic_pkb_search, over the whole
// pattern) on the pattern read from standard input: a first line "kind
// peak_threshold background_threshold passes", then one "x y" a line. Prints
// "status", the "background x y" lines of the background search and the
// "peak position intensity background" lines of the peak search, as the
// older plotter's search oracle (peak_search_oracle_check.py) reads them.
// The result files are written in the working directory.
#include <cstdio>
#include <iostream>

#include "plotter/orbst_peaks.h"

int main() {
  using namespace vexmira2006;
  if (!(std::cin >> search_points.peak_type >> search_points.peak_threshold >> search_points.bkg_threshold >>
        search_points.iterations))
    return 2;
  typebas b;
  float a = 0, v = 0;
  while (std::cin >> a >> v) {
    b.x.push_back(a);
    b.y.push_back(v);
  }
  b.npts = static_cast<int>(b.x.size());
  if (b.npts == 0) return 2;
  b.scat_var = "2theta";
  b.file_name = "synthetic.dat";
  pkb_list background, peaks;
  automatic_pkb_search(b, b.x.front(), b.x.back(), "background", background);
  const bool failed = search_points.search_error;
  automatic_pkb_search(b, b.x.front(), b.x.back(), "peaks", peaks);
  std::printf("status %d\n", failed || search_points.search_error ? 1 : 0);
  if (search_points.search_error) std::fprintf(stderr, "%s\n", std::string(search_points.search_error_message.trimmed()).c_str());
  for (int i = 0; i < background.n; ++i)
    std::printf("background %.9g %.9g\n", static_cast<double>(background.x[i]), static_cast<double>(background.y[i]));
  for (int i = 0; i < peaks.n; ++i)
    std::printf("peak %.9g %.9g %.9g\n", static_cast<double>(peaks.x[i]), static_cast<double>(peaks.y[i]),
                static_cast<double>(peaks.bkg[i]));
  return 0;
}
