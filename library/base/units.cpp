#include "base/units.h"
#include "base/long_lines.h"

#include "base/run_files.h"
#include "base/run_locks.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <iostream>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files an interrupt removes: fixed slots that the signal handler reads
// without taking a lock (a slot is claimed, filled, then marked ready).
constexpr int interrupt_slots = 128;
struct interrupt_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 ready
  std::atomic<int> staged{0};  // 1: a staged result's temporary (a result still being written)
  char path[4096] = {};
};
interrupt_slot slots[interrupt_slots];
// The results named by unit_keep_earlier: the run writes each into a
// temporary of its own beside the file the name stands for (a link's target),
// and only unit_drop_earlier renames them into place. An interrupt removes
// the temporaries; the names are never touched before the commit.
constexpr int kept_slots = 128;
struct kept_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 ready
  char key[4096] = {};        // the name, its folder made absolute (for lookups)
  char path[4096] = {};       // the name as the run gave it (for messages)
  char target[4096] = {};     // the file the name stands for (a link followed)
  char tmp[4096] = {};        // the run's temporary beside target
  char tmp_new[4096] = {};    // tmp + ".new": a temporary of the temporary
};
kept_slot kept[kept_slots];
std::atomic<int> kept_count{0};
std::atomic<int> committing{0};       // result sets being renamed into place
std::atomic<int> pending_signal{0};   // a signal that came meanwhile
std::atomic<int> console_run{0};      // unit_catch_interrupts was called
std::atomic<int> ended_status{-1};    // unit_run_ended: the run's settled status
std::atomic<int> written_status{-1};  // results in place: the status an interrupt then ends with
std::atomic<int> listing_after{0};    // unit_results_written: a listing is written after the results
std::atomic<int> ending{0};           // a thread is ending the run
// What an interrupt before the commit says: the run named a result, one of
// them had an earlier file at its name, a file was written outside the
// staged set (a listing, a work file).
std::atomic<int> results_named{0};
std::atomic<int> earlier_found{0};
std::atomic<int> plain_written{0};

// The signals that end a console run (and are held while results are put in place).
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE};

// Lines longer than this are no line of any input the suite reads.
constexpr std::size_t longest_line = std::size_t{1} << 20;

void remember(const std::string& path, bool staged = false) {
  if (path.size() >= sizeof(slots[0].path)) return;
  for (auto& s : slots) {
    int free_slot = 0;
    if (s.state.compare_exchange_strong(free_slot, 1)) {
      s.staged.store(staged ? 1 : 0);
      std::memcpy(s.path, path.c_str(), path.size() + 1);
      s.state.store(2);
      return;
    }
  }
}

void forget(const std::string& path) {
  for (auto& s : slots)
    if (s.state.load() == 2 && path == s.path) {
      s.state.store(0);
      return;
    }
}

void say_line(int fd, const char* text, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, text, n);
    if (w <= 0) return;
    text += w;
    n -= static_cast<std::size_t>(w);
  }
}

// Removes every temporary and work file of the run (signal-safe).
void remove_result_locks();

void remove_own_files() {
  remove_result_locks();
  for (auto& k : kept)
    if (k.state.load() == 2) {
      ::unlink(k.tmp);
      ::unlink(k.tmp_new);
    }
  for (auto& s : slots)
    if (s.state.load() == 2) ::unlink(s.path);
}

// True while a result of the run is still being written (a staged
// temporary open, a result named to unit_keep_earlier not yet committed).
bool results_in_flight() {
  if (kept_count.load() > 0) return true;
  for (auto& s : slots)
    if (s.state.load() == 2 && s.staged.load() != 0) return true;
  return false;
}

// The line goes to the console, or to the error stream when the console is
// gone (a closed pipe or terminal).
void say_end(const char* said, std::size_t n) {
  const ssize_t w = ::write(STDOUT_FILENO, said, n);
  if (w != static_cast<ssize_t>(n)) say_line(STDERR_FILENO, said + 1, n - 1);
}

