// Replays the cases gfortran wrote (tests/fortran_oracle.f90, run by
// tests/fortran_oracle.cmake) through the library's formatter and readers and
// requires the identical text and the identical bits of every value read.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"

namespace {

// Both tests find the case directory through an environment variable, load a case file whole and
// walk it with one line index k. Each record must leave k exactly on the next record's marker.
// Format records are rebuilt into items and their output is compared as text. Read records get
// slots as destinations, which are then compared with the expected values bit by bit.
std::string oracle_dir() {
  const char* d = std::getenv("FORTRAN_ORACLE_DIR");
  return d ? std::string(d) : std::string();
}

// A file that cannot be opened gives no lines, which the callers catch by requiring more than 100.
std::vector<std::string> read_lines(const std::string& path) {
  std::ifstream f(path);
  std::vector<std::string> lines;
  std::string s;
  while (std::getline(f, s)) lines.push_back(s);
  return lines;
}

// Text of one item for the failure message.
std::string describe(const fitem& it) {
  std::ostringstream o;
  // 17 significant digits tell any two different doubles apart, so a failure message never shows
  // two unequal values alike.
  o.precision(17);
  switch (it.kind) {
    case fitem::integer: o << it.i; break;
    case fitem::real_sp: o << static_cast<float>(it.d) << 'f'; break;
    case fitem::real_dp: o << it.d; break;
    case fitem::logical: o << (it.i ? ".true." : ".false."); break;
    case fitem::character: o << '\'' << it.s << '\''; break;
  }
  return o.str();
}

TEST(FortranOracle, FormattedOutputMatchesGfortran) {
  ASSERT_FALSE(oracle_dir().empty()) << "FORTRAN_ORACLE_DIR is not set: run through the base_fortran_oracle test";
  const auto lines = read_lines(oracle_dir() + "/format_cases.txt");
  ASSERT_GT(lines.size(), 100u) << "gfortran wrote no cases";
  int cases = 0;
  std::size_t k = 0;
  while (k < lines.size()) {
    // Fatal, because once k is off a marker every later line would be taken for the wrong thing.
    ASSERT_EQ(lines[k].rfind("@ ", 0), 0u) << "line " << k + 1;
    const std::string layout = lines[k].substr(2);
    ++k;
    // The character items view these strings. A deque leaves its elements in place on push_back,
    // whereas a growing vector would move them and leave the views dangling.
    std::deque<std::string> texts;
    std::vector<fitem> items;
    for (; k < lines.size() && lines[k] != "="; ++k) {
      const std::string& s = lines[k];
      if (s.rfind("a:", 0) == 0) {
        texts.push_back(s.substr(2));
        items.emplace_back(std::string_view(texts.back()));
      } else if (s[0] == 'i') {
        items.emplace_back(static_cast<long long>(std::stoll(s.substr(2))));
      } else if (s[0] == 'r') {
        // Reals are stored as the signed decimal value of their bits, so no decimal rounding comes
        // in: 1065353216 is 0x3F800000, which is 1.0f.
        items.emplace_back(std::bit_cast<float>(static_cast<std::int32_t>(std::stol(s.substr(2)))));
      } else if (s[0] == 'd') {
        items.emplace_back(std::bit_cast<double>(static_cast<std::int64_t>(std::stoll(s.substr(2)))));
      } else if (s[0] == 'l') {
        items.emplace_back(s[2] == '1');
      }
    }
    ++k;  // "="
    std::string expected;
    // One case may span several output lines. getline dropped their newlines, so each is put back
    // before the comparison.
    for (; k < lines.size() && lines[k] != "@@end"; ++k) expected += lines[k] + "\n";
    ++k;
    std::string what;
    for (const fitem& it : items) what += " " + describe(it);
    EXPECT_EQ(format_items(layout, items), expected) << "layout " << layout << " items" << what;
    ++cases;
  }
  EXPECT_GT(cases, 100);
}

// Destination of one value read, starting at the oracle's -999.
struct slot {
  // 'i' selects i and 'r' selects r; any other letter selects d.
  char kind;
  int i = -999;
  float r = -999.0f;
  double d = -999.0;
};

std::vector<slot> make_slots(const std::string& kinds) {
  std::vector<slot> v;
  for (char c : kinds) v.push_back(slot{c});
  return v;
}

// The items write into the slots of v, so v must outlive them and must not grow while they are in
// use.
std::vector<ritem> items_of(std::vector<slot>& v) {
  std::vector<ritem> items;
  for (slot& s : v) {
    if (s.kind == 'i') items.emplace_back(s.i);
    else if (s.kind == 'r') items.emplace_back(s.r);
    else items.emplace_back(s.d);
  }
  return items;
}

// Compares the slots with the value lines lines[k..]; returns the text of the mismatches.
std::string compare(const std::vector<slot>& v, const std::vector<std::string>& lines, std::size_t k) {
  // Needs v.size() value lines from k on, each with a two-character prefix before the number.
  // Comparing bits tells -0.0 from 0.0 and lets a NaN match itself, which == would not.
  std::string bad;
  for (std::size_t j = 0; j < v.size(); ++j) {
    const std::string& s = lines[k + j];
    const long long want = std::stoll(s.substr(2));
    long long got = 0;
    if (v[j].kind == 'i') got = v[j].i;
    else if (v[j].kind == 'r') got = std::bit_cast<std::int32_t>(v[j].r);
    else got = std::bit_cast<std::int64_t>(v[j].d);
    if (got != want) {
      std::ostringstream o;
      o.precision(17);
      o << " item " << j + 1 << ": got ";
      if (v[j].kind == 'i') o << v[j].i;
      else if (v[j].kind == 'r') o << v[j].r;
      else o << v[j].d;
      o << " want ";
      if (v[j].kind == 'i') o << want;
      else if (v[j].kind == 'r') o << std::bit_cast<float>(static_cast<std::int32_t>(want));
      else o << std::bit_cast<double>(static_cast<std::int64_t>(want));
      bad += o.str();
    }
  }
  return bad;
}

TEST(FortranOracle, ReadsMatchGfortran) {
  ASSERT_FALSE(oracle_dir().empty()) << "FORTRAN_ORACLE_DIR is not set: run through the base_fortran_oracle test";
  const auto lines = read_lines(oracle_dir() + "/read_cases.txt");
  ASSERT_GT(lines.size(), 100u) << "gfortran wrote no cases";
  int formatted = 0, listed = 0;
  std::size_t k = 0;
  while (k < lines.size()) {
    const std::string& head = lines[k];
    // An @R record is the layout, the input line, the kinds and "=", followed by either "err" or
    // one value line per kind.
    if (head.rfind("@R ", 0) == 0) {
      const std::string layout = head.substr(3);
      const std::string line = lines[k + 1];
      auto slots = make_slots(lines[k + 2]);
      auto items = items_of(slots);
      k += 4;  // past "="
      int col = -1;
      const bool ok = read_layout(line, layout, items, &col);
      if (lines[k] == "err") {
        EXPECT_FALSE(ok) << "layout " << layout << " line '" << line << "' should fail";
        // A failed @R case has no value lines, so only "err" is stepped over.
        ++k;
      } else {
        EXPECT_TRUE(ok) << "layout " << layout << " line '" << line << "' failed at column " << col;
        EXPECT_EQ(compare(slots, lines, k), "") << "layout " << layout << " line '" << line << "'";
        k += slots.size();
      }
      ++formatted;
    } else {
      ASSERT_EQ(head.rfind("@L ", 0), 0u) << "line " << k + 1;
      // The header gives the number of input lines and the kinds. The input lines, "=", a status
      // line and the value lines follow.
      std::istringstream h(head.substr(3));
      std::size_t n = 0;
      std::string kinds;
      h >> n >> kinds;
      std::vector<std::string> input(lines.begin() + static_cast<long>(k) + 1,
                                     lines.begin() + static_cast<long>(k + 1 + n));
      // Steps over the header, the n input lines and "=": with n = 2, k moves on by 4 to the
      // status line.
      k += n + 2;
      auto slots = make_slots(kinds);
      auto items = items_of(slots);
      // Starts at 1 because input[0] is handed to read_list directly; the source supplies only
      // continuation lines.
      std::size_t next = 1;
      const line_source more = [&](std::string& s) {
        if (next >= input.size()) return false;
        s = input[next++];
        return true;
      };
      const list_status st = read_list(input[0], more, items);
      std::string joined;
      for (const auto& s : input) joined += "[" + s + "]";
      const std::string& want = lines[k++];
      if (want == "err") {
        EXPECT_EQ(st, list_status::bad_value) << "list input " << joined;
      } else {
        // The values are compared after a premature end of input too, so items the reader never
        // reached must still hold -999.
        EXPECT_EQ(st, want == "ok" ? list_status::ok : list_status::end_of_input) << "list input " << joined;
        EXPECT_EQ(compare(slots, lines, k), "") << "list input " << joined;
      }
      // Unlike @R records, these carry value lines even after "err"; they are skipped without
      // being compared.
      k += slots.size();
      ++listed;
    }
  }
  // Minimum counts keep a case file that lacks one kind of record from passing unnoticed.
  EXPECT_GT(formatted, 40);
  EXPECT_GT(listed, 15);
}

}  // namespace
