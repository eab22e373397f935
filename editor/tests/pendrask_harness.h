// pendrask_harness: what the tests of Pendrask's dialogs stand on.
//
// A test builds a job (init_val and a table of settings, or a control file),
// writes it with the program's own writer into a scratch folder, runs Pendrask
// on the scripted model with a script that opens the file, works in a dialog
// and ends by Save (command 40008) and Exit, and then compares jobs:
//
//   pendrask_session s;                          // a scratch folder, fixed clock, no settings
//   s.make_job([] { job.pattern(1).W_PAT = 0.5; });   // a one-pattern, one-phase job
//   s.write("job.pcr");                          // the job as our writer writes it
//   const job_snapshot before = read_pcr_file("job.pcr").job;
//   kit::model::script sc;
//   sc.button(181, 1004) ... .command(40008).command(40005);
//   s.run(sc, {"job.pcr"});
//   const saved_job after = read_pcr_file("job.pcr");
//   EXPECT_EQ(job_diff(before.job, after.job), (std::vector<std::string>{"pattern(1).W_PAT"}));
//
// job_diff names every field of the job model (all of pcr_job but its work
// arrays, and the job's file names) that differs, as "pattern(1).Nba",
// "phase(2).pat(1).Irf", "atom(3).value(5)", "data_file(1)"; empty when the
// jobs are the same.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/pendrask_job_io.h"
#include "kit/gui/script.h"

namespace pendrask_test {

using pendrask::job_snapshot;

// The fields that differ between the jobs of two snapshots, in the order of
// the records.
std::vector<std::string> job_diff(const job_snapshot& a, const job_snapshot& b);

// A control file read into a fresh job, as the editor reads it (after_read
// included): the job; the bytes the library's writer gives for the job as
// read (pcr_text alone: a file written by the generator or by the writer
// gives its own bytes); the bytes the editor's Save would write (the Write
// steps: Aut 1, the codes numbered); the reader's failure text ("" when it
// read).
struct saved_job {
  job_snapshot job;
  std::string bytes;
  std::string editor_bytes;
  std::string failure;
};
saved_job read_pcr_file(const std::string& path);

// The bytes of a corpus job of job/tests/pcr_fixture_generator.py ("npatt2",
// "nba_modes", ...), written by the generator (outside the program's writer).
std::string generated_job(const std::string& name);

// The text of a file ("" when missing).
std::string file_text(const std::string& path);
void write_text(const std::string& path, const std::string& text);

// A scratch folder made current for the test, QUORVEL and HOME pointing into
// it (so no settings of the user's are read or written), the status bar's
// clock fixed at 2026-12-28 09:05:03, and the job library's file names blank.
class pendrask_session : public ::testing::Test {
 protected:
  std::string dir, old, home;
  void SetUp() override;
  void TearDown() override;
  // A new job: init_val, one pattern and one phase with the data file p1.dat
  // (an empty file in the folder), then the settings given.
  static void make_job(const std::function<void()>& settings = {});
  // The job as the editor's Save writes it, into path (a job code from it).
  static void write(const std::string& path);
  // Runs Pendrask with the arguments until its script ends by Exit.
  static int run(kit::model::script& s, const std::vector<std::string>& args = {});
};

// A session for the sub-dialogs of the Patterns dialog: edit() writes the job
// with the settings, opens it, presses the Patterns button and then the
// sub-dialog's button, runs the steps, leaves the Patterns dialog by Cancel,
// saves and exits; it returns the fields that changed between the job as
// written and the job saved, and keeps the boxes, choosers and help pages.
class pattern_sub_dialog : public pendrask_session {
 protected:
  std::vector<std::string> edit(int button, const std::function<void()>& settings,
                                const std::function<void(kit::model::script&)>& steps);
  const pcr_job& saved() const { return pendrask::snapshot_job(after.job); }
  saved_job after;
  std::vector<std::string> boxes, helps;
  std::vector<kit::model::chooser_record> choosers;
};

}  // namespace pendrask_test
