// crystallographic_symmetry: the constraints that site-symmetry rotations put
// on the six components of an anisotropic displacement tensor.
//
// With h' = h R the tensor of exp(-h B h^T) is invariant when R B R^T = B. The
// conditions of all rotations are stacked and brought to reduced row-echelon
// form in exact rational arithmetic, pivoting on the highest-numbered
// components first, so that each dependent component is expressed by the
// lower-numbered free ones.
#include <array>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "symmetry/crystallographic_symmetry.h"

namespace {

struct fraction {
  long long num = 0, den = 1;
};

fraction make(long long n, long long d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  const long long g = std::gcd(n < 0 ? -n : n, d);
  return g > 1 ? fraction{n / g, d / g} : fraction{n, d};
}
fraction operator*(fraction a, fraction b) { return make(a.num * b.num, a.den * b.den); }
fraction operator-(fraction a, fraction b) { return make(a.num * b.den - b.num * a.den, a.den * b.den); }
fraction operator/(fraction a, fraction b) { return make(a.num * b.den, a.den * b.num); }

using row6 = std::array<fraction, 6>;

// Index pairs of the components B11, B22, B33, B12, B13, B23 (1-based).
constexpr int pair_i[6] = {1, 2, 3, 1, 1, 2};
constexpr int pair_j[6] = {1, 2, 3, 2, 3, 3};

// Rows of T(R) - I, T(R) acting on the six components as R B R^T.
std::array<row6, 6> condition_rows(const mat3i& r) {
  std::array<row6, 6> a{};
  for (int kl = 0; kl < 6; ++kl) {
    const int k = pair_i[kl], l = pair_j[kl];
    for (int mn = 0; mn < 6; ++mn) {
      const int m = pair_i[mn], n = pair_j[mn];
      long long v = static_cast<long long>(r(k, m)) * r(l, n);
      if (m != n) v += static_cast<long long>(r(k, n)) * r(l, m);
      if (kl == mn) v -= 1;
      a[static_cast<std::size_t>(kl)][static_cast<std::size_t>(mn)] = fraction{v, 1};
    }
  }
  return a;
}

// Reduced row-echelon basis, pivot columns taken from component 6 down to 1.
struct echelon {
  std::array<row6, 6> rows{};
  std::array<int, 6> pivot{};  // 0-based component of row r's pivot
  int count = 0;

  void add(row6 v) {
    for (int r = 0; r < count; ++r) {
      const fraction f = v[static_cast<std::size_t>(pivot[static_cast<std::size_t>(r)])];
      if (f.num == 0) continue;
      for (int c = 0; c < 6; ++c)
        v[static_cast<std::size_t>(c)] = v[static_cast<std::size_t>(c)] - f * rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
    }
    int p = -1;
    for (int c = 5; c >= 0 && p < 0; --c)
      if (v[static_cast<std::size_t>(c)].num != 0) p = c;
    if (p < 0) return;
    const fraction lead = v[static_cast<std::size_t>(p)];
    for (auto& x : v) x = x / lead;
    for (int r = 0; r < count; ++r) {
      const fraction f = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(p)];
      if (f.num == 0) continue;
      for (int c = 0; c < 6; ++c)
        rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] =
            rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)] - f * v[static_cast<std::size_t>(c)];
    }
    rows[static_cast<std::size_t>(count)] = v;
    pivot[static_cast<std::size_t>(count)] = p;
    ++count;
  }
};

void relations_of(const std::vector<mat3i>& rotations, b_relation_codes& codes, b_relation_factors& multipliers) {
  echelon e;
  for (const mat3i& r : rotations)
    for (const row6& row : condition_rows(r)) e.add(row);
  for (int i = 0; i < 6; ++i) {
    codes[static_cast<std::size_t>(i)] = i + 1;
    multipliers[static_cast<std::size_t>(i)] = 1.0f;
  }
  bool wrong = false;
  for (int r = 0; r < e.count; ++r) {
    const row6& row = e.rows[static_cast<std::size_t>(r)];
    const int p = e.pivot[static_cast<std::size_t>(r)];
    int terms = 0, other = -1;
    for (int c = 0; c < 6; ++c)
      if (c != p && row[static_cast<std::size_t>(c)].num != 0) {
        ++terms;
        other = c;
      }
    auto& code = codes[static_cast<std::size_t>(p)];
    auto& factor = multipliers[static_cast<std::size_t>(p)];
    if (terms == 0) {
      factor = 0.0f;
    } else if (terms == 1) {
      const fraction f = row[static_cast<std::size_t>(other)];
      code = other + 1;
      factor = -static_cast<float>(static_cast<double>(f.num) / static_cast<double>(f.den));
    } else {
      code = -1;
      factor = 0.0f;
      wrong = true;
    }
  }
  if (wrong) set_error(symm_error, symm_error_message, "Symmetry relations in B Factors are wrong!");
}

}  // namespace

void sym_b_relations_op(const mat3i& rotation, b_relation_codes& codes, b_relation_factors& multipliers) {
  init_err_symm();
  relations_of({rotation}, codes, multipliers);
}

void sym_b_relations_st(std::string_view op_text, b_relation_codes& codes, b_relation_factors& multipliers) {
  mat3i r;
  read_xsym(op_text, 1, r);
  if (symm_error) {
    codes.fill(-1);
    multipliers.fill(0.0f);
    return;
  }
  sym_b_relations_op(r, codes, multipliers);
}

void sym_b_relations_set(std::span<const mat3i> rotations, b_relation_codes& codes, b_relation_factors& multipliers) {
  init_err_symm();
  relations_of(std::vector<mat3i>(rotations.begin(), rotations.end()), codes, multipliers);
}

void get_site_b_relations(const vec3f& point, const space_group& g, b_relation_codes& codes,
                          b_relation_factors& multipliers) {
  std::array<int, max_sym_ops> list{};
  int order = 0;
  get_stabilizer(point, g, order, list);
  std::vector<mat3i> rotations;
  for (int k = 0; k < order; ++k) {
    const int j = list[static_cast<std::size_t>(k)];
    if (j >= 1 && j <= max_sym_ops) rotations.push_back(g.ops[static_cast<std::size_t>(j - 1)].rotation);
  }
  init_err_symm();
  relations_of(rotations, codes, multipliers);
}
