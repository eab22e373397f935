// string_utilities: case, blanks, words, numbers with and without deviations,
// free units and the comparison of text sets.
#include "text/string_utilities.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

#include "base/units.h"  // unit_find_free: the free-unit search

void init_err_string() { clear_error(string_error, string_error_message); }

// ---- case, blanks, words ----

std::string u_case(std::string_view s) {
  std::string r(s);
  ucase(r);
  return r;
}

std::string l_case(std::string_view s) {
  std::string r(s);
  lcase(r);
  return r;
}

void ucase(std::span<char> s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
}

void lcase(std::span<char> s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
}

std::string pack_string(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s)
    if (c != ' ') r += c;
  r.resize(len_trim(s), ' ');
  return r;
}

void cutst(std::span<char> line, int* rest_length, std::string* word, int* word_length) {
  if (rest_length) *rest_length = 0;
  if (word) word->clear();
  if (word_length) *word_length = 0;
  const std::size_t n = line.size();
  std::size_t first = 0;
  while (first < n && is_word_gap(line[first])) ++first;
  if (first == n) return;  // blank line: nothing to take
  std::size_t end = first;
  while (end < n && !is_word_gap(line[end])) ++end;
  if (word) word->assign(line.data() + first, end - first);
  if (word_length) *word_length = static_cast<int>(end - first);
  // The rest, from the blank after the word, left-adjusted and blank-padded.
  std::size_t from = end;
  while (from < n && is_word_gap(line[from])) ++from;
  const std::size_t kept = n - from;
  std::copy(line.begin() + static_cast<std::ptrdiff_t>(from), line.end(), line.begin());
  std::fill(line.begin() + static_cast<std::ptrdiff_t>(kept), line.end(), ' ');
  if (rest_length) *rest_length = static_cast<int>(len_trim(std::string_view(line.data(), kept)));
}

std::vector<std::string> split_words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (i < n) {
    while (i < n && is_word_gap(line[i])) ++i;
    if (i == n) break;
    std::size_t e = i;
    while (e < n && !is_word_gap(line[e])) ++e;
    words.emplace_back(line.substr(i, e - i));
    i = e;
  }
  return words;
}

// ---- numbers ----

namespace {

constexpr const char* msg_not_number = "The variable cannot be computed as a number in GETNUM";
constexpr const char* msg_limits = "Limits of digit variable exceeded in GETNUM";

// One number word read by the grammar of getnum.
struct number_word {
  float value = 0;
  int integer_part = 0;
};

// 10^k as a double, exact for |k| <= 22; used to scale by whole decades.
double scale_decades(double x, int k) {
  static constexpr double p[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  while (k > 22) { x *= 1e22; k -= 22; }
  while (k < -22) { x /= 1e22; k += 22; }
  return k >= 0 ? x * p[k] : x / p[-k];
}

// The exponent of an upper-cased number word whose 'E' stands at epos: an
// optional "-" then digits, its size held at 100000. False at a character
// that is not a digit (expo then holds what came before it).
bool read_exponent(std::string_view w, std::size_t epos, long long& expo) {
  expo = 0;
  std::size_t i = epos + 1;
  bool negative = false;
  if (i < w.size() && w[i] == '-') {
    negative = true;
    ++i;
  }
  for (; i < w.size(); ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    expo = std::min<long long>(expo * 10 + (w[i] - '0'), 100000);
  }
  if (negative) expo = -expo;
  return true;
}

// Reads one upper-cased word; on failure returns the message, else nullptr.
const char* read_number_word(std::string_view w, number_word& out) {
  for (char c : w)
    if (c != 'E' && !(c >= '0' && c <= '9') && c != '.' && c != '-') return msg_not_number;
  std::size_t start = 0;
  bool negative = false;
  if (!w.empty() && w[0] == '-') {
    negative = true;
    start = 1;
  }
  const std::size_t epos = w.find('E');
  const std::string_view mant = w.substr(0, epos);
  // Mantissa: digits with at most one point; a "-" after the sign is misplaced.
  std::string digits;  // the mantissa as written, for the exact conversion
  bool point = false;
  int ndigits = 0;
  long long ipart = 0;
  for (std::size_t i = start; i < mant.size(); ++i) {
    const char c = mant[i];
    if (c == '.') {
      if (point) return msg_limits;  // "1.2.3" is no number
      point = true;
      digits += '.';
    } else if (c == '-') {
      return msg_limits;
    } else {
      ++ndigits;
      digits += c;
      if (!point) ipart = std::min<long long>(ipart * 10 + (c - '0'), INT_MAX);
    }
  }
  if (ndigits == 0) return msg_not_number;  // "-", ".", "E5": no mantissa digit
  // Exponent: an optional "-" then digits only.
  long long expo = 0;
  if (epos != std::string_view::npos && !read_exponent(w, epos, expo)) return msg_limits;
  // Decimal magnitude of the leading significant digit, to tell overflow from
  // underflow when the conversion leaves the range of a double.
  long long lead = 0;
  {
    std::size_t pt = digits.find('.');
    if (pt == std::string::npos) pt = digits.size();
    std::size_t nz = digits.find_first_not_of("0.");
    if (nz == std::string::npos) {
      out.value = 0.0f;
      out.integer_part = 0;
      return nullptr;  // all zeros: 0 whatever the exponent
    }
    lead = (nz < pt ? static_cast<long long>(pt - nz) : -static_cast<long long>(nz - pt)) + expo;
  }
  std::string t = digits + "e" + std::to_string(expo);
  double d = 0;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), d);
  if (r.ec == std::errc::result_out_of_range) {
    if (lead > 0) return msg_limits;
    d = 0;
  } else if (r.ec != std::errc()) {
    return msg_not_number;
  }
  // Beyond the largest single-precision value (rounding included) there is no number.
  if (std::fabs(d) >= 0x1.ffffffp127) return msg_limits;
  const float f = static_cast<float>(d);
  out.value = negative ? -f : f;
  out.integer_part = negative ? -static_cast<int>(ipart) : static_cast<int>(ipart);
  return nullptr;
}

}  // namespace

