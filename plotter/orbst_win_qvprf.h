// orbst_win_qvprf: the quick view: a child window that pages through the
// profile files (.prf) of one folder, each read into the quick view's own
// pair of records and drawn with its calculated and difference curves and
// its reflection ticks, and hands the one shown over to the main window.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "plotter/orbst_param_global.h"

namespace vexmira2006 {

// Opens the window (command 40030 disables itself and sets qv_open).
void quickview_prf();
// The last message of the quick-view window (orbst_param_global.message).
void ihand_winqvprf();
// The empty window with its prompt.
void graph_qvprf_initwin();
// The file shown in the range X low, X high, Y low, Y high.
void graph_qvprf(float xlo, float xhi, float ylo, float yhi);
// The excluded regions painted over in the plot area's colour.
void graph_qvprf_hideexclreg(float xlo, float ylo, float xhi, float yhi);

// The quick view's state (tests).
struct qv_state_rec {
  std::string directory;
  std::vector<std::string> names;   // the valid files, at most 50
  int count = 0, index = 0;
  std::string unreadable;
  int dragging = 0;
  double anchor_x = 0, anchor_y = 0, corner_x = 0, corner_y = 0;  // graphics units
  int inside = 0;
  std::array<float, 4> full{}, zoom{}, drawn{};                  // X low, X high, Y low, Y high
};
const qv_state_rec& qv_state();
typebas& qv_profile_bas();
typeadd& qv_profile_add();
void reset_qv_state();

}  // namespace vexmira2006
