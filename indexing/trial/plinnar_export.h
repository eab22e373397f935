// plinnar_export: the export of a run's solution at its normal end. Plinnar
// reads its own listings back: the condensed listing gives the refined cell of
// the accepted solution (its refined block, found by its labels) and the
// crystal system of the stage that produced it; the full listing gives every
// refined cell for the cell summary. From them it writes, as the settings and
// the user's answers ask:
//   <prefix>_plinnar.pcr      profile-matching control file for Quorvel
//   <prefix>_expo.in          input file of EXPO
//   <prefix>_plinnar.cry      the solution cell (CRYSFIRE)
//   <prefix>_plinnar_cell.sum one record per refined cell of the full listing
// Every file is written through a temporary renamed at the end and announced
// in a message box. The dialogs are the shared window services in Plinnar's
// options; a console run (not interactive) asks nothing and leaves out what
// needs an answer.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "indexing/trial/plinnar.h"
#include "indexing/trial/plinnar_driver.h"
#include "indexing/window_services/window_services.h"
#include "kit/os/os.h"

namespace plinnar {

struct plinnar_front_end;

// READING THE CONDENSED LISTING

struct cnd_solution {
  int solution_found = 0;      // a refined solution was read completely
  float solution_cell[6]{};    // a, b, c (A), alpha, beta, gamma (degrees)
  std::string solution_system; // CUBIC ... TRICLINIC, the stage's word
};

// The condensed listing's lines: after the first "CYCLE RESULTS" line (case
// blind; lines opening with "!" or "#" skipped), the first line labelled
// "  A =" after its blank first column and the "  B =", "  C =" lines right
// after it give the cell (edge in the ten columns after the label, angle in
// the ten after " A   ALFA ="); the stage heading (columns 2 to 4 "** ") is
// searched backwards from the C line, no further than the first line.
// `problem` is set to the reason when a solution line is there but the block
// or the heading cannot be read (empty when none was found at all).
void read_cnd_lines(const std::vector<std::string>& lines, cnd_solution& s, std::string& problem);

// Reads <path> (the condensed listing) as above; a listing that names a solution
// it does not hold completely adds a box text to io.boxes and exports nothing.
void lecture_fichier_cnd(const std::string& path, cnd_solution& s, plinnar_io& io);

// The Laue symbol of the highest-symmetry primitive group of a system word;
// any other word leaves `laue` as it is.
void laue_class(std::string_view system, std::string& laue);

// Removes every blank of the first `length` characters of the text; the rest
// close up and blanks fill the freed places.
void chaine_sans_blanc(std::string& text, int length);

// READING THE FULL LISTING

// One refined block of the full listing.
struct summary_record {
  int n = 0;          // total number of lines
  float F = 0;        // the F of the first figure-of-merit pair
  float volume = 0;
  float cell[6]{};
};
// The refined blocks of the full listing's lines, in file order. complete is
// false when the reader stopped at a damaged block (the records before it stay).
std::vector<summary_record> read_out_lines(const std::vector<std::string>& lines, bool& complete);
// One record of the cell summary file (with its line end).
std::string summary_line(const summary_record& r, const kit::os::date_time& t);
// The cell summary file's name: the prefix of the run + "_plinnar_cell.sum".
std::string summary_file_name(const run_names& n);

// THE FILES' TEXTS

// The four lines of the CRY file.
std::string cry_text(const cnd_solution& s, std::string_view laue_symbol);

// The excluded regions of the control file around the observed positions.
void excluded_regions(const float* pos, int n, float alow[2], float ahigh[2]);

// The instrument values of the control file by the instrument choice.
struct pcr_instrument {
  int job = 0, npr = 0, ilo = 0;
  float scale = 0, shape1 = 0, wdt = 0;
  float u = 0, v = 0, w = 0, x = 0, y = 0;
  float lambda1 = 0, lambda2 = 0, ratio = 1, cthm = 0, psd = 0;
  float asy3 = 0, asy4 = 0, asylim = 30;
  float thmin = 0, step = 0, thmax = 0;
};
// `wave` is the export wavelength; a neutron preset replaces it.
pcr_instrument instrument_values(int radiation, int instrument_choice, const window_services::services& sv,
                                 float& wave);

// Everything the control file shows besides the instrument.
struct pcr_content {
  pcr_instrument ins;
  bool irf = false;                 // instrument_choice -1: the THRG values are written
  int instrm_code = 0;
  int has_intensities = 0, n_points = 0;
  const float* background_x = nullptr;
  const float* background_y = nullptr;
  float alow[2]{}, ahigh[2]{};
  float cell[6]{};
  std::string laue_symbol;
};
std::string fichier_pcr_text(const pcr_content& c);

// The ten lines of the EXPO input file.
std::string expo_text(std::string_view structure, std::string_view cell_content, std::string_view space_group,
                      float wave, const float cell[6]);

// THE EXPORT OF A RUN

// Module data of the export (the front end keeps one).
struct export_values {
  cnd_solution solution;
  float expo_wave = 0;
  float export_wave = 0;
  int radiation = 0, instrument_choice = 0;
  std::vector<float> background_x, background_y;
  int n_points = 0, has_intensities = 0;
  float PCR_alow[2]{}, PCR_ahigh[2]{};
  bool interactive = true;          // false: a console run, no dialog is shown
  bool stopped = false;             // a reading error ended the export
  bool problem_said = false;        // the damaged condensed listing was reported
  // The local date and time of the summary records (tests fix it).
  std::function<kit::os::date_time()> now = [] { return kit::os::now(); };
  // Where the export's boxes go (text, title); empty: the kit's message box.
  std::function<void(std::string_view text, std::string_view title)> box;
};

// The step of the end sequence before the end dialog: with instrm_code < 0 the
// warning when a solution was found, else the profile-matching road; then the
// CRY file and the cell summary.
void export_solution(plinnar_front_end& fe, plinnar_run& run);

// Reads the run's condensed listing into fe.exports.solution (a damaged one is
// reported once, in a box).
void lecture_fichier_cnd(plinnar_front_end& fe, const run_names& n);
// Reads the full listing and writes the cell summary file.
void lecture_fichier_out(plinnar_front_end& fe, const run_names& n);
// The CRY file and the cell summary (create_cry on).
void creation_fichier_cry(plinnar_front_end& fe, plinnar_run& run);
// The profile-matching road: the question, the instrument, the background
// points, the control file and the EXPO input file.
void creation_fichier_pcr(plinnar_front_end& fe, plinnar_run& run);
// "Create PCR input file (profile matching mode) for Quorvel?" when the
// condensed listing holds a refinement; sets create_pcr.
void dialog_box_quorvel_file(plinnar_front_end& fe, const run_names& n);
// The background points: <prefix>_background.xy when it holds points, else
// the observed lines. False after a reading error (its box shown).
bool get_background_points(plinnar_front_end& fe, plinnar_run& run);
// Writes the control file `name`; false when it could not be written.
bool fichier_pcr_pm(plinnar_front_end& fe, plinnar_run& run, const std::string& name, int radiation,
                    int instrument_choice);
// The EXPO dialog and, on OK, the file. True when the file was written.
bool create_expo_input_file(plinnar_front_end& fe, const std::string& name, int instrument_choice);

}  // namespace plinnar
