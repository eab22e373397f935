// The kinds of bad file a program meets, each made from a sound file of the
// program: one table of kinds that the bad-file tests of every window program
// walk, checking the box it shows, that nothing was loaded in its place and
// that no file was written, and whose kinds of value (NaN, beyond single
// precision, a negative step) the walk of the pattern readers takes too.
#pragma once
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace bad_files {

namespace fs = std::filesystem;

enum class kind {
  empty,
  binary,
  long_line,
  utf16,
  nul,
  missing,
  folder,
  cut,
  nan,
  count,
  huge,          // a number a float cannot hold (1e39, 4E44)
  negative_step, // a step of a pattern made negative
  no_volume,     // cell edges or angles that span nothing
  bad_group,     // a space-group symbol that builds no group
  cut_required,  // the file ends inside a line that it must hold (a cell, an atom, a title)
  misspelt,      // a keyword misspelt (Ato, CEL, DMA, MOL): a line no program of the suite reads
};
inline constexpr kind kinds[] = {kind::empty,         kind::binary,    kind::long_line, kind::utf16,
                                 kind::nul,           kind::missing,   kind::folder,    kind::cut,
                                 kind::nan,           kind::count,     kind::huge,      kind::negative_step,
                                 kind::no_volume,     kind::bad_group, kind::cut_required, kind::misspelt};
inline const char* name_of(kind k) {
  static const char* const names[] = {"empty",
                                      "4 KiB of random bytes",
                                      "one 50 MB line",
                                      "UTF-16",
                                      "a NUL in a number",
                                      "missing",
                                      "a folder",
                                      "cut in a line",
                                      "NaN in a value",
                                      "a count of 2000000000",
                                      "a number beyond single precision",
                                      "a negative step",
                                      "a cell of no volume",
                                      "a space group that does not build",
                                      "cut inside a line of a required record",
                                      "a misspelt keyword"};
  static_assert(std::size(names) == std::size(kinds));
  return names[static_cast<int>(k)];
}

// Bytes without a line structure (a fixed pseudo-random sequence).
inline std::string binary_bytes() {
  std::string s;
  unsigned v = 12345;
  for (int k = 0; k < 4096; ++k) {
    v = v * 1103515245u + 12345u;
    s += static_cast<char>((v >> 16) & 0xff);
  }
  return s;
}

// The text in UTF-16 (little-endian, with its byte-order mark).
inline std::string utf16(const std::string& s) {
  std::string out = "\xff\xfe";
  for (char c : s) {
    out += c;
    out += '\0';
  }
  return out;
}

// The text with its last line cut in the middle (and no line end).
inline std::string truncate_last_line(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  const std::size_t start = s.rfind('\n') + 1;  // 0 when there is one line
  s.resize(start + (s.size() - start) / 2);
  return s;
}

// The text with the first `from` replaced by `to`; a fixture that no longer
// holds `from` throws, so that a row cannot pass on the sound file.
inline std::string with(std::string s, std::string_view from, std::string_view to) {
  const std::size_t at = s.find(from);
  if (at == std::string::npos) throw std::logic_error("bad_files::with: no \"" + std::string(from) + "\" in the file");
  return s.replace(at, from.size(), to);
}

// The text ending in the middle of the first line that holds `in_line` (no
// line end): a file cut inside a record it must hold.
inline std::string cut_inside(const std::string& s, std::string_view in_line) {
  const std::size_t at = s.find(in_line);
  if (at == std::string::npos)
    throw std::logic_error("bad_files::cut_inside: no \"" + std::string(in_line) + "\" in the file");
  const std::size_t start = s.rfind('\n', at) == std::string::npos ? 0 : s.rfind('\n', at) + 1;
  std::size_t end = s.find('\n', at);
  if (end == std::string::npos) end = s.size();
  return s.substr(0, start + (end - start) / 2);
}

// One line of 50 MB (words, so that word splitters are tried too), made once
// a test program and removed at its end.
inline const fs::path& long_line_file() {
  struct file {
    fs::path path = fs::temp_directory_path() / ("bad_files_long_line_" + std::to_string(::getpid()) + ".txt");
    file() {
      std::string s;
      s.reserve(50u << 20);
      while (s.size() < (50u << 20)) s += "ab ";
      std::ofstream(path, std::ios::binary | std::ios::trunc) << s;
    }
    ~file() {
      std::error_code ec;
      fs::remove(path, ec);
    }
  };
  static const file f;
  return f.path;
}

// The sound file of a format made bad in one value, one text for each kind
// that needs one; a variant left empty does not apply to the format. Rows
// name the variants they give: bad_files::variants v{.nul = ..., .huge = ...}.
struct variants {
  std::string nul, nan, count;
  std::string huge, negative_step, no_volume, bad_group, cut_required;
  // A line whose keyword is misspelt: warned of (file and line) and passed
  // over, the rest read; a window program keeps the line through its Save.
  std::string misspelt;

  // The text of kind k; nullptr for a kind made from the sound file alone.
  const std::string* of(kind k) const {
    switch (k) {
      case kind::nul: return &nul;
      case kind::nan: return &nan;
      case kind::count: return &count;
      case kind::huge: return &huge;
      case kind::negative_step: return &negative_step;
      case kind::no_volume: return &no_volume;
      case kind::bad_group: return &bad_group;
      case kind::cut_required: return &cut_required;
      case kind::misspelt: return &misspelt;
      default: return nullptr;
    }
  }
};

// Puts the file of the kind at path (nothing for missing); false when the
// kind does not apply to the format.
inline bool put(kind k, const fs::path& path, const std::string& good, const variants& v) {
  std::error_code ec;
  fs::remove_all(path, ec);
  const auto write = [&](const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    return true;
  };
  switch (k) {
    case kind::empty: return write("");
    case kind::binary: return write(binary_bytes());
    case kind::long_line: return fs::copy_file(long_line_file(), path, ec);
    case kind::utf16: return write(utf16(good));
    case kind::missing: return true;
    case kind::folder: return fs::create_directories(path, ec);
    case kind::cut: return write(truncate_last_line(good));
    default: {
      const std::string* text = v.of(k);
      return text && !text->empty() && write(*text);
    }
  }
  return false;
}

// The names of the folder's entries: no file written is none added.
inline std::set<std::string> entries(const fs::path& dir) {
  std::set<std::string> s;
  for (const auto& e : fs::recursive_directory_iterator(dir)) s.insert(fs::relative(e.path(), dir).string());
  return s;
}

// ---- Byte cuts of a sound file ----
// What a reader made of a file cut short: refused, read with the warning that
// it may be cut short, or read as if it were whole.
enum class cut_outcome { refused, warned, opened };
struct cut_tally {
  int refused = 0, warned = 0;
  std::vector<std::string> opened;  // the cuts read as if whole
};
// Every cut of the sound text that ends inside a line (its last byte no line
// end), and the cuts between lines for which between(length) is true (a
// record of several lines, cut after one of them), handed to read(cut,
// between_lines); the outcomes counted.
template <class Read, class Between>
cut_tally sweep_cuts(const std::string& whole, Read read, Between between) {
  cut_tally t;
  for (std::size_t n = 1; n < whole.size(); ++n) {
    const bool between_lines = whole[n - 1] == '\n';
    if (between_lines && !between(n)) continue;
    const std::string cut = whole.substr(0, n);
    switch (read(cut, between_lines)) {
      case cut_outcome::refused: ++t.refused; break;
      case cut_outcome::warned: ++t.warned; break;
      case cut_outcome::opened: t.opened.push_back(cut); break;
    }
  }
  return t;
}
template <class Read>
cut_tally sweep_cuts(const std::string& whole, Read read) {
  return sweep_cuts(whole, read, [](std::size_t) { return false; });
}

// ---- Values that read but mean nothing, in the pattern readers ----
// A file that reads whole, one value of it made one that no pattern can
// mean (the kinds nan, huge and negative_step): the pattern readers of the
// library and of Vexmira refuse each, at its line, and load nothing.
inline bool is_value_kind(kind k) { return k == kind::nan || k == kind::huge || k == kind::negative_step; }
// The text put in place of one value of a sound file: "nan", "4E44" (beyond
// 3.4E38 in single precision, finite in double), or the step with a minus
// sign; right-justified to the width of the value it replaces, so that fixed
// columns keep their places.
inline std::string value_of_kind(kind k, const std::string& good) {
  if (!is_value_kind(k)) throw std::logic_error(std::string("bad_files::value_of_kind: not a value kind: ") + name_of(k));
  const std::size_t lead = std::min(good.find_first_not_of(' '), good.size());
  std::string t = k == kind::nan ? "nan" : k == kind::huge ? "4E44" : "-" + good.substr(lead);
  if (t.size() < good.size()) t.insert(0, good.size() - t.size(), ' ');
  return t;
}

// ---- Paths where a file is asked for and none stands ----
// A FIFO (nothing writes into it: a program that opens it waits for ever)
// and an endless device (a link to /dev/zero: a program that reads it whole
// never ends). Programs tell them for what they are, without their opening.
inline bool put_fifo(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  return ::mkfifo(path.c_str(), 0600) == 0;
}
inline bool put_device(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  fs::create_symlink("/dev/zero", path, ec);
  return !ec;
}

// ---- A file far larger than the memory its reading may take ----
// A sparse file of size bytes (zeros: no line end at all), which costs no
// disk space.
inline bool put_sparse(const fs::path& path, off_t size) {
  std::error_code ec;
  fs::remove_all(path, ec);
  { std::ofstream(path, std::ios::binary); }
  return ::truncate(path.c_str(), size) == 0;
}
// The memory resident in this process now, in KiB.
inline long resident_kib() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}
// Runs body in a child process (as a separate run of the program would be):
// its exit status (body's result; -1 when it did not end by itself) and its
// peak resident memory above this process's resident memory at the fork, in
// KiB (the child starts with this process's pages).
struct child_use {
  int status = -1;
  long peak_above_kib = 0;
};
template <class Body>
child_use run_in_child(Body body) {
  const long before = resident_kib();
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  int status = 0;
  rusage use{};
  if (::wait4(child, &status, 0, &use) != child) return {};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, use.ru_maxrss - before};
}

}  // namespace bad_files
