// sorvane_merge: merging of equivalent observations, systematic absences,
// dubious groups, the internal agreement factors, and the averaging of
// satellites over domains.
#pragma once
#include <vector>

#include "base/small_matrix.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_observations.h"

// One group of equivalent observations (an independent reflection).
struct merged_group {
  int head = 0;          // observation numbers, 1-based
  int first = 0, last = 0;
  int count = 0;
  float mean = 0, sigma = 0;
  bool dubious = false;
  int arm = 0;           // propagation-vector mode: arm of the star, 0 for no satellite
  vec3i H{};             // nearest integers of the head (integer part in propagation-vector mode)
};

struct merge_result {
  std::vector<merged_group> groups;
  std::vector<int> member_start;  // members of group g (0-based): members[member_start[g] .. member_start[g+1])
  std::vector<int> members;       // observation numbers, 1-based, in index order
  std::vector<int> group_of;      // per observation: the group number (1-based), 0 when none
  std::vector<int> rejected;      // observation numbers found absent, in order
  double sum_group_sigma = 0;
  // Statistics over the groups of two or more observations.
  float r_internal = 0, r_weighted = 0, average_sigma = 0;
  int n_with_equivalents = 0;
};

// How the forward scan tests equivalence: by class keys computed once per
// observation (the default), or by the operator test on each pair. Both give
// the same groups in the same order; keys are used only when the operators of
// the test form a group.
enum class merge_scan { keys, pairs };

// Arm and integer part of real indices h in propagation-vector mode: the first
// arm k_j of the star with h - k_j integral, else arm 0 and the nearest integers of h.
void classify_satellite(const sorvane_job& job, const vec3f& h, int& arm, vec3i& H);

// Groups the sorted table. Absent observations (plain mode) go to the reject
// unit, the head, member and summary lines to the listing unit (either may be
// -1 for none). The console shows the progress. Needs the job's space group
// (and its group of k in propagation-vector mode).
void merge_reflections(const sorvane_job& job, const observation_table& t, merge_result& r, int listing_unit = -1,
                       int reject_unit = -1, merge_scan scan = merge_scan::keys, bool progress = true);

// R-internal, R-weighted, average sigma and the count of observations with equivalents.
void merge_statistics(const observation_table& t, merge_result& r);

// A set of groups averaged over domains (k and -k only).
struct domain_set {
  int first_group = 0;   // 1-based
  int arm = 0;           // 1 (arms up to m/2), 2 (the others), 0 for fundamentals
  vec3i H{};
  float intensity = 0, sigma = 0, r = 0;
  int count = 0;
};

// Whether domain averaging applies: DOMAIN asked, a propagation vector, and k
// not equivalent to -k (otherwise the star output is written).
bool domain_averaging_applies(const sorvane_job& job);

// The domain sets of the merged groups, in group order.
std::vector<domain_set> domain_average(const sorvane_job& job, const observation_table& t, const merge_result& r);
