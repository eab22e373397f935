// mod_irvanta: the input reader, the irreps listing and the orbits of sites.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "irreps/karep_proc.h"
#include "irreps/mod_irvanta.h"
#include "irreps/symmetry_var.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"
#include "reflections/propagation_vectors.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

namespace mod_irvanta {

namespace kp = karep_proc;
namespace sv = symmetry_var;

namespace {

constexpr std::array<float, 11> fractions{1.0f / 2, 1.0f / 3, 2.0f / 3, 1.0f / 4, 3.0f / 4, 1.0f / 6,
                                          5.0f / 6, 1.0f / 8, 3.0f / 8, 5.0f / 8, 7.0f / 8};
constexpr std::array<std::string_view, 11> fraction_texts{"1/2", "1/3", "2/3", "1/4", "3/4", "1/6",
                                                          "5/6", "1/8", "3/8", "5/8", "7/8"};
constexpr std::string_view phase_letters = "abcdefghkmnopqrstuvw";
constexpr float two_pi = 6.28318530717959f;

void out(const std::string& s) { unit_write(lun, s); }
void line_out(std::string_view s) { unit_write_line(lun, s); }
void console(const std::string& s) { unit_write_line(unit_stdout, s); }

std::string index_text(int j) { return std::to_string(j); }

vec3f image_of(int g, const vec3f& x) {
  vec3f r;
  for (int i = 1; i <= 3; ++i)
    r(i) = static_cast<float>(kp::op_rot(i, 1, g)) * x(1) + static_cast<float>(kp::op_rot(i, 2, g)) * x(2) +
           static_cast<float>(kp::op_rot(i, 3, g)) * x(3) + kp::op_trans(i, g);
  return r;
}

mat3i rotation_of_op(int g) {
  mat3i r;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) r(i, j) = kp::op_rot(i, j, g);
  return r;
}

vec3f translation_of_op(int g) { return vec3f{{kp::op_trans(1, g), kp::op_trans(2, g), kp::op_trans(3, g)}}; }

std::string lattice_letter() { return std::string(kp::spg.lattice_letter.view().substr(0, 1)); }

vec3f xyz_of(int j, int s) { return vec3f{{sv::xyz(1, j, s), sv::xyz(2, j, s), sv::xyz(3, j, s)}}; }

// ---- phase table of the irreps listing ----
struct phase_entry {
  float p;
  std::string symbol;  // two characters
};

std::string cell_text(float re, float im) {
  auto no_blanks = [](const std::string& s) { return pack_string(s).substr(0, len_trim(pack_string(s))); };
  std::string t;
  const bool re_int = zbelongn(re), re_zero = negligibler(re);
  const int nim = static_cast<int>(std::lround(im));
  if (negligibler(im)) {
    t = re_int ? std::to_string(static_cast<int>(std::lround(re))) : ffmt("(f8.4)", re);
  } else if (im > 0) {
    if (re_int) {
      t = re_zero ? std::string() : std::to_string(static_cast<int>(std::lround(re))) + "+";
      t += nim == 1 ? std::string("i") : std::to_string(nim) + "i";
    } else {
      t = ffmt("(f8.4,a,f8.4,a)", re, "+", im, "i");
    }
  } else {
    if (re_int) {
      t = re_zero ? std::string() : std::to_string(static_cast<int>(std::lround(re)));
      t += nim == -1 ? std::string("-i") : std::to_string(nim) + "i";
    } else {
      t = ffmt("(f8.4,f8.4,a)", re, im, "i");
    }
  }
  t = no_blanks(t.substr(0, t.find('\n')));
  if (re >= 0 || (re_zero && im >= 0)) t = " " + t;
  return t.substr(0, 20);
}

}  // namespace

// ---- the irreps listing ----

