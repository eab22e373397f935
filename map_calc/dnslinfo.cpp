// dnslinfo: banner, listing, peak table and closing block.
#include "map_calc/dnslinfo.h"

#include <chrono>
#include <cstdio>

#include "atoms/geom_calculations.h"
#include "base/fortran_format.h"
#include "base/paths.h"
#include "base/units.h"
#include "map_calc/dnslfft.h"
#include "map_calc/dnslparametros.h"
#include "map_calc/dnslpeaks.h"

namespace dnslinfo {

using namespace dnslparametros;

namespace {

// No stream given means the console, so every printing function here can be called with or without
// a unit.
int unit_of(std::optional<int> stream) { return stream ? *stream : unit_stdout; }

void put(int u, const std::string& s) { unit_write(u, s); }
void line(int u, const std::string& s) { unit_write_line(u, s); }

// Frame width: 2 + 75 + 1 = 78 characters. The framed lines built below add up to the same width,
// so a change here has to be carried into them.
std::string star_line() { return " !" + std::string(75, '*') + "!"; }

// localtime_r fills the caller's own struct, where localtime would hand back a static buffer
// shared by the process.
std::tm now() {
  const std::time_t t = std::time(nullptr);
  std::tm out{};
  localtime_r(&t, &out);
  return out;
}

// Reads title_shown, so print_info has to set that before its first section.
void section(int u, const std::string& name) {
  line(u, " !----");
  line(u, " !----  DUNSIL  PROGRAM " + std::string(os_text.view()));
  line(u, " !----     " + name);
  line(u, " !----  " + std::string(title_shown.trimmed()));
  line(u, " !----");
  line(u, " ");
}

}  // namespace

// The text between the frame marks is 63 wide: the date is padded to 49 and the 14 characters of
// "Time: hh:mm:ss" fill the rest. tm_mon counts from 0 and tm_year from 1900, hence the additions.
std::string date_line(const std::tm& t) {
  char date[32], time[32];
  std::snprintf(date, sizeof date, "Date: %02d/%02d/%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
  std::snprintf(time, sizeof time, "Time: %02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
  std::string field = date;
  field.resize(49, ' ');
  field += time;
  field.resize(63, ' ');
  return " !****  " + field + "  ****!";
}

// Trailing blanks do not count towards the 72. A title of 74 characters would fit in 75 but is
// still shortened, to 72 + 3 = 75.
std::string shown_title(const std::string& t) {
  std::string s = t.substr(0, std::min<std::size_t>(75, t.size()));
  if (len_trim(t) > 72) s = t.substr(0, 72) + "...";
  return s;
}

void print_header(std::optional<int> stream) {
  const int u = unit_of(stream);
  std::string release = " !****";
  release += std::string("  Talvanor crystallographic suite");
  // Padding to 57 keeps "Release:" in a fixed column whatever the length of the suite name before
  // it.
  release.resize(57, ' ');
  release += "Release:  " + std::string(version_text.view()) + " ****!";
  line(u, star_line());
  line(u, " !****  FOURIER MAPS CALCULATION PROGRAM " + std::string(os_text.view()) + "****!");
  line(u, release);
  line(u, " !****  " + std::string(63, ' ') + "  ****!");
  line(u, date_line(now()));
  line(u, star_line());
  line(u, " ");
}

// Prints what testing_data and do_fft left in the shared variables. The steps are fractions of a
// cell edge, 1/8 = 0.125 for 8 points; init_var leaves ngrid at 0, so the grid must be set before
// this runs.
void write_fft_info(std::optional<int> stream) {
  const int u = unit_of(stream);
  put(u, ffmt("(7x,'Type: ',A)", dnslfft::synthesis_name(fou_type)));
  line(u, " ");
  put(u, ffmt("(7x,'Grid Dimensions:    Nx = ',I4,T40,'Dx = ',F6.3)", ngrid[0], 1.0f / static_cast<float>(ngrid[0])));
  put(u, ffmt("(T28,'Ny = ',I4,T40,'Dy = ',F6.3)", ngrid[1], 1.0f / static_cast<float>(ngrid[1])));
  put(u, ffmt("(T28,'Nz = ',I4,T40,'Dz = ',F6.3)", ngrid[2], 1.0f / static_cast<float>(ngrid[2])));
  line(u, " ");
  put(u, ffmt("(7x,'Reflections used: ',I8)", n_used));
  line(u, " ");
  put(u, ffmt("(T28,'H max = ',I4,5x,'H min = ',I4,5x)", hkl_max[0], hkl_min[0]));
  put(u, ffmt("(T28,'K max = ',I4,5x,'K min = ',I4,5x)", hkl_max[1], hkl_min[1]));
  put(u, ffmt("(T28,'L max = ',I4,5x,'L min = ',I4,5x)", hkl_max[2], hkl_min[2]));
  line(u, " ");
  put(u, ffmt("(7x,'F000 = ',F10.3,T38,'Scale = ',F10.3)", f000, scale));
  line(u, " ");
  put(u, ffmt("(7x,'Density Max: ',F12.3,T38,'Density Min: ',F12.3)", rho_max, rho_min));
  put(u, ffmt("(7x,'Average Den: ',F12.3,T38,'  Sigma Den: ',F12.3)", rho_mean, rho_sigma));
}

// Needs at least npeaks rows in pks, so it has to run before deallocating_array empties the table.
// With no peaks only the headings come out.
void write_peaks_info(std::optional<int> stream) {
  const int u = unit_of(stream);
  put(u, ffmt("(7x,'Number of Peaks = ',I5)", npeaks));
  line(u, " ");
  put(u, ffmt("(T8,'Peak',T16,'x/a',T26,'y/b',T36,'z/c',T45,'Occ',T54,'Density')"));
  line(u, " ");
  for (int p = 0; p < npeaks; ++p) {
    std::string label = "Pk_" + std::to_string(p + 1);
    // Right-aligns the label in 11 columns: "Pk_7" gets 7 blanks in front, "Pk_12" gets 6. A
    // longer label is kept whole and shifts its row.
    if (label.size() < 11) label.insert(0, 11 - label.size(), ' ');
    const auto& k = pks[p];
    put(u, ffmt("(A,5F10.4)", label, k[0], k[1], k[2], k[3], k[4]));
  }
}

void print_info(std::optional<int> stream) {
  const int u = unit_of(stream);
  title_shown = shown_title(std::string(title.view()));
  print_header(u);

  section(u, "Files Information");
  auto file_line = [&](const char* label, const text<150>& name, bool shown) {
    if (shown) line(u, "       " + std::string(label) + std::string(name.trimmed()));
  };
  auto exists = [](const text<150>& name) { return !name.trimmed().empty() && file_exists(name.trimmed()); };
  file_line("  Input Data:  ", file_inp, exists(file_inp));
  file_line(" Output Data:  ", file_out, exists(file_out));
  file_line(" HKL- F Data:  ", file_fou, exists(file_fou));
  file_line("   Atom Data:  ", file_atm, exists(file_atm));
  // These two go by what the job asked for, not by a file on disk: run_dunsil calls
  // generate_filebin only after this listing is written.
  file_line(" Binary Data:  ", file_bin, do_bin == 1);
  file_line("  Peaks Data:  ", file_pks, do_scan == 1);
  line(u, " ");

  section(u, "Cell parameters Information");
  write_crystal_cell(cell, u);
  line(u, " ");

  section(u, "Space Group Information");
  write_spacegroup(spg, u);
  line(u, " ");

  section(u, "FFT Information");
  write_fft_info(u);
  line(u, " ");

  if (atoms.natoms > 0) {
    section(u, "Atoms Information");
    write_atom_list(atoms, std::nullopt, u);
    line(u, " ");
  }
  // The count decides, not do_scan, so a scan that found nothing leaves no empty section.
  if (npeaks > 0) {
    section(u, "Scan Peaks Information");
    write_peaks_info(u);
    line(u, " ");
  }
  // list_mode combines two requests: 1 is the atom list, 2 the distances, 3 both.
  if ((list_mode == 1 || list_mode == 3) && atoms.natoms > 0) {
    section(u, "Atoms List in the Unit Cell");
    atom_list cell_atoms;
    atlist1_extencell_atlist2(spg, atoms, cell_atoms, true);
    write_atom_list(cell_atoms, std::nullopt, u);
    line(u, " ");
  }
  // Unlike the cell list above, this does not require atoms.
  if (list_mode == 2 || list_mode == 3) {
    section(u, "List of Distance/Angles (Atoms - Peaks)");
    const std::vector<float> cols = dnslpeaks::peak_columns();
    atom_list merged;
    // The view points into cols, 4 values per peak, so cols has to outlive the call.
    merge_atoms_peaks(cell, atoms, npeaks, mat_view<const float>(cols.data(), 4, npeaks), spg, merged);
    line(u, " ");
    line(u, "   In the following list <Chem> corresponds to the number of the peak that ");
    line(u, "   is close to a given atom, or to ** when no atom is close to the found peak");
    write_atom_list(merged, std::nullopt, u);
    line(u, " ");
    // Reset first, so that the test below reports this calculation and not an earlier one.
    init_err_geom();
    calc_dist_angle(dmax, dmax, cell, spg, merged, u);
    // A failure here is only a warning in the listing: err_dnsl is not set by this branch, and the
    // run goes on to its remaining steps.
    if (err_geom) {
      line(u, " ");
      line(u, std::string(err_geom_message.trimmed()));
      line(u, " WARNING: Further distance calculations suppressed! ");
    }
    line(u, " ");
  }
}

// The steady clock has an arbitrary origin and ignores changes of the system time, so only the
// difference of two readings means anything.
double wall_clock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The first case that holds wins: with 3 unreadable lines and no atom in the atom file, only the 3
// lines are mentioned.
std::string final_text() {
  if (err_dnsl) return "       Dunsil Program finished in Error";
  if (unreadable_refl > 0)
    return "       Dunsil Program finished with " + std::to_string(unreadable_refl) + " unreadable reflection lines skipped";
  if (atoms_left_out) return "       Dunsil Program finished without the atom list asked (no atom in the atom file)";
  return "       Dunsil Program finished OK";
}

void print_final(std::optional<int> stream) {
  const int u = unit_of(stream);
  // run_dunsil skips print_info once err_dnsl is set, so the banner it would have printed is
  // supplied here.
  if (err_dnsl) print_header(stream);
  line(u, " ");
  put(u, ffmt("(7x,'Cpu Time: ',F8.2,' secs')", cpu_end - cpu_start));
  // Subtracted in double before narrowing: a float near 1,000,000 s moves in steps of 0.0625 s and
  // would lose the hundredths.
  put(u, ffmt("(7x,'Wall Time:',F8.2,' secs')", static_cast<float>(wall_end - wall_start)));
  line(u, " ");
  line(u, final_text());
  line(u, " ");
  // Worked out again because a run that failed before print_info still has the empty title_shown
  // from init_var.
  title_shown = shown_title(std::string(title.view()));
  std::string t(title_shown.view());
  // The frame has room for 63 characters, so a shown title of 75 loses its last 12 here, the "..."
  // included.
  t.resize(63, ' ');
  line(u, star_line());
  line(u, " !****  " + t.substr(0, 63) + "  ****!");
  line(u, date_line(now()));
  line(u, " !****" + std::string(67, ' ') + "****!");
  line(u, star_line());
}

}  // namespace dnslinfo
