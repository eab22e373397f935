// dunsolo_fourier: the tabbed input dialog.
#include "map_workbench/dunsolo_fourier.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

#include "chemistry/scattering_chemical_tables.h"
#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "symmetry/symmetry_tables.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace gui = kit::gui;

namespace {

constexpr int dlg_input = 116, fld_title = 1147, fld_tabs = 1002;
constexpr int pg_data = 102, pg_cell = 103, pg_space = 104, pg_fourier = 106, pg_atoms = 118, pg_refl = 115,
              pg_peaks = 109, pg_list = 105;

// The loop in run_dialog fills this before it calls a handler with "modify", and changed_field and
// number_changed read it from there. The handlers get no message as an argument, so "modify" has a
// meaning only for the message held here.
gui::msg main_event;  // the message the dialog's loop took last

// The first letter that is not blank selects the action, in either case: "write" gives 'w' and "
// Read" gives 'r'. A blank action gives ' ', which no handler has a case for, so it does nothing.
// The cast to unsigned char keeps tolower defined for characters above 127.
char action_of(std::string_view a) {
  a = trim_both(a);
  return a.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(a[0])));
}

// The field a "modify" reacts to: the one changed in place, else 0.
int changed_field() { return main_event.v1 == main_event.v2 ? main_event.v1 : 0; }

// A number typed into an integer field is told when the user leaves the field
// (its arrows tell it in place). The values last taken, so that leaving a
// field whose number did not change changes nothing.
std::optional<long> taken_number, taken_atoms;
// The integer field ctl changed: in place, or left with a new value.
bool number_changed(int dlg, int ctl, std::optional<long>& taken) {
  // Suppose 136 is typed into a field whose taken value is empty. Leaving the field returns true
  // and stores 136; leaving it again with 136 still there returns false. A change in place returns
  // true without comparing the numbers. An emptied field is a change too, as an empty optional
  // differs from a number.
  const bool in_place = changed_field() == ctl;
  const bool left = main_event.v1 == ctl && main_event.v2 != ctl;
  if (!in_place && !left) return false;
  const std::optional<long> now = gui::get_integer(dlg, ctl);
  if (left && now == taken) return false;
  taken = now;
  return true;
}

void on(int dlg, int ctl, bool enabled) {
  gui::put_state(dlg, ctl, enabled ? gui::field_state::enabled : gui::field_state::disabled);
}

// Sets the flag that the OK branch of run_dialog tests after each page. It does not end the
// handler, so a handler that must not go on to store values has to break off by itself.
void page_error(std::string_view message) {
  error_message(message);
  job.job_error = 1;
}

std::string trimmed(std::string s) { return std::string(trim_both(s)); }

// ---- Space group ----

void ensure_table() {
  if (Spgr_Info.empty()) set_spgr_info();
}

// The table's symbols are padded with blanks on the right; they are cut here for the lists and for
// job_spg_symbol, and "write" pads the symbol again before it searches.
std::string hm_of(int row) { return std::string(trim_right(spgr_info(row).hm.view())); }

// Several rows may carry the same number, and the lowest one is taken. Rows count from 1, so 0 can
// stand for "no such number", and callers test for row > 0.
int first_row_of_number(long n) {
  for (int r = 1; r <= spgr_info_rows_count; ++r)
    if (spgr_info(r).number == n) return r;
  return 0;
}

// ---- Atoms ----

void layout_atoms_grid(int n) {
  // The grid keeps at least three rows. With n = 1, row 1 is labelled "Atom 1" and can be edited,
  // while rows 2 and 3 have an empty label and are read-only.
  const int rows = std::max(n, 3);
  gui::grid_rows(pg_atoms, 1007, rows);
  for (int r = 1; r <= rows; ++r) {
    const bool used = r <= n;
    gui::grid_row_label(pg_atoms, 1007, r, used ? "Atom " + std::to_string(r) : std::string());
    for (int c = 1; c <= 6; ++c) gui::cell_read_only(pg_atoms, 1007, c, r, !used);
  }
}

// The position in this array is the index into col_pos, both when writing and when reading: field
// 1130 belongs to col_pos[0] and field 1131 to col_pos[6]. Reordering the array would assign the
// file's columns to other quantities.
constexpr int column_fields[9] = {1130, 1132, 1133, 1134, 1135, 1140, 1131, 1136, 1137};
// The order is smin, smax, sig_cut; the "read" action of the reflections page pairs these fields
// with its pointers by index.
constexpr int limit_fields[3] = {1077, 1149, 1150};

