// Muldex's program shell: the window lines, the working folder kept in
// vexmira.dir, the file names, the run of the input reader and of one of the
// two searches, the processor time and the final wait.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "base/long_lines.h"
#include "base/fortran_format.h"
#include "base/parallel_runner.h"
#include "base/paths.h"
#include "base/run_files.h"
#include "base/units.h"
#include "kit/os/os.h"
#include "superstructure/muldex.h"
#include "text/string_utilities.h"

namespace window_module {

void mess(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  if (io && io->show) io->show(trim_right(text));
}

void mess_lines(std::string_view text) {
  if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    mess(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
}

void get_name_directory(std::string_view full_name, std::string& file_name, std::string& directory) {
  const std::size_t cut = full_name.find_last_of("/\\");
  if (cut == std::string_view::npos) {
    directory.clear();
    file_name = std::string(trim_right(full_name));
    return;
  }
  directory = std::string(full_name.substr(0, cut + 1));
  file_name = std::string(trim_right(full_name.substr(cut + 1)));
}

}  // namespace window_module

namespace {

using window_module::mess;

bool ends_with_separator(std::string_view s) { return !s.empty() && (s.back() == '\\' || s.back() == '/'); }

bool has_extension(std::string_view name, std::string_view ext) {
  if (name.size() < ext.size()) return false;
  const std::string_view tail = name.substr(name.size() - ext.size());
  return std::equal(tail.begin(), tail.end(), ext.begin(),
                    [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// The result name of an input name: up to the first "." of its file name.
std::string result_name(std::string_view input_name) {
  const std::size_t sep = input_name.find_last_of("/\\");
  const std::size_t name_start = sep == std::string_view::npos ? 0 : sep + 1;
  const std::size_t dot = input_name.find('.', name_start);
  return std::string(input_name.substr(0, dot)) + ".sup";
}

void cpu_report(muldex_io& io, double start) {
  const float seconds = static_cast<float>((io.cpu_seconds ? io.cpu_seconds() : 0.0) - start);
  const float minutes = seconds * 0.016666668f;
  const float hours = minutes * 0.016666668f;
  auto values = [&] {
    mess(ffmt("(A,F14.2)", "             CPU-seconds: ", seconds));
    mess(ffmt("(A,F14.2)", "             CPU-minutes: ", minutes));
    mess(ffmt("(A,F14.2)", "             CPU-hours  : ", hours));
  };
  mess("                  Total CPU-Time ");
  values();
  mess("");
  mess("                  Total CPU-Time ");
  mess("");
  values();
  mess("");
}

}  // namespace

std::pair<std::string, std::string> muldex_file_names(std::string_view argument) {
  std::string input(argument);
  if (!has_extension(input, ".sat") && !has_extension(input, ".pic")) input += ".sat";
  return {input, result_name(input)};
}

int muldex_program(muldex_io& io, std::string_view argument) {
  window_module::io = &io;
  mess("   *******************************************");
  mess("   *            PROGRAM MULDEX            *");
  mess("   *******************************************");

  // The working folder of the last run, kept beside the older plotter.
  std::string dir_file = "vexmira.dir";
  std::string work_directory;
  const std::string vexmira(trim_both(kit::os::env("VEXMIRA")));
  if (!vexmira.empty()) {
    dir_file = vexmira + (ends_with_separator(vexmira) ? "" : std::string(1, kit::os::dir_separator())) + "vexmira.dir";
    if (const auto lines = read_text_lines(normal_path(dir_file)); lines && !lines->empty()) {
      std::string first = lines->front().substr(0, std::min<std::size_t>(80, lines->front().size()));
      work_directory = std::string(trim_both(first));
      if (!work_directory.empty() && !ends_with_separator(work_directory))
        work_directory += kit::os::dir_separator();
    }
  }

  std::string input_file, result_file, shown_result;
  if (!trim_both(argument).empty()) {
    auto names = muldex_file_names(trim_right(argument));
    input_file = names.first;
    result_file = names.second;
    shown_result = result_file;
  } else if (io.choose_file) {
    const auto chosen = io.choose_file("Select input Muldex file:", work_directory, "Input Muldex files", "*.sat; *.pic");
    if (chosen) {
      std::string name, folder;
      window_module::get_name_directory(*chosen, name, folder);
      work_directory = folder;
      shown_result = result_name(name);
      input_file = folder + name;
      result_file = folder + shown_result;
    }
  }

  // A file that cannot be read: its box, the window kept until the user has
  // read it, and status 1.
  const auto refuse = [&](const std::string& text) {
    if (io.error_box) io.error_box(text);
    if (io.read_line) io.read_line();
    return 1;
  };
  const int in_unit = unit_find_free(10);
  std::error_code ec;
  if (input_file.empty() || !file_exists(normal_path(input_file)) ||
      std::filesystem::is_directory(normal_path(input_file), ec) ||
      !unit_open(in_unit, normal_path(input_file), unit_mode::read)) {
    // A folder, a pipe or a device: a console run says what it is in one
    // line, never that the file was not found.
    if (unit_run_is_console() && unit_input_is_no_file(normal_path(input_file)))
      return refuse("The input " + input_file + " is not read: it is " +
                    describe_non_regular_file(normal_path(input_file)) + ", not a file");
    mess(" => Warning! ... File not found! ");
    if (input_file.empty()) return 0;  // the chooser cancelled
    return refuse("The file " + input_file + " cannot be opened (missing, a folder or unreadable)");
  }
  // The results go to a temporary, renamed over the result file only once the
  // input has read: a refused file leaves no result file.
  const int out_unit = unit_find_free(in_unit + 1);
  const std::string result_path = normal_path(result_file);
  // A result that cannot be written: the file and the reason, and status 1.
  const auto not_written = [&] {
    // The result, or its temporary when that is what is in the way.
    const std::string& failed = unit_failure().path;
    const std::string shown = failed.size() > result_path.size() && failed.compare(0, result_path.size(), result_path) == 0
                                  ? result_file + failed.substr(result_path.size())
                                  : result_file;
    const std::string text = "The result file " + shown + " cannot be written: " + unit_failure().reason;
    mess(" => " + text);
    return refuse(text);
  };
  if (!unit_open_staged(out_unit, result_path)) {
    unit_close(in_unit);
    return not_written();
  }
  const double start = io.cpu_seconds ? io.cpu_seconds() : 0.0;

  auto close_units = [&] {
    unit_close(in_unit);
    unit_close(out_unit);
  };
  std::vector<std::string> said;  // the lines the reading shows
  const auto shown = io.show;
  io.show = [&](std::string_view l) {
    said.emplace_back(l);
    if (shown) shown(l);
  };
  long_line_said_here stop;  // a line over any input's: said in the box below
  const bool input_read = supercell_var::input_data(in_unit, out_unit);
  io.show = shown;
  if (!input_read && stop.line() > 0) {
    close_units();
    return refuse(long_line_text(input_file, stop.line()));
  }
  if (!input_read) {
    close_units();
    std::string text = "The file " + input_file + " cannot be read:";
    // The lines of a binary file would put its bytes in the box (its title).
    const auto lines = read_text_lines(normal_path(input_file));
    if (const std::size_t n = lines ? first_binary_line(*lines) : 0; n > 0)
      return refuse(text + "\n=> not a text file (line " + std::to_string(n) + ")");
    for (const std::string& l : said) text += "\n" + std::string(trim_both(l));
    return refuse(text);
  }
  // A last line without its line end may be a file cut inside it (its last
  // value cut into another): read, and said.
  if (!file_ends_with_line_end(normal_path(input_file)))
    if (const auto lines = read_text_lines(normal_path(input_file)); lines && !lines->empty())
      mess(" => Warning: " + unended_last_line(input_file, lines->size()));
  const int k_vt = supercell_var::input.k_vt;
  bool go_on = true;
  if (k_vt == 0)
    go_on = supercell_var::superlattice(out_unit);
  else if (k_vt == 1)
    go_on = supercell_var::zandrel(out_unit);
  else
    mess(" => Invalid KV parameter!");
  clear_run_stop();  // a stop asked for ends this search only
  unit_close(in_unit);
  if (!unit_commit(out_unit)) return not_written();
  // Committed: an interrupt from here on changes neither status nor message.
  unit_run_ended(0);
  if (!go_on) {
    // A search that ended early: the user reads the window, then the program ends.
    if (io.read_line) io.read_line();
    return 0;
  }

  cpu_report(io, start);
  mess(" ==> Results stored in the " + std::string(trim_right(shown_result)) + " file");
  if (io.read_line) io.read_line();

  if (file_exists(normal_path(dir_file))) {
    const std::string path = normal_path(dir_file);
    // Through a temporary of this run's own, renamed over it whole.
    if (unit_open_staged(out_unit, path)) {
      unit_write(out_unit, std::string(trim_right(work_directory)) + "\n");
      unit_commit(out_unit);
    }
  }
  return 0;
}
