// The run of Bextral: the zero-point shift, the search passes over the
// crystal systems and their volume shells, the listing head and tail, and the
// console run.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "indexing/dichotomy/bxt_main.h"

namespace bextral {

namespace {

// Clock readings count hundredths of a second, hence the factor: a difference of 250 from tstart
// gives 2.5 seconds.
float seconds_since_start(const dichotomy_state& st) {
  return 0.01f * static_cast<float>(clock_now(st) - st.nbre_en.tstart);
}

// Rounds to the nearest integer with halves going away from zero, so 2.5 gives 3 and -2.5 gives
// -3.
int nint(float x) { return static_cast<int>(std::lround(x)); }

}  // namespace

// ---------------------------------------------------------------------------
// Zero-point shift

zero_plan zero_estimate(const dichotomy_state& st, const bxr_input& in) {
  // The shift is estimated from pairs of lines that look like orders of one another. If line j is
  // order r of line i, one shift of both angles must make sin(thj) exactly r times sin(thi), so
  // each such pair gives its own value. Values that agree are gathered by cluster(), and
  // zero_decision() chooses between the negative and the positive group. A shift given in the
  // input is returned untouched, already in degrees.
  zero_plan z;
  if (in.zero_given) {
    z.shift[1] = in.zeroin;
    return z;
  }
  if (in.zero_mode == 0) return z;
  const auto& c = st.c;
  struct pair { float delta, thi, thj; };
  std::vector<pair> neg, pos;
  for (int i = 1; i <= c.ntot - 1; ++i) {
    // An angle of zero or less would make the cotangent below infinite or meaningless. The line is
    // skipped as line i.
    if (!(c.tthobs[i] > 0)) continue;
    for (int j = i + 1; j <= c.ntot; ++j) {
      const float ratio = c.dobs[i] / c.dobs[j];
      const int r = nint(ratio);
      // A rounded ratio of 1 or less means that line j is not a higher order of line i.
      if (r <= 1) continue;
      const float thi = c.tthobs[i] / 2 * c.dtor, thj = c.tthobs[j] / 2 * c.dtor;
      const float coti = 1 / std::tan(thi), cotj = 1 / std::tan(thj);
      // The ratio is sin(thj)/sin(thi), so its relative change is a cotangent times an angle
      // error. The first term lets both lines move together by 0.05 degree in theta, where the
      // cotangents partly cancel. The second lets the lines err independently by half of eps2th,
      // where they add up.
      if (!(std::fabs(static_cast<float>(r) - ratio) <=
            static_cast<float>(r) * c.dtor * (0.05f * (coti - cotj) + 0.5f * st.jcount.eps2th * (cotj + coti))))
        continue;
      // Closed solution of sin(thj + x) = r sin(thi + x) for x, doubled because the shift is
      // expressed in 2-theta. It is in radians until the end of the function.
      const float delta = 2 * std::atan((std::sin(thj) - static_cast<float>(r) * std::sin(thi)) /
                                        (static_cast<float>(r) * std::cos(thi) - std::cos(thj)));
      // Pairs that need practically no shift, within 0.0001 degree, enter neither list, so they do
      // not vote. The split by sign keeps the two candidate shifts apart.
      if (delta < -0.0001f * c.dtor) neg.push_back({delta, thi, thj});
      else if (delta > 0.0001f * c.dtor) pos.push_back({delta, thi, thj});
    }
  }
  // Half-width of a group in radians. With eps2th = 0.03 it is 2 * 0.015 = 0.03 degree; with
  // eps2th at 0.015 or less no two values can group, and the estimate ends as failed.
  const float t = 2 * (st.jcount.eps2th - 0.015f) * c.dtor;
  // Finds the largest group of shifts lying within t of a seed value, averages it, then drops the
  // pairs that the average does not suit. count and mean are the results; the mean stays 0 when no
  // group of two exists.
  auto cluster = [&](const std::vector<pair>& list, int& count, float& mean) {
    count = 0;
    mean = 0;
    const int n = static_cast<int>(list.size());
    std::vector<char> mark(static_cast<std::size_t>(n), 0);
    int best = 0, kb = -1;
    for (int k = 0; k < n - 1; ++k) {
      // A value already counted in an earlier group cannot start one of its own.
      if (mark[static_cast<std::size_t>(k)]) continue;
      int cnt = 1;
      for (int m = k + 1; m < n; ++m)
        if (!mark[static_cast<std::size_t>(m)] && std::fabs(list[static_cast<std::size_t>(m)].delta -
                                                             list[static_cast<std::size_t>(k)].delta) < t) {
          ++cnt;
          mark[static_cast<std::size_t>(m)] = 1;
        }
      if (cnt > best) {
        best = cnt;
        kb = k;
      }
    }
    // Lists of zero or one entry skip the loop above and leave a count of 0. Lists whose values
    // stay apart give 1. Both fall below the two votes that zero_decision() asks for.
    if (best <= 1) {
      count = best;
      return;
    }
    std::vector<pair> members{list[static_cast<std::size_t>(kb)]};
    // This scan ignores the marks, so members holds at least best entries and the loops below can
    // index up to best. The seed comes first.
    for (int m = kb + 1; m < n; ++m)
      if (std::fabs(list[static_cast<std::size_t>(m)].delta - list[static_cast<std::size_t>(kb)].delta) < t)
        members.push_back(list[static_cast<std::size_t>(m)]);
    float m0 = 0;
    for (int i = 0; i < best; ++i) m0 += members[static_cast<std::size_t>(i)].delta;
    m0 /= static_cast<float>(best);
    int nmem = best;
    // A pair whose sine ratio at the mean shift is more than 0.009 away from an integer is taken
    // out of the running mean, and later pairs are tested against the new mean. Shifts of 0.02,
    // 0.03 and 0.07 average 0.04; dropping the last gives (0.12 - 0.07) / 2 = 0.025. Pruning stops
    // once one member is left, which also keeps the divisor above zero.
    for (int i = 0; i < best && nmem >= 2; ++i) {
      const pair& p = members[static_cast<std::size_t>(i)];
      const float ratio = std::sin(m0 / 2 + p.thj) / std::sin(m0 / 2 + p.thi);
      if (std::fabs(ratio - static_cast<float>(nint(ratio))) > 0.009f) {
        m0 = (m0 * static_cast<float>(nmem) - p.delta) / static_cast<float>(nmem - 1);
        --nmem;
      }
    }
    count = nmem;
    mean = m0;
  };
  int nm = 0, np = 0;
  float mm = 0, mp = 0;
  cluster(neg, nm, mm);
  cluster(pos, np, mp);
  z = zero_decision(nm, mm, np, mp);
  // The cluster means are in radians, while apply_zero() and the listing work in degrees of
  // 2-theta.
  z.shift[1] *= c.rtod;
  z.shift[2] *= c.rtod;
  return z;
}

// Chooses the shift from the sizes and means of the negative (nm, mm) and positive (np, mp)
// groups. A group needs two members to count, and when both count, one must lead by more than two
// to win alone. Counts of 5 and 2 keep the negative shift, 2 and 5 the positive one, while 3 and 4
// ask for two passes.
zero_plan zero_decision(int nm, float mm, int np, float mp) {
  zero_plan z;
  if (nm < 2 && np < 2) {
    z.failed = true;
  } else if (nm < 2) {
    z.shift[1] = mp;
  } else {
    z.shift[1] = mm;
    if (np > 1 && nm <= np + 2) {
      if (nm + 2 < np) {
        z.shift[1] = mp;
      } else {
        z.passes = 2;
        z.shift[1] = mm;
        z.shift[2] = mp;
        // The larger group is tried first; on a tie the negative shift keeps the first pass.
        if (nm < np) std::swap(z.shift[1], z.shift[2]);
      }
    }
  }
  return z;
}

// Adds shift, in degrees of 2-theta, to the observed angles and derives d, Q and the Q error anew
// from them. The angles are changed in place, so successive calls add up: the caller must pass the
// difference from the shift already applied, not the total.
void apply_zero(dichotomy_state& st, const bxr_input& in, float shift) {
  if (shift == 0) return;
  auto& c = st.c;
  for (int i = 1; i <= c.ntot; ++i) {
    c.tthobs[i] += shift;
    // Bragg's law, with the stored angle halved because it is 2-theta. Q is taken as 1/d**2, so
    // its error is 2 dd / d**3.
    const float d = c.halfwave / std::sin(c.tthobs[i] * c.dtor / 2);
    c.dobs[i] = d;
    c.qobs[i] = 1 / (d * d);
    c.dqobs[i] = 2 * c.ddobs[i] / (d * d * d);
    // d and Q inputs with one error: the error again at the corrected angle
    // (lines with their own errors keep them).
    if (in.datatype >= 3 && in.theta_error != 0) {
      const float e = in.theta_error;
      // sqrt(4 d**2 - wave**2) / wave is the cotangent of theta, so this is dd = d cot(theta)
      // dtheta with the error in degrees converted to radians.
      c.ddobs[i] = d * e * c.dtor * std::sqrt(4 * d * d - in.wave * in.wave) / in.wave;
    }
  }
}

// ---------------------------------------------------------------------------
// Volumes of the triclinic stage

std::vector<std::pair<float, float>> triclinic_volume_steps(float vest, float volmin, float volmax, float vcur) {
  // Lists the volume domains for the search without a density: the window of 30 percent around
  // vest first, then what lies above it in steps of 400, then what lies below in steps of 200. For
  // vest = 1000, volmin = 0 and both upper limits at 2500 this gives 700-1300, then 1300-1700,
  // 1700-2100 and 2100-2500, then 0-200, 200-400, 400-600 and 600-700.
  std::vector<std::pair<float, float>> out;
  // [lo, hi] in steps of `step` from lo, the last one cut to hi.
  auto steps = [&](float lo, float hi, float step) {
    if (!(hi > lo)) return;
    int n = static_cast<int>((hi - lo) / step);
    // The truncated count misses a remainder, so one more step is added unless the rest is under
    // 0.001, which would only make a sliver. A range shorter than that still yields one domain
    // through the max() below.
    if (lo + static_cast<float>(n) * step < hi - 1e-3f) ++n;
    for (int k = 0; k < std::max(n, 1); ++k) {
      const float a = lo + static_cast<float>(k) * step;
      out.emplace_back(a, std::min(a + step, hi));
    }
  };
  const float wlo = 0.7f * vest, whi = 1.3f * vest;
  // The test is against the input limit volmax, whereas the domains end at vcur, which earlier
  // solutions may have lowered.
  if (whi >= volmin && wlo <= volmax) {
    const float lo = std::max(wlo, volmin), hi = std::min(whi, vcur);
    if (!(hi > lo)) {
      // vcur has come down below the window, so there is nothing around the estimate left to
      // favour and the remaining range is scanned upwards in fine steps.
      steps(volmin, vcur, 200);
    } else {
      out.emplace_back(lo, hi);
      steps(hi, vcur, 400);
      steps(volmin, lo, 200);
    }
  } else {
    steps(volmin, vcur, 400);
  }
  return out;
}

// Lists the shells in which a cell can hold k formula units: k * vlow to k * vhigh, cut to the
// range volmin to vcur. With 100 and 110 per unit the first shells are 100-110 and 200-220, with
// gaps between them; at k = 10 the shell ends at 1100, where k = 11 begins, and from there they
// join. The bounds follow the same rule as driver::shells(), but the order puts the shells near
// vest first.
std::vector<tri_shell> triclinic_density_shells(float vest, float volmin, float vcur, float vlow, float vhigh) {
  std::vector<tri_shell> list, out;
  float upper = volmin;
  for (int k = 1; k <= 50; ++k) {
    // The previous shell already ended at the upper limit, so higher k have nothing left to cover.
    if (std::fabs(upper - vcur) <= 1e-8f) break;
    // Starting no lower than the end of the previous shell keeps overlapping shells from scanning
    // a volume twice.
    float lo = std::max(static_cast<float>(k) * vlow, upper), hi = static_cast<float>(k) * vhigh;
    if (lo > hi || hi < volmin) continue;
    hi = std::min(hi, vcur);
    lo = std::max(lo, volmin);
    if (lo >= vcur) break;
    upper = hi;
    list.push_back({k, lo, hi});
  }
  const float wlo = std::max(0.7f * vest, volmin), whi = std::min(1.3f * vest, vcur);
  std::vector<char> done(list.size(), 0);
  // The shells that reach into the window, then the others in increasing order.
  for (std::size_t i = 0; i < list.size(); ++i) {
    // The list increases in volume, so no later shell can reach back into the window. A shell that
    // touches the window is taken whole, not cut to it.
    if (list[i].lo > whi) break;
    if (list[i].hi >= wlo) {
      out.push_back(list[i]);
      done[i] = 1;
    }
  }
  // When the window spans the whole range, the loop above has already taken the complete list.
  if (!(wlo <= volmin && whi >= vcur))
    for (std::size_t i = 0; i < list.size(); ++i)
      if (!done[i]) out.push_back(list[i]);
  return out;
}

// The least volume a cell can have and still give the pattern's lines: a
// lattice of cell volume V has about (4 pi / 3) V / d**3 reciprocal points of
// spacing d or more, half of them Friedel mates, so N lines down to d_N ask
// for V >= 3 N d_N**3 / (2 pi). N counts the first 20 lines less the impurity
// lines allowed; d_N is taken at its lower error bound.
float counting_volume(const float* dobs, const float* ddobs, int nlines, int nimp) {
  std::vector<std::pair<float, float>> d;
  for (int i = 1; i <= nlines; ++i) d.emplace_back(dobs[i], ddobs[i]);
  // The bound needs the n-th largest spacing, so the lines are put in decreasing d here instead of
  // trusting the order of the arrays. The arrays are read from index 1.
  std::sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // The sign of nimp only selects the stepped search, so its size is what counts. With 20 lines
  // counted and a lower bound of 2.0 for the last spacing, the result is 3 * 20 * 8 / (2 pi),
  // about 76.4.
  const int n = std::min<int>(20, static_cast<int>(d.size())) - std::abs(nimp);
  // A bound of zero makes the caller's test pass over no domain.
  if (n < 1) return 0;
  // An error larger than the spacing would give a negative length, and its cube a negative volume.
  const double dn = std::max(0.0, static_cast<double>(d[static_cast<std::size_t>(n - 1)].first) -
                                      static_cast<double>(d[static_cast<std::size_t>(n - 1)].second));
  return static_cast<float>(3.0 * n * dn * dn * dn / (2.0 * 3.14159265358979323846));
}

// ---------------------------------------------------------------------------
// Listing head

void write_listing_title(dichotomy_state& st, const bxr_input& in) {
  write_ind(st, "1");
  write_ind(st, std::string(7, ' ') + std::string(68, '-'));
  std::string title = in.title;
  // Padding or cutting to 64 keeps the frame closed: two characters, 64 and two more make the 68
  // of the rules above and below.
  title.resize(64, ' ');
  write_ind(st, std::string(7, ' ') + "| " + title + " |");
  write_ind(st, std::string(7, ' ') + std::string(68, '-'));
  write_ind(st, "");
  write_ind(st, std::string(36, ' ') + "INPUT DATA");
  write_ind(st, std::string(36, ' ') + std::string(10, '*'));
  // Indexed directly by datatype, which must lie in 1 to 4; entry 0 is a placeholder.
  const char* second[5] = {"", "(15X,'THETA',43X,'ERROR')", "(14X,'2-THETA',42X,'ERROR')", "(14X,'D VALUES',41X,'ERROR')",
                           "(14X,'Q VALUES',41X,'ERROR')"};
  write_ind(st, fline("(12X,'EXPERIMENTAL',35X,'EXPERIMENTAL')"));
  write_ind(st, fline(second[in.datatype]));
  write_ind(st, "");
  // Spacings get a fourth decimal, the other kinds of input three.
  const char* row = in.datatype == 3 ? "(11X,F10.4,37X,F10.4)" : "(11X,F10.3,36X,F10.3)";
  // Prints the positions as they were entered, not the working arrays that a zero shift rewrites.
  // in.pos counts from 0, and err must be at least as long as the part of pos printed.
  for (int i = 0; i < st.c.nlines && i < static_cast<int>(in.pos.size()); ++i)
    write_ind(st, fline(row, in.pos[static_cast<std::size_t>(i)], in.err[static_cast<std::size_t>(i)]));
}

namespace {

// Prints one of three layouts according to the systems chosen: volumes alone, edges and volumes,
// or edges, beta and volumes.
void limits_block(dichotomy_state& st, const bxr_input& in) {
  write_ind(st, "");
  write_ind(st, std::string(21, ' ') + std::string(42, '*'));
  const bool edge = in.flagcub || in.flagtet || in.flaghex || in.flagort;
  // The triclinic search is bounded by volume and not by the edge maxima, so without another
  // system there are no edges to show.
  if (!edge && !in.flagmon) {
    write_ind(st, "");
    write_ind(st, std::string(22, ' ') + std::string(9, '-') + "---  VOLUME LIMITS  ---" + std::string(8, '-'));
    write_ind(st, fline("(22X,'|',3X,' VOLUME MINIMUM =',F9.1,' A**3',5X,'|')", in.volmin));
    write_ind(st, fline("(22X,'|',3X,' VOLUME MAXIMUM =',F9.1,' A**3',5X,'|')", in.volmax));
    write_ind(st, std::string(22, ' ') + std::string(40, '-'));
    write_ind(st, "");
    return;
  }
  const std::string head = "    " + std::string(3, '-') + "----  PARAMETER LIMITS  ----" + std::string(4, '-') + "     " +
                           std::string(5, '-') + "---  VOLUME LIMITS  ---" + std::string(6, '-');
  const std::string blank_right = std::string(33, ' ') + "|";
  const std::string vmin = fline("(2X,'VOLUME MINIMUM =',F9.1,' A**3 |')", in.volmin);
  const std::string vmax = fline("(2X,'VOLUME MAXIMUM =',F9.1,' A**3 |')", in.volmax);
  // Both tables are built row by row from a left and a right cell. The right cells carry their own
  // closing bar, so their text must keep a fixed width.
  auto frame = [&](std::string left, const std::string& right) {
    left.resize(33, ' ');  // a cell ends in blanks that the formatter does not write
    write_ind(st, "    |" + left + "|     |" + right);
  };
  const std::string blank_left(33, ' ');
  if (!in.flagmon) {
    write_ind(st, head);
    frame(fline("(8X,'A MAXIMUM =',F6.2,' A',6X)", st.amaxdd.amax), blank_right);
    frame(blank_left, vmin);
    frame(fline("(8X,'B MAXIMUM =',F6.2,' A',6X)", in.bmax), blank_right);
    frame(blank_left, vmax);
    frame(fline("(8X,'C MAXIMUM =',F6.2,' A',6X)", in.cmax), blank_right);
  } else {
    write_ind(st, "");
    write_ind(st, head);
    frame(blank_left, blank_right);
    frame(fline("(4X,'A MAXIMUM    =',F8.2,' A',5X)", st.amaxdd.amax), blank_right);
    frame(fline("(4X,'B MAXIMUM    =',F8.2,' A',5X)", in.bmax), vmin);
    frame(fline("(4X,'C MAXIMUM    =',F8.2,' A',5X)", in.cmax), blank_right);
    frame(fline("(4X,'BETA MINIMUM =',F8.2,' Deg.',2X)", in.betamin), vmax);
    frame(fline("(4X,'BETA MAXIMUM =',F8.2,' Deg.',2X)", in.betamax), blank_right);
    frame(blank_left, blank_right);
  }
  write_ind(st, "    " + std::string(35, '-') + "     " + std::string(34, '-'));
  write_ind(st, "");
}

// Writes the heading of a search pass. The limits, the wavelength, the merit threshold and the
// data warning belong to the run and are printed in the first pass; the density line and the zero
// shift are repeated in the second.
void pass_head(dichotomy_state& st, const bxr_input& in, int pass, const zero_plan& z) {
  if (pass == 1) {
    limits_block(st, in);
    write_ind(st, fline("(30X,'WAVELENGTH =',F9.6,' A')", in.wave));
    write_ind(st, "");
    write_ind(st, fline("(2X,'LOWER FIGURE OF MERIT REQUIRED FOR PRINTED SOLUTION(S) :  M(',I3,') = ',F5.1)",
                     st.jcount.nfirst, st.jcount.fommin));
    // A negative nimp asks for the tolerated lines to be stepped up; the listing shows it as "(-)"
    // before the absolute value.
    const std::string un = fline(in.nimp < 0 ? "(1X,'MAXIMUM NUMBER OF ACCEPTED UNINDEXED LINES AMONG THE FIRST ',I2,"
                                            "' INPUT LINES: (-)',I2)"
                                          : "(1X,'MAXIMUM NUMBER OF ACCEPTED UNINDEXED LINES AMONG THE FIRST ',I2,"
                                            "' INPUT LINES:',I2)",
                              st.jcount.nfirst, std::abs(in.nimp));
    write_ind(st, un);
    mess(st.win, un);
  }
  // The product serves as the test for a density being given: a zero weight, density or density
  // error turns it off. pass() and search_driver() use the same test, and the three must agree.
  if (in.molwt * in.dens * in.ddens > 0.0001f)
    write_ind(st, fline("(2X,'MOLECULAR WEIGHT =',F9.4,2X,'MEASURED DENSITY =',F8.4,' +- ',F7.4,' G CM(-3)')", in.molwt,
                     in.dens, in.ddens));
  if (pass == 1) {
    write_ind(st, "");
    write_ind(st, std::string(12, ' ') + std::string(60, '*'));
    write_ind(st, std::string(12, ' ') + "**" + std::string(56, ' ') + "**");
    write_ind(st, std::string(12, ' ') + "**  ATTENTION  : VOS DONNEES SONT-ELLES IRREPROCHABLES ?  **");
    write_ind(st, std::string(12, ' ') + "**  WARNING    : ARE YOUR DATA IRREPROACHABLE ?           **");
    write_ind(st, std::string(12, ' ') + "**" + std::string(56, ' ') + "**");
    write_ind(st, std::string(12, ' ') + std::string(60, '*'));
    write_ind(st, "");
  }
  if (z.shift[pass] != 0) {
    write_ind(st, "");
    write_ind(st, std::string(6, ' ') + std::string(71, '='));
    write_ind(st, fline("('>>>>  SEARCH OF SOLUTIONS WITH A ZERO ERROR ON INPUT DATA = ',F5.3,' Deg. 2Theta')",
                     z.shift[pass]));
    write_ind(st, "");
    write_ind(st, fline("('>>>>    ',24X,'Search No. ',I1,' (',I1,'/',I1,')')", pass, pass, z.passes));
    write_ind(st, std::string(6, ' ') + std::string(71, '='));
    write_ind(st, "");
  }
  // The failed estimate is only reported here; pass() carries on with the search afterwards.
  if (z.failed) {
    write_ind(st, "");
    write_ind(st, "");
    write_ind(st, "");
    write_ind(st, std::string(10, ' ') + "THE SEARCH OF A ZERO-POINT SHIFT IS UNSUCCESSFUL. ");
    write_ind(st, "");
    write_ind(st, "");
  }
}

// ---------------------------------------------------------------------------
// The passes

struct driver {
  // Both are references to the caller's objects. The input is not read-only: mono_stage() writes
  // its edge limits.
  dichotomy_state& st;
  bxr_input& in;
  // Upper volume limit for the stages still to come. It starts at the input maximum in each pass
  // and is lowered to the volume of a solution found, so less symmetrical systems look for smaller
  // cells only.
  float vcur = 0;
  bool density = false;
  float vlow = 0, vhigh = 0;  // per-molecule volumes

