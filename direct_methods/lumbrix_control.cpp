// The control file of Lumbrix: reader, crystal-data listing and namelist.
#include "direct_methods/lumbrix_control.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "base/units.h"
#include "direct_methods/lumbrix_geometry.h"
#include "direct_methods/lumbrix_symmetry.h"
#include "text/string_utilities.h"

namespace lumbrix {

// Turns the control file into the global cell, symmetry, content and parameter data of the run.
// open_cdr loads the lines into cdr; from then on the readers share the one position cdr.next, so
// the order of calls matters: infile takes the title and the keyword blocks and stops in front of
// the &CON line, where read_namelist starts. Blocks of unknown length are ended by reading one
// line ahead and putting it back. A failure gives false and sets the error text, but values stored
// before it stay in the globals.
bool open_cdr(const std::string& path) {
  auto lines = read_text_lines(path);
  if (!lines) {
    set_error(lumbrix_error, lumbrix_error_message, "Cannot read the control file ", path);
    return false;
  }
  cdr.name = path;
  cdr.lines = std::move(*lines);
  cdr.next = 0;
  cdr.passed_over = 0;
  // A last line without its line end may be a file cut inside it: read, and said.
  if (!cdr.lines.empty() && !file_ends_with_line_end(path))
    unit_write(unit_stdout, " => Warning: " + unended_last_line(path, cdr.lines.size()) + "\n");
  return true;
}

// At the end of the file neither line nor the position changes, so a caller still holds the last
// line it read.
bool cdr_next(std::string& line) {
  if (cdr.next >= cdr.lines.size()) return false;
  line = cdr.lines[cdr.next++];
  return true;
}

void cdr_put_back() {
  if (cdr.next > 0) --cdr.next;
}

// cdr.next is the index of the following line counted from 0, which equals the number of the last
// line read counted from 1: after the first line it is 1.
std::string cdr_where() { return cdr.name + ", line " + std::to_string(cdr.next); }

bool cdr_read_items(std::span<const ritem> items, std::string_view what_for) {
  std::string first;
  if (!cdr_next(first)) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name, " ends while reading ",
              std::string(what_for));
    return false;
  }
  // Taken after cdr_next, so this is already the 1-based number of the line where the list starts;
  // read_list may move cdr.next further through more.
  const std::size_t first_line = cdr.next;
  const line_source more = [](std::string& l) { return cdr_next(l); };
  const list_status st = read_list(first, more, items);
  if (st == list_status::ok) return true;
  // A list that runs on past its line is told by the line where it starts:
  // that is where a number is missing, the later line only stopped the read.
  const std::string where = cdr.name + ", line " + std::to_string(first_line) +
                            (cdr.next > first_line ? " (read on to line " + std::to_string(cdr.next) + ")" : "");
  if (st == list_status::end_of_input)
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name, " ends while reading ",
              std::string(what_for), " (", where, ")");
  else
    set_error(lumbrix_error, lumbrix_error_message, "Unreadable ", std::string(what_for), " (", where, ")");
  return false;
}

// Entry i + 359 holds the sine of i degrees (0.0055555557 is 1/180), so sin 0 is at index 359 and
// sin 90 at 449. The range up to 450 lets a cosine be looked up as the sine of the angle plus 90
// for angles up to 360.
void fill_sintab() {
  for (int i = -359; i <= 450; ++i)
    sctab.SINTAB[static_cast<std::size_t>(i + 359)] = std::sin(static_cast<float>(i) * 3.1415927f * 0.0055555557f);
}

