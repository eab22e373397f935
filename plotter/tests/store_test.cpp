// The state contract and the profile store: every other spelling of a field
// is the field itself; the basic record's other names reach the library's
// fields; reset, copy, exchange, shortening and sorting of the records.
#include <cmath>
#include <random>

#include "plotter/orbst_oper_profiles.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
auto& g = orbst_param_global;

// Identity is tested by address, so an alias that merely held an equal copy would fail. The
// addresses are kept as void pointers because the fields have different types.
TEST(state_contract, every_other_spelling_is_the_field_it_names) {
  struct alias_case {
    const char* name;
    const void* alias;
    const void* field;
  };
  const alias_case cases[] = {
      {"n_profiles", &n_profiles, &g.number_of_profiles},
      {"calc_tool", &calc_tool, &g.calculation_kind},
      {"mouse_mode", &mouse_mode, &g.move_mode},
      {"mixed_xspace", &mixed_xspace, &g.mixed_scat_var},
      {"show_profile", &show_profile, &g.profile_shown},
      {"show_ydif", &show_ydif, &g.show_difference},
      {"show_target", &show_target, &g.view_target_centre},
      {"win_xmin", &win_xmin, &g.view_limits[0]},
      {"win_xmax", &win_xmax, &g.view_limits[1]},
      {"win_ymin", &win_ymin, &g.view_limits[2]},
      {"win_ymax", &win_ymax, &g.view_limits[3]},
      {"data_xmin", &data_xmin, &g.data_x_limits[0]},
      {"data_xmax", &data_xmax, &g.data_x_limits[1]},
      {"rot3d", &rot3d, &g.view3d_angles[0]},
      {"elev3d", &elev3d, &g.view3d_angles[1]},
      {"xlabel", &xlabel, &g.xaxis_label},
      {"ylabel", &ylabel, &g.yaxis_label},
      {"prog_name", &prog_name, &g.program_name},
      {"prog_version", &prog_version, &g.version_text},
      {"prog_date", &prog_date, &g.date_text},
      {"prog_subtitle1", &prog_subtitle1, &g.subtitles[0]},
      {"prog_subtitle2", &prog_subtitle2, &g.subtitles[1]},
      {"web_site_address", &web_site_address, &g.home_page_address},
      {"profile_style", &profile_style, &g.profile_styles},
      {"title_colour", &title_colour, &g.title_text_style[0]},
      {"title_pos", &title_pos, &g.title_text_style[1]},
      {"title_font", &title_font, &g.title_text_style[2]},
      {"title_style", &title_style, &g.title_text_style[3]},
      {"title_size", &title_size, &g.title_text_style[4]},
      {"xlabel_colour", &xlabel_colour, &g.label_x_style[0]},
      {"xlabel_pos", &xlabel_pos, &g.label_x_style[1]},
      {"xlabel_font", &xlabel_font, &g.label_x_style[2]},
      {"xlabel_style", &xlabel_style, &g.label_x_style[3]},
      {"xlabel_size", &xlabel_size, &g.label_x_style[4]},
      {"ylabel_colour", &ylabel_colour, &g.label_y_style[0]},
      {"ylabel_pos", &ylabel_pos, &g.label_y_style[1]},
      {"ylabel_font", &ylabel_font, &g.label_y_style[2]},
      {"ylabel_style", &ylabel_style, &g.label_y_style[3]},
      {"ylabel_size", &ylabel_size, &g.label_y_style[4]},
      {"legend_pos", &legend_pos, &g.legend_style[0]},
      {"legend_font", &legend_font, &g.legend_style[1]},
      {"legend_text_style", &legend_text_style, &g.legend_style[2]},
      {"legend_size", &legend_size, &g.legend_style[3]},
      {"xscale_colour", &xscale_colour, &g.scale_x_style[0]},
      {"xscale_format", &xscale_format, &g.scale_x_style[1]},
      {"xscale_font", &xscale_font, &g.scale_x_style[2]},
      {"xscale_style", &xscale_style, &g.scale_x_style[3]},
      {"xscale_size", &xscale_size, &g.scale_x_style[4]},
      {"yscale_colour", &yscale_colour, &g.scale_y_style[0]},
      {"yscale_format", &yscale_format, &g.scale_y_style[1]},
      {"yscale_font", &yscale_font, &g.scale_y_style[2]},
      {"yscale_style", &yscale_style, &g.scale_y_style[3]},
      {"yscale_size", &yscale_size, &g.scale_y_style[4]},
      {"ycalc_colour", &ycalc_colour, &g.ycalc_style[0]},
      {"ycalc_line_style", &ycalc_line_style, &g.ycalc_style[1]},
      {"ycalc_width", &ycalc_width, &g.ycalc_style[2]},
      {"ycalc_marker", &ycalc_marker, &g.ycalc_style[3]},
      {"ycalc_marker_size", &ycalc_marker_size, &g.ycalc_style[4]},
      {"ydif_colour", &ydif_colour, &g.ydif_style[0]},
      {"ydif_line_style", &ydif_line_style, &g.ydif_style[1]},
      {"ydif_width", &ydif_width, &g.ydif_style[2]},
      {"ydif_marker", &ydif_marker, &g.ydif_style[3]},
      {"ydif_marker_size", &ydif_marker_size, &g.ydif_style[4]},
      {"refl_colour", &refl_colour, &g.reflections_colour},
      {"refl_width", &refl_width, &g.reflections_width},
      {"show_excl", &show_excl, &g.show_exclreg},
      {"excl_colour", &excl_colour, &g.exclreg_colour},
      {"excl_ignore_sides", &excl_ignore_sides, &g.exclreg_ignore_sides},
      {"peak_insert", &peak_insert, &g.peak_edit_insert},
      {"peak_delete", &peak_delete, &g.peak_edit_delete},
      {"bkg_insert", &bkg_insert, &g.background_edit_insert},
      {"bkg_delete", &bkg_delete, &g.background_edit_delete},
      {"n_detected_peaks", &n_detected_peaks, &g.peak_list_count},
      {"detected_peaks", &detected_peaks, &g.peak_list},
      {"n_background_points", &n_background_points, &g.background_list_count},
      {"background_points", &background_points, &g.background_list},
      {"n_hkl_refl", &n_hkl_refl, &g.calc_num_reflections},
      {"hkl_refl", &hkl_refl, &g.calc_reflections},
      {"selected", &selected, &g.selection},
      {"win_msg", &win_msg, &g.message},
  };
  for (const alias_case& c : cases) EXPECT_EQ(c.alias, c.field) << c.name;
  // A reset keeps them pointing at the same fields, now with the start values.
  mouse_mode = 3;
  // The reset has to assign into the existing object. The 3 written through mouse_mode is read
  // back as 0 through g, and the alias still has the same address.
  reset_orbst_param_global();
  EXPECT_EQ(g.move_mode, 0);
  EXPECT_EQ(&mouse_mode, &g.move_mode);
  // A sample of start values that are not zero, which a plain clearing of the state would lose.
  EXPECT_EQ(g.qv_window, 40);
  EXPECT_FLOAT_EQ(elev3d, 22.0f);
  EXPECT_EQ(g.plot_area[0], 0.15f);
  EXPECT_EQ(g.gr_units[2], 1200.0f);
}

