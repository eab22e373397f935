// lumbrix_control: the control file .CDR: its lines as the steps read them,
// the control-file reader (title, cell, lattice, sub-lattice, operators, cell
// content, the whole-degree sine table, the crystal-data listing) and the
// namelist CONTROL.
#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "base/fortran_read.h"
#include "direct_methods/lumbrix_var.h"

namespace lumbrix {

// The open control file: its lines and the position of the next one. The
// control-file reader, the namelist and the partial-structure reader take
// their lines from here in turn.
struct cdr_file {
  std::string name;
  std::vector<std::string> lines;
  std::size_t next = 0;
  int passed_over = 0;  // lines before the namelist of no keyword (a misspelt CELL), each said
};
inline cdr_file cdr;

// Reads the file into cdr (position at its first line). False (error state)
// when it cannot be read.
bool open_cdr(const std::string& path);
// The next line; false at the end of the file.
bool cdr_next(std::string& line);
// Steps back over the line last read.
void cdr_put_back();
// "FILE, line n" of the line last read.
std::string cdr_where();
// List-directed read of items, starting on the next line and continuing on
// further lines; false (error state naming the line) at a bad value or at the
// end of the file, what_for saying what was being read.
bool cdr_read_items(std::span<const ritem> items, std::string_view what_for);

// The whole-degree sine table.
void fill_sintab();

// The control-file reader: from the first line up to the namelist line, which
// it leaves to be read next. Sets TITLE, CELPAR, LATT, ICENT, MSUB, NSYM,
// IROT, TRANS, NTYPE, IZAT, NZCELL, SINTAB, GSTAR, VOL, NLAT, TLAT, TSUB and
// the sub-lattice points, and lists the crystal data. False (error state)
// when the file ends before the namelist, on unreadable values, and on a file
// without a cell, a lattice type, operators or cell content, or with more than
// 7 atom types or atomic numbers outside 1..92. The argument is the
// namelist-marker selector (always 1).
bool infile(int selector = 1);

// One item of the namelist CONTROL (the table of the program's items).
struct namelist_item_row {
  const char* name;
  bool real;
  double initial;
};
extern const std::array<namelist_item_row, 62> namelist_item_rows;

// Where the value of a namelist item lives (nullptr for a name the group
// does not hold); exactly one of the two is set.
struct namelist_target {
  int* i = nullptr;
  float* r = nullptr;
};
namelist_target namelist_item(std::string_view name);

// Reads the namelist group CONTROL from the next line of the control file
// (it must start with "&CON") to its closing "/" or "&END", and leaves the
// file at the line after it. Item names are taken in either case; a value may
// be left empty (the item keeps its value). False (error state naming the
// line) for another group, an item the group does not hold, a value that
// does not fit its item, more than one value for an item, or a file that ends
// first.
bool read_namelist();

}  // namespace lumbrix
