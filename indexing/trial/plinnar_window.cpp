/*
 * Loads and saves the settings, opens the two scrolling windows and gives the program callbacks
 * that work on them. plinnar_window_main creates the main window first, a step that also finds and
 * parses the settings file; the callbacks then share one plinnar_front_end by reference. Text
 * arrives through window_line, which creates a window when its handle is unset or no longer
 * exists. When the end box returns true, click_on_bye hands the current settings and the text kept
 * at start to the saving service, then quits the loop.
 */
#include "indexing/trial/plinnar_window.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/paths.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"

// The program's resources (resources/<program>/: its window icon).
const kit::res::embedded& plinnar_resources();

namespace plinnar {

namespace rw = kit::rw;

namespace {

std::string lowered(std::string_view s) {
  std::string out(s);
  // The cast to unsigned char is needed because std::tolower is undefined for a negative char
  // other than EOF, and an accented letter can be one.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(s.substr(i));
}

// The text after the "=" of a line, when the "=" is not its last non-blank
// character.
std::optional<std::string> after_equal(const std::string& line) {
  // Trailing blanks go first, so "structure=   " has no value and gives nothing, just like a line
  // without "=".
  const std::string t(trim_right(line));
  const auto eq = t.find('=');
  if (eq == std::string::npos || eq + 1 >= t.size()) return std::nullopt;
  return t.substr(eq + 1);
}

std::string first_word(const std::string& text) {
  std::istringstream in(text);
  std::string w;
  in >> w;
  return w.substr(0, std::min<std::size_t>(w.size(), 256));
}

// A real read free-form after the "=", or nothing.
std::optional<float> number_after_equal(const std::string& line) {
  const auto v = after_equal(line);
  if (!v) return std::nullopt;
  const std::string w = first_word(*v);
  if (w.empty()) return std::nullopt;
  char* end = nullptr;
  const float x = std::strtof(w.c_str(), &end);
  // The number must fill the word or be followed by a comma: "0.25," gives 0.25, "0.25x" gives
  // nothing.
  if (end == w.c_str() || (*end != 0 && *end != ',')) return std::nullopt;
  return x;
}

std::vector<std::string> read_lines(const std::string& path, bool& ok) {
  std::ifstream f(path, std::ios::binary);
  // ok tells only whether the file opened; an empty file still gives true.
  ok = static_cast<bool>(f);
  if (!ok) return {};
  std::stringstream all;
  all << f.rdbuf();
  return split_lines(all.str());
}

}  // namespace

// pos ends just after the matching line, so another call with the same pos goes on from there.
// Without a match, line keeps its earlier content, so callers test found before using it.
void recherche(const std::vector<std::string>& lines, std::size_t& pos, std::string_view key, int& found,
               std::string& line) {
  found = 0;
  const std::string k = lowered(key);
  while (pos < lines.size()) {
    const std::string l = lines[pos++].substr(0, 132);
    const std::string a = left_adjusted(l);
    if (!a.empty() && (a[0] == '!' || a[0] == '#')) continue;
    // The key may stand anywhere in the first 132 characters: "width" also matches "max_width=1".
    // The first such line wins, even when its value is unreadable.
    if (lowered(l).find(k) == std::string::npos) continue;
    found = 1;
    line = l;
    return;
  }
}

void lecture_plinnar_ini(plinnar_settings& s) {
  bool ok = false;
  const auto lines = read_lines(s.settings_path, ok);
  if (ok) settings_from_lines(s, lines);
}

// x and y are settled before width and height, whose limits depend on them. Apart from the EXPO
// texts, each setting parsed here is reset first or given a fallback, so a missing key does not
// keep an old value.
void settings_from_lines(plinnar_settings& s, const std::vector<std::string>& lines) {
  auto search = [&](std::string_view key, std::string& line) {
    std::size_t pos = 0;  // every key from the start of the file
    int found = 0;
    recherche(lines, pos, key, found, line);
    return found == 1;
  };
  std::string line;
  auto number = [&](std::string_view key) -> std::optional<float> {
    if (!search(key, line)) return std::nullopt;
    return number_after_equal(line);
  };
  const auto x = number("x_pos");
  // Both ends of 0 to 0.5 are accepted. A value outside gives the fallback 0.15, not the nearest
  // bound.
  s.win_x = x && *x >= 0 && *x <= 0.5f ? *x : 0.15f;
  const auto y = number("y_pos");
  s.win_y = y && *y >= 0 && *y <= 0.5f ? *y : 0.05f;
  // The sign is dropped, then the width is cut so that the window ends at 1: x 0.30 with width
  // -0.90 gives 0.90, then 0.70. Without a width, both side margins equal x: 0.15 leaves 0.70.
  if (const auto w = number("width")) {
    s.win_width = std::fabs(*w);
    if (s.win_x + s.win_width > 1) s.win_width = 1 - s.win_x;
  } else {
    s.win_width = 1 - 2 * s.win_x;
  }
  if (const auto h = number("height")) {
    s.win_height = std::fabs(*h);
    if (s.win_y + s.win_height > 1) s.win_height = 1 - s.win_y;
  } else {
    s.win_height = 1 - 2 * s.win_y;
  }
  // A settings file without this key leaves create_pcr at 0, whereas finding no settings file sets
  // it to 1. pcr_key_present records that the line exists, whatever its answer.
  s.pcr_key_present = 0;
  s.create_pcr = 0;
  if (search("create_PCR_input_file", line)) {
    s.pcr_key_present = 1;
    window_services::get_create_answer(line, s.create_pcr, static_cast<int>(line.size()));
  }
  s.irf_file.clear();
  if (search("IRF_FILE", line)) {
    // The name keeps its letter case: file names are case-sensitive here.
    if (const auto v = after_equal(line)) {
      const std::string name = first_word(*v);
      std::error_code ec;
      // The error_code overload reports a failed lookup without throwing. A name that is not an
      // existing regular file leaves irf_file empty.
      if (!name.empty() && std::filesystem::is_regular_file(name, ec)) s.irf_file = name;
    }
  }
  s.create_cry = 0;
  if (search("create_CRY_input_file", line))
    window_services::get_create_answer(line, s.create_cry, static_cast<int>(line.size()));
  s.create_expo = 0;
  if (search("create_EXPO_input_file", line))
    window_services::get_create_answer(line, s.create_expo, static_cast<int>(line.size()));
  // With the EXPO export off, these three texts are not parsed and keep what they held.
  if (s.create_expo == 1) {
    s.expo_structure = "struct";
    if (search("structure", line))
      if (const auto v = after_equal(line)) s.expo_structure = first_word(*v);
    s.expo_cell_content = "C 4  H 9  O 6  N 1";
    // Cell content and space group keep their inner blanks, as "P 21 21 21" needs; the structure
    // name is cut to its first word.
    if (search("cell_content", line))
      if (const auto v = after_equal(line)) s.expo_cell_content = left_adjusted(*v);
    s.expo_space_group.clear();
    if (search("space_group", line))
      if (const auto v = after_equal(line)) s.expo_space_group = left_adjusted(*v);
  }
}

void get_setting_file_name(plinnar_settings& s) {
  s.work_dir = kit::os::cwd();
  bool exists = false;
  s.settings_path = window_services::settings_file_name("plinnar.ini", exists);
  if (exists) {
    lecture_plinnar_ini(s);
    // Taken after parsing and in the same form as the text click_on_bye builds, so the two can be
    // compared without differences of layout.
    s.at_start = settings_text(s);
    return;
  }
  s.win_x = 0.15f, s.win_y = 0.05f, s.win_width = 0.70f, s.win_height = 0.45f;
  s.irf_file.clear();
  s.pcr_key_present = 0, s.create_pcr = 1, s.create_cry = 1, s.create_expo = 0;
}

std::string settings_text(const plinnar_settings& s) {
  std::string t;
  t += "! Setting file for PLINNAR\n \n[PLINNAR_Window]\n";
  // Two decimals are written, so a move from 0.151 to 0.153 leaves the text unchanged.
  t += ffmt("('x_pos =',F5.2)", s.win_x);
  t += ffmt("('y_pos =',F5.2)", s.win_y);
  t += ffmt("('width =',F5.2)", s.win_width);
  t += ffmt("('height =',F5.2)", s.win_height);
  t += " \n[QUORVEL]\n";
  t += s.create_pcr != 0 ? "create_PCR_input_file=y\n" : "create_PCR_input_file=n\n";
  if (!trim_right(s.irf_file).empty()) t += "IRF_file=" + std::string(trim_right(s.irf_file)) + "\n";
  t += " \n[CRYSFIRE]\n";
  t += s.create_cry != 0 ? "create_CRY_input_file=y\n" : "create_CRY_input_file=n\n";
  t += "[EXPO]\n";
  if (s.create_expo == 0) {
    // The leading "!" makes recherche skip these three samples when the file is read again.
    t += "create_expo_input_file=n\n!space_group=P 21 21 21\n!structure=struct\n!cell_content=C4 H9 O6 N1\n";
  } else {
    t += "create_expo_input_file=y\n";
    t += "space_group=" + std::string(trim_right(s.expo_space_group)) + "\n";
    t += "structure=" + std::string(trim_right(s.expo_structure)) + "\n";
    t += "cell_content=" + std::string(trim_right(s.expo_cell_content)) + "\n";
  }
  return t;
}

void click_on_bye(plinnar_front_end& fe) {
  // The person's own lines stay; only what this session changed is written.
  window_services::save_settings_or_say(fe.services, fe.settings.settings_path, settings_text(fe.settings),
                                        fe.settings.at_start);
  fe.bye = true;
  rw::quit();
}

// The settings come first because they hold the window's place and size. window_line calls this
// again when the main window is gone, which loads the settings afresh. The font is kept in fe for
// the info window.
void creation_fenetre_principale(plinnar_front_end& fe) {
  get_setting_file_name(fe.settings);
  rw::font_spec f;
  f.face = "Courier";
  f.size = 8;
  fe.font = rw::select_font(f);
  rw::window_spec w;
  w.title = "Plinnar";
  w.left = fe.settings.win_x;
  w.top = fe.settings.win_y;
  w.width = fe.settings.win_width;
  w.height = fe.settings.win_height;
  w.font = fe.font;
  w.scroll_text = true;
  fe.main_window = rw::create_main_window(w);
}

// The place is fixed, not read from the settings. With the default settings the main window ends
// at 0.05 + 0.45 = 0.50, so this one, starting at 0.55, lies below it.
void creation_fenetre_info(plinnar_front_end& fe) {
  rw::window_spec w;
  w.title = "Condensed output:";
  w.left = 0.2;
  w.top = 0.55;
  w.width = 0.6;
  w.height = 0.4;
  w.font = fe.font;
  w.scroll_text = true;
  fe.info_window = rw::create_window(w);
}

// Only kind 2 goes to the info window; other values go to the main one.
void window_line(plinnar_front_end& fe, int kind, std::string_view line) {
  if (kind == 2) {
    if (fe.info_window < 0 || !rw::window_exists(fe.info_window)) creation_fenetre_info(fe);
    if (fe.info_window >= 0) rw::write_scroll_line(fe.info_window, line);
    return;
  }
  if (fe.main_window < 0 || !rw::window_exists(fe.main_window)) creation_fenetre_principale(fe);
  rw::write_scroll_line(fe.main_window, line);
}

int plinnar_window_main(const std::optional<std::string>& command_line, plinnar_run* keep,
                        plinnar_front_end* keep_front) {
  if (!kit::gui::started()) kit::gui::start(plinnar_resources());  // its icon; the rest is built in code
  rw::initialize();
  // With keep_front the caller owns the state and can inspect it afterwards; otherwise it lives
  // until this function returns. The callbacks hold references to it, so it must outlast
  // plinnar_program.
  auto owned = keep_front ? nullptr : std::make_unique<plinnar_front_end>();
  plinnar_front_end& fe = keep_front ? *keep_front : *owned;
  creation_fenetre_principale(fe);
  plinnar_front front;
  front.window = [&fe](int kind, std::string_view line) { window_line(fe, kind, line); };
  front.box = [](std::string_view text, std::string_view title) { rw::message_box(text, title); };
  front.choose_input = [&fe]() -> std::optional<std::string> {
    return rw::get_open_file_name("Select input Plinnar file:", fe.settings.work_dir, {{"Plinnar files", "*.INP"}});
  };
  front.export_solution = [&fe](plinnar_run& r) { export_solution(fe, r); };
  front.keep_alive = [] { rw::keep_alive(); };
  // Settings are saved only when the end box returns true.
  front.end_dialog = [&fe] {
    window_services::end_box_texts t;
    t.title = "Plinnar program";
    t.text = "Normal end of Plinnar";
    t.button = "Bye !";
    if (window_services::end_box(t)) click_on_bye(fe);
  };
  const plinnar_end end = plinnar_program(front, command_line, keep);
  return end == plinnar_end::normal ? 0 : 1;
}

}  // namespace plinnar