TEST(state_contract, the_basic_records_other_names_reach_the_librarys_fields) {
  // The other names are pointers to members, so one name works on any record, written as b.*name.
  typebas b;
  using namespace typebas_fields;
  EXPECT_EQ(&(b.*format_text), &b.format_id);
  EXPECT_EQ(&(b.*data_file), &b.file_name);
  EXPECT_EQ(&(b.*temperature), &b.t_sample);
  EXPECT_EQ(&(b.*temperature_2), &b.t_set);
  EXPECT_EQ(&(b.*constant_step), &b.const_step);
  EXPECT_EQ(&(b.*wave_constants), &b.conv_coef);
  // These names are easily confused with the record's own: has_y applied through the pointer is
  // the field use_y, while the field has_y is reached as alloc_y. The same holds for ycalc, bgr
  // and sigma.
  EXPECT_EQ(&(b.*has_y), &b.use_y);
  EXPECT_EQ(&(b.*has_ycalc), &b.use_ycalc);
  EXPECT_EQ(&(b.*has_bgr), &b.use_bgr);
  EXPECT_EQ(&(b.*has_sigma), &b.use_sigma);
  EXPECT_EQ(&(b.*alloc_x), &b.has_x);
  EXPECT_EQ(&(b.*alloc_y), &b.has_y);
  EXPECT_EQ(&(b.*alloc_ycalc), &b.has_ycalc);
  EXPECT_EQ(&(b.*alloc_bgr), &b.has_bgr);
  EXPECT_EQ(&(b.*alloc_sigma), &b.has_sigma);
  EXPECT_EQ(&(b.*alloc_istat), &b.has_istat);
  EXPECT_EQ(&(b.*prof_xmin), &b.xmin);
  EXPECT_EQ(&(b.*prof_ymax), &b.ymax);
  EXPECT_EQ(&(b.*yobs), &b.y);
  typeadd a;
  // Qualified names are used here, while the basic record's names come in through the using
  // directive above.
  EXPECT_EQ(&(a.*typeadd_fields::n_excl), &a.nexcl);
  EXPECT_EQ(&(a.*typeadd_fields::excl_lo), &a.excl_min);
  EXPECT_EQ(&(a.*typeadd_fields::excl_hi), &a.excl_max);
  EXPECT_EQ(&(a.*typeadd_fields::refl_pos), &a.ReflXpos);
  EXPECT_EQ(&(a.*typeadd_fields::refl_label), &a.ReflIndiceText);
  // The store holds 2000 pairs.
  EXPECT_EQ(g.bas.size(), 2000u);
  EXPECT_EQ(g.add.size(), 2000u);
}

