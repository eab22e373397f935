#include "indexing/trial/plinnar_short.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_trials.h"

namespace plinnar {

void sava(float& X, float& Y, float Z, zone_rows& table, int& n, int& stored) {
  stored = 1;
  const float W = 4.0f * X * Y - Z * Z;
  if (Y >= X) {
    const float t = X;
    X = Y;
    Y = t;
  }
  if (n == 0)
    for (int i = 1; i <= max_zones; ++i) table[i][1] = 0, table[i][2] = 0, table[i][3] = 1, table[i][4] = 0;
  for (int i = 1; i <= max_zones; ++i) {
    const float* r = table[i];
    bool here = i > n;  // a free row
    if (!here) {
      if (W < r[4]) {
        here = true;
      } else if (W > r[4]) {
        continue;
      } else if (X > r[1]) {
        here = true;
      } else if (X < r[1]) {
        continue;
      } else if (Y == r[2]) {
        stored = 0;
        return;
      } else if (Y > r[2]) {
        here = true;
      }
    }
    if (!here) continue;
    for (int j = max_zones; j > i; --j)
      for (int e = 1; e <= 4; ++e) table[j][e] = table[j - 1][e];
    table[i][1] = X, table[i][2] = Y, table[i][3] = Z, table[i][4] = W;
    break;
  }
  n = n + 1 < max_zones ? n + 1 : max_zones;
}

void gthkl(int H, int K, int L, int mode, int S, int& more, int& h, int& k, int& l) {
  if (more == 0) {
    more = 1;
    if (mode == 0) {
      h = 0, k = 0, l = 1;
      return;
    }
    h = k = l = 0;
  }
  while (true) {
    if (std::abs(k) + l != 0 && h > 0) {
      h = -h;
    } else if (std::abs(h) < H) {
      h = std::abs(h) + 1;
    } else {
      h = 0;
      if (l > 0 && k > 0) {
        k = -k;
      } else if (std::abs(k) < K) {
        k = std::abs(k) + 1;
      } else {
        k = 0;
        if (l < L) {
          l += 1;
        } else {
          more = 0;
          return;
        }
      }
    }
    if (h * h + k * k + l * l <= S) return;
  }
}

int iloc(const float* sin2, float A, float B, float C, float hk, float hl, float kl, int start, int last, float D1,
         float D2, float SSQTL, int completion_case) {
  for (int i = start; i <= last; ++i) {
    int more = 0, h = 0, k = 0, l = 0;
    bool indexed = false;
    while (!indexed) {
      gthkl(3, 3, 1, 1, 10, more, h, k, l);
      if (!more) break;
      const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
      float q = A * fh * fh + B * fk * fk + C * fl * fl + hk * fh * fk;
      if (completion_case == 2) {
        if (k * l != 0) continue;
        q += hl * fh * fl;
      } else {
        if (h * l != 0) continue;
        q += kl * fk * fl;
      }
      const float tol = q <= SSQTL ? D1 : D2;
      if (std::fabs(sin2[i] - q) <= tol) indexed = true;
    }
    if (!indexed) return i;
  }
  return 0;
}

namespace {

constexpr const char* no_index = " INDEX RETURNED AS ZERO";

// A cell of the test that passed the edge limit, the density window and the
// count. It was solved against the volume bound of the cells handed on until
// then; the bound may only fall (the adaptive limit), so it is applied again,
// in order, when the cell is handed on.
struct zone_cell {
  quad_form f;
  float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, V = 0;
  int n_indexed = 0;
};

// One piece of the parallel pass: a zone with one outer reflection (l = 1).
// outer = -1: the zone has no three unexplained test lines.
struct zone_piece {
  int zone = 0, outer = 0;
  int il[3] = {};
};

struct piece_result {
  std::vector<zone_cell> cells;
  bool gave_up = false;  // a fourth line was missing after these cells: the zone ends
};

struct hkl3 {
  int h, k, l;
};

// The triples of gthkl(H, K, L, mode, S) in their order.
std::vector<hkl3> triples(int H, int K, int L, int mode, int S) {
  std::vector<hkl3> t;
  int more = 0, h = 0, k = 0, l = 0;
  while (true) {
    gthkl(H, K, L, mode, S, more, h, k, l);
    if (!more) return t;
    t.push_back({h, k, l});
  }
}

// The cells of one piece, in the order of the sequential loops.
struct piece_solver {
  const trial_state& ts;
  const transp& tp;
  float q_limit;
  float bound;  // the volume bound of the cells handed on so far
  const std::vector<hkl3>& t6;  // gthkl(2, 2, 1, mode 0, 6)
  const std::vector<hkl3>& t9;  // gthkl(2, 2, 1, mode 0, 9)
  const std::vector<hkl3>& c9;  // gthkl(3, 3, 1, mode 1, 9)
  piece_result& out;

