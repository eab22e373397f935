// dnslrecords: the stored records of the binary map file.
#include "map_calc/dnslrecords.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/le_record.h"

namespace dnsloperations {

// Lays the cell out in a fixed order with no tags or lengths, so read_cell_record must take the
// fields back in exactly this order and with these widths.
std::vector<std::uint8_t> write_cell_record(const crystal_cell& c) {
  record_bytes r;
  r.v3(c.cell_lengths);
  r.v3(c.cell_angles);
  r.v3(c.sigma_lengths);
  r.v3(c.sigma_angles);
  r.v3(c.recip_lengths);
  r.v3(c.recip_angles);
  r.m3(c.GD);
  r.m3(c.GR);
  r.m3(c.Cr_Orth_cel);
  r.m3(c.Orth_Cr_cel);
  r.f32(c.direct_volume);
  r.f32(c.recip_volume);
  // cart_frame is a single char with no terminator, so the view is given its length of 1.
  r.txt(std::string_view(&c.cart_frame, 1), 1);
  // The numbers before take 224 bytes and the letter one more; three filler bytes bring the record
  // to 228, a multiple of four.
  r.pad(3);
  return r.b;
}

// The loops run over the whole tables, not just up to num_lattice, multiplicity or num_orbits.
// Unused slots are stored too, so the length does not depend on the group and the reader can test
// it against one constant.
std::vector<std::uint8_t> write_space_group_record(const space_group& g) {
  record_bytes r;
  r.i32(g.number);
  r.txt(g.hm_symbol.view(), 20);
  r.txt(g.hall_symbol.view(), 16);
  r.txt(g.crystal_system.view(), 12);
  r.txt(g.laue_class.view(), 5);
  r.txt(g.point_group.view(), 5);
  r.txt(g.table_setting.view(), 5);
  r.txt(g.setting_text.view(), 80);
  // The number and the texts so far take 4 + 20 + 16 + 12 + 15 + 80 = 147 bytes; one filler byte
  // puts the next integer at 148, on a four-byte boundary.
  r.pad(1);
  r.i32(g.hexagonal ? 1 : 0);
  r.txt(g.lattice_letter.view(), 1);
  r.txt(g.lattice_symbol.view(), 2);
  r.pad(1);
  r.i32(g.num_lattice);
  for (const vec3f& v : g.lattice_vectors) r.v3(v);
  r.txt(g.bravais_text.view(), 51);
  r.txt(g.centre_text.view(), 80);
  // 51 + 80 text bytes and this one make 132, so the integers that follow stay aligned to four.
  r.pad(1);
  r.i32(g.centric_code);
  r.v3(g.inversion_centre);
  r.i32(g.num_ops);
  r.i32(g.multiplicity);
  r.i32(g.num_gen);
  for (const sym_oper& op : g.ops) {
    for (int v : op.rotation.a) r.i32(v);
    r.v3(op.translation);
  }
  for (const text<40>& t : g.op_texts) r.txt(t.view(), 40);
  r.i32(g.wyckoff.num_orbits);
  for (const wyckoff_site& w : g.wyckoff.orbits) {
    r.i32(w.multiplicity);
    r.txt(w.site_label.view(), 6);
    // The multiplicity and the label take 4 + 6 bytes; two more keep num_positions on a four-byte
    // boundary.
    r.pad(2);
    r.i32(w.num_positions);
    r.txt(w.representative.view(), 40);
    for (const text<40>& t : w.positions) r.txt(t.view(), 40);
  }
  r.v3(g.asym_unit[0]);
  r.v3(g.asym_unit[1]);
  return r.b;
}

namespace {

// The base reader, with the map file's texts, gaps, vectors and matrices.
struct unbytes : le_reader {
  // Takes a blank-padded field of n bytes and drops the trailing blanks: "ab  " gives "ab", a
  // field of blanks gives an empty string, and leading blanks stay. The position moves by the full
  // n whatever the trimmed length. There is no bounds check, so the caller must have tested the
  // record's size.
  std::string str(std::size_t n) {
    std::string s(reinterpret_cast<const char*>(p + at), n);
    at += n;
    const std::size_t e = s.find_last_not_of(' ');
    s.resize(e == std::string::npos ? 0 : e + 1);
    return s;
  }
  void skip(std::size_t n) { at += n; }
  void v3(vec3f& v) {
    for (int k = 0; k < 3; ++k) v[k] = f32();
  }
  void m3(mat3f& m) {
    for (float& x : m.a) x = f32();
  }
};

}  // namespace

bool read_cell_record(std::span<const std::uint8_t> bytes, crystal_cell& c) {
  // The one length test covers all the reads below, which do not check for themselves. A short
  // record leaves c untouched, and a longer one is accepted with its tail ignored.
  if (bytes.size() < cell_record_bytes) return false;
  // The inner braces initialise the le_reader base with the start of the bytes.
  unbytes r{{bytes.data()}};
  r.v3(c.cell_lengths);
  r.v3(c.cell_angles);
  r.v3(c.sigma_lengths);
  r.v3(c.sigma_angles);
  r.v3(c.recip_lengths);
  r.v3(c.recip_angles);
  r.m3(c.GD);
  r.m3(c.GR);
  r.m3(c.Cr_Orth_cel);
  r.m3(c.Orth_Cr_cel);
  c.direct_volume = r.f32();
  c.recip_volume = r.f32();
  c.cart_frame = static_cast<char>(r.p[r.at]);
  return true;
}

// Mirrors write_space_group_record field for field, with a skip wherever that one pads; a change
// to one without the other shifts every later field. A short record returns false before g is
// touched.
bool read_space_group_record(std::span<const std::uint8_t> bytes, space_group& g) {
  if (bytes.size() < space_group_record_bytes) return false;
  unbytes r{{bytes.data()}};
  g.number = r.i32();
  r.txt(g.hm_symbol);
  r.txt(g.hall_symbol);
  r.txt(g.crystal_system);
  r.txt(g.laue_class);
  r.txt(g.point_group);
  r.txt(g.table_setting);
  r.txt(g.setting_text);
  r.skip(1);
  g.hexagonal = r.i32() != 0;
  r.txt(g.lattice_letter);
  r.txt(g.lattice_symbol);
  r.skip(1);
  g.num_lattice = r.i32();
  for (vec3f& v : g.lattice_vectors) r.v3(v);
  r.txt(g.bravais_text);
  r.txt(g.centre_text);
  r.skip(1);
  g.centric_code = r.i32();
  r.v3(g.inversion_centre);
  g.num_ops = r.i32();
  g.multiplicity = r.i32();
  g.num_gen = r.i32();
  for (sym_oper& op : g.ops) {
    for (int& v : op.rotation.a) v = r.i32();
    r.v3(op.translation);
  }
  for (text<40>& t : g.op_texts) r.txt(t);
  g.wyckoff.num_orbits = r.i32();
  for (wyckoff_site& w : g.wyckoff.orbits) {
    w.multiplicity = r.i32();
    r.txt(w.site_label);
    r.skip(2);
    w.num_positions = r.i32();
    r.txt(w.representative);
    for (text<40>& t : w.positions) r.txt(t);
  }
  r.v3(g.asym_unit[0]);
  r.v3(g.asym_unit[1]);
  return true;
}

// Measures the bytes from the current position to the end, then goes back, so the stream must be
// seekable. If a position cannot be told, tellg gives -1 and left_ becomes 0, which makes record
// refuse at once. The stream has to outlive the reader.
binmap_reader::binmap_reader(std::istream& in) : in_(in) {
  const std::streampos here = in_.tellg();
  in_.seekg(0, std::ios::end);
  const std::streampos end = in_.tellg();
  in_.seekg(here);
  left_ = (here < 0 || end < here) ? 0 : static_cast<std::int64_t>(end - here);
}

// Reads one framed record and takes its length plus 8 marker bytes off left_. On failure left_ is
// not updated and the stream may stand inside a record, so reading cannot go on from there.
bool binmap_reader::record(std::vector<std::uint8_t>& out) {
  if (left_ < 8) return false;
  std::uint8_t m[4];
  auto marker = [&](std::uint32_t& v) {
    if (!in_.read(reinterpret_cast<char*>(m), 4)) return false;
    v = 0;
    // Puts the count together from its lowest byte up, whatever the host's byte order: bytes 80,
    // 0, 0, 0 give 80, and 0, 1, 0, 0 give 256.
    for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(m[k]) << (8 * k);
    return true;
  };
  std::uint32_t head = 0, tail = 0;
  if (!marker(head)) return false;
  // Tested before the resize, so a damaged count cannot ask for more memory than the file has
  // bytes. With 100 bytes left, the largest count accepted is 92.
  if (static_cast<std::int64_t>(head) > left_ - 8) return false;
  out.resize(head);
  if (head > 0 && !in_.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(head))) return false;
  // Equal counts at both ends show that the framing still holds; a mismatch rejects the record
  // although its bytes were read.
  if (!marker(tail) || tail != head) return false;
  left_ -= 8 + static_cast<std::int64_t>(head);
  return true;
}

