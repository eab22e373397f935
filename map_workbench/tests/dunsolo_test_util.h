// Helpers of Dunsolo's tests: a temporary folder, files written into it, the
// job state reset, and the kit started on the scripted model.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kit/gui/gui.h"
#include "kit/gui/script.h"
#include "kit/os/os.h"
#include "map_workbench/dunsolo_initialize.h"
#include "map_workbench/dunsolo_parametros.h"

const kit::res::embedded& dunsolo_resources();

namespace dunsolo_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed at the end; the
// current directory is restored too.
class temp_folder {
 public:
  temp_folder() {
    std::string t = (fs::temp_directory_path() / "dunsolo_XXXXXX").string();
    path_ = mkdtemp(t.data());
    old_cwd_ = kit::os::cwd();
  }
  ~temp_folder() {
    kit::os::change_dir(old_cwd_);
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_, old_cwd_;
};

inline void write_file(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}
inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
inline std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// An environment variable set for a scope and restored after it.
class scoped_env {
 public:
  scoped_env(std::string name, const std::string& value) : name_(std::move(name)), old_(kit::os::env(name_)) {
    kit::os::set_env(name_, value);
  }
  ~scoped_env() { kit::os::set_env(name_, old_); }

 private:
  std::string name_, old_;
};

// The job state as the program starts with it (no window).
inline void fresh_job() {
  dunsolo::job = dunsolo::job_state{};
  dunsolo::maps = dunsolo::map_store{};
  dunsolo::plot = dunsolo::plot_state{};
  dunsolo::init_var_prog();
}

// The kit started on the script's model with Dunsolo's resources (for tests
// of single procedures that show boxes or dialogs).
inline void start_kit() { ASSERT_TRUE(kit::gui::start(dunsolo_resources())) << kit::gui::start_error(); }

}  // namespace dunsolo_test

namespace dunsolo_test {

// A workbench test's surroundings: a temporary folder that is also HOME (so
// the settings and directory files land there), QUORVEL and DUNSOLO unset,
// the state of a program that has not started.
class workbench : public ::testing::Test {
 protected:
  temp_folder dir;
  scoped_env home{"HOME", dir.path()};
  scoped_env quorvel{"QUORVEL", ""};
  scoped_env dunsolo_env{"DUNSOLO", ""};
  void SetUp() override {
    fresh_job();
    dunsolo::job.listing_window = 0;
    kit::os::change_dir(dir.path());
  }
};

// A control file of a small job.
inline std::string quartz_inp() {
  return " Title  Quartz test\n"
         " Cell   4.9130  4.9130  5.4050   90.00   90.00  120.00\n"
         " Spgr p 31 2 1\n"
         " Fourier fobs\n"
         " File fou quartz.fou\n"
         " File bin\n"
         " Form h k l fo fc si ph\n"
         " End\n";
}

// Stands in for Dunsil: writes the listing and the map beside the control
// file, named from the first "." of its name, and ends with `status`.
inline kit::model::fake_program fake_dunsil(int status = 0, std::vector<std::string>* seen_argv = nullptr) {
  return [status, seen_argv](const std::vector<std::string>& argv, const std::string& d) {
    if (seen_argv) *seen_argv = argv;
    const std::string name = argv.size() > 1 ? argv[1] : std::string();
    const std::string stem = name.substr(0, name.find('.'));
    write_file(d + "/" + stem + ".fout", status == 0   ? " Listing of the run\n"
                                         : status == 2 ? " Unreadable reflection at line 5 of q.fou: 1 0 x\n"
                                                       : " **** ERROR: In Grid values\n");
    if (status == 0 || status == 2) write_file(d + "/" + stem + ".bin", "map");
    return status;
  };
}

}  // namespace dunsolo_test
