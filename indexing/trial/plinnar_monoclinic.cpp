#include "indexing/trial/plinnar_monoclinic.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_trials.h"
#include "indexing/trial/plinnar_twodim.h"

namespace plinnar {

namespace {

constexpr unsigned all4 = to_out | to_cnd | to_main | to_info;
constexpr unsigned files_info = to_out | to_cnd | to_info;

float fl(int i) { return static_cast<float>(i); }

void limit_line(plinnar_io& io, const char* which, int h, int k, int l, int s) {
  emit(io, files_info,
       ffmt(std::string("(' BASE LINE ") + which + ".(HKL)-MAX=',3I5,' MAX H+K+L=',I5)", h, k, l, s));
}

bool imp_ok(const int* a, const int* b) {
  int ok = 0;
  imp(a[0], a[1], a[2], b[0], b[1], b[2], ok);
  return ok != 0;
}

// The index triples of the four base lines of one system.
struct mono_system {
  int t[4][3];
};

// What solving and counting a system gave.
struct mono_result {
  int ok = 0;  // moc's conditions met with the bound `limit`
  float A = 0, B = 0, C = 0, D = 0, P = 0;
  int nind = 0;
  float limit = 0;
};

// The index triples of base lines 1 and 2 (the outer loops of the general
// test); the systems of a pair are found and solved together.
struct mono_pair {
  int t1[3], t2[3];
};

int lim_of(const trial_state& ts, int line, int what) {
  const int* lim[4][4] = {{&ts.MH1, &ts.MK1, &ts.ML1, &ts.MS1},
                          {&ts.MH2, &ts.MK2, &ts.ML2, &ts.MS2},
                          {&ts.MH3, &ts.MK3, &ts.ML3, &ts.MS3},
                          {&ts.MH4, &ts.MK4, &ts.ML4, &ts.MS4}};
  return *lim[line][what];
}

bool next_triple(const trial_state& ts, int line, int& more, int* t) {
  gehkl(lim_of(ts, line, 0), lim_of(ts, line, 1), lim_of(ts, line, 2), lim_of(ts, line, 3), 2, more, t[0], t[1],
        t[2]);
  return more != 0;
}

// The pairs of the outer two loops in their order, with their ordering tests.
std::vector<mono_pair> pairs_of(const trial_state& ts, bool ordered) {
  std::vector<mono_pair> out;
  mono_pair p{};
  int m1 = 1;
  while (next_triple(ts, 0, m1, p.t1)) {
    if (p.t1[0] >= 0 && p.t1[0] < p.t1[2]) continue;
    int m2 = 1;
    p.t2[0] = p.t2[1] = p.t2[2] = 0;
    while (next_triple(ts, 1, m2, p.t2)) {
      if (ordered && !imp_ok(p.t1, p.t2)) continue;
      out.push_back(p);
    }
  }
  return out;
}

// Each system of a pair (the inner two loops with their ordering tests), in
// order.
template <class F>
void for_each_system(const trial_state& ts, bool ordered, const mono_pair& p, F&& f) {
  mono_system s{};
  for (int j = 0; j < 3; ++j) s.t[0][j] = p.t1[j], s.t[1][j] = p.t2[j];
  int m3 = 1;
  while (next_triple(ts, 2, m3, s.t[2])) {
    if (!imp_ok(s.t[1], s.t[2]) || (ordered && !imp_ok(s.t[0], s.t[2]))) continue;
    int m4 = 1;
    s.t[3][0] = s.t[3][1] = s.t[3][2] = 0;
    while (next_triple(ts, 3, m4, s.t[3])) {
      if (!imp_ok(s.t[2], s.t[3]) || !imp_ok(s.t[1], s.t[3]) || (ordered && !imp_ok(s.t[0], s.t[3]))) continue;
      f(s);
    }
  }
}

// What a pair gave: the systems that met moc's conditions with the bound
// `limit`, counted, in their order.
struct pair_result {
  float limit = 0;
  std::vector<mono_system> systems;
  std::vector<mono_result> results;
};

// Solves one system with the volume bound `limit` and counts its lines.
void solve_system(const trial_state& ts, const mono_system& s, float limit, int split_isq, mono_result& r) {
  r = mono_result{};
  r.limit = limit;
  int f1 = 1, f2 = 1, f3 = 1;
  moc(s.t[0], s.t[1], s.t[2], s.t[3], ts.base_line[1], ts.base_line[2], ts.base_line[3], ts.sin2_obs[ts.base_no[4]],
      r.A, r.B, r.C, r.D, f1, f2, f3, r.ok, ts.sin2_min, ts.cos2_beta_x4, limit, ts.DENS, ts.n_z, ts.det_lo,
      ts.det_hi, r.P);
  if (!r.ok) return;
  maeg(ts.isq_test, r.A, r.B, r.C, r.D, ts.USE, ts.isq_limit, r.nind, ts.id1, ts.id2, split_isq);
}

// Hands one solved system to the counters, the listing and the store, in
// the sequential order. The bound may have risen since the system was
// solved: a trial below the current bound is dropped, as it would have been
// had it been solved now; should the bound ever have fallen, the system is
// solved again with it.
void take(plinnar_run& run, const mono_system& s, mono_result& r, int split_isq) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  if (tp.adapt_limit < r.limit) solve_system(ts, s, tp.adapt_limit, split_isq, r);
  if (!r.ok || !(r.P >= tp.adapt_limit) || r.nind < ts.IQ) return;
  if (tp.neg_vol == 1) {
    tp.adapt_sum += std::sqrt(tp.wave6_64 / r.P);
    tp.adapt_count += 1;
    if (tp.adapt_count >= 25) {
      const float V =
          0.5f * (tp.adapt_sum / static_cast<float>(tp.adapt_count) + std::sqrt(tp.wave6_64 / tp.adapt_limit));
      emit(run.io, to_main | to_out, ffmt("(' NEW MONOCLINIC VOLUME LIMIT=',F7.0,' A**3')", V));
      tp.adapt_limit = tp.wave6_64 / (V * V);
      tp.adapt_sum = 0;
      tp.adapt_count = 0;
    }
  }
  ts.n_sol_mono_general += 1;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) ts.base_hkl[i + 1][j + 1] = s.t[i][j];
  ts.trial_abc[1] = r.A, ts.trial_abc[2] = r.B, ts.trial_abc[3] = r.C;
  if (ts.LIST != 0)
    mess(run.io, 1, ffmt("(' MONOCLINIC TEST. K=',I3,' XYZU=',4F10.6)", r.nind, r.A, r.B, r.C, r.D));
  lagrm(ts, r.nind, r.D);
}

