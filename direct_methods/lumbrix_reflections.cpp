// Single-crystal reflection input of Lumbrix: Laue class, asymmetric unit,
// absences and the averaged reflection files.
#include "direct_methods/lumbrix_files.h"
#include "direct_methods/lumbrix_reflections.h"

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_geometry.h"

namespace lumbrix {

bool read_hkl(const std::string& path, std::vector<hkl_record>& out) {
  out.clear();
  auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot read the reflection file ", path);
    return false;
  }
  std::size_t next = 0;
  // Hands read_list further lines when a reflection is not complete on its first one. It shares
  // next with the loop below, so lines consumed here are not read again as new reflections.
  const line_source more = [&](std::string& l) {
    if (next >= lines->size()) return false;
    l = (*lines)[next++];
    return true;
  };
  for (;;) {
    while (next < lines->size() && trim_both((*lines)[next]).empty()) ++next;
    if (next >= lines->size()) break;
    // Kept because continuation lines move next on; the messages add 1 to count lines from 1.
    const std::size_t first_line = next;
    const std::string first = (*lines)[next++];
    hkl_record r;
    const ritem it[] = {r.h, r.k, r.l, r.f, r.sigma};
    const list_status st = read_list(first, more, it);
    if (st == list_status::end_of_input) {
      set_error(lumbrix_error, lumbrix_error_message, "The reflection file ", path, " ends inside the reflection of line ",
                first_line + 1, " (h, k, l, F, sigma are needed)");
      return false;
    }
    if (st == list_status::bad_value) {
      // After the read, next is the 1-based number of the last line consumed, which is the line
      // named here.
      set_error(lumbrix_error, lumbrix_error_message, "Unreadable reflection in ", path, ", line ", next,
                " (h, k, l, F, sigma are needed)");
      return false;
    }
    // (compared without std::abs, which cannot negate the most negative integer)
    if (r.h < -32767 || r.h > 32767 || r.k < -32767 || r.k > 32767 || r.l < -32767 || r.l > 32767 ||
        !std::isfinite(r.f) || !std::isfinite(r.sigma)) {
      set_error(lumbrix_error, lumbrix_error_message, "Reflection out of range in ", path, ", line ", first_line + 1);
      return false;
    }
    out.push_back(r);
  }
  return true;
}

namespace {

// Tests only these four entries of the rotation. Calling it with s = 1 and s = -1 covers an
// operator and its product with the inversion, which belong to the same Laue class.
bool pattern_a(const std::array<std::array<int, 3>, 3>& r, int s) {
  return r[0][0] == -s && r[1][0] == -s && r[1][1] == s && r[2][2] == s;
}
bool pattern_b(const std::array<std::array<int, 3>, 3>& r, int s) {
  return r[0][0] == -s && r[0][1] == s && r[1][1] == s && r[2][2] == s;
}

}  // namespace

