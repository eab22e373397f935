// parallel_runner: a pool of persistent workers fed from one chunk counter.
//
// One job at a time runs on the pool. The caller publishes it (new generation
// number), works on it itself, and for an ordered job merges the finished
// chunks in order. A worker joins a job through the job's state word (open
// flag and count of workers inside) and only then reads it; the caller closes
// the state when no chunk is left and waits for the workers inside to leave,
// never for workers that have not woken yet.
#include "base/parallel_runner.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace {

constexpr int max_threads = 1024;
constexpr unsigned closed_bit = 1u << 31;

int affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  const unsigned h = std::thread::hardware_concurrency();
  return h > 0 ? static_cast<int>(h) : 1;
}

// A whole number from 1 to max_threads, else 0.
int parse_count(const char* s) {
  if (s == nullptr || *s == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(s, &end, 10);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (errno != 0 || end == s || (end && *end != '\0') || v < 1 || v > max_threads) return 0;
  return static_cast<int>(v);
}

std::atomic<int> fixed_threads{0};
std::atomic<bool> stop_asked{false};

// bench/runner_bench on 8 of 15 loaded CPUs: 64 chunks of 20 us in all ran as
// fast on one thread as on eight (ratio 1.02), of 50 us 0.86 as long on eight.
constexpr long long default_serial_limit_ns = 40000;
std::atomic<long long> fixed_serial_limit{-1};

// Spin a little before sleeping: the passes of one transform follow each
// other within microseconds.
inline void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

thread_local bool inside_worker = false;
// While this thread runs chunks of a job on the pool: its worker index there.
// -1 outside such a job, in a nested (sequential) run and inside a shared item.
thread_local int pool_worker = -1;
// The worker index the code running on this thread was given (its scratch):
// that of its chunk or shared item, 0 outside the pool and in nested runs.
thread_local int scratch_worker = 0;
// The first exception of a job or of a share; later ones are dropped.
struct first_error {
  std::mutex lock;
  std::exception_ptr error;
  std::atomic<bool> failed{false};
  // The first chunk that failed (of a job): the chunks before it still run
  // and are merged, the ones after it are left out.
  std::atomic<long long> at{LLONG_MAX};
  void record() {
    std::lock_guard<std::mutex> g(lock);
    if (!error) error = std::current_exception();
    failed.store(true, std::memory_order_release);
  }
  void record_at(long long chunk) {
    for (long long was = at.load(std::memory_order_acquire);
         chunk < was && !at.compare_exchange_weak(was, chunk, std::memory_order_acq_rel);) {
    }
    record();
  }
  // A chunk is left out after a failure of an earlier one.
  bool cuts(long long chunk) const { return seen() && chunk > at.load(std::memory_order_acquire); }
  bool seen() const { return failed.load(std::memory_order_acquire); }
};

// Items shared from inside a chunk (share_items).
struct share {
  void (*work)(void*, long long, int) = nullptr;
  void* ctx = nullptr;
  long long count = 0;
  std::atomic<long long> next{0};  // next item to take
  std::atomic<long long> done{0};  // items finished
  std::atomic<bool> open{true};    // items may be left to take
  // The first exception of an item; the items not begun after it are passed
  // over, and share_items throws it again.
  first_error err;
  void run(long long item, int worker) {
    if (err.seen()) return;
    try {
      work(ctx, item, worker);
    } catch (...) {
      err.record();
    }
  }
};

struct job {
  const runner_task* task = nullptr;
  long long chunks = 0;
  std::atomic<long long> next{0};            // next chunk to hand out
  std::atomic<long long> merged{0};          // chunks merged (ordered jobs)
  std::unique_ptr<std::atomic<unsigned char>[]> done;  // per chunk, ordered jobs
  std::atomic<long long> finished{0};        // chunks done (wakes the merger)
  // The first exception of a chunk or a merge: no chunk is begun after it and
  // none merged after the one that threw; the calling thread throws it again
  // once every worker has left the job.
  first_error err;
};

struct pool {
  std::mutex busy;                      // held by the thread that runs a job
  std::mutex grow;                      // guards threads
  std::vector<std::thread> threads;     // worker w is threads[w - 1]
  std::atomic<unsigned> generation{0};  // bumped for every job and at stop
  std::atomic<unsigned> state{closed_bit};
  std::atomic<bool> stop{false};
  job current;
  // Shares open during the job, and a counter raised (and waited on) at every
  // event a waiting thread may act on: a chunk finished or merged, a share
  // opened, a shared item done.
  std::mutex share_lock;
  std::vector<share*> shares;
  std::atomic<int> open_shares{0};
  std::atomic<unsigned> events{0};
  void bump() {
    events.fetch_add(1, std::memory_order_acq_rel);
    events.notify_all();
  }
  static void close_share(pool& p, share& s) {
    if (s.open.exchange(false, std::memory_order_acq_rel)) p.open_shares.fetch_sub(1, std::memory_order_acq_rel);
  }
  // Runs one shared item as `worker` when there is one to take.
  bool help(int worker) {
    if (open_shares.load(std::memory_order_acquire) == 0) return false;
    share* taken = nullptr;
    long long item = 0;
    {
      std::lock_guard<std::mutex> g(share_lock);
      for (share* s : shares) {
        if (!s->open.load(std::memory_order_acquire)) continue;
        item = s->next.fetch_add(1, std::memory_order_acq_rel);
        if (item < s->count) {
          taken = s;
          break;
        }
        close_share(*this, *s);
      }
    }
    if (!taken) return false;
    const int outer = pool_worker, outer_scratch = scratch_worker;
    pool_worker = -1;
    scratch_worker = worker;
    taken->run(item, worker);
    pool_worker = outer;
    scratch_worker = outer_scratch;
    taken->done.fetch_add(1, std::memory_order_acq_rel);  // the share's last use here
    bump();
    return true;
  }
  // Waits for an event, helping with shared items meanwhile, until ready().
  template <class Ready>
  void wait_helping(int worker, Ready&& ready) {
    while (!ready()) {
      if (help(worker)) continue;
      const unsigned e = events.load(std::memory_order_acquire);
      if (ready() || open_shares.load(std::memory_order_acquire) > 0) continue;
      events.wait(e, std::memory_order_acquire);
    }
  }

  ~pool() {
    stop.store(true);
    generation.fetch_add(1);
    generation.notify_all();
    // A job still running at exit (exit called from inside one) cannot be
    // waited for: its workers are let go.
    const bool idle = busy.try_lock();
    for (auto& t : threads)
      if (idle)
        t.join();
      else
        t.detach();
    if (idle) busy.unlock();
  }

  // Starts workers up to `workers` and returns how many there are. A thread
  // the system refuses (a process limit below the CPU count, an address-space
  // limit too small for another stack, memory short) leaves the pool at what
  // it has, for the rest of the program: a run then uses fewer threads, down
  // to the calling thread alone, with the same results.
  int ensure(int workers) {
    std::lock_guard<std::mutex> g(grow);
    if (refused || static_cast<int>(threads.size()) >= workers) return static_cast<int>(threads.size());
    // A worker starts with the ending signals held, as it keeps them: one
    // sent while it starts is not taken by it while the calling thread goes
    // on making the run's files (the mask comes back as it was after).
    sigset_t outside, was;
    sigemptyset(&outside);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&outside, sig);
    ::pthread_sigmask(SIG_BLOCK, &outside, &was);
    while (!refused && static_cast<int>(threads.size()) < workers) {
      const int index = static_cast<int>(threads.size()) + 1;
      try {
        threads.reserve(static_cast<std::size_t>(workers));
        threads.emplace_back([this, index] { worker_loop(index); });
      } catch (const std::exception&) {  // std::system_error, or std::bad_alloc for its state
        refused = true;
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
    return static_cast<int>(threads.size());
  }
  bool refused = false;  // a worker could not be made: the pool grows no more

  void worker_loop(int index);
};

// Under an address-space limit (ulimit -v, a batch system's memory limit)
// every thread's own malloc arena would reserve its 64 MB of addresses, and
// fifteen threads would take most of a 1 GB limit before the work asks for
// any (and a second arena may not fit at all, its malloc then failing):
// the threads share the main one.
void fit_arenas_to_address_limit() {
#if defined(__GLIBC__)
  rlimit l{};
  if (::getrlimit(RLIMIT_AS, &l) == 0 && l.rlim_cur != RLIM_INFINITY) ::mallopt(M_ARENA_MAX, 1);
#endif
}

pool& the_pool() {
  static pool p = [] {
    fit_arenas_to_address_limit();
    return pool{};
  }();
  return p;
}

// Runs chunk c of the job on this thread as the given worker.
void run_chunk(job& j, long long c, int worker) {
  pool& p = the_pool();
  const runner_task& t = *j.task;
  const long long first = c * t.chunk;
  const long long last = std::min(t.count, first + t.chunk);
  const int slot = t.merge ? static_cast<int>(c % t.slots) : 0;
  if (t.merge) {
    // The slot is free once chunk c - slots has been merged.
    const long long need = c - t.slots + 1;
    p.wait_helping(worker, [&] { return j.merged.load(std::memory_order_acquire) >= need; });
  }
  // A chunk left out on a stop request, or after a chunk that threw, is done
  // without its work (2).
  bool left_out = (t.stoppable && stop_asked.load()) || j.err.cuts(c);
  pool_worker = scratch_worker = worker;
  if (!left_out) {
    try {
      t.work(t.work_ctx, first, last, worker, slot);
    } catch (...) {
      j.err.record_at(c);
      left_out = true;
    }
  }
  pool_worker = -1;
  scratch_worker = 0;
  if (t.merge) j.done[c].store(left_out ? 2 : 1, std::memory_order_release);
  j.finished.fetch_add(1, std::memory_order_release);
  p.bump();
}

void pool::worker_loop(int index) {
  inside_worker = true;
  // A Ctrl-C, a kill or a closed terminal goes to the thread that started
  // the work, never to a worker: a thread that puts results in place holds
  // these signals, and one taken by a worker in that instant could be noted
  // only after the run had ended. (A closed pipe stays with the thread that
  // writes to it.)
  sigset_t outside;
  sigemptyset(&outside);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&outside, sig);
  ::pthread_sigmask(SIG_BLOCK, &outside, nullptr);
  unsigned seen = 0;
  for (;;) {
    unsigned g = generation.load(std::memory_order_acquire);
    for (int spin = 0; g == seen && spin < 1000; ++spin) {
      cpu_relax();
      g = generation.load(std::memory_order_acquire);
    }
    while (g == seen) {
      generation.wait(seen, std::memory_order_acquire);
      g = generation.load(std::memory_order_acquire);
    }
    seen = g;
    if (stop.load()) return;
    // Join the job unless it is closed already.
    unsigned s = state.load(std::memory_order_acquire);
    bool joined = false;
    while (!(s & closed_bit))
      if (state.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
        joined = true;
        break;
      }
    if (!joined) continue;
    job& j = current;
    if (index < j.task->threads) {
      for (long long c = j.next.fetch_add(1, std::memory_order_relaxed); c < j.chunks;
           c = j.next.fetch_add(1, std::memory_order_relaxed))
        run_chunk(j, c, index);
      // No chunk left: help the chunks still running until they are done.
      wait_helping(index, [&] { return j.finished.load(std::memory_order_acquire) >= j.chunks; });
    }
    if (state.fetch_sub(1, std::memory_order_acq_rel) == (closed_bit | 1u)) state.notify_all();
  }
}

// Chunks from `from` on, on the calling thread in order (each merged at once).
// With a limit (a run from chunk 0), only while the run looks short: it stops
// before a chunk once the time taken passes the limit, or once the time per
// chunk so far says the whole run would; it looks at the clock before chunks
// 1, 2, 4, 8 ..., so a run of many tiny chunks pays for a few readings only.
// Returns the first chunk not run.
long long run_sequential(const runner_task& t, long long from = 0, long long limit_ns = -1) {
  struct no_sharing {
    int outer = pool_worker, outer_scratch = scratch_worker;
    no_sharing() { pool_worker = -1, scratch_worker = 0; }
    ~no_sharing() { pool_worker = outer, scratch_worker = outer_scratch; }
  } here;
  const long long chunks = (t.count + t.chunk - 1) / t.chunk;
  const auto start = std::chrono::steady_clock::now();
  long long look = 1;  // the clock is read before chunks 1, 2, 4, 8 ...
  for (long long c = from; c < chunks; ++c) {
    if (t.stoppable && stop_asked.load()) return chunks;  // the rest left out
    if (limit_ns >= 0 && c == look) {
      look *= 2;
      const long long taken = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
      if (taken >= limit_ns || static_cast<double>(taken) * static_cast<double>(chunks) >= static_cast<double>(limit_ns) * static_cast<double>(c))
        return c;
    }
    const long long first = c * t.chunk;
    const long long last = std::min(t.count, first + t.chunk);
    const int slot = t.merge ? static_cast<int>(c % t.slots) : 0;
    t.work(t.work_ctx, first, last, 0, slot);
    if (t.merge) t.merge(t.merge_ctx, first, last, slot);
  }
  return chunks;
}

}  // namespace

