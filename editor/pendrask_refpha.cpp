// The phase tab's profile sub-dialogs of the Refinement dialog, for one phase
// in one pattern: the profile values (200: scale and overall B, the cell,
// widths and shape, asymmetry or exponential decay, preferred orientation)
// and, for integrated intensities, the cell with the scale factors and the
// extinction (194); each refinable value beside its check box.
//
// OK reads every group first and stores them all, or shows the first failing
// group's message and stores nothing (the dialog stays open). A pattern whose
// scattering variable is neither 2theta nor time of flight (energy) takes the
// constant-wavelength layout throughout: headers, cells filled and cells read.
#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "editor/pendrask_codewords.h"
#include "editor/pendrask_fields.h"
#include "editor/pendrask_initialize.h"
#include "editor/pendrask_par_win.h"
#include "editor/pendrask_refinement.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "text/io_messages.h"

namespace pendrask {

namespace gui = kit::gui;

namespace {

#include "editor/pendrask_refinement_tables.inc"

// Edits the values one phase has in one pattern, either as profile parameters or, for integrated
// intensities, as scale and extinction factors. The profile dialog is driven by profile_dialog:
// fill lays out the grids for the pattern's Uni and the phase's Npr and notes which cell shows
// which slot, and store later walks those notes to read the same cells back. fill must therefore
// run once before store or refine_or_fix. Both dialogs read into copies and assign them to the job
// only when everything has been read. The intensity dialog has a fixed layout and needs no such
// notes.
constexpr int dlg_prof = 200, grid_factors = 1266, grid_cell = 1378, tabs_prof = 1441;
constexpr int page_fwhm = 143, grid_fwhm = 1381, grid_shape = 1380, chk_second = 1104, grid_second = 1222;
constexpr int page_asym = 266, grid_asym = 1382, grid_sl = 1383, grid_asym2 = 1384;
constexpr int page_pref = 287, fld_axes = 1511, fld_steps = 1512, grid_g = 1068, grid_axes = 1069;
constexpr int dlg_int = 194, grid_icell = 1267, grid_scale = 1359, grid_ext = 1369;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
constexpr std::string_view f_g125 = "(g12.5)", f_f126 = "(f12.6)", f_g105 = "(g10.5)";

std::string phase_field(int ph) {
  std::array<char, 16> b{};
  // Two places are kept for the number, so phase 3 and phase 12 give titles of equal length.
  std::snprintf(b.data(), b.size(), "Phase %2d  ", ph);
  return b.data();
}
std::string pattern_field(int p) {
  std::array<char, 16> b{};
  std::snprintf(b.data(), b.size(), "Pattern %1d ", p % 10);
  return b.data();
}

bool enabled(int d, int c) { return gui::get_state(d, c) == gui::field_state::enabled; }
void state(int d, int c, bool on) { gui::put_state(d, c, on ? gui::field_state::enabled : gui::field_state::disabled); }

// A value cell filled from a slot of the phase's values for the pattern.
struct binding {
  // Ties a grid cell to a slot of profile_value and profile_code. As store goes by the same list
  // that fill wrote, a cell that was not filled for this Npr is not read, and its slot keeps the
  // job's value.
  int dlg, grid, col, slot;
  std::string_view fmt;
};

// Columns 1, 3 and 5 hold the cell lengths and get six decimals; 7, 9 and 11 hold the angles and
// get three.
std::string_view cell_format(int col) { return col < 7 ? "(f11.6)" : "(f11.3)"; }

// Refine All / Fix All over the value columns of a grid's first row (or of
// the given columns): every value that reads is put again in the state.
void reput(int d, int g, bool refine, std::string_view fmt, std::vector<int> cols = {}, int row = 1) {
  // Without a list the odd columns are taken up to the grid's present width: a grid of 8 columns
  // gives 1, 3, 5, 7. The width can differ between openings, as fill may narrow the widths grid.
  if (cols.empty())
    for (int c = 1; c <= gui::grid_column_count(d, g); c += 2) cols.push_back(c);
  // A cell without a number is passed over. The cell grid mixes two formats, so fmt is ignored for
  // it and its caller may pass an empty one.
  for (int c : cols)
    if (const auto v = read_cell_value(d, g, c, row))
      wgridputcellcodeword(d, g, c, row, *v, refine ? state_refin : state_fixed, g == grid_cell ? cell_format(c) : fmt);
}

// Lives as long as one run of the dialog. tof and the two lists are set by fill and only read
// afterwards.
struct profile_dialog {
  int ph, p;
  bool tof = false;
  std::vector<binding> fwhm, asym;  // the cells filled on pages 143 and 266
  param_histogram h;

