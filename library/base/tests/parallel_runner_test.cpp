#include "base/parallel_runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Lets a test wait for what other threads do, without timing: wait_for(pred)
// returns true when pred holds, false (a failure) only when it has not held
// within a minute, which no correct run comes near; it never decides a pass.
class rendezvous {
 public:
  template <class F>
  void change(F&& f) {
    {
      std::lock_guard<std::mutex> g(m_);
      f();
    }
    cv_.notify_all();
  }
  template <class P>
  bool wait_for(P&& pred) {
    std::unique_lock<std::mutex> g(m_);
    return cv_.wait_for(g, std::chrono::minutes(1), pred);
  }

 private:
  std::mutex m_;
  std::condition_variable cv_;
};

// Sets the serial limit for a test and restores the default after it.
struct serial_limit {
  explicit serial_limit(long long ns) { set_runner_serial_limit_ns(ns); }
  ~serial_limit() { set_runner_serial_limit_ns(-1); }
  serial_limit(const serial_limit&) = delete;
  serial_limit& operator=(const serial_limit&) = delete;
};

// The limits the result checks run under: the pool at once, after the first
// chunk, wherever the clock says (a short run stays on the caller), never.
const long long limits[] = {0, 1, 1000000, 1LL << 60};

struct shape {
  long long count, chunk;
  int threads;
};

// Counts, chunk sizes and thread counts around the edges: one chunk, a short
// last chunk, more threads than chunks, a chunk larger than the range.
const shape shapes[] = {{0, 4, 4},    {1, 1, 4},    {7, 3, 1},      {7, 3, 8},  {100, 1, 3},
                        {100, 7, 16}, {1000, 1000, 4}, {1000, 5000, 4}, {5003, 64, 6}};

TEST(parallel_runner, every_index_is_worked_exactly_once) {
  for (const long long limit : limits)
  for (const auto& s : shapes) {
    const serial_limit hold(limit);
    std::vector<std::atomic<int>> hits(static_cast<std::size_t>(s.count));
    std::atomic<int> bad_worker{0}, bad_chunk{0};
    parallel_for(
        s.count, s.chunk,
        [&](long long first, long long last, int worker) {
          if (worker < 0 || worker >= s.threads) ++bad_worker;
          if (first % s.chunk != 0 || last - first > s.chunk || last <= first) ++bad_chunk;
          for (long long i = first; i < last; ++i) ++hits[static_cast<std::size_t>(i)];
        },
        s.threads);
    for (long long i = 0; i < s.count; ++i)
      ASSERT_EQ(hits[static_cast<std::size_t>(i)].load(), 1) << "limit " << limit << " count " << s.count << " index " << i;
    EXPECT_EQ(bad_worker.load(), 0) << "count " << s.count;
    EXPECT_EQ(bad_chunk.load(), 0) << "count " << s.count;
  }
}

// Merges come on the calling thread, in chunk order, each after its own work;
// a slot is never handed to a new chunk before its previous chunk is merged.
TEST(parallel_runner, ordered_runs_merge_in_sequence_on_the_caller) {
  for (const long long limit : limits)
  for (const int slots : {1, 2, 5, 32}) {
    for (const auto& s : shapes) {
      const serial_limit hold(limit);
      std::vector<std::atomic<int>> busy(static_cast<std::size_t>(slots));
      std::vector<long long> slot_first(static_cast<std::size_t>(slots), -1);
      std::atomic<int> clashes{0};
      std::vector<long long> order;
      const auto caller = std::this_thread::get_id();
      int foreign_merges = 0, stale = 0;
      parallel_ordered(
          s.count, s.chunk, slots,
          [&](long long first, long long, int, int slot) {
            if (busy[static_cast<std::size_t>(slot)].exchange(1) != 0) ++clashes;
            slot_first[static_cast<std::size_t>(slot)] = first;
          },
          [&](long long first, long long last, int slot) {
            if (std::this_thread::get_id() != caller) ++foreign_merges;
            if (slot_first[static_cast<std::size_t>(slot)] != first) ++stale;
            busy[static_cast<std::size_t>(slot)].store(0);
            for (long long i = first; i < last; ++i) order.push_back(i);
          },
          s.threads);
      ASSERT_EQ(static_cast<long long>(order.size()), s.count)
          << "limit " << limit << " slots " << slots << " count " << s.count;
      for (long long i = 0; i < s.count; ++i) ASSERT_EQ(order[static_cast<std::size_t>(i)], i);
      EXPECT_EQ(clashes.load(), 0);
      EXPECT_EQ(foreign_merges, 0);
      EXPECT_EQ(stale, 0);
    }
  }
}