// The class follows from the number of operators and, where that is not enough, from their
// matrices. The lower index limits stay 0 except where the asymmetric unit of the class needs
// negative values, so asiuni relies on the ranges set here.
bool laue(int& laue_class, int hmax, int kmax, int lmax, int& h0, int& k0, int& l0, int* unique_axis) {
  h0 = k0 = l0 = 0;
  if (unique_axis) *unique_axis = 1;
  const int n = sca.NSYM;
  const auto& R = sca.IROT;
  switch (n) {
    case 1:
      laue_class = 1;
      h0 = -hmax;
      k0 = -kmax;
      break;
    case 2: {
      laue_class = 2;
      // The unique axis: the diagonal entry of the other operator that
      // differs in sign from the two others.
      int axis = -1;
      for (int s = 0; s < 2 && axis < 0; ++s) {
        const auto& r = R[static_cast<std::size_t>(s)];
        const bool identity = r[0][0] == 1 && r[1][1] == 1 && r[2][2] == 1;
        // The identity may stand in either place, so it is skipped and the other operator decides.
        if (identity) continue;
        const bool diagonal = r[0][1] == 0 && r[0][2] == 0 && r[1][0] == 0 && r[1][2] == 0 && r[2][0] == 0 && r[2][1] == 0;
        // Leaving the loop here keeps axis at -1, which leads to the error below.
        if (!diagonal) break;
        for (int i = 0; i < 3; ++i) {
          const int a = r[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)];
          const int b = r[static_cast<std::size_t>((i + 1) % 3)][static_cast<std::size_t>((i + 1) % 3)];
          const int c = r[static_cast<std::size_t>((i + 2) % 3)][static_cast<std::size_t>((i + 2) % 3)];
          // For the diagonal (-1, 1, -1) only i = 1 has two equal partners and a different sign
          // itself, so b is the axis; the mirror (1, -1, 1) gives the same. An inversion (-1, -1,
          // -1) matches nowhere.
          if (b == c && a != b) axis = i;
        }
      }
      if (axis < 0) {
        set_error(lumbrix_error, lumbrix_error_message,
                  "Monoclinic operators need their two-fold axis (or mirror normal) along a, b or c");
        return false;
      }
      if (unique_axis) *unique_axis = axis;
      // One index other than that of the unique axis runs negative; asiuni uses the same pairing,
      // so the two must be changed together.
      if (axis == 1) h0 = -hmax;
      if (axis == 2) k0 = -kmax;
      if (axis == 0) l0 = -lmax;
      break;
    }
    case 4: {
      bool zero = true;
      // Four diagonal operators leave this entry 0 throughout; a four-fold axis along c mixes the
      // first two indices and makes it nonzero.
      for (int s = 0; s < 4; ++s) zero = zero && R[static_cast<std::size_t>(s)][0][1] == 0;
      laue_class = zero ? 3 : 4;
      break;
    }
    case 8:
      laue_class = 5;
      break;
    case 3:
      laue_class = 6;
      l0 = -lmax;
      break;
    case 6:
      // Class 9 holds unless one of the two patterns is found in some operator; only class 7 also
      // needs negative l.
      laue_class = 9;
      for (int s = 0; s < 6; ++s) {
        const auto& r = R[static_cast<std::size_t>(s)];
        if (pattern_a(r, 1) || pattern_a(r, -1)) {
          laue_class = 7;
          l0 = -lmax;
        }
        if (pattern_b(r, 1) || pattern_b(r, -1)) laue_class = 8;
      }
      break;
    case 12: {
      int sum = 0;
      // In the hexagonal case each of the 12 operators keeps or reverses the third index, and the
      // sum is 12. In the cubic case the three-fold axes permute the indices, and only 4 operators
      // contribute.
      for (int s = 0; s < 12; ++s) sum += std::abs(R[static_cast<std::size_t>(s)][2][2]);
      laue_class = sum == 12 ? 10 : 11;
      break;
    }
    case 24:
      laue_class = 12;
      break;
    default:
      // Other operator counts are not an error here, but asiuni accepts no reflection for class 0.
      laue_class = 0;
      break;
  }
  return true;
}

// Sets flag to 1 for a reflection inside the unit and otherwise leaves it, so the caller must
// clear it first. The conditions mostly settle the borders of the unit; the bulk of the choice
// lies in the index ranges from laue, as class 3 shows by accepting everything.
void asiuni(int c, int h, int k, int l, int& flag, int unique_axis) {
  bool in = false;
  switch (c) {
    case 1: in = !(l == 0 && (k < 0 || (k == 0 && h < 0))); break;
    case 2: {
      // b unique: not (l = 0 and h < 0); the other settings by cyclic permutation.
      const int first = unique_axis == 1 ? h : unique_axis == 2 ? k : l;
      const int second = unique_axis == 1 ? l : unique_axis == 2 ? h : k;
      in = !(second == 0 && first < 0);
      break;
    }
    case 3: in = true; break;
    // With h = 0 the four-fold axis makes (0, 3, 1) equivalent to (3, 0, 1), and only the latter
    // is kept.
    case 4: in = !(h == 0 && k > 0); break;
    case 5: in = h >= k; break;
    case 6: in = !(k == 0 && l < 0) && !(h == 0 && l <= 0); break;
    case 7: in = h >= k && !(k == 0 && l < 0); break;
    case 8: in = !(l == 0 && h < k); break;
    case 9: in = !(h == 0 && k > 0); break;
    case 10: in = h >= k; break;
    case 11: in = k >= h && l >= h && !(l == h && h < k); break;
    case 12: in = l >= k && k >= h; break;
    default: in = false; break;
  }
  if (in) flag = 1;
}

