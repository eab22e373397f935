// dunsolo_bonds: the bond fragment drawn in the isosurface view, read from
// the job's ".enl" file and placed in Cartesian coordinates.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>

#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/dunsolo_sections.h"
#include "map_workbench/menu_plot.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/io_messages.h"

namespace dunsolo {

namespace {

// Reads a bond fragment, checks it against the atom list and symmetry operators, and turns it into
// centred Cartesian positions. calculate_bonds drives the path: the parsed entries go into the
// shared plot state as fractional coordinates, which init_molecular_coord then converts. Parsing
// errors come back as text, and the plot state is then left untouched.
std::string at_line(const std::string& what, long line) { return what + " on line " + std::to_string(line); }

}  // namespace

// Splits all lines into numbers first, then validates them. The line "3 1 2 4 5" means atom 3
// under operator 1 with 2 bonds, to entries 4 and 5, all numbered from 1. After a validation
// error, out still holds the entries before the bad line.
std::string read_bond_fragment(std::istream& in, int natoms, int nops, std::vector<bond_entry>& out) {
  struct numbered {
    long line;
    std::vector<long> v;
  };
  std::vector<numbered> lines;
  std::string l;
  long n = 0;
  while (std::getline(in, l)) {
    ++n;
    const std::size_t a = l.find_first_not_of(" \t\r");
    // Skipped lines still advance n, so messages give the true file line, but they take no entry
    // number.
    if (a == std::string::npos || l[a] == '!') continue;
    numbered e{n, {}};
    const char* p = l.c_str() + a;
    while (*p) {
      while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
      if (!*p) break;
      char* end = nullptr;
      const long v = std::strtol(p, &end, 10);
      // Parsing must stop at a blank or the end of the line: "1.5" stops at the point and is
      // refused.
      if (end == p || (*end && *end != ' ' && *end != '\t' && *end != '\r'))
        return at_line("The bond fragment holds a word that is not a whole number", n);
      e.v.push_back(v);
      p = end;
    }
    lines.push_back(std::move(e));
  }
  // Entries counted first: bonded entry numbers are checked against them.
  const long entries = static_cast<long>(lines.size());
  out.clear();
  for (const numbered& e : lines) {
    if (e.v.size() < 3) return at_line("A bond-fragment entry needs an atom, an operator and a bond count", e.line);
    if (e.v[0] < 1 || e.v[0] > natoms) return at_line("Atom number out of the map's atom list", e.line);
    if (e.v[1] < 1 || e.v[1] > nops) return at_line("Operator number out of the space group", e.line);
    // The limit matches the 12 slots of a mol_bonds row: atom, count and up to ten bonded entries.
    if (e.v[2] < 0 || e.v[2] > 10) return at_line("More than 10 bonds (or fewer than none)", e.line);
    if (static_cast<long>(e.v.size()) < 3 + e.v[2]) return at_line("Fewer bonded entries than the bond count", e.line);
    bond_entry b;
    b.atom = static_cast<int>(e.v[0]);
    b.op = static_cast<int>(e.v[1]);
    for (std::size_t k = 3; k < 3 + static_cast<std::size_t>(e.v[2]); ++k) {  // numbers after them unused
      if (e.v[k] < 1 || e.v[k] > entries) return at_line("Bonded entry out of the fragment", e.line);
      b.bonded.push_back(static_cast<int>(e.v[k]));
    }
    out.push_back(std::move(b));
  }
  return {};
}

void calculate_bonds() {
  std::string code = job.code_name;
  while (!code.empty() && code.back() == ' ') code.pop_back();
  std::ifstream in(code + ".enl");
  // The fragment is optional, so a file that does not open passes without a message.
  if (!in) return;
  std::vector<bond_entry> entries;
  const std::string wrong = read_bond_fragment(in, maps.map_atoms.natoms, job.job_spg.multiplicity, entries);
  if (!wrong.empty()) {
    error_message(wrong + " of " + code + ".enl");
    return;
  }
  if (entries.empty()) return;
  plot_state& p = plot;
  p.mol_bonds.assign(entries.size(), {});
  p.mol_frac.assign(entries.size(), {});
  for (std::size_t e = 0; e < entries.size(); ++e) {
    std::array<int, 12>& b = p.mol_bonds[e];
    b[0] = entries[e].atom;
    b[1] = static_cast<int>(entries[e].bonded.size());
    for (std::size_t k = 0; k < entries[e].bonded.size(); ++k) b[2 + k] = entries[e].bonded[k];
    // Operators are numbered from 1 but stored from 0, hence the subtraction; the atom number is
    // passed unchanged.
    const vec3f x = applyso(job.job_spg.ops[static_cast<std::size_t>(entries[e].op - 1)],
                            maps.map_atoms(entries[e].atom).x);
    p.mol_frac[e] = {x[0], x[1], x[2]};
  }
  init_molecular_coord();
  p.molecular_view = 1;
}

void init_molecular_coord() {
  plot_state& p = plot;
  const std::size_t n = p.mol_frac.size();
  // Also keeps the mean below from dividing by zero.
  if (n == 0) return;
  p.mol_cart.assign(n, {});
  std::array<float, 3> sum{};
  for (std::size_t e = 0; e < n; ++e) {
    frac2orth(p.mol_frac[e][0], p.mol_frac[e][1], p.mol_frac[e][2], p.mol_cart[e][0], p.mol_cart[e][1], p.mol_cart[e][2]);
    for (std::size_t k = 0; k < 3; ++k) sum[k] += p.mol_cart[e][k];
  }
  // The centre is the plain mean of the positions, without weights; subtracting it puts the
  // fragment around the origin.
  for (std::size_t k = 0; k < 3; ++k) p.iso_centre[k] = sum[k] / static_cast<float>(n);
  float x0 = 3.4e38f, x1 = -3.4e38f, y0 = 3.4e38f, y1 = -3.4e38f;
  for (auto& c : p.mol_cart) {
    for (std::size_t k = 0; k < 3; ++k) c[k] -= p.iso_centre[k];
    x0 = std::min(x0, c[0]), x1 = std::max(x1, c[0]), y0 = std::min(y0, c[1]), y1 = std::max(y1, c[1]);
  }
  // Adds a fifth of the extent on each side: x from -2 to 3 gives a margin of 1 and limits of -3
  // and 4.
  const float rx = 0.2f * std::fabs(x1 - x0), ry = 0.2f * std::fabs(y1 - y0);
  p.sec_cart[0] = x0 - rx;
  p.sec_cart[2] = x1 + rx;
  p.sec_cart[3] = y0 - ry;
  p.sec_cart[5] = y1 + ry;
}

}  // namespace dunsolo
