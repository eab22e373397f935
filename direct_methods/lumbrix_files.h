// Small file helpers shared by Lumbrix's work and result files: an owned
// C stream, whole-file replacement through a temporary, and the native-order
// byte packing of the binary work records.
#pragma once

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace lumbrix {

struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Writes `data` to path + ".new" and renames it over `path`; on any failure
// the temporary is removed, `path` is left as it was and false comes back.
bool replace_file(const std::string& path, std::string_view data);

// ": " and the system's reason for the failure that errno holds (a full disk,
// a folder that cannot be written), for the messages of a write that failed.
std::string write_reason();

// Appends the bytes of v to b.
template <class T>
void put_bytes(std::vector<char>& b, T v) {
  const auto at = b.size();
  b.resize(at + sizeof v);
  std::memcpy(b.data() + at, &v, sizeof v);
}
// Reads a T at p and moves p past it.
template <class T>
T get_bytes(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  p += sizeof v;
  return v;
}

}  // namespace lumbrix
