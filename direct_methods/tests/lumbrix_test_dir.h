// A fresh folder under the system's temporary folder, the current folder for
// the life of the object: Lumbrix writes its work files beside the job. The
// process number keeps test processes run side by side apart.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>

struct in_temp_dir {
  std::filesystem::path old, dir;
  explicit in_temp_dir(const std::string& name) {
    old = std::filesystem::current_path();
    dir = std::filesystem::temp_directory_path() / ("lumbrix_test_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(dir);
  }
  ~in_temp_dir() {
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
  }
  in_temp_dir(const in_temp_dir&) = delete;
  in_temp_dir& operator=(const in_temp_dir&) = delete;
};
