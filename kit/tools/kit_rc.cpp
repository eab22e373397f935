// kit_rc: the resource compiler. Checks a program's resource files and writes a
// C++ source that embeds them, with the bitmaps they name, in the executable.
//
//   kit_rc <program> <function> <output.cpp> <resource folder>
//
// The source defines `const kit::res::embedded& <function>()`. Exits with 1 and
// the faulty file and line when a resource file does not read.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/gui/resources.h"

namespace fs = std::filesystem;

namespace {
bool read_file(const fs::path& p, std::vector<unsigned char>& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
// True when a line of the text is neither blank nor a comment.
bool holds_statement(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(at, end - at);
    const std::size_t first = line.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && line[first] != '#') return true;
    at = end + 1;
  }
  return false;
}
std::string c_string(std::string_view s) {
  std::string r = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') r += '\\';
    r += c;
  }
  return r + "\"";
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: kit_rc <program> <function> <output.cpp> <resource folder>\n";
    return 2;
  }
  const std::string program = argv[1], function = argv[2];
  const fs::path output = argv[3], folder = argv[4];
  std::vector<fs::path> texts;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    if (e.path().extension() != ".kres") continue;
    // A folder (or anything else) named as a resource file is no resource file.
    if (!e.is_regular_file()) {
      std::cerr << e.path().string() << ": not a file\n";
      return 1;
    }
    texts.push_back(e.path());
  }
  if (ec) {
    std::cerr << "kit_rc: cannot read " << folder << "\n";
    return 1;
  }
  if (texts.empty()) {
    std::cerr << "kit_rc: " << folder.string() << " holds no resource file (*.kres)\n";
    return 1;
  }
  std::sort(texts.begin(), texts.end());

  kit::res::bundle b;
  std::vector<std::pair<std::string, std::vector<unsigned char>>> files;
  for (const auto& p : texts) {
    std::vector<unsigned char> bytes;
    if (!read_file(p, bytes)) {
      std::cerr << "kit_rc: cannot read " << p << "\n";
      return 1;
    }
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!holds_statement(text)) {
      std::cerr << p.string() << ": holds no statement\n";
      return 1;
    }
    if (!kit::res::parse(text, p.string(), b, error)) {
      std::cerr << error << "\n";
      return 1;
    }
    files.emplace_back(p.filename().string(), std::move(bytes));
  }
  std::set<std::string> named;
  for (const auto& [id, bm] : b.bitmaps) named.insert(bm.file);
  for (const auto& name : named) {
    std::vector<unsigned char> bytes;
    if (!read_file(folder / name, bytes)) {
      std::cerr << (folder / name).string() << ": bitmap file missing\n";
      return 1;
    }
    files.emplace_back(name, std::move(bytes));
  }

  std::ostringstream o;
  o << "// Written by kit_rc from the resource files of " << program << "; do not edit.\n"
    << "#include \"kit/gui/resources.h\"\n\nnamespace {\n";
  for (std::size_t i = 0; i < files.size(); ++i) {
    o << "const unsigned char file_" << i << "[] = {";
    const auto& bytes = files[i].second;
    for (std::size_t k = 0; k < bytes.size(); ++k) o << (k % 24 == 0 ? "\n  " : "") << int(bytes[k]) << ",";
    o << (bytes.empty() ? "0" : "") << "};\n";
  }
  o << "const kit::res::embedded_file files[] = {\n";
  for (std::size_t i = 0; i < files.size(); ++i)
    o << "  {" << c_string(files[i].first) << ", {file_" << i << ", " << files[i].second.size() << "}},\n";
  if (files.empty()) o << "  {\"\", {}},\n";
  o << "};\n}  // namespace\n\n"
    << "const kit::res::embedded& " << function << "() {\n"
    << "  static const kit::res::embedded e{" << c_string(program) << ", {files, " << files.size() << "}};\n"
    << "  return e;\n}\n";
  const std::string text = o.str();
  // Rewrite only when changed, so that an unchanged resource set builds nothing.
  std::ifstream old(output, std::ios::binary);
  const std::string before((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
  if (before != text) {
    std::ofstream out(output, std::ios::binary);
    out << text;
    if (!out) {
      std::cerr << "kit_rc: cannot write " << output << "\n";
      return 1;
    }
  }
  return 0;
}
