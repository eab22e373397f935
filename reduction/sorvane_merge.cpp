/*
 * Gathers equivalent observations into groups with a weighted mean and sigma, then works out
 * agreement factors and domain averages from the groups. merge_reflections needs the table sorted
 * by slot, because its forward scan ends at the first observation outside the window. Its
 * merge_result refers to observations by number, so merge_statistics and domain_average must be
 * given the same table, unchanged in order. Observation and group numbers start at 1, the vectors
 * they point into at 0.
 */
#include "reduction/sorvane_merge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reflections/reflections_utilities.h"

namespace {

constexpr float window = 0.2f;
constexpr float domain_window = 0.4f;
constexpr float lambda_window = 0.1f;
// As long as dubious_mark, 22 characters, so that listing lines keep one width.
const std::string no_mark(22, ' ');
const std::string dubious_mark = " <- Dubious reflection";

int nearest_int(float x) {
  // Indices beyond the range of an int are no indices; keep them finite.
  if (!(std::fabs(x) < 1.0e9f)) return x > 0 ? 1000000000 : -1000000000;
  return static_cast<int>(std::lround(x));
}
vec3i nearest_i(const vec3f& h) { return vec3i{{nearest_int(h[0]), nearest_int(h[1]), nearest_int(h[2])}}; }
vec3f to_f(const vec3i& h) { return vec3f{{float(h[0]), float(h[1]), float(h[2])}}; }

// Number of operators the equivalence test scans (as hkl_equivr does).
int scanned_count(const space_group& g) {
  const bool centric = g.centric_code == 0 || g.centric_code == 2;
  int n = centric ? 2 * g.num_ops : g.num_ops;
  n = std::min(n, std::max(g.multiplicity, g.num_ops));
  return std::clamp(n, 0, max_sym_ops);
}

// Class keys of integer indices under the rotations of the equivalence test.
struct class_keys {
  std::vector<mat3i> rot;
  bool usable = false;

