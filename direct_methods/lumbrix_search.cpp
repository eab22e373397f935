// The peak search of a Fourier map: FOU.TMP to the peak list.
#include "direct_methods/lumbrix_search.h"
#include "direct_methods/lumbrix_files.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace lumbrix {

namespace {

constexpr int n_classes = 1001;  // height classes 0 (highest) .. 1000

// The image s (R q + t) + c of q under operator n, lattice point l and sign s,
// with the difference p - image reduced to [0, 1) per axis.
bool box_match(const std::array<float, 3>& p, const std::array<float, 3>& q, const std::array<float, 3>& tol,
               int n, int l, float s) {
  const auto& r = sca.IROT[static_cast<std::size_t>(n)];
  const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
  const auto& c = xarxa.TLAT[static_cast<std::size_t>(l)];
  for (std::size_t a = 0; a < 3; ++a) {
    const float rq = static_cast<float>(r[a][0]) * q[0] + static_cast<float>(r[a][1]) * q[1] +
                     static_cast<float>(r[a][2]) * q[2];
    const float d = p[a] - s * (rq + t[a]) - c[a];
    const float e = std::fabs(d - std::trunc(d));
    if (!(e < tol[a] || e > 1.0f - tol[a])) return false;
  }
  return true;
}

int lattice_points() { return xarxa.NLAT > 0 ? xarxa.NLAT : 1; }

// The map file read section after section; the three buffers slide along c.
struct section_reader {
  file_ptr f;
  std::size_t count = 0;
  std::vector<float> prev, cur, next;

  bool read(std::vector<float>& into) {
    return std::fread(into.data(), sizeof(float), count, f.get()) == count;
  }
  bool start() {
    std::rewind(f.get());
    return read(cur) && read(next);
  }
  bool advance() {
    prev.swap(cur);
    cur.swap(next);
    return read(next);
  }
};

}  // namespace

bool peaks_equivalent(const std::array<float, 3>& p, const std::array<float, 3>& q, const std::array<float, 3>& tol) {
  const int nlat = lattice_points();
  const int nsign = sca.ICENT == 2 ? 2 : 1;
  for (int n = 0; n < sca.NSYM; ++n)
    for (int l = 0; l < nlat; ++l)
      for (int s = 0; s < nsign; ++s)
        if (box_match(p, q, tol, n, l, s == 0 ? 1.0f : -1.0f)) return true;
  return false;
}

int peak_multiplicity(const std::array<float, 3>& p, const std::array<float, 3>& tol) {
  const int nlat = lattice_points();
  const int nsign = sca.ICENT == 2 ? 2 : 1;
  int m = 0;
  for (int n = 0; n < sca.NSYM; ++n)
    for (int l = 0; l < nlat; ++l)
      for (int s = 0; s < nsign; ++s)
        if (box_match(p, p, tol, n, l, s == 0 ? 1.0f : -1.0f)) ++m;
  return m;
}

