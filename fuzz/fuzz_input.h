// fuzz_input: what the fuzz targets share: the input split into a selector and
// a body, and a scratch folder of the process for readers that take a file name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fuzz {

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits off the first line (without its line end): the selector of a target
// that reads several kinds of input; the rest is the body.
inline std::string_view first_line(std::string_view& text) {
  const std::size_t e = text.find('\n');
  std::string_view head = text.substr(0, e);
  text = e == std::string_view::npos ? std::string_view() : text.substr(e + 1);
  if (!head.empty() && head.back() == '\r') head.remove_suffix(1);
  return head;
}

// A folder of this process under the system's temporary folder, made on first use.
// Removed when the process ends normally.
inline const std::filesystem::path& scratch() {
  struct folder {
    std::filesystem::path path;
    folder() : path(std::filesystem::temp_directory_path() / ("suite_fuzz_" + std::to_string(getpid()))) {
      std::filesystem::create_directories(path);
    }
    ~folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const folder dir;
  return dir.path;
}

// Writes the bytes to the file (created or replaced) and returns its path.
inline std::string write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

}  // namespace fuzz
