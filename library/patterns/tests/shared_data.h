// Measured files of other projects (patterns, CIFs): they are read where they
// are, in shared/data/ beside the project root (as CI lays it out), never
// copied into the project. A clone of the project alone has none of them: a
// test that needs them starts with SHARED_DATA_OR_SKIP(folder), which skips
// it, naming the folder, when the folder is absent, and fails it so when
// SUITE_REQUIRE_SHARED_DATA=1 is in the environment (as CI sets it).
// SUITE_SHARED_DATA in the environment names another shared/data folder.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace shared_data {

// shared/data beside the project root, or SUITE_SHARED_DATA.
inline std::filesystem::path root() {
  const char* env = std::getenv("SUITE_SHARED_DATA");
  if (env && *env) return std::filesystem::path(env);
  return std::filesystem::path(SUITE_SOURCE_DIR).parent_path() / "shared" / "data";
}

// shared/data/<folder>/, with its separator.
inline std::string folder(const std::string& name) { return (root() / name).string() + "/"; }

// True when SUITE_REQUIRE_SHARED_DATA=1: a missing folder is a failure.
inline bool required() {
  const char* env = std::getenv("SUITE_REQUIRE_SHARED_DATA");
  return env && std::string(env) == "1";
}

// The reason a test of shared/data/<folder> cannot run, or "" when it can.
inline std::string missing(const std::string& name) {
  const std::string dir = folder(name);
  if (std::filesystem::is_directory(dir)) return "";
  return "the measured files are missing: " + dir + " is absent" +
         (required() ? " (SUITE_REQUIRE_SHARED_DATA=1 asks for them)"
                     : " (put shared/data beside the project to run this test)");
}

// The path of a file in shared/data/<folder>; a failure of the calling test
// when the folder is missing (the test should have skipped first).
inline std::string file(const std::string& name, const std::string& in_folder) {
  const std::string why = missing(in_folder);
  if (!why.empty()) ADD_FAILURE() << why;
  return folder(in_folder) + name;
}

inline std::string sample(const std::string& name) { return file(name, "samples"); }
inline std::string realfile(const std::string& name) { return file(name, "realfiles"); }

}  // namespace shared_data

// At the start of a test (or a fixture's SetUp) that reads shared/data/<folder>:
// the test is skipped, or failed under SUITE_REQUIRE_SHARED_DATA=1, naming the
// folder when it is absent.
#define SHARED_DATA_OR_SKIP(folder_name)                                  \
  do {                                                                    \
    const std::string shared_data_why_ = shared_data::missing(folder_name); \
    if (!shared_data_why_.empty()) {                                      \
      if (shared_data::required()) FAIL() << shared_data_why_;            \
      GTEST_SKIP() << shared_data_why_;                                   \
    }                                                                     \
  } while (0)