// While the merge is held up, the workers run ahead only as far as the free
// slots allow, and no further; a chunk size of 0 counts as 1. The merge of the
// first chunk waits until the slots are all taken: every chunk checks, when it
// starts, that the chunk that used its slot before has been merged.
TEST(parallel_runner, a_slow_merge_holds_the_workers_within_the_slots) {
  const serial_limit pool_at_once(0);
  for (const int given : {0, 1, 3}) {
    const int slots = std::max(1, given);
    rendezvous r;
    int inflight = 0, top = 0;
    long long merged_chunks = 0, merged = 0;
    int too_early = 0;
    bool filled = true;
    parallel_ordered(
        40, 0, given,
        [&](long long first, long long, int, int) {
          r.change([&] {
            if (merged_chunks < first - slots + 1) ++too_early;
            top = std::max(top, ++inflight);
          });
        },
        [&](long long first, long long last, int) {
          if (first == 0) filled = r.wait_for([&] { return inflight == slots; });
          r.change([&] {
            merged += last - first;
            ++merged_chunks;
            --inflight;
          });
        },
        4);
    EXPECT_TRUE(filled) << "the workers never took the " << slots << " slots";
    EXPECT_EQ(merged, 40);
    EXPECT_EQ(too_early, 0);
    EXPECT_EQ(top, slots);  // the workers did run ahead to the limit, and no further
  }
}

// While the caller waits for a chunk that a worker still runs, an ordered run
// calls its idle hook on the caller, again and again (a window repaints), and
// never on a worker; without a hook the caller just waits. The test holds the
// threads where it needs them: the caller's chunks wait until a worker has
// begun one, and a worker's chunk waits until the hook has run twice, so the
// caller is sure to wait on it whatever the scheduler does.
TEST(parallel_runner, the_caller_runs_the_idle_hook_while_it_waits) {
  const serial_limit pool_at_once(0);
  struct probe {
    rendezvous r;
    std::thread::id caller = std::this_thread::get_id();
    int calls = 0, elsewhere = 0, on_workers = 0;
  };
  probe pr;
  bool caller_released = true, worker_released = true;
  std::vector<long long> order;
  parallel_ordered(
      8, 1, 8,
      [&](long long, long long, int worker, int) {
        if (worker == 0) {
          if (!pr.r.wait_for([&] { return pr.on_workers > 0; })) caller_released = false;
          return;
        }
        pr.r.change([&] { ++pr.on_workers; });
        if (!pr.r.wait_for([&] { return pr.calls >= 2; })) worker_released = false;
      },
      [&](long long first, long long, int) { order.push_back(first); }, 2, false,
      [](void* c) {
        auto& p = *static_cast<probe*>(c);
        const bool on_caller = std::this_thread::get_id() == p.caller;
        p.r.change([&] { ++(on_caller ? p.calls : p.elsewhere); });
      },
      &pr);
  EXPECT_TRUE(caller_released) << "no worker took a chunk";
  EXPECT_TRUE(worker_released) << "the caller did not call the hook twice while it waited";
  ASSERT_EQ(order.size(), 8u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], static_cast<long long>(i));
  EXPECT_EQ(pr.elsewhere, 0);
  EXPECT_GE(pr.calls, 2);
}

