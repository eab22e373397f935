// brenvik_instrm_data: numor (run) files of the single-crystal instruments,
// their compressed copies, the run listing and single detector frames.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/fortran_format.h"  // ffmt: run listing
#include "base/fortran_read.h"    // read_list, read_layout
#include "base/paths.h"           // file_exists, normal_path, split_lines
#include "base/units.h"           // unit_write
#include "patterns/brenvik_instrm_data.h"
#include "text/string_utilities.h"  // l_case

// ==== COMPRESSED FILES ====

// LZW as written by compress(1) (Welch 1984, IEEE Computer 17(6), 8-19): a
// 3-byte header (0x1F 0x9D, then the largest code width and the block-mode
// flag), then codes of 9 bits and more, packed from the least significant bit.
// In block mode code 256 clears the table. The writer emits codes in groups of
// eight; when the width changes or the table is cleared, the rest of the
// current group is padding and is skipped.
bool uncompress_lzw(std::string_view data, std::string& out, std::string* why) {
  const auto failed = [&](const char* reason) {
    if (why != nullptr) *why = reason;
    return false;
  };
  // The old content of out is dropped even if the data are then rejected. A failure during
  // decoding leaves the bytes expanded so far in out, so callers must test the result before using
  // the text.
  out.clear();
  if (data.size() < 3 || static_cast<unsigned char>(data[0]) != 0x1f || static_cast<unsigned char>(data[1]) != 0x9d)
    return failed("not in the compress (.Z) format");
  const unsigned flags = static_cast<unsigned char>(data[2]);
  const int maxbits = static_cast<int>(flags & 0x1f);
  const bool block_mode = (flags & 0x80) != 0;
  if (maxbits < 9 || maxbits > 16) return failed("unsupported largest code width");
  const long maxmaxcode = 1L << maxbits;
  constexpr int first_width = 9;
  constexpr long clear_code = 256;

  const auto* in = reinterpret_cast<const unsigned char*>(data.data()) + 3;
  const std::uint64_t nbits = static_cast<std::uint64_t>(data.size() - 3) * 8;
  // A table entry is a string: that of its prefix code followed by its suffix byte. Codes below
  // 256 are single bytes, set once here; later entries are written from 256 upward, so a clear
  // need not restore them.
  std::vector<std::uint16_t> prefix(static_cast<std::size_t>(maxmaxcode), 0);
  std::vector<unsigned char> suffix(static_cast<std::size_t>(maxmaxcode), 0);
  for (int i = 0; i < 256; ++i) suffix[static_cast<std::size_t>(i)] = static_cast<unsigned char>(i);
  std::vector<unsigned char> stack;
  stack.reserve(static_cast<std::size_t>(maxmaxcode));
  out.reserve(data.size() * 3);

  int width = first_width;
  long maxcode = (1L << width) - 1;
  // In block mode 256 is taken by the clear code, so entries start one place later. An oldcode of
  // -1 marks that no code has been read yet.
  long free_ent = block_mode ? 257 : 256;
  std::uint64_t pos = 0, group_start = 0;  // bit positions in the code stream
  long oldcode = -1;
  unsigned char finchar = 0;
  // Skip to the end of the current group of eight codes.
  const auto skip_group = [&] {
    const std::uint64_t group = static_cast<std::uint64_t>(width) * 8;
    const std::uint64_t used = pos - group_start;
    // Round the used bits up to whole groups, counted from the last width change or clear and not
    // from the start of the stream. At width 9 a group is 72 bits: after 3 codes (27 bits) pos
    // moves to group_start + 72, while after exactly 8 codes it stays where it is.
    pos = group_start + (used + group - 1) / group * group;
    group_start = pos;
  };
  while (true) {
    // As compress does, also when the codes start at the largest width (9):
    // the codes then grow to 10 bits once the table is full.
    if (free_ent > maxcode) {
      // The padding is measured in the old width, so the skip must come before the increment.
      skip_group();
      ++width;
      // At the largest width the limit becomes maxmaxcode, which free_ent cannot exceed, so the
      // width stops growing. With maxbits 12 the limits run 511, 1023, 2047, 4096.
      maxcode = width == maxbits ? maxmaxcode : (1L << width) - 1;
    }
    // Fewer bits left than one code are the normal end of the data, not an error.
    if (pos + static_cast<std::uint64_t>(width) > nbits) break;
    std::uint32_t word = 0;
    const std::uint64_t byte = pos >> 3;
    // Four bytes are enough: a code starts at most 7 bits into its first byte and is at most 16
    // bits wide, 23 bits together. Near the end of the data the missing bytes count as 0.
    for (std::uint64_t k = 0; k < 4 && byte + k < nbits / 8; ++k) word |= static_cast<std::uint32_t>(in[byte + k]) << (8 * k);
    long code = static_cast<long>((word >> (pos & 7)) & ((1u << width) - 1));
    pos += static_cast<std::uint64_t>(width);

    if (oldcode == -1) {
      // The first code has no predecessor, so it must be a plain byte and adds no entry to the
      // table.
      if (code >= 256) return failed("damaged compressed data");
      oldcode = code;
      finchar = static_cast<unsigned char>(code);
      out += static_cast<char>(finchar);
      continue;
    }
    if (code == clear_code && block_mode) {
      // Skip while width still holds the old value, then reset it. oldcode is kept, so the next
      // code takes the normal path below and not the first-code branch.
      skip_group();
      free_ent = 256;  // the next code adds an entry that no later code uses
      width = first_width;
      maxcode = (1L << width) - 1;
      continue;
    }
    const long incode = code;
    stack.clear();
    // A code equal to free_ent names the entry that this very step will add: the previous string
    // followed by its own first byte. If "a" (97) is followed by code 257 while free_ent is 257,
    // finchar 'a' is stacked, the walk starts from 97 and "aa" comes out. A larger code refers to
    // an entry that cannot exist yet.
    if (code >= free_ent) {
      if (code > free_ent) return failed("damaged compressed data");
      stack.push_back(finchar);
      code = oldcode;
    }
    // Following the prefixes gives the bytes from last to first, hence the stack and the reversed
    // append. The walk ends at the first byte of the string, which is also the suffix of the entry
    // added below.
    while (code >= 256) {
      if (stack.size() >= static_cast<std::size_t>(maxmaxcode)) return failed("damaged compressed data");
      stack.push_back(suffix[static_cast<std::size_t>(code)]);
      code = prefix[static_cast<std::size_t>(code)];
    }
    finchar = suffix[static_cast<std::size_t>(code)];
    stack.push_back(finchar);
    out.append(stack.rbegin(), stack.rend());
    // A full table is frozen: decoding goes on with the entries it has until a clear code arrives.
    if (free_ent < maxmaxcode) {
      prefix[static_cast<std::size_t>(free_ent)] = static_cast<std::uint16_t>(oldcode);
      suffix[static_cast<std::size_t>(free_ent)] = finchar;
      ++free_ent;
    }
    // The code as read is kept, since the walk above has reduced code to a single byte.
    oldcode = incode;
  }
  return true;
}

