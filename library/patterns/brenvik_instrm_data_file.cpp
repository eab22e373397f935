// brenvik_instrm_data: the instrument description file (read, written, updated).
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "base/fortran_format.h"  // ffmt: listings and file lines
#include "base/fortran_read.h"    // read_list: free-format values
#include "base/paths.h"           // read_text_lines, normal_path
#include "base/units.h"           // unit_write
#include "numerics/math_3d.h"     // determ_a_r, invert_sp
#include "patterns/brenvik_instrm_data.h"
#include "text/string_utilities.h"  // u_case, number_lines

namespace {

// A keyword may have several phrases, and which counts from 0 among its entries in table order:
// phrase("ANG_LIMITS", 1) passes over the first ANG_LIMITS entry and returns the second.
// Reordering such entries in the table therefore swaps messages. An unknown keyword gives an empty
// view, and the message then just has no tail.
std::string_view phrase(std::string_view keyword, int which = 0) {
  for (std::size_t i = 0; i < brenvik_detail::reader_phrase_count; ++i)
    if (keyword == brenvik_detail::reader_phrases[i].keyword) {
      if (which == 0) return brenvik_detail::reader_phrases[i].phrase;
      --which;
    }
  return {};
}

// "lead" + name + "tail", the name cut so that the message fits its 256 characters.
void fail_with(std::string_view lead, std::string_view name, std::string_view tail) {
  // With the 15 characters of "Error in file: " and a tail of 45, the name gets 256 - 15 - 45 =
  // 196. The sizes are unsigned, so they are compared before subtracting; otherwise a long lead
  // and tail would wrap round to a huge room.
  const std::size_t room = 256 > lead.size() + tail.size() ? 256 - lead.size() - tail.size() : 0;
  set_error(instrm_error, instrm_message, lead, trim_right(name.substr(0, std::min(room, name.size()))), tail);
}

// Only blanks are skipped. A tab stays and becomes part of the first word, so a keyword indented
// with a tab is not recognized.
std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// A keyword line: the key (first word, upper case) and the text after the blank
// that ends it. False for comments and blank lines.
bool classify(std::string_view line, std::string& key, std::string_view& value) {
  line = left_adjusted(line);
  if (line.empty() || line[0] == '!' || line[0] == '#') return false;
  const std::size_t b = line.find(' ');
  key = u_case(line.substr(0, b));
  // value is a view into the caller's line and is valid only while that line is unchanged; key is
  // a copy. Just one blank is dropped, so callers left-adjust the value themselves. "WAVE 0.71"
  // gives "WAVE" and "0.71"; a bare "UBMAT" gives an empty value.
  value = b == std::string_view::npos ? std::string_view() : line.substr(b + 1);
  return true;
}

template <class... T>
bool read_values(std::string_view text, T&... v) {
  // The items refer to the caller's variables, so their types decide how each value is read. Any
  // status but ok counts as failure.
  const ritem items[] = {ritem(v)...};
  return read_list(text, line_source(), items) == list_status::ok;
}

bool read_reals(std::string_view text, std::span<float> out) { return read_list_reals(text, out) == list_status::ok; }

// Motor lines: name (one word), minimum, maximum, offset.
template <std::size_t N>
bool read_motors(const std::vector<std::string>& lines, std::size_t& i, int count, std::array<text<12>, N>& names,
                 std::array<std::array<float, 2>, N>& limits, std::array<float, N>& offsets) {
  // The caller's line index moves along and ends on the last motor line, so the caller's own loop
  // step reaches the next keyword. count must not exceed N, which the NUM_ANG and NUM_DISP checks
  // in read_current_instrm ensure.
  for (int k = 0; k < count; ++k) {
    if (++i >= lines.size()) return false;
    std::string_view l = left_adjusted(lines[i]);
    const std::size_t b = l.find(' ');
    // Lines are taken one after another without classify, so a blank line inside the block fails
    // here instead of being skipped. A name with nothing after it fails as well.
    if (l.empty() || b == std::string_view::npos) return false;
    float lo = 0, hi = 0, off = 0;
    if (!read_values(l.substr(b + 1), lo, hi, off)) return false;
    const auto m = static_cast<std::size_t>(k);
    // Stored only once the whole line has been read: a bad line leaves its own motor untouched,
    // while the motors before it stay filled.
    names[m] = l.substr(0, b);
    limits[m] = {lo, hi};
    offsets[m] = off;
  }
  return true;
}

constexpr int max_detector_side = 16384;
// The total is a separate limit because two sides within bounds can still be too much together:
// 16384 x 1024 is exactly 16777216 and passes, 16384 x 1025 does not.
constexpr long long max_detector_pixels = 16777216;

std::string line_tail(int i) {
  std::string t = ffmt("(a,i4)", " at line:", i);
  t.pop_back();  // the formatter's line end
  return t;
}

mat3f setting_matrix(const diffractometer& d) {
  mat3f e;
  // e1, e2 and e3 are the columns, not the rows. The second number of a SETTING line is e1(2) and
  // so lands in e(2, 1).
  for (int i = 1; i <= 3; ++i) {
    e(i, 1) = d.e1(i);
    e(i, 2) = d.e2(i);
    e(i, 3) = d.e3(i);
  }
  return e;
}

}  // namespace

