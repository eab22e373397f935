// symmetry_tables: the fixed crystallographic tables of the library, the
// space-group table (612 settings of the 230 types), the generator table of
// the 230 standard settings, the equivalent-settings table, the Wyckoff table
// and the constant symbol lists, with their lookups.
//
// Sources: the rows of the space-group, equivalent-settings and Wyckoff
// tables and the symbol lists are generated from the module's description by
// tools/gen_symmetry_tables.py (symmetry_tables_data.cpp); the generator rows
// follow International Tables for Crystallography Vol. A (standard settings,
// origin choice 2, hexagonal axes for R).
//
// Spgr_Info, Wyckoff_Info and System_Equiv are empty ("not allocated") until
// their fill routine runs; every fill rewrites all rows, so it also undoes a
// change that a caller made to a row. Rows are numbered from 1: use the
// accessors spgr_info(i), wyckoff_info(i) and system_equiv(i). The lookups
// read the built-in rows, so they work whether or not a table is filled and
// give the row index (0 for none) in the same numbering.
//
// Rows that depart from the tabulated values because those were wrong:
//   row 113 "I 1 2/C 1" ("-I 2yc") has number 15, the type its group belongs
//     to (it stands among the rows of number 13; the default row of number 13
//     stays row 111, that of 15 row 139);
//   rows 457 "C -4 B 2" and 463 "F -4 D 2" carry the point-group orientation of
//     their own operators, 16 (-42m) and 17 (-4m2);
//   the boxes of rows 362 "B M M B:1", 400 "I C M A:1", 429 "C 4 2 21",
//     458 "P -4 N 2", 477 "P 42/M C M" and 541 "P 63 2 2" cover the cell;
//   the Wyckoff rows "I 2/M", "P 2/N", "P 21/N", "P 21/A" and "A 2/N"
//     (space-group rows 99-102, 114-115, 129-132 and 141-142) list their
//     orbits in letter order: pairs of orbits stood in each other's places and
//     so got each other's letters.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>
#include <vector>

#include "base/error_state.h"   // set_error: the generator lookup's failure
#include "base/fixed_text.h"    // text<N>: the blank-padded fields
#include "base/small_matrix.h"  // vec3f: centring vectors

// Error state of the module: only get_generators writes it; there is no reset
// routine, and a successful lookup clears the flag but keeps the message.
inline thread_local bool symmetry_tables_error = false;
inline thread_local text<150> symmetry_tables_error_message;

// SPACE-GROUP TABLE

// One setting of a space-group type.
struct spgr_info_row {
  int number = 0;                // space-group type, 1 to 230
  text<12> hm;                   // Hermann-Mauguin symbol, upper case ("P 1 21/C 1", "P N N N:1", "R 3:R")
  text<16> hall;                 // Hall symbol ("-P 2ybc", "P 31 2c (0 0 1)")
  int laue_code = 0;             // position in laue_class_list, 1 to 14
  int pg_code = 0;               // position in point_group_list, 1 to 39
  std::array<int, 6> asu{};      // box in 24ths: x, y, z lower limits, then x, y, z upper limits (closed)
  text<5> setting_note;          // "b1", "cab", "2", "H", blank ...

  // The same fields under the names that older callers use.
  text<12>& hm_symbol() { return hm; }
  const text<12>& hm_symbol() const { return hm; }
  text<16>& hall_symbol() { return hall; }
  const text<16>& hall_symbol() const { return hall; }
  int& laue_index() { return laue_code; }
  int laue_index() const { return laue_code; }
  int& point_group_index() { return pg_code; }
  int point_group_index() const { return pg_code; }
  std::array<int, 6>& asu_code() { return asu; }
  const std::array<int, 6>& asu_code() const { return asu; }
};

inline constexpr int spgr_info_rows_count = 612;
inline std::vector<spgr_info_row> Spgr_Info;  // empty while not allocated

// Allocates Spgr_Info when it is empty, then writes all 612 rows.
void set_spgr_info();
// Frees Spgr_Info; nothing when it is empty.
void remove_spgr_info();
// Row i (1 to 612) of Spgr_Info; a blank row (number 0) when i is out of range
// or the table is not allocated.
spgr_info_row& spgr_info(int i);
// Row i (1 to 612) of the built-in table (needs no fill); a blank row when out of range.
const spgr_info_row& spgr_table_row(int i);

// Row blocks of the crystal systems, as the space-group checker walks them.
struct spgr_row_block {
  int first;
  int last;
};
inline constexpr spgr_row_block spgr_triclinic_rows{1, 14}, spgr_monoclinic_rows{15, 162},
    spgr_orthorhombic_rows{163, 409}, spgr_tetragonal_rows{410, 494}, spgr_trigonal_rows{495, 526},
    spgr_hexagonal_rows{527, 553}, spgr_cubic_rows{554, 612};

// Lookups: the first matching row (1 to 612), 0 when none matches.
// The row of the default setting of a number (first row of the number; for 13
// and 15 the rows 111 and 139); 0 outside 1 to 230.
int find_spgr_number(int number);
// By Hermann-Mauguin symbol: the text is left-adjusted and upper-cased and its
// first 12 characters are compared with hm, blanks included ("P 21/C", "P N N N:1").
int find_spgr_hm(std::string_view symbol);
// By Hall symbol: the text, left-adjusted, and each row's hall are compared
// upper-cased, trailing blanks not counting ("-p 2ybc" finds row 125).
int find_spgr_hall(std::string_view symbol);
// By derived Hall symbol: exact comparison over the 16 characters, case counting.
int find_spgr_hall_exact(std::string_view symbol);

