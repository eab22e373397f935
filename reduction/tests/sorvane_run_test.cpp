/*
 * Runs the reduction from end to end on small jobs and compares its console text and result files
 * with literal expectations. A test writes a control file and a reflection file into a temporary
 * folder, calls sorvane_run through the folder object, then reads back the listing (.out), the
 * merged data (.int) and the rejected reflections (.rej). The working directory, the captured
 * console and the fed input belong to the whole process, so two tests must not run at once in one
 * process. The jobs cover plain, interactive, propagation-vector and twin runs, and faults that
 * must leave earlier results alone. KindDescriptions differs: it calls the text functions
 * directly.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "base/units.h"
#include "reduction/sorvane_observations.h"
#include "reduction/sorvane_run.h"

namespace fs = std::filesystem;

namespace {

// Runs in a fresh folder of its own, with the console captured and stdin fed.
struct run_folder {
  // Initialised before the constructor body changes the directory, so it holds the place to go
  // back to. A second run_folder in the same test records the first one's folder here.
  fs::path old = fs::current_path();
  fs::path dir;
  // Both strings are lent to the unit layer by address during a run. run() does not clear console,
  // so the unreadable-record test empties it before each further run.
  std::string console, input;
  // The process number keeps test processes that run side by side out of each other's folders.
  // Within a process the names must differ, as in "twin" and "twin3": the constructor deletes what
  // it finds under its name, including the folder of an object still alive.
  explicit run_folder(const std::string& name) {
    dir = fs::temp_directory_path() / ("sorvane_run_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
  }
  // Leaves the folder before deleting it, so the process is not left in a directory that no longer
  // exists. Objects of one test are destroyed in reverse order, so the directory steps back
  // through them to the starting one.
  ~run_folder() {
    fs::current_path(old);
    fs::remove_all(dir);
  }
  // Replaces an existing file. The temporary stream closes at the end of the statement, so the
  // text is on disk before a run opens it.
  void file(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
  // A missing file reads as an empty string, so comparing it with "earlier result" also fails when
  // the file was deleted.
  std::string read(const std::string& name) {
    std::ifstream f(dir / name);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // An empty arg selects the interactive mode, which takes its answers from input. Both
  // redirections are taken back before returning, so the unit layer keeps no pointer into an
  // object about to be destroyed.
  int run(const std::string& arg) {
    unit_capture_stdout(&console);
    unit_feed_stdin(&input);
    const int rc = sorvane_run(arg);
    unit_feed_stdin(nullptr);
    unit_capture_stdout(nullptr);
    return rc;
  }
};

// The banner opens both the console text and the .out listing, so the tests share one copy.
const std::string start_lines =
    "       ===============================\n"
    "       DATA REDUCTION PROGRAM: Sorvane\n"
    "       ===============================\n"
    "       Talvanor suite, data reduction of single-crystal reflection files\n"
    "       \n";

// Gives a control file that lacks just its space group: extra must supply the SPGR line, and its
// lines must end in a newline. The 10 Å cubic cell and wavelength 1 make angles easy to check: for
// (1 0 0), sin(theta) = 1/(2*10) = 0.05, so 2theta = 5.732 degrees.
std::string job_red(const std::string& extra) {
  return "Test job\nINPFIL refl.hkl\nOUTFIL job\nCELL 10 10 10 90 90 90\nWAVE 1.0\n" + extra;
}

}  // namespace

// In P 21/c, (1 0 0) and (-1 0 0) are equivalent and form one group, (0 1 0) is absent because the
// screw axis needs k even on 0k0, and (0 0 2) stands alone. Hence 4 read, 2 independent, 2 with
// equivalents and 1 rejected. The equal intensities of the pair give R = 0, and the average sigma
// is that of the two groups, (10 + 2)/2 = 6.
TEST(SorvaneRun, ConsoleListingAndRejectLines) {
  run_folder f("plain");
  f.file("job.red", job_red("SPGR P 21/c\n"));
  f.file("refl.hkl", "1 0 0 100 10\n-1 0 0 100 10\n0 1 0 5 1\n0 0 2 50 2\n");
  // Just the first word is the code, so this opens job.red; the words after it must have no
  // effect.
  ASSERT_EQ(f.run("job extra words"), 0);
  const std::string stats =
      "\n"
      " => Number of reflections read               :      4\n"
      " => Number of valid independent   reflections:      2\n"
      " => Number of obs. with equival.  reflections:      2\n"
      " => Number of rejected (absences) reflections:      1\n"
      " => R-internal for equivalent reflections (%):   0.00\n"
      " => R-weighted for equivalent reflections (%):   0.00\n"
      " => Average sigma for equivalent reflections :   6.00\n";
  EXPECT_EQ(f.console, start_lines +
                           " => Name of the input file: refl.hkl\n"
                           " => Code of the output file: job\n"
                           " => Default value of Epsilon for integer/real comparisons :   0.0100\n"
                           " => Total number of reflections read:      4\n"
                           " => Reflections ordered by ascending two-theta O.K.!\n" +
                           stats +
                           " => Program finished O.K.!, look in output files!\n"
                           "           Output  file: job.out\n"
                           "           Reflex  file: job.int\n"
                           "           Reject  file: job.rej\n"
                           "\n"
                           "  => Press <cr> to finish ....");
  const std::string out = f.read("job.out");
  // rfind with position 0 can match at the very start or not at all, which makes this a test of
  // the listing's opening lines.
  EXPECT_EQ(out.rfind(start_lines + " Control file: job.red\n Input   file: refl.hkl\n Output  file: job.out\n"
                                    " Reflex  file: job.int\n Reject  file: job.rej\n\n\n"
                                    " Format of the reflections file =>  FREE format:  h k l intens sigma \n\n"
                                    " => Number of reflections read:      4\n",
                      0),
            0u);
  EXPECT_NE(out.find(" => Input Space Group Symbol: P 21/c\n"), std::string::npos);
  EXPECT_NE(out.find("    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION\n" +
                     std::string(80, '=') +
                     "\n\n  No    h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta\n"),
            std::string::npos);
  // The reflection file gives no angle, so this 2theta is computed from the cell and the
  // wavelength.
  EXPECT_NE(out.find("       1   1   0   0                       100.000      10.000           0    5.7320\n"), std::string::npos)
      << out;
  // The summary line of the group: index, 2 equivalents, observations 1 to 2 in sorted order, then
  // mean and sigma.
  EXPECT_NE(out.find("   =>      1   0   0   2      1      2     100.000      10.000" + std::string(22, ' ') + "\n\n"),
            std::string::npos);
  EXPECT_EQ(out.substr(out.size() - stats.size()), stats);  // the same numbers as on the console
  // The absent (0 1 0) is the whole content of the reject file. Its spacing is 10 Å too, hence the
  // same 5.73.
  EXPECT_EQ(f.read("job.rej"), "   0   1   0       5.000       1.000    5.73    0.00    0.00    0.00           0\n");
  const std::string in = f.read("job.int");
  // The title of the control file heads the .int file, filled with blanks to 132 characters.
  EXPECT_EQ(in.substr(0, in.find('\n')), std::string(padded("Test job", 132)));
  EXPECT_NE(in.find("\n(3i4,2F14.4,i5,4f8.2)\n  1.00000   0   0\n"), std::string::npos);
  EXPECT_NE(in.find("\n   1   0   0      100.0000       10.0000    1    5.73    0.00    0.00    0.00" +
                    std::string(22, ' ') + "\n"),
            std::string::npos);
}

// Two faults at different stages, and neither may touch the results of an earlier run. Marker text
// stands in for those results, so a file that was emptied, rewritten or removed shows up in the
// comparison.
TEST(SorvaneRun, AFailingRunLeavesTheEarlierResults) {
  run_folder f("keep");
  for (const char* e : {".out", ".int", ".rej"}) f.file(std::string("job") + e, "earlier result\n");
  f.file("job.red", job_red("SPGR P 1\n"));
  // Two reflections are too few; the other tests show that a run with three goes through.
  f.file("refl.hkl", "1 0 0 100 10\n2 0 0 100 10\n");
  EXPECT_EQ(f.run("job"), 1);
  EXPECT_NE(f.console.find(" => The number of reflections is TOO LOW! ... there is a problem!\n"
                           " => Last read line: 2 0 0 100 10\n"),
            std::string::npos);
  // Kind 0 without a CELL line. The reflection file still holds its two records, so this message
  // also shows that the missing cell is reported before the count.
  f.file("job.red", "Test job\nINPFIL refl.hkl\nOUTFIL job\nSPGR P 1\nHKL_T 0\n");
  EXPECT_EQ(f.run("job"), 1);
  EXPECT_NE(f.console.find(" => UNIT CELL not GIVEN! Modify your input file.\n"), std::string::npos);
  for (const char* e : {".out", ".int", ".rej"}) EXPECT_EQ(f.read(std::string("job") + e), "earlier result\n");
  // No temporary listing may stay behind after a failed run either.
  EXPECT_FALSE(fs::exists(f.dir / "job.out.tmp"));
}

// Two control files that cannot be used, each with a message of its own: the empty one lacks the
// INPFIL entry, while control bytes make the other no text, reported by line number.
TEST(SorvaneRun, AControlFileThatIsEmptyOrNoTextIsNamed) {
  run_folder f("notext");
  f.file("job.red", "");
  EXPECT_EQ(f.run("job"), 1);
  EXPECT_NE(f.console.find(" => The control file job.red names no reflection file (INPFIL)\n"), std::string::npos)
      << f.console;
  f.file("job.red", "Test job\nINPFIL r\x01\x02.hkl\n");
  EXPECT_EQ(f.run("job"), 1);
  EXPECT_NE(f.console.find(" => The control file job.red is not a text file (line 2)\n"), std::string::npos)
      << f.console;
  // The offending bytes must not be echoed to the console.
  EXPECT_EQ(f.console.find("\x01"), std::string::npos);
}

// ".red" is appended even to a code that already ends in it. job.red exists here, so a run that
// accepted the full name would succeed and fail the test. The console holds nothing but the
// message, so the file is looked up before the banner is written.
TEST(SorvaneRun, TheArgumentIsACode) {
  run_folder f("code");
  f.file("job.red", job_red("SPGR P 1\n"));
  EXPECT_EQ(f.run("job.red"), 1);
  EXPECT_EQ(f.console, " => File: job.red.red not found!\n");
}

TEST(SorvaneRun, InteractiveMode) {
  run_folder f("interactive");
  // Laid out for kind 4, (i6,3i4,2f10.2,4f8.2): number, h k l, intensity, sigma and four angles.
  // Since the angles come with the data, the run can finish without a cell.
  f.file("refl.hkl", "     1   1   0   0    100.00      2.00   10.00    1.00    2.00    3.00\n"
                     "     2  -1   0   0    100.00      2.00   10.10    1.00    2.00    3.00\n"
                     "     3   0   0   1     50.00      2.00   12.00    1.00    2.00    3.00\n");
  // The answers in order: reflection file, output code, no propagation vector, no new indexation,
  // kind 4, space group, no Friedel law, and an empty line for the closing "Press <cr>". A prompt
  // added or moved in the run shifts every later answer.
  f.input = "refl.hkl\nrun1\nn\nn\n4\nP 1\nn\n\n";
  ASSERT_EQ(f.run(""), 0);
  // The prompts follow one another without line ends because the fed answers are not echoed into
  // the captured text.
  EXPECT_NE(f.console.find(start_lines + " => Give the name of the input file: "
                                         " => Give the code of the output file (xx for xx.out,xx.int): "
                                         " => Is there a propagation vector?:"
                                         " => Do you want to change the indexation?:"
                                         " => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma "
                                         "twotheta, .. -2): "),
            std::string::npos);
  EXPECT_NE(f.console.find(" => Give the symbol (H-M,Hall,number) of the space group: "
                           " => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): "),
            std::string::npos);
  // No Friedel law in P 1: (1 0 0) and (-1 0 0) stay apart.
  EXPECT_NE(f.console.find(" => Number of valid independent   reflections:      3\n"), std::string::npos);
  EXPECT_NE(f.read("run1.out").find(" Control file: interactive\n"), std::string::npos);
  // Kind 1 needs a cell, which the prompts never give.
  run_folder g("interactive1");
  g.file("refl.hkl", "1 0 0 1 1\n");
  g.input = "refl.hkl\nrun1\nn\nn\n1\n";
  EXPECT_EQ(g.run(""), 1);
  EXPECT_NE(g.console.find(" => UNIT CELL not GIVEN! Modify your input file.\n"), std::string::npos);
}

// Covers both outcomes of DOMAIN: averaging when k and -k are distinct, and the plain star when
// they are the same vector up to a lattice translation.
TEST(SorvaneRun, StarAndDomainVariants) {
  run_folder f("kvec");
  // One main reflection and two pairs of satellites at k = 0.3: 1.3 = 1 + 0.3 and 0.7 = 1 - 0.3
  // belong to H = 1, 2.3 = 2 + 0.3 and 1.7 = 2 - 0.3 to H = 2. No two share both H and arm, so the
  // count below stays at 5.
  const std::string refl = "1 0 0 100 1\n1.3 0 0 10 1\n0.7 0 0 12 1\n2.3 0 0 20 1\n1.7 0 0 24 1\n";
  f.file("refl.hkl", refl);
  f.file("job.red", job_red("SPGR P -1\nKVEC 0.3 0 0\nDOMAIN\n"));
  ASSERT_EQ(f.run("job"), 0);
  const std::string in = f.read("job.int");
  // With a propagation vector the record format gains an i5 after the indices for the number of
  // the arm, and the vectors are listed ahead of the data.
  EXPECT_NE(in.find("\n(3i4,i5,2F14.4,i5,4f8.2)\n  1.00000   0   0\n"
                    "     2  ! Number of Propagation vectors (Domain averaged: only k,-k)\n"
                    "   1    0.3000    0.0000    0.0000\n"
                    "   2   -0.3000    0.0000    0.0000\n"),
            std::string::npos)
      << in;
  EXPECT_NE(f.console.find(" => Number of domain-averaged reflections    :      5\n"), std::string::npos);
  EXPECT_NE(f.console.find(" => hkl indices will be treated as real numbers \n"), std::string::npos);
  // (1.3 0 0) = (1 0 0) + k: arm 1, H = (1 0 0); averaged over m/2 = 1 domain.
  EXPECT_NE(in.find("\n   1   0   0    1       10.0000        1.0000    1"), std::string::npos) << in;
  // k = (1/2 0 0) is equivalent to -k: the star is written, and the listing says why.
  run_folder g("star");
  // Here k and -k differ by (1 0 0), so the star has one arm: 1.5 = 1 + 0.5 and 0.5 = 0 + 0.5.
  g.file("refl.hkl", "1 0 0 100 1\n1.5 0 0 10 1\n0.5 0 0 12 1\n");
  g.file("job.red", job_red("SPGR P -1\nKVEC 0.5 0 0\nDOMAIN\n"));
  ASSERT_EQ(g.run("job"), 0);
  EXPECT_NE(g.read("job.int").find("     1  ! Number of Propagation vectors (star_k)\n   1    0.5000    0.0000    0.0000\n"),
            std::string::npos);
  EXPECT_NE(g.read("job.out").find(" => The propagation vector is equivalent to -k: no domain averaging,"),
            std::string::npos);
}

// Type 1 laws: a domain's index is its matrix times (h k l), and the domain contributes when the
// result is integer. An observation without a contributing domain goes to the reject file. The
// last job is a type 3 law that must stop.
TEST(SorvaneRun, TwinVariant) {
  run_folder f("twin");
  f.file("refl.hkl", "2 4 6 100 1\n1 2 3 50 1\n4 0 0 30 1\n");
  // One domain with half the identity matrix: (2 4 6) becomes (1 2 3) and (4 0 0) becomes (2 0 0),
  // while (1 2 3) becomes (0.5 1 1.5) and is rejected.
  f.file("job.red", job_red("SPGR P 1\nTWIN\nTWIN_nam half\nTWIN_typ 1\nTWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5\nTWIN_end\n"));
  ASSERT_EQ(f.run("job"), 0);
  const std::string in = f.read("job.int");
  EXPECT_NE(in.find("\n(3i4,2F14.4,i5,4f8.2)\n  1.00000   0   1\n"), std::string::npos);
  // The record carries the transformed index with the intensity of the observation (2 4 6).
  EXPECT_NE(in.find("\n   1   2   3      100.0000        1.0000    1"), std::string::npos) << in;
  const std::string rej = f.read("job.rej");
  EXPECT_EQ(rej,
            "\n => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:\n\n"
            "\n => Reflection:  1.00  2.00  3.00     50.00      1.00 has been rejected for the present TWIN LAW\n"
            "                Domain:  1    ->   0.50  1.00  1.50\n");
  // One reflection is rejected, so the average is its own intensity, 50.
  EXPECT_NE(f.console.find(" => Number of domain rejected reflections    :      1\n"
                           " => Average intensity of domain rejected ref.:     50.00\n"),
            std::string::npos);
  EXPECT_NE(f.console.find("\n => Indices have been transformed according to TWIN commands \n"), std::string::npos);
  // Domains 1 and 3 of three contribute: domain 3's line first.
  run_folder g("twin3");
  g.file("refl.hkl", "1 2 3 100 1\n1 0 0 10 1\n0 0 1 10 1\n");
  g.file("job.red", job_red("SPGR P 1\nTWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
                            "TWIN_mat 0.5 0 0 0 0.5 0 0 0 0.5\nTWIN_mat 1 0 0 0 -1 0 0 0 -1\nTWIN_end\n"));
  ASSERT_EQ(g.run("job"), 0);
  // Domain 2 would give (0.5 1 1.5) and drops out. Domain 3 is written with intensity -1 and sigma
  // 0; the measured values stand on the last line of the observation, that of domain 1.
  EXPECT_NE(g.read("job.int").find("\n   1  -2  -3       -1.0000        0.0000    3\n   1   2   3      100.0000        1.0000    1"),
            std::string::npos)
      << g.read("job.int");
  // Two domains, both contributing; the domains' group forbids (0 1 0) in both.
  run_folder k("twin2");
  k.file("refl.hkl", "1 2 3 100 1\n0 1 0 10 1\n0 0 2 10 1\n");
  // SPGR P 1 forbids nothing, so absences can come from TWIN_spg alone. (0 1 0) becomes (0 1 0)
  // and (0 -1 0), both with k odd, and is rejected; (0 0 2) becomes (0 0 2) and (0 0 -2), both
  // allowed.
  k.file("job.red", job_red("SPGR P 1\nTWIN\nTWIN_typ 1\nTWIN_mat 1 0 0 0 1 0 0 0 1\n"
                            "TWIN_mat 1 0 0 0 -1 0 0 0 -1\nTWIN_spg P 21/c\nTWIN_end\n"));
  ASSERT_EQ(k.run("job"), 0);
  EXPECT_NE(k.read("job.int").find("\n   1  -2  -3       -1.0000        0.0000    2\n   1   2   3      100.0000        1.0000    1"),
            std::string::npos)
      << k.read("job.int");
  EXPECT_NE(k.read("job.rej").find("                Domain:  2    ->   0.00 -1.00  0.00 Forbidden in P 21/c\n"),
            std::string::npos)
      << k.read("job.rej");
  EXPECT_NE(k.read("job.out").find("     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES\n"),
            std::string::npos);
  // A type-3 law without a cell stops the run.
  run_folder h("twin_type3");
  h.file("refl.hkl", "1 2 3 100 1\n1 0 0 10 1\n0 0 1 10 1\n");
  // Kind 4 brings its own angles and so gets past the cell check that stops kinds 0 and 1. The
  // twin law is then the step that misses the cell.
  h.file("job.red", "T\nINPFIL refl.hkl\nOUTFIL job\nSPGR P 1\nHKL_T 4\nTWIN\nTWIN_typ 3\nTWIN_mat 1 0 0 0 1 0 0 0 1\nTWIN_end\n");
  h.file("refl.hkl", "     1   1   0   0    100.00      2.00   10.00    1.00    2.00    3.00\n"
                     "     2  -1   0   0    100.00      2.00   10.10    1.00    2.00    3.00\n"
                     "     3   0   0   1     50.00      2.00   12.00    1.00    2.00    3.00\n");
  EXPECT_EQ(h.run("job"), 1);
  EXPECT_NE(h.console.find(" => Error: fow TWIN_typ=3, cell must be given!"), std::string::npos);
  // The reflections were readable, yet no .int may appear, since the fault comes before the
  // results are in place.
  EXPECT_FALSE(fs::exists(h.dir / "job.int"));
}

#include "reduction/sorvane_results.h"
#include "reduction/sorvane_texts.h"

// Guards the joining of the generated text lines: how many each kind gives, the line ends, and the
// parts of kind 7 that depend on the job.
TEST(SorvaneRun, KindDescriptions) {
  sorvane_job job;
  observation_table t;
  t.record_format = "(3i4,i4,2f8.2,i4,4f8.3)";
  // Lines per kind without the closing empty one. The table holds four entries for kind 7, but its
  // two items lines are alternatives, so 3 come out.
  const int lines[9] = {1, 1, 3, 3, 3, 3, 3, 3, 3};
  for (int k = 0; k <= 8; ++k) {
    job.kind = k;
    const std::string d = kind_description(job, t);
    EXPECT_EQ(std::count(d.begin(), d.end(), '\n'), lines[k] + 1) << k;  // and the empty line
    EXPECT_EQ(d.substr(d.size() - 2), "\n\n");
  }
  job.kind = 5;
  EXPECT_EQ(kind_description(job, t),
            " Data from WEMB4 (1 line per reflection) *.col (hkl-real)\n"
            " Format of the reflections file =>  (i6,3f6.2,f8.0,f4.0,4f8.2) \n"
            " For reading the items: Numor, h k l Int Sigma theta omega chi phi\n\n");
  job.kind = 7;
  // A propagation vector selects the items line with ivk, and the format line ends with the file's
  // own record_format.
  job.kvec_given = true;
  EXPECT_EQ(kind_description(job, t),
            " Data from SXD in format adequate for Quorvel\n"
            " Format of the reflections file => (3i4,i4,2f8.2,i4,4f8.3)\n"
            " For reading:  h k l ivk Fsqr s(Fsqr) Cod  Lambda Twotheta Absorpt. Tbar \n\n");
  // Trailing blanks are dropped and ",a" goes in before the closing parenthesis, giving the output
  // record a text field at its end.
  EXPECT_EQ(kind7_output_format("(3i4,i4,2f8.2,i4,4f8.3)  "), "(3i4,i4,2f8.2,i4,4f8.3,a)");
  // Index 0 holds the lines for type 1, so the twin type is one more than the index.
  EXPECT_EQ(sorvane_texts::twin_type_lines[0].size(), 7u);
  EXPECT_EQ(kind_label(7), "h, k, l, F^2, Sigma(F^2), Code,  Lambda, 2Theta, Absorpt, Tbar (SXD, RAL-ISIS) ");
}

// The example's job with its reflection file spoiled: a record that does not
// read stops the run naming its line and file, and no result file is written
// (the earlier ones stay as they were).
TEST(SorvaneRun, AnUnreadableRecordStopsTheRunBeforeAnyResult) {
  run_folder f("unreadable");
  // SUITE_SOURCE_DIR comes from the build. The example is read from the source tree but run from
  // copies in the temporary folder, so the originals stay unchanged.
  const std::string ex = std::string(SUITE_SOURCE_DIR) + "/examples/sorvane/";
  auto slurp = [](const std::string& p) {
    std::ifstream in(p);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string red = slurp(ex + "p21n.red");
  std::vector<std::string> hkl;
  {
    std::istringstream in(slurp(ex + "p21n.hkl"));
    for (std::string l; std::getline(in, l);) hkl.push_back(l);
  }
  // slurp gives an empty string for a missing file, so this stops the test when the example was
  // not found. It also makes bad[99] below a valid element.
  ASSERT_GT(hkl.size(), 1000u);
  auto join = [](const std::vector<std::string>& v) {
    std::string t;
    for (const std::string& l : v) t += l + "\n";
    return t;
  };
  f.file("p21n.red", red);
  f.file("p21n.hkl", join(hkl));
  // The unspoiled job has to finish first; otherwise the failures below would prove nothing about
  // the spoiled line.
  ASSERT_EQ(f.run("p21n"), 0) << f.console;
  EXPECT_NE(f.console.find("Program finished O.K.!"), std::string::npos);

  for (const char* e : {".out", ".int", ".rej"}) f.file(std::string("p21n") + e, "earlier result\n");
  // A letter in a number in the middle of the file.
  std::vector<std::string> bad = hkl;
  bad[99] = "  -3  -2  -5  2x6.74    5.10";
  f.file("p21n.hkl", join(bad));
  f.console.clear();
  EXPECT_EQ(f.run("p21n"), 1);
  EXPECT_NE(f.console.find(" => Unreadable record at line 100 of p21n.hkl: -3  -2  -5  2x6.74    5.10\n"),
            std::string::npos)
      << f.console;
  EXPECT_EQ(f.console.find("O.K.!"), std::string::npos) << f.console;
  for (const char* e : {".out", ".int", ".rej"}) EXPECT_EQ(f.read(std::string("p21n") + e), "earlier result\n");
  // A line far longer than a record is quoted up to a screen line; bytes of
  // no text are not quoted at all.
  const struct {
    // The quoting limit is 80 characters, counted after the leading blanks. "-3  -2  -5  2x6.74"
    // takes 18, which leaves 62: with 62 sevens the line is quoted whole, with 63 one is dropped
    // and " ..." is added. The last entry passes its length of 10 explicitly, because a plain
    // literal would end at its first zero byte.
    std::string line, said;
  } quoted[] = {
      {"  -3  -2  -5  2x6.74" + std::string(100000, '7'),
       " => Unreadable record at line 100 of p21n.hkl: -3  -2  -5  2x6.74" + std::string(80 - 18, '7') + " ...\n"},
      {"  -3  -2  -5  2x6.74" + std::string(62, '7'),
       " => Unreadable record at line 100 of p21n.hkl: -3  -2  -5  2x6.74" + std::string(62, '7') + "\n"},
      {"  -3  -2  -5  2x6.74" + std::string(63, '7'),
       " => Unreadable record at line 100 of p21n.hkl: -3  -2  -5  2x6.74" + std::string(62, '7') + " ...\n"},
      {std::string("\x7f\x45\x4c\x46\x02\x01\x01\0\0\0", 10), " => The file p21n.hkl is not a text file (line 100)\n"},
  };
  for (const auto& q : quoted) {
    bad = hkl;
    bad[99] = q.line;
    f.file("p21n.hkl", join(bad));
    f.console.clear();
    EXPECT_EQ(f.run("p21n"), 1);
    EXPECT_NE(f.console.find(q.said), std::string::npos) << f.console.substr(0, 2000);
    // Bounds the whole console text, so the line of more than 100000 characters cannot be echoed
    // in full by some other message.
    EXPECT_LT(f.console.size(), 20000u);
    for (const char* e : {".out", ".int", ".rej"}) EXPECT_EQ(f.read(std::string("p21n") + e), "earlier result\n");
  }

  // Fixed format: a file cut inside its last record (no line end, a line
  // shorter than the one before) names the last line.
  bad = hkl;
  while (!bad.empty() && bad.back().find_first_not_of(" 0.") == std::string::npos) bad.pop_back();
  // The loop above dropped closing lines made of nothing but blanks, zeros and points, such as an
  // end mark, so the last line is now a real record.
  ASSERT_GT(bad.size(), 100u);
  // In (3i4,2f8.2) the indices take 12 columns and the intensity columns 13 to 20. Cutting at 18
  // ends the line inside the intensity, where the remaining digits could still pass for a number.
  bad.back() = bad.back().substr(0, 18);
  std::string cut_text = join(bad);
  // join ends every line with a newline; taking off the last one makes the file stop in
  // mid-record.
  cut_text.pop_back();
  f.file("p21n.hkl", cut_text);
  f.console.clear();
  EXPECT_EQ(f.run("p21n"), 1);
  EXPECT_NE(f.console.find(" => Unreadable record at line " + std::to_string(bad.size()) + " of p21n.hkl: "),
            std::string::npos)
      << f.console;
  for (const char* e : {".out", ".int", ".rej"}) EXPECT_EQ(f.read(std::string("p21n") + e), "earlier result\n");
  // The same file with its last line whole but no line end reads.
  bad = hkl;
  while (!bad.empty() && bad.back().find_first_not_of(" 0.") == std::string::npos) bad.pop_back();
  cut_text = join(bad);
  cut_text.pop_back();
  f.file("p21n.hkl", cut_text);
  f.console.clear();
  // Together with the cut file above, this shows that a missing line end alone is no fault.
  EXPECT_EQ(f.run("p21n"), 0) << f.console;
  // The successful run replaced the results, so the markers are put back.
  for (const char* e : {".out", ".int", ".rej"}) f.file(std::string("p21n") + e, "earlier result\n");
  // A cut that leaves "   0" of the last record: blank fields read as 0, but
  // that is no 0 0 0 end mark; the whole end mark with no line end is one.
  for (const bool whole : {false, true}) {
    bad = hkl;
    while (!bad.empty() && bad.back().find_first_not_of(" 0.") == std::string::npos) bad.pop_back();
    // "   0" fills just the h field, and the blank k and l would read as 0 as well. Taking that
    // for the end mark would hide a record that was cut off, so the run must refuse it; the 12
    // characters of "   0   0   0" are accepted.
    bad.push_back(whole ? "   0   0   0" : "   0");
    cut_text = join(bad);
    cut_text.pop_back();
    f.file("p21n.hkl", cut_text);
    f.console.clear();
    if (whole) {
      EXPECT_EQ(f.run("p21n"), 0) << f.console;
    } else {
      EXPECT_EQ(f.run("p21n"), 1);
      // The added line is the last one, so bad.size() is its line number. Without its leading
      // blanks it is quoted as "0".
      EXPECT_NE(f.console.find(" => Unreadable record at line " + std::to_string(bad.size()) + " of p21n.hkl: 0\n"),
                std::string::npos)
          << f.console;
    }
    for (const char* e : {".out", ".int", ".rej"}) f.file(std::string("p21n") + e, "earlier result\n");
  }

  // Free format: the last record cut short names the last line; blank lines
  // after the last record are no record.
  std::string free_red = red;
  // Switches the same data to kind 1. The example must contain "HKL_T 0" literally: without it
  // find returns npos and replace throws.
  free_red.replace(free_red.find("HKL_T 0"), 7, "HKL_T 1");
  f.file("p21n.red", free_red);
  // Adds an empty line and a line of two blanks after the last record.
  f.file("p21n.hkl", join(hkl) + "\n  \n");
  f.console.clear();
  ASSERT_EQ(f.run("p21n"), 0) << f.console;
  for (const char* e : {".out", ".int", ".rej"}) f.file(std::string("p21n") + e, "earlier result\n");
  bad = hkl;
  // In a line laid out as (3i4,2f8.2), 20 characters keep the indices and the intensity but lose
  // the sigma. Free format has no column widths to check, so the missing fifth value is what gives
  // the cut away.
  bad.back() = bad.back().substr(0, 20);
  f.file("p21n.hkl", join(bad));
  f.console.clear();
  EXPECT_EQ(f.run("p21n"), 1);
  EXPECT_NE(f.console.find(" => Unreadable record at line " + std::to_string(hkl.size()) + " of p21n.hkl: "),
            std::string::npos)
      << f.console;
  // The markers were renewed after the good free-format run, so this also covers a read fault in
  // that format.
  for (const char* e : {".out", ".int", ".rej"}) EXPECT_EQ(f.read(std::string("p21n") + e), "earlier result\n");
}
