// The Preferences dialog: the resource against the table of its fields, the
// first tab by the mode, Apply as the only way into the settings (colours
// too), the "All" row and "Match", "Palette A", the levels' clamping, saving
// and loading the local settings file.
#include "plotter/orbst_graphics.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_preferences.h"
#include "plotter/orbst_win_root.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// The tests set and read the program's shared settings through this reference. It is declared at
// namespace scope, so the script lambdas reach it without a capture and see the values of the
// moment their step runs.
auto& g = orbst_param_global;

// Red goes into the lowest byte, then green, then blue: rgb(1, 2, 3) is 1 + 512 + 196608 = 197121.
// The parts must be 0 to 255, or one spills into the next.
constexpr int rgb(int r, int gr, int b) { return r + 256 * gr + 65536 * b; }

class prefs : public plotter_test {
 protected:
  // Brings the window and the settings into the state the expectations count on, such as the title
  // "Plot 3D multi file". The tests call it first and change settings afterwards, as the palette
  // test does.
  void ready() {
    open_window();
    init_val();
    set_mode_none();
  }
  static int shown_tab() { return gui::get_tab(dlg_preferences, pref_tabs); }
  // Looks the page up in the tab field's list of disabled pages. The dialog must be loaded,
  // because the record found is read without a check; the script therefore calls this between
  // opening and closing.
  static bool tab_disabled(int page) {
    const gui::field_rec* f = gui::dialog(dlg_preferences)->find(pref_tabs);
    return std::find(f->disabled_pages.begin(), f->disabled_pages.end(), page) != f->disabled_pages.end();
  }
};

TEST_F(prefs, every_setting_of_the_table_has_its_field_on_its_tab) {
  script s;
  ready();
  ASSERT_TRUE(gui::load_dialog(dlg_preferences));
  std::set<int> ids;
  for (const auto& [page, id] : preference_fields()) {
    const gui::dialog_rec* d = gui::dialog(page);
    ASSERT_NE(d, nullptr) << page;
    EXPECT_NE(d->find(id), nullptr) << page << " " << id;
    // One set collects the ids over all pages, so an id used on two different tabs is reported as
    // well as one listed twice for the same tab.
    EXPECT_TRUE(ids.insert(id).second) << "field " << id << " twice";
  }
  // And every field of the tabs that can hold a value is in the table, but for
  // the choosers' buttons, "Palette A" and the "All" row.
  const std::set<int> others = {1181, 1192, 1193, 1194, 1195, 1196, 1506, 1600, 1620, 1640, 1660, 1680, 1700, 1720};
  using kind = kit::res::control_kind;
  for (int page : {page_env, page_profiles, page_graph2d, page_prf, page_contour, page_graph3d, page_surface,
                   page_quickview})
    for (const gui::field_rec& f : gui::dialog(page)->fields) {
      const kind k = f.spec.kind;
      // Controls of another kind are skipped. A field of these five kinds must be either in the
      // table or in the list of exceptions, so a new input control that is in neither makes the
      // test fail.
      if (k != kind::edit && k != kind::integer && k != kind::check && k != kind::combo && k != kind::button) continue;
      EXPECT_TRUE(ids.count(f.spec.id) != 0 || others.count(f.spec.id) != 0) << page << " " << f.spec.id;
    }
  gui::unload_dialog(dlg_preferences);
}

TEST_F(prefs, the_first_tab_follows_the_mode) {
  // A way of entering a mode and what the dialog must then show. The flag views tells whether the
  // profiles and PRF tabs are expected to be disabled.
  struct mode_case {
    std::function<void()> enter;
    int page;
    bool views;
  };
  // The order counts, because the cases share the settings: the PRF case sets prf_loaded, and the
  // contour case after it clears the flag before entering its mode. The last case leaves qv_open
  // set until the final step of the script resets it.
  const mode_case cases[] = {
      {[] { set_mode_none(); }, page_env, false},
      {[] { set_mode_multi(); }, page_graph2d, false},
      {[] { set_mode_single(); g.prf_loaded = 1; }, page_prf, false},
      {[] { g.prf_loaded = 0; set_mode_graph2dcontour(); }, page_contour, true},
      {[] { set_mode_graph3d(); }, page_graph3d, true},
      {[] { set_mode_graph3dsurf(); }, page_surface, true},
      {[] { set_mode_multi(); g.qv_open = 1; }, page_quickview, false},
  };
  script s;
  ready();
  for (const mode_case& c : cases) {
    // The steps run later, inside run_to_exit. The captured reference names an element of the
    // array, which lives to the end of the test, so it is still valid then.
    s.then([&c] { c.enter(); });
    s.command(40033);
    s.then([&c] {
      EXPECT_EQ(shown_tab(), c.page);
      EXPECT_EQ(tab_disabled(page_profiles), c.views) << c.page;
      EXPECT_EQ(tab_disabled(page_prf), c.views) << c.page;
      EXPECT_FALSE(tab_disabled(page_env));
    });
    // Button 2 closes the dialog, so the next command opens it afresh and the first tab is chosen
    // anew for the next mode.
    s.button(dlg_preferences, 2);
  }
  s.then([] {
    g.qv_open = 0;
    EXPECT_FALSE(gui::dialog_loaded(dlg_preferences));
  });
  run_to_exit(s);
}