  void title(const std::string& system) {
    const std::string t = "SEARCH OF " + system + " SOLUTION(S)";
    write_ind(st, "");
    write_ind(st, std::string(18, ' ') + t);
    write_ind(st, std::string(18, ' ') + std::string(t.size(), '*'));
  }
  void volume_domain(float lo, float hi) {
    write_ind(st, "");
    write_ind(st, "  VOLUME DOMAIN BEING SCANNED :");
    write_ind(st, "  " + std::string(27, '='));
    write_ind(st, fline("(13X,'LOWER BOUND = ',F10.2,' A**3',5X,'HIGHER BOUND = ',F10.2,' A**3')", lo, hi));
  }
  void no_solution() { write_ind(st, std::string(36, ' ') + "NO SOLUTION"); }
  void end_line(const std::string& text) {
    write_ind(st, "");
    write_ind(st, "  " + text);
    write_ind(st, "  " + std::string(text.size(), '-'));
  }
  void time_line(const std::string& system, bool window) {
    const float s = seconds_since_start(st);
    write_ind(st, "");
    write_ind(st, fline("(2X,'--- TIME FOR SEARCH DOWN TO ',A,' SYMMETRY:',F10.3,' SEC')", system, s));
    write_ind(st, "");
    if (window) write_time(st.win, s, system, static_cast<int>(system.size()));
  }

