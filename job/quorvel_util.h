// quorvel_util: helpers of the job library for seeding the random generator,
// timing a run and dating it.
#pragma once
#include <array>
#include <cstdint>
#include <random>
#include <span>
#include <string>

#include "base/fixed_text.h"

// ==== MODULE STATE ====
inline thread_local std::mt19937 quorvel_random;   // the library's random generator
inline thread_local std::int64_t ggtim_start = 0;  // steady-clock count at the start of a timed run
inline thread_local std::int64_t ggtim_end = 0;
inline thread_local std::int64_t ggtim_rate = 1;   // counts per second
inline thread_local text<70> date_time_text;
inline thread_local std::array<int, 8> date_time_values{};  // year, month, day, UTC offset (min), h, min, s, ms

// Seeds quorvel_random: by the run time's default when seed[0] is 0 (or the
// array is empty), else with the whole array.
void init_ran(std::span<const int> seed);
// Option 1 starts the clock; option 2 stops it and writes the elapsed seconds
// and minutes to the message routine and to channels 7 and 8 (those that are
// connected). Any other option does nothing. Returns the seconds of option 2.
double ggtim(int option);
// The three lines option 2 writes (blank, blank, seconds; or the minutes line).
std::string ggtim_seconds_line(double seconds);
std::string ggtim_minutes_line(double seconds);
// The current date as CCYYMMDD and time as hhmmss.sss; fills date_time_text.
void fecha(text<8>& date, text<10>& time);
