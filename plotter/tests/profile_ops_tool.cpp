// Applies one of the Profiles menu's operations through its own dialog (on
// the scripted model) to profiles read from standard input, and writes the
// results, for profile_ops_oracle.py. Input:
//   OP PARAMETERS            offset DX DY | scalex R P Q | scaley R P Q |
//                            shift NX NY | normalize M
//   P                        the number of profiles
//   then per profile: N MONITOR, a line of N x values, a line of N y values
// Output: per profile its x line and y line (%.9g), then its four ranges.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "plotter/orbst_dialogs.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_param_global.h"

const kit::res::embedded& vexmira2006_resources();

int main() {
  using namespace vexmira2006;
  auto& g = orbst_param_global;
  std::string op;
  double p1 = 0, p2 = 0, p3 = 0;
  {
    std::string line;
    std::getline(std::cin, line);
    std::istringstream in(line);
    in >> op >> p1 >> p2 >> p3;
  }
  int profiles = 0;
  std::cin >> profiles;
  kit::model::script s;
  if (!kit::gui::start(vexmira2006_resources())) return 2;
  for (int i = 0; i < profiles; ++i) {
    int n = 0;
    float monitor = 0;
    std::cin >> n >> monitor;
    typebas& b = g.bas[i];
    b.npts = n;
    b.monitor = monitor;
    b.x.resize(n);
    b.y.resize(n);
    for (float& v : b.x) std::cin >> v;
    for (float& v : b.y) std::cin >> v;
    b.xmin = b.x.front(), b.xmax = b.x.back();
    b.ymin = b.y.front(), b.ymax = b.y.front();
    for (float v : b.y) b.ymin = std::min(b.ymin, v), b.ymax = std::max(b.ymax, v);
    g.add[i].profile_type = "DATA";
    g.add[i].file_name = "p" + std::to_string(i + 1) + ".dat";
  }
  g.number_of_profiles = profiles;
  g.profiles_uniform = 1;
  int manual = 0, status = 1;
  std::vector<int> selected;
  std::string text;
  char buf[64];
  auto num = [&](double v) {
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return std::string(buf);
  };
  if (op == "offset") {
    s.check(105, 1343, false).type(105, 1341, num(p1)).type(105, 1342, num(p2)).button(105, 1332).button(105, 1);
    offset_align_profiles(manual, selected, status, text);
  } else if (op == "scalex") {
    s.check(154, 1417, false).type(154, 1418, num(p1)).type(154, 1419, num(p2)).type(154, 1420, num(p3))
        .button(154, 1332).button(154, 1);
    scalingx_profiles(manual, selected, status, text);
  } else if (op == "scaley") {
    s.check(152, 1411, false).type(152, 1413, num(p1)).type(152, 1414, num(p2)).type(152, 1415, num(p3))
        .button(152, 1332).button(152, 1);
    scalingy_profiles(manual, selected, status, text);
  } else if (op == "shift") {
    s.type(143, 1334, num(p1)).type(143, 1335, num(p2)).button(143, 1);
    shift_profiles(status, text);
  } else if (op == "normalize") {
    s.type(146, 1346, num(p1)).button(146, 1);
    normalize_profiles(status, text);
  } else {
    return 2;
  }
  if (status != 0) {
    std::fprintf(stderr, "%s: %s\n", op.c_str(), text.c_str());
    return 1;
  }
  for (int i = 0; i < profiles; ++i) {
    const typebas& b = g.bas[i];
    for (float v : b.x) std::printf("%.9g ", v);
    std::printf("\n");
    for (float v : b.y) std::printf("%.9g ", v);
    std::printf("\n%.9g %.9g %.9g %.9g\n", b.xmin, b.xmax, b.ymin, b.ymax);
  }
  return 0;
}
