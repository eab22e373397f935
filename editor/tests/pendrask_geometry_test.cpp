// The Background, excluded-region and geometry sub-dialogs of the Patterns
// dialog on the scripted model: every background mode, the region grid with
// empty cells, the resolution function of new and read jobs (a failed read of
// the resolution file changes nothing), the corrections by geometry, Cry and
// scattering variable, and the values no control shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "editor/pendrask_par_win.h"
#include "editor/pendrask_patterns.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using strings = std::vector<std::string>;
using script = kit::model::script;
using sub_dialog = pendrask_test::pattern_sub_dialog;

// Ids of dialogs and of the two pages inside the geometry dialog. A page acts as the dialog of its
// own controls, so they are reached by pg_irf or pg_corr; the frame's controls and its OK and
// Cancel are reached by geometry. geo_tabs is the tab control that brings a page to the front.
constexpr int patterns = 107, background = 118, regions = 119, geometry = 302, pg_irf = 121, pg_corr = 301,
              geo_tabs = 1487;
// Buttons of the Patterns dialog that open the sub-dialogs. edit() gets one of them, and the
// sub-dialog is already open when the first step of a case plays.
constexpr int btn_background = 1133, btn_regions = 1134, btn_geometry = 1039;

// Strict test: a control in a state other than enabled counts as not enabled.
bool enabled(int dlg, int ctl) { return gui::get_state(dlg, ctl) == gui::field_state::enabled; }
// For cases where a change brings further fields with it and only certain names must be among
// them.
bool has(const strings& v, const std::string& s) { return std::find(v.begin(), v.end(), s) != v.end(); }

// ---- background ----

TEST_F(sub_dialog, every_background_mode_opens_its_radio_and_ok_keeps_it) {
  // window is the state expected of field 1112; file is that of name field 1178 and its browse
  // button 1105.
  struct row {
    int nba, radio;
    bool window, file;
  };
  // The sign and size of Nba choose the radio. 0, 1 and -1 to -4 have one radio each, while 6 and
  // -8 stand for modes where the number itself matters: they open radios 1173 and 1175 and must
  // come back from OK as 6 and -8.
  for (const row r : {row{0, 1171, false, false}, row{-3, 1176, false, false}, row{-1, 1177, false, false},
                      row{-4, 1181, false, false}, row{-2, 1174, true, false}, row{1, 1172, false, true},
                      row{6, 1173, false, false}, row{-8, 1175, false, false}}) {
    SCOPED_TRACE(r.nba);
    const strings diff = edit(btn_background, {}, [&](script& s) {
      // The dialog fills its controls on opening, so it is cancelled, the job changed in memory,
      // and the dialog opened again from Patterns.
      s.button(background, 2)
          .then([&] {
            job.pattern(1).Nba = r.nba;  // the signed value the dialogs work on
            // Set for every row, also where the window field is off, so that an OK clearing the
            // value in other modes would be caught below.
            job.pattern(1).fourier_window = 12.25f;
          })
          .button(patterns, btn_background)
          .then([&] {
            EXPECT_EQ(gui::get_radio(background, 1171), r.radio);
            EXPECT_EQ(enabled(background, 1112), r.window);
            EXPECT_EQ(enabled(background, 1178), r.file);
            EXPECT_EQ(enabled(background, 1105), r.file);
            EXPECT_EQ(gui::get_text(background, 1180), "40.000");
            if (r.window) EXPECT_EQ(gui::get_text(background, 1112), "12.25");
          })
          .button(background, 1)
          .then([&] {
            EXPECT_EQ(job.pattern(1).Nba, r.nba);
            EXPECT_EQ(job.pattern(1).fourier_window, 12.25f);
            // Both values are put back before the Save that edit() adds, so that the file compares
            // equal to the reference.
            job.pattern(1).Nba = 0;
            job.pattern(1).fourier_window = 0;
          });
    });
    EXPECT_EQ(diff, strings{});
  }
}