// Work that takes time is shared: while one thread is held in the first
// chunk, the other threads take every other chunk (no thread waits for a
// fixed share).
TEST(parallel_runner, slow_chunks_are_shared_among_threads) {
  const serial_limit pool_at_once(0);
  rendezvous r;
  std::set<int> workers;
  std::set<std::thread::id> ids;
  int others_done = 0;
  bool released = true;
  parallel_for(
      64, 1,
      [&](long long first, long long, int worker) {
        if (first == 0) released = r.wait_for([&] { return others_done == 63; });
        r.change([&] {
          workers.insert(worker);
          ids.insert(std::this_thread::get_id());
          if (first != 0) ++others_done;
        });
      },
      4);
  EXPECT_TRUE(released) << others_done << " of the other chunks done";
  EXPECT_EQ(others_done, 63);
  EXPECT_GT(workers.size(), 1u);
  EXPECT_EQ(workers.size(), ids.size());
}

// A parallel call from inside a work function runs on that thread, in order.
TEST(parallel_runner, nested_calls_run_inline) {
  std::vector<std::atomic<long long>> sums(16);
  parallel_for(
      16, 1,
      [&](long long first, long long, int) {
        const auto self = std::this_thread::get_id();
        int elsewhere = 0;
        parallel_for(
            100, 3,
            [&](long long a, long long b, int worker) {
              if (std::this_thread::get_id() != self || worker != 0) ++elsewhere;
              for (long long i = a; i < b; ++i) sums[static_cast<std::size_t>(first)] += i;
            },
            4);
        if (elsewhere) sums[static_cast<std::size_t>(first)] = -1;
      },
      4);
  for (auto& s : sums) EXPECT_EQ(s.load(), 4950);
}

// Two threads of the program using the runner at once both get whole,
// correct results (one of them runs on its own thread).
TEST(parallel_runner, concurrent_callers_both_complete) {
  auto job = [](long long& out) {
    std::atomic<long long> sum{0};
    for (int rep = 0; rep < 50; ++rep)
      parallel_for(
          1000, 10,
          [&](long long a, long long b, int) {
            for (long long i = a; i < b; ++i) sum += i;
          },
          4);
    out = sum.load();
  };
  long long a = 0, b = 0;
  std::thread t1(job, std::ref(a)), t2(job, std::ref(b));
  t1.join();
  t2.join();
  EXPECT_EQ(a, 50 * 499500LL);
  EXPECT_EQ(b, 50 * 499500LL);
}

TEST(parallel_runner, set_runner_threads_overrides_and_restores_the_default) {
  const serial_limit pool_at_once(0);
  const int d = runner_default_threads();
  EXPECT_GE(d, 1);
  set_runner_threads(3);
  EXPECT_EQ(runner_threads(), 3);
  // Each worker's first chunk waits until three workers have come: workers
  // 0, 1 and 2 take part, and no other.
  rendezvous r;
  std::set<int> seen;
  bool all_came = true;
  parallel_for(60, 1, [&](long long, long long, int worker) {
    bool first_chunk = false;
    r.change([&] { first_chunk = seen.insert(worker).second; });
    if (first_chunk && !r.wait_for([&] { return seen.size() >= 3; })) all_came = false;
  });
  EXPECT_TRUE(all_came);
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  set_runner_threads(0);
  EXPECT_EQ(runner_threads(), d);
  set_runner_threads(-5);
  EXPECT_EQ(runner_threads(), d);
}

// Many short runs back to back (the passes of a transform): no run is lost
// or overlaps the next.
TEST(parallel_runner, many_short_runs_in_a_row) {
  std::vector<int> data(4096, 0);
  for (int rep = 0; rep < 2000; ++rep)
    parallel_for(
        static_cast<long long>(data.size()), 64,
        [&](long long a, long long b, int) {
          for (long long i = a; i < b; ++i) ++data[static_cast<std::size_t>(i)];
        },
        8);
  for (int v : data) ASSERT_EQ(v, 2000);
}

