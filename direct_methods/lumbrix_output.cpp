// The E-map file.
#include "direct_methods/lumbrix_output.h"

#include "base/units.h"
#include "direct_methods/lumbrix_files.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "base/fortran_format.h"

namespace lumbrix {

namespace {

// Rewrites the binary map of the work file as a formatted text map with title, cell and grid
// header. output reads the bordered sections in order, strips the border and appends each section
// to a temporary file. That file takes the final name only after it has been completely written
// and closed. The grid sizes come from srch and must be those the map was written with.
std::string trim(const std::string& s) {
  std::size_t e = s.size();
  while (e > 0 && s[e - 1] == ' ') --e;
  return s.substr(0, e);
}

}  // namespace

bool output(const std::string& code, const std::string& fou_path) {
  const int nx = srch.NX, ny = srch.NY, nz = srch.NZ;
  const std::string path = trim(code) + ".MAP", dest = unit_result_name(path), tmp = dest + ".new";
  std::string title = " E-MAP FROM LUMBRIX";
  title.resize(80, ' ');
  std::string text = ffmt("(A4,3A1,A3)", "$$GA", "X", "Y", "Z", "  A");
  text += ffmt("(A80)", title);
  text += ffmt("(6G10.4)", cella.CELPAR);
  text += ffmt("(9I5)", nx, ny, nz, 0, nx - 1, 0, ny - 1, 0, nz - 1);

  const std::size_t count = static_cast<std::size_t>(nx + 2) * static_cast<std::size_t>(ny + 2);
  std::vector<float> section(count), core(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny));
  // An empty grid leaves in null and so ends in the same error as a missing file.
  file_ptr in(nx > 0 && ny > 0 && nz > 0 ? std::fopen(fou_path.c_str(), "rb") : nullptr);
  if (!in) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot read the map file ", fou_path, " of ", nx, " x ", ny,
              " x ", nz, " points");
    return false;
  }
  // A failed open is not tested here: put then returns false and the common error path below
  // handles it.
  file_ptr out(std::fopen(tmp.c_str(), "wb"));
  const auto put = [&](const std::string& s) {
    return out && std::fwrite(s.data(), 1, s.size(), out.get()) == s.size();
  };
  bool written = put(text);
  // Section -1 first: read and dropped; section NZ is not read.
  bool read = std::fread(section.data(), sizeof(float), count, in.get()) == count;
  for (int k = 0; read && written && k < nz; ++k) {
    read = std::fread(section.data(), sizeof(float), count, in.get()) == count;
    if (!read) break;
    // Skips the border: with nx = 4 the first value taken is section[1 + 6] = section[7].
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        core[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * j] =
            section[static_cast<std::size_t>(i + 1) + static_cast<std::size_t>(nx + 2) * (j + 1)];
    written = put(ffmt("(8G10.4)", core));
  }
  in.reset();
  // The rename waits for a successful close, so buffered data that cannot be written does not
  // reach the final name.
  if (read && written) written = std::fclose(out.release()) == 0 && std::rename(tmp.c_str(), dest.c_str()) == 0;
  if (!read || !written) {
    // Fetched first, since closing and removing the file can change errno.
    const std::string why = write_reason();
    out.reset();
    std::remove(tmp.c_str());
    if (!read)
      set_error(lumbrix_error, lumbrix_error_message, " Cannot read the map file ", fou_path, " of ", nx, " x ", ny,
                " x ", nz, " points");
    else
      set_error(lumbrix_error, lumbrix_error_message, " Cannot write the E-map file ", path, why);
    return false;
  }
  return true;
}

}  // namespace lumbrix
