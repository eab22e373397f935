// The triclinic search: hypotheses on the first two lines, the dichotomy of
// the six coefficients of Q(hkl) = A h2 + B k2 + C l2 + D hk + E kl + F hl,
// the index tests of its boxes, the final subdivision and the candidates.
//
// The first-level boxes of a run are cut into F scans (rows), grouped by their
// (A, B, C, D) box and its E loop. On more than one thread, batches of these
// groups are explored on the runner in private states with the found-cell list,
// the volume ceiling and the solutions as the replay last published them. A
// worker refines its own candidates on trial: one rejected without a mark (the
// usual fate: a cell already found, too few lines, a figure of merit too low)
// leaves its state as the program's thread would; one that changes the list,
// the solutions or the files it refines and writes on its own state, keeping
// what it wrote, and goes on with the group from there. The replay on the
// calling thread takes a group's counters, writing and changes as found when
// the published state was still the same (publishing the changes), explores a
// group itself only when its worker gave up a candidate (too many solutions
// end the run there), and has the groups explored before a change explored
// again, in a new round on the runner. The candidates therefore reach the
// refinement in the order of one thread, with the state that one thread would
// have.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "indexing/dichotomy/bextral.h"
#include "indexing/dichotomy/bextral_detail.h"
#include "indexing/dichotomy/bextral_index.h"
#include "indexing/dichotomy/bextral_parallel.h"

namespace bextral {

namespace {

using i64 = std::int64_t;
constexpr float eps = 1.0e-8f;
constexpr float w1 = 0.0027f;
constexpr float w7 = 0.0000421875f;
enum { cA = 1, cB, cC, cD, cE, cF };

i64 img(const dichotomy_state& st, float x) { return static_cast<i64>(st.c.qscale * x); }

void setc(const dichotomy_state& st, level_box& b, int x, float lo, float hi) {
  b.lo[x] = lo;
  b.hi[x] = hi;
  b.ilo[x] = img(st, lo);
  b.ihi[x] = img(st, hi);
}

// The lists of the triclinic tests: count min(n + 1, 200), a full list's last
// place taking every further triple.
void append1(dichotomy_state& st, int j, int h, int k, int l) {
  auto& b = st.baf;
  int& n = b.ncand[j][1];
  n = std::min(n + 1, max_cand);
  b.hklc[j][n][1][1] = h;
  b.hklc[j][n][1][2] = k;
  b.hklc[j][n][1][3] = l;
}

void append_mt(dichotomy_state& st, int j, int h, int k, int l) {
  auto& m = st.mt;
  int& n = m.nmt[j];
  n = std::min(n + 1, max_cand);
  m.hklmt[j][n][1] = h;
  m.hklmt[j][n][2] = k;
  m.hklmt[j][n][3] = l;
}

// The reflection sets, h outermost, one triple of every Friedel pair.
template <class Fn>
void full_set(int hmax, int kmax, int lmax, int sum, Fn&& fn) {
  for (int h = 0; h <= hmax; ++h)
    for (int k = h >= 1 ? -kmax : 0; k <= kmax; ++k) {
      if (h + std::abs(k) > sum) continue;
      for (int l = (h == 0 && k == 0) ? 0 : -lmax; l <= lmax; ++l) {
        if (h == 0 && k == 0 && l == 0) continue;
        if (h + std::abs(k) + std::abs(l) > sum) continue;
        fn(h, k, l);
      }
    }
}

template <class Fn>
void f_part(int hmax, int kmax, int lmax, Fn&& fn) {
  for (int h = 1; h <= hmax; ++h)
    for (int k = -kmax; k <= kmax; ++k) {
      if (h + std::abs(k) > 8) continue;
      for (int l = -lmax; l <= lmax; ++l) {
        if (l == 0 || h + std::abs(k) + std::abs(l) > 9) continue;
        fn(h, k, l);
      }
    }
}

int n5_lines(const dichotomy_state& st) { return std::min(st.n5.n5a, st.c.nlines); }

// The triples of one reflection set in the set's order, with the parts of
// their Q ranges that A..D give over a box. A first-level E loop runs many F
// scans over one (A, B, C, D) box, so the parts are kept while A..D and the
// set stay the same; a box's ranges then add the E and F terms. Integer sums
// of the same products: the same values as tri_qrange.
enum class tri_set_kind { full6, full9, f_part };

struct tri_table {
  bool valid = false;
  int key[4]{};  // hmax, kmax, lmax, kind
  std::vector<int> h, k, l;
  std::vector<i64> kl, hl;
  bool parts = false;
  i64 lo[5]{}, hi[5]{};  // the A..D bounds the parts hold (1..4)
  std::vector<i64> pmin, pmax;
};

// The table of a set, its A..D parts brought to the box lo..hi.
tri_table& table_of(tri_table& t, tri_set_kind kind, int hm, int km, int lm, const i64* lo, const i64* hi) {
  const int key[4] = {hm, km, lm, static_cast<int>(kind)};
  if (!t.valid || !std::equal(key, key + 4, t.key)) {
    t.h.clear(), t.k.clear(), t.l.clear(), t.kl.clear(), t.hl.clear();
    auto add = [&](int h, int k, int l) {
      t.h.push_back(h), t.k.push_back(k), t.l.push_back(l);
      t.kl.push_back(i64(k) * l), t.hl.push_back(i64(h) * l);
    };
    if (kind == tri_set_kind::f_part)
      f_part(hm, km, lm, add);
    else
      full_set(hm, km, lm, kind == tri_set_kind::full6 ? 6 : 9, add);
    std::copy(key, key + 4, t.key);
    t.valid = true;
    t.parts = false;
  }
  bool same = t.parts;
  for (int x = cA; x <= cD && same; ++x) same = t.lo[x] == lo[x] && t.hi[x] == hi[x];
  if (!same) {
    const std::size_t n = t.h.size();
    t.pmin.resize(n), t.pmax.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      const i64 h = t.h[i], k = t.k[i], l = t.l[i];
      const i64 hh = h * h, kk = k * k, ll = l * l, hk = h * k;
      t.pmin[i] = hh * lo[cA] + kk * lo[cB] + ll * lo[cC] + hk * (hk < 0 ? hi[cD] : lo[cD]);
      t.pmax[i] = hh * hi[cA] + kk * hi[cB] + ll * hi[cC] + hk * (hk < 0 ? lo[cD] : hi[cD]);
    }
    for (int x = cA; x <= cD; ++x) t.lo[x] = lo[x], t.hi[x] = hi[x];
    t.parts = true;
  }
  return t;
}

// The tables of this thread: trihkl's two sets, the two F-free caches'.
struct tri_tables {
  tri_table full6, full9, fpart_short, fpart_long;
};
tri_tables& thread_tables() {
  thread_local tri_tables t;
  return t;
}

// The F part of the long set, with its table: the short set's where both
// have the same limits (the same triples in the same order), so that the
// F-free parts of a box are worked out once.
struct long_f_part {
  tri_f_cache& cache;
  tri_table& table;
};
long_f_part long_part(dichotomy_state& st, tri_tables& tt) {
  const auto& c = st.c;
  if (c.hmax == c.hmax5 && c.kmax == c.kmax5 && c.lmax == c.lmax5) return {st.fcache_short, tt.fpart_short};
  return {st.fcache_long, tt.fpart_long};
}

// A full set with the Q range of each triple over the box lo..hi, in the
// set's order, from its table.
auto tabled(tri_table& t, const i64* lo, const i64* hi) {
  return [&t, lo, hi](auto&& fn) {
    const i64 elo = lo[cE], ehi = hi[cE], flo = lo[cF], fhi = hi[cF];
    const std::size_t n = t.h.size();
    for (std::size_t i = 0; i < n; ++i) {
      const i64 kl = t.kl[i], hl = t.hl[i];
      fn(t.h[i], t.k[i], t.l[i], t.pmin[i] + kl * (kl < 0 ? ehi : elo) + hl * (hl < 0 ? fhi : flo),
         t.pmax[i] + kl * (kl < 0 ? elo : ehi) + hl * (hl < 0 ? flo : fhi));
    }
  };
}

// The triples with h >= 1, l != 0 of the limits, with their Q ranges over the
// box, through the row's cache of their F-free parts (integer sums: the same
// values as tri_qrange).
auto cached_f_part(tri_f_cache& cc, tri_table& tt, const i64* lo, const i64* hi, int hm, int km, int lm) {
  bool same = cc.valid && cc.lim[0] == hm && cc.lim[1] == km && cc.lim[2] == lm;
  for (int x = cA; x <= cE && same; ++x) same = cc.lo[x] == lo[x] && cc.hi[x] == hi[x];
  if (!same) {
    const tri_table& t = table_of(tt, tri_set_kind::f_part, hm, km, lm, lo, hi);
    if (!(cc.valid && cc.lim[0] == hm && cc.lim[1] == km && cc.lim[2] == lm)) cc.h = t.h, cc.k = t.k, cc.l = t.l;
    const std::size_t n = t.h.size();
    cc.pmin.resize(n), cc.pmax.resize(n);
    const i64 elo = lo[cE], ehi = hi[cE];
    for (std::size_t i = 0; i < n; ++i) {
      const i64 kl = t.kl[i];
      cc.pmin[i] = t.pmin[i] + kl * (kl < 0 ? ehi : elo);
      cc.pmax[i] = t.pmax[i] + kl * (kl < 0 ? elo : ehi);
    }
    for (int x = cA; x <= cE; ++x) cc.lo[x] = lo[x], cc.hi[x] = hi[x];
    cc.lim[0] = hm, cc.lim[1] = km, cc.lim[2] = lm;
    cc.valid = true;
  }
  const i64 flo = lo[cF], fhi = hi[cF];
  return [&cc, flo, fhi](auto&& fn) {
    const std::size_t n = cc.h.size();
    for (std::size_t i = 0; i < n; ++i) {
      const i64 hl = i64(cc.h[i]) * cc.l[i];
      fn(cc.h[i], cc.k[i], cc.l[i], cc.pmin[i] + hl * (hl < 0 ? fhi : flo), cc.pmax[i] + hl * (hl < 0 ? flo : fhi));
    }
  };
}

// The windows of lines j0..j1: index::accepts(c, j, qmin, qmax) is
// qmin <= U[j] && qmax >= L[j]. Where neither end goes down with j (lines in
// order of Q and of width), the lines a range meets are consecutive: from the
// first with U >= qmin (every line before it has U < qmin) up to the last
// with L <= qmax (every later one has L > qmax). A triple's lines are each
// given their own list, so the order in which one triple meets them does not
// change any list.
struct line_windows {
  int j0, j1;
  bool sorted = true;
  i64 U[max_lines + 2], L[max_lines + 2];

  line_windows(const dichotomy_common_t& c, int a, int b) : j0(a), j1(b) {
    for (int j = j0; j <= j1; ++j) {
      U[j] = i64(c.iqobs[j]) + c.idqobs[j];
      L[j] = i64(c.iqobs[j]) - c.idqobs[j];
      if (j > j0 && (U[j] < U[j - 1] || L[j] < L[j - 1])) sorted = false;
    }
  }
  // fn(j) for every line j0..j1 the range meets, j going up.
  template <class Fn>
  void each(i64 qmin, i64 qmax, Fn&& fn) const {
    if (!sorted) {
      for (int j = j0; j <= j1; ++j)
        if (qmin <= U[j] && qmax >= L[j]) fn(j);
      return;
    }
    int lo = j0, hi = j1 + 1;
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (U[mid] < qmin)
        lo = mid + 1;
      else
        hi = mid;
    }
    for (int j = lo; j <= j1 && L[j] <= qmax; ++j) fn(j);
  }
};

template <class Set>
void short_pass(dichotomy_state& st, bool reusable, Set&& set) {
  const auto& c = st.c;
  const int n5 = n5_lines(st);
  const line_windows lw(c, 1, n5);
  set([&](int h, int k, int l, i64 qmin, i64 qmax) {
    if (!(qmin - c.idqobs[n5] <= c.iqobs[n5] && c.iqobs[1] <= c.idqobs[1] + qmax)) return;
    lw.each(qmin, qmax, [&](int j) {
      append1(st, j, h, k, l);
      if (reusable && h * l == 0) append_mt(st, j, h, k, l);
    });
  });
}

template <class Set>
void long_pass(dichotomy_state& st, bool reusable, Set&& set) {
  const auto& c = st.c;
  const int nl = c.nlines, nfirst = st.jcount.nfirst, n5b = st.n5.n5b;
  const line_windows lw(c, n5b, nl), beyond(c, nl + 1, nfirst);
  set([&](int h, int k, int l, i64 qmin, i64 qmax) {
    if (!(qmin - c.idqobs[nl] <= c.iqobs[nl] && (nfirst <= nl || c.iqobs[nfirst] <= c.idqobs[nfirst] + qmax))) return;
    auto take = [&](int j) {
      append1(st, j, h, k, l);
      if (reusable && h * l == 0) append_mt(st, j, h, k, l);
    };
    if (nl >= n5b && c.iqobs[n5b] <= c.idqobs[n5b] + qmax) lw.each(qmin, qmax, take);
    if (nfirst > nl) beyond.each(qmin, qmax, take);
  });
}

void count_short(dichotomy_state& st) {
  auto& b = st.baf;
  for (int j = 1; j <= n5_lines(st); ++j)
    if (b.ncand[j][1] == 0 && ++b.nunind[1] == st.c.nimp1) return;
}

}  // namespace

void tri_qrange(const std::int64_t* lo, const std::int64_t* hi, int h, int k, int l, std::int64_t& qmin,
                std::int64_t& qmax) {
  const i64 hh = i64(h) * h, kk = i64(k) * k, ll = i64(l) * l, hk = i64(h) * k, kl = i64(k) * l, hl = i64(h) * l;
  qmin = hh * lo[cA] + kk * lo[cB] + ll * lo[cC] + hk * (hk < 0 ? hi[cD] : lo[cD]) + kl * (kl < 0 ? hi[cE] : lo[cE]) +
         hl * (hl < 0 ? hi[cF] : lo[cF]);
  qmax = hh * hi[cA] + kk * hi[cB] + ll * hi[cC] + hk * (hk < 0 ? lo[cD] : hi[cD]) + kl * (kl < 0 ? lo[cE] : hi[cE]) +
         hl * (hl < 0 ? lo[cF] : hi[cF]);
}

void trihkl(dichotomy_state& st, const std::int64_t* lo, const std::int64_t* hi) {
  auto& c = st.c;
  auto& b = st.baf;
  st.mt.mtflag = 0;
  b.nunind[1] = 0;
  for (int j = 1; j <= st.jcount.nfirst; ++j) {
    b.ncand[j][1] = 0;
    st.mt.nmt[j] = 0;
  }
  tri_tables& tt = thread_tables();
  short_pass(st, true, tabled(table_of(tt.full6, tri_set_kind::full6, c.hmax5, c.kmax5, c.lmax5, lo, hi), lo, hi));
  count_short(st);
  // Always to the end: the next boxes of the F scan start from these lists.
  long_pass(st, true, tabled(table_of(tt.full9, tri_set_kind::full9, c.hmax, c.kmax, c.lmax, lo, hi), lo, hi));
}

