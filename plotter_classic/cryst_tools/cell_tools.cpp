// The cell-volume and molecular-weight calculators.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/cryst_tools/cryst_tools.h"
#include "plotter_classic/cryst_tools/cryst_tools_common.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::cryst_tools {
namespace {

#include "plotter_classic/cryst_tools/cryst_tables.inc"

// Smallest value the cell dialog accepts for a length or an angle, so zero and negative entries
// are refused.
constexpr float tiny_value = 1.0e-6f;

// The value under the root of the volume; not above 0 for angles of no cell.
float volume_radicand() {
  constexpr float rad = 3.14159265f / 180.0f;
  const float ca = std::cos(current_cell(4) * rad), cb = std::cos(current_cell(5) * rad),
              cg = std::cos(current_cell(6) * rad);
  // Three right angles give about 1, so the volume is a*b*c; 90, 90, 120 gives 1 - 0.25 = 0.75;
  // three angles of 120 give 1 - 0.75 - 0.25 = 0, a flat cell with no volume.
  return 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
}

}  // namespace

// Works on the shared current cell and leaves the result in vexmira_params, where volume_message
// reads it. A radicand that is not above 0 counts as 0, which keeps the root defined and gives a
// volume of 0.
void volume_calculation() {
  const float r = volume_radicand();
  vexmira_params.cell_volume = current_cell(1) * current_cell(2) * current_cell(3) * std::sqrt(r > 0 ? r : 0.0f);
}

// Formats the stored volume without computing it, so volume_calculation has to run first. The line
// feeds go in as A1 items, which lets one format build the whole multi-line text.
std::string volume_message() {
  const auto& c = current_cell;
  const char lf[2] = "\n";
  return macros::line_of(ffmt(
      "(25X,'--------- Unit cell volume calculation ---------------',A1,A1,"
      "15X,'     a (A) = ',F12.5,15X,'alpha (deg) = ',F12.3,A1,"
      "15X,'     b (A) = ',F12.5,15X,'beta  (deg) = ',F12.3,A1,"
      "15X,'     c (A) = ',F12.5,15X,'gamma (deg) = ',F12.3,A1,A1,"
      "30X,'           >>>> VOLUME (A3) = ',F15.3)",
      lf, lf, c(1), c(4), lf, c(2), c(5), lf, c(3), c(6), lf, lf, vexmira_params.cell_volume));
}

// Sets ok to 1 only when the dialog is confirmed and all six fields hold numbers of at least
// tiny_value; each earlier return leaves it 0.
void get_unit_cell_parameters(int& ok) {
  using item = kit::rw::dialog_item;
  ok = 0;
  std::vector<item> items;
  const char* names[6] = {"a (A):", "b (A):", "c (A):", "alpha (deg):", "beta (deg) :", "gamma (deg):"};
  for (int i = 0; i < 6; ++i) {
    item l;
    l.kind = item::label;
    l.caption = names[i];
    items.push_back(l);
    item e;
    e.kind = item::edit;
    e.text = macros::line_of(ffmt(i < 3 ? "(F10.5)" : "(F10.3)", current_cell(i + 1)));
    items.push_back(e);
  }
  item b;
  b.kind = item::ok;
  b.caption = "OK";
  items.push_back(b);
  b.kind = item::cancel;
  b.caption = "Cancel";
  items.push_back(b);
  if (kit::rw::dialog_box(items, "Enter unit cell parameters:") != 1) return;
  // Labels and edit fields alternate, so field i sits at 2 * i + 1: a at 1, gamma at 11. Blanks
  // are looked for in all six before the first value is stored.
  for (int i = 0; i < 6; ++i)
    if (blank_text(items[static_cast<std::size_t>(2 * i + 1)].text)) return;
  for (int i = 0; i < 6; ++i) {
    float v = 0;
    if (!read_real(items[static_cast<std::size_t>(2 * i + 1)].text, v) || v < tiny_value) return;
    current_cell(i + 1) = v;
  }
  ok = 1;
  // The hkl generator keeps lengths and angles apart, so cell entries 4 to 6 become its angles 1
  // to 3.
  for (int i = 1; i <= 3; ++i) {
    hkl_gen_module.hkl_cell_lengths(i) = current_cell(i);
    hkl_gen_module.hkl_cell_angles(i) = current_cell(i + 3);
  }
}

void uc_volume() {
  int ok = 0;
  get_unit_cell_parameters(ok);
  if (ok != 1) return;
  // The test is negated so that a radicand that is not a number is refused along with zero and
  // negative ones.
  if (!(volume_radicand() > 0)) {
    vexmira_params.message_answer = kit::rw::message_box(
        "! The cell angles alpha, beta, gamma admit no unit cell: no volume !", "", 48);
    return;
  }
  volume_calculation();
  vexmira_params.message_answer = kit::rw::message_box(volume_message(), "");
}

// Rebuilds the symbol and weight tables from the element rows. Entries count from 1 and the arrays
// from 0; a slot without a row keeps a blank symbol, which the label search skips.
void definition_data() {
  auto& w = weight_module;
  for (auto& s : w.atom_symbols) s = "";
  w.atom_weights.fill(0.0f);
  for (const element_row& e : element_rows) {
    w.atom_symbols[static_cast<std::size_t>(e.entry - 1)] = macros::u_case(e.symbol);
    w.atom_weights[static_cast<std::size_t>(e.entry - 1)] = e.weight;
  }
}

