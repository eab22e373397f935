// E normalisation of Lumbrix.
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_normalise.h"

#include <cmath>
#include <cstring>
#include <fstream>

#include "base/fortran_format.h"
#include "base/units.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_scaling.h"

namespace lumbrix {

namespace {
// Converts measured reflections to normalised E values and selects the strong and weak sets for
// phase refinement. enorm first fixes the grid, because reflections whose equivalents do not fit
// it are dropped, then gathers E values and statistics in one pass over the data. The mean E^2
// within the DSDM limit comes out of that pass and rescales everything chosen afterwards. Results
// go to the two work files, to the shared records enrm, srch and ftag, and to enorm_last. The file
// helpers pack and unpack the same fixed record field by field.
constexpr std::size_t record_bytes = 22;
}

bool write_e_file(const std::string& path, const std::vector<e_record>& records) {
  std::string bytes(records.size() * record_bytes, '\0');
  char* p = bytes.data();
  // Fields are copied one at a time because e_record usually carries two padding bytes after l,
  // which the 22-byte record does not have. The offsets must match those in read_e_file.
  for (const auto& r : records) {
    std::memcpy(p, &r.h, 2);
    std::memcpy(p + 2, &r.k, 2);
    std::memcpy(p + 4, &r.l, 2);
    std::memcpy(p + 6, &r.e, 4);
    std::memcpy(p + 10, &r.eps, 4);
    std::memcpy(p + 14, &r.s2, 4);
    std::memcpy(p + 18, &r.f, 4);
    p += record_bytes;
  }
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing before the state test lets a failed final flush show up as an error.
  file.close();
  if (!file) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot write ", path, write_reason());
    return false;
  }
  return true;
}

bool read_e_file(const std::string& path, std::vector<e_record>& records) {
  records.clear();
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot read ", path);
    return false;
  }
  char b[record_bytes];
  // Only complete records are stored; a shorter tail ends the loop.
  while (file.read(b, record_bytes)) {
    e_record r;
    std::memcpy(&r.h, b, 2);
    std::memcpy(&r.k, b + 2, 2);
    std::memcpy(&r.l, b + 4, 2);
    std::memcpy(&r.e, b + 6, 4);
    std::memcpy(&r.eps, b + 10, 4);
    std::memcpy(&r.s2, b + 14, 4);
    std::memcpy(&r.f, b + 18, 4);
    records.push_back(r);
  }
  return true;
}

namespace {

bool grid_axis(float edge, int& n) {
  n = nint(edge / srch.GRID);
  int p = 0, q = 0;
  return fprmt(n, p, q);
}

}  // namespace

