// file_bytes: whole files read and written byte for byte by the base tests.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The bytes of the file ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
// Makes the file hold exactly s.
inline void put(const std::filesystem::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }
