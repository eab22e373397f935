/*
 * Turns the display list recorded for one page into a PostScript, SVG, PNG, BMP or PDF file. A
 * hard copy runs from begin(), which opens and selects the page, through the program's ordinary
 * drawing calls to end(), which writes the file and closes the page; cancel() closes it without
 * writing. The progress of that one job and the last failure's text sit in a single shared state,
 * so two jobs cannot overlap. postscript() and svg() depend only on their arguments and walk the
 * list in order, so later items cover earlier ones. print_text_file() stands apart: it paginates a
 * plain text file and needs no page.
 */
#include "kit/draw/hardcopy.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "kit/draw/raster.h"
#include "kit/gui/gui.h"

namespace kit::hardcopy {
namespace {

// The one job in progress. path, d and light are set by begin() and mean something only while open
// is true; message outlives the job so that it can be read after end().
struct state {
  bool open = false;
  driver d = driver::postscript;
  std::string path;
  bool light = true;
  std::string message;
};
state& st() {
  static state s;
  return s;
}

// Stores the reason and returns false, so a caller can refuse in one statement: return
// fail("...").
bool fail(std::string why) {
  st().message = std::move(why);
  return false;
}

// Writes beside the target and renames at the end, so a failed write leaves an existing file at
// path as it was. Each failure after the temporary file was opened removes it again.
bool write_text(const std::string& path, const std::string& body) {
  const std::string tmp = path + ".tmp";
  {
    // The inner block ends the stream's life before the rename, which some systems refuse for a
    // file that is still open.
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail("cannot write " + path);
    f << body;
    // Buffered bytes may reach the disk only here, so the stream is tested after close(); a full
    // disk would otherwise pass for success.
    f.close();
    if (!f) {
      std::remove(tmp.c_str());
      return fail("cannot write " + path);
    }
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::remove(tmp.c_str());
    return fail("cannot write " + path);
  }
  return true;
}

// A number with at most two decimals, fast (a 100,000-point curve is 200,000 of them).
void num(std::string& out, double v) {
  char b[32];
  const double r = std::round(v * 100) / 100;
  // Whole numbers go without decimals, others with two: 12 gives "12", 12.5 gives "12.50". The
  // test for 0 also turns a negative zero into plain 0, so -0.004 is written "0" and not "-0".
  // to_chars ignores the locale, so the decimal sign stays a point, as both output formats need.
  auto [end, ec] = std::to_chars(b, b + sizeof b, r == 0 ? 0.0 : r, std::chars_format::fixed, r == std::round(r) ? 0 : 2);
  if (ec != std::errc{}) return;
  out.append(b, end);
}

// The colours of a picture with the dark-background rule applied.
struct palette_map {
  bool swap = false;
  draw::rgb bg = 0xFFFFFF;
  // With swap on, the background becomes white and near-white becomes black, so white curves stay
  // visible on paper: (245, 245, 245) turns into 0. All other colours pass unchanged. The two
  // cases cannot meet, because swap is set only for a dark bg.
  draw::rgb operator()(draw::rgb c) const {
    if (!swap) return c;
    if (c == bg) return 0xFFFFFF;
    if (draw::red_of(c) > 0xF0 && draw::green_of(c) > 0xF0 && draw::blue_of(c) > 0xF0) return 0;
    return c;
  }
};
// The first clear in the list decides, and later ones are not looked at. A dark blue of (0, 0,
// 128) has a luminance of 0.114 * 128 = 14.6, below 100, and switches the swap on if light is
// asked for. A list without a clear keeps its colours.
palette_map colours_of(const draw::display_list& list, bool light) {
  palette_map m;
  for (const auto& p : list.items)
    if (p.kind == draw::prim_kind::clear) {
      const draw::rgb c = p.fill;
      const double lum = 0.299 * draw::red_of(c) + 0.587 * draw::green_of(c) + 0.114 * draw::blue_of(c);
      m.swap = light && lum < 100;
      m.bg = c;
      break;
    }
  return m;
}

// Gives one of the standard PostScript font names. Symbol has no bold or italic form here, so its
// flags are ignored; 102 and unknown families both end at Helvetica.
const char* ps_font(const draw::text_style& s) {
  const bool b = s.flags & draw::style_bold, i = s.flags & draw::style_italic;
  switch (s.family) {
    case 101: return b && i ? "Courier-BoldOblique" : b ? "Courier-Bold" : i ? "Courier-Oblique" : "Courier";
    case 103: return b && i ? "Times-BoldItalic" : b ? "Times-Bold" : i ? "Times-Italic" : "Times-Roman";
    case 104: return "Symbol";
    default: return b && i ? "Helvetica-BoldOblique" : b ? "Helvetica-Bold" : i ? "Helvetica-Oblique" : "Helvetica";
  }
}

// Builds a PostScript string literal in plain ASCII. Parentheses and backslashes are escaped
// because they would end or alter the literal, and other bytes outside 32..126 become three octal
// digits: 0xE9 is written \351. The loop variable must be unsigned, or bytes above 127 would be
// printed as negative numbers.
std::string ps_string(std::string_view s) {
  std::string o = "(";
  for (unsigned char c : s) {
    if (c == '(' || c == ')' || c == '\\') o += '\\', o += static_cast<char>(c);
    else if (c < 32 || c > 126) {
      char b[8];
      std::snprintf(b, sizeof b, "\\%03o", c);
      o += b;
    } else o += static_cast<char>(c);
  }
  return o + ")";
}

// Escapes text for element content and double-quoted attributes. Control characters other than tab
// are dropped, line ends included; the cast keeps UTF-8 bytes above 127, which are negative where
// char is signed.
std::string xml(std::string_view s) {
  std::string o;
  for (char c : s) {
    switch (c) {
      case '&': o += "&amp;"; break;
      case '<': o += "&lt;"; break;
      case '>': o += "&gt;"; break;
      case '"': o += "&quot;"; break;
      default:
        if (static_cast<unsigned char>(c) >= 32 || c == '\t') o += c;
    }
  }
  return o;
}

std::string base64(const std::vector<std::uint8_t>& b) {
  static const char t[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  o.reserve((b.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < b.size(); i += 3) {
    // Three bytes form one 24-bit group, cut into four 6-bit digits. Bytes past the end count as 0
    // and their digits are replaced by '=' below: the single byte 0x4D gives "TQ==".
    const unsigned v = (b[i] << 16) | (i + 1 < b.size() ? b[i + 1] << 8 : 0) | (i + 2 < b.size() ? b[i + 2] : 0);
    o += t[(v >> 18) & 63], o += t[(v >> 12) & 63];
    o += i + 1 < b.size() ? t[(v >> 6) & 63] : '=';
    o += i + 2 < b.size() ? t[v & 63] : '=';
  }
  return o;
}

// Red sits in the low byte of the packed colour but comes first in the text, so 255 gives
// "#ff0000". The seven characters and the terminator fill b exactly.
std::string hex(draw::rgb c) {
  char b[8];
  std::snprintf(b, sizeof b, "#%02x%02x%02x", draw::red_of(c), draw::green_of(c), draw::blue_of(c));
  return b;
}

// Alternating on and off lengths, read as points by PostScript and as pixels by SVG. Solid is the
// empty string, which makes "[]" in PostScript and leaves the attribute out in SVG.
const char* dashes(draw::dash d) {
  switch (d) {
    case draw::dash::dash: return "6 4";
    case draw::dash::dot: return "1 3";
    case draw::dash::dash_dot: return "6 3 1 3";
    case draw::dash::dash_dot_dot: return "6 3 1 3 1 3";
    default: return "";
  }
}

// Height in pixels. A size in points wins over the fraction: 12 points are 16 pixels at 96 to the
// inch, while a fraction of 0.03 on a page 800 high is 24.
double text_height(const draw::primitive& p, int h) {
  return p.style.points > 0 ? p.style.points * 96.0 / 72.0 : p.style.height * h;
}

}  // namespace

// POSTSCRIPT: one pixel is 0.75 point (96 to the inch), y turned up.

std::string postscript(const draw::display_list& list, int w, int h, bool light) {
  // Each item becomes a self-contained gsave ... grestore block. Coordinates are scaled to points
  // here rather than by a PostScript scale, so line widths and font sizes must be multiplied by k
  // as well.
  const palette_map cmap = colours_of(list, light);
  const double k = 0.75;
  std::string o;
  o.reserve(64 * 1024);
  o += "%!PS-Adobe-3.0 EPSF-3.0\n%%Creator: Talvanor kit\n%%BoundingBox: 0 0 ";
  // Rounded up so that a fractional last point stays inside the box; 1200 x 800 pixels give 900 x
  // 600.
  o += std::to_string(static_cast<int>(std::ceil(w * k))) + " " + std::to_string(static_cast<int>(std::ceil(h * k))) + "\n";
  // The short operator names keep long curves small. f is the even-odd fill, so a ring inside
  // another leaves a hole. latin1 copies a font without its FID entry, which definefont supplies
  // anew, gives it the Latin-1 encoding under the same name and leaves the font on the stack for
  // scalefont. The gsave at the end is closed by the last grestore of the file.
  o += "%%Pages: 1\n%%EndComments\n"
       "/m {moveto} bind def /l {lineto} bind def /s {stroke} bind def /f {eofill} bind def\n"
       "/c {setrgbcolor} bind def /w {setlinewidth} bind def\n"
       "/latin1 { dup findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
       "  /Encoding ISOLatin1Encoding def currentdict end definefont } bind def\n"
       "%%Page: 1 1\ngsave 1 setlinejoin\n";
  auto X = [&](double x) { num(o, x * k), o += ' '; };
  // Device y runs down from the top edge and PostScript y runs up, so the top row y = 0 lands at h
  // * k.
  auto Y = [&](double y) { num(o, (h - y) * k), o += ' '; };
  auto colour = [&](draw::rgb c0) {
    const draw::rgb c = cmap(c0);
    char b[48];
    std::snprintf(b, sizeof b, "%.3g %.3g %.3g c\n", draw::red_of(c) / 255.0, draw::green_of(c) / 255.0, draw::blue_of(c) / 255.0);
    o += b;
  };
  // Appends n points beginning at index from as one subpath and paints nothing; the caller adds s
  // or f. from + n must stay within d.
  auto path = [&](const std::vector<draw::point>& d, std::size_t from, std::size_t n, bool close) {
    for (std::size_t i = 0; i < n; ++i) {
      X(d[from + i].x), Y(d[from + i].y);
      o += i == 0 ? "m\n" : "l\n";
    }
    if (close) o += "closepath\n";
  };
  std::map<std::string, bool> fonts;
  for (const auto& item : list.items) {
    // A marker batch holds only centres and one outline, so it is laid out in full first. laid has
    // to live as long as p, which refers to it; other items are used in place without a copy.
    const draw::primitive laid = draw::is_marker_batch(item) ? draw::expanded(item) : draw::primitive{};
    const draw::primitive& p = draw::is_marker_batch(item) ? laid : item;
    const auto& d = p.device;
    // Skipped before the gsave is written, so each gsave still has its grestore.
    if (d.empty()) continue;
    o += "gsave\n";
    if (!p.clip.empty()) {
      // rectclip wants the lower left corner, which is y2 here because device y grows downwards.
      X(p.clip.x1), Y(p.clip.y2), num(o, (p.clip.x2 - p.clip.x1) * k), o += ' ', num(o, (p.clip.y2 - p.clip.y1) * k);
      o += " rectclip\n";
    }
    const std::string dash = dashes(p.line_dash);
    o += "[" + dash + "] 0 setdash ";
    // Held to at least half a pixel; a width of 0 would mean the thinnest line the printer can
    // make, nearly invisible at high resolution.
    num(o, std::max(0.5, p.width_px) * k);
    o += " w\n";
    using pk = draw::prim_kind;
    switch (p.kind) {
      case pk::clear:
        if (d.size() >= 2) {
          colour(p.fill);
          // The two corners may come in either order; the smaller x and the larger device y give
          // the lower left corner that rectfill expects.
          X(std::min(d[0].x, d[1].x)), Y(std::max(d[0].y, d[1].y));
          num(o, std::abs(d[1].x - d[0].x) * k), o += ' ', num(o, std::abs(d[1].y - d[0].y) * k);
          o += " rectfill\n";
        }
        break;
      case pk::line:
      case pk::polyline:
        colour(p.colour);
        path(d, 0, d.size(), false);
        o += "s\n";
        break;
      case pk::marker:
        // Plus and cross are two separate strokes, points 0-1 and 3-4; point 2 is left out so that
        // no line joins them. Other kinds are closed outlines and share the polygon code.
        if ((p.marker == 225 || p.marker == 226) && d.size() >= 5) {
          colour(p.colour);
          path(d, 0, 2, false), path(d, 3, 2, false);
          o += "s\n";
          break;
        }
        [[fallthrough]];
      case pk::polygon:
      case pk::rect:
      case pk::circle:
      case pk::ellipse:
      case pk::arc: {
        // A hatch is filled solid like fill_kind::solid; just outline is stroked.
        const bool filled = p.filled != draw::fill_kind::outline;
        colour(filled ? p.fill : p.colour);
        if (p.rings.empty()) {
          // An outlined arc stays open, while a filled one is closed like the other shapes.
          path(d, 0, d.size(), p.kind != pk::arc || filled);
        } else {
          std::size_t at = 0;
          // The rings lie one after another in d, so sizes {4, 4} start at 0 and 4. They are
          // painted by one operator after the loop, which lets the even-odd rule see them
          // together. The sizes must not add up to more than d holds.
          for (int n : p.rings) path(d, at, static_cast<std::size_t>(n), true), at += static_cast<std::size_t>(n);
        }
        o += filled ? "f\n" : "s\n";
        break;
      }
      case pk::text: {
        const double th = text_height(p, h);
        const double size = 0.8 * th * k;
        const std::string name = ps_font(p.style);
        // Point 0 is the text position and points 1 to 4 are the corners of the opaque box. The
        // box is filled before translate and rotate, since its corners are already page positions.
        if (p.background >= 0 && d.size() == 5) {
          colour(p.background);
          path(d, 1, 4, true);
          o += "f\n";
        }
        colour(p.colour);
        // Symbol keeps its own encoding, in which the Latin letters select Greek glyphs;
        // re-encoding it as Latin-1 would lose them.
        o += "/" + name + (p.style.family == 104 ? " findfont " : " latin1 ");
        num(o, size);
        o += " scalefont setfont\n";
        // The origin moves to the text position before the rotation, so the justification and the
        // base-line shift below turn with the text.
        X(d[0].x), Y(d[0].y);
        o += "translate ";
        num(o, p.style.angle);
        o += " rotate\n";
        // The base line: the box's bottom is the position ('B'), its top ('T') or its middle ('M').
        const double base = p.style.vertical == 'T' ? -0.78 * th * k : p.style.vertical == 'M' ? -0.28 * th * k : 0.22 * th * k;
        // The printer measures the string itself, since the real font's width is known only there.
        // The width is multiplied by 0, -0.5 or -1 to give the starting x; even left-justified
        // text goes through "0 mul", so the stack has the same shape for m and show in the three
        // cases.
        o += ps_string(p.text) + " dup stringwidth pop ";
        o += p.style.justify == 'C' ? "-0.5 mul " : p.style.justify == 'R' ? "-1 mul " : "0 mul ";
        num(o, base);
        o += " m show\n";
        fonts[name] = true;
        break;
      }
      case pk::picture:
        if (p.pixels && p.pixels->width > 0) {
          // The pixels as an RGB image, rows from the top, hex-coded.
          const draw::image& im = *p.pixels;
          // colorimage paints the unit square, so the origin goes to the picture's lower left
          // corner and the scale stretches the square to its size. The negative height in the
          // matrix makes the first row the top one.
          X(d[0].x), Y(d[0].y + im.height);
          o += "translate ";
          num(o, im.width * k), o += ' ', num(o, im.height * k);
          o += " scale\n/picrow " + std::to_string(im.width * 3) + " string def\n";
          o += std::to_string(im.width) + " " + std::to_string(im.height) + " 8 [" + std::to_string(im.width) + " 0 0 -" +
               std::to_string(im.height) + " 0 " + std::to_string(im.height) + "]\n";
          o += "{currentfile picrow readhexstring pop} false 3 colorimage\n";
          static const char digits[] = "0123456789abcdef";
          std::size_t col = 0;
          // The data must follow colorimage directly and hold three bytes for each pixel the
          // header announces, or the interpreter would read the following code as pixels. Shifting
          // from the low byte up gives red, green, blue. A line break after 12 pixels keeps lines
          // at 72 digits; readhexstring skips it.
          for (std::uint32_t px : im.pixels) {
            for (int sh = 0; sh < 24; sh += 8) {
              const unsigned b = (px >> sh) & 255u;
              o += digits[b >> 4], o += digits[b & 15];
            }
            if (++col == 12) o += '\n', col = 0;
          }
          o += "\n";
        }
        break;
    }
    o += "grestore\n";
  }
  o += "grestore\nshowpage\n%%Trailer\n%%EOF\n";
  return o;
}

// SVG, in pixels.

std::string svg(const draw::display_list& list, int w, int h, bool light) {
  // Shapes are collected in body and clip paths in defs, because a clip path is discovered while
  // its first user is written but goes ahead of the shapes in the file.
  const palette_map cmap = colours_of(list, light);
  std::string o;
  o.reserve(64 * 1024);
  o += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) +
       "\" height=\"" + std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">\n";
  std::map<std::string, std::string> clips;  // box text -> id
  std::string defs;
  // Returns the whole attribute with its leading space, or nothing for an empty box. The key is
  // the box as written text, so boxes that agree to two decimals share one clipPath; its four
  // numbers contain no spaces and can be split apart again for the rectangle.
  auto clip_of = [&](const draw::box& b) -> std::string {
    if (b.empty()) return {};
    std::string key;
    num(key, b.x1), key += ' ', num(key, b.y1), key += ' ', num(key, b.x2 - b.x1), key += ' ', num(key, b.y2 - b.y1);
    auto it = clips.find(key);
    if (it == clips.end()) {
      const std::string id = "c" + std::to_string(clips.size() + 1);
      std::istringstream in(key);
      std::string x, y, cw, ch;
      in >> x >> y >> cw >> ch;
      defs += "<clipPath id=\"" + id + "\"><rect x=\"" + x + "\" y=\"" + y + "\" width=\"" + cw + "\" height=\"" + ch + "\"/></clipPath>\n";
      it = clips.emplace(key, id).first;
    }
    return " clip-path=\"url(#" + it->second + ")\"";
  };
  std::string body;
  auto pts = [&](const std::vector<draw::point>& d, std::size_t from, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (i) body += ' ';
      num(body, d[from + i].x), body += ',', num(body, d[from + i].y);
    }
  };
  // Adds attributes to an element the caller has opened and will close. fill="none" is needed
  // because SVG fills shapes black by default, open polylines included.
  auto stroke = [&](const draw::primitive& p) {
    body += " fill=\"none\" stroke=\"" + hex(cmap(p.colour)) + "\" stroke-width=\"";
    num(body, std::max(0.5, p.width_px));
    body += "\"";
    const std::string d = dashes(p.line_dash);
    if (!d.empty()) body += " stroke-dasharray=\"" + d + "\"";
  };
  for (const auto& item : list.items) {
    const draw::primitive laid = draw::is_marker_batch(item) ? draw::expanded(item) : draw::primitive{};
    const draw::primitive& p = draw::is_marker_batch(item) ? laid : item;
    const auto& d = p.device;
    if (d.empty()) continue;
    const std::string clip = clip_of(p.clip);
    using pk = draw::prim_kind;
    switch (p.kind) {
      case pk::clear:
        if (d.size() >= 2) {
          body += "<rect x=\"";
          num(body, std::min(d[0].x, d[1].x)), body += "\" y=\"", num(body, std::min(d[0].y, d[1].y));
          body += "\" width=\"", num(body, std::abs(d[1].x - d[0].x)), body += "\" height=\"", num(body, std::abs(d[1].y - d[0].y));
          body += "\" fill=\"" + hex(cmap(p.fill)) + "\"/>\n";
        }
        break;
      case pk::line:
      case pk::polyline:
        body += "<polyline points=\"";
        pts(d, 0, d.size());
        body += "\"";
        stroke(p);
        body += clip + "/>\n";
        break;
      case pk::marker:
        if ((p.marker == 225 || p.marker == 226) && d.size() >= 5) {
          // The two strokes of a plus or cross begin at points 0 and 3, as in the PostScript
          // output.
          for (std::size_t at : {std::size_t{0}, std::size_t{3}}) {
            body += "<polyline points=\"";
            pts(d, at, 2);
            body += "\"";
            stroke(p);
            body += clip + "/>\n";
          }
          break;
        }
        [[fallthrough]];
      case pk::polygon:
      case pk::rect:
      case pk::circle:
      case pk::ellipse:
      case pk::arc: {
        const bool filled = p.filled != draw::fill_kind::outline;
        // Several rings need one path element, since the even-odd rule works within a single
        // element. Point pairs after the first one behind an M are taken as line ends, so no L is
        // written.
        if (!p.rings.empty()) {
          body += "<path fill-rule=\"evenodd\" d=\"";
          std::size_t at = 0;
          for (int n : p.rings) {
            body += 'M';
            pts(d, at, static_cast<std::size_t>(n));
            body += 'Z';
            at += static_cast<std::size_t>(n);
          }
          body += "\"";
        } else {
          // A polygon closes itself and a polyline does not, which keeps an outlined arc open.
          body += p.kind == pk::arc && !filled ? "<polyline points=\"" : "<polygon points=\"";
          pts(d, 0, d.size());
          body += "\"";
        }
        if (filled) body += " fill=\"" + hex(cmap(p.fill)) + "\" stroke=\"none\"";
        else stroke(p);
        body += clip + "/>\n";
        break;
      }
      case pk::text: {
        const double th = text_height(p, h);
        const double size = 0.8 * th;
        const double base = p.style.vertical == 'T' ? 0.78 * th : p.style.vertical == 'M' ? 0.28 * th : -0.22 * th;
        if (p.background >= 0 && d.size() == 5) {
          body += "<polygon points=\"";
          pts(d, 1, 4);
          body += "\" fill=\"" + hex(cmap(p.background)) + "\"/>\n";
        }
        body += "<text x=\"";
        num(body, d[0].x), body += "\" y=\"", num(body, d[0].y + base);
        body += "\" font-family=\"";
        // Symbol needs no font of its own here: utf8 already holds the Greek letters, which a
        // sans-serif face can show.
        body += p.style.family == 101 ? "monospace" : p.style.family == 103 ? "serif" : "sans-serif";
        body += "\" font-size=\"", num(body, size), body += "\"";
        if (p.style.flags & draw::style_bold) body += " font-weight=\"bold\"";
        if (p.style.flags & draw::style_italic) body += " font-style=\"italic\"";
        if (p.style.flags & draw::style_underline) body += " text-decoration=\"underline\"";
        body += " text-anchor=\"";
        body += p.style.justify == 'C' ? "middle" : p.style.justify == 'R' ? "end" : "start";
        body += "\" fill=\"" + hex(cmap(p.colour)) + "\"";
        if (p.style.angle != 0) {
          // Rotated about the position; the base-line offset turns with it.
          body += " transform=\"rotate(";
          // SVG turns clockwise for positive angles because its y runs down, while the style's
          // angle is counter-clockwise, hence the minus.
          num(body, -p.style.angle), body += ' ', num(body, d[0].x), body += ' ', num(body, d[0].y);
          body += ")\"";
        }
        body += clip + ">" + xml(p.utf8) + "</text>\n";
        break;
      }
      case pk::picture:
        if (p.pixels && p.pixels->width > 0) {
          body += "<image x=\"";
          num(body, d[0].x), body += "\" y=\"", num(body, d[0].y);
          body += "\" width=\"" + std::to_string(p.pixels->width) + "\" height=\"" + std::to_string(p.pixels->height) + "\"";
          // The picture is embedded as PNG data, so the SVG needs no second file beside it.
          body += clip + " href=\"data:image/png;base64," + base64(draw::png_bytes(*p.pixels)) + "\"/>\n";
        }
        break;
    }
  }
  if (!defs.empty()) o += "<defs>\n" + defs + "</defs>\n";
  return o + body + "</svg>\n";
}

// THE HARD COPY

bool begin(driver d, std::string_view path, const options& o) {
  // Every refusal comes before the state is marked open, so a false result leaves no job behind
  // and message() tells why. The file itself is not touched until end(); a path that cannot be
  // written shows up only there.
  state& s = st();
  s.message.clear();
  if (s.open || draw::page_open()) return fail("a hard copy is being made already");
  switch (d) {
    case driver::dxf: return fail("DXF output is not available on this system");
    case driver::cgm: return fail("CGM output is not available on this system");
    case driver::metafile: return fail("Windows metafile output is not available on this system");
    default: break;
  }
  std::string name(path);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.empty()) return fail("Incorrect Filename");
  int w = o.width, h = o.height;
  int ww = 1200, wh = 800;
  if (const gui::window_rec* win = gui::window(0)) ww = std::max(1, win->client.width), wh = std::max(1, win->client.height);
  // With neither size given the page copies the window's; with one given the other follows the
  // window's proportions. A width of 600 with a 1200 x 800 window gives a height of 400. Without a
  // window 1200 x 800 is assumed, and the lower limit of 1 above avoids a division by zero.
  if (w <= 0 && h <= 0) w = ww, h = wh;
  else if (w <= 0) w = static_cast<int>(std::lround(static_cast<double>(h) * ww / wh));
  else if (h <= 0) h = static_cast<int>(std::lround(static_cast<double>(w) * wh / ww));
  if (!draw::open_page(w, h)) return fail("the output size " + std::to_string(w) + " x " + std::to_string(h) + " is not usable");
  draw::select(draw::page());
  s.open = true;
  s.d = d;
  s.path = name;
  s.light = o.light_background;
  return true;
}

