// memory_guard: the texts of memory that cannot be had.
#include "base/memory_guard.h"

#include <cmath>
#include <cstdio>

#include "base/units.h"

// Words a failed allocation and ends the run on it: the exception keeps the array's name and byte
// count, from which memory_failure_line builds the console line that memory_failure_end writes
// before closing the units.
allocation_failure::allocation_failure(std::string_view array, double bytes)
    : array_(array), text_(std::string(array) + ": " + memory_size_text(bytes)), bytes_(bytes) {}

std::string memory_size_text(double bytes) {
  static const char* const units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
  double v = bytes;
  int u = 0;
  // The bound on u keeps the index inside units, so huge sizes stay in PB; 1536 bytes takes one
  // division and gives "1.5 KB (1536 bytes)".
  while (v >= 1024.0 && u < 5) {
    v /= 1024.0;
    ++u;
  }
  char buf[96];
  if (u == 0)
    std::snprintf(buf, sizeof buf, "%.0f bytes", bytes);
  else
    std::snprintf(buf, sizeof buf, "%.1f %s (%.0f bytes)", v, units[u], bytes);
  return buf;
}

std::string memory_failure_line(const std::bad_alloc& e) {
  // A plain std::bad_alloc makes the cast null, leaving only what() to report.
  if (const auto* f = dynamic_cast<const allocation_failure*>(&e))
    return " => Not enough memory for " + f->array() + ": " + memory_size_text(f->bytes()) +
           " cannot be allocated; the run stopped";
  return std::string(" => Not enough memory: an allocation failed (") + e.what() + "); the run stopped";
}

int memory_failure_end(const std::bad_alloc& e) {
  unit_write_line(unit_stdout, memory_failure_line(e));
  unit_flush(unit_stdout);
  // Units are closed before the earlier results are put back.
  for (int u = 1; u <= unit_max; ++u)
    if (u != unit_stdin && u != unit_stdout) unit_close(u);
  unit_restore_earlier();
  return 1;
}