// Which column a text names.
enum class spgr_key { any, number, hm, hall };
// Finds the row that a symbol names. key any: a text that reads as exactly one
// integer is a number, any other text is tried as Hermann-Mauguin symbol, then
// as Hall symbol; number, hm and hall try only that column (so that the Hall
// symbols "P 2", "A 2" and "I 2" find the unique-axis-c rows, which key any
// gives to the short unique-axis-b symbols). 0 when nothing matches.
int find_spgr_row(std::string_view symbol, spgr_key key = spgr_key::any);

// Laue-class and point-group names of the codes (5 characters, blank-padded).
extern const std::array<text<5>, 16> laue_class_list;
extern const std::array<text<5>, 39> point_group_list;

// Releases the other two tables (also declared below with their fill routines).
void remove_system_equiv();
void remove_wyckoff_info();

// GENERATOR TABLE

inline constexpr int it_gen_rows_count = 230;
// Row n: characters 1-10 the standard symbol ("P 21/c"), 11 ":", 12-120 a blank
// and the generators in x,y,z notation separated by "; ".
inline std::array<text<120>, it_gen_rows_count> it_gen_table;
inline bool it_gen_loaded = false;

// Writes all 230 rows of it_gen_table and sets it_gen_loaded.
void set_it_gen();
// Generators of a group given by number ("14", " 14 ", "14,3") or by standard
// symbol ("P 21/c", case ignored, trailing blanks not counting): characters 12
// to 120 of its row, cut or blank-padded to out_len. A number outside 1 to 230
// gives the list of row 1 (" x,y,z") and an error; an unknown symbol leaves the
// output untouched and raises the error " Error in the symbol or number of the
// space group". Clears the flag (not the message) on entry.
void get_generators(std::string_view symbol, char* out, std::size_t out_len);
template <std::size_t N>
void get_generators(std::string_view symbol, text<N>& out) {
  get_generators(symbol, out.data(), N);
}

// EQUIVALENT-SETTINGS TABLE

// Transformations x' = P x + p from the default setting of a number (its first
// row in the space-group table) to four other conventions, as "z,x,y" texts.
struct system_equiv_row {
  text<6> schoenflies;  // "C1_2h", "O7_h"
  text<17> ml;
  text<18> ko;
  text<32> bc;
  text<18> za;
};

inline constexpr int system_equiv_rows_count = 230;
inline std::vector<system_equiv_row> System_Equiv;  // row k: number k; empty while not allocated

// Allocates System_Equiv when it is empty, then writes all 230 rows.
void set_system_equiv();
// Row k (1 to 230) of System_Equiv; a blank row when out of range or not allocated.
system_equiv_row& system_equiv(int k);

// WYCKOFF TABLE

inline constexpr int wyckoff_orbit_slots = 26;
// The special positions of one setting: one representative each, in letter order.
struct wyckoff_info_row {
  text<12> hm;                                        // key: the setting's hm in Spgr_Info
  int orbit_count = 0;                                // 0 to 26
  std::array<text<15>, wyckoff_orbit_slots> orbit_rep;  // canonical texts ("0,y,1/2"); blank after the last
};

inline constexpr int wyckoff_info_rows_count = 273;
inline std::vector<wyckoff_info_row> Wyckoff_Info;  // empty while not allocated

// Allocates Wyckoff_Info when it is empty, then writes all 273 rows.
void set_wyckoff_info();
// Row i (1 to 273) of Wyckoff_Info; a blank row when out of range or not allocated.
wyckoff_info_row& wyckoff_info(int i);
// Row i (1 to 273) of the built-in Wyckoff table; a blank row when out of range.
const wyckoff_info_row& wyckoff_table_row(int i);
// The row whose key equals the first 12 characters of symbol exactly (case and
// blanks counting); 0 when none.
int find_wyckoff_hm(std::string_view symbol);
// The Wyckoff row for space-group row spgr_row: the row keyed by the symbol of a
// setting with the same Hall symbol (so "P 1 2 1", "P M 3" and "C C C B:1" get
// the rows of "P 2", "P M -3" and "C C C A:1"); 0 when the group in these axes
// has no row (or spgr_row is out of range).
int find_wyckoff_of_spgr(int spgr_row);

// SYMBOL LISTS

extern const std::array<text<12>, 7> crystal_system_list;   // "Triclinic" ... "Cubic"
extern const std::array<text<51>, 8> lattice_centring_texts;  // P, A, B, C, I, R, F, Z
// Centring translations, each list beginning with the null vector.
extern const std::array<vec3f, 2> lattice_vectors_a, lattice_vectors_b, lattice_vectors_c, lattice_vectors_i;
extern const std::array<vec3f, 3> lattice_vectors_r;
extern const std::array<vec3f, 4> lattice_vectors_f;
// The 48 operations of m-3m and the 24 of 6/mmm, numbered as their general
// positions in International Tables Vol. A (rotations first, then times -1).
extern const std::array<text<10>, 48> cubic_operation_texts;     // "(-x,-y, z)"
extern const std::array<text<3>, 48> cubic_kovalev_symbols;      // " h1", "h10"
extern const std::array<text<14>, 48> cubic_element_texts;       // " 4+ ( 0, 0, z)", " -1"
extern const std::array<text<14>, 24> hexagonal_operation_texts; // "(  -y, x-y, z)"
extern const std::array<text<3>, 24> hexagonal_kovalev_symbols;
extern const std::array<text<14>, 24> hexagonal_element_texts;   // " 3+ ( 0, 0, z)"
