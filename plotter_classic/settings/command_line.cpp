// The command line: a data file (with or without a format number and a
// pattern number), the word last (the plot saved at the last quit), a command
// file, or a list of data files; the format numbers by extension.
//
// The arguments are taken from the argument vector as they came, each one a
// word: a path keeps its blanks, commas and slashes, and its letter case
// (extensions and the word last are compared without case).
#include <charconv>
#include <string>
#include <vector>

#include "base/paths.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"
#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/export/export_services.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/shell/shell.h"
#include "plotter_classic/shell/state.h"

namespace vexmira {

namespace {
bool integer_word(const std::string& w, int& v) {
  std::string_view t = trim_both(w);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  if (t.empty()) return false;
  const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
  return r.ec == std::errc{} && r.ptr == t.data() + t.size();
}
void box(std::string_view text, std::string_view caption = {}) {
  vexmira_params.message_answer = kit::rw::message_box(text, caption);
}
void give_up() { vexmira_params.command_line_loading = 0; }
void sub_kind_13(int which) {
  auto& p = vexmira_params;
  p.ext_udf = which == 1;   // the dispatcher sets the other extension flags from the name
}
}  // namespace

void get_numero_format(std::string_view name, int& format) {
  auto& p = vexmira_params;
  const std::string_view n = trim_right(name);
  const std::size_t dot = n.rfind('.');
  if (dot == std::string_view::npos) return;
  const std::string ext = macros::l_case(n.substr(dot + 1));
  auto begins = [&](std::string_view s) { return ext.compare(0, s.size(), s) == 0; };
  struct row {
    const char* start;
    int format;
  };
  const row rows[] = {{"xy", 1},   {"int", 1},   {"sub", 2},  {"sim", 2},  {"dat", p.dat_command_line_format},
                      {"uxd", p.uxd_command_line_format},     {"cpi", 12}, {"udf", 13}, {"jcp", 13},
                      {"csv", 13}, {"xrdml", 13}, {"txt", 15}, {"asc", 15}, {"8r5", 52}, {"mpd", 53},
                      {"00", 54},  {"osz", 100}, {"prf", p.prf_command_line_format},      {"pat", 103},
                      {"gra", 104}, {"cif", 105}, {"mic", 201}, {"whp", 202}, {"ass", 203}, {"vzf", -1},
                      {"seq", -2},
                      // GSAS files by the extensions of their open-file filter
                      // (*.GSS, *.GSA: also .gsas) and the FXY(E) banks.
                      {"gss", 11}, {"gsa", 11}, {"fxy", 11}};
  for (const row& r : rows) {
    if (!begins(r.start)) continue;
    format = r.format;
    const std::string_view s = r.start;
    if (s == "udf") sub_kind_13(1);
    if (s == "csv") sub_kind_13(2);
    if (s == "jcp") sub_kind_13(3);
    if (s == "xrdml") sub_kind_13(4);
    if (s == "osz") p.osz_file_shown = 1;
    return;
  }
}

void test_format(int format, int& ok) {
  ok = format == -1 || (format >= 1 && format <= 15) || (format >= 51 && format <= 57) ||
               (format >= 100 && format <= 105) || (format >= 201 && format <= 203)
           ? 1
           : 0;
}

void lecture_fichier_cmd(int format, int& error) {
  auto& p = vexmira_params;
  if (format >= 100 && format <= 105) {
    p.reflections_loaded = 1;
    p.current_format = format;
    p.data_file_format = format;   // the profile dispatcher reads by it
    if (format == 100) p.osz_file_shown = 1;
    if (format == 101) p.fmt_prf = 1;
    if (format == 102) p.fmt_jana = 1;
    if (format == 103) p.fmt_rietan = 1;
    if (format == 104) p.fmt_debvin = 1;
    if (format == 105) p.fmt_cif = 1;
    readers::lecture_rietveld_file();
  } else if (format >= 201 && format <= 203) {
    p.non_pattern_plot = 1;
    p.current_format = format;
    p.data_file_format = format;   // the microstructure dispatcher reads by it
    p.dialog_ok = 1;
    p.whp_plot = format != 203 ? 1 : 0;
    p.ass_plot = format == 203 ? 1 : 0;
    readers::lecture_mic_file();
  } else if (format > 204 || format < -1) {
    box("! Erroneous format in command line !");
    give_up();
    error = 1;
  } else if (format >= 1 && format <= 15) {
    p.current_format = format;
    p.data_file_format = format;
    if (p.list_file_mode == 1) {
      const int count = p.nb_patterns_shown;
      for (int n = 1; n <= count; ++n) {
        p.nb_patterns = n;
        p.data_file_name = p.data_file_features(n).path.trimmed();
        readers::lecture_fichier();
        if (p.read_ok == 0) {
          p.nb_patterns = 0;
          return;
        }
      }
      p.nb_patterns = count;
    } else {
      readers::lecture_fichier();
    }
  } else if (format >= 51 && format <= 57) {
    p.current_format = format;
    p.data_file_format = format;
    if (format == 57) p.raw_data_mode = 1;
    readers::lecture_fichier();
  } else if (format == -1) {
    p.plot_file_name = p.data_file_name;   // the plot file reader's name
    exports::lecture_fichier_vzf("VZF");
  } else if (format == 0) {
    box("!! Undetermined format !! (complete the line [MY COMMAND LINE DEFAULT FORMATS] in vexmira.set)",
        "WARNING:");
    give_up();
  }
}

void ligne_commande() {
  auto& p = vexmira_params;
  std::vector<std::string> words;
  for (int i = 1; i <= kit::os::arg_count(); ++i)
    if (!trim_both(kit::os::arg(i)).empty()) words.push_back(std::string(trim_both(kit::os::arg(i))));
  if (words.empty()) return;
  p.command_line_loading = 1;
  // A word "-NaN" is refused as the word counter refuses it.
  std::string joined;
  for (const auto& w : words) joined += (joined.empty() ? "" : " ") + w;
  macros::nombre_de_colonnes(joined);
  if (p.read_ok == 0) return give_up();
  int format = 0;   // undetermined until the arguments say it
  if (words.size() == 1) {
    p.data_file_name = words[0];
    const std::string lower = macros::l_case(words[0]);
    if (lower.compare(0, 4, "last") == 0) {
      format = -1;
      const std::string dir(p.vexmira_directory.trimmed());
      p.data_file_name = macros::join_path(dir, "last.vzf");
      p.working_directory = macros::join_path(dir, "");
      p.vzf_file = p.data_file_name;
    } else if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".cmd") == 0) {
      p.command_file_mode = 1;
      run_command_file(p.data_file_name.trimmed());
      stop_program();
    } else {
      get_numero_format(words[0], format);
    }
  } else {
    int f = 0, pattern = 0;
    const std::size_t n = words.size();
    const std::string* name = nullptr;
    bool have_pattern = false;
    if (n >= 3 && integer_word(words[1], f) && integer_word(words[2], pattern)) {
      name = &words[0], have_pattern = true;
    } else if (n >= 3 && integer_word(words[0], f) && integer_word(words[2], pattern)) {
      name = &words[1], have_pattern = true;
    } else if (integer_word(words[1], f)) {
      name = &words[0];
    } else if (integer_word(words[0], f)) {
      name = &words[1];
    }
    if (!name) {
      box("! Problem in reading the arguments !");
      return give_up();
    }
    p.data_file_name = *name;
    if (have_pattern) p.current_pattern = pattern;
    int ok = 0;
    test_format(f, ok);
    if (ok == 0) {
      box("! Erroneous Vexmira format number !");
      return give_up();
    }
    format = f;
  }
  const std::string file(p.data_file_name.trimmed());
  if (file.find('.') == std::string::npos) {
    box("! No extension in the data file name !");
    return give_up();
  }
  if (const std::string what = describe_non_regular_file(file); !what.empty()) {
    box("! " + file + " is " + what + ", not a file !", "WARNING:");
    return give_up();
  }
  if (!kit::os::file_exists(file)) {
    p.message_text = " ==> " + file + " does not exist in the current directory";
    box(p.message_text.trimmed(), "WARNING:");
    return give_up();
  }
  // The folder of the file named is where its list's names are found and
  // where the choosers open.
  std::string bare, folder;
  macros::get_name_directory(file, bare, folder);
  if (!folder.empty()) p.working_directory = folder;
  p.last_file_name = bare;
  if (macros::l_case(file).find(".buf") != std::string::npos) {
    p.list_file_mode = 1;
    readers::lecture_fichier_tampon();
    if (p.read_ok == 0) return give_up();
  }
  int error = 0;
  p.read_ok = 0;   // a format without a reader reads nothing
  lecture_fichier_cmd(format, error);
  p.list_file_mode = 0;
  p.current_data_file = p.data_file_name;
  p.last_pattern_file = p.data_file_name;
  // Any failure (a box shown) gives the start without arguments: the
  // start-up opens the window.
  if (p.read_ok == 0 || error == 1 || p.command_line_loading == 0) return give_up();
  rw_main();
  drawing::dessin();
  if (p.reflections_loaded == 1) readers::dir_prf_files();
  p.calc_pattern_flag = 0;
  p.peak_list_shown = 0;
  p.background_points_shown = 0;
  modification_menus();
  kit::rw::loop();
}

}  // namespace vexmira
