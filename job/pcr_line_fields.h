// pcr_line_fields: the values of a templated control-file line, and small
// writing helpers, shared by the readers and writers of the phase's atom and
// profile lines.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The fields of the line findfmt checked last: numbers in order, texts in order.
struct pcr_fields {
  std::vector<double> v;
  std::vector<std::string> t;
  int i(std::size_t k) const;
  float f(std::size_t k) const;
  std::string s(std::size_t k) const { return k < t.size() ? t[k] : std::string(); }
};

// The next templated line read into f; false (the error state set) when it
// does not fit its template.
bool pcr_read_line(std::string_view templ, std::string_view expected, pcr_fields& f);
// The fields of the current templated line.
pcr_fields pcr_current_fields();
// A formatted line without its line end (ffmt's lines end with "\n").
std::string pcr_fl(std::string s);
// " => Please check your input file at line: n !" for the last line consumed.
std::string pcr_at_line();
// Appends the fixed-format values of a line: each value v[i] with layout.
std::string pcr_reals(std::string_view layout, const std::vector<float>& v);