void end_of_stage(plinnar_run& run) {
  run.ts.MONOGAM = 0;
  if (run.tp.neg_vol == 1 && run.tp.mono_mode == 1) run.tp.mono_mode = 2;
}

}  // namespace

bool search_020(plinnar_run& run, int split_isq) {
  auto& ts = run.ts;
  auto& io = run.io;
  emit(io, all4, " (020)-SEARCH\n");
  const float* Q = ts.sin2_obs;
  const int use = ts.USE;
  bool near_complete = false;
  auto unexplained = [&](float A, float B, int start) { return iserch(Q, A, B, 0, start, use, ts.D1, ts.D2, ts.SSQTL); };
  for (int i1 = 1; i1 <= use; ++i1)
    for (int i2 = 1; i2 <= use; ++i2) {
      if (i2 == i1) continue;
      for (int i3 = 1; i3 <= use; ++i3) {
        if (i3 == i1 || i3 == i2) continue;
        if (!(std::fabs(2.0f * Q[i1] + Q[i2] - Q[i3]) <= ts.D2)) continue;
        const float B = 0.25f * Q[i1];
        for (int n = 1; n <= 3; ++n) {
          const float A = (Q[i2] - B) / fl(n * n);
          if (!(A > 0)) continue;
          int start = 1, j1 = 0;
          while (true) {
            j1 = unexplained(A, B, start);
            if (j1 != i3) break;
            ++start;
          }
          if (j1 == 0) continue;  // the hk0 zone explains every other test line
          int start2 = j1;
          for (int attempt = 1; attempt <= 3; ++attempt) {
            ++start2;
            int j2 = unexplained(A, B, start2);
            while (j2 == i3) j2 = unexplained(A, B, ++start2);
            if (j2 == 0) break;
            int m1 = 1, h1 = 0, k1 = 0, l1 = 0;
            while (true) {
              gehkl(2, 2, 2, 3, 2, m1, h1, k1, l1);
              if (!m1) break;
              const float r1 = Q[j1] - A * fl(h1 * h1) - B * fl(k1 * k1);
              int m2 = 1, h2 = 0, k2 = 0, l2 = 0;
              while (true) {
                gehkl(2, 2, 2, 4, 2, m2, h2, k2, l2);
                if (!m2) break;
                const int det = l1 * l1 * h2 * l2 - h1 * l1 * l2 * l2;
                if (det == 0) continue;
                const float r2 = Q[j2] - A * fl(h2 * h2) - B * fl(k2 * k2);
                const float fd = fl(det);
                const float C = (r1 * fl(h2) * fl(l2) - r2 * fl(h1) * fl(l1)) / fd;
                if (C <= 0) continue;
                const float D = (r2 * fl(l1 * l1) - r1 * fl(l2 * l2)) / fd;
                if (D < 0) continue;
                const float t = D * D / (A * C);
                if (t > ts.cos2_beta_x4) continue;
                const float s = 1.0f - 0.25f * t;
                const float P = A * C * B * s;
                if (P < ts.det_min_cur || s * A < ts.sin2_min || s * C < ts.sin2_min) continue;
                if (!density_window(ts, P, 0.00001f, false)) continue;
                int nind = 0;
                maeg(ts.isq_test, A, B, C, D, use, ts.isq_limit, nind, ts.id1, ts.id2, split_isq);
                if (nind < ts.IQ) continue;
                ts.n_sol_mono020 += 1;
                ts.trial_abc[1] = A, ts.trial_abc[2] = B, ts.trial_abc[3] = C;
                if (ts.LIST != 0)
                  mess(io, 1, ffmt("(' MONOCLINIC (-20) K=',I3,' XYZU=',4F10.6)", nind, A, B, C, D));
                if (nind >= use - 1) near_complete = true;
                lagrm(ts, nind, D);
              }
            }
          }
        }
      }
    }
  mess(io, 1, " END OF (020)-SEARCH");
  return near_complete;
}

