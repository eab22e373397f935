// vexmira_modes_person: a person works through Vexmira's menus and mouse
// modes on the Qt back end, in the program's own loop. The pattern file is
// opened from the File menu; the error bars, the log Y scale and the d space
// are switched on and off from the Plot, Options and X space menus; the zoom
// dialog narrows the plot (its picture kept) and a right click gives the full
// view back; background points are picked, saved to a file, then points are
// selected; the strongest peak is integrated between two clicks; a point is
// added to the list shown and removed again; then a profile file is opened,
// a left click on a reflection's tick identifies it (the pop-up's picture
// kept) and the next and previous reflections are browsed. Each step checks
// what it did (fields of the program, its windows' lines, files written).
//
//   vexmira_modes_person <pattern file> <profile.prf> <output folder>
//
// The pattern file's folder takes the integration results. Writes
// zoom_dialog.png, modes.png, identification_popup.png and background.BGR in
// the output folder. Exit status 0 when every step was done and found right.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "plotter_classic/drawing/drawing_services.h"
#include "plotter_classic/tools/person_steps.h"

namespace {
// Returns the lines without their ends. A file that cannot be opened gives an empty list and no
// error of its own, so the steps that read a written file detect its absence through their line
// counts.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> l;
  std::ifstream in(path);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}
// A window number of 0 or a window that no longer exists gives an empty list. scroll_lines is
// therefore asked about existing windows alone, and a step that expects lines fails on its count.
std::vector<std::string> window_lines(int win) {
  return win != 0 && kit::rw::window_exists(win) ? kit::rw::scroll_lines(win) : std::vector<std::string>{};
}
bool contains(const std::string& s, const std::string& part) { return s.find(part) != std::string::npos; }
}  // namespace

