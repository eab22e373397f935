// Opening job files by kind, the error convention and the console helpers.
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "base/units.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_util.h"
#include "job_test_support.h"
#include "text/string_utilities.h"

namespace {

// Fixture for tests that call openfile. Its inputs and results are globals, so they are set to
// known values before each test, and the channels and the suffix switch are put back afterwards.
// Otherwise one test's state would change the names and flags that the next one sees.
class job_files : public scratch_folder {
 protected:
  void SetUp() override {
    scratch_folder::SetUp();
    reset();
  }
  void TearDown() override {
    // Channels are closed before the base class tears down its folder, and the loop runs over the
    // whole range 1 to 120, so a test need not close what it opened.
    for (int u = 1; u <= 120; ++u) unit_close(u);
    // openfile(1000, 0, 0) turns this switch on for all later calls. Left on, it would make a
    // later test get "job_1.fou" where "job.fou" is expected.
    reset_openfile_suffix_switch();
    scratch_folder::TearDown();
  }
  // Also called between the rows of every_kind. It closes no channel, removes no file and leaves
  // file_name and the suffix switch alone, so callers that need those cleared do it themselves.
  static void reset() {
    error_flag = 0;
    error_text.clear();
    job_code = "job";
    // Patterns run from 1 to 7; the table below expects pattern 8 to be refused.
    for (int p = 1; p <= 7; ++p) {
      data_file(p) = "data";
      data_ext(p).clear();
      Int(p) = 0;
      resolution_file(p) = "inst.irf";
    }
    // Carries state from one kind to another: kind 6 sets it to 1 when it ends up on the
    // integrated data, and kind 10 then writes "hkl_out3.hkl" instead of "job3.hkl".
    hkl_fallback = 0;
  }
};

// One call of openfile with its surroundings: the files on disk, a change to the globals, the
// three arguments, and the name, channel and message expected afterwards.
struct open_case {
  const char* what;
  std::vector<std::pair<const char*, const char*>> files;  // made before the call
  // Runs after reset(), so it overrides the defaults. A nullptr makes an empty function, which the
  // loop skips.
  std::function<void()> setup;
  int nopf, pattern, phase;
  const char* name;   // file_name after the call
  // With 0 the check for an open channel is skipped. That nothing stays open is checked only for
  // rows that expect an error.
  int channel;        // open after the call (0: none expected open)
  // Also decides the expected error_flag: 1 when this text is not empty, 0 when it is.
  const char* error;  // error_text, "" for success
};

TEST_F(job_files, every_kind) {
  // Both helpers return a setup that keeps only the pointer, which stays valid because string
  // literals live for the whole program.
  auto ext = [](const char* e) { return [e] { data_ext(1) = e; }; };
  auto code = [](const char* c) { return [c] { job_code = c; }; };
  // Rows with several files show the search order. With ".xy" given and both data.dat and data.udf
  // present, data.udf is opened: ".dat" is tried only for a blank extension. For kind 11 the sign
  // and size of the phase matter: -1 and 0 give "job.prf", -3 gives "job3.prf".
  const std::vector<open_case> cases = {
      {"control file", {{"job.pcr", "x\n"}}, nullptr, 1, 1, 1, "job.pcr", 1, ""},
      {"control file missing", {}, nullptr, 1, 1, 1, "job.pcr", 0, " => Error opening file: job.pcr Unit: 1"},
      {".new control file", {{"job.new", "x\n"}}, nullptr, -1, 1, 1, "job.new", 1, ""},
      {"new job code, missing file created", {}, code("starting"), 1, 1, 1, "starting.pcr", 1, ""},
      {"longer new job code", {}, code("starting_b"), 1, 1, 1, "starting_b.pcr", 1, ""},
      {"output and summary", {}, nullptr, 2, 1, 1, "job.sum", 8, ""},
      {"output that cannot be made", {}, code("nofolder/job"), 2, 1, 1, "nofolder/job.out", 0,
       " => Error opening file: nofolder/job.out Unit: 7"},
      {"symmetry", {}, nullptr, 3, 1, 1, "job.sym", 3, ""},
      {"refined parameters, new", {}, nullptr, 4, 1, 1, "job.rpa", 2, ""},
      {"data, blank extension", {{"data.dat", "1\n"}}, nullptr, 5, 1, 1, "data.dat", 4, ""},
      {"data, given extension then fallbacks", {{"data.dat", "1\n"}, {"data.udf", "1\n"}}, ext(".xy"), 5, 1, 1,
       "data.udf", 4, ""},
      {"data, last fallback", {{"data.xrdml", "1\n"}}, ext(".xy"), 5, 1, 1, "data.xrdml", 4, ""},
      {"data missing", {}, nullptr, 5, 1, 1, "data.xrdml", 0,
       " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=data Unit: 4"},
      {"reflections of phase 2", {{"job2.hkl", "1\n"}}, nullptr, 6, 1, 2, "job2.hkl", 15, ""},
      {"reflections from integrated data", {{"data.int", "1\n"}}, [] { Int(1) = 1; data_ext(1) = ".int"; }, 6, 1, 1,
       "data.int", 15, ""},
      {"reflections, second fallback", {{"hkl1.hkl", "1\n"}}, nullptr, 6, 1, 1, "hkl1.hkl", 15, ""},
      {"reflections missing", {}, nullptr, 6, 1, 1, "job1.int", 0,
       " => Error opening a (hkl)-file: job1.hkl,hkl1.hkl,data.int Unit:15"},
      {"Fourier file", {}, nullptr, 7, 1, 1, "job.fou", 9, ""},
      {"reflections out", {}, nullptr, 8, 1, 1, "job.hkl", 10, ""},
      {"save file", {}, nullptr, 9, 1, 1, "job.sav", 11, ""},
      {"reflections of a phase out", {}, nullptr, 10, 1, 3, "job3.hkl", 16, ""},
      {"reflections out after a fallback", {}, [] { hkl_fallback = 1; }, 10, 1, 3, "hkl_out3.hkl", 16, ""},
      {"profile, phase -1", {}, nullptr, 11, 1, -1, "job.prf", 17, ""},
      {"profile, phase 0", {}, nullptr, 11, 1, 0, "job.prf", 17, ""},
      {"profile of phase 3", {}, nullptr, 11, 1, -3, "job3.prf", 17, ""},
      {"background of the job", {{"job.bac", "1\n"}, {"data.bac", "1\n"}}, nullptr, 12, 1, 1, "job.bac", 12, ""},
      {"background of the data", {{"data.bac", "1\n"}}, nullptr, 12, 1, 1, "data.bac", 12, ""},
      {"background missing", {}, nullptr, 12, 1, 1, "", 0,
       " => Error opening a BAC-file: job.bac   - or - data.bac"},
      {"background to write", {}, nullptr, -12, 1, 1, "job.bac", 12, ""},
      {"background that cannot be written", {}, [] { job_code = "nofolder/job"; data_file(1) = "nofolder/data"; },
       -12, 1, 1, "nofolder/data.bac", 0, " => Error opening a BAC-file: nofolder/data.bac"},
      {"background to write beside the data", {}, [] { job_code = "nofolder/job"; }, -12, 1, 1, "data.bac", 12, ""},
      {"resolution file", {{"inst.irf", "t\n"}}, nullptr, 13, 1, 1, "inst.irf", 13, ""},
      {"resolution file missing", {}, nullptr, 13, 1, 1, "inst.irf", 0,
       "Error opening Instrumental Resolution File: inst.irf"},
      {"sim", {}, nullptr, 14, 1, 1, "job.sim", 14, ""},
      {"sch of phase 12", {}, nullptr, 15, 1, 12, "job12.sch", 18, ""},
      {".new to write", {}, nullptr, 16, 1, 1, "job.new", 19, ""},
      {"ins", {}, nullptr, 17, 0, 1, "job.ins", 21, ""},
      {"inp", {}, nullptr, 17, 3, 1, "job.inp", 21, ""},
      {"atom list", {}, nullptr, 18, 1, 16, "job16.atm", 22, ""},
      {"profile of a phase", {}, nullptr, 19, 1, 2, "job2.sub", 23, ""},
      {"numerical profile fallback", {{"global.shp", "1\n"}}, nullptr, 20, 1, 1, "global.shp", 24, ""},
      {"numerical profile missing", {}, nullptr, 20, 1, 1, "global.shp", 0,
       " => Error opening file: global.shp Unit:24"},
      {"intensity correction fallback", {{"cor.cor", "1\n"}}, nullptr, 21, 1, 1, "cor.cor", 25, ""},
      {"intensity correction missing", {}, nullptr, 21, 1, 1, "cor.cor", 0, " => Error opening file: cor.cor Unit:25"},
      {"cltr of pattern 1", {}, nullptr, 22, 1, 2, "job2_cltr.int", 26, ""},
      {"cltr of pattern 2", {}, nullptr, 22, 2, 2, "job2_cltr.int", 26, ""},
      {"microstructure", {}, nullptr, 24, 1, 5, "job5.mic", 29, ""},
      {"option 0", {}, nullptr, 0, 1, 1, "", 0, " => Illegal option nopf:   0"},
      {"option 23", {}, nullptr, 23, 1, 1, "", 0, " => Illegal option nopf:  23"},
      {"option -2", {}, nullptr, -2, 1, 1, "", 0, " => Illegal option nopf:  -2"},
      {"option 25", {}, nullptr, 25, 1, 1, "", 0, " => Illegal option nopf:  25"},
      {"data of pattern 8", {}, nullptr, 5, 8, 1, "", 0, " => Illegal pattern number for option 5:   8"},
      {"resolution of pattern 0", {}, nullptr, 13, 0, 1, "", 0, " => Illegal pattern number for option 13:   0"},
      {"phase 17", {}, nullptr, 15, 1, 17, "", 0, " => Illegal phase number for option 15:  17"},
      {"profile of phase 17", {}, nullptr, 11, 1, -17, "", 0, " => Illegal phase number for option 11: -17"},
  };
  for (const open_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A channel left open by the row before could satisfy this row's check for an open channel, or
    // break the check that an error leaves none open.
    for (int u = 1; u <= 120; ++u) unit_close(u);
    // Files left by an earlier row would be found by the fallback searches; a leftover job.bac,
    // for instance, would hide the case where only data.bac exists.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) std::filesystem::remove_all(entry.path());
    reset();
    // reset() does not touch this, and the rows with an illegal option, pattern or phase expect it
    // to be still empty after the call.
    file_name.clear();
    for (const auto& [n, content] : c.files) write_file(n, content);
    if (c.setup) c.setup();
    openfile(c.nopf, c.pattern, c.phase);
    EXPECT_EQ(std::string(file_name.trimmed()), c.name);
    EXPECT_EQ(std::string(error_text.trimmed()), c.error);
    EXPECT_EQ(error_flag, *c.error ? 1 : 0);
    if (c.channel) {
      EXPECT_TRUE(unit_connected(c.channel));
    }
    // A channel being connected does not show which file is behind it, so the expected name must
    // exist on disk too. For output kinds this proves that the file was created.
    if (!*c.error && c.channel) {
      EXPECT_TRUE(std::filesystem::exists(c.name));
    }
    if (*c.error) {
      // A failed call must leave no channel half opened. Kind 2 uses two, 7 and 8, so when job.out
      // cannot be made the summary on 8 must not stay open either. Channels 5 and 6 are left out
      // of the check.
      for (int u = 1; u <= 30; ++u) {
        if (u != 5 && u != 6) {
          EXPECT_FALSE(unit_connected(u)) << "channel " << u;
        }
      }
    }
  }
}

// Checks what opening does to content already there: kinds 1 and -12 keep it, kind 2 empties it,
// and kinds 4 and 9 add to its end.
TEST_F(job_files, truncation_append_and_keeping) {
  write_file("job.pcr", "line 1\nline 2\n");
  openfile(1, 1, 1);
  std::string line;
  ASSERT_TRUE(unit_read_line(1, line));
  EXPECT_EQ(line, "line 1");
  EXPECT_FALSE(unit_write_line(1, "written"));  // opened for reading only
  unit_close(1);
  EXPECT_EQ(read_file("job.pcr"), "line 1\nline 2\n");  // nothing emptied
  // A file the user made read-only opens and reads.
  ::chmod("job.pcr", 0444);
  // Passes only if the control file is opened without asking for write access, which a mode of
  // 0444 refuses to an ordinary user.
  openfile(1, 1, 1);
  EXPECT_EQ(error_flag, 0) << error_text.view();
  ASSERT_TRUE(unit_read_line(1, line));
  EXPECT_EQ(line, "line 1");
  unit_close(1);
  ::chmod("job.pcr", 0644);

  job_code = "starting";  // an existing "starting" job is never emptied
  write_file("starting.pcr", "kept\n");
  openfile(1, 1, 1);
  unit_close(1);
  EXPECT_EQ(read_file("starting.pcr"), "kept\n");

  job_code = "job";
  write_file("job.out", "old\n");
  write_file("job.sum", "old\n");
  // One call opens job.out on 7 and job.sum on 8, so both have to be closed before the files are
  // read back.
  openfile(2, 1, 1);
  EXPECT_TRUE(unit_connected(7));
  unit_close(7);
  unit_close(8);
  EXPECT_EQ(read_file("job.out"), "");
  EXPECT_EQ(read_file("job.sum"), "");

  write_file("job.rpa", "run 1\n");
  openfile(4, 1, 1);
  unit_write_line(2, "run 2");
  unit_close(2);
  EXPECT_EQ(read_file("job.rpa"), "run 1\nrun 2\n");
  write_file("job.sav", "s\n");
  openfile(9, 1, 1);
  unit_write_line(11, "t");
  unit_close(11);
  EXPECT_EQ(read_file("job.sav"), "s\nt\n");

  write_file("job.bac", "points\n");
  // The negative kind opens for writing but must not empty the file: closing without a write
  // leaves the points as they were.
  openfile(-12, 1, 1);
  unit_close(12);
  EXPECT_EQ(read_file("job.bac"), "points\n");
  // The flag is never cleared in this test and openfile does not clear it either, so this one
  // check covers all the calls above.
  EXPECT_EQ(error_flag, 0);
}

TEST_F(job_files, extensions_fallbacks_and_suffixes) {
  write_file("data.dat", "1\n");
  data_ext(1) = ".xy";  // a given extension is tried first, and ".dat" never
  openfile(5, 1, 1);
  EXPECT_EQ(error_flag, 1);
  // openfile stores the extension it tried last, even after a failure. It would count as a given
  // extension in the next call, so it is cleared before the blank case is tried.
  EXPECT_EQ(std::string(data_ext(1).view()), ".xrdml");
  error_flag = 0;
  data_ext(1).clear();
  openfile(5, 1, 1);
  EXPECT_EQ(error_flag, 0);
  // view() includes the padding: four characters and two blanks fill the field of six.
  EXPECT_EQ(std::string(data_ext(1).view()), ".dat  ");

  write_file("data.int", "1\n");
  // Neither job1.hkl nor hkl1.hkl exists, so the search reaches data.int and records that in
  // hkl_fallback. Once job1.hkl is there it wins and the flag returns to 0.
  openfile(6, 1, 1);
  EXPECT_EQ(hkl_fallback, 1);
  EXPECT_EQ(std::string(file_name.trimmed()), "data.int");
  write_file("job1.hkl", "1\n");
  openfile(6, 1, 1);
  EXPECT_EQ(hkl_fallback, 0);

  // This option only sets the switch and opens nothing. From here on names carry an underscore and
  // the pattern number; pattern 0 leaves the bare underscore.
  openfile(1000, 0, 0);
  EXPECT_EQ(openfile_suffix_switch(), 1);
  EXPECT_FALSE(unit_connected(1));
  openfile(7, 2, 1);
  EXPECT_EQ(std::string(file_name.trimmed()), "job_2.fou");
  openfile(7, 0, 1);
  EXPECT_EQ(std::string(file_name.trimmed()), "job_.fou");
  // The suffix comes before the phase: "_3" for the pattern, then 4 from phase -4, gives
  // "job_34.prf".
  openfile(11, 3, -4);
  EXPECT_EQ(std::string(file_name.trimmed()), "job_34.prf");
  // This kind puts the suffix after the phase and leaves it out for pattern 1.
  openfile(22, 1, 2);
  EXPECT_EQ(std::string(file_name.trimmed()), "job2_cltr.int");
  openfile(22, 2, 2);
  EXPECT_EQ(std::string(file_name.trimmed()), "job2_2_cltr.int");
  // "_1234" has five characters and is cut to "_123", so patterns that differ only in the fourth
  // digit would share a name.
  openfile(8, 1234, 1);  // the suffix holds four characters
  EXPECT_EQ(std::string(file_name.trimmed()), "job_123.hkl");
}

TEST_F(job_files, errors_stay_set_and_long_messages_are_cut) {
  openfile(1, 1, 1);  // missing
  ASSERT_EQ(error_flag, 1);
  openfile(3, 1, 1);  // works, the flag stays
  EXPECT_EQ(error_flag, 1);
  EXPECT_TRUE(unit_connected(3));
  data_file(1) = std::string(300, 'd');
  openfile(5, 1, 1);
  // The text before the file name takes 76 characters, so 56 of the 132 are left for the name, and
  // positions 77 to 79 hold its first three letters.
  EXPECT_EQ(error_text.len_trim(), 132u);
  EXPECT_EQ(error_text.sub(1, 79), " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=ddd");
}

TEST(job_console, messages_and_stop_cond) {
  // The last argument selects what follows the message: 1 the integer, 2 the real, 3 both joined
  // by "and", and 9 nothing. A message that brings its own "=" gets three blanks instead of the
  // arrow.
  EXPECT_EQ(message_cons_line("Value", 12, 0, 1), " =>Value      12");
  EXPECT_EQ(message_cons_line("=> Value", 0, 1.5f, 2), "   => Value          1.5000");
  EXPECT_EQ(message_cons_line(" = x ", 3, -2.25f, 3), "    = x       3and          -2.2500");
  EXPECT_EQ(message_cons_line("plain", 3, 1, 9), " =>plain");
  std::string console;
  unit_capture_stdout(&console);
  message_cons("Cycle", 5, 0, 1);
  // Ends the capture; it must come before the string goes out of scope, since the capture was
  // given its address.
  unit_capture_stdout(nullptr);
  EXPECT_EQ(console, " =>Cycle       5\n");
  std::string keep = "as it was";
  read_cons(keep);
  EXPECT_EQ(keep, "as it was");
  findfmt_error = 0;
  // A zero condition leaves the error state untouched; the nonzero call below stores code 100 and
  // the message as a single line.
  stop_cond(" => Error opening the file x.hkl", 0);
  EXPECT_EQ(findfmt_error, 0);
  stop_cond(" => Error opening the file x.hkl", 1);  // no stop: the readers' error
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_EQ(findfmt_message.line_count, 1);
  EXPECT_EQ(findfmt_message.lines[0], " => Error opening the file x.hkl");
}

TEST(job_console, timing_and_date) {
  EXPECT_EQ(ggtim_seconds_line(1.5), "              CPU Time:     1.500 seconds");
  EXPECT_EQ(ggtim_minutes_line(90.0), std::string(23, ' ') + "     1.500 minutes");
  // Argument 1 starts the clock and 2 returns the seconds since then. The limit of 60 is loose so
  // that a slow machine does not fail the test.
  ggtim(1);
  const double s = ggtim(2);
  EXPECT_GE(s, 0.0);
  EXPECT_LT(s, 60.0);
  EXPECT_EQ(ggtim(3), 0.0);
  text<8> d;
  text<10> t;
  fecha(d, t);
  for (char c : d.view()) EXPECT_TRUE(c >= '0' && c <= '9');
  // Indexing counts from 0 while sub() counts from 1, so this is the seventh character of the
  // time.
  EXPECT_EQ(t[6], '.');
  EXPECT_EQ(date_time_text.sub(1, 10), "    Date: ");
  EXPECT_EQ(date_time_text.sub(13, 13), "/");
  EXPECT_EQ(date_time_text.sub(21, 28), "  Time: ");
  EXPECT_EQ(date_time_text.len_trim(), 40u);
}

// Setting the same seed again must repeat the first draw exactly, hence the comparison without a
// tolerance.
TEST(job_console, random_seed) {
  const int seed[] = {7, 11};
  init_ran(seed);
  const auto a = quorvel_random();
  init_ran(seed);
  EXPECT_EQ(quorvel_random(), a);
}

}  // namespace