TEST_F(sub_dialog, a_background_mode_chosen_stores_its_value) {
  struct row {
    int from, radio, stored;
  };
  // Choosing 1173 or 1175 needs a number that the radio does not give. From a job already in that
  // mode the old one stays (6, -8); from another mode a default is stored, 10 or -10. So -4 with
  // radio 1175 gives -10, not -4.
  for (const row r : {row{0, 1173, 10}, row{6, 1173, 6}, row{-4, 1175, -10}, row{-8, 1175, -8}, row{6, 1176, -3},
                      row{0, 1172, 1}, row{-3, 1171, 0}}) {
    SCOPED_TRACE(std::to_string(r.from) + " -> " + std::to_string(r.radio));
    edit(btn_background, {}, [&](script& s) {
      s.button(background, 2)
          .then([&] { job.pattern(1).Nba = r.from; })
          .button(patterns, btn_background)
          .radio(background, r.radio)
          .button(background, 1)
          .then([&] {
            // Read in memory while the Patterns dialog is open. The next line restores 0, so the
            // file tells nothing about this case.
            EXPECT_EQ(job.pattern(1).Nba, r.stored);
            job.pattern(1).Nba = 0;
          });
    });
  }
}

TEST_F(sub_dialog, the_fourier_window_follows_its_mode) {
  edit(btn_background, {}, [](script& s) {
    s.button(background, 2)
        .then([] {
          // Opens in the window mode with a known value, which the first OK below must leave
          // alone.
          job.pattern(1).Nba = -2;
          job.pattern(1).fourier_window = 12.25f;
        })
        .button(patterns, btn_background)
        .radio(background, 1171)
        .then([] {
          // Both fields follow the radio at once: neither is used by mode 1171, and 1172 enables
          // only the file name.
          EXPECT_FALSE(enabled(background, 1112));
          EXPECT_FALSE(enabled(background, 1178));
        })
        .radio(background, 1172)
        .then([] {
          EXPECT_TRUE(enabled(background, 1178));
          EXPECT_FALSE(enabled(background, 1112));
        })
        .radio(background, 1174)
        .type(background, 1112, "30.5")
        .radio(background, 1176)
        .button(background, 1)
        .then([] {
          // Another mode: the window typed is not stored.
          EXPECT_EQ(job.pattern(1).Nba, -3);
          // 30.5 was typed while the window mode was on, but mode 1176 was chosen before OK. The
          // field counts only in its own mode, so the old 12.25 remains.
          EXPECT_EQ(job.pattern(1).fourier_window, 12.25f);
        })
        .button(patterns, btn_background)
        .radio(background, 1174)
        .type(background, 1112, "30.5")
        .type(background, 1180, "35")
        .button(background, 1)
        .then([] {
          // Now the window mode is still on at OK, so the typed number is stored along with the
          // background position.
          EXPECT_EQ(job.pattern(1).Nba, -2);
          EXPECT_EQ(job.pattern(1).fourier_window, 30.5f);
          EXPECT_EQ(job.pattern(1).Bkpos, 35.0f);
          // Back to the values the job started with, 40 being the position shown as "40.000" on
          // opening.
          job.pattern(1).Nba = 0;
          job.pattern(1).fourier_window = 0;
          job.pattern(1).Bkpos = 40.0f;
        });
  });
}

TEST_F(sub_dialog, browsing_for_a_background_file_changes_only_the_field) {
  const strings diff = edit(btn_background, {}, [](script& s) {
    // Nba 1 opens the mode that enables the name field and its browse button; with the default 0
    // both would be off.
    s.button(background, 2)
        .then([] { job.pattern(1).Nba = 1; })
        .button(patterns, btn_background)
        .button(background, 1105)
        .pick_file("/bg/run1")
        .then([] { EXPECT_EQ(gui::get_text(background, 1178), "/bg/run1.bac"); })
        .button(background, 1105)
        .cancel()
        .then([] { EXPECT_EQ(gui::get_text(background, 1178), "/bg/run1.bac"); })
        .then([] { gui::user_button(background, 9); })
        .button(background, 1)
        .then([] { job.pattern(1).Nba = 0; });
  });
  // The name picked is only in the field: after OK, and with Nba back at 0, the saved job equals
  // the reference.
  EXPECT_EQ(diff, strings{});
  // The cancelled chooser is counted too, so both presses of the button are covered. ASSERT guards
  // the indexing below.
  ASSERT_EQ(choosers.size(), 2u);
  EXPECT_EQ(choosers[0].request.title, "Quorvel Input Files");
  EXPECT_EQ(choosers[0].request.filters.at(0).description, "Name of Background Data File");
  EXPECT_EQ(choosers[0].request.filters.at(0).patterns, "*.bac");
  EXPECT_EQ(choosers[0].request.initial, "");
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_patbackground.htm"), std::string::npos);
}

