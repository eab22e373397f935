/*
 * Runs one data reduction, from a control file or console answers to three result files. Both ways
 * of input fill the same job, which then passes through reading, sorting, scaling, index
 * transformation, space group, merging and output. The order matters: sorting fixes the positions
 * that merged groups refer to, and the star needs the transformed propagation vector and the space
 * group. The result files are opened once the data are read and replace the old ones in one
 * commit, so a run stopped earlier leaves those in place. Status 0 is success, 1 a stopped run, 2
 * a finished run with input lines passed over.
 */
#include "reduction/sorvane_run.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "base/fortran_format.h"
#include "base/run_files.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reduction/data_param.h"
#include "reduction/sorvane_job.h"
#include "reduction/sorvane_merge.h"
#include "reduction/sorvane_observations.h"
#include "reduction/sorvane_results.h"
#include "text/io_messages.h"

namespace {

void console(const std::string& s) { unit_write(unit_stdout, s); }

// The prompts have no line end, so the output is flushed before waiting. End of input returns an
// empty string, which callers cannot tell from a blank answer.
std::string ask(const std::string& prompt) {
  console(prompt);
  unit_flush(unit_stdout);
  std::string line;
  if (!unit_read_line(unit_stdin, line)) return std::string();
  return line;
}

// Skips blanks but not tabs. The result points into the argument, so text from a temporary such as
// ask(...) has to be used up within the same statement.
std::string_view left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.substr(i);
}

// The three result files, written under temporary names and renamed over the
// old results together when the run has finished (all or none).
struct result_files {
  std::string names[3];
  // -1 means that no unit is held; discard relies on it so that a unit is not closed twice.
  int units[3] = {-1, -1, -1};

  bool open(const std::string& code) {
    static const char* const ext[3] = {".out", ".int", ".rej"};
    for (int f = 0; f < 3; ++f) {
      names[f] = normal_path(code + ext[f]);
      units[f] = unit_find_free(20);
      if (units[f] < 0 || !unit_open_staged(units[f], names[f])) {
        // The file in the way: the result, or its temporary when that is what cannot be made.
        console(" => The file " + unit_failure().path + " cannot be written: " + unit_failure().reason + "\n");
        // The slot is cleared first because its file was not opened; discard then closes just the
        // files opened in earlier rounds.
        units[f] = -1;
        discard();
        return false;
      }
    }
    return true;
  }
  void discard() {
    for (int& u : units)
      if (u >= 0) {
        unit_close(u);
        u = -1;
      }
  }
  bool commit() {
    const bool ok = unit_commit_set({units[0], units[1], units[2]});
    // The slots are cleared whether or not the commit succeeded, so the destructor closes nothing
    // afterwards.
    for (int& u : units) u = -1;
    return ok;
  }
  // Covers the early returns after open: a run stopped by a wrong matrix or space group needs no
  // cleanup code of its own.
  ~result_files() { discard(); }
};

int stop() { return 1; }

// True when the file's last byte is no line end and its last line is shorter
// than the one before it: the file was cut inside its last record.
bool file_cut_at_end(const std::string& path, const std::vector<std::string>& lines) {
  if (lines.size() < 2) return false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  // Stays EOF when the seek fails, as in an empty file, and the answer is then false.
  int last = EOF;
  if (std::fseek(f, -1, SEEK_END) == 0) last = std::fgetc(f);
  std::fclose(f);
  if (last == '\n' || last == EOF) return false;
  // Trailing blanks and carriage returns do not count, so padding does not affect the comparison.
  // After a line of 28 characters, an unended last line of 20 is taken as cut; one of 28 lacks
  // just its line end.
  auto length = [](const std::string& l) {
    std::size_t n = l.size();
    while (n > 0 && (l[n - 1] == ' ' || l[n - 1] == '\r')) --n;
    return n;
  };
  return length(lines.back()) < length(lines[lines.size() - 2]);
}

}  // namespace

