// read_pcr_mod: the profile block of a phase, one per contributing pattern
// (scale, shape, cell, preferred orientation, asymmetry), the microstructure
// lines that continue it (shifts, size, strain, further parameters), and the
// completion of the cell into the reciprocal metric coefficients.
//
// The reader and the writer share one condition for every line: where the two
// sides of the layout disagreed, the reader's condition rules (Nor above 3
// writes no multi-axial lines; Sol other than 1 writes no shift lines; the
// size lines only when Str is below 2 or 4; the Lorentzian strain only with a
// Strain-Model), except where the reader had no layout: the time-of-flight
// orientation line holds six fields for every Npr, and no harmonic size lines
// are read or written for |Size-Model| 23 or more (other than 30).
#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "job/instrumental_resolution.h"
#include "job/pcr_line_fields.h"
#include "job/quorvel_codes.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace {

// Whether a b c alpha beta gamma (degrees) make a cell: finite positive
// edges, angles strictly between 0 and 180 and a metric that spans a volume.
// Six zeros are a cell not given yet (what the editor writes for a phase
// whose cell is still to be typed), and pass.
bool cell_spans_a_volume(float a, float b, float c, float alpha, float beta, float gamma) {
  // This test comes first because the edge loop below would refuse a zero edge. Six zeros must all
  // be exact: a cell with one edge typed and the rest zero goes on to the full checks and fails.
  if (a == 0.0f && b == 0.0f && c == 0.0f && alpha == 0.0f && beta == 0.0f && gamma == 0.0f) return true;
  // Writing the test as !(e > 0) refuses zero and negative edges; an infinite edge would pass that
  // comparison, so isfinite is needed as well.
  for (float e : {a, b, c})
    if (!std::isfinite(e) || !(e > 0.0f)) return false;
  for (float g : {alpha, beta, gamma})
    if (!std::isfinite(g) || !(g > 0.0f) || !(g < 180.0f)) return false;
  constexpr double to_rad = 3.14159265358979323846 / 180.0;
  const double ca = std::cos(alpha * to_rad), cb = std::cos(beta * to_rad), cg = std::cos(gamma * to_rad);
  // This is the squared volume of a cell with unit edges. Three right angles give 1. Angles 120,
  // 120, 120 give 1 - 0.75 - 0.25 = 0, a flat cell, and 60, 60, 150 give about -0.68, which no
  // three vectors can form. The small tolerance keeps rounding from letting a flat cell through.
  return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-10;
}

#include "job/read_pcr_micro_tables.inc"

void put(std::string_view s) { pcr_put(s); }

// The 24 scale factors (integrated intensities) and the slots of the domain
// fractions F(1)..F(23).
constexpr std::array<int, 24> scale_slots = {1, 2, 3, 4, 5, 12, 20, 21, 22, 23, 24, 25,
                                             26, 27, 28, 29, 30, 31, 32, 33, 34, 36, 37, 38};
// Index 0 of the table is the overall scale (slot 1), so F(i) sits at index i without an offset:
// F(1) is slot 2, F(5) is slot 12 and F(6) jumps to slot 20. The slots are not contiguous, so
// fractions cannot be reached by adding to a base slot.
int fraction_slot(int i) { return scale_slots[static_cast<std::size_t>(i)]; }  // F(i), i = 1..23

// The block of integrated intensities: |Irf| 4, or any calculation other than
// a powder profile. The reader gives every phase of a job with Cry 1 to 3 Irf 4
// before its blocks are read, so such a job is written in that form whatever
// Irf it holds in memory (a job whose Cry was changed after it was read).
bool integrated_case(int k, int p) { return std::abs(job.phase(k).pat(p).Irf) == 4 || job.Cry != 0; }

// Linear search by model number. A model without an entry gives a null pointer, which the shift
// and strain branches use to mean that no coefficient lines exist for it.
const micro_table* find_table(const micro_table* first, std::size_t n, int model) {
  for (std::size_t i = 0; i < n; ++i)
    if (first[i].model == model) return first + i;
  return nullptr;
}
// Takes the length from the array type, so a table can gain entries without any change at the
// calls.
template <std::size_t N>
const micro_table* find_table(const micro_table (&t)[N], int model) {
  return find_table(t, N, model);
}

// The reader's template of a strain group.
int strain_template_count(int model, bool harmonic) {
  // The number of real fields in the template, which need not equal the number of coefficients in
  // the group: the group's count decides how many are stored. A result of 0 tells read_micro to
  // choose 5 fields for the first group and 4 for later ones.
  if (model == 1 || model == 13 || model == 14) return 5;
  if (model == 3) return 6;
  if (model >= 4 && model <= 7) return 4;
  if (model >= 8 && model <= 12) return harmonic ? 4 : 3;
  return 0;  // 2 and -2: by group
}

// ---- Writing helpers ----

// The writers keep their numbers apart (ffmt_apart): a value too wide for its
// field, or one that would run into the number before it, takes the narrowest
// field with a blank before it, which the reader's templates take back; lines
// whose values fit are the layouts' own. A run of slots is one layout.
std::string cat(std::string_view layout, pcr_phase_pattern& pp, const std::vector<int>& slots, bool codes) {
  // The layout describes one number and is repeated once per slot: "(F10.5)" with three slots
  // becomes "(3(F10.5))". The outer parentheses are stripped first so that they are not doubled.
  // The repeat count is held at 1 or more because a zero repeat is not a valid format, even if the
  // slot list is empty.
  std::vector<float> v;
  for (int j : slots) v.push_back(codes ? pp.profile_code(j) : pp.profile_value(j));
  std::string_view inner = layout;
  if (inner.size() >= 2 && inner.front() == '(' && inner.back() == ')') inner = inner.substr(1, inner.size() - 2);
  return pcr_fl(ffmt_apart("(" + std::to_string(std::max<std::size_t>(v.size(), 1)) + "(" + std::string(inner) + "))", v));
}

// The counterpart of read_pair: values first, then codes, both in the order of the slot list. The
// list given here must match the one the reader uses for the same line, or parameters change
// places when a written file is read again.
void pair(pcr_phase_pattern& pp, const std::vector<int>& slots, std::string_view vl, std::string_view cl,
          std::string_view after_values = {}) {
  put(cat(vl, pp, slots, false) + std::string(after_values));
  put(cat(cl, pp, slots, true));
}

// Consecutive slots, first included: run(21, 5) is 21, 22, 23, 24, 25. A count of zero or less
// gives an empty list.
std::vector<int> run(int first, int n) {
  std::vector<int> s;
  for (int j = 0; j < n; ++j) s.push_back(first + j);
  return s;
}

// ---- Reading helpers ----

// A values line and a codes line into the slots.
bool read_pair(pcr_phase_pattern& pp, const std::vector<int>& slots, std::string_view tv, std::string_view tc,
               std::string_view what, int required = 0) {
  // The values are stored before the codes line is read, so a failure on the second line leaves
  // the new values beside the old codes. Callers stop reading on false. The required argument is
  // the number of fields that must be present on each of the two lines; with the default of 0 none
  // is demanded here.
  pcr_fields f;
  if (!read_fields_line(tv, what, f, required)) return false;
  for (std::size_t j = 0; j < slots.size(); ++j) pp.profile_value(slots[j]) = f.f(j);
  if (!read_fields_line(tc, std::string("codes of ") + std::string(what), f, required)) return false;
  for (std::size_t j = 0; j < slots.size(); ++j) pp.profile_code(slots[j]) = f.f(j);
  return true;
}

