// Prints the runner's default thread count, after confining the process to
// its first N CPUs when called as `parallel_runner_env_check N`. The tests
// run it with TALVANOR_THREADS set to good and bad values.
#include <sched.h>

#include <cstdio>
#include <cstdlib>

#include "base/parallel_runner.h"

int main(int argc, char** argv) {
  if (argc > 1) {
    const int want = std::atoi(argv[1]);
    cpu_set_t have, set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof have, &have) != 0) return 2;
    int taken = 0;
    for (int c = 0; c < CPU_SETSIZE && taken < want; ++c)
      if (CPU_ISSET(c, &have)) {
        CPU_SET(c, &set);
        ++taken;
      }
    if (taken < want || sched_setaffinity(0, sizeof set, &set) != 0) return 2;
  }
  std::printf("threads %d\n", runner_default_threads());
  return 0;
}
