// orbst_xspace: the X space all loaded profiles of Vexmira-2006 share (2theta,
// TOF, d-space, q-space, s-space, or mono for integrated intensities), the
// check of each new profile against it, the conversion commands, the
// wavelength and DTT1/DTT2 checks with their dialogs, and the conversions of
// one profile between neighbouring X spaces.
#pragma once
#include <string>
#include <string_view>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Makes the X space current: menu check marks and enabled items, axis titles.
void set_xspace(std::string_view name);
// Accepts a new profile as it is, converts it into the current X space (asking
// for a missing wavelength or DTT constants), or refuses it. error is 1 until
// accepted; message "noerror" on acceptance.
void check_xspace(typebas& bas, typeadd& add, int& error, std::string& message);
// The "X space" menu's conversion of every loaded profile.
void convert_allxspaceto(std::string_view target, int& error, std::string& message);

// A wavelength is valid above 0; DTT constants are valid with DTT1 above 0, or
// DTT1 0 with DTT2 above 0 (a profile in d = sqrt(t / DTT2)).
void check_onelambda(const typebas& bas, const typeadd& add, int& error, std::string& message);
void check_onedtt1dtt2(const typebas& bas, const typeadd& add, int& error, std::string& message);
// Every loaded profile; the grid dialog is offered when one is invalid.
void check_alllambda(int& error, std::string& message);
void check_alldtt1dtt2(int& error, std::string& message);
// The grid dialogs 129 and 135; cancelled is 1 after Cancel.
void change_alllambda(int& cancelled);
void change_alldtt1dtt2(int& cancelled);
// The one-profile dialogs 124 and 134 of the loading check: after Cancel the
// message is "Load profile cancelled" and error stays 1, else the check again.
void set_onelambda(typebas& bas, const typeadd& add, int& error, std::string& message);
void set_onedtt1dtt2(typebas& bas, const typeadd& add, int& error, std::string& message);

// One profile from one X space to a neighbouring one: points (reordered when
// the map decreases), ranges, reflections and excluded regions.
void convert_prof_from2thetatodspace(typebas& bas, typeadd& add);
void convert_prof_fromdspaceto2theta(typebas& bas, typeadd& add);
void convert_prof_fromtoftodspace(typebas& bas, typeadd& add);
void convert_prof_fromdspacetotof(typebas& bas, typeadd& add);
void convert_prof_fromdspacetoqspace(typebas& bas, typeadd& add);
void convert_prof_fromqspacetodspace(typebas& bas, typeadd& add);
void convert_prof_fromdspacetosspace(typebas& bas, typeadd& add);
void convert_prof_fromsspacetodspace(typebas& bas, typeadd& add);
void convert_prof_fromsspacetoqspace(typebas& bas, typeadd& add);
void convert_prof_fromqspacetosspace(typebas& bas, typeadd& add);
// Reverses x and y (and ycalc where allocated).
void invert_vectors(typebas& bas);

// The point rules of the conversions (single precision results).
float two_theta_to_d(float two_theta, float lambda);
float d_to_two_theta(float d, float lambda);
// The stable positive root of DTT2 d^2 + DTT1 d = t (t / DTT1 for |DTT2| up to 1E-6).
float tof_to_d(float t, float dtt1, float dtt2);
float d_to_tof(float d, float dtt1, float dtt2);

}  // namespace vexmira2006
