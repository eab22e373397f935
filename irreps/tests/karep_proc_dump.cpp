// Answers the requests of karep_proc_oracle.py, one per line on stdin (fields
// separated by "|"):
//   rows                          -> 612 lines row|number|hm|hall
//   run|FORM|k1 k2 k3|TEXT|LABEL   -> the engine's results, ending with "end":
//       FORM S: TEXT is a symbol (Hall form forced); I: TEXT is a symbol read in
//       its ITC form; G: TEXT holds generators joined by ";".
//       err|message                         the engine refused
//       sg|order|op;op;...                  coset representatives
//       lat|symbol|c1;c2;...                lattice symbol, centring vectors (24ths)
//       rec|g1;g2;...|inv                   the record's generators, its inversion operator
//       gk|n_k|n_gen0|gen_start...|op;op;...  G_k in generation order
//       ir|n|d1 d2 ...                      irreps and their dimensions
//       d|nu|g|re im re im ...              matrix of irrep nu at g, row by row
//       ch|nu|re im;re im;...               characters at g = 1..n_k
//   expon|k1 k2 k3|ta|tb          -> the phase steps of exp(2 pi i k.(ta - tb))
//   decmpl|re|im                  -> modulus and phase steps
//   An op is "r11 r12 r13 r21 r22 r23 r31 r32 r33 t1 t2 t3", t in 24ths.
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "irreps/karep_proc.h"
#include "symmetry/symmetry_tables.h"

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string op_text(const karep_proc::aug_matrix& m) {
  std::string s;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) s += std::to_string(m(i, j)) + " ";
  s += std::to_string(m(1, 4)) + " " + std::to_string(m(2, 4)) + " " + std::to_string(m(3, 4));
  return s;
}

std::string num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buf;
}

}  // namespace

int main() {
  namespace kp = karep_proc;
  const int listing = 20;
  unit_open(listing, "/dev/null", unit_mode::write);
  std::string line;
  std::ostringstream out;
  while (std::getline(std::cin, line)) {
    const std::vector<std::string> f = split(line, '|');
    if (f[0] == "rows") {
      set_spgr_info();
      for (int r = 1; r <= spgr_info_rows_count; ++r) {
        const spgr_info_row& row = spgr_info(r);
        out << r << "|" << row.number << "|" << row.hm.trimmed() << "|" << row.hall.trimmed() << "\n";
      }
    } else if (f[0] == "expon" && f.size() == 4) {
      // expon|k1 k2 k3|ta1 ta2 ta3|tb1 tb2 tb3 (translations in 24ths)
      vec3f k;
      kp::op_list a{}, b{};
      std::istringstream ks(f[1]), as(f[2]), bs(f[3]);
      ks >> k(1) >> k(2) >> k(3);
      as >> a[1](1, 4) >> a[1](2, 4) >> a[1](3, 4);
      bs >> b[1](1, 4) >> b[1](2, 4) >> b[1](3, 4);
      out << num(kp::expon(k, a, 1, b, 1)) << "\n";
    } else if (f[0] == "decmpl" && f.size() == 3) {
      float m = 0, ph = 0;
      kp::decmpl({std::stof(f[1]), std::stof(f[2])}, m, ph);
      out << num(m) << " " << num(ph) << "\n";
    } else if (f[0] == "run" && f.size() >= 5) {
      vec3f k;
      std::istringstream ks(f[2]);
      ks >> k(1) >> k(2) >> k(3);
      const std::string& t = f[3];
      if (f[1] == "G")
        kp::karep(listing, k, 1, f[4], t, 0, 1);
      else if (f[1] == "I")
        kp::karep(listing, k, 1, f[4], t, 0, 0, std::string_view(t));
      else
        kp::karep(listing, k, 1, f[4], t, 0, 0);
      if (kp::karep_error) {
        out << "err|" << kp::karep_error_message.trimmed() << "\nend\n";
        continue;
      }
      out << "sg|" << kp::sg_order << "|";
      for (int i = 1; i <= kp::sg_order; ++i) out << (i > 1 ? ";" : "") << op_text(kp::sg_ops[static_cast<std::size_t>(i)]);
      out << "\nlat|" << kp::spg.lattice_symbol.trimmed() << "|";
      for (int c = 0; c < kp::spg.num_lattice; ++c) {
        const vec3f& v = kp::spg.lattice_vectors[static_cast<std::size_t>(c)];
        out << (c > 0 ? ";" : "") << std::lround(v(1) * 24) << " " << std::lround(v(2) * 24) << " " << std::lround(v(3) * 24);
      }
      int n_gen0 = 0;
      for (int i = 2; i <= kp::n_gen_k + 1; ++i)
        if (kp::gen_start[static_cast<std::size_t>(i - 1)] > 1) ++n_gen0;
      out << "\nrec|";
      const int n_rec = std::max(0, std::min(kp::spg.num_gen, kp::spg.multiplicity - 1));
      for (int i = 1; i <= n_rec; ++i) out << (i > 1 ? ";" : "") << kp::spg.op_texts[static_cast<std::size_t>(i)].trimmed();
      out << "|";
      if (kp::spg.centric_code != 1) out << kp::spg.op_texts[static_cast<std::size_t>(kp::spg.num_ops)].trimmed();
      out << "\ngk|" << kp::n_ops_k << "|" << n_gen0 << "|";
      for (int i = 1; i <= n_gen0 + 1; ++i) out << (i > 1 ? " " : "") << kp::gen_start[static_cast<std::size_t>(i - 1)];
      out << "|";
      for (int g = 1; g <= kp::n_ops_k; ++g) out << (g > 1 ? ";" : "") << op_text(kp::gk_ops[static_cast<std::size_t>(g)]);
      out << "\nir|" << kp::n_irreps << "|";
      for (int nu = 1; nu <= kp::n_irreps; ++nu) out << (nu > 1 ? " " : "") << kp::irrep_dim(nu);
      out << "\n";
      for (int nu = 1; nu <= kp::n_irreps; ++nu) {
        const int d = kp::irrep_dim(nu);
        for (int g = 1; g <= kp::n_ops_k; ++g) {
          out << "d|" << nu << "|" << g << "|";
          for (int a = 1; a <= d; ++a)
            for (int b = 1; b <= d; ++b) {
              const double m = kp::irrep_mod(a, b, nu, g), p = 2 * M_PI * kp::irrep_phase(a, b, nu, g);
              out << num(m * std::cos(p)) << " " << num(m * std::sin(p)) << " ";
            }
          out << "\n";
        }
        out << "ch|" << nu << "|";
        for (int g = 1; g <= kp::n_ops_k; ++g) {
          const double m = kp::chi_re(nu, g), p = 2 * M_PI * kp::chi_im(nu, g);
          out << (g > 1 ? ";" : "") << num(m * std::cos(p)) << " " << num(m * std::sin(p));
        }
        out << "\n";
      }
      out << "end\n";
    } else {
      out << "err|bad request\nend\n";
    }
  }
  std::cout << out.str();
  return 0;
}
