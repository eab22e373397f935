// Trelisk's run: names, reading of the molecules, frames and cell, the
// conversions of each molecule and the .tpcr file.
#include "rigid_body/mol_param.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "atoms/geom_calculations.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "text/command_line.h"
#include "text/string_utilities.h"

namespace mol_param {

namespace {

int in_unit = -1;
int out_unit = -1;
int refused_molecules = 0;  // conversions refused: their blocks are not written
int lines_passed_over = 0;  // lines whose keyword no program reads (said on the console)
int blocks_written = 0;     // molecules whose rigid-body blocks were written

constexpr std::size_t line_length = 132;
constexpr std::size_t name_length = 150;

void console(const std::string& s) { unit_write(unit_stdout, s); }
void out(const std::string& s) { unit_write(out_unit, s); }

std::string ask(const std::string& prompt) {
  console(prompt);
  unit_flush(unit_stdout);
  std::string line;
  if (!unit_read_line(unit_stdin, line)) return std::string();
  return std::string(trim_both(line));
}

// A line of the input as the program reads it: cut at 132 characters, left-adjusted.
std::string input_line(const std::string& raw) {
  std::string l = raw.substr(0, std::min(raw.size(), line_length));
  for (char& c : l)
    if (c == '\t') c = ' ';
  const std::size_t first = l.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : l.substr(first);
}

std::string upper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

// n reals in free format from the text; false when they do not all read or
// one is not a finite number.
template <std::size_t N>
bool read_reals(std::string_view text, std::array<float, N>& v) {
  v.fill(0.0f);
  if (read_list_reals(text, std::span<float>(v)) != list_status::ok) return false;
  for (float x : v)
    if (!std::isfinite(x)) return false;
  return true;
}

std::size_t file_name_start(const std::string& path) {
  const std::size_t sep = path.find_last_of("/\\");
  return sep == std::string::npos ? 0 : sep + 1;
}

bool open_output() {
  out_unit = unit_find_free(11);
  if (out_unit < 0 || !unit_open_staged(out_unit, normal_path(std::string(output_file.trimmed())))) {
    console(" => Error opening the output file: " + std::string(output_file.trimmed()) + ": " +
            unit_failure().reason + "\n");
    out_unit = -1;
    return false;
  }
  return true;
}

// A note on one molecule, to the console and the output file.
void report(int i, std::string_view text) {
  const std::string line = ffmt("(A,I2,2A)", " => Molecule #", i, ": ", std::string(trim_right(text)));
  console(line);
  out(line);
}

// Puts the atoms of m in the order given (order[k - 1] is the old position of
// the atom that goes to position k), every per-atom array with its atom.
template <class V>
void reorder_one(V& v, const std::vector<int>& order) {
  V r;
  r.reserve(order.size());
  for (int o : order) r.push_back(v[static_cast<std::size_t>(o - 1)]);
  v = std::move(r);
}

void reorder(molecule& m, const std::vector<int>& order) {
  reorder_one(m.AtName, order);
  reorder_one(m.AtSymb, order);
  reorder_one(m.AtZ, order);
  reorder_one(m.Ptr, order);
  reorder_one(m.I_coor, order);
  reorder_one(m.mI_Coor, order);
  reorder_one(m.lI_coor, order);
  reorder_one(m.biso, order);
  reorder_one(m.mbiso, order);
  reorder_one(m.lbiso, order);
  reorder_one(m.occ, order);
  reorder_one(m.mocc, order);
  reorder_one(m.locc, order);
  reorder_one(m.Nb, order);
  reorder_one(m.INb, order);
  reorder_one(m.Tb, order);
  reorder_one(m.Conn, order);
}

// A molecule without connectivity gets the one its Z-matrix form will use,
// with the atom order that goes with it, before any form is made: so that the
// atoms of the four forms stand in one order, as the blocks pair them.
void share_connectivity(molecule& m) {
  if (m.Conn_Set || m.N_Atoms < 3) return;
  molecule c;
  init_err_molec();
  switch (m.Coordinates_Type[0]) {
    case 'C': c = m; break;
    case 'S': spherical_to_cartesian(m, &c); break;
    case 'F': fractional_to_cartesian(m, cell, &c); break;
    default: return;
  }
  if (molec_error || !c.has_atoms()) return init_err_molec();
  for (int i = 0; i < c.N_Atoms; ++i) c.Ptr[static_cast<std::size_t>(i)][0] = i + 1;  // the old position
  create_connectivity_cartesian(c);
  if (molec_error) return init_err_molec();  // the Z-matrix conversion reports it
  std::vector<int> order;
  for (int i = 0; i < c.N_Atoms; ++i) order.push_back(c.Ptr[static_cast<std::size_t>(i)][0]);
  reorder(m, order);
  m.Conn = c.Conn;
  m.Conn_Set = true;
}

// One rigid-body block: kind 0 spherical (from moln), 1 Cartesian (molc), 3 Z-matrix (molz).
void write_block(int kind) {
  const molecule& b = kind == 0 ? moln : kind == 1 ? molc : molz;
  const molecule& angles = kind == 3 ? molz : moln;  // THETA and PHI of the first atom
  static const char* const titles[] = {" => Spherical internal coordinates r,the,phi",
                                       " => Cartesian internal coordinates xc,yc,zc",
                                       " => Z-matrix type: distance - bond angle - torsion angle"};
  out(ffmt("(/,A,/)", titles[kind == 3 ? 2 : kind]));
  out(ffmt("(A)", "!Atom Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc"));
  out(ffmt("(A)", kind == 3 ? "!   dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    Connectiv DEG  KIND"
                            : "!  r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    P16:SAT   DEG  KIND"));
  const int n = b.N_Atoms;
  for (int j = 1; j <= n; ++j) {
    const auto k = static_cast<std::size_t>(j - 1);
    const std::string label(b.AtName[k].view()), symbol(b.AtSymb[k].view());
    const vec3f& x = molF.I_coor[k];
    const vec3f& q = b.I_coor[k];
    if (j == 1) {
      out(ffmt("(A4,1X,A4,2X,3F9.5,F9.5,F9.5,F9.5,F9.3,F9.3,I3)", label, symbol, x[0], x[1], x[2], molF.biso[k],
               molF.occ[k], kind == 3 ? 4.0f : 1.0f, angles.Orient[1], angles.Orient[0], 0));
      out(ffmt("(11X,8F9.2)", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f));
      out(ffmt("(2X,F9.5,2F9.3,3F9.5,F9.3,F9.3,I6,I6)", q[0], q[1], q[2], b.Centre[0], b.Centre[1], b.Centre[2],
               b.Orient[2], 0.0f, 1, kind));
      out(ffmt("(2X,7F9.2)", 0.f, 0.f, 0.f, 0.f, 0.f, 0.f, 0.f));
      continue;
    }
    if (kind == 3) {
      const vec3i& c = b.Conn[k];
      out(ffmt("(A4,1X,A4,2X,3F9.5,F9.5,F9.5,8X,3I4,7X,I3)", label, symbol, x[0], x[1], x[2], b.biso[k], b.occ[k],
               c[0], c[1], c[2], 0));
    } else {
      out(ffmt("(A4,1X,A4,2X,3F9.5,F9.5,F9.5,20X,A,I3)", label, symbol, x[0], x[1], x[2], b.biso[k], b.occ[k],
               " 0 0 0 ", 0));
    }
    out(ffmt("(11X,5F9.2)", 0.f, 0.f, 0.f, 0.f, 0.f));
    out(ffmt("(2X,F9.5,F9.3,F9.3)", q[0], q[1], q[2]));
    out(ffmt("(2X,3F9.2)", 0.f, 0.f, 0.f));
  }
}

void list_if_made(const molecule& m) {
  if (m.has_atoms()) write_molecule(m, out_unit);
}

// Runs one conversion into its working molecule; a refusal is reported.
template <class F>
bool convert(int i, F f) {
  init_err_molec();
  f();
  if (!molec_error) return true;
  report(i, molec_error_text.view());
  return false;
}

// The frame, the four forms, their listings and the blocks of molecule i.
void convert_framed(int i, molecule& m) {
  const auto k = static_cast<std::size_t>(i - 1);
  if (!cell_given) return report(i, "its XYZ_Frame needs a cell: no rigid-body blocks are written");
  float phi = 0, theta = 0, chi = 0;
  mat3f frame;
  err_geom = false;
  get_euler_from_fract(P1[k], P2[k], P3[k], cell.Cr_Orth_cel, phi, theta, chi, &frame, 'D');
  if (err_geom)
    return report(i, "the XYZ_Frame points coincide or lie on one line: no rigid-body blocks are written");

  out(ffmt("(/,A,I2)", " => INPUT MOLECULE #", i));
  out(ffmt("(A)", "  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3"));
  out(ffmt("(A,/)", "  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame "));
  out(ffmt("(2A)", " => Euler Matrix (get_euler_from_fract)                      ",
           "Input Points                      Fractional to Cartesian"));
  const vec3f* points[] = {&P1[k], &P2[k], &P3[k]};
  for (int r = 1; r <= 3; ++r) {
    const vec3f& p = *points[r - 1];
    out(ffmt("(10X,3F10.5,10X,3F10.5,10X,3F10.5)", frame(r, 1), frame(r, 2), frame(r, 3), p[0], p[1], p[2],
             cell.Cr_Orth_cel(r, 1), cell.Cr_Orth_cel(r, 2), cell.Cr_Orth_cel(r, 3)));
  }

  m.Orient = vec3f{{phi, theta, chi}};
  m.Centre = P3[k];
  // Fractional coordinates are positions in the crystal: with its frame the
  // molecule is placed, so that its internal coordinates are taken along the
  // frame from P3 and the blocks give back its sites.
  if (m.Coordinates_Type[0] == 'F') m.In_Crystal = true;
  set_euler_matrix(m.Angles_Type, phi, theta, chi, m.Euler_Mat);
  m.Euler_Set = true;
  share_connectivity(m);
  write_molecule(m, out_unit);

  bool ok = true;
  auto step = [&](auto f) { ok = convert(i, f) && ok; };
  switch (m.Coordinates_Type[0]) {
    case 'F':
      molF = m;
      step([&] { fractional_to_spherical(m, cell, &moln); });
      step([&] { spherical_to_cartesian(moln, &molc); });
      step([&] { fractional_to_zmatrix(m, cell, &molz); });
      break;
    case 'C':
      molc = m;
      step([&] { cartesian_to_spherical(m, &moln); });
      step([&] { cartesian_to_fractional(m, cell, &molF); });
      step([&] { cartesian_to_zmatrix(m, &molz); });
      break;
    case 'S':
      moln = m;
      step([&] { spherical_to_fractional(m, cell, &molF); });
      step([&] { spherical_to_cartesian(m, &molc); });
      step([&] { spherical_to_zmatrix(m, &molz); });
      break;
    default:  // 'Z': the reader knows no other kind
      molz = m;
      step([&] { zmatrix_to_spherical(m, &moln); });
      step([&] { zmatrix_to_fractional(m, cell, &molF); });
      step([&] { zmatrix_to_cartesian(m, &molc); });
      break;
  }
  out(ffmt("(/,A,I2)", " => OUTPUT MOLECULE #", i));
  list_if_made(moln);
  list_if_made(molF);
  list_if_made(molc);
  list_if_made(molz);
  if (!ok) return report(i, "a conversion was refused: no rigid-body blocks are written");
  write_tpcr();
}

}  // namespace

void reset_state() {
  command_error = 0;
  too_many_arguments = false;
  input_file.clear();
  output_file.clear();
  molecule_count = 0;
  for (molecule& m : molecules) init_molecule(m);
  P1 = P2 = P3 = {};
  frame_given = {};
  cell_given = false;
  cell = crystal_cell{};
  for (molecule* m : {&molF, &molc, &moln, &molz}) init_molecule(*m);
  in_unit = out_unit = -1;
  refused_molecules = blocks_written = lines_passed_over = 0;
}

void derive_file_names(std::string& input, std::string& output) {
  if (input.find('.', file_name_start(input)) == std::string::npos) input = std::string(trim_right(input)) + ".zkf";
  if (trim_both(output).empty()) output = input;
  const std::size_t dot = output.find('.', file_name_start(output));
  output = dot == std::string::npos ? std::string(trim_right(output)) + ".tpcr" : output.substr(0, dot + 1) + "tpcr";
}

void getinfo_command() {
  command_error = 0;
  too_many_arguments = false;
  input_file.clear();
  output_file.clear();
  const int n = command_argument_count();
  if (n >= 3) {
    command_error = 1;
    too_many_arguments = true;
    return;
  }
  std::string in, outname;
  if (n == 0) {
    in = ask(" =>  Input Data File (.zkf ): ");
    outname = ask(" => Output Data File (.tpcr): ");
  } else {
    text<1024> arg;
    int length = 0;
    get_command_argument(1, arg, &length);
    in = std::string(trim_both(arg.view()));
    if (n == 2) {
      get_command_argument(2, arg, &length);
      outname = std::string(trim_both(arg.view()));
    }
  }
  if (in.empty()) {
    command_error = 1;
    return;
  }
  derive_file_names(in, outname);
  if (in.size() > name_length || outname.size() > name_length) {
    console(" => File names are limited to 150 characters\n");
    command_error = 1;
    return;
  }
  input_file = in;
  output_file = outname;
}

namespace {
// The reader's failure at the end of the file: no MOLE line is left.
// Where block k of the file starts, its label, and the line the reader's
// message quotes ("... in: <the values of the line>"), for the message of a block that does not
// read.
// True when one of the first six words of the line is missing or does not
// read whole as a number (the centre and angles of a MOLEX block, or their
// refinement codes).
bool six_numbers_fail(const std::string& l) {
  std::istringstream words(l);
  std::string w;
  for (int k = 0; k < 6; ++k) {
    if (!(words >> w)) return true;
    char* end = nullptr;
    std::strtod(w.c_str(), &end);
    if (end != w.c_str() + w.size()) return true;
  }
  return false;
}

std::string block_place(const std::string& path, int k, const std::string& message) {
  std::ifstream f(normal_path(path), std::ios::binary);
  std::string raw, label;
  int line_no = 0, start = 0, seen = 0, quoted = 0;
  // The position and angles of a MOLEX block and their codes: the two lines
  // after its header, one of which does not read.
  const bool after_header = message.find("position and angles") != std::string::npos;
  const std::size_t in_at = message.rfind("in: ");
  const std::string quote = in_at == std::string::npos ? std::string() : std::string(trim_both(message.substr(in_at + 4)));
  while (std::getline(f, raw)) {
    ++line_no;
    const std::string l = input_line(raw);
    if (start == 0 && upper(std::string_view(l).substr(0, 4)) == "MOLE" && ++seen == k) {
      start = line_no;
      std::istringstream words(l);
      std::string w;
      words >> w >> w >> label;
    } else if (start > 0 && !quote.empty() && l.find(quote) != std::string::npos) {
      quoted = line_no;
      break;
    } else if (start > 0 && after_header && line_no <= start + 2 && six_numbers_fail(l)) {
      quoted = line_no;
      break;
    }
  }
  if (start == 0) return "";
  std::string text = " => Molecule " + label + ": its block starts at line " + std::to_string(start) + " of " + path;
  if (quoted > 0) text += "; the line that does not read is line " + std::to_string(quoted);
  // The reader ran out of lines: the file ends inside the block.
  else if (message.find("Error reading Molecule information!") == 0)
    text += "; the file ends inside it, at line " + std::to_string(line_no);
  return text + "\n";
}

// The line of the XYZ_Frame instruction after the k-th block header.
int frame_line(const std::string& path, int k) {
  std::ifstream f(normal_path(path), std::ios::binary);
  std::string raw;
  int line_no = 0, seen = 0;
  while (std::getline(f, raw)) {
    ++line_no;
    const std::string l = input_line(raw);
    if (upper(std::string_view(l).substr(0, 4)) == "MOLE") ++seen;
    if (seen == k && l.compare(0, 9, "XYZ_Frame") == 0) return line_no;
  }
  return 0;
}

bool no_more_blocks() {
  constexpr std::string_view end_text = "Molecule not found in file!";
  return molec_error_text.view().substr(0, end_text.size()) == end_text;
}
}  // namespace

bool load_data() {
  const std::string name(input_file.trimmed());
  in_unit = unit_find_free(10);
  if (in_unit < 0 || !unit_open(in_unit, normal_path(name), unit_mode::read)) {
    // A folder, a pipe or a device is said for what it is, in one line.
    if (!unit_input_is_no_file(normal_path(name))) console(" => Error opening the input file: " + name + "\n");
    in_unit = -1;
    return false;
  }
  molecule_count = 0;
  // A line whose keyword no program of the suite reads (a misspelt MOLE, CEL
  // or ATOM) is passed over, as the readers do, but said: a molecule whose
  // header is misspelt would otherwise be lost without a word.
  if (const auto lines = read_text_lines(name)) {
    for (int k : unknown_zkf_keyword_lines(*lines)) {
      console(" => Warning: " + unknown_keyword_text(name, k, (*lines)[static_cast<std::size_t>(k - 1)]) + "\n");
      ++lines_passed_over;
    }
    // A last line without its line end may be a file cut inside it (a
    // coordinate cut into another): read, and said.
    if (!lines->empty() && !file_ends_with_line_end(normal_path(name)))
      console(" => Warning: " + unended_last_line(name, lines->size()) + "\n");
  }
  for (;;) {
    if (molecule_count == max_molecules) {
      molecule extra;
      read_molecule_in_file(in_unit, extra);
      if (!molec_error)
        console(free_fmt(" => Only the first 10 molecules are used: the molecules after the tenth are ignored"));
      break;
    }
    molecule& m = molecules[static_cast<std::size_t>(molecule_count)];
    read_molecule_in_file(in_unit, m);
    if (molec_error) {
      init_molecule(m);
      // No further block ends the list; a block that does not read (cut
      // short, a count it does not hold) ends the run with its message.
      if (!no_more_blocks()) {
        console(" => Error in molecule block #" + std::to_string(molecule_count + 1) + " of the file " + name + ": " +
                std::string(molec_error_text.trimmed()) + "\n");
        console(block_place(name, molecule_count + 1, std::string(molec_error_text.trimmed())));
        unit_close(in_unit);
        in_unit = -1;
        return false;
      }
      break;
    }
    ++molecule_count;
    if (molecule_count == 1 && !open_output()) {
      unit_close(in_unit);
      in_unit = -1;
      return false;
    }
    // The frame of this molecule: its XYZ_Frame line before the next block.
    // A line that does not read is passed over for a later one that does;
    // with none, the run stops on it rather than lose the molecule's blocks.
    std::string raw, unread;
    while (unit_read_line(in_unit, raw)) {
      const std::string l = input_line(raw);
      if (l.compare(0, 9, "XYZ_Frame") == 0) {
        std::array<float, 9> v;
        if (!read_reals(std::string_view(l).substr(9), v)) {
          if (unread.empty()) unread = l;
          continue;
        }
        const auto k = static_cast<std::size_t>(molecule_count - 1);
        P1[k] = vec3f{{v[0], v[1], v[2]}};
        P2[k] = vec3f{{v[3], v[4], v[5]}};
        P3[k] = vec3f{{v[6], v[7], v[8]}};
        frame_given[k] = true;
        break;
      }
      // A block header in any case ends the search, as the reader reads it.
      if (upper(std::string_view(l).substr(0, 4)) == "MOLE") {
        unit_backspace(in_unit);
        break;
      }
    }
    if (!unread.empty() && !frame_given[static_cast<std::size_t>(molecule_count - 1)]) {
      console(" => Unreadable XYZ_Frame of molecule #" + std::to_string(molecule_count) + " at line " +
              std::to_string(frame_line(name, molecule_count)) + " of " + name + ": " + std::string(trim_both(unread)) +
              "\n");
      unit_close(in_unit);
      in_unit = -1;
      return false;
    }
  }

  unit_rewind(in_unit);
  init_err_molec();
  std::string raw;
  int line_no = 0;
  while (unit_read_line(in_unit, raw)) {
    ++line_no;
    const std::string l = input_line(raw);
    const std::string_view key = std::string_view(l).substr(0, 3);
    if (key != "cel" && key != "CEL") continue;
    // A cell line that does not read, or a cell no crystal has, would turn
    // every fractional molecule into one without blocks: the run stops.
    std::array<float, 6> v;
    const bool readable = l.size() >= 5 && read_reals(std::string_view(l).substr(4), v);
    crystal_cell c;
    if (readable) set_crystal_cell(vec3f{{v[0], v[1], v[2]}}, vec3f{{v[3], v[4], v[5]}}, c, 'A');
    if (!readable || crys_error) {
      console(" => " + std::string(readable ? "Impossible" : "Unreadable") + " cell at line " + std::to_string(line_no) +
              " of " + name + ": " + std::string(trim_both(l)) + "\n");
      unit_close(in_unit);
      in_unit = -1;
      return false;
    }
    cell = c;
    cell_given = true;
  }
  unit_close(in_unit);
  in_unit = -1;
  return true;
}

void write_tpcr() {
  ++blocks_written;
  write_block(0);
  write_block(1);
  write_block(3);
}

void calculation() {
  if (cell_given) write_crystal_cell(cell, out_unit);
  for (int i = 1; i <= molecule_count; ++i) {
    molecule& m = molecules[static_cast<std::size_t>(i - 1)];
    // Each molecule starts from empty forms: nothing of the previous one is written.
    for (molecule* w : {&molF, &molc, &moln, &molz}) init_molecule(*w);
    if (frame_given[static_cast<std::size_t>(i - 1)]) {
      const int before = blocks_written;
      convert_framed(i, m);
      if (blocks_written == before) ++refused_molecules;  // its blocks were asked for
      continue;
    }
    console(free_fmt(" => No XYZ_Frame instruction has been given for molecule #", i));
    if (cell_given) {
      console(free_fmt(" => Transformation to Z-matrix of molecule #", i));
      convert(i, [&] { fractional_to_cartesian(m, cell, &molc); });
      convert(i, [&] { fractional_to_zmatrix(m, cell, &molz); });
      molF = m;
      list_if_made(molF);
      list_if_made(molc);
      list_if_made(molz);
    } else {
      console(free_fmt(" => Transformation from Z-matrix to cartesian of molecule #", i));
      molz = m;
      convert(i, [&] { zmatrix_to_spherical(m, &moln); });
      convert(i, [&] { zmatrix_to_cartesian(m, &molc); });
      list_if_made(m);
      list_if_made(moln);
      list_if_made(molc);
    }
  }
}

bool close_files(bool keep) {
  if (in_unit >= 0) unit_close(in_unit);
  in_unit = -1;
  if (out_unit < 0) return true;
  const int u = out_unit;
  out_unit = -1;
  // A run that stopped on its input leaves the earlier output as it was.
  if (!keep) {
    unit_close(u);
    return true;
  }
  if (unit_commit(u)) return true;
  console(" => Error writing the output file: " + std::string(output_file.trimmed()) + ": " + unit_failure().reason +
          "\n");
  console(" => The output of an earlier run is kept\n");
  return false;
}

int run_trelisk() {
  getinfo_command();
  if (command_error == 0 && !load_data()) {
    close_files(false);
    return 1;
  }
  if (molecule_count == 0) {
    if (too_many_arguments)
      console(" => Usage: trelisk [input file (.zkf) [output file (.tpcr)]]\n");
    else
    {
      console(free_fmt(" => No molecule is loaded!... program interrupted!"));
      if (!input_file.trimmed().empty()) console(" => No MOLE block in the file " + std::string(input_file.trimmed()) + "\n");
    }
    close_files();
    return 1;
  }
  if (!cell_given) console(" => No cell given! ... program interrupted!\n");
  const std::string rule = "  " + std::string(70, '-');
  const std::string head[] = {rule, "  PROGRAM TRELISK: Conversion of molecules to rigid bodies for Quorvel", rule,
                              std::string(18, ' ') + "(Version 1.0 of the Talvanor suite)", std::string(18, ' '),
                              "  Information about the unit cell and reference frames: "};
  for (int k = 0; k < 6; ++k) {
    out(head[k] + "\n");
    if (k < 5) console(head[k] + "\n");
  }
  console(ffmt("(A,I2)", " => Number of molecules read: ", molecule_count));
  for (int i = 1; i <= molecule_count; ++i) {
    const molecule& m = molecules[static_cast<std::size_t>(i - 1)];
    console(ffmt("(A,I2,2A)", "        Name of molecule #", i, ": ", std::string(m.Molecule_Name.trimmed())));
    console(ffmt("(2A)", "        Type of coordinates : ", std::string(m.Coordinates_Type.view())));
  }
  calculation();
  // The run is finished when it wrote the blocks asked for; a molecule
  // refused is input lost (2), and with no block at all the run failed (1).
  const std::string out_name(output_file.trimmed());
  if (refused_molecules > 0 && blocks_written == 0) {
    console(" => No rigid-body blocks written: see the messages in the output file: " + out_name + "\n");
    close_files();
    return 1;
  }
  if (refused_molecules > 0)
    console(ffmt("(A,I2,A)", " => ", refused_molecules, " molecules without their rigid-body blocks"));
  if (lines_passed_over > 0)
    console(ffmt("(A,I3,A)", " => ", lines_passed_over, " line(s) of the input passed over: see the warnings above"));
  if (!close_files()) return 1;
  // Committed: an interrupt from here on changes neither status nor message.
  const int status = refused_molecules > 0 || lines_passed_over > 0 ? 2 : 0;
  unit_run_ended(status);
  console(" => Program finished ... see output file: " + out_name + "\n");
  return status;
}

int fuzz_trelisk_input(std::string_view text) {
  reset_state();
  const auto dir = std::filesystem::temp_directory_path() / ("trelisk_fuzz_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string in = (dir / "input.zkf").string();
  {
    std::ofstream f(in, std::ios::binary);
    f << text;
  }
  input_file = in;
  output_file = (dir / "input.tpcr").string();
  std::string sink;
  unit_capture_stdout(&sink);
  if (load_data() && molecule_count > 0) calculation();
  close_files();
  unit_capture_stdout(nullptr);
  const int n = molecule_count;
  reset_state();
  return n;
}

}  // namespace mol_param
