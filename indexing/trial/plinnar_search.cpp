/*
 * Runs the trial search of one stage per call, on the state shared through run.ts. `treob` sets
 * the volume-dependent limits and picks a test; the test gives index triples from the generators
 * to a few observed lines, solves for the coefficients, drops trials outside the limits and counts
 * the indexed lines. Trials that reach ts.IQ go to `lagra` through trial_abc. The tetragonal stage
 * has to come before the hexagonal one, which starts from the edge limit the former saved in
 * sin2_min_43.
 */
#include "indexing/trial/plinnar_search.h"

#include <algorithm>
#include <cmath>

#include "base/fortran_format.h"
#include "indexing/trial/plinnar_enum.h"
#include "indexing/trial/plinnar_monoclinic.h"
#include "indexing/trial/plinnar_trials.h"
#include "indexing/trial/plinnar_triclinic.h"

namespace plinnar {

// Only the first z with det_lo[z] <= P decides. With det_lo[1] = 0.004 and det_hi[1] = 0.005, P =
// 0.0045 passes and P = 0.006 fails without a look at z = 2.
bool density_window(const trial_state& ts, float P, float threshold, bool pass_when_none) {
  if (!(ts.DENS > threshold)) return true;
  for (int z = 1; z <= ts.n_z; ++z)
    if (ts.det_lo[z] <= P) return P <= ts.det_hi[z];
  // Reached when P lies below every det_lo, or when n_z is 0.
  return pass_when_none;
}

namespace {

constexpr unsigned all4 = to_out | to_cnd | to_main | to_info;
constexpr unsigned files_info = to_out | to_cnd | to_info;

// Values of the current call.
struct call_values {
  // SSQTL in units of 0.00001, rounded, as the integer counts of `tetal` and `ortal` take it.
  int split_isq = 0;
  float count_limit = 0;
  // ts.SHORT as it stood when the call began, so a change made during the stage does not reach
  // this copy.
  int short_at_entry = 0;
};

// `which` is spliced into a quoted literal of the format before the four integers are filled in,
// so it must not hold an apostrophe.
void limit_line(plinnar_io& io, const char* which, int h, int k, int l, int s) {
  emit(io, files_info,
       ffmt(std::string("(' BASE LINE ") + which + ".(HKL)-MAX=',3I5,' MAX H+K+L=',I5)", h, k, l, s));
}

// Lines count from 1; this keeps short line lists from being indexed past their last line.
bool line_read(const trial_state& ts, int line) { return line >= 1 && line <= ts.n_lines; }

void cubic_test(plinnar_run& run, const call_values& cv) {
  auto& ts = run.ts;
  auto& io = run.io;
  ts.n_stored = 0;
  // For a cubic cell the determinant is A³, so its lower bound becomes a bound on A by the cube
  // root: 1e-6 gives about 0.01. The stricter of this and the edge limit holds.
  const float a_min_cubic = std::max(std::pow(ts.det_min_cur, 0.3333f), ts.sin2_min);
  emit(io, all4, ffmt("(' ** CUBIC TEST ********************* MAX. VOLUME=',F6.0)", ts.VOL));
  emit(io, files_info, " SELECTED BASE LINES (1) (2)\n");
  limit_line(io, "ONE", ts.KH, ts.KK, ts.KL, ts.KS);
  for (int line = 1; line <= 2; ++line) {
    if (!line_read(ts, line)) continue;
    ts.base_line[1] = ts.sin2_obs[line];
    int h = 0, k = 0, l = 0, more = 1;
    while (true) {
      ghkla(ts.KH, ts.KK, ts.KL, ts.KS, 0, more, h, k, l);
      if (!more) break;
      ts.base_hkl[1][1] = h, ts.base_hkl[1][2] = k, ts.base_hkl[1][3] = l;
      int ok = 0;
      float A = 0, C = 0;
      ekva(h, k, l, 0, 0, 0, 1, ok, ts.base_line[1], 0, A, C, a_min_cubic, 0);
      if (!ok) continue;
      int nind = 0;
      tetal(A, 0, ts.USE, ts.isq_limit, nind, ts.isq_test, 1, ts.id1, ts.id2, cv.split_isq);
      // Fewer than IQ indexed lines is not worth a refinement; the remaining triples are still
      // tried.
      if (nind < ts.IQ) continue;
      ts.trial_abc[1] = A;
      if (ts.LIST != 0) mess(io, 1, ffmt("(' CUBIC TEST.K=',I3,' X=',F10.6)", nind, A));
      lagra(ts, nind);
    }
  }
}

void tetragonal_hexagonal_test(plinnar_run& run, const call_values& cv) {
  auto& ts = run.ts;
  auto& io = run.io;
  const bool hex = ts.stage == 4;
  float det_min_stage = 0;
  if (!hex) {
    ts.sin2_min_43 = ts.sin2_min;
    det_min_stage = ts.det_min_cur;
  } else {
    // A hexagonal A is λ²/(3a²) against λ²/(4a²) for a tetragonal cell, so the same longest edge
    // gives 4/3 of the limit: 0.003 becomes 0.004. The unscaled value stays in sin2_min_43, and
    // `ekva` receives both.
    ts.sin2_min = ts.sin2_min_43 * 4.0f * 0.33333334f;
    det_min_stage = ts.det_min_cur * 16.0f * 0.11111111f;
  }
  emit(io, all4,
       ffmt(hex ? "(' ** HEXAGONAL TEST ***************** MAX. VOLUME=',F6.0)"
                : "(' ** TETRAGONAL TEST **************** MAX. VOLUME=',F6.0)",
            ts.VOL));
  emit(io, files_info, " SELECTED BASE LINES (1,2) (1,3) (2,3)\n");
  limit_line(io, "ONE", ts.THH, ts.THK, ts.THL, ts.THS);
  limit_line(io, "TWO", ts.THH, ts.THK, ts.THL, ts.THS);
  ts.n_stored = 0;
  static const int pairs[3][2] = {{1, 2}, {1, 3}, {2, 3}};
  // The part of the index form that multiplies A: h² + hk + k² for hexagonal, h² + k² for
  // tetragonal.
  auto mval = [hex](int h, int k) { return hex ? h * h + h * k + k * k : h * h + k * k; };
  for (const auto& p : pairs) {
    if (!line_read(ts, p[0]) || !line_read(ts, p[1])) continue;
    ts.base_line[1] = ts.sin2_obs[p[0]];
    ts.base_line[2] = ts.sin2_obs[p[1]];
    int h1 = 0, k1 = 0, l1 = 0, more1 = 1;
    while (true) {
      ghkla(ts.THH, ts.THK, ts.THL, ts.THS, 1, more1, h1, k1, l1);
      if (!more1) break;
      int h2 = 0, k2 = 0, l2 = 0, more2 = 1;
      while (true) {
        ghkla(ts.THH, ts.THK, ts.THL, ts.THS, 1, more2, h2, k2, l2);
        if (!more2) break;
        // The second line lies higher only if its triple has the larger l or the larger in-plane
        // sum. (2 0 0) followed by (1 0 0) has equal l and 4 against 1, so it is skipped before
        // any solving.
        if (!(l1 < l2 || mval(h1, k1) < mval(h2, k2))) continue;
        int ok = 0;
        float A = 0, C = 0;
        ekva(h1, k1, l1, h2, k2, l2, ts.stage, ok, ts.base_line[1], ts.base_line[2], A, C, ts.sin2_min,
             ts.sin2_min_43);
        if (!ok) continue;
        // A lower bound on the determinant is an upper bound on the volume. Written as a negated
        // "greater than", the test also drops a NaN.
        if (!(A * A * C > det_min_stage)) continue;
        int nind = 0;
        tetal(A, C, ts.USE, ts.isq_limit, nind, ts.isq_test, ts.stage, ts.id1, ts.id2, cv.split_isq);
        if (nind < ts.IQ) continue;
        ts.base_hkl[1][1] = h1, ts.base_hkl[1][2] = k1, ts.base_hkl[1][3] = l1;
        ts.base_hkl[2][1] = h2, ts.base_hkl[2][2] = k2, ts.base_hkl[2][3] = l2;
        ts.trial_abc[1] = A;
        ts.trial_abc[3] = C;
        if (ts.LIST != 0)
          mess(io, 1,
               ffmt(hex ? "(' HEXAGONAL TEST.K=',I3,' XY=',2F10.6)" : "(' TETRAGONAL TEST.K=',I3,' XY=',2F10.6)",
                    nind, A, C));
        lagra(ts, nind);
      }
    }
  }
}

// Common last step of both orthorhombic searches; the trial must already have passed the count.
void keep_orthorhombic(plinnar_run& run, float A, float B, float C, int nind) {
  auto& ts = run.ts;
  ts.trial_abc[1] = A, ts.trial_abc[2] = B, ts.trial_abc[3] = C;
  if (ts.LIST != 0) mess(run.io, 1, ffmt("(' ORTHORHOMBIC TEST.K=',I3,' XYZ=',3F10.6)", nind, A, B, C));
  lagra(ts, nind);
}

void orthorhombic_test(plinnar_run& run, const call_values& cv) {
  auto& ts = run.ts;
  auto& io = run.io;
  emit(io, all4, ffmt("(' ** ORTHORHOMBIC TEST ************** MAX. VOLUME=',F6.0)", ts.VOL));
  if (ts.SELECT != 0)
    emit(io, files_info,
         ffmt("(' SELECTED BASE LINES (',I2,',1,2) (',I2,',1,3) (',I2,',2,3)')", ts.SELECT, ts.SELECT, ts.SELECT));
  else
    emit(io, files_info, " SELECTED BASE LINES (1,2,3) (1,2,4) (1,2,5) (1,3,4) (2,3,4) (1,2,6) \n");
  limit_line(io, "ONE", ts.OH1, ts.OK1, ts.OL1, ts.OS1);
  limit_line(io, "TWO", ts.OH2, ts.OK2, ts.OL2, ts.OS2);
  limit_line(io, "THREE", ts.OH3, ts.OK3, ts.OL3, ts.OS3);
  ts.n_stored = 0;
  // The determinant A·B·C equals λ⁶/(64 V²), so the largest volume gives the smallest product: λ =
  // 2 and V = 1000 give 1e-6.
  ts.det_min_cur = std::pow(ts.WAVE, 6.0f) / (ts.VOL * 64.0f * ts.VOL);
  // A zero sum limit for line one skips both searches; n_stored is already 0, so the stage hands
  // on no trials.
  if (ts.OS1 == 0) return;

  // Dominant zone: lines 1 and 2 in the hk0 zone.
  mess(io, 1, " ORTHORHOMBIC DOMINANT ZONE TEST");
  if (line_read(ts, 2)) {
    ts.base_line[1] = ts.sin2_obs[1];
    ts.base_line[2] = ts.sin2_obs[2];
    int h1 = 0, k1 = 0, l1 = 0, more1 = 1;
    while (true) {
      // The zone has its own fixed index limits, not those printed above; the limit 0 for l keeps
      // both triples in hk0.
      ghkla(3, 2, 0, 4, 0, more1, h1, k1, l1);
      if (!more1) break;
      int h2 = 0, k2 = 0, l2 = 0, more2 = 1;
      while (true) {
        gehkl(4, 4, 0, 6, 1, more2, h2, k2, l2);
        if (!more2) break;
        int ok = 0;
        float A = 0, B = 0;
        ortsh(h1, k1, h2, k2, ok, ts.base_line[1], ts.base_line[2], A, B, ts.sin2_min);
        if (!ok) continue;
        const int n = inoti(ts.sin2_obs, A, B, ts.USE, ts.D1, ts.D2, ts.SSQTL);
        // Line n supplies C below, so a zone with n under 5, 0 included, is dropped before the
        // third loop.
        if (n < 5) continue;
        int h3 = 0, k3 = 0, l3 = 0, more3 = 1;
        while (true) {
          gehkl(4, 4, 2, 6, 1, more3, h3, k3, l3);
          if (!more3) break;
          // Without an l index the line says nothing about C, and the division below would be by
          // zero.
          if (l3 < 1) continue;
          // What the zone leaves of line n is put down to C: Q = 0.05, A = 0.01, B = 0.02 and (1 0
          // 2) give (0.05 - 0.01) / 4 = 0.01.
          const float C = (ts.sin2_obs[n] - A * static_cast<float>(h3 * h3) - B * static_cast<float>(k3 * k3)) /
                          static_cast<float>(l3 * l3);
          if (!(C > ts.sin2_min)) continue;
          const float P = A * B * C;
          if (!(P >= ts.det_min_cur)) continue;
          if (!density_window(ts, P, 0.0001f, false)) continue;
          int nind = 0;
          ortal(A, B, C, ts.USE, ts.isq_limit, nind, ts.isq_test, ts.id1, ts.id2, cv.split_isq);
          if (nind < ts.IQ) continue;
          keep_orthorhombic(run, A, B, C, nind);
        }
      }
    }
  }
  mess(io, 1, " END OF ORTHORHOMBIC DOMINANT ZONE TEST");

  // Base-line sets.
  ts.base_set_no = 1;
  while (true) {
    // `sel` both reads and moves on base_set_no; nothing else in the loop changes it, and a value
    // of 0 or less ends the search.
    sel(ts.base_no[1], ts.base_no[2], ts.base_no[3], ts.base_set_no, ts.SELECT, ts.n_lines);
    if (ts.base_set_no <= 0) break;
    for (int i = 1; i <= 3; ++i) ts.base_line[i] = ts.sin2_obs[ts.base_no[i]];
    int t1[3] = {0, 0, 0}, more1 = 1;
    while (true) {
      ghkla(ts.OH1, ts.OK1, ts.OL1, ts.OS1, 0, more1, t1[0], t1[1], t1[2]);
      if (!more1) break;
      // first1 and first2 start at 1 inside the loop of their own triple, so `ort` never meets a
      // new t1 or t2 with a flag left from the one before.
      int first1 = 1;
      int t2[3] = {0, 0, 0}, more2 = 1;
      while (true) {
        gehkl(ts.OH2, ts.OK2, ts.OL2, ts.OS2, 1, more2, t2[0], t2[1], t2[2]);
        if (!more2) break;
        // When t1 has h = k, swapping a and b leaves it unchanged, so only one of two mirrored t2
        // is needed: after (1 1 0), (2 0 0) stays and (0 2 0) goes. The next test does the same
        // for b and c.
        if (t1[0] == t1[1] && t2[0] < t2[1]) continue;
        if (t1[1] == t1[2] && t2[1] < t2[2]) continue;
        // With no index above that of t1, t2 cannot give a higher line: (1 0 0) after (1 1 0)
        // would need A > A + B.
        if (t2[0] <= t1[0] && t2[1] <= t1[1] && t2[2] <= t1[2]) continue;
        int first2 = 1;
        int t3[3] = {0, 0, 0}, more3 = 1;
        while (true) {
          gehkl(ts.OH3, ts.OK3, ts.OL3, ts.OS3, 1, more3, t3[0], t3[1], t3[2]);
          if (!more3) break;
          if (t3[0] <= t2[0] && t3[1] <= t2[1] && t3[2] <= t2[2]) continue;
          int ok = 0;
          float A = 0, B = 0, C = 0;
          ort(t1, t2, t3, ok, ts.base_line[1], ts.base_line[2], ts.base_line[3], A, B, C, first1, first2,
              ts.sin2_min);
          if (!ok) continue;
          const float P = A * B * C;
          if (!(P >= ts.det_min_cur)) continue;
          if (!density_window(ts, P, 0.00001f, false)) continue;
          int nind = 0;
          ortal(A, B, C, ts.USE, ts.isq_limit, nind, ts.isq_test, ts.id1, ts.id2, cv.split_isq);
          if (nind < ts.IQ) continue;
          for (int j = 0; j < 3; ++j)
            ts.base_hkl[1][j + 1] = t1[j], ts.base_hkl[2][j + 1] = t2[j], ts.base_hkl[3][j + 1] = t3[j];
          keep_orthorhombic(run, A, B, C, nind);
        }
      }
    }
  }
}

void monoclinic_stage(plinnar_run& run, const call_values& cv) {
  monoclinic_search(run, cv.split_isq, cv.short_at_entry);
}

void triclinic_stage(plinnar_run& run) { triclinic_search(run); }

}  // namespace

void treob(plinnar_run& run) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  ts.VOL = tp.vol_phase == 2 ? tp.vol_full : tp.vol_half_or_full;
  // Same bound as in the orthorhombic test, from the ready product λ⁶/64.
  ts.det_min_cur = tp.wave6_64 / (ts.VOL * ts.VOL);
  // Set anew on each call, because the hexagonal stage overwrites sin2_min with its scaled value.
  ts.sin2_min = ts.sin2_min_edge;
  call_values cv;
  // The added 0.5 rounds to the nearest integer, so 0.01234 gives 1234 even if the product falls
  // just below it.
  cv.split_isq = static_cast<int>(ts.SSQTL * 100000.0f + 0.5f);
  cv.count_limit = ts.D1 + ts.sin2_obs[std::max(1, std::min(ts.USE, max_lines))] + ts.D2;
  cv.short_at_entry = ts.SHORT;
  // These triclinic modes take precedence over whatever ts.stage holds.
  if (ts.tric_mode == 2 || ts.tric_mode == 3) {
    triclinic_stage(run);
  } else {
    switch (ts.stage) {
      case 2:
      case 4: tetragonal_hexagonal_test(run, cv); break;
      case 3: orthorhombic_test(run, cv); break;
      case 5: monoclinic_stage(run, cv); break;
      default: cubic_test(run, cv); break;
    }
  }
  ts.stage_saved = 0;
  // The number of trials the driver finds in the store.
  ts.MRESONE = ts.n_stored;
}

}  // namespace plinnar