  // Calls the search with the tolerated lines of the input (stepped when asked)
  // and reports whether it found a solution.
  template <class F>
  bool tolerance_loop(F&& search) {
    // The search functions report a solution by lowering c.volmax, so success is read from the
    // difference before and after, not from a return value. nimp1 is the number of tolerated lines
    // plus one: an input of 2 gives one call with 3, while the stepped search calls with 1, 2 and
    // so on up to nimpmax.
    auto& c = st.c;
    const float before = c.volmax;
    const int last = st.i_optimiz.ioptim == 1 ? st.i_optimiz.nimpmax : 1;
    for (int n = 1; n <= last && !run_stopped(st); ++n) {
      c.nimp1 = st.i_optimiz.ioptim == 1 ? n : std::abs(in.nimp) + 1;
      search();
      // The next call, with one more line tolerated, stays within the volume of the solution just
      // found. The lowered bound also remains for whatever runs next in the same shell.
      if (c.volmax < c.vshhigh) c.vshhigh = c.volmax;
    }
    return std::fabs(c.volmax - before) > (density ? 1e-6f : 1e-12f);
  }

  // The volume shells of a stage: 400 A**3 wide, or one per formula unit.
  template <class F>
  bool shells(F&& per_shell) {
    // Calls per_shell on successive volume ranges in increasing order and stops at the first one
    // that returns true. The bounds are placed in c before the call because the search functions
    // get no volume arguments.
    auto& c = st.c;
    if (!density) {
      // 0.0025 is 1/400, and the extra shell takes the remainder: a range of 0 to 1000 gives
      // 0-400, 400-800 and 800-1000. When the range is an exact multiple, or vcur is lower than
      // volmax, the surplus shells end at the break below.
      const int count = static_cast<int>((in.volmax - in.volmin) * 0.0025f) + 1;
      float upper = in.volmin;
      for (int s = 1; s <= count && !run_stopped(st); ++s) {
        const float lo = upper;
        if (lo >= vcur) break;
        const float hi = std::min(lo + 400.0f, vcur);
        upper = hi;
        c.vshlow = lo;
        c.vshhigh = hi;
        if (per_shell(lo, hi)) return true;
      }
      return false;
    }
    float upper = in.volmin;
    for (int k = 1; k <= 50 && !run_stopped(st); ++k) {
      if (std::fabs(upper - vcur) <= 1e-8f) break;
      // Shell k holds k formula units, cut as in triclinic_density_shells(). A shell that is empty
      // or wholly under volmin is skipped, not taken as the end, since a larger k may still fit.
      float lo = std::max(static_cast<float>(k) * vlow, upper), hi = static_cast<float>(k) * vhigh;
      if (lo > hi || hi < in.volmin) continue;
      hi = std::min(hi, vcur);
      lo = std::max(lo, in.volmin);
      if (lo >= vcur) break;
      upper = hi;
      c.ishell = k;
      c.vshlow = lo;
      c.vshhigh = hi;
      if (per_shell(lo, hi)) return true;
    }
    return false;
  }

