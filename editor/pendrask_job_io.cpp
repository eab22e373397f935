/*
 * Copies the global job aside and back as raw bytes, and uses this to find out what a save would
 * write without changing the job. Text for the file is made by preparing the job in place, taking
 * its text and putting the copy back. The same copy serves as a baseline: the job counts as
 * changed when its text differs from the baseline's. Since everything works on shared globals,
 * each temporary change must be undone by a restore before control returns. The last functions
 * report what the job lacks and the library's pending error.
 */
#include "editor/pendrask_job_io.h"

#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "job/quorvel_codes.h"
#include "job/quorvel_inout.h"
#include "editor/pendrask_par_win.h"
#include "job/read_pcr_mod.h"
#include "text/string_utilities.h"

namespace pendrask {

namespace {

// Every record of the job before its work arrays is copied as bytes: they are
// all plain values (numbers, fixed texts, fixed tables).
static_assert(std::is_trivially_copyable_v<pcr_pattern> && std::is_trivially_copyable_v<pcr_phase> &&
              std::is_trivially_copyable_v<pcr_atom> && std::is_trivially_copyable_v<job_dimensions> &&
              std::is_trivially_copyable_v<sash_record> && std::is_trivially_copyable_v<density_record> &&
              std::is_trivially_copyable_v<magnetic_domain_set> && std::is_trivially_copyable_v<linear_restraint> &&
              std::is_trivially_copyable_v<cellx_store>);

// The byte ranges of the job outside its two work-array members (w, hkl_sp),
// which are the only members that own memory.
struct ranges {
  std::size_t head, tail_from;
};
ranges job_ranges() {
  const auto* base = reinterpret_cast<const std::byte*>(&job);
  const auto* w = reinterpret_cast<const std::byte*>(&job.w);
  const auto* h = reinterpret_cast<const std::byte*>(&job.hkl_sp);
  // Relies on w standing before hkl_sp with no member between them, as such a member would fall in
  // neither range. With w at 1000 and hkl_sp at 1200 taking 100 bytes, head is 1000 and tail_from
  // 1300.
  return {static_cast<std::size_t>(w - base), static_cast<std::size_t>(h - base) + sizeof(job.hkl_sp)};
}

void negate_read_negative_nba() {
  // Each call flips the sign, so two calls cancel out: an Nba of 5 becomes -5 in after_read and 5
  // again in before_write.
  for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p)
    if (job.pattern(p).Nba_sign == -1) job.pattern(p).Nba = -job.pattern(p).Nba;
}

}  // namespace

void after_read() {
  negate_read_negative_nba();
  mod_codes();
  restore_codes();
  job.Aut = 1;
}

// Changes the job in place and must run once per write. A second run would halve Nvk again (12, 6,
// 3) and flip Nba back; pending_text restores a snapshot afterwards for this reason.
void before_write() {
  negate_read_negative_nba();
  for (int k = 1; k <= job.Nph && k <= max_phases; ++k)
    if (job.phase(k).Nvk_sign == "Y") job.phase(k).Nvk /= 2;
  set_symmetryconstraints();
  mod_codes();
}

job_snapshot take_snapshot() {
  job_snapshot s;
  const ranges r = job_ranges();
  const auto* base = reinterpret_cast<const std::byte*>(&job);
  // Copied in one pass (no clearing first): the job is megabytes.
  s.records.reserve(r.head + (sizeof(pcr_job) - r.tail_from));
  s.records.assign(base, base + r.head);
  s.records.insert(s.records.end(), base + r.tail_from, base + sizeof(pcr_job));
  // VALX lives in memory outside the job's own bytes, so its values are copied separately. The
  // globals below are outside the job too.
  if (job.w.VALX.allocated()) {
    s.valx.assign(job.w.VALX.p, job.w.VALX.p + job.w.VALX.size());
  }
  s.data_file = data_file;
  s.resolution_file = resolution_file;
  s.data_ext = data_ext;
  s.Int = Int;
  s.pattern_text = pattern_text;
  s.hkl_file = hkl_file;
  s.bkg_profile_file = bkg_profile_file;
  s.highest_param = highest_param;
  s.cellx = cellx;
  return s;
}