[[noreturn]] void end_interrupted() {
  // One thread ends the run; a signal taken by another meanwhile waits for it.
  if (ending.exchange(1) != 0)
    for (;;) ::pause();
  // A commit or a staged open another thread is in finishes first (none
  // begins from now on), so that no file of the run is made after the
  // removal below.
  for (int waited = 0; committing.load() > 0 && waited < 10000; ++waited) {
    const timespec ms{0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  const bool in_flight = results_in_flight();
  remove_own_files();
  // A run whose status is settled (its results committed) ends with it.
  const int settled = ended_status.load();
  if (settled >= 0) {
    say_line(STDOUT_FILENO, "\n", 1);
    ::_exit(settled);
  }
  // The results are in place and nothing of them is still being written:
  // the run has done its work, whatever it was writing after them.
  const int written = written_status.load();
  if (written >= 0 && !in_flight) {
    static const char after[] = "\n => Run interrupted after its results were written: the new results are in place\n";
    static const char after_listing[] =
        "\n => Run interrupted after its results were written: the new results are in place, the listing may end "
        "short\n";
    if (listing_after.load() != 0)
      say_end(after_listing, sizeof after_listing - 1);
    else
      say_end(after, sizeof after - 1);
    ::_exit(written);
  }
  // A first run (no result named had an earlier file) has nothing of earlier
  // runs to keep: it says what it leaves, nothing or no result.
  if (results_named.load() != 0 && earlier_found.load() == 0) {
    static const char nothing[] = "\n => Run interrupted: nothing was written\n";
    static const char no_result[] = "\n => Run interrupted: no result was written\n";
    if (plain_written.load() != 0)
      say_end(no_result, sizeof no_result - 1);
    else
      say_end(nothing, sizeof nothing - 1);
    ::_exit(1);
  }
  static const char said[] = "\n => Run interrupted: the files of earlier runs are kept\n";
  say_end(said, sizeof said - 1);
  ::_exit(1);
}

extern "C" void on_interrupt(int sig) {
  // Noted first: the thread committing results looks for it once it is done.
  pending_signal.store(sig);
  if (committing.load() > 0) return;
  end_interrupted();
}

// The ending signals held while results are put in place (and while a
// staged temporary is made): the committing thread blocks them, and a
// signal another thread takes meanwhile is noted by the handler. release()
// acts on a signal held: the run then ends as what stands at the names says.
struct signals_held {
  sigset_t was{};
  bool released = false;
  signals_held() {
    sigset_t hold;
    sigemptyset(&hold);
    for (const int sig : ending_signals) sigaddset(&hold, sig);
    ::pthread_sigmask(SIG_BLOCK, &hold, &was);
    committing.fetch_add(1);
    // The run is being ended by another thread: nothing more is made.
    if (ending.load() != 0) {
      committing.fetch_sub(1);
      for (;;) ::pause();
    }
  }
  // outcome: 1 the set is in place (an interrupt from now on says so), -1 its
  // commit failed (every earlier file back: an interrupt says they are kept),
  // 0 no commit.
  void release(int outcome) {
    if (released) return;
    released = true;
    if (outcome > 0) {
      int none = -1;
      written_status.compare_exchange_strong(none, 0);
    } else if (outcome < 0) {
      written_status.store(-1);
      listing_after.store(0);
    }
    // A signal that came meanwhile is still pending here (blocked in this
    // thread, not yet taken by another), or another thread's handler noted
    // it: the run ends now, as what stands says, before it goes on to
    // anything (a settled status) that would hide it.
    bool held_one = false;
    sigset_t waiting;
    if (console_run.load() != 0 && ::sigpending(&waiting) == 0)
      for (const int sig : ending_signals)
        if (sigismember(&waiting, sig) == 1 && sigismember(&was, sig) == 0) held_one = true;
    committing.fetch_sub(1);
    if (console_run.load() != 0 && (held_one || pending_signal.load() != 0)) end_interrupted();
    ::pthread_sigmask(SIG_SETMASK, &was, nullptr);
  }
  ~signals_held() { release(0); }
  signals_held(const signals_held&) = delete;
  signals_held& operator=(const signals_held&) = delete;
};

// The folder part of a path with its "/" ("" for a bare name) and the name.
std::string folder_of(const std::string& p) {
  const auto s = p.find_last_of('/');
  return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}
std::string name_of(const std::string& p) {
  const auto s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

// The file a result name stands for: a symbolic link followed to its target
// (which need not exist yet), so that a result linked elsewhere stays a link.
std::string resolve_link(const std::string& path) {
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return p;
    std::string t(buf, static_cast<std::size_t>(n));
    p = t.front() == '/' ? t : folder_of(p) + t;
  }
  return p;
}

// A name with its folder made absolute: two spellings of one result meet.
std::string key_of(const std::string& path) {
  const std::string folder = folder_of(path);
  char* real = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (real == nullptr) return path;
  std::string key = std::string(real) + "/" + name_of(path);
  std::free(real);
  return key;
}

kept_slot* kept_of(const std::string& path) {
  if (kept_count.load() == 0 || path.empty()) return nullptr;
  const std::string key = key_of(path);
  for (auto& k : kept)
    if (k.state.load() == 2 && key == k.key) return &k;
  return nullptr;
}

// The text of a small file of /proc ("" when it cannot be read).
std::string proc_text(const std::string& path) {
  std::string text;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buf[4096];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < 65536;)
    text.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return text;
}

// When the process pid started, in seconds since the epoch (0 when the
// system does not tell): its start in clock ticks after boot (field 22 of
// /proc/PID/stat, counted after the command's closing parenthesis) and the
// boot time of /proc/stat.
double process_start(long pid) {
  const std::string stat = proc_text("/proc/" + std::to_string(pid) + "/stat");
  const auto close = stat.rfind(')');
  const std::string boot = proc_text("/proc/stat");
  const auto b = boot.find("\nbtime ");
  const long hz = ::sysconf(_SC_CLK_TCK);
  if (close == std::string::npos || b == std::string::npos || hz <= 0) return 0;
  std::size_t at = close + 1;
  for (int field = 3; field < 22 && at != std::string::npos; ++field) at = stat.find(' ', at + 1);
  if (at == std::string::npos) return 0;
  const double ticks = std::strtod(stat.c_str() + at + 1, nullptr);
  const double booted = std::strtod(boot.c_str() + b + 7, nullptr);
  return ticks <= 0 || booted <= 0 ? 0 : booted + ticks / static_cast<double>(hz);
}

// The folder of this program (with its "/"), "" when the system does not tell.
std::string own_program_folder() {
  char buf[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  return n <= 0 ? std::string() : folder_of(std::string(buf, static_cast<std::size_t>(n)));
}

// False when the process pid runs a program that is none of the suite's:
// one that has no namesake beside this program. True when it cannot be told.
bool runs_a_suite_program(long pid) {
  char buf[4096];
  const ssize_t n = ::readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), buf, sizeof buf - 1);
  static const std::string own = own_program_folder();
  if (n <= 0 || own.empty()) return true;
  std::string exe(buf, static_cast<std::size_t>(n));
  const std::string deleted = " (deleted)";  // a program rebuilt while it runs
  if (exe.size() > deleted.size() && exe.compare(exe.size() - deleted.size(), deleted.size(), deleted) == 0)
    exe.resize(exe.size() - deleted.size());
  if (folder_of(exe) == own) return true;
  struct stat st {};
  return ::stat((own + name_of(exe)).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// True when the file beside a result (its status st) may belong to the live
// process pid, the run whose number its name bears. A process number comes
// round again: the file of a run that has ended is not held by whoever holds
// its number now. A file the process made itself was written after it
// started (a temporary's last write; an earlier file set aside, renamed by
// it: its status change), so one older than the process is not its own (the
// start is known to a second, the margin); nor is one of a process that runs
// no program of the suite (a shell, a sleep).
bool held_by_live_run(long pid, const struct stat& st, bool set_aside) {
  if (pid <= 0) return false;
  const bool self = pid == static_cast<long>(::getpid());
  if (!self && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) return false;
  const struct timespec& t = set_aside ? st.st_ctim : st.st_mtim;
  const double made = static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
  const double started = process_start(pid);
  if (started > 0 && made < started - 1.0) return false;
  return self || runs_a_suite_program(pid);
}

// Digits at the start of s (the process number of a temporary), -1 when none.
long leading_number(const std::string& s, std::size_t& used) {
  used = 0;
  long v = 0;
  while (used < s.size() && used < 12 && s[used] >= '0' && s[used] <= '9') v = v * 10 + (s[used++] - '0');
  return used == 0 ? -1 : v;
}

// Renames from to the name to when nothing is there; -1 with EEXIST when a file is.
int rename_no_replace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
#endif
  // A file system without the flag: looked at first.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) {
    errno = EEXIST;
    return -1;
  }
  return ::rename(from.c_str(), to.c_str());
}