namespace {

// Keywords are told by their first four characters, in upper case only; a shorter line gives a
// shorter key, which matches no keyword.
std::string key_of(const std::string& line) { return line.substr(0, std::min<std::size_t>(4, line.size())); }

// The four blanks that end a block: a line whose first four characters are blank.
bool blank_key(const std::string& line) {
  // A line shorter than four characters, even an empty one, also counts as blank when nothing but
  // blanks is in it.
  const std::string k = key_of(line);
  return k.size() < 4 ? trim_both(k).empty() : k == "    ";
}

void list_crystal_data() {
  const auto& p = cella.CELPAR;
  const auto& g = sca.GSTAR;
  std::string s = ffmt("(1X,A)", std::string(cella.TITLE.view()));
  s += ffmt("(/,5X,A,/)", "CRYSTAL DATA: ");
  s += ffmt("(5X,A,F7.3,6X,A,F7.3,5X,A,F7.3)", "A= ", p[0], "B= ", p[1], "C= ", p[2]);
  s += ffmt("(5X,A,F7.2,2X,A,F7.2,2X,A,F7.2)", "ALPHA= ", p[3], "BETA= ", p[4], "GAMMA= ", p[5]);
  s += ffmt("(/,5X,A,F13.2)", "VOLUME (A3)= ", cella.VOL);
  // (sin theta / lambda) squared is a quarter of the squared reciprocal length. The squared terms
  // therefore carry 0.25, while each cross term occurs twice in the quadratic form and carries
  // 0.5.
  s += ffmt("(/,5X,A,F9.6,A,F9.6,A,F9.6,A,/,16X,F9.6,A,F9.6,A,F9.6,A)", "(SINT/L)2= ", 0.25f * g[0], "*H2 +",
            0.25f * g[1], "*K2 +", 0.25f * g[2], "*L2 +", 0.5f * g[3], "*HK +", 0.5f * g[4], "*HL +", 0.5f * g[5],
            "*KL");
  s += ffmt("(/,5X,A,I1,A,/)", "LATTICE TYPE  ", xarxa.LATT, " WITH LATTICE POINTS AT:");
  for (int k = 0; k < xarxa.NLAT; ++k) {
    const auto& t = xarxa.TLAT[static_cast<std::size_t>(k)];
    s += ffmt("(5X,I3,A,3(F10.6,5X))", k + 1, ")", t[0], t[1], t[2]);
  }
  s += ffmt("(/,5X,A,/)", " SYMMETRY OPERATIONS: ");
  s += ffmt("(6X,A,5X,A,5X,A,4X,A,5X,A,5X,A,/)", "R11  R12  R13", "R21  R22  R23", "R31  R32  R33", "T1", "T2", "T3");
  for (int n = 0; n < sca.NSYM; ++n) {
    const auto& r = sca.IROT[static_cast<std::size_t>(n)];
    const auto& t = sca.TRANS[static_cast<std::size_t>(n)];
    s += ffmt("(I3,A,3(3I5,3X),3(F5.2,2X))", n + 1, ")", r[0][0], r[0][1], r[0][2], r[1][0], r[1][1], r[1][2], r[2][0],
              r[2][1], r[2][2], t[0], t[1], t[2]);
  }
  s += ffmt("(/,5X,A,A4,A)", "STRUCTURE TREATED AS ", sca.ICENT == 1 ? " NON" : "    ", "CENTROSYMMETRIC");
  s += ffmt("(/,10X,A,/,5X,A)", "UNIT CELL CONTENTS", " ATOMIC NUMBER    NUMBER IN CELL    TYPE");
  for (int i = 0; i < sca.NTYPE; ++i)
    s += ffmt("(9X,I4,15X,I4,10X,I2)", sca.IZAT[static_cast<std::size_t>(i)], sca.NZCELL[static_cast<std::size_t>(i)],
              i + 1);
  lpt(s);
  list_sublattice();
}

}  // namespace