void read_current_instrm(std::string_view filename) {
  clear_error(instrm_error, instrm_message);
  const auto file = read_text_lines(normal_path(trim_both(filename)));
  if (!file) return fail_with("Error opening the file: ", filename, "");
  const std::vector<std::string>& lines = *file;
  const auto bad = [&](std::string_view tail) { fail_with("Error in file: ", filename, tail); };

  // Each read starts from a blank instrument: nothing of an earlier file
  // passes for this one's, and a failed read leaves no instrument set.
  Current_Instrm = diffractometer{};
  current_instrm_set = false;
  diffractometer& d = Current_Instrm;
  // Unit vectors make the setting matrix the identity for a file without a SETTING line, so
  // setting_matrix stays invertible for the writer and the updater.
  d.e1 = vec3f{{1, 0, 0}};
  d.e2 = vec3f{{0, 1, 0}};
  d.e3 = vec3f{{0, 0, 1}};
  int file_num_ang = 0, file_num_disp = 0;
  bool have_num_ang = false, have_num_disp = false;
  bool setting_read = false, alphas_read = false, wave_read = false, ub_read = false;
  // Detector size used for the efficiency table. DIM_XY replaces it, and DET_ALPHAS uses whatever
  // holds when it is met, so DIM_XY has to come first in the file; otherwise the table is read as
  // 32 x 32.
  int nh = 32, nv = 32;
  // Wavelength and matrix are collected here and not in Current_Orient, so an error further down
  // the file leaves the previous orientation whole.
  float wave = 0;
  mat3f ub;

  std::string key;
  std::string_view value;
  int keywords = 0;  // lines with a keyword of the file
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!classify(lines[i], key, value)) continue;
    const std::string_view text = left_adjusted(value);
    ++keywords;
    if (key == "INFO") {
      d.info = text;
    } else if (key == "NAME") {
      d.name = text;
    } else if (key == "GEOM") {
      // The code comes first; the text after it is the description (the whole
      // value when nothing follows the code).
      const std::size_t b = text.find(' ');
      int code = 0;
      if (!read_values(text.substr(0, b), code)) return bad(", reading the geometry code (GEOM)");
      d.igeom = code;
      const std::string_view rest = b == std::string_view::npos ? std::string_view() : left_adjusted(text.substr(b));
      // "GEOM 2 High-Chi" stores code 2 and the text "High-Chi"; "GEOM 4" stores code 4 and the
      // text "4".
      d.geom = rest.empty() ? text : rest;
    } else if (key == "BLFR") {
      d.bl_frame = text;
    } else if (key == "DIST_UNITS") {
      d.dist_units = text;
    } else if (key == "ANGL_UNITS") {
      d.angl_units = text;
    } else if (key == "DET_TYPE") {
      d.det_type = text;
      // Flat is assumed unless the text names a code. The search runs on a lower-case copy, but
      // the position is used in the stored text: "Flat_rect IPSD 1" is found at 10, and reading
      // from 14 gives 1.
      d.ipsd = 2;
      const std::string lower = l_case(d.det_type.view());
      const std::size_t p = lower.find("ipsd");
      if (p != std::string::npos) {
        int code = 0;
        if (!read_values(d.det_type.view().substr(p + 4), code)) return bad(phrase("DET_TYPE"));
        d.ipsd = code;
      }
    } else if (key == "DIST_DET") {
      if (!read_values(text, d.dist_samp_detr)) return bad(phrase("DIST_DET"));
    } else if (key == "WAVE") {
      if (!read_values(text, wave)) return bad(phrase("WAVE"));
      wave_read = true;
    } else if (key == "DIM_XY") {
      float hs = 0, vs = 0;
      int ph = 0, pv = 0;
      if (!read_values(text, hs, vs, ph, pv) || ph < 1 || pv < 1)
        return bad(", reading the dimensions of the detector (DIM_XY)");
      // Beyond any detector built: a listing or a frame of that size would not end.
      if (ph > max_detector_side || pv > max_detector_side ||
          static_cast<long long>(ph) * pv > max_detector_pixels)
        return bad(", detector dimensions (DIM_XY) beyond 16384 pixels a side or 16777216 pixels");
      // The sizes are stored only after both checks, so a refused DIM_XY line changes neither the
      // instrument nor nh and nv.
      d.horiz_size = hs;
      d.vert_size = vs;
      d.np_horiz = nh = ph;
      d.np_vert = nv = pv;
    } else if (key == "GAPS_DET") {
      if (!read_values(text, d.anode_gap, d.cathode_gap)) return bad(phrase("GAPS_DET"));
    } else if (key == "UBMAT") {
      for (int r = 1; r <= 3; ++r) {
        float row[3] = {};
        // The rows must be the three lines directly after the keyword; anything on the UBMAT line
        // itself is ignored. The index is stepped before the test, so a file that ends early is
        // caught before lines[i] is touched.
        if (++i >= lines.size() || !read_reals(lines[i], row)) return bad(phrase("UBMAT"));
        for (int c = 1; c <= 3; ++c) ub(r, c) = row[c - 1];
      }
      ub_read = true;
    } else if (key == "SETTING") {
      float v[9] = {};
      if (!read_reals(text, v)) return bad(phrase("SETTING"));
      d.e1 = vec3f{{v[0], v[1], v[2]}};
      d.e2 = vec3f{{v[3], v[4], v[5]}};
      d.e3 = vec3f{{v[6], v[7], v[8]}};
      setting_read = true;
    } else if (key == "NUM_ANG") {
      int n = 0;
      // An unreadable count is not an error at this point. have_num_ang stays false, and the
      // failure shows only if an ANG_LIMITS line follows.
      if (read_values(text, n)) {
        // 15 is the length of the motor arrays, so this check is what keeps read_motors inside
        // them.
        if (n > 15) return bad(", Number of angular motors above 15!");
        d.num_ang = file_num_ang = n;
        have_num_ang = true;
      }
    } else if (key == "NUM_DISP") {
      int n = 0;
      if (read_values(text, n)) {
        if (n > 10) return bad(", Number of displacement motors above 10!");
        d.num_disp = file_num_disp = n;
        have_num_disp = true;
      }
    } else if (key == "ANG_LIMITS") {
      // The count decides how many lines belong to the block, so NUM_ANG must come earlier in the
      // file. Phrase 0 reports a missing or zero count, phrase 1 a bad motor line.
      if (!have_num_ang || file_num_ang == 0) return bad(phrase("ANG_LIMITS", 0));
      if (!read_motors(lines, i, file_num_ang, d.ang_names, d.ang_limits, d.ang_offsets))
        return bad(phrase("ANG_LIMITS", 1));
    } else if (key == "DISP_LIMITS") {
      if (!have_num_disp || file_num_disp == 0) return bad(phrase("DISP_LIMITS", 0));
      if (!read_motors(lines, i, file_num_disp, d.disp_names, d.disp_limits, d.disp_offsets))
        return bad(phrase("DISP_LIMITS", 1));
    } else if (key == "DET_OFF") {
      float v[3] = {};
      if (!read_reals(text, v)) return bad(phrase("DET_OFF"));
      d.det_offsets = vec3f{{v[0], v[1], v[2]}};
    } else if (key == "DET_ALPHAS") {
      // Tested before the table is allocated: with nv = 32 and 30 lines left, the file is refused
      // at once. i is below lines.size() here, so the subtraction cannot wrap.
      if (static_cast<std::size_t>(nv) > lines.size() - i - 1) return bad(phrase("DET_ALPHAS"));
      // Line j is detector row j (vertical pixel), value k its horizontal pixel k.
      d.alphas = matrix<float>(nh, nv, 0.0f);
      std::vector<float> row(static_cast<std::size_t>(nh));
      for (int j = 1; j <= nv; ++j) {
        if (++i >= lines.size() || !read_reals(lines[i], row)) return bad(phrase("DET_ALPHAS"));
        for (int k = 1; k <= nh; ++k) d.alphas(k, j) = row[static_cast<std::size_t>(k - 1)];
      }
      alphas_read = true;
    } else {
      // Unknown words are passed over without an error, but their count is taken back, so that a
      // text with no known keyword at all is refused after the loop.
      --keywords;
    }
  }
  if (keywords == 0) return bad(", no keyword of an instrument file in it");

  if (ub_read) {
    // The orientation waits until the whole file is read, because SETTING may stand after UBMAT
    // and both are needed for the product.
    const mat3f e = setting_matrix(d);
    set_current_orient(wave_read ? wave : Current_Orient.wave, ub, setting_read ? &e : nullptr);
  } else {
    // No matrix in this file: the orientation stays as it is.
    if (wave_read) Current_Orient.wave = wave;
    // set_current_orient stores no matrix below this limit, so a smaller determinant here means
    // that no usable orientation has been set so far.
    if (std::fabs(determ_a_r(Current_Orient.ub)) < 1.0e-5f)
      set_error(instrm_error, instrm_message, "Singular UB or Setting Matrix");
  }
  // Ones leave the counts unchanged when the efficiency is applied.
  if (!alphas_read) d.alphas = matrix<float>(nh, nv, 1.0f);
  current_instrm_set = true;
}

