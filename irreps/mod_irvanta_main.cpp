// mod_irvanta: the main flow of Irvanta and its input reader.
#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "irreps/karep_proc.h"
#include "irreps/mod_irvanta.h"
#include "irreps/symmetry_var.h"
#include "numerics/math_gen.h"
#include "reflections/propagation_vectors.h"
#include "symmetry/crystallographic_symmetry.h"
#include "symmetry/symmetry_tables.h"
#include "text/string_utilities.h"

namespace mod_irvanta {

namespace kp = karep_proc;
namespace sv = symmetry_var;

namespace {

const char* const frame = "   +++++++++++++++++++++++++++++++++++++++++++++++++++";
const char* const program_line = "   +++ PROGRAM:Irvanta (Version 4.00, August 2007)+++";

// Text goes out exactly as given, so the caller supplies the line ends. Strings built by ffmt
// already end with one, which is why they are passed to out and not to line_out.
void out(const std::string& s) { unit_write(lun, s); }
void line_out(std::string_view s) { unit_write_line(lun, s); }
void console(std::string_view s) { unit_write_line(unit_stdout, s); }

// Columns first..last (1-based) of a line, blank where the line is shorter.
std::string columns(const std::string& l, std::size_t first, std::size_t last) {
  // Without this test substr would throw when the line ends well before column first. The result
  // is not filled up to the asked width: a 12-character line asked for columns 6 to 25 gives 7
  // characters.
  if (l.size() < first) return std::string();
  return l.substr(first - 1, last - first + 1);
}

// A stop of the reader on a line it cannot take: the message names the line.
bool refuse(std::size_t i, const std::string& l, const std::string& why) {
  // Index i counts from 0 and the message counts from 1. The result is always false, so a caller
  // can write return refuse(...) and stop the reading in one statement.
  const std::string m = " => " + why + " (line " + std::to_string(i + 1) + ": " + std::string(trim_both(l)) + ")";
  line_out(m);
  console(m);
  console(" => The program has finished with errors!");
  return false;
}

// A coordinate or a component of k that the steps can work with (the
// reduction into the cell counts whole cells one by one).
bool sane(float x) { return std::isfinite(x) && std::fabs(x) <= 1000.0f; }

// The reader and the later steps share their data through symmetry_var, so what an earlier run
// left there has to go before the first line is read. Vectors count as polar until a BASIR line
// says otherwise. The contents of the position and label arrays stay, but with nsites and nat at
// zero no loop here reaches them.
void reset_state() {
  sv::kvec_given = sv::basir_given = sv::spgr_given = sv::atoms_ok = sv::gen_given = sv::too_many_sites = false;
  sv::polar = true;
  sv::title = text<132>();
  sv::spgr_symbol = text<20>();
  sv::gen_text = text<120>();
  sv::nsites = 0;
  sv::nat.fill(0);
  sv::kv = vec3f{};
  sv::k_minus_k = false;
}

// The line as the reader reads it: 130 characters, a tab a blank.
std::string reader_line(const std::string& raw) {
  // The cut comes before the tabs are replaced, and each tab becomes a single blank, so column
  // numbers stay those of the raw line.
  std::string l = raw.substr(0, std::min<std::size_t>(130, raw.size()));
  std::replace(l.begin(), l.end(), '\t', ' ');
  return l;
}

}  // namespace

// Returns the 1-based numbers of lines that start with a letter but with no known keyword. The key
// is formed just as in read_sym, so a keyword added there must be added to this table too, or its
// lines would be reported as passed over and the run would end with status 2.
std::vector<int> unknown_keyword_lines(const std::vector<std::string>& input) {
  // Keys are compared over exactly five characters. Shorter keywords are padded, so SPGR needs a
  // blank or the line end after it, while TITLE and BASIR match on their first five letters
  // whatever follows.
  static constexpr std::string_view known[] = {"TITLE", "SPGR ", "GEN  ", "KVEC ", "BASIR", "ATOM ", "SUBL "};
  std::vector<int> out;
  for (std::size_t i = 0; i < input.size(); ++i) {
    const std::string adj(trim_both(reader_line(input[i])));
    // Blank lines, comment lines and lines of numbers are left out without a report. The cast is
    // needed because isalpha is undefined for negative char values.
    if (adj.empty() || std::isalpha(static_cast<unsigned char>(adj[0])) == 0) continue;
    const std::string key = padded(u_case(adj.substr(0, std::min<std::size_t>(5, adj.size()))), 5);
    if (std::find(std::begin(known), std::end(known), key) == std::end(known)) {
      out.push_back(static_cast<int>(i + 1));
      continue;
    }
    if (key != "SUBL ") continue;
    // The position lines of the site follow (they may start with a letter).
    const std::vector<std::string> words = split_words(adj);
    // The count is the third word, after the keyword and the name. With SUBL at index 10 and a
    // count of 4, i becomes 14 and the loop goes on at index 15. An unreadable or non-positive
    // count skips nothing; the cap of 1000 bounds the jump.
    std::array<int, 1> n{};
    if (words.size() >= 3 && read_list_ints(words[2], n) == list_status::ok && n[0] > 0)
      i += static_cast<std::size_t>(std::min(n[0], 1000));
  }
  return out;
}

// Goes through the input once, acting on each keyword as it comes, so the order of lines matters:
// SPGR or GEN before KVEC, KVEC before ATOM and SUBL, and BASIR with CEL before the atoms it
// should affect. The listing unit must be open already. False means the run must stop; true does
// not promise usable atoms or even a KVEC, so the caller still has to test atoms_ok and
// kvec_given.
bool read_sym(const std::vector<std::string>& input) {
  out("\n\n");
  line_out(frame);
  line_out(program_line);
  line_out(frame);
  out("\n");
  line_out("  The calculation of the IREPS of the little group is based in ");
  line_out("  the procedure of ZAK provided within the program KAREP       ");
  line_out("  The program is based on the Talvanor crystallographic library");
  line_out("  Irvanta (Version 4.00, August 2007)");
  out("\n");

  std::vector<std::string> lines;
  for (const std::string& l : input) lines.push_back(reader_line(l));
  reset_state();
  bool cel = false;
  bool gen_line = false;  // a GEN line read after the last SPGR line
  // Kept because a bad symbol shows up only when KVEC runs karep; the refusal can then point at
  // the SPGR line instead of the KVEC line.
  std::size_t spgr_line = 0;  // the last SPGR line
  // Splits are found while reading but printed later, under the heading of the atom data.
  std::vector<std::string> split_messages;
  // This tolerance holds while reading; run_irvanta sets a wider one before it works on the sites.
  set_epsg(0.001f);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    const std::string adj(trim_both(l));
    // Keywords may be in either case. An empty line gives five blanks, so key[0] below can be read
    // and no branch matches.
    const std::string key = padded(u_case(adj.substr(0, std::min<std::size_t>(5, adj.size()))), 5);
    if (key[0] == '!' || key[0] == '#') continue;
    if (key == "TITLE") {
      sv::title = trim_both(columns(l, 6, 130));
      line_out(" => Title:" + sv::title.str());
    } else if (key == "SPGR ") {
      sv::spgr_symbol = trim_both(columns(l, 6, 25));
      out(ffmt("(a,a)", " => Symbol of the space group: ", sv::spgr_symbol.view()));
      sv::spgr_given = true;
      // A new SPGR line discards generators given before it. They count again only if the symbol
      // is found in the tables or another GEN line follows.
      sv::gen_given = false;
      gen_line = false;
      spgr_line = i;
      // A symbol the tables do not have is no error yet: gen_given stays false and the bare symbol
      // is handed to karep at the next KVEC.
      get_generators(sv::spgr_symbol.view(), sv::gen_text);
      if (!symmetry_tables_error) {
        line_out(" => The given space group " + sv::spgr_symbol.str() + " is standard, IT generators will be used ");
        line_out(" => List of space group generators: " + sv::gen_text.str());
        sv::gen_given = true;
      }
    } else if (key == "GEN  ") {
      sv::gen_text = trim_both(columns(l, 6, 130));
      line_out(" => List of space group generators: " + sv::gen_text.str());
      sv::gen_given = true;
      gen_line = true;
    } else if (key == "KVEC ") {
      std::array<float, 3> k{};
      // The words are counted as well because only bad_value is refused here, so a line with fewer
      // than three values has to be caught by its length. The sane tests keep out infinities, NaN
      // and values beyond 1000 in size.
      if (split_words(columns(l, 6, 130)).size() < 3 || read_list_reals(columns(l, 6, 130), k) == list_status::bad_value ||
          !sane(k[0]) || !sane(k[1]) || !sane(k[2]))
        return refuse(i, l, "The propagation vector cannot be read");
      // Square brackets on kv count from 0 and round ones from 1; both forms are used in this
      // function.
      for (int c = 0; c < 3; ++c) sv::kv[static_cast<std::size_t>(c)] = snap_k(k[static_cast<std::size_t>(c)]);
      // The label is simply the last two characters of the line after trailing blanks are removed:
      // a line ending in "0.5 R1" gives "R1".
      const std::string_view t = trim_right(l);
      const text<2> label(t.size() >= 2 ? t.substr(t.size() - 2) : t);
      out(ffmt("(a,3f8.4)", " => Propagation vector: ", sv::kv(1), sv::kv(2), sv::kv(3)));
      line_out(" => BZ-point labelled as " + std::string(label.view()));
      line_out(" => The representations of Gk will be calculated ");
      if (!sv::gen_given && !sv::spgr_given) {
        line_out(" => No information on space group is given, please provide SPGR/GEN before KVEC !");
        return false;
      }
      // The last line given wins: SPGR then GEN uses the generators, GEN then SPGR uses the
      // symbol, since SPGR clears gen_line. Generators are passed with a final argument of 1,
      // symbols with 0, and a symbol found in the tables is passed a second time as the extra
      // argument.
      if (gen_line)  // generators given on a GEN line are used, also after an SPGR line
        kp::karep(lun, sv::kv, 0, label.view(), sv::gen_text.trimmed(), 0, 1);
      else if (sv::gen_given && sv::spgr_given)
        kp::karep(lun, sv::kv, 0, label.view(), sv::spgr_symbol.trimmed(), 0, 0, sv::spgr_symbol.trimmed());
      else if (sv::gen_given)
        kp::karep(lun, sv::kv, 0, label.view(), sv::gen_text.trimmed(), 0, 1);
      else
        kp::karep(lun, sv::kv, 0, label.view(), sv::spgr_symbol.trimmed(), 0, 0);
      if (kp::karep_error) {
        line_out(kp::karep_error_message.str());
        console(kp::karep_error_message.str());
        // A symbol of the SPGR line that gives no group: that line is named.
        if (!gen_line && !sv::gen_given && sv::spgr_given)
          return refuse(spgr_line, lines[spgr_line],
                        "The space group symbol " + sv::spgr_symbol.str() + " is not known");
        console(" => The program has finished with errors!");
        return false;
      }
      // These texts are printed beside the atoms at the end of the reading; clearing them leaves
      // blanks, not old text, where nothing is filled in.
      for (auto& t2 : sv::atom_op_text.v) t2 = text<60>();
      for (auto& t2 : sv::atom_op_symbol.v) t2 = text<60>();
      write_ireps();
      out("\n\n");
      line_out(" => Alternative evaluation of the propagation vector group. ");
      line_out("    The ordering of the symmetry operators may be different ");
      line_out("    than the sequence numbering given above                 ");
      line_out("    --------------------------------------------------------");
      // Needs the group karep has just left in kp::spg. The little group stored in sv::gk is what
      // the ATOM branch later uses to split sites, which is why atoms are refused before a KVEC.
      k_star(sv::kv, kp::spg, sv::gk);
      write_group_k(sv::gk, lun);
      sv::k_minus_k = sv::gk.minus_k_equiv;
      sv::kvec_given = true;
    } else if (key == "BASIR") {
      // Unlike the keyword, the options are matched in upper case only, anywhere in the line. They
      // can only be switched on: a later BASIR line without them does not bring back the defaults.
      if (l.find("AXI") != std::string::npos) sv::polar = false;
      if (l.find("CEL") != std::string::npos) cel = true;
      sv::basir_given = true;
    } else if (key == "ATOM ") {
      if (!sv::kvec_given) return refuse(i, l, "ATOM given before the first KVEC");
      // The words are cut off from the left: the keyword, the name, which is kept to five
      // characters, and one more word that is dropped. What remains must begin with the
      // coordinates, as in "ATOM Fe1 FE 0.0 0.0 0.25".
      std::string rest = adj;
      cutst(rest);
      rest = std::string(trim_both(rest));
      std::string name_word;
      cutst(rest, nullptr, &name_word);
      cutst(rest);
      std::string name = name_word.substr(0, std::min<std::size_t>(5, name_word.size()));
      getnum(trim_both(rest), sv::vet, sv::ivet, sv::iv);
      if (sv::iv < 3 || !sane(sv::vet[0]) || !sane(sv::vet[1]) || !sane(sv::vet[2]))
        return refuse(i, l, "The position of the atom cannot be read");
      vec3f pos{{sv::vet[0], sv::vet[1], sv::vet[2]}};
      if (cel) pos = modulo_lat(pos);
      // Holds the numbers of the little group operators from index 0, while gk counts from 1.
      // Slots past num_gk stay zero, and the bound of 192 keeps the copy inside the vector.
      std::vector<int> sub(192, 0);
      for (int g = 1; g <= sv::gk.num_gk && g <= 192; ++g) sub[static_cast<std::size_t>(g - 1)] = sv::gk.gk(g);
      int count = 0;
      std::vector<vec3f> orbit(192);
      std::vector<int> suborbit(192, 0);
      get_suborbits(pos, kp::spg, sub, count, orbit, suborbit);
      int n_sub = 0;
      // The highest orbit number found is the number of orbits: point numbers 1, 1, 2, 2 give
      // n_sub = 2, so the site becomes two sites.
      for (int q = 0; q < count; ++q) n_sub = std::max(n_sub, suborbit[static_cast<std::size_t>(q)]);
      // The orbit number is written into the name as one digit, so nine is the most it can show.
      if (n_sub > 9) return refuse(i, l, "The site splits into more than nine orbits of the little group");
      if (n_sub > 1) {
        split_messages.push_back(ffmt("(a,a5,a,i2,a)", "   -> The atom site: ", padded(name, 5), " is split in ", n_sub, " orbits"));
        // "Fe" becomes "Fe1", then "Fe2" for the second orbit. A name that already has five
        // characters keeps its length, and its last character is replaced from the second orbit
        // on.
        name = (name + "1").substr(0, std::min<std::size_t>(5, name.size() + 1));
      }
      // The count goes on past the limit so that the listing can give the number of sites reached,
      // but genatoms is never called with a site number above max_sites.
      ++sv::nsites;
      if (sv::nsites > sv::max_sites) {
        sv::too_many_sites = true;
        continue;
      }
      genatoms(cel ? 0 : 1, name, pos, sv::nsites);
      // The first orbit is built from the given position itself; each further one becomes a site
      // of its own, built from the first point of the full orbit that carries its number.
      for (int m = 2; m <= n_sub; ++m) {
        ++sv::nsites;
        if (sv::nsites > sv::max_sites) {
          sv::too_many_sites = true;
          break;
        }
        name[len_trim(name) - 1] = static_cast<char>('0' + m);
        vec3f rep{};
        for (int q = 0; q < count; ++q)
          if (suborbit[static_cast<std::size_t>(q)] == m) {
            rep = orbit[static_cast<std::size_t>(q)];
            break;
          }
        genatoms(cel ? 0 : 1, name, rep, sv::nsites);
      }
      sv::atoms_ok = true;
    } else if (key == "SUBL ") {
      if (!sv::kvec_given) return refuse(i, l, "SUBL given before the first KVEC");
      std::string rest = adj;
      cutst(rest);
      rest = std::string(trim_both(rest));
      std::string name_word;
      cutst(rest, nullptr, &name_word);
      const std::string name = name_word.substr(0, std::min<std::size_t>(5, name_word.size()));
      std::array<int, 1> nn{};
      const std::vector<std::string> words = split_words(rest);
      if (words.empty() || read_list_ints(words[0], nn) != list_status::ok || nn[0] < 1)
        return refuse(i, l, "The number of positions of the sublattice cannot be read");
      // Both limits are tested before nsites is raised or anything is stored, because the loop
      // below writes straight into arrays indexed by site and position.
      if (sv::nsites + 1 > sv::max_sites) return refuse(i, l, "More than 24 sites");
      if (nn[0] > sv::max_site_atoms) return refuse(i, l, "More than 48 positions in a sublattice");
      const int s = ++sv::nsites;
      // Positions are taken from the lines directly after SUBL, with no skipping of blank or
      // comment lines. The test of li against the number of lines comes first, so a file that ends
      // early is refused and not read past its end. The values are read from column 5 on, which
      // leaves the first four columns free.
      for (int j = 1; j <= nn[0]; ++j) {
        std::array<float, 3> x{};
        const std::size_t li = i + static_cast<std::size_t>(j);
        if (li >= lines.size() || read_list_reals(columns(lines[li], 5, 130), x) != list_status::ok || !sane(x[0]) ||
            !sane(x[1]) || !sane(x[2])) {
          line_out("  ERROR! -> exception occurred when reading sublattice positions ");
          // The run stops: its results would lack the sites of this block.
          return refuse(i, l, "Position " + std::to_string(j) + " of " + std::to_string(nn[0]) +
                                  " of the sublattice cannot be read" +
                                  (li < lines.size() ? " on line " + std::to_string(li + 1) : ", the file ends"));
        }
        for (int c = 1; c <= 3; ++c) sv::xyz(c, j, s) = x[static_cast<std::size_t>(c - 1)];
        sv::atom_label(j, s) = std::string(trim_right(name)) + "_" + std::to_string(j);
      }
      // Has to be set before determ_symmops, which receives only the site number and so depends on
      // the shared data for everything else.
      sv::nat(s) = nn[0];
      if (!determ_symmops(s)) return false;
      sv::atoms_ok = true;
    }
  }

