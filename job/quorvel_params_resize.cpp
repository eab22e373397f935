// quorvel_params: the pattern extent of the 28 work arrays whose last index
// is the pattern, grown by one slice or shrunk by the slice of one pattern.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"

namespace {

// One resized array: the steps of a resize on it, each step run over all
// arrays before the next.
struct resize_steps {
  std::function<bool()> save;                       // temporary of the current shape, filled
  std::function<void()> release;                    // the job's array
  std::function<bool(std::int64_t)> allocate;       // the job's array with m slices (Y: max(2, m))
  std::function<void(int, int, bool)> copy_back;    // (n, k, decreasing): saved slices into place
  std::function<void()> free_temporary;
};

template <class T>
resize_steps steps_of(work_array<T>& a, work_array<T>& tmp, bool is_y) {
  resize_steps s;
  s.save = [&a, &tmp] {
    if (!a.allocated()) return true;
    const int r = a.rank;
    bool ok = false;
    if (r == 2) ok = tmp.allocate({a.ext[0], a.ext[1]});
    else if (r == 3) ok = tmp.allocate({a.ext[0], a.ext[1], a.ext[2]});
    if (!ok) return false;
    std::memcpy(static_cast<void*>(tmp.p), static_cast<const void*>(a.p),
                static_cast<std::size_t>(a.size()) * sizeof(T));
    return true;
  };
  s.release = [&a] { a.release(); };
  s.allocate = [&a, &tmp, is_y](std::int64_t m) {
    const std::int64_t slices = is_y && m < 2 ? 2 : m;
    const int r = tmp.allocated() ? tmp.rank : 2;
    if (r == 3) return a.allocate({tmp.ext[0], tmp.ext[1], slices});
    return a.allocate({tmp.allocated() ? tmp.ext[0] : 0, slices});
  };
  s.copy_back = [&a, &tmp, is_y](int n, int k, bool decreasing) {
    if (!tmp.allocated() || !a.allocated()) return;
    const int r = tmp.rank;
    const std::int64_t saved = tmp.ext[static_cast<std::size_t>(r - 1)];
    const std::int64_t room = a.ext[static_cast<std::size_t>(r - 1)];
    const std::int64_t slice = tmp.size() / (saved == 0 ? 1 : saved);  // elements of one slice
    // Y keeps both its slices when one of two patterns is removed.
    const bool in_place = !decreasing || (is_y && n == 2);
    for (std::int64_t j = 1; j <= saved; ++j) {
      std::int64_t to = j;
      if (!in_place) {
        if (j == k) continue;
        to = j < k ? j : j - 1;
      }
      if (to > room) continue;
      std::memcpy(static_cast<void*>(a.p + slice * (to - 1)), static_cast<const void*>(tmp.p + slice * (j - 1)),
                  static_cast<std::size_t>(slice) * sizeof(T));
    }
  };
  s.free_temporary = [&tmp] { tmp.release(); };
  return s;
}

// The temporaries, one per resized array, that exist during one call.
struct temporaries {
  work_array<int> spec_ref, IREFS;
  work_array<text<60>> extraSXinfo;
  work_array<int> MLT, ICOD, IHKL;
  work_array<float> FF, PHASEN, HALFL, HALFG, GAM, GGI, CCI, SL_I, DL_I, ASFA, BSFA, FOBS, SIGM, CORR, REFS, TXV, Y,
      VAR, YC, BK;
  work_array<int> KR, IWW;
};

std::vector<resize_steps> all_steps(temporaries& t) {
  job_work_arrays& w = job.w;
  return {steps_of(w.spec_ref, t.spec_ref, false), steps_of(w.IREFS, t.IREFS, false),
          steps_of(w.extraSXinfo, t.extraSXinfo, false), steps_of(w.MLT, t.MLT, false),
          steps_of(w.ICOD, t.ICOD, false), steps_of(w.IHKL, t.IHKL, false), steps_of(w.FF, t.FF, false),
          steps_of(w.PHASEN, t.PHASEN, false), steps_of(w.HALFL, t.HALFL, false), steps_of(w.HALFG, t.HALFG, false),
          steps_of(w.GAM, t.GAM, false), steps_of(w.GGI, t.GGI, false), steps_of(w.CCI, t.CCI, false),
          steps_of(w.SL_I, t.SL_I, false), steps_of(w.DL_I, t.DL_I, false), steps_of(w.ASFA, t.ASFA, false),
          steps_of(w.BSFA, t.BSFA, false), steps_of(w.FOBS, t.FOBS, false), steps_of(w.SIGM, t.SIGM, false),
          steps_of(w.CORR, t.CORR, false), steps_of(w.REFS, t.REFS, false), steps_of(w.TXV, t.TXV, false),
          steps_of(w.Y, t.Y, true), steps_of(w.VAR, t.VAR, false), steps_of(w.YC, t.YC, false),
          steps_of(w.BK, t.BK, false), steps_of(w.KR, t.KR, false), steps_of(w.IWW, t.IWW, false)};
}

bool resize(int n, int m, int k, bool decreasing) {
  temporaries t;  // released on every return
  std::vector<resize_steps> steps = all_steps(t);
  bool ok = true;
  for (resize_steps& s : steps) ok = s.save() && ok;
  if (!ok) {
    mess_cons(" => Error allocating Temporal Arrays");
    return false;
  }
  for (resize_steps& s : steps) s.release();
  for (resize_steps& s : steps) ok = s.allocate(m) && ok;
  if (!ok) {
    mess_cons(" => Error Allocating the incremented Pattern Arrays");
    return false;
  }
  for (resize_steps& s : steps) s.copy_back(n, k, decreasing);
  for (resize_steps& s : steps) s.free_temporary();
  return true;
}

}  // namespace

bool increase_arrays_pattern() {
  const int n = job.NPATT;
  if (n + 1 > max_patterns) {
    mess_cons(" => Error increasing the number of Patterns. You have the maximum possible!");
    return false;
  }
  if (!resize(n, n + 1, 0, false)) return false;
  const std::int64_t R = std::max(0, job.dims.max_refl), P = std::max(0, job.dims.max_points);
  bytes_allocated += 121 * R + 24 * P + (n > 1 ? 4 * P : 0);
  return true;
}

bool decrease_arrays_pattern(int k) {
  const int n = job.NPATT;
  if (n - 1 < 1) {
    mess_cons(" => Error decreasing the number of Patterns. You have 0 Patterns to delete!");
    return false;
  }
  if (k < 1 || k > n) return false;  // no pattern k: nothing to remove
  if (!resize(n, n - 1, k, true)) return false;
  const std::int64_t R = std::max(0, job.dims.max_refl), P = std::max(0, job.dims.max_points);
  bytes_allocated -= 121 * R + 24 * P + (n > 2 ? 4 * P : 0);
  return true;
}
