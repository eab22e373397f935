/*
 * Turns the indices of a refinable value into a short name, and a name back into indices. The
 * get_namepar functions compose names from tables and the job's current settings, so a slot's name
 * can change with those settings. get_nampar and get_namelist walk the job and call them to fill
 * name tables. get_indices_from_name composes candidate names and compares them, with spelling
 * tables as a second try, and code_of_indices leads from its result to the refinement code.
 * Composing and parsing must agree on the "_ph" and "_pat" marks.
 */
#include "job/quorvel_names_mod.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "job/quorvel_params.h"

namespace {

#include "job/quorvel_names_tables.inc"

std::string num(int n) { return std::to_string(n); }

// A composed name into its 20 characters; one that does not fit ends " ..?".
void put(text<20>& name, const std::string& s) {
  if (s.size() <= 20) {
    name = s;
    return;
  }
  name = std::string(trim_right(s.substr(0, 20))) + " ..?";
}

std::string label_of(int atom) {
  if (atom < 1 || atom > max_atoms) return {};
  return std::string(job.atom(atom).Atom.trimmed());
}

int uni_of(int pattern) { return pattern >= 1 && pattern <= max_patterns ? job.pattern(pattern).Uni : 0; }
bool valid_phase(int n) { return n >= 1 && n <= max_phases; }
bool valid_pattern(int p) { return p >= 1 && p <= max_patterns; }

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// A whole integer (blanks around allowed); false when the text is none.
bool whole_number(std::string_view s, int& v) {
  s = trim_both(s);
  if (s.empty()) return false;
  std::size_t i = 0;
  if (s[0] == '+' || s[0] == '-') i = 1;
  if (i >= s.size()) return false;
  for (std::size_t j = i; j < s.size(); ++j)
    if (!std::isdigit(static_cast<unsigned char>(s[j]))) return false;
  // Nine characters at most, sign included, so atoi stays within a 32-bit int; v is left alone on
  // every false return.
  if (s.size() > 9) return false;
  v = std::atoi(std::string(s).c_str());
  return true;
}

// Offset of the atoms of phase i in the atom table.
int atom_offset(int i) {
  // Atoms of all phases lie one after another: with Nat 4 and 3 in the first two phases, phase 3
  // starts at offset 7 and its first atom is number 8. A negative Nat counts as 0.
  int off = 0;
  for (int j = 1; j < i && j <= max_phases; ++j) off += job.phase(j).Nat < 0 ? 0 : job.phase(j).Nat;
  return off;
}
int atom_count(int i, int off) {
  const int nat = job.phase(i).Nat < 0 ? 0 : job.phase(i).Nat;
  return off >= max_atoms ? 0 : (off + nat > max_atoms ? max_atoms - off : nat);
}

}  // namespace

// Values 1 to 12 have table names, one column for Uni 0 and another for any other Uni. From 13 on
// they are background terms counted from 0, so k 15 in pattern 2 ends in "2_pat2".
void get_namepar_glb(int k, int pattern, text<20>& name) {
  name.clear();
  std::string base;
  if (k <= 0)
    base = "GLB_unknown";
  else if (k <= 12)
    base = pattern_base[k - 1][uni_of(pattern) == 0 ? 0 : 1];
  else
    base = std::string(pattern_background) + num(k - 13);
  put(name, base + "_pat" + num(pattern));
}

// From 19 on, k is a form-factor term numbered from 1: k 21 gives number 3. With k 0 or less the
// name stays blank.
void get_namepar_xl(int atom, int k, int phase, text<20>& name) {
  name.clear();
  if (k <= 0) return;
  const std::string suffix = label_of(atom) + "_ph" + num(phase);
  if (k > 18) {
    put(name, std::string(atom_form_factor) + num(k - 18) + "_" + suffix);
    return;
  }
  int isy = 0, hel = 0, jbt = 0;
  if (valid_phase(phase)) {
    isy = job.phase(phase).Isy;
    hel = job.phase(phase).Hel;
    jbt = job.phase(phase).Jbt;
  }
  // Columns are tried in order, and a null table entry passes the choice on to the next that
  // applies. With Hel 2 and Jbt 4, column 1 comes first; if it has no prefix for this k, the
  // general case follows, where Jbt 4 or -4 reads column 6 instead of 5.
  const bool applies[6] = {isy == -2, hel == 2, jbt == 1 || jbt == 10, jbt == -1 || jbt == -10, jbt == 5, true};
  const char* prefix = nullptr;
  for (int c = 0; c < 6 && !prefix; ++c) {
    if (!applies[c]) continue;
    prefix = atom_prefix[k - 1][c == 5 && (jbt == 4 || jbt == -4) ? 6 : c];
  }
  put(name, std::string(prefix ? prefix : "") + suffix);
}