void write_ireps() {
  const int n = kp::n_ops_k, nr = kp::n_irreps;
  out("\n");
  line_out(" ---------------------------------------------------------- ");
  out(ffmt("(a,i3)", " => Number of elements of G_k: ", n));
  out(ffmt("(a,i3)", " => Number of irreducible representations of G_k: ", nr));
  {
    std::string dims = " => Dimensions: ";
    for (int nu = 1; nu <= nr; ++nu) {
      if (nu > 1 && (nu - 1) % 20 == 0) {
        line_out(dims);
        dims = std::string(16, ' ');
      }
      dims += ffmt("(i2)", kp::irrep_dim(nu)).substr(0, 2);
    }
    line_out(dims);
  }
  out("\n");
  line_out(" => Symmetry elements of G_k and ireps:");
  line_out("    Symmetry elements reduced to the standard form (positive translations < 1) ");
  line_out("    The matrices of IRreps have been multiplied by the appropriate phase factor");
  out("\n");

  std::vector<phase_entry> table;
  auto phase_symbol = [&](float p) -> std::string {
    for (const auto& e : table)
      if (std::fabs(e.p - p) < 0.001f) return e.symbol;
    return "  ";
  };
  auto register_phase = [&](float p) {
    for (const auto& e : table)
      if (std::fabs(e.p - p) < 0.001f) return;
    if (table.size() >= 48) return;
    const std::size_t n_entry = table.size() + 1;
    std::string sym = " ";
    sym += n_entry <= phase_letters.size() ? phase_letters[n_entry - 1]
                                           : static_cast<char>(std::toupper(phase_letters[(n_entry - 21) % 20]));
    if (std::fabs(p - 0.25f) < 0.001f) sym = " i";
    if (std::fabs(p - 0.75f) < 0.001f) sym = "-i";
    for (const auto& q : table)
      if (std::fabs(std::fabs(q.p - p) - 0.5f) <= 0.001f) {
        sym = std::string(1, q.symbol[0] == ' ' ? '-' : ' ') + q.symbol[1];
        break;
      }
    table.push_back({p, sym});
  };

  std::vector<text<40>> element(static_cast<std::size_t>(n) + 1);
  std::vector<text<15>> seitz(static_cast<std::size_t>(n) + 1);
  for (int g = 1; g <= n; ++g) {
    vec3f s{};
    for (int i = 1; i <= 3; ++i) {
      float& t = kp::op_trans(i, g);
      while (t < 0.0f) {
        t += 1.0f;
        s(i) += 1.0f;
      }
      while (t >= 1.0f) {
        t -= 1.0f;
        s(i) -= 1.0f;
      }
    }
    kp::op_phase(g) = sv::kv(1) * s(1) + sv::kv(2) * s(2) + sv::kv(3) * s(3);
    sv::op_symbol[static_cast<std::size_t>(g - 1)] = get_symsymbi(rotation_of_op(g), translation_of_op(g));
    const text<30> kov(get_symkov(rotation_of_op(g)));
    seitz_symb(sv::op_symbol[static_cast<std::size_t>(g - 1)].view(), seitz[static_cast<std::size_t>(g)], kov.view(),
               &element[static_cast<std::size_t>(g)]);
    out(ffmt("(a,a10,a,a25,a,a30,a,a)", " -> ", kp::op_name[static_cast<std::size_t>(g - 1)].view(), ":  ",
             sv::op_symbol[static_cast<std::size_t>(g - 1)].view().substr(0, 25), ": ", kov.view(), "  Int. symbol: ",
             element[static_cast<std::size_t>(g)].trimmed()));
    out(ffmt("(a,f8.4)", "    Phase factor for correcting input data:", kp::op_phase(g)));
    for (int nu = 1; nu <= nr; ++nu) {
      out(ffmt("(a,i2,a)", "    Matrix of IRrep(", nu, "):"));
      const int d = kp::irrep_dim(nu);
      for (int a = 1; a <= d; ++a) {
        std::string row(20, ' ');
        for (int b = 1; b <= d; ++b) {
          float& ph = kp::irrep_phase(a, b, nu, g);
          ph = std::fmod(kp::op_phase(g) + ph + 10.0f, 1.0f);
          const float m = kp::irrep_mod(a, b, nu, g);
          const float re = m * std::cos(two_pi * ph), im = m * std::sin(two_pi * ph);
          if (std::fabs(im) > 0.001f) register_phase(ph);
          row += " " + std::string(trim_right(cell_text(re, im))) + " ";
        }
        line_out(row);
      }
    }
  }

  // symbolic table
  out("\n\n");
  const std::string equals = "    " + std::string(77, '=');
  line_out(equals);
  line_out("    Writing of Irreps matrices in symbolic form:  Module:Phase (fractions of 2pi)");
  line_out("    Numeric values of symbols a,b,c,d, ... are given at the end of the table     ");
  line_out(equals);
  line_out("   ");
  line_out("   In this section the translations associated to Seitz symbols are simplified as");
  {
    std::string l1(6, ' '), l2(6, ' ');
    const std::string_view letters = "pqrstuvwxyz";
    for (std::size_t f = 0; f < fractions.size(); ++f) {
      l1 += std::string(fraction_texts[f]) + "  ";
      l2 += "  " + std::string(1, letters[f]) + "  ";
    }
    line_out(l1);
    line_out(l2);
  }
  line_out("   ");
  line_out("    The rotational part of Seitz symbols contains information about the orientation as ");
  line_out("   defined in Kovalev. The international symbols may be truncated (for format reasons) in");
  line_out("   the table below. The complete international symbols can be found in the previous list.");
  const std::string dashes(static_cast<std::size_t>(14 * (n + 1)), '-');
  line_out(dashes);
  line_out("  Ireps               Symmetry operators ->");
  {
    std::string h1 = "    v     ", h2 = "    v     ", h3 = "    v     ";
    for (int g = 1; g <= n; ++g) {
      h1 += padded(element[static_cast<std::size_t>(g)].view().substr(0, 14), 14);
      h2 += padded(seitz[static_cast<std::size_t>(g)].view().substr(0, 14), 14);
      h3 += ffmt("(a,i2,a)", "   Symm(", g, ")   ").substr(0, 14);
    }
    line_out(h1);
    line_out(h2);
    line_out(h3);
  }
  line_out(dashes);
  for (int nu = 1; nu <= nr; ++nu) {
    out("\n\n");
    const int d = kp::irrep_dim(nu);
    const int w = 11 / d, h = w / 2 + 1;
    std::vector<std::string> rows(static_cast<std::size_t>(d));
    for (int g = 1; g <= n; ++g)
      for (int a = 1; a <= d; ++a) {
        std::string& r = rows[static_cast<std::size_t>(a - 1)];
        for (int b = 1; b <= d; ++b) {
          const float m = kp::irrep_mod(a, b, nu, g), ph = kp::irrep_phase(a, b, nu, g);
          const float re = m * std::cos(two_pi * ph), im = m * std::sin(two_pi * ph);
          std::string cell;
          if (negligibler(im) && zbelongn(re)) {
            cell = ffmt("(i" + std::to_string(h) + ")", static_cast<int>(std::lround(re)));
          } else if (negligibler(im)) {
            cell = ffmt("(f6.3)", re);
          } else if (zbelongn(m)) {
            const std::string sym = phase_symbol(ph);
            cell = h == 1 ? sym.substr(0, 1) : std::string(static_cast<std::size_t>(h - 2), ' ') + sym;
          } else {
            cell = ffmt("(f4.1)", m).substr(0, 4) + ":" + phase_symbol(ph);
          }
          if (!cell.empty() && cell.back() == '\n') cell.pop_back();
          r += padded(cell, static_cast<std::size_t>(std::max<int>(w + 1, static_cast<int>(cell.size()))));
        }
        r += "  ";
      }
    out(ffmt("(a,i2,a,a)", " IRrep(", nu, "):", trim_right(rows[0])));
    for (int a = 2; a <= d; ++a) line_out(std::string(11, ' ') + std::string(trim_right(rows[static_cast<std::size_t>(a - 1)])));
  }

  // constants
  line_out(" ");
  line_out(" ");
  const std::string minus = " " + std::string(62, '-');
  line_out(minus);
  line_out(" List of constants and phase factors defined in the above table");
  line_out(minus);
  line_out(" ");
  out(ffmt("(a,f8.5,a,f8.5,a,f8.5,a)", " The propagation vector is k=(", sv::kv(1), ",", sv::kv(2), ",", sv::kv(3), ")"));
  const char* kname[3] = {"kx", "ky", "kz"};
  for (const auto& e : table) {
    std::string ex = get_fraction_2dig(e.p);
    bool found = ex.find("***/**") == std::string::npos;
    for (int i = 0; i < 3 && !found; ++i)
      if (std::fabs(sv::kv[static_cast<std::size_t>(i)]) > 0.001f) {
        const std::string t = get_fraction_2dig(e.p / sv::kv[static_cast<std::size_t>(i)]);
        if (t.find("***/**") == std::string::npos) {
          ex = std::string(trim_both(t)) + "." + kname[i];
          found = true;
        }
      }
    for (int i = 0; i < 3 && !found; ++i)
      for (std::size_t f = 0; f < fractions.size() && !found; ++f)
        if (std::fabs(sv::kv[static_cast<std::size_t>(i)]) > 0.001f) {
          const std::string t = get_fraction_2dig((e.p - fractions[f]) / sv::kv[static_cast<std::size_t>(i)]);
          if (t.find("***/**") == std::string::npos) {
            ex = std::string(trim_both(t)) + "." + kname[i] + "+" + std::string(fraction_texts[f]);
            found = true;
          }
        }
    ex = std::string(trim_both(ex));
    if (!ex.empty() && ex[0] == '+') ex = std::string(trim_both(ex.substr(1)));
    std::string l = ffmt("(a,a2,a,f8.5,a,f8.5,a,f8.5)", "  Phase factor: ", e.symbol, " = exp{2.pi.i.", e.p, "} = (",
                         std::cos(two_pi * e.p), ",", std::sin(two_pi * e.p));
    l.pop_back();
    l += found ? ")     Exponent(fraction 2pi) = " + ex : std::string(")  ");
    line_out(l);
  }

  for (int g = 1; g <= n; ++g) {
    sv::op_det(g) = determ_a_i(rotation_of_op(g));
    for (int nu = 1; nu <= nr; ++nu) {
      float re = 0, im = 0;
      for (int a = 1; a <= kp::irrep_dim(nu); ++a) {
        re += kp::irrep_mod(a, a, nu, g) * std::cos(two_pi * kp::irrep_phase(a, a, nu, g));
        im += kp::irrep_mod(a, a, nu, g) * std::sin(two_pi * kp::irrep_phase(a, a, nu, g));
      }
      kp::chi_re(nu, g) = re;
      kp::chi_im(nu, g) = im;
    }
  }
}