  if (sv::atoms_ok || sv::too_many_sites) {
    out("\n\n");
    line_out("      DATA ABOUT ATOMS ");
    line_out("      ================ ");
    out("\n");
    for (const std::string& m : split_messages) out(m);
    if (!split_messages.empty()) line_out("   -> The total number of sites has been increased consequently");
    out("\n");
    out(ffmt("(a,i5)", " => No. of sites:", sv::nsites));
    if (sv::too_many_sites) {
      line_out(" ");
      line_out(" => Too many sites! Diminish the input number of atoms!");
      out(ffmt("(a,i3)", " => The number of sites is limited to: ", sv::max_sites));
      // Overrides what earlier ATOM lines set. Returning true lets the run end normally, with the
      // representations in the listing but no basis functions.
      sv::atoms_ok = false;
      return true;
    }
    if (!sv::basir_given) {
      out("\n");
      line_out(" => Warning no BASIR keyword given ... default calculation for polar vectors");
    }
    out("\n");
    line_out(sv::polar ? " => Calculation for polar vectors" : " => Calculation for axial vectors");
    out("\n");
    line_out(" => List of atoms within a primitive unit cell: ");
    // Here nsites is within max_sites, since the case of too many sites has returned above.
    for (int s = 1; s <= sv::nsites; ++s) {
      out(ffmt("(a,i2)", "                 X       Y       Z           for site: ", s));
      for (int j = 1; j <= sv::nat(s); ++j)
        out(ffmt("(a,a8,a,3f8.4,a,a60)", " -> ", sv::atom_label(j, s).view(), ": ", sv::xyz(1, j, s), sv::xyz(2, j, s),
                 sv::xyz(3, j, s), "  : ", sv::atom_op_text(j, s).view()));
    }
  }
  return true;
}

