// The code-word helpers of the refinement dialogs: one code word, its colour
// and sharing count, the value-and-check-box cells of a grid, the refresh
// after a click in a box, and the lists of names of the refined values.
#include "editor/pendrask_codewords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

#include "job/quorvel_codes.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

// Turns the job's code words into parameter numbers, and those into cell colours, sharing counts
// and lists of names. A put through wgridputcellrealcolor records the number and the text shown in
// a map that all dialogs share; read_cell_value compares the cell with that record, so an
// untouched cell gives back its unrounded number. A click in a check box goes through
// wgridactualizecode, which leaves its code, value and colour in the module's variables. Sharing
// is counted by scanning the job, once per question or once into a histogram.
int clamp_count(int n, int hi) { return std::clamp(n, 0, hi); }

// Every code word the sharing count scans, in its order: per phase its atoms
// (numbered through all phases) and stored propagation vectors; then per
// pattern every phase's values and the pattern's own.
template <class F>
void each_counted_code(F f) {
  const int nph = clamp_count(job.Nph, max_phases), npatt = clamp_count(job.NPATT, max_patterns);
  // Runs on through the phases: with 3 atoms in phase 1 and 2 in phase 2, the second phase owns
  // atoms 4 and 5.
  int atom = 0;
  for (int i = 1; i <= nph; ++i) {
    const pcr_phase& ph = job.phase(i);
    for (int j = 1; j <= std::max(ph.Nat, 0) && atom < max_atoms; ++j) {
      ++atom;
      for (int k = 1; k <= atom_slots; ++k) f(job.atom(atom).code(k));
    }
    for (int v = 1; v <= clamp_count(ph.Nvk, max_prop_vectors); ++v)
      for (int c = 1; c <= 3; ++c) f(ph.kvec_code(v)(c));
  }
  for (int p = 1; p <= npatt; ++p) {
    for (int i = 1; i <= nph; ++i)
      for (int k = 1; k <= profile_slots; ++k) f(job.phase(i).pat(p).profile_code(k));
    for (int k = 1; k <= pattern_slots; ++k) f(job.pattern(p).code(k));
  }
}

int param_of(float code) {
  int p = 0;
  float m = 0;
  get_faccode(code, p, m);
  return p;
}

struct put_record {
  std::string text;
  float value = 0;
};
// Keyed by dialog, control, column and row. The map outlives a dialog's window, so old records
// stay until forget_cells drops them.
std::map<std::tuple<int, int, int, int>, put_record>& cells_put() {
  static std::map<std::tuple<int, int, int, int>, put_record> m;
  return m;
}

bool is_fixed(float code) { return std::fabs(code) <= 0.001f; }
// A code of 1.0 has parameter number 0 (1/10 truncates), so it has to be recognised before any
// sharing count is asked for.
bool is_fresh(float code) { return std::fabs(std::fabs(code) - 1.0f) <= 0.001f; }

}  // namespace

float set_codeword(int p, float m) { return code_word(p, m); }

void get_faccode(float code, int& p, float& m) { split_code(code, p, m); }

param_histogram::param_histogram() {
  each_counted_code([this](float c) {
    const int p = param_of(c);
    if (p < 1) return;
    // Grown to the highest number met, so that n_[p] is the count of p; slot 0 stays 0, as codes
    // without a number are skipped above.
    if (p >= static_cast<int>(n_.size())) n_.resize(static_cast<std::size_t>(p) + 1, 0);
    ++n_[static_cast<std::size_t>(p)];
  });
}

int equal_codepar(float code) {
  const int p = param_of(code);
  if (p == 0) return -1;
  int n = 0;
  each_counted_code([&](float c) {
    if (param_of(c) == p) ++n;
  });
  // The scan meets the asked code word too, so it is taken off: with 21.0, 20.5 and -21.0 in the
  // job, all of parameter 2, the answer for any of them is 2.
  return n - 1;
}

std::string getcodecolor(float code) {
  if (is_fixed(code)) return std::string(state_fixed);
  if (is_fresh(code)) return std::string(state_refin);
  return std::string(equal_codepar(code) > 0 ? state_refco : state_refin);
}

// The histogram must have been built from the job as it now stands; a count of 2 or more means
// that another value shares the number.
std::string getcodecolor(float code, const param_histogram& h) {
  if (is_fixed(code)) return std::string(state_fixed);
  if (is_fresh(code)) return std::string(state_refin);
  const int p = param_of(code);
  return std::string(p >= 1 && h.count(p) - 1 > 0 ? state_refco : state_refin);
}

void wgridputcellrealcolor(int dlg, int ctl, int col, int row, float value, std::string_view colour,
                           std::string_view fmt) {
  if (colour == state_refco) gui::cell_colours(dlg, ctl, col, row, colour_refco, -1);
  else if (colour == state_refin) gui::cell_colours(dlg, ctl, col, row, colour_refin, -1);
  else if (colour == state_fixed) gui::cell_colours(dlg, ctl, col, row, colour_fixed, -1);
  gui::put_cell_real(dlg, ctl, col, row, value, fmt);
  // The text is read back from the grid instead of being formatted here, because read_cell_value
  // compares it with what the grid shows.
  cells_put()[{dlg, ctl, col, row}] = put_record{gui::get_cell_text(dlg, ctl, col, row), value};
}

