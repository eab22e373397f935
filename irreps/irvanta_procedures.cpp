// irvanta_procedures: the front end's reader and writer of the input file.
#include "irreps/irvanta_procedures.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

namespace irvanta_procedures {

namespace {

std::string left_adjusted(std::string_view s) { return std::string(trim_both(s)); }

// The line without its first blank-separated word, left-adjusted.
std::string after_first_word(const std::string& line) {
  std::string rest = line;
  cutst(rest);
  return left_adjusted(rest);
}

bool three_numbers(std::string_view text, vec3f& v) {
  const std::vector<std::string> words = split_words(text);
  if (words.size() != 3) return false;
  std::array<float, 3> r{};
  if (read_list_reals(text, r) != list_status::ok) return false;
  // NaN or infinity is no value: the line is not taken.
  for (float x : r)
    if (!std::isfinite(x)) return false;
  v = vec3f{{r[0], r[1], r[2]}};
  return true;
}

// A value the program takes: a number of at most 1000 in size.
bool sane(float x) { return std::isfinite(x) && std::fabs(x) <= 1000.0f; }

std::string index_label(std::string_view name, int j) { return std::string(trim_right(name)) + "_" + std::to_string(j); }

}  // namespace

void init_values(irvanta_parameters& p) {
  const int mode = p.sublattice_mode;
  p = irvanta_parameters{};
  p.sublattice_mode = mode;
}

std::vector<int> unknown_smb_lines(const std::vector<std::string>& input) {
  std::vector<int> out;
  for (std::size_t i = 0; i < input.size(); ++i) {
    std::string l = input[i].substr(0, std::min<std::size_t>(80, input[i].size()));
    std::replace(l.begin(), l.end(), '\t', ' ');
    const std::string line = left_adjusted(l);
    if (line.empty() || std::isalpha(static_cast<unsigned char>(line[0])) == 0) continue;
    const std::string key = padded(u_case(line.substr(0, std::min<std::size_t>(4, line.size()))), 4);
    static constexpr std::string_view keys[] = {"TITL", "SPGR", "GEN ", "KVEC", "BASI", "ATOM", "SUBL"};
    if (std::find(std::begin(keys), std::end(keys), key) == std::end(keys)) {
      out.push_back(static_cast<int>(i + 1));
      continue;
    }
    // The position lines of a sublattice follow its SUBL line.
    const std::vector<std::string> words = split_words(line);
    std::array<int, 1> n{};
    if (key == "SUBL" && words.size() >= 3 && read_list_ints(words[2], n) == list_status::ok && n[0] > 0)
      i += static_cast<std::size_t>(std::min(n[0], 1000));
  }
  return out;
}

bool read_smb_file(int unit, irvanta_parameters& p, std::string& message) {
  std::vector<std::string> lines;
  std::string raw;
  while (unit_read_line(unit, raw)) lines.push_back(raw);
  const bool ended = unit_line_ended(unit);
  if (!read_smb_lines(lines, p, message)) return false;
  // A line of a keyword the file does not know (a misspelt BASIR) is passed
  // over, but said with its line.
  std::vector<std::string> said;
  for (const int k : unknown_smb_lines(lines))
    said.push_back(unknown_keyword_text(unit_path(unit), k, lines[static_cast<std::size_t>(k - 1)]));
  // A last line without its line end may be a file cut inside it (its last
  // value cut into another): read, and said.
  if (!ended && !lines.empty()) said.push_back(unended_last_line(unit_path(unit), lines.size()));
  for (const std::string& w : said) p.warning += (p.warning.empty() ? "" : "\n") + w;
  return true;
}

bool read_smb_lines(const std::vector<std::string>& input, irvanta_parameters& p, std::string& message) {
  message.clear();
  p.warning.clear();
  std::vector<std::string> lines;
  for (const std::string& l : input) {
    lines.push_back(l.substr(0, std::min<std::size_t>(80, l.size())));
    std::replace(lines.back().begin(), lines.back().end(), '\t', ' ');  // a tab is a blank between words
  }
  // A line the program itself would refuse: the reading stops there.
  auto refuse = [&](std::size_t i, const char* why) {
    message = std::string(" => ") + why + " (line " + std::to_string(i + 1) + ": " + left_adjusted(lines[i]) + ")";
    return false;
  };
  bool any_keyword = false, kvec_given = false, group_given = false;
  auto append = [&](std::string_view name, const vec3f& x) {
    if (p.n_atoms >= max_front_atoms) {
      message = " => The front end holds at most 10 atoms: the file has more";
      return false;
    }
    if (trim_right(name).size() > 4) {
      message = std::string(" => The front end holds names of at most 4 characters: ") + std::string(trim_right(name));
      return false;
    }
    front_atom& a = p.atoms[static_cast<std::size_t>(p.n_atoms++)];
    a.name = name;
    a.x = x(1);
    a.y = x(2);
    a.z = x(3);
    return true;
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string line = left_adjusted(lines[i]);
    const std::string key = padded(u_case(line.substr(0, std::min<std::size_t>(4, line.size()))), 4);
    if (key == "TITL" || key == "SPGR" || key == "GEN " || key == "KVEC" || key == "BASI" || key == "ATOM" ||
        key == "SUBL")
      any_keyword = true;
    if (key == "TITL") {
      p.title = after_first_word(line);
    } else if (key == "SPGR" || key == "GEN ") {
      group_given = true;
      p.symmetry = after_first_word(line);
      // A symbol that builds no group, as the program builds it (the
      // generators of a standard symbol, else the symbol itself): the program
      // could not analyse it.
      if (key == "SPGR") {
        const std::string_view symbol = trim_both(p.symmetry.view());
        text<120> generators;
        get_generators(symbol, generators);
        if (symmetry_tables_error) {
          space_group group;
          set_spacegroup(symbol, group, force_hall);
          if (symm_error) return refuse(i, "The space group cannot be built from the symbol");
        }
      }
    } else if (key == "KVEC") {
      kvec_given = true;
      const std::string rest = after_first_word(line);
      const std::vector<std::string> words = split_words(rest);
      if (words.empty()) return refuse(i, "The propagation vector cannot be read");
      const std::size_t last = rest.rfind(words.back());
      vec3f k;
      const bool labelled = three_numbers(std::string_view(rest).substr(0, last), k);
      // Three numbers without the label word read for the program: k is kept.
      const char* no_group = "No information on space group is given, please provide SPGR/GEN before KVEC !";
      if (!labelled && three_numbers(rest, k) && std::fabs(k(1)) <= 1000 && std::fabs(k(2)) <= 1000 &&
          std::fabs(k(3)) <= 1000) {
        if (!group_given) return refuse(i, no_group);
        continue;
      }
      if (!labelled || !(std::fabs(k(1)) <= 1000 && std::fabs(k(2)) <= 1000 && std::fabs(k(3)) <= 1000))
        return refuse(i, "The propagation vector cannot be read");
      // As the program reads it: the group of k is that of the lines before.
      if (!group_given) return refuse(i, no_group);
      p.k = k;
      p.zone_label = words.back().substr(0, 2);
    } else if (key == "BASI") {
      p.polar = line.find("AXIAL") == std::string::npos ? 1 : 0;
      p.cell_option = line.find("CEL") == std::string::npos ? 0 : 1;
    } else if (key == "ATOM") {
      // As the program reads it: the atoms of a propagation vector given before.
      if (!kvec_given) return refuse(i, "ATOM given before the first KVEC");
      p.sublattice_mode = 0;
      const std::vector<std::string> words = split_words(line);
      if (words.size() < 3) return refuse(i, "The position of the atom cannot be read");
      std::string rest = line;
      cutst(rest);
      cutst(rest);
      cutst(rest);
      vec3f x;
      if (!three_numbers(trim_both(rest), x) ||
          !(std::fabs(x(1)) <= 1000 && std::fabs(x(2)) <= 1000 && std::fabs(x(3)) <= 1000))
        return refuse(i, "The position of the atom cannot be read");
      if (!append(words[1], x)) return false;
    } else if (key == "SUBL") {
      if (!kvec_given) return refuse(i, "SUBL given before the first KVEC");
      p.sublattice_mode = 1;
      const std::vector<std::string> words = split_words(line);
      std::array<int, 1> n{};
      std::string rest = line;
      cutst(rest);
      cutst(rest);
      if (words.size() < 3 || read_list_ints(split_words(rest)[0], n) != list_status::ok || n[0] < 1)
        return refuse(i, "The number of positions of the sublattice cannot be read");
      if (n[0] > 48) return refuse(i, "More than 48 positions in a sublattice");
      if (trim_right(words[1]).size() > 4) {
        message = std::string(" => The front end holds names of at most 4 characters: ") + words[1];
        return false;
      }
      for (int j = 1; j <= n[0]; ++j) {
        if (i + 1 >= lines.size()) {
          message = " => The file ends within the positions of the sublattice " + std::string(trim_right(words[1])) +
                    " (line " + std::to_string(i + 2) + ")";
          return false;
        }
        const std::string& pos = lines[++i];
        std::array<float, 3> r{};
        if (pos.size() < 5 || read_list_reals(std::string_view(pos).substr(4), r) != list_status::ok ||
            !sane(r[0]) || !sane(r[1]) || !sane(r[2]))
          return refuse(i, "A position of the sublattice cannot be read");
        if (!append(index_label(words[1], j), vec3f{{r[0], r[1], r[2]}})) return false;
      }
    }
  }
  if (!any_keyword) {
    message = " => No keyword of an Irvanta input file in it (TITLE, SPGR, GEN, KVEC, BASIR, ATOM, SUBL)";
    return false;
  }
  // The program analyses nothing without a propagation vector (a file cut
  // before its KVEC line): k = 0 0 0 is not shown in its place.
  if (!kvec_given) {
    message = " => Calculation of IRreps omitted ... no KVEC keyword given!";
    return false;
  }
  return true;
}

bool save_smb_file(const std::string& file, const irvanta_parameters& p, std::string& message) {
  // Numbers kept apart: a value too wide for its field, or one that would run
  // into the field before it, is written whole with a blank before it.
  std::string out;
  out += "TITLE " + p.title.str() + "\n";
  if (p.symmetry.view().find(',') != std::string_view::npos)
    out += "GEN  " + p.symmetry.str() + "\n";
  else
    out += "SPGR  " + p.symmetry.str() + "\n";
  out += ffmt_apart("(a,3f8.4,a,a2)", "KVEC ", p.k(1), p.k(2), p.k(3), " ", p.zone_label.view());
  std::string basir = "BASIR";
  if (p.polar == 0) basir += " AXIAL";
  if (p.cell_option == 1) basir += " CEL";
  out += basir + "\n";
  const int n = std::min(p.n_atoms, max_front_atoms);
  if (p.sublattice_mode == 0) {
    for (int i = 0; i < n; ++i) {
      const front_atom& a = p.atoms[static_cast<std::size_t>(i)];
      out += ffmt_apart("(a,a4,a,a4,3f9.5)", "ATOM ", a.name.view(), " ", a.name.view(), a.x, a.y, a.z);
    }
  } else {
    auto group_of = [&](int i) {
      const std::string_view name = trim_right(p.atoms[static_cast<std::size_t>(i)].name.view());
      const std::size_t u = name.rfind('_');
      return std::string(u == std::string_view::npos ? name : name.substr(0, u));
    };
    for (int i = 0; i < n;) {
      int j = i;
      while (j < n && group_of(j) == group_of(i)) ++j;
      out += ffmt_apart("(a,a4,i6)", "SUBL ", padded(group_of(i), 4), j - i);
      for (int q = i; q < j; ++q) {
        const front_atom& a = p.atoms[static_cast<std::size_t>(q)];
        out += ffmt_apart("(a,3f9.5)", "At   ", a.x, a.y, a.z);
      }
      i = j;
    }
  }
  const file_replacement r = replace_whole_file(file, out);
  if (r.error == 0) return true;
  message = " => The file " + file + " cannot be written (" + r.reason + ")";
  return false;
}

}  // namespace irvanta_procedures