TEST_F(prefs, only_apply_changes_the_settings_and_redraws) {
  script s;
  ready();
  const int background = g.background_3d;
  s.command(40033).tab(dlg_preferences, pref_tabs, page_graph3d);
  s.type(page_graph3d, 1301, "Series of runs").button(page_graph3d, 1302).pick_colour(rgb(1, 2, 3));
  s.button(dlg_preferences, 2);
  // The dialog was closed without button 1, so the typed title and the picked colour must both be
  // dropped. The background is compared with the value taken before the dialog opened.
  s.then([background] {
    EXPECT_EQ(g.title_3d.trimmed(), "Plot 3D multi file");
    EXPECT_EQ(g.background_3d, background);
  });
  s.command(40033).tab(dlg_preferences, pref_tabs, page_graph3d);
  // Reopening fills the field from the settings, so the abandoned text must not come back.
  s.then([] { EXPECT_EQ(gui::get_text(page_graph3d, 1301), "Plot 3D multi file"); });
  s.type(page_graph3d, 1301, "Series of runs").button(page_graph3d, 1302).pick_colour(rgb(1, 2, 3));
  s.tab(dlg_preferences, pref_tabs, page_graph2d).type(page_graph2d, 1115, "Many").choose(page_graph2d, 1131, 4);
  s.tab(dlg_preferences, pref_tabs, page_prf).check(page_prf, 1260, true).choose(page_prf, 1241, 1);
  s.button(dlg_preferences, 1);
  s.then([] {
    EXPECT_EQ(g.title_3d.trimmed(), "Series of runs");
    EXPECT_EQ(g.background_3d, rgb(1, 2, 3));
    EXPECT_EQ(g.title_multi.trimmed(), "Many");
    // The legend position is stored as the number of the chosen item, 4, while the line style
    // below is stored shifted: its item 1 gives -1.
    EXPECT_EQ(legend_pos, 4);
    EXPECT_EQ(g.live_reflections, 1);
    EXPECT_EQ(ycalc_line_style, -1);  // "-None-"
    // The banner of mode none was drawn again.
    EXPECT_TRUE(kit::draw::recorded(kit::draw::window(0)).has_text("Vexmira-2006"));
  });
  s.button(dlg_preferences, 2);
  run_to_exit(s);
}

TEST_F(prefs, the_all_row_sets_every_profile_row_and_match_follows_the_line_colour) {
  script s;
  ready();
  s.command(40033).tab(dlg_preferences, pref_tabs, page_profiles);
  s.choose(page_profiles, 1620, 4);  // the "All" row: "Dashed"
  s.then([] {
    // The field ids are a base plus the row number: 1620 is the "All" row and 1621 to 1632 are
    // rows 1 to 12. In the same way 1643 and 1663 below belong to row 3 and 1602 to row 2.
    for (int r = 1; r <= 12; ++r) EXPECT_EQ(gui::get_choice(page_profiles, 1620 + r), 4) << r;
    // Match is set: the marker colour cannot be chosen.
    EXPECT_EQ(gui::get_state(page_profiles, 1663), gui::field_state::disabled);
  });
  s.choose(page_profiles, 1623, 1);  // row 3: "-None-" turns its pitch off
  s.then([] { EXPECT_EQ(gui::get_state(page_profiles, 1643), gui::field_state::disabled); });
  s.button(page_profiles, 1602).pick_colour(rgb(9, 8, 7));
  s.button(dlg_preferences, 1);
  s.then([] {
    // Rows count from 1 in the ids but from 0 in the settings, so row 3 is index 2. The stored
    // style is the item number less 2: "Dashed", item 4, becomes 2 and "-None-", item 1, becomes
    // -1.
    for (int r = 0; r < 12; ++r) EXPECT_EQ(g.profile_styles[r].line_style, r == 2 ? -1 : 2) << r;
    EXPECT_EQ(g.profile_styles[1].line_colour, rgb(9, 8, 7));
    EXPECT_EQ(g.profile_styles[1].marker_colour, rgb(9, 8, 7));
  });
  s.button(dlg_preferences, 2);
  run_to_exit(s);
}