// ==== RUN RECORDS ====

void allocate_sxtal_numors(int n, int npix, int ntmc, int nframes, std::vector<sxtal_numor>& num) {
  clear_error(instrm_error, instrm_message);
  num.clear();
  num.shrink_to_fit();
  // Zero or a negative n leaves the list empty without setting an error.
  if (n < 1) return;
  num.resize(static_cast<std::size_t>(n));
  for (sxtal_numor& r : num) {
    r.tmc_ang = matrix<float>(std::max(ntmc, 0), std::max(nframes, 0), 0.0f);
    r.counts = matrix<float>(std::max(npix, 0), std::max(nframes, 0), 0.0f);
  }
}

// An empty result means a number out of range or an unknown instrument; read_sxtal_numor tells the
// two apart by the name. For j2 and j47 the second digit picks the folder: run 12345 of j2 becomes
// 012345 in folder j2_1. For j31 and j8 the file lies directly in the instrument directory.
std::string numor_path(int numor, std::string_view instrument) {
  if (numor < 0 || numor > 999999) return {};
  char digits[8];
  std::snprintf(digits, sizeof digits, "%06d", numor);
  const std::string d(digits);
  const std::string dir(instrm_directory.trimmed());
  if (instrument == "j31" || instrument == "j8") return dir + d;
  if (instrument == "j2" || instrument == "j47") {
    if (d[0] != '0') return {};  // runs from 100000 on have no folder
    return dir + std::string(instrument) + "_" + d[1] + instrm_separator + d;
  }
  return {};
}

