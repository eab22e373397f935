// Zandrel's keyword input file and the header of its listing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "superstructure/zandrel_var.h"
#include "text/string_utilities.h"

namespace zandrel_var {

namespace {

// Multiplying by this turns degrees into radians; dividing by it, as convert does after asin,
// turns radians back into degrees.
constexpr float deg_to_rad = 0.017453292f;

void console(const std::string& s) { unit_write(unit_stdout, s); }

// Reads the first n reals of a value text (blanks or commas between them).
bool reals(std::string_view text, float* v, int n) {
  // True means the list reader reported ok for the n values asked for; any other status counts as
  // a failed read, on which read_inputfile gives up the input.
  return read_list_reals(text, std::span<float>(v, static_cast<std::size_t>(n))) == list_status::ok;
}
bool ints(std::string_view text, int* v, int n) {
  return read_list_ints(text, std::span<int>(v, static_cast<std::size_t>(n))) == list_status::ok;
}

// The fields of a keyword line's value, as blanks or commas separate them.
int number_fields(std::string_view text) {
  // This counts fields without asking whether they are numbers: "1.54,0.3" gives 2 and a bare
  // keyword gives 0. CWTOL, TOFTOL and NSOL use it to tell a value left out from one that does not
  // read.
  std::string t(text);
  std::replace_if(t.begin(), t.end(), [](char c) { return c == ',' || c == '\t'; }, ' ');
  return static_cast<int>(split_words(t).size());
}

// What the numbers of a position list stand for. The dstar and d kinds carry no instrument scale,
// so convert looks at the cw switch to work out their 2theta or TOF.
enum class list_kind { two_theta, dstar, d, tof };

// Converts one position with the settings in force.
void convert(list_kind kind, float value, int i) {
  // The wavelength, DTT1, tolerance and cw switch are taken as they stand when the list is read. A
  // CWTOL or TOFTOL line therefore has to come before the list: positions already converted are
  // not worked out again.
  search_input& in = input;
  const float lam = in.wavelength;
  const float tol_r = in.tolerance * deg_to_rad;
  float ds = 0, x = 0, e = 0;
  switch (kind) {
    // D* is 2 sin(theta) / lambda, and its error is the 2theta tolerance in radians times the
    // slope cos(theta) / lambda. With lambda 1.54 and tolerance 0.3, a position of 30 has theta
    // 15, which gives D* 0.3361 and error 0.0033.
    case list_kind::two_theta: {
      const float theta = 0.5f * value * deg_to_rad;
      ds = 2.0f * std::sin(theta) / lam;
      x = value;
      e = tol_r * std::cos(theta) / lam;
      break;
    }
    case list_kind::dstar:
    case list_kind::d:
      ds = kind == list_kind::dstar ? value : 1.0f / value;
      if (in.cw) {
        x = 2.0f * std::asin(lam * ds / 2.0f) / deg_to_rad;
        // Here lam * ds is 2 sin(theta), so the root is 2 cos(theta) and the error equals that of
        // the two_theta case. When lam * ds exceeds 2 no angle exists: the root is NaN, and the
        // check of the observations in read_inputfile refuses it.
        e = tol_r * std::sqrt(4.0f - (lam * ds) * (lam * ds)) / (2.0f * lam);
      } else {
        x = kind == list_kind::dstar ? in.dtt1 / ds : in.dtt1 * value;
        // The same error as in the tof case, written with D*: since TOF is dtt1 / ds, dtt1 / TOF^2
        // becomes ds^2 / dtt1.
        e = in.tolerance * ds * ds / in.dtt1;
      }
      break;
    case list_kind::tof:
      // TOF is dtt1 * d, so D* is dtt1 / TOF and a tolerance in time scales by dtt1 / TOF^2. With
      // dtt1 5000 and tolerance 20, a TOF of 10000 gives D* 0.5 and error 0.001.
      ds = in.dtt1 / value;
      x = value;
      e = in.tolerance * in.dtt1 / (value * value);
      break;
  }
  // The index is not checked here; read_inputfile has already held the count to max_obs. raw_obs
  // keeps the number as read, while x_obs holds the 2theta or TOF that the listing prints.
  in.dstar_obs[static_cast<std::size_t>(i)] = ds;
  in.raw_obs[static_cast<std::size_t>(i)] = value;
  in.x_obs[static_cast<std::size_t>(i)] = x;
  in.err[static_cast<std::size_t>(i)] = e;
}

// Needs the complete input: it prints r_expected and the converted observations, so read_inputfile
// calls it last, after its checks and sums.
std::string header_text() {
  const search_input& in = input;
  std::string h;
  h += "\n\n";
  h += "   *********************************************\n";
  h += "   *            PROGRAM ZANDREL               *\n";
  h += "   *********************************************\n";
  h += "\n";
  h += " => Title: " + std::string(in.title.view()) + "\n";
  h += ffmt("(A,I5)", " => NO. of observations:", in.n_obs);
  if (in.cw)
    h += ffmt("(A,F8.4)", " => Angular tolerance (degrees 2theta):", in.tolerance);
  else
    h += ffmt("(A,F12.4)", " => TOF tolerance (micro-seconds):", in.tolerance);
  h += ffmt("(A,/,3(A,F10.4),/,3(A,F10.4))", " => Cell parameters", "              a=", in.cell[0], "    b=",
            in.cell[1], "      c=", in.cell[2], "          alpha=", in.cell[3], " beta=", in.cell[4], "  gamma=",
            in.cell[5]);
  if (in.cw)
    h += ffmt("(A,F8.5)", "     Wavelength=", in.wavelength);
  else
    h += ffmt("(A,F12.3)", "     TOF = dtt1 * d,  dtt1=", in.dtt1);
  h += ffmt("(/,A,I2)", " => Number of solutions to be retained: ", in.nsol);
  h += " => Input superstructure reflections:\n";
  if (in.cw)
    h += ffmt("(/,A)", "     2*Theta      Dstar      Error(Dstar)");
  else
    h += ffmt("(/,A)", "             TOF       Dstar      Error(Dstar)");
  for (int i = 0; i < in.n_obs; ++i) {
    const auto u = static_cast<std::size_t>(i);
    h += ffmt(in.cw ? "(5X,F7.3,2(5X,F6.4),I5)" : "(5X,F12.3,2(5X,F6.4),I5)", in.x_obs[u], in.dstar_obs[u], in.err[u],
              i + 1);
  }
  h += ffmt("(/,A)", " => The R_factor used below is defined as:");
  h += "    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]    S=2sin(Theta)/Lambda=1/d\n";
  h += ffmt("(A,I3,A)", "    (where the sum is extended to", in.n_obs, " terms)");
  h += ffmt("(A,F10.4)", " => The expected maximum R-factor for a solution is: ", in.r_expected);
  h += ffmt("(/,2(A,I2))", " => Lattice = ", in.lattice, " => Harmonic index = ", in.harmonic);
  static const char* const lattice_names[] = {
      " => Primitive lattice",  " => Rhombohedral lattice on hexagonal indices", " => F-Centered lattice",
      " => I-Centered lattice", " => C-Centered lattice", " => A-Centered lattice", " => B-Centered lattice"};
  // lattice counts from 1 in the order of the letters "PRFICAB" of the SPGR record, and this table
  // has to keep that order: F is 3 and takes the third name.
  h += std::string(lattice_names[in.lattice - 1]) + "\n";
  if (!in.k_commensurate) {
    h += ffmt("(/,A)", " => Propagation vector to be searched between:");
    h += ffmt("(A,2F8.4,A)", "     (Kxmin, Kxmax) =  (", in.k_range[0], in.k_range[1], ")");
    h += ffmt("(A,2F8.4,A)", "     (Kymin, Kymax) =  (", in.k_range[2], in.k_range[3], ")");
    h += ffmt("(A,2F8.4,A)", "     (Kzmin, Kzmax) =  (", in.k_range[4], in.k_range[5], ")");
    h += "\n";
  }
  h += ffmt("(/,A,/)", " => Writing partial results ...");
  return h;
}

}  // namespace

namespace {
int fault_line = 0;   // the line of the input's fault, 0 when it has none
int passed_over = 0;  // lines of an unknown keyword, said and passed over

// The whole word must match, in capitals, so the caller passes a key cut from the upper-cased
// line. A new keyword has to be added here as well as to the chain in read_inputfile, or its lines
// are passed over with a warning.
bool is_keyword(std::string_view key) {
  // Q_LIST is the plotter's list in Q, which the search does not read.
  static constexpr std::string_view known[] = {"TITLE",     "SPGR",        "CELL",           "CWTOL",
                                               "TOFTOL",    "NSOL",        "HARMONIC",       "K_COMMENSURATE",
                                               "LONG-OUTPUT", "SHORT-OUTPUT", "NO-OUTPUT",   "K_RANGE",
                                               "K_DIV",     "2THETA_LIST", "D*_LIST",        "D_LIST",
                                               "TOF_LIST",  "Q_LIST"};
  return std::find(std::begin(known), std::end(known), key) != std::end(known);
}
}  // namespace

// Meaningful after read_inputfile has returned false; 0 then means a fault that belongs to no
// single line, such as a missing file or no CELL record.
int input_fault_line() { return fault_line; }
int input_lines_passed_over() { return passed_over; }

bool read_inputfile(const std::string& input_file, std::string& header) {
  search_input& in = input;
  // Both counters outlive a call, so they are cleared before the first return; otherwise a second
  // input would report the lines of the one before.
  fault_line = 0;
  passed_over = 0;
  // A folder, a FIFO or a device is told for what it is, never opened (a
  // FIFO would hold the open up).
  if (const std::string what = describe_non_regular_file(normal_path(input_file)); !what.empty()) {
    console(" => " + std::string(trim_right(input_file)) + " is " + what + ", not a file\n");
    return false;
  }
  int nlines = 0;
  // The count is 0 for a missing file and for an empty one alike, so the name is looked up again
  // below to choose the message.
  number_lines(input_file, nlines);
  if (nlines == 0) {
    if (!find_file_any_case(normal_path(input_file)))  // found as number_lines finds it
      console(" => Warning! ... File not found! \n");
    else
      console(" => The file " + std::string(trim_right(input_file)) + " contains nothing \n");
    return false;
  }
  std::vector<text<132>> lines(static_cast<std::size_t>(nlines));
  reading_lines(input_file, nlines, lines);

  in = search_input{};
  // CELL and one position list are the records that must be present; the flags are tested after
  // the loop because the records may come in any order around them.
  bool have_cell = false, have_list = false;
  // The lines of the records whose values are checked once all are read.
  int cell_line = 0, tolerance_line = 0, list_line = 0, range_line = 0, div_line = 0;
  const std::string file_name(trim_right(input_file));
  for (std::size_t n = 0; n < lines.size(); ++n) {
    // A tab is a blank between words.
    std::string spaced(lines[n].view());
    std::replace(spaced.begin(), spaced.end(), '\t', ' ');
    // Keywords match in any case because the whole line is put in capitals, which also means that
    // the title is kept and listed in capitals.
    const std::string line(trim_both(u_case(spaced)));
    const std::string at_line = " (line " + std::to_string(n + 1) + ")";
    fault_line = static_cast<int>(n + 1);  // the line a refusal in this loop names
    // The key ends at the first blank and the rest is the value: "CWTOL 1.54 0.3" gives "CWTOL"
    // and "1.54 0.3". A keyword standing alone gets an empty value.
    const std::size_t blank = line.find(' ');
    const std::string key = line.substr(0, blank);
    const std::string value = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    // A line that starts with a letter and whose word is no keyword of the
    // file (a misspelt CWTOL would leave the defaults in force) is passed
    // over, but said; comments, blank lines and the number lines of a list
    // (a Q list's too, which the search does not read) are not.
    if (!key.empty() && std::isalpha(static_cast<unsigned char>(key[0])) != 0 && !is_keyword(key)) {
      console(" => Warning: " +
              unknown_keyword_text(file_name, static_cast<int>(n + 1), trim_both(lines[n].view())) + "\n");
      ++passed_over;
      continue;
    }

    if (key == "TITLE") {
      in.title = value;
    } else if (key == "SPGR") {
      // Just the first letter of the symbol counts: "F M -3 M" finds F at index 2 and sets lattice
      // 3, the number lattice_allows switches on. An empty value or another letter leaves the
      // lattice as it was.
      const std::string_view s = trim_both(value);
      const std::string_view letters = "PRFICAB";
      const std::size_t at = s.empty() ? std::string_view::npos : letters.find(s[0]);
      if (at != std::string_view::npos) in.lattice = static_cast<int>(at) + 1;
    } else if (key == "CELL") {
      if (!reals(value, in.cell.data(), 6)) {
        console(" => Error reading the cell parameters" + at_line + "\n");
        return false;
      }
      have_cell = true;
      // The ranges of the values are tested after the loop, so the line is kept for that message.
      // A second CELL record replaces the first, and its line too.
      cell_line = static_cast<int>(n + 1);
    } else if (key == "CWTOL" || key == "TOFTOL") {
      const bool cw = key == "CWTOL";
      // The first number alone gives the default tolerance; a number that
      // does not read is an error, never the defaults.
      float v[2];
      // Fields past the second are ignored, and the reader is asked for no more numbers than are
      // there, so a lone wavelength or DTT1 is not taken for a failed read.
      const int given = std::min(number_fields(value), 2);
      if (given == 0 || !reals(value, v, given)) {
        console(std::string(" => Error reading the ") + (cw ? "wavelength" : "constant DTT1") + " and tolerance (" +
                key + ")" + at_line + "\n");
        return false;
      }
      (cw ? in.wavelength : in.dtt1) = v[0];
      // "CWTOL 1.5406" sets the tolerance to 0.3 degrees of 2theta, and "TOFTOL 5000 15" sets 15
      // microseconds instead of the default 20. cw and tof are switched as a pair, so the last of
      // these records decides the mode.
      in.tolerance = given == 2 ? v[1] : cw ? 0.3f : 20.0f;
      in.cw = cw;
      in.tof = !cw;
      tolerance_line = static_cast<int>(n + 1);
    } else if (key == "NSOL") {
      // NSOL alone keeps 10 solutions; a count that does not read is an error.
      if (number_fields(value) == 0) {
        in.nsol = 10;
      } else if (!ints(value, &in.nsol, 1)) {
        console(" => Error reading the number of solutions (NSOL)" + at_line + "\n");
        return false;
      }
      // zandrel sizes its solution table with nsol and writes to row 0, so at least one row is
      // needed. The message spells its bound out and has to follow any change of max_nsol.
      if (in.nsol < 1 || in.nsol > max_nsol) {
        console(" => The number of solutions (NSOL) must be between 1 and 6000" + at_line + "\n");
        return false;
      }
    } else if (key == "HARMONIC") {
      // A value of 0 means no harmonic: the search then compares the observations with the
      // satellites of k alone.
      if (!ints(value, &in.harmonic, 1)) {
        console(" => Error reading the HARMONIC value" + at_line + "\n");
        return false;
      }
    } else if (key == "K_COMMENSURATE") {
      in.k_commensurate = true;
    } else if (key == "LONG-OUTPUT") {
      in.mode = output_mode::long_output;
    } else if (key == "SHORT-OUTPUT") {
      in.mode = output_mode::short_output;
    } else if (key == "NO-OUTPUT") {
      in.mode = output_mode::no_output;
    } else if (key == "K_RANGE") {
      // The order is minimum then maximum for kx, ky and kz, so axis a has its ends at 2a and 2a +
      // 1, as the checks below and the grid read them.
      if (!reals(value, in.k_range.data(), 6)) {
        console(" => Error reading the k-vectors range values" + at_line + "\n");
        return false;
      }
      range_line = static_cast<int>(n + 1);
    } else if (key == "K_DIV") {
      if (!ints(value, in.k_div.data(), 3)) {
        console(" => Error reading number of divisions of k-vector ranges" + at_line + "\n");
        return false;
      }
      div_line = static_cast<int>(n + 1);
    } else if (key == "2THETA_LIST" || key == "D*_LIST" || key == "D_LIST" || key == "TOF_LIST") {
      const list_kind kind = key == "2THETA_LIST" ? list_kind::two_theta
                             : key == "D*_LIST"   ? list_kind::dstar
                             : key == "D_LIST"    ? list_kind::d
                                                  : list_kind::tof;
      const std::string name = key == "D_LIST" ? "D*_LIST" : key;
      int count = 0;
      if (!ints(value, &count, 1) || count < 1) {
        console(" => Error reading the number of observation in " + name + at_line + "\n");
        return false;
      }
      // convert writes to the observation arrays without a check of its own, and the search holds
      // its copies in arrays of max_obs entries.
      if (count > max_obs) {
        console(" => Too many observations in " + key + ": at most 40 satellite positions are allowed" + at_line + "\n");
        return false;
      }
      if (n + static_cast<std::size_t>(count) >= lines.size()) {
        console(" => The list " + key + " ends before its " + std::to_string(count) + " positions" + at_line + "\n");
        return false;
      }
      // The outer loop is not moved on past these lines. It meets them again as keys that start
      // with no letter, which match no keyword and raise no warning.
      for (int i = 0; i < count; ++i) {
        const std::string_view l = lines[n + 1 + static_cast<std::size_t>(i)].view();
        float pos = 0;
        std::string first(trim_both(l));
        // The first field alone is read, so a position may be followed by a blank or comma and a
        // remark; without either, the whole line is the field.
        first = first.substr(0, first.find_first_of(" ,"));
        if (!reals(first, &pos, 1)) {
          // The keyword is in line n + 1, so position i, counted from 0, is in line n + 2 + i.
          // This replaces the keyword's line as the place of the fault.
          fault_line = static_cast<int>(n + 2 + static_cast<std::size_t>(i));
          console(" => Error reading the position in line " + std::to_string(fault_line) + " of the input file\n");
          return false;
        }
        convert(kind, pos, i);
      }
      // A second list overwrites the first from index 0 and sets its own count, so the last list
      // in the file is the one searched.
      in.n_obs = count;
      have_list = true;
      list_line = static_cast<int>(n + 1);
    }
  }
  // The loop leaves the number of the last line behind; it is cleared so that a missing record is
  // not blamed on that line.
  fault_line = 0;
  // A last line without its line end may be a file cut inside it (its last
  // position cut into another): read, and said.
  if (const auto found = find_file_any_case(normal_path(input_file)); found && !file_ends_with_line_end(*found))
    console(" => Warning: " + unended_last_line(file_name, lines.size()) + "\n");
  // A value refused below names the line of its record.
  const auto at = [](int line) { return line > 0 ? " (line " + std::to_string(line) + ")" : std::string(); };
  if (!have_cell) {
    console(" => No unit cell parameters have been provided!\n");
    return false;
  }
  if (!have_list) {
    console(" => No list of satellite peak positions has been provided!\n");
    return false;
  }
  // Values no search can use: refused before any is tried.
  for (int a = 0; a < 6; ++a) {
    const float v = in.cell[static_cast<std::size_t>(a)];
    // The accepted range is written out and then negated, so a NaN, which fails every comparison,
    // is refused as well.
    if (!(a < 3 ? v > 0 && v < 1.0e6f : v > 0 && v < 180)) {
      fault_line = cell_line;
      console(" => Invalid unit cell parameters: lengths must be positive, angles between 0 and 180 degrees" +
              at(cell_line) + "\n");
      return false;
    }
  }
  if (in.cw && !(in.wavelength > 0 && std::isfinite(in.wavelength))) {
    fault_line = tolerance_line;
    console(" => The wavelength (CWTOL) must be positive" + at(tolerance_line) + "\n");
    return false;
  }
  if (in.tof && !(in.dtt1 > 0 && std::isfinite(in.dtt1))) {
    fault_line = tolerance_line;
    console(" => The constant DTT1 (TOFTOL) must be positive" + at(tolerance_line) + "\n");
    return false;
  }
  if (!(in.tolerance >= 0 && std::isfinite(in.tolerance))) {
    fault_line = tolerance_line;
    console(" => The tolerance must be a positive number" + at(tolerance_line) + "\n");
    return false;
  }
  for (int i = 0; i < in.n_obs; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // The search divides by D*, so zero and infinity must stop here. A d of 0 gives an infinite
    // D*; with lambda 1.54, a D* of 1.4 makes lam * ds 2.156, beyond the limit of 2, and its error
    // is NaN.
    if (!(in.dstar_obs[u] > 0 && std::isfinite(in.dstar_obs[u]) && std::isfinite(in.err[u]))) {
      fault_line = list_line > 0 ? list_line + i + 1 : 0;
      console(" => Observation " + std::to_string(i + 1) +
              " of the list gives no d-spacing: check its position and the wavelength" + at(fault_line) + "\n");
      return false;
    }
  }
  for (float k : in.k_range)
    if (!std::isfinite(k)) {
      fault_line = range_line;
      console(" => Error reading the k-vectors range values" + at(range_line) + "\n");
      return false;
    }
  // The threshold 1.0E-6 is the one zandrel uses: a narrower axis stays at its minimum and its
  // divisions are not used, while on a wider one k_of divides by them. With K_COMMENSURATE no grid
  // is run, so the divisions do not matter.
  for (int a = 0; a < 3; ++a)
    if (in.k_range[2 * a + 1] - in.k_range[2 * a] >= 1.0e-6f && in.k_div[a] <= 0 && !in.k_commensurate) {
      fault_line = div_line > 0 ? div_line : range_line;
      console(" => The number of divisions of a k-vector range wider than 1.0E-6 must be positive" + at(fault_line) +
              "\n");
      return false;
    }
  float sum = 0;
  in.smax = 0;
  for (int i = 0; i < in.n_obs; ++i) {
    const auto u = static_cast<std::size_t>(i);
    // Relative errors are summed, not averaged, as the R-factor itself is: ratios of 0.01 and 0.02
    // give an expected 3 and a limit of 9. A match keeps each difference within its error, so,
    // rounding apart, its R does not exceed the expected value.
    sum += in.err[u] / in.dstar_obs[u];
    // smax sets how far the parent reflections are generated. The ten errors are a margin past the
    // outermost observation: D* 0.5 with error 0.003 reaches 0.53.
    in.smax = std::max(in.smax, in.dstar_obs[u] + 10.0f * in.err[u]);
  }
  in.r_expected = 100.0f * sum;
  in.r_limit = 3.0f * in.r_expected;
  header = header_text();
  console(ffmt("(A,F10.4)", " => The expected maximum R-factor for a solution is: ", in.r_expected));
  console(ffmt("(/,A,/)", " => Writing partial results ..."));
  return true;
}

}  // namespace zandrel_var
