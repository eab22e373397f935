/*
 * Builds the text blocks of the listing and writes the .int reflection file from the merged
 * groups. The listing functions return finished strings, and the caller decides where they go;
 * write_int_file writes to the units it is given and returns the counts that closing_statistics
 * prints. A merged group supplies indices, mean and sigma, while angles and the other measured
 * columns come from the observation at its head, so the table must keep the order it had during
 * merging. A negative listing or reject unit suppresses what would go there.
 */
#include "reduction/sorvane_results.h"

#include <cmath>

#include "base/fortran_format.h"
#include "base/units.h"
#include "reduction/sorvane_texts.h"
#include "reduction/twin_mod.h"
#include "reflections/reflections_utilities.h"

namespace {

// Exactly as wide as dubious_mark (22 characters), so marked and unmarked records have the same
// length; a change to either text needs the other adapted.
const std::string no_mark(22, ' ');
const std::string dubious_mark = " <- Dubious reflection";
std::string mark(bool d) { return d ? dubious_mark : no_mark; }

std::string line(std::string_view s) { return std::string(s) + "\n"; }

}  // namespace

// Adds a text field for the mark at the end of the file's own layout: "(3I4,2F8.2)" becomes
// "(3I4,2F8.2,a)". The search runs from the right, so inner parentheses stay, and whatever follows
// the last one is dropped. A layout without ")" just gets the ending appended.
std::string kind7_output_format(const std::string& record_format) {
  std::string f(trim_right(record_format));
  const std::size_t p = f.rfind(')');
  if (p == std::string::npos) return f + ",a)";
  return f.substr(0, p) + ",a)";
}

// The range test guards the table lookup; a kind outside 0-8 yields just the empty line. For kind
// 7 the record format is joined to the second text, and the third line depends on whether a
// propagation vector was given.
std::string kind_description(const sorvane_job& job, const observation_table& t) {
  std::string s;
  if (job.kind >= 0 && job.kind <= 8) {
    const auto& d = sorvane_texts::kind_descriptions[static_cast<std::size_t>(job.kind)];
    if (job.kind == 7)
      s = line(d[0]) + line(std::string(d[1]) + t.record_format) + line(job.kvec_given ? d[2] : d[3]);
    else
      for (auto text : d) s += line(text);
  }
  return s + "\n";
}

std::string listing_head(const sorvane_job& job, const observation_table& t) {
  std::string s;
  s += line("       ===============================");
  s += line("       DATA REDUCTION PROGRAM: Sorvane");
  s += line("       ===============================");
  s += line("       Talvanor suite, data reduction of single-crystal reflection files");
  s += line("       ");
  s += line(job.control_mode ? " Control file: " + job.control_file : std::string(" Control file: interactive"));
  const std::string code(job.output_code.trimmed());
  s += line(" Input   file: " + std::string(job.input_file.trimmed()));
  s += line(" Output  file: " + code + ".out");
  s += line(" Reflex  file: " + code + ".int");
  s += line(" Reject  file: " + code + ".rej");
  s += "\n\n";
  s += kind_description(job, t);
  return s;
}

std::string treatment_header(const sorvane_job& job) {
  std::string s = "\n";
  s += line(job.trans_given || job.change_index == 'y' || job.change_index == 'Y'
                ? "    DETAILED TREATMENT OF REFLECTIONS USING TRANSFORMED INDICES AS GIVEN ABOVE"
                : "    DETAILED TREATMENT OF REFLECTIONS USING INDICES AS IN DATA COLLECTION");
  s += ffmt("(A)", std::string(80, '='));
  s += "\n";
  s += line(job.kvec_given ? "  No      hr      kr      lr    NEqv   Ini   Fin     <Inten>      Sigma      h   k   l   iv"
                             "       Numor    2Theta"
                           : "  No    h   k   l  NEqv   Ini   Fin     <Inten>       Sigma       Numor    2Theta");
  return s;
}

