// memory_guard: memory that cannot be had, said with its size.
//
// A run's large work arrays (a map grid, a search's records) are made through
// assign_or_throw, which turns a failed allocation (std::bad_alloc, or
// std::length_error for a size no vector holds) into an allocation_failure: a
// std::bad_alloc that names the array and its size. A console program catches
// std::bad_alloc where its run ends and writes memory_failure_line on the
// console, then ends with status 1, its earlier results kept:
//   " => Not enough memory for the map grid (64 x 64 x 4096 points): 128.0 MB
//      (134217728 bytes) cannot be allocated; the run stopped"
// and, for an allocation made elsewhere (whose size nobody recorded),
//   " => Not enough memory: an allocation failed (std::bad_alloc); the run stopped"
#pragma once
#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class allocation_failure : public std::bad_alloc {
 public:
  allocation_failure(std::string_view array, double bytes);
  const char* what() const noexcept override { return text_.c_str(); }
  const std::string& array() const { return array_; }
  double bytes() const { return bytes_; }

 private:
  std::string array_, text_;
  double bytes_ = 0;
};

// "128.0 MB (134217728 bytes)"; units of 1024 (KB, MB, GB, TB).
std::string memory_size_text(double bytes);

// The console line for a failed allocation (see above).
std::string memory_failure_line(const std::bad_alloc& e);

// The end of a console run whose allocation failed: the line on the console,
// every file unit closed (the temporaries of staged results removed, so the
// files at their names stay as they were), the results set aside by
// unit_keep_earlier put back. Returns the exit status, 1.
int memory_failure_end(const std::bad_alloc& e);

// v holds n copies of value, or allocation_failure naming `array` with the
// n elements' size is thrown (v is then empty).
template <class T>
void assign_or_throw(std::vector<T>& v, std::size_t n, const T& value, std::string_view array) {
  try {
    v.assign(n, value);
  } catch (const std::bad_alloc&) {
    v = std::vector<T>();
    throw allocation_failure(array, static_cast<double>(n) * static_cast<double>(sizeof(T)));
  } catch (const std::length_error&) {
    v = std::vector<T>();
    throw allocation_failure(array, static_cast<double>(n) * static_cast<double>(sizeof(T)));
  }
}
