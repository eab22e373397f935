// GSAS and ISIS readers.
#include <cmath>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns_mod.h"
#include "text/string_utilities.h"  // split_words, u_case

using diffpatt_detail::fail;
using diffpatt_detail::read_fixed_block;
using diffpatt_detail::read_text_values;
using diffpatt_detail::set_y_limits;
using diffpatt_detail::shrink_to;
using diffpatt_detail::starts_with;

namespace {

// Strips blanks but not tabs. The result is a view into the caller's text and holds until that
// text changes.
std::string_view left_trimmed(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

bool number_word(std::string_view w, float& v) { return !w.empty() && diffpatt_detail::value_of(w, v); }

}  // namespace

// Reads one bank, the first found. The BANK line gives the number of points, the binning type and
// the data type; combinations that cannot be read are refused before allocation. Each data type
// then has its own layout, and whichever is used, the arrays end up with final abscissae and with
// variances in sigma, which the check of the abscissae and set_y_limits rely on.
void read_pattern_gsas(pattern_file& f, diffraction_pattern& pat) {
  init_err_diffpatt();
  pat.monitor = pat.t_sample = pat.t_set = 0;
  // The default; the branches for data in centidegrees change it to 2theta, and the range check at
  // the end goes by it.
  pat.scat_var = "TOF";
  std::string line;
  bool found = false;
  // The BANK line comes within the first 7 lines; comment lines ("#", as
  // current GSAS-II and APS exports write them) do not count.
  for (int counted = 0; counted < 7 && next_line(f, line, 80);) {
    if (f.next == 1) pat.title = line;
    // Tested before the line is counted, so BANK may itself be the seventh line that counts.
    if (starts_with(line, "BANK")) {
      found = true;
      break;
    }
    if (!starts_with(line, "#")) ++counted;
  }
  if (!found) {
    fail(" => Error in the input GSAS-file: BANK not found!");
    return;
  }
  const std::size_t bank_line = f.next;
  // Words after "BANK": in "BANK 1 2001 201 CONST 1000 5 0 0 STD", w[1] = 2001 is the number of
  // points, w[3] the binning type, w[4] to w[7] the coefficients and w[8] the data type. w[0] and
  // w[2] are not used.
  const std::vector<std::string> w = split_words(line.size() > 4 ? std::string_view(line).substr(4) : "");
  float npts_v = 0, coef[4] = {0, 0, 0, 0};
  if (w.size() < 4 || !number_word(w[1], npts_v)) {
    fail(" => Error in the input GSAS-file: wrong BANK line");
    return;
  }
  const std::string bintyp = u_case(w[3].substr(0, 8));
  // Coefficients missing from a short line stay 0; where a step is needed from them, the check
  // further down refuses that.
  for (std::size_t k = 4; k < 8 && k < w.size(); ++k) number_word(w[k], coef[k - 4]);
  std::string dtype = w.size() >= 9 ? u_case(w[8]) : std::string("STD");
  // A short BANK line may still end in its data type.
  if (w.size() < 9) {
    // With fewer than nine words the type has no fixed place. The last word is taken if it is a
    // known type; if it is a coefficient, STD stays.
    const std::string last = u_case(w.back());
    if (last == "ESD" || last == "ALT" || last == "FXY" || last == "FXYE" || last == "STD") dtype = last;
  }
  const bool cons = bintyp == "CONST" || bintyp == "CONS";
  const bool ralf = bintyp == "RALF";

  // Refuse what cannot be read before anything is allocated.
  if ((dtype == "STD" || dtype == "ESD") && !cons) {
    fail(" => Only BINTYP=CONST is allowed for ESD data");
    return;
  }
  // ALT can be read with either binning, but the two are scaled differently below. FXY and FXYE
  // write out their abscissae, so they have no such restriction.
  if (dtype == "ALT" && !cons && !ralf) {
    fail(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
    return;
  }
  if (dtype != "STD" && dtype != "ESD" && dtype != "ALT" && dtype != "FXY" && dtype != "FXYE") {
    fail(" => Unknown data type in the GSAS-file: ", dtype);
    return;
  }
  // From here on the number of points is fixed, and the item lists below may refer to the elements
  // of the allocated arrays.
  pat.npts = diffpatt_detail::point_count(npts_v);
  if (!diffpatt_detail::file_holds(f, pat.npts)) return;
  if (!diffpatt_detail::allocate_points(pat, " Error in Intensity file, check your instr parameter!")) return;
  const int n = pat.npts;
  const auto un = static_cast<std::size_t>(n);
  constexpr const char* msg_data = " => Error reading the data of the GSAS-file (truncated or not numbers)";

  const std::string at_bank = "the bank of line " + std::to_string(bank_line);
  // The points of a constant step are built from it: a step of zero or below
  // would run them down past zero.
  if ((dtype == "STD" || dtype == "ESD" || (dtype == "ALT" && cons)) && !(coef[1] > 0.0f)) {
    fail(" => Error in the input GSAS-file: ", at_bank, " gives a step of zero or below");
    return;
  }
  if (dtype == "STD" || dtype == "ESD") {
    pat.const_step = true;
    // The coefficients are in hundredths of a degree: 1000 and 5 mean a start at 10 degrees and a
    // step of 0.05, so 2001 points end at 110.
    pat.xmin = 0.01f * coef[0];
    pat.step = 0.01f * coef[1];
    pat.xmax = pat.xmin + static_cast<float>(n - 1) * pat.step;
    pat.scat_var = "2theta";  // centidegrees of 2theta
    std::vector<ritem> items;
    items.reserve(2 * un);
    if (dtype == "STD") {
      std::vector<int> counters(un, 0);
      // Counter number and intensity alternate in the file, so the items must alternate too. The
      // read fills counters and pat.y directly through them.
      for (std::size_t i = 0; i < un; ++i) {
        items.emplace_back(counters[i]);
        items.emplace_back(pat.y[i]);
      }
      // Ten pairs of 2 + 6 columns fill an 80-column line, which makes 20 items a line.
      if (read_fixed_block(f, "(10(i2,f6.0))", 20, items) != 0) {
        fail(msg_data);
        return;
      }
      for (std::size_t i = 0; i < un; ++i) {
        if (pat.y[i] <= 1.0e-5f) pat.y[i] = 1.0f;
        // Blank or zero counter numbers mean one counter, and the division below needs at least 1.
        if (counters[i] <= 0) counters[i] = 1;
        // An intensity averaged over n counters has the variance y / n: 400 from 4 counters gives
        // 100.
        pat.sigma[i] = pat.y[i] / static_cast<float>(counters[i]);
        pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
      }
    } else {
      for (std::size_t i = 0; i < un; ++i) {
        items.emplace_back(pat.y[i]);
        items.emplace_back(pat.sigma[i]);
      }
      // Ten fields a line are five points, intensity and deviation in turn.
      if (read_fixed_block(f, "(10f8.0)", 10, items) != 0) {
        fail(msg_data);
        return;
      }
      for (std::size_t i = 0; i < un; ++i) {
        pat.x[i] = pat.xmin + static_cast<float>(i) * pat.step;
        // The file gives deviations; the pattern keeps variances.
        pat.sigma[i] *= pat.sigma[i];
      }
    }
  } else if (dtype == "ALT") {
    std::vector<ritem> items;
    items.reserve(3 * un);
    for (std::size_t i = 0; i < un; ++i) {
      items.emplace_back(pat.x[i]);
      items.emplace_back(pat.y[i]);
      items.emplace_back(pat.sigma[i]);
    }
    // Four points of 8 + 7 + 5 columns fill a line of 80. As in Fortran, digits written without a
    // point get the decimals of the descriptor: 0012345 under f7.4 is 1.2345.
    if (read_fixed_block(f, "(4(f8.0,f7.4,f5.4))", 12, items) != 0) {
      fail(msg_data);
      return;
    }
    for (std::size_t i = 0; i < un; ++i) pat.x[i] /= 32.0f;
    if (ralf) {
      pat.const_step = false;
      // Turns the content of a channel into an intensity per unit of width, the width being the
      // distance to the next abscissa. The last channel has no next one, so the loop stops before
      // it and it is dropped afterwards.
      for (std::size_t i = 0; i + 1 < un; ++i) {
        const float d = pat.x[i + 1] - pat.x[i];
        // The width is a divisor, so two equal abscissae end the read.
        if (d == 0.0f) {
          fail(" => Error in the input GSAS-file: two equal abscissae in RALF data");
          return;
        }
        pat.y[i] = 1000.0f * pat.y[i] / d;
        // Intensity and deviation take the same factor, and squaring comes last. With a width of
        // 4, 0.2 and 0.01 become 50 and 2.5, so the variance is 6.25.
        const float s = 1000.0f * pat.sigma[i] / d;
        pat.sigma[i] = s * s;
      }
      shrink_to(pat, n - 1);
      // One channel has no width: the bank gives no point.
      if (pat.npts <= 0) {
        fail(" => Error in the input GSAS-file: the bank of line ", static_cast<int>(bank_line),
             " gives no point (RALF needs two channels)");
        return;
      }
      pat.xmin = coef[0] / 32.0f;
      pat.step = coef[1] / 32.0f;
      // Taken after the cut, so it is the abscissa of the last channel kept.
      pat.xmax = pat.npts > 0 ? pat.x[static_cast<std::size_t>(pat.npts - 1)] : pat.xmin;
    } else {
      pat.const_step = true;
      for (std::size_t i = 0; i < un; ++i) pat.sigma[i] *= pat.sigma[i];
      pat.xmin = coef[0];
      pat.step = coef[1];
      pat.xmax = pat.x[un - 1];
    }
  } else {
    // FXY and FXYE: one point per line, abscissa written out (centidegrees
    // with CONS/CONST binning, else time of flight).
    const bool esd = dtype == "FXYE";
    // Values per point: x, y and deviation for FXYE, x and y for FXY. They are read into one flat
    // array, where point i starts at per * i.
    const std::size_t per = esd ? 3 : 2;
    std::vector<float> v(per * un);
    if (diffpatt_detail::read_free_values(f, v) != 0) {
      fail(msg_data);
      return;
    }
    const float scale = cons ? 0.01f : 1.0f;
    for (std::size_t i = 0; i < un; ++i) {
      pat.x[i] = scale * v[per * i];
      pat.y[i] = v[per * i + 1];
      // FXY has no deviations, so counting statistics are used; the absolute value keeps the
      // variance from turning negative.
      pat.sigma[i] = esd ? v[per * i + 2] * v[per * i + 2] : std::fabs(pat.y[i]);
    }
    pat.xmin = pat.x[0];
    pat.xmax = pat.x[un - 1];
    if (cons) {
      pat.scat_var = "2theta";
      pat.const_step = true;
      pat.step = 0.01f * coef[1];
    } else {
      pat.const_step = false;
      // Without constant binning this is the mean step, and 0 for a single point, which has no
      // interval to divide by.
      pat.step = n > 1 ? (pat.xmax - pat.xmin) / static_cast<float>(n - 1) : 0.0f;
    }
  }
  // What the geometry allows: 2theta within -180 to 180 degrees, no negative
  // time of flight.
  const bool two_theta = pat.scat_var == "2theta";
  // Comes after the branches because only now are the abscissae in their final units. The message
  // counts points from 1.
  for (int i = 0; i < pat.npts; ++i) {
    const float x = pat.x[static_cast<std::size_t>(i)];
    if (two_theta ? (x < -180.0f || x > 180.0f) : x < 0.0f) {
      fail(" => Error in the input GSAS-file: point ", i + 1, " of ", at_bank,
           two_theta ? " lies outside 2theta -180 to 180 degrees" : " has a negative time of flight");
      // Leaves no points in the pattern that was refused.
      shrink_to(pat, 0);
      return;
    }
  }
  set_y_limits(pat);
}

// Reads the banks of one file into consecutive patterns, in two passes. The first counts lines to
// size the arrays, the second reads the header and then the points. Banks may end early, so the
// second pass has to keep track of whether the next BANK line has been read already.
void read_pattern_isis_m(pattern_file& f, std::span<diffraction_pattern> pats, int expected_patterns) {
  init_err_diffpatt();
  // Scale for intensities and deviations, in force unless a fac_y line in the header gives
  // another.
  float fac = 1000.0f;
  bool ralf = false;
  // Counting pass: lines after each BANK line, up to the next one.
  std::vector<int> counts;
  rewind_file(f);
  std::string line;
  while (next_line(f, line, 120)) {
    const std::string_view t = left_trimmed(line);
    // Comments and blank lines are counted too, so a count is an upper limit for the points of its
    // bank, not their number.
    if (starts_with(t, "BANK")) counts.push_back(0);
    else if (!counts.empty()) ++counts.back();
  }
  rewind_file(f);
  for (diffraction_pattern& p : pats) {
    p.const_step = false;
    p.monitor = p.t_sample = p.t_set = 0;
  }
  const int banks = static_cast<int>(counts.size());
  if (banks == 0) {
    fail(" Error in Intensity file: no BANK line in the ISIS file");
    return;
  }
  // More patterns may be expected than the file has banks, but not fewer. Together with the next
  // test this keeps the bank index inside pats.
  if (expected_patterns < 1 || expected_patterns < banks) {
    fail(" Error in Intensity file, wrong number of patterns !");
    return;
  }
  if (static_cast<std::size_t>(expected_patterns) > pats.size()) {
    fail(" Error in Intensity file, more patterns expected than records given !");
    return;
  }
  for (int k = 0; k < banks; ++k)
    if (counts[static_cast<std::size_t>(k)] > 0) allocate_diffraction_pattern(pats[static_cast<std::size_t>(k)], counts[static_cast<std::size_t>(k)]);

  // Header.
  text<80> title;
  bool first = true;
  std::size_t bank_line = 0;  // the line of the BANK line of the bank being read
  while (next_line(f, line, 120)) {
    if (first) title = line;
    first = false;
    const std::string_view t = left_trimmed(line);
    if (starts_with(t, "BANK")) {
      // Read from the first BANK line and applied to the whole file.
      ralf = t.find("RALF") != std::string_view::npos;
      bank_line = f.next;
      break;
    }
    const std::size_t k = line.find("fac_y");
    if (k != std::string::npos) {
      float v[1] = {0};
      if (read_text_values(std::string_view(line).substr(k + 5), v)) fac = v[0];
    }
  }

  bool at_bank_start = true;  // the BANK line of the next bank was just read
  for (int k = 0; k < banks; ++k) {
    diffraction_pattern& p = pats[static_cast<std::size_t>(k)];
    p.title = title;
    // The previous bank may have stopped at a blank line, a line of zeros or its limit. The rest
    // of it is then passed over up to the next BANK line.
    if (!at_bank_start) {
      while (next_line(f, line, 132) && !starts_with(left_trimmed(line), "BANK")) {
      }
      bank_line = f.next;
    }
    at_bank_start = false;
    const int cap = std::min<int>(counts[static_cast<std::size_t>(k)], static_cast<int>(p.y.size()));
    int n = 0, steps = 0;
    double step_sum = 0, var_sum = 0;
    // Held apart from bank_line, because the messages below must still name the line of the
    // present bank even when the next BANK line has been read.
    std::size_t next_bank_line = bank_line;
    while (n < cap && next_line(f, line, 132)) {
      const std::string_view t = left_trimmed(line);
      if (starts_with(t, "BANK")) {
        at_bank_start = true;
        next_bank_line = f.next;
        break;
      }
      if (starts_with(t, "!") || starts_with(t, "#")) continue;
      if (trim_right(t).empty()) {
        // A blank line ends a RALF bank; in other banks it is passed over.
        if (ralf) break;
        continue;
      }
      float v[3] = {0, 0, 0};
      if (!read_text_values(t, v)) {
        fail(" Error reading an ISIS profile DATA file");
        return;
      }
      // A line of zeros marks the end of the bank.
      if (std::fabs(v[0]) < 0.1f && v[1] < 0.1f && v[2] < 0.1f) break;
      const auto i = static_cast<std::size_t>(n);
      p.x[i] = v[0];
      p.y[i] = fac * v[1];
      // With fac = 1000, a deviation of 0.01 becomes 10 and its variance 100.
      const float s = fac * v[2];
      p.sigma[i] = s * s;
      // Summed ahead of the replacements below, so that a bank without deviations can still be
      // recognised at the end.
      var_sum += p.sigma[i];
      if (p.sigma[i] < 0.1f) p.sigma[i] = fac;
      if (p.y[i] < 0.1f) {
        p.y[i] = 0.1f;
        p.sigma[i] = fac;
      }
      if (n > 0) {
        step_sum += p.x[i] - p.x[i - 1];
        ++steps;
      }
      ++n;
    }
    if (ralf && n > 0) {
      for (int j = 0; j < steps; ++j) {
        const auto u = static_cast<std::size_t>(j);
        // As for GSAS RALF data, contents become intensities per width: with a width of 4, y = 500
        // becomes 125 and the variance 100 becomes 100 / 16 = 6.25.
        const float d = p.x[u + 1] - p.x[u];
        if (d == 0.0f) {
          fail(" Error reading an ISIS profile DATA file");
          return;
        }
        p.y[u] /= d;
        p.sigma[u] /= d * d;
      }
      // The last channel has no next abscissa and so no width; it is dropped.
      --n;
      --steps;
    }
    if (n < 0) n = 0;
    // A RALF bank of one channel has no width: it gives no point.
    if (ralf && n == 0 && counts[static_cast<std::size_t>(k)] > 0) {
      fail(" Error in Intensity file: the bank of line ", static_cast<int>(bank_line),
           " gives no point (RALF needs two channels)");
      return;
    }
    // A bank without a point would be shown as an empty frame.
    if (n == 0) {
      fail(" Error in Intensity file: the bank of line ", static_cast<int>(bank_line), " holds no point");
      return;
    }
    // Moved on only now that the messages of this bank are behind.
    bank_line = next_bank_line;
    shrink_to(p, n);
    if (n > 0) {
      p.xmin = p.x[0];
      p.xmax = p.x[static_cast<std::size_t>(n - 1)];
      p.step = steps > 0 ? static_cast<float>(step_sum / steps) : 0.0f;
      // The bank gave no deviations, so the variance is the intensity.
      if (var_sum < 0.1)
        for (int i = 0; i < n; ++i) p.sigma[static_cast<std::size_t>(i)] = p.y[static_cast<std::size_t>(i)];
    }
    set_y_limits(p);
  }
}