  // Looks the record up in the job at each use and returns it writable even from a const method,
  // which is how store can write the result back.
  pcr_phase_pattern& q() const { return job.phase(ph).pat(p); }
  void put(std::vector<binding>* into, int d, int g, int col, int slot, std::string_view fmt) {
    // The slot gives both the number and, through its code word, the state of the check box beside
    // it. A null into is for cells that store reads by explicit slot and so needs no note of.
    wgridputcellcodeword(d, g, col, 1, q().profile_value(slot), getcodecolor(q().profile_code(slot), h), fmt);
    if (into) into->push_back({d, g, col, slot, fmt});
  }
  void label(int d, int g, std::initializer_list<std::string_view> heads) const {
    // Heads go on the value columns 1, 3, 5 and so on; the check columns between them keep the
    // labels they have.
    int col = 1;
    for (std::string_view s : heads) {
      gui::grid_column_label(d, g, col, s);
      col += 2;
    }
  }
  // Opens the rows of the first n axes and locks the rest, and locks column 7, the check box of
  // column 6, on the last open row. With n 2, row 1 is fully open, row 2 is open up to column 6
  // and rows 3 to 5 are closed; with n 0 everything is closed.
  void rows_state(int n) const {
    for (int r = 1; r <= 5; ++r)
      for (int c = 1; c <= 7; ++c) gui::cell_read_only(page_pref, grid_axes, c, r, r > n || (r == n && c == 7));
  }