  class_keys(const space_group& g, bool friedel) {
    const int n = scanned_count(g);
    for (int i = 0; i < n; ++i) {
      const mat3i& r = g.ops[static_cast<std::size_t>(i)].rotation;
      add(r);
      if (friedel) {
        mat3i m = r;
        for (auto& x : m.a) x = -x;
        add(m);
      }
    }
    // The test is an equivalence of classes only when the rotations form a group.
    usable = !rot.empty();
    // Closure under products is enough: a finite closed set of invertible matrices also holds the
    // identity and the inverses. Without a group, two indices the pair test calls equivalent could
    // have different smallest images, so usable turns false and merge_reflections tests pairs.
    for (const auto& a : rot) {
      for (const auto& b : rot) {
        mat3i p;
        for (int i = 1; i <= 3; ++i)
          for (int j = 1; j <= 3; ++j) p(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
        if (std::find(rot.begin(), rot.end(), p) == rot.end()) usable = false;
        if (!usable) return;
      }
    }
  }
  void add(const mat3i& m) {
    if (std::find(rot.begin(), rot.end(), m) == rot.end()) rot.push_back(m);
  }
  // Index 0 packs as 1048576, so the fields stay positive and keys sort by h, then k, then l. Each
  // index must lie within 20 bits of zero; the limit of 500000 in merge_reflections leaves room
  // for an image such as h + k, at most 1000000.
  static std::int64_t pack(const vec3i& v) {
    auto c = [](int x) { return static_cast<std::int64_t>(x) + (1 << 20); };
    return (c(v[0]) << 42) | (c(v[1]) << 21) | c(v[2]);
  }
  // The smallest packed image h.R.
  std::int64_t key(const vec3i& h) const {
    // Equivalent indices share their set of images, hence its minimum. With the identity and its
    // negative, (1,2,3) and (-1,-2,-3) both give the key of (-1,-2,-3).
    std::int64_t best = INT64_MAX;
    for (const auto& r : rot) {
      vec3i k;
      for (int j = 1; j <= 3; ++j) k(j) = h(1) * r(1, j) + h(2) * r(2, j) + h(3) * r(3, j);
      best = std::min(best, pack(k));
    }
    return best;
  }
};

std::string mark(bool dubious) { return dubious ? dubious_mark : no_mark; }

}  // namespace

void classify_satellite(const sorvane_job& job, const vec3f& h, int& arm, vec3i& H) {
  for (int j = 1; j <= job.gk.num_arms; ++j) {
    // With an arm (0.5,0,0), h = (2.5,0,1) leaves (2,0,1), which is integral and becomes H.
    const vec3f d = h - job.gk.arms[static_cast<std::size_t>(j - 1)];
    if (zbelongv(d)) {
      arm = j;
      H = nearest_i(d);
      return;
    }
  }
  arm = 0;
  H = nearest_i(h);
}

void merge_reflections(const sorvane_job& job, const observation_table& t, merge_result& r, int listing_unit,
                       int reject_unit, merge_scan scan, bool progress) {
  r = merge_result{};
  const int n = t.n;
  const bool kmode = job.kvec_given;
  r.group_of.assign(static_cast<std::size_t>(n), 0);
  r.member_start.push_back(0);

  // Per observation: arm and integer part (propagation-vector mode), or the
  // class key (plain mode).
  std::vector<int> arm(static_cast<std::size_t>(n), 0);
  std::vector<vec3i> H(static_cast<std::size_t>(n));
  std::vector<std::int64_t> key;
  class_keys keys(job.group, job.friedel);
  bool use_keys = !kmode && scan == merge_scan::keys && keys.usable;
  if (kmode) {
    for (int i = 0; i < n; ++i) classify_satellite(job, t.h[static_cast<std::size_t>(i)], arm[static_cast<std::size_t>(i)], H[static_cast<std::size_t>(i)]);
  } else {
    for (int i = 0; i < n; ++i) {
      const auto si = static_cast<std::size_t>(i);
      H[si] = nearest_i(t.h[si]);
      // Keys pack each index in 21 bits.
      for (int c = 0; c < 3; ++c)
        if (!(std::fabs(t.h[si][static_cast<std::size_t>(c)]) < 500000.0f)) use_keys = false;
    }
    if (use_keys) {
      key.resize(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        const auto si = static_cast<std::size_t>(i);
        // Indices farther than the test's tolerance from integers match no head.
        // (the head's own key is that of its nearest integers, taken below).
        const vec3f v = to_f(H[si]);
        // Packed keys are never negative, so the value -1 - i equals no head's key; the
        // observation can still become a head itself.
        key[si] = hkl_equalr(v, t.h[si]) ? keys.key(H[si]) : -1 - static_cast<std::int64_t>(i);
      }
    }
  }

  const int step = std::max(n / 60, 100);
  auto obs_line = [&](int i) {
    const auto si = static_cast<std::size_t>(i);
    if (listing_unit < 0) return;
    if (kmode)
      unit_write(listing_unit, ffmt("(I8,3F8.4,18X,2F12.3,3X,3I4,I5,I12,F10.4)", i + 1, t.h[si][0], t.h[si][1],
                                    t.h[si][2], t.intensity[si], t.sigma[si], H[si][0], H[si][1], H[si][2], arm[si],
                                    t.numor[si], t.slot[si]));
    else
      unit_write(listing_unit, ffmt("(I8,3I4,18X,2F12.3,I12,F10.4)", i + 1, H[si][0], H[si][1], H[si][2],
                                    t.intensity[si], t.sigma[si], t.numor[si], t.slot[si]));
  };

  std::vector<int> members;
  for (int i = 0; i < n; ++i) {
    const auto si = static_cast<std::size_t>(i);
    if (progress && (i + 1) % step == 0) unit_write(unit_stdout, ffmt("(A,I10)", "=> Reflection:", i + 1));
    if (r.group_of[si] != 0) continue;
    // A rejected observation keeps group 0, yet no later group can take it, because the scan from
    // a head starts behind that head.
    if (!kmode && hkl_absentr(to_f(H[si]), job.group)) {
      r.rejected.push_back(i + 1);
      if (reject_unit >= 0)
        unit_write(reject_unit, ffmt("(3I4,2F12.3,4F8.2,I12)", H[si][0], H[si][1], H[si][2], t.intensity[si],
                                     t.sigma[si], t.slot[si], t.ang1[si], t.ang2[si], t.ang3[si], t.numor[si]));
      continue;
    }
    const int g = static_cast<int>(r.groups.size()) + 1;
    merged_group grp;
    grp.head = grp.first = grp.last = i + 1;
    grp.arm = arm[si];
    grp.H = H[si];
    r.group_of[si] = g;
    members.assign(1, i);
    obs_line(i);
    const vec3f hi = to_f(H[si]);
    const std::int64_t head_key = use_keys ? keys.key(H[si]) : 0;
    for (int j = i + 1; j < n; ++j) {
      const auto sj = static_cast<std::size_t>(j);
      // In a sorted table later observations lie farther still, so the scan can end here. The
      // wavelength test below only skips, since wavelengths are in no order.
      if (t.slot[sj] - t.slot[si] > window) break;
      if (r.group_of[sj] != 0) continue;  // stays in its first group
      if (job.kind == 7 && std::fabs(t.lambda[sj] - t.lambda[si]) > lambda_window) continue;
      bool eq;
      if (kmode) {
        if (arm[sj] != arm[si]) continue;
        // Satellites are compared by the group of k, fundamentals (arm 0) by the space group.
        eq = arm[si] == 0 ? hkl_equivr(t.h[si], t.h[sj], job.group, job.friedel)
                          : hk_equiv(t.h[si], t.h[sj], job.gk, job.friedel);
      } else if (use_keys) {
        eq = key[sj] == head_key;
      } else {
        eq = hkl_equivr(hi, t.h[sj], job.group, job.friedel);
      }
      if (!eq) continue;
      r.group_of[sj] = g;
      grp.last = j + 1;
      members.push_back(j);
      obs_line(j);
    }
    grp.count = static_cast<int>(members.size());
    double wsum = 0;
    for (int m : members) wsum += 1.0 / (double(t.sigma[static_cast<std::size_t>(m)]) * t.sigma[static_cast<std::size_t>(m)]);
    // Weights are 1 over sigma squared, scaled to a sum of 1: 100 with sigma 1 and 110 with sigma
    // 2 weigh 0.8 and 0.2, so the mean is 102.
    double mean = 0;
    for (int m : members) {
      const auto sm = static_cast<std::size_t>(m);
      mean += (1.0 / (double(t.sigma[sm]) * t.sigma[sm])) / wsum * t.intensity[sm];
    }
    double s2 = 0, sig = 0;
    bool dubious = false;
    for (int m : members) {
      const auto sm = static_cast<std::size_t>(m);
      const double w = (1.0 / (double(t.sigma[sm]) * t.sigma[sm])) / wsum;
      const double d = mean - t.intensity[sm];
      s2 += w * d * d;
      // One member is enough to mark the group: with warn 0.25 and a mean of 100, an intensity of
      // 130 does. The division counts on a mean above 0, the reason for the intensity floor in
      // read_reflections.
      if (std::fabs(d) / mean > job.warn) dubious = true;
      sig += t.sigma[sm];
    }
    // The mean sigma of the members; the spread when it is larger.
    const double sbar = sig / grp.count;
    // For 100 and 110 with sigmas 1 and 2, the deviations 2 and -8 give sqrt(0.8 * 4 + 0.2 * 64) =
    // 4, which beats the mean sigma of 1.5.
    const double spread = std::sqrt(s2);
    grp.mean = static_cast<float>(mean);
    grp.sigma = static_cast<float>(spread < sbar ? sbar : spread);
    grp.dubious = dubious;
    r.sum_group_sigma += grp.sigma;
    for (int m : members) r.members.push_back(m + 1);
    r.member_start.push_back(static_cast<int>(r.members.size()));
    if (listing_unit >= 0) {
      const auto sh = static_cast<std::size_t>(grp.head - 1);
      if (kmode)
        unit_write(listing_unit, ffmt("(A,3F8.4,3I7,2F12.3,A,/)", "   =>", t.h[sh][0], t.h[sh][1], t.h[sh][2],
                                      grp.count, grp.first, grp.last, grp.mean, grp.sigma, mark(grp.dubious)));
      else
        unit_write(listing_unit, ffmt("(A,3I4,I4,2I7,2F12.3,A,/)", "   =>   ", grp.H[0], grp.H[1], grp.H[2],
                                      grp.count, grp.first, grp.last, grp.mean, grp.sigma, mark(grp.dubious)));
    }
    r.groups.push_back(grp);
  }
}

void merge_statistics(const observation_table& t, merge_result& r) {
  double sum_d = 0, sum_i = 0, a = 0, b = 0;
  int neq = 0;
  for (std::size_t g = 0; g < r.groups.size(); ++g) {
    const merged_group& grp = r.groups[g];
    if (grp.count < 2) continue;
    double inv = 0;
    for (int p = r.member_start[g]; p < r.member_start[g + 1]; ++p) {
      const float s = t.sigma[static_cast<std::size_t>(r.members[static_cast<std::size_t>(p)] - 1)];
      inv += 1.0 / (double(s) * s);
    }
    // Scales the weights of the group to a sum of 1, so that a group of small sigmas does not
    // outweigh the others in a and b.
    const double v = 1.0 / inv;
    for (int p = r.member_start[g]; p < r.member_start[g + 1]; ++p) {
      const auto sm = static_cast<std::size_t>(r.members[static_cast<std::size_t>(p)] - 1);
      const double s = t.sigma[sm], in = t.intensity[sm];
      const double d = double(grp.mean) - in;
      sum_d += std::fabs(d);
      sum_i += in;
      b += v * d * d / (s * s);
      a += v * (in / s) * (in / s);
      ++neq;
    }
  }
  // The floor of 1 avoids a division by 0 when no group has two members. Intensities 100 and 110
  // around a mean of 102 give 100 * 10 / 210 = 4.76.
  r.r_internal = static_cast<float>(100.0 * sum_d / std::max(sum_i, 1.0));
  r.r_weighted = static_cast<float>(100.0 * std::sqrt(b / std::max(a, 1.0)));
  r.average_sigma = r.groups.empty() ? 0.0f : static_cast<float>(r.sum_group_sigma / double(r.groups.size()));
  r.n_with_equivalents = neq;
}

bool domain_averaging_applies(const sorvane_job& job) {
  return job.domain && job.kvec_given && !job.gk.minus_k_equiv;
}

std::vector<domain_set> domain_average(const sorvane_job& job, const observation_table& t, const merge_result& r) {
  const int m2 = job.gk.num_arms / 2;
  const std::size_t ng = r.groups.size();
  std::vector<int> arm(ng);
  for (std::size_t g = 0; g < ng; ++g) {
    const int a = r.groups[g].arm;
    // With 6 arms, 1 to 3 become 1 and 4 to 6 become 2.
    arm[g] = a == 0 ? 0 : (a > m2 ? 2 : 1);
  }
  std::vector<char> marked(ng, 0);
  std::vector<domain_set> sets;
  for (std::size_t g = 0; g < ng; ++g) {
    if (marked[g]) continue;
    const merged_group& a = r.groups[g];
    const float slot = t.slot[static_cast<std::size_t>(a.head - 1)];
    int cnt = 1;
    double si = a.mean, ss = a.sigma, d = 0;
    for (std::size_t g2 = g + 1; g2 < ng; ++g2) {
      const merged_group& b = r.groups[g2];
      // Groups stand in the slot order of their heads, so no later one can come back into the
      // window.
      if (std::fabs(t.slot[static_cast<std::size_t>(b.head - 1)] - slot) > domain_window) break;
      if (marked[g2] || !(b.H == a.H) || arm[g2] != arm[g]) continue;
      ++cnt;
      d += std::fabs(double(b.mean) - a.mean);
      si += b.mean;
      ss += b.sigma;
      marked[g2] = 1;
    }
    marked[g] = 1;
    domain_set s;
    s.first_group = static_cast<int>(g) + 1;
    s.arm = arm[g];
    s.H = a.H;
    s.count = cnt;
    // Scales the average up to m2 domains, however many were found: groups of 90 and 110 with m2 =
    // 3 give 200 * 3 / 2 = 300.
    s.intensity = static_cast<float>(si * m2 / cnt);
    s.sigma = static_cast<float>(ss * m2 / cnt);
    s.r = s.intensity != 0 ? static_cast<float>(100.0 * (m2 * d / cnt) / s.intensity) : 0.0f;
    sets.push_back(s);
  }
  return sets;
}
