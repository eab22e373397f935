// The Profile Data Information dialog on the scripted model: the tube list,
// the scattering variable, the data-file name, values no control shows, the
// Browse button and Cancel. Every case opens a written job, works in the
// dialog, saves, and compares the job read back with the job written.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "chemistry/scattering_chemical_tables.h"
#include "editor/pendrask_patterns.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "pendrask_harness.h"

namespace {

namespace gui = kit::gui;
using pendrask_test::read_pcr_file;
using strings = std::vector<std::string>;
using script = kit::model::script;

// The profile dialog and its three tab pages are each addressed by an id of their own. A control
// on a page is therefore named with the page's id, while OK (1), Cancel (2) and the title belong
// to `profile`.
constexpr int main_dlg = 181, patterns = 107, profile = 300, tabs = 1441;
constexpr int pg_file = 304, pg_kind = 303, pg_shape = 109;

// Button 1022 of the patterns dialog opens the dialog under test. The steps passed to `edit` begin
// with that dialog already open and must end with it closed by OK or Cancel. The strings returned
// name the fields that differ after the save, such as "pattern(1).Step", so an empty list means
// the job came through unchanged.
class profile_dialog : public pendrask_test::pattern_sub_dialog {
 protected:
  strings edit(const std::function<void()>& settings, const std::function<void(script&)>& steps) {
    return pattern_sub_dialog::edit(1022, settings, steps);
  }
};

bool enabled(int dlg, int ctl) { return gui::get_state(dlg, ctl) == gui::field_state::enabled; }
// The limit is read from the live control, because choosing another scattering variable changes
// it. The dialog must be loaded and hold the control, as neither pointer is checked.
double range_hi(int dlg, int ctl) { return gui::dialog(dlg)->find(ctl)->spec.hi; }

TEST_F(profile_dialog, the_tube_shown_for_a_wavelength) {
  struct row {
    float lambda1;
    int option;
  };
  // Option 1 is User Defined. The match has a small tolerance: 1.54053 and 1.54063 both still
  // select option 4, while 1.5407 is too far off and falls to option 1, as 1.0 does.
  for (const row r : {row{1.54053f, 4}, row{1.5406f, 4}, row{1.5407f, 1}, row{0.70932f, 5}, row{2.28988f, 2}, row{1.65805f, 8}, row{1.54063f, 4}, row{1.0f, 1}}) {
    SCOPED_TRACE(r.lambda1);
    const strings diff = edit([&] { job.pattern(1).lambda1 = r.lambda1; }, [&](script& s) {
      s.then([&] {
         EXPECT_EQ(gui::dialog(profile)->title, "Profile Data Information: Pattern 1");
         EXPECT_EQ(gui::get_choice(pg_kind, 1207), r.option);
         EXPECT_TRUE(enabled(pg_kind, 1207));
         // Recognising a tube on opening only selects it in the list. With 0.70932 the list shows
         // option 5, yet the second wavelength is still the job's 1.544390.
         EXPECT_EQ(gui::get_text(pg_kind, 1160), "1.544390");
         EXPECT_EQ(gui::get_text(pg_kind, 1161), "0.5000");
       }).button(profile, 1);
    });
    // OK with nothing touched must not write the recognised tube's own wavelengths over nearby
    // ones such as 1.54053.
    EXPECT_EQ(diff, strings{});
  }
}

TEST_F(profile_dialog, every_tube_puts_its_wavelengths_and_user_defined_puts_the_jobs_back) {
  for (int t = 0; t < xray_tube_rows_count; ++t) {
    SCOPED_TRACE(Xray_Tubes[t].symbol.str());
    const float a1 = Xray_Tubes[t].kalpha1, a2 = Xray_Tubes[t].kalpha2;
    // The ratio starts at 0.48 so that the 0.5 a tube brings shows up as a change; the job's usual
    // ratio is 0.5 already and would hide it.
    const strings diff = edit([] { job.pattern(1).Ratio = 0.48f; }, [&](script& s) {
      // List options count from 1 and the first is User Defined, so table row t is option t + 2:
      // row 0 is option 2, and row 3 is option 5.
      s.tab(profile, tabs, pg_kind).choose(pg_kind, 1207, t + 2).then([&] {
         char b1[16], b2[16];
         // The fields show six decimals, so the expected text is rounded the same way; the saved
         // values further down are compared as exact floats.
         std::snprintf(b1, sizeof b1, "%.6f", static_cast<double>(a1));
         std::snprintf(b2, sizeof b2, "%.6f", static_cast<double>(a2));
         EXPECT_EQ(gui::get_text(pg_kind, 1159), b1);
         EXPECT_EQ(gui::get_text(pg_kind, 1160), b2);
         EXPECT_EQ(gui::get_text(pg_kind, 1161), "0.5000");
       }).button(profile, 1);
    });
    EXPECT_EQ(saved().pattern(1).lambda1, a1);
    EXPECT_EQ(saved().pattern(1).Lambda2, a2);
    EXPECT_EQ(saved().pattern(1).Ratio, 0.5f);
    EXPECT_NE(std::find(diff.begin(), diff.end(), "pattern(1).Ratio"), diff.end());
  }
  // Mo, then User Defined: the job's values (with all their digits) come back.
  edit({}, [](script& s) {
    // `edit` has already opened the dialog, so it is cancelled, the job changed in memory, and the
    // dialog opened again to fill its controls from the new value. Other cases below use the same
    // sequence for values that cannot come from the file.
    s.button(profile, 2)
        .then([] { job.pattern(1).lambda1 = 1.2345678f; })  // more digits than a file holds
        .button(patterns, 1022)
        .tab(profile, tabs, pg_kind)
        .choose(pg_kind, 1207, 5)
        .then([] { EXPECT_EQ(gui::get_text(pg_kind, 1159), "0.709320"); })
        .choose(pg_kind, 1207, 1)
        .then([] {
          // The field can only show 1.234568, so the exact comparison after OK proves that the
          // job's own value is put back rather than the displayed text being parsed.
          EXPECT_EQ(gui::get_text(pg_kind, 1159), "1.234568");
          EXPECT_EQ(gui::get_text(pg_kind, 1160), "1.544390");
        })
        .button(profile, 1)
        .then([] {
          EXPECT_EQ(job.pattern(1).lambda1, 1.2345678f);
          // The job's original wavelength is put back before the save that follows the steps.
          job.pattern(1).lambda1 = 1.54056f;
        });
  });
}

TEST_F(profile_dialog, a_negative_ratio_is_shown_and_stored_as_its_magnitude) {
  // Here OK does change a field nobody typed in: the shown 0.5000 replaces the -0.5 held in
  // memory.
  edit({}, [](script& s) {
    s.button(profile, 2)
        .then([] { job.pattern(1).Ratio = -0.5f; })  // only in memory: the reader keeps the magnitude
        .button(patterns, 1022)
        .then([] { EXPECT_EQ(gui::get_text(pg_kind, 1161), "0.5000"); })
        .button(profile, 1)
        .then([] { EXPECT_EQ(job.pattern(1).Ratio, 0.5f); });
  });
}

TEST_F(profile_dialog, the_scattering_variable) {
  struct row {
    // `radio` is the button expected to be chosen for `uni`, `hi` the upper limit shared by the
    // five range fields, `psd` whether field 1169 is open, and `waves` whether the tube list, both
    // wavelengths and the ratio are open.
    int uni, radio;
    std::string min_label, max_label;
    double hi;
    bool psd, waves;
  };
  for (const row& r : {row{0, 1162, "Theta_min:", "Theta_max:", 360, true, true},
                       row{1, 1163, "TOF_min:", "TOF_max:", 1e16, false, false},
                       row{2, 1164, "E_min:", "E_max:", 1e16, false, false}}) {
    SCOPED_TRACE(r.uni);
    const strings diff = edit({}, [&](script& s) {
      s.button(profile, 2)
          .then([&] { job.pattern(1).Uni = r.uni; })
          .button(patterns, 1022)
          .then([&] {
            EXPECT_EQ(gui::get_radio(pg_shape, 1162), r.radio);
            EXPECT_EQ(gui::get_text(pg_shape, 1098), r.min_label);
            EXPECT_EQ(gui::get_text(pg_shape, 1130), r.max_label);
            for (int c : {1165, 1166, 1167, 1168, 1169}) EXPECT_EQ(range_hi(pg_shape, c), r.hi) << c;
            EXPECT_EQ(enabled(pg_shape, 1169), r.psd);
            for (int c : {1207, 1159, 1160, 1161}) EXPECT_EQ(enabled(pg_kind, c), r.waves) << c;
            // The number itself is not converted between variables; only its label and limits
            // change.
            EXPECT_EQ(gui::get_text(pg_shape, 1165), "10.0000");
          })
          .button(profile, 1)
          .then([&] { EXPECT_EQ(job.pattern(1).Uni, r.uni); })
          .then([] { job.pattern(1).Uni = 0; });
    });
    EXPECT_EQ(diff, strings{});
  }
  // Time of flight to 2theta: the wavelengths open, the ranges close to 360,
  // and the wavelength typed then is stored (Cry 0).
  edit({}, [](script& s) {
    s.button(profile, 2)
        .then([] { job.pattern(1).Uni = 1; })
        .button(patterns, 1022)
        .tab(profile, tabs, pg_shape)
        .radio(pg_shape, 1162)
        .then([] {
          EXPECT_EQ(gui::get_text(pg_shape, 1098), "Theta_min:");
          EXPECT_EQ(range_hi(pg_shape, 1165), 360.0);
          EXPECT_TRUE(enabled(pg_shape, 1169));
          EXPECT_TRUE(enabled(pg_kind, 1159));
        })
        .tab(profile, tabs, pg_kind)
        .type(pg_kind, 1159, "1.6")
        .button(profile, 1)
        .then([] {
          EXPECT_EQ(job.pattern(1).Uni, 0);
          EXPECT_EQ(job.pattern(1).lambda1, 1.6f);
        });
  });
  // The wavelength counts because its field was open when OK was pressed, although it was shut
  // when the dialog opened.
  EXPECT_EQ(saved().pattern(1).lambda1, 1.6f);
  // 2theta to energy: the wavelengths typed before are not stored.
  const strings diff = edit({}, [](script& s) {
    s.tab(profile, tabs, pg_kind)
        .type(pg_kind, 1159, "1.7")
        .tab(profile, tabs, pg_shape)
        .radio(pg_shape, 1164)
        .then([] {
          EXPECT_EQ(gui::get_text(pg_shape, 1098), "E_min:");
          EXPECT_FALSE(enabled(pg_kind, 1159));
          EXPECT_FALSE(enabled(pg_shape, 1169));
        })
        .button(profile, 1)
        .then([] {
          EXPECT_EQ(job.pattern(1).Uni, 2);
          // The typed 1.7 is dropped because its field is shut by the time OK is pressed.
          EXPECT_EQ(job.pattern(1).lambda1, 1.54056f);
          // With `Uni` put back, the empty difference shows that nothing else was stored.
          job.pattern(1).Uni = 0;
        });
  });
  EXPECT_EQ(diff, strings{});
}

TEST_F(profile_dialog, with_cry_not_0_the_wavelengths_and_the_range_of_a_reflection_are_shut) {
  // The job is still in 2theta, which by itself leaves these controls open, so it is `Cry` alone
  // that shuts them.
  const strings diff = edit([] { job.Cry = 1; }, [](script& s) {
    s.then([] {
       EXPECT_FALSE(enabled(pg_shape, 1168));
       for (int c : {1207, 1159, 1160, 1161}) EXPECT_FALSE(enabled(pg_kind, c)) << c;
     }).button(profile, 1);
  });
  EXPECT_EQ(diff, strings{});
}

TEST_F(profile_dialog, the_fields_left_alone_keep_their_digits_and_typed_ones_are_stored) {
  // 0.00126 shows as 0.0013. If OK parsed every field again, the step would be saved as 0.0013 and
  // appear in the differences.
  const strings diff = edit([] { job.pattern(1).Step = 0.00126f; }, [](script& s) {
    s.then([] { EXPECT_EQ(gui::get_text(pg_shape, 1167), "0.0013"); }).button(profile, 1);
  });
  EXPECT_EQ(diff, strings{});
  EXPECT_EQ(saved().pattern(1).Step, 0.00126f);
  const strings typed = edit({}, [](script& s) {
    s.tab(profile, tabs, pg_shape)
        .type(pg_shape, 1166, "100")
        .type(pg_shape, 1168, "12")
        .type(pg_shape, 1167, "0.05")
        .button(profile, 1);
  });
  // The names come in the order of the comparison, not of the typing, which was Thmax, Wdt, Step.
  EXPECT_EQ(typed, (strings{"pattern(1).Wdt", "pattern(1).Step", "pattern(1).Thmax"}));
  EXPECT_EQ(saved().pattern(1).Thmax, 100.0f);
  EXPECT_EQ(saved().pattern(1).Step, 0.05f);
}

TEST_F(profile_dialog, a_field_without_a_number_stops_ok_whichever_it_is) {
  for (const auto [page, ctl] : {std::pair{pg_kind, 1159}, std::pair{pg_kind, 1160}, std::pair{pg_kind, 1161},
                                 std::pair{pg_shape, 1165}, std::pair{pg_shape, 1166}, std::pair{pg_shape, 1167},
                                 std::pair{pg_shape, 1168}, std::pair{pg_shape, 1169}}) {
    SCOPED_TRACE(ctl);
    // The init-captures copy the pair's parts, since a lambda cannot capture structured bindings
    // by plain name before C++20.
    const strings diff = edit({}, [page = page, ctl = ctl](script& s) {
      // OK raises the message, which is answered with button 1. The dialog stays open after it, so
      // Cancel is needed to end the case.
      s.tab(profile, tabs, page)
          .type(page, ctl, "x")
          .button(profile, 1)
          .answer(1, "Some fields are undefined")
          .button(profile, 2);
    });
    EXPECT_EQ(diff, strings{});
  }
}

TEST_F(profile_dialog, a_value_outside_its_range_stops_ok_and_stores_nothing) {
  const strings diff = edit({}, [](script& s) {
    // 400 is above the 2theta limit of 360, while 5 is valid on its own. Thmin must still be 10
    // afterwards: one bad field keeps the good ones from being stored too.
    s.tab(profile, tabs, pg_shape)
        .type(pg_shape, 1166, "400")
        .type(pg_shape, 1165, "5")
        .button(profile, 1)
        .answer(1, "Some fields are undefined")
        .then([] {
          EXPECT_TRUE(gui::dialog(profile)->shown);
          EXPECT_EQ(job.pattern(1).Thmin, 10.0f);
        })
        .button(profile, 2);
  });
  EXPECT_EQ(diff, strings{});
}

TEST_F(profile_dialog, data_file_names) {
  struct row {
    std::string typed, name, ext;
  };
  // Only a dot after the last separator starts an extension, and the last such dot counts:
  // "run.2.dat" gives "run.2" and ".dat", while the dot in "run.v2/" is ignored. A name without an
  // extension gets ".dat", and ".xrdmlzip" is stored as its first six characters, ".xrdml".
  for (const row& r : {row{"C:\\data\\run.2.dat", "C:\\data\\run.2", ".dat"},
                       row{"data/run.v2/sample", "data/run.v2/sample", ".dat"},
                       row{"data/run.v2/sample.xy", "data/run.v2/sample", ".xy"},
                       row{"sample", "sample", ".dat"}, row{"x.xrdml", "x", ".xrdml"},
                       row{"x.xrdmlzip", "x", ".xrdml"}, row{"", "", ".dat"}}) {
    SCOPED_TRACE(r.typed);
    edit({}, [&](script& s) {
      s.then([] { EXPECT_EQ(gui::get_text(pg_file, 1099), "p1.dat"); })
          .type(pg_file, 1099, r.typed)
          .button(profile, 1)
          .then([&] {
            EXPECT_EQ(data_file(1).trimmed(), r.name);
            EXPECT_EQ(data_ext(1).trimmed(), r.ext);
            // Back as it was, so that Save writes the job it read.
            data_file(1) = "p1";
            data_ext(1) = ".dat";
          });
    });
  }
  // The splitter reports a missing extension as empty; the ".dat" seen above is added when the
  // dialog stores the name. It also drops blanks around the name.
  EXPECT_EQ(pendrask::split_data_file("a.b/c").extension, std::nullopt);
  EXPECT_EQ(pendrask::split_data_file(" a.b/c.d ").name, "a.b/c");
}

TEST_F(profile_dialog, the_single_pattern_layout_shows_the_job_code_with_the_first_data_file_there) {
  // Both files exist, so the case also fixes the order of the search: .csv is taken before .xrdml.
  pendrask_test::write_text("job.csv", "");
  pendrask_test::write_text("job.xrdml", "");
  const strings diff = edit([] { job.single_pattern_form = 1; job.title = "COMM single"; }, [](script& s) {
    s.then([] { EXPECT_EQ(gui::get_text(pg_file, 1099), "job.csv"); }).button(profile, 1);
  });
  EXPECT_EQ(diff, strings{});
}

TEST_F(profile_dialog, values_no_control_shows_are_kept) {
  edit({}, [](script& s) {
    s.button(profile, 2)
        .then([] {
          job.pattern(1).Ins = 15;
          job.pattern(1).Job = 7;
          job.pattern(1).Npr = 99;
        })
        .button(patterns, 1022)
        .then([] {
          // None of the three values has a control of its own, so the controls stand at their
          // defaults. These must not be taken for the user's choice when OK is pressed.
          EXPECT_EQ(gui::get_radio(pg_file, 1145), 1145);  // Free Format, the template's
          EXPECT_EQ(gui::get_radio(pg_kind, 1153), 1153);
          EXPECT_EQ(gui::get_choice(pg_shape, 1107), 1);
        })
        .button(profile, 1)
        .then([] {
          EXPECT_EQ(job.pattern(1).Ins, 15);
          EXPECT_EQ(job.pattern(1).Job, 7);
          EXPECT_EQ(job.pattern(1).Npr, 99);
        })
        // Chosen explicitly, the template's choices are stored.
        .button(patterns, 1022)
        .radio(pg_file, 1145)
        .tab(profile, tabs, pg_kind)
        .radio(pg_kind, 1153)
        .tab(profile, tabs, pg_shape)
        .choose(pg_shape, 1107, 1)
        .button(profile, 1)
        .then([] {
          // Choosing the option that was already showing counts as a choice, so 15, 7 and 99 now
          // give way to 0, 0 and 1.
          EXPECT_EQ(job.pattern(1).Ins, 0);
          EXPECT_EQ(job.pattern(1).Job, 0);
          EXPECT_EQ(job.pattern(1).Npr, 1);
          job.pattern(1).Job = 2;
          job.pattern(1).Npr = 7;
        });
  });
}

TEST_F(profile_dialog, radios_and_lists_store_their_values) {
  const strings diff = edit({}, [](script& s) {
    s.radio(pg_file, 1152)
        .tab(profile, tabs, pg_kind)
        .radio(pg_kind, 1157)
        .tab(profile, tabs, pg_shape)
        .choose(pg_shape, 1107, 10)
        .button(profile, 1);
  });
  // A control's position is not the stored number: list option 10 stores `Npr` 7, whereas `Npr` 8
  // is shown as option 5.
  EXPECT_EQ(saved().pattern(1).Ins, 10);
  EXPECT_EQ(saved().pattern(1).Job, 3);
  EXPECT_EQ(saved().pattern(1).Npr, 7);
  EXPECT_NE(std::find(diff.begin(), diff.end(), "pattern(1).Job"), diff.end());
  EXPECT_NE(std::find(diff.begin(), diff.end(), "pattern(1).Ins"), diff.end());
}

TEST_F(profile_dialog, the_numerical_profile_pair) {
  // The file decides which radio of the pair is preselected: 1286 while job.shp exists, 1288 once
  // it is removed. It must be in place before the dialog opens.
  pendrask_test::write_text("job.shp", "");
  edit([] { job.pattern(1).Npr = 8; }, [](script& s) {
    s.then([] {
       EXPECT_EQ(gui::get_choice(pg_shape, 1107), 5);
       EXPECT_TRUE(enabled(pg_shape, 1286));
       EXPECT_EQ(gui::get_radio(pg_shape, 1286), 1286);
     })
        .tab(profile, tabs, pg_shape)
        .choose(pg_shape, 1107, 7)
        .then([] {
          EXPECT_FALSE(enabled(pg_shape, 1286));
          EXPECT_FALSE(enabled(pg_shape, 1288));
        })
        .choose(pg_shape, 1107, 5)
        .then([] { EXPECT_TRUE(enabled(pg_shape, 1288)); })
        .button(profile, 2);
  });
  std::remove("job.shp");
  edit([] { job.pattern(1).Npr = 8; }, [](script& s) {
    s.then([] { EXPECT_EQ(gui::get_radio(pg_shape, 1286), 1288); }).button(profile, 2);
  });
  // The job's own `Npr` is not 8, so the pair starts shut.
  edit({}, [](script& s) {
    s.then([] { EXPECT_FALSE(enabled(pg_shape, 1286)); }).button(profile, 2);
  });
}

TEST_F(profile_dialog, browse_and_cancel) {
  pendrask_test::write_text("job.dat", "");
  const strings diff = edit({}, [&](script& s) {
    // A picked name without an extension gets ".dat", one with ".xy" keeps it, and a cancelled
    // chooser leaves the field as it was. Button 9 opens the help page checked at the end.
    s.button(pg_file, 1105)
        .pick_file(dir + "/runs/run1")
        .then([&] { EXPECT_EQ(gui::get_text(pg_file, 1099), dir + "/runs/run1.dat"); })
        .button(pg_file, 1105)
        .cancel()
        .then([&] { EXPECT_EQ(gui::get_text(pg_file, 1099), dir + "/runs/run1.dat"); })
        .button(pg_file, 1105)
        .pick_file(dir + "/runs/run2.xy")
        .then([&] { EXPECT_EQ(gui::get_text(pg_file, 1099), dir + "/runs/run2.xy"); })
        .then([] { gui::user_button(profile, 9); })
        .button(profile, 1)
        .then([&] {
          EXPECT_EQ(data_file(1).trimmed(), dir + "/runs/run2");
          EXPECT_EQ(data_ext(1).trimmed(), ".xy");
          data_file(1) = "p1";
          data_ext(1) = ".dat";
        });
  });
  EXPECT_EQ(diff, strings{});
  // The cancelled chooser is recorded as well, hence three.
  ASSERT_EQ(choosers.size(), 3u);
  EXPECT_EQ(choosers[0].request.title, "Quorvel Input Files");
  ASSERT_EQ(choosers[0].request.filters.size(), 1u);
  EXPECT_EQ(choosers[0].request.filters[0].description, "Name of Profile Data");
  EXPECT_EQ(choosers[0].request.filters[0].patterns, "*.dat;*.csv;*.xrdml");
  EXPECT_EQ(choosers[0].request.initial, "p1.dat");
  // The second chooser starts from the name now in the field, not from the job's.
  EXPECT_EQ(choosers[1].request.initial, dir + "/runs/run1.dat");
  ASSERT_EQ(helps.size(), 1u);
  EXPECT_NE(helps[0].find("dialog_patdatafile.htm"), std::string::npos);

  // Cancel after changing every tab.
  EXPECT_EQ(edit({}, [](script& s) {
              s.type(pg_file, 1099, "other.xy")
                  .radio(pg_file, 1147)
                  .tab(profile, tabs, pg_kind)
                  .radio(pg_kind, 1154)
                  .choose(pg_kind, 1207, 6)
                  .tab(profile, tabs, pg_shape)
                  .radio(pg_shape, 1163)
                  .type(pg_shape, 1165, "1000")
                  .choose(pg_shape, 1107, 3)
                  .button(profile, 2);
            }),
            strings{});
}

}  // namespace
