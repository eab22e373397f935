// Two list dialogs of a phase tab of the Refinement dialog: the further
// (user-defined) parameters of a phase in a pattern (172) and the
// propagation vectors of a phase (170). A count field, one grid row per item,
// each refinable value beside its check box, Refine All and Fix All.
//
// OK reads every row first and stores all or nothing: a row left empty shows
// "Some fields are undefined" and the dialog stays open. A phase holds at most
// 48 vectors, so the count goes to 48, and to 24 when -k is added (the job
// then stores twice the count).
#include <algorithm>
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

// Each control belongs to the dialog named at the head of its line; the two buttons below carry
// the same numbers in both dialogs, so both loops test them alike.
constexpr int dlg_furth = 172, fld_nfurth = 1274, grid_furth = 1350;
constexpr int dlg_vec = 170, fld_nvec = 1347, chk_minus_k = 1348, grid_vec = 1349;
constexpr int btn_refine_all = 1342, btn_fix_all = 1343;
constexpr std::string_view f_furth = "(f10.4)", f_vec = "(f12.5)";
// Colours are packed with red in the lowest byte: 255 + 255 * 256 = 65535 is full red and full
// green.
constexpr int yellow = 65535;
// The last limit is half of the one before it, so that a count doubled for -k still fits the
// vector slots of a phase.
constexpr int max_further = 100, max_vectors = max_prop_vectors, max_vectors_k = max_prop_vectors / 2;

void state(int d, int c, bool on) { gui::put_state(d, c, on ? gui::field_state::enabled : gui::field_state::disabled); }

// Pads the label with blanks to at least width characters; a longer label is never cut. "Vec #"
// with row 3 and width 8 gives "Vec #3" and two blanks.
std::string row_label(std::string_view lead, int r, std::size_t width) {
  std::string s = std::string(lead) + std::to_string(r);
  s.resize(std::max(s.size(), width), ' ');
  return s;
}

// An empty field counts as 0 and anything else is brought into 0..hi. OK does not use this
// function, because there a missing count has to be told apart from a typed 0.
int count_in(int d, int c, int hi) {
  const auto n = gui::get_integer(d, c);
  return n ? static_cast<int>(std::clamp<long>(*n, 0, hi)) : 0;
}

// The grid given n rows (0: disabled), each labelled.
void shape_rows(int d, int g, int n, std::string_view lead, std::size_t width) {
  // With no rows the grid is only disabled; its row count and cells stay as they were, so callers
  // go by the count field and not by the grid.
  state(d, g, n > 0);
  if (n <= 0) return;
  gui::grid_rows(d, g, n);
  for (int r = 1; r <= n; ++r) gui::grid_row_label(d, g, r, row_label(lead, r, width));
}

// Refine All / Fix All over the value columns of the first n rows.
void reput(int d, int g, int n, const std::vector<int>& cols, bool refine, std::string_view fmt) {
  // Bounded by the grid's own row count as well, since the count field and the grid are separate
  // controls. A cell without a readable value is skipped, so these buttons never fill in an empty
  // row.
  for (int r = 1; r <= std::min(n, gui::grid_row_count(d, g)); ++r)
    for (int c : cols)
      if (const auto v = read_cell_value(d, g, c, r)) wgridputcellcodeword(d, g, c, r, *v, refine ? state_refin : state_fixed, fmt);
}

// A value and its code word from a cell pair; false when the value is missing.
bool read_pair(int d, int g, int col, int row, float& value, float& code) {
  // The code word is read even when the value is missing, and value then keeps what the caller put
  // there. The check box sits in the column right after its value, hence col + 1.
  const auto v = read_cell_value(d, g, col, row);
  if (v) value = *v;
  wgridgetcellcodeword(d, g, col + 1, row, code);
  return v.has_value();
}

}  // namespace