void refl_fields(bool enabled) {
  for (int f : column_fields) on(pg_refl, f, enabled);
  for (int f : limit_fields) on(pg_refl, f, enabled);
}

// The page handlers in the order of the tabs, with the pages they serve.
struct page_entry {
  int page;
  void (*handler)(std::string_view);
};
// The order is also the order in which OK reads the pages, so with several incomplete pages the
// message comes from the first of them.
const page_entry pages[8] = {{pg_data, dialogtab_datafile},       {pg_cell, dialogtab_cellparam},
                             {pg_space, dialogtab_spacegroup},    {pg_fourier, dialogtab_fourierfft},
                             {pg_atoms, dialogtab_atoms},         {pg_refl, dialogtab_reflections},
                             {pg_peaks, dialogtab_searchpeaks},   {pg_list, dialogtab_listinfo}};

// Without a tab the pages start from "init", for a new job. With a tab they are filled from job by
// "write", and a successful OK marks the job as modified. A tab of 0 or less still edits the
// present job but selects no page.
void run_dialog(std::optional<int> tab) {
  job_state& j = job;
  // The taken numbers outlive the dialog, so they are emptied here; otherwise a number from an
  // earlier opening could make a newly typed one look unchanged. The "write" handlers set them
  // again for the fields they fill.
  taken_number.reset();
  taken_atoms.reset();
  gui::load_dialog(dlg_input);
  if (!tab) {
    for (const auto& p : pages) p.handler("init");
  } else {
    j.job_modified = 0;
    for (const auto& p : pages) p.handler("write");
    gui::put_text(dlg_input, fld_title, j.job_title);
    if (*tab > 0) gui::put_tab(dlg_input, fld_tabs, *tab);
  }
  gui::show_dialog(dlg_input, gui::show_mode::own_loop);
  gui::enable_messages(gui::msg_kind::field_changed, true);
  for (;;) {
    main_event = gui::wait_message();
    const gui::msg& m = main_event;
    if (m.source != dlg_input) continue;  // the main window waits while the dialog is open
    const int shown = gui::get_tab(dlg_input, fld_tabs);
    if (m.kind == gui::msg_kind::button) {
      if (m.v1 == 1) {
        j.job_error = 0;
        std::string title = gui::get_text(dlg_input, fld_title);
        // The title is limited to 80 characters.
        j.job_title = title.substr(0, std::min<std::size_t>(80, title.size()));
        for (const auto& p : pages) {
          p.handler("read");
          // Reading stops at the first page that reports an error. The pages before it have stored
          // their values in job by then.
          if (j.job_error) break;
        }
        if (j.job_error) {
          // The flag is cleared and the loop goes on, so the dialog stays open with its fields as
          // typed and the user can complete the page and press OK again.
          j.job_error = 0;
          continue;
        }
        if (tab) j.job_modified = 1;
        break;
      }
      if (m.v1 == 2) {
        // Cancel reads no page; the caller learns of it through job_cancelled.
        j.job_cancelled = 1;
        break;
      }
      if (m.v1 == 1082 && shown == pg_data) dialogtab_datafile("button");
      // Button 1271 exists on both the reflections and the atoms page, and the message's source is
      // the whole dialog, so the page on show decides which handler gets it.
      if (m.v1 == 1271 && shown == pg_refl) dialogtab_reflections("button");
      if (m.v1 == 1271 && shown == pg_atoms) dialogtab_atoms("button");
      continue;
    }
    if (m.kind == gui::msg_kind::field_changed) {
      // A change goes to the page on show alone. The cell page is left out, as its handler has no
      // "modify" action.
      for (const auto& p : pages)
        if (p.page == shown && p.page != pg_cell) p.handler("modify");
    }
  }
  gui::enable_messages(gui::msg_kind::field_changed, false);
  gui::unload_dialog(dlg_input);
}

}  // namespace

void gui_fourierdata() { run_dialog(std::nullopt); }
void gui_fourierdata(int tab) { run_dialog(tab); }

