// A scratch folder per test, made the current folder while the test runs.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

class scratch_folder : public ::testing::Test {
 protected:
  // Tests use relative names, which resolve inside dir; old is kept to go back to.
  std::filesystem::path dir, old;
  void SetUp() override {
    old = std::filesystem::current_path();
    std::string tmpl = (std::filesystem::temp_directory_path() / ("job_test_" + std::to_string(getpid()) + "_XXXXXX"))
                           .string();
    // mkdtemp overwrites the X characters in place, so it needs a writable string, and dir is
    // taken from it afterwards.
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    std::filesystem::current_path(dir);
    unsetenv("QUORVEL");
  }
  void TearDown() override {
    // The current folder is left before it is removed, so the process is never in a deleted
    // folder.
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  static void write_file(const std::string& name, const std::string& content) {
    std::filesystem::path p(name);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
    std::ofstream(name, std::ios::binary) << content;
  }
  static std::string read_file(const std::string& name) {
    std::ifstream f(name, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};
