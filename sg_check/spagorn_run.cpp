// One run of the check (the Run button): the reflection file read, the good
// reflections, the scan of the crystal system's rows, the ranking, the report
// <code>.spg and the account of the run in the Info Window.
#include <fstream>
#include <string>
#include <vector>

#include "base/paths.h"
#include "base/fortran_format.h"
#include "kit/os/os.h"
#include "numerics/math_gen.h"
#include "sg_check/spagorn_check.h"
#include "sg_check/spagorn_param.h"
#include "text/crystal_types.h"
#include "text/io_messages.h"

namespace spagorn_param {
namespace {

// The report, kept in memory and written whole (a temporary renamed over the
// old report) at every end of the run that reached the files.
struct report_file {
  std::string name;
  std::vector<std::string> lines;
  void add(const std::vector<std::string>& v) { lines.insert(lines.end(), v.begin(), v.end()); }
  void add(std::string s) { lines.push_back(std::move(s)); }
  // Every line goes to <name>.tmp first, and only the rename touches the old report, so a write
  // that fails half-way leaves the previous one as it was. On failure the temporary is removed and
  // an error box is shown, but the run goes on.
  void write() const {
    const std::string tmp = name + ".tmp";
    {
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      for (const std::string& l : lines) out << l << '\n';
      // Closing flushes the stream, so an error in the last buffered bytes shows in the state
      // tested before the rename.
      out.close();
      if (out && kit::os::rename_file(tmp, name)) return;
    }
    kit::os::remove_file(tmp);
    error_message("Error writing the report " + name);
  }
};

// The Info Window: the first line of a run opens it with the mode value 1.
struct info_window {
  bool first = true;
  void add(const std::string& s) {
    if (first) write_scroll_text(s, 1);
    else write_scroll_text(s);
    first = false;
  }
  void add(const std::vector<std::string>& v) {
    for (const std::string& s : v) add(s);
  }
};

// Strips blanks only, tabs stay; a text of nothing but blanks gives an empty string.
std::string trim(std::string_view s) {
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  return std::string(s.substr(a, s.find_last_not_of(' ') - a + 1));
}

}  // namespace

void spagorn_procedure() {
  using namespace spagorn;
  // The pointer stays in use to the end of the run, for the conditions and for the scan, so a null
  // one ends the run before a file is opened.
  const row_range* range = range_of(par.crystal_system);
  if (!range) {
    error_message("Crystallographic system was undefined!");
    return;
  }
  std::string name = trim(par.hkl_file);
  // "quartz" is read as "quartz.hkl", while a name that holds a dot is taken as it stands.
  if (!par.cif_selected && name.find('.') == std::string::npos) name += ".hkl";
  std::vector<std::string> lines;
  if (const std::string what = describe_non_regular_file(name); !what.empty()) {
    error_message("The reflection file " + name + " is " + what + ", not a file");
    return;
  }
  if (!kit::os::file_exists(name) || !load_text_lines(name, lines)) {
    error_message("Sorry, not found the reflection file " + name);
    return;
  }
  // Powder positions need the wavelength and the cell: refused before reading.
  crystal_cell cell;
  if (par.powder) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // s_max further down divides by this wavelength.
    if (!(par.wavelength > 0.0f)) {
      error_message("Powder data need the wavelength: Lambda must be greater than 0!");
      return;
    }
    const auto& c = par.cell_parameters;
    // Fills cell, which rank_powder needs later; in a single-crystal run it is neither set nor
    // used.
    set_crystal_cell(vec3f{{c[0], c[1], c[2]}}, vec3f{{c[3], c[4], c[5]}}, cell);
    if (crys_error) {
      error_message("Powder data need the unit cell:" + std::string(crys_error_message.trimmed()) + " (" +
                    trim(spagorn::fline("(3f10.4,3f9.3)", c)) + ")");
      return;
    }
  }

