// pendrask_codewords: what the refinement dialogs share in showing a refinable
// value beside its check box.
//
// A code word c = sign(m)*(10*p + |m|) carries the refined-parameter number p
// (0: fixed) and the multiplier m; the job holds code words while the editor
// is open (the codes are numbered only before a write). A grid shows a value
// in a real cell at column j and its check box at column j + 1; the value's
// colour tells its state: black "fixed", blue "refin" (refined, or just
// switched on: code 1.0), red "refco" (refined through a parameter number
// other values of the job carry too: a constraint).
//
// There is one decoder of code words: the numbering's split_code (job
// library). A code of 19.6 is parameter 1 with multiplier 9.6, here as in the
// numbering, so the colours, the sharing counts and the name lists agree with
// the parameters the job is written with.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fixed_text.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"

namespace pendrask {

// The colour states.
inline constexpr std::string_view state_fixed = "fixed", state_refin = "refin", state_refco = "refco";
// Foreground colours of the states (RGB packed r + 256 g + 65536 b).
inline constexpr int colour_fixed = 0, colour_refin = 16711680, colour_refco = 255;

// ==== MODULE STATE ====
// The four lists of names of refined values, each existing only after it was
// built, with its count (the count of the last build, also when that build
// found nothing and kept the older list).
struct refinable_names {
  std::optional<std::vector<text<20>>> list;
  int count = 0;
};
inline refinable_names names_glb, names_xl, names_par, names_nvk;
inline std::string current_colour = std::string(state_fixed);  // written by the refresh
inline float scratch_value = 0, scratch_code = 0;              // the refresh's last value and code
inline std::array<int, 42> column_templates{};                 // the column lists dialogs re-shape grids with

// A code word of parameter p and multiplier m (m 0 gives a positive code).
float set_codeword(int p, float m);
// The parameter number and multiplier of a code word (the numbering's rule:
// p = trunc(|code|/10), m keeps the code's sign).
void get_faccode(float code, int& p, float& m);

// How many code words of the job carry each parameter number: atoms of every
// phase, their propagation vectors, then per pattern every phase's values and
// the pattern's (magnetic-domain codes are not counted). One pass; a dialog
// builds it once per fill and colours every cell from it.
class param_histogram {
 public:
  param_histogram();  // counts the job as it stands
  int count(int p) const { return p >= 1 && p < static_cast<int>(n_.size()) ? n_[static_cast<std::size_t>(p)] : 0; }

 private:
  std::vector<int> n_;
};

// -1 when the code's parameter number is 0; otherwise how many other code
// words of the job carry it (a literal scan of the job).
int equal_codepar(float code);
// "fixed" for |code| <= 0.001, "refin" for |code| within 0.001 of 1, "refco"
// when another code word shares the parameter number, else "refin". The
// second form counts from a histogram of the job.
std::string getcodecolor(float code);
std::string getcodecolor(float code, const param_histogram& h);

// The cell (col, row) of grid ctl of dialog dlg painted by the state and
// written in fmt; any other state text leaves the colours.
void wgridputcellrealcolor(int dlg, int ctl, int col, int row, float value, std::string_view colour,
                           std::string_view fmt);
// The same, and the check box at col + 1 set unless the state is "fixed".
void wgridputcellcodeword(int dlg, int ctl, int col, int row, float value, std::string_view colour,
                          std::string_view fmt);
// The same with the state from the code alone ("fixed" below 0.001, else "refin").
void wgridputcellrealcode(int dlg, int ctl, int col, int row, float value, float code, std::string_view fmt);
// The code word from the check box at (col, row): checked keeps a refined
// code (|code| >= 0.001), turns a fixed one into 1.0; unchecked gives 0.
void wgridgetcellcodeword(int dlg, int ctl, int col, int row, float& code);
// The refresh of a value after a click in its check box: for a field-changed
// message of a grid of dlg that stays in one cell whose column is a multiple
// of ncol, the value left of the box is painted "refin" or "fixed" by the box
// (and the box set again). A value cell that holds no number is left.
void wgridactualizecode(int dlg, const kit::gui::msg& m, int ncol, std::string_view fmt);

// The value of a value cell for the job: the number the program last put
// there (the job's value itself, not its rounded text) while the cell still
// shows that text, else the number the user typed; nullopt when the cell
// holds no valid number. Every put above records what it put.
std::optional<float> read_cell_value(int dlg, int ctl, int col, int row);
// Forgets what was put into the cells of dialog dlg (a dialog about to be filled).
void forget_cells(int dlg);
// Grid ctl of dialog dlg given `columns` columns of value and tick-box pairs
// (the grid's templates 1, 2, 1, 2, ...) unless it has that many already.
void grid_value_pairs(int dlg, int ctl, int columns);
// The blank-separated words of s (the coefficient lists of the Laue tables).
std::vector<std::string> blank_words(std::string_view s);

// Every refinable value of one kind ("gl", "xl", "pa", "nv": the first two
// letters of the kinds below) in the name lists' order: f(code word, name
// maker), the maker filling a text<20> with the value's name.
template <class F>
void each_named_value(std::string_view kind, F f) {
  auto clamp = [](int n, int hi) { return n < 0 ? 0 : n > hi ? hi : n; };
  const int nph = clamp(job.Nph, max_phases), npatt = clamp(job.NPATT, max_patterns);
  if (kind == "gl") {
    for (int p = 1; p <= npatt; ++p)
      for (int k = 1; k <= pattern_slots; ++k)
        f(job.pattern(p).code(k), [=](text<20>& n) { get_namepar_glb(k, p, n); });
  } else if (kind == "xl") {
    int atom = 0;
    for (int i = 1; i <= nph; ++i)
      for (int j = 1; j <= job.phase(i).Nat && atom < max_atoms; ++j) {
        const int a = ++atom;
        for (int k = 1; k <= atom_slots; ++k)
          f(job.atom(a).code(k), [=](text<20>& n) { get_namepar_xl(a, k, i, n); });
      }
  } else if (kind == "pa") {
    for (int p = 1; p <= npatt; ++p)
      for (int i = 1; i <= nph; ++i)
        for (int k = 1; k <= profile_slots; ++k)
          f(job.phase(i).pat(p).profile_code(k), [=](text<20>& n) { get_namepar_par(i, k, p, n); });
  } else if (kind == "nv") {
    for (int i = 1; i <= nph; ++i)
      for (int v = 1; v <= clamp(job.phase(i).Nvk, max_prop_vectors); ++v)
        for (int c = 1; c <= 3; ++c)
          f(job.phase(i).kvec_code(v)(c), [=](text<20>& n) { get_namepar_propg(i, v, c, n); });
  }
}

// Builds one name list by kind ("glb" pattern values, "xl" atom values, "par"
// phase-pattern values, "nvk" propagation-vector components; the first two
// letters, any case). A kind with nothing refined sets its count 0 and keeps
// the older list.
void get_refinablenames(std::string_view kind);
// Releases the four lists (their counts stay).
void del_refinablenames();

}  // namespace pendrask
