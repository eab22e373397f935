// run_locks: one lock for each result name a run writes, shared by every
// run of the suite (window programs and console programs alike).
//
// A lock stands for a result's name in its folder ("/data/mnp.ivrs": the
// folder with its links resolved, the name as it is), never for the job:
// two runs that share no result go side by side, two that would write one
// name exclude each other. The locks are files in a fixed folder of the
// user's, /tmp/talvanor-runs-<uid> (not under $TMPDIR: two windows started
// with other temporary folders still find each other's runs; not beside the
// results: a person's folder gets no files of ours, a read-only one needs
// none), each an flock on a file named by a digest of the name. The lock
// file tells who holds it: the holder's process, its program and the job
// ("4711\nirvanta\n/data/mnp\n"). A holder killed leaves its file behind,
// unlocked: the next run takes it over, and each process removes the
// unheld ones at its first lock.
//
// A lock is held by an open file: a process that starts a program lets it
// inherit the descriptors, so the lock lives as long as any process of the
// run does (the window's death does not free it). The environment variable
// TALVANOR_RUN_LOCKS lists those descriptors ("7,8"); a program started so
// takes no second lock for a name whose lock it inherited (checked on the
// descriptor itself, so a stale variable counts for nothing).
#pragma once
#include <string>
#include <vector>

// The folder of the locks and of the records of the runs' copies.
std::string run_lock_folder();
// True when that folder is this user's alone (made when missing): a folder
// another user made there holds no lock or record this user's runs trust.
bool run_lock_folder_is_own();
// The name a lock stands for: the path made absolute, its folder resolved.
std::string run_lock_key(const std::string& path);
// The lock file of a name (a key).
std::string run_lock_file(const std::string& key);
// The environment variable naming the inherited lock descriptors.
inline constexpr const char* run_locks_variable = "TALVANOR_RUN_LOCKS";

struct run_lock_holder {
  long pid = 0;
  std::string program;  // the program's own name
  std::string job;      // the job, "<folder>/<name>" (or the result's key)
};

// One lock, taken without waiting. held(): this process holds it (or
// inherited it: inherited() then, and it is never released here).
// unguarded(): no lock could be made (the folder cannot be had); the run
// goes unguarded. Otherwise another run holds it: holder() names it.
class run_name_lock {
 public:
  run_name_lock() = default;
  ~run_name_lock();
  run_name_lock(run_name_lock&& o) noexcept;
  run_name_lock& operator=(run_name_lock&& o) noexcept;
  run_name_lock(const run_name_lock&) = delete;
  run_name_lock& operator=(const run_name_lock&) = delete;

  // key: run_lock_key of the result. The holder's lines name program and job.
  static run_name_lock take(const std::string& key, const std::string& program, const std::string& job);
  bool held() const { return fd_ >= 0 || inherited_; }
  bool inherited() const { return inherited_; }
  bool unguarded() const { return unguarded_; }
  const run_lock_holder& holder() const { return holder_; }
  const std::string& key() const { return key_; }
  // The descriptor of a lock this process took (-1 otherwise).
  int fd() const { return fd_; }
  // Names another process as the holder (the run that took over the lock).
  void tell_holder(long pid) const;
  // Unlocks and removes the lock file (nothing for an inherited lock).
  void release();
  // Forgets the lock without releasing it: the descriptor stays open (for a
  // process that holds it to its end).
  int detach();

 private:
  int fd_ = -1;
  bool inherited_ = false;
  bool unguarded_ = false;
  std::string key_, file_, program_, job_;
  run_lock_holder holder_;
};

// True when this process inherited the lock of the key (a descriptor named
// in TALVANOR_RUN_LOCKS that is open on that lock file).
bool run_lock_inherited(const std::string& key);
// The line of a refused run: "A run of <program> on <job> is going in this
// folder (process <pid>): this run is not started. Wait for its end, or stop
// it in its window."
std::string run_busy_text(const run_lock_holder& holder);
