// The hkl generator's markers for one group and cell over a 2theta window
// (its dialogs answered on the scripted model), for hklgen_oracle.py. Input,
// one line each: the space-group symbol; a b c alpha beta gamma; the
// wavelength; the window's X limits. Output: per marker its X (%.9g) and
// its indices.
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "plotter/orbst_param_global.h"
#include "plotter/orbst_win_hklgen.h"

const kit::res::embedded& vexmira2006_resources();

int main() {
  using namespace vexmira2006;
  auto& g = orbst_param_global;
  std::string symbol, line;
  std::getline(std::cin, symbol);
  std::array<float, 6> cell{};
  float lambda = 0, xmin = 0, xmax = 0;
  for (float& v : cell) std::cin >> v;
  std::cin >> lambda >> xmin >> xmax;
  kit::model::script s;
  if (!kit::gui::start(vexmira2006_resources())) return 2;
  g.bas[0].npts = 2;
  g.bas[0].x = {xmin, xmax};
  g.bas[0].y = {0, 0};
  g.bas[0].conv_coef = {lambda, lambda, 0.5f};
  g.bas[0].scat_var = "2theta";
  g.current_xspace = "2theta";
  g.number_of_profiles = 1;
  g.view_limits = {xmin, xmax, 0, 1};
  int status = 1;
  std::string text;
  s.type(157, 1424, symbol).button(157, 1);
  hklgen_validspgr(status, text);
  if (status != 0) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
  kit::gui::load_dialog(156);
  hklgen_initvalues();
  hklgen.hkl_cell = cell;
  hklgen_configdialog();
  hklgen_putdialogvalues();
  hklgen_getdialogvalues(status, text);
  if (status != 0) {
    std::fprintf(stderr, "%s\n", text.c_str());
    return 1;
  }
  for (int k = 0; k < g.calc_num_reflections; ++k)
    std::printf("%.9g %s\n", static_cast<double>(g.calc_reflections[k].x), g.calc_reflections[k].label.str().c_str());
  return 0;
}