// ---- excluded regions ----

void two_regions() {
  // Regions count from 1, each holding its low and high limit. The tests below use this pair as
  // the state to be kept or extended.
  job.pattern(1).Nex = 2;
  job.pattern(1).excluded(1) = {0.0f, 12.12f};
  job.pattern(1).excluded(2) = {110.5f, 180.0f};
}

// 12.125 as the job holds it in memory (a file holds two decimals).
void more_digits(script& s) {
  // Expects the regions dialog open and leaves it open again. The change is made between closing
  // and opening, so that the grid is filled from 12.125.
  s.button(regions, 2).then([] { job.pattern(1).excluded(1).high = 12.125f; }).button(patterns, btn_regions);
}
// Must run before Save. 12.125 lies midway between 12.12 and 12.13, so without this the rounding
// of the writer would decide whether the file equals the reference.
void file_digits() { job.pattern(1).excluded(1).high = 12.12f; }

TEST_F(sub_dialog, regions_shown_and_an_ok_left_alone_keeps_their_digits) {
  const strings diff = edit(btn_regions, two_regions, [](script& s) {
    more_digits(s);
    s.then([] {
       EXPECT_EQ(gui::dialog(regions)->title, "Exclude Regions: Pattern 1");
       EXPECT_EQ(gui::get_text(regions, 1181), "2");
       EXPECT_EQ(gui::dialog(regions)->find(1181)->bg, 255 + 256 * 255);
       // The upper limit of the count, which is why the last step of the following case is refused
       // with 26.
       EXPECT_EQ(gui::dialog(regions)->find(1181)->spec.hi, 25.0);
       EXPECT_EQ(gui::grid_row_count(regions, 1182), 2);
       EXPECT_EQ(gui::grid(regions, 1182)->row_labels.at(1), "Region 2");
       // Column 2 of row 1 is the high limit of region 1: 12.125 appears as "12.12". Row labels
       // count from 0 instead, so index 1 is "Region 2".
       EXPECT_EQ(gui::get_cell_text(regions, 1182, 2, 1), "12.12");
       EXPECT_EQ(gui::get_cell_text(regions, 1182, 1, 2), "110.50");
       EXPECT_TRUE(enabled(regions, 1182));
       gui::user_button(regions, 9);
     })
        .button(regions, 1)
        .then([] {
          // The cell still says "12.12", yet the job keeps 12.125: an unchanged cell is not read
          // back.
          EXPECT_EQ(job.pattern(1).excluded(1).high, 12.125f);
          file_digits();
        });
  });
  EXPECT_EQ(diff, strings{});
  EXPECT_NE(helps.at(0).find("dialog_patexcludereg.htm"), std::string::npos);
}

TEST_F(sub_dialog, a_count_of_0_shuts_the_grid_and_keeps_the_limits) {
  edit(btn_regions, two_regions, [](script& s) {
    s.type(regions, 1181, "0")
        .then([] { EXPECT_FALSE(enabled(regions, 1182)); })
        .button(regions, 1)
        .then([] {
          EXPECT_EQ(job.pattern(1).Nex, 0);
          // Only the count becomes 0. The limits remain in memory, and the grid is greyed as soon
          // as 0 is typed.
          EXPECT_EQ(job.pattern(1).excluded(2).low, 110.5f);
        });
  });
  EXPECT_EQ(saved().pattern(1).Nex, 0);
}