void dialogtab_datafile(std::string_view action) {
  job_state& j = job;
  switch (action_of(action)) {
    case 'i':
      for (int f : {1028, 1078, 1049}) gui::put_text(pg_data, f, "");
      gui::put_check(pg_data, 1063, false);
      break;
    case 'w':
      gui::put_text(pg_data, 1028, j.code_name);
      gui::put_check(pg_data, 1063, j.binary_wanted != 0);
      gui::put_text(pg_data, 1078, j.work_dir);
      gui::put_text(pg_data, 1049, j.listing_name);
      break;
    case 'r': {
      const std::string code = trimmed(gui::get_text(pg_data, 1028));
      j.code_name = code;
      j.binary_wanted = gui::get_check(pg_data, 1063) ? 1 : 0;
      j.work_dir = trimmed(gui::get_text(pg_data, 1078));
      j.listing_name = trimmed(gui::get_text(pg_data, 1049));
      // The name is stored before it is checked; the error then keeps the dialog open, because
      // job_error stops the OK.
      if (code.empty()) page_error("Some fields are undefined on Data File Dialog");
      break;
    }
    case 'b': {
      const auto dir = gui::choose_folder("Work Directory", j.work_dir, false);
      if (dir) gui::put_text(pg_data, 1078, *dir);
      break;
    }
    default: break;
  }
}

void dialogtab_cellparam(std::string_view action) {
  job_state& j = job;
  constexpr int f[6] = {1008, 1009, 1010, 1011, 1012, 1013};
  switch (action_of(action)) {
    case 'i':
      for (int c : f) gui::clear_field(pg_cell, c);
      break;
    case 'w':
      for (int i = 0; i < 3; ++i) {
        gui::put_real(pg_cell, f[i], j.job_cell.cell_lengths[i]);
        gui::put_real(pg_cell, f[i + 3], j.job_cell.cell_angles[i]);
      }
      break;
    case 'r': {
      std::optional<double> v[6];
      bool ok = true;
      for (int i = 0; i < 6; ++i) {
        v[i] = gui::get_real(pg_cell, f[i]);
        ok = ok && v[i].has_value();
      }
      // All six numbers must be present before any is stored, so an incomplete page leaves the
      // former cell whole rather than a mix of old and new values.
      if (!ok) {
        page_error("Some fields are undefined on Cell parameters");
        break;
      }
      for (int i = 0; i < 3; ++i) {
        j.job_cell.cell_lengths[i] = static_cast<float>(*v[i]);
        j.job_cell.cell_angles[i] = static_cast<float>(*v[i + 3]);
      }
      break;
    }
    default: break;
  }
}

