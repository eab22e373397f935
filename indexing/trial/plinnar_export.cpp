#include "indexing/trial/plinnar_export.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>

namespace plinnar {

namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string trim(std::string_view s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

// A real in columns [first, first + width) (1-based), free form.
bool field(const std::string& line, std::size_t first, std::size_t width, float& v) {
  if (line.size() < first) return false;
  const std::string t = trim(line.substr(first - 1, width));
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  v = std::strtof(t.c_str(), &end);
  return errno == 0 && end && *end == '\0';
}

}  // namespace

void read_cnd_lines(const std::vector<std::string>& lines, cnd_solution& s, std::string& problem) {
  s = cnd_solution{};
  problem.clear();
  std::size_t at = lines.size();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    if (!l.empty() && (l[0] == '!' || l[0] == '#')) continue;
    if (upper(l).find("CYCLE RESULTS") != std::string::npos) {
      at = i;
      break;
    }
  }
  if (at == lines.size()) return;
  static const char* labels[3] = {"  A =", "  B =", "  C ="};
  std::size_t row[3] = {0, 0, 0};
  std::size_t next = at + 1;
  for (int e = 0; e < 3; ++e) {
    std::size_t i = next;
    while (i < lines.size() && lines[i].compare(0, 5, labels[e]) != 0) ++i;
    if (i == lines.size()) {
      problem = "the refined cell of the solution is missing";
      return;
    }
    row[e] = i;
    next = i + 1;
  }
  for (int e = 0; e < 3; ++e)
    if (!field(lines[row[e]], 7, 10, s.solution_cell[e]) || !field(lines[row[e]], 38, 10, s.solution_cell[e + 3])) {
      problem = "the refined cell of the solution cannot be read";
      s = cnd_solution{};
      return;
    }
  for (std::size_t i = row[2]; i-- > 0;) {
    const std::string& l = lines[i];
    if (l.size() >= 4 && l.compare(1, 3, "** ") == 0) {
      const std::size_t test = l.find("TEST", 4);
      s.solution_system = trim(l.substr(4, test == std::string::npos ? std::string::npos : test - 4));
      s.solution_found = 1;
      return;
    }
  }
  problem = "the search stage of the solution is missing";
  s = cnd_solution{};
}

void lecture_fichier_cnd(const std::string& path, cnd_solution& s, plinnar_io& io) {
  s = cnd_solution{};
  std::ifstream f(path);
  if (!f) return;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  std::string problem;
  read_cnd_lines(lines, s, problem);
  if (!problem.empty()) io.boxes.push_back(path + ": " + problem + "; nothing is exported.");
}

void laue_class(std::string_view system, std::string& laue) {
  static const char* table[6][2] = {{"CUBIC", "P m 3 m"},      {"TETRAGONAL", "P 4/m m m"}, {"HEXAGONAL", "P 6/m m m"},
                                    {"ORTHORHOMBIC", "P m m m"}, {"MONOCLINIC", "P 2/m"},     {"TRICLINIC", "P -1"}};
  for (const auto& row : table)
    if (system.substr(0, std::string_view(row[0]).size()) == row[0]) {
      laue = row[1];
      return;
    }
}

}  // namespace plinnar
