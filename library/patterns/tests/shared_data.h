// Measured pattern files shared by the projects of the workshop: they are read
// where they are, in shared/data/ beside the project root (as CI lays it out),
// never copied into the project. A test that needs them fails, naming the
// folder, when it is missing.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace shared_data {

// shared/data/<folder>/ beside the project root.
inline std::string folder(const std::string& name) {
  const std::filesystem::path root = std::filesystem::path(SUITE_SOURCE_DIR).parent_path();
  return (root / "shared" / "data" / name).string() + "/";
}

// The path of a file in shared/data/<folder>; a failure of the calling test
// when the folder is missing.
inline std::string file(const std::string& name, const std::string& in_folder) {
  const std::string dir = folder(in_folder);
  if (!std::filesystem::is_directory(dir))
    ADD_FAILURE() << "The shared data folder " << dir
                  << " is missing: the measured files are read from shared/data beside the project root";
  return dir + name;
}

inline std::string sample(const std::string& name) { return file(name, "samples"); }
inline std::string realfile(const std::string& name) { return file(name, "realfiles"); }

}  // namespace shared_data
