// The Restraints Information dialog (139) and its five pages: range limits,
// linear restraints, and the distance, angle and moment restraints of the
// phase chosen in the phase field.
//
// A variable cell shows the first refined value carrying the stored parameter
// number. OK reads every page first and stores all or nothing. A row whose variable
// is blank or names no refined parameter is refused, naming the row; a cell
// without a number shows "There are some fields undefined" on every page. The
// phase field switches the atom pages between phases (each phase shown is
// read back when another is chosen and stored by OK). Counts stay within the
// job's capacities: 30 linear restraints of 10 terms, 500 restraints of each
// kind per phase, a range relation per refined parameter (at most 100 here).
// Raising a count keeps the variables already chosen.
#include "editor/pendrask_restraints.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_dialogs.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_names_mod.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_restraints_tables.inc"

// Control numbers of the dialog's pages, each with its count field and its grid. The phase field
// and the phase label have one number each, shared by the three atom pages, so every call on them
// must also name the page.
constexpr int dlg_res = 139, tabs_res = 1508;
constexpr int page_range = 294, fld_nre = 1214, grid_range = 1215;
constexpr int page_lin = 296, fld_nli = 1371, grid_lin = 1427;
constexpr int page_dis = 297, fld_ndis = 1256, grid_dis = 1320;
constexpr int page_ang = 311, fld_nang = 1257, grid_ang = 1319;
constexpr int page_mom = 312, fld_nmom = 1258, grid_mom = 1261;
constexpr int fld_phase = 1507, lbl_phase = 1254;
constexpr int yellow = 65535, blue = 16711680;
constexpr int max_range_rows = 100, max_terms = 10;
// It must stay a string literal: the functions below return undefined.data() as a std::string,
// which needs the terminating null that a literal has and an arbitrary view has not.
constexpr std::string_view undefined = "There are some fields undefined";

void state(int d, int c, bool on) { gui::put_state(d, c, on ? gui::field_state::enabled : gui::field_state::disabled); }

// Decides which atom page goes with the distance page: moments for a Jbt of 1, -1, 5 or -5, angles
// for every other value. show_phase and read_phase must use the same test, as one fills the page
// that the other reads.
bool magnetic(int jbt) { return jbt == 1 || jbt == -1 || jbt == 5 || jbt == -5; }

// The highest parameter number, and also the highest row count, that the range page accepts. The
// smaller of the two array sizes is taken because one number indexes both ILI and VLIM1; with
// either array unallocated the result is 0 and no relation can be entered.
int range_capacity() {
  const auto& w = job.w;
  const int held = w.ILI.allocated() && w.VLIM1.allocated() ? static_cast<int>(std::min(w.ILI.size(), w.VLIM1.size())) : 0;
  return std::min(max_range_rows, held);
}

std::string trimmed(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return std::string(s);
}

// One menu text per entry of name_refinable, in the same order, so that menu option k stands for
// entry k - 1. A blank name becomes a single space rather than being left out, since dropping it
// would shift every option after it.
std::vector<std::string> menu_items() {
  std::vector<std::string> items;
  items.reserve(name_refinable.size());
  for (const auto& n : name_refinable) items.emplace_back(n.blank() ? std::string(" ") : trimmed(n.view()));
  return items;
}

// The number is padded to two characters, so 7 gives "7 " and 42 gives "42"; row 100, the highest
// a range grid can have, does not fit and gives "**".
std::string relation_label(int r) {
  std::string s = r < 100 ? std::to_string(r) : "**";
  s.resize(2, ' ');
  return "Relation #" + s;
}

// The refined-parameter number of each entry of name_refinable (0: none).
std::vector<int> entry_param;