// Tests the variants in a fixed order and returns from the first that applies: powder, propagation
// vector, twin law, plain. A job with both a propagation vector and a twin law is therefore
// written as a propagation-vector file, and domain_rejected stays 0.
int_summary write_int_file(const sorvane_job& job, const observation_table& t, const merge_result& r, int u,
                           int listing_unit, int reject_unit) {
  int_summary sum;
  const bool k7 = job.kind == 7;
  const std::string title(job.title.view());
  const std::string fmt7 = kind7_output_format(t.record_format);
  // Title, format and wavelength lines open the file for kinds other than 7. For kind 7 the call
  // does nothing, because int_header takes their place.
  auto head_lines = [&](const char* format_line, const char* tail) {
    if (k7) return;
    unit_write(u, line(title));
    unit_write(u, line(format_line));
    unit_write(u, ffmt("(F9.5,A)", job.lambda, tail));
  };
  // head is an observation number counted from 1, while the columns count from 0: head 5 reads
  // element 4.
  auto sh = [&](const merged_group& g) { return static_cast<std::size_t>(g.head - 1); };
  if (k7) unit_write(u, t.int_header);

  if (job.powder) {
    if (!k7) {
      unit_write(u, line(title));
    }
    unit_write(u, line("Intensities to be read from Quorvel JBT=-3, IRF=2"));
    for (const auto& g : r.groups) {
      const int m = hkl_multi(g.H, job.group, job.friedel);
      // Turns the intensity into an amplitude, with sigma(F) = sigma / (2F) by error propagation:
      // mean 400 with sigma 8 gives F = 20 and 0.5 * 8 / 20 = 0.2.
      const float f = std::sqrt(g.mean);
      unit_write(u, ffmt("(3i4,i6,2f14.4)", g.H[0], g.H[1], g.H[2], m, f, 0.5f * g.sigma / f));
    }
    return sum;
  }
  if (job.kvec_given) {
    const bool domain = domain_averaging_applies(job);
    if (job.domain && !domain && listing_unit >= 0)
      unit_write(listing_unit, ffmt("(/,A,/,A)", " => The propagation vector is equivalent to -k: no domain averaging,",
                                    "    the reflections are written for every arm of the star"));
    head_lines("(3i4,i5,2F14.4,i5,4f8.2)", job.kind == 8 ? "   2   0" : "   0   0");
    if (!domain) {
      unit_write(u, ffmt("(I6,A)", job.gk.num_arms, "  ! Number of Propagation vectors (star_k)"));
      for (int j = 1; j <= job.gk.num_arms; ++j) {
        const vec3f& a = job.gk.arms[static_cast<std::size_t>(j - 1)];
        unit_write(u, ffmt("(I4,3F10.4)", j, a[0], a[1], a[2]));
      }
      for (const auto& g : r.groups) {
        const auto i = sh(g);
        if (k7)
          unit_write(u, ffmt(fmt7, g.H[0], g.H[1], g.H[2], g.arm, g.mean, g.sigma, t.code[i], t.lambda[i], t.tth[i],
                             t.absorption[i], t.tbar[i], mark(g.dubious)));
        else
          unit_write(u, ffmt("(3I4,I5,2F14.4,I5,4F8.2,A)", g.H[0], g.H[1], g.H[2], g.arm, g.mean, g.sigma, 1, t.slot[i],
                             t.ang1[i], t.ang2[i], t.ang3[i], mark(g.dubious)));
      }
      return sum;
    }
    const vec3f& k = job.gk.arms[0];
    unit_write(u, ffmt("(I6,A)", 2, "  ! Number of Propagation vectors (Domain averaged: only k,-k)"));
    unit_write(u, ffmt("(I4,3F10.4)", 1, k[0], k[1], k[2]));
    // Subtracting from 0 instead of negating keeps a zero component at +0; a plain minus would
    // give -0, which can print with a sign.
    unit_write(u, ffmt("(I4,3F10.4)", 2, 0.0f - k[0], 0.0f - k[1], 0.0f - k[2]));
    const auto sets = domain_average(job, t, r);
    // first_group counts from 1, like head. Intensity and sigma belong to the averaged set, but
    // the angles and the mark are taken from its first group alone.
    for (const auto& s : sets) {
      const merged_group& g = r.groups[static_cast<std::size_t>(s.first_group - 1)];
      const auto i = sh(g);
      if (k7)
        unit_write(u, ffmt(fmt7, s.H[0], s.H[1], s.H[2], s.arm, s.intensity, s.sigma, t.code[i], t.lambda[i], t.tth[i],
                           t.absorption[i], t.tbar[i], mark(g.dubious)));
      else
        unit_write(u, ffmt("(3I4,I5,2F14.4,I5,4F8.2,5X,F8.2,I5,A)", s.H[0], s.H[1], s.H[2], s.arm, s.intensity, s.sigma,
                           1, t.slot[i], t.ang1[i], t.ang2[i], t.ang3[i], s.r, s.count, mark(g.dubious)));
    }
    sum.domain_sets = static_cast<int>(sets.size());
    return sum;
  }
  // A twin job whose matrices are not ready passes this block and is written in the plain form.
  if (job.twin && job.law.matrices_ready) {
    head_lines(job.kind == 8 ? "(3i4,2f10.6,i5,f8.5,3f8.2,a)" : "(3i4,2F14.4,i5,4f8.2)", "   0   1");
    const std::string note = ffmt("(/,A)", " => Indices have been transformed according to TWIN commands ");
    if (listing_unit >= 0) unit_write(listing_unit, note);
    unit_write(unit_stdout, note);
    const space_group* dg = nullptr;
    static space_group domain_group;
    if (job.law.spg_given) {
      set_spacegroup(job.law.domain_spg.trimmed(), domain_group);
      dg = &domain_group;
    }
    double rejected_sum = 0;
    bool first_rejection = true;
    for (const auto& g : r.groups) {
      const auto i = sh(g);
      const std::array<float, 4> angles = {t.slot[i], t.ang1[i], t.ang2[i], t.ang3[i]};
      std::array<vec3f, twin_mod::max_domains> hd{};
      std::array<int, twin_mod::max_domains> ic{};
      // The observation's own indices t.h go in here, not the merged g.H. Of the codes returned in
      // ic, two are tested below: 1 for a contributing domain, -1 for a reflection forbidden in
      // the domain group.
      twin_mod::get_domain_contrib(job.law, t.h[i], hd, ic, &angles, dg);
      // f is the lowest-numbered contributing domain, or 0 if there is none. With codes 0, 1, 1 it
      // becomes 2: the loop further down writes domain 3 with intensity -1 and sigma 0, and domain
      // 2 follows last with the measured mean.
      int f = 0;
      for (int d = 1; d <= job.law.num_domains; ++d)
        if (ic[static_cast<std::size_t>(d - 1)] == 1) {
          f = d;
          break;
        }
      // The domain indices are real numbers that may miss an integer slightly; a bare cast would
      // cut 1.98 to 1, lround gives 2.
      auto near = [](float x) { return static_cast<int>(std::lround(x)); };
      if (f == 0) {
        ++sum.domain_rejected;
        rejected_sum += g.mean;
        if (reject_unit >= 0) {
          if (first_rejection)
            unit_write(reject_unit, ffmt("(/,A,/)", " => LIST OF REJECTED REFLECTIONS FOR DOMAIN CONTRIBUTION:"));
          first_rejection = false;
          unit_write(reject_unit, ffmt("(/,A,3F6.2,2F10.2,A)", " => Reflection:", t.h[i][0], t.h[i][1], t.h[i][2], g.mean,
                                       g.sigma, " has been rejected for the present TWIN LAW"));
          for (int d = 1; d <= job.law.num_domains; ++d) {
            const auto sd = static_cast<std::size_t>(d - 1);
            const std::string base =
                ffmt("(A,I3,A,3F6.2)", "                Domain:", d, "    -> ", hd[sd][0], hd[sd][1], hd[sd][2]);
            // base already ends with a line end, which is cut off so that the note stays on the
            // same line.
            if (ic[sd] == -1)
              unit_write(reject_unit, base.substr(0, base.size() - 1) + " Forbidden in " +
                                          std::string(job.law.domain_spg.trimmed()) + "\n");
            else
              unit_write(reject_unit, base);
          }
        }
        continue;
      }
      for (int d = job.law.num_domains; d >= f + 1; --d) {
        const auto sd = static_cast<std::size_t>(d - 1);
        if (ic[sd] == 1)
          unit_write(u, ffmt("(3i4,2f14.4,i5)", near(hd[sd][0]), near(hd[sd][1]), near(hd[sd][2]), -1.0f, 0.0f, d));
      }
      const auto sf = static_cast<std::size_t>(f - 1);
      unit_write(u, ffmt("(3I4,2F14.4,I5,4F8.2,A)", near(hd[sf][0]), near(hd[sf][1]), near(hd[sf][2]), g.mean, g.sigma,
                         f, angles[0], angles[1], angles[2], angles[3], mark(g.dubious)));
    }
    sum.domain_rejected_mean = sum.domain_rejected > 0 ? static_cast<float>(rejected_sum / sum.domain_rejected) : 0.0f;
    return sum;
  }
  // Plain.
  if (job.kind == 8)
    head_lines("(3i4,2f10.6,i5,f8.5,3f8.2,a)", "   2   0   0.9400   0.9400  0  0");
  else
    head_lines("(3i4,2F14.4,i5,4f8.2)", "   0   0");
  for (const auto& g : r.groups) {
    const auto i = sh(g);
    if (job.kind == 8) {
      // ang3 is passed before ang2, unlike the column order. sin2 is the squared sine of the angle
      // between z and its third axis: z = (0.6, 0, 0.8) has length 1 and gives 1 - 0.64 = 0.36. A
      // zero vector gives 0 instead of a division by zero.
      const vec3f z = twin_mod::z1frnb(job.lambda, t.ang1[i], t.ang3[i], t.ang2[i]);
      const float len = std::sqrt(z[0] * z[0] + z[1] * z[1] + z[2] * z[2]);
      const float sin2 = len > 0 ? 1.0f - (z[2] / len) * (z[2] / len) : 0.0f;
      unit_write(u, ffmt("(3i4,2f10.6,i5,f8.5,3f8.2,a)", g.H[0], g.H[1], g.H[2], g.mean, g.sigma, 1, sin2, 0.0f, 0.0f,
                         0.0f, mark(g.dubious)));
    } else if (k7) {
      unit_write(u, ffmt(fmt7, g.H[0], g.H[1], g.H[2], g.mean, g.sigma, t.code[i], t.lambda[i], t.tth[i],
                         t.absorption[i], t.tbar[i], mark(g.dubious)));
    } else {
      unit_write(u, ffmt("(3i4,2f14.4,i5,4f8.2,a)", g.H[0], g.H[1], g.H[2], g.mean, g.sigma, 1, t.slot[i], t.ang1[i],
                         t.ang2[i], t.ang3[i], mark(g.dubious)));
    }
  }
  return sum;
}