// The names the suite makes beside a result for a run, and no others: its
// temporaries NAME.tmpPID (and NAME.tmpPID.new, NAME.tmpPID.2, its own
// temporaries), the earlier file set aside NAME.keepPID and the copies
// NAME.backPID of older versions, PID the run's process number. Where the
// folder's longest name would not take NAME and a mark after it, NAME
// stands shortened: its first bytes, "~" and sixteen hexadecimal digits
// drawn from the whole name.

// The longest name the folder takes (255 when the system does not tell).
std::size_t longest_name(const std::string& folder) {
  const long n = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return n > 0 ? static_cast<std::size_t>(n) : 255;
}

// What a mark adds to its stem at most: ".keep", a process number, ".new"
// and a second temporary's ".NN".
constexpr std::size_t mark_room = 5 + 10 + 4 + 4;

bool needs_short_stem(const std::string& name, std::size_t longest) { return name.size() + mark_room > longest; }

std::string short_stem(const std::string& name, std::size_t longest) {
  std::size_t cut = longest > mark_room + 17 + 8 ? longest - mark_room - 17 : 8;
  if (cut > name.size()) cut = name.size();
  while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // a whole character
  std::uint64_t h = 1469598103934665603ull;
  for (const char c : name) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(h));
  return name.substr(0, cut) + "~" + hex;
}

// The mark of this run beside target: FOLDER/NAME.KINDpid.
std::string mark_of(const std::string& target, const char* kind) {
  const std::string folder = folder_of(target), name = name_of(target);
  const std::size_t longest = longest_name(folder);
  return folder + (needs_short_stem(name, longest) ? short_stem(name, longest) : name) + "." + kind +
         std::to_string(::getpid());
}

