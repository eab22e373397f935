// menu_help: help page and About box.
#include "map_workbench/menu_help.h"

#include "kit/gui/gui.h"
#include "map_workbench/dunsolo_parametros.h"

namespace dunsolo {

namespace gui = kit::gui;

void menu_h_help() {
  if (job.suite_dir.empty()) return;
  // The path is joined with the job's own separator, so suite_dir is taken to end without one.
  const char s = job.dir_sep;
  gui::show_help(job.suite_dir + s + "docs" + s + "dunsolo.htm");
}

void menu_h_about() {
  constexpr int dlg_about = 113;
  gui::load_dialog(dlg_about);
  gui::put_text(dlg_about, 1033, version_text);
  gui::put_text(dlg_about, 1058, release_date);
  // The modal call holds until the box is closed, so the dialog is unloaded after its use.
  gui::show_dialog(dlg_about, gui::show_mode::modal);
  gui::unload_dialog(dlg_about);
}

}  // namespace dunsolo