class store : public plotter_test {};

TEST_F(store, flush_resets_what_it_names_and_keeps_the_rest) {
  // Ten points from x = 5 in steps of 0.1, so the limits start at 5, about 5.9, 0 and 9, and the
  // zeros checked below are the work of the flush.
  put_profile(1, 10, 5, 0.1f, [](int k) { return k; });
  typebas& b = g.bas[0];
  b.kind = "neutrons_cw";
  b.monitor = 7;
  b.t_sample = 300;
  b.ycalc.assign(10, 1);
  b.has_ycalc = true;
  b.conv_coef = {1.5f, 1.54f, 0.5f};
  b.title = "t";
  flush_typebas(b);
  EXPECT_EQ(b.npts, 0);
  EXPECT_TRUE(b.x.empty() && b.y.empty() && b.ycalc.empty());
  EXPECT_FALSE(b.has_x || b.has_y || b.has_ycalc);
  EXPECT_TRUE(b.title.blank());
  EXPECT_EQ(b.conv_coef, (std::array<float, 3>{0, 0, 0}));
  // The three limits are added up for one check; they summed to about 10.9 before the flush.
  EXPECT_EQ(b.xmin + b.xmax + b.ymin, 0.0f);
  EXPECT_EQ(b.ymax, 0.0f);
  // Kind, monitor and sample temperature survive the flush, so code that reuses a record must set
  // them itself if the old values do not apply.
  EXPECT_EQ(b.kind, "neutrons_cw");
  EXPECT_EQ(b.monitor, 7.0f);
  EXPECT_EQ(b.t_sample, 300.0f);
  typeadd& a = g.add[0];
  a.nphases = 2, a.nrefl = 3, a.nexcl = 1, a.excl_max[0] = 4;
  a.ReflXpos = {1, 2, 3};
  a.ReflIndiceText = {"(1 0 0)", "(1 1 0)", "(1 1 1)"};
  // Six values match the three dimensions set next, 3 * 1 * 2. The flush must clear the array and
  // its dimensions together.
  a.Vk.assign(6, 0.5f);
  a.Vk_n1 = 3, a.Vk_n2 = 1, a.Vk_n3 = 2;
  a.format_label = "FREE";
  a.file_folder = "/data";
  flush_typeadd(a);
  EXPECT_EQ(a.nphases + a.nrefl + a.nexcl, 0);
  EXPECT_TRUE(a.ReflXpos.empty());
  EXPECT_TRUE(a.ReflIndiceText.empty());
  EXPECT_TRUE(a.Vk.empty());
  EXPECT_EQ(a.Vk_n1 + a.Vk_n2 + a.Vk_n3, 0);
  // The flag goes down with the array, so nothing takes the emptied list for one that is in place.
  EXPECT_FALSE(a.alloc_ReflXpos);
  EXPECT_TRUE(a.file_name.blank() && a.file_folder.blank() && a.profile_type.blank() && a.format_label.blank());
  EXPECT_EQ(a.excl_max[0], 0.0f);
}

