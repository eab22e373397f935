// What the crystallographic tools' commands share: reading dialog fields,
// text windows, files written whole, and the current peak set.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/gui/realwin.h"

namespace vexmira::cryst_tools {

// A dialog built item by item; each adder gives the item's index. Numbers are
// shown as the shortest text of their value.
struct dialog_builder {
  using item = kit::rw::dialog_item;
  std::vector<item> v;
  std::size_t add(item::kind_t k, std::string caption, std::string text = {}, bool on = false, bool first = false);
  std::size_t label(std::string caption) { return add(item::label, std::move(caption)); }
  std::size_t edit_text(std::string t) { return add(item::edit, "", std::move(t)); }
  std::size_t number(float x);
  // A label, then the field of x after it.
  std::size_t field(std::string caption, float x) {
    label(std::move(caption));
    return number(x);
  }
  std::size_t radio(std::string caption, bool on, bool first) { return add(item::radio, std::move(caption), {}, on, first); }
  std::size_t check(std::string caption, bool on = false) { return add(item::check, std::move(caption), {}, on); }
  // A group box and its radio buttons, the one numbered `on` (1-based, 0 none)
  // on; the first button's index.
  std::size_t radios(std::string group, const std::vector<std::string>& captions, int on);
  // The number (1-based) of the button on among count from first, 0 none.
  int radio_on(std::size_t first, int count) const;
  void buttons();
  const std::string& text(std::size_t k) const { return v[k].text; }
  bool on(std::size_t k) const { return v[k].on; }
};

// A text of blanks only.
bool blank_text(std::string_view t);
// One value read in free format from a field (the rest of the text ignored);
// false (value unchanged) when none reads.
bool read_real(std::string_view t, float& v);
bool read_int(std::string_view t, int& v);

// A scrolling text window placed in fractions of the screen; its handle (0
// when none could be opened). A window left in old is closed first.
// follow false: the view stays on the first line of what is written.
int open_text_window(int& old, const std::string& title, double left, double top, double width, double height,
                     bool follow = true);
// A scrolling text window showing the lines of content, with the icon and
// the plotter's drag call-back; its handle.
int show_text_window(const std::string& title, double left, double top, double width, double height,
                     const std::string& content);
// Opens a free unit on a temporary file beside path, lets write fill it,
// then renames it over path; content receives what was written. False (path
// untouched) when the file cannot be written.
bool write_through_unit(const std::string& path, std::string& content, const std::function<void(int unit)>& write);
// Writes content as the whole file; on failure a stop box naming the file.
bool save_file_or_say(const std::string& path, const std::string& content);

// The current peak set: up to three values a point (position first) and the
// number of values after the position (2 found peaks, 1 selected points, 0
// the points of the slot after the last one). Counts never pass the arrays.
struct peak_set {
  int isup = 0;
  std::vector<std::array<float, 3>> points;
};
peak_set current_peak_set();

// Forgets the path the .sat chooser offers next.
void reset_muldex_input();

}  // namespace vexmira::cryst_tools