TEST_F(sub_dialog, a_region_raised_with_empty_cells_stops_ok_and_stores_nothing) {
  const strings diff = edit(btn_regions, two_regions, [](script& s) {
    // The third row starts empty. Typing 3 a second time does not fill it, and a low limit of 150
    // without a high one is refused again: both cells of a row are needed.
    s.type(regions, 1181, "3")
        .then([] {
          EXPECT_EQ(gui::grid_row_count(regions, 1182), 3);
          EXPECT_EQ(gui::grid(regions, 1182)->row_labels.at(2), "Region 3");
          EXPECT_EQ(gui::get_cell_text(regions, 1182, 1, 2), "110.50");  // kept, not refilled
        })
        .type(regions, 1181, "3")
        .button(regions, 1)
        .answer(1, "Cells are undefined. Please check it!")
        .then([] {
          EXPECT_TRUE(gui::dialog(regions)->shown);
          // The count was valid by itself, but it is not stored while cells of the rows it adds
          // are empty.
          EXPECT_EQ(job.pattern(1).Nex, 2);
        })
        .cell(regions, 1182, 1, 3, "150")
        .button(regions, 1)
        .answer(1, "Cells are undefined")
        .button(regions, 2);
  });
  EXPECT_EQ(diff, strings{});
  const strings filled = edit(btn_regions, two_regions, [](script& s) {
    // Starts from 12.125 in memory, then changes the low limit in the same row as the high limit
    // to be kept.
    more_digits(s);
    s.type(regions, 1181, "3")
        .cell(regions, 1182, 1, 3, "150")
        .cell(regions, 1182, 2, 3, "155.5")
        .cell(regions, 1182, 1, 1, "1")
        .button(regions, 1)
        .then([] {
          // Each cell is judged by itself: low became 1 by typing, while high in the same row was
          // not touched and keeps its digits.
          EXPECT_EQ(job.pattern(1).excluded(1).high, 12.125f);  // left alone
          file_digits();
        });
  });
  // The limits of the new region differ as well, so the count is looked for among the names
  // instead of being the only one.
  EXPECT_TRUE(has(filled, "pattern(1).Nex"));
  EXPECT_EQ(saved().pattern(1).Nex, 3);
  EXPECT_EQ(saved().pattern(1).excluded(3).high, 155.5f);
  EXPECT_EQ(saved().pattern(1).excluded(1).low, 1.0f);
  // A count outside 0..25 is refused.
  edit(btn_regions, two_regions, [](script& s) {
    // 26 is stopped by the check of the count field, whose message differs from the one for empty
    // cells.
    s.type(regions, 1181, "26").button(regions, 1).answer(1, "Some fields are undefined").button(regions, 2);
  });
}

// ---- geometry ----

constexpr const char* irf_file =
    "Diffractometer D2 ireso 2\nJOBT xrc\nWAVE 1.5405 1.5443 0.48\nTHRG 5 0.05 120\nCTHM 0.8\n"
    "PROF 5 0.1 0.2 0.3\n 0.1 -0.2 0.3 0.01 0.02 0.03\n";

TEST_F(sub_dialog, a_read_job_never_reads_the_resolution_file) {
  // The file is valid and gives a ratio of 0.48, where the job has 0.5. Ratio thus tells whether
  // the file was read.
  pendrask_test::write_text("d2.irf", irf_file);
  const strings diff = edit(btn_geometry, {}, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::dialog(geometry)->title, "Pattern Diffraction Geometry Information: Pattern 1");
       // new_job decides whether OK reads the file. At 0 only the choice and the name are stored.
       EXPECT_EQ(pendrask::win.new_job, 0);
       EXPECT_FALSE(enabled(pg_irf, 1185));
       EXPECT_FALSE(enabled(pg_irf, 1298));
       EXPECT_FALSE(enabled(pg_irf, 1299));
     })
        .radio(pg_irf, 20001)
        .then([] { EXPECT_TRUE(enabled(pg_irf, 1185)); })
        .type(pg_irf, 1185, "d2.irf")
        .button(geometry, 1)
        .then([] {
          // The 2 comes from radio 20001, since the file is not read here.
          EXPECT_EQ(job.pattern(1).Res, 2);
          EXPECT_EQ(resolution_file(1).trimmed(), "d2.irf");
          EXPECT_EQ(job.pattern(1).Ratio, 0.5f);  // not the file's 0.48
          // The profile value stays too; a new job would have the values in irf_profile_slots set
          // to 0.
          EXPECT_EQ(job.phase(1).pat(1).profile_value(3), 0.004133f);
        });
  });
  EXPECT_TRUE(has(diff, "pattern(1).Res"));
  EXPECT_TRUE(has(diff, "resolution_file(1)"));
  EXPECT_EQ(saved().pattern(1).Res, 2);
}

