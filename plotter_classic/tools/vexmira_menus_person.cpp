// vexmira_menus_person: a person opens a refinement profile file from
// Vexmira's File menu on the Qt back end, then the menu bar is looked at as
// Qt shows it: the items that such a file greys, enables or checks are read
// from the real menu actions (and from the program's own records, which must
// agree), the file-names toggle is given from the Text menu and its check
// mark followed there and back, and every menu of the bar is opened in turn
// and its picture kept.
//
//   vexmira_menus_person <profile.prf> <output folder>
//
// Writes menu_<n>.png (n from 1, in menu-bar order) in the output folder.
// Exit status 0 when every step was done and every state found right.
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "plotter_classic/tools/person_steps.h"

namespace {

namespace demo = kit::qt::demo;
using vexmira::person::expect;
using vexmira::person::told;

enum class shown { enabled, greyed, checked };

struct row {
  int cmd;
  shown state;
};

// A profile file of the refinement program in 2θ (observed, calculated,
// difference and the reflection ticks: four patterns, all shown) without
// standard deviations: the states the menus take from such data.
const row after_profile[] = {
    // File: everything that saves or prints the data is there, and the file
    // selection (several patterns); no "save Sup file" (no single pattern,
    // nothing calculated), no sections.
    {114, shown::enabled}, {115, shown::enabled}, {118, shown::enabled}, {119, shown::enabled},
    {120, shown::enabled}, {121, shown::enabled}, {123, shown::enabled}, {124, shown::enabled},
    {125, shown::enabled}, {126, shown::enabled}, {127, shown::enabled}, {128, shown::enabled},
    {130, shown::enabled}, {131, shown::enabled}, {132, shown::enabled}, {112, shown::enabled},
    {116, shown::greyed},  {113, shown::greyed},
    // Plot: no error bars, excluded regions nor reverse order for a profile
    // file; focus, zoom, shift, offset, the pseudo-3D items and the lines.
    {201, shown::enabled}, {202, shown::enabled}, {203, shown::enabled}, {204, shown::enabled},
    {206, shown::enabled}, {209, shown::enabled}, {216, shown::enabled}, {217, shown::enabled},
    {218, shown::enabled}, {210, shown::greyed},  {212, shown::greyed},  {215, shown::greyed},
    // Options: the Y scales and the pattern looks.
    {302, shown::enabled}, {303, shown::enabled}, {304, shown::enabled}, {305, shown::enabled},
    {306, shown::enabled}, {307, shown::enabled}, {308, shown::enabled}, {309, shown::enabled},
    {310, shown::enabled}, {311, shown::enabled}, {316, shown::enabled},
    // Points selection: no automatic peak search over several patterns; no
    // peak list or background points on screen yet.
    {401, shown::greyed},  {402, shown::enabled}, {408, shown::enabled}, {410, shown::enabled},
    {414, shown::enabled}, {415, shown::greyed},  {416, shown::greyed},  {417, shown::greyed},
    // X space: the wavelength comes with the profile file; the other spaces
    // are there; no change of wavelength for several patterns; no
    // microstructure plot.
    {501, shown::greyed},  {502, shown::enabled}, {503, shown::enabled}, {504, shown::enabled},
    {505, shown::enabled}, {506, shown::enabled}, {511, shown::greyed},  {507, shown::greyed},
    {508, shown::greyed},  {509, shown::greyed},  {510, shown::greyed},
    // Calculations: summation and average (more than two shown), not the
    // difference; none of the one-pattern treatments; no reload (not an OSZ
    // file) and no linear fit.
    {601, shown::enabled}, {603, shown::enabled}, {604, shown::enabled}, {608, shown::enabled},
    {609, shown::enabled}, {602, shown::greyed},  {605, shown::greyed},  {610, shown::greyed},
    {611, shown::greyed},  {612, shown::greyed},  {613, shown::greyed},  {616, shown::greyed},
    {620, shown::greyed},  {621, shown::greyed},  {625, shown::greyed},  {626, shown::greyed},
    // Rietveld plot options: all but the equi-F2 line of single-crystal files.
    {701, shown::enabled}, {702, shown::enabled}, {703, shown::enabled}, {704, shown::enabled},
    {705, shown::greyed},  {706, shown::enabled}, {707, shown::enabled},
    // Text: the reflections came with the file; the file names are written.
    {800, shown::enabled}, {801, shown::enabled}, {802, shown::enabled}, {803, shown::checked},
    {804, shown::enabled}, {805, shown::enabled}, {806, shown::enabled}, {807, shown::enabled},
    {812, shown::enabled}, {813, shown::enabled}, {818, shown::enabled}, {820, shown::enabled},
};

const char* name(shown s) { return s == shown::enabled ? "enabled" : s == shown::greyed ? "greyed" : "checked"; }

// The item as the program's records hold it and as Qt shows it.
shown of_records(int cmd) {
  const kit::gui::command_state c = kit::gui::command(cmd);
  return !c.enabled ? shown::greyed : c.checked ? shown::checked : shown::enabled;
}
shown of_qt(const demo::menu_item_state& s) {
  return !s.enabled ? shown::greyed : s.checked ? shown::checked : shown::enabled;
}

bool item_is(int cmd, shown want) {
  const demo::menu_item_state q = demo::menu_item(cmd);
  expect(q.found, "item %d is not on the menu bar", cmd);
  expect(of_records(cmd) == want, "item %d (%s) is %s in the records, not %s", cmd, q.text.c_str(),
         name(of_records(cmd)), name(want));
  expect(of_qt(q) == want, "item %d (%s) is shown %s, not %s", cmd, q.text.c_str(), name(of_qt(q)), name(want));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vexmira_menus_person <profile.prf> <output folder>\n");
    return 2;
  }
  const std::string prf = argv[1], out = std::string(argv[2]) + "/";
  vexmira::person::start(argc, argv);
  namespace person = vexmira::person;
  auto& p = vexmira::vexmira_params;
  const int dlg = kit::rw::first_dialog_id;
  std::vector<std::string> titles;
  std::size_t menu = 0;  // the menu whose picture is taken next, from 1