namespace {

// The lines of one run file, read from the top; each taken as 80 characters.
struct numor_lines {
  std::vector<std::string> lines;
  std::size_t next = 0;  // index of the next line to read

  // Landing just past the last line still succeeds, and the next get then reports the end. After a
  // failed skip next stays beyond the end, so later reads fail as well.
  bool skip(int n) {
    next += static_cast<std::size_t>(n);
    return next <= lines.size();
  }
  // The view points into lines, so it holds only as long as that vector is left unchanged.
  bool get(std::string_view& line) {
    if (next >= lines.size()) return false;
    line = lines[next++];
    if (line.size() > 80) line = line.substr(0, 80);
    return true;
  }
  // Free-format values from the next line on, as many lines as they need.
  bool read_free(std::span<const ritem> items) {
    // Continuation lines are also taken through get, so next ends just past the last line used and
    // a following skip counts from there.
    std::string_view first;
    if (!get(first)) return false;
    const line_source more = [this](std::string& l) {
      std::string_view v;
      if (!get(v)) return false;
      l.assign(v);
      return true;
    };
    return read_list(first, more, items) == list_status::ok;
  }
};

std::string frame_tail(int f) {
  std::string t = ffmt("(a,i4)", ", reading counts at frame #", f);
  t.pop_back();  // the formatter's line end
  return t;
}

// One 8-column count field: blanks ignored, an all-blank field is 0.
bool count_field(std::string_view f, float& v) {
  std::size_t a = 0, b = f.size();
  while (a < b && f[a] == ' ') ++a;
  while (b > a && f[b - 1] == ' ') --b;
  if (a == b) {
    v = 0;
    return true;
  }
  const char* first = f.data() + a;
  const char* last = f.data() + b;
  // The quick conversion counts only if it uses up the whole trimmed field. Anything else, such as
  // "+12", whose plus sign from_chars does not accept, goes to the Fortran-style reader with the
  // full field.
  const auto r = std::from_chars(first, last, v);
  if (r.ec == std::errc() && r.ptr == last) return true;
  const ritem item(v);
  return read_layout(f, "(f8.0)", std::span<const ritem>(&item, 1));
}

}  // namespace