namespace {

// Writes text only and changes no shared data. The wording follows sv::polar: displacements d(L,j)
// for polar vectors, magnetic moments m(L,j) for axial ones.
void explanatory_block(int s) {
  const bool ax = !sv::polar;
  const std::string minus = " " + std::string(124, '-');
  out("\n");
  line_out(minus);
  line_out(ax ? "                     General information relating the calculated basis functions with the magnetic structure"
              : "                     General information relating the calculated basis functions with the displacement vectors");
  line_out(minus);
  out("\n");
  line_out("       The fundamental hypothesis of the representational analysis is that the vectorial Fourier coefficients are ");
  line_out("       LINEAR COMBINATIONS of Basis Functions, in a simplified form: Sk(j) = Sum{n}{C(n).BsV(n,j)}");
  std::string labels = "       The index 'j' labels the sublatices (j=1,2,...na) of the current site: ";
  for (int j = 1; j <= sv::nat(s); ++j) labels += sv::atom_label(j, s).str() + " ";
  line_out(labels);
  line_out("       The simplified notation for C(n) used below, is given by the symbols: u,v,w,p,q ....(may be complex!)");
  line_out("       The Fourier coefficients are written as: Sk(j) = u BsV(1,j)+ v BsV(2,j)+ w BsV(3,j)+ p BsV(4,j)+ q BsV(5,j)+ ...");
  line_out("       The atomic components of the basis functions BsV(n,j) are 3D constant vectors (may be complex) written as row matrices");
  line_out("       BsV(n,j) represents the basis vector 'n' attached to the atom 'j' ");
  line_out("       BsV(n,1:na) represents the basis vectors 'n' of the atoms 1 up to na (row of na 3D-vectors) ");
  line_out(ax ? "       The magnetic moments should be calculated from the Fourier coefficients using the general formula: "
              : "       The displacement vectors should be calculated from the Fourier coefficients using the general formula: ");
  line_out("       ");
  line_out(std::string(33, ' ') + (ax ? "m" : "d") + "(L,j) = Sum{k}{ Sk(j) exp[-2pi.i.k.R(L)] }");
  line_out("       ");
  line_out("       or for a single pair (k,-k)");
  line_out("       ");
  line_out(std::string(33, ' ') + (ax ? "m" : "d") + "(L,j) = Sk(j) exp{-2pi.i.k.R(L)} +  Sk*(j) exp{2pi.i.k.R(L)}");
  line_out("       ");
  line_out("       Where R(L) is the LATTICE translation giving the vector position of the cell labelled 'L':  R(L) = L1 a + L2 b + L3 c ");
  line_out("            ");
  line_out("       If the lattice is CENTRED the expression of R(L) contains also fractional indices (L1,L2,L3) ");
  line_out(ax ? "       The components of m(L,j), Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along a,b,c"
              : "       The components of d(L,j), Sk(j) and BsV(n,j) are given with respect to a frame with unit vectors along a,b,c");
  line_out("       ");
  const vec3f& k = sv::kv;
  const std::string kt = ffmt("(f8.5,a,f8.5,a,f8.5)", k(1), ",", k(2), ",", k(3));
  // Drops the line end that ffmt adds, since the text is placed in the middle of a sentence.
  const std::string ktext(kt.substr(0, kt.size() - 1));
  if (sv::k_minus_k) {
    line_out("       In the present case k = (" + ktext + ") is equivalent to -k and all Sk(j) should be real");
    // The squared length is compared, so k counts as zero below a length of about 0.03.
    if (k(1) * k(1) + k(2) * k(2) + k(3) * k(3) < 0.001f) {
      line_out("       The magnetic moments are equal to the Fourier coefficients Sk(j):  m(L,j) = Sk(j) for all L  ");
    } else {
      // -1/2 gives -1: the field widens to hold the sign
      auto digit = [](float x) { return std::to_string(static_cast<int>(std::lround(2.0f * x))); };
      // With k equivalent to -k the components of 2k are whole numbers, and the phase
      // exp(-2pi.i.k.R) for whole L reduces to a sign. For k = (0.5, 0, 0.5) the doubled
      // components give (-1)^{1 L1 + 0 L2 + 1 L3 }.
      line_out("       Up to a sign, the magnetic moments are identified to the Fourier coefficients Sk(j):  m(L,j) = Sk(j)(-1)^{" +
               digit(k(1)) + " L1 + " + digit(k(2)) + " L2 + " + digit(k(3)) + " L3 }");
    }
  } else {
    line_out("       We consider only the propagation vector pair (k,-k) with k = (" + ktext + ")");
  }
}

}  // namespace

