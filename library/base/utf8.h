// utf8: a character's code point written as UTF-8.
//
//   std::string s;
//   append_utf8(s, 0x3b1);  // "α": the two bytes CE B1
#pragma once
#include <string>

// Appends the UTF-8 form of the code point cp (one to four bytes; a code point
// above U+10FFFF is not a character and is written as U+FFFD).
inline void append_utf8(std::string& out, char32_t cp) {
  if (cp > 0x10ffff) cp = 0xfffd;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}
