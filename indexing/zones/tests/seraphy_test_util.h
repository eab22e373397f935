// What the Seraphy tests share: the peak lists of known cells, card images of
// a problem, and a state that reads given cards and records its window.
#pragma once
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "indexing/zones/seraphy.h"

namespace seraphy::testing {

// One list of the data file. A default-constructed one has an empty `tth`, which is how callers
// can recognise a name that was not found.
struct peak_list {
  std::string name, lattice;
  double cell[6]{};
  double zero = 0;
  std::vector<double> tth;
};

// Each line is handled by its first word; blank lines and unknown keys are skipped. If the file
// cannot be opened the loop never runs and the result is empty.
inline std::vector<peak_list> load_peak_lists() {
  std::ifstream f(std::string(SUITE_SOURCE_DIR) + "/indexing/data/peak_lists.txt");
  std::vector<peak_list> out;
  peak_list cur;
  for (std::string line; std::getline(f, line);) {
    std::istringstream in(line);
    std::string key;
    in >> key;
    if (key == "LIST") {
      // Starts from a blank record so that no angles or cell values carry over from the list
      // before.
      cur = peak_list{};
      in >> cur.name;
    } else if (key == "LATTICE") {
      in >> cur.lattice;
    } else if (key == "CELL") {
      for (double& v : cur.cell) in >> v;
    } else if (key == "ZERO") {
      in >> cur.zero;
    } else if (key == "END") {
      // A list is stored only here, so one without its END line is dropped.
      out.push_back(cur);
    } else if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0]))) {
      cur.tth.push_back(std::stod(key));
    }
  }
  return out;
}

// Reads the whole file again on every call and returns the first match, or an empty list for an
// unknown name.
inline peak_list find_list(const std::string& name) {
  for (auto& p : load_peak_lists())
    if (p.name == name) return p;
  return {};
}

// Line cards of the values (8F10.5), closed by a blank card.
inline std::vector<std::string> line_cards(const std::vector<double>& v) {
  std::vector<std::string> out;
  std::string card;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char b[16];
    // Ten is a minimum width: a value of 10000 or more takes eleven characters and shifts the
    // fields after it.
    std::snprintf(b, sizeof b, "%10.5f", v[i]);
    card += b;
    // Ten values give cards of eight and two; with exactly eight both conditions hold at once and
    // one card results.
    if (card.size() == 80 || i + 1 == v.size()) {
      out.push_back(card);
      card.clear();
    }
  }
  out.emplace_back("");
  return out;
}

// A card whose fields are placed at given columns (1-based).
struct card_builder {
  std::string s = std::string(80, ' ');
  card_builder& at(int col, const std::string& text) {
    // Column 21 is index 20, so a ten-character text there fills columns 21 to 30. The text must
    // end by column 80, as the index is unchecked.
    for (std::size_t k = 0; k < text.size(); ++k) s[col - 1 + k] = text[k];
    return *this;
  }
  std::string str() const { return s; }
};

// One problem: title, card 1, card 2, the lines.
inline std::vector<std::string> problem(const std::string& title, const std::string& card1, const std::string& card2,
                                        const std::vector<double>& lines) {
  // No END card is added; callers append it after the last problem.
  std::vector<std::string> out{title, card1, card2};
  for (auto& c : line_cards(lines)) out.push_back(c);
  return out;
}

struct fixture {
  std::unique_ptr<seraphy_state> st = std::make_unique<seraphy_state>();
  std::vector<std::string> screen;
  explicit fixture(std::vector<std::string> cards) {
    st->cards = std::move(cards);
    // The callback holds `this`, so the fixture must stay at its address while the state is in
    // use.
    st->screen = [this](std::string_view l) { screen.emplace_back(l); };
    st->lines.input_unit = 15;
    st->evaln.eval_range = 4;
  }
  bool read(int& NZ1, int& NZ2, int& NR) {
    int NSOLMX = 0, NTST = 0;
    float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
    return reader(*st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST);
  }
  bool read() {
    int a = 0, b = 0, c = 0;
    return read(a, b, c);
  }
};

inline bool contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

}  // namespace seraphy::testing
