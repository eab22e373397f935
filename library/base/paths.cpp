#include "base/paths.h"

#include "base/units.h"
#include "base/long_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
std::size_t last_separator(std::string_view p) {
  const std::size_t a = p.find_last_of("/\\");
  return a;
}
bool same_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}
}  // namespace

std::string normal_path(std::string_view path) {
  std::string r(path);
  std::replace(r.begin(), r.end(), '\\', '/');
  return r;
}

std::string path_folder(std::string_view path) {
  const std::size_t s = last_separator(path);
  return s == std::string_view::npos ? std::string() : normal_path(path.substr(0, s + 1));
}

std::string path_file_name(std::string_view path) {
  const std::size_t s = last_separator(path);
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string path_stem(std::string_view path) {
  const std::size_t s = last_separator(path);
  const std::size_t start = s == std::string_view::npos ? 0 : s + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < start) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string path_extension(std::string_view path) {
  const std::size_t s = last_separator(path);
  const std::size_t start = s == std::string_view::npos ? 0 : s + 1;
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || dot < start) return std::string();
  return std::string(path.substr(dot));
}

std::string path_join(std::string_view folder, std::string_view name) {
  std::string f = normal_path(folder);
  if (f.empty()) return std::string(name);
  if (f.back() != '/') f.push_back('/');
  return f + std::string(name);
}

bool file_exists(std::string_view path) {
  std::error_code ec;
  const fs::path p(normal_path(path));
  if (fs::is_regular_file(p, ec)) return true;
  // A named pipe or a device where a file is looked for: a console run says
  // what it is, rather than only that no file is there.
  if (fs::exists(p, ec) && !fs::is_directory(p, ec)) unit_input_file(p.string());
  return false;
}

std::string describe_non_regular_file(std::string_view path) {
  struct stat st {};
  if (path.empty() || ::stat(normal_path(path).c_str(), &st) != 0) return {};
  if (S_ISREG(st.st_mode)) return {};
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (S_ISFIFO(st.st_mode)) return "a FIFO (named pipe)";
  if (S_ISCHR(st.st_mode)) return "a character device";
  if (S_ISBLK(st.st_mode)) return "a block device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "not a regular file";
}

std::optional<std::string> find_file_any_case(std::string_view path) {
  const std::string p = normal_path(path);
  if (file_exists(p)) return p;
  const std::string folder = path_folder(p);
  const std::string name = path_file_name(p);
  std::error_code ec;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  std::optional<std::string> found;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string n = it->path().filename().string();
    if (same_ignoring_case(n, name) && it->is_regular_file(ec)) {
      // Several candidates differing only in case: take the first in name order,
      // so that the choice does not depend on the directory's order.
      if (!found || folder + n < *found) found = folder + n;
    }
  }
  return found;
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  lines.reserve(static_cast<std::size_t>(std::count(begin, end, '\n')) + 1);
  const char* p = begin;
  while (p < end) {
    // A line ends at LF, at CR LF, or at a CR alone (older Macintosh files).
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* e = lf ? static_cast<const char*>(lf) : end;
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(e - p));
    if (cr && static_cast<const char*>(cr) + 1 != e) {
      e = static_cast<const char*>(cr);  // a lone CR
      lines.emplace_back(p, e);
      p = e + 1;
      continue;
    }
    lines.emplace_back(p, cr ? e - 1 : e);
    p = e + 1;
  }
  return lines;
}

std::size_t first_binary_line(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const char c : lines[i]) {
      const auto u = static_cast<unsigned char>(c);
      if ((u < 32 && c != '\t' && c != '\r' && c != '\f') || u == 127) return i + 1;
    }
  return 0;
}

std::optional<std::vector<std::string>> read_text_lines(std::string_view path) {
  // A result of the run's set is read where the run writes it; a folder, a
  // named pipe or a device is no text file (and would read without end).
  const std::string name = unit_result_name(normal_path(path));
  if (!unit_input_file(name)) return std::nullopt;
  std::ifstream in(name, std::ios::binary);
  if (!in) return std::nullopt;
  // Read in pieces: a line longer than any line of an input stops the
  // reading there, before the rest of the file is read.
  constexpr std::size_t longest = longest_input_line;
  std::string all;
  std::size_t line_start = 0, lines_seen = 0;
  std::vector<char> piece(1 << 16);
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    const std::size_t from = all.size();
    all.append(piece.data(), got);
    bool too_long = false;
    for (std::size_t i = from; i < all.size() && !too_long; ++i)
      if (all[i] == '\n' || all[i] == '\r') {
        too_long = i - line_start > longest;
        if (too_long) break;
        if (!(all[i] == '\n' && i > 0 && all[i - 1] == '\r')) ++lines_seen;
        line_start = i + 1;
      }
    // Every run stops there: a console run ends, a window program's reading
    // fails and its notice names the file.
    if (too_long || all.size() - line_start > longest) {
      say_long_line(std::string(path), lines_seen + 1);
      return std::nullopt;
    }
  }
  if (in.bad()) return std::nullopt;
  // A byte-order mark (UTF-8 EF BB BF) that starts the file is no text of its first line.
  if (all.compare(0, 3, "\xEF\xBB\xBF") == 0) all.erase(0, 3);
  return split_lines(all);
}

bool file_ends_with_line_end(std::string_view path) {
  std::error_code ec;
  if (fs::is_directory(normal_path(path), ec)) return true;
  std::ifstream in(normal_path(path), std::ios::binary | std::ios::ate);
  if (!in || in.tellg() <= 0) return true;
  in.seekg(-1, std::ios::end);
  const int c = in.get();
  return c == '\n' || c == '\r';
}

std::string unended_last_line(std::string_view path, std::size_t line) {
  return "Line " + std::to_string(line) + ", the last line of the file " + std::string(path) +
         ", has no line end: the file may be cut short inside it";
}

file_replacement replace_whole_file(std::string_view path, std::string_view content) {
  const std::string target(path);
  const std::string temporary = target + ".tmp";
  file_replacement r;
  // The reason is taken before the temporary is removed: the removal may
  // change errno.
  const auto fail = [&](int error) {
    r.error = error;
    r.reason = std::strerror(error);
    if (r.temporary_made) ::unlink(temporary.c_str());
    return r;
  };
  struct stat old {};
  const bool replaces = ::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) return fail(errno);
  r.temporary_made = true;
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      ::close(fd);
      return fail(error);
    }
    done += static_cast<std::size_t>(n);
  }
  // The old file's permission bits: a file kept private stays private.
  if (replaces && ::fchmod(fd, old.st_mode & 07777) != 0) {
    const int error = errno;
    ::close(fd);
    return fail(error);
  }
  // A failure that shows only at the close (a full disk on a network file
  // system) keeps the old file too.
  if (::close(fd) != 0) return fail(errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) return fail(errno);
  return r;
}