void trihklb(dichotomy_state& st, const std::int64_t* lo, const std::int64_t* hi) {
  auto& c = st.c;
  auto& b = st.baf;
  b.nunind[1] = 0;
  for (int j = 1; j <= st.jcount.nfirst; ++j) b.ncand[j][1] = st.mt.nmt[j];
  tri_tables& tt = thread_tables();
  short_pass(st, false, cached_f_part(st.fcache_short, tt.fpart_short, lo, hi, c.hmax5, c.kmax5, c.lmax5));
  count_short(st);
  if (b.nunind[1] == c.nimp1) return;
  const long_f_part lp = long_part(st, tt);
  long_pass(st, false, cached_f_part(lp.cache, lp.table, lo, hi, c.hmax, c.kmax, c.lmax));
}

void trihkl1(dichotomy_state& st, const std::int64_t* lo, const std::int64_t* hi, int level) {
  index::narrow(st, level, [&](int h, int k, int l, i64& qmin, i64& qmax) { tri_qrange(lo, hi, h, k, l, qmin, qmax); });
}

level_box& tri_box(dichotomy_state& st, int level) {
  switch (level) {
    case 1: return st.a1a3.box1;
    case 2: return st.a1a3.box2;
    case 3: return st.a1a3.box3;
    case 4: return st.tr.box4;
    case 5: return st.a5a7.box5;
    case 6: return st.a5a7.box6;
    case 7: return st.a5a7.box7;
    default: return st.bidon.boxf;
  }
}

namespace {

// The stage stops with the run, or at the time limit of bextral.ini.
bool tri_stop(const dichotomy_state& st) { return st.win.stopped || st.win.tri_timed_out || st.win.tri_stop_asked; }

// The progress line of a long domain, every 10 s, in the program's window.
void tri_progress(dichotomy_state& m, long long now) {
  windows_module& w = m.win;
  if (now < w.tri_next_line_ms) return;
  w.tri_next_line_ms = now + 10000;
  mess(w, ffmt("('  DOMAIN',F10.2,' -',F10.2,' A**3:',I12,' ROWS OF BOXES TESTED,',I4,' SOLUTION(S) SO FAR')",
               w.tri_low, w.tri_high, w.tri_rows, m.jcount.nsol - w.tri_solutions));
}

// One first-level row done on the calling thread: the time limit and the
// progress line.
void tri_tick(dichotomy_state& st) {
  windows_module& w = st.win;
  ++w.tri_rows;
  if ((w.tri_rows & 63) != 0) return;
  if (run_stop_requested()) w.tri_stop_asked = true;
  const long long now = window_clock_ms(w);
  if (w.tri_deadline_ms > 0 && now >= w.tri_deadline_ms) {
    w.tri_timed_out = true;
    return;
  }
  tri_progress(st, now);
}

// The same inside a row (its halving levels can take long), once every 256
// calls: the time limit on every thread, the progress line from the program's
// thread (the state `shown` it reports on; null on the other threads).
void tri_clock(dichotomy_state& st, dichotomy_state* shown) {
  windows_module& w = st.win;
  if ((++w.tri_checks & 255) != 0) return;
  if (w.tri_halt && w.tri_halt->load(std::memory_order_relaxed)) w.stopped = true;
  if (run_stop_requested()) w.tri_stop_asked = true;
  if (w.tri_deadline_ms <= 0 && !shown) return;
  const long long now = window_clock_ms(w);
  if (w.tri_deadline_ms > 0 && now >= w.tri_deadline_ms) w.tri_timed_out = true;
  if (shown) tri_progress(*shown, now);
}

// What the search and the refinement of its candidates read that a candidate
// may change: the found-cell list, the volume ceiling, the solutions found and
// the refinement's counts.
struct tri_found {
  int nsto = 0, nstored = 0;
  float stq[max_found + 1][7]{};
  float stcell[max_found + 1][7]{};
  float v2lim = 0, volmax = 0;
  solut_t solut;
  int nsol = 0, ncalls = 0;

  void take(const dichotomy_state& st) {
    nsto = st.tr.nsto;
    nstored = st.tr.nstored;
    for (int i = 1; i <= nsto; ++i)
      for (int x = 1; x <= 6; ++x) {
        stq[i][x] = st.aas.stq[i][x];
        stcell[i][x] = st.aas.stcell[i][x];
      }
    v2lim = st.vmax.v2lim;
    volmax = st.c.volmax;
    solut = st.solut;
    nsol = st.jcount.nsol;
    ncalls = st.affpar_mem.ncalls;
  }
  void give(dichotomy_state& st) const {
    st.tr.nsto = nsto;
    st.tr.nstored = nstored;
    for (int i = 1; i <= nsto; ++i)
      for (int x = 1; x <= 6; ++x) {
        st.aas.stq[i][x] = stq[i][x];
        st.aas.stcell[i][x] = stcell[i][x];
      }
    st.vmax.v2lim = v2lim;
    st.c.volmax = volmax;
    st.solut = solut;
    st.jcount.nsol = nsol;
    st.affpar_mem.ncalls = ncalls;
  }
};

// That state as the program's thread last left it (parallel runs only).
struct tri_shared {
  std::mutex m;
  // Raised under the lock after the copy; read without it where a row only
  // needs to know whether its copy is still the current one.
  std::atomic<int> gen{0};
  // Raised when the run or the stage has ended on the program's thread (too
  // many solutions, a stop, the time limit): the workers' searches end too.
  std::atomic<bool> halt{false};
  tri_found found;

  void publish(const dichotomy_state& st) {
    std::lock_guard<std::mutex> lock(m);
    found.take(st);
    gen.fetch_add(1, std::memory_order_release);
  }
  // Brings a worker's copy up to date; returns the generation it holds (any
  // other value of `have`, such as -1, asks for the copy).
  int take(dichotomy_state& ws, int have) {
    if (have == gen.load(std::memory_order_acquire)) return have;
    std::lock_guard<std::mutex> lock(m);
    if (have != gen) found.give(ws);
    return gen;
  }
};

// What a worker's group wrote and changed, from a candidate on: taken over by
// the program's thread when the group's turn comes (and its state is still
// the one the group started from).
struct tri_written {
  // The listing, .ucp and window lines written, cut after each solution
  // accepted (when the program saves the files).
  struct part {
    std::string ind, ucp;
    std::vector<std::string> lines;
    bool solution = false;
  };
  std::vector<part> parts;
  tri_found found;
  bool accepted = false;  // a cell of this stage accepted

  // What the state wrote since the last cut, moved out of it.
  void cut(dichotomy_state& st, bool solution) {
    if (!solution && st.ind.empty() && st.ucp.empty() && st.win.lines.empty()) return;
    parts.push_back({std::move(st.ind), std::move(st.ucp), std::move(st.win.lines), solution});
    st.ind.clear();
    st.ucp.clear();
    st.win.lines.clear();
  }
};

struct tri_fork;
struct tri_items;

struct tri_run {
  dichotomy_state& st;
  // On a worker: candidates refined on trial (affpar_memory), the exploration
  // stopped at the first one that would change the found-cell list, the
  // solutions or the result files, unless `writes` is set.
  bool explore = false;
  bool abort = false;             // set when an exploration met such a candidate
  tri_shared* shared = nullptr;   // told of every change of what it holds (parallel runs)
  long long cands = 0;            // candidates reached so far
  // Candidates a worker already refined and rejected, from the same state:
  // the program's thread passes over them (their rejection changed nothing).
  long long skip = 0;
  // On a worker: the generation of the published state its copy holds; once
  // the replay has published another, the group will be explored again, and
  // the worker refines no further candidate of it (`stale`).
  const std::atomic<int>* gen = nullptr;
  int have = 0;
  bool stale = false;
  // On a worker of a parallel run: the subtrees below the third level of a
  // first-level box are shared with the threads that wait (below_first_level);
  // while the box's second and third levels are walked, the third-level boxes
  // that pass are collected in `collect` instead of being halved.
  tri_fork* fork = nullptr;
  tri_items* collect = nullptr;
  // A worker's own group: such a candidate is refined and written on its own
  // state, which the group goes on with; `changed` tells that one was, and
  // `written` takes what the state wrote up to each solution accepted.
  bool writes = false;
  bool changed = false;
  bool accepted = false;
  tri_written* written = nullptr;
  // On a subtree of a shared box (item `item`): the first item that stopped at
  // a candidate. The items after it are explored again from the state that
  // candidate leaves, so the walk of such an item ends as soon as it knows.
  const std::atomic<long long>* stopped_at = nullptr;
  long long item = 0;
};

// On a worker: whether the published state its copy holds has changed since
// (the group is explored again from the new state); the walk is given up.
bool gone_stale(tri_run& R) {
  if (R.explore && !R.abort && R.gen && R.gen->load(std::memory_order_relaxed) != R.have) R.abort = R.stale = true;
  return R.stale;
}

// Whether the walk ends here: stopped, given up, gone stale, or passed over
// (an item after one that stopped its share).
bool walk_ends(tri_run& R) {
  gone_stale(R);
  if (R.stopped_at && R.stopped_at->load(std::memory_order_relaxed) < R.item) R.abort = true;
  return R.abort || tri_stop(R.st);
}

enum class act { go, next, leave, end_level };

void watch(const tri_run& R, const level_box& x, int level) {
  detail::tri_track* w = detail::tri_watch;
  if (!w || R.explore) return;
  for (int k = 1; k <= 6; ++k)
    if (!(x.lo[k] <= w->q[k] && w->q[k] <= x.hi[k])) return;
  w->deepest = std::max(w->deepest, level);
}

// Relations worked out in the A sweep: D from A, or B from A.
act rel_a(const dichotomy_state& st, level_box& x) {
  const auto& tr = st.tr;
  const float t = tr.tcross, dhi = st.amax.dhi;
  if (tr.irda == 1) {
    float dl = x.lo[cA] - tr.qrda - tr.erd, dh = x.hi[cA] - tr.qrda + tr.erd;
    const float m = std::min(std::fabs(dl), std::fabs(dh));
    if (m > dhi) return dl >= 0 ? act::end_level : act::next;
    dl = std::max(dl, -dhi);
    dh = std::min(dh, dhi);
    if (m * m >= t * x.hi[cA] * x.hi[cB]) return dl >= 0 ? act::end_level : act::next;
    setc(st, x, cD, dl, dh);
  } else if (tr.irba == 1) {
    float bl = tr.qsab - x.hi[cA] - tr.esab;
    if (bl > st.amax.bhi) return act::next;
    const float bh = tr.qsab - x.lo[cA] + tr.esab;
    if (bl > x.hi[cA]) return act::next;
    if (bh <= 0) return act::end_level;
    if (bl <= 0) bl = st.amax.blo;
    const float d = x.lo[cD] - eps;
    if (d * d >= t * x.hi[cA] * bh) return act::next;
    setc(st, x, cB, bl, bh);
  }
  return act::go;
}

// Relations worked out in the B sweep: D from B, or D from A and B.
act rel_b(const dichotomy_state& st, level_box& x) {
  const auto& tr = st.tr;
  const float t = tr.tcross, dhi = st.amax.dhi;
  float dl, dh;
  const float wd = t * x.hi[cA] * x.hi[cB];
  if (tr.irdb == 1) {
    dl = x.lo[cB] - tr.qrdb - tr.erd;
    dh = x.hi[cB] - tr.qrdb + tr.erd;
    const float m = std::min(std::fabs(dl), std::fabs(dh));
    if ((m > dhi || m * m >= wd) && dl >= 0) return act::end_level;
  } else if (tr.irdab == 1) {
    dl = tr.qrdab - x.hi[cA] - x.hi[cB] - tr.erd;
    dh = tr.qrdab - x.lo[cA] - x.lo[cB] + tr.erd;
    const float m = std::min(std::fabs(dl), std::fabs(dh));
    if ((m > dhi || m * m >= wd) && dh <= 0) return act::leave;
  } else {
    return act::go;
  }
  const float m = std::min(std::fabs(dl), std::fabs(dh));
  if (m > dhi) return act::next;
  dl = std::max(dl, -dhi);
  dh = std::min(dh, dhi);
  if (m * m >= wd) return act::next;
  setc(st, x, cD, dl, dh);
  return act::go;
}

// E from B and C, in the C sweep. The first level leaves the sweep from E = 0
// on, the halving levels only above it.
act rel_c(const dichotomy_state& st, level_box& x, bool first_level) {
  const auto& tr = st.tr;
  if (tr.irebc != 1) return act::go;
  float el = x.lo[cC] + x.lo[cB] - tr.qrebc - tr.ere, eh = x.hi[cC] + x.hi[cB] - tr.qrebc + tr.ere;
  auto upward = [&] { return first_level ? el >= 0 : el > 0; };
  const float mu = std::min(std::fabs(el), std::fabs(eh));
  if (mu > tr.emax) return upward() ? act::leave : act::next;
  el = std::max(el, -tr.emax);
  eh = std::min(eh, tr.emax);
  const float f = el < 0 ? 4.0f : tr.tcross;
  const float mu2 = std::min(std::fabs(el), std::fabs(eh));
  if (mu2 * mu2 >= f * x.hi[cB] * x.hi[cC]) return upward() ? act::leave : act::next;
  setc(st, x, cE, el, eh);
  return act::go;
}

bool near_found(const dichotomy_state& st, const float* lo) {
  const auto& a = st.aas;
  for (int i = 1; i <= st.tr.nsto; ++i) {
    bool all = true;
    for (int x = 1; x <= 6 && all; ++x) all = std::fabs(lo[x] - a.stq[i][x]) < a.tolst[x];
    if (all) return true;
  }
  return false;
}

bool volume_rejects(dichotomy_state& st, const level_box& x) {
  volume(st, x.lo[1], x.lo[2], x.lo[3], x.lo[4], x.lo[5], x.lo[6], x.hi[1], x.hi[2], x.hi[3], x.hi[4], x.hi[5],
         x.hi[6]);
  return st.vmax.ivok == -1;
}

}  // namespace

// volume() over the boxes of one F scan, whose A..E stay the same: what does
// not depend on F is worked out once. Every product, sum and comparison is
// the one volume() makes, on the same operands in the same order (a hoisted
// product is the same float value), so the verdict is the same to the bit.
void tri_row_volume::start(const float* lo, const float* hi) {
  alo = lo[1], blo = lo[2], clo = lo[3], dlo = lo[4], elo = lo[5];
  ahi = hi[1], bhi = hi[2], chi = hi[3], dhi = hi[4], ehi = hi[5];
  emin = std::min(std::fabs(elo), std::fabs(ehi));
  emax = std::max(std::fabs(elo), std::fabs(ehi));
  g_alo_clo = 4 * alo * clo;
  inner_de = dhi * dhi < 4 * alo * blo && emax * emax < 4 * blo * clo;
  abc_hi = 4 * ahi * bhi * chi;
  abc_lo = 4 * alo * blo * clo;
  const float ds[2] = {dlo, dhi}, es[2] = {elo, ehi};
  for (int i = 0; i < 2; ++i) {
    aee_hi[i] = ahi * es[i] * es[i];
    aee_lo[i] = alo * es[i] * es[i];
    cdd_hi[i] = chi * ds[i] * ds[i];
    cdd_lo[i] = clo * ds[i] * ds[i];
    for (int j = 0; j < 2; ++j) {
      de[i][j] = ds[i] * es[j];
      const float f = ds[i] * es[j] / (2 * bhi);
      f_de[i][j] = f;
      g_de[i][j] = gdet(ahi, bhi, chi, ds[i], es[j], f);
    }
  }
  emin_dlo = emin * dlo;
  eea_hi = emax * emax * ahi;
  ddc_hi = dhi * dhi * chi;
  eea_lo = emin * emin * alo;
  ddc_lo = dlo * dlo * clo;
}

