#include "indexing/trial/plinnar_triclinic.h"

#include <algorithm>
#include <array>
#include <atomic>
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

// A counted trial: a line set of an assignment whose cell lies within the edge
// limit and the density window and indexes at least IQ test lines. The volume
// bound is applied again when the trial is handed on, in order: the bound may
// only fall while the search goes on (the adaptive limit of the
// negative-volume mode), so a trial solved against an earlier bound is
// rejected then if it must be.
struct tric_trial {
  int assignment = 0;  // position in the assignment order (0-based)
  int set_no = 0;      // line set 1..9
  quad_form f;
  float V = 0, a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0;
  int nind = 0;
};

// The trials of the search in the sequential order, found ahead of the calls
// that hand them on, and the values of the problem they were found for.
struct tric_work {
  std::vector<float> problem;
  std::vector<tric_trial> found;
  std::size_t next = 0;  // the next trial to hand on
  float bound = 0;       // the volume bound when the search was suspended
};

namespace {

constexpr unsigned all4 = to_out | to_cnd | to_main | to_info;
constexpr int chunk_size = 16;  // assignments per chunk of the parallel pass

// The assignments in the order amb gives them (table rows of the five lines);
// the order does not depend on the lines.
const std::vector<std::array<unsigned char, 6>>& assignments() {
  static const std::vector<std::array<unsigned char, 6>> table = [] {
    std::vector<std::array<unsigned char, 6>> t;
    float matrix[36] = {}, rhs[7] = {}, q5[6] = {};
    int on = 0, assign[6] = {};
    while (true) {
      amb(matrix, rhs, q5, on, 0.0f, assign);
      if (on == 0) break;
      std::array<unsigned char, 6> row{};
      for (int p = 1; p <= 5; ++p) row[p] = static_cast<unsigned char>(assign[p]);
      t.push_back(row);
    }
    return t;
  }();
  return table;
}

// Everything the trials depend on besides the assignment order.
std::vector<float> problem_values(const trial_state& ts, const transp& tp) {
  std::vector<float> v;
  v.reserve(static_cast<std::size_t>(ts.n_lines + 2 * ts.n_z + 16));
  auto put = [&v](float x) { v.push_back(x); };
  put(static_cast<float>(ts.n_lines));
  for (int i = 1; i <= std::min(ts.n_lines, max_lines); ++i) put(ts.sin2_obs[i]);
  put(static_cast<float>(ts.USE)), put(static_cast<float>(ts.IQ)), put(static_cast<float>(tp.neg_vol));
  put(ts.D1), put(ts.D2), put(ts.SSQTL), put(ts.WAVE), put(ts.CEM), put(ts.DENS), put(tp.wave6_64);
  put(static_cast<float>(ts.n_z));
  for (int z = 1; z <= std::min(ts.n_z, max_z); ++z) put(ts.det_lo[z]), put(ts.det_hi[z]);
  return v;
}

void to_rows(int index, int* assign) {
  const auto& row = assignments()[static_cast<std::size_t>(index)];
  assign[0] = 0;
  for (int p = 1; p <= 5; ++p) assign[p] = row[p];
}

// The counted trials of one assignment from its line sets after `after_set`,
// appended to out. One inversion; the other line sets are re-solved with the
// kept inverse, the right-hand side updated from set to set.
void solve_assignment(const trial_state& ts, const transp& tp, int index, int after_set, float count_limit,
                      float bound, std::vector<tric_trial>& out) {
  float a_line = 0, q5[6] = {}, q5p[6] = {};
  int state = 0;
  lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
  if (state == 0) return;
  int assign[6];
  to_rows(index, assign);
  float m[36] = {}, rhs[7] = {}, rhs0[7];
  amb_system(m, rhs, q5, a_line, assign);
  std::memcpy(rhs0, rhs, sizeof rhs0);
  int ok = 0;
  pw84(m, 5, rhs, ok);
  if (!ok) return;
  quad_form f;
  f.A = a_line, f.B = rhs[1], f.C = rhs[2], f.hk = rhs[3], f.hl = rhs[4], f.kl = rhs[5];
  while (true) {
    if (state > after_set) {
      tric_trial s;
      int cell_ok = 0;
      pw83(f, ts.WAVE, 6, s.a, s.b, s.c, s.al, s.be, s.ga, ts.CEM, bound, cell_ok, s.V);
      if (cell_ok && density_window(ts, tp.wave6_64 / (s.V * s.V), 0.00001f, true)) {
        count(ts.sin2_obs, f, count_limit, ts.D1, ts.D2, ts.SSQTL, ts.USE, ts.IQ, s.nind);
        if (s.nind >= ts.IQ) {
          s.assignment = index;
          s.set_no = state;
          s.f = f;
          out.push_back(s);
        }
      }
    }
    lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
    if (state == 0) return;
    matmul(m, q5, q5p, rhs0, f.B, f.C, f.hk, f.hl, f.kl);
  }
}

struct search_call {
  plinnar_run& run;
  int threads;
  float count_limit = 0;

