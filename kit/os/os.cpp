#include "kit/os/os.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

#include "base/paths.h"  // normal_path: "\" read as "/"; replace_whole_file

extern char** environ;

namespace fs = std::filesystem;

namespace kit::os {
namespace {
std::vector<std::string> g_args;
process_runner g_runner;
std::function<void(wait_phase)> g_wait_hook;
// Children started without waiting, reaped later, and what to tell of their end.
struct unwaited_child {
  pid_t pid = 0;
  std::function<void(int)> on_end;
};
std::vector<unwaited_child> g_unwaited;
std::vector<std::pair<std::function<void(int)>, int>> g_ended;  // reaped, not yet told

fs::path native(std::string_view p) { return fs::path(normal_path(p)); }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// Glob match of one pattern, case-insensitive, iterative with backtracking on "*".
bool match_one(std::string_view p, std::string_view s) {
  std::size_t pi = 0, si = 0, star = std::string_view::npos, mark = 0;
  while (si < s.size()) {
    if (pi < p.size() && (p[pi] == '?' || lower(p[pi]) == lower(s[si]))) {
      ++pi;
      ++si;
    } else if (pi < p.size() && p[pi] == '*') {
      star = pi++;
      mark = si;
    } else if (star != std::string_view::npos) {
      pi = star + 1;
      si = ++mark;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi] == '*') ++pi;
  return pi == p.size();
}

int exit_status(int st) { return WIFEXITED(st) ? WEXITSTATUS(st) : -1; }

std::size_t reap_unwaited() {
  return std::erase_if(g_unwaited, [](unwaited_child& c) {
    int st = 0;
    const pid_t w = waitpid(c.pid, &st, WNOHANG);
    if (w == c.pid && c.on_end) g_ended.emplace_back(std::move(c.on_end), exit_status(st));
    return w != 0;  // ended (or no longer ours)
  });
}

// True while a process of group pgid lives (one that has ended but is not yet
// reaped by its new parent does not count).
bool group_lives(pid_t pgid) {
  std::error_code ec;
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
    std::ifstream f(it->path() / "stat");
    std::string line;
    if (!std::getline(f, line)) continue;
    const std::size_t close = line.rfind(')');  // the command name may hold blanks
    if (close == std::string::npos) continue;
    char state = 0;
    long ppid = 0, pgrp = 0;
    if (std::sscanf(line.c_str() + close + 1, " %c %ld %ld", &state, &ppid, &pgrp) == 3 && pgrp == pgid &&
        state != 'Z' && state != 'X')
      return true;
  }
  return false;
}

// Asks a child to end, kills it when it has not within 3 s, and reaps it.
// A child that leads its own group: the same for every process of the group
// (what it started), so that nothing of the run lives on.
void end_child(pid_t pid, bool group) {
  const pid_t target = group ? -pid : pid;
  ::kill(target, SIGTERM);
  int st = 0;
  bool reaped = false;
  for (int k = 0; k < 30; ++k) {
    if (!reaped) {
      const pid_t w = waitpid(pid, &st, WNOHANG);
      reaped = w == pid || (w < 0 && errno != EINTR);
    }
    if (reaped && (!group || !group_lives(pid))) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::kill(target, SIGKILL);
  while (!reaped && waitpid(pid, &st, 0) < 0 && errno == EINTR) {
  }
  for (int k = 0; group && k < 20 && group_lives(pid); ++k)  // the others take the kill
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

// The keeper's messages to its caller, one write each.
struct keeper_message {
  char tag = 0;  // 'P' the program's number, 'S' it runs, 'E' it did not start (value: errno), 'X' its end (value: status)
  int value = 0;
  long pid = 0;
};

void tell(int fd, char tag, int value, long pid) {
  const keeper_message m{tag, value, pid};
  while (::write(fd, &m, sizeof m) < 0 && errno == EINTR) {
  }
}

// Closes every descriptor from 3 up but those kept (sorted). Signal-safe.
void close_others(const std::vector<int>& keep, int max_fd) {
  int from = 3;
  for (const int k : keep) {
    for (int fd = from; fd < k; ++fd) ::close(fd);
    from = k + 1 > from ? k + 1 : from;
  }
  for (int fd = from; fd < max_fd; ++fd) ::close(fd);
}

// The decimal digits of v into buf (signal-safe); the length.
std::size_t put_number(char* buf, long v) {
  char tmp[24];
  std::size_t n = 0;
  const bool neg = v < 0;
  unsigned long u = neg ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
  do {
    tmp[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::size_t k = 0;
  if (neg) buf[k++] = '-';
  while (n > 0) buf[k++] = tmp[--n];
  return k;
}

constexpr int keeper_ignored[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE};

// A run with a keeper between the caller and the program (see start_options).
// Everything the two forked processes use is made before the fork: they call
// only signal-safe functions (the caller may have threads).
start_result keeper_start(const std::vector<std::string>& argv, const start_options& o, const std::string& prog) {
  start_result r;
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  // The environment: this process's, the added names replaced.
  std::vector<std::string> env_s;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view v(*e);
    bool replaced = false;
    for (const auto& [name, value] : o.env)
      if (v.size() > name.size() && v.substr(0, name.size()) == name && v[name.size()] == '=') replaced = true;
    if (!replaced) env_s.emplace_back(v);
  }
  for (const auto& [name, value] : o.env) env_s.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_s) envp.push_back(e.data());
  envp.push_back(nullptr);
  // Where to look for the program: as execvp would.
  std::vector<std::string> candidates;
  if (prog.find('/') != std::string::npos) {
    candidates.push_back(prog);
  } else {
    std::string path = env("PATH");
    if (path.empty()) path = "/usr/local/bin:/usr/bin:/bin";
    std::size_t p = 0;
    for (;;) {
      const std::size_t e = path.find(':', p);
      std::string d = path.substr(p, e == std::string::npos ? std::string::npos : e - p);
      candidates.push_back((d.empty() ? std::string(".") : d) + "/" + prog);
      if (e == std::string::npos) break;
      p = e + 1;
    }
  }
  const std::string dir = o.dir.empty() ? std::string() : normal_path(o.dir);
  const std::string output = o.output.empty() ? std::string() : normal_path(o.output);
  std::vector<std::string> end_lines(2);
  int tell_fds[2], err_fds[2];
  if (::pipe2(tell_fds, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    return r;
  }
  if (::pipe2(err_fds, O_CLOEXEC) != 0) {
    r.error = std::strerror(errno);
    ::close(tell_fds[0]);
    ::close(tell_fds[1]);
    return r;
  }
  std::vector<int> keep = o.inherit_fds;
  keep.insert(keep.end(), o.holder_fds.begin(), o.holder_fds.end());
  keep.push_back(tell_fds[1]);
  keep.push_back(err_fds[0]);
  keep.push_back(err_fds[1]);
  std::sort(keep.begin(), keep.end());
  keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
  long open_max = ::sysconf(_SC_OPEN_MAX);
  if (open_max <= 0 || open_max > 65536) open_max = 65536;
  const int max_fd = static_cast<int>(open_max);
  std::vector<const char*> records;
  for (const auto& rec : o.end_records) records.push_back(rec.c_str());
  const std::string holder = "\n" + o.holder_text;

  const pid_t keeper = ::fork();
  if (keeper < 0) {
    r.error = std::strerror(errno);
    for (int fd : {tell_fds[0], tell_fds[1], err_fds[0], err_fds[1]}) ::close(fd);
    return r;
  }
  if (keeper == 0) {
    // The keeper: it outlives the caller's end to record the program's.
    struct sigaction ign {};
    ign.sa_handler = SIG_IGN;
    sigemptyset(&ign.sa_mask);
    for (const int sig : keeper_ignored) ::sigaction(sig, &ign, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    close_others(keep, max_fd);
    // The program waits for the keeper to name it as the holder of the locks
    // and in the records before it runs: a run refused in its first instant
    // names the program, not the window that started it.
    int go_fds[2] = {-1, -1};
    if (::pipe2(go_fds, O_CLOEXEC) != 0) go_fds[0] = go_fds[1] = -1;
    const pid_t program = ::fork();
    if (program == 0) {
      if (go_fds[1] >= 0) ::close(go_fds[1]);
      if (go_fds[0] >= 0) {
        char c;
        while (::read(go_fds[0], &c, 1) < 0 && errno == EINTR) {
        }
        ::close(go_fds[0]);
      }
      struct sigaction dfl {};
      dfl.sa_handler = SIG_DFL;
      sigemptyset(&dfl.sa_mask);
      for (const int sig : keeper_ignored) ::sigaction(sig, &dfl, nullptr);
      ::setpgid(0, 0);
      int e = 0;
      if (!dir.empty() && ::chdir(dir.c_str()) != 0) e = errno;
      if (e == 0 && o.empty_input) {
        const int in = ::open("/dev/null", O_RDONLY);
        if (in < 0 || ::dup2(in, 0) < 0) e = errno;
        if (in > 0) ::close(in);
      }
      if (e == 0 && !output.empty()) {
        const int out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) e = errno;
        if (out > 2) ::close(out);
      }
      for (const int fd : o.inherit_fds) ::fcntl(fd, F_SETFD, 0);
      if (e == 0) {
        e = ENOENT;
        for (const std::string& c : candidates) {
          ::execve(c.c_str(), cargv.data(), envp.data());
          if (errno != ENOENT && errno != ENOTDIR) e = errno;
        }
      }
      while (::write(err_fds[1], &e, sizeof e) < 0 && errno == EINTR) {
      }
      ::_exit(127);
    }
    ::close(err_fds[1]);
    if (program < 0) {
      tell(tell_fds[1], 'E', errno, 0);
      ::_exit(0);
    }
    ::setpgid(program, program);
    {
      // Who holds the locks from now on, and which process the records are of.
      char line[48] = "run ";
      std::size_t k = 4 + put_number(line + 4, program);
      line[k++] = '\n';
      for (const char* rec : records) {
        const int fd = ::open(rec, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t w = ::write(fd, line, k);
        ::close(fd);
      }
      for (const int fd : o.holder_fds) {
        if (::ftruncate(fd, 0) != 0) continue;
        [[maybe_unused]] ssize_t w = ::pwrite(fd, line + 4, k - 5, 0);
        w = ::pwrite(fd, holder.data(), holder.size(), static_cast<off_t>(k - 5));
      }
    }
    if (go_fds[0] >= 0) ::close(go_fds[0]);
    if (go_fds[1] >= 0) ::close(go_fds[1]);  // the program goes on
    tell(tell_fds[1], 'P', 0, program);
    int e = 0;
    ssize_t n = 0;
    while ((n = ::read(err_fds[0], &e, sizeof e)) < 0 && errno == EINTR) {
    }
    int st = 0;
    if (n == static_cast<ssize_t>(sizeof e)) {
      while (::waitpid(program, &st, 0) < 0 && errno == EINTR) {
      }
      // A program that could not be started has ended, as the records say.
      static const char not_started[] = "ended 127\n";
      for (const char* rec : records) {
        const int fd = ::open(rec, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) continue;
        [[maybe_unused]] const ssize_t w = ::write(fd, not_started, sizeof not_started - 1);
        ::close(fd);
      }
      tell(tell_fds[1], 'E', e, program);
      ::_exit(0);
    }
    tell(tell_fds[1], 'S', 0, program);
    while (::waitpid(program, &st, 0) < 0 && errno == EINTR) {
    }
    char line[48];
    std::size_t k = 0;
    const char* word = WIFSIGNALED(st) ? "signal " : "ended ";
    for (const char* c = word; *c != '\0'; ++c) line[k++] = *c;
    k += put_number(line + k, WIFSIGNALED(st) ? WTERMSIG(st) : WIFEXITED(st) ? WEXITSTATUS(st) : 1);
    line[k++] = '\n';
    for (const char* rec : records) {
      const int fd = ::open(rec, O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW);
      if (fd < 0) continue;
      [[maybe_unused]] const ssize_t w = ::write(fd, line, k);
      ::fsync(fd);
      ::close(fd);
    }
    tell(tell_fds[1], 'X', st, program);
    ::_exit(0);
  }
  ::close(tell_fds[1]);
  ::close(err_fds[0]);
  ::close(err_fds[1]);
  ::fcntl(tell_fds[0], F_SETFL, O_NONBLOCK);

  pid_t pid = 0;
  bool running = false, ended = false, lost = false;
  int status = 0;
  // Reads what the keeper has said so far; false once it says no more.
  auto hear = [&] {
    if (ended || lost) return false;
    for (;;) {
      keeper_message m;
      const ssize_t n = ::read(tell_fds[0], &m, sizeof m);
      if (n == static_cast<ssize_t>(sizeof m)) {
        if (m.tag == 'P' || m.tag == 'S') pid = static_cast<pid_t>(m.pid);
        if (m.tag == 'S') running = true;
        if (m.tag == 'E') {
          r.error = std::strerror(m.value);
          ended = true;
          return false;
        }
        if (m.tag == 'X') {
          status = m.value;
          ended = true;
          return false;
        }
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
      lost = !ended;  // the keeper is gone without a word (killed)
      return false;
    }
  };
  call_wait_hook(wait_phase::begin);
  while (hear()) {
    reap_unwaited();
    call_wait_hook(wait_phase::tick);
    if (running && o.stop && o.stop()) {
      // The program may have ended while the stop was asked for (the
      // question open): then it is a finished run.
      if (!hear()) break;
      // Its group all gone, the program ended before the stop and its keeper
      // is still writing its end down: that word is waited for.
      if (!group_lives(pid)) {
        while (hear()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        break;
      }
      r.stopped = true;
      ::kill(-pid, SIGTERM);
      // Its end, and the end of all it started, before the files are judged.
      for (int k = 0; k < 30; ++k) {
        const bool more = hear();
        if (!more && !group_lives(pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      if (hear() || group_lives(pid)) {
        ::kill(-pid, SIGKILL);
        while (hear()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        for (int k = 0; k < 100 && group_lives(pid); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (lost && pid > 0) {
    // No keeper to tell the end (it was killed): the program is waited for
    // by its group, and may still be stopped.
    for (int left = -1; group_lives(pid) && left != 0;) {
      call_wait_hook(wait_phase::tick);
      if (left < 0 && running && o.stop && o.stop()) {
        r.stopped = true;
        ::kill(-pid, SIGTERM);
        left = 30;
      } else if (left > 0 && --left == 0) {
        ::kill(-pid, SIGKILL);
        for (int k = 0; k < 100 && group_lives(pid); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  ::close(tell_fds[0]);
  while (::waitpid(keeper, nullptr, 0) < 0 && errno == EINTR) {
  }
  r.started = running;
  if (running) {
    // Without its keeper nothing tells the status: the keeper was killed,
    // counted as a kill of the run (unless it was stopped).
    r.exit_code = WIFEXITED(status) && !lost ? WEXITSTATUS(status) : -1;
    r.signal = r.stopped ? 0 : lost ? SIGKILL : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  reap_unwaited();
  call_wait_hook(wait_phase::end);
  return r;
}

start_result real_start(const std::vector<std::string>& argv, const start_options& o) {
  start_result r;
  if (argv.empty() || argv[0].empty()) {
    r.error = "no program named";
    return r;
  }
  reap_unwaited();
  std::vector<char*> cargv;
  for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  cargv.push_back(nullptr);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  std::string dir = o.dir.empty() ? std::string() : normal_path(o.dir);
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&fa, dir.c_str());
  if (o.empty_input) posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  const std::string output = o.output.empty() ? std::string() : normal_path(o.output);
  if (!output.empty()) {
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
  }
  std::string prog = argv[0].find('\\') != std::string::npos ? normal_path(argv[0]) : argv[0];
  if (prog.find('/') == std::string::npos) {
    const std::string here = executable_dir();
    if (!here.empty()) {
      const std::string beside = here + "/" + prog;
      std::error_code ec;
      if (fs::is_regular_file(beside, ec) && ::access(beside.c_str(), X_OK) == 0) prog = beside;
    }
  }
  if (o.wait && (!o.inherit_fds.empty() || !o.env.empty() || !o.end_records.empty() || !o.holder_fds.empty())) {
    posix_spawn_file_actions_destroy(&fa);
    return keeper_start(argv, o, prog);
  }
  // A run that may be stopped leads a process group of its own: a stop ends
  // what it started too.
  const bool own_group = o.wait && o.stop;
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  if (own_group) {
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attr, 0);
  }
  pid_t pid = 0;
  const int e = posix_spawnp(&pid, prog.c_str(), &fa, &attr, cargv.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&fa);
  if (e != 0) {
    r.error = std::strerror(e);
    return r;
  }
  r.started = true;
  if (!o.wait) {
    for (int waited = 0; waited < o.watch_ms; waited += 20) {
      int st = 0;
      const pid_t w = waitpid(pid, &st, WNOHANG);
      if (w == pid) {
        r.ended = true;
        r.exit_code = exit_status(st);
        return r;
      }
      if (w < 0 && errno != EINTR) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    g_unwaited.push_back({pid, o.on_end});
    return r;
  }
  call_wait_hook(wait_phase::begin);
  for (;;) {
    int st = 0;
    const pid_t w = waitpid(pid, &st, WNOHANG);
    if (w == pid) {
      r.exit_code = exit_status(st);
      if (WIFSIGNALED(st)) r.signal = WTERMSIG(st);
      break;
    }
    if (w < 0 && errno != EINTR) break;  // lost the child: count it ended
    reap_unwaited();                     // what was started before ends meanwhile
    call_wait_hook(wait_phase::tick);
    if (o.stop && o.stop()) {
      // The program may have ended while the stop was asked for (the
      // question open): then it is a finished run.
      if (waitpid(pid, &st, WNOHANG) == pid) {
        r.exit_code = exit_status(st);
        break;
      }
      end_child(pid, own_group);
      r.stopped = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  reap_unwaited();
  call_wait_hook(wait_phase::end);
  return r;
}
}  // namespace

void init(int argc, const char* const* argv) {
  g_args.clear();
  for (int i = 0; i < argc; ++i) g_args.emplace_back(argv[i] ? argv[i] : "");
}
int arg_count() { return g_args.empty() ? 0 : static_cast<int>(g_args.size()) - 1; }
std::string arg(int n) {
  return n >= 0 && n < static_cast<int>(g_args.size()) ? g_args[static_cast<std::size_t>(n)] : std::string();
}
std::string command_line() {
  std::string s;
  for (std::size_t i = 1; i < g_args.size(); ++i) {
    if (i > 1) s += ' ';
    s += g_args[i];
  }
  return s;
}

std::string env(std::string_view name) {
  const char* v = std::getenv(std::string(name).c_str());
  return v ? std::string(v) : std::string();
}
void set_env(std::string_view name, std::string_view value) {
  if (value.empty())
    ::unsetenv(std::string(name).c_str());
  else
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}
os_kind kind() { return os_kind::unix_like; }
char dir_separator() { return '/'; }

std::string cwd() {
  std::error_code ec;
  std::string s = fs::current_path(ec).string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}
bool change_dir(std::string_view dir) {
  std::error_code ec;
  fs::current_path(native(dir), ec);
  return !ec;
}
bool dir_exists(std::string_view dir) {
  std::error_code ec;
  return !dir.empty() && fs::is_directory(native(dir), ec);
}
bool file_exists(std::string_view path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(native(path), ec);
}
bool make_dir(std::string_view dir) {
  std::error_code ec;
  fs::create_directories(native(dir), ec);
  return dir_exists(dir);
}

// One stat: the check for outside changes runs it after every message.
file_stamp stamp(std::string_view path) {
  file_stamp st;
  if (path.empty()) return st;
  struct stat sb {};
  if (::stat(native(path).c_str(), &sb) != 0 || !S_ISREG(sb.st_mode)) return st;
  const std::time_t t = sb.st_mtime;
  std::tm tm{};
  localtime_r(&t, &tm);
  st.size = static_cast<std::int64_t>(sb.st_size);
  st.year = tm.tm_year + 1900;
  st.month = tm.tm_mon + 1;
  st.day = tm.tm_mday;
  st.hour = tm.tm_hour;
  st.minute = tm.tm_min;
  st.second = tm.tm_sec;
  return st;
}

bool pattern_match(std::string_view patterns, std::string_view name) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = patterns.find(';', start);
    std::string_view p = patterns.substr(start, end == std::string_view::npos ? patterns.npos : end - start);
    while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
    while (!p.empty() && p.back() == ' ') p.remove_suffix(1);
    if (!p.empty() && match_one(p, name)) return true;
    if (end == std::string_view::npos) return false;
    start = end + 1;
  }
}

std::vector<std::string> list(std::string_view dir, std::string_view patterns, entry_kind kind) {
  std::vector<std::string> out;
  std::error_code ec;
  fs::directory_iterator it(native(dir.empty() ? std::string_view(".") : dir), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    std::error_code e2;
    const bool want = kind == entry_kind::files ? it->is_regular_file(e2) : it->is_directory(e2);
    if (!want) continue;
    std::string name = it->path().filename().string();
    if (pattern_match(patterns, name)) out.push_back(std::move(name));
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool copy_file(std::string_view from, std::string_view to, bool overwrite) {
  std::error_code ec;
  if (!file_exists(from)) return false;
  const auto opt = overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none;
  return fs::copy_file(native(from), native(to), opt, ec) && !ec;
}
bool remove_file(std::string_view path) {
  std::error_code ec;
  if (!file_exists(path)) return false;
  return fs::remove(native(path), ec);
}
bool rename_file(std::string_view from, std::string_view to) {
  std::error_code ec;
  fs::rename(native(from), native(to), ec);
  return !ec;
}

bool replace_file(std::string_view path, std::string_view content) {
  std::string reason;
  return replace_file(path, content, reason);
}

bool replace_file(std::string_view path, std::string_view content, std::string& reason) {
  const file_replacement r = replace_whole_file(normal_path(path), content);
  reason = r.reason;
  return r.error == 0;
}

std::string write_refusal(std::string_view path) {
  const std::string target = native(path).string();
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "the file is read-only";
    if (::access(target.c_str(), W_OK) != 0) return std::strerror(errno);
    return {};
  }
  const fs::path folder = fs::path(target).parent_path();
  const std::string f = folder.empty() ? std::string(".") : folder.string();
  if (::access(f.c_str(), W_OK) != 0) return std::strerror(errno);
  return {};
}

date_time now() {
  const auto t = std::chrono::system_clock::now();
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  std::tm tm{};
  localtime_r(&tt, &tm);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count() % 1000;
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms / 10)};
}
std::int64_t clock_centis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
             .count() /
         10;
}
double cpu_seconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

std::vector<std::string> split_command_line(std::string_view line) {
  std::vector<std::string> out;
  std::string cur;
  bool in_arg = false, quoted = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      in_arg = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (in_arg) out.push_back(std::move(cur));
      cur.clear();
      in_arg = false;
    } else {
      cur += c;
      in_arg = true;
    }
  }
  if (in_arg) out.push_back(std::move(cur));
  return out;
}

std::string join_command_line(const std::vector<std::string>& argv) {
  std::string s;
  for (const auto& a : argv) {
    if (!s.empty()) s += ' ';
    const bool quote = a.empty() || a.find_first_of(" \t") != std::string::npos;
    s += quote ? '"' + a + '"' : a;
  }
  return s;
}

std::string executable_dir() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : self.parent_path().string();
}

start_result start(const std::vector<std::string>& argv, const start_options& options) {
  return g_runner ? g_runner(argv, options) : real_start(argv, options);
}
start_result start_command(std::string_view line, const start_options& options) {
  return start(split_command_line(line), options);
}
int reap_ended(bool report) {
  const int reaped = static_cast<int>(reap_unwaited());
  if (report) {
    auto ended = std::move(g_ended);
    g_ended.clear();
    for (auto& [tell, code] : ended) tell(code);
  }
  return reaped;
}
void set_process_runner(process_runner runner) { g_runner = std::move(runner); }
void set_wait_hook(std::function<void(wait_phase)> hook) { g_wait_hook = std::move(hook); }
void call_wait_hook(wait_phase phase) {
  if (g_wait_hook) g_wait_hook(phase);
}

}  // namespace kit::os