void write_current_instrm_data(int unit, bool keyword_form) {
  clear_error(instrm_error, instrm_message);
  const diffractometer& d = Current_Instrm;
  const crystal_orientation& o = Current_Orient;
  std::string out;
  if (!keyword_form) {
    const std::string dashes = " " + std::string(75, '-');
    out += dashes + "\n";
    out += " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---\n";
    out += dashes + "\n \n";
    out += ffmt("(a,a)", "        INFO: ", d.info);
    out += ffmt("(a,a)", "        NAME: ", d.name);
    out += ffmt("(a,a)", "        GEOM: ", d.geom);
    out += ffmt("(a,a)", "    BL_FRAME: ", d.bl_frame);
    out += ffmt("(a,a)", "  DIST_UNITS: ", d.dist_units);
    out += ffmt("(a,a)", "  ANGL_UNITS: ", d.angl_units);
    out += ffmt("(a,a)", "    DET_TYPE: ", d.det_type);
    out += ffmt("(a,f8.3,1x,a)", "  DIST_SDETR: ", d.dist_samp_detr, d.dist_units);
    out += ffmt("(a,f8.3,1x,a)", "  HORIZ_SIZE: ", d.horiz_size, d.dist_units);
    out += ffmt("(a,f8.3,1x,a)", "   VERT_SIZE: ", d.vert_size, d.dist_units);
    out += ffmt("(a,f8.3,1x,a)", "   ANODE_GAP: ", d.anode_gap, d.dist_units);
    out += ffmt("(a,f8.3,1x,a)", " CATHODE_GAP: ", d.cathode_gap, d.dist_units);
    out += ffmt("(a,i5)", "  HORIZ_PXEL: ", d.np_horiz);
    out += ffmt("(a,i5)", "   VERT_PXEL: ", d.np_vert);
    if (d.num_ang > 0) {
      out += ffmt("(a,i5)", "  NUMBER_ANG: ", d.num_ang);
      out += "  Names of Angular Motors, Limits (Min-Max) and Offsets:   \n";
      // num_ang is a plain field that other code can set, so the loop is held to the 15 array
      // entries whatever it says.
      for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(d.num_ang, 15)); ++i)
        out += ffmt("(9x,a,3f9.3)", d.ang_names[i], d.ang_limits[i][0], d.ang_limits[i][1], d.ang_offsets[i]);
    }
    if (d.num_disp > 0) {
      out += ffmt("(a,i5)", "  NUMBER_DISP: ", d.num_disp);
      out += "  Names of Displacement Motors, Limits (Min-Max) and Offsets:   \n";
      for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(d.num_disp, 10)); ++i)
        out += ffmt("(9x,a,3f9.3)", d.disp_names[i], d.disp_limits[i][0], d.disp_limits[i][1], d.disp_offsets[i]);
    }
    out += ffmt("(a,3f8.2)", "  DET_OFFSET: ", d.det_offsets.v);
    out += ffmt("(a,3f8.3)", "   e1_COMPNT: ", d.e1.v);
    out += ffmt("(a,3f8.3)", "   e2_COMPNT: ", d.e2.v);
    out += ffmt("(a,3f8.3)", "   e3_COMPNT: ", d.e3.v);
    // The matrix listed is the effective one, with the setting included; it differs from the UBMAT
    // lines of the keyword form whenever the setting is not the identity.
    out += "\n       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX\n";
    out += dashes + "\n\n";
    for (int i = 1; i <= 3; ++i)
      out += ffmt("(2x,3f11.6,8x,3f11.5)", o.ub(i, 1), o.ub(i, 2), o.ub(i, 3), o.ubinv(i, 1), o.ubinv(i, 2),
                  o.ubinv(i, 3));
    out += "\n";
    out += ffmt("(a,f8.4,a)", "  WAVELENGTH:", o.wave, " angstroms");
    unit_write(unit, out);
    return;
  }

  // The order of the lines matters to read_current_instrm: DIM_XY must precede DET_ALPHAS, and the
  // motor counts must precede their limit blocks.
  out += ffmt("(2a)", "INFO ", d.info);
  out += ffmt("(2a)", "NAME ", d.name);
  out += ffmt("(a,i3,2x,a)", "GEOM ", d.igeom, d.geom);
  out += ffmt("(2a)", "BLFR ", d.bl_frame);
  out += ffmt("(2a)", "DIST_UNITS ", d.dist_units);
  out += ffmt("(2a)", "ANGL_UNITS ", d.angl_units);
  // The detector code is appended unless the text already carries it, so that
  // reading the line back and writing it again gives the same line.
  {
    const std::string lower = l_case(d.det_type.view());
    const std::size_t p = lower.find("ipsd");
    int code = 0;
    // "Flat_rect" with code 2 is written as "Flat_rect ipsd   2". Read back, that whole text
    // becomes det_type; its code equals d.ipsd, so the next write adds nothing.
    const bool carries = p != std::string::npos && read_values(d.det_type.view().substr(p + 4), code) && code == d.ipsd;
    if (carries)
      out += ffmt("(2a)", "DET_TYPE ", d.det_type.trimmed());
    else
      out += ffmt("(3a,i3)", "DET_TYPE ", d.det_type.trimmed(), " ipsd ", d.ipsd);
  }
  out += ffmt("(a,f8.3)", "DIST_DET ", d.dist_samp_detr);
  out += ffmt("(a,2f8.3,2i5)", "DIM_XY ", d.horiz_size, d.vert_size, d.np_horiz, d.np_vert);
  out += ffmt("(a,2f8.4)", "GAPS_DET ", d.anode_gap, d.cathode_gap);
  out += ffmt("(a,f8.5)", "WAVE ", o.wave);
  // The file holds the UB matrix without the setting, which the reader applies.
  const mat3f e = setting_matrix(d);
  // The effective matrix is setting x UB, so multiplying by the inverse setting from the left
  // recovers UB. With a setting of diag(-1, -1, 1) the first two rows change sign here and change
  // back on reading. A setting that cannot be inverted leaves the matrix as held.
  const mat3f ub_file = std::fabs(determ_a_r(e)) >= 1.0e-5f ? invert_sp(e) * o.ub : o.ub;
  out += "UBMAT\n";
  for (int i = 1; i <= 3; ++i) out += ffmt("(3f12.7)", ub_file(i, 1), ub_file(i, 2), ub_file(i, 3));
  // One value off the tenths switches all nine to the long layout: 0.7 x 10 = 7 passes, but 0.7071
  // x 10 = 7.071 is 0.071 away from a whole number, and the short layout would have cut it to 0.7.
  bool tenths = true;  // a setting of tenths keeps its short layout
  for (const vec3f* v : {&d.e1, &d.e2, &d.e3})
    for (float x : v->v) tenths = tenths && std::fabs(x * 10.0f - std::nearbyint(x * 10.0f)) < 1.0e-4f;
  out += ffmt(tenths ? "(a,9f6.1)" : "(a,9f10.6)", "SETTING ", d.e1.v, d.e2.v, d.e3.v);
  out += ffmt("(a,i4)", "NUM_ANG  ", d.num_ang);
  out += ffmt("(a,i4)", "NUM_DISP ", d.num_disp);
  if (d.num_ang > 0) {
    out += "ANG_LIMITS\n";
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(d.num_ang, 15)); ++i)
      out += ffmt("(6x,a,2f8.2,f10.4)", d.ang_names[i], d.ang_limits[i][0], d.ang_limits[i][1], d.ang_offsets[i]);
  }
  if (d.num_disp > 0) {
    out += "DISP_LIMITS\n";
    for (std::size_t i = 0; i < static_cast<std::size_t>(std::min(d.num_disp, 10)); ++i)
      out += ffmt("(6x,a,2f8.2,f10.4)", d.disp_names[i], d.disp_limits[i][0], d.disp_limits[i][1],
                  d.disp_offsets[i]);
  }
  out += ffmt("(a,3f10.4)", "DET_OFF ", d.det_offsets.v);
  out += "DET_ALPHAS\n";
  // One line holds a full horizontal row, in the order the reader expects: 32 pixels give
  // "(32f8.4)". The minimum of 1 keeps the layout valid when the table is empty.
  const std::string row_layout = "(" + std::to_string(std::max(d.alphas.rows, 1)) + "f8.4)";
  std::vector<float> row(static_cast<std::size_t>(d.alphas.rows));
  for (int j = 1; j <= d.alphas.cols; ++j) {
    for (int k = 1; k <= d.alphas.rows; ++k) row[static_cast<std::size_t>(k - 1)] = d.alphas(k, j);
    out += ffmt(row_layout, row);
  }
  unit_write(unit, out);
}