  bool suspended = false;

  // The counted trials from assignment `from` (its line sets after
  // `after_set`) to the last, solved in parallel chunks and gathered in the
  // sequential order; they are handed on as they come until the search is
  // suspended, the rest is kept for the next calls. The workers reject cells
  // above the volume bound of the trials handed on so far.
  void find(tric_work& w, int from, int after_set) {
    const auto& ts = run.ts;
    const auto& tp = run.tp;
    const long long n = static_cast<long long>(assignments().size()) - from;
    if (n <= 0) return;
    const int t = threads > 0 ? threads : runner_threads();
    // A slot per chunk: no worker waits for the merger (the calling thread,
    // which may be held up by the load of the machine); the trials of a chunk
    // are few, most chunks have none.
    const int slots = static_cast<int>((n + chunk_size - 1) / chunk_size);
    std::vector<std::vector<tric_trial>> part(static_cast<std::size_t>(slots));
    std::atomic<float> bound{tp.adapt_limit};
    parallel_ordered(
        n, chunk_size, slots,
        [&](long long first, long long last, int, int slot) {
          auto& out = part[static_cast<std::size_t>(slot)];
          out.clear();
          for (long long i = first; i < last; ++i)
            solve_assignment(ts, tp, from + static_cast<int>(i), i == 0 ? after_set : 0, count_limit,
                             bound.load(std::memory_order_relaxed), out);
        },
        [&](long long, long long, int slot) {
          keep_alive(run.io);
          const auto& in = part[static_cast<std::size_t>(slot)];
          w.found.insert(w.found.end(), in.begin(), in.end());
          if (!suspended) {
            suspended = hand_on_some(w);
            bound.store(run.tp.adapt_limit, std::memory_order_relaxed);
          }
        },
        t, true);  // a stop asked for tries no further assignment
  }

