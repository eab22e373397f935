#include "base/units.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>

namespace {

struct unit_file {
  std::FILE* f = nullptr;
  std::string path;
  unit_mode mode = unit_mode::read;
};

struct unit_table {
  std::map<int, unit_file> files;
  std::string* stdout_sink = nullptr;
  const std::string* stdin_text = nullptr;
  std::size_t stdin_pos = 0;
  ~unit_table() {
    for (auto& [u, f] : files)
      if (f.f) std::fclose(f.f);
  }
};

// Units belong to the thread that opened them, like the module states.
unit_table& table() {
  static thread_local unit_table t;
  return t;
}

bool console_unit(int unit) { return unit == unit_stdout || unit == -1 || unit == unit_stdin || unit == unit_stderr; }

// Reads one line from f without its line end (LF, CR LF or a lone CR).
bool read_line_from(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::fgetc(f)) != EOF) {
    any = true;
    if (c == '\n') break;
    if (c == '\r') {
      const int d = std::fgetc(f);
      if (d != '\n' && d != EOF) std::ungetc(d, f);
      break;
    }
    line.push_back(static_cast<char>(c));
  }
  return any;
}

}  // namespace

bool unit_open(int unit, const std::string& path, unit_mode mode) {
  if (unit < 1 || unit > unit_max || console_unit(unit)) return false;
  unit_close(unit);
  const char* m = mode == unit_mode::read ? "rb" : mode == unit_mode::write ? "wb" : "ab";
  std::FILE* f = std::fopen(path.c_str(), m);
  if (!f) return false;
  table().files[unit] = unit_file{f, path, mode};
  return true;
}

void unit_close(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it == t.files.end()) return;
  if (it->second.f) std::fclose(it->second.f);
  t.files.erase(it);
}

bool unit_connected(int unit) { return console_unit(unit) || table().files.count(unit) > 0; }

std::string unit_path(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  return it == t.files.end() ? std::string() : it->second.path;
}

int unit_find_free(int first) {
  for (int u = first < 1 ? 1 : first; u <= unit_max; ++u)
    if (!unit_connected(u)) return u;
  return -1;
}

bool unit_write(int unit, std::string_view s) {
  auto& t = table();
  if (unit == unit_stdout || unit == -1) {
    if (t.stdout_sink)
      t.stdout_sink->append(s);
    else
      std::fwrite(s.data(), 1, s.size(), stdout);
    return true;
  }
  if (unit == unit_stderr) {
    std::fwrite(s.data(), 1, s.size(), stderr);
    return true;
  }
  auto it = t.files.find(unit);
  if (it == t.files.end() || it->second.mode == unit_mode::read) return false;
  return std::fwrite(s.data(), 1, s.size(), it->second.f) == s.size();
}

bool unit_write_line(int unit, std::string_view s) {
  std::string l(s);
  l.push_back('\n');
  return unit_write(unit, l);
}

bool unit_read_line(int unit, std::string& line) {
  auto& t = table();
  if (unit == unit_stdin) {
    if (t.stdin_text) {
      const std::string& s = *t.stdin_text;
      if (t.stdin_pos >= s.size()) return false;
      std::size_t e = s.find_first_of("\r\n", t.stdin_pos);
      if (e == std::string::npos) e = s.size();
      line.assign(s, t.stdin_pos, e - t.stdin_pos);
      if (e < s.size() && s[e] == '\r' && e + 1 < s.size() && s[e + 1] == '\n') ++e;
      t.stdin_pos = e + 1;
      return true;
    }
    std::fflush(stdout);
    return read_line_from(stdin, line);
  }
  auto it = t.files.find(unit);
  if (it == t.files.end() || it->second.mode != unit_mode::read) return false;
  return read_line_from(it->second.f, line);
}

void unit_rewind(int unit) {
  auto& t = table();
  auto it = t.files.find(unit);
  if (it != t.files.end()) std::rewind(it->second.f);
}

void unit_flush(int unit) {
  auto& t = table();
  if (unit == unit_stdout || unit == -1) {
    std::fflush(stdout);
    return;
  }
  auto it = t.files.find(unit);
  if (it != t.files.end()) std::fflush(it->second.f);
}

void unit_capture_stdout(std::string* sink) { table().stdout_sink = sink; }

void unit_feed_stdin(const std::string* text) {
  table().stdin_text = text;
  table().stdin_pos = 0;
}