void get_namepar_par(int phase, int k, int pattern, text<20>& name) {
  name.clear();
  const std::string suffix = "_ph" + num(phase) + "_pat" + num(pattern);
  if (k <= 0) {
    put(name, std::string(phase_value_unknown) + suffix);
    return;
  }
  const bool known = valid_phase(phase) && valid_pattern(pattern);
  // From 98 on the slots run in threes: k 102 takes the second name with number 2. A phase with
  // Furth above 0 uses its own names instead, slot 98 being its name 1.
  if (k >= 98) {
    if (known && job.phase(phase).Furth > 0) {
      const int f = k - 97;
      const std::string own = f <= profile_slots ? std::string(job.phase(phase).furth_names(f).trimmed()) : "";
      put(name, own + suffix);
    } else {
      const int j = (k - 98) / 3 + 1;
      put(name, std::string(reflection_names[(k - 98) % 3]) + num(j) + suffix);
    }
    return;
  }
  int irf = 0, domains = 0, npr = 0, mods = 0;
  if (known) {
    const pcr_phase& ph = job.phase(phase);
    irf = ph.pat(pattern).Irf;
    npr = ph.pat(pattern).Npr;
    domains = ph.N_Domains;
    mods = ph.ModS;
  }
  const int uni = uni_of(pattern);
  const int column = irf == 4 ? (domains != 0 ? 0 : 1) : 2;
  // The first entry whose conditions all hold gives the name, so table order matters. A negative
  // uni ends the list; uni 1 asks for Uni 1, uni 2 for Uni 0. npr holds up to two accepted Npr
  // values, with 0 in the first meaning any, and mods asks for an absolute ModS of 100 or more.
  // When nothing fits, the name stays blank.
  for (const name_choice& c : phase_value_names[k - 1][column]) {
    if (c.uni < 0) break;
    if (c.uni == 1 && uni != 1) continue;
    if (c.uni == 2 && uni != 0) continue;
    if (c.npr[0] != 0 && npr != c.npr[0] && !(c.npr[1] != 0 && npr == c.npr[1])) continue;
    if (c.mods && std::abs(mods) < 100) continue;
    if (*c.name == '\0') return;  // blank: no suffix either
    put(name, std::string(c.name) + suffix);
    return;
  }
}

void get_namepar_propg(int phase, int vector, int component, text<20>& name) {
  name.clear();
  static constexpr const char* k[3] = {"Kx_", "Ky_", "Kz_"};
  const std::string base = component >= 1 && component <= 3 ? k[component - 1] : "PVK_unknown";
  put(name, base + num(vector) + "_ph" + num(phase));
}

void get_name_magdom(int phase, int kind, int domain, text<20>& name) {
  name.clear();
  const std::string base = kind == 1 ? "Pop_MagD_" : kind == 2 ? "Pop_Chir_MagD_" : "PMagD_unknown";
  put(name, base + num(domain) + "_ph" + num(phase));
}

namespace {

int param_of(float code, int decoded_param) {
  if (job.codes_decoded != 0) return decoded_param;
  // A code holds ten times the parameter number plus a smaller part: 121 and -121 both give 12,
  // and a code under 10 gives 0, which get_nampar ignores. The float constant lies slightly above
  // 0.1, so 120 cannot land just under 12 and be cut to 11.
  return static_cast<int>(std::fabs(static_cast<double>(code)) * static_cast<double>(0.1f));
}

}  // namespace

