// Test support shared by the programs' tests: a fresh folder under the
// system's temporary folder, removed at the end (the current directory is
// restored too), and whole files written and read.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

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

}  // namespace kit_test