  void evaluate(const quad_form& f) {
    zone_cell z;
    int ok = 0;
    pw83(f, ts.WAVE, ts.stage, z.a, z.b, z.c, z.al, z.be, z.ga, ts.CEM, bound, ok, z.V);
    if (!ok) return;
    if (!density_window(ts, tp.wave6_64 / (z.V * z.V), 0.00001f, true)) return;
    count(ts.sin2_obs, f, q_limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, z.n_indexed);
    if (z.n_indexed < ts.IQ) return;
    z.f = f;
    out.cells.push_back(z);
  }

  // Cases 1 and 2 complete the cross term left open from a fourth line.
  // Returns false when no such line exists: the zone is given up.
  bool complete(quad_form f, int i3, int completion_case) {
    const int i4 =
        iloc(ts.sin2_obs, f.A, f.B, f.C, f.hk, f.hl, f.kl, i3, ts.USE, ts.D1, ts.D2, ts.SSQTL, completion_case);
    if (i4 == 0) return false;
    for (const hkl3& t : c9) {
      const float fh = static_cast<float>(t.h), fk = static_cast<float>(t.k), fl = static_cast<float>(t.l);
      const float known = f.A * fh * fh + f.B * fk * fk + f.C * fl * fl + f.hk * fh * fk;
      if (completion_case == 1) {
        if (t.h * t.l == 0) continue;
        f.hl = (ts.sin2_obs[i4] - (known + f.kl * fk * fl)) / (fh * fl);
      } else {
        if (t.k * t.l == 0) continue;
        f.kl = (ts.sin2_obs[i4] - (known + f.hl * fh * fl)) / (fk * fl);
      }
      evaluate(f);
    }
    return true;
  }