  void lower_vcur() { vcur = std::min(vcur, st.c.volmax); }

  // Scans the cubic cells: over the whole volume range in one go without a density, or shell by
  // shell with one.
  void cubic_stage() {
    auto& c = st.c;
    title("CUBIC");
    write_search_solution(st.win, "CUBIC", 5);
    bool found;
    auto run = [&](float lo, float hi) {
      volume_domain(lo, hi);
      write_scanned_volume(st.win, lo, hi);
      const bool f = tolerance_loop([&] {
        // The last argument counts grid points 0.4 apart from dlim1 up to amax: from 5 to 20 it is
        // 37.5 + 1, cut to 38.
        cubique(st, st.amaxdd.dlim1, st.amaxdd.amax, static_cast<int>((st.amaxdd.amax - st.amaxdd.dlim1) / 0.4f + 1));
      });
      if (!f) no_solution();
      return f;
    };
    if (!density) {
      // shells() is not used in this branch, so the bounds it would place in c are set here.
      c.vshlow = in.volmin;
      c.vshhigh = vcur;
      found = run(in.volmin, vcur);
    } else {
      found = shells(run);
    }
    if (run_stopped(st)) return;
    // tethex_stage() takes vcur as it stands after this point, while the later stages lower it
    // themselves when they start.
    if (!(density && found)) {
      end_line("END OF SEARCH FOR CUBIC SOLUTION(S)");
      lower_vcur();
    }
  }

