// reflections_utilities: the reflection conditions of a group, read from its
// absences over a fixed catalogue of test sets (reflections_utilities_tables_data.cpp).
#include <mutex>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "reflections/reflections_utilities.h"

namespace {

// A text shorter than a name cannot match it, because substr stops at the end of s and the
// comparison then fails.
bool starts_with_any(std::string_view s, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (s.substr(0, n.size()) == n) return true;
  return false;
}

// Decides from crystal system, lattice family and Laue class whether a condition is tried at all.
// An orthorhombic group passes g1, g2 and g5 but not g3 or g4; a gate outside the list is closed.
bool gate_holds(int gate, const space_group& g) {
  const std::string_view cs = g.crystal_system.view();
  const bool hex_family = g.lattice_symbol[0] == 'h';
  switch (gate) {
    case gate_g0: return true;
    case gate_g1: return starts_with_any(cs, {"Monoclinic", "Orthorhombic", "Tetragonal", "Cubic"});
    case gate_g2: return starts_with_any(cs, {"Orthorhombic", "Cubic"});
    case gate_g3: return starts_with_any(cs, {"Tetragonal", "Cubic"});
    case gate_g4: return starts_with_any(cs, {"Cubic"});
    case gate_g5: return starts_with_any(cs, {"Monoclinic", "Orthorhombic", "Cubic"});
    case gate_h: return hex_family;
    // Three characters are compared, so 6/mmm passes as well as 6/m.
    case gate_h6: return hex_family && g.laue_class.sub(1, 3) == "6/m";
  }
  return false;
}

// The remainder in 0..m-1 for either sign of a, with m > 0. In C++ -1 % 3 is -1, and the added m
// turns it into 2.
int floor_mod(int a, int m) { return ((a % m) + m) % m; }

// True when every reflection of the condition's test set is absent.
bool test_holds(const ref_condition& c, const space_group& g) {
  // A free parameter runs from -6 to 6; one that is not free stays at 0, so its loop runs once.
  const int lo[3] = {c.free[0] ? -6 : 0, c.free[1] ? -6 : 0, c.free[2] ? -6 : 0};
  const int hi[3] = {c.free[0] ? 6 : 0, c.free[1] ? 6 : 0, c.free[2] ? 6 : 0};
  for (int a = lo[0]; a <= hi[0]; ++a)
    for (int b = lo[1]; b <= hi[1]; ++b)
      for (int d = lo[2]; d <= hi[2]; ++d) {
        const int v[3] = {a, b, d};
        vec3i h;
        // Row j of zone builds index j from the parameters, so two equal rows keep two indices
        // equal, as in hhl.
        for (int j = 0; j < 3; ++j) h[j] = c.zone[j][0] * v[0] + c.zone[j][1] * v[1] + c.zone[j][2] * v[2];
        if (h == vec3i{}) continue;
        bool in_set;
        // Modulus 0 marks the parity test: the set is the reflections of mixed parity. 1 1 0 is in
        // it, 1 1 1 is not.
        if (c.modulus == 0) {
          const int p = floor_mod(h[0], 2);
          in_set = floor_mod(h[1], 2) != p || floor_mod(h[2], 2) != p;
        } else {
          in_set = floor_mod(c.form[0] * v[0] + c.form[1] * v[1] + c.form[2] * v[2], c.modulus) != 0;
        }
        // One present reflection refutes the condition. Reflections outside the set are not looked
        // at, so a group that obeys l=4n also passes a test for l=2n.
        if (in_set && !hkl_absenti(h, g)) return false;
      }
  return true;
}

// The numbers of one section's conditions that hold, in report order.
std::vector<int> section_found(int section, const space_group& g) {
  std::vector<int> found;
  std::vector<bool> held(num_ref_conditions + 1, false);
  for (const ref_condition& c : ref_condition_table) {
    if (c.section != section || !gate_holds(c.gate, g)) continue;
    // A condition that shares takes the result of the one it names. That one must stand earlier in
    // the table and in the same section, because held starts out false on each call.
    const bool ok = c.shares ? held[static_cast<std::size_t>(c.shares)] : test_holds(c, g);
    if (!ok) continue;
    held[static_cast<std::size_t>(c.number)] = true;
    found.push_back(c.number);
  }
  return found;
}

struct section_texts {
  const char* title;
  int underline;
  const char* closing;
};

constexpr section_texts sections[3] = {
    {" >>> Integral reflections conditions for centred lattices:", 58, "     =====>>> no general reflection condition"},
    {" >>> Zonal reflections conditions for glide planes:", 51, "     =====>>> no zonal reflection condition"},
    {" >>> Serial reflections conditions for screw axes:", 51, "     =====>>> no serial reflection condition"},
};

// Section must be 1 to 3, as it indexes the titles; without a unit nothing is written.
void write_section(int section, const space_group& g, std::optional<int> unit) {
  const std::vector<int> found = section_found(section, g);
  if (!unit) return;
  const section_texts& t = sections[section - 1];
  std::string out;
  out += "  \n";
  out += std::string(" ") + t.title + "\n";
  out += " " + std::string(static_cast<std::size_t>(t.underline), '-') + "\n";
  out += "  \n";
  for (int n : found)
    out += ffmt("(5x,'#',i2,': ',a)", n, ref_cond_texts[static_cast<std::size_t>(n - 1)]);
  if (found.empty()) out += std::string(" ") + t.closing + "\n";
  unit_write(*unit, out);
}

}  // namespace

void init_ref_cond() {
  // write_section looks a text up by number - 1, so row i of the table has to carry number i + 1.
  for (int i = 0; i < num_ref_conditions; ++i) ref_cond_texts[static_cast<std::size_t>(i)] = ref_condition_table[i].text;
}

// These three print from ref_cond_texts without filling it, so init_ref_cond or search_extinctions
// has to run first.
void integral_conditions(const space_group& g, std::optional<int> unit) { write_section(1, g, unit); }
void glide_planes_conditions(const space_group& g, std::optional<int> unit) { write_section(2, g, unit); }
void screw_axis_conditions(const space_group& g, std::optional<int> unit) { write_section(3, g, unit); }

void search_extinctions(const space_group& g, std::optional<int> unit) {
  // The acquire pairs with the release below: a thread that sees true also sees the filled texts.
  if (!ref_cond_ready.load(std::memory_order_acquire)) {
    static std::mutex m;  // the first calls of two threads fill the texts once
    std::lock_guard<std::mutex> lock(m);
    // A thread that waited for the lock finds the flag set here and does not fill again.
    if (!ref_cond_ready.load(std::memory_order_relaxed)) {
      init_ref_cond();
      ref_cond_ready.store(true, std::memory_order_release);
    }
  }
  integral_conditions(g, unit);
  glide_planes_conditions(g, unit);
  screw_axis_conditions(g, unit);
}

// Returns numbers only, so the texts need not be filled; the order is section by section, then
// table order.
std::vector<int> reflection_conditions_found(const space_group& g) {
  std::vector<int> all;
  for (int s = 1; s <= 3; ++s) {
    const std::vector<int> f = section_found(s, g);
    all.insert(all.end(), f.begin(), f.end());
  }
  return all;
}
