// The check of candidate space groups, its ranking and the report lines.
#include "sg_check/spagorn_check.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/fortran_format.h"
#include "reflections/reflections_utilities.h"
#include "symmetry/symmetry_tables.h"

namespace spagorn {

// Works out which rows of the space-group table agree with the observed reflections, orders them
// and words the report. The flags that mark_good sets must be there before scan_groups runs, since
// they decide which absent reflections reject a group. The resulting candidates pass to
// rank_single or to rank_powder, and group_line prints the absence count or the merit that goes
// with that choice. A candidate holds only a table row number, so its symbols are looked up again
// whenever the group is rebuilt or printed.
const row_range* range_of(char crystal_system) {
  static constexpr row_range ranges[] = {
      {'M', "Monoclinic", spgr_monoclinic_rows.first, spgr_monoclinic_rows.last},
      {'O', "Orthorhombic", spgr_orthorhombic_rows.first, spgr_orthorhombic_rows.last},
      {'T', "Tetragonal", spgr_tetragonal_rows.first, spgr_tetragonal_rows.last},
      {'R', "Rhombohedral", spgr_trigonal_rows.first, spgr_trigonal_rows.last},
      {'H', "Hexagonal", spgr_hexagonal_rows.first, spgr_hexagonal_rows.last},
      {'C', "Cubic", spgr_cubic_rows.first, spgr_cubic_rows.last},
  };
  // The match is exact, so a lower-case letter finds nothing and the caller must be ready for
  // nullptr. A pointer that is found refers to the static table and stays valid for the whole run.
  for (const row_range& r : ranges)
    if (r.letter == crystal_system) return &r;
  return nullptr;
}

int mark_good(reflection_set& r, bool powder, float n_sigma, float n_fwhm) {
  const int n = r.n_ref;
  // Flags of an earlier call are cleared first, so the same set can be marked again with other
  // limits.
  std::fill(r.good.begin(), r.good.end(), short{0});
  int n_good = 0;
  if (!powder) {
    for (int i = 0; i < n; ++i) {
      // With n_sigma 3 and sigma 2.0 the limit is 6.0: an intensity of 6.1 is good, one of exactly
      // 6.0 is not.
      const float limit = n_sigma * r.sigma[static_cast<std::size_t>(i)];
      if (r.intensity[static_cast<std::size_t>(i)] > limit) {
        r.good[static_cast<std::size_t>(i)] = 1;
        ++n_good;
      }
    }
    return n_good;
  }
  if (n >= 1) r.good[0] = 1;
  n_good = 1;  // reflection 1 counts even when none was kept
  const auto& tt = r.two_theta;
  const auto& fw = r.fwhm;
  // Both neighbours are read, so i stays between 1 and n-2. With two reflections or fewer the loop
  // does not run and the count stays 1.
  for (int i = 1; i + 1 < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    const float width = fw[u - 1] + fw[u] + fw[u + 1];
    // The factor 0.33333334 turns the sum of three widths into their mean. Widths of 0.1 each and
    // n_fwhm 1.5 give a delta of 0.15, so a line at 20.00 is good when its neighbours lie below
    // 19.85 and above 20.15. This needs reflections in rising 2theta.
    const float delta = width * n_fwhm * 0.33333334f;
    const float below = tt[u] - delta;
    const float above = tt[u + 1] - delta;
    if (tt[u - 1] < below && tt[u] < above) {
      r.good[u] = 1;
      ++n_good;
    }
  }
  return n_good;
}

scan_result scan_groups(const reflection_set& r, const row_range& range, bool check_centred, bool powder,
                        float threshold_intensity) {
  scan_result out;
  out.tested = range.last - range.first + 1;
  space_group g;
  for (int row = range.first; row <= range.last; ++row) {
    const spgr_info_row& info = spgr_info(row);  // the table filled at start-up
    const std::string_view hm = trim_both(info.hm.view());
    // The first letter of the Hermann-Mauguin symbol gives the lattice, and P is the primitive
    // one. The test for an empty symbol must come first, because front() of an empty view is
    // undefined.
    if (!check_centred && (hm.empty() || hm.front() != 'P')) continue;
    const std::string hall = info.hall.str();
    // The error flag is shared state, so it is cleared before each build; the test below then
    // speaks of this row and not of an earlier one.
    init_err_symm();
    set_spacegroup(hall, g, force_hall);
    if (symm_error) {
      out.unbuilt.push_back({row, hall, std::string(trim_both(symm_error_message.view()))});
      continue;
    }
    bool rejected = false;
    int n_absent = 0;
    for (int i = 0; i < r.n_ref && !rejected; ++i) {
      const auto u = static_cast<std::size_t>(i);
      const bool good = r.good[u] == 1;
      // The intensity of an overlapped powder line cannot be assigned to one reflection, so it
      // neither rejects a group nor adds to its absences.
      if (powder && !good) continue;
      if (!hkl_absenti(r.hkl[u], g)) continue;
      const float f = r.intensity[u];
      // With a threshold of 30, a good absent reflection of 45 rejects the group and one of 12 is
      // counted; one of exactly 30 does neither. A single-crystal reflection that is not good is
      // counted even at 45.
      if (f > threshold_intensity && good) rejected = true;
      else if (f < threshold_intensity || !good) ++n_absent;
    }
    if (rejected) continue;
    // Settings of one group share its number and must not fill several places in the list. If
    // three settings count 12, 15 and 15 absences, the second replaces the first and the third
    // changes nothing.
    auto same = std::find_if(out.list.begin(), out.list.end(),
                             [&g](const candidate& c) { return c.number == g.number; });
    if (same == out.list.end()) {
      candidate c;
      c.row = row;
      c.number = g.number;
      c.n_absent = n_absent;
      out.list.push_back(c);
    } else if (n_absent > same->n_absent) {
      same->row = row;
      same->n_absent = n_absent;
    }
  }
  return out;
}

void rank_single(std::vector<candidate>& list) {
  // The sort must be stable: scan_groups appends in table order, and that order is what separates
  // equal counts.
  std::stable_sort(list.begin(), list.end(),
                   [](const candidate& a, const candidate& b) { return a.n_absent > b.n_absent; });
}

int powder_positions(const space_group& g, const crystal_cell& cell, float s_max) {
  // The estimate uses a slightly larger s_max to leave room, and at least one place is reserved.
  int capacity = std::max(1, get_maxnumref(s_max + 0.1f, cell.direct_volume, std::nullopt, g.multiplicity));
  std::vector<reflect> refs;
  int num = 0;
  for (int tries = 0; tries < 8; ++tries) {
    // The whole list is reset on each try, so nothing from a try that ran out of room remains.
    refs.assign(static_cast<std::size_t>(capacity), reflect{});
    init_err_refl();
    num = 0;
    hkl_uni_reflect(cell, g, true, 0.01f, s_max, "s", num, refs);
    // Only an error with a full list is worth another try; any other error would come back with
    // more room. Starting from 100 places, the eighth and last try has 12800.
    if (!refl_error || num < capacity) break;
    capacity *= 2;  // the estimate was short: the list was full
  }
  // Only neighbours are compared, so refs must be in order of s. Values 0.1000, 0.10005 and 0.1200
  // give two positions. An empty list still gives 1, which keeps the division in rank_powder
  // defined.
  int n = 1;
  for (int i = 1; i < num; ++i) {
    const float gap = refs[static_cast<std::size_t>(i)].s - refs[static_cast<std::size_t>(i - 1)].s;
    if (gap >= 0.0001f) ++n;
  }
  return n;
}

void rank_powder(std::vector<candidate>& list, const crystal_cell& cell, float s_max) {
  space_group g;
  int max_positions = 0;
  for (candidate& c : list) {
    init_err_symm();
    // The group is built again from its table row, because the candidate does not carry its
    // symmetry.
    set_spacegroup(spgr_info(c.row).hall.str(), g, force_hall);
    c.n_positions = powder_positions(g, cell, s_max);
    max_positions = std::max(max_positions, c.n_positions);
  }
  // The merit needs the largest count of all candidates, hence a second pass. Counts of 40, 50 and
  // 80 give merits 2.00, 1.60 and 1.00, so the group with fewest positions comes first.
  for (candidate& c : list) c.merit = static_cast<float>(max_positions) / static_cast<float>(c.n_positions);
  std::stable_sort(list.begin(), list.end(),
                   [](const candidate& a, const candidate& b) { return a.n_positions < b.n_positions; });
}

// ==== REPORT AND INFO WINDOW ====

namespace {
const std::string dash_a = "   " + std::string(71, '-') + " ";
const std::string dash_b = "     " + std::string(69, '-');

std::string padded(std::string s, std::size_t width) {
  // Text longer than the width is returned whole: a long entry shifts what follows it but is never
  // cut.
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}
}  // namespace

std::vector<std::string> banner_lines() {
  return {dash_a,
          "     PROGRAM SPAGORN: attempt to select the possible space groups from ",
          "                          an experimental Powder Diffraction Pattern       ",
          "                          or a single crystal list of structure factors    ",
          dash_a,
          padded("                 Talvanor suite: the space-group checker Spagorn", 75),
          dash_a};
}

std::vector<std::string> condition_lines(const run_conditions& c) {
  std::vector<std::string> v;
  v.push_back("                Input hkl-file      : " + std::string(trim_right(c.hkl_file)));
  v.push_back("                Crystal System      : " + padded(c.range ? c.range->name : "", 12));
  v.push_back(std::string("                Check centred cells?: ") + (c.check_centred ? "Y" : "N"));
  if (c.powder) {
    v.push_back("                Maximum angle       : " + fline("(f8.4)", c.max_angle));
    v.push_back("                Number of FWHMs     : " + fline("(f8.4)", c.n_fwhm));
  }
  v.push_back("                Threshold in %      : " + fline("(f8.2)", c.threshold_percent));
  return v;
}

std::string title_line(const run_conditions& c) {
  return " => Title of the hkl file: " + std::string(trim_right(c.title));
}

std::vector<std::string> reflection_listing(const reflection_set& r, bool powder) {
  std::vector<std::string> v;
  if (powder) {
    v.push_back("       h   k   l   Intensity       Sigma      2theta       FWHM  Good?");
    const auto line = [&r](int i) {
      // The first powder line is asked for without a test of n_ref, so an empty set prints a line
      // of zeros instead of reading past the arrays.
      if (i >= r.n_ref) return fline("(4x,3i4,4f12.4,i4)", 0, 0, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0);
      const auto u = static_cast<std::size_t>(i);
      return fline("(4x,3i4,4f12.4,i4)", r.hkl[u][0], r.hkl[u][1], r.hkl[u][2], r.intensity[u], r.sigma[u],
                  r.two_theta[u], r.fwhm[u], static_cast<int>(r.good[u]));
    };
    v.push_back(line(0));
    // After the first line, this covers the same interior range that mark_good judges.
    for (int i = 1; i + 1 < r.n_ref; ++i) v.push_back(line(i));
    return v;
  }
  v.push_back("       h   k   l   Intensity       Sigma    Goodness(1: good) ");
  for (int i = 0; i < r.n_ref; ++i) {
    const auto u = static_cast<std::size_t>(i);
    v.push_back(fline("(4x,3i4,2f12.4,i4)", r.hkl[u][0], r.hkl[u][1], r.hkl[u][2], r.intensity[u], r.sigma[u],
                     static_cast<int>(r.good[u])));
  }
  return v;
}

std::vector<std::string> totals_lines(int n_good, float i_max, float threshold_intensity, int tested) {
  return {" => Number of good reflections  : " + fline("(i5)", n_good),
          "    Maximum intensity           : " + fline("(f12.4)", i_max),
          "    Minimum (for observed)      : " + fline("(f12.4)", threshold_intensity),
          "    Number of Space Group tested: " + fline("(i3)", tested)};
}

std::vector<std::string> unbuilt_lines(const std::vector<unbuilt_row>& unbuilt) {
  std::vector<std::string> v;
  for (const unbuilt_row& u : unbuilt)
    v.push_back(" => Not tested: row " + std::to_string(u.row) + ", Hall symbol \"" + u.hall + "\": " + u.message);
  return v;
}

std::string list_head_line(int accepted) {
  return " => LIST OF POSSIBLE SPACE GROUPS, a total of " + fline("(i3)", accepted) + " groups are possible";
}

std::vector<std::string> column_head_lines(bool powder) {
  return {dash_b,
          powder ? "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol         Merit "
                 : "     Number(IT)      Hermann-Mauguin Symbol     Hall Symbol       Absences",
          dash_b};
}

std::string group_line(const candidate& c, bool powder) {
  const spgr_info_row& row = spgr_info(c.row);
  std::string hm(row.hm.view());
  // Starting at 1 keeps the lattice letter a capital: "P 21/C" becomes "P 21/c". The cast matters
  // because tolower is undefined for negative char values.
  for (std::size_t i = 1; i < hm.size(); ++i) hm[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(hm[i])));
  // The whole Hall symbol: two rows have 16 characters and then push the last
  // column one place to the right.
  const std::string hall = padded(row.hall.str(), 15);
  std::string s = fline("(i10)", c.number) + std::string(19, ' ') + padded(hm, 12) + std::string(10, ' ') + hall;
  // Both forms are eight characters wide, so the last column keeps its width for either kind of
  // data.
  s += powder ? fline("(f8.2)", c.merit) : fline("(i8)", c.n_absent);
  return s;
}

}  // namespace spagorn