// Goes from the name to its indices, from these to the stored code, and from the code to the
// parameter number p. It gives 0 when the name is not understood, when no code belongs to it, or
// when p lies outside 1 to range_capacity(); callers index ILI and VLIM1 by the result without a
// further check.
int param_of_entry(const text<20>& name) {
  name_indices ix{};
  int err = 0;
  get_indices_from_name(name.view(), ix, err);
  const float* c = err == 0 ? code_of_indices(ix) : nullptr;
  if (!c) return 0;
  int p = 0;
  float m = 0;
  get_faccode(*c, p, m);
  return p >= 1 && p <= range_capacity() ? p : 0;
}
// Options count from 1 and entry_param from 0, so option 4 reads entry_param[3]. Option 1 is the
// blank entry and gives 0, as does anything past the end of the list; 0 is what store() refuses.
int param_of_option(int option) {
  return option >= 2 && option <= static_cast<int>(entry_param.size()) ? entry_param[static_cast<std::size_t>(option - 1)] : 0;
}
// The option of a stored parameter number: the first entry carrying it
// (the file keeps only the first characters of a relation's name, so the
// number is what tells the parameter); 1 when none does.
int option_of_param(int p) {
  // Entries without a refined parameter hold 0 in entry_param, so a p of 0 let into the loop would
  // select the first such name instead of the blank option.
  if (p < 1) return 1;
  // Several names can carry one number. With entry_param {0, 5, 3, 5}, parameter 5 shows option 2,
  // though choosing option 4 also yields 5.
  for (std::size_t k = 1; k < entry_param.size(); ++k)
    if (entry_param[k] == p) return static_cast<int>(k) + 1;
  return 1;
}

std::string translation_text(const vec3f& t, const char* fmt) {
  std::array<char, 64> b{};
  std::snprintf(b.data(), b.size(), fmt, static_cast<double>(t(1)), static_cast<double>(t(2)), static_cast<double>(t(3)));
  return b.data();
}

// Three numbers from the front of a text (blank: 0 0 0); nullopt otherwise.
std::optional<vec3f> read_translation(const std::string& s) {
  // A blank cell has to be caught before the loop, where strtof would find no number and the cell
  // would be refused.
  if (trimmed(s).empty()) return vec3f{0, 0, 0};
  vec3f t{};
  const char* p = s.c_str();
  // Each pass starts where strtof stopped, after skipping spaces and commas: "0.5, 0 1" gives 0.5,
  // 0 and 1. "1 2" fails on the third pass, and "1/2 0 0" on the second, because strtof stops at
  // the slash and finds no number there. Text after the third number is ignored.
  for (int i = 1; i <= 3; ++i) {
    char* end = nullptr;
    const float v = std::strtof(p, &end);
    if (end == p) return std::nullopt;
    t(i) = v;
    p = end;
    while (*p == ' ' || *p == ',') ++p;
  }
  return t;
}

// The restraints of one phase as the dialog edits them.
struct phase_restraints {
  // The counts of rows in use. Each vector holds at least that many elements, but may hold more
  // once read_phase has set the count of the unused kind to 0.
  int dis = 0, ang = 0, mom = 0;
  std::vector<distance_constraint> d;
  std::vector<angle_constraint> a;
  std::vector<moment_constraint> m;
  // Set by show_phase and never reset. store() writes back only phases that carry it, so a phase
  // that was never displayed keeps its values in the job.
  bool shown = false;
};

// The dialog's working copy of the atom restraints. load() must run first, then the fill functions
// and show_phase; from there read_phase moves the cells into ph, and store() moves ph and the two
// other pages into the job. Until store() succeeds the job is only read, which is what lets Cancel
// simply leave the loop.
struct restraints_dialog {
  std::vector<phase_restraints> ph;  // by phase - 1
  int current = 0;                   // the phase the atom pages show, 0 none

  void load() {
    // Assigning fresh elements also clears the shown flags. The clamp keeps a phase count outside
    // 0 to max_phases from sizing the vector, and the counts below are clamped in the same way
    // before they index the phase's arrays.
    ph.assign(static_cast<std::size_t>(std::clamp(job.Nph, 0, max_phases)), {});
    for (int i = 1; i <= static_cast<int>(ph.size()); ++i) {
      const pcr_phase& p = job.phase(i);
      phase_restraints& r = ph[static_cast<std::size_t>(i - 1)];
      r.dis = std::clamp(p.Dis, 0, max_soft_constraints);
      r.ang = std::clamp(p.Ang, 0, max_soft_constraints);
      r.mom = std::clamp(p.Mom, 0, max_soft_constraints);
      for (int k = 1; k <= r.dis; ++k) r.d.push_back(p.dist_constraints(k));
      for (int k = 1; k <= r.ang; ++k) r.a.push_back(p.angle_constraints(k));
      for (int k = 1; k <= r.mom; ++k) r.m.push_back(p.moment_constraints(k));
    }
  }