TEST_F(prefs, palette_a_fills_the_levels_of_the_granularity_and_leaves_the_rest) {
  script s;
  ready();
  // These values are easy to tell from the palette's colours, so the test sees which levels the
  // button left alone. They are set before the dialog opens, since the working colours start from
  // the stored ones.
  for (int k = 0; k < 20; ++k) g.contour_palette[k] = 1000 + k;
  g.contour_granularity = 8;
  s.command(40033).tab(dlg_preferences, pref_tabs, page_contour);
  s.button(page_contour, 1506);
  s.then([] {
    const std::array<int, 20> w = working_level_colours();
    EXPECT_EQ(w[0], rgb(255, 255, 192));
    EXPECT_EQ(w[7], rgb(255, 0, 0));
    for (int k = 8; k < 20; ++k) EXPECT_EQ(w[k], 1000 + k);
    EXPECT_EQ(g.contour_palette[0], 1000);  // not before Apply
  });
  // Item 5 of this choice stands for 20 levels, as the check after Apply shows, so the second
  // press fills the levels up to index 19.
  s.choose(page_contour, 1457, 5).button(page_contour, 1506);
  s.then([] {
    const std::array<int, 20> w = working_level_colours();
    EXPECT_EQ(w[8], rgb(200, 193, 255));
    EXPECT_EQ(w[16], rgb(170, 0, 153));
    EXPECT_EQ(w[19], rgb(255, 0, 0));
    // Other granularities change nothing.
    distrcolorpalettea(7);
    EXPECT_EQ(working_level_colours(), w);
    // The calls build on each other. After the fill for 20 levels, a call for 4 replaces levels 0
    // to 3, and level 4 must keep the colour saved in w.
    distrcolorpalettea(4);
    EXPECT_EQ(working_level_colours()[0], rgb(255, 255, 0));
    EXPECT_EQ(working_level_colours()[4], w[4]);
    distrcolorpalettea(12);
    EXPECT_EQ(working_level_colours()[9], rgb(64, 0, 192));
    EXPECT_EQ(working_level_colours()[4], rgb(150, 255, 0));
    EXPECT_EQ(working_level_colours()[6], rgb(0, 192, 64));
    distrcolorpalettea(16);
    EXPECT_EQ(working_level_colours()[0], rgb(255, 255, 255));
    EXPECT_EQ(working_level_colours()[15], rgb(255, 0, 0));
  });
  s.button(dlg_preferences, 1);
  s.then([] {
    // The direct calls with 7, 4, 12 and 16 changed working colours but not the chosen
    // granularity, so Apply stores 20. Level 19 lies beyond the 16 levels filled last and keeps
    // its red.
    EXPECT_EQ(g.contour_granularity, 20);
    EXPECT_EQ(g.contour_palette[9], rgb(0, 169, 255));
    EXPECT_EQ(g.contour_palette[19], rgb(255, 0, 0));
  });
  s.button(dlg_preferences, 2);
  run_to_exit(s);
}

TEST_F(prefs, the_levels_are_clamped_when_the_tab_is_filled) {
  script s;
  ready();
  for (const auto [stored, shown] : {std::pair{2, 3}, {60, 50}, {30, 30}}) {
    // The values are copied into the lambda, because the loop variables are gone when the script
    // runs.
    s.then([stored = stored] { g.contour_levels = stored; });
    s.command(40033);
    // No tab is selected first: the page is filled on opening even when it is not shown. A stored
    // 2 is raised to 3, 60 is lowered to 50 and 30 stays. An unreadable field gives -1, which
    // matches no case.
    s.then([shown = shown] { EXPECT_EQ(gui::get_integer(page_contour, 1456).value_or(-1), shown); });
    s.button(dlg_preferences, 2);
  }
  run_to_exit(s);
}

