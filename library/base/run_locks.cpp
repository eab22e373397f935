#include "base/run_locks.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string base_name(const std::string& path) {
  const std::size_t p = path.find_last_of("/\\");
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The folder is ours alone: made by this user, no link, no one else may
// write in it. False when it cannot be made so (another user's folder there).
bool own_folder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) return false;
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
  return true;
}

std::vector<int> inherited_fds() {
  std::vector<int> out;
  const char* v = std::getenv(run_locks_variable);
  if (v == nullptr) return out;
  std::string s(v);
  std::size_t p = 0;
  while (p < s.size()) {
    std::size_t e = s.find(',', p);
    if (e == std::string::npos) e = s.size();
    const std::string n = s.substr(p, e - p);
    if (!n.empty() && n.find_first_not_of("0123456789") == std::string::npos && n.size() < 8)
      out.push_back(std::atoi(n.c_str()));
    p = e + 1;
  }
  return out;
}

// Lock files no run holds any more (their holder killed): removed, each
// while this process holds it, so that a run that opened it meanwhile finds
// it gone and takes a new one. Once a process, at its first lock.
void sweep_once(const std::string& folder, const std::string& keep) {
  static pid_t swept_by = 0;  // a forked process sweeps anew
  if (swept_by == ::getpid()) return;
  swept_by = ::getpid();
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().string();
    if (it->path().extension() != ".lock" || file == keep) continue;
    const int fd = ::open(file.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) continue;
    struct stat a {}, b {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &a) == 0 && ::stat(file.c_str(), &b) == 0 &&
        a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
      // Emptied first: a run that looks at it in this instant finds no
      // holder's lines (a dead holder's would be taken for a live one).
      [[maybe_unused]] const int t = ::ftruncate(fd, 0);
      ::unlink(file.c_str());
    }
    ::close(fd);
  }
}

}  // namespace

std::string run_lock_folder() { return "/tmp/talvanor-runs-" + std::to_string(::getuid()); }

bool run_lock_folder_is_own() { return own_folder(run_lock_folder()); }

std::string run_lock_key(const std::string& path) {
  std::error_code ec;
  fs::path whole = fs::absolute(fs::path(path), ec);
  if (ec) whole = fs::path(path);
  whole = whole.lexically_normal();
  const fs::path name = whole.filename();
  fs::path folder = fs::weakly_canonical(whole.parent_path(), ec);
  if (ec) folder = whole.parent_path();
  return (folder / name).string();
}

std::string run_lock_file(const std::string& key) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : key) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char name[32];
  std::snprintf(name, sizeof name, "%016llx.lock", static_cast<unsigned long long>(h));
  return run_lock_folder() + "/" + name;
}

bool run_lock_inherited(const std::string& key) {
  const std::vector<int> fds = inherited_fds();
  if (fds.empty()) return false;
  struct stat file {};
  if (::stat(run_lock_file(key).c_str(), &file) != 0) return false;
  for (const int fd : fds) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_dev == file.st_dev && st.st_ino == file.st_ino) return true;
  }
  return false;
}

run_name_lock::~run_name_lock() { release(); }

run_name_lock::run_name_lock(run_name_lock&& o) noexcept
    : fd_(o.fd_), inherited_(o.inherited_), unguarded_(o.unguarded_), key_(std::move(o.key_)),
      file_(std::move(o.file_)), program_(std::move(o.program_)), job_(std::move(o.job_)),
      holder_(std::move(o.holder_)) {
  o.fd_ = -1;
  o.inherited_ = false;
}

run_name_lock& run_name_lock::operator=(run_name_lock&& o) noexcept {
  if (this != &o) {
    release();
    fd_ = o.fd_;
    inherited_ = o.inherited_;
    unguarded_ = o.unguarded_;
    key_ = std::move(o.key_);
    file_ = std::move(o.file_);
    program_ = std::move(o.program_);
    job_ = std::move(o.job_);
    holder_ = std::move(o.holder_);
    o.fd_ = -1;
    o.inherited_ = false;
  }
  return *this;
}

