// The settings file and the file of the last working directory, in a
// temporary HOME: where they lie on each system, the lines written, the
// palette and styles read back, the browser handed to the help viewer.
#include "dunsolo_test_util.h"
#include "kit/draw/draw.h"
#include "map_workbench/dunsolo_initialize.h"

namespace {

using namespace dunsolo_test;
namespace draw = kit::draw;
using dunsolo::job;
using dunsolo::plot;

// Fixture for the tests below: workbench makes the temporary folder HOME, so a test's file can be
// planted or read through set_file(). The script is a member, so it exists before SetUp starts the
// kit on its model.
class settings : public workbench {
 protected:
  kit::model::script s;
  void SetUp() override {
    // Has to come first: it resets the job and plot state and would wipe the values set below.
    workbench::SetUp();
    start_kit();
    job.os_kind = "UNIX";
    // The start-up values that init_graf gives.
    plot.level_colour_set = 1;
    // Level i draws with palette entry 197 + i, so the twenty levels take entries 197 to 216, each
    // starting with type 0 and width 1.
    for (int i = 0; i < 20; ++i) plot.level_style[static_cast<std::size_t>(i)] = {197 + i, 0, 1};
    // Runs after the colour set is chosen, since the palette entries are filled from that set.
    dunsolo::load_level_palette();
  }
  std::string set_file() const { return dir / ".dunsolo_set"; }
};

// Builds the level block of a settings file: the same line n times, by default once for each of
// the twenty levels.
std::string levels_of(const char* line, int n = 20) {
  std::string t;
  for (int i = 0; i < n; ++i) t += std::string(line) + "\n";
  return t;
}

// The 27 lines are a heading and the two colours, a heading and the set number, twenty levels
// (indices 4 to 23), then three browser lines.
TEST_F(settings, written_lines_for_sets_one_and_three_with_the_browser) {
  plot.back_colour = 16777215;
  plot.fore_colour = 0;
  plot.level_style[0] = {197, 2, 3};
  job.browser_path = "/usr/bin/firefox";
  dunsolo::save_settings_file("DUNSOLO");
  std::vector<std::string> lines = read_lines(set_file());
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[0], "!---- Background /Foreground ----!");
  // Each colour is right-aligned in 20 columns: 12 blanks and 8 digits, then 19 blanks and 1
  // digit.
  EXPECT_EQ(lines[1], std::string(12, ' ') + "16777215" + std::string(19, ' ') + "0");
  EXPECT_EQ(lines[2], "!---- Levels ----!");
  EXPECT_EQ(lines[3], "  1");
  // Under set 1 a level line holds only type and width, five columns each; the palette index 197
  // is not written.
  EXPECT_EQ(lines[4], "    2    3");
  EXPECT_EQ(lines[5], "    0    1");
  EXPECT_EQ(lines[24], "!---- Browser for Linux version ----!");
  // The path is blank-padded to 150 columns; this one has 16 characters.
  EXPECT_EQ(lines[25], "  Browser = /usr/bin/firefox" + std::string(150 - 16, ' '));
  EXPECT_EQ(lines[26], " ");

  plot.level_colour_set = 3;
  plot.level_red[1] = 10;
  plot.level_green[1] = 20;
  plot.level_blue[1] = 30;
  plot.level_style[1] = {198, 1, 2};
  dunsolo::save_settings_file("DUNSOLO");
  lines = read_lines(set_file());
  EXPECT_EQ(lines[3], "  3");
  // Set 3 puts the level's own colour, packed into one number in 15 columns, before type and
  // width.
  EXPECT_EQ(lines[5], "        1971210    1    2");  // 10 + 256*20 + 65536*30

  // Windows keeps no browser lines.
  job.os_kind = "WIND";
  {
    scoped_env d("DUNSOLO", dir / "w");
    fs::create_directories(dir / "w");
    dunsolo::save_settings_file("DUNSOLO");
    // The 27 lines less the three for the browser.
    EXPECT_EQ(read_lines(dir / "w/dunsolo.set").size(), 24u);
  }
}