  void fill_range() const {
    gui::put_colours(page_range, fld_nre, -1, yellow);
    gui::range_integer(page_range, fld_nre, 0, range_capacity());
    const int n = std::clamp(job.Nre, 0, range_capacity());
    // The menu is given to the grid before the early return for an empty list, because
    // count_changed may add rows later and selects option 1 of this menu in them.
    gui::grid_options(page_range, grid_range, 1, menu_items());
    if (n == 0) {
      state(page_range, grid_range, false);
      return;
    }
    gui::put_integer(page_range, fld_nre, n);
    gui::grid_rows(page_range, grid_range, n);
    for (int i = 1; i <= n; ++i) {
      gui::grid_row_label(page_range, grid_range, i, relation_label(i));
      // ILI, DVX and JPOUT are indexed by the relation's row, VLIM1 and VLIM2 by the parameter
      // number. If ILI(2) is 7, row 2 shows VLIM1(7) and VLIM2(7) but DVX(2).
      const int p = job.w.ILI(i);
      // Guards the two limit arrays against a stored number outside their range; such a row shows
      // limits of 0 and the blank option, and OK refuses it until a variable is chosen.
      const bool known = p >= 1 && p <= range_capacity();
      gui::put_cell_option(page_range, grid_range, 1, i, option_of_param(p));
      gui::put_cell_real(page_range, grid_range, 2, i, known ? job.w.VLIM1(p) : 0.0f);
      gui::put_cell_real(page_range, grid_range, 3, i, known ? job.w.VLIM2(p) : 0.0f);
      gui::put_cell_real(page_range, grid_range, 4, i, job.w.DVX.allocated() ? job.w.DVX(i) : 0.0f);
      gui::put_cell_check(page_range, grid_range, 5, i, job.w.JPOUT.allocated() && job.w.JPOUT(i) != 0);
    }
  }

  void fill_linear() const {
    gui::put_colours(page_lin, fld_nli, -1, yellow);
    gui::range_integer(page_lin, fld_nli, 0, max_restraints);
    // Term k has its coefficient in column 2k + 3 and its variable in column 2k + 4: columns 5 and
    // 6 for the first term, 23 and 24 for the tenth. Only the variable columns need the menu.
    for (int k = 1; k <= max_terms; ++k) gui::grid_options(page_lin, grid_lin, 2 * k + 4, menu_items());
    const int n = std::clamp(job.NLI, 0, max_restraints);
    if (n == 0) {
      state(page_lin, grid_lin, false);
      return;
    }
    gui::put_integer(page_lin, fld_nli, n);
    gui::grid_rows(page_lin, grid_lin, n);
    for (int i = 1; i <= n; ++i) {
      const linear_restraint& r = job.restraints(i);
      gui::grid_row_label(page_lin, grid_lin, i, relation_label(i));
      gui::put_cell_text(page_lin, grid_lin, 1, i, r.id.trimmed());
      gui::put_cell_integer(page_lin, grid_lin, 2, i, r.ncoef);
      gui::put_cell_real(page_lin, grid_lin, 3, i, r.value);
      gui::put_cell_real(page_lin, grid_lin, 4, i, r.sigma);
      for (int k = 1; k <= max_terms; ++k) {
        if (k <= r.ncoef) {
          gui::put_cell_real(page_lin, grid_lin, 2 * k + 3, i, r.coef(k));
          gui::put_cell_option(page_lin, grid_lin, 2 * k + 4, i, option_of_param(r.par(k)));
        } else {
          gui::put_cell_option(page_lin, grid_lin, 2 * k + 4, i, 1);
          gui::cell_read_only(page_lin, grid_lin, 2 * k + 3, i, true);
          gui::cell_read_only(page_lin, grid_lin, 2 * k + 4, i, true);
        }
      }
    }
  }

