/*
 * Reads the nine kinds of reflection file into an observation_table, and sorts, re-indexes and
 * scales that table. read_reflections works in two passes: records are first taken as they stand
 * in the file, then a keep rule drops or rounds indices, the slot is computed and unusable
 * intensities and sigmas are replaced. sort_observations has to run before merging, since the
 * merge relies on rising slot. The columns of the table are parallel vectors of length n, so a row
 * must be moved in all of them together.
 */
#include "reduction/sorvane_observations.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numeric>

#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/paths.h"
#include "base/units.h"
#include "numerics/math_gen.h"
#include "reduction/sorvane_texts.h"
#include "reflections/reflections_utilities.h"

namespace {

void console(const std::string& s) { unit_write(unit_stdout, s); }

// order[i] names the old row that moves to row i, and must be as long as the column.
template <class T>
void permute(std::vector<T>& v, const std::vector<int>& order) {
  std::vector<T> w(v.size());
  for (std::size_t i = 0; i < order.size(); ++i) w[i] = v[static_cast<std::size_t>(order[i])];
  v.swap(w);
}

// Words of a line, between blanks and tabs.
int word_count(const std::string& line) {
  int n = 0;
  bool in_word = false;
  for (const char c : line) {
    const bool blank = c == ' ' || c == '\t' || c == '\r';
    if (!blank && !in_word) ++n;
    in_word = !blank;
  }
  return n;
}

// One record as a reader gives it, before the keep rules.
struct record {
  int numor = 0, arm = 0, code = 0;
  vec3f h{};
  float intensity = 0, sigma = 0, slot = 0, a1 = 0, a2 = 0, a3 = 0;
  float lambda = 0, tth = 0, absorption = 0, tbar = 0;
};

// Lists the float fields by hand: one added to record has to be added here, or its NaN would pass.
bool finite_record(const record& r) {
  const float v[] = {r.h[0], r.h[1],   r.h[2],      r.intensity, r.sigma, r.slot, r.a1,
                     r.a2,   r.a3,     r.lambda,    r.tth,       r.absorption, r.tbar};
  return std::all_of(std::begin(v), std::end(v), [](float x) { return std::isfinite(x); });
}

// True when every line not yet given is blank.
bool rest_blank(const line_reader& in) {
  for (std::size_t i = in.next_index; i < in.lines.size(); ++i)
    if (!trim_both(in.lines[i]).empty()) return false;
  return true;
}

bool starts_comment(const std::string& l) { return !l.empty() && (l[0] == '#' || l[0] == '!'); }

vec3f nearest(const vec3f& h) {
  return vec3f{{std::nearbyint(h[0]), std::nearbyint(h[1]), std::nearbyint(h[2])}};
}

}  // namespace

void observation_table::clear() { resize(0); }

// Discards the old rows even when the table grows, because assign overwrites each column. A new
// column has to be added here, to the copy that ends read_reflections and to sort_observations.
void observation_table::resize(int count) {
  n = count;
  const auto c = static_cast<std::size_t>(count);
  for (auto* v : {&numor, &arm, &code}) v->assign(c, 0);
  h.assign(c, vec3f{});
  for (auto* v : {&intensity, &sigma, &slot, &ang1, &ang2, &ang3, &lambda, &tth, &absorption, &tbar}) v->assign(c, 0.0f);
}

std::string kind_label(int kind) {
  return kind >= 0 && kind <= 8 ? std::string(sorvane_texts::kind_labels[static_cast<std::size_t>(kind)]) : std::string();
}