// ---- orbits ----

bool ret_per(int s, const vec3f& pos, int& j, vec3f& t) {
  const std::string letter = lattice_letter();
  for (j = 1; j <= sv::nat(s); ++j) {
    t = xyz_of(j, s) - pos;
    if (lattice_trans(t, letter)) return true;
  }
  j = sv::nat(s);
  t = xyz_of(j, s) - pos;
  const std::string w = ffmt("(a,3f8.4)", " => Warning! no returning vector found for atom at: ", pos(1), pos(2), pos(3));
  unit_write(unit_stdout, w);
  out(w);
  line_out(" subsequent calculations are wrong!!!");
  line_out(" => Check the list of atoms in your input file!");
  return false;
}

void genatoms(int cel, std::string_view name, const vec3f& pos, int s, int name_length) {
  const std::string nm(trim_right(name.substr(0, std::min<std::size_t>(static_cast<std::size_t>(name_length), name.size()))));
  for (int c = 1; c <= 3; ++c) sv::xyz(c, 1, s) = pos(c);
  sv::atom_label(1, s) = nm + "_1";
  sv::atom_op_text(1, s) = "(" + sv::op_symbol[0].str() + ")";
  sv::atom_op_symbol(1, s) = sv::op_symbol[0].str();
  int n = 1;
  const std::string letter = lattice_letter();
  for (int g = 2; g <= kp::n_ops_k; ++g) {
    vec3f x = image_of(g, pos);
    vec3f tau{};
    for (int i = 1; i <= 3; ++i) {
      while (x(i) < 0.0f) {
        x(i) += 1.0f;
        tau(i) += 1.0f;
      }
      while (x(i) >= 1.0f) {
        x(i) -= 1.0f;
        tau(i) -= 1.0f;
      }
    }
    if (letter != "P" && kp::spg.num_lattice > 1) {
      for (int c = 1; c < kp::spg.num_lattice; ++c) {
        const vec3f& cv = kp::spg.lattice_vectors[static_cast<std::size_t>(c)];
        const vec3f y = x - cv;
        if (y(1) >= 0 && y(2) >= 0 && y(3) >= 0) {
          x = y;
          tau = tau - cv;
          break;
        }
      }
    }
    bool repeated = false;
    for (int j = 1; j <= n && !repeated; ++j) repeated = lattice_trans(x - xyz_of(j, s), letter);
    if (repeated) continue;
    if (n >= symmetry_var::max_site_atoms) break;
    ++n;
    const std::string opsym(trim_right(sv::op_symbol[static_cast<std::size_t>(g - 1)].view().substr(0, 59)));
    if (cel == 0) {
      for (int c = 1; c <= 3; ++c) sv::xyz(c, n, s) = x(c);
      sv::atom_op_text(n, s) = "(" + opsym + ")" + " + " + std::string(trim_right(pack_string(frac_trans_1dig(tau))));
      sv::atom_op_symbol(n, s) = pack_string(get_symsymbi(rotation_of_op(g), tau + translation_of_op(g)));
    } else {
      const vec3f raw = x - tau;
      for (int c = 1; c <= 3; ++c) sv::xyz(c, n, s) = raw(c);
      sv::atom_op_text(n, s) = "(" + opsym + ")";
      sv::atom_op_symbol(n, s) = pack_string(get_symsymbi(rotation_of_op(g), translation_of_op(g)));
    }
    sv::atom_label(n, s) = nm + "_" + index_text(n);
  }
  sv::nat(s) = n;
}

