// treod: the evaluation and final refinement of one candidate.
#include <algorithm>
#include <cmath>

#include "base/fortran_format.h"
#include "base/paths.h"
#include "indexing/trial/plinnar_driver.h"
#include "indexing/trial/plinnar_eval.h"
#include "indexing/trial/plinnar_reduction.h"
#include "indexing/trial/plinnar_trials.h"

namespace plinnar {

namespace {

constexpr unsigned files = to_out | to_cnd;
constexpr unsigned files_info = to_out | to_cnd | to_info;

// Largest x >= 0 with coefficient x² <= limit, and the first x >= 1 beyond it.
int largest_index(float coefficient, float limit) {
  // Ends only for a positive coefficient, which treod checks beforehand. With 0.01 and a limit of
  // 0.2, x = 4 gives 0.16 and x = 5 gives 0.25, so the result is 4; first_beyond returns 5 for the
  // same input.
  int x = 1;
  while (coefficient * static_cast<float>(x * x) <= limit) ++x;
  return x - 1;
}
int first_beyond(float coefficient, float limit) {
  int x = 1;
  while (!(coefficient * static_cast<float>(x * x) > limit)) ++x;
  return x;
}

// Copies all six terms. pw55 zeroes the right-hand side first, so the terms that the stage does
// not refine become 0.
void set_from_solution(quad_form& f, const float* x) {
  f.A = x[1], f.B = x[2], f.C = x[3], f.hl = x[4], f.hk = x[5], f.kl = x[6];
}

}  // namespace

// Works in two nested loops. The inner one lists the lines of the form and refines it, then makes
// a last pass that lists calculated values; the outer one prints, judges and may start over. A
// restart happens when an orthorhombic form shows a higher symmetry, and once more after the first
// acceptance, with the full line list. final_mode is both the number of cycles to run and the
// switch between the two kinds of pass: 0 means list and judge without refining.
void treod(plinnar_run& run, cell_result* reported) {
  auto& ts = run.ts;
  auto& rm = run.rm;
  auto& tp = run.tp;
  auto& io = run.io;
  auto& dd = run.dd;
  quad_form& f = ts.trial_form;

  // Stands for every exit except those through advice, which sets 2.
  ts.final_action = 1;
  int cnd_listing = 0, out_listing = 0, ortho_accepted = 0, lines_restored = 0;
  const int n_entry = ts.n_lines;
  // A cross term within the tolerance D1 cannot be told from 0, so the cell goes on as
  // orthorhombic and gets the symmetry tests of stage 3 as well.
  if (ts.stage == 5 && std::fabs(f.hl) <= ts.D1) {
    f.hl = 0;
    ts.stage = 3;
  }
  cell_result cr;
  float saved_obs[max_lines + 1] = {};
  std::string saved_labels[max_lines + 1];
  line_list list;
  int merit_m = 0, n_unindexed_test = 0;

  // The rejection of step 9.2 (also for a candidate whose index limits cannot
  // be found): the reduced line list put back; an orthorhombic cell accepted
  // before its higher-symmetry re-run still gets the advice.
  auto restore_lines = [&] {
    // Has an effect only after the full line list was loaded; before that saved_obs is empty and
    // copying it would wipe the lines.
    if (lines_restored == 1) {
      ts.n_lines = n_entry;
      for (int i = 1; i <= max_lines; ++i) ts.sin2_obs[i] = saved_obs[i], dd.line_label[i] = saved_labels[i];
    }
  };
  auto advice = [&] {
    ts.final_action = 2;
    const char* layout =
        n_unindexed_test != 0
            ? "(/,' AS A TEST YOU MAY DECREASE THE PARAMETER NIX ',/,' (UNLESS IT IS ALREADY 0) ',/,"
              "' OR INCREASE THE PARAMETER MERIT ABOVE ',I5,/,'....OR PERHAPS THIS WAS THE BEST SOLUTION...')"
            : "(/,' IF YOU WANT TO LOOK FOR A BETTER SOLUTION YOU ',/,"
              "' MAY TRY TO INCREASE THE PARAMETER MERIT ABOVE ',I5,/,'....OR PERHAPS THIS WAS THE BEST SOLUTION...')";
    emit(io, files_info, ffmt(layout, merit_m));
    tp.solution_reported = 1;
    if (reported) *reported = cr;
  };

  while (true) {  // restart point R
    if (out_listing == 1) emit(io, to_out, ffmt("(/,/,' CYCLE RESULTS',/,/)"));
    if (cnd_listing == 1) emit(io, to_cnd | to_info, ffmt("(/,/,' CYCLE RESULTS',/,/)"));
    int cycles_left = ts.final_mode;
    // A re-run reports only what it refines itself.
    cr = cell_result{};

    // Index limits: every coefficient that bounds an index must be positive.
    const float q_limit = ts.sin2_obs[ts.n_lines] + 2 * ts.D2;
    const bool three = ts.stage == 3 || ts.stage == 5 || ts.stage == 6;
    const bool two = ts.stage == 2 || ts.stage == 4;
    // Without this check the index searches below would not end for a zero or negative
    // coefficient. The negated comparison stops a NaN as well.
    if (!(f.A > 0) || ((two || three) && !(f.B > 0)) || (three && !(f.C > 0))) {
      restore_lines();
      if (ortho_accepted == 1) advice();
      return;
    }
    const int h_max = largest_index(f.A, q_limit);
    // In the cubic, tetragonal and hexagonal cases h and k share the coefficient A and therefore
    // the limit.
    int k_max = h_max, l_max = h_max;
    if (two) l_max = first_beyond(f.B, q_limit);
    else if (three) k_max = largest_index(f.B, q_limit), l_max = first_beyond(f.C, q_limit);
    ts.hkl_max[1] = h_max, ts.hkl_max[2] = k_max, ts.hkl_max[3] = l_max;
    // A 0 tells p56w that the range has too few observed lines to exist.
    const float q30 = ts.n_lines >= 30 ? ts.sin2_obs[30] : 0.0f;
    const float q20 = ts.n_lines >= 20 ? ts.sin2_obs[20] : 0.0f;
    float matrix[36] = {}, rhs[7] = {};

    int n_listed = 0, n_calc20 = 0, n_calc30 = 0, n_calc_all = 0;
    float q_last = 0;
    while (true) {  // cycle start C
      n_listed = 0;
      n_calc20 = n_calc30 = n_calc_all = 0;
      q_last = ts.sin2_obs[ts.n_lines];
      list = line_list{};
      int h = 0, k = 0, l = 0, more = 1;
      float qc = 0;
      while (true) {
        pw50(f, ts.stage, h_max, k_max, l_max, h, k, l, qc, more);
        ts.line_found = more;
        if (!more) break;
        // The limits form a box, so many triples inside it still lie beyond q_limit, and a later
        // one can fall back below it; hence continue and not break.
        if (qc > q_limit) continue;
        float qo = 0;
        int found = 0;
        pw51(qc, ts.sin2_obs, ts.n_lines, ts.SSQTL, ts.D1, ts.D2, qo, found);
        ts.line_found = found;
        // Only lines up to the last observed one count towards the N of the figures of merit. pw80
        // has to run before pw53, or the triple would find its own entry and never be counted.
        if (qc <= q_last) {
          int same = 0;
          pw80(qc, list, n_listed, h, k, l, ts.stage, same);
          if (!same) {
            n_calc_all += 1;
            if (qc <= q30) n_calc30 += 1;
            if (qc <= q20) n_calc20 += 1;
          }
        }
        if (!found) continue;
        // A full list takes no more entries; the possible lines are still counted.
        if (n_listed >= max_listed) continue;
        // Refinement passes enter the observed value, which pw55 and pw71 need as the target of
        // the fit; the last pass enters the calculated one for the listing. pw53 negates this
        // copy, so qc and qo stay intact.
        float v = ts.final_mode == 0 ? qc : qo;
        pw53(v, list, n_listed, h, k, l, ts.stage);
        if (v < 0) n_listed += 1;
      }
      if (ts.final_mode == 0) break;  // to the final evaluation

      if (cycles_left > 0) {
        cycles_left -= 1;
        int n_eq = 0;
        pw55(list, n_listed, ts.stage, matrix, rhs, n_eq);
        // Too few equations: the form stays as it is, and the next pass lists it. cr.n_single is
        // still 0 and later selects the block for an unrefined cell.
        if (n_eq == 0) {
          const std::string w = ffmt(
              "(' NUMBER OF EQ LESS THAN NUMBER OF PARAMETERS ',/,' MAY INDICATE A HIGHER SYMMETRY ',/,"
              "' TWO ALMOST IDENTICAL PARAMETERS ? ',/)");
          emit(io, files, w);
          emit(io, to_info,
               " NUMBER OF EQ LESS THAN NUMBER OF PARAMETERS \n MAY INDICATE A HIGHER SYMMETRY \n"
               " TWO ALMOST IDENTICAL PARAMETERS ? \n");
          ts.final_mode = 0;
          continue;
        }
        const int n_par = n_parameters(ts.stage);
        int ok = 0;
        solve_normal_equations(matrix, n_par, rhs, ok);
        // A system that stays singular ends the refinement like a diverging step.
        if (!ok || std::fabs(f.A - rhs[1]) > 0.001f || std::fabs(f.B - rhs[2]) > 0.001f) {
          ts.final_mode = 0;
          continue;
        }
        set_from_solution(f, rhs);
        const std::string line = ffmt("(6F10.6)", f.A, f.B, f.C, f.hl, f.hk, f.kl);
        if (out_listing == 1) emit(io, to_out, line);
        if (cnd_listing == 1) emit(io, to_cnd | to_info, line);
        // The next pass matches the lines anew with the changed form, so the indexing may shift
        // from cycle to cycle.
        continue;
      }
      // The refinement is complete: the cell and its deviations.
      pw71(list, ts.stage, n_listed, f, cr.sum_sq, cr.n_single);
      // Sends the inner loop through one more pass, which lists calculated values and then leaves.
      ts.final_mode = 0;
      int ok = 0;
      pw83(f, ts.WAVE, ts.stage, cr.a, cr.b, cr.c, cr.alpha, cr.beta, cr.gamma, ts.CEM, ts.VOL, ok, cr.volume);
      if (ts.stage == 6 && !ok) return;
      float J[36] = {};
      // Must come before pw52, which turns the angles in cr from radians to degrees.
      if (ts.stage == 6) pw61(cr.a, cr.b, cr.c, cr.alpha, cr.beta, cr.gamma, J);
      else pw62(cr.a, cr.b, cr.c, cr.beta, J, ts.stage);
      pw52(n_parameters(ts.stage), cr.n_single, ts.stage, cr.sum_sq, ts.WAVE, matrix, J, cr.a, cr.b, cr.c, cr.alpha,
           cr.beta, cr.gamma, cr.sig_a, cr.sig_b, cr.sig_c, cr.sig_alpha, cr.sig_beta, cr.sig_gamma, cr.volume);
      // The printed triclinic cell from the refined form at full precision;
      // its deviations from the derivatives at that cell.
      double exact[7];
      if (ts.stage == 6 && triclinic_cell_exact(f, ts.WAVE, exact)) {
        const double rad = 3.14159265358979323846 / 180.0;
        pw61(static_cast<float>(exact[0]), static_cast<float>(exact[1]), static_cast<float>(exact[2]),
             static_cast<float>(exact[3] * rad), static_cast<float>(exact[4] * rad), static_cast<float>(exact[5] * rad), J);
        // Throwaway arguments: this call is made for the deviations alone, and pw52 would
        // otherwise overwrite the cell in cr. The inverse matrix and the residual sum are the same
        // as in the first call.
        float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, v = 0;
        pw52(6, cr.n_single, 6, cr.sum_sq, ts.WAVE, matrix, J, a, b, c, al, be, ga, cr.sig_a, cr.sig_b, cr.sig_c,
             cr.sig_alpha, cr.sig_beta, cr.sig_gamma, v);
        cr.a = static_cast<float>(exact[0]), cr.b = static_cast<float>(exact[1]), cr.c = static_cast<float>(exact[2]);
        cr.alpha = static_cast<float>(exact[3]), cr.beta = static_cast<float>(exact[4]);
        cr.gamma = static_cast<float>(exact[5]), cr.volume = static_cast<float>(exact[6]);
      }
    }

    // Final evaluation.
    int print_again = 0;
    // No refinement was completed in this run, so the cell is worked out directly from the form
    // and printed without deviations.
    if (cr.n_single == 0) {
      int ok = 0;
      float a = 0, b = 0, c = 0, al = 0, be = 0, ga = 0, v = 0;
      pw83(f, ts.WAVE, ts.stage, a, b, c, al, be, ga, ts.CEM, ts.VOL, ok, v);
      constexpr float right = 1.5707964f;
      switch (ts.stage) {
        // pw83 sets only the free parameters of each system; equal edges and fixed angles are
        // filled in here so that one volume formula serves them.
        case 1: b = c = a; al = be = ga = right; break;
        case 2: b = a; al = be = ga = right; break;
        case 3: al = be = ga = right; break;
        case 4: b = a; al = be = right; ga = 2.0943952f; break;
        case 5: al = ga = right; break;
        default: break;
      }
      const float ca = std::cos(al), cb = std::cos(be), cg = std::cos(ga);
      // Right angles drop out of this expression: in stage 4 only cg = -0.5 remains, which gives 1
      // - 0.25 = 0.75.
      float r = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
      if (r < 0) r = 0;
      v = a * b * c * std::sqrt(r);
      auto deg = [](float x) {
        // Brings the negative angles of pw83 into the range of 0 to 180 degrees.
        float d = x * 57.295757f;
        if (d <= 0) d += 180.0f;
        return d;
      };
      cr.a = a, cr.b = b, cr.c = c, cr.alpha = deg(al), cr.beta = deg(be), cr.gamma = deg(ga), cr.volume = v;
      const std::string block =
          " NOT REFINED UNIT CELL \n" +
          ffmt("('  A=',F7.3,'  B=',F7.3,'  C=',F7.3,/,' AL=',F7.3,' BE=',F7.3,' GA=',F7.3,'  CELL VOLUME=',F7.2,"
               "' A**3')",
               cr.a, cr.b, cr.c, cr.alpha, cr.beta, cr.gamma, cr.volume);
      emit(io, to_out, block);
      if (cnd_listing == 1) emit(io, to_cnd | to_info, block);
      p56w(ts.sin2_obs, list, ts.n_lines, n_listed, io, ts.D1, ts.SSQTL, ts.D2, ts.WAVE, dd.line_label, n_calc20,
           n_calc30, n_calc_all, q20, q30, q_last, merit_m, n_unindexed_test, cnd_listing, out_listing, print_again);
    } else {
      const int was_listed = out_listing;
      // Runs a second time only when p56w asks for it and the full listing missed the block. The
      // condensed listing and the info window are left out of that pass, and out_listing stays on
      // for later restarts.
      for (int print_pass = 0; print_pass < 2; ++print_pass) {
        const std::string head = ffmt("('  NUMBER OF SINGLE INDEXED LINES =',I5,/,'  TOTAL NUMBER OF LINES =',I5)",
                                      cr.n_single, ts.n_lines);
        const std::string cells = ffmt(
            "('  A =',2F10.6,' A   ALFA =',2F10.6,' DEG',/,'  B =',2F10.6,' A   BETA =',2F10.6,' DEG',/,"
            "'  C =',2F10.6,' A  GAMMA =',2F10.6,' DEG',/,'  UNIT CELL VOLUME =',F10.2,' A**3')",
            cr.a, cr.sig_a, cr.alpha, cr.sig_alpha, cr.b, cr.sig_b, cr.beta, cr.sig_beta, cr.c, cr.sig_c, cr.gamma,
            cr.sig_gamma, cr.volume);
        std::string file_block;
        // The files get each line with a leading blank; the info window gets the text without it.
        for (const auto& l : split_lines(head + cells)) file_block += " " + l + "\n";
        if (out_listing == 1) emit(io, to_out, file_block);
        if (cnd_listing == 1 && print_pass == 0) {
          emit(io, to_cnd, file_block);
          emit(io, to_info, head + cells);
        }
        p56w(ts.sin2_obs, list, ts.n_lines, n_listed, io, ts.D1, ts.SSQTL, ts.D2, ts.WAVE, dd.line_label, n_calc20,
             n_calc30, n_calc_all, q20, q30, q_last, merit_m, n_unindexed_test, print_pass == 0 ? cnd_listing : 0,
             out_listing, print_again);
        // Repeated once into the full listing when it did not get the block.
        if (print_pass == 0 && print_again == 1 && was_listed == 0) out_listing = 1;
        else break;
      }
    }

    // Decisions.
    const bool accepted = merit_m >= ts.MERIT && n_unindexed_test <= ts.NIX;
    // These tests run whether or not the orthorhombic cell was accepted. Each hit changes the
    // stage, and nothing in the loop sets it back to 3, so they cannot restart the evaluation
    // endlessly.
    if (ts.stage == 3) {
      if (accepted) ortho_accepted = 1;
      const float t = 0.00015f;
      const float A = f.A, B = f.B, C = f.C;
      const char* heading = nullptr;
      if (std::fabs(A - B) <= t && std::fabs(A - C) <= t) {
        // B and C are zeroed because a cubic fit has one parameter: rhs[2] stays 0, and a leftover
        // B would trip the step test of the refinement.
        f.A = (A + B + C) * 0.33333334f, f.B = f.C = 0;
        ts.stage = 1;
        heading = " TEST OF CUBIC SYMMETRY\n";
      } else if (std::fabs(A - B) <= t) {
        // The tetragonal form keeps its unique axis in B: 0.0100, 0.0101 and 0.0200 become A =
        // 0.01005 and B = 0.0200. When A and C agree, B already holds it.
        f.A = (A + B) / 2, f.B = C, f.C = 0;
        ts.stage = 2;
      } else if (std::fabs(A - C) <= t) {
        f.A = (A + C) / 2, f.C = 0;
        ts.stage = 2;
      } else if (std::fabs(B - C) <= t) {
        f.A = (B + C) / 2, f.B = A, f.C = 0;
        ts.stage = 2;
      } else {
        // Each row tries one pair for the ratio 3 to 1, with the remaining coefficient as the
        // hexagonal axis; the first fit wins. For 0.03 and 0.01 the mean is (0.03 + 0.03) / 6 =
        // 0.01.
        const float pairs[6][3] = {{A, B, C}, {B, A, C}, {A, C, B}, {C, A, B}, {B, C, A}, {C, B, A}};
        for (const auto& p : pairs)
          if (std::fabs(p[0] - 3 * p[1]) <= t) {
            // Kept as it stands: the smallest hexagonal lattice that indexes
            // every line of the orthorhombic one (edge 2a of the true cell).
            f.A = (p[0] + 3 * p[1]) * 0.16666667f, f.B = p[2], f.C = 0;
            ts.stage = 4;
            heading = " TEST OF HEXAGONAL SYMMETRY\n";
            break;
          }
      }
      if (ts.stage == 2) heading = " TEST OF TETRAGONAL SYMMETRY\n";
      if (heading) {
        emit(io, to_out, heading);
        if (cnd_listing == 1) emit(io, to_cnd | to_info, heading);
        // Three new cycles for the form with the higher symmetry, from the restart point.
        ts.final_mode = 3;
        continue;
      }
    }
    // The advice still goes out if the orthorhombic cell had passed before a re-run with higher
    // symmetry failed.
    if (!accepted) {
      restore_lines();
      if (ortho_accepted == 1) advice();
      return;
    }
    // cnd_listing also marks the first acceptance. The candidate has to pass again after three
    // more cycles against all lines, this time with the condensed listing on.
    if (cnd_listing == 0) {
      emit(io, files_info,
           ffmt("(' THIS MAY BE THE SOLUTION !!! ',/,' THE REFINEMENT OF THE CELL WILL NOW BE REPEATED ',/,"
                "' THREE CYCLES MORE. --- GOOD LUCK !')"));
      ts.final_mode = 3;
      cnd_listing = 1;
      rm.remind_flag = 1;
      // The current lines must be saved before the next statement overwrites them; restore_lines
      // puts them back if the second run fails.
      for (int i = 1; i <= max_lines; ++i) saved_obs[i] = ts.sin2_obs[i], saved_labels[i] = dd.line_label[i];
      for (int i = 1; i <= rm.n_all; ++i) ts.sin2_obs[i] = rm.sin2_all[i], dd.line_label[i] = dd.line_label_all[i];
      ts.n_lines = rm.n_all;
      lines_restored = 1;
      continue;
    }
    // Second acceptance: the solution.
    emit(io, files_info,
         ffmt("(/,' ANY COMMON FACTOR IN THE QUADRATIC FORMS ? ?',/,' CHECK CONVERGENCE IN THE REFINEMENT',/,"
              "' (EV. USE PROGRAM PIRUM OR PURUM)',/,' END OF INDEXING CALCULATIONS',/,/)"));
    mess(io, 1, "");
    mess(io, 1, " ***** YOU HAVE GOT AN INTERESTING RESULT !!! *****");
    mess(io, 1, " ***** PRINT ONLY THE CONDENSED OUTPUT FILE   *****");
    mess(io, 1, " ***** SAVE PAPER....DO NOT PRINT THE BIG OUTPUT FILE. *****");
    if (tp.n_removed == 1)
      emit(io, files_info, ffmt("(' DO NOT FORGET TO ADD THE DELETED LINE IN THE FINAL',' REFINEMENTS',/)"));
    else if (tp.n_removed >= 2)
      emit(io, files_info,
           ffmt("(' DO NOT FORGET TO ADD THE ',I2,' DELETED LINES IN THE',/,' FINAL REFINEMENTS.',/)", tp.n_removed));
    if (ts.stage >= 5) {
      // Copies, so the cell in cr reaches the caller as it was printed, whatever reduct does with
      // its arguments.
      float a = cr.a, b = cr.b, c = cr.c, al = cr.alpha, be = cr.beta, ga = cr.gamma;
      reduct(io, a, b, c, al, be, ga);
    } else if (ts.stage == 1) {
      emit(io, files_info, ffmt("(/,' SET KS=0 TO CHECK THE SOLUTION..... ')") + " AND RUN Plinnar ONCE MORE. \n");
    } else if (ts.stage == 2 || ts.stage == 4) {
      emit(io, files_info,
           ffmt("(/,' SET KS=0 AND THS=0 TO CHECK THE SOLUTION.... ')") + " AND RUN Plinnar ONCE MORE. \n");
    }
    // The lines are not restored on this path: after a solution ts keeps the full line list.
    advice();
    return;
  }
}

}  // namespace plinnar