// The record is filled while the file is read. After an error it can hold new header values beside
// old or partly filled tables, so callers must test instrm_error before using it.
void read_sxtal_numor(int numor, std::string_view instrm, sxtal_numor& num) {
  clear_error(instrm_error, instrm_message);
  std::string name(trim_both(instrm).substr(0, 6));
  lcase(name);
  // A directory set earlier is kept, even if instrm names another instrument than the one it was
  // set for.
  if (!instrm_directory_set) set_instrm_directory(name);
  clear_error(instrm_error, instrm_message);  // a missing folder shows as a missing file

  const std::string path = numor_path(numor, name);
  if (path.empty()) {
    if (name == "j2" || name == "j31" || name == "j47" || name == "j8")
      set_error(instrm_error, instrm_message, "Numor ", numor, " out of range for instrument: ", name);
    else
      set_error(instrm_error, instrm_message, "Incorrect Instrument name: ", name);
    return;
  }
  const auto fail_path = [&](std::string_view lead, std::string_view tail) {
    // Messages are kept to 256 characters by shortening the path, so that the reason at the end
    // survives. A lead of 24 and a tail of 20 characters leave 212 for the path.
    const std::size_t room = 256 > lead.size() + tail.size() ? 256 - lead.size() - tail.size() : 0;
    set_error(instrm_error, instrm_message, lead, std::string_view(path).substr(0, std::min(room, path.size())), tail);
  };

  numor_lines src;
  // An expanded file takes precedence over its .Z copy.
  if (file_exists(normal_path(path))) {
    auto lines = read_text_lines(normal_path(path));
    if (!lines) return fail_path("Error opening the file: ", ", for reading numors");
    src.lines = std::move(*lines);
  } else if (file_exists(normal_path(path + ".Z"))) {
    // Expanded in memory: nothing is written beside the run or elsewhere.
    std::ifstream z(normal_path(path + ".Z"), std::ios::binary);
    const std::string packed((std::istreambuf_iterator<char>(z)), std::istreambuf_iterator<char>());
    if (!z.good() && !z.eof()) return fail_path("Error opening the file: ", ".Z, for reading numors");
    std::string plain, why;
    if (!uncompress_lzw(packed, plain, &why)) return fail_path("Error expanding the file: ", ".Z, " + why);
    src.lines = split_lines(plain);
  } else {
    return fail_path("The file: ", ", doesn't exist!");
  }

  // numor_path also accepts j8, which is turned down here, after the file has been loaded; a j8
  // run that is absent is therefore reported as a missing file.
  if (name != "j2" && name != "j31" && name != "j47")
    return fail_path("Error in file: ", ", Incorrect Instrument name: " + std::string(text<6>(name).view()));

  const auto bad_ints = [&] { fail_path("Error in file: ", ", reading integer control values"); };
  std::string_view line;
  int run = 0;
  {
    const ritem item(run);
    if (!src.skip(1) || !src.read_free(std::span<const ritem>(&item, 1))) return bad_ints();
  }
  num.numor = run;
  if (!src.skip(3) || !src.get(line)) return bad_ints();  // line 6
  num.header = line.substr(0, std::min<std::size_t>(32, line.size()));
  if (!src.skip(3) || !src.get(line)) return bad_ints();  // line 10
  num.title = line.substr(0, std::min<std::size_t>(32, line.size()));
  {
    // The scan type sits in columns 71 to 80 of the title line; a line of 70 characters or fewer
    // gives an empty one.
    std::string_view st = line.size() > 70 ? line.substr(70, 10) : std::string_view();
    while (!st.empty() && st.front() == ' ') st.remove_prefix(1);
    num.scantype = st;
  }
  std::array<int, 31> iv{};
  {
    std::vector<ritem> items(iv.begin(), iv.end());
    if (!src.skip(6) || !src.read_free(items)) return bad_ints();
  }
  std::array<float, 50> rv{};
  {
    std::vector<ritem> items(rv.begin(), rv.end());
    if (!src.skip(12) || !src.read_free(items))
      return fail_path("Error in file: ", ", reading real control values");
  }
  const auto I = [&](int k) { return iv[static_cast<std::size_t>(k - 1)]; };
  const auto R = [&](int k) { return rv[static_cast<std::size_t>(k - 1)]; };
  num.principal_angle = I(4);
  num.calc_angle_type = I(9);
  num.npix = I(24);
  num.nframes = I(7);
  num.nangles = I(5);
  for (int k = 0; k < 7; ++k) num.icontrol[static_cast<std::size_t>(k)] = I(25 + k);
  num.hmin = vec3f{{R(1), R(2), R(3)}};
  for (int k = 0; k < 5; ++k) num.angles[static_cast<std::size_t>(k)] = R(4 + k);
  // The matrix is stored row by row in R(9) to R(17); ub(2,3), for instance, is R(9 + 3 + 2) =
  // R(14).
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) num.ub(i, j) = R(9 + 3 * (i - 1) + (j - 1));
  num.wave = R(18);
  num.hmax = vec3f{{R(22), R(23), R(24)}};
  num.dh = vec3f{{R(25), R(26), R(27)}};
  num.scans = vec3f{{R(36), R(37), R(38)}};
  num.preset = R(39);
  num.cpl_fact = R(43);
  for (int k = 0; k < 5; ++k) num.conditions[static_cast<std::size_t>(k)] = R(46 + k);
  // Negative counts are ruled out first, because the tests below check upper limits only.
  if (num.npix < 0 || num.nframes < 0 || num.nangles < 0) return bad_ints();
  // The tables are sized by the header's counts: no more than the file can
  // fill (a line holds at most 10 counts or 40 free-format values).
  const long long file_lines = static_cast<long long>(src.lines.size());
  // The single counts are tested as well as the products, since 0 frames would make both products
  // 0 whatever the other count is. The arithmetic is in long long so that large declared counts do
  // not overflow. In a file of 100 lines, 50 pixels by 20 frames (1000 counts) pass, but 51 by 20
  // do not.
  if (num.nframes > file_lines || num.nangles > 40 * file_lines || num.npix > 10 * file_lines ||
      (static_cast<long long>(num.nangles) + 3) * num.nframes > 40 * file_lines ||
      static_cast<long long>(num.npix) * num.nframes > 10 * file_lines)
    return fail_path("Error in file: ", ", more frames, angles or pixels declared than the file holds");

  const int ntmc = num.nangles + 3;
  num.counts = matrix<float>(num.npix, num.nframes, 0.0f);
  num.tmc_ang = matrix<float>(ntmc, num.nframes, 0.0f);
  std::vector<float> values;
  for (int f = 1; f <= num.nframes; ++f) {
    const auto bad_frame = [&] { fail_path("Error in file: ", frame_tail(f)); };
    int n = 0, m = 0;
    const ritem n_item(n), m_item(m);
    // n is limited before values is sized by it, so a wrong number cannot request a huge buffer.
    // It may differ from ntmc: table rows without a value keep 0.
    if (!src.skip(3) || !src.read_free(std::span<const ritem>(&n_item, 1)) || n < 0 || n > 40 * file_lines)
      return bad_frame();
    values.assign(static_cast<std::size_t>(n), 0.0f);
    {
      std::vector<ritem> items(values.begin(), values.end());
      if (!src.skip(1) || (n > 0 && !src.read_free(items))) return bad_frame();
    }
    // Values beyond the table's rows are not stored; angles are given in thousandths.
    for (int k = 1; k <= std::min(n, ntmc); ++k)
      num.tmc_ang(k, f) = values[static_cast<std::size_t>(k - 1)] * (k >= 4 ? 0.001f : 1.0f);
    if (!src.skip(1) || !src.read_free(std::span<const ritem>(&m_item, 1)) || m < 0) return bad_frame();
    // Counts come ten to a line: m = 25 takes three lines, the last with 5 fields. A count too
    // large for the file ends in bad_frame when the lines run out.
    for (int k = 0; k < m; k += 10) {
      if (!src.get(line)) return bad_frame();
      for (int c = 0; c < 10 && k + c < m; ++c) {
        const std::size_t at = static_cast<std::size_t>(8 * c);
        // Field c starts at offset 8c, so c = 3 covers columns 25 to 32. Where the line is too
        // short the field is empty and counts as 0.
        const std::string_view field = at < line.size() ? line.substr(at, 8) : std::string_view();
        float v = 0;
        if (!count_field(field, v)) return bad_frame();
        // Counts beyond npix are read but not stored, which keeps src in step for the next frame.
        // If m is below npix, the remaining pixels stay 0.
        if (k + c < num.npix) num.counts(k + c + 1, f) = v;
      }
    }
  }
}