bool determ_symmops(int s) {
  const vec3f p = xyz_of(1, s);
  const int na = sv::nat(s);
  std::vector<bool> found(static_cast<std::size_t>(na) + 1, false);
  int count = 0;
  const std::string letter = lattice_letter();
  for (int g = 1; g <= kp::n_ops_k && count < na; ++g) {
    const vec3f x = image_of(g, p);
    for (int j = 1; j <= na; ++j) {
      if (found[static_cast<std::size_t>(j)]) continue;
      const vec3f d = xyz_of(j, s) - x;
      if (!lattice_trans(d, letter)) continue;
      found[static_cast<std::size_t>(j)] = true;
      ++count;
      sv::atom_op_text(j, s) = "(" + sv::op_symbol[static_cast<std::size_t>(g - 1)].str() + ")" + " + " +
                               std::string(trim_right(pack_string(frac_trans_1dig(d))));
      sv::atom_op_symbol(j, s) = pack_string(get_symsymbi(rotation_of_op(g), d + translation_of_op(g)));
      break;
    }
  }
  if (count == na) return true;
  out("\n\n");
  out(ffmt("(a,i2)", " Fatal error: analysis for site ", s));
  for (int j = 1; j <= na; ++j)
    if (!found[static_cast<std::size_t>(j)])
      out(ffmt("(a,3f8.4,a,3f8.4,a)", " => The atom at (", sv::xyz(1, j, s), sv::xyz(2, j, s), sv::xyz(3, j, s),
               ") does not belong to the same sublattice as that of (", p(1), p(2), p(3), ")"));
  console(" => The program has finished with errors!");
  return false;
}