// ".new", ".N", ".new.N" (N a whole number): what the run adds to a
// temporary of its own.
bool own_temporary_suffix(std::string_view s) {
  auto number = [](std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (s == ".new") return true;
  if (s.starts_with(".new.")) return number(s.substr(5));
  return s.starts_with(".") && number(s.substr(1));
}

// The process number a mark beside a result bears (rest: what follows its
// stem and "."), and whether it is an earlier file set aside; -1 for a name
// that is no mark of a run: NAME.tmp, NAME.bak, NAME.tmp.new, a mark without
// a number or of number 0 are the person's.
long mark_process(const std::string& rest, bool& set_aside) {
  set_aside = false;
  for (const char* kind : {"tmp", "back", "keep"}) {
    const std::size_t k = std::strlen(kind);
    if (rest.compare(0, k, kind) != 0) continue;
    std::size_t used = 0;
    const long pid = leading_number(rest.substr(k), used);
    const std::size_t after = k + used;
    // NAME.tmpPID may carry the suffixes the run gives its own temporaries
    // (".new", ".2", ".new.2"); any other (a person's "p21n.int.tmp4711.saved")
    // makes the name the person's.
    if (pid <= 0 || (after < rest.size() && (std::strcmp(kind, "tmp") != 0 || !own_temporary_suffix(rest.substr(after)))))
      return -1;
    set_aside = std::strcmp(kind, "keep") == 0;
    return pid;
  }
  return -1;
}

// The reason of a result the person protected: its earlier file is one the
// running user may not write.
constexpr int protected_file = -2;
constexpr const char* protected_reason = "Is protected: read-only for this run, kept as it is";

// True in a console run when a file stands at path that the running user may
// not write: the mode the person set (root is let through as the system lets
// it). Such a result is not replaced, whatever its folder allows.
bool is_protected(const std::string& path) {
  if (console_run.load() == 0) return false;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

// A console run names a result it is about to write at file (plain: a file
// written outside the staged set): what an interrupt before its commit says.
// A file this run made itself (a listing opened to see that it can be
// written) is no earlier run's when the run names it again.
std::mutex made_guard;
std::set<std::string> made_by_run;

// A file standing at file that this run did not make is an earlier run's:
// noted, so that an interrupt says the earlier files are kept.
void note_earlier_file(const std::string& file, bool plain) {
  const std::string key = key_of(file);
  struct stat st {};
  const bool there = ::lstat(file.c_str(), &st) == 0;
  std::lock_guard<std::mutex> g(made_guard);
  if (there && made_by_run.count(key) == 0) earlier_found.store(1);
  if (plain && !there && made_by_run.size() < 4096) made_by_run.insert(key);
}

void note_result_name(const std::string& file, bool plain) {
  if (console_run.load() == 0) return;
  note_earlier_file(file, plain);
  results_named.store(1);
  if (plain) plain_written.store(1);
}

void say_stale(const std::string& text) {
  unit_write(unit_stdout, " => " + text + "\n");
  unit_flush(unit_stdout);
}

// What a run stopped by a kill left beside a result: its temporaries
// (NAME.tmpPID, NAME.tmpPID.new), the copies of a commit (NAME.backPID) and
// the earlier files set aside (NAME.keepPID, put back at NAME). Only marks of
// processes that are gone; any other name beside it is the person's.
void clear_stale(const std::string& target) {
  static std::mutex guard;
  static std::set<std::string> cleared;
  const std::string folder = folder_of(target), base = name_of(target);
  {
    std::lock_guard<std::mutex> g(guard);
    if (!cleared.insert(key_of(target)).second) return;
  }
  DIR* d = ::opendir(folder.empty() ? "." : folder.c_str());
  if (d == nullptr) return;
  // The marks' stems: the name, and its short form where the folder's names
  // are too short for a mark after the whole name.
  std::vector<std::string> stems{base + "."};
  const std::size_t longest = longest_name(folder);
  if (needs_short_stem(base, longest)) stems.push_back(short_stem(base, longest) + ".");
  std::vector<std::pair<std::string, std::string>> names;  // the name, what follows its stem
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    for (const std::string& stem : stems)
      if (n.size() > stem.size() && n.compare(0, stem.size(), stem) == 0) {
        names.emplace_back(n, n.substr(stem.size()));
        break;
      }
  }
  ::closedir(d);
  for (const auto& [n, rest] : names) {
    const std::string full = folder + n;
    struct stat st {};
    if (::lstat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    bool put_back = false;
    const long pid = mark_process(rest, put_back);
    if (pid < 0 || held_by_live_run(pid, st, put_back)) continue;
    const std::string who = " (process " + std::to_string(pid) + ")";
    if (put_back) {
      // Put back only where its name is empty: a file there is newer.
      if (rename_no_replace(full, target) == 0)
        say_stale("The earlier " + target + " set aside as " + full + " by a run that was stopped" + who +
                  " is back in its place");
      else if (errno == EEXIST)
        say_stale("The earlier " + target + " set aside as " + full + " by a run that was stopped" + who +
                  " is left there: a newer " + target + " stands at its name");
    } else if (::unlink(full.c_str()) == 0) {
      say_stale("Removed " + full + ", left by a run that was stopped" + who);
    }
  }
}

struct unit_file {
  std::FILE* f = nullptr;
  std::string path;
  bool can_read = true;
  bool can_write = false;
  int last = 0;  // last transfer: 0 none, 1 read, 2 write (a stream must be repositioned between the two)
  std::string staged;  // a staged unit: the temporary written, renamed over dest by the commit
  std::string dest;    // where the commit puts it: the file path stands for (or the run's temporary of a kept result)
  long line_no = 0;    // lines read so far (for a line too long to be one)
  int error = 0;       // the first failed write's errno (0: every write went through)
  bool line_ended = true;  // the line last read ended with a line end (false: the file ends inside it)
  bool past_long_line = false;  // a line over the bound was met: nothing more is read (a rewind too)
};

unit_file connected(std::FILE* f, const std::string& path, bool rd, bool wr) {
  unit_file u;
  u.f = f;
  u.path = path;
  u.can_read = rd;
  u.can_write = wr;
  return u;
}

// C streams open for update need a positioning call between reading and writing.
void switch_direction(unit_file& u, int direction) {
  if (u.last != 0 && u.last != direction) std::fseek(u.f, 0, SEEK_CUR);
  u.last = direction;
}

struct unit_table {
  std::map<int, unit_file> files;
  std::string* stdout_sink = nullptr;
  const std::string* stdin_text = nullptr;
  std::size_t stdin_pos = 0;
  ~unit_table() {
    for (auto& [u, f] : files) {
      if (f.f) std::fclose(f.f);
      if (!f.staged.empty()) {
        std::remove(f.staged.c_str());
        forget(f.staged);
      }
    }
  }
};

// Units belong to the thread that opened them, like the module states.
unit_table& table() {
  static thread_local unit_table t;
  return t;
}

bool console_unit(int unit) { return unit == unit_stdout || unit == -1 || unit == unit_stdin || unit == unit_stderr; }

// Reads one line from f without its line end (LF, CR LF or a lone CR);
// ended tells whether one was there (false for a last line the file ends
// inside). A line longer than longest_line stops the reading: too_long is set.
bool read_line_from(std::FILE* f, std::string& line, bool* ended = nullptr, bool* too_long = nullptr) {
  line.clear();
  int c;
  bool any = false, end = false;
  // A byte-order mark (UTF-8 EF BB BF) that starts a text file is no text of
  // its first line: passed over (a stream that cannot tell its place, a
  // pipe, is read as it comes).
  if (std::ftell(f) == 0) {
    unsigned char mark[3] = {};
    const std::size_t got = std::fread(mark, 1, 3, f);
    if (got != 3 || mark[0] != 0xEF || mark[1] != 0xBB || mark[2] != 0xBF) std::fseek(f, 0, SEEK_SET);
  }
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') {
      end = true;
      break;
    }
    if (c == '\r') {
      const int d = std::fgetc(f);
      if (d != '\n' && d != EOF) std::ungetc(d, f);
      end = true;
      break;
    }
    if (too_long != nullptr && line.size() >= longest_line) {
      *too_long = true;
      line.clear();
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
  if (ended != nullptr && any) *ended = end;
  return any;
}

// True when the stream is a folder (opened as a file by some systems).
bool is_folder(std::FILE* f) {
  struct stat st {};
  return fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

namespace {

unit_fault& last_fault() {
  static thread_local unit_fault f;
  return f;
}

void set_fault(const std::string& path, int err) {
  last_fault() = unit_fault{path, err == protected_file ? protected_reason : std::strerror(err != 0 ? err : EIO)};
}

bool is_folder_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// What a path is when it is there but no regular file ("" for a regular file
// or none at all).
const char* not_a_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return "";
  if (S_ISDIR(st.st_mode)) return "Is a directory";
  if (S_ISFIFO(st.st_mode)) return "Is a named pipe (FIFO), not a file";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "Is a device, not a file";
  if (S_ISSOCK(st.st_mode)) return "Is a socket, not a file";
  return "Is not a regular file";
}

// An input refused before it is opened (a pipe would wait for a writer, a
// device never ends): the fault tells it, and a console run says it.
bool refuse_input(const std::string& path, const char* what) {
  last_fault() = unit_fault{path, what};
  static std::mutex guard;
  static std::set<std::string> said;  // each said once
  if (console_run.load() != 0 && std::strcmp(what, "Is a directory") != 0) {
    bool first = false;
    {
      std::lock_guard<std::mutex> g(guard);
      first = said.insert(path).second;
    }
    if (first) say_stale("The input " + path + " is not read: " + what);
  }
  return false;
}

// A file a console run writes outside the staged set (a listing, a work
// file): false (the fault set) when the person protected its earlier file.
bool protect_plain_write(const std::string& path) {
  if (is_protected(path)) {
    set_fault(path, protected_file);
    return false;
  }
  note_result_name(path, true);
  return true;
}

// The file that path names as the run sees it: a result named to
// unit_keep_earlier is the run's temporary until the commit.
std::string seen_as(const std::string& path) {
  const kept_slot* k = kept_of(path);
  return k != nullptr ? std::string(k->tmp) : path;
}

}  // namespace

std::string unit_result_name(const std::string& path) { return seen_as(path); }

bool unit_input_file(const std::string& path) {
  const std::string real = seen_as(path);
  const char* what = not_a_file(real);
  if (*what != '\0') return refuse_input(path, what);
  if (real == path) run_note_input(path);
  return true;
}

namespace {

// RESULT LOCKS
// A console run takes the lock of each result name before it writes it
// (base/run_locks.h), and holds it to its end: a second run that would
// write one of its names is refused at once, naming this one. A run started
// by a window program holds the window's locks already (inherited) and
// takes no second one. The lock files are removed as the run ends, however
// it ends but by a kill (a later run takes the file over).
constexpr int lock_slots = 64;
struct lock_slot {
  std::atomic<int> state{0};  // 0 free, 2 held
  char file[4096] = {};
};
lock_slot result_locks[lock_slots];
std::mutex result_locks_guard;
std::set<std::string>& locked_names() {
  static std::set<std::string> names;
  return names;
}

// Removes the lock files this run holds (signal-safe; the descriptors go
// with the process).
void remove_result_locks() {
  for (auto& l : result_locks)
    if (l.state.load() == 2) {
      ::unlink(l.file);
      l.state.store(0);
    }
}

void take_result_lock_of(const std::string& key) {
  if (locked_names().count(key) != 0) return;
  const std::size_t dot = key.find_last_of('.');
  const std::size_t slash = key.find_last_of('/');
  const std::string job = dot != std::string::npos && (slash == std::string::npos || dot > slash) ? key.substr(0, dot) : key;
  run_name_lock lock = run_name_lock::take(key, program_invocation_short_name, job);
  if (!lock.held() && !lock.unguarded()) {
    const run_lock_holder holder = lock.holder();
    unit_end_run(run_busy_text(holder));
  }
  locked_names().insert(key);
  if (!lock.held() || lock.inherited()) return;
  const std::string file = run_lock_file(key);
  for (auto& l : result_locks) {
    int free_slot = 0;
    if (file.size() >= sizeof l.file || !l.state.compare_exchange_strong(free_slot, 1)) continue;
    std::memcpy(l.file, file.c_str(), file.size() + 1);
    l.state.store(2);
    break;
  }
  lock.detach();  // held to the end of the process
}

void remove_result_locks_at_exit() { remove_result_locks(); }

// Before a console run writes the result at path: its lock (and its
// target's, for a link). Ends the run with status 1 when another run holds one.
void take_result_lock(const std::string& path) {
  if (console_run.load() == 0) return;
  std::lock_guard<std::mutex> g(result_locks_guard);
  static const bool registered = std::atexit(remove_result_locks_at_exit) == 0;
  (void)registered;
  take_result_lock_of(run_lock_key(path));
  char* real = ::realpath(path.c_str(), nullptr);
  struct stat st {};
  if (real != nullptr && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) take_result_lock_of(run_lock_key(real));
  std::free(real);
}

}  // namespace

bool unit_open(int unit, const std::string& path, unit_mode mode) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  unit_close(unit);
  const std::string real = seen_as(path);
  if (mode == unit_mode::read) {
    const char* what = not_a_file(real);
    if (*what != '\0') return refuse_input(path, what);
  }
  // No result of the run over one of its inputs (a result kept by
  // unit_keep_earlier is read and written where the run writes it).
  if (real == path) {
    if (mode == unit_mode::read) run_note_input(path);
    else run_note_result(path, false);
  }
  if (mode != unit_mode::read) take_result_lock(path);
  if (mode != unit_mode::read && real == path && !protect_plain_write(path)) return false;
  const char* m = mode == unit_mode::read ? "rb" : mode == unit_mode::write ? "wb" : "ab";
  errno = 0;
  std::FILE* f = std::fopen(real.c_str(), m);
  if (!f) {
    set_fault(path, errno);
    return false;
  }
  // A folder opens for reading on some systems and then reads as an empty file.
  if (is_folder(f)) {
    std::fclose(f);
    set_fault(path, EISDIR);
    return false;
  }
  unit_file u = connected(f, path, mode == unit_mode::read, mode != unit_mode::read);
  table().files[unit] = std::move(u);
  return true;
}

bool unit_open_file(int unit, const std::string& path, unit_status status, unit_action action, bool append) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  unit_close(unit);
  const std::string real = seen_as(path);
  const bool rd = action != unit_action::write;
  const bool wr = action != unit_action::read;
  if (rd) {
    const char* what = not_a_file(real);
    if (*what != '\0') return refuse_input(path, what);
  }
  if (real == path && rd != wr) {
    if (rd) run_note_input(path);
    else run_note_result(path, false);
  }
  if (wr) take_result_lock(path);
  if (wr && real == path && !protect_plain_write(path)) return false;
  struct stat probe {};
  const bool exists = ::stat(real.c_str(), &probe) == 0;
  if (status == unit_status::old_file && !exists) {
    set_fault(path, ENOENT);
    return false;
  }
  const bool create = status == unit_status::replace || !exists;
  std::FILE* f = nullptr;
  errno = 0;
  if (create) {
    f = std::fopen(real.c_str(), rd ? "w+b" : "wb");
  } else if (wr && append && !rd) {
    f = std::fopen(real.c_str(), "ab");
  } else if (wr) {
    f = std::fopen(real.c_str(), "r+b");  // existing file, kept as it is
  } else {
    f = std::fopen(real.c_str(), "rb");
  }
  if (!f) {
    set_fault(path, errno);
    return false;
  }
  if (is_folder(f)) {
    std::fclose(f);
    set_fault(path, EISDIR);
    return false;
  }
  if (append) std::fseek(f, 0, SEEK_END);
  unit_file u = connected(f, path, rd, wr);
  table().files[unit] = std::move(u);
  return true;
}

