// For the oracle script oracle_sxtal_geom.py: reads cells and reflections
// (a b c alpha beta gamma h k l, one a line) from the file SXTAL_GEOM_INPUT and
// writes to SXTAL_GEOM_DUMP, one line each, the d-spacing and angle of dspace,
// its flag, the B matrix of genb and the cell and reciprocal cell that cell_fr_ub
// finds in a rotated UB.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "base/units.h"
#include "numerics/math_3d.h"
#include "patterns/sxtal_geom.h"
#include "text/crystal_types.h"

namespace {

vec3f v3(float a, float b, float c) { return vec3f{{a, b, c}}; }

// The same rotation for every line: the first of a generator seeded 12345.
mat3f rotation() {
  std::mt19937 rng{12345};
  std::uniform_real_distribution<float> u{-1.0f, 1.0f};
  vec3f a = v3(u(rng), u(rng), u(rng)), b = v3(u(rng), u(rng), u(rng));
  mat3f t;
  int ierr = 0;
  triple(a, b, t, ierr);
  return t;
}

}  // namespace

int main() {
  const char* in_path = std::getenv("SXTAL_GEOM_INPUT");
  const char* out_path = std::getenv("SXTAL_GEOM_DUMP");
  if (in_path == nullptr || out_path == nullptr) {
    std::fprintf(stderr, "usage: SXTAL_GEOM_INPUT=FILE SXTAL_GEOM_DUMP=FILE sxtal_geom_dump\n");
    return 2;
  }
  std::ifstream in(in_path);
  std::ofstream out(out_path);
  if (!in || !out) return 1;
  out.precision(9);
  std::array<float, 6> c{};
  float h = 0, k = 0, l = 0;
  while (in >> c[0] >> c[1] >> c[2] >> c[3] >> c[4] >> c[5] >> h >> k >> l) {
    float ds = 0, th = 0;
    int ierr = 0;
    dspace(1.5406f, v3(h, k, l), c, ds, th, ierr);
    crystal_cell cell;
    set_crystal_cell(v3(c[0], c[1], c[2]), v3(c[3], c[4], c[5]), cell);
    mat3f b;
    genb(cell, b);
    const mat3f ub = rotation() * b;
    std::array<float, 6> d{}, r{};
    std::string report;
    unit_capture_stdout(&report);
    cell_fr_ub(ub, 6, &d, &r);
    unit_capture_stdout(nullptr);
    out << ds << ' ' << th << ' ' << ierr;
    for (float x : b.a) out << ' ' << x;
    for (float x : d) out << ' ' << x;
    for (float x : r) out << ' ' << x;
    out << '\n';
  }
  return out ? 0 : 1;
}