bool tri_row_volume::rejects(const vmax_t& v, float flo, float fhi) const {
  float gmax, gmin;
  if (fhi * fhi < g_alo_clo && inner_de) {
    const float ds[2] = {dlo, dhi}, es[2] = {elo, ehi}, fs[2] = {flo, fhi};
    const float bff_hi[2] = {bhi * flo * flo, bhi * fhi * fhi}, bff_lo[2] = {blo * flo * flo, blo * fhi * fhi};
    gmax = 0;
    gmin = 0;
    bool first = true;
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j)
        for (int k = 0; k < 2; ++k) {
          const float def = de[i][j] * fs[k];
          gmax = std::max(gmax, (abc_hi + def - aee_hi[j] - bff_hi[k] - cdd_hi[i]) / 4);
          const float g = (abc_lo + def - aee_lo[j] - bff_lo[k] - cdd_lo[i]) / 4;
          gmin = first ? g : std::min(gmin, g);
          first = false;
        }
    gmax = volume_stationary(gmax, ahi, bhi, chi, ds, es, fs);
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) {
        const float f = f_de[i][j];
        if (f >= flo && f <= fhi) gmax = std::max(gmax, g_de[i][j]);
      }
  } else {
    gmin = (emin_dlo * flo + abc_lo - eea_hi - fhi * fhi * bhi - ddc_hi) / 4;
    gmax = (fhi * emax * dhi + abc_hi - eea_lo - flo * flo * blo - ddc_lo) / 4;
  }
  return volume_rejected(v, gmax, gmin);
}

namespace detail {

void tri_line_counts::reset(int boxes, int nimp1) {
  nimp1_ = nimp1;
  words_ = (static_cast<std::size_t>(std::max(boxes, 0)) + 63) / 64;
  last_ = boxes % 64 == 0 ? ~std::uint64_t{0} : (std::uint64_t{1} << (boxes % 64)) - 1;
  cover_.assign(words_, 0);
  level_.assign(static_cast<std::size_t>(std::max(nimp1, 0)) * words_, 0);
}

void tri_line_counts::cover(int a, int b) {
  std::size_t x = static_cast<std::size_t>(a);
  const std::size_t y = static_cast<std::size_t>(b);
  while (x < y) {
    const std::size_t w = x / 64, bit = x % 64, end = std::min(y, (w + 1) * 64), len = end - x;
    cover_[w] |= (len == 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << len) - 1)) << bit;
    x = end;
  }
}

bool tri_line_counts::close_line() {
  if (nimp1_ <= 0) return true;
  const std::size_t top = static_cast<std::size_t>(nimp1_ - 1) * words_;
  bool every = true;
  for (std::size_t w = 0; w < words_; ++w) {
    const std::uint64_t valid = w + 1 == words_ ? last_ : ~std::uint64_t{0};
    const std::uint64_t u = ~cover_[w] & valid;  // one more line out in these boxes
    for (std::size_t k = static_cast<std::size_t>(nimp1_ - 1); k >= 1; --k)
      level_[k * words_ + w] |= level_[(k - 1) * words_ + w] & u;
    level_[w] |= u;
    every = every && level_[top + w] == valid;
    cover_[w] = 0;
  }
  return every;
}

bool tri_line_counts::out(int i) const {
  if (nimp1_ <= 0) return true;
  const auto b = static_cast<std::size_t>(i);
  return (level_[static_cast<std::size_t>(nimp1_ - 1) * words_ + b / 64] >> (b % 64)) & 1u;
}

}  // namespace detail