std::string closing_statistics(const sorvane_job& job, const observation_table& t, const merge_result& r,
                               const int_summary& s) {
  std::string o = "\n";
  o += ffmt("(A,I6)", " => Number of reflections read               : ", t.n);
  o += ffmt("(A,I6)", " => Number of valid independent   reflections: ", static_cast<int>(r.groups.size()));
  o += ffmt("(A,I6)", " => Number of obs. with equival.  reflections: ", r.n_with_equivalents);
  o += ffmt("(A,I6)", " => Number of rejected (absences) reflections: ", static_cast<int>(r.rejected.size()));
  o += ffmt("(A,F6.2)", " => R-internal for equivalent reflections (%): ", r.r_internal);
  o += ffmt("(A,F6.2)", " => R-weighted for equivalent reflections (%): ", r.r_weighted);
  o += ffmt("(A,F6.2)", " => Average sigma for equivalent reflections : ", r.average_sigma);
  // Depends on job.twin alone, so these two lines also appear, with zeros, when write_int_file
  // took another branch.
  if (job.twin) {
    o += ffmt("(A,I6)", " => Number of domain rejected reflections    : ", s.domain_rejected);
    o += ffmt("(A,F9.2)", " => Average intensity of domain rejected ref.: ", s.domain_rejected_mean);
  }
  return o;
}