// The steps are first built as a list of lambdas, then handed to drive, and they run inside
// person::run. Most of them capture main's locals by reference, so these locals must stay alive
// until run returns, and any value a step hands to a later one must be declared before the list.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vexmira_modes_person <pattern file> <profile.prf> <output folder>\n");
    return 2;
  }
  namespace person = vexmira::person;
  person::start(argc, argv);
  namespace demo = kit::qt::demo;
  using person::expect;
  using person::told;
  // A reference to the program's own state, not a copy: each step reads the fields as they are
  // when it is polled.
  auto& p = vexmira::vexmira_params;
  const std::string file = argv[1], profile = argv[2], out = argv[3];
  const std::string dialog_png = out + "/zoom_dialog.png", modes_png = out + "/modes.png",
                    popup_png = out + "/identification_popup.png", background_file = out + "/background.BGR";
  // A run starts afresh: the files it writes are not there yet (a chooser
  // would ask before replacing one, the results file is added to).
  std::remove(background_file.c_str());
  // The name is the pattern file's up to its last dot, plus _INT: data/si.dat gives data/si_INT.
  // Left in place, an older file would gain lines and break the later check for exactly two. The
  // result of remove is ignored, since a file that is not there is the usual case.
  std::remove((file.substr(0, file.rfind('.')) + "_INT").c_str());
  const int dlg = kit::rw::first_dialog_id;
  // The two mouse states that ready() is asked about. With the pattern on screen, left is expected
  // while clicks pick points and drag once a right click has ended the mode; with the profile on
  // screen, left is the state waited for.
  const int left = kit::rw::mouse_left_click, drag = kit::rw::mouse_box_drag;
  // The pattern's Y at X (its nearest point), for clicks on the curve.
  auto y_at = [&p](float x) {
    // Points count from 1. The strict < below keeps the first of two equally near points: for X
    // 15.0 between 14.99 and 15.01 held as equal distances, the lower index stays. An empty
    // pattern would still read point 1, so this must be called after the pattern is read.
    int best = 1;
    for (int i = 1; i <= p.nombre_de_points(1); ++i)
      if (std::fabs(p.X(i, 1) - x) < std::fabs(p.X(best, 1) - x)) best = i;
    return p.Y(best, 1);
  };
  // A left click on the curve at X, until `done` holds.
  auto on_curve = [&y_at](const char* what, float x, std::function<bool()> done) {
    // Y goes in as a function, not as a number, because on_curve is called while the list is being
    // built, before any pattern is read. The inner lambda holds y_at by reference, so y_at must
    // outlive the run.
    return person::left_click_until(what, x, [&y_at, x] { return y_at(x); }, std::move(done));
  };
  // Text of the first status field, or an empty string when there are no fields yet, so that a
  // wait on its text simply goes on.
  auto status0 = [] {
    const auto& f = vexmira::menu_module.status_fields;
    return f.empty() ? std::string() : f[0].text;
  };
  float full = 0;
  // Filled in by one step and compared by later ones: the size and number of the list being
  // edited, and the reflection found while browsing.
  int list_before = 0, list_pattern = 0, browsed = 0;
  std::string integration_file;
  std::vector<std::string> popup;
  float first_tick = 0;
  // Opening the pattern comes first; the steps in more rely on its result and are added behind
  // these before the run.
  std::vector<demo::step> steps = person::open_pattern(file);
  std::vector<demo::step> more = {
      person::idle("the pattern read and drawn", [&] { return p.nb_patterns == 1 && p.read_ok == 1; }),
      told("the full view", [&] {
        // Kept as the measure for two later steps: the return from d space must match it within
        // 1%, and the right click after the zoom must give back more than 90% of it. For a span of
        // 89 these are 0.89 and 80.1, so the zoomed span of 10 cannot pass for the full view.
        full = p.plot_x_max - p.plot_x_min;
        person::say("X %g to %g, Y %g to %g", p.plot_x_min, p.plot_x_max, p.plot_y_min, p.plot_y_max);
        // The later clicks go from X 15 to X 90, so the plot must cover at least that range for
        // them to land on it.
        return expect(p.plot_x_min <= 10.5f && p.plot_x_max >= 99.5f, "the plot spans X %g to %g", p.plot_x_min,
                      p.plot_x_max);
      }),
      // ---- the Plot, Options and X space menus
      person::command_until("Plot > Error bars on", 212,
                            [&] { return p.error_bars_on == 1 && vexmira::menu_state(212) == kit::rw::item_checked; }),
      person::command_until("Plot > Error bars off", 212,
                            [&] { return p.error_bars_on == 0 && vexmira::menu_state(212) == 0; }),
      person::command_until("Options > Log Y scale", 303, [&] { return p.y_scale_log == 1; }),
      person::idle("the log scale drawn", [&] {
        // Logarithms stay small: 100000 becomes 5 in base 10 and about 11.5 in base e. A Y axis
        // still in counts of 20 or more would fail here.
        return expect(p.plot_y_max < 20, "the log scale's Y reaches %g", p.plot_y_max);
      }),
      person::command_until("Options > Linear Y scale", 302, [&] { return p.y_scale_log == 0; }),
      person::idle("the linear scale drawn"),
      told("X space > d", [&, polls = 0]() mutable {
        // The space number alone is not enough: the program must also be back waiting for input,
        // or the next step could start while a box or the drawing is still under way. The order of
        // the tests matters, since a box or dialog in front is answered before the menu command is
        // tried again.
        if (p.x_space == 3 && kit::gui::waiting_for_input()) return true;
        if (!demo::box_text().empty()) {
          person::say("box \"%s\"", demo::box_text().c_str());
          demo::answer_box("", 1);
          return false;
        }
        if (demo::dialog_shown(dlg)) {
          person::say("a dialog of the d space: OK");
          demo::button(dlg, 1);
          return false;
        }
        // The count moves on only when nothing above has returned. The command goes out at counts
        // 0, 40, 80 and so on, and a turn that finds the program busy is skipped until the next
        // multiple of 40.
        if (polls++ % 40 == 0 && kit::gui::waiting_for_input()) demo::command(504);
        return false;
      }),
      person::idle("the d space drawn", [&] {
        // In d space a large angle gives a small value, so the whole axis lies in small numbers.
        // An axis left in 2theta, which reached 99.5 or more in the full view, would fail the
        // upper bound of 10.
        return expect(p.plot_x_max < 10 && p.plot_x_min > 0.5f, "the d space spans %g to %g", p.plot_x_min,
                      p.plot_x_max);
      }),
      person::command_until("X space > 2Theta", 502, [&] { return p.x_space == 1; }),
      person::idle("the 2theta space drawn", [&] {
        return expect(std::fabs(p.plot_x_max - p.plot_x_min - full) < 0.01f * full, "back in 2theta: %g to %g",
                      p.plot_x_min, p.plot_x_max);
      }),
      // ---- the zoom dialog
      person::command_until("Plot > Zoom", 202, [dlg] { return demo::dialog_shown(dlg); }),
      told("the zoom dialog's picture, X 25 to 35, OK", [&] {
        // The picture is taken before OK, while the dialog is still up. If it cannot be kept, the
        // step ends here with nothing typed and the dialog still open.
        if (!expect(demo::save_dialog(dlg, dialog_png), "no picture of the zoom dialog")) return true;
        kit::gui::user_text(dlg, 1005, "25");
        kit::gui::user_text(dlg, 1008, "35");
        demo::button(dlg, 1);
        return true;
      }),
      person::idle("the zoomed plot", [&] {
        // The expectation is not evaluated while the dialog is still shown, so the old range is
        // not taken for a wrong result. Exact comparison works because 25 and 35 are held exactly
        // in a float.
        return !demo::dialog_shown(dlg) &&
               expect(p.plot_x_min == 25 && p.plot_x_max == 35, "the zoom gave X %g to %g", p.plot_x_min, p.plot_x_max);
      }),
      person::right_click_until("a right click: the full view",
                                [&] { return p.plot_x_max - p.plot_x_min > 0.9f * full && person::ready(drag); }),
      // ---- background points
      person::command_until("Points > Select background points", 405,
                            [&] { return p.mode_background == 1 && person::ready(left); }),
      on_curve("background point 1", 15, [&] { return p.nb_background_points == 1; }),
      on_curve("background point 2", 50, [&] { return p.nb_background_points == 2; }),
      on_curve("background point 3", 90, [&] { return p.nb_background_points == 3; }),
      person::right_click_until("a right click ends the background",
                                [&] { return p.mode_background == 0 && person::ready(drag); }),
      told("the background window", [&] {
        // The finished background is looked for in two places that must agree: the lines of its
        // window and the last pattern, number nb_patterns, each with the three points clicked.
        const auto l = window_lines(p.picked_background_window);
        return expect(l.size() == 3 && p.nombre_de_points(p.nb_patterns) == 3,
                      "%zu lines in the background window, %d points in pattern %d", l.size(),
                      p.nombre_de_points(p.nb_patterns), p.nb_patterns);
      }),
      person::command_until("Points > Save background points", 406,
                            [] { return demo::answer_box("Save background points ?", 1); }),
      told("the background file named", [&] { return demo::answer_file(background_file); }),
      told("the file's box", [] { return demo::answer_box("has been created", 1); }),
      told("no editing of the file", [] { return demo::answer_box("Edit background points file ?", 2); }),
      person::idle("the background file written", [&] {
        const auto l = file_lines(background_file);
        bool count = false;
        // One matching line anywhere in the file is enough. The spaces are part of the text
        // sought, so a change in the width of the number's field would make this fail.
        for (const auto& s : l) count = count || contains(s, "! Number of background points:      3");
        return expect(count && l.size() >= 7, "%s has %zu lines", background_file.c_str(), l.size());
      }),
      // ---- selected points
      told("Points > Select points", [&, polls = 0]() mutable {
        if (p.mode_selected_points == 1 && person::ready(left)) return true;
        // The test on the mode keeps the command from being given again when the mode is already
        // on but the mouse is not yet ready for a left click.
        if (polls++ % 40 == 0 && kit::gui::waiting_for_input() && p.mode_selected_points == 0) demo::command(407);
        return false;
      }),
      on_curve("selected point 1", 28.44f, [&] { return p.nb_selected_points == 1; }),
      on_curve("selected point 2", 47.3f, [&] { return p.nb_selected_points == 2; }),
      person::right_click_until("a right click ends the selection",
                                [&] { return p.mode_selected_points == 0 && person::ready(drag); }),
      told("the selected points window", [&] {
        const auto l = window_lines(p.selected_points_window);
        float x1 = 0, x2 = 0, y = 0;
        // The size is tested first, so l[0] and l[1] are read only when both exist. The second
        // number of each line is read into y to check the line's form, and its value is not
        // compared.
        const bool read = l.size() == 2 && std::sscanf(l[0].c_str(), "%f %f", &x1, &y) == 2 &&
                          std::sscanf(l[1].c_str(), "%f %f", &x2, &y) == 2;
        // Within a pixel or two of the clicks.
        return expect(read && std::fabs(x1 - 28.44f) < 0.3f && std::fabs(x2 - 47.3f) < 0.3f,
                      "the selected points window: %zu lines, the first \"%s\"", l.size(),
                      l.empty() ? "" : l[0].c_str());
      }),
      // ---- integration
      person::command_until("Calculations > Integration", 611,
                            [&] { return p.mode_integration == 1 && person::ready(left); }),
      on_curve("integration from 27.5", 27.5f, [&] { return p.nb_selected_points == 1; }),
      on_curve("integration to 29.5", 29.5f, [&] { return p.nb_selected_points == 0; }),
      person::right_click_until("a right click ends the integration",
                                [&] { return p.mode_integration == 0 && person::ready(drag); }),
      told("the integration results file", [&] {
        // The path comes from the program's own record, not from the name built at the start, so
        // the check follows the file the program says it wrote.
        integration_file = p.integration_results_file.str();
        const auto l = file_lines(integration_file);
        float lo = 0, hi = 0, centroid = 0;
        // The second of the two lines must begin with the lower limit, the upper limit and the
        // centroid. The limits may be 0.3 off, as they come from clicks, while the centroid of the
        // peak must lie within 0.1.
        const bool read = l.size() == 2 && std::sscanf(l[1].c_str(), "%f %f %f", &lo, &hi, &centroid) == 3;
        person::say("%s: %s", integration_file.c_str(), l.empty() ? "" : l.back().c_str());
        return expect(read && std::fabs(lo - 27.5f) < 0.3f && std::fabs(hi - 29.5f) < 0.3f &&
                          std::fabs(centroid - 28.44f) < 0.1f,
                      "%s: %zu lines", integration_file.c_str(), l.size());
      }),
      // ---- a point added to the list shown, then removed
      told("the list shown", [&] {
        // The number is stored so that the next steps look at the same list. Its two points are
        // those selected at 28.44 and 47.3.
        list_pattern = p.nb_patterns;
        list_before = p.nombre_de_points(list_pattern);
        person::say("pattern %d with %d points", list_pattern, list_before);
        return expect(list_before == 2, "the selected points' list holds %d points", list_before);
      }),
      person::command_until("Points > Add peaks", 415, [&] {
        // No mode field is tested here; the prompt in the status line shows that adding has begun,
        // and ready(left) that a click will be taken.
        return contains(status0(), "Left: select position & intensity") && person::ready(left);
      }),
      on_curve("a point added at 69.1", 69.1f, [&] { return p.nb_edited_points == 1; }),
      person::right_click_until("a right click keeps it",
                                [&] { return person::ready(drag); }),
      told("the list with the added point", [&] {
        // The list must go from two points to three. As 69.1 lies above both 28.44 and 47.3, the
        // new point is the last one whether the list is sorted or simply added to.
        const int n = p.nombre_de_points(list_pattern);
        return expect(n == list_before + 1 && std::fabs(p.X(n, list_pattern) - 69.1f) < 0.3f,
                      "the list holds %d points, the last at %g", n, p.X(n, list_pattern));
      }),
      person::command_until("Points > Remove peaks", 416, [&] {
        return contains(status0(), "Left: select peak to remove") && person::ready(left);
      }),
      on_curve("the added point removed", 69.1f, [&] { return p.nb_edited_points == 1; }),
      person::right_click_until("a right click drops it",
                                [&] { return person::ready(drag); }),
      told("the list as before, the window's picture", [&] {
        const int n = p.nombre_de_points(list_pattern);
        // The result is not returned, so the picture is taken even when the count is wrong.
        expect(n == list_before, "the list holds %d points after the removal", n);
        return expect(demo::save_window(0, modes_png), "no picture of the window");
      }),
      // ---- identification and browsing on a profile
      told("File > Open PRF file, the file chosen", [&, polls = 0]() mutable {
        // The chooser is tried first on every poll, so the command is not sent again once the file
        // has been given.
        if (demo::answer_file(profile)) return true;
        if (polls++ % 40 == 0 && kit::gui::waiting_for_input()) demo::command(2017);
        return false;
      }),
      person::idle("the profile read and drawn",
                   [&] { return p.fmt_prf == 1 && p.nombre_de_points(4) > 0 && person::ready(left); }),
      told("a left click on the first reflection's tick", [&, polls = 0]() mutable {
        // The items are copied into a variable of main because the next step reads them; it can
        // use popup[0] since this step ends only with a list that is not empty.
        popup = demo::popup_items();
        if (!popup.empty()) return true;
        // A click is tried at counts 0, 10, 20 and so on, which leaves the pop-up time to appear
        // before another click is made.
        if (polls++ % 10 != 0 || !person::ready(left)) return false;
        first_tick = p.X(1, 4);
        person::click(p.X(1, 4), p.Y(1, 4), 1);
        return false;
      }),
      told("the identification pop-up", [&] {
        person::say("pop-up: %s", popup[0].c_str());
        // Both wavelengths' ticks of (1 1 1) lie within the click's reach.
        expect(popup.size() == 2 && contains(popup[0], "(  1  1  1)") && contains(popup[1], "(  1  1  1)"),
               "%zu items in the pop-up, the first: %s", popup.size(), popup[0].c_str());
        // The picture comes before the answer, as choosing item 1 ends the pop-up.
        expect(demo::save_popup(popup_png), "no picture of the pop-up");
        return demo::answer_popup(1);
      }),
      person::idle("the reflection's line", [&] {
        const auto l = window_lines(p.info_reflexions_window);
        return expect(!l.empty() && contains(l.back(), "(  1  1  1)"), "%zu identification lines", l.size());
      }),
      told("the selection", [&] {
        // The selection is stored one place after the last pattern: with four patterns it is
        // number 5. Its X values are compared exactly with those of pattern 4, which holds the
        // reflections, so they must be the same floats and not recomputed ones.
        const int s = p.nb_patterns + 1;
        return expect(p.nombre_de_points(s) == 2 && p.X(1, s) == first_tick && p.X(2, s) == p.X(2, 4),
                      "the selection holds %d points, the first at %g", p.nombre_de_points(s), p.X(1, s));
      }),
      person::command_until("next reflection", 2014, [&] {
        const int s = p.nb_patterns + 1;
        return kit::gui::waiting_for_input() && p.X(1, s) > first_tick;
      }),
      told("the next reflection's line", [&] {
        const int s = p.nb_patterns + 1;
        browsed = 0;
        // Turns the selected X back into a reflection number. 0 means no match, and of several
        // reflections at the same X the last one counts. Ticks 1 and 2 both belong to (1 1 1), so
        // going on from the second gives 3.
        for (int i = 1; i <= p.nombre_de_points(4); ++i)
          if (p.X(i, 4) == p.X(1, s)) browsed = i;
        const auto l = window_lines(p.info_reflexions_window);
        // From the selection's last point (the second tick of (1 1 1)).
        return expect(browsed == 3 && !l.empty() && contains(l.back(), "(  2  2  0)"),
                      "next: reflection %d, line \"%s\"", browsed, l.empty() ? "" : l.back().c_str());
      }),
      person::command_until("previous reflection", 2013, [&] {
        const int s = p.nb_patterns + 1;
        // Being below the third tick shows that the selection has moved back; which tick it
        // reached is checked in the next step.
        return kit::gui::waiting_for_input() && p.X(1, s) < p.X(3, 4);
      }),
      told("the previous reflection's line", [&] {
        const int s = p.nb_patterns + 1;
        const auto l = window_lines(p.info_reflexions_window);
        // Going back from reflection 3 must give 2, the second tick of (1 1 1), not the first one
        // clicked. Both ticks carry the same indices, so the position 28.5141 in the line is what
        // tells them apart.
        return expect(p.X(1, s) == p.X(2, 4) && !l.empty() && contains(l.back(), "28.5141"),
                      "previous: at %g, line \"%s\"", p.X(1, s), l.empty() ? "" : l.back().c_str());
      }),
      person::quit(),
  };
  // The steps are copied with their poll counters still at 0, as none has run yet. Their order is
  // the order of the run, and each relies on the state the one before has left.
  steps.insert(steps.end(), more.begin(), more.end());
  demo::drive(std::move(steps), 240000);
  // The outcome is stored before Qt is taken down, and the exit status is drawn from it
  // afterwards.
  const bool ok = person::run();
  std::printf("vexmira: menus and mouse modes on %s and %s: %s\n", file.c_str(), profile.c_str(),
              ok ? "every step done" : "a step failed");
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