// The count and the names belong to the phase, the values and code words to the phase in this
// pattern. Storing from here therefore changes the number and names of the parameters for the
// other patterns of the phase too.
void dialog_refpha_futher(int iph, int ipat) {
  gui::load_dialog(dlg_furth);
  forget_cells(dlg_furth);
  gui::put_colours(dlg_furth, fld_nfurth, -1, yellow);
  gui::range_integer(dlg_furth, fld_nfurth, 0, max_further);
  std::array<char, 48> title{};
  std::snprintf(title.data(), title.size(), "Futher Parameters: Phase %2d   Pattern %1d ", iph, ipat % 10);
  gui::dialog_title(dlg_furth, title.data());
  pcr_phase& ph = job.phase(iph);
  pcr_phase_pattern& q = ph.pat(ipat);
  const int n0 = std::clamp(ph.Furth, 0, max_further);
  if (n0 == 0) {
    state(dlg_furth, grid_furth, false);
  } else {
    const param_histogram h;
    gui::put_integer(dlg_furth, fld_nfurth, n0);
    shape_rows(dlg_furth, grid_furth, n0, "Parameter #", 14);
    // Column 1 is the name, 2 the value, 3 the check box. Parameter r lives in profile slot 97 +
    // r, so the first is slot 98 and the hundredth slot 197.
    for (int r = 1; r <= n0; ++r) {
      gui::put_cell_text(dlg_furth, grid_furth, 1, r, ph.furth_names(r).trimmed());
      wgridputcellcodeword(dlg_furth, grid_furth, 2, r, q.profile_value(97 + r), getcodecolor(q.profile_code(97 + r), h),
                           f_furth);
    }
  }
  const field_messages on;
  gui::show_dialog(dlg_furth, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_furth) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      // A change inside the grid carries the grid's number in both values of the message; the
      // count field is matched by the second value alone. A new count reshapes the grid at once.
      if (m.v1 == grid_furth && m.v2 == grid_furth) wgridactualizecode(dlg_furth, m, 3, f_furth);
      else if (m.v2 == fld_nfurth) shape_rows(dlg_furth, grid_furth, count_in(dlg_furth, fld_nfurth, max_further), "Parameter #", 14);
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    // Leaving here needs no undoing: up to OK the edits exist only in the dialog's controls.
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refphapatfurther.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      reput(dlg_furth, grid_furth, count_in(dlg_furth, fld_nfurth, max_further), {2}, m.v1 == btn_refine_all, f_furth);
    } else if (m.v1 == 1) {
      const auto count = gui::get_integer(dlg_furth, fld_nfurth);
      const int n = count ? static_cast<int>(std::clamp<long>(*count, 0, max_further)) : 0;
      // A missing count refuses the OK just as a missing value does, while n is 0 so that the loop
      // below reads no rows.
      bool ok = count.has_value();
      std::vector<text<9>> names(static_cast<std::size_t>(n));
      std::vector<float> values(static_cast<std::size_t>(n)), codes(static_cast<std::size_t>(n));
      for (int r = 1; r <= n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        names[i] = gui::get_cell_text(dlg_furth, grid_furth, 1, r);
        values[i] = q.profile_value(97 + r);
        codes[i] = q.profile_code(97 + r);
        // read_pair stands left of && so that it runs for every row, even after an earlier one has
        // failed.
        ok = read_pair(dlg_furth, grid_furth, 2, r, values[i], codes[i]) && ok;
      }
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      // Nothing below can fail, so count, names, values and codes change together. Slots above n
      // are not cleared; the dialog shows only as many rows as the count says.
      ph.Furth = n;
      for (int r = 1; r <= n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        ph.furth_names(r) = names[i];
        q.profile_value(97 + r) = values[i];
        q.profile_code(97 + r) = codes[i];
      }
      break;
    }
  }
  gui::unload_dialog(dlg_furth);
}

