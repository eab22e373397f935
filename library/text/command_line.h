// command_line: the program's command-line arguments, with fixed status codes.
//
// C++ has no global argv, so every program that reads its command line through
// this module calls init_command_line(argc, argv) first thing in main. Until it
// is called the program has no arguments (count 0) and argument 0 is blank.
//
// Texts returned are blank-padded into the caller's buffer (cut when longer),
// as the library's fixed texts are; a length is the trimmed length of what was
// copied. Optional outputs are passed as null pointers when not wanted.
#pragma once
#include <cstddef>
#include <string_view>

#include "base/fixed_text.h"  // text<N>: the caller's fixed texts

// Stores argc/argv of main (argument 0 is the program name as the platform gives
// it). A second call replaces the arguments and makes the next get_command build
// its text anew.
void init_command_line(int argc, const char* const* argv);

// Number of arguments after the program name.
int command_argument_count();

// Argument `number` (0: the program name) into value[0..value_size), blank-padded
// or cut. length: trimmed length of the copy (without a value, of the argument cut
// to 1000 characters). status: 0 success, 1 number negative, 2 number greater than
// the count; on 1 and 2 the value is blank and the length 0.
void get_command_argument(int number, char* value, std::size_t value_size, int* length = nullptr,
                          int* status = nullptr);
template <std::size_t N>
void get_command_argument(int number, text<N>& value, int* length = nullptr, int* status = nullptr) {
  get_command_argument(number, value.data(), N, length, status);
}
// The same without a value: only length and status.
inline void get_command_argument(int number, int* length, int* status = nullptr) {
  get_command_argument(number, nullptr, 0, length, status);
}

// Arguments 1 to n joined by single blanks (built on the first call, at most 2000
// characters, blank and empty arguments adding nothing) into command, blank-padded
// or cut; length: the stored length of the whole command text; status: always 0.
void get_command(char* command, std::size_t command_size, int* length = nullptr, int* status = nullptr);
template <std::size_t N>
void get_command(text<N>& command, int* length = nullptr, int* status = nullptr) {
  get_command(command.data(), N, length, status);
}
inline void get_command(int* length, int* status = nullptr) { get_command(nullptr, 0, length, status); }
