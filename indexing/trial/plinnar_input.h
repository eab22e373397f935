// plinnar_input: the reader of one indexing problem (header, title, observed
// lines, keyword cards ended by END*), its card reader and number converters,
// the higher-order screening of the first lines and the derived limits.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "indexing/trial/plinnar.h"

namespace plinnar {

// The keyword table: each name preceded by "*", "." ends it. Keys 1-54 are
// integers, 55-63 reals.
extern const char* const key_table_text;
constexpr int n_int_keys = 54;
constexpr int n_real_keys = 9;
constexpr int first_real_key = 55;

// Digit of a character: 0-9 for "0" to "9"; any other character sets bad = 1.
void atncs(char character, int& digit, int& bad);

// The width-character text as a number: kind 1 integer (int_out), 2 real
// (real_out), 3 not a number. Blanks are ignored, the first "-" makes it
// negative, a "." makes it real; "+" and exponents are refused. An integer
// beyond 32 bits is not a number either.
void atnc(int& int_out, float& real_out, int width, int& kind, std::string_view text);

// Status values of the card reader: 0 good, 1 item too long, 2 key not in the
// table or repeated, 3 value not a number, 4 real for an integer key (stored
// truncated), 5 integer for a real key (stored converted); end_of_cards when
// the input ended before END* (the caller reports the reading error).
constexpr int end_of_cards = 6;

// Reads keyword cards from unit until END*; values go to int_key_value(1..54)
// and real_key_value(1..9). The table text is marked while reading and restored.
void ffccr(std::string& key_table, int* int_key_value, float* real_key_value, int first_real, int& status,
           input_file& unit);

// Higher-order screening of the first seven lines (adjust: IDIV), on copies
// use and iq of USE and IQ.
void pdiv(plinnar_run& run, int adjust, int& use, int& iq);

// Outcome of reading one problem.
enum class read_status {
  ok,            // the problem is in the records
  refused,       // no line below 0.327 in sin²θ: the problem cannot be run
  card_error,    // a bad keyword card: the run stops
  reading_error, // a line could not be read (or no END*): the run ends
};

// Reads the next problem of run.in into the records and writes the echo.
read_status pwinl(plinnar_run& run);

// " ! ERROR READING THE <path> FILE AT LINE nn!" (or the opening error for
// line 0) in a message box; the run ends. A field names what the line holds
// wrong: " ! ERROR READING THE <path> FILE AT LINE nn: <field> !".
void reading_error(plinnar_run& run, int line, std::string_view field = {});

// Entry for fuzzing: reads every problem of a text as an input file, and the
// text as a resolution file; returns the outcome of each problem read.
std::vector<read_status> fuzz_read_input(std::string_view text);

}  // namespace plinnar
