/*
 * Handles the small surroundings of the indexing programs: settings files, resolution files, and
 * the dialogs that gather export choices. Dialogs and readers pass results through one shared
 * services object, where a flag such as uvw_accepted, irf_read or expo_accepted is cleared first
 * and set to 1 only when the values beside it are complete. The instrument dialog sits on top: it
 * calls the U V W dialog or the resolution file reader and turns their flags into an instrument
 * number. Settings are saved by merging this window's changes into the file as it now stands, then
 * writing through a staged unit.
 */
#include "indexing/window_services/window_services.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <span>

#include "base/fixed_text.h"
#include "base/fortran_format.h"
#include "base/fortran_read.h"
#include "base/long_lines.h"
#include "base/paths.h"
#include "base/units.h"
#include "indexing/dichotomy/bextral_mods.h"
#include "kit/gui/realwin.h"
#include "kit/os/os.h"

namespace window_services {

namespace rw = kit::rw;
using item = rw::dialog_item;

// The position of a caption is its meaning: dialog_box_diffractometer turns index 0 to 8 into a
// radiation and an instrument number, and puts the neutron heading before index 3. Reordering the
// captions means changing that switch and the headings too.
const char* const diffractometer_buttons[9] = {
    "  conventionnal powder diffractometer", "  synchrotron radiation", "  my X-Ray diffractometer",
    "  H75 (Tarnholt) l=2.343A",             "  H73 (Tarnholt) l=2.42A", "  8R5 (Tarnholt) l=1.225A",
    "  J7E (Brenvik) l=1.59A",               "  my neutron diffractometer", "  Read IRF file"};

services_options bextral_services() { return services_options{}; }

// Turns on all four switches that are off by default, so every branch on opt in this code goes the
// other way than for Bextral.
services_options plinnar_services() {
  services_options o;
  o.title = "PLINNAR";
  o.preselect_irf = true;
  o.blank_uvw_is_zero = true;
  o.jobt_word_check = true;
  o.jobt_any_case = true;
  return o;
}

namespace {

// Cuts tabs as well as blanks on the left, so that a comment mark or a keyword stands at index 0,
// where is_comment and read_irf_lines look for it.
std::string left_adjusted(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return std::string(trim_right(s.substr(i)));
}

// Changes only the 26 ASCII letters ('A' 65 becomes 'a' 97), whatever the locale; bytes of
// accented letters pass unchanged.
std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return out;
}

bool is_comment(std::string_view adjusted) { return !adjusted.empty() && (adjusted[0] == '!' || adjusted[0] == '#'); }

// Free-form reads of one text (no continuation lines).
bool read_reals(std::string_view text, std::span<float> out) {
  return read_list_reals(text, out) == list_status::ok;
}
bool read_word(std::string_view text, std::string& word) {
  const ritem items[] = {word};
  return read_list(text, nullptr, items) == list_status::ok;
}
// The free-form real that follows the first occurrence of a word in the line.
bool real_after(std::string_view line, std::string_view word, float& v) {
  // The search is case-sensitive, so callers pass the prefix as cut from the line itself. With
  // "GEOM PSD 120" and "PSD" the text read is " 120" and v becomes 120.
  const std::size_t at = line.find(word);
  if (at == std::string_view::npos) return false;
  return read_reals(line.substr(at + word.size()), std::span<float>(&v, 1));
}

item label(std::string caption) {
  item i;
  i.kind = item::label;
  i.caption = std::move(caption);
  return i;
}
item edit(std::string text, int length = 256) {
  item i;
  i.kind = item::edit;
  i.text = std::move(text);
  i.length = length;
  return i;
}
item closing(item::kind_t kind, std::string caption) {
  item i;
  i.kind = kind;
  i.caption = std::move(caption);
  return i;
}

}  // namespace

// ---------------------------------------------------------------------------

void get_create_answer(std::string_view line, int& flag, int length) {
  if (length < 0) length = 0;
  // Only the first length characters count, and blanks at their end are cut before the "=" test,
  // so "create =   " returns here and leaves the caller's default.
  line = trim_right(line.substr(0, std::min<std::size_t>(line.size(), static_cast<std::size_t>(length))));
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos || eq + 1 >= line.size()) return;
  std::string word;
  if (!read_word(line.substr(eq + 1), word)) return;
  if (word.size() > 32) word.resize(32);
  // Only a yes is acted on: "create = Yes" gives 1, while "create = no" does not reset a flag that
  // is already 1. The caller must set the default beforehand.
  if (!word.empty() && (word[0] == 'y' || word[0] == 'Y')) flag = 1;
}

