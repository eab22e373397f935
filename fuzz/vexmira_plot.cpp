// Fuzz target: a free-format X,Y file read into Vexmira's store and drawn on
// a bitmap, with the plot window computed, or held at values taken from the
// input (inverted, empty, huge): the graduations must end and give a finite,
// positive mapping whatever the values.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_input.h"
#include "no_user.h"
#include "kit/draw/draw.h"
#include "kit/gui/backend.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {

// Takes the next four bytes as a float of any bit pattern, NaN and infinities included, and moves
// the cursor past them. With fewer than four left it gives 0 and consumes nothing, so those bytes
// stay for the file text.
float take(const std::uint8_t*& d, std::size_t& n) {
  float f = 0;
  if (n >= 4) {
    std::memcpy(&f, d, 4);
    d += 4, n -= 4;
  }
  return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::no_user user;
  static int bmp = 0;
  // Runs once per process: the store and the bitmap are kept from one input to the next, so
  // whatever an input depends on has to be set again below.
  static const bool ready = [] {
    kit::gui::install_backend(&user);
    auto& p = vexmira::vexmira_params;
    p.Max_Patterns = 3;
    p.Max_Points = 64;
    p.Max_Refl = 4;
    vexmira::allocate_arrays();
    p.sigY.allocate(p.Max_Points, 1);
    p.sigma.allocate(p.Max_Patterns);
    p.raw_sigma.allocate(p.Max_Patterns);
    vexmira::init_param();
    p.frame_top = 0.15f, p.frame_bottom = 0.85f, p.frame_height = 0.7f;
    for (int n = 1; n <= p.Max_Patterns; ++n) p.pattern_features_in_setting_file(n) = {255, 4, 1.5f, 1, 1};
    bmp = kit::draw::bitmap_create(320, 240);
    return true;
  }();
  (void)ready;
  if (size < 1) return 0;
  auto& p = vexmira::vexmira_params;
  namespace dr = vexmira::drawing;
  const std::uint8_t flags = data[0];
  const std::uint8_t* d = data + 1;
  std::size_t n = size - 1;
  // Held limits from the input (four floats), or computed.
  p.keep_plot_limits = flags & 1;
  // A braced list is evaluated left to right, so the floats come off the input in order. With 10
  // bytes after the flags, w[0] and w[1] use eight, w[2] and w[3] are 0, and the last two bytes
  // become the file.
  const float w[4] = {take(d, n), take(d, n), take(d, n), take(d, n)};
  const std::string path = fuzz::write_file(fuzz::scratch() / "plot.dat", fuzz::as_text(d, n));
  p.nb_patterns = 1;
  p.data_file_name = path;
  p.data_in_tof = 0;
  if (vexmira::readers::reopen_unit(1, path)) {
    vexmira::readers::lecture_lignes_commentaires(1, path);
    vexmira::readers::lecture_fichier_format1();
  }
  vexmira::readers::close_unit(1);
  if (p.read_ok != 1) return 0;
  p.nb_patterns = 1;
  p.trace_pattern(1) = 1;
  p.forward_order = (flags >> 1) & 1;
  p.nb_excluded_regions = (flags >> 2) & 1;
  p.angle_min_zone_exclue(1) = w[0], p.angle_max_zone_exclue(1) = w[1];
  dr::error_bars = (flags >> 3) & 1;
  p.sigma(1) = 1;
  // Bit 4 set turns the automatic first graduation off, so that w[2] is used.
  p.auto_first_x_graduation = (flags >> 4) & 1 ? 0 : 1;
  p.first_x_graduation = w[2];
  // The same floats serve twice: w[0] and w[1] also bound the excluded region, and w[2] is also
  // the first graduation.
  if (p.keep_plot_limits == 1) p.plot_x_min = w[0], p.plot_x_max = w[1], p.plot_y_min = w[2], p.plot_y_max = w[3];
  dr::set_drawing_order();
  if (p.keep_plot_limits == 0) dr::calcul_extrema();
  dr::prepare_plot();
  // Written as negated comparisons so that a NaN limit aborts too; held limits may arrive
  // inverted, such as 5 to 2, and prepare_plot must have replaced them by now.
  if (!(p.plot_x_max > p.plot_x_min) || !(p.plot_y_max > p.plot_y_min)) std::abort();
  if (!std::isfinite(p.x_scale) || !(p.x_scale > 0) || !std::isfinite(p.y_scale) || !(p.y_scale > 0)) std::abort();
  if (p.nb_major_x_intervals > 1000 || p.nb_major_y_intervals > 1000) std::abort();
  kit::draw::select(kit::draw::bitmap(bmp));
  kit::draw::use_fractions();
  kit::draw::clear();
  dr::plot_patterns();
  return 0;
}