// Keyword blocks may come in different orders, so what depends on several of them (centring,
// reciprocal cell, lattice points) is worked out only after the scan. The checks that a block was
// given stand there too.
bool infile(int /*selector*/) {
  fill_sintab();
  std::string line;
  if (!cdr_next(line)) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name, " is empty");
    return false;
  }
  cella.TITLE = line.substr(0, std::min<std::size_t>(80, line.size()));
  // The counts start from zero because the blocks append to them, and a zero left after the scan
  // is how a missing SYMM or CONT is noticed.
  sca.NSYM = 0;
  sca.NTYPE = 0;
  int latt = 0;
  bool have_cell = false, have_latt = false;
  for (;;) {
    if (!cdr_next(line)) {
      set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name,
                " ends before the namelist line &CONTROL");
      return false;
    }
    const std::string key = key_of(line);
    if (key == "CELL") {
      // The numbers are expected from the line after the keyword on; whatever else stands on the
      // CELL line itself is not looked at.
      const ritem it[] = {cella.CELPAR[0], cella.CELPAR[1], cella.CELPAR[2],
                          cella.CELPAR[3], cella.CELPAR[4], cella.CELPAR[5]};
      if (!cdr_read_items(it, "cell parameters (CELL)")) return false;
      have_cell = true;
    } else if (key == "LATT") {
      const ritem it[] = {latt};
      if (!cdr_read_items(it, "lattice type (LATT)")) return false;
      have_latt = true;
    } else if (key == "ABCS") {
      auto& m = subcell.MSUB;
      const ritem it[] = {m[0][0], m[0][1], m[0][2], m[1][0], m[1][1], m[1][2], m[2][0], m[2][1], m[2][2]};
      if (!cdr_read_items(it, "sub-lattice matrix (ABCS)")) return false;
    } else if (key == "SYMM") {
      for (;;) {
        if (!cdr_next(line)) {
          set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name,
                    " ends while reading operators (SYMM)");
          return false;
        }
        // The line after SYMM is taken as an operator without a look at its key; only the lines
        // after it are tested for the end of the block.
        if (!symmat(line, cdr_where())) return false;
        std::string after;
        if (!cdr_next(after)) break;  // the scan then reports the missing namelist
        // The line was read only to see whether the block goes on. It goes back so that either the
        // next round or the outer scan reads it; a blank one then matches no branch there and is
        // dropped silently.
        cdr_put_back();
        const std::string k = key_of(after);
        if (k == "&CON" || k == "CELL" || k == "LATT" || k == "CONT" || blank_key(after)) break;
      }
    } else if (key == "CONT") {
      for (;;) {
        // Tested before the read, since the pair is stored directly into IZAT and NZCELL at index
        // NTYPE and one type too many would land past the room for them.
        if (sca.NTYPE >= max_types) {
          set_error(lumbrix_error, lumbrix_error_message, "More than 7 atom types in the cell content (",
                    cdr_where(), ")");
          return false;
        }
        const auto t = static_cast<std::size_t>(sca.NTYPE);
        const ritem it[] = {sca.IZAT[t], sca.NZCELL[t]};
        if (!cdr_read_items(it, "cell content (CONT)")) return false;
        if (sca.IZAT[t] < 1 || sca.IZAT[t] > 92) {
          set_error(lumbrix_error, lumbrix_error_message, "Atomic number ", sca.IZAT[t],
                    " outside 1 to 92 in the cell content (", cdr_where(), ")");
          return false;
        }
        // Zero atoms of a type are accepted; only a negative number is refused.
        if (sca.NZCELL[t] < 0) {
          set_error(lumbrix_error, lumbrix_error_message, "Negative number of atoms in the cell content (",
                    cdr_where(), ")");
          return false;
        }
        // Counted only after both values have passed, so a refused pair is never part of the NTYPE
        // valid types.
        ++sca.NTYPE;
        std::string after;
        if (!cdr_next(after)) break;
        cdr_put_back();
        const std::string k = key_of(after);
        if (k == "&CON" || k == "CELL" || k == "LATT" || k == "SYMM" || blank_key(after)) break;
      }
    } else if (key == "&CON") {
      // read_namelist wants to read this line itself, so it is put back before the scan ends.
      cdr_put_back();
      break;
    } else if (!line.empty() && std::isalpha(static_cast<unsigned char>(line[0])) != 0) {
      // A word of no keyword (a misspelt CELL or CONT): passed over, but said.
      unit_write(unit_stdout, " => Warning: " + unknown_keyword_text(cdr.name, static_cast<int>(cdr.next), line) + "\n");
      ++cdr.passed_over;
    }
  }
  // The sign of the lattice number carries the centre of symmetry and its size the lattice type:
  // LATT 1 gives ICENT 1 (non-centrosymmetric), LATT -1 gives ICENT 2, and both give type 1.
  sca.ICENT = latt > 0 ? 1 : 2;
  xarxa.LATT = std::abs(latt);
  if (!have_cell || cella.CELPAR[0] <= 0 || cella.CELPAR[1] <= 0 || cella.CELPAR[2] <= 0) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name,
              " gives no cell (CELL with a, b, c, alpha, beta, gamma)");
    return false;
  }
  if (!have_latt) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name, " gives no lattice type (LATT)");
    return false;
  }
  if (sca.NSYM == 0) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name,
              " gives no symmetry operators (SYMM, the identity first)");
    return false;
  }
  if (sca.NTYPE == 0) {
    set_error(lumbrix_error, lumbrix_error_message, "The control file ", cdr.name, " gives no cell content (CONT)");
    return false;
  }
  // Needs a, b and c above zero, which the test further up ensures, and has to run before the
  // volume is looked at.
  recip(sca.GSTAR);
  // Both halves are needed: isfinite turns away NaN and infinity, the comparison a zero or
  // negative volume. Angles that cannot close a cell are caught here and not where CELL is read.
  if (!std::isfinite(cella.VOL) || !(cella.VOL > 0)) {
    set_error(lumbrix_error, lumbrix_error_message, "The cell of ", cdr.name, " has no volume (its angles)");
    return false;
  }
  if (!cell()) return false;
  if (!subdata()) return false;
  // Comes last because the listing prints the results of the steps before it, among them GSTAR,
  // VOL and the lattice points.
  list_crystal_data();
  return true;
}

