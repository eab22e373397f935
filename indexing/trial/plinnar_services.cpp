/*
 * Reads two kinds of free text: the yes answer of a settings line and the lines of a resolution
 * file. Neither reader returns an error. Results go into the caller's variables, and input that
 * cannot be read leaves them as they stood, so a caller has to set defaults first and, for the
 * resolution file, check solution_found.
 */
#include "indexing/trial/plinnar_services.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "base/fixed_text.h"
#include "base/fortran_read.h"

namespace plinnar {

void get_create_answer(std::string_view line, int& flag, int length) {
  // A negative length is raised to 0 before the cast, which would otherwise turn it into a huge
  // count; a length past the end takes the whole line.
  line = line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(std::max(length, 0))));
  const std::string_view t = trim_right(line);
  const auto eq = t.find('=');
  if (eq == std::string_view::npos || eq + 1 >= t.size()) return;
  std::string word;
  const ritem items[] = {ritem(word)};
  if (read_list(t.substr(eq + 1), nullptr, items) != list_status::ok) return;
  if (word.size() > 32) word.resize(32);
  if (!word.empty() && (word[0] == 'y' || word[0] == 'Y')) flag = 1;
}

namespace {

std::string lowered(std::string_view s) {
  std::string r(s);
  // `std::tolower` is undefined for negative values, hence the step through unsigned char.
  for (char& c : r) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The words of a line after its keyword.
std::string_view after_word(std::string_view line) {
  // The separator stays at the front: "CTHM 0.8" gives " 0.8". A keyword standing alone gives an
  // empty text.
  std::size_t p = line.find_first_of(" \t,");
  if (p == std::string_view::npos) return {};
  return line.substr(p);
}

bool reals(std::string_view text, float* out, int n) {
  return read_list_reals(text, std::span<float>(out, static_cast<std::size_t>(n))) == list_status::ok;
}

}  // namespace

// The first value that cannot be read ends the whole reading; what earlier lines set is kept and
// solution_found stays as it was.
void read_irf_file(const std::vector<std::string>& lines, irf_values& v, plinnar_io& io) {
  for (const auto& raw : lines) {
    std::string_view line = raw;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
    // A prefix test that respects case: keywords must be in capitals, while the words after JOBT
    // and GEOM may have either case.
    auto starts = [&](const char* key) { return line.rfind(key, 0) == 0; };
    const std::string_view rest = after_word(line);
    if (starts("JOBT")) {
      std::string word;
      const ritem items[] = {ritem(word)};
      if (read_list(rest, nullptr, items) != list_status::ok) return;
      const std::string w = lowered(word);
      if (w.rfind("neu", 0) == 0) v.job = 1;
      else if (w.rfind("xr", 0) == 0) v.job = 0;
      else io.boxes.push_back(" !! JOBT item not defined !!");  // the box titled "PLINNAR"
    } else if (starts("THRG")) {
      if (!reals(rest, v.thrg, 3)) return;
    } else if (starts("CTHM")) {
      if (!reals(rest, &v.cthm, 1)) return;
    } else if (starts("RKK")) {
      if (!reals(rest, &v.rkk, 1)) return;
    } else if (starts("GEOM")) {
      // The geometry word, and for some the number after it.
      std::vector<std::string> words;
      std::string cur;
      // The added blank closes the last word, which would otherwise never be pushed.
      for (char c : std::string(rest) + " ") {
        if (c == ' ' || c == '\t' || c == ',') {
          if (!cur.empty()) words.push_back(cur), cur.clear();
        } else {
          cur.push_back(c);
        }
      }
      if (words.empty()) return;
      const std::string w = lowered(words[0]);
      // Writes its target only when a second word exists and reads as a number: "GEOM SYNC 0.95"
      // puts 0.95 into rkk.
      auto value = [&](float& into) {
        float x = 0;
        if (words.size() < 2 || !reals(words[1], &x, 1)) return false;
        into = x;
        return true;
      };
      if (w.rfind("brag", 0) == 0 || w.rfind("deby", 0) == 0) {
        v.geometry = 0;
      } else if (w.rfind("sync", 0) == 0) {
        // Set before the number is read, so the geometry is kept even when a missing number ends
        // the reading.
        v.geometry = 3;
        if (!value(v.rkk)) return;
      } else if (w.rfind("psd", 0) == 0) {
        v.geometry = 1;
        if (!value(v.psd)) return;
      } else if (w.rfind("trmb", 0) == 0) {
        v.geometry = 2;
      } else if (w.rfind("trmf", 0) == 0) {
        v.geometry = 4;
        if (!value(v.psd)) return;
      }
    } else if (starts("PROF")) {
      int code = 0;
      const ritem items[] = {ritem(code)};
      if (read_list(rest, nullptr, items) != list_status::ok) return;
      v.prof = code;
      if (code != 7) {
        // The whole rest is read again with the code in x[0], so "PROF 5 0.1 0.2 0.3" leaves 0.1,
        // 0.2, 0.3 in prof_values. Code 7 needs no numbers after it.
        float x[4] = {};
        if (!reals(rest, x, 4)) return;
        for (int k = 0; k < 3; ++k) v.prof_values[k] = x[k + 1];
      }
    } else if (starts("ASYM")) {
      if (!reals(rest, v.asym, 3)) return;
    } else if (starts("WAVE")) {
      if (!reals(rest, v.wave, 3)) return;
    } else {
      // A line with no known keyword is taken as the resolution line, so keyword lines must
      // precede it.
      float r[6] = {};
      if (!reals(line, r, 6)) return;
      for (int k = 0; k < 6; ++k) v.resolution[k + 1] = r[k];
      if (v.prof == 5 || v.prof == 12) v.resolution[4] = v.prof_values[1];
      // Here the profile values replace X and Y of the line: "PROF 6 0.1 0.2 0.3" gives X = 0.2
      // and Y = 0.3.
      if (v.prof == 6) v.resolution[4] = v.prof_values[1], v.resolution[5] = v.prof_values[2];
      v.solution_found = 1;
      return;
    }
  }
}

}  // namespace plinnar