  // Hands one counted trial to the counters, the listing and the store; true
  // when the search must stop for the driver (every test line indexed).
  bool take(const tric_trial& s) {
    auto& ts = run.ts;
    auto& tp = run.tp;
    auto& io = run.io;
    if (s.V > tp.adapt_limit) return false;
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

  // Keeps the position of the search (the assignment, its unsolved system and
  // the line set) in the shared records.
  void keep_position(int index, int set_no) {
    auto& ts = run.ts;
    int assign[6];
    to_rows(index, assign);
    float a_line = 0, q5[6] = {}, q5p[6] = {};
    int state = 0;
    lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
    float m[36] = {}, rhs[7] = {};
    amb_system(m, rhs, q5, a_line, assign);
    std::memcpy(ts.tric_matrix_saved, m, sizeof ts.tric_matrix_saved);
    for (int j = 1; j <= 5; ++j) ts.tric_rhs_saved[j] = rhs[j];
    for (int j = 1; j <= 5; ++j) ts.tric_rhs0[j] = rhs[j];
    int ok = 0;
    pw84(m, 5, rhs, ok);  // the kept inverse
    std::memcpy(ts.tric_matrix, m, sizeof ts.tric_matrix);
    for (int p = 0; p <= 5; ++p) ts.tric_assign[p] = assign[p];
    run.tp.tric_lineset = set_no;
  }

  // Hands on the trials found, in order, up to a complete one: true when
  // suspended there (the driver evaluates the store and calls again).
  bool hand_on_some(tric_work& w) {
    while (w.next < w.found.size()) {
      const tric_trial& s = w.found[w.next++];
      if (take(s)) {
        keep_position(s.assignment, s.set_no);
        run.tp.tric_assign_on = 1;
        run.ts.rerun_flag = 1;
        w.bound = run.tp.adapt_limit;
        return true;
      }
    }
    return false;
  }

  // Every assignment tried: the end of the search.
  void finish() {
    keep_position(static_cast<int>(assignments().size()) - 1, 1);
    run.tp.tric_assign_on = 0;
    run.ts.rerun_flag = 0;
    run.tric.work.reset();
  }

  // True when the line sets exist (six lines at least); sets line 1 as the
  // base line.
  bool line_sets() {
    auto& ts = run.ts;
    float a_line = 0, q5[6] = {}, q5p[6] = {};
    int state = 0;
    lines(ts.sin2_obs, a_line, q5, state, q5p, ts.n_lines);
    if (state == 0) {
      run.tp.tric_assign_on = 0;
      ts.rerun_flag = 0;
      run.tric.work.reset();
      return false;
    }
    ts.base_line[1] = a_line;
    for (int p = 1; p <= 5; ++p) ts.tric_q5[p] = q5[p];
    return true;
  }

  void start() {
    if (!line_sets()) return;
    auto w = std::make_shared<tric_work>();
    w->problem = problem_values(run.ts, run.tp);
    run.tric.work = w;
    find(*w, 0, 0);
    if (!suspended) finish();
  }

  // The next call after a suspension: the rest of the trials found, or, when
  // they are not at hand (or the problem has changed), a new search from the
  // kept position.
  void resume() {
    auto& ts = run.ts;
    auto& tp = run.tp;
    if (tp.tric_assign_on == 0) {  // the assignments have all been tried
      ts.rerun_flag = 0;
      return;
    }
    if (!line_sets()) return;
    auto w = run.tric.work;
    if (w && w->next > 0 && w->next <= w->found.size() && !(tp.adapt_limit > w->bound) &&
        w->problem == problem_values(ts, tp)) {
      const tric_trial& last = w->found[w->next - 1];
      int assign[6];
      to_rows(last.assignment, assign);
      bool same = last.set_no == tp.tric_lineset;
      for (int p = 1; p <= 5; ++p) same = same && assign[p] == ts.tric_assign[p];
      if (same) {
        if (!hand_on_some(*w)) finish();
        return;
      }
    }
    const auto& table = assignments();
    int from = -1;
    for (std::size_t i = 0; i < table.size() && from < 0; ++i) {
      bool same = true;
      for (int p = 1; p <= 5; ++p) same = same && table[i][static_cast<std::size_t>(p)] == ts.tric_assign[p];
      if (same) from = static_cast<int>(i);
    }
    if (from < 0) {  // no assignment of the table: nothing to resume
      tp.tric_assign_on = 0;
      ts.rerun_flag = 0;
      run.tric.work.reset();
      return;
    }
    w = std::make_shared<tric_work>();
    w->problem = problem_values(ts, tp);
    run.tric.work = w;
    find(*w, from, tp.tric_lineset);
    if (!suspended) finish();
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
    call.resume();
    return;
  }
  run.tric.work.reset();
  if (ts.tric_phase != 2 && ts.tric_phase != 3) {
    emit(run.io, all4, ffmt("(' ** TRICLINIC TEST ***************** MAX. VOLUME=',F6.0)", ts.VOL));
    ts.stage = 6;
    ts.n_stored = 0;
    tp.tric_assign_on = 0;
    tp.adapt_limit = ts.VOL;
    tp.adapt_sum = 0;
    tp.adapt_count = 0;
    short_test(ts, tp, run.io, threads);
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
  tp.tric_lineset = 1;
  call.start();
}

}  // namespace plinnar