// Looks the upper-cased name up in a table of addresses of the global variables, so a caller
// writes straight into the run's parameters. Each row fills one of the two pointers, which also
// tells whether the item is an integer or a real; an unknown name gives both null.
namelist_target namelist_item(std::string_view name) {
  const std::string n = u_case(name);
  struct entry {
    const char* name;
    int* i;
    float* r;
  };
  const entry table[] = {
      {"IPOW", &powd.IPOW, nullptr},       {"IHKL", &enrm.IHKL, nullptr},       {"DSDM", nullptr, &enrm.DSDM},
      {"DSFOU", nullptr, &enrm.DSFOU},     {"IBFOU", &powd.IBFOU, nullptr},     {"SK", nullptr, &sca.SK},
      {"ISK", &sca.ISK, nullptr},          {"BO", nullptr, &sca.BO},            {"IBO", &sca.IBO, nullptr},
      {"NSHELL", &sca.NSHELL, nullptr},    {"IFFORM", &enrm.IFFORM, nullptr},   {"FACDF", nullptr, &enrm.FACDF},
      {"ELIM", nullptr, &ftag.ELIM},       {"ERATIO", nullptr, &ftag.ERATIO},   {"NFREQ", &ftag.NFREQ, nullptr},
      {"ITEST", &ftag.ITEST, nullptr},     {"NCICLE", &ftag.NCICLE, nullptr},   {"DELSF", nullptr, &ftag.DELSF},
      {"NSET", &ftag.NSET, nullptr},       {"BINIT", nullptr, &ftag.BINIT},     {"KARLE", &mainp.KARLE, nullptr},
      {"FKARLE", nullptr, &ftag.FKARLE},   {"DSMSK", nullptr, &msk.DSMSK},      {"IFOU", &mainp.IFOU, nullptr},
      {"CCTLV", nullptr, &mainp.CCTLV},    {"NITER", &mainp.NITER, nullptr},    {"ETRUNC", nullptr, &mainp.ETRUNC},
      {"RVMIN", nullptr, &mainp.RVMIN},    {"IRVOUT", &mainp.IRVOUT, nullptr},  {"IPROJ", &mainp.IPROJ, nullptr},
      {"NMAP", &srch.NMAP, nullptr},       {"METAL", &mainp.METAL, nullptr},    {"MEDIUM", &mainp.MEDIUM, nullptr},
      {"GRID", nullptr, &srch.GRID},       {"NCELL", &srch.NCELL, nullptr},     {"EXFAC", nullptr, &srch.EXFAC},
      {"PEQ", nullptr, &srch.PEQ},         {"IDIST", &geom.IDIST, nullptr},     {"IANG", &geom.IANG, nullptr},
      {"ICONN", &geom.ICONN, nullptr},     {"SEPMIN", nullptr, &geom.SEPMIN},   {"SEPMAX", nullptr, &geom.SEPMAX},
      {"IFIRST", &geom.IFIRST, nullptr},   {"ILAST", &geom.ILAST, nullptr},     {"IRODM", &powd.IRODM, nullptr},
      {"ROCUTL", nullptr, &powd.ROCUTL},   {"ROCUTH", nullptr, &powd.ROCUTH},   {"ICMIN", &powd.ICMIN, nullptr},
      {"IPICUP", &powd.IPICUP, nullptr},   {"NFOCUS", &powd.NFOCUS, nullptr},   {"IZEO", &frame.IZEO, nullptr},
      {"BNDMIN", nullptr, &frame.BNDMIN},  {"BNDMAX", nullptr, &frame.BNDMAX},  {"IPRIM", &frame.IPRIM, nullptr},
      {"IDARR", &frame.IDARR, nullptr},    {"IPARI", &enrm.IPARI, nullptr},     {"RMETMIN", nullptr, &mainp.RMETMIN},
      {"RMETMAX", nullptr, &mainp.RMETMAX}, {"RMEDMIN", nullptr, &mainp.RMEDMIN}, {"RMEDMAX", nullptr, &mainp.RMEDMAX},
      {"RLIGMIN", nullptr, &mainp.RLIGMIN}, {"RLIGMAX", nullptr, &mainp.RLIGMAX},
  };
  // The same 62 as the size of namelist_item_rows, so an item added to or taken from this table
  // alone stops the build.
  static_assert(std::size(table) == 62, "namelist: 62 items");
  for (const auto& e : table)
    if (n == e.name) return {e.i, e.r};
  return {};
}