// A run shorter than the serial limit never wakes the pool: every chunk on
// the calling thread as worker 0, in order; a nested run from it too.
TEST(parallel_runner, a_short_run_stays_on_the_caller) {
  const serial_limit hold(1LL << 60);
  const auto caller = std::this_thread::get_id();
  std::vector<long long> order;
  int elsewhere = 0;
  parallel_for(
      1000, 3,
      [&](long long first, long long, int worker) {
        if (std::this_thread::get_id() != caller || worker != 0) ++elsewhere;
        order.push_back(first);
        parallel_for(
            10, 1,
            [&](long long, long long, int w) {
              if (std::this_thread::get_id() != caller || w != 0) ++elsewhere;
            },
            8);
      },
      8);
  EXPECT_EQ(elsewhere, 0);
  ASSERT_EQ(order.size(), 334u);
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], 3 * static_cast<long long>(i));
}

// A run that turns out long is handed to the pool part way: the chunks the
// caller ran alone are merged first and not run again, the rest are shared,
// and the merges stay in order. The first chunk holds the caller until the
// limit has passed, so the hand-over comes after it and before the last.
TEST(parallel_runner, a_long_run_is_handed_to_the_pool_after_its_first_chunks) {
  const serial_limit hold(2000000);  // 2 ms
  std::vector<std::atomic<int>> hits(200);
  std::vector<long long> order;
  std::set<int> workers;
  std::mutex m;
  parallel_ordered(
      200, 1, 16,
      [&](long long first, long long, int worker, int) {
        if (first == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
        ++hits[static_cast<std::size_t>(first)];
        std::lock_guard<std::mutex> g(m);
        workers.insert(worker);
      },
      [&](long long first, long long, int) { order.push_back(first); }, 4);
  for (auto& h : hits) ASSERT_EQ(h.load(), 1);
  ASSERT_EQ(order.size(), 200u);
  for (std::size_t i = 0; i < order.size(); ++i) ASSERT_EQ(order[i], static_cast<long long>(i));
  EXPECT_TRUE(workers.count(0));
  EXPECT_LE(workers.size(), 4u);
}

TEST(parallel_runner, the_serial_limit_is_set_and_restored) {
  const long long d = runner_serial_limit_ns();
  EXPECT_GT(d, 0);
  set_runner_serial_limit_ns(0);
  EXPECT_EQ(runner_serial_limit_ns(), 0);
  set_runner_serial_limit_ns(12345);
  EXPECT_EQ(runner_serial_limit_ns(), 12345);
  set_runner_serial_limit_ns(-1);
  EXPECT_EQ(runner_serial_limit_ns(), d);
}

}  // namespace

// A stop asked for during a stoppable run: an ordered run keeps the merges of
// a prefix of its chunks (up to the one whose merge asked), whatever the thread
// count; a plain run starts no chunk after the request on one thread; a run
// that is not stoppable goes to its end. The request stays until cleared.
TEST(parallel_runner, a_stop_request_ends_a_stoppable_run_after_a_prefix) {
  for (int threads : {1, 2, 4, 8}) {
    clear_run_stop();
    std::vector<long long> merged;
    std::vector<int> slots(4);
    parallel_ordered(
        400, 5, 4, [&](long long first, long long, int, int slot) { slots[static_cast<std::size_t>(slot)] = static_cast<int>(first); },
        [&](long long first, long long, int slot) {
          EXPECT_EQ(slots[static_cast<std::size_t>(slot)], first);
          merged.push_back(first);
          if (first == 100) request_run_stop();
        },
        threads, true);
    EXPECT_TRUE(run_stop_requested());
    ASSERT_GE(merged.size(), 21u) << threads;
    for (std::size_t i = 0; i < merged.size(); ++i) EXPECT_EQ(merged[i], static_cast<long long>(5 * i)) << threads;
    // Chunks already running when the stop came may merge; far fewer than all.
    EXPECT_LE(merged.size(), 21u + 4u * static_cast<unsigned>(threads)) << threads;
  }
  clear_run_stop();
  std::vector<long long> worked;
  parallel_for(
      50, 5, [&](long long first, long long, int) {
        worked.push_back(first);
        if (first == 15) request_run_stop();
      },
      1, true);
  EXPECT_EQ(worked, (std::vector<long long>{0, 5, 10, 15}));
  // Not stoppable: the request does not cut it.
  std::atomic<long long> items{0};
  parallel_for(1000, 10, [&](long long first, long long last, int) { items += last - first; }, 4);
  EXPECT_EQ(items.load(), 1000);
  clear_run_stop();
  EXPECT_FALSE(run_stop_requested());
}