int sorvane_run(const std::string& argument) {
  auto job_owner = std::make_unique<sorvane_job>();
  sorvane_job& job = *job_owner;
  // Step 1.
  std::string word(left_adjusted(argument));
  // Only the first word counts: "run1 old" opens run1.red. An empty word selects the interactive
  // mode.
  if (const std::size_t b = word.find(' '); b != std::string::npos) word.resize(b);
  line_reader control;
  if (!word.empty()) {
    const std::string name = word + ".red";
    auto lines = read_text_lines(normal_path(name));
    if (!lines) {
      if (!unit_input_is_no_file(normal_path(name))) console(" => File: " + name + " not found!\n");
      return stop();
    }
    // Bytes that no text holds: a binary file given as the control file.
    for (std::size_t i = 0; i < lines->size(); ++i)
      if (std::any_of((*lines)[i].begin(), (*lines)[i].end(), [](char c) {
            // char may be signed: without the cast a byte above 127, as in accented letters, would
            // be negative and pass as a control character.
            const auto u = static_cast<unsigned char>(c);
            return (u < 32 && c != '\t' && c != '\r') || u == 127;
          })) {
        console(" => The control file " + name + " is not a text file (line " + std::to_string(i + 1) + ")\n");
        return stop();
      }
    // A last line without its line end may be a file cut inside it (its
    // last value cut into another): read, and said.
    if (!lines->empty() && !file_ends_with_line_end(normal_path(name)))
      console(" => Warning: " + unended_last_line(name, lines->size()) + "\n");
    // The lines are moved into the reader here, so the checks that use them have to come before.
    // The first line is taken as the title, and read_control_file gets the reader after that.
    control = line_reader{std::move(*lines), 0, name};
    std::string title;
    control.next(title);
    job.title = title;
    job.control_file = name;
    job.control_mode = true;
  } else {
    job.title = " Data reduction on the file:";
  }
  // Step 2.
  console(ffmt("(A)", "       ===============================") + ffmt("(A)", "       DATA REDUCTION PROGRAM: Sorvane") +
          ffmt("(A)", "       ===============================") +
          ffmt("(A)", "       Talvanor suite, data reduction of single-crystal reflection files") +
          ffmt("(A)", "       "));
  // Step 3.
  if (job.control_mode) {
    if (!read_control_file(job, control)) return stop();
  } else {
    job.input_file = left_adjusted(ask(" => Give the name of the input file: "));
    job.output_code = left_adjusted(ask(" => Give the code of the output file (xx for xx.out,xx.int): "));
    const std::string k = std::string(left_adjusted(ask(" => Is there a propagation vector?:")));
    if (!k.empty() && (k[0] == 'y' || k[0] == 'Y')) {
      std::array<float, 3> v{};
      if (read_list_reals(ask(" => Give the propagation vector: "), v) != list_status::ok) {
        console(" => Error reading the propagation vector\n");
        return stop();
      }
      job.kvec[0] = vec3f{{v[0], v[1], v[2]}};
      job.kvec_given = true;
    }
    const std::string c = std::string(left_adjusted(ask(" => Do you want to change the indexation?:")));
    // An empty answer has no first character to take, so it counts as no.
    job.change_index = c.empty() ? 'n' : c[0];
    std::array<int, 1> kind{};
    if (read_list_ints(ask(" => Raw data (hkl F2 sigma - 1) or angles also given ( hkl F2 sigma twotheta, .. -2): "),
                       kind) != list_status::ok) {
      console(" => Error reading the kind of reflection file\n");
      return stop();
    }
    job.kind = kind[0];
  }
  // Step 4.
  if (job.epsil_given) {
    set_epsg(job.epsil);
    console(ffmt("(A,F8.4)", " => Epsilon for integer/real comparisons set to: ", job.epsil));
  } else {
    set_epsg(0.01f);
    console(ffmt("(A,F8.4)", " => Default value of Epsilon for integer/real comparisons : ", 0.01f));
  }
  // Step 5.
  const std::string input(job.input_file.trimmed());
  if (input.empty()) {
    console(job.control_mode ? " => The control file " + job.control_file + " names no reflection file (INPFIL)\n"
                             : std::string(" => No reflection file was given\n"));
    return stop();
  }
  auto refl_lines = read_text_lines(normal_path(input));
  if (!refl_lines) {
    if (!unit_input_is_no_file(normal_path(input))) console(" => File: " + input + " not found!\n");
    return stop();
  }
  // Step 6.
  if (!job.scale_given) job.scale = 1.0f;
  // Step 8 (the result files are created only once the data are known to be good).
  observation_table t;
  line_reader in{std::move(*refl_lines), 0, input};
  // Works on in.lines because refl_lines was moved from just above.
  in.cut_at_end = file_cut_at_end(normal_path(input), in.lines);
  if (read_reflections(job, in, t) != read_status::ok) return stop();
  console(ffmt("(A,I6)", " => Total number of reflections read: ", t.n));
  if (t.n <= 2) {
    console(" => The number of reflections is TOO LOW! ... there is a problem!\n");
    console(" => Last read line: " + t.last_line + "\n");
    return stop();
  }
  result_files files;
  if (!files.open(std::string(job.output_code.trimmed()))) return stop();
  const int out = files.units[0], intu = files.units[1], rej = files.units[2];
  // Step 9.
  sort_observations(t);
  console(" => Reflections ordered by ascending two-theta O.K.!\n");
  // Step 10.
  unit_write(out, listing_head(job, t));
  unit_write(out, ffmt("(A,I6)", " => Number of reflections read: ", t.n));
  // Runs in any case, since the scale was set to 1 when none was given; the listing mentions just
  // a given factor.
  apply_scale(t, job.scale);
  if (job.scale_given)
    unit_write(out, ffmt("(A,F8.4,A)", " => A scale factor ", job.scale, " has been applied to intensities and sigmas "));
  // Step 11.
  if (job.real_indices) {
    const std::string l = " => hkl indices will be treated as real numbers \n";
    console(l);
    unit_write(out, l);
  }
  if (job.kvec_given)
    unit_write(out, ffmt("(A,3F8.4)", " => Input propagation vector: ", job.kvec[0][0], job.kvec[0][1], job.kvec[0][2]));
  // Step 12.
  if (job.change_index == 'y' || job.change_index == 'Y') {
    if (!job.control_mode) {
      std::array<float, 9> m{};
      if (read_list_reals(ask(" => Give the transformation matrix (by rows):"), m) != list_status::ok) {
        console(" => Error reading the transformation matrix\n");
        return stop();
      }
      job.trans = mat3f::from_rows(m);
      job.trans_given = true;
    }
    unit_write(out, ffmt("(A)", " => Input indices trasformed with matrix: "));
    const mat3f& T = job.trans;
    unit_write(out, ffmt("(A,3F7.2,A)", "         (Hnew)     (", T(1, 1), T(1, 2), T(1, 3), " )   (Hold)"));
    unit_write(out, ffmt("(A,3F7.2,A)", "         (Knew)  =  (", T(2, 1), T(2, 2), T(2, 3), " )   (Kold)"));
    unit_write(out, ffmt("(A,3F7.2,A)", "         (Lnew)     (", T(3, 1), T(3, 2), T(3, 3), " )   (Lold)"));
    // Changes job.kvec[0] as well as the observations, so it must come before k_star, which builds
    // the star from that vector.
    transform_indices(job, t);
    if (job.kvec_given)
      unit_write(out, ffmt("(A,3F8.4)", " => Transformed propagation vector: ", job.kvec[0][0], job.kvec[0][1],
                           job.kvec[0][2]));
  }
  // Step 13.
  if (!job.control_mode)
    job.spg_symbol = left_adjusted(ask(" => Give the symbol (H-M,Hall,number) of the space group: "));
  unit_write(out, ffmt("(/,A)", " => Input Space Group Symbol: " + std::string(job.spg_symbol.trimmed())));
  if (job.control_mode && job.spg_symbol.trimmed().empty()) {
    console(" => " + data_param::no_group_text(job.control_file) + "\n");
    return stop();
  }
  set_spacegroup(job.spg_symbol.trimmed(), job.group);
  // The call above hands back no status that is tested, so a group without operators is the sign
  // that the symbol could not be used.
  if (job.group.num_ops < 1) {
    console(" => The space group " + std::string(job.spg_symbol.trimmed()) + " cannot be built\n");
    return stop();
  }
  write_spacegroup(job.group, out);
  if (job.cell_given) write_crystal_cell(job.cell, out);
  if (job.twin) {
    // write_int_file depends on this call having been made, so it is more than listing output. It
    // can also refuse the run, and it gets a null pointer when no cell was given.
    if (!twin_mod::write_twinlaw(job.law, out, job.cell_given ? &job.cell : nullptr)) return stop();
    if (job.law.spg_given) {
      space_group dg;
      set_spacegroup(job.law.domain_spg.trimmed(), dg);
      unit_write(out, ffmt("(/,A)", "     SPACE GROUP FOR DOMAINS OF A TWINNED CRYSTAL: USED FOR SYSTEMATIC ABSENCES"));
      unit_write(out, ffmt("(A)", std::string(80, '=')));
      write_spacegroup(dg, out);
    }
  }
  // Step 14.
  if (!job.control_mode && job.group.centric_code == 1) {
    const std::string a(left_adjusted(ask(" => Non-centrosymmetric group, is the Friedel law obeyed? (y/n): ")));
    if (!a.empty() && (a[0] == 'n' || a[0] == 'N')) job.friedel = false;
  }
  // Step 15.
  if (job.kvec_given) {
    k_star(job.kvec[0], job.group, job.gk);
    write_group_k(job.gk, out);
  }
  // Steps 16 and 17.
  unit_write(out, treatment_header(job));
  merge_result r;
  // Merging fills r and writes its group lines under the header just written; merge_statistics
  // then works from r, so the two calls cannot be swapped.
  merge_reflections(job, t, r, out, rej);
  merge_statistics(t, r);
  // Step 18.
  const int_summary s = write_int_file(job, t, r, intu, out, rej);
  // -1 means that no averaging took place, while 0 would be a real count.
  if (s.domain_sets >= 0)
    console(ffmt("(A,I6)", " => Number of domain-averaged reflections    : ", s.domain_sets));
  // Step 19.
  const std::string stats = closing_statistics(job, t, r, s);
  unit_write(out, stats);
  console(stats);
  // The statistics are already on the console at this point, so a failed commit has to be reported
  // separately and ends with status 1.
  if (!files.commit()) {
    console(" => The file " + unit_failure().path + " cannot be written: " + unit_failure().reason + "\n");
    console(" => The results of earlier runs are kept\n");
    return stop();
  }
  // Committed: an interrupt from here on (a closed pipe, Ctrl-C at the
  // prompt) changes neither the status nor the message.
  const int status = job.lines_passed_over > 0 ? 2 : 0;
  unit_run_ended(status);
  if (job.lines_passed_over > 0)
    console(ffmt("(A,I3,A)", " => ", job.lines_passed_over, " line(s) of the input passed over: see the warnings above"));
  // Step 20.
  const std::string code(job.output_code.trimmed());
  console(" => Program finished O.K.!, look in output files!\n");
  console("           Output  file: " + code + ".out\n");
  console("           Reflex  file: " + code + ".int\n");
  console("           Reject  file: " + code + ".rej\n");
  console("\n");
  console("  => Press <cr> to finish ....");
  unit_flush(unit_stdout);
  std::string line;
  unit_read_line(unit_stdin, line);
  return status;
}
