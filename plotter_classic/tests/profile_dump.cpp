// Reads profile files as the plotter does and prints what it stored, one
// tab-separated record a line, for the Python oracles
// (cif_profiles_oracle_check.py):
//
//   vexmira_profile_dump cif <file>   every diffractogram of a powder CIF, the
//                                     later ones reached by the next-pattern
//                                     command; a time-of-flight one also after
//                                     its switch to d-spacing
//   vexmira_profile_dump prf <file>   a .prf and its reflection positions list
//
// Records: "diffractogram k", "read", "multi", "title", "kind", "wave",
// "counts", "point", "refl", "dpoint", "dref", "hkl" (bragg.hkl lines),
// "position" (reflections_positions.lst lines), "box" (each message box).
// Boxes are answered with their first button.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/gui/script.h"
#include "plotter_classic/drawing/drawing.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/dispatcher.h"
#include "plotter_classic/shell/state.h"
#include "plotter_classic/shell/vexmira_params.h"

namespace {
namespace vx = vexmira;
namespace rd = vexmira::readers;
using vx::vexmira_params;

double g(float v) { return static_cast<double>(v); }

// Answers for the boxes a step may show; the boxes shown are printed after it.
struct boxes {
  kit::model::script& s;
  std::size_t seen = 0;
  void arm() {
    s.model().steps.clear();
    for (int k = 0; k < 50; ++k) s.answer(1);
  }
  void print() {
    const auto& b = s.boxes();
    auto one_line = [](std::string t) {
      for (char& c : t)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
      return t;
    };
    for (; seen < b.size(); ++seen)
      std::printf("box\t%s\t%s\n", one_line(b[seen].request.title).c_str(), one_line(b[seen].request.text).c_str());
  }
};

void store() {
  auto& p = vexmira_params;
  p.Max_Patterns = 8;
  p.Max_Points = 20000;
  vx::allocate_arrays();
  p.sigY.allocate(p.Max_Points, 1);
  p.sigma.allocate(p.Max_Patterns);
  p.raw_sigma.allocate(p.Max_Patterns);
  p.Max_Refl = 0;
  p.H_ref.allocate(0);
  p.eps = 1.0e-6f;
  p.data_2theta = 1;
}

void print_state() {
  auto& p = vexmira_params;
  std::printf("read\t%d\n", p.read_ok);
  std::printf("multi\t%d\t%d\t%d\t%d\n", p.multi_pattern, p.nb_multi_patterns, p.current_multi_pattern,
              p.cif_pattern_counter);
  std::printf("title\t%s\n", std::string(p.main_legend.trimmed()).c_str());
  std::printf("kind\t%d\t%d\t%d\t%d\t%s\n", p.data_2theta, p.data_in_tof, p.data_in_energy, p.x_space,
              std::string(p.x_legend.trimmed()).c_str());
  std::printf("wave\t%d\t%.9g\t%.9g\t%.9g\t%.9g\n", p.wavelength_known, g(p.longueur_d_onde(1)), g(p.longueur_d_onde(2)),
              g(p.longueur_d_onde(3)), g(p.longueur_d_onde(4)));
  std::printf("counts\t%d\t%d\t%d\t%d\t%d\t%d\t%d\n", p.nombre_de_points(1), p.nombre_de_points(2),
              p.nombre_de_points(3), p.nombre_de_points(4), p.npts, p.nb_phases, p.nb_patterns);
  for (int i = 1; i <= p.nombre_de_points(1); ++i)
    std::printf("point\t%d\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\t%.9g\n", i, g(p.X(i, 1)), g(p.X(i, 2)), g(p.X(i, 3)),
                g(p.Y(i, 1)), g(p.Y(i, 2)), g(p.tmp_x(i)));
  const int m = p.data_in_tof == 1 ? p.npts : p.nombre_de_points(4);
  for (int j = 1; j <= m && j <= p.H_ref.size(); ++j) {
    const auto& r = p.H_ref(j);
    std::printf("refl\t%d\t%s\t%d\t%.9g\t%.9g\t%.9g\t%.9g\n", j, std::string(r.label.trimmed()).c_str(),
                rd::ref::phase_number(r), g(r.r[1]), g(r.r[2]), g(r.r[3]), g(p.X(j, 4)));
  }
}

void dump_cif(const std::string& file, boxes& b) {
  auto& p = vexmira_params;
  p.data_file_name = file;
  p.data_file_format = 105;
  b.arm();
  rd::lecture_rietveld_file();
  std::printf("diffractogram\t1\n");
  b.print();
  print_state();
  auto tof_switch = [&] {
    if (p.read_ok != 1 || p.data_in_tof != 1) return;
    b.arm();
    rd::passage_tof_d_cif();
    b.print();
    for (int i = 1; i <= p.nombre_de_points(1); ++i) std::printf("dpoint\t%d\t%.9g\n", i, g(p.X(i, 1)));
    for (int j = 1; j <= p.nombre_de_points(4); ++j) std::printf("dref\t%d\t%.9g\n", j, g(p.X(j, 4)));
    rd::passage_d_tof_cif();
  };
  tof_switch();
  if (p.read_ok != 1) return;
  // Every reflection is listed, whatever part of the plot is shown.
  p.axis_x_origin = -1.0e30f;
  p.axis_x_end = 1.0e30f;
  for (const auto& line : vx::drawing::bragg_hkl_lines()) std::printf("hkl\t%s\n", line.c_str());
  for (int k = 2; p.multi_pattern == 1 && k <= p.nb_multi_patterns; ++k) {
    b.arm();
    vx::rw_control(2016, 0, 0, 0);
    std::printf("diffractogram\t%d\n", k);
    b.print();
    print_state();
    tof_switch();
  }
}

void dump_prf(const std::string& file, boxes& b) {
  auto& p = vexmira_params;
  p.data_file_name = file;
  p.data_file_format = 101;
  b.arm();
  rd::lecture_rietveld_file();
  b.print();
  print_state();
  if (p.read_ok != 1) return;
  // Every reflection is listed, whatever part of the plot is shown.
  p.axis_x_origin = -1.0e30f;
  p.axis_x_end = 1.0e30f;
  for (int j = 1; j <= p.nombre_de_points(4) && j <= p.H_ref.size(); ++j)
    std::printf("wave_of\t%d\t%.9g\n", j, g(rd::ref::wavelength(p.H_ref(j))));
  bool refused = false;
  b.arm();
  for (const auto& line : vx::drawing::reflection_position_lines(refused)) std::printf("position\t%s\n", line.c_str());
  b.print();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_profile_dump cif|prf <file>\n");
    return 2;
  }
  kit::model::script s;
  boxes b{s};
  vx::vexmira_params = vx::params{};
  store();
  const std::string what = argv[1];
  if (what == "cif") dump_cif(argv[2], b);
  else if (what == "prf") dump_prf(argv[2], b);
  else return 2;
  rd::close_unit(1);
  vx::deallocate_arrays();
  return 0;
}
