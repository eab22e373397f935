// The zones of Seraphy: the evaluation of one zone (its six interpretations
// and their chance probabilities), the 2D reduction, and the zone search: the
// F histogram of a line pair, the zone table sorted and refined, and the
// combinations of two zones with a common row.
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/zones/seraphy.h"

namespace seraphy {

// 2D REDUCTION

void norm(seraphy_state& st, float& A, float& B, float& F) {
  // Reduces the mesh Q = hhA + kkB + hkF to its shortest edges with A <= B, turning centred meshes
  // into rectangular ones. F is taken as non-negative: whatever is below eps at the end, a
  // negative value included, becomes 0.
  const float eps = st.parms.q_equal;
  if (st.parms.print_test) put(st, unit::out, ffmt("(' INPUT OF NORM ',3F10.2)", A, B, F));
  // Every step shortens the mesh or ends; the bound only guards against values
  // that are not numbers.
  for (int guard = 0; guard < 1000; ++guard) {
    // An edge below the minimum or a NaN ends the reduction; the callers test A afterwards to drop
    // such a zone.
    if (A < st.parms.abc_min || !(A == A)) break;
    if (B < A) std::swap(A, B);
    // F = B means a centred rectangle. The new mesh has half the edge of B: A = 30, B = F = 40
    // gives 10 and 20, and the old edges return as 10 + 20 = 30 and 4 * 10 = 40.
    if (std::fabs(B - F) < eps) {
      const float a = B / 4.0f, b = A - B / 4.0f;
      A = a, B = b, F = 0;
      continue;
    }
    // Two equal edges form a rhombus, whose diagonals are at right angles. A = B = 50 with F = 20
    // gives 20 and 30, which add up to the old 50.
    if (F > eps && std::fabs(A - B) <= eps) {
      const float a = (A + B - F) / 4.0f, b = (A + B + F) / 4.0f;
      A = a, B = b, F = 0;
      continue;
    }
    // The same centred rectangle with A in the role of B: A = F = 40, B = 50 gives 10 and 40.
    if (std::fabs(A - F) <= eps) {
      const float a = A / 4.0f, b = B - A / 4.0f;
      A = a, B = b, F = 0;
      continue;
    }
    // B is replaced by the shorter diagonal A + B - F: A = 40, B = 100, F = 60 becomes B = 80, F =
    // 20. The new B may be below A, so the loop goes round again to swap.
    if (A <= F) {
      const float b = A + B - F, f = std::fabs(F - 2.0f * A);
      B = b, F = f;
      continue;
    }
    if (F < eps) F = 0;
    break;
  }
  if (st.parms.print_test) put(st, unit::out, ffmt("(' OUTPUT        ',3F10.2)", A, B, F));
}

// ZONE EVALUATION

void criter(seraphy_state& st, int I, int J, int centred, float& quality, int& n_obs, int& n_calc) {
  // Rates one interpretation of the zone from the table of calculated positions, h from -8 to 8
  // and k from 0 to 8. The work is done on a copy because entries are erased as they are counted,
  // and evalu8 rates six interpretations from the same table.
  float M[17 * 9];
  std::copy(std::begin(st.evaln.eval_store), std::end(st.evaln.eval_store), M);
  auto at = [&M](int h, int k) -> float& { return M[k * 17 + (h + 8)]; };
  const int N = st.evaln.eval_range;
  const bool rect = st.evaln.zone_rectangular == 1;
  const int s = centred ? 2 * I : J;
  const int L = 2 * I;
  n_obs = n_calc = 0;
  float P = 1.0f;
  auto take = [&](int h, int k) {
    // A zero entry has no calculated line or was already erased as a multiple of an earlier node.
    if (std::fabs(at(h, k)) < 1.0e-30f) return;
    ++n_calc;
    bool observed = false;
    // A node and its multiples count as one line, as higher orders say nothing new about the mesh.
    // The first positive entry among them supplies the chance factor; a negative entry counts as
    // calculated but not observed.
    for (int m = 1; m <= 8; ++m) {
      const int mh = m * h, mk = m * k;
      if (std::abs(mh) > J * N || mk > I * N) break;
      float& v = at(mh, mk);
      if (!observed && v > 1.0e-30f) {
        P *= v;
        observed = true;
      }
      v = 0;
    }
    if (observed) ++n_obs;
  };
  for (int k = 0; k <= N * I; k += I) {
    // Row k = 0 starts one step out, which leaves out the origin.
    int h0 = centred ? k % L : 0;
    if (k == 0) h0 = s;
    for (int h = h0; h <= J * N; h += s) {
      take(h, k);
      if (!rect && h > 0) take(-h, k);
    }
  }
  // The zone's own constants can be fitted to that many lines, A and B or A, B and F, so these
  // prove nothing and are taken off both counts.
  const int sub = rect ? 2 : 3;
  n_obs -= sub;
  n_calc -= sub;
  // With fewer than a quarter of the lines observed the product is ignored and the quality becomes
  // 0.01.
  if (4 * n_obs < n_calc) {
    P = 100.0f;
  } else {
    // The chance is multiplied by the number of ways to choose the observed lines among the
    // calculated ones. Using the smaller group keeps the product short: 8 of 10 gives n = 2 and 10
    // * 9 / 2 = 45.
    const int n = 2 * n_obs > n_calc ? n_calc - n_obs : n_obs;
    if (n > 0) {
      long double c = 1.0L;
      for (int j = 0; j < n; ++j) c *= static_cast<long double>(n_calc - j) / static_cast<long double>(j + 1);
      P = static_cast<float>(static_cast<long double>(P) * c);
    }
  }
  quality = 1.0f / P;
  // The limit also catches an infinite quality from P = 0 and a NaN, so that sorting gets a usable
  // number.
  if (!(quality <= 1.0e10f)) quality = 9.999e9f;
}

void text1(seraphy_state& st, int used, const float* quality, const int* n_obs, const int* n_calc) {
  static const char* const titles[] = {"",
                                       "     A  AND  B  DOUBLED         ",
                                       "     B  DOUBLED                 ",
                                       "     A  DOUBLED                 ",
                                       "     UNCHANGED ZONE             ",
                                       "     A AND B DOUBLED, CENTERED  ",
                                       "     UNCHANGED ZONE,  CENTERED  "};
  put(st, unit::out, ffmt("('0 NO  NC    FORMULATION OF ZONE            QUALITY ',/)"));
  for (int f = 1; f <= 6; ++f) {
    put(st, unit::out, ffmt("(' ',I3,I4,A32,F12.2)", n_obs[f], n_calc[f], titles[f], quality[f]));
    if (f == used) put(st, unit::out, ffmt("('+',53X,'  ** USED ** ')"));
  }
}

// Mode 2 refines the constants by ls and resets the zero shift; mode 3 runs lstet and stores
// nothing but the zero shift; any other mode rates the six interpretations and rewrites the zone
// as the best one. Columns 1 to 3 hold A, B and F, 4 the quality, 6 the centring, 7 and 8 the line
// counts, 9 the zero shift.
void evalu8(seraphy_state& st, int nz, int mode) {
  auto& z = st.consts;
  auto& p = st.parms;
  float A = z.zone(nz, 1), B = z.zone(nz, 2), F = z.zone(nz, 3);
  float centre = z.zone(nz, 6);
  float quality = z.zone(nz, 4);
  float Z = 0;
  int n_obs = 0, n_calc = 0;
  bool counts = false;
  auto store = [&] {
    z.zone(nz, 1) = A;
    z.zone(nz, 2) = B;
    z.zone(nz, 3) = F;
    z.zone(nz, 4) = quality;
    z.zone(nz, 6) = centre;
    z.zone(nz, 9) = Z;
    // Early exits and mode 2 have no new counts, so the ones in the table stay.
    if (counts) {
      z.zone(nz, 7) = static_cast<float>(n_obs);
      z.zone(nz, 8) = static_cast<float>(n_calc);
    }
  };
  for (int pass = 1;; ++pass) {
    const int print = (p.print_test != 0 || (mode == 2 && p.print_mid != 0)) ? 1 : 0;
    if (print)
      put(st, unit::out, ffmt("('  ZONE NR ',I4,'     ORIGINAL  VALUES',3F10.2,F8.4)", nz, A, B, F,
                              Z * z.deg2t_per_rad));
    norm(st, A, B, F);
    if (A < p.abc_min) {
      store();
      return;
    }
    // The term 16 * (A + B + F) is Q at h = k = 4, plus a small margin. On the quartered mesh
    // further down the same limit reaches h = k = 8.
    const float QMAX = std::min(16.5f * (A + B + F), p.q_high[st.lines.n_lines]);
    if (mode == 2) {
      ls(st, print, A, B, F, Z, QMAX, nz);
      Z = 0;
      store();
      return;
    }
    if (mode == 3) {
      lstet(st, print, A, B, F, Z, QMAX, nz);
      z.zone(nz, 9) = Z;
      return;
    }
    // Full evaluation.
    ls(st, print, A, B, F, Z, QMAX, nz);
    norm(st, A, B, F);
    if (p.print_test)
      put(st, unit::out, ffmt("(' ZONE REFORMULATED   ',3F10.2,F8.4)", A, B, F, Z * z.deg2t_per_rad));
    if (A < p.abc_min) {
      store();
      return;
    }
    // Quartering the constants halves both reciprocal edges, so one calculation holds the lines of
    // the six interpretations as sub-meshes. criter reads the evaluation records, so this ls call
    // has to come directly before it.
    A *= 0.25f;
    B *= 0.25f;
    F *= 0.25f;
    ls(st, print, A, B, F, Z, QMAX, nz);
    float q[7];
    int no[7], nc[7];
    criter(st, 1, 1, 0, q[1], no[1], nc[1]);
    criter(st, 1, 2, 0, q[2], no[2], nc[2]);
    criter(st, 2, 1, 0, q[3], no[3], nc[3]);
    criter(st, 2, 2, 0, q[4], no[4], nc[4]);
    criter(st, 1, 1, 1, q[5], no[5], nc[5]);
    criter(st, 2, 2, 1, q[6], no[6], nc[6]);
    // The unchanged zone has a tenfold advantage, since a finer mesh hits more lines by chance.
    // With q[4] = 50, a rival of 400 loses and one of 600 wins.
    int best = 4;
    float best_value = 10.0f * q[4];
    for (int v = 1; v <= 6; ++v)
      if (q[v] > best_value) {
        best = v;
        best_value = q[v];
      }
    if (p.print_test) text1(st, best, q, no, nc);
    // Undoes the quartering along the axes that are not halved. Doubling the step of one index
    // multiplies its square term by 4 and F by 2; both together multiply F by 4. Cases 1 and 5
    // keep the quartered mesh.
    switch (best) {
      case 2: A *= 4.0f, F *= 2.0f; break;
      case 3: B *= 4.0f, F *= 2.0f; break;
      case 4:
      case 6: A *= 4.0f, B *= 4.0f, F *= 4.0f; break;
      default: break;
    }
    centre = best >= 5 ? 1.0f : 0.0f;
    // A centred skew mesh is rewritten on its two diagonals, which form a primitive mesh: A = 10,
    // B = 15, F = 4 becomes 21, 29 and 10. It is then rated afresh, but once only, so there are at
    // most two passes.
    if (F >= 0.01f && centre >= 0.5f) {
      const float a = A + B - F, b = A + B + F, f = 2.0f * (B - A);
      A = a, B = b, F = f;
      if (p.print_test) put(st, unit::out, ffmt("('0A CENTERED SKEW ZONE HAS BEEN REFORMULATED',3F10.2,I4)", A, B, F, nz));
      if (pass == 1) continue;
    }
    ls(st, print, A, B, F, Z, QMAX, nz);
    quality = q[best];
    n_obs = no[best];
    n_calc = nc[best];
    counts = true;
    norm(st, A, B, F);
    if (p.print_test) put(st, unit::out, ffmt("(' ',90X,'PROBABILITY ',E12.3)", quality));
    store();
    return;
  }
}

// ZONE SEARCH

void finzon(seraphy_state& st, float Q1, float Q2) {
  // Finds likely F values for the line pair Q1, Q2 and leaves up to five in work[1..5] with their
  // hits in work[6..10]. Unused slots stay 0, and the caller takes zero hits as the end.
  auto& L = st.lines;
  auto& p = st.parms;
  auto zc = [&st](int i) -> int& { return st.countm.zone_counts(i); };
  for (int i = 0; i <= 5000; ++i) zc(i) = 0;
  for (int k = 1; k <= 10; ++k) L.work[k] = 0;
  const float s = 6.0f / p.TOL2;
  // F must stay below 2 * sqrt(Q1 * Q2), where the mesh collapses; 1.95 keeps off that limit. Q1 =
  // 100 and Q2 = 225 give 292.5, or 585 cells with TOL2 = 3.
  const float fmax = 1.95f * std::sqrt(Q1 * Q2);
  int N = static_cast<int>(std::lround(fmax * s));
  if (N > 5000) {
    if (p.print_mid) put(st, unit::out, ffmt("(/,' ARRAY ITL TOO SMALL, SIZE SHOULD BE ',I4)", N));
    N = 5000;
  }
  int hmax = 2, kmax = 2;
  const float qlast = L.q_obs[L.n_lines];
  // If the observed lines may end before node (2,2), the index range follows the last line
  // instead. Q1 = 100, Q2 = 900 and a last line at 2000 give h up to 4 and k up to 1.
  if (qlast < 4.0f * (Q1 + Q2 + fmax)) {
    hmax = std::min(4, static_cast<int>(std::sqrt(qlast / Q1)));
    kmax = static_cast<int>(std::sqrt(qlast / Q2));
    if (!(hmax == 2 && kmax == 2) && p.print_test)
      put(st, unit::out, ffmt("(40X,' NON-STANDARD ZONE SEARCH ',2F7.1,' /H/ FROM 1-',I1,' K FROM 1-',I1,"
                              "' MINIMUM NUMBER OF HITS',I3)",
                              Q1, Q2, hmax, kmax, (4 * hmax * kmax) / 5));
  }
  for (int h = 1; h <= hmax; ++h)
    for (int k = 1; k <= kmax; ++k) {
      const float fh = static_cast<float>(h), fk = static_cast<float>(k);
      for (int i = 1; i <= L.n_lines; ++i) {
        // Solving Q for F gives this quotient. The absolute value puts the lines of +F and -F into
        // one cell, as both describe the same mesh.
        const float x = std::fabs(L.q_obs[i] - (fh * fh * Q1 + fk * fk * Q2)) * s / (fh * fk);
        if (!(x <= static_cast<float>(N) + 0.5f)) continue;
        const int cell = static_cast<int>(std::lround(x));
        if (cell <= N) ++zc(cell);
      }
    }
  // A window reads the six cells m to m + 5, so its start must stop short of the last cell.
  N -= 6;
  int w = static_cast<int>(std::lround(p.q_equal * s));
  if (w < 1) w = 1;
  // Cells within q_equal of zero count as F = 0. The sum is doubled because there hk and h,-k give
  // one line, while for another F they give two.
  for (int j = 1; j <= w && j <= 5000; ++j) zc(0) += zc(j);
  zc(0) *= 2;
  struct cand { int hits; float F; };
  // The list is kept sorted by falling hits with at most nine entries, the rectangular zone being
  // the first. When it is full, a window must beat the ninth entry.
  std::vector<cand> list{{zc(0), 0.0f}};
  int t = 1;
  for (int m = w; m <= N; ++m) {
    int S = 0, SJ = 0;
    for (int j = m; j <= m + 5; ++j) {
      S += zc(j);
      SJ += j * zc(j);
    }
    if (S <= t) continue;
    const float F = (static_cast<float>(SJ) / static_cast<float>(S)) * p.TOL2 / 6.0f;
    auto at = list.begin();
    while (at != list.end() && at->hits >= S) ++at;
    list.insert(at, cand{S, F});
    if (list.size() > 9) list.pop_back();
    if (list.size() == 9) t = std::max(t, list[8].hits);
  }
  int out = 0;
  const int n = static_cast<int>(list.size());
  for (int i = 0; i < n - 1 && out < 5; ++i) {
    float Fi = list[i].F;
    // Candidates closer than 2 * q_equal are averaged into the better one. The absorbed entry gets
    // an impossible F, which the test below 10000 skips when its turn comes.
    for (int j = i + 1; j < n; ++j)
      if (std::fabs(list[j].F - Fi) < 2.0f * p.q_equal) {
        Fi = (list[j].F + Fi) / 2.0f;
        list[j].F = 100000.0f;
      }
    if (Fi < 10000.0f) {
      ++out;
      L.work[out] = Fi;
      L.work[5 + out] = static_cast<float>(list[i].hits);
    }
  }
}

// Prepares new line pairs from a zone that explains nearly every line: its short rows, each with
// the first four lines it does not index. zone_indexed must still be that of this zone. The zeros
// in the last two arguments mark the rows as pairs for finzon, not finished zones.
void onezon(seraphy_state& st, float A, float B, float F) {
  const float rows[4] = {A, B, A + B + F, A + B - F};
  // Without F the two diagonals are equal, so the fourth row would only repeat the third.
  const int nr = 2.0f * F < 0.01f ? 3 : 4;
  for (int r = 0; r < nr; ++r) {
    int taken = 0;
    for (int j = 1; j <= st.lines.n_lines && taken < 4; ++j) {
      if (st.temres.zone_indexed[j] == 1) continue;
      roster_append(st, rows[r], st.lines.q_obs[j], 0, 0);
      ++taken;
    }
  }
}

// Looks for a row common to the two zones in work[1..3] and work[4..6], and rewrites them as A, B,
// C, E, F of a lattice around that row. D remains unknown.
void rear(seraphy_state& st) {
  float* lat = st.lines.work;  // lat(i) = work[i]
  float R[3][5], G[3][5], Az[3], Bz[3];
  for (int z = 1; z <= 2; ++z) {
    const float A = lat[3 * z - 2], B = lat[3 * z - 1], F = lat[3 * z];
    Az[z] = A, Bz[z] = B;
    // R holds Q of the rows (1,0), (0,1), (1,1) and (1,-1), and G the cross term of that row with
    // the other edge kept. For the diagonals this edge is A, which gives 2A + F and 2A - F.
    R[z][1] = A, R[z][2] = B, R[z][3] = A + B + F, R[z][4] = A + B - F;
    G[z][1] = F, G[z][2] = F, G[z][3] = 2.0f * A + F, G[z][4] = 2.0f * A - F;
  }
  for (int k = 1; k <= 4; ++k)
    for (int m = 1; m <= 4; ++m)
      if (std::fabs(R[1][k] - R[2][m]) < 1.0f) {
        // Zones (40, 60, 10) and (90.5, 100, 0) meet at the diagonal 40 + 60 - 10 = 90, so A =
        // 90.25, B = 40, C = 100, E = 0 and F = 2 * 40 - 10 = 70. work[4] keeps the A of the
        // second zone and is no D value.
        lat[1] = (R[1][k] + R[2][m]) / 2.0f;
        lat[2] = k == 1 ? Bz[1] : Az[1];
        lat[6] = G[1][k];
        lat[3] = m == 1 ? Bz[2] : Az[2];
        lat[5] = G[2][m];
        return;
      }
  // A zero here tells the caller that no row matched within 1.
  lat[4] = 0;
}

// Exchanges two axes, numbered 1 to 3. The cross term three places on belongs to the pair without
// that axis, so it moves along.
void wissel(seraphy_state& st, int i, int j) {
  float* lat = st.lines.work;
  std::swap(lat[i], lat[j]);
  std::swap(lat[i + 3], lat[j + 3]);
}

namespace {

std::string zone_row(seraphy_state& st, const char* layout, int i) {
  auto& z = st.consts;
  return ffmt(layout, i, z.zone(i, 1), z.zone(i, 2), z.zone(i, 3), z.zone(i, 4), z.zone(i, 5), z.zone(i, 6),
              z.zone(i, 7), z.zone(i, 8), z.zone(i, 9) * z.deg2t_per_rad);
}

void swap_rows(seraphy_state& st, int a, int b) {
  for (int c = 1; c <= zone_cols; ++c) std::swap(st.consts.zone(a, c), st.consts.zone(b, c));
}

std::string title70(const seraphy_state& st) { return std::string(st.charcm.title.view().substr(0, 70)); }

void screen_of(seraphy_state& st, const std::string& lines) {
  std::size_t at = 0;
  while (at < lines.size()) {
    const std::size_t nl = lines.find('\n', at);
    const std::size_t end = nl == std::string::npos ? lines.size() : nl;
    mess(st, std::string_view(lines).substr(at, end - at));
    at = end + 1;
  }
}

// Evaluates the zones `which` (rows of the zone table) in `mode`, on all
// threads: each task works on its own copy of the records and writes only its
// zone's row; rows and listing lines are merged in the order of `which`, so the
// result is that of one thread. `test_zones`: the print_test flag holds for
// the first rows only (0: for all).
void evaluate_zones(seraphy_state& st, const std::vector<int>& which, int mode, int test_zones) {
  if (which.empty()) return;
  // A zone costs some ten microseconds: a thread is worth its start for four zones or more.
  const int n = static_cast<int>(which.size());
  const int threads = std::max(1, std::min(st.threads > 0 ? st.threads : runner_threads(), n / 4));
  const int print_test = st.parms.print_test;
  auto base = std::make_unique<seraphy_state>();
  copy_records(*base, st);
  const int slots = std::min(n, 2 * threads);
  std::vector<std::unique_ptr<seraphy_state>> copies(static_cast<std::size_t>(slots));
  for (auto& c : copies) c = std::make_unique<seraphy_state>();
  parallel_ordered(
      static_cast<long long>(which.size()), 1, slots,
      [&](long long first, long long, int, int slot) {
        seraphy_state& c = *copies[static_cast<std::size_t>(slot)];
        // The slot is refilled from the snapshot for each zone, so nothing left by the previous
        // zone can influence the result.
        copy_records(c, *base);
        const int i = which[static_cast<std::size_t>(first)];
        c.parms.print_test = (test_zones > 0 && i >= test_zones + 1) ? 0 : print_test;
        evalu8(c, i, mode);
        if (mode == 1) {
          // A negative quality sends a collapsed zone to the end of the sorted table, and aaito1
          // later passes it over.
          if (c.consts.zone(i, 1) < c.parms.abc_min) c.consts.zone(i, 4) = -10.0f;
          if (c.parms.print_test) c.out += zone_row(c, "(' ZONE ',I2,5X,8F12.1,F8.4)", i);
        }
      },
      [&](long long first, long long, int slot) {
        if (st.keep_alive) st.keep_alive();
        seraphy_state& c = *copies[static_cast<std::size_t>(slot)];
        const int i = which[static_cast<std::size_t>(first)];
        for (int col = 1; col <= zone_cols; ++col) st.consts.zone(i, col) = c.consts.zone(i, col);
        st.out += c.out;
        if (first + 1 == static_cast<long long>(which.size())) {
          // The evaluation records as the last zone left them.
          st.evaln = c.evaln;
          st.temres.n_zone_indexed = c.temres.n_zone_indexed;
          std::copy(std::begin(c.temres.zone_indexed), std::end(c.temres.zone_indexed), st.temres.zone_indexed);
          std::copy(std::begin(c.wrisp_line), std::end(c.wrisp_line), st.wrisp_line);
          st.wrisp_ready = c.wrisp_ready;
        }
      },
      threads);
}

}  // namespace

// A copy of the records that the evaluation reads (no histograms, no input,
// no listings, no window) for one task.
void copy_records(seraphy_state& to, const seraphy_state& from) {
  to.lines = from.lines;
  to.parms = from.parms;
  to.consts = from.consts;
  to.temres = from.temres;
  to.thetas = from.thetas;
  to.charcm = from.charcm;
  to.evaln = from.evaln;
  to.hisym = from.hisym;
  to.linstr = from.linstr;
  std::copy(std::begin(from.wrisp_line), std::end(from.wrisp_line), to.wrisp_line);
  to.wrisp_ready = from.wrisp_ready;
  to.ntest_print_mid = from.ntest_print_mid;
  to.out.clear();
}

// Sorts the zone table by falling values of column key and limits it to NZ2 + 2 rows. Key 4 is the
// quality, used after a search; key 7 is the number of observed lines, used in the second pass.
void srtzon(seraphy_state& st, int key, int& n_zones, int NZ2) {
  auto& z = st.consts;
  auto& p = st.parms;
  const char* row_layout = "(' ',I4,3F8.1,2X,F14.1,4F6.0,F10.4)";
  if (p.print_mid)
    put(st, unit::out, ffmt("(3/,20X,A80,/,' ',40('---'),/,' ZONES AFTER EVALUATION, IN DESCENDING ORDER OF ',"
                            "' RELIABILITY',3/,' NEWNR    A       B     FMAAS       QUALITY   OLDNR CENTER ',"
                            "' NOBS  NCALC  ZEROSHIFT',/)",
                            st.charcm.title));
  for (int i = 1; i <= n_zones; ++i) {
    // This start value lies below the -10 of collapsed zones, so they are still sorted. If no row
    // exceeds it, at stays 0 and row i keeps its place.
    float best = -100.0f;
    int at = 0;
    for (int r = i; r <= n_zones; ++r)
      if (z.zone(r, key) > best) {
        best = z.zone(r, key);
        at = r;
      }
    if (at != 0 && at != i) swap_rows(st, i, at);
    if (p.print_mid) put(st, unit::out, zone_row(st, row_layout, i));
  }
  if (key == 7) {
    for (bool changed = true; changed;) {
      changed = false;
      // Among zones with equal observed lines, the one with fewer calculated lines goes first. The
      // counts are whole numbers held as floats, hence the margin of 0.1.
      for (int i = 1; i <= n_zones - 1; ++i)
        if (std::fabs(z.zone(i, 7) - z.zone(i + 1, 7)) <= 0.1f && z.zone(i, 8) > z.zone(i + 1, 8) + 0.1f) {
          swap_rows(st, i, i + 1);
          changed = true;
        }
    }
    n_zones = std::min(n_zones, NZ2 + 2);
  } else {
    // Of zones with practically the same constants the first is kept, which after the sort is the
    // one with the best quality.
    int kept = 0;
    for (int i = 1; i <= n_zones; ++i) {
      bool twin = false;
      for (int r = 1; r <= kept && !twin; ++r)
        twin = std::fabs(z.zone(i, 1) - z.zone(r, 1)) + std::fabs(z.zone(i, 2) - z.zone(r, 2)) +
                   std::fabs(z.zone(i, 3) - z.zone(r, 3)) <
               p.q_equal;
      if (twin) continue;
      ++kept;
      if (kept != i)
        for (int c = 1; c <= zone_cols; ++c) z.zone(kept, c) = z.zone(i, c);
    }
    // This zero ends the list. A second pass counts rows up to it and so regains the zones cut off
    // by the limit below.
    if (kept < zone_rows) z.zone(kept + 1, 1) = 0;
    n_zones = std::min(kept, NZ2 + 2);
  }
  put(st, unit::out, ffmt("(3/,20X,A80,/,' ',40('---'),/,'0ZONES SELECTED FOR FURTHER REFINEMENT',3/,"
                          "' NEWNR    A       B     FMAAS       QUALITY   OLDNR CENTER ',' NOBS  NCALC  ZEROSHIFT ')",
                          st.charcm.title));
  for (int i = 1; i <= n_zones; ++i) put(st, unit::out, zone_row(st, row_layout, i));
  put(st, unit::out, ffmt("(4/,' NOTE--SOME OF THESE ZONES ARE PROBABLY CORRECT',"
                          "' EVEN IF THE PROGRAM FAILS TO BUILD A PLAUSIBLE LATTICE ',/,' FROM THEM.')"));
  mess(st, "");
  mess(st, "");
  mess(st, "");
  mess(st, title70(st));
  mess(st, std::string(70, '-'));
  mess(st, std::string(20, ' ') + " ZONES SELECTED FOR FURTHER REFINEMENT");
  mess(st, "");
  mess(st, " NEWNR    A       B     FMAAS       QUALITY  OLDNR CENTER  NOBS  NCALC ZEROSHIFT");
  for (int i = 1; i <= n_zones; ++i) screen_of(st, zone_row(st, "(1X,I4,3F8.2,2X,F14.1,4F6.0,F10.4)", i));
}

void aaito1(seraphy_state& st, int& NZ1, int& NZ2, int& n_zones, int zones_capacity, int NTST, int& pass) {
  auto& z = st.consts;
  auto& p = st.parms;
  auto& t = st.temres;
  auto& L = st.lines;
  enum step_t { search, sorting } step = search;
  if (pass != 2) {
    // A. Start of a first pass.
    for (float& v : z.zone_store) v = 0;
    const int n = L.n_lines;
    // The first and last line need a neighbour too: half the first position stands before them,
    // and the last interval is repeated after them.
    auto X = [&](int i) {
      if (i == 0) return 0.5f * L.q_obs[1];
      if (i == n + 1) return 2.0f * L.q_obs[n] - L.q_obs[n - 1];
      return L.q_obs[i];
    };
    for (int i = 1; i <= n; ++i) {
      st.evaln.region_upper[i] = (X(i) + X(i + 1)) / 2.0f;
      // The chance that a random position hits line i is its tolerance window over its region,
      // which reaches halfway to both neighbours. Lines at 100, 120, 150 and a window of 4 give 8
      // / 50 = 0.16. It is capped at 0.5.
      const float pr = 2.0f * (p.q_high[i] - p.q_low[i]) / (X(i + 1) - X(i - 1));
      st.evaln.prob_region[i] = pr <= 0.5f ? pr : 0.5f;
    }
    if (p.print_test) {
      put(st, unit::out, ffmt("(' UPPER BOUNDARIES FOR THE REGIONS OF THE PROBABILITIES',' GIVEN BELOW',/,1(' ',10F12.2))",
                              vec_view<float>(st.evaln.region_upper + 1, max_lines)));
      put(st, unit::out, ffmt("(' PROBABILITIES OF FINDING A CALCULATED LINE IN THE ',' PARTS OF THE Q-RANGE AS SHOWN  "
                              "ABOVE ',/,1(' ',10E12.3))",
                              vec_view<float>(st.evaln.prob_region + 1, max_lines)));
    }
    ntest(st, NTST, 2);
    st.search_count = 0;
  } else {
    // H. Second pass.
    for (float& v : t.roster_store) v = 0;
    t.n_combos = 0;
    // The second pass skips the search and reuses the table of the first, with another sort key
    // and two more zones for each side of the combinations.
    n_zones = 0;
    while (n_zones < zone_rows && z.zone(n_zones + 1, 1) >= 0.1f) ++n_zones;
    st.sort_key = 7;
    NZ1 += 2;
    NZ2 += 2;
    const std::string text = ffmt("(3/,' ',63('*'),/,' **  NO REALLY SATISFACTORY LATTICE HAS BEEN FOUND',"
                                  "'           ***',/,' **  PROBLEM IS RERUN WITH A DIFFERENT',' SORTING OF THE ZONES  ***',"
                                  "/,' ',63('*'))");
    put(st, unit::out, text);
    put(st, unit::sum, text);
    mess(st, "");
    mess(st, " **  NO REALLY SATISFACTORY LATTICE HAS BEEN FOUND **");
    mess(st, " **         PROBLEM IS RERUN WITH A DIFFERENT      **");
    mess(st, " **           SORTING OF THE ZONES                 **");
    mess(st, "");
    step = sorting;
  }

  for (;;) {
    if (step == search) {
      // B. Zone search.
      if (p.print_mid) {
        put(st, unit::out, ffmt("(3/,20X,A80,/,' ',60('--'))", st.charcm.title));
        if (st.search_count == 0)
          put(st, unit::out, ffmt("(2/,' ************************************',/,' *  THE SEARCH FOR ZONES COMMENCES  *',"
                                  "/,' ************************************',2/)"));
        put(st, unit::out, ffmt("(2/,' NR     A       B     FMAAS  HITS ')"));
      }
      mess(st, "");
      mess(st, " >>  THE SEARCH FOR ZONES COMMENCES  ");
      mess(st, "");
      ++st.search_count;
      n_zones = 0;
      bool full = false;
      for (int r = 1; r <= t.n_combos && !full; ++r) {
        // A roster row with F or a quality is a finished zone and is copied as it stands; a row
        // without them is a line pair that finzon has to search.
        if (t.ros(r, 3) >= 0.05f || t.ros(r, 4) >= 0.05f) {
          if (n_zones >= zones_capacity) {
            full = true;
            break;
          }
          ++n_zones;
          for (int c = 1; c <= 4; ++c) z.zone(n_zones, c) = t.ros(r, c);
          for (int c = 5; c <= zone_cols; ++c) z.zone(n_zones, c) = 0;
          z.zone(n_zones, 5) = static_cast<float>(n_zones);
          if (p.print_mid)
            put(st, unit::out, ffmt("(/,I3,3F8.1,F14.1)", n_zones, z.zone(n_zones, 1), z.zone(n_zones, 2),
                                    z.zone(n_zones, 3), z.zone(n_zones, 4)));
          continue;
        }
        const float Q1 = t.ros(r, 1), Q2 = t.ros(r, 2);
        finzon(st, Q1, Q2);
        for (int k = 1; k <= 5; ++k) {
          const int hits = static_cast<int>(std::lround(L.work[5 + k]));
          if (hits == 0) break;
          if (n_zones >= zones_capacity) {
            put(st, unit::out, ffmt("(/,' SEARCH FOR ZONES TERMINATED - STORAGE FOR',I4,' ZONES MAXIMUM',/,"
                                    "' TO SEARCH FURTHER COMBINATIONS YOU WILL HAVE TO SUBMIT A SEPARATE RUN',/,"
                                    "' WITH THE EXTRA LINE PAIRS SUPPLIED USING THE LINCO FACILITY')",
                                    zones_capacity));
            full = true;
            break;
          }
          ++n_zones;
          z.zone(n_zones, 1) = Q1;
          z.zone(n_zones, 2) = Q2;
          z.zone(n_zones, 3) = L.work[k];
          for (int c = 4; c <= zone_cols; ++c) z.zone(n_zones, c) = 0;
          z.zone(n_zones, 5) = static_cast<float>(n_zones);
          if (p.print_mid)
            put(st, unit::out, ffmt("(/,I3,3F8.1,I4)", n_zones, Q1, Q2, L.work[k], hits));
        }
      }
      // C. First evaluation.
      mess(st, "");
      mess(st, " >>    ZONES  ARE  EVALUATED  NOW    ");
      mess(st, "");
      if (p.print_test) put(st, unit::out, " TEST OUTPUT, MAINLY FROM SUBROUTINE  ** EVALU8 **\n");
      std::vector<int> which;
      // Zones brought back by a restart with a quality above 1 were already rated and keep their
      // result.
      for (int i = 1; i <= n_zones; ++i)
        if (z.zone(i, 4) <= 1.0f) which.push_back(i);
      evaluate_zones(st, which, 1, 5);
      if (n_zones >= 6) p.print_test = 0;
      ntest(st, NTST, 2);
      st.sort_key = 4;
      step = sorting;
    }
    // D. Sorting and selection.
    srtzon(st, st.sort_key, n_zones, NZ2);
    n_zones = std::min(n_zones, NZ2 + 2);
    ntest(st, NTST, 3);
    mess(st, "");
    mess(st, "");
    mess(st, "RE-EVALUATION OF THE ZONES TAKES SOME TIME");
    mess(st, " The zones are checked to see whether they can be described");
    mess(st, " on shorter axis ( A , B  or both) and a least-squares is ");
    mess(st, " carried out on the parameters.");
    mess(st, " A possible zeroshift is also determined.");
    mess(st, " Moreover, a check is made to see whether a zone ");
    mess(st, " contains all the lines that are used for zone-finding.");
    int kept = 0;
    bool restart = false;
    for (int i = 1; i <= n_zones; ++i) {
      if (z.zone(i, 4) < 0.1f) continue;
      // These calls stay in sequence because the restart test needs the indexing records of
      // exactly this zone, and may end the loop.
      evalu8(st, i, 2);
      if (z.zone(i, 1) < p.abc_min) continue;
      ++kept;
      if (kept != i)
        for (int c = 1; c <= zone_cols; ++c) z.zone(kept, c) = z.zone(i, c);
      // If one zone takes the zone-finding lines with at most one exception, pairs of these lines
      // cannot lead out of it. search_count limits this to one restart.
      if (t.n_zone_indexed >= t.NQ2 - 1 && st.search_count < 2) {
        if (p.print_mid)
          put(st, unit::out, ffmt("(2/,' THIS ZONE INDEXES',I3,' LINES FROM THE',I3,' USED FOR ZONE-FINDING')",
                                  t.n_zone_indexed, t.NQ2));
        for (float& v : t.roster_store) v = 0;
        t.n_combos = 0;
        st.roster_refused = 0;
        // The zones refined so far go into the new roster with their qualities, so the next search
        // takes them over. The zones after row i are not carried along.
        for (int r = 1; r <= kept; ++r) roster_append(st, z.zone(r, 1), z.zone(r, 2), z.zone(r, 3), z.zone(r, 4));
        onezon(st, z.zone(kept, 1), z.zone(kept, 2), z.zone(kept, 3));
        if (st.roster_refused > 0)
          put(st, unit::out, ffmt("(' **',I4,' LINE COMBINATIONS REFUSED: THE ROSTER HOLDS',I4,' ROWS **')",
                                  st.roster_refused, roster_rows));
        const std::string text = ffmt("(/,' ',66('*'),/,' *    ZONE',I3,' INDEXES',I3,' LINES FROM THE',I3,"
                                      "' USED FOR ZONEFINDING   *',/,' *    ZONE-FINDING IS RESTARTED WITH OTHER LINES.   ',"
                                      "14X,'*',/,' ',66('*'),/)",
                                      i, t.n_zone_indexed, t.NQ2);
        put(st, unit::out, text);
        put(st, unit::sum, text);
        mess(st, "");
        mess(st, std::string(66, '*'));
        const std::string l = ffmt("(' *    ZONE',I3,' INDEXES',I3,' LINES FROM THE',I3,' USED FOR ZONEFINDING   *')", i,
                                   t.n_zone_indexed, t.NQ2);
        mess(st, l.substr(0, l.size() - 1));
        mess(st, " *    ZONE-FINDING IS RESTARTES WITH OTHER LINES. " + std::string(14, ' ') + "*");
        mess(st, std::string(66, '*'));
        restart = true;
        break;
      }
    }
    if (restart) {
      step = search;
      continue;
    }
    n_zones = kept;
    break;
  }

  // E. Final refinement and listing of the zones.
  {
    std::vector<int> which;
    // Zones with three observed lines or fewer get no fit of the zero shift.
    for (int i = 1; i <= n_zones; ++i)
      if (z.zone(i, 7) > 3.0f) which.push_back(i);
    evaluate_zones(st, which, 3, 0);
  }
  put(st, unit::out, ffmt("(3/,20X,A80,/,' ',60('--'))", st.charcm.title));
  put(st, unit::out, ffmt("(' ZONES AFTER REFINEMENT ON TWOTHETA, ONLY THE',' ZEROSHIFT IS USED',2/,"
                          "' NEWNR    A       B     FMAAS       QUALITY   OLDNR CENTER ',' NOBS  NCALC  ZEROSHIFT',/)"));
  for (int i = 1; i <= n_zones; ++i) put(st, unit::out, zone_row(st, "(' ',I4,3F8.1,2X,F14.1,4F6.0,F10.4)", i));
  put(st, unit::out, ffmt("(3/,' THE ZEROSHIFTS ARE NOT YET REALLY USED IN THE',' PROGRAM.',/,"
                          "' IF YOU SEE A CONVINCING ZERO SHIFT, YOU COULD',' ENTER THE ZEROSHIFT (WITH THE OPPOSITE SIGN) ',"
                          "/,' IN COL. 1-10 OF THE SECOND PARAMETER CARD, AND RERUN THE ',' PROBLEM')"));
  put(st, unit::sum, ffmt("(2/,A70,2/,35('--'),/,' ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA',2/,"
                          "' NEWNR   A       B     FMAAS   QUALITY  OLDNR CNTR',' NOBS NCALC ZERSHFT',/)",
                          st.charcm.title));
  for (int i = 1; i <= n_zones; ++i) put(st, unit::sum, zone_row(st, "(' ',I3,3F8.1,F12.0,4F5.0,F8.3)", i));
  mess(st, "");
  mess(st, "");
  mess(st, title70(st));
  mess(st, std::string(70, '-'));
  mess(st, " ZONES AFTER EVALUATION AND REFINEMENT ON TWOTHETA");
  mess(st, "");
  mess(st, " NEWNR   A       B     FMAAS   QUALITY  OLDNR CNTR NOBS NCALC ZERSHFT");
  for (int i = 1; i <= n_zones; ++i) screen_of(st, zone_row(st, "(1X,I3,3F8.1,F12.0,4F5.0,F8.3)", i));

  // G. Combination of zones.
  float* lat = L.work;
  int count = 0;
  for (;;) {
    // NZ1 and NZ2 bound the first and second zone of a pair. Both are cut to the table before use,
    // which also lets the enlargement below come to an end.
    NZ1 = std::min(NZ1, n_zones);
    ntest(st, NTST, 4);
    NZ2 = std::min(NZ2, n_zones);
    count = 0;
    mess(st, "");
    mess(st, "");
    mess(st, " ******* Combination of zones starts here ***");
    mess(st, "");
    mess(st, "");
    if (p.print_mid) {
      put(st, unit::out, ffmt("(3/,20X,A80,/,' ',60('--'))", st.charcm.title));
      put(st, unit::out, ffmt("(/,' POSSIBLE COMBINATIONS OF ZONES (ON WHICH TO BASE A SEARCH  ',' FOR LATTICES) ',/,"
                              "' COMBINATION A       B       C       D       E       F   NEWNR','  ZEROSHIFT')"));
    }
    bool full = false;
    for (int i = 1; i <= NZ1 && !full; ++i) {
      int tries = 0;
      lat[1] = z.zone(i, 1), lat[2] = z.zone(i, 2), lat[3] = z.zone(i, 3);
      for (int j = i; j <= NZ2 && !full; ++j) {
        // A zone is also combined with itself, once around B and once around A. The exchange here
        // makes rear find B as the common row first.
        if (j == i) lat[1] = z.zone(i, 2), lat[2] = z.zone(i, 1);
        const int code = 10 * i + j;
        for (;;) {
          lat[4] = z.zone(j, 1), lat[5] = z.zone(j, 2), lat[6] = z.zone(j, 3);
          rear(st);
          if (lat[4] < 0.1f) break;
          ++count;
          // The three rows after r stay free for further D values from threed. Column 4 holds no D
          // yet, and column 8 gets the code: zones 2 and 5 give 25.
          const int r = 4 * count;
          for (int c = 1; c <= 6; ++c) t.ros(r, c) = lat[c];
          t.ros(r, 8) = static_cast<float>(code);
          t.ros(r, 9) = (z.zone(i, 9) + z.zone(j, 9)) / 2.0f;
          if (p.print_mid)
            put(st, unit::out, ffmt("(' ',2I3,3F8.1,'     XXX',2F8.1,I6,F8.4)", i, j, lat[1], lat[2], lat[3], lat[5],
                                    lat[6], code, t.ros(r, 9) * z.deg2t_per_rad));
          if (count == max_combinations) {
            put(st, unit::out, ffmt("(2/,78('*'),/,' MAXIMUM CAPACITY OF ROSTER IS REACHED',/,"
                                    "' NUMBER OF COMBINATIONS IS ',I3,'   THE LAST COMBINATION WAS  ',I2,'-',I2,/,'0',"
                                    "78('*'))",
                                    count, i, j));
            mess(st, "");
            mess(st, "");
            mess(st, std::string(78, '*'));
            mess(st, " MAXIMUM CAPACITY OF ROSTER IS REACHED");
            const std::string l =
                ffmt("(' NUMBER OF COMBINATIONS IS ',I3,'   THE LAST COMBINATION WAS ',I3,'-',I3)", count, i, j);
            mess(st, l.substr(0, l.size() - 1));
            mess(st, std::string(78, '*'));
            full = true;
            break;
          }
          // rear has overwritten the first zone, so it is loaded again, now in its normal order.
          // tries is 3 after the first round and 6 after the second, which ends the repetition;
          // two different zones get one round.
          lat[1] = z.zone(i, 1), lat[2] = z.zone(i, 2), lat[3] = z.zone(i, 3);
          tries += 3;
          if (!(j == i && tries <= 4)) break;
        }
      }
    }
    // With five combinations or fewer the bounds are doubled and the list is built again from row
    // 4. Ten zones and NZ1 = 3 give at most the rounds 3, 6 and 10.
    if (full || count > 5 || NZ1 == n_zones) break;
    NZ1 *= 2;
    NZ2 *= 2;
  }
  // This is the row of the last combination, not their number; threed steps up to it in fours.
  t.n_combos = 4 * count;
}

}  // namespace seraphy