// Gives a parameter number the name of the first value that carries it; later values sharing the
// number are passed over. Search order therefore decides: atoms, propagation vectors and domains
// phase by phase, then for each pattern the profile values and the pattern's own. Numbers that no
// value carries keep the table entry they had.
void get_nampar(int npar) {
  if (npar < 0) npar = 0;
  std::vector<char> named(static_cast<std::size_t>(npar) + 1, 0);
  work_array<text<20>>& table = job.w.NAMPAR;
  auto offer = [&](int p, auto&& make) {
    if (p < 1 || p > npar || named[static_cast<std::size_t>(p)]) return;
    named[static_cast<std::size_t>(p)] = 1;
    if (!table.allocated() || p > table.size()) return;
    text<20> n;
    make(n);
    table(p) = n;
  };
  const int nph = job.Nph < 0 ? 0 : job.Nph > max_phases ? max_phases : job.Nph;
  const int npatt = job.NPATT < 0 ? 0 : job.NPATT > max_patterns ? max_patterns : job.NPATT;
  for (int i = 1; i <= nph; ++i) {
    pcr_phase& ph = job.phase(i);
    const int off = atom_offset(i);
    for (int a = off + 1; a <= off + atom_count(i, off); ++a)
      for (int k = 1; k <= atom_slots; ++k)
        offer(param_of(job.atom(a).code(k), job.atom(a).param(k)), [&](text<20>& n) { get_namepar_xl(a, k, i, n); });
    for (int v = 1; v <= std::min(std::max(ph.Nvk, 0), max_prop_vectors); ++v)
      for (int c = 1; c <= 3; ++c)
        offer(param_of(ph.kvec_code(v)(c), ph.kvec_param(v)(c)), [&](text<20>& n) { get_namepar_propg(i, v, c, n); });
    if (ph.domain_set >= 1 && ph.domain_set <= 3) {
      magnetic_domain_set& d = job.domain_sets(ph.domain_set);
      for (int m = 1; m <= std::min(std::max(d.count, 0), max_domains); ++m)
        for (int kind = 1; kind <= 2; ++kind)
          offer(param_of(d.pop_code(m)(kind), static_cast<int>(d.pop_param(m)(kind))),
                [&](text<20>& n) { get_name_magdom(i, kind, m, n); });
    }
  }
  for (int p = 1; p <= npatt; ++p) {
    for (int i = 1; i <= nph; ++i) {
      pcr_phase_pattern& s = job.phase(i).pat(p);
      for (int k = 1; k <= profile_slots; ++k)
        offer(param_of(s.profile_code(k), s.profile_param(k)), [&](text<20>& n) { get_namepar_par(i, k, p, n); });
    }
    for (int k = 1; k <= pattern_slots; ++k)
      offer(param_of(job.pattern(p).code(k), job.pattern(p).param(k)),
            [&](text<20>& n) { get_namepar_glb(k, p, n); });
  }
}

// n returns how many entries at the front of name_list were filled; the list is sized by an upper
// estimate, so blank entries can follow. A slot without a name still takes a blank entry and is
// counted.
void get_namelist(int& n) {
  const int nph = job.Nph < 0 ? 0 : job.Nph > max_phases ? max_phases : job.Nph;
  const int npatt = job.NPATT < 0 ? 0 : job.NPATT > max_patterns ? max_patterns : job.NPATT;
  const bool powder = job.Cry <= 0;
  auto background = [](int nba) { return nba >= 2 ? nba : nba == 0 ? 6 : nba == -1 ? 18 : (nba == -3 || nba == -4) ? 12 : 0; };
  // The number of slots listed per atom follows N_t: type 0 lists 5, or 15 when the phase's Jbt is
  // 4 or -4.
  auto slots_of = [](int nt, int jbt) {
    switch (nt) {
      case 0: return jbt == 4 || jbt == -4 ? 15 : 5;
      case 1: return 12;
      case 2: case 3: return 18;
      case 4: case 5: return 32;
      default: return 0;
    }
  };
  // The size: every name the loops below can give, 32 per atom.
  std::size_t size = 0;
  if (powder)
    for (int p = 1; p <= npatt; ++p) size += static_cast<std::size_t>(12 + background(job.pattern(p).Nba));
  for (int i = 1; i <= nph; ++i) {
    const pcr_phase& ph = job.phase(i);
    size += 32u * static_cast<std::size_t>(std::max(ph.Nat, 0));
    if (powder) size += 3u * static_cast<std::size_t>(ph.Nvk_sign == "Y" ? std::max(ph.Nvk, 0) / 2 : std::max(ph.Nvk, 0));
  }
  size += powder ? static_cast<std::size_t>(npatt) * static_cast<std::size_t>(nph) * profile_slots
                 : static_cast<std::size_t>(nph) * 19;
  name_list.assign(size, text<20>{});
  n = 0;
  auto add = [&](auto&& make) {
    if (static_cast<std::size_t>(n) >= name_list.size()) return;
    make(name_list[static_cast<std::size_t>(n)]);
    ++n;
  };
  if (powder)
    for (int p = 1; p <= npatt; ++p)
      for (int k = 1; k <= std::min(12 + background(job.pattern(p).Nba), pattern_slots); ++k)
        add([&](text<20>& t) { get_namepar_glb(k, p, t); });
  for (int i = 1; i <= nph; ++i) {
    const pcr_phase& ph = job.phase(i);
    const int off = atom_offset(i);
    for (int a = off + 1; a <= off + atom_count(i, off); ++a)
      for (int k = 1; k <= slots_of(job.atom(a).N_t, ph.Jbt); ++k) add([&](text<20>& t) { get_namepar_xl(a, k, i, t); });
    if (powder) {
      // Sign "Y" halves the count, rounding down, so Nvk 5 lists 2 vectors.
      const int nv = std::min(ph.Nvk_sign == "Y" ? std::max(ph.Nvk, 0) / 2 : std::max(ph.Nvk, 0), max_prop_vectors);
      for (int v = 1; v <= nv; ++v)
        for (int c = 1; c <= 3; ++c) add([&](text<20>& t) { get_namepar_propg(i, v, c, t); });
    }
  }
  if (powder) {
    for (int p = 1; p <= npatt; ++p)
      for (int i = 1; i <= nph; ++i)
        for (int k = 1; k <= profile_slots; ++k) add([&](text<20>& t) { get_namepar_par(i, k, p, t); });
  } else {
    for (int i = 1; i <= nph; ++i)
      for (int k = 1; k <= 19; ++k) add([&](text<20>& t) { get_namepar_par(i, k, 1, t); });
  }
}

