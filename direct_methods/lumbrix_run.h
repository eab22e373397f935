// lumbrix_run: the run sequence of Lumbrix from the job code through the
// normalised single-crystal or powder data, the set loop with its recycling
// and the solution files to the end of the run, the work files and the guard
// against a second run in the same directory.
#pragma once
#include <string>

namespace lumbrix {

// Removes the listing and the work files (mode 1, at the start) or the work
// files only (mode 2, at the end). Mode 3, once the input has been read
// whole, names the results of the run's set: the run writes them into
// temporaries of its own as it goes, the earlier files staying at their names
// until lumbrix_run commits the set at its end (or drops the temporaries when
// the run fails or is interrupted); false (the error set) when a result's
// folder cannot take its temporary. Missing files are no error.
bool neteja(int mode, const std::string& job);

// Holds the lock of the working directory for as long as it lives: a second
// run in the same directory finds it taken.
struct directory_lock {
  int fd = -1;
  bool held() const { return fd >= 0; }
};
// Takes the lock file LUMBRIX.LCK of the working directory; fd stays -1 when
// another process holds it, or when it cannot be made (error then holds the
// system's errno: a folder that cannot be written).
directory_lock lock_directory(int* error = nullptr);
void unlock_directory(directory_lock& lock);

// The steps from the control file to the normalised data (with the listing
// when one is open): the control file and its blocks, the run-time defaults,
// the reflection input, the scaling and the normalisation; with IPOW = 1 the
// powder input (.POW), its Wilson plot when IBO = 1 and its normalisation
// into the four class lists. go_on is false when the run ends before the data
// (IFOU=1 with powder data). False (error state) when a step refuses.
bool run_data_steps(const std::string& job, bool& go_on);

// What the set loop leaves: the sets run, and the solution when one was found.
struct set_result {
  int sets = 0;       // sets listed
  bool solved = false;
  int KSET = 0;       // the solving set, its R, its recycling iteration and
  float R = 0;        // the number of coefficients of its last iteration
  int ITER = 0;
  int NE = 0;         // (powder: the strong reflections in R)
  int NFOUND = 0;     // maxima of the last peak search
};

// The sets KSET = 1 .. NSET with seeds from BINIT in steps of 1/(NSET + 1):
// the phase refinement of each set (refsc, or refpw for powder data; none
// with IFOU = 1, whose one set starts from the partial structure in the peak
// list), then, when CC reaches CCTLV, up to NITER recycling iterations (map,
// E-map output for set NMAP, peak search, then coefficients and R, or for
// powder data the R values of the peak list over the strong reflections and
// over all groups); one listing row per set (R_INI and R_END, or R_LARGE and
// R_ALL). Stops at the first set with coefficients (powder: strong
// reflections in R) and R below RVMIN. False (lumbrix_error raised) when a
// step fails.
bool set_loop(const std::string& job, set_result& out);

// The solution: the connectivity (ICONN = 1), the peak file code + ".PKS"
// (replaced through a temporary), the peak listing, the scene file and the
// peak environment. The heights are divided out of the peaks' occupancies.
bool solution_output(const std::string& job, const set_result& found);

// One run for the job code (empty: asked on the console, default LUMX).
// Returns 0 after a normal run, 1 after a refused one.
int lumbrix_run(std::string job);

}  // namespace lumbrix