  // The atom pages show phase i.
  void show_phase(int i) {
    current = i;
    phase_restraints& r = ph[static_cast<std::size_t>(i - 1)];
    r.shown = true;
    const bool mag = magnetic(job.phase(i).Jbt);
    // All three pages are updated, including the one about to be disabled, so that the phase field
    // reads the same whichever tab is in front.
    for (int page : {page_dis, page_ang, page_mom}) {
      gui::put_colours(page, fld_phase, -1, yellow);
      gui::range_integer(page, fld_phase, 1, static_cast<long>(ph.size()));
      gui::put_integer(page, fld_phase, i);
      gui::put_text(page, lbl_phase, trimmed(job.phase(i).name.view()));
      gui::put_colours(page, lbl_phase, blue, -1);
    }
    gui::tab_state(dlg_res, tabs_res, page_ang, !mag);
    gui::tab_state(dlg_res, tabs_res, page_mom, mag);
    // Prepares one page before its cells are written: the count and its limits, the grid's state,
    // then the clearing and the row count. The grid is cleared first because it last held another
    // phase's rows.
    auto count = [](int page, int fld, int grid, int n) {
      gui::put_colours(page, fld, -1, yellow);
      gui::range_integer(page, fld, 0, max_soft_constraints);
      gui::put_integer(page, fld, n);
      state(page, grid, n > 0);
      gui::clear_field(page, grid);
      gui::grid_rows(page, grid, n);
    };
    count(page_dis, fld_ndis, grid_dis, r.dis);
    for (int k = 1; k <= r.dis; ++k) {
      const distance_constraint& c = r.d[static_cast<std::size_t>(k - 1)];
      gui::put_cell_text(page_dis, grid_dis, 1, k, c.atom1.trimmed());
      gui::put_cell_text(page_dis, grid_dis, 2, k, c.atom2.trimmed());
      // The stored operator number carries the check box in its sign: -25 shows as option 28 with
      // the box checked, and read_phase turns that back into -25. A stored 0 shows as option 1,
      // which read_phase refuses.
      gui::put_cell_option(page_dis, grid_dis, 3, k, option_of_operator(std::abs(c.symop)));
      gui::put_cell_check(page_dis, grid_dis, 4, k, c.symop < 0);
      gui::put_cell_text(page_dis, grid_dis, 5, k, translation_text(c.trans, "%9.4f%9.4f%9.4f"));
      gui::put_cell_real(page_dis, grid_dis, 6, k, c.dist);
      gui::put_cell_real(page_dis, grid_dis, 7, k, c.sigma);
    }
    // The page that does not apply to the phase gets a count of 0 and no rows, even when the phase
    // still holds restraints of that kind.
    count(page_ang, fld_nang, grid_ang, mag ? 0 : r.ang);
    for (int k = 1; !mag && k <= r.ang; ++k) {
      const angle_constraint& c = r.a[static_cast<std::size_t>(k - 1)];
      gui::put_cell_text(page_ang, grid_ang, 1, k, c.atom1.trimmed());
      gui::put_cell_text(page_ang, grid_ang, 2, k, c.atom2.trimmed());
      gui::put_cell_text(page_ang, grid_ang, 3, k, c.atom3.trimmed());
      gui::put_cell_option(page_ang, grid_ang, 4, k, option_of_operator(std::abs(c.symop1)));
      gui::put_cell_check(page_ang, grid_ang, 5, k, c.symop1 < 0);
      gui::put_cell_option(page_ang, grid_ang, 6, k, option_of_operator(std::abs(c.symop2)));
      gui::put_cell_check(page_ang, grid_ang, 7, k, c.symop2 < 0);
      gui::put_cell_text(page_ang, grid_ang, 8, k, translation_text(c.trans1, "%11.5f%11.5f%11.5f"));
      gui::put_cell_text(page_ang, grid_ang, 9, k, translation_text(c.trans2, "%11.5f%11.5f%11.5f"));
      gui::put_cell_real(page_ang, grid_ang, 10, k, c.angle);
      gui::put_cell_real(page_ang, grid_ang, 11, k, c.sigma);
    }
    count(page_mom, fld_nmom, grid_mom, mag ? r.mom : 0);
    for (int k = 1; mag && k <= r.mom; ++k) {
      const moment_constraint& c = r.m[static_cast<std::size_t>(k - 1)];
      gui::put_cell_text(page_mom, grid_mom, 1, k, c.atom.trimmed());
      gui::put_cell_real(page_mom, grid_mom, 2, k, c.moment);
      gui::put_cell_real(page_mom, grid_mom, 3, k, c.sigma);
    }
  }