setting_line find_setting(const std::vector<std::string>& lines, std::string_view key) {
  setting_line out;
  // The key may stand anywhere in the line, not only before the "=". A blank key becomes empty and
  // so matches the first line that is not a comment.
  const std::string k = lowered(trim_right(key));
  for (const std::string& raw : lines) {
    const std::string l = left_adjusted(raw);
    if (is_comment(l)) continue;
    if (lowered(l).find(k) == std::string::npos) continue;
    out.found = 1;
    // The first line with the key ends the search even when it has no value: "Wave =" gives found
    // 1 and has_value false, and later lines are not tried. "Wave = 1.54" gives the value " 1.54",
    // its leading blank kept.
    const std::size_t eq = l.find('=');
    if (eq != std::string::npos && eq + 1 < l.size()) {
      out.value = l.substr(eq + 1);
      out.has_value = !trim_both(out.value).empty();
    }
    return out;
  }
  return out;
}

std::string join_dir(std::string_view dir, std::string_view name) {
  dir = trim_right(dir);
  if (dir.empty()) return std::string(name);
  if (dir.back() == '\\' || dir.back() == '/') return std::string(dir) + std::string(name);
  return std::string(dir) + "/" + std::string(name);
}

std::string settings_file_name(std::string_view name, bool& exists) {
  exists = false;
  const std::string here = join_dir(kit::os::cwd(), name);
  if (auto f = find_file_any_case(here)) {
    exists = true;
    return *f;
  }
  std::string dir(trim_both(kit::os::env("VEXMIRA")));
  if (!dir.empty() && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  const std::string there = dir.empty() ? std::string(name) : join_dir(dir, name);
  if (auto f = find_file_any_case(there)) {
    exists = true;
    return *f;
  }
  // With no file in either place the path is still usable as the place to create one: inside the
  // VEXMIRA folder when that is set, else the bare name in the current directory.
  return there;
}

bool save_text_file(const std::string& path, std::string_view content) {
  const int unit = unit_find_free(400);
  // A negative unit counts as a failure before anything is opened. The content only takes the
  // place of the old file at the commit, so the commit's result is the one returned.
  if (unit < 0 || !unit_open_staged(unit, path)) return false;
  unit_write(unit, content);
  return unit_commit(unit);
}

std::string save_failure() { return unit_failure().reason; }

bool save_text_file_or_say(const services& s, const std::string& path, std::string_view content) {
  if (save_text_file(path, content)) return true;
  // The counter is mutable, which lets this work on a const services. The reason is fetched right
  // after the failed save, because another save on this thread could replace it.
  ++s.write_failures;
  message(s, " ! ERROR WRITING THE " + path + " FILE !\n " + save_failure());
  return false;
}

namespace {

// A settings line's key (before its "=", blanks cut, lower case); empty for a
// comment, a heading, a blank line or a line without "=".
std::string settings_key(std::string_view line) {
  std::string_view l = trim_both(line);
  // In a file with "\r\n" ends the "\r" hides the blanks before it, hence the second trim. "  Wave
  // = 1.5\r" gives "wave"; a line such as "= 3" gives an empty key and is treated like a line
  // without one.
  if (!l.empty() && l.back() == '\r') l = trim_both(l.substr(0, l.size() - 1));
  if (l.empty() || l[0] == '!' || l[0] == '#' || l[0] == '[') return {};
  const std::size_t eq = l.find('=');
  if (eq == std::string_view::npos) return {};
  return lowered(trim_both(l.substr(0, eq)));
}

// Letter case is kept, unlike in settings_key, so a value that differs only in case counts as
// changed.
std::string settings_value(std::string_view line) {
  std::string_view l = line;
  if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
  const std::size_t eq = l.find('=');
  return eq == std::string_view::npos ? std::string() : std::string(trim_both(l.substr(eq + 1)));
}

// A section heading ("[NAME]"), lower case; empty for any other line.
std::string settings_heading(std::string_view line) {
  // The brackets stay in the result, so it can be compared directly with a lowered "[NAME]" line.
  std::string_view l = trim_both(line);
  if (!l.empty() && l.back() == '\r') l = trim_both(l.substr(0, l.size() - 1));
  if (l.size() < 2 || l.front() != '[' || l.back() != ']') return {};
  return lowered(l);
}

// The lines of a text, each without its "\n" (a "\r" before it stays).
std::vector<std::string> text_lines(std::string_view t) {
  // "a\nb\n" and "a\nb" both give two lines; whether the last one was ended is lost here, and
  // merged_settings_text keeps it apart in ended.
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < t.size()) {
    const std::size_t nl = t.find('\n', at);
    if (nl == std::string_view::npos) {
      out.emplace_back(t.substr(at));
      break;
    }
    out.emplace_back(t.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

}  // namespace

// A three-way merge by key. With "A = 1" at the start, "A = 2" wanted and a file now holding "A =
// 1" and "B = 5", the result holds "A = 2" and "B = 5". Had A not changed in this window, whatever
// the file says for A would stay.
std::string merged_settings_text(std::string_view file_text, std::string_view wanted, std::string_view at_start) {
  std::vector<std::string> file = text_lines(file_text);
  // The first line decides the line end of the lines added below; replaced lines follow their own.
  const bool crlf = !file.empty() && !file[0].empty() && file[0].back() == '\r';
  // An empty file counts as ended, so the lines added to it all get their "\n".
  const bool ended = file_text.empty() || file_text.back() == '\n';
  // The values read at the start, by key.
  std::vector<std::pair<std::string, std::string>> start;
  for (const std::string& l : text_lines(at_start))
    if (std::string k = settings_key(l); !k.empty()) start.emplace_back(std::move(k), settings_value(l));
  // Returns a pointer into start, valid because start is not changed any more. Null means the key
  // was not read at the start, and the wanted value then goes in. With a repeated key the first
  // value counts.
  auto start_value = [&](const std::string& k) -> const std::string* {
    for (const auto& [key, value] : start)
      if (key == k) return &value;
    return nullptr;
  };
  std::string section;
  for (const std::string& w : text_lines(wanted)) {
    if (std::string h = settings_heading(w); !h.empty()) {
      // Kept in its own letter case, since it may be written to the file as a new heading;
      // comparisons use a lowered copy. Keys before the first heading have an empty section.
      section = std::string(trim_both(w));
      continue;
    }
    const std::string k = settings_key(w);
    if (k.empty()) continue;
    const std::string v = settings_value(w);
    if (const std::string* was = start_value(k); was != nullptr && *was == v) continue;  // not changed here
    std::string line(trim_right(w));
    bool placed = false;
    // The key is looked for in the whole file, whatever its section, so key names must be unique
    // across sections.
    for (std::string& f : file)
      if (settings_key(f) == k) {
        // The line keeps its own line end.
        if (settings_value(f) != v) f = line + (!f.empty() && f.back() == '\r' ? "\r" : "");
        // Also set when the file already has the wanted value: the line is then left as typed, and
        // the key must not be added a second time.
        placed = true;
        break;
      }
    if (placed) continue;
    if (crlf) line += '\r';
    // A key the file lacks: at the end of its section, else at the end of the
    // file under the section's heading.
    std::size_t at = file.size();
    if (!section.empty()) {
      const std::string h = lowered(section);
      bool found = false;
      for (std::size_t i = 0; i < file.size() && !found; ++i)
        if (settings_heading(file[i]) == h) {
          // After the section's last line that is not blank.
          found = true;
          // j runs to the next heading or the end of the file, then back over blank lines. With
          // "[A]", "x = 1", "", "[B]" it goes from 1 to 3 and back to 2, so the new line comes
          // before the blank one that separates the sections.
          std::size_t j = i + 1;
          while (j < file.size() && settings_heading(file[j]).empty()) ++j;
          while (j > i + 1 && trim_both(file[j - 1]).empty()) --j;
          at = j;
        }
      // The heading goes in once: later keys of the same section find it in file and are placed
      // below it.
      if (!found) {
        file.push_back(section + (crlf ? "\r" : ""));
        at = file.size();
      }
    }
    file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), line);
  }
  std::string out;
  // With no change made this gives back file_text byte for byte, which the comparison in
  // save_settings_or_say relies on to skip the writing.
  for (std::size_t i = 0; i < file.size(); ++i) {
    out += file[i];
    if (i + 1 < file.size() || ended) out += '\n';
  }
  return out;
}

bool save_settings_or_say(const services& s, const std::string& path, std::string_view wanted,
                          std::string_view at_start) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return save_text_file_or_say(s, path, wanted);
  // Read once, whole, within the readers' bound (a settings file is a few lines).
  std::string text;
  // The size is tested before reading, so an oversized file is refused without being loaded.
  const std::uintmax_t size = std::filesystem::file_size(path, ec);
  bool read = !ec && size <= longest_input_line;
  if (read) {
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      char buf[65536];
      // The loop has its own bound because the file may grow after the size test: it stops at most
      // one buffer past the limit, and the text is then refused as unread.
      std::size_t n = 0;
      while (text.size() <= longest_input_line && (n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      read = std::ferror(f) == 0 && text.size() <= longest_input_line;
      std::fclose(f);
    } else {
      read = false;
    }
  }
  if (!read) {
    message(s, " The settings file " + path + " cannot be read again: it is left as it is");
    return false;
  }
  const std::string merged = merged_settings_text(text, wanted, at_start);
  // Nothing to write is a success, and the file on disk is not touched.
  if (merged == text) return true;
  return save_text_file_or_say(s, path, merged);
}

std::string reading_error_text(std::string_view name, int line) {
  name = trim_right(name);
  if (line == 0) return " ! ERROR OPENING THE " + std::string(name) + " FILE !";
  std::string number = ffmt("(I2)", line);
  if (!number.empty() && number.back() == '\n') number.pop_back();
  return " ! ERROR READING THE " + std::string(name) + " FILE AT LINE " + number + "!";
}

// ---------------------------------------------------------------------------

bool end_box(const end_box_texts& t) {
  std::vector<item> items{label(t.text), label(""), closing(item::ok, t.button)};
  return rw::dialog_box(items, t.title) == 1;
}

void message(const services& s, std::string_view text) {
  // With a handler set no window opens, and the handler gets the text without the program's title.
  if (s.on_message) {
    s.on_message(s.message_ctx, text);
    return;
  }
  rw::message_box(text, s.opt.title);
}

void dialog_box_quorvel_files(services& s) {
  std::vector<item> items{label(" Create PCR input files for Quorvel ?"), closing(item::yes, "Yes"),
                          closing(item::no, "No")};
  s.create_pcr = rw::dialog_box(items, s.opt.title) == 6 ? 1 : 0;
}

bool replace_asked(const services& s, const std::string& path) {
  std::error_code ec;
  // symlink_status looks at a link itself, not its target, so a link whose target is gone, or one
  // that leads to a folder, still brings up the question.
  const auto st = std::filesystem::symlink_status(path, ec);
  // A folder of that name is no file to keep: the writing says it cannot be replaced.
  if (!std::filesystem::exists(st) || std::filesystem::is_directory(st)) return true;
  return rw::message_box(path + " already exists: replace it ?", s.opt.title, 4 + 32) == 6;
}

void dialog_box_diffractometer(services& s, int& radiation, int& instrument_choice) {
  // Done before the dialog opens, so it holds after Cancel too. Without this option a cancelled
  // dialog leaves the caller's radiation as it was.
  if (s.opt.preselect_irf) radiation = 0;
  std::vector<item> items;
  // One group of nine radios; each heading stands above its own: X-rays (the
  // first three), neutrons (the other six, the resolution file last).
  std::vector<std::size_t> radio_at;
  for (int b = 0; b < 9; ++b) {
    if (b == 0) items.push_back(label("X-Rays diffractometer:"));
    if (b == 3) items.push_back(label("Neutron diffractometer:"));
    item r;
    r.kind = item::radio;
    r.caption = diffractometer_buttons[b];
    // Only the first radio starts a group. A start at the neutron heading would split the nine in
    // two, and one button could be on in each.
    r.group_start = b == 0;
    radio_at.push_back(items.size());
    items.push_back(r);
  }
  const bool irf_first = s.opt.preselect_irf && !trim_both(s.irf_file).empty();
  items[radio_at.front()].on = !irf_first;
  items[radio_at.back()].on = irf_first;
  items.push_back(closing(item::ok, "OK"));
  items.push_back(closing(item::cancel, "Cancel"));
  const int result = rw::dialog_box(items, "Select your diffractometer:");
  instrument_choice = 0;
  if (result != 1) return;
  // The dialog leaves the final state in items. Counting the radios alone gives back the button
  // number 0 to 8 that the switch expects; -1 means none was on, and the choice stays 0.
  int chosen = -1, b = 0;
  for (const item& i : items) {
    if (i.kind != item::radio) continue;
    if (i.on) chosen = b;
    ++b;
  }
  switch (chosen) {
    case 0: radiation = 0, instrument_choice = 1; break;
    case 1: radiation = 0, instrument_choice = 2; break;
    case 2:
      radiation = 0;
      // The nested dialog reports through s. When it is cancelled or a field cannot be read, the
      // choice falls back to 0, as if this dialog had been cancelled.
      dialog_box_u_v_w(s);
      instrument_choice = s.uvw_accepted ? 3 : 0;
      break;
    case 3: radiation = 1, instrument_choice = 1; break;
    case 4: radiation = 1, instrument_choice = 2; break;
    case 5: radiation = 1, instrument_choice = 3; break;
    case 6: radiation = 1, instrument_choice = 4; break;
    case 7:
      radiation = 1;
      dialog_box_u_v_w(s);
      instrument_choice = s.uvw_accepted ? 5 : 0;
      break;
    case 8:
      // Radiation is not set here; the kind of radiation named by the file is in s.irf.job.
      select_irf_file(s);
      instrument_choice = s.irf_read ? -1 : 0;
      break;
    default: break;
  }
}

void vexmira_uvw(float& u, float& v, float& w) {
  // Set first, so that every early return below, and a line of values that cannot be read, leaves
  // these defaults in place.
  u = 0, v = 0, w = 0.02f;
  std::string dir(trim_both(kit::os::env("VEXMIRA")));
  if (dir.empty()) return;
  if (dir.back() == '\\' || dir.back() == '/') dir.pop_back();
  const auto path = find_file_any_case(join_dir(dir, "vexmira.set"));
  if (!path) return;
  const auto lines = read_text_lines(*path);
  if (!lines) return;
  const std::string key = lowered("MY RESOLUTION PARAMETERS (U,V,W");
  std::size_t i = 0;
  for (; i < lines->size(); ++i) {
    const std::string l = left_adjusted((*lines)[i]);
    if (!is_comment(l) && lowered(l).find(key) != std::string::npos) break;
  }
  // Starts on the line after the key and takes the first one that does not begin with "!"; that
  // single line decides, readable or not. When the key was not found, i is already past the end
  // and the loop does not run.
  for (++i; i < lines->size(); ++i) {
    const std::string& l = (*lines)[i];
    if (!l.empty() && l[0] == '!') continue;
    float uvw[3]{};
    if (read_reals(l, uvw)) u = uvw[0], v = uvw[1], w = uvw[2];
    return;
  }
}

void dialog_box_u_v_w(services& s) {
  float u = 0, v = 0, w = 0;
  vexmira_uvw(u, v, w);
  // Stored before the dialog opens, so after Cancel the fields hold the plotter's values, with
  // uvw_accepted 0.
  s.user_u = u, s.user_v = v, s.user_w = w;
  // The values in their fewest characters (at most five decimals).
  auto shortest = [](float x) {
    std::string t;
    bextral::transf_variable_text_formate(x, t);
    return std::string(trim_right(t));
  };
  const std::string tu = shortest(u), tv = shortest(v), tw = shortest(w);
  std::vector<item> items{label("U:"), edit(tu, 16), label("V:"), edit(tv, 16), label("W:"), edit(tw, 16),
                          closing(item::ok, "OK"), closing(item::cancel, "Cancel")};
  const int result = rw::dialog_box(items, "Enter U,V,W instrumental resolution parameters:");
  // The edit fields sit at the odd positions, after their labels; adding an item before them
  // shifts these indexes.
  std::string* f[3] = {&items[1].text, &items[3].text, &items[5].text};
  if (!s.opt.blank_uvw_is_zero) {
    for (std::string* t : f)
      if (trim_both(*t).empty()) *t = "0.0";
    // The test is on the text, after blanks became "0.0": three empty fields give U 0, V 0 and W
    // 0.05.
    if (trim_both(*f[0]) == "0.0" && trim_both(*f[1]) == "0.0" && trim_both(*f[2]) == "0.0") *f[2] = "0.05";
  }
  s.uvw_accepted = 0;
  if (result != 1) return;
  float* out[3] = {&s.user_u, &s.user_v, &s.user_w};
  for (int k = 0; k < 3; ++k) {
    float x = 0;
    if (trim_both(*f[k]).empty()) {
      x = 0;  // only with blank_uvw_is_zero: an empty field is 0
    } else if (!read_reals(*f[k], std::span<float>(&x, 1))) {
      // Fields are stored one by one, so an unreadable V leaves U already replaced and V and W as
      // they were. The three values belong together only when uvw_accepted is 1.
      return;
    }
    *out[k] = x;
  }
  s.uvw_accepted = 1;
}

void select_irf_file(services& s) {
  s.irf_read = 0;
  const auto chosen = rw::get_open_file_name("Select an IRF file (IRESO=1):", "", {{"IRF files (IRESO=1)", "*.IRF"}});
  // Cancel keeps the previous file name, but irf_read is already 0.
  if (!chosen) return;
  s.irf_file = *chosen;
  read_irf_file(s);
}

void read_irf_file(services& s) {
  s.irf_read = 0;
  const auto lines = read_text_lines(std::string(trim_both(s.irf_file)));
  if (!lines) {
    // The values and seen flags of an earlier file stay in s.irf after this failure; irf_read 0 is
    // what tells that they do not belong to irf_file.
    message(s, reading_error_text(trim_both(s.irf_file), 0));
    return;
  }
  read_irf_lines(s, *lines);
}

void read_irf_lines(services& s, const std::vector<std::string>& lines) {
  irf_module& r = s.irf;
  // Only the flags are cleared, not the values: a keyword missing from this file leaves the number
  // of an earlier reading in its field, and its flag false tells so.
  r.seen_jobt = r.seen_thrg = r.seen_cthm = r.seen_rkk = r.seen_geom = r.seen_prof = r.seen_asym = r.seen_wave = false;
  s.irf_read = 0;
  for (std::size_t n = 1; n < lines.size(); ++n) {  // the first line is the title
    const std::string l = left_adjusted(lines[n]);
    if (is_comment(l)) continue;
    // Keywords count in capitals only, at the start of the line once leading blanks are cut.
    const std::string_view key4 = std::string_view(l).substr(0, std::min<std::size_t>(4, l.size()));
    const std::string_view value = l.size() > 4 ? std::string_view(l).substr(4) : std::string_view();
    if (key4 == "JOBT") {
      std::string word;
      // The word read only tells whether there is a value; the job itself is judged on the start
      // of the text.
      const bool readable = read_word(value, word);
      std::string text(value.substr(0, std::min<std::size_t>(32, value.size())));
      bool known = false;
      if (readable) {
        r.job_text = text;
        r.seen_jobt = true;
        // With jobt_any_case "Neutrons" is lowered and matches "neu", giving job 1. Without it
        // "Neutrons" matches neither "neu" nor "NEU", and job keeps its earlier value.
        const std::string t = s.opt.jobt_any_case ? lowered(left_adjusted(text)) : left_adjusted(text);
        if (t.rfind("neu", 0) == 0 || t.rfind("NEU", 0) == 0) r.job = 1, known = true;
        if (t.rfind("xr", 0) == 0 || t.rfind("XR", 0) == 0) r.job = 0, known = true;
      }
      if (!readable || (s.opt.jobt_word_check && !known)) message(s, " !! JOBT item not defined !!");
    } else if (key4 == "THRG") {
      float t[3];
      // Read into a temporary first, so a line with fewer than three numbers changes nothing and
      // leaves the flag false.
      if (read_reals(value, t)) r.thrg[0] = t[0], r.thrg[1] = t[1], r.thrg[2] = t[2], r.seen_thrg = true;
    } else if (key4 == "CTHM") {
      float t;
      if (read_reals(value, std::span<float>(&t, 1))) r.cthm = t, r.seen_cthm = true;
    } else if (key4.substr(0, 3) == "RKK") {
      float t;
      // This keyword has three letters, so its value starts one character earlier than value does.
      if (read_reals(std::string_view(l).substr(3), std::span<float>(&t, 1))) r.rkk = t, r.seen_rkk = true;
    } else if (key4 == "GEOM") {
      std::string word;
      if (read_word(value, word)) {
        r.geometry_word = word.substr(0, std::min<std::size_t>(32, word.size()));
        // Set for any readable word, even one that matches none of the prefixes below; geometry
        // then keeps its earlier number.
        r.seen_geom = true;
        const std::string w4 = word.substr(0, std::min<std::size_t>(4, word.size()));
        const std::string w3 = word.substr(0, std::min<std::size_t>(3, word.size()));
        float x = 0;
        if (w4 == "brag" || w4 == "BRAG" || w4 == "deby" || w4 == "DEBY") {
          r.geometry = 0;
        } else if (w4 == "sync" || w4 == "SYNC") {
          r.geometry = 3;
          // The number after the word is optional: without one, rkk stays as it was. This way of
          // setting it does not raise seen_rkk.
          if (real_after(l, w4, x)) r.rkk = x;
        } else if (w3 == "psd" || w3 == "PSD") {
          r.geometry = 1;
          if (real_after(l, w3, x)) r.psd = x;
        } else if (w4 == "trmb" || w4 == "TRMB") {
          r.geometry = 2;
        } else if (w4 == "trmf" || w4 == "TRMF") {
          r.geometry = 4;
          if (real_after(l, w4, x)) r.psd = x;
        }
      }
    } else if (key4 == "PROF") {
      int p = 0;
      float sh[3]{};
      const ritem one[] = {p};
      const ritem all[] = {p, sh[0], sh[1], sh[2]};
      // The profile number is read alone first, because profile 7 needs no shape values. Any other
      // number needs all three, and without them the whole line is ignored.
      if (read_list(value, nullptr, one) != list_status::ok) continue;
      if (p == 7) {
        r.prof = p, r.seen_prof = true;
      } else if (read_list(value, nullptr, all) == list_status::ok) {
        r.prof = p, r.shape[0] = sh[0], r.shape[1] = sh[1], r.shape[2] = sh[2], r.seen_prof = true;
      }
    } else if (key4 == "ASYM") {
      float t[3];
      if (read_reals(value, t)) r.asym[0] = t[0], r.asym[1] = t[1], r.asym[2] = t[2], r.seen_asym = true;
    } else if (key4 == "WAVE") {
      float t[3];
      if (read_reals(value, t)) r.wave[0] = t[0], r.wave[1] = t[1], r.wave[2] = t[2], r.seen_wave = true;
    } else {
      float t[6];
      // Any line that is not a comment or a known keyword ends the reading here, so keywords below
      // it are never seen. Fewer than six numbers leave irf_read at 0.
      if (!read_reals(l, t)) return;  // no line of resolution values
      r.u = t[0], r.v = t[1], r.w = t[2], r.x = t[3], r.y = t[4], r.z = t[5];
      // Some profiles take their shape from the PROF line, which must therefore come earlier in
      // the file. With profile 6 and shapes 0, 0.4, 0.1, x becomes 0.4 and y 0.1; profiles 5 and
      // 12 replace x only.
      if (r.prof == 5 || r.prof == 12) r.x = r.shape[1];
      if (r.prof == 6) r.x = r.shape[1], r.y = r.shape[2];
      s.irf_read = 1;
      return;
    }
  }
}

void expo_info_box(services& s) {
  // Written into s before the dialog opens, so the Laue symbol stays as the space group even after
  // Cancel.
  if (trim_both(s.space_group).empty()) s.space_group = s.laue_symbol;
  std::vector<item> items{label(" Name of the structure:"), edit(std::string(trim_right(s.structure))),
                          label(" Space group:"),           edit(std::string(trim_right(s.space_group))),
                          label(" Cell contents:"),         edit(std::string(trim_right(s.cell_content))),
                          closing(item::ok, "OK"),          closing(item::cancel, "Cancel")};
  s.expo_accepted = 0;
  if (rw::dialog_box(items, "Enter parameters for EXPO input file:") != 1) return;
  s.structure = std::string(trim_right(items[1].text));
  s.space_group = std::string(trim_right(items[3].text));
  s.cell_content = std::string(trim_right(items[5].text));
  // Fields left blank are filled only after OK, so the three texts are not blank whenever
  // expo_accepted is 1.
  if (trim_both(s.structure).empty()) s.structure = "expo structure";
  if (trim_both(s.space_group).empty()) s.space_group = "P 21 21 21";
  if (trim_both(s.cell_content).empty()) s.cell_content = "C4 O6 H9 N1";
  s.expo_accepted = 1;
}

}  // namespace window_services
