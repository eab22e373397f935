// Normalisation of powder data and the class lists of the phase refinement.
#include "direct_methods/lumbrix_epow.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "base/fortran_format.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_grid.h"
#include "direct_methods/lumbrix_scaling.h"
#include "direct_methods/lumbrix_scapow.h"

namespace lumbrix {

namespace {

// Puts powder intensities on an absolute scale, turns them into normalised E values and sorts the
// reflections into the lists of the phase refinement. The pattern is gone over twice, because the
// E values of the second pass need the group sums and the scale of the first. The resulting
// records are written in pattern order, marked for one list or another, ordered by a counting sort
// on classes of E and written again in list order. The order strong, weak, overlapped, medium
// carries the statistics and the listing, which find each list by index ranges alone.
constexpr int max_list = 8000;

// Descending classes 0.01 wide (1 holds E >= 6.995), ascending ones 0.001 wide.
int descending_class(float e) { return std::clamp(701 - nint(100.0f * e), 1, 700); }
// E = 1.50 falls in descending class 551 and E = 0.25 in ascending class 251; the clamps put
// values beyond either end into the end class.
int ascending_class(float e) { return std::clamp(nint(1000.0f * e) + 1, 1, 1000); }

// The first `want` of the qualifying records by class, file order within a
// class: a count per class, start ranks, and the records placed at their ranks.
std::vector<std::size_t> class_list(const std::vector<epow_record>& recs, const std::vector<char>& take,
                                    bool descending, int want) {
  // Classes start at 1 and end at 700 or 1000, so 1001 counters serve both scales; slot 0 stays
  // empty, which makes class 1 start at rank 0.
  std::vector<int> count(1001, 0);
  const auto cls = [&](const epow_record& r) { return descending ? descending_class(r.e) : ascending_class(r.e); };
  for (std::size_t i = 0; i < recs.size(); ++i)
    if (take[i]) ++count[static_cast<std::size_t>(cls(recs[i]))];
  std::vector<int> start(1001, 0);
  // Counts of 2, 0 and 3 in classes 1, 2 and 3 give the starts 0, 2 and 2. Placing a record
  // advances the start of its class, which is what keeps file order within the class.
  for (std::size_t q = 1; q < 1001; ++q) start[q] = start[q - 1] + count[q - 1];
  // The caller must not want more records than qualify: a rank that no record reaches keeps the
  // value 0 and would read as the first record.
  std::vector<std::size_t> out(static_cast<std::size_t>(std::max(want, 0)));
  for (std::size_t i = 0; i < recs.size(); ++i) {
    if (!take[i]) continue;
    const int r = start[static_cast<std::size_t>(cls(recs[i]))]++;
    // The cut may fall inside a class, which then keeps its earliest records of the file.
    if (r < want) out[static_cast<std::size_t>(r)] = i;
  }
  return out;
}

}  // namespace

// Packs the records field by field into one buffer, so no structure padding reaches the file. The
// field order and widths must match read_epow_file, and with short_indices the indices must fit 16
// bits.
bool write_epow_file(const std::string& path, const std::vector<epow_record>& records, bool short_indices) {
  std::vector<char> b;
  for (const epow_record& r : records) {
    if (short_indices) {
      put_bytes(b, static_cast<std::int16_t>(r.h));
      put_bytes(b, static_cast<std::int16_t>(r.k));
      put_bytes(b, static_cast<std::int16_t>(r.l));
    } else {
      put_bytes(b, static_cast<std::int32_t>(r.h));
      put_bytes(b, static_cast<std::int32_t>(r.k));
      put_bytes(b, static_cast<std::int32_t>(r.l));
    }
    put_bytes(b, r.e);
    put_bytes(b, r.eps);
    put_bytes(b, static_cast<std::int32_t>(r.m));
    put_bytes(b, static_cast<std::int32_t>(r.n));
    put_bytes(b, static_cast<std::int32_t>(r.g));
    put_bytes(b, r.fabs);
    put_bytes(b, r.s2);
    put_bytes(b, r.fj2);
  }
  file_ptr f(std::fopen(path.c_str(), "wb"));
  // Buffered bytes may fail only when the stream is closed, so the result of fclose counts as part
  // of the write; release() hands the stream over so that it is not closed a second time.
  if (!f || std::fwrite(b.data(), 1, b.size(), f.get()) != b.size() || std::fclose(f.release()) != 0) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the work file ", path, write_reason());
    return false;
  }
  return true;
}