namespace {

// A cursor over the namelist text, line by line.
struct nl_cursor {
  std::string line;
  std::size_t pos = 0;
  bool at_end_of_line() const { return pos >= line.size(); }
};

// Gives false in every case, so that a caller can report and leave in one return statement. The
// line named is the last one read from cdr, which matters where lines are read ahead.
bool nl_fail(const char* what, const std::string& detail = std::string()) {
  set_error(lumbrix_error, lumbrix_error_message, "Namelist CONTROL: ", what, detail.empty() ? "" : " ", detail, " (",
            cdr_where(), ")");
  return false;
}

// Counts of the namelist that the run repeats its work by: beyond these a run
// would not end in any time one waits for (the README states them).
struct count_limit {
  const char* name;
  int most;
  const char* what;
};
constexpr count_limit count_limits[] = {
    {"NSET", 10000, "sets"},
    {"NCICLE", 10000, "cycles a set"},
    {"NITER", 1000, "iterations"},
    {"NFOCUS", 10000, "focusing cycles"},
};

// A null result means that the item has no upper limit. Only values above the limit are refused
// through this table; small or negative ones pass.
const count_limit* limit_of(std::string_view name) {
  const std::string n = u_case(name);
  for (const count_limit& l : count_limits)
    if (n == l.name) return &l;
  return nullptr;
}

bool is_separator(char c) { return c == ' ' || c == ',' || c == '\t' || c == '\r'; }
bool is_name_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// Moves to the next character that is not a blank; across lines when
// allowed. Comments ("!" to the end of the line) are skipped. False at the end of the file.
bool skip_blanks(nl_cursor& c, bool commas_too) {
  for (;;) {
    while (!c.at_end_of_line() && (c.line[c.pos] == ' ' || c.line[c.pos] == '\t' || c.line[c.pos] == '\r' ||
                                   (commas_too && c.line[c.pos] == ',')))
      ++c.pos;
    if (!c.at_end_of_line() && c.line[c.pos] != '!') return true;
    // Reached at the end of the line or at a "!", so dropping the rest of the line is what skips a
    // comment. The cursor then holds its own copy of the new line.
    if (!cdr_next(c.line)) return false;
    c.pos = 0;
  }
}

}  // namespace

