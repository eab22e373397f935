// bextral_parallel: the edge searches on all processors with the order of one.
//
// The first-level boxes of a search are cut into rows (the innermost loop of
// the first level). Each row is explored on any thread, in a private copy of
// the search state, as if no candidate had been accepted: every box that
// passes the index tests is recorded in depth-first order with its level and
// lower edges, and every box kept at the seventh level with its candidate
// lists. The rows are then replayed on the calling thread in their order: the
// tests that depend on what the refinement accepted (the proximity to the last
// accepted candidate, the volume ceiling) are made there, a skipped box takes
// its subtree with it, and the candidates go to affpar in the order of a
// sequential search. Listings, result files and window lines are therefore the
// same for any number of threads.
#pragma once
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bextral.h"

namespace bextral::parallel {

struct rec_node {
  int level = 0;
  float e[4]{};   // lower edges of the box (parameters in the search's order)
  int leaf = -1;  // index of its candidate lists when kept at level 7
  int row_box = 0;  // first-level box of the row it belongs to
};

struct rec_leaf {
  int nunind = 0;
  std::vector<int> ncand;  // per line 1..nfirst
  std::vector<int> hkl;    // the triples, line after line
};

struct row_record {
  std::vector<rec_node> nodes;
  std::vector<rec_leaf> leaves;
  std::vector<std::array<int, 9>> limits;  // index limits of each first-level box of the row
  // The records' memory. A search whose records may outgrow memory (few lines
  // index almost every box) stops recording once `bytes` passes `budget` and
  // sets `overflow`; its replay then searches the row itself, as a sequential
  // search would, on the calling thread (same results, memory bounded).
  std::size_t bytes = 0;
  std::size_t budget = 0;  // 0: no bound
  bool overflow = false;
  // Counts a node recorded; false (overflow set) when the budget is spent.
  bool room(std::size_t more = sizeof(rec_node)) {
    bytes += more;
    if (budget != 0 && bytes > budget) overflow = true;
    return !overflow;
  }
};

// The records a chunk of rows may hold in all (bytes); a chunk that would
// hold more leaves its last rows to the replay. Tests make it small.
inline std::size_t& chunk_record_budget() {
  static std::size_t b = std::size_t{4} << 20;
  return b;
}

inline void save_limits(const dichotomy_common_t& c, std::array<int, 9>& l) {
  l = {c.hmax5, c.hmax, c.hmaxall, c.kmax5, c.kmax, c.kmaxall, c.lmax5, c.lmax, c.lmaxall};
}
inline void load_limits(dichotomy_common_t& c, const std::array<int, 9>& l) {
  c.hmax5 = l[0]; c.hmax = l[1]; c.hmaxall = l[2];
  c.kmax5 = l[3]; c.kmax = l[4]; c.kmaxall = l[5];
  c.lmax5 = l[6]; c.lmax = l[7]; c.lmaxall = l[8];
}

inline void record_leaf(const dichotomy_state& ws, row_record& r, rec_node& n) {
  rec_leaf leaf;
  const int nfirst = ws.jcount.nfirst;
  leaf.nunind = ws.baf.nunind[7];
  leaf.ncand.resize(static_cast<std::size_t>(nfirst) + 1);
  for (int j = 1; j <= nfirst; ++j) {
    const int cnt = ws.baf.ncand[j][7];
    leaf.ncand[static_cast<std::size_t>(j)] = cnt;
    for (int m = 1; m <= cnt; ++m)
      for (int q = 1; q <= 3; ++q) leaf.hkl.push_back(ws.baf.hklc[j][m][7][q]);
  }
  n.leaf = static_cast<int>(r.leaves.size());
  r.room(sizeof(rec_leaf) + (leaf.ncand.size() + leaf.hkl.size()) * sizeof(int));
  r.leaves.push_back(std::move(leaf));
}

inline void load_leaf(dichotomy_state& st, const rec_leaf& leaf) {
  const int nfirst = st.jcount.nfirst;
  st.baf.nunind[7] = leaf.nunind;
  std::size_t p = 0;
  for (int j = 1; j <= nfirst; ++j) {
    const int cnt = leaf.ncand[static_cast<std::size_t>(j)];
    st.baf.ncand[j][7] = cnt;
    for (int m = 1; m <= cnt; ++m)
      for (int q = 1; q <= 3; ++q) st.baf.hklc[j][m][7][q] = leaf.hkl[p++];
  }
}

// The private states of the threads: made once (they are large) and given the
// search's inputs at every call; their lists are their own.
inline std::vector<dichotomy_state*> worker_states(dichotomy_state& st, int threads) {
  static std::vector<std::unique_ptr<dichotomy_state>> pool;
  while (static_cast<int>(pool.size()) < threads) {
    keep_alive(st.win);  // each state is large: the first call takes a moment
    pool.push_back(new_dichotomy_state());
  }
  std::vector<dichotomy_state*> out;
  for (int t = 0; t < threads; ++t) {
    dichotomy_state& w = *pool[static_cast<std::size_t>(t)];
    w.c = st.c;
    w.jcount = st.jcount;
    w.amaxdd = st.amaxdd;
    w.mono = st.mono;
    w.vpi = st.vpi;
    w.win.on_idle = nullptr;
    w.win.ctx = nullptr;
    w.win.clock_ms = nullptr;
    out.push_back(&w);
  }
  return out;
}

// Worker 0 runs on the calling thread: while its chunks run, the program's
// window repaints through it (see keep_alive). Cleared again at the end.
struct calling_thread_repaints {
  dichotomy_state& w;
  calling_thread_repaints(dichotomy_state& worker0, dichotomy_state& st) : w(worker0) {
    w.tri_main = &st;
    w.win.on_idle = st.win.on_idle;
    w.win.ctx = st.win.ctx;
    w.win.clock_ms = st.win.clock_ms;
    w.win.last_shown_ms = 0;
  }
  ~calling_thread_repaints() {
    w.tri_main = nullptr;
    w.win.on_idle = nullptr;
    w.win.ctx = nullptr;
    w.win.clock_ms = nullptr;
  }
};

// Explores rows 0..rows-1 on the runner (explore(ws, row, record)) and replays
// them in order on this thread (replay(row, record)). One search at a time:
// the searches run on the program's one thread.
// `bounded`: the search keeps to the records' budget (see row_record) and
// its replay searches a row left to it (record.overflow) itself.
template <class Explore, class Replay>
void run_rows(dichotomy_state& st, long long rows, Explore&& explore, Replay&& replay, bool bounded = false) {
  if (rows <= 0) return;
  const int threads = runner_threads();
  const std::vector<dichotomy_state*> ws = worker_states(st, threads);
  const calling_thread_repaints repaint(*ws[0], st);
  const int slots = 4 * threads;
  // Chunks of rows: most rows end at their first tests, so a chunk holds
  // enough of them to outweigh the hand-over between threads.
  const long long chunk = std::max(1LL, std::min(256LL, rows / (16LL * threads)));
  std::vector<std::vector<row_record>> recs(static_cast<std::size_t>(slots));
  parallel_ordered(
      rows, chunk, slots,
      [&](long long first, long long last, int worker, int slot) {
        auto& v = recs[static_cast<std::size_t>(slot)];
        v.assign(static_cast<std::size_t>(last - first), row_record{});
        const std::size_t budget = bounded ? chunk_record_budget() : 0;
        std::size_t used = 0;
        bool full = false;  // a row overflowed: the rows after it are the replay's too
        for (long long r = first; r < last; ++r) {
          row_record& rec = v[static_cast<std::size_t>(r - first)];
          if (full) {
            rec.overflow = true;
            continue;
          }
          rec.budget = budget == 0 ? 0 : budget > used ? budget - used : 1;
          keep_alive(ws[static_cast<std::size_t>(worker)]->win);  // worker 0: the calling thread
          explore(*ws[static_cast<std::size_t>(worker)], r, rec);
          if (rec.overflow) {
            rec = row_record{};
            rec.overflow = full = true;
          }
          used += rec.bytes;
        }
      },
      [&](long long first, long long last, int slot) {
        auto& v = recs[static_cast<std::size_t>(slot)];
        for (long long r = first; r < last; ++r) {
          keep_alive(st.win);
          if (!run_stopped(st)) replay(r, v[static_cast<std::size_t>(r - first)]);
        }
      },
      0, true);  // a stop asked for starts no further chunk
}

}  // namespace bextral::parallel
