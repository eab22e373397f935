// The driver of Seraphy: banner, the wait for RETURN, the four files of the
// working folder, the problems of the input with their second pass, the end.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>

#include "base/parallel_runner.h"
#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "indexing/zones/seraphy.h"

namespace seraphy {

namespace fs = std::filesystem;

std::vector<std::string> banner() {
  auto box = [](std::string content) {
    content.resize(58, ' ');
    return " **" + content + "**";
  };
  auto centred = [&](const std::string& s) {
    const std::size_t left = (58 - s.size()) / 2;
    return box(std::string(left, ' ') + s);
  };
  const std::string stars = " " + std::string(62, '*');
  return {stars,
          box(""),
          centred("Program Seraphy - version 15"),
          box(""),
          box(" This version gives very little ouput on the screen."),
          box(" The ouput is only meant to let you know that the program"),
          box(" is working, and give some indication what it is doing."),
          box(""),
          box(" The results are written in the output files !!"),
          box(""),
          box("   ==> Input file name       = \"SERAPHY_INP.DAT\""),
          box("   ==> Condensed output file = \"SERAPHY_SUM.LST\""),
          box("   ==> Output file name      = \"SERAPHY_OUT.LST\""),
          box(""),
          stars};
}

std::string find_case_insensitive(const std::string& dir, const std::string& name) {
  std::error_code ec;
  const fs::path exact = fs::path(dir) / name;
  if (fs::is_regular_file(exact, ec)) return exact.string();
  // A named pipe or a device of that name: said (file_exists), never read.
  if (!file_exists(exact.string()) && fs::exists(exact, ec) && !fs::is_directory(exact, ec)) return {};
  auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  const std::string want = lower(name);
  std::vector<std::string> found;
  for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && lower(it->path().filename().string()) == want) found.push_back(it->path().string());
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());  // the same choice every time when several spellings exist
  return found.front();
}

namespace {

// The two listings are written as the run goes; the condensed results replace
// those of an earlier run only at the end of a run that read its input whole.
struct listing_files {
  std::FILE* doc = nullptr;
  std::FILE* out = nullptr;
  int sum = -1;  // a staged unit
  ~listing_files() {
    for (std::FILE* f : {doc, out})
      if (f) std::fclose(f);
    unit_close(sum);
  }
  void flush(seraphy_state& st) {
    auto move = [](std::FILE* f, std::string& s) {
      if (f && !s.empty()) {
        std::fwrite(s.data(), 1, s.size(), f);
        std::fflush(f);
      }
      s.clear();
    };
    move(doc, st.doc);
    move(out, st.out);
    if (sum >= 0 && !st.sum.empty()) unit_write(sum, st.sum);
    st.sum.clear();
  }
};

bool wait(seraphy_state& st) { return st.wait_return ? st.wait_return() : true; }

}  // namespace