void general_set(plinnar_run& run, int split_isq, int threads) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  for (int i = 1; i <= 3; ++i) ts.base_line[i] = ts.sin2_obs[ts.base_no[i]];
  const bool ordered = ts.base_line[1] < ts.base_line[2];
  const std::vector<mono_pair> pairs = pairs_of(ts, ordered);
  const long long n = static_cast<long long>(pairs.size());
  if (n == 0) return;
  // The bound as the trials taken so far left it; it only rises, so a pair
  // solved with an earlier value keeps every trial that the current bound
  // admits, and the hand-over drops those below it.
  std::atomic<float> bound{tp.adapt_limit};
  std::vector<pair_result> results(static_cast<std::size_t>(n));
  parallel_ordered(
      n, 1, static_cast<int>(n),
      [&](long long first, long long last, int, int) {
        for (long long i = first; i < last; ++i) {
          pair_result& r = results[static_cast<std::size_t>(i)];
          r.limit = bound.load(std::memory_order_acquire);
          r.systems.clear();
          r.results.clear();
          for_each_system(ts, ordered, pairs[static_cast<std::size_t>(i)], [&](const mono_system& s) {
            mono_result m;
            solve_system(ts, s, r.limit, split_isq, m);
            if (!m.ok) return;
            r.systems.push_back(s);
            r.results.push_back(m);
          });
        }
      },
      [&](long long first, long long last, int) {
        keep_alive(run.io);
        for (long long i = first; i < last; ++i) {
          pair_result& r = results[static_cast<std::size_t>(i)];
          if (tp.adapt_limit < r.limit) {
            // The bound fell below the one the pair was solved with (it
            // cannot but by rounding): the pair again, system by system.
            for_each_system(ts, ordered, pairs[static_cast<std::size_t>(i)], [&](const mono_system& s) {
              mono_result m;
              solve_system(ts, s, tp.adapt_limit, split_isq, m);
              take(run, s, m, split_isq);
            });
          } else {
            for (std::size_t k = 0; k < r.systems.size(); ++k) take(run, r.systems[k], r.results[k], split_isq);
          }
          std::vector<mono_system>().swap(r.systems);
          std::vector<mono_result>().swap(r.results);
          bound.store(tp.adapt_limit, std::memory_order_release);
        }
      },
      threads, true);  // a stop asked for solves no further pair
}