  // The zone (X, Y, Z) as hk0 with outer reflection t6[outer]: the middle and
  // inner reflections, the three missing coefficients from the residues.
  void run(float X, float Y, float Z, const int* il, int outer) {
    quad_form f;
    f.A = X, f.B = Y, f.hk = Z;
    const float* Q = ts.sin2_obs;
    const int h1 = t6[static_cast<std::size_t>(outer)].h, k1 = t6[static_cast<std::size_t>(outer)].k;
    auto residue = [&](int line, int h, int k) {
      const float fh = static_cast<float>(h), fk = static_cast<float>(k);
      return Q[line] - f.A * fh * fh - f.B * fk * fk - f.hk * fh * fk;
    };
    const float u1 = residue(il[0], h1, k1);
    const float fh1 = static_cast<float>(h1), fk1 = static_cast<float>(k1);
    for (const hkl3& m : t6) {
      const int h2 = m.h, k2 = m.k;
      if (h2 == h1 && k2 == k1) continue;
      const float u2 = residue(il[1], h2, k2);
      const float fh2 = static_cast<float>(h2), fk2 = static_cast<float>(k2);
      for (const hkl3& n : t9) {
        const int h3 = n.h, k3 = n.k;
        if ((h3 == h1 && k3 == k1) || (h3 == h2 && k3 == k2)) continue;
        const float u3 = residue(il[2], h3, k3);
        const float fh3 = static_cast<float>(h3), fk3 = static_cast<float>(k3);
        if (h1 == 0 && h2 == 0 && h3 == 0) {
          if (k2 < k1) continue;
          f.C = (fk2 * u1 - fk1 * u2) / (fk2 - fk1);
          f.kl = (u2 - u1) / (fk2 - fk1);
          f.hl = 0;
          if (!complete(f, il[2], 1)) {
            out.gave_up = true;
            return;
          }
        } else if (k1 == 0 && k2 == 0 && k3 == 0) {
          if (h2 < h1) continue;
          f.C = (fh2 * u1 - fh1 * u2) / (fh2 - fh1);
          f.hl = (u2 - u1) / (fh2 - fh1);
          f.kl = 0;
          if (!complete(f, il[2], 2)) {
            out.gave_up = true;
            return;
          }
        } else {
          const float delta = det(1, fh1, fk1, 1, fh2, fk2, 1, fh3, fk3);
          if (delta == 0) continue;
          f.C = det(u1, fh1, fk1, u2, fh2, fk2, u3, fh3, fk3) / delta;
          if (f.C < 0) continue;
          f.hl = det(1, u1, fk1, 1, u2, fk2, 1, u3, fk3) / delta;
          f.kl = det(1, fh1, u1, 1, fh2, u2, 1, fh3, u3) / delta;
          evaluate(f);
        }
      }
    }
  }
};

// Hands the cells on in the sequential order: the volume bound, the adaptive
// limit, the count of solutions, the list line and the store.
void take(trial_state& ts, transp& tp, plinnar_io& io, const zone_cell& z) {
  if (z.V > tp.adapt_limit) return;
  if (tp.neg_vol != 0) {
    tp.adapt_sum += z.V;
    tp.adapt_count += 1;
    if (tp.adapt_count >= 25) {
      tp.adapt_limit = 0.5f * (tp.adapt_sum / static_cast<float>(tp.adapt_count) + tp.adapt_limit);
      emit(io, to_main | to_out, ffmt("(' NEW TRICLINIC VOLUME LIMIT=',F7.0,' A**3')", tp.adapt_limit));
      tp.adapt_sum = 0;
      tp.adapt_count = 0;
    }
  }
  ts.n_sol_triclinic += 1;
  if (ts.LIST != 0) {
    auto deg = [](float x) {
      float d = x * 57.29576f;
      return d <= 0 ? d + 180.0f : d;
    };
    mess(io, 1,
         ffmt("('K=',I2,' A,B,C=',3F6.2,' AL,BE,GA=',3F8.2,' VOL=',F7.1,' A**3')", z.n_indexed, z.a, z.b, z.c,
              deg(z.al), deg(z.be), deg(z.ga), z.V));
  }
  const quad_form& f = z.f;
  store(z.V, f.A, f.B, f.C, f.hk, f.hl, f.kl, ts.n_stored, z.n_indexed, ts.store_rec, ts.store_nind);
}

}  // namespace

void short_test(trial_state& ts, transp& tp, plinnar_io& io, int threads) {
  tp.adapt_sum = 0;
  tp.adapt_count = 0;
  tp.adapt_limit = ts.VOL;
  const int use = ts.USE < 1 ? 1 : (ts.USE > max_lines ? max_lines : ts.USE);
  const float q_limit = ts.sin2_obs[use] + ts.D1 + ts.D2;
  emit(io, to_main | to_out | to_cnd | to_info, " TRICLINIC DOMINANT ZONE TEST \n");
  const float* Q = ts.sin2_obs;
  zone_rows table{};
  int n_zones = 0;
  int m1 = 1, h1 = 0, l1 = 0;
  while (true) {
    gmhl(2, 2, 2, 2, m1, h1, l1);
    if (!m1) break;
    if (std::abs(h1) < l1) continue;
    int m2 = 1, h2 = 0, l2 = 0;
    while (true) {
      gmhl(2, 2, 3, 2, m2, h2, l2);
      if (!m2) break;
      if (h2 == h1 && l2 == l1) continue;
      int m3 = 1, h3 = 0, l3 = 0;
      while (true) {
        gmhl(2, 2, 3, 2, m3, h3, l3);
        if (!m3) break;
        if (h3 == h2 && l3 == l2) continue;
        const int a1 = h1 * h1, b1 = l1 * l1, c1 = h1 * l1;
        const int a2 = h2 * h2, b2 = l2 * l2, c2 = h2 * l2;
        const int a3 = h3 * h3, b3 = l3 * l3, c3 = h3 * l3;
        const int delta = idet(a1, b1, c1, a2, b2, c2, a3, b3, c3);
        if (delta == 0) continue;
        const float fd = static_cast<float>(delta);
        const float fa1 = static_cast<float>(a1), fb1 = static_cast<float>(b1), fc1 = static_cast<float>(c1);
        const float fa2 = static_cast<float>(a2), fb2 = static_cast<float>(b2), fc2 = static_cast<float>(c2);
        const float fa3 = static_cast<float>(a3), fb3 = static_cast<float>(b3), fc3 = static_cast<float>(c3);
        float X = det(Q[1], fb1, fc1, Q[2], fb2, fc2, Q[3], fb3, fc3) / fd;
        float Y = det(fa1, Q[1], fc1, fa2, Q[2], fc2, fa3, Q[3], fc3) / fd;
        float Z = det(fa1, fb1, Q[1], fa2, fb2, Q[2], fa3, fb3, Q[3]) / fd;
        if (X <= 0 || Y <= 0) continue;
        if (std::fabs(Z) <= ts.D1) Z = 0;
        int stored = 0;
        sava(X, Y, Z, table, n_zones, stored);
      }
    }
  }
  // Phase 2: each zone with each outer reflection is a piece, solved in
  // parallel; the pieces are handed on in order, and a zone given up in one
  // of its pieces ends there.
  std::vector<zone_piece> pieces;
  const auto t6 = triples(2, 2, 1, 0, 6), t9 = triples(2, 2, 1, 0, 9), c9 = triples(3, 3, 1, 1, 9);
  for (int z = 1; z <= n_zones; ++z) {
    const float X = table[z][1], Y = table[z][2], Z = table[z][3];
    zone_piece p;
    p.zone = z;
    p.il[0] = iserch(Q, X, Y, Z, 4, ts.USE, ts.D1, ts.D2, ts.SSQTL);
    p.il[1] = p.il[0] ? iserch(Q, X, Y, Z, p.il[0] + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL) : 0;
    p.il[2] = p.il[1] ? iserch(Q, X, Y, Z, p.il[1] + 1, ts.USE, ts.D1, ts.D2, ts.SSQTL) : 0;
    if (p.il[2] == 0) {
      p.outer = -1;
      pieces.push_back(p);
      continue;
    }
    for (std::size_t o = 0; o < t6.size(); ++o) {
      p.outer = static_cast<int>(o);
      pieces.push_back(p);
    }
  }
  if (pieces.empty()) return;
  // The first outer reflection at which each zone was given up: later pieces
  // of that zone need not be solved.
  std::vector<std::atomic<int>> given_up(static_cast<std::size_t>(n_zones + 1));
  for (auto& g : given_up) g.store(std::numeric_limits<int>::max(), std::memory_order_relaxed);
  std::vector<piece_result> results(pieces.size());
  std::vector<bool> zone_ended(static_cast<std::size_t>(n_zones + 1), false);
  std::atomic<float> bound{tp.adapt_limit};
  const long long n = static_cast<long long>(pieces.size());
  parallel_ordered(
      n, 1, static_cast<int>(n),
      [&](long long first, long long last, int, int) {
        for (long long i = first; i < last; ++i) {
          const zone_piece& p = pieces[static_cast<std::size_t>(i)];
          piece_result& r = results[static_cast<std::size_t>(i)];
          if (p.outer < 0) continue;
          auto& g = given_up[static_cast<std::size_t>(p.zone)];
          if (p.outer > g.load(std::memory_order_relaxed)) continue;
          piece_solver solver{ts, tp, q_limit, bound.load(std::memory_order_relaxed), t6, t9, c9, r};
          solver.run(table[p.zone][1], table[p.zone][2], table[p.zone][3], p.il, p.outer);
          if (r.gave_up) {
            int seen = g.load(std::memory_order_relaxed);
            while (p.outer < seen && !g.compare_exchange_weak(seen, p.outer, std::memory_order_relaxed)) {
            }
          }
        }
      },
      [&](long long first, long long last, int) {
        keep_alive(io);
        for (long long i = first; i < last; ++i) {
          const zone_piece& p = pieces[static_cast<std::size_t>(i)];
          piece_result& r = results[static_cast<std::size_t>(i)];
          if (zone_ended[static_cast<std::size_t>(p.zone)]) continue;
          if (p.outer < 0) {
            mess(io, 1, no_index);
            continue;
          }
          for (const zone_cell& c : r.cells) take(ts, tp, io, c);
          bound.store(tp.adapt_limit, std::memory_order_relaxed);
          if (r.gave_up) {
            mess(io, 1, no_index);
            zone_ended[static_cast<std::size_t>(p.zone)] = true;
          }
          r = piece_result{};  // frees the cells handed on
        }
      },
      threads, true);  // a stop asked for solves no further piece
}

}  // namespace plinnar