bool search(int IHEAVY, int& NFOUND, const std::string& fou_path) {
  posi.NAT = 0;
  NFOUND = 0;
  search_candidates.clear();
  const float sought = srch.EXFAC * static_cast<float>(srch.NCELL);
  if (!(sought <= static_cast<float>(max_peaks))) {
    set_error(lumbrix_error, lumbrix_error_message, " EXFAC x NCELL = ", sought, " peaks sought: more than the ",
              max_peaks, " of the peak list");
    return false;
  }
  const int n = sought > 0.0f ? static_cast<int>(sought) : 0;
  NFOUND = n;
  const int nx = srch.NX, ny = srch.NY, nz = srch.NZ;
  const auto& cp = cella.CELPAR;
  const std::array<float, 3> tol = {srch.PEQ / cp[0], srch.PEQ / cp[1], srch.PEQ / cp[2]};
  const float w = 0.001f * (srch.ROMAX - srch.ROAVE);

  section_reader rd;
  rd.count = static_cast<std::size_t>(nx + 2) * static_cast<std::size_t>(ny + 2);
  rd.prev.assign(rd.count, 0.0f);
  rd.cur.assign(rd.count, 0.0f);
  rd.next.assign(rd.count, 0.0f);
  rd.f.reset(nx > 0 && ny > 0 && nz > 0 ? std::fopen(fou_path.c_str(), "rb") : nullptr);
  const auto fail_read = [&]() {
    NFOUND = 0;
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the map file ", fou_path, " of ", nx, " x ", ny,
              " x ", nz, " points");
    return false;
  };
  if (!rd.f) return fail_read();

  const auto at = [&](int i, int j) { return static_cast<std::size_t>(i + 1) + static_cast<std::size_t>(nx + 2) * (j + 1); };
  // Height class of a maximum: 0 for the top thousandth of ROMAX - ROAVE, 1000 at
  // or below the average (a flat map, w = 0, puts everything in class 1000).
  const auto height_class = [&](float rho) {
    const float q = w > 0.0f ? (rho - srch.ROAVE) / w : 0.0f;
    if (!(q < 1001.0f)) return 0;
    if (!(q >= 1.0f)) return 1000;
    return 1000 - static_cast<int>(q);
  };
  // Visits every local maximum above ROSIG of one pass, in scan order.
  const auto scan = [&](auto&& visit) {
    if (!rd.start()) return false;
    for (int k = 0; k < nz; ++k) {
      if (!rd.advance()) return false;
      for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
          const float rho = rd.cur[at(i, j)];
          if (!(rho > srch.ROSIG)) continue;
          bool top = true;
          for (const std::vector<float>* s : {&rd.prev, &rd.cur, &rd.next}) {
            for (int di = -1; di <= 1 && top; ++di)
              for (int dj = -1; dj <= 1; ++dj)
                if ((*s)[at(i + di, j + dj)] > rho) {
                  top = false;
                  break;
                }
            if (!top) break;
          }
          if (top) visit(i, j, k, rho);
        }
    }
    return true;
  };

  // Pass 1: how many maxima fall in each class; the start rank of each class.
  std::vector<int> count(n_classes, 0), start(n_classes, 0);
  int total = 0;
  if (!scan([&](int, int, int, float rho) {
        ++count[static_cast<std::size_t>(height_class(rho))];
        ++total;
      }))
    return fail_read();
  if (total < NFOUND) NFOUND = total;
  for (int q = 1; q < n_classes; ++q)
    start[static_cast<std::size_t>(q)] = start[static_cast<std::size_t>(q - 1)] + count[static_cast<std::size_t>(q - 1)];

  // Pass 2: the highest NFOUND maxima by rank, placed by parabolas.
  std::vector<peak_candidate>& cand = search_candidates;
  cand.assign(static_cast<std::size_t>(NFOUND), peak_candidate{});
  const auto offset = [](float minus, float mid, float plus) {
    const float den = 2.0f * (minus - 2.0f * mid + plus);
    return den != 0.0f ? (minus - plus) / den : 0.0f;  // a straight line keeps the grid point
  };
  const auto wrap = [](float x) {
    x += 1.0f;
    x -= std::trunc(x);
    x += 40.0f;
    return x - std::trunc(x);
  };
  if (!scan([&](int i, int j, int k, float rho) {
        const int r = start[static_cast<std::size_t>(height_class(rho))]++;
        if (r >= NFOUND) return;
        const float dx = offset(rd.cur[at(i - 1, j)], rho, rd.cur[at(i + 1, j)]);
        const float dy = offset(rd.cur[at(i, j - 1)], rho, rd.cur[at(i, j + 1)]);
        const float dz = offset(rd.prev[at(i, j)], rho, rd.next[at(i, j)]);
        peak_candidate& c = cand[static_cast<std::size_t>(r)];
        c.h = 1000.0f * rho / srch.ROMAX;
        c.x = {wrap((static_cast<float>(i) + dx) / static_cast<float>(nx)),
               wrap((static_cast<float>(j) + dy) / static_cast<float>(ny)),
               wrap((static_cast<float>(k) + dz) / static_cast<float>(nz))};
      }))
    return fail_read();
  rd.f.reset();

  // Merging: a candidate equivalent to an accepted peak is dropped; the scan
  // stops once the multiplicities of the accepted peaks add up to NFOUND.
  int sum = 0;
  for (const peak_candidate& c : cand) {
    if (sum == NFOUND) break;
    bool seen = false;
    for (int a = 0; a < posi.NAT && !seen; ++a) {
      const auto u = static_cast<std::size_t>(a);
      seen = peaks_equivalent(c.x, {posi.XP[u], posi.YP[u], posi.ZP[u]}, tol);
    }
    if (seen) continue;
    // PEQ = 0 leaves even the identity outside the box: the peak counts once.
    const int m = std::max(peak_multiplicity(c.x, tol), 1);
    const auto u = static_cast<std::size_t>(posi.NAT++);
    posi.IPTYP[u] = IHEAVY;
    posi.XP[u] = c.x[0];
    posi.YP[u] = c.x[1];
    posi.ZP[u] = c.x[2];
    posi.OCP[u] = 1.0f / static_cast<float>(m);
    posi.HP[u] = c.h;
    sum += m;
  }
  const float first = posi.NAT > 0 ? posi.HP[0] : 1.0f;
  for (int a = 0; a < posi.NAT; ++a) posi.HP[static_cast<std::size_t>(a)] /= first;
  return true;
}

}  // namespace lumbrix
