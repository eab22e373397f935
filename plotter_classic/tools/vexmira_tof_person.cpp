// vexmira_tof_person: a person fits two time-of-flight peaks with Vexmira on
// the Qt back end, in the program's own loop. The program first writes a
// time-of-flight pattern (two peaks on a sloping background, 8000
// to 12000 us) and its resolution file in the output folder; the user opens the
// pattern from the File menu, picks Calculations > Profile fitting, clicks
// the two background points and the top of each peak, ends the entry with the
// right button, chooses the resolution file, presses OK in the parameter
// dialog and answers the boxes. The result window's picture is kept; the fit's
// profile file and the peaks found are checked.
//
//   vexmira_tof_person <output folder>
//
// Writes tof_pattern.xy, tof_bank.irf, the fit's files beside the pattern
// and tof_fit_window.png. Exit status 0 when every step was done and right.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "plotter_classic/fit_tof/tof_diffraction.h"
#include "plotter_classic/fit_tof/tof_profiles.h"
#include "plotter_classic/tools/person_steps.h"

namespace {
// Two peaks of the program's own back-to-back exponential shape convolved
// with a Gaussian (alpha 0.3, beta 0.04 per us, sigma 20 us: the bank's
// values below), areas 100000 and 60000, on a sloping background.
constexpr float peak_at[2] = {9200, 10800}, area[2] = {100000, 60000};
constexpr float alpha = 0.3f, beta = 0.04f, sigma2 = 400;
float background(float x) { return 100 + 0.01f * (x - 8000); }
float counts(float x) {
  float y = background(x);
  for (int k = 0; k < 2; ++k) {
    float omega = 0;
    vexmira::fit_tof::tof_profiles::tof_jorgensen(x - peak_at[k], alpha, beta, sigma2, omega);
    y += area[k] * omega;
  }
  return y;
}
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> l;
  std::ifstream in(path);
  for (std::string s; std::getline(in, s);) l.push_back(s);
  return l;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: vexmira_tof_person <output folder>\n");
    return 2;
  }
  const std::string out = argv[1];
  const std::string data = out + "/tof_pattern.xy", irf = out + "/tof_bank.irf", png = out + "/tof_fit_window.png",
                    profile = out + "/tof_pattern_TOF.prf";
  {
    std::ofstream f(data);
    f << "! Vexmira person: a time-of-flight pattern (TOF, counts, sigma)\n";
    char b[96];
    for (int i = 0; i <= 2000; ++i) {
      const float x = 8000 + 2.0f * static_cast<float>(i), y = counts(x);
      std::snprintf(b, sizeof b, "%10.2f %12.4f %10.4f\n", x, y, std::sqrt(y));
      f << b;
    }
    std::ofstream r(irf);
    r << "! Vexmira person: a time-of-flight bank\nTOFRG 8000 12000 2\nD2TOF 5000\nSIGMA 0 0 400\n"
         "ALFBE 0.3 0.04 0 0\n";
    if (!f || !r) {
      std::fprintf(stderr, "vexmira_tof_person: %s or %s cannot be written\n", data.c_str(), irf.c_str());
      return 1;
    }
  }
  std::remove(profile.c_str());
  namespace person = vexmira::person;
  person::start(argc, argv);
  namespace demo = kit::qt::demo;
  using person::expect;
  using person::told;
  auto& p = vexmira::vexmira_params;
  const int dlg = kit::rw::first_dialog_id;
  const int left = kit::rw::mouse_left_click, right = kit::rw::mouse_right_click;
  // Background left and right, then the peaks' tops (just below the frame's top).
  const float cx[4] = {8400, 11600, peak_at[0], peak_at[1]};
  const float cy[4] = {counts(8400), counts(11600), 0.98f * counts(peak_at[0]), 0.98f * counts(peak_at[1])};
  std::vector<demo::step> steps = person::open_pattern(data);
  steps.push_back(person::idle("the pattern read and drawn", [&] {
    return p.nb_patterns == 1 && p.read_ok == 1 &&
           expect(p.data_in_tof == 1, "the pattern from 8000 us is not read as time of flight");
  }));
  steps.push_back(person::command_until("Calculations > Profile fitting", 612,
                                        [&] { return p.fit_entry_active == 1 && person::ready(left + right); }));
  const char* what[4] = {"the left background", "the right background", "the first peak's top",
                         "the second peak's top"};
  for (int k = 0; k < 4; ++k)
    steps.push_back(person::left_click_until(what[k], cx[k], [&cy, k] { return cy[k]; },
                                             [&p, k] { return p.click_count == k + 1; }));
  steps.push_back(told("the entry", [&] {
    const auto& j = vexmira::fit_tof::tof_diffraction::job();
    // Within a few pixels of the clicks (a pixel is about 7 us off-screen).
    return expect(p.fit_peak_count == 2 && j.n_bkg == 2 && std::fabs(j.xmin - cx[0]) < 30 &&
                      std::fabs(j.xmax - cx[1]) < 30,
                  "%d peaks entered, background %g to %g", p.fit_peak_count, j.xmin, j.xmax);
  }));
  steps.push_back(told("a right click ends the entry", [&] {
    if (!person::ready(right)) return false;
    person::click(cx[0], cy[0], 3);
    return true;
  }));
  steps.push_back(told("the resolution file chosen", [&irf] { return demo::answer_file(irf); }));
  steps.push_back(told("the parameter dialog: OK", [dlg] {
    if (!demo::dialog_shown(dlg)) return false;
    demo::button(dlg, 1);
    return true;
  }));
  steps.push_back(told("the boxes of the run", [&, asked = 0]() mutable {
    // "Continue ?" while it has not converged (Yes five times, then No: the
    // fit as it stands), then the convergence box.
    if (demo::answer_box("Continue ?", asked < 5 ? 1 : 2)) person::say("Continue ? %s", asked++ < 5 ? "Yes" : "No");
    return demo::answer_box("Convergence Reached", 1) || p.fit_done == 1;
  }));
  steps.push_back(person::idle("the final plot", [&] { return p.fit_done == 1 && p.fit_entry_active == 0; }));
  steps.push_back(told("the result window", [&] {
    const int win = p.fit_output_window;
    const bool shown = win != 0 && kit::rw::window_exists(win) && demo::window_shown(win);
    if (!expect(shown, "no result window")) return true;
    bool data_line = false;
    for (const auto& l : kit::rw::scroll_lines(win)) data_line = data_line || l.find(" Data file") == 0;
    expect(data_line, "the result window has no data file line");
    return expect(demo::save_window(win, png), "no picture of the result window");
  }));
  steps.push_back(told("the fitted peaks and the profile file", [&] {
    namespace td = vexmira::fit_tof::tof_diffraction;
    const auto& v = td::job().tof_state.param_values;
    for (int k = 0; k < 2; ++k) {
      const float at = v[static_cast<std::size_t>(td::peak_param(k + 1) - 1)];
      person::say("peak %d at %g", k + 1, at);
      expect(std::fabs(at - peak_at[k]) < 2, "peak %d fitted at %g, not %g", k + 1, at, peak_at[k]);
    }
    // The profile file: its point count in the second line, the points of
    // the fitted range after the column heads, the two reflections beside.
    const auto l = file_lines(profile);
    int points = 0;
    const bool counted = l.size() > 5 && std::sscanf(l[1].c_str(), "%*d %d", &points) == 1;
    return expect(counted && points > 1500 && l.size() == static_cast<std::size_t>(points) + 4 &&
                      l[4].find("9200.0000") != std::string::npos && l[5].find("10800.0000") != std::string::npos,
                  "%s: %zu lines for %d points", profile.c_str(), l.size(), points);
  }));
  steps.push_back(person::quit());
  demo::drive(std::move(steps), 240000);
  const bool ok = person::run();
  std::printf("vexmira: time-of-flight fit of %s: %s\n", data.c_str(), ok ? "every step done" : "a step failed");
  kit::qt::uninstall();
  return ok ? 0 : 1;
}
