#include "base/run_files.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/paths.h"
#include "base/units.h"

namespace {

// What makes two names one file: the device and inode of a file that is
// there, and the path with its links and "." and ".." resolved (for a result
// not written yet, its folder resolved and the link chain followed by hand).
struct file_id {
  std::string name;  // as the run gave it
  bool there = false;
  dev_t dev = 0;
  ino_t ino = 0;
  std::string resolved;
};

std::string folder_part(const std::string& p) {
  const auto s = p.find_last_of('/');
  return s == std::string::npos ? std::string() : p.substr(0, s + 1);
}

std::string resolved_path(const std::string& path) {
  if (char* r = ::realpath(path.c_str(), nullptr)) {
    std::string s(r);
    std::free(r);
    return s;
  }
  // Not there (yet): a dangling link is followed to the name it points at.
  std::string p = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    char buf[4096];
    const ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
    if (n <= 0) break;
    const std::string t(buf, static_cast<std::size_t>(n));
    p = t.front() == '/' ? t : folder_part(p) + t;
  }
  const std::string folder = folder_part(p);
  char* r = ::realpath(folder.empty() ? "." : folder.c_str(), nullptr);
  if (r == nullptr) return p;
  std::string s = std::string(r) + "/" + p.substr(folder.size());
  std::free(r);
  return s;
}

file_id id_of(const std::string& path) {
  file_id id;
  id.name = path;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.there = true;
    id.dev = st.st_dev;
    id.ino = st.st_ino;
  }
  id.resolved = resolved_path(path);
  return id;
}

std::string name_part(const std::string& p) {
  const auto s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

bool folded_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x != y && !(x < 128 && y < 128 && std::tolower(x) == std::tolower(y))) return false;
  }
  return true;
}

// True when the folder takes two spellings of a name that differ only in
// letter case for one entry (FAT, exFAT, a case-insensitive mount), asked of
// the folder itself: both spellings name something, yet its listing holds
// only one of them. A mount may give each spelling a node number of its own,
// and the resolved paths keep the case they were given, so neither tells.
bool one_entry_folded(const file_id& a, const file_id& b) {
  const std::string na = name_part(a.resolved), nb = name_part(b.resolved);
  const std::string folder = folder_part(a.resolved);
  if (folder.empty() || folder != folder_part(b.resolved) || na == nb || !folded_equal(na, nb)) return false;
  struct stat sa {}, sb {};
  if (::lstat(a.resolved.c_str(), &sa) != 0 || ::lstat(b.resolved.c_str(), &sb) != 0) return false;
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return false;
  int listed = 0;
  while (const dirent* e = ::readdir(d))
    if (na == e->d_name || nb == e->d_name) ++listed;
  ::closedir(d);
  return listed < 2;
}

bool same(const file_id& a, const file_id& b) {
  if (a.there && b.there && a.dev == b.dev && a.ino == b.ino) return true;
  if (!a.resolved.empty() && a.resolved == b.resolved) return true;
  return (a.there || b.there) && one_entry_folded(a, b);
}

// At most this many of each are kept (a run reads and writes a few files).
constexpr std::size_t most_kept = 4096;

struct run_files {
  std::mutex guard;
  std::vector<file_id> inputs, results, written;
};

run_files& files() {
  static run_files f;
  return f;
}

}  // namespace

std::string run_files_clash_text(const std::string& result, const std::string& input) {
  return "The result " + result + " is the same file as the input " + input +
         ": the run stops without writing it, the input kept as it is";
}

std::string run_files_protected_text(const std::string& result) {
  return "The file " + result + " is protected (read-only for this run): the run stops without writing it, " +
         "the earlier file kept as it is";
}

namespace {

// True when an earlier file stands at path that the running user may not
// write: the mode its owner set (root is let through as the system lets it).
bool protected_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES;
}

}  // namespace

bool run_same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  return same(id_of(a), id_of(b));
}

void run_note_input(const std::string& path) {
  if (!unit_run_is_console() || path.empty()) return;
  const file_id id = id_of(path);
  if (!id.there) return;  // nothing read
  std::string clash;
  {
    auto& f = files();
    std::lock_guard<std::mutex> g(f.guard);
    for (const file_id& w : f.written)
      if (same(w, id)) return;  // the run's own output read back
    for (const file_id& r : f.results)
      if (same(id_of(r.name), id)) {
        clash = r.name;
        break;
      }
    bool known = false;  // an input read again (a rewind by a new open)
    for (const file_id& i : f.inputs) known = known || same(i, id);
    if (clash.empty() && !known && f.inputs.size() < most_kept) f.inputs.push_back(id);
  }
  if (!clash.empty()) unit_end_run(run_files_clash_text(clash, path));
}

void run_note_result(const std::string& path, bool remember) {
  if (!unit_run_is_console() || path.empty()) return;
  // A result the person made read-only is not replaced: the run stops here,
  // before it writes, as at a clash.
  if (protected_file(path)) unit_end_run(run_files_protected_text(path));
  unit_note_earlier_result(path);
  const file_id id = id_of(path);
  std::string clash;
  {
    auto& f = files();
    std::lock_guard<std::mutex> g(f.guard);
    for (const file_id& i : f.inputs)
      if (same(i, id)) {
        clash = i.name;
        break;
      }
    if (clash.empty() && remember && f.results.size() < most_kept) f.results.push_back(id);
    // A listing written at once: what the run reads of it later is its own.
    if (clash.empty() && !remember && f.written.size() < most_kept) f.written.push_back(id);
  }
  if (!clash.empty()) unit_end_run(run_files_clash_text(path, clash));
}

void run_forget_result(const std::string& path, bool written) {
  if (path.empty() || !unit_run_is_console()) return;
  const file_id id = written ? id_of(path) : file_id{};
  auto& f = files();
  std::lock_guard<std::mutex> g(f.guard);
  for (auto it = f.results.begin(); it != f.results.end(); ++it)
    if (it->name == path) {
      f.results.erase(it);
      break;
    }
  if (written && id.there && f.written.size() < most_kept) f.written.push_back(id);
}

bool unit_input_is_no_file(const std::string& path) {
  const std::string what = describe_non_regular_file(path);
  if (what.empty()) return false;
  if (what == "a folder") {
    unit_write(unit_stdout, " => The input " + path + " is not read: Is a folder, not a file\n");
    unit_flush(unit_stdout);
    return true;
  }
  // The units say a pipe or a device once in a console run, at whatever
  // open of it comes first.
  if (!unit_input_file(path) && !unit_run_is_console()) {
    unit_write(unit_stdout, " => The input " + path + " is not read: " + unit_failure().reason + "\n");
    unit_flush(unit_stdout);
  }
  return true;
}