void update_current_instrm_ub(std::string_view filename, const mat3f& ub, float wave) {
  clear_error(instrm_error, instrm_message);
  // The setting matrix used further down comes from Current_Instrm, so an instrument has to be in
  // place first.
  if (!current_instrm_set) {
    set_error(instrm_error, instrm_message, " Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
    return;
  }
  const std::string name(trim_both(filename));
  const std::string path = normal_path(name);
  int count = 0;
  number_lines(path, count);
  if (count <= 0) return fail_with("Error opening the file: ", name, " => ZERO lines found!");
  auto held = read_text_lines(path);
  if (!held) return fail_with("Error opening the file: ", name, "");
  std::vector<std::string>& lines = *held;
  {
    // The copy is made before the file is searched, so it appears even when the WAVE or UBMAT line
    // turns out to be missing. An earlier .bak is overwritten.
    std::ofstream bak(path + ".bak", std::ios::binary | std::ios::trunc);
    if (!bak) return fail_with("Error opening the backup file: ", name, ".bak");
    for (const std::string& l : lines) bak << l << '\n';
    if (!bak) return fail_with("Error opening the backup file: ", name, ".bak");
  }

  // lines.size() stands for "not found". The first line with each key wins, and the search stops
  // once both are known.
  std::size_t wave_line = lines.size(), ub_line = lines.size();
  std::string key;
  std::string_view value;
  for (std::size_t i = 0; i < lines.size() && (wave_line == lines.size() || ub_line == lines.size()); ++i) {
    if (!classify(lines[i], key, value)) continue;
    if (key == "WAVE" && wave_line == lines.size()) wave_line = i;
    if (key == "UBMAT" && ub_line == lines.size()) ub_line = i;
  }
  // Without both places the file is left as it was.
  if (wave_line == lines.size()) return fail_with("Error in file: ", name, phrase("WAVE"));
  // All three rows must exist to be replaced: in a file of 10 lines UBMAT may be at index 6 at the
  // latest, with rows at 7, 8 and 9.
  if (ub_line == lines.size() || ub_line + 3 >= lines.size()) return fail_with("Error in file: ", name, phrase("UBMAT"));

  std::string& wl = lines[wave_line];
  const std::size_t key_at = wl.find_first_not_of(' ');
  // The search starts at the key, so that an indent is not taken for its end. "  WAVE 0.71 ! old"
  // with 1.2 becomes "  WAVE    1.20000": indent and key stay, everything behind them is replaced.
  const std::size_t blank = wl.find(' ', key_at);
  const std::string keep = blank == std::string::npos ? wl + " " : wl.substr(0, blank + 1);
  wl = keep + ffmt("(f10.5)", wave);
  wl.pop_back();  // the formatter's line end
  for (int r = 1; r <= 3; ++r) {
    // ub goes into the file as given, without the setting, because the reader multiplies by the
    // setting itself.
    std::string l = ffmt("(3f12.7)", ub(r, 1), ub(r, 2), ub(r, 3));
    l.pop_back();
    lines[ub_line + static_cast<std::size_t>(r)] = l;
  }

  const mat3f e = setting_matrix(Current_Instrm);
  set_current_orient(wave, ub, &e);
  // A refused matrix does not stop the rewriting of the file; its message is held and raised again
  // at the end. If writing fails first, that error is the one reported.
  const bool orient_failed = instrm_error;
  const text<256> orient_message = instrm_message;

  // Opening empties the file, so all searching and checking of its lines has to be finished by
  // now.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return fail_with("Error updating the file: ", name, "");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out << lines[i] << '\n';
    if (!out) return fail_with("Error updating the file: ", name, line_tail(static_cast<int>(i + 1)));
  }
  if (orient_failed) set_error(instrm_error, instrm_message, orient_message);
}
