// Powder reflection input.
#include "direct_methods/lumbrix_xecpow.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_reflections.h"
#include "direct_methods/lumbrix_systov.h"
#include "text/string_utilities.h"

namespace lumbrix {

namespace {

constexpr int max_groups = 8000;

}  // namespace

// Parses and checks one reflection at a time. On failure, out keeps the reflections accepted
// before the bad one.
bool read_pow(const std::string& path, std::vector<pow_record>& out) {
  out.clear();
  auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot read the powder reflection file ", path);
    return false;
  }
  std::size_t next = 0;
  // Hands read_list further lines when a reflection is not complete on its first one. It advances
  // next, so the outer loop resumes after the last line taken.
  const line_source more = [&](std::string& l) {
    if (next >= lines->size()) return false;
    l = (*lines)[next++];
    return true;
  };
  const char* const needed = " (h, k, l, F, m, n, g, x, d are needed)";
  for (;;) {
    while (next < lines->size() && trim_both((*lines)[next]).empty()) ++next;
    if (next >= lines->size()) break;
    const std::size_t first_line = next;
    const std::string first = (*lines)[next++];
    pow_record r;
    const ritem it[] = {r.h, r.k, r.l, r.f, r.m, r.n, r.g, r.x, r.d};
    const list_status st = read_list(first, more, it);
    if (st == list_status::end_of_input) {
      set_error(lumbrix_error, lumbrix_error_message, "The powder reflection file ", path,
                " ends inside the reflection of line ", first_line + 1, needed);
      return false;
    }
    // next already points past the last line taken, so as a 1-based number it names that line,
    // which may come after the reflection's first.
    if (st == list_status::bad_value) {
      set_error(lumbrix_error, lumbrix_error_message, "Unreadable reflection in ", path, ", line ", next, needed);
      return false;
    }
    // The first reflection is compared with 1. Repeated numbers and gaps pass, so 3, 3, 5 is
    // accepted and 5, 4 is refused.
    const int last_group = out.empty() ? 1 : out.back().g;
    // Indices up to 999 in size fit the I4 fields of the work file, sign included. Writing !(r.d >
    // 0) also catches a NaN, which r.d <= 0 would let through.
    if (std::abs(r.h) > 999 || std::abs(r.k) > 999 || std::abs(r.l) > 999 || !std::isfinite(r.f) || r.n < 1 ||
        !(r.d > 0) || !std::isfinite(r.d)) {
      set_error(lumbrix_error, lumbrix_error_message, "Reflection out of range in ", path, ", line ", first_line + 1);
      return false;
    }
    if (r.g < last_group || r.g < 1 || r.g > max_groups) {
      set_error(lumbrix_error, lumbrix_error_message, "Group number ", r.g, " in ", path, ", line ", first_line + 1,
                r.g > max_groups ? ": more than 8000 groups" : ": the groups must come in increasing order from 1");
      return false;
    }
    out.push_back(r);
  }
  return true;
}

bool xecpow(const std::string& code, float& DMIN, int /*length*/) {
  std::size_t e = code.size();
  while (e > 0 && code[e - 1] == ' ') --e;
  const std::string base = code.substr(0, e);
  int lc = 0, h0 = 0, k0 = 0, l0 = 0;
  if (!laue(lc, 10, 10, 10, h0, k0, l0)) return false;
  const bool test = systematic_overlap_class(lc);
  if (test) lpt(ffmt("(/,3X,' THERE IS SYSTEMATIC OVERLAP : ',I3,/)", lc));

  // When no file matches, the plain name is kept so that read_pow can report it.
  const std::string path = find_file_any_case(base + ".POW").value_or(base + ".POW");
  std::vector<pow_record> recs;
  if (!read_pow(path, recs)) return false;
  DMIN = 10000.0f;
  for (const pow_record& r : recs) DMIN = std::min(DMIN, r.d);

  // The groups: lines of one group number in a row.
  if (test) {
    // [a, b) is one whole group, because read_pow refuses decreasing group numbers and equal ones
    // are therefore adjacent.
    for (std::size_t a = 0; a < recs.size();) {
      std::size_t b = a;
      while (b < recs.size() && recs[b].g == recs[a].g) ++b;
      // The first member's count decides: a group with n = 1 there is never marked.
      bool marked = recs[a].n > 1;
      const std::array<int, 3> head = {recs[a].h, recs[a].k, recs[a].l};
      std::vector<std::array<int, 3>> family = overlap_partners(head[0], head[1], head[2], lc);
      // The first member joins its own partners, otherwise it would fail the test below and no
      // group could be marked.
      family.push_back(head);
      for (std::size_t i = a; i < b && marked; ++i) {
        // systov works on a copy, where a negative result signals systematic overlap. recs stays
        // untouched until the whole group has passed.
        int n = recs[i].n;
        systov(recs[i].h, recs[i].k, recs[i].l, lc, n);
        bool related = false;
        for (const auto& p : family) related = related || laue_equivalent(p, {recs[i].h, recs[i].k, recs[i].l});
        marked = n < 0 && related;
      }
      // All or nothing: two members with n = 2 both become -2, but one unrelated member leaves
      // both at 2.
      if (marked)
        for (std::size_t i = a; i < b; ++i) recs[i].n = -recs[i].n;
      a = b;
    }
  }

  std::string text;
  for (const pow_record& r : recs) text += ffmt("(3I4,F16.4,2I3,I5,F8.3,F11.5)", r.h, r.k, r.l, r.f, r.m, r.n, r.g, r.x, r.d);
  if (!replace_file(lumxasi_pow, text)) {
    set_error(lumbrix_error, lumbrix_error_message, " Cannot write the work file ", lumxasi_pow, write_reason());
    return false;
  }
  return true;
}

}  // namespace lumbrix