void monoclinic_search(plinnar_run& run, int split_isq, int short_at_entry, int threads) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  auto& io = run.io;
  ts.n_stored = 0;
  ts.mono_pass += 1;
  auto start_limit = [&] {
    tp.adapt_limit = tp.wave6_64 / (ts.VOL * ts.VOL);
    tp.adapt_sum = 0;
    tp.adapt_count = 0;
  };

  if (ts.mono_pass == 1) {
    if (ts.MONO != 0) {
      emit(io, all4, ffmt("(' ** MONOCLINIC TEST **************** MAX. VOLUME=',F6.0)", ts.VOL));
      emit(io, files_info, ffmt("(' MAX BETA ALLOWED=',I5,' DEG.')", ts.MONO));
      start_limit();
      if (ts.MONO > 0 && search_020(run, split_isq)) return;
    }
    ts.mono_pass = 2;
  }

  if (ts.mono_pass == 2) {
    if (ts.MONO == 0) {
      end_of_stage(run);
      return;
    }
    const bool negative = ts.MONO < 0;
    ts.MONO = std::abs(ts.MONO);
    if (short_at_entry != 0) {
      twodim(ts, io);
      if (negative) ts.MONO = -ts.MONO;
      ts.SHORT = 0;
      return;
    }
    ts.mono_pass = 3;
  }

  if (ts.MONO <= 0) {
    end_of_stage(run);
    return;
  }
  if (ts.base_set_no <= 0) {
    ts.base_set_no = 1;
    if (ts.SELECT > 5)
      emit(io, files_info,
           ffmt("(' SELECTED BASE LINES (',I2,',1,2,3) (',I2,',1,2,4) (',I2,',1,3,4)')", ts.SELECT, ts.SELECT,
                ts.SELECT));
    else
      emit(io, files_info, " SELECTED BASE LINES (1,2,3,4) (1,2,3,5) (1,2,4,5)\n");
    limit_line(io, "ONE", ts.MH1, ts.MK1, ts.ML1, ts.MS1);
    limit_line(io, "TWO", ts.MH2, ts.MK2, ts.ML2, ts.MS2);
    limit_line(io, "THREE", ts.MH3, ts.MK3, ts.ML3, ts.MS3);
    limit_line(io, "FOUR", ts.MH4, ts.MK4, ts.ML4, ts.MS4);
    start_limit();
  }
  while (true) {
    sele(ts.base_no[1], ts.base_no[2], ts.base_no[3], ts.base_no[4], ts.base_set_no, ts.SELECT, ts.MONOSET, io,
         ts.n_lines);
    if (ts.base_set_no <= 0) {
      end_of_stage(run);
      return;
    }
    general_set(run, split_isq, threads);
    if (ts.MONOGAM != 0) return;
  }
}

}  // namespace plinnar