TEST_F(prefs, local_settings_are_saved_and_loaded_and_a_damaged_file_restores_the_defaults) {
  script s;
  ready();
  const std::string file(g.settings_file_name.trimmed());
  s.command(40033).button(dlg_preferences, 1393).answer(1, "ERROR: Local preferences file not found");
  s.then([&] {
    EXPECT_FALSE(kit::os::file_exists(file));
    // The setting changes behind the open dialog. Closing and reopening bring the new title into
    // the fields, so settings and fields agree when button 1321 saves them.
    g.title_3d = "Saved title";
  });
  s.button(dlg_preferences, 2);
  s.command(40033).button(dlg_preferences, 1321);
  s.then([&] {
    EXPECT_TRUE(kit::os::file_exists(file));
    g.title_3d = "Changed";
  });
  s.button(dlg_preferences, 1393);
  // Loading acts at once: without Apply, both the setting and the field of the open dialog return
  // to the saved title.
  s.then([] {
    EXPECT_EQ(g.title_3d.trimmed(), "Saved title");
    EXPECT_EQ(gui::get_text(page_graph3d, 1301), "Saved title");
  });
  s.then([&] { write_file(dir.path() + "/" + file, "damaged\n"); });
  s.button(dlg_preferences, 1393).answer(1, "ERROR: Reading local preferences file.");
  s.then([] { EXPECT_EQ(g.title_3d.trimmed(), "Plot 3D multi file"); });
  s.button(dlg_preferences, 2);
  run_to_exit(s);
}

}  // namespace

namespace {

// Every field of every tab, changed by the user, comes back after Apply and a
// new opening: each one reaches its own setting.
TEST_F(prefs, every_field_reaches_its_setting) {
  script s;
  ready();
  // What the script enters into one control and must find there again. The kind decides which
  // member is used: text, on, choice or colour.
  struct field {
    int page, id;
    kit::res::control_kind kind;
    std::string text;
    bool on = false;
    int choice = 0, colour = -1;
  };
  std::vector<field> fields;
  ASSERT_TRUE(gui::load_dialog(dlg_preferences));
  load_valuepreferences();
  for (const auto& [page, id] : preference_fields()) {
    const gui::field_rec* f = gui::dialog(page)->find(id);
    ASSERT_NE(f, nullptr);
    field x{page, id, f->spec.kind};
    x.on = !f->checked;
    x.text = "t" + std::to_string(id);
    const int n = static_cast<int>(gui::get_items(page, id).size());
    // The last item is taken unless it is already chosen, then the first. Of 5 items, a current 3
    // gives 5 and a current 5 gives 1, so the new choice differs from the loaded one.
    x.choice = f->choice == n ? 1 : n;
    // The colour is built from the id, like the text above, so a value that lands in another
    // field's setting is noticed.
    x.colour = 1000 + id;
    fields.push_back(x);
  }
  gui::unload_dialog(dlg_preferences);
  using kind = kit::res::control_kind;
  s.command(40033);
  // The ticks first ("Match" off lets the marker colours be chosen).
  for (const field& f : fields)
    if (f.kind == kind::check) s.tab(dlg_preferences, pref_tabs, f.page).check(f.page, f.id, f.on);
  for (const field& f : fields) {
    s.tab(dlg_preferences, pref_tabs, f.page);
    switch (f.kind) {
      case kind::edit: s.type(f.page, f.id, f.text); break;
      case kind::integer: s.type(f.page, f.id, "7"); break;
      case kind::combo: s.choose(f.page, f.id, f.choice); break;
      case kind::button: s.button(f.page, f.id).pick_colour(f.colour); break;
      default: break;
    }
  }
  s.button(dlg_preferences, 1).button(dlg_preferences, 2);
  s.command(40033);
  s.then([&fields] {
    for (const field& f : fields) {
      const gui::field_rec* r = gui::dialog(f.page)->find(f.id);
      switch (f.kind) {
        case kind::edit: EXPECT_EQ(r->text, f.text) << f.id; break;
        case kind::integer: EXPECT_EQ(gui::get_integer(f.page, f.id).value_or(-1), 7) << f.id; break;
        case kind::check: EXPECT_EQ(r->checked, f.on) << f.id; break;
        case kind::combo: EXPECT_EQ(r->choice, f.choice) << f.id; break;
        case kind::button: {
          // A marker colour whose row matches follows the line colour.
          const bool follows = f.id > 1660 && f.id <= 1672 && gui::get_check(page_profiles, f.id + 60);
          // For row 3 the marker colour is field 1663, its match box 1723 and its line colour
          // 1603. While the box is ticked the expected colour is therefore 2603, not the field's
          // own 2663.
          EXPECT_EQ(r->bg, follows ? 1000 + f.id - 60 : f.colour) << f.id;
          break;
        }
        default: break;
      }
    }
  });
  s.button(dlg_preferences, 2);
  run_to_exit(s);
}

}  // namespace
