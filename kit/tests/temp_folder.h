// Test support shared by the programs' tests: a fresh folder under the
// system's temporary folder, removed at the end (the current directory is
// restored too), and whole files written and read.
#pragma once
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "kit/os/os.h"

namespace kit_test {

class temp_folder {
 public:
  temp_folder() {
    std::string t = (std::filesystem::temp_directory_path() / "suite_test_XXXXXX").string();
    path_ = mkdtemp(t.data());
    old_cwd_ = kit::os::cwd();
  }
  ~temp_folder() {
    kit::os::change_dir(old_cwd_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  temp_folder(const temp_folder&) = delete;
  temp_folder& operator=(const temp_folder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_, old_cwd_;
};

// The text as the file's whole contents, its folders made first.
inline void write_file(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// True while the process lives (one that has ended but is not yet reaped by
// its parent does not count).
inline bool process_lives(long pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(f, line)) return false;
  const std::size_t close = line.rfind(')');  // the command name may hold blanks
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' && line[close + 2] != 'X';
}

// A small file system of its own (a tmpfs of `bytes`) mounted on a fresh
// folder, when the test may mount one (else ok() is false and the test takes
// a file-size limit instead); read_only() remounts it so, as a person's
// folder remounted during a run. Unmounted and removed at the end.
class small_disk {
 public:
  explicit small_disk(long bytes) {
    std::string t = (std::filesystem::temp_directory_path() / "suite_disk_XXXXXX").string();
    path_ = mkdtemp(t.data());
    const std::string size = "size=" + std::to_string(bytes);
    ok_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, size.c_str()) == 0;
  }
  ~small_disk() {
    if (ok_) ::umount2(path_.c_str(), MNT_DETACH);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  small_disk(const small_disk&) = delete;
  small_disk& operator=(const small_disk&) = delete;
  bool ok() const { return ok_; }
  bool read_only() const { return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }
  bool writable() const { return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT, nullptr) == 0; }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  bool ok_ = false;
};

// Writes to the file until its disk is full (or a write is refused); the bytes written.
inline long fill_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return 0;
  const std::string block(4096, 'F');
  long n = 0;
  while (std::fwrite(block.data(), 1, block.size(), f) == block.size() && std::fflush(f) == 0) n += 4096;
  std::fclose(f);
  return n;
}

// The disk of a run that is stopped: a small file system of its own where
// the test may mount one, else the fallback folder with a file-size limit on
// what the run writes. fill() writes a file until the disk (or the limit)
// refuses more; freeze() remounts it read-only (false where it cannot);
// release() lifts the limit and makes it writable again, as the end does.
class full_disk {
 public:
  explicit full_disk(const std::string& fallback) : disk_(1 << 20), folder_(disk_.ok() ? disk_.path() : fallback) {
    ::getrlimit(RLIMIT_FSIZE, &old_);
    handler_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~full_disk() {
    release();
    ::signal(SIGXFSZ, handler_);
  }
  full_disk(const full_disk&) = delete;
  full_disk& operator=(const full_disk&) = delete;
  bool mounted() const { return disk_.ok(); }
  const std::string& folder() const { return folder_; }
  long fill(const std::string& path) const {
    if (!disk_.ok()) {
      rlimit small = old_;
      small.rlim_cur = 65536;
      ::setrlimit(RLIMIT_FSIZE, &small);
    }
    return fill_file(path);
  }
  bool freeze() const { return disk_.ok() && disk_.read_only(); }
  void release() const {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    if (disk_.ok()) disk_.writable();
  }

 private:
  small_disk disk_;
  std::string folder_;
  rlimit old_{};
  void (*handler_)(int) = nullptr;
};

// The children of this process that have ended and are not yet reaped.
inline std::vector<long> zombie_children() {
  std::vector<long> out;
  std::error_code ec;
  for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name[0] < '0' || name[0] > '9') continue;
    std::ifstream f(it->path() / "stat");
    std::string line;
    if (!std::getline(f, line)) continue;
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    long ppid = 0;
    rest >> state >> ppid;
    if (state == 'Z' && ppid == static_cast<long>(::getpid())) out.push_back(std::stol(name));
  }
  return out;
}

}  // namespace kit_test
