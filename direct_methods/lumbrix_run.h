// lumbrix_run: the run sequence of Lumbrix from the job code to the
// normalised single-crystal data, the work files and the guard against a
// second run in the same directory.
#pragma once
#include <string>

namespace lumbrix {

// Removes the job's results and the work files (mode 1, at the start) or the
// work files only (mode 2, at the end). Missing files are no error.
void neteja(int mode, const std::string& job);

// Holds the lock of the working directory for as long as it lives: a second
// run in the same directory finds it taken.
struct directory_lock {
  int fd = -1;
  bool held() const { return fd >= 0; }
};
// Takes the lock file LUMBRIX.LCK of the working directory; fd stays -1 when
// another process holds it (or it cannot be made).
directory_lock lock_directory();
void unlock_directory(directory_lock& lock);

// The steps from the control file to the normalised data (with the listing
// when one is open): the control file and its blocks, the run-time defaults,
// the reflection input, the scaling and the normalisation. go_on is false
// when the run ends before the data (IFOU=1 with powder data; the powder
// path). False (error state) when a step refuses.
bool run_data_steps(const std::string& job, bool& go_on);

// One run for the job code (empty: asked on the console, default LUMX).
// Returns 0 after a normal run, 1 after a refused one.
int lumbrix_run(std::string job);

}  // namespace lumbrix
