// orbst_pending: the seams of the operations that later work builds (the
// dialogs of the profile list, the
// treatments, the peak search, the hkl generator, printing and export, the
// 3D and contour views, the mouse modes). A command that reaches one says
// "Command not yet implemented" and changes nothing.
#pragma once
#include <string>
#include <string_view>

namespace vexmira2006 {

inline constexpr const char* not_yet = "Command not yet implemented";

// The error box with not_yet.
void command_not_implemented();

}  // namespace vexmira2006
