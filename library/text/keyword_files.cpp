// keyword_files: whole text files loaded into arrays of lines and searched by
// keyword.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/paths.h"  // find_file_any_case, normal_path, read_text_lines
#include "base/units.h"  // files already connected to a unit
#include "text/string_utilities.h"

namespace {

// The unit to which the file at path is connected, or 0.
int connected_unit(const std::string& path) {
  const std::string want = normal_path(path);
  for (int u = 1; u <= unit_max; ++u) {
    if (u == unit_stdin || u == unit_stdout) continue;
    if (unit_connected(u) && !unit_path(u).empty() && normal_path(unit_path(u)) == want) return u;
  }
  return 0;
}

// Reads up to limit lines (all when limit < 0) of an existing file into out
// (or only counts them when out is null). False, with the error raised, when
// the file does not exist, is a folder or cannot be read: none of them passes
// for an empty file.
bool read_file_lines(std::string_view filename, int limit, std::vector<std::string>* out, int& count) {
  count = 0;
  const std::optional<std::string> found = find_file_any_case(normal_path(filename));
  if (!found) {
    std::error_code ec;
    if (std::filesystem::is_directory(normal_path(filename), ec))
      set_error(string_error, string_error_message, "Not a file but a folder: ", trim_both(filename));
    else
      set_error(string_error, string_error_message, "Not exist the file: ", trim_both(filename));
    return false;
  }
  if (const int u = connected_unit(*found)) {
    // A file the caller holds open is read on its own unit and left rewound.
    unit_rewind(u);
    std::string line;
    while ((limit < 0 || count < limit) && unit_read_line(u, line)) {
      if (out) out->push_back(line);
      ++count;
    }
    unit_rewind(u);
    return true;
  }
  std::optional<std::vector<std::string>> all = read_text_lines(*found);
  if (!all) {
    set_error(string_error, string_error_message, "Error reading the file: ", *found);
    return false;
  }
  if (limit >= 0 && all->size() > static_cast<std::size_t>(limit)) all->resize(static_cast<std::size_t>(limit));
  count = static_cast<int>(all->size());
  if (out) *out = std::move(*all);
  return true;
}

}  // namespace

void number_lines(std::string_view filename, int& count) { read_file_lines(filename, -1, nullptr, count); }

bool string_detail::load_lines(std::string_view filename, int count, std::vector<std::string>& out) {
  out.clear();
  int n = 0;
  return read_file_lines(filename, count, &out, n);
}

int string_detail::find_key_line(const line_source& lines, int first, int last, std::string_view keyword,
                                 std::string& rest) {
  rest.clear();
  // Leading blanks of the keyword are dropped; its trailing blanks must meet
  // blanks of the line ('cell ' asks for the whole word).
  std::size_t lead = 0;
  while (lead < keyword.size() && keyword[lead] == ' ') ++lead;
  if (lead == keyword.size()) return 0;  // a blank keyword names nothing
  const std::string key = l_case(keyword.substr(lead));
  const int top = std::min(last, lines.n);
  for (int i = std::max(first, 1); i <= top; ++i) {
    const std::string_view raw = lines(i);
    std::size_t b = 0;
    while (b < raw.size() && is_word_gap(raw[b])) ++b;
    const std::string_view line = trim_right(raw.substr(b));
    if (line.empty() || line[0] == '!' || line[0] == '#') continue;
    bool match = true;
    for (std::size_t k = 0; k < key.size() && match; ++k) {
      const char ch = k < line.size() ? line[k] : ' ';
      const char lc = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
      match = lc == key[k] || (key[k] == ' ' && ch == '\t');
    }
    if (!match) continue;
    std::size_t e = 0;
    while (e < line.size() && !is_word_gap(line[e])) ++e;
    while (e < line.size() && is_word_gap(line[e])) ++e;
    rest = std::string(line.substr(e));
    return i;
  }
  return 0;
}

void string_detail::read_key_strval_numbers(std::string& text, std::span<float> reals, std::span<int> ints,
                                            int& count) {
  std::string word;
  cutst(text, nullptr, &word, nullptr);
  const std::string numbers = text;
  text = word;
  getnum(numbers, reals, ints, count);
  if (count == 0) {
    std::fill(reals.begin(), reals.end(), 0.0f);
    std::fill(ints.begin(), ints.end(), 0);
  }
}

namespace {

// The keywords a program of the suite reads from a keyword structure file: a
// word is one of them when it begins with it (the readers compare the first
// four or five characters, Trelisk's cell line the first three).
constexpr std::string_view zkf_keywords[] = {
    // the library: structure (a group without a symbol as its Symm operators),
    // wavelength and ranges, phases, job and molecule blocks
    "CELL", "SPGR", "SUBG", "ATOM", "U_IJ", "B_IJ", "BETA", "WAVE", "RNGSL", "TRANS", "PHASE_", "TITL", "NPATT",
    "PATT_", "CMDL", "MOLE", "XYZ_FRAME", "SYMM",
    // Spagorn's control keywords
    "FILE", "SYST", "CENT", "THRE", "NSIG", "HKL_", "LAMB", "POWD", "ANGM", "DFWH",
    // Kelvarox's bond-valence job
    "DIST", "REST", "BVPA", "DMAX", "TOL",
    // Trelisk's cell line
    "CEL"};

bool starts_with_letter(std::string_view w) {
  return !w.empty() && ((w[0] >= 'A' && w[0] <= 'Z') || (w[0] >= 'a' && w[0] <= 'z'));
}

bool is_number_word(std::string_view w) {
  if (w.empty()) return false;
  std::string t(w);
  char* end = nullptr;
  std::strtod(t.c_str(), &end);
  return end != t.c_str() && *end == '\0';
}

}  // namespace

bool zkf_keyword_known(std::string_view word) {
  const std::string up = u_case(word);
  for (std::string_view k : zkf_keywords)
    if (up.size() >= k.size() && std::string_view(up).substr(0, k.size()) == k) return true;
  return false;
}

std::vector<int> unknown_zkf_keyword_lines(std::span<const std::string> lines) {
  std::vector<int> out;
  bool blocks = false;  // a molecule block, or a block of free atoms, has begun
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string l = lines[i];
    for (char& c : l)
      if (c == '\t' || c == '\r') c = ' ';
    const std::size_t bang = l.find('!');
    if (bang != std::string::npos) l.resize(bang);
    const std::vector<std::string> w = split_words(l);
    if (!w.empty()) {
      const std::string key = u_case(w[0]);
      if (key.compare(0, 4, "MOLE") == 0 || (key.compare(0, 4, "ATOM") == 0 && w.size() == 2 && is_number_word(w[1])))
        blocks = true;
    }
    if (w.empty() || w[0][0] == '#' || !starts_with_letter(w[0]) || zkf_keyword_known(w[0])) continue;
    // An atom of a molecule or free-atom block: label, symbol, three numbers.
    if (blocks && w.size() >= 5 && !is_number_word(w[1]) && is_number_word(w[2]) && is_number_word(w[3]) &&
        is_number_word(w[4]))
      continue;
    out.push_back(static_cast<int>(i + 1));
  }
  return out;
}

std::string unknown_keyword_text(std::string_view file, int line, std::string_view text) {
  const std::vector<std::string> w = split_words(text);
  return "Line " + std::to_string(line) + " of the file " + std::string(file) + ": " + (w.empty() ? "" : w[0]) +
         " is no keyword of the file (passed over): " + std::string(trim_both(text));
}