  // From here on each way out writes the report, so a report of the same code is replaced even by
  // a run that fails. When the reflection count is refused no line has been added yet, and the
  // file written is empty.
  report_file report{trim(par.job_code) + ".spg", {}};
  layout_choice layout;
  layout.powder = par.powder;
  layout.data_format = par.data_format;
  layout.max_angle = par.max_angle;
  layout.n_fwhm = par.n_fwhm;
  reflection_set refl;
  const read_result rr = read_reflections(lines, layout, refl);
  if (rr.outcome == read_outcome::count_unreadable) {
    report.write();
    error_message("Error reading the number of reflections in file " + name);
    return;
  }
  if (rr.outcome == read_outcome::count_too_low) {
    report.write();
    error_message("The number of reflections read " + spagorn::fline("(i2)", rr.declared) + " is too low!");
    return;
  }

  run_conditions cond;
  cond.hkl_file = name;
  cond.range = range;
  cond.check_centred = par.check_centred;
  cond.powder = par.powder;
  cond.max_angle = par.max_angle;
  cond.n_fwhm = par.n_fwhm;
  cond.threshold_percent = par.threshold_percent;
  // Powder data carry their title in the file's first line; for a single crystal the title field
  // of the dialog is used.
  cond.title = par.powder ? rr.title : par.job_title;
  const std::vector<std::string> banner = banner_lines(), conditions = condition_lines(cond);
  report.add(banner);
  report.add("    ");
  report.add("   Conditions: ");
  report.add(conditions);
  report.add("    ");
  report.add(title_line(cond));
  report.add("");
  report.add(" => List of read reflections:");
  report.add("");
  info_window info;
  info.add("");
  info.add(banner);
  info.add("");
  info.add("   Conditions: ");
  info.add(conditions);
  info.add("");
  info.add(title_line(cond));
  info.add("");

  // The marking comes before the listing and the scan, since the good flags of refl are set by the
  // check and not by the reading.
  const int n_good = mark_good(refl, par.powder, par.n_sigma, par.n_fwhm);
  report.add(reflection_listing(refl, par.powder));
  if (n_good < min_good) {
    // Written before the stop box, so the listing is there to show which reflections were read.
    report.write();
    std::string text = "Too fe GOOD reflections! \r\n";
    text += par.powder ? "... diminish de value of DFW, now DFW= " + spagorn::fline("(f8.4)", par.n_fwhm)
                       : std::string("Humm..., re-measure your crystal! ");
    // A reading that broke off early may be why so few reflections are good, so the line is
    // quoted, cut to 60 characters.
    if (rr.stopped_line > 0)
      text += "\r\nThe reading of " + name + " stopped at line " + std::to_string(rr.stopped_line) + ": " +
              trim(rr.stopped_text).substr(0, 60);
    stop_message(text);
    return;  // back to the dialog, its values kept
  }

  // The percentage is taken of the largest intensity: 3 percent of 2000 gives 60. With no positive
  // intensity i_max is 0, and so is the threshold.
  const float threshold_intensity = par.threshold_percent * refl.i_max * 0.01f;
  scan_result scan = scan_groups(refl, *range, par.check_centred, par.powder, threshold_intensity);
  if (par.powder) {
    // max_angle is a 2theta, hence the half: 40 degrees at wavelength 1.54 give sin(20)/1.54,
    // about 0.222.
    const float s_max = sind_sp(par.max_angle * 0.5f) / par.wavelength;
    rank_powder(scan.list, cell, s_max);
  } else {
    rank_single(scan.list);
  }

  const std::vector<std::string> totals = totals_lines(n_good, refl.i_max, threshold_intensity, scan.tested);
  const std::vector<std::string> unbuilt = unbuilt_lines(scan.unbuilt);
  std::vector<std::string> list;
  list.push_back(list_head_line(static_cast<int>(scan.list.size())));
  for (const std::string& s : column_head_lines(par.powder)) list.push_back(s);
  for (const candidate& c : scan.list) list.push_back(group_line(c, par.powder));
  report.add("");
  report.add(totals);
  report.add(unbuilt);
  report.add("");
  report.add(list);
  // The report is saved before the Info Window gets the same totals and list; the reflection
  // listing goes to the report alone.
  report.write();
  info.add("");
  info.add(totals);
  info.add(unbuilt);
  info.add("");
  info.add("");
  info.add(list);
}

}  // namespace spagorn_param