void dialogtab_spacegroup(std::string_view action) {
  job_state& j = job;
  // Needed at each action, since "read" drops the table at its end. If a later page then refuses
  // the OK, the dialog stays open and the next "modify" here needs the table again.
  ensure_table();
  const char a = action_of(action);
  if (a == 'i' || a == 'w') {
    std::vector<std::string> hm, hall;
    hm.reserve(spgr_info_rows_count);
    hall.reserve(spgr_info_rows_count);
    // Both lists are filled in table order from row 1, so a choice in either list is directly a
    // row of the table. Sorting or filtering one of them would break the lookups below.
    for (int r = 1; r <= spgr_info_rows_count; ++r) {
      hm.push_back(hm_of(r));
      hall.emplace_back(trim_right(spgr_info(r).hall.view()));
    }
    gui::put_items(pg_space, 1017, std::move(hm));
    gui::put_items(pg_space, 1018, std::move(hall));
  }
  switch (a) {
    case 'i':
      gui::put_radio(pg_space, 1021);
      gui::put_choice(pg_space, 1017, 0);
      gui::put_choice(pg_space, 1018, 0);
      on(pg_space, 1020, true);
      on(pg_space, 1017, false);
      on(pg_space, 1018, false);
      break;
    case 'w': {
      // The job keeps the symbol and not the way it was entered, so an existing job opens with the
      // symbol list as its active input.
      gui::put_radio(pg_space, 1022);
      on(pg_space, 1017, true);
      on(pg_space, 1020, false);
      on(pg_space, 1018, false);
      gui::put_choice(pg_space, 1017, 0);
      gui::put_choice(pg_space, 1018, 0);
      std::string symbol = u_case(j.job_spg_symbol);
      // The comparison below covers the padded field, so the symbol is brought to 12 characters;
      // without the blanks a shorter symbol would match no row.
      symbol.resize(12, ' ');
      int row = 0;
      for (int r = 1; r <= spgr_info_rows_count && row == 0; ++r)
        if (spgr_info(r).hm.view() == std::string_view(symbol)) row = r;
      if (row > 0) {
        gui::put_integer(pg_space, 1020, spgr_info(row).number);
        // Recording the number keeps the row found by symbol: leaving field 1020 unchanged would
        // otherwise count as a change and move both lists to the first row of that number.
        taken_number = spgr_info(row).number;
        gui::put_choice(pg_space, 1017, row);
        gui::put_choice(pg_space, 1018, row);
      } else {
        info_message("Space Group was not determinated");
      }
      break;
    }
    case 'm': {
      const int f = changed_field();
      if (f == 1017 || f == 1018) {
        const int row = gui::get_choice(pg_space, f);
        // The other list and the number follow the choice. This is why "read" can take the row
        // from list 1017 even when the user chose in list 1018.
        gui::put_choice(pg_space, f == 1017 ? 1018 : 1017, row);
        gui::put_integer(pg_space, 1020, row > 0 ? spgr_info(row).number : 0);
        taken_number = row > 0 ? spgr_info(row).number : 0;
      } else if (number_changed(pg_space, 1020, taken_number)) {
        const auto n = gui::get_integer(pg_space, 1020);
        const int row = n ? first_row_of_number(*n) : 0;
        gui::put_choice(pg_space, 1017, row);
        gui::put_choice(pg_space, 1018, row);
      } else if (f == 1021 || f == 1022 || f == 1023) {
        // One of the three inputs is open at a time, the one whose radio button was pressed.
        on(pg_space, 1020, f == 1021);
        on(pg_space, 1017, f == 1022);
        on(pg_space, 1018, f == 1023);
      }
      break;
    }
    case 'r': {
      j.job_spg_symbol.clear();
      bool undefined = false;
      const int radio = gui::get_radio(pg_space, 1021);
      if (radio == 1021) {
        const auto n = gui::get_integer(pg_space, 1020);
        // An empty number sets the flag, while a number not in the table leaves the symbol empty;
        // the test after the branches reports both in the same way.
        if (!n) undefined = true;
        else if (const int row = first_row_of_number(*n); row > 0) j.job_spg_symbol = hm_of(row);
      } else {
        const int row = gui::get_choice(pg_space, 1017);
        if (row > 0) j.job_spg_symbol = hm_of(row);
      }
      if (undefined || j.job_spg_symbol.empty()) page_error("The SpaceGroup Information is undefined");
      remove_spgr_info();
      break;
    }
    default: break;
  }
}

void dialogtab_fourierfft(std::string_view action) {
  job_state& j = job;
  constexpr int grid[3] = {1025, 1026, 1027};
  switch (action_of(action)) {
    case 'i':
      gui::put_choice(pg_fourier, 1016, 1);
      gui::put_radio(pg_fourier, 1019);
      for (int f : grid) on(pg_fourier, f, false);
      break;
    case 'w': {
      gui::put_choice(pg_fourier, 1016, j.fou_type);
      gui::put_real(pg_fourier, 1014, j.f000);
      gui::put_real(pg_fourier, 1015, j.scale);
      // One grid size below 1 is enough to mean an automatic grid. This matches "read", which sets
      // all three to 0 and fills them only when radio button 1024 is chosen.
      const bool automatic = j.ngrid[0] < 1 || j.ngrid[1] < 1 || j.ngrid[2] < 1;
      gui::put_radio(pg_fourier, automatic ? 1019 : 1024);
      for (int i = 0; i < 3; ++i) {
        on(pg_fourier, grid[i], !automatic);
        if (!automatic) gui::put_integer(pg_fourier, grid[i], j.ngrid[static_cast<std::size_t>(i)]);
      }
      break;
    }
    case 'm': {
      const int f = changed_field();
      if (f == 1019 || f == 1024)
        for (int g : grid) on(pg_fourier, g, f == 1024);
      break;
    }
    case 'r': {
      j.ngrid = {0, 0, 0};
      const int kind = gui::get_choice(pg_fourier, 1016);
      const auto f000 = gui::get_real(pg_fourier, 1014);
      const auto scale = gui::get_real(pg_fourier, 1015);
      bool ok = kind >= 1 && f000 && scale;
      // Unlike the cell page, each value that is present is stored even when another is missing;
      // the error is reported once at the end.
      if (kind >= 1) j.fou_type = kind;
      if (f000) j.f000 = static_cast<float>(*f000);
      if (scale) j.scale = static_cast<float>(*scale);
      if (gui::get_radio(pg_fourier, 1019) == 1024) {
        for (int i = 0; i < 3; ++i) {
          const auto n = gui::get_integer(pg_fourier, grid[i]);
          if (!n) ok = false;
          else j.ngrid[static_cast<std::size_t>(i)] = static_cast<int>(*n);
        }
      }
      if (!ok) page_error("Some fields on Fourier FFT are undefined");
      break;
    }
    default: break;
  }
}

