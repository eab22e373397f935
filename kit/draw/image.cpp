// BMP and PNG files of the kit's images: our own writers and readers, zlib for
// the PNG's deflate stream and its check sums.
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "kit/draw/draw.h"

namespace kit::draw {
namespace {

// Holds the reason for the most recent failure. A success does not clear it, so image_error()
// means something only right after a call has failed.
std::string g_error;

// Returns false so that a bool function can end with it. Functions that return an optional put it
// before a comma, which stores the reason first and then yields nullopt.
bool fail(std::string why) {
  g_error = std::move(why);
  return false;
}

// Writes through a temporary beside the file, renamed over it at the end.
bool write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // The temporary lies in the target's own directory, so the rename need not cross file systems
  // and the old file stays whole until every byte is written.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    if (!f) return fail("cannot write " + path);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    f.close();
    // Closing flushes the stream's buffer, so a full disk may show only now; a test before close()
    // would miss it.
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

// BMP fields are low byte first, as put16 and put32 write them; PNG fields are high byte first and
// need put32be.
void put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(x & 255), v.push_back((x >> 8) & 255);
}
void put32(std::vector<std::uint8_t>& v, unsigned long x) {
  for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 255);
}
void put32be(std::vector<std::uint8_t>& v, unsigned long x) {
  for (int i = 3; i >= 0; --i) v.push_back((x >> (8 * i)) & 255);
}
// Does no bounds check: the caller must know that at + 3 lies inside b. The top byte is widened
// before its shift because 128 or more shifted by 24 would not fit an int.
unsigned long get32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<unsigned long>(b[at + 3]) << 24);
}
unsigned long get32be(std::span<const std::uint8_t> b, std::size_t at) {
  return (static_cast<unsigned long>(b[at]) << 24) | (b[at + 1] << 16) | (b[at + 2] << 8) | b[at + 3];
}
unsigned get16(std::span<const std::uint8_t> b, std::size_t at) { return b[at] | (b[at + 1] << 8); }

// The writers' precondition: a positive size and exactly one pixel value for each position. The
// width is widened first so the product is not formed in int.
bool sane(const image& im) {
  return im.width > 0 && im.height > 0 && im.pixels.size() == static_cast<std::size_t>(im.width) * im.height;
}

// Appends length, type, data and check sum. The length counts the data alone while the sum covers
// type and data, which is why start is taken after the length. Empty data still makes 12 bytes.
void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  put32be(out, data.size());
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32be(out, crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start)));
}

constexpr std::uint8_t png_signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// Bounds what a header can make the readers allocate: two sides of 65535 pass the side limits but
// multiply to about 4.29 billion pixels, far above this 268,435,456.
constexpr std::size_t max_pixels = std::size_t{1} << 28;

std::optional<image> read_bmp(std::span<const std::uint8_t> b) {
  // 14 bytes of file header and 40 of picture header, so the fixed-position reads below, the last
  // ending at byte 33, stay in range.
  if (b.size() < 54) return fail("BMP file too short"), std::nullopt;
  const unsigned long offset = get32(b, 10), header = get32(b, 14);
  if (header < 40 || 14 + header > b.size()) return fail("BMP header not understood"), std::nullopt;
  // The cast through 32 bits brings back the sign where long is wider; a negative height marks
  // rows stored top first.
  const long w = static_cast<std::int32_t>(get32(b, 18));
  long h = static_cast<std::int32_t>(get32(b, 22));
  const unsigned bits = get16(b, 28);
  const unsigned long compression = get32(b, 30);
  const bool top_down = h < 0;
  if (top_down) h = -h;
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535 || static_cast<std::size_t>(w) * h > max_pixels)
    return fail("BMP size not usable"), std::nullopt;
  if ((bits != 24 && bits != 32) || !(compression == 0 || (compression == 3 && bits == 32)))
    return fail("only uncompressed 24- and 32-bit BMP files are read"), std::nullopt;
  // Rows are padded to a multiple of four bytes: 3 pixels at 24 bits take 9 bytes, and (9 + 3) &
  // ~3 gives 12.
  const std::size_t stride = ((static_cast<std::size_t>(w) * bits / 8) + 3) & ~std::size_t{3};
  // The offset is tested first so the subtraction cannot wrap, and dividing by the stride avoids a
  // product that could overflow.
  if (offset > b.size() || (b.size() - offset) / stride < static_cast<std::size_t>(h)) return fail("BMP pixels cut short"), std::nullopt;
  image im;
  im.width = static_cast<int>(w), im.height = static_cast<int>(h);
  im.pixels.resize(static_cast<std::size_t>(w) * h);
  for (long y = 0; y < h; ++y) {
    const std::size_t row = offset + stride * static_cast<std::size_t>(top_down ? y : h - 1 - y);
    for (long x = 0; x < w; ++x) {
      const std::size_t p = row + static_cast<std::size_t>(x) * (bits / 8);
      // The file stores blue, green, red; the kit keeps red in the lowest byte. Bytes 10 20 30
      // (hex) become 0x102030, with red 0x30.
      im.pixels[static_cast<std::size_t>(y) * w + x] = b[p + 2] | (b[p + 1] << 8) | (b[p] << 16);
    }
  }
  return im;
}