// Like asiuni, it only ever sets flag to 1. The remainders are compared with 0, so the negative
// remainders of negative sums do no harm: with LATT 7, (1, 0, 1) gives 0 and passes, while (1, 0,
// 0) gives -1 and is absent.
void exlatt(int h, int k, int l, int& flag) {
  bool ok = false;
  switch (xarxa.LATT) {
    case 1: ok = true; break;
    case 2: ok = (k + l) % 2 == 0; break;
    case 3: ok = (h + l) % 2 == 0; break;
    case 4: ok = (h + k) % 2 == 0; break;
    case 5: ok = (h + k) % 2 == 0 && (h + l) % 2 == 0 && (k + l) % 2 == 0; break;
    case 6: ok = (h + k + l) % 2 == 0; break;
    case 7: ok = (-h + k + l) % 3 == 0; break;
    default: ok = true; break;
  }
  if (ok) flag = 1;
}

// A reflection that an operator maps onto itself is absent if the translation shifts its phase by
// less than a whole turn. For a translation of 1/2 along b with 0k0 unchanged, k = 1 gives 180
// degrees and is absent, k = 2 gives 360 and stays.
void extras(int h, int k, int l, int& flag) {
  for (int n = 0; n < sca.NSYM; ++n) {
    const auto m = apply_rotation(n, h, k, l);
    const bool self = m[0] == h && m[1] == k && m[2] == l;
    const bool negative = sca.ICENT == 2 && m[0] == -h && m[1] == -k && m[2] == -l;
    if (!self && !negative) continue;
    const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
    // Rounding to whole degrees absorbs the inexact thirds and sixths: 3 * 0.3333 of a turn
    // becomes 360, not 359.96.
    const int shift = nint(360.0f * (static_cast<float>(h) * t[0] + static_cast<float>(k) * t[1] +
                                     static_cast<float>(l) * t[2]));
    // The first failing operator settles it, and flag keeps the caller's 0.
    if (shift % 360 != 0) return;
  }
  flag = 1;
}

// Being an arcsine, the key is defined only while q * s is at most 1. For q * s = 0.5 the angle is
// 30 degrees and the key 6000.
int resolution_key(float q, float s) { return nint(11459.156f * std::asin(q * s)); }

namespace {

// Writes the lines to path as a new file (to the run's temporary of it when
// the run keeps the earlier one until its results are in place).
bool write_lines(const std::string& path, const std::string& text) {
  std::ofstream f(unit_result_name(path), std::ios::binary | std::ios::trunc);
  f << text;
  // Closing before the test also brings out errors that appear only when the buffer is flushed.
  f.close();
  if (!f) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot write ", path, write_reason());
    return false;
  }
  return true;
}

}  // namespace