// n is a minimum: extra bytes in a record are ignored. A record that is too short has still been
// consumed when this returns false.
bool binmap_reader::record_of(std::vector<std::uint8_t>& out, std::size_t n) {
  return record(out) && out.size() >= n;
}

// Reads the ten header records in order and returns the first part that failed, or none. Fields
// read before a failure stay set in m. After success the stream stands at the first density
// record, where read_rho must start.
binmap_part binmap_reader::read_head(binary_map& m) {
  std::vector<std::uint8_t> b;
  if (!record_of(b, 80)) return binmap_part::title;
  m.title = unbytes{b.data()}.str(80);
  if (!record_of(b, 4)) return binmap_part::version;
  m.version.assign(reinterpret_cast<const char*>(b.data()), 4);
  if (!record_of(b, cell_record_bytes) || !read_cell_record(b, m.cell)) return binmap_part::cell;
  if (!record_of(b, 20 + space_group_record_bytes)) return binmap_part::symmetry;
  m.spg_symbol = unbytes{b.data()}.str(20);
  // The result needs no test, as the record was already required to hold these bytes after the 20
  // of the symbol.
  read_space_group_record(std::span<const std::uint8_t>(b).subspan(20), m.spg);
  if (!record_of(b, 4)) return binmap_part::atom_count;
  const int n = unbytes{b.data()}.i32();
  if (n < 0) return binmap_part::atom_count;
  // The atoms' record must be there, whole, before the list is allocated.
  if (static_cast<std::int64_t>(n) * static_cast<std::int64_t>(atom_record_bytes) > left_ - 8) return binmap_part::atoms;
  if (!record_of(b, static_cast<std::size_t>(n) * atom_record_bytes)) return binmap_part::atoms;
  read_atom_records(b.data(), static_cast<std::size_t>(n) * atom_record_bytes, m.atoms);
  // The list must come out with exactly the count announced in the record before.
  if (m.atoms.natoms != n) return binmap_part::atoms;
  if (!record_of(b, 648)) return binmap_part::files;
  {
    unbytes r{{b.data()}};
    m.file_inp = r.str(150);
    m.file_bin = r.str(150);
    m.file_fou = r.str(150);
    m.file_atm = r.str(150);
    for (int& c : m.col_pos) c = r.i32();
    m.list_mode = r.i32();
    m.dmin = r.f32();
    m.dmax = r.f32();
  }
  // Seven values of four bytes. The last, npeaks, later decides whether read_peaks expects any
  // records.
  if (!record_of(b, 28)) return binmap_part::variables;
  {
    unbytes r{{b.data()}};
    m.f000 = r.f32();
    m.scale = r.f32();
    m.fou_type = r.i32();
    m.smin = r.f32();
    m.smax = r.f32();
    m.sig_cut = r.f32();
    m.npeaks = r.i32();
  }
  // Three counts, two extremes, six limits and three steps: 14 values of four bytes, 56 in all.
  if (!record_of(b, 56)) return binmap_part::grid;
  {
    unbytes r{{b.data()}};
    for (int& v : m.ngrid) v = r.i32();
    m.rho_min = r.f32();
    m.rho_max = r.f32();
    for (float& v : m.xlim) v = r.f32();
    for (float& v : m.ylim) v = r.f32();
    for (float& v : m.zlim) v = r.f32();
    for (float& v : m.step) v = r.f32();
  }
  if (!record_of(b, 8)) return binmap_part::statistics;
  unbytes r{{b.data()}};
  m.rho_mean = r.f32();
  m.rho_sigma = r.f32();
  // The grid is trusted only when the rest of the file holds its density, so
  // that the caller may size its arrays by it.
  return density_fits(m.ngrid) ? binmap_part::none : binmap_part::grid;
}

