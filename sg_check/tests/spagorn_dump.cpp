// Answers spagorn_oracle.py: the checker's core on the command line.
//   spagorn_dump rows FIRST LAST              row, number, Hall symbol | HM symbol
//   spagorn_dump absences FIRST LAST N        per row a string of 0/1: hkl_absenti over |h|,|k|,|l| <= N
//   spagorn_dump read FORMAT FILE [ANGM DFWH] the reflections read (FORMAT 0, 1, 2, or p for powder)
//   spagorn_dump check FORMAT FILE SYSTEM CENT THRE NSIG [LAMBDA a b c al be ga ANGM DFWH]
//                                             good reflections, totals and the ranked groups
//   spagorn_dump browse FILE                  the CIF header values Browse takes
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "numerics/math_gen.h"
#include "reflections/reflections_utilities.h"
#include "sg_check/spagorn_check.h"
#include "symmetry/symmetry_tables.h"

using namespace spagorn;

namespace {

int usage() {
  std::fprintf(stderr, "usage: spagorn_dump rows|absences|read|check|browse ...\n");
  return 2;
}

// strtof gets no end pointer, so text that is not a number gives 0 without a message. The index
// must lie below argc, which the callers make sure of by testing the argument count first.
float num(char** argv, int i) { return std::strtof(argv[i], nullptr); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  // The modes below read the table rows or search the row ranges, so the table is set up before
  // any of them runs.
  set_spgr_info();
  if (mode == "rows" && argc == 4) {
    for (int r = std::atoi(argv[2]); r <= std::atoi(argv[3]); ++r) {
      const spgr_info_row& row = spgr_info(r);
      std::printf("%d %d %s|%s\n", r, row.number, row.hall.str().c_str(), row.hm.str().c_str());
    }
    return 0;
  }
  if (mode == "absences" && argc == 5) {
    const int n = std::atoi(argv[4]);
    space_group g;
    for (int r = std::atoi(argv[2]); r <= std::atoi(argv[3]); ++r) {
      // Clears the error state before each build, so that symm_error tested below speaks for this
      // row and not for one that failed before it. A failed row prints "error" and the loop goes
      // on.
      init_err_symm();
      set_spacegroup(spgr_info(r).hall.str(), g, force_hall);
      if (symm_error) {
        std::printf("%d error\n", r);
        continue;
      }
      std::string bits;
      // h runs slowest and l fastest, so a row gives (2n+1)^3 characters. With n = 1 these are 27,
      // and 0 0 0 is the 14th. Whoever reads the string must count through the indices in the same
      // order.
      for (int h = -n; h <= n; ++h)
        for (int k = -n; k <= n; ++k)
          for (int l = -n; l <= n; ++l) bits += hkl_absenti(vec3i{{h, k, l}}, g) ? '1' : '0';
      std::printf("%d %s\n", r, bits.c_str());
    }
    return 0;
  }
  if ((mode == "read" || mode == "check") && argc >= 4) {
    layout_choice layout;
    const std::string fmt = argv[2];
    layout.powder = fmt == "p";
    layout.data_format = layout.powder ? 0 : std::atoi(argv[2]);
    std::vector<std::string> lines;
    // An unreadable file ends with status 1, wrong arguments with status 2, so a calling script
    // can tell them apart.
    if (!load_text_lines(argv[3], lines)) return 1;
    if (mode == "read") {
      // The two limits are taken only when both are given; otherwise the defaults of layout_choice
      // stay in force.
      if (layout.powder && argc == 6) {
        layout.max_angle = num(argv, 4);
        layout.n_fwhm = num(argv, 5);
      }
      reflection_set r;
      const read_result rr = read_reflections(lines, layout, r);
      std::printf("n %d outcome %d stopped %d\n", r.n_ref, static_cast<int>(rr.outcome), rr.stopped_line);
      for (int i = 0; i < r.n_ref; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // Nine significant digits are enough to bring a float back exactly when the output is read
        // again.
        std::printf("%d %d %d %.9g %.9g %.9g %.9g\n", r.hkl[u][0], r.hkl[u][1], r.hkl[u][2], r.intensity[u],
                    r.sigma[u], r.two_theta[u], r.fwhm[u]);
      }
      return 0;
    }
    if (argc < 8) return usage();
    const row_range* range = range_of(argv[4][0]);
    if (!range) return usage();
    // Only the first letter counts, and it must be a capital N to leave the centred rows out.
    const bool centred = argv[5][0] != 'N';
    const float thre = num(argv, 6), nsig = num(argv, 7);
    float lambda = 0.0f;
    crystal_cell cell;
    if (layout.powder) {
      // A powder check needs the wavelength (8), three lengths (9 to 11), three angles (12 to 14)
      // and both limits (15, 16), hence exactly 17 arguments.
      if (argc != 17) return usage();
      lambda = num(argv, 8);
      set_crystal_cell(vec3f{{num(argv, 9), num(argv, 10), num(argv, 11)}},
                       vec3f{{num(argv, 12), num(argv, 13), num(argv, 14)}}, cell);
      layout.max_angle = num(argv, 15);
      layout.n_fwhm = num(argv, 16);
    }
    reflection_set r;
    read_reflections(lines, layout, r);
    // The marking comes after the reading and before the scan, because the scan chooses between
    // rejecting and counting an absent reflection by its good flag.
    const int n_good = mark_good(r, layout.powder, nsig, layout.n_fwhm);
    // The threshold is given in percent of the strongest intensity: 2 with i_max 500 gives 10.
    const float thr = thre * r.i_max * 0.01f;
    std::printf("n %d good %d imax %.9g thr %.9g\n", r.n_ref, n_good, r.i_max, thr);
    std::string flags;
    for (int i = 0; i < r.n_ref; ++i) flags += r.good[static_cast<std::size_t>(i)] ? '1' : '0';
    std::printf("flags %s\n", flags.c_str());
    scan_result s = scan_groups(r, *range, centred, layout.powder, thr);
    // The angle limit is a two-theta value, so half of it goes into sin(theta)/lambda: 40 degrees
    // at 1.54 gives 0.342 / 1.54, about 0.222.
    if (layout.powder) rank_powder(s.list, cell, sind_sp(layout.max_angle * 0.5f) / lambda);
    else rank_single(s.list);
    for (const unbuilt_row& u : s.unbuilt) std::printf("unbuilt %d\n", u.row);
    for (const candidate& c : s.list)
      std::printf("group %d %d %d %d %.6f\n", c.row, c.number, c.n_absent, c.n_positions, c.merit);
    return 0;
  }
  if (mode == "browse" && argc == 3) {
    std::vector<std::string> lines;
    if (!load_text_lines(argv[2], lines)) return 1;
    const cif_header h = read_cif_header(argv[2], lines);
    // A header value that was not found prints as "-". to_string writes six decimals, so 1.5406
    // comes out as 1.540600.
    std::printf("cell %s\nentry %d\nwave %s\n", h.cell_text ? h.cell_text->c_str() : "-", h.system_entry,
                h.wavelength ? std::to_string(*h.wavelength).c_str() : "-");
    return 0;
  }
  return usage();
}