read_status read_reflections(sorvane_job& job, line_reader& in, observation_table& t) {
  // Empties the columns only. int_header, record_format and last_line keep their text, and kind 7
  // appends to int_header.
  t.clear();
  const int kind = job.kind;
  const bool needs_cell = kind == 0 || kind == 1 || kind == 7 || kind == 8;
  const bool needs_lambda = kind == 0 || kind == 1 || kind == 8;
  if (needs_cell && !job.cell_given) {
    console(" => UNIT CELL not GIVEN! Modify your input file.\n");
    return read_status::stop;
  }
  if (needs_lambda && !job.lambda_given) {
    console(" => WAVELENGTH not GIVEN! Modify your input file.\n");
    return read_status::stop;
  }
  if (kind < 0 || kind > 8) return read_status::ok;

  std::vector<record> recs;
  std::string line;
  auto next = [&](std::string& l) {
    if (!in.next(l)) return false;
    t.last_line = l;
    return true;
  };
  const bool kmode = job.kvec_given;

  // Headers of kinds 3 and 7.
  if (kind == 3) {
    // The first line is skipped, the second is the record format, the third the wavelength. A file
    // that ends among them gives an empty table; a third line that does not read leaves the job's
    // wavelength as it was.
    if (!next(line)) return read_status::ok;
    if (!next(line)) return read_status::ok;
    t.record_format = std::string(trim_both(std::string_view(line).substr(0, std::min<std::size_t>(132, line.size()))));
    if (!next(line)) return read_status::ok;
    std::array<float, 1> w{};
    if (read_list_reals(line, w) == list_status::ok) {
      job.lambda = w[0];
      job.lambda_given = true;
    }
  } else if (kind == 7) {
    if (kmode) job.real_indices = true;
    bool found = false;
    while (next(line)) {
      if (starts_comment(line)) {
        t.int_header += line + "\n";
        continue;
      }
      if (!line.empty() && line[0] == '(') {
        t.record_format = std::string(trim_right(std::string_view(line).substr(0, std::min<std::size_t>(50, line.size()))));
        t.int_header += line + "\n";
        found = true;
        break;
      }
      t.int_header += line + "\n";
    }
    if (!found) return read_status::ok;
    if (next(line)) t.int_header += line + "\n";
    if (kmode) {
      if (!next(line)) return read_status::ok;
      t.int_header += line + "\n";
      std::array<int, 1> m{};
      if (read_list_ints(line, m) != list_status::ok) return read_status::ok;
      // kvec has 8 places, place 0 being taken by the KVEC vector, so a larger count would write
      // past its end.
      if (m[0] > max_extra_kvectors) {
        console(" => More than 7 propagation vectors announced in the file " + in.name + " (line " +
                std::to_string(in.line_number()) + "): the run stops\n");
        return read_status::stop;
      }
      job.num_extra_k = std::max(m[0], 0);
      for (int i = 1; i <= job.num_extra_k; ++i) {
        if (!next(line)) return read_status::ok;
        t.int_header += line + "\n";
        std::array<float, 4> v{};
        // The line's first number is read but not used: the order of the lines numbers the
        // vectors.
        if (read_list_reals(line, v) != list_status::ok) return read_status::ok;
        job.kvec[static_cast<std::size_t>(i)] = vec3f{{v[1], v[2], v[3]}};
      }
    }
  }

  const line_source more = [&](std::string& l) { return next(l); };
  for (;;) {
    record r;
    if (!next(line)) break;
    // Kept now because a list-directed record may run on over several lines, and a message has to
    // name the first.
    const int record_line = in.line_number();
    bool ok = true;
    // With ok false, this flag parts a quiet end of the list from an unreadable record, which
    // stops the run.
    bool end_mark = false;  // the file's own end of the list (0 0 0, numor 0)
    int zeros = 0;          // the zeros an end mark of h k l (and arm) shows
    switch (kind) {
      case 0: {
        int h = 0, k = 0, l = 0;
        ok = read_fields(line, "(3I4,2F8.2)", h, k, l, r.intensity, r.sigma);
        if (ok && h == 0 && k == 0 && l == 0) ok = false, end_mark = true, zeros = 3;
        r.h = vec3f{{float(h), float(k), float(l)}};
        break;
      }
      case 1: {
        // Blank lines to the end of the file are no record.
        if (trim_both(line).empty() && rest_blank(in)) {
          ok = false, end_mark = true;
          break;
        }
        const ritem items[] = {r.h[0], r.h[1], r.h[2], r.intensity, r.sigma};
        ok = read_list(line, more, items) == list_status::ok;
        break;
      }
      case 2: {
        ok = read_fields(line, "(i6,3f7.3,2f10.2,3f8.2)", r.numor, r.h[0], r.h[1], r.h[2], r.intensity, r.sigma,
                         r.a1, r.a2, r.a3);
        break;
      }
      case 3: {
        int h = 0, k = 0, l = 0;
        ok = read_fields(line, t.record_format, h, k, l, r.intensity, r.sigma, r.code, r.slot, r.a1, r.a2, r.a3);
        r.h = vec3f{{float(h), float(k), float(l)}};
        break;
      }
      case 4: {
        int h = 0, k = 0, l = 0;
        ok = read_fields(line, "(i6,3i4,2f10.2,4f8.2)", r.numor, h, k, l, r.intensity, r.sigma, r.slot, r.a1, r.a2,
                         r.a3);
        if (ok && r.numor == 0) ok = false, end_mark = true;
        r.h = vec3f{{float(h), float(k), float(l)}};
        break;
      }
      case 5:
        ok = read_fields(line, "(i6,3f6.2,f8.0,f4.0,4f8.2)", r.numor, r.h[0], r.h[1], r.h[2], r.intensity, r.sigma,
                         r.slot, r.a1, r.a2, r.a3);
        break;
      case 6:
        ok = read_fields(line, "(i4,3f6.2,2f10.2,4f8.2)", r.numor, r.h[0], r.h[1], r.h[2], r.intensity, r.sigma,
                         r.slot, r.a1, r.a2, r.a3);
        break;
      case 7: {
        while (starts_comment(line)) {
          t.int_header += line + "\n";
          if (!next(line)) {
            ok = false, end_mark = true;
            break;
          }
        }
        if (!ok) break;
        int h = 0, k = 0, l = 0;
        if (kmode)
          ok = read_fields(line, t.record_format, h, k, l, r.arm, r.intensity, r.sigma, r.code, r.lambda, r.tth,
                           r.absorption, r.tbar);
        else
          ok = read_fields(line, t.record_format, h, k, l, r.intensity, r.sigma, r.code, r.lambda, r.tth, r.absorption,
                           r.tbar);
        // With propagation vectors the arm must be 0 too: 0 0 0 with arm 1 is a satellite of the
        // origin and a real record.
        if (ok && h == 0 && k == 0 && l == 0 && (!kmode || r.arm == 0)) ok = false, end_mark = true, zeros = kmode ? 4 : 3;
        // A record of an arm the header does not give is lost data: the run stops.
        if (ok && kmode && (r.arm < 0 || r.arm > job.num_extra_k)) {
          console(" => Propagation vector number " + std::to_string(r.arm) + " not given, line " +
                  std::to_string(in.line_number()) + " of the file " + in.name + ": the run stops\n");
          return read_status::stop;
        }
        r.h = vec3f{{float(h), float(k), float(l)}};
        break;
      }
      case 8: {
        float w1 = 0, w2 = 0, w3 = 0;
        ok = read_fields(line, "(i8,6f8.3,2f10.2)", r.numor, r.h[0], r.h[1], r.h[2], w1, w2, w3, r.intensity, r.sigma);
        r.a3 = w1;
        r.a1 = w2;
        r.a2 = w3;
        break;
      }
      default:
        ok = false;
    }
    // Blank fields read as 0: on a last line that the file's end cut short,
    // an end mark must show its zeros, else what is left of a record ("   0")
    // would end the list without a word.
    if (end_mark && zeros > 0 && in.cut_at_end && in.line_number() == static_cast<int>(in.lines.size()) &&
        word_count(line) < zeros)
      end_mark = false;
    if (!ok && end_mark) break;
    // A record on a last line that the file's end cut short is no record.
    if (ok && in.cut_at_end && in.line_number() == static_cast<int>(in.lines.size())) ok = false;
    // A record that does not read (a letter in a number, cut at the end of
    // the file) would leave the rest of the file unmerged: the run stops,
    // before any result file is written.
    if (!ok) {
      // Bytes no text holds are not put on the console; a line is quoted up
      // to a screen line (a file of one 2 GB line was quoted whole).
      if (first_binary_line({line}) != 0) {
        console(" => The file " + in.name + " is not a text file (line " + std::to_string(record_line) + ")\n");
        return read_status::stop;
      }
      const std::string_view quoted = trim_both(line);
      console(" => Unreadable record at line " + std::to_string(record_line) + " of " + in.name + ": " +
              std::string(quoted.substr(0, 80)) + (quoted.size() > 80 ? " ..." : "") + "\n");
      return read_status::stop;
    }
    // A value that is NaN or infinite would be merged into every statistic.
    if (!finite_record(r)) {
      console(" => A value that is not a number (NaN or infinite) in line " + std::to_string(in.line_number()) +
              " of the file " + in.name + ": the run stops\n");
      return read_status::stop;
    }
    // A kind 2 observation takes two lines; the second is consumed so that it is not read as a
    // record, and its content is not looked at.
    if (kind == 2) {
      std::string second;
      const bool had_second = next(second);
      if (!had_second) {
        // A last observation without its second line is kept; the reading ends.
        recs.push_back(r);
        break;
      }
    }
    recs.push_back(r);
    // Tested after the push, so 400000 records pass and the next one stops the run.
    if (static_cast<int>(recs.size()) > max_observations) {
      console(" => More than 400000 reflections in the file " + in.name + ": the run stops\n");
      return read_status::stop;
    }
  }

  // Keep rules, angle slot and fix-ups.
  std::vector<record> kept;
  kept.reserve(recs.size());
  const bool real_kind = kind == 1 || kind == 2 || kind == 5 || kind == 6 || kind == 8;
  for (record r : recs) {
    if (real_kind) {
      // Non-integral indices pass with a propagation vector (kind 8 excepted), or with a matrix
      // that may make them integral: doubling the first index turns (0.5, 0, 1) into (1, 0, 1).
      // Others are dropped with a message.
      if (!zbelongv(r.h)) {
        if (kmode && kind != 8) {
          job.real_indices = true;
        } else if (!job.trans_given) {
          console(ffmt("(A,3F8.3)", " => Removed reflection (non-integer): ", r.h[0], r.h[1], r.h[2]));
          continue;
        }
      } else if (!job.trans_given) {
        // Takes out the small deviation that zbelongv tolerates, but not ahead of a matrix, which
        // must work on the indices as read.
        r.h = nearest(r.h);
      }
    }
    // The arm number picks the vector to add: indices 1 0 0 with the vector (0, 0, 0.25) become
    // (1, 0, 0.25).
    if (kind == 7 && kmode) r.h = r.h + job.kvec[static_cast<std::size_t>(r.arm)];
    // The slot is that of the transformed indices while r.h stays untransformed. transform_indices
    // applies the matrix to the table later and leaves the slot alone.
    const vec3f th = job.trans_given ? job.trans * r.h : r.h;
    if (kind == 0 || kind == 1 || kind == 8 || (kind >= 2 && kind <= 6 && job.cell_given && job.lambda_given)) {
      const float s = hs_r(th, job.cell);
      // Two theta in degrees from sin(theta)/lambda: wavelength 1 and s = 0.25 give 2 * 14.48 =
      // 28.96. Kinds 2 to 6 need both cell and wavelength for this; without them kinds 3 to 6 keep
      // the slot of the file.
      r.slot = 2.0f * asind_sp(job.lambda * s);
    } else if (kind == 2) {
      r.slot = 0.0f;
    } else if (kind == 7) {
      // This is sin(theta)/lambda itself, since each record of kind 7 has its own wavelength.
      r.slot = hs_r(th, job.cell);
    }
    if (kind == 0 || kind == 1 || kind == 7) {
      // The intensity is raised first, so that a sigma derived from it is about 0.01 at least: -5
      // with sigma 0 becomes 0.0001 with sigma 0.01.
      if (r.intensity < 1.0e-4f) r.intensity = 1.0e-4f;
      if (r.sigma < 1.0e-5f) r.sigma = std::sqrt(std::fabs(r.intensity));
    } else if (r.sigma <= 0.0f) {
      // A zero sigma would give the observation all the weight of its group.
      r.sigma = std::max(std::sqrt(std::fabs(r.intensity)), 0.004f);
    }
    // Comes after the sigma rule for the other kinds, which uses the size of the intensity as
    // read: -9 with sigma 0 gives sigma 3, then intensity 0.001. The merge divides by sigma
    // squared and by the mean, so both must end above 0.
    if (r.intensity <= 0.0f) r.intensity = 0.001f;
    if (r.sigma <= 0.0f) r.sigma = 0.004f;
    kept.push_back(r);
  }
  t.resize(static_cast<int>(kept.size()));
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const record& r = kept[i];
    t.numor[i] = r.numor;
    t.arm[i] = r.arm;
    t.code[i] = r.code;
    t.h[i] = r.h;
    t.intensity[i] = r.intensity;
    t.sigma[i] = r.sigma;
    t.slot[i] = r.slot;
    t.ang1[i] = r.a1;
    t.ang2[i] = r.a2;
    t.ang3[i] = r.a3;
    t.lambda[i] = r.lambda;
    t.tth[i] = r.tth;
    t.absorption[i] = r.absorption;
    t.tbar[i] = r.tbar;
  }
  return read_status::ok;
}

