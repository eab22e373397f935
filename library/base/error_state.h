// error_state: the frame by which every library module reports a failure.
//
// Each module keeps, thread-locally, one flag and one fixed-length message:
//   inline thread_local bool mathgen_error = false;
//   inline thread_local text<150> mathgen_error_message;
// A failing routine raises both through set_error and returns; the caller tests
// the flag and hands the message on. The library never prints or stops.
#pragma once
#include <sstream>
#include <string>
#include <string_view>

#include "base/fixed_text.h"  // text<N>: the message field

namespace base_detail {
inline void append_part(std::string& s, std::string_view p) { s += p; }
inline void append_part(std::string& s, const char* p) { s += p; }
inline void append_part(std::string& s, const std::string& p) { s += p; }
template <std::size_t M>
inline void append_part(std::string& s, const text<M>& p) { s += p.trimmed(); }
inline void append_part(std::string& s, char p) { s += p; }
template <class T>
inline void append_part(std::string& s, const T& p) {
  std::ostringstream o;
  o << p;
  s += o.str();
}
}  // namespace base_detail

// Joins the parts into the message (cut or padded to its length) and raises the flag.
template <std::size_t N, class... Parts>
[[gnu::cold]] void set_error(bool& flag, text<N>& message, const Parts&... parts) {
  std::string s;
  (base_detail::append_part(s, parts), ...);
  flag = true;
  message.assign(s);
}

// Clears a module's flag and message.
template <std::size_t N>
void clear_error(bool& flag, text<N>& message) {
  flag = false;
  message.clear();
}