// A negative count is turned into an empty template, since converting it to an unsigned size would
// ask for an enormous string.
std::string fs(int n) { return std::string(static_cast<std::size_t>(n < 0 ? 0 : n), 'f'); }

float squared_length(const cellx_store& c, float h, float k, float l) {
  // The cross terms come in the order kl, hl, hk and carry no factor 2 here, so coefficients 4 to
  // 6 must already contain it. For a cubic cell with a = 4 the first three are 0.0625 and the rest
  // 0, and (1 1 0) gives 0.125. A zero vector gives 0.
  const auto& g = c.derived;
  return g(1) * h * h + g(2) * k * k + g(3) * l * l + g(4) * k * l + g(5) * h * l + g(6) * h * k;
}

// The layer coordinate (X, Y or Z; X0, Y0 or Z0 of rigid-body heads) that the
// writer multiplies by the cell length is held as a fraction: divided once,
// when the phase's first cell is complete.
void layer_coordinates_to_fractions(int k) {
  pcr_phase& ph = job.phase(k);
  const int axis = ph.layer_axis;
  // An axis outside 1 to 3 means there is no layer coordinate to convert. The length test below
  // also leaves the atoms alone while the cell is still zero, which avoids a division by zero.
  if (axis < 1 || axis > 3) return;
  const float length = ph.cell.cell_lengths[axis - 1];
  if (!(length > 0.0f)) return;
  // The atoms of all phases share one list, so phase k begins after the atoms of the phases before
  // it: with 5 and 3 atoms in phases 1 and 2, phase 3 starts at atom 9. The Nat of every earlier
  // phase must therefore be final by now.
  int base = 0;
  for (int n = 1; n < k; ++n) base += job.phase(n).Nat;
  const int jbt = ph.Jbt;
  const bool rigid = std::abs(jbt) == 4;
  const bool magnetic_full = std::abs(jbt) == 10 || std::abs(jbt) == 15;
  if (magnetic_full) return;
  for (int i = 1; i <= ph.Nat && base + i <= max_atoms; ++i) {
    pcr_atom& a = job.atom(base + i);
    // In a rigid-body phase the slot depends on the kind of atom. A free atom holds the coordinate
    // in value 1 to 3, the first atom of a body holds it in value 12 to 14, and the remaining
    // atoms are left untouched.
    if (rigid) {
      if (is_free(a.Atom.view())) a.value(axis) /= length;
      else if (is_first(a.Atom.view())) a.value(11 + axis) /= length;
    } else {
      a.value(axis) /= length;
    }
  }
}

// ---- The cell check file of a phase with reflections given in a file ----

bool check_cell_file(int k, int p) {
  // True means that reading may go on, not that a cell was found: a file that is too short, has no
  // CELL: on its second line or has an unreadable list keeps the typed cell. A file that cannot be
  // opened is the one case that returns false.
  const std::string name(hkl_file(k)(p).trimmed());
  std::ifstream in(name);
  if (!in) {
    const std::string text = " => Error opening the file " + name + " when checking cell parameters";
    stop_cond(text, 1);
    pcr_fail({text.substr(0, 132), pcr_at_line()});
    return false;
  }
  std::string first, second;
  if (!std::getline(in, first) || !std::getline(in, second)) return true;
  const std::size_t at = second.find("CELL:");
  if (at == std::string::npos) return true;
  float c[6] = {};
  if (read_list_reals(std::string_view(second).substr(at + 5), std::span<float>(c, 6)) != list_status::ok) return true;
  pcr_phase_pattern& pp = job.phase(k).pat(p);
  // The differences of edges and angles are summed without weights. If the file has a = 10 and the
  // typed cell a = 5 with the rest equal, the sum is 5 and all six values are replaced; six
  // differences of 0.5 sum to 3 and the typed cell stays. Slots 6 to 11 must still hold a to gamma
  // at this point, so this has to run before read_block completes the cell.
  float diff = 0;
  for (int j = 0; j < 6; ++j) diff += std::fabs(c[j] - pp.profile_value(6 + j));
  if (diff > 4.0f)
    for (int j = 0; j < 6; ++j) pp.profile_value(6 + j) = c[j];
  return true;
}

// ---- Microstructure lines ----

