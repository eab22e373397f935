/*
 * Fills a sorvane_job from a control file, line by line. load_control_file opens the file and
 * takes the title; read_control_file goes on with the same line_reader, takes two lines by
 * position, then lets the first five letters of each further line choose the field to set. The
 * TWIN block reader draws its lines from that reader too, so the loop resumes behind the block. A
 * false result leaves the job partly filled: what was set before the bad line stays.
 */
#include "reduction/sorvane_job.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "text/string_utilities.h"

namespace {

void console(const std::string& s) { unit_write(unit_stdout, s); }

std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}

// The text from the 1-based column on (empty past the end).
std::string_view from_column(std::string_view line, std::size_t column) {
  return line.size() >= column ? line.substr(column - 1) : std::string_view();
}

// The text after the line's first word (the keyword).
std::string_view after_word(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  while (i < line.size() && line[i] != ' ' && line[i] != ',') ++i;
  return line.substr(i);
}

// A number that reads but is NaN or infinite counts as unreadable, so the caller's message and
// stop cover both cases.
bool reals(std::string_view text, std::span<float> out) {
  if (read_list_reals(text, out) != list_status::ok) return false;
  for (float x : out)
    if (!std::isfinite(x)) return false;
  return true;
}

// Names the line the reader gave last, so it must be called before another line is taken.
void bad_value(std::string_view key, const line_reader& in) {
  console(" => Error reading the value of " + std::string(key) + " in line " + std::to_string(in.line_number()) +
          " of the file " + in.name + "\n");
}

// The keywords of a control file (the first five letters, upper case); the
// title and the two name lines of a file the front end wrote are known too.
bool known_keyword(const std::string& key) {
  static constexpr std::string_view keys[] = {"KVEC ", "TRANS", "SCALE", "SPGR ", "EPSIL", "NFRDL", "CELL ",
                                              "WAVE ", "HKL_T", "WARN ", "POWDE", "DOMAI", "TWIN ", "TITLE",
                                              "INPFI", "OUTFI"};
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

}  // namespace

bool read_control_file(sorvane_job& job, line_reader& in) {
  std::string line;
  // Lines 2 and 3: a 6-character label, then the name.
  in.next(line);
  job.input_file = left_adjusted(from_column(line, 7));
  console(" => Name of the input file: " + std::string(job.input_file.trimmed()) + "\n");
  // At the end of the file next leaves the string as it was; without the clearing, a file of two
  // lines would give its input name as output code too.
  line.clear();
  in.next(line);
  job.output_code = left_adjusted(from_column(line, 7));
  console(" => Code of the output file: " + std::string(job.output_code.trimmed()) + "\n");

  // Only these fields and the count below return to their defaults here. Scale, cell, matrix, twin
  // and the rest keep what the job already held.
  job.kvec_given = false;
  job.change_index = 'n';
  job.kind = 1;
  job.warn = 0.25f;

  job.lines_passed_over = 0;
  while (in.next(line)) {
    if (line.size() > 132) line.resize(132);
    // Done before the key is cut out, so that a tab after CELL still gives the key "CELL ".
    std::replace(line.begin(), line.end(), '\t', ' ');
    if (!line.empty() && line[0] == '!') continue;
    // Records are blank-padded: "TWIN" alone is the keyword "TWIN ".
    const std::string key = u_case(padded(line, 5));
    const std::string_view l(line);
    // The key starts in column 1: an indented " WARN 0.3" gives " WARN" and is reported as
    // unknown. TITLE, INPFI and OUTFI pass this test but have no branch below, so they are skipped
    // silently.
    if (!known_keyword(key)) {
      // Blank lines and lines of no word pass; a word of no keyword (a
      // misspelt WARN would leave the default in force) is said.
      const std::string_view word = left_adjusted(l);
      if (!word.empty() && std::isalpha(static_cast<unsigned char>(word[0])) != 0) {
        console(" => Warning: " + unknown_keyword_text(in.name, in.line_number(), l) + "\n");
        ++job.lines_passed_over;
      }
      continue;
    }
    if (key == "KVEC ") {
      std::array<float, 3> k{};
      if (!reals(from_column(l, 6), k)) {
        console(" => Error reading the propagation vector\n");
        return false;
      }
      job.kvec[0] = vec3f{{k[0], k[1], k[2]}};
      job.kvec_given = true;
    } else if (key == "TRANS") {
      std::array<float, 9> t{};
      if (!reals(from_column(l, 7), t)) return bad_value("TRANSF", in), false;
      job.trans = mat3f::from_rows(t);
      job.trans_given = true;
      job.change_index = 'y';
    } else if (key == "SCALE") {
      std::array<float, 1> s{};
      if (!reals(from_column(l, 7), s)) return bad_value("SCALE", in), false;
      job.scale = s[0];
      job.scale_given = true;
    } else if (key == "SPGR ") {
      job.spg_symbol = left_adjusted(from_column(l, 6));
    } else if (key == "EPSIL") {
      std::array<float, 1> e{};
      if (!reals(from_column(l, 7), e)) return bad_value("EPSIL", in), false;
      job.epsil = e[0];
      job.epsil_given = true;
    } else if (key == "NFRDL") {
      job.friedel = false;
    } else if (key == "CELL ") {
      std::array<float, 6> c{};
      if (!reals(after_word(l), c)) return bad_value("CELL", in), false;
      set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, job.cell);
      // set_crystal_cell reports a failure through the global crys_error, which has to be looked
      // at before cell_given is set.
      if (crys_error) {
        console(" => " + std::string(trim_both(crys_error_message.view())) + " in line " +
                std::to_string(in.line_number()) + " of the file " + in.name + "\n");
        return false;
      }
      job.cell_given = true;
    } else if (key == "WAVE ") {
      std::array<float, 1> w{};
      if (!reals(after_word(l), w)) return bad_value("WAVE", in), false;
      job.lambda = w[0];
      job.lambda_given = true;
    } else if (key == "HKL_T") {
      std::array<int, 1> k{};
      // Reading starts behind the whole first word, so a longer spelling such as "HKL_TYPE 4"
      // gives 4 as well.
      if (read_list_ints(after_word(l), k) != list_status::ok) return bad_value("HKL_T", in), false;
      job.kind = k[0];
    } else if (key == "WARN ") {
      std::array<float, 1> w{};
      if (!reals(after_word(l), w)) return bad_value("WARN", in), false;
      job.warn = w[0];
    } else if (key == "POWDE") {
      job.powder = true;
    } else if (key == "DOMAI") {
      job.domain = true;
    } else if (key == "TWIN ") {
      job.twin = true;
      // A second TWIN block replaces the first instead of adding to it.
      job.law = twin_mod::twin_law{};
      if (!twin_mod::read_twinlaw(job.law, in)) {
        console(" => The TWIN block is not complete: the run stops\n");
        return false;
      }
      // Takes the wavelength known so far: with WAVE after the TWIN block, the law of a new job
      // gets 0.
      if (job.law.ub_given) job.law.lambda = job.lambda;
    }
  }
  return true;
}

bool load_control_file(sorvane_job& job, const std::string& file_name) {
  auto lines = read_text_lines(normal_path(file_name));
  if (!lines) {
    if (!unit_input_is_no_file(normal_path(file_name))) console(" => File: " + file_name + " not found!\n");
    return false;
  }
  line_reader in{std::move(*lines), 0, file_name};
  std::string title;
  // An empty file gives a blank title and blank names, and still counts as read.
  in.next(title);
  job.title = title;
  job.control_file = file_name;
  job.control_mode = true;
  return read_control_file(job, in);
}