bool active() { return st().open; }

// Also the last step of end(). The message is left alone, so a failure can still be read after the
// page has gone.
void cancel() {
  draw::close_page();
  st().open = false;
}

// Writes the file and closes the page whether or not that worked, so a failed job does not block
// the next begin(). To try again the program has to draw the page anew.
bool end() {
  state& s = st();
  if (!s.open) return fail("no hard copy is being made");
  const draw::size z = draw::target_size(draw::page());
  // A reference to the page's own list, not a copy, so the output has to be finished before
  // cancel() closes the page.
  const draw::display_list& list = draw::recorded(draw::page());
  bool ok = false;
  switch (s.d) {
    case driver::svg: ok = write_text(s.path, svg(list, z.width, z.height, s.light)); break;
    case driver::bitmap: {
      draw::image im = draw::pixels(draw::page());
      const palette_map cmap = colours_of(list, s.light);
      // The raster has already painted with the original colours, so the rule is applied pixel by
      // pixel. Blended shades between background and line match neither case and stay as they are.
      if (cmap.swap)
        for (auto& px : im.pixels) px = static_cast<std::uint32_t>(cmap(static_cast<draw::rgb>(px)));
      // The ending chooses the format: .bmp or .BMP after at least one other character gives a
      // BMP, and any other name a PNG.
      const bool bmp = s.path.size() > 4 && (s.path.ends_with(".bmp") || s.path.ends_with(".BMP"));
      ok = bmp ? draw::save_bmp(im, s.path) : draw::save_png(im, s.path);
      if (!ok) s.message = draw::image_error();
      break;
    }
    case driver::printer:
      if (s.path.ends_with(".pdf") || s.path.ends_with(".PDF")) {
        // The system printer's own form: PDF through the back end's printer.
        ok = draw::current_raster().print_pdf(list, z.width, z.height, s.path);
        if (!ok) s.message = "PDF output is not available on this system";
        break;
      }
      // A printer job whose name does not end in .pdf is written as PostScript, like the default
      // driver.
      [[fallthrough]];
    default: ok = write_text(s.path, postscript(list, z.width, z.height, s.light)); break;
  }
  cancel();
  return ok;
}

