#include "direct_methods/lumbrix_files.h"

#include <cerrno>

#include "base/units.h"

namespace lumbrix {

bool replace_file(const std::string& path, std::string_view data) {
  // A result of the run goes to the run's temporary of it, committed at the end.
  const std::string dest = unit_result_name(path), tmp = dest + ".new";
  file_ptr out(std::fopen(tmp.c_str(), "wb"));
  if (!out || std::fwrite(data.data(), 1, data.size(), out.get()) != data.size() ||
      std::fclose(out.release()) != 0 || std::rename(tmp.c_str(), dest.c_str()) != 0) {
    const int e = errno;
    out.reset();
    std::remove(tmp.c_str());
    errno = e;
    return false;
  }
  return true;
}

std::string write_reason() { return std::string(": ") + std::strerror(errno != 0 ? errno : EIO); }

}  // namespace lumbrix
