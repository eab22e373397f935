// Answers irvanta_oracle.py: one request per line on stdin, "job|FILE", where
// FILE is an input file of Irvanta. The reader runs on it (listing to
// /dev/null), then every site's representation is built; the answer:
//   err|message                        the reader stopped
//   k|k1 k2 k3|k_minus_k|lattice letter|c1;c2;...   centring vectors
//   op|g|r11 ... r33|t1 t2 t3|op_symbol|seitz ('!' for its '|')|det   after the listing's reduction
//   ir|n|d1 d2 ...
//   d|nu|g|re im re im ...             corrected matrices, row by row
//   ch|nu|re im;re im;...              corrected characters
//   site|s|n|x y z;x y z;...|sym1;sym2;...   positions and atom_op_symbol
//   perm|s|g|j'1 j'2 ...|t;t;...|chi_re chi_im|vec_chi|r11 ... r33 (rot_vec)
//   mult|s|m1 m2 ...|p1 p2 ...          irrep_mult and irrep_mult_perm
//   basis|s|nu|nbas|flags|raw vectors|normal form|constants   (re im per component, ';' between vectors)
//   bas|s|nu|j|BASR line|BASI line
//   end
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "base/units.h"
#include "irreps/karep_proc.h"
#include "irreps/mod_irvanta.h"
#include "irreps/symmetry_var.h"
#include "numerics/math_gen.h"

namespace {

// Runs the reader and the representation steps on requested input files and writes their results
// as text records for comparison. For each request, main lets read_sym fill the shared state in
// symmetry_var and karep_proc, prints the group data, then takes the sites one by one through
// trans, decomp and project_irrep. That state is overwritten by later sites and requests, so each
// result is formatted before the next step replaces it. Answers collect in one string and are
// printed only after the input ends.
std::string num(double v) {
  char buf[32];
  // Rounding noise, and negative zero with it, prints as a plain 0, so a cosine of 6e-17 does not
  // show up as a difference.
  std::snprintf(buf, sizeof buf, "%.6g", std::fabs(v) < 5e-7 ? 0.0 : v);
  return buf;
}

}  // namespace

