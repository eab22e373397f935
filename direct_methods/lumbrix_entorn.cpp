// The environment listing of a peak list.
#include "direct_methods/lumbrix_entorn.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_connec.h"
#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

namespace {

// Lists the symmetry images that lie between SEPMIN and SEPMAX from each peak of a chosen range
// and, on request, the angles between pairs of them. peak_neighbours builds the table of one peak,
// with reciprocal_lengths for a coarse box and cell_distance2 for the exact test; entorn formats
// the tables into one text and hands it to lpt. Coordinates are only read here, so peaks moved out
// of the cell are listed where they stand.
constexpr std::size_t max_neighbours = 50;

// Length of the reciprocal axes of the cell: a neighbour within SEPMAX lies
// within SEPMAX |a*| along x (and so on), which is SEPMAX / a only in an
// orthogonal cell.
std::array<float, 3> reciprocal_lengths() {
  const auto& p = cella.CELPAR;
  const float ca = std::cos(p[3] * deg_to_rad), cb = std::cos(p[4] * deg_to_rad), cg = std::cos(p[5] * deg_to_rad);
  const float sa = std::sin(p[3] * deg_to_rad), sb = std::sin(p[4] * deg_to_rad), sg = std::sin(p[5] * deg_to_rad);
  // The max keeps rounding or impossible angles from giving the root of a negative number: for 60,
  // 60 and 150 degrees the sum is about -0.68, v becomes 0, and the lengths fall back to 1/a, 1/b
  // and 1/c.
  const float v = p[0] * p[1] * p[2] * std::sqrt(std::max(0.0f, 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
  if (!(v > 0.0f)) return {1.0f / p[0], 1.0f / p[1], 1.0f / p[2]};
  return {p[1] * p[2] * sa / v, p[0] * p[2] * sb / v, p[0] * p[1] * sg / v};
}

}  // namespace

// n counts from 1; a number outside the list gives an empty table.
std::vector<neighbour> peak_neighbours(int n) {
  std::vector<neighbour> table;
  if (n < 1 || n > posi.NAT) return table;
  const auto& cp = cella.CELPAR;
  const auto rl = reciprocal_lengths();
  const std::array<float, 3> box = {geom.SEPMAX * std::max(rl[0], 1.0f / cp[0]),
                                    geom.SEPMAX * std::max(rl[1], 1.0f / cp[1]),
                                    geom.SEPMAX * std::max(rl[2], 1.0f / cp[2])};
  // Peaks on a symmetry element are reached by several operators. Images closer than 0.1 A along
  // every axis count as one, which for a = 10 is 0.01 in x.
  const std::array<float, 3> dup = {0.1f / cp[0], 0.1f / cp[1], 0.1f / cp[2]};
  const float lo = geom.SEPMIN * geom.SEPMIN, hi = geom.SEPMAX * geom.SEPMAX;
  const auto un = static_cast<std::size_t>(n - 1);
  // The central peak as given; its cell is found from its part within the
  // cell, so that a peak moved out of the cell by connec still finds all its
  // neighbours.
  const std::array<float, 3> pn = {posi.XP[un], posi.YP[un], posi.ZP[un]};
  // floor also brings negative values into the cell: -0.2 becomes 0.8, and 1.05 becomes 0.05.
  const std::array<float, 3> pn_cell = {pn[0] - std::floor(pn[0]), pn[1] - std::floor(pn[1]), pn[2] - std::floor(pn[2])};
  const int nlat = xarxa.NLAT > 0 ? xarxa.NLAT : 1;
  const int nsign = sca.ICENT == 2 ? 2 : 1;
  for (int j = 0; j < posi.NAT; ++j) {
    const auto uj = static_cast<std::size_t>(j);
    const float pj[3] = {posi.XP[uj], posi.YP[uj], posi.ZP[uj]};
    for (int s = 0; s < nsign; ++s) {
      const float sg = s == 0 ? 1.0f : -1.0f;
      for (int l = 0; l < nlat; ++l) {
        const auto& c = xarxa.TLAT[static_cast<std::size_t>(l)];
        for (int op = 0; op < sca.NSYM; ++op) {
          const auto& r = sca.IROT[static_cast<std::size_t>(op)];
          const auto& t = sca.TRANS[static_cast<std::size_t>(op)];
          std::array<float, 3> rp{}, d0{};
          for (std::size_t a = 0; a < 3; ++a) {
            rp[a] = static_cast<float>(r[a][0]) * pj[0] + static_cast<float>(r[a][1]) * pj[1] +
                    static_cast<float>(r[a][2]) * pj[2] + t[a];
            // trunc cuts towards zero, so the 40 first makes the value positive: -0.3 becomes 39.7
            // and leaves 0.7. This holds for values down to -40.
            float x = sg * (c[a] + rp[a]) + 40.0f;
            x -= std::trunc(x);
            d0[a] = x - pn_cell[a];
          }
          // Both positions lie within one cell here, so shifts of -1 to 1 reach differences of up
          // to a whole cell along each axis.
          for (int u = -1; u <= 1; ++u)
            for (int v = -1; v <= 1; ++v)
              for (int w = -1; w <= 1; ++w) {
                const std::array<float, 3> d = {d0[0] + static_cast<float>(u), d0[1] + static_cast<float>(v),
                                                d0[2] + static_cast<float>(w)};
                if (std::fabs(d[0]) > box[0] || std::fabs(d[1]) > box[1] || std::fabs(d[2]) > box[2]) continue;
                const float d2 = cell_distance2(d[0], d[1], d[2]);
                // Strict on both sides, so the peak itself at distance 0 drops out even with
                // SEPMIN 0, while its own symmetry images can stay.
                if (!(d2 > lo && d2 < hi)) continue;
                bool again = false;
                for (const neighbour& e : table)
                  if (std::fabs(e.d[0] - d[0]) < dup[0] && std::fabs(e.d[1] - d[1]) < dup[1] &&
                      std::fabs(e.d[2] - d[2]) < dup[2]) {
                    again = true;
                    break;
                  }
                // A full table keeps the first 50 found in scan order, which need not be the
                // nearest.
                if (again || table.size() >= max_neighbours) continue;
                neighbour e;
                e.j = j + 1;
                e.d = d;
                e.dist = std::sqrt(d2);
                // The operator number from 1, negative when the inversion is applied: -3 is
                // operator 3 inverted.
                e.code = static_cast<int>(sg) * (op + 1);
                // What must be added to the image, the operator's own translation included, to
                // land on the listed position. It is counted from pn, not pn_cell, so it fits the
                // peak as given.
                for (std::size_t a = 0; a < 3; ++a) e.t[a] = (pn[a] + d[a]) - sg * rp[a];
                table.push_back(e);
              }
        }
      }
    }
  }
  return table;
}

void entorn() {
  if (geom.IDIST == 0) return;
  // An ILAST of 0 stands for the last peak of the list.
  if (geom.ILAST == 0 || geom.ILAST > posi.NAT) geom.ILAST = posi.NAT;
  std::string s = ffmt("(1X,60('-'),/,1X,'DISTANCES (AND ANGLES):',/,1X,23('='))");
  const auto& cp = cella.CELPAR;
  const float ca = std::cos(cp[3] * deg_to_rad), cb = std::cos(cp[4] * deg_to_rad), cg = std::cos(cp[5] * deg_to_rad);
  // The metric tensor.
  const float g[3][3] = {{cp[0] * cp[0], cp[0] * cp[1] * cg, cp[0] * cp[2] * cb},
                         {cp[0] * cp[1] * cg, cp[1] * cp[1], cp[1] * cp[2] * ca},
                         {cp[0] * cp[2] * cb, cp[1] * cp[2] * ca, cp[2] * cp[2]}};
  for (int n = std::max(geom.IFIRST, 1); n <= geom.ILAST; ++n) {
    const auto un = static_cast<std::size_t>(n - 1);
    const float xn[3] = {posi.XP[un], posi.YP[un], posi.ZP[un]};
    s += ffmt("(/,' CODE',2X,'DISTANCE',3X,'X',9X,'Y',9X,'Z',4X,'so',3X,'ta',5X,'tb',5X,'tc',/,I5,7X,3F10.5)", n,
              xn[0], xn[1], xn[2]);
    const std::vector<neighbour> table = peak_neighbours(n);
    for (const neighbour& e : table)
      s += ffmt("(I5,F7.3,3F10.5,I3,3F7.3)", e.j, e.dist, xn[0] + e.d[0], xn[1] + e.d[1], xn[2] + e.d[2], e.code,
                e.t[0], e.t[1], e.t[2]);
    if (geom.IANG != 1) continue;
    for (std::size_t i = 0; i < table.size(); ++i)
      for (std::size_t k = i + 1; k < table.size(); ++k) {
        const neighbour &a = table[i], &b = table[k];
        float dot = 0.0f;
        for (int p = 0; p < 3; ++p)
          for (int q = 0; q < 3; ++q) dot += a.d[static_cast<std::size_t>(p)] * g[p][q] * b.d[static_cast<std::size_t>(q)];
        // Rounding can push the cosine of a nearly straight angle just past 1 or -1, where acos
        // gives NaN.
        const float cphi = std::clamp(dot / (a.dist * b.dist), -1.0f, 1.0f);
        // The cosine rule gives the distance between the two neighbours: 1.5 and 1.5 at 120
        // degrees give 6.75, so 2.598.
        const float e2 = a.dist * a.dist + b.dist * b.dist - 2.0f * a.dist * b.dist * cphi;
        const float e = e2 > 0.0f ? std::sqrt(e2) : 0.0f;
        const float phi = std::acos(cphi) / deg_to_rad;
        s += ffmt("(I5,'  -',I5,F8.2,F8.3,2(I3,3F7.3))", a.j, b.j, phi, e, a.code, a.t[0], a.t[1], a.t[2], b.code,
                  b.t[0], b.t[1], b.t[2]);
      }
  }
  lpt(s);
}

}  // namespace lumbrix
