/*
 * Checks the Sorvane reduction from control text to merged groups by feeding short in-memory texts
 * to the readers and comparing job fields, tables, merge results and console text. The reader and
 * merge tests mostly go through run(), which takes a control body and a reflection text through
 * reading, sorting, index transformation, space group set-up and merging in that order. The front
 * end tests write real files into a scratch directory of the process, which a global test
 * environment removes at the end. Console output is caught by pointing a capture at a local
 * string, and the capture has to be released before that string goes out of scope. The comparison
 * tolerance set by set_epsg belongs to no job or law, so run() and the twin tests that depend on
 * it set it for themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_3d.h"
#include "numerics/math_gen.h"
#include "reduction/data_param.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"
#include "reduction/twin_mod.h"

namespace fs = std::filesystem;

namespace {

// The process id in the name keeps test processes that run at the same time out of each other's
// files. create_directories accepts a directory that already exists, so this can be called as
// often as a path is needed.
fs::path scratch() {
  const fs::path p = fs::temp_directory_path() / ("sorvane_test_" + std::to_string(getpid()));
  fs::create_directories(p);
  return p;
}

// Opened as binary so that two files compare byte for byte, line ends included. A file that can't
// be opened gives an empty string rather than an error.
std::string read_file_text(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream t;
  t << f.rdbuf();
  return t.str();
}

// The temporary stream closes at the end of its statement, so the text is on disk before the path
// is returned. A second call with the same name replaces the file.
std::string write_file(const std::string& name, const std::string& text) {
  const fs::path p = scratch() / name;
  std::ofstream(p) << text;
  return p.string();
}

line_reader lines_of(const std::string& text, const std::string& name = "test.red") {
  return line_reader{split_lines(text), 0, name};
}

// Reads a control file body (after the title) with the console captured.
bool read_control(const std::string& body, sorvane_job& job, std::string* console = nullptr) {
  std::string out;
  unit_capture_stdout(&out);
  auto in = lines_of(body);
  const bool ok = read_control_file(job, in);
  // The capture must end here: it points at a local string that is gone once the function returns.
  unit_capture_stdout(nullptr);
  if (console) *console = out;
  return ok;
}

// The job is held by pointer, so its address stays the same when the result is returned or moved.
// When the reflections can't be read, the merge result keeps its initial state and only status,
// console and what was read so far have a meaning.
struct run_result {
  std::unique_ptr<sorvane_job> job = std::make_unique<sorvane_job>();
  observation_table t;
  merge_result r;
  std::string console;
  read_status status = read_status::ok;
};

// Control-file body + reflection file text -> table read, sorted, merged.
run_result run(const std::string& body, const std::string& refl, merge_scan scan = merge_scan::keys) {
  run_result x;
  // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void. A body
  // that fails to read is reported and the run still goes on.
  EXPECT_TRUE(read_control(body, *x.job));
  // The capture starts after the control file has been read, so console holds the output of the
  // reflection reader and later steps only. Tests that compare the whole console text rely on
  // this.
  unit_capture_stdout(&x.console);
  // Set for each run, to the EPSIL of the body or else to 0.01, so that the tolerance of an
  // earlier test does not carry over. It comes before the reflections are read because the reader
  // already decides which indices are integers.
  set_epsg(x.job->epsil_given ? x.job->epsil : 0.01f);
  auto in = lines_of(refl, "refl.hkl");
  x.status = read_reflections(*x.job, in, x.t);
  if (x.status == read_status::ok) {
    sort_observations(x.t);
    // The transformation follows the sort and changes the indices without sorting again, so the
    // table keeps the order of the indices as they were read.
    if (x.job->trans_given) transform_indices(*x.job, x.t);
    set_spacegroup(x.job->spg_symbol.trimmed(), x.job->group);
    // k_star takes the space group as input, so it has to follow set_spacegroup on the line above.
    if (x.job->kvec_given) k_star(x.job->kvec[0], x.job->group, x.job->gk);
    merge_reflections(*x.job, x.t, x.r, -1, -1, scan, false);
    merge_statistics(x.t, x.r);
  }
  unit_capture_stdout(nullptr);
  return x;
}

const std::string head = "INPFIL refl.hkl\nOUTFIL job\n";
// With edges of 10 and a wavelength of 1.0, sin(theta) of (h 0 0) is h * 0.05, so small indices
// stay far inside the measurable range and sort by the length of their index vector.
const std::string cubic = "CELL 10 10 10 90 90 90\nWAVE 1.0\n";

}  // namespace

// ---- control file ----

TEST(SorvaneControl, ValuesStartAfterTheKeywordWord) {
  // A four-letter keyword with one blank used to lose the first digit.
  sorvane_job job;
  // The first digits are chosen to show a loss: 1.5406 without its first digit would read as
  // 0.5406, and 10.12 as 0.12.
  ASSERT_TRUE(read_control(head + "WAVE 1.5406\nCELL 10.12 5 6 90 91 90\nHKL_T 3\nWARN 1.5\n", job));
  EXPECT_FLOAT_EQ(job.lambda, 1.5406f);
  EXPECT_FLOAT_EQ(job.cell.cell_lengths[0], 10.12f);
  EXPECT_FLOAT_EQ(job.cell.cell_angles[1], 91.0f);
  EXPECT_EQ(job.kind, 3);
  EXPECT_FLOAT_EQ(job.warn, 1.5f);
  EXPECT_EQ(std::string(job.input_file.trimmed()), "refl.hkl");
  EXPECT_EQ(std::string(job.output_code.trimmed()), "job");
}

TEST(SorvaneControl, KeywordsAndDefaults) {
  sorvane_job job;
  std::string console;
  ASSERT_TRUE(read_control(head +
                               "! a comment\nspgr P 21/c\nkvec 0.5 0 0.25\nTRANSF 1 0 0 0 -1 0 0 0 -1\nSCALE 2.5\n"
                               "EPSIL 0.02\nNFRDL\nPOWDER\nDOMAIN\nOTHER 5\n",
                           job, &console));
  // A line of no keyword is passed over, but said with its line.
  EXPECT_EQ(console,
            " => Name of the input file: refl.hkl\n => Code of the output file: job\n"
            " => Warning: Line 12 of the file test.red: OTHER is no keyword of the file (passed over): OTHER 5\n");
  EXPECT_EQ(job.lines_passed_over, 1);
  EXPECT_EQ(std::string(job.spg_symbol.trimmed()), "P 21/c");
  EXPECT_TRUE(job.kvec_given);
  EXPECT_FLOAT_EQ(job.kvec[0][2], 0.25f);
  EXPECT_TRUE(job.trans_given);
  EXPECT_EQ(job.change_index, 'y');
  // Matrix elements are addressed from 1, so (2, 2) is the fifth of the nine numbers, here -1,
  // while kvec above is addressed from 0.
  EXPECT_FLOAT_EQ(job.trans(2, 2), -1.0f);
  EXPECT_FLOAT_EQ(job.scale, 2.5f);
  EXPECT_FLOAT_EQ(job.epsil, 0.02f);
  EXPECT_FALSE(job.friedel);
  EXPECT_TRUE(job.powder && job.domain);
  // Neither HKL_T nor WARN stands in this body, so kind 1 and 0.25 are the defaults in force.
  EXPECT_EQ(job.kind, 1);
  EXPECT_FLOAT_EQ(job.warn, 0.25f);
}

// A misspelt keyword (WRN for WARN, HKLT for HKL_T) would leave the default
// in force: each is said with its line and counted. Blank lines, comments,
// the names a front end writes and the lines of a twin block are no such
// line; a tab is a blank between words.
TEST(SorvaneControl, KeywordsNoReaderKnowsAreSaid) {
  const struct {
    std::string body;
    std::vector<int> said;
    int kind;
    float warn;
  } cases[] = {
      {head + "WRN 0.5\nHKLT 3\n", {3, 4}, 1, 0.25f},
      {head + "\n! WRN 0.5\n   \nTITLE again\nWARN\t0.5\nHKL_T\t3\n", {}, 3, 0.5f},
      {"INPFIL\trefl.hkl\nOUTFIL\tjob\nCELL\t10 10 10\t90 90 90\nWAVE\t1.0\nWARN 0.5\n", {}, 1, 0.5f},
      {head + "WAVE 1.2\nTWIN\n  TWIN_nam law\nTWIN_typ 2\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 2 0 0 0 1 0 0 0 1\n"
              "TWIN_ubm 1 0 0 0 2 0 0 0 3\nTWIN_end\nWARN 1\nWARNING 2\n",
       {12}, 1, 1.0f},
      {head + "7 0.25\nspgr P 1\nSGPR P 1\n", {5}, 1, 0.25f},
  };
  for (const auto& c : cases) {
    sorvane_job job;
    std::string console;
    ASSERT_TRUE(read_control(c.body, job, &console)) << c.body << console;
    // The count and the search below work together: the search proves that the expected lines are
    // named, the count that no further line was passed over.
    EXPECT_EQ(job.lines_passed_over, static_cast<int>(c.said.size())) << c.body << console;
    for (int line : c.said)
      EXPECT_NE(console.find("Line " + std::to_string(line) + " of the file test.red: "), std::string::npos)
          << c.body << console;
    EXPECT_EQ(job.kind, c.kind) << c.body;
    // In the fourth case this also shows that WARNING 2 is not taken for WARN: the value stays at
    // 1.
    EXPECT_FLOAT_EQ(job.warn, c.warn) << c.body;
    EXPECT_EQ(std::string(job.input_file.trimmed()), "refl.hkl") << c.body;
    EXPECT_EQ(std::string(job.output_code.trimmed()), "job") << c.body;
  }
}

TEST(SorvaneControl, SwappedHeadLinesAndBadValues) {
  sorvane_job job;
  ASSERT_TRUE(read_control("OUTFIL job\nINPFIL refl.hkl\n", job));
  EXPECT_EQ(std::string(job.input_file.trimmed()), "job");  // the console reader goes by line
  // Both failing reads below share this string. read_control replaces its content each time, so
  // the second search can't be met by the message of the first read.
  std::string console;
  sorvane_job j2;
  EXPECT_FALSE(read_control(head + "KVEC 0.5 x 0\n", j2, &console));
  EXPECT_NE(console.find(" => Error reading the propagation vector"), std::string::npos);
  sorvane_job j3;
  // Two numbers where CELL needs six: a short list is an error and does not leave the other values
  // at their defaults.
  EXPECT_FALSE(read_control(head + "CELL 5 5\n", j3, &console));
  EXPECT_NE(console.find("Error reading the value of CELL in line 3 of the file test.red"), std::string::npos);
}

TEST(SorvaneControl, TwinBlock) {
  sorvane_job job;
  ASSERT_TRUE(read_control(head +
                               "WAVE 1.2\nTWIN\n  TWIN_nam law\n# skipped\nTWIN_TYP 3\nTWIN_typ 2\n"
                               "TWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 2 0 0 0 1 0 0 0 1\nTWIN_ubm 1 0 0 0 2 0 0 0 3\n"
                               "TWIN_mac D19xxxxx\nTWIN_spg  P 1\nTWIN_end\nWAVE 2.0\n",
                           job));
  EXPECT_TRUE(job.twin && job.law.complete);
  EXPECT_EQ(job.law.type, 2);  // the upper-case key is not a key
  EXPECT_EQ(job.law.num_domains, 2);
  // The keyword takes up eight columns once the blanks before it are dropped, so column 9 is the
  // blank between the words and stays part of the name.
  EXPECT_EQ(std::string(job.law.name.trimmed()), " law");  // columns 9 on
  // This field also starts at column 9 and holds six characters, so the blank and D19xx fit and
  // the remaining letters are cut.
  EXPECT_EQ(std::string(job.law.machine.trimmed()), " D19xx");
  EXPECT_EQ(std::string(job.law.domain_spg.trimmed()), "P 1");
  EXPECT_FLOAT_EQ(job.law.ub(3, 3), 3.0f);
  EXPECT_FLOAT_EQ(job.law.lambda, 1.2f);  // the WAVE read before the block
  // The law took its own copy of the wavelength when the block was read. A WAVE after the block
  // changes the job alone, and the two values may then differ.
  EXPECT_FLOAT_EQ(job.lambda, 2.0f);
}

TEST(SorvaneControl, UnfinishedTwinBlocksStopTheRun) {
  // One matrix more than the 24 domains a law can hold. The front end test below writes and reads
  // back a law of exactly 24, so the two tests fix the limit from both sides.
  const std::string twenty_five = [] {
    std::string s;
    for (int i = 0; i < 25; ++i) s += "TWIN_mat 1 0 0 0 1 0 0 0 1\n";
    return s;
  }();
  struct {
    std::string block, message;
  } cases[] = {
      {"TWIN_typ 4\n", "Illegal TWIN_typ: It should be 1,2 or 3!"},
      {"TWIN_typ x\n", "item: TWIN_typ"},
      {"TWIN_mat 1 0 0\n", "item: TWIN_mat"},
      {"TWIN_trf 1 0 0 0 1 0 0 0 x\n", "item: TWIN_trf"},
      {"TWIN_ubm 1 0 0 0 1 0\n", "item: TWIN_ubm"},
      {"TWIN_mat 1 0 0 0 1 0 0 0 0\n", "Singular matrix in the TWIN law file, item: TWIN_mat"},
      {"TWIN_ubm 0 0 0 0 0 0 0 0 0\n", "Singular matrix in the TWIN law file, item: TWIN_ubm"},
      {twenty_five, "Too many domains"},
  };
  for (const auto& c : cases) {
    sorvane_job job;
    std::string console;
    // The block is closed by TWIN_end in each case, so it is the bad entry itself that makes the
    // read fail.
    EXPECT_FALSE(read_control(head + "TWIN\n" + c.block + "TWIN_end\n", job, &console)) << c.block;
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_NE(console.find("line "), std::string::npos) << console;
  }
}

TEST(SorvaneControl, LoadNamesAMissingFile) {
  sorvane_job job;
  std::string console;
  unit_capture_stdout(&console);
  // scratch() creates the directory, so just the file is absent, and the message has to name it
  // with its path.
  EXPECT_FALSE(load_control_file(job, (scratch() / "none.red").string()));
  unit_capture_stdout(nullptr);
  EXPECT_NE(console.find(" => File: "), std::string::npos);
  EXPECT_NE(console.find("none.red not found!"), std::string::npos);
}

// ---- front end reader and writer ----

TEST(SorvaneFrontEnd, WriteThenReadKeepsEveryValue) {
  data_param::front_state s;
  // Gives the state its starting values before the test fills it. Optional values are then set
  // together with their known or valid flag, as the reader reports them in the same pairs.
  data_param::init_variables(s);
  s.title = "A title";
  s.code = "job1";
  s.reflection_file = "data.hkl";
  s.cell = {5.1f, 6.2f, 7.3f, 90, 101.5f, 90};
  s.cell_known = true;
  s.spg = "P 21/c";
  s.lambda = 1.5406f;
  s.lambda_known = true;
  s.kind = 0;
  s.warn = 0.4f;
  s.warn_known = true;
  s.kvec = vec3f{{0.5f, 0, 0.25f}};
  s.kvec_valid = true;
  s.twin = true;
  s.twin_type = 1;
  s.num_domains = 2;
  s.domains[0] = mat3f::identity();
  s.domains[1] = mat3f::from_rows({1, 0, 0, 0, -1, 0, 0, 0, -1});
  s.machine = "D9";
  const std::string path = (scratch() / "front.red").string();
  // The front end calls return 0 for success and -1 for failure, unlike the console reader, which
  // returns a bool. ASSERT stops the test here because the next line dereferences the lines of the
  // file just written.
  ASSERT_EQ(data_param::write_sorvane_file(path, s), 0);
  const auto lines = *read_text_lines(path);
  EXPECT_EQ(lines[0], "TITLE A title");
  // Fixes the layout as well as the values: cell edges are written with six decimals and angles
  // with four, and CELL is the fourth line of the file.
  EXPECT_EQ(lines[3], "CELL 5.100000    6.200000    7.300000     90.0000    101.5000     90.0000");
  EXPECT_EQ(lines[6], "HKL_T    0");  // written also for kind 0
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WARN       0.4000"), lines.end());
  // A successful save must leave no file with the .tmp ending beside the saved one.
  EXPECT_FALSE(fs::exists(path + ".tmp"));
  // A fresh state, so that a value the reader misses can't be supplied by the state that was
  // written.
  data_param::front_state r;
  ASSERT_EQ(data_param::read_sorvane_file(path, r), 0);
  EXPECT_EQ(r.title, "A title");
  EXPECT_EQ(r.code, "job1");
  EXPECT_FLOAT_EQ(r.cell[4], 101.5f);
  EXPECT_FLOAT_EQ(r.lambda, 1.5406f);
  EXPECT_TRUE(r.warn_known);
  EXPECT_FLOAT_EQ(r.warn, 0.4f);
  EXPECT_TRUE(r.kvec_valid && r.twin);
  EXPECT_EQ(r.num_domains, 2);
  EXPECT_FLOAT_EQ(r.domains[1](3, 3), -1.0f);
  // The console reader takes the same file.
  sorvane_job job;
  std::string console;
  unit_capture_stdout(&console);
  // This file begins with a TITLE line, which the bodies given to read_control leave out, so the
  // load also covers the step over the title.
  EXPECT_TRUE(load_control_file(job, path));
  unit_capture_stdout(nullptr);
  EXPECT_FLOAT_EQ(job.lambda, 1.5406f);
  EXPECT_EQ(job.kind, 0);
  EXPECT_EQ(job.law.num_domains, 2);
}

// Values wider than their fields (cell edges of 123456.5, angles of -180,
// matrices of a million, a scale of 1E30), negative values and names that
// fill their texts are written so that the reader takes back the same job,
// and the job read back writes the same file.
TEST(SorvaneFrontEnd, ExtremeValuesReadBackEqual) {
  // Each row changes only what it tests. The loop first fills a plain state that can be written
  // and read, then lets set overwrite some of its values.
  struct row {
    const char* name;
    std::function<void(data_param::front_state&)> set;
  };
  const row rows[] = {
      {"wide cell, wavelength and matrices",
       [](data_param::front_state& s) {
         // The widest cell the reader takes back (a cell that builds).
         s.cell = {123456.5f, 999999.25f, 1000000.0f, 100.0f, 100.0f, 100.0f};
         s.lambda = 1234567.5f;
         s.trans = mat3f::from_rows({-1234567.0f, 1000000.0f, 0, 0, 1, 0, 0, 0, -9999999.0f});
         s.kvec = vec3f{{-180.5f, 1000000.0f, 0.25f}};
         s.ub = mat3f::from_rows({-1234567.0f, 0, 0, 0, 1, 0, 0, 0, 1});
         s.ub_trf = mat3f::from_rows({0, 0, 1, 1, 0, 0, 0, 1, -10000000.0f});
         // Fills all 24 places of the law with wide numbers, so the largest block the reader
         // accepts is written as well.
         for (int d = 0; d < 24; ++d) s.domains[static_cast<std::size_t>(d)] = mat3f::from_rows({-1234567.0f, 0, 0, 0, -1, 0, 0, 0, 1});
         s.num_domains = 24;
       }},
      {"the largest scale and tolerances",
       [](data_param::front_state& s) {
         s.scale = 1.0e30f;
         s.epsil = 12345678.0f;
         s.warn = -12345678.0f;
         s.kind = -9999;
         s.twin_type = 3;
       }},
      {"long names",
       [](data_param::front_state& s) {
         // The checks below compare with what s holds after this assignment, not with these
         // strings, so a text field that shortens a long name is no failure as long as the file
         // keeps what was stored.
         s.title = std::string(80, 't');
         s.reflection_file = std::string(200, 'f') + ".hkl";
         s.twin_name = std::string(80, 'w');
         s.machine = std::string(20, 'm');
         s.domain_spg = "P 42/n 21/c 2/m";
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    data_param::front_state s;
    data_param::init_variables(s);
    s.title = "extremes";
    s.code = "job1";
    s.reflection_file = "data.hkl";
    s.spg = "P 1";
    s.cell = {5, 5, 5, 90, 90, 90};
    // With the flags set, the file contains these optional entries, and the row's extreme values
    // are really written and read.
    s.cell_known = s.lambda_known = s.trans_known = s.scale_known = s.epsil_known = s.warn_known = true;
    s.lambda = 1.5f;
    s.trans = mat3f::identity();
    s.scale = 1;
    s.kvec_valid = s.twin = s.ub_known = s.ub_trf_known = s.domain_spg_known = true;
    s.domain_spg = "P 1";
    s.num_domains = 1;
    s.domains[0] = mat3f::identity();
    // Runs after the plain values are in place; set earlier, the extremes would be overwritten by
    // them.
    r.set(s);
    const std::string path = (scratch() / "extreme.red").string(), again = (scratch() / "again.red").string();
    ASSERT_EQ(data_param::write_sorvane_file(path, s), 0);
    const std::string text = read_file_text(path);
    // A row of asterisks is what fixed-width output in the Fortran manner gives for a number too
    // wide for its field, and no reader could get the value back.
    EXPECT_EQ(text.find("***"), std::string::npos) << text;
    data_param::front_state b;
    ASSERT_EQ(data_param::read_sorvane_file(path, b), 0) << text;
    EXPECT_EQ(b.title, s.title);
    EXPECT_EQ(b.reflection_file, s.reflection_file);
    EXPECT_EQ(b.twin_name, s.twin_name);
    EXPECT_EQ(b.machine, s.machine);
    EXPECT_EQ(b.domain_spg, s.domain_spg);
    // Exact equality and not EXPECT_FLOAT_EQ: the digits in the file must give back the same
    // float. For example 999999.25 is exact in a float, whose step at that size is 0.0625, so
    // writing it as 999999 would fail here.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b.cell[static_cast<std::size_t>(k)], s.cell[static_cast<std::size_t>(k)]) << k;
    EXPECT_EQ(b.lambda, s.lambda);
    EXPECT_EQ(b.kind, s.kind);
    EXPECT_EQ(b.scale, s.scale);
    EXPECT_EQ(b.epsil, s.epsil);
    EXPECT_EQ(b.warn, s.warn);
    EXPECT_EQ(b.twin_type, s.twin_type);
    // ASSERT, since the loop below compares as many matrices as were written.
    ASSERT_EQ(b.num_domains, s.num_domains);
    for (int i = 1; i <= 3; ++i) {
      EXPECT_EQ(b.kvec[i - 1], s.kvec[i - 1]) << i;
      for (int j = 1; j <= 3; ++j) {
        EXPECT_EQ(b.trans(i, j), s.trans(i, j)) << i << j;
        EXPECT_EQ(b.ub(i, j), s.ub(i, j)) << i << j;
        EXPECT_EQ(b.ub_trf(i, j), s.ub_trf(i, j)) << i << j;
        for (int d = 0; d < s.num_domains; ++d)
          EXPECT_EQ(b.domains[static_cast<std::size_t>(d)](i, j), s.domains[static_cast<std::size_t>(d)](i, j));
      }
    }
    // Writing the state that was read must give the same text, so repeated opening and saving does
    // not slowly change a file.
    ASSERT_EQ(data_param::write_sorvane_file(again, b), 0);
    EXPECT_EQ(read_file_text(again), text);
  }
}

// The checks of the console program, applied by the front end's reader: a
// cell is asked for by the kinds of reflection file that need one (0, 1, 7,
// 8), and every cell value is checked in its place.
TEST(SorvaneFrontEnd, CellsTheConsoleProgramWouldRefuse) {
  std::string console;
  unit_capture_stdout(&console);
  for (int kind = 0; kind <= 8; ++kind) {
    SCOPED_TRACE(kind);
    data_param::front_state s;
    const std::string path = write_file("nocell.red", "TITLE x\nSPGR P 1\nHKL_T " + std::to_string(kind) + "\n");
    // The other kinds, 2 to 6, can be read without a cell, so the same file without CELL is
    // accepted for them.
    const bool needs = kind == 0 || kind == 1 || kind == 7 || kind == 8;
    EXPECT_EQ(data_param::read_sorvane_file(path, s), needs ? -1 : 0);
  }
  unit_capture_stdout(nullptr);
  EXPECT_NE(console.find("UNIT CELL not GIVEN! Modify your input file. ("), std::string::npos) << console;
  const std::array<float, 6> good = {5, 6, 7, 90, 95, 90};
  EXPECT_EQ(data_param::cell_refusal(good), "");
  for (std::size_t at = 0; at < 6; ++at) {
    SCOPED_TRACE(at);
    std::array<float, 6> c = good;
    // An edge of 0 and an angle of 180 degrees span no volume. Only one of the six values is
    // changed at a time, so each position is shown to be checked by itself.
    c[at] = at < 3 ? 0.0f : 180.0f;
    EXPECT_NE(data_param::cell_refusal(c), "");
    if (at < 3) {
      c[at] = 2.0e9f;
      EXPECT_EQ(data_param::cell_refusal(c), "A cell edge beyond 1000000 angstroms");
      // The limit itself is still accepted: 1000000 passes, and only a larger edge such as the
      // 2.0e9 above is refused.
      c[at] = 1.0e6f;
      EXPECT_EQ(data_param::cell_refusal(c), "");
    }
  }
}

TEST(SorvaneFrontEnd, Failures) {
  data_param::front_state s;
  std::string console;
  unit_capture_stdout(&console);
  EXPECT_EQ(data_param::read_sorvane_file((scratch() / "missing.red").string(), s), -1);
  EXPECT_EQ(data_param::read_sorvane_file(write_file("badk.red", "TITLE x\nKVEC 1 2\n"), s), -1);
  EXPECT_EQ(data_param::read_sorvane_file(write_file("badt.red", "TITLE x\nTWIN\nTWIN_typ 7\nTWIN_end\n"), s), -1);
  // The directory is missing, not only the file, so the save has nowhere to write and must return
  // -1.
  EXPECT_EQ(data_param::write_sorvane_file((scratch() / "no/such/dir.red").string(), s), -1);
  unit_capture_stdout(nullptr);
  EXPECT_NE(console.find("Cannot Found the Input Sorvane File!"), std::string::npos);
  EXPECT_NE(console.find("Error reading the propagation vector!"), std::string::npos);
  EXPECT_NE(console.find("Illegal TWIN_typ: It should be 1,2 or 3!"), std::string::npos);
  EXPECT_NE(console.find("Save procedure was impossible for the Input Sorvane File!"), std::string::npos);
  // What the program refuses is refused with its line and file (NaN or
  // infinity is no value), and the state read before stays whole.
  const struct {
    const char* name;
    // A std::string, because one entry contains NUL characters and gives its length of 18
    // explicitly; a plain C string would end at the first of them.
    std::string text;
    const char* message;  // after the file's path
  } refused[] = {
      {"nan.red", "TITLE x\nCELL 5 nan 5 90 90 90\n", "Error reading the value of CELL in line 2 of the file "},
      {"inf.red", "TITLE x\nWAVE inf\n", "Error reading the value of WAVE in line 2 of the file "},
      {"cut.red", "TITLE x\nTRANSF 1 0 0 0 1 0 0 0\n", "Error reading the value of TRANSF in line 2 of the file "},
      {"hklt.red", "TITLE x\nHKL_T 2x\n", "Error reading the value of HKL_T in line 2 of the file "},
      {"nank.red", "TITLE x\nKVEC 0.5 nan 0\n", "Error reading the propagation vector! (line 2 of the file "},
      {"empty.red", "", "No keyword of a Sorvane control file in the file "},
      {"binary.red", std::string("\x01\x02\0zz\nKVEC\0 1 2 3\n", 18), "No keyword of a Sorvane control file in the file "},
  };
  // Stands for the state the user had before opening a bad file. It is copied for each entry, and
  // a refused read must leave the copy as it was.
  data_param::front_state kept;
  kept.title = "kept";
  for (const auto& r : refused) {
    // Emptied so that the message of the entry before can't satisfy the search for this one.
    console.clear();
    unit_capture_stdout(&console);
    data_param::front_state t = kept;
    const std::string path = write_file(r.name, r.text);
    EXPECT_EQ(data_param::read_sorvane_file(path, t), -1) << r.name;
    unit_capture_stdout(nullptr);
    EXPECT_NE(console.find(r.message + path), std::string::npos) << r.name << ": " << console;
    EXPECT_EQ(t.title.trimmed(), "kept") << r.name;
    // A refused file must not leave a half-read state: here the flag has to be false even for the
    // entry whose CELL line was found.
    EXPECT_FALSE(t.cell_known) << r.name;
  }
}

// The front end reads past a line of a keyword it does not know and says it
// with its line (a save would otherwise lose it without a word); a tab is a
// blank between words.
TEST(SorvaneFrontEnd, UnknownKeywordsAndTabsAreSaid) {
  const struct {
    const char* name;
    std::string text;
    std::vector<int> said;
    float warn;
  } cases[] = {
      {"wrn.red", "TITLE x\nCELL 5 5 5 90 90 90\nSPGR P 1\nWRN 0.5\nHKLT 3\n", {4, 5}, 0.25f},
      {"tabs.red", "TITLE\tx\nCELL\t5 5 5\t90 90 90\nSPGR\tP 1\nWARN\t0.5\n! WRN\n\n", {}, 0.5f},
      {"twin.red",
       "TITLE x\nCELL 5 5 5 90 90 90\nSPGR P 1\nTWIN\nTWIN_nam law\nTWIN_typ\t2\nTWIN_end\nWARN 0.5\n", {}, 0.5f},
  };
  for (const auto& c : cases) {
    data_param::front_state s;
    std::string console;
    unit_capture_stdout(&console);
    const std::string path = write_file(c.name, c.text);
    const int got = data_param::read_sorvane_file(path, s);
    unit_capture_stdout(nullptr);
    ASSERT_EQ(got, 0) << c.name << console;
    // ASSERT, because the loop below indexes the warnings by the size of the expected list.
    ASSERT_EQ(s.warnings.size(), c.said.size()) << c.name;
    // rfind from position 0 that returns 0 means the warning begins with this text, so the line
    // number and path must stand at its start.
    for (std::size_t k = 0; k < c.said.size(); ++k)
      EXPECT_EQ(s.warnings[k].rfind("Line " + std::to_string(c.said[k]) + " of the file " + path + ": ", 0), 0u)
          << c.name << ": " << s.warnings[k];
    // Without a WARN line the flag is false and the test itself puts in the default of 0.25; this
    // shows that the misspelt WRN was not taken as a value.
    EXPECT_FLOAT_EQ(s.warn_known ? s.warn : 0.25f, c.warn) << c.name;
    EXPECT_EQ(std::string(s.spg.trimmed()), "P 1") << c.name;
  }
}

// ---- readers ----

TEST(SorvaneReaders, EndsAndKeepRules) {
  // Kind 0 stops at 0 0 0 even when records follow.
  auto a = run(head + cubic + "SPGR P 1\nHKL_T 0\n", "   1   0   0   10.00    1.00\n   0   0   0    0.00    0.00\n   2   0   0   10.00    1.00\n");
  // The record 0 0 0 ends the file and is not counted, and (2 0 0) behind it is not read.
  EXPECT_EQ(a.t.n, 1);
  // Kind 2: a last observation without its second line is kept.
  auto b = run(head + "SPGR P 1\nHKL_T 2\n",
               "     1  1.000  0.000  0.000     10.00      1.00    1.00    2.00    3.00\nx\n"
               "     2  2.000  0.000  0.000     20.00      1.00    1.00    2.00    3.00\n");
  EXPECT_EQ(b.t.n, 2);
  EXPECT_FLOAT_EQ(b.t.slot[0], 0.0f);  // no cell: kind 2 keeps 0
  // Kind 4 stops at numor 0.
  auto c = run(head + "SPGR P 1\nHKL_T 4\n",
               "     1   1   0   0     10.00      1.00   12.00    1.00    2.00    3.00\n"
               "     0   2   0   0     10.00      1.00   13.00    1.00    2.00    3.00\n");
  EXPECT_EQ(c.t.n, 1);
  EXPECT_FLOAT_EQ(c.t.slot[0], 12.0f);  // the file's angle without a cell
  // A non-integer free-format record is dropped with a message, kept with a k vector.
  auto d = run(head + cubic + "SPGR P 1\n", "1.5 0 0 10 1\n1 0 0 10 1\n");
  EXPECT_EQ(d.t.n, 1);
  EXPECT_NE(d.console.find(" => Removed reflection (non-integer):    1.500   0.000   0.000"), std::string::npos);
  auto e = run(head + cubic + "SPGR P 1\nKVEC 0.5 0 0\n", "1.5 0 0 10 1\n1 0 0 10 1\n");
  // With a propagation vector a fractional index may be a satellite, so both records stay, and
  // real_indices tells that the table holds indices that need not be integers.
  EXPECT_EQ(e.t.n, 2);
  EXPECT_TRUE(e.job->real_indices);
}

// An intensity or deviation that is NaN or infinite stops the run naming the
// file and line: never merged into the statistics.
TEST(SorvaneReaders, ValuesThatAreNoNumbersStopTheRun) {
  const std::string body = head + cubic + "SPGR P 1\n";
  // 1e39 is a proper decimal number but above the largest float, about 3.4e38, so it becomes
  // infinite when stored. The last entry shows that an index is checked like an intensity or
  // deviation.
  for (const char* bad : {"1 1 0 nan 1", "1 1 0 10 inf", "1 1 0 1e39 1", "nan 1 0 10 1"}) {
    SCOPED_TRACE(bad);
    auto x = run(body, std::string("1 0 0 10 1\n") + bad + "\n2 0 0 10 1\n");
    EXPECT_EQ(x.status, read_status::stop);
    EXPECT_NE(x.console.find(" => A value that is not a number (NaN or infinite) in line 2 of the file refl.hkl: "
                             "the run stops"),
              std::string::npos)
        << x.console;
  }
}

TEST(SorvaneReaders, NonIntegerIndicesByKind) {
  // One record with h = 1.5 and two integral ones, in each kind with real indices.
  struct {
    // The layout of the records depends on the kind, so each case spells the same three
    // reflections in its own form. Kind 2 takes two lines for an observation, hence the extra line
    // with x.
    int kind;
    std::string a, b, c;  // 1.5 0 0, 1 0 0, 2 0 0
  } cases[] = {
      {1, "1.5 0 0 10 1", "1 0 0 10 1", "2 0 0 10 1"},
      {2, "     1  1.500  0.000  0.000     10.00      1.00    1.00    2.00    3.00\nx",
       "     2  1.000  0.000  0.000     10.00      1.00    1.00    2.00    3.00\nx",
       "     3  2.000  0.000  0.000     10.00      1.00    1.00    2.00    3.00\nx"},
      {5, "     1  1.50  0.00  0.00      10   1   12.00    1.00    2.00    3.00",
       "     2  1.00  0.00  0.00      10   1   12.00    1.00    2.00    3.00",
       "     3  2.00  0.00  0.00      10   1   12.00    1.00    2.00    3.00"},
      {6, "   1  1.50  0.00  0.00     10.00      1.00   12.00    1.00    2.00    3.00",
       "   2  1.00  0.00  0.00     10.00      1.00   12.00    1.00    2.00    3.00",
       "   3  2.00  0.00  0.00     10.00      1.00   12.00    1.00    2.00    3.00"},
      {8, "       1   1.500   0.000   0.000  10.000  20.000   5.000      1.10      0.01",
       "       2   1.000   0.000   0.000  10.000  20.000   5.000      1.10      0.01",
       "       3   2.000   0.000   0.000  10.000  20.000   5.000      1.10      0.01"},
  };
  for (const auto& c : cases) {
    const std::string refl = c.a + "\n" + c.b + "\n" + c.c + "\n";
    const std::string body = head + cubic + "SPGR P 1\nHKL_T " + std::to_string(c.kind) + "\n";
    auto plain = run(body, refl);
    EXPECT_EQ(plain.t.n, 2) << c.kind;
    EXPECT_NE(plain.console.find(" => Removed reflection (non-integer): "), std::string::npos) << c.kind;
    auto kv = run(body + "KVEC 0.5 0 0\n", refl);
    EXPECT_EQ(kv.t.n, c.kind == 8 ? 2 : 3) << c.kind;  // kept as satellites, except flipping ratios
    // Doubling h turns 1.5 into 3. The reader therefore can't drop fractional indices when TRANSF
    // is given, since the transformation comes only after reading and sorting.
    auto tr = run(body + "TRANSF 2 0 0 0 1 0 0 0 1\n", refl);
    EXPECT_EQ(tr.t.n, 3) << c.kind;  // a transformation may make it integral
  }
}

TEST(SorvaneReaders, WhatEachKindNeeds) {
  const char* cell_only = "CELL 5 5 5 90 90 90\n";
  const char* wave_only = "WAVE 1.0\n";
  for (int kind = 0; kind <= 8; ++kind) {
    const bool needs_cell = kind == 0 || kind == 1 || kind == 7 || kind == 8;
    const bool needs_wave = kind == 0 || kind == 1 || kind == 8;
    const std::string base = head + "SPGR P 1\nHKL_T " + std::to_string(kind) + "\n";
    // The reflection text is empty, so a stop can come only from the missing cell or wavelength,
    // not from a record. Here the wavelength is given and the cell is not; the next run has it the
    // other way round.
    auto a = run(base + wave_only, "");
    EXPECT_EQ(a.status == read_status::stop, needs_cell) << kind;
    auto b = run(base + cell_only, "");
    EXPECT_EQ(b.status == read_status::stop, needs_wave) << kind;
  }
  // A kind just outside 0 to 8 on either side gives an empty label instead of reading beyond the
  // list.
  EXPECT_EQ(kind_label(-1), "");
  EXPECT_EQ(kind_label(9), "");
  EXPECT_EQ(kind_label(0), "h, k, l, F^2, sigma(F^2) (Shelx Format) ");
}

TEST(SorvaneReaders, IntensityAndSigmaFloors) {
  // Intensity 0: 1.0E-4 in kinds 0, 1, 7; 0.001 in the others. A sigma of 0 in
  // kind 4 becomes sqrt(|I|), at least 0.004, instead of 0.004 alone.
  auto a = run(head + cubic + "SPGR P 1\nHKL_T 1\n", "1 0 0 0 1\n2 0 0 25 0\n");
  ASSERT_EQ(a.t.n, 2);
  EXPECT_FLOAT_EQ(a.t.intensity[0], 1.0e-4f);
  // A sigma of 0 is replaced by the square root of the intensity, and the root of 25 is 5.
  EXPECT_FLOAT_EQ(a.t.sigma[1], 5.0f);
  auto b = run(head + "SPGR P 1\nHKL_T 4\n",
               "     1   1   0   0      0.00      1.00   12.00    1.00    2.00    3.00\n"
               "     2   2   0   0     16.00      0.00   13.00    1.00    2.00    3.00\n"
               "     3   3   0   0      0.00      0.00   14.00    1.00    2.00    3.00\n");
  ASSERT_EQ(b.t.n, 3);
  EXPECT_FLOAT_EQ(b.t.intensity[0], 0.001f);
  EXPECT_FLOAT_EQ(b.t.sigma[1], 4.0f);
  // Both values of this record are 0. The root is taken of the intensity as read and then raised
  // to 0.004; the root of the raised intensity 0.001 would be about 0.032.
  EXPECT_FLOAT_EQ(b.t.sigma[2], 0.004f);
}

TEST(SorvaneReaders, RequirementsAndCapacities) {
  auto a = run(head + "SPGR P 1\nHKL_T 1\n", "1 0 0 1 1\n");
  EXPECT_EQ(a.status, read_status::stop);
  // The whole text is compared, so the missing cell is the only message. The wavelength is missing
  // as well, but the run stops at the cell first.
  EXPECT_EQ(a.console, " => UNIT CELL not GIVEN! Modify your input file.\n");
  auto b = run(head + "CELL 5 5 5 90 90 90\nSPGR P 1\nHKL_T 8\n", "");
  EXPECT_EQ(b.console, " => WAVELENGTH not GIVEN! Modify your input file.\n");
  // The file announces eight vectors and then ends. The count alone is enough to stop the run,
  // with 7 as the largest number accepted.
  auto c = run(head + "CELL 5 5 5 90 90 90\nSPGR P 1\nHKL_T 7\nKVEC 0.5 0 0\n", "(3i4,i4,2f8.2,i4,4f8.3)\nh\n8\n");
  EXPECT_EQ(c.status, read_status::stop);
  EXPECT_NE(c.console.find("More than 7 propagation vectors"), std::string::npos);
  // Kind outside 0-8 reads nothing.
  auto d = run(head + "SPGR P 1\nHKL_T 9\n", "1 0 0 1 1\n");
  EXPECT_EQ(d.t.n, 0);
}

TEST(SorvaneReaders, OwnLayoutsOfKinds3And7) {
  auto a = run(head + "CELL 5 5 5 90 90 90\nWAVE 9\nSPGR P 1\nHKL_T 3\n",
               "title\n(3i4,2F14.4,i5,4f8.2)\n  1.54060   0   0\n"
               "   1   0   0       10.0000        1.0000    1   20.00    1.00    2.00    3.00 <- Dubious reflection\n");
  ASSERT_EQ(a.t.n, 1);
  EXPECT_FLOAT_EQ(a.job->lambda, 1.5406f);  // line 3 replaces WAVE
  // With a cell the angle is calculated, not taken from the 20.00 in the record. For (1 0 0) with
  // d = 5 and the wavelength 1.5406, sin(theta) is 1.5406 / 10, which gives about 17.7 degrees for
  // 2 theta.
  EXPECT_NEAR(a.t.slot[0], 2 * std::asin(1.5406 / 10) * 180 / M_PI, 1e-3);
  auto b = run(head + "CELL 5 5 5 90 90 90\nSPGR P 1\nHKL_T 7\nKVEC 0.5 0 0\n",
               "# comment\n(3i4,i4,2f8.2,i4,4f8.3)\nline after the format\n1\n1 0.0 0.25 0.0\n"
               "   1   0   0   1   10.00    1.00   1   1.000  90.000   0.100   0.200\n"
               "! inside\n   1   0   0   0   12.00    1.00   1   1.000  90.000   0.100   0.200\n");
  ASSERT_EQ(b.t.n, 2);
  // The header keeps the lines that are no records as they stand, in file order, even the comment
  // found between two records.
  EXPECT_EQ(b.t.int_header,
            "# comment\n(3i4,i4,2f8.2,i4,4f8.3)\nline after the format\n1\n1 0.0 0.25 0.0\n! inside\n");
  EXPECT_EQ(b.t.record_format, "(3i4,i4,2f8.2,i4,4f8.3)");
  // Stored indices h + k_i; the slot is sin(theta)/lambda.
  std::vector<float> ks = {b.t.h[0][1], b.t.h[1][1]};
  // Sorted so that the check does not depend on the order of the two records in the table. The
  // vector index 1 of the first record adds 0.25 to k, the index 0 of the second adds nothing.
  std::sort(ks.begin(), ks.end());
  EXPECT_FLOAT_EQ(ks[0], 0.0f);
  EXPECT_FLOAT_EQ(ks[1], 0.25f);
  // Tells the two possible units apart: sin(theta)/lambda is about 0.1 for these reflections,
  // while an angle in degrees would be above 0.5.
  EXPECT_LT(b.t.slot[1], 0.5f);
}

TEST(SorvaneReaders, SortAndTransformation) {
  // The matrix swaps h and k. The sort sees (1 0 0), (0 2 0), (3 0 0), and only then do these
  // become (0 1 0), (2 0 0), (0 3 0).
  auto a = run(head + cubic + "SPGR P 1\nTRANSF 0 1 0 1 0 0 0 0 1\n", "3 0 0 30 1\n1 0 0 10 1\n0 2 0 20 1\n");
  ASSERT_EQ(a.t.n, 3);
  EXPECT_LT(a.t.slot[0], a.t.slot[1]);
  EXPECT_LT(a.t.slot[1], a.t.slot[2]);
  // Indices transformed once, after sorting: (1 0 0) -> (0 1 0).
  EXPECT_FLOAT_EQ(a.t.h[0][1], 1.0f);
  // The intensity has to move with its indices during the sort: 10 belongs to the reflection that
  // stood second in the file.
  EXPECT_FLOAT_EQ(a.t.intensity[0], 10.0f);
  EXPECT_FLOAT_EQ(a.t.h[1][0], 2.0f);
}

// ---- merging ----

TEST(SorvaneMerge, GroupsMeansAndSigmas) {
  // P -1: (1 0 0) and (-1 0 0) merge; one observation gets its own sigma.
  auto a = run(head + cubic + "SPGR P -1\n", "1 0 0 100 10\n-1 0 0 110 5\n0 0 3 50 2\n");
  ASSERT_EQ(a.r.groups.size(), 2u);
  const merged_group& g = a.r.groups[0];
  EXPECT_EQ(g.count, 2);
  // Weights are 1 / sigma^2, here 0.01 and 0.04, so the mean is (1 + 4.4) / 0.05 = 108, nearer to
  // the more precise value.
  const double w1 = 1 / 100.0, w2 = 1 / 25.0;
  const double mean = (w1 * 100 + w2 * 110) / (w1 + w2);
  EXPECT_NEAR(g.mean, mean, 1e-4);
  const double spread = std::sqrt((w1 * (mean - 100) * (mean - 100) + w2 * (mean - 110) * (mean - 110)) / (w1 + w2));
  // The spread about the mean is 4, from the square root of (0.01 * 64 + 0.04 * 4) / 0.05. The
  // group takes the larger of the spread and the mean sigma, so 7.5 wins here.
  EXPECT_NEAR(g.sigma, std::max(spread, 7.5), 1e-4);  // mean sigma of the members, 7.5
  EXPECT_FLOAT_EQ(a.r.groups[1].sigma, 2.0f);
  // Counts observations and not groups: the two members of the first group, without the single (0
  // 0 3).
  EXPECT_EQ(a.r.n_with_equivalents, 2);
  // The deviations 8 and 2 over the sum 210 give about 4.76 %. The single observation enters
  // neither sum, as it has nothing to be compared with.
  EXPECT_NEAR(a.r.r_internal, 100 * (std::fabs(mean - 100) + std::fabs(mean - 110)) / 210, 1e-4);
}

TEST(SorvaneMerge, SigmaIgnoresObservationsBetweenMembers) {
  // Between the two members of (1 0 0) lies an unrelated observation with a
  // large sigma; the group's sigma is the mean of its own members'.
  auto a = run(head + "SPGR P -1\nHKL_T 4\n",
               "     1   1   0   0    100.00      2.00   10.00    1.00    2.00    3.00\n"
               "     2   0   1   0    100.00    500.00   10.05    1.00    2.00    3.00\n"
               "     3  -1   0   0    100.00      4.00   10.10    1.00    2.00    3.00\n");
  ASSERT_EQ(a.r.groups.size(), 2u);
  EXPECT_EQ(a.r.groups[0].first, 1);
  // first and last only bound the range in the table, counted from 1. Observation 2 lies inside it
  // without being a member, so code that needs the members must not walk from first to last.
  EXPECT_EQ(a.r.groups[0].last, 3);
  // (2 + 4) / 2 = 3. With the observation in between, the mean sigma would be about 169.
  EXPECT_FLOAT_EQ(a.r.groups[0].sigma, 3.0f);
}

TEST(SorvaneMerge, WindowFriedelAndDubious) {
  const std::string obs = "     1   1   0   0    100.00      2.00   10.00    1.00    2.00    3.00\n"
                          "     2  -1   0   0    130.00      2.00   10.25    1.00    2.00    3.00\n";
  EXPECT_EQ(run(head + "SPGR P -1\nHKL_T 4\n", obs).r.groups.size(), 2u);  // 0.25 apart
  const std::string near = "     1   1   0   0    100.00      2.00   10.00    1.00    2.00    3.00\n"
                           "     2  -1   0   0    160.00      2.00   10.15    1.00    2.00    3.00\n";
  // P 1 has no inversion of its own, so the pair merges only because Friedel's law is in force
  // unless NFRDL is given.
  EXPECT_EQ(run(head + "SPGR P 1\nHKL_T 4\n", near).r.groups.size(), 1u);       // Friedel law
  EXPECT_EQ(run(head + "SPGR P 1\nNFRDL\nHKL_T 4\n", near).r.groups.size(), 2u);  // no Friedel law
  // 100 and 160: 23 % from the mean 130; dubious at 0.2, not at 0.5.
  EXPECT_TRUE(run(head + "SPGR P -1\nHKL_T 4\nWARN 0.2\n", near).r.groups[0].dubious);
  EXPECT_FALSE(run(head + "SPGR P -1\nHKL_T 4\nWARN 0.5\n", near).r.groups[0].dubious);
  // Without WARN the limit is 0.25, just above the deviation of 30 / 130 = 0.23.
  EXPECT_FALSE(run(head + "SPGR P -1\nHKL_T 4\n", near).r.groups[0].dubious);
}

TEST(SorvaneMerge, ProgressEveryStepObservations) {
  std::string refl;
  // 250 is no multiple of 100, so the last 50 observations must pass without a progress line. The
  // index k = 1 keeps 0 0 0 out of the data.
  for (int i = 1; i <= 250; ++i) refl += std::to_string(i % 7) + " 1 0 10 1\n";
  auto a = run(head + cubic + "SPGR P 1\n", refl);
  sorvane_job& job = *a.job;
  std::string console;
  merge_result r;
  unit_capture_stdout(&console);
  // Merges the table of run() a second time, into a fresh result and with the default arguments,
  // so that only the lines of this call are captured.
  merge_reflections(job, a.t, r);
  unit_capture_stdout(nullptr);
  EXPECT_EQ(console, "=> Reflection:       100\n=> Reflection:       200\n");
}

TEST(SorvaneMerge, AbsencesAreRejected) {
  std::string rej;
  auto a = run(head + cubic + "SPGR P 21/c\n", "0 1 0 10 1\n0 2 0 20 1\n1 0 1 5 1\n1 0 2 7 1\n");
  // In P 21/c the reflections 0 k 0 with odd k and h 0 l with odd l are absent, so (0 1 0) and (1
  // 0 1) are rejected. The other two are not equivalent to each other and form a group each.
  ASSERT_EQ(a.r.rejected.size(), 2u);
  EXPECT_EQ(a.r.groups.size(), 2u);
}

TEST(SorvaneMerge, AMemberStaysInItsFirstGroup) {
  // Kind 7: observation 3 lies within 0.2 of both heads 1 and 2, whose
  // wavelengths differ too much for them to merge; it belongs to group 1 only.
  auto a = run(head + "CELL 5 5 5 90 90 90\nSPGR P -1\nHKL_T 7\n",
               "(3i4,2f8.2,i4,4f8.3)\nline\n"
               "   1   0   0   10.00    1.00   1   1.000  90.000   0.100   0.200\n"
               "  -1   0   0   20.00    1.00   1   1.150  90.000   0.100   0.200\n"
               "   1   0   0   30.00    1.00   1   1.080  90.000   0.100   0.200\n");
  ASSERT_EQ(a.r.groups.size(), 2u);
  // The wavelength 1.080 is 0.08 from the first and 0.07 from the second observation, which are
  // 0.15 apart. Counted in both groups, the third observation would make this sum 4.
  EXPECT_EQ(a.r.groups[0].count + a.r.groups[1].count, 3);
  EXPECT_EQ(a.r.n_with_equivalents, 2);
}

TEST(SorvaneMerge, ClassKeysGiveThePlainScan) {
  // Random redundant data in groups of every family: the key scan and the
  // operator test on each pair give the same groups in the same order.
  const char* groups[] = {"P 1", "P -1", "P 21/c", "C 2/c", "P n m a", "P 21 21 21", "I 41/a", "P 4/n b m",
                          "R -3", "R 3:R", "R -3 C:R", "P 3 1 2", "P 63/m", "P 6 2 2", "F d -3 m", "I a -3", "P 21 3"};
  // A fixed seed, so a failure comes back with the same data on the next run.
  std::mt19937 rng(5);
  // Indices from -4 to 4 allow 729 triples. With 400 draws, repeated and equivalent reflections
  // occur often enough to form groups with several members.
  std::uniform_int_distribution<int> hd(-4, 4);
  for (const char* symbol : groups) {
    for (bool friedel : {true, false}) {
      std::string refl;
      for (int i = 0; i < 400; ++i)
        refl += std::to_string(hd(rng)) + " " + std::to_string(hd(rng)) + " " + std::to_string(hd(rng)) + " " +
                std::to_string(10 + i % 37) + " 1\n";
      // One cell with equal edges and right angles serves all symbols, the trigonal and hexagonal
      // ones too. That is enough here because the test compares two scans of the same table and
      // not the groups with known answers.
      const std::string body = head + "CELL 8 8 8 90 90 90\nWAVE 0.7\nSPGR " + symbol + "\n" + (friedel ? "" : "NFRDL\n");
      auto a = run(body, refl, merge_scan::keys);
      auto b = run(body, refl, merge_scan::pairs);
      ASSERT_EQ(a.r.groups.size(), b.r.groups.size()) << symbol;
      EXPECT_EQ(a.r.members, b.r.members) << symbol;
      EXPECT_EQ(a.r.rejected, b.r.rejected) << symbol;
      // Exact equality is right, because both scans list the same members in the same order and so
      // add the same numbers in the same sequence.
      for (std::size_t g = 0; g < a.r.groups.size(); ++g) EXPECT_EQ(a.r.groups[g].mean, b.r.groups[g].mean);
    }
  }
}

TEST(SorvaneMerge, SatellitesNeverMergeWithFundamentals) {
  // (0.5 0 0) + k with k = (0.5 0 0) is integral only through its arm.
  auto a = run(head + cubic + "SPGR P -1\nKVEC 0.3 0 0\n", "1 0 0 10 1\n1.3 0 0 5 1\n0.7 0 0 6 1\n-1.3 0 0 7 1\n");
  for (const auto& g : a.r.groups) {
    bool sat = false, fund = false;
    // The members of a group lie between its own start and the start of the next group. The
    // position comes from the address of g, so g must stay a reference; with a copy the
    // subtraction would have no meaning.
    for (int p = a.r.member_start[&g - &a.r.groups[0]]; p < a.r.member_start[&g - &a.r.groups[0] + 1]; ++p) {
      // Member numbers count from 1, the table from 0.
      const vec3f h = a.t.h[static_cast<std::size_t>(a.r.members[static_cast<std::size_t>(p)] - 1)];
      (zbelongv(h) ? fund : sat) = true;
    }
    EXPECT_FALSE(sat && fund);
  }
  int arm;
  vec3i H;
  // Uses the job filled by run(), where k_star has already been called. 1.3 is 1 + 0.3 and belongs
  // to the first arm.
  classify_satellite(*a.job, vec3f{{1.3f, 0, 0}}, arm, H);
  EXPECT_EQ(arm, 1);
  EXPECT_EQ(H, (vec3i{{1, 0, 0}}));
  // 0.7 is 1 - 0.3, so it belongs to the second arm of the same reflection (1 0 0) and not to (0 0
  // 0).
  classify_satellite(*a.job, vec3f{{0.7f, 0, 0}}, arm, H);
  EXPECT_EQ(arm, 2);
  EXPECT_EQ(H, (vec3i{{1, 0, 0}}));
}

TEST(SorvaneMerge, DomainAveraging) {
  sorvane_job job;
  // Built by hand, without a control file or a space group, so that each condition can be switched
  // by itself.
  job.domain = job.kvec_given = true;
  job.gk.num_arms = 4;
  job.gk.minus_k_equiv = false;
  EXPECT_TRUE(domain_averaging_applies(job));
  job.gk.minus_k_equiv = true;
  EXPECT_FALSE(domain_averaging_applies(job));  // the star output is written then
  observation_table t;
  t.resize(4);
  // One value for each group head below. The fourth group has the same arm and indices as the
  // first, and only its distance 10.6 - 10.0 = 0.6 keeps it apart.
  t.slot = {10.0f, 10.1f, 10.3f, 10.6f};
  merge_result r;
  auto grp = [](int head, int arm, float mean, float sigma) {
    merged_group g;
    g.head = head;
    g.arm = arm;
    g.H = vec3i{{1, 0, 0}};
    g.mean = mean;
    g.sigma = sigma;
    return g;
  };
  // Arms 1, 2 -> domain 1; 3, 4 -> domain 2; group 4 lies outside the 0.4 window.
  r.groups = {grp(1, 1, 10, 1), grp(2, 2, 14, 3), grp(3, 3, 20, 2), grp(4, 1, 30, 1)};
  const auto sets = domain_average(job, t, r);
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_EQ(sets[0].count, 2);
  EXPECT_EQ(sets[0].arm, 1);
  // The means 10 and 14 are added to 24, not averaged; the two factors of 2 cancel here.
  EXPECT_FLOAT_EQ(sets[0].intensity, (10 + 14) * 2 / 2.0f);
  EXPECT_FLOAT_EQ(sets[0].sigma, (1 + 3) * 2 / 2.0f);
  // The two means lie 2 on either side of 12, so the deviations sum to 4, and 100 * 4 / 24 is
  // about 16.7.
  EXPECT_FLOAT_EQ(sets[0].r, 100 * (2 * 4 / 2.0f) / 24.0f);
  // In a set this field holds the domain: the group had arm 3, which belongs to domain 2.
  EXPECT_EQ(sets[1].arm, 2);
  EXPECT_EQ(sets[2].first_group, 4);
}

// ---- twin laws ----

namespace {
// The block starts behind the TWIN line. The result of the read and its messages are dropped, so a
// test learns of a failure only from law.complete or from the calls that follow.
twin_mod::twin_law law_of(const std::string& block) {
  twin_mod::twin_law law;
  std::string out;
  unit_capture_stdout(&out);
  auto in = lines_of(block);
  twin_mod::read_twinlaw(law, in);
  unit_capture_stdout(nullptr);
  return law;
}
}  // namespace

TEST(SorvaneTwin, TypeOneHalfIdentity) {
  set_epsg(0.01f);
  auto law = law_of("TWIN_typ 1\nTWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5\nTWIN_end\n");
  std::string listing;
  unit_capture_stdout(&listing);
  // This call does more than list: it also readies the matrices, and matrices_ready stays false
  // where it refuses a law. For this reason it comes before get_domain_contrib in these tests.
  ASSERT_TRUE(twin_mod::write_twinlaw(law, unit_stdout));
  unit_capture_stdout(nullptr);
  // The listing reports 0.001 although 0.01 was set above, so later code can't count on the
  // earlier tolerance.
  EXPECT_NE(listing.find(" => Epsilon for real/integer comparisons set to:  0.001\n"), std::string::npos);
  EXPECT_NE(listing.find(" => Matrices for domain Number:   1\n            0.50000   0.00000   0.00000        2.00000"),
            std::string::npos);
  std::array<vec3f, 24> hd;
  std::array<int, 24> ic;
  twin_mod::get_domain_contrib(law, vec3f{{2, 4, 6}}, hd, ic);
  // Half of (2 4 6) is (1 2 3), all integers, so the domain contributes. Half of (1 2 3), tried
  // next, is (0.5 1 1.5) and gives 0.
  EXPECT_EQ(ic[0], 1);
  EXPECT_EQ(hd[0], (vec3f{{1, 2, 3}}));
  twin_mod::get_domain_contrib(law, vec3f{{1, 2, 3}}, hd, ic);
  EXPECT_EQ(ic[0], 0);
}

TEST(SorvaneTwin, DomainsOneAndThreeOfThree) {
  set_epsg(0.01f);
  auto law = law_of("TWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5\n"
                    "TWIN_mat 1 0 0 0 -1 0 0 0 -1\nTWIN_spg P 21/c\n");
  // The block has no TWIN_end; the end of the text completes the law as well.
  ASSERT_TRUE(law.complete);
  std::string listing;
  unit_capture_stdout(&listing);
  twin_mod::write_twinlaw(law, unit_stdout);
  unit_capture_stdout(nullptr);
  std::array<vec3f, 24> hd;
  std::array<int, 24> ic;
  twin_mod::get_domain_contrib(law, vec3f{{1, 2, 3}}, hd, ic);
  EXPECT_EQ(ic[0], 1);
  EXPECT_EQ(ic[1], 0);
  EXPECT_EQ(ic[2], 1);
  EXPECT_EQ(hd[2], (vec3f{{1, -2, -3}}));
  space_group g;
  set_spacegroup("P 21/c", g);
  twin_mod::get_domain_contrib(law, vec3f{{0, 1, 0}}, hd, ic, nullptr, &g);
  // The first domain has the identity matrix, so (0 1 0) itself is tested against the group. The
  // code then has three values: 1 contributes, 0 is no integer reflection and -1 is a systematic
  // absence.
  EXPECT_EQ(ic[0], -1);  // (0 1 0) is absent in P 21/c
}

TEST(SorvaneTwin, TypesTwoAndThree) {
  set_epsg(0.01f);
  auto law = law_of("TWIN_typ 2\nTWIN_mat 2 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 2 0 0 0 0 1\nTWIN_end\n");
  auto law3 = law_of("TWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_mat 0 1 0 -1 0 0 0 0 1\nTWIN_end\n");
  // A copy made before the refused call, so the call with a cell starts from the law as it was
  // read.
  auto law3b = law3;
  std::string listing;
  unit_capture_stdout(&listing);
  ASSERT_TRUE(twin_mod::write_twinlaw(law, unit_stdout));
  std::array<vec3f, 24> hd;
  std::array<int, 24> ic;
  twin_mod::get_domain_contrib(law, vec3f{{1, 3, 0}}, hd, ic);
  EXPECT_EQ(ic[0], 1);  // domain 1 keeps the observed indices
  EXPECT_EQ(hd[0], (vec3f{{1, 3, 0}}));
  // Type 3 needs a cell; with one, identical axes give the identity.
  EXPECT_FALSE(twin_mod::write_twinlaw(law3, unit_stdout));
  EXPECT_FALSE(law3.matrices_ready);
  crystal_cell cell;
  set_crystal_cell(vec3f{{5, 5, 7}}, vec3f{{90, 90, 90}}, cell);
  EXPECT_TRUE(twin_mod::write_twinlaw(law3b, unit_stdout, &cell));
  unit_capture_stdout(nullptr);
  EXPECT_NE(listing.find(" => Error: fow TWIN_typ=3, cell must be given!"), std::string::npos);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(law3b.mat[0](i, j), i == j ? 1.0f : 0.0f, 1e-5f);
  // The second domain is turned by 90 degrees about c, which only fits because the a and b edges
  // are both 5. The sign of the swapped index is left open by the absolute value below.
  twin_mod::get_domain_contrib(law3b, vec3f{{1, 2, 3}}, hd, ic);
  EXPECT_EQ(ic[1], 1);
  EXPECT_NEAR(std::fabs(hd[1][0]), 2.0f, 1e-4f);  // the 90 degree domain swaps h and k
}

TEST(SorvaneTwin, AnglesAndNormalBeam) {
  std::string out;
  unit_capture_stdout(&out);
  const mat3f ub = mat3f::from_rows({0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.25f});
  // The vector has length 4 * 0.25 = 1, so sin(theta) = 1 * 1 / 2 and theta is 30 degrees; 2 theta
  // is then 60 and omega 30.
  const auto a = twin_mod::get_angles(ub, vec3f{{0, 4, 0}}, 1.0f);
  EXPECT_NEAR(a.two_theta, 60.0f, 1e-4f);
  EXPECT_NEAR(a.omega, 30.0f, 1e-4f);
  EXPECT_NEAR(a.phi, 90.0f, 1e-4f);
  EXPECT_NEAR(a.chi, 0.0f, 1e-4f);
  // The length is now 9 * 0.25 = 2.25, beyond the limit of 2 / lambda = 2, so no angle exists. The
  // call reports this and returns 0 for 2 theta.
  const auto b = twin_mod::get_angles(ub, vec3f{{0, 9, 0}}, 1.0f);
  unit_capture_stdout(nullptr);
  EXPECT_EQ(b.two_theta, 0.0f);
  EXPECT_NE(out.find("Reciprocal vector outside resolution sphere!"), std::string::npos);
  const vec3f z = twin_mod::z1frnb(1.0f, 90.0f, 0.0f, 0.0f);
  // For wavelength 1 and an angle of 90 degrees, the first two components agree with sin 90 = 1
  // and cos 90 - 1 = -1.
  EXPECT_NEAR(z[0], 1.0f, 1e-6f);
  EXPECT_NEAR(z[1], -1.0f, 1e-6f);
  const mat3f p = twin_mod::phi_mat(90.0f);
  // The two signs fix the sense of the rotation: the transposed matrix would turn the other way
  // and pass a test of absolute values.
  EXPECT_NEAR(p(1, 2), 1.0f, 1e-6f);
  EXPECT_NEAR(p(2, 1), -1.0f, 1e-6f);
}

// Malformed input for every reader: the seeds of the fuzz target (fuzz.sorvane
// replays them under the sanitizers).

namespace {
// TearDown runs once after the last test, so files stay in place while tests still use them.
// scratch() creates the directory if no test has done so, and the removal then has something to
// act on.
struct remove_scratch : ::testing::Environment {
  void TearDown() override { fs::remove_all(scratch()); }
};
// The variable exists for its initialiser, which registers the environment before main starts the
// tests. GoogleTest takes ownership of the object, so it must not be deleted here.
const auto* const scratch_env = ::testing::AddGlobalTestEnvironment(new remove_scratch);
}  // namespace