void sort_observations(observation_table& t) {
  // Sorts row numbers, not rows, because the comparison reads t.slot: the columns may move only
  // once the order is complete. Being stable, the sort keeps file order among equal slots, so the
  // earliest observation heads its group.
  std::vector<int> order(static_cast<std::size_t>(t.n));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return t.slot[static_cast<std::size_t>(a)] < t.slot[static_cast<std::size_t>(b)]; });
  permute(t.numor, order);
  permute(t.arm, order);
  permute(t.code, order);
  permute(t.h, order);
  for (auto* v : {&t.intensity, &t.sigma, &t.slot, &t.ang1, &t.ang2, &t.ang3, &t.lambda, &t.tth, &t.absorption, &t.tbar})
    permute(*v, order);
}

void transform_indices(sorvane_job& job, observation_table& t) {
  // Works in place, so a second call applies the matrix again. The KVEC vector goes along so that
  // satellite indices less that vector still come out integral in the new axes.
  for (auto& h : t.h) h = job.trans * h;
  job.kvec[0] = job.trans * job.kvec[0];
}

void apply_scale(observation_table& t, float factor) {
  // One factor for both columns keeps intensity over sigma, and so the relative weights of the
  // merge, as they were.
  for (auto& v : t.intensity) v *= factor;
  for (auto& v : t.sigma) v *= factor;
}