namespace {

// Value index of a spelling of a table: exact entries first, then the
// numbered families with their running number read whole.
int spelled_index(const std::string& part, const spelling* table, int count) {
  for (int i = 0; i < count; ++i)
    if (upper(table[i].text) == part) return table[i].index;
  // The index is first + step * n, which must mirror the numbering of the get_namepar functions:
  // DHG2_REF4 gives 95 + 12 = 107, and get_namepar_par numbers slot 107 as 4. The result is not
  // checked against the slot count here; code_of_indices does that.
  struct numbered { const char* base; int first; int step; };
  static constexpr numbered families[] = {
      {"BCK_", 13, 1},      {"D2_SHF", 63, 1},    {"D4_SHF", 69, 1},    {"SHF", 63, 1},      {"PO_MDOL_", 83, 2},
      {"PO_FRAC_", 84, 2},  {"DHG2_REF", 95, 3},  {"DHLO_REF", 96, 3},  {"SHFT_REF", 97, 3}};
  for (const numbered& f : families) {
    const std::string b = f.base;
    if (part.size() <= b.size() || part.compare(0, b.size(), b) != 0) continue;
    int n = 0;
    if (!whole_number(std::string_view(part).substr(b.size()), n)) continue;
    return f.first + f.step * n;
  }
  return 0;
}

}  // namespace