void getnum(std::string_view line, std::span<float> reals, std::span<int> ints, int& count) {
  init_err_string();
  count = 0;
  std::fill(reals.begin(), reals.end(), 0.0f);
  std::fill(ints.begin(), ints.end(), 0);
  const std::size_t capacity = std::min(reals.size(), ints.size());
  for (const std::string& word : split_words(u_case(line))) {
    number_word nw;
    if (const char* msg = read_number_word(word, nw)) {
      set_error(string_error, string_error_message, msg);
      return;
    }
    if (static_cast<std::size_t>(count) >= capacity) {
      set_error(string_error, string_error_message, "Dimension of the number arrays exceeded in GETNUM");
      return;
    }
    reals[static_cast<std::size_t>(count)] = nw.value;
    ints[static_cast<std::size_t>(count)] = nw.integer_part;
    ++count;
  }
}

namespace {

// Reads a part of a getnum_std word that must hold exactly one number.
bool read_one_number(std::string_view part, float& value) {
  float r[1];
  int i[1];
  int n = 0;
  // A blank inside the part cannot occur (words have none), so one slot is enough
  // unless the part is empty, which getnum reports as count 0.
  getnum(part, r, i, n);
  if (string_error || n != 1) return false;
  value = r[0];
  return true;
}

}  // namespace

void getnum_std(std::string_view line, std::span<float> values, std::span<float> deviations, int& count) {
  std::fill(values.begin(), values.end(), 0.0f);
  std::fill(deviations.begin(), deviations.end(), 0.0f);
  count = 0;
  init_err_string();
  if (len_trim(line) == 0) {
    set_error(string_error, string_error_message, "Blank line");
    return;
  }
  const std::size_t capacity = std::min(values.size(), deviations.size());
  for (const std::string& word : split_words(line)) {
    const std::size_t i = word.find('(');
    const std::size_t j = word.find(')');
    const bool has_i = i != std::string::npos, has_j = j != std::string::npos;
    if (has_i != has_j || (has_i && j < i)) {
      set_error(string_error, string_error_message, "Wrong format using Standard values");
      return;
    }
    const std::string_view w(word);
    const std::string_view value_text = has_i ? w.substr(0, i) : w;
    float value = 0;
    if (!read_one_number(value_text, value)) {
      set_error(string_error, string_error_message, "Bad format");
      return;
    }
    if (static_cast<std::size_t>(count) >= capacity) {
      set_error(string_error, string_error_message, "Dimension of the number arrays exceeded in GETNUM_STD");
      return;
    }
    values[static_cast<std::size_t>(count)] = value;
    ++count;
    if (!has_i) continue;
    float dev = 0;
    if (!read_one_number(w.substr(i + 1, j - i - 1), dev)) {
      set_error(string_error, string_error_message, "Bad format");
      return;
    }
    // The deviation counts in units of the value's last decimal, scaled by its
    // exponent: '1.234(5)' gives 0.005 and '1.2E3(4)' gives 400.
    const std::string vt = u_case(value_text);
    const std::size_t epos = vt.find('E');
    const std::size_t mant_end = epos == std::string::npos ? vt.size() : epos;
    const std::size_t pt = vt.find('.');
    const int nd = pt == std::string::npos || pt > mant_end ? 0 : static_cast<int>(mant_end - pt - 1);
    // The value has been read as a number: its exponent holds digits only.
    long long expo = 0;
    if (epos != std::string::npos) read_exponent(vt, epos, expo);
    const double scaled = scale_decades(dev, static_cast<int>(expo) - nd);
    if (std::fabs(scaled) >= 0x1.ffffffp127) {
      set_error(string_error, string_error_message, "Bad format");
      return;
    }
    deviations[static_cast<std::size_t>(count - 1)] = static_cast<float>(scaled);
  }
}

// ---- units and sets ----

void get_logunit(int& unit) { unit = unit_find_free(1); }

bool string_detail::equal_text_multisets(std::span<const std::string_view> a, std::span<const std::string_view> b) {
  if (a.size() != b.size()) return false;
  std::vector<bool> used(b.size(), false);
  for (std::string_view x : a) {
    bool found = false;
    for (std::size_t k = 0; k < b.size(); ++k) {
      if (!used[k] && b[k] == x) {
        used[k] = found = true;
        break;
      }
    }
    if (!found) return false;
  }
  return true;
}
