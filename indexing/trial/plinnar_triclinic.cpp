#include "indexing/trial/plinnar_triclinic.h"

#include <cstring>
#include <limits>
#include <vector>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_search.h"
#include "indexing/trial/plinnar_short.h"
#include "indexing/trial/plinnar_trials.h"

namespace plinnar {

namespace {

constexpr unsigned all4 = to_out | to_cnd | to_main | to_info;
constexpr int batch_size = 512;  // assignments generated, then solved in parallel
constexpr int chunk_size = 16;

// An assignment: its unsolved system as amb built it.
struct tric_item {
  float matrix[36];
  float rhs[7];
  int assign[6];
};

// The outcome of one line set of an assignment.
struct tric_set {
  int set_no = 0;  // 1..9
  int ok = 0;      // a cell within the limits and the density window
  quad_form f;
  float V = 0, a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0;
  int nind = 0;
};

struct tric_result {
  int n_sets = 0;
  tric_set sets[9];
};

// Solves an assignment for its line sets after `after_set`. The volume bound
// is applied later, in order: it may only fall while the search goes on.
void solve_item(const trial_state& ts, const transp& tp, const tric_item& item, int after_set, float count_limit,
                tric_result& out) {
  out.n_sets = 0;
  float m[36], rhs[7], rhs0[7];
  std::memcpy(m, item.matrix, sizeof m);
  std::memcpy(rhs, item.rhs, sizeof rhs);
  std::memcpy(rhs0, item.rhs, sizeof rhs0);
  int ok = 0;
  pw84(m, 5, rhs, ok);
  if (!ok) return;
  float a_line = 0, q5[6] = {}, q5p[6] = {};
  int state = 0;
  lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
  if (state == 0) return;
  quad_form f;
  f.A = a_line, f.B = rhs[1], f.C = rhs[2], f.hk = rhs[3], f.hl = rhs[4], f.kl = rhs[5];
  while (true) {
    if (state > after_set) {
      tric_set& s = out.sets[out.n_sets++];
      s = tric_set{};
      s.set_no = state;
      s.f = f;
      int cell_ok = 0;
      pw83(f, ts.WAVE, 6, s.a, s.b, s.c, s.al, s.be, s.ga, ts.CEM, std::numeric_limits<float>::max(), cell_ok,
           s.V);
      if (cell_ok && density_window(ts, tp.wave6_64 / (s.V * s.V), 0.00001f, true)) {
        count(ts.sin2_obs, f, count_limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, s.nind);
        s.ok = s.nind >= ts.IQ ? 1 : 0;
      }
    }
    lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
    if (state == 0) return;
    matmul(m, q5, q5p, rhs0, f.B, f.C, f.hk, f.hl, f.kl);
  }
}

void save_position(trial_state& ts, const tric_item& item) {
  std::memcpy(ts.tric_matrix_saved, item.matrix, sizeof ts.tric_matrix_saved);
  for (int j = 1; j <= 5; ++j) ts.tric_rhs_saved[j] = item.rhs[j];
  for (int p = 1; p <= 5; ++p) ts.tric_assign[p] = item.assign[p];
}

struct search_call {
  plinnar_run& run;
  int threads;
  float count_limit = 0;

  // Hands one counted trial to the counters, the listing and the store; true
  // when the search must stop for the driver (every test line indexed).
  bool take(const tric_set& s) {
    auto& ts = run.ts;
    auto& tp = run.tp;
    auto& io = run.io;
    if (!s.ok || s.V > tp.adapt_limit) return false;
    ts.n_sol_triclinic += 1;
    if (tp.neg_vol == 1) {
      tp.adapt_sum += s.V;
      tp.adapt_count += 1;
      if (tp.adapt_count >= 25) {
        tp.adapt_limit = 0.5f * (tp.adapt_sum / static_cast<float>(tp.adapt_count) + tp.adapt_limit);
        emit(io, to_main | to_out, ffmt("(' NEW TRICLINIC VOLUME LIMIT=',F7.0,' A**3')", tp.adapt_limit));
        tp.adapt_sum = 0;
        tp.adapt_count = 0;
      }
    }
    if (ts.LIST != 0) {
      auto deg = [](float x) {
        const float d = x * 57.29578f;
        return d <= 0 ? d + 180.0f : d;
      };
      mess(io, 1, ffmt("('TRICL. K= ',I3,'A11-A23= ',6F9.6)", s.nind, s.f.A, s.f.B, s.f.C, s.f.hk, s.f.hl, s.f.kl));
      mess(io, 1, ffmt("('VOLYM= ',F7.1,' A**3')", s.V));
      mess(io, 1, ffmt("(' A,B,C=',3F6.2,' AL,BE,GA=',3F8.2)", s.a, s.b, s.c, deg(s.al), deg(s.be), deg(s.ga)));
    }
    store(s.V, s.f.A, s.f.B, s.f.C, s.f.hk, s.f.hl, s.f.kl, ts.n_stored, s.nind, ts.store_rec, ts.store_nind);
    return s.nind >= ts.USE;
  }

