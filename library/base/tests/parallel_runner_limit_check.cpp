// The runner under a process limit: `parallel_runner_limit_check N` limits
// the threads of its user to N (as root, it first becomes a user id of its
// own, which has no other process: the kernel spares root the limit), then
// runs ordered and unordered work on 8 threads and checks that every index is
// worked once, that the merges come in order, that no more workers ran than
// the limit lets be made, and that the results equal those of one thread. A
// worker thread that cannot be made must mean fewer threads, never an abort.
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <vector>

#include "base/parallel_runner.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: parallel_runner_limit_check N\n");
    return 2;
  }
  const int limit = std::atoi(argv[1]);
  if (::geteuid() == 0) {
    const uid_t own = 60000 + static_cast<uid_t>(::getpid() % 5000);
    if (::setgid(own) != 0 || ::setuid(own) != 0) {
      std::perror("setuid");
      return 2;
    }
  }
  // The soft limit only, so that it can be lifted again before the end (a
  // sanitizer's leak check at exit needs a thread of its own).
  rlimit before{};
  ::getrlimit(RLIMIT_NPROC, &before);
  const rlimit l{static_cast<rlim_t>(limit), before.rlim_max};
  if (::setrlimit(RLIMIT_NPROC, &l) != 0) {
    std::perror("setrlimit");
    return 2;
  }
  set_runner_serial_limit_ns(0);  // the pool at once
  constexpr long long count = 20000;
  std::vector<double> one(count), many(count);
  // A little work per index, so that the workers that exist take chunks.
  auto value = [](long long i) {
    double v = 0;
    for (int r = 1; r <= 400; ++r) v += static_cast<double>((i * r) % 97) / r;
    return v;
  };
  for (long long i = 0; i < count; ++i) one[static_cast<std::size_t>(i)] = value(i);
  std::mutex m;
  std::set<int> workers;
  std::vector<std::atomic<int>> runs(count);
  parallel_for(
      count, 50,
      [&](long long first, long long last, int worker) {
        {
          std::lock_guard<std::mutex> g(m);
          workers.insert(worker);
        }
        for (long long i = first; i < last; ++i) {
          many[static_cast<std::size_t>(i)] = value(i);
          runs[static_cast<std::size_t>(i)].fetch_add(1);
        }
      },
      8);
  std::vector<long long> merged;
  std::vector<double> slots(8 * 50);
  double sum_one = 0, sum_many = 0;
  for (double v : one) sum_one += v;
  parallel_ordered(
      count, 50, 8,
      [&](long long first, long long last, int worker, int slot) {
        {
          std::lock_guard<std::mutex> g(m);
          workers.insert(worker);
        }
        for (long long i = first; i < last; ++i) slots[static_cast<std::size_t>(slot * 50 + (i - first))] = value(i);
      },
      [&](long long first, long long last, int slot) {
        merged.push_back(first);
        for (long long i = first; i < last; ++i) sum_many += slots[static_cast<std::size_t>(slot * 50 + (i - first))];
      },
      8);
  int faults = 0;
  for (long long i = 0; i < count; ++i)
    if (runs[static_cast<std::size_t>(i)].load() != 1 || many[static_cast<std::size_t>(i)] != one[static_cast<std::size_t>(i)])
      ++faults;
  for (std::size_t c = 0; c < merged.size(); ++c)
    if (merged[c] != static_cast<long long>(c) * 50) ++faults;
  if (merged.size() != static_cast<std::size_t>(count / 50) || sum_many != sum_one) ++faults;
  // The process itself counts against the limit: limit - 1 workers at most
  // beside the calling thread.
  const int most = limit < 1 ? 1 : limit;
  std::printf("limit %d: %zu worker index(es) used, %d fault(s)\n", limit, workers.size(), faults);
  ::setrlimit(RLIMIT_NPROC, &before);
  if (static_cast<int>(workers.size()) > most || faults > 0) return 1;
  return 0;
}