TEST_F(sub_dialog, a_new_job_reads_the_file_and_clears_the_profile_values_it_replaces) {
  pendrask_test::write_text("d2.irf", irf_file);
  edit(btn_geometry, {}, [](script& s) {
    s.button(geometry, 2)
        .then([] {
          pendrask::win.new_job = 1;
          // Two phases far apart, so that clearing only the first phase, or only a few, would
          // fail.
          for (int k : {1, 16}) {
            job.phase(k).pat(1).profile_value(3) = 0.5f;
            job.phase(k).pat(1).profile_code(3) = 21.0f;
            // A slot outside irf_profile_slots: it must keep 5 while the listed slots become 0.
            job.phase(k).pat(1).profile_value(6) = 5.0f;
          }
        })
        .button(patterns, btn_geometry)
        .radio(pg_irf, 20001)
        .type(pg_irf, 1185, "d2.irf")
        .button(geometry, 1)
        .then([] {
          // The same two phases after OK. Values in the listed slots are 0; refinement codes and
          // the unlisted slot are as set before.
          for (int k : {1, 16}) {
            const pcr_phase_pattern& q = job.phase(k).pat(1);
            for (int slot : pendrask::irf_profile_slots) EXPECT_EQ(q.profile_value(slot), 0.0f) << k << " " << slot;
            EXPECT_EQ(q.profile_code(3), 21.0f);  // codes as they were
            EXPECT_EQ(q.profile_value(6), 5.0f);
          }
          EXPECT_EQ(job.pattern(1).Res, 2);
          // The third number of the file's WAVE line has replaced the job's 0.5.
          EXPECT_EQ(job.pattern(1).Ratio, 0.48f);  // from the file
          // win is shared by the whole program, so the flag is taken back before it can affect the
          // Save and later cases.
          pendrask::win.new_job = 0;
        });
  });
}

TEST_F(sub_dialog, a_failed_read_of_the_resolution_file_shows_its_error_and_changes_nothing) {
  // The first wavelength is readable and the second is not. A reader that wrote into the job while
  // parsing would leave 1.5405 behind.
  pendrask_test::write_text("bad.irf", "Diffractometer ireso 2\nWAVE 1.5405 x 0.48\n");
  const strings diff = edit(btn_geometry, {}, [](script& s) {
    // Without new_job the names would simply be stored and neither file opened, so no error could
    // occur.
    s.then([] { pendrask::win.new_job = 1; })
        .radio(pg_irf, 20001)
        .type(pg_irf, 1185, "missing.irf")
        .tab(geometry, geo_tabs, pg_corr)
        .radio(pg_corr, 1292)
        .button(geometry, 1)
        .answer(1, "missing.irf")
        .then([] {
          EXPECT_TRUE(gui::dialog(geometry)->shown);
          // The correction radio on the other page was changed as well. Cor still being 0 shows
          // that the file is read before a control of either page is stored.
          EXPECT_EQ(job.pattern(1).Res, 0);
          EXPECT_EQ(job.pattern(1).Cor, 0);
          EXPECT_EQ(resolution_file(1).trimmed(), "");
          EXPECT_EQ(job.phase(1).pat(1).profile_value(3), 0.004133f);
        })
        .tab(geometry, geo_tabs, pg_irf)
        .type(pg_irf, 1185, "bad.irf")
        .button(geometry, 1)
        .answer(1)
        .then([] {
          // lambda1 is still the job's 1.54056 and not 1.5405 from the readable part of the file.
          EXPECT_EQ(job.pattern(1).lambda1, 1.54056f);
          EXPECT_EQ(job.pattern(1).Res, 0);
        })
        .button(geometry, 2)
        .then([] { pendrask::win.new_job = 0; });
  });
  EXPECT_EQ(diff, strings{});
}