bool xecref(const std::string& job, float s2max, int nmax) {
  xecref_last = {};
  // The limit keeps the arcsine defined: q * smax equals s2max / sin 60, which stays below 1 up to
  // 0.866. The negated comparison refuses a NaN as well.
  if (!(s2max <= 0.866f)) {
    set_error(lumbrix_error, lumbrix_error_message,
              "The reflections reach beyond 0.54 A (sin(theta)/lambda)^2 = ", s2max, "); cut them at 0.54 A");
    return false;
  }
  const std::string name = find_file_any_case(job + ".HKL").value_or(job + ".HKL");
  std::vector<hkl_record> file;
  if (!read_hkl(name, file)) return false;
  xecref_last.read = static_cast<int>(file.size());
  if (static_cast<int>(file.size()) > nmax) {
    set_error(lumbrix_error, lumbrix_error_message, "The reflection file ", name, " changed during the run");
    return false;
  }
  const float smax = std::sqrt(s2max);
  const float q = smax / std::sin(60.0f * deg_to_rad);
  const int nbin = resolution_key(q, smax);
  std::vector<int> count(static_cast<std::size_t>(nbin) + 2, 0), start(static_cast<std::size_t>(nbin) + 2, 0);
  std::vector<int> key(file.size(), 0);
  for (std::size_t j = 0; j < file.size(); ++j) {
    const auto& r = file[j];
    const int b = resolution_key(q, std::sqrt(stl2(r.h, r.k, r.l)));
    key[j] = b;
    // Reflections with a key outside 1..nbin are not counted, and the filling loop below must skip
    // the same ones or the bins would overrun.
    if (b >= 1 && b <= nbin) ++count[static_cast<std::size_t>(b)];
  }
  // Running sums turn the counts into start positions: counts 2, 0, 3 give starts 0, 2, 2.
  for (int b = 2; b <= nbin; ++b)
    start[static_cast<std::size_t>(b)] = start[static_cast<std::size_t>(b - 1)] + count[static_cast<std::size_t>(b - 1)];
  // A copy is needed because the filling below advances start, while the search later needs the
  // beginning of each bin.
  std::vector<int> first(start);  // first position (0-based) of each bin
  std::vector<hkl_record> stored(static_cast<std::size_t>(nbin >= 1 ? start[static_cast<std::size_t>(nbin)] +
                                                                          count[static_cast<std::size_t>(nbin)]
                                                                    : 0));
  for (std::size_t j = 0; j < file.size(); ++j) {
    const int b = key[j];
    if (b < 1 || b > nbin) continue;
    stored[static_cast<std::size_t>(start[static_cast<std::size_t>(b)]++)] = file[j];
  }
  xecref_last.binned = static_cast<int>(stored.size());
  std::vector<char> used(stored.size(), 0);

  // No index can exceed twice the cell edge times smax, since s is half the length of the
  // reciprocal vector: an edge of 10 and smax = 0.8 give 16.
  const int hmax = nint(2.0f * cella.CELPAR[0] * smax);
  const int kmax = nint(2.0f * cella.CELPAR[1] * smax);
  const int lmax = nint(2.0f * cella.CELPAR[2] * smax);
  int lc = 0, h0 = 0, k0 = 0, l0 = 0, axis = 1;
  if (!laue(lc, hmax, kmax, lmax, h0, k0, l0, &axis)) return false;
  xecref_last.laue_class = lc;
  xecref_last.unique_axis = axis;
  // Equivalents of the largest reflection may come out a few bits above
  // s2max; they belong to the data.
  const float s2limit = s2max * 1.00001f;
  std::string asi, ext;
  for (int l = l0; l <= lmax; ++l)
    for (int k = k0; k <= kmax; ++k)
      for (int h = h0; h <= hmax; ++h) {
        if (h == 0 && k == 0 && l == 0) continue;
        const float s2 = stl2(h, k, l);
        if (s2 > s2limit) continue;
        int flag = 0;
        asiuni(lc, h, k, l, flag, axis);
        if (flag == 0) continue;
        // Equivalents may round into a neighbouring bin: search those too.
        const int b = resolution_key(q, std::sqrt(s2));
        float sum_f = 0, sum_s = 0;
        int n = 0;
        for (int bb = std::max(1, b - 1); bb <= std::min(nbin, b + 1); ++bb) {
          const int p0 = first[static_cast<std::size_t>(bb)];
          const int p1 = p0 + count[static_cast<std::size_t>(bb)];
          for (int p = p0; p < p1; ++p) {
            const auto& r = stored[static_cast<std::size_t>(p)];
            for (int op = 0; op < sca.NSYM; ++op) {
              const auto m = apply_rotation(op, r.h, r.k, r.l);
              // The negative indices count as a match too, so Friedel mates are averaged together
              // whether or not the group has a centre.
              if ((m[0] == h && m[1] == k && m[2] == l) || (m[0] == -h && m[1] == -k && m[2] == -l)) {
                sum_f += r.f;
                sum_s += r.sigma;
                ++n;
                used[static_cast<std::size_t>(p)] = 1;
                // One match is enough; without the break, a reflection on a symmetry element would
                // enter the average once for each operator that fixes it.
                break;
              }
            }
          }
        }
        if (n == 0) continue;
        // Both are plain means, so repeated measurements do not lower sigma: two of sigma 1 still
        // give 1.
        const float f = sum_f / static_cast<float>(n), sig = sum_s / static_cast<float>(n);
        const std::string line = ffmt("(3I5,2F12.2)", h, k, l, f, sig);
        int lattice_ok = 0, present = 0;
        exlatt(h, k, l, lattice_ok);
        // Run only when the lattice allows the reflection; either kind of absence sends the
        // averaged line to the second file.
        if (lattice_ok) extras(h, k, l, present);
        if (lattice_ok && present) {
          asi += line;
          ++xecref_last.unique;
        } else {
          ext += line;
          ++xecref_last.absent;
        }
      }
  // The marks count each stored record once, even if several unique reflections have claimed it.
  for (char u : used) xecref_last.used += u;
  // If the first file fails, the second is not attempted.
  return write_lines("LUMXASI.HKL", asi) && write_lines("LUMXEXT.HKL", ext);
}

}  // namespace lumbrix