  std::vector<demo::step> steps = {
      told("the main window", [] { return demo::window_shown(0); }),
      person::command_until("File > Open Rietveld/profile file", 103, [dlg] { return demo::dialog_shown(dlg); }),
      // The dialog offers the profile file of the refinement program first.
      told("the profile-format dialog: OK", [dlg] {
        demo::button(dlg, 1);
        return true;
      }),
      told("the file chooser", [prf] { return demo::answer_file(prf); }),
      person::idle("the profile drawn", [&] { return p.read_ok == 1 && p.nb_patterns > 0; }),
      told("a profile of the refinement program, its reflections, the file names written", [&] {
        return expect(p.fmt_prf == 1 && p.nombre_de_points(4) > 0 && p.write_file_names == 1,
                      "format %d, profile kind %d, %d reflections, file names %d", p.data_file_format, p.fmt_prf,
                      p.nombre_de_points(4), p.write_file_names);
      }),
      told("the menu states after the profile file", [&] {
        person::say("%d patterns, %d shown, space %d, 2theta %d, sigma %d, reflections %d", p.nb_patterns,
                    p.nb_patterns_shown, p.x_space, p.data_2theta, p.sigma_available, p.reflections_loaded);
        for (const row& r : after_profile) item_is(r.cmd, r.state);
        person::say("%zu items as a profile file leaves them", std::size(after_profile));
        return true;
      }),
      person::command_until("Text > Filename (ON/OFF)", 803, [] { return !demo::menu_item(803).checked; }),
      person::idle("no file names, the item without its check mark",
                   [&] { return item_is(803, shown::enabled) && p.write_file_names == 0; }),
      person::command_until("Text > Filename (ON/OFF) again", 803, [] { return demo::menu_item(803).checked; }),
      person::idle("the file names again, the item checked",
                   [&] { return item_is(803, shown::checked) && p.write_file_names == 1; }),
      told("the menu bar", [&] {
        titles = demo::menu_titles();
        const std::vector<std::string> want = {"&File", "&Plot", "&Options", "Points &Selection", "&X space",
                                               "&Calculations", "&Rietveld plot options", "&Text",
                                               "&External applications", "&Tools", "&Help"};
        expect(titles == want, "%zu menus on the bar, the first %s", titles.size(),
               titles.empty() ? "none" : titles[0].c_str());
        return true;
      }),
      // Each menu in turn: opened, its items checked against the records,
      // its picture, closed.
      told("every menu opened and kept", [&] {
        if (menu == 0) menu = 1;
        if (menu > titles.size()) return true;
        if (demo::popup_items().empty()) {
          if (!kit::gui::waiting_for_input()) return false;
          expect(demo::open_menu(static_cast<int>(menu)), "menu %zu (%s) does not open", menu, titles[menu - 1].c_str());
          return false;
        }
        const std::string png = out + "menu_" + std::to_string(menu) + ".png";
        expect(demo::save_popup(png), "no picture of menu %zu (%s)", menu, titles[menu - 1].c_str());
        person::say("%s: %zu items, %s", titles[menu - 1].c_str(), demo::popup_items().size(), png.c_str());
        expect(demo::answer_popup(0), "menu %zu does not close", menu);
        ++menu;
        return false;
      }),
      person::quit(),
  };
  demo::drive(std::move(steps), 60000);
  const bool ok = person::run();
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