TEST_F(sub_dialog, a_blank_resolution_file_name_keeps_the_dialog_open) {
  const strings diff = edit(btn_geometry, {}, [](script& s) {
    // The geometry item is changed together with the radio, so the refused OK can be seen to store
    // neither of them.
    s.choose(geometry, 1114, 2)
        .radio(pg_irf, 1295)
        .button(geometry, 1)
        .answer(1, "Filename for IRF is neccessary")
        .then([] {
          EXPECT_EQ(job.pattern(1).Ilo, 0);
          EXPECT_EQ(job.pattern(1).Res, 0);
        })
        .button(geometry, 2);
  });
  EXPECT_EQ(diff, strings{});
  // None with a blank name is fine.
  EXPECT_EQ(edit(btn_geometry, {}, [](script& s) { s.choose(geometry, 1114, 4).button(geometry, 1); }),
            strings{"pattern(1).Ilo"});
  // Item 4 of the geometry combo is stored as Ilo 2; the item number and the value are not the
  // same.
  EXPECT_EQ(saved().pattern(1).Ilo, 2);
}

TEST_F(sub_dialog, the_polarisation_field_by_geometry_and_cry) {
  // rpolarz is whether field 1095 is enabled; text is its content, compared only when it is.
  struct row {
    int ilo, cry;
    bool rpolarz;
    std::string label, text;
  };
  // The field needs both Cry 0 and a fitting geometry: Ilo 2 enables it for Cry 0 but not for Cry
  // 1. The format depends on the geometry as well: 0.25 reads "0.2500" for Ilo 2 and "0.25" for
  // Ilo 3.
  for (const row& r : {row{0, 0, false, "Fraction of mosaic-crystal (transmission):", ""},
                       row{2, 0, true, "Fraction of mosaic-crystal (transmission):", "0.2500"},
                       row{3, 0, true, "Polarisation factor (Synchroton):", "0.25"},
                       row{2, 1, false, "Fraction of mosaic-crystal (transmission):", ""}}) {
    SCOPED_TRACE(std::to_string(r.ilo) + " Cry " + std::to_string(r.cry));
    const strings diff = edit(btn_geometry,
                              [&] {
                                job.Cry = r.cry;
                                job.pattern(1).Ilo = r.ilo;
                                job.pattern(1).Rpolarz = 0.25f;
                              },
                              [&](script& s) {
                                s.then([&] {
                                   EXPECT_EQ(enabled(pg_corr, 1095), r.rpolarz);
                                   EXPECT_EQ(gui::get_text(pg_corr, 1184), r.label);
                                   if (r.rpolarz) EXPECT_EQ(gui::get_text(pg_corr, 1095), r.text);
                                   // These three fields depend on Cry alone, whatever the
                                   // geometry.
                                   for (int c : {1096, 1036, 1037}) EXPECT_EQ(enabled(pg_corr, c), r.cry == 0) << c;
                                   EXPECT_TRUE(enabled(pg_corr, 1183));
                                   EXPECT_FALSE(enabled(pg_corr, 1109));
                                 }).button(geometry, 1);
                              });
    // OK also keeps Rpolarz at 0.25 in the rows where its field is off.
    EXPECT_EQ(diff, strings{});
  }
  // Ilo 0: the synchrotron option changes the label only.
  edit(btn_geometry, [] { job.pattern(1).Rpolarz = 0.25f; }, [](script& s) {
    // Starts from Ilo 0, where the field is off. Choosing another item rewrites the label at once
    // but does not enable the field. The label set by item 3 has no blank before its parenthesis,
    // unlike the one set on opening.
    s.choose(geometry, 1114, 5)
        .then([] {
          EXPECT_EQ(gui::get_text(pg_corr, 1184), "Polarisation factor (Synchroton):");
          EXPECT_FALSE(enabled(pg_corr, 1095));
        })
        .choose(geometry, 1114, 3)
        .then([] { EXPECT_EQ(gui::get_text(pg_corr, 1184), "Fraction of mosaic-crystal(transmission):"); })
        .button(geometry, 1);
  });
  // Item 3 is stored as -1, while the value whose field stayed off is left alone.
  EXPECT_EQ(saved().pattern(1).Ilo, -1);
  EXPECT_EQ(saved().pattern(1).Rpolarz, 0.25f);
  // Shown (Ilo 2 and 3), a value typed is stored.
  for (int ilo : {2, 3}) {
    SCOPED_TRACE(ilo);
    edit(btn_geometry, [&] { job.pattern(1).Ilo = ilo; }, [](script& s) {
      // The dialog opens with the resolution page in front, so the corrections page is brought
      // forward before typing into it.
      s.tab(geometry, geo_tabs, pg_corr).type(pg_corr, 1095, "0.75").button(geometry, 1);
    });
    EXPECT_EQ(saved().pattern(1).Rpolarz, 0.75f);
  }
}

