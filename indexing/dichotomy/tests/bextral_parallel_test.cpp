// The searches on the runner against the same searches box after box: the
// listing, the result lines and the window lines are the same for 1 and many
// threads.
#include <gtest/gtest.h>

#include "base/parallel_runner.h"
#include "indexing/dichotomy/bextral_detail.h"
#include "indexing/dichotomy/bextral_parallel.h"
#include "indexing/dichotomy/tests/bextral_test_util.h"

using namespace bextral;
using namespace bextral_test;

namespace {

// The general triclinic formula, with the edges first and then the angles in degrees. It serves
// every system in the table: with three right angles the root is 1.
double volume_of(const double* p) {
  const double d = M_PI / 180, ca = std::cos(p[3] * d), cb = std::cos(p[4] * d), cg = std::cos(p[5] * d);
  return p[0] * p[1] * p[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
}

struct outcome { std::string ind, ucp; std::vector<std::string> window; };

// Each run starts from a new state, so neither solutions nor window lines carry over from the run
// it is compared with. The thread setting is global and goes back to 0 before the outcome is
// built.
template <class Run>
outcome run_with(const peak_list& p, const std::string& error, float volmax, int threads, Run&& run) {
  set_runner_threads(threads);
  auto st = state_of(p, std::min<int>(20, static_cast<int>(p.tth.size())), error, volmax);
  st->mono.monoflag = 1;
  st->mono.monolim = 25;
  run(*st);
  set_runner_threads(0);
  // The triclinic stage's progress lines come every 10 s of the clock: the
  // rest of the window is compared.
  std::vector<std::string> window;
  for (const std::string& l : st->win.lines)
    if (l.find("ROWS OF BOXES TESTED") == std::string::npos) window.push_back(l);
  return {st->ind, st->ucp, window};
}

}  // namespace

TEST(BextralParallel, SameOutputForAnyNumberOfThreads) {
  const auto set = load_set();
  struct row { const char* list; int search; const char* error; };  // 1 cubic, 2 tet, 3 hex, 4 ortho, 5 mono
  // The error text holds the error and the least figure of merit. Where "-2 0 0" follows, up to
  // two lines may stay unindexed, which brings the repeated passes below into play.
  const row rows[] = {{"cP_2_errors", 1, "0.04 5"}, {"cF_1_zero", 1, "0.1 3"},   {"tP_1_exact", 2, "0.04 5"},
                      {"tI_2_errors", 2, "0.04 5 -2 0 0"}, {"hP_1_exact", 3, "0.04 5"}, {"oP_1_errors", 4, "0.04 5"},
                      {"oC_1_impurity", 4, "0.03 3 -2 0 0"}, {"mP_1_exact", 5, "0.03 5"}, {"mP_2_errors", 5, "0.04 5"}};
  for (const row& r : rows) {
    // at() throws on a name that the set lacks, so a misspelt list cannot go unnoticed.
    const peak_list& p = set.at(r.list);
    const float volmax = static_cast<float>(1.3 * volume_of(p.cell));
    auto search = [&](bool parallel) {
      // The returned lambda outlives this call, so it copies the parameter parallel; a reference
      // to it would dangle. What it takes by reference, such as r, lives until the end of the row.
      return [&, parallel](dichotomy_state& st) {
        auto& c = st.c;
        // The number of 0.4 steps from 2.5 to 25: 22.5 / 0.4 + 1 = 57.25, cut to 57.
        const int n = static_cast<int>((25 - 2.5f) / 0.4f + 1);
        const float a0 = st.amaxdd.dlim1, b0 = st.amaxdd.dlim2;
        const float betalo = 90 * c.dtor, betahi = 125 * c.dtor, smax = std::sin(betahi);
        const float astart = b0 * smax;
        int m = 0;
        while (0.4f * static_cast<float>(m) < astart - 2.5f * smax) ++m;
        const float cstart = astart - 0.4f * static_cast<float>(m);
        const int nm = static_cast<int>((12 - astart) / 0.4f);
        // nimp1 is the number of lines tolerated unindexed plus one, so the first pass tolerates
        // none. All passes write into the same state, so their order shows in the output compared.
        for (int nimp1 = 1; nimp1 <= st.i_optimiz.nimpmax; ++nimp1) {
          c.nimp1 = nimp1;
          switch (r.search) {
            case 1:
              // Both branches must get the same arguments, here and in the cases below; otherwise
              // a difference would come from the ranges and not from the threads.
              parallel ? cubique(st, a0, 25, static_cast<int>((25 - a0) / 0.4f + 1))
                       : detail::cubique_sequential(st, a0, 25, static_cast<int>((25 - a0) / 0.4f + 1));
              break;
            case 2:
            case 3:
              // The last argument picks the system: -1 for tetragonal, 1 for hexagonal.
              parallel ? tethex(st, 2.5f, n, n, r.search == 2 ? -1 : 1)
                       : detail::tethex_sequential(st, 2.5f, n, n, r.search == 2 ? -1 : 1);
              break;
            case 4:
              parallel ? orthor(st, a0, b0, 2.5f, static_cast<int>((25 - a0) / 0.4f + 1),
                                static_cast<int>((25 - b0) / 0.4f + 1), n)
                       : detail::orthor_sequential(st, a0, b0, 2.5f, static_cast<int>((25 - a0) / 0.4f + 1),
                                                   static_cast<int>((25 - b0) / 0.4f + 1), n);
              break;
            default:
              parallel ? monoc1(st, astart, nm, 20, cstart, nm, betahi, betalo, 2.5f)
                       : detail::monoc1_sequential(st, astart, nm, 20, cstart, nm, betahi, betalo, 2.5f);
              break;
          }
        }
      };
    };
    const outcome one = run_with(p, r.error, volmax, 1, search(false));
    // One thread checks the runner's own path with nothing running at the same time; seven add the
    // changing order in which chunks finish.
    for (int threads : {1, 7}) {
      const outcome many = run_with(p, r.error, volmax, threads, search(true));
      EXPECT_EQ(many.ind, one.ind) << r.list << " on " << threads << " threads";
      EXPECT_EQ(many.ucp, one.ucp) << r.list;
      EXPECT_EQ(many.window, one.window) << r.list;
    }
    // Records past their budget (every row, or some rows, of a chunk) in the
    // orthorhombic and monoclinic searches: those rows are searched by the
    // replay itself, with the same output.
    if (r.search >= 4) {
      for (std::size_t budget : {std::size_t{1}, std::size_t{20000}}) {
        const std::size_t kept = parallel::chunk_record_budget();
        // The budget is reached through a reference and shared by later searches, so it is put
        // back right after the run. Otherwise the next rows of the table would run with tiny
        // records and no longer test the normal path.
        parallel::chunk_record_budget() = budget;
        const outcome bounded = run_with(p, r.error, volmax, 7, search(true));
        parallel::chunk_record_budget() = kept;
        EXPECT_EQ(bounded.ind, one.ind) << r.list << " with records of " << budget << " bytes";
        EXPECT_EQ(bounded.ucp, one.ucp) << r.list;
        EXPECT_EQ(bounded.window, one.window) << r.list;
      }
    }
    // The run found something to compare.
    EXPECT_GT(ucp_solutions(one.ucp).size(), 0u) << r.list;
  }
}