  void fill() {
    const pcr_pattern& pt = job.pattern(p);
    const int npr = q().Npr;
    // Only Uni 1 counts as time of flight; any other value takes the constant-wavelength branches
    // below and, through this flag, in store.
    tof = pt.Uni == 1;
    for (int d : {dlg_prof, page_fwhm, page_asym, page_pref}) forget_cells(d);
    gui::grid_row_label(dlg_prof, grid_factors, 1, "Coefficients");
    gui::grid_row_label(dlg_prof, grid_cell, 1, "Coefficients");
    put(nullptr, dlg_prof, grid_factors, 1, 1, f_g125);
    put(nullptr, dlg_prof, grid_factors, 3, 2, f_g125);
    // Parameter i sits in column 2i - 1 and its code word in slot 5 + i: the first angle, i 4, is
    // in column 7 with code slot 9. The value itself comes from pattern_cell, not from the
    // numbered slots.
    for (int i = 1; i <= 6; ++i)
      wgridputcellcodeword(dlg_prof, grid_cell, 2 * i - 1, 1, q().pattern_cell(i), getcodecolor(q().profile_code(5 + i), h),
                           cell_format(2 * i - 1));
    // Page 143.
    for (int g : {grid_fwhm, grid_shape, grid_second}) gui::grid_row_label(page_fwhm, g, 1, "Coefficients");
    if (tof) {
      label(page_fwhm, grid_fwhm, {"Sig_2", "Sig_1", "Sig_0", "Z1", "Gam_2", "Gam_1", "Gam_0", "LStr", "LSiz"});
      label(page_fwhm, grid_shape, {"Extinc", "Abs1", "Abs2", " "});
      // The fourth pair has no parameter in this layout, so its value and check columns are both
      // locked.
      gui::column_read_only(page_fwhm, grid_shape, 7, true);
      gui::column_read_only(page_fwhm, grid_shape, 8, true);
      // The second set of widths is not offered for time of flight, and store leaves Ratio_sign
      // untouched there.
      state(page_fwhm, chk_second, false);
      state(page_fwhm, grid_second, false);
      for (int i = 0; i < 3; ++i) put(&fwhm, page_fwhm, grid_fwhm, 2 * i + 1, 3 + i, f_f126);
      put(&fwhm, page_fwhm, grid_fwhm, 7, 34, f_f126);
      for (int i = 0; i < 5; ++i) put(&fwhm, page_fwhm, grid_fwhm, 9 + 2 * i, 46 + i, f_f126);
      put(&fwhm, page_fwhm, grid_shape, 1, 17, f_f126);
      // For other Npr the two columns stay unfilled and unbound, so OK does not ask for numbers in
      // them.
      if (npr == 4 || npr >= 8) {
        put(&fwhm, page_fwhm, grid_shape, 3, 41, f_f126);
        put(&fwhm, page_fwhm, grid_shape, 5, 42, f_f126);
      }
    } else {
      if (npr == 11) {
        label(page_fwhm, grid_fwhm, {"Ul", "Vl", "Wl"});
      } else if (gui::grid_column_count(page_fwhm, grid_fwhm) != 8) {
        // Cuts the grid to the four pairs filled below for these shapes. The row label is put
        // again after the columns have been laid out.
        gui::grid_columns(page_fwhm, grid_fwhm, {1, 2, 3, 4, 5, 6, 7, 8});
        gui::grid_row_label(page_fwhm, grid_fwhm, 1, "Coefficients");
      }
      for (int i = 0; i < 3; ++i) put(&fwhm, page_fwhm, grid_fwhm, 2 * i + 1, 3 + i, f_f126);
      put(&fwhm, page_fwhm, grid_fwhm, 7, 34, f_f126);
      // Npr 11 uses five more pairs, columns 9 to 17: slots 46 to 48, then 41 and 42.
      if (npr == 11) {
        for (int i = 0; i < 3; ++i) put(&fwhm, page_fwhm, grid_fwhm, 9 + 2 * i, 46 + i, f_f126);
        put(&fwhm, page_fwhm, grid_fwhm, 15, 41, f_f126);
        put(&fwhm, page_fwhm, grid_fwhm, 17, 42, f_f126);
      }
      // Every table row whose Npr range holds this Npr is applied. A slot of 0 means the column
      // has a heading but no value, so it is neither filled nor read back; a ro_from of 0 locks no
      // columns.
      for (const shape_layout& l : shape_layouts) {
        if (npr < l.npr_lo || npr > l.npr_hi) continue;
        for (int i = 0; i < 4; ++i) {
          gui::grid_column_label(page_fwhm, grid_shape, 2 * i + 1, l.headers[static_cast<std::size_t>(i)]);
          if (const int slot = l.slots[static_cast<std::size_t>(i)]) put(&fwhm, page_fwhm, grid_shape, 2 * i + 1, slot, f_f126);
        }
        for (int c = l.ro_from; c >= 1 && c <= l.ro_to; ++c) gui::column_read_only(page_fwhm, grid_shape, c, true);
      }
      const bool second = pt.Ratio_sign == 1;
      gui::put_check(page_fwhm, chk_second, second);
      state(page_fwhm, grid_second, second);
      // Not added to fwhm, because the check box may change before OK: store decides by its state
      // then whether slots 43 to 45 are read.
      for (int i = 0; i < 3; ++i)
        if (second) put(nullptr, page_fwhm, grid_second, 2 * i + 1, 43 + i, f_f126);
    }
    // Page 266.
    for (int g : {grid_asym, grid_sl, grid_asym2}) gui::grid_row_label(page_asym, g, 1, "Coefficients");
    // Off by default, and enabled again below only for time of flight with Npr 10, the one case
    // where slots 60 to 63 are shown.
    state(page_asym, grid_asym2, false);
    if (!tof) {
      label(page_asym, grid_asym, {"Asym1", "Asym2", "Asym3", "Asym4"});
    } else {
      gui::dialog_title(page_asym, "Exponential Decay Parameters");
      label(page_asym, grid_asym, {"Alph0", "Beta0", "Alph1", npr == 13 ? "kappa" : "Beta1"});
      if (npr == 10) {
        state(page_asym, grid_asym2, true);
        label(page_asym, grid_asym2, {"Alph0T", "Beta0T", "Alph1T", "Beta1T"});
      }
    }
    // The first value is in slot 14 and the next three in 35 to 37, so the four columns cannot be
    // filled by one run of slots.
    put(&asym, page_asym, grid_asym, 1, 14, f_f126);
    for (int i = 0; i < 3; ++i) put(&asym, page_asym, grid_asym, 3 + 2 * i, 35 + i, f_f126);
    if (tof && npr == 10)
      for (int i = 0; i < 4; ++i) put(&asym, page_asym, grid_asym2, 2 * i + 1, 60 + i, f_f126);
    // Only Npr 7 and 12 show this pair; for the rest the grid is disabled and not bound, so it
    // cannot make OK fail.
    if (npr == 7 || npr == 12) {
      put(&asym, page_asym, grid_sl, 1, 41, f_f126);
      put(&asym, page_asym, grid_sl, 3, 42, f_f126);
    } else {
      state(page_asym, grid_sl, false);
    }
    // Page 287.
    gui::grid_row_label(page_pref, grid_g, 1, "Coefficients");
    for (int r = 1; r <= 5; ++r) gui::grid_row_label(page_pref, grid_axes, r, std::to_string(r));
    // Below Nor 2 there is a single axis, shown in row 1 with no choice of the number of axes or
    // steps.
    if (pt.Nor < 2) {
      gui::put_integer(page_pref, fld_axes, 1);
      state(page_pref, fld_axes, false);
      state(page_pref, fld_steps, false);
      for (int c = 1; c <= 3; ++c) wgridputcellrealcolor(page_pref, grid_axes, c, 1, q().pref_axes(c), "", f_f126);
      // Everything is locked first and then the three axis components of row 1 are opened; the
      // other way round rows_state would close them again.
      rows_state(0);
      for (int c = 1; c <= 3; ++c) gui::cell_read_only(page_pref, grid_axes, c, 1, false);
    } else {
      // The grid has five rows, so a stored count beyond that is shown as 5.
      const int n = std::clamp(q().naxes, 0, 5);
      gui::put_integer(page_pref, fld_axes, n);
      if (pt.Nor == 2) state(page_pref, fld_steps, false);
      else gui::put_integer(page_pref, fld_steps, q().N_Int_steps);
      for (int i = 1; i <= n; ++i) {
        // Each axis takes four places in pref_axes, of which three are shown: axis 2 uses 5, 6 and
        // 7.
        for (int c = 1; c <= 3; ++c)
          wgridputcellrealcolor(page_pref, grid_axes, c, i, q().pref_axes(4 * (i - 1) + c), "", f_f126);
        // Each axis also has two slots of its own, 83 + 2i and 84 + 2i: 85 and 86 for axis 1, up
        // to 93 and 94 for axis 5.
        wgridputcellcodeword(page_pref, grid_axes, 4, i, q().profile_value(83 + 2 * i),
                             getcodecolor(q().profile_code(83 + 2 * i), h), f_f126);
        wgridputcellcodeword(page_pref, grid_axes, 6, i, q().profile_value(84 + 2 * i),
                             getcodecolor(q().profile_code(84 + 2 * i), h), f_f126);
      }
      rows_state(n);
    }
    // These two are filled and read back whatever Nor is.
    put(nullptr, page_pref, grid_g, 1, 12, f_f126);
    put(nullptr, page_pref, grid_g, 3, 13, f_f126);
  }