namespace {

// Two neighbouring lines indexed only by the same triple cost one more line.
bool repeated_reject(const dichotomy_state& st, int level) {
  const auto& b = st.baf;
  int count = b.nunind[level];
  for (int j = 1; j <= st.c.nlines - 1; ++j) {
    if (b.ncand[j][level] == 1 && b.ncand[j + 1][level] == 1 && b.hklc[j][1][level][1] == b.hklc[j + 1][1][level][1] &&
        b.hklc[j][1][level][2] == b.hklc[j + 1][1][level][2] && b.hklc[j][1][level][3] == b.hklc[j + 1][1][level][3])
      if (++count >= st.c.nimp1) return true;
  }
  return false;
}

enum class shape { pass, next, leave };

// Whether some E of the first-level box can still make the form positive.
// The test's first case, where one of the cross terms of F and D is too
// large for the box's lower corner: its verdict, or false when the box is in
// the other case. Only this case can leave the scan.
bool shape_first_case(const level_box& x, shape& verdict) {
  const float alo = x.lo[cA], ahi = x.hi[cA], blo = x.lo[cB], bhi = x.hi[cB], clo = x.lo[cC], chi = x.hi[cC];
  const float dlo = x.lo[cD], dhi = x.hi[cD], elo = x.lo[cE], ehi = x.hi[cE], flo = x.lo[cF], fhi = x.hi[cF];
  const float mlo = std::min(std::fabs(dlo), std::fabs(dhi)), mhi = std::max(std::fabs(dlo), std::fabs(dhi));
  if (!(4 * alo * clo <= fhi * fhi || 4 * alo * blo < mhi * mhi)) return false;
  const float S = 16 * ahi * ahi * bhi * chi;
  const float R = std::sqrt((mhi * fhi) * (mhi * fhi) + S - 4 * alo * blo * flo * flo - 4 * alo * clo * mlo * mlo);
  if (std::isnan(R))
    verdict = shape::pass;
  else if (2 * ehi * ahi - dlo * flo + R < 0)
    verdict = shape::next;
  else if (R + fhi * dhi - 2 * elo * alo < 0)
    verdict = shape::leave;
  else
    verdict = shape::pass;
  return true;
}

// Whether the test leaves the scan, without the case that never does.
bool shape_leaves(const level_box& x) {
  shape v;
  return shape_first_case(x, v) && v == shape::leave;
}

shape shape_test(const level_box& x, float t) {
  (void)t;
  shape first;
  if (shape_first_case(x, first)) return first;
  const float alo = x.lo[cA], ahi = x.hi[cA], bhi = x.hi[cB], chi = x.hi[cC];
  const float dlo = x.lo[cD], dhi = x.hi[cD], elo = x.lo[cE], ehi = x.hi[cE], flo = x.lo[cF], fhi = x.hi[cF];
  const float mlo = std::min(std::fabs(dlo), std::fabs(dhi)), mhi = std::max(std::fabs(dlo), std::fabs(dhi));
  const float S = 16 * ahi * ahi * bhi * chi;
  const float g10 = 4 * ahi * bhi, g8 = flo * flo * g10, g7 = 4 * chi * ahi, g6 = mlo * mlo * g7, g4 = mhi * flo;
  const float r0 = std::sqrt(S - g8 - g6 + g4 * g4);
  if (!std::isnan(r0) && 2 * ahi * ehi - dlo * flo + r0 < eps) return shape::next;
  const float r = std::sqrt(bhi / chi);
  float U;
  bool nan = false;
  if (fhi * r < dlo || dhi < flo * r) {
    const float g11 = 2 * elo * alo, g13 = g4 - g11;
    float p = std::sqrt(g4 * g4 + S - g8 - g6);
    const float u1 = g13 + p;
    const float q = g7 < fhi * fhi ? 0.0f : std::sqrt((mhi * fhi) * (mhi * fhi) + S - g10 * fhi * fhi - g6);
    const float g5 = mhi * fhi;
    float u4 = g5 - g11;
    const float u2 = u4 + q;
    if (mhi * mhi <= g10) p = 0;
    const float u3 = p + g13;
    if (p * q != 0) u4 += std::sqrt(g5 * g5 + S - g10 * fhi * fhi - g6);
    nan = std::isnan(u1) || std::isnan(u2) || std::isnan(u3) || std::isnan(u4);
    U = std::max(std::max(u2, u1), std::max(u3, u4));
  } else {
    U = 4 * std::sqrt(chi * bhi) * ahi - 2 * elo * ahi;
    nan = std::isnan(U);
  }
  return nan || U >= eps ? shape::pass : shape::next;
}

void final_stage(tri_run& R);
void collect_item(tri_run& R);
void collect_level2(tri_run& R, const level_box& x);

// One halving level (2..7) of the box of level - 1.
void halve(tri_run& R, int level) {
  dichotomy_state& st = R.st;
  keep_alive(st.win);
  tri_clock(st, R.explore ? st.tri_main : &st);
  const auto& tr = st.tr;
  const float t = tr.tcross;
  const level_box& P = tri_box(st, level - 1);
  level_box& X = tri_box(st, level);
  const float w = st.aas.stepl[level][1];
  const int nD = st.iidd.ivd == 1 ? 1 : 0;
  for (int ia = 0; ia <= (tr.iva ? 1 : 0); ++ia) {
    if (tr.iva) setc(st, X, cA, P.lo[cA] + w * static_cast<float>(ia), P.lo[cA] + w * static_cast<float>(ia) + w);
    if (tr.iva) {
      const act a = rel_a(st, X);
      if (a == act::end_level) return;
      if (a == act::next) continue;
    }
    for (int ib = 0; ib <= (tr.ivb ? 1 : 0); ++ib) {
      if (tr.ivb) {
        setc(st, X, cB, P.lo[cB] + w * static_cast<float>(ib), P.lo[cB] + w * static_cast<float>(ib) + w);
        const act a = rel_b(st, X);
        if (a == act::end_level) return;
        if (a == act::leave) break;
        if (a == act::next) continue;
      }
      for (int ic = 0; ic <= (tr.ivc ? 1 : 0); ++ic) {
        if (tr.ivc) {
          setc(st, X, cC, P.lo[cC] + w * static_cast<float>(ic), P.lo[cC] + w * static_cast<float>(ic) + w);
          const act a = rel_c(st, X, false);
          if (a == act::leave) break;
          if (a == act::next) continue;
        }
        for (int id = 0; id <= nD; ++id) {
          if (nD) {
            const float dl = P.lo[cD] + w * static_cast<float>(id);
            const float d = dl - eps;
            if (d * d > t * X.hi[cA] * X.hi[cB]) break;
            setc(st, X, cD, dl, dl + w);
          }
          for (int ie = 0; ie <= (tr.ive ? 1 : 0); ++ie) {
            if (tr.ive) {
              const float el = P.lo[cE] + w * static_cast<float>(ie), eh = el + w;
              if (el >= 0) {
                if (el - eps > std::sqrt(t * X.hi[cB] * X.hi[cC])) break;
              } else if (std::fabs(eh - eps) > std::sqrt(4.0f * X.hi[cB] * X.hi[cC])) {
                continue;
              }
              setc(st, X, cE, el, eh);
            }
            for (int jf = 0; jf <= 1; ++jf) {
              if (walk_ends(R)) return;
              const float fl = P.lo[cF] + w * static_cast<float>(jf);
              X.lo[cF] = fl;
              if (near_found(st, X.lo)) continue;
              const float f = fl - eps;
              if (f * f > t * X.hi[cA] * X.hi[cC]) break;
              setc(st, X, cF, fl, fl + w);
              if (volume_rejects(st, X)) continue;
              trihkl1(st, X.ilo, X.ihi, level);
              if (st.baf.nunind[level] == st.c.nimp1) continue;
              if (repeated_reject(st, level)) continue;
              ++st.aas.nlev[level];
              watch(R, X, level);
              if (R.collect && level == 3) {
                collect_item(R);
              } else if (level < 7) {
                if (R.collect && level == 2) collect_level2(R, X);
                halve(R, level + 1);
              } else {
                final_stage(R);
              }
              if (walk_ends(R)) return;
            }
          }
        }
      }
    }
  }
}

// The candidate of a final box: its direct cell, the duplicate test, the refinement.
void candidate(tri_run& R) {
  if (R.skip > 0) {
    --R.skip;
    return;
  }
  if (gone_stale(R)) return;
  ++R.cands;
  if (R.explore && detail::tri_trial_count && R.cands == detail::tri_trial_count->give_up_at) {
    ++detail::tri_trial_count->given_up;
    R.abort = true;
    return;
  }
  dichotomy_state& st = R.st;
  auto& c = st.c;
  auto& tr = st.tr;
  auto& aas = st.aas;
  const level_box& X = st.bidon.boxf;
  float q[7];
  for (int x = 1; x <= 6; ++x) q[x] = (X.lo[x] + X.hi[x]) * 0.5f;
  float cell[7];
  // A midpoint that is no positive form has no direct cell: dropped here.
  if (!tri_direct_cell(st, q, cell)) return;
  c.cpar[1] = q[1];
  c.cpar[2] = q[2];
  c.cpar[3] = q[3];
  st.ddeeff.dcross[1] = q[4];
  st.ddeeff.dcross[2] = q[5];
  st.ddeeff.dcross[3] = q[6];
  // A full list takes no more entries; the search goes on without storing.
  const bool full = tr.nstored >= 1 && tr.nsto >= max_found;
  if (!full) {
    ++tr.nstored;
    tr.nsto = tr.nstored == 1 ? 1 : tr.nsto + 1;
    for (int x = 1; x <= 6; ++x) aas.stq[tr.nsto][x] = q[x];
  }
  // The entry taken back: a candidate rejected, or given up on a worker (whose
  // walk may go on from this state: a shared box's items run on the owner).
  auto unstore = [&] {
    if (full) return;
    --tr.nstored;
    if (tr.nsto == 1) {
      for (int x = 1; x <= 6; ++x) aas.stq[1][x] = 1000.0f;
    } else {
      --tr.nsto;
    }
  };
  for (int k = 1; k <= 6; ++k) c.tcell[k] = cell[k];
  const float a = cell[1], b = cell[2], cc = cell[3];
  const int last = full ? tr.nsto : tr.nsto - 1;
  if (full || tr.nsto != 1) {
    for (int i = 1; i <= last; ++i) {
      const float* s = aas.stcell[i];
      bool same = std::fabs(a - s[1]) < 0.1f && std::fabs(b - s[2]) < 0.1f && std::fabs(cc - s[3]) < 0.1f;
      for (int k = 4; k <= 6 && same; ++k)
        same = std::fabs(c.tcell[k] - s[k]) < 0.5f || std::fabs(180 - c.tcell[k] - s[k]) < 0.5f;
      if (same) {
        // A repeat keeps its entry and stands for its cell in later tests.
        if (!full && R.explore && !R.writes) {
          R.abort = true;  // the list changes: the program's thread repeats it
          if (detail::tri_trial_count) ++detail::tri_trial_count->given_up;
          unstore();
          return;
        }
        if (!full) {
          for (int k = 1; k <= 6; ++k) aas.stcell[tr.nsto][k] = c.tcell[k];
          R.changed = true;
          if (R.explore && detail::tri_trial_count) ++detail::tri_trial_count->written;
          if (R.shared) R.shared->publish(st);
        }
        return;
      }
    }
  }
  const int nsol = st.jcount.nsol, ncalls = st.affpar_mem.ncalls, nsolst = st.solut.nsolst;
  st.affpar_mem.trial = R.explore;
  st.affpar_mem.written_on_trial = R.writes;
  affpar(st, triclinic, 6);
  st.affpar_mem.trial = false;
  st.affpar_mem.written_on_trial = false;
  if (R.explore && detail::tri_trial_count && (st.affpar_mem.trial_hit || st.baf.fomm == rejected))
    ++(st.affpar_mem.trial_hit ? detail::tri_trial_count->given_up : detail::tri_trial_count->refined);
  if (st.affpar_mem.trial_hit) {
    R.abort = true;
    unstore();
    return;
  }
  if (st.baf.fomm == rejected) {
    unstore();
    // A rejection after a report (the first calls' unrefined one, or one
    // given up in its second stage) keeps the solution and the call counted.
    if (st.jcount.nsol != nsol || st.affpar_mem.ncalls != ncalls || st.solut.nsolst != nsolst) {
      R.changed = true;
      if (R.explore && detail::tri_trial_count) ++detail::tri_trial_count->written;
      if (R.shared) R.shared->publish(st);
    }
    return;
  }
  if (!full) {
    for (int k = 1; k <= 3; ++k) aas.stq[tr.nsto][k] = c.cpar[k];
    for (int k = 1; k <= 3; ++k) aas.stq[tr.nsto][3 + k] = st.ddeeff.dcross[k];
    for (int k = 1; k <= 6; ++k) aas.stcell[tr.nsto][k] = c.tcell[k];
  }
  st.bidon3.ifound = 1;
  st.vmax.v2lim = std::min(st.vmax.v2lim, c.volmax * c.volmax);
  R.changed = R.accepted = true;
  if (R.explore && detail::tri_trial_count) ++detail::tri_trial_count->written;
  if (R.written) R.written->cut(st, true);
  if (R.shared) R.shared->publish(st);
}

// The last stage: the coefficients not halved cut to the level-7 width.
//
// The sub-boxes form a grid: cnt[x] cuts of coefficient x, walked with F
// fastest. The level-8 index test (trihkl1) keeps a sub-box when fewer than
// nimp1 lines are left without a triple of their level-7 list (nunind[7]
// counted in). Instead of testing every sub-box, blocks of the grid (a range
// of cuts per coefficient) are tested on their union first:
//  - the images of a cut, ilo = INT(qscale*lo) and ihi = INT(qscale*(lo + w7))
//    with lo = P.lo + i*w7, never decrease with i (each rounding step, the
//    product, the sum and the truncation, keeps the order);
//  - so over a block, each term of tri_qrange's qmin (a multiple m of one
//    coefficient's image: ilo where m >= 0, ihi where m < 0) is least at the
//    block's first or last cut, and qmax's is greatest there: tri_qrange on
//    (ilo of the first cut, ihi of the last) holds the Q range of the triple
//    over every sub-box of the block;
//  - a triple whose block range misses line j's window (both ends inclusive,
//    index::accepts) misses it in every sub-box, and a line left without a
//    triple over the block is left without one in each of its sub-boxes.
// A block with nimp1 or more such lines holds no sub-box the test keeps and is
// passed over; any other is halved along its longest range, its halves
// testing only the triples that met their line over it. A block of one
// sub-box has that sub-box's own ranges, so the sub-boxes reached are exactly
// those the test keeps. They are taken in the grid's order and go through
// trihkl1 itself, the repeated-line test and the candidate as before; nothing
// a candidate changes (the level-8 lists, the found cells, the volume ceiling)
// enters the level-8 test, so finding the kept sub-boxes first changes nothing
// but the time. The level-8 lists of a sub-box left out are never read: only
// the refinement of a candidate reads them, right after its own test.
struct final_grid {
  // A level-7 triple with the products of its indices that tri_qrange takes:
  // m[x] multiplies coefficient x (A..F).
  struct term {
    int h, k, l;
    i64 m[7];
  };
  // A triple met over a block, with its Q range there.
  struct met {
    int t;
    i64 qmin, qmax;
  };
  std::vector<term> terms;           // the level-7 triples, line by line
  std::vector<int> line_of;          // their lines
  // The triples kept per depth of the halving; a block reads its parent's
  // list while its own is added (a deque keeps the earlier ones in place).
  std::deque<std::vector<met>> buf;
  std::vector<i64> cut_lo[7], cut_hi[7];
  std::vector<long long> kept;       // grid positions of the kept sub-boxes
};

// Position of a sub-box in the walk's order.
long long grid_position(const int* cnt, const int* idx) {
  long long p = 0;
  for (int x = 1; x <= 6; ++x) p = p * cnt[x] + idx[x];
  return p;
}

// One block of the grid: `in` holds the triples met over its parent with their
// ranges there; the block differs from its parent in one bound of coefficient
// x (0: none), its upper bound (upper false) or its lower one moved by dv.
// tri_qrange takes the lower bound of x into qmin where the triple's multiple
// m of x is not negative and into qmax where it is, the upper one the other
// way, so the block's ranges are the parent's with m*dv added to one end:
// integer sums, the same values as tri_qrange over the block.
void grid_block(const dichotomy_state& st, const int* cnt, final_grid& g, int depth, int* from, int* to,
                const std::vector<final_grid::met>& in, int dead, int x, bool upper, i64 dv) {
  const auto& c = st.c;
  if (g.buf.size() <= static_cast<std::size_t>(depth)) g.buf.resize(static_cast<std::size_t>(depth) + 1);
  std::vector<final_grid::met>& out = g.buf[static_cast<std::size_t>(depth)];
  out.clear();
  // A triple whose range over the block lies inside line j's window meets
  // it in every sub-box (a sub-box's range is a part of the block's, and
  // any part of the window meets it). When every line the block meets is
  // met so, every sub-box has the block's lines without a triple, fewer than
  // nimp1: the test keeps them all.
  bool all_sure = true;
  for (std::size_t i = 0; i < in.size();) {
    const int j = g.line_of[static_cast<std::size_t>(in[i].t)];
    bool met = false, sure = false;
    const i64 wlo = i64(c.iqobs[j]) - c.idqobs[j], whi = i64(c.iqobs[j]) + c.idqobs[j];
    for (; i < in.size() && g.line_of[static_cast<std::size_t>(in[i].t)] == j; ++i) {
      i64 qmin = in[i].qmin, qmax = in[i].qmax;
      if (x) {
        const i64 m = g.terms[static_cast<std::size_t>(in[i].t)].m[x];
        ((m >= 0) == upper ? qmin : qmax) += m * dv;
      }
      if (index::accepts(c, j, qmin, qmax)) {
        out.push_back({in[i].t, qmin, qmax});
        met = true;
        sure = sure || (qmin >= wlo && qmax <= whi);
      }
    }
    if (!met && ++dead >= c.nimp1) return;
    all_sure = all_sure && (!met || sure);
  }
  int split = 0;
  for (int y = 1; y <= 6; ++y)
    if (to[y] > from[y] && (split == 0 || to[y] - from[y] > to[split] - from[split])) split = y;
  if (split == 0) {
    g.kept.push_back(grid_position(cnt, from));
    return;
  }
  if (all_sure) {
    int idx[7];
    std::copy(from, from + 7, idx);
    for (;;) {
      g.kept.push_back(grid_position(cnt, idx));
      int y = 6;
      while (y >= 1 && idx[y] == to[y]) {
        idx[y] = from[y];
        --y;
      }
      if (y < 1) return;
      ++idx[y];
    }
  }
  const int a = from[split], b = to[split], mid = a + (b - a) / 2;
  const auto& lo = g.cut_lo[split];
  const auto& hi = g.cut_hi[split];
  to[split] = mid;
  grid_block(st, cnt, g, depth + 1, from, to, out, dead, split, false,
             hi[static_cast<std::size_t>(mid)] - hi[static_cast<std::size_t>(b)]);
  to[split] = b;
  from[split] = mid + 1;
  grid_block(st, cnt, g, depth + 1, from, to, out, dead, split, true,
             lo[static_cast<std::size_t>(mid + 1)] - lo[static_cast<std::size_t>(a)]);
  from[split] = a;
}

// The sub-boxes of the grid that the level-8 test keeps, in the walk's order.
void kept_sub_boxes(const dichotomy_state& st, const level_box& P, const int* cnt, final_grid& g) {
  const auto& b = st.baf;
  g.terms.clear();
  g.line_of.clear();
  g.kept.clear();
  for (int j = 1; j <= st.jcount.nfirst; ++j)
    for (int n = 1; n <= b.ncand[j][7]; ++n) {
      const i64 h = b.hklc[j][n][7][1], k = b.hklc[j][n][7][2], l = b.hklc[j][n][7][3];
      g.terms.push_back({static_cast<int>(h), static_cast<int>(k), static_cast<int>(l),
                         {0, h * h, k * k, l * l, h * k, k * l, h * l}});
      g.line_of.push_back(j);
    }
  int from[7] = {0, 0, 0, 0, 0, 0, 0}, to[7] = {0, 0, 0, 0, 0, 0, 0};
  for (int x = 1; x <= 6; ++x) {
    g.cut_lo[x].clear();
    g.cut_hi[x].clear();
    if (cnt[x] == 1) continue;
    to[x] = cnt[x] - 1;
    for (int i = 0; i < cnt[x]; ++i) {
      const float lo = P.lo[x] + static_cast<float>(i) * w7;
      g.cut_lo[x].push_back(img(st, lo));
      g.cut_hi[x].push_back(img(st, lo + w7));
    }
  }
  // The ranges over the whole grid, for the first block.
  i64 lo[7], hi[7];
  for (int x = 1; x <= 6; ++x) {
    lo[x] = cnt[x] == 1 ? P.ilo[x] : g.cut_lo[x].front();
    hi[x] = cnt[x] == 1 ? P.ihi[x] : g.cut_hi[x].back();
  }
  thread_local std::vector<final_grid::met> all;
  all.clear();
  for (std::size_t i = 0; i < g.terms.size(); ++i) {
    const final_grid::term& t = g.terms[i];
    i64 qmin, qmax;
    tri_qrange(lo, hi, t.h, t.k, t.l, qmin, qmax);
    all.push_back({static_cast<int>(i), qmin, qmax});
  }
  grid_block(st, cnt, g, 0, from, to, all, b.nunind[7], 0, false, 0);
  std::sort(g.kept.begin(), g.kept.end());
}

void final_stage(tri_run& R) {
  dichotomy_state& st = R.st;
  keep_alive(st.win);
  const level_box& P = st.a5a7.box7;
  level_box& X = st.bidon.boxf;
  X = P;
  int cnt[7];
  cnt[0] = 1;
  for (int x = 1; x <= 6; ++x) {
    const float width = P.hi[x] - P.lo[x];
    cnt[x] = (st.tr.ifin[x] == 1 || width < w7) ? 1 : static_cast<int>(std::lround(width / w7)) + 1;
  }
  int idx[7] = {0, 0, 0, 0, 0, 0, 0};
  auto place = [&](int x) {
    if (cnt[x] == 1) {
      X.lo[x] = P.lo[x];
      X.hi[x] = P.hi[x];
      X.ilo[x] = P.ilo[x];
      X.ihi[x] = P.ihi[x];
    } else {
      const float lo = P.lo[x] + static_cast<float>(idx[x]) * w7;
      setc(st, X, x, lo, lo + w7);
    }
  };
  auto go_to = [&](long long p) {
    for (int x = 6; x >= 1; --x) {
      idx[x] = static_cast<int>(p % cnt[x]);
      p /= cnt[x];
      place(x);
    }
  };
  if (walk_ends(R)) return;
  thread_local final_grid g;
  kept_sub_boxes(st, P, cnt, g);
  if (detail::tri_final_check && !R.explore) {
    long long last = 0;
    for (int x = 1; x <= 6; ++x) last = last * cnt[x] + cnt[x] - 1;
    // The walk over every sub-box, as without the blocks; the kept sub-boxes
    // must be the ones its test keeps.
    std::size_t next = 0;
    for (long long p = 0; p <= last; ++p) {
      if (walk_ends(R)) return;
      const bool kept = next < g.kept.size() && g.kept[next] == p;
      next += kept;
      go_to(p);
      trihkl1(st, X.ilo, X.ihi, 8);
      const bool pass = st.baf.nunind[8] < st.c.nimp1;
      detail::tri_final_check->left_out += !kept;
      detail::tri_final_check->wrong += kept != pass;
      if (pass && !repeated_reject(st, 8)) {
        ++st.aas.nlev[8];
        watch(R, X, 8);
        candidate(R);
        if (tri_stop(st)) return;
      }
    }
    return;
  }
  for (const long long p : g.kept) {
    // Each kept sub-box may go to the refinement: the clock is read as in the halving.
    tri_clock(st, R.explore ? st.tri_main : &st);
    if (walk_ends(R)) return;
    go_to(p);
    trihkl1(st, X.ilo, X.ihi, 8);
    if (st.baf.nunind[8] < st.c.nimp1 && !repeated_reject(st, 8)) {
      ++st.aas.nlev[8];
      watch(R, X, 8);
      candidate(R);
      if (walk_ends(R)) return;
    }
  }
}

// One F scan of the first level: the box of level 1 holds A..E.
// Rows of first-level boxes that the volume test would reject box by box.
// G = 1/V**2 = (4ABC + DEF - AE**2 - BF**2 - CD**2)/4. For boxes near a
// positive form the test evaluates G at points of the box, so it cannot exceed
// the largest G over the boxes' union; for the others it takes a bound formula
// of the box's ends. When both stay below the least G of the volume window (or
// of the ceiling), every box of the rows is rejected, and leaving the rows out
// changes nothing but the time. A, B, C must not be negative.
struct span {
  double lo, hi;
};

double mag(span x) { return std::max(std::fabs(x.lo), std::fabs(x.hi)); }
double least_square(span x) { return x.lo <= 0 && x.hi >= 0 ? 0.0 : std::min(x.lo * x.lo, x.hi * x.hi); }

// max over f in [f.lo, f.hi] of p1 f + p0 - q f**2 (q >= 0).
double concave_max(double q, double p1, double p0, span f) {
  auto at = [&](double x) { return p1 * x + p0 - q * x * x; };
  double m = std::max(at(f.lo), at(f.hi));
  if (q > 0) {
    const double x = p1 / (2 * q);
    if (x > f.lo && x < f.hi) m = std::max(m, at(x));
  }
  return m;
}

// d, e, f: the ranges of D, E, F over the rows; w: the width of an F box.
// row: d and e are the boxes of one row (exact ends), f its whole F scan.
bool rows_too_large(const dichotomy_state& st, const level_box& X, span d, span e, span f, double w, bool row) {
  for (int k = cA; k <= cC; ++k)
    if (!(X.lo[k] >= 0)) return false;
  const double alo = X.lo[cA], blo = X.lo[cB], clo = X.lo[cC];
  const double base = 4.0 * X.hi[cA] * X.hi[cB] * X.hi[cC];
  // Largest G over the union.
  const double p[4] = {d.lo * e.lo, d.lo * e.hi, d.hi * e.lo, d.hi * e.hi};
  const double pmin = std::min({p[0], p[1], p[2], p[3]}), pmax = std::max({p[0], p[1], p[2], p[3]});
  const double u1 = (base - alo * least_square(e) - clo * least_square(d) +
                     std::max(concave_max(blo, pmin, 0, f), concave_max(blo, pmax, 0, f))) / 4;
  // The bound formula of any box of the rows.
  double u2;
  if (row) {
    const double emax = mag(e), emin = std::min(std::fabs(e.lo), std::fabs(e.hi));
    // fhi = flo + w, flo over the scan's lower ends.
    u2 = (concave_max(blo, emax * d.hi, emax * d.hi * w, span{f.lo, f.hi - w}) + base - emin * emin * alo -
          d.lo * d.lo * clo) / 4;
  } else {
    double top = 0;
    for (const double fx : {f.lo, f.hi})
      for (const double dx : {d.lo, d.hi})
        for (const double ex : {0.0, mag(e)}) top = std::max(top, fx * dx * ex);
    const double emin = least_square(e);
    u2 = (top + base - emin * alo - least_square(f) * blo - least_square(d) * clo) / 4;
  }
  // Rounding of the single-precision test: far below the size of its terms.
  const double size = (base + mag(d) * mag(e) * mag(f) + X.hi[cA] * mag(e) * mag(e) + X.hi[cB] * mag(f) * mag(f) +
                       X.hi[cC] * mag(d) * mag(d)) / 4;
  double least = 1 / static_cast<double>(st.vmax.v2max);
  if (st.vmax.v2lim > 0) least = std::max(least, 1 / (1.0404 * st.vmax.v2lim));
  return std::max(u1, u2) + 1e-4 * size + 1e-30 < least;
}

span box_span(const level_box& X, int k) { return span{X.lo[k], X.hi[k]}; }

// Foresight of trihklb over one F scan, from box `from` on (the boxes before
// it are done). Along the scan only F moves, and the Q range of a triple with
// hl != 0 moves with it one way, so the F boxes in which a triple can index a
// line form one run of the scan: its ends found by a walk from where the F
// images put them, on the same integer ranges trihklb computes, with the same
// pre-tests of its passes folded into the line's window. Per F box, the
// number of lines (1..n5 and n5b..nfirst) that trihklb would leave without a
// triple is only ever compared with nimp1: it is kept as nimp1 bit masks over
// the boxes (bit i of level k: k + 1 lines or more), and a box with nimp1 or
// more is rejected without the test.
struct f_foresight {
  std::vector<i64> flo, fhi;  // the F images of every box of the scan
  int from = 0;
  detail::tri_line_counts counts;  // over the boxes from..nF
  // Per cache (0 short, 1 long), the triples whose Q range over the boxes
  // foreseen meets the union of the lines' windows: hl, that range and the
  // F-free bounds; then the ones that meet a line's window.
  struct ranged {
    std::size_t n = 0;
    std::vector<i64> hl, rmin, rmax, pmin, pmax;
    // Where the walks of a kept triple start: box ceil(X*s - ca) for the
    // first box it meets, ceil(Y*s - cb) for the first past it, X and Y the
    // window's ends it crosses there.
    std::vector<double> s, ca, cb;
  } tri[2];
  std::vector<int> hits;