void dialogtab_atoms(std::string_view action) {
  job_state& j = job;
  switch (action_of(action)) {
    case 'i':
      gui::put_radio(pg_atoms, 1003);
      for (int f : {1006, 1271, 1268, 1007}) on(pg_atoms, f, false);
      break;
    case 'b': {
      gui::file_request req;
      req.filters = gui::parse_filters("Fourier Atoms File|*.atm|");
      req.title = "Load Atoms File";
      req.initial = j.work_dir.empty() ? std::string() : j.work_dir + j.dir_sep;
      req.make_current = false;
      const auto name = gui::choose_file(req);
      if (name) gui::put_text(pg_atoms, 1006, *name);
      break;
    }
    case 'm': {
      const int f = changed_field();
      if (f == 1003) {
        for (int c : {1006, 1271, 1268, 1007}) on(pg_atoms, c, false);
      } else if (f == 1004) {
        on(pg_atoms, 1006, true);
        on(pg_atoms, 1271, true);
        on(pg_atoms, 1268, false);
        on(pg_atoms, 1007, false);
      } else if (f == 1005) {
        on(pg_atoms, 1006, false);
        on(pg_atoms, 1271, false);
        on(pg_atoms, 1268, true);
        // A count typed earlier opens the grid again at once; with an empty or zero count it stays
        // closed until a number is entered.
        const auto n = gui::get_integer(pg_atoms, 1268);
        on(pg_atoms, 1007, n && *n > 0);
      } else if (number_changed(pg_atoms, 1268, taken_atoms)) {
        const auto n = gui::get_integer(pg_atoms, 1268);
        if (!n) break;
        on(pg_atoms, 1007, *n > 0);
        // A count of 0 closes the grid but leaves its rows as they were laid out; an empty count
        // changes nothing.
        if (*n > 0) layout_atoms_grid(static_cast<int>(*n));
      }
      break;
    }
    case 'w':
      // The atoms have three sources, tested in this order: a file name (1004), no atoms (1003)
      // and a list typed into the grid (1005). A file name wins even if the job also holds a list.
      if (!j.atm_name.empty()) {
        gui::put_radio(pg_atoms, 1004);
        gui::put_text(pg_atoms, 1006, j.atm_name);
        on(pg_atoms, 1006, true);
        on(pg_atoms, 1271, true);
        on(pg_atoms, 1268, false);
        on(pg_atoms, 1007, false);
      } else if (j.job_atoms.natoms == 0) {
        gui::put_radio(pg_atoms, 1003);
        for (int f : {1006, 1271, 1268, 1007}) on(pg_atoms, f, false);
      } else {
        gui::put_radio(pg_atoms, 1005);
        on(pg_atoms, 1006, false);
        on(pg_atoms, 1271, false);
        on(pg_atoms, 1268, true);
        on(pg_atoms, 1007, true);
        const int n = j.job_atoms.natoms;
        gui::put_integer(pg_atoms, 1268, n);
        // Without this, leaving the count field untouched would count as a new number and lay out
        // the grid again.
        taken_atoms = n;
        layout_atoms_grid(n);
        for (int r = 1; r <= n; ++r) {
          const atom_type& at = j.job_atoms(r);
          gui::put_cell_text(pg_atoms, 1007, 1, r, at.label.trimmed());
          for (int c = 0; c < 3; ++c) gui::put_cell_real(pg_atoms, 1007, 2 + c, r, at.x[c]);
          gui::put_cell_real(pg_atoms, 1007, 5, r, at.occ);
          gui::put_cell_real(pg_atoms, 1007, 6, r, at.biso);
        }
      }
      break;
    case 'r': {
      const int radio = gui::get_radio(pg_atoms, 1003);
      const char* undefined = "Some fields on Atoms informations are undefined";
      if (radio == 1004) {
        j.atm_name = trimmed(gui::get_text(pg_atoms, 1006));
        // The sources exclude one another: reading a file name drops the typed list, and the other
        // two choices clear the name. "write" relies on this to find the source again.
        deallocate_atom_list(j.job_atoms);
        j.job_atoms.natoms = 0;
        if (j.atm_name.empty()) page_error(undefined);
      } else if (radio == 1005) {
        j.atm_name.clear();
        const auto n = gui::get_integer(pg_atoms, 1268);
        if (!n) {
          page_error(undefined);
          break;
        }
        const int count = static_cast<int>(std::max<long>(0, *n));
        // The atoms are gathered here first and copied into the job once every row is complete, so
        // a bad row leaves the job's former list in place.
        std::vector<atom_type> atoms;
        // The count may exceed the rows laid out, since the grid follows it only through "modify".
        // Such a count is refused before any cell is read; a negative one was already taken as 0.
        bool ok = count <= gui::grid_row_count(pg_atoms, 1007);
        for (int r = 1; ok && r <= count; ++r) {
          atom_type at;
          init_atom_type(at);
          const std::string label = trimmed(gui::get_cell_text(pg_atoms, 1007, 1, r));
          std::optional<double> v[5];
          // Grid columns 2 to 6 hold the three coordinates, the occupancy and biso, in the order
          // "write" puts them; column 1 is the label.
          for (int c = 0; c < 5; ++c) v[c] = gui::get_cell_real(pg_atoms, 1007, 2 + c, r);
          if (label.empty() || !v[0] || !v[1] || !v[2] || !v[3] || !v[4]) {
            ok = false;
            break;
          }
          // The label is cut to four characters before the chemical symbol is derived, so the
          // symbol comes from the label as stored.
          at.label = label.substr(0, 4);
          get_chemsymb(at.label.trimmed(), at.chem_symbol);
          at.x = vec3f{{static_cast<float>(*v[0]), static_cast<float>(*v[1]), static_cast<float>(*v[2])}};
          at.occ = static_cast<float>(*v[3]);
          at.biso = static_cast<float>(*v[4]);
          at.active = true;
          atoms.push_back(at);
        }
        if (!ok) {
          page_error(undefined);
          break;
        }
        allocate_atom_list(static_cast<int>(atoms.size()), j.job_atoms);
        for (std::size_t i = 0; i < atoms.size(); ++i) j.job_atoms.atom[i] = atoms[i];
      } else {
        j.atm_name.clear();
        deallocate_atom_list(j.job_atoms);
        j.job_atoms.natoms = 0;
      }
      break;
    }
    default: break;
  }
}