bool unit_open_staged(int unit, const std::string& path) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  last_fault() = {};
  // A result kept by unit_keep_earlier goes into the run's temporary of it;
  // any other into the file its name stands for (a link's target).
  take_result_lock(path);
  const kept_slot* k = kept_of(path);
  const std::string dest = k != nullptr ? std::string(k->tmp) : resolve_link(path);
  // A folder where the result goes is refused before anything is written.
  if (k == nullptr && is_folder_path(dest)) {
    set_fault(path, EISDIR);
    return false;
  }
  if (k == nullptr) {
    run_note_result(path);
    // An earlier file the person protected is not replaced: refused before
    // anything is written.
    if (is_protected(dest)) {
      set_fault(path, protected_file);
      return false;
    }
    // Leftovers first: an earlier file a killed run set aside is back at
    // its name when the name is looked at.
    clear_stale(dest);
    note_result_name(dest, false);
  }
  const std::string first = k != nullptr ? std::string(k->tmp_new) : mark_of(dest, "tmp");
  std::string tmp = first;
  // The same file staged twice at once by this process: a temporary each.
  for (int n = 2;; ++n) {
    bool used = false;
    for (const auto& [u, f] : table().files)
      if (u != unit && f.staged == tmp) used = true;
    if (!used) break;
    tmp = first + "." + std::to_string(n);
  }
  unit_close(unit);
  // Made and remembered as one step: an interrupt meanwhile finds it to remove.
  signals_held held;
  errno = 0;
  // The temporary is the run's own: a link found there is not followed.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  std::FILE* f = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (f == nullptr) {
    // Something at the temporary's name (a folder, a link): the message
    // names the temporary, the file in the way; else the result.
    const int e = errno == ELOOP ? EEXIST : errno;
    struct stat st {};
    set_fault(::lstat(tmp.c_str(), &st) == 0 ? tmp : path, e);
    if (fd >= 0) ::close(fd);
    return false;
  }
  unit_file u = connected(f, path, false, true);
  u.staged = tmp;
  u.dest = dest;
  table().files[unit] = std::move(u);
  remember(tmp, true);
  return true;
}