  // The atom pages read back into the phase shown; the first message, or "".
  std::string read_phase() {
    if (current < 1) return "";
    // A copy is edited and moved back only at the very end, so any early return leaves the phase
    // in ph as it was.
    phase_restraints r = ph[static_cast<std::size_t>(current - 1)];
    const bool mag = magnetic(job.phase(current).Jbt);
    bool ok = true;
    // A missing number only clears ok and the reading goes on, with the test made after the loop.
    // A bad operator or translation returns at once, so it is reported ahead of an undefined
    // number in the same grid.
    auto real = [&](int page, int grid, int col, int row, float& into) {
      const auto v = gui::get_cell_real(page, grid, col, row);
      if (v) into = static_cast<float>(*v);
      else ok = false;
    };
    // The check box is expected in the column just right of the operator's menu. This holds for
    // columns 3 and 4 of the distance grid and for 4 and 5, 6 and 7 of the angle grid; moving a
    // column breaks it.
    auto op = [&](int page, int grid, int col, int row, int& into) -> std::string {
      const int n = operator_of_option(gui::get_cell_option(page, grid, col, row));
      if (n == 0) return "Option no valid";
      into = gui::get_cell_check(page, grid, col + 1, row) ? -n : n;
      return "";
    };
    auto trans = [&](int page, int grid, int col, int row, vec3f& into) -> std::string {
      const auto t = read_translation(gui::get_cell_text(page, grid, col, row));
      if (!t) return "Three reals are expected";
      into = *t;
      return "";
    };
    const auto nd = gui::get_integer(page_dis, fld_ndis);
    if (!nd) return undefined.data();
    r.dis = static_cast<int>(*nd);
    r.d.resize(static_cast<std::size_t>(r.dis));
    for (int k = 1; k <= r.dis; ++k) {
      distance_constraint& c = r.d[static_cast<std::size_t>(k - 1)];
      c.atom1 = gui::get_cell_text(page_dis, grid_dis, 1, k);
      c.atom2 = gui::get_cell_text(page_dis, grid_dis, 2, k);
      // The braces evaluate both calls before the loop looks at either message; the order in the
      // list then decides which one is reported.
      for (const std::string& e : {op(page_dis, grid_dis, 3, k, c.symop), trans(page_dis, grid_dis, 5, k, c.trans)})
        if (!e.empty()) return e;
      real(page_dis, grid_dis, 6, k, c.dist);
      real(page_dis, grid_dis, 7, k, c.sigma);
    }
    if (!ok) return undefined.data();
    if (!mag) {
      const auto na = gui::get_integer(page_ang, fld_nang);
      if (!na) return undefined.data();
      r.ang = static_cast<int>(*na);
      r.a.resize(static_cast<std::size_t>(r.ang));
      for (int k = 1; k <= r.ang; ++k) {
        angle_constraint& c = r.a[static_cast<std::size_t>(k - 1)];
        c.atom1 = gui::get_cell_text(page_ang, grid_ang, 1, k);
        c.atom2 = gui::get_cell_text(page_ang, grid_ang, 2, k);
        c.atom3 = gui::get_cell_text(page_ang, grid_ang, 3, k);
        for (const std::string& e : {op(page_ang, grid_ang, 4, k, c.symop1), op(page_ang, grid_ang, 6, k, c.symop2),
                                     trans(page_ang, grid_ang, 8, k, c.trans1), trans(page_ang, grid_ang, 9, k, c.trans2)})
          if (!e.empty()) return e;
        real(page_ang, grid_ang, 10, k, c.angle);
        real(page_ang, grid_ang, 11, k, c.sigma);
      }
      if (!ok) return undefined.data();
      // Angles and moments exclude each other: reading a phase keeps the kind its Jbt selects and
      // sets the other count to 0, which store() then writes to the job.
      r.mom = 0;
    } else {
      const auto nm = gui::get_integer(page_mom, fld_nmom);
      if (!nm) return "Fields undefined";
      r.mom = static_cast<int>(*nm);
      r.m.resize(static_cast<std::size_t>(r.mom));
      for (int k = 1; k <= r.mom; ++k) {
        moment_constraint& c = r.m[static_cast<std::size_t>(k - 1)];
        c.atom = gui::get_cell_text(page_mom, grid_mom, 1, k);
        real(page_mom, grid_mom, 2, k, c.moment);
        real(page_mom, grid_mom, 3, k, c.sigma);
      }
      if (!ok) return "Fields undefined";
      r.ang = 0;
    }
    ph[static_cast<std::size_t>(current - 1)] = std::move(r);
    return "";
  }