void dialogtab_reflections(std::string_view action) {
  job_state& j = job;
  switch (action_of(action)) {
    case 'i': refl_fields(false); break;
    case 'b': {
      gui::file_request req;
      req.filters = gui::parse_filters("Fourier Reflections File|*.fou|");
      req.title = "Load Reflections File";
      req.initial = j.work_dir.empty() ? std::string() : j.work_dir + j.dir_sep;
      req.make_current = false;
      const auto name = gui::choose_file(req);
      // A cancelled choice leaves the name and the state of the fields as they were; the columns
      // and limits open once a file is chosen.
      if (!name) break;
      gui::put_text(pg_refl, 1050, *name);
      refl_fields(true);
      break;
    }
    case 'w':
      gui::put_text(pg_refl, 1050, j.refl_name);
      gui::put_real(pg_refl, 1077, j.smin);
      gui::put_real(pg_refl, 1149, j.smax);
      gui::put_real(pg_refl, 1150, j.sig_cut);
      for (int i = 0; i < 9; ++i) gui::put_integer(pg_refl, column_fields[i], j.col_pos[static_cast<std::size_t>(i)]);
      break;
    case 'r': {
      const char* undefined = "Some fields are undefined on Reflections Information";
      j.refl_name = trimmed(gui::get_text(pg_refl, 1050));
      if (j.refl_name.empty()) {
        page_error("You need select a reflection file");
        break;
      }
      bool ok = true;
      // Each limit that holds a number is stored at once, even if another is empty and the page is
      // then refused.
      float* limits[3] = {&j.smin, &j.smax, &j.sig_cut};
      for (int i = 0; i < 3; ++i) {
        const auto v = gui::get_real(pg_refl, limit_fields[i]);
        if (v) *limits[i] = static_cast<float>(*v);
        else ok = false;
      }
      for (int i = 0; i < 9; ++i) {
        const auto c = gui::get_integer(pg_refl, column_fields[i]);
        if (c) j.col_pos[static_cast<std::size_t>(i)] = static_cast<int>(*c);
        else ok = false;
      }
      // Columns must fill 1..n: a gap or a column named twice would shift the
      // words of the control file's Form line, and Dunsil read wrong columns.
      if (!ok || !columns_fill(j.col_pos)) page_error(undefined);
      break;
    }
    default: break;
  }
}

