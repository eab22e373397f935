#include "base/units.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <map>
#include <memory>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The files an interrupt removes: fixed slots that the signal handler reads
// without taking a lock (a slot is claimed, filled, then marked ready).
constexpr int interrupt_slots = 128;
struct interrupt_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 ready
  char path[4096] = {};
};
interrupt_slot slots[interrupt_slots];
// The earlier files set aside by unit_keep_earlier: put back by an interrupt.
constexpr int kept_slots = 16;
struct kept_slot {
  std::atomic<int> state{0};  // 0 free, 1 being filled, 2 ready
  char path[4096] = {};
  char aside[4096] = {};      // empty: there was no earlier file
};
kept_slot kept[kept_slots];
std::atomic<int> committing{0};       // result sets being renamed into place
std::atomic<int> pending_signal{0};   // a signal that came meanwhile

void remember(const std::string& path) {
  if (path.size() >= sizeof(slots[0].path)) return;
  for (auto& s : slots) {
    int free_slot = 0;
    if (s.state.compare_exchange_strong(free_slot, 1)) {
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

void put_back(kept_slot& k) {
  if (k.aside[0] != '\0')
    ::rename(k.aside, k.path);
  else
    ::unlink(k.path);
}

[[noreturn]] void end_interrupted() {
  for (auto& k : kept)
    if (k.state.load() == 2) put_back(k);
  for (auto& s : slots)
    if (s.state.load() == 2) ::unlink(s.path);
  static const char said[] = "\n => Run interrupted: the files of earlier runs are kept\n";
  [[maybe_unused]] const ssize_t n = ::write(STDOUT_FILENO, said, sizeof said - 1);
  ::_exit(1);
}

extern "C" void on_interrupt(int sig) {
  if (committing.load() > 0) {
    pending_signal.store(sig);
    return;
  }
  end_interrupted();
}

struct unit_file {
  std::FILE* f = nullptr;
  std::string path;
  bool can_read = true;
  bool can_write = false;
  int last = 0;  // last transfer: 0 none, 1 read, 2 write (a stream must be repositioned between the two)
  std::string staged;  // a staged unit: the temporary written, renamed over path by the commit
  int error = 0;       // the first failed write's errno (0: every write went through)
  bool line_ended = true;  // the line last read ended with a line end (false: the file ends inside it)
};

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
// ended tells whether one was there (false for a last line the file ends inside).
bool read_line_from(std::FILE* f, std::string& line, bool* ended = nullptr) {
  line.clear();
  int c;
  bool any = false, end = false;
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
  last_fault() = unit_fault{path, std::strerror(err != 0 ? err : EIO)};
}

bool is_folder_path(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool unit_open(int unit, const std::string& path, unit_mode mode) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  unit_close(unit);
  const char* m = mode == unit_mode::read ? "rb" : mode == unit_mode::write ? "wb" : "ab";
  errno = 0;
  std::FILE* f = std::fopen(path.c_str(), m);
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
  table().files[unit] = unit_file{f, path, mode == unit_mode::read, mode != unit_mode::read, 0, {}, 0};
  return true;
}

bool unit_open_file(int unit, const std::string& path, unit_status status, unit_action action, bool append) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  unit_close(unit);
  std::FILE* probe = std::fopen(path.c_str(), "rb");
  const bool exists = probe != nullptr;
  if (probe) std::fclose(probe);
  if (status == unit_status::old_file && !exists) {
    set_fault(path, ENOENT);
    return false;
  }
  const bool create = status == unit_status::replace || !exists;
  const bool rd = action != unit_action::write;
  const bool wr = action != unit_action::read;
  std::FILE* f = nullptr;
  errno = 0;
  if (create) {
    f = std::fopen(path.c_str(), rd ? "w+b" : "wb");
  } else if (wr && append && !rd) {
    f = std::fopen(path.c_str(), "ab");
  } else if (wr) {
    f = std::fopen(path.c_str(), "r+b");  // existing file, kept as it is
  } else {
    f = std::fopen(path.c_str(), "rb");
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
  table().files[unit] = unit_file{f, path, rd, wr, 0, {}, 0};
  return true;
}

bool unit_open_staged(int unit, const std::string& path) {
  const std::string tmp = path + ".tmp";
  last_fault() = {};
  // A folder where the result goes is refused before anything is written.
  if (is_folder_path(path)) {
    set_fault(path, EISDIR);
    return false;
  }
  if (!unit_open(unit, tmp, unit_mode::write)) {
    last_fault().path = path;  // the result's name, the temporary's reason
    return false;
  }
  unit_file& u = table().files[unit];
  u.staged = tmp;
  u.path = path;
  remember(tmp);
  return true;
}

bool unit_commit(int unit) { return unit_commit_set({unit}); }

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
  struct item {
    std::string tmp, path, keep;
    bool had = false, placed = false;
  };
  std::vector<item> items;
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
    items.push_back(item{u.staged, u.path, u.path + ".back" + std::to_string(::getpid())});
    if (e != 0 && err == 0) {
      err = e;
      bad = u.path;
    }
  }
  committing.fetch_add(1);
  for (auto& i : items) {
    if (err != 0) break;
    struct stat st {};
    if (::stat(i.path.c_str(), &st) == 0) {
      if (S_ISDIR(st.st_mode)) {
        err = EISDIR;
      } else {
        // The earlier file stays in place under a second name until the set is in.
        ::unlink(i.keep.c_str());
        if (::link(i.path.c_str(), i.keep.c_str()) != 0) err = errno;
        i.had = err == 0;
        // The result replaced keeps its permission bits (one kept private stays private).
        if (err == 0 && S_ISREG(st.st_mode) && ::chmod(i.tmp.c_str(), st.st_mode & 07777) != 0) err = errno;
      }
    }
    if (err == 0 && std::rename(i.tmp.c_str(), i.path.c_str()) != 0) err = errno;
    if (err != 0) {
      bad = i.path;
      break;
    }
    i.placed = true;
  }
  const bool undo = err != 0 || pending_signal.load() != 0;
  for (auto& i : items) {
    if (undo && i.placed) {
      if (i.had)
        std::rename(i.keep.c_str(), i.path.c_str());
      else
        ::unlink(i.path.c_str());
    } else if (i.had) {
      ::unlink(i.keep.c_str());
    }
    if (!i.placed || undo) ::unlink(i.tmp.c_str());
    forget(i.tmp);
  }
  committing.fetch_sub(1);
  if (pending_signal.load() != 0) end_interrupted();
  if (err != 0) set_fault(bad, err);
  return err == 0;
}

unit_fault unit_failure() { return last_fault(); }

void unit_catch_interrupts() {
  struct sigaction sa {};
  sa.sa_handler = on_interrupt;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

void unit_remove_on_interrupt(const std::string& path) { remember(path); }

void unit_keep_on_interrupt(const std::string& path) { forget(path); }

bool unit_keep_earlier(const std::string& path) {
  if (path.size() + 32 >= sizeof(kept[0].path)) {
    set_fault(path, ENAMETOOLONG);
    return false;
  }
  for (auto& k : kept) {
    int free_slot = 0;
    if (!k.state.compare_exchange_strong(free_slot, 1)) continue;
    std::memcpy(k.path, path.c_str(), path.size() + 1);
    k.aside[0] = '\0';
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
      const std::string aside = path + ".keep" + std::to_string(::getpid());
      if (S_ISDIR(st.st_mode) || std::rename(path.c_str(), aside.c_str()) != 0) {
        set_fault(path, S_ISDIR(st.st_mode) ? EISDIR : errno);
        k.state.store(0);
        return false;
      }
      std::memcpy(k.aside, aside.c_str(), aside.size() + 1);
    }
    k.state.store(2);
    return true;
  }
  set_fault(path, EMFILE);
  return false;
}

void unit_restore_earlier() {
  for (auto& k : kept)
    if (k.state.load() == 2) {
      put_back(k);
      k.state.store(0);
    }
}

void unit_drop_earlier() {
  for (auto& k : kept)
    if (k.state.load() == 2) {
      if (k.aside[0] != '\0') ::unlink(k.aside);
      k.state.store(0);
    }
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
  return read_line_from(it->second.f, line, &it->second.line_ended);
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
