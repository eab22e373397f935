// pendrask_refinement: the Refinement Information dialog (104) and what its
// pattern and phase tabs open. info_refinement itself is declared with the
// shell's dialogs (pendrask_dialogs.h).
//
// Every sub-dialog runs its own message loop and returns with the Refinement
// dialog current again. The dialogs store code words exactly as their check
// boxes give them (a value switched on carries 1.0) and never number
// parameters: the numbering happens before a write.
#pragma once
#include <string_view>
#include <vector>

#include "kit/gui/gui.h"

namespace pendrask {

// Field-changed messages on while a dialog of this module runs; afterwards as
// they were (the Refinement dialog's stay on after a sub-dialog closes).
struct field_messages {
  bool was = kit::gui::messages_enabled(kit::gui::msg_kind::field_changed);
  field_messages() { kit::gui::enable_messages(kit::gui::msg_kind::field_changed, true); }
  ~field_messages() { kit::gui::enable_messages(kit::gui::msg_kind::field_changed, was); }
  field_messages(const field_messages&) = delete;
  field_messages& operator=(const field_messages&) = delete;
};

// The tabs. ipat 0 / iph 0: the job has no pattern / phase (the first tab's
// controls are disabled). They only disable controls, never enable them.
void dialog_refinementpat(int ipat);
void dialog_refinementpha(int iph);

// Pattern tab buttons, for pattern p.
void dialog_refpat_background(int p);    // "Background": by Nba, one of the two below
void dialog_refpat_instrumental(int p);  // "Instrumental" (dialog 131)
void dialog_refpat_absorption(int p);    // "Micro-Absorption" (dialog 132)
void subdialog_backgroundpolynomial(int p);  // dialog 128: coefficients
void subdialog_backgroundpoints(int p);      // dialog 127: points, with the import of a .bgr file

// The most background points a pattern holds.
inline constexpr int max_background_points = 200;
// Reads the points of a background file: lines of 2 numbers (position,
// height) or 3 (with a code word); blank lines, lines starting with "!" and
// lines of any other count are skipped. n: the points read, negated when one
// came with a code word; 0 for a blank name, a file that does not open or
// one without points. Nothing is stored: the caller stores what it accepts.
struct background_point {
  float position = 0, height = 0, code = 0;
};
struct background_file {
  std::vector<background_point> points;
  int n = 0;
  bool too_many = false;  // more than max_background_points (points holds the first ones)
};
background_file read_background_file(std::string_view filename);
// The file's points stored into pattern ip (positions, heights, code words);
// n as above. A file of more than max_background_points points stores nothing
// and gives 0. Nba is not changed.
int import_background_file(std::string_view filename, int ip);

// Phase tab buttons, for phase ph and the pattern chosen on the tab.
void dialog_refpha_profile(int ph, int pattern);    // "Profile" (dialog 200)
void dialog_refpha_intensity(int ph, int pattern);  // "Intensities": |Irf| 4 (dialog 194)
void dialog_refpha_atoms(int ph);                   // "Atoms": by |Jbt|, one of the six below
void subdialog_atomref1(int ph);  // Jbt 0, +-2: the nuclear dialog (174)
void subdialog_atomref2(int ph);  // +-1: magnetic model 1 (178)
void subdialog_atomref3(int ph);  // +-4: rigid blocks (167)
void subdialog_atomref4(int ph);  // +-5: magnetic model 5 (183)
void subdialog_atomref5(int ph);  // +-10: magnetic model 10 (185)
void subdialog_atomref6(int ph);  // +-15: magnetic model 15 (189)
void dialog_refpha_propag(int ph);                  // "Prop. Vectors"
void dialog_refpha_micro(int ph, int pattern);      // "Micro-Structure" (dialog 198)
// Its strain (210) and size (134) pages filled from the job for a formulation
// and a model; the job is not changed.
void subdialog_strain(int ph, int pattern, int str, int strain_model);
void subdialog_size(int ph, int pattern, int str, int size_model);
// The quartic-strain grid 1402 (codes 1..14, -2) and the spherical-harmonics
// grid 1391 (codes 15..22) laid out for a Laue class, the class chosen in
// their combo; any other code leaves them.
void subdialog_labelstrain2c(int code);
void subdialog_labelsize3c(int code);
void dialog_refpha_shift(int ph, int pattern);      // "HKL Shifts" (dialog 199)
// Grid 1412 of the shift dialog's page 261 laid out for a Laue-class code
// (101..114, -102): its columns and their labels; any other code leaves it.
void subdialog_labelshift3(int code);
void dialog_refpha_futher(int ph, int pattern);     // "Further Parameters"

}  // namespace pendrask