TEST_F(settings, written_and_read_back) {
  plot.back_colour = 255;
  plot.fore_colour = 65280;
  plot.level_colour_set = 3;
  for (int i = 0; i < 20; ++i) {
    const auto k = static_cast<std::size_t>(i);
    // The three channels differ at each level, so a swapped pair would show: level 3 gets 3, 6 and
    // 252.
    plot.level_red[k] = i;
    plot.level_green[k] = 2 * i;
    plot.level_blue[k] = 255 - i;
    plot.level_style[k] = {197 + i, i % 3, 1 + i % 2};
  }
  job.browser_path = "/opt/web/browse";
  dunsolo::save_settings_file("DUNSOLO");
  const dunsolo::plot_state kept = plot;
  // Cleared after the copy is taken, so that the values checked below can only come from the file.
  plot = dunsolo::plot_state{};
  job.browser_path.clear();
  // Saved under DUNSOLO and read under QUORVEL: on UNIX both names lead to the same file in HOME.
  dunsolo::load_settings_file("QUORVEL");
  EXPECT_EQ(plot.back_colour, 255);
  EXPECT_EQ(plot.fore_colour, 65280);
  EXPECT_EQ(plot.level_colour_set, 3);
  for (int i = 0; i < 20; ++i) {
    const auto k = static_cast<std::size_t>(i);
    EXPECT_EQ(plot.level_red[k], kept.level_red[k]);
    EXPECT_EQ(plot.level_blue[k], kept.level_blue[k]);
    EXPECT_EQ(plot.level_style[k].type, kept.level_style[k].type);
    EXPECT_EQ(plot.level_style[k].width, kept.level_style[k].width);
    // Loading must also refresh the palette. Green is compared only here, as part of the whole
    // colour.
    EXPECT_EQ(draw::palette(197 + i), draw::colour_of(i, 2 * i, 255 - i)) << i;
  }
  // Entry 0 of the palette holds the background and entry 120 the foreground.
  EXPECT_EQ(draw::palette(0), 255);
  EXPECT_EQ(draw::palette(120), 65280);
  EXPECT_EQ(job.browser_path, "/opt/web/browse");
}

TEST_F(settings, set_two_loads_its_colours_and_the_styles_of_its_lines) {
  write_file(set_file(), "!---- Background /Foreground ----!\n 16777215 0\n!---- Levels ----!\n  2\n" +
                             levels_of("    3    2"));
  dunsolo::load_settings_file("QUORVEL");
  EXPECT_EQ(plot.level_colour_set, 2);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(draw::palette(197 + i), dunsolo::colour_set_2[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(plot.level_style[static_cast<std::size_t>(i)].type, 3);
    EXPECT_EQ(plot.level_style[static_cast<std::size_t>(i)].width, 2);
  }
  EXPECT_EQ(draw::palette(0), 16777215);  // white background, black foreground
  EXPECT_EQ(draw::palette(120), 0);
  // The loop only compares the palette with the table; these two lines pin the table's ends to
  // fixed colours.
  EXPECT_EQ(dunsolo::colour_set_2[0], draw::colour_of(68, 120, 57));
  EXPECT_EQ(dunsolo::colour_set_2[19], draw::colour_of(3, 204, 255));
}

// With no set number or level lines the start-up levels stay, yet the colour line above them is
// still taken.
TEST_F(settings, comment_blocks_alone_keep_the_defaults) {
  write_file(set_file(), "!---- Background /Foreground ----!\n   0   16777215\n!---- Levels ----!\n");
  dunsolo::load_settings_file("QUORVEL");
  EXPECT_EQ(plot.level_colour_set, 1);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(plot.level_style[static_cast<std::size_t>(i)].colour, 197 + i);
    EXPECT_EQ(plot.level_style[static_cast<std::size_t>(i)].type, 0);
    EXPECT_EQ(plot.level_style[static_cast<std::size_t>(i)].width, 1);
    EXPECT_EQ(draw::palette(197 + i), dunsolo::colour_set_1[static_cast<std::size_t>(i)]);
  }
  EXPECT_EQ(plot.fore_colour, 16777215);
}

