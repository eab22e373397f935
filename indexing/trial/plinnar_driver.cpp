/*
 * Takes a run from its input file to its two listings. plinnar_program resolves the names, checks
 * that both listings can be written before any search starts, and then handles one problem per
 * pass of its loop: pwinl reads it, treob searches, and treoc decides whether a stored trial goes
 * to treod, the search goes on or the problem ends. The steps share the plinnar_run records, so
 * fields such as n_stored, vol_phase and mono_mode set in one step steer the next. Listing text
 * gathers in memory and is written whole after each problem.
 */
#include "indexing/trial/plinnar_driver.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "indexing/trial/plinnar_input.h"
#include "indexing/trial/plinnar_search.h"

namespace plinnar {

void difference_analysis(plinnar_run& run) {
  auto& ts = run.ts;
  auto& io = run.io;
  // The clamp keeps the table inside its arrays: 20 lines give 20 values and 190 differences, 210
  // entries counted from 1, hence the size 211.
  const int nu = std::max(0, std::min(ts.USE, max_test));
  emit(io, to_out, " PROGRAM FOR DIFFERENCE ANALYSIS\n");
  emit(io, to_out, " DIFFERENCE ANALYSIS (P.-E. WERNER, Z.KRISTALLOGR. 1964) \n");
  emit(io, to_out,
       ffmt("(' NUMBER OF SINE SQUARE(THETA) USED=',I5/'  DELTA=X/16 IF THIS IS LESS THAN',F10.5,' OTHERWISE DELTA=',"
            "F10.5)",
            nu, ts.D2, ts.D2));
  int diff[211] = {}, mult[211] = {};
  int nd = 0;
  for (int j = nu; j >= 2; --j) {
    diff[++nd] = ts.isq_test[j];
    for (int i = j - 1; i >= 1; --i) diff[++nd] = ts.isq_test[j] - ts.isq_test[i];
  }
  if (nu >= 1) diff[++nd] = ts.isq_test[1];
  for (int d = 1; d <= nd; ++d) {
    const int X = diff[d];
    if (X <= 0) {
      mult[d] = -1;  // a zero difference (a line given twice) has no multiples
      continue;
    }
    const int delta = std::min(X / 16, ts.id2);
    int m_count = 0;
    for (int e = 1; e <= nd; ++e) {
      if (e == d) continue;
      const int q = diff[e] / X;
      if (q < 1) continue;
      // k climbs to the first multiple whose upper edge reaches diff[e]; only that one needs the
      // test of its lower edge. With X = 1600 and delta = 50, a value of 3170 stops at k = 2 and
      // counts, as 3150 <= 3170; 3300 goes on to k = 3 and fails against 4750.
      int k = q;
      while (k * X + delta < diff[e]) ++k;
      if (k * X - delta <= diff[e]) ++m_count;
    }
    mult[d] = m_count;
  }
  emit(io, to_out, "   NR MULT. DIFF.TABLE\n");
  emit(io, to_cnd, ffmt("(1X,A)", " NO SOLUTION ACCEPTED.....THINK! "));
  mess(io, 2, " NO SOLUTION ACCEPTED.....THINK!");
  const float t = static_cast<float>(nu >= 1 ? ts.isq_test[nu] : 0);
  for (int row = 1; row <= std::min(nd, 20); ++row) {
    // Repeated scans take the place of a sort. The strict comparison keeps the earlier entry on a
    // tie, and entries set to -1, printed ones included, drop out until best stays 0.
    int best = 0;
    for (int d = 1; d <= nd; ++d)
      if (mult[d] >= 0 && (best == 0 || mult[d] > mult[best])) best = d;
    if (best == 0) break;
    const float v = 0.00001f * static_cast<float>(diff[best]);
    // L places the value in one of ten columns, larger values further right. With t = 9000 a value
    // of 4500 lies below 6000 but above 4000, so L = 2 and the gap is 9 * 8 = 72 blanks; a value
    // below all nine levels keeps L = 10 and gets no gap.
    int L = 10;
    float p = 1.0f;
    for (int level = 1; level <= 9; ++level) {
      p *= 0.66667f;
      if (p * t <= static_cast<float>(diff[best])) {
        L = level;
        break;
      }
    }
    const int gap = L == 10 ? 0 : 9 * (10 - L);
    emit(io, to_out, ffmt("(I5,I5,A,F9.6)", row, mult[best], std::string(static_cast<std::size_t>(gap), ' '), v));
    mult[best] = -1;
  }
  emit(io, to_out, ffmt("(1X,A)", " NO SOLUTION ACCEPTED.....THINK! "));
  emit(io, to_out, " TEST FINISHED\n");
}

// Stored trials come first: while n_stored is above 0 each call loads one and returns 1. Only an
// empty store lets the volume phase or the stage move on.
void treoc(plinnar_run& run, int& next) {
  auto& ts = run.ts;
  auto& tp = run.tp;
  ts.trial_form.A = ts.trial_form.B = ts.trial_form.C = 0;
  // The stage is captured once, while stage_saved is 0. As long as the flag stays set, both paths
  // below put the captured stage back, whatever ts.stage has become in between.
  if (ts.stage_saved == 0) {
    ts.saved_stage = ts.stage;
    ts.stage_saved = 1;
  }
  if (ts.n_stored > 0) {
    ts.stage = ts.saved_stage;
    ts.final_mode = 3;
    // MRESONE is the last row to hand out, and the count falling by one per call moves r upwards:
    // with MRESONE = 10 and 3 trials stored the rows are 8, 9 and 10. The clamp keeps r inside the
    // store.
    const int r = std::max(1, std::min(max_store, ts.MRESONE + 1 - ts.n_stored));
    ts.n_stored -= 1;
    const float* w = ts.store_rec[r];
    quad_form& f = ts.trial_form;
    // The order of the coefficients in a row depends on the stage: stages 3 and 5 hold C, B, A,
    // and the default case has hk before hl. A row read under another stage would swap axes
    // without any error.
    switch (ts.stage) {
      case 1: f.A = w[1]; break;
      case 2:
      case 4: f.A = w[1], f.B = w[2]; break;
      case 3: f.A = w[3], f.B = w[2], f.C = w[1]; break;
      case 5: f.A = w[3], f.B = w[2], f.C = w[1], f.hl = w[4]; break;
      default: f.A = w[1], f.B = w[2], f.C = w[3], f.hl = w[5], f.hk = w[4], f.kl = w[6]; break;
    }
    next = 1;
    return;
  }
  ts.stage = ts.saved_stage;
  // In vol_phase 1 the same stage is searched again as phase 2; phase 2 moves to the following
  // stage and returns to phase 1. With any other value each call moves to the following stage.
  auto advance = [&](int following) {
    if (tp.vol_phase == 1) {
      tp.vol_phase = 2;
    } else {
      ts.stage = following;
      if (tp.vol_phase == 2) tp.vol_phase = 1;
    }
    next = 2;
  };
  // The stages follow one another as 1, 2, 4, 3, 5, not in numerical order.
  switch (ts.stage) {
    case 1: advance(2); return;
    case 2: advance(4); return;
    case 4: advance(3); return;
    case 3: advance(5); return;
    case 5:
      if (ts.mono_pass < 3 || ts.MONOGAM != 0) {
        next = 2;
        return;
      }
      // The analysis prints the verdict that no solution was accepted, so it is held back when
      // neg_vol is 1: plinnar_program may then still start a round with tric_mode 2.
      if (tp.neg_vol != 1) difference_analysis(run);
      next = 3;
      return;
    default:
      if (ts.rerun_flag != 0) {
        next = 2;
        return;
      }
      if (ts.tric_mode == 3) {
        emit(run.io, to_out | to_cnd | to_main | to_info, " END OF TRICLINIC TEST \n");
        next = 3;
      } else {
        emit(run.io, to_out | to_cnd | to_main | to_info, " END OF TRICLINIC DOMINANT ZONE TEST \n");
        next = 2;
      }
      return;
  }
}

void get_name_directory(std::string_view path, std::string& name, std::string& dir) {
  const auto cut = path.find_last_of("\\/");
  if (cut == std::string_view::npos) {
    dir.clear();
    name = std::string(path);
  } else {
    dir = std::string(path.substr(0, cut + 1));
    name = std::string(path.substr(cut + 1));
  }
  if (!dir.empty() && dir.front() == '"') dir.erase(0, 1);
  if (!name.empty() && name.front() == '"') name.erase(0, 1);
  if (!name.empty() && name.back() == '"') name.pop_back();
}

run_names result_names(std::string_view path) {
  run_names n;
  // Blanks go first because quotes are recognised only at the very ends. The dot is looked for in
  // the name alone, so "data/v1.2/a.b.INP" in quotes gives the directory data/v1.2/, the name a
  // and the listing data/v1.2/a.out.
  std::string p(trim_right(path));
  while (!p.empty() && p.front() == ' ') p.erase(0, 1);
  get_name_directory(p, n.input_name, n.input_dir);
  const auto dot = n.input_name.find('.');
  if (dot != std::string::npos) n.input_name.resize(dot);
  if (!p.empty() && p.front() == '"') p.erase(0, 1);
  if (!p.empty() && p.back() == '"') p.pop_back();
  n.input_path = p;
  n.prefix = n.input_dir + n.input_name;
  n.out_path = n.prefix + ".out";
  n.cnd_path = n.prefix + ".cnd";
  n.pcr_path = n.prefix + "_plinnar.pcr";
  n.cry_path = n.prefix + "_plinnar.cry";
  n.expo_path = n.prefix + "_expo.in";
  return n;
}

void stop_box(plinnar_front& front, plinnar_run& run, bool abnormal) {
  if (!abnormal && front.export_solution) front.export_solution(run);
  if (front.end_dialog) front.end_dialog();
}

namespace {

// A listing written whole through a temporary beside it (the earlier one
// stays when it cannot be; unit_failure tells why).
bool write_listing(const std::string& path, const std::string& text) {
  const int unit = unit_find_free(400);
  if (unit < 0 || !unit_open_staged(unit, path)) return false;
  unit_write(unit, text);
  return unit_commit(unit);
}

// True when the listing can be written where it goes: its temporary is made
// and removed, the listing of an earlier run is not touched.
bool listing_writable(const std::string& path) {
  const int unit = unit_find_free(400);
  if (unit < 0 || !unit_open_staged(unit, path)) return false;
  unit_close(unit);
  return true;
}

}  // namespace

plinnar_end plinnar_program(plinnar_front& front, const std::optional<std::string>& command_line, plinnar_run* keep) {
  // With keep the caller's own records are used and can be inspected afterwards; otherwise they
  // are freed on return. The hooks copied into io below stay in a kept run, so what they capture
  // must live as long as that run uses them.
  auto owned = keep ? nullptr : std::make_unique<plinnar_run>();
  plinnar_run& run = keep ? *keep : *owned;
  auto& io = run.io;
  io.window_sink = front.window;
  io.keep_alive = front.keep_alive;
  auto& ts = run.ts;
  auto& tp = run.tp;
  ts.in_unit = 8, ts.out_unit = 7, ts.cnd_unit = 9;

  mess(io, 1, "     **********************************************");
  mess(io, 1, "     **          Program Plinnar:                **");
  mess(io, 1, "     **   TRIAL AND ERROR PROGRAM FOR INDEXING   **");
  mess(io, 1, "     **         OF UNKNOWN POWDER PATTERNS       **");
  mess(io, 1, "     **********************************************");
  mess(io, 1, "       Trial and error indexing after P.-E. Werner");
  mess(io, 1, "       Department of Structural Chemistry, Stockholm");
  mess(io, 1, std::string(51, ' '));
  mess(io, 1, "       Window version of the Talvanor suite");
  mess(io, 1, "");

  std::string path;
  const bool from_command_line = command_line.has_value() && !trim_right(*command_line).empty();
  if (from_command_line) {
    path = std::string(trim_right(*command_line));
  } else {
    std::optional<std::string> chosen;
    if (front.choose_input) chosen = front.choose_input();
    if (!chosen) {
      run.dd.instrm_code = -99;
      stop_box(front, run, true);
      return plinnar_end::abnormal;
    }
    path = *chosen;
  }
  const run_names names = result_names(path);
  mess(io, 1, "");
  mess(io, 1, "  ==> INPUT file:             " + names.input_path.substr(std::min(names.input_dir.size(),
                                                                                     names.input_path.size())));
  run.in.path = names.input_path;
  {
    // A named pipe or a device is refused unopened (the console says which).
    const bool regular = unit_input_file(names.input_path);
    // A stream that was never opened does not test as failed, so regular is checked beside it. The
    // folder test is separate because some platforms open a folder as a stream without an error.
    std::ifstream f;
    if (regular) f.open(names.input_path, std::ios::binary);
    std::error_code ec;
    if (!regular || !f || std::filesystem::is_directory(names.input_path, ec)) {
      // A folder, a pipe or a device is said for what it is (in a console
      // run in the one line of the units).
      const std::string what = describe_non_regular_file(names.input_path);
      // When the console has already named the problem the box is not shown again, but its text is
      // still recorded in io.boxes.
      const bool said = !what.empty() && unit_run_is_console() && unit_input_is_no_file(names.input_path);
      const std::string text = what.empty() ? "ERROR OPENING Plinnar INPUT FILE: " + names.input_path
                                            : "The input " + names.input_path + " is not read: it is " + what +
                                                  ", not a file";
      io.boxes.push_back(text);
      if (front.box && !said) front.box(text, "Plinnar");
      stop_box(front, run, true);
      return plinnar_end::abnormal;
    }
    f.close();
    // Read as every text file is read (a byte-order mark passed over); a tab
    // is a blank between items.
    run.in.lines = read_text_lines(names.input_path).value_or(std::vector<std::string>{});
    for (std::string& l : run.in.lines) std::replace(l.begin(), l.end(), '\t', ' ');
    // A last line without its line end may be a file cut inside it: said.
    if (!run.in.lines.empty() && !file_ends_with_line_end(names.input_path))
      mess(io, 1, " => Warning: " + unended_last_line(names.input_path, run.in.lines.size()));
  }
  mess(io, 1, "  ==> OUTPUT FILE:            " + names.out_path);
  // The condensed listing is tried only when the full one passed, and the reason is fetched right
  // after the failing call, so why belongs to the file that the error box names.
  const bool out_ok = listing_writable(names.out_path);
  std::string why = out_ok ? std::string() : unit_failure().reason;
  mess(io, 1, "  ==> CONDENSED OUTPUT file:  " + names.cnd_path);
  const bool cnd_ok = out_ok && listing_writable(names.cnd_path);
  if (out_ok && !cnd_ok) why = unit_failure().reason;
  mess(io, 1, "");
  // A bare file name is read from the current folder: that folder is named.
  std::string folder = names.input_dir;
  if (folder.empty()) {
    std::error_code ec;
    folder = std::filesystem::current_path(ec).string();
    if (!folder.empty() && folder.back() != '/') folder += '/';
  }
  mess(io, 1, "  ==> Working directory:      " + (from_command_line ? "\"" + folder + "\"" : folder));
  if (!out_ok || !cnd_ok) {
    const std::string text = "ERROR OPENING Plinnar OUTPUT FILE: " + (out_ok ? names.cnd_path : names.out_path) +
                             ": " + why;
    io.boxes.push_back(text);
    if (front.box) front.box(text, "Plinnar");
    stop_box(front, run, true);
    return plinnar_end::abnormal;
  }
  // The listings as they stand; a failure ends the run with its box.
  auto flush = [&] {
    // Pointers are paired so that the listings are not copied. The full listing goes first: if the
    // condensed one then fails, the new .out stands beside the earlier .cnd.
    for (const auto& [path, text] : {std::pair{&names.out_path, &io.out}, std::pair{&names.cnd_path, &io.cnd}})
      if (!write_listing(*path, *text)) {
        const std::string box = "ERROR WRITING Plinnar OUTPUT FILE: " + *path + ": " + unit_failure().reason;
        io.boxes.push_back(box);
        if (front.box) front.box(box, "Plinnar");
        return false;
      }
    return true;
  };
  const auto write_failed = [&] {
    stop_box(front, run, true);
    return plinnar_end::abnormal;
  };

  while (true) {
    // 1. Read the problem.
    const std::size_t boxes_before = io.boxes.size();
    const read_status st = pwinl(run);
    for (std::size_t b = boxes_before; b < io.boxes.size(); ++b)
      if (front.box) front.box(io.boxes[b], "Plinnar");
    if (st == read_status::reading_error) {
      flush();
      stop_box(front, run, true);
      return plinnar_end::abnormal;
    }
    if (st == read_status::card_error) {
      if (!flush()) return write_failed();
      // This ending skips stop_box, so neither the export nor the end dialog runs, though the
      // listings are written.
      return plinnar_end::stopped;
    }
    if (st == read_status::ok) {
      // Step 2 searches, 3 asks treoc, 6 decides on another round and 7 leaves. After a trial with
      // final_action 1 the step stays 3, so treoc is asked again at once; any other final_action
      // leads to 6.
      int step = 2;
      while (step != 7) {
        if (step == 2) {
          treob(run);
          step = 3;
        }
        if (step == 3) {
          int next = 0;
          treoc(run, next);
          // A stop asked for (the close box during the search): the trials
          // the stage stored are all evaluated, no further stage or round starts.
          if (next == 2 && !run_stop_requested()) {
            step = 2;
            continue;
          }
          if (next != 3 && next != 2) {
            treod(run);
            if (ts.final_action == 1) continue;  // the next stored trial, stopped or not
          }
          step = 6;
        }
        if (step == 6) {
          if (tp.solution_reported == 1 || run_stop_requested()) {
            step = 7;
          } else if (tp.mono_mode == 2) {
            ts.VOL = tp.vol_full;
            // The determinant of the quadratic form is WAVE^6 / (64 V^2), so the largest volume
            // gives the smallest determinant allowed. With WAVE = 2 and vol_full = 1000 the limit
            // is 64 / 64000000 = 0.000001.
            ts.det_min_vol = std::pow(ts.WAVE, 6.0f) / (tp.vol_full * tp.vol_full * 64.0f);
            ts.SHORT = 1, ts.mono_pass = 0, ts.stage = 5, ts.SELECT = 0;
            // mono_mode 3 keeps this branch from being taken again for the same round, and the
            // mono_pass of 0 set above lets treoc keep asking for searches in stage 5.
            tp.vol_phase = 2, tp.mono_mode = 3;
            step = 2;
          } else if (tp.neg_vol == 1 && ts.tric_mode == 1) {
            ts.tric_mode = 2;
            step = 2;
          } else {
            step = 7;
          }
        }
      }
      // 7. Summary of the monoclinic and triclinic tests.
      if (!(ts.MONO == 0 && ts.tric_mode == 0) && !(ts.MONO == 0 && tp.mono_mode == 2))
        emit(io, to_out,
             ffmt("(' NUMBER OF CELLS WITH ',I3,' OR MORE INDEXABLE LINES '/' IN MONOCLINIC (020)-TESTS ',I5,"
                  "' SOLUTIONS '/' IN MONOCLINIC DOMINANT ZONE TESTS ',I5,' SOLUTIONS '/' IN MONOCLINIC GENERAL "
                  "TESTS ',I5,' SOLUTIONS '/' IN TRICLINIC TESTS ',I5,' SOLUTIONS ')",
                  ts.IQ, ts.n_sol_mono020, ts.n_sol_mono_zone, ts.n_sol_mono_general, ts.n_sol_triclinic));
    }
    // The request is read once, so that the message in the listings and the choice to go on to
    // another problem agree even if a stop arrives in between.
    const bool stopped = run_stop_requested();
    if (stopped) emit(io, to_out | to_cnd | to_main, " ==> THE SEARCH WAS STOPPED ON REQUEST");
    if (!flush()) return write_failed();
    // 8. The next problem of the same file (none after a stop).
    if (ts.CONTINUE > 0 && !stopped) continue;
    clear_run_stop();  // a stop asked for ends this run only
    mess(io, 1, "");
    stop_box(front, run, false);
    return plinnar_end::normal;
  }
}

}  // namespace plinnar