bool trans(int s) {
  out("\n\n");
  out(ffmt("(a,i2)", "     CALCULATIONS FOR SITE :", s));
  out("\n");
  const std::string eq(80, '='), dash(80, '-');
  line_out(eq);
  line_out("       Sym.Op.     Atoms Numbers, phases and returning Vectors");
  line_out("      Vector Rep.    Character(V)    Character(Perm)(r,i)  ChM ");
  line_out(eq);
  const int na = sv::nat(s);
  sv::atom_sign = text<48>();
  for (int g = 1; g <= kp::n_ops_k; ++g) {
    const int f = sv::polar ? 1 : sv::op_det(g);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) sv::rot_vec(i, j, g) = f * kp::op_rot(i, j, g);
    sv::perm_chi_re(g) = sv::perm_chi_im(g) = 0.0f;
    sv::vec_chi(g) = static_cast<float>(sv::rot_vec(1, 1, g) + sv::rot_vec(2, 2, g) + sv::rot_vec(3, 3, g));
    for (int j = 1; j <= na; ++j) {
      const vec3f x = image_of(g, xyz_of(j, s));
      int jp = 0;
      vec3f t;
      if (!ret_per(s, x, jp, t)) return false;
      sv::atom_perm(g, j) = jp;
      for (int c = 1; c <= 3; ++c) sv::atom_shift(c, g, j) = t(c);
      const float kt = sv::kv(1) * t(1) + sv::kv(2) * t(2) + sv::kv(3) * t(3);
      sv::atom_phase(g, j) = kt;
      float c = 0;
      if (sv::k_minus_k) {
        c = static_cast<float>(std::lround(std::cos(two_pi * kt)));
        if (c > 0) sv::atom_sign[static_cast<std::size_t>(j - 1)] = '+';
        if (c < 0) sv::atom_sign[static_cast<std::size_t>(j - 1)] = '-';
      }
      if (jp == j) {
        if (sv::k_minus_k) {
          sv::perm_chi_re(g) += c;
        } else {
          sv::perm_chi_re(g) += std::cos(-two_pi * kt);
          sv::perm_chi_im(g) += std::sin(-two_pi * kt);
        }
      }
    }
    // the operator's entry
    out(ffmt("(a,a10,a,a30,a,a30)", " ", kp::op_name[static_cast<std::size_t>(g - 1)].view(), ": ",
             sv::op_symbol[static_cast<std::size_t>(g - 1)].view(), " : ", padded(get_symkov(rotation_of_op(g)), 30)));
    for (int first = 1; first <= na; first += 4) {
      const int last = std::min(na, first + 3);
      std::string a = first == 1 ? "       Atoms:" + ffmt("(i11)", sv::atom_perm(g, first)).substr(0, 11)
                                 : std::string(11, ' ') + ffmt("(i13)", sv::atom_perm(g, first)).substr(0, 13);
      for (int j = first + 1; j <= last; ++j) a += ffmt("(i16)", sv::atom_perm(g, j)).substr(0, 16);
      line_out(a);
      std::string p;
      if (sv::k_minus_k) {
        p = "       Phase:          " + std::string(1, sv::atom_sign[static_cast<std::size_t>(first - 1)]);
        for (int j = first + 1; j <= last; ++j) p += std::string(15, ' ') + sv::atom_sign[static_cast<std::size_t>(j - 1)];
      } else {
        p = "       Phase:";
        for (int j = first; j <= last; ++j) p += ffmt("(f13.4,3x)", sv::atom_phase(g, j)).substr(0, 16);
      }
      line_out(p);
      std::string v = "      Vector:";
      for (int j = first; j <= last; ++j)
        v += "    " + ffmt("(3f4.1)", sv::atom_shift(1, g, j), sv::atom_shift(2, g, j), sv::atom_shift(3, g, j)).substr(0, 12);
      line_out(v);
    }
    mat3i rv;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) rv(i, j) = sv::rot_vec(i, j, g);
    line_out("      Vector Representation: " + padded(decodmatmag(rv), 19));
    if (sv::k_minus_k) {
      out("      Ch(V): " + wide_f(sv::vec_chi(g), 4, 1) + "  Chr(P): " + wide_f(sv::perm_chi_re(g), 4, 1) +
          "  Chr(T): " + wide_f(sv::perm_chi_re(g) * sv::vec_chi(g), 4, 1) + "\n");
    } else {
      out("      Ch(V): " + wide_f(sv::vec_chi(g), 6, 3) + " Chr(P): " + wide_f(sv::perm_chi_re(g), 6, 3) +
          " Chi(P): " + wide_f(sv::perm_chi_im(g), 6, 3) + " Chr(T): " + wide_f(sv::vec_chi(g) * sv::perm_chi_re(g), 6, 3) +
          " Chi(T): " + wide_f(sv::vec_chi(g) * sv::perm_chi_im(g), 6, 3) + "\n");
    }
    line_out(dash);
  }
  return true;
}

}  // namespace mod_irvanta