bool unit_commit(int unit) { return unit_commit_set({unit}); }

namespace {

// One file of a result set being put in place.
struct commit_item {
  std::string tmp;    // the new file (when there is one; else the name loses its file)
  std::string dest;   // where it goes
  std::string path;   // the name said in messages
  bool present = true;
  int how = 0;        // 0 not placed, 1 exchanged, 2 renamed over a file set aside, 3 renamed to a new name,
                      // 4 removed (the earlier file set aside), 5 the earlier file set aside, the new one not yet in
  std::string aside;  // where the earlier file is kept meanwhile (how 2, 4 and 5)
};

// The folders of a set locked for the time of the commit: two runs that
// commit sets into one folder do so one after the other, never interleaved.
struct folder_locks {
  std::vector<int> fds;
  explicit folder_locks(const std::vector<commit_item>& items) {
    std::set<std::string> folders;
    for (const auto& i : items) {
      const std::string f = folder_of(i.dest);
      char* real = ::realpath(f.empty() ? "." : f.c_str(), nullptr);
      folders.insert(real != nullptr ? std::string(real) : f);
      std::free(real);
    }
    for (const std::string& f : folders) {
      const int fd = ::open(f.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (fd < 0) continue;
      ::flock(fd, LOCK_EX);  // best effort: a file system without locks still commits
      fds.push_back(fd);
    }
  }
  ~folder_locks() {
    for (const int fd : fds) ::close(fd);
  }
};

bool exchange(const std::string& a, const std::string& b) {
#ifdef RENAME_EXCHANGE
  return ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
#else
  errno = EINVAL;
  return false;
#endif
}

// Puts every item in place, all or none: each new file by one rename.
// Where the file system can exchange two names, the earlier file goes to the
// temporary's name and comes back if a later item fails; where it cannot
// (FAT, exFAT), the earlier file is first renamed to a name of the run's own
// (NAME.keepPID) and renamed back if a later item fails, so that a failure
// or a kill in the middle leaves every earlier file at its name or at that
// one (where the next run finds it). No hard link is made. The caller holds
// the ending signals (signals_held) for the whole of it. Returns 0 or the
// errno of the first failure (bad: its name); after a failure every name
// holds its earlier file again.
int commit_items(std::vector<commit_item>& items, std::string& bad) {
  folder_locks locks(items);
  int err = 0;
  // Checked first: nothing is replaced when a name cannot take its file.
  for (auto& i : items) {
    if (is_folder_path(i.dest)) {
      err = EISDIR;
      bad = i.path;
      break;
    }
    if (is_protected(i.dest)) {
      err = protected_file;
      bad = i.path;
      break;
    }
  }
  for (auto& i : items) {
    if (err != 0) break;
    struct stat st {};
    const bool had = ::lstat(i.dest.c_str(), &st) == 0;
    if (!i.present) {
      if (!had) continue;
      // The name loses its file: set aside until the set is in (where the
      // next run finds it, should this one be killed meanwhile).
      i.aside = mark_of(i.dest, "keep");
      if (::rename(i.dest.c_str(), i.aside.c_str()) != 0) {
        err = errno;
        bad = i.path;
        break;
      }
      i.how = 4;
      continue;
    }
    // The result replaced keeps its permission bits (one kept private stays
    // private) where the file system lets it; one that refuses them (none to
    // keep, or a mount that answers ENOSYS) still takes the result.
    if (had && S_ISREG(st.st_mode)) (void)::chmod(i.tmp.c_str(), st.st_mode & 07777);
    if (had && exchange(i.tmp, i.dest)) {
      i.how = 1;
      continue;
    }
    if (had) {
      i.aside = mark_of(i.dest, "keep");
      // A file at that name bears this process's number: left by an earlier
      // process that had the same one, and replaced. Anything else there
      // (a folder) is in the way.
      struct stat there {};
      if (::lstat(i.aside.c_str(), &there) == 0 && !S_ISREG(there.st_mode)) {
        err = EEXIST;
        bad = i.aside;
        break;
      }
      if (::rename(i.dest.c_str(), i.aside.c_str()) != 0) {
        err = errno;
        bad = i.path;
        break;
      }
      i.how = 5;
    }
    if (::rename(i.tmp.c_str(), i.dest.c_str()) != 0) {
      err = errno;
      bad = i.path;
      break;
    }
    i.how = had ? 2 : 3;
  }
  for (auto it = items.rbegin(); it != items.rend(); ++it) {
    commit_item& i = *it;
    // Where the earlier file is now: at its name, or at the temporary's or
    // the set-aside name.
    const char* earlier_at = i.how == 1 ? i.tmp.c_str() : i.how >= 4 || i.how == 2 ? i.aside.c_str() : nullptr;
    if (err != 0) {
      bool back = false;
      if (i.how == 1) back = exchange(i.tmp, i.dest);
      if (i.how == 2 || i.how >= 4) back = ::rename(i.aside.c_str(), i.dest.c_str()) == 0;
      if (i.how == 3) ::rename(i.dest.c_str(), i.tmp.c_str());
      if (back) earlier_at = nullptr;
      // The new file, at the temporary's name unless the earlier one is there.
      if (earlier_at != i.tmp.c_str()) ::unlink(i.tmp.c_str());
    } else if (earlier_at != nullptr) {
      ::unlink(earlier_at);
    }
  }
  return err;
}

}  // namespace

bool unit_commit_set(const std::vector<int>& units) {
  auto& t = table();
  last_fault() = {};
  for (const int unit : units) {
    auto it = t.files.find(unit);
    if (it == t.files.end() || it->second.staged.empty()) {
      last_fault() = unit_fault{it == t.files.end() ? std::string() : it->second.path, "not a staged result"};
      return false;
    }
  }
  std::vector<commit_item> items;
  int err = 0;
  std::string bad;
  // Every temporary closed; each must have been written whole.
  for (const int unit : units) {
    auto it = t.files.find(unit);
    if (it == t.files.end()) continue;  // named twice
    unit_file u = it->second;
    t.files.erase(it);
    int e = u.error;
    if (e == 0 && std::ferror(u.f) != 0) e = EIO;
    errno = 0;
    if (std::fclose(u.f) != 0 && e == 0) e = errno != 0 ? errno : EIO;
    items.push_back(commit_item{u.staged, u.dest, u.path, true, 0, {}});
    if (e != 0 && err == 0) {
      err = e;
      bad = u.path;
    }
  }
  signals_held held;
  const bool written_whole = err == 0;
  if (written_whole) err = commit_items(items, bad);
  for (const auto& i : items) {
    if (!written_whole) ::unlink(i.tmp.c_str());
    forget(i.tmp);
    run_forget_result(i.path, err == 0);
  }
  if (err != 0) set_fault(bad, err);
  held.release(err == 0 ? 1 : -1);
  return err == 0;
}

unit_fault unit_failure() { return last_fault(); }

void unit_catch_interrupts() {
  // A run's state starts with the run: nothing of what the process (a
  // parent it was forked from) did before counts for its interrupt line.
  if (console_run.exchange(1) == 0) {
    ended_status.store(-1);
    written_status.store(-1);
    listing_after.store(0);
    results_named.store(0);
    earlier_found.store(0);
    plain_written.store(0);
  }
  // The console line by line, into a pipe too: what a run has said is out
  // when it says it, and a closed pipe is found while the run works.
  std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  // Ctrl-C, a kill, a closed terminal or ssh link, Ctrl-\ and a closed pipe
  // all end a run the same way.
  for (const int sig : ending_signals) sigaddset(&sa.sa_mask, sig);
  for (const int sig : ending_signals) {
    // A signal the run was started with ignored stays ignored: a run under
    // nohup, or in the background of a script, goes on to its end.
    struct sigaction was {};
    if ((sig == SIGHUP || sig == SIGINT || sig == SIGQUIT) && ::sigaction(sig, nullptr, &was) == 0 &&
        was.sa_handler == SIG_IGN)
      continue;
    ::sigaction(sig, &sa, nullptr);
  }
  // A file-size limit makes the write fail (and the run say which file)
  // rather than end the process.
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {
std::atomic<long_line_notice> the_long_line_notice{nullptr};
thread_local long_line_said_here* saying_reader = nullptr;
}  // namespace

long_line_said_here::long_line_said_here() : outer_(saying_reader) { saying_reader = this; }
long_line_said_here::~long_line_said_here() { saying_reader = outer_; }

std::string long_line_text(const std::string& path, std::size_t line) {
  return "The file " + path + " cannot be read: line " + std::to_string(line) + " is longer than " +
         std::to_string(longest_input_line) + " characters: no line of an input";
}

void set_long_line_notice(long_line_notice notice) { the_long_line_notice.store(notice); }

bool bounded_getline(std::istream& in, std::string& line, const std::string& path, std::size_t line_number) {
  line.clear();
  std::streambuf* const b = in.rdbuf();
  if (!in.good() || b == nullptr) {
    in.setstate(std::ios::failbit);
    return false;
  }
  bool any = false;
  for (;;) {
    const int c = b->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      in.setstate(any ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      return any;
    }
    any = true;
    if (c == '\n') return true;
    if (line.size() >= longest_input_line) {
      line.clear();
      in.setstate(std::ios::failbit);
      say_long_line(path, line_number);
      return false;
    }
    line.push_back(static_cast<char>(c));
  }
}

void say_long_line(const std::string& path, std::size_t line) {
  const std::string text = long_line_text(path, line);
  if (console_run.load() != 0) unit_end_run(text);
  if (saying_reader != nullptr) {
    saying_reader->heard(line);
    return;
  }
  if (const long_line_notice notice = the_long_line_notice.load()) notice(text);
}

void unit_end_run(const std::string& text) {
  std::fflush(stdout);
  const std::string line = "\n => " + text + "\n";
  say_line(STDOUT_FILENO, line.data(), line.size());
  remove_own_files();
  ::_exit(1);
}

bool unit_run_is_console() { return console_run.load() != 0; }

void unit_clear_leftovers(const std::string& path) {
  if (!path.empty()) clear_stale(resolve_link(path));
}

void unit_note_earlier_result(const std::string& path) {
  if (console_run.load() != 0 && !path.empty()) note_earlier_file(path, false);
}

void unit_run_ended(int status) { ended_status.store(status < 0 ? 1 : status); }

void unit_results_written(int status) {
  listing_after.store(1);
  written_status.store(status < 0 ? 1 : status);
}

void unit_remove_on_interrupt(const std::string& path) { remember(path); }

void unit_keep_on_interrupt(const std::string& path) { forget(path); }

bool unit_keep_earlier(const std::string& path) {
  last_fault() = {};
  if (kept_of(path) != nullptr) return true;
  take_result_lock(path);
  run_note_result(path);
  const std::string target = resolve_link(path);
  const std::string key = key_of(path);
  const std::string tmp = mark_of(target, "tmp");
  if (key.size() + 32 >= sizeof(kept[0].key) || tmp.size() + 8 >= sizeof(kept[0].tmp) ||
      path.size() >= sizeof(kept[0].path)) {
    set_fault(path, ENAMETOOLONG);
    return false;
  }
  if (is_folder_path(target)) {
    set_fault(path, EISDIR);
    return false;
  }
  if (is_protected(target)) {
    set_fault(path, protected_file);
    return false;
  }
  clear_stale(target);
  note_result_name(target, false);
  // A file at the temporary's name bears this process's number: left by an
  // earlier process that had the same one (numbers come round again).
  struct stat old {};
  if (::lstat(tmp.c_str(), &old) == 0 && S_ISREG(old.st_mode)) ::unlink(tmp.c_str());
  // The folder must take the run's temporary: tried now, before the run works.
  signals_held held;
  errno = 0;
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int e = errno;
    struct stat st {};
    set_fault(::lstat(tmp.c_str(), &st) == 0 ? tmp : path, e);
    return false;
  }
  ::close(fd);
  ::unlink(tmp.c_str());
  for (auto& k : kept) {
    int free_slot = 0;
    if (!k.state.compare_exchange_strong(free_slot, 1)) continue;
    std::memcpy(k.key, key.c_str(), key.size() + 1);
    std::memcpy(k.path, path.c_str(), path.size() + 1);
    std::memcpy(k.target, target.c_str(), target.size() + 1);
    std::memcpy(k.tmp, tmp.c_str(), tmp.size() + 1);
    const std::string tmp_new = tmp + ".new";
    std::memcpy(k.tmp_new, tmp_new.c_str(), tmp_new.size() + 1);
    k.state.store(2);
    kept_count.fetch_add(1);
    return true;
  }
  set_fault(path, EMFILE);
  return false;
}

void unit_restore_earlier() {
  for (auto& k : kept)
    if (k.state.load() == 2) {
      ::unlink(k.tmp);
      ::unlink(k.tmp_new);
      run_forget_result(k.path, false);
      k.state.store(0);
      kept_count.fetch_sub(1);
    }
}

void unit_restore_earlier(const std::string& path) {
  kept_slot* k = kept_of(path);
  if (k == nullptr) return;
  ::unlink(k->tmp);
  ::unlink(k->tmp_new);
  run_forget_result(k->path, false);
  k->state.store(0);
  kept_count.fetch_sub(1);
}

bool unit_drop_earlier() {
  std::vector<commit_item> items;
  for (auto& k : kept)
    if (k.state.load() == 2) {
      ::unlink(k.tmp_new);
      struct stat st {};
      const bool present = ::lstat(k.tmp, &st) == 0;
      items.push_back(commit_item{k.tmp, k.target, k.path, present, 0, {}});
    }
  std::string bad;
  signals_held held;
  const int err = items.empty() ? 0 : commit_items(items, bad);
  for (auto& k : kept)
    if (k.state.load() == 2) {
      ::unlink(k.tmp);
      run_forget_result(k.path, err == 0);
      k.state.store(0);
      kept_count.fetch_sub(1);
    }
  if (err != 0) set_fault(bad, err);
  held.release(err != 0 ? -1 : items.empty() ? 0 : 1);
  return err == 0;
}

bool unit_written(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it == t.files.end()) return true;
  errno = 0;
  if (std::fflush(it->second.f) != 0 && it->second.error == 0) it->second.error = errno != 0 ? errno : EIO;
  if (it->second.error == 0 && std::ferror(it->second.f) != 0) it->second.error = EIO;
  if (it->second.error == 0) return true;
  set_fault(it->second.path, it->second.error);
  return false;
}