void run_name_lock::release() {
  inherited_ = false;
  if (fd_ < 0) return;
  // Removed while still held: a run waiting on the old file finds it gone
  // and takes a new one.
  ::unlink(file_.c_str());
  ::close(fd_);
  fd_ = -1;
}

int run_name_lock::detach() {
  const int fd = fd_;
  fd_ = -1;
  inherited_ = false;
  return fd;
}

void run_name_lock::tell_holder(long pid) const {
  if (fd_ < 0) return;
  const std::string text = std::to_string(pid) + "\n" + program_ + "\n" + job_ + "\n";
  if (::ftruncate(fd_, 0) == 0) {
    [[maybe_unused]] const ssize_t n = ::pwrite(fd_, text.data(), text.size(), 0);
  }
}

run_name_lock run_name_lock::take(const std::string& key, const std::string& program, const std::string& job) {
  run_name_lock lock;
  lock.key_ = key;
  lock.program_ = base_name(program);
  lock.job_ = job.empty() ? key : job;
  if (run_lock_inherited(key)) {
    lock.inherited_ = true;
    return lock;
  }
  lock.file_ = run_lock_file(key);
  if (!own_folder(run_lock_folder())) {
    lock.unguarded_ = true;
    return lock;
  }
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int fd = ::open(lock.file_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      lock.unguarded_ = true;
      return lock;
    }
    bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    std::string text;
    if (!locked) {
      // The holder writes its lines just after taking the lock: a run asked
      // for at the same instant may look before they are there. A process
      // clearing unheld lock files holds one for an instant and writes
      // nothing: once it lets go (or has removed the file) the lock is
      // this run's to take.
      bool gone = false;
      for (int k = 0; k < 50; ++k) {
        char buf[4096];
        const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
        text.assign(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        // A holder's lines count only while its process lives: those of a
        // killed one stay in a file the clearing may hold for an instant.
        if (std::count(text.begin(), text.end(), '\n') >= 3) {
          const long p = std::atol(text.c_str());
          if (p > 0 && (::kill(static_cast<pid_t>(p), 0) == 0 || errno == EPERM)) break;
        }
        struct stat a {}, b {};
        if (::fstat(fd, &a) != 0 || ::stat(lock.file_.c_str(), &b) != 0 || a.st_ino != b.st_ino ||
            a.st_dev != b.st_dev) {
          gone = true;
          break;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
          locked = true;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      if (gone) {
        ::close(fd);
        continue;
      }
    }
    if (!locked) {
      ::close(fd);
      std::istringstream in(text);
      std::string pid;
      std::getline(in, pid);
      lock.holder_.pid = std::atol(pid.c_str());
      std::getline(in, lock.holder_.program);
      std::getline(in, lock.holder_.job);
      return lock;
    }
    // The file may have been removed by the run that held it: the lock counts
    // only on the file that is still there.
    struct stat a {}, b {};
    if (::fstat(fd, &a) == 0 && ::stat(lock.file_.c_str(), &b) == 0 && a.st_ino == b.st_ino && a.st_dev == b.st_dev) {
      lock.fd_ = fd;
      lock.tell_holder(::getpid());
      sweep_once(run_lock_folder(), lock.file_);
      return lock;
    }
    ::close(fd);
  }
  lock.unguarded_ = true;
  return lock;
}

std::string run_busy_text(const run_lock_holder& holder) {
  const std::string job = base_name(holder.job);
  std::string t = "A run of " + (holder.program.empty() ? std::string("a program") : holder.program) + " on " +
                  (job.empty() ? std::string("this job") : job) + " is going in this folder";
  if (holder.pid > 0) t += " (process " + std::to_string(holder.pid) + ")";
  return t + ": this run is not started. Wait for its end, or stop it in its window.";
}
