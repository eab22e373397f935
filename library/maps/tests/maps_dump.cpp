// Answers maps_oracle.py: one request per line on stdin, maps as raw float32
// files in grid order (first index fastest).
//   stats <map> nx ny nz                         -> max min mean sigma
//   ext <map> nx ny nz x0 x1 y0 y1 z0 z1 <out>   -> writes (nx+1)(ny+1)(nz+1) values
//   sect <map> nx ny nz plane index a0 b0 a1 b1 na nb <out> -> writes na x nb values
//   peaks <map> nx ny nz npeaks abs a b c alpha beta gamma <group symbol...>
//                                                -> asu lo hi, count, then x y z density per peak
//   group <group symbol...>                      -> multiplicity, then r11 r12 ... r33 t1 t2 t3 per operator
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "maps/maps_calculations.h"

namespace {

std::vector<float> read_map(const std::string& path, std::size_t n) {
  std::vector<float> v(n);
  std::ifstream f(path, std::ios::binary);
  f.read(reinterpret_cast<char*>(v.data()), static_cast<std::streamsize>(n * sizeof(float)));
  if (!f) {
    std::cerr << "maps_dump: cannot read " << path << "\n";
    std::exit(2);
  }
  return v;
}

void write_map(const std::string& path, const std::vector<float>& v) {
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(v.data()), static_cast<std::streamsize>(v.size() * sizeof(float)));
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string what, path;
    in >> what;
    if (what == "group") {
      std::string symbol;
      std::getline(in >> std::ws, symbol);
      space_group g;
      set_spacegroup(symbol, g);
      std::printf("%d\n", g.multiplicity);
      for (int n = 0; n < g.multiplicity; ++n) {
        const sym_oper& op = g.ops[static_cast<std::size_t>(n)];
        for (int r = 1; r <= 3; ++r)
          for (int c = 1; c <= 3; ++c) std::printf("%d ", op.rotation(r, c));
        std::printf("%.9g %.9g %.9g\n", op.translation[0], op.translation[1], op.translation[2]);
      }
      std::fflush(stdout);
      continue;
    }
    int nx = 0, ny = 0, nz = 0;
    in >> path >> nx >> ny >> nz;
    const std::size_t n = static_cast<std::size_t>(nx) * ny * nz;
    const std::vector<float> map = read_map(path, n);
    const density_grid rho(map.data(), nx, ny, nz);
    if (what == "stats") {
      float mx = 0, mn = 0, av = 0, sg = 0;
      statistic_map(rho, mx, mn, av, sg);
      std::printf("%.9g %.9g %.9g %.9g\n", mx, mn, av, sg);
    } else if (what == "ext") {
      std::array<float, 6> lim{};
      for (float& c : lim) in >> c;
      std::string out;
      in >> out;
      std::vector<float> e(static_cast<std::size_t>(nx + 1) * (ny + 1) * (nz + 1), -12345.0f);
      load_extendedmap(rho, {nx, ny, nz}, lim, grid_view<float>(e.data(), nx + 1, ny + 1, nz + 1));
      write_map(out, e);
      std::printf("done\n");
    } else if (what == "sect") {
      int plane = 0, index = 0, na = 0, nb = 0;
      std::array<float, 4> lim{};
      in >> plane >> index;
      for (float& c : lim) in >> c;
      in >> na >> nb;
      std::string out;
      in >> out;
      std::vector<float> s(static_cast<std::size_t>(na) * nb, -12345.0f);
      load_section(rho, {nx, ny, nz}, plane, index, lim, {na, nb}, mat_view<float>(s.data(), na, nb));
      write_map(out, s);
      std::printf("done\n");
    } else if (what == "peaks") {
      int npeaks = 0, abs_switch = 0;
      vec3f l, a;
      in >> npeaks >> abs_switch >> l[0] >> l[1] >> l[2] >> a[0] >> a[1] >> a[2];
      std::string symbol;
      std::getline(in >> std::ws, symbol);
      space_group g;
      set_spacegroup(symbol, g);
      crystal_cell cell;
      set_crystal_cell(l, a, cell);
      matrix<float> table(4, npeaks);
      search_peaks(rho, g, cell, npeaks, table.view(), abs_switch);
      std::printf("asu %.9g %.9g %.9g %.9g %.9g %.9g\n", g.asym_unit[0][0], g.asym_unit[0][1], g.asym_unit[0][2],
                  g.asym_unit[1][0], g.asym_unit[1][1], g.asym_unit[1][2]);
      std::printf("%d\n", npeaks);
      for (int q = 1; q <= npeaks; ++q)
        std::printf("%.9g %.9g %.9g %.9g\n", table(1, q), table(2, q), table(3, q), table(4, q));
    } else {
      std::cerr << "maps_dump: unknown request " << what << "\n";
      return 2;
    }
    std::fflush(stdout);
  }
  return 0;
}