int runner_default_threads() {
  static const int n = [] {
    const int env = parse_count(std::getenv("TALVANOR_THREADS"));
    return env > 0 ? env : std::min(affinity_cpus(), max_threads);
  }();
  return n;
}

int runner_threads() {
  const int n = fixed_threads.load(std::memory_order_relaxed);
  return n > 0 ? n : runner_default_threads();
}

void request_run_stop() { stop_asked.store(true); }
bool run_stop_requested() { return stop_asked.load(); }
void clear_run_stop() { stop_asked.store(false); }

void set_runner_threads(int n) { fixed_threads.store(n > 0 ? std::min(n, max_threads) : 0); }

long long runner_serial_limit_ns() {
  const long long v = fixed_serial_limit.load(std::memory_order_relaxed);
  return v >= 0 ? v : default_serial_limit_ns;
}

void set_runner_serial_limit_ns(long long ns) { fixed_serial_limit.store(ns >= 0 ? ns : -1); }

void share_items(long long count, void (*work)(void*, long long, int), void* ctx) {
  if (count <= 0) return;
  const int worker = pool_worker;
  if (worker < 0 || count == 1) {
    // Not in a chunk on the pool (or nothing to share): here, in order.
    const int outer = pool_worker;
    pool_worker = -1;
    for (long long i = 0; i < count; ++i) work(ctx, i, scratch_worker);
    pool_worker = outer;
    return;
  }
  pool& p = the_pool();
  share s;
  s.work = work;
  s.ctx = ctx;
  s.count = count;
  {
    std::lock_guard<std::mutex> g(p.share_lock);
    p.shares.push_back(&s);
  }
  p.open_shares.fetch_add(1, std::memory_order_acq_rel);
  p.bump();
  pool_worker = -1;  // an item shares nothing of its own
  for (long long i = s.next.fetch_add(1, std::memory_order_acq_rel); i < count;
       i = s.next.fetch_add(1, std::memory_order_acq_rel)) {
    s.run(i, worker);
    s.done.fetch_add(1, std::memory_order_acq_rel);
  }
  pool_worker = worker;
  {
    std::lock_guard<std::mutex> g(p.share_lock);
    pool::close_share(p, s);
    p.shares.erase(std::find(p.shares.begin(), p.shares.end(), &s));
  }
  // The items other threads took: this thread's scratch is the chunk's own,
  // so it waits for them instead of helping elsewhere.
  for (;;) {
    const unsigned e = p.events.load(std::memory_order_acquire);
    if (s.done.load(std::memory_order_acquire) >= count) break;
    p.events.wait(e, std::memory_order_acquire);
  }
  if (s.err.error) std::rethrow_exception(s.err.error);
}

