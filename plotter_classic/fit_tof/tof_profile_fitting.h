// tof_profile_fitting: the profile-fitting command of the plotter for
// time-of-flight data and the fitting run behind it: the routes of the
// constant-wavelength command (its transition table, walked with the
// time-of-flight steps), the .pik reader, the run, the mouse entry of the
// peaks, the parameter dialog and the final plot.
#pragma once
#include <string>
#include <vector>

#include "plotter_classic/fit_cw/cwl_profile_fitting.h"

namespace vexmira::fit_tof {

// The command (no automatic single-peak mode).
void tof_ostrel_procedure();
// The time-of-flight steps of the routes.
const fit_cw::fit_variant& tof_variant();

// Chooses a .pik/.new input and fits each of its jobs; the input route.
void tof_profile_fitting_start(int& error);
// One run of the job held; error = 1 when it could not be fitted.
void tof_profile_fitting(int& error);

// One job of a time-of-flight input from its lines (comment lines skipped);
// pos moves on. false with the message: "! Unknown format !" for a title or
// first values that do not read, " ! WARNING: too many background
// parameters !" past 60, " ! Wrong PIK file format !" for a background line
// that does not read, else a message naming the line. The job goes into
// tof_diffraction's job and fit_peak_count; the range is held to the span of
// the background points.
bool read_tof_pik_job(const std::vector<std::string>& lines, std::size_t& pos, std::string& message);

// The resolution step before the dialog on the plot route: the IRESO 5 file
// chosen (once) and read, each entered height turned into an intensity.
// false ends the command.
bool tof_before_dialog();

// The mouse handler of the entry: two background clicks, then one click per
// peak (its top); the right button hands over to the command.
int tof_ostrel_proc(int event, int px, int py);

// The parameter dialog.
void tof_dialog_box_ostrel_parameters();

// The plot after a fit: observed points, calculated profile, difference and
// the positions of the peaks inside the range, each with its file.
void tof_fit_final_plot(const float* x, const float* yobs, const float* ycalc, int n, int error);

}  // namespace vexmira::fit_tof