// Runs the whole program: finds the input, reads it into memory, opens the results, lets read_sym
// fill the shared state and then works out each site. Returns 0 at a normal end, 2 when the
// results are written but some lines were passed over, and 1 when the run stopped.
int run_irvanta(std::string_view argument) {
  namespace fs = std::filesystem;
  console("");
  console("");
  console("");
  console(frame);
  console(program_line);
  console(frame);
  console("");
  console("");
  std::string code(trim_both(argument));
  if (code.empty()) {
    unit_write(unit_stdout, " => Code of the Input file (XX for XX.opr or XX.smb): ");
    unit_flush(unit_stdout);
    std::string answer;
    unit_read_line(unit_stdin, answer);
    code = std::string(trim_both(answer));
  }
  // Everything from the last exclamation mark on is taken as a remark after the name.
  if (const std::size_t bang = code.rfind('!'); bang != std::string::npos) code = std::string(trim_both(code.substr(0, bang)));
  const std::size_t dot = code.rfind('.');
  // The names come from the whole code, directory included.
  std::string input;
  // Without a dot, XX.opr is preferred and XX.smb is the fallback, whose existence is tested
  // further down.
  if (dot == std::string::npos && fs::exists(code + ".opr")) {
    input = code + ".opr";
  } else if (dot != std::string::npos) {
    // The full name is saved before the ending is cut from code: "a.opr" is read, and the results
    // go to "a.ivrs" and "a.zqp".
    input = code;
    code = code.substr(0, dot);
  } else {
    input = code + ".smb";
  }
  if (unit_input_is_no_file(input)) return 1;
  if (!fs::exists(input)) {
    console("  => Error opening the input file of code: " + code);
    console("  => The input file " + input + " does not exist");
    return 1;
  }
  const int in_unit = unit_find_free(30);
  if (in_unit < 0 || !unit_open(in_unit, input, unit_mode::read)) {
    // A failed open may leave errno at 0; 1 is shown then, so that the message never reports an
    // error number of zero.
    std::string ier = free_fmt(" IER:", errno == 0 ? 1 : errno);
    ier.pop_back();
    console(ier);
    console(" => Error opening the input file of code: " + code);
    console(" => The input file " + input + " cannot be read");
    return 1;
  }
  std::vector<std::string> lines;
  std::string l;
  while (unit_read_line(in_unit, l)) lines.push_back(l);
  // Asked before the unit is closed, as the answer belongs to the open unit.
  const bool ended = unit_line_ended(in_unit);
  unit_close(in_unit);
  // A line of a keyword the reader does not know is passed over, but said
  // (a misspelt BASIR would give the basis functions of polar vectors).
  const std::vector<int> unknown = unknown_keyword_lines(lines);
  for (const int k : unknown)
    console(" => Warning: " + unknown_keyword_text(input, k, lines[static_cast<std::size_t>(k - 1)]));
  // A last line without its line end may be a file cut inside it.
  if (!ended && !lines.empty()) console(" => Warning: " + unended_last_line(input, lines.size()));

  const std::string listing = code + ".ivrs", block = code + ".zqp";
  // Neither result may be the input (a link, another name): checked before
  // the listing is written.
  run_note_result(block, false);
  if (!unit_open(lun, listing, unit_mode::write)) {
    console(" => The listing file " + listing + " cannot be created: " + unit_failure().reason);
    return 1;
  }
  // The block for Quorvel replaces an earlier one only at a normal end.
  if (!unit_open_staged(block_unit, block)) {
    console(" => The file " + block + " cannot be created: " + unit_failure().reason);
    // The listing is already open at this point, and finish does not exist yet, so it is closed by
    // hand.
    unit_close(lun);
    return 1;
  }
  unit_write_line(block_unit, "   -------------------------------");
  unit_write_line(block_unit, "   Output of Irvanta for Quorvel");
  unit_write_line(block_unit, "   -------------------------------");
  unit_write_line(block_unit, "   The group of lines starting with the symbol of space groups and ");
  unit_write_line(block_unit, "   finishing with the last keyword BASI, may be pasted into the PCR file");
  unit_write_line(block_unit, "  ");

  // Every exit after both units are open goes through here. Closing the block without a commit
  // leaves an earlier block file as it was. The input file is also named for status 2, not only
  // for a stopped run.
  auto finish = [&](int status) {
    unit_close(lun);
    unit_close(block_unit);
    // A run stopped on its input names the file.
    if (status != 0) console(" => Input file: " + input);
    return status;
  };
  // The reader has already written its reason, so nothing is added here except the name of the
  // input by finish.
  if (!read_sym(lines)) return finish(1);
  if (!sv::kvec_given) {
    const char* m = " => Calculation of IRreps omitted ... no KVEC keyword given! ";
    console(m);
    line_out(m);
    return finish(1);
  }
  if (sv::atoms_ok) {
    // One tolerance for every site, so that the order of the sites does not
    // change their multiplicities and normal forms.
    set_epsg(0.002f);
    // Each step receives only the site number and leaves its results in shared data, so the order
    // must be kept and one site finished before the next. A failure in trans ends the run for all
    // sites, and the block is not committed.
    for (int s = 1; s <= sv::nsites; ++s) {
      if (!trans(s)) {
        console(" => The program has finished with errors!");
        return finish(1);
      }
      decomp(s);
      explanatory_block(s);
      projection_operators(s);
    }
  } else {
    // Missing atoms are not a failure: the representations are in the listing, so the run goes on
    // to the commit.
    const char* m = sv::too_many_sites ? " => Calculation of basis functions omitted ... too many atoms given! "
                                       : " => Calculation of basis functions omitted ... no ATOM keywords given! ";
    console(m);
    line_out(m);
  }
  // The listing whole first, then the block in place of an earlier one.
  if (!unit_written(lun)) {
    // Leaving here, before the commit, keeps an earlier block in place when the listing is
    // incomplete.
    console(" => The listing file " + listing + " cannot be written: " + unit_failure().reason);
    return finish(1);
  }
  if (!unit_commit(block_unit)) {
    console(" => The file " + block + " cannot be written: " + unit_failure().reason);
    return finish(1);
  }
  // Committed: an interrupt from here on changes nothing.
  const int status = unknown.empty() ? 0 : 2;
  // Called only after the commit succeeded, with the same status that finish returns.
  unit_run_ended(status);
  if (!unknown.empty())
    unit_write(unit_stdout, ffmt("(A,I3,A)", " => ", static_cast<int>(unknown.size()),
                                 " line(s) of the input passed over: see the warnings above"));
  console(" => Normal End ... Results in file: " + listing);
  return finish(status);
}

}  // namespace mod_irvanta
