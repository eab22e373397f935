// The 2D-detector mode's h, k, l read-out for detector2d_oracle.py: a 32 x 32
// frame drawn with the default instrument and the orientation given, the
// pointer moved over pixels. Input: the wavelength; the UB matrix (nine
// values, row by row); the five angles of the run; then pixels "i j" to the
// end. Output, a line per pixel: i, j, the read-out's three numbers and the
// scattering vector z1 of that pixel (%.9g).
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "patterns/sxtal_geom.h"
#include "plotter/orbst_2d_plots.h"
#include "plotter/orbst_initialize.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_param_global.h"

const kit::res::embedded& vexmira2006_resources();

int main() {
  using namespace vexmira2006;
  namespace gui = kit::gui;
  auto& g = orbst_param_global;
  auto& s = orbst_2d_plots;
  float wave = 0;
  mat3f ub;
  std::array<float, 5> angles{};
  std::cin >> wave;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) std::cin >> ub(i, j);
  for (float& a : angles) std::cin >> a;
  kit::model::script script;
  if (!gui::start(vexmira2006_resources())) return 2;
  init_configure();
  open_main_window();
  s.frame_nx = s.frame_ny = 32;
  s.numors.resize(1);
  s.n_numors = 1;
  s.numors[0].nframes = 1;
  s.numors[0].angles = angles;
  s.numors[0].wave = wave;
  s.numors[0].ub = ub;
  s.cur_numor = s.cur_frame = 1;
  set_default_instrument();
  set_psd();
  s.instrument_set = 1;
  set_current_orient(wave, ub);
  if (instrm_error) {
    std::fprintf(stderr, "%s\n", std::string(instrm_message.trimmed()).c_str());
    return 3;
  }
  prep_2dmatrix();
  graph_2dcontour(1, 32, 1, 32);
  int i = 0, j = 0;
  while (std::cin >> i >> j) {
    // The window pixel near the frame pixel's centre (graphics 1200 x 800),
    // the edge pixels aimed at from inside the frame.
    const std::array<float, 4>& a = s.frame_area;
    const auto inside = [](int k) { return k == 1 ? 1.2 : k == 32 ? 31.8 : k; };
    const double gx = 1200 * (a[0] + (a[2] - a[0]) * (inside(i) - 1) / 31.0);
    const double gy = 800 * (a[1] + (a[3] - a[1]) * (inside(j) - 1) / 31.0);
    g.message = {};
    g.message.kind = gui::msg_kind::mouse_move;
    g.message.px = static_cast<int>(std::lround(gx / 1.5));
    g.message.py = static_cast<int>(std::lround(600.0 * (1.0 - gy / 800.0)));
    mousemovement_2dplots();
    const std::string t = gui::status_text(0, 1);
    const std::string lead = " Last (h,k,l)-real :";
    if (t.rfind(lead, 0) != 0) return 4;
    vec3f z1;
    get_z1_from_pixel(j, i, s.numors[0], z1);
    std::printf("%d %d %s %.9g %.9g %.9g\n", i, j, t.substr(lead.size()).c_str(), z1[0], z1[1], z1[2]);
  }
  return 0;
}