// Picks whichever of left (a), above (b) and upper left (c) is nearest to a + b - c, with ties
// going in that order, which decoding depends on. For 10, 20, 12 the target is 18, the distances
// are 8, 2, 6, and the result is 20.
int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// Expects the signature to have been matched already, as read_image does. It first walks the
// chunks to collect header, palette and compressed data, then inflates everything at once and
// undoes the filters row by row.
std::optional<image> read_png(std::span<const std::uint8_t> b) {
  std::size_t at = 8;
  unsigned long w = 0, h = 0;
  int depth = 0, kind = -1, interlace = 0;
  std::vector<std::uint8_t> idat, plte;
  bool ended = false;
  // Length, type and check sum take 12 bytes, so this condition also keeps the subtraction in the
  // length test from wrapping.
  while (at + 12 <= b.size()) {
    const unsigned long len = get32be(b, at);
    if (len > b.size() - at - 12) return fail("PNG chunk cut short"), std::nullopt;
    const char* type = reinterpret_cast<const char*>(b.data() + at + 4);
    const std::uint8_t* data = b.data() + at + 8;
    if (crc32(0L, b.data() + at + 4, static_cast<uInt>(len + 4)) != get32be(b, at + 8 + len))
      return fail("PNG check sum wrong"), std::nullopt;
    if (!std::memcmp(type, "IHDR", 4)) {
      if (len != 13) return fail("PNG header not understood"), std::nullopt;
      w = get32be(b, at + 8), h = get32be(b, at + 12);
      depth = data[8], kind = data[9], interlace = data[12];
    } else if (!std::memcmp(type, "PLTE", 4)) {
      plte.assign(data, data + len);
    } else if (!std::memcmp(type, "IDAT", 4)) {
      // One zlib stream may be split anywhere across several IDAT chunks, so the pieces are joined
      // before inflating.
      idat.insert(idat.end(), data, data + len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      ended = true;
      break;
    }
    at += 12 + len;
  }
  // kind stays -1 until a header chunk has been seen.
  if (!ended || kind < 0) return fail("PNG file incomplete"), std::nullopt;
  if (w == 0 || h == 0 || w > 65535 || h > 65535 || static_cast<std::size_t>(w) * h > max_pixels)
    return fail("PNG size not usable"), std::nullopt;
  int channels = 0;
  switch (kind) {
    case 0: channels = 1; break;
    case 2: channels = 3; break;
    case 3: channels = 1; break;
    case 4: channels = 2; break;
    case 6: channels = 4; break;
    default: return fail("PNG colour type not understood"), std::nullopt;
  }
  if (depth != 8 || interlace != 0) return fail("only 8-bit PNG files without interlace are read"), std::nullopt;
  if (kind == 3 && (plte.empty() || plte.size() % 3)) return fail("PNG palette missing"), std::nullopt;
  const std::size_t stride = static_cast<std::size_t>(w) * channels;
  std::vector<std::uint8_t> raw((stride + 1) * h);
  uLongf got = static_cast<uLongf>(raw.size());
  // got goes in as the capacity and comes back as the size produced; a shorter result would leave
  // rows unfilled, so it is refused.
  if (uncompress(raw.data(), &got, idat.data(), static_cast<uLong>(idat.size())) != Z_OK || got != raw.size())
    return fail("PNG pixels do not inflate"), std::nullopt;
  // The row above the first one counts as all zeros.
  std::vector<std::uint8_t> prev(stride, 0), line(stride);
  image im;
  im.width = static_cast<int>(w), im.height = static_cast<int>(h);
  im.pixels.resize(static_cast<std::size_t>(w) * h);
  for (unsigned long y = 0; y < h; ++y) {
    const std::uint8_t* r = raw.data() + y * (stride + 1);
    const int filter = r[0];
    for (std::size_t i = 0; i < stride; ++i) {
      // The left neighbour comes from line, already decoded, one whole pixel back rather than one
      // byte.
      const int a = i >= static_cast<std::size_t>(channels) ? line[i - channels] : 0;
      const int up = prev[i], c = i >= static_cast<std::size_t>(channels) ? prev[i - channels] : 0;
      int v = r[1 + i];
      switch (filter) {
        case 0: break;
        case 1: v += a; break;
        case 2: v += up; break;
        case 3: v += (a + up) / 2; break;
        case 4: v += paeth(a, up, c); break;
        default: return fail("PNG filter not understood"), std::nullopt;
      }
      // Sums wrap modulo 256, as the filters require: 250 + 10 is stored as 4.
      line[i] = static_cast<std::uint8_t>(v);
    }
    for (unsigned long x = 0; x < w; ++x) {
      const std::uint8_t* p = line.data() + x * channels;
      std::uint32_t c = 0;
      if (kind == 0 || kind == 4) c = p[0] | (p[0] << 8) | (p[0] << 16);
      else if (kind == 3) {
        // Tests the entry's last byte: with a 6-byte palette index 1 reaches byte 5 and passes,
        // index 2 would reach byte 8 and fails.
        if (p[0] * 3u + 2 >= plte.size()) return fail("PNG palette index out of range"), std::nullopt;
        c = plte[p[0] * 3] | (plte[p[0] * 3 + 1] << 8) | (plte[p[0] * 3 + 2] << 16);
      } else c = p[0] | (p[1] << 8) | (p[2] << 16);
      im.pixels[y * w + x] = c;
    }
    std::swap(prev, line);
  }
  return im;
}

}  // namespace