// error is 0 for a name found, 2 when it was found but one of its numbers could not be read, and 1
// when nothing matched, which also clears all indices.
void get_indices_from_name(std::string_view name_in, name_indices& index, int& error) {
  index = {0, 0, 0, 0, 0, 0};
  error = 0;
  const std::string name(trim_both(name_in));
  const std::string up = upper(name);
  // The marks are searched in the name as typed, so they must be lower case, while the later
  // comparisons ignore case. "_pat" alone means a pattern value and both marks a phase value in a
  // pattern; without "_pat" it is an atom value or, beginning with Kx, Ky or Kz, a vector
  // component.
  const std::size_t pat = name.find("_pat");
  const std::size_t ph = name.find("_ph");
  int family;
  if (pat == std::string::npos)
    family = (name.rfind("Kx", 0) == 0 || name.rfind("Ky", 0) == 0 || name.rfind("Kz", 0) == 0) ? 4 : 2;
  else
    family = ph == std::string::npos ? 1 : 3;
  auto read = [&](std::string_view s, int& v) {
    if (!whole_number(s, v)) {
      v = 0;
      error = 2;
    }
  };
  int phase = 0, pattern = 0, vector = 0, k = 0, atom = 0;
  switch (family) {
    case 1: {
      read(std::string_view(name).substr(pat + 4), pattern);
      for (int j = 1; j <= pattern_slots && valid_pattern(pattern); ++j) {
        text<20> t;
        get_namepar_glb(j, pattern, t);
        if (upper(t.trimmed()) == up) {
          k = j;
          break;
        }
      }
      if (k == 0) k = spelled_index(up.substr(0, pat), pattern_spellings, 16);
      break;
    }
    case 3: {
      read(std::string_view(name).substr(ph + 3, pat - ph - 3), phase);
      read(std::string_view(name).substr(pat + 4), pattern);
      for (int j = 1; j <= profile_slots && valid_phase(phase) && valid_pattern(pattern); ++j) {
        text<20> t;
        get_namepar_par(phase, j, pattern, t);
        // Slots without a name compose to blank and must not match.
        if (!t.blank() && upper(t.trimmed()) == up) {
          k = j;
          break;
        }
      }
      if (k == 0) k = spelled_index(up.substr(0, ph), phase_spellings, 133);
      break;
    }
    case 2: {
      if (ph == std::string::npos) break;
      read(std::string_view(name).substr(ph + 3), phase);
      if (!valid_phase(phase)) break;
      const int off = atom_offset(phase);
      for (int a = off + 1; a <= off + atom_count(phase, off) && k == 0; ++a)
        for (int j = 1; j <= atom_slots; ++j) {
          text<20> t;
          get_namepar_xl(a, j, phase, t);
          if (!t.blank() && upper(t.trimmed()) == up) {
            k = j;
            atom = a;
            break;
          }
        }
      if (k == 0) {
        // Another spelling: a table prefix, then a label of the phase exactly.
        const std::string head = up.substr(0, ph);
        // A prefix that leaves no exact label does not end the search, since a later prefix may
        // still split the name correctly.
        for (int e = 0; e < 48 && k == 0; ++e) {
          std::string pre = upper(atom_spellings[e].text);
          int base = atom_spellings[e].index;
          std::string rest;
          // This prefix carries a number: FF3_FE1 reads 3, gives slot 21 and looks for label FE1.
          if (pre == "FF") {
            const std::size_t us = head.find('_');
            int f = 0;
            if (head.rfind("FF", 0) != 0 || us == std::string::npos || !whole_number(head.substr(2, us - 2), f)) continue;
            base = 18 + f;
            rest = head.substr(us + 1);
          } else {
            if (head.rfind(pre, 0) != 0) continue;
            rest = head.substr(pre.size());
          }
          for (int a = off + 1; a <= off + atom_count(phase, off); ++a)
            if (upper(job.atom(a).Atom.trimmed()) == rest && !rest.empty()) {
              k = base;
              atom = a;
              break;
            }
        }
      }
      break;
    }
    case 4: {
      k = name[1] == 'x' ? 1 : name[1] == 'y' ? 2 : 3;
      // The first underscore has to lie before "_ph" to leave room for the vector number: Kx_ph1
      // is refused, Kx_1_ph2 gives vector 1.
      const std::size_t us = name.find('_');
      if (ph == std::string::npos || us == std::string::npos || us >= ph) {
        k = 0;
        break;
      }
      read(std::string_view(name).substr(us + 1, ph - us - 1), vector);
      read(std::string_view(name).substr(ph + 3), phase);
      break;
    }
  }
  if (k == 0) {
    index = {0, 0, 0, 0, 0, 0};
    error = 1;
    return;
  }
  index = {family, k, atom, vector, phase, pattern};
}

// Returns the address of the code inside the job, so a write through it changes the job, or null
// when an index is out of range. get_indices_from_name can hand over indices it has not
// range-checked, hence the tests in each case. While codes_decoded is not 0, changing a code does
// not alter what param_of returns.
float* code_of_indices(const name_indices& index) {
  const auto [family, k, atom, vector, phase, pattern] = index;
  switch (family) {
    case 1:
      if (valid_pattern(pattern) && k >= 1 && k <= pattern_slots) return &job.pattern(pattern).code(k);
      break;
    case 2:
      if (atom >= 1 && atom <= max_atoms && k >= 1 && k <= atom_slots) return &job.atom(atom).code(k);
      break;
    case 3:
      if (valid_phase(phase) && valid_pattern(pattern) && k >= 1 && k <= profile_slots)
        return &job.phase(phase).pat(pattern).profile_code(k);
      break;
    case 4:
      if (valid_phase(phase) && vector >= 1 && vector <= max_prop_vectors && k >= 1 && k <= 3)
        return &job.phase(phase).kvec_code(vector)(k);
      break;
    default: break;
  }
  return nullptr;
}