// Loads the whole file before decoding it. The records are cleared first, so a failure leaves them
// empty, while an existing empty file succeeds with no records.
bool read_epow_file(const std::string& path, std::vector<epow_record>& records, bool short_indices) {
  records.clear();
  file_ptr f(std::fopen(path.c_str(), "rb"));
  std::vector<char> b;
  if (f) {
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f.get())) > 0;) b.insert(b.end(), buf, buf + n);
  }
  // The record has no header or tag, so the length is the one check on the format: a file of the
  // other index width is refused unless its length is a multiple of both sizes, that is of 836
  // bytes.
  const std::size_t size = short_indices ? 38 : 44;
  if (!f || b.size() % size != 0) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the work file ", path);
    return false;
  }
  // Each get_bytes call moves p on, so the reads must stay in file order and the loop needs no
  // step of its own.
  for (const char* p = b.data(); p < b.data() + b.size();) {
    epow_record r;
    if (short_indices) {
      r.h = get_bytes<std::int16_t>(p);
      r.k = get_bytes<std::int16_t>(p);
      r.l = get_bytes<std::int16_t>(p);
    } else {
      r.h = get_bytes<std::int32_t>(p);
      r.k = get_bytes<std::int32_t>(p);
      r.l = get_bytes<std::int32_t>(p);
    }
    r.e = get_bytes<float>(p);
    r.eps = get_bytes<float>(p);
    r.m = get_bytes<std::int32_t>(p);
    r.n = get_bytes<std::int32_t>(p);
    r.g = get_bytes<std::int32_t>(p);
    r.fabs = get_bytes<float>(p);
    r.s2 = get_bytes<float>(p);
    r.fj2 = get_bytes<float>(p);
    records.push_back(r);
  }
  return true;
}