TEST_F(sub_dialog, corrections_typed_and_chosen_are_stored) {
  const strings diff = edit(btn_geometry, {}, [](script& s) {
    // One value from each control of the page: radios 1293 and 1188 both store 2, the first in Cor
    // and the second in Nor.
    s.tab(geometry, geo_tabs, pg_corr)
        .radio(pg_corr, 1293)
        .radio(pg_corr, 1188)
        .type(pg_corr, 1183, "2.5")
        .type(pg_corr, 1096, "0.8")
        .type(pg_corr, 1036, "0.3")
        .type(pg_corr, 1037, "40")
        .button(geometry, 1);
  });
  EXPECT_EQ(saved().pattern(1).Cor, 2);
  EXPECT_EQ(saved().pattern(1).Nor, 2);
  EXPECT_EQ(saved().pattern(1).Sent0, 2.5f);
  EXPECT_EQ(saved().pattern(1).Cthm, 0.8f);
  EXPECT_EQ(saved().pattern(1).muR, 0.3f);
  EXPECT_EQ(saved().pattern(1).AsyLim, 40.0f);
  for (const char* f : {"pattern(1).Cor", "pattern(1).Nor", "pattern(1).Cthm", "pattern(1).muR", "pattern(1).AsyLim",
                        "pattern(1).Sent0"})
    EXPECT_TRUE(has(diff, f)) << f;
}

TEST_F(sub_dialog, time_of_flight_data_shut_the_radio_of_their_other_model) {
  // tof and tof_d are the states expected of radios 1298 and 1299.
  struct row {
    int npr;
    bool tof, tof_d;
  };
  // Npr 9 allows only the first radio, 10 only the second, and 13 leaves both open.
  for (const row r : {row{9, true, false}, row{10, false, true}, row{13, true, true}}) {
    SCOPED_TRACE(r.npr);
    edit(btn_geometry, {}, [&](script& s) {
      s.button(geometry, 2)
          .then([&] {
            // Uni 1 turns the corrections page round: field 1183 is off and the absorption combo
            // 1109 is used, the reverse of the default job.
            job.pattern(1).Uni = 1;
            job.pattern(1).Npr = r.npr;
            job.pattern(1).Iabscor = 2;
          })
          .button(patterns, btn_geometry)
          .then([&] {
            EXPECT_EQ(enabled(pg_irf, 1298), r.tof);
            EXPECT_EQ(enabled(pg_irf, 1299), r.tof_d);
            EXPECT_FALSE(enabled(pg_corr, 1183));
            // Items are one above the stored value: Iabscor 2 is item 3, and item 4 chosen below
            // stores 3. Item 5 has no value to store, so the job keeps 2.
            EXPECT_EQ(gui::get_choice(pg_corr, 1109), 3);
          })
          .tab(geometry, geo_tabs, pg_corr)
          .choose(pg_corr, 1109, 5)  // Lobanov: no value
          .button(geometry, 1)
          .then([] { EXPECT_EQ(job.pattern(1).Iabscor, 2); })
          .button(patterns, btn_geometry)
          .tab(geometry, geo_tabs, pg_corr)
          .choose(pg_corr, 1109, 4)
          .button(geometry, 1)
          .then([] { EXPECT_EQ(job.pattern(1).Iabscor, 3); })
          .button(patterns, btn_geometry)
          .then([] { EXPECT_EQ(gui::get_choice(pg_corr, 1109), 4); })
          .button(geometry, 2)
          .then([] {
            // The three fields return to the state of the written job before the next row or the
            // Save.
            job.pattern(1).Uni = 0;
            job.pattern(1).Npr = 7;
            job.pattern(1).Iabscor = 2;
          });
    });
  }
}

