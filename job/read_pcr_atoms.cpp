// read_pcr_mod: the atoms of a phase and the multiple-cell lines that close
// them. The form of the atom lines follows the phase's Jbt; this file reads
// and writes the crystal-structure form (Jbt 0, 2, -2) with its form-factor
// lines and SASH records. The rigid-body form (Jbt +-4) and the magnetic forms
// (every other Jbt) branch off in read_phatom and write_phatom.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

std::string fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

// Each line of a text of several lines.
void put_lines(const std::string& s) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = s.find('\n', start);
    pcr_put(std::string_view(s).substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return;
    start = nl + 1;
  }
}

// The first record of phase k in the atom table, less one.
int atom_base(int k) {
  int n = 0;
  for (int q = 1; q < k; ++q) n += std::max(0, job.phase(q).Nat);
  return n;
}

void warn(std::string_view prefix, const text<4>& label, std::string_view suffix) {
  mess_cons(text<80>(std::string(prefix) + std::string(label.view()) + std::string(suffix)).view());
}

bool values_line(std::string_view templ, std::string_view what, pcr_atom& a, int first, bool codes) {
  pcr_fields f;
  if (!read_fields_line(templ, what, f)) return false;
  for (std::size_t i = 0; i < templ.size(); ++i) {
    const int slot = first + static_cast<int>(i);
    if (codes) a.code(slot) = f.f(i);
    else a.value(slot) = f.f(i);
  }
  return true;
}

bool read_betas(pcr_atom& a) {
  if (!values_line("ffffff", "beta11 beta22 beta33 beta12 beta13 beta23", a, 13, false)) return false;
  for (int s = 13; s <= 18; ++s)
    if (std::fabs(a.value(s)) > 0.5f) warn(" Warning!!, Some anisotropic Beta of atom ", a.Atom, " exceeds 0.5!");
  return values_line("ffffff", "codes of the six betas", a, 13, true);
}

bool read_sash(int k, pcr_atom& a) {
  if (job.n_sash >= max_sash) {
    pcr_fail({fl(ffmt("(A,I3,A,I3)", " Too many SASH atoms: Phase ", k, " # limited to: ", max_sash)), pcr_at_line()});
    return false;
  }
  sash_record& r = job.sash(++job.n_sash);
  a.Spc = job.n_sash;
  pcr_fields f;
  if (!read_fields_line("4ifffffffff", "SASH type (ylmp or klj), number of entries, local-frame matrix", f)) return false;
  r.type = f.s(0);
  r.count = f.i(0);
  double sum = 0;
  for (int e = 1; e <= 9; ++e) {
    r.matrix(e) = f.f(static_cast<std::size_t>(e));
    sum += std::fabs(r.matrix(e));
  }
  if (std::lround(sum) == 0) r.matrix(1) = r.matrix(5) = r.matrix(9) = 1.0f;
  lcase(r.type);
  if (r.count > 12 || r.count < 0) {
    pcr_fail({fl(ffmt("(A,I6,A)", " Number of SASH entries:", r.count, " # limited to: 12")), pcr_at_line()});
    return false;
  }
  if (r.type == "ylmp") {
    if (r.count == 0) return true;
    if (!read_fields_line(std::string(36, 'i'), "the ylmp triples of the SASH atom", f)) return false;
    for (int e = 1; e <= r.count; ++e)
      for (int c = 1; c <= 3; ++c) r.entries(e)(c) = f.i(static_cast<std::size_t>(3 * (e - 1) + c - 1));
    return true;
  }
  if (r.type == "klj") {
    // Eleven pairs a line, as written.
    for (int first = 1; first <= r.count; first += 11) {
      if (!read_fields_line(std::string(22, 'i'), "the klj pairs of the SASH atom", f)) return false;
      for (int e = first; e <= r.count && e < first + 11; ++e)
        for (int c = 1; c <= 2; ++c) r.entries(e)(c) = f.i(static_cast<std::size_t>(2 * (e - first) + c - 1));
    }
    return true;
  }
  pcr_fail({" Error in the type of SASH! allowed types: ylmp or klj ! "});
  return false;
}