// Compares the grid with the bytes still unread, so it gives the right answer only while the
// density is the next thing in the stream. A grid of 8 x 8 x 8 needs 512 * 4 + 64 * 8 = 2560
// bytes. More may be left, since the merged atoms can follow.
bool binmap_reader::density_fits(const std::array<int, 3>& n) const {
  if (n[0] < 1 || n[1] < 1 || n[2] < 1) return false;
  // Each product checked before the next: three counts near 2**31 would
  // overflow even 64 bits.
  const std::int64_t plane = static_cast<std::int64_t>(n[0]) * n[1];
  if (plane > max_map_points) return false;
  const std::int64_t points = plane * n[2];
  if (points > max_map_points) return false;
  // nx*ny records of nz reals and their markers.
  return points * 4 + plane * 8 <= left_;
}

binmap_part binmap_reader::read_rho(binary_map& m) {
  // Tested again because the allocation below is sized by m.ngrid, which a caller could have set
  // or changed since read_head.
  if (!density_fits(m.ngrid)) return binmap_part::grid;
  const auto [nx, ny, nz] = m.ngrid;
  const std::int64_t points = static_cast<std::int64_t>(nx) * ny * nz;
  m.rho.assign(static_cast<std::size_t>(points), 0.0f);
  const std::size_t plane = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  std::vector<std::uint8_t> b;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      // Each record is one column along z for fixed i and j, while m.rho runs fastest along x, so
      // consecutive values land nx * ny elements apart. A failure here leaves the remaining
      // columns at zero.
      if (!record_of(b, static_cast<std::size_t>(nz) * 4)) return binmap_part::density;
      unbytes r{{b.data()}};
      for (int k = 0; k < nz; ++k)
        m.rho[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j) +
              plane * static_cast<std::size_t>(k)] = r.f32();
    }
  return binmap_part::none;
}