void dialog_refpha_propag(int iph) {
  gui::load_dialog(dlg_vec);
  forget_cells(dlg_vec);
  gui::put_colours(dlg_vec, fld_nvec, -1, yellow);
  gui::range_integer(dlg_vec, fld_nvec, 0, max_vectors);
  std::array<char, 40> title{};
  std::snprintf(title.data(), title.size(), "Propagation vectors: Phase %2d  ", iph);
  gui::dialog_title(dlg_vec, title.data());
  pcr_phase& ph = job.phase(iph);
  const bool minus_k = ph.Nvk_sign == "Y";
  const int stored = std::clamp(ph.Nvk, 0, max_vectors);
  if (stored == 0) {
    state(dlg_vec, grid_vec, false);
    state(dlg_vec, chk_minus_k, false);
  } else {
    // With -k the job's count covers both signs: 6 stored vectors show as 3 rows, and OK with the
    // box still checked stores 6 again.
    const int n = minus_k ? stored / 2 : stored;
    if (minus_k) gui::put_check(dlg_vec, chk_minus_k, true);
    gui::put_integer(dlg_vec, fld_nvec, n);
    shape_rows(dlg_vec, grid_vec, n, "Vec #", 8);
    const param_histogram h;
    // Component c has its value in column 2c - 1 and its check box in 2c, so the third component
    // uses columns 5 and 6.
    for (int r = 1; r <= n; ++r)
      for (int c = 1; c <= 3; ++c)
        wgridputcellcodeword(dlg_vec, grid_vec, 2 * c - 1, r, ph.kvec(r)(c), getcodecolor(ph.kvec_code(r)(c), h), f_vec);
  }
  const field_messages on;
  gui::show_dialog(dlg_vec, gui::show_mode::own_loop);
  for (;;) {
    const gui::msg m = gui::wait_message();
    if (m.source != dlg_vec) continue;
    if (m.kind == gui::msg_kind::field_changed) {
      if (m.v1 == grid_vec && m.v2 == grid_vec) {
        wgridactualizecode(dlg_vec, m, 2, f_vec);
      } else if (m.v2 == fld_nvec) {
        const int n = count_in(dlg_vec, fld_nvec, max_vectors);
        shape_rows(dlg_vec, grid_vec, n, "Vec #", 8);
        // The -k box is usable only while there is at least one vector to negate.
        state(dlg_vec, chk_minus_k, n > 0);
      }
      continue;
    }
    if (m.kind != gui::msg_kind::button) continue;
    if (m.v1 == 2) break;
    if (m.v1 == button_help) {
      open_help("dialog_refphapropvec.htm");
    } else if (m.v1 == btn_refine_all || m.v1 == btn_fix_all) {
      reput(dlg_vec, grid_vec, count_in(dlg_vec, fld_nvec, max_vectors), {1, 3, 5}, m.v1 == btn_refine_all, f_vec);
    } else if (m.v1 == 1) {
      const auto count = gui::get_integer(dlg_vec, fld_nvec);
      const int n = count ? static_cast<int>(std::clamp<long>(*count, 0, max_vectors)) : 0;
      const bool add_k = gui::get_check(dlg_vec, chk_minus_k);
      // Tested before any row is read: 25 vectors would need 50 places, 24 need exactly 48. A
      // missing count passes by here and is reported as an undefined field below.
      if (count && add_k && n > max_vectors_k) {
        error_message("With -k added a phase holds at most 24 propagation vectors");
        continue;
      }
      bool ok = count.has_value();
      std::vector<vec3f> vec(static_cast<std::size_t>(n)), code(static_cast<std::size_t>(n));
      for (int r = 1; r <= n; ++r) {
        const std::size_t i = static_cast<std::size_t>(r - 1);
        // The rows are read into copies, so a refusal halfway leaves the phase's vectors and code
        // words untouched.
        vec[i] = ph.kvec(r);
        code[i] = ph.kvec_code(r);
        for (int c = 1; c <= 3; ++c)
          ok = read_pair(dlg_vec, grid_vec, 2 * c - 1, r, vec[i](c), code[i](c)) && ok;
      }
      if (!ok) {
        error_message(undefined_fields_text);
        continue;
      }
      // Only the n typed vectors are written, also when -k is added; the doubled count below is
      // all that this dialog records of the negated ones.
      for (int r = 1; r <= n; ++r) {
        ph.kvec(r) = vec[static_cast<std::size_t>(r - 1)];
        ph.kvec_code(r) = code[static_cast<std::size_t>(r - 1)];
      }
      ph.Nvk_sign = add_k ? "Y" : "N";
      ph.Nvk = add_k ? 2 * n : n;
      break;
    }
  }
  gui::unload_dialog(dlg_vec);
}

}  // namespace pendrask