// ==== LISTING AND FRAMES ====

void write_sxtal_numor(const sxtal_numor& num, int unit) {
  clear_error(instrm_error, instrm_message);
  // The name and the angle units are those of the current instrument and not of the record, so
  // Current_Instrm must match the run being listed.
  const diffractometer& d = Current_Instrm;
  const std::string dashes = " " + std::string(75, '-') + "\n";
  std::string out = dashes;
  out += ffmt("(a,i6,a,a)", " ---  Information about the NUMOR: ", num.numor, " of instrument ", d.name);
  out += dashes + " \n";
  out += ffmt("(2a)", "         HEADER: ", num.header);
  out += ffmt("(2a)", "          TITLE: ", num.title);
  out += ffmt("(2a)", "      SCAN_TYPE: ", num.scantype);
  out += ffmt("(a,f8.3)", "  COUPLING_FACT: ", num.cpl_fact);
  out += ffmt("(a,3f8.3)", "      HKL(Min.): ", num.hmin.v);
  out += ffmt("(a,3f8.3)", "      HKL(Max.): ", num.hmax.v);
  out += ffmt("(a,3f8.3)", "      DELTA-hkl: ", num.dh.v);
  const char* angle_names[5] = {"      ANGLE_PHI: ", "      ANGLE_CHI: ", "    ANGLE_OMEGA: ", "    ANGLE_GAMMA: ",
                                "      ANGLE_PSI: "};
  for (std::size_t i = 0; i < 5; ++i) out += ffmt("(a,f14.3,1x,a)", angle_names[i], num.angles[i], d.angl_units);
  const char* scan_names[3] = {"     SCAN_START: ", "     SCAN_STEP : ", "     SCAN_WIDTH: "};
  const bool rlu = num.scantype == "phi";
  for (int i = 1; i <= 3; ++i) {
    if (rlu)
      out += ffmt("(a,f14.3,a)", scan_names[i - 1], num.scans(i), " r.l.u.");
    else
      out += ffmt("(a,f14.3,1x,a)", scan_names[i - 1], num.scans(i), d.angl_units);
  }
  out += ffmt("(a,f14.3)", "         PRESET: ", num.preset);
  const char* temp_names[3] = {"    Temp-SETPNT: ", "    Temp-REGUL.: ", "    Temp-SAMPLE: "};
  for (std::size_t i = 0; i < 3; ++i) out += ffmt("(a,f14.3,a)", temp_names[i], num.conditions[i], " Kelvin");
  out += ffmt("(a,f14.3)", "      VOLTMETER: ", num.conditions[3]);
  out += ffmt("(a,f14.3)", " Magnetic Field: ", num.conditions[4]);
  out += "\n       ORIENTATION MATRIX  UB\n";
  out += " " + std::string(38, '-') + "\n\n";
  for (int i = 1; i <= 3; ++i) out += ffmt("(2x,3f12.7)", num.ub(i, 1), num.ub(i, 2), num.ub(i, 3));
  out += "\n";
  out += ffmt("(a,i6)", "  Calc. angl. type: ", num.calc_angle_type);
  out += ffmt("(a,i6)", "  Principal  angle: ", num.principal_angle);
  out += ffmt("(a,i6)", "  Number of frames: ", num.nframes);
  out += ffmt("(a,i6)", "  Number of angles: ", num.nangles);
  out += ffmt("(a,i6)", "  Number of pixels: ", num.npix);
  out += "\n  Profile with all counts in detector: \n";
  // The tables can be smaller than the header's counts, for example after a failed read; missing
  // values print as 0.
  const auto tmc = [&](int k, int f) { return k <= num.tmc_ang.rows && f <= num.tmc_ang.cols ? num.tmc_ang(k, f) : 0.0f; };
  for (int f = 1; f <= std::min(num.nframes, num.counts.cols); ++f) {
    // The sum is kept in double, because a float can no longer add single counts from 16777216 on.
    double total = 0;
    for (int k = 1; k <= std::min(num.npix, num.counts.rows); ++k) total += num.counts(k, f);
    // Row 3 is printed after rows 4 and 5, rounded to an integer and next to the frame's total.
    out += ffmt("(4f12.2,2i8)", tmc(1, f), tmc(2, f), tmc(4, f), tmc(5, f), static_cast<long long>(std::lround(tmc(3, f))),
                static_cast<long long>(std::llround(total)));
  }
  unit_write(unit, out);
}