void restore_snapshot(const job_snapshot& s) {
  if (s.empty()) return;
  const ranges r = job_ranges();
  auto* base = reinterpret_cast<std::byte*>(&job);
  // The bytes of w and hkl_sp are left alone, so they go on owning their present memory; copying
  // old pointers over them would break that.
  std::memcpy(base, s.records.data(), r.head);
  std::memcpy(base + r.tail_from, s.records.data() + r.head, sizeof(pcr_job) - r.tail_from);
  // VALX is copied back only if it still has the size it had in the snapshot, which keeps the copy
  // within its memory.
  if (job.w.VALX.allocated() && static_cast<std::size_t>(job.w.VALX.size()) == s.valx.size())
    std::memcpy(job.w.VALX.p, s.valx.data(), s.valx.size() * sizeof(float));
  data_file = s.data_file;
  resolution_file = s.resolution_file;
  data_ext = s.data_ext;
  Int = s.Int;
  pattern_text = s.pattern_text;
  hkl_file = s.hkl_file;
  bkg_profile_file = s.bkg_profile_file;
  highest_param = s.highest_param;
  cellx = s.cellx;
}

// The reference points into the snapshot's own bytes: s must not be empty and must outlive its
// use.
const pcr_job& snapshot_job(const job_snapshot& s) {
  // The head of the bytes is the job up to its work arrays; members after
  // them are not read through this view.
  return *reinterpret_cast<const pcr_job*>(s.records.data());
}

std::string pending_text() {
  const job_snapshot keep = take_snapshot();
  // The error state is not part of a snapshot, so it is saved by hand and put back last. A trial
  // run thus leaves no new error behind.
  const int code = findfmt_error;
  const findfmt_message_type message = findfmt_message;
  const int flag = error_flag;
  const text<512> etext = error_text;
  before_write();
  std::string t;
  // If preparing the job fails, the text stays empty.
  if (findfmt_error == 0) t = pcr_text(0, 0);
  restore_snapshot(keep);
  findfmt_error = code;
  findfmt_message = message;
  error_flag = flag;
  error_text = etext;
  return t;
}

namespace {
job_snapshot baseline;
}

void set_baseline() { baseline = take_snapshot(); }
void clear_baseline() { baseline = job_snapshot{}; }
bool has_baseline() { return !baseline.empty(); }
job_snapshot baseline_snapshot() { return baseline; }
void restore_baseline(job_snapshot s) { baseline = std::move(s); }

bool job_changed() {
  if (!win.job_loaded) return false;
  // With no baseline there is nothing to compare with, so a loaded job counts as changed.
  if (baseline.empty()) return true;
  // Texts are compared, not bytes, so a difference that does not reach the file is no change. The
  // baseline is put in the job's place for the second text, and the current job is then restored.
  const std::string now = pending_text();
  const job_snapshot current = take_snapshot();
  restore_snapshot(baseline);
  const std::string then = pending_text();
  restore_snapshot(current);
  return now != then;
}

std::string missing_in_phases(int* which) {
  if (which) *which = 0;
  for (int k = 1; k <= job.Nph && k <= max_phases; ++k) {
    const pcr_phase& ph = job.phase(k);
    // Symmetry from operators (Isy not 0) or from the reflection files (Jbt 3)
    // needs no symbol.
    if (ph.Isy != 0 || std::abs(ph.Jbt) == 3 || !ph.spg_symbol.blank()) continue;
    // The search stops at the first phase lacking a symbol; which stays 0 if there is none.
    if (which) *which = k;
    const std::string name(ph.name.trimmed());
    return "Phase " + std::to_string(k) + (name.empty() ? std::string() : " (" + name + ")") +
           " has no space group symbol";
  }
  return {};
}

std::string missing_in_job() {
  // Data files are required only when single_pattern_form is 0, and are checked before the phases.
  if (job.single_pattern_form == 0)
    for (int p = 1; p <= job.NPATT && p <= max_patterns; ++p)
      if (data_file(p).blank()) return "Pattern " + std::to_string(p) + " has no data file";
  return missing_in_phases();
}

std::string library_error_text() {
  // error_flag takes precedence; the findfmt lines are used only when it is 0, and with neither
  // set the text is empty.
  if (error_flag != 0) return std::string(error_text.trimmed());
  if (findfmt_error == 0) return {};
  std::string s;
  for (int k = 0; k < findfmt_message.line_count; ++k) {
    if (k > 0) s += '\r';
    s += findfmt_message.lines[k].trimmed();
  }
  if (s.size() > 800) s.resize(800);
  return s;
}

}  // namespace pendrask