bool read_micro(int k, int p) {
  // Which lines are expected follows from Sol, Str, Size_Model, Strain_Model, Npr and Furth, so
  // all of these must be set before the call; ModS is read on the way. A flag that does not fit
  // the file makes the next line be read as the wrong kind. In the integrated form both models are
  // 0, so Str 1, -1 or 4 then leads to the twelve general strain parameters.
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(p);
  pcr_fields f;
  // M1-M4: shifts.
  if (ph.Sol == 1) {
    if (!read_fields_line("fffi", "Shift1 Shift2 Shift3 ModS", f)) return false;
    for (int j = 0; j < 3; ++j) pp.profile_value(38 + j) = f.f(static_cast<std::size_t>(j));
    ph.ModS = f.i(3);
    if (!read_fields_line("fff", "codes of Shift1 Shift2 Shift3", f)) return false;
    for (int j = 0; j < 3; ++j) pp.profile_code(38 + j) = f.f(static_cast<std::size_t>(j));
    // ModS selects the continuation. 1 and -1 bring an axis vector, -2 to -10 give the number of
    // condition lines as -ModS, and 101 to 114 bring coefficient groups. -102 is a coefficient
    // model too and must be kept out of the counting branch, where it would mean 102 conditions
    // and be refused.
    const int mods = ph.ModS;
    if (mods == 1 || mods == -1) {
      if (!read_fields_line("fff", "the shift axis", f)) return false;
      for (int j = 1; j <= 3; ++j) ph.shift_axis(j) = f.f(static_cast<std::size_t>(j - 1));
    } else if (mods < -1 && mods != -102) {
      if (-mods > 10) {
        pcr_fail({" Too many shift conditions! ", pcr_at_line()});
        return false;
      }
      for (int i = 1; i <= -mods; ++i) {
        // Numbers are picked by their place among the numeric fields, whatever their type: after
        // five integers the first real is f(5), not f(0).
        if (!read_fields_line("iiiiiff", "n1 n2 n3 n4 n5 Shift-par Code", f)) return false;
        for (int j = 1; j <= 5; ++j) ph.shift_conditions(i)(j) = f.i(static_cast<std::size_t>(j - 1));
        // Condition i keeps its parameter in slot 63 + i, so the ten allowed conditions fill slots
        // 64 to 73.
        pp.profile_value(63 + i) = f.f(5);
        pp.profile_code(63 + i) = f.f(6);
      }
    } else if (const micro_table* t = (mods >= 101 && mods <= 114) || mods == -102 ? find_table(shift_tables, mods)
                                                                                  : nullptr) {
      // Each group has a fixed first slot, so a group must end before the next begins: at most 6,
      // 5 and 5 coefficients in the first three. The fourth can use 80 to 84, because 85 onwards
      // belongs to the preferred orientation axes. write_micro repeats these numbers and must be
      // changed together with them.
      static constexpr int start[4] = {64, 70, 75, 80};
      for (int g = 0; g < t->n_groups; ++g)
        if (!read_pair(pp, run(start[g], t->groups[g].count), fs(t->groups[g].count), fs(t->groups[g].count),
                       "shift coefficients"))
          return false;
    }
  }
  // M5-M7: size.
  const int sm = ph.Size_Model;
  // Str 2 and 3 are left out because they read the quadratic size form into slots 51 to 56 further
  // down, the same slots that the size lines here use.
  if (ph.Str < 2 || ph.Str == 4) {
    if (sm == 1 || sm == -1) {
      if (!read_fields_line("fff", "the platelet-needle vector", f)) return false;
      for (int j = 1; j <= 3; ++j) ph.size_vector(j) = f.f(static_cast<std::size_t>(j - 1));
    } else if (sm >= -9 && sm <= -2) {
      // The loop runs over -Size_Model lines, while this counter, reset here, collects just those
      // with n1, n2 and n3 all zero. Size-Model -3 reads three lines, and if one of them has no
      // n1, n2, n3 the counter ends at 1. It is therefore not the number of conditions stored.
      ph.n_size_conditions = 0;
      for (int i = 1; i <= -sm; ++i) {
        if (!read_fields_line("iiiiiiiiff", "h k l n1 n2 n3 n4 n5 Size-par Code", f)) return false;
        for (int j = 1; j <= 8; ++j) ph.size_conditions(i)(j) = f.i(static_cast<std::size_t>(j - 1));
        pp.profile_value(50 + i) = f.f(8);
        pp.profile_code(50 + i) = f.f(9);
        if (f.i(3) == 0 && f.i(4) == 0 && f.i(5) == 0) ++ph.n_size_conditions;
      }
    } else if (std::abs(sm) >= 15 && std::abs(sm) <= 22) {
      // The result is dereferenced directly, so size_tables must hold an entry for each model from
      // 15 to 22. The first group starts at slot 51, over the LorSiz value stored from the width
      // line, and the optional second one at slot 57.
      const micro_table* t = find_table(size_tables, std::abs(sm));
      if (!read_pair(pp, run(51, t->groups[0].count), "ffffff", "ffffff", "size coefficients")) return false;
      if (t->n_groups > 1 && !read_pair(pp, run(57, t->groups[1].count), "fff", "fff", "size coefficients"))
        return false;
    }
  }
  // M8-M14: strain.
  const int stm = ph.Strain_Model;
  const int str = ph.Str;
  if (stm == 7 && str == 0) {
    if (!read_fields_line("fff", "the axial strain vector", f)) return false;
    for (int j = 1; j <= 3; ++j) ph.strain_axis(j) = f.f(static_cast<std::size_t>(j - 1));
  }
  if (stm > 8 && str == 0 && !read_pair(pp, run(21, 5), "fffff", "fffff", "additional strain parameters"))
    return false;
  // The quadratic form begins at slot 51, where the width line has already put LorSiz; the six
  // values read here replace it. This is one reason why the microstructure lines must be read
  // after the width line.
  if ((str == 2 || sm == 30) && !read_pair(pp, run(51, 6), "ffffff", "ffffff", "size quadratic form")) return false;
  if (str == 1 || str == -1 || str == 4) {
    // With Strain-Model 0 the twelve parameters stand on two lines of six and fill slots 21 to 32
    // without a gap. They leave Str1 to Str3 in slots 18 to 20 intact, which is why write_block
    // can still print those three for Str 1.
    if (stm == 0) {
      if (!read_pair(pp, run(21, 6), "ffffff", "ffffff", "general strain parameters") ||
          !read_pair(pp, run(27, 6), "ffffff", "ffffff", "general strain parameters"))
        return false;
    } else {
      if (str == -1 && !read_pair(pp, run(51, 6), "ffffff", "ffffff", "size quadratic form")) return false;
      // Str 4 takes its groups from the harmonic tables, Str 1 and -1 from the others. A
      // Strain-Model other than -2 or 1 to 14 is looked up as 0, so it shares whatever that entry
      // gives.
      const bool harmonic = str == 4;
      if (const micro_table* t = find_table(harmonic ? strain_harmonic_tables : strain_s_tables,
                                            stm == -2 || (stm >= 1 && stm <= 14) ? stm : 0)) {
        // The groups follow one another from slot 18, so they overwrite Str1, Str2 and Str3 from
        // the scale line. Groups of 5 and 4 coefficients would take slots 18 to 22 and 23 to 26.
        // In these cases write_block prints zeros in the Str fields of the scale line.
        int slot = 18;
        for (int g = 0; g < t->n_groups; ++g) {
          int n = strain_template_count(stm, harmonic);
          if (n == 0) n = g == 0 ? 5 : 4;
          if (!read_pair(pp, run(slot, t->groups[g].count), fs(n), fs(n), "strain coefficients")) return false;
          slot += t->groups[g].count;
        }
      }
    }
  } else if (str == 3) {
    if (!read_pair(pp, run(51, 6), "ffffff", "ffffff", "size quadratic form") ||
        !read_pair(pp, run(21, 6), "ffffff", "ffffff", "additional strain parameters") ||
        !read_pair(pp, run(27, 6), "ffffff", "ffffff", "additional strain parameters"))
      return false;
  }
  // M15.
  if (pp.Npr >= 7 && stm != 0) {
    if (!read_fields_line("ff", "Lorentzian strain and its code", f)) return false;
    pp.profile_value(33) = f.f(0);
    pp.profile_code(33) = f.f(1);
  }
  // M16.
  if (ph.Furth != 0) {
    // The bound is checked before anything is stored: parameter i goes to slot 97 + i, so Furth
    // may reach profile_slots - 97. Zero never gets here, as it means there are no such lines.
    if (ph.Furth < 0 || 97 + ph.Furth > profile_slots) {
      pcr_fail({pcr_fl(ffmt("(A,I6,A)", " Too many further parameters (Furth:", ph.Furth, ") ")), pcr_at_line()});
      return false;
    }
    for (int i = 1; i <= ph.Furth; ++i) {
      // The name is a text field of nine columns and is not counted among the numbers, so the
      // value is f(0) and the code f(1).
      if (!read_fields_line("9ff", "name value code", f)) return false;
      ph.furth_names(i) = f.s(0);
      pp.profile_value(97 + i) = f.f(0);
      pp.profile_code(97 + i) = f.f(1);
    }
  }
  return true;
}