  // OK: everything read, then stored; the first message, or "".
  std::string store() {
    // The phase on display exists only in the grids until this call. Phases displayed earlier were
    // already read when the user moved on from them.
    std::string failed = read_phase();
    if (!failed.empty()) return failed;
    // Range relations.
    const auto nre = gui::get_integer(page_range, fld_nre);
    if (!nre) return undefined.data();
    struct range_row {
      int p;
      float lo, hi, step;
      int bound;
    };
    // Rows are collected here and not written to the job directly, since a later row, or the
    // linear page, may still be refused.
    std::vector<range_row> range;
    bool ok = true;
    for (int i = 1; i <= static_cast<int>(*nre); ++i) {
      range_row r{param_of_option(gui::get_cell_option(page_range, grid_range, 1, i)), 0, 0, 0, 0};
      if (r.p == 0) return "Range relation " + std::to_string(i) + ": the variable is not a refined parameter";
      const auto lo = gui::get_cell_real(page_range, grid_range, 2, i), hi = gui::get_cell_real(page_range, grid_range, 3, i),
                 st = gui::get_cell_real(page_range, grid_range, 4, i);
      ok = ok && lo && hi && st;
      if (lo) r.lo = static_cast<float>(*lo);
      if (hi) r.hi = static_cast<float>(*hi);
      if (st) r.step = static_cast<float>(*st);
      r.bound = gui::get_cell_check(page_range, grid_range, 5, i) ? 1 : 0;
      range.push_back(r);
    }
    if (!ok) return undefined.data();
    // Linear restraints.
    const auto nli = gui::get_integer(page_lin, fld_nli);
    if (!nli) return undefined.data();
    std::vector<linear_restraint> lin;
    for (int i = 1; i <= static_cast<int>(*nli); ++i) {
      // Starts from the job's own restraint, so terms beyond the new count keep their former
      // coefficients and parameter numbers; only the first ncoef terms are overwritten.
      linear_restraint r = job.restraints(i);
      r.id = gui::get_cell_text(page_lin, grid_lin, 1, i);
      const auto nc = gui::get_cell_integer(page_lin, grid_lin, 2, i);
      const auto v = gui::get_cell_real(page_lin, grid_lin, 3, i), s = gui::get_cell_real(page_lin, grid_lin, 4, i);
      if (!nc || !v || !s) return undefined.data();
      // Must precede the term loop, which uses the count to index coef and par and to work out
      // grid columns.
      if (*nc < 0 || *nc > max_terms)
        return "Linear restraint " + std::to_string(i) + ": a restraint has 0 to 10 terms";
      r.ncoef = static_cast<int>(*nc);
      r.value = static_cast<float>(*v);
      r.sigma = static_cast<float>(*s);
      for (int k = 1; k <= r.ncoef; ++k) {
        const auto c = gui::get_cell_real(page_lin, grid_lin, 2 * k + 3, i);
        if (!c) return undefined.data();
        r.coef(k) = static_cast<float>(*c);
        r.par(k) = param_of_option(gui::get_cell_option(page_lin, grid_lin, 2 * k + 4, i));
        if (r.par(k) == 0)
          return "Linear restraint " + std::to_string(i) + ", term " + std::to_string(k) +
                 ": the variable is not a refined parameter";
      }
      lin.push_back(r);
    }
    // Stored.
    job.Nre = static_cast<int>(range.size());
    for (std::size_t i = 0; i < range.size(); ++i) {
      const range_row& r = range[i];
      const int k = static_cast<int>(i) + 1;
      // Row and parameter indexing part here as in fill_range: relation, step and flag go by row,
      // limits and name by parameter. If two rows choose the same parameter, the limits and name
      // of the later row stand.
      job.w.ILI(k) = r.p;
      job.w.VLIM1(r.p) = r.lo;
      job.w.VLIM2(r.p) = r.hi;
      job.w.DVX(k) = r.step;
      job.w.JPOUT(k) = r.bound;
      // The relation's name goes with it into the file: the name chosen.
      job.w.NAMPAR(r.p) = name_refinable[static_cast<std::size_t>(gui::get_cell_option(page_range, grid_range, 1, k) - 1)];
    }
    job.NLI = static_cast<int>(lin.size());
    for (std::size_t i = 0; i < lin.size(); ++i) job.restraints(static_cast<int>(i) + 1) = lin[i];
    for (int i = 1; i <= static_cast<int>(ph.size()); ++i) {
      const phase_restraints& r = ph[static_cast<std::size_t>(i - 1)];
      if (!r.shown) continue;
      pcr_phase& p = job.phase(i);
      p.Dis = r.dis;
      p.Ang = r.ang;
      p.Mom = r.mom;
      for (int k = 1; k <= r.dis; ++k) p.dist_constraints(k) = r.d[static_cast<std::size_t>(k - 1)];
      for (int k = 1; k <= r.ang; ++k) p.angle_constraints(k) = r.a[static_cast<std::size_t>(k - 1)];
      for (int k = 1; k <= r.mom; ++k) p.moment_constraints(k) = r.m[static_cast<std::size_t>(k - 1)];
    }
    return "";
  }