// Must follow read_rho, as the records are found only by position. With npeaks at zero or below
// nothing is read and m.merged is left as it was.
binmap_part binmap_reader::read_peaks(binary_map& m) {
  if (m.npeaks <= 0) return binmap_part::none;
  std::vector<std::uint8_t> b;
  if (!record_of(b, 4)) return binmap_part::peak_count;
  // This counts the merged list, atoms and peaks together, and is not compared with npeaks.
  const int n = unbytes{b.data()}.i32();
  if (n < 0) return binmap_part::peak_count;
  // Rejects a count the rest of the file cannot hold before the list is built; the 8 bytes are the
  // record's own markers.
  if (static_cast<std::int64_t>(n) * static_cast<std::int64_t>(atom_record_bytes) > left_ - 8) return binmap_part::peaks;
  if (!record_of(b, static_cast<std::size_t>(n) * atom_record_bytes)) return binmap_part::peaks;
  read_atom_records(b.data(), static_cast<std::size_t>(n) * atom_record_bytes, m.merged);
  if (m.merged.natoms != n) return binmap_part::peaks;
  return binmap_part::none;
}

// Builds the whole file in memory with the same record sequence as generate_filebin, but from a
// binary_map instead of the job state. One buffer r serves most records and must be cleared before
// each, or the previous record's bytes would be written again.
std::vector<std::uint8_t> write_binary_map(const binary_map& m) {
  record_bytes f;
  auto record = [&](const std::vector<std::uint8_t>& b) {
    f.i32(static_cast<std::int32_t>(b.size()));
    f.raw(b.data(), b.size());
    f.i32(static_cast<std::int32_t>(b.size()));
  };
  auto atom_records = [](const atom_list& list) {
    record_bytes r;
    for (int i = 1; i <= list.natoms; ++i) {
      const atom_record a = write_atom_record(list(i));
      r.raw(a.data(), a.size());
    }
    return r.b;
  };
  record_bytes r;
  r.txt(m.title, 80);
  record(r.b);
  r.b.clear();
  r.txt(m.version.empty() ? std::string_view("04.04") : std::string_view(m.version), 5);
  record(r.b);
  record(write_cell_record(m.cell));
  r.b.clear();
  r.txt(m.spg_symbol, 20);
  const std::vector<std::uint8_t> g = write_space_group_record(m.spg);
  r.raw(g.data(), g.size());
  record(r.b);
  r.b.clear();
  r.i32(m.atoms.natoms);
  record(r.b);
  record(atom_records(m.atoms));
  r.b.clear();
  for (const std::string* s : {&m.file_inp, &m.file_bin, &m.file_fou, &m.file_atm}) r.txt(*s, 150);
  for (int c : m.col_pos) r.i32(c);
  r.i32(m.list_mode);
  r.f32(m.dmin);
  r.f32(m.dmax);
  record(r.b);
  r.b.clear();
  r.f32(m.f000);
  r.f32(m.scale);
  r.i32(m.fou_type);
  r.f32(m.smin);
  r.f32(m.smax);
  r.f32(m.sig_cut);
  r.i32(m.npeaks);
  record(r.b);
  r.b.clear();
  for (int n : m.ngrid) r.i32(n);
  r.f32(m.rho_min);
  r.f32(m.rho_max);
  for (float v : m.xlim) r.f32(v);
  for (float v : m.ylim) r.f32(v);
  for (float v : m.zlim) r.f32(v);
  for (float v : m.step) r.f32(v);
  record(r.b);
  r.b.clear();
  r.f32(m.rho_mean);
  r.f32(m.rho_sigma);
  record(r.b);
  const auto [nx, ny, nz] = m.ngrid;
  // Negative counts are raised to 0 before the casts; -1 turned into an unsigned size would become
  // a huge number.
  const std::size_t plane = static_cast<std::size_t>(std::max(nx, 0)) * static_cast<std::size_t>(std::max(ny, 0));
  // A grid that rho does not fill gets no density records.
  if (nx > 0 && ny > 0 && nz > 0 && m.rho.size() == plane * static_cast<std::size_t>(nz))
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j) {
      r.b.clear();
      for (int k = 0; k < nz; ++k)
        r.f32(m.rho[static_cast<std::size_t>(i) + static_cast<std::size_t>(nx) * static_cast<std::size_t>(j) +
                    plane * static_cast<std::size_t>(k)]);
      record(r.b);
    }
  // The same test as in read_peaks, so the two merged records are present exactly when the reader
  // looks for them.
  if (m.npeaks > 0) {
    r.b.clear();
    r.i32(m.merged.natoms);
    record(r.b);
    record(atom_records(m.merged));
  }
  return f.b;
}

// Each stage starts where the one before stopped, so the first failure ends the reading and its
// part is returned. none means that every expected record was read; bytes after the last one are
// not looked at.
binmap_part read_binary_map(std::istream& in, binary_map& m) {
  binmap_reader r(in);
  binmap_part p = r.read_head(m);
  if (p == binmap_part::none) p = r.read_rho(m);
  if (p == binmap_part::none) p = r.read_peaks(m);
  return p;
}

}  // namespace dnsloperations