bool epow() {
  // Cleared before anything can fail, because the sorted lists are appended to further down and
  // would otherwise follow those of the previous call.
  epow_last = {};
  int nx = 0, ny = 0, nz = 0;
  if (!map_grid(nx, ny, nz)) return false;
  srch.NX = nx;
  srch.NY = ny;
  srch.NZ = nz;
  std::vector<pow_record> lines;
  if (!read_lumxasi_pow(lumxasi_pow, lines)) return false;
  if (lines.empty()) {
    set_error(lumbrix_error, lumbrix_error_message, " The work file ", lumxasi_pow, " holds no reflection");
    return false;
  }

  // First pass: the lines within DSFOU, the expected intensity of each group.
  const auto s2_of = [](float d) {
    const float s = 1.0f / (2.0f * d);
    return s * s;
  };
  // Sum of the expected intensities of each overlap group, indexed by group number; the second
  // pass divides by it.
  std::vector<float> wg(8001, 0.0f);
  int n_all = 0, n_res = 0, c = 0;
  float o = 0, w = 0;
  enrm.IHMAX = enrm.IKMAX = enrm.ILMAX = 0;
  powd.NGROUP = 0;
  for (const pow_record& r : lines) {
    // Written as a negated comparison so that a d that is not a number is left out too.
    if (!(r.d >= enrm.DSFOU)) continue;
    ++n_all;
    if (r.n < 2) ++n_res;
    powd.NGROUP = r.g;
    // The limits must cover the equivalents as well as the listed indices, since an operator can
    // mix axes and give a larger index than the pattern holds.
    for (int op = 0; op < sca.NSYM; ++op) {
      const auto t = apply_rotation(op, r.h, r.k, r.l);
      enrm.IHMAX = std::max(enrm.IHMAX, std::abs(t[0]));
      enrm.IKMAX = std::max(enrm.IKMAX, std::abs(t[1]));
      enrm.ILMAX = std::max(enrm.ILMAX, std::abs(t[2]));
    }
    // c counts the lines met so far of the current group, which relies on the members of a group
    // following one another in the pattern.
    ++c;
    const float s2 = s2_of(r.d);
    // The weight is summed for every member, while the observed intensity is added once per group:
    // with n = 3, three weights stand against one F squared.
    const float wr = epslon(sca.ICENT, sca.NSYM, r.h, r.k, r.l) * static_cast<float>(r.m) * expected_intensity(s2);
    w += wr;
    wg[static_cast<std::size_t>(std::clamp(r.g, 0, 8000))] += wr;
    if (c == std::abs(r.n)) {
      // The factor 2 belongs to the intensity; the amplitude in the second pass takes the same
      // temperature correction with a factor of 1.
      o += r.f * r.f * std::exp(2.0f * sca.BO * s2);
      c = 0;
    }
  }
  if (c != 0) --powd.NGROUP;  // the last group is cut by DSFOU
  // The last line is taken for the smallest d, which needs a pattern ordered by decreasing d; the
  // group cut by DSFOU is also found on that assumption.
  enrm.DMIN = lines.back().d;
  if (powd.NGROUP < 1 || !(w > 0) || !(o > 0)) {
    set_error(lumbrix_error, lumbrix_error_message, " No powder group lies whole within DSFOU = ", enrm.DSFOU, " A");
    return false;
  }
  // Scale of observed to absolute amplitudes: o = 400 and w = 100 give SK = 2, so amplitudes are
  // divided by 2.
  sca.SK = std::sqrt(o / w);
  epow_last.all = n_all;
  epow_last.resolved = n_res;

  // Second pass: E.TMP.
  std::vector<epow_record> recs;
  for (const pow_record& r : lines) {
    // Leaves out the group cut by DSFOU together with all later ones, whose expected sums are
    // incomplete or were never formed.
    if (r.g > powd.NGROUP) continue;
    epow_record e;
    // For negative l the opposite index is kept instead, so that every record has l of at least 0.
    const int sg = r.l < 0 ? -1 : 1;
    e.h = sg * r.h;
    e.k = sg * r.k;
    e.l = sg * r.l;
    e.s2 = s2_of(r.d);
    e.fabs = r.f * std::exp(sca.BO * e.s2) / sca.SK;
    // The amplitude is that of the whole group, so it is divided by the root of the group's sum
    // and the members share one E: F_abs = 20 with a sum of 100 gives each of them E = 2.
    e.e = e.fabs / std::sqrt(wg[static_cast<std::size_t>(r.g)]);
    e.eps = epslon(sca.ICENT, sca.NSYM, e.h, e.k, e.l);
    e.m = r.m;
    e.n = r.n;
    e.g = r.g;
    e.fj2 = expected_intensity(e.s2);
    recs.push_back(e);
  }
  if (!write_epow_file("E.TMP", recs, false)) return false;
  {
    std::string s = ffmt("(/,70('-'),/,/,4X,'TOTAL NUMBER OF REFLEXIONS    = ',I5,/,4X,'NUMBER OF RESOLVED REFLEXIONS = ',I5,/,4X,'NUMBER OF ACC. OVERL. REFL.   = ',I5,/,4X,'% OF OVERLAPPED REFLECTIONS   =',F6.2,/,4X,'MINIMUM D USED                =',F6.3,/,4X,'MINIMUM D OF POWDER PATTERN   =',F6.3)",
                         n_all, n_res, n_all - n_res,
                         100.0f * static_cast<float>(n_all - n_res) / static_cast<float>(n_all), enrm.DSFOU, enrm.DMIN);
    s += ffmt("(/,15X,'MAXIMUM',9X,'H',9X,'K',9X,'L',/,15X,'INDICES',3I10)", enrm.IHMAX, enrm.IKMAX, enrm.ILMAX);
    s += ffmt("(/,4X,'B OVERALL= ',F7.3,5X,'F(ABS) = F(OBS) / ',F9.4)", sca.BO, sca.SK);
    lpt(s);
  }

  // The class lists.
  const std::size_t nr = recs.size();
  std::vector<char> take(nr);
  // Only reflections with n below 2 can be strong; an overlapped one stays out however large its
  // E.
  for (std::size_t i = 0; i < nr; ++i) take[i] = recs[i].e >= ftag.ELIM && recs[i].n < 2;
  const int nlarge = static_cast<int>(std::count(take.begin(), take.end(), 1));
  if (nlarge == 0) {
    set_error(lumbrix_error, lumbrix_error_message, " No powder reflection has E of at least ELIM = ", ftag.ELIM);
    return false;
  }
  const std::vector<std::size_t> strong = class_list(recs, take, true, nlarge);
  ftag.NLARGE = nlarge;
  // A negative NCICLE or ERATIO and a zero NFREQ ask for the default, which can be set only now
  // that the number of strong reflections is known: 100 of them give 29 cycles.
  if (ftag.NCICLE < 0) ftag.NCICLE = nint(2.9f * std::sqrt(static_cast<float>(nlarge)));
  if (ftag.NFREQ == 0) ftag.NFREQ = nlarge;
  if (ftag.ERATIO < 0) ftag.ERATIO = 1.05f;
  // Weak: every record that is not strong, by increasing E; then every one up
  // to the weak limit.
  std::vector<char> weak_take(nr);
  for (std::size_t i = 0; i < nr; ++i) weak_take[i] = !take[i];
  const int candidates = static_cast<int>(nr) - nlarge;
  // Capped at the number of records that are not strong, which keeps the request to class_list
  // within what qualifies. With 200 strong reflections and a ratio of 1.05, 210 are wanted.
  int nweak = std::min(nint(ftag.ERATIO * static_cast<float>(nlarge)), candidates);
  std::vector<std::size_t> weak = class_list(recs, weak_take, false, nweak);
  float ew = nweak > 0 ? recs[weak.back()].e : 0.0f;
  // The first selection serves to find the limit ew; the list is then made again with as many
  // records as have E up to it. The record that set the limit counts itself, so nweak stays at
  // least 1 and weak.back() exists.
  if (nweak > 0) {
    nweak = 0;
    for (std::size_t i = 0; i < nr; ++i) nweak += weak_take[i] && recs[i].e <= ew;
    weak = class_list(recs, weak_take, false, nweak);
    ew = recs[weak.back()].e;
  }
  ftag.NWEAK = nweak;
  // Replaces the requested ratio by the one reached, which is also the one printed.
  ftag.ERATIO = static_cast<float>(nweak) / static_cast<float>(nlarge);
  // A weak reflection of the limit's class may lie a little above the limit:
  // it stays weak and takes no second role.
  std::vector<char> is_weak(nr, 0), ov(nr), med(nr);
  for (std::size_t i : weak) is_weak[i] = 1;
  for (std::size_t i = 0; i < nr; ++i) {
    // The lists cannot share a record: a strong one has n below 2, which keeps it out of the
    // overlapped list, and E of at least ELIM, which keeps it out of the medium list.
    ov[i] = !is_weak[i] && recs[i].e > ew && recs[i].n > 1;
    med[i] = !is_weak[i] && recs[i].e > ew && recs[i].e < ftag.ELIM && recs[i].n < 2;
  }
  powd.NOVL = static_cast<int>(std::count(ov.begin(), ov.end(), 1));
  powd.NMED = static_cast<int>(std::count(med.begin(), med.end(), 1));
  const int ntot = nlarge + nweak + powd.NOVL + powd.NMED;
  if (ntot > max_list) {
    set_error(lumbrix_error, lumbrix_error_message, " The class lists would hold ", ntot,
              " powder reflections, more than ", max_list);
    return false;
  }
  const std::vector<std::size_t> over = class_list(recs, ov, true, powd.NOVL);
  const std::vector<std::size_t> medium = class_list(recs, med, true, powd.NMED);
  std::vector<epow_record>& sorted = epow_last.sorted;
  // The cast gives all four pointers the same type; weak is not const, and the element type of the
  // braced list could not be deduced from a mixture.
  for (const std::vector<std::size_t>* list : {&strong, static_cast<const std::vector<std::size_t>*>(&weak), &over, &medium})
    for (std::size_t i : *list) sorted.push_back(recs[i]);
  epow_last.ew = ew;

  // Statistics.
  float sm = 0, se = 0, se2 = 0, rm = 0, re = 0;
  const std::size_t sw = static_cast<std::size_t>(nlarge + nweak);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const epow_record& r = sorted[i];
    const bool strong_weak = i < sw, is_medium = i >= sw + static_cast<std::size_t>(powd.NOVL);
    // Averages are weighted by multiplicity: m = 8 with E = 2 and m = 4 with E = 0.5 give EAVE =
    // 18 / 12 = 1.5 and E2AVE = 33 / 12 = 2.75. Overlapped reflections enter none of the sums.
    if (strong_weak) {
      sm += static_cast<float>(r.m);
      se += static_cast<float>(r.m) * r.e;
      se2 += static_cast<float>(r.m) * r.e * r.e;
    }
    if (strong_weak || is_medium) {
      rm += static_cast<float>(r.m);
      re += static_cast<float>(r.m) * r.e;
    }
  }
  enrm.EAVE = sm > 0 ? se / sm : 0.0f;
  enrm.E2AVE = sm > 0 ? se2 / sm : 0.0f;
  const float eres = rm > 0 ? re / rm : 0.0f;
  float smallest = sorted.front().e;
  for (const epow_record& r : sorted) smallest = std::min(smallest, r.e);

  std::string s;
  if (ftag.ITEST == 1) {
    // Restricted phases of the strong, weak and overlapped reflections.
    s += ffmt("(/,4(' CODE  H  K  L   E  PR M '))");
    std::string row;
    const std::size_t upto = sw + static_cast<std::size_t>(powd.NOVL);
    std::vector<std::string> cells;
    for (std::size_t i = 0; i < upto; ++i) {
      const epow_record& r = sorted[i];
      int m = 0, flag = 0;
      for (int op = 0; op < sca.NSYM; ++op) {
        const auto t = apply_rotation(op, r.h, r.k, r.l);
        // An operator that turns the index into its opposite restricts the phase to two values 180
        // degrees apart; the first such operator settles it.
        if (t[0] == -r.h && t[1] == -r.k && t[2] == -r.l) {
          const auto& tr = sca.TRANS[static_cast<std::size_t>(op)];
          const float th = 360.0f * (tr[0] * static_cast<float>(r.h) + tr[1] * static_cast<float>(r.k) +
                                     tr[2] * static_cast<float>(r.l));
          const float thp = th - 360.0f * std::trunc(th / 360.0f);
          const int pr = -nint(thp / 15.0f);
          // m is half the phase shift in steps of 15 degrees: a shift of 180 gives pr = -12 and m
          // = 6, that is 90 degrees. A shift of 0 gives m = 0 as well, so flag is needed to tell a
          // restricted phase from a free one.
          m = -(pr / 2);
          flag = 1;
          break;
        }
      }
      cells.push_back(ffmt("(I5,3I3,F5.2,I2,I1,I2,1X)", static_cast<int>(i + 1), r.h, r.k, r.l, r.e, m, flag,
                           nint(r.eps)));
      cells.back().pop_back();  // the line end
      // Four cells make a row; the second condition writes out a last row that is not full.
      if (cells.size() == 4 || i + 1 == upto) {
        for (const std::string& cell : cells) row += cell;
        s += row + "\n";
        row.clear();
        cells.clear();
      }
    }
  }
  s += ffmt("(/,78('-'),/,/,5X,'PHASE REFINEMENT DETAILS:',/,5X,25('='),/,/,4X,'SCALE FACTOR                   =',F12.4,/,4X,'B GLOBAL                       =',F12.4,/,4X,'DSMIN OF DATA                  =',F12.4,/,/,4X,'D-SPACING CUT-OFF              =',F6.2,/,4X,'E RATIO                        =',F6.2,/,4X,'ELIM VALUE                     =',F6.2,/,4X,'LARGEST EWEAK VALUE            =',F6.2,/,/,4X,'NUMBER OF RESOLVED REFL.       =',I6,/,4X,'LARGE REFLECTIONS (PHASES)     =',I6,/,4X,'MEDIUM REFLECTIONS             =',I6,/,4X,'WEAK REFLECTIONS               =',I6,/,4X,'AVERAGE E OF RESOLVED REFL.    =',F9.6,/,4X,'LARGEST  E-VALUE               =',F6.2,/,4X,'SMALLEST E-VALUE               =',F6.2,/,4X,'AVERAGE E                      =',F9.6,/,4X,'AVERAGE E**2                   =',F9.6,/,/,4X,'LARGE/MEDIUM OVERLAPPED REFL,  =',I6,/,/,4X,'NUMBER OF SETS AND CYCLES/SET  =',I6,3X,I6,/,4X,'GRID SPACING IN ANGS.          =',F6.2,/,4X,'NUMBER OF GRID POINTS   NX=',I4,' NY=',I4,' NZ=',I4,/)",
            sca.SK, sca.BO, enrm.DMIN, enrm.DSFOU, ftag.ERATIO, ftag.ELIM, ew, nlarge + nweak + powd.NMED, nlarge,
            powd.NMED, nweak, eres, sorted.front().e, smallest, enrm.EAVE, enrm.E2AVE, powd.NOVL, ftag.NSET,
            ftag.NCICLE, srch.GRID, nx, ny, nz);
  // Takes the temperature correction off again, so the printed amplitude is the observed one
  // divided by SK, and recovers d from s squared: 0.0625 gives 0.5 / 0.25 = 2 A.
  const auto list_line = [&](const epow_record& r) {
    return ffmt("(3I4,F8.2,F5.2,3I5,F12.2,F10.3)", r.h, r.k, r.l, r.e, r.eps, r.m, r.n, r.g,
                r.fabs * std::exp(-sca.BO * r.s2), 0.5f / std::sqrt(r.s2));
  };
  const std::string heading = ffmt("(3X,'H   K   L',5X,'E   EPS   MULT NVEI GRUP',6X,'FOBS',6X,'D_HKL',/)");
  s += ffmt("(/,/,5X,'LIST OF STRONG/WEAK/MEDIUM REFLECTIONS:',/)") + heading;
  // The overlapped reflections lie between weak and medium in sorted, so the first table skips
  // this range and the second prints it.
  const std::size_t ov_end = sw + static_cast<std::size_t>(powd.NOVL);
  for (std::size_t i = 0; i < static_cast<std::size_t>(nlarge); ++i) s += list_line(sorted[i]);
  s += std::string(62, '-') + "\n";
  for (std::size_t i = static_cast<std::size_t>(nlarge); i < sw; ++i) s += list_line(sorted[i]);
  s += std::string(62, '-') + "\n";
  for (std::size_t i = ov_end; i < sorted.size(); ++i) s += list_line(sorted[i]);
  s += ffmt("(/,/,5X,'LIST OF MULTIPLETS:',/)") + heading;
  for (std::size_t i = sw; i < ov_end; ++i) s += list_line(sorted[i]);
  lpt(s);
  // Written with short indices, so a reader has to pass true for short_indices as well.
  return write_epow_file("ESORT.TMP", sorted, true);
}

}  // namespace lumbrix
