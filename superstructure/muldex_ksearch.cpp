// The propagation-vector search of Muldex: a grid of k, derived from the
// tolerances (with a question in the window) or given in the file, with the
// axis, equal-component and zero-component conditions, and candidates
// accepted against R_admis. The metric, the parents, the matching, the R
// factor, the table update and the satellite list are Zandrel's.
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/parallel_runner.h"
#include "base/units.h"
#include "superstructure/muldex.h"
#include "superstructure/zandrel_var.h"
#include "text/string_utilities.h"

namespace supercell_var {

namespace {

using window_module::mess;
using window_module::mess_lines;

void out(int unit, const std::string& s) { unit_write(unit, s); }

// nint: rounds half away from zero.
int nint(float x) { return static_cast<int>(std::lround(x)); }

// Asks for a positive number until one is typed; nothing when input ended.
std::optional<float> ask_tolerance() {
  // Unreadable text and values that are not positive both ask again, so the loop ends with a
  // usable tolerance or with nullopt once the input has ended.
  for (;;) {
    mess(" => New tolerance in (1/Angstroms): ");
    const auto line = window_module::io->read_line();
    if (!line) return std::nullopt;
    float v = 0;
    if (read_list_reals(*line, std::span<float>(&v, 1)) != list_status::ok) {
      mess(" => Not a number: " + std::string(trim_both(*line)));
      continue;
    }
    // Written as a negation so that a NaN is refused along with zero and negative values.
    if (!(v > 0.0f)) {
      mess(" => The tolerance must be positive");
      continue;
    }
    return v;
  }
}

}  // namespace

// Returns false when the grid is never run: too many parents, a zero tolerance, a missing number
// of divisions, or input that ended during the questions. A grid that ran returns true, even when
// it was stopped or accepted nothing, and muldex_program then goes on to the CPU report.
bool zandrel(int lun) {
  const muldex_input& in = input;
  // The observations as Zandrel's matching reads them.
  zandrel_var::search_input& zi = zandrel_var::input;
  // Both shared structures start from their defaults, so a field not set below cannot carry a
  // value over from an earlier search.
  zi = zandrel_var::search_input{};
  zi.cw = true;
  zi.wavelength = in.wavelength;
  zi.tolerance = in.tol;
  zi.n_obs = in.nobser;
  zi.nsol = in.nsol;
  zi.harmonic = in.harmonics;
  zi.cell = in.cell;
  zi.smax = in.smax;
  for (int i = 0; i < in.nobser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    zi.dstar_obs[u] = in.dstar[u];
    zi.x_obs[u] = in.tth[u];
    zi.raw_obs[u] = in.idat == 2 ? in.dstar[u] : in.tth[u];
    zi.err[u] = in.err[u];
  }
  zandrel_var::search_result& res = zandrel_var::result;
  res = zandrel_var::search_result{};
  res.solution_table.assign(static_cast<std::size_t>(in.nsol), zandrel_var::solution_row{});

  const bool derived = in.conditions[7] == 0;
  // A derived grid covers fractions 0 to 1 of a*, b* and c*. The range and the harmonic order both
  // go into index_limits because a satellite lies at a parent minus k, or minus order times k, so
  // a larger k needs parents farther out.
  const std::array<float, 6> range = derived ? std::array<float, 6>{0, 1, 0, 1, 0, 1} : in.k_range;
  const zandrel_var::metric g = zandrel_var::reciprocal_metric(in.cell);
  const auto [hmax, kmax, lmax] = zandrel_var::index_limits(g, in.cell, in.smax, in.harmonics, range);
  out(lun, ffmt("(/,A,3I3)", " => Calculated H,K,L(MAX) =", hmax, kmax, lmax));

  std::vector<float> ph, pk, pl;
  for (int h = -hmax; h <= hmax; ++h)
    for (int k = -kmax; k <= kmax; ++k)
      for (int l = -lmax; l <= lmax; ++l) {
        if (!zandrel_var::lattice_allows(in.lattice_type, h, k, l)) continue;
        // Tested before the push, so a list of exactly max_parents is still accepted and the next
        // allowed parent ends the search.
        if (static_cast<int>(ph.size()) == zandrel_var::max_parents) {
          const std::string m = " => Too many parent reflections (more than 50000) for the range of the satellites: "
                                "give fewer or lower-angle positions";
          out(lun, m + "\n");
          mess(m);
          return false;
        }
        // parent_list and ph, pk, pl grow together: index j means the same parent in all of them.
        // The float copies spare the moduli loop a conversion at each grid point.
        res.parent_list.push_back({h, k, l});
        ph.push_back(static_cast<float>(h));
        pk.push_back(static_cast<float>(k));
        pl.push_back(static_cast<float>(l));
      }
  const int n = static_cast<int>(ph.size());
  out(lun, ffmt("(A,I5)", " => Total number of generated parent reflections: ", n));

  const auto& c = in.conditions;
  std::array<int, 3> steps{}, lim{};
  std::array<float, 3> kmin{}, width{};
  if (derived) {
    float tol = 1000.0f;
    for (int i = 0; i < in.nobser; ++i) tol = std::min(tol, in.err[static_cast<std::size_t>(i)]);
    // The tolerance is a divisor in divide(), so zero or NaN has to be caught before the first
    // call.
    if (!(tol > 0.0f)) {
      mess(" => The grid tolerance (the smallest error of the observations) is zero: give a tolerance or the k ranges");
      return false;
    }
    auto divide = [&] {
      // The spacing along an axis comes out near the tolerance: a* = 0.1 with tol = 0.002 gives 50
      // + 1 = 51 steps. The added 1 keeps the count above zero even when tol exceeds the axis
      // length.
      steps = {nint(g.astar / tol) + 1, nint(g.bstar / tol) + 1, nint(g.cstar / tol) + 1};
    };
    divide();
    for (;;) {
      // steps remains the divisor used by component(), while lim is the last index scanned.
      // Halving lim therefore shortens the scan without coarsening it: 51 steps give lim = 51 / 2
      // + 1 = 26, which reaches k = 26/51, just past one half. lim is rebuilt on each pass because
      // the conditions below overwrite it.
      lim = steps;
      // The halving of a primitive lattice first, so that a limit the
      // conditions set to 0 stays 0 (an axis condition scans its axis only).
      if (in.lattice_type == 1)
        for (int& x : lim) x = x / 2 + 1;
      if (c[0] == 1) lim[1] = lim[2] = 0;
      if (c[0] == 2) lim[0] = lim[2] = 0;
      if (c[0] == 3) lim[0] = lim[1] = 0;
      if (c[4] == 1) lim[0] = 0;
      if (c[6] == 1) lim[1] = 0;
      if (c[2] == 1) lim[2] = 0;
      // The cast makes the product 64-bit, as three int limits multiplied together could overflow.
      // The equal-component conditions are applied after the question, so the total written later
      // can be smaller.
      const long long points = static_cast<long long>(lim[0] + 1) * (lim[1] + 1) * (lim[2] + 1);
      mess_lines(ffmt("(A,I10,A,F6.4)", " => The number of points is ", points, " for tolerance ", tol));
      mess(" => Do you want to chage the tolerance? (y/n): ");
      const auto answer = window_module::io->read_line();
      if (!answer) return false;
      const std::string_view a = trim_both(*answer);
      // Anything that does not begin with y or Y keeps the current tolerance, including a bare
      // Enter.
      if (a.empty() || (a.front() != 'y' && a.front() != 'Y')) break;
      const auto t = ask_tolerance();
      if (!t) return false;
      tol = *t;
      divide();
    }
    out(lun, ffmt("(/,A,I8,A)", " => Brillouin Zone divided in ", steps[0], " steps along a*"));
    out(lun, ffmt("(A,I8,A)", " => Brillouin Zone divided in ", steps[1], " steps along b*"));
    out(lun, ffmt("(A,I8,A,/)", " => Brillouin Zone divided in ", steps[2], " steps along c*"));
    kmin = {0, 0, 0};
    width = {1, 1, 1};
  } else {
    static const char* const axis_names[] = {"a*", "b*", "c*"};
    for (int a = 0; a < 3; ++a) {
      const auto u = static_cast<std::size_t>(a);
      kmin[u] = in.k_range[2 * u];
      width[u] = in.k_range[2 * u + 1] - in.k_range[2 * u];
      steps[u] = in.ndiv[u];
      // A range narrower than 1.0E-6 is a fixed component: its loop runs once, at kmin, and the
      // number of divisions may then be zero.
      lim[u] = width[u] >= 1.0e-6f ? in.ndiv[u] : 0;
      if (width[u] >= 1.0e-6f && in.ndiv[u] <= 0) {
        mess(std::string(" => Error: the number of divisions along ") + axis_names[a] +
             " must be positive for a range wider than 1.0E-6");
        return false;
      }
    }
  }
  // Equal components: the second takes the first's value, so its own loop
  // runs once.
  const bool x_eq_y = c[1] == 1, y_eq_z = c[3] == 1, x_eq_z = c[5] == 1;
  if (x_eq_y) lim[1] = 0;
  if (y_eq_z || x_eq_z) lim[2] = 0;
  const long long points = static_cast<long long>(lim[0] + 1) * (lim[1] + 1) * (lim[2] + 1);
  mess_lines(ffmt("(A,I8)", " =>  Total number of points in the grid :", points));
  out(lun, ffmt("(/,A,I8)", " =>  Total number of points in the grid :", points));
  out(lun, "\n");
  static const char* const from[] = {"I from", "J from", "K from"};
  static const char* const rng[] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (", "  for (Kzmin, Kzmax) = ("};
  for (std::size_t a = 0; a < 3; ++a)
    out(lun, ffmt("(5X,A,I5,A,I5,A,2F8.4,A)", from[a], 0, " to", lim[a], rng[a], range[2 * a], range[2 * a + 1], ")"));
  out(lun, "\n");

  // With a harmonic, s holds two blocks of n moduli: entries 0 to n-1 belong to k and entries n to
  // 2n-1 to order times k. Entry n + j thus comes from the same parent as entry j.
  const int m = in.harmonics != 0 ? 2 * n : n;
  std::vector<float> s(static_cast<std::size_t>(m));
  const float order = static_cast<float>(in.harmonics);
  auto moduli = [&](const std::array<float, 3>& k) {
    auto fill = [&](float kx, float ky, float kz, float* q) {
      for (int j = 0; j < n; ++j) {
        const auto u = static_cast<std::size_t>(j);
        // Taking the parent minus k is enough for both satellites of a pair, since the parent
        // loops run over both signs of the indices and |-h - k| equals |h + k|.
        const float x = ph[u] - kx, y = pk[u] - ky, z = pl[u] - kz;
        q[j] = std::sqrt(g.g11 * x * x + g.g22 * y * y + g.g33 * z * z + g.t12 * x * y + g.t13 * x * z + g.t23 * y * z);
      }
    };
    fill(k[0], k[1], k[2], s.data());
    if (in.harmonics != 0) fill(order * k[0], order * k[1], order * k[2], s.data() + n);
  };
  auto component = [&](int a, int idx) {
    const auto u = static_cast<std::size_t>(a);
    // Avoids a division by zero for a fixed component. Otherwise the value is linear in idx: a
    // range of 0.2 to 0.4 with 10 steps gives 0.3 at idx 5.
    if (steps[u] == 0) return kmin[u];
    return kmin[u] + width[u] * static_cast<float>(idx) / static_cast<float>(steps[u]);
  };

  zandrel_var::candidate_copy mt;
  long long p = 0;
  // The window serves the user between points; a stop asked for there (its
  // close box) ends the grid, and what was found so far is listed as usual.
  bool stopped = false;
  // A large grid says how far it has come at every twentieth of its points.
  const long long report_every = points >= progress_grid_points ? (points + 19) / 20 : 0;
  // The interval is rounded up, so 1005 points report at every 51st; an interval of zero turns the
  // reports off.
  long long next_report = report_every;
  for (int i = 0; i <= lim[0] && !stopped; ++i)
    for (int j = 0; j <= lim[1] && !stopped; ++j)
      for (int l = 0; l <= lim[2]; ++l) {
        if (window_module::io->keep_alive) window_module::io->keep_alive();
        // The break leaves the innermost loop, and the outer two end through their own test of
        // stopped. As p is raised after this check, it counts points really tried.
        if (run_stop_requested()) {
          stopped = true;
          break;
        }
        ++p;
        if (report_every > 0 && p == next_report && p < points) {
          next_report += report_every;
          mess_lines(ffmt("(A,F6.2,A,I10,A,I10,A,I6,A)", " => ", 100.0f * static_cast<float>(p) / static_cast<float>(points),
                          "% of the grid done (", p, " of ", points, " points),", res.solutions_found, " solutions so far"));
        }
        std::array<float, 3> k{component(0, i), component(1, j), component(2, l)};
        if (x_eq_y) k[1] = k[0];
        // The order matters: k[1] has already received k[0], so x = y together with y = z gives
        // three equal components.
        if (y_eq_z) k[2] = k[1];
        else if (x_eq_z) k[2] = k[0];
        moduli(k);
        if (!zandrel_var::is_solution(m, in.nobser, s.data(), mt)) continue;
        // calc_rfactor works on the mt just passed to is_solution, so it has to follow a
        // successful match at the same point.
        const float r = zandrel_var::calc_rfactor(in.nobser, s.data(), mt);
        ++res.solutions_found;
        const float progress = 100.0f * static_cast<float>(p) / static_cast<float>(points);
        mess_lines(ffmt("(F7.2,A,I5,A,3F7.4,2(A,F8.4))", progress, "%  S:", res.solutions_found, " k =(", k,
                        ")  R-F: ", r, "   R-best:", res.best_r));
        // A match above r_admis is still counted and shown in the window, but it is not written to
        // the result file or offered to the table.
        if (r <= in.r_admis) {
          out(lun, ffmt("(A,I5,A,3F7.4,A,F8.4)", "  Solution: ", res.solutions_found, "   k =(", k, ")    R-Factor: ", r));
          ++res.accepted;
          if (zandrel_var::sol_re_arrange(r, res.best_r, k, res.solution_table, true)) {
            auto& b = res.best_candidate;
            b = mt;
            // s is overwritten at the next grid point, so the best candidate needs its own copy of
            // the moduli for satellite_table.
            b.moduli = s;
            b.present = true;
          }
        }
      }
  res.grid_points = p;
  if (stopped) {
    const std::string t = ffmt("(A,I10,A,I10,A)", " => The search was stopped after ", p, " of ", points, " grid points");
    out(lun, t);
    mess_lines(t);
  }

  // This tests the accepted candidates, not solutions_found, so matches that all exceeded r_admis
  // also end here.
  if (res.accepted == 0) {
    const std::string t = ffmt("(A,F8.5)", " => No solution found within the given tolerance: Error <", in.tol);
    out(lun, t);
    mess_lines(t);
    return true;
  }
  const std::string list = ffmt("(2(A,I2),A)", " => List of the best ", in.nsol, " solutions for ", in.nobser, " satellites");
  mess("");
  mess_lines(list);
  out(lun, "\n" + list);
  const std::string head = "     Kx        Ky        Kz       R-factor \n";
  mess_lines(head);
  out(lun, "\n" + head);
  for (const auto& row : res.solution_table) {
    const std::string t = ffmt("(3F10.4,F12.4)", row.k, row.r);
    mess_lines(t);
    out(lun, t);
  }
  zandrel_var::satellite_table(lun, zi, res);
  return true;
}

}  // namespace supercell_var