// A long chunk of an ordered run shares its items: the threads waiting for
// their slots (and the caller waiting to merge) run them, each item once, on
// worker indices whose scratch is free (no thread helps from inside a chunk of
// its own), and the run still merges in order. So does the first chunk of a
// run whose caller says its chunks are long, with the default serial limit:
// it does not run alone on the caller before the pool joins.
TEST(parallel_runner, a_long_chunk_shares_its_items_with_the_waiting_threads) {
  struct mode {
    long long serial_limit;  // ns, < 0: the default
    bool long_chunks;
  };
  for (const mode m : {mode{0, false}, mode{-1, true}}) {
    const serial_limit limit(m.serial_limit);
    constexpr int threads = 4, items = 48;
    rendezvous r;
    std::vector<std::atomic<int>> runs(items);
    std::vector<std::atomic<bool>> in_chunk(threads);
    std::set<std::thread::id> item_threads;
    std::vector<std::thread::id> worker_thread(threads);
    bool helped = true, scratch_clash = false, owner_index_kept = true;
    int helpers_seen = 0;
    std::vector<long long> merged;
    parallel_ordered(
        64, 1, 2,
        [&](long long first, long long, int worker, int) {
          in_chunk[static_cast<std::size_t>(worker)] = true;
          r.change([&] { worker_thread[static_cast<std::size_t>(worker)] = std::this_thread::get_id(); });
          if (first == 0) {
            const auto self = std::this_thread::get_id();
            share_work(items, [&](long long item, int w) {
              runs[static_cast<std::size_t>(item)].fetch_add(1);
              const bool here = std::this_thread::get_id() == self;
              if (here && w != worker) owner_index_kept = false;
              if (!here && in_chunk[static_cast<std::size_t>(w)]) scratch_clash = true;
              r.change([&] {
                item_threads.insert(std::this_thread::get_id());
                if (!here) ++helpers_seen;
              });
              // The owner's first item waits until another thread has run one.
              if (item == 0 && here) helped = r.wait_for([&] { return helpers_seen > 0; });
            });
          }
          in_chunk[static_cast<std::size_t>(worker)] = false;
        },
        [&](long long first, long long, int) { merged.push_back(first); }, threads, false, nullptr, nullptr,
        m.long_chunks);
    const std::string what = m.long_chunks ? "long chunks" : "pool at once";
    EXPECT_TRUE(helped) << what << ": no other thread took an item";
    for (int i = 0; i < items; ++i) EXPECT_EQ(runs[static_cast<std::size_t>(i)].load(), 1) << what << ", item " << i;
    EXPECT_GT(item_threads.size(), 1u) << what;
    EXPECT_FALSE(scratch_clash) << what;
    EXPECT_TRUE(owner_index_kept) << what;
    ASSERT_EQ(merged.size(), 64u) << what;
    for (long long c = 0; c < 64; ++c) EXPECT_EQ(merged[static_cast<std::size_t>(c)], c) << what;
  }
}