  // A count changed: the grid's rows follow; new variable cells are blank.
  void count_changed(int page, int fld, int grid, bool labels, const std::vector<int>& menus) const {
    const auto n = gui::get_integer(page, fld);
    if (!n) return;
    // Must be taken before grid_rows changes the count, as it tells old rows from new. Going from
    // 2 to 4 gives rows 3 and 4 the blank option, while rows 1 and 2 keep their variables.
    const int was = gui::grid_row_count(page, grid);
    state(page, grid, *n > 0);
    // A count of 0 only disables the grid; its rows are not cut, so raising the count again does
    // not treat them as new.
    if (*n == 0) return;
    gui::grid_rows(page, grid, static_cast<int>(*n));
    for (int r = 1; r <= static_cast<int>(*n); ++r) {
      if (labels) gui::grid_row_label(page, grid, r, relation_label(r));
      // Only the first menu column is tested for an existing row; if that cell has no value, all
      // menu columns of the row are set to the blank option.
      if (r > was || !gui::cell_has_value(page, grid, menus.empty() ? 1 : menus.front(), r))
        for (int c : menus) gui::put_cell_option(page, grid, c, r, 1);
    }
  }
};

}  // namespace

// Operators 1 to 24 are options 3 to 26, and 25 to 36 are options 28 to 39, so option 26 gives 24
// and option 28 gives 25. Options 1, 2 and 27 are no operators and give 0, which read_phase
// reports. option_of_operator is the inverse and must change together with this.
int operator_of_option(int option) {
  if (option >= 3 && option <= 26) return option - 2;
  if (option >= 28 && option <= 39) return option - 3;
  return 0;
}
int option_of_operator(int n) {
  if (n >= 1 && n <= 24) return n + 2;
  if (n >= 25 && n <= 36) return n + 3;
  return 1;
}
std::string_view operator_text(int n) { return n >= 1 && n <= 36 ? operator_texts[static_cast<std::size_t>(n - 1)] : ""; }