// The crystal-structure form of the atoms of phase k.
void read_crystal_atoms(int k, int nat) {
  pcr_phase& ph = job.phase(k);
  const int base = atom_base(k);
  for (int i = 1; i <= nat; ++i) {
    pcr_atom& a = job.atom(base + i);
    pcr_fields f;
    if (!read_fields_line("44fffffiiii", "Atom Typ X Y Z Biso Occ In Fin N_t Spc", f)) return;
    a.Atom = f.s(0);
    a.Typ = f.s(1);
    for (int s = 1; s <= 5; ++s) a.value(s) = f.f(static_cast<std::size_t>(s - 1));
    a.In = f.i(5);
    a.Fin = f.i(6);
    a.N_t = f.i(7);
    a.Spc = f.i(8);
    if (const std::size_t h = pcr_line.find('#'); h != std::string::npos) a.comment = pcr_line.substr(h);
    if (ph.layer_axis == 0)
      for (int s = 1; s <= 3; ++s)
        if (std::fabs(a.value(s)) > 1.2f) warn(" Warning!!, Fractional coordidate of atom ", a.Atom, " exceeds 1.2!");
    if (a.value(4) < -1.0f) warn(" Warning!!, Isotropic temperature factor of atom ", a.Atom, " is strongly negative !");
    if (a.value(5) < 0.0f) warn(" Warning!!, Occupation factor of atom ", a.Atom, " is negative !");
    if (!values_line("fffff", "codes of X Y Z Biso Occ", a, 1, true)) return;
    const int nt = std::abs(a.N_t);
    if (nt == 2) {
      if (!read_betas(a)) return;
    } else if (nt == 4 || nt == 5) {
      for (int first : {19, 26}) {
        if (!values_line("fffffff", "seven form-factor parameters", a, first, false)) return;
        if (!values_line("fffffff", "codes of the seven form-factor parameters", a, first, true)) return;
      }
      if (a.Typ == "SASH" && !read_sash(k, a)) return;
      if (nt == 5 && !read_betas(a)) return;
    }
    if (std::abs(ph.Jbt) == 2)
      for (int s = 1; s <= atom_slots; ++s) a.code(s) = 0;
  }
}

void read_multiple_cell(int k) {
  pcr_phase& ph = job.phase(k);
  ph.mcell_matrix = mat3f::identity();
  ph.mcell_origin = vec3f{};
  if (ph.Jdi != 2 && ph.Jdi != -2) return;
  for (int r = 1; r <= 3; ++r) {
    pcr_fields f;
    if (!read_fields_line("ffff", "a row of the multiple-cell matrix and an origin component", f)) return;
    for (int c = 1; c <= 3; ++c) ph.mcell_matrix(r, c) = f.f(static_cast<std::size_t>(c - 1));
    ph.mcell_origin(r) = f.f(3);
  }
}

// ---- Writing ----

// The lines below are written with their numbers kept apart (ffmt_apart): a
// value too wide for its field, or one that would run into the number before
// it, takes the narrowest field with a blank before it, which the reader's
// templates take back; lines whose values fit are the layouts' own.
std::string values_text(const pcr_atom& a, int first, int n, bool codes, const char* layout_last) {
  std::vector<float> v;
  for (int i = 0; i < n; ++i) v.push_back(codes ? a.code(first + i) : a.value(first + i));
  const std::string layout =
      "(" + (n > 1 ? std::to_string(n - 1) + (codes ? "F9.2," : "F9.5,") : std::string()) + layout_last + ")";
  return fl(ffmt_apart(layout, v));
}

void write_betas(const pcr_atom& a, bool tagged) {
  pcr_put("  " + values_text(a, 13, 6, false, "(F10.5)") + (tagged ? " <- Betas 11,22,33,12,13,21" : ""));
  pcr_put("  " + values_text(a, 13, 6, true, "(F10.2)"));
}

void write_sash(int record) {
  if (record < 1 || record > max_sash) return;
  const sash_record& r = job.sash(record);
  std::vector<float> m;
  for (int e = 1; e <= 9; ++e) m.push_back(r.matrix(e));
  pcr_put(fl(ffmt_apart("(A4,I3,9F8.4)", std::string(r.type.view()), r.count, m)));
  const int n = std::min(std::max(r.count, 0), 12);
  const bool ylmp = r.type == "ylmp";
  if (!ylmp && !(r.type == "klj")) return;
  const int per_line = ylmp ? 12 : 11;
  std::string line;
  for (int e = 1; e <= n; ++e) {
    if (ylmp) line += " " + fl(ffmt("(3I3)", r.entries(e)(1), r.entries(e)(2), r.entries(e)(3)));
    else line += "  " + fl(ffmt("(2I3)", r.entries(e)(1), r.entries(e)(2)));
    if (e % per_line == 0 || e == n) {
      pcr_put(line);
      line.clear();
    }
  }
}

