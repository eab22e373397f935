// atom_module: atom records, atom lists, the stored form and the module error state.
#include <cstring>
#include <algorithm>
#include <stdexcept>
#include <new>

#include "atoms/atom_module.h"
#include "base/le_record.h"

// Allocates, frees and resets atom lists, and converts atoms to and from byte records of a fixed
// size. Both allocators go through fresh_records, and a failure leaves natoms at 0, which a caller
// can compare with the count it asked for. write_atom_record and read_atom_record walk the same
// fields in the same order, with no tags between them, so a change to one must be made in the
// other. read_atom_records sizes the list first and then decodes record by record.
void init_err_atmd() { clear_error(err_atmd, err_atmd_message); }

void init_atom_type(atom_type& atom) { atom = atom_type{}; }

void init_matom_type(matom_type& atom) { atom = matom_type{}; }

namespace {

// Replaces the list's records by n reset ones; false when the memory cannot be had.
template <class List>
bool fresh_records(int n, List& list) {
  // The old storage is given up before the new is requested, so that the two need not exist
  // together. The old records are therefore lost even when the allocation then fails.
  list.atom.clear();
  list.atom.shrink_to_fit();
  try {
    list.atom.resize(static_cast<std::size_t>(n > 0 ? n : 0));
  } catch (const std::bad_alloc&) {
    list.atom.clear();
    return false;
  } catch (const std::length_error&) {
    list.atom.clear();
    return false;
  }
  return true;
}

}  // namespace

void allocate_atom_list(int n, atom_list& list, int* ier) {
  list.natoms = n;
  if (ier) *ier = 0;
  if (!fresh_records(n, list)) {
    list.natoms = 0;
    if (ier) *ier = 1;
  }
}

void deallocate_atom_list(atom_list& list) {
  list.atom.clear();
  list.atom.shrink_to_fit();
  list.natoms = 0;  // a count over no array would be read by the next loop over it
}

void allocate_matom_list(int n, matom_list& list) {
  list.natoms = n;
  // There is no ier here: a natoms of 0 after asking for more is the only sign of failure.
  if (!fresh_records(n, list)) list.natoms = 0;
}

void deallocate_matom_list(matom_list& list) {
  list.atom.clear();
  list.atom.shrink_to_fit();
  list.natoms = 0;
}

void atom_uequi_list(const crystal_cell& cell, atom_list& list) {
  const int n = std::min(list.natoms, static_cast<int>(list.atom.size()));
  for (int i = 1; i <= n; ++i) list(i).u_eq = u_equiv(cell, list(i).u);
}

// ---------------------------------------------------------------- stored form

namespace {

// The writer keeps no buffer size, so p has to point to room for the whole record; at is the
// offset of the next byte to write.
struct record_writer {
  unsigned char* p;
  std::size_t at = 0;

  void bytes(const void* src, std::size_t n) {
    std::memcpy(p + at, src, n);
    at += n;
  }
  // Little-endian whatever the host: byte by byte from the value's bits.
  void u32(std::uint32_t v) {
    // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
    for (int k = 0; k < 4; ++k) p[at++] = static_cast<unsigned char>((v >> (8 * k)) & 0xffu);
  }
  void i32(int v) { u32(static_cast<std::uint32_t>(v)); }
  void f32(float v) {
    std::uint32_t b;
    // The value is copied as bits, not converted, so -0 and fractions are stored exactly.
    std::memcpy(&b, &v, 4);
    u32(b);
  }
  template <std::size_t N>
  void txt(const text<N>& t) { bytes(t.data(), N); }
  template <class T, std::size_t N>
  void reals(const std::array<T, N>& a) { for (T v : a) f32(v); }
  template <std::size_t N>
  void ints(const std::array<int, N>& a) { for (int v : a) i32(v); }
};

// The stored atom record read back: the base reader and the arrays of an atom.
struct record_reader : le_reader {
  template <std::size_t N>
  void reals(std::array<float, N>& a) { for (float& v : a) v = f32(); }
  template <std::size_t N>
  void ints(std::array<int, N>& a) { for (int& v : a) v = i32(); }
};

}  // namespace

void write_atom_record(const atom_type& a, atom_record& out) {
  record_writer w{out.data()};
  w.txt(a.label);
  w.txt(a.chem_symbol);
  w.txt(a.scatt_symbol);
  w.i32(a.active ? 1 : 0);
  w.i32(a.z);
  w.i32(a.mult);
  w.reals(a.x.v);
  w.reals(a.x_sigma.v);
  w.reals(a.x_mul.v);
  w.ints(a.x_refcode.v);
  w.f32(a.occ);
  w.f32(a.occ_sigma);
  w.f32(a.occ_mul);
  w.i32(a.occ_refcode);
  w.f32(a.biso);
  w.f32(a.biso_sigma);
  w.f32(a.biso_mul);
  w.i32(a.biso_refcode);
  w.txt(a.u_type);
  w.txt(a.th_type);
  for (int k = 0; k < 3; ++k) out[w.at++] = 0;  // padding to the next 4-byte boundary
  w.reals(a.u);
  w.reals(a.u_sigma);
  w.f32(a.u_eq);
  w.reals(a.u_mul);
  w.ints(a.u_refcode);
  w.f32(a.charge);
  w.f32(a.moment);
  w.ints(a.aux_index);
  w.i32(a.n_var);
  w.reals(a.var_free);
}

atom_record write_atom_record(const atom_type& atom) {
  atom_record r{};
  write_atom_record(atom, r);
  return r;
}

void read_atom_record(const atom_record& in, atom_type& a) {
  record_reader r{{in.data()}};
  r.txt(a.label);
  r.txt(a.chem_symbol);
  r.txt(a.scatt_symbol);
  a.active = r.i32() != 0;
  a.z = r.i32();
  a.mult = r.i32();
  r.reals(a.x.v);
  r.reals(a.x_sigma.v);
  r.reals(a.x_mul.v);
  r.ints(a.x_refcode.v);
  a.occ = r.f32();
  a.occ_sigma = r.f32();
  a.occ_mul = r.f32();
  a.occ_refcode = r.i32();
  a.biso = r.f32();
  a.biso_sigma = r.f32();
  a.biso_mul = r.f32();
  a.biso_refcode = r.i32();
  r.txt(a.u_type);
  r.txt(a.th_type);
  // Steps over the three zero bytes the writer puts after th_type; without this every later field
  // would be read from the wrong offset.
  r.at += 3;
  r.reals(a.u);
  r.reals(a.u_sigma);
  a.u_eq = r.f32();
  r.reals(a.u_mul);
  r.ints(a.u_refcode);
  a.charge = r.f32();
  a.moment = r.f32();
  r.ints(a.aux_index);
  a.n_var = r.i32();
  r.reals(a.var_free);
}

int read_atom_records(const std::uint8_t* data, std::size_t size, atom_list& list) {
  // Whole records only: trailing bytes that do not fill one are ignored.
  const int n = static_cast<int>(size / atom_record_bytes);
  allocate_atom_list(n, list);
  // A result of 0 stands both for input shorter than one record and for a failed allocation; the
  // list is empty in either case.
  if (list.natoms != n) return 0;
  atom_record r;
  for (int i = 1; i <= n; ++i) {
    std::memcpy(r.data(), data + static_cast<std::size_t>(i - 1) * atom_record_bytes, atom_record_bytes);
    read_atom_record(r, list(i));
  }
  return n;
}