  // Searches both systems shell by shell, so that they are compared over the same volumes. The
  // last argument of tethex() selects the system: -1 for tetragonal, 1 for hexagonal.
  void tethex_stage(bool ortho_follows) {
    title("TETRAGONAL AND/OR HEXAGONAL");
    if (!density) mess(st.win, "");
    write_search_solution(st.win, "TETRAGONAL AND/OR HEXAGONAL", 27);
    const int n = static_cast<int>((st.amaxdd.amax - 2.5f) / 0.4f + 1), nc = static_cast<int>((in.cmax - 2.5f) / 0.4f + 1);
    bool tet_found = false;
    shells([&](float lo, float hi) {
      write_scanned_volume(st.win, lo, hi);
      volume_domain(lo, hi);
      if (in.flagtet) {
        write_ind(st, std::string(8, ' ') + "TETRAGONAL SYSTEM");
        write_ind(st, std::string(8, ' ') + std::string(17, '-'));
        write_system(st.win, "TETRAGONAL", 10);
        const bool f = tolerance_loop([&] { tethex(st, 2.5f, n, nc, -1); });
        tet_found |= f;
        // A tetragonal solution ends the shells at once only when hexagonal is not wanted.
        // Otherwise the same shell is searched for hexagonal cells too, with its upper bound
        // already lowered by tolerance_loop().
        if (f && !in.flaghex) return true;
        if (!f && !density) no_solution();
      }
      if (in.flaghex) {
        write_ind(st, std::string(8, ' ') + "HEXAGONAL SYSTEM");
        write_ind(st, std::string(8, ' ') + std::string(16, '-'));
        write_system(st.win, "HEXAGONAL", 9);
        const bool f = tolerance_loop([&] { tethex(st, 2.5f, n, nc, 1); });
        if (f) return true;
        no_solution();
      }
      // Reached when hexagonal gave nothing or was not asked for; a tetragonal solution kept from
      // above still ends the scan here.
      return tet_found;
    });
    if (run_stopped(st)) return;
    end_line("END OF SEARCH FOR TETRAGONAL AND/OR HEXAGONAL SOLUTION(S)");
    if (ortho_follows) time_line("TETRAGONAL AND/OR HEXAGONAL", false);
  }

  void ortho_stage(bool mono_follows) {
    lower_vcur();
    title("ORTHORHOMBIC");
    if (!density) mess(st.win, "");
    write_search_solution(st.win, "ORTHORHOMBIC", 12);
    // The a and b grids start at the spacing limits that pass() derived from the first lines, the
    // c grid at 2.5.
    const float a0 = st.amaxdd.dlim1, b0 = st.amaxdd.dlim2;
    const int na = static_cast<int>((st.amaxdd.amax - a0) / 0.4f + 1), nb = static_cast<int>((in.bmax - b0) / 0.4f + 1),
              nc = static_cast<int>((in.cmax - 2.5f) / 0.4f + 1);
    shells([&](float lo, float hi) {
      write_scanned_volume(st.win, lo, hi);
      volume_domain(lo, hi);
      const bool f = tolerance_loop([&] { orthor(st, a0, b0, 2.5f, na, nb, nc); });
      if (!f) no_solution();
      return f;
    });
    if (run_stopped(st)) return;
    end_line("END OF SEARCH FOR ORTHORHOMBIC SOLUTION(S)");
    if (mono_follows) time_line("ORTHORHOMBIC", true);
  }

