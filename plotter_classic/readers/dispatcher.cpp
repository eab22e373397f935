// The format dispatcher of the data files and the axis legends.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "base/fortran_read.h"
#include "base/units.h"
#include "kit/gui/realwin.h"
#include "plotter_classic/dialogs/dialogs.h"
#include "plotter_classic/readers/readers.h"
#include "plotter_classic/readers/readers_services.h"
#include "plotter_classic/shell/macros.h"
#include "plotter_classic/settings/settings.h"
#include "plotter_classic/shell/state.h"

namespace vexmira::readers {

void definition_legendes() {
  auto& p = vexmira_params;
  if (p.fixed_legends == 1) return;
  if (p.data_in_tof == 1) p.x_legend = "t.o.f. (microsec.)";
  else if (p.data_in_energy == 1) p.x_legend = "Energy (Kev)";
  else if (p.single_crystal_prf == 1 && p.plot_i_sinthl == 1) p.x_legend = "sin Theta / lambda (\xC5-1)";
  else if (p.single_crystal_prf == 1) p.x_legend = "F2obs";
  else p.x_legend = "2 Theta (deg.)";
  if (p.caglioti_curve_shown == 1 || p.irf_curves_shown == 1) p.y_legend = "Fwhm (deg.)";
  else if (p.single_crystal_prf == 1 && p.plot_i_sinthl != 1) p.y_legend = "F2calc";
  else p.y_legend = "Intensity (arb. units)";
}

namespace {

// The extension after the last "." of the name, in lower case; blank
// without one.
std::string extension_of(const std::string& name) {
  const auto dot = name.find_last_of('.');
  if (dot == std::string::npos) return {};
  return macros::l_case(trim_right(std::string_view(name).substr(dot + 1)));
}

// Formats 13 and 15 choose their reader by the file's extension.
void read_by_extension() {
  auto& p = vexmira_params;
  const std::string name(p.data_file_name.trimmed());
  const std::string ext = extension_of(name);
  p.ext_udf = ext == "udf" ? 1 : 0;
  struct by_ext {
    int format;
    const char* ext;
    void (*reader)();
  };
  static constexpr by_ext readers[] = {
      {13, "udf", data_panalytical_udf}, {13, "jcp", data_panalytical_jcp}, {13, "csv", data_panalytical_csv},
      {13, "xrdml", data_panalytical_xrdml}, {13, "", data_old_philips},   {15, "txt", data_rigaku_txt},
      {15, "asc", data_rigaku_asc},
  };
  for (const auto& r : readers) {
    if (r.format == p.data_file_format && ext == r.ext) {
      r.reader();
      return;
    }
  }
  refuse_read("! No reader of format " + std::to_string(p.data_file_format) + " for the extension \"" + ext + "\" !",
              "! Problem: no reader for the extension of the file !");
}

// The readers of the instrument codes, GSAS and the vendor formats, with the
// flags the dispatcher sets after them; false for a format they do not read.
bool read_by_format(int n) {
  auto& p = vexmira_params;
  struct member {
    int format;
    void (*reader)();
    int code;
  };
  static constexpr member members[] = {
      {2, lecture_fichier_instrm0, 0},  {3, lecture_fichier_instrm1, 1},   {4, lecture_fichier_instrm3, 3},
      {5, lecture_fichier_instrm4, 4},  {6, lecture_fichier_instrm5, 5},   {7, lecture_fichier_instrm6, 6},
      {8, lecture_fichier_instrm8, 8},  {10, lecture_fichier_instrm11, 11}, {11, read_gsas, 12},
      {14, lecture_fichier_instrm14, 14}, {12, data_cpi, -1}, {13, read_by_extension, 13},
      {15, read_by_extension, -1},
  };
  for (const auto& m : members) {
    if (m.format != p.data_file_format) continue;
    if (m.format == 14 && p.sigma_arrays_on == 0) {
      // The banks keep their sigmas in a column each.
      p.sigma_arrays_on = 1;
      p.sigY.allocate(p.Max_Points, p.Max_Patterns);
      p.sigma.allocate(p.Max_Patterns);
      p.raw_sigma.allocate(p.Max_Patterns);
    }
    p.read_ok = 1;
    m.reader();
    p.data_file_mode = 1;
    if (m.format == 14) {
      p.isis_data = 1;
    } else {
      p.sigma(n) = 1;
      for (int k = n; k <= p.nb_patterns; ++k) {
        if (m.code >= 0) p.ZQP_Format(k) = m.code;
        p.sigma(k) = 1;
      }
    }
    return true;
  }
  return false;
}

// The patterns of the second and later banks: the file's record, shown.
void name_banks(int n, int shown, const std::string& file) {
  auto& p = vexmira_params;
  for (int k = n; k <= p.nb_patterns; ++k) {
    auto& r = p.data_file_features(k);
    r.path = p.data_file_name.trimmed();
    r.format = p.data_file_format;
    if (p.data_file_format == 14) r.name = "BANK_" + std::to_string(k - n + 1);
    else if (k > n && r.name.trimmed().empty()) r.name = file;
  }
  p.nb_patterns_shown = shown;
}

// The raw detector files (formats 51 to 55). The multi-detector ones make
// patterns 1 to m: the ESRF analysers empty the store first, the 8R5 and QKD
// counters make it large enough for their 50 (or 20) and 70 counters. True
// when the store was emptied or overwritten from pattern 1 on.
bool read_raw_detectors(int n) {
  auto& p = vexmira_params;
  const int format = p.data_file_format;
  if (format == 54 || format == 55) {
    p.read_ok = 1;
    if (format == 54) data_h73_h53();
    else read_2r7();
    p.data_file_mode = 1;
    p.sigma(n) = 1;
    return false;
  }
  const text file = p.data_file_name;
  const int loading = p.command_line_loading;
  auto put_back = [&] {
    p.data_file_format = format;
    p.data_file_name = file;
    p.command_line_loading = loading;
  };
  if (format == 51) {
    reinitialisation();
    put_back();
    p.read_ok = 1;
    data_esrf_multi_analysers();
    p.esrf_multi_analysers = 1;
    p.data_file_mode = 0;
    p.nb_patterns_shown = p.nb_patterns;
  } else {
    const int need = format == 52 ? 50 : 70;
    if (p.Max_Patterns < need) {
      p.current_format = format;
      p.current_file = file;
      deallocate_arrays();
      p.Max_Patterns = format == 52 ? 80 : 75;
      p.Max_Points = format == 52 ? 5000 : 2500;
      allocate_arrays();
      read_vexmira_set(0);
      definition_couleurs();
      init_param();
      put_back();
    }
    int counters = 50;
    p.read_ok = 1;
    if (format == 52) {
      read_8r5(counters);
      p.raw_8r5_data = 1;
    } else {
      read_qkd();
      counters = 70;
      p.raw_qkd_data = 1;
    }
    p.data_file_mode = 0;
    p.nb_patterns = p.nb_patterns_shown = std::min(counters, p.Max_Patterns);
    p.write_file_names = 0;
  }
  for (int k = 1; k <= std::min(p.nb_patterns, p.sigma.size()); ++k) p.sigma(k) = 0;
  if (p.read_ok == 0) p.raw_8r5_data = p.raw_qkd_data = p.esrf_multi_analysers = 0;
  return true;
}

// The detectors' patterns of a multi-detector file: its record, named
// "analyser_" or "counter_" and the number, the default wavelength.
void name_detectors(const std::string& file) {
  auto& p = vexmira_params;
  const char* word = p.esrf_multi_analysers != 0 ? "analyser_" : "counter_";
  for (int k = 1; k <= p.nb_patterns; ++k) {
    auto& r = p.data_file_features(k);
    r.path = file;
    r.format = p.data_file_format;
    r.name = word + std::to_string(k);
    p.trace_pattern(k) = 1;
    if (p.longueur_d_onde(k) < 1.0e-6f) p.longueur_d_onde(k) = p.lambda1;
  }
}

// The points of patterns first..last that are not finite (a value read as
// NaN or infinite, or one that grew so in the reader's sums): the read is
// refused, naming the line of the value, or the point when no line holds one.
// read_ok 0 then.
void refuse_points_not_finite(int first, int last) {
  auto& p = vexmira_params;
  for (int k = first; k <= last; ++k) {
    const int N = std::min(p.nombre_de_points(k), p.X.rows());
    for (int i = 1; i <= N; ++i) {
      const bool sigma = p.sigY.rows() >= i && p.sigY.columns() >= k && !std::isfinite(p.sigY(i, k));
      const bool shared_sigma = k == last && p.sigY.rows() >= i && p.sigY.columns() >= 1 && !std::isfinite(p.sigY(i, 1));
      if (std::isfinite(p.X(i, k)) && std::isfinite(p.Y(i, k)) && !sigma && !shared_sigma) continue;
      const int line = line_of_value_not_finite(p.data_file_name.trimmed());
      if (line > 0) {
        report_read_error(not_single_message, line);
      } else {
        refuse_read("! Point " + std::to_string(i) + " of the pattern is not finite (its values grow beyond single "
                        "precision) !",
                    "! Problem: a point that is not finite !");
      }
      p.read_ok = 0;
      return;
    }
  }
}

}  // namespace

void lecture_fichier() {
  auto& p = vexmira_params;
  p.data_file_name = macros::left_adjusted(p.data_file_name.view());
  const std::string name = p.data_file_name.str();
  close_unit(1);
  if (refuse_not_a_file(name)) return;
  if (!reopen_unit(1, name)) {
    p.message_answer = kit::rw::message_box("! ERROR OPENING THE " + name + " FILE !", "");
    p.read_ok = 0;
    return;
  }
  // A file that is no text (a NUL byte, a line no record comes near) is
  // refused where that is met, before any reader takes it whole.
  if (refuse_no_text_file(name)) return;
  int before = p.nb_patterns, before_shown = p.nb_patterns_shown;
  if (p.list_file_mode == 0) {
    if (p.keep_pattern_index == 0) {
      p.nb_patterns += 1;
      p.nb_patterns_shown += 1;
    }
    if (p.nb_patterns_shown == 1 && p.scan_2r9_mode == 0) p.current_pattern = 1;
    p.extra_pattern_room = p.nb_patterns + 2 == p.Max_Patterns ? 0 : 1;
  }
  const int n = p.nb_patterns;
  if (n < 1 || n > p.Max_Patterns) {
    // The callers refuse a file when the store is full; a full store is
    // refused here as well rather than written past its end.
    close_unit(1);
    p.nb_patterns = before;
    p.nb_patterns_shown = before_shown;
    p.message_answer = kit::rw::message_box("! No room for another pattern in the store !", name);
    p.read_ok = 0;
    return;
  }
  p.multi_column_file = 0;
  for (int k = n; k <= p.data_file_features.size(); ++k) p.data_file_features(k).fit_curve = false;
  p.data_file_features(n).path = name;
  p.data_file_features(n).format = p.data_file_format;
  p.extra_pattern = 0;
  // JCAMP records begin with "##": a JCP file has no comment lines to skip.
  if (!(p.data_file_format == 13 && extension_of(name) == "jcp")) lecture_lignes_commentaires(1, name);
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("read");
  p.raw_sigma(n) = 0;
  p.read_ok = 0;
  const int format = p.data_file_format;
  if (format == 1) {
    lecture_fichier_format1();
    p.data_file_mode = 1;
    p.sigma(n) = p.multi_column_file == 1 ? 0 : 1;
  } else if (format >= 51 && format <= 55) {
    if (read_raw_detectors(n)) before = before_shown = 0;
  } else if (format == 9 || format == 56) {
    p.uxd_file = 1;
    p.read_ok = 1;
    data_socabim(format == 9 ? "single" : "multi");
    p.data_file_mode = 1;
    for (int k = n; k <= p.nb_patterns && p.read_ok == 1; ++k) p.ZQP_Format(k) = 9, p.sigma(k) = 1;
  } else if (format == 57) {
    p.read_ok = 1;
    read_2r9();
    close_unit(1);
    if (p.read_ok == 1) refuse_points_not_finite(1, p.nb_patterns);
    if (p.read_ok == 1) {
      p.data_file_mode = 1;
      p.scan_2r9_mode = 1;
      p.fixed_legends = 1;
      single_crystal_scans = 1;
      for (int k = 1; k <= p.nb_patterns; ++k)
        if (p.longueur_d_onde(k) < 1.0e-6f) p.longueur_d_onde(k) = p.lambda1;
      if (p.command_line_loading == 0) dialogs::create_reading_data_box("process");
    } else if (p.keep_pattern_index == 0) {
      p.nb_patterns = before;
      p.nb_patterns_shown = before_shown;
      dialogs::destroy_reading_data_box();
    } else {
      // The store was made again for the file: the scans read before the
      // failure stay.
      while (p.nb_patterns > 0 && p.nombre_de_points(p.nb_patterns) == 0) --p.nb_patterns;
      p.nb_patterns_shown = std::min(p.nb_patterns, 1);
      dialogs::destroy_reading_data_box();
    }
    return;
  } else if (!read_by_format(n)) {
    // No reader has this number (profile and microstructure files have
    // readers of their own): a failed read, the store as it was.
    refuse_read("! No reader of data file format " + std::to_string(p.data_file_format) + " for " +
                    std::string(p.data_file_name.trimmed()) + " !",
                "! Problem: unknown data file format !");
  }
  // Formats 51 to 53 make their patterns from 1 on.
  if (p.read_ok == 1) refuse_points_not_finite(format >= 51 && format <= 53 ? 1 : n, p.nb_patterns);
  close_unit(1);
  if (p.read_ok == 0) {
    p.nb_patterns = before;
    p.nb_patterns_shown = before_shown;
    p.uxd_file = 0;
    dialogs::destroy_reading_data_box();
    return;
  }
  if (p.multi_column_file == 1) {
    // The columns were appended from pattern n on: each keeps the file and
    // is named after its column.
    for (int k = n; k <= p.nb_patterns; ++k) {
      char b[16];
      std::snprintf(b, sizeof b, "column %2d", k - n + 2);
      p.data_file_features(k).name = b;
      p.data_file_features(k).path = name;
      p.data_file_features(k).format = p.data_file_format;
    }
    p.nb_patterns_shown = before_shown + (p.nb_patterns - before);
    if (p.nb_patterns <= 80) {
      p.dialog_rows = (p.nb_patterns + p.extra_pattern) * 2 + 2;
      dialogs::dialog_box_select_files();
    }
  } else {
    std::string file, directory;
    macros::get_name_directory(name, file, directory);
    // FXY and FXYE banks are named by the GSAS reader ("BANK_" and the bank).
    if (format != 11 || p.data_file_features(n).name.trimmed().empty()) p.data_file_features(n).name = file;
    p.working_directory = directory;
    if (format == 11 || format == 14) name_banks(n, before_shown + (p.nb_patterns - before), file);
    if (format >= 51 && format <= 53) name_detectors(name);
    if (format == 56 || (format == 13 && p.nb_patterns > n)) {
      // The scans of a UXD multi-scan file or of an older Philips file.
      for (int k = n; k <= p.nb_patterns; ++k) {
        p.data_file_features(k).path = name;
        p.data_file_features(k).format = format;
        p.data_file_features(k).name = "scan_#" + std::to_string(k - n + 1);
      }
      p.nb_patterns_shown = before_shown + (p.nb_patterns - before);
    }
  }
  definition_legendes();
  if (p.scan_2r9_mode == 0) copy_current_pattern(n);
  const int N = p.nombre_de_points(n);
  // The readers of several patterns put each one's sigmas in its own column
  // themselves.
  if (format != 14 && p.nb_patterns == n && p.sigma_arrays_on == 1 && p.sigma(n) == 1 && N > 0 && p.sigY.columns() >= n)
    for (int i = 1; i <= N; ++i) p.sigY(i, n) = p.sigY(i, 1);
  if (p.longueur_d_onde(n) < 1.0e-6f) p.longueur_d_onde(n) = p.lambda1;
  if (p.command_line_loading == 0) dialogs::create_reading_data_box("process");
}

void copy_current_pattern(int n) {
  auto& p = vexmira_params;
  const int N = std::min(p.nombre_de_points(n), p.X.rows());
  for (auto* a : {&p.tmp_x, &p.tmp_y, &p.tmp_sigY})
    if (a->size() < N) a->allocate(p.X.rows());
  for (int i = 1; i <= N; ++i) {
    p.tmp_x(i) = p.X(i, n);
    p.tmp_y(i) = p.Y(i, n);
    p.tmp_sigY(i) = p.sigY.rows() >= i && p.sigY.columns() >= 1 ? p.sigY(i, 1) : 0.0f;
  }
  p.npts = N;
  p.current_2theta = p.data_2theta;
  p.current_tof = p.data_in_tof;
  p.current_legend = p.main_legend;
  if (p.current_pattern >= 1 && p.current_pattern <= p.data_file_features.size()) {
    p.current_format = p.data_file_features(p.current_pattern).format;
    p.current_file = p.data_file_features(p.current_pattern).path;
  }
  // The copy keeps the record of the pattern it holds (current_file names
  // the current pattern's file, which after a second read is another one).
  p.current_record = p.data_file_features(n);
  p.current_file_name = p.last_file_name.trimmed();
}

void get_data_file_features() {
  auto& p = vexmira_params;
  if (p.data_file_features.size() < 1 || p.X.columns() < 1) return;
  p.nb_patterns = 1;
  if (p.scan_2r9_mode == 0) p.current_pattern = 1;
  p.nb_patterns_shown = p.current_pattern;
  const int N = std::min({p.npts, p.X.rows(), p.tmp_x.size()});
  p.nombre_de_points(1) = std::max(0, N);
  for (int i = 1; i <= N; ++i) {
    p.X(i, 1) = p.tmp_x(i);
    p.Y(i, 1) = p.tmp_y(i);
    if (p.sigY.rows() >= i && p.sigY.columns() >= 1) p.sigY(i, 1) = p.tmp_sigY(i);
  }
  p.read_ok = 1;
  const int format = p.data_file_features(1).format;
  p.data_file_features(1) = p.current_record;
  p.data_file_features(1).format = format;
  std::string name, directory;
  macros::get_name_directory(p.current_record.path.trimmed(), name, directory);
  p.data_file_features(1).name = name;
  p.working_directory = directory;
  p.data_2theta = p.current_2theta;
  p.data_in_tof = p.current_tof;
  p.x_space = 1;
  p.data_file_mode = 1;
  definition_legendes();
  p.main_legend = p.current_legend;
}

void lecture_fichier_tampon() {
  auto& p = vexmira_params;
  const std::string name = p.data_file_name.str();
  close_unit(1);
  if (refuse_not_a_file(name)) return;
  if (!reopen_unit(1, name)) {
    p.message_answer = kit::rw::message_box("! ERROR OPENING THE " + name + " FILE !", "");
    p.read_ok = 0;
    return;
  }
  int count = 0;
  std::string line;
  while (count < p.Max_Patterns && read_unit_line(1, line)) {
    line = macros::left_adjusted(line.substr(0, 256));
    if (trim_both(line).empty()) break;
    std::string entry;
    const ritem items[] = {entry};
    if (read_list(line, nullptr, items) != list_status::ok || trim_both(entry).empty()) break;
    ++count;
    // The names are taken in the list's folder (joined with a separator when
    // the folder lacks one).
    p.data_file_features(count).path = macros::join_path(p.working_directory.trimmed(), trim_both(entry));
  }
  p.nb_patterns_shown = count;
  p.extra_pattern_room = count == p.Max_Patterns ? 0 : 1;
  if (p.extra_pattern_room == 1) p.current_pattern = 1;
  close_unit(1);
  p.list_file_mode = 1;
  p.read_ok = 1;
}

}  // namespace vexmira::readers