TEST_F(store, a_copy_is_deep_and_takes_no_array_the_source_lacks) {
  put_profile(1, 5, 0, 1, [](int k) { return 10 * k; }, "a.dat");
  // The target is made longer than the source and gets a calculated curve, so anything left over
  // from it would show after the copy.
  put_profile(2, 8, 0, 1, [](int k) { return k; }, "b.prf", "PRF");
  g.bas[1].ycalc.assign(8, 2);
  g.bas[1].has_ycalc = true;
  // The source comes first and the target second. The target's calculated curve must vanish with
  // its flag, because the source has none.
  copy_typebas(g.bas[0], g.bas[1]);
  copy_typeadd(g.add[0], g.add[1]);
  EXPECT_TRUE(g.bas[1].ycalc.empty());
  EXPECT_FALSE(g.bas[1].has_ycalc);
  EXPECT_EQ(g.bas[1].npts, 5);
  EXPECT_EQ(g.add[1].file_name, "a.dat");
  // Writing into the copy leaves the source at 10 * 2 = 20, which shows that the two do not share
  // an array.
  g.bas[1].y[2] = -1;
  EXPECT_EQ(g.bas[0].y[2], 20.0f);
}

TEST_F(store, an_exchange_leaves_each_record_with_the_others_points_and_names) {
  put_profile(1, 10, 0, 1, [](int k) { return k; }, "small.dat");
  // The sizes are far apart, 5000 points against 10, so an exchange that moved only the shorter
  // length would be caught.
  put_profile(2, 5000, 0, 0.01f, [](int k) { return 2 * k; }, "big.dat");
  // Both halves of the pair must be exchanged; with only one done, a profile would carry the
  // other's name.
  swap_typebas(g.bas[0], g.bas[1]);
  swap_typeadd(g.add[0], g.add[1]);
  EXPECT_EQ(g.bas[0].npts, 5000);
  EXPECT_EQ(g.bas[0].x.size(), 5000u);
  // The last point is 2 * 4999 = 9998, so the whole long array has moved.
  EXPECT_EQ(g.bas[0].y[4999], 9998.0f);
  EXPECT_EQ(g.bas[1].npts, 10);
  EXPECT_EQ(g.bas[1].x.size(), 10u);
  EXPECT_EQ(g.add[0].file_name, "big.dat");
  EXPECT_EQ(g.add[1].file_name, "small.dat");
}

TEST_F(store, resizing_keeps_the_leading_points) {
  put_profile(1, 6000, 0, 1, [](int k) { return k; });
  g.bas[0].ycalc.assign(6000, 3);
  g.bas[0].has_ycalc = true;
  // The caller lowers the point count first; resize_typebas then cuts the arrays to that count,
  // the calculated curve included.
  g.bas[0].npts = 4100;
  resize_typebas(g.bas[0]);
  EXPECT_EQ(g.bas[0].x.size(), 4100u);
  EXPECT_EQ(g.bas[0].y.size(), 4100u);
  EXPECT_EQ(g.bas[0].ycalc.size(), 4100u);
  // The points are dropped from the end: index 4099, the last one kept, still holds its own
  // number.
  EXPECT_EQ(g.bas[0].y[4099], 4099.0f);
  EXPECT_EQ(g.bas[0].x[0], 0.0f);
}

// The sort as the description writes it: n passes of n - 1 comparisons,
// exchanging neighbours on a strict comparison.
std::vector<int> exchange_sort(std::vector<float> keys, int order) {
  // who[p] is the original index of the record now at place p, starting as the identity.
  std::vector<int> who(keys.size());
  for (std::size_t i = 0; i < who.size(); ++i) who[i] = static_cast<int>(i);
  // Any order other than 1 (ascending) or 2 (descending) leaves everything where it was.
  if (order != 1 && order != 2) return who;
  const std::size_t n = keys.size();
  // n passes are enough, since each one carries the largest remaining key (or the smallest,
  // descending) to its place.
  for (std::size_t pass = 0; pass < n; ++pass)
    for (std::size_t j = 0; j + 1 < n; ++j)
      if (order == 1 ? keys[j] > keys[j + 1] : keys[j] < keys[j + 1]) {
        // Key and index move together. The comparison is strict, so equal keys keep their order; a
        // comparison with NaN is false, so a NaN never moves and no key crosses it.
        std::swap(keys[j], keys[j + 1]);
        std::swap(who[j], who[j + 1]);
      }
  return who;
}

