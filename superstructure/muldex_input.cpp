// Muldex's input file (the fixed layout that the plotters write) and the
// header of the result file.
#include <cmath>
#include <string>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/units.h"
#include "superstructure/muldex.h"
#include "superstructure/zandrel_var.h"
#include "text/crystal_types.h"
#include "text/string_utilities.h"

namespace supercell_var {

namespace {

constexpr float deg_to_rad = 0.017453292f;

using window_module::mess;
using window_module::mess_lines;

// The reading state of one file: its unit and the number of the last line read.
struct reader {
  // The number of the last line taken from the unit. Every read must go through `next` or adjust
  // it by hand, since the messages quote it to the user.
  int unit = 0;
  int line_no = 0;
  std::string line;
  std::string file;

  // Refills `line` with the next line that is not a comment. At the end of the file it returns
  // false and `line` keeps the previous text, so callers must test the result before they parse.
  bool next() {
    bool ok = false;
    get_texte(unit, line, ok, line_no);
    return ok;
  }
};

// The message of a line whose numbers cannot be read, naming it; the run ends.
bool unreadable(const reader& r, std::string_view what) {
  // Shows what was being read, then the line number, file name and text at fault. The constant
  // false result lets `input_data` report and end in one return statement.
  mess(std::string(what));
  mess(" => Line " + std::to_string(r.line_no) + " of " + r.file + " cannot be read: " +
       std::string(trim_right(r.line)));
  return false;
}

// Parses the current line into the variables that the items stand for, so a successful call has
// already filled the fields of `input`. Any status other than ok counts as failure; whether that
// ends the run is left to the caller.
bool read_items(const reader& r, std::span<const ritem> items) {
  return read_list(r.line, nullptr, items) == list_status::ok;
}

void out(int unit, const std::string& s) { unit_write(unit, s); }

}  // namespace

// Cuts each line to 120 characters before it strips leading blanks and tabs, so indentation counts
// towards the limit. Comment lines are skipped but still counted, which keeps `line_no` equal to
// the line's place in the file. A blank line is not skipped: it comes back as an empty string with
// ok true. At the end of the file `line` is left unchanged.
void get_texte(int unit, std::string& line, bool& ok, int& line_no) {
  ok = false;
  std::string raw;
  while (unit_read_line(unit, raw)) {
    ++line_no;
    if (raw.size() > 120) raw.resize(120);
    std::string_view left = raw;
    while (!left.empty() && (left.front() == ' ' || left.front() == '\t')) left.remove_prefix(1);
    if (!left.empty() && left.front() == '!') continue;
    line.assign(left);
    ok = true;
    return;
  }
}

// Takes the lines in a fixed order, where the codes on the second line decide how later ones are
// read. Each required line is checked before the next is taken, and a failure shows its message
// and returns false at once, leaving `input` partly filled. The result file is written in stages
// along the way, so a false return can leave its first part already written.
bool input_data(int in_unit, int out_unit) {
  // `in` is a reference to the module's record, which is reset here so that no value of an earlier
  // run in the same process survives, such as `limits` or the default k ranges.
  muldex_input& in = input;
  in = muldex_input{};
  reader r;
  r.unit = in_unit;
  r.file = unit_path(in_unit);
  {
    // Keeps only the file name for the messages, accepting either separator: "jobs/a.sat" becomes
    // "a.sat". A path without a separator stays as it is.
    const std::size_t cut = r.file.find_last_of("/\\");
    if (cut != std::string::npos) r.file = r.file.substr(cut + 1);
  }
  std::string title;
  // The title is read directly rather than through `next`, so a first line that begins with "!" is
  // kept as the title instead of being skipped as a comment. This is also why the line count is
  // set to 1 by hand below.
  if (!unit_read_line(in_unit, title)) {
    mess(" => Error reading the title: the file " + r.file + " is empty");
    return false;
  }
  r.line_no = 1;
  in.title = title;

  // Step 1: the counts and codes.
  static const char* const counts_msg = " => Error reading NOBS, Nsol, Idat, Ind & Kvt";
  if (!r.next()) {
    mess(counts_msg);
    return false;
  }
  {
    const ritem items[] = {in.nobser, in.tol, in.nsol, in.idat, in.ind, in.k_vt};
    if (!read_items(r, items)) return unreadable(r, counts_msg);
  }
  // The finite test is needed besides the sign test because a NaN compares false with 0 and would
  // pass. Zero is accepted.
  if (!std::isfinite(in.tol) || in.tol < 0) {
    mess(counts_msg);
    mess(" => Line " + std::to_string(r.line_no) + " of " + r.file + ": the tolerance must be a number, 0 or more");
    return false;
  }
  // Must come before the positions are read: the count bounds the loops that index arrays of
  // `max_obs` elements.
  if (in.nobser > max_obs) {
    mess(ffmt("(A,I2)", " => Too many lines!, the maximum is: ", max_obs));
    return false;
  }
  if (in.nobser < 1 || in.nsol < 1) {
    mess(counts_msg);
    mess(" => Line " + std::to_string(r.line_no) + " of " + r.file +
         ": the number of observations and of solutions must be at least 1");
    return false;
  }
  if (in.idat != 1 && in.idat != 2) {
    mess(counts_msg);
    mess(" => Line " + std::to_string(r.line_no) + " of " + r.file +
         ": Idat must be 1 (2theta in degrees) or 2 (d* in 1/angstroms)");
    return false;
  }
  // The limit applies to the k search alone; a supercell search may ask for more solutions.
  if (in.k_vt == 1 && in.nsol > zandrel_var::max_nsol) {
    mess(counts_msg);
    mess(" => Line " + std::to_string(r.line_no) + " of " + r.file +
         ": the number of solutions of the k search is at most 6000");
    return false;
  }

  // Step 2: the basic cell and the wavelength.
  static const char* const cell_msg = " => Error reading cell parameters & Wavelength";
  if (!r.next()) {
    mess(cell_msg);
    return false;
  }
  {
    auto& c = in.cell;
    const ritem items[] = {c[0], c[1], c[2], c[3], c[4], c[5], in.wavelength};
    if (!read_items(r, items)) return unreadable(r, cell_msg);
    // Written as "is above zero" so that a NaN, for which the comparison is false, is refused as
    // well. The wavelength is a divisor in the conversion of the positions.
    bool positive = in.wavelength > 0;
    for (float v : c) positive = positive && v > 0;
    if (!positive) {
      mess(cell_msg);
      mess(" => Line " + std::to_string(r.line_no) + " of " + r.file +
           ": cell parameters and wavelength must be positive");
      return false;
    }
    // Positive values alone do not make a cell: angles of 120, 120 and 120 degrees put the three
    // axes in one plane, and 30, 30 and 90 cannot close at all.
    if (!cell_has_volume(c)) {
      mess(cell_msg);
      mess(" => Line " + std::to_string(r.line_no) + " of " + r.file +
           ": the cell has no volume (angles between 0 and 180 degrees, not in a plane)");
      return false;
    }
  }

  // Step 3: the positions.
  static const char* const list_msg = " => Error reading list of input data (2theta/ d*)";
  // The tolerance in radians of 2theta, used only when the positions are angles; with d* input the
  // tolerance is already in 1/A.
  const float tol_r = in.tol * deg_to_rad;
  for (int i = 0; i < in.nobser; ++i) {
    if (!r.next()) {
      mess(list_msg);
      return false;
    }
    float x = 0;
    const ritem items[] = {x};
    if (!read_items(r, items)) return unreadable(r, list_msg);
    const auto u = static_cast<std::size_t>(i);
    if (in.idat == 1) {
      // The positions are 2theta, so half the angle enters d* = 2 sin(theta)/lambda. The error is
      // the derivative of d* by 2theta, cos(theta)/lambda, times the tolerance. For 2theta = 60,
      // wavelength 1.5 and tolerance 0.05 degrees, d* is 0.6667 and the error about 0.0005. The
      // same angular tolerance therefore gives a smaller d* error at higher angles.
      const float theta = 0.5f * x * deg_to_rad;
      in.tth[u] = x;
      in.dstar[u] = 2.0f * std::sin(theta) / in.wavelength;
      in.err[u] = tol_r * std::cos(theta) / in.wavelength;
    } else if (in.idat == 2) {
      in.dstar[u] = x;
      in.err[u] = in.tol;
      // The inverse conversion, for the result table: d* = 0.6667 at wavelength 1.5 gives
      // asin(0.5) = 30 degrees, so 2theta = 60. A product above 2 has no arcsine and gives NaN
      // here; the check that follows ends the run in that case.
      in.tth[u] = 2.0f * std::asin(in.wavelength * x / 2.0f) * 57.29578f;
    }
    // A position must give a d* the wavelength reaches: 0 < 2theta < 180.
    const bool reached = in.idat == 1 ? x > 0.0f && x < 180.0f : x > 0.0f && in.wavelength * x < 2.0f;
    // A NaN position fails these comparisons too. Past this point every accepted d* comes from a
    // position above zero, which the division by `dstar` in the expected R-factor relies on.
    if (!reached) {
      mess(list_msg);
      mess(" => Line " + std::to_string(r.line_no) + " of " + r.file + ": the position " +
           std::string(trim_both(r.line)) + " lies outside 0 < 2theta < 180 degrees");
      return false;
    }
  }
  {
    float sum = 0;
    // Sums the relative errors, the R-factor in percent reached when each line is off by its full
    // tolerance. Two lines with d* 0.5 and 0.25 and error 0.001 give 100 x (0.002 + 0.004) = 0.6.
    for (int i = 0; i < in.nobser; ++i) sum += in.err[static_cast<std::size_t>(i)] / in.dstar[static_cast<std::size_t>(i)];
    in.r_expected = 100.0f * sum;
  }

  // Steps 4 to 6 of the supercell search.
  if (in.k_vt == 0) {
    static const char* const max_msg = " => IaMax, IbMax & IcMax";
    if (!r.next()) {
      mess(max_msg);
      return false;
    }
    const ritem items[] = {in.iamax, in.ibmax, in.icmax};
    if (!read_items(r, items)) return unreadable(r, max_msg);
    in.ntrials = 1;
    // From here on the lines are optional: a missing or unreadable one shows no message and does
    // not end the run, but sets the number of trials to 1.
    if (r.next()) {
      const ritem t[] = {in.ntrials, in.csystem};
      if (!read_items(r, t)) in.ntrials = 1;
      if (r.next()) {
        std::array<float, 6> d{};
        const ritem ds[] = {d[0], d[1], d[2], d[3], d[4], d[5]};
        // Trials need ranges to draw from, so without six readable numbers `limits` stays false
        // and one trial is left.
        if (read_items(r, ds)) {
          in.limits = true;
          for (std::size_t j = 0; j < 6; ++j) {
            // The six numbers are half-widths around the basic cell: a = 5.0 with 0.1 gives the
            // range 4.9 to 5.1.
            in.lower[j] = in.cell[j] - d[j];
            in.upper[j] = in.cell[j] + d[j];
          }
        } else {
          in.ntrials = 1;
        }
      } else {
        in.ntrials = 1;
      }
    }
  }

  // The header of the result file.
  std::string h = "\n\n";
  h += "   *********************************************\n";
  h += "   *            PROGRAM MULDEX              *\n";
  h += "   *********************************************\n";
  h += "\n";
  h += " => Title: " + std::string(in.title.view()) + "\n";
  if (in.idat == 1)
    h += ffmt("(A,I5,/,A,F8.4)", " => NO. of observations:", in.nobser, " => Angular tolerance (degrees 2theta):",
              in.tol);
  else
    h += ffmt("(A,I5,/,A,F8.6)", " => NO. of observations:", in.nobser,
              " => Tolerance in 1/d=2sin(theta)/Lambda (1/angstroms):", in.err[0]);
  h += ffmt("(A,/,3(A,F10.4),/,3(A,F10.4),/,A,F8.5,/)", " => Cell parameters & Lambda:", "              a=",
            in.cell[0], "    b=", in.cell[1], "      c=", in.cell[2], "          alpha=", in.cell[3], " beta=",
            in.cell[4], "  gamma=", in.cell[5], "     Wavelength=", in.wavelength);
  h += ffmt("(/,A,I2)", " => Number of solutions to be retained: ", in.nsol);
  h += " => Input superstructure reflections:\n";
  h += ffmt("(/,A)", "    2*Theta      Dstar      Error");
  for (int i = 0; i < in.nobser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    h += ffmt("(5X,F6.2,2(5X,F6.4),I5)", in.tth[u], in.dstar[u], in.err[u], i + 1);
  }
  h += ffmt("(/,A)", " => The R_factor used below is defined as:");
  h += "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n";
  h += ffmt("(A,I3,A)", "    (where the sum is extended to", in.nobser, " terms)");
  // Kept in a string because the same line goes to both the result file and the window.
  const std::string expected = ffmt("(A,F6.4)", " => The expected maximum R-factor for a solution is: ", in.r_expected);
  h += expected;
  mess("");
  mess_lines(expected);
  if (in.k_vt == 0) {
    h += ffmt("(/,A,3(I2,A),/)", " => Maximum cell:", in.iamax, "a x", in.ibmax, "b x", in.icmax, "c");
    h += " => The Figure of Merit is defined as:  \n";
    h += "    F.O.M.  = 100/(R_factor x NRef)\n";
    h += ffmt("(A,/)", "    (where NRef is the total number of generated reflections)");
  }
  // Written before the k search lines are read, so the header is in the result file even if one of
  // those lines then fails. Clearing `h` after each write keeps text from being written twice.
  out(out_unit, h);
  h.clear();

  if (in.k_vt == 1) {
    static const char* const lat_msg = " => Error reading lattice and harmonic index";
    if (!r.next()) {
      mess(lat_msg);
      return false;
    }
    {
      const ritem items[] = {in.lattice_type, in.harmonics};
      if (!read_items(r, items)) return unreadable(r, lat_msg);
    }
    h += ffmt("(/,2(A,I2))", " => Lattice = ", in.lattice_type, " => Harmonic index = ", in.harmonics);
    static const char* const lattice_names[] = {
        " => Primitive lattice",  " => Rhombohedral lattice on hexagonal indices", " => F-Centered lattice",
        " => I-Centered lattice", " => C-Centered lattice", " => A-Centered lattice", " => B-Centered lattice"};
    // The codes count from 1 and the table from 0. A code outside 1 to 7 is not refused here; it
    // only gets no name line.
    if (in.lattice_type >= 1 && in.lattice_type <= 7) h += std::string(lattice_names[in.lattice_type - 1]) + "\n";
    out(out_unit, h);
    h.clear();
    static const char* const cond_msg = " => Error reading conditions on k-vector search";
    if (!r.next()) {
      mess(cond_msg);
      return false;
    }
    {
      auto& c = in.conditions;
      const ritem items[] = {c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]};
      if (!read_items(r, items)) return unreadable(r, cond_msg);
    }
    // The last condition is the flag for explicit ranges. When it is 0 the next two lines must not
    // be in the file, as the following line is taken as R-max; the ranges then keep their default
    // of 0 to 1 and `ndiv` stays 0.
    if (in.conditions[7] != 0) {
      static const char* const range_msg = " => Error reading k-vector ranges";
      if (!r.next()) {
        mess(range_msg);
        return false;
      }
      {
        auto& k = in.k_range;
        const ritem items[] = {k[0], k[1], k[2], k[3], k[4], k[5]};
        if (!read_items(r, items)) return unreadable(r, range_msg);
      }
      static const char* const div_msg = " => Error reading number of divisions of k-vector ranges";
      if (!r.next()) {
        mess(div_msg);
        return false;
      }
      {
        const ritem items[] = {in.ndiv[0], in.ndiv[1], in.ndiv[2]};
        if (!read_items(r, items)) return unreadable(r, div_msg);
      }
      h += ffmt("(/,A)", " => Propagation vector to be searched between:");
      h += ffmt("(A,2F8.4,A)", "     (Kxmin, Kxmax) =  (", in.k_range[0], in.k_range[1], ")");
      h += ffmt("(A,2F8.4,A)", "     (Kymin, Kymax) =  (", in.k_range[2], in.k_range[3], ")");
      h += ffmt("(A,2F8.4,A)", "     (Kzmin, Kzmax) =  (", in.k_range[4], in.k_range[5], ")");
      h += "\n";
    }
    const auto& c = in.conditions;
    static const char* const axes[] = {" => Propagation vector : // A*", " => Propagation vector : // B*",
                                       " => Propagation vector : // C*"};
    // The test guards the table index; another axis code prints no line.
    if (c[0] >= 1 && c[0] <= 3) h += ffmt("(/,A)", axes[c[0] - 1]);
    if (c[1] == 1) h += ffmt("(/,A)", " => Propagation vector : Components X & Y equal");
    if (c[3] == 1) h += ffmt("(/,A)", " => Propagation vector : Components Y & Z equal");
    if (c[5] == 1) h += ffmt("(/,A)", " => Propagation vector : Components X & Z equal");
    if (c[4] == 1) h += ffmt("(/,A)", " => Propagation vector : Component X zero ");
    if (c[6] == 1) h += ffmt("(/,A)", " => Propagation vector : Component Y zero ");
    if (c[2] == 1) h += ffmt("(/,A)", " => Propagation vector : Component Z zero ");
    out(out_unit, h);
    h.clear();
    static const char* const radmis_msg = " => Error reading R-max to output solutions";
    if (!r.next()) {
      mess(radmis_msg);
      return false;
    }
    const ritem items[] = {in.r_admis};
    if (!read_items(r, items)) return unreadable(r, radmis_msg);
  }

  out(out_unit, ffmt("(/,A,/)", " => Writing partial results ..."));
  mess("");
  mess(" => Writing partial results ...");
  mess("");

  in.smax = 0;
  for (int i = 0; i < in.nobser; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // The reach in d* is the largest value of d* plus ten errors, taken over all lines because the
    // errors differ and the list need not be sorted. With 0.500 and error 0.002 against 0.510 and
    // error 0.0005, the first gives 0.520 and sets the limit, although its d* is smaller.
    in.smax = std::max(in.smax, in.dstar[u] + 10.0f * in.err[u]);
  }
  return true;
}

}  // namespace supercell_var