bool unit_close_checked(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it == t.files.end()) return true;
  int e = it->second.error;
  if (e == 0 && std::ferror(it->second.f) != 0) e = EIO;
  errno = 0;
  if (std::fclose(it->second.f) != 0 && e == 0) e = errno != 0 ? errno : EIO;
  it->second.f = nullptr;
  const std::string path = it->second.path;
  unit_close(unit);
  if (e != 0) set_fault(path, e);
  return e == 0;
}

void unit_close(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it == t.files.end()) return;
  if (it->second.f) std::fclose(it->second.f);
  if (!it->second.staged.empty()) {
    std::remove(it->second.staged.c_str());
    forget(it->second.staged);
  }
  t.files.erase(it);
}

bool unit_connected(int unit) { return console_unit(unit) || table().files.count(unit) > 0; }

std::string unit_path(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  return it == t.files.end() ? std::string() : it->second.path;
}

int unit_find_free(int first) {
  for (int u = first < 1 ? 1 : first; u <= unit_max; ++u)
    if (!unit_connected(u)) return u;
  return -1;
}

bool unit_write(int unit, std::string_view s) {
  auto& t = table();
  if (unit == unit_stdout || unit == -1) {
    if (t.stdout_sink)
      t.stdout_sink->append(s);
    else
      std::fwrite(s.data(), 1, s.size(), stdout);
    return true;
  }
  if (unit == unit_stderr) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    return true;
  }
  auto it = t.files.find(unit);
  if (it == t.files.end() || !it->second.can_write) return false;
  switch_direction(it->second, 2);
  errno = 0;
  if (std::fwrite(s.data(), 1, s.size(), it->second.f) == s.size()) return true;
  if (it->second.error == 0) it->second.error = errno != 0 ? errno : EIO;
  return false;
}