TEST_F(sub_dialog, values_no_geometry_control_shows_are_kept) {
  edit(btn_geometry, {}, [](script& s) {
    s.button(geometry, 2)
        .then([] {
          // Set in memory with the dialog closed; the next opening has to find a display for each
          // value, even where no control stands for it.
          pcr_pattern& r = job.pattern(1);
          r.Cor = 3;
          r.Nor = 4;
          r.Res = 7;
          r.Ilo = 5;
          r.Ins = 10;
          r.Uni = 1;
          r.Iabscor = 4;
        })
        .button(patterns, btn_geometry)
        .then([] {
          EXPECT_EQ(gui::get_choice(geometry, 1114), 5);  // X,Y,SIGMA data
          // Radios 1108 and 1291 are only what is shown for Res 7 and Cor 3. Storing their own
          // values on OK would lose both numbers, so an untouched group must leave its field
          // alone.
          EXPECT_EQ(gui::get_radio(pg_irf, 1108), 1108);
          EXPECT_EQ(gui::get_radio(pg_corr, 1291), 1291);
        })
        .button(geometry, 1)
        .then([] {
          const pcr_pattern& r = job.pattern(1);
          EXPECT_EQ(r.Cor, 3);
          EXPECT_EQ(r.Nor, 4);
          EXPECT_EQ(r.Res, 7);
          EXPECT_EQ(r.Ilo, 5);
          EXPECT_EQ(r.Iabscor, 4);
        })
        .then([] {
          pcr_pattern& r = job.pattern(1);
          // All values are set back before Save, so that the file is written from an ordinary job.
          r.Cor = r.Nor = r.Res = r.Ilo = r.Ins = r.Uni = 0;
          r.Iabscor = 2;
        });
  });
}

TEST_F(sub_dialog, browsing_for_a_resolution_file_and_cancel) {
  const strings diff = edit(btn_geometry, {}, [](script& s) {
    // The name field and browse button belong to a chosen file type, so radio 1295 comes first.
    // The chosen "/irf/d2" gets the extension ".irf" added, and a cancelled chooser leaves the
    // name as it was.
    s.radio(pg_irf, 1295)
        .button(pg_irf, 1105)
        .pick_file("/irf/d2")
        .then([] { EXPECT_EQ(gui::get_text(pg_irf, 1185), "/irf/d2.irf"); })
        .button(pg_irf, 1105)
        .cancel()
        .then([] { EXPECT_EQ(gui::get_text(pg_irf, 1185), "/irf/d2.irf"); })
        .radio(pg_irf, 1108)
        .then([] {
          // Returning to radio 1108 shuts the name field again.
          EXPECT_FALSE(enabled(pg_irf, 1185));
          gui::user_button(geometry, 9);
        })
        .choose(geometry, 1114, 2)
        .button(geometry, 2);
  });
  // The geometry item was changed as well before Cancel, and neither it nor the name reached the
  // job.
  EXPECT_EQ(diff, strings{});
  ASSERT_EQ(choosers.size(), 2u);
  EXPECT_EQ(choosers[0].request.filters.at(0).description, "Instrumental Resolution File");
  EXPECT_EQ(choosers[0].request.filters.at(0).patterns, "*.irf");
  EXPECT_NE(helps.at(0).find("dialog_patgeometry.htm"), std::string::npos);
}

}  // namespace