int seraphy_program(seraphy_state& st, const std::string& dir) {
  for (const std::string& l : banner()) mess(st, l, 63);
  mess(st, "");
  mess(st, "");
  mess(st, " Please press RETURN or ENTER when you have read these messages");
  if (!wait(st)) return 0;
  auto& L = st.lines;
  L.doc_unit = 14;
  L.input_unit = 15;
  L.listing_unit = 16;
  L.screen_unit = 6;
  st.consts.summary_unit = 66;
  // The input, whatever the letter case of its name.
  const std::string input = find_case_insensitive(dir, "SERAPHY_INP.DAT");
  std::ifstream in;
  // A named pipe or a device in its place is refused unopened (said on the console).
  if (!input.empty() && unit_input_file(input)) in.open(input, std::ios::binary);
  if (input.empty() || !in.is_open() || !in) {
    // The message names the file looked for, or the folder that has its name.
    // The folder looked in is named in full, the current one too.
    std::error_code cwd_ec;
    const fs::path folder = dir.empty() ? fs::current_path(cwd_ec) : fs::path(dir);
    std::string shown = input.empty() ? (folder / "SERAPHY_INP.DAT").string() : input;
    // Something that is there but no file (a folder of its name, a pipe, a
    // device) is said for what it is, never as a file that may not exist.
    std::string no_file = !input.empty() && !describe_non_regular_file(input).empty() ? input : std::string();
    std::error_code ec;
    for (fs::directory_iterator it(dir.empty() ? "." : dir, ec), end; input.empty() && !ec && it != end;
         it.increment(ec)) {
      std::string n = it->path().filename().string();
      for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (n == "seraphy_inp.dat" && !it->is_regular_file(ec)) {
        no_file = it->path().string();
        break;
      }
    }
    if (!no_file.empty()) {
      if (unit_run_is_console())
        unit_input_is_no_file(no_file);
      else
        mess(st, " => The input " + no_file + " is not read: it is " + describe_non_regular_file(no_file) +
                     ", not a file");
      mess(st, " PROGRAM STOPS");
      wait(st);
      return 1;
    }
    mess(st, " ERROR. DOES THIS FILE EXIST ?? ");
    mess(st, " " + shown);
    mess(st, "");
    mess(st, " CHECK SPELLING!! (EXTENSION !!)    PROGRAM STOPS");
    wait(st);
    return 1;
  }
  st.cards.clear();
  st.card_tabbed.clear();
  st.input_name = input;
  in.close();
  // Read as every text file is read (a byte-order mark passed over). The
  // cards are read by columns: a tab goes on to the next column of eight, as
  // an editor shows it (a value it moves out of its field is refused, the
  // tab named).
  for (const std::string& line : read_text_lines(input).value_or(std::vector<std::string>{})) {
    std::string card;
    for (const char c : line)
      if (c == '\t')
        card.append(8 - card.size() % 8, ' ');
      else
        card.push_back(c);
    st.cards.push_back(std::move(card));
    st.card_tabbed.push_back(line.find('\t') != std::string::npos);
  }
  // A last line without its line end may be a file cut inside it: said.
  if (!st.cards.empty() && !file_ends_with_line_end(input))
    mess(st, " => Warning: " + unended_last_line(input, st.cards.size()));
  // An input without a card: nothing to list, and the listings of an earlier
  // run stay as they were.
  if (st.cards.empty()) {
    mess(st, " ERROR. THE INPUT FILE IS EMPTY: " + input);
    mess(st, "");
    mess(st, " PROGRAM STOPS");
    wait(st);
    return 1;
  }
  st.next_card = 0;
  listing_files files;
  const fs::path d(dir.empty() ? "." : dir);
  files.sum = unit_find_free(60);
  if (files.sum < 0 || !unit_open_staged(files.sum, (d / "SERAPHY_SUM.LST").string())) {
    files.sum = -1;
    mess(st, " ERROR. SOMETHING WRONG WITH YOUR OUTPUT FILE.");
    mess(st, " " + unit_failure().text());
    mess(st, " PROGRAM STOPS");
    wait(st);
    return 1;
  }
  // The listings are opened by their own means: neither may be the input.
  for (const char* listing : {"SERAPHY_DOC.LST", "SERAPHY_OUT.LST"}) run_note_result((d / listing).string(), false);
  files.doc = std::fopen((d / "SERAPHY_DOC.LST").string().c_str(), "wb");
  files.out = std::fopen((d / "SERAPHY_OUT.LST").string().c_str(), "wb");
  st.evaln.eval_range = 4;
  int zones_capacity = zone_rows;

  bool stopped_on_request = false;
  int NZ1 = 0, NZ2 = 0, NR = 0, NSOLMX = 0, NTST = 0, pass = 0, lattices_given = 0;
  float WMOL = 0, DOBS = 0, PRNTMR = 0, PRNTLN = 0;
  while (!st.stopped) {
    pass = 0;
    for (float& v : st.temres.roster_store) v = 0;
    const bool ready = reader(st, NZ1, NZ2, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST);
    files.flush(st);
    if (!ready) break;
    if (L.n_lines < 11) {
      ++st.skipped_problems;
      continue;
    }
    for (;;) {
      lattices_given = 1;
      if (NR == 0) {
        ++pass;
        lattices_given = 0;
        aaito1(st, NZ1, NZ2, NR, zones_capacity, NTST, pass);
        if (st.temres.n_combos == 0) {
          mess(st, "");
          mess(st, "");
          mess(st, " THE PROGRAM COULD NOT FIND A COMBINATION OF ZONES");
          mess(st, "");
          mess(st, " END OF PROGRAM");
          mess(st, "");
          const std::string text = ffmt("(3/,' THE PROGRAM COULD NOT FIND A COMBINATION OF ZONES ',2/,' END OF PROGRAM ')");
          put(st, unit::out, text);
          put(st, unit::sum, text);
          st.stopped = true;
          break;
        }
      }
      anito2(st, lattices_given, NR, NSOLMX, WMOL, DOBS, PRNTMR, PRNTLN, NTST, pass);
      files.flush(st);
      if (pass != 1 || run_stop_requested()) break;
      NR = 0;
    }
    files.flush(st);
    // A stop asked for (the window's close box during the work) ends the run
    // after the stage it came in: what it found is listed, no further pass or
    // problem is read, and the run ends with status 1.
    if (run_stop_requested() && !st.stopped) {
      const std::string text = " THE CALCULATION WAS STOPPED ON REQUEST";
      put(st, unit::out, "\n" + text + "\n");
      put(st, unit::sum, "\n" + text + "\n");
      mess(st, "");
      mess(st, text);
      st.stopped = true;
      st.ended_early = true;
      stopped_on_request = true;
      files.flush(st);
    }
  }
  clear_run_stop();  // a stop asked for ends this run only
  // A problem skipped or an input cut before its END card: the run did not
  // do its whole job.
  if (st.skipped_problems > 0) {
    const std::string text = " " + std::to_string(st.skipped_problems) + " PROBLEM(S) SKIPPED: SEE THE ERRORS ABOVE";
    put(st, unit::out, "\n" + text + "\n");
    mess(st, "");
    mess(st, text);
  }
  // An input that ends before its END card: the file and its last line named.
  if (st.ended_early && !stopped_on_request) {
    const std::string text = " THE INPUT FILE " + input + " ENDS AT LINE " + std::to_string(st.cards.size()) +
                             ", BEFORE ITS END CARD";
    put(st, unit::out, "\n" + text + "\n");
    mess(st, text);
  }
  files.flush(st);
  const bool read_whole = st.skipped_problems == 0 && (!st.ended_early || stopped_on_request);
  if (read_whole && !unit_commit(files.sum)) {
    mess(st, " ERROR. SOMETHING WRONG WITH YOUR OUTPUT FILE SERAPHY_SUM.LST.");
    mess(st, " " + unit_failure().text());
    st.ended_early = true;
  }
  if (!read_whole) mess(st, " THE CONDENSED RESULTS (SERAPHY_SUM.LST) ARE NOT WRITTEN");
  // Settled: an interrupt from here on (at the closing prompt) keeps it.
  unit_run_ended(st.skipped_problems > 0 || st.ended_early ? 1 : 0);
  if (st.end_prompt) {
    mess(st, "");
    mess(st, " Please press RETURN or ENTER to end the program");
  }
  wait(st);
  return st.skipped_problems > 0 || st.ended_early ? 1 : 0;
}

int seraphy_run(const std::string& dir, bool show_lines, int threads) {
  auto st = std::make_unique<seraphy_state>();
  st->threads = threads;
  if (show_lines) st->screen = [](std::string_view l) { std::cout << l << '\n'; };
  st->wait_return = [] { return true; };
  const int rc = seraphy_program(*st, dir);
  std::cout.flush();
  return rc;
}

}  // namespace seraphy
