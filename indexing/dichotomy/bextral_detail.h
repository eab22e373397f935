// bextral_detail: the edge searches as one thread runs them, box after box,
// kept beside the parallel searches so that tests can compare the two.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "indexing/dichotomy/bextral.h"

namespace bextral::detail {

void cubique_sequential(dichotomy_state& st, float amin, float amax, int nint1);
void tethex_sequential(dichotomy_state& st, float xmin, int na, int nc, int system);
void orthor_sequential(dichotomy_state& st, float astart, float bstart, float cstart, int na, int nb, int nc);
void monoc1_sequential(dichotomy_state& st, float astart, int na, int nb, float cstart, int nc, float betahi,
                       float betalo, float bstart);

// Tests follow one form through the triclinic search: the deepest level
// (1..8) of a kept box that holds it, while `tri_watch` points at it (the
// one-thread search only).
struct tri_track { float q[7]{}; int deepest = 0; };
extern tri_track* tri_watch;

// Tests check the first-level F scans' foresight of trihklb: while
// `tri_foresight_check` points at it, every box the foresight leaves out is
// still tested, and every scan runs to its end (one-thread search only);
// `skipped` counts those boxes and `wrong` those among them that the test
// would have kept.
struct tri_foresight { long long skipped = 0, wrong = 0; };
extern tri_foresight* tri_foresight_check;

// The foresight's count, per F box of a scan, of the lines left without a
// triple, which is only ever compared with nimp1: nimp1 bit masks over the
// boxes (bit i of mask k set: k + 1 lines or more). A line covers runs of
// boxes (cover); close_line() counts one more line in every box it did not
// cover and says whether every box has nimp1 or more; out(i) whether box i
// has. With nimp1 <= 0 every box is out.
class tri_line_counts {
 public:
  void reset(int boxes, int nimp1);
  void cover(int a, int b);  // boxes a..b-1, 0 <= a < b <= boxes
  bool close_line();
  bool out(int i) const;

 private:
  int nimp1_ = 1;
  std::size_t words_ = 0;
  std::uint64_t last_ = 0;  // the boxes' bits in the last word
  std::vector<std::uint64_t> cover_, level_;
};

// Tests check the last stage's grid of sub-boxes: while `tri_final_check`
// points at it, the stage walks and tests every sub-box as it did before the
// search of the grid's blocks (one-thread search only); `left_out` counts the
// sub-boxes that search leaves out, `wrong` those where it and the test
// disagree (left out but kept by the test, or found but rejected).
struct tri_final { long long left_out = 0, wrong = 0; };
extern tri_final* tri_final_check;

// The boxes of the second and third levels that passed below a first-level
// box, in the walk's order: a third-level box by its index i >= 0, the j-th
// second-level box as -1 - j. After a candidate written below third-level box
// k, the boxes after k meet the tests that depend on the found cells again:
// `fails(e)` tells whether entry e fails them now; a third-level box is out
// when it fails or its second-level box is out, and a box already out stays
// out. Returns the boxes newly out at the second and at the third level.
std::pair<int, int> retest_after(const std::vector<long long>& order, long long k, std::vector<char>& level2_out,
                                 std::vector<char>& level3_out, const std::function<bool(long long)>& fails);

// Tests check that the workers of a parallel triclinic search refine their
// own candidates: while `tri_trial_count` points at it, `refined` counts the
// candidates a worker refined and rejected itself, `written` those it wrote
// in its own group (an accepted cell, a repeat, a report) for the program's
// thread to take over, `given_up` those it left to another walk (a thread
// helping with a shared box leaves them to the box's owner; every thread
// leaves the end of the run on too many solutions to the program's thread).
// With `give_up_at` > 0 a worker also leaves the candidate of that rank in
// each group to the program's thread. `shared` counts the first-level boxes
// whose subtrees below the third level were shared among the threads (none
// while `give_up_at` is set: its rank is the group's), `dropped` the shared
// third-level boxes that a candidate written before them made fail,
// `left_out` the groups not started in a round that explores one group alone,
// `one_group_rounds` those rounds.
struct tri_trials {
  std::atomic<long long> refined{0}, written{0}, given_up{0}, shared{0}, dropped{0}, left_out{0}, one_group_rounds{0};
  long long give_up_at = 0;
};
extern tri_trials* tri_trial_count;

// Tests count the (A, B, C, D) groups the workers of a parallel triclinic
// search start exploring, while `tri_groups_explored` points at a counter.
extern std::atomic<long long>* tri_groups_explored;

// The time from which a group of the parallel triclinic search counts as long
// (ns): far above the hand-over of a group between threads (microseconds), far
// below a group whose boxes pass down to the last levels (seconds). After a
// round of such groups that threw away more than `tri_waste_ratio` times the
// work it kept, the rounds explore one group each, the threads sharing its
// subtrees, while that group runs longer. Tests lower the time to 0 and the
// ratio below 0 to have every round so from the first.
extern long long tri_long_group_ns;
extern double tri_waste_ratio;

// The triclinic search with every first-level F scan run in order on this thread.
void triclini1_sequential(dichotomy_state& st, float vlow, float& vhigh);

}  // namespace bextral::detail
