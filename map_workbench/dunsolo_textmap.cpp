// dunsolo_textmap: the text map ("MAP format") read and converted into a
// binary map, and the ASCII import.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "base/paths.h"
#include "kit/os/os.h"
#include "map_calc/dnslrecords.h"
#include "map_workbench/dunsolo_operations.h"
#include "map_workbench/dunsolo_parametros.h"
#include "map_workbench/menu_plot.h"
#include "maps/maps_calculations.h"
#include "text/crystal_types.h"
#include "text/io_messages.h"
#include "text/string_utilities.h"

namespace dunsolo {

namespace {

std::string at_line(const char* what, long line) { return std::string(what) + ", line " + std::to_string(line); }

// A density of single precision: a double beyond its range is no value of the map.
bool single_value(double x, float& v) {
  if (!std::isfinite(x) || std::fabs(x) > static_cast<double>(FLT_MAX)) return false;
  v = static_cast<float>(x);
  return true;
}

// One field of ten characters: blank 0; without a decimal point the digits
// carry four implied decimals (an exponent still applies).
bool field_value(std::string f, float& v) {
  const std::size_t a = f.find_first_not_of(' ');
  if (a == std::string::npos) {
    v = 0;
    return true;
  }
  f = f.substr(a, f.find_last_not_of(' ') - a + 1);
  char* end = nullptr;
  const double x = std::strtod(f.c_str(), &end);
  // The whole field a number: a NUL inside it ends no number.
  if (end == f.c_str() || end != f.c_str() + f.size() || !std::isfinite(x)) return false;
  if (f.find('.') != std::string::npos) return single_value(x, v);
  const std::size_t e = f.find_first_of("eEdD");
  const double mantissa = std::strtod(f.substr(0, e).c_str(), nullptr);
  const double exponent = e == std::string::npos ? 0 : std::strtod(f.c_str() + e + 1, nullptr);
  return single_value(mantissa / 1e4 * std::pow(10.0, exponent), v);
}

// The numbers of a line of the ASCII map: exactly count of them, each a finite
// number of single precision.
bool line_values(const std::string& l, std::size_t count, std::vector<float>& out) {
  out.clear();
  std::size_t pos = 0;
  while (true) {
    const std::size_t a = l.find_first_not_of(" \t", pos);
    if (a == std::string::npos) break;
    std::size_t b = l.find_first_of(" \t", a);
    if (b == std::string::npos) b = l.size();
    const std::string word = l.substr(a, b - a);
    char* end = nullptr;
    const double x = std::strtod(word.c_str(), &end);
    float v = 0;
    if (end != word.c_str() + word.size() || !single_value(x, v) || out.size() == count) return false;
    out.push_back(v);
    pos = b;
  }
  return out.size() == count;
}

// The lines of a text file, one at a time, without their line ends; line
// counts them from 1.
struct text_lines {
  std::istream& in;
  std::string l;
  long line = 0;
  bool ended = true;  // the line last read had its line end
  bool next() {
    if (!std::getline(in, l)) return false;
    ++line;
    ended = !in.eof();
    if (!l.empty() && l.back() == '\r') l.pop_back();
    return true;
  }
  // The warning of a map read whole whose last line has no line end.
  std::string unended() const {
    return ended ? std::string()
                 : "Line " + std::to_string(line) + ", the last line of the map, has no line end: the file may be cut short inside it";
  }
};

// The edges a cell of the suite can have.
bool edges_within_bound(const std::array<float, 6>& c) {
  return c[0] <= longest_cell_edge && c[1] <= longest_cell_edge && c[2] <= longest_cell_edge;
}

}  // namespace

std::string parse_text_map(std::istream& in, text_map& out) {
  text_lines lines{in};
  std::string& l = lines.l;
  long& line = lines.line;
  auto next = [&] { return lines.next(); };
  if (!next()) return at_line("Not found the Cell Parameters in the MAP File!", line + 1);
  out.title = next() ? l.substr(0, 80) : std::string();
  while (!out.title.empty() && out.title.back() == ' ') out.title.pop_back();
  if (line < 2 || !next()) return at_line("Not found the Cell Parameters in the MAP File!", line + 1);
  {
    std::array<float, 7> v{};
    std::array<int, 7> iv{};
    int count = 0;
    string_error = false;
    getnum(l.substr(0, 80), v, iv, count);
    if (string_error || count != 6) return at_line("Not found the Cell Parameters in the MAP File!", line);
    std::copy(v.begin(), v.begin() + 6, out.cell.begin());
    if (!cell_has_volume(out.cell))
      return at_line("A cell of no volume in the MAP File (edges above 0, angles between 0 and 180 degrees)", line);
    if (!edges_within_bound(out.cell)) return at_line("A cell edge beyond 1000000 angstroms in the MAP File", line);
  }
  // Nine integers in free form, on one line or more.
  std::array<long, 9> g{};
  int have = 0;
  while (have < 9) {
    if (!next()) return at_line("Opening the Ascii File in MAP format (Grid Dimensions)", line + 1);
    for (char& c : l)
      if (c == ',' || c == '\t') c = ' ';
    std::size_t pos = 0;
    while (have < 9) {
      const std::size_t a = l.find_first_not_of(' ', pos);
      if (a == std::string::npos) break;
      const std::size_t b = l.find(' ', a);
      const std::string word = l.substr(a, b == std::string::npos ? std::string::npos : b - a);
      char* end = nullptr;
      const long v = std::strtol(word.c_str(), &end, 10);
      if (end == word.c_str() || end != word.c_str() + word.size()) return at_line("Opening the Ascii File in MAP format (Grid Dimensions)", line);
      g[static_cast<std::size_t>(have++)] = v;
      pos = b == std::string::npos ? l.size() : b;
    }
  }
  if (g[0] < 1 || g[1] < 1 || g[2] < 1 || g[0] > dnsloperations::max_map_points || g[1] > dnsloperations::max_map_points ||
      g[2] > dnsloperations::max_map_points ||
      static_cast<double>(g[0]) * static_cast<double>(g[1]) * static_cast<double>(g[2]) >
          static_cast<double>(dnsloperations::max_map_points))
    return at_line("Opening the Ascii File in MAP format (Grid Dimensions)", line);
  out.ngrid = {static_cast<int>(g[0]), static_cast<int>(g[1]), static_cast<int>(g[2])};
  const std::size_t layer = static_cast<std::size_t>(g[0]) * static_cast<std::size_t>(g[1]);
  out.rho.clear();
  for (long k = 0; k < g[2]; ++k) {
    std::size_t filled = 0;
    while (filled < layer) {
      if (!next()) return at_line("Opening the Ascii File in MAP format (Density values): the file ends", line + 1);
      for (std::size_t f = 0; f < 8 && filled < layer; ++f) {
        float v = 0;
        const std::string field = 10 * f < l.size() ? l.substr(10 * f, 10) : std::string();
        if (!field_value(field, v)) return at_line("Opening the Ascii File in MAP format (Density values)", line);
        out.rho.push_back(v);
        ++filled;
      }
    }
  }
  out.warning = lines.unended();
  return {};
}

namespace {

// Writes the map read from a text file into the binary map bin_name (through a
// temporary) and sets what it sets in the job and the store.
void write_converted(text_map& t) {
  job_state& j = job;
  dnsloperations::binary_map m;
  m.title = t.title;
  m.version = "04.06";
  set_crystal_cell({t.cell[0], t.cell[1], t.cell[2]}, {t.cell[3], t.cell[4], t.cell[5]}, m.cell);
  m.spg_symbol = "P 1";
  set_spacegroup("P 1", m.spg);
  m.file_bin = j.bin_name;
  m.file_atm = j.atm_name;
  m.col_pos = j.col_pos;
  m.list_mode = j.list_mode;
  m.dmin = j.dmin;
  m.dmax = j.dmax;
  m.f000 = 0;
  m.scale = 1;
  m.fou_type = 1;
  m.smin = j.smin;
  m.smax = j.smax;
  m.sig_cut = j.sig_cut;
  m.npeaks = 0;
  m.ngrid = t.ngrid;
  m.rho = std::move(t.rho);
  statistic_map(density_grid(m.rho.data(), m.ngrid[0], m.ngrid[1], m.ngrid[2]), m.rho_max, m.rho_min, m.rho_mean,
                m.rho_sigma);
  m.xlim = m.ylim = m.zlim = {0, 1};
  m.step = {1.0f / static_cast<float>(m.ngrid[0]), 1.0f / static_cast<float>(m.ngrid[1]),
            1.0f / static_cast<float>(m.ngrid[2])};
  // What the map sets in the job and the store before it is loaded.
  j.job_title = m.title;
  j.job_cell = m.cell;
  j.job_spg_symbol = "P 1";
  j.job_spg = m.spg;
  j.fou_type = 1;
  j.f000 = 0;
  j.scale = 1;
  maps.ngrid = m.ngrid;
  maps.xlim = m.xlim;
  maps.ylim = m.ylim;
  maps.zlim = m.zlim;
  maps.map_step = m.step;
  maps.rho_min = m.rho_min;
  maps.rho_max = m.rho_max;
  maps.rho_mean = m.rho_mean;
  maps.rho_sigma = m.rho_sigma;
  const std::string bin = job_path(j.bin_name), temp = bin + ".tmp";
  const std::vector<std::uint8_t> bytes = dnsloperations::write_binary_map(m);
  std::ofstream out(temp, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out || !kit::os::rename_file(temp, bin)) {
    std::remove(temp.c_str());
    error_message("Opening the Binary File");
    j.job_error = 1;
  }
}

// Reads the text file at asc_name with the parser given; false (with the box
// naming the file) when it cannot be opened or does not read.
template <class Parse>
bool read_text_file(text_map& t, Parse parse) {
  job_state& j = job;
  const std::string path = job_path(j.asc_name);
  std::ifstream in;
  const std::string what = describe_non_regular_file(path);
  if (what.empty()) in.open(path);  // a FIFO would hold the open up
  if (!in.is_open()) {
    error_message(what.empty() ? "Opening the Ascii File " + path : path + " is " + what + ", not a file");
    j.job_error = 1;
    return false;
  }
  const std::string wrong = parse(in, t);
  if (!wrong.empty()) {
    error_message(wrong + " of " + path);
    j.job_error = 1;
    return false;
  }
  if (!t.warning.empty()) warning_message(t.warning + ": " + path);
  return true;
}

}  // namespace

std::string parse_ascii_map(std::istream& in, text_map& out) {
  text_lines lines{in};
  std::string& l = lines.l;
  long& line = lines.line;
  auto next = [&] { return lines.next(); };
  auto label = [&](const char* key) -> std::size_t {
    const std::size_t a = l.find_first_not_of(' ');
    return a != std::string::npos && l.compare(a, std::strlen(key), key) == 0 ? a + std::strlen(key)
                                                                                 : std::string::npos;
  };
  out = text_map{};
  if (!next() || label("Title:") == std::string::npos)
    return at_line("Not found the Title of the ASCII map", line == 0 ? 1 : line);
  {
    std::string t = l.substr(label("Title:"));
    const std::size_t a = t.find_first_not_of(' ');
    t = a == std::string::npos ? std::string() : t.substr(a, 80);
    while (!t.empty() && t.back() == ' ') t.pop_back();
    out.title = t;
  }
  std::vector<float> v;
  if (!next() || label("Cell:") == std::string::npos || !line_values(l.substr(label("Cell:")), 6, v))
    return at_line("Not found the Cell Parameters in the ASCII map", line + (in ? 0 : 1));
  std::copy(v.begin(), v.end(), out.cell.begin());
  if (!cell_has_volume(out.cell))
    return at_line("A cell of no volume in the ASCII map (edges above 0, angles between 0 and 180 degrees)", line);
  if (!edges_within_bound(out.cell)) return at_line("A cell edge beyond 1000000 angstroms in the ASCII map", line);
  // The points: the horizontal coordinate outer, the vertical inner.
  std::vector<float> h, vv;
  bool have = next();
  if (have && label("Section:") != std::string::npos) have = next();
  const long first = line;
  while (have) {
    if (!line_values(l, 3, v)) return at_line("Reading the ASCII map (a point that is not three numbers)", line);
    if (out.rho.size() >= static_cast<std::size_t>(dnsloperations::max_map_points))
      return at_line("Reading the ASCII map (more points than a map holds)", line);
    h.push_back(v[0]);
    vv.push_back(v[1]);
    out.rho.push_back(v[2]);
    have = next();
  }
  if (out.rho.empty()) return at_line("Reading the ASCII map (no point in it)", line + 1);
  std::size_t nv = 1;
  while (nv < h.size() && h[nv] == h[0]) ++nv;
  // Every row holds the same vertical coordinates under one horizontal one.
  for (std::size_t k = 0; k < h.size(); ++k)
    if (h[k] != h[k - k % nv] || vv[k] != vv[k % nv] || (k % nv == 0 && k > 0 && h[k] == h[k - 1]))
      return at_line("Reading the ASCII map (rows of unequal length)", first + static_cast<long>(k));
  if (out.rho.size() % nv != 0) return at_line("Reading the ASCII map: the file ends within a row", line + 1);
  std::size_t nh = out.rho.size() / nv;
  // A section is two points wide each way: one column is a file cut inside
  // its first column (or a file of no section).
  if (nh < 2 || nv < 2)
    return at_line(nh < 2 ? "Reading the ASCII map: one column of points, a section holds two at least: the file ends"
                          : "Reading the ASCII map: one row of points, a section holds two at least: the file ends",
                   line + 1);
  // The export repeats the first row and column at the far edge of the cell.
  const bool wrap_h = nh > 1 && std::fabs(h.back() - h.front() - 1.0f) < 1e-3f;
  const bool wrap_v = nv > 1 && std::fabs(vv[nv - 1] - vv[0] - 1.0f) < 1e-3f;
  const std::size_t mh = wrap_h ? nh - 1 : nh, mv = wrap_v ? nv - 1 : nv;
  std::vector<float> rho(mh * mv);
  for (std::size_t i = 0; i < mh; ++i)
    for (std::size_t j = 0; j < mv; ++j) rho[i + mh * j] = out.rho[i * nv + j];
  out.rho = std::move(rho);
  out.ngrid = {static_cast<int>(mh), static_cast<int>(mv), 1};
  out.warning = lines.unended();
  return {};
}

void map2bin() {
  text_map t;
  if (read_text_file(t, parse_text_map)) write_converted(t);
}

void asc2bin() {
  text_map t;
  if (read_text_file(t, parse_ascii_map)) write_converted(t);
}

}  // namespace dunsolo
