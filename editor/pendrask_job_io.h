// pendrask_job_io: the editor's conversions around the control-file reader and
// writer, and copies of the whole job.
//
// Two protocols hold on every path (read, Save, Save As, the view of the
// unsaved job, the Constraints dialog):
// - after a read: Nba of each pattern read negative is negated again (the
//   dialogs work on the signed value), the codes are decoded and rebuilt, Aut 1;
// - before a write: Pcr 1, Nba negated back, Nvk of each phase with opposite
//   vectors halved (set_symmetryconstraints doubles it again), the symmetry
//   constraints, the numbering of the codes.
// after_read and before_write are the one copy of each; the callers never
// write the steps themselves.
//
// A job_snapshot holds the whole job (every record but the work arrays, the
// job's file names, the code counter, VALX) and puts it back exactly. The
// editor keeps one as the baseline: the job as last read, saved or made new;
// job_changed() compares the text the job would be written as now with the
// baseline's, and is what "Save the changes to ...?" asks about.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/fixed_text.h"
#include "job/job_array.h"
#include "job/quorvel_params.h"

namespace pendrask {

// After a read without error.
void after_read();
// Before write_pcr (or pcr_text) with Iscale 0 and Idif 0.
void before_write();

struct job_snapshot {
  std::vector<std::byte> records;       // the job without its work arrays
  std::vector<float> valx;              // VALX as it was
  job_array<text<512>, 7> data_file{}, resolution_file{};
  job_array<text<6>, 7> data_ext{};
  job_array<int, 7> Int{};
  job_array<text<90>, 7> pattern_text{};
  job_array<job_array<text<512>, 7>, 16> hkl_file{};
  job_array<job_array<text<9>, 10>, 7> bkg_profile_file{};
  int highest_param = 0;
  cellx_store cellx{};
  bool empty() const { return records.empty(); }
};
job_snapshot take_snapshot();
void restore_snapshot(const job_snapshot& s);
// The job of a snapshot, read only (tests compare jobs through it).
const pcr_job& snapshot_job(const job_snapshot& s);

// The text Save would write now (the Write steps and pcr_text), leaving the
// job, the code counter and the error states as they were. Empty when the
// numbering of the codes fails (the job could not be written either).
std::string pending_text();

// The baseline: set after a read, a Save, New; cleared when no job is loaded
// and by a procedure that builds a job in memory (an import, a template), so
// that such a job counts as changed.
void set_baseline();
void clear_baseline();
bool has_baseline();
// The baseline itself, to be put back when a read that replaced it fails.
job_snapshot baseline_snapshot();
void restore_baseline(job_snapshot s);
// True when a job is loaded (the job commands enabled) and it has no baseline,
// or the text it would be written as differs from the baseline's.
bool job_changed();

// What a phase or pattern the dialogs added still lacks for the reader to
// take the job back: "Phase 2 (Magnetic) has no space group symbol" (a phase
// of space-group symmetry whose symbol is blank), "Pattern 2 has no data
// file" (a pattern of a job of several patterns without its file); "" when
// nothing lacks. The first such record is named.
std::string missing_in_job();
// The phases' part of it; which, when given, gets the phase named (0: none).
std::string missing_in_phases(int* which = nullptr);

// Whole-job failures of the library, as one message: the job library's error
// text, else the readers' message lines (each trimmed, joined by carriage
// returns, at most 800 characters); "" when neither is set.
std::string library_error_text();

}  // namespace pendrask