std::optional<float> read_cell_value(int dlg, int ctl, int col, int row) {
  const auto it = cells_put().find({dlg, ctl, col, row});
  // A value 0.123456 put with four decimals shows as 0.1235; while that text stands the result is
  // 0.123456, and once the user retypes it the number typed counts.
  if (it != cells_put().end() && gui::cell_has_value(dlg, ctl, col, row) &&
      gui::get_cell_text(dlg, ctl, col, row) == it->second.text)
    return it->second.value;
  const auto v = gui::get_cell_real(dlg, ctl, col, row);
  if (!v) return std::nullopt;
  return static_cast<float>(*v);
}

void forget_cells(int dlg) {
  auto& m = cells_put();
  // erase hands back the next iterator; stepping from an erased one would be undefined.
  for (auto it = m.begin(); it != m.end();) it = std::get<0>(it->first) == dlg ? m.erase(it) : std::next(it);
}

void wgridputcellcodeword(int dlg, int ctl, int col, int row, float value, std::string_view colour,
                          std::string_view fmt) {
  wgridputcellrealcolor(dlg, ctl, col, row, value, colour, fmt);
  gui::put_cell_check(dlg, ctl, col + 1, row, colour != state_fixed);
}

void wgridputcellrealcode(int dlg, int ctl, int col, int row, float value, float code, std::string_view fmt) {
  wgridputcellcodeword(dlg, ctl, col, row, value, std::fabs(code) < 0.001f ? state_fixed : state_refin, fmt);
}

// The code goes in and comes out: with the box set, 31.0 stays 31.0 and keeps its parameter, while
// 0 becomes 1.0.
void wgridgetcellcodeword(int dlg, int ctl, int col, int row, float& code) {
  if (!gui::get_cell_check(dlg, ctl, col, row)) code = 0.0f;
  else if (std::fabs(code) < 0.001f) code = 1.0f;
}

void wgridactualizecode(int dlg, const gui::msg& m, int ncol, std::string_view fmt) {
  if (m.kind != gui::msg_kind::field_changed || m.v1 != m.v2 || !gui::grid(dlg, m.v1)) return;
  // With ncol 2 the boxes stand in columns 2, 4, 6 and so on; the lower limit of 2 keeps col - 1 a
  // real column.
  if (!(m.from == m.to) || ncol < 1 || m.to.column < 2 || m.to.column % ncol != 0) return;
  const int ctl = m.v1, col = m.to.column, row = m.to.row;
  // Starts from whatever code the last refresh left. The job's own code word is not touched here.
  wgridgetcellcodeword(dlg, ctl, col, row, scratch_code);
  const auto v = read_cell_value(dlg, ctl, col - 1, row);
  if (!v) return;
  scratch_value = *v;
  current_colour = getcodecolor(scratch_code);
  wgridputcellcodeword(dlg, ctl, col - 1, row, scratch_value, current_colour, fmt);
}

namespace {

}  // namespace

void get_refinablenames(std::string_view kind) {
  std::string k;
  for (char c : kind.substr(0, 2)) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  refinable_names* r = k == "gl" ? &names_glb : k == "xl" ? &names_xl : k == "pa" ? &names_par
                     : k == "nv" ? &names_nvk : nullptr;
  if (!r) return;
  int n = 0;
  // A first pass only counts, so that the older list is replaced only when there is something to
  // put in it. Codes of 1.0 have no number yet and are not listed.
  each_named_value(k, [&](float c, const auto&) {
    if (param_of(c) >= 1) ++n;
  });
  r->count = n;
  if (n == 0) return;
  r->list.emplace();
  r->list->reserve(static_cast<std::size_t>(n));
  each_named_value(k, [&](float c, const auto& name) {
    if (param_of(c) < 1) return;
    text<20> t;
    name(t);
    r->list->push_back(t);
  });
}

void del_refinablenames() {
  for (refinable_names* r : {&names_glb, &names_xl, &names_par, &names_nvk}) r->list.reset();
}

void grid_value_pairs(int dlg, int ctl, int columns) {
  if (kit::gui::grid_column_count(dlg, ctl) == columns) return;
  std::vector<int> kinds;
  for (int k = 0; k < columns; ++k) kinds.push_back(k % 2 == 0 ? 1 : 2);
  kit::gui::grid_columns(dlg, ctl, kinds);
}

// Only ' ' separates, so a tab stays inside its word; blanks at either end or in a row give no
// empty words.
std::vector<std::string> blank_words(std::string_view s) {
  std::vector<std::string> w;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) w.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return w;
}

}  // namespace pendrask