void write_crystal_atoms(int k) {
  pcr_phase& ph = job.phase(k);
  const int base = atom_base(k);
  pcr_put(std::string("!Atom Typ       X        Y        Z     Biso") + "       Occ     In Fin N_t Spc /Codes");
  if (ph.atom_line_kind != 0)
    pcr_put(std::string("!    beta11   beta22   beta33   beta12") + "   beta13   beta23  /Codes");
  // The five layer factors: the layer axis's coordinate in cell lengths.
  float factor[6] = {0, 1, 1, 1, 1, 1};
  // Until the phase's cell is known the coordinate is written as held.
  if (ph.layer_axis >= 1 && ph.layer_axis <= 3 && ph.cell_kept != 0)
    factor[ph.layer_axis] = ph.cell.cell_lengths(ph.layer_axis);
  for (int i = 1; i <= ph.Nat && base + i <= max_atoms; ++i) {
    pcr_atom& a = job.atom(base + i);
    float v[6];
    for (int s = 1; s <= 5; ++s) v[s] = a.value(s) * factor[s];
    put_lines(fl(ffmt_apart("(A4,1x,a4,2X,4F9.5,f10.5,3I4,i5,2x,a/11X,4F9.2,f10.2)", std::string(a.Atom.view()),
                    std::string(a.Typ.view()), v[1], v[2], v[3], v[4], v[5], a.In, a.Fin, a.N_t, a.Spc,
                    std::string(a.comment.view()), a.code(1), a.code(2), a.code(3), a.code(4), a.code(5))));
    const int nt = std::abs(a.N_t);
    if (nt == 2) {
      write_betas(a, false);
    } else if (nt == 4 || nt == 5) {
      pcr_put("! Form-factor refinable parameters");
      for (int first : {19, 26}) {
        std::vector<float> vs, cs;
        for (int s = first; s < first + 7; ++s) {
          vs.push_back(a.value(s));
          cs.push_back(a.code(s));
        }
        pcr_put(fl(ffmt_apart("(7F10.4)", vs)));
        pcr_put(fl(ffmt_apart("(7F10.2)", cs)));
      }
      if (a.Typ == "SASH") {
        ++job.n_sash;
        // The record the atom names (copies and deletions of phases keep
        // it); an atom that names none takes the next one in turn.
        write_sash(a.Spc >= 1 && a.Spc <= max_sash ? a.Spc : job.n_sash);
      }
      if (nt == 5) write_betas(a, true);
    }
  }
}

}  // namespace

bool phase_has_atom_block(int k) {
  const int jbt = std::abs(job.phase(k).Jbt);
  return !(jbt == 3 || (jbt == 2 && job.phase(k).Nat == 0));
}

void read_phatom(int k, int& s) {
  const int jbt = job.phase(k).Jbt;
  // The form of the atom lines; a phase without atoms has none.
  if (s > 0) switch (jbt) {
    case 0:
    case 2:
    case -2:
      read_crystal_atoms(k, s);
      break;
    case 4:
    case -4:
      read_rigid_atoms(k);
      break;
    default:  // magnetic atoms: Jbt 1, 5, 10, 15 and every other value
      read_magnetic_atoms(k);
      break;
  }
  if (findfmt_error != 0) return;
  read_multiple_cell(k);
}

void write_phatom(int k) {
  pcr_phase& ph = job.phase(k);
  if (ph.Nat > 0) {
    switch (ph.Jbt) {
      case 0:
      case 2:
      case -2:
        write_crystal_atoms(k);
        break;
      case 4:
      case -4:
        write_rigid_atoms(k);
        break;
      default:  // magnetic atoms
        write_magnetic_atoms(k);
        break;
    }
  }
  // Written whenever they are read (also for a phase without atoms).
  if ((ph.Jdi == 2 || ph.Jdi == -2) && phase_has_atom_block(k)) {
    pcr_put("! Multiple Cell Transformation (origin in old cell)");
    pcr_put(ph.Jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                        : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
    for (int r = 1; r <= 3; ++r)
      pcr_put(fl(ffmt("(3F6.1,F9.4)", ph.mcell_matrix(r, 1), ph.mcell_matrix(r, 2), ph.mcell_matrix(r, 3),
                      ph.mcell_origin(r))));
  }
}