  void mono_stage(bool tri_follows) {
    auto& c = st.c;
    lower_vcur();
    title("MONOCLINIC");
    if (!density) mess(st.win, "");
    write_search_solution(st.win, "MONOCLINIC", 10);
    // The input limits are copied because the stage overwrites them at its end. The search starts
    // in a small box of edges and widens it until a solution appears or these limits are reached.
    const float amax_in = st.amaxdd.amax, bmax_in = in.bmax, cmax_in = in.cmax;
    // The angle limits in radians, kept apart from the input's degrees.
    const float betalo = in.betamin * c.dtor, betahi = in.betamax * c.dtor;
    // Named after the angle, not after the size of the sine: for beta from 90 to 130 degrees, smin
    // is 1 and smax about 0.766.
    const float smax = std::sin(betahi), smin = std::sin(betalo);
    const float astart = st.amaxdd.dlim2 * smax;
    // Finds how many steps of 0.4 lead from astart down to 2.5 * smax or just below, so that the c
    // grid falls on the same points as the a grid. With dlim2 = 8 and smax = 0.766, astart is
    // 6.128, m is 11 and cstart is 1.728.
    int m = 0;
    while (0.4f * static_cast<float>(m) < astart - 2.5f * smax) ++m;
    const float cstart = astart - 0.4f * static_cast<float>(m);
    // The first box reaches to twice the spacing of the first line at its upper error bound, plus
    // 0.5. A line at d = 10 without error gives 20.5.
    const float t = 2 / std::sqrt(c.qobs[1] - c.dqobs[1]) + 0.5f;
    // ap and cp are edges multiplied by the sine of beta, bp is a plain edge. The limits amax and
    // cmax are therefore multiplied by smin before they are compared, and shown() divides by it
    // again for the listing.
    float ap = std::min(smin * t, amax_in * smin), bp = std::min(t, bmax_in);
    float cp = std::min(cmax_in * smin, ap);
    if (density) cp = std::min(cp, amax_in * smin);
    st.mono.monoflag = 1;
    auto shown = [&](float& A, float& C) {
      A = std::min(ap / smin, amax_in);
      C = std::min(cp / smin, cmax_in);
    };
    auto limits_line = [&](float A, float C) {
      write_ind(st, "");
      write_ind(st, "   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS");
      write_ind(st, "   " + std::string(71, '*'));
      write_ind(st, fline("(3X,'(SLIGHT TOLERANCE ACCEPTED):','  AMAX=',F7.3,'   BMAX=',F7.3,'   CMAX=',F7.3)", A, bp, C));
      write_texte_format_808(st.win, A, bp, C);
    };
    float A, C;
    shown(A, C);
    limits_line(A, C);
    bool found = false;
    while (!run_stopped(st)) {
      // The grid counts are worked out anew in each round because ap, bp and cp grow.
      const int na = static_cast<int>((ap - astart) / 0.4f), nb = static_cast<int>((bp - 2.5f) / 0.4f),
                nc = static_cast<int>((cp - cstart) / 0.4f);
      shown(A, C);
      if (st.mono.monoflag == 0) {
        if (density) {
          limits_line(A, C);
        } else {
          write_ind(st, "");
          write_ind(st, std::string(12, ' ') + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTION(S)");
          write_ind(st, std::string(20, ' ') + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
          write_ind(st, fline("(14X,'A MAX =',F8.3,6X,'B MAX =',F8.3,6X,'C MAX =',F8.3)", A, bp, C));
          write_texte_format_809(st.win, A, bp, C);
        }
      }
      st.mono.monolim = std::min(ap / smax, amax_in);
      found = shells([&](float lo, float hi) {
        write_scanned_volume(st.win, lo, hi);
        volume_domain(lo, hi);
        const bool f = tolerance_loop([&] { monoc1(st, astart, na, nb, cstart, nc, betahi, betalo, 2.5f); });
        if (!f) no_solution();
        return f;
      });
      if (found || run_stopped(st)) break;
      // The box just searched is recorded before the limits grow, and monoflag = 0 then marks the
      // next round as an extension of it.
      st.mono.monoa = ap;
      st.mono.monob = bp;
      st.mono.monoc = cp;
      const float amx = amax_in * smin;
      // The exact comparisons under a density can be met because the edges are clamped by std::min
      // to these same values, not merely brought near them.
      const bool exhausted = density ? (ap == amx && bp == bmax_in && cp == amx)
                                     : (ap >= amx && bp >= bmax_in && cp >= std::min(ap, cmax_in * smin));
      if (exhausted) break;
      // The box grows by 8 per round up to the limits: with a limit of 30, ap goes 20.5, 28.5, 30.
      // ap must be updated before cp, which is held at or below the new ap.
      ap = std::min(ap + 8, amx);
      bp = std::min(bp + 8, bmax_in);
      cp = std::min({cp + 8, ap, density ? amx : cmax_in * smin});
      st.mono.monoflag = 0;
    }
    // The limits reached replace the former ones in the state and the input, also when the run was
    // stopped, and later readers get these values.
    st.amaxdd.amax = ap;
    in.bmax = bp;
    in.cmax = cp;
    if (run_stopped(st)) return;
    end_line("END OF SEARCH FOR MONOCLINIC SOLUTIONS");
    if (tri_follows) time_line("MONOCLINIC", true);
  }

  // The triclinic stage: the volumes around the estimate first, then those
  // above it, then those below.
  void tri_stage() {
    auto& c = st.c;
    lower_vcur();
    title("TRICLINIC");
    if (!density) mess(st.win, "");
    write_search_solution(st.win, "TRICLINIC", 9);
    // Taken once for the whole stage, so found() tells whether a domain searched since the start
    // has lowered the volume.
    const float before = c.volmax;
    auto found = [&] { return std::fabs(c.volmax - before) > (density ? 1e-6f : 1e-12f); };
    windows_module& w = st.win;
    const long long start = window_clock_ms(w);
    w.tri_timed_out = false;
    w.tri_stop_asked = false;
    // Deadline in milliseconds on the window clock; 0 stands for no limit. It covers the stage as
    // a whole and is not renewed for each domain.
    w.tri_deadline_ms = w.tri_time_limit > 0 ? start + static_cast<long long>(1000.0 * w.tri_time_limit) : 0;
    // The counting volume is an average: over random triclinic cells it came
    // up to 1.3 times the true volume, so only a domain below half of it is
    // passed over.
    const float vneed = 0.5f * counting_volume(c.dobs, c.ddobs, c.nlines, in.nimp);
    // Searches one domain and returns true when a solution came out of it. A domain below the
    // counting bound is reported and counts as no solution, so the loops go on to the next.
    auto shell = [&](float lo, float hi) {
      if (hi < vneed) {
        // Too small to give the lines seen: said in one line, not searched.
        const std::string l = ffmt("('  DOMAIN',F10.2,' -',F10.2,' A**3 CAN HOLD NO CELL OF THE PATTERN (',I2,"
                                   "' LINES NEED',F10.2,' A**3 OR MORE): NOT SEARCHED')",
                                   lo, hi, std::min(20, c.nlines) - std::abs(in.nimp), vneed);
        write_ind(st, "");
        write_ind(st, l);
        mess(w, "");
        mess(w, l);
        return false;
      }
      volume_domain(lo, hi);
      write_scanned_volume(st.win, lo, hi);
      c.vshlow = lo;
      c.vshhigh = hi;
      // Outside the stepped search, nimp1 is set from the input again; tolerance_loop() is not
      // used in this stage.
      if (st.i_optimiz.ioptim == 0) c.nimp1 = std::abs(in.nimp) + 1;
      // Progress data for the window: the domain, a row count starting from zero, the number of
      // solutions before it, and the time of the next line, ten seconds ahead.
      w.tri_low = lo, w.tri_high = hi, w.tri_rows = 0, w.tri_solutions = st.jcount.nsol;
      w.tri_next_line_ms = window_clock_ms(w) + 10000;
      float vh = hi;
      triclini1(st, lo, vh);
      if (w.tri_deadline_ms > 0 && window_clock_ms(w) >= w.tri_deadline_ms) w.tri_timed_out = true;
      if (found()) return true;
      // An interrupted domain was not searched to its end, so nothing is said about it holding no
      // solution.
      if (!run_stopped(st) && !w.tri_timed_out) no_solution();
      return false;
    };
    auto timed_out = [&] {
      if (!w.tri_timed_out) return false;
      const std::string l =
          ffmt("('  TRICLINIC SEARCH STOPPED: THE TIME LIMIT OF',F9.1,' SEC. (bextral.ini) IS REACHED')", w.tri_time_limit);
      write_ind(st, "");
      write_ind(st, l);
      mess(w, "");
      mess(w, l);
      return true;
    };
    if (!density) {
      for (const auto& [lo, hi] : triclinic_volume_steps(in.vest, in.volmin, in.volmax, vcur)) {
        if (run_stopped(st)) break;
        // A domain cut short by the time limit says so, with a solution found in it or not.
        const bool solved = shell(lo, hi);
        // timed_out() must stand first: it prints the message, and with the operands exchanged a
        // solved domain would skip it.
        if (timed_out() || solved) break;
      }
    } else {
      for (const tri_shell& s : triclinic_density_shells(in.vest, in.volmin, vcur, vlow, vhigh)) {
        if (run_stopped(st)) break;
        c.ishell = s.k;
        write_system(st.win, "TRICLINIC", 9);
        const bool solved = shell(s.lo, s.hi);
        if (timed_out() || solved) break;
      }
    }
    // Cleared so that the expired limit does not carry over into what runs after this stage.
    w.tri_timed_out = false;
    w.tri_deadline_ms = 0;
    if (run_stopped(st)) return;
    end_line("END OF SEARCH FOR TRICLINIC SOLUTIONS");
  }

  // Runs one complete search at shift p: it moves the data, prepares the lines and tolerances,
  // prints the heading, then calls the chosen stages.
  void pass(int p, const zero_plan& z) {
    auto& c = st.c;
    // The second pass applies the difference because the data already carry the first shift. With
    // shifts of -0.04 and 0.06 it adds 0.10.
    apply_zero(st, in, p == 1 ? z.shift[1] : z.shift[2] - z.shift[1]);
    st.jcount.zero = z.shift[p];
    // A second line that is an order of the first is set aside.
    st.nkl_.nkl = 1;
    // For k = 1 the second spacing is a whole fraction of the first: 10 and 5.002 give r = 2 and a
    // gap of 0.004, within 0.015 for errors of 0.005. For k = 2 the two can be orders of a longer
    // spacing: 6 and 4 give r = 3, since 3 * 4 = 2 * 6. The inner loop repeats because the line
    // that moves up may be such an order too.
    for (int k = 1; k <= 2; ++k) {
      while (c.nlines >= 2) {
        const float r = static_cast<float>(nint(static_cast<float>(k) * c.dobs[1] / c.dobs[2]));
        if (!(r != 1 && std::fabs(r * c.dobs[2] - static_cast<float>(k) * c.dobs[1]) <
                            r * c.ddobs[2] + static_cast<float>(k) * c.ddobs[1]))
          break;
        // The line is rotated to the end of the searched range and the count is then reduced. It
        // stays in the arrays, below ntot, and so still takes part in the loops over the complete
        // pattern. The five arrays must move together.
        const float d = c.dobs[2], t = c.tthobs[2], q = c.qobs[2], dd = c.ddobs[2], dq = c.dqobs[2];
        for (int i = 2; i < c.nlines; ++i) {
          c.dobs[i] = c.dobs[i + 1];
          c.tthobs[i] = c.tthobs[i + 1];
          c.qobs[i] = c.qobs[i + 1];
          c.ddobs[i] = c.ddobs[i + 1];
          c.dqobs[i] = c.dqobs[i + 1];
        }
        c.dobs[c.nlines] = d;
        c.tthobs[c.nlines] = t;
        c.qobs[c.nlines] = q;
        c.ddobs[c.nlines] = dd;
        c.dqobs[c.nlines] = dq;
        --c.nlines;
        if (k == 2) st.nkl_.nkl = 0;
      }
    }
    if (c.nlines < 2) {
      // Every line is an order of the first one.
      write_ind(st, " EXPERIMENTAL ERROR TOO LARGE !");
      mess(st.win, " EXPERIMENTAL ERROR TOO LARGE !");
      return;
    }
    // The integer copies of Q and its error are made after the shift and the reordering, as both
    // change the values at a given index.
    for (int i = 1; i <= c.ntot; ++i) {
      c.iqobs[i] = static_cast<int>(c.qscale * c.qobs[i]);
      c.idqobs[i] = static_cast<int>(c.qscale * c.dqobs[i]);
    }
    pass_head(st, in, p, z);
    // 2 Q cot(theta) is the slope of Q against theta, so this turns the angle tolerance eps2th
    // into a tolerance on Q at line n. dqn uses the last searched line, dqall the last line of the
    // pattern.
    auto tol = [&](int n) { return 2 * c.qobs[n] * st.jcount.eps2th * c.dtor / std::tan(c.tthobs[n] / 2 * c.dtor); };
    st.jcount.dqn = tol(c.nlines);
    st.jcount.dqall = tol(c.ntot);
    c.idens = in.molwt * in.dens * in.ddens > 0.0001f ? 2 : 1;
    density = c.idens == 2;
    st.i_optimiz.ioptim = 0;
    // At least one of the first nfirst lines must remain after the tolerated ones are taken off;
    // otherwise the pass ends before its stages.
    if (st.jcount.nfirst - c.nimp1 < 1) {
      write_ind(st, " The number of tolerated lines is equal or greater than");
      write_ind(st, " the number of input lines !!");
      stop_box(st.win);
      return;
    }
    st.i_optimiz.ioptim = in.nimp < 0 ? 1 : 0;
    // The search starts again from the input maximum, so a solution of the first pass does not
    // narrow the second.
    c.volmax = vcur = in.volmax;
    // Halvings of the 0.4 grid step: 0.2 at level 2, 0.1 at level 3, down to 0.00625 at level 7.
    for (int l = 2; l <= 7; ++l) c.dstep[l] = 0.4f / static_cast<float>(1 << (l - 1));
    // The edge grids start from the lower error bound of line k instead of the first line, leaving
    // room for unindexed lines ahead of it. If line k + 1 is half of line k within the errors, as
    // 5.01 is of 10 with errors of 0.01, it brings no new direction and line k + 2 gives the
    // second limit.
    const int k = st.i_optimiz.nimpmax;
    st.amaxdd.dlim1 = c.dobs[k] - c.ddobs[k];
    st.amaxdd.dlim2 = std::fabs(2 * c.dobs[k + 1] - c.dobs[k]) <= 2 * c.ddobs[k + 1] + c.ddobs[k]
                          ? c.dobs[k + 2] - c.ddobs[k + 2]
                          : c.dobs[k + 1] - c.ddobs[k + 1];
    if (density) {
      // Converts a molecular weight and a density in g/cm**3 into A**3 per formula unit. A weight
      // of 180 at 1.5 +- 0.05 gives about 192.8 to 206.1. The larger density gives the smaller
      // volume, and search_driver() has made sure that the second divisor is positive.
      c.vmolfac = 1.6604317f * in.molwt;
      vlow = c.vmolfac / (in.dens + in.ddens);
      vhigh = c.vmolfac / (in.dens - in.ddens);
    }
    // The stages run from the highest symmetry to the lowest, and the order matters because a
    // solution lowers the volume limit for those after it. The arguments tell a stage whether to
    // print its time line before the next one.
    if (in.flagcub && !run_stopped(st)) cubic_stage();
    if ((in.flagtet || in.flaghex) && !run_stopped(st)) tethex_stage(in.flagort != 0);
    if (in.flagort && !run_stopped(st)) ortho_stage(in.flagmon != 0);
    if (in.flagmon && !run_stopped(st)) mono_stage(in.flagtri != 0);
    if (in.flagtri && !run_stopped(st)) tri_stage();
  }
};

}  // namespace

// Runs the one or two passes that the zero-point estimate calls for. The estimate is made before a
// pass has moved the angles, and the passes must go in order since the second shift is applied
// relative to the first.
void search_driver(dichotomy_state& st, bxr_input& in) {
  if (in.molwt * in.dens * in.ddens > 0.0001f && !(in.dens > in.ddens)) {
    // The per-molecule volumes would be negative or infinite.
    write_ind(st, " THE DENSITY ERROR IS NOT SMALLER THAN THE DENSITY !");
    mess(st.win, " THE DENSITY ERROR IS NOT SMALLER THAN THE DENSITY !");
    stop_box(st.win);
    return;
  }
  const zero_plan z = zero_estimate(st, in);
  driver d{st, in};
  for (int p = 1; p <= z.passes && !run_stopped(st); ++p) d.pass(p, z);
}

// Reports the total time in both the listing and the window; the references go to the listing
// alone.
void end_of_run_listing(dichotomy_state& st) {
  const float s = seconds_since_start(st);
  const std::string t = fline("(2X,'--- T O T A L   CALCULATION TIME : ',F10.3,' SEC')", s);
  write_ind(st, t);
  mess(st.win, "");
  mess(st.win, t);
  write_ind(st, "");
  write_ind(st, std::string(8, ' ') + "BEXTRAL : USEFUL REFERENCES");
  write_ind(st, std::string(8, ' ') + std::string(8, '-'));
  write_ind(st, std::string(10, ' ') + "* D. Louer and M. Louer, J. Appl. Cryst. 5 (1972) 271-275.");
  write_ind(st, std::string(10, ' ') + "* D. Louer and R. Vargas, J. Appl. Cryst. 15 (1982) 542-545.");
  write_ind(st, std::string(10, ' ') + "* A. Boultif and D. Louer, J. Appl. Cryst. 24 (1991) 987-993.");
}

// Shows the solution lines in the window and returns how many there were. The first six entries
// are passed over, so 8 entries give 2 solutions, and 6 or fewer give the "no solution" message
// and 0.
int show_ucp_solutions(windows_module& w, const std::vector<std::string>& lines) {
  int shown = 0;
  for (std::size_t i = 6; i < lines.size(); ++i) {
    // The heading is written with the first solution, so an empty result prints none of it.
    if (shown++ == 0) {
      mess(w, std::string(125, '='));
      mess(w, "");
      mess(w, std::string(20, ' ') + " B E X T R A L    S O L U T I O N (S)");
      mess(w, "");
      mess(w, "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry  Volume(A3)   zero_shift       M(N)"
              "       F(N)       N     IMP");
      mess(w, "");
    }
    mess(w, lines[i]);
  }
  if (shown == 0) {
    mess(w, std::string(16, ' ') + "! N O   S O L U T I O N !");
    mess(w, "");
  } else {
    mess(w, "");
    mess(w, "");
    mess(w, std::string(125, '='));
    mess(w, "");
  }
  return shown;
}

}  // namespace bextral