// Outside a run, from a nested (sequential) run and from inside an item, the
// items run on the calling thread, in order, with its worker index.
TEST(parallel_runner, shared_items_run_inline_where_nobody_can_help) {
  auto in_order = [](int expected_worker) {
    std::vector<long long> seen;
    bool here = true, index = true;
    const auto self = std::this_thread::get_id();
    share_work(20, [&](long long item, int worker) {
      seen.push_back(item);
      here = here && std::this_thread::get_id() == self;
      index = index && worker == expected_worker;
    });
    bool ordered = seen.size() == 20;
    for (std::size_t i = 0; i < seen.size(); ++i) ordered = ordered && seen[i] == static_cast<long long>(i);
    return ordered && here && index;
  };
  EXPECT_TRUE(in_order(0));
  const serial_limit pool_at_once(0);
  std::atomic<int> failures{0};
  parallel_for(
      8, 1,
      [&](long long, long long, int) {
        parallel_for(
            3, 1,
            [&](long long, long long, int) {
              if (!in_order(0)) ++failures;
            },
            4);
      },
      4);
  EXPECT_EQ(failures.load(), 0) << "from a nested run";
  parallel_for(
      4, 1,
      [&](long long, long long, int worker) {
        share_work(4, [&](long long, int w) {
          if (!in_order(w)) ++failures;
        });
        (void)worker;
      },
      4);
  EXPECT_EQ(failures.load(), 0) << "from inside an item";
}

// A chunk, a merge or a shared item that throws (memory that cannot be had)
// ends the run: the exception comes out on the calling thread, nothing is
// merged from the failing chunk on, and the pool runs the next run whole.
TEST(parallel_runner, an_exception_of_a_chunk_or_a_merge_comes_out_on_the_caller) {
  struct where {
    const char* name;
    long long serial_limit;
    int threads;
  };
  for (const where w : {where{"pool at once", 0, 4}, where{"caller first", 1LL << 60, 4}, where{"one thread", 0, 1}}) {
    const serial_limit limit(w.serial_limit);
    for (const char* thrower : {"work", "merge", "item"}) {
      std::vector<long long> merged;
      std::atomic<long long> last_begun{-1};
      bool caught = false;
      try {
        parallel_ordered(
            200, 1, 8,
            [&](long long first, long long, int, int) {
              for (long long seen = last_begun.load(); first > seen && !last_begun.compare_exchange_weak(seen, first);) {
              }
              if (std::string(thrower) == "work" && first == 37) throw std::bad_alloc();
              if (std::string(thrower) == "item" && first == 37)
                share_work(16, [](long long item, int) {
                  if (item == 5) throw std::bad_alloc();
                });
            },
            [&](long long first, long long, int) {
              if (std::string(thrower) == "merge" && first == 37) throw std::bad_alloc();
              merged.push_back(first);
            },
            w.threads);
      } catch (const std::bad_alloc&) {
        caught = true;
      }
      EXPECT_TRUE(caught) << w.name << ", " << thrower;
      // No chunk is begun once the failure is known: before it, the slots let
      // chunks up to 37 + 8 - 1 begin at most.
      EXPECT_LT(last_begun.load(), 37 + 8) << w.name << ", " << thrower;
      ASSERT_EQ(merged.size(), 37u) << w.name << ", " << thrower;
      for (long long c = 0; c < 37; ++c) EXPECT_EQ(merged[static_cast<std::size_t>(c)], c);
      // Unordered runs too.
      caught = false;
      try {
        parallel_for(
            200, 1, [&](long long first, long long, int) {
              if (first == 101) throw std::bad_alloc();
            },
            w.threads);
      } catch (const std::bad_alloc&) {
        caught = true;
      }
      EXPECT_TRUE(caught) << w.name << ", unordered";
      // The pool is whole again.
      std::vector<std::atomic<int>> seen(500);
      parallel_for(500, 3, [&](long long first, long long last, int) {
        for (long long i = first; i < last; ++i) seen[static_cast<std::size_t>(i)].fetch_add(1);
      }, w.threads);
      for (auto& s : seen) EXPECT_EQ(s.load(), 1) << w.name << ", " << thrower << ": the run after";
    }
  }
}