// Asks for the atom types one by one in a scrolling text window, then prints each type's share,
// the formula and the total weight. The tables are filled first because the label search and the
// sums read them.
void molecular_weight() {
  auto& p = vexmira_params;
  std::string formula;
  definition_data();
  p.mol_weight_window = open_text_window(p.mol_weight_window, "Molecular weight calculation:", 0.25, 0.01, 0.5, 0.4);
  const int win = p.mol_weight_window;
  auto say = [&](std::string_view t) { kit::rw::write_scroll_line(win, t); };
  auto close = [&] {
    // A window that is already gone is not destroyed again, but the stored handle is cleared
    // either way.
    if (kit::rw::window_exists(win)) kit::rw::destroy_window(win);
    p.mol_weight_window = 0;
  };
  const std::string dashes = "     " + std::string(47, '-');
  say(dashes);
  say("            Molecular weight calculation");
  say(dashes);
  say("");
  say("   >> Enter number of different atoms in the molecule (max=10):");
  std::optional<std::string> answer = kit::rw::read_scroll_line(win);
  if (!answer) return;
  int n = 0;
  // An answer that is no number, or a count outside 1 to 10, ends the run.
  if (blank_text(*answer) || !read_int(*answer, n) || n <= 0 || n > 10) {
    close();
    return;
  }
  struct kind {
    std::string label;
    float count = 0;
    int entry = 0;
  };
  std::vector<kind> kinds(static_cast<std::size_t>(n));
  for (int i = 1; i <= n; ++i) {
    kind& k = kinds[static_cast<std::size_t>(i - 1)];
    // A blank answer asks again, while no answer at all ends the run.
    for (;;) {
      say("");
      say(macros::line_of(ffmt("(A,I2,A)", "  > Enter label for atom type #", i, ":")));
      answer = kit::rw::read_scroll_line(win);
      if (!answer) return;
      if (blank_text(*answer)) continue;
      std::string first = macros::left_adjusted(*answer);
      // Only the first word counts, cut at a space, comma or tab: "Fe, iron" gives "Fe", stored as
      // "FE" to match the upper-case table.
      first = first.substr(0, first.find_first_of(" ,\t"));
      k.label = macros::u_case(first.substr(0, 4));
      break;
    }
    for (;;) {
      say("");
      say(macros::line_of(ffmt("(A,I2,A)", "  > Enter number of atoms (integer value) for atom type #", i, ":")));
      answer = kit::rw::read_scroll_line(win);
      if (!answer) return;
      if (blank_text(*answer)) continue;
      float v = 0;
      if (!read_real(*answer, v) || v <= 0) continue;
      k.count = v;
      break;
    }
    // The first match ends the search; entry stays 0 when the label is unknown, and that ends the
    // run below.
    for (int e = 1; e <= 201 && k.entry == 0; ++e) {
      const std::string_view s = weight_module.atom_symbols[static_cast<std::size_t>(e - 1)].trimmed();
      if (!s.empty() && s == k.label) k.entry = e;
    }
    if (k.entry == 0) {
      say("");
      say(" >>> incorrect atomic symbol !!");
      say(" Press [return] key to continue");
      kit::rw::read_scroll_line(win);
      close();
      return;
    }
    // Restores the usual spelling after the search, "FE" to "Fe", for the formula and the printed
    // table.
    if (k.label.size() == 2) k.label[1] = static_cast<char>(std::tolower(static_cast<unsigned char>(k.label[1])));
    const std::string symbol(weight_module.atom_symbols[static_cast<std::size_t>(k.entry - 1)].trimmed());
    // Trimming before each addition closes the gap left by the previous one: "Fe2 " and then O
    // with 3 give "Fe2O3 ".
    formula = std::string(trim_right(formula)) + symbol.substr(0, 1) + (k.label.size() > 1 ? k.label.substr(1, 1) : " ");
    const int t = static_cast<int>(k.count);
    formula = std::string(trim_right(formula));
    if (t < 10) formula += std::to_string(t) + " ";
    else if (t < 100) formula += std::to_string(t) + " ";
    else if (t < 1000) formula += std::to_string(t) + " ";
    if (formula.size() > 64) formula.resize(64);
  }
  float M = 0, N = 0;
  for (const kind& k : kinds) {
    M += k.count * weight_module.atom_weights[static_cast<std::size_t>(k.entry - 1)];
    N += k.count;
  }
  // The count n is at least 1 and each atom count is above 0, so N is not 0. Counts of 2 and 1
  // give N = 3 and atomic shares of 66.67 and 33.33 %.
  const float rn = 1.0f / N, rm = 1.0f / M;
  say("");
  say("");
  say("    Atom   Atomic weight   Stoechiometry        % atomic        % weight");
  say("");
  for (const kind& k : kinds) {
    const float w = weight_module.atom_weights[static_cast<std::size_t>(k.entry - 1)];
    say(macros::line_of(ffmt("(A8,10X,F8.4,8X,F6.2,2(10X,F6.2))", k.label, w, k.count, 100.0f * k.count * rn,
                             100.0f * k.count * w * rm)));
  }
  say("");
  const std::string f(trim_right(formula));
  // Pads the formula on the left to 22 characters, the width of the weight below, so both end in
  // line: "Fe2O3" gets 17 spaces. A longer one gets none.
  say(" >> Molecular formula   :  " + std::string(f.size() < 22 ? 22 - f.size() : 0, ' ') + f);
  say(macros::line_of(ffmt("(A,F22.2)", " >> Molecular weight (g):  ", M)));
  say("");
  say("   Press [return] key to exit");
  kit::rw::read_scroll_line(win);
  close();
}

}  // namespace vexmira::cryst_tools