void get_single_frame_2d(int frame, int layout, const sxtal_numor& num, mat_view<float> image, bool apply_alphas) {
  clear_error(instrm_error, instrm_message);
  // h and v also set how the pixel numbers are spread over the image, so it should have at least
  // np_horiz rows and np_vert columns to keep each count in its place.
  const int h = std::min(Current_Instrm.np_horiz, image.rows);
  const int v = std::min(Current_Instrm.np_vert, image.cols);
  if (frame >= 1 && frame <= num.counts.cols) {
    int k = 0;
    // Pixels are taken in stored order and the loops below decide where each one lands. Positions
    // past the last stored pixel become 0.
    const auto next = [&]() { return ++k <= num.counts.rows ? num.counts(k, frame) : 0.0f; };
    switch (layout) {
      // The first index runs fastest: with h = 2 and v = 3, pixels 1, 2, 3 go to (1,1), (2,1),
      // (1,2).
      case 1:
      case 2:
        for (int j = 1; j <= v; ++j)
          for (int i = 1; i <= h; ++i) image(i, j) = next();
        break;
      case 3:
        // The second index runs fastest and the first counts down: with h = 2 and v = 3, pixels 1,
        // 2, 4 go to (2,1), (2,2), (1,1).
        for (int i = h; i >= 1; --i)
          for (int j = 1; j <= v; ++j) image(i, j) = next();
        break;
      case 4:
        // This is the order of layouts 1 and 2 with both indices reversed: with h = 2 and v = 3,
        // pixels 1 and 2 go to (2,3) and (1,3).
        for (int j = v; j >= 1; --j)
          for (int i = h; i >= 1; --i) image(i, j) = next();
        break;
      default:
        break;
    }
  }
  // The factors are applied by image position, after the layout has placed the counts. Positions
  // outside the alphas table keep their value.
  if (apply_alphas) {
    const matrix<float>& a = Current_Instrm.alphas;
    for (int j = 1; j <= std::min(v, a.cols); ++j)
      for (int i = 1; i <= std::min(h, a.rows); ++i) image(i, j) *= a(i, j);
  }
}