bool read_namelist() {
  nl_cursor c;
  // The first four characters must be in upper case, as infile also tests them; the rest of the
  // name may be in either case.
  if (!cdr_next(c.line) || c.line.substr(0, 4) != "&CON") return nl_fail("the group line &CONTROL is missing");
  c.pos = 1;
  std::size_t e = c.pos;
  while (e < c.line.size() && is_name_char(c.line[e])) ++e;
  if (u_case(c.line.substr(c.pos, e - c.pos)) != "CONTROL")
    return nl_fail("the group is not CONTROL:", c.line.substr(0, e));
  c.pos = e;
  for (;;) {
    if (!skip_blanks(c, true)) return nl_fail("the file ends before the closing /");
    if (c.line[c.pos] == '/') break;
    if (c.line[c.pos] == '&' || c.line[c.pos] == '$') {
      // Both & and $ may introduce the closing END, in either case; any other word after them is
      // an error.
      if (u_case(c.line.substr(c.pos + 1, 3)) == "END") break;
      return nl_fail("unexpected", c.line.substr(c.pos));
    }
    std::size_t n_end = c.pos;
    while (n_end < c.line.size() && is_name_char(c.line[n_end])) ++n_end;
    if (n_end == c.pos) return nl_fail("an item name is expected at", c.line.substr(c.pos));
    const std::string name = c.line.substr(c.pos, n_end - c.pos);
    const namelist_target target = namelist_item(name);
    // Both pointers null is the sign of an unknown name. Past this test, target.i being null means
    // that target.r is set.
    if (!target.i && !target.r) return nl_fail("the group holds no item", u_case(name));
    c.pos = n_end;
    if (!skip_blanks(c, false) || c.line[c.pos] != '=') return nl_fail("= is missing after", u_case(name));
    ++c.pos;
    // The value: one token up to a separator, or nothing (a null value).
    if (!skip_blanks(c, false)) return nl_fail("the file ends before the closing /");
    const char first = c.line[c.pos];
    if (first == ',' || first == '/') {
      // The comma is consumed, while a "/" is left in place for the top of the loop, which ends
      // the group on it.
      if (first == ',') ++c.pos;
      continue;
    }
    std::size_t v_end = c.pos;
    // The token also stops at "/" and "!", so NSET=5/ gives the value 5 and still closes the
    // group.
    while (v_end < c.line.size() && !is_separator(c.line[v_end]) && c.line[v_end] != '/' && c.line[v_end] != '!')
      ++v_end;
    std::string value = c.line.substr(c.pos, v_end - c.pos);
    c.pos = v_end;
    // A repeat count r*v: only r = 1 fits a single item; r* alone is a null.
    if (const auto star = value.find('*'); star != std::string::npos) {
      const std::string count = value.substr(0, star);
      int r = 0;
      // For example 1*5 is read as 5 and 1* leaves the item as it is, while 3*5 is refused as more
      // than one value and 0*5 or *5 as a bad value.
      if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos ||
          (r = std::atoi(count.c_str())) < 1)
        return nl_fail("bad value for", u_case(name) + ": " + value);
      if (r > 1) return nl_fail("more than one value for", u_case(name));
      value = value.substr(star + 1);
      if (value.empty()) continue;
    }
    list_status st;
    if (target.i) {
      // Read into a copy that starts from the present value, so the item keeps its old value when
      // the text is unreadable or above its limit.
      int v = *target.i;
      st = read_list_ints(value, std::span<int>(&v, 1));
      if (st == list_status::ok) {
        if (const count_limit* lim = limit_of(name); lim && v > lim->most)
          return nl_fail("value above the limit for",
                         u_case(name) + ": " + value + " (at most " + std::to_string(lim->most) + " " + lim->what + ")");
        *target.i = v;
      }
    } else {
      float v = *target.r;
      st = read_list_reals(value, std::span<float>(&v, 1));
      // NaN or infinity is no value of any item.
      if (st == list_status::ok && !std::isfinite(v)) st = list_status::bad_value;
      if (st == list_status::ok) *target.r = v;
    }
    if (st != list_status::ok) return nl_fail("bad value for", u_case(name) + ": " + value);
    // The next thing must be a separator, the end or another item: a second
    // value for the same item is refused.
    nl_cursor probe = c;
    // Looking ahead may read further lines through cdr_next. The probe protects the cursor and
    // keep the position in cdr; without both, the items on those lines would be lost.
    const std::size_t keep = cdr.next;
    if (skip_blanks(probe, false)) {
      const char nx = probe.line[probe.pos];
      if (nx != ',' && nx != '/' && nx != '&' && nx != '$') {
        std::size_t ne = probe.pos;
        while (ne < probe.line.size() && is_name_char(probe.line[ne])) ++ne;
        std::size_t eq = ne;
        while (eq < probe.line.size() && (probe.line[eq] == ' ' || probe.line[eq] == '\t')) ++eq;
        // After NSET=5, a following NITER= is a name with its = and passes. In NSET=5 6 the 6 runs
        // as a name but no = comes after it, and in NSET=5 -6 the name is empty; both are refused.
        if (ne == probe.pos || eq >= probe.line.size() || probe.line[eq] != '=') {
          // Set back before the report, so that the message names the line of the value and not
          // the one reached by looking ahead.
          cdr.next = keep;
          return nl_fail("more than one value for", u_case(name));
        }
      }
    }
    cdr.next = keep;
  }
  return true;
}

}  // namespace lumbrix
