// Prints the runner's default thread count after confining the process to
// its first N CPUs, and checks it: `parallel_runner_env_check N EXPECTED`,
// where EXPECTED is a count or `cpus`, the number of CPUs the process kept.
// A process given fewer CPUs than N keeps the ones it has, and the check is
// then of that case. The tests run it with TALVANOR_THREADS set to good and
// bad values; the exit status is 0 when the count is the one expected.
#include <sched.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/parallel_runner.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: parallel_runner_env_check CPUS EXPECTED|cpus\n");
    return 2;
  }
  const int want = std::atoi(argv[1]);
  cpu_set_t have, set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof have, &have) != 0) {
    std::perror("sched_getaffinity");
    return 2;
  }
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE && taken < want; ++c)
    if (CPU_ISSET(c, &have)) {
      CPU_SET(c, &set);
      ++taken;
    }
  if (taken == 0 || sched_setaffinity(0, sizeof set, &set) != 0) {
    std::perror("sched_setaffinity");
    return 2;
  }
  const int expected = std::strcmp(argv[2], "cpus") == 0 ? taken : std::atoi(argv[2]);
  const int threads = runner_default_threads();
  std::printf("threads %d on %d of %d CPUs asked\n", threads, taken, want);
  if (threads != expected) {
    std::printf("expected %d\n", expected);
    return 1;
  }
  return 0;
}