TEST_F(settings, a_missing_file_changes_nothing_but_the_suite_folder) {
  // The two leading blanks must be gone from the suite folder checked at the end.
  scoped_env q("QUORVEL", "  " + dir.path());
  plot.back_colour = 123;
  dunsolo::load_settings_file("QUORVEL");
  EXPECT_EQ(plot.back_colour, 123);
  EXPECT_EQ(job.suite_dir, dir.path());
}

// The browser line anywhere after the levels; the help page then goes to it.
TEST_F(settings, the_browser_line_sets_the_help_viewer) {
  // A heading is known by its "!", not its wording, and the one before the set number may be
  // absent. Stray lines ahead of the browser line are passed over.
  write_file(set_file(), "!x\n 0 0\n  1\n" + levels_of("  0  1") + "! other\n stray text\n  Browser = /usr/bin/lynx\n");
  dunsolo::load_settings_file("QUORVEL");
  EXPECT_EQ(job.browser_path, "/usr/bin/lynx");
  s.program("lynx", [](const std::vector<std::string>&, const std::string&) { return 0; });
  kit::gui::show_help("/suite/docs/dunsolo.htm");
  ASSERT_EQ(s.starts().size(), 1u);
  EXPECT_EQ(s.starts()[0].argv, (std::vector<std::string>{"/usr/bin/lynx", "/suite/docs/dunsolo.htm"}));
}

TEST_F(settings, the_places_of_the_files_by_system) {
  EXPECT_EQ(dunsolo::settings_path("QUORVEL"), dir / ".dunsolo_set");
  EXPECT_EQ(dunsolo::settings_path("DUNSOLO"), dir / ".dunsolo_set");
  EXPECT_EQ(dunsolo::directory_file_path(), dir / ".dunsolo_dir");
  job.os_kind = "WIND";
  // QUORVEL unset, DUNSOLO set: read here, written there.
  scoped_env d("DUNSOLO", dir / "d");
  // With its variable unset the path is the bare file name, relative to the current directory.
  EXPECT_EQ(dunsolo::settings_path("QUORVEL"), "dunsolo.set");
  EXPECT_EQ(dunsolo::settings_path("DUNSOLO"), dir / "d/dunsolo.set");
  // The directory file falls back to DUNSOLO when QUORVEL is unset; when both are set, QUORVEL
  // wins, as the block below shows.
  EXPECT_EQ(dunsolo::directory_file_path(), dir / "d/dunsolo.dir");
  {
    scoped_env q("QUORVEL", dir / "q");
    EXPECT_EQ(dunsolo::settings_path("QUORVEL"), dir / "q/dunsolo.set");
    EXPECT_EQ(dunsolo::directory_file_path(), dir / "q/dunsolo.dir");
  }
  // Hides the earlier DUNSOLO value until the test ends; being destroyed first, it puts that value
  // back before d restores the original.
  scoped_env none("DUNSOLO", "");
  EXPECT_EQ(dunsolo::directory_file_path(), "");
  dunsolo::directory_update("w");  // no place: nothing written, no fault
}

TEST_F(settings, the_directory_is_stored_and_restored) {
  const std::string last = dir / "last";
  fs::create_directories(last);
  kit::os::change_dir(last);
  // Leading blanks and a capital in the mode are accepted; called without a mode, the same
  // function reads.
  dunsolo::directory_update("  Write");
  EXPECT_EQ(read_lines(dir / ".dunsolo_dir"), std::vector<std::string>{last});
  // Moves away first, so that being in the last folder afterwards proves the restore.
  kit::os::change_dir(dir.path());
  dunsolo::directory_update();
  EXPECT_EQ(kit::os::cwd(), last);
  EXPECT_EQ(job.work_dir, last);

  // A folder that is gone is not entered, but its text is kept.
  kit::os::change_dir(dir.path());
  // The newline is part of the joined text, so the file holds one finished line naming a folder
  // that was not created.
  write_file(dir / ".dunsolo_dir", dir / "gone\n");
  dunsolo::directory_update("read");
  EXPECT_EQ(kit::os::cwd(), dir.path());
  EXPECT_EQ(job.work_dir, dir / "gone");
}

}  // namespace
