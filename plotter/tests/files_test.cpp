// The file commands: data files chosen several at once with their format,
// the profile file with the overwrite question, the raw 8R5 file with its
// efficiency question, and the list files read and written.
#include <sys/stat.h>

#include <cctype>

#include "plotter/orbst_format_files.h"
#include "plotter/orbst_io_files.h"
#include "plotter/orbst_main.h"
#include "plotter/orbst_xspace.h"
#include "prf_fixtures.h"
#include "vexmira2006_test_util.h"

namespace {

using namespace vexmira2006_test;
namespace gui = kit::gui;
using kit::model::script;
// Shared store that the tests prepare and check. Its arrays count from 0, while put_profile and
// prf_index count from 1: put_profile(2, ...) fills g.bas[1].
auto& g = orbst_param_global;

// An X Y file of n points from x0 by step.
std::string xy(int n, double x0 = 10, double step = 0.5, double y0 = 100) {
  std::string s;
  // By default x starts at 10 with step 0.5 and y at 100 with step 1, so xy(5) ends at "12.000
  // 104.0". The tests give files different lengths so that npts tells which file landed in a slot.
  for (int i = 0; i < n; ++i) s += prf_fixture::fmt("%.3f", x0 + step * i) + " " + prf_fixture::fmt("%.1f", y0 + i) + "\n";
  return s;
}

// A raw 8R5 file: header of twelve lines, then the steps.
std::string raw(int counters, int steps, const std::string& line2 = "Wavelength lambda : 1.2251", int eff_count = 50,
                double eff = 2.0) {
  std::string s = "8R5 raw data\n" + line2 + "\nefficiencies and shifts\n";
  // The fourth efficiency is 0, to exercise the division by zero case. eff_count is separate from
  // counters so that a test can write a line with too few values.
  for (int i = 0; i < eff_count; ++i) s += " " + prf_fixture::fmt("%.2f", i == 3 ? 0.0 : eff);
  s += "\n";
  // The shift grows by 0.1 per counter: counter 1 has 0, counter 2 has 0.1.
  for (int i = 0; i < counters; ++i) s += " " + prf_fixture::fmt("%.2f", 0.1 * i);
  s += "\nalpha1\nmonitor\nomega\ntemperature\nowner\nfree\ndescriptors\n";
  for (int k = 0; k < steps; ++k) {
    // Step k has the angle 10 + k, then one count per counter, then the temperature 290 + k.
    s += prf_fixture::fmt("%.2f", 10.0 + k);
    // The hundreds name the counter and the rest the step: counter 2 at step 1 gives 100 * 2 + 1 =
    // 201.
    for (int i = 0; i < counters; ++i) s += " " + std::to_string(100 * (i + 1) + k);
    s += " " + prf_fixture::fmt("%.1f", 290.0 + k) + "\n";
  }
  return s;
}

// Fixture for the file commands. A test declares its script, calls ready(), queues user actions
// and checks on the script, and then calls run(), which plays them. The few tests that call a
// reader directly do without run().
class files : public plotter_test {
 protected:
  // Brings the program to its starting state. Tests that loop over cases count on it to empty the
  // store: a second case expects one profile again, not two.
  void ready() {
    open_window();
    init_val();
    set_mode_none();
  }
  // Queues Exit with its confirmation as the last step, then plays the whole script in the message
  // loop. Checks given to then() run in here, so whatever they capture by reference must still be
  // alive at this call. done() catches steps that were never reached.
  void run(script& s) {
    s.command(40005).answer(1, "Are you sure?");
    EXPECT_EQ(message_loop(), 0);
    EXPECT_TRUE(s.done());
  }
  // Opens data files through File > Open pattern file, as X Y columns.
  static void open_data(script& s, const std::vector<std::string>& paths) {
    // Button 1 accepts the format dialog 104 and button 2 cancels it. Radio 1010 is the X Y
    // choice, stored as the label XYSIGMA.
    s.command(40014).pick_files(paths).radio(104, 1010).button(104, 1);
  }
};

TEST_F(files, files_chosen_together_load_from_the_last_one) {
  write_file(dir / "a.dat", xy(5));
  write_file(dir / "b.dat", xy(6));
  write_file(dir / "c.dat", xy(7));
  script s;
  ready();
  open_data(s, {dir / "a.dat", dir / "b.dat", dir / "c.dat"});
  s.then([&] {
    ASSERT_EQ(g.number_of_profiles, 3);
    EXPECT_EQ(g.add[0].file_name.trimmed(), "c.dat");
    EXPECT_EQ(g.add[1].file_name.trimmed(), "b.dat");
    EXPECT_EQ(g.add[2].file_name.trimmed(), "a.dat");
    // The point count shows that the data follow the names: a.dat, the first chosen and last
    // loaded, has 5 points.
    EXPECT_EQ(g.bas[2].npts, 5);
    EXPECT_EQ(g.add[0].file_folder.trimmed(), dir.path());
    EXPECT_EQ(g.add[0].profile_type.trimmed(), "DATA");
    EXPECT_EQ(g.add[0].format_label.trimmed(), "XYSIGMA");
    EXPECT_TRUE(g.add[0].alloc_ReflXpos);
    // Set because several files went into an empty store.
    EXPECT_EQ(g.profiles_uniform, 1);
    EXPECT_EQ(g.current_xspace.trimmed(), "2theta");
    EXPECT_EQ(g.plot_mode.trimmed(), "multi");
    // The recent list: the last loaded first.
    EXPECT_EQ(g.recent_files[0].trimmed(), dir / "a.dat");
    EXPECT_EQ(g.recent_files[2].trimmed(), dir / "c.dat");
  });
  run(s);
  // The script keeps each chooser's request, so title and filters can be checked after the loop
  // has ended.
  const auto& r = s.choosers().at(0).request;
  EXPECT_EQ(r.title, "Select data files to open");
  EXPECT_TRUE(r.multiple);
  ASSERT_EQ(r.filters.size(), 1u);
  EXPECT_EQ(r.filters[0].patterns, "*.dat;*.uxd;*.sub;*.udf;*.csv;*.xrdml;*.bac");
}

TEST_F(files, the_format_dialog_chooses_the_reader) {
  write_file(dir / "free.dat", "10.0 0.5 15.5\n 100 110 120 130 140 150\n 160 170 180 190 200 210\n");
  write_file(dir / "xy.dat", xy(4));
  struct format_case {
    const char* file;
    int radio;
    const char* label;  // "" when the reader refuses the file
  };
  // The free format line "10.0 0.5 15.5" gives start, step and end, so x[3] = 10 + 3 * 0.5 = 11.5,
  // the same as in the X Y file. The last case gives the X Y file to the free format reader, which
  // refuses it.
  const format_case cases[] = {{"free.dat", 1002, "FreeFormat"}, {"xy.dat", 1010, "XYSIGMA"}, {"xy.dat", 1002, ""}};
  for (const format_case& c : cases) {
    script s;
    ready();
    s.command(40014).pick_files({dir / c.file}).radio(104, c.radio).button(104, 1);
    // Only the first line of the box is given here; the reason that follows the \r is left open.
    if (*c.label == 0) s.answer(1, std::string("ERROR Opening file: ") + c.file + "\r");
    s.then([&] {
      ASSERT_EQ(g.number_of_profiles, *c.label == 0 ? 0 : 1) << c.file << " " << c.radio;
      if (*c.label == 0) return;
      EXPECT_EQ(g.add[0].format_label.trimmed(), c.label);
      EXPECT_FLOAT_EQ(g.bas[0].x[3], 11.5f);
    });
    run(s);
  }
}

// A file that holds fewer points than it announces loads what it holds and
// says so in a warning box naming the file; a whole one says nothing.
TEST_F(files, a_file_of_fewer_points_than_announced_loads_with_a_warning) {
  // The header announces 3 points in each case; only the rows added below differ.
  const std::string head = "[Measurement conditions]\nNo. of points,3\n[Scan points]\nAngle,Intensity\n";
  const struct {
    const char* file;
    std::string points;
    int npts;
    std::string warning;  // "" for none
  } cases[] = {
      {"short.csv", "10.00,5\n10.02,6\n", 2,
       "Opening file: short.csv\rWarning: the CSV-DATA file announces 3 points (No. of points) and holds 2"},
      {"whole.csv", "10.00,5\n10.02,6\n10.04,7\n", 3, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    write_file(dir / c.file, head + c.points);
    // Each case starts from a fresh store, so a profile or label of the previous case cannot
    // satisfy the checks.
    reset_orbst_param_global();
    script s;
    ready();
    s.command(40014).pick_files({dir / c.file}).radio(104, 1012).button(104, 1);
    // The answer is queued between the dialog and the check: the warning appears during the load,
    // and the profile is still stored afterwards.
    if (!c.warning.empty()) s.answer(1, c.warning);
    s.then([&] {
      ASSERT_EQ(g.number_of_profiles, 1);
      EXPECT_EQ(g.bas[0].npts, c.npts);
      EXPECT_EQ(g.add[0].format_label.trimmed(), "PANALYTICAL");
    });
    run(s);
    kit::gui::stop();
    ASSERT_EQ(s.boxes().size(), c.warning.empty() ? 1u : 2u);  // and Exit's question
    if (c.warning.empty()) continue;
    // Boxes are kept in the order shown, so the warning comes before Exit's question.
    EXPECT_EQ(s.boxes()[0].request.title, "Warning Message");
    EXPECT_EQ(s.boxes()[0].request.text, c.warning);
  }
}

TEST_F(files, a_failing_file_is_dropped_and_the_others_load) {
  write_file(dir / "good.dat", xy(5));
  // The x values fall from 20 to 10 and end at 11. The true extremes, 10 and 20, would pass the
  // check, so the refusal depends on the order of the rows.
  write_file(dir / "down.dat", "20 1\n15 2\n12 3\n10 4\n11 5\n");
  // A single point makes both ends 10, which the >= in the message covers.
  write_file(dir / "one.dat", "10 1\n");
  write_file(dir / "good2.dat", xy(4));
  struct fail_case {
    std::string file, second_line;
  };
  const fail_case cases[] = {{"down.dat", "xmin value >= xmax value"},
                             {"one.dat", "xmin value >= xmax value"},
                             {"none.dat", " The file " + dir / "none.dat" + " doesn't exist"}};
  for (const fail_case& c : cases) {
    script s;
    ready();
    // The failing file stands in the middle. Loading runs from the last: good2.dat takes slot 0,
    // the failing file takes none, and good.dat follows in slot 1.
    open_data(s, {dir / "good.dat", dir / c.file, dir / "good2.dat"});
    s.answer(1, "ERROR Opening file: " + c.file + "\r" + c.second_line).then([&] {
      EXPECT_EQ(g.number_of_profiles, 2) << c.file;
      EXPECT_EQ(g.add[1].file_name.trimmed(), "good.dat");
    });
    run(s);
  }
}

TEST_F(files, cancelling_the_chooser_or_the_format_leaves_the_store) {
  write_file(dir / "a.dat", xy(5));
  script s;
  ready();
  s.command(40014).cancel().then([] { EXPECT_EQ(g.number_of_profiles, 0); });
  // Here the files are already chosen and the format dialog is cancelled; nothing may have been
  // stored by then.
  s.command(40014).pick_files({dir / "a.dat"}).button(104, 2).then([] { EXPECT_EQ(g.number_of_profiles, 0); });
  run(s);
  EXPECT_EQ(s.boxes().size(), 1u);  // Exit's question only
}

TEST_F(files, the_store_limit_stops_the_loop_once) {
  write_file(dir / "a.dat", xy(5));
  write_file(dir / "b.dat", xy(5));
  script s;
  ready();
  // Fills all but one of the 2000 slots. b.dat, loaded first, takes the last one and a.dat meets
  // the limit, so a single answer is queued.
  for (int i = 1; i <= 1999; ++i) put_profile(i, 2, 10, 1, [](int k) { return k; });
  // The count is set by hand after put_profile, here and in the other tests that fill slots
  // directly.
  g.number_of_profiles = 1999;
  g.current_xspace = "2theta";
  open_data(s, {dir / "a.dat", dir / "b.dat"});
  s.answer(1, "The maximum number of profiles has been attained!").then([] {
    EXPECT_EQ(g.number_of_profiles, 2000);
    EXPECT_EQ(g.add[1999].file_name.trimmed(), "b.dat");
    EXPECT_EQ(g.profiles_uniform, 0);
  });
  s.then([] { g.number_of_profiles = 3; });
  run(s);
}

TEST_F(files, uniform_only_for_several_files_into_an_empty_store) {
  write_file(dir / "a.dat", xy(5));
  write_file(dir / "b.dat", xy(5));
  script s;
  ready();
  // One file into an empty store is not enough, and neither are two files into a store that
  // already holds one: the flag needs both conditions.
  open_data(s, {dir / "a.dat"});
  s.then([] { EXPECT_EQ(g.profiles_uniform, 0); });
  open_data(s, {dir / "a.dat", dir / "b.dat"});
  s.then([] {
    EXPECT_EQ(g.number_of_profiles, 3);
    EXPECT_EQ(g.profiles_uniform, 0);
  });
  run(s);
}

TEST_F(files, a_new_profile_takes_nothing_of_its_slots_last_occupant) {
  // The angles are 20, 30, 40, 50 and 60 degrees.
  write_file(dir / "a.dat", xy(5, 20, 10));
  script s;
  ready();
  // Slot 2 once held a profile with a wavelength; the store now has one in d-space.
  put_profile(2, 3, 1, 1, [](int k) { return k; });
  // A leftover wavelength in a slot beyond the count. If loading did not clear it, the dialog
  // below would offer 1.2 instead of 0.
  g.bas[1].conv_coef = {1.2f, 1.2f, 0};
  put_profile(1, 3, 1, 1, [](int k) { return k; });
  // A count of 1 makes slot 2 free again while its old contents are still in memory.
  g.number_of_profiles = 1;
  g.current_xspace = "d-space";
  open_data(s, {dir / "a.dat"});
  // The new profile has no wavelength: the dialog asks for it.
  s.then([] { EXPECT_FLOAT_EQ(static_cast<float>(gui::get_real(124, 1314).value_or(-1)), 0); })
      .type(124, 1314, "1.5406")
      .button(124, 1)
      .then([] {
        ASSERT_EQ(g.number_of_profiles, 2);
        EXPECT_FLOAT_EQ(g.bas[1].conv_coef[0], 1.5406f);
        // The spacing d falls as the angle grows, so the points are reversed to keep x ascending:
        // the first angle, 20, ends at index 4 with d = 1.5406 / (2 sin 10°), about 4.436.
        EXPECT_NEAR(g.bas[1].x[4], two_theta_to_d(20, 1.5406f), 1e-5);
      });
  run(s);
}

TEST_F(files, the_profile_file_and_the_overwrite_question) {
  prf_fixture::column_file f;
  f.points = {{10, 100, 90}, {10.5, 200, 190}};
  f.refls = {{10.2, 1, 1, 0, 0}};
  write_file(dir / "first.prf", f.text());
  f.title = "second";
  write_file(dir / "second.prf", f.text());
  script s;
  ready();
  s.command(40016).pick_file(dir / "first.prf").then([&] {
    ASSERT_EQ(g.number_of_profiles, 1);
    EXPECT_EQ(g.prf_loaded, 1);
    EXPECT_EQ(g.prf_index, 1);
    EXPECT_EQ(g.current_xspace.trimmed(), "2theta");
    EXPECT_EQ(g.recent_files[0].trimmed(), dir / "first.prf");
  });
  // The question names the profile already held, not the file just picked.
  const std::string question =
      "The main window contain a PRF profile:\r\rfirst.prf\r\rDo you want overwrite this profile?";
  // Answer 2 is No and answer 1 is Yes. The title tells the two files apart, since the count is 1
  // either way.
  s.command(40016).pick_file(dir / "second.prf").answer(2, question).then([&] {
    EXPECT_EQ(g.number_of_profiles, 1);
    EXPECT_EQ(g.bas[0].title.trimmed(), "A test pattern");
    // No, yet the file enters the recent list.
    EXPECT_EQ(g.recent_files[0].trimmed(), dir / "second.prf");
  });
  s.command(40016).pick_file(dir / "second.prf").answer(1, question).then([&] {
    EXPECT_EQ(g.number_of_profiles, 1);
    EXPECT_EQ(g.bas[0].title.trimmed(), "second");
  });
  // No answer is queued: the overwrite question follows the choice of a file, so a cancelled
  // chooser does not raise it.
  s.command(40016).cancel();
  run(s);
  EXPECT_EQ(s.boxes()[0].request.title, "Warning");
  EXPECT_EQ(s.choosers().at(0).request.title, "Select PRF files to open");
}

// Every profile file the suite holds (its examples, its tests' files and
// fuzzing seeds), and the example under the names a person gives copies of
// it, opens from File > Open PRF file: no box, its points in the store.
TEST_F(files, every_profile_file_of_the_suite_opens_from_the_file_menu) {
  std::vector<fs::path> found;
  const fs::path root = SUITE_SOURCE_DIR;
  for (const char* folder : {"examples", "fuzz", "plotter", "plotter_classic", "library", "reduction"}) {
    // A folder absent from the source tree is skipped, because the recursive iterator would throw
    // on it.
    if (!fs::exists(root / folder)) continue;
    for (const auto& e : fs::recursive_directory_iterator(root / folder)) {
      std::string ext = e.path().extension().string();
      // The cast to unsigned char is needed because tolower is undefined for negative char values.
      for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (e.is_regular_file() && ext == ".prf") found.push_back(e.path());
    }
  }
  const fs::path example = root / "examples" / "vexmira" / "si_refined.prf";
  ASSERT_TRUE(fs::exists(example));
  for (const char* copy : {"SI.PRF", "si2.Prf"}) {
    fs::copy_file(example, dir / copy);
    found.push_back(dir / copy);
  }
  // The example and its two copies make three, so at least one more must come from the scan. This
  // keeps the test from passing on a nearly empty list.
  ASSERT_GE(found.size(), 4u);
  // Each in a program just started (files of other X spaces do not mix),
  // from a copy in the test's folder: the program keeps its list of recent
  // files beside the file it opens.
  for (const fs::path& original : found) {
    SCOPED_TRACE(original.string());
    const fs::path file = dir / "open" / original.filename();
    fs::create_directories(file.parent_path());
    // Profile files in different folders may share a name and all go to the same folder here,
    // hence the overwrite option.
    fs::copy_file(original, file, fs::copy_options::overwrite_existing);
    reset_orbst_param_global();
    script s;
    ready();
    s.command(40016).pick_file(file.string()).then([&] {
      EXPECT_EQ(g.prf_loaded, 1);
      EXPECT_EQ(g.add[0].file_name.trimmed(), file.filename().string());
      EXPECT_GT(g.bas[0].npts, 0);
    });
    run(s);
    EXPECT_EQ(s.boxes().size(), 1u);   // the exit's question alone
    kit::gui::stop();
  }
}

TEST_F(files, a_profile_file_is_checked_against_the_x_space_held) {
  prf_fixture::column_file f;
  f.glb8 = 5000;  // time of flight
  f.points = {{5000, 100, 90}, {5010, 200, 190}};
  write_file(dir / "tof.prf", f.text());
  write_file(dir / "a.dat", xy(5));
  script s;
  ready();
  open_data(s, {dir / "a.dat"});
  // The refusal must leave everything as it was: one profile, its X space, and no PRF marked as
  // loaded.
  s.command(40016).pick_file(dir / "tof.prf")
      .answer(1, "Present space: 2theta, file in TOF,\rIt is not possible to merge different scattering variables ")
      .then([] {
        EXPECT_EQ(g.number_of_profiles, 1);
        EXPECT_EQ(g.current_xspace.trimmed(), "2theta");
        EXPECT_EQ(g.prf_loaded, 0);
      });
  run(s);
}

TEST_F(files, several_names_or_a_bad_file_in_the_profile_and_raw_commands) {
  script s;
  ready();
  struct name_case {
    std::string name;
    std::string box;
  };
  write_file(dir / "bad.prf", "title\n  1  2\n");
  // The lengths are given because a NUL would otherwise end the string: "a.prf", NUL, "b.prf" is 5
  // + 1 + 5 = 11. A name followed only by NULs is a single file, so the third case gets past the
  // name check and fails on its columns.
  const name_case cases[] = {
      {std::string("a.prf\0b.prf", 11), "Trying to select more than one file!"},
      {std::string("a.prf\0b", 7), "Trying to select more than one file!"},
      {dir / "bad.prf" + std::string(2, '\0'), "Error in number of columns"},
  };
  // The calls below show their boxes at once, outside the message loop, so the answers must be
  // queued first and in the same order.
  for (const name_case& c : cases) s.answer(1, c.box);
  for (const name_case& c : cases) open_prf_file(c.name);
  s.answer(1, "Trying to select more than one file!");
  open_rawdata_file(std::string("a.8r5\0b.8r5", 11));
  // run() is not used here, so the test itself checks that all the answers were taken.
  EXPECT_TRUE(s.done());
  EXPECT_EQ(g.number_of_profiles, 0);
}

TEST_F(files, raw_files_give_a_profile_per_counter) {
  write_file(dir / "run.8r5", raw(50, 4));
  script s;
  ready();
  // Three profiles already held push the counters to slots 4 to 53: counter n is g.bas[n + 2].
  for (int i = 1; i <= 3; ++i) put_profile(i, 3, 5, 1, [](int k) { return k; });
  g.number_of_profiles = 3;
  g.current_xspace = "2theta";
  // Kept for comparison: a raw file does not enter the recent list.
  const auto recent_before = g.recent_files;
  s.command(40157).pick_file(dir / "run.8r5").radio(158, 1525).button(158, 1).then([&] {
    ASSERT_EQ(g.number_of_profiles, 53);
    EXPECT_EQ(g.raw_efficiency_correction, 1);
    const typebas& b = g.bas[3];
    // The number is right-aligned in seven characters, so 1 has six spaces before it and 50 has
    // five.
    EXPECT_EQ(b.title.trimmed(), "Detector No.      1 of run.8r5");
    EXPECT_EQ(g.bas[52].title.trimmed(), "Detector No.     50 of run.8r5");
    EXPECT_EQ(g.add[52].profile_type.trimmed(), "RAW");
    EXPECT_EQ(g.add[52].file_folder.trimmed(), dir.path());
    EXPECT_EQ(b.npts, 4);
    EXPECT_FLOAT_EQ(b.conv_coef[0], 1.2251f);
    EXPECT_FLOAT_EQ(b.conv_coef[1], 1.2251f);
    // The temperature of the last step: 290 + 3.
    EXPECT_FLOAT_EQ(b.t_sample, 293);
    // Counter 2: shift 0.1, efficiency 2; counter 4: efficiency 0 taken as 1.
    EXPECT_FLOAT_EQ(g.bas[4].x[1], 11.0f - 0.1f);
    EXPECT_FLOAT_EQ(g.bas[4].y[1], 201.0f / 2);
    EXPECT_FLOAT_EQ(g.bas[6].y[0], 400);
    // The limits come from the corrected points: 10 - 0.1 = 9.9 for xmin and 203 / 2 = 101.5 for
    // ymax.
    EXPECT_FLOAT_EQ(g.bas[4].xmin, 9.9f);
    EXPECT_FLOAT_EQ(g.bas[4].ymax, 203.0f / 2);
    EXPECT_EQ(g.recent_files, recent_before);
  });
  run(s);
  EXPECT_EQ(s.choosers().at(0).request.title, "Select RawData file to open");
  EXPECT_FALSE(gui::dialog_loaded(158));
}

TEST_F(files, raw_file_cases) {
  struct raw_case {
    std::string text;
    int correction;      // 1525 or 1526
    int counters;        // profiles made, 0 when refused
    // The first count of counter 2 is 200; it reads 100 when divided by its efficiency of 2, and
    // stays 200 without correction.
    float y_of_counter_2;
    float lambda;
    std::string box;
  };
  const raw_case cases[] = {
      {raw(20, 3), 1525, 20, 100, 1.2251f, ""},
      {raw(50, 3), 1526, 50, 200, 1.2251f, ""},
      {raw(50, 3, "Wavelength lambda : 1.2251", 49), 1525, 50, 200, 1.2251f, ""},
      {raw(50, 3, "no wavelength here"), 1525, 50, 100, 0, ""},
      {raw(50, 3, "lambda : x"), 1525, 50, 100, 0, ""},
      {raw(50, 3) + "12 not numbers\n" + raw(50, 2).substr(raw(50, 0).size()), 1525, 50, 100, 1.2251f, ""},
      {raw(50, 0), 1525, 0, 0, 0, "ERROR Opening file: r.8r5\rnpts<1"},
      {raw(50, 3).substr(0, raw(50, 3).find("omega")), 1525, 0, 0, 0, "ERROR: Reading line #8: omega"},
      {"one\n", 1525, 0, 0, 0, "ERROR: Reading line #2: wavelength"},
      {raw(7, 3), 1525, 0, 0, 0, "ERROR: Reading line #5: detectors shift\rneither 50 nor 20 shifts on the line"},
  };
  for (const raw_case& c : cases) {
    write_file(dir / "r.8r5", c.text);
    script s;
    ready();
    // An earlier wavelength never carries over.
    g.bas[0].conv_coef = {9, 9, 0};
    s.command(40157).pick_file(dir / "r.8r5").radio(158, c.correction).button(158, 1);
    if (!c.box.empty()) s.answer(1, c.box);
    s.then([&] {
      ASSERT_EQ(g.number_of_profiles, c.counters) << c.box;
      if (c.counters == 0) return;
      EXPECT_FLOAT_EQ(g.bas[1].y[0], c.y_of_counter_2);
      EXPECT_FLOAT_EQ(g.bas[1].conv_coef[0], c.lambda);
      EXPECT_EQ(g.bas[1].npts, 3);
    });
    if (c.counters != 0 && c.lambda == 0) {
      // The missing wavelength is asked for when the store is in d-space.
      s.then([] {
        int error = -1;
        std::string m;
        // The wavelength of 0 stored by the reader is what makes this check report an error.
        check_onelambda(g.bas[0], g.add[0], error, m);
        EXPECT_EQ(error, 1);
      });
    }
    run(s);
  }
}

TEST_F(files, a_raw_file_failing_the_x_space_check_or_overfilling_the_store_leaves_the_count) {
  write_file(dir / "r.8r5", raw(20, 3));
  script s;
  ready();
  put_profile(1, 3, 5, 1, [](int k) { return k; });
  // The profile and the store must both say TOF, so that the refusal comes from the raw file being
  // in 2theta.
  g.bas[0].scat_var = "TOF";
  g.number_of_profiles = 1;
  g.current_xspace = "TOF";
  s.command(40157).pick_file(dir / "r.8r5").radio(158, 1525).button(158, 1)
      .answer(1, "Present space: TOF, file in 2theta,")
      .then([] { EXPECT_EQ(g.number_of_profiles, 1); });
  s.then([] {
     // 1990 held plus 20 counters would make 2010, over the limit of 2000. The count must stay at
     // 1990: the ten that would fit are not kept either.
     for (int i = 1; i <= 1990; ++i) put_profile(i, 2, 10, 1, [](int k) { return k; });
     g.number_of_profiles = 1990;
     g.current_xspace = "2theta";
   })
      .command(40157).pick_file(dir / "r.8r5").radio(158, 1525).button(158, 1)
      .answer(1, "The maximum number of profiles has been attained!")
      .then([] {
        EXPECT_EQ(g.number_of_profiles, 1990);
        g.number_of_profiles = 1;
      });
  run(s);
}

TEST_F(files, list_files_read_their_lines_up_to_a_blank_one) {
  write_file(dir / "data/a.dat", xy(5));
  write_file(dir / "data/b.dat", xy(6));
  write_file(dir / "other/c.dat", xy(7));
  // A bare name is looked up in the list's own folder and a full path is used as it stands. The
  // blank line ends the list, so b.dat is not read although it exists.
  write_file(dir / "data/list.buf", "a.dat\n" + dir / "other/c.dat" + "\n\nb.dat\n");
  script s;
  ready();
  s.command(40015).pick_file(dir / "data/list.buf").radio(104, 1010).button(104, 1).then([&] {
    ASSERT_EQ(g.number_of_profiles, 2);
    // A list loads from its first line on, the reverse of files chosen together.
    EXPECT_EQ(g.add[0].file_name.trimmed(), "a.dat");
    // The folder stays blank for a name written without one.
    EXPECT_TRUE(g.add[0].file_folder.blank());
    EXPECT_EQ(g.add[1].file_folder.trimmed(), dir / "other");
    EXPECT_TRUE(g.add[1].format_label.blank());
    EXPECT_EQ(g.bas[1].npts, 7);
    EXPECT_EQ(g.profiles_uniform, 1);
    EXPECT_EQ(g.recent_files[0].trimmed(), dir / "data/list.buf");
  });
  run(s);
  EXPECT_EQ(s.choosers().at(0).request.title, "Load Buffer Data File");
}

TEST_F(files, a_failing_list_entry_ends_the_list_and_keeps_the_store) {
  write_file(dir / "a.dat", xy(5));
  write_file(dir / "b.dat", xy(5));
  // The missing file comes second, so the test shows both sides: a.dat before it stays, b.dat
  // after it is not tried.
  write_file(dir / "list.buf", "a.dat\nmissing.dat\nb.dat\n");
  write_file(dir / "held.dat", xy(3));
  script s;
  ready();
  open_data(s, {dir / "held.dat"});
  s.command(40015).pick_file(dir / "list.buf").radio(104, 1010).button(104, 1)
      .answer(1, "ERROR Opening file: missing.dat\r The file " + dir / "missing.dat" + " doesn't exist")
      .then([] {
        // The profile held before and the entry before the failing one stay.
        ASSERT_EQ(g.number_of_profiles, 2);
        EXPECT_EQ(g.add[0].file_name.trimmed(), "held.dat");
        EXPECT_EQ(g.add[1].file_name.trimmed(), "a.dat");
      });
  run(s);
}

TEST_F(files, a_missing_or_unreadable_list_file) {
  script s;
  ready();
  const auto recent_before = g.recent_files;
  s.command(40015).pick_file(dir / "gone.buf").answer(2, "File not exist...").then([&] {
    EXPECT_EQ(g.recent_files, recent_before);
  });
  // A folder or a FIFO of that name is said for what it is, and nothing is
  // read nor kept in the recent list (the FIFO is never opened).
  fs::create_directories(dir / "folder.buf");
  // Opening a FIFO for reading waits until a writer appears, so a reader that tried it would hang
  // the test.
  ASSERT_EQ(::mkfifo((dir / "pipe.buf").c_str(), 0600), 0);
  s.command(40015).pick_file(dir / "folder.buf").answer(1, (dir / "folder.buf") + " is a folder, not a file")
      .command(40015).pick_file(dir / "pipe.buf").answer(1, (dir / "pipe.buf") + " is a FIFO (named pipe), not a file")
      .then([&] {
        EXPECT_EQ(g.recent_files, recent_before);
        EXPECT_EQ(g.number_of_profiles, 0);
      });
  run(s);
}

TEST_F(files, a_list_read_with_a_format_out_of_range_reads_free_format) {
  write_file(dir / "free.dat", "10.0 0.5 15.5\n 100 110 120 130 140 150\n 160 170 180 190 200 210\n");
  write_file(dir / "l.buf", "free.dat\n");
  // Values below and above the valid formats; each must fall back to free format, not fail.
  for (const int index : {0, 13, -1}) {
    script s;
    ready();
    read_buf_list(dir / "l.buf", index);
    EXPECT_EQ(g.number_of_profiles, 1) << index;
    // From 10 to 15.5 by 0.5 there are 11 steps, so 12 points, as many as the file has counts.
    EXPECT_EQ(g.bas[0].npts, 12) << index;
  }
}

TEST_F(files, saving_a_list_writes_the_data_profiles) {
  write_file(dir / "a.dat", xy(5));
  write_file(dir / "b.dat", xy(5));
  prf_fixture::column_file f;
  f.points = {{10, 100, 90}, {10.5, 200, 190}};
  write_file(dir / "job.prf", f.text());
  script s;
  ready();
  // The PRF is loaded first, so the store holds it together with the data files when the list is
  // saved.
  s.command(40016).pick_file(dir / "job.prf");
  open_data(s, {dir / "a.dat", dir / "b.dat"});
  s.command(40009).pick_file(dir / "out.buf").then([&] {
    // Full paths in store order: b.dat was loaded first. The PRF profile is left out.
    EXPECT_EQ(read_file(dir / "out.buf"), dir / "b.dat\n" + dir / "a.dat\n");
  });
  write_file(dir / "old.buf", "kept\n");
  s.command(40009).pick_file(dir / "old.buf").answer(2, "The file exist,\rDo you want overwrite it?").then([&] {
    EXPECT_EQ(read_file(dir / "old.buf"), "kept\n");
  });
  s.command(40009).pick_file(dir / "old.buf").answer(1, "Over Write BUF file?").then([&] {
    // Two lines, the two data files: the old content "kept" is replaced, not extended.
    EXPECT_EQ(read_lines(dir / "old.buf").size(), 2u);
  });
  s.command(40009).cancel();
  // The folder does not exist, so the write fails and must be reported in a box.
  s.command(40009).pick_file(dir / "nofolder/x.buf").answer(1, "Unable to write buffer file!");
  run(s);
  // The list written reads back into the same profiles.
  script t;
  ready();
  t.command(40015).pick_file(dir / "out.buf").radio(104, 1010).button(104, 1).then([] {
    EXPECT_EQ(g.number_of_profiles, 2);
    // Lists load in line order, so b.dat is again the first profile: saving and reading back keeps
    // the order.
    EXPECT_EQ(g.add[0].file_name.trimmed(), "b.dat");
  });
  run(t);
}

}  // namespace
namespace {
// A file whose first line is data has no title: the plot's title is never a
// line of numbers ("5.00000 121").
TEST_F(files, a_data_line_is_no_title) {
  std::string points;
  // 300 rows with x rising from 5 by 0.02 and y cycling from 121 to 127.
  for (int i = 0; i < 300; ++i) points += prf_fixture::fmt("%.5f", 5 + 0.02 * i) + " " + std::to_string(121 + i % 7) + "\n";
  struct title_case {
    // The second case puts exponents, a tab and a third column in the first line, which must still
    // count as data. Its x of 4.9 lies below 5, so x keeps rising.
    std::string first, title;
  } cases[] = {{"", ""}, {"  4.9e+00\t1.2E2 3\n", ""}};
  for (const title_case& c : cases) {
    SCOPED_TRACE(c.first);
    write_file(dir / "a.dat", c.first + points);
    reset_orbst_param_global();
    script s;
    ready();
    open_data(s, {dir / "a.dat"});
    s.then([&] {
      EXPECT_EQ(g.bas[0].title.trimmed(), c.title);
      // A lower bound, because the second case has 301 rows.
      EXPECT_GE(g.bas[0].npts, 300);
    });
    run(s);
    kit::gui::stop();
  }
}
}  // namespace