bool unit_write_line(int unit, std::string_view s) {
  std::string l(s);
  l.push_back('\n');
  return unit_write(unit, l);
}

bool unit_read_line(int unit, std::string& line) {
  auto& t = table();
  if (unit == unit_stdin) {
    if (t.stdin_text) {
      const std::string& s = *t.stdin_text;
      if (t.stdin_pos >= s.size()) return false;
      std::size_t e = s.find_first_of("\r\n", t.stdin_pos);
      if (e == std::string::npos) e = s.size();
      line.assign(s, t.stdin_pos, e - t.stdin_pos);
      if (e < s.size() && s[e] == '\r' && e + 1 < s.size() && s[e + 1] == '\n') ++e;
      t.stdin_pos = e + 1;
      return true;
    }
    std::fflush(stdout);
    return read_line_from(stdin, line);
  }
  auto it = t.files.find(unit);
  if (it == t.files.end() || !it->second.can_read) return false;
  switch_direction(it->second, 1);
  // Every run stops at a line longer than any input's: no record of any
  // input is so long, and the reading stays within the bound's memory. A
  // console run ends there; a window program's reading ends as at the end
  // of the file, and the notice names the file.
  if (it->second.past_long_line) return false;
  bool too_long = false;
  const bool got = read_line_from(it->second.f, line, &it->second.line_ended, &too_long);
  ++it->second.line_no;
  if (too_long) {
    it->second.past_long_line = true;
    say_long_line(it->second.path, static_cast<std::size_t>(it->second.line_no));
    return false;
  }
  return got;
}

bool unit_line_ended(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  return it == t.files.end() || it->second.line_ended;
}

bool unit_backspace(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it == t.files.end()) return false;
  std::FILE* f = it->second.f;
  if (it->second.last == 2) std::fflush(f);
  it->second.last = 0;
  const long pos = std::ftell(f);
  if (pos <= 0) return true;
  if (it->second.line_no > 0) --it->second.line_no;
  auto at = [f](long i) {
    std::fseek(f, i, SEEK_SET);
    return std::fgetc(f);
  };
  // Over the line end of the line read last (LF, CR LF or a lone CR; none at
  // the end of a file without one), then back to the line end before it.
  long p = pos;
  const int last = at(p - 1);
  if (last == '\n') {
    --p;
    if (p > 0 && at(p - 1) == '\r') --p;
  } else if (last == '\r') {
    --p;
  }
  while (p > 0) {
    const int c = at(p - 1);
    if (c == '\n' || c == '\r') break;
    --p;
  }
  std::fseek(f, p, SEEK_SET);
  return true;
}

void unit_rewind(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it != t.files.end()) {
    std::rewind(it->second.f);
    it->second.last = 0;
    it->second.line_no = 0;
  }
}

void unit_flush(int unit) {
  auto& t = table();
  if (unit == unit_stdout || unit == -1) {
    std::fflush(stdout);
    return;
  }
  auto it = t.files.find(unit);
  if (it != t.files.end() && std::fflush(it->second.f) != 0 && it->second.error == 0)
    it->second.error = errno != 0 ? errno : EIO;
}

void unit_capture_stdout(std::string* sink) { table().stdout_sink = sink; }

void unit_feed_stdin(const std::string* text) {
  table().stdin_text = text;
  table().stdin_pos = 0;
}
