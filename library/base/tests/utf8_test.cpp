#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>

// Each length of the encoding at both ends of its range, and what lies beyond
// the last character.
TEST(Utf8, EachLengthAtTheEndsOfItsRange) {
  struct row {
    char32_t cp;
    std::string bytes;
  };
  const row rows[] = {
      {0x0, std::string(1, '\0')}, {0x7f, "\x7f"},
      {0x80, "\xc2\x80"},          {0x7ff, "\xdf\xbf"},
      {0x800, "\xe0\xa0\x80"},     {0x3b1, "\xce\xb1"},
      {0xfffd, "\xef\xbf\xbd"},    {0xffff, "\xef\xbf\xbf"},
      {0x10000, "\xf0\x90\x80\x80"}, {0x10ffff, "\xf4\x8f\xbf\xbf"},
      {0x110000, "\xef\xbf\xbd"},
  };
  for (const row& r : rows) {
    std::string out = "x";
    append_utf8(out, r.cp);
    EXPECT_EQ(out, "x" + r.bytes) << std::hex << static_cast<unsigned>(r.cp);
  }
}