void info_restraints() {
  for (const char* k : {"glb", "par", "xl", "nvk"}) get_refinablenames(k);
  // The blank first entry makes option 1 mean that no variable is chosen; param_of_option and
  // option_of_param both count on it.
  name_refinable.assign(1, text<20>{});
  for (const refinable_names* r : {&names_glb, &names_par, &names_xl, &names_nvk})
    if (r->list && r->count > 0)
      name_refinable.insert(name_refinable.end(), r->list->begin(), r->list->begin() + std::min<std::ptrdiff_t>(r->count, static_cast<std::ptrdiff_t>(r->list->size())));
  // Built in step with name_refinable, one number per name, and before the fill functions, which
  // look up options in it. Changing one list without the other would tie names to the wrong
  // parameters.
  entry_param.assign(1, 0);
  for (std::size_t k = 1; k < name_refinable.size(); ++k) entry_param.push_back(param_of_entry(name_refinable[k]));
  gui::load_dialog(dlg_res);
  restraints_dialog d;
  d.load();
  d.fill_range();
  d.fill_linear();
  // Without phases the atom pages are disabled and current stays 0, which makes read_phase return
  // at once and the phase field be ignored; the range and linear pages can still be stored.
  if (d.ph.empty()) {
    for (int page : {page_dis, page_ang, page_mom}) gui::tab_state(dlg_res, tabs_res, page, false);
  } else {
    d.show_phase(1);
  }
  const field_messages on;
  gui::show_dialog(dlg_res, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_res) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // Acts only on messages whose two values name the same field.
      if (m.v1 != m.v2) continue;
      // The phase field has the same number on three pages, so the front tab tells which copy was
      // edited.
      const int page = gui::get_tab(dlg_res, tabs_res);
      if (m.v1 == fld_nre) {
        d.count_changed(page_range, fld_nre, grid_range, true, {1});
      } else if (m.v1 == fld_nli) {
        std::vector<int> menus;
        for (int k = 1; k <= max_terms; ++k) menus.push_back(2 * k + 4);
        d.count_changed(page_lin, fld_nli, grid_lin, true, menus);
      } else if (m.v1 == fld_ndis) {
        d.count_changed(page_dis, fld_ndis, grid_dis, false, {});
      } else if (m.v1 == fld_nang) {
        d.count_changed(page_ang, fld_nang, grid_ang, false, {});
      } else if (m.v1 == fld_nmom) {
        d.count_changed(page_mom, fld_nmom, grid_mom, false, {});
      } else if (m.v1 == fld_phase && d.current >= 1) {
        const auto n = gui::get_integer(page, fld_phase);
        // Writing the current phase number back into the field, as done after a refusal, is no
        // change of phase and must not trigger another read.
        if (!n || *n == d.current) continue;
        // Runs before show_phase overwrites the grids. On a refusal the old number goes back on
        // all three pages, so the field again agrees with the cells displayed.
        const std::string failed = d.read_phase();
        if (!failed.empty()) {
          info_message(failed);
          for (int pg : {page_dis, page_ang, page_mom}) gui::put_integer(pg, fld_phase, d.current);
          continue;
        }
        d.show_phase(static_cast<int>(*n));
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_restraints.htm");
    } else if (m.v1 == 1) {
      // A refused OK shows the message and keeps the dialog open with its cells untouched, so the
      // user can correct the row and try again.
      const std::string failed = d.store();
      if (failed.empty()) break;
      info_message(failed);
    }
  }
  // Both ways out of the loop arrive here. The menu texts and parameter numbers describe the codes
  // as they were on opening, so both lists are emptied together and rebuilt at the next call.
  gui::unload_dialog(dlg_res);
  del_refinablenames();
  name_refinable.clear();
  entry_param.clear();
}

}  // namespace pendrask