int main() {
  namespace kp = karep_proc;
  namespace sv = symmetry_var;
  namespace mi = mod_irvanta;
  unit_open(mi::lun, "/dev/null", unit_mode::write);
  std::string request;
  std::ostringstream out;
  std::string console;
  // What the called routines print on the console is collected here, apart from the answers in
  // out.
  unit_capture_stdout(&console);
  while (std::getline(std::cin, request)) {
    if (request.rfind("job|", 0) != 0) {
      out << "err|bad request\nend\n";
      continue;
    }
    // A file that cannot be opened gives an empty list of lines, which goes to read_sym like any
    // other.
    std::ifstream f(request.substr(4));
    std::vector<std::string> lines;
    for (std::string l; std::getline(f, l);) lines.push_back(l);
    // kvec_given is tested after read_sym has run, so it speaks of this file. Without k there is
    // no little group to report.
    if (!mi::read_sym(lines) || !sv::kvec_given) {
      out << "err|reader stopped\nend\n";
      continue;
    }
    out << "k|" << num(sv::kv(1)) << " " << num(sv::kv(2)) << " " << num(sv::kv(3)) << "|" << sv::k_minus_k << "|"
        << kp::spg.lattice_letter.view().substr(0, 1) << "|";
    // The centring vectors are stored from index 0, unlike the operators, irreps, sites and atoms
    // below, which count from 1.
    for (int c = 0; c < kp::spg.num_lattice; ++c) {
      const vec3f& v = kp::spg.lattice_vectors[static_cast<std::size_t>(c)];
      out << (c ? ";" : "") << num(v(1)) << " " << num(v(2)) << " " << num(v(3));
    }
    out << "\n";
    for (int g = 1; g <= kp::n_ops_k; ++g) {
      out << "op|" << g << "|";
      // A blank follows the ninth element too, so the field has to be split on blanks with the
      // last one ignored. The matrix rows of the d records end the same way.
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) out << kp::op_rot(i, j, g) << " ";
      out << "|" << num(kp::op_trans(1, g)) << " " << num(kp::op_trans(2, g)) << " " << num(kp::op_trans(3, g)) << "|"
          << sv::op_symbol[static_cast<std::size_t>(g - 1)].trimmed() << "|";
      text<15> seitz;
      mat3i r;
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) = kp::op_rot(i, j, g);
      // Passing the Kovalev text selects the packed form of the symbol, such as {2_00z|p0t}. Its
      // bar would split the record, so the loop below turns it into {2_00z!p0t}.
      mi::seitz_symb(sv::op_symbol[static_cast<std::size_t>(g - 1)].view(), seitz, get_symkov(r));
      std::string st(seitz.trimmed());
      for (char& c : st)
        if (c == '|') c = '!';  // the field separator
      out << st << "|" << sv::op_det(g) << "\n";
    }
    out << "ir|" << kp::n_irreps << "|";
    for (int nu = 1; nu <= kp::n_irreps; ++nu) out << (nu > 1 ? " " : "") << kp::irrep_dim(nu);
    out << "\n";
    for (int nu = 1; nu <= kp::n_irreps; ++nu) {
      const int d = kp::irrep_dim(nu);
      for (int g = 1; g <= kp::n_ops_k; ++g) {
        out << "d|" << nu << "|" << g << "|";
        for (int a = 1; a <= d; ++a)
          for (int b = 1; b <= d; ++b) {
            // Phases are stored in turns, hence the factor 2 pi: modulus 1 with phase 0.25 prints
            // as 0 1, which is i.
            const double m = kp::irrep_mod(a, b, nu, g), p = 2 * M_PI * kp::irrep_phase(a, b, nu, g);
            out << num(m * std::cos(p)) << " " << num(m * std::sin(p)) << " ";
          }
        out << "\n";
      }
      out << "ch|" << nu << "|";
      // These characters are printed as stored, not summed from the matrices above, so the two
      // records can be checked against each other.
      for (int g = 1; g <= kp::n_ops_k; ++g) out << (g > 1 ? ";" : "") << num(kp::chi_re(nu, g)) << " " << num(kp::chi_im(nu, g));
      out << "\n";
    }
    // Without usable atoms the answer holds the group and irrep records only, and still closes
    // with end.
    if (sv::atoms_ok) {
      for (int s = 1; s <= sv::nsites; ++s) {
        out << "site|" << s << "|" << sv::nat(s) << "|";
        for (int j = 1; j <= sv::nat(s); ++j)
          out << (j > 1 ? ";" : "") << num(sv::xyz(1, j, s)) << " " << num(sv::xyz(2, j, s)) << " " << num(sv::xyz(3, j, s));
        out << "|";
        for (int j = 1; j <= sv::nat(s); ++j) out << (j > 1 ? ";" : "") << sv::atom_op_symbol(j, s).trimmed();
        out << "\n";
        // The arrays printed below have no site index, so trans must run for this site before they
        // are read. On failure the site record is already out; an err record follows it and the
        // next site is tried.
        if (!mi::trans(s)) {
          out << "err|trans\n";
          continue;
        }
        for (int g = 1; g <= kp::n_ops_k; ++g) {
          out << "perm|" << s << "|" << g << "|";
          for (int j = 1; j <= sv::nat(s); ++j) out << (j > 1 ? " " : "") << sv::atom_perm(g, j);
          out << "|";
          for (int j = 1; j <= sv::nat(s); ++j)
            out << (j > 1 ? ";" : "") << num(sv::atom_shift(1, g, j)) << " " << num(sv::atom_shift(2, g, j)) << " "
                << num(sv::atom_shift(3, g, j));
          out << "|" << num(sv::perm_chi_re(g)) << " " << num(sv::perm_chi_im(g)) << "|" << num(sv::vec_chi(g)) << "|";
          for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) out << sv::rot_vec(i, j, g) << (i * j < 9 ? " " : "");
          out << "\n";
        }
        // decomposition and basis vectors as the main flow makes them
        set_epsg(0.002f);
        // Sets irrep_mult and irrep_mult_perm for this site. The loops below print both and use
        // irrep_mult to skip the irreps that do not occur, so this call has to come first.
        mi::decomp(s);
        out << "mult|" << s << "|";
        for (int nu = 1; nu <= kp::n_irreps; ++nu) out << (nu > 1 ? " " : "") << sv::irrep_mult(nu);
        out << "|";
        for (int nu = 1; nu <= kp::n_irreps; ++nu) out << (nu > 1 ? " " : "") << sv::irrep_mult_perm(nu);
        out << "\n";
        for (int nu = 1; nu <= kp::n_irreps; ++nu) {
          if (sv::irrep_mult(nu) == 0) continue;
          mi::irrep_basis b;
          mi::project_irrep(s, nu, b);
          mi::irrep_basis full;  // linear_dependentc on every candidate decides alike
          mi::project_irrep(s, nu, full, true);
          // The comparison is exact, without a tolerance, since both runs should keep the very
          // same vectors. A difference adds an err record, and the basis record still follows.
          if (full.raw != b.raw) out << "err|site " << s << " irrep " << nu << ": the incremental test keeps other vectors\n";
          // Both lists are flat, with b.n components for each vector: for n = 12, vector 1 starts
          // at element 12. The lambda takes nbas and n from b, so it suits only lists belonging to
          // b.
          auto vectors = [&](const std::vector<std::complex<float>>& v) {
            for (int i = 0; i < b.nbas; ++i) {
              out << (i ? ";" : "");
              for (int c = 0; c < b.n; ++c) {
                const auto z = v[static_cast<std::size_t>(i * b.n + c)];
                out << (c ? " " : "") << num(z.real()) << " " << num(z.imag());
              }
            }
          };
          out << "basis|" << s << "|" << nu << "|" << b.nbas << "|";
          for (int i = 0; i < b.nbas; ++i) out << (b.imag_flag[static_cast<std::size_t>(i)] ? "1" : "0");
          out << "|";
          vectors(b.raw);
          out << "|";
          vectors(b.basis_list);
          out << "|";
          for (std::size_t k = 0; k < b.real_const.size(); ++k) out << (k ? " " : "") << num(b.real_const[k]);
          out << "\n";
          // One record for each atom of the site, holding its BASR line with the real parts and
          // its BASI line with the imaginary parts.
          for (int j = 1; j <= sv::nat(s); ++j)
            out << "bas|" << s << "|" << nu << "|" << j << "|" << mi::bas_line(b, j, false) << "|" << mi::bas_line(b, j, true)
                << "\n";
        }
      }
    }
    // Closes the answer even after a failed site, and the early refusals write their own end, so a
    // client can count one end for each request.
    out << "end\n";
  }
  // The capture is lifted before the answers are written, so that they go to the real output and
  // not into console.
  unit_capture_stdout(nullptr);
  std::cout << out.str();
  return 0;
}
