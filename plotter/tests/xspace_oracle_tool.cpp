// Reads conversion requests from standard input and writes the plotter's
// results, for xspace_oracle.py:
//   tt LAMBDA TWOTHETA  ->  d and 2theta back
//   tof DTT1 DTT2 T     ->  d and TOF back
//   dqs D               ->  Q, s and d back from each
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "plotter/orbst_param_global.h"
#include "plotter/orbst_xspace.h"

int main() {
  using namespace vexmira2006;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string kind;
    in >> kind;
    if (kind == "tt") {
      float l = 0, t = 0;
      in >> l >> t;
      const float d = two_theta_to_d(t, l);
      std::printf("%.9g %.9g\n", d, d_to_two_theta(d, l));
    } else if (kind == "tof") {
      float c1 = 0, c2 = 0, t = 0;
      in >> c1 >> c2 >> t;
      const float d = tof_to_d(t, c1, c2);
      std::printf("%.9g %.9g\n", d, d_to_tof(d, c1, c2));
    } else if (kind == "dqs") {
      float d = 0;
      in >> d;
      typebas b;
      typeadd a;
      b.npts = 1;
      b.x = {d};
      b.y = {1};
      convert_prof_fromdspacetoqspace(b, a);
      const float q = b.x[0];
      convert_prof_fromqspacetosspace(b, a);
      const float s = b.x[0];
      convert_prof_fromsspacetodspace(b, a);
      std::printf("%.9g %.9g %.9g\n", q, s, b.x[0]);
    }
  }
  return 0;
}
