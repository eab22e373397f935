#include "direct_methods/lumbrix_files.h"

namespace lumbrix {

bool replace_file(const std::string& path, std::string_view data) {
  const std::string tmp = path + ".new";
  file_ptr out(std::fopen(tmp.c_str(), "wb"));
  if (!out || std::fwrite(data.data(), 1, data.size(), out.get()) != data.size() ||
      std::fclose(out.release()) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    out.reset();
    std::remove(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace lumbrix
