// The phase header, the space-group line and symmetry block, and the
// crystal-structure atoms of a control file: the values read from hand-made
// phase lines, what the writer makes of them, and the failures with their
// messages.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/units.h"
#include "job/quorvel_init.h"
#include "job/quorvel_inout.h"
#include "job/quorvel_params.h"
#include "job/read_pcr_mod.h"
#include "control_file_folder.h"
#include "job_test_support.h"
#include "symmetry/crystallographic_symmetry.h"
#include "text/string_utilities.h"

namespace {

// The job and pattern sections of a job of npatt patterns and nph phases,
// each pattern with Npr 7 and Job 0 (the phase lines follow them).
std::string job_sections(int npatt, int nph, bool single, int cry = 0) {
  // Builds the text in the global job and lets the writer print it. The call also leaves job sized
  // and filled, so a test that drops the returned string can still call written(). NPATT has to be
  // set before allocate_arrays(), and init_val() runs before the values below, which would
  // otherwise be lost to it.
  deallocate_all();
  job.dims = job_dimensions{};
  job.NPATT = npatt;
  allocate_arrays();
  init_val();
  // What init_val keeps from job to job (the domain sets and the phases'
  // extinction models and conditions): a job of its own for each test.
  job.domain_sets = {};
  for (int n = 1; n <= max_phases; ++n) {
    job.phase(n).domain_set = 0;
    job.phase(n).Ext_Model = 0;
    job.phase(n).size_conditions = {};
    job.phase(n).shift_conditions = {};
  }
  // and the calculation-mode values of the closing sections
  job.T_ini = job.Anneal = job.Accept = job.Polarp = job.Polarm = 0;
  job.NumTemps = job.NumThCyc = job.InitConf = job.Seed_Random = job.NAlgor = job.itypd = job.ub_given = 0;
  job.title = single ? "COMM phases" : "phases";
  job.single_pattern_form = single ? 1 : 0;
  job.Nph = nph;
  job.Chi2 = 0;
  job.NCY = 5;
  job.Eps = 0.2f;
  for (int p = 1; p <= npatt; ++p) {
    pcr_pattern& r = job.pattern(p);
    r.refine_flag = 1;
    // Equal shares that add up to 1: one pattern gets 1.0, two patterns get 0.5 for each.
    r.W_PAT = 1.0f / static_cast<float>(npatt);
    r.Nba_sign = 1;
    r.lambda1 = r.Lambda2 = 1.54056f;
    r.Ratio = 0.5f;
    r.Wdt = 8.0f;
    r.Thmin = 10.0f;
    r.Step = 0.02f;
    r.Thmax = 120.0f;
    // A nonzero cry gives the pattern Npr 0 instead of 7.
    r.Npr = cry ? 0 : 7;
  }
  job.Cry = cry;
  // The writer prints the phases too, so every phase needs a symbol, although that part is cut off
  // below.
  for (int k = 1; k <= nph; ++k) job.phase(k).spg_symbol = "P 1";
  const std::string t = pcr_text(0, 0);
  // Keeps what comes before the first separator line. The text ends with a newline, so a phase
  // that begins with sep can be appended directly.
  return t.substr(0, t.find("!-------------------------------------------------------------------------------\n"));
}

// First line of every phase written here. read() and written() find the phases by searching for
// this exact text, newline included, so it must stay equal to the line the writer prints and to
// the literal in job_sections.
const char* sep = "!-------------------------------------------------------------------------------\n";

// One phase of the single form: name, optional commands, the control line
// with the values given, the symbol line and what follows.
std::string phase_lines(const std::string& control, const std::string& rest, const std::string& commands = "",
                        const std::string& name = "Phase one") {
  // Each non-empty piece in commands and rest must bring its own newline at the end, because
  // nothing is added after them. With empty commands the COMMANDS block is left out altogether,
  // rather than written without lines.
  std::string s = std::string(sep) + name + "\n!\n";
  if (!commands.empty()) s += "COMMANDS\n" + commands + "END COMMANDS\n";
  s += "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth       ATZ    Nvk Npr More\n" + control + "\n";
  return s + rest;
}

// Control line of the single form: Nat, Jbt, Isy, Nvk, More.
std::string control(int nat, int jbt = 0, int isy = 0, int nvk = 0, int more = 0) {
  // Four-column fields, so control(0, 0, 0, -2, 1) ends in "0.000  -2   7   1", the same form that
  // the header test looks for in the written text. The result has no newline; phase_lines adds it.
  char b[160];
  std::snprintf(b, sizeof b, "%4d   0   0 0.0 0.0 1.0%4d   0%4d   0   0          0.000%4d   7%4d", nat, jbt, isy, nvk,
                more);
  return b;
}

// Fixture that takes a text through the reader and back through the writer, with the global job as
// the state between them. Each read fills job, the tests look at it or change it, and written()
// prints whatever it holds at that moment.
class phase_file : public control_file_folder {
 protected:
  // One attempt on the text exactly as given, without the completion that read() does.
  bool read_once(const std::string& text) {
    return read_job_text(text);
  }
  // Reads the text; true when it read without error. A phase written here
  // without its profile blocks gets them as the writer writes them for the
  // phase as read (these tests are about the lines before them).
  bool read(const std::string& text) {
    // Works by repetition: try the text, find from the error message which block is missing, let
    // the writer print that block from the half-read job, insert it and start again from the top.
    // With one phase lacking its profile blocks, the first attempt fails and the second one
    // succeeds.
    std::string t = text;
    // The bound lets the text be completed max_phases times and still be read once more. It also
    // ends the loop when an inserted block does not cure the error.
    for (int round = 0; round <= max_phases; ++round) {
      if (read_once(t)) return true;
      const std::string m = messages();
      // The block of a calculation mode that follows the last phase, as the
      // writer writes it for the job as read.
      if (m.find("Fields expected: Nconfg") != std::string::npos ||
          m.find("Fields expected: Lambda itypd") != std::string::npos) {
        // The first call drops output left from earlier writing, so that the second returns the
        // closing sections alone. They go to the end of the text, after the last phase.
        pcr_take_output();
        write_closing_sections(0, 0);
        t += pcr_take_output();
        continue;
      }
      // Any other message is a real failure. It is returned at once, so messages() and
      // findfmt_error still describe it for the test. The match is exact: "Fields expected: codes
      // of the scale line" does not contain "Fields expected: Scale", so a profile block cut short
      // is refused and not completed.
      if (m.find("Fields expected: Scale") == std::string::npos && m.find("Fields expected: Sc1") == std::string::npos)
        return false;
      // The phase whose blocks are missing ends before the separator line
      // that precedes the line reached (or at the end of the file).
      std::size_t at = t.size();
      const std::size_t mark = m.find("at line:");
      if (mark != std::string::npos && m.find("End of file") == std::string::npos) {
        // The 8 is the length of "at line:"; atoi skips the blanks that may stand before the
        // number.
        const int line = std::atoi(m.c_str() + mark + 8);
        std::size_t pos = 0;
        for (int n = 1; n < line && pos != std::string::npos; ++n) pos = t.find('\n', pos) + 1;
        // rfind also accepts a separator that starts exactly at pos, which is the case when the
        // reader took the next phase's separator for the missing line. The block then goes in
        // front of that separator and so stays in the earlier phase.
        const std::size_t s = t.rfind(sep, pos);
        if (s == std::string::npos) return false;
        at = s;
      }
      int k = 0;
      // The number of separators before the insertion point is the phase number. If phase 1 of two
      // lacks its blocks, at is the second separator, the first alone is counted and k is 1. A
      // separator followed by a line starting with "!  Data f" opens no phase and is left out.
      for (std::size_t s = t.find(sep); s != std::string::npos && s < at; s = t.find(sep, s + 1))
        if (t.compare(s + std::strlen(sep), 9, "!  Data f") != 0) ++k;
      // Keeps job.phase(k) below within the phases the job has; a text without a separator before
      // the insertion point gives k = 0.
      if (k < 1 || k > job.Nph) return false;
      pcr_take_output();
      // The vectors of a negative Nvk as the writer has them once their
      // opposites are added.
      if (job.phase(k).Nvk_sign == "Y") job.phase(k).Nvk *= 2;
      // Writes from the phase as the failed attempt left it, so everything before the profile
      // blocks must already have been read. Changes made to job for this purpose do not matter
      // later, because the next round reads the whole text again.
      write_phprof(k);
      t.insert(at, pcr_take_output());
    }
    // The rounds are used up; messages() still holds the error of the last attempt.
    return false;
  }
  // Prints the job anew and drops everything before the first phase. Printing is not free of side
  // effects: the writer sets the code of the last domain population to 0 in job and counts the
  // SASH records again, so values as read must be checked before this call.
  static std::string written() {
    std::string t = pcr_text(0, 0);
    return t.substr(t.find(sep));
  }
};

TEST_F(phase_file, header_lines_read_as_the_layout_says) {
  const std::string head = job_sections(1, 1, true);
  // A name beginning with a blank and then "!" is the name; comment lines
  // before COMMANDS are skipped; a "!" line inside the block is a command;
  // keywords in any case anywhere in a line, the first in order deciding.
  std::string file = std::string(sep) + "! a comment before the name\n !not a comment\n  ! skipped\n# skipped\n" +
                     "COMMANDS\n  layer_b 3\n!\nLAYER_A 2 MAG_MERGE\nx eff_moment\nENDX\n" +
                     control(0, 0, 0, -2, 1) + "\n" +
                     "   0   3   0   0   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0\n" +
                     "   3.0000      1.5000        bvs\n       2           1                0.50\nFe+3 Mn+2\nO-2\n" +
                     "P  21/c       <--Space group symbol\n";
  ASSERT_TRUE(read(head + file)) << messages();
  const pcr_phase& ph = job.phase(1);
  EXPECT_EQ(ph.name.trimmed(), " !not a comment");
  // The four are layer_b, "!", LAYER_A and x eff_moment. ENDX closes the block and is not counted;
  // the writer puts END COMMANDS in its place.
  EXPECT_EQ(ph.n_commands, 4);
  EXPECT_EQ(ph.commands(2).trimmed(), "!");
  EXPECT_EQ(ph.layer_axis, 1);  // the last layer line read
  EXPECT_EQ(ph.layer_order, 2);
  EXPECT_EQ(ph.mag_merge, 0);   // the layer decided that line
  EXPECT_EQ(ph.eff_moment, 1);
  EXPECT_EQ(ph.Nvk, 4);  // -2 read: 2 with the flag, doubled by the symmetry constraints
  EXPECT_EQ(ph.Nvk_sign, text<1>("Y"));
  EXPECT_EQ(ph.pat(1).Brind, 1.0f);  // 0 becomes 1
  // The decimals on the More line are all 0.0000, so this 1 comes from the reader's completion and
  // not from the file.
  EXPECT_EQ(ph.pat(1).pref_axes(3), 1.0f);
  EXPECT_EQ(ph.pat(1).Jtyp, 0);  // from the More line
  EXPECT_EQ(ph.bvs_word, text<3>("BVS"));
  EXPECT_EQ(ph.N_cations, 2);
  EXPECT_EQ(ph.cations(2), text<4>("Mn+2"));
  EXPECT_EQ(ph.anions(1), text<4>("O-2"));
  // The two blanks after P shrink to one, and the text from "<--" on is not part of the symbol.
  EXPECT_EQ(ph.spg_symbol.trimmed(), "P 21/c");
  EXPECT_EQ(ph.Laue, 2);
  EXPECT_EQ(ph.Cen, 2);
  // The group has four general operators. Cen 2 stands for the centre, so the two that are copies
  // through it are not kept: 2 x 2 = 4.
  EXPECT_EQ(ph.Nsym, 2);  // the centre's copies left out
  // Written back: the commands, Nvk -2 again, the symbol with its comment.
  const std::string w = written();
  // The command lines come back exactly as read, with their blanks and their upper or lower case.
  EXPECT_NE(w.find("COMMANDS\n  layer_b 3\n!\nLAYER_A 2 MAG_MERGE\nx eff_moment\nEND COMMANDS\n"), std::string::npos) << w;
  EXPECT_NE(w.find("0.000  -2   7   1\n"), std::string::npos) << w;
  // The symbol is filled up to 20 characters, here 6 + 14, before the five blanks and the comment.
  EXPECT_NE(w.find("\nP 21/c" + std::string(14, ' ') + "     <--Space group symbol\n"), std::string::npos) << w;
  EXPECT_NE(w.find("\nFe+3 Mn+2\nO-2\n!\n"), std::string::npos) << w;
}

TEST_F(phase_file, more_zero_writes_neither_more_nor_bond_valence_lines) {
  job_sections(1, 1, true);
  // Nothing is read in this test: job_sections has set up job, and these values are put in
  // directly while More is still 0. They must stay out of the text because the control line would
  // not announce their lines.
  job.phase(1).Jdi = 3;
  job.phase(1).bvs_word = "BVS";
  const std::string w = written();
  EXPECT_EQ(w.find("!Jvi"), std::string::npos);
  EXPECT_EQ(w.find("Max_dst"), std::string::npos);
}

TEST_F(phase_file, contributions_and_the_completion_from_the_patterns) {
  const std::string phase = std::string(sep) + "Two patterns\n!\n" +
                            "   0   0   0   2   0   0   0          0.0000   0   0\n 0 1\n" +
                            "   1   0    0      0      0\n  0.000  0.000  0.000  0.000  0.000  0.000  0.000\n" +
                            "P 1\n";
  // Cry 2 and 4 (one pattern): a phase with Sol 1 and Irf 0.
  const std::string sol = "   0   0   0   1   0   0  0.0000  0.0000  0.0000  0.0000    0      0      0      0";
  // Cry 0 uses the two-pattern form, in which " 0 1" says that the phase contributes to pattern 2
  // only, so just one pattern block follows. Cry 2 and 4 use the single form with a More line.
  for (int cry : {0, 2, 4}) {
    SCOPED_TRACE(cry);
    const std::string text = cry == 0 ? job_sections(2, 1, false) + phase
                                      : job_sections(1, 1, true, cry) + phase_lines(control(0, 0, 0, 0, 1), sol + "\nP 1\n");
    ASSERT_TRUE(read(text)) << messages();
    const pcr_phase& ph = job.phase(1);
    if (cry == 0) {
      EXPECT_EQ(ph.pat(1).contrib, 0);
      EXPECT_EQ(ph.pat(2).contrib, 1);
      // The pattern line gives Irf 1 and Npr 0. The 1 is kept, while the 0 is filled from the
      // pattern, as the next check shows.
      EXPECT_EQ(ph.pat(2).Irf, 1);
      EXPECT_EQ(ph.pat(2).Npr, 7);  // the pattern's
      EXPECT_EQ(ph.pat(2).Jtyp, job.pattern(2).Job);  // 0: the pattern's Job
      EXPECT_EQ(ph.pat(1).pref_axes(3), 1.0f);  // also where the phase does not contribute
      EXPECT_EQ(ph.Jbt, 2);
      EXPECT_EQ(job.Ias, 1);
      EXPECT_EQ(job.Dum, 1);
      // Jbt 2: Irf becomes 2 for the contributing pattern when written.
      const std::string w = written();
      // The job holds Irf 1 here, so the 2 in this line is made by the writer. Pattern 1 must not
      // get a block of its own, since the reader would not expect one for a pattern without
      // contribution.
      EXPECT_NE(w.find("!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2\n   2   7"), std::string::npos) << w;
      EXPECT_EQ(w.find("Pattern#  1\n"), std::string::npos) << w;
    } else {
      // The control line gives Irf 0 and the More line gives 0.0000 for RMua. Cry 2 turns them
      // into 4 and 1, Cry 4 leaves both at 0, and the Sol 1 of the file ends as 0 in either case.
      EXPECT_EQ(ph.pat(1).Irf, cry == 2 ? 4 : 0);
      EXPECT_EQ(ph.Sol, cry == 2 ? 0 : 0);  // |Irf| 4, or Cry 4
      EXPECT_EQ(ph.pat(1).RMua, cry == 2 ? 1.0f : 0.0f);
    }
  }
}

TEST_F(phase_file, magnetic_domains_are_read_and_written_with_their_populations) {
  const std::string head = job_sections(1, 1, true);
  const std::string cmds = "MAGDOM -u,v,-w,0: 0.30 0.0\n  magdom u,v,w,0:  0.70  21.0\n";
  ASSERT_TRUE(read(head + phase_lines(control(0), "P 1\n", cmds))) << messages();
  // The set is reached through phase(1).domain_set, which holds its number, 1; the domains
  // themselves are stored in job and not in the phase.
  const magnetic_domain_set& s = job.domain_sets(1);
  EXPECT_EQ(job.phase(1).domain_set, 1);
  EXPECT_EQ(s.count, 2);
  EXPECT_EQ(s.chiral, 0);
  EXPECT_EQ(s.population(1)(1), 0.3f);
  EXPECT_EQ(s.pop_code(2)(1), 21.0f);
  // The operator -u,v,-w read component by component: one row for each, with -1, 1 and -1 on the
  // diagonal.
  EXPECT_EQ(s.matrix(1), mat3i::from_rows({-1, 0, 0, 0, 1, 0, 0, 0, -1}));
  const std::string w = written();
  EXPECT_NE(w.find("MAGDOM -u,v,-w,0:   0.30000    0.00\n  magdom u,v,w,0:   0.70000    0.00\n"), std::string::npos)
      << w;
  EXPECT_EQ(job.domain_sets(1).pop_code(2)(1), 0.0f);  // the last domain's code, in the job too
  // A phase above 0.001 makes the set chiral: two populations and two codes.
  ASSERT_TRUE(read(head + phase_lines(control(0), "P 1\n", "MAGDOM u,v,w,0.5: 0.25 0.75 31.0 41.0\n")))
      << messages();
  // The phase 0.5 is above the limit, so the four numbers are read as populations 0.25 and 0.75
  // and codes 31 and 41. When written, the last code, 41, becomes 0.00 while 31 stays.
  EXPECT_EQ(job.domain_sets(1).chiral, 1);
  EXPECT_EQ(job.domain_sets(1).population(1)(2), 0.75f);
  EXPECT_EQ(job.domain_sets(1).pop_code(1)(1), 31.0f);
  EXPECT_NE(written().find("MAGDOM u,v,w,0.5:   0.25000   0.75000   31.00    0.00\n"), std::string::npos);
}

TEST_F(phase_file, reflection_files_name_the_patterns_and_the_symbol) {
  const std::string head = job_sections(2, 1, false);
  write_file("a.hkl", "title\n group: P 21 21 21 ;\n");
  write_file("b.hkl", "title\n group: C 1 2/c 1 ;\n");
  // Builds the multi-pattern form with both patterns contributing. The two pattern blocks are the
  // same, so the commands and the symbol are what differs between the cases.
  auto phase = [](const std::string& cmds, const std::string& symbol) {
    return std::string(sep) + "Integrated\n!\nCOMMANDS\n" + cmds + "END COMMANDS\n" +
           "   0   0   0   3   0   0   0          0.0000   0   0\n 1 1\n" + "   4   0    0      0      0\n" +
           "  0.000  0.000  1.000  1.000  1.000  0.000  0.000\n   4   0    0      0      0\n" +
           "  0.000  0.000  1.000  1.000  1.000  0.000  0.000\n" + symbol + "\n";
  };
  // Without a number the file belongs to pattern 1; "2 b.hkl" names pattern 2. The symbol line
  // agrees with a.hkl, but b.hkl has another group.
  ASSERT_TRUE(read(head + phase("FILE_HKL a.hkl\nFILE_HKL 2 b.hkl\n", "P 21 21 21"))) << messages();
  EXPECT_EQ(hkl_file(1)(1).trimmed(), "a.hkl");
  EXPECT_EQ(hkl_file(1)(2).trimmed(), "b.hkl");
  EXPECT_EQ(job.phase(1).spg_symbol.trimmed(), "C 1 2/c 1");  // the later file replaces the symbol
  ASSERT_TRUE(read(head + phase("FILE_HKL a.hkl\n", "P 21 21 21"))) << messages();
  EXPECT_EQ(job.phase(1).spg_symbol.trimmed(), "P 21 21 21");  // the file's symbol holds it: it stays
  // A file that does not open, or a pattern the job does not have: refused.
  EXPECT_FALSE(read(head + phase("FILE_HKL none.hkl\n", "P 1")));
  // findfmt_error is shared state set by the reader, so it tells about the last attempt and has to
  // be looked at before the next read.
  EXPECT_EQ(findfmt_error, 100);
  EXPECT_NE(messages().find(" => Error opening the file none.hkl when checking space group;"), std::string::npos);
  EXPECT_FALSE(read(head + phase("FILE_HKL 3 a.hkl\n", "P 1")));
  EXPECT_NE(messages().find("FILE_HKL command for pattern     3"), std::string::npos) << messages();
}

// One row of the table of refusals: what names the row in a failure report, phase is the text put
// after the job sections, code is the value expected in findfmt_error, and message is a part of
// the error text that must appear.
struct bad_phase {
  const char* what;
  std::string phase;
  int code;
  const char* message;
};

TEST_F(phase_file, bad_phase_lines_are_refused_with_their_message) {
  const std::string head = job_sections(1, 1, true);
  std::string many;
  // One line more than the 20 that a phase may have.
  for (int i = 0; i < 21; ++i) many += "cmd\n";
  std::string domains;
  for (int i = 0; i < 25; ++i) domains += "MAGDOM u,v,w,0: 0.04 0.0\n";
  std::string comments;
  // With SYMM and DSYM around them, these comment lines pass the limit of 960 kept operator lines;
  // they count because they stand before a displacement line.
  for (int i = 0; i < 961; ++i) comments += "! a comment\n";
  const std::string atom_line = "Fe   FE     0.00000  0.00000  0.00000  0.00000   1.00000   0   0   0    0\n"
                                "              0.00     0.00     0.00     0.00      0.00\n";
  // Most rows expect code 100, so the message is what tells them apart. Several rows sit just past
  // a limit: 831 atoms for 830, 25 operators for 24, 13 basis functions for 12. Others are one
  // value short: two basis functions need six numbers after BASR and the row gives five; one
  // function needs three after BASI and the row gives two.
  const std::vector<bad_phase> cases = {
      {"no name", std::string(sep), 100, " Error reading the phase name in PCR file. Phase:   1"},
      {"no line after the name", std::string(sep) + "Name\n", 100, " Error reading the command lines of Phase:   1"},
      {"21 command lines", phase_lines(control(0), "P 1\n", many), 100,
       " Too many command lines for Phase:   1 # limited to:  20"},
      {"commands to the end of the file", std::string(sep) + "Name\nCOMMANDS\ncmd\n", 100, "end with the file"},
      {"a layer without its order", phase_lines(control(0), "P 1\n", "LAYER_C x\n"), 100,
       " Error reading the order of the supercell in layered structure. Phase:  1"},
      {"a domain without its colon", phase_lines(control(0), "P 1\n", "MAGDOM u,v,w,0 0.5 0.0\n"), 100,
       " Error reading population of magnetic domains. Phase:   1"},
      {"a domain of a bad operator", phase_lines(control(0), "P 1\n", "MAGDOM u,q,w,0: 0.5 0.0\n"), 100,
       "Invalid character"},
      // 20 command lines come first: 24 domains cannot be reached.
      {"25 domains", phase_lines(control(0), "P 1\n", domains), 100, " Too many command lines for Phase:   1"},
      {"831 atoms", phase_lines(control(831), "P 1\n"), 100, "the job holds  830 atoms in all"},
      {"a letter in the control line", phase_lines("   0   x", "P 1\n"), 7, "Fields expected: Nat Dis"},
      {"no space-group line", phase_lines(control(0), ""), 100, "  Error reading the space group symbol of phase  1"},
      {"an unknown symbol", phase_lines(control(0), "X 1 2 3\n"), 100, "cannot be built from its symbol"},
      {"an unknown Hall symbol", phase_lines(control(0), "HALL Q 9\n"), 100, "cannot be built from its symbol"},
      {"a rotation in no table row", phase_lines(control(0, 0, 1), "P 1\n!\n   1   0   1\n   1   1   0   0.0   0   1   0   0.0   0   0   1   0.0\n"),
       100, " Try to re-write your S.O. using a rotational part identical to a S.O. of the space group P m -3 m"},
      {"a magnetic matrix in no table row",
       phase_lines(control(0, 1, 1), "P 1\n   1   0   1   1\n   1   0   0   0.0   0   1   0   0.0   0   0   1   0.0\n"
                                     "   1   1   0   0   1   0   0   0   1   0.0\n"),
       100, "Magnetic matrix 1 of operator  1"},
      {"a bad operator text", phase_lines(control(0, 0, -1), "P 1\n   1   0   1   0\nSYMM x,q,z\n"), 100, "Invalid character"},
      {"operators to the end of the file", phase_lines(control(0, 0, -1), "P 1\n   2   0   1   0\nSYMM x,y,z\n"), 100,
       "end with the file"},
      {"25 operators", phase_lines(control(0, 0, 1), "P 1\n  25   0   1   0\n"), 100, "# limited to: 24"},
      {"13 basis functions", phase_lines(control(0, 1, -2), "P 1\n   1   0   1   1  13\n"), 100,
       "Too many basis functions for Phase:   1 (N_Bas =    13) # limited to: 12"},
      {"ten irreducible representations", phase_lines(control(0, 1, -2), "P 1\n   1   0   1 -10   1\n 0\n"), 100,
       " Too many irreducible representations. Phase:   1"},
      {"nine magnetic matrices", phase_lines(control(0, 1, 1), "P 1\n   1   0   1   9\n"), 100,
       " Too many magnetic rotation matrices in phase  1"},
      {"nine displacement matrices", phase_lines(control(0, 15, 1), "P 1\n   1   0   1   9   1\n"), 100,
       " Too many atomic shifts rotation matrices in phase  1"},
      {"a short BASR line", phase_lines(control(0, 1, -2), "P 1\n   1   0   1   1   2\n 0 0\nSYMM x,y,z\nBASR 1 0 0 0 1\n"),
       100, " Error Reading BASR! ...less Basis Functions than asked. Phase:  1"},
      {"a short BASI line",
       phase_lines(control(0, 1, -2), "P 1\n   1   0   1  -1   1\n 0\nSYMM x,y,z\nBASR 1 0 0\nBASI 1 0\n"), 100,
       " Error Reading BASI! ...less Basis Functions than asked. Phase:  1"},
      {"961 operator text lines",
       phase_lines(control(0, 15, -1), "P 1\n   1   0   1   1   0\nSYMM x,y,z\n" + comments + "DSYM u,v,w,0\n"), 100,
       "Too many symmetry operator lines for Phase:   1 # limited to:  960 lines"},
      {"a SASH record of another type",
       phase_lines(control(1), std::string("P 1\n") + "S    SASH   0.0 0.0 0.0 0.0 1.0 0 0 4 0\n0 0 0 0 0\n" +
                                   "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n1 2 3 4 5 6 7\n0 0 0 0 0 0 0\nxyz 1\n"),
       100, " Error in the type of SASH! allowed types: ylmp or klj !"},
      {"13 SASH entries",
       phase_lines(control(1), std::string("P 1\n") + "S    SASH   0.0 0.0 0.0 0.0 1.0 0 0 4 0\n0 0 0 0 0\n" +
                                   "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n1 2 3 4 5 6 7\n0 0 0 0 0 0 0\nklj 13\n"),
       100, "Number of SASH entries:    13 # limited to: 12"},
      {"a rigid-body member before any head", phase_lines(control(1, 4), "P 1\nC2   C  0.1 0.2 0.3 1.0 1.0 1 0 0 1\n"),
       100, " A member of a rigid group comes before any group head (first or free atom) of its phase: C2"},
      {"seven sub-lines of a magnetic atom",
       phase_lines(control(1, 15), "P 1\nM1   FE3     1  1 0.1 0.2 0.3 0.5 1.0 1 7\n"), 100,
       " Too many sub-lines (Nki      7); the largest number is 6"},
      {"a profile block cut short", phase_lines(control(0), "P 1\n   1.0  0.0\n"), -1,
       " => Fields expected: codes of the scale line"},
  };
  for (const bad_phase& c : cases) {
    SCOPED_TRACE(c.what);
    // read() completes a text only for missing profile blocks or closing sections, so the error of
    // a row comes through unchanged.
    EXPECT_FALSE(read(head + c.phase));
    EXPECT_EQ(findfmt_error, c.code) << messages();
    EXPECT_NE(messages().find(c.message), std::string::npos) << messages();
  }
}

TEST_F(phase_file, space_group_lines_and_symbol_forms) {
  const std::string head = job_sections(1, 1, true);
  // The expected outcome for one symbol line. kind is 0 for an ordinary symbol and 1 for one given
  // after HALL; nsym counts the kept operators, without centring copies and, when cen is 2,
  // without the copies through the centre.
  struct sym_case {
    const char* line;
    int kind;
    const char* symbol;
    int laue, cen, nsym;
  };
  // Worked from the groups: P 63/m m c has 24 general operators, so 12 are kept; F m -3 m has 48
  // without its centring, so 24. F d -3 m:1 has its centre away from the origin, so Cen is 1 and
  // the 48 stay. The first row also shows that a comment line before the symbol is skipped.
  const std::vector<sym_case> cases = {
      {"  ! an indented comment\nP 63/m m c     <--Space group symbol", 0, "P 63/m m c", 12, 2, 12},
      {"I   41/a  m  d", 0, "I 41/a m d", 5, 2, 8},
      {"F m -3 m", 0, "F m -3 m", 14, 2, 24},
      {"F d -3 m:1", 0, "F d -3 m:1", 14, 1, 48},  // centre off the origin: every kept operator
      {"hall P 32 2c (0 0 -1)", 1, "P 32 2c (0 0 -1)", 10, 1, 6},  // P 32 1 2  // a Hall symbol past 15 characters
      {"R -3:R", 0, "R -3:R", 6, 2, 3},
      {"R -3 M:R", 0, "R -3 M:R", 7, 2, 6},
  };
  for (const sym_case& c : cases) {
    SCOPED_TRACE(c.line);
    ASSERT_TRUE(read(head + phase_lines(control(0), std::string(c.line) + "\n"))) << messages();
    const pcr_phase& ph = job.phase(1);
    EXPECT_EQ(ph.symbol_kind, c.kind);
    EXPECT_EQ(ph.spg_symbol.trimmed(), c.symbol);
    EXPECT_EQ(ph.Laue, c.laue);
    EXPECT_EQ(ph.Cen, c.cen);
    EXPECT_EQ(ph.Nsym, c.nsym);
    for (int j = 1; j <= ph.Nsym; ++j) {
      // rot is a signed number in the table of rotations, and 0 would mean an operator without a
      // row.
      EXPECT_NE(ph.ops(j).rot, 0);
      if (c.cen == 2) {
        // With the centre taken out, the operator of each pair that is kept is the proper one,
        // with a positive number.
        EXPECT_GT(ph.ops(j).rot, 0);
      }
      // Every kept rotation is in the part of the table its class uses.
      const int r = std::abs(ph.ops(j).rot);
      // Compares two truth values, so it checks both directions: rows above 24 belong to Laue 8 to
      // 12, and the other classes stay within 24. The rhombohedral-axes rows, Laue 6 and 7, are
      // thus in the cubic part.
      EXPECT_EQ(r > 24, ph.Laue >= 8 && ph.Laue <= 12) << j;
    }
    const std::string w = written();
    if (c.kind == 1) {
      // The keyword is written in capitals even though the line read had "hall", and the symbol
      // follows without padding.
      EXPECT_NE(w.find(std::string("\nHALL ") + c.symbol + "\n"), std::string::npos) << w;
    }
  }
}

TEST_F(phase_file, operators_given_as_matrices_and_texts) {
  const std::string head = job_sections(1, 2, true);
  // Rhombohedral axes: the threefold z,x,y is rotation 5 of the cubic part.
  const std::string rh = "   3   1   6   0\n"
                         "   1   0   0   0.0   0   1   0   0.0   0   0   1   0.0\n"
                         "   0   0   1   0.0   1   0   0   0.0   0   1   0   0.0\n"
                         "   0   1   0   0.0   0   0   1   0.0   1   0   0   0.0\n";
  // A C-centred list with a centring copy: kept without magnetic matrices,
  // dropped with them.
  const std::string copy = "   1   0   0   0.0   0   1   0   0.0   0   0   1   0.0\n"
                           "   1   0   0   0.5   0   1   0   0.5   0   0   1   0.0\n";
  // The identity as a magnetic matrix, with phase 0.0 at the end.
  const std::string m = "   1   0   0   0   1   0   0   0   1   0.0\n";
  // The second phase, used unchanged in the three reads below. It puts the matrix m after each of
  // the two operator lines of copy, as a phase with one magnetic matrix per operator needs.
  const std::string text = std::string(sep) + "Second\n!\n" + control(0, 1, 1) + "\nC 2\n   2   1   2   1\n" +
                           copy.substr(0, copy.find('\n') + 1) + m + copy.substr(copy.find('\n') + 1) + m;
  ASSERT_TRUE(read(head + phase_lines(control(0, 0, 1), "R -3 :R\n" + rh) + text)) << messages();
  EXPECT_EQ(job.phase(1).Nsym, 3);
  EXPECT_EQ(job.phase(1).ops(2).rot, 5);
  EXPECT_EQ(job.phase(1).ops(3).rot, 9);
  // The second operator is the first one shifted by (0.5, 0.5, 0), a C-centring copy. This phase
  // has magnetic matrices, so one operator remains; phase 1 of the next read has the same two
  // without them and keeps 2.
  EXPECT_EQ(job.phase(2).Nsym, 1);
  EXPECT_EQ(job.phase(2).mag_matrices(1)(1).rot, 1);
  ASSERT_TRUE(read(head + phase_lines(control(0, 0, 1), "C 2\n   2   1   2   0\n" + copy) + text)) << messages();
  EXPECT_EQ(job.phase(1).Nsym, 2);
  // Texts: kept as read (comment lines before displacement lines too).
  const std::string texts = "   2   1   2   1   1\nSYMM x,y,z\n! shift\nDSYM u,v,w,0.0\nMSYM u,v,w,0.0\n"
                            "SYMM -x,-y,z\n! kept\nDSYM -u,-v,w,0.5\n! dropped\nMSYM -u,-v,w,0.0\n";
  ASSERT_TRUE(read(head + phase_lines(control(0, 15, -1), "P 2\n" + texts) + text)) << messages();
  const pcr_phase& ph = job.phase(1);
  // Nine text lines are read and eight kept: two each of SYMM, DSYM and MSYM, and the two comments
  // that stand before DSYM. "! dropped" stands before MSYM and goes.
  EXPECT_EQ(ph.n_op_lines, 8);
  EXPECT_EQ(ph.op_lines(2).trimmed(), "! shift");
  EXPECT_EQ(ph.op_lines(6).trimmed(), "! kept");  // before a displacement line
  EXPECT_EQ(ph.op_lines(8).trimmed(), "MSYM -u,-v,w,0.0");
  // The text -u,-v,w is turned into its row of the rotation table, 2, and the 0.5 after it is kept
  // apart as the phase.
  EXPECT_EQ(ph.dis_matrices(2)(1).rot, 2);
  EXPECT_EQ(ph.dis_matrices(2)(1).phase, 0.5f);
  EXPECT_EQ(ph.mag_matrices(2)(1).rot, 2);
  EXPECT_NE(written().find("!\nSYMM x,y,z\n! shift\nDSYM u,v,w,0.0\n"), std::string::npos);
}

TEST_F(phase_file, basis_functions_are_numbered_across_the_phases) {
  const std::string head = job_sections(1, 2, true);
  // Two operators and two representations. The -2 announces a BASI line after each BASR line, so
  // every operator brings two pairs.
  const std::string one = "   2   1   2  -2   1\n 1\nSYMM x,y,z\nBASR 1 0 0\nBASI 0 0 1\nBASR 0 1 0\nBASI 0 0 2\n"
                          "SYMM -x,-y,z\nBASR 2 0 0\nBASI 0 0 3\nBASR 0 2 0\nBASI 0 0 4\n";
  // Three representations with a positive count, so there are BASR lines and no BASI lines.
  const std::string two = "   1   1   2   3   1\n 0\nSYMM x,y,z\nBASR 7 0 0\nBASR 8 0 0\nBASR 9 0 0\n";
  ASSERT_TRUE(read(head + phase_lines(control(0, 1, -2), "P 2\n" + one) +
                   phase_lines(control(0, 1, -2), "P 2\n" + two, "", "Second")))
      << messages();
  // The indices are basis function, representation and operator, then the component from 0. This
  // is the third number of "BASI 0 0 4".
  EXPECT_EQ(job.basi(1)(2)(2)[2], 4.0f);  // representation 2, operator 2
  EXPECT_EQ(job.basr(1)(3)(1)[0], 7.0f);  // the second phase's first is number 3
  EXPECT_EQ(job.basr(1)(5)(1)[0], 9.0f);
  // The value comes from the line " 1" that follows the operator header.
  EXPECT_EQ(job.phase(1).real_imag(1), 1);
  // Seven more in a second phase make ten: refused.
  const std::string seven = "   1   1   2   8   1\n 0\nSYMM x,y,z\n";
  // The second phase asks for 8 after the 2 already taken, 10 in all. Its text stops after SYMM,
  // so the count is refused before any BASR line is looked for.
  EXPECT_FALSE(read(head + phase_lines(control(0, 1, -2), "P 2\n" + one) +
                    phase_lines(control(0, 1, -2), "P 2\n" + seven, "", "Second")));
  EXPECT_NE(messages().find(" Too many irreducible representations. Phase:   2"), std::string::npos) << messages();
}

TEST_F(phase_file, time_reversal_gives_the_magnetic_matrices) {
  const std::string head = job_sections(1, 1, true);
  // P 21 3 (acentric): the threefolds z,x,y (5) and y,z,x (9) among the
  // twelve kept operators.
  std::string signs;
  // One sign for each kept operator, in their order: +1 for odd numbers and -1 for even ones.
  for (int j = 1; j <= 12; ++j) signs += j % 2 ? "  1" : " -1";
  const std::string marker = " Magnetic symmetry below\n";
  ASSERT_TRUE(read(head + phase_lines(control(0, 10), "P 21 3" + std::string(14, ' ') + marker +
                                                          "! Time Reversal Operations on Crystal Space Group\n" +
                                                          signs + "\n")))
      << messages();
  const pcr_phase& ph = job.phase(1);
  EXPECT_EQ(ph.mag_symmetry, 1);
  EXPECT_EQ(ph.MagMat, 1);
  // An ASSERT, because the loop below indexes twelve operators and their matrices.
  ASSERT_EQ(ph.Nsym, 12);
  for (int j = 1; j <= 12; ++j) {
    EXPECT_EQ(ph.time_reversal(j), j % 2 ? 1 : -1);
    // The rotations are proper here, so the magnetic number is just the rotation with the sign of
    // its time reversal: rotation 5 with -1 gives -5.
    EXPECT_EQ(ph.mag_matrices(j)(1).rot, ph.ops(j).rot * ph.time_reversal(j)) << j;
  }
  // Centric off the origin: improper rotations keep their sign through s.
  std::string s48;
  // Operator 3 alone is reversed, so its place can be recognised in the written line "  1  1 -1
  // 1".
  for (int j = 1; j <= 48; ++j) s48 += j == 3 ? " -1" : "  1";
  ASSERT_TRUE(read(head + phase_lines(control(0, 10), "F d -3 m:1" + std::string(10, ' ') + marker + s48 + "\n")))
      << messages();
  int negative = 0;
  for (int j = 1; j <= job.phase(1).Nsym; ++j) {
    const int v = job.phase(1).ops(j).rot;
    // The sign of the rotation itself is dropped: an operator of number -5 with time reversal 1
    // gets the magnetic number 5, and with -1 it gets -5.
    EXPECT_EQ(job.phase(1).mag_matrices(j)(1).rot, std::abs(v) * job.phase(1).time_reversal(j)) << j;
    negative += v < 0;
  }
  // Half of the 48 operators are improper. The count proves that the loop above has really met
  // negative numbers.
  EXPECT_EQ(negative, 24);
  const std::string w = written();
  EXPECT_NE(w.find("F d -3 m:1" + std::string(10, ' ') + marker +
                   "! Time Reversal Operations on Crystal Space Group\n  1  1 -1  1"),
            std::string::npos)
      << w;
}

TEST_F(phase_file, atoms_of_the_crystal_structure_form) {
  const std::string head = job_sections(1, 2, true);
  // Three kinds of atom: a full line with a remark at its end, a line that stops after two
  // coordinates, and a SASH atom with its parameter lines and record. The 7 that ends the line of
  // S1, like the 9 of S2 below, does not match the number the record will get.
  const std::string atoms = "Fe1  FE+3   0.1 0.2 0.3  0.5  1.0 0 0 0 0  # a word\n11.0 21.0 0 0 0\n"
                            "O1   O      0.5 0.5\n0 0 0 0 0\n"
                            "S1   SASH   0 0 0 0 1 0 0 -4 7\n0 0 0 0 0\n1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n"
                            "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\nYLMP 2  0 0 0 0 0 0 0 0 0\n 1 2 3 4 5 6\n";
  const std::string second = "S2   SASH   0 0 0 0 1 0 0 5 9\n0 0 0 0 0\n1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n"
                             "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\nklj 1  1 0 0 0 1 0 0 0 1\n  3 4\n"
                             "0.01 0.02 0.03 0 0 0\n0 0 0 0 0 0\n";
  // The -2 asks for cell lines after the atoms in the transposed convention; a positive 2 gives
  // the other one, as the next test shows.
  const std::string more = "   0  -2   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n";
  ASSERT_TRUE(read(head + phase_lines(control(3), "P 1\n" + atoms) +
                   phase_lines(control(1, 2, 0, 0, 1), more + "P 1\n" + second +
                                                           "0 1 0 0.5\n1 0 0 0\n0 0 -1 0.25\n",
                               "", "Second")))
      << messages();
  const pcr_atom& fe = job.atom(1);
  EXPECT_EQ(fe.Atom, text<4>("Fe1"));
  EXPECT_EQ(fe.value(3), 0.3f);
  EXPECT_EQ(fe.code(2), 21.0f);
  EXPECT_EQ(fe.comment.trimmed(), "# a word");
  EXPECT_EQ(job.atom(2).value(5), 0.0f);  // fields the line does not hold are 0
  EXPECT_EQ(job.atom(2).N_t, 0);
  const pcr_atom& s1 = job.atom(3);
  // Records are numbered through the job in the order read, so S1 gets 1 and S2, in the second
  // phase, gets 2.
  EXPECT_EQ(s1.Spc, 1);  // the record's number, whatever the file held
  EXPECT_EQ(job.sash(1).type, text<4>("ylmp"));
  EXPECT_EQ(job.sash(1).matrix(5), 1.0f);  // a zero matrix becomes the identity
  // The second group of three on the line "1 2 3 4 5 6".
  EXPECT_EQ(job.sash(1).entries(2), (vec3i{{4, 5, 6}}));
  EXPECT_EQ(s1.value(32), 7.0f);
  const pcr_atom& s2 = job.atom(4);
  EXPECT_EQ(s2.Spc, 2);
  // A klj entry holds two numbers and its third place is 0.
  EXPECT_EQ(job.sash(2).entries(1), (vec3i{{3, 4, 0}}));
  // The third number of the line "0.01 0.02 0.03 0 0 0" that follows the record of S2.
  EXPECT_EQ(s2.value(15), 0.03f);
  for (int k = 1; k <= 64; ++k) EXPECT_EQ(s2.code(k), 0.0f);  // Jbt 2
  const pcr_phase& ph2 = job.phase(2);
  EXPECT_EQ(ph2.mcell_matrix, mat3f::from_rows({0, 1, 0, 1, 0, 0, 0, 0, -1}));
  // The fourth number of each cell line makes up the origin: 0.5, 0 and 0.25.
  EXPECT_EQ(ph2.mcell_origin, (vec3f{{0.5f, 0.0f, 0.25f}}));
  job.phase(1).atom_line_kind = 3;
  const std::string w = written();
  EXPECT_NE(w.find("Fe1  FE+3    0.10000  0.20000  0.30000  0.50000   1.00000   0   0   0    0  # a word\n"
                   + std::string(15, ' ') + "11.00    21.00     0.00     0.00      0.00\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes\n"), std::string::npos);
  EXPECT_NE(w.find("\nylmp  2  1.0000  0.0000  0.0000  0.0000  1.0000  0.0000  0.0000  0.0000  1.0000\n   1  2  3   4  5  6\n"),
            std::string::npos)
      << w;
  EXPECT_NE(w.find("   0.00000 <- Betas 11,22,33,12,13,21\n"), std::string::npos) << w;
  EXPECT_NE(w.find("! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t\n   0.0   1.0   0.0   0.5000\n"),
            std::string::npos)
      << w;
  // Each SASH atom is written with the record it names (a copied or moved
  // atom keeps its own), and the writer counts the records again.
  job.atom(3).Spc = 2;
  job.atom(4).Spc = 1;
  const std::string swapped = written();
  // Atom 3 is written before atom 4 and now names record 2, so the klj text has to come first.
  EXPECT_LT(swapped.find("\nklj   1"), swapped.find("\nylmp  2")) << swapped;
  EXPECT_EQ(job.n_sash, 2);
}

TEST_F(phase_file, multiple_cell_lines_of_a_phase_without_atoms_are_written) {
  const std::string head = job_sections(1, 1, true);
  const std::string more = "   0   2   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n";
  const std::string phase = phase_lines(control(0, 0, 0, 0, 1), more + "P 1\n2 0 0 0\n0 2 0 0\n0 0 2 0.5\n");
  ASSERT_TRUE(read(head + phase)) << messages();
  // The cell lines are read even though the phase has no atoms between the symbol and them.
  EXPECT_EQ(job.phase(1).mcell_origin(3), 0.5f);
  const std::string w = written();
  EXPECT_NE(w.find("! IT convention : (a',b',c') = (a, b, c) . M\n   2.0   0.0   0.0   0.0000\n"), std::string::npos) << w;
  // Read again from what was written: the same lines.
  const std::string again = head + w;
  // The written text holds its profile blocks already, so it needs no completion from read(). head
  // is still usable because it is a string of its own and does not change with job.
  ASSERT_TRUE(read(again)) << messages();
  EXPECT_EQ(written(), w);
}

TEST_F(phase_file, every_cut_of_a_phase_reads_to_an_error_or_the_job) {
  const std::string head = job_sections(1, 1, true);
  const std::string more = "   0  -2   0   0   0   0  1.0000  0.0000  0.0000  0.0000    0      0      0      0\n";
  // One phase with as many kinds of line as possible: commands, a More line, operators as text, a
  // SASH record that runs over two lines, a second atom with extra lines, and the cell matrix. It
  // has no profile blocks; read() supplies them.
  const std::string full =
      head + phase_lines(control(2, 0, -1, 0, 1), more + "P 2\n   2   1   2   0\nSYMM x,y,z\nSYMM -x,-y,z\n" +
                                                       "S1   SASH   0 0 0 0 1 0 0 5 0\n0 0 0 0 0\n1 2 3 4 5 6 7\n"
                                                       "0 0 0 0 0 0 0\n1 2 3 4 5 6 7\n0 0 0 0 0 0 0\nklj 12\n"
                                                       "1 1 1 2 1 3 1 4 1 5 1 6 1 7 1 8 1 9 1 10 1 11\n1 12\n"
                                                       "0 0 0 0 0 0\n0 0 0 0 0 0\nC1 C 0 0 0 0 1 0 0 2\n0 0 0 0 0\n"
                                                       "0 0 0 0 0 0\n0 0 0 0 0 0\n1 0 0 0\n0 1 0 0\n0 0 1 0\n",
                         "LAYER_A 2\nMAGDOM u,v,w,0: 1.0 0.0\n");
  // The uncut text must read first; otherwise the errors of the cuts below would prove nothing.
  ASSERT_TRUE(read(full)) << messages();
  // Eleven pairs stand on the first line and the twelfth on the next, so this shows that the
  // entries are followed across the line end.
  EXPECT_EQ(job.sash(1).entries(12), (vec3i{{1, 12, 0}}));
  const std::size_t start = head.size();
  // Each cut ends after a whole line, newline included. The shortest one holds the separator
  // alone, and the last one is the full text.
  for (std::size_t pos = full.find('\n', start); pos != std::string::npos; pos = full.find('\n', pos + 1)) {
    const std::string cut = full.substr(0, pos + 1);
    // Errors are expected for most cuts, and what matters is that the reader returns. read() works
    // on a copy, so full stays whole for the next round.
    const bool ok = read(cut);
    if (ok) {
      // A cut that reads may lack nothing of substance: what was cut off can hold only "!", "-",
      // blanks and newlines. For the full text the remainder is empty, and the search gives npos
      // as well.
      EXPECT_EQ(full.substr(pos + 1).find_first_not_of("!- \n"), std::string::npos) << cut;
    }
  }
}

}  // namespace
