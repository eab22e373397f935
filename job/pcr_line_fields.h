// pcr_line_fields: a small writing helper shared by the writers of a phase's
// atom and profile lines.
#pragma once
#include <string>

// A formatted line without its line end (ffmt's lines end with "\n").
inline std::string pcr_fl(std::string s) {
  while (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}
