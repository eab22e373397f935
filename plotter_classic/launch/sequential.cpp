// The sequential ("cyclic") refinement run over a numbered series of data
// files, and the gathering of its reflection lists into one file.
#include <fstream>
#include <string>
#include <vector>

#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/launch/launch.h"
#include "plotter_classic/shell/macros.h"

namespace vexmira::launch {
namespace {

// Returns nothing, so the void functions below can report and leave with "return box(...)".
void box(const std::string& text, const std::string& caption = {}) {
  vexmira_params.message_answer = kit::rw::message_box(text, caption);
}

// Fetched anew at each call, because run_zqp_cyc changes the working directory on its way.
std::string wd() { return vexmira_params.working_directory.str(); }

// The series number as the naming writes it: plain, or zero-padded.
std::string number_text(int n) {
  // Depends on padded and width, which find_naming sets. With width 4, 7 becomes "0007", while
  // 12345 is left whole.
  const auto& s = sequence;
  std::string t = std::to_string(n);
  if (s.padded && static_cast<int>(t.size()) < s.width) t.insert(0, static_cast<std::size_t>(s.width) - t.size(), '0');
  return t;
}

// Integer read from a dialog field (0 when it holds none).
int field_integer(const std::string& t) {
  int v = 0;
  return std::sscanf(t.c_str(), "%d", &v) == 1 ? v : 0;
}

// The position of ".pcr" in any letter case (npos when none).
std::size_t pcr_position(const std::string& s) { return macros::l_case(s).find(".pcr"); }

// Step 8: plain or padded naming of the series; false after the two messages.
bool find_naming() {
  auto& s = sequence;
  // One file decides for the whole series. The lower end is tested because it has the fewest
  // digits, where padding zeros show.
  const int low = s.first < s.last ? s.first : s.last;
  std::string fmt;
  int d = 0;
  forma(low, fmt, d);
  s.digits = d;
  // The number in d columns (blanks in front when it is wider or negative).
  std::string in_d = std::to_string(low);
  if (static_cast<int>(in_d.size()) < d) in_d.insert(0, static_cast<std::size_t>(d) - in_d.size(), ' ');
  else if (static_cast<int>(in_d.size()) > d) in_d = std::string(static_cast<std::size_t>(d), '*');
  // The plain name is tried first, so it wins when plain and padded files both exist.
  const std::string first_test = s.code + in_d + s.extension;
  if (kit::os::file_exists(macros::join_path(wd(), first_test))) {
    s.padded = false;
    return true;
  }
  // Starts from eight zeros and drops one each round, writing the number over the last d places of
  // a copy. For 7 this tries 00000007, 0000007 and so on down to 07; the widest name that exists
  // fixes the width.
  std::string search = s.code + "00000000";
  for (int w = 8; w > d; --w) {
    std::string t = search;
    t.replace(t.size() - static_cast<std::size_t>(d), static_cast<std::size_t>(d), in_d);
    if (kit::os::file_exists(macros::join_path(wd(), t + s.extension))) {
      s.width = w;
      s.padded = true;
      return true;
    }
    search.pop_back();
  }
  box("! Illegal format for names of data files! -> " + search + s.extension, "Cyclic Quorvel:");
  box(" Initial Datafile -> " + first_test, "Cyclic Quorvel:");
  return false;
}

// Each number of the series in order (downwards when first > last).
template <class F>
void each_number(F f) {
  const auto& s = sequence;
  const int step = s.first <= s.last ? 1 : -1;
  // The end is tested after the call, so last is included, a series of one number runs once, and n
  // is not stepped beyond last.
  for (int n = s.first;; n += step) {
    f(n);
    if (n == s.last) break;
  }
}

// The false result lets run_zqp_cyc stop at the first copy that fails, once the user has been
// told.
bool copy_or_say(const std::string& from, const std::string& to) {
  if (kit::os::copy_file(macros::join_path(wd(), from), macros::join_path(wd(), to), true)) return true;
  box("! " + from + " cannot be copied to " + to + " !", "Cyclic Quorvel:");
  return false;
}
}  // namespace

void forma(int number, std::string& format, int& digits) {
  digits = 9;
  // top is the largest number of d digits: 9, 99, 999. For 250 the third round matches, 100 to
  // 999, and digits is 3. Numbers outside 1 to 99999999 match no round and keep 9.
  long long top = 9;
  for (int d = 1; d <= 8; ++d, top = top * 10 + 9)
    if (number >= (d == 1 ? 1 : (top + 1) / 10) && number <= top) {
      digits = d;
      break;
    }
  format = "(a,i" + std::to_string(digits) + ",a)";
}

// A given ending replaces the extension: with code "run", width 3 and ".dat", number 7 gives
// "run007.dat", and with "_1.hkl" it gives "run007_1.hkl". find_naming must have run first, since
// the padding comes from it.
std::string series_name(int n, std::string_view ending) {
  const auto& s = sequence;
  return s.code + number_text(n) + (ending.empty() ? s.extension : std::string(ending));
}

void get_zqpcyc_arguments() {
  auto& p = vexmira_params;
  auto& s = sequence;
  using item = kit::rw::dialog_item;
  std::vector<item> it(16);
  // Numbers the controls from 1, while the reading below indexes from 0: control 4, the data file
  // code, is it[3].
  auto set = [&](int i, item::kind_t k, std::string caption, std::string text = {}, bool on = false) {
    it[static_cast<std::size_t>(i - 1)].kind = k;
    it[static_cast<std::size_t>(i - 1)].caption = std::move(caption);
    it[static_cast<std::size_t>(i - 1)].text = std::move(text);
    it[static_cast<std::size_t>(i - 1)].on = on;
  };
  set(1, item::label, "Enter PCR file:");
  set(2, item::edit, "", p.pcr_file.str());
  set(3, item::label, "Enter data file code [.extension]:");
  set(4, item::edit, "");
  set(5, item::label, "Enter first number  :");
  set(6, item::edit, "", std::to_string(s.first == 0 ? 1 : s.first));
  set(7, item::label, "Enter last number   :");
  set(8, item::edit, "", std::to_string(s.last == 0 ? 2 : s.last));
  set(9, item::check, "Save PRF files");
  set(10, item::check, "Save HKL files");
  set(11, item::check, "Save MIC/SIZ/STR files");
  set(12, item::check, "Save DIS files");
  set(13, item::radio, "Plot cyclic Quorvel results", {}, true);
  it[12].group_start = true;
  set(14, item::radio, "Plot HKL features");
  set(15, item::label, "Variable external parameter (Temperature. ...):");
  set(16, item::edit, "", p.x_legend.str());
  add_ok_cancel(it);
  // Stays 0 through every early return, so the caller sees a cancelled dialog and an unfilled
  // field alike.
  p.dialog_ok = 0;
  if (kit::rw::dialog_box(it, "Cyclic mode of Quorvel:") != 1) return;
  p.pcr_file = it[1].text;
  if (trim_both(it[1].text).empty()) return box(" ! Please fill the PCR input file !");
  const std::string code = macros::left_adjusted(it[3].text);
  // Split at the first dot: "run.xy" gives code "run" and extension ".xy", cut to 10 characters
  // with its dot. Without a dot the extension is ".dat".
  const std::size_t dot = code.find('.');
  if (dot != std::string::npos) {
    s.code = code.substr(0, dot);
    s.extension = std::string(trim_right(code.substr(dot))).substr(0, 10);
  } else {
    s.code = std::string(trim_right(code));
    s.extension = ".dat";
  }
  if (trim_both(s.code).empty()) return box(" ! Please fill the data file code !");
  s.first = field_integer(it[5].text);
  s.last = field_integer(it[7].text);
  s.save_hkl = it[9].on ? 'y' : 'n';
  // Controls 13 and 14 form one radio group, so the curves of the summary or those of the
  // reflections are asked for.
  s.plot_results = it[12].on ? 'y' : 'n';
  s.plot_hkl = it[13].on ? 1 : 0;
  p.x_legend = it[15].text;
  p.dialog_ok = 1;
}

// Works in a fixed order: choose and save the control file, ask for the series, find how its files
// are named, run the program, then keep the refined control file and put the saved one back. Each
// step that fails ends the sequence there.
void run_zqp_cyc() {
  auto& p = vexmira_params;
  auto& s = sequence;
  // Starting values for the number fields of the dialog.
  s.first = 1;
  s.last = 2;
  if (p.quorvel_env_defined != 1) {
    box("No QUORVEL environment variable has been defined:");
  } else if (kit::os::file_exists(p.quorvel_dir_file.str())) {
    std::ifstream in(p.quorvel_dir_file.str());
    std::string l;
    p.io_status = std::getline(in, l) ? 0 : 1;
    if (!l.empty() && l.back() == '\r') l.pop_back();
    // The first line of this file holds the working directory, as written further down before an
    // earlier run.
    if (p.io_status == 0) p.working_directory = macros::left_adjusted(l);
    macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
  }
  const auto chosen =
      kit::rw::get_open_file_name("Select Quorvel input file", p.working_directory.trimmed(), {{"PCR files", "*.PCR"}},
                                  true, p.pcr_file.trimmed());
  if (!chosen) return;
  std::string name, dir;
  macros::get_name_directory(*chosen, name, dir);
  p.working_directory = dir;
  p.pcr_file = name;
  // The name keeps its letter case; its extension is compared without case.
  if (name.size() < 3 || macros::l_case(name.substr(name.size() - 3)) != "pcr")
    return box("Incorrect Quorvel input file !");
  const std::size_t first_dot = name.find('.');
  const std::string stem = name.substr(0, first_dot);
  const std::string save = stem + "_save.pcr";
  // Copied before the program starts, because this copy is written back over the control file
  // after the run.
  if (!copy_or_say(name, save)) return;

  get_zqpcyc_arguments();
  if (p.dialog_ok == 0) return;
  // Taken from the shared state again, since the dialog lets the user edit the name.
  const std::string pcr = p.pcr_file.str();
  const std::string job = job_name_of(pcr);
  // Must come before any series_name call, which needs the padding found here.
  if (!find_naming()) return;
  s.count = 0;
  bool lacking = false;
  each_number([&](int n) {
    // The count goes into the header of the gathered file. Missing data files bring a message but
    // do not stop the run.
    if (kit::os::file_exists(macros::join_path(wd(), series_name(n)))) ++s.count;
    else lacking = true;
  });
  if (lacking) box("Some sequential data files are lacking ... continuing!", "Cyclic Quorvel:");

  if (p.quorvel_env_defined == 1 && kit::os::file_exists(p.quorvel_dir_file.str())) {
    const std::size_t at = pcr_position(pcr);
    const std::string dir_job = at == std::string::npos ? pcr : pcr.substr(0, at);
    // Two lines: the working directory, which the next call reads back, and the job name without
    // ".pcr".
    p.io_status = kit::os::replace_file(p.quorvel_dir_file.str(), wd() + "\n" + dir_job + "\n") ? 0 : 1;
    macros::gestion_des_erreurs(p.quorvel_dir_file.trimmed());
    if (p.io_status != 0) return;
  }
  // The summary of an earlier run goes only when this run starts.
  const std::size_t at = pcr_position(pcr);
  p.seq_file = macros::join_path(wd(), (at == std::string::npos ? pcr : pcr.substr(0, at)) + ".SEQ");
  const std::string old_seq = find_any_case(p.seq_file.str());
  if (!old_seq.empty()) kit::os::remove_file(old_seq);

  const std::vector<std::string> argv{p.quorvel_program.str(), "cyc", job, s.code + s.extension,
                                      std::to_string(s.first), std::to_string(s.last)};
  if (!start_program(argv, wd(), true)) return;

  const std::string control_stem = pcr.substr(0, pcr.find('.'));
  // This order matters: the control file as it stands after the run is kept as "_final.pcr" first,
  // because the next copy overwrites it with the saved one.
  if (!copy_or_say(pcr, control_stem + "_final.pcr")) return;
  if (!copy_or_say(save, pcr)) return;

  if (s.save_hkl == 'y') {
    write_zqpcyc_hkl_file();
    // Drawn within the save branch, as the curves come from the gathered file that has just been
    // written.
    if (s.plot_hkl == 1) lecture_zqpcyc_hkl_list();
  }
  if (s.plot_results == 'y') {
    p.seq_file = macros::join_path(wd(), control_stem + ".SEQ");
    const std::string found = find_any_case(p.seq_file.str());
    if (!found.empty()) {
      // The name as found on disk replaces the built one, whose letter case may differ.
      p.seq_file = found;
      lecture_seq_file();
    }
  }
}

void write_zqpcyc_hkl_file() {
  auto& p = vexmira_params;
  auto& s = sequence;
  const std::string first = series_name(s.first);
  const std::size_t dot = first.rfind('.');
  const std::string first_stem = dot == std::string::npos ? first : first.substr(0, dot);
  // The first number of the series settles the ending for all: for "run007.dat" the names
  // run007_1.hkl to run007_9.hkl are tried, and the lowest digit found is used.
  for (int d = 1; d <= 9; ++d) {
    const std::string ending = "_" + std::to_string(d) + ".hkl";
    if (kit::os::file_exists(macros::join_path(wd(), first_stem + ending))) {
      s.hkl_ending = ending;
      break;
    }
  }
  p.zqpcyc_hkl_file = macros::join_path(wd(), std::string(trim_both(s.code)) + "_zqpcyc.hkl");
  char count[8];
  std::snprintf(count, sizeof count, "%5d", s.count);
  // These three lines have a fixed place: read_zqpcyc_hkl_file takes the count from the second,
  // after its colon.
  std::string out = "# Cyclic Quorvel: \n# Number of data files: " + std::string(count) + "\n#\n";
  each_number([&](int n) {
    const std::string data = series_name(n);
    const std::string hkl = series_name(n, s.hkl_ending.empty() ? std::string_view(" ") : s.hkl_ending);
    std::ifstream in(macros::join_path(wd(), hkl), std::ios::binary);
    // A data file without a list adds no block, so there may be fewer blocks than the header says;
    // the reader then ends with the points it has.
    if (s.hkl_ending.empty() || !in) return;
    // Exactly three name lines a block; read_zqpcyc_hkl_labels counts on them to find the first
    // list.
    out += "#  PCR file: " + std::string(trim_both(p.pcr_file.view())) + "\n";
    out += "#  DAT file: " + data + "\n";
    out += "#  HKL file: " + hkl + "\n";
    for (std::string l; std::getline(in, l);) {
      // Line endings and trailing blanks are evened out, while leading blanks stay, because the
      // readers cut these lines by column.
      if (!l.empty() && l.back() == '\r') l.pop_back();
      out += std::string(trim_right(l)) + "\n";
    }
  });
  // The whole text is gathered in memory and handed over in one call, so a failure is reported
  // once.
  if (!kit::os::replace_file(p.zqpcyc_hkl_file.str(), out))
    box("! " + p.zqpcyc_hkl_file.str() + " cannot be written !", "Cyclic Quorvel:");
}

}  // namespace vexmira::launch