  // OK: the groups read into a copy; the first failing group's message, or "".
  std::string store() const {
    // All reading goes into n and np. The early returns below just drop them, which leaves the job
    // as it was.
    pcr_phase_pattern n = q();
    pcr_pattern np = job.pattern(p);
    // value changes only if the cell holds a number, while the code word is fetched either way;
    // that does no harm, as a failed read means the copy is discarded.
    auto pair = [&](int d, int g, int col, int row, float& value, float& code) {
      const auto v = read_cell_value(d, g, col, row);
      if (v) value = *v;
      wgridgetcellcodeword(d, g, col + 1, row, code);
      return v.has_value();
    };
    // Read by fixed slot because fill put these cells without a note. Each later read stands
    // before "&& ok", so a failure does not stop the rest of its group.
    bool ok = pair(dlg_prof, grid_factors, 1, 1, n.profile_value(1), n.profile_code(1));
    ok = pair(dlg_prof, grid_factors, 3, 1, n.profile_value(2), n.profile_code(2)) && ok;
    if (!ok) return "Undefine Scale or Overall Displacement parameters";
    for (int i = 1; i <= 6; ++i) ok = pair(dlg_prof, grid_cell, 2 * i - 1, 1, n.pattern_cell(i), n.profile_code(5 + i)) && ok;
    if (!ok) return "Undefine Cell parameters";
    for (const binding& b : fwhm) ok = pair(b.dlg, b.grid, b.col, 1, n.profile_value(b.slot), n.profile_code(b.slot)) && ok;
    if (!tof) {
      // The box decides whether the second set counts. Switched off, the grid is skipped and slots
      // 43 to 45 keep their old values, so an empty grid does not block OK.
      np.Ratio_sign = gui::get_check(page_fwhm, chk_second) ? 1 : 0;
      if (np.Ratio_sign == 1)
        for (int i = 0; i < 3; ++i)
          ok = pair(page_fwhm, grid_second, 2 * i + 1, 1, n.profile_value(43 + i), n.profile_code(43 + i)) && ok;
    }
    if (!ok) return "Some fields are undefined (1)";
    for (const binding& b : asym) ok = pair(b.dlg, b.grid, b.col, 1, n.profile_value(b.slot), n.profile_code(b.slot)) && ok;
    if (!ok) return "Some fields are undefined (2)";
    auto real = [&](int col, int row, float& into) {
      const auto v = read_cell_value(page_pref, grid_axes, col, row);
      if (v) into = *v;
      return v.has_value();
    };
    if (job.pattern(p).Nor >= 2) {
      const auto axes = gui::get_integer(page_pref, fld_axes);
      ok = axes.has_value();
      // Kept within the five rows of the grid, so a typed 9 is accepted as 5. An unreadable count
      // gives 0 rows to read, and ok is already false.
      const int na = axes ? static_cast<int>(std::clamp<long>(*axes, 0, 5)) : 0;
      n.naxes = na;
      // The steps field is read only for Nor 3; for Nor 2 it is disabled and N_Int_steps keeps its
      // value.
      if (job.pattern(p).Nor == 3) {
        const auto steps = gui::get_integer(page_pref, fld_steps);
        ok = steps.has_value() && ok;
        if (steps) n.N_Int_steps = static_cast<int>(*steps);
      }
      // Just the first na rows are read, the ones rows_state left open, so what remains in rows
      // below does not matter.
      for (int i = 1; i <= na; ++i) {
        for (int c = 1; c <= 3; ++c) ok = real(c, i, n.pref_axes(4 * (i - 1) + c)) && ok;
        ok = pair(page_pref, grid_axes, 4, i, n.profile_value(83 + 2 * i), n.profile_code(83 + 2 * i)) && ok;
        ok = pair(page_pref, grid_axes, 6, i, n.profile_value(84 + 2 * i), n.profile_code(84 + 2 * i)) && ok;
      }
    } else {
      for (int c = 1; c <= 3; ++c) ok = real(c, 1, n.pref_axes(c)) && ok;
    }
    ok = pair(page_pref, grid_g, 1, 1, n.profile_value(12), n.profile_code(12)) && ok;
    ok = pair(page_pref, grid_g, 3, 1, n.profile_value(13), n.profile_code(13)) && ok;
    if (!ok) return "Some fields are undefined (3)";
    // The point of commitment: everything has been read. From np only Ratio_sign goes back, as
    // nothing else in it was changed.
    q() = n;
    job.pattern(p).Ratio_sign = np.Ratio_sign;
    return "";
  }

