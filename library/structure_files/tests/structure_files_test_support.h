// Helpers of the structure-file tests: files held as lines, temporary files.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "structure_files/io_formats.h"

namespace sf_test {

// The text as the lines a reader holds (132 characters each).
inline std::vector<file_line> lines_of(const std::string& s) {
  std::vector<file_line> r;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) r.emplace_back(l);
  return r;
}

inline int count(const std::vector<file_line>& l) { return static_cast<int>(l.size()); }

// The module message without trailing blanks.
inline std::string message() { return std::string(err_form_mess.trimmed()); }

// A file in the temporary folder holding the text, removed at the end of scope.
struct temp_file {
  std::string path;
  explicit temp_file(const std::string& text, const std::string& ext = ".zkf") {
    static int serial = 0;
    path = (std::filesystem::temp_directory_path() /
            ("structure_files_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ext))
               .string();
    std::ofstream(path, std::ios::binary) << text;
  }
  ~temp_file() { std::filesystem::remove(path); }
};

}  // namespace sf_test
