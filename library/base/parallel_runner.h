// parallel_runner: the suite's one way to spread work over the processors.
//
// A pool of worker threads, started on the first parallel call and kept until
// the program ends, takes chunks of an index range [0, count) from a shared
// counter: every thread that is free takes the next chunk, so no thread waits
// for a slow neighbour while work is left. The calling thread works too, as
// worker 0.
//
// Two forms:
//   parallel_for(count, chunk, work)
//       work(first, last, worker) for every chunk [first, last), in any order
//       and on any thread. For work whose chunks write disjoint data (the lines
//       of an FFT pass): the result is the same for any number of threads.
//   parallel_ordered(count, chunk, slots, work, merge)
//       work(first, last, worker, slot) as above, writing what it finds into
//       result slot `slot` (of `slots`, owned by the caller); then
//       merge(first, last, slot) on the CALLING thread, chunk after chunk in
//       increasing order, while the workers go on. Counters, tables, progress
//       and listing lines built in merge are therefore exactly those of one
//       thread. A chunk is only started when its slot has been merged, so the
//       slots bound the memory: a few per thread are plenty.
//
// Number of threads. By default the number of CPUs the process may run on
// (its affinity mask, so a process confined to 8 CPUs of a larger machine runs
// 8 threads); the environment variable TALVANOR_THREADS (a whole number from 1
// to 1024) replaces it, TALVANOR_THREADS=1 giving strictly sequential runs.
// set_runner_threads fixes the count from inside the program; every call may
// also ask for its own count (argument `threads`, 0 meaning the current one).
//
// Threads that cannot be made. A worker thread the system refuses (a process
// limit below the CPU count, an address-space limit too small for one more
// stack) is no error: the pool keeps the workers it has and every run uses
// those, down to the calling thread alone, with the same results.
//
// Rules for the work function: it may use the worker index (0 .. threads-1)
// to pick per-thread scratch. Errors that it raises in the thread_local error
// state of a module land on the thread that ran it: report failures through
// the result slots, or check inputs before the run. An exception (memory that
// cannot be had) ends the run instead: no chunk is begun after it and no
// chunk merged from the one that threw on, and once every thread has left the
// run the first such exception is thrown again on the calling thread; the
// same holds for an exception of merge, and of a shared item (thrown again by
// share_work). A parallel call made from inside a work function, or while
// another thread holds the pool, runs sequentially on its own thread (same
// results).
#pragma once
#include <type_traits>
#include <utility>

// THREAD COUNT
// Threads a parallel call uses now: set_runner_threads's value, else the
// default below.
int runner_threads();
// TALVANOR_THREADS when set to a valid count, else the CPUs of the affinity
// mask (at least 1). Read once.
int runner_default_threads();
// n >= 1 fixes the count; n <= 0 returns to the default.
void set_runner_threads(int n);

// SMALL RUNS
// Waking the workers and handing them chunks costs tens of microseconds; a
// run whose whole work takes less is faster on the calling thread alone. So
// every run starts there, chunk after chunk in order, and the pool joins in
// only once the work done so far has taken longer than the serial limit: a
// short run never touches the pool, a long one loses at most the limit. The
// default is measured by bench/runner_bench (the run length from which eight
// threads beat one); 0 hands work to the pool at once. Results do not depend
// on it, as they do not depend on the number of threads. A run whose chunks
// are long by its caller's choice (`long_chunks`: each one seconds of a
// search, which its own items may share) goes to the pool at once: its first
// chunk would otherwise run to its end on the caller alone, with no thread to
// take the next chunks or to help with its items.
long long runner_serial_limit_ns();
// ns >= 0 fixes the limit; ns < 0 returns to the default.
void set_runner_serial_limit_ns(long long ns);

// STOPPING A RUN
// The user asked to stop the running calculation (the close box of a GUI
// program during long work). A stoppable run starts no chunk once the request
// is seen, and an ordered run merges no chunk after the first one left out, so
// what was merged is the result of a prefix of the range, as a sequential run
// stopped there would have it. Long loops of their own poll the request too;
// the program clears it before its next run.
void request_run_stop();
bool run_stop_requested();
void clear_run_stop();

