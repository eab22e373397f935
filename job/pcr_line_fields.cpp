// pcr_line_fields: the fields of a templated line and the writing helpers.
#include "job/pcr_line_fields.h"

#include <cmath>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "job/read_pcr_mod.h"

// Rounds half away from zero, so 2.5 becomes 3; a k past the last number gives 0, not an error.
int pcr_fields::i(std::size_t k) const { return k < v.size() ? static_cast<int>(std::lround(v[k])) : 0; }
float pcr_fields::f(std::size_t k) const { return k < v.size() ? static_cast<float>(v[k]) : 0.0f; }

pcr_fields pcr_current_fields() {
  pcr_fields out;
  std::string body = pcr_format;
  if (!body.empty() && body.front() == '(') body.erase(0, 1);
  if (!body.empty() && body.back() == ')') body.pop_back();
  std::vector<char> kinds;
  std::size_t start = 0;
  while (start <= body.size()) {
    const std::size_t comma = body.find(',', start);
    std::string piece = body.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // A leading tr and its digits are cut off so that the kind letter comes first: tr5i4 becomes
    // i4, while a bare tr5 becomes empty and yields no field.
    if (piece.rfind("tr", 0) == 0) {
      std::size_t k = 2;
      while (k < piece.size() && piece[k] >= '0' && piece[k] <= '9') ++k;
      piece = piece.substr(k);
    }
    if (!piece.empty()) kinds.push_back(piece[0]);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // All three vectors get their full size before items are made from their elements: read_layout
  // fills the elements through the items, and growth in between would move them. Each k uses just
  // one of the three.
  std::vector<int> ints(kinds.size());
  std::vector<double> reals(kinds.size());
  std::vector<std::string> texts(kinds.size());
  std::vector<ritem> items;
  items.reserve(kinds.size());
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == 'i') items.emplace_back(ints[k]);
    else if (kinds[k] == 'f') items.emplace_back(reals[k]);
    else items.emplace_back(texts[k]);
  }
  read_layout(pcr_line, pcr_format, items);
  // Numbers and texts are counted apart: kinds i, a, f fill v[0], t[0] and v[1].
  for (std::size_t k = 0; k < kinds.size(); ++k) {
    if (kinds[k] == 'i') out.v.push_back(ints[k]);
    else if (kinds[k] == 'f') out.v.push_back(reals[k]);
    else out.t.push_back(texts[k]);
  }
  return out;
}

bool pcr_read_line(std::string_view templ, std::string_view expected, pcr_fields& f) {
  // On failure f keeps its former contents.
  if (!read_templated(templ, expected)) return false;
  f = pcr_current_fields();
  return true;
}

std::string pcr_fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::string pcr_at_line() {
  return pcr_fl(ffmt("(A,I4,A)", " => Please check your input file at line: ", pcr_current_line(), " !"));
}

std::string pcr_reals(std::string_view layout, const std::vector<float>& v) {
  std::string s;
  // Each value is formatted alone and loses its line end, so the pieces join into one line.
  for (float x : v) s += pcr_fl(ffmt(layout, x));
  return s;
}