void run_task(const runner_task& task) {
  if (task.count <= 0 || !task.work) return;
  runner_task t = task;
  t.chunk = std::clamp<long long>(t.chunk, 1, t.count);
  t.slots = std::max(1, t.slots);
  t.threads = std::min(t.threads > 0 ? t.threads : runner_threads(), max_threads);
  const long long chunks = (t.count + t.chunk - 1) / t.chunk;
  t.threads = static_cast<int>(std::min<long long>(t.threads, chunks));
  if (t.merge) t.threads = std::min(t.threads, t.slots);
  pool& p = the_pool();
  if (t.threads <= 1 || inside_worker) {
    run_sequential(t);
    return;
  }
  // A run starts on this thread alone and stays there while it looks shorter
  // than the serial limit (a nested call from it runs inline, as from a
  // worker). A run cut into one chunk a thread, or of chunks its caller says
  // are long, goes to the pool at once.
  long long begun = 0;
  const long long limit = runner_serial_limit_ns();
  if (limit > 0 && chunks > t.threads && !t.long_chunks) {
    struct inline_here {
      inline_here() { inside_worker = true; }
      ~inline_here() { inside_worker = false; }
    } here;
    begun = run_sequential(t, 0, limit);
    if (begun == chunks) return;
  }
  if (!p.busy.try_lock()) {
    run_sequential(t, begun);
    return;
  }
  std::lock_guard<std::mutex> hold(p.busy, std::adopt_lock);
  // The workers that could be made (the calling thread is the first).
  t.threads = std::min(t.threads, p.ensure(t.threads - 1) + 1);
  if (t.threads <= 1) {
    run_sequential(t, begun);
    return;
  }

  job& j = p.current;
  j.task = &t;
  j.chunks = chunks;
  j.next.store(begun, std::memory_order_relaxed);
  j.merged.store(begun, std::memory_order_relaxed);
  j.finished.store(begun, std::memory_order_relaxed);  // chunks run before the pool joined
  j.err.failed.store(false, std::memory_order_relaxed);
  j.err.at.store(LLONG_MAX, std::memory_order_relaxed);
  j.err.error = nullptr;
  if (t.merge) {
    j.done = std::make_unique<std::atomic<unsigned char>[]>(static_cast<std::size_t>(chunks));
    for (long long c = 0; c < chunks; ++c) j.done[c].store(c < begun ? 1 : 0, std::memory_order_relaxed);
  }
  p.state.store(0, std::memory_order_release);  // open, nobody inside
  p.generation.fetch_add(1, std::memory_order_acq_rel);
  p.generation.notify_all();

  inside_worker = true;  // nested calls from the caller's own chunks run inline
  if (!t.merge) {
    for (long long c = j.next.fetch_add(1, std::memory_order_relaxed); c < chunks;
         c = j.next.fetch_add(1, std::memory_order_relaxed))
      run_chunk(j, c, 0);
  } else {
    long long merged = begun;
    bool cut = false;  // a chunk was left out: none after it is merged
    auto merge_ready = [&] {
      while (merged < chunks && j.done[merged].load(std::memory_order_acquire)) {
        const long long first = merged * t.chunk;
        cut = cut || j.done[merged].load(std::memory_order_acquire) == 2;
        if (!cut) {
          try {
            t.merge(t.merge_ctx, first, std::min(t.count, first + t.chunk), static_cast<int>(merged % t.slots));
          } catch (...) {
            j.err.record_at(merged);
            cut = true;
          }
        }
        ++merged;
        j.merged.store(merged, std::memory_order_release);
        p.bump();
      }
    };
    while (merged < chunks) {
      merge_ready();
      if (merged == chunks) break;
      // Take a chunk only when its slot is free now, so the merger never
      // waits on itself; otherwise wait for the next chunk to finish.
      long long c = j.next.load(std::memory_order_relaxed);
      if (c < chunks && c - merged < t.slots && j.next.compare_exchange_strong(c, c + 1, std::memory_order_relaxed)) {
        run_chunk(j, c, 0);
        continue;
      }
      const unsigned e = p.events.load(std::memory_order_acquire);
      const long long f = j.finished.load(std::memory_order_acquire);
      if (merged < chunks && !j.done[merged].load(std::memory_order_acquire)) {
        // Between its chunks this thread helps a long one with its shared items.
        if (p.help(0)) continue;
        auto moved = [&] {
          return j.done[merged].load(std::memory_order_acquire) || j.finished.load(std::memory_order_acquire) != f ||
                 p.open_shares.load(std::memory_order_acquire) > 0;
        };
        bool ready = false;
        for (int spin = 0; spin < 2000 && !ready; ++spin) {
          cpu_relax();
          ready = moved();
        }
        if (!ready && t.idle) {
          while (!moved()) {
            t.idle(t.idle_ctx);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
          }
        } else if (!ready) {
          p.events.wait(e, std::memory_order_acquire);
        }
      }
    }
  }
  inside_worker = false;

  // Close the job and wait for the workers inside it to leave.
  unsigned s = p.state.fetch_or(closed_bit, std::memory_order_acq_rel) | closed_bit;
  while (s != closed_bit) {
    p.state.wait(s, std::memory_order_acquire);
    s = p.state.load(std::memory_order_acquire);
  }
  j.task = nullptr;
  j.done.reset();
  if (j.err.error) {
    const std::exception_ptr e = j.err.error;
    j.err.error = nullptr;
    std::rethrow_exception(e);
  }
}