void write_micro(int k, int p) {
  // Must issue lines in the same order and under the same conditions as read_micro takes them. The
  // lines starting with ! are headings for the user and carry no data.
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(p);
  if (ph.Sol == 1) {
    const int mods = ph.ModS;
    put("!   Shift1    Shift2    Shift3    ModS");
    // ModS is appended to the values line because the reader expects it there as the fourth field;
    // the codes line has three fields.
    put(cat("(F10.5)", pp, run(38, 3), false) + pcr_fl(ffmt_apart("(I8)", mods)));
    put(cat("(F10.2)", pp, run(38, 3), true));
    if (mods == 1 || mods == -1) {
      put(pcr_fl(ffmt_apart("(3F8.4,12X,A)", ph.shift_axis(1), ph.shift_axis(2), ph.shift_axis(3),
                      " Shift-cos(1) or Shift-sin(-1) axis")));
    } else if (mods < -1 && mods != -102) {
      put("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
      for (int i = 1; i <= -mods && i <= 10; ++i) {
        const auto& c = ph.shift_conditions(i);
        put(pcr_fl(ffmt_apart("(13X,5I7,F12.5,F10.3)", c(1), c(2), c(3), c(4), c(5), pp.profile_value(63 + i),
                        pp.profile_code(63 + i))));
      }
    } else if (const micro_table* t = (mods >= 101 && mods <= 114) || mods == -102 ? find_table(shift_tables, mods)
                                                                                  : nullptr) {
      static constexpr int start[4] = {64, 70, 75, 80};
      for (int g = 0; g < t->n_groups; ++g) {
        put(t->groups[g].text);
        pair(pp, run(start[g], t->groups[g].count), "(F12.5)", "(F12.2)");
      }
    }
  }
  const int sm = ph.Size_Model;
  if (ph.Str < 2 || ph.Str == 4) {
    if (sm == 1 || sm == -1) {
      put(pcr_fl(ffmt_apart("(3F8.4,12X,A)", ph.size_vector(1), ph.size_vector(2), ph.size_vector(3),
                      " Platelet-Needle vector (Size)")));
    } else if (sm >= -9 && sm <= -2) {
      put("! Selective Size-Broadening:");
      put("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
      // As in the reader, the number of lines comes from Size_Model and not from
      // n_size_conditions, which can be smaller.
      for (int i = 1; i <= -sm; ++i) {
        const auto& c = ph.size_conditions(i);
        put(pcr_fl(ffmt_apart("(3I3,4X,5I7,F12.5,F10.3)", c(1), c(2), c(3), c(4), c(5), c(6), c(7), c(8),
                        pp.profile_value(50 + i), pp.profile_code(50 + i))));
      }
    } else if (std::abs(sm) >= 15 && std::abs(sm) <= 22) {
      const micro_table* t = find_table(size_tables, std::abs(sm));
      static constexpr int start[2] = {51, 57};
      for (int g = 0; g < t->n_groups; ++g) {
        put(t->groups[g].text);
        pair(pp, run(start[g], t->groups[g].count), "(F11.6)", "(F11.2)");
      }
    }
  }
  const int stm = ph.Strain_Model;
  const int str = ph.Str;
  // Shared by Str -1 and Str 3, which print the same six slots. The slots and their order must
  // agree with the quadratic size lines in read_micro.
  auto quadratic_size = [&](const char* comment) {
    put(comment);
    pair(pp, run(51, 6), "(E13.5)", "(F13.2)");
  };
  if (stm == 7 && str == 0)
    put(pcr_fl(ffmt_apart("(3F8.4,12X,A)", ph.strain_axis(1), ph.strain_axis(2), ph.strain_axis(3),
                    " Axial vector for microstrains")));
  if (stm > 8 && str == 0) {
    put("! 5 additional strain parameters (IstrainModel>8)");
    pair(pp, run(21, 5), "(F14.5)", "(F14.2)");
  }
  if (str == 2 || sm == 30) {
    put("! Generalised size parameters (quadratic form): ");
    put("!      h2           k2           l2          2hk          2hl          2kl");
    pair(pp, run(51, 6), "(E13.5)", "(F13.2)");
  }
  if (str == 1 || str == -1 || str == 4) {
    if (stm == 0) {
      put("! 12 General strain parameters:");
      pair(pp, run(21, 6), "(E13.5)", "(F13.2)");
      pair(pp, run(27, 6), "(E13.5)", "(F13.2)");
    } else {
      if (str == -1) quadratic_size("! Generalised size parameters (quadratic form):");
      const bool harmonic = str == 4;
      if (const micro_table* t = find_table(harmonic ? strain_harmonic_tables : strain_s_tables,
                                            stm == -2 || (stm >= 1 && stm <= 14) ? stm : 0)) {
        int slot = 18;
        for (int g = 0; g < t->n_groups; ++g) {
          put(t->groups[g].text);
          const std::vector<int> slots = run(slot, t->groups[g].count);
          // The layouts differ just in width and decimals; the slots are the same in each branch.
          // The codes of the first group of Strain-Model 2 are written with six decimals, where
          // the other groups get two.
          if (stm == 3) pair(pp, slots, "(F13.6)", "(F13.2)");
          else if (stm == 2 && !harmonic && g == 0) pair(pp, slots, "(F14.6)", "(F14.6)");
          else pair(pp, slots, "(F14.6)", "(F14.2)");
          slot += t->groups[g].count;
        }
      }
    }
  } else if (str == 3) {
    quadratic_size("! Generalised size parameters (quadratic form):");
    put("! 12 Additional strain parameters:");
    pair(pp, run(21, 6), "(E13.5)", "(F13.2)");
    pair(pp, run(27, 6), "(E13.5)", "(F13.2)");
  }
  if (pp.Npr >= 7 && stm != 0) {
    put("!  Lorentzian strain coeff.+ code ");
    put(pcr_fl(ffmt_apart("(2F14.5)", pp.profile_value(33), pp.profile_code(33))));
  }
  if (ph.Furth != 0) {
    put("! TLS parameters: ");
    for (int i = 1; i <= ph.Furth && 97 + i <= profile_slots; ++i)
      put(pcr_fl(ffmt_apart("(A9,2F14.6)", ph.furth_names(i).view(), pp.profile_value(97 + i), pp.profile_code(97 + i))));
  }
}

// ---- One pattern's block ----

bool read_scale_lines(int k, int p) {
  // Reads one of two forms. Without domains, the first line has six scale factors followed by
  // Num_ScaleFact, which announces further lines. With domains, it has the scale and F(1) to F(5),
  // and N_Domains itself decides what follows.
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(p);
  pcr_fields f;
  const int nd = ph.N_Domains;
  if (nd < 0 || nd > max_domains) {
    pcr_fail({pcr_fl(ffmt("(A,I6,A,I3)", " Too many domains: N_Domains is ", nd, "; the largest is ", max_domains)),
              pcr_at_line()});
    return false;
  }
  // The argument is an index into scale_slots, not a slot: index 6 begins at slot 20, and index 18
  // with six entries reaches slot 38, the last one. Index and count together must not exceed 24.
  auto slots_from = [](int first, int n) {
    std::vector<int> s;
    for (int j = 0; j < n; ++j) s.push_back(scale_slots[static_cast<std::size_t>(first + j)]);
    return s;
  };
  if (nd == 0) {
    if (!read_fields_line("ffffffi", "Sc1 Sc2 Sc3 Sc4 Sc5 Sc6 Num_ScaleFact", f)) return false;
    for (int j = 0; j < 6; ++j) pp.profile_value(scale_slots[static_cast<std::size_t>(j)]) = f.f(static_cast<std::size_t>(j));
    pp.Num_ScaleFact = f.i(6);
    if (!read_fields_line("ffffff", "codes of Sc1 Sc2 Sc3 Sc4 Sc5 Sc6", f)) return false;
    for (int j = 0; j < 6; ++j) pp.profile_code(scale_slots[static_cast<std::size_t>(j)]) = f.f(static_cast<std::size_t>(j));
    // Every started group of six costs two more lines. With Num_ScaleFact 13 the tests 13 > 6 and
    // 13 > 12 hold and 13 > 18 does not, so Sc7 to Sc18 are read, although Sc14 to Sc18 lie beyond
    // the count.
    for (int g = 1; g <= 3; ++g)
      if (pp.Num_ScaleFact > 6 * g && !read_pair(pp, slots_from(6 * g, 6), "ffffff", "ffffff", "scale factors"))
        return false;
  } else {
    if (!read_pair(pp, slots_from(0, 6), "ffffff", "ffffff", "Scale and domain fractions")) return false;
    // Six domains need no further line: F(1) to F(5) are on the first one and F(6) follows from
    // them. Seven domains bring a second pair of lines starting with F(6).
    for (int g = 1; g <= 3; ++g)
      if (nd > 6 * g && !read_pair(pp, slots_from(6 * g, 6), "ffffff", "ffffff", "domain fractions")) return false;
  }
  return true;
}

void write_scale_lines(int k, int p) {
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(p);
  const int nd = ph.N_Domains;
  if (nd == 0) {
    put("!  Scale Factors ");
    std::vector<float> v, c;
    for (int j = 0; j < 6; ++j) {
      v.push_back(pp.profile_value(scale_slots[static_cast<std::size_t>(j)]));
      c.push_back(pp.profile_code(scale_slots[static_cast<std::size_t>(j)]));
    }
    // The count and its heading are left out when zero, and no further lines follow in that case.
    // Otherwise the number is joined to the values line, where the reader looks for it as the
    // seventh field.
    if (pp.Num_ScaleFact == 0) {
      put("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
      put(pcr_fl(ffmt_apart("(6E12.4)", v)));
    } else {
      put("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
      put(pcr_fl(ffmt_apart("(6E12.4)", v)) + pcr_fl(ffmt("(I6)", pp.Num_ScaleFact)));
    }
    put(pcr_fl(ffmt_apart("(6F12.2)", c)));
    static const char* more[3] = {"!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ",
                                  "!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ",
                                  "!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  "};
    for (int g = 1; g <= 3; ++g) {
      if (pp.Num_ScaleFact <= 6 * g) break;
      put(more[g - 1]);
      std::vector<int> s;
      for (int j = 0; j < 6; ++j) s.push_back(scale_slots[static_cast<std::size_t>(6 * g + j)]);
      pair(pp, s, "(E12.4)", "(F12.2)");
    }
    return;
  }
  if (nd > max_domains) return;
  put("!  Scale Factor + Domain Fractions ");
  // F(n) is written as 1 minus the sum of the others.
  float sum = 0;
  // The last fraction is dependent: with three domains and F(1) = 0.5, F(2) = 0.3, the written
  // F(3) is 0.2, whatever its slot holds. With one domain the sum is empty and F(1) is written as
  // 1.
  for (int i = 1; i < nd; ++i) sum += pp.profile_value(fraction_slot(i));
  auto fraction = [&](int i) { return i == nd ? 1.0f - sum : pp.profile_value(fraction_slot(i)); };
  // The first line: Scale and F(1)..F(n) up to six domains, else F(1)..F(5).
  {
    const int shown = nd <= 6 ? nd : 5;
    std::string comment = "!    Scale   ";
    for (int i = 1; i <= shown; ++i) comment += "        Dom" + std::to_string(i);
    put(trim_right(comment));
    std::string values = " " + pcr_fl(ffmt("(E12.4)", pp.profile_value(1)));
    for (int i = 1; i <= shown; ++i) values += pcr_fl(ffmt("(F12.6)", fraction(i)));
    put(values);
    std::string codes = " " + pcr_fl(ffmt("(F12.2)", pp.profile_code(1)));
    // F(n) gets no code, since it is not an independent parameter. Three domains give the code of
    // the scale and two more; seven or more give the code of the scale and five more.
    const int ncodes = nd <= 6 ? nd - 1 : 5;
    for (int i = 1; i <= ncodes; ++i) codes += pcr_fl(ffmt("(F12.2)", pp.profile_code(fraction_slot(i))));
    put(codes);
  }
  // Further lines from F(6), F(12) and F(18): six fractions each, the last
  // line up to F(n); the fourth always carries six codes.
  const int last_line = nd <= 6 ? 0 : (nd - 1) / 6;
  for (int g = 1; g <= last_line; ++g) {
    // With 14 domains the first further line runs from F(6) to F(11) and the second from F(12) to
    // F(14), the latter with codes for F(12) and F(13).
    const int from = 6 * g, to = g == last_line ? nd : 6 * g + 5;
    std::string comment = "!";
    for (int i = from; i <= to; ++i) comment += pcr_fl(ffmt("(A,I2)", "       Dom", i));
    put(trim_right(comment));
    std::string values = " ";
    for (int i = from; i <= to; ++i) values += pcr_fl(ffmt("(F12.6)", fraction(i)));
    put(values);
    const int last_code = g == 3 ? from + 5 : g == last_line ? nd - 1 : to;
    std::string codes = " ";
    for (int i = from; i <= last_code; ++i) codes += pcr_fl(ffmt("(F12.2)", pp.profile_code(fraction_slot(i))));
    put(codes);
  }
}

bool read_block(int k, int p) {
  // The lines depend on one another, so the order is fixed: the first two pairs set the strain and
  // size models that read_micro needs, and the cell is kept as typed until every line is read. A
  // failure returns at once and leaves the block partly filled, with its cell not yet completed.
  pcr_phase& ph = job.phase(k);
  pcr_phase_pattern& pp = ph.pat(p);
  const pcr_pattern& r = job.pattern(p);
  const bool integrated = integrated_case(k, p);
  const int npr = pp.Npr;
  pcr_fields f;
  if (integrated) {
    // The scale lines of this form have no Strain-Model field, so a value left from before is
    // cleared; Size_Model is cleared below for the same reason. read_micro would otherwise look
    // for lines that belong to those models.
    ph.Strain_Model = 0;
    if (!read_scale_lines(k, p)) return false;
  } else {
    if (!read_fields_line("ffffffi", r.Uni == 1 ? "Scale Extinc Bov Str1 Str2 Str3 Strain-Model"
                                        : "Scale Shape1 Bov Str1 Str2 Str3 Strain-Model",
                  f))
      return false;
    // The slots follow the order of the fields on the line, not that of the numbers: the second
    // field goes to slot 17 and the third to slot 2. write_block spells out the same order by
    // hand.
    static constexpr int first[6] = {1, 17, 2, 18, 19, 20};
    for (int j = 0; j < 6; ++j) pp.profile_value(first[j]) = f.f(static_cast<std::size_t>(j));
    ph.Strain_Model = f.i(6);
    if (!read_fields_line("ffffff", "codes of the scale line", f)) return false;
    for (int j = 0; j < 6; ++j) pp.profile_code(first[j]) = f.f(static_cast<std::size_t>(j));
    // For Npr below 4 the codes of Shape1 and Str1 to Str3 are dropped whatever was typed; their
    // values stay.
    if (npr < 4)
      for (int j = 17; j <= 20; ++j) pp.profile_code(j) = 0;
  }
  // Both the value and the code of slot 17 are cleared. In the integrated form this has no lasting
  // effect, because Ext5 is read into the same slot just below.
  if (std::abs(ph.Jbt) == 2 && r.Uni == 1) pp.profile_value(17) = pp.profile_code(17) = 0;
  if (integrated) {
    ph.Size_Model = 0;
    if (!read_fields_line("fffffffi", "Ext1 Ext2 Ext3 Ext4 Ext5 Ext6 Ext7 Ext-Model", f)) return false;
    // Ext1 to Ext7 take slots 13 to 19, some of which hold Shape1 and the Str values in the other
    // form. What a slot means therefore depends on integrated_case, which has to give the same
    // answer when the block is written.
    for (int j = 0; j < 7; ++j) pp.profile_value(13 + j) = f.f(static_cast<std::size_t>(j));
    ph.Ext_Model = f.i(7);
    if (!read_fields_line("fffffff", "codes of Ext1 ... Ext7", f)) return false;
    for (int j = 0; j < 7; ++j) pp.profile_code(13 + j) = f.f(static_cast<std::size_t>(j));
    // A code on Ext1 without a model would refer to nothing, so model 1 is chosen. Codes up to
    // 0.001 in size count as zero.
    if (std::fabs(pp.profile_code(13)) > 0.001f && ph.Ext_Model == 0) ph.Ext_Model = 1;
  } else {
    // Slots for the fields in line order: the first three are adjacent, the next two are 15 and
    // 16, and the last two are 34 and 51. Slot 51 is also the first slot of the size coefficients
    // that read_micro may store later.
    static constexpr int second[7] = {3, 4, 5, 15, 16, 34, 51};
    if (!read_fields_line("fffffffi", r.Uni == 1 ? "Sig-2 Sig-1 Sig-0 Xt Yt Z1 Z0 Size-Model"
                                         : "U V W X Y GauSiz LorSiz Size-Model",
                  f))
      return false;
    for (int j = 0; j < 7; ++j) pp.profile_value(second[j]) = f.f(static_cast<std::size_t>(j));
    ph.Size_Model = f.i(7);
    if (!read_fields_line("fffffff", "codes of the width line", f)) return false;
    for (int j = 0; j < 7; ++j) pp.profile_code(second[j]) = f.f(static_cast<std::size_t>(j));
    if ((r.Uni == 1 || npr == 11) &&
        !read_pair(pp, run(46, 5), "fffff", "fffff",
                   r.Uni == 1 ? "Gam-2 Gam-1 Gam-0 LStr LSiz" : "Ur Vr Wr Etar0 Xr"))
      return false;
  }
  // D: the cell.
  if (!read_fields_line("ffffff", "a b c alpha beta gamma", f, 6)) return false;
  // Slots 6 to 11 hold a to gamma just for the time of reading. At the end of this function they
  // receive the metric coefficients, and the cell itself moves to pattern_cell.
  for (int j = 0; j < 6; ++j) pp.profile_value(6 + j) = f.f(static_cast<std::size_t>(j));
  if (!cell_spans_a_volume(pp.profile_value(6), pp.profile_value(7), pp.profile_value(8), pp.profile_value(9),
                           pp.profile_value(10), pp.profile_value(11))) {
    pcr_fail({pcr_fl(ffmt("(A,I3,A,I2,A)", " The cell of phase", k, " (pattern", p,
                          ") has no volume: edges must be positive, angles between 0 and 180 degrees")),
              pcr_at_line()});
    return false;
  }
  if (p == 1) {
    // The text from # onwards is taken from pcr_line, so this must come before the codes line is
    // read. It is kept once per phase, from the first pattern, and cut to 80 characters.
    const std::size_t hash = pcr_line.find('#');
    if (hash != std::string::npos) ph.cell_info = std::string(trim_right(pcr_line.substr(hash, 80)));
  }
  // A cell taken from the reflection file has to be in place before cell_const runs, since all
  // derived coefficients come from slots 6 to 11. A blank file name skips the check.
  if (std::abs(ph.Jbt) == 3 && !hkl_file(k)(p).blank() && !check_cell_file(k, p)) return false;
  if (!read_fields_line("ffffff", "codes of a b c alpha beta gamma", f, 6)) return false;
  // In the integrated form the line must still be present and complete, but its codes are stored
  // as zero.
  for (int j = 0; j < 6; ++j) pp.profile_code(6 + j) = integrated ? 0.0f : f.f(static_cast<std::size_t>(j));
  // E, F, G.
  if (integrated) {
    if (!read_pair(pp, run(35, 5), "fffff", "fffff", "x-Lambda/2 and further values")) return false;
  } else if (r.Uni == 1) {
    if (!read_pair(pp, {12, 13, 14, 35, 36, 37}, "ffffff", "ffffff", "Pref1 Pref2 alph0 beta0 alph1 beta1", 6))
      return false;
    if (npr == 10 && !read_pair(pp, run(60, 4), "ffff", "ffff", "alph0t beta0t alph1t beta1t", 4)) return false;
  } else if (npr == 7) {
    // S_L and D_L may be left out (read as 0), the six before them not.
    if (!read_pair(pp, {12, 13, 14, 35, 36, 37, 41, 42}, "ffffffff", "ffffffff",
                   "Pref1 Pref2 Asy1 Asy2 Asy3 Asy4 S_L D_L", 6))
      return false;
  } else {
    if (!read_pair(pp, {12, 13, 14, 35, 36, 37}, "ffffff", "ffffff", "Pref1 Pref2 Asy1 Asy2 Asy3 Asy4", 6)) return false;
  }
  // H.
  if (!integrated) {
    // The slots 95 to 97 lie just behind those of the multi-axial lines, which end at 94 for the
    // fifth axis.
    if (pp.Ph_Shift != 0 && !read_pair(pp, {95, 96, 97}, "fff", "fff", "Zero_ph SyCos_ph SySin_ph", 3)) return false;
    if (r.Nor == 2 || r.Nor == 3) {
      if (!read_fields_line("ii", "naxes N_Int_steps", f)) return false;
      pp.naxes = f.i(0);
      pp.N_Int_steps = f.i(1);
      // A zero or absent step count becomes 20 for Nor 3. With Nor 2 it stays as read, and the
      // writer does not print it.
      if (pp.N_Int_steps == 0 && r.Nor == 3) pp.N_Int_steps = 20;
      // Five is a storage limit: axis a uses slots 83 + 2a and 84 + 2a, so a sixth would run into
      // slots 95 and 96 of the phase shifts. The error is set directly in the findfmt variables,
      // not through pcr_fail as elsewhere in this function.
      if (pp.naxes > 5 || pp.naxes < 0) {
        findfmt_error = -2;
        findfmt_message = findfmt_message_type{};
        findfmt_message.line_count = 1;
        findfmt_message.lines[0] = "  Maximum 5 preferred orientation directions";
        return false;
      }
      for (int a = 1; a <= pp.naxes; ++a) {
        if (!read_fields_line("fffffff", "h k l MD-r Code Fraction Code", f)) return false;
        // Each axis occupies four entries, three components and a squared length. The second axis
        // fills 5, 6 and 7 here, and entry 8 waits until the cell is complete.
        for (int j = 1; j <= 3; ++j) pp.pref_axes(4 * (a - 1) + j) = f.f(static_cast<std::size_t>(j - 1));
        // An MD-r that is zero, left blank or negative becomes 1, the value at which the
        // March-Dollase function has no effect; 0.8 is kept as typed.
        pp.profile_value(83 + 2 * a) = f.f(3) < 1.0e-5f ? 1.0f : f.f(3);
        pp.profile_code(83 + 2 * a) = f.f(4);
        pp.profile_value(84 + 2 * a) = f.f(5);
        pp.profile_code(84 + 2 * a) = f.f(6);
      }
      // The fraction of the last axis loses its code whatever was typed: two axes clear slot 88,
      // the fraction of axis 2. Without the test, zero axes would clear slot 84, which belongs to
      // no axis.
      if (pp.naxes >= 1) pp.profile_code(84 + 2 * pp.naxes) = 0;
    } else if (r.Nor == 1 && pp.profile_value(12) < 1.0e-5f) {
      // The same default as for the multi-axial r above, applied to Pref1 in the single-axis
      // model.
      pp.profile_value(12) = 1.0f;
    }
  }
  if (r.Ratio_sign == 1 && !read_pair(pp, {43, 44, 45}, "fff", "fff", "U2 V2 W2", 3)) return false;
  // Unlike the other parameters, value and code alternate on one line, so read_pair does not fit.
  // Slots 41 and 42 are the ones that hold S_L and D_L for Npr 7, and the conditions exclude each
  // other. The integrated form has this line too, as the test looks at Npr alone.
  if (npr == 4 || npr > 7) {
    if (!read_fields_line("ffff", "value, code, value, code", f, 4)) return false;
    pp.profile_value(41) = f.f(0);
    pp.profile_code(41) = f.f(1);
    pp.profile_value(42) = f.f(2);
    pp.profile_code(42) = f.f(3);
  }
  if (!read_micro(k, p)) return false;
  // The cell completed into A..F.
  for (int j = 1; j <= 6; ++j) cellx.cell(j) = pp.profile_value(5 + j);
  // Taken before cell_const so that the change from no kept cell to a kept one can be seen
  // afterwards.
  const int kept_before = ph.cell_kept;
  cell_const(k, p);
  // From here on slots 6 to 11 hold the coefficients A to F, so code that needs a to gamma must
  // use pattern_cell, as the writer does. The codes of these slots are not touched.
  for (int j = 1; j <= 6; ++j) {
    pp.pattern_cell(j) = cellx.cell(j);
    pp.profile_value(5 + j) = cellx.derived(j);
  }
  // The fourth entry of each direction vector is its squared reciprocal length. These need both
  // the vectors from the lines above and the derived cell, so they cannot be computed while
  // reading. A vector that was never given, with zero components, gets length 0.
  pp.pref_axes(4) = squared_length(cellx, pp.pref_axes(1), pp.pref_axes(2), pp.pref_axes(3));
  ph.strain_axis(4) = squared_length(cellx, ph.strain_axis(1), ph.strain_axis(2), ph.strain_axis(3));
  ph.size_vector(4) = squared_length(cellx, ph.size_vector(1), ph.size_vector(2), ph.size_vector(3));
  ph.shift_axis(4) = squared_length(cellx, ph.shift_axis(1), ph.shift_axis(2), ph.shift_axis(3));
  if ((r.Nor == 2 || r.Nor == 3) && pp.naxes >= 1)
    for (int a = 1; a <= pp.naxes; ++a) {
      const int e = 4 * (a - 1);
      pp.pref_axes(e + 4) = squared_length(cellx, pp.pref_axes(e + 1), pp.pref_axes(e + 2), pp.pref_axes(e + 3));
    }
  // This limits the conversion to the pattern that first completes the phase's cell. Without the
  // comparison a phase seen in two patterns would have its layer coordinates divided by the cell
  // length twice.
  if (kept_before == 0 && ph.cell_kept != 0) layer_coordinates_to_fractions(k);
  return true;
}

void write_block(int k, int p) {
  pcr_phase& ph = job.phase(k);
  // Mirrors read_block line by line. It reads the parameters without changing them, and the zeros
  // it prints for fields not in use are not stored.
  pcr_phase_pattern& pp = ph.pat(p);
  const pcr_pattern& r = job.pattern(p);
  const bool integrated = integrated_case(k, p);
  const int npr = pp.Npr;
  if (integrated) {
    put(pcr_fl(ffmt_apart("(A,I3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", p)));
    write_scale_lines(k, p);
    put("!  Extinction Parameters ");
    put("! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model");
    put(cat("(E11.4)", pp, run(13, 7), false) + pcr_fl(ffmt("(I4)", ph.Ext_Model)));
    put(cat("(F11.2)", pp, run(13, 7), true));
  } else {
    put(pcr_fl(ffmt_apart("(A,I3)", "!-------> Profile Parameters for Pattern #", p)));
    // Slots 18 to 20 contain Str1 to Str3 just in these cases. With Str -1, 4, or 1 with a
    // Strain-Model they may hold coefficients that write_micro prints on its own lines, so zeros
    // are written here instead.
    const bool strains = ph.Str == 0 || ph.Str == 3 || (ph.Str == 1 && ph.Strain_Model == 0);
    auto sv = [&](int j) { return strains ? pp.profile_value(j) : 0.0f; };
    auto sc = [&](int j) { return strains ? pp.profile_code(j) : 0.0f; };
    // From Size-Model 15 on, slot 51 can be a size coefficient and not LorSiz, so the field is
    // printed as zero and the coefficient is left to write_micro.
    const bool small_sizes = ph.Size_Model < 15;
    if (r.Uni == 1) {
      put("!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model");
      put(pcr_fl(ffmt_apart("(E12.5,5F9.4,I8)", pp.profile_value(1), pp.profile_value(17), pp.profile_value(2), sv(18),
                      sv(19), sv(20), ph.Strain_Model)));
      put(pcr_fl(ffmt_apart("(F12.5,5F9.2)", pp.profile_code(1), pp.profile_code(17), pp.profile_code(2), sc(18), sc(19),
                      sc(20))));
      put("!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      Size-Model");
      // This extra line shows instrument value plus shift and starts with !, so it is a remark for
      // the user. The data line below contains the shift alone; writing the sum there would add
      // the instrument part again at each reading.
      if (r.Res != 0)
        put(pcr_fl(ffmt_apart("(A,F10.3,2F11.3,A)", "!", pp.profile_value(3) + r.irf_profile(1),
                        pp.profile_value(4) + r.irf_profile(2), pp.profile_value(5) + r.irf_profile(3),
                        " <- Instr. par. + shifts. Only shifts are refined")));
      put(pcr_fl(ffmt_apart("(7F11.3,I4)", pp.profile_value(3), pp.profile_value(4), pp.profile_value(5),
                      pp.profile_value(15), pp.profile_value(16), pp.profile_value(34),
                      small_sizes ? pp.profile_value(51) : 0.0f, ph.Size_Model)));
      put(pcr_fl(ffmt_apart("(7F11.2)", pp.profile_code(3), pp.profile_code(4), pp.profile_code(5), pp.profile_code(15),
                      pp.profile_code(16), pp.profile_code(34), small_sizes ? pp.profile_code(51) : 0.0f)));
      put("!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ");
      if (r.Res != 0)
        put(pcr_fl(ffmt_apart("(A,F9.3,2F10.3,A)", "!", pp.profile_value(46) + r.irf_profile(4),
                        pp.profile_value(47) + r.irf_profile(5), pp.profile_value(48) + r.irf_profile(6),
                        " <- Instr. par. + shifts. Only shifts are refined")));
      pair(pp, run(46, 5), "(F10.3)", "(F10.2)");
    } else {
      put("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
      put(pcr_fl(ffmt_apart("(E12.5,5F10.5,I8)", pp.profile_value(1), pp.profile_value(17), pp.profile_value(2), sv(18),
                      sv(19), sv(20), ph.Strain_Model)));
      put(pcr_fl(ffmt_apart("(F12.5,5F10.3)", pp.profile_code(1), pp.profile_code(17), pp.profile_code(2), sc(18), sc(19),
                      sc(20))));
      if (npr == 11)
        put("!       Ul        Vl         Wl          Xl         Y        GauSiz    LorSiz Size-Model");
      else
        put("!       U         V          W           X          Y        GauSiz   LorSiz Size-Model");
      put(pcr_fl(ffmt_apart("(7F11.6,I5)", pp.profile_value(3), pp.profile_value(4), pp.profile_value(5),
                      pp.profile_value(15), pp.profile_value(16), pp.profile_value(34),
                      small_sizes ? pp.profile_value(51) : 0.0f, ph.Size_Model)));
      put(pcr_fl(ffmt_apart("(7F11.3)", pp.profile_code(3), pp.profile_code(4), pp.profile_code(5), pp.profile_code(15),
                      pp.profile_code(16), pp.profile_code(34), small_sizes ? pp.profile_code(51) : 0.0f)));
      if (npr == 11) {
        put("!       Ur        Vr         Wr        Etar0       Xr   ");
        pair(pp, run(46, 5), "(F11.6)", "(F11.2)");
      }
    }
  }
  // D.
  put("!     a          b         c        alpha      beta       gamma      #Cell Info");
  std::vector<float> cell;
  // The cell comes from pattern_cell, since slots 6 to 11 now hold the metric coefficients. The
  // codes below still come from the slots.
  for (int j = 1; j <= 6; ++j) cell.push_back(pp.pattern_cell(j));
  put(pcr_fl(ffmt_apart("(6F11.6)", cell)) + "   " + std::string(ph.cell_info.view()));
  put(cat("(F11.5)", pp, run(6, 6), true));
  if (integrated) {
    put("! x-Lambda/2  +          Not yet used parameters");
    pair(pp, run(35, 5), "(F12.5)", "(F12.2)");
  } else if (r.Uni == 1) {
    // Npr 13 changes the heading alone: the sixth field is slot 37 under either name.
    if (npr == 13) put("!      Pref1      Pref2        alph0       beta0       alph1       Kappa");
    else put("!      Pref1      Pref2        alph0       beta0       alph1       beta1");
    if (r.Res != 0) {
      // When a list was given for the pattern, no single sum of instrument value and shift can be
      // shown, so a remark takes the place of the numbers.
      if (list_given(p) != 0)
        put("!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can be refined)");
      else
        put(pcr_fl(ffmt_apart("(A,4F12.6,A)", "!  Instr. par. + shifts:", pp.profile_value(14) + r.irf_profile(7),
                        pp.profile_value(35) + r.irf_profile(8), pp.profile_value(36) + r.irf_profile(9),
                        pp.profile_value(37) + r.irf_profile(10), " <- Only shifts are refined")));
    }
    pair(pp, {12, 13, 14, 35, 36, 37}, "(F12.6)", "(F12.2)");
    if (npr == 10) {
      put("!     alph0t      beta0t      alph1t      beta1t");
      if (r.Res != 0)
        put(pcr_fl(ffmt_apart("(A,4F12.6,A)", "!  Instr. par. + shifts:", pp.profile_value(60) + r.irf_profile(11),
                        pp.profile_value(61) + r.irf_profile(12), pp.profile_value(62) + r.irf_profile(13),
                        pp.profile_value(63) + r.irf_profile(14), " <- Only shifts are refined")));
      pair(pp, run(60, 4), "(F12.6)", "(F12.2)");
    }
  } else if (npr == 7) {
    put("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
    pair(pp, {12, 13, 14, 35, 36, 37, 41, 42}, "(F9.5)", "(F9.2)");
  } else {
    put("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
    pair(pp, {12, 13, 14, 35, 36, 37}, "(F9.5)", "(F9.2)");
  }
  if (!integrated) {
    if (pp.Ph_Shift != 0) {
      put("!      Zero_ph      SyCos_ph      SySin_ph ");
      pair(pp, {95, 96, 97}, "(F14.6)", "(F14.6)");
    }
    if (r.Nor == 2 || r.Nor == 3) {
      if (r.Nor == 2) {
        put("!  March-Dollase multi-axial model for preferred orientation (naxes)");
        put(pcr_fl(ffmt_apart("(I6)", pp.naxes)));
      } else {
        put("!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, N_Int_steps)");
        put(pcr_fl(ffmt_apart("(2I6)", pp.naxes, pp.N_Int_steps)));
      }
      put("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
      // The limit of five agrees with the reader and keeps the slots below 95, even if naxes was
      // changed in memory. The squared length in the fourth entry of each axis is not written, as
      // it is derived again on reading.
      for (int a = 1; a <= pp.naxes && a <= 5; ++a) {
        const int e = 4 * (a - 1);
        put(pcr_fl(ffmt_apart("(3F6.2,F12.4,F9.3,F12.4,F9.3)", pp.pref_axes(e + 1), pp.pref_axes(e + 2),
                        pp.pref_axes(e + 3), pp.profile_value(83 + 2 * a), pp.profile_code(83 + 2 * a),
                        pp.profile_value(84 + 2 * a), pp.profile_code(84 + 2 * a))));
      }
    }
  }
  if (r.Ratio_sign == 1) {
    put("!Additional U,V,W parameters for Lambda2");
    // The label stands behind the three numbers on the data line, and the reader's template takes
    // just the first three fields.
    put(cat("(F11.6)", pp, {43, 44, 45}, false) + "   <--  U2,V2,W2 for lambda(2) ");
    put(cat("(F11.6)", pp, {43, 44, 45}, true));
  }
  if (npr == 4 || npr > 7) {
    // Job -1 changes the wording and not the layout: both branches write slots 41 and 42 as value,
    // code, value, code.
    if (r.Job == -1) {
      put("!Absorption correction parameters");
      put(pcr_fl(ffmt_apart("(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')", pp.profile_value(41),
                      pp.profile_code(41), pp.profile_value(42), pp.profile_code(42))));
    } else {
      put(npr == 12 ? "!Additional asymmetry parameters (S_L, D_L)" : "!Additional shape parameters");
      put(pcr_fl(ffmt_apart("(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')", pp.profile_value(41),
                      pp.profile_code(41), pp.profile_value(42), pp.profile_code(42))));
    }
  }
  write_micro(k, p);
}

}  // namespace

// Reads the blocks of all contributing patterns, each followed by its special reflections, and
// then the phase vectors once. A failure ends the phase at once, leaving later patterns and the
// vectors unread; the caller learns of it through the error state, as nothing is returned.
void read_phprof(int k) {
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p) {
    if (job.phase(k).pat(p).contrib == 0) continue;
    if (!read_block(k, p)) return;
    read_special_refl(k, p);
    // read_special_refl gives no result that is used here, so its failure is recognised by the
    // shared findfmt_error, which must be zero on entry for a good read to continue.
    if (findfmt_error != 0) return;
  }
  read_phase_vectors(k);
}

// Keeps the order of read_phprof, including the skipping of patterns with contrib 0, so that the
// file can be read back block by block.
void write_phprof(int k) {
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p) {
    if (job.phase(k).pat(p).contrib == 0) continue;
    write_block(k, p);
    write_special_refl(k, p);
  }
  write_phase_vectors(k);
}