  // Whether box i (from or later) has nimp1 lines or more without a triple.
  bool out(int i) const { return counts.out(i - from); }
};

// First i in [lo, n) with pred(i) true, pred false then true; n when none.
// The walk starts at the guess g: any guess gives the same answer.
template <class Pred>
int first_true(int lo, int n, int g, Pred&& pred) {
  g = std::clamp(g, lo, n);
  while (g > lo && pred(g - 1)) --g;
  while (g < n && !pred(g)) ++g;
  return g;
}

// 1/hl for the products h*l of the reflection sets.
constexpr int recip_top = 64;
struct recip_table {
  double v[2 * recip_top + 1];
  recip_table() {
    for (int i = -recip_top; i <= recip_top; ++i) v[i + recip_top] = i == 0 ? 0 : 1 / static_cast<double>(i);
  }
};
const recip_table recips;

void foresee(dichotomy_state& st, const level_box& X, int nF, int from, f_foresight& fs) {
  const auto& c = st.c;
  const int n = nF + 1;
  fs.flo.resize(static_cast<std::size_t>(n));
  fs.fhi.resize(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float fl = st.tr.fmin + w1 * static_cast<float>(i);
    fs.flo[static_cast<std::size_t>(i)] = img(st, fl);
    fs.fhi[static_cast<std::size_t>(i)] = img(st, fl + w1);
  }
  fs.from = from;
  fs.counts.reset(n - from, c.nimp1);
  if (c.nimp1 <= 0) return;
  const i64* flo = fs.flo.data();
  const i64* fhi = fs.fhi.data();
  // The F images step by about img(w1): where a threshold x on them falls
  // (a guess only: the walks correct it).
  const double step = nF > 0 ? static_cast<double>(flo[nF] - flo[0]) / nF : 0;
  const double per = step > 0 ? 1 / step : 0;
  // ceil(x) within from..n, as floor(x + 1) (the same but where x is a whole
  // number), without a branch.
  const double dfrom = from, dn = n;
  auto near = [&](double x) { return static_cast<int>(std::min(std::max(x + 1.0, dfrom), dn)); };
  // A count never goes down: once every box foreseen has nimp1 lines out, the
  // lines left change no comparison and are not looked at.
  bool all_out = false;
  // The Q range of every triple of cache w over the boxes foreseen; a triple
  // whose range misses a line's window meets it in none of them (the first
  // test of the walk below, taken out of the line loop), and one that misses
  // lo..hi, which holds the windows of every line the cache serves, meets no
  // line at all and is left out.
  auto scan_ranges = [&](const tri_f_cache& cc, int w, i64 lo, i64 hi) {
    const std::size_t nt = cc.h.size();
    auto& r = fs.tri[w];
    r.hl.resize(nt), r.rmin.resize(nt), r.rmax.resize(nt), r.pmin.resize(nt), r.pmax.resize(nt);
    const i64 f0 = flo[from], f1 = fhi[nF];
    std::size_t m = 0;
    for (std::size_t t = 0; t < nt; ++t) {
      const i64 hl = i64(cc.h[t]) * cc.l[t];
      const i64 qmin = cc.pmin[t] + hl * (hl > 0 ? f0 : f1), qmax = cc.pmax[t] + hl * (hl > 0 ? f1 : f0);
      r.hl[m] = hl, r.rmin[m] = qmin, r.rmax[m] = qmax, r.pmin[m] = cc.pmin[t], r.pmax[m] = cc.pmax[t];
      m += static_cast<std::size_t>((qmin <= hi) & (qmax >= lo));
    }
    r.n = m;
    r.s.resize(m), r.ca.resize(m), r.cb.resize(m);
    const double flo0 = static_cast<double>(flo[0]), fhi0 = static_cast<double>(fhi[0]);
    for (std::size_t t = 0; t < m; ++t) {
      const i64 hl = r.hl[t];
      const double rr = hl >= -recip_top && hl <= recip_top ? recips.v[hl + recip_top] : 1 / static_cast<double>(hl);
      const double amin = static_cast<double>(r.pmin[t]) * rr, amax = static_cast<double>(r.pmax[t]) * rr;
      r.s[t] = rr * per;
      r.ca[t] = ((r.hl[t] > 0 ? amax : amin) + fhi0) * per;
      r.cb[t] = ((r.hl[t] > 0 ? amin : amax) + flo0) * per;
    }
  };
  // Line j with the window qmin <= U, qmax >= L, over the triples of cache w.
  auto line = [&](int j, int w, i64 U, i64 L) {
    if (all_out || st.mt.nmt[j] > 0) return;  // an F-free triple indexes it all along
    const auto& r = fs.tri[w];
    const std::size_t nt = r.n;
    fs.hits.resize(std::max<std::size_t>(nt, 1));
    const i64* rmin = r.rmin.data();
    const i64* rmax = r.rmax.data();
    int* hits = fs.hits.data();
    const double dU = static_cast<double>(U), dL = static_cast<double>(L);
    std::size_t m = 0;
    for (std::size_t t = 0; t < nt; ++t) {
      hits[m] = static_cast<int>(t);
      m += static_cast<std::size_t>((rmin[t] <= U) & (rmax[t] >= L));
    }
    for (std::size_t q = 0; q < m; ++q) {
      const std::size_t t = static_cast<std::size_t>(hits[q]);
      const i64 hl = r.hl[t], pmin = r.pmin[t], pmax = r.pmax[t];
      const double sp = r.s[t], ca = r.ca[t], cb = r.cb[t];
      int a, b;
      if (hl > 0) {
        a = first_true(from, n, near(dL * sp - ca), [&](int i) { return pmax + hl * fhi[i] >= L; });
        b = first_true(from, n, near(dU * sp - cb), [&](int i) { return pmin + hl * flo[i] > U; });
      } else {
        a = first_true(from, n, near(dU * sp - ca), [&](int i) { return pmin + hl * fhi[i] <= U; });
        b = first_true(from, n, near(dL * sp - cb), [&](int i) { return pmax + hl * flo[i] < L; });
      }
      if (a < b) fs.counts.cover(a - from, b - from);
    }
    all_out = fs.counts.close_line();
  };
  auto U = [&](int j) { return i64(c.iqobs[j]) + c.idqobs[j]; };
  auto L = [&](int j) { return i64(c.iqobs[j]) - c.idqobs[j]; };
  const int n5 = n5_lines(st), nl = c.nlines, nfirst = st.jcount.nfirst, n5b = st.n5.n5b;
  const i64 none = std::numeric_limits<i64>::min();
  const i64 lf = nfirst > nl ? L(nfirst) : none;
  // The windows of the lines in the order they are looked at, with the cache
  // that serves each.
  struct window { int j, w; i64 U, L; };
  window lines[2 * max_lines + 2];
  int count = 0;
  for (int j = 1; j <= n5; ++j) lines[count++] = {j, 0, std::min(U(j), U(n5)), std::max(L(j), L(1))};
  if (nl >= n5b)
    for (int j = n5b; j <= nl; ++j) lines[count++] = {j, 1, std::min(U(j), U(nl)), std::max({L(j), lf, L(n5b)})};
  for (int j = std::max(nl + 1, n5b); j <= nfirst; ++j) lines[count++] = {j, 1, std::min(U(j), U(nl)), std::max(L(j), lf)};
  // Per cache, the bounds that hold the windows of its lines that are looked at.
  i64 lo[2] = {std::numeric_limits<i64>::max(), std::numeric_limits<i64>::max()};
  i64 hi[2] = {none, none};
  for (int q = 0; q < count; ++q) {
    const window& x = lines[q];
    if (st.mt.nmt[x.j] > 0) continue;
    lo[x.w] = std::min(lo[x.w], x.L);
    hi[x.w] = std::max(hi[x.w], x.U);
  }
  tri_tables& tt = thread_tables();
  cached_f_part(st.fcache_short, tt.fpart_short, X.ilo, X.ihi, c.hmax5, c.kmax5, c.lmax5);
  scan_ranges(st.fcache_short, 0, lo[0], hi[0]);
  bool long_ready = false;
  for (int q = 0; q < count && !all_out; ++q) {
    const window& x = lines[q];
    if (x.w == 1 && !long_ready) {
      const long_f_part lp = long_part(st, tt);
      cached_f_part(lp.cache, lp.table, X.ilo, X.ihi, c.hmax, c.kmax, c.lmax);
      scan_ranges(lp.cache, 1, lo[1], hi[1]);
      long_ready = true;
    }
    line(x.j, x.w, x.U, x.L);
  }
}

// Scans shorter than this are tested box by box.
constexpr int foresight_from = 8;

// SUBTREES SHARED ON A PARALLEL RUN
//
// One first-level box can hold most of a domain's candidates (a million, all
// refined on trial and rejected), and its group then holds up the run. On a
// worker, the box's second and third levels are walked first, as halve walks
// them, with every third-level box that passes collected with its lists; the
// subtrees below these boxes are then explored side by side (share_work), each
// from the state the walk had reached it with, and their outcomes taken in
// their order: counts summed up to the first subtree that stopped at a
// candidate, which stops the box as it would have stopped it. Nothing that a
// subtree changes enters the tests of the second and third levels (its
// candidates are rejected on trial without a mark, or stop the box), so the
// walk first and the subtrees after give the same boxes, counts and candidate.

// The state a subtree reads, as the owner of the box had it after the walk.
struct tri_snapshot {
  long long serial = 0;  // which share it belongs to
  dichotomy_records records;
  std::vector<int> level1;  // the first-level lists
};

// A level's lists (line counts of unindexed lines, then per line its triples)
// appended to `out`, or read back from `in` at `at`.
void save_lists(const dichotomy_state& st, int level, std::vector<int>& out) {
  const auto& b = st.baf;
  out.push_back(b.nunind[level]);
  for (int j = 1; j <= st.jcount.nfirst; ++j) {
    const int n = b.ncand[j][level];
    out.push_back(n);
    for (int m = 1; m <= n; ++m)
      for (int q = 1; q <= 3; ++q) out.push_back(b.hklc[j][m][level][q]);
  }
}
std::size_t load_lists(dichotomy_state& st, int level, const std::vector<int>& in, std::size_t at) {
  auto& b = st.baf;
  b.nunind[level] = in[at++];
  for (int j = 1; j <= st.jcount.nfirst; ++j) {
    const int n = in[at++];
    b.ncand[j][level] = n;
    for (int m = 1; m <= n; ++m)
      for (int q = 1; q <= 3; ++q) b.hklc[j][m][level][q] = in[at++];
  }
  return at;
}

void take_snapshot(tri_snapshot& s, const dichotomy_state& st, long long serial) {
  s.serial = serial;
  s.records = st;
  s.level1.clear();
  save_lists(st, 1, s.level1);
}

void apply_snapshot(dichotomy_state& w, const tri_snapshot& s) {
  static_cast<dichotomy_records&>(w) = s.records;
  load_lists(w, 1, s.level1, 0);
}

// A third-level box that passed, and what its subtree gave.
struct tri_item {
  level_box box2, box3;
  int nlev2 = 0, nlev3 = 0;  // the group's counts of levels 2 and 3 when it passed
  std::size_t at = 0;        // its lists of levels 2 and 3 in tri_items::lists
  long long cands = 0;
  bool abort = false, stale = false;
  int nlev[9]{};
};

// The boxes of levels 2 and 3 that passed below a first-level box, in the
// walk's order (detail::retest_after): `order` holds an item's index, or
// -1 - j for the j-th box of the second level (`level2`); the boxes that a
// candidate written before them made fail are out.
struct tri_items {
  std::vector<tri_item> items;
  std::vector<int> lists;
  std::vector<level_box> level2;
  std::vector<long long> order;
  std::vector<char> level2_out, level3_out;
};

// The workers' side of a batch: their states, the published state, and per
// worker the items and snapshot of the box it shares and the share its own
// state was last given.
struct tri_fork {
  const std::vector<dichotomy_state*>& ws;
  tri_shared& shared;
  std::vector<int>& have;  // a worker's generation, -1 once it has helped
  std::vector<tri_items> items;
  std::vector<std::unique_ptr<tri_snapshot>> snaps;
  std::vector<long long> applied;
  std::atomic<long long> serial{0};
  tri_fork(const std::vector<dichotomy_state*>& w, tri_shared& s, std::vector<int>& h)
      : ws(w), shared(s), have(h), items(w.size()), snaps(w.size()), applied(w.size(), 0) {
    for (auto& p : snaps) p = std::make_unique<tri_snapshot>();
  }
};

void collect_item(tri_run& R) {
  const dichotomy_state& st = R.st;
  tri_items& its = *R.collect;
  tri_item it;
  it.box2 = st.a1a3.box2;
  it.box3 = st.a1a3.box3;
  it.nlev2 = st.aas.nlev[2];
  it.nlev3 = st.aas.nlev[3];
  it.at = its.lists.size();
  save_lists(st, 2, its.lists);
  save_lists(st, 3, its.lists);
  its.order.push_back(static_cast<long long>(its.items.size()));
  its.items.push_back(it);
  its.level3_out.push_back(0);
}

void collect_level2(tri_run& R, const level_box& x) {
  tri_items& its = *R.collect;
  its.order.push_back(-1 - static_cast<long long>(its.level2.size()));
  its.level2.push_back(x);
  its.level2_out.push_back(0);
}

// After a candidate written in item k: the boxes of levels 2 and 3 after it,
// which passed from the state before, meet the tests that the state enters
// (the found-cell test and the volume test) again. A written candidate only
// adds to the found cells and lowers the volume ceiling, so a box that failed
// still fails; one that fails now is taken out of its level's count with the
// boxes below it.
void retest_after(dichotomy_state& st, tri_items& its, long long k) {
  const auto [out2, out3] = detail::retest_after(its.order, k, its.level2_out, its.level3_out, [&](long long e) {
    const level_box& x = e < 0 ? its.level2[static_cast<std::size_t>(-1 - e)] : its.items[static_cast<std::size_t>(e)].box3;
    return near_found(st, x.lo) || volume_rejects(st, x);
  });
  st.aas.nlev[2] -= out2;
  st.aas.nlev[3] -= out3;
  if (detail::tri_trial_count) detail::tri_trial_count->dropped += out3;
}

// Item k of the owner's box on the given worker; with `writer` (the owner's
// walk, on the owner), a candidate that changes the state is written there.
void run_item(tri_fork& F, const dichotomy_state& owner, const tri_snapshot& snap, int gen, tri_items& its,
              long long k, int worker, std::atomic<long long>& abort_at, tri_run* writer = nullptr) {
  if (k > abort_at.load(std::memory_order_acquire)) return;  // after a subtree that stopped the box
  tri_item& it = its.items[static_cast<std::size_t>(k)];
  if (its.level3_out[static_cast<std::size_t>(k)]) {
    it.cands = 0;
    it.abort = it.stale = false;
    std::fill(std::begin(it.nlev), std::end(it.nlev), 0);
    return;
  }
  dichotomy_state& w = *F.ws[static_cast<std::size_t>(worker)];
  if (&w != &owner && F.applied[static_cast<std::size_t>(worker)] != snap.serial) {
    apply_snapshot(w, snap);
    F.applied[static_cast<std::size_t>(worker)] = snap.serial;
    F.have[static_cast<std::size_t>(worker)] = -1;  // its next group takes the published state again
  }
  w.a1a3.box2 = it.box2;
  w.a1a3.box3 = it.box3;
  load_lists(w, 3, its.lists, load_lists(w, 2, its.lists, it.at));
  int kept[9];
  std::copy(std::begin(w.aas.nlev), std::end(w.aas.nlev), kept);
  std::fill(std::begin(w.aas.nlev), std::end(w.aas.nlev), 0);
  tri_run R{w, true, false, nullptr};
  R.gen = &F.shared.gen;
  R.have = gen;
  if (writer) {
    R.writes = true;
    R.written = writer->written;
  } else {
    R.stopped_at = &abort_at;
    R.item = k;
  }
  halve(R, 4);
  if (writer) {
    writer->changed = writer->changed || R.changed;
    writer->accepted = writer->accepted || R.accepted;
  }
  it.cands = R.cands;
  it.abort = R.abort;
  it.stale = R.stale;
  std::copy(std::begin(w.aas.nlev), std::end(w.aas.nlev), it.nlev);
  std::copy(std::begin(kept), std::end(kept), w.aas.nlev);
  if (R.abort)
    for (long long a = abort_at.load(); k < a && !abort_at.compare_exchange_weak(a, k);) {
    }
}

// The levels below a first-level box that passed (halve from level 2).
void below_first_level(tri_run& R) {
  // A test's rank of a candidate to give up counts over the whole group: in order.
  if (!R.fork || (detail::tri_trial_count && detail::tri_trial_count->give_up_at > 0)) {
    halve(R, 2);
    return;
  }
  dichotomy_state& st = R.st;
  tri_fork& F = *R.fork;
  std::size_t me = 0;
  while (me < F.ws.size() && F.ws[me] != &st) ++me;
  tri_items& its = F.items[me];
  its.items.clear();
  its.lists.clear();
  its.level2.clear();
  its.order.clear();
  its.level2_out.clear();
  its.level3_out.clear();
  R.collect = &its;
  halve(R, 2);
  R.collect = nullptr;
  const long long n = static_cast<long long>(its.items.size());
  if (n == 0 || walk_ends(R)) return;
  tri_snapshot& snap = *F.snaps[me];
  const int gen = R.have;
  // Items from..end-1 side by side, from the state as it is now; taken in
  // order up to the first that stopped at a candidate. On the worker's own
  // group, such an item runs again here, writing that candidate and going on
  // from it as the walk does on one thread, and the items after it are shared
  // again. What was explored past it is explored again: where candidates are
  // written often (a domain near a lattice found, its cells found again as
  // repeats), the share after one holds a few items per thread, and each
  // share that runs through without one doubles the next.
  const long long few = 2LL * static_cast<long long>(F.ws.size());
  long long span = n;
  bool moved = true;  // the state, since the last snapshot
  for (long long from = 0; from < n;) {
    const long long end = std::min(n, from + span);
    // One item runs here, on this state: no snapshot.
    if (end - from > 1 && moved) {
      take_snapshot(snap, st, F.serial.fetch_add(1) + 1);
      if (detail::tri_trial_count) ++detail::tri_trial_count->shared;
      moved = false;
    }
    std::atomic<long long> abort_at{n};
    share_work(end - from,
               [&](long long k, int worker) { run_item(F, st, snap, gen, its, from + k, worker, abort_at); });
    long long k = from;
    for (; k < end; ++k) {
      const tri_item& it = its.items[static_cast<std::size_t>(k)];
      if (it.abort) break;
      for (int l = 4; l <= 8; ++l) st.aas.nlev[l] += it.nlev[l];
      R.cands += it.cands;
    }
    if (k == end) {
      from = end;
      span = std::min(n, 2 * span);
      continue;
    }
    moved = true;
    span = few;
    if (R.writes && !its.items[static_cast<std::size_t>(k)].stale) {
      abort_at.store(n);
      run_item(F, st, snap, gen, its, k, static_cast<int>(me), abort_at, &R);
      retest_after(st, its, k);
    }
    const tri_item& it = its.items[static_cast<std::size_t>(k)];
    for (int l = 4; l <= 8; ++l) st.aas.nlev[l] += it.nlev[l];
    R.cands += it.cands;
    if (it.abort) {
      R.abort = true;
      R.stale = it.stale;
      st.aas.nlev[2] = it.nlev2;
      st.aas.nlev[3] = it.nlev3;
      return;
    }
    from = k + 1;
  }
}

void f_scan(tri_run& R) {
  dichotomy_state& st = R.st;
  auto& c = st.c;
  auto& tr = st.tr;
  auto& b = st.baf;
  level_box& X = st.a1a3.box1;
  const float t = tr.tcross;
  const int nF = static_cast<int>((tr.fmax - tr.fmin) / w1);
  st.mt.mtflag = -1;
  if (rows_too_large(st, X, box_span(X, cD), box_span(X, cE), span{tr.fmin, tr.fmin + w1 * static_cast<float>(nF + 1)},
                     w1, true))
    return;
  thread_local f_foresight fs;
  bool seen = false;
  tri_row_volume rv;
  bool row_started = false;
  detail::tri_foresight* const check = R.explore ? nullptr : detail::tri_foresight_check;
  // Once the foresight is made (trihkl has run, so every later box of the
  // scan reuses its lists and meets the foresight's verdict), a box it puts
  // out ends in `continue` whatever the proximity and volume tests say: of
  // its tests only those that can end the scan (the F bounds and the shape)
  // still matter. After the last box it leaves to the test, every box ends in
  // `continue` or `break`, and the scan's outcome is the same when it stops
  // there: no list, count or found cell changes in those boxes.
  int last_in = nF;
  for (int i = 0; i <= nF; ++i) {
    if (walk_ends(R)) return;
    if (i > last_in) return;
    keep_alive(st.win);  // the window of the program's own state repaints
    const float fl = tr.fmin + w1 * static_cast<float>(i);
    const float f = fl - eps;
    if (fl > tr.fmax - eps || f * f > t * X.hi[cA] * X.hi[cC]) break;
    setc(st, X, cF, fl, fl + w1);
    // A box the foresight puts out only matters if its shape test leaves the scan.
    if (seen && !check && fs.out(i)) {
      if (shape_leaves(X)) break;
      continue;
    }
    const shape sh = shape_test(X, t);
    if (sh == shape::next) continue;
    if (sh == shape::leave) break;
    if (near_found(st, X.lo)) continue;
    if (!row_started) {
      rv.start(X.lo, X.hi);
      row_started = true;
    }
    if (rv.rejects(st.vmax, X.lo[cF], X.hi[cF])) {
      st.vmax.ivok = -1;
      continue;
    }
    st.vmax.ivok = 0;
    tri_clock(st, R.explore ? st.tri_main : &st);
    const bool reuse = st.mt.mtflag == 0;
    bool foreseen_out = false;
    if (reuse && nF + 1 >= foresight_from) {
      if (!seen) {
        foresee(st, X, nF, i, fs);
        seen = true;
        if (!check) {
          last_in = i - 1;
          for (int k = nF; k >= i && last_in < i; --k)
            if (!fs.out(k)) last_in = k;
        }
      }
      foreseen_out = fs.out(i);
      if (foreseen_out && !check) continue;
    }
    if (reuse) {
      trihklb(st, X.ilo, X.ihi);
    } else {
      trihkl(st, X.ilo, X.ihi);
    }
    if (foreseen_out) {
      ++check->skipped;
      bool kept = b.nunind[1] != c.nimp1;
      int out = b.nunind[1];
      for (int j = st.n5.n5b; j <= st.jcount.nfirst && kept; ++j)
        if (b.ncand[j][1] == 0 && ++out == c.nimp1) kept = false;
      if (kept) ++check->wrong;
      continue;
    }
    if (b.nunind[1] == c.nimp1) continue;
    bool out = false;
    for (int j = st.n5.n5b; j <= st.jcount.nfirst && !out; ++j)
      if (b.ncand[j][1] == 0 && ++b.nunind[1] == c.nimp1) out = true;
    if (out) continue;
    if (reuse)
      for (int j = 1; j <= st.jcount.nfirst; ++j)
        for (int m = 1; m <= st.mt.nmt[j]; ++m)
          for (int k = 1; k <= 3; ++k) b.hklc[j][m][1][k] = st.mt.hklmt[j][m][k];
    if (repeated_reject(st, 1)) continue;
    ++st.aas.nlev[1];
    watch(R, X, 1);
    below_first_level(R);
    row_started = false;  // the scan's A..E taken again after the halving levels
    if (walk_ends(R)) return;
  }
}

// The first level without its E and F loops: every (A, B, C, D) box whose
// E loop (e_rows) may start an F scan goes to drow(), in the order of the nest.
template <class DRow>
void level1_rows(dichotomy_state& st, DRow&& drow) {
  const auto& tr = st.tr;
  const auto& am = st.amax;
  const float t = tr.tcross;
  const float amaxv = st.amaxdd.amax;
  const int nA = static_cast<int>((amaxv - am.alo) / w1), nB = static_cast<int>((am.bhi - am.blo) / w1),
            nC = static_cast<int>((st.iidd.chi - tr.cmin) / w1), nD = static_cast<int>((am.dhi - am.dlo) / w1),
            nE = static_cast<int>((tr.emax - tr.emin) / w1), nF = static_cast<int>((tr.fmax - tr.fmin) / w1);
  if (nA < 0 || nB < 0 || nC < 0 || nD < 0 || nE < 0 || nF < 0) return;
  level_box& X = st.a1a3.box1;
  for (int ia = 0; ia <= (tr.iva ? nA : 0); ++ia) {
    if (tr.iva) {
      const float lo = am.alo + w1 * static_cast<float>(ia);
      setc(st, X, cA, lo, lo + w1);
      const act a = rel_a(st, X);
      if (a == act::end_level) return;
      if (a == act::next) continue;
    }
    for (int ib = 0; ib <= (tr.ivb ? nB : 0); ++ib) {
      if (tr.ivb) {
        const float lo = am.blo + w1 * static_cast<float>(ib);
        setc(st, X, cB, lo, lo + w1);
        const act a = rel_b(st, X);
        if (a == act::end_level) return;
        if (a == act::leave) break;
        if (a == act::next) continue;
      }
      for (int ic = 0; ic <= (tr.ivc ? nC : 0); ++ic) {
        if (tr.ivc) {
          const float lo = tr.cmin + w1 * static_cast<float>(ic);
          if (lo > st.iidd.chi + eps) break;
          setc(st, X, cC, lo, lo + w1);
          const act a = rel_c(st, X, true);
          if (a == act::leave) break;
          if (a == act::next) continue;
        }
        const span fs{tr.fmin, tr.fmin + w1 * static_cast<float>(nF + 1)};
        const span es = tr.ive ? span{tr.emin - w1 * static_cast<float>(nE), tr.emin + w1 * static_cast<float>(nE + 1)}
                               : box_span(X, cE);
        if (rows_too_large(st, X, st.iidd.ivd ? span{am.dlo, am.dlo + w1 * static_cast<float>(nD + 1)} : box_span(X, cD),
                           es, fs, w1, false))
          continue;
        for (int id = 0; id <= (st.iidd.ivd ? nD : 0); ++id) {
          if (st.iidd.ivd) {
            const float lo = am.dlo + w1 * static_cast<float>(id);
            const float d = lo - eps;
            if (lo > am.dhi + eps || d * d > t * X.hi[cA] * X.hi[cB]) break;
            setc(st, X, cD, lo, lo + w1);
          }
          if (rows_too_large(st, X, box_span(X, cD), es, fs, w1, false)) continue;
          if (!drow(X) || tri_stop(st)) return;
        }
      }
    }
  }
}

// The E loop of one (A, B, C, D) box of the first level: row(X) for every E
// box that starts an F scan; false when row() or the run stopped it.
template <class Row>
bool e_rows(dichotomy_state& st, level_box& X, Row&& row) {
  const auto& tr = st.tr;
  const float t = tr.tcross;
  const int nE = static_cast<int>((tr.emax - tr.emin) / w1);
  for (int ie = tr.ive ? -nE : 0; ie <= (tr.ive ? nE : 0); ++ie) {
    if (tr.ive) {
      const float lo = tr.emin + w1 * static_cast<float>(ie), hi = lo + w1;
      if (lo >= 0) {
        if (lo > tr.emax + eps || lo - eps > std::sqrt(t * X.hi[cB] * X.hi[cC])) break;
      } else {
        const float m = std::fabs(hi - eps);
        if (!(m <= tr.emax && m <= std::sqrt(4.0f * X.hi[cB] * X.hi[cC]))) continue;
      }
      setc(st, X, cE, lo, hi);
    }
    keep_alive(st.win);
    if (!row(X) || tri_stop(st)) return false;
  }
  return true;
}

struct row_rec {
  int gen = 0;
  bool cand = false;       // the group stopped at a candidate: the program's thread explores it again
  long long rejected = 0;  // candidates it passes over then: those the worker rejected from the same state
  long long rows = 0;
  int nlev[9]{};
  std::unique_ptr<tri_written> written;  // what the group wrote and changed, if anything
  int round = -1;    // the round that explored it last
  long long ns = 0;  // how long that took
};

// A group's writing and changes, taken over on the program's thread in order:
// the lines up to each solution, then the hook that saves the files, as the
// refinement does when it writes them there.
void take_over(dichotomy_state& st, const tri_written& out) {
  for (const tri_written::part& p : out.parts) {
    st.ind += p.ind;
    st.ucp += p.ucp;
    for (const std::string& l : p.lines) mess(st.win, l);
    if (p.solution && st.win.on_solution) st.win.on_solution(st.win.ctx);
  }
  out.found.give(st);
  if (out.accepted) st.bidon3.ifound = 1;
}

// The (A, B, C, D) boxes of a batch, each with its E loop of F scans, on the
// runner, replayed in order on this thread.
void run_batch(dichotomy_state& st, std::vector<level_box>& rows, tri_shared& shared) {
  const int threads = runner_threads();
  const std::vector<dichotomy_state*> ws = parallel::worker_states(st, threads);
  const parallel::calling_thread_repaints repaint(*ws[0], st);
  for (dichotomy_state* w : ws) {
    w->tr = st.tr;
    w->amax = st.amax;
    w->iidd = st.iidd;
    w->aas = st.aas;
    w->a1a3 = st.a1a3;
    w->a5a7 = st.a5a7;
    w->n5 = st.n5;
    w->vmax = st.vmax;
    w->nkl_ = st.nkl_;
    w->win.stopped = false;
    // The time limit holds on the workers too: a batch of slow rows ends with it.
    w->win.tri_deadline_ms = st.win.tri_deadline_ms;
    w->win.tri_timed_out = false;
    w->win.tri_stop_asked = false;
    w->win.tri_halt = &shared.halt;
  }
  std::vector<int> have(static_cast<std::size_t>(threads), -1);
  tri_fork fork(ws, shared, have);
  std::vector<row_rec> recs(rows.size());
  const long long n = static_cast<long long>(rows.size());
  const long long widest = std::max(1LL, std::min(32LL, n / (16LL * threads)));
  // A group explored before the list last changed is explored again, on the
  // runner, in a new round from that group on; groups from `cut` on belong to
  // the next round. What a round had explored past its cut is explored again,
  // and what was explored past a group that ends the run is lost: where the
  // state changes often (a domain near a lattice found, its cells found again
  // and again as repeats), the rounds after a short one take one group at a
  // time, a few per thread; a round that ran far widens them again. A thread
  // whose group is done ahead of its turn helps with the subtrees of the
  // groups before it.
  // Where groups are long (their boxes pass down to the last levels: seconds
  // each) and a round threw away more of its work than it kept (a new cell
  // every group or two), exploring ahead only takes the threads from the
  // group whose turn it is: the rounds after it explore that group alone,
  // every thread sharing its subtrees, until one of them is short. (Where
  // long groups are few among short ones and changes rare, the groups
  // explored ahead are kept: there such rounds would only leave threads
  // waiting.) Tests have every round so from the first.
  long long chunk = widest;
  int slots = 4 * threads;
  std::atomic<long long> cut{n};
  std::atomic<bool> long_seen{false};  // a group of this round ran long
  const auto clock_ns = [] {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
  bool one_group = detail::tri_waste_ratio < 0;
  if (one_group) {
    chunk = 1;
    slots = threads;
  }
  // Once a round has met a long group, the rounds after it go to the
  // runner's threads at once: a round's first group, the one explored from
  // the state as it is, does not run alone on this thread with the others
  // waiting for it to end.
  bool long_groups_met = one_group;
  long long start = 0;
  for (int round = 0; start < n && !tri_stop(st); ++round) {
    cut.store(n);
    long long kept_ns = 0;
    long_seen.store(false);
    if (one_group && detail::tri_trial_count) ++detail::tri_trial_count->one_group_rounds;
    parallel_ordered(
        n - start, chunk, slots,
        [&](long long first, long long last, int worker, int) {
          dichotomy_state& w = *ws[static_cast<std::size_t>(worker)];
          int& g = have[static_cast<std::size_t>(worker)];
          for (long long r = start + first; r < start + last; ++r) {
            if (r >= cut.load(std::memory_order_relaxed) || shared.halt.load(std::memory_order_relaxed)) return;
            row_rec& rec = recs[static_cast<std::size_t>(r)];
            if (one_group && r > start) {
              rec.gen = -1;  // left out: the replay ends the round here
              if (detail::tri_trial_count) ++detail::tri_trial_count->left_out;
              continue;
            }
            const long long t0 = clock_ns();
            g = shared.take(w, g);
            if (detail::tri_groups_explored) detail::tri_groups_explored->fetch_add(1, std::memory_order_relaxed);
            rec.gen = g;
            rec.round = round;
            std::fill(std::begin(w.aas.nlev), std::end(w.aas.nlev), 0);
            rec.rows = 0;
            rec.written.reset();
            w.ind.clear();
            w.ucp.clear();
            w.win.lines.clear();
            tri_written out;  // what the group writes, kept if it changed the state
            w.a1a3.box1 = rows[static_cast<std::size_t>(r)];
            tri_run R{w, true, false, nullptr};
            R.writes = true;
            R.written = &out;
            R.gen = &shared.gen;
            R.have = g;
            R.fork = &fork;
            e_rows(w, w.a1a3.box1, [&](level_box&) {
              f_scan(R);
              ++rec.rows;
              return !R.abort;
            });
            rec.cand = R.abort && !R.stale;
            // After a candidate written here, the program's thread refines every one.
            rec.rejected = R.abort && !R.changed ? R.cands - 1 : 0;
            if (!R.abort && R.changed) {
              out.cut(w, false);
              out.found.take(w);
              out.accepted = R.accepted;
              rec.written = std::make_unique<tri_written>(std::move(out));
            }
            if (R.abort || R.changed) g = -1;  // its list and counts are no longer the copy's
            for (int l = 1; l <= 8; ++l) rec.nlev[l] = w.aas.nlev[l];
            rec.ns = clock_ns() - t0;
            if (rec.ns >= detail::tri_long_group_ns) long_seen.store(true, std::memory_order_relaxed);
          }
        },
        [&](long long first, long long last, int) {
          for (long long r = start + first; r < start + last; ++r) {
            if (r >= cut.load(std::memory_order_relaxed)) return;
            if (run_stop_requested()) st.win.tri_stop_asked = true;
            if (tri_stop(st)) {
              shared.halt.store(true, std::memory_order_relaxed);
              return;
            }
            const row_rec& rec = recs[static_cast<std::size_t>(r)];
            const int now = shared.gen.load(std::memory_order_acquire);
            // Explored before the published state last changed, with or
            // without a candidate handed back, or left out (a round of one
            // group): explored again from this one.
            if (rec.gen != now) {
              cut.store(r);
              return;
            }
            keep_alive(st.win);
            kept_ns += rec.ns;
            if (!rec.cand) {
              for (long long k = 0; k < rec.rows; ++k) {
                tri_tick(st);
                keep_alive(st.win);  // the window repaints as the rows come in
              }
              for (int l = 1; l <= 8; ++l) st.aas.nlev[l] += rec.nlev[l];
              if (rec.written) {
                // The groups after it were explored from the state before it:
                // each is explored again as its turn comes.
                take_over(st, *rec.written);
                shared.publish(st);
              }
              continue;
            }
            st.a1a3.box1 = rows[static_cast<std::size_t>(r)];
            tri_run R{st, false, false, &shared};
            // Explored from the state this thread has now: up to the candidate
            // the worker stopped at, the same boxes and the same rejections.
            R.skip = rec.rejected;
            e_rows(st, st.a1a3.box1, [&](level_box&) {
              f_scan(R);
              tri_tick(st);
              return true;
            });
          }
        },
        0, false,
        // While this thread waits for a worker's group, the window repaints.
        [](void* w) { keep_alive(*static_cast<windows_module*>(w)); }, &st.win, long_groups_met);
    long_groups_met = long_groups_met || long_seen.load();
    const long long ran = cut.load() - start, reach = chunk * slots;
    long long lost_ns = 0;
    for (long long r = cut.load(); r < n; ++r)
      if (recs[static_cast<std::size_t>(r)].round == round) lost_ns += recs[static_cast<std::size_t>(r)].ns;
    const bool wasteful = static_cast<double>(lost_ns) > detail::tri_waste_ratio * static_cast<double>(kept_ns);
    if (one_group || (wasteful && long_seen.load())) {
      // Alone while its group ran long; after a short one, a few per thread.
      one_group = long_seen.load();
      chunk = 1;
      slots = one_group ? threads : 2 * threads;
    } else if (cut.load() < n && ran < reach) {
      chunk = 1;
      slots = 2 * threads;
    } else if (ran >= 4 * reach) {
      chunk = std::min(widest, 2 * chunk);
      slots = 4 * threads;
    }
    start = cut.load();
  }
  // A worker stopped by the time limit stops the stage. The pooled states
  // leave the batch as they came: no halt to read, not stopped.
  for (dichotomy_state* w : ws) {
    // What a worker wrote in a group that was explored again, or taken over.
    w->ind.clear();
    w->ucp.clear();
    w->win.lines.clear();
    if (w->win.tri_timed_out) st.win.tri_timed_out = true;
    w->win.tri_halt = nullptr;
    w->win.stopped = false;
    w->win.tri_stop_asked = false;
  }
  rows.clear();
}

void triclini2_impl(dichotomy_state& st, bool parallel_run) {
  if (!parallel_run || runner_threads() <= 1) {
    level1_rows(st, [&](level_box& x) {
      return e_rows(st, x, [&](level_box&) {
        tri_run R{st};
        f_scan(R);
        tri_tick(st);
        // f_scan wrote F into the first-level box; the nest does not read it.
        return true;
      });
    });
    return;
  }
  tri_shared shared;
  shared.publish(st);
  std::vector<level_box> rows;
  const std::size_t batch = 4096;
  level1_rows(st, [&](level_box& x) {
    rows.push_back(x);
    if (rows.size() >= batch) {
      const level_box keep = x;
      run_batch(st, rows, shared);
      st.a1a3.box1 = keep;  // the replay's E loops used the same box
    }
    return !tri_stop(st);
  });
  if (!rows.empty() && !tri_stop(st)) run_batch(st, rows, shared);
}

// The coefficient x fixed to [lo, hi] at every level.
void preset(dichotomy_state& st, int x, float lo, float hi) {
  for (int l = 1; l <= 7; ++l) setc(st, tri_box(st, l), x, lo, hi);
}

struct hyp_values {
  float q1, q2, e1, e2, Q8, a0, t, s;
};

hyp_values values_of(const dichotomy_state& st) {
  const auto& c = st.c;
  hyp_values v{};
  v.q1 = c.qobs[1];
  v.q2 = c.qobs[2];
  v.e1 = c.dqobs[1];
  v.e2 = c.dqobs[2];
  v.Q8 = c.qobs[8] + c.dqobs[8];
  v.a0 = (c.qobs[1] - c.dqobs[1]) * 0.25f;
  v.t = st.tr.tcross;
  v.s = std::sqrt(v.t);
  return v;
}

// The generic domain of every attempt: all six coefficients cut, no relation.
void generic_domain(dichotomy_state& st, const hyp_values& v) {
  auto& tr = st.tr;
  auto& am = st.amax;
  am.alo = v.a0;
  st.amaxdd.amax = v.Q8;
  am.blo = v.a0;
  am.bhi = v.Q8;
  tr.cmin = v.a0;
  st.iidd.chi = 2 * v.Q8;
  am.dlo = 0;
  am.dhi = v.s * v.Q8;
  tr.emin = 0;
  tr.emax = 2 * v.Q8;
  tr.fmin = 0;
  tr.fmax = v.s * v.Q8;
  tr.irda = tr.irdb = tr.irdab = tr.irba = tr.irebc = 0;
  tr.iva = tr.ivb = tr.ivc = tr.ive = tr.ivf = 1;
  st.iidd.ivd = 1;
  for (int x = 1; x <= 6; ++x) tr.ifin[x] = 1;
}

}  // namespace

void tri_hypothesis(dichotomy_state& st, int hyp) {
  auto& tr = st.tr;
  auto& am = st.amax;
  float& ahi = st.amaxdd.amax;
  float& chi = st.iidd.chi;
  const hyp_values v = values_of(st);
  const float q1 = v.q1, q2 = v.q2, e1 = v.e1, e2 = v.e2, Q8 = v.Q8, a0 = v.a0, t = v.t, s = v.s;
  generic_domain(st, v);
  const float X = 4 * Q8;  // twice the larger of the generic upper bounds of B and C
  auto fixA = [&](float lo, float hi) {
    am.alo = lo;
    ahi = hi;
    tr.iva = 0;
    tr.ifin[cA] = 0;
    preset(st, cA, lo, hi);
  };
  auto fixB = [&](float lo, float hi) {
    am.blo = lo;
    am.bhi = hi;
    tr.ivb = 0;
    tr.ifin[cB] = 0;
    preset(st, cB, lo, hi);
  };
  auto fixC = [&](float lo, float hi) {
    tr.cmin = lo;
    chi = hi;
    tr.ivc = 0;
    tr.ifin[cC] = 0;
    preset(st, cC, lo, hi);
  };
  auto deriveD = [&] {
    st.iidd.ivd = 0;
    tr.ifin[cD] = 0;
  };
  auto deriveE = [&] {
    tr.ive = 0;
    tr.ifin[cE] = 0;
  };
  // Rows 1 to 4: lines 1 and 2 as (100) or (200) and (010) or (020).
  auto pair_bounds = [&] {
    tr.cmin = std::max(0.0f, a0);
    am.dhi = std::min(std::sqrt(t * ahi * am.bhi), s * Q8);
    tr.fmax = std::min(std::sqrt(t * ahi * chi), s * Q8);
    tr.emax = std::min(2 * std::sqrt(am.bhi * chi), 2 * Q8);
  };
  // Rows 6 and 11: line 2 as (01-1), E from B and C.
  auto ebc_bounds = [&] {
    tr.irebc = 1;
    tr.qrebc = q2;
    tr.ere = e2;
    deriveE();
    tr.cmin = std::max(q2 - Q8 - e2 - X, a0);
    am.blo = std::max(q2 - 2 * Q8 - e2 - X, a0);
    chi = std::min(X + q2 - am.blo + e2, 2 * Q8);
    am.bhi = std::min(X + q2 - tr.cmin + e2, Q8);
    am.dhi = std::min({std::sqrt(t * ahi * am.bhi), std::sqrt(t * ahi * Q8), s * Q8});
    tr.fmax = std::min({std::sqrt(t * ahi * chi), std::sqrt(t * ahi * 2 * Q8), s * Q8});
    tr.emax = std::min(2 * std::sqrt(am.bhi * chi), 2 * Q8);
  };
  // Rows 8 and 10: line 1 as (110), D from A and B.
  auto dab_bounds = [&] {
    tr.irdab = 1;
    tr.qrdab = q1;
    tr.erd = e1;
    deriveD();
    ahi = std::min(q1 + e1 - a0 + s * Q8, Q8);
    am.bhi = ahi;
    const float m = std::max(ahi, am.bhi);
    am.alo = std::max(q1 - e1 - am.bhi - 2 * m, a0);
    am.blo = std::max(q1 - e1 - ahi - 2 * m, a0);
    am.dhi = std::min(std::sqrt(t * ahi * am.bhi), s * Q8);
    tr.fmax = std::min(std::sqrt(t * ahi * chi), s * Q8);
    tr.emax = std::min(2 * std::sqrt(am.bhi * chi), 2 * Q8);
  };
  switch (hyp) {
    case 1:
      fixA(q1 - e1, q1 + e1);
      fixB(q2 - e2, q2 + e2);
      pair_bounds();
      break;
    case 2:
      fixA(q1 - e1, q1 + e1);
      fixB((q2 - e2) / 4, (q2 + e2) / 4);
      pair_bounds();
      break;
    case 3:
      fixA((q1 - e1) / 4, (q1 + e1) / 4);
      fixB(q2 - e2, q2 + e2);
      pair_bounds();
      break;
    case 4:
      fixA((q1 - e1) / 4, (q1 + e1) / 4);
      fixB((q2 - e2) / 4, (q2 + e2) / 4);
      pair_bounds();
      break;
    case 5:
      fixA(q1 - e1, q1 + e1);
      tr.irdb = 1;
      tr.qrdb = q2 - q1;
      tr.erd = e1 + e2;
      deriveD();
      am.dhi = std::min(std::sqrt(ahi * t * Q8), s * Q8);
      am.blo = std::max(q2 - q1 - (e1 + e2) - am.dhi, a0);
      tr.fmax = std::min(std::sqrt(ahi * t * 2 * Q8), s * Q8);
      break;
    case 6:
      fixA(q1 - e1, q1 + e1);
      ebc_bounds();
      break;
    case 7:
      fixB(q2 - e2, q2 + e2);
      tr.irda = 1;
      tr.qrda = q1 - q2;
      tr.erd = e1 + e2;
      deriveD();
      am.dhi = std::min(std::sqrt(Q8 * t * am.bhi), s * Q8);
      am.alo = std::max(q1 - q2 - (e1 + e2) - am.dhi, a0);
      tr.emax = std::min(2 * std::sqrt(am.bhi * 2 * Q8), 2 * Q8);
      tr.cmin = std::max(0.0f, a0);
      break;
    case 8:
      fixC(q2 - e2, q2 + e2);
      dab_bounds();
      break;
    case 9:
      fixA((q1 - e1) / 4, (q1 + e1) / 4);
      tr.irdb = 1;
      tr.qrdb = q2 - q1 / 4;
      tr.erd = e1 / 4 + e2;
      deriveD();
      am.blo = std::max(q2 - q1 / 4 - (e1 / 4 + e2) - ahi - s * Q8, a0);
      am.dhi = std::min(std::sqrt(t * ahi * Q8), s * Q8);
      tr.fmax = std::sqrt(t * ahi * 2 * Q8);
      tr.cmin = std::max(0.0f, a0);
      break;
    case 10:
      fixC(q2 / 4 - e2, q2 / 4 + e2);
      dab_bounds();
      break;
    case 11:
      fixA(q1 / 4 - e1, q1 / 4 + e1);
      ebc_bounds();
      break;
    case 12:
      fixB((q2 - e2) / 4, (q2 + e2) / 4);
      tr.irda = 1;
      tr.qrda = q1 - q2 / 4;
      tr.erd = e2 / 4 + e1;
      deriveD();
      am.dhi = std::min(std::sqrt(am.bhi * Q8 * t), s * Q8);
      am.alo = std::max(q1 - q2 / 4 - (e2 / 4 + e1) - am.dhi, a0);
      tr.emax = std::min(2 * std::sqrt(am.bhi * 2 * Q8), 2 * Q8);
      tr.fmax = std::min(std::sqrt(Q8 * t * 2 * Q8), s * Q8);
      tr.cmin = a0;
      break;
    case 13: {
      tr.irdab = 1;
      tr.qrdab = q1;
      tr.erd = e1;
      deriveD();
      tr.irebc = 1;
      tr.qrebc = q2;
      tr.ere = e2;
      deriveE();
      tr.cmin = std::max(q2 - Q8 - e2 - X, a0);
      const float g = std::max(q2 - 2 * Q8 - e2 - X, a0);
      chi = std::min(X + q2 - g + e2, 2 * Q8);
      const float bp = std::min(X + q2 - tr.cmin + e2, Q8);
      ahi = std::min(q1 + e1 - g + s * Q8, Q8);
      am.bhi = std::min(q1 + e1 - a0 + s * Q8, bp);
      const float m = std::max(ahi, am.bhi);
      am.alo = std::max(q1 - e1 - am.bhi - 2 * m, a0);
      am.blo = std::max(q1 - e1 - ahi - 2 * m, g);
      am.dhi = std::min(std::sqrt(t * ahi * am.bhi), s * Q8);
      tr.fmax = std::min(std::sqrt(t * ahi * chi), s * Q8);
      tr.emax = std::min(2 * std::sqrt(am.bhi * chi), 2 * Q8);
      break;
    }
    case 14: {
      const float dl = (q2 - q1) / 2 - (e1 + e2) / 2, dh = (q2 - q1) / 2 + (e1 + e2) / 2;
      am.dlo = dl;
      am.dhi = dh;
      deriveD();
      preset(st, cD, dl, dh);
      tr.irba = 1;
      tr.qsab = (q1 + q2) / 2;
      tr.esab = (e1 + e2) / 2;
      tr.ivb = 0;
      tr.ifin[cB] = 0;
      ahi = std::min(tr.qsab + tr.esab - a0, Q8);
      am.bhi = ahi;
      am.alo = std::max(tr.qsab - tr.esab - am.bhi, a0);
      am.blo = std::max(tr.qsab - tr.esab - ahi, a0);
      tr.emax = std::min(2 * std::sqrt(am.bhi * 2 * Q8), 2 * Q8);
      tr.fmax = std::min(std::sqrt(ahi * t * 2 * Q8), s * Q8);
      break;
    }
    default:
      break;
  }
  if (hyp >= 1 && hyp <= 4) {
    am.amid = (am.alo + ahi) / 2;
    am.bmid = (am.blo + am.bhi) / 2;
  }
}

void triclini2(dichotomy_state& st) { triclini2_impl(st, false); }

detail::tri_track* detail::tri_watch = nullptr;
detail::tri_foresight* detail::tri_foresight_check = nullptr;
detail::tri_final* detail::tri_final_check = nullptr;

std::pair<int, int> detail::retest_after(const std::vector<long long>& order, long long k,
                                         std::vector<char>& level2_out, std::vector<char>& level3_out,
                                         const std::function<bool(long long)>& fails) {
  int out2 = 0, out3 = 0;
  std::size_t p = 0;
  while (p < order.size() && order[p] != k) ++p;
  bool parent_out = false;  // k's own second-level box passed before k was walked
  for (++p; p < order.size(); ++p) {
    const long long e = order[p];
    if (e < 0) {
      const auto j = static_cast<std::size_t>(-1 - e);
      if (!level2_out[j] && fails(e)) {
        level2_out[j] = 1;
        ++out2;
      }
      parent_out = level2_out[j] != 0;
    } else if (!level3_out[static_cast<std::size_t>(e)] && (parent_out || fails(e))) {
      level3_out[static_cast<std::size_t>(e)] = 1;
      ++out3;
    }
  }
  return {out2, out3};
}
std::atomic<long long>* detail::tri_groups_explored = nullptr;
long long detail::tri_long_group_ns = 50'000'000;
double detail::tri_waste_ratio = 1.0;
detail::tri_trials* detail::tri_trial_count = nullptr;

int tri_hypothesis_at(int nkl, int position) {
  static const int order1[15] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  static const int order0[15] = {0, 3, 4, 9, 11, 1, 2, 5, 6, 7, 8, 10, 12, 13, 14};
  if (position < 1 || position > 14) return 0;
  return nkl == 0 ? order0[position] : order1[position];
}

bool tri_direct_cell(const dichotomy_state& st, const float* q, float* cell) {
  const float A = q[1], B = q[2], C = q[3], D = q[4], E = q[5], F = q[6];
  const float S = 4 * A * B * C + D * E * F - A * E * E - B * F * F - C * D * D;
  const float sa2 = 1 - E * E / (4 * B * C), sb2 = 1 - F * F / (4 * A * C), sg2 = 1 - D * D / (4 * A * B);
  if (!(A > 0) || !(B > 0) || !(C > 0) || !(S > 0) || !(sa2 > 0) || !(sb2 > 0) || !(sg2 > 0)) return false;
  const float vs = 0.5f * std::sqrt(S);
  const float sa = std::sqrt(sa2), sb = std::sqrt(sb2), sg = std::sqrt(sg2);
  cell[1] = sa * std::sqrt(B * C) / vs;
  cell[2] = sb * std::sqrt(A * C) / vs;
  cell[3] = sg * std::sqrt(A * B) / vs;
  const float cal = (D * F / (4 * A) - E / 2) / (sb * sg * std::sqrt(B * C));
  const float cbe = (D * E / (4 * B) - F / 2) / (sa * sg * std::sqrt(A * C));
  const float cga = (E * F / (4 * C) - D / 2) / (sa * sb * std::sqrt(A * B));
  cell[4] = acosr(st, cal) * st.c.rtod;
  cell[5] = acosr(st, cbe) * st.c.rtod;
  cell[6] = acosr(st, cga) * st.c.rtod;
  return true;
}

void triclini3(dichotomy_state& st) {
  tri_run R{st};
  halve(R, 5);
}

namespace {

void triclini1_impl(dichotomy_state& st, float vlow, float& vhigh, bool parallel_run) {
  auto& c = st.c;
  auto& tr = st.tr;
  auto& aas = st.aas;
  auto& am = st.amax;
  auto& iidd = st.iidd;
  st.bidon3.ifound = 0;
  static const float widths[8] = {0, 0.0027f, 0.00135f, 0.000675f, 0.0003375f, 0.00016875f, 0.000084375f, 0.0000421875f};
  for (int x = 1; x <= 6; ++x) {
    aas.tolst[x] = 0.005f;
    aas.step1[x] = w1;
    for (int l = 2; l <= 7; ++l) aas.stepl[l][x] = widths[l];
  }
  st.n5.n5a = 5;
  st.n5.n5b = 6;
  tr.tcross = 1.9829607f;
  tr.nsto = 1;
  tr.nstored = 0;
  for (int x = 1; x <= 6; ++x) aas.stq[1][x] = 1000.0f;
  st.vmax.v2max = vhigh * vhigh;
  st.vmax.v2min = vlow * vlow;
  st.vmax.v2lim = c.volmax * c.volmax;
  c.hmax5 = c.hmax = c.kmax5 = c.kmax = c.lmax5 = c.lmax = 8;
  c.hmaxall = c.kmaxall = c.lmaxall = 8;
  const float edge_limit = st.amaxdd.amax;
  const bool stepped = st.i_optimiz.ioptim == 1;
  auto run = [&] { triclini2_impl(st, parallel_run); };
  for (int p = 1; p <= 17 && !tri_stop(st); ++p) {
    const int hyp = tri_hypothesis_at(st.nkl_.nkl, p);
    const int attempts = (stepped && hyp != 0) ? st.i_optimiz.nimpmax : 1;
    for (int n = 1; n <= attempts && !tri_stop(st); ++n) {
      if (stepped) c.nimp1 = n;
      std::fill(std::begin(aas.nlev), std::end(aas.nlev), 0);
      am.dlo = 0;
      tr.emin = 0;
      tr.fmin = 0;
      iidd.npair = 0;
      if (hyp == 0) {
        generic_domain(st, values_of(st));
        if (p == 15) {
          am.alo = c.qobs[1] - c.dqobs[1];
          st.amaxdd.amax = c.qobs[1] + c.dqobs[1];
        }
        continue;
      }
      tri_hypothesis(st, hyp);
      if (hyp <= 4) {
        const float sdlo = am.dlo, sdhi = am.dhi, schi = iidd.chi, scmin = tr.cmin, sfmax = tr.fmax,
                    semax = tr.emax;
        relspe(st);
        if (iidd.npair == 0) {
          run();
        } else {
          tr.ifin[cD] = 0;
          const float ahi = st.amaxdd.amax, bhi = am.bhi, t = tr.tcross;
          for (int r = 1; r <= iidd.npair && !tri_stop(st); ++r) {
            const bool first = hyp == 1;
            am.dlo = std::max(iidd.dlow[r], first ? sdlo : am.dlo);
            am.dhi = std::min({iidd.dhigh[r], first ? sdhi : am.dhi, std::sqrt(t * ahi * bhi)});
            iidd.chi = std::min(iidd.qfirst[r], schi);
            tr.emax = std::min(2 * std::sqrt(bhi * iidd.chi), first ? semax : tr.emax);
            tr.fmax = std::min(std::sqrt(ahi * t * iidd.chi), first ? sfmax : tr.fmax);
            preset(st, cD, am.dlo, am.dhi);
            if (am.dlo > am.dhi + 0.000001f || tr.cmin > iidd.chi + 0.000001f) continue;
            run();
          }
          if (st.bidon3.ifound == 0 && !tri_stop(st)) {
            am.dlo = sdlo;
            am.dhi = sdhi;
            iidd.chi = schi;
            tr.cmin = scmin;
            tr.fmax = sfmax;
            tr.emax = semax;
            iidd.npair = 0;
            tr.ifin[cD] = 1;
            iidd.ivd = 1;
            run();
          }
        }
      } else {
        run();
      }
      vhigh = std::min(vhigh, c.volmax);
    }
    if (st.bidon3.ifound == 1) break;
  }
  if (stepped && st.bidon3.ifound == 0) c.nimp1 = 1;
  st.amaxdd.amax = edge_limit;
  if (run_stopped(st)) return;
  const std::string head = std::string(16, ' ') + "ITERATION NUMBER AT EACH DICHOTOMY : ";
  const std::string counts = fline("(1X,8I8)", aas.nlev[1], aas.nlev[2], aas.nlev[3], aas.nlev[4], aas.nlev[5],
                                   aas.nlev[6], aas.nlev[7], aas.nlev[8]);
  write_ind(st, head);
  write_ind(st, counts);
  write_ind(st, "");
  mess(st.win, head);
  mess(st.win, "");
  mess(st.win, counts);
}

}  // namespace

void triclini1(dichotomy_state& st, float vlow, float& vhigh) { triclini1_impl(st, vlow, vhigh, true); }

void detail::triclini1_sequential(dichotomy_state& st, float vlow, float& vhigh) {
  triclini1_impl(st, vlow, vhigh, false);
}

}  // namespace bextral