TEST_F(store, sorting_gives_the_order_of_the_exchange_sort) {
  const float nan = std::nanf("");
  struct sort_case {
    const char* what;
    std::vector<float> keys;
    int order;
  };
  // Worked results: the temperatures 300, 10, 300, 10, 300 ascending give the indices 1, 3, 0, 2,
  // 4, and descending 0, 2, 4, 1, 3. The keys 5, 1, NaN, 9, 2, 2 become 1, 5, NaN, 2, 2, 9, each
  // side of the NaN sorted by itself. An ordinary sort called with these keys would break its
  // ordering rules.
  const std::vector<sort_case> cases = {
      {"no profile", {}, 1},
      {"one profile", {5}, 2},
      {"in order already", {1, 2, 3, 4}, 1},
      {"reversed", {4, 3, 2, 1}, 1},
      {"two profiles", {2, 1}, 1},
      {"equal temperatures, ascending", {300, 10, 300, 10, 300}, 1},
      {"equal temperatures, descending", {300, 10, 300, 10, 300}, 2},
      {"order 3 does nothing", {3, 1, 2}, 3},
      {"order 0 does nothing", {3, 1, 2}, 0},
      {"a NaN key is never passed", {5, 1, nan, 9, 2, 2}, 1},
      {"NaN first and last, descending", {nan, 1, 3, 2, nan}, 2},
  };
  for (const sort_case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.keys.size());
    // The profile's number goes into both its name and its points, so the checks can tell whether
    // the two records of a pair moved together.
    for (int i = 1; i <= n; ++i) put_profile(i, 3, 0, 1, [i](int) { return i; }, "p" + std::to_string(i));
    g.number_of_profiles = n;
    // sorting_types reorders the keys as well, so it works on a copy and the original keys remain
    // for the reference sort.
    std::vector<float> keys = c.keys;
    sorting_types(c.order, keys);
    const std::vector<int> want = exchange_sort(c.keys, c.order);
    for (int i = 0; i < n; ++i) {
      // want holds indices from 0 while the names count from 1, hence the + 1.
      EXPECT_EQ(g.add[i].file_name, "p" + std::to_string(want[i] + 1)) << i;
      EXPECT_EQ(g.bas[i].y[0], static_cast<float>(want[i] + 1)) << i;
      const float k = c.keys[want[i]];
      // NaN is unequal even to itself, so EXPECT_EQ would fail on a key that is in its right
      // place.
      if (std::isnan(k)) {
        EXPECT_TRUE(std::isnan(keys[i]));
      } else {
        EXPECT_EQ(keys[i], k);
      }
    }
  }
}

TEST_F(store, sorting_many_profiles_with_ties_agrees_with_the_exchange_sort) {
  // A fixed seed gives the same keys on each run.
  std::mt19937 rng(7);
  // Only 21 different values for 300 profiles, so ties are certain and the order among equals is
  // really tested.
  std::uniform_int_distribution<int> t(0, 20);
  const int n = 300;
  std::vector<float> keys(n);
  for (int i = 0; i < n; ++i) {
    keys[i] = static_cast<float>(t(rng) * 5);
    put_profile(i + 1, 2, 0, 1, [i](int) { return i; }, "p" + std::to_string(i + 1));
  }
  g.number_of_profiles = n;
  for (int order : {1, 2}) {
    // Each direction starts from the unsorted keys, because the call reorders the vector it is
    // given.
    std::vector<float> k = keys;
    // Fresh order for each direction.
    for (int i = 0; i < n; ++i) put_profile(i + 1, 2, 0, 1, [i](int) { return i; }, "p" + std::to_string(i + 1));
    sorting_types(order, k);
    const std::vector<int> want = exchange_sort(keys, order);
    // This stops at the first mismatch, since one misplaced record usually puts many after it out
    // of place too.
    for (int i = 0; i < n; ++i) ASSERT_EQ(g.add[i].file_name, "p" + std::to_string(want[i] + 1)) << order << " " << i;
  }
}

TEST_F(store, the_store_refuses_a_profile_past_its_2000) {
  std::string message;
  // Only the count matters here, and no record is filled. With 1999 taken the last place, 2000, is
  // still given out and the message stays empty.
  g.number_of_profiles = 1999;
  EXPECT_EQ(next_profile_number(message), 2000);
  EXPECT_TRUE(message.empty());
  g.number_of_profiles = 2000;
  // Profiles are numbered from 1, so 0 can stand for no free place; the reason is put into
  // message.
  EXPECT_EQ(next_profile_number(message), 0);
  EXPECT_EQ(message, "The maximum number of profiles has been attained!");
}

}  // namespace
