// orbst_dialogs: the refinement runs of Vexmira-2006: Quorvel on a chosen
// control file with its profile file read back, and the arguments of
// Quorvel's cyclic mode from dialog 151; the excluded regions, the profile
// dialogs, the profile list, the fit start values and the animation.
#pragma once
#include <string>
#include <vector>

#include "kit/gui/gui.h"
#include "plotter/orbst_graphics.h"

namespace vexmira2006 {

// Runs a dialog's own loop: fn gets each message of the dialog (buttons,
// field changes, its close request) and returns false to end the loop; the
// main window (and the quick view) repaint meanwhile.
template <class F>
void dialog_loop(int dlg, F fn) {
  for (;;) {
    const kit::gui::msg m = kit::gui::wait_message();
    if (m.kind == kit::gui::msg_kind::expose && m.source != dlg) {
      plot_expose();
      continue;
    }
    if (m.source != dlg) continue;
    if (!fn(m)) break;
  }
}

// Chooses a control file (job.new is copied over job.pcr first), finds its
// data file (job.dat, job.int, or the chooser), starts the refinement program
// in the control file's folder, waits, and reads job.prf (or job_1.prf, in
// any letter case) into the profile after the last one. status: 0 read (the
// store holds it as its last profile); 1 the profile file was missing or bad
// ("PRF File not found", "Unknown PRF Format" shown); 2 nothing was run or
// read: a chooser cancelled, or a box already said why.
void run_quorvel(int& status);

// Dialog 151: arguments "cyc job code first last" (the numbers I6) and four
// Y/N flags, cut at 250 characters; status 0 after OK, 1 with text
// "Cancelled" after Cancel. argv, when given, gets the same as arguments of
// their own (a job name with blanks stays one; empty fields are left out).
void run_zqpcyc(std::string& arguments, int& status, std::string& text, std::vector<std::string>* argv = nullptr);

// THE EXCLUDED REGIONS
// Dialog 121: the interval lo..hi (sorted) added to every profile ticked
// that has fewer than ten regions (the others get a box and are skipped).
// status 0 after OK; 1 with text "Cancelled", "ERROR: minimal X value >=
// maximal X value" or "ERROR: No profile selected to add excluded region".
void insert_exclreg(float lo, float hi, int& status, std::string& text);
// Dialog 110: the tree of every profile's regions; Insert, Delete (one region
// or all of one profile) and Delete all, each after a question; until Return.
void admin_exclreg();
// The tree of dialog 110 from the store: profile i is item 100 i, its region
// j item 100 i + j (or one item "No excluded regions").
void admin_exclreg_loadtree();

// OFFSET, SCALING, SHIFT AND NORMALISATION
// Dialogs 105, 154 and 152: the profiles chosen (PRF and MONO never) get
// x + dx and y + dy, or the linear map that keeps the reference and sends the
// present value to the new one (on X with the excluded regions, or on Y).
// manual 1: the manual box was left ticked; the caller hands `selected` to
// the mouse. status 0 done or handed on; 1 with text ("Cancelled" or why).
// A scaling whose present value equals its reference is refused in the
// dialog, which stays open.
void offset_align_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text);
void scalingx_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text);
void scalingy_profiles(int& manual, std::vector<int>& selected, int& status, std::string& text);
// Dialog 143: profile i moved by (new - last) (i - 1) on X, Y and regions;
// refused with a refinement profile in the store.
void shift_profiles(int& status, std::string& text);
// Dialog 146: every profile's Y brought to one monitor (the average when the
// field is below 1); each profile's monitor becomes that value, so a second
// run to the same value changes nothing.
void normalize_profiles(int& status, std::string& text);

// THE PROFILE LIST
// Dialog 138: the profiles ticked removed after a question (the others keep
// their order, their shown marks and the refinement profile's number); all of
// them: the program starts afresh (mode none).
void deleteprofile();
// Dialog 142: the store sorted by temperature or by the numbers typed, at
// each Apply (the grid's values are the keys only), until Return.
void sortprofile_config();
// Refills dialog 142's grid with the store and the custom numbers.
void sortprofile_refresh(const std::vector<float>& custom, int n);
// Dialog 119: the profiles drawn and the refinement profile's curves.
void showprofile_config();

// FIT START VALUES AND ANIMATION
// Dialog 108: the background ends and the complete peaks picked; status 0
// after OK, 1 when something is missing (a box says what) or after Return.
void show_pfitting(int& status);
// Dialog 147: the profiles drawn one at a time on a timer (10000 / speed ms
// a frame), forward or reversed, repeating or not; the shown marks and the
// profile styles as they were when it closes.
void playing_graphmulti();

}  // namespace vexmira2006