  // Consumes the results of one assignment from its first set; true when
  // suspended (the position is then saved).
  bool consume(const tric_item& item, const tric_result& r) {
    for (int i = 0; i < r.n_sets; ++i)
      if (take(r.sets[i])) {
        save_position(run.ts, item);
        run.tp.tric_lineset = r.sets[i].set_no;
        run.tp.tric_assign_on = 1;
        run.ts.rerun_flag = 1;
        return true;
      }
    return false;
  }

  // From the kept position: the rest of the suspended assignment, then the
  // next assignments in batches.
  void go(bool resume) {
    auto& ts = run.ts;
    auto& tp = run.tp;
    float a_line = 0, q5[6] = {}, q5p[6] = {};
    int state = 0;
    lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
    if (state == 0) {  // fewer than six lines: no line set
      ts.rerun_flag = 0;
      return;
    }
    ts.base_line[1] = a_line;
    float matrix[36], rhs[7];
    std::memcpy(matrix, ts.tric_matrix_saved, sizeof matrix);
    for (int j = 0; j <= 6; ++j) rhs[j] = j >= 1 && j <= 5 ? ts.tric_rhs_saved[j] : 0;
    int on = tp.tric_assign_on;
    int assign[6];
    for (int p = 0; p <= 5; ++p) assign[p] = ts.tric_assign[p];
    if (resume && on == 0) {  // the assignments have all been tried
      ts.rerun_flag = 0;
      return;
    }
    if (resume) {
      tric_item item;
      std::memcpy(item.matrix, matrix, sizeof matrix);
      std::memcpy(item.rhs, rhs, sizeof rhs);
      for (int p = 0; p <= 5; ++p) item.assign[p] = assign[p];
      tric_result r;
      solve_item(ts, tp, item, tp.tric_lineset, count_limit, r);
      if (consume(item, r)) return;
    }
    std::vector<tric_item> items;
    std::vector<tric_result> results(static_cast<std::size_t>(batch_size));
    items.reserve(batch_size);
    while (true) {
      items.clear();
      while (static_cast<int>(items.size()) < batch_size) {
        amb(matrix, rhs, q5, on, a_line, assign);
        if (on == 0) break;
        tric_item item;
        std::memcpy(item.matrix, matrix, sizeof matrix);
        std::memcpy(item.rhs, rhs, sizeof rhs);
        for (int p = 0; p <= 5; ++p) item.assign[p] = assign[p];
        items.push_back(item);
      }
      if (items.empty()) break;
      bool suspended = false;
      const long long n = static_cast<long long>(items.size());
      const int slots = static_cast<int>((n + chunk_size - 1) / chunk_size);
      parallel_ordered(
          n, chunk_size, slots,
          [&](long long first, long long last, int, int) {
            for (long long i = first; i < last; ++i)
              solve_item(ts, tp, items[static_cast<std::size_t>(i)], 0, count_limit,
                         results[static_cast<std::size_t>(i)]);
          },
          [&](long long first, long long last, int) {
            for (long long i = first; i < last && !suspended; ++i)
              suspended = consume(items[static_cast<std::size_t>(i)], results[static_cast<std::size_t>(i)]);
          },
          threads);
      if (suspended) return;
      if (on == 0) break;
    }
    tp.tric_assign_on = 0;
    ts.rerun_flag = 0;
  }
};

}  // namespace

void triclinic_search(plinnar_run& run, int threads) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  search_call call{run, threads};
  const int use = ts.USE < 1 ? 1 : (ts.USE > max_lines ? max_lines : ts.USE);
  call.count_limit = ts.D1 + ts.sin2_obs[use] + ts.D2;
  if (ts.tric_mode == 3 && ts.tric_phase == 3) {
    call.go(true);
    return;
  }
  if (ts.tric_phase != 2 && ts.tric_phase != 3) {
    emit(run.io, all4, ffmt("(' ** TRICLINIC TEST ***************** MAX. VOLUME=',F6.0)", ts.VOL));
    ts.stage = 6;
    ts.n_stored = 0;
    tp.tric_assign_on = 0;
    tp.adapt_limit = ts.VOL;
    tp.adapt_sum = 0;
    tp.adapt_count = 0;
    short_test(ts, tp, run.io);
    ts.rerun_flag = 0;
    ts.tric_mode = 2;
    ts.tric_phase = 2;
    return;
  }
  ts.tric_phase = 3;
  ts.tric_mode = 3;
  tp.adapt_limit = ts.VOL;
  tp.tric_assign_on = 0;
  ts.n_stored = 0;
  ts.stage = 6;
  tp.adapt_sum = 0;
  tp.adapt_count = 0;
  std::memset(ts.tric_rhs, 0, sizeof ts.tric_rhs);
  std::memset(ts.tric_rhs_saved, 0, sizeof ts.tric_rhs_saved);
  std::memset(ts.tric_matrix, 0, sizeof ts.tric_matrix);
  std::memset(ts.tric_matrix_saved, 0, sizeof ts.tric_matrix_saved);
  call.go(false);
}

}  // namespace plinnar