  void refine_or_fix(bool refine) const {
    // The factors and the cell lie outside the tabs and follow both buttons whichever page is in
    // front; of the pages only the visible one does.
    reput(dlg_prof, grid_factors, refine, f_g125, {1, 3});
    reput(dlg_prof, grid_cell, refine, "", {1, 3, 5, 7, 9, 11});
    const int top = gui::get_tab(dlg_prof, tabs_prof);
    if (top == page_fwhm) {
      // Grids disabled for this layout are left out, so their code words are not switched on
      // unseen.
      for (int g : {grid_fwhm, grid_shape, grid_second})
        if (enabled(page_fwhm, g)) reput(page_fwhm, g, refine, f_f126);
    } else if (top == page_asym) {
      for (int g : {grid_sl, grid_asym, grid_asym2})
        if (enabled(page_asym, g)) reput(page_asym, g, refine, f_f126);
    } else if (top == page_pref) {
      reput(page_pref, grid_g, refine, f_f126);
      // Refine All leaves the axis grid alone; only Fix All reaches its columns 4 and 6.
      if (!refine) reput(page_pref, grid_axes, false, f_f126, {4, 6});
    }
  }
};

}  // namespace

void dialog_refpha_profile(int ph, int pattern) {
  gui::load_dialog(dlg_prof);
  gui::dialog_title(dlg_prof, "Profile Parameters: " + phase_field(ph) + " " + pattern_field(pattern));
  profile_dialog d{ph, pattern};
  d.fill();
  const field_messages on;
  gui::show_dialog(dlg_prof, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    // Changes on the tab pages arrive with the main dialog as source too, so the page to update is
    // worked out below from the id of the control.
    if (m.source != dlg_prof) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 != m.v2) continue;
      if (m.v1 == grid_factors) wgridactualizecode(dlg_prof, m, 2, f_g125);
      else if (m.v1 == grid_cell) wgridactualizecode(dlg_prof, m, 2, m.to.column < 7 ? "(f11.6)" : "(f11.3)");
      else if (m.v1 == chk_second) state(page_fwhm, grid_second, gui::get_check(page_fwhm, chk_second));
      else if (m.v1 == grid_fwhm || m.v1 == grid_shape || m.v1 == grid_second) wgridactualizecode(page_fwhm, m, 2, f_f126);
      else if (m.v1 == grid_asym || m.v1 == grid_sl || m.v1 == grid_asym2) wgridactualizecode(page_asym, m, 2, f_f126);
      else if (m.v1 == grid_g) wgridactualizecode(page_pref, m, 2, f_f126);
      else if (m.v1 == grid_axes) {
        // An axis row has two check columns, 5 and 7, so the update is run once for each.
        wgridactualizecode(page_pref, m, 5, f_f126);
        wgridactualizecode(page_pref, m, 7, f_f126);
      } else if (m.v1 == fld_axes) {
        // Rows open and close as the count is typed; while the field holds no number they stay as
        // they are.
        if (const auto n = gui::get_integer(page_pref, fld_axes)) d.rows_state(static_cast<int>(std::clamp<long>(*n, 0, 5)));
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help(d.tof ? "dialog_refphapatprofiletof.htm" : "dialog_refphapatprofile.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      d.refine_or_fix(m.v1 == btn_refine_all);
    } else if (m.v1 == 1) {
      // An empty string means the job has been updated and the dialog can close; otherwise it
      // names the group that failed and the loop goes on.
      const std::string failed = d.store();
      if (failed.empty()) break;
      error_message(failed);
    }
  }
  gui::unload_dialog(dlg_prof);
}

void dialog_refpha_intensity(int ph, int pattern) {
  gui::load_dialog(dlg_int);
  forget_cells(dlg_int);
  gui::dialog_title(dlg_int, "Integrate Intensities: " + phase_field(ph) + "  " + pattern_field(pattern));
  // A reference into the job, so nothing may be assigned to it before OK has read every cell.
  pcr_phase_pattern& q = job.phase(ph).pat(pattern);
  const param_histogram h;
  for (int g : {grid_icell, grid_scale, grid_ext}) gui::grid_row_label(dlg_int, g, 1, "Coefficients");
  // The cell parameters have no check boxes here, so they fill columns 1 to 6 side by side, not
  // every other column as in the grids below.
  for (int i = 1; i <= 6; ++i)
    wgridputcellrealcolor(dlg_int, grid_icell, i, 1, q.pattern_cell(i), "", i <= 3 ? "(f10.5)" : "(f10.2)");
  // Scale factors 1..5 in slots 1..5 and 6 in slot 12; extinction 1..7 in slots 13..19.
  const std::array<int, 6> scale_slots = {1, 2, 3, 4, 5, 12};
  // The table bridges the gap in the numbering: the sixth factor is in column 11 but in slot 12.
  for (int i = 0; i < 6; ++i) {
    const int s = scale_slots[static_cast<std::size_t>(i)];
    wgridputcellcodeword(dlg_int, grid_scale, 2 * i + 1, 1, q.profile_value(s), getcodecolor(q.profile_code(s), h), f_g105);
  }
  for (int i = 0; i < 7; ++i)
    wgridputcellcodeword(dlg_int, grid_ext, 2 * i + 1, 1, q.profile_value(13 + i), getcodecolor(q.profile_code(13 + i), h),
                         f_g105);
  const field_messages on;
  gui::show_dialog(dlg_int, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_int) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // The cell grid is left out because it has no check columns to bring up to date.
      if (m.v1 == m.v2 && m.v1 != grid_icell) wgridactualizecode(dlg_int, m, 2, f_g105);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refphapatintensities.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      // No columns are given, so reput takes every odd column of each grid; the cell grid is not
      // touched by either button.
      reput(dlg_int, grid_scale, m.v1 == btn_refine_all, f_g105);
      reput(dlg_int, grid_ext, m.v1 == btn_refine_all, f_g105);
    } else if (m.v1 == 1) {
      // Starting from the current record keeps the slots this dialog does not show, and q is
      // replaced only after all cells have been read.
      pcr_phase_pattern n = q;
      bool ok = true;
      for (int i = 1; i <= 6; ++i) {
        const auto v = read_cell_value(dlg_int, grid_icell, i, 1);
        if (v) n.pattern_cell(i) = *v;
        else ok = false;
      }
      // Reads a value and the check box to its right into one slot of the copy, and reports
      // whether the value was a number.
      auto pair = [&](int g, int col, int slot) {
        const auto v = read_cell_value(dlg_int, g, col, 1);
        if (v) n.profile_value(slot) = *v;
        wgridgetcellcodeword(dlg_int, g, col + 1, 1, n.profile_code(slot));
        return v.has_value();
      };
      for (int i = 0; i < 6; ++i) ok = pair(grid_scale, 2 * i + 1, scale_slots[static_cast<std::size_t>(i)]) && ok;
      for (int i = 0; i < 7; ++i) ok = pair(grid_ext, 2 * i + 1, 13 + i) && ok;
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      q = n;
      break;
    }
  }
  gui::unload_dialog(dlg_int);
}

}  // namespace pendrask