// SHARING A CHUNK'S WORK
// A chunk that turns out long (one part of a search holding most of it) holds
// up an ordered run: the threads behind it wait for their slots. From inside
// a chunk, share_work(count, work) runs work(item, worker) for the items
// 0 .. count-1 on this thread and on the threads of the same run that have
// nothing to do meanwhile (waiting for a slot, at the end of the run with no
// chunk left, or the calling thread waiting to merge), and returns when every
// item is done. A thread helps only while it is in no chunk of its own, so the
// worker index still picks scratch that nobody else uses; each item writes
// only its own results, which the caller combines in their order: the result
// is the same for any number of threads. Outside a run on the pool, from
// inside an item or from a nested run, the items run here in order.
void share_items(long long count, void (*work)(void* ctx, long long item, int worker), void* ctx);

template <class Work>
void share_work(long long count, Work&& work) {
  using W = std::remove_reference_t<Work>;
  share_items(
      count, [](void* c, long long item, int worker) { (*static_cast<W*>(c))(item, worker); },
      const_cast<void*>(static_cast<const void*>(&work)));
}

// THE TASK
// The untyped form of a run; parallel_for and parallel_ordered fill it.
struct runner_task {
  long long count = 0;  // items 0 .. count-1
  long long chunk = 1;  // items per chunk (the last one may be shorter)
  int threads = 0;      // 0: runner_threads()
  int slots = 1;        // result slots of an ordered run (chunk c uses c % slots)
  void (*work)(void* ctx, long long first, long long last, int worker, int slot) = nullptr;
  void* work_ctx = nullptr;
  void (*merge)(void* ctx, long long first, long long last, int slot) = nullptr;  // null: unordered
  void* merge_ctx = nullptr;
  bool stoppable = false;  // ends early on request_run_stop (see STOPPING A RUN)
  bool long_chunks = false;  // no start on the caller alone (see SMALL RUNS)
  // Ordered runs: called on the calling thread while it waits for the next
  // chunk to merge, about every half millisecond (a program's window repaints
  // while the workers are busy); null: the thread sleeps until the chunk is done.
  void (*idle)(void* ctx) = nullptr;
  void* idle_ctx = nullptr;
};

// Runs the task and returns when every chunk is done (and merged).
void run_task(const runner_task& task);

template <class Work>
void parallel_for(long long count, long long chunk, Work&& work, int threads = 0, bool stoppable = false) {
  using W = std::remove_reference_t<Work>;
  runner_task t;
  t.stoppable = stoppable;
  t.count = count;
  t.chunk = chunk;
  t.threads = threads;
  t.work = [](void* c, long long first, long long last, int worker, int) { (*static_cast<W*>(c))(first, last, worker); };
  t.work_ctx = const_cast<void*>(static_cast<const void*>(&work));
  run_task(t);
}

template <class Work, class Merge>
void parallel_ordered(long long count, long long chunk, int slots, Work&& work, Merge&& merge, int threads = 0,
                      bool stoppable = false, void (*idle)(void*) = nullptr, void* idle_ctx = nullptr,
                      bool long_chunks = false) {
  using W = std::remove_reference_t<Work>;
  using M = std::remove_reference_t<Merge>;
  runner_task t;
  t.stoppable = stoppable;
  t.count = count;
  t.chunk = chunk;
  t.threads = threads;
  t.slots = slots;
  t.work = [](void* c, long long first, long long last, int worker, int slot) {
    (*static_cast<W*>(c))(first, last, worker, slot);
  };
  t.work_ctx = const_cast<void*>(static_cast<const void*>(&work));
  t.merge = [](void* c, long long first, long long last, int slot) { (*static_cast<M*>(c))(first, last, slot); };
  t.merge_ctx = const_cast<void*>(static_cast<const void*>(&merge));
  t.idle = idle;
  t.idle_ctx = idle_ctx;
  t.long_chunks = long_chunks;
  run_task(t);
}