const std::string& image_error() { return g_error; }

bool save_bmp(const image& im, const std::string& path) {
  if (!sane(im)) return fail("no picture to write");
  const std::size_t stride = (static_cast<std::size_t>(im.width) * 3 + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> v;
  v.reserve(54 + stride * im.height);
  v.push_back('B'), v.push_back('M');
  put32(v, 54 + stride * im.height);
  put32(v, 0);
  put32(v, 54);
  put32(v, 40);
  put32(v, static_cast<unsigned long>(im.width));
  put32(v, static_cast<unsigned long>(im.height));
  put16(v, 1);
  put16(v, 24);
  put32(v, 0);
  put32(v, stride * im.height);
  put32(v, 2835), put32(v, 2835);  // 72 dpi
  put32(v, 0), put32(v, 0);
  // A positive height in the header means bottom row first, so the rows are written in reverse.
  for (int y = im.height - 1; y >= 0; --y) {
    for (int x = 0; x < im.width; ++x) {
      const rgb c = im.at(x, y);
      v.push_back(static_cast<std::uint8_t>(blue_of(c))), v.push_back(static_cast<std::uint8_t>(green_of(c)));
      v.push_back(static_cast<std::uint8_t>(red_of(c)));
    }
    for (std::size_t k = static_cast<std::size_t>(im.width) * 3; k < stride; ++k) v.push_back(0);
  }
  return write_file(path, v);
}

bool save_png(const image& im, const std::string& path) {
  if (!sane(im)) return fail("no picture to write");
  // png_bytes reports failure only by an empty result and sets no reason. As the picture was
  // checked above, empty here means the compression failed.
  const std::vector<std::uint8_t> out = png_bytes(im);
  if (out.empty()) return fail("cannot compress the picture");
  return write_file(path, out);
}

std::vector<std::uint8_t> png_bytes(const image& im) {
  if (!sane(im)) return {};
  const std::size_t stride = static_cast<std::size_t>(im.width) * 3;
  std::vector<std::uint8_t> raw;
  raw.reserve((stride + 1) * im.height);
  // Each row with the "sub" filter: flat plot backgrounds deflate to little.
  for (int y = 0; y < im.height; ++y) {
    raw.push_back(1);
    // Starting each row from zero stores its first pixel unchanged, matching the zero left
    // neighbour in read_png.
    int pr = 0, pg = 0, pb = 0;
    for (int x = 0; x < im.width; ++x) {
      const rgb c = im.at(x, y);
      // Differences wrap to a byte: red 250 followed by 4 stores 10, and the reader's 250 + 10
      // gives 4 again.
      raw.push_back(static_cast<std::uint8_t>(red_of(c) - pr));
      raw.push_back(static_cast<std::uint8_t>(green_of(c) - pg));
      raw.push_back(static_cast<std::uint8_t>(blue_of(c) - pb));
      pr = red_of(c), pg = green_of(c), pb = blue_of(c);
    }
  }
  // n is the buffer's capacity going into compress2 and the real length coming out, so z is cut to
  // it afterwards.
  uLongf n = compressBound(static_cast<uLong>(raw.size()));
  std::vector<std::uint8_t> z(n);
  if (compress2(z.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 6) != Z_OK) return {};
  z.resize(n);
  std::vector<std::uint8_t> out(png_signature, png_signature + 8);
  std::vector<std::uint8_t> hdr;
  put32be(hdr, static_cast<unsigned long>(im.width));
  put32be(hdr, static_cast<unsigned long>(im.height));
  // Depth 8, colour type 2 (red, green, blue), then the standard compression and filter methods
  // and no interlace, a form that read_png accepts.
  hdr.insert(hdr.end(), {8, 2, 0, 0, 0});
  chunk(out, "IHDR", hdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", {});
  return out;
}

// Chooses the reader by the leading bytes, so a file's name or extension plays no part.
std::optional<image> read_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), png_signature, 8) == 0) return read_png(bytes);
  if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return read_bmp(bytes);
  fail("neither a PNG nor a BMP file");
  return std::nullopt;
}

std::optional<image> load_image(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return fail("cannot read " + path), std::nullopt;
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto im = read_image(bytes);
  // Puts the path before the reader's reason, as in "a.bmp: BMP file too short".
  if (!im) g_error = path + ": " + g_error;
  return im;
}

}  // namespace kit::draw
