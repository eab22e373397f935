/*
 * Seeds the library's random generator, times a run and writes the local date and time as text.
 * The state is thread_local, so a run has to be started and stopped on the same thread, and a seed
 * set on one thread does not reach another. ggtim(1) must come before ggtim(2), which turns the
 * difference of two steady-clock counts into seconds. Durations use the steady clock and dates the
 * system clock, so setting the wall clock does not alter a measured time.
 */
#include "job/quorvel_util.h"

#include <chrono>
#include <ctime>
#include <string>

#include "base/fortran_format.h"
#include "base/units.h"
#include "job/quorvel_inout.h"

namespace {

std::string line_of(std::string s) {
  if (!s.empty() && s.back() == '\n') s.pop_back();
  return s;
}

std::int64_t steady_count() {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Local date and time: year, month, day, UTC offset in minutes, h, min, s, ms.
std::array<int, 8> now_values() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm lt{};
  localtime_r(&t, &lt);
  // The remainder of the epoch count is also the local millisecond, because zone offsets are whole
  // seconds.
  const int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  // tm counts years from 1900 and months from 0, and tm_gmtoff is in seconds: 3600 becomes 60
  // minutes.
  return {lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, static_cast<int>(lt.tm_gmtoff / 60),
          lt.tm_hour, lt.tm_min, lt.tm_sec, ms};
}

}  // namespace

void init_ran(std::span<const int> seed) {
  if (seed.empty() || seed[0] == 0) {
    quorvel_random.seed(std::random_device{}());
    return;
  }
  // The sequence mixes all the numbers of the array, and the same array gives the same random
  // numbers again.
  std::seed_seq seq(seed.begin(), seed.end());
  quorvel_random.seed(seq);
}

std::string ggtim_seconds_line(double seconds) {
  return line_of(ffmt("(A,F10.3,A)", "              CPU Time:", static_cast<float>(seconds), " seconds"));
}

std::string ggtim_minutes_line(double seconds) {
  // The factor is 1/60 in single precision: 90 seconds print as 1.500 minutes.
  const float minutes = static_cast<float>(seconds) * 0.016666668f;
  return line_of(ffmt("(23X,F10.3,A)", minutes, " minutes"));
}

double ggtim(int option) {
  if (option == 1) {
    ggtim_start = steady_count();
    // Has to match the microseconds that steady_count returns; change both together.
    ggtim_rate = 1000000;
    return 0;
  }
  if (option != 2) return 0;
  date_time_values = now_values();
  ggtim_end = steady_count();
  const std::int64_t rate = ggtim_rate < 1 ? 1 : ggtim_rate;
  // A steady clock counts across midnight by itself: no day term.
  const double seconds = static_cast<double>(ggtim_end - ggtim_start) / static_cast<double>(rate);
  const std::string sec = ggtim_seconds_line(seconds), min = ggtim_minutes_line(seconds);
  mess_cons(" ");
  mess_cons(" ");
  mess_cons(sec);
  for (int unit : {7, 8}) {
    if (!unit_connected(unit)) continue;
    unit_write_line(unit, "");
    unit_write_line(unit, " ");
    unit_write_line(unit, sec);
  }
  mess_cons(min);
  for (int unit : {7, 8})
    if (unit_connected(unit)) unit_write_line(unit, min);
  return seconds;
}

void fecha(text<8>& date, text<10>& time) {
  // One reading of the clock serves all three texts, so they cannot disagree when a second or a
  // day turns over.
  const std::array<int, 8> v = now_values();
  date = line_of(ffmt("(I4.4,I2.2,I2.2)", v[0], v[1], v[2]));
  time = line_of(ffmt("(3I2.2,'.',I3.3)", v[4], v[5], v[6], v[7]));
  date_time_text = line_of(ffmt("(A,I2.2,'/',I2.2,'/',I4.4,A,I2.2,':',I2.2,':',I2.2,'.',I3.3)", "    Date: ", v[2],
                                v[1], v[0], "  Time: ", v[4], v[5], v[6], v[7]));
}