// begin() empties it, so after a job it holds that job's failure or nothing. The reference is to
// the shared state, and its text changes with later calls.
const std::string& message() { return st().message; }

// Only asks for a name; begin() is left to the caller. nullopt means either that the dialog was
// dismissed or that the name was unusable, and just the second case shows a box.
std::optional<std::string> options_dialog(driver d, std::string_view initial) {
  gui::file_request r;
  r.save = true;
  r.make_current = false;
  r.initial = initial;
  r.title = "Hard copy";
  switch (d) {
    case driver::svg: r.filters = gui::parse_filters("SVG files (*.svg)|*.svg|"); break;
    case driver::bitmap: r.filters = gui::parse_filters("PNG files (*.png)|*.png|BMP files (*.bmp)|*.bmp|"); break;
    default: r.filters = gui::parse_filters("PostScript files (*.ps)|*.ps;*.eps|"); break;
  }
  const auto chosen = gui::choose_file(r);
  if (!chosen) return std::nullopt;
  std::string name = *chosen;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  // A trailing slash names a folder, not a file.
  if (name.empty() || name.back() == '/') {
    gui::box_request b;
    b.text = "Incorrect Filename";
    b.title = "Hard copy";
    b.icon = gui::box_icon::exclamation;
    gui::message_box(b);
    return std::nullopt;
  }
  return name;
}