void dialogtab_searchpeaks(std::string_view action) {
  job_state& j = job;
  switch (action_of(action)) {
    case 'i': on(pg_peaks, 1030, false); break;
    case 'm':
      if (changed_field() == 1031) {
        const bool checked = gui::get_check(pg_peaks, 1031);
        // The count can be edited only while the search is checked.
        on(pg_peaks, 1030, checked);
        gui::put_text(pg_peaks, 1123, checked ? "codefil.pks" : " ");
      }
      break;
    case 'w':
      if (j.n_peaks == 0) {
        gui::put_check(pg_peaks, 1031, false);
        on(pg_peaks, 1030, false);
      } else {
        gui::put_check(pg_peaks, 1031, true);
        on(pg_peaks, 1030, true);
        gui::put_integer(pg_peaks, 1030, j.n_peaks);
        gui::put_text(pg_peaks, 1123, j.code_name + ".pks");
      }
      break;
    case 'r':
      // The count goes back to 0 first, so an unchecked search leaves 0, which is what "write"
      // takes as no search.
      j.n_peaks = 0;
      j.scan_on = gui::get_check(pg_peaks, 1031) ? 1 : 0;
      if (j.scan_on) {
        const auto n = gui::get_integer(pg_peaks, 1030);
        if (n) j.n_peaks = static_cast<int>(*n);
        else page_error("Some fields are undefined on Peaks Dialog");
      }
      break;
    default: break;
  }
}

void dialogtab_listinfo(std::string_view action) {
  job_state& j = job;
  switch (action_of(action)) {
    case 'i':
      on(pg_list, 1119, false);
      on(pg_list, 1122, false);
      break;
    case 'm':
      if (changed_field() == 1118) {
        const bool checked = gui::get_check(pg_list, 1118);
        on(pg_list, 1119, checked);
        on(pg_list, 1122, checked);
      }
      break;
    case 'w': {
      // list_mode adds 1 for the atoms and 2 for the distances, so 3 means both and 0 neither;
      // "read" builds it by the same sum.
      const bool atoms = j.list_mode == 1 || j.list_mode == 3;
      const bool dist = j.list_mode == 2 || j.list_mode == 3;
      gui::put_check(pg_list, 1064, atoms);
      gui::put_check(pg_list, 1118, dist);
      on(pg_list, 1119, dist);
      on(pg_list, 1122, dist);
      if (dist) {
        gui::put_real(pg_list, 1119, j.dmin);
        gui::put_real(pg_list, 1122, j.dmax);
      }
      break;
    }
    case 'r': {
      const bool dist = gui::get_check(pg_list, 1118);
      j.list_mode = (gui::get_check(pg_list, 1064) ? 1 : 0) + (dist ? 2 : 0);
      // With the distances unchecked the two limits are not read, and the job keeps its former
      // dmin and dmax. With them checked, both must be filled in, though one present alone is
      // still stored.
      if (dist) {
        const auto lo = gui::get_real(pg_list, 1119);
        const auto hi = gui::get_real(pg_list, 1122);
        if (lo) j.dmin = static_cast<float>(*lo);
        if (hi) j.dmax = static_cast<float>(*hi);
        if (!lo || !hi) page_error("Some fields are undefined on List Information");
      }
      break;
    }
    default: break;
  }
}

}  // namespace dunsolo
