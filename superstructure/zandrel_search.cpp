// The propagation-vector search: special vectors, then a grid of k.
#include <algorithm>
#include <cmath>

#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "base/units.h"
#include "superstructure/zandrel_var.h"

namespace zandrel_var {

// Gives the coefficients of |H|^2 as a quadratic form in h, k and l, with the reciprocal edges and
// the sines of the reciprocal angles that index_limits needs. For a right-angled cell with a = 10,
// g11 is 0.01 and astar 0.1.
metric reciprocal_metric(const std::array<float, 6>& cell) {
  const float a = cell[0], b = cell[1], c = cell[2];
  const float ca = std::cos(cell[3] * 0.017453292f), cb = std::cos(cell[4] * 0.017453292f),
              cg = std::cos(cell[5] * 0.017453292f);
  const float sa = std::sin(cell[3] * 0.017453292f), sb = std::sin(cell[4] * 0.017453292f),
              sg = std::sin(cell[5] * 0.017453292f);
  // The squared volume of the cell with its edges set to 1; it is 1 when the three angles are
  // right, and v is the true volume built from it.
  const float f = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
  const float v = a * b * c * std::sqrt(f);
  metric m{};
  m.g11 = sa * sa / (a * a * f);
  m.g22 = sb * sb / (b * b * f);
  m.g33 = sg * sg / (c * c * f);
  // The factor 2 is already in the cross terms, so squared_moduli adds each of xy, xz and yz once.
  m.t12 = 2.0f * ((ca * cb - cg) / (a * b * f));
  m.t13 = 2.0f * ((ca * cg - cb) / (a * c * f));
  m.t23 = 2.0f * ((cb * cg - ca) / (b * c * f));
  m.astar = b * c * sa / v;
  m.bstar = a * c * sb / v;
  m.cstar = a * b * sg / v;
  // Cosines of the reciprocal angles. Rounding can push a square slightly past 1, and fabs keeps
  // the roots below from turning into NaN.
  const float cas = (cb * cg - ca) / (sb * sg), cbs = (ca * cg - cb) / (sa * sg), cgs = (ca * cb - cg) / (sa * sb);
  m.sin_alpha_s = std::sqrt(std::fabs(1.0f - cas * cas));
  m.sin_beta_s = std::sqrt(std::fabs(1.0f - cbs * cbs));
  m.sin_gamma_s = std::sqrt(std::fabs(1.0f - cgs * cgs));
  return m;
}

// The numbers are those the SPGR record sets. For lattice 2, (1 0 1) gives 0 and passes, while (1
// 0 0) gives -1 and fails; remainders are compared with 0, so their sign for negative indices does
// not matter. In case 3 the parity of h + l follows from the two sums tested.
bool lattice_allows(int lattice, int h, int k, int l) {
  switch (lattice) {
    case 2: return (-h + k + l) % 3 == 0;
    case 3: return (h + k) % 2 == 0 && (k + l) % 2 == 0;
    case 4: return (h + k + l) % 2 == 0;
    case 5: return (h + k) % 2 == 0;
    case 6: return (k + l) % 2 == 0;
    case 7: return (h + l) % 2 == 0;
    default: return true;
  }
}

namespace {

// Values of 0 or below leave the choice to runner_threads.
int thread_count = 0;

// Grid points per chunk of the parallel scan.
constexpr long long grid_chunk = 512;

// Parents as floats, laid out for the modulus loop.
struct parents {
  // The three arrays run in step with each other and with parent_list of the result; a match index
  // leads back to its hkl through that shared order.
  std::vector<float> h, k, l;
  int n = 0;
};

// Squared moduli |H - n k|^2 of every parent into q[offset ..]. The operations
// and their order are those of the search; sqrt of q gives the modulus.
void squared_moduli(const metric& g, const parents& p, float kx, float ky, float kz, float* q) {
  const float* h = p.h.data();
  const float* k = p.k.data();
  const float* l = p.l.data();
  // Writes p.n floats, so the caller must provide that much room from q onwards.
  for (int j = 0; j < p.n; ++j) {
    const float x = h[j] - kx, y = k[j] - ky, z = l[j] - kz;
    q[j] = g.g11 * x * x + g.g22 * y * y + g.g33 * z * z + g.t12 * x * y + g.t13 * x * z + g.t23 * y * z;
  }
}

// The search state that a trial vector needs, with the bounds of the quick
// test: a squared modulus outside [lo, hi] cannot match (the bounds carry a
// relative margin far above the rounding of the modulus), so only moduli
// inside are formed and compared exactly.
struct trial_context {
  metric g;
  parents p;
  int n_obs = 0;
  // The first n_obs entries are filled. d and e serve the exact test on the modulus, lo and hi the
  // quick one on its square.
  std::array<float, max_obs> d{}, e{}, lo{}, hi{};
};

// Copies the parents and the observations as they are now, so it must follow the generation of the
// parents; later the scanning threads just read it.
trial_context make_context(const metric& g, const parents& p) {
  trial_context c;
  c.g = g;
  c.p = p;
  c.n_obs = input.n_obs;
  for (int i = 0; i < c.n_obs; ++i) {
    c.d[i] = input.dstar_obs[i];
    c.e[i] = input.err[i];
    // Without the clamp at 0, an error larger than D* would square a negative bound into a
    // positive one: D* 0.01 with error 0.03 would give about 0.0004 and drop a modulus of exactly
    // 0.01, whose square is 0.0001. For D* 0.5 and error 0.003 the bounds are about 0.24696 and
    // 0.25306.
    const double lo = std::max(0.0, (static_cast<double>(c.d[i]) - c.e[i]) * (1.0 - 1e-4));
    const double hi = (static_cast<double>(c.d[i]) + c.e[i]) * (1.0 + 1e-4);
    c.lo[i] = static_cast<float>(lo * lo);
    c.hi[i] = static_cast<float>(hi * hi);
  }
  return c;
}

// Matching of one trial vector on its squared moduli q[0 .. m-1]. Fills the
// match lists (indices 1-based into the moduli) and returns true for a
// candidate. Fails at the first observation without a match.
bool match_squared(const trial_context& c, int m, const float* q, candidate_copy& mt) {
  for (int i = 0; i < c.n_obs; ++i) {
    int count = 0;
    const float lo = c.lo[i], hi = c.hi[i], d = c.d[i], e = c.e[i];
    for (int j = 0; j < m; ++j) {
      const float qj = q[j];
      if (qj < lo || qj > hi) continue;
      if (std::fabs(std::sqrt(qj) - d) <= e) {
        // The list of an observation is full: further matches are dropped in parent order, even if
        // one of them is closer.
        if (count == max_matches) break;
        mt.match_list[i][count++] = j + 1;
      }
    }
    // The count is stored before the test for 0. After a false return, later observations still
    // hold lists of an earlier trial, so mt may be used after a true return alone.
    mt.match_count[i] = count;
    if (count == 0) return false;
  }
  return true;
}

// Each observation adds the distance to its closest match divided by D*, and the sum is given in
// percent without averaging. Differences of 0.001 at D* 0.5 and 0.002 at D* 0.4 give 0.2 + 0.5 =
// 0.7. q must be the one match_squared filled mt from.
float rfactor_squared(const trial_context& c, const float* q, const candidate_copy& mt) {
  float sum = 0.0f;
  for (int i = 0; i < c.n_obs; ++i) {
    float best = 0.0f;
    for (int t = 0; t < mt.match_count[i]; ++t) {
      const float diff = std::fabs(c.d[i] - std::sqrt(q[mt.match_list[i][t] - 1]));
      if (t == 0 || diff < best) best = diff;
    }
    sum += best / c.d[i];
  }
  return 100.0f * sum;
}

// All squared moduli of a trial vector: the parents, then (harmonic) the parents
// against n k. Returns M.
int trial_moduli(const trial_context& c, float kx, float ky, float kz, int harmonic, float* q) {
  squared_moduli(c.g, c.p, kx, ky, kz, q);
  // With a harmonic, q needs room for 2n values: position j of the second half belongs to the same
  // parent as position j of the first, which is how satellite_table finds the hkl again.
  if (harmonic == 0) return c.p.n;
  const float n = static_cast<float>(harmonic);
  squared_moduli(c.g, c.p, n * kx, n * ky, n * kz, q + c.p.n);
  return 2 * c.p.n;
}

void out(int unit, const std::string& s) { unit_write(unit, s); }
void both(int listing, const std::string& s) {
  out(unit_stdout, s);
  out(listing, s);
}

// Works the moduli out anew instead of keeping those of the scan, whose buffers are overwritten by
// the next trial. Matching must come before the roots are taken, since match_squared expects
// squares. The buffer starts at 2n, enough for a harmonic, and is then cut to the m values in use.
void take_copy(const trial_context& c, float kx, float ky, float kz, int harmonic, candidate_copy& best) {
  best.moduli.resize(static_cast<std::size_t>(2 * c.p.n));
  const int m = trial_moduli(c, kx, ky, kz, harmonic, best.moduli.data());
  match_squared(c, m, best.moduli.data(), best);
  for (int j = 0; j < m; ++j) best.moduli[j] = std::sqrt(best.moduli[j]);
  best.moduli.resize(static_cast<std::size_t>(m));
  best.present = true;
}

// A grid point that matched every observation.
struct grid_candidate {
  long long point;  // 1-based visiting number P
  std::array<float, 3> k;
  float r;
};

}  // namespace

// Index limits. A satellite |H - n k| <= Smax needs |h - n kx| <= Smax a, so
// parents reach Smax a + n |kx| whatever the cell: the sine-ratio bound
// alone misses parents of oblique cells, and those whose satellites fall
// inside Smax while they themselves lie outside.
std::array<int, 3> index_limits(const metric& g, const std::array<float, 6>& cell, float smax, int harmonic,
                                const std::array<float, 6>& k_range) {
  const float s = smax;
  // At least 1, because the satellites of k itself are tested with or without a harmonic.
  const float n_eff = static_cast<float>(std::max(1, std::abs(harmonic)));
  auto reach = [&](int axis) {
    // The larger end of the range counts, with 0.66667 as a floor, since the special vectors are
    // tried even when K_RANGE is narrow. For smax 0.53, a = 10, no harmonic and kx up to 0.5,
    // reach is 5.3 + 0.66667, cut to 5.
    const float kmax_abs = std::max({std::fabs(k_range[2 * axis]), std::fabs(k_range[2 * axis + 1]), 0.66667f});
    return static_cast<int>(s * cell[axis] + n_eff * kmax_abs);
  };
  // The widest of the three estimates wins, so the sine ratios can enlarge the box but not shrink
  // it below reach.
  const int hmax = std::max({static_cast<int>(s * g.sin_gamma_s / g.astar), static_cast<int>(s * g.sin_beta_s / g.astar),
                             reach(0)});
  const int kmax = std::max({static_cast<int>(s * g.sin_alpha_s / g.bstar), static_cast<int>(s * g.sin_gamma_s / g.bstar),
                             reach(1)});
  const int lmax = std::max({static_cast<int>(s * g.sin_alpha_s / g.cstar), static_cast<int>(s * g.sin_beta_s / g.cstar),
                             reach(2)});
  return {hmax, kmax, lmax};
}

void satellite_table(int lun, const search_input& in, const search_result& res) {
  // Without a best candidate, row 0 and the match lists describe no vector. When there is one, row
  // 0 holds its k, because take_copy runs each time sol_re_arrange puts a new vector there.
  if (!res.best_candidate.present) return;
  const int n = static_cast<int>(res.parent_list.size());
  const auto& k1 = res.solution_table[0].k;
  out(lun, ffmt("(/,A,/)", " => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:"));
  out(lun, ffmt("(3(5X,A,F6.4),/)", "       Kx=", k1[0], "Ky=", k1[1], "Kz=", k1[2]));
  if (in.cw) {
    out(lun, "     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) \n");
    out(lun, "     " + std::string(73, '-') + " \n");
  } else {
    out(lun, "     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) \n");
    out(lun, "     " + std::string(77, '-') + " \n");
  }
  const auto& bc = res.best_candidate;
  for (int i = 0; i < in.n_obs; ++i) {
    // A candidate has matched every observation, so the count is at least 1 and the index is
    // valid.
    const int c = bc.match_list[i][bc.match_count[i] - 1];
    // Match numbers above n come from the harmonic half: with n = 1000, number 1003 is the parent
    // at index 2 with the harmonic's order. A best vector from the special table has n moduli and
    // so gives order 1 throughout.
    const bool harm = c > n;
    const auto& hkl = res.parent_list[static_cast<std::size_t>(harm ? c - n - 1 : c - 1)];
    const int order = harm ? in.harmonic : 1;
    const float sc = bc.moduli[static_cast<std::size_t>(c - 1)];
    if (in.cw) {
      // The reverse of the conversion of the input: lambda * D* / 2 is sin(theta), and the factor
      // 57.29578 turns radians into degrees.
      const float tth = 2.0f * std::asin(in.wavelength * sc / 2.0f) * 57.29578f;
      out(lun, ffmt("(3X,3I3,I4,5(4X,F8.4))", hkl, order, sc, in.dstar_obs[i], tth, in.x_obs[i], in.x_obs[i] - tth));
    } else {
      const float tof = in.dtt1 / sc;
      out(lun, ffmt("(3X,3I3,I4,2(4X,F8.4),3(2X,F12.3))", hkl, order, sc, in.dstar_obs[i], tof, in.x_obs[i],
                    in.x_obs[i] - tof));
    }
  }
  out(lun, ffmt("(/,A,F8.4,A)", " =>  Best R-factor:", res.best_r, " %  for propagation vector: "));
  out(lun, ffmt("(A,3F8.4,A)", "                                   k  = (", k1, ") "));
  if (in.harmonic != 0) {
    const float hn = static_cast<float>(in.harmonic);
    const std::array<float, 3> kn{hn * k1[0], hn * k1[1], hn * k1[2]};
    out(lun, ffmt("(A,I2,A,3F8.4,A)", "     and its harmonic of order ", in.harmonic, ", kn = (", kn, ") "));
  }
}

// Keeps the table at its fixed length, in rising R, and returns true just when the vector becomes
// row 0; the caller must then renew the best candidate, or the satellite table would describe
// another vector.
bool sol_re_arrange(float r, float& best_r, const std::array<float, 3>& k, std::vector<solution_row>& table,
                    bool grid_rule) {
  const int nsol = static_cast<int>(table.size());
  // The two rules differ on a tie with the best: a grid vector takes over row 0, while a special
  // vector leaves the earlier one there and is tried on the lower rows.
  if (grid_rule ? r <= best_r : r < best_r) {
    best_r = r;
    // Shifting runs from the bottom up so that no row is overwritten before it is copied; the last
    // row drops out.
    for (int i = nsol - 1; i >= 1; --i) table[i] = table[i - 1];
    table[0] = {k, r};
    return true;
  }
  // With R values 1, 2, 4 and a new 3, row 2 is the first that is worse: the table becomes 1, 2, 3
  // and the 4 is lost. An equal R goes below the row it ties with, and a vector worse than all
  // rows is not kept.
  for (int p = 1; p < nsol; ++p)
    if (r < table[p].r) {
      for (int i = nsol - 1; i > p; --i) table[i] = table[i - 1];
      table[p] = {k, r};
      return false;
    }
  return false;
}

// Takes effect at the next call of zandrel, which reads the value when it sets up the grid scan.
void set_threads(int n) { thread_count = n; }

// The test of match_squared on plain moduli: it takes no squares, skips the quick bounds and reads
// the observations from the input directly. The lists are 1-based here too, and complete just when
// it returns true.
bool is_solution(int m, int n_obs, const float* moduli, candidate_copy& matches) {
  for (int i = 0; i < n_obs; ++i) {
    int count = 0;
    for (int j = 0; j < m; ++j)
      if (std::fabs(moduli[j] - input.dstar_obs[i]) <= input.err[i]) {
        if (count == max_matches) break;
        matches.match_list[i][count++] = j + 1;
      }
    matches.match_count[i] = count;
    if (count == 0) return false;
  }
  return true;
}

// Counterpart of is_solution: moduli must be the same plain values that filled the match lists,
// since those are used as indices into them.
float calc_rfactor(int n_obs, const float* moduli, const candidate_copy& matches) {
  float sum = 0.0f;
  for (int i = 0; i < n_obs; ++i) {
    float best = 0.0f;
    for (int t = 0; t < matches.match_count[i]; ++t) {
      const float diff = std::fabs(input.dstar_obs[i] - moduli[matches.match_list[i][t] - 1]);
      if (t == 0 || diff < best) best = diff;
    }
    sum += best / input.dstar_obs[i];
  }
  return 100.0f * sum;
}

// Generates the parents, tries the special vectors, scans the grid unless K_COMMENSURATE is set,
// then writes the results. It needs an input accepted by read_inputfile and a listing open on lun.
// False means too many parents; a search that finds nothing still returns true.
bool zandrel(int lun) {
  const search_input& in = input;
  search_result& res = result;
  res = search_result{};
  // All nsol rows exist from the start, as sol_re_arrange moves rows about and does not add any.
  res.solution_table.assign(static_cast<std::size_t>(in.nsol), solution_row{});
  const metric g = reciprocal_metric(in.cell);

  const auto [hmax, kmax, lmax] = index_limits(g, in.cell, in.smax, in.harmonic, in.k_range);
  out(lun, ffmt("(/,A,3I3)", " => Calculated H,K,L(MAX) =", hmax, kmax, lmax));

  parents p;
  for (int h = -hmax; h <= hmax; ++h)
    for (int k = -kmax; k <= kmax; ++k)
      for (int l = -lmax; l <= lmax; ++l) {
        if (!lattice_allows(in.lattice, h, k, l)) continue;
        // Tested before the push, so exactly max_parents reflections are still allowed and the
        // next one ends the search.
        if (p.n == max_parents) {
          both(lun, " => Too many parent reflections (more than 50000) for the range of the satellites: "
                    "give fewer or lower-angle positions\n");
          return false;
        }
        res.parent_list.push_back({h, k, l});
        p.h.push_back(static_cast<float>(h));
        p.k.push_back(static_cast<float>(k));
        p.l.push_back(static_cast<float>(l));
        ++p.n;
      }
  const int n = p.n;
  out(lun, ffmt("(A,I5)", " => Total number of generated parent reflections: ", n));

  const trial_context ctx = make_context(g, p);
  std::vector<float> q(static_cast<std::size_t>(2 * n));
  candidate_copy mt;

  // Special vectors.
  out(unit_stdout, " => Testing 84 internal k-vectors\n");
  for (int j = 0; j < 84; ++j) {
    const auto& k = special_k_table[static_cast<std::size_t>(j)];
    // Special vectors are tried without the harmonic: n moduli are formed and matched, and
    // take_copy below is given harmonic 0 to repeat the same test.
    squared_moduli(g, p, k[0], k[1], k[2], q.data());
    if (!match_squared(ctx, n, q.data(), mt)) continue;
    const float r = rfactor_squared(ctx, q.data(), mt);
    ++res.solutions_found;
    out(unit_stdout, ffmt("(A,I8,A,3F7.4,A,F8.4)", "     Solution:", res.solutions_found, " k =(", k, ")  R-F: ", r));
    // solutions_found counts every full match, accepted just those within r_limit; the result
    // section is reached with a list to print when accepted is above 0.
    if (r <= in.r_limit) {
      out(lun, ffmt("(A,I8,A,3F7.4,A,F8.4)", "     Solution: ", res.solutions_found, "   k =(", k, ")    R-Factor: ", r));
      ++res.accepted;
      if (r <= res.best_r) {
        // Stored from 1, so that 0 can mean none. It stays when a grid vector later takes row 0,
        // and the special vector is then reported beside the table.
        res.probable_special = j + 1;
        res.probable_special_r = r;
      }
      if (sol_re_arrange(r, res.best_r, k, res.solution_table)) take_copy(ctx, k[0], k[1], k[2], 0, res.best_candidate);
    }
  }
  if (res.solutions_found > 0) {
    both(lun, " => Special k-vector solutions found! \n");
    if (!in.k_commensurate) both(lun, "    Try these solutions before others with better R-factors!\n");
  }

  bool grid = true;
  // With commensurate vectors alone, an empty result ends the run here with its advice; otherwise
  // the grid is skipped and the special solutions go on to the tables.
  if (in.k_commensurate) {
    if (res.solutions_found == 0) {
      both(lun, " => No solutions found! for commensurate special k-vectors\n"
                "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!\n");
      return true;
    }
    grid = false;
  }

  if (grid) {
    out(unit_stdout, " => End special k-vectors test ... continuing with general k-vectors\n");
    std::array<float, 3> kmin{}, width{};
    std::array<int, 3> steps{};
    for (int a = 0; a < 3; ++a) {
      kmin[a] = in.k_range[2 * a];
      width[a] = in.k_range[2 * a + 1] - in.k_range[2 * a];
      // An axis without width gets 0 steps, which makes one point at its minimum, whatever K_DIV
      // says.
      steps[a] = width[a] >= 1.0e-6f ? in.k_div[a] : 0;
    }
    // Both ends of a range are visited, hence steps + 1: divisions of 10 and 10 with a closed
    // third range give 11 * 11 * 1 = 121 points. The cast comes first so that the products are
    // formed in long long.
    const long long points = static_cast<long long>(steps[0] + 1) * (steps[1] + 1) * (steps[2] + 1);
    out(unit_stdout, ffmt("(A,I8)", " =>  Total number of points in the grid :", points));
    out(lun, ffmt("(/,A,I8)", " =>  Total number of points in the grid :", points));
    const char* axis[3] = {"I from", "J from", "K from"};
    const char* rng[3] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (", "  for (Kzmin, Kzmax) = ("};
    out(lun, "\n");
    for (int a = 0; a < 3; ++a)
      out(lun, ffmt("(5X,A,I5,A,I9,A,2F8.4,A)", axis[a], 0, " to", steps[a], rng[a], in.k_range[2 * a],
                    in.k_range[2 * a + 1], ")"));
    out(lun, "\n");

    // Must equal what trial_moduli returns, since the scan ignores that value and matches on m.
    const int m = in.harmonic != 0 ? 2 * n : n;
    // Rebuilds k from the point number alone, so any thread can start anywhere. kz runs fastest:
    // with steps 10, 10, 0, point 25 gives i = 25 / 11 = 2, j = 25 % 11 = 3 and l = 0. Scaling the
    // index, instead of adding steps up, keeps rounding from building up.
    auto k_of = [&](long long point0) {  // point0: 0-based visiting index
      const long long per_i = static_cast<long long>(steps[1] + 1) * (steps[2] + 1);
      const int i = static_cast<int>(point0 / per_i);
      const int j = static_cast<int>((point0 / (steps[2] + 1)) % (steps[1] + 1));
      const int l = static_cast<int>(point0 % (steps[2] + 1));
      const int idx[3] = {i, j, l};
      std::array<float, 3> k;
      for (int a = 0; a < 3; ++a)
        k[a] = steps[a] == 0 ? kmin[a]
                             : kmin[a] + width[a] * static_cast<float>(idx[a]) / static_cast<float>(in.k_div[a]);
      return k;
    };

    // Points are tested in parallel, chunk by chunk, on the suite's runner;
    // the candidates of each chunk are then taken in visiting order on this
    // thread, so that counters, progress lines and the table come out as a
    // single pass gives them.
    const int nthreads = thread_count > 0 ? thread_count : runner_threads();
    // Many slots per thread: a thread that the system stops for a while
    // holds back the merge, and the others go on as long as slots are free.
    const int slots = 64 * nthreads;
    // Candidates are kept per slot, because a chunk waits there for its turn in the merge; the
    // moduli and match lists are scratch space kept per worker. No two threads share a buffer, so
    // the scan needs no lock.
    std::vector<std::vector<grid_candidate>> found(static_cast<std::size_t>(slots));
    std::vector<std::vector<float>> q_of(static_cast<std::size_t>(nthreads));
    std::vector<candidate_copy> mt_of(static_cast<std::size_t>(nthreads));
    // Covers the points from first up to but not including last. It writes to its own slot and
    // scratch space alone; counters, table and output are left to take.
    auto scan = [&](long long first, long long last, int worker, int slot) {
      auto& qt = q_of[static_cast<std::size_t>(worker)];
      qt.resize(static_cast<std::size_t>(2 * n));
      candidate_copy& mtt = mt_of[static_cast<std::size_t>(worker)];
      auto& mine = found[static_cast<std::size_t>(slot)];
      for (long long pt = first; pt < last; ++pt) {
        const auto k = k_of(pt);
        trial_moduli(ctx, k[0], k[1], k[2], in.harmonic, qt.data());
        if (!match_squared(ctx, m, qt.data(), mtt)) continue;
        mine.push_back({pt + 1, k, rfactor_squared(ctx, qt.data(), mtt)});
      }
    };
    int c_since = 0;
    // In short mode the console shows candidates 100, 200 and so on. c_since is reset before the
    // listing's test, which therefore picks numbers 99, 199 and so on, when accepted. The best R
    // on a console line is the one before that candidate is entered.
    auto take = [&](long long, long long, int slot) {
      auto& part = found[static_cast<std::size_t>(slot)];
      for (const auto& cand : part) {
        ++c_since;
        ++res.solutions_found;
        const float progress = 100.0f * static_cast<float>(cand.point) / static_cast<float>(points);
        const bool line = in.mode == output_mode::long_output ||
                          (in.mode == output_mode::short_output && c_since == 100);
        if (in.mode == output_mode::short_output && c_since == 100) c_since = 0;
        if (line)
          out(unit_stdout, ffmt("(F7.2,A,I8,A,3F7.4,2(A,F8.4))", progress, "%  S:", res.solutions_found, " k =(",
                                cand.k, ")  R-F: ", cand.r, "   R-best:", res.best_r));
        if (cand.r <= in.r_limit) {
          if (in.mode == output_mode::long_output || (in.mode == output_mode::short_output && c_since == 99))
            out(lun, ffmt("(A,I8,A,3F7.4,A,F8.4)", "  Solution: ", res.solutions_found, "   k =(", cand.k,
                          ")    R-Factor: ", cand.r));
          ++res.accepted;
          if (sol_re_arrange(cand.r, res.best_r, cand.k, res.solution_table, true))
            take_copy(ctx, cand.k[0], cand.k[1], cand.k[2], in.harmonic, res.best_candidate);
        }
      }
      // The slot is used again for a later chunk; left filled, its candidates would be counted
      // twice.
      part.clear();
    };
    parallel_ordered(points, grid_chunk, slots, scan, take, nthreads);
    res.grid_points = points;
  }

  // Result section.
  if (res.accepted == 0) {
    both(lun, ffmt("(A,F12.4)", " => No solution found within the given tolerance: Error <", in.tolerance));
    return true;
  }
  both(lun, ffmt("(/,2(A,I2),A)", " => List of the best ", in.nsol, " solutions for ", in.n_obs, " satellites"));
  both(lun, ffmt("(/,A)", "       Kx          Ky          Kz         R-factor "));
  for (const auto& row : res.solution_table) {
    // Rows stand in rising R, so the first one above 29 ends the list.
    if (!(row.r <= 29.0f)) break;
    both(lun, ffmt("(3F12.6,F14.6)", row.k, row.r));
  }
  if (res.probable_special > 0) {
    both(lun, ffmt("(/,A,3F8.4,A)", " => A probable solution is the special kvector ks =(",
                   special_k_table[static_cast<std::size_t>(res.probable_special - 1)], ")"));
    both(lun, ffmt("(A,F12.4,/)", " => The corresponding R-factor is: ", res.probable_special_r));
  }
  // Accepted candidates that never reached an R below 30 leave row 1 empty:
  // there is no best candidate to list then.
  if (!res.best_candidate.present) return true;
  // Reached with a best candidate alone, whose match numbers index parent_list of this same run.
  satellite_table(lun, in, res);
  return true;
}

}  // namespace zandrel_var