bool print_text_file(const std::string& text_path, const std::string& ps_path) {
  std::ifstream in(text_path, std::ios::binary);
  if (!in) return fail("cannot read " + text_path);
  std::vector<std::string> lines;
  std::string l;
  while (std::getline(in, l)) {
    // Lines that end in CR LF keep the CR after getline, and it would otherwise be printed as an
    // extra character.
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // Tabs to the next multiple of eight.
    std::string t;
    for (char c : l) {
      // t.size() is the column reached so far: after "ab" a tab adds 8 - 2 = 6 spaces, and at
      // column 8 it adds a full 8.
      if (c == '\t') t.append(8 - t.size() % 8, ' ');
      else t += c;
    }
    lines.push_back(std::move(t));
  }
  const int per_page = 60;
  // Rounded up, so 61 lines take two pages; an empty file still gives one blank page.
  const int pages = std::max(1, static_cast<int>((lines.size() + per_page - 1) / per_page));
  // The page is A4 in points. Courier is re-encoded once here under its own name, so the findfont
  // on each page picks up the Latin-1 form.
  std::string o = "%!PS-Adobe-3.0\n%%Creator: Talvanor kit\n%%Pages: " + std::to_string(pages) +
                  "\n%%BoundingBox: 0 0 595 842\n%%EndComments\n"
                  "/latin1 { dup findfont dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
                  "  /Encoding ISOLatin1Encoding def currentdict end definefont } bind def\n"
                  "/Courier latin1 pop\n";
  for (int p = 0; p < pages; ++p) {
    o += "%%Page: " + std::to_string(p + 1) + " " + std::to_string(p + 1) + "\n/Courier findfont 10 scalefont setfont\n";
    for (int i = 0; i < per_page; ++i) {
      const std::size_t n = static_cast<std::size_t>(p) * per_page + i;
      if (n >= lines.size()) break;
      // Base lines are 12 points apart, from 800 for the first line down to 800 - 12 * 59 = 92 for
      // the sixtieth, which leaves a margin at the bottom.
      o += "40 " + std::to_string(800 - 12 * i) + " moveto " + ps_string(lines[n]) + " show\n";
    }
    o += "showpage\n";
  }
  o += "%%EOF\n";
  return write_text(ps_path, o);
}

}  // namespace kit::hardcopy