bool enorm() {
  auto& st = enorm_last;
  // Counters below are incremented in place, so results of an earlier call must be cleared first.
  st = {};
  // Written as a negation so that a GRID that is not a number is refused too, before it is used as
  // a divisor.
  if (!(srch.GRID > 0)) {
    set_error(lumbrix_error, lumbrix_error_message, "GRID must be positive (it is ", srch.GRID, ")");
    return false;
  }
  if (!grid_axis(cella.CELPAR[0], srch.NX) || !grid_axis(cella.CELPAR[1], srch.NY) ||
      !grid_axis(cella.CELPAR[2], srch.NZ))
    return false;
  unit_write(unit_stdout, free_fmt(" d Fourier (Angs) = ", enrm.DSFOU));
  unit_write(unit_stdout, free_fmt(" GRID (Angs), NX,NY,NZ = ", srch.GRID, srch.NX, srch.NY, srch.NZ));
  unit_write(unit_stdout, free_fmt(" "));
  // Limits are compared as s^2 = 1 / (4 d^2): d = 1 gives 0.25. A larger s^2 means a finer
  // spacing, so reflections above the limit are the ones left out.
  const float s2f = 1.0f / (4.0f * enrm.DSFOU * enrm.DSFOU);
  const float s2d = 1.0f / (4.0f * enrm.DSDM * enrm.DSDM);

  std::vector<asu_line> refl;
  if (!read_asu_file("LUMXASI.HKL", refl)) return false;
  std::vector<e_record> all;
  std::array<float, 4> zone_sum{};
  std::array<float, 8> par_sum{};
  float e2_sum = 0;
  enrm.IHMAX = enrm.IKMAX = enrm.ILMAX = 0;
  for (const auto& r0 : refl) {
    asu_line r = r0;
    if (r.f < 0) continue;
    // Moves the reflection to its Friedel mate with l >= 0, so (1, 2, -3) becomes (-1, -2, 3); s^2
    // is the same for both.
    if (r.l < 0) {
      r.h = -r.h;
      r.k = -r.k;
      r.l = -r.l;
    }
    const float s2 = stl2(r.h, r.k, r.l);
    if (s2 > s2f) continue;
    bool fits = true;
    // Every equivalent must stay strictly below half the grid: with NX = 32 the largest |h| is 15.
    // Beyond that, indices would alias in the transform.
    for (int n = 0; n < sca.NSYM && fits; ++n) {
      const auto m = apply_rotation(n, r.h, r.k, r.l);
      fits = std::abs(m[0]) < srch.NX / 2 && std::abs(m[1]) < srch.NY / 2 && std::abs(m[2]) < srch.NZ / 2;
    }
    if (!fits) continue;
    ++st.input;
    // Classes are 0.07 wide in s^2, which gives the d limits 1.89, 1.34 and so on of the listing.
    // A spacing of 1 has s^2 = 0.25 and falls in class 3; class 12 collects the rest.
    const int cls = static_cast<int>(14.285714f * s2);
    const auto c = static_cast<std::size_t>(std::min(cls, 12));
    // Tested on the value as read, before any square root, because sigma belongs to that value.
    if (r.f >= enrm.FACDF * r.sigma) {
      ++st.observed;
      ++st.hist_observed[c];
    }
    float f = r.f;
    if (enrm.IHKL == 1) f = std::sqrt(std::fabs(f));
    ++st.hist_measured[c];
    st.hmax_in = std::max(st.hmax_in, std::abs(r.h));
    st.kmax_in = std::max(st.kmax_in, std::abs(r.k));
    st.lmax_in = std::max(st.lmax_in, std::abs(r.l));
    const float expected = expected_intensity(s2);
    const float eps = epslon(sca.ICENT, sca.NSYM, r.h, r.k, r.l);
    // Puts F on the absolute scale, undoes the fall-off with s^2 and divides by the root of the
    // expected intensity. F = 20 with SK = 2, BO = 0, expected 25 and eps 1 gives E = 2.
    const float e = (f / sca.SK) * std::exp(sca.BO * s2) / std::sqrt(expected * eps);
    all.push_back({static_cast<std::int16_t>(r.h), static_cast<std::int16_t>(r.k), static_cast<std::int16_t>(r.l), e,
                   eps, s2, f});
    const float dev = std::fabs(e * e - 1.0f);
    // Each symmetry operation contributes, so the zone means are weighted by equivalents. A
    // reflection with two zero indices counts in two zones: (0, 0, 4) adds to both 0KL and H0L.
    for (int n = 0; n < sca.NSYM; ++n) {
      const auto m = apply_rotation(n, r.h, r.k, r.l);
      enrm.IHMAX = std::max(enrm.IHMAX, std::abs(m[0]));
      enrm.IKMAX = std::max(enrm.IKMAX, std::abs(m[1]));
      enrm.ILMAX = std::max(enrm.ILMAX, std::abs(m[2]));
      if (m[0] != 0 && m[1] != 0 && m[2] != 0) {
        zone_sum[3] += dev;
        ++st.zone_count[3];
      }
      if (m[0] == 0) {
        zone_sum[1] += dev;
        ++st.zone_count[1];
      }
      if (m[1] == 0) {
        zone_sum[2] += dev;
        ++st.zone_count[2];
      }
      if (m[2] == 0) {
        zone_sum[0] += dev;
        ++st.zone_count[0];
      }
    }
    if (s2 <= s2d) {
      e2_sum += e * e;
      ++st.parity_total;
      // One bit per odd index: (3, 2, 1) gives 1 + 0 + 4 = 5. The absolute values keep the
      // remainders from being negative.
      const auto p = static_cast<std::size_t>(std::abs(r.h) % 2 + 2 * (std::abs(r.k) % 2) + 4 * (std::abs(r.l) % 2));
      par_sum[p] += e * e;
      ++st.parity_count[p];
    }
  }
  // Holds reflections out to the DSFOU limit, not just those within DSDM.
  if (!write_e_file("E.TMP", all)) return false;
  // Guards the division that yields E2DM.
  if (st.parity_total == 0) {
    set_error(lumbrix_error, lumbrix_error_message, "No reflection lies within the phase-refinement limit DSDM = ",
              enrm.DSDM, " A");
    return false;
  }
  for (std::size_t z = 0; z < 4; ++z)
    st.zone[z] = st.zone_count[z] ? zone_sum[z] / static_cast<float>(st.zone_count[z]) : 0.0f;
  enrm.E2DM = e2_sum / static_cast<float>(st.parity_total);
  // Dividing by E2DM puts the parity means on a scale where the overall mean is 1, which is why
  // the ALL column is printed as a fixed 1.000.
  for (std::size_t p = 0; p < 8; ++p)
    if (st.parity_count[p]) st.parity[p] = par_sum[p] / static_cast<float>(st.parity_count[p]) / enrm.E2DM;

  std::string s = ffmt("(/,78('-'),/,/,5X,A,/,5X,18('='),/,/,5X,A,I5,/,5X,A,I5,/,5X,A,F6.3)", "DATA NORMALIZATION:",
                       "NUMBER OF INPUT REFLEXIONS = ", st.input, "NUMBER OF OBSERVED REFLEXIONS = ", st.observed,
                       "D MIN IN ANGS = ", enrm.DSFOU);
  s += ffmt("(5X,A,F9.4)", "F(ABSOLUTE)  =  F(OBSERVED) / ", sca.SK);
  s += ffmt("(/,5X,A,2X,A)", "RANGE OF D-VALUES: ", "       >1.89 -- 1.34 -- 1.09 -- 0.94 -- 0.84");
  s += ffmt("(5X,A,2X,5I8)", "OBSERVED REFLEXIONS", st.hist_observed[0], st.hist_observed[1], st.hist_observed[2],
            st.hist_observed[3], st.hist_observed[4]);
  s += ffmt("(5X,A,2X,5I8)", "MEASURED REFLEXIONS", st.hist_measured[0], st.hist_measured[1], st.hist_measured[2],
            st.hist_measured[3], st.hist_measured[4]);
  s += ffmt("(/,5X,A,9X,A,9X,A,9X,A,/,5X,A,3I10)", "MAXIMUM", "H", "K", "L", "INDICES", st.hmax_in, st.kmax_in,
            st.lmax_in);
  // 0.968 and 0.736 are the theoretical means of |E^2 - 1| for centric and acentric structures,
  // printed beside the measured zones for comparison.
  s += ffmt("(/,19X,A,5X,A,5X,A,4X,A,/,5X,A,3X,6F8.3,/)", "CENT    ACENT     HK0", "0KL", "H0L", "REST", "</E2-1/>",
            0.968f, 0.736f, st.zone[0], st.zone[1], st.zone[2], st.zone[3]);
  // Maps the printed groups to the parity index, where h is the lowest bit: GGU has only l odd and
  // is index 4, UGG is index 1. Must stay in step with names.
  static const int order[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  static const char* const names[8] = {"GGG", "GGU", "GUG", "GUU", "UGG", "UGU", "UUG", "UUU"};
  s += ffmt("(5X,A,F6.3,A)", "<E**2> ACCORDING TO PARITY GROUPS FOR D.M. (DSMIN >", enrm.DSDM, ")");
  std::string head = "        ALL";
  for (const char* n : names) head += std::string(5, ' ') + n;
  s += head + "\n";
  std::vector<float> pv;
  std::vector<int> pc{st.parity_total};
  for (int p : order) {
    pv.push_back(st.parity[static_cast<std::size_t>(p)]);
    pc.push_back(st.parity_count[static_cast<std::size_t>(p)]);
  }
  s += ffmt("(A,A,8F8.3)", "E^2", "   1.000", pv);
  s += ffmt("(A,9I8)", "N  ", pc);
  lpt(s);

  // Strong reflections.
  const float root = std::sqrt(enrm.E2DM);
  // Positions in all of the reflections within DSDM; both sorts work on these positions and leave
  // all unmoved.
  std::vector<std::size_t> within;
  int nlarge = 0;
  for (std::size_t j = 0; j < all.size(); ++j) {
    if (all[j].s2 > s2d) continue;
    within.push_back(j);
    if (all[j].e / root >= ftag.ELIM) ++nlarge;
  }
  if (nlarge == 0) {
    set_error(lumbrix_error, lumbrix_error_message, "No reflection has E >= ELIM = ", ftag.ELIM,
              "; lower ELIM or give more data");
    return false;
  }
  ftag.NLARGE = nlarge;
  // A negative ERATIO asks for the default (n - sqrt(n)) / n: 100 strong reflections give 0.9 and
  // so ask for 90 weak ones. NCICLE below works the same way and becomes 29.
  if (ftag.ERATIO < 0)
    ftag.ERATIO = (static_cast<float>(nlarge) - std::sqrt(static_cast<float>(nlarge))) / static_cast<float>(nlarge);
  int nweak = nint(static_cast<float>(nlarge) * ftag.ERATIO);
  // The weak list takes only reflections that are not strong.
  nweak = std::max(0, std::min(nweak, static_cast<int>(within.size()) - nlarge));
  ftag.NWEAK = nweak;
  if (ftag.NCICLE < 0) ftag.NCICLE = nint(2.9f * std::sqrt(static_cast<float>(nlarge)));
  if (nlarge + nweak > max_sorted) {
    set_error(lumbrix_error, lumbrix_error_message, "The strong and weak lists hold ", nlarge + nweak,
              " reflections, more than 8000; raise ELIM or DSDM");
    return false;
  }
  // Counting sorts, in file order within a class.
  auto counting_sort = [&](int classes, auto class_of) {
    std::vector<int> cnt(static_cast<std::size_t>(classes) + 2, 0);
    for (std::size_t j : within) ++cnt[static_cast<std::size_t>(class_of(all[j]))];
    // pos[c] is the first output slot of class c, the number of entries in lower classes. Two
    // entries in class 1 and one in class 3 give starts 0, 2 and 2. Class numbers begin at 1, so
    // class_of must return 1..classes.
    std::vector<int> pos(cnt.size(), 0);
    for (std::size_t c = 2; c < cnt.size(); ++c) pos[c] = pos[c - 1] + cnt[c - 1];
    std::vector<std::size_t> placed(within.size());
    for (std::size_t j : within) placed[static_cast<std::size_t>(pos[static_cast<std::size_t>(class_of(all[j]))]++)] = j;
    return placed;
  };
  // Larger E gets a smaller class and so comes first: E = 2.50 is class 451, and 7.00 or more
  // shares class 1. Values equal to the nearest hundredth stay in file order.
  const auto strong_order = counting_sort(700, [&](const e_record& r) {
    return std::clamp(701 - nint(100.0f * (r.e / root)), 1, 700);
  });
  // Smallest E first, in steps of a thousandth: 0.123 is class 124. Values from about 1.8 upward
  // share the last class.
  const auto weak_order = counting_sort(1800, [&](const e_record& r) {
    return std::clamp(nint(1000.0f * (r.e / root)) + 1, 1, 1800);
  });
  std::vector<char> is_strong(all.size(), 0);
  std::vector<e_record> sorted;
  for (int i = 0; i < nlarge; ++i) {
    const std::size_t j = strong_order[static_cast<std::size_t>(i)];
    is_strong[j] = 1;
    sorted.push_back(all[j]);
  }
  // weak_order also contains the strong reflections, so they are passed over here. The cap on
  // nweak ensures that enough others remain.
  for (std::size_t i = 0; i < weak_order.size() && static_cast<int>(sorted.size()) < nlarge + nweak; ++i) {
    const std::size_t j = weak_order[i];
    if (!is_strong[j]) sorted.push_back(all[j]);
  }
  float se = 0, se2 = 0, sl = 0, sw = 0;
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    auto& r = sorted[i];
    // The scaling happens only on the sorted copies; the classes above divided by root themselves,
    // so scaling earlier would apply it twice.
    r.e = r.e / root;
    se += r.e;
    se2 += r.e * r.e;
    (static_cast<int>(i) < nlarge ? sl : sw) += r.e;
  }
  if (!write_e_file("ESORT.TMP", sorted)) return false;
  const float ntot = static_cast<float>(sorted.size());
  // nlarge is at least 1 here, so neither this division nor the one for ELAVE can be by zero.
  enrm.EAVE = se / ntot;
  enrm.E2AVE = se2 / ntot;
  enrm.ELAVE = sl / static_cast<float>(nlarge);
  enrm.EWAVE = nweak ? sw / static_cast<float>(nweak) : 0.0f;
  if (ftag.NFREQ == 0) ftag.NFREQ = nlarge;

  // Centric reflections and their restricted phase codes.
  st.sorted_pr.assign(sorted.size(), 0);
  st.sorted_centric.assign(sorted.size(), 0);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const auto& r = sorted[i];
    // A reflection is centric when some operation turns it into its negative; the search starts
    // after operation 0 and stops at the first match.
    for (int n = 1; n < sca.NSYM; ++n) {
      const auto m = apply_rotation(n, r.h, r.k, r.l);
      if (m[0] == -r.h && m[1] == -r.k && m[2] == -r.l) {
        const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
        const float ph = 360.0f * (static_cast<float>(r.h) * t[0] + static_cast<float>(r.k) * t[1] +
                                   static_cast<float>(r.l) * t[2]);
        const float rem = std::fmod(ph, 360.0f);
        // Half the phase shift in units of 15 degrees: a shift of 180 gives 12 / 2 = 6, meaning 90
        // degrees.
        st.sorted_pr[i] = nint(rem / 15.0f) / 2;
        st.sorted_centric[i] = 1;
        break;
      }
    }
  }
  const float strong_first = sorted.front().e, strong_last = sorted[static_cast<std::size_t>(nlarge - 1)].e;
  // The weak part is in increasing E, so its first entry is the smallest and its last the largest;
  // both print as 0 when there is none.
  const float weak_first = nweak ? sorted[static_cast<std::size_t>(nlarge)].e : 0.0f;
  const float weak_last = nweak ? sorted.back().e : 0.0f;
  s = ffmt("(/,78('-'),/,/,5X,A,/,5X,25('='),/)", "PHASE REFINEMENT DETAILS:");
  s += ffmt("(4X,A,F9.6,F6.2)", "<E> AND <E2>                   =", enrm.EAVE, enrm.E2AVE);
  s += ffmt("(4X,A,F6.2)", "D-SPACING CUT-OFF              =", enrm.DSDM);
  s += ffmt("(4X,A,F6.2,/)", "E RATIO                        =", ftag.ERATIO);
  s += ffmt("(4X,A,I6)", "NUMBER OF STRONG REFLECTIONS   =", nlarge);
  s += ffmt("(4X,A,I6)", "NUMBER OF PHASES TO UPDATE     =", ftag.NFREQ);
  s += ffmt("(4X,A,F6.2)", "LARGEST  STRONG E-VALUE        =", strong_first);
  s += ffmt("(4X,A,F6.2)", "SMALLEST STRONG E-VALUE        =", strong_last);
  s += ffmt("(4X,A,F6.2,/)", "<E LARGE>                      =", enrm.ELAVE);
  s += ffmt("(4X,A,I6)", "NUMBER OF WEAK REFLECTIONS     =", nweak);
  s += ffmt("(4X,A,F6.2)", "SMALLEST WEAK E-VALUE          =", weak_first);
  s += ffmt("(4X,A,F6.2,/)", "LARGEST WEAK E-VALUE           =", weak_last);
  s += ffmt("(4X,A,I6,3X,I6)", "NUMBER OF SETS AND CYCLES/SET  =", ftag.NSET, ftag.NCICLE);
  s += ffmt("(4X,A,F6.2)", "GRID SPACING IN ANGS.          =", srch.GRID);
  s += ffmt("(4X,A,I4,A,I4,A,I4,/)", "NUMBER OF GRID POINTS   NX=", srch.NX, " NY=", srch.NY, " NZ=", srch.NZ);
  if (ftag.ITEST == 1) {
    s += "\n" + std::string() + " CODE  H  K  L   E  PR M " + " CODE  H  K  L   E  PR M " + " CODE  H  K  L   E  PR M " +
         " CODE  H  K  L   E  PR M \n";
    std::string line;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
      const auto& r = sorted[i];
      std::string entry = ffmt("(I5,3I3,F5.2,I2,I1,I2)", static_cast<int>(i + 1), static_cast<int>(r.h),
                               static_cast<int>(r.k), static_cast<int>(r.l), r.e, st.sorted_pr[i],
                               static_cast<int>(st.sorted_centric[i]), nint(r.eps));
      entry.pop_back();  // four entries, a blank after each, make one line
      line += (i % 4 == 0 ? "" : " ") + entry;
      if (i % 4 == 3) {
        s += line + "\n";
        line.clear();
      }
    }
    // Flushes an incomplete last row; when the count is a multiple of four this adds an empty
    // line.
    s += line + "\n";
  }
  lpt(s);
  return true;
}

}  // namespace lumbrix
